/*
 * Tests the BMP reader, the BMP writer and pixel conversion against files built byte by byte,
 * independently of the writer. A BmpSpec describes a file, MakeBmp lays it out, and Decode or
 * DecodeBothWays runs ReadBmp on it, the latter also through a PlainStream with trailing bytes
 * that must give the same pixels and stop right after the image. Colors turns a decoded image into
 * rows of 0x00RRGGBB from the top, so that bottom-up and top-down files compare with the same
 * Expected table. The reader tests cover header sizes, depths, masks and alpha, RLE8 and RLE4,
 * refused files, stream position and block-sized reads. The last tests round-trip WriteBmp through
 * ReadBmp and check ConvertDibPixels.
 */
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/BmpFormat.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vcl;

namespace {

// Builds BMP bytes by hand, independently of the writer under test.
struct BmpSpec {
    // Chooses the header layout in MakeBmp: 12 gives 16-bit width and height fields; any other
    // size gives 32-bit fields, cut or zero-padded to this length.
    uint32_t HeaderSize = 40;
    int32_t Width = 3;
    int32_t Height = 2; // negative = top-down
    uint16_t Bits = 8;
    uint32_t Compression = 0;
    // Each entry is stored blue, green, red, plus a zero byte except after a 12-byte header.
    std::vector<uint32_t> Palette; // 0x00RRGGBB
    // In headers of 52 bytes or more, other than 64, four slots are filled with missing masks
    // written as zero. After a 40-byte header, as many masks are appended as are given.
    std::vector<uint32_t> Masks;   // written after a 40-byte header, or inside a V2+ header
    std::vector<uint8_t> Pixels;   // stored pixel data as it goes into the file
    // Written as given, not taken from Palette's size, so tests can make the count disagree with
    // the table.
    uint32_t ClrUsed = 0;
    // Shifts the pixel offset in the file header; -40, for example, points back into the info
    // header.
    int32_t OffBitsDelta = 0; // added to the correct offset
    uint16_t Planes = 1;
};

// Little-endian: 0x1234 goes in as 0x34 then 0x12.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
// Low half first, so the four bytes run from lowest to highest.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

// The info header and colour table are built first in h, because the 14-byte file header needs
// their length for both the file size and the pixel offset.
std::vector<uint8_t> MakeBmp(const BmpSpec& s) {
    std::vector<uint8_t> h;
    Put32(h, s.HeaderSize);
    if (s.HeaderSize == 12) {
        // Width and height are cut to 16 bits here, so a height of -2 becomes 0xFFFE.
        Put16(h, uint32_t(s.Width));
        Put16(h, uint32_t(s.Height));
        Put16(h, s.Planes);
        Put16(h, s.Bits);
    } else {
        Put32(h, uint32_t(s.Width));
        Put32(h, uint32_t(s.Height));
        Put16(h, s.Planes);
        Put16(h, s.Bits);
        Put32(h, s.Compression);
        // The image-size field is the byte count of Pixels as stored, padding and run-length codes
        // included.
        Put32(h, uint32_t(s.Pixels.size()));
        Put32(h, 2835);
        Put32(h, 2835);
        Put32(h, s.ClrUsed);
        Put32(h, 0);
        // The masks sit at offset 40. For a 52-byte header the resize below cuts the fourth one
        // off (40 + 16 = 56 bytes cut to 52), leaving red, green and blue.
        if (s.HeaderSize >= 52 && s.HeaderSize != 64)
            for (size_t i = 0; i < 4; ++i)
                Put32(h, i < s.Masks.size() ? s.Masks[i] : 0);
        // Pads larger headers with zeros. It also truncates a 16-byte header: h holds 40 bytes
        // here, and only size, width, height, planes and bit count survive.
        h.resize(s.HeaderSize, 0);
        // These masks are part of h, so the pixel offset computed below already skips them.
        if (s.HeaderSize == 40)
            for (uint32_t m : s.Masks)
                Put32(h, m);
    }
    for (uint32_t c : s.Palette) {
        h.push_back(uint8_t(c));
        h.push_back(uint8_t(c >> 8));
        h.push_back(uint8_t(c >> 16));
        if (s.HeaderSize != 12)
            h.push_back(0);
    }
    std::vector<uint8_t> file = {'B', 'M'};
    // File size: 14 bytes of file header, then the info header with masks and colour table, then
    // the pixels.
    Put32(file, uint32_t(14 + h.size() + s.Pixels.size()));
    Put32(file, 0);
    // Computed as a signed sum so that a negative OffBitsDelta moves the offset backwards.
    Put32(file, uint32_t(int32_t(14 + h.size()) + s.OffBitsDelta));
    file.insert(file.end(), h.begin(), h.end());
    file.insert(file.end(), s.Pixels.begin(), s.Pixels.end());
    return file;
}

// Runs ReadBmp over a read-only memory stream on the vector; the reader's EInvalidGraphic reaches
// the caller unchanged.
TDibImage Decode(const std::vector<uint8_t>& bytes) {
    TReadOnlyMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    return ReadBmp(&stream);
}

// A stream over bytes that is not a memory stream, as a file is: the reader reads uncompressed rows from
// it as it decodes them. It remembers the largest read.
class PlainStream : public TStream {
public:
    // Holds only a reference: the vector must outlive the stream, as it does in DecodeBothWays and
    // in the block test.
    explicit PlainStream(const std::vector<uint8_t>& bytes) : FBytes(bytes) {}
    int32_t Read(void* buffer, int32_t count) override {
        // Clamps the count to the bytes left, down to zero, so reading at or past the end returns
        // 0 rather than failing.
        int64_t n = std::clamp<int64_t>(int64_t(FBytes.size()) - FPosition, 0, count);
        std::memcpy(buffer, FBytes.data() + FPosition, size_t(n));
        FPosition += n;
        // The block test compares this with its bound on how much the reader reads at once.
        LargestRead = std::max<int64_t>(LargestRead, n);
        return int32_t(n);
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    // Computes the new position from the start, the current position or the end; the result is not
    // clamped.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        FPosition = (origin == soBeginning ? 0
                     : origin == soCurrent ? FPosition
                                           : int64_t(FBytes.size())) +
                    offset;
        return FPosition;
    }
    int64_t LargestRead = 0;

private:
    const std::vector<uint8_t>& FBytes;
    int64_t FPosition = 0;
};

