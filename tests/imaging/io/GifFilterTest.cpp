/*
 * Tests the GIF reader and writer against reference pictures, against exact bytes of the written
 * file, and by writing pictures and reading them back. TGifRead gathers everything one decode
 * produces: bitmap, parameters, transparency mask, image count, abort flag, warnings and the
 * percents reported. Write encodes a bitmap into a memory stream and hands back its bytes. Tests
 * that need a missing LZW coder null both the parameter and the global hook, then restore the hook
 * straight after the call so later tests see it again.
 */
#include "imaging/io/GifFilter.h"

#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKMask.h"
#include "imaging/core/IKPixelUtils.h"
#include "imaging/io/IOComponent.h"
#include "imaging/io/IOParams.h"

#include "IOTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

using namespace imaging;

namespace {

// Set Params (image index, coder) before calling Read. Aborting is declared before Progress
// because Progress is built from it and must find it already constructed.
struct TGifRead {
    TIKBitmap Bitmap;
    TIOParamsVals Params;
    std::unique_ptr<TIKMask> Mask;
    // Starts at -1, so a check for a real count shows the decoder wrote it.
    int32_t Count = -1;
    std::atomic<bool> Aborting{false};
    // After Read, tests inspect Aborting to see whether the decode gave up, and read AbortReason
    // and Warnings through this context.
    TIKProgressContext Progress{Aborting};
    std::vector<int32_t> Percents;

    void Read(const std::vector<uint8_t>& bytes, TIKReadMode mode = ikrmImage) {
        // The callback captures this, so it records into this object's Percents. The atomic member
        // keeps the struct from being copied or moved, so the pointer stays valid.
        Progress.OnProgress = [this](vcl::TObject*, int32_t p) { Percents.push_back(p); };
        auto s = iotest::StreamOf(bytes);
        // Count receives the number of images and Mask the transparency mask. ikamKeep is passed
        // unchanged on every read.
        DecodeGifToBitmap(s.get(), &Bitmap, Count, Params, Progress, mode, Mask, ikamKeep);
    }
    // Gives a pixel as a triple in memory order: blue, green, red. A 1-bit bitmap maps a set bit
    // to white and a clear bit to black, so both formats compare alike.
    TIKColorTriple Pixel(int32_t x, int32_t y) {
        if (Bitmap.PixelFormat() == ikbf1Bit)
            return IKTestBit(Bitmap.ScanLine(y), x) ? TIKColorTriple{255, 255, 255} : TIKColorTriple{};
        const uint8_t* p = Bitmap.ScanLine(y) + x * 3;
        return {p[0], p[1], p[2]};
    }
    // Counts differing pixels over the overlap of both sizes only, so a size mismatch fails the
    // size checks without reading out of range.
    int32_t Mismatches(const iotest::TPnm& ref) {
        EXPECT_EQ(Bitmap.Width(), ref.Width);
        EXPECT_EQ(Bitmap.Height(), ref.Height);
        int32_t n = 0;
        for (int32_t y = 0; y < std::min(ref.Height, Bitmap.Height()); ++y)
            for (int32_t x = 0; x < std::min(ref.Width, Bitmap.Width()); ++x) {
                const uint8_t* w = ref.At(x, y);
                // PPM stores red first and the triple stores blue first, so the reference bytes
                // are reversed. A red reference pixel {255, 0, 0} becomes {0, 0, 255}.
                n += Pixel(x, y) != TIKColorTriple{w[2], w[1], w[0]};
            }
        return n;
    }
};

// With aborted null, any abort fails the test. Otherwise the flag is passed out for tests that
// expect the write to fail.
std::vector<uint8_t> Write(TIKBitmap& bmp, TIOParamsVals& w, bool* aborted = nullptr) {
    vcl::TMemoryStream s;
    std::atomic<bool> aborting{false};
    TIKProgressContext progress(aborting);
    EncodeBitmapToGif(&s, &bmp, w, progress);
    if (aborted)
        *aborted = aborting;
    else
        EXPECT_FALSE(aborting);
    return iotest::BytesOf(s);
}

} // namespace

