/*
 * Builds menu entries at expansion time for two kinds of container item: a list item that turns
 * its string list into generated buttons, and a container item that copies its own visible links
 * into the menu being shown. Expand first runs any pending cleanup. On the first expansion it then
 * runs the OnGetData handler under the FGettingData flag, so the handler's edits to the data do
 * not set off visibility updates. The subclasses then insert entry links starting at the given
 * index, and Collapse deletes links at that same index again. The list item keeps its generated
 * buttons in FButtons across expansions and deletes them only in Cleanup, once the first of them
 * carries no link.
 */
#include "bars/xbBarContainer.h"

#include "bars/xbBarButton.h"
#include "bars/xbBarCommon.h"
#include "bars/xbBarItemControl.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarManager.h"
#include "lookandfeel/lkClasses.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/StringList.h"
#include "platform/vcl/TypInfo.h"

#include <algorithm>
#include <exception>

namespace bars {

namespace {

// An Items string equal to this marks a group break: it makes no button and is skipped when
// entries are counted and numbered.
constexpr const char* GroupBreak = "-";

// True when any link of item has a control whose drop-down is open, checked link by link over
// GetLinkCount.
bool HasActiveLink(const TxbBarItem* item) {
    for (int32_t i = 0; i < item->GetLinkCount(); ++i)
        if (TxbBarItemControl* control = item->GetLink(i)->GetControl(); control && control->GetDroppedDown())
            return true;
    return false;
}

// A new link in links for link's place, at position, showing item.
TxbBarItemLink* AddEntryLink(TxbBarItemLinks* links, TxbBarItemLink* link, int32_t position) {
    TxbBarItemLink* entry = links->Add();
    entry->SetRealLink(link);
    entry->SetIndex(position);
    return entry;
}

} // namespace

// ---- TCustomxbBarContainerItem ------------------------------------------------------------------------------

TCustomxbBarContainerItem::TCustomxbBarContainerItem(vcl::TComponent* owner) : TCustomxbBarSubItem(owner) {}

// Only whether an OnGetData handler is assigned; the subclasses add their own data on top of this.
bool TCustomxbBarContainerItem::HasContent() const { return bool(OnGetData); }

void TCustomxbBarContainerItem::Expand(TxbBarItemLinks*, int32_t, TxbBarItemLink*, bool firstTime) {
    // A cleanup requested when the menu was last destroyed runs before anything new is made, so
    // the entries are rebuilt from the current data.
    if (FCleanupRequested)
        Cleanup();
    // Later expansions in the same window reuse what the first one fetched; without a handler
    // there is nothing to fetch.
    if (!firstTime || !OnGetData)
        return;
    // The flag guards against the changes the handler makes while it fills the data, and only then.
    vcl::TSetForScope getting(FGettingData, true);
    try {
        OnGetData(this);
    } catch (...) {
        // The menu shows the entries as they are.
    }
}

void TCustomxbBarContainerItem::DataChanged() {
    // Not while the data is being got, nor while a bar is reset from its design.
    TxbBarManager* manager = GetBarManager();
    if (!FGettingData && !(manager && manager->IsResetting()))
        VisibleChanged();
}

// ---- TxbBarListItem -----------------------------------------------------------------------------------------

TxbBarListItem::TxbBarListItem(vcl::TComponent* owner)
    : TCustomxbBarContainerItem(owner), FItems(std::make_unique<vcl::TStringList>()) {
    // Edits to Items show at once through VisibleChanged, except those the OnGetData handler makes
    // while FGettingData is set.
    FItems->SetOnChange([this](vcl::TObject*) {
        if (!FGettingData)
            VisibleChanged();
    });
}

TxbBarListItem::~TxbBarListItem() {
    if (FCleanupRequested)
        Cleanup();
    // The string list is destroyed after this body, so the handler is cleared first and no change
    // during that destruction calls back into this item.
    FItems->SetOnChange(nullptr);
}

void TxbBarListItem::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    TCustomxbBarContainerItem::Notification(component, operation);
    // A button freed elsewhere, for instance by the owner form, leaves FButtons here, so Cleanup
    // never deletes it a second time.
    if (operation == vcl::opRemove)
        std::erase(FButtons, component);
}

vcl::TStrings* TxbBarListItem::GetItems() const { return FItems.get(); }

void TxbBarListItem::SetItems(vcl::TStrings* value) { FItems->Assign(value); }

bool TxbBarListItem::HasContent() const {
    return TCustomxbBarContainerItem::HasContent() || FItems->GetCount() > 0;
}

