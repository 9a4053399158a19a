// The customizing form at run time: opening and freeing it with the manager's customizing mode, the manager
// forms it disables, the toolbars page's buttons and dialogs, the options in step with the manager, a drag
// started from the commands list, and the form's window destroyed from outside.
#include "../bars/ToolbarTestSupport.h"
#include "CustomizeTestSupport.h"
#include "CustFormTestSupport.h"

#include "bars/xbBarButton.h"
#include "bars/xbBars.h"
#include "customize/xbBarCustForm.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/StringList.h"
#include "platform/win/user/Input.h"
#include "platform/win/user/controls/CommCtrl.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/Metrics.h"
#include "platform/vcl/Exceptions.h"

using namespace bars;
using namespace barstest;
using namespace customize;
using namespace lookandfeel;
using custformtest::Lines;

namespace {

// A manager that records the customizing drags it is asked for instead of running them.
class TDragRecordingManager : public TxbBarManager {
public:
    using TxbBarManager::TxbBarManager;
    void RunCustomizingDrag(TxbBarItem* item, TxbBarItemLink* link) override { Drags.push_back(item); }
    std::vector<TxbBarItem*> Drags;
};

class CustFormTest : public ToolbarFixture {
protected:
    void SetUp() override {
        ToolbarFixture::SetUp();
        InstallCustomizingFormSeam();
        ShowFormOnOneMonitor();
    }
    void TearDown() override {
        if (GetCustomizingForm())
            ShowCustomizingForm(GetCustomizingForm()->GetBarManager(), false);
        ToolbarFixture::TearDown();
    }
    TxbBar* AddBar(const std::string& caption, bool visible) {
        TxbBar* bar = Manager->GetBars()->Add();
        bar->SetCaption(caption);
        bar->SetDockingStyle(dsNone);
        bar->SetFloatLeft(700);
        bar->SetFloatTop(500);
        bar->SetVisible(visible);
        return bar;
    }
    TxbBarCustomizingForm* Open() {
        ShowCustomizingForm(Manager, true);
        DrainMessages();
        return GetCustomizingForm();
    }
};

TEST_F(CustFormTest, TheFormOpensOnceDisablesTheManagerFormsAndGoesWithCustomizing) {
    AddBar("Frames", true);
    auto* otherForm = new vcl::TForm(nullptr);
    otherForm->Show();
    new TxbBarManager(otherForm);
    auto* goneForm = new vcl::TForm(nullptr);
    goneForm->Show();
    new TxbBarManager(goneForm);
    int shown = 0, hidden = 0;
    Manager->OnShowCustomizingForm = [&](vcl::TObject*) { ++shown; };
    Manager->OnHideCustomizingForm = [&](vcl::TObject*) { ++hidden; };

    TxbBarCustomizingForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetCaption(), "Customize");
    EXPECT_EQ(form->GetClientWidth(), 366);
    EXPECT_EQ(form->GetClientHeight(), 310);
    EXPECT_TRUE(Manager->GetCustomizing());
    EXPECT_FALSE(win::IsWindowEnabled(Form->GetHandle()));
    EXPECT_FALSE(win::IsWindowEnabled(otherForm->GetHandle()));
    // The bars' modal loops capture the mouse on the form.
    EXPECT_EQ(Manager->GetCaptureWindow(), form->GetHandle());
    // A second show does nothing.
    ShowCustomizingForm(Manager, true);
    EXPECT_EQ(GetCustomizingForm(), form);
    EXPECT_EQ(shown, 1);
    // A form freed meanwhile is left alone when the others are enabled again.
    delete goneForm;
    form->Close();
    DrainMessages();
    EXPECT_EQ(GetCustomizingForm(), nullptr);
    EXPECT_FALSE(Manager->GetCustomizing());
    EXPECT_TRUE(win::IsWindowEnabled(Form->GetHandle()));
    EXPECT_TRUE(win::IsWindowEnabled(otherForm->GetHandle()));
    EXPECT_EQ(hidden, 1);

