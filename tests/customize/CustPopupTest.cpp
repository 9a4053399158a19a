// The toolbars popup and the customizing popup: their entries per bar and mode, what each entry does, the
// blank-name error shown once the popup is gone, the design-time add commands and the deleted bar.
#include "../bars/ToolbarTestSupport.h"
#include "CustomizeTestSupport.h"

#include "bars/xbBarButton.h"
#include "bars/xbBarCommon.h"
#include "bars/xbBarEdit.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarSubItem.h"
#include "bars/xbBarToolbar.h"
#include "bars/xbBars.h"
#include "customize/xbBarCustPopup.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Exceptions.h"
#include "platform/win/user/Messages.h"

using namespace bars;
using namespace barstest;
using namespace customize;
using namespace lookandfeel;

namespace {

// Counts the TCountedItem instances alive: each constructor adds one and each destructor takes one
// away, so a value of 0 after a failed add shows that the add freed the item it made.
int GThrowingItems = 0;
// An item kind whose every instance counts itself, to see a failed add free it.
class TCountedItem : public TxbBarButton {
public:
    explicit TCountedItem(vcl::TComponent* owner) : TxbBarButton(owner) { ++GThrowingItems; }
    ~TCountedItem() override { --GThrowingItems; }
};

class CustPopupTest : public ToolbarFixture {
protected:
    // A single 1024x768 monitor, so the popups shown at {300, 300} and {100, 100} fall on it.
    void SetUp() override {
        ToolbarFixture::SetUp();
        FScreen.SetMonitors({{{0, 0, 1024, 768}, {0, 0, 1024, 768}, true}});
    }
    void TearDown() override {
        // Tests install their own customizing-form seam (CustomizingFormExists, RemoveBar), so an
        // empty seam is set back before the fixture ends and it cannot reach the next test.
        SetCustomizingFormSeam({});
        ToolbarFixture::TearDown();
    }
    // A bar of buttons with those captions (an empty caption makes an edit), shown docked at the top.
    TxbBar* ButtonBar(const std::vector<std::string>& captions, const std::string& caption = "Frames") {
        TxbBar* bar = Manager->GetBars()->Add();
        bar->SetCaption(caption);
        bar->SetDockingStyle(dsTop);
        for (const std::string& text : captions) {
            // The cast gives the conditional operator one pointer type. A blank caption makes an
            // edit, and StyleAndGroupEntriesFollowTheLink uses that to put an edit at link 1.
            TxbBarItem* item = text.empty() ? static_cast<TxbBarItem*>(new TxbBarEdit(Form)) : new TxbBarButton(Form);
            item->SetBarManager(Manager);
            item->SetCaption(text);
            bar->GetItemLinks()->Add()->SetItem(item);
        }
        return bar;
    }
    // A shown toolbar of "Open" and "Save", right-clicked on its first button; answers the point clicked.
    win::TPoint RightClickedToolbar(TxbBar*& bar) {
        ShowFormOnOneMonitor();
        bar = ButtonBar({"Open", "Save"});
        bar->SetVisible(true);
        TxbBarControl* window = bar->GetControl();
        // The window's handle is made before ClientToScreen maps the click point, so the point is
        // in screen terms.
        window->HandleNeeded();
        DrainMessages();
        const win::TPoint at = window->ClientToScreen(win::TPoint{30, 5});
        FScreen.InjectMouse(win::MouseAction::Move, at);
        FScreen.InjectMouse(win::MouseAction::RightDown, at);
        FScreen.InjectMouse(win::MouseAction::RightUp, at);
        DrainMessages();
        return at;
    }
    // Popup entries are identified by their items' tags, so a popup's contents are compared as the
    // list of tags in link order.
    static std::vector<int32_t> Tags(TxbBarItemLinks* links) {
        std::vector<int32_t> tags;
        for (int32_t i = 0; i < links->GetCount(); ++i)
            tags.push_back(int32_t(links->GetItem(i)->GetItem()->GetTag()));
        return tags;
    }
    // Returns the item of the first link with that tag, or nullptr. Callers use the result
    // directly, so the tag must be among the entries.
    static TxbBarItem* Entry(TxbBarCustomizingPopup* popup, int32_t tag) {
        TxbBarItemLinks* links = popup->GetPopupLinks();
        for (int32_t i = 0; i < links->GetCount(); ++i)
            if (links->GetItem(i)->GetItem()->GetTag() == tag)
                return links->GetItem(i)->GetItem();
        return nullptr;
    }
    static bool Down(TxbBarCustomizingPopup* popup, int32_t tag) {
        // The entry is cast to a button, so this is only used with button entries, never with
        // cpName, which is an edit.
        return static_cast<TxbBarButton*>(Entry(popup, tag))->GetDown();
    }
    // The customizing popup of a bar's link (-1: the bar's own) at a point, shown.
    TxbBarCustomizingPopup* OpenFor(TxbBar* bar, int32_t link) {
        // A negative link index passes no link, and that opens the bar's own popup.
        bars::ShowCustomizingPopup(Manager, link < 0 ? nullptr : bar->GetItemLinks()->GetItem(link), bar->GetItemLinks(),
                             {300, 300});
        DrainMessages();
        // Null when the show failed, which the handler-failure test relies on.
        return GetCustomizingPopup();
    }
};

TEST_F(CustPopupTest, TheToolbarsPopupListsTheClosableShownBarsThenCustomize) {
    Form->Show();
    TxbBar* frames = ButtonBar({"Open"}, "Frames");
    TxbBar* hidden = ButtonBar({"Save"}, "Hidden");
    hidden->SetHidden(true);
    TxbBar* fixed = ButtonBar({"Play"}, "Fixed");
    fixed->SetAllowClose(false);
    TxbBar* menu = ButtonBar({"File"}, "Menu");
    menu->SetIsMainMenu(true);
    TxbBar* tools = ButtonBar({"Cut"}, "Tools");
    frames->SetVisible(true);
    // With CanCustomize on, the list ends with the Customize entry; NoToolbarsPopupWithoutEntries
    // turns it off.
    Manager->SetCanCustomize(true);
    std::vector<std::string> seen;
    Manager->OnShowToolbarsPopup = [&](vcl::TObject*, TxbBarItemLinks* links) {
        for (int32_t i = 0; i < links->GetCount(); ++i) {
            auto* b = static_cast<TxbBarButton*>(links->GetItem(i)->GetItem());
            seen.push_back(b->GetCaption() + (b->GetDown() ? " down" : "") + (b->GetEnabled() ? "" : " disabled") +
                           (links->GetItem(i)->GetBeginGroup() ? " group" : "") + " " + std::to_string(b->GetTag()));
        }
    };
    bars::ShowToolbarsPopup(frames->GetControl(), Manager, {100, 100});
    DrainMessages();
    // Hidden, Fixed (AllowClose off) and Menu (main menu) are left out. Tags are bar indices:
    // Frames is 0 and Tools is 4, after Hidden 1, Fixed 2 and Menu 3. "down" marks the one visible
    // bar, and Customize has tag 1000 and starts a group.
    EXPECT_EQ(seen, (std::vector<std::string>{"Frames down 0", "Tools 4", "&Customize... group 1000"}));
    auto* popup = dynamic_cast<TxbBarToolbarsPopup*>(GetActiveBarControl());
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->IsCustomizing());
    // A click toggles its bar (the menu closes).
    popup->GetPopupLinks()->GetItem(1)->GetItem()->Click();
    EXPECT_TRUE(tools->GetVisible());

