// The customizing form in design mode, with a form designer that records what it hears: the selections it is
// told, the category and command popups' enabling and actions, categories dragged into place, the All commands
// page's lines, columns and shortcut filter, and the Groups page's moves, recursion refusal and keys.
#include "CustomizeTestSupport.h"
#include "CustFormTestSupport.h"

#include "bars/xbBarButton.h"
#include "bars/xbBarCategories.h"
#include "bars/xbBarCombo.h"
#include "bars/xbBarPopupMenu.h"
#include "bars/xbBarSubItem.h"
#include "bars/xbBars.h"
#include "customize/xbBarCustForm.h"
#include "lookandfeel/lkClasses.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/StringList.h"
#include "platform/win/user/Input.h"
#include "platform/win/user/Keys.h"

using namespace bars;
using namespace barstest;
using namespace customize;
using namespace lookandfeel;
using custformtest::Lines;

namespace {

// A designer that keeps every selection it is told, frees what it is asked to delete and names by counting.
class TRecordingDesigner : public vcl::IFormDesigner {
public:
    // Counts change notices without recording what changed.
    void Modified() override { ++ModifiedCount; }
    // Every call appends, so Selections.size() counts the reports the form made, while Selected
    // holds only the last one.
    void SelectComponent(vcl::TPersistent* instance) override {
        Selected = instance;
        Selections.push_back(instance);
    }
    vcl::TPersistent* GetSelectedComponent() override { return Selected; }
    // With RefuseDelete set, the exception is thrown before anything is recorded or freed. A
    // refused component therefore stays alive and out of Deleted.
    void DeleteComponent(vcl::TComponent* component) override {
        if (RefuseDelete)
            throw vcl::Exception("refused");
        Deleted.push_back(component);
        delete component;
    }
    // Appends one counter shared by all base names, starting at 1: the first request for
    // "xbBarGroup" gives "xbBarGroup1".
    std::string UniqueName(const std::string& baseName) override { return baseName + std::to_string(++Named); }
    void EditItem(vcl::TComponent* item) override { Edited.push_back(item); }
    int ModifiedCount = 0, Named = 0;
    bool RefuseDelete = false;
    // Selected also answers GetSelectedComponent, so tests write it directly to stand for a
    // selection made in the designer.
    vcl::TPersistent* Selected = nullptr;
    std::vector<vcl::TPersistent*> Selections;
    std::vector<vcl::TComponent*> Deleted, Edited;
};

// The form is in design mode with the recording designer, and the customizing-form seam is
// installed. Categories are File 0, Edit 1 and View 2. File holds New (Ctrl+N), Open (no shortcut)
// and the sub item Recent; Edit holds Cut (Ctrl+X); View starts empty.
class CustFormDesignTest : public BarsFixture {
protected:
    void SetUp() override {
        BarsFixture::SetUp();
        InstallCustomizingFormSeam();
        FScreen.SetMonitors({{{0, 0, 1024, 768}, {0, 0, 1024, 768}, true}});
        Form->SetBounds(0, 0, 640, 480);
        // Design mode and the designer are set before the manager and the items are created on the
        // form.
        Form->SetDesigning(true);
        Form->SetDesigner(&Designer);
        Form->Show();
        Manager = MakeManager();
        Manager->SetName("xbBarManager1");
        auto* categories = new vcl::TStringList();
        for (const char* name : {"File", "Edit", "View"})
            categories->Add(name);
        Manager->SetCategories(categories);
        delete categories;
        New = Button("miNew", "&New", 0, vcl::ShortCut('N', {vcl::ssCtrl}));
        Open = Button("miOpen", "&Open...", 0);
        Cut = Button("miCut", "Cu&t", 1, vcl::ShortCut('X', {vcl::ssCtrl}));
        Recent = new TxbBarSubItem(Form);
        Recent->SetName("siRecent");
        Recent->SetCaption("Recent");
        Recent->SetCategory(0);
        DrainMessages();
    }
    // Closes any form a test left open while the designer is still attached, since closing reports
    // a selection to it. The designer is detached only after that, before the base teardown.
    void TearDown() override {
        if (GetCustomizingForm())
            ShowCustomizingForm(GetCustomizingForm()->GetBarManager(), false);
        Form->SetDesigner(nullptr);
        BarsFixture::TearDown();
    }
    // A shortCut of 0 means no shortcut, which is how Open is made.
    TxbBarButton* Button(const std::string& name, const std::string& caption, int32_t category,
                         vcl::TShortCut shortCut = 0) {
        auto* item = new TxbBarButton(Form);
        item->SetName(name);
        item->SetCaption(caption);
        item->SetCategory(category);
        item->SetShortCut(shortCut);
        return item;
    }
    // Drains messages after showing and returns the form, or null when none exists; callers assert
    // on that.
    TxbBarCustomizingForm* OpenForm() {
        ShowCustomizingForm(Manager, true);
        DrainMessages();
        return GetCustomizingForm();
    }
    std::vector<std::string> CategoryNames() const { return Lines(Manager->GetCategories()); }
    void ScriptName(const std::string& name) { custformtest::ScriptName(FScreen, name); }

