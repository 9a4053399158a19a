// Shows an image file in one single-image view, loaded through the view's I/O component.
//
//   ikview FILE [--zoom Z] [--background N] [--select X1,Y1,X2,Y2] [--gray] [--render OUT.ppm W H]
//          [--tool T] [--filled] [--wand X,Y[,TOL]] [--wand-mode M] [--mask OUT.pbm]
//          [--transition N --to FILE2 [--duration MS] [--hold P]]
//
// On the desktop's screen it opens a window whose client area is the view and prints, once the image shows:
//   client X,Y WxH        (the view's client area on the screen)
//   zoom Z
//   offset X,Y            (where the image starts in the view's client area)
//   origin VX,VY          (the zoomed-image pixel at the client area's top-left corner)
//   ready
// and after every change of the view (wheel, scroll bars, keys) "view VX,VY zoom Z offset X,Y". Page Up,
// Page Down, Home, End and the arrow keys scroll the view through its scroll-bar messages. --zoom sets the
// zoom in per cent, --background the background style (0 solid ... 7 chessboard ... 10 cropped shadow).
// --select selects the rectangle of bitmap pixels X1..X2, Y1..Y2 (inclusive), shown with its marching ants;
// --gray turns the image gray through the view's processing component, within the selection when there is
// one.
// --tool select|polygon|lasso|circle|wand|zoom|scroll picks the mouse tool (zoom: click zoom and the zoom
// rectangle), --filled shows selections inverted, --wand-mode M the magic wand's mode (0 outline polygon,
// 1 connected region, 2 every close colour).
// --transition N --to FILE2 [--duration MS] animates from FILE to FILE2 with transition effect N once the view
// is ready (1000 ms unless given), then shows FILE2. With --hold P the transition stops at the first frame it
// shows at progress P or more (of 1024, the whole transition) and prints "held at progress Q" (Q, that frame's
// progress) once the frame shows; the next key ends the transition, which then shows FILE2. So a check sees a
// frame between the pictures however slowly the machine runs the transition's clock.
// With --render it draws the view for a W x H client area on the headless screen into OUT.ppm (binary
// PPM) and exits. With --wand X,Y[,TOL] --mask OUT.pbm it selects with the magic wand at bitmap pixel
// (X, Y) (tolerance TOL, 15 unless given) on the headless screen, writes the selection mask as a binary
// PBM (selected pixels black) and exits. Used by tests/external/imaging_view.sh and imaging_wand.sh.
#include "imaging/core/IKMask.h"
#include "imaging/core/ImageKitProc.h"
#include "imaging/core/IKTransitions.h"
#include "imaging/core/ImageKitView.h"
#include "imaging/io/IOComponent.h"
#include "platform/backend/headless/HeadlessScreen.h"
#include "platform/backend/qt/QtScreen.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"
#include "platform/vcl/Scope.h"
#include "tools/ToolBatch.h"
#include "tools/ToolOutput.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <string>

