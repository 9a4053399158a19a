// The toolbars popup and the customizing popup.
#include "customize/xbBarCustPopup.h"

#include "bars/xbBarButton.h"
#include "bars/xbBarCommon.h"
#include "bars/xbBarControl.h"
#include "bars/xbBarEdit.h"
#include "bars/xbBarItem.h"
#include "bars/xbBarItemControl.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarSubItem.h"
#include "bars/xbBarToolbar.h"
#include "bars/xbBars.h"
#include "lookandfeel/lkClasses.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Scope.h"
#include "platform/win/user/User.h"

#include <algorithm>
#include <array>
#include <utility>

namespace customize {

using namespace bars;
using namespace lookandfeel;

namespace {

// All of these strings pass through GetLocalizedString before they are shown or compared.
constexpr const char* sxbBarBlankName = "A command name cannot be blank. Please enter a name.";
constexpr const char* sxbBarNewItemCaption = "New Item";
constexpr const char* sxbBarDefaultCategory = "Default";
// Posted to the module's window: the popup closes and the blank-name error shows.
constexpr win::UINT WM_BLANKNAME = win::WM_USER + 1;
// Posted when a customizing popup is released. It clears GClosedTarget only after the click
// messages already queued have run.
constexpr win::UINT WM_FORGETCLOSED = win::WM_USER + 2;
// The four paint-style entries share this group index.
constexpr int32_t StyleGroup = -1000;

struct TEntry {
    int32_t Tag;
    const char* Text;
    bool BeginGroup;
};
// Texts and group starts are found by Tag. AddCommandItem reads the entry of its tag without a
// check, so every tag it gets must be listed here. The per-class buttons (tags cpAddItemClass - i)
// are never looked up.
constexpr std::array<TEntry, 14> Entries{{
    {cpAddSubItem, "Add &SubItem", false},
    {cpAddButton, "Add &Button", false},
    {cpAddItem, "Add &Item", false},
    {cpDeleteBar, "Delete Bar", true},
    {cpReset, "&Reset", true},
    {cpDelete, "&Delete", false},
    {cpName, "&Name:", true},
    {cpDefaultStyle, "Defa&ult style", true},
    {cpTextOnlyAlways, "&Text Only (Always)", false},
    {cpTextOnlyInMenus, "Text &Only (in Menus)", false},
    {cpImageAndText, "Image &and Text", false},
    {cpBeginGroup, "Begin a &Group", true},
    {cpVisible, "&Visible", false},
    {cpMostRecentlyUsed, "&Most recently used", false},
}};
// In design mode this text replaces "&Name:" on the name entry.
constexpr const char* sxbBarCaptionDesign = "&Caption:";

// The module's state: the open customizing popup, what it was opened for, the adding flag.
TxbBarCustomizingPopup* GPopup = nullptr;
TxbBarItemLink* GPopupLink = nullptr;
TxbBarItemLinks* GPopupLinks = nullptr;
bool GAdding = false;
// Made by InstallCustomizingPopups and removed by RemoveCustomizingPopups. While it is null,
// nothing is posted, so neither the blank-name close nor the forgetting of the closed target
// happens.
win::HWND GUtilityWindow = nullptr;

// GPopup is left as it is: only ReleaseEntries resets it, and only for the popup that owns it.
void ClearPopupGlobals() {
    GPopupLink = nullptr;
    GPopupLinks = nullptr;
}

// What the popup that closed last was opened for. A click on an entry closes the menus before the entry's
// command runs: the command finds its link here. Forgotten once the messages of that click are done.
struct TClosedTarget {
    TxbBarManager* Manager = nullptr;
    TxbBarItemLink* Link = nullptr;
    TxbBarItemLinks* Links = nullptr;
};
TClosedTarget GClosedTarget;

// The blank-name close runs here, after the edit's change notification returned.
void UtilityWindowProc(vcl::TMessage& message) {
    // Other messages go to the default window procedure. For a blank name, every open menu is
    // closed first, and then the error shows with the application's title.
    if (message.Msg == WM_FORGETCLOSED) {
        GClosedTarget = {};
        return;
    }
    if (message.Msg != WM_BLANKNAME) {
        message.Result = win::DefWindowProc(GUtilityWindow, message.Msg, message.WParam, message.LParam);
        return;
    }
    if (TxbBarCustomizingPopup* popup = GPopup)
        popup->DeactivateAll();
    // Without an Application object, the message box gets an empty title.
    const std::string title = vcl::Application ? vcl::Application->GetTitle() : std::string();
    vcl::MessageBox(GetLocalizedString(sxbBarBlankName), title, vcl::MB_OK | vcl::MB_ICONERROR);
}

// The new item of an add command: a sub item, a button or a registered class offered to users.
TxbBarItem* MakeNewItem(int32_t tag, vcl::TComponent* owner) {
    // For a class tag, the user class index is cpAddItemClass - tag. Tag cpAddItemClass - 2 makes
    // class 2, matching the tags AddCommandItem gives the per-class buttons. If the created object
    // is not a TxbBarItem, the unique_ptr frees it and null is returned.
    if (tag == cpAddSubItem)
        return new TxbBarSubItem(owner);
    if (tag == cpAddButton)
        return new TxbBarButton(owner);
    if (tag <= cpAddItemClass) {
        const vcl::TPersistentClass* cls = vcl::GetClassByType(GetUserItemClass(cpAddItemClass - tag));
        if (!cls)
            return nullptr;
        std::unique_ptr<vcl::TPersistent> made(cls->Create(owner));
        auto* item = dynamic_cast<TxbBarItem*>(made.get());
        if (item)
            made.release();
        return item;
    }
    return nullptr;
}

// The popups own the links they show: made once internal items no link uses are freed, and freed after the
// window whose item controls show them.
std::unique_ptr<TxbBarItemLinks> MakeOwnLinks(TxbBarSubMenuControl* menu, TxbBarManager* manager) {
    // Internal items that no link uses are freed before the new links are made.
    FreeUnusedInternalItems();
    auto links = std::make_unique<TxbBarItemLinks>(manager, menu);
    menu->SetItemLinks(links.get());
    links->SetMenuWindow(menu);
    return links;
}

void FreeOwnLinks(TxbBarSubMenuControl* menu, std::unique_ptr<TxbBarItemLinks>& links) {
    // The handle goes first, so the item controls that show the links are gone before the links
    // are detached and freed.
    menu->DestroyHandle();
    links->SetMenuWindow(nullptr);
    menu->SetItemLinks(nullptr);
    links.reset();
}

// An entry's click runs the open popup's command of the entry's Tag.
void ClickEntry(vcl::TObject* sender) {
    // The entry's Tag selects the command. The per-class buttons carry negative class tags.
    const int32_t tag = int32_t(static_cast<vcl::TComponent*>(sender)->GetTag());
    if (TxbBarCustomizingPopup* popup = GPopup) {
        popup->RunCommand(tag);
        return;
    }
    // The click closed the popup first: its command runs for what the popup was opened for.
    const TClosedTarget target = std::exchange(GClosedTarget, {});
    if (!target.Manager)
        return;
    GPopupLink = target.Link;
    GPopupLinks = target.Links;
    // The globals are cleared when the command returns or throws, so they never outlive it.
    vcl::ScopeExit clear([]() noexcept { ClearPopupGlobals(); });
    TxbBarCustomizingPopup::RunCommand(target.Manager, tag);
}

} // namespace

// ---- The toolbars popup ---------------------------------------------------------------------------------------

TxbBarToolbarsPopup::TxbBarToolbarsPopup(TxbBarManager* manager) : TxbBarSubMenuControl(manager) {
    // The links exist before the manager fills them with its toolbar entries.
    FLinks = MakeOwnLinks(this, manager);
    manager->FillToolbarsPopup(FLinks.get());
}

TxbBarToolbarsPopup::~TxbBarToolbarsPopup() { FreeOwnLinks(this, FLinks); }

void ShowToolbarsPopup(vcl::TControl*, TxbBarManager* manager, const win::TPoint& screenPoint) {
    if (!manager)
        return;
    auto* popup = new TxbBarToolbarsPopup(manager);
    // With no toolbar entries, the popup is freed and never shown.
    if (popup->GetPopupLinks()->GetCount() == 0) {
        popup->FreeMenu();
        return;
    }
    // The watch tells whether the popup still exists after the bar controls were deactivated. If
    // it does not, the show is skipped.
    const vcl::TAliveWatch alive = popup->AliveWatch();
    manager->DeactivateBarControls();
    if (!alive)
        return;
    popup->SetRequestedPosition(screenPoint.X, screenPoint.Y);
    popup->SetAnimate(true);
    ShowSubMenu(popup);
}

// ---- The customizing popup ------------------------------------------------------------------------------------

TxbBarCustomizingPopup::TxbBarCustomizingPopup(TxbBarManager* manager, TxbBarItemLink* itemLink,
                                               TxbBarItemLinks* itemLinks)
    : TxbBarSubMenuControl(manager) {
    // The globals are set before any entry is added, because AddCommandItem and the name edit read
    // GPopupLink.
    FLinks = MakeOwnLinks(this, manager);
    GPopup = this;
    GPopupLinks = itemLinks;
    GPopupLink = itemLink;
    // The customizing popup opens without animation, unlike the toolbars popup.
    SetAnimate(false);
    // A handler failing while the entries are added or shown (OnItemLinkAdd, OnShowCustomizingPopup) leaves
    // neither the globals nor the links behind: the window goes with the failed construction, once.
    vcl::ScopeExit release([this]() noexcept { ReleaseEntries(); });

    const bool design = manager->GetDesigning();
    const bool onToolbar = itemLinks && itemLinks->GetBarControl();
    std::vector<int32_t> tags;
    // Design mode lists the add entries, with Delete Bar only for links on a bar control, and
    // FDesignEntryCount counts them. With a link, the link entries follow, with Most Recently Used
    // only in a non-standard style. At run time only a link gets entries, from Reset to Begin a
    // Group, so a popup opened without a link stays empty.
    if (design) {
        for (int32_t tag = cpAddSubItem; tag <= cpDeleteBar; ++tag)
            if (tag != cpDeleteBar || onToolbar)
                tags.push_back(tag);
        FDesignEntryCount = int32_t(tags.size());
        if (itemLink) {
            for (int32_t tag = cpReset; tag <= cpVisible; ++tag)
                tags.push_back(tag);
            if (manager->IsNonStandardStyle())
                tags.push_back(cpMostRecentlyUsed);
        }
    } else if (itemLink) {
        for (int32_t tag = cpReset; tag <= cpBeginGroup; ++tag)
            tags.push_back(tag);
    }
    for (int32_t tag : tags)
        AddCommandItem(tag);
    // The manager's handler may change the entries before the popup shows. Once it returns, the
    // release guard is dismissed and the popup keeps its links.
    manager->DoShowCustomizingPopup(FLinks.get());
    release.Dismiss();
}

TxbBarCustomizingPopup::~TxbBarCustomizingPopup() { ReleaseEntries(); }

// This runs from the destructor or from a failed construction. Only the popup that is still GPopup
// records its target and clears the globals.
void TxbBarCustomizingPopup::ReleaseEntries() noexcept {
    FreeOwnLinks(this, FLinks);
    if (GPopup == this) {
        GPopup = nullptr;
        if (GUtilityWindow && GetBarManager()) {
            // The target is kept for an entry click that closed the popup before its command ran.
            // The posted message drops it afterwards.
            GClosedTarget = {GetBarManager(), GPopupLink, GPopupLinks};
            win::PostMessage(GUtilityWindow, WM_FORGETCLOSED, 0, 0);
        }
        ClearPopupGlobals();
    }
}

// BeginGroup is set only for tags found in Entries.
TxbBarItem* TxbBarCustomizingPopup::AddEntry(int32_t tag, TxbBarItem* item) {
    item->SetBarManager(GetBarManager());
    AddInternalItem(item);
    item->SetTag(tag);
    item->OnClick = &ClickEntry;
    const auto entry = std::find_if(Entries.begin(), Entries.end(), [tag](const TEntry& e) { return e.Tag == tag; });
    TxbBarItemLink* link = FLinks->Add();
    link->SetItem(item);
    if (entry != Entries.end())
        link->SetBeginGroup(entry->BeginGroup);
    return item;
}

void TxbBarCustomizingPopup::AddCommandItem(int32_t tag) {
    TxbBarManager* manager = GetBarManager();
    const auto entry = std::find_if(Entries.begin(), Entries.end(), [tag](const TEntry& e) { return e.Tag == tag; });
    const std::string text =
        GetLocalizedString(tag == cpName && manager->GetDesigning() ? sxbBarCaptionDesign : entry->Text);
    TxbBarItemLink* link = GPopupLink;
    // Add Item opens a sub item with one button per registered user item class. A class that
    // cannot be found gives a button with an empty caption.
    if (tag == cpAddItem) {
        auto* sub = new TxbBarSubItem(nullptr);
        sub->SetInternal(true);
        AddEntry(tag, sub)->SetCaption(text);
        for (int32_t i = 0; i < GetUserItemClassCount(); ++i) {
            const vcl::TPersistentClass* cls = vcl::GetClassByType(GetUserItemClass(i));
            auto* button = new TxbBarButton(nullptr);
            button->SetBarManager(manager);
            AddInternalItem(button);
            button->SetCaption(cls ? cls->Name : std::string());
            button->SetTag(cpAddItemClass - i);
            button->OnClick = &ClickEntry;
            sub->GetItemLinks()->Add()->SetItem(button);
        }
        return;
    }
    if (tag == cpName) {
        auto* edit = new TxbBarEdit(nullptr);
        AddEntry(tag, edit)->SetCaption(text);
        edit->SetShowCaption(true);
        // Without a link, the name edit stays empty and gets no change handler.
        if (link) {
            edit->SetText(link->GetCaption());
            edit->OnChange = [this, edit](vcl::TObject*) { NameChanged(edit); };
        }
        return;
    }
    auto* button = new TxbBarButton(nullptr);
    AddEntry(tag, button)->SetCaption(text);
    // The add and delete entries stay plain buttons. The checked styles need a link.
    if (tag < cpDefaultStyle || !link)
        return;
    button->SetButtonStyle(bsChecked);
    if (tag <= cpImageAndText) {
        button->SetGroupIndex(StyleGroup);
        auto* linkButton = dynamic_cast<TxbBarButton*>(link->GetItem());
        const bool styles = linkButton && linkButton->PaintStyleAllowed();
        button->SetEnabled(styles);
        // Paint style n maps to tag cpDefaultStyle + n, the same mapping RunCommand reverses. When
        // styles are not allowed, Default style is shown down and all four entries are disabled.
        const int32_t downTag = styles ? cpDefaultStyle + int32_t(link->GetPaintStyle()) : cpDefaultStyle;
        if (tag == downTag)
            button->SetDown(true);
    } else if (tag == cpBeginGroup) {
        // The first link cannot begin a group, so the entry is disabled at index 0.
        button->SetEnabled(link->GetIndex() > 0);
        button->SetDown(link->GetBeginGroup());
    } else if (tag == cpVisible) {
        button->SetDown(link->GetVisible());
    } else if (tag == cpMostRecentlyUsed) {
        button->SetDown(link->GetMostRecentlyUsed());
    }
}

void TxbBarCustomizingPopup::NameChanged(TxbBarEdit* edit) {
    TxbBarItemLink* link = GPopupLink;
    if (!link)
        return;
    const std::string text = edit->GetText();
    // An empty name changes nothing. The popup closes and the error shows once the posted message
    // arrives.
    if (text.empty()) {
        // Closing here would free the edit inside its own notification: the close comes once it returned.
        if (GUtilityWindow)
            win::PostMessage(GUtilityWindow, WM_BLANKNAME, 0, 0);
        return;
    }
    TxbBarManager* manager = GetBarManager();
    // In design mode the item's own caption changes and the manager is marked modified. At run
    // time only the link's user caption changes.
    if (manager && manager->GetDesigning()) {
        if (TxbBarItem* item = link->GetItem())
            item->SetCaption(text);
        manager->Modified();
    } else {
        link->SetUserCaption(text);
    }
}

void TxbBarCustomizingPopup::RunCommand(int32_t tag) { RunCommand(GetBarManager(), tag); }

void TxbBarCustomizingPopup::RunCommand(TxbBarManager* manager, int32_t tag) {
    TxbBarItemLink* link = GPopupLink;
    TxbBarItemLinks* links = GPopupLinks;
    // Tags 0 and above act on the popup's link and do nothing without one. The negative tags
    // delete the bar or add a new item.
    if (tag >= 0) {
        if (!link)
            return;
        switch (tag) {
        case cpReset: link->SetUserDefine({}); break;
        case cpDelete:
            // GPopupLink is cleared before the link is deleted, so DoCloseUp and later reads never
            // see the freed link.
            GPopupLink = nullptr;
            delete link;
            break;
        case cpDefaultStyle:
        case cpTextOnlyAlways:
        case cpTextOnlyInMenus:
        case cpImageAndText: link->SetUserPaintStyle(TxbBarPaintStyle(tag - cpDefaultStyle)); break;
        case cpBeginGroup: link->SetBeginGroup(!link->GetBeginGroup()); break;
        case cpVisible: link->SetVisible(!link->GetVisible()); break;
        case cpMostRecentlyUsed: link->SetMostRecentlyUsed(!link->GetMostRecentlyUsed()); break;
        default: break;
        }
        return;
    }
    // GAdding is true for the rest of the bar deletion or item addition, and is reset on every
    // return and on an exception.
    const vcl::TSetForScope adding(GAdding, true);
    if (tag == cpDeleteBar) {
        TxbBarControl* toolbar = links ? links->GetBarControl() : nullptr;
        TxbBar* bar = toolbar ? toolbar->GetBar() : nullptr;
        if (!bar)
            return;
        // The globals are cleared before the bar is deleted, so nothing reads its links
        // afterwards.
        ClearPopupGlobals();
        delete bar;
        // The bar is only the key of its line now.
        if (const TxbCustomizingFormSeam& seam = GetCustomizingFormSeam(); seam.RemoveBar)
            seam.RemoveBar(bar);
        return;
    }
    if (!links || !manager)
        return;
    // Owned until every step succeeded: a failing step frees the item (and its link) and the error goes on.
    std::unique_ptr<TxbBarItem> owned(MakeNewItem(tag, manager->GetOwnerForm()));
    TxbBarItem* item = owned.get();
    if (!item)
        return;
    vcl::TStrings* categories = manager->GetCategories();
    // The new item goes into the "Default" category when it exists, else into category 0.
    const int32_t category = categories ? categories->IndexOf(sxbBarDefaultCategory) : -1;
    item->SetBarManager(manager);
    item->SetCategory(category < 0 ? 0 : category);
    item->SetName(MakeUniqueItemName(manager, item->ClassName()));
    item->SetCaption(GetLocalizedString(sxbBarNewItemCaption));
    // The new link is placed right after the link the popup was opened on, when there is one.
    TxbBarItemLink* newLink = vcl::WithUpdate(links, [&] {
        TxbBarItemLink* added = links->Add();
        added->SetItem(item);
        if (link)
            added->SetIndex(link->GetIndex() + 1);
        return added;
    });
    if (const TxbCustomizingFormSeam& seam = GetCustomizingFormSeam(); seam.RefreshItemCategory)
        seam.RefreshItemCategory(item);
    // The window is rebuilt so that the new link gets its control. That control is selected only
    // when its rectangle is not empty.
    if (TCustomxbBarControl* window = links->GetWindow()) {
        window->Rebuild();
        TxbBarItemControl* control = newLink->GetControl();
        const win::TRect rect = control ? window->GetItemRect(control) : win::TRect{};
        if (control && !win::IsRectEmpty(&rect))
            window->SelectItemControl(control);
    }
    // Ownership passes to the owner form only after every step succeeded.
    owned.release();
}

void TxbBarCustomizingPopup::DoCloseUp() {
    // The link's selected control on its toolbar loses the selection; a link that went is skipped.
    TxbBarItemLink* link = GPopup == this ? GPopupLink : nullptr;
    TxbBarItemLinks* links = GPopup == this ? GPopupLinks : nullptr;
    if (link && links) {
        TxbBarControl* toolbar = links->GetBarControl();
        TxbBarItemControl* control = link->GetControl();
        if (toolbar && control && toolbar->GetSelectedControl() == control) {
            if (TxbBarManager* manager = GetBarManager())
                manager->SetSelectedItemControl(nullptr);
            toolbar->SetSelectedItemControl(nullptr);
        }
    }
    TxbBarSubMenuControl::DoCloseUp();
}

TxbBarCustomizingPopup* GetCustomizingPopup() { return GPopup; }

TxbBarItemLink* GetCustomizingPopupLink() { return GPopupLink; }

void ShowCustomizingPopup(TxbBarManager* manager, TxbBarItemLink* link, TxbBarItemLinks* links,
                          const win::TPoint& screenPoint) {
    if (!manager)
        return;
    // Only one customizing popup is open at a time: any open one is freed first.
    if (TxbBarCustomizingPopup* open = GPopup)
        open->FreeMenu();
    auto* popup = new TxbBarCustomizingPopup(manager, link, links);
    // A popup without entries, as at run time without a link, is freed and never shown.
    if (popup->GetPopupLinks()->GetCount() == 0) {
        popup->FreeMenu();
        return;
    }
    popup->SetRequestedPosition(screenPoint.X, screenPoint.Y);
    ShowSubMenu(popup);
}

void InstallCustomizingPopups() {
    SetShowToolbarsPopupProc(&ShowToolbarsPopup);
    SetShowCustomizingPopupProc(&ShowCustomizingPopup);
    // The utility window is made only once, however often this is called.
    if (!GUtilityWindow)
        GUtilityWindow = vcl::AllocateHWnd(&UtilityWindowProc);
}

void RemoveCustomizingPopups() {
    // An open popup is freed before the show procedures are cleared and the utility window goes.
    if (TxbBarCustomizingPopup* open = GPopup)
        open->FreeMenu();
    SetShowToolbarsPopupProc(nullptr);
    SetShowCustomizingPopupProc(nullptr);
    if (GUtilityWindow)
        vcl::DeallocateHWnd(GUtilityWindow);
    GUtilityWindow = nullptr;
}

} // namespace customize
