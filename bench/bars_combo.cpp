// A list combo of 20,000 entries: the prefix search for a text that only the last entry shares, SyncListBox
// while the combo is being edited with its list open (the typed text matching no entry exactly), and opening the
// list (filling and measuring it) and closing it again.
#include "bars/xbBar.h"
#include "lookandfeel/lkStartup.h"
#include "platform/backend/headless/HeadlessScreen.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StringList.h"
#include "platform/win/user/User.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace resources {
void RegisterResources();
}

namespace {

// EntryCount counts only the numbered entries. The combo also holds "Zebra crossing", added after
// the loop, so the items-processed figures report 20,000 per iteration rather than 20,001.
constexpr int EntryCount = 20000;

// The libraries started, a shown form whose docked toolbar holds the combo, its editor open.
struct ComboBenchModel {
    // The headless screen is the first member, so it is built before the form and destroyed after
    // the destructor body has released the form.
    headless::HeadlessScreen Screen;
    std::unique_ptr<vcl::TForm> Form;
    bars::TxbBarManager* Manager = nullptr;
    bars::TxbBarCombo* Combo = nullptr;

    ComboBenchModel() {
        resources::RegisterResources();
        lookandfeel::InitializeLookAndFeel();
        bars::InitBarCommonModule();
        Form = std::make_unique<vcl::TForm>(nullptr);
        Form->SetBounds(0, 0, 640, 480);
        // The manager and the combo are created with the form as their owner and are never deleted
        // here; the destructor releases only the form.
        Manager = new bars::TxbBarManager(Form.get());
        Manager->SetStyle(bars::bmsStandard);
        Combo = new bars::TxbBarCombo(Form.get());
        // BeginUpdate and EndUpdate bracket all 20,001 adds, so the item list is told of one
        // change instead of one per entry.
        Combo->GetItems()->BeginUpdate();
        for (int i = 0; i < EntryCount; ++i)
            Combo->GetItems()->Add("Entry " + std::to_string(i));
        // This entry sits after all the numbered ones, so a front-to-back prefix search visits
        // every other entry before it reaches this one.
        Combo->GetItems()->Add("Zebra crossing");
        Combo->GetItems()->EndUpdate();
        bars::TxbBar* bar = Manager->GetBars()->Add();
        bar->SetDockingStyle(bars::dsTop);
        bar->GetItemLinks()->Add()->SetItem(Combo);
        bar->SetVisible(true);
        Form->Show();
        // The toolbar window is made to exist before the editor is focused, so that Control()
        // afterwards finds an active combo control.
        bar->GetControl()->HandleNeeded();
        Combo->FocusEditor(false);
    }
    ~ComboBenchModel() {
        // Any active bar control is deactivated before the form goes, which ends the combo's
        // editing while its windows still exist.
        if (bars::TCustomxbBarControl* head = bars::GetActiveBarControl())
            head->DeactivateAll();
        Form.reset();
        // Shutdown runs in the reverse order of the startup calls in the constructor.
        bars::DoneBarCommonModule();
        lookandfeel::FinalizeLookAndFeel();
    }
    // Null when the combo has no active control; the benchmarks below check for this and skip
    // instead of crashing.
    bars::TxbBarComboControl* Control() const { return Combo->GetActiveComboControl(); }
};

void BarsBenchFindItemByPrefix(benchmark::State& state) {
    ComboBenchModel model;
    for (auto _ : state)
        benchmark::DoNotOptimize(model.Combo->FindItemByPrefix("zebra c"));
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(BarsBenchFindItemByPrefix);

void BarsBenchSyncListBox(benchmark::State& state) {
    ComboBenchModel model;
    bars::TxbBarComboControl* control = model.Control();
    if (!control) {
        state.SkipWithError("the combo is not being edited");
        return;
    }
    control->SetDroppedDown(true);
    // The text is set straight on the editor's child window and matches no entry exactly, so
    // SyncListBox has to search the list on every call.
    win::SetWindowText(control->GetChildWindow(), "zebra c");
    for (auto _ : state) {
        // The item index is reset on each iteration, so every SyncListBox call starts from no
        // selection rather than from the previous iteration's result.
        control->AssignItemIndex(-1);
        model.Combo->SyncListBox();
        benchmark::DoNotOptimize(control->GetItemIndex());
    }
    // The list is closed again before the model tears the form down.
    control->SetDroppedDown(false);
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(BarsBenchSyncListBox);

void BarsBenchOpenList(benchmark::State& state) {
    ComboBenchModel model;
    bars::TxbBarComboControl* control = model.Control();
    if (!control) {
        state.SkipWithError("the combo is not being edited");
        return;
    }
    for (auto _ : state) {
        // One iteration is a full open, which fills and measures the list, followed by a close.
        control->SetDroppedDown(true);
        control->SetDroppedDown(false);
    }
    state.SetItemsProcessed(state.iterations() * EntryCount);
}
BENCHMARK(BarsBenchOpenList)->Unit(benchmark::kMillisecond);

} // namespace
