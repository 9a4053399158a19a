/*
 * Tests the BMP reader and writer (DecodeBmpToBitmap, EncodeBitmapToBmp and the row run-length
 * encoders) by decoding files built by hand, fixture files and damaged files, then checking
 * pixels, read parameters, warnings, abort reasons and allocation peaks. TBmpRead holds one
 * decode's outputs: Read fills its bitmap, parameters and progress from a byte vector, and Pixel
 * and MaxDifference read the result back. MakeBmp writes a file header and a 40-byte info header
 * field by field, then masks, palette and pixel bytes exactly as given, so each test controls
 * every byte. Failures show through the abort flag and the progress context's reason and warnings,
 * which tests check after each read. The last two tests decode the same bytes with vcl::ReadBmp
 * too and expect the same pixels, warnings or refusal.
 */
#include "imaging/io/BmpFilter.h"

#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKMask.h"
#include "imaging/core/IKPixelUtils.h"
#include "imaging/io/IOComponent.h"
#include "imaging/io/IOParams.h"

#include "IOTestUtil.h"
#include "platform/vcl/BmpFormat.h"
#include "platform/vcl/ImageBudget.h"
#include "platform/vcl/Streams.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace imaging;

namespace {

// One decode's results. Members are built in declaration order, so Aborting exists before Progress
// is constructed with a reference to it.
struct TBmpRead {
    TIKBitmap Bitmap;
    TIOParamsVals Params;
    std::atomic<bool> Aborting{false};
    TIKProgressContext Progress{Aborting};

    // Decodes the whole vector from a fresh stream into Bitmap and Params. The tests learn the
    // outcome only from Aborting and Progress afterwards, so a test that expects success asserts
    // Aborting is still false.
    void Read(const std::vector<uint8_t>& bytes, TIKReadMode mode = ikrmImage) {
        auto s = iotest::StreamOf(bytes);
        DecodeBmpToBitmap(s.get(), &Bitmap, 0, Params, Progress, mode);
    }
    TIKColorTriple Pixel(int32_t x, int32_t y) {
        // A 1-bit bitmap keeps one bit per pixel, so a set bit is reported as white and a clear
        // one as black, whatever colours the file's table held.
        if (Bitmap.PixelFormat() == ikbf1Bit)
            return IKTestBit(Bitmap.ScanLine(y), x) ? TIKColorTriple{255, 255, 255} : TIKColorTriple{};
        // Any other format is read as three bytes a pixel, in the triple's own field order (blue
        // first, as the tests' expected values show).
        const uint8_t* p = Bitmap.ScanLine(y) + x * 3;
        return {p[0], p[1], p[2]};
    }
    // Largest per-channel difference from a PNM reference, whose At gives red, green, blue. For
    // example, got B=30, G=20, R=10 against want 11, 20, 30 gives 1. A size mismatch is reported
    // but the loops stop at the smaller size.
    int32_t MaxDifference(const iotest::TPnm& ref) {
        EXPECT_EQ(Bitmap.Width(), ref.Width);
        EXPECT_EQ(Bitmap.Height(), ref.Height);
        int32_t worst = 0;
        for (int32_t y = 0; y < std::min(ref.Height, Bitmap.Height()); ++y)
            for (int32_t x = 0; x < std::min(ref.Width, Bitmap.Width()); ++x) {
                const TIKColorTriple got = Pixel(x, y);
                const uint8_t* want = ref.At(x, y);
                worst = std::max(
                    {worst, std::abs(got.R - want[0]), std::abs(got.G - want[1]), std::abs(got.B - want[2])});
            }
        return worst;
    }
};

// A 40-byte-header BMP built by hand: header fields, palette and pixel bytes as given.
std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, int32_t bits, uint32_t compression,
                             const std::vector<TIKColorTriple>& palette, const std::vector<uint8_t>& pixels,
                             const std::vector<uint32_t>& masks = {}) {
    // 54 zero bytes: the 14-byte file header and the 40-byte info header. Fields not set below
    // stay 0, including the vertical resolution.
    std::vector<uint8_t> b(54, 0);
    // Stores v little-endian at byte offset at.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    // The plane count is 1; the bit depth fits the low byte of its field.
    b[26] = 1;
    b[28] = uint8_t(bits);
    put32(30, compression);
    // The colours-used field equals the palette's length, so it is 0 when no palette is given.
    put32(46, uint32_t(palette.size()));
    // Bit-field masks follow the 40-byte header directly, ahead of any palette.
    for (uint32_t m : masks)
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(m >> (8 * i)));
    // Each table entry is blue, green, red and a zero byte.
    for (const TIKColorTriple& c : palette)
        b.insert(b.end(), {c.B, c.G, c.R, 0});
    // The pixel-data offset counts the headers, masks and palette. The file size is written only
    // after the pixels are appended.
    put32(10, uint32_t(b.size()));
    b.insert(b.end(), pixels.begin(), pixels.end());
    put32(2, uint32_t(b.size()));
    return b;
}

} // namespace

