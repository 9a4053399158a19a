/*
 * Tests the JPEG filter by decoding fixtures against reference PPMs, round-tripping bitmaps
 * through EncodeBitmapToJpeg and DecodeJpegToBitmap, and checking how damaged, oversized or
 * abbreviated files end. TJpegRead bundles a bitmap, the read parameters and a progress context
 * tied to an abort flag, so each test reads one file and inspects what was decoded and what the
 * filter reported. Most failures show up as a raised Aborting flag and a reason, but some paths
 * throw EIKJpegException. The last test runs the row-at-a-time paths (DecodeJpegRows into a PNM
 * writer, a PNM row reader into EncodeJpegRows) and requires byte-identical output to the
 * whole-bitmap path.
 */
#include "imaging/io/JpegFilter.h"

#include "imaging/core/IKBitmap.h"
#include "imaging/io/IOParams.h"
#include "imaging/io/PnmFilter.h"
#include "platform/vcl/ImageBudget.h"

#include "IOTestUtil.h"
#include "tests/support/JpegFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include <jpeglib.h>

#undef TRUE
#undef FALSE

using namespace imaging;

namespace {

// Params keeps whatever the caller set before Read, so a test can ask for a scale or size first
// and then read back what the filter chose.
struct TJpegRead {
    TIKBitmap Bitmap;
    TIOParamsVals Params;
    // Declared before Progress on purpose: members initialise in declaration order, and Progress
    // is built from this flag, so the flag must already exist.
    std::atomic<bool> Aborting{false};
    TIKProgressContext Progress{Aborting};

    void Read(const std::vector<uint8_t>& bytes, TIKReadMode mode = ikrmImage) {
        auto s = iotest::StreamOf(bytes);
        // No separate tables stream is passed here, so the file must carry its own tables.
        DecodeJpegToBitmap(s.get(), nullptr, &Bitmap, Params, Progress, mode, ikjoConverted);
    }
};

// The largest channel difference between the bitmap and a reference image (gray references compare with
// every channel).
int32_t MaxDifference(TIKBitmap& bitmap, const iotest::TPnm& ref) {
    // These are EXPECTs, not ASSERTs, so a size mismatch is reported and the loops below stop at
    // the smaller of the two sizes instead of reading out of range.
    EXPECT_EQ(bitmap.Width(), ref.Width);
    EXPECT_EQ(bitmap.Height(), ref.Height);
    int32_t worst = 0;
    for (int32_t y = 0; y < ref.Height && y < bitmap.Height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < ref.Width && x < bitmap.Width(); ++x)
            for (int32_t c = 0; c < 3; ++c) {
                // A one-channel (gray) reference always uses its channel 0, so one gray value is
                // compared against all three bitmap channels.
                const int32_t want = ref.At(x, y)[ref.Channels == 1 ? 0 : c];
                // Bitmap rows are stored as B, G, R, so reference channel c is found at byte 2 -
                // c. For c = 0 (red), pixel x is read from byte x*3+2.
                const int32_t got = row[x * 3 + (2 - c)];
                worst = std::max(worst, std::abs(want - got));
            }
    }
    return worst;
}

} // namespace

TEST(JpegFilter, DecodesLikeDjpeg) {
    struct Case {
        const char* Name;
        int32_t ColorSpace, Samples, Progressive;
    };
    // Each case gives the colour space code, sample count and progressive flag the decoder must
    // report for that fixture; the numbers are checked as they stand.
    for (Case c :
         {Case{"ycc", 2, 3, 0}, Case{"gray", 1, 1, 0}, Case{"rgb", 0, 3, 0}, Case{"progressive", 2, 3, 1}}) {
        SCOPED_TRACE(c.Name);
        TJpegRead r;
        r.Read(iotest::ReadFixture(std::string("jpeg-") + c.Name + ".jpg"));
        ASSERT_FALSE(r.Aborting);
        EXPECT_EQ(r.Params.JpegColorSpace, c.ColorSpace);
        EXPECT_EQ(r.Params.SamplesPerPixel, c.Samples);
        EXPECT_EQ(r.Params.JpegProgressive, c.Progressive);
        EXPECT_EQ(r.Params.BitsPerSample, 8);
        EXPECT_EQ(r.Bitmap.PixelFormat(), ikbf24Bit);
        // A difference of 0 means the decode matches the reference PPM exactly, byte for byte, in
        // every channel.
        EXPECT_EQ(MaxDifference(r.Bitmap, iotest::ParsePnm(
                                              iotest::ReadFixture(std::string("jpeg-") + c.Name + ".ppm"))),
                  0);
        EXPECT_EQ(r.Params.JpegWarningCount, 0);
    }
}

