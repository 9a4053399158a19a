// The customizing form's commands list with 2000 commands of one category: refilling it from the manager (the
// category's user items, one line each) and painting it whole through each form painter (Standard, Flat,
// Office11, XP through the built-in blue visual style).
#include "bars/xbBar.h"
#include "bars/xbBarButton.h"
#include "customize/xbBarCustForm.h"
#include "customize/xbBarCustStartup.h"
#include "lookandfeel/lkStartup.h"
#include "platform/backend/headless/HeadlessScreen.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StringList.h"
#include "platform/win/theme/ThemeEngine.h"
#include "platform/win/user/User.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace resources {
void RegisterResources();
}

namespace {

using namespace customize;
using namespace lookandfeel;

constexpr int32_t CommandCount = 2000;

const TxbBarCustomizingFormPainter* Painter(int64_t index) {
    switch (index) {
    case 1: return CustomizingFormFlatPainter();
    case 2: return CustomizingFormOffice11Painter();
    case 3: return CustomizingFormXPPainter();
    default: return CustomizingFormStandardPainter();
    }
}
const char* const PainterNames[] = {"Standard", "Flat", "Office11", "XP"};

void Drain() {
    win::MSG m;
    while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE))
        win::DispatchMessage(&m);
}

// A manager with 2000 commands in its one category and a commands list 194 by 400 on a shown form.
struct ListModel {
    headless::HeadlessScreen Screen;
    std::unique_ptr<vcl::TForm> Form;
    bars::TxbBarManager* Manager = nullptr;
    TCommandsListBox* List = nullptr;
    ListModel() {
        win::SetThemeScheme(win::tsBlue);
        resources::RegisterResources();
        InitializeLookAndFeel();
        customize::InitializeCustomizing();
        Form = std::make_unique<vcl::TForm>(nullptr);
        Form->SetBounds(0, 0, 300, 460);
        Manager = new bars::TxbBarManager(Form.get());
        vcl::TStringList categories;
        categories.Add("Commands");
        Manager->SetCategories(&categories);
        for (int32_t i = 0; i < CommandCount; ++i) {
            auto* item = new bars::TxbBarButton(Form.get());
            item->SetCaption("Command &" + std::to_string(i));
            item->SetCategory(0);
        }
        List = new TCommandsListBox(Form.get());
        List->SetBarManager(Manager);
        List->SetParent(Form.get());
        List->SetBounds(10, 10, 194, 400);
        Form->Show();
        Drain();
    }
    ~ListModel() {
        Form.reset();
        customize::FinalizeCustomizing();
        FinalizeLookAndFeel();
    }
    void Refill() {
        std::vector<bars::TxbBarItem*> items;
        Manager->GetCategoryUserItems(0, items);
        vcl::TStrings* lines = List->GetItems();
        lines->BeginUpdate();
        lines->Clear();
        for (bars::TxbBarItem* item : items)
            lines->AddObject(item->GetCaption(), item);
        lines->EndUpdate();
    }
};

ListModel& Model() {
    static ListModel model;
    return model;
}

void LfCustListRefill2000(benchmark::State& state) {
    ListModel& model = Model();
    for (auto _ : state)
        model.Refill();
    if (model.List->GetCount() != CommandCount)
        state.SkipWithError("the list does not hold every command");
}
BENCHMARK(LfCustListRefill2000)->Unit(benchmark::kMillisecond);

// The visible lines (about 18 of 22 pixels) painted whole, the second one selected.
void LfCustListPaint(benchmark::State& state) {
    ListModel& model = Model();
    if (model.List->GetCount() != CommandCount)
        model.Refill();
    model.List->SetPainter(Painter(state.range(0)));
    model.List->SetItemIndex(1);
    for (auto _ : state) {
        model.List->Invalidate();
        model.List->Update();
    }
    state.SetLabel(PainterNames[state.range(0)]);
}
BENCHMARK(LfCustListPaint)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

} // namespace
