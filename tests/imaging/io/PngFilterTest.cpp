/*
 * Drives the PNG decoder and encoder through whole-file round trips. Fixtures are decoded and
 * compared pixel by pixel and alpha by alpha with reference PAM files. Pictures built in memory
 * are encoded, then decoded back. Damaged, oversized or over-budget inputs must end in the abort
 * flag, not a crash. TPngRead bundles one decode: it owns the target bitmap, parameters, optional
 * mask and abort flag, wires its progress context to that flag and records every reported
 * percentage, so a test makes one per read. Encoding uses its own flag and progress context and
 * passes the stream's bytes to a fresh TPngRead.
 */
#include "imaging/io/PngFilter.h"

#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKMask.h"
#include "imaging/core/IKPixelUtils.h"
#include "imaging/io/IOParams.h"
#include "platform/vcl/ImageBudget.h"

#include "IOTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <zlib.h>

using namespace imaging;

namespace {

struct TPngRead {
    TIKBitmap Bitmap;
    TIOParamsVals Params;
    std::unique_ptr<TIKMask> Mask;
    std::atomic<bool> Aborting{false};
    // Progress is built from Aborting, which is declared just above it so it already exists;
    // members are constructed in declaration order.
    TIKProgressContext Progress{Aborting};
    std::vector<int32_t> Percents;

    // A parameters-only read leaves the mask alone, as the I/O component asks it.
    void Read(const std::vector<uint8_t>& bytes, TIKReadMode mode = ikrmImage) {
        // The callback captures this, so the object must stay in place while reading; each report
        // lands in Percents for the progress checks.
        Progress.OnProgress = [this](vcl::TObject*, int32_t p) { Percents.push_back(p); };
        auto s = iotest::StreamOf(bytes);
        // Mask is passed as an lvalue so the decoder can create it; the tests then check whether
        // it was made.
        DecodePngToBitmap(s.get(), &Bitmap, Params, Progress, mode, Mask,
                          mode == ikrmParamsOnly ? ikamIgnore : ikamKeep);
    }
    // Returns the three stored bytes of a pixel in scan-line order; a one-bit row gives white for
    // a set bit and black otherwise, so both formats compare as triples.
    TIKColorTriple Pixel(int32_t x, int32_t y) {
        if (Bitmap.PixelFormat() == ikbf1Bit)
            return IKTestBit(Bitmap.ScanLine(y), x) ? TIKColorTriple{255, 255, 255} : TIKColorTriple{};
        const uint8_t* p = Bitmap.ScanLine(y) + x * 3;
        return {p[0], p[1], p[2]};
    }
};

// Colour and alpha against a reference PAM of pngtopam -alphapam.
void ExpectSameAsReference(TPngRead& r, const iotest::TPnm& ref) {
    ASSERT_EQ(r.Bitmap.Width(), ref.Width);
    ASSERT_EQ(r.Bitmap.Height(), ref.Height);
    // A PAM of one or two channels is gray, with alpha as the second; its single level is repeated
    // into all three bytes.
    const bool gray = ref.Channels <= 2;
    int32_t mismatches = 0;
    for (int32_t y = 0; y < ref.Height; ++y)
        for (int32_t x = 0; x < ref.Width; ++x) {
            const uint8_t* want = ref.At(x, y);
            TIKColorTriple got = r.Pixel(x, y);
            // The bitmap keeps channels in the reverse of the PAM's order, so want[2] is compared
            // with the first stored byte.
            TIKColorTriple exp =
                gray ? TIKColorTriple{want[0], want[0], want[0]} : TIKColorTriple{want[2], want[1], want[0]};
            // Alpha is the last PAM channel when there is one; otherwise every mask value must be
            // 255.
            const int32_t alpha = ref.Channels == 2 || ref.Channels == 4 ? want[ref.Channels - 1] : 255;
            // Mismatches are counted rather than asserted, so a failing fixture reports one total
            // instead of a line per pixel.
            if (!(got == exp) || (r.Mask && r.Mask->GetPixel(x, y) != alpha))
                ++mismatches;
        }
    EXPECT_EQ(mismatches, 0);
}

} // namespace