    // Entering customizing mode at run time opens the form; leaving it frees the form.
    Manager->SetCustomizing(true);
    DrainMessages();
    ASSERT_NE(GetCustomizingForm(), nullptr);
    Manager->SetCustomizing(false);
    EXPECT_EQ(GetCustomizingForm(), nullptr);
    EXPECT_TRUE(win::IsWindowEnabled(Form->GetHandle()));
    delete otherForm;
}

TEST_F(CustFormTest, TheToolbarsPageNamesNewBarsAndRenamesDeletesAndEnablesAsTheBarsAllow) {
    TxbBar* loaded = AddBar("Frames", true);
    loaded->SetLoaded();
    TxbBar* menu = AddBar("Menu", false);
    menu->SetIsMainMenu(true);
    TxbBarCustomizingForm* form = Open();
    ASSERT_NE(form, nullptr);
    TCheckListBox* list = form->GetBarsListBox();
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"Frames", "Menu"}));
    EXPECT_EQ(list->GetItemIndex(), 0);
    // A bar read from the layout keeps its caption at run time.
    EXPECT_FALSE(form->BBarRename->GetEnabled());
    EXPECT_TRUE(form->BBarDelete->GetEnabled());
    // The main menu may not be deleted; with no line selected nothing can be renamed, deleted or reset.
    list->SetItemIndex(1);
    form->UpdateToolbarButtons(list);
    EXPECT_FALSE(form->BBarDelete->GetEnabled());
    list->SetItemIndex(-1);
    form->UpdateToolbarButtons(list);
    EXPECT_FALSE(form->BBarRename->GetEnabled());
    EXPECT_FALSE(form->BBarDelete->GetEnabled());
    EXPECT_FALSE(form->BBarReset->GetEnabled());

    // New proposes "Custom 1", then "Custom 2"; the new bars float, visible, and can be renamed.
    std::vector<std::string> proposed;
    for (int i = 0; i < 2; ++i) {
        FScreen.Script([&] {
            for (int32_t f = 0; f < vcl::Screen->GetFormCount(); ++f)
                if (auto* dialog = dynamic_cast<TxbBarNameEd*>(vcl::Screen->GetForm(f)))
                    proposed.push_back(dialog->EName->GetText());
            FScreen.InjectKeyPress(win::VK_RETURN);
        });
        form->BBarNewClick(form);
    }
    EXPECT_EQ(proposed, (std::vector<std::string>{"Custom 1", "Custom 2"}));
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"Frames", "Menu", "Custom 1", "Custom 2"}));
    TxbBar* custom = Manager->FindBarByCaption("Custom 2");
    ASSERT_NE(custom, nullptr);
    EXPECT_TRUE(custom->GetVisible());
    EXPECT_EQ(custom->GetDockingStyle(), dsNone);
    EXPECT_EQ(list->GetItemIndex(), 3);
    EXPECT_TRUE(form->BBarRename->GetEnabled());
    custformtest::ScriptName(FScreen, "Stills");
    form->BBarRenameClick(form);
    EXPECT_EQ(custom->GetCaption(), "Stills");
    EXPECT_EQ(Lines(list).back(), "Stills");

    // Delete asks first: Cancel keeps the bar, OK deletes it and the new last line is selected.
    vcl::TMessageBoxView box;
    FScreen.Script([&] {
        ASSERT_TRUE(vcl::FindMessageBox(&box));
        FScreen.InjectKeyPress(win::VK_ESCAPE);
    });
    form->BBarDeleteClick(form);
    EXPECT_EQ(box.Text, "Are you sure you want to delete the 'Stills' toolbar?");
    EXPECT_EQ(Manager->GetBars()->GetCount(), 4);
    FScreen.ScriptKeyPress(win::VK_RETURN);
    form->BBarDeleteClick(form);
    EXPECT_EQ(Manager->GetBars()->GetCount(), 3);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"Frames", "Menu", "Custom 1"}));
    EXPECT_EQ(list->GetItemIndex(), 2);
    EXPECT_EQ(FScreen.ScriptLeft(), 0u);
}