// bmptopnm scales five- and six-bit fields rounding down, at most 1 below their repeated bits.
TEST(BmpFilter, DecodesLikeBmptopnm) {
    // Expected pixel format, bits per sample, samples per pixel, BmpVersion and largest allowed
    // channel difference from the .ppm reference.
    struct Case {
        const char* Name;
        TIKBitmapFormat Format;
        int32_t Bits, Samples, Version, Tolerance;
    };
    // Only the 5-6-5 file is allowed a difference, 1, for the rounding the comment above
    // describes.
    for (Case c : {Case{"24", ikbf24Bit, 8, 3, 1, 0}, Case{"4", ikbf24Bit, 4, 1, 1, 0},
                   Case{"8", ikbf24Bit, 8, 1, 1, 0}, Case{"1", ikbf1Bit, 1, 1, 1, 0},
                   Case{"1-core", ikbf1Bit, 1, 1, 2, 0}, Case{"565", ikbf24Bit, 5, 3, 0, 1},
                   Case{"32-bitfields", ikbf24Bit, 8, 3, 0, 0}}) {
        SCOPED_TRACE(c.Name);
        TBmpRead r;
        // Each case reads bmp-<name>.bmp and compares it with bmp-<name>.ppm.
        r.Read(iotest::ReadFixture(std::string("bmp-") + c.Name + ".bmp"));
        ASSERT_FALSE(r.Aborting);
        EXPECT_EQ(r.Bitmap.PixelFormat(), c.Format);
        EXPECT_EQ(r.Params.BitsPerSample, c.Bits);
        EXPECT_EQ(r.Params.SamplesPerPixel, c.Samples);
        EXPECT_EQ(r.Params.BmpVersion, c.Version);
        EXPECT_LE(
            r.MaxDifference(iotest::ParsePnm(iotest::ReadFixture(std::string("bmp-") + c.Name + ".ppm"))),
            c.Tolerance);
    }
}

// A two-colour table stays 1-bit only for black and white, in either order; red and blue give 24
// bits. ColorMap[0] keeps the file's first entry even when it is white.
TEST(BmpFilter, TwoColourTablesKeepTheirColours) {
    // One row of 8 pixels: bits 1010 0000.
    const std::vector<uint8_t> bits = {0xA0, 0, 0, 0};
    struct Case {
        TIKColorTriple C0, C1;
        TIKBitmapFormat Format;
    };
    const TIKColorTriple black{}, white{255, 255, 255}, red{0, 0, 255}, blue{255, 0, 0};
    for (Case c : {Case{black, white, ikbf1Bit}, Case{white, black, ikbf1Bit}, Case{red, blue, ikbf24Bit}}) {
        TBmpRead r;
        r.Read(MakeBmp(8, 1, 1, 0, {c.C0, c.C1}, bits));
        ASSERT_FALSE(r.Aborting);
        EXPECT_EQ(r.Bitmap.PixelFormat(), c.Format);
        // 0xA0 is 1010 0000 and the leftmost pixel takes the high bit, so pixel 0 is index 1 and
        // pixel 1 index 0.
        EXPECT_EQ(r.Pixel(0, 0), c.C1);
        EXPECT_EQ(r.Pixel(1, 0), c.C0);
        ASSERT_EQ(r.Params.ColorMapCount(), 2);
        EXPECT_EQ(r.Params.ColorMap[0], c.C0);
    }
}

// Little-endian 0xF800 is bytes 00 F8 and fills only the red field, giving B, G, R = 0, 0, 255.
// Three 2-byte pixels take 6 bytes, padded to 8.
TEST(BmpFilter, BitFieldsTopDownAndResolution) {
    // 16 bits 5-6-5: fields widen by repeating their bits, so full fields read as 255.
    std::vector<uint8_t> px = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0};
    TBmpRead r;
    auto bytes = MakeBmp(3, 1, 16, 3, {}, px, {0xF800, 0x07E0, 0x001F});
    // Horizontal resolution 0x0EC4. The vertical field stays 0, so DpiY takes IKDefaultDpiY.
    bytes[38] = 0xC4; // 3780 pixels a metre: 96 dpi
    bytes[39] = 0x0E;
    r.Read(bytes);
    ASSERT_FALSE(r.Aborting);
    EXPECT_EQ(r.Pixel(0, 0), (TIKColorTriple{0, 0, 255}));
    EXPECT_EQ(r.Pixel(1, 0), (TIKColorTriple{0, 255, 0}));
    EXPECT_EQ(r.Pixel(2, 0), (TIKColorTriple{255, 0, 0}));
    EXPECT_EQ(r.Params.DpiX, 96);
    EXPECT_EQ(r.Params.DpiY, IKDefaultDpiY);

    // A negative height stores the top row first.
    TBmpRead t;
    // Each 24-bit pixel row is 3 bytes plus 1 pad. With height -2 the first row in the file is row
    // 0 of the bitmap.
    t.Read(MakeBmp(1, -2, 24, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}));
    ASSERT_FALSE(t.Aborting);
    EXPECT_EQ(t.Bitmap.Height(), 2);
    EXPECT_EQ(t.Pixel(0, 0), (TIKColorTriple{1, 2, 3}));
}