    TRecordingDesigner Designer;
    TxbBarManager* Manager = nullptr;
    TxbBarButton *New = nullptr, *Open = nullptr, *Cut = nullptr;
    TxbBarSubItem* Recent = nullptr;
};

TEST_F(CustFormDesignTest, SelectionsOnTheCommandsPageReachTheDesigner) {
    TxbBarCustomizingForm* form = OpenForm();
    ASSERT_NE(form, nullptr);
    // Design mode shows every page and the two "... modify" buttons in place of their placeholders.
    EXPECT_TRUE(form->TabSheet4->GetTabVisible());
    EXPECT_TRUE(form->TabSheet5->GetTabVisible());
    EXPECT_EQ(form->CategoriesPopupButtonPlace, nullptr);
    EXPECT_EQ(form->CommandsPopupMenu->GetBarManager(), form->BarManager1);
    form->PageControl->SetActivePage(form->TabSheet2);
    form->PageControlChange(form);
    TCommandsListBox* commands = form->GetCommandsListBox();
    // These are File's commands in manager order. Cut is in Edit and is not listed.
    EXPECT_EQ(Lines(commands), (std::vector<std::string>{"&New", "&Open...", "Recent"}));

    // A category click reports the manager, a command click the command, no command the manager.
    form->LCategories->SetItemIndex(1);
    form->LCategoriesClick(form->LCategories);
    EXPECT_EQ(Designer.Selected, Manager);
    commands->SetItemIndex(0);
    form->LCommandsClick(commands);
    EXPECT_EQ(Designer.Selected, Cut);
    commands->SetItemIndex(-1);
    form->LCommandsClick(commands);
    EXPECT_EQ(Designer.Selected, Manager);

    // The designer's selection is shown when the page is shown again, without a report of its own.
    Designer.Selected = Open;
    // Selected was written directly, as if Open had been picked in the designer. The report count
    // shows that showing the page reads the selection without sending one back.
    const size_t reports = Designer.Selections.size();
    form->PageControlChange(form);
    EXPECT_EQ(form->LCategories->GetItemIndex(), 0);
    EXPECT_EQ(commands->GetItemIndex(), 1);
    EXPECT_EQ(Designer.Selections.size(), reports);
    // An item given another category is shown there.
    Open->SetCategory(2);
    EXPECT_EQ(form->LCategories->GetItemIndex(), 2);
    EXPECT_EQ(Lines(commands), (std::vector<std::string>{"&Open..."}));
    EXPECT_EQ(commands->GetItemIndex(), 0);

    // A double click opens the item's editor.
    commands->HandleNeeded();
    const win::TRect r = commands->ItemRect(0);
    win::SendMessage(commands->GetHandle(), win::WM_LBUTTONDBLCLK, 0, win::MAKELPARAM(r.Left + 30, r.Top + 5));
    EXPECT_EQ(Designer.Edited, std::vector<vcl::TComponent*>{Open});

    // Closing selects the manager.
    Designer.Selected = nullptr;
    // Selected was cleared, so only the closing can put the manager back.
    ShowCustomizingForm(Manager, false);
    EXPECT_EQ(Designer.Selected, Manager);
}

TEST_F(CustFormDesignTest, TheCategoryPopupEnablesByTheSelectionAndActsOnTheCategories) {
    TxbBarCustomizingForm* form = OpenForm();
    ASSERT_NE(form, nullptr);
    Manager->SetCategoryVisible(1, false);
    Manager->SetCategoryItemsVisible(1, ivInCustomizing);
    struct Case {
        int32_t Line;
        bool Selected, Down;
        int32_t ItemsVisible;
    } cases[] = {{-1, false, false, -1}, {0, true, true, 2}, {1, true, false, 1}};
    for (const Case& c : cases) {
        form->LCategories->SetItemIndex(c.Line);
        form->CategoriesPopupMenuPopup(form);
        EXPECT_EQ(form->CategoriesAdd->GetEnabled(), true) << c.Line;
        EXPECT_EQ(form->CategoriesInsert->GetEnabled(), c.Selected) << c.Line;
        EXPECT_EQ(form->CategoriesRename->GetEnabled(), c.Selected) << c.Line;
        EXPECT_EQ(form->CategoriesVisible->GetEnabled(), c.Selected) << c.Line;
        EXPECT_EQ(form->CategoriesVisible->GetDown(), c.Down) << c.Line;
        EXPECT_EQ(form->CategoriesItemsVisible->GetEnabled(), c.Selected) << c.Line;
        if (c.Selected) {
            EXPECT_EQ(form->CategoriesItemsVisible->GetItemIndex(), c.ItemsVisible) << c.Line;
        }
        EXPECT_EQ(form->CategoriesDelete->GetEnabled(), c.Selected) << c.Line;
    }

    // Add appends, Insert goes before the selected category, Rename renames it.
    ScriptName("Tools");
    form->CategoriesAddClick(form);
    ScriptName("Frames");
    form->LCategories->SetItemIndex(1);
    form->CategoriesInsertClick(form);
    EXPECT_EQ(form->LCategories->GetItemIndex(), 1);
    ScriptName("Clips");
    form->CategoriesRenameClick(form);
    EXPECT_EQ(CategoryNames(), (std::vector<std::string>{"File", "Clips", "Edit", "View", "Tools"}));
    EXPECT_EQ(Lines(form->LCategories), CategoryNames());
    // Cut's category index moves from 1 to 2 because a category was inserted before Edit.
    EXPECT_EQ(Cut->GetCategory(), 2);

    // Visible and Items Visible write the manager's category.
    form->LCategories->SetItemIndex(2);
    form->CategoriesPopupMenuPopup(form);
    form->CategoriesVisible->SetDown(true);
    form->CategoriesVisibleClick(form);
    EXPECT_TRUE(Manager->GetCategoryVisible(2));
    // Setting index 0 alone writes ivNever to the manager; no click handler is called.
    form->CategoriesItemsVisible->SetItemIndex(0);
    EXPECT_EQ(Manager->GetCategoryItemsVisible(2), ivNever);

    // Delete asks first; OK frees the category with its commands and selects the next line.
    vcl::TMessageBoxView box;
    // The first deletion is cancelled with Escape, leaving all five categories.
    FScreen.Script([&] {
        ASSERT_TRUE(vcl::FindMessageBox(&box));
        FScreen.InjectKeyPress(win::VK_ESCAPE);
    });
    form->CategoriesDeleteClick(form);
    EXPECT_EQ(box.Text, "Are you sure you want to delete the 'Edit' category?");
    EXPECT_EQ(Manager->GetCategories()->GetCount(), 5);
    // Watches Cut, Edit's only command, to see it freed together with its category.
    TlkObjectLinkScope cut(Cut);
    FScreen.ScriptKeyPress(win::VK_RETURN);
    form->CategoriesDeleteClick(form);
    EXPECT_FALSE(cut.Alive());
    EXPECT_EQ(CategoryNames(), (std::vector<std::string>{"File", "Clips", "View", "Tools"}));
    EXPECT_EQ(form->LCategories->GetItemIndex(), 2);
    // At the end the previous line is selected; the last category cannot go.
    form->LCategories->SetItemIndex(3);
    FScreen.ScriptKeyPress(win::VK_RETURN);
    form->CategoriesDeleteClick(form);
    EXPECT_EQ(form->LCategories->GetItemIndex(), 2);
    // Both lists are emptied and a single line is put back by hand, so the popup sees one category
    // and keeps Delete off.
    Manager->GetCategories()->Clear();
    form->LCategories->GetItems()->Clear();
    form->LCategories->GetItems()->Add("Default");
    form->LCategories->SetItemIndex(0);
    form->CategoriesPopupMenuPopup(form);
    EXPECT_FALSE(form->CategoriesDelete->GetEnabled());
    EXPECT_EQ(FScreen.ScriptLeft(), 0u);
}

TEST_F(CustFormDesignTest, ARightClickSelectsTheCategoryAndOpensItsPopupAndKeysRunInsertAndDelete) {
    TxbBarCustomizingForm* form = OpenForm();
    ASSERT_NE(form, nullptr);
    form->PageControl->SetActivePage(form->TabSheet2);
    DrainMessages();
    const win::TRect r = form->LCategories->ItemRect(1);
    const win::TPoint at = form->LCategories->ClientToScreen({r.Left + 10, r.Top + 3});
    bool open = false, insertEnabled = false;
    // Runs while the popup's own loop waits. It records whether the popup is open and Insert's
    // state, then Escape closes it.
    FScreen.Script([&] {
        open = form->CategoriesPopupMenu->IsOpen();
        insertEnabled = form->CategoriesInsert->GetEnabled();
        FScreen.InjectKeyPress(win::VK_ESCAPE);
    });
    FScreen.InjectMouse(win::MouseAction::Move, at);
    FScreen.InjectMouse(win::MouseAction::RightDown, at);
    FScreen.InjectMouse(win::MouseAction::RightUp, at);
    DrainMessages();
    EXPECT_TRUE(open);
    EXPECT_TRUE(insertEnabled);
    EXPECT_EQ(form->LCategories->GetItemIndex(), 1);
    EXPECT_EQ(Lines(form->GetCommandsListBox()), (std::vector<std::string>{"Cu&t"}));
    EXPECT_TRUE(form->LCategories->Focused());

    // Insert asks for the category inserted before the selected one; Del deletes after OK.
    ScriptName("Frames");
    // With "Frames" queued, Insert adds a category before Edit and selects it. Del with Return
    // queued then deletes that same new category, so the names end as they began.
    FScreen.InjectKeyPress(win::VK_INSERT);
    DrainMessages();
    FScreen.ScriptKeyPress(win::VK_RETURN);
    FScreen.InjectKeyPress(win::VK_DELETE);
    DrainMessages();
    EXPECT_EQ(CategoryNames(), (std::vector<std::string>{"File", "Edit", "View"}));
    EXPECT_EQ(FScreen.ScriptLeft(), 0u);
}

TEST_F(CustFormDesignTest, ACategoryDraggedOverTheListMovesWithItsCommands) {
    TxbBarCustomizingForm* form = OpenForm();
    ASSERT_NE(form, nullptr);
    form->PageControl->SetActivePage(form->TabSheet2);
    DrainMessages();
    vcl::TListBox* list = form->LCategories;
    // Returns the screen point 20 pixels in, at the vertical middle of the given line.
    const auto centre = [&](int32_t line) {
        const win::TRect r = list->ItemRect(line);
        return list->ClientToScreen({r.Left + 20, (r.Top + r.Bottom) / 2});
    };
    FClock.Advance(1000);
    const std::pair<win::MouseAction, int32_t> steps[] = {{win::MouseAction::Move, 0},
                                                          {win::MouseAction::LeftDown, 0},
                                                          {win::MouseAction::Move, 1},
                                                          {win::MouseAction::Move, 2},
                                                          {win::MouseAction::LeftUp, 2}};
    for (const auto& [action, line] : steps) {
        FScreen.InjectMouse(action, centre(line));
        DrainMessages();
    }
    EXPECT_EQ(CategoryNames(), (std::vector<std::string>{"Edit", "View", "File"}));
    EXPECT_EQ(Lines(list), CategoryNames());
    EXPECT_EQ(list->GetItemIndex(), 2);
    EXPECT_EQ(New->GetCategory(), 2);
    EXPECT_EQ(Cut->GetCategory(), 0);
}

TEST_F(CustFormDesignTest, ACommandDroppedOnAnotherCategoryMovesThere) {
    TxbBarCustomizingForm* form = OpenForm();
    ASSERT_NE(form, nullptr);
    form->PageControl->SetActivePage(form->TabSheet2);
    DrainMessages();
    TCommandsListBox* commands = form->GetCommandsListBox();
    vcl::TListBox* categories = form->LCategories;
    const win::TRect line = commands->ItemRect(0);
    const win::TPoint from = commands->ClientToScreen({line.Left + 40, (line.Top + line.Bottom) / 2});
    const win::TRect view = categories->ItemRect(2);
    const win::TPoint onto = categories->ClientToScreen({view.Left + 10, (view.Top + view.Bottom) / 2});
    // A point 3 pixels above the list's bottom, below its lines.
    const win::TPoint below = categories->ClientToScreen({10, categories->GetClientHeight() - 3});
    // Both stay -1 unless the scripted reads run, so a skipped step fails the checks.
    int32_t shownOver = -1, shownBelow = -1;
    FClock.Advance(1000);
    FScreen.InjectMouse(win::MouseAction::Move, from);
    FScreen.InjectMouse(win::MouseAction::LeftDown, from);
    FScreen.ScriptMouse(win::MouseAction::Move, {from.X + 20, from.Y});
    FScreen.ScriptMouse(win::MouseAction::Move, onto);
    FScreen.Script([&] { shownOver = categories->GetItemIndex(); });
    // Off the lines the list shows the command's own category; back on one, that one.
    FScreen.ScriptMouse(win::MouseAction::Move, below);
    FScreen.Script([&] { shownBelow = categories->GetItemIndex(); });
    FScreen.ScriptMouse(win::MouseAction::Move, onto);
    FScreen.ScriptMouse(win::MouseAction::LeftUp, onto);
    DrainMessages();
    EXPECT_EQ(shownOver, 2);
    EXPECT_EQ(shownBelow, 0);
    // Dropped on View, New moves to category 2. The list follows to View and shows New alone
    // there, since Open and Recent stay in File.
    EXPECT_EQ(New->GetCategory(), 2);
    EXPECT_EQ(categories->GetItemIndex(), 2);
    EXPECT_EQ(Lines(commands), std::vector<std::string>{"&New"});
    EXPECT_EQ(FScreen.ScriptLeft(), 0u);
}

TEST_F(CustFormDesignTest, TheCommandPopupEnablesByTheSelectionAndItsActionsChangeManagerAndList) {
    TxbBarCustomizingForm* form = OpenForm();
    ASSERT_NE(form, nullptr);
    TCommandsListBox* commands = form->GetCommandsListBox();
    struct Case {
        int32_t Line;
        bool Delete, MoveUp, MoveDown, SubMenu;
    } cases[] = {{-1, false, false, false, false},
                 {0, true, false, true, false},
                 {2, true, true, false, true}};
    for (const Case& c : cases) {
        commands->SetItemIndex(c.Line);
        form->CommandsPopupMenuPopup(form);
        EXPECT_EQ(form->CommandsDelete->GetEnabled(), c.Delete) << c.Line;
        EXPECT_TRUE(form->CommandsClear->GetEnabled()) << c.Line;
        EXPECT_EQ(form->CommandsMoveUp->GetEnabled(), c.MoveUp) << c.Line;
        EXPECT_EQ(form->CommandsMoveDown->GetEnabled(), c.MoveDown) << c.Line;
        EXPECT_EQ(form->CommandsSubMenuEditor->GetEnabled(), c.SubMenu) << c.Line;
    }

    // Move Down and Move Up exchange the commands in the manager's list and in the list box.
    commands->SetItemIndex(0);
    form->CommandsMoveDownClick(form);
    EXPECT_EQ(Lines(commands), (std::vector<std::string>{"&Open...", "&New", "Recent"}));
    EXPECT_LT(Open->GetManagerIndex(), New->GetManagerIndex());
    EXPECT_EQ(commands->GetItemIndex(), 1);
    form->CommandsMoveUpClick(form);
    EXPECT_LT(New->GetManagerIndex(), Open->GetManagerIndex());
    EXPECT_EQ(commands->GetItemIndex(), 0);

    // Add makes an item in the selected category and selects it.
    FScreen.ScriptKeyPress(win::VK_RETURN);
    // Return accepts the new-item dialog. The item lands in File, the selected category, as the
    // fourth line and is selected.
    form->CommandsAddClick(form);
    ASSERT_EQ(commands->GetCount(), 4);
    auto* added = commands->GetCommand(commands->GetItemIndex());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetCategory(), 0);
    EXPECT_EQ(added->GetCaption(), "New Item");