TEST(GifFilter, DecodesLikeGiftopnm) {
    struct Case {
        const char* File;
        int32_t Index;
        const char* Reference;
        TIKBitmapFormat Format;
    };
    // Only the black and white fixture is expected to decode to a 1-bit bitmap. Every case reports
    // the same four percents.
    for (Case c : {Case{"gif-three.gif", 2, "gif-three-2.ppm", ikbf24Bit},
                   Case{"gif-interlaced.gif", 0, "gif-interlaced.ppm", ikbf24Bit},
                   Case{"gif-bw.gif", 0, "gif-bw.ppm", ikbf1Bit},
                   Case{"gif-transparent.gif", 0, "gif-transparent.ppm", ikbf24Bit}}) {
        SCOPED_TRACE(c.File);
        TGifRead r;
        r.Params.GifImageIndex = c.Index;
        r.Read(iotest::ReadFixture(c.File));
        ASSERT_FALSE(r.Aborting);
        EXPECT_EQ(r.Bitmap.PixelFormat(), c.Format);
        EXPECT_EQ(r.Mismatches(iotest::ParsePnm(iotest::ReadFixture(c.Reference))), 0);
        EXPECT_EQ(r.Percents, (std::vector<int32_t>{0, 30, 70, 100}));
    }
    TGifRead t;
    t.Read(iotest::ReadFixture("gif-transparent.gif"));
    auto alpha = iotest::ParsePnm(iotest::ReadFixture("gif-transparent-alpha.ppm"));
    EXPECT_TRUE(t.Params.GifTransparent);
    // The mask of a file with see-through pixels is not reported full. Its values must match the
    // first byte of each alpha reference pixel.
    EXPECT_FALSE(t.Mask->GetFull());
    for (int32_t y = 0; y < alpha.Height; ++y)
        for (int32_t x = 0; x < alpha.Width; ++x)
            ASSERT_EQ(t.Mask->GetPixel(x, y), alpha.At(x, y)[0]);
}

TEST(GifFilter, ParamsOnlyReadOfTheSecondImage) {
    TGifRead r;
    r.Params.GifImageIndex = 1;
    r.Read(iotest::ReadFixture("gif-three.gif"), ikrmParamsOnly);
    EXPECT_FALSE(r.Aborting);
    EXPECT_EQ(r.Count, 3);
    EXPECT_EQ(r.Params.GifImageCount, 3);
    EXPECT_EQ(r.Params.GifDelay, 25);
    EXPECT_EQ(r.Params.Width, 17);
    EXPECT_EQ(r.Params.GifComments, (std::vector<std::string>{"second image"}));
    // The seven-byte string includes a trailing NUL; a plain literal would stop before it and
    // compare six bytes.
    EXPECT_EQ(r.Params.GifVersion, std::string("GIF89a\0", 7));
    // A params-only read leaves the bitmap unallocated.
    EXPECT_EQ(r.Bitmap.Width(), 0);
    // Image 2 has no control extension of its own: image 1's delay does not carry over.
    TGifRead third;
    third.Params.GifImageIndex = 2;
    third.Read(iotest::ReadFixture("gif-three.gif"), ikrmParamsOnly);
    EXPECT_EQ(third.Params.GifDelay, 0);
}

TEST(GifFilter, IndexBeyondTheFileFailsButCounts) {
    TGifRead r;
    r.Params.GifImageIndex = 3;
    // The bitmap is allocated up front so the test can show that a failed read leaves it
    // untouched.
    r.Bitmap.Allocate(2, 2, ikbf24Bit);
    r.Read(iotest::ReadFixture("gif-three.gif"));
    EXPECT_TRUE(r.Aborting);
    EXPECT_EQ(r.Params.GifImageCount, 3);
    EXPECT_EQ(r.Bitmap.Width(), 2); // left as it was
}

