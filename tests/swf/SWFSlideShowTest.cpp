/*
 * Tests the slide-show creator end to end: a movie is set up with CreateMovie or
 * CreateMovieByFrameTime, 8-bit images are added with display times, MakeStream renders the movie,
 * and the result is saved. The tests check the exact compressed output, how display times become
 * frames and fade-in placements, and the range errors that leave the creator unchanged. They also
 * cover saving a movie whose stream is stale, adding editor bitmaps, and ownership by a component.
 * CreateMovie must come first: AddImage, MakeStream and SaveToFile all throw before it.
 */
#include "SwfTestUtil.h"

#include "platform/vcl/Bitmap.h"
#include "platform/vcl/BmpFormat.h"
#include "platform/vcl/Exceptions.h"
#include "swf/FlashObjects.h"
#include "swf/SWFObjects.h"
#include "swf/SWFSlideShowCreator.h"
#include "swf/SWFZlib.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <zlib.h>

using namespace swf;
using namespace swftest;

namespace {

// Builds an 8-bit palette format with every one of the 256 entries derived from its index and
// masked to 24 bits, so tests only set the entries they care about.
vcl::TDibFormat Format8(int32_t width, int32_t height) {
    vcl::TDibFormat f;
    f.Width = width;
    f.Height = height;
    f.BitCount = 8;
    f.Colors.resize(256);
    for (int i = 0; i < 256; ++i)
        f.Colors[size_t(i)] = uint32_t(i) * 0x010203u & 0xFFFFFF;
    return f;
}

// Compresses at the library's own bitmap level, so the expected pixel block matches byte for byte;
// the buffer starts at zlib's worst case and is cut to the real size.
Bytes Deflate(const Bytes& data) {
    uLongf size = compressBound(uLong(data.size()));
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), uLong(data.size()), SWFBitmapDeflateLevel), Z_OK);
    out.resize(size);
    return out;
}

// Writes the movie as it stands; callers run MakeStream first when they want a rendered body.
Bytes SaveBytes(TSWFSlideShowCreator& creator) {
    vcl::TMemoryStream out;
    creator.GetMovie()->SaveToStream(&out);
    return StreamBytes(out);
}

} // namespace

TEST(SWFSlideShow, WorkedExample) {
    TSWFSlideShowCreator creator;
    creator.CreateMovie(1, 2, 10);
    vcl::TDibFormat f = Format8(2, 1);
    f.Colors[0] = 0x112233;
    f.Colors[1] = 0x445566;
    // Two pixels take four bytes: each row of indices is padded to four bytes, as the expected
    // pixel data shows.
    const uint8_t bits[4] = {0, 1, 0, 0};
    creator.AddImage(f, bits, 100);
    creator.MakeStream();
    Bytes file = SaveBytes(creator);

    // The two palette entries set above, three bytes each, followed by the padded row.
    Bytes zpixels = Deflate({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x00, 0x01, 0x00, 0x00});
    const uint32_t z = uint32_t(zpixels.size());
    Bytes expected;
    Append(expected, {0x38, 0x05, 0x00, 0x0A, 0x00, 0x00, 0x0A, 0x01, 0x00});
    // The length byte covers the eight bytes listed after it plus the z compressed bytes.
    Append(expected, {0x3F, 0x05, uint8_t(8 + z), 0, 0, 0, 0x01, 0x00, 0x03, 0x02, 0x00, 0x01, 0x00, 0x01});
    Append(expected, zpixels);
    Append(expected,
           {0x9E, 0x05, 0x02, 0x00, 0x38, 0x05, 0x00, 0x0A, 0x00, 0x01, 0x40, 0x01, 0x00, 0xD9, 0x40, 0x00,
            0x05, 0x00, 0x00, 0x04, 0xBB, 0x00, 0x10, 0x13, 0xA8, 0xA3, 0x45, 0x4D, 0x4B, 0x1A, 0x36, 0x00});
    // 100 ms at 10 frames a second: one frame, the image placed opaque.
    Append(expected, {0x86, 0x06, 0x0A, 0x02, 0x00, 0x02, 0x00, 0x80});
    Append(expected, {0x40, 0x00, 0x00, 0x00});

    ASSERT_GT(file.size(), 8u);
    EXPECT_EQ(Hex(Bytes(file.begin(), file.begin() + 4)), "43 57 53 06");
    // Little-endian length; the top byte is widened first so shifting it by 24 cannot reach an
    // int's sign bit.
    uint32_t length = file[4] | (file[5] << 8) | (file[6] << 16) | (uint32_t(file[7]) << 24);
    // The 8 header bytes plus 9 + 14 + 32 + 8 + 4 = 67 fixed body bytes give 75, then z for the
    // pixels.
    EXPECT_EQ(length, 75 + z);
    EXPECT_EQ(Hex(Inflate(file.data() + 8, file.size() - 8)), Hex(expected));
}

