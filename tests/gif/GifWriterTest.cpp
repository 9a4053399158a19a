/*
 * Saves documents through memory streams and reads them back with the shared helpers, checking the
 * header version, padded colour tables, minimum code sizes, interlacing, sub-block sizes and table
 * growth. Raster pulls the LZW data out of saved bytes so it can be compared with the naive
 * reference encoder, over both random frames and generated patterns. CountingStream and AddNoise
 * support the tests of how a save reaches its stream and how it fails once the stream takes no
 * more bytes. The last tests send a temporary file to a full device and push long runs through the
 * run-length coder.
 */
#include "GifTestUtil.h"
#include "gif/GifLzw.h"

#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Streams.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>

using namespace gif;
using namespace giftest;

namespace {

// Splits a raster written by the writer into its code size and the joined sub-block data.
struct Raster {
    int CodeSize = -1;
    Bytes Data;
    std::vector<int> BlockSizes;
};

// pos must point at the minimum code size byte. Sub-blocks are read until the zero-length
// terminator, so Data holds the code stream without its length bytes, and at() throws if the input
// ends before a length byte.
Raster SplitRaster(const Bytes& bytes, size_t pos) {
    Raster r;
    r.CodeSize = bytes.at(pos++);
    for (;;) {
        int n = bytes.at(pos++);
        if (n == 0)
            break;
        r.BlockSizes.push_back(n);
        r.Data.insert(r.Data.end(), bytes.begin() + long(pos), bytes.begin() + long(pos + n));
        pos += size_t(n);
    }
    return r;
}

TEST(GifWriter, VersionFollowsWhatTheFramesNeed) {
    TGifDocument doc;
    // Without frames: "87a", a screen and the trailer.
    const Bytes empty = SaveBytes(doc);
    EXPECT_EQ(std::string(empty.begin(), empty.begin() + 6), "GIF87a");
    // Two entries, so the one-pixel frame's index 1 lies inside the global table.
    doc.GlobalColorMap()->AppendColor(0);
    doc.GlobalColorMap()->AppendColor(0xFFFFFF);
    TGifFrame* frame = AddFrame(doc, 1, 1, {1});
    Bytes plain = SaveBytes(doc);
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + 6), "GIF87a");
    frame->GetExtensionList()->AppendItem(new TGifCommentExtension(frame));
    Bytes bytes = SaveBytes(doc);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    EXPECT_EQ(bytes.back(), ';');
}

// The offsets rest on a 13-byte header and screen: the screen's packed byte is at 10 and the table
// starts at 13. Three global entries are padded to four (size field 1, flag 0x80), so the
// descriptor starts at 13 + 4 * 3 = 25. Its packed byte 0x87 marks a local table of 256 entries,
// and the raster follows the 10-byte descriptor and 768 table bytes.
TEST(GifWriter, TablesArePaddedAndCodeSizesAtLeastTwo) {
    TGifDocument doc;
    for (int i = 0; i < 3; ++i)
        doc.GlobalColorMap()->AppendColor(i * 40);
    TGifFrame* frame = AddFrame(doc, 2, 1, {1, 0});
    for (int i = 0; i < 256; ++i)
        frame->GetLocalColorMap()->AppendColor(i);
    Bytes bytes = SaveBytes(doc);
    EXPECT_EQ(bytes[10] & 0x87, 0x81); // global table of 4 entries
    EXPECT_EQ(bytes[10] & 0x70, 0x70); // colour resolution of the 256-entry local table
    EXPECT_EQ(bytes[13 + 9], 0);       // the fourth entry is black
    size_t descriptor = 13 + 12;
    EXPECT_EQ(bytes[descriptor], 0x2C);
    EXPECT_EQ(bytes[descriptor + 9], 0x87);
    EXPECT_EQ(SplitRaster(bytes, descriptor + 10 + 768).CodeSize, 8);

    TGifDocument two;
    TGifFrame* f = AddFrame(two, 3, 1, {1, 0, 1});
    f->GetLocalColorMap()->AppendColor(0);
    f->GetLocalColorMap()->AppendColor(1);
    Bytes b = SaveBytes(two);
    // Without a global table the descriptor sits right after the screen, and its packed byte 0x80
    // is a local table of two entries, yet the code size read back is 2.
    EXPECT_EQ(b[13 + 9], 0x80);
    EXPECT_EQ(SplitRaster(b, 13 + 10 + 6).CodeSize, 2);
    EXPECT_EQ(FramePixels(LoadBytes(b)->Doc->Frame(0)), (Bytes{1, 0, 1}));
}

