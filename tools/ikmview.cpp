// Shows the image files of a folder in one multi-image view, one entry a file (in name order), loaded when
// their cells are drawn.
//
//   ikmview DIR [--thumb W H] [--grid N] [--play | --play-on-key] [--delay MS] [--thumbs OUTDIR]
//
// --thumb sets the cell size (100 x 100 unless given) and keeps thumbnails of that size, --grid the columns
// (0 one row, -1 as many as fit; 3 unless given), --play plays the entries one after another, each shown for
// --delay milliseconds (0: the shortest, 10); --play-on-key starts that play at the first key pressed in the
// view instead, so that a check can watch from the play's first picture on. On the desktop's screen it opens a
// window whose client area is
// the view, selects the first entry, and prints once the cells show:
//   client X,Y WxH        (the view's client area on the screen)
//   ready
// then "selected N" whenever the selection changes and "view VX,VY" whenever a paint shows another origin;
// while it plays, "playing N" as it draws entry N in place of another.
// With --thumbs it loads every entry on the headless screen, writes each stored image as a binary PPM named
// after its file (OUTDIR/NAME.ppm), prints "thumb NAME WxH" for each and exits. Used by
// tests/external/imaging_mview.sh.
#include "imaging/core/ImageKitMView.h"
#include "imaging/io/IOComponent.h"
#include "platform/backend/headless/HeadlessScreen.h"
#include "platform/backend/qt/QtScreen.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Scope.h"
#include "tools/ToolOutput.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct TIkmviewOptions {
    std::string Folder;
    int ThumbWidth = 100;
    int ThumbHeight = 100;
    bool Thumb = false;
    int Grid = 3;
    bool Play = false;
    bool PlayOnKey = false;
    int Delay = 0;
    std::string ThumbsFolder;
};

bool IkmviewParse(int argc, char** argv, TIkmviewOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--thumb" && i + 2 < argc) {
            o.ThumbWidth = std::atoi(argv[++i]);
            o.ThumbHeight = std::atoi(argv[++i]);
            o.Thumb = true;
        } else if (a == "--grid" && i + 1 < argc) {
            o.Grid = std::atoi(argv[++i]);
        } else if (a == "--play") {
            o.Play = true;
        } else if (a == "--play-on-key") {
            o.PlayOnKey = true;
        } else if (a == "--delay" && i + 1 < argc) {
            o.Delay = std::atoi(argv[++i]);
        } else if (a == "--thumbs" && i + 1 < argc) {
            o.ThumbsFolder = argv[++i];
        } else if (a[0] != '-' && o.Folder.empty()) {
            o.Folder = a;
        } else {
            return false;
        }
    }
    return !o.Folder.empty() && o.ThumbWidth > 0 && o.ThumbHeight > 0 && o.Grid >= -1 && o.Delay >= 0 &&
           !(o.Play && o.PlayOnKey);
}

// The image files of the folder (those whose extension names a format), in name order.
std::vector<std::filesystem::path> IkmviewFiles(const std::string& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        if (item.is_regular_file() && imaging::TImageKitIO::FormatIdOfExtension(item.path().string()) != 0)
            files.push_back(item.path());
    std::sort(files.begin(), files.end());
    return files;
}

// One entry a file, with the view's settings from the options.
void IkmviewFill(imaging::TImageKitMView* view, const TIkmviewOptions& o,
                 const std::vector<std::filesystem::path>& files) {
    view->SetThumbWidth(o.ThumbWidth);
    view->SetThumbHeight(o.ThumbHeight);
    view->SetStoreType(o.Thumb ? imaging::iktThumb : imaging::iktNormal);
    view->SetGridWidth(o.Grid);
    for (const auto& file : files) {
        const int32_t index = view->ImageCount();
        view->InsertImage(index);
        view->SetImageFileName(index, file.string());
        view->SetImageDelay(index, o.Delay);
    }
}

// The stored image as a binary PPM.
std::string IkmviewPpm(vcl::TBitmap* bitmap) {
    vcl::TBitmap copy;
    copy.Assign(bitmap);
    copy.SetPixelFormat(vcl::pf24bit);
    return tools::BgrRowsToPpm(copy.GetWidth(), copy.GetHeight(),
                               [&copy](int32_t y) { return static_cast<const uint8_t*>(copy.ScanLine(y)); });
}