namespace {

struct TIkviewOptions {
    std::string File;
    double Zoom = 100;
    int Background = 0;
    std::string RenderFile;
    int RenderWidth = 0;
    int RenderHeight = 0;
    bool Select = false;
    int SelX1 = 0, SelY1 = 0, SelX2 = 0, SelY2 = 0;
    bool Gray = false;
    std::string Tool;
    bool Filled = false;
    bool Wand = false;
    int WandX = 0, WandY = 0, WandTolerance = 15, WandMode = 0;
    std::string MaskFile;
    int Transition = 0;
    std::string To;
    int Duration = 1000;
    int Hold = -1;
};

// The mouse tools by name.
bool IkviewTool(const std::string& name, imaging::TIKMouseInteract& tools) {
    using namespace imaging;
    const struct {
        const char* Name;
        TIKMouseInteract Set;
    } names[] = {{"select", {miSelect}},        {"polygon", {miSelectPolygon}},
                 {"lasso", {miSelectLasso}},    {"circle", {miSelectCircle}},
                 {"wand", {miSelectMagicWand}}, {"zoom", {miZoom, miSelectZoom}},
                 {"scroll", {miScroll}}};
    for (const auto& n : names)
        if (name == n.Name) {
            tools = n.Set;
            return true;
        }
    return false;
}

// The options of the mouse tools, the wand and the transition; false for a malformed value.
bool IkviewParseMore(int argc, char** argv, int& i, TIkviewOptions& o) {
    const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const std::string option = argv[i];
    const char* v = option == "--filled" ? "" : value();
    if (!v)
        return false;
    if (option == "--tool")
        o.Tool = v;
    else if (option == "--filled")
        o.Filled = true;
    else if (option == "--wand")
        o.Wand = std::sscanf(v, "%d,%d,%d", &o.WandX, &o.WandY, &o.WandTolerance) >= 2;
    else if (option == "--wand-mode")
        o.WandMode = std::atoi(v);
    else if (option == "--mask")
        o.MaskFile = v;
    else if (option == "--transition")
        o.Transition = std::atoi(v);
    else if (option == "--to")
        o.To = v;
    else if (option == "--duration")
        o.Duration = std::atoi(v);
    else if (option == "--hold")
        o.Hold = std::atoi(v);
    else
        return false;
    imaging::TIKMouseInteract tools;
    return (option != "--tool" || IkviewTool(o.Tool, tools)) && (option != "--wand" || o.Wand) &&
           o.WandMode >= 0 && o.WandMode <= 2 && o.Transition >= 0 &&
           o.Transition < imaging::IKTransitionCount && (option != "--hold" || (o.Hold >= 0 && o.Hold < 1024));
}

bool IkviewParse(int argc, char** argv, TIkviewOptions& o) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--zoom") == 0 && i + 1 < argc) {
            o.Zoom = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--background") == 0 && i + 1 < argc) {
            o.Background = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--render") == 0 && i + 3 < argc) {
            o.RenderFile = argv[++i];
            o.RenderWidth = std::atoi(argv[++i]);
            o.RenderHeight = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--select") == 0 && i + 1 < argc) {
            o.Select = std::sscanf(argv[++i], "%d,%d,%d,%d", &o.SelX1, &o.SelY1, &o.SelX2, &o.SelY2) == 4;
            if (!o.Select)
                return false;
        } else if (std::strcmp(argv[i], "--gray") == 0) {
            o.Gray = true;
        } else if (argv[i][0] != '-' && o.File.empty()) {
            o.File = argv[i];
        } else if (!IkviewParseMore(argc, argv, i, o)) {
            return false;
        }
    }
    return !o.File.empty() && o.Zoom > 0 && o.Background >= 0 && o.Background <= 10 &&
           (o.RenderFile.empty() || (o.RenderWidth > 0 && o.RenderHeight > 0)) &&
           o.Wand == !o.MaskFile.empty() && (o.Transition == 0) == o.To.empty() && (o.Hold < 0 || !o.To.empty());
}

// Loads the file into the view; false (with a message) when it cannot be read.
bool IkviewLoad(imaging::TImageKitView* view, const TIkviewOptions& o) {
    view->GetIO()->LoadFromFileByExtension(o.File);
    if (view->GetIO()->GetAborting()) {
        std::fprintf(stderr, "ikview: cannot read %s\n", o.File.c_str());
        return false;
    }
    view->SetBackgroundStyle(imaging::TIKBackgroundStyle(o.Background));
    view->SetZoom(o.Zoom);
    view->Update();
    if (o.Select) {
        view->SetSelectionBase(imaging::iksbBitmap);
        view->SelectRect(o.SelX1, o.SelY1, o.SelX2, o.SelY2, 0);
    }
    if (o.Gray)
        view->GetProc()->ConvertToGray();
    imaging::TIKMouseInteract tools;
    if (IkviewTool(o.Tool, tools))
        view->SetMouseInteract(tools);
    if (o.Filled)
        view->SetSelectionOptions(view->GetSelectionOptions() + imaging::TIKSelectionOptions{imaging::iksoFilled});
    view->SetMagicWandMode(uint8_t(o.WandMode));
    return true;
}

// A headless form of the given client size holding one view without border or bars.
imaging::TImageKitView* IkviewHeadlessView(int width, int height) {
    auto* form = new vcl::TForm(nullptr);
    form->SetBorderStyle(vcl::bsNone);
    form->SetBounds(0, 0, width, height);
    auto* view = new imaging::TImageKitView(form);
    view->SetBorderStyle(vcl::bsNone);
    view->SetScrollBars(vcl::ssNone);
    view->SetParent(form);
    view->SetBounds(0, 0, width, height);
    form->Show();
    vcl::Application->ProcessMessages();
    return view;
}

// The selection mask as a binary PBM, selected pixels black (1).
std::string IkviewMaskPbm(imaging::TIKMask* mask) {
    std::string pbm = "P4\n" + std::to_string(mask->GetWidth()) + " " + std::to_string(mask->GetHeight()) + "\n";
    const size_t stride = size_t((mask->GetWidth() + 7) / 8);
    for (int32_t y = 0; y < mask->GetHeight(); ++y) {
        std::string row(stride, '\0');
        for (int32_t x = 0; x < mask->GetWidth(); ++x)
            if (mask->IsPointInside(x, y))
                row[size_t(x / 8)] = char(uint8_t(row[size_t(x / 8)]) | (0x80 >> (x % 8)));
        pbm += row;
    }
    return pbm;
}