TEST(GifFilter, WritesWhatReadsBack) {
    TIKBitmap bmp;
    bmp.Allocate(9, 6, ikbf24Bit);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 9; ++x) {
            uint8_t* p = bmp.ScanLine(y) + x * 3;
            p[0] = uint8_t(x * 30);
            p[1] = uint8_t(y * 40);
            p[2] = 99;
        }
    // Every setting below is written both with and without interlacing, and each must read back
    // unchanged.
    for (uint8_t interlaced : {0, 1}) {
        TIOParamsVals w;
        w.BitsPerSample = 8;
        w.GifInterlaced = interlaced;
        w.GifDelay = 300;
        w.GifTransparent = 1;
        // Pixel (0, 0) is blue 0, green 0, red 99, exactly this key, so only that pixel comes back
        // transparent.
        w.GifTransparentColor = {0, 0, 99};
        // The 600-character comment exceeds one sub-block's 255 bytes. The empty comment is
        // expected to be dropped on reading.
        w.GifComments = {"short", std::string(600, 'c'), ""};
        auto bytes = Write(bmp, w);
        TGifRead r;
        r.Read(bytes);
        ASSERT_FALSE(r.Aborting);
        EXPECT_EQ(r.Params.GifDelay, 300);
        EXPECT_EQ(r.Params.GifInterlaced, interlaced);
        // Long comments go in several sub-blocks and come back whole.
        EXPECT_EQ(r.Params.GifComments, (std::vector<std::string>{"short", std::string(600, 'c')}));
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 9; ++x) {
                ASSERT_EQ(r.Pixel(x, y), (TIKColorTriple{uint8_t(x * 30), uint8_t(y * 40), 99}));
                ASSERT_EQ(r.Mask->GetPixel(x, y), x == 0 && y == 0 ? 0 : 255);
            }
        // The control extension's packed byte: disposal 2 and the transparency flag.
        const uint8_t gce[] = {0x21, 0xF9, 4, 9};
        EXPECT_NE(std::search(bytes.begin(), bytes.end(), gce, gce + 4), bytes.end());
    }
}