TEST(SWFSlideShow, FramesAndFades) {
    TSWFSlideShowCreator creator;
    creator.CreateMovie(10, 10, 10);
    EXPECT_EQ(creator.GetMsPerFrame(), 100);
    struct {
        int delay, frames;
    } cases[] = {{100, 1}, {250, 2}, {40, 1}, {0, 1}, {-5, 1}, {1000, 10}};
    for (auto c : cases)
        EXPECT_EQ(creator.FramesFor(c.delay), c.frames) << c.delay;

    creator.CreateMovie(1, 2, 3);
    // 1000 / 3 is truncated to 333 ms.
    EXPECT_EQ(creator.GetMsPerFrame(), 333);
    vcl::TDibFormat f = Format8(2, 1);
    const uint8_t bits[4] = {0, 1, 0, 0};
    // 1000 ms at 333 ms a frame covers 3 frames; the 1 ms image gets the minimum of one.
    creator.AddImage(f, bits, 1000);
    creator.AddImage(f, bits, 1);
    TFlashMovie* movie = creator.GetMovie();
    std::vector<int32_t> alphaAdds;
    std::vector<bool> moves;
    std::vector<uint16_t> characters;
    for (auto& o : movie->GetObjects())
        if (auto* p = dynamic_cast<TFlashPlaceObject*>(o.get())) {
            alphaAdds.push_back(p->GetColorTransform().GetAlphaAdd());
            moves.push_back(p->GetTag().GetMove());
            characters.push_back(p->GetCharacterID());
        }
    // Each image takes the frames its display time covers (3, then 1), fading in over them.
    EXPECT_EQ(alphaAdds, (std::vector<int32_t>{-128, -64, 0, 0}));
    // Each image is first placed fresh, and the later frames of the same image move it.
    EXPECT_EQ(moves, (std::vector<bool>{false, true, true, false}));
    // The second image has character 3, and 4 is placed for it, so each placement uses the
    // character after its image's ID.
    EXPECT_EQ(characters, (std::vector<uint16_t>{2, 2, 2, 4}));
    EXPECT_EQ(creator.GetImageCount(), 2);
    EXPECT_EQ(movie->GetImageList()[1]->GetCharacterID(), 3);
    creator.MakeStream();
    // 3 + 1 frames.
    EXPECT_EQ(movie->GetFrameCount(), 4);
}

TEST(SWFSlideShow, CallsBeforeCreateMovieAndBadRates) {
    TSWFSlideShowCreator creator;
    vcl::TDibFormat f = Format8(2, 1);
    const uint8_t bits[4] = {};
    // The message is checked inside, then rethrown so EXPECT_THROW still sees the exception type.
    EXPECT_THROW(
        {
            try {
                creator.AddImage(f, bits, 10);
            } catch (const vcl::Exception& e) {
                EXPECT_EQ(e.Message(), "CreateMovie must be called before adding image!");
                throw;
            }
        },
        vcl::Exception);
    EXPECT_THROW(creator.MakeStream(), vcl::Exception);
    EXPECT_THROW(creator.SaveToFile("unused.swf"), vcl::Exception);
    creator.CreateMovie(5, 5, 12);
    creator.AddImage(f, bits, 10);
    // Rates the 8.8 field cannot hold are refused before anything changes.
    for (int rate : {0, -3, 256, 1001}) {
        EXPECT_THROW(creator.CreateMovie(5, 5, rate), vcl::ERangeError) << rate;
        // A refused rate changes neither the rate nor the images already added.
        EXPECT_EQ(creator.GetFrameRate(), 12);
        EXPECT_EQ(creator.GetImageCount(), 1);
    }
    creator.CreateMovie(5, 5, 255);
    // 255 is accepted: 1000 / 255 truncates to 3 ms. A successful CreateMovie starts over with no
    // images.
    EXPECT_EQ(creator.GetMsPerFrame(), 3);
    EXPECT_EQ(creator.GetImageCount(), 0);
}

TEST(SWFSlideShow, TooManyFramesAreRefusedBeforeAnythingIsAdded) {
    TSWFSlideShowCreator creator;
    creator.CreateMovie(5, 5, 250);
    vcl::TDibFormat f = Format8(2, 1);
    const uint8_t bits[4] = {};
    // 4 ms a frame: 300 seconds would need 75000 frames.
    EXPECT_THROW(creator.AddImage(f, bits, 300000), vcl::ERangeError);
    // The refusal comes before any object is added, so the movie stays empty.
    EXPECT_EQ(creator.GetImageCount(), 0);
    EXPECT_TRUE(creator.GetMovie()->GetObjects().empty());
}