// Narrow fields widen by repeating their bits: 5-bit 16 becomes 16 << 3 | 16 >> 2 = 132. 6-bit 33
// becomes 33 << 2 | 33 >> 4 = 134. The 3-bit 101 becomes 10110110 = 182. The 10-bit fields narrow
// by dropping low bits: 512 becomes 128 and 3 becomes 0.
TEST(BmpFilter, BitFieldsWidenByRepeatingTheirBits) {
    struct Case {
        const char* Name;
        int32_t Bits;
        uint32_t Compression;
        std::vector<uint32_t> Masks;
        uint32_t Pixel;
        TIKColorTriple Want; // blue, green, red
    };
    const std::vector<uint32_t> none, m565 = {0xF800, 0x07E0, 0x001F}, m332 = {0xE0, 0x1C, 0x03},
                                      m101010 = {0x3FF00000, 0xFFC00, 0x3FF};
    for (const Case& c : {
             Case{"555 white", 16, 0, none, 0x7FFF, {255, 255, 255}},
             Case{"555 middle", 16, 0, none, 16u << 10 | 1u << 5 | 15u, {123, 8, 132}},
             Case{"565 fields", 16, 3, m565, 1u << 11 | 33u << 5 | 30u, {247, 134, 8}},
             Case{"3-3-2 in 16 bits", 16, 3, m332, 5u << 5 | 2u << 2 | 1u, {85, 73, 182}},
             Case{"10-bit fields narrow", 32, 3, m101010, 1023u << 20 | 512u << 10 | 3u, {0, 128, 255}},
         }) {
        SCOPED_TRACE(c.Name);
        // The low Bits / 8 bytes of Pixel are stored little-endian. The 4-byte vector already
        // covers the row padding.
        std::vector<uint8_t> px(4, 0);
        for (int i = 0; i < c.Bits / 8; ++i)
            px[size_t(i)] = uint8_t(c.Pixel >> (8 * i));
        TBmpRead r;
        r.Read(MakeBmp(1, 1, c.Bits, c.Compression, {}, px, c.Masks));
        ASSERT_FALSE(r.Aborting);
        EXPECT_EQ(r.Pixel(0, 0), c.Want);
    }
}

