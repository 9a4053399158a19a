// Resetting bars to the design their form's layout gives: links moved, deleted and added return, a full reset
// takes the whole bar back, usage is forgotten, the two questions, and what the copy read for it must not do
// (run the form's handlers, take a stored layout, unregister classes).
#include "EditorFormSupport.h"

#include "bars/xbBarSubItem.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/FormResources.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/user/Input.h"

using namespace bars;
using namespace barstest;

class TBarsResetForm : public vcl::TForm {
public:
    explicit TBarsResetForm(vcl::TComponent* owner) : vcl::TForm(owner) {
        InitInheritedComponent(typeid(TBarsResetForm));
    }
    TxbBarManager* xbBarManager1 = nullptr;
    std::vector<vcl::TObject*> VisibleChangeSenders;
    int Clicks = 0;
    void ItemClick(vcl::TObject*) { ++Clicks; }
    void BarVisibleChange(vcl::TObject* sender, TxbBar*) { VisibleChangeSenders.push_back(sender); }
};

namespace {

class BarResetTest : public BarsFixture {
protected:
    void SetUp() override {
        BarsFixture::SetUp();
        DefineBarsEditorForm();
        vcl::DefineFormClass<TBarsResetForm, vcl::TForm>()
            .Field("xbBarManager1", &TBarsResetForm::xbBarManager1)
            .Method("ItemClick", &TBarsResetForm::ItemClick)
            .Method("BarVisibleChange", &TBarsResetForm::BarVisibleChange);
        FScreen.SetStallGraceMs(0);
        FScreen.SetMonitors({{{0, 0, 1024, 768}, {0, 0, 1024, 768}, true}});
        vcl::Application->SetTitle("Quorvane Loomwick");
        Reset = new TBarsResetForm(nullptr);
        Manager = Reset->xbBarManager1;
        Reset->Show();
        DrainMessages();
        Tools = Manager->FindBarByName("Tools");
        More = dynamic_cast<TxbBarSubItem*>(Reset->FindComponent("siMore"));
    }
    void TearDown() override {
        delete Reset;
        vcl::Application->SetTitle("");
        BarsFixture::TearDown();
    }
    TxbBarItem* Item(const char* name) { return dynamic_cast<TxbBarItem*>(Reset->FindComponent(name)); }
    // The items of a collection's links in order, "|" before a stored group break.
    static std::vector<std::string> Names(TxbBarItemLinks* links) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < links->GetCount(); ++i) {
            TxbBarItemLink* link = links->GetItem(i);
            names.push_back((link->GetStoredBeginGroup() ? "|" : "") + (link->GetItem() ? link->GetItem()->GetName() : "?"));
        }
        return names;
    }
    // Moves the first link to the end, deletes the (new) first one and adds a link of item.
    void Rearrange(TxbBarItemLinks* links, TxbBarItem* item) {
        links->GetItem(0)->SetIndex(links->GetCount() - 1);
        delete links->GetItem(0);
        links->Add()->SetItem(item);
        DrainMessages();
    }

    TBarsResetForm* Reset = nullptr;
    TxbBarManager* Manager = nullptr;
    TxbBar* Tools = nullptr;
    TxbBarSubItem* More = nullptr;
};

const std::vector<std::string> ToolsDesign{"bNew", "bOpen", "|siMore"};
const std::vector<std::string> MoreDesign{"bSave", "bNew"};

TEST_F(BarResetTest, MovedDeletedAndAddedLinksReturnToTheDesignAndTheBarStaysWhereItIs) {
    ASSERT_NE(Tools, nullptr);
    ASSERT_NE(More, nullptr);
    EXPECT_TRUE(Tools->CanReset());
    Rearrange(Tools->GetItemLinks(), Item("bSave"));
    Rearrange(More->GetItemLinks(), Item("bOpen"));
    ASSERT_NE(Names(Tools->GetItemLinks()), ToolsDesign);
    ASSERT_NE(Names(More->GetItemLinks()), MoreDesign);
    Tools->SetDockingStyle(dsLeft);
    Tools->SetCaption("Mine");
    std::vector<std::string> events;
    Manager->OnBarBeforeReset = [&](vcl::TObject*, TxbBar* bar) { events.push_back("before " + bar->GetName()); };
    Manager->OnBarAfterReset = [&](vcl::TObject*, TxbBar* bar) { events.push_back("after " + bar->GetName()); };
    Reset->VisibleChangeSenders.clear();

    Tools->Reset();
    DrainMessages();
    EXPECT_EQ(Names(Tools->GetItemLinks()), ToolsDesign);
    EXPECT_EQ(Names(More->GetItemLinks()), MoreDesign);
    // The links are the form's own items, shown in the bar's window.
    EXPECT_EQ(Tools->GetItemLinks()->GetItem(0)->GetItem(), Item("bNew"));
    EXPECT_EQ(More->GetItemLinks()->GetItem(0)->GetItem(), Item("bSave"));
    ASSERT_NE(Tools->GetControl(), nullptr);
    EXPECT_EQ(Tools->GetItemLinks()->GetShownItemCount(), 3);
    // Without a full reset the bar keeps its place and its own settings (its OneOnRow follows the row it is
    // laid out in: alone in its row there).
    EXPECT_EQ(Tools->GetDockingStyle(), dsLeft);
    EXPECT_EQ(Tools->GetControl()->GetDockingStyle(), dsLeft);
    EXPECT_EQ(Tools->GetCaption(), "Mine");
    EXPECT_TRUE(Tools->GetVisible());
    EXPECT_EQ(events, (std::vector<std::string>{"before Tools", "after Tools"}));
    // The copy read for the reset bound none of the form's handlers: its bars showing told nobody.
    for (vcl::TObject* sender : Reset->VisibleChangeSenders)
        EXPECT_EQ(sender, Manager);
    EXPECT_EQ(Reset->Clicks, 0);
}