// A movie made from its frame time holds the rate 1000 / time in 8.8 fixed point (in 1/256 of a frame a
// second), and images whose times are multiples of it take exactly that many frames.
TEST(SWFSlideShow, AFrameTimeGivesTheFixedPointRate) {
    struct Case {
        int32_t Ms;
        double Rate; // the stored 8.8 value / 256
        int32_t Whole;
    };
    for (const Case& c : {Case{100, 10.0, 10}, Case{40, 25.0, 25}, Case{4, 250.0, 250}, Case{500, 2.0, 2},
                          Case{2000, 0.5, 1}, Case{256000, 1.0 / 256, 1}, Case{30, 8533.0 / 256, 33}}) {
        SCOPED_TRACE(c.Ms);
        TSWFSlideShowCreator creator;
        creator.CreateMovieByFrameTime(4, 6, c.Ms);
        EXPECT_EQ(creator.GetMovie()->GetFrameRate(), c.Rate);
        EXPECT_EQ(creator.GetFrameRate(), c.Whole);
        EXPECT_EQ(creator.GetMsPerFrame(), c.Ms);
        for (int32_t n : {1, 3, 7})
            EXPECT_EQ(creator.FramesFor(n * c.Ms), n);
    }
    TSWFSlideShowCreator creator;
    for (int32_t ms : {3, 0, -10, 256001})
        EXPECT_THROW(creator.CreateMovieByFrameTime(4, 6, ms), vcl::ERangeError) << ms;
    // Failed calls leave no movie behind.
    EXPECT_EQ(creator.GetMovie(), nullptr);
}

TEST(SWFSlideShow, SaveRendersAStaleMovie) {
    auto path =
        std::filesystem::temp_directory_path() / ("swf-slides-" + std::to_string(::getpid()) + ".swf");
    TSWFSlideShowCreator creator;
    creator.CreateMovie(1, 2, 10);
    vcl::TDibFormat f = Format8(2, 1);
    const uint8_t bits[4] = {0, 1, 0, 0};
    creator.AddImage(f, bits, 100);
    // No MakeStream: the save renders the movie instead of writing an empty body.
    EXPECT_TRUE(creator.SaveToFile(path.string()));
    vcl::TMemoryStream saved;
    saved.LoadFromFile(path.string());
    Bytes first = StreamBytes(saved);
    Bytes body = Inflate(first.data() + 8, first.size() - 8);
    // For this movie size, body[7] is the low byte of the frame count, so one 100 ms image gives
    // 1.
    EXPECT_EQ(body[7], 1);
    // Adding after MakeStream makes the stream stale again.
    creator.MakeStream();
    creator.AddImage(f, bits, 100);
    creator.SaveToFile(path.string());
    saved.LoadFromFile(path.string());
    Bytes second = StreamBytes(saved);
    body = Inflate(second.data() + 8, second.size() - 8);
    // The second image added after MakeStream brings the count to 2.
    EXPECT_EQ(body[7], 2);
    std::filesystem::remove(path);
}

TEST(SWFSlideShow, TakesTheEditorsBitmaps) {
    vcl::TBitmap bitmap;
    bitmap.SetPixelFormat(vcl::pf8bit);
    bitmap.SetSize(5, 3);
    static_cast<uint8_t*>(bitmap.ScanLine(0))[0] = 1;
    TSWFSlideShowCreator creator;
    creator.CreateMovie(3, 5, 20);
    creator.AddImage(&bitmap, 100);
    TFlashImage* image = creator.GetMovie()->GetImageList()[0];
    EXPECT_EQ(image->GetWidth(), 5);
    EXPECT_EQ(image->GetHeight(), 3);
    EXPECT_EQ(image->GetFormat(), ifColorMapped8);
    TFlashShape* shape = creator.GetMovie()->GetShapeList()[0];
    // Bounds are in twips, 20 to a pixel: 5 × 20 = 100 wide, 3 × 20 = 60 high.
    EXPECT_EQ(shape->GetBounds().ToTRect(), (win::TRect{0, 0, 100, 60}));
    // The bitmap stays the caller's and unchanged.
    EXPECT_EQ(static_cast<uint8_t*>(bitmap.ScanLine(0))[0], 1);
    vcl::TBitmap empty;
    // A bitmap with no size is refused as an invalid graphic.
    EXPECT_THROW(creator.AddImage(&empty, 100), vcl::EInvalidGraphic);
}

TEST(SWFSlideShow, OwnedByAComponent) {
    vcl::TComponent owner(nullptr);
    // Not deleted here: the owner holds the creator.
    auto* creator = new TSWFSlideShowCreator(&owner);
    creator->CreateMovie(2, 2, 10);
    EXPECT_EQ(owner.GetComponentCount(), 1);
    EXPECT_EQ(owner.GetComponent(0), creator);
    // The owner frees the creator and its movie.
}
