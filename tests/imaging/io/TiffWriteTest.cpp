/*
 * Writes bitmaps to TIFF in memory with EncodeBitmapToTiff, then checks the result in two ways:
 * the header and the first IFD's tags through WalkTiffIfds and TTiffIfdContext, and the pixels,
 * masks and page fields read back through the test decoder. Picture and Bilevel build the input
 * bitmaps. WriteTiff can put filler bytes before the file to check that its offsets count from
 * where the file starts. TiffShortStream cuts writes short to check that a failed write raises the
 * abort flag.
 */
#include "TiffTestUtil.h"

#include "imaging/core/IKPixelUtils.h"
#include "imaging/io/TiffWrite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace imaging;
using namespace tifftest;

namespace {

// A 24-bit picture of at most `colors` colours (0 for a smooth one).
void Picture(TIKBitmap& b, int32_t w, int32_t h, int32_t colors) {
    b.SetStorageKind(ikbsMemory);
    b.Allocate(w, h, ikbf24Bit);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int32_t x = 0; x < w; ++x) {
            // k walks the colours in steps of three columns plus the row, so it stays in
            // 0..colors-1; for colors 9 at x 7, y 0, k is 2, giving bytes 40, 225, 6. With colors
            // 0 each channel is a ramp that wraps at 256. The first byte of a pixel is blue, as
            // Pixels reads them.
            int32_t k = colors ? (x / 3 + y) % colors : 0;
            row[3 * x] = uint8_t(colors ? k * 20 : x * 7);
            row[3 * x + 1] = uint8_t(colors ? 255 - k * 15 : y * 11);
            row[3 * x + 2] = uint8_t(colors ? k * 3 : (x + y) * 5);
        }
    }
}

void Bilevel(TIKBitmap& b, int32_t w, int32_t h) {
    b.SetStorageKind(ikbsMemory);
    b.Allocate(w, h, ikbf1Bit);
    // The fixed seed gives the same speckles every run, so a round trip compares with the same
    // picture; about one pixel in 17 is set regardless of the stripe pattern.
    std::mt19937 rng(7);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            IKPutBit(b.ScanLine(y), x, (x / 5 + y / 3) % 3 != 0 || rng() % 17 == 0);
}

std::vector<uint8_t> WriteTiff(TIKBitmap& bitmap, TIOParamsVals& params, bool* aborting = nullptr,
                               int64_t at = 0) {
    vcl::TMemoryStream stream;
    // The at bytes of 0x55 put the encoder at a nonzero stream position; they are dropped from the
    // returned vector, so reading it back only works if every offset counts from the TIFF's own
    // start.
    std::vector<uint8_t> lead(size_t(at), 0x55);
    if (at)
        stream.WriteBuffer(lead.data(), int32_t(at));
    std::atomic<bool> flag{false};
    TIKProgressContext progress(flag);
    EncodeBitmapToTiff(&stream, &bitmap, params, progress);
    if (aborting)
        *aborting = flag;
    // The encoder must leave the stream at its end; otherwise the returned bytes could hold data
    // the writer did not mean to be last.
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());
    auto* p = static_cast<const uint8_t*>(stream.Memory());
    return std::vector<uint8_t>(p + at, p + stream.GetSize());
}

// The IFD of a written file.
TTiffIfdContext Ifd(const std::vector<uint8_t>& file, vcl::TReadOnlyMemoryStream& stream) {
    TTiffIfdContext ifd;
    ifd.Stream = &stream;
    ifd.StreamSize = int64_t(file.size());
    int32_t count = 0;
    // The first IFD's offset is at bytes 4 to 7 of the header. The returned context keeps a
    // pointer to stream, so the caller's stream must outlive it.
    EXPECT_TRUE(WalkTiffIfds(0, ifd.Get32(file.data() + 4), ifd, count));
    return ifd;
}

std::vector<uint16_t> Tags(const TTiffIfdContext& ifd) {
    std::vector<uint16_t> tags;
    for (const auto& e : ifd.Entries)
        tags.push_back(e.Tag);
    return tags;
}

// A stream that takes only its first Limit bytes.
class TiffShortStream : public vcl::TMemoryStream {
public:
    explicit TiffShortStream(int64_t limit) : FLimit(limit) {}
    int32_t Write(const void* buffer, int32_t count) override {
        // room is what is left before FLimit, never below zero; with limit 20 at position 16, a
        // write of 8 stores 4 and returns 4. The short count is what the encoder has to notice.
        int64_t room = std::max<int64_t>(0, FLimit - GetPosition());
        return TMemoryStream::Write(buffer, int32_t(std::min<int64_t>(count, room)));
    }

private:
    int64_t FLimit;
};

} // namespace

