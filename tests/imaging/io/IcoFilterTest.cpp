/*
 * Builds icon and cursor files byte by byte in memory and checks what the ICO and CUR decoders
 * make of them. A TIconImage describes one entry; IconData turns it into a 40-byte bitmap header,
 * a palette, bottom-up colour rows and bottom-up AND-mask rows, and Directory puts the entries
 * behind a 6-byte file header and 16-byte directory records. DecodeIcon feeds the finished bytes
 * to the chosen decoder through a read-only memory stream, and each test then inspects the TRun's
 * bitmap, parameters and mask. The tests cover format detection, masking over a background, each
 * colour depth, entry selection, cursor hot spots, BMP and PNG payloads, the class library's icon
 * reader and damaged files.
 */
#include "imaging/io/IcoFilter.h"

#include "Formats2TestUtil.h"
#include "imaging/core/IKMask.h"
#include "imaging/io/PngFilter.h"
#include "platform/vcl/Icon.h"
#include "platform/vcl/Streams.h"

#include <gtest/gtest.h>

using namespace imaging;
using namespace formats2test;

namespace {

// One directory entry and its image data; rows list pixels left to right, packed at the given bit
// depth.
struct TIconImage {
    int width = 2, height = 1, bits = 1;
    // A value of -1 makes the directory record copy width, height or bits from the image itself,
    // while 0 or more is written as given, so tests can make the two disagree.
    int entryWidth = -1, entryHeight = -1, entryBits = -1, colorCount = 0;
    int hotX = 0, hotY = 0;
    std::vector<uint32_t> palette; // 0xRRGGBB
    std::vector<Bytes> rows;       // colour rows from the top, unpadded
    std::vector<Bytes> maskRows;   // mask rows from the top, unpadded
    Bytes raw;                     // used in place of header and rows when not empty
};

// Pads with zero bytes up to length, or cuts the row down if it is longer.
Bytes PadRow(const Bytes& row, size_t length) {
    Bytes r = row;
    r.resize(length, 0);
    return r;
}

// Emits the entry's payload: raw as it stands, or else header, palette, colour rows and then mask
// rows.
Bytes IconData(const TIconImage& im) {
    if (!im.raw.empty())
        return im.raw;
    Bytes b;
    AppendDWord(b, 40);
    AppendDWord(b, uint32_t(im.width));
    // The header height covers both the colour half and the mask half, so a 4 x 1 icon records
    // height 2.
    AppendDWord(b, uint32_t(im.height * 2));
    AppendWord(b, 1);
    AppendWord(b, uint32_t(im.bits));
    AppendDWord(b, 0);
    AppendDWord(b, 0);
    AppendDWord(b, 3780); // 96 dpi
    AppendDWord(b, 3780);
    AppendDWord(b, uint32_t(im.palette.size()));
    AppendDWord(b, 0);
    // Each palette entry is stored as blue, green, red, zero: 0x112233 becomes 0x33 0x22 0x11
    // 0x00.
    for (uint32_t c : im.palette)
        Append(b, {int(c & 255), int(c >> 8 & 255), int(c >> 16 & 255), 0});
    // Rows are rounded up to whole 4-byte words: width 3 at 4 bits is (12 + 31) / 32 * 4 = 4
    // bytes.
    const size_t colorRow = size_t((im.width * im.bits + 31) / 32 * 4);
    const size_t maskRow = size_t((im.width + 31) / 32 * 4);
    // Rows are written bottom-up, so the last row in the vector comes first in the file.
    for (int y = im.height - 1; y >= 0; --y) {
        const Bytes r = PadRow(im.rows[size_t(y)], colorRow);
        b.insert(b.end(), r.begin(), r.end());
    }
    // With no mask rows given, the mask half is left out entirely.
    for (int y = im.height - 1; y >= 0 && !im.maskRows.empty(); --y) {
        const Bytes r = PadRow(im.maskRows[size_t(y)], maskRow);
        b.insert(b.end(), r.begin(), r.end());
    }
    return b;
}

// Type 1 makes an icon file and type 2 a cursor file; the image data follows all the directory
// records in entry order.
Bytes Directory(int type, const std::vector<TIconImage>& images) {
    Bytes b;
    AppendWord(b, 0);
    AppendWord(b, uint32_t(type));
    AppendWord(b, uint32_t(images.size()));
    std::vector<Bytes> data;
    // The first payload starts right after the directory: one entry gives 6 + 16 = 22.
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (const auto& im : images) {
        data.push_back(IconData(im));
        // Width, height, colour count and a reserved zero each take one byte.
        Append(b, {im.entryWidth >= 0 ? im.entryWidth : im.width,
                   im.entryHeight >= 0 ? im.entryHeight : im.height, im.colorCount, 0});
        // Cursor records hold the hot spot where icon records hold planes (1) and the bit count.
        AppendWord(b, uint32_t(type == 2 ? im.hotX : 1));
        AppendWord(b, uint32_t(type == 2 ? im.hotY : (im.entryBits >= 0 ? im.entryBits : im.bits)));
        AppendDWord(b, uint32_t(data.back().size()));
        AppendDWord(b, offset);
        offset += uint32_t(data.back().size());
    }
    for (const auto& d : data)
        b.insert(b.end(), d.begin(), d.end());
    return b;
}

// Uses ikrmImage and passes run.Mask and alphaMode, so the decoder can fill both the bitmap and a
// mask.
void DecodeIcon(TRun& run, const Bytes& data, bool cursor = false, TIKAlphaMode alphaMode = ikamKeep) {
    vcl::TReadOnlyMemoryStream stream(data.data(), int64_t(data.size()));
    if (cursor)
        DecodeCurToBitmap(&stream, &run.Bitmap, run.Params, ikrmImage, run.Progress, run.Mask, alphaMode);
    else
        DecodeIcoToBitmap(&stream, &run.Bitmap, run.Params, ikrmImage, run.Progress, run.Mask, alphaMode);
}

// A monochrome 4 x 1 icon: colour bits 0 1 0 1, the last two pixels masked.
TIconImage MonoIcon() {
    TIconImage im;
    im.width = 4;
    im.palette = {0x000000, 0xFFFFFF};
    im.rows = {{0x50}};
    im.maskRows = {{0x30}};
    return im;
}

} // namespace

