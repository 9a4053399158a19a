/*
 * Implements the sub-menu item. It creates and owns the item links its menu shows, passes each new
 * bar manager on to them, and raises the item's paint, popup, close-up and detaching events. It
 * keeps a registration with at most one detaching bar in both directions: the item holds the bar,
 * and the bar's list holds the item. CanLinkItemTo walks nested menus so that no sub item can end
 * up inside its own menu. The property tables give the published properties their defaults and
 * storage rules, and register the kind with its control factory.
 */
#include "bars/xbBarSubItem.h"

#include "bars/xbBarButton.h"
#include "bars/xbBarCommon.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarSubMenu.h"
#include "bars/xbBars.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/Scope.h"

#include <vector>

namespace bars {

TCustomxbBarSubItem::TCustomxbBarSubItem(vcl::TComponent* owner) : TxbBarItem(owner) {
    // The links get the manager known at construction; BarManagerChanged passes each later manager
    // on to them.
    FItemLinks = std::make_unique<TxbBarItemLinks>(GetBarManager(), this);
    FItemLinks->SetPropName("ItemLinks");
    FShowCaption = true;
}

TCustomxbBarSubItem::~TCustomxbBarSubItem() {
    // Destroying runs first, so controls of this item that are freed during the teardown can see
    // IsDestroying and leave its menu alone.
    Destroying();
    // Unregistering from the detaching bar before the links go leaves no pointer to this item in
    // that bar's list.
    SetDetachingBar(-1);
    FItemLinks.reset();
}

void TCustomxbBarSubItem::BarManagerChanged() { FItemLinks->SetBarManager(GetBarManager()); }

void TCustomxbBarSubItem::DoPaintBar(vcl::TCanvas* canvas, const win::TRect& r) {
    if (OnPaintBar)
        OnPaintBar(this, canvas, r);
}

void TCustomxbBarSubItem::DoCloseUp() {
    if (OnCloseUp)
        OnCloseUp(this);
}

void TCustomxbBarSubItem::DoDetaching() {
    if (OnDetaching)
        OnDetaching(this);
}

void TCustomxbBarSubItem::DoPopup() {
    if (OnPopup)
        OnPopup(this);
}

// Negative sizes become 0; for example -5 stores 0 and 30 stores 30.
void TCustomxbBarSubItem::SetBarSize(int32_t value) { FBarSize = value < 0 ? 0 : value; }

// The index is read from the bar object each time, so it follows the bar if the bar moves in the
// manager's list.
int32_t TCustomxbBarSubItem::GetDetachingBar() const { return FDetachingBar ? FDetachingBar->GetIndex() : -1; }

// With no manager, or an index outside -1 to count-1, the item ends up detached from every bar;
// with 3 bars, both 3 and -2 become -1.
void TCustomxbBarSubItem::SetDetachingBar(int32_t value) {
    TxbBars* bars = GetBarManager() ? GetBarManager()->GetBars() : nullptr;
    if (!bars || value < -1 || value >= bars->GetCount())
        value = -1;
    TxbBar* bar = value < 0 ? nullptr : bars->GetItem(value);
    // Setting the same bar again returns early, so the bar never receives a remove followed by an
    // add for the same item.
    if (bar == FDetachingBar)
        return;
    // The old bar drops this item before the new one adds it, so the item is listed in at most one
    // bar.
    if (FDetachingBar)
        FDetachingBar->RemoveDetachingSubItem(this);
    FDetachingBar = bar;
    if (FDetachingBar)
        FDetachingBar->AddDetachingSubItem(this);
}

void TCustomxbBarSubItem::DetachingBarNotification(vcl::TOperation operation, TxbBar* bar) {
    if (operation == vcl::opRemove && bar == FDetachingBar)
        FDetachingBar = nullptr; // the bar is already emptying its list
}

// Assign copies the given collection's contents into the owned collection; the pointer itself is
// not kept.
void TCustomxbBarSubItem::SetItemLinks(TxbBarItemLinks* value) { FItemLinks->Assign(value); }

void TCustomxbBarSubItem::SetShowCaption(bool value) {
    // The layout is redone only on a real change, and not while the item is loading from a stream.
    if (!vcl::SetIfChanged(FShowCaption, value))
        return;
    if (!IsLoading())
        LayoutChanged();
}

bool TCustomxbBarSubItem::HandleShortCut(vcl::TShortCut shortCut) { return FItemLinks->ExecuteShortCut(shortCut); }

TxbBarSubItem::TxbBarSubItem(vcl::TComponent* owner) : TCustomxbBarSubItem(owner) { FAllowCustomizing = true; }

// ---- Recursion ----------------------------------------------------------------------------------------------

namespace {

// Whether target is item or is reached through the sub items (nested to any depth) of item's menu. The
// walk remembers the sub items it has seen, so a loop made by other means cannot make it run forever.
bool MenuReaches(TCustomxbBarSubItem* item, const vcl::TPersistent* target, std::vector<TCustomxbBarSubItem*>& seen) {
    // The target is checked before the seen list, so reaching the target again through a repeated
    // item still counts as a hit.
    if (static_cast<const vcl::TPersistent*>(item) == target)
        return true;
    // A sub item met before ends this branch; with A's menu holding B and B's menu holding A, the
    // search for an unrelated target stops at the second A and returns false.
    for (TCustomxbBarSubItem* s : seen)
        if (s == item)
            return false;
    seen.push_back(item);
    TxbBarItemLinks* links = item->GetItemLinks();
    for (int32_t i = 0; i < links->GetCount(); ++i)
        if (auto* sub = dynamic_cast<TCustomxbBarSubItem*>(links->GetItem(i)->GetItem()))
            if (MenuReaches(sub, target, seen))
                return true;
    return false;
}

} // namespace

// Only sub items can close a loop; any other item is accepted.
bool CanLinkItemTo(vcl::TPersistent* owner, TxbBarItem* item) {
    if (auto* sub = dynamic_cast<TCustomxbBarSubItem*>(item)) {
        // For example, linking sub item S into the links of P fails when P is S itself or appears
        // anywhere in S's nested menus.
        std::vector<TCustomxbBarSubItem*> seen;
        if (MenuReaches(sub, owner, seen))
            return false;
    }
    // A button's drop-down menu holding the owner joins with the popup menus.
    return true;
}

// ---- Property tables ----------------------------------------------------------------------------------------

void RegisterBarSubItemTables() {
    using C = TCustomxbBarSubItem;
    using L = TxbBarItemActionLink;
    // The defaults given here match the field initializers, so values left at their defaults are
    // not written out.
    vcl::DefineClassProperties<C, TxbBarItem>()
        .Property("BarSize", &C::GetBarSize, &C::SetBarSize)
        .Default(0)
        .Property("Detachable", &C::GetDetachable, &C::SetDetachable)
        .Default(false)
        .Property("DetachingBar", &C::GetDetachingBar, &C::SetDetachingBar)
        .Default(-1)
        .Property("Glyph", &C::GetGlyph, &C::SetGlyph)
        .Stored([](C* s) { return !s->GetGlyph()->GetEmpty(); })
        .Property("ImageIndex", &C::GetImageIndex, &C::AssignImageIndex)
        .Stored([](C* s) { return s->GetImageIndex() != -1 && s->IsStoredByAction(&L::IsImageIndexLinked); })
        .Property("ShowCaption", &C::GetShowCaption, &C::SetShowCaption)
        .Default(true)
        .Event("OnClick", static_cast<vcl::TNotifyEvent C::*>(&C::OnClick))
        .Event("OnDetaching", &C::OnDetaching)
        .Event("OnPaintBar", &C::OnPaintBar);
    using T = TxbBarSubItem;
    // The concrete class publishes ItemLinks, whose setter copies the links rather than taking
    // them.
    vcl::DefineClassProperties<T, C>()
        .Property("AllowCustomizing", &T::GetAllowCustomizing, &T::SetAllowCustomizing)
        .Default(true)
        .Property("ItemLinks", &T::GetItemLinks, &T::SetItemLinks)
        .Event("OnCloseUp", static_cast<vcl::TNotifyEvent T::*>(&T::OnCloseUp))
        .Event("OnPopup", static_cast<vcl::TNotifyEvent T::*>(&T::OnPopup));
    // The kind is registered with a factory that owns nothing extra and a maker for the sub item's
    // control.
    RegisterItemClass(
        "TxbBarSubItem", typeid(T), [](vcl::TComponent* owner) -> vcl::TPersistent* { return new T(owner); },
        &MakeItemControl<TxbBarSubItemControl>, true);
}

} // namespace bars