// Counts the Items that are not group breaks, for example 2 for {"a", "-", "b"}.
int32_t TxbBarListItem::EntryCount() const {
    int32_t count = 0;
    for (int32_t i = 0; i < FItems->GetCount(); ++i)
        if (FItems->Get(i) != GroupBreak)
            ++count;
    return count;
}

// Walks Items up to ItemIndex and counts only the non-break strings. With {"a", "-", "b"} and
// ItemIndex 2 the count reaches 1, so DataIndex is 1.
int32_t TxbBarListItem::GetDataIndex() const {
    if (FItemIndex < 0 || FItemIndex >= FItems->GetCount())
        return -1;
    int32_t n = -1;
    for (int32_t i = 0; i <= FItemIndex; ++i)
        if (FItems->Get(i) != GroupBreak)
            ++n;
    return n;
}

// The inverse of GetDataIndex: with {"a", "-", "b"}, value 1 skips the "-" and sets ItemIndex to
// 2; a negative value or one past the last entry finds nothing.
void TxbBarListItem::SetDataIndex(int32_t value) {
    int32_t n = -1;
    for (int32_t i = 0; i < FItems->GetCount(); ++i) {
        if (FItems->Get(i) == GroupBreak)
            continue;
        if (++n == value) {
            FItemIndex = i;
            return;
        }
    }
    // No such entry: none is checked (an entry added later does not become the checked one).
    FItemIndex = -1;
}

// Entries 0 to 8 get the digits '1' to '9', and entries 9 to 34 get 'A' + (n - 9); for example n =
// 9 gives "&A " and n = 34 gives "&Z ".
std::string TxbBarListItem::EntryPrefix(int32_t n) {
    if (n < 0 || n > 34)
        return {};
    const char mark = n <= 8 ? char('1' + n) : char('A' + (n - 9));
    return std::string("&") + mark + " ";
}

void TxbBarListItem::ExecuteClick() {
    // While one of its links is open as a menu the list item's own click does not run.
    if (!HasActiveLink(this))
        TCustomxbBarContainerItem::ExecuteClick();
}

// Each generated button's tag holds its index in Items, set in Expand, so the click first makes
// that entry the checked one and then runs the list item's own click.
void TxbBarListItem::EntryClick(vcl::TObject* sender) {
    if (auto* button = dynamic_cast<vcl::TComponent*>(sender))
        FItemIndex = int32_t(button->GetTag());
    ExecuteClick();
}

// Inserts one link per non-break string at index, index + 1, and so on, each pointing at a
// generated button.
void TxbBarListItem::Expand(TxbBarItemLinks* links, int32_t index, TxbBarItemLink* link, bool firstTime) {
    lookandfeel::TlkObjectLinkScope self(this);
    TCustomxbBarContainerItem::Expand(links, index, link, firstTime);
    // The OnGetData handler may free this item, so nothing more runs once the scope reports it
    // gone.
    if (!self.Alive())
        return;
    // Buttons are made only when none exist; after that every expansion reuses them until Cleanup
    // deletes them, so later edits to Items show only after a cleanup.
    const bool generate = FButtons.empty();
    TxbBarManager* manager = GetBarManager();
    // The buttons belong to the manager's owner form when there is one, and otherwise to this
    // item's owner.
    vcl::TComponent* owner = manager && manager->GetOwnerForm() ? static_cast<vcl::TComponent*>(manager->GetOwnerForm())
                                                                : GetOwner();
    bool groupNext = false;
    int32_t n = 0;
    for (int32_t i = 0; i < FItems->GetCount(); ++i) {
        const std::string text = FItems->Get(i);
        if (text == GroupBreak) {
            groupNext = true;
            continue;
        }
        if (generate) {
            auto* button = new TxbBarButton(owner);
            button->SetAction(GetAction());
            if (FShowCheck && i == FItemIndex) {
                button->SetButtonStyle(bsChecked);
                button->SetDown(true);
            }
            std::string display;
            GetEntryText(text, display);
            button->SetCaption((FShowNumbers ? EntryPrefix(n) : std::string()) + display);
            button->SetTag(i);
            button->OnClick = [this](vcl::TObject* sender) { EntryClick(sender); };
            button->SetEnabled(GetEnabled());
            // The owner form may free the buttons first.
            button->FreeNotification(this);
            FButtons.push_back(button);
        }
        // When Items now has more entries than there are buttons, the extra entries are not shown.
        if (size_t(n) >= FButtons.size())
            break;
        TxbBarItemLink* entry = AddEntryLink(links, link, index + n);
        entry->SetItem(FButtons[size_t(n)]);
        // The first entry always starts a group, and so does any entry that follows one or more
        // "-" strings.
        entry->SetBeginGroup(n == 0 || groupNext);
        entry->CopyUsage(link);
        groupNext = false;
        ++n;
    }
}