// Only pixels that are see-through (alpha 0, or without an alpha channel exactly the transparent colour) are
// written transparent, under an entry of their own; with none the file has no transparent colour.
TEST(GifFilter, WritesTransparentOnlyWhatIsSeeThrough) {
    // Triples run blue, green, red, so red is {0, 0, 255} and nearRed differs only by 5 in its red
    // byte.
    const TIKColorTriple red{0, 0, 255}, nearRed{0, 0, 250}, gray{0xDE, 0xDC, 0xD3};
    struct Case {
        const char* Name;
        int32_t Bits;
        TIKColorTriple Key;
        int32_t AlphaZeroAt; // the pixel with alpha 0; -1: no alpha channel, -2: one that is 255 throughout
        uint8_t Packed;      // the control extension's packed byte
        // Bits of the global table read back; the 1-bit case expects 2 bits, room for the
        // see-through entry beside the two colours.
        int32_t TableBits;
    } cases[] = {
        {"a key no pixel has", 8, gray, -1, 8, 8},
        {"a key near a colour the pixels have", 8, {0, 0, 252}, -1, 8, 8},
        {"alpha 255 throughout", 8, red, -2, 8, 8},
        {"one pixel of alpha 0", 8, red, 3, 9, 8},
        {"one pixel of the key", 4, nearRed, -1, 9, 4},
        {"one bit and a see-through pixel", 1, red, 0, 9, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TIKBitmap bmp;
        bmp.Allocate(4, 2, ikbf24Bit);
        // Eight pixels, row i / 4 and column i % 4, all red except pixel 6 (x 2, y 1), which is
        // nearRed.
        for (int32_t i = 0; i < 8; ++i) {
            const TIKColorTriple colour = i == 6 ? nearRed : red;
            std::memcpy(bmp.ScanLine(i / 4) + (i % 4) * 3, &colour, 3);
        }
        // -1 leaves the bitmap without an alpha channel. -2 gives it one that is fully opaque. A
        // value of 0 or more also clears that one pixel.
        if (c.AlphaZeroAt != -1) {
            TIKBitmap* alpha = bmp.GetAlphaChannel();
            alpha->Fill(255);
            if (c.AlphaZeroAt >= 0)
                alpha->ScanLine(c.AlphaZeroAt / 4)[c.AlphaZeroAt % 4] = 0;
        }
        TIOParamsVals w;
        w.BitsPerSample = c.Bits;
        w.GifTransparent = 1;
        w.GifTransparentColor = c.Key;
        auto bytes = Write(bmp, w);
        // Byte 10 is the screen descriptor's packed byte, and its low 3 bits hold table bits minus
        // 1: an 8-bit table gives 7.
        EXPECT_EQ(bytes[10] & 7, c.TableBits - 1);
        const uint8_t gce[] = {0x21, 0xF9, 4};
        auto at = std::search(bytes.begin(), bytes.end(), gce, gce + 3);
        ASSERT_NE(at, bytes.end());
        EXPECT_EQ(at[3], c.Packed);
        TGifRead r;
        r.Read(bytes);
        ASSERT_FALSE(r.Aborting);
        // The pixel expected transparent: the alpha-0 pixel if there is one. Otherwise, when the
        // flag is set (packed 9), pixel 6, the only nearRed pixel, which equals the key in that
        // case. Otherwise -1, meaning none.
        const int32_t clear = c.AlphaZeroAt >= 0 ? c.AlphaZeroAt : c.Packed == 9 ? 6 : -1;
        for (int32_t i = 0; i < 8; ++i) {
            EXPECT_EQ(r.Mask->GetPixel(i % 4, i / 4), i == clear ? 0 : 255) << i;
            // A transparent pixel's colour is not checked; only visible pixels must keep their
            // colour.
            if (i != clear) {
                EXPECT_EQ(r.Pixel(i % 4, i / 4), i == 6 ? nearRed : red) << i;
            }
        }
    }
}

TEST(GifFilter, OneBitWritingAndTheEmptyComment) {
    TIKBitmap bmp;
    bmp.Allocate(5, 2, ikbf24Bit);
    // Row 0 alternates red (even x) and blue (odd x); row 1 is all blue.
    for (int32_t x = 0; x < 5; ++x) {
        bmp.ScanLine(0)[x * 3] = x % 2 ? 255 : 0; // blue or red
        bmp.ScanLine(0)[x * 3 + 2] = x % 2 ? 0 : 255;
        bmp.ScanLine(1)[x * 3] = 255;
    }
    TIOParamsVals w;
    w.BitsPerSample = 1;
    auto bytes = Write(bmp, w);
    // Global table: the darker colour (blue) first.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 13, bytes.begin() + 19),
              (std::vector<uint8_t>{0, 0, 255, 255, 0, 0}));
    // With no comments set, the file still ends with an empty comment extension (0x21 0xFE and a
    // zero terminator) followed by the 0x3B trailer.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()),
              (std::vector<uint8_t>{0x21, 0xFE, 0, 0x3B}));
    TGifRead r;
    r.Read(bytes);
    ASSERT_FALSE(r.Aborting);
    EXPECT_EQ(r.Bitmap.PixelFormat(), ikbf24Bit); // a blue, red palette is not black and white
    // Pixel (0, 0) is red, read back as a triple with red last.
    EXPECT_EQ(r.Pixel(0, 0), (TIKColorTriple{0, 0, 255}));
    EXPECT_EQ(r.Pixel(1, 1), (TIKColorTriple{255, 0, 0}));
}