// Detection must accept only its own file type and put the stream back at position 0 after each
// probe.
TEST(IcoFilter, ContentTests) {
    const Bytes icon = Directory(1, {MonoIcon()});
    const Bytes cursor = Directory(2, {MonoIcon()});
    Bytes early = icon;
    // Byte 12 of the first 16-byte record (which starts at 6) is the low byte of its data offset;
    // 21 lies before the end of the 22-byte directory, so neither probe accepts the file.
    early[6 + 12] = 21; // the first entry's data would start inside the entry itself
    struct {
        const Bytes* data;
        bool ico, cur;
    } cases[] = {{&icon, true, false}, {&cursor, false, true}, {&early, false, false}};
    for (const auto& c : cases) {
        vcl::TReadOnlyMemoryStream stream(c.data->data(), int64_t(c.data->size()));
        EXPECT_EQ(IsIcoStream(&stream), c.ico);
        EXPECT_EQ(stream.GetPosition(), 0);
        EXPECT_EQ(IsCurStream(&stream), c.cur);
        EXPECT_EQ(stream.GetPosition(), 0);
    }
}

// MonoIcon's colour byte 0x50 gives pixels 0 1 0 1, and its mask byte 0x30 masks pixels 2 and 3.
TEST(IcoFilter, MonochromeMaskOverWhiteAndBlack) {
    // Over white, masked pixels of colour 0 show white and those of colour 1 invert to black; over black
    // they keep their colour bits.
    struct {
        TIKColorTriple background;
        uint32_t expected[4];
    } cases[] = {{{255, 255, 255}, {0, 0xFFFFFF, 0xFFFFFF, 0}}, {{0, 0, 0}, {0, 0xFFFFFF, 0, 0xFFFFFF}}};
    for (const auto& c : cases) {
        TRun run;
        run.Params.IcoBackground = c.background;
        DecodeIcon(run, Directory(1, {MonoIcon()}));
        ASSERT_FALSE(run.Failed());
        EXPECT_EQ(run.Bitmap.PixelFormat(), ikbf1Bit);
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(Rgb(run.Bitmap, x, 0), c.expected[x]) << x;
        ASSERT_TRUE(run.Mask);
        // The mask is 255 for shown pixels and 0 for masked ones.
        EXPECT_EQ(run.Mask->GetPixel(1, 0), 255);
        EXPECT_EQ(run.Mask->GetPixel(2, 0), 0);
        EXPECT_EQ(run.Mask->GetPixel(3, 0), 0);
        // The decoder reports 96 dpi, the value the header's 3780 pixels per metre gives.
        EXPECT_EQ(run.Params.DpiX, 96);
        EXPECT_EQ(run.Params.ColorMapCount(), 2);
    }
}