TEST(PngFilter, DecodesLikePngtopam) {
    struct Case {
        const char* Name;
        TIKBitmapFormat Format;
        int32_t Bits, Samples, MapCount, Interlaced;
        bool Full;
    };
    // Full is whether the decoded mask reports itself full. The one-bit palette with two map
    // entries widens to 24 bits, while plain one-bit gray stays one-bit.
    for (Case c :
         {Case{"rgba", ikbf24Bit, 8, 4, 0, 0, false}, Case{"rgba-interlaced", ikbf24Bit, 8, 4, 0, 1, false},
          Case{"gray1", ikbf1Bit, 1, 1, 0, 0, true}, Case{"redblue1", ikbf24Bit, 1, 1, 2, 0, true},
          Case{"palette4", ikbf24Bit, 4, 1, 16, 0, true},
          Case{"gray16-bkgd", ikbf24Bit, 16, 1, 0, 0, true}}) {
        SCOPED_TRACE(c.Name);
        TPngRead r;
        r.Read(iotest::ReadFixture(std::string("png-") + c.Name + ".png"));
        ASSERT_FALSE(r.Aborting);
        EXPECT_EQ(r.Bitmap.PixelFormat(), c.Format);
        EXPECT_EQ(r.Params.BitsPerSample, c.Bits);
        EXPECT_EQ(r.Params.SamplesPerPixel, c.Samples);
        EXPECT_EQ(r.Params.ColorMapCount(), c.MapCount);
        EXPECT_EQ(r.Params.PngInterlaced, c.Interlaced);
        // A mask is made for every fixture, with or without alpha, because the read keeps alpha.
        ASSERT_TRUE(r.Mask);
        EXPECT_EQ(r.Mask->GetFull(), c.Full);
        ExpectSameAsReference(r,
                              iotest::ParsePnm(iotest::ReadFixture(std::string("png-") + c.Name + ".pam")));
        EXPECT_EQ(r.Percents.back(), 100);
        EXPECT_EQ(r.Params.DpiX, IKDefaultDpiX); // no pHYs
    }
}

TEST(PngFilter, InterlacedProgressCountsSevenPasses) {
    TPngRead r;
    r.Read(iotest::ReadFixture("png-rgba-interlaced.png"));
    // Reports come thirteen per pass over the seven interlace passes, 91 in all.
    EXPECT_EQ(r.Percents.size(), 13u * 7);
    // The report that ends the sixth pass (index 77) is still below 100, so the percentage spans
    // all passes instead of restarting in each.
    EXPECT_LT(r.Percents[13 * 6 - 1], 100);
}

TEST(PngFilter, ParamsOnlyTakesBackgroundAndLeavesMask) {
    TPngRead r;
    // Preset so the test can see it replaced by the file's background.
    r.Params.PngBackground = {1, 2, 3};
    r.Read(iotest::ReadFixture("png-gray16-bkgd.png"), ikrmParamsOnly);
    EXPECT_FALSE(r.Aborting);
    EXPECT_FALSE(r.Mask);
    EXPECT_EQ(r.Bitmap.Width(), 0);
    EXPECT_EQ(r.Params.Width, 21);
    // pnmtopng -background '#123456' on a gray image stores the gray level of that colour.
    EXPECT_EQ(r.Params.PngBackground.R, r.Params.PngBackground.B);
    EXPECT_NE(r.Params.PngBackground, (TIKColorTriple{1, 2, 3}));

    TPngRead full; // a full read never changes the background
    full.Params.PngBackground = {1, 2, 3};
    full.Read(iotest::ReadFixture("png-gray16-bkgd.png"));
    EXPECT_EQ(full.Params.PngBackground, (TIKColorTriple{1, 2, 3}));
}

TEST(PngFilter, WritesWhatReadsBack) {
    TIKBitmap bmp;
    // 19 x 7 is odd both ways; every value stays below 256: x * 10 reaches 180 and x * 13 reaches
    // 234.
    bmp.Allocate(19, 7, ikbf24Bit);
    TIKMask mask;
    mask.Allocate(19, 7, 8);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 19; ++x) {
            uint8_t* p = bmp.ScanLine(y) + x * 3;
            p[0] = uint8_t(x * 10);
            p[1] = uint8_t(y * 30);
            p[2] = uint8_t((x + y) % 4 * 60);
            mask.ScanLine(y)[x] = uint8_t(x * 13);
        }
    // Both row layouts are written and must pass the same checks.
    for (uint8_t interlaced : {0, 1}) {
        TIOParamsVals w;
        w.PngInterlaced = interlaced;
        w.DpiX = 96;
        w.DpiY = 300;
        w.PngBackground = TIKColorTriple{50, 100, 200};
        vcl::TMemoryStream s;
        std::atomic<bool> aborting{false};
        TIKProgressContext progress(aborting);
        EncodeBitmapToPng(&s, &bmp, w, progress, &mask);
        ASSERT_FALSE(aborting);
        auto bytes = iotest::BytesOf(s);
        TPngRead r;
        r.Read(bytes);
        ASSERT_FALSE(r.Aborting);
        // The mask is not full, so the writer adds alpha and the file reads back with four
        // samples.
        EXPECT_EQ(r.Params.SamplesPerPixel, 4);
        EXPECT_EQ(r.Params.PngInterlaced, interlaced);
        EXPECT_EQ(r.Params.DpiX, 96);
        EXPECT_EQ(r.Params.DpiY, 300);
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 19; ++x) {
                // ASSERT stops at the first wrong pixel, which avoids thousands of failure lines.
                ASSERT_EQ(r.Pixel(x, y),
                          (TIKColorTriple{uint8_t(x * 10), uint8_t(y * 30), uint8_t((x + y) % 4 * 60)}));
                ASSERT_EQ(r.Mask->GetPixel(x, y), x * 13);
            }
        TPngRead p;
        p.Read(bytes, ikrmParamsOnly);
        // The background shows only in a parameters-only read, because a full read leaves it
        // alone.
        EXPECT_EQ(p.Params.PngBackground, (TIKColorTriple{50, 100, 200}));
        // pHYs of 96 and 300 dpi: 3780 and 11811 per metre.
        const uint8_t phys[] = {'p', 'H', 'Y', 's', 0, 0, 0x0E, 0xC4, 0, 0, 0x2E, 0x23, 1};
        // The chunk type is followed by X and Y as big-endian 32-bit counts and the unit byte 1,
        // the metre.
        EXPECT_NE(std::search(bytes.begin(), bytes.end(), phys, phys + 13), bytes.end());
    }
}

