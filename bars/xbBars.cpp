/*
 * Keeps the bars of a bar manager: each TxbBar is an item of the TxbBars collection, and the
 * manager is found through that collection. Setters store a field (mostly only when it changes)
 * and then rebuild the bar's window, refresh its frame or font, tell the customizing form and mark
 * the manager modified. While the manager loads, docking style, dock control and visibility go to
 * pending fields, which ApplyPendingDocking and ApplyPendingVisible later pass to the real
 * setters. The bar's window is made and destroyed through its item links; ShowWindow places a new
 * one on a dock or floats it at the stored position. TxbBars makes the four side docks when the
 * manager has an owner form, and RegisterBarsTables describes the stored properties.
 */
#include "bars/xbBars.h"

#include "bars/xbBarManager.h"

#include "bars/xbBarControl.h"
#include "bars/xbBarToolbar.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarSubItem.h"
#include "bars/xbBarUtils.h"
#include "bars/xbDockControl.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/Scope.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/User.h"

#include <algorithm>

namespace bars {

namespace {

// The constructor needs this because the new bar joins its collection only at its end, so
// GetBarManager would still give null there. Null for a collection that is not a TxbBars.
TxbBarManager* ManagerOf(vcl::TCollection* collection) {
    auto* bars = dynamic_cast<TxbBars*>(collection);
    return bars ? bars->GetBarManager() : nullptr;
}

} // namespace

// ---- TxbBar -------------------------------------------------------------------------------------------------

TxbBar::TxbBar(vcl::TCollection* collection) : vcl::TCollectionItem(nullptr) {
    // Taken from the argument, not from GetBarManager, which is null until SetCollection below.
    TxbBarManager* manager = ManagerOf(collection);
    FBackgroundBitmap = std::make_unique<vcl::TBitmap>();
    // The OnChange handlers capture this; the destructor clears them before the members go, so a
    // late change does not reach a half-destroyed bar.
    FBackgroundBitmap->OnChange = [this](vcl::TObject*) { BackgroundChanged(); };
    FFont = std::make_unique<vcl::TFont>();
    // The manager's font is copied before the font's OnChange is set, so FontChanged does not run
    // on a bar that is not yet whole.
    if (manager)
        FFont->Assign(manager->GetFont());
    FFont->OnChange = [this](vcl::TObject*) { FontChanged(); };
    // The links get the manager directly, since the bar is not yet in the collection.
    FItemLinks = std::make_unique<TxbBarItemLinks>(manager, this);
    FItemLinks->SetPropName("ItemLinks");
    // The manager is looked up on each change, so a bar that has left its collection marks
    // nothing.
    FItemLinks->OnChange = [this](TxbBarItemLinks*) {
        if (TxbBarManager* m = GetBarManager())
            m->Modified();
    };
    // Joins only now that the bar is whole.
    if (collection)
        SetCollection(collection);
    // While the manager loads, neither OnBarAdd nor Modified is raised.
    if (manager && !manager->IsLoading()) {
        if (manager->OnBarAdd)
            manager->OnBarAdd(manager, this);
        manager->Modified();
    }
}

// Called by the destructor and by TxbBars::Notify; does nothing without a manager or while the
// manager is destroying itself. The customizing form drops the bar last, after the manager's
// event.
void TxbBar::TellManagerOfEnd(TxbBarManager* manager) {
    if (!manager || manager->IsDestroying())
        return;
    manager->Modified();
    if (manager->OnBarDelete)
        manager->OnBarDelete(manager, this);
    NotifyCustomizingForm(GetCustomizingFormSeam().RemoveBar, this);
}

TxbBar::~TxbBar() {
    // Null for a bar its collection deletes, which told the manager already (TxbBars::Notify).
    TxbBarManager* manager = GetBarManager();
    TellManagerOfEnd(manager);
    // Set before the window goes and never reset, as the bar is ending.
    FBeingHidden = true;
    FItemLinks->DestroyBarControl();
    FVisible = false;
    // Sub items torn off into this bar forget it.
    std::vector<TCustomxbBarSubItem*> detaching;
    // The list is moved to a local first, so a notification that edits FDetachingSubItems does not
    // disturb the loop.
    detaching.swap(FDetachingSubItems);
    for (TCustomxbBarSubItem* item : detaching)
        item->DetachingBarNotification(vcl::opRemove, this);
    // The manager must not keep pointing at a bar that is going.
    if (manager && manager->GetMainMenuBar() == this)
        manager->SetMainMenuBar(nullptr);
    // Leave the collection while the bar is whole (its index is read by those it tells).
    SetCollection(nullptr);
    // The links, and the window they own, go only after the bar has left the collection.
    FItemLinks.reset();
    FFont->OnChange = nullptr;
    // The bar's own font handle, made by CreateBarFontHandle, is deleted with the bar.
    if (FFontHandle)
        win::DeleteObject(FFontHandle);
    FBackgroundBitmap->OnChange = nullptr;
}

// The caption, or the collection item's default name when the caption is empty.
std::string TxbBar::GetDisplayName() { return FCaption.empty() ? vcl::TCollectionItem::GetDisplayName() : FCaption; }

TxbBars* TxbBar::GetBars() const { return dynamic_cast<TxbBars*>(GetCollection()); }

TxbBarManager* TxbBar::GetBarManager() const {
    TxbBars* bars = GetBars();
    return bars ? bars->GetBarManager() : nullptr;
}

bool TxbBar::ManagerLoading() const {
    TxbBarManager* manager = GetBarManager();
    return manager && manager->IsLoading();
}

TxbBarControl* TxbBar::GetControl() const { return FItemLinks ? FItemLinks->GetBarControl() : nullptr; }

// An explicit dock control wins; otherwise the collection's standard dock for the docking style.
// Null for a floating bar or a bar outside a TxbBars.
TxbDockControl* TxbBar::GetDockSite() const {
    if (FDockControl)
        return FDockControl;
    if (FDockingStyle == dsNone || !GetBars())
        return nullptr;
    return GetBars()->GetDockControl(FDockingStyle);
}

void TxbBar::Rebuild() {
    // The toolbar window makes its item controls again and lays them out (its dock with it); before it has a
    // handle only the dock lays out again.
    TxbBarControl* control = GetControl();
    // A bar without a window has nothing to lay out.
    if (!control)
        return;
    if (control->HandleAllocated())
        control->Rebuild();
    else if (TxbDockControl* dock = control->GetDockControl())
        dock->UpdateLayout();
}

// Only the frame is redrawn, and only once the window has a handle.
void TxbBar::BackgroundChanged() {
    if (TxbBarControl* control = GetControl(); control && control->HandleAllocated())
        control->UpdateFrame();
}

// Only a bar with its own font makes a handle of its own, unscaled; a bar using the manager's font
// just passes the change to its window.
void TxbBar::FontChanged() {
    if (FUseOwnFont)
        CreateBarFontHandle(FFont.get(), FFontHandle, false);
    UpdateWindowFont();
}

void TxbBar::UpdateWindowFont() {
    // The window takes the font it draws with and measures and lays out its items again.
    if (TxbBarControl* control = GetControl(); control && control->HandleAllocated())
        win::SendMessage(control->GetHandle(), vcl::CM_FONTCHANGED, 0, 0);
    else
        Rebuild();
}

void TxbBar::AssignManagerFont(TxbBarManager* manager) {
    // A copy of the manager's font is no change of the bar's own: FontChanged does not hear of it.
    FFont->OnChange = nullptr;
    FFont->Assign(manager->GetFont());
    FFont->OnChange = [this](vcl::TObject*) { FontChanged(); };
}

// FSettingFont is saved and restored rather than cleared, so a call made inside another font
// change leaves the outer one's flag set. A bar with its own font keeps it and only remakes its
// handle.
void TxbBar::ManagerFontChanged() {
    TxbBarManager* manager = GetBarManager();
    if (!manager)
        return;
    const bool was = FSettingFont;
    FSettingFont = true;
    if (!FUseOwnFont)
        AssignManagerFont(manager);
    FontChanged();
    FSettingFont = was;
}

// ---- Tests --------------------------------------------------------------------------------------------------

bool TxbBar::CanClose() const { return FAllowClose && !FIsMainMenu; }

// The bar cannot move when its own NotDocking or the manager's holds all five styles, floating
// (dsNone) included; a set missing any one style still lets it move.
bool TxbBar::CanMove() const {
    const TxbBarDockingStyles all{dsNone, dsLeft, dsTop, dsRight, dsBottom};
    TxbBarManager* manager = GetBarManager();
    return FNotDocking != all && !(manager && manager->GetNotDocking() == all);
}

// A borderless bar with a whole row of its own on the bottom dock counts as a status bar.
bool TxbBar::IsStatusBar() const { return FBorderStyle == bbsNone && GetDockingStyle() == dsBottom && FWholeRow; }

// The grip is hidden on a maximized owner form, and also when the bar or any parent below the form
// does not reach its parent's lower-right corner.
bool TxbBar::IsSizeGripVisible() const {
    if (!IsStatusBar() || !FSizeGrip)
        return false;
    TxbBarManager* manager = GetBarManager();
    vcl::TCustomForm* form = manager ? manager->GetOwnerForm() : nullptr;
    if (!form || (form->HandleAllocated() && win::IsZoomed(form->GetHandle())))
        return false;
    TxbBarControl* control = GetControl();
    if (!control)
        return false;
    // The window lies in the lower-right corner of each parent up to the form.
    vcl::TControl* c = control;
    // For example, a bar whose right edge is 300 in a parent 400 pixels wide fails here; the walk
    // ends at the form or at a control without a parent.
    while (c && c != form) {
        vcl::TWinControl* parent = c->GetParent();
        if (!parent)
            break;
        const win::TRect r = c->GetBoundsRect();
        if (r.Right != parent->GetClientWidth() || r.Bottom != parent->GetClientHeight())
            return false;
        if (dynamic_cast<vcl::TCustomForm*>(parent))
            break;
        c = parent;
    }
    return true;
}

bool TxbBar::ExecuteShortCut(vcl::TShortCut shortCut) { return FItemLinks->ExecuteShortCut(shortCut); }

// Floating: both frame widths plus both floating side borders. Docked with a single border: the
// border rect's left plus right, and on a top or bottom dock the grip too (borders 2 and 2 with a
// grip of 5 give 9). Borderless: the size grip's width when it shows, else 0.
int32_t TxbBar::GetNonClientWidth(TxbBarDockingStyle style) const {
    TxbBarManager* manager = GetBarManager();
    if (!manager)
        return 0;
    const TxbBarItemControlPainter* painter = manager->GetPainter();
    if (style == dsNone)
        return 2 * manager->GetFloatFrameWidth() + 2 * painter->GetFloatingSideBorder();
    if (FBorderStyle == bbsSingle) {
        const win::TRect r = painter->GetDockedBorderRect(GetIsMainMenu(), int32_t(style));
        int32_t width = r.Left + r.Right;
        if (style == dsTop || style == dsBottom)
            width += manager->GetBarGripSize(this);
        return width;
    }
    return IsSizeGripVisible() ? painter->GetSizeGripSize(manager->MakePaintManager()).cx : 0;
}

// Floating: both frame heights, the caption and the top and bottom borders. Docked with a single
// border: top plus bottom, and on a left or right dock the grip. Borderless: the status bar's top
// border, else 0.
int32_t TxbBar::GetNonClientHeight(TxbBarDockingStyle style) const {
    TxbBarManager* manager = GetBarManager();
    if (!manager)
        return 0;
    const TxbBarItemControlPainter* painter = manager->GetPainter();
    if (style == dsNone)
        return 2 * manager->GetFloatFrameHeight() + painter->GetFloatingCaptionHeight() +
               painter->GetFloatingTopBorder() + painter->GetFloatingBottomBorder();
    if (FBorderStyle == bbsSingle) {
        const win::TRect r = painter->GetDockedBorderRect(GetIsMainMenu(), int32_t(style));
        int32_t height = r.Top + r.Bottom;
        if (style == dsLeft || style == dsRight)
            height += manager->GetBarGripSize(this);
        return height;
    }
    return IsStatusBar() ? painter->GetStatusBarTopBorder() : 0;
}

// A manager dock counts as no explicit dock. With the current style or a new explicit dock, the
// dock is set (null keeps the style and drops any explicit dock); otherwise the style is set,
// which also drops the explicit dock.
void TxbBar::SetDockingStyleAndControl(TxbBarDockingStyle style, TxbDockControl* dock) {
    if (dock && dock->IsManagerDock())
        dock = nullptr;
    if (style == GetDockingStyle() || (dock && dock != FDockControl))
        SetDockControl(dock);
    else
        SetDockingStyle(style);
}

// ---- Loading ------------------------------------------------------------------------------------------------

void TxbBar::ApplyPendingDocking() {
    // A pending dock control wins over the pending style.
    if (FPendingDockControl)
        SetDockControl(FPendingDockControl);
    else
        SetDockingStyle(FPendingDockingStyle);
    // The pending dock is cleared so a later apply does not set it again.
    FPendingDockControl = nullptr;
}

void TxbBar::ApplyPendingVisible() { SetVisible(FPendingVisible); }

// A sub item is listed once at most.
void TxbBar::AddDetachingSubItem(TCustomxbBarSubItem* item) {
    if (std::find(FDetachingSubItems.begin(), FDetachingSubItems.end(), item) == FDetachingSubItems.end())
        FDetachingSubItems.push_back(item);
}

void TxbBar::RemoveDetachingSubItem(TCustomxbBarSubItem* item) { std::erase(FDetachingSubItems, item); }

// ---- Setters ------------------------------------------------------------------------------------------------

void TxbBar::SetAllowClose(bool value) {
    // The window is rebuilt only while the bar floats; the customizing form hears of each change.
    if (!vcl::SetIfChanged(FAllowClose, value))
        return;
    if (GetDockingStyle() == dsNone)
        Rebuild();
    NotifyCustomizingForm(GetCustomizingFormSeam().UpdateBar, this);
}

void TxbBar::SetAllowQuickCustomizing(bool value) {
    if (!vcl::SetIfChanged(FAllowQuickCustomizing, value))
        return;
    // Rebuilds only when the manager's effective style is other than bmsStandard.
    if (GetBarManager() && GetBarManager()->GetEffectiveStyle() != bmsStandard)
        Rebuild();
}

// The hook is off during Assign so the assignment gives one BackgroundChanged afterwards, which is
// skipped when the bitmap was empty before and after.
void TxbBar::SetBackgroundBitmap(vcl::TBitmap* value) {
    const bool wasEmpty = FBackgroundBitmap->GetEmpty();
    FBackgroundBitmap->OnChange = nullptr;
    FBackgroundBitmap->Assign(value);
    FBackgroundBitmap->OnChange = [this](vcl::TObject*) { BackgroundChanged(); };
    if (!wasEmpty || !FBackgroundBitmap->GetEmpty())
        BackgroundChanged();
}

void TxbBar::SetBorderStyle(TxbBarBorderStyle value) {
    if (!vcl::SetIfChanged(FBorderStyle, value))
        return;
    // Without a window the new style takes effect when one is made.
    if (TxbBarControl* control = GetControl())
        control->FrameChanged();
}

void TxbBar::SetSizeGrip(bool value) {
    if (!vcl::SetIfChanged(FSizeGrip, value))
        return;
    // The grip only changes the frame of a status bar.
    if (IsStatusBar())
        if (TxbBarControl* control = GetControl())
            control->FrameChanged();
}

void TxbBar::SetCaption(const std::string& value) {
    if (value == FCaption)
        return;
    TxbBarManager* manager = GetBarManager();
    // Another bar's caption is refused without a word (the dialogs check first).
    if (manager && manager->FindBarByCaption(value))
        return;
    FCaption = value;
    // A name is made from the caption only for a bar without one, and not while loading. If
    // another bar already has that name, a numbered one is made: caption "Tools" taken as a name
    // gives "Tools1", or "Tools2" when that is taken too.
    if (FName.empty() && manager && !manager->IsLoading()) {
        const TxbBar* named = manager->FindBarByName(value);
        FName = named && named != this ? GetBars()->MakeUniqueName(value) : value;
    }
    if (TxbBarControl* control = GetControl())
        control->UpdateCaption();
    NotifyCustomizingForm(GetCustomizingFormSeam().UpdateBar, this);
    if (manager)
        manager->Modified();
}

void TxbBar::SetAlphaBlendValue(uint8_t value) {
    if (!vcl::SetIfChanged(FAlphaBlendValue, value))
        return;
    // The window knows whether it may be see-through (floating) or stays opaque (docked).
    if (TxbBarControl* control = GetControl())
        control->UpdateAlphaBlend();
}

void TxbBar::SetColor(vcl::TColor value) {
    if (vcl::SetIfChanged(FColor, value))
        Rebuild();
}

// The main menu bar stays multi-line: turning it off is ignored. A floating bar is not rebuilt.
void TxbBar::SetMultiLine(bool value) {
    if (value == FMultiLine || (!value && FIsMainMenu))
        return;
    FMultiLine = value;
    if (GetDockingStyle() != dsNone)
        Rebuild();
}

void TxbBar::SetNotDocking(TxbBarDockingStyles value) {
    if (vcl::SetIfChanged(FNotDocking, value))
        Rebuild();
}

void TxbBar::SetShowMark(bool value) {
    if (vcl::SetIfChanged(FShowMark, value))
        Rebuild();
}

void TxbBar::SetUseRestSpace(bool value) {
    if (vcl::SetIfChanged(FUseRestSpace, value))
        Rebuild();
}

// A dock of another manager is refused without a word. While loading, the value only becomes
// pending, even when it equals the current dock.
void TxbBar::SetDockControl(TxbDockControl* value) {
    TxbBarManager* manager = GetBarManager();
    if (value && manager && value->GetBarManager() != manager)
        return;
    if (ManagerLoading()) {
        FPendingDockControl = value;
        return;
    }
    if (value == FDockControl)
        return;
    TxbBarControl* window = GetControl();
    // Nested when a docking change is already under way; then only the fields change: no window is
    // remade, the style is not copied and the manager hears nothing.
    const bool nested = FInDockingChange;
    // The window goes while the bar really moves.
    const bool moves = window && !nested &&
                       ((value && value != window->GetDockControl()) ||
                        (!value && window->GetDockControl() && !window->GetDockControl()->IsManagerDock()));
    if (moves)
        FItemLinks->DestroyBarControl();
    FDockControl = value;
    FItemLinks->SetRecentItemCount(-1);
    if (!nested) {
        FInDockingChange = true;
        // The style follows the new dock, so it still holds once the dock is cleared; clearing the
        // dock keeps the previous style.
        const TxbBarDockingStyle style = value ? value->GetDockingStyle() : FDockingStyle;
        FDockingStyle = style;
        FInDockingChange = false;
    }
    // Only a window destroyed here is made again, and only for a visible bar.
    if (moves && FVisible)
        ShowWindow();
    if (!nested && manager)
        manager->DoBarDockingStyleChange(this);
}

void TxbBar::SetDockingStyle(TxbBarDockingStyle value) {
    if (ManagerLoading()) {
        FPendingDockingStyle = value;
        return;
    }
    // With an explicit dock the same style still goes through, which drops that dock.
    if (value == GetDockingStyle() && !FDockControl)
        return;
    const bool nested = FInDockingChange;
    TxbBarControl* window = GetControl();
    // It moves only when the window's own style differs from the new one.
    const bool moves = window && !nested && window->GetDockingStyle() != value;
    if (moves)
        FItemLinks->DestroyBarControl();
    FDockingStyle = value;
    if (!nested) {
        FInDockingChange = true;
        // With the explicit dock gone, GetDockSite gives the collection's standard dock for the
        // style.
        FDockControl = nullptr;
        FInDockingChange = false;
    }
    FItemLinks->SetRecentItemCount(-1);
    if (moves && FVisible)
        ShowWindow();
    if (!nested)
        if (TxbBarManager* manager = GetBarManager())
            manager->DoBarDockingStyleChange(this);
}

// An explicit dock's style wins; while loading, the pending style; otherwise the stored one.
TxbBarDockingStyle TxbBar::GetDockingStyle() const {
    if (FDockControl)
        return FDockControl->GetDockingStyle();
    if (ManagerLoading())
        return FPendingDockingStyle;
    return FDockingStyle;
}

// The docked place kept for the bar: its dock's style when one is stored, else
// FDockedDockingStyle.
TxbBarDockingStyle TxbBar::GetDockedDockingStyle() const {
    return FDockedDockControl ? FDockedDockControl->GetDockingStyle() : FDockedDockingStyle;
}

// Like SetDockControl, a dock of another manager is refused.
void TxbBar::SetDockedDockControl(TxbDockControl* value) {
    TxbBarManager* manager = GetBarManager();
    if (value && manager && value->GetBarManager() != manager)
        return;
    FDockedDockControl = value;
    if (manager)
        manager->Modified();
}

// Names for other properties are ignored; Assign finds the named docks on the owner form during a
// reset.
void TxbBar::SetDesignDockName(const std::string& property, const std::string& name) {
    if (property == "DockControl")
        FDesignDockControl = name;
    else if (property == "DockedDockControl")
        FDesignDockedDockControl = name;
}

void TxbBar::SetDockedDockingStyle(TxbBarDockingStyle value) {
    FDockedDockingStyle = value;
    if (TxbBarManager* manager = GetBarManager())
        manager->Modified();
}

namespace {
// Every position setter marks the manager modified, even when the value has not changed.
void StoreAndModify(TxbBar* bar, int32_t& field, int32_t value) {
    field = value;
    if (TxbBarManager* manager = bar->GetBarManager())
        manager->Modified();
}
} // namespace

// Docked coordinates do not go below 0 (-5 is stored as 0); floating ones may be negative.
void TxbBar::SetDockedLeft(int32_t value) { StoreAndModify(this, FDockedLeft, std::max(value, 0)); }
void TxbBar::SetDockedTop(int32_t value) { StoreAndModify(this, FDockedTop, std::max(value, 0)); }
void TxbBar::SetFloatLeft(int32_t value) { StoreAndModify(this, FFloatLeft, value); }
void TxbBar::SetFloatTop(int32_t value) { StoreAndModify(this, FFloatTop, value); }
void TxbBar::SetFloatClientWidth(int32_t value) { StoreAndModify(this, FFloatClientWidth, value); }
void TxbBar::SetFloatClientHeight(int32_t value) { StoreAndModify(this, FFloatClientHeight, value); }

void TxbBar::SetHidden(bool value) {
    FHidden = value;
    if (TxbBarManager* manager = GetBarManager())
        manager->Modified();
}

void TxbBar::SetFont(vcl::TFont* value) { FFont->Assign(value); }

// FSettingFont stays set while the fonts are swapped. On: a handle is made from the bar's own
// font. Off: the manager's font is copied without a font change and the own handle is deleted;
// either way the window then takes the font.
void TxbBar::SetUseOwnFont(bool value) {
    if (value == FUseOwnFont)
        return;
    FSettingFont = true;
    FUseOwnFont = value;
    if (value) {
        CreateBarFontHandle(FFont.get(), FFontHandle, false);
    } else {
        if (TxbBarManager* manager = GetBarManager())
            AssignManagerFont(manager);
        if (FFontHandle)
            win::DeleteObject(FFontHandle);
        FFontHandle = nullptr;
    }
    FSettingFont = false;
    UpdateWindowFont();
}

void TxbBar::SetIsMainMenu(bool value) {
    if (value == FIsMainMenu)
        return;
    TxbBarManager* manager = GetBarManager();
    // The redraw lock lives until the function returns, covering the previous bar's change and
    // this bar's rebuild.
    std::unique_ptr<TxbBarRedrawLock> lock;
    if (manager)
        lock = std::make_unique<TxbBarRedrawLock>(manager);
    if (manager) {
        TxbBar* previous = manager->GetMainMenuBar();
        // The previous main menu bar is unset first; that call finds itself as the manager's main
        // menu bar and clears it, and the next line then sets this bar.
        if (value && previous && previous != this)
            previous->SetIsMainMenu(false);
        // Unsetting a bar that is not the main menu bar leaves the manager's main menu bar as it
        // was.
        manager->SetMainMenuBar(value ? this : (previous == this ? nullptr : previous));
    }
    FIsMainMenu = value;
    // Being the main menu bar sets whole row and multi-line, and unsetting clears both.
    FWholeRow = value;
    FMultiLine = value;
    // While loading there is no rebuild and no customizing-form notice.
    if (ManagerLoading())
        return;
    if (GetDockingStyle() != dsNone)
        Rebuild();
    // The main menu bar cannot be closed: the toolbar list shows that.
    NotifyCustomizingForm(GetCustomizingFormSeam().UpdateBar, this);
}

void TxbBar::SetItemLinks(TxbBarItemLinks* value) { FItemLinks->Assign(value); }

void TxbBar::SetName(const std::string& value) { FName = value; }

// A change of rotation goes through the font-change message so the window measures and lays out
// again; without a handle nothing is sent.
void TxbBar::SetRotateWhenVertical(bool value) {
    if (!vcl::SetIfChanged(FRotateWhenVertical, value))
        return;
    if (TxbBarControl* control = GetControl())
        if (control->HandleAllocated())
            win::SendMessage(control->GetHandle(), vcl::CM_FONTCHANGED, 0, 0);
}

void TxbBar::SetUseRecentItems(bool value) {
    if (!vcl::SetIfChanged(FUseRecentItems, value))
        return;
    // The links hear first, so the rebuild lays out with the new setting.
    FItemLinks->SetUseRecentItems(value);
    Rebuild();
}

void TxbBar::SetWholeRow(bool value) {
    if (!vcl::SetIfChanged(FWholeRow, value))
        return;
    // A docked window is hidden and shown again so the dock gives it a row of its own (or lets others in).
    if (GetControl() && GetDockingStyle() != dsNone && FVisible) {
        FItemLinks->DestroyBarControl();
        ShowWindow();
    }
}

// While the manager loads, the pending value is read.
bool TxbBar::GetVisible() const { return ManagerLoading() ? FPendingVisible : FVisible; }

void TxbBar::SetVisible(bool value) {
    TxbBarManager* manager = GetBarManager();
    // A bar is not shown while its manager is destroying itself; hiding still goes on.
    if (value && manager && manager->IsDestroying())
        return;
    // Cleared on every call, loading or unchanged ones included.
    FHiddenBecauseEmpty = false;
    if (ManagerLoading()) {
        FPendingVisible = value;
        return;
    }
    if (value == FVisible)
        return;
    // The window hears it is hidden before the flag changes and before it is destroyed.
    if (!value)
        if (TxbBarControl* control = GetControl())
            control->HideNotification();
    FVisible = value;
    if (value) {
        ShowWindow();
    } else {
        // FBeingHidden is set only while the window is destroyed.
        FBeingHidden = true;
        FItemLinks->DestroyBarControl();
        FBeingHidden = false;
    }
    if (!manager)
        return;
    if (manager->IsCustomizing())
        NotifyCustomizingForm(GetCustomizingFormSeam().UpdateBar, this);
    if (!manager->IsDestroying() && manager->OnBarVisibleChange)
        manager->OnBarVisibleChange(manager, this);
    // While the collection loads, the manager is not marked modified.
    if (!GetBars()->GetLoading())
        manager->Modified();
}

void TxbBar::ShowWindow() {
    TxbBarManager* manager = GetBarManager();
    // A copy read for a reset is a model: its windows would lay its bars out and change what it designs.
    if (!manager || manager->IsResetCopy())
        return;
    // There may be no window, in which case nothing is placed.
    TxbBarControl* window = FItemLinks->CreateBarControl();
    if (!window)
        return;
    const TxbBarDockingStyle style = GetDockingStyle();
    // The docking change is ended even when placing the window throws.
    if (style != dsNone) {
        TxbDockControl* dock = GetDockSite();
        window->BeginDockingChange();
        vcl::TryFinally(
            [&] {
                window->SetDockingStyle(style);
                // The docked position is in the dock's client coordinates and is turned into a
                // screen point; with no dock it is passed as it stands.
                const win::TPoint point = dock ? dock->ClientToScreen(win::TPoint{FDockedLeft, FDockedTop})
                                               : win::TPoint{FDockedLeft, FDockedTop};
                // With no explicit dock, DockBarAt takes the collection's dock for the style.
                GetBars()->DockBarAt(style, FDockControl, point, window);
            },
            [window] { window->EndDockingChange(); });
        window->SetVisible(true);
        return;
    }
    window->SetDockingStyle(dsNone);
    // The window's size comes from the stored floating client width, and both floating non-client
    // sizes are added to the measured client size.
    const win::TSize size = window->CalcSizeByWidth(dsNone, FFloatClientWidth);
    window->SetBounds(FFloatLeft, FFloatTop, size.cx + GetNonClientWidth(dsNone),
                      size.cy + GetNonClientHeight(dsNone));
    vcl::TCustomForm* form = manager->GetOwnerForm();
    bool formActive = false;
    if (form && form->HandleAllocated()) {
        // MDI child forms (active inside the active main form) join with the owner-form messages.
        formActive = win::GetActiveWindow() == form->GetHandle();
    }
    // Shown when the owner form is visible and floating bars need not hide, or the form is active,
    // or the manager is customizing.
    if (form && form->GetVisible() &&
        (!manager->GetHideFloatingBarsWhenInactive() || formActive || manager->IsCustomizing())) {
        window->SetVisible(true);
        return;
    }
    // Kept hidden until the owner form is activated: the form's activation shows the floating windows it
    // finds, so this one must exist by then.
    if (form && form->HandleAllocated())
        window->HandleNeeded();
}

void TxbBar::Assign(vcl::TPersistent* source) {
    auto* other = dynamic_cast<TxbBar*>(source);
    // A source that is not a bar goes to the collection item's Assign.
    if (!other) {
        vcl::TCollectionItem::Assign(source);
        return;
    }
    TxbBarManager* manager = GetBarManager();
    TxbDockControl* dock = other->FDockControl;
    TxbDockControl* docked = other->FDockedDockControl;
    // During a reset, a dock pointer the copy lacks is found on the owner form by the design name
    // the copy kept; empty names give none.
    if (manager && manager->IsResetting()) {
        // The design's placed docks are the owner form's docks of the names the copy kept.
        vcl::TComponent* form = manager->GetOwnerForm();
        auto formDock = [form](const std::string& name) -> TxbDockControl* {
            return form && !name.empty() ? dynamic_cast<TxbDockControl*>(form->FindComponent(name)) : nullptr;
        };
        if (!dock)
            dock = formDock(other->FDesignDockControl);
        if (!docked)
            docked = formDock(other->FDesignDockedDockControl);
    }
    SetAllowClose(other->FAllowClose);
    SetAllowCustomizing(other->FAllowCustomizing);
    SetAllowQuickCustomizing(other->FAllowQuickCustomizing);
    SetAllowReset(other->FAllowReset);
    SetCaption(other->FCaption);
    // The name is copied only while the manager is in csUpdating.
    if (manager && manager->GetComponentState().Contains(vcl::csUpdating))
        SetName(other->FName);
    SetDockedDockControl(docked);
    SetDockedDockingStyle(other->FDockedDockingStyle);
    SetDockedLeft(other->FDockedLeft);
    SetDockedTop(other->FDockedTop);
    SetFloatLeft(other->FFloatLeft);
    SetFloatTop(other->FFloatTop);
    SetFloatClientWidth(other->FFloatClientWidth);
    SetFloatClientHeight(other->FFloatClientHeight);
    SetHidden(other->FHidden);
    // IsMainMenu goes before WholeRow, so the copy's whole-row value wins over the one
    // SetIsMainMenu sets.
    SetIsMainMenu(other->FIsMainMenu);
    SetItemLinks(other->FItemLinks.get());
    SetNotDocking(other->FNotDocking);
    SetOneOnRow(other->FOneOnRow);
    SetRotateWhenVertical(other->FRotateWhenVertical);
    SetRow(other->FRow);
    SetWholeRow(other->FWholeRow);
    // Docking comes after the docked and floating positions, so a window made again for it is
    // placed where the copy says.
    SetDockingStyleAndControl(other->GetDockingStyle(), dock);
    SetUseRecentItems(other->FUseRecentItems);
    SetUseRestSpace(other->FUseRestSpace);
    SetColor(other->FColor);
    // The font goes before UseOwnFont, so a bar that turns to its own font makes its handle from
    // the copied font.
    SetFont(other->FFont.get());
    SetUseOwnFont(other->FUseOwnFont);
    // Visible comes last, so a window it makes is built with every other property in place.
    SetVisible(other->GetVisible());
}

// ---- TxbBars ------------------------------------------------------------------------------------------------

TxbBars::TxbBars(TxbBarManager* manager)
    : vcl::TCollection([](vcl::TCollection* c) -> vcl::TCollectionItem* { return new TxbBar(c); }, manager),
      FBarManager(manager) {
    // The four side docks exist only for a manager with an owner form; FDocks holds them by style
    // from dsLeft on.
    SetPropName("Bars");
    if (!manager || !manager->GetOwnerForm())
        return;
    for (TxbBarDockingStyle style : {dsLeft, dsTop, dsRight, dsBottom})
        FDocks[style - dsLeft] = new TxbDockControl(manager, style);
}

// BeginUpdate comes before Clear, which deletes the bars.
TxbBars::~TxbBars() {
    // The bars go first (hiding their windows), then the docks.
    BeginUpdate();
    Clear();
    for (TxbDockControl*& dock : FDocks) {
        TxbDockControl* d = dock;
        // The slot is emptied before the dock is freed, so anything reading FDocks while it is
        // freed finds null.
        dock = nullptr;
        if (d) {
            // The dock is cut from the manager before it is freed.
            d->SetBarManager(nullptr);
            d->Free();
        }
    }
}

vcl::TPersistent* TxbBars::GetOwner() { return FBarManager; }

// A bar the collection deletes leaves it before its destructor runs, which then no longer finds the manager.
void TxbBars::Notify(vcl::TCollectionItem* item, vcl::TCollectionNotification action) {
    // Only deletions count, and only while the collection has a manager.
    if (action != vcl::cnDeleting || !FBarManager)
        return;
    auto* bar = static_cast<TxbBar*>(item);
    // TellManagerOfEnd runs here, before the bar leaves the collection.
    bar->TellManagerOfEnd(FBarManager);
    if (FBarManager->GetMainMenuBar() == bar)
        FBarManager->SetMainMenuBar(nullptr);
}

// A number is always appended, counting up from 1: for "Bar" with "Bar1" taken, "Bar2" is
// returned.
std::string TxbBars::MakeUniqueName(const std::string& baseName) const {
    for (int32_t n = 1;; ++n) {
        std::string name = baseName + std::to_string(n);
        bool taken = false;
        for (int32_t i = 0; i < GetCount() && !taken; ++i)
            taken = GetItem(i)->GetName() == name;
        if (!taken)
            return name;
    }
}

// Null for dsNone and for a manager without an owner form, whose docks were never made.
TxbDockControl* TxbBars::GetDockControl(TxbBarDockingStyle style) const {
    return style >= dsLeft && style <= dsBottom ? FDocks[style - dsLeft] : nullptr;
}

// Every slot holding the dock is emptied; the dock is not freed here.
void TxbBars::ClearDockControl(TxbDockControl* dock) {
    for (TxbDockControl*& d : FDocks)
        if (d == dock)
            d = nullptr;
}

void TxbBars::DockBarAt(TxbBarDockingStyle style, TxbDockControl* dock, win::TPoint point, TxbBarControl* window) {
    // With no dock given, the collection's dock for the style is used; nothing happens without one
    // or without a window.
    if (!dock)
        dock = GetDockControl(style);
    if (!dock || !window)
        return;
    window->SetDockControl(dock);
    window->SetDockingStyle(dock->GetDockingStyle());
    // The window learns its dock and that dock's style before the dock takes it at the point.
    dock->DockBar(window, point, true);
}

void TxbBars::UndockBar(TxbBarDockingStyle style, TxbDockControl* dock, TxbBarControl* window) {
    // Like DockBarAt, falls back to the collection's dock for the style.
    if (!dock)
        dock = GetDockControl(style);
    if (!dock || !window)
        return;
    dock->UndockBar(window, true);
}

// ---- Property table -----------------------------------------------------------------------------------------

void RegisterBarsTables() {
    vcl::RegisterEnumNames<TxbBarBorderStyle>({"bbsNone", "bbsSingle"});
    using T = TxbBar;
    // A property with Default is stored only when it differs from that value; one with Stored only
    // when its test passes. DockedDockingStyle is stored only without a docked dock control and
    // when not dsTop, DockingStyle only without a dock control and when not floating, and Font
    // only for a bar with its own font.
    vcl::DefineClassProperties<T, vcl::TCollectionItem>()
        .Property("AllowClose", &T::GetAllowClose, &T::SetAllowClose)
        .Default(true)
        .Property("AllowCustomizing", &T::GetAllowCustomizing, &T::SetAllowCustomizing)
        .Default(true)
        .Property("AllowQuickCustomizing", &T::GetAllowQuickCustomizing, &T::SetAllowQuickCustomizing)
        .Default(true)
        .Property("AllowReset", &T::GetAllowReset, &T::SetAllowReset)
        .Default(true)
        .Property("AlphaBlendValue", &T::GetAlphaBlendValue, &T::SetAlphaBlendValue)
        .Default(uint8_t(255))
        .Property("BackgroundBitmap", &T::GetBackgroundBitmap, &T::SetBackgroundBitmap)
        .Stored([](T* b) { return !b->GetBackgroundBitmap()->GetEmpty(); })
        .Property("BorderStyle", &T::GetBorderStyle, &T::SetBorderStyle)
        .Default(bbsSingle)
        .Property("Caption", [](T* b) { return b->GetCaption(); }, &T::SetCaption)
        .Stored([](T* b) { return !b->GetCaption().empty(); })
        .Property("Color", &T::GetColor, &T::SetColor, vcl::ColorIdents())
        .Default(vcl::clDefault)
        .Property("DockControl", &T::GetDockControl, &T::SetDockControl)
        .Stored([](T* b) { return b->GetDockControl() != nullptr; })
        .Property("DockedDockControl", &T::GetDockedDockControl, &T::SetDockedDockControl)
        .Stored([](T* b) { return b->GetDockedDockControl() != nullptr; })
        .Property("DockedDockingStyle", &T::GetDockedDockingStyle, &T::SetDockedDockingStyle)
        .Stored([](T* b) { return !b->GetDockedDockControl() && b->GetDockedDockingStyle() != dsTop; })
        .Property("DockedLeft", &T::GetDockedLeft, &T::SetDockedLeft)
        .Default(0)
        .Property("DockedTop", &T::GetDockedTop, &T::SetDockedTop)
        .Default(0)
        .Property("DockingStyle", &T::GetDockingStyle, &T::SetDockingStyle)
        .Stored([](T* b) { return !b->GetDockControl() && b->GetDockingStyle() != dsNone; })
        .Property("FloatLeft", &T::GetFloatLeft, &T::SetFloatLeft)
        .Default(0)
        .Property("FloatTop", &T::GetFloatTop, &T::SetFloatTop)
        .Default(0)
        .Property("FloatClientWidth", &T::GetFloatClientWidth, &T::SetFloatClientWidth)
        .Default(0)
        .Property("FloatClientHeight", &T::GetFloatClientHeight, &T::SetFloatClientHeight)
        .Default(0)
        .Property("Font", &T::GetFont, &T::SetFont)
        .Stored([](T* b) { return b->GetUseOwnFont(); })
        .Property("Hidden", &T::GetHidden, &T::SetHidden)
        .Default(false)
        .Property("IsMainMenu", &T::GetIsMainMenu, &T::SetIsMainMenu)
        .Default(false)
        .Property("ItemLinks", &T::GetItemLinks, &T::SetItemLinks)
        .Property("MultiLine", &T::GetMultiLine, &T::SetMultiLine)
        .Default(false)
        .Property("Name", [](T* b) { return b->GetName(); }, &T::SetName)
        .Stored([](T* b) { return !b->GetName().empty(); })
        .Property("NotDocking", &T::GetNotDocking, &T::SetNotDocking)
        .Default(TxbBarDockingStyles())
        .Property("OneOnRow", &T::GetOneOnRow, &T::SetOneOnRow)
        .Default(false)
        .Property("RotateWhenVertical", &T::GetRotateWhenVertical, &T::SetRotateWhenVertical)
        .Default(true)
        .Property("Row", &T::GetRow, &T::SetRow)
        .Default(0)
        .Property("ShowMark", &T::GetShowMark, &T::SetShowMark)
        .Default(true)
        .Property("SizeGrip", &T::GetSizeGrip, &T::SetSizeGrip)
        .Default(true)
        .Property("UseOwnFont", &T::GetUseOwnFont, &T::SetUseOwnFont)
        .Default(false)
        .Property("UseRecentItems", &T::GetUseRecentItems, &T::SetUseRecentItems)
        .Default(true)
        .Property("UseRestSpace", &T::GetUseRestSpace, &T::SetUseRestSpace)
        .Default(false)
        .Property("Visible", &T::GetVisible, &T::SetVisible)
        .Default(false)
        .Property("WholeRow", &T::GetWholeRow, &T::SetWholeRow)
        .Default(false);
}

} // namespace bars
