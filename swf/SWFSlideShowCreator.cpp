/*
 * Builds slide-show movies on a TFlashMovie. CreateMovie or CreateMovieByFrameTime must run first;
 * it replaces any earlier movie and resets the counters. Each AddImage overload reads the pixels
 * into a TBMPReader. AddImageFrom then checks the frame and size limits, packs the image, fills a
 * full-size rectangle with it and emits one frame for each placement. FFrameTotal counts frames
 * across all images, so the 65535 cap applies to the whole movie. Every call other than the
 * constructors and Clear throws while no movie exists.
 */
#include "swf/SWFSlideShowCreator.h"

#include "platform/vcl/Bitmap.h"
#include "platform/vcl/BmpFormat.h"
#include "platform/vcl/Exceptions.h"
#include "swf/FlashObjects.h"

#include <algorithm>

namespace swf {

TSWFSlideShowCreator::TSWFSlideShowCreator(vcl::TComponent* owner) : vcl::TComponent(owner) {}

TSWFSlideShowCreator::~TSWFSlideShowCreator() = default;

void TSWFSlideShowCreator::Clear() {
    FMovie.reset();
    FImageCount = 0;
    FFrameTotal = 0;
}

void TSWFSlideShowCreator::CreateMovie(int32_t height, int32_t width, int32_t rate) {
    // The rate is stored in 8.8 fixed point: 1..255 frames per second.
    if (rate <= 0 || rate > 255)
        throw vcl::ERangeError("The frame rate must lie between 1 and 255 frames per second");
    if (width <= 0 || height <= 0)
        throw vcl::ERangeError("The movie must be at least one pixel wide and high");
    auto movie = std::make_unique<TFlashMovie>(0, 0, width, height, double(rate), true);
    movie->SetCompressed(true);
    movie->SetVersion(6);
    // Clear runs only after the checks pass and the new movie is built, so a refused argument
    // leaves the old movie, counters and rate as they were.
    Clear();
    FFrameRate = rate;
    // Integer division: a rate of 30 gives 33 ms, and FramesFor divides by that value.
    FMsPerFrame = 1000 / rate;
    FMovie = std::move(movie);
}

void TSWFSlideShowCreator::CreateMovieByFrameTime(int32_t height, int32_t width, int32_t msPerFrame) {
    if (msPerFrame < 4 || msPerFrame > 256000)
        throw vcl::ERangeError("The frame time must lie between 4 ms and 256 s");
    if (width <= 0 || height <= 0)
        throw vcl::ERangeError("The movie must be at least one pixel wide and high");
    auto movie = std::make_unique<TFlashMovie>(0, 0, width, height, 1000.0 / double(msPerFrame), true);
    movie->SetCompressed(true);
    movie->SetVersion(6);
    Clear();
    // Whole frames a second, rounded down: 300 ms gives 3, while 2000 ms gives 0 and is raised to
    // 1.
    FFrameRate = std::max(1, 1000 / msPerFrame);
    FMsPerFrame = msPerFrame;
    FMovie = std::move(movie);
}

int32_t TSWFSlideShowCreator::FramesFor(int32_t delayMs) const {
    // d is at least one frame time, so a zero, negative or short delay still yields one frame.
    // With 50 ms frames, 120 ms gives 120 / 50 = 2 frames and 30 ms gives 50 / 50 = 1.
    int32_t d = std::max({delayMs, FMsPerFrame, 1});
    return std::max(d / FMsPerFrame, 1);
}

void TSWFSlideShowCreator::AddImageFrom(TBMPReader&& pixels, int32_t delayMs) {
    const int32_t n = FramesFor(delayMs);
    // Each image takes n frames, as many as its display time covers; a movie holds at most 65535. Refuse
    // before anything is added.
    if (int64_t(FFrameTotal) + n > 0xFFFF)
        throw vcl::ERangeError("The movie would have more than 65535 frames");
    // Checked before AddImage, like the frame cap, so a refused image adds no character to the
    // movie.
    if (pixels.GetWidth() > SWFMaxBitmapSide || pixels.GetHeight() > SWFMaxBitmapSide)
        throw vcl::EInvalidGraphic("The image is too large for a SWF bitmap (at most 65535 pixels a side)");
    TFlashImage* image = FMovie->AddImage();
    ++FImageCount;
    image->TakeReader(std::move(pixels));
    // Pack compresses the pixels now and frees them, so each image is held once, compressed, until
    // the movie is written.
    image->Pack();
    TFlashShape* shape = FMovie->AddRectangle(0, 0, image->GetWidth(), image->GetHeight());
    // The fill is placed at depth 2, the same depth every frame below places the shape at.
    shape->AddImageFill(image, 2, 1.0, 1.0);
    // The image fades in from half transparency (alpha add -128) to opaque over its n frames; an image of one
    // frame is shown opaque at once.
    for (int32_t i = n - 1; i >= 0; --i) {
        TFlashPlaceObject* place = FMovie->PlaceObject(shape, 2);
        // The alpha add runs from -128 up to 0. For n = 3, i = 2 gives -128, i = 1 gives
        // -RoundToEven(0.5 × 128) = -64, and i = 0 gives 0.
        place->GetColorTransform().SetAlphaAdd(n > 1 ? -RoundToEven(double(i) / double(n - 1) * 128.0) : 0);
        // The first placement puts the shape at depth 2; the later ones set the move flag, so they
        // change the object already at that depth.
        if (i < n - 1)
            place->SetMove(true);
        FMovie->ShowFrame(1);
    }
    FFrameTotal += n;
}

void TSWFSlideShowCreator::AddImage(vcl::TBitmap* bitmap, int32_t delayMs) {
    if (!FMovie)
        throw vcl::Exception("CreateMovie must be called before adding image!");
    if (!bitmap || bitmap->GetEmpty())
        throw vcl::EInvalidGraphic("Cannot add an empty bitmap to the movie");
    // The handle is only read through the HBITMAP overload, so the bitmap stays the caller's.
    AddImage(bitmap->GetHandle(), delayMs);
}

void TSWFSlideShowCreator::AddImage(win::HBITMAP bitmap, int32_t delayMs) {
    if (!FMovie)
        throw vcl::Exception("CreateMovie must be called before adding image!");
    // The pixels are read before the movie changes, so a bad bitmap leaves it as it was.
    TBMPReader pixels;
    // LoadFromHandle can throw; nothing has touched the movie yet at this point.
    pixels.LoadFromHandle(bitmap);
    AddImageFrom(std::move(pixels), delayMs);
}

void TSWFSlideShowCreator::AddImage(const vcl::TDibFormat& format, const uint8_t* bits, int32_t delayMs) {
    if (!FMovie)
        throw vcl::Exception("CreateMovie must be called before adding image!");
    TBMPReader pixels;
    pixels.LoadFromDib(format, bits);
    AddImageFrom(std::move(pixels), delayMs);
}

void TSWFSlideShowCreator::MakeStream() {
    if (!FMovie)
        throw vcl::Exception("CreateMovie must be called before calling MakeStream!");
    // The movie renders itself; the creator only guards that one exists.
    FMovie->MakeStream();
}

bool TSWFSlideShowCreator::SaveToFile(const std::string& fileName) {
    if (!FMovie)
        throw vcl::Exception("CreateMovie must be called before calling SaveToFile!");
    // This returns true whenever SaveToFile returns; a failure reaches the caller as an exception.
    FMovie->SaveToFile(fileName);
    return true;
}

} // namespace swf