TEST(PngFilter, WritesPalettesAndOneBitImages) {
    TIKBitmap bmp;
    bmp.Allocate(16, 4, ikbf24Bit);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            uint8_t* p = bmp.ScanLine(y) + x * 3;
            p[0] = uint8_t(x * 16);
            p[1] = 0;
            p[2] = uint8_t(y * 80);
        }
    // Sixteen colours at 4 bits: a palette of 17 entries, entry 0 the background.
    {
        TIOParamsVals w;
        w.SamplesPerPixel = 1;
        w.BitsPerSample = 4;
        w.PngBackground = {9, 8, 7};
        vcl::TMemoryStream s;
        std::atomic<bool> aborting{false};
        TIKProgressContext progress(aborting);
        EncodeBitmapToPng(&s, &bmp, w, progress, nullptr);
        TPngRead r;
        r.Read(iotest::BytesOf(s));
        ASSERT_FALSE(r.Aborting);
        // Seventeen entries no longer fit four-bit indices (16 at most), so the reader reports
        // eight bits per sample.
        ASSERT_EQ(r.Params.ColorMapCount(), 17);
        EXPECT_EQ(r.Params.ColorMap[0], (TIKColorTriple{9, 8, 7}));
        EXPECT_EQ(r.Params.BitsPerSample, 8);
    }
    // Two colours red and blue at one bit keep their colours; black and white stay one bit.
    for (bool redBlue : {true, false}) {
        TIKBitmap two;
        two.Allocate(9, 3, ikbf24Bit);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 9; ++x) {
                uint8_t* p = two.ScanLine(y) + x * 3;
                // A checkerboard: pixel (0,0) is off and (1,0) is on.
                const bool on = (x + y) % 2 != 0;
                if (redBlue) {
                    p[0] = on ? 255 : 0;
                    p[2] = on ? 0 : 255;
                } else {
                    p[0] = p[1] = p[2] = on ? 255 : 0;
                }
            }
        TIOParamsVals w;
        w.BitsPerSample = 1;
        vcl::TMemoryStream s;
        std::atomic<bool> aborting{false};
        TIKProgressContext progress(aborting);
        EncodeBitmapToPng(&s, &two, w, progress, nullptr);
        TPngRead r;
        r.Read(iotest::BytesOf(s));
        ASSERT_FALSE(r.Aborting);
        EXPECT_EQ(r.Params.BitsPerSample, 1);
        // Red and blue need their palette, so the reader widens to 24 bits; black and white map
        // straight to a one-bit bitmap.
        EXPECT_EQ(r.Bitmap.PixelFormat(), redBlue ? ikbf24Bit : ikbf1Bit);
        EXPECT_EQ(r.Pixel(1, 0), redBlue ? (TIKColorTriple{255, 0, 0}) : (TIKColorTriple{255, 255, 255}));
        EXPECT_EQ(r.Pixel(0, 0), redBlue ? (TIKColorTriple{0, 0, 255}) : (TIKColorTriple{}));
    }
}

