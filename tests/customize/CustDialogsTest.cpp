// The customization dialogs driven through scripted input: the name dialog's OK rule and its refusal of an
// existing toolbar name, the new-item dialog's proposed names and its recovery from a duplicate one, and the
// add-group-items list with its headers, and the sub-menu editor with the menu it keeps below itself (freed when
// the selection leaves it) and its showing and hiding with the owner form.
#include "CustomizeTestSupport.h"

#include "bars/xbBarButton.h"
#include "bars/xbBarCategories.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarSubItem.h"
#include "bars/xbBarSubMenu.h"
#include "bars/xbBars.h"
#include "customize/xbBarCustForm.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/StringList.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/win/user/Input.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"
#include "platform/win/user/WindowStyles.h"

using namespace bars;
using namespace barstest;
using namespace customize;
using namespace lookandfeel;

namespace {

// Every test here gets a manager whose categories are "File" at index 0 and "Edit" at index 1. The
// screen is reduced to one 1024 by 768 monitor, so dialogs and menus land inside known bounds.
class CustDialogsTest : public BarsFixture {
protected:
    void SetUp() override {
        BarsFixture::SetUp();
        FScreen.SetMonitors({{{0, 0, 1024, 768}, {0, 0, 1024, 768}, true}});
        Manager = MakeManager();
        // The category indices used below follow this order of Add calls: the category 1 that the
        // new item ends in, and the "~File" and "~Edit" headers of the group list.
        auto* categories = new vcl::TStringList();
        categories->Add("File");
        categories->Add("Edit");
        Manager->SetCategories(categories);
        delete categories;
    }
    // The dialog of that class open now.
    template <class T> static T* Open() {
        // Walks the screen's forms in order and returns the first one that casts to T, or null
        // when none does. Scripted steps rely on it because the modal dialog they act on exists
        // only while the call under test is running.
        for (int32_t i = 0; i < vcl::Screen->GetFormCount(); ++i)
            if (auto* form = dynamic_cast<T*>(vcl::Screen->GetForm(i)))
                return form;
        return nullptr;
    }
    TxbBarManager* Manager = nullptr;
};

TEST_F(CustDialogsTest, TheNameDialogRefusesAnEmptyNameAndAnExistingToolbarName) {
    TxbBar* first = Manager->GetBars()->Add();
    first->SetCaption("Frames");
    TxbBar* second = Manager->GetBars()->Add();
    second->SetCaption("Tools");
    // The title is set so that the message box caption can be compared with it. It is cleared at
    // the end so that later tests see no title.
    vcl::Application->SetTitle("Loomwick");
    std::string name = "Custom 1";
    std::vector<std::string> seen;
    vcl::TMessageBoxView box;
    // Scripted steps run one after another while ShowNameDialog's modal loop waits. This first
    // step records the dialog's caption and label and checks that OK follows the edit: disabled
    // when the edit is empty, enabled again for any text.
    FScreen.Script([&] {
        TxbBarNameEd* dialog = Open<TxbBarNameEd>();
        ASSERT_NE(dialog, nullptr);
        seen.push_back(dialog->GetCaption() + "|" + dialog->LName->GetCaption());
        EXPECT_TRUE(dialog->BOK->GetEnabled());
        dialog->EName->SetText("");
        EXPECT_FALSE(dialog->BOK->GetEnabled());
        dialog->EName->SetText("Frames");
        EXPECT_TRUE(dialog->BOK->GetEnabled());
    });
    // Return is pressed with "Frames" in the edit, and the first toolbar already has that caption.
    // The dialog therefore shows the refusal box, which the next step finds and dismisses.
    FScreen.ScriptKeyPress(win::VK_RETURN);
    FScreen.Script([&] {
        ASSERT_TRUE(vcl::FindMessageBox(&box));
        FScreen.InjectKeyPress(win::VK_RETURN);
    });
    // This step pushes nothing into seen, which is why seen holds a single line at the check
    // below.
    FScreen.Script([&] {
        // The dialog stays for another name.
        TxbBarNameEd* dialog = Open<TxbBarNameEd>();
        ASSERT_NE(dialog, nullptr);
        dialog->EName->SetText("Stills");
        FScreen.InjectKeyPress(win::VK_RETURN);
    });
    // With the first flag false and nullptr as the toolbar, this is the add-toolbar dialog and
    // every existing caption counts as taken. On OK the call returns true and writes the accepted
    // text back into name.
    EXPECT_TRUE(ShowNameDialog(name, false, 0, nullptr, Manager));
    EXPECT_EQ(name, "Stills");
    EXPECT_EQ(box.Text, "A toolbar named 'Frames' already exists. Type another name.");
    EXPECT_EQ(box.Caption, "Loomwick");
    EXPECT_EQ(seen, std::vector<std::string>{"Add Toolbar|&Toolbar name:"});

    // Renaming a toolbar to its own caption is accepted; Escape cancels and keeps the name.
    name = "Tools";
    FScreen.ScriptKeyPress(win::VK_RETURN);
    // Passing second as the toolbar being renamed lets its own caption "Tools" through the
    // duplicate check. The queued Return therefore closes the dialog at once, and the call returns
    // true.
    EXPECT_TRUE(ShowNameDialog(name, false, 1, second, Manager));
    FScreen.ScriptKeyPress(win::VK_ESCAPE);
    EXPECT_FALSE(ShowNameDialog(name, false, 1, second, Manager));
    EXPECT_EQ(name, "Tools");
    // Categories are not checked against the toolbars.
    name = "Frames";
    FScreen.Script([&] {
        TxbBarNameEd* dialog = Open<TxbBarNameEd>();
        ASSERT_NE(dialog, nullptr);
        seen.push_back(dialog->GetCaption() + "|" + dialog->LName->GetCaption());
        FScreen.InjectKeyPress(win::VK_RETURN);
    });
    // With the flag true the dialog asks for a category name, and "Frames" passes even though a
    // toolbar has that caption. Only the last entry of seen is compared, because the entry from
    // the first round is still there.
    EXPECT_TRUE(ShowNameDialog(name, true, 1, nullptr, Manager));
    EXPECT_EQ(seen.back(), "Insert Category|&Category name:");
    // No queued step or key is left over, so every one of them was consumed by a dialog.
    EXPECT_EQ(FScreen.ScriptLeft(), 0u);
    vcl::Application->SetTitle("");
}

// Two scripted rounds act on one modal dialog. The first picks the button class, records the
// proposed name, types a name that is taken and chooses category 1 before pressing Return. The
// second finds the dialog still open with a fresh proposal and accepts it.
TEST_F(CustDialogsTest, TheNewItemDialogProposesNamesAndRecoversFromADuplicateOne) {
    auto* existing = new TxbBarButton(Form);
    // An item already named xbBarButton1 makes xbBarButton2 the first free name the dialog can
    // propose.
    existing->SetName("xbBarButton1");
    std::vector<std::string> proposed;
    FScreen.Script([&] {
        TxbBarItemAddEditor* dialog = Open<TxbBarItemAddEditor>();
        ASSERT_NE(dialog, nullptr);
        // Category -1 selects the first one.
        EXPECT_EQ(dialog->ComboBox2->GetItemIndex(), 0);
        const int32_t button = dialog->ComboBox1->GetItems()->IndexOf("TxbBarButton");
        ASSERT_GE(button, 0);
        dialog->ComboBox1->SetItemIndex(button);
        // The change handler is called directly after the index is set, and the name read next is
        // the one it proposes.
        dialog->ComboBox1Change(dialog);
        proposed.push_back(dialog->Edit1->GetText());
        // A name another item has: refused without a word, the next free one proposed.
        dialog->Edit1->SetText("xbBarButton1");
        dialog->ComboBox2->SetItemIndex(1);
        FScreen.InjectKeyPress(win::VK_RETURN);
    });
    FScreen.Script([&] {
        TxbBarItemAddEditor* dialog = Open<TxbBarItemAddEditor>();
        ASSERT_NE(dialog, nullptr);
        proposed.push_back(dialog->Edit1->GetText());
        FScreen.InjectKeyPress(win::VK_RETURN);
    });
    // Kept to show that the refused first attempt left no extra item behind in the manager.
    const int32_t before = Manager->GetItemCount();
    TxbBarItem* item = AddNewItem(Manager, -1);
    ASSERT_NE(item, nullptr);
    // The same name appears twice: after refusing the duplicate, the dialog put xbBarButton2 back
    // instead of keeping the typed text.
    EXPECT_EQ(proposed, (std::vector<std::string>{"xbBarButton2", "xbBarButton2"}));
    EXPECT_EQ(item->GetName(), "xbBarButton2");
    EXPECT_EQ(item->GetCaption(), "New Item");
    // Category 1 comes from the script's ComboBox2 choice, not from the -1 passed to AddNewItem.
    EXPECT_EQ(item->GetCategory(), 1);
    EXPECT_NE(dynamic_cast<TxbBarButton*>(item), nullptr);
    // Only the new item joined the manager: the refused one is gone.
    EXPECT_EQ(Manager->GetItemCount(), before + 1);
    // Escape cancels the dialog: AddNewItem returns null and the item count stays at before + 1.
    FScreen.ScriptKeyPress(win::VK_ESCAPE);
    EXPECT_EQ(AddNewItem(Manager, 1), nullptr);
    EXPECT_EQ(Manager->GetItemCount(), before + 1);
}

// GroupA already contains open, and GroupB is the only other group. The dialog lists GroupA's
// candidates, and every line gets selected, headers included. The expectations show that only the
// three components come back, in list order.
TEST_F(CustDialogsTest, TheAddGroupItemsListOffersOtherGroupsAndItemsAndHeadersAddNothing) {
    TxbBarGroup* group = Manager->CreateGroup();
    group->SetName("GroupA");
    TxbBarGroup* other = Manager->CreateGroup();
    other->SetName("GroupB");
    auto* open = new TxbBarButton(Form);
    open->SetCaption("Open");
    open->SetCategory(0);
    auto* cut = new TxbBarButton(Form);
    cut->SetCaption("Cut");
    cut->SetCategory(1);
    // open is already a member of the group, yet it is still offered and returned.
    group->Add(open);
    std::vector<std::string> lines;
    FScreen.Script([&] {
        TfrmAddGroupItems* dialog = Open<TfrmAddGroupItems>();
        ASSERT_NE(dialog, nullptr);
        vcl::TListBox* list = dialog->lbGroupItems;
        for (int32_t i = 0; i < list->GetCount(); ++i)
            lines.push_back(list->GetItems()->Get(i));
        // Every line selected, headers and the entry already in the group among them.
        for (int32_t i = 0; i < list->GetCount(); ++i)
            list->SetSelected(i, true);
        FScreen.InjectKeyPress(win::VK_RETURN);
    });
    std::vector<vcl::TComponent*> chosen;
    EXPECT_TRUE(AddGroupItems(group, chosen));
    // Header lines start with '~'. The groups header comes first, followed by the other groups
    // only (GroupA is not listed). Then each category's header is followed by that category's
    // items.
    EXPECT_EQ(lines, (std::vector<std::string>{"~< Groups >", "GroupB", "~File", "Open", "~Edit", "Cut"}));
    EXPECT_EQ(chosen, (std::vector<vcl::TComponent*>{other, open, cut}));
}

// Returns the window rectangle in screen coordinates, which is what every position check below
// compares.
win::TRect WindowRect(vcl::TWinControl* control) {
    win::TRect r{};
    win::GetWindowRect(control->GetHandle(), &r);
    return r;
}

// A form in design with its manager and a sub item linking two buttons.
struct DesignedSubMenu {
    // The design form is created through the caller's pointer, and the caller deletes it at the
    // end. The manager, the sub item and both buttons all have that form as owner, so they go with
    // it. The form is put in design mode before any of them is created.
    explicit DesignedSubMenu(vcl::TForm*& form) {
        form = new vcl::TForm(nullptr);
        form->SetDesigning(true);
        form->SetBounds(100, 100, 400, 300);
        Manager = new TxbBarManager(form);
        Sub = new TxbBarSubItem(form);
        Sub->SetCaption("Frames");
        for (const char* caption : {"Insert frame", "Delete frame"}) {
            auto* button = new TxbBarButton(form);
            button->SetCaption(caption);
            Sub->GetItemLinks()->Add()->SetItem(button);
        }
    }
    TxbBarManager* Manager = nullptr;
    TxbBarSubItem* Sub = nullptr;
};

// The editor opens over the sub item's links with a menu window below it, and the manager is put
// into customizing.
TEST_F(CustDialogsTest, TheSubMenuEditorKeepsTheMenuBelowItAtItsWidthAndDragsItAlong) {
    vcl::TForm* designForm = nullptr;
    DesignedSubMenu design(designForm);
    ShowSubMenuEditor(design.Sub->GetItemLinks());
    DrainMessages();
    TxbBarSubMenuEditor* editor = GetSubMenuEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetCaption(), "Trellisade SubMenu Editor");
    EXPECT_EQ(editor->GetTag(), 100);
    // A client height of 0 leaves the editor as little more than its caption bar, and the menu
    // window below it serves as its body.
    EXPECT_EQ(editor->GetClientHeight(), 0);
    EXPECT_TRUE(design.Manager->IsCustomizing());
    TxbBarSubMenuControl* menu = editor->GetMenuWindow();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->HandleAllocated());
    EXPECT_TRUE(win::IsWindowVisible(menu->GetHandle()));
    const win::TRect frame = WindowRect(editor);
    win::TRect shown = WindowRect(menu);
    // The menu's top-left corner is the editor's bottom-left corner, and the two share one width.
    EXPECT_EQ(shown.Left, frame.Left);
    EXPECT_EQ(shown.Top, frame.Bottom);
    const int32_t menuWidth = shown.Right - shown.Left;
    EXPECT_EQ(frame.Right - frame.Left, menuWidth);

    // Moved, the editor takes the menu along; it cannot be resized.
    win::SetWindowPos(editor->GetHandle(), nullptr, 300, 200, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    DrainMessages();
    shown = WindowRect(menu);
    EXPECT_EQ(shown.Left, 300);
    // Only the position was changed (SWP_NOSIZE). The menu follows to x 300 and y 200 plus the
    // editor's own height.
    EXPECT_EQ(shown.Top, 200 + (frame.Bottom - frame.Top));
    // Equal minimum and maximum track sizes, set to the menu's width and the editor's height, are
    // what keep the editor from being resized.
    win::MINMAXINFO info{};
    win::SendMessage(editor->GetHandle(), win::WM_GETMINMAXINFO, 0, reinterpret_cast<win::LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.X, menuWidth);
    EXPECT_EQ(info.ptMaxTrackSize.X, menuWidth);
    EXPECT_EQ(info.ptMinTrackSize.Y, frame.Bottom - frame.Top);
    EXPECT_EQ(info.ptMaxTrackSize.Y, frame.Bottom - frame.Top);

    // The close box closes the menu (and the editor); the width stays the menu's last one meanwhile.
    menu->FreeMenu();
    // Freeing the menu clears the editor's menu window, yet the min/max width still reports the
    // last menu width.
    EXPECT_EQ(editor->GetMenuWindow(), nullptr);
    info = {};
    win::SendMessage(editor->GetHandle(), win::WM_GETMINMAXINFO, 0, reinterpret_cast<win::LPARAM>(&info));
    EXPECT_EQ(info.ptMaxTrackSize.X, menuWidth);
    // A click on the caption opens the menu again.
    const win::TPoint caption{WindowRect(editor).Left + 20, WindowRect(editor).Top + 8};
    // The point 20 pixels in and 8 down from the editor's top-left corner is confirmed by hit test
    // to be on the caption before it is clicked.
    ASSERT_EQ(win::SendMessage(editor->GetHandle(), win::WM_NCHITTEST, 0, win::MAKELPARAM(caption.X, caption.Y)),
              win::HTCAPTION);
    FScreen.InjectMouse(win::MouseAction::LeftDown, caption);
    FScreen.InjectMouse(win::MouseAction::LeftUp, caption);
    DrainMessages();
    ASSERT_NE(editor->GetMenuWindow(), nullptr);
    EXPECT_EQ(WindowRect(editor->GetMenuWindow()).Top, WindowRect(editor).Bottom);

    // A click on the close box closes the menu and the editor.
    win::TPoint closeBox{-1, caption.Y};
    // Scans leftwards from the right edge along the caption row until the hit test reports the
    // close box, stopping at the caption point. closeBox.X stays -1 when nothing is found, and the
    // assertion below catches that.
    for (int32_t x = WindowRect(editor).Right - 1; x > caption.X && closeBox.X < 0; --x)
        if (win::SendMessage(editor->GetHandle(), win::WM_NCHITTEST, 0, win::MAKELPARAM(x, caption.Y)) ==
            win::HTCLOSE)
            closeBox.X = x;
    ASSERT_GE(closeBox.X, 0);
    FScreen.InjectMouse(win::MouseAction::LeftDown, closeBox);
    FScreen.InjectMouse(win::MouseAction::LeftUp, closeBox);
    DrainMessages();
    // The close box ends both: no editor is registered any more and the links have no menu window.
    EXPECT_EQ(GetSubMenuEditor(), nullptr);
    EXPECT_EQ(design.Sub->GetItemLinks()->GetMenuWindow(), nullptr);

    // Freeing the sub item frees the editor and the menu.
    ShowSubMenuEditor(design.Sub->GetItemLinks());
    DrainMessages();
    ASSERT_NE(GetSubMenuEditor(), nullptr);
    // Deleting the sub item while the editor shows it frees the editor at once, before any message
    // is drained.
    delete design.Sub;
    EXPECT_EQ(GetSubMenuEditor(), nullptr);
    delete designForm;
}