// Trace: {3,1} gives three index-1 pixels. {0,3,2,3,1,0} is a literal of 2, 3, 1 plus a pad to an
// even length. {0,0} ends the bottom row. {0,2,1,0} moves one pixel right. {2,2} gives two index-2
// pixels, and {0,1} ends the bitmap. Pixel (0, 0), skipped by the move, shows table entry 0.
TEST(BmpFilter, RunLengthDataDecodesWithinTheImage) {
    const std::vector<TIKColorTriple> pal = {{0, 0, 0}, {10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    // Bottom row: 3 x index 1, literal 2 3 1 (padded); end of row; top row: delta 1,0 then 2 x index 2; end.
    const std::vector<uint8_t> rle8 = {3, 1, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 1, 0, 2, 2, 0, 1};
    TBmpRead r;
    r.Read(MakeBmp(6, 2, 8, 1, pal, rle8));
    ASSERT_FALSE(r.Aborting);
    EXPECT_EQ(r.Pixel(0, 1), pal[1]);
    EXPECT_EQ(r.Pixel(4, 1), pal[3]);
    EXPECT_EQ(r.Pixel(5, 1), pal[1]);
    EXPECT_EQ(r.Pixel(0, 0), pal[0]);
    EXPECT_EQ(r.Pixel(1, 0), pal[2]);
    EXPECT_EQ(r.Params.BmpCompression, ikbcRle);
    // RLE4: 5 pixels alternating nibbles of 0x12.
    TBmpRead f;
    // The run {5, 0x12} alternates nibbles 1 and 2 for five pixels. {0,1} ends the bitmap.
    f.Read(MakeBmp(5, 1, 4, 2, pal, {5, 0x12, 0, 1}));
    ASSERT_FALSE(f.Aborting);
    EXPECT_EQ(f.Pixel(0, 0), pal[1]);
    EXPECT_EQ(f.Pixel(1, 0), pal[2]);
    EXPECT_EQ(f.Pixel(4, 0), pal[1]);
}

// Expected codes. Repeats become runs ({4,5}). Three or more differing values become a literal (0,
// count, values, padded to even). Two differing values become two runs of 1. Four-bit literals
// pack two nibbles a byte, so {1,2,3} fills 0x12 0x30 with no pad. Every row ends with {0,0}.
TEST(BmpFilter, RowEncoders) {
    uint8_t out[128];
    struct Case {
        std::vector<uint8_t> Row;
        bool FourBit;
        std::vector<uint8_t> Code;
    };
    for (const Case& c :
         {Case{{5, 5, 5, 5, 7}, false, {4, 5, 1, 7, 0, 0}}, Case{{1, 2, 3}, false, {0, 3, 1, 2, 3, 0, 0, 0}},
          Case{{1, 2}, false, {1, 1, 1, 2, 0, 0}}, Case{{3, 3, 3, 4}, true, {3, 0x33, 1, 0x40, 0, 0}},
          Case{{1, 2}, true, {2, 0x12, 0, 0}}, Case{{1, 2, 3}, true, {0, 3, 0x12, 0x30, 0, 0}}}) {
        const int32_t n = c.FourBit ? EncodeBmpRle4Row(c.Row.data(), int32_t(c.Row.size()), out)
                                    : EncodeBmpRle8Row(c.Row.data(), int32_t(c.Row.size()), out);
        std::vector<uint8_t> got(out, out + n);
        // Only the 8-bit literal of three values yields 8 bytes, with its pad at index 5.
        if (c.Code.size() == got.size() && c.Code.size() == 8)
            got[5] = 0; // the pad byte carries no meaning
        EXPECT_EQ(got, c.Code);
    }
    // Long rows go in pieces of at most 255 pixels.
    std::vector<uint8_t> row(600);
    // Odd pixels are 9 and even ones cycle through i % 5, so neighbours differ and the 600 pixels
    // must split into pieces of 255 or fewer.
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = uint8_t(i % 2 ? 9 : i % 5);
    std::vector<uint8_t> big(row.size() * 10);
    const int32_t n = EncodeBmpRle8Row(row.data(), 600, big.data());
    TBmpRead r;
    std::vector<uint8_t> data(big.begin(), big.begin() + n);
    // The encoder ends the row with end-of-line only; {0,1} ends the bitmap.
    data.insert(data.end(), {0, 1});
    std::vector<TIKColorTriple> pal(256);
    // Index i has blue value i, so Pixel().B gives back each decoded index.
    for (int i = 0; i < 256; ++i)
        pal[size_t(i)] = {uint8_t(i), 0, 0};
    r.Read(MakeBmp(600, 1, 8, 1, pal, data));
    ASSERT_FALSE(r.Aborting);
    for (int32_t x = 0; x < 600; ++x)
        ASSERT_EQ(r.Pixel(x, 0).B, row[size_t(x)]) << x;
}

// Blue takes 4 values and green 4 (y runs 0..4, so y % 4 repeats 0), with red fixed. That makes 16
// colours at most, so even the 4-bit writes keep every pixel exact.
TEST(BmpFilter, WritesEachDepthAndReadsItBack) {
    TIKBitmap bmp;
    bmp.Allocate(13, 5, ikbf24Bit);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 13; ++x) {
            uint8_t* p = bmp.ScanLine(y) + x * 3;
            p[0] = uint8_t(x % 4 * 80);
            p[1] = uint8_t(y % 4 * 60);
            p[2] = 17;
        }
    struct Case {
        int32_t Bits, Samples;
        uint8_t Version, Compression;
        int32_t FileBits, MapCount;
    };
    // Fields: requested bits per sample, samples, version and compression, then the file's
    // expected depth and colour-table length.
    for (Case c : {Case{8, 3, 1, 0, 24, 0}, Case{8, 1, 1, 0, 8, 256}, Case{8, 1, 1, 1, 8, 256},
                   Case{4, 3, 1, 1, 4, 16}, Case{4, 1, 2, 1, 4, 16}, Case{8, 3, 3, 0, 24, 0}}) {
        SCOPED_TRACE(c.Bits * 100 + c.Version * 10 + c.Compression);
        TIOParamsVals w;
        w.BitsPerSample = c.Bits;
        w.SamplesPerPixel = c.Samples;
        w.BmpVersion = c.Version;
        w.BmpCompression = c.Compression;
        w.DpiX = w.DpiY = 96;
        vcl::TMemoryStream s;
        std::atomic<bool> aborting{false};
        TIKProgressContext progress(aborting);
        EncodeBitmapToBmp(&s, &bmp, w, progress);
        ASSERT_FALSE(aborting);
        TBmpRead r;
        r.Read(iotest::BytesOf(s));
        ASSERT_FALSE(r.Aborting);
        EXPECT_EQ(r.Params.BmpVersion, c.Version);
        // Version 2 files read back uncompressed whatever compression was asked for.
        EXPECT_EQ(r.Params.BmpCompression, c.Version == 2 ? 0 : c.Compression);
        EXPECT_EQ(r.Params.ColorMapCount(), c.MapCount);
        EXPECT_EQ(r.Params.BitsPerSample, c.FileBits == 24 ? 8 : c.FileBits);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 13; ++x)
                ASSERT_EQ(r.Pixel(x, y), (TIKColorTriple{uint8_t(x % 4 * 80), uint8_t(y % 4 * 60), 17}));
        auto bytes = iotest::BytesOf(s);
        // Only the low 16 bits of the size field are compared; these files stay far below 65536
        // bytes.
        EXPECT_EQ(bytes[2] | bytes[3] << 8, int(bytes.size()));
        // The last row's end-of-line {0,0} comes just before the end-of-bitmap {0,1}.
        if (c.Compression && c.Version != 2) { // ends with the end-of-bitmap command
            EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{0, 0, 0, 1}));
        }
    }
}

// Only BitsPerSample is set. The writer fills w's colour map, and the test reads it back after the
// write.
TEST(BmpFilter, OneBitWritesTwoColoursDarkerFirst) {
    TIKBitmap bmp;
    bmp.Allocate(4, 2, ikbf24Bit);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            uint8_t* p = bmp.ScanLine(y) + x * 3;
            p[0] = x % 2 ? 255 : 0; // blue or red
            p[2] = x % 2 ? 0 : 255;
        }
    TIOParamsVals w;
    w.BitsPerSample = 1;
    vcl::TMemoryStream s;
    std::atomic<bool> aborting{false};
    TIKProgressContext progress(aborting);
    EncodeBitmapToBmp(&s, &bmp, w, progress);
    ASSERT_EQ(w.ColorMapCount(), 2);
    // In blue, green, red order, {255, 0, 0} is blue, which the writer puts first as the darker
    // colour.
    EXPECT_EQ(w.ColorMap[0], (TIKColorTriple{255, 0, 0})); // blue is darker
    TBmpRead r;
    r.Read(iotest::BytesOf(s));
    ASSERT_FALSE(r.Aborting);
    EXPECT_EQ(r.Pixel(0, 0), (TIKColorTriple{0, 0, 255}));
    EXPECT_EQ(r.Pixel(1, 1), (TIKColorTriple{255, 0, 0}));
}

