// Opens the I/O component's "Parameters preview" window for an image file on the desktop's screen.
//
//   ikparams FILE FORMAT [--simplified] [--out FILE]
//
// FORMAT is jpeg, tiff, gif, bmp, pcx, png, tga or jp2: the window shows that format's page (the record's
// FileType is set to it and the page of the current format asked for), in its simplified variant with
// --simplified. Once the window shows it prints
//   window X,Y WxH        (the window's rectangle on the screen)
//   result X,Y WxH        (where the result view shows the image on the screen)
//   ready
// and when it closes "saved" (after OK, with --out the image saved there in FORMAT with the options chosen;
// GIF and LZW TIFF through the LZW coders the library installs) or "cancelled". Used by
// tests/external/imaging_params.sh.
#include "imaging/core/ImageKitView.h"
#include "imaging/io/IOComponent.h"
#include "imaging/io/IOPreviewsForm.h"
#include "platform/backend/qt/QtScreen.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

struct TIkparamsOptions {
    std::string File, Out;
    int32_t Format = 0;
    bool Simplified = false;
};

int32_t IkparamsFormat(const std::string& name) {
    const struct {
        const char* Name;
        int32_t Id;
    } formats[] = {{"jpeg", imaging::ikfJpeg}, {"tiff", imaging::ikfTiff}, {"gif", imaging::ikfGif},
                   {"bmp", imaging::ikfBmp},   {"pcx", imaging::ikfPcx},   {"png", imaging::ikfPng},
                   {"tga", imaging::ikfTga},   {"jp2", imaging::ikfJp2}};
    for (const auto& f : formats)
        if (name == f.Name)
            return f.Id;
    return 0;
}

bool IkparamsParse(int argc, char** argv, TIkparamsOptions& o) {
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--simplified") == 0)
            o.Simplified = true;
        else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            o.Out = argv[++i];
        else if (argv[i][0] != '-' && positional == 0 && ++positional)
            o.File = argv[i];
        else if (argv[i][0] != '-' && positional == 1 && ++positional)
            o.Format = IkparamsFormat(argv[i]);
        else
            return false;
    }
    return positional == 2 && o.Format != 0;
}

// The window's rectangle and the result view's image on the screen: the result view follows the source
// view's zoom and origin, so the image shows where the source view shows it, in the other view.
void IkparamsPrintShown(imaging::TfIOPreviews* form) {
    imaging::TImageKitView* source = form->ImageKit1;
    const vcl::TPoint origin = form->ImageKit2->ClientToScreen({source->GetOffsetX(), source->GetOffsetY()});
    std::printf("window %d,%d %dx%d\n", form->GetLeft(), form->GetTop(), form->GetWidth(), form->GetHeight());
    std::printf("result %d,%d %dx%d\nready\n", origin.X, origin.Y, source->GetExtentX(), source->GetExtentY());
    std::fflush(stdout);
}

int IkparamsRun(int argc, char** argv, const TIkparamsOptions& o) {
    qtbackend::QtScreen screen(argc, argv);
    vcl::Application->Initialize();
    vcl::Application->SetTitle("Loomwick parameters");
    imaging::TImageKitIO io;
    io.LoadFromFileByExtension(o.File);
    if (io.GetAborting()) {
        std::fprintf(stderr, "ikparams: cannot read %s\n", o.File.c_str());
        return 1;
    }
    io.GetParams().FileType = o.Format;
    io.SetSimplifiedParamsDialogs(o.Simplified);
    io.OnIOPreview = [](vcl::TObject*, vcl::TForm* form) {
        auto* previews = static_cast<imaging::TfIOPreviews*>(form);
        // Told once, after the window's own activation has set up its page.
        previews->OnActivate = [previews, setUp = previews->OnActivate, told = false](vcl::TObject* sender) mutable {
            if (setUp)
                setUp(sender);
            if (!told) {
                told = true;
                vcl::Application->ProcessMessages();
                IkparamsPrintShown(previews);
            }
        };
    };
    if (!io.DoPreviews(imaging::ioppCurrent)) {
        std::printf("cancelled\n");
        return 0;
    }
    if (!o.Out.empty()) {
        io.SaveFormat(o.Format, o.Out);
        if (io.GetAborting()) {
            std::fprintf(stderr, "ikparams: cannot write %s\n", o.Out.c_str());
            return 1;
        }
    }
    std::printf("saved\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    TIkparamsOptions o;
    if (!IkparamsParse(argc, argv, o)) {
        std::fprintf(stderr, "usage: ikparams FILE jpeg|tiff|gif|bmp|pcx|png|tga|jp2 [--simplified] [--out FILE]\n");
        return 2;
    }
    try {
        return IkparamsRun(argc, argv, o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ikparams: %s\n", e.what());
        return 1;
    }
}