// The bar shows what the reset gave it at once, in a row its dock fits: no link waits for a layout without
// its control or its place.
TEST_F(BarResetTest, AResetBarShowsItsLinksAtOnce) {
    TxbBarItemLinks* links = Tools->GetItemLinks();
    links->GetItem(1)->SetVisible(false);
    delete links->GetItem(0);
    DrainMessages();
    TxbBarControl* window = Tools->GetControl();
    ASSERT_NE(window, nullptr);
    const int32_t before = window->GetWidth();
    Tools->Reset();
    ASSERT_EQ(Names(links), ToolsDesign);
    int32_t right = 0;
    for (int32_t i = 0; i < links->GetCount(); ++i) {
        TxbBarItemLink* link = links->GetItem(i);
        ASSERT_NE(link->GetControl(), nullptr) << i;
        EXPECT_FALSE(link->ItemRect.IsEmpty()) << i;
        EXPECT_GE(link->ItemRect.Left, right) << i;
        right = link->ItemRect.Right;
    }
    EXPECT_GT(window->GetWidth(), before);
    EXPECT_LE(right, window->GetClientWidth());
    EXPECT_EQ(Manager->GetBars()->GetDockControl(dsTop)->GetHeight(), window->GetHeight());
}

TEST_F(BarResetTest, AFullResetTakesTheWholeBarBackOneOnRowIncluded) {
    Manager->SetUseFullReset(true);
    Rearrange(Tools->GetItemLinks(), Item("bSave"));
    Tools->SetDockingStyle(dsLeft);
    Tools->SetOneOnRow(false);
    Tools->SetCaption("Mine");
    Tools->Reset();
    DrainMessages();
    EXPECT_EQ(Names(Tools->GetItemLinks()), ToolsDesign);
    EXPECT_EQ(Tools->GetDockingStyle(), dsTop);
    EXPECT_TRUE(Tools->GetOneOnRow());
    EXPECT_EQ(Tools->GetCaption(), "Tools");
    EXPECT_TRUE(Tools->GetVisible());
    ASSERT_NE(Tools->GetControl(), nullptr);
    EXPECT_EQ(Tools->GetControl()->GetDockingStyle(), dsTop);
}

// The placed dock a bar's design names is the form's, outside the manager's part of the layout: the full reset
// finds it on the form, so the bar goes back into it, on its row, instead of floating.
TEST_F(BarResetTest, AFullResetTakesABarBackIntoItsPlacedDock) {
    Manager->SetUseFullReset(true);
    auto* dock = dynamic_cast<TxbDockControl*>(Reset->FindComponent("Dock1"));
    TxbBar* placed = Manager->FindBarByName("Placed");
    ASSERT_NE(dock, nullptr);
    ASSERT_NE(placed, nullptr);
    ASSERT_EQ(placed->GetDockControl(), dock);
    ASSERT_NE(placed->GetControl(), nullptr);
    const int32_t row = placed->GetRow(), dockRow = placed->GetControl()->GetDockRowIndex();
    placed->SetDockingStyle(dsNone);
    placed->SetDockedDockControl(nullptr);
    placed->SetRow(row + 3);
    DrainMessages();
    ASSERT_EQ(placed->GetDockControl(), nullptr);
    placed->Reset();
    DrainMessages();
    EXPECT_EQ(placed->GetDockControl(), dock);
    EXPECT_EQ(placed->GetDockingStyle(), dsLeft);
    EXPECT_EQ(placed->GetDockedDockControl(), dock);
    EXPECT_EQ(placed->GetRow(), row);
    ASSERT_NE(placed->GetControl(), nullptr);
    EXPECT_EQ(placed->GetControl()->GetDockRowIndex(), dockRow);
    EXPECT_EQ(placed->GetControl()->GetDockControl(), dock);
    EXPECT_EQ(placed->GetControl()->GetParent(), dock);
    EXPECT_TRUE(placed->GetVisible());
}