// other links the first button of design.Sub, so both sub items share an item. The customizing
// form starts on TabSheet1, and showing the editor switches it to TabSheet2.
TEST_F(CustDialogsTest, TheSubMenuEditorTakesOtherLinksAndGoesWithNoneOrWithTheCustomizingForm) {
    vcl::TForm* designForm = nullptr;
    DesignedSubMenu design(designForm);
    auto* other = new TxbBarSubItem(designForm);
    other->GetItemLinks()->Add()->SetItem(design.Sub->GetItemLinks()->GetItem(0)->GetItem());
    InstallCustomizingFormSeam();
    ShowCustomizingForm(design.Manager, true);
    TxbBarCustomizingForm* form = GetCustomizingForm();
    ASSERT_NE(form, nullptr);
    form->PageControl->SetActivePage(form->TabSheet1);

    ShowSubMenuEditor(design.Sub->GetItemLinks());
    DrainMessages();
    EXPECT_EQ(form->PageControl->GetActivePage(), form->TabSheet2);
    TxbBarSubMenuEditor* editor = GetSubMenuEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->GetMenuWindow(), nullptr);
    // Other links replace the first ones, whose menu closes; the one editor stays.
    ShowSubMenuEditor(other->GetItemLinks());
    // Showing other's links reuses the same editor and closes the menu of the first links.
    DrainMessages();
    EXPECT_EQ(GetSubMenuEditor(), editor);
    EXPECT_EQ(design.Sub->GetItemLinks()->GetMenuWindow(), nullptr);
    EXPECT_EQ(editor->GetItemLinks(), other->GetItemLinks());
    // The editor no longer watches the first sub item.
    delete design.Sub;
    // The editor survives the deletion of the first sub item. Passing nullptr then closes it.
    EXPECT_EQ(GetSubMenuEditor(), editor);
    ShowSubMenuEditor(nullptr);
    EXPECT_EQ(GetSubMenuEditor(), nullptr);

    ShowSubMenuEditor(other->GetItemLinks());
    DrainMessages();
    ASSERT_NE(GetSubMenuEditor(), nullptr);
    // Closing the customizing form also frees the editor and the menu of the links it showed.
    ShowCustomizingForm(design.Manager, false);
    EXPECT_EQ(GetCustomizingForm(), nullptr);
    EXPECT_EQ(GetSubMenuEditor(), nullptr);
    EXPECT_EQ(other->GetItemLinks()->GetMenuWindow(), nullptr);
    // The seam installed at the start is removed before the design form is deleted.
    RemoveCustomizingFormSeam();
    delete designForm;
}