TEST(GifWriter, InterlacedFramesKeepEveryRow) {
    // Heights of 1 to 4 leave some interlace passes empty, while 9 and 17 reach every pass; y % 16
    // keeps each row's index inside the 16-entry table.
    for (int height : {1, 2, 3, 4, 9, 17}) {
        for (bool local : {false, true}) {
            TGifDocument doc;
            TGifColorMap* map = doc.GlobalColorMap();
            Bytes pixels;
            for (int y = 0; y < height; ++y)
                pixels.push_back(uint8_t(y % 16));
            TGifFrame* frame = AddFrame(doc, 1, height, pixels);
            // With a local table the colours go there instead, and the reloaded frame is expected
            // to come back not interlaced.
            if (local)
                map = frame->GetLocalColorMap();
            for (int i = 0; i < 16; ++i)
                map->AppendColor(i);
            frame->Descriptor().PackedFields = 0x40;
            auto loaded = LoadBytes(SaveBytes(doc));
            EXPECT_EQ(FramePixels(loaded->Doc->Frame(0)), pixels) << height;
            // A frame with a local table is written without interlacing.
            EXPECT_EQ(loaded->Doc->Frame(0)->IsInterlaced(), !local) << height;
        }
    }
}

// PutByte buffers bytes into sub-blocks: 256 bytes give a block of 255 and one of 1, so 256 + 2 =
// 258 bytes in all. No terminator is counted, so Flush writes none.
TEST(GifWriter, SubBlocksHoldAtMost255Bytes) {
    for (int count : {1, 254, 255, 256, 510, 511}) {
        vcl::TMemoryStream stream;
        TGifWriter writer(&stream);
        for (int i = 0; i < count; ++i)
            writer.PutByte(uint8_t(i));
        writer.Flush();
        int64_t expected = count + (count + 254) / 255;
        EXPECT_EQ(stream.GetSize(), expected) << count;
        EXPECT_EQ(static_cast<const uint8_t*>(stream.Memory())[0], std::min(count, 255));
    }
    // A writer given nothing writes nothing on Flush, and reading from it is expected to throw.
    vcl::TMemoryStream none;
    TGifWriter idle(&none);
    idle.Flush();
    EXPECT_EQ(none.GetSize(), 0);
    EXPECT_THROW(idle.Read(nullptr, 0), vcl::Exception);
}

// The second frame has no geometry or pixels, so the bytes are expected to end with its comment
// extension (introducer, label, one block holding "end", terminator) and then the trailer, with no
// image descriptor between them.
TEST(GifWriter, FramesWithoutPixelsWriteOnlyTheirExtensions) {
    TGifDocument doc;
    AddFrame(doc, 1, 1, {0});
    auto* tail = new TGifFrame(&doc);
    doc.AppendFrame(tail);
    auto* comment = new TGifCommentExtension(tail);
    comment->Lines().Add("end");
    tail->GetExtensionList()->AppendItem(comment);
    doc.GlobalColorMap()->AppendColor(0);
    Bytes bytes = SaveBytes(doc);
    Bytes ending(bytes.end() - 8, bytes.end());
    EXPECT_EQ(ending, (Bytes{0x21, 0xFE, 3, 'e', 'n', 'd', 0, ';'}));
    auto loaded = LoadBytes(bytes);
    ASSERT_EQ(loaded->Doc->FrameCount(), 2);
    EXPECT_TRUE(loaded->Doc->Frame(1)->IsEmpty());
}