TEST(TiffWrite, DefaultPageLayout) {
    TIKBitmap bitmap;
    Picture(bitmap, 5, 3, 0);
    TIOParamsVals params;
    params.DpiX = params.DpiY = 96;
    std::vector<uint8_t> file = WriteTiff(bitmap, params);
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(file[0], 'I');
    EXPECT_EQ(file[1], 'I');
    EXPECT_EQ(file[2], 42);
    vcl::TReadOnlyMemoryStream stream(file.data(), int64_t(file.size()));
    TTiffIfdContext ifd = Ifd(file, stream);
    // The tags must come back in ascending order.
    EXPECT_EQ(Tags(ifd),
              (std::vector<uint16_t>{256, 257, 258, 259, 262, 273, 277, 278, 279, 282, 283, 286, 287, 296}));
    EXPECT_EQ(ifd.TiffTagValue(259, 0), 1u);
    EXPECT_EQ(ifd.TiffTagValue(262, 0), 2u);
    EXPECT_EQ(ifd.TiffTagValue(277, 0), 3u);
    EXPECT_EQ(ifd.ReadTiffTagArray(258), (std::vector<uint32_t>{8, 8, 8}));
    EXPECT_EQ(ifd.TiffTagRational(282), 96);
    // Rows as R, G, B.
    uint32_t strip = ifd.TiffTagValue(273, 0);
    TIKColorTriple c = bitmap.PixelColor(1, 0);
    // The file keeps the page as R, G, B, the reverse of the bitmap's byte order, so pixel 1
    // starts at byte 3: R at 3, B at 5.
    EXPECT_EQ(file[strip + 3], c.R);
    EXPECT_EQ(file[strip + 5], c.B);
    // 5 pixels × 3 bytes × 3 rows = 45 bytes with no row padding.
    EXPECT_EQ(ifd.TiffTagValue(279, 0), 45u);
}

TEST(TiffWrite, PalettePageOfFourBits) {
    TIKBitmap bitmap;
    Picture(bitmap, 7, 4, 9);
    TIOParamsVals params;
    params.BitsPerSample = 4;
    params.SamplesPerPixel = 1;
    params.TiffCompression = iktcG4Fax; // a CCITT scheme is not for palette pages
    std::vector<uint8_t> file = WriteTiff(bitmap, params);
    // The writer changes params in place to what it actually wrote: a palette page, with the CCITT
    // request turned into no compression.
    EXPECT_EQ(params.TiffPhotometric, iktpPalette);
    EXPECT_EQ(params.TiffCompression, iktcNone);
    vcl::TReadOnlyMemoryStream stream(file.data(), int64_t(file.size()));
    TTiffIfdContext ifd = Ifd(file, stream);
    EXPECT_EQ(ifd.TiffTagValue(258, 0), 4u);
    EXPECT_EQ(ifd.TiffTagValue(259, 0), 1u);
    // The colour map holds 2^4 = 16 entries for each of the three channels, so 48 values.
    EXPECT_EQ(ifd.ReadTiffTagArray(320).size(), 48u);
    EXPECT_EQ(ifd.TiffTagValue(279, 0), 16u); // 4 bytes a row: two pixels a byte
    TIOParamsVals back;
    TiffRead r;
    ReadTiffBytes(file, back, r);
    ASSERT_FALSE(r.Aborting);
    EXPECT_EQ(Pixels(r.Bitmap), Pixels(bitmap));
}

TEST(TiffWrite, BilevelPagesRoundTripInEveryCoding) {
    TIKBitmap bitmap;
    Bilevel(bitmap, 45, 21);
    // Values 1 to 4 are taken as the CCITT schemes below. The others must round-trip with the
    // stored sense of black and white.
    for (uint8_t compression : {0, 1, 2, 3, 4, 5, 8}) {
        TIOParamsVals params;
        params.BitsPerSample = 1;
        params.SamplesPerPixel = 1;
        params.TiffCompression = compression;
        std::vector<uint8_t> file = WriteTiff(bitmap, params);
        TIOParamsVals back;
        TiffRead r;
        ReadTiffBytes(file, back, r);
        ASSERT_FALSE(r.Aborting) << int(compression);
        EXPECT_EQ(Pixels(r.Bitmap), Pixels(bitmap)) << int(compression);
        vcl::TReadOnlyMemoryStream stream(file.data(), int64_t(file.size()));
        TTiffIfdContext ifd = Ifd(file, stream);
        bool ccitt = compression >= 1 && compression <= 4;
        // CCITT pages are written inverted, 0 white.
        EXPECT_EQ(ifd.TiffTagValue(262, 9), ccitt ? 0u : 1u) << int(compression);
        if (compression == 4) {
            // The page ends with two EOLs, padded to a byte.
            uint32_t end = ifd.TiffTagValue(273, 0) + ifd.TiffTagValue(279, 0);
            // The strip's last four bytes are read big-endian. The loop drops the zero padding
            // bits, and the low 24 bits must then be two 12-bit EOL codes, 000000000001
            // 000000000001, which is 0x001001.
            uint32_t last = uint32_t(file[end - 4]) << 24 | uint32_t(file[end - 3]) << 16 |
                            uint32_t(file[end - 2]) << 8 | file[end - 1];
            while (!(last & 1))
                last >>= 1;
            EXPECT_EQ(last & 0xFFFFFF, 0x001001u);
        }
    }
}