// Decodes bytes from a memory stream, and again from a plain stream with data after the image (so that
// the stream is longer than the headers and the rows are read from it): both give the same pixels, and the
// plain stream is left right after the image.
TDibImage DecodeBothWays(const std::vector<uint8_t>& bytes) {
    TDibImage image = Decode(bytes);
    std::vector<uint8_t> tailed = bytes;
    // The 4096 trailing bytes make the stream longer than the image, so a reader that read to the
    // stream's end would show up in the position check below.
    tailed.resize(bytes.size() + 4096, 0xEE);
    PlainStream stream(tailed);
    TDibImage streamed = ReadBmp(&stream);
    // The position must land exactly on the image's last byte, not anywhere in the trailing data.
    EXPECT_EQ(stream.GetPosition(), int64_t(bytes.size()));
    EXPECT_EQ(streamed.Format.BitCount, image.Format.BitCount);
    EXPECT_EQ(streamed.Format.HasAlpha, image.Format.HasAlpha);
    EXPECT_EQ(streamed.Bits, image.Bits);
    return image;
}

// The picture as rows of 0x00RRGGBB from the top.
std::vector<std::vector<uint32_t>> Colors(const TDibImage& image) {
    std::vector<std::vector<uint32_t>> rows;
    // Rows are visited through TopRow, so y = 0 is the top row whichever way the file stores its
    // rows.
    for (int32_t y = 0; y < image.Format.Height; ++y) {
        std::vector<uint32_t> row;
        for (int32_t x = 0; x < image.Format.Width; ++x)
            row.push_back(DibPixelColor(image.Format, image.TopRow(y), x));
        rows.push_back(row);
    }
    return rows;
}

// Index i maps to i * 0x111111, from 0x000000 up to 0xFFFFFF at i = 15, so each colour's low
// nibble equals its index.
const std::vector<uint32_t> Gray16 = [] {
    std::vector<uint32_t> p;
    for (uint32_t i = 0; i < 16; ++i)
        p.push_back(i * 0x111111);
    return p;
}();

// A 3 x 2 picture: top row red, green, blue; bottom row white, black, gray 0x808080.
const std::vector<std::vector<uint32_t>> Expected = {{0xFF0000, 0x00FF00, 0x0000FF},
                                                     {0xFFFFFF, 0x000000, 0x808080}};
// Indexes 0 to 5, read row by row from the top, give exactly the colours of Expected.
const std::vector<uint32_t> Palette8 = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};