TEST(BmpFilter, HostileFilesSetAborting) {
    const std::vector<TIKColorTriple> two = {{0, 0, 0}, {9, 9, 9}};
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
    };
    auto truncated = iotest::ReadFixture("bmp-24.bmp");
    truncated.resize(truncated.size() - 100);
    auto hugeHeader = MakeBmp(1, 1, 24, 0, {}, {0, 0, 0, 0});
    // With bytes 14 and 17 set, the header size field reads 0x7F0000FF, far beyond the file.
    hugeHeader[14] = 0xFF;
    hugeHeader[17] = 0x7F;
    // Each case is refused with a reason: a wrong signature, zero width, a 100000 x 100000
    // picture, depth 7, bit fields with all-zero masks, 100 bytes cut from a fixture's rows, and
    // the oversized header.
    for (const Case& c : {Case{"not BM", {'X', 'M', 0, 0}}, Case{"zero width", MakeBmp(0, 1, 24, 0, {}, {})},
                          Case{"huge", MakeBmp(100000, 100000, 24, 0, {}, {})},
                          Case{"bad depth", MakeBmp(1, 1, 7, 0, {}, {0, 0, 0, 0})},
                          Case{"no masks", MakeBmp(1, 1, 16, 3, {}, {0, 0, 0, 0}, {0, 0, 0})},
                          Case{"truncated rows", truncated}, Case{"header size", hugeHeader}}) {
        TBmpRead r;
        r.Read(c.Bytes);
        EXPECT_TRUE(r.Aborting) << c.Name;
        EXPECT_FALSE(r.Progress.AbortReason().empty()) << c.Name;
    }
    // Indexes beyond the colour table are shown black, with a warning that the file is damaged.
    for (const Case& c : {Case{"index beyond the table", MakeBmp(2, 1, 8, 0, two, {1, 7, 0, 0})},
                          Case{"RLE with a bad index", MakeBmp(4, 1, 8, 1, two, {3, 1, 1, 9, 0, 1})}}) {
        // Both files use index 1 (in the table) first and an index past the two entries last (7,
        // or 9 in a run), so the first pixel has colour 1 and the last is black.
        TBmpRead r;
        r.Read(c.Bytes);
        ASSERT_FALSE(r.Aborting) << c.Name << ": " << r.Progress.AbortReason();
        EXPECT_EQ(r.Progress.Warnings(),
                  std::vector<std::string>{"pixel indexes beyond the colour table (shown black)"})
            << c.Name;
        EXPECT_EQ(r.Pixel(0, 0), two[1]) << c.Name;
        EXPECT_EQ(r.Pixel(r.Bitmap.Width() - 1, 0), TIKColorTriple{}) << c.Name;
    }
    // A fixed seed makes the 100 damaged copies the same on every run. Each copy overwrites 4 of
    // the first 60 bytes, among the headers and the start of the table. No outcome is checked:
    // each read only has to return.
    std::srand(9);
    auto good = iotest::ReadFixture("bmp-8.bmp");
    for (int n = 0; n < 100; ++n) {
        auto bad = good;
        for (int k = 0; k < 4; ++k)
            bad[size_t(std::rand()) % 60] = uint8_t(std::rand());
        TBmpRead r;
        r.Read(bad);
    }
}

// Files that describe far more than their data can fill are refused before the picture is allocated.
TEST(BmpFilter, HostileFixturesStayWithinTheirData) {
    // File name, whether the read aborts, and the largest allocation peak allowed, checked only
    // where the counter is available.
    struct Case {
        const char* File;
        bool Aborts;
        int64_t PeakLimit;
    };
    for (const Case& c : {Case{"bmp-rle8-16384sq-1080B.bmp", true, 64 * 1024}}) {
        SCOPED_TRACE(c.File);
        const std::vector<uint8_t> bytes = iotest::ReadHostile(c.File);
        ASSERT_FALSE(bytes.empty());
        TBmpRead r;
        testsupport::TAllocationCounter counter;
        r.Read(bytes);
        EXPECT_EQ(bool(r.Aborting), c.Aborts);
        if (testsupport::TAllocationCounter::Available()) {
            EXPECT_LE(counter.PeakBytes(), c.PeakLimit);
        }
    }
}