    // Delete goes through the designer and selects the next line (the previous one at the end).
    commands->SetItemIndex(0);
    form->CommandsDeleteClick(form);
    EXPECT_EQ(Designer.Deleted, std::vector<vcl::TComponent*>{New});
    EXPECT_EQ(Lines(commands), (std::vector<std::string>{"&Open...", "Recent", "New Item"}));
    EXPECT_EQ(commands->GetItemIndex(), 0);
    commands->SetItemIndex(2);
    form->CommandsDeleteClick(form);
    EXPECT_EQ(commands->GetItemIndex(), 1);
    // A refused deletion passes its error on and leaves the commands as they are.
    Designer.RefuseDelete = true;
    // RefuseDelete makes the designer throw. The exception leaves the click handler, and both
    // commands stay listed.
    EXPECT_THROW(form->CommandsDeleteClick(form), vcl::Exception);
    EXPECT_EQ(Lines(commands), (std::vector<std::string>{"&Open...", "Recent"}));
    Designer.RefuseDelete = false;

    // Clear asks, then deletes every command of the category.
    vcl::TMessageBoxView box;
    // Return confirms the box. Clear removes Open and Recent, which brings Deleted to four
    // together with New and the added item from before; category 0 then holds nothing.
    FScreen.Script([&] {
        ASSERT_TRUE(vcl::FindMessageBox(&box));
        FScreen.InjectKeyPress(win::VK_RETURN);
    });
    form->CommandsClearClick(form);
    EXPECT_EQ(box.Text, "Are you sure you want to delete all commands in the 'File' category?");
    EXPECT_EQ(commands->GetCount(), 0);
    EXPECT_EQ(Designer.Deleted.size(), 4u);
    std::vector<TxbBarItem*> left;
    Manager->GetCategoryItems(0, left);
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(FScreen.ScriptLeft(), 0u);
}