TEST(GifFilter, WithoutCodersReadingAndWritingFail) {
    TIKBitmap bmp;
    bmp.Allocate(3, 3, ikbf24Bit);
    TIOParamsVals w;
    // Both the parameter and the global hook must be null for the write to lack an encoder.
    w.GifLzwEncoder = nullptr;
    auto saved = GifLzwEncoderHook;
    GifLzwEncoderHook = nullptr;
    bool aborted = false;
    Write(bmp, w, &aborted);
    // Restored before any check so a failure cannot leave the hook null for later tests.
    GifLzwEncoderHook = saved;
    EXPECT_TRUE(aborted);

    auto savedDecoder = GifLzwDecoderHook;
    GifLzwDecoderHook = nullptr;
    TGifRead r;
    r.Params.GifLzwDecoder = nullptr;
    r.Read(iotest::ReadFixture("gif-bw.gif"));
    EXPECT_TRUE(r.Aborting);
    // Reading params only succeeds even with the decoder hook still null.
    TGifRead p; // a params-only read needs no coder
    p.Params.GifLzwDecoder = nullptr;
    p.Read(iotest::ReadFixture("gif-bw.gif"), ikrmParamsOnly);
    EXPECT_FALSE(p.Aborting);
    GifLzwDecoderHook = savedDecoder;
}

TEST(GifFilter, HostileDataSetsAborting) {
    auto good = iotest::ReadFixture("gif-bw.gif");
    // No colour table at all; an index beyond a two-entry table; a bad signature; a header alone.
    auto noTable = good;
    // Clearing bit 7 of byte 10 drops the global table flag; the 6 bytes of the two-entry table at
    // 13 to 18 are removed to match.
    noTable[10] &= 0x7F;
    noTable.erase(noTable.begin() + 13, noTable.begin() + 19);
    TIKBitmap four;
    four.Allocate(4, 1, ikbf24Bit);
    for (int32_t x = 0; x < 4; ++x)
        four.ScanLine(0)[x * 3] = uint8_t(x * 60);
    TIOParamsVals w;
    w.BitsPerSample = 2;
    // Four distinct colours at 2 bits give a 4-entry table, 12 bytes at offsets 13 to 24.
    auto beyond = Write(four, w);
    beyond[10] = 0x80; // the table shrinks to two entries; the data still holds indexes 2 and 3
    // Removing bytes 19 to 24 deletes entries 2 and 3, keeping the file consistent with the
    // shrunken table.
    beyond.erase(beyond.begin() + 19, beyond.begin() + 25);
    // Refused, each with what is wrong.
    struct Refused {
        std::vector<uint8_t> Bytes;
        const char* Reason;
    };
    for (const Refused& c : {Refused{noTable, "the image has no colour table (neither global nor local)"},
                             Refused{{'G', 'I', 'X'}, "the file does not start with a GIF header"},
                             Refused{std::vector<uint8_t>(good.begin(), good.begin() + 19),
                                     "the file ends after its header: it holds no image"}}) {
        TGifRead r;
        r.Read(c.Bytes);
        EXPECT_TRUE(r.Aborting) << c.Reason;
        EXPECT_EQ(r.Progress.AbortReason(), c.Reason);
    }
    // Read, with the pixels beyond the table black, and a warning that the file is damaged.
    TGifRead b;
    b.Read(beyond);
    EXPECT_FALSE(b.Aborting);
    EXPECT_EQ(b.Progress.Warnings(),
              std::vector<std::string>{"pixel indexes beyond the colour table (shown black)"});
    EXPECT_EQ(b.Pixel(2, 0), TIKColorTriple{});
    EXPECT_EQ(b.Pixel(3, 0), TIKColorTriple{});
    // A fixed seed repeats the same damage on every run. Each of 200 copies gets 3 random bytes
    // overwritten, and the read only has to return; nothing is checked.
    std::srand(13);
    for (int n = 0; n < 200; ++n) {
        auto bad = iotest::ReadFixture("gif-three.gif");
        for (int k = 0; k < 3; ++k)
            bad[size_t(std::rand()) % bad.size()] = uint8_t(std::rand());
        TGifRead r;
        r.Params.GifImageIndex = n % 3;
        r.Read(bad);
    }
}