TEST(JpegFilter, AdobeCmykGivesItsColours) {
    TJpegRead r;
    r.Read(iotest::ReadFixture("jpeg-cmyk.jpg"));
    ASSERT_FALSE(r.Aborting);
    // The filter reports the colour space it found in the file, not the CMYK the picture was made
    // from.
    EXPECT_EQ(r.Params.JpegColorSpace, ikjcYcck); // ImageMagick stores it as YCCK
    EXPECT_EQ(r.Params.SamplesPerPixel, 4);
    // The CMYK file was made from the same picture as the YCbCr one.
    EXPECT_LE(MaxDifference(r.Bitmap, iotest::ParsePnm(iotest::ReadFixture("jpeg-ycc.ppm"))), 24);
}

TEST(JpegFilter, SignatureWithinTheFirstHundredBytes) {
    auto jpeg = iotest::ReadFixture("jpeg-gray.jpg");
    // With 99 spaces in front the signature is still found; with 100 it lies past the window that
    // is searched, so LocateJpegSignature returns -1 and the read aborts.
    for (int32_t offset : {0, 99, 100}) {
        std::vector<uint8_t> bytes(size_t(offset), 0x20);
        bytes.insert(bytes.end(), jpeg.begin(), jpeg.end());
        auto s = iotest::StreamOf(bytes);
        s->SetPosition(0);
        EXPECT_EQ(LocateJpegSignature(s.get()), offset < 100 ? offset : -1);
        // The search must put the stream back where it started, so a following decode begins at
        // the same place.
        EXPECT_EQ(s->GetPosition(), 0);
        TJpegRead r;
        r.Read(bytes);
        EXPECT_EQ(r.Aborting.load(), offset == 100) << offset;
    }
}

TEST(JpegFilter, AutomaticScaleKeepsAtLeastTheRequestedSize) {
    TIKBitmap big;
    big.Allocate(1000, 800, ikbf24Bit);
    vcl::TMemoryStream s;
    TIOParamsVals w;
    std::atomic<bool> aborting{false};
    TIKProgressContext progress(aborting);
    // Encoded with default parameters; the test only needs a 1000 x 800 stream to scale.
    EncodeBitmapToJpeg(&s, &big, w, progress);
    ASSERT_FALSE(aborting);
    struct Case {
        int32_t W, H, Denominator, OutW, OutH;
    };
    // The chosen denominator is the largest one that keeps both sides at or above the request. For
    // a request of 300 x 300, 1/2 gives 500 x 400, while 1/4 would give 250 x 200, which is too
    // small. For 100 x 100, 1/8 gives 125 x 100. A request of 2000 x 2000 cannot be met, so 1/1 is
    // kept.
    for (Case c :
         {Case{300, 300, 2, 500, 400}, Case{100, 100, 8, 125, 100}, Case{2000, 2000, 1, 1000, 800}}) {
        TJpegRead r;
        r.Params.JpegScale = ikjsAuto;
        r.Params.Width = c.W;
        r.Params.Height = c.H;
        // Only the parameters are read, so Width and Height report the scaled size while the
        // bitmap stays unallocated.
        r.Read(iotest::BytesOf(s), ikrmParamsOnly);
        EXPECT_EQ(r.Params.JpegScaleUsed, c.Denominator);
        EXPECT_EQ(r.Params.Width, c.OutW);
        EXPECT_EQ(r.Params.Height, c.OutH);
        EXPECT_EQ(r.Params.JpegOriginalWidth, 1000);
        EXPECT_EQ(r.Bitmap.Width(), 0); // parameters only
    }
}

