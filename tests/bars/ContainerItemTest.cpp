// List and container items: the numbered entries a list item generates, their expansion into a menu that
// shows the item (and its undoing when the menu closes), the check mark, the click chain of an entry, and a
// list item on a toolbar opening a menu of its own.
#include "MenusTestSupport.h"

#include "bars/xbBarContainer.h"
#include "platform/vcl/StringList.h"

#include <stdexcept>
#include <string>
#include <vector>

using namespace bars;
using namespace barstest;

namespace {

// `AddList` makes a list item owned by `Form` with the caption "Recent files". Its `OnClick`
// records "list N" in `Clicks`, with N being the item index at the time of the click.
class ContainerItemTest : public MenusFixture {
protected:
    TxbBarListItem* AddList(TxbBarItemLinks* links, std::initializer_list<const char*> entries) {
        auto* list = new TxbBarListItem(Form);
        list->SetCaption("Recent files");
        for (const char* entry : entries)
            list->GetItems()->Add(entry);
        list->OnClick = [this, list](vcl::TObject*) { Clicks.push_back("list " + std::to_string(list->GetItemIndex())); };
        links->Add()->SetItem(list);
        return list;
    }
    // The captions of the links of a collection.
    static std::vector<std::string> Captions(TxbBarItemLinks* links) {
        std::vector<std::string> captions;
        for (int32_t i = 0; i < links->GetCount(); ++i)
            captions.push_back(links->GetItem(i)->GetItem() ? links->GetItem(i)->GetItem()->GetCaption() : "?");
        return captions;
    }
};

// The list and container kinds take user slots 5 and 6 of 7.
TEST_F(ContainerItemTest, RegistryPrefixesAndDataIndex) {
    EXPECT_EQ(GetUserItemClassCount(), 7);
    EXPECT_EQ(GetUserItemClass(5), std::type_index(typeid(TxbBarListItem)));
    EXPECT_EQ(GetUserItemClass(6), std::type_index(typeid(TxbBarContainerItem)));
    struct Case {
        int32_t N;
        const char* Prefix;
    };
    // Entries 0 to 8 get the digits 1 to 9, and entries 9 to 34 get A to Z; from 35 on there is no
    // prefix.
    for (const Case& k : {Case{0, "&1 "}, Case{8, "&9 "}, Case{9, "&A "}, Case{10, "&B "}, Case{34, "&Z "},
                          Case{35, ""}, Case{72, ""}}) {
        SCOPED_TRACE(k.N);
        EXPECT_EQ(TxbBarListItem::EntryPrefix(k.N), k.Prefix);
    }
    auto* list = new TxbBarListItem(Form);
    for (const char* entry : {"a", "-", "b", "c"})
        list->GetItems()->Add(entry);
    // "-" entries are separators and have no data index. Item index 3 ("c") is data entry 2, and
    // data entry 1 ("b") is item index 2.
    list->SetItemIndex(3);
    EXPECT_EQ(list->GetDataIndex(), 2);
    list->SetDataIndex(1);
    EXPECT_EQ(list->GetItemIndex(), 2);
    // No such entry: none is checked, and an entry added later does not become the checked one.
    list->SetDataIndex(7);
    EXPECT_EQ(list->GetItemIndex(), -1);
    list->GetItems()->Add("d");
    EXPECT_EQ(list->GetDataIndex(), -1);
}

TEST_F(ContainerItemTest, AMenuShowsTheNumberedEntriesInPlaceOfTheListAndPutsItBackWhenClosed) {
    MakeMenuBar();
    TxbBarListItem* list = AddList(File->GetItemLinks(), {"a", "-", "b", "c"});
    AddButton(File->GetItemLinks(), "E&xit");
    const std::vector<std::string> before = Captions(File->GetItemLinks());
    int gets = 0;
    // The handler counts its calls and then throws.
    list->OnGetData = [&](vcl::TObject*) {
        ++gets;
        throw std::runtime_error("no data");
    };
    // Opening the menu replaces the list's link with one link per non-separator entry.
    Chord(win::VK_MENU, 'F');
    ASSERT_NE(MenuOf(File), nullptr);
    TxbBarItemLinks* links = File->GetItemLinks();
    EXPECT_EQ(Captions(links),
              (std::vector<std::string>{"&Open", "&Save", "&Recent", "&1 a", "&2 b", "&3 c", "E&xit"}));
    // The first generated entry starts a group.
    EXPECT_TRUE(links->GetItem(3)->GetBeginGroup());
    // Only the entry after the "-" separator ("&2 b") starts a group, not the one after it as
    // well.
    EXPECT_FALSE(links->GetItem(4)->GetBeginGroup() && links->GetItem(5)->GetBeginGroup());
    EXPECT_TRUE(links->GetItem(4)->GetBeginGroup());
    std::vector<int32_t> tags;
    // Each generated item's tag is the item index of its entry: 0, 2 and 3, with 1 skipped for the
    // separator.
    for (int i = 3; i < 6; ++i)
        tags.push_back(int32_t(links->GetItem(i)->GetItem()->GetTag()));
    EXPECT_EQ(tags, (std::vector<int32_t>{0, 2, 3}));
    // The generated link leads back to the list through its real link.
    EXPECT_EQ(links->GetItem(3)->GetRealLink()->GetItem(), list);
    // Two Escapes close the submenu and then the menu mode. The original links, including the
    // list's own, are back afterwards.
    Press(win::VK_ESCAPE);
    Press(win::VK_ESCAPE);
    EXPECT_EQ(MenuOf(File), nullptr);
    EXPECT_EQ(Captions(File->GetItemLinks()), before);
    // Every opening asks for the data; the handler's failure is swallowed.
    Chord(win::VK_MENU, 'F');
    EXPECT_EQ(gets, 2);
    EXPECT_TRUE(Errors.empty());
}

TEST_F(ContainerItemTest, ClickingAnEntryChecksItAndRunsTheListsClick) {
    MakeMenuBar();
    TxbBarListItem* list = AddList(File->GetItemLinks(), {"a", "-", "b", "c"});
    // With `ShowCheck`, the entry at item index 2 ("b", link 4) is built as a pressed button with
    // the checked style.
    list->SetShowCheck(true);
    list->SetItemIndex(2);
    std::vector<std::string> clicked;
    Manager->OnClickItem = [&](vcl::TObject*, TxbBarItem* item) { clicked.push_back(item->GetCaption()); };
    Chord(win::VK_MENU, 'F');
    // Cleared so that only clicks after the menu opened are compared.
    clicked.clear();
    TxbBarItemLinks* links = File->GetItemLinks();
    auto* b = dynamic_cast<TxbBarButton*>(links->GetItem(4)->GetItem());
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->GetDown());
    EXPECT_EQ(b->GetButtonStyle(), bsChecked);
    // "&3 c" by its accelerator.
    Press('3');
    EXPECT_EQ(list->GetItemIndex(), 3);
    EXPECT_EQ(clicked, (std::vector<std::string>{"&3 c", "Recent files"}));
    EXPECT_EQ(Clicks, std::vector<std::string>{"list 3"});
}