TEST_F(CustFormDesignTest, TheSubMenuEditorOpensOnASubMenuCommandAndTheFormGoesWithItsManager) {
    TxbBarCustomizingForm* form = OpenForm();
    ASSERT_NE(form, nullptr);
    TCommandsListBox* commands = form->GetCommandsListBox();
    commands->SetItemIndex(2);
    form->CommandsSubMenuEditorClick(form);
    DrainMessages();
    EXPECT_NE(GetSubMenuEditor(), nullptr);
    // The designer frees the manager while the form is open: the form goes with it.
    delete Manager;
    // The pointer is nulled after the designer's deletion. TearDown then finds no form and skips
    // closing it.
    Manager = nullptr;
    EXPECT_EQ(GetCustomizingForm(), nullptr);
    EXPECT_EQ(GetSubMenuEditor(), nullptr);
    DrainMessages();
}

TEST_F(CustFormDesignTest, TheCommandKeysMoveAddAndDelete) {
    TxbBarCustomizingForm* form = OpenForm();
    ASSERT_NE(form, nullptr);
    form->PageControl->SetActivePage(form->TabSheet2);
    TCommandsListBox* commands = form->GetCommandsListBox();
    commands->SetFocus();
    commands->SetItemIndex(0);
    DrainMessages();
    FScreen.InjectKey(win::VK_CONTROL, true);
    FScreen.InjectKeyPress(win::VK_DOWN);
    FScreen.InjectKey(win::VK_CONTROL, false);
    DrainMessages();
    EXPECT_EQ(Lines(commands), (std::vector<std::string>{"&Open...", "&New", "Recent"}));
    EXPECT_EQ(commands->GetItemIndex(), 1);
    // Del deletes the selected New through the designer, and no confirmation was scripted for it.
    FScreen.InjectKeyPress(win::VK_DELETE);
    DrainMessages();
    EXPECT_EQ(Designer.Deleted, std::vector<vcl::TComponent*>{New});
    // Insert opens the new-item dialog, and the queued Escape cancels it.
    FScreen.ScriptKeyPress(win::VK_ESCAPE);
    FScreen.InjectKeyPress(win::VK_INSERT);
    DrainMessages();
    EXPECT_EQ(FScreen.ScriptLeft(), 0u);
}