// A picture above the reading budget is refused before it is allocated; the caller can raise the budget.
TEST(BmpFilter, PicturesAboveTheBudgetAreRefused) {
    // 100 x 100 pixels at 3 bytes give 30000 bytes, one above the 29999 budget, so the read aborts
    // and the bitmap stays 0 wide.
    std::vector<uint8_t> pixels(size_t(100) * 100 * 3, 0x40);
    const std::vector<uint8_t> file = MakeBmp(100, 100, 24, 0, {}, pixels); // 30,000 bytes as 24-bit
    {
        vcl::TImageReadBudgetScope budget(29999);
        TBmpRead r;
        testsupport::TAllocationCounter counter;
        r.Read(file);
        EXPECT_TRUE(r.Aborting);
        EXPECT_EQ(r.Bitmap.Width(), 0);
        if (testsupport::TAllocationCounter::Available()) {
            // The peak may exceed the file size only by 8 KiB, so the picture itself was never
            // allocated.
            EXPECT_LT(counter.PeakBytes(), int64_t(file.size()) + 8 * 1024); // the stream's copy of the file
        }
    }
    // A budget equal to the picture's 30000 bytes is enough.
    vcl::TImageReadBudgetScope budget(30000);
    TBmpRead r;
    r.Read(file);
    EXPECT_FALSE(r.Aborting);
    EXPECT_EQ(r.Pixel(99, 99), (TIKColorTriple{0x40, 0x40, 0x40}));
}

// Bit-field pixels with an alpha mask keep their alpha (as ImageMagick and the class library's reader do);
// a file whose alpha is 0 everywhere reads as opaque, and ignoreAlpha leaves the mask out.
TEST(BmpFilter, BitFieldAlphaIsKept) {
    {
        // A 2 x 2, 32-bit file whose pixels are red with alpha 127, as the checks below expect.
        const std::vector<uint8_t> bytes = iotest::ReadHostile("bmp-32bit-alpha-mask.bmp");
        TBmpRead r;
        std::unique_ptr<TIKMask> mask;
        auto s = iotest::StreamOf(bytes);
        // The mask pointer and ikamKeep ask for the alpha as a separate mask.
        DecodeBmpToBitmap(s.get(), &r.Bitmap, 0, r.Params, r.Progress, ikrmImage, &mask, ikamKeep);
        ASSERT_FALSE(r.Aborting);
        EXPECT_EQ(r.Params.BitsPerSample, 8);
        EXPECT_EQ(r.Params.SamplesPerPixel, 3);
        ASSERT_TRUE(mask);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 2; ++x) {
                EXPECT_EQ(r.Pixel(x, y), (TIKColorTriple{0, 0, 255}));
                EXPECT_EQ(mask->GetPixel(x, y), 127);
            }
        // The mask is not full, since its pixels are 127 rather than 255.
        EXPECT_FALSE(mask->GetFull());

        TBmpRead ignored;
        std::unique_ptr<TIKMask> none;
        auto again = iotest::StreamOf(bytes);
        // With ikamIgnore no mask is made, and the colours decode as before.
        DecodeBmpToBitmap(again.get(), &ignored.Bitmap, 0, ignored.Params, ignored.Progress, ikrmImage, &none,
                          ikamIgnore);
        EXPECT_FALSE(none);
        EXPECT_EQ(ignored.Pixel(1, 1), (TIKColorTriple{0, 0, 255}));
    }
    // A V5 header with masks red, green, blue and alpha, pixels 0x00 alpha: opaque.
    std::vector<uint8_t> file = iotest::ReadHostile("bmp-32bit-alpha-mask.bmp");
    // Its 154 bytes are 138 of headers followed by four 4-byte pixels.
    ASSERT_EQ(file.size(), 154u);
    // Byte 3 of each pixel is the alpha field; zeroing all four makes alpha 0 everywhere.
    for (size_t i = 138; i < file.size(); i += 4)
        file[i + 3] = 0;
    TBmpRead r;
    std::unique_ptr<TIKMask> mask;
    auto s = iotest::StreamOf(file);
    DecodeBmpToBitmap(s.get(), &r.Bitmap, 0, r.Params, r.Progress, ikrmImage, &mask, ikamKeep);
    ASSERT_FALSE(r.Aborting);
    ASSERT_TRUE(mask);
    // A 32-bit file with alpha 0 everywhere gives a full mask, its pixels 255.
    EXPECT_TRUE(mask->GetFull());
    EXPECT_EQ(mask->GetPixel(1, 1), 255);
}

// The I/O component hands a bit-field bitmap's alpha on to the image it loads into.
TEST(BmpFilter, BitFieldAlphaReachesTheComponentsImage) {
    const std::vector<uint8_t> bytes = iotest::ReadHostile("bmp-32bit-alpha-mask.bmp");
    auto s = iotest::StreamOf(bytes);
    TImageKitIO io;
    // Load through the component, which attaches the mask as the bitmap's alpha channel.
    io.LoadFromStreamOfFormat(s.get(), ikfBmp);
    ASSERT_FALSE(io.GetAborting());
    TIKBitmap* image = io.GetIKBitmap();
    ASSERT_TRUE(image->HasAlphaChannel());
    EXPECT_EQ(image->GetAlphaChannel()->ScanLine(0)[0], 127);
    EXPECT_EQ(image->GetAlphaChannel()->ScanLine(1)[1], 127);
}