TEST(GifFilter, FileRoundTripLeavesTheOldFileOnFailure) {
    const auto path =
        std::filesystem::temp_directory_path() / ("loomwick-gif-" + std::to_string(::getpid()) + ".gif");
    TIKBitmap bmp;
    bmp.Allocate(4, 4, ikbf24Bit);
    TIOParamsVals w;
    std::atomic<bool> aborting{false};
    TIKProgressContext progress(aborting);
    EncodeBitmapToGifFile(path.string(), &bmp, w, progress);
    ASSERT_FALSE(aborting);
    const auto size = std::filesystem::file_size(path);
    // The second write has no encoder and must fail. The size check shows the first file survives
    // unchanged, and the final read shows it still decodes.
    w.GifLzwEncoder = nullptr;
    auto saved = GifLzwEncoderHook;
    GifLzwEncoderHook = nullptr;
    EncodeBitmapToGifFile(path.string(), &bmp, w, progress);
    GifLzwEncoderHook = saved;
    EXPECT_TRUE(aborting);
    EXPECT_EQ(std::filesystem::file_size(path), size);
    TIKBitmap back;
    TIOParamsVals p;
    std::unique_ptr<TIKMask> mask;
    int32_t count = 0;
    std::atomic<bool> readAborting{false};
    TIKProgressContext readProgress(readAborting);
    DecodeGifFileToBitmap(path.string(), &back, count, p, readProgress, mask, ikamKeep);
    EXPECT_FALSE(readAborting);
    EXPECT_EQ(back.Width(), 4);
    std::filesystem::remove(path);
}

