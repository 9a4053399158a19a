// The quick customization menu of a toolbar's end mark, on a toolbar of 100 commands narrowed until at least 60
// are cut off (the label says how many):
// opening it (its window lists the 60, then "&Add or Remove Buttons") and closing it again; filling its
// sub-menu (one check entry per command, then "&Customize...").
#include "bars/xbBar.h"
#include "bars/xbBarButton.h"
#include "customize/xbBarCustStartup.h"
#include "customize/xbBarQuickControl.h"
#include "lookandfeel/lkStartup.h"
#include "platform/backend/headless/HeadlessScreen.h"
#include "platform/vcl/Forms.h"
#include "platform/win/user/User.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace resources {
// Declared here and defined elsewhere; QuickModel calls it first, before the look and feel and
// customizing are started.
void RegisterResources();
}

namespace {

// The bar's commands; LfQuickMenuFillSubMenu expects at least this many entries in the sub-menu,
// one per command.
constexpr int32_t CommandCount = 100;
// The narrowing loop stops as soon as CutOff() reaches this, and LfQuickMenuOpenClose needs this
// many listed commands plus one more line.
constexpr int32_t CutOffCount = 60;

// Dispatches every pending message, so that showing or resizing the form has been laid out and
// painted before anything is counted or timed.
void Drain() {
    win::MSG m;
    while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE))
        win::DispatchMessage(&m);
}

// A form whose top-docked toolbar of 100 commands is narrowed until at least 60 of them are cut off.
struct QuickModel {
    headless::HeadlessScreen Screen;
    std::unique_ptr<vcl::TForm> Form;
    bars::TxbBarManager* Manager = nullptr;
    bars::TxbBar* Bar = nullptr;
    QuickModel() {
        resources::RegisterResources();
        lookandfeel::InitializeLookAndFeel();
        customize::InitializeCustomizing();
        Form = std::make_unique<vcl::TForm>(nullptr);
        Form->SetBounds(0, 0, 1000, 300);
        Manager = new bars::TxbBarManager(Form.get());
        Bar = Manager->GetBars()->Add();
        Bar->SetDockingStyle(bars::dsTop);
        for (int32_t i = 0; i < CommandCount; ++i) {
            auto* item = new bars::TxbBarButton(Form.get());
            item->SetBarManager(Manager);
            item->SetCaption("C" + std::to_string(i));
            item->SetPaintStyle(bars::psCaption);
            Bar->GetItemLinks()->Add()->SetItem(item);
        }
        Bar->SetVisible(true);
        Form->Show();
        Drain();
        // Narrows the form one pixel at a time, from 1000 down to no less than 101, re-laying the
        // bar after each step; if even 101 pixels leave fewer than 60 commands cut off, the loop
        // ends there and the benchmarks report an error instead of timing.
        for (int32_t width = 1000; width > 100 && CutOff() < CutOffCount; --width) {
            Form->SetWidth(width);
            Drain();
        }
    }
    ~QuickModel() {
        Form.reset();
        customize::FinalizeCustomizing();
        lookandfeel::FinalizeLookAndFeel();
    }
    // Counts the links whose control has an empty rectangle in the bar's window; links with no
    // control are not counted, and the count is 0 while the bar has no window.
    int32_t CutOff() {
        bars::TxbBarControl* window = Bar->GetControl();
        int32_t cut = 0;
        for (int32_t i = 0; window && i < Bar->GetItemLinks()->GetCount(); ++i) {
            bars::TxbBarItemControl* control = Bar->GetItemLinks()->GetItem(i)->GetControl();
            if (control && window->GetItemRect(control).IsEmpty())
                ++cut;
        }
        return cut;
    }
};

QuickModel& Model() {
    static QuickModel model;
    return model;
}

void LfQuickMenuOpenClose(benchmark::State& state) {
    QuickModel& model = Model();
    bars::TxbBarControl* window = model.Bar->GetControl();
    int32_t listed = 0;
    for (auto _ : state) {
        // The file's own description has state 2 opening the menu and state 0 closing it, so each
        // iteration times both.
        window->SetMarkState(2);
        // Read while the menu is open; with no quick control the count is 0 and the check below
        // fails.
        listed = customize::GetQuickControl() ? customize::GetQuickControl()->GetItemLinks()->GetCount() : 0;
        window->SetMarkState(0);
    }
    // 60 cut-off commands plus the closing "Add or Remove Buttons" line give 61; the label
    // subtracts that last line.
    if (listed < CutOffCount + 1)
        state.SkipWithError("the menu does not list the cut-off commands");
    state.SetLabel(std::to_string(listed - 1) + " cut off");
}
BENCHMARK(LfQuickMenuOpenClose)->Unit(benchmark::kMicrosecond);

void LfQuickMenuFillSubMenu(benchmark::State& state) {
    QuickModel& model = Model();
    bars::TxbBarControl* window = model.Bar->GetControl();
    // Opened once outside the loop; only the sub-menu's filling is timed, through its popup
    // handler called directly with no sender.
    window->SetMarkState(2);
    customize::TxbBarQuickControl* quick = customize::GetQuickControl();
    if (!quick || !quick->GetSubItem()->OnPopup) {
        state.SkipWithError("no quick menu");
        return;
    }
    for (auto _ : state)
        quick->GetSubItem()->OnPopup(nullptr);
    // Counted before the menu is closed again.
    const int32_t entries = quick->GetSubItem()->GetItemLinks()->GetCount();
    window->SetMarkState(0);
    if (entries < CommandCount)
        state.SkipWithError("the sub-menu does not check every command");
}
BENCHMARK(LfQuickMenuFillSubMenu)->Unit(benchmark::kMicrosecond);

} // namespace