TEST(GifWriter, PixelsBeyondTheTableGrowIt) {
    // The table a frame uses grows to the power of two that covers its highest index, with black entries;
    // the encoder itself still refuses such pixels.
    struct Case {
        int localEntries;
        int globalEntries;
        uint8_t pixel;
        int written; // entries of the table the frame uses, read back (a file holds a power of two)
    } cases[] = {{3, 0, 2, 4}, {3, 0, 3, 4}, {0, 3, 3, 4},    {0, 3, 4, 8},
                 {0, 0, 0, 0}, {0, 0, 1, 2}, {2, 4, 200, 256}};
    for (const Case& c : cases) {
        for (TGifEncoderKind kind : {ekLzw, ekRunLength}) {
            TGifDocument doc;
            doc.SetEncoderKind(kind);
            TGifFrame* frame = AddFrame(doc, 2, 1, {0, c.pixel});
            for (int i = 0; i < c.localEntries; ++i)
                frame->GetLocalColorMap()->AppendColor(i + 1);
            for (int i = 0; i < c.globalEntries; ++i)
                doc.GlobalColorMap()->AppendColor(i + 1);
            auto back = LoadBytes(SaveBytes(doc));
            TGifColorMap* map = back->Doc->Frame(0)->EffectiveColorMap();
            EXPECT_EQ(map->GetEntryCount(), c.written) << int(c.pixel);
            EXPECT_EQ(FramePixels(back->Doc->Frame(0)), (Bytes{0, c.pixel}));
            // The frame uses its local table whenever it has one, so only those entries keep their
            // colours and every grown entry is black.
            const int kept = c.localEntries > 0 ? c.localEntries : c.globalEntries;
            for (int i = 0; i < map->GetEntryCount(); ++i)
                EXPECT_EQ(map->EntryColor(i), i < kept ? i + 1 : 0);
        }
    }
    vcl::TMemoryStream stream;
    const uint8_t pixels[2] = {0, 3};
    TLZWEncoder encoder;
    try {
        // Called directly with three entries (code size 2, 2 x 1, not interlaced), the encoder
        // throws on pixel 3 instead of growing anything.
        encoder.EncodeFrame(&stream, 2, 2, 1, false, pixels, 3);
        ADD_FAILURE();
    } catch (const EGifError& e) {
        EXPECT_STREQ(e.what(), "Color not in color table");
    }
}

// Random frames through both coders: the reader gives back the pixels, and the LZW coder's output equals
// the naive reference encoder's.
TEST(GifWriter, RandomRoundTrips) {
    // A fixed seed makes each round's frame the same on every run.
    std::mt19937 rng(42);
    for (int round = 0; round < 120; ++round) {
        int w = 1 + int(rng() % 300);
        // Every tenth round may be up to 300 rows tall.
        int h = 1 + int(rng() % (round % 10 == 0 ? 300 : 40));
        int entries = 1 + int(rng() % 256);
        bool interlaced = rng() % 2;
        bool runs = rng() % 2;
        Bytes pixels(size_t(w) * h);
        int value = 0;
        for (auto& p : pixels) {
            // In run mode the value changes on about one pixel in 16; otherwise every pixel is
            // drawn afresh.
            if (!runs || rng() % 16 == 0)
                value = int(rng() % uint32_t(entries));
            p = uint8_t(value);
        }
        for (TGifEncoderKind kind : {ekLzw, ekRunLength}) {
            TGifDocument doc;
            doc.SetEncoderKind(kind);
            for (int i = 0; i < entries; ++i)
                doc.GlobalColorMap()->AppendColor(i * 0x010101);
            TGifFrame* frame = AddFrame(doc, w, h, pixels);
            frame->Descriptor().PackedFields = interlaced ? 0x40 : 0;
            Bytes bytes = SaveBytes(doc);
            auto loaded = LoadBytes(bytes);
            ASSERT_EQ(FramePixels(loaded->Doc->Frame(0)), pixels) << round << " kind " << kind;
            EXPECT_TRUE(loaded->Issues.empty()) << round;
            if (kind != ekLzw)
                continue;
            // The raster follows the 13-byte header, the padded global table of 3 * 2^TableBits
            // bytes and the 10-byte descriptor, since this frame has no extensions and no local
            // table.
            size_t raster = 13 + 3 * (size_t(1) << doc.GlobalColorMap()->TableBits()) + 10;
            Raster r = SplitRaster(bytes, raster);
            Bytes order;
            // Rebuilds the row order the encoder sees: interlaced passes start at rows 0, 4, 2 and
            // 1 with steps 8, 8, 4 and 2.
            for (int pass = 0, y = 0; pass < (interlaced ? 4 : 1); ++pass) {
                static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
                for (y = interlaced ? start[pass] : 0; y < h; y += interlaced ? step[pass] : 1)
                    order.insert(order.end(), pixels.begin() + long(y) * w, pixels.begin() + long(y + 1) * w);
            }
            EXPECT_EQ(r.Data, ReferenceLzw(order, r.CodeSize)) << round;
            // Every sub-block but the last must be full.
            for (size_t i = 0; i + 1 < r.BlockSizes.size(); ++i)
                EXPECT_EQ(r.BlockSizes[i], 255);
        }
    }
}

