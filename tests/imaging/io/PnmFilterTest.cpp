/*
 * Checks the PNM reader and writer. It covers token scanning with comments, format detection that
 * puts the stream back where it was, sample scaling for every maxval, P6 round trips row by row,
 * and the binary forms written for one-bit, gray and colour output. DecodePnm wraps a byte vector
 * in a read-only stream and decodes it into a TRun; each test then reads that run's bitmap,
 * parameters, progress reports and failure state. Binary builds a header followed by raw sample
 * bytes.
 */
#include "imaging/io/PnmFilter.h"

#include "Formats2TestUtil.h"

#include <gtest/gtest.h>

using namespace imaging;
using namespace formats2test;

namespace {

void DecodePnm(TRun& run, const Bytes& data, TIKReadMode mode = ikrmImage) {
    vcl::TReadOnlyMemoryStream stream(data.data(), int64_t(data.size()));
    DecodePnmToBitmap(&stream, &run.Bitmap, run.Params, run.Progress, mode);
}

Bytes Binary(const std::string& header, std::initializer_list<int> samples) {
    Bytes b = ToBytes(header);
    Append(b, samples);
    return b;
}

} // namespace

TEST(PnmFilter, TokensAndComments) {
    // Two leading spaces come before P6, whose line feed sits at index 4; the comment is ended by
    // a carriage return.
    const Bytes data = ToBytes("  P6\n#   a comment  \r12x");
    vcl::TReadOnlyMemoryStream stream(data.data(), int64_t(data.size()));
    EXPECT_EQ(ReadPnmToken(&stream), "P6");
    EXPECT_EQ(stream.GetPosition(), 5); // the line feed that ended the token is consumed
    // Spaces after the # and before the carriage return are dropped, leaving the # joined to the
    // text.
    EXPECT_EQ(ReadPnmToken(&stream), "#a comment");
    EXPECT_EQ(ReadPnmToken(&stream), "12x");
    // At the end of the stream the result is an empty token, not an error.
    EXPECT_EQ(ReadPnmToken(&stream), "");
}

TEST(PnmFilter, ContentTest) {
    // Each rejected text breaks one rule: unknown or lowercase magic, a word or zero as width, a
    // header cut short, or no magic at all.
    struct {
        const char* text;
        bool pnm;
    } cases[] = {{"P5 3 2 255 ", true},
                 {"# c\nP1\n# c\n4 4\n", true},
                 {"P7 3 2 255", false},
                 {"p5 3 2 255", false},
                 {"P5 width 2 255", false},
                 {"P5 0 2 255", false},
                 {"P3 3", false},
                 {"", false},
                 {"# only\n# comments\n", false}};
    for (const auto& c : cases) {
        const Bytes data = ToBytes(c.text);
        vcl::TReadOnlyMemoryStream stream(data.data(), int64_t(data.size()));
        // The position is set explicitly, so the later check of 0 shows that IsPnmStream restored
        // it.
        stream.SetPosition(0);
        EXPECT_EQ(IsPnmStream(&stream), c.pnm) << c.text;
        EXPECT_EQ(stream.GetPosition(), 0) << c.text;
    }
}