TEST(JpegFilter, WriteAndReadBackResolutionMarkersAndColours) {
    TIKBitmap bmp;
    bmp.Allocate(33, 17, ikbf24Bit);
    for (int32_t y = 0; y < 17; ++y) {
        uint8_t* row = bmp.ScanLine(y);
        for (int32_t x = 0; x < 33; ++x) {
            // With these values, pixel (10, 8) has blue 40, green 70 and red 200, which is what
            // the checks below expect.
            row[x * 3] = 40;                 // blue
            row[x * 3 + 1] = uint8_t(x * 7); // green
            row[x * 3 + 2] = 200;            // red
        }
    }
    struct Case {
        uint8_t ColorSpace;
        int32_t Tolerance;
    };
    // Each case pairs a colour space code with a per-channel tolerance. Tolerance 255 disables the
    // channel check for code 1, which is checked for equal red and blue instead.
    for (Case c : {Case{2, 12}, Case{0, 12}, Case{3, 14}, Case{4, 14}, Case{1, 255}}) {
        SCOPED_TRACE(int(c.ColorSpace));
        TIOParamsVals w;
        w.JpegColorSpace = c.ColorSpace;
        w.JpegQuality = 95;
        w.DpiX = 300;
        w.DpiY = 150;
        w.JpegMarkers.AddMarker(0xFE, "hello", 5);
        // 0xFE is a COM marker and 0xE0 an APP0 marker. The explicit length of 5 keeps the
        // trailing NUL of "JFXX\0" in the payload.
        w.JpegMarkers.AddMarker(0xE0, "JFXX\0", 5); // a second APP0 stays a marker of its own
        vcl::TMemoryStream s;
        std::atomic<bool> aborting{false};
        TIKProgressContext progress(aborting);
        EncodeBitmapToJpeg(&s, &bmp, w, progress);
        ASSERT_FALSE(aborting);
        TJpegRead r;
        r.Read(iotest::BytesOf(s));
        ASSERT_FALSE(r.Aborting);
        EXPECT_EQ(r.Params.JpegColorSpace, c.ColorSpace);
        // The resolution is asserted only for these two codes.
        if (c.ColorSpace == 2 || c.ColorSpace == 1) {
            EXPECT_EQ(r.Params.DpiX, 300);
            EXPECT_EQ(r.Params.DpiY, 150);
        }
        // The library's own JFIF or Adobe header is not listed: writing the list back does not double it.
        ASSERT_EQ(r.Params.JpegMarkers.Count(), 2);
        EXPECT_EQ(r.Params.JpegMarkers.MarkerType(0), 0xFE);
        EXPECT_EQ(r.Params.JpegMarkers.MarkerType(1), 0xE0);
        const uint8_t* px = r.Bitmap.ScanLine(8) + 3 * 10;
        // For this code only equality of red and blue (within 1) is required, i.e. a gray result;
        // the expected colour is not checked.
        if (c.ColorSpace == 1) {
            EXPECT_NEAR(px[0], px[2], 1);
        } else {
            EXPECT_NEAR(px[0], 40, c.Tolerance);
            EXPECT_NEAR(px[1], 70, c.Tolerance);
            EXPECT_NEAR(px[2], 200, c.Tolerance);
        }
    }
}

TEST(JpegFilter, CmykConversionsRoundTripUpToTruncation) {
    for (TIKColorTriple c :
         {TIKColorTriple{0, 0, 0}, TIKColorTriple{10, 200, 255}, TIKColorTriple{77, 77, 77}}) {
        uint8_t cmyk[4];
        // Converting to CMYK and back loses at most one step per channel, which the tolerance of 1
        // allows.
        JpegBgrToCmyk(c, cmyk);
        TIKColorTriple back = JpegCmykToBgr(cmyk);
        EXPECT_NEAR(back.R, c.R, 1);
        EXPECT_NEAR(back.G, c.G, 1);
        EXPECT_NEAR(back.B, c.B, 1);
    }
}