// The LZW coder indexes the extensions of small tables (up to 16 entries) directly and probes a hash table
// for larger ones, taking the last-extension shortcut only on rows where it keeps hitting. Each way must
// write what the naive reference encoder writes: tables of 2 to 256 entries, noise, runs, a cellular
// pattern and rows that change from runs to noise and back, at an odd width, plain and interlaced.
TEST(GifWriter, LzwCoderPathsMatchTheReferenceEncoder) {
    constexpr int w = 333, h = 151;
    std::mt19937 rng(9);
    enum Pattern { pNoise, pRuns, pCellular, pMixed };
    for (int entries : {2, 3, 4, 16, 17, 64, 256})
        for (Pattern pattern : {pNoise, pRuns, pCellular, pMixed})
            for (bool interlaced : {false, true}) {
                SCOPED_TRACE(::testing::Message() << entries << " entries, pattern " << pattern
                                                  << (interlaced ? ", interlaced" : ""));
                Bytes pixels(size_t(w) * h);
                int value = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        uint8_t& p = pixels[size_t(y) * w + size_t(x)];
                        // Mixed frames switch to noise on every other band of 20 rows.
                        const bool noisy = pattern == pNoise || (pattern == pMixed && (y / 20) % 2 == 1);
                        if (pattern == pCellular && y > 0) {
                            // Rule 30 over the row above, in the first two colours.
                            auto above = [&](int i) {
                                return pixels[size_t(y - 1) * w + size_t((i + w) % w)] & 1;
                            };
                            // The three neighbours form an index from 0 to 7 that picks a bit of
                            // 30: left 1, centre 0, right 0 gives 4, and (30 >> 4) & 1 = 1.
                            // Indices wrap around at the row ends, and row 0 comes from the random
                            // branch in two colours.
                            p = uint8_t((30 >> (above(x - 1) << 2 | above(x) << 1 | above(x + 1))) & 1);
                            continue;
                        }
                        // Outside noise the value changes on about one pixel in 40.
                        if (noisy || rng() % 40 == 0)
                            value = int(rng() % uint32_t(pattern == pCellular ? 2 : entries));
                        p = uint8_t(value);
                    }
                // The smallest width that covers the table, but at least 2: 3 entries give 2, 17
                // give 5 and 256 give 8.
                int bits = 2;
                while ((1 << bits) < entries)
                    ++bits;
                vcl::TMemoryStream stream;
                TLZWEncoder encoder;
                encoder.EncodeFrame(&stream, bits, w, h, interlaced, pixels.data(), entries);
                const auto* data = static_cast<const uint8_t*>(stream.Memory());
                const Raster r = SplitRaster(Bytes(data, data + stream.GetSize()), 0);
                Bytes order;
                for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass) {
                    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
                    for (int y = interlaced ? start[pass] : 0; y < h; y += interlaced ? step[pass] : 1)
                        order.insert(order.end(), pixels.begin() + long(y) * w,
                                     pixels.begin() + long(y + 1) * w);
                }
                EXPECT_EQ(r.CodeSize, bits);
                // ASSERT ends the test at the first mismatch, so one bad case does not flood the
                // output.
                ASSERT_EQ(r.Data, ReferenceLzw(order, bits));
            }
}

// A stream that keeps what is written to it and counts the writes; past Room bytes it takes nothing more, as
// a full disk does.
class CountingStream : public vcl::TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override {
        ++Writes;
        const auto* p = static_cast<const uint8_t*>(buffer);
        // The bytes taken are whatever room is left, never below zero: with Room 10, 8 bytes kept
        // and a write of 5, only 2 are taken and 2 is returned.
        const size_t taken = std::min(size_t(count), Room - std::min(Room, Data.size()));
        Data.insert(Data.end(), p, p + taken);
        return int32_t(taken);
    }
    // Only the position query (offset 0 from the current position) is answered, with the count of
    // bytes kept; every other seek gives -1.
    int64_t Seek(int64_t offset, vcl::TSeekOrigin origin) override {
        return offset == 0 && origin == vcl::soCurrent ? int64_t(Data.size()) : -1;
    }
    Bytes Data;
    int Writes = 0;
    size_t Room = std::numeric_limits<size_t>::max();
};