int IkviewWand(const TIkviewOptions& o) {
    headless::HeadlessScreen screen({0, 0, 800, 600});
    imaging::TImageKitView* view = IkviewHeadlessView(400, 300);
    const vcl::ScopeExit done([view]() noexcept { view->GetOwner()->Free(); });
    if (!IkviewLoad(view, o))
        return 1;
    view->SetSelectionBase(imaging::iksbBitmap);
    view->SetMagicWandTolerance(o.WandTolerance);
    view->MagicWandSelect(o.WandX, o.WandY, 0);
    tools::SaveToolFile(o.MaskFile, IkviewMaskPbm(view->GetSelectionMask()));
    return 0;
}

// The view's client area as it shows now, in 24 bits.
std::unique_ptr<vcl::TBitmap> IkviewSnapshot(imaging::TImageKitView* view) {
    auto shot = std::make_unique<vcl::TBitmap>();
    shot->SetPixelFormat(vcl::pf24bit);
    shot->SetSize(view->GetClientWidth(), view->GetClientHeight());
    view->RenderTo(shot.get(), nullptr, nullptr);
    return shot;
}

// Holds the running transition at the first frame it shows at progress hold or more. Each tick of the
// engine's timer shows the frame of the progress the tick before reached, so the frame a tick will show is
// known before it runs; the tick that shows the held frame runs with the longest duration, so that it cannot
// end the transition however late it comes, and the timer stops after it. The frame stays until
// IkviewEndHeld.
void IkviewHoldAt(imaging::TIKTransitionEffects* engine, int hold) {
    engine->GetTimer()->SetOnTimer([engine, hold](vcl::TObject*) {
        const int32_t shown = engine->GetProgress();
        if (shown < hold) {
            engine->Step();
            return;
        }
        engine->SetDuration(std::numeric_limits<int32_t>::max());
        engine->Step();
        engine->GetTimer()->SetEnabled(false);
        std::printf("held at progress %d\n", shown);
        std::fflush(stdout);
    });
}

// A key ends a held transition: the view shows the second picture. False when none is held.
bool IkviewEndHeld(imaging::TImageKitView* view) {
    imaging::TIKTransitionEffects* engine = view->GetTransitionEffects();
    if (!engine->GetRunning() || engine->GetTimer()->GetEnabled())
        return false;
    engine->Stop();
    return true;
}

// From the picture shown to FILE2: the view shows nothing of FILE2 until the transition's frames do.
bool IkviewTransition(imaging::TImageKitView* view, const TIkviewOptions& o) {
    const std::unique_ptr<vcl::TBitmap> source = IkviewSnapshot(view);
    view->LockPaint();
    view->GetIO()->LoadFromFileByExtension(o.To);
    if (view->GetIO()->GetAborting()) {
        view->UnlockPaint();
        std::fprintf(stderr, "ikview: cannot read %s\n", o.To.c_str());
        return false;
    }
    view->Update();
    const std::unique_ptr<vcl::TBitmap> target = IkviewSnapshot(view);
    imaging::TIKTransitionEffects* engine = view->GetTransitionEffects();
    engine->SetUpdateWhenDone(true);
    engine->Start(imaging::TIKTransitionType(o.Transition), o.Duration, source.get(), target.get());
    view->UnlockPaintNoUpdate();
    std::printf("transition %d %d ms\n", o.Transition, o.Duration);
    std::fflush(stdout);
    if (o.Hold >= 0)
        IkviewHoldAt(engine, o.Hold);
    return true;
}

int IkviewRender(const TIkviewOptions& o) {
    headless::HeadlessScreen screen({0, 0, o.RenderWidth + 200, o.RenderHeight + 200});
    imaging::TImageKitView* view = IkviewHeadlessView(o.RenderWidth, o.RenderHeight);
    const vcl::ScopeExit done([view]() noexcept { view->GetOwner()->Free(); });
    if (!IkviewLoad(view, o))
        return 1;
    vcl::TBitmap out;
    out.SetPixelFormat(vcl::pf24bit);
    out.SetSize(view->GetClientWidth(), view->GetClientHeight());
    view->RenderTo(&out, nullptr, nullptr);
    tools::SaveToolFile(o.RenderFile, tools::BgrRowsToPpm(out.GetWidth(), out.GetHeight(), [&out](int32_t y) {
                            return static_cast<const uint8_t*>(out.ScanLine(y));
                        }));
    return 0;
}