TEST(JpegFilter, DamagedAndTruncatedData) {
    auto jpeg = iotest::ReadFixture("jpeg-ycc.jpg");
    // Truncated in the image data: completed by the library with a warning.
    {
        TIKBitmap noise;
        // A pseudo-random pattern written at quality 100 gives a large scan, so cutting the stream
        // at three quarters lands inside the image data rather than in the headers.
        noise.Allocate(64, 64, ikbf24Bit);
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64 * 3; ++x)
                noise.ScanLine(y)[x] = uint8_t(x * y * 31 + x);
        vcl::TMemoryStream s;
        TIOParamsVals w;
        w.JpegQuality = 100;
        std::atomic<bool> aborting{false};
        TIKProgressContext progress(aborting);
        EncodeBitmapToJpeg(&s, &noise, w, progress);
        auto whole = iotest::BytesOf(s);
        TJpegRead r;
        // whole.size() * 3 / 4 rounds down, so the cut never reaches the end of the data.
        r.Read(std::vector<uint8_t>(whole.begin(), whole.begin() + ptrdiff_t(whole.size() * 3 / 4)));
        EXPECT_FALSE(r.Aborting);
        EXPECT_GT(r.Params.JpegWarningCount, 0);
        // The last warning, in the numbering of the library's release 6b: 117, "Corrupt JPEG data: premature
        // end of data segment".
        EXPECT_EQ(r.Params.JpegWarningCode, 117);
        // Even though the data stops early, the bitmap keeps its full height of 64 rows.
        EXPECT_EQ(r.Bitmap.Height(), 64);
        // The read says that the file is damaged, in the library's words for the first warning.
        ASSERT_EQ(r.Progress.Warnings().size(), 1u);
        EXPECT_EQ(r.Progress.Warnings()[0].rfind("Premature end of JPEG file", 0), 0u)
            << r.Progress.Warnings()[0];
    }
    // Empty, header only, and a broken frame header: Aborting with the reason, no exception.
    for (size_t cut : {size_t(0), size_t(3), size_t(30)}) {
        TJpegRead r;
        r.Read(std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + ptrdiff_t(cut)));
        EXPECT_TRUE(r.Aborting) << cut;
        EXPECT_FALSE(r.Progress.AbortReason().empty()) << cut;
    }
    // The fixed seed makes the 60 corrupted copies the same on every run. Each copy has 8 random
    // bytes overwritten, and the only requirement is that the read returns without an exception
    // escaping.
    std::srand(5);
    for (int n = 0; n < 60; ++n) {
        auto bad = jpeg;
        for (int k = 0; k < 8; ++k)
            bad[size_t(std::rand()) % bad.size()] = uint8_t(std::rand());
        TJpegRead r;
        r.Read(bad);
    }
}

// The refusal of a picture too large gives the library's limit.
TEST(JpegFilter, ErrorsRaiseWithTheLibraryMessageWhenWriting) {
    // 70000 is over the library's 65500 limit; each side is tried alone while the other side is 1.
    for (auto [width, height] : {std::pair{70000, 1}, std::pair{1, 70000}}) {
        TIKBitmap huge;
        huge.Allocate(width, height, ikbf24Bit);
        vcl::TMemoryStream s;
        TIOParamsVals w;
        std::atomic<bool> aborting{false};
        TIKProgressContext progress(aborting);
        try {
            EncodeBitmapToJpeg(&s, &huge, w, progress);
            ADD_FAILURE() << width << " x " << height << " was written";
        } catch (const EIKJpegException& e) {
            // The exception carries the library's message word for word.
            EXPECT_EQ(e.Message(), "Maximum supported image dimension is 65500 pixels")
                << width << " x " << height;
        }
        // A throwing encode must also have raised the abort flag before the exception left it.
        EXPECT_TRUE(aborting);
    }
}

TEST(JpegFilter, ShortWriteSetsAbortingWithoutRaising) {
    TIKBitmap bmp;
    bmp.Allocate(64, 64, ikbf1Bit);
    // The stream built with 100 is expected to refuse part of the output, so the encode must end
    // through the abort flag rather than by throwing.
    iotest::TShortStream s(100);
    TIOParamsVals w;
    std::atomic<bool> aborting{false};
    TIKProgressContext progress(aborting);
    EXPECT_NO_THROW(EncodeBitmapToJpeg(&s, &bmp, w, progress));
    EXPECT_TRUE(aborting);
}

TEST(JpegFilter, HeaderFarLargerThanItsDataIsRefused) {
    auto jpeg = iotest::ReadFixture("jpeg-gray.jpg");
    // The frame header (FF C0): height and width become 20000.
    for (size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            // After FF C0 come a two-byte length and a one-byte precision, then height and width
            // as big-endian words at offsets 5–6 and 7–8. 20000 is written as 78 then 32.
            jpeg[i + 5] = jpeg[i + 7] = 20000 >> 8;
            jpeg[i + 6] = jpeg[i + 8] = 20000 & 255;
            break;
        }
    TJpegRead r;
    // The header alone is still accepted and reported. Only the full read refuses a 20000 x 20000
    // frame backed by so few bytes.
    r.Read(jpeg, ikrmParamsOnly);
    EXPECT_EQ(r.Params.Width, 20000); // the parameters are still reported
    TJpegRead full;
    full.Read(jpeg);
    EXPECT_TRUE(full.Aborting);
    EXPECT_EQ(full.Bitmap.Width(), 0);
}