// A document of one 400 x 300 frame of noise over 256 colours: 166 KB, 650 data sub-blocks.
void AddNoise(TGifDocument& doc, int w = 400, int h = 300) {
    for (int i = 0; i < 256; ++i)
        doc.GlobalColorMap()->AppendColor(i * 0x010101);
    // A fixed seed makes every call build the same pixels, spread over all 256 colours.
    std::mt19937 rng(7);
    Bytes pixels(size_t(w) * h);
    for (auto& p : pixels)
        p = uint8_t(rng());
    AddFrame(doc, w, h, pixels);
}

TEST(GifWriter, ASaveReachesItsStreamInLargeWrites) {
    TGifDocument doc;
    AddNoise(doc);
    const Bytes inMemory = SaveBytes(doc);
    CountingStream stream;
    doc.SaveToStream(&stream);
    EXPECT_EQ(stream.Data, inMemory);
    // One write for each sub-block made 650 of them.
    EXPECT_LE(stream.Writes, int(inMemory.size() / 32768) + 2) << inMemory.size() << " bytes";
}

TEST(GifWriter, AStreamThatTakesNoMoreFailsTheSave) {
    TGifDocument small;
    AddFrame(small, 2, 2, {0, 1, 1, 0});
    small.GlobalColorMap()->AppendColor(0);
    small.GlobalColorMap()->AppendColor(0xFFFFFF);
    TGifDocument large;
    AddNoise(large);
    for (TGifDocument* doc : {&small, &large}) {
        const size_t size = SaveBytes(*doc).size();
        // Nothing, all but the last byte, and (for the large one) the first part the save writes out.
        for (size_t room : {size_t(0), size - 1, std::min(size - 1, size_t(65536))}) {
            CountingStream stream;
            stream.Room = room;
            // Each short write must surface as EWriteError rather than leaving a truncated save
            // unreported.
            EXPECT_THROW(doc->SaveToStream(&stream), vcl::EWriteError) << size << " bytes, room " << room;
        }
    }
}

TEST(GifWriter, ASaveToAFullDiskSaysSoAndKeepsTheOldFile) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("loomwick-gif-full-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto target = dir / "doc.gif";
    std::ofstream(target, std::ios::binary) << "old contents";
    // Small enough that the whole file is written at the end of the save.
    TGifDocument doc;
    AddFrame(doc, 2, 2, {0, 1, 1, 0});
    doc.GlobalColorMap()->AppendColor(0);
    doc.GlobalColorMap()->AppendColor(0xFFFFFF);
    std::string message;
    try {
        vcl::SaveFileSafely(target.string(), [&](vcl::TStream& s) {
            // The temporary file's descriptor now writes to a device that is always full.
            const int full = ::open("/dev/full", O_WRONLY);
            ASSERT_GE(full, 0);
            ::dup2(full, dynamic_cast<vcl::TFileStream&>(s).Handle());
            ::close(full);
            doc.SaveToStream(&s);
        });
    } catch (const vcl::EWriteError& e) {
        message = e.Message();
    }
    std::ifstream in(target, std::ios::binary);
    const std::string kept{std::istreambuf_iterator<char>(in), {}};
    // Only the target should remain in the directory, so the temporary file must be gone after the
    // failure.
    const auto entries = std::distance(std::filesystem::directory_iterator(dir), {});
    std::filesystem::remove_all(dir);
    EXPECT_EQ(message, "Cannot write file \"" + target.string() + "\". The disk is full");
    EXPECT_EQ(kept, "old contents");
    EXPECT_EQ(entries, 1);
}

TEST(GifWriter, RunLengthCoderHandlesLongRuns) {
    // Long runs of the last colour, broken by a zero every 97 pixels in the first third, laid out
    // 100 pixels wide: 5000 pixels give 100 x 50, and 100000 give 100 x 1000.
    for (int length : {1000, 5000, 100000}) {
        for (int entries : {2, 16, 256}) {
            TGifDocument doc;
            doc.SetEncoderKind(ekRunLength);
            for (int i = 0; i < entries; ++i)
                doc.GlobalColorMap()->AppendColor(i);
            Bytes pixels(size_t(length), uint8_t(entries - 1));
            for (int i = 0; i < length / 3; i += 97)
                pixels[size_t(i)] = 0;
            AddFrame(doc, length / 100 > 0 ? 100 : length, length / 100 > 0 ? length / 100 : 1, pixels);
            auto loaded = LoadBytes(SaveBytes(doc));
            EXPECT_EQ(FramePixels(loaded->Doc->Frame(0)), pixels) << length << " " << entries;
        }
    }
}

} // namespace