// The selection here moves through the editor's menu and then leaves it through the manager.
TEST_F(CustDialogsTest, TheSelectionLeavingTheSubMenuEditorsMenuFreesTheMenuButNotTheEditor) {
    vcl::TForm* designForm = nullptr;
    DesignedSubMenu design(designForm);
    InstallCustomizingFormSeam();
    ShowSubMenuEditor(design.Sub->GetItemLinks());
    DrainMessages();
    TxbBarSubMenuEditor* editor = GetSubMenuEditor();
    ASSERT_NE(editor, nullptr);
    TxbBarSubMenuControl* menu = editor->GetMenuWindow();
    ASSERT_NE(menu, nullptr);
    TxbBarItemLinks* links = design.Sub->GetItemLinks();
    // The fake designer is attached to the design form and records the component it is told to
    // select.
    TFakeDesigner designer;
    designForm->SetDesigner(&designer);
    // A selection made in the menu also becomes the manager's selected control.
    menu->SetSelectedItemControl(links->GetItem(0)->GetControl());
    EXPECT_EQ(design.Manager->GetSelectedItemControl(), links->GetItem(0)->GetControl());
    // The designer hears of each newly selected command.
    EXPECT_EQ(designer.Selected, links->GetItem(0)->GetItem());
    // Within the menu the selection moves and the menu stays.
    menu->SetSelectedItemControl(links->GetItem(1)->GetControl());
    EXPECT_EQ(editor->GetMenuWindow(), menu);
    EXPECT_EQ(design.Manager->GetSelectedItemControl(), links->GetItem(1)->GetControl());
    EXPECT_EQ(designer.Selected, links->GetItem(1)->GetItem());
    // Out of it, the menu goes (its controls with it) while the editor stays.
    design.Manager->SetSelectedItemControl(nullptr);
    // Clearing the selection through the manager takes it out of the menu. That frees the menu
    // window on both the editor and the links, while the editor stays until nullptr closes it.
    EXPECT_EQ(editor->GetMenuWindow(), nullptr);
    EXPECT_EQ(links->GetMenuWindow(), nullptr);
    EXPECT_EQ(design.Manager->GetSelectedItemControl(), nullptr);
    EXPECT_EQ(GetSubMenuEditor(), editor);
    ShowSubMenuEditor(nullptr);
    designForm->SetDesigner(nullptr);
    RemoveCustomizingFormSeam();
    delete designForm;
}

