// The owner-drawn scroll bar as a window shows it, per look-and-feel painter (WinXP through the built-in blue
// visual style): painting a 17 by 400 vertical bar whole (its offscreen bitmap drawn part by part and copied
// to the window), and one move of a dragged thumb (the position from the pointer, the layout, the paint and
// the copy).
#include "lookandfeel/lkControls.h"
#include "lookandfeel/lkLookAndFeels.h"
#include "lookandfeel/lkScrollBar.h"
#include "lookandfeel/lkStartup.h"
#include "platform/backend/headless/HeadlessScreen.h"
#include "platform/vcl/Forms.h"
#include "platform/win/theme/ThemeEngine.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace resources {
void RegisterResources();
}

namespace {

using namespace lookandfeel;

struct Style {
    const char* Name;
    TlkLookAndFeelKind Kind;
    bool Native;
};

const Style Styles[] = {{"Flat", lfFlat, false},
                        {"Standard", lfStandard, false},
                        {"UltraFlat", lfUltraFlat, false},
                        {"Office11", lfOffice11, false},
                        {"WinXP", lfStandard, true}};

// A vertical bar of 17 by 400 over 0..1000 with a page of 100, one per style, on a shown form.
struct ScrollBarModel {
    headless::HeadlessScreen Screen;
    std::unique_ptr<vcl::TForm> Form;
    TlkScrollBar* Bars[std::size(Styles)] = {};
    ScrollBarModel() {
        win::SetThemeScheme(win::tsBlue);
        resources::RegisterResources();
        InitializeLookAndFeel();
        Form = std::make_unique<vcl::TForm>(nullptr);
        Form->SetBounds(0, 0, 300, 460);
        for (size_t i = 0; i < std::size(Styles); ++i) {
            auto* bar = new TlkScrollBar(Form.get());
            bar->SetParent(Form.get());
            bar->SetKind(vcl::sbVertical);
            bar->SetBounds(10 + int32_t(i) * 30, 10, 17, 400);
            bar->GetLookAndFeel()->SetKind(Styles[i].Kind);
            bar->GetLookAndFeel()->SetNativeStyle(Styles[i].Native);
            bar->SetScrollParams(0, 1000, 0, 100, true);
            Bars[i] = bar;
        }
        Form->Show();
        win::MSG m;
        while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE))
            win::DispatchMessage(&m);
    }
    ~ScrollBarModel() {
        Form.reset();
        FinalizeLookAndFeel();
    }
};

ScrollBarModel& Model() {
    static ScrollBarModel model;
    return model;
}

void LfScrollBarPaint17x400(benchmark::State& state) {
    TlkScrollBar* bar = Model().Bars[state.range(0)];
    for (auto _ : state) {
        bar->Invalidate();
        bar->Update();
    }
    state.SetLabel(Styles[state.range(0)].Name);
}
BENCHMARK(LfScrollBarPaint17x400)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The thumb pressed at its middle, then moved 40 pixels down and back in turn: each move changes the
// position, lays the bar out again, paints it and copies it to the window.
void LfScrollBarThumbDragMove(benchmark::State& state) {
    TlkScrollBar* bar = Model().Bars[state.range(0)];
    bar->SetPosition(0);
    bar->Update();
    const win::TRect thumb = bar->GetThumbRect();
    const int32_t x = (thumb.Left + thumb.Right) / 2, y = (thumb.Top + thumb.Bottom) / 2;
    bar->Perform(win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(x, y));
    // 40 pixels down the 366-pixel track: about a ninth of the range.
    bar->Perform(win::WM_MOUSEMOVE, win::MK_LBUTTON, win::MAKELPARAM(x, y + 40));
    if (bar->GetPosition() == 0)
        state.SkipWithError("the thumb does not follow the pointer");
    int32_t moves = 0;
    for (auto _ : state) {
        const int32_t to = y + ((++moves & 1) ? 0 : 40);
        bar->Perform(win::WM_MOUSEMOVE, win::MK_LBUTTON, win::MAKELPARAM(x, to));
        bar->Update();
    }
    bar->Perform(win::WM_LBUTTONUP, 0, win::MAKELPARAM(x, y));
    state.SetLabel(Styles[state.range(0)].Name);
}
BENCHMARK(LfScrollBarThumbDragMove)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

} // namespace