TEST(PnmFilter, AsciiBitmapWithCommentsReadsWhiteBlackWhite) {
    TRun run;
    // In P1, 1 is black and 0 white; the comment among the data values is skipped and, unlike the
    // header comment, not collected.
    DecodePnm(run, ToBytes("P1\n# made by hand\n3 1\n0 1\n# inside the data\n0\n"));
    ASSERT_FALSE(run.Failed());
    EXPECT_EQ(run.Bitmap.PixelFormat(), ikbf1Bit);
    EXPECT_EQ(Rgb(run.Bitmap, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(Rgb(run.Bitmap, 1, 0), 0u);
    EXPECT_EQ(Rgb(run.Bitmap, 2, 0), 0xFFFFFFu);
    EXPECT_EQ(run.Params.PnmComments, std::vector<std::string>{"made by hand"});
    EXPECT_EQ(run.Params.BitsPerSample, 1);
    EXPECT_EQ(run.Params.SamplesPerPixel, 1);
    EXPECT_EQ(run.Params.DpiX, IKDefaultDpiX);
}

TEST(PnmFilter, SamplesScaleByMaxval) {
    // Samples scale as value * 255 / maxval, truncated: 50 of 100 gives 127 (0x7F), 1 of 100 gives
    // 2 and 5 of 15 gives 85 (0x55). Values above maxval clamp to 255. A maxval above 255 takes
    // two big-endian bytes per sample, so 0x03E7 = 999 of 1000 gives 254 (0xFE).
    struct {
        const char* name;
        Bytes data;
        uint32_t expected[3];
    } cases[] = {
        {"P5 maxval 100", Binary("P5 3 1 100\n", {0, 100, 50}), {0, 0xFFFFFF, 0x7F7F7F}},
        {"P5 above maxval clamps", Binary("P5 3 1 100\n", {101, 255, 1}), {0xFFFFFF, 0xFFFFFF, 0x020202}},
        {"P6 maxval 15", Binary("P6 1 1 15\n", {15, 0, 5}), {0xFF0055, 0, 0}},
        {"P2 maxval 1023", ToBytes("P2 2 1 1023 1023 511"), {0xFFFFFF, 0x7F7F7F, 0}},
        {"P3", ToBytes("P3 1 1 255 10 20 30"), {0x0A141E, 0, 0}},
        {"P5 two-byte samples", Binary("P5 2 1 65535\n", {0xFF, 0xFF, 0x80, 0x00}), {0xFFFFFF, 0x7F7F7F, 0}},
        {"P6 two-byte samples", Binary("P6 1 1 1000\n", {0x03, 0xE8, 0, 0, 0x01, 0xF4}), {0xFF007F, 0, 0}},
        {"P5 two-byte above maxval clamps",
         Binary("P5 3 1 1000\n", {0x07, 0xD0, 0xFF, 0xFF, 0x03, 0xE7}),
         {0xFFFFFF, 0xFFFFFF, 0xFEFEFE}},
        {"P5 full range", Binary("P5 3 1 255\n", {0, 128, 255}), {0, 0x808080, 0xFFFFFF}},
    };
    for (auto& c : cases) {
        TRun run;
        DecodePnm(run, c.data);
        ASSERT_FALSE(run.Failed()) << c.name;
        EXPECT_EQ(run.Bitmap.PixelFormat(), ikbf24Bit) << c.name;
        for (int32_t x = 0; x < run.Bitmap.Width(); ++x)
            EXPECT_EQ(Rgb(run.Bitmap, x, 0), c.expected[x]) << c.name << " pixel " << x;
    }
}

TEST(PnmFilter, FullRangeColourRowsRoundTrip) {
    // An odd-sized image of varied pixels written as P6 reads back unchanged, row by row: rows of several
    // groups of four pixels and a rest, a file larger than the reader's first 4 KB block.
    const int32_t w = 13, h = 120;
    std::vector<uint32_t> pixels;
    for (int32_t i = 0; i < w * h; ++i)
        pixels.push_back((uint32_t(i) * 0x0B0D11u ^ 0xA05000u) & 0xFFFFFFu);
    TRun run;
    Fill24(run.Bitmap, w, h, pixels);
    run.Params.BitsPerSample = 8;
    run.Params.SamplesPerPixel = 3;
    vcl::TMemoryStream out;
    EncodeBitmapToPnm(&out, &run.Bitmap, run.Params, run.Progress);
    const Bytes file = StreamBytes(out);
    const Bytes header = ToBytes("P6 13 120 255\n");
    // Rows are not padded: the file is the header plus exactly three bytes per pixel.
    ASSERT_EQ(file.size(), header.size() + size_t(w * h * 3));
    // The file holds red, green, blue.
    EXPECT_EQ(file[header.size()], uint8_t(pixels[0] >> 16));
    // pixels[0] >> 16 is the red of a 0xRRGGBB value and its low byte the blue.
    EXPECT_EQ(file[header.size() + 2], uint8_t(pixels[0]));
    TRun back;
    DecodePnm(back, file);
    ASSERT_FALSE(back.Failed());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            EXPECT_EQ(Rgb(back.Bitmap, x, y), pixels[size_t(y * w + x)]) << x << "," << y;
}

TEST(PnmFilter, BadHeadersAndShortDataFail) {
    const char* cases[] = {
        "P5 width 2 255\n",           // a word where the width stands
        "P5 0 2 255\n",               // empty image
        "P5 2 2 0\n\0\0\0\0",         // maxval 0
        "P5 2 2 70000\n",             // maxval beyond two-byte samples
        "P9 2 2 255\n",               // unknown magic
        "# only a comment\n",         // no magic
        "",                           // nothing
        "P5 2 2 255\n\1\2\3",         // one sample short
        "P2 2 2 255 1 2 3",           // one ASCII sample short
        "P1 3 1 0 1",                 // one ASCII bit short
        "P6 60000 60000 255\n\1\2\3", // a huge header over a few bytes
    };
    // Each case must be reported through Failed(), not by a crash; the last claims 60000 x 60000
    // pixels over three data bytes.
    for (const char* text : cases) {
        TRun run;
        DecodePnm(run, ToBytes(text));
        EXPECT_TRUE(run.Failed()) << text;
    }
}

TEST(PnmFilter, ParamsOnlyReadsTheHeader) {
    TRun run;
    // Only the header is present, which is enough when no pixels are asked for.
    DecodePnm(run, ToBytes("P6 640 480 255\n"), ikrmParamsOnly);
    EXPECT_FALSE(run.Failed());
    EXPECT_EQ(run.Params.Width, 640);
    EXPECT_EQ(run.Params.Height, 480);
    EXPECT_EQ(run.Params.SamplesPerPixel, 3);
    EXPECT_EQ(run.Bitmap.Width(), 0);
}

TEST(PnmFilter, ProgressPerRow) {
    TRun run;
    DecodePnm(run, Binary("P5 1 4 255\n", {1, 2, 3, 4}));
    // One report per row, as a percentage of the four rows.
    EXPECT_EQ(run.Reports, (std::vector<int32_t>{25, 50, 75, 100}));
}

TEST(PnmFilter, WritesBinaryForms) {
    // A one-bit image becomes P4 with black stored as 1; comments go between magic and size.
    TRun run;
    run.Bitmap.Allocate(3, 1, ikbf1Bit);
    run.Bitmap.ScanLine(0)[0] = 0xA0; // white, black, white
    run.Params.PnmComments = {"first", "second"};
    vcl::TMemoryStream out;
    EncodeBitmapToPnm(&out, &run.Bitmap, run.Params, run.Progress);
    // The header is matched byte for byte, spacing included, so any change in the writer's layout
    // shows here.
    Bytes expected = ToBytes("P4 \n# first\n\n# second\n3 1\n");
    // 0x5F is the bitmap byte 0xA0 with every bit inverted: black becomes 1, and the five padding
    // bits become 1 as well.
    expected.push_back(0x5F);
    EXPECT_EQ(StreamBytes(out), expected);

    // Reading it back gives the image and the comments.
    TRun back;
    DecodePnm(back, StreamBytes(out));
    ASSERT_FALSE(back.Failed());
    EXPECT_EQ(back.Params.PnmComments, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(Rgb(back.Bitmap, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(Rgb(back.Bitmap, 1, 0), 0u);

    // 24-bit pixels: P5 gray with 8 x 1 samples, P6 with 8 x 3 (also for gray content).
    TRun color;
    color.Bitmap.Allocate(2, 1, ikbf24Bit);
    uint8_t* row = color.Bitmap.ScanLine(0);
    const uint8_t pixels[6] = {30, 20, 10, 255, 255, 255}; // B, G, R
    std::copy(pixels, pixels + 6, row);
    color.Params.BitsPerSample = 8;
    color.Params.SamplesPerPixel = 1;
    vcl::TMemoryStream gray;
    EncodeBitmapToPnm(&gray, &color.Bitmap, color.Params, color.Progress);
    Bytes grayExpected = ToBytes("P5 2 1 255\n");
    // Gray is (R * 21 + G * 71 + B * 8) / 100 in integers: (210 + 1420 + 240) / 100 = 18, while
    // white stays 255.
    Append(grayExpected, {(10 * 21 + 20 * 71 + 30 * 8) / 100, 255});
    EXPECT_EQ(StreamBytes(gray), grayExpected);
    color.Params.SamplesPerPixel = 3;
    vcl::TMemoryStream rgb;
    EncodeBitmapToPnm(&rgb, &color.Bitmap, color.Params, color.Progress);
    Bytes rgbExpected = ToBytes("P6 2 1 255\n");
    // The file stores red first, the reverse of the bitmap's byte order.
    Append(rgbExpected, {10, 20, 30, 255, 255, 255});
    EXPECT_EQ(StreamBytes(rgb), rgbExpected);

    // A colour image asked for as a bitmap is thresholded into P4.
    color.Params.BitsPerSample = 1;
    color.Params.SamplesPerPixel = 1;
    vcl::TMemoryStream bits;
    EncodeBitmapToPnm(&bits, &color.Bitmap, color.Params, color.Progress);
    Bytes bitsExpected = ToBytes("P4 2 1\n");
    bitsExpected.push_back(0x80); // dark first pixel black, white second
    EXPECT_EQ(StreamBytes(bits), bitsExpected);
    EXPECT_FALSE(color.Failed());
}