namespace {

// An abbreviated pair, as JPEG-compressed TIFF pages store them: the tables alone, then the image alone.
void MakeAbbreviatedPair(std::vector<uint8_t>& tables, std::vector<uint8_t>& image) {
    // The result is a tables-only stream followed by an image stream without tables, both written
    // in memory with jpeg_mem_dest.
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    c.image_width = 16;
    c.image_height = 8;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_mem_dest(&c, &buffer, &size);
    // jpeg_write_tables writes just the quantisation and Huffman tables between start-of-image and
    // end-of-image markers.
    jpeg_write_tables(&c);
    tables.assign(buffer, buffer + size);
    std::free(buffer);
    buffer = nullptr;
    size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    // jpeg_suppress_tables marks the tables as already written; starting compression with FALSE
    // keeps that mark, so the image stream leaves them out.
    jpeg_suppress_tables(&c, 1);
    jpeg_start_compress(&c, 0);
    std::vector<uint8_t> row(16 * 3);
    for (int x = 0; x < 16; ++x) {
        row[size_t(x) * 3] = 200; // red
        // Green stays 0 from the vector's zero fill; blue rises by 10 per column, so column 8
        // holds 80.
        row[size_t(x) * 3 + 2] = uint8_t(x * 10);
    }
    // next_scanline advances once per written row, so the loop runs image_height times (8).
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    image.assign(buffer, buffer + size);
    std::free(buffer);
    jpeg_destroy_compress(&c);
}

} // namespace

TEST(JpegFilter, TablesFromASeparateStream) {
    std::vector<uint8_t> tables, image;
    MakeAbbreviatedPair(tables, image);
    TJpegRead r;
    auto s = iotest::StreamOf(image);
    auto t = iotest::StreamOf(tables);
    // The tables come in on their own stream, which is the second argument.
    DecodeJpegToBitmap(s.get(), t.get(), &r.Bitmap, r.Params, r.Progress, ikrmImage, ikjoConverted);
    ASSERT_FALSE(r.Aborting);
    // px is column 8 of row 4 in B, G, R order: px[2] is red (200), px[0] is blue (8*10 = 80).
    const uint8_t* px = r.Bitmap.ScanLine(4) + 3 * 8;
    EXPECT_NEAR(px[2], 200, 8);
    EXPECT_NEAR(px[0], 80, 8);
    // Without the tables the image cannot be read; broken tables raise.
    TJpegRead alone;
    alone.Read(image);
    EXPECT_TRUE(alone.Aborting);
    // The start-of-image marker is FF D8; clearing its second byte breaks the tables stream.
    // Unlike damaged image data, that makes DecodeJpegToBitmap throw.
    tables[1] = 0x00; // no start-of-image marker
    TJpegRead broken;
    auto t2 = iotest::StreamOf(tables);
    auto s2 = iotest::StreamOf(image);
    EXPECT_THROW(DecodeJpegToBitmap(s2.get(), t2.get(), &broken.Bitmap, broken.Params, broken.Progress,
                                    ikrmImage, ikjoConverted),
                 EIKJpegException);
}

// A progressive file may hold a scan in every ten bytes, each a pass over every block of the picture: beyond
// 500 scans the read stops with a message instead of running for minutes.
TEST(JpegFilter, FilesOfTooManyScansAreRefused) {
    // 499 scans is under the limit, so the file still decodes.
    TJpegRead most;
    most.Read(testsupport::JpegOfManyScans(8, 8, 499));
    ASSERT_FALSE(most.Aborting);
    EXPECT_EQ(most.Bitmap.Width(), 8);

    // 4 million pixels and 3,000 scans in 30 KB. Reading the parameters never starts on the scans.
    const std::vector<uint8_t> many = testsupport::JpegOfManyScans(2048, 2048, 3000);
    TJpegRead params;
    params.Read(many, ikrmParamsOnly);
    EXPECT_FALSE(params.Aborting);
    EXPECT_EQ(params.Params.Width, 2048);
    TJpegRead r;
    try {
        r.Read(many);
        // Reaching this line means the limit was not applied.
        FAIL() << "3001 scans were decoded";
    } catch (const EIKJpegException& e) {
        EXPECT_EQ(e.Message(), "The image has more than 500 scans");
    }
    EXPECT_TRUE(r.Aborting);
    // The next read of the same filter is not affected.
    TJpegRead again;
    again.Read(testsupport::JpegOfManyScans(16, 16, 10));
    EXPECT_FALSE(again.Aborting);
    EXPECT_EQ(again.Bitmap.Height(), 16);
}