// Rows given top first; stored bottom-up unless topDown.
std::vector<uint8_t> Rows(std::vector<std::vector<uint8_t>> top, bool topDown) {
    // Bottom-up files store the last row first, so the list is reversed before it is laid out.
    if (!topDown)
        std::reverse(top.begin(), top.end());
    std::vector<uint8_t> out;
    for (auto& r : top) {
        // Pads each row to a multiple of four bytes: 3 bytes become 4, and 9 become 12.
        r.resize((r.size() + 3) & ~size_t(3), 0);
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

} // namespace

TEST(BmpReader, EveryHeaderVersionReadsTheSamePicture) {
    // Each size takes its own path through MakeBmp: core fields, a truncated header, plain 40
    // bytes, in-header masks (with 52 cut to three), no masks (64), or zero padding (108 and 124).
    for (uint32_t headerSize : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        SCOPED_TRACE("header size " + std::to_string(headerSize));
        BmpSpec s;
        s.HeaderSize = headerSize;
        s.Palette = Palette8;
        // A 16-byte header is cut before the colour-count field, so no count is written.
        s.ClrUsed = headerSize == 16 ? 0 : 6;
        if (headerSize == 12 || headerSize == 16) {
            s.Palette.resize(256, 0); // no colour count in these headers: the table is full
        }
        s.Pixels = Rows({{0, 1, 2}, {3, 4, 5}}, false);
        TDibImage image = Decode(MakeBmp(s));
        EXPECT_EQ(image.Format.BitCount, 8);
        EXPECT_EQ(Colors(image), Expected);
    }
}

TEST(BmpReader, DepthsAndRowOrders) {
    struct Case {
        const char* Name;
        uint16_t Bits;
        uint32_t Compression;
        std::vector<uint32_t> Masks;
        std::vector<uint32_t> Palette;
        std::vector<std::vector<uint8_t>> TopRows;
        uint16_t DecodedBits;
        uint32_t HeaderSize = 40;
    };
    auto le16 = [](uint32_t v) { return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)}; };
    auto cat = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Each case lists the stored rows from the top and the depth the reader is expected to report.
    // Only the 4-4-4 case uses a 56-byte header with four in-header masks, and it decodes to 32
    // bits.
    const std::vector<Case> cases = {
        {"1 bit", 1, 0, {}, {0xFFFFFF, 0x000000}, {{0b00100000}, {0b01000000}}, 1},
        {"4 bits", 4, 0, {}, Palette8, {{0x01, 0x20}, {0x34, 0x50}}, 4},
        {"8 bits", 8, 0, {}, Palette8, {{0, 1, 2}, {3, 4, 5}}, 8},
        {"16 bits 5-5-5",
         16,
         0,
         {},
         {},
         {cat({le16(0x7C00), le16(0x03E0), le16(0x001F)}), cat({le16(0x7FFF), le16(0), le16(0x4210)})},
         16},
        {"16 bits 5-6-5",
         16,
         3,
         {0xF800, 0x07E0, 0x001F},
         {},
         {cat({le16(0xF800), le16(0x07E0), le16(0x001F)}), cat({le16(0xFFFF), le16(0), le16(0x8410)})},
         16},
        {"16 bits 4-4-4 in a V3 header",
         16,
         3,
         {0x0F00, 0x00F0, 0x000F, 0xF000},
         {},
         {cat({le16(0xFF00), le16(0xF0F0), le16(0xF00F)}), cat({le16(0xFFFF), le16(0xF000), le16(0xF888)})},
         32,
         56},
        {"24 bits",
         24,
         0,
         {},
         {},
         {{0, 0, 255, 0, 255, 0, 255, 0, 0}, {255, 255, 255, 0, 0, 0, 128, 128, 128}},
         24},
        {"32 bits",
         32,
         0,
         {},
         {},
         {{0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0}, {255, 255, 255, 0, 0, 0, 0, 0, 128, 128, 128, 0}},
         32},
        {"32 bits R,G,B,X fields",
         32,
         3,
         {0xFF000000, 0xFF0000, 0xFF00},
         {},
         {{0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0}, {0, 255, 255, 255, 0, 0, 0, 0, 0, 128, 128, 128}},
         32},
    };
    // 5-bit 16 (0x10) widens to 0x84 and 6-bit 32 (0x20) to 0x82: full scale stays full scale.
    auto expectedFor = [](const Case& c) {
        auto e = Expected;
        // The 1-bit case has a white and black table: rows 0b001 and 0b010 give white, white,
        // black and white, black, white.
        if (c.Bits == 1)
            return std::vector<std::vector<uint32_t>>{{0xFFFFFF, 0xFFFFFF, 0}, {0xFFFFFF, 0, 0xFFFFFF}};
        // Only the gray pixel changes. In 5-5-5, 0x4210 holds 0x10 in every channel, which widens
        // to 0x84. In 5-6-5, 0x8410 holds red 0x10, green 0x20 and blue 0x10, which give 0x848284.
        if (std::string(c.Name) == "16 bits 5-5-5" || std::string(c.Name) == "16 bits 5-6-5")
            e[1][2] = std::string(c.Name) == "16 bits 5-5-5" ? 0x848484 : 0x848284;
        // 0xF888 holds 8 in each 4-bit colour channel, which widens to 0x88.
        if (std::string(c.Name).find("4-4-4") != std::string::npos)
            e[1][2] = 0x888888;
        return e;
    };
    for (const Case& c : cases) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (topDown ? " top-down" : " bottom-up"));
            BmpSpec s;
            s.HeaderSize = c.HeaderSize;
            s.Bits = c.Bits;
            s.Compression = c.Compression;
            s.Masks = c.Masks;
            s.Palette = c.Palette;
            // Zero for the direct-colour cases, whose Palette is empty.
            s.ClrUsed = uint32_t(c.Palette.size());
            // A negative height marks a top-down file; Rows stores the data to match, so the
            // expected picture is the same either way.
            s.Height = topDown ? -2 : 2;
            s.Pixels = Rows(c.TopRows, topDown);
            TDibImage image = DecodeBothWays(MakeBmp(s));
            EXPECT_EQ(image.Format.BitCount, c.DecodedBits);
            // The decoded height is positive for both row orders.
            EXPECT_EQ(image.Format.Height, 2);
            EXPECT_EQ(Colors(image), expectedFor(c));
        }
    }
}