    // While a customizing form exists the command is disabled.
    seen.clear();
    TxbCustomizingFormSeam seam;
    // The seam reports that a form exists without opening one, so only the Customize entry's state
    // changes.
    seam.CustomizingFormExists = [] { return true; };
    SetCustomizingFormSeam(seam);
    // Closes the first popup before the second one is shown.
    Manager->DeactivateBarControls();
    // No bar control is given this time; the popup is still built from the manager alone.
    bars::ShowToolbarsPopup(nullptr, Manager, {100, 100});
    DrainMessages();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], "&Customize... disabled group 1000");
    Manager->DeactivateBarControls();
}

TEST_F(CustPopupTest, NoToolbarsPopupWithoutEntries) {
    Form->Show();
    // The only bar is hidden and Customize is not offered, so the popup would have no entries and
    // none is shown.
    ButtonBar({"Open"})->SetHidden(true);
    Manager->SetCanCustomize(false);
    bars::ShowToolbarsPopup(nullptr, Manager, {100, 100});
    DrainMessages();
    EXPECT_EQ(GetActiveBarControl(), nullptr);
}

TEST_F(CustPopupTest, AManagerFreedWithItsToolbarsPopupOpenFreesThePopupWhileWhole) {
    TxbBar* bar = nullptr;
    RightClickedToolbar(bar);
    auto* popup = dynamic_cast<TxbBarToolbarsPopup*>(GetActiveBarControl());
    ASSERT_NE(popup, nullptr);
    // The watch reports whether the popup object still exists after the manager is freed.
    const vcl::TAliveWatch popupAlive = WatchBarControl(popup);
    Manager->Free();
    // The fixture's pointer is cleared because the manager is gone.
    Manager = nullptr;
    EXPECT_FALSE(popupAlive.Alive());
    EXPECT_EQ(GetActiveBarControl(), nullptr);
}