TEST(TiffWrite, ColourPagesRoundTrip) {
    TIKBitmap bitmap;
    Picture(bitmap, 19, 6, 0);
    for (uint8_t compression : {0, 5, 8}) {
        TIOParamsVals params;
        params.TiffCompression = compression;
        std::vector<uint8_t> file = WriteTiff(bitmap, params);
        TIOParamsVals back;
        TiffRead r;
        ReadTiffBytes(file, back, r);
        ASSERT_FALSE(r.Aborting) << int(compression);
        EXPECT_EQ(Pixels(r.Bitmap), Pixels(bitmap)) << int(compression);
        vcl::TReadOnlyMemoryStream stream(file.data(), int64_t(file.size()));
        // Only value 5 gets predictor tag 317 with value 2; the other codings must leave it absent
        // or 1.
        EXPECT_EQ(Ifd(file, stream).TiffTagValue(317, 1), compression == 5 ? 2u : 1u);
    }
    // A gray picture of 256 levels is a gray page.
    TIKBitmap gray;
    gray.SetStorageKind(ikbsMemory);
    gray.Allocate(256, 2, ikbf24Bit);
    // Each column holds equal R, G and B, and there are 256 different levels.
    for (int32_t x = 0; x < 256; ++x)
        for (int32_t y = 0; y < 2; ++y)
            std::fill_n(gray.ScanLine(y) + 3 * x, 3, uint8_t(x));
    TIOParamsVals params;
    params.SamplesPerPixel = 1;
    WriteTiff(gray, params);
    EXPECT_EQ(params.TiffPhotometric, iktpBlackIsZero);
}

// A picture whose alpha channel is not opaque everywhere keeps its alpha: a fourth sample of 8 bits with
// ExtraSamples 2 (unassociated alpha), in every compression the colour rows take.
TEST(TiffWrite, AlphaIsKeptAsAnExtraSample) {
    TIKBitmap bitmap;
    Picture(bitmap, 11, 3, 0);
    // The alpha values x × 25 + y run from 0 to 252, so they are never all opaque, and the writer
    // must keep them.
    TIKBitmap* alpha = bitmap.GetAlphaChannel();
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 11; ++x)
            alpha->ScanLine(y)[x] = uint8_t(x * 25 + y);
    for (uint8_t compression : {0, 5, 8}) {
        TIOParamsVals params;
        params.TiffCompression = compression;
        std::vector<uint8_t> file = WriteTiff(bitmap, params);
        vcl::TReadOnlyMemoryStream stream(file.data(), int64_t(file.size()));
        TTiffIfdContext ifd = Ifd(file, stream);
        EXPECT_EQ(ifd.TiffTagValue(277, 0), 4u) << int(compression);
        EXPECT_EQ(ifd.TiffTagValue(338, 0), 2u) << int(compression);
        EXPECT_EQ(ifd.ReadTiffTagArray(258), (std::vector<uint32_t>{8, 8, 8, 8})) << int(compression);
        TIOParamsVals back;
        TiffRead r;
        ReadTiffBytes(file, back, r);
        ASSERT_FALSE(r.Aborting) << int(compression) << ": " << r.Reason;
        EXPECT_EQ(Pixels(r.Bitmap), Pixels(bitmap)) << int(compression);
        ASSERT_NE(r.Mask, nullptr) << int(compression);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 11; ++x)
                EXPECT_EQ(r.Mask->GetPixel(x, y), x * 25 + y) << int(compression) << " at " << x << "," << y;
    }
    // An alpha channel that is opaque everywhere adds nothing.
    TIKBitmap opaque;
    Picture(opaque, 4, 2, 0);
    // This call only creates the alpha channel; its values are all opaque, so the writer is
    // expected to drop it.
    opaque.GetAlphaChannel();
    TIOParamsVals params;
    std::vector<uint8_t> file = WriteTiff(opaque, params);
    vcl::TReadOnlyMemoryStream stream(file.data(), int64_t(file.size()));
    EXPECT_EQ(Ifd(file, stream).TiffTagValue(277, 0), 3u);
}