TEST_F(CustFormDesignTest, AllCommandsListsCategorizedCommandsInThreeColumnsAndFiltersByShortCut) {
    // An item without a category is no command.
    auto* loose = new TxbBarButton(Form);
    // loose keeps no category and never appears in the lists below.
    loose->SetName("miLoose");
    TxbBarCustomizingForm* form = OpenForm();
    ASSERT_NE(form, nullptr);
    form->PageControl->SetActivePage(form->TabSheet4);
    form->PageControlChange(form);
    DrainMessages();
    vcl::TListBox* list = form->LAllCommands;
    // The sub-menu item has no shortcut property: only the buttons show while the box is checked.
    EXPECT_TRUE(form->CBShowCommandsWithShortCut->GetChecked());
    // Open has shortcut 0 yet is listed while the box is checked, so the filter keeps items that
    // have the property even when no shortcut is set. The lines show item names in manager order.
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"miNew", "miOpen", "miCut"}));
    form->CBShowCommandsWithShortCut->SetChecked(false);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"miNew", "miOpen", "miCut", "siRecent"}));

    // Shown again, the page selects the designer's command; a click reports the command.
    Designer.Selected = Open;
    form->PageControlChange(form);
    EXPECT_EQ(list->GetItemIndex(), 1);
    list->SetItemIndex(2);
    form->LAllCommandsClick(list);
    EXPECT_EQ(Designer.Selected, Cut);

    // The columns: the widest name, caption and shortcut text in the list's font.
    vcl::TBitmap probe;
    // A bitmap canvas given the list's font measures the texts as the list draws them. Recent
    // counts for the names and captions, and the shortcut width comes from New's text alone.
    probe.GetCanvas()->SetFont(list->GetFont());
    int32_t names = 0, captions = 0;
    for (TxbBarItem* item : std::vector<TxbBarItem*>{New, Open, Cut, Recent}) {
        names = std::max(names, probe.GetCanvas()->TextWidth(item->GetName()));
        captions = std::max(captions, probe.GetCanvas()->TextWidth(item->GetCaption()));
    }
    const int32_t shortCuts = probe.GetCanvas()->TextWidth(vcl::ShortCutToText(New->GetShortCut()));
    // The extent is the widest name, the widest caption and the shortcut width plus 30, that is 10
    // pixels for each of the three columns.
    EXPECT_EQ(win::SendMessage(list->GetHandle(), win::LB_GETHORIZONTALEXTENT, 0, 0),
              names + captions + shortCuts + 30);

    list->SetItemIndex(-1);
    list->Invalidate();
    list->Update();
    const win::COLORREF text = win::COLORREF(vcl::ColorToRGB(vcl::clWindowText));
    const win::COLORREF window = win::COLORREF(vcl::ColorToRGB(vcl::clWindow));
    const win::TPoint origin = list->ClientToScreen({0, 0});
    // Column lines sit at names+10 and names+captions+20, each column being its widest text plus
    // 10 pixels. Each line is checked at four heights down to the last client row, and the pixel
    // to its right must be window colour. No selection is shown and a repaint is forced first, so
    // only plain colours are read.
    const int32_t bottom = list->GetClientHeight();
    // Two column lines from the top of the first line to the bottom of the list, the window colour beside.
    for (const int32_t column : {names + 10, names + captions + 20})
        for (const int32_t y : {0, 8, 4 * 16 + 2, bottom - 1}) {
            EXPECT_EQ(FScreen.ScreenPixel(origin.X + column, origin.Y + y), text) << column << "," << y;
            EXPECT_EQ(FScreen.ScreenPixel(origin.X + column + 1, origin.Y + y), window) << column << "," << y;
        }
    // The name starts 5 pixels in: nothing is drawn left of it.
    for (int32_t x = 0; x < 5; ++x)
        EXPECT_EQ(FScreen.ScreenPixel(origin.X + x, origin.Y + 8), window) << x;
}