// The owner form is shown first, so hiding it and showing it again is a real change the editor
// follows.
TEST_F(CustDialogsTest, TheSubMenuEditorHidesAndShowsWithoutActivationWithItsOwnerForm) {
    vcl::TForm* designForm = nullptr;
    DesignedSubMenu design(designForm);
    designForm->Show();
    InstallCustomizingFormSeam();
    ShowCustomizingForm(design.Manager, true);
    ASSERT_NE(GetCustomizingForm(), nullptr);
    ShowSubMenuEditor(design.Sub->GetItemLinks());
    DrainMessages();
    TxbBarSubMenuEditor* editor = GetSubMenuEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(win::IsWindowVisible(editor->GetHandle()));
    // The customizing form is made active first. The check after showing again then proves that
    // the editor came back without taking activation.
    win::SetActiveWindow(GetCustomizingForm()->GetHandle());
    designForm->Hide();
    DrainMessages();
    EXPECT_FALSE(win::IsWindowVisible(editor->GetHandle()));
    designForm->Show();
    DrainMessages();
    EXPECT_TRUE(win::IsWindowVisible(editor->GetHandle()));
    EXPECT_NE(win::GetActiveWindow(), editor->GetHandle());
    ShowCustomizingForm(design.Manager, false);
    EXPECT_EQ(GetSubMenuEditor(), nullptr);
    RemoveCustomizingFormSeam();
    delete designForm;
}