int IkmviewThumbs(const TIkmviewOptions& o, const std::vector<std::filesystem::path>& files) {
    headless::HeadlessScreen screen({0, 0, 800, 600});
    auto* form = new vcl::TForm(nullptr);
    const vcl::ScopeExit done([form]() noexcept { form->Free(); });
    form->SetBounds(0, 0, 400, 300);
    auto* view = new imaging::TImageKitMView(form);
    view->SetParent(form);
    view->SetBounds(0, 0, 400, 300);
    form->Show();
    IkmviewFill(view, o, files);
    for (int32_t i = 0; i < view->ImageCount(); ++i) {
        if (!view->LoadImageNow(i))
            std::fprintf(stderr, "ikmview: cannot read %s\n", files[size_t(i)].string().c_str());
        vcl::TBitmap* stored = view->GetImageBitmap(i);
        const std::string name = files[size_t(i)].stem().string();
        if (!stored) {
            std::fprintf(stderr, "ikmview: cannot write the image of %s\n", name.c_str());
            return 1;
        }
        tools::SaveToolFile((std::filesystem::path(o.ThumbsFolder) / (name + ".ppm")).string(), IkmviewPpm(stored));
        std::printf("thumb %s %dx%d\n", name.c_str(), stored->GetWidth(), stored->GetHeight());
    }
    return 0;
}

int IkmviewShow(int argc, char** argv, const TIkmviewOptions& o, const std::vector<std::filesystem::path>& files) {
    qtbackend::QtScreen screen(argc, argv);
    vcl::Application->Initialize();
    vcl::Application->SetTitle("Loomwick multi-image view");
    vcl::TForm* form = nullptr;
    vcl::Application->CreateForm(form);
    form->SetCaption("ikmview " + o.Folder);
    form->SetBounds(40, 40, 400, 300);
    form->SetClientWidth(400);
    form->SetClientHeight(300);
    auto* view = new imaging::TImageKitMView(form);
    view->SetParent(form);
    view->SetAlign(vcl::alClient);
    view->SetTabStop(true);
    form->Show();
    vcl::Application->ProcessMessages();
    IkmviewFill(view, o, files);
    view->OnImageSelect = [](vcl::TObject*, int32_t idx) {
        std::printf("selected %d\n", idx);
        std::fflush(stdout);
    };
    bool ready = false;
    int32_t shownX = 0, shownY = 0;
    view->OnDrawProgress = [view, &ready, &shownX, &shownY](vcl::TObject*, int32_t per, int32_t) {
        if (!ready || per != 100 || (view->GetViewX() == shownX && view->GetViewY() == shownY))
            return;
        shownX = view->GetViewX();
        shownY = view->GetViewY();
        std::printf("view %d,%d\n", shownX, shownY);
        std::fflush(stdout);
    };
    int32_t drawnInPlay = -1;
    view->OnImageDraw = [view, &drawnInPlay](vcl::TObject*, int32_t idx, int32_t, int32_t, vcl::TCanvas*) {
        if (!view->GetPlaying() || idx == drawnInPlay)
            return;
        drawnInPlay = idx;
        std::printf("playing %d\n", idx);
        std::fflush(stdout);
    };
    view->SetFocus();
    if (o.PlayOnKey)
        view->OnKeyDown = [view](vcl::TObject*, uint16_t& key, vcl::TShiftState) {
            if (!view->GetPlaying()) {
                view->SetPlaying(true);
                key = 0;
            }
        };
    if (o.Play)
        view->SetPlaying(true);
    else if (view->ImageCount() > 0)
        view->SetSelectedImage(0);
    view->Repaint();
    vcl::Application->ProcessMessages();
    const vcl::TPoint origin = view->ClientToScreen({0, 0});
    std::printf("client %d,%d %dx%d\nready\n", origin.X, origin.Y, view->GetClientWidth(), view->GetClientHeight());
    std::fflush(stdout);
    ready = true;
    vcl::Application->Run();
    return 0;
}

int IkmviewRun(int argc, char** argv) {
    TIkmviewOptions o;
    if (!IkmviewParse(argc, argv, o)) {
        std::fprintf(stderr, "usage: ikmview DIR [--thumb W H] [--grid N] [--play | --play-on-key] [--delay MS] "
                             "[--thumbs OUTDIR]\n");
        return 2;
    }
    try {
        const std::vector<std::filesystem::path> files = IkmviewFiles(o.Folder);
        return o.ThumbsFolder.empty() ? IkmviewShow(argc, argv, o, files) : IkmviewThumbs(o, files);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ikmview: %s\n", e.what());
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    return IkmviewRun(argc, argv);
}