TEST(TiffWrite, LzwWithoutCoderIsWrittenUncompressed) {
    TTiffLzwEncoderProc saved = TiffLzwEncoderHook;
    // The hook is global and is put back right after the write, so the following tests still have
    // the LZW coder.
    TiffLzwEncoderHook = nullptr;
    TIKBitmap bitmap;
    Picture(bitmap, 4, 2, 0);
    TIOParamsVals params;
    params.TiffCompression = iktcLzw;
    std::vector<uint8_t> file = WriteTiff(bitmap, params);
    TiffLzwEncoderHook = saved;
    vcl::TReadOnlyMemoryStream stream(file.data(), int64_t(file.size()));
    TTiffIfdContext ifd = Ifd(file, stream);
    EXPECT_EQ(ifd.TiffTagValue(259, 0), 1u);
    // With no coder, the fallback also leaves out the predictor tag.
    EXPECT_EQ(ifd.FindTiffTag(317), -1);
}

TEST(TiffWrite, PackBitsRow) {
    const uint8_t row[] = {0x41, 0x41, 0x41, 0x41, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46};
    vcl::TMemoryStream stream;
    bool aborting = false;
    EncodePackBitsRow(row, 10, &stream, aborting);
    // 0xFC is −4 as a signed byte, so it repeats the next byte 1 − (−4) = 5 times. 0x04 introduces
    // 4 + 1 = 5 literal bytes, for 8 bytes in all.
    const uint8_t expected[] = {0xFC, 0x41, 0x04, 0x42, 0x43, 0x44, 0x45, 0x46};
    ASSERT_EQ(stream.GetSize(), 8);
    EXPECT_EQ(std::memcmp(stream.Memory(), expected, 8), 0);
    // Long rows: literal runs of at most 128, repeats of at most 128.
    std::vector<uint8_t> longRow(300);
    for (size_t i = 0; i < 150; ++i)
        longRow[i] = uint8_t(i);
    vcl::TMemoryStream s2;
    EncodePackBitsRow(longRow.data(), 300, &s2, aborting);
    const uint8_t* p = static_cast<const uint8_t*>(s2.Memory());
    // The first 150 bytes are all different: 128 literals (header 127, data at p[1] to p[128]),
    // then 22 more (header 21 at p[129]). After them the 150 zeros become repeat runs of at most
    // 128.
    EXPECT_EQ(p[0], 127);
    EXPECT_EQ(p[129], 21);
}

TEST(TiffWrite, PageTagsAndPositionInTheStream) {
    TIKBitmap bitmap;
    Picture(bitmap, 6, 2, 0);
    TIOParamsVals params;
    params.TiffPageNumber = 2;
    params.TiffPageCount = 5;
    params.TiffDocumentName = "doc";
    params.TiffImageDescription = "a description";
    // This adds record 2, dataset 5, with the 5 bytes of "title".
    params.IptcRecords.AddData(2, 5, "title", 5);
    // Written 13 bytes into a stream, the file is valid on its own.
    std::vector<uint8_t> file = WriteTiff(bitmap, params, nullptr, 13);
    TIOParamsVals back;
    TiffRead r;
    ReadTiffBytes(file, back, r);
    ASSERT_FALSE(r.Aborting);
    EXPECT_EQ(back.TiffPageNumber, 2);
    EXPECT_EQ(back.TiffPageCount, 5);
    EXPECT_EQ(back.TiffDocumentName, "doc");
    EXPECT_EQ(back.TiffImageDescription, "a description");
    // The record-version dataset the IPTC list writes comes back with the record.
    ASSERT_GE(back.IptcRecords.Count(), 1);
    EXPECT_EQ(back.IptcRecords.DatasetNumber(back.IptcRecords.Count() - 1), 5);
    EXPECT_EQ(Pixels(r.Bitmap), Pixels(bitmap));
}

TEST(TiffWrite, ShortWritesAreReported) {
    TIKBitmap bitmap;
    Picture(bitmap, 40, 30, 0);
    // Each limit is smaller than the whole file, which holds at least 40 × 30 × 3 = 3600 pixel
    // bytes plus the 8-byte header and the IFD. Each limit cuts the file at a different place,
    // from the header onwards.
    for (int64_t limit : {4, 20, 2000, 3650}) {
        TiffShortStream stream(limit);
        std::atomic<bool> aborting{false};
        TIKProgressContext progress(aborting);
        TIOParamsVals params;
        EncodeBitmapToTiff(&stream, &bitmap, params, progress);
        EXPECT_TRUE(aborting) << limit;
    }
}