// Adds the groups grTools and grInner and the button Paste in Edit. Tools holds New, Open, Cut,
// Inner and Paste in that order, so one group sits inside another.
class CustFormGroupsTest : public CustFormDesignTest {
protected:
    void SetUp() override {
        CustFormDesignTest::SetUp();
        Tools = Manager->CreateGroup();
        Tools->SetName("grTools");
        Inner = Manager->CreateGroup();
        Inner->SetName("grInner");
        Paste = Button("miPaste", "Paste", 1);
        for (vcl::TComponent* member : std::vector<vcl::TComponent*>{New, Open, Cut, Inner, Paste})
            Tools->Add(member);
    }
    // Opens the Groups page with grTools selected and its entries list focused. The focus decides
    // which list the move buttons act on.
    TxbBarCustomizingForm* OpenGroups() {
        TxbBarCustomizingForm* form = OpenForm();
        form->PageControl->SetActivePage(form->TabSheet5);
        form->lbGroups->SetItemIndex(0);
        form->lbGroupsClick(form->lbGroups);
        form->lbGroupItems->SetFocus();
        DrainMessages();
        return form;
    }
    // Reads the entries straight from the group in its own order, for comparison with the list.
    std::vector<vcl::TComponent*> Members(TxbBarGroup* group) const {
        std::vector<vcl::TComponent*> members;
        for (int32_t i = 0; i < group->GetCount(); ++i)
            members.push_back(group->GetItem(i));
        return members;
    }
    // Clears every line before selecting the given ones, so earlier selections do not carry over.
    static void Select(vcl::TListBox* list, std::initializer_list<int32_t> lines) {
        for (int32_t i = 0; i < list->GetCount(); ++i)
            list->SetSelected(i, false);
        for (int32_t line : lines)
            list->SetSelected(line, true);
    }
    static std::vector<int32_t> SelectedLines(vcl::TListBox* list) {
        std::vector<int32_t> lines;
        for (int32_t i = 0; i < list->GetCount(); ++i)
            if (list->GetSelected(i))
                lines.push_back(i);
        return lines;
    }
    TxbBarGroup *Tools = nullptr, *Inner = nullptr;
    TxbBarButton* Paste = nullptr;
};

