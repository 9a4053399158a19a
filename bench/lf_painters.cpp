// The look-and-feel painters' work for their main client, the owner-drawn scroll bar: the five parts of a
// 17 by 400 vertical scroll bar (two arrows, the thumb and both tracks) and a captioned PaintButton, per
// painter (the WinXP painter through the built-in blue visual style).
#include "lookandfeel/lkLookAndFeels.h"
#include "platform/backend/headless/HeadlessScreen.h"
#include "platform/vcl/Bitmap.h"
#include "platform/win/theme/ThemeEngine.h"

#include <benchmark/benchmark.h>

namespace resources {
void RegisterResources();
}

namespace {

using namespace lookandfeel;

struct PainterModel {
    headless::HeadlessScreen Screen;
    vcl::TBitmap Bitmap;
    PainterModel() {
        win::SetThemeScheme(win::tsBlue);
        resources::RegisterResources();
        InitializeLookAndFeel();
        Bitmap.SetPixelFormat(vcl::pf32bit);
        Bitmap.SetSize(120, 420);
    }
};

PainterModel& Model() {
    static PainterModel model;
    return model;
}

const TlkCustomLookAndFeelPainter* PainterOf(int64_t index) {
    const TlkCustomLookAndFeelPainter* painters[] = {FlatLookAndFeelPainter(), StandardLookAndFeelPainter(),
                                                     UltraFlatLookAndFeelPainter(), Office11LookAndFeelPainter(),
                                                     WinXPLookAndFeelPainter()};
    return painters[index];
}

const char* const Names[] = {"Flat", "Standard", "UltraFlat", "Office11", "WinXP"};

// Arrows of 17, a thumb of 60 at 150, the tracks between: 400 pixels in all.
void LfScrollBar17x400(benchmark::State& state) {
    PainterModel& model = Model();
    TlkCanvas canvas(model.Bitmap.GetCanvas());
    const TlkCustomLookAndFeelPainter* painter = PainterOf(state.range(0));
    for (auto _ : state) {
        painter->PaintScrollBarPart(&canvas, false, cxbsNormal, sbpLineUp, {0, 0, 17, 17});
        painter->PaintScrollBarPart(&canvas, false, cxbsNormal, sbpPageUp, {0, 17, 17, 150});
        painter->PaintScrollBarPart(&canvas, false, cxbsHot, sbpThumbnail, {0, 150, 17, 210});
        painter->PaintScrollBarPart(&canvas, false, cxbsNormal, sbpPageDown, {0, 210, 17, 383});
        painter->PaintScrollBarPart(&canvas, false, cxbsPressed, sbpLineDown, {0, 383, 17, 400});
    }
    state.SetLabel(Names[state.range(0)]);
}
BENCHMARK(LfScrollBar17x400)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void LfCaptionedButton(benchmark::State& state) {
    PainterModel& model = Model();
    TlkCanvas canvas(model.Bitmap.GetCanvas());
    const TlkCustomLookAndFeelPainter* painter = PainterOf(state.range(0));
    for (auto _ : state)
        painter->PaintButton(&canvas, {20, 20, 95, 43}, vcl::clDefault, vcl::clDefault, true, cxbsNormal, "&Apply");
    state.SetLabel(Names[state.range(0)]);
}
BENCHMARK(LfCaptionedButton)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

} // namespace