TEST_F(CustFormTest, TheOptionsFollowTheManagerBothWays) {
    TxbBarCustomizingForm* form = Open();
    ASSERT_NE(form, nullptr);
    // Standard: the three check boxes and the animations combo with five entries.
    EXPECT_TRUE(form->StandardOptionsPanel->GetVisible());
    EXPECT_FALSE(form->EnhancedOptionsPanel->GetVisible());
    EXPECT_EQ(form->ComboBoxMenuAnimations->GetCount(), 5);
    form->CBLargeIcons->SetChecked(true);
    EXPECT_TRUE(Manager->GetLargeIcons());
    form->ComboBoxMenuAnimations->SetItemIndex(4);
    form->ComboBoxMenuAnimationsClick(form->ComboBoxMenuAnimations);
    EXPECT_EQ(Manager->GetMenuAnimations(), maFade);
    // The manager's changes reach the form; another style shows the personalized-menu options.
    Manager->SetShowHint(false);
    EXPECT_FALSE(form->CBHint1->GetChecked());
    EXPECT_FALSE(form->CBHint1Ex->GetChecked());
    EXPECT_FALSE(form->CBHint2Ex->GetEnabled());
    Manager->SetStyle(bmsFlat);
    EXPECT_TRUE(form->EnhancedOptionsPanel->GetVisible());
    EXPECT_FALSE(form->StandardOptionsPanel->GetVisible());
    EXPECT_EQ(form->GetCommandsListBox()->GetPainter(), CustomizingFormFlatPainter());
    EXPECT_EQ(form->GetCommandsListBox()->GetColor(), vcl::clWindow);
    form->CBMenusShowRecentItemsFirst->SetChecked(false);
    EXPECT_FALSE(Manager->GetMenusShowRecentItemsFirst());
    EXPECT_FALSE(form->CBShowFullMenusAfterDelay->GetEnabled());
}

// A section's caption lies over its top-line bevel and interrupts it: on the bevel's line row (button shadow, an
// etched edge's upper line) the caption's trailing blanks show the page's button face, and the line goes on
// right after the caption.
TEST_F(CustFormTest, SectionCaptionsInterruptTheirLines) {
    Manager->SetStyle(bmsEnhanced);
    TxbBarCustomizingForm* form = Open();
    ASSERT_NE(form, nullptr);
    struct Case {
        vcl::TTabSheet* Page;
        vcl::TLabel* Caption;
        vcl::TBevel* Line;
    } cases[] = {{form->TabSheet2, form->LabelDescription, form->Bevel1},
                 {form->TabSheet3, form->Label3, form->Bevel2},
                 {form->TabSheet3, form->Label2, form->Bevel3}};
    const win::COLORREF face = win::GetSysColor(win::COLOR_BTNFACE), shadow = win::GetSysColor(win::COLOR_BTNSHADOW);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Caption->GetCaption());
        form->PageControl->SetActivePage(k.Page);
        DrainMessages();
        win::UpdateWindow(form->GetHandle());
        win::TPoint origin{0, 0};
        win::ClientToScreen(k.Caption->GetParent()->GetHandle(), &origin);
        const int32_t row = origin.Y + k.Line->GetTop();
        const int32_t captionRight = origin.X + k.Caption->GetLeft() + k.Caption->GetWidth();
        ASSERT_LT(captionRight + 2, origin.X + k.Line->GetLeft() + k.Line->GetWidth());
        EXPECT_EQ(FScreen.ScreenPixel(captionRight + 2, row), shadow);
        EXPECT_EQ(FScreen.ScreenPixel(captionRight - 2, row), face);
    }
}