// Each case checks sample layout, every pixel's RGB and every mask value, in row-major order.
TEST(IcoFilter, PalettedAndTrueColourImages) {
    TIconImage sixteen; // odd width: the last pixel comes from a high nibble
    sixteen.width = 3;
    sixteen.height = 2;
    sixteen.bits = 4;
    sixteen.palette.assign(16, 0);
    sixteen.palette[1] = 0x112233;
    sixteen.palette[2] = 0x445566;
    // Nibbles give indices 1 2 1 in the top row (the low nibble F of the second byte lies past the
    // width) and 2 1 2 in the bottom row; mask 0x20 masks only top pixel 2.
    sixteen.rows = {{0x12, 0x1F}, {0x21, 0x20}};
    sixteen.maskRows = {{0x20}, {0x00}};

    TIconImage eight;
    eight.bits = 8;
    eight.palette.assign(256, 0);
    eight.palette[200] = 0xABCDEF;
    eight.rows = {{200, 0}};
    // Mask 0x40 masks pixel 1, which the expected values show as white with mask 0.
    eight.maskRows = {{0x40}};

    TIconImage twoColour = MonoIcon(); // a two-colour palette that is not black and white
    twoColour.palette = {0xFF0000, 0x0000FF};

    TIconImage truecolour; // 24 bits: the mask applies as at the paletted depths
    truecolour.bits = 24;
    // Bytes are blue, green, red, so pixel 0 reads 0x030201.
    truecolour.rows = {{1, 2, 3, 4, 5, 6}};
    truecolour.maskRows = {{0x40}};

    TIconImage alpha; // 32 bits with alpha bytes
    alpha.bits = 32;
    alpha.rows = {{1, 2, 3, 0, 4, 5, 6, 200}};
    // When alpha bytes are present the mask follows them, 0 and 200, rather than the AND bit.
    alpha.maskRows = {{0x80}};

    TIconImage noAlpha; // 32 bits whose alpha bytes are all zero: the AND mask gives the transparency
    noAlpha.bits = 32;
    noAlpha.rows = {{1, 2, 3, 0, 4, 5, 6, 0}};
    // Here mask bit 0x80 hides pixel 0, giving 0, and pixel 1 gets 255.
    noAlpha.maskRows = {{0x80}};

    const uint32_t white = 0xFFFFFF;
    struct {
        const char* name;
        TIconImage image;
        int bitsPerSample, samples;
        std::vector<uint32_t> pixels;
        std::vector<int> alphaValues;
    } cases[] = {
        {"16 colours, odd width",
         sixteen,
         4,
         1,
         {0x112233, 0x445566, white, 0x445566, 0x112233, 0x445566},
         {255, 255, 0, 255, 255, 255}},
        {"256 colours", eight, 8, 1, {0xABCDEF, white}, {255, 0}},
        {"two colours", twoColour, 1, 1, {0xFF0000, 0x0000FF, white, white}, {255, 255, 0, 0}},
        {"24 bits", truecolour, 8, 3, {0x030201, white}, {255, 0}},
        {"32 bits", alpha, 8, 3, {0x030201, 0x060504}, {0, 200}},
        {"32 bits without alpha", noAlpha, 8, 3, {0x030201, 0x060504}, {0, 255}},
    };
    for (auto& c : cases) {
        TRun run;
        DecodeIcon(run, Directory(1, {c.image}));
        ASSERT_FALSE(run.Failed()) << c.name;
        EXPECT_EQ(run.Params.BitsPerSample, c.bitsPerSample) << c.name;
        EXPECT_EQ(run.Params.SamplesPerPixel, c.samples) << c.name;
        const int32_t w = run.Bitmap.Width();
        // The decoded size must equal the expected pixel count before the loop indexes by it.
        ASSERT_EQ(size_t(w * run.Bitmap.Height()), c.pixels.size()) << c.name;
        for (size_t i = 0; i < c.pixels.size(); ++i) {
            EXPECT_EQ(Rgb(run.Bitmap, int32_t(i) % w, int32_t(i) / w), c.pixels[i])
                << c.name << " pixel " << i;
            EXPECT_EQ(run.Mask->GetPixel(int32_t(i) % w, int32_t(i) / w), c.alphaValues[i])
                << c.name << " " << i;
        }
    }
}