TEST_F(CustFormGroupsTest, SelectedEntriesMoveTogetherAndTheButtonsKnowWhenTheyCannot) {
    TxbBarCustomizingForm* form = OpenGroups();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Lines(form->lbGroups), (std::vector<std::string>{"grTools", "grInner"}));
    EXPECT_EQ(Lines(form->lbGroupItems), (std::vector<std::string>{"miNew", "miOpen", "miCut", "grInner", "miPaste"}));
    vcl::TComponent *N = New, *O = Open, *C = Cut, *I = Inner, *P = Paste;
    const std::vector<vcl::TComponent*> start{N, O, C, I, P};
    struct Case {
        std::initializer_list<int32_t> Selected;
        bool Up, Down;
        int32_t Delta;
        std::vector<vcl::TComponent*> After;
        std::vector<int32_t> SelectedAfter;
    } cases[] = {
        // The first selected entry moves a place; the others follow right behind it.
        {{1, 3}, true, true, -1, {O, I, N, C, P}, {0, 1}},
        // The last selected entry moves a place; the others come right before it.
        {{0, 2}, true, true, 1, {O, I, N, C, P}, {2, 3}},
        // The first place holds the first entry; the spread selection gathers behind it.
        {{0, 2}, true, true, -1, {N, C, O, I, P}, {0, 1}},
        {{3, 4}, true, false, -1, {N, O, I, P, C}, {2, 3}},
    };
    // Each case first restores the start order by moving each member to its own index and then
    // refreshes the list, so the cases do not depend on one another.
    for (const Case& c : cases) {
        for (int32_t i = 0; i < int32_t(start.size()); ++i)
            Tools->Move(Tools->IndexOf(start[size_t(i)]), i);
        RefreshCustomizingFormGroupItems();
        Select(form->lbGroupItems, c.Selected);
        form->lbGroupItemsClick(form->lbGroupItems);
        EXPECT_EQ(form->btnMoveUp->GetEnabled(), c.Up);
        EXPECT_EQ(form->btnMoveDown->GetEnabled(), c.Down);
        (c.Delta < 0 ? form->btnMoveUp : form->btnMoveDown)->Click();
        // {1,3} Up: Open goes from 1 to 0 and Inner joins behind it. {0,2} Down: Cut goes from 2
        // to 3 with New just before it. {0,2} Up: New, already first, stays and Cut gathers to 1.
        // {3,4} Up: Inner moves to 2 and Paste to 3; Down was off because Paste was last.
        EXPECT_EQ(Members(Tools), c.After);
        EXPECT_EQ(SelectedLines(form->lbGroupItems), c.SelectedAfter);
    }
    // Entries filling the first places cannot go up, none selected nothing moves.
    Select(form->lbGroupItems, {0, 1});
    form->lbGroupItemsClick(form->lbGroupItems);
    EXPECT_FALSE(form->btnMoveUp->GetEnabled());
    EXPECT_TRUE(form->btnMoveDown->GetEnabled());
    Select(form->lbGroupItems, {});
    form->lbGroupItemsClick(form->lbGroupItems);
    EXPECT_FALSE(form->btnMoveUp->GetEnabled());
    EXPECT_FALSE(form->btnMoveDown->GetEnabled());
    EXPECT_FALSE(form->btnGroupItemDelete->GetEnabled());

    // On the groups list the buttons move the selected group.
    form->lbGroups->SetFocus();
    DrainMessages();
    EXPECT_FALSE(form->btnMoveUp->GetEnabled());
    EXPECT_TRUE(form->btnMoveDown->GetEnabled());
    form->btnMoveDown->Click();
    EXPECT_EQ(Tools->GetIndex(), 1);
    EXPECT_EQ(Lines(form->lbGroups), (std::vector<std::string>{"grInner", "grTools"}));
    EXPECT_EQ(form->lbGroups->GetItemIndex(), 1);
}

