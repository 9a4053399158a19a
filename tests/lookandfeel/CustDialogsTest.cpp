// The customization dialogs driven through scripted input: the name dialog's OK rule and its refusal of an
// existing toolbar name, the new-item dialog's proposed names and its recovery from a duplicate one, and the
// add-group-items list with its headers.
#include "../bars/BarsTestSupport.h"

#include "bars/xbBarButton.h"
#include "bars/xbBarCategories.h"
#include "bars/xbBars.h"
#include "lookandfeel/xbBarCustForm.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/StringList.h"
#include "platform/win/user/Keys.h"

using namespace bars;
using namespace barstest;
using namespace lookandfeel;

namespace {

// Each test starts from a manager built by MakeManager with the categories File at index 0 and
// Edit at index 1, on a screen of one 1024 by 768 monitor; the tests below rely on those two
// indices and names.
class CustDialogsTest : public BarsFixture {
protected:
    void SetUp() override {
        BarsFixture::SetUp();
        FScreen.SetMonitors({{{0, 0, 1024, 768}, {0, 0, 1024, 768}, true}});
        Manager = MakeManager();
        auto* categories = new vcl::TStringList();
        categories->Add("File");
        categories->Add("Edit");
        Manager->SetCategories(categories);
        delete categories;
    }
    // The dialog of that class open now.
    template <class T> static T* Open() {
        // Scans the screen's forms in order and returns the first that is a T, or nullptr when
        // there is none; the scripted callbacks call it while a dialog is up, so each one finds
        // the dialog under test.
        for (int32_t i = 0; i < vcl::Screen->GetFormCount(); ++i)
            if (auto* form = dynamic_cast<T*>(vcl::Screen->GetForm(i)))
                return form;
        return nullptr;
    }
    TxbBarManager* Manager = nullptr;
};

// The scripted steps run in queue order while ShowNameDialog waits: the first checks the captions
// and that OK follows the text being non-empty, the Return step submits 'Frames', the second
// callback dismisses the clash message, and the third enters 'Stills' and accepts.
TEST_F(CustDialogsTest, TheNameDialogRefusesAnEmptyNameAndAnExistingToolbarName) {
    TxbBar* first = Manager->GetBars()->Add();
    first->SetCaption("Frames");
    TxbBar* second = Manager->GetBars()->Add();
    second->SetCaption("Tools");
    // The message box takes its caption from this title, which is checked below; the title is
    // cleared again at the end of the test.
    vcl::Application->SetTitle("Loomwick");
    std::string name = "Custom 1";
    std::vector<std::string> seen;
    vcl::TMessageBoxView box;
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
    FScreen.ScriptKeyPress(win::VK_RETURN);
    FScreen.Script([&] {
        ASSERT_TRUE(vcl::FindMessageBox(&box));
        FScreen.InjectKeyPress(win::VK_RETURN);
    });
    FScreen.Script([&] {
        // The dialog stays for another name.
        TxbBarNameEd* dialog = Open<TxbBarNameEd>();
        ASSERT_NE(dialog, nullptr);
        dialog->EName->SetText("Stills");
        FScreen.InjectKeyPress(win::VK_RETURN);
    });
    // With false this is the toolbar dialog ('Add Toolbar'); the call further down with true gets
    // the category captions.
    EXPECT_TRUE(ShowNameDialog(name, false, 0, nullptr, Manager));
    EXPECT_EQ(name, "Stills");
    EXPECT_EQ(box.Text, "A toolbar named 'Frames' already exists. Type another name.");
    EXPECT_EQ(box.Caption, "Loomwick");
    EXPECT_EQ(seen, std::vector<std::string>{"Add Toolbar|&Toolbar name:"});

    // Renaming a toolbar to its own caption is accepted; Escape cancels and keeps the name.
    name = "Tools";
    FScreen.ScriptKeyPress(win::VK_RETURN);
    // Passing second as the bar being edited lets its own caption through; no message step is
    // queued here, so a clash would leave the script out of step.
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
    EXPECT_TRUE(ShowNameDialog(name, true, 1, nullptr, Manager));
    EXPECT_EQ(seen.back(), "Insert Category|&Category name:");
    // Every queued step was consumed, so no dialog closed before its scripted input ran.
    EXPECT_EQ(FScreen.ScriptLeft(), 0u);
    vcl::Application->SetTitle("");
}

TEST_F(CustDialogsTest, TheNewItemDialogProposesNamesAndRecoversFromADuplicateOne) {
    // An existing button named xbBarButton1 makes xbBarButton2 the first free name the dialog
    // proposes for a TxbBarButton.
    auto* existing = new TxbBarButton(Form);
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
        dialog->ComboBox1Change(dialog);
        proposed.push_back(dialog->Edit1->GetText());
        // A name another item has: refused without a word, the next free one proposed.
        dialog->Edit1->SetText("xbBarButton1");
        // Category 1 is Edit; the accepted item ends in it although the second round only presses
        // Return, so this choice outlives the refused attempt.
        dialog->ComboBox2->SetItemIndex(1);
        FScreen.InjectKeyPress(win::VK_RETURN);
    });
    // Reached only because the duplicate was refused: the dialog is still found and again proposes
    // xbBarButton2.
    FScreen.Script([&] {
        TxbBarItemAddEditor* dialog = Open<TxbBarItemAddEditor>();
        ASSERT_NE(dialog, nullptr);
        proposed.push_back(dialog->Edit1->GetText());
        FScreen.InjectKeyPress(win::VK_RETURN);
    });
    // Counted before the call so that the check below shows one item added in all, with nothing
    // left of the refused name.
    const int32_t before = Manager->GetItemCount();
    TxbBarItem* item = AddNewItem(Manager, -1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(proposed, (std::vector<std::string>{"xbBarButton2", "xbBarButton2"}));
    EXPECT_EQ(item->GetName(), "xbBarButton2");
    EXPECT_EQ(item->GetCaption(), "New Item");
    EXPECT_EQ(item->GetCategory(), 1);
    EXPECT_NE(dynamic_cast<TxbBarButton*>(item), nullptr);
    // Only the new item joined the manager: the refused one is gone.
    EXPECT_EQ(Manager->GetItemCount(), before + 1);
    // Escape cancels: nullptr comes back and the item count is unchanged.
    FScreen.ScriptKeyPress(win::VK_ESCAPE);
    EXPECT_EQ(AddNewItem(Manager, 1), nullptr);
    EXPECT_EQ(Manager->GetItemCount(), before + 1);
}

// The list starts with the '~< Groups >' header and the groups other than the one being edited,
// then a '~' header for each category followed by its items; selecting everything yields only real
// components, in list order.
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
    // open is already in group, yet it is still listed and returned among the chosen ones.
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
    // True means OK was pressed; chosen is filled from the selected lines with the headers left
    // out.
    EXPECT_TRUE(AddGroupItems(group, chosen));
    EXPECT_EQ(lines, (std::vector<std::string>{"~< Groups >", "GroupB", "~File", "Open", "~Edit", "Cut"}));
    EXPECT_EQ(chosen, (std::vector<vcl::TComponent*>{other, open, cut}));
}

} // namespace
