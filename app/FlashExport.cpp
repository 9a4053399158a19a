// The Flash movie export.
#include "app/FlashExport.h"

#include "app/GifMainForm.h"
#include "app/GifRoutines.h"
#include "app/SwfHtmlForm.h"
#include "gif/GifCompose.h"
#include "gif/GifDocument.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/CommonDialogs.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/user/User.h"
#include "swf/SWFSlideShowCreator.h"

#include <algorithm>
#include <numeric>
#include <vector>
#include <optional>
#include <utility>

namespace app {

namespace {

// The SWF writer's slide show, made without an owner and freed after saving.
class TSwfSlideShow final : public TFlashSlideShow {
public:
    void CreateMovie(int32_t height, int32_t width, int32_t msPerFrame) override {
        FCreator.CreateMovieByFrameTime(height, width, msPerFrame);
    }
    void AddImage(vcl::TBitmap* bitmap, int32_t delayMs) override { FCreator.AddImage(bitmap, delayMs); }
    void MakeStream() override { FCreator.MakeStream(); }
    void SaveToFile(const std::string& fileName) override { FCreator.SaveToFile(fileName); }

private:
    swf::TSWFSlideShowCreator FCreator{nullptr};
};

TFlashSlideShowFactory& FlashFactory() {
    static TFlashSlideShowFactory factory;
    return factory;
}

std::unique_ptr<TFlashSlideShow> NewFlashSlideShow() {
    if (FlashFactory())
        return FlashFactory()();
    return std::make_unique<TSwfSlideShow>();
}

// The graphic control extensions of a frame, in list order.
template <typename F> void ForEachControlExtension(gif::TGifFrame* frame, F visit) {
    gif::TGifExtensionList* list = frame->GetExtensionList();
    for (int32_t i = 0; i < list->ItemCount(); ++i)
        if (auto* gce = dynamic_cast<gif::TGifGraphicControlExtension*>(list->ExtensionAt(i)))
            visit(gce);
}

} // namespace

void SetFlashSlideShowFactory(TFlashSlideShowFactory factory) {
    FlashFactory() = std::move(factory);
}

int32_t FlashFrameTime(gif::TGifDocument* document) {
    // In hundredths of a second, as GIF delays are. 25600 hundredths (256 s) is the one frame time whose every
    // divisor gives a rate 8.8 fixed point holds exactly (25600 / t 256ths of a frame a second).
    std::vector<int32_t> times;
    for (int32_t i = 0; i < document->FrameCount(); ++i)
        if (!document->Frame(i)->IsEmpty())
            times.push_back(FlashImageDelayMs(document->Frame(i)) / 10);
    auto frameTime = [&times](int32_t start) {
        int32_t t = start;
        for (int32_t time : times)
            t = std::gcd(t, time);
        return t;
    };
    auto frames = [&times](int32_t t) {
        int64_t total = 0;
        for (int32_t time : times)
            total += time / t;
        return total;
    };
    if (times.empty())
        return 1000;
    const int32_t exact = frameTime(25600);
    if (frames(exact) <= 0xFFFF)
        return exact * 10;
    // A movie holds at most 65535 frames: past that, the shortest frame time that divides every delay and
    // keeps within it; its rate 8.8 fixed point rounds, by less the shorter the time.
    const int32_t common = frameTime(0);
    int32_t t = common;
    for (int32_t d = 1; d <= std::min(common, 25600); ++d)
        if (common % d == 0 && frames(d) <= 0xFFFF) {
            t = d;
            break;
        }
    return t * 10;
}

int32_t FlashImageDelayMs(gif::TGifFrame* frame) {
    int32_t delay = 0;
    ForEachControlExtension(frame, [&](gif::TGifGraphicControlExtension* gce) { delay = gce->GetDelayTime(); });
    return (delay == 0 ? 4 : delay) * 10;
}

void WriteFlashMovie(gif::TGifDocument* document, const std::string& fileName) {
    std::unique_ptr<TFlashSlideShow> show = NewFlashSlideShow();
    show->CreateMovie(document->GetHeight(), document->GetWidth(), FlashFrameTime(document));
    // Each image is the whole screen as the GIF shows it after the frame: an optimised animation's frames
    // are only the parts that change, drawn over what earlier frames left.
    gif::TGifComposer composer(document, gif::ComposeBackgroundColor(document));
    vcl::TBitmap screen;
    while (composer.Next()) {
        gif::TGifFrame* frame = document->Frame(composer.FrameIndex());
        if (frame->IsEmpty())
            continue;
        composer.AssignTo(&screen);
        show->AddImage(&screen, FlashImageDelayMs(frame));
    }
    show->MakeStream();
    show->SaveToFile(fileName);
}

bool ExportToFlash(vcl::TSaveDialog* dialog, gif::TGifDocument* document, const std::string& documentFileName,
                   const TFlashStatusProc& status) {
    const std::string oldFilter = dialog->GetFilter();
    const std::string oldExtension = dialog->GetDefaultExt();
    std::string movieFile;
    vcl::TryFinally(
        [&] {
            dialog->SetFilter("Macromedia Flash|*.swf");
            // A name typed without an extension becomes a movie file, never one named like a GIF file.
            dialog->SetDefaultExt("swf");
            dialog->SetFileName(vcl::ChangeFileExt(vcl::ExtractFileName(documentFileName), ".swf"));
            // Movie data never goes out under a picture's name (the open document's own "anim.gif" among
            // them): such a name is refused before any question whether to replace the file.
            const std::string file = AskSaveFileName(dialog, win::GetActiveWindow(), ".swf",
                                                     "the Flash export writes Flash movies only");
            if (file.empty())
                return;
            THourglass hourglass;
            NormalizeGifForSave(document, false, 0);
            if (status)
                status("Initializing GIF for Flash Movie conversion, one moment please...", 2);
            if (vcl::Application)
                vcl::Application->ProcessMessages();
            WriteFlashMovie(document, file);
            movieFile = file;
        },
        [&] {
            dialog->SetFilter(oldFilter);
            dialog->SetDefaultExt(oldExtension);
            dialog->SetFileName("");
            if (status) {
                status(" ", 1);
                status("", 2);
            }
        });
    if (movieFile.empty())
        return false;
    ShowFlashHtml(document->GetWidth(), document->GetHeight(), vcl::ExtractFileName(movieFile),
                  GetLoopCount(document) != 1);
    return true;
}

void TfrmGifMain::ExportToFlash() {
    if (GetPlaying())
        StopPreview(true);
    app::ExportToFlash(dlgSave, GetDocument(), FileName,
                       [this](const std::string& text, int32_t panel) { SetStatusText(text, panel); });
}

} // namespace app