namespace {

// The roads of the library that write a GIF: the filter into a stream and into a file, and the I/O
// component's saves by extension, by format and into a stream.
enum TGifWriteRoad { gwrStream, gwrFilterFile, gwrByExtension, gwrByFormat, gwrComponentStream };

// Writes a black picture of width x height by road (into stream, or the file path): the message of what it
// raised, empty when nothing was raised. aborted receives the Aborting flag.
std::string WriteGifBy(TGifWriteRoad road, int32_t width, int32_t height, const std::string& path,
                       vcl::TMemoryStream& stream, bool& aborted) {
    // Roads 0 and 1 call the filter directly; the others go through the I/O component, whose abort
    // flag is read from the component.
    try {
        if (road == gwrStream || road == gwrFilterFile) {
            TIKBitmap bmp;
            bmp.Allocate(width, height, ikbf24Bit);
            TIOParamsVals w;
            std::atomic<bool> aborting{false};
            TIKProgressContext progress(aborting);
            // The destructor copies the flag into aborted when the scope ends, including when the
            // encoder throws, so the caller sees the flag on both paths.
            struct TAbortingOut {
                std::atomic<bool>& Flag;
                bool& Out;
                ~TAbortingOut() { Out = Flag; }
            } out{aborting, aborted};
            if (road == gwrStream)
                EncodeBitmapToGif(&stream, &bmp, w, progress);
            else
                EncodeBitmapToGifFile(path, &bmp, w, progress);
        } else {
            TImageKitIO io;
            io.GetIKBitmap()->Allocate(width, height, ikbf24Bit);
            struct TAbortingOut {
                TImageKitIO& IO;
                bool& Out;
                ~TAbortingOut() { Out = IO.GetAborting(); }
            } out{io, aborted};
            if (road == gwrByExtension)
                io.SaveToFileByExtension(path);
            else if (road == gwrByFormat)
                io.SaveToGifFile(path);
            else
                io.SaveToGifStream(&stream);
        }
    } catch (const std::exception& e) {
        // The refusal message is compared exactly by the caller.
        return e.what();
    }
    return std::string();
}

// Reads the whole file as bytes; a missing file gives an empty vector.
std::vector<uint8_t> GifFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// A GIF keeps its width and height in 16 bits. Every road refuses a larger picture with the reason, before
// a byte is written: no file is left, neither the target nor a temporary, and an existing file stays as it
// was. 65535 itself is written and reads back at its size.
TEST(GifFilter, PicturesBeyondSixteenBitsAreRefusedOnEveryRoad) {
    struct Case {
        int32_t Width, Height;
        bool Written;
    };
    // 65535 on either axis must be written; 65536 and 70000 on either axis must be refused.
    const Case cases[] = {{65535, 1, true},  {1, 65535, true},  {65536, 2, false},
                          {2, 65536, false}, {70000, 2, false}, {2, 70000, false}};
    const std::string refusal =
        "Image is too large: the maximum supported GIF image dimension is 65535 pixels";
    std::string pattern = (std::filesystem::temp_directory_path() /
                           ("loomwick-gifsize-" + std::to_string(::getpid()) + "-XXXXXX"))
                              .string();
    // mkdtemp makes a fresh, empty folder, so counting its entries shows whether any file,
    // including a temporary one, was left behind.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    for (TGifWriteRoad road : {gwrStream, gwrFilterFile, gwrByExtension, gwrByFormat, gwrComponentStream})
        for (const Case& c : cases)
            for (bool existing : {false, true}) {
                const bool toFile = road == gwrFilterFile || road == gwrByExtension || road == gwrByFormat;
                // Only roads that write a file can be tested over an existing file.
                if (existing && !toFile)
                    continue;
                const std::string name = std::to_string(c.Width) + "x" + std::to_string(c.Height);
                SCOPED_TRACE("road " + std::to_string(road) + ", " + name +
                             (existing ? ", over a file" : ""));
                const std::filesystem::path path = folder / (name + ".gif");
                if (existing)
                    std::ofstream(path, std::ios::binary) << "keep";
                vcl::TMemoryStream stream;
                bool aborted = false;
                const std::string message =
                    WriteGifBy(road, c.Width, c.Height, path.string(), stream, aborted);
                size_t entries = 0;
                for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
                    ++entries;
                if (!c.Written) {
                    EXPECT_EQ(message, refusal);
                    EXPECT_TRUE(aborted);
                    EXPECT_EQ(stream.GetSize(), 0);
                    // Only the file that was already there may remain.
                    EXPECT_EQ(entries, existing ? 1U : 0U) << "a file is left in the folder";
                    if (existing) {
                        EXPECT_EQ(GifFileBytes(path), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
                    }
                    std::filesystem::remove(path);
                    continue;
                }
                EXPECT_EQ(message, "");
                EXPECT_FALSE(aborted);
                // A successful file write leaves exactly the target; stream roads leave the folder
                // empty.
                EXPECT_EQ(entries, toFile ? 1U : 0U);
                TGifRead r;
                r.Read(toFile ? GifFileBytes(path) : iotest::BytesOf(stream));
                EXPECT_FALSE(r.Aborting);
                EXPECT_EQ(r.Count, 1);
                EXPECT_EQ(r.Bitmap.Width(), c.Width);
                EXPECT_EQ(r.Bitmap.Height(), c.Height);
                // The written screen size equals the picture size.
                EXPECT_EQ(r.Params.GifScreenWidth, c.Width);
                EXPECT_EQ(r.Params.GifScreenHeight, c.Height);
                std::filesystem::remove(path);
            }
    std::filesystem::remove_all(folder);
}

// Image data that ends (end code or terminator) before the image is full: what is there is read, the rest is
// colour 0, and the read says that the file is damaged.
TEST(GifFilter, ImageDataThatEndsEarlyIsReadWithAWarning) {
    // A 4 x 1 image over black, white, red, blue, code size 2.
    const std::vector<uint8_t> head = {'G', 'I', 'F', '8', '9', 'a', 4,   0,   1, 0, 0x81, 0,
                                       0,   0,   0,   0,   255, 255, 255, 255, 0, 0, 0,    0,
                                       255, ',', 0,   0,   0,   0,   4,   0,   1, 0, 0,    2};
    // The head describes a 4 x 1 screen. 0x81 sets the global table flag with size field 1, so
    // there are 4 entries. The image at 0, 0 has no local table and LZW code size 2.
    struct Case {
        const char* Name;
        std::vector<uint8_t> Data; // the sub-blocks after the code size byte
        int32_t Pixels;
    } cases[] = {{"end code after 2 of 4", {2, 0x8C, 0x0A, 0}, 2},
                 {"terminator after 1 of 4", {1, 0x0C, 0}, 1},
                 {"all 4 (codes 1, 2, 3, 1, end)", {3, 0x8C, 0x16, 0x05, 0}, 4}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = head;
        bytes.insert(bytes.end(), c.Data.begin(), c.Data.end());
        bytes.push_back(';');
        TGifRead r;
        r.Read(bytes);
        ASSERT_FALSE(r.Aborting) << c.Name << ": " << r.Progress.AbortReason();
        // Index 1 is white, so the first pixel is white in every case.
        EXPECT_EQ(r.Pixel(0, 0), (TIKColorTriple{255, 255, 255})) << c.Name;
        // The second pixel, index 2 (red, {0, 0, 255} in blue-first order), exists only when at
        // least 2 pixels were decoded; otherwise it is colour 0, black.
        EXPECT_EQ(r.Pixel(1, 0), (c.Pixels >= 2 ? TIKColorTriple{0, 0, 255} : TIKColorTriple{})) << c.Name;
        EXPECT_EQ(r.Pixel(3, 0), (c.Pixels == 4 ? TIKColorTriple{255, 255, 255} : TIKColorTriple{}))
            << c.Name;
        // Only complete data reads without warnings; short data warns with the count decoded out
        // of 4.
        if (c.Pixels == 4)
            EXPECT_TRUE(r.Progress.Warnings().empty()) << c.Name;
        else
            EXPECT_EQ(r.Progress.Warnings(),
                      std::vector<std::string>{"the image data ends before the image is full (" +
                                               std::to_string(c.Pixels) + " of 4 pixels)"})
                << c.Name;
    }
}

TEST(GifFilter, FramesGetOnlyWhatTheirDataCanFill) {
    // The GIF codec's memory rule: these files claim 16384 x 16384 frames with a few bytes of data.
    auto fixture = [](const std::string& name) {
        // Fixtures come from the gif folder under LOOMWICK_TEST_DATA; a missing file reads as
        // empty.
        std::ifstream in(std::string(LOOMWICK_TEST_DATA) + "/gif/" + name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    struct Case {
        std::string name;
        bool aborts;
        int32_t width;
    } cases[] = {
        {"gif-frame-16384sq-43B.gif", true, 0},
        {"gif-16-frames-16384sq-388B.gif", true, 0},
        {"gif-index-beyond-table.gif", false, 4}}; // read, with a warning for its indexes beyond the table
    for (const Case& c : cases) {
        TGifRead r;
        r.Read(fixture(c.name));
        // The two oversize claims abort and leave width 0. The third reads at width 4.
        EXPECT_EQ(bool(r.Aborting), c.aborts) << c.name;
        EXPECT_EQ(r.Bitmap.Width(), c.width) << c.name;
        // A refusal says why; a damaged file that is read says what is wrong with it.
        EXPECT_EQ(r.Progress.AbortReason().empty(), !c.aborts) << c.name;
        // Each outcome carries exactly one of an abort reason or a warning.
        EXPECT_EQ(r.Progress.Warnings().empty(), c.aborts) << c.name;
    }
}