TEST_F(BarResetTest, ARunTimeBarCannotResetAndABarBeyondTheDesignIsLeftAlone) {
    TxbBar* added = Manager->GetBars()->Add();
    added->GetItemLinks()->Add()->SetItem(Item("bOpen"));
    EXPECT_FALSE(added->CanReset());
    added->Reset();
    EXPECT_EQ(Names(added->GetItemLinks()), (std::vector<std::string>{"bOpen"}));
    Tools->SetAllowReset(false);
    EXPECT_FALSE(Tools->CanReset());
}

TEST_F(BarResetTest, UsageResetGivesTheLeastRecentCountOrZeroWithoutMostRecentlyUsed) {
    ASSERT_NE(Manager->GetEffectiveStyle(), bmsStandard);
    const int32_t least = Manager->GetRecentItemMinCount();
    ASSERT_GT(least, 0);
    for (TxbBarItemLinks* links : {Tools->GetItemLinks(), More->GetItemLinks()})
        for (int32_t i = 0; i < links->GetCount(); ++i)
            links->GetItem(i)->SetUseCount(77);
    Manager->ResetUsageData();
    auto counts = [](TxbBarItemLinks* links) {
        std::vector<int32_t> c;
        for (int32_t i = 0; i < links->GetCount(); ++i)
            c.push_back(links->GetItem(i)->GetUseCount());
        return c;
    };
    EXPECT_EQ(counts(Tools->GetItemLinks()), (std::vector<int32_t>{least, 0, least}));
    EXPECT_EQ(counts(More->GetItemLinks()), (std::vector<int32_t>{least, 0}));
    // The links counted as recently used lead the recent-use order, the others follow.
    TxbBarItemLinks* links = Tools->GetItemLinks();
    EXPECT_EQ(links->GetRecentItem(0), links->GetItem(0));
    EXPECT_EQ(links->GetRecentItem(1), links->GetItem(2));
    EXPECT_EQ(links->GetRecentItem(2), links->GetItem(1));
}

TEST_F(BarResetTest, BothQuestionsAskInBoxesTitledWithTheApplicationTitle) {
    Rearrange(Tools->GetItemLinks(), Item("bSave"));
    const std::vector<std::string> changed = Names(Tools->GetItemLinks());
    vcl::TMessageBoxView seen;
    auto answer = [&](const std::string& button) {
        FScreen.Script([this, &seen, button] {
            ASSERT_TRUE(vcl::FindMessageBox(&seen));
            FScreen.InjectClick(vcl::MessageBoxButtonCenter(button));
        });
    };
    answer("Cancel");
    Tools->ResetToolbarClick(nullptr);
    EXPECT_EQ(seen.Caption, "Quorvane Loomwick");
    EXPECT_EQ(seen.Text, "Are you sure you want to reset the changes made to the 'Tools' toolbar?");
    EXPECT_EQ(seen.Buttons, (std::vector<std::string>{"OK", "Cancel"}));
    EXPECT_EQ(seen.Icon, vcl::MB_ICONWARNING);
    EXPECT_EQ(Names(Tools->GetItemLinks()), changed);
    answer("OK");
    Tools->ConfirmReset();
    EXPECT_EQ(Names(Tools->GetItemLinks()), ToolsDesign);

    Tools->GetItemLinks()->GetItem(0)->SetUseCount(77);
    answer("No");
    Manager->ConfirmResetUsageData();
    EXPECT_EQ(seen.Caption, "Quorvane Loomwick");
    EXPECT_EQ(seen.Text.rfind("This will delete the record of the commands you've used in this application", 0), 0u);
    EXPECT_EQ(seen.Buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(seen.DefaultButton, "No");
    EXPECT_EQ(seen.Icon, vcl::MB_ICONWARNING);
    EXPECT_EQ(Tools->GetItemLinks()->GetItem(0)->GetUseCount(), 77);
    answer("Yes");
    Manager->ConfirmResetUsageData();
    EXPECT_EQ(Tools->GetItemLinks()->GetItem(0)->GetUseCount(), Manager->GetRecentItemMinCount());
}

// The editor-shaped layout names its manager on its third line, and the reset leaves the classes registered:
// the form can be read again, and reset again, afterwards.
TEST_F(BarResetTest, AManagerNearTheTopOfItsLayoutResetsAndTheLayoutReadsAgainAfterwards) {
    for (int round = 0; round < 2; ++round) {
        auto* form = new TBarsEditorForm(nullptr);
        TxbBar* main = form->xbBarManager1->FindBarByName("Main");
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(main->CanReset());
        const std::vector<std::string> design = Names(main->GetItemLinks());
        delete main->GetItemLinks()->GetItem(5);
        main->GetItemLinks()->GetItem(0)->SetIndex(3);
        ASSERT_NE(Names(main->GetItemLinks()), design);
        main->Reset();
        EXPECT_EQ(Names(main->GetItemLinks()), design) << round;
        EXPECT_TRUE(form->Clicked.empty());
        delete form;
    }
}

} // namespace