TEST_F(CustFormGroupsTest, DeleteRemovesTheEntriesAndSelectsTheNextOneAndSelectionsReachTheDesigner) {
    TxbBarCustomizingForm* form = OpenGroups();
    ASSERT_NE(form, nullptr);
    // One entry: the entry; several: the group; no group: the manager.
    Select(form->lbGroupItems, {2});
    form->lbGroupItemsClick(form->lbGroupItems);
    EXPECT_EQ(Designer.Selected, Cut);
    Select(form->lbGroupItems, {1, 2});
    form->lbGroupItems->SetItemIndex(1);
    form->lbGroupItemsClick(form->lbGroupItems);
    EXPECT_EQ(Designer.Selected, Tools);

    // Del removes the selected entries; the first unselected entry after the focus is selected.
    FScreen.InjectKeyPress(win::VK_DELETE);
    DrainMessages();
    EXPECT_EQ(Members(Tools), (std::vector<vcl::TComponent*>{New, Inner, Paste}));
    EXPECT_EQ(SelectedLines(form->lbGroupItems), std::vector<int32_t>{1});
    EXPECT_EQ(Designer.Selected, Inner);
    // With none after the focus, the one before it.
    Select(form->lbGroupItems, {2});
    // Paste is last with nothing after it, so Inner, before it, is selected after the delete.
    form->lbGroupItems->SetItemIndex(2);
    form->btnGroupItemDelete->Click();
    EXPECT_EQ(SelectedLines(form->lbGroupItems), std::vector<int32_t>{1});

    // A member freed elsewhere leaves the list; a renamed group shows its new name.
    delete New;
    New = nullptr;
    // New, freed outside the form, drops out of the list and leaves only grInner.
    EXPECT_EQ(Lines(form->lbGroupItems), std::vector<std::string>{"grInner"});
    Inner->SetName("grNested");
    EXPECT_EQ(Lines(form->lbGroups), (std::vector<std::string>{"grTools", "grNested"}));

    // Insert on the groups list adds a group named by the designer, Del frees the selected one.
    form->lbGroups->SetFocus();
    DrainMessages();
    // The designer's UniqueName supplies xbBarGroup1, its first count. The new group is selected
    // and reported.
    FScreen.InjectKeyPress(win::VK_INSERT);
    DrainMessages();
    ASSERT_EQ(Manager->GetGroupCount(), 3);
    EXPECT_EQ(Manager->GetGroup(2)->GetName(), "xbBarGroup1");
    EXPECT_EQ(form->lbGroups->GetItemIndex(), 2);
    EXPECT_EQ(Designer.Selected, Manager->GetGroup(2));
    form->lbGroups->SetItemIndex(0);
    FScreen.InjectKeyPress(win::VK_DELETE);
    DrainMessages();
    EXPECT_EQ(Lines(form->lbGroups), (std::vector<std::string>{"grNested", "xbBarGroup1"}));
    EXPECT_EQ(form->lbGroups->GetItemIndex(), 0);
    EXPECT_EQ(Designer.Selected, Inner);
    // With no group selected, the manager is reported and the group-delete and item-add buttons
    // are off.
    form->lbGroups->SetItemIndex(-1);
    form->lbGroupsClick(form->lbGroups);
    EXPECT_EQ(Designer.Selected, Manager);
    EXPECT_FALSE(form->btnGroupDelete->GetEnabled());
    EXPECT_FALSE(form->btnGroupItemAdd->GetEnabled());
}

TEST_F(CustFormGroupsTest, AddedEntriesStaySelectedAndARecursiveGroupIsRefused) {
    TxbBarCustomizingForm* form = OpenGroups();
    ASSERT_NE(form, nullptr);
    // Into the inner group: the sub item, then the group that holds the inner one.
    form->lbGroups->SetItemIndex(1);
    form->lbGroupsClick(form->lbGroups);
    // Queues one step that selects every line of the add-items dialog whose object is in wanted,
    // then presses Return. wanted is captured by value because the step runs later, inside
    // btnGroupItemAddClick, after choose has returned.
    const auto choose = [&](std::vector<vcl::TComponent*> wanted) {
        FScreen.Script([this, wanted] {
            for (int32_t f = 0; f < vcl::Screen->GetFormCount(); ++f)
                if (auto* dialog = dynamic_cast<TfrmAddGroupItems*>(vcl::Screen->GetForm(f))) {
                    vcl::TListBox* list = dialog->lbGroupItems;
                    for (int32_t i = 0; i < list->GetCount(); ++i)
                        for (vcl::TComponent* c : wanted)
                            if (list->GetItems()->GetObject(i) == c)
                                list->SetSelected(i, true);
                }
            FScreen.InjectKeyPress(win::VK_RETURN);
        });
    };
    // Recent and Paste join Inner in that order, and both of their lines stay selected.
    choose({Recent, Paste});
    form->btnGroupItemAddClick(form);
    EXPECT_EQ(Members(Inner), (std::vector<vcl::TComponent*>{Recent, Paste}));
    EXPECT_EQ(SelectedLines(form->lbGroupItems), (std::vector<int32_t>{0, 1}));
    // Tools contains Inner, so adding Tools to Inner would close a loop. The click throws with
    // this message, and Inner keeps its two members.
    choose({Tools});
    try {
        form->btnGroupItemAddClick(form);
        ADD_FAILURE() << "no exception";
    } catch (const vcl::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "You cannot create recursive groups");
    }
    EXPECT_EQ(Members(Inner), (std::vector<vcl::TComponent*>{Recent, Paste}));
    EXPECT_EQ(FScreen.ScriptLeft(), 0u);
}

} // namespace