void IkviewPrintState(imaging::TImageKitView* view, const char* prefix) {
    std::printf("%sview %d,%d zoom %g offset %d,%d\n", prefix, view->GetViewX(), view->GetViewY(), view->GetZoom(),
                view->GetOffsetX(), view->GetOffsetY());
    std::fflush(stdout);
}

// The keys scroll as the scroll bars do.
void IkviewKeyDown(imaging::TImageKitView* view, uint16_t& key) {
    struct {
        uint16_t Key;
        win::UINT Message;
        win::WORD Code;
    } const keys[] = {
        {uint16_t(win::VK_PRIOR), win::WM_VSCROLL, win::SB_PAGEUP},
        {uint16_t(win::VK_NEXT), win::WM_VSCROLL, win::SB_PAGEDOWN},
        {uint16_t(win::VK_HOME), win::WM_VSCROLL, win::SB_TOP},
        {uint16_t(win::VK_END), win::WM_VSCROLL, win::SB_BOTTOM},
        {uint16_t(win::VK_UP), win::WM_VSCROLL, win::SB_LINEUP},
        {uint16_t(win::VK_DOWN), win::WM_VSCROLL, win::SB_LINEDOWN},
        {uint16_t(win::VK_LEFT), win::WM_HSCROLL, win::SB_LINEUP},
        {uint16_t(win::VK_RIGHT), win::WM_HSCROLL, win::SB_LINEDOWN},
    };
    for (const auto& k : keys)
        if (k.Key == key) {
            view->Perform(k.Message, win::MAKEWPARAM(k.Code, 0), 0);
            key = 0;
            return;
        }
}

int IkviewShow(int argc, char** argv, const TIkviewOptions& o) {
    qtbackend::QtScreen screen(argc, argv);
    vcl::Application->Initialize();
    vcl::Application->SetTitle("Loomwick image view");
    vcl::TForm* form = nullptr;
    vcl::Application->CreateForm(form);
    form->SetCaption("ikview " + o.File);
    form->SetBounds(40, 40, 400, 300);
    form->SetClientWidth(400);
    form->SetClientHeight(300);
    auto* view = new imaging::TImageKitView(form);
    view->SetParent(form);
    view->SetAlign(vcl::alClient);
    view->SetTabStop(true);
    form->Show();
    vcl::Application->ProcessMessages();
    if (!IkviewLoad(view, o))
        return 1;
    view->SetFocus();
    view->OnKeyDown = [view](vcl::TObject*, uint16_t& key, vcl::TShiftState) {
        if (IkviewEndHeld(view))
            key = 0;
        else
            IkviewKeyDown(view, key);
    };
    bool ready = false;
    view->OnViewChange = [view, &ready](vcl::TObject*, int32_t) {
        if (ready)
            IkviewPrintState(view, "");
    };
    vcl::Application->ProcessMessages();
    const vcl::TPoint origin = view->ClientToScreen({0, 0});
    std::printf("client %d,%d %dx%d\n", origin.X, origin.Y, view->GetClientWidth(), view->GetClientHeight());
    std::printf("zoom %g\noffset %d,%d\norigin %d,%d\nready\n", view->GetZoom(), view->GetOffsetX(),
                view->GetOffsetY(), view->GetViewX(), view->GetViewY());
    std::fflush(stdout);
    ready = true;
    if (o.Transition != 0 && !IkviewTransition(view, o))
        return 1;
    vcl::Application->Run();
    return 0;
}

int IkviewRun(int argc, char** argv) {
    TIkviewOptions o;
    if (!IkviewParse(argc, argv, o)) {
        std::fprintf(stderr, "usage: ikview FILE [--zoom Z] [--background N] [--select X1,Y1,X2,Y2] [--gray] "
                             "[--render OUT.ppm W H] [--tool select|polygon|lasso|circle|wand|zoom|scroll] "
                             "[--filled] [--wand X,Y[,TOL] --mask OUT.pbm] [--wand-mode M] "
                             "[--transition N --to FILE2 [--duration MS] [--hold P]]\n"
                             "       ikview --batch LIST (runs of --render or --wand, one a line)\n");
        return 2;
    }
    try {
        if (o.Wand)
            return IkviewWand(o);
        return o.RenderFile.empty() ? IkviewShow(argc, argv, o) : IkviewRender(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ikview: %s\n", e.what());
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    const int batch = tools::RunBatch(argc, argv, IkviewRun);
    return batch >= 0 ? batch : IkviewRun(argc, argv);
}
