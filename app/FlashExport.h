// The Flash movie export (ecSaveAsFlash): the document as a slide show of the screens the GIF shows, one image
// for each frame that draws something, written by the SWF writer; then the HTML that embeds the movie.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vcl {
class TBitmap;
class TSaveDialog;
} // namespace vcl
namespace gif {
class TGifDocument;
class TGifFrame;
} // namespace gif

namespace app {

// The movie writer the export feeds: the SWF writer's slide show in the program; tests record the calls.
class TFlashSlideShow {
public:
    virtual ~TFlashSlideShow() = default;
    // The movie's frame time in milliseconds (its rate is 1000 / msPerFrame frames a second).
    virtual void CreateMovie(int32_t height, int32_t width, int32_t msPerFrame) = 0;
    // The bitmap stays the caller's.
    virtual void AddImage(vcl::TBitmap* bitmap, int32_t delayMs) = 0;
    virtual void MakeStream() = 0;
    virtual void SaveToFile(const std::string& fileName) = 0;
};
using TFlashSlideShowFactory = std::function<std::unique_ptr<TFlashSlideShow>()>;
// Replaces the writer the export makes; nullptr puts the SWF writer back.
void SetFlashSlideShowFactory(TFlashSlideShowFactory factory);

// The movie's frame time in milliseconds: the largest that divides every image's time (FlashImageDelayMs of
// each frame that is not empty) and gives a rate SWF's 8.8 fixed point holds exactly, so that every picture
// lasts its delay; 1 s when there is no image. Should that make more than 65535 movie frames, the shortest
// time that divides every image's time and keeps within them (its rate rounded to a 256th of a frame a
// second).
int32_t FlashFrameTime(gif::TGifDocument* document);
// How long the frame shows: the delay of its last graphic control extension (none: 0, and 0 counts as 4),
// x 10 ms.
int32_t FlashImageDelayMs(gif::TGifFrame* frame);

// Writes the movie: the logical screen after each frame that is not empty, as the GIF shows it over its
// background colour, for that frame's time.
void WriteFlashMovie(gif::TGifDocument* document, const std::string& fileName);

// Sets one status bar panel's text.
using TFlashStatusProc = std::function<void(const std::string& text, int32_t panel)>;

// The command: asks for the movie's file in dialog (filter "Macromedia Flash|*.swf", the document's name with
// ".swf"; a name of another format, a picture's or the document's own, is refused as AskSaveFileName does),
// normalises the document, writes the movie and shows the HTML for it. Whatever happens, the
// dialog gets its filter, default extension and an empty file name back and the status panels 1 and 2 are
// cleared; the writer's exceptions pass on. True when a movie was written.
bool ExportToFlash(vcl::TSaveDialog* dialog, gif::TGifDocument* document, const std::string& documentFileName,
                   const TFlashStatusProc& status);

} // namespace app