TEST(JpegFilter, WhatAReadHoldsIsChargedToThePictureBudgetBeforeItIsAllocated) {
    // A 64 x 64 gray picture holds a 24-bit bitmap (64 rows of 192 bytes) and a row of four channels; read
    // progressively, also the library's coefficients of the whole picture (64 blocks of 64 x 16 bits).
    const int64_t bitmap = 64 * 192 + 64 * 4;
    // 64 * 64 * 2 = 8192 bytes, so a progressive read needs 12544 + 8192 = 20736 bytes.
    const int64_t coefficients = 64 * 64 * 2;
    const std::vector<uint8_t> row(64, 90);
    const std::vector<uint8_t> sequential = testsupport::JpegOfRows(64, 64, JCS_GRAYSCALE, 1, row.data(), false);
    const std::vector<uint8_t> progressive = testsupport::JpegOfRows(64, 64, JCS_GRAYSCALE, 1, row.data(), true);
    const struct {
        const std::vector<uint8_t>* file;
        int64_t budget;
        bool reads;
    } cases[] = {{&sequential, bitmap, true},
                 {&sequential, bitmap - 1, false},
                 {&progressive, bitmap + coefficients, true},
                 {&progressive, bitmap + coefficients - 1, false}};
    // Each budget is either exactly what the read holds or one byte less, so the charge must be
    // made in full before anything is allocated.
    for (const auto& c : cases) {
        // The scope sets the budget for the reads inside this iteration only.
        vcl::TImageReadBudgetScope budget(c.budget);
        TJpegRead r;
        std::string message;
        try {
            r.Read(*c.file);
        } catch (const EIKJpegException& e) {
            message = e.Message();
        }
        const std::string name = (c.file == &progressive ? "progressive, budget " : "sequential, budget ") +
                                 std::to_string(c.budget);
        // Going over budget must both raise the abort flag and throw "Image is too large", with no
        // bitmap allocated.
        EXPECT_EQ(r.Aborting.load(), !c.reads) << name;
        EXPECT_EQ(message, c.reads ? "" : "Image is too large") << name;
        EXPECT_EQ(r.Bitmap.Width(), c.reads ? 64 : 0) << name;
    }
}