TEST(PngFilter, DamagedFilesSetAborting) {
    auto png = iotest::ReadFixture("png-rgba.png");
    // Not a PNG, a truncated one, one with a broken IHDR CRC.
    auto badCrc = png;
    // Byte 29 is the first CRC byte of IHDR: after eight signature bytes come the chunk's length,
    // its type and 13 data bytes.
    badCrc[29] ^= 0xFF;
    for (const auto& bytes :
         {std::vector<uint8_t>{1, 2, 3}, std::vector<uint8_t>(png.begin(), png.begin() + 100), badCrc}) {
        TPngRead r;
        EXPECT_NO_THROW(r.Read(bytes));
        EXPECT_TRUE(r.Aborting);
    }
    // A fixed seed makes the 80 mutations the same on every run.
    std::srand(11);
    for (int n = 0; n < 80; ++n) {
        auto bad = png;
        // Only bytes after the eight-byte signature change, so each file still reaches the chunk
        // parser; the loop only requires that nothing throws out or crashes.
        bad[8 + size_t(std::rand()) % (bad.size() - 8)] = uint8_t(std::rand());
        TPngRead r;
        r.Read(bad);
    }
    auto s = iotest::StreamOf(png);
    // Detection must return the stream to where it started, so the decoder can begin at the
    // signature.
    EXPECT_TRUE(IsPngStream(s.get()));
    EXPECT_EQ(s->GetPosition(), 0);
}

TEST(PngFilter, ShortWriteSetsAbortingWithoutRaising) {
    TIKBitmap bmp;
    bmp.Allocate(40, 40, ikbf24Bit);
    // A 40 x 40 picture needs far more than the 60 this stream is built with.
    iotest::TShortStream s(60);
    TIOParamsVals w;
    std::atomic<bool> aborting{false};
    TIKProgressContext progress(aborting);
    EXPECT_NO_THROW(EncodeBitmapToPng(&s, &bmp, w, progress, nullptr));
    EXPECT_TRUE(aborting);
}

TEST(PngFilter, HeaderFarLargerThanItsDataIsRefused) {
    auto png = iotest::ReadFixture("png-rgba.png");
    // IHDR: 20000 x 20000, with its CRC made good again.
    for (int k : {16, 20}) {
        // Width sits at offset 16 and height at 20, big-endian. Only the two low bytes are set,
        // 20000 >> 8 = 78 and 20000 & 255 = 32, which relies on the fixture's high bytes being
        // zero.
        png[size_t(k) + 2] = 20000 >> 8;
        png[size_t(k) + 3] = 20000 & 255;
    }
    // The CRC covers the chunk type and data, 4 + 13 = 17 bytes from offset 12, and is stored
    // big-endian at 29 to 32.
    const uint32_t crc = uint32_t(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        png[size_t(29 + i)] = uint8_t(crc >> (24 - 8 * i));
    TPngRead r;
    r.Read(png);
    EXPECT_TRUE(r.Aborting);
    // The refusal must come before the 20000 x 20000 bitmap is allocated.
    EXPECT_EQ(r.Bitmap.Width(), 0);
}

TEST(PngFilter, TheWidenedBitmapAndTheMaskAreChargedToThePictureBudget) {
    // A 100 x 100 palette picture is read into a 24-bit bitmap (30,000 bytes) with an 8-bit mask (10,000)
    // and a row of four channels (400).
    TIKBitmap bmp;
    bmp.Allocate(100, 100, ikbf24Bit);
    for (int32_t y = 0; y < 100; ++y)
        bmp.ScanLine(y)[0] = uint8_t(y % 2 * 255);
    TIOParamsVals w;
    w.BitsPerSample = 8;
    w.SamplesPerPixel = 1;
    vcl::TMemoryStream s;
    std::atomic<bool> aborting{false};
    TIKProgressContext progress(aborting);
    EncodeBitmapToPng(&s, &bmp, w, progress, nullptr);
    ASSERT_FALSE(aborting);
    const auto bytes = iotest::BytesOf(s);
    // 40400 is exactly the charge and passes; one byte less must fail.
    for (const int64_t budget : {int64_t(40400), int64_t(40399)}) {
        vcl::TImageReadBudgetScope scope(budget);
        TPngRead r;
        std::string message;
        try {
            // A refusal both throws EInvalidGraphic out of the decoder and sets the abort flag.
            r.Read(bytes);
        } catch (const vcl::EInvalidGraphic& e) {
            message = e.Message();
        }
        // The header is parsed before the budget check, so the parameters are filled either way.
        EXPECT_EQ(r.Params.SamplesPerPixel, 1) << budget;
        EXPECT_EQ(message, budget == 40400 ? "" : "Image is too large") << budget;
        EXPECT_EQ(r.Aborting.load(), budget != 40400) << budget;
        EXPECT_EQ(r.Bitmap.Width(), budget == 40400 ? 100 : 0) << budget;
    }
}