TEST(BmpReader, AlphaIsKeptFromAlphaMasks) {
    BmpSpec s;
    s.HeaderSize = 108;
    s.Bits = 32;
    s.Compression = 3;
    s.Masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    s.Width = 2;
    s.Height = 1;
    // Two pixels stored blue, green, red, alpha under the masks: 1, 2, 3, 0x40 read as colour
    // 0x030201 with alpha 0x40.
    s.Pixels = {1, 2, 3, 0x40, 4, 5, 6, 0xFF};
    TDibImage image = Decode(MakeBmp(s));
    ASSERT_TRUE(image.Format.HasAlpha);
    uint8_t alpha = 0;
    EXPECT_EQ(DibPixelColor(image.Format, image.TopRow(0), 0, &alpha), 0x030201u);
    EXPECT_EQ(alpha, 0x40);
    // Alpha that is 0 everywhere is an opaque picture (writers that set the mask but not the alpha).
    auto zero = s;
    zero.Pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    EXPECT_FALSE(Decode(MakeBmp(zero)).Format.HasAlpha);
    // A 40-byte header with alpha bit fields has four masks after it.
    s.HeaderSize = 40;
    // Compression 6 makes MakeBmp append all four masks, alpha included, after the 40-byte header.
    s.Compression = 6;
    image = Decode(MakeBmp(s));
    ASSERT_TRUE(image.Format.HasAlpha);
    DibPixelColor(image.Format, image.TopRow(0), 0, &alpha);
    EXPECT_EQ(alpha, 0x40);
}