TEST_F(CustDialogsTest, ACustomizingDragOverTheSubMenuEditorOpensItsMenuWhereTheItemMayGo) {
    vcl::TForm* designForm = nullptr;
    DesignedSubMenu design(designForm);
    designForm->Show();
    InstallCustomizingFormSeam();
    auto* cut = new TxbBarButton(designForm);
    cut->SetCaption("Cut");
    ShowSubMenuEditor(design.Sub->GetItemLinks());
    DrainMessages();
    TxbBarSubMenuEditor* editor = GetSubMenuEditor();
    ASSERT_NE(editor, nullptr);
    const win::TPoint caption{WindowRect(editor).Left + 20, WindowRect(editor).Top + 8};
    // The sub item itself may not go into its own menu: that drag leaves the menu closed.
    struct Case {
        TxbBarItem* Item;
        bool Opens;
    } cases[] = {{design.Sub, false}, {cut, true}};
    // cut is not part of the sub menu, so dragging it over the caption opens the menu.
    for (const Case& c : cases) {
        // Any menu left over from the previous case is freed, so each case starts with the menu
        // closed.
        if (TxbBarSubMenuControl* menu = editor->GetMenuWindow())
            menu->FreeMenu();
        // Starts at the wrong answer, so the expectation also fails if the scripted step never
        // runs.
        bool opened = !c.Opens;
        // The queued steps run inside RunCustomizingDrag's loop. The mouse moves two pixels right
        // of the caption and then onto it. The next step samples the menu, and its Escape ends the
        // drag.
        FScreen.ScriptMouse(win::MouseAction::Move, {caption.X + 2, caption.Y});
        FScreen.ScriptMouse(win::MouseAction::Move, caption);
        FScreen.Script([&] {
            opened = editor->GetMenuWindow() != nullptr;
            FScreen.InjectKeyPress(win::VK_ESCAPE);
        });
        design.Manager->RunCustomizingDrag(c.Item, nullptr);
        DrainMessages();
        EXPECT_EQ(opened, c.Opens) << c.Item->GetCaption();
    }
    EXPECT_EQ(FScreen.ScriptLeft(), 0u);
    ShowSubMenuEditor(nullptr);
    RemoveCustomizingFormSeam();
    delete designForm;
}

} // namespace