TEST_F(ContainerItemTest, TheGettingDataFlagIsClearedWhenTheHandlerReturns) {
    MakeMenuBar();
    TxbBarListItem* list = AddList(File->GetItemLinks(), {"a"});
    // The handler adds an entry, and the numbering then includes it as "&2 fresh", so the data is
    // fetched before the entries are built.
    list->OnGetData = [list](vcl::TObject*) { list->GetItems()->Add("fresh"); };
    Chord(win::VK_MENU, 'F');
    EXPECT_FALSE(list->GetGettingData());
    EXPECT_EQ(Captions(File->GetItemLinks()).back(), "&2 fresh");
}

// The container's link is replaced by copies of its links. The one with visibility `ivNever` is
// skipped, and the first copy starts a group.
TEST_F(ContainerItemTest, AContainerInlinesCopiesOfItsVisibleLinks) {
    MakeMenuBar();
    auto* container = new TxbBarContainerItem(Form);
    container->SetCaption("Group");
    AddButton(container->GetItemLinks(), "One");
    TMenuButton* hidden = AddButton(container->GetItemLinks(), "Hidden");
    hidden->SetVisible(ivNever);
    AddButton(container->GetItemLinks(), "Two");
    File->GetItemLinks()->Add()->SetItem(container);
    Chord(win::VK_MENU, 'F');
    EXPECT_EQ(Captions(File->GetItemLinks()), (std::vector<std::string>{"&Open", "&Save", "&Recent", "One", "Two"}));
    EXPECT_TRUE(File->GetItemLinks()->GetItem(3)->GetBeginGroup());
    // Its own collection gets nothing.
    container->Expand(container->GetItemLinks(), 0, File->GetItemLinks()->GetItem(3), false);
    EXPECT_EQ(container->GetItemLinks()->GetCount(), 3);
}

// The list is the third link on the main bar, so its control is `MainControl(2)` after the
// rebuild.
TEST_F(ContainerItemTest, AListOnAToolbarOpensANumberedMenuAndLeavesItsLinksEmpty) {
    MakeMenuBar();
    TxbBarListItem* list = AddList(MainBar->GetItemLinks(), {"a", "b"});
    MainWindow()->Rebuild();
    DrainMessages();
    ASSERT_NE(MainControl(2), nullptr);
    auto* control = dynamic_cast<TxbBarContainerItemControl*>(MainControl(2));
    ASSERT_NE(control, nullptr);
    // Keyboard mode and the opened flag are set before `DropDown`, so the drop-down runs as if
    // opened from the keyboard.
    MainWindow()->EnterKeyboardMode(control);
    MainWindow()->SetKeyboardOpened(true);
    control->DropDown(true);
    TxbBarSubMenuControl* menu = MenuOf(list);
    ASSERT_NE(menu, nullptr);
    // On a toolbar, the numbered entries go into the list's own links.
    EXPECT_EQ(Captions(list->GetItemLinks()), (std::vector<std::string>{"&1 a", "&2 b"}));
    // Closing empties those links and leaves the cleanup flag set.
    MainWindow()->DeactivateAll();
    EXPECT_EQ(MenuOf(list), nullptr);
    EXPECT_EQ(list->GetItemLinks()->GetCount(), 0);
    EXPECT_TRUE(list->GetCleanupRequested());
    // While customizing it opens nothing, and a menu shows it in parentheses. Entering the mode makes the
    // bar's controls again.
    Manager->SetCustomizing(true);
    control = dynamic_cast<TxbBarContainerItemControl*>(MainControl(2));
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->OpensSubMenu());
    EXPECT_EQ(control->CreateSubMenuWindow(), nullptr);
    EXPECT_EQ(control->GetCaption(), "Recent files");
    Manager->SetCustomizing(false);
}

} // namespace