// The library's reader and the class library's (vcl::ReadBmp) give one picture for each of these files, the
// values the format's rules give: a declared mask is used as it stands, 0 too; compression 6 has an alpha
// mask after the colour masks; a narrow alpha field of a 16-bit file is used as declared, also when it is 0
// everywhere, while a 32-bit file whose alpha is 0 everywhere is opaque; an index beyond the colour table is
// black; pixels a run-length stream skips show colour 0.
TEST(BmpFilter, BothReadersGiveTheFormatsAnswer) {
    struct Px {
        uint8_t R, G, B, A;
        bool operator==(const Px&) const = default;
    };
    // Index 0 is R, G, B = 10, 20, 30 and index 1 is 40, 50, 60.
    const std::vector<TIKColorTriple> two = {{30, 20, 10}, {60, 50, 40}}; // B, G, R
    // Splits each 16-bit value into little-endian bytes.
    auto le16 = [](std::initializer_list<uint16_t> values) {
        std::vector<uint8_t> b;
        for (uint16_t v : values)
            b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
        return b;
    };
    struct Case {
        // Worked cases. 0x1234 with masks ff00, 00ff and 0 gives R 0x12, G 0x34, B 0. With 4-4-4-4
        // fields, 0x8F00 gives red 0xF widened to 0xFF and alpha 8 widened to 0x88. In the
        // run-length case the bottom row draws one pixel and ends, then a move of 2 leaves the top
        // row's first two pixels at colour 0.
        const char* Name;
        std::vector<uint8_t> File;
        std::vector<Px> Top; // the top row, left to right
    } cases[] = {
        {"16 bits, masks ff00, 00ff and 0",
         MakeBmp(2, 1, 16, 3, {}, le16({0x1234, 0xABCD}), {0xFF00, 0x00FF, 0}),
         {{0x12, 0x34, 0, 255}, {0xAB, 0xCD, 0, 255}}},
        {"16 bits, compression 6, 4-4-4-4",
         MakeBmp(2, 1, 16, 6, {}, le16({0x8F00, 0x00F1}), {0x0F00, 0x00F0, 0x000F, 0xF000}),
         {{0xFF, 0, 0, 0x88}, {0, 0xFF, 0x11, 0}}},
        {"32 bits, compression 6",
         MakeBmp(1, 1, 32, 6, {}, {1, 2, 3, 0x40}, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}),
         {{3, 2, 1, 0x40}}},
        {"16 bits, 1-bit alpha 0 everywhere",
         MakeBmp(2, 1, 16, 6, {}, le16({0x7C00, 0x001F}), {0x7C00, 0x03E0, 0x001F, 0x8000}),
         {{255, 0, 0, 0}, {0, 0, 255, 0}}},
        {"32 bits, alpha 0 everywhere",
         MakeBmp(1, 1, 32, 6, {}, {1, 2, 3, 0}, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}),
         {{3, 2, 1, 255}}},
        {"8 bits, index beyond the table",
         MakeBmp(2, 1, 8, 0, two, {1, 7, 0, 0}),
         {{40, 50, 60, 255}, {0, 0, 0, 255}}},
        // 3 x 2: the bottom row ends after one pixel; the top row skips two by a delta, then ends the bitmap.
        {"RLE8, skipped pixels",
         MakeBmp(3, 2, 8, 1, two, {1, 1, 0, 0, 0, 2, 2, 0, 1, 1, 0, 1}),
         {{10, 20, 30, 255}, {10, 20, 30, 255}, {40, 50, 60, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The library's reader.
        TIKBitmap bitmap;
        TIOParamsVals params;
        std::atomic<bool> aborting{false};
        TIKProgressContext progress(aborting);
        std::unique_ptr<TIKMask> mask;
        auto s = iotest::StreamOf(c.File);
        // The library's reader with its mask kept.
        DecodeBmpToBitmap(s.get(), &bitmap, 0, params, progress, ikrmImage, &mask, ikamKeep);
        ASSERT_FALSE(aborting) << progress.AbortReason();
        // The class library's reader.
        vcl::TReadOnlyMemoryStream stream(c.File.data(), int64_t(c.File.size()));
        const vcl::TDibImage dib = vcl::ReadBmp(&stream);
        ASSERT_EQ(bitmap.Width(), int32_t(c.Top.size()));
        ASSERT_EQ(dib.Format.Width, int32_t(c.Top.size()));
        for (int32_t x = 0; x < bitmap.Width(); ++x) {
            const uint8_t* p = bitmap.ScanLine(0) + x * 3;
            // Our alpha is the mask's pixel only when a mask exists and is not full; otherwise
            // 255.
            const Px ours{p[2], p[1], p[0], uint8_t(mask && !mask->GetFull() ? mask->GetPixel(x, 0) : 255)};
            uint8_t alpha = 255;
            // The class library's colour as 0x00RRGGBB, with the alpha written through the
            // pointer.
            const uint32_t c32 = vcl::DibPixelColor(dib.Format, dib.TopRow(0), x, &alpha);
            const Px theirs{uint8_t(c32 >> 16), uint8_t(c32 >> 8), uint8_t(c32), alpha};
            EXPECT_EQ(ours, c.Top[size_t(x)]) << "library reader, x " << x;
            EXPECT_EQ(theirs, c.Top[size_t(x)]) << "class library reader, x " << x;
        }
    }
}

// Damage both readers read past, and one both refuse, in the same words and with the same pixels: a plane
// count other than 1; run-length data that goes on past the top row, or moves out of the picture by a
// delta (what lies inside is kept); more colours used than the depth can index (the table is cut to
// 2^bits); an OS/2 2.x header with its own 24-bit run-length coding (compression 4, JPEG data in a
// Windows header).
TEST(BmpFilter, BothReadersSayTheSameOfTheSameDamage) {
    const std::vector<TIKColorTriple> two = {{30, 20, 10}, {60, 50, 40}}; // B, G, R
    // Returns a copy of file with bytes written from offset at.
    auto patched = [](std::vector<uint8_t> file, size_t at, std::vector<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), file.begin() + ptrdiff_t(at));
        return file;
    };
    // A 64-byte OS/2 2.x header in place of the 40-byte one.
    auto os2 = [](std::vector<uint8_t> file) {
        // 24 zero bytes after the 40-byte header make a 64-byte header. Its size field and the
        // pixel-data offset are raised to match.
        file.insert(file.begin() + 54, 24, 0);
        file[14] = 64;
        file[10] = uint8_t(file[10] + 24);
        return file;
    };
    // The class library's warning text for run-length data past the picture, which both readers
    // expect to report.
    const std::string past = vcl::BmpRlePastPictureWarning;
    struct Case {
        const char* Name;
        std::vector<uint8_t> File;
        // Top and Bottom list the expected rows as 0x00RRGGBB; 0x0A141E is table entry 0 and
        // 0x28323C entry 1.
        std::vector<std::string> Warnings; // empty with a Reason: refused
        std::string Reason;
        std::vector<uint32_t> Top, Bottom; // 0x00RRGGBB
    } cases[] = {
        {"planes 0",
         patched(MakeBmp(2, 2, 8, 0, two, {1, 0, 0, 0, 0, 1, 0, 0}), 26, {0, 0}),
         {"the plane count is 0, not 1"},
         "",
         {0x0A141E, 0x28323C},
         {0x28323C, 0x0A141E}},
        {"planes 3",
         patched(MakeBmp(2, 1, 24, 0, {}, {1, 2, 3, 4, 5, 6, 0, 0}), 26, {3, 0}),
         {"the plane count is 3, not 1"},
         "",
         {0x030201, 0x060504},
         {}},
        {"RLE8, a run past the top row",
         MakeBmp(2, 2, 8, 1, two, {2, 1, 0, 0, 2, 0, 0, 0, 2, 1, 0, 1}),
         {past},
         "",
         {0x0A141E, 0x0A141E},
         {0x28323C, 0x28323C}},
        {"RLE8, a delta above the picture",
         MakeBmp(2, 2, 8, 1, two, {2, 1, 0, 2, 0, 5, 2, 1, 0, 1}),
         {past},
         "",
         {0x0A141E, 0x0A141E},
         {0x28323C, 0x28323C}},
        {"RLE8, a delta past the right edge",
         MakeBmp(2, 1, 8, 1, two, {1, 1, 0, 2, 9, 0, 1, 1, 0, 1}),
         {past},
         "",
         {0x28323C, 0x0A141E},
         {}},
        {"4 bits, 100 colours used",
         patched(MakeBmp(2, 1, 4, 0, two, {0x10, 0, 0, 0}), 46, {100}),
         {"the header gives 100 colours; indexes of 4 bits reach 16"},
         "",
         {0x28323C, 0x0A141E},
         {}},
        {"OS/2, 24-bit run-length data",
         os2(MakeBmp(2, 1, 24, 4, {}, {2, 0, 0, 255, 0, 1})),
         {},
         "OS/2 24-bit run-length data (compression 4) is not supported",
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TBmpRead r;
        r.Read(c.File);
        vcl::TReadOnlyMemoryStream stream(c.File.data(), int64_t(c.File.size()));
        // A refused case must give one reason through both readers: ours in AbortReason, the class
        // library's in EInvalidGraphic's message after a fixed prefix.
        if (!c.Reason.empty()) {
            EXPECT_TRUE(r.Aborting);
            EXPECT_EQ(r.Progress.AbortReason(), c.Reason);
            try {
                vcl::ReadBmp(&stream);
                ADD_FAILURE() << "the class library's reader read it";
            } catch (const vcl::EInvalidGraphic& e) {
                EXPECT_EQ(e.Message(), "Bitmap image is not valid: " + c.Reason);
            }
            continue;
        }
        ASSERT_FALSE(r.Aborting) << r.Progress.AbortReason();
        EXPECT_EQ(r.Progress.Warnings(), c.Warnings);
        std::vector<uint8_t> storage;
        // Reading the header first and then decoding keeps the reader object, so its warnings can
        // be compared with ours.
        vcl::TBmpReader reader = vcl::ReadBmpHeader(&stream, storage);
        const vcl::TDibImage dib = reader.Decode();
        EXPECT_EQ(reader.Warnings(), c.Warnings);
        // Row 0 is the top. Single-row cases leave Bottom empty, and it is never reached because
        // the height is 1.
        const std::vector<uint32_t>* rows[] = {&c.Top, &c.Bottom};
        for (int32_t y = 0; y < dib.Format.Height; ++y)
            for (int32_t x = 0; x < dib.Format.Width; ++x) {
                const uint32_t want = (*rows[y])[size_t(x)];
                const TIKColorTriple ours = r.Pixel(x, y);
                // Our blue, green, red triple is packed as 0x00RRGGBB to compare with the expected
                // value.
                EXPECT_EQ(uint32_t(ours.R) << 16 | uint32_t(ours.G) << 8 | ours.B, want) << x << "," << y;
                EXPECT_EQ(vcl::DibPixelColor(dib.Format, dib.TopRow(y), x), want) << x << "," << y;
            }
    }
}