TEST_F(CustFormTest, APressOnACommandThatMovesStartsTheCustomizingDrag) {
    auto* form0 = new vcl::TForm(nullptr);
    form0->SetBounds(0, 0, 300, 200);
    form0->Show();
    auto* manager = new TDragRecordingManager(form0);
    auto* categories = new vcl::TStringList();
    categories->Add("Frames");
    manager->SetCategories(categories);
    delete categories;
    auto* item = new TxbBarButton(form0);
    item->SetCaption("Insert");
    item->SetDescription("Inserts a frame");
    item->SetCategory(0);
    ShowCustomizingForm(manager, true);
    DrainMessages();
    TxbBarCustomizingForm* form = GetCustomizingForm();
    ASSERT_NE(form, nullptr);
    form->PageControl->SetActivePage(form->TabSheet2);
    DrainMessages();
    TCommandsListBox* list = form->GetCommandsListBox();
    ASSERT_EQ(list->GetCount(), 1);
    const win::TRect r = list->ItemRect(0);
    const win::TPoint from = list->ClientToScreen(win::TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    FClock.Advance(1000);
    FScreen.InjectMouse(win::MouseAction::Move, from);
    FScreen.InjectMouse(win::MouseAction::LeftDown, from);
    FScreen.ScriptMouse(win::MouseAction::Move, {from.X + 20, from.Y});
    DrainMessages();
    FScreen.InjectMouse(win::MouseAction::LeftUp, {from.X + 20, from.Y});
    DrainMessages();
    EXPECT_EQ(manager->Drags, std::vector<TxbBarItem*>{item});
    EXPECT_EQ(form->DescriptionLabel->GetCaption(), "Inserts a frame");
    ShowCustomizingForm(manager, false);
    delete form0;
}

TEST_F(CustFormTest, TheOwnerFormGoingWhileTheFormIsOpenEndsCustomizingSafely) {
    for (const bool freeOwner : {false, true}) {
        auto* owner = new vcl::TForm(nullptr);
        owner->Show();
        auto* manager = new TxbBarManager(owner);
        ShowCustomizingForm(manager, true);
        DrainMessages();
        ASSERT_NE(GetCustomizingForm(), nullptr);
        if (freeOwner) {
            // The form's window goes first, the manager after it: the freed manager is never touched.
            delete owner;
            EXPECT_EQ(GetCustomizingForm(), nullptr);
            DrainMessages();
            EXPECT_TRUE(win::IsWindowEnabled(Form->GetHandle()));
            continue;
        }
        // The form's window is owned by the owner form's: destroying that destroys it from outside.
        win::DestroyWindow(GetCustomizingForm()->GetHandle());
        DrainMessages();
        EXPECT_EQ(GetCustomizingForm(), nullptr);
        EXPECT_FALSE(manager->GetCustomizing());
        delete owner;
    }
}

TEST_F(CustFormTest, APressOnADockedToolbarUnderTheDisabledFormReachesTheToolbar) {
    TxbBar* bar = MakeBar(Buttons(3));
    bar->SetVisible(true);
    DrainMessages();
    TxbBarCustomizingForm* form = Open();
    ASSERT_NE(form, nullptr);
    ASSERT_FALSE(win::IsWindowEnabled(Form->GetHandle()));
    ASSERT_EQ(win::GetActiveWindow(), form->GetHandle());
    // The customizing mode made the controls again: take the link's control now.
    TxbBarItemLink* link = bar->GetItemLinks()->GetItem(1);
    ASSERT_NE(link->GetControl(), nullptr);
    const win::TRect r = link->GetControl()->GetWindow()->GetItemScreenRect(link->GetControl());
    const win::TPoint centre{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    FClock.Advance(1000);
    FScreen.InjectMouse(win::MouseAction::Move, centre);
    FScreen.InjectMouse(win::MouseAction::LeftDown, centre);
    FScreen.InjectMouse(win::MouseAction::LeftUp, centre);
    DrainMessages();
    EXPECT_EQ(Manager->GetSelectedItemControl(), link->GetControl());
    EXPECT_EQ(win::GetActiveWindow(), form->GetHandle());
}

// An item whose control cannot be made while its manager customizes.
class TFailingItem : public TxbBarItem {
public:
    using TxbBarItem::TxbBarItem;
};
class TFailingControl : public TxbBarItemControl {
public:
    explicit TFailingControl(TxbBarItemLink* link) : TxbBarItemControl(link) {
        if (link->GetItem()->GetBarManager()->GetCustomizing())
            throw vcl::Exception("no control while customizing");
    }
};

TEST_F(CustFormTest, AFormThatCannotBeMadeLeavesTheManagerFormsEnabled) {
    RegisterItemClass<TFailingItem, TFailingControl>("TFailingItem", false);
    TxbBar* bar = MakeBar({});
    bar->GetItemLinks()->Add()->SetItem(new TFailingItem(Form));
    bar->SetVisible(true);
    DrainMessages();
    ASSERT_NE(bar->GetControl(), nullptr);
    EXPECT_THROW(ShowCustomizingForm(Manager, true), vcl::Exception);
    EXPECT_EQ(GetCustomizingForm(), nullptr);
    EXPECT_TRUE(win::IsWindowEnabled(Form->GetHandle()));
    delete bar;
    UnregisterItemClass(typeid(TFailingItem));
}

TEST_F(CustFormTest, TheWheelOverAListWithoutTheFocusScrollsIt) {
    auto* categories = new vcl::TStringList();
    categories->Add("Frames");
    Manager->SetCategories(categories);
    delete categories;
    for (int i = 0; i < 40; ++i) {
        auto* item = new TxbBarButton(Form);
        item->SetCaption("Command " + std::to_string(i));
        item->SetCategory(0);
    }
    TxbBarCustomizingForm* form = Open();
    ASSERT_NE(form, nullptr);
    form->PageControl->SetActivePage(form->TabSheet2);
    form->LCategories->SetFocus();
    DrainMessages();
    TCommandsListBox* list = form->GetCommandsListBox();
    const win::TPoint over = list->ClientToScreen(win::TPoint{20, 20});
    const int32_t page = list->GetClientHeight() / 22;
    struct Case {
        win::UINT Lines;
        int32_t Scrolled;
    } cases[] = {{2, 2}, {win::UINT(-1), page}};
    for (const Case& c : cases) {
        win::SetSystemParameterOverride(win::SPI_GETWHEELSCROLLLINES, c.Lines);
        list->SetTopIndex(10);
        FScreen.InjectMouse(win::MouseAction::Move, over);
        FScreen.InjectMouse(win::MouseAction::Wheel, over, -win::WHEEL_DELTA);
        DrainMessages();
        EXPECT_EQ(list->GetTopIndex(), 10 + c.Scrolled) << c.Lines;
    }
    win::SetSystemParameterOverride(win::SPI_GETWHEELSCROLLLINES, 3);
    EXPECT_TRUE(form->LCategories->Focused());
}

TEST_F(CustFormTest, AtDesignTimeAChangedCommandRefreshesTheCommandsPage) {
    auto* designForm = new vcl::TForm(nullptr);
    designForm->SetDesigning(true);
    auto* manager = new TxbBarManager(designForm);
    auto* open = new TxbBarButton(designForm);
    open->SetCaption("Open");
    open->SetCategory(0);
    ShowCustomizingForm(manager, true);
    DrainMessages();
    TxbBarCustomizingForm* form = GetCustomizingForm();
    ASSERT_NE(form, nullptr);
    form->PageControl->SetActivePage(form->TabSheet2);
    TCommandsListBox* list = form->GetCommandsListBox();
    ASSERT_EQ(list->GetCount(), 1);
    list->SetItemIndex(0);
    // The description shown is the selected command's, read again when the command changes.
    open->SetDescription("Opens an animation");
    EXPECT_EQ(form->DescriptionLabel->GetCaption(), "Opens an animation");
    open->SetCaption("&Open...");
    EXPECT_EQ(form->DescriptionLabel->GetCaption(), "Opens an animation");
    // A new name widens the all-commands list to the widest name, caption and shortcut + 30.
    open->SetName("xbOpenAnAnimationFromAFile");
    ASSERT_EQ(form->LAllCommands->GetCount(), 1);
    vcl::TBitmap probe;
    probe.GetCanvas()->SetFont(form->LAllCommands->GetFont());
    const int32_t extent = probe.GetCanvas()->TextWidth("xbOpenAnAnimationFromAFile") +
                           probe.GetCanvas()->TextWidth("&Open...") + 30;
    EXPECT_EQ(win::SendMessage(form->LAllCommands->GetHandle(), win::LB_GETHORIZONTALEXTENT, 0, 0), extent);
    ShowCustomizingForm(manager, false);
    delete designForm;
}

} // namespace
