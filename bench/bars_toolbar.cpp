// The toolbar window's work: laying out a docked toolbar of 200 buttons in one row, the size of a floating
// one for a width (its rows wrapped at group boundaries), and the mouse hovering across 30 buttons with each
// hot button repainted.
#include "bars/xbBar.h"
#include "lookandfeel/lkStartup.h"
#include "platform/backend/headless/HeadlessScreen.h"
#include "platform/vcl/Forms.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace resources {
void RegisterResources();
}

namespace {

// It adds nothing of its own; it exists as a distinct type so that RegisterItemClass can pair it
// with TBenchControl.
class TBenchItem : public bars::TxbBarItem {
public:
    using bars::TxbBarItem::TxbBarItem;
};

// A button of 23 x 22 drawn by the painter's glyph operation.
class TBenchControl : public bars::TxbBarItemControl {
public:
    using bars::TxbBarItemControl::TxbBarItemControl;
    // Every button has the fixed size of 23 x 22 pixels, so the layout cost does not depend on
    // captions or images.
    int32_t GetWidth() override { return 23; }
    int32_t GetHeight() override { return 22; }
    void Draw(const win::TRect& rect, bars::TxbPaintType paintType) override {
        // Without a painter or a window there is nowhere to draw, so nothing is painted.
        if (!GetPainter() || !GetWindow())
            return;
        const win::HDC dc = GetWindow()->GetCanvas()->GetHandle();
        // Only the selected state is passed, so the hot button is the only one drawn differently.
        const bars::TxbItemDrawStates states =
            IsSelected() ? bars::TxbItemDrawStates{bars::idsSelected} : bars::TxbItemDrawStates{};
        GetPainter()->DrawItemGlyph(MakePaintItem(GetPainter(), states, paintType, dc), dc, rect);
    }
};

struct ToolbarModel {
    headless::HeadlessScreen Screen;
    std::unique_ptr<vcl::TForm> Form;
    bars::TxbBarManager* Manager = nullptr;
    ToolbarModel() {
        resources::RegisterResources();
        lookandfeel::InitializeLookAndFeel();
        bars::InitBarCommonModule();
        // The item class and the toolbar factory are set before any bar is made. The destructor
        // undoes them only after the form, and with it every bar, is gone.
        bars::RegisterItemClass<TBenchItem, TBenchControl>("TBenchItem", false);
        bars::SetBarControlFactory(bars::MakeToolbarWindow);
        Form = std::make_unique<vcl::TForm>(nullptr);
        Form->SetBounds(0, 0, 1000, 700);
        Manager = new bars::TxbBarManager(Form.get());
    }
    ~ToolbarModel() {
        Form.reset();
        bars::SetBarControlFactory(nullptr);
        bars::UnregisterItemClass(typeid(TBenchItem));
        bars::DoneBarCommonModule();
        lookandfeel::FinalizeLookAndFeel();
    }
    // A shown bar of count buttons, a group every ten.
    bars::TxbBar* MakeBar(int count, bars::TxbBarDockingStyle style) {
        bars::TxbBar* bar = Manager->GetBars()->Add();
        bar->SetDockingStyle(style);
        bar->SetUseRecentItems(false);
        for (int i = 0; i < count; ++i) {
            bars::TxbBarItemLink* link = bar->GetItemLinks()->Add();
            link->SetItem(new TBenchItem(Form.get()));
            // 200 buttons give 20 groups of ten; a group of ten buttons spans 230 pixels.
            link->SetBeginGroup(i % 10 == 0);
        }
        bar->SetVisible(true);
        return bar;
    }
};

void BarsToolbarArrange200(benchmark::State& state) {
    ToolbarModel model;
    bars::TxbBarControl* window = model.MakeBar(200, bars::dsTop)->GetControl();
    // 200 buttons of 23 pixels take 4600 pixels, which leaves room in the 6000 for the group
    // separators in a single row.
    window->SetBounds(0, 0, 6000, 26);
    for (auto _ : state)
        window->ArrangeItemLinks();
}
BENCHMARK(BarsToolbarArrange200)->Unit(benchmark::kMicrosecond);

void BarsToolbarCalcSizeByWidth200(benchmark::State& state) {
    ToolbarModel model;
    // With dsNone the bar is floating, which is the case CalcSizeByWidth wraps at group
    // boundaries.
    bars::TxbBarControl* window = model.MakeBar(200, bars::dsNone)->GetControl();
    for (auto _ : state)
        benchmark::DoNotOptimize(window->CalcSizeByWidth(bars::dsNone, 600));
}
BENCHMARK(BarsToolbarCalcSizeByWidth200)->Unit(benchmark::kMicrosecond);

void BarsToolbarHover30(benchmark::State& state) {
    ToolbarModel model;
    // The form is shown so that the toolbar window really paints when UpdateWindow runs.
    model.Form->Show();
    bars::TxbBar* bar = model.MakeBar(30, bars::dsTop);
    bars::TxbBarControl* window = bar->GetControl();
    window->HandleNeeded();
    // The first full paint is done here, outside the timed loop.
    win::UpdateWindow(window->GetHandle());
    for (auto _ : state) {
        for (int i = 0; i < 30; ++i) {
            bars::TxbBarItemLink* link = bar->GetItemLinks()->GetItem(i);
            const win::TRect& r = link->ItemRect;
            // The mouse moves to the middle of each link's ItemRect, as set by the last layout.
            win::SendMessage(window->GetHandle(), win::WM_MOUSEMOVE, 0,
                             win::MAKELPARAM((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
            window->SelectItemControlByMouse(link->GetControl());
            win::UpdateWindow(window->GetHandle());
        }
        // Clearing the selection at the end of each pass repaints the last button as not hot, so
        // the next pass starts with no hot button.
        window->SelectItemControlByMouse(nullptr);
        win::UpdateWindow(window->GetHandle());
    }
}
BENCHMARK(BarsToolbarHover30)->Unit(benchmark::kMicrosecond);

} // namespace