// IcoImageIndex 1 picks the second entry; rows of 0xFF select palette index 1, white, everywhere.
TEST(IcoFilter, SelectedImageAndSizeFromTheHeader) {
    // Entry width and height 0 stand for the header's size (a 256-pixel icon).
    TIconImage big;
    big.width = 256;
    big.height = 256;
    big.entryWidth = 0;
    big.entryHeight = 0;
    big.palette = {0, 0xFFFFFF};
    big.rows.assign(256, Bytes(32, 0xFF));
    big.maskRows.assign(256, Bytes(32, 0));
    TRun run;
    run.Params.IcoImageIndex = 1;
    DecodeIcon(run, Directory(1, {MonoIcon(), big}));
    ASSERT_FALSE(run.Failed());
    EXPECT_EQ(run.Params.Width, 256);
    EXPECT_EQ(run.Params.Height, 256);
    EXPECT_EQ(Rgb(run.Bitmap, 255, 255), 0xFFFFFFu);

    // An index outside the directory fails and changes nothing.
    TRun outside;
    // Only two entries exist, so index 3 is outside the directory.
    outside.Params.IcoImageIndex = 3;
    outside.Params.Width = 77;
    DecodeIcon(outside, Directory(1, {MonoIcon(), big}));
    EXPECT_TRUE(outside.Failed());
    EXPECT_EQ(outside.Params.Width, 77);
    EXPECT_EQ(outside.Bitmap.Width(), 0);
}

// Both pixels use index 3 (0x33) and mask 0xC0 masks both, so both take CurBackground 9 8 7.
TEST(IcoFilter, CursorsGiveTheirHotSpotAndBackground) {
    TIconImage im;
    im.width = 2;
    im.bits = 4;
    im.hotX = 5;
    im.hotY = 9;
    im.colorCount = 16;
    im.palette.assign(16, 0);
    im.palette[3] = 0x010203;
    im.rows = {{0x33}};
    im.maskRows = {{0xC0}};
    TRun run;
    run.Params.CurBackground = IKMakeRGBTriple(9, 8, 7);
    DecodeIcon(run, Directory(2, {im}), true);
    ASSERT_FALSE(run.Failed());
    EXPECT_EQ(run.Params.CurXHotSpot, 5);
    EXPECT_EQ(run.Params.CurYHotSpot, 9);
    EXPECT_EQ(Rgb(run.Bitmap, 0, 0), 0x090807u);
    EXPECT_EQ(Rgb(run.Bitmap, 1, 0), 0x090807u);
    EXPECT_EQ(run.Mask->GetPixel(1, 0), 0);

    // Without alpha no mask is made.
    TRun ignore;
    // ikamIgnore gives no mask, yet decoding still succeeds.
    DecodeIcon(ignore, Directory(2, {im}), true, ikamIgnore);
    EXPECT_FALSE(ignore.Failed());
    EXPECT_FALSE(ignore.Mask);
}

// 58 bytes = 14-byte file header + 40-byte info header + one 4-byte padded row; pixel data starts
// at 54.
TEST(IcoFilter, BitmapFilesAndPngEntries) {
    // A bitmap file named as an icon reads through the BMP reader.
    Bytes bmp = ToBytes("BM");
    AppendDWord(bmp, 58);
    AppendDWord(bmp, 0);
    AppendDWord(bmp, 54);
    AppendDWord(bmp, 40);
    AppendDWord(bmp, 1);
    AppendDWord(bmp, 1);
    AppendWord(bmp, 1);
    AppendWord(bmp, 24);
    // Compression, image size, both resolutions and both colour counts are all zero.
    for (int i = 0; i < 6; ++i)
        AppendDWord(bmp, 0);
    // One pixel stored blue, green, red plus one pad byte, read as 0x102030.
    Append(bmp, {0x30, 0x20, 0x10, 0});
    TRun fromBmp;
    DecodeIcon(fromBmp, bmp);
    ASSERT_FALSE(fromBmp.Failed());
    EXPECT_EQ(Rgb(fromBmp.Bitmap, 0, 0), 0x102030u);

    // An entry holding a PNG file reads through the PNG reader.
    TRun source;
    // Scan lines hold BGR, so the encoded PNG has colours 0x112233 and 0x445566.
    source.Bitmap.Allocate(2, 1, ikbf24Bit);
    uint8_t* p = source.Bitmap.ScanLine(0);
    p[0] = 0x33, p[1] = 0x22, p[2] = 0x11, p[3] = 0x66, p[4] = 0x55, p[5] = 0x44;
    vcl::TMemoryStream png;
    EncodeBitmapToPng(&png, &source.Bitmap, source.Params, source.Progress, nullptr);
    TIconImage entry;
    entry.raw = StreamBytes(png);
    // With raw set, bits only reaches the directory record's bit count.
    entry.bits = 32;
    TRun fromPng;
    DecodeIcon(fromPng, Directory(1, {entry}));
    ASSERT_FALSE(fromPng.Failed());
    EXPECT_EQ(Rgb(fromPng.Bitmap, 0, 0), 0x112233u);
    EXPECT_EQ(Rgb(fromPng.Bitmap, 1, 0), 0x445566u);
}