TEST(JpegFilter, RowsHandedOnWriteWhatTheWholeBitmapWrites) {
    // JPEG to PNM a row at a time (DecodeJpegRows into TIKPnmRowWriter), and PNM to JPEG (TIKPnmRowReader
    // into EncodeJpegRows), against the same through a bitmap of the whole picture: the same bytes, and the
    // same failure for data that ends early; both with the bitmap's B, G, R rows and with the file's R, G, B
    // rows that the library makes and takes itself.
    struct Depth {
        // Depth is the bits per sample and samples per pixel handed to the PNM writer.
        int32_t Bits, Samples;
    };
    // Reference path: decode the whole picture, then write it as PNM at the requested depth; a
    // failed decode writes nothing.
    auto whole = [](const std::vector<uint8_t>& jpeg, Depth d, bool& failed) {
        TJpegRead r;
        r.Read(jpeg);
        failed = r.Aborting;
        r.Params.BitsPerSample = d.Bits;
        r.Params.SamplesPerPixel = d.Samples;
        vcl::TMemoryStream out;
        if (!failed)
            EncodeBitmapToPnm(&out, &r.Bitmap, r.Params, r.Progress);
        return iotest::BytesOf(out);
    };
    // The row sink gets Start once with the size, then either Row with a B, G, R bitmap row or,
    // when TakesRgb is true, RgbRow and RgbRowDone with a buffer the writer owns.
    struct Sink : TIKJpegRowSink {
        vcl::TMemoryStream Out;
        TIOParamsVals* Params = nullptr;
        TIKProgressContext* Progress = nullptr;
        Depth D{};
        bool Rgb = false;
        std::optional<TIKPnmRowWriter> Writer;
        // The writer is created only here, once the size is known; a decode that fails first
        // leaves Writer empty.
        void Start(int32_t width, int32_t height) override {
            Params->BitsPerSample = D.Bits;
            Params->SamplesPerPixel = D.Samples;
            Writer.emplace(&Out, width, ikbf24Bit, height, *Params, *Progress);
        }
        void Row(int32_t, TIKBitmap& row) override { Writer->Row(&row, 0); }
        // The R, G, B path is used only when the test asks for it and the writer supports that
        // output format.
        bool TakesRgb() const override {
            return Rgb && TIKPnmRowWriter::WritesRgb(ikbf24Bit, D.Bits, D.Samples);
        }
        uint8_t* RgbRow(int32_t) override { return Writer->RgbRow(); }
        void RgbRowDone(int32_t) override { Writer->RgbRowDone(); }
    };
    // Row path: decode into the sink and return nothing on failure, so that only the failure flags
    // are compared in that case.
    auto rows = [](const std::vector<uint8_t>& jpeg, Depth d, bool rgb, bool& failed) {
        TIOParamsVals params;
        std::atomic<bool> aborting{false};
        TIKProgressContext progress(aborting);
        Sink sink;
        sink.Params = &params;
        sink.Progress = &progress;
        sink.D = d;
        sink.Rgb = rgb;
        auto s = iotest::StreamOf(jpeg);
        // Unlike DecodeJpegToBitmap, this path has no bitmap and no read mode; rows go straight to
        // the sink.
        DecodeJpegRows(s.get(), params, progress, sink);
        failed = aborting;
        // Flush is called so that rows still buffered in the writer reach Out before its bytes are
        // taken.
        if (sink.Writer)
            sink.Writer->Flush();
        return failed ? std::vector<uint8_t>() : iotest::BytesOf(sink.Out);
    };
    const std::vector<uint8_t> ycc = iotest::ReadFixture("jpeg-ycc.jpg");
    // Every fixture is tried at 24-bit colour, 8-bit gray and 1-bit, each with the R, G, B path
    // off and on.
    for (const char* name : {"jpeg-ycc.jpg", "jpeg-gray.jpg", "jpeg-rgb.jpg", "jpeg-progressive.jpg", "jpeg-cmyk.jpg"})
        for (Depth d : {Depth{8, 3}, Depth{8, 1}, Depth{1, 1}})
            for (bool rgb : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << name << " " << d.Bits << "x" << d.Samples << " rgb " << rgb);
                bool wholeFailed = true, rowsFailed = true;
                const std::vector<uint8_t> jpeg = iotest::ReadFixture(name);
                const std::vector<uint8_t> expected = whole(jpeg, d, wholeFailed);
                ASSERT_FALSE(wholeFailed);
                EXPECT_EQ(rows(jpeg, d, rgb, rowsFailed), expected);
                EXPECT_FALSE(rowsFailed);
            }
    // A cut at 30 bytes stops inside the headers; a cut at half stops inside the scan. Both paths
    // must agree on failure, and where neither fails, on the bytes as well.
    for (size_t cut : {size_t(30), ycc.size() / 2})
        for (bool rgb : {false, true}) {
            bool wholeFailed = false, rowsFailed = false;
            const std::vector<uint8_t> part(ycc.begin(), ycc.begin() + ptrdiff_t(cut));
            const std::vector<uint8_t> expected = whole(part, Depth{8, 3}, wholeFailed);
            const std::vector<uint8_t> got = rows(part, Depth{8, 3}, rgb, rowsFailed);
            EXPECT_EQ(rowsFailed, wholeFailed) << cut;
            if (!wholeFailed) {
                EXPECT_EQ(got, expected) << cut;
            }
        }

    // PNM to JPEG: colour and gray files, full range, a smaller maxval and two-byte samples.
    TIKBitmap picture;
    // This 37 x 23 picture is shared by every PNM built below, so each case converts the same
    // content.
    picture.Allocate(37, 23, ikbf24Bit);
    for (int32_t y = 0; y < 23; ++y)
        for (int32_t x = 0; x < 37 * 3; ++x)
            picture.ScanLine(y)[x] = uint8_t(x * 7 + y * 13 + (x * y) % 29);
    // pnmOf builds a binary PNM whose header includes a comment line, so the reader must skip
    // comments.
    auto pnmOf = [&](const char* magic, int32_t maxval) {
        // P6 files carry three samples per pixel; any other magic is treated as one sample, and
        // gray rows take the first 37 bytes of each bitmap row.
        const int32_t samples = magic[1] == '6' ? 3 : 1;
        std::string header = std::string(magic) + "\n# made here\n37 23\n" + std::to_string(maxval) + "\n";
        std::vector<uint8_t> file(header.begin(), header.end());
        for (int32_t y = 0; y < 23; ++y)
            for (int32_t x = 0; x < 37 * samples; ++x) {
                // Samples are rescaled to maxval. For example, 255 at maxval 100 becomes 100, and
                // at maxval 65535 it becomes 65535.
                const int32_t v = picture.ScanLine(y)[x] * maxval / 255;
                // Above 255, PNM samples take two bytes, high byte first.
                if (maxval > 255)
                    file.push_back(uint8_t(v >> 8));
                file.push_back(uint8_t(v));
            }
        return file;
    };
    for (auto [magic, maxval] : {std::pair{"P6", 255}, std::pair{"P5", 255}, std::pair{"P6", 100},
                                 std::pair{"P6", 65535}, std::pair{"P5", 1000}})
        for (size_t cut : {size_t(0), size_t(500)})
            for (bool rgb : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << magic << " " << maxval << " cut " << cut << " rgb " << rgb);
                std::vector<uint8_t> file = pnmOf(magic, maxval);
                // A cut of 500 bytes ends the pixel data early, so both paths should fail at the
                // same point.
                file.resize(file.size() - cut);
                std::vector<uint8_t> expected;
                bool wholeFailed = false;
                {
                    // TJpegRead is used here only as a holder for a bitmap, parameters and
                    // progress for the PNM decode.
                    TJpegRead w; // its bitmap, parameters and progress
                    auto s = iotest::StreamOf(file);
                    DecodePnmToBitmap(s.get(), &w.Bitmap, w.Params, w.Progress, ikrmImage);
                    wholeFailed = w.Aborting;
                    vcl::TMemoryStream out;
                    if (!wholeFailed)
                        EncodeBitmapToJpeg(&out, &w.Bitmap, w.Params, w.Progress);
                    expected = iotest::BytesOf(out);
                }
                TJpegRead r;
                auto s = iotest::StreamOf(file);
                // The row reader must be opened before Width, Height or Row are valid.
                TIKPnmRowReader reader(s.get());
                ASSERT_TRUE(reader.Open(r.Params, r.Progress));
                // A header that opens but gives no usable width counts as unread, the same as an
                // abort.
                bool unread = r.Aborting || reader.Width() <= 0;
                vcl::TMemoryStream out;
                // The max with 0 keeps the buffer size from going negative when Width is zero or
                // less.
                std::vector<uint8_t> row(size_t(std::max(reader.Width(), 0)) * 3);
                if (!unread)
                    EncodeJpegRows(
                        &out, reader.Width(), reader.Height(), r.Params, r.Progress,
                        [&](int32_t) -> uint8_t* {
                            // Returning nullptr when a row cannot be read tells EncodeJpegRows to
                            // stop; unread records that the data ended early.
                            unread = !reader.Row(row.data(), r.Progress, rgb);
                            return unread ? nullptr : row.data();
                        },
                        rgb);
                // Both paths must fail on the same inputs; the bytes are compared only when
                // neither failed.
                EXPECT_EQ(unread, wholeFailed);
                if (!wholeFailed) {
                    EXPECT_EQ(iotest::BytesOf(out), expected);
                }
            }
    // Other files are left to the whole-picture road, the stream where it was.
    const std::string asciiText = "P3 1 1 255 1 2 3";
    // P3 is the text form of PNM, which the row reader does not take.
    const std::vector<uint8_t> ascii(asciiText.begin(), asciiText.end());
    TJpegRead r;
    auto s = iotest::StreamOf(ascii);
    TIKPnmRowReader reader(s.get());
    // Open refuses the file so that the caller can fall back to the whole-picture path.
    EXPECT_FALSE(reader.Open(r.Params, r.Progress));
    // The refusal leaves the stream at its start, so that fallback read begins from the first
    // byte.
    EXPECT_EQ(s->GetPosition(), 0);
}