TEST_F(CustPopupTest, AHandlerFailingWhileThePopupIsBuiltLeavesNoPopupBehind) {
    ShowFormOnOneMonitor();
    TxbBar* bar = ButtonBar({"Open", "Save"});
    bar->SetVisible(true);
    DrainMessages();
    Manager->SetCustomizing(true);
    // The handler throws while the popup is being filled. Neither the popup nor its link may stay
    // registered, and the next open must succeed once the handler is removed.
    Manager->OnShowCustomizingPopup = [](vcl::TObject*, TxbBarItemLinks*) { throw vcl::Exception("refused"); };
    EXPECT_THROW(OpenFor(bar, 0), vcl::Exception);
    EXPECT_EQ(GetCustomizingPopup(), nullptr);
    EXPECT_EQ(GetCustomizingPopupLink(), nullptr);
    Manager->OnShowCustomizingPopup = nullptr;
    ASSERT_NE(OpenFor(bar, 0), nullptr);
    Manager->DeactivateBarControls();
    DrainMessages();
    Manager->SetCustomizing(false);
}

TEST_F(CustPopupTest, ARightClickOnAToolbarOpensTheToolbarsPopupButNotWhileCustomizing) {
    TxbBar* bar = nullptr;
    const win::TPoint at = RightClickedToolbar(bar);
    TxbBarControl* window = bar->GetControl();
    EXPECT_NE(dynamic_cast<TxbBarToolbarsPopup*>(GetActiveBarControl()), nullptr);
    Manager->DeactivateBarControls();
    DrainMessages();
    EXPECT_EQ(GetActiveBarControl(), nullptr);

    Manager->SetCustomizing(true);
    ASSERT_TRUE(Manager->IsCustomizing());
    // Entering customizing mode rebuilds the controls, so the bar's control is read again before
    // the hit test.
    window = bar->GetControl();
    DrainMessages();
    ASSERT_EQ(window->GetItemControlAtPos(window->ScreenToClient(at)), bar->GetItemLinks()->GetItem(0)->GetControl());
    FClock.Advance(1000); // a press of its own, not a double click
    FScreen.InjectMouse(win::MouseAction::RightDown, at);
    DrainMessages();
    FScreen.InjectMouse(win::MouseAction::RightUp, at);
    DrainMessages();
    EXPECT_EQ(dynamic_cast<TxbBarToolbarsPopup*>(GetActiveBarControl()), nullptr);
    // The right click on a command opened the customizing popup for it.
    ASSERT_NE(GetCustomizingPopup(), nullptr);
    EXPECT_EQ(GetCustomizingPopupLink(), bar->GetItemLinks()->GetItem(0));
    EXPECT_EQ(window->GetSelectedControl(), bar->GetItemLinks()->GetItem(0)->GetControl());
    // Deleting the selected link, then closing: the close has no link to look at.
    Entry(GetCustomizingPopup(), cpDelete)->Click();
    Manager->DeactivateBarControls();
    EXPECT_EQ(GetCustomizingPopup(), nullptr);
    EXPECT_EQ(bar->GetItemLinks()->GetCount(), 1);
    Manager->SetCustomizing(false);
}