// The class library's icon reader reads entries stored as PNG files through the same PNG reader: the colours
// and the alpha the PNG file holds.
TEST(IcoFilter, TheClassLibrarysIconReaderReadsPngEntries) {
    // Pixel i sits at row i / 2, column i % 2, with the matching alpha written into an 8-bit mask.
    TRun source;
    source.Bitmap.Allocate(2, 2, ikbf24Bit);
    const uint8_t bgr[4][3] = {
        {0x33, 0x22, 0x11}, {0x66, 0x55, 0x44}, {0x99, 0x88, 0x77}, {0xCC, 0xBB, 0xAA}};
    const uint8_t alpha[4] = {255, 0, 128, 7};
    TIKMask mask;
    mask.Allocate(2, 2, 8);
    for (int i = 0; i < 4; ++i) {
        std::copy_n(bgr[i], 3, source.Bitmap.ScanLine(i / 2) + (i % 2) * 3);
        mask.ScanLine(i / 2)[i % 2] = alpha[i];
    }
    vcl::TMemoryStream png;
    EncodeBitmapToPng(&png, &source.Bitmap, source.Params, source.Progress, &mask);
    TIconImage entry;
    entry.raw = StreamBytes(png);
    entry.width = entry.height = 2;
    entry.bits = 32;
    const Bytes file = Directory(1, {entry});
    vcl::TReadOnlyMemoryStream stream(file.data(), int64_t(file.size()));
    vcl::TIcon icon;
    icon.LoadFromStream(&stream);
    ASSERT_EQ(icon.GetWidth(), 2);
    ASSERT_EQ(icon.GetHeight(), 2);
    for (int i = 0; i < 4; ++i) {
        // The icon image holds 4 bytes per pixel, blue, green, red, alpha, which must match both
        // the colours and the alpha given to the encoder.
        const uint8_t* px = icon.GetImage().TopRow(i / 2) + (i % 2) * 4;
        EXPECT_EQ((std::vector<uint8_t>(px, px + 4)),
                  (std::vector<uint8_t>{bgr[i][0], bgr[i][1], bgr[i][2], alpha[i]}))
            << "pixel " << i;
    }
}

TEST(IcoFilter, DamagedFilesFail) {
    const Bytes good = Directory(1, {MonoIcon()});
    Bytes outside = good;
    // Bytes 18 and 19 set the low half of the data offset to 0xFFF0, far past the end of the file.
    outside[6 + 12] = 0xF0; // data offset beyond the file
    outside[6 + 13] = 0xFF;
    const Bytes shortData(good.begin(), good.end() - 5); // the file ends inside the colour row
    TIconImage sixteenBits = MonoIcon();
    // A 16-bit entry whose 4 pixels fill 8 colour bytes and carry no palette.
    sixteenBits.bits = 16;
    sixteenBits.palette.clear();
    sixteenBits.rows = {{0, 0, 0, 0, 0, 0, 0, 0}};
    TIconImage noDepth = MonoIcon();
    // Both the header's and the directory's bit counts are zero.
    noDepth.bits = 0;
    noDepth.entryBits = 0;
    noDepth.palette.clear();
    TIconImage huge; // a header of 30000 x 30000 pixels over no data at all
    huge.entryWidth = 0;
    huge.entryHeight = 0;
    AppendDWord(huge.raw, 40);
    AppendDWord(huge.raw, 30000);
    // Doubled height, as in IconData; the 40-byte raw header is followed by no pixel data.
    AppendDWord(huge.raw, 60000);
    AppendWord(huge.raw, 1);
    AppendWord(huge.raw, 24);
    huge.raw.resize(40, 0);
    // The last case keeps only 10 bytes: the file header and 4 bytes of the first record.
    const Bytes cases[] = {outside,
                           shortData,
                           Directory(1, {sixteenBits}),
                           Directory(1, {noDepth}),
                           Directory(1, {huge}),
                           Bytes(good.begin(), good.begin() + 10)};
    for (const Bytes& data : cases) {
        TRun run;
        DecodeIcon(run, data);
        EXPECT_TRUE(run.Failed());
    }
}