TEST(BmpReader, Rle8RunsLiteralsDeltaAndEndCodes) {
    // 6 x 4: bottom row run of 4 x index 1 then EOL; row 1 literal 2,3,4 (padded) then EOL;
    // row 2: delta (2, 1) lands at x=2 row 3; run 2 x index 5; end of bitmap.
    BmpSpec s;
    s.Width = 6;
    s.Height = 4;
    s.Compression = 1;
    s.Palette = {0, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555};
    s.ClrUsed = 6;
    // Bytes: 4,1 is a run; 0,0 is an end of line; 0,3 is a literal of 2,3,4 plus a pad byte to an
    // even length; 0,0 ends the line; 0,2,2,1 is a delta; 2,5 is a run; 0,1 ends the bitmap. The
    // delta skips the third row from the bottom, which stays index 0.
    s.Pixels = {4, 1, 0, 0, 0, 3, 2, 3, 4, 0, 0, 0, 0, 2, 2, 1, 2, 5, 0, 1};
    TDibImage image = Decode(MakeBmp(s));
    ASSERT_EQ(image.Format.BitCount, 8);
    // Reads six index bytes of the row counted from the top, so row(3) is the first stored row.
    auto row = [&](int top) { return std::vector<uint8_t>(image.TopRow(top), image.TopRow(top) + 6); };
    EXPECT_EQ(row(3), (std::vector<uint8_t>{1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(row(2), (std::vector<uint8_t>{2, 3, 4, 0, 0, 0}));
    EXPECT_EQ(row(1), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(row(0), (std::vector<uint8_t>{0, 0, 5, 5, 0, 0}));
}

TEST(BmpReader, Rle4AlternatesNibblesAndCutsRunsAtTheRightEdge) {
    // 5 x 2: run of 6 pixels 0x12 (alternating 1,2; the sixth falls off the edge); EOL;
    // literal of 5 nibbles 3,4,5,6,7 (3 bytes, padded to 4); no end code: the data ends with the picture.
    BmpSpec s;
    s.Width = 5;
    s.Height = 2;
    s.Bits = 4;
    s.Compression = 2;
    s.Palette = Gray16;
    s.ClrUsed = 16;
    // 6,0x12 is the run and 0,0 the end of line. 0,5 starts a literal of 0x34,0x56,0x70 plus a pad
    // byte that keeps it word-aligned.
    s.Pixels = {6, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0};
    TDibImage image = Decode(MakeBmp(s));
    ASSERT_EQ(image.Format.BitCount, 4);
    auto nibbles = [&](int top) {
        std::vector<int> v;
        for (int x = 0; x < 5; ++x)
            v.push_back(int(DibPixelColor(image.Format, image.TopRow(top), x) & 0xF));
        return v;
    };
    EXPECT_EQ(nibbles(1), (std::vector<int>{1, 2, 1, 2, 1}));
    EXPECT_EQ(nibbles(0), (std::vector<int>{3, 4, 5, 6, 7}));
}

TEST(BmpReader, MalformedFilesAreRefused) {
    // A valid 3 x 2, 8-bit file that each case below breaks in one way.
    auto base = [] {
        BmpSpec s;
        s.Palette = Palette8;
        s.ClrUsed = 6;
        s.Pixels = Rows({{0, 1, 2}, {3, 4, 5}}, false);
        return s;
    };
    // A 4 x 2 RLE8 file whose run-length data is given as is.
    auto rle = [](std::vector<uint8_t> data) {
        BmpSpec s;
        s.Width = 4;
        s.Height = 2;
        s.Compression = 1;
        s.Palette = Palette8;
        s.ClrUsed = 6;
        s.Pixels = std::move(data);
        return s;
    };
    struct Case {
        const char* Name;
        std::function<std::vector<uint8_t>()> Make;
    };
    // The spec is captured by value, so each case builds its bytes afresh when the loop calls
    // Make.
    auto spec = [](BmpSpec s) { return [s] { return MakeBmp(s); }; };
    auto with = [&](std::function<void(BmpSpec&)> change) {
        BmpSpec s = base();
        change(s);
        return spec(s);
    };
    const std::vector<Case> cases = {
        {"empty", [] { return std::vector<uint8_t>{}; }},
        {"not BM",
         [&] {
             auto b = MakeBmp(base());
             b[1] = 'A';
             return b;
         }},
        {"header cut",
         [&] {
             auto b = MakeBmp(base());
             // Keeps the 14-byte file header and only 16 bytes of the 40-byte info header.
             b.resize(30);
             return b;
         }},
        {"pixels cut",
         [&] {
             auto b = MakeBmp(base());
             // Removes the last padding byte of the top row, leaving the pixel data one byte short
             // of what the header implies.
             b.pop_back();
             return b;
         }},
        {"unknown header size", with([](BmpSpec& s) { s.HeaderSize = 100; })},
        {"zero width", with([](BmpSpec& s) { s.Width = 0; })},
        {"negative width", with([](BmpSpec& s) { s.Width = -3; })},
        {"zero height", with([](BmpSpec& s) { s.Height = 0; })},
        {"most negative height", with([](BmpSpec& s) { s.Height = INT32_MIN; })},
        {"huge", with([](BmpSpec& s) {
             // Claims a picture far larger than the few stored bytes can fill.
             s.Width = 1 << 20;
             s.Height = 1 << 20;
         })},
        {"7 bits", with([](BmpSpec& s) { s.Bits = 7; })},
        {"RLE8 at 4 bits", with([](BmpSpec& s) {
             s.Compression = 1;
             s.Bits = 4;
         })},
        {"JPEG inside", with([](BmpSpec& s) { s.Compression = 4; })},
        {"OS/2 24-bit run-length data", with([](BmpSpec& s) {
             s.HeaderSize = 64;
             s.Bits = 24;
             s.Compression = 4;
             s.Palette = {};
             s.ClrUsed = 0;
         })},
        {"unknown compression", with([](BmpSpec& s) { s.Compression = 9; })},
        {"offset past the end", with([](BmpSpec& s) { s.OffBitsDelta = 1000; })},
        {"offset inside the header", with([](BmpSpec& s) { s.OffBitsDelta = -40; })},
        {"16-bit core header", with([](BmpSpec& s) {
             s.HeaderSize = 12;
             s.Bits = 16;
         })},
        {"bit fields at 8 bits", with([](BmpSpec& s) {
             s.Compression = 3;
             s.Masks = {0xE0, 0x1C, 3};
         })},
        {"mask with a hole", with([](BmpSpec& s) {
             s.Bits = 16;
             s.Compression = 3;
             // 0x7A00 has a gap between its set bits, so it is not one contiguous run.
             s.Masks = {0x7A00, 0x3E0, 0x1F};
             s.Palette = {};
             s.ClrUsed = 0;
             // Two rows of 3 pixels at 2 bytes each, each padded from 6 to 8 bytes.
             s.Pixels.assign(16, 0);
         })},
        {"masks overlap", with([](BmpSpec& s) {
             s.Bits = 16;
             s.Compression = 3;
             // 0xFC00 and 0x7E0 share bit 0x400.
             s.Masks = {0xFC00, 0x7E0, 0x1F};
             s.Palette = {};
             s.ClrUsed = 0;
             s.Pixels.assign(16, 0);
         })},
        {"RLE top-down",
         [&] {
             // 0,1 is an end-of-bitmap code; with a negative height the file is refused rather
             // than read.
             auto s = rle({0, 1});
             s.Height = -2;
             return MakeBmp(s);
         }},
        {"RLE data ends early", spec(rle({4, 1, 0, 0}))},
        {"RLE literal cut", spec(rle({0, 4, 1, 2}))},
        {"RLE huge image from few bytes",
         [&] {
             auto s = rle({0, 1});
             // A 2-byte end-of-bitmap stream for a 65536 x 65536 picture.
             s.Width = 1 << 16;
             s.Height = 1 << 16;
             return MakeBmp(s);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> bytes = c.Make();
        // Every case must fail with EInvalidGraphic and no other exception.
        EXPECT_THROW(Decode(bytes), EInvalidGraphic);
    }
}

TEST(BmpReader, OddButValidFilesAreRead) {
    // A zero offset: pixels follow the colour table. A colour count above the depth's is cut to 2^bits.
    BmpSpec s;
    s.Palette = Palette8;
    s.ClrUsed = 6;
    s.Pixels = Rows({{0, 1, 2}, {3, 4, 5}}, false);
    auto bytes = MakeBmp(s);
    // Bytes 10 to 13 of the file header are the pixel offset; zeroing them leaves the reader to
    // find the pixels after the colour table.
    std::memset(bytes.data() + 10, 0, 4);
    EXPECT_EQ(Colors(Decode(bytes)), Expected);

    BmpSpec mono;
    mono.Bits = 1;
    mono.Width = 2;
    mono.Height = 1;
    mono.Palette = {0x000000, 0xFFFFFF};
    // 200 colours claimed for a 1-bit file whose table holds two entries; the pixel offset still
    // follows the two entries actually written.
    mono.ClrUsed = 200;
    // 0x40 holds bits 0 and 1 for the two pixels, giving black then white.
    mono.Pixels = {0x40, 0, 0, 0};
    TDibImage image = Decode(MakeBmp(mono));
    EXPECT_EQ(image.Format.Colors.size(), 2u);
    EXPECT_EQ(Colors(image), (std::vector<std::vector<uint32_t>>{{0x000000, 0xFFFFFF}}));
}

// Pixels whose index lies beyond a short colour table are shown black, and a bitmap that loads such a file
// keeps a warning in the imaging library's reader's words; a file whose indexes all lie inside its table,
// the highest one too, loads without one.
TEST(BmpReader, IndexesBeyondTheColourTableAreBlackWithAWarning) {
    // Compared word for word with what the bitmap keeps after loading.
    const std::string warning = "pixel indexes beyond the colour table (shown black)";
    const std::vector<uint32_t> two = {0x112233, 0x445566};
    struct Case {
        const char* Name;
        uint16_t Bits;
        uint32_t Compression;
        std::vector<uint8_t> Pixels; // one row of 4 pixels
        std::vector<uint32_t> Colors;
        bool Warned;
    } cases[] = {
        {"8 bits", 8, 0, {1, 7, 0, 1}, {0x445566, 0, 0x112233, 0x445566}, true},
        {"4 bits", 4, 0, {0x10, 0x0F, 0, 0}, {0x445566, 0x112233, 0x112233, 0}, true},
        {"RLE8", 8, 1, {2, 1, 1, 9, 1, 0, 0, 1}, {0x445566, 0x445566, 0, 0x112233}, true},
        {"8 bits, inside the table", 8, 0, {1, 0, 0, 1}, {0x445566, 0x112233, 0x112233, 0x445566}, false},
        {"1 bit, a full table", 1, 0, {0x50, 0, 0, 0}, {0x112233, 0x445566, 0x112233, 0x445566}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BmpSpec s;
        s.Width = 4;
        s.Height = 1;
        s.Bits = c.Bits;
        s.Compression = c.Compression;
        s.Palette = two;
        s.ClrUsed = 2;
        s.Pixels = c.Pixels;
        const std::vector<uint8_t> bytes = MakeBmp(s);
        TReadOnlyMemoryStream stream(bytes.data(), int64_t(bytes.size()));
        TBitmap bitmap;
        bitmap.LoadFromStream(&stream);
        // No warning is an empty string.
        EXPECT_EQ(bitmap.GetLoadWarning(), c.Warned ? warning : "");
        std::vector<uint32_t> colors;
        for (int32_t x = 0; x < 4; ++x)
            colors.push_back(DibPixelColor(bitmap.GetDibFormat(), static_cast<uint8_t*>(bitmap.ScanLine(0)), x));
        EXPECT_EQ(colors, c.Colors);
        const TDibImage image = Decode(bytes);
        // The reader's own check on the decoded indexes must agree with the bitmap's warning.
        EXPECT_EQ(DibIndexBeyondTable(image.Format, image.Bits.data()), c.Warned);
    }
}

TEST(BmpReader, LeavesTheStreamAfterTheImage) {
    BmpSpec s;
    s.Palette = Palette8;
    s.ClrUsed = 6;
    s.Pixels = Rows({{0, 1, 2}, {3, 4, 5}}, false);
    auto bytes = MakeBmp(s);
    size_t size = bytes.size();
    // Bytes after the image must be left unread.
    bytes.insert(bytes.end(), {'t', 'a', 'i', 'l'});
    TReadOnlyMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    ReadBmp(&stream);
    EXPECT_EQ(stream.GetPosition(), int64_t(size));
    // Files are read through a copy: the same position afterwards.
    auto path =
        std::filesystem::temp_directory_path() / ("loomwick-bmp-" + std::to_string(::getpid()) + ".bmp");
    {
        // The inner scope closes the written file before it is opened for reading.
        TFileStream out(path.string(), fmCreate);
        out.WriteBuffer(bytes.data(), int32_t(bytes.size()));
    }
    {
        TFileStream in(path.string(), fmOpenRead);
        EXPECT_EQ(Colors(ReadBmp(&in)), Expected);
        EXPECT_EQ(in.GetPosition(), int64_t(size));
    }
    std::filesystem::remove(path);
}

TEST(BmpReader, StreamsLargePicturesInBlocksOfRows) {
    // 24 bits: 1000-byte rows, 65 to a 64 KB block, so 200 rows end in a part block; 32-bit fields: one
    // 70,000-byte row a read (four rows show it).
    struct Case {
        uint16_t Bits;
        int32_t Width;
        int32_t Height;
        uint32_t Compression;
        std::vector<uint32_t> Masks;
        std::vector<int32_t> Rows; // probed, counted from the top
    };
    for (const Case& c : {Case{24, 333, 200, 0, {}, {0, 64, 65, 199}},
                          Case{32, 17500, 4, 3, {0xFF00, 0xFF0000, 0xFF000000}, {0, 1, 2, 3}}}) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(std::to_string(c.Bits) + (topDown ? " bits top-down" : " bits bottom-up"));
            BmpSpec s;
            s.Bits = c.Bits;
            s.Width = c.Width;
            s.Height = topDown ? -c.Height : c.Height;
            s.Compression = c.Compression;
            s.Masks = c.Masks;
            // Rows are padded to whole 32-bit words: 333 pixels at 24 bits give 1000 bytes, and
            // 17500 at 32 bits give 70000.
            const size_t rowBytes = size_t((c.Width * c.Bits + 31) / 32 * 4);
            s.Pixels.resize(rowBytes * size_t(c.Height));
            for (size_t i = 0; i < s.Pixels.size(); ++i)
                s.Pixels[i] = uint8_t(i * 7 + i / rowBytes);
            std::vector<uint8_t> bytes = MakeBmp(s);
            TDibImage image = DecodeBothWays(bytes);
            // Pixel (x, y from the top) against the stored bytes, both ways round.
            for (int32_t y : c.Rows)
                for (int32_t x : {0, c.Width - 1}) {
                    // The stored row for top row y is y itself in a top-down file, and Height - 1
                    // - y in a bottom-up one.
                    const uint8_t* p = s.Pixels.data() + size_t(topDown ? y : c.Height - 1 - y) * rowBytes +
                                       size_t(x) * (c.Bits / 8);
                    // 24-bit pixels are stored blue, green, red. With these masks, 32-bit red is
                    // byte 1, green byte 2 and blue byte 3.
                    uint32_t stored = c.Bits == 24 ? uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]
                                                   : uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
                    EXPECT_EQ(DibPixelColor(image.Format, image.TopRow(y), x), stored) << x << "," << y;
                }
            PlainStream stream(bytes);
            ReadBmp(&stream);
            // Reads may reach 64 KB, or a whole row when one row is larger than that.
            EXPECT_LE(stream.LargestRead, std::max<int64_t>(65536, int64_t(rowBytes)));

            // Cut short: refused as from memory.
            bytes.pop_back();
            PlainStream cut(bytes);
            EXPECT_THROW(ReadBmp(&cut), EInvalidGraphic);
            EXPECT_THROW(Decode(bytes), EInvalidGraphic);
        }
    }
}

TEST(BmpWriter, RoundTripsEveryDepth) {
    struct Case {
        uint16_t Bits;
        uint32_t RedMask, GreenMask, BlueMask;
        bool Alpha;
    };
    for (const Case& c : {Case{1, 0, 0, 0, false}, Case{4, 0, 0, 0, false}, Case{8, 0, 0, 0, false},
                          Case{16, 0x7C00, 0x3E0, 0x1F, false}, Case{16, 0xF800, 0x7E0, 0x1F, false},
                          Case{24, 0, 0, 0, false}, Case{32, 0xFF0000, 0xFF00, 0xFF, false},
                          Case{32, 0xFF0000, 0xFF00, 0xFF, true}}) {
        SCOPED_TRACE("bits " + std::to_string(c.Bits) + (c.Alpha ? " alpha" : ""));
        TDibImage image;
        TDibFormat& f = image.Format;
        f.Width = 5;
        f.Height = 3;
        f.BitCount = c.Bits;
        f.RedMask = c.RedMask, f.GreenMask = c.GreenMask, f.BlueMask = c.BlueMask;
        f.HasAlpha = c.Alpha;
        // Gray16 has 16 entries, so every 4-bit index and every 8-bit index up to 15 lies inside
        // the table.
        if (c.Bits <= 8)
            f.Colors = c.Bits == 1 ? std::vector<uint32_t>{0, 0xFFFFFF} : Gray16;
        image.Bits.resize(size_t(f.ImageBytes()));
        for (size_t i = 0; i < image.Bits.size(); ++i)
            image.Bits[i] = uint8_t(i * 37 + 11);
        TMemoryStream stream;
        WriteBmp(&stream, f, image.Bits.data());
        // The writer leaves the stream at its end, so it is rewound before reading.
        stream.SetPosition(0);
        TDibImage back = ReadBmp(&stream);
        EXPECT_EQ(back.Format.BitCount, c.Bits);
        EXPECT_EQ(back.Format.HasAlpha, c.Alpha);
        // The green mask is what tells 5-5-5 apart from 5-6-5.
        EXPECT_EQ(back.Format.GreenMask, f.GreenMask);
        EXPECT_EQ(back.Format.Colors, f.Colors);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x) {
                uint8_t a1 = 0, a2 = 0;
                EXPECT_EQ(DibPixelColor(back.Format, back.TopRow(y), x, &a1),
                          DibPixelColor(f, image.TopRow(y), x, &a2));
                EXPECT_EQ(a1, a2);
            }
    }
}

TEST(BmpPixels, ConversionKeepsColoursAndMatchesPalettes) {
    TDibImage source;
    source.Format.Width = 3;
    source.Format.Height = 1;
    source.Format.BitCount = 24;
    // Red, green and gray 0x101010 in blue, green, red order, plus one pad byte that makes the
    // 9-byte row 10 bytes.
    source.Bits = {0, 0, 255, 0, 255, 0, 0x10, 0x10, 0x10, 0};
    TDibFormat to8;
    to8.Width = 3;
    to8.Height = 1;
    to8.BitCount = 8;
    to8.Colors = {0x000000, 0x00FF00, 0xFF0000};
    std::vector<uint8_t> bits8(size_t(to8.ImageBytes()));
    ConvertDibPixels(source.Format, source.Bits.data(), to8, bits8.data());
    // Red and green match table entries 2 and 1 exactly. The dark gray 0x101010 comes out as 0,
    // black, the entry nearest to it.
    EXPECT_EQ(bits8[0], 2);
    EXPECT_EQ(bits8[1], 1);
    EXPECT_EQ(bits8[2], 0);

    TDibFormat to565 = to8;
    to565.BitCount = 16;
    to565.Colors.clear();
    to565.RedMask = 0xF800, to565.GreenMask = 0x7E0, to565.BlueMask = 0x1F;
    std::vector<uint8_t> bits16(size_t(to565.ImageBytes()));
    ConvertDibPixels(source.Format, source.Bits.data(), to565, bits16.data());
    // Full-scale red and green survive 5-6-5 and widen back unchanged.
    EXPECT_EQ(DibPixelColor(to565, bits16.data(), 0), 0xFF0000u);
    EXPECT_EQ(DibPixelColor(to565, bits16.data(), 1), 0x00FF00u);
}