// Deletes the same number of links that Expand inserted, all at index, and stops early once links
// holds no link at that position.
void TxbBarListItem::Collapse(TxbBarItemLinks* links, int32_t index) {
    const int32_t count = std::min(EntryCount(), int32_t(FButtons.size()));
    for (int32_t i = 0; i < count && index < links->GetCount(); ++i)
        delete links->GetItem(index);
}

void TxbBarListItem::Cleanup() {
    // Buttons are deleted only while the first of them is shown by no link, that is, while no menu
    // still uses them; otherwise the request is only cleared in the base.
    if (!FButtons.empty() && FButtons.front()->GetLinkCount() == 0) {
        while (!FButtons.empty()) {
            TxbBarButton* button = FButtons.back();
            FButtons.pop_back();
            delete button;
        }
    }
    TCustomxbBarContainerItem::Cleanup();
}

// ---- TxbBarContainerItem ------------------------------------------------------------------------------------

TxbBarContainerItem::TxbBarContainerItem(vcl::TComponent* owner) : TCustomxbBarContainerItem(owner) {}

bool TxbBarContainerItem::HasContent() const { return TCustomxbBarContainerItem::HasContent() || HasVisibleLinks(); }

// An empty or missing collection counts as not visible. A collection whose links all lack an item
// counts as visible, and otherwise at least one item must report itself available.
bool TxbBarContainerItem::HasVisibleLinks() const {
    TxbBarItemLinks* own = GetItemLinks();
    if (!own || own->GetCount() == 0)
        return false;
    bool anyItem = false;
    for (int32_t i = 0; i < own->GetCount(); ++i)
        if (TxbBarItem* item = own->GetItem(i)->GetItem()) {
            anyItem = true;
            if (item->IsAvailable())
                return true;
        }
    return !anyItem;
}

void TxbBarContainerItem::Expand(TxbBarItemLinks* links, int32_t index, TxbBarItemLink* link, bool firstTime) {
    lookandfeel::TlkObjectLinkScope self(this);
    TCustomxbBarContainerItem::Expand(links, index, link, firstTime);
    TxbBarItemLinks* own = self.Alive() ? GetItemLinks() : nullptr;
    // Its own menu shows its links directly; a container never copies into its own collection.
    if (!own || links == own)
        return;
    const int32_t count = own->GetVisibleItemCount();
    for (int32_t i = 0; i < count; ++i) {
        TxbBarItemLink* entry = AddEntryLink(links, link, index + i);
        entry->Assign(own->GetVisibleItem(i));
        // The real link is set again after Assign, so each copy points at the container's link
        // whatever Assign brought over from the source link.
        entry->SetRealLink(link);
        if (i == 0 && HidesOwnLink())
            entry->SetBeginGroup(true);
        entry->CopyUsage(link);
    }
}

void TxbBarContainerItem::Collapse(TxbBarItemLinks* links, int32_t index) {
    TxbBarItemLinks* own = GetItemLinks();
    if (!own || links == own)
        return;
    // Deletes one link at index for each visible link of its own, the number Expand copied, unless
    // links runs out first.
    for (int32_t i = own->GetVisibleItemCount(); i > 0 && index < links->GetCount(); --i)
        delete links->GetItem(index);
}

// ---- Property tables ----------------------------------------------------------------------------------------

void RegisterBarContainerTables() {
    using C = TCustomxbBarContainerItem;
    vcl::DefineClassProperties<C, TCustomxbBarSubItem>().Event("OnGetData", &C::OnGetData);
    using T = TxbBarListItem;
    // DataIndex is derived from ItemIndex and Items, so it is not stored; only ItemIndex, with
    // default -1, is written out.
    vcl::DefineClassProperties<T, C>()
        .Property("DataIndex", &T::GetDataIndex, &T::SetDataIndex)
        .Stored([](T*) { return false; })
        .Property("ItemIndex", &T::GetItemIndex, &T::SetItemIndex)
        .Default(-1)
        .Property("Items", &T::GetItems, &T::SetItems)
        .Property("ShowCheck", &T::GetShowCheck, &T::SetShowCheck)
        .Default(false)
        .Property("ShowNumbers", &T::GetShowNumbers, &T::SetShowNumbers)
        .Default(true);
    RegisterItemClass<T, TxbBarContainerItemControl>("TxbBarListItem", true);
    using K = TxbBarContainerItem;
    vcl::DefineClassProperties<K, C>().Property("ItemLinks", &K::GetItemLinks, &K::SetItemLinks);
    RegisterItemClass<K, TxbBarContainerItemControl>("TxbBarContainerItem", true);
}

} // namespace bars