TEST_F(CustPopupTest, TheEntriesPerMode) {
    struct Case {
        bool Design;
        bool Standard;
        int32_t Link; // -1: the bar's popup
        bool OnToolbar;
        std::vector<int32_t> Tags;
    };
    // Run time in Standard style gives tags 0 to 7, design time adds 8, and a style other than
    // Standard adds 9. Design time also puts the negative design entries first: -4 to -1 on a
    // shown toolbar, but -4 to -2 when the bar is not shown. The bar's own popup (-1) has only
    // design entries.
    const std::vector<Case> cases = {
        {false, true, 1, true, {0, 1, 2, 3, 4, 5, 6, 7}},
        {true, true, 1, true, {-4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {true, false, 1, true, {-4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {true, true, -1, true, {-4, -3, -2, -1}},
        {true, true, -1, false, {-4, -3, -2}},
    };
    for (const Case& c : cases) {
        // Each case starts on a fresh fixture, and the form's designing state is set before its
        // manager is made.
        RestartWith(nullptr);
        Form->SetDesigning(c.Design);
        Manager = MakeManager();
        Manager->SetStyle(c.Standard ? bmsStandard : bmsFlat);
        Form->Show();
        TxbBar* bar = ButtonBar({"Open", "Save"});
        if (c.OnToolbar) {
            bar->SetVisible(true);
            bar->GetControl()->HandleNeeded();
        }
        TxbBarCustomizingPopup* popup = OpenFor(bar, c.Link);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(Tags(popup->GetPopupLinks()), c.Tags) << c.Design << c.Standard << c.Link << c.OnToolbar;
        // Counts the negative design entries: 4 or 3 as in the tags above, and 0 at run time.
        EXPECT_EQ(popup->GetDesignEntryCount(), c.Design ? (c.OnToolbar ? 4 : 3) : 0);
        EXPECT_FALSE(popup->IsCustomizing());
        if (c.Link >= 0) {
            // The name entry is labelled "&Caption:" at design time and "&Name:" at run time.
            EXPECT_EQ(Entry(popup, cpName)->GetCaption(), c.Design ? "&Caption:" : "&Name:");
        }
        // Freeing the menu clears both the current popup and its link.
        popup->FreeMenu();
        EXPECT_EQ(GetCustomizingPopup(), nullptr);
        EXPECT_EQ(GetCustomizingPopupLink(), nullptr);
    }
}

TEST_F(CustPopupTest, StyleAndGroupEntriesFollowTheLink) {
    Form->Show();
    TxbBar* bar = ButtonBar({"Open", "", "Save"});
    bar->GetItemLinks()->GetItem(2)->SetBeginGroup(true);
    bar->GetItemLinks()->GetItem(2)->SetUserPaintStyle(psCaptionGlyph);

    TxbBarCustomizingPopup* popup = OpenFor(bar, 0);
    // Link 0 is the first on the bar, so "Begin group" cannot apply to it.
    EXPECT_FALSE(Entry(popup, cpBeginGroup)->GetEnabled()); // the bar's first link
    EXPECT_TRUE(Down(popup, cpDefaultStyle));
    EXPECT_EQ(static_cast<TxbBarEdit*>(Entry(popup, cpName))->GetText(), "Open");
    popup->FreeMenu();

    popup = OpenFor(bar, 1); // an edit: no styles, "Default style" down
    // Relies on the style tags running in one unbroken range from cpDefaultStyle to
    // cpImageAndText.
    for (int32_t tag = cpDefaultStyle; tag <= cpImageAndText; ++tag) {
        EXPECT_FALSE(Entry(popup, tag)->GetEnabled());
        EXPECT_EQ(Down(popup, tag), tag == cpDefaultStyle);
    }
    EXPECT_TRUE(Entry(popup, cpBeginGroup)->GetEnabled());
    EXPECT_FALSE(Down(popup, cpBeginGroup));
    popup->FreeMenu();

    popup = OpenFor(bar, 2);
    EXPECT_TRUE(Entry(popup, cpImageAndText)->GetEnabled());
    EXPECT_TRUE(Down(popup, cpImageAndText));
    EXPECT_FALSE(Down(popup, cpDefaultStyle));
    EXPECT_TRUE(Down(popup, cpBeginGroup));
    popup->FreeMenu();
}

TEST_F(CustPopupTest, EachCommandActsOnTheLink) {
    Form->Show();
    TxbBar* bar = ButtonBar({"Open", "Save"});
    TxbBarItemLink* link = bar->GetItemLinks()->GetItem(1);
    // Opens link 1's popup and clicks one entry. The popup is freed only if the click left it
    // open.
    auto run = [&](int32_t tag) {
        TxbBarCustomizingPopup* popup = OpenFor(bar, 1);
        ASSERT_NE(popup, nullptr);
        Entry(popup, tag)->Click();
        if (TxbBarCustomizingPopup* open = GetCustomizingPopup())
            open->FreeMenu();
    };
    run(cpTextOnlyAlways);
    // Text-only sets psCaption and marks the paint style as user-defined; Reset then clears every
    // user mark and sets the style back to psStandard.
    EXPECT_EQ(link->GetPaintStyle(), psCaption);
    EXPECT_TRUE(link->GetUserDefine().Contains(udPaintStyle));
    run(cpBeginGroup);
    EXPECT_TRUE(link->GetBeginGroup());
    run(cpReset);
    EXPECT_TRUE(link->GetUserDefine().Empty());
    EXPECT_EQ(link->GetPaintStyle(), psStandard);

    // The name edit: the user caption at run time.
    TxbBarCustomizingPopup* popup = OpenFor(bar, 1);
    // At run time the name edit sets only the link's own caption; the item keeps "Save".
    static_cast<TxbBarEdit*>(Entry(popup, cpName))->SetText("Keep");
    EXPECT_EQ(link->GetCaption(), "Keep");
    EXPECT_EQ(link->GetItem()->GetCaption(), "Save");
    popup->FreeMenu();

    // Deleting frees the link; the close that follows finds no link to look at.
    run(cpDelete);
    EXPECT_EQ(bar->GetItemLinks()->GetCount(), 1);
    EXPECT_EQ(GetCustomizingPopupLink(), nullptr);
}

TEST_F(CustPopupTest, ABlankNameShowsTheErrorOnceThePopupIsGone) {
    ShowFormOnOneMonitor();
    vcl::Application->SetTitle("Loomwick");
    TxbBar* bar = ButtonBar({"Open", "Save"});
    bar->SetVisible(true);
    bar->GetControl()->HandleNeeded();
    DrainMessages();
    TxbBarItemLink* link = bar->GetItemLinks()->GetItem(0);
    TxbBarCustomizingPopup* popup = OpenFor(bar, 0);
    ASSERT_NE(popup, nullptr);
    vcl::TMessageBoxView box;
    bool popupOpen = true;
    // The script runs inside the error box's modal loop. It records whether the popup was still
    // open at that moment and closes the box with Enter.
    FScreen.Script([&] {
        popupOpen = GetCustomizingPopup() != nullptr;
        ASSERT_TRUE(vcl::FindMessageBox(&box));
        FScreen.InjectKeyPress(win::VK_RETURN);
    });
    // Blanking the name raises the change notification. The error is deferred until messages are
    // drained, after the popup has closed.
    static_cast<TxbBarEdit*>(Entry(popup, cpName))->SetText("");
    // Still open inside the change notification.
    EXPECT_EQ(GetCustomizingPopup(), popup);
    DrainMessages();
    EXPECT_FALSE(popupOpen);
    EXPECT_EQ(GetCustomizingPopup(), nullptr);
    EXPECT_EQ(box.Text, "A command name cannot be blank. Please enter a name.");
    // The box takes the application's title as its caption, and the link keeps "Open".
    EXPECT_EQ(box.Caption, "Loomwick");
    EXPECT_EQ(box.Icon, vcl::MB_ICONERROR);
    EXPECT_EQ(link->GetCaption(), "Open");
}

TEST_F(CustPopupTest, DesignAddCommandsInsertAfterTheLinkAndAFailedAddFreesTheItem) {
    Form->SetDesigning(true);
    RestartWith(nullptr);
    Form->SetDesigning(true);
    Manager = MakeManager();
    Manager->SetStyle(bmsStandard);
    auto* categories = new vcl::TStringList();
    categories->Add("File");
    categories->Add("Default");
    // Two categories, so the added item's category 1 is the "Default" line.
    Manager->SetCategories(categories);
    delete categories;
    Form->Show();
    TxbBar* bar = ButtonBar({"A", "B", "C", "D"});
    bar->SetVisible(true);
    bar->GetControl()->HandleNeeded();
    DrainMessages();

    TxbBarCustomizingPopup* popup = OpenFor(bar, 2);
    ASSERT_NE(popup, nullptr);
    // Adding after link 2 inserts at index 3, giving 5 links. The item is owned by the form and
    // named by its class with a counter.
    popup->RunCommand(cpAddButton);
    ASSERT_EQ(bar->GetItemLinks()->GetCount(), 5);
    TxbBarItem* added = bar->GetItemLinks()->GetItem(3)->GetItem();
    EXPECT_NE(dynamic_cast<TxbBarButton*>(added), nullptr);
    EXPECT_EQ(added->GetCaption(), "New Item");
    EXPECT_EQ(added->GetCategory(), 1);
    EXPECT_EQ(added->GetOwner(), Form);
    EXPECT_EQ(added->GetName(), "xbBarButton1");
    popup->FreeMenu();

    // An add that fails frees its item and passes the error on.
    RegisterItemClass<TCountedItem, TxbBarButtonControl>("TCountedItem", true);
    int32_t index = -1;
    // Finds the user item class's index. Its add command's tag is counted down from
    // cpAddItemClass: index 0 gives cpAddItemClass, and index 2 gives cpAddItemClass - 2.
    for (int32_t i = 0; i < GetUserItemClassCount(); ++i)
        if (GetUserItemClass(i) == typeid(TCountedItem))
            index = i;
    ASSERT_GE(index, 0);
    popup = OpenFor(bar, 0);
    // Every link add now throws, so the counted item made by the command must be freed before the
    // error reaches the caller.
    Manager->OnItemLinkAdd = [](vcl::TObject*, TxbBarItemLink*) { throw vcl::Exception("refused"); };
    EXPECT_THROW(popup->RunCommand(cpAddItemClass - index), vcl::Exception);
    EXPECT_EQ(GThrowingItems, 0);
    Manager->OnItemLinkAdd = nullptr;
    popup->FreeMenu();
    // Unregistered so later tests do not find the class among the user item classes.
    UnregisterItemClass(typeid(TCountedItem));
}

TEST_F(CustPopupTest, TheDesignCommandsActOnTheLinkAndItsItem) {
    RestartWith(nullptr);
    Form->SetDesigning(true);
    Manager = MakeManager();
    Manager->SetStyle(bmsFlat); // a style that is not Standard offers "Most recently used" too
    Form->Show();
    TxbBar* bar = ButtonBar({"Open", "Save"});
    bar->SetVisible(true);
    bar->GetControl()->HandleNeeded();
    DrainMessages();
    TxbBarItemLink* link = bar->GetItemLinks()->GetItem(0);
    // The starting values are kept; each command runs once, so each value must end up inverted.
    const bool visible = link->GetVisible(), recent = link->GetMostRecentlyUsed();
    for (int32_t tag : {cpVisible, cpMostRecentlyUsed}) {
        TxbBarCustomizingPopup* popup = OpenFor(bar, 0);
        ASSERT_NE(popup, nullptr);
        popup->RunCommand(tag);
        if (TxbBarCustomizingPopup* open = GetCustomizingPopup())
            open->FreeMenu();
    }
    EXPECT_EQ(link->GetVisible(), !visible);
    EXPECT_EQ(link->GetMostRecentlyUsed(), !recent);
    // The name edit names the item itself at design time.
    TxbBarCustomizingPopup* popup = OpenFor(bar, 0);
    ASSERT_NE(popup, nullptr);
    // At design time the name edit renames the item itself, and the link gets no user caption
    // mark.
    static_cast<TxbBarEdit*>(Entry(popup, cpName))->SetText("Open File");
    EXPECT_EQ(link->GetItem()->GetCaption(), "Open File");
    EXPECT_FALSE(link->GetUserDefine().Contains(udCaption));
    popup->FreeMenu();
    // "Add &SubItem" on the first link inserts a sub item second.
    popup = OpenFor(bar, 0);
    ASSERT_NE(popup, nullptr);
    // The sub item goes right after link 0, at index 1, which moves "Save" to index 2.
    popup->RunCommand(cpAddSubItem);
    ASSERT_EQ(bar->GetItemLinks()->GetCount(), 3);
    TxbBarItem* added = bar->GetItemLinks()->GetItem(1)->GetItem();
    EXPECT_NE(dynamic_cast<TxbBarSubItem*>(added), nullptr);
    EXPECT_EQ(added->GetCaption(), "New Item");
    EXPECT_EQ(bar->GetItemLinks()->GetItem(2)->GetItem()->GetCaption(), "Save");
    if (TxbBarCustomizingPopup* open = GetCustomizingPopup())
        open->FreeMenu();
}

TEST_F(CustPopupTest, DeleteBarFreesTheBarAndItsFormLine) {
    RestartWith(nullptr);
    Form->SetDesigning(true);
    Manager = MakeManager();
    Form->Show();
    TxbBar* bar = ButtonBar({"A"});
    bar->SetVisible(true);
    bar->GetControl()->HandleNeeded();
    DrainMessages();
    TxbBar* removed = nullptr;
    TxbCustomizingFormSeam seam;
    // The seam records which bar the command asks the form to drop from its list, without any form
    // being open.
    seam.RemoveBar = [&](TxbBar* b) { removed = b; };
    SetCustomizingFormSeam(seam);
    TxbBarCustomizingPopup* popup = OpenFor(bar, -1);
    ASSERT_NE(popup, nullptr);
    // On the bar's own popup, Delete bar frees the bar, leaves the manager with no bars and clears
    // the popup's link.
    Entry(popup, cpDeleteBar)->Click();
    EXPECT_EQ(Manager->GetBars()->GetCount(), 0);
    EXPECT_EQ(removed, bar);
    EXPECT_EQ(GetCustomizingPopupLink(), nullptr);
    popup->FreeMenu();
}

} // namespace

TEST_F(CustPopupTest, AMouseClickOnAStyleEntryChangesTheToolbarButtonAtOnce) {
    ShowFormOnOneMonitor();
    TxbBar* bar = ButtonBar({"Open", "Save"});
    bar->SetVisible(true);
    TxbBarControl* window = bar->GetControl();
    window->HandleNeeded();
    DrainMessages();
    Manager->SetCustomizing(true);
    TxbBarItemLink* link = bar->GetItemLinks()->GetItem(0);
    TxbBarCustomizingPopup* popup = OpenFor(bar, 0);
    ASSERT_NE(popup, nullptr);
    TxbBarItemLinks* entries = popup->GetPopupLinks();
    TxbBarItemControl* entry = nullptr;
    // Finds the control of the image-and-text entry, so a real click can be aimed at its centre.
    for (int32_t i = 0; i < entries->GetCount(); ++i)
        if (entries->GetItem(i)->GetItem()->GetTag() == cpImageAndText)
            entry = entries->GetItem(i)->GetControl();
    ASSERT_NE(entry, nullptr);
    const win::TRect r = popup->GetItemScreenRect(entry);
    const win::TPoint at{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    // Move, press and release are each drained, so the popup handles them one at a time, as a user
    // click would be.
    for (win::MouseAction action : {win::MouseAction::Move, win::MouseAction::LeftDown, win::MouseAction::LeftUp}) {
        FScreen.InjectMouse(action, at);
        DrainMessages();
    }
    EXPECT_EQ(GetCustomizingPopup(), nullptr);
    EXPECT_EQ(link->GetPaintStyle(), psCaptionGlyph);
    // The button now holds its picture's room and its caption.
    ASSERT_NE(link->GetControl(), nullptr);
    // The button is laid out again right away: its slot is as wide as its control and now exceeds
    // the picture-only width (ButtonWidth + 4) because of the caption.
    EXPECT_EQ(link->ItemRect.Right - link->ItemRect.Left, link->GetControl()->GetWidth());
    EXPECT_GT(link->ItemRect.Right - link->ItemRect.Left, Manager->GetButtonWidth() + 4);
    Manager->SetCustomizing(false);
}

TEST_F(CustPopupTest, OpeningTheLibrarysPopupsLeavesTheLayoutUnchanged) {
    ShowFormOnOneMonitor();
    TxbBar* bar = ButtonBar({"Open", "Save"});
    bar->SetVisible(true);
    bar->GetControl()->HandleNeeded();
    DrainMessages();
    // Showing the bar changed the layout; filling the popup does not.
    Manager->SetChanged(false);
    customize::ShowToolbarsPopup(bar->GetControl(), Manager, win::TPoint{300, 300});
    DrainMessages();
    ASSERT_NE(dynamic_cast<TxbBarToolbarsPopup*>(GetActiveBarControl()), nullptr);
    EXPECT_FALSE(Manager->GetChanged());
    // Closes the popup so no bar control stays active when the test ends.
    GetActiveBarControl()->DeactivateAll();
}
