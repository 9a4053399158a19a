/*
 * Implements the base window of bars and menus. It creates item controls from its item links,
 * tracks which control is selected or pressed, and routes keyboard and mouse messages to them.
 * Active windows form a chain whose head is GActiveBarControl; each window remembers the head it
 * displaced and its parent window, and alive watches guard every step after a call that may free a
 * window. Keyboard mode, hover selection, customizing drags and the quick-customization close
 * timer all pass through SetSelectedItemControl, SetActive and DeactivateAll. For painting it
 * builds TxbPaintWindow records that describe the window to the painter, and it computes the joint
 * with the owner rectangle and customizing drop targets.
 */
#include "bars/xbBarControl.h"
#include "bars/xbBarHints.h"
#include "bars/xbBarShadow.h"

#include "bars/xbBarCommon.h"
#include "bars/xbBarDraw.h"
#include "bars/xbBarItem.h"
#include "bars/xbBarItemControl.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarMdi.h"
#include "bars/xbBarToolbar.h"
#include "bars/xbBars.h"
#include "bars/xbDockControl.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/Text.h"
#include "bars/xbBarUtils.h"
#include "lookandfeel/lkClasses.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/win/user/Cursors.h"
#include "platform/win/user/Input.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"
#include "platform/win/user/UserTypes.h"
#include "platform/win/user/WindowStyles.h"
#include "platform/win/user/controls/CommCtrl.h"

#include <algorithm>
#include <utility>

namespace bars {

namespace {
// The head of the active chain: the window most recently activated that is still active. Parents
// are reached through FParentBarControl.
TCustomxbBarControl* GActiveBarControl = nullptr;
// Taken when GActiveBarControl was set: the head may be freed while it is set.
vcl::TAliveWatch GActiveWatch;
// Recorded when the first window of a chain activates, that is, when no head exists yet.
bool GActivatedWhileCustomizing = false;

void SetActiveHead(TCustomxbBarControl* window, vcl::TAliveWatch watch) {
    GActiveBarControl = window;
    GActiveWatch = std::move(watch);
}

// The long part of a hint: what follows its '|', else all of it.
std::string LongHint(const std::string& hint) {
    // For example "Open|Opens a file" gives "Opens a file", and a hint without '|' is returned
    // whole.
    const size_t bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

// The signed macros keep negative coordinates, which a window receives for positions left of or
// above its client area.
win::TPoint PointOf(win::LPARAM lParam) { return {win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)}; }

// The bar window under the cursor, null when another window is there.
TCustomxbBarControl* BarControlUnderCursor(win::TPoint& cursor) {
    // Fills cursor with the screen position as a side effect, so callers can reuse it.
    win::GetCursorPos(&cursor);
    return dynamic_cast<TCustomxbBarControl*>(vcl::TWinControl::FindControl(win::WindowFromPoint(cursor)));
}
} // namespace

namespace {
// A function-local static, so the routine slot exists before any setter runs; an empty slot makes
// ShowCustomizingPopup do nothing.
TxbShowCustomizingPopupProc& CustomizingPopupProc() {
    static TxbShowCustomizingPopupProc proc;
    return proc;
}
} // namespace

void ShowCustomizingPopup(TxbBarManager* manager, TxbBarItemLink* link, TxbBarItemLinks* links,
                          const win::TPoint& screenPoint) {
    // A copy: the routine may install another while it runs.
    if (TxbShowCustomizingPopupProc proc = CustomizingPopupProc())
        proc(manager, link, links, screenPoint);
}

// Installs proc and hands back the previous routine, so a caller can restore it afterwards.
TxbShowCustomizingPopupProc SetShowCustomizingPopupProc(TxbShowCustomizingPopupProc proc) {
    return std::exchange(CustomizingPopupProc(), std::move(proc));
}

namespace {
TxbShowToolbarsPopupProc& ToolbarsPopupProc() {
    static TxbShowToolbarsPopupProc proc;
    return proc;
}
} // namespace

void ShowToolbarsPopup(vcl::TControl* control, TxbBarManager* manager, const win::TPoint& screenPoint) {
    // A copy: the routine may install another while it runs.
    if (TxbShowToolbarsPopupProc proc = ToolbarsPopupProc())
        proc(control, manager, screenPoint);
}

TxbShowToolbarsPopupProc SetShowToolbarsPopupProc(TxbShowToolbarsPopupProc proc) {
    return std::exchange(ToolbarsPopupProc(), std::move(proc));
}

TCustomxbBarControl* GetActiveBarControl() { return GActiveBarControl; }

// Null once the head has been freed, even though GActiveBarControl may still hold its address.
TCustomxbBarControl* GetLiveActiveBarControl() { return GActiveWatch ? GActiveBarControl : nullptr; }

// ---- The close timer of an open quick-customization menu ------------------------------------------------------

namespace {
TCustomxbBarControl* GQuickMenu = nullptr;
vcl::TAliveWatch GQuickMenuWatch;
uintptr_t GQuickMenuTimer = 0;
// The delay in milliseconds passed to SetTimer.
constexpr win::UINT QuickMenuCloseDelay = 400;

// Clears all three globals together, so the timer procedure and the window destructor agree that
// no timer is pending.
void StopQuickMenuTimer() {
    if (GQuickMenuTimer)
        win::KillTimer(nullptr, GQuickMenuTimer);
    GQuickMenuTimer = 0;
    GQuickMenu = nullptr;
    GQuickMenuWatch = {};
}

// The menu closes unless the selection went back to the entry that opened it.
void QuickMenuTimerProc(win::HWND, win::UINT, uintptr_t, win::DWORD) {
    // The globals are read before StopQuickMenuTimer clears them; this makes the timer fire only
    // once.
    TCustomxbBarControl* menu = GQuickMenu;
    const vcl::TAliveWatch menuAlive = GQuickMenuWatch;
    StopQuickMenuTimer();
    if (!menuAlive)
        return;
    TCustomxbBarControl* parent = menu->GetLiveParentBarControl();
    if (!parent)
        return;
    TxbBarItemControl* selected = parent->GetSelectedControl();
    // The parent's selection has come back to the entry whose sub-menu this is, so the menu stays
    // open.
    if (selected && selected->GetSubMenuWindow() == menu)
        return;
    TxbBarItemLinks* links = parent->GetItemLinks();
    // Finds the parent entry that opened this menu and closes it; CloseUp(true) ends the sub-menu.
    for (int32_t i = 0; links && i < links->GetCount(); ++i)
        if (TxbBarItemControl* opener = links->GetItem(i)->GetControl(); opener && opener->GetSubMenuWindow() == menu) {
            opener->CloseUp(true);
            return;
        }
}

// An open quick-customization menu of a window other than changed starts its close timer: the end mark's window
// closes shortly after the selection went to a control outside it, the sub-menu of its "Add or Remove
// Buttons" entry after the selection left that entry.
void StartQuickMenuTimers(TCustomxbBarControl* changed) {
    // Both seam routines must be present. The quick control's own timer starts only when it is
    // shown and is not the window whose selection changed.
    if (const TxbQuickControlSeam& seam = GetQuickControlSeam(); seam.Shown && seam.StartCloseTimer)
        if (TCustomxbBarControl* quick = seam.Shown(); quick && quick != changed)
            seam.StartCloseTimer();
    // Walks the active chain from its head through live parents, and arms the timer only for a
    // quick-customization menu whose parent is the window whose selection changed.
    for (TCustomxbBarControl* w = GetLiveActiveBarControl(); w; w = w->GetLiveParentBarControl())
        if (w != changed && w->IsQuickCustomizingMenu() && w->GetParentBarControl() == changed) {
            StopQuickMenuTimer();
            GQuickMenu = w;
            GQuickMenuWatch = w->AliveWatch();
            // With no window and id 0, SetTimer returns a new id for the callback timer, which
            // StopQuickMenuTimer later passes to KillTimer.
            GQuickMenuTimer = win::SetTimer(nullptr, 0, QuickMenuCloseDelay, QuickMenuTimerProc);
            return;
        }
}
} // namespace

// ---- TCustomxbBarControl -------------------------------------------------------------------------------------

TCustomxbBarControl::TCustomxbBarControl(TxbBarManager* owner) : vcl::TCustomControl(owner), FBarManager(owner) {
    vcl::TControlStyle style = GetControlStyle();
    // The window does not take the capture on presses by default; WMLButtonDown sets the capture
    // itself, and only for pressed buttons and pending customizing drags.
    style.Exclude(vcl::csCaptureMouse);
    // Non-standard styles and customizing paint the whole client area, so no background is erased
    // under them.
    if (owner && (owner->IsNonStandardStyle() || owner->IsCustomizing()))
        style.Include(vcl::csOpaque);
    SetControlStyle(style);
    SetColor(vcl::clBtnFace);
    SetVisible(false);
    SetBounds(100, 100, 50, 30);
    FShadow = std::make_unique<TxbBarShadow>(this);
    FBackgroundCache = std::make_unique<vcl::TBitmap>();
}

TCustomxbBarControl::~TCustomxbBarControl() {
    // A toolbar ends its whole chain, and any other window leaves only itself; then the manager
    // loses every reference to this window and its controls before those controls are destroyed.
    if (IsToolbar())
        DeactivateAll();
    else
        SetActive(false);
    if (FBarManager && FBarManager->GetKeyboardModeBar() == this)
        FBarManager->SetKeyboardModeBar(nullptr);
    if (FBarManager && FBarManager->GetCurrentItemControl() && OwnsItemControl(FBarManager->GetCurrentItemControl()))
        FBarManager->SetCurrentItemControl(nullptr);
    DestroyItemControls();
    if (GQuickMenu == this)
        StopQuickMenuTimer();
    FShadow.reset();
    // The alive token is cleared last, so watches taken by calls above still see the window as
    // alive while it runs them.
    FAliveToken.Clear();
}

void TCustomxbBarControl::SetParentBarControl(TCustomxbBarControl* value) {
    FParentBarControl = value;
    // The watch lets GetLiveParentBarControl return null once the parent is freed, while
    // FParentBarControl keeps the raw address.
    FParentWatch = WatchBarControl(value);
}

void TCustomxbBarControl::SetChildMenu(TCustomxbBarControl* value) {
    FChildMenu = value;
    FChildWatch = WatchBarControl(value);
}

bool TCustomxbBarControl::IsQuickCustomizingMenu() {
    vcl::TPersistent* owner = FItemLinks ? FItemLinks->GetOwner() : nullptr;
    // A quick-customization menu is recognized by the class name of its links' owner.
    return owner && owner->ClassName() == "TxbBarQuickSubItem";
}

void TCustomxbBarControl::DetachFromManager() {
    // SetActive(false) may free this window through keyboard-mode handlers, so the rest runs only
    // if it survived.
    const vcl::TAliveWatch me = AliveWatch();
    SetActive(false);
    if (!me.Alive())
        return;
    DestroyItemControls();
    if (FBarManager && FBarManager->GetKeyboardModeBar() == this)
        FBarManager->SetKeyboardModeBar(nullptr);
    FItemLinks = nullptr;
    FBarManager = nullptr;
}

const TxbBarItemControlPainter* TCustomxbBarControl::GetPainter() const {
    return FBarManager ? FBarManager->GetPainter() : nullptr;
}

void TCustomxbBarControl::CreateItemControls() {
    if (!FItemLinks)
        return;
    for (int32_t i = 0; i < FItemLinks->GetVisibleItemCount(); ++i)
        FItemLinks->GetVisibleItem(i)->CreateControl();
}

void TCustomxbBarControl::DestroyItemControls() {
    if (!FItemLinks)
        return;
    // The flag is saved and restored so that nested calls keep it set. While it is set,
    // SelectionChanged and WMMouseMove do nothing.
    const bool destroying = FDestroyingControls;
    FDestroyingControls = true;
    for (int32_t i = 0; i < FItemLinks->GetCount(); ++i)
        FItemLinks->GetItem(i)->DestroyControl();
    FDestroyingControls = destroying;
    // Both references would point to destroyed controls, so they are cleared together with the
    // controls.
    FSelectedControl = nullptr;
    FPressedControl = nullptr;
}

void TCustomxbBarControl::CalcMetrics() {
    win::HDC dc = win::GetDC(nullptr);
    win::HGDIOBJ old = nullptr;
    if (win::HFONT font = GetFont())
        old = win::SelectObject(dc, win::ToGdiObj(font));
    win::SIZE zero{};
    win::GetTextExtentPoint32(dc, "0", 1, &zero);
    // The row height is the height of "0" plus 6, and the separator is a fifth of that, at least
    // 4; for example a height of 13 gives a row of 19 and a separator of 4, and 24 gives 30 and 6.
    FTextRowHeight = zero.cy + 6;
    FSeparatorSize = std::max(FTextRowHeight / 5, 4);
    if (const TxbBarItemControlPainter* painter = GetPainter()) {
        FMenuRowHeight = painter->CalcMenuRowHeight(zero.cy);
        FComboButtonWidth = painter->GetComboButtonWidth(dc, zero.cx);
    }
    if (old)
        win::SelectObject(dc, old);
    win::ReleaseDC(nullptr, dc);
}

bool TCustomxbBarControl::CanCustomize() { return FBarManager && FBarManager->GetDesigning(); }

bool TCustomxbBarControl::UsesFlatSelection() {
    const TxbBarItemControlPainter* painter = GetPainter();
    return painter && painter->UsesFlatSelection();
}

win::HBRUSH TCustomxbBarControl::GetBackgroundBrush() {
    const TxbBarItemControlPainter* painter = GetPainter();
    // The brush is stored in FBackgroundBrush, the same field SetBkBrush writes, so the latest
    // answer of the painter stays there.
    FBackgroundBrush = painter ? painter->GetBackgroundBrush(MakePaintWindow(painter))
                               : win::GetSysColorBrush(win::COLOR_BTNFACE);
    return FBackgroundBrush;
}

win::HBRUSH TCustomxbBarControl::GetSecondaryBrush() {
    const TxbBarItemControlPainter* painter = GetPainter();
    return painter ? painter->GetSecondaryBrush(MakePaintWindow(painter))
                   : win::GetSysColorBrush(win::COLOR_BTNSHADOW);
}

win::HBRUSH TCustomxbBarControl::GetFaceBrush() {
    const TxbBarItemControlPainter* painter = GetPainter();
    return painter ? painter->GetFaceBrush(MakePaintWindow(painter))
                   : win::GetSysColorBrush(win::COLOR_BTNFACE);
}

win::HBRUSH TCustomxbBarControl::GetSelectionBrush() {
    const TxbBarItemControlPainter* painter = GetPainter();
    return painter ? painter->GetSelectionBrush(MakePaintWindow(painter))
                   : win::GetSysColorBrush(win::COLOR_HIGHLIGHT);
}

win::HFONT TCustomxbBarControl::GetFont() { return FBarManager ? FBarManager->GetFontHandle() : nullptr; }

bool TCustomxbBarControl::IsCustomizing() { return FBarManager && FBarManager->IsCustomizing(); }

bool TCustomxbBarControl::IsParentOf(TCustomxbBarControl* window) {
    // Follows the raw parent links from window upward, so it is also true when window is this
    // window itself.
    for (TCustomxbBarControl* w = window; w; w = w->FParentBarControl)
        if (w == this)
            return true;
    return false;
}

bool TCustomxbBarControl::IgnoresMouseMove(const win::TPoint& screenPoint) {
    // While customizing every move is ignored. Otherwise a move is ignored when it reports the
    // screen point already recorded in FLastCursorPoint.
    return IsCustomizing() || (screenPoint.X == FLastCursorPoint.X && screenPoint.Y == FLastCursorPoint.Y);
}

void TCustomxbBarControl::RepaintItemControl(TxbBarItemControl* control) {
    // Windows that draw their items repaint them; the base only takes the painter's brush again.
    GetBackgroundBrush();
}

void TCustomxbBarControl::SelectionChanged(TxbBarItemControl* oldControl) {
    const vcl::TAliveWatch me = AliveWatch();
    if (FDestroyingControls)
        return;
    // FPaintingItem is set for the repaints and restored afterwards, but not written once the
    // window is gone.
    const bool painting = FPaintingItem;
    FPaintingItem = true;
    // The old control is repainted only while this window still owns it and its item is not being
    // destroyed.
    if (oldControl && OwnsItemControl(oldControl) && !(oldControl->GetItem() && oldControl->GetItem()->IsDestroying()))
        RepaintItemControl(oldControl);
    if (me.Alive() && FSelectedControl)
        RepaintItemControl(FSelectedControl);
    if (me.Alive())
        FPaintingItem = painting;
}

void TCustomxbBarControl::SelectItemControl(TxbBarItemControl* control) {
    const vcl::TAliveWatch me = AliveWatch();
    if (control == FSelectedControl)
        return;
    // Selecting by key or code closes an open drop-down fully before the selection moves.
    if (FSelectedControl && FSelectedControl->GetDroppedDown()) {
        FSelectedControl->CloseUp(true);
        if (!me.Alive())
            return;
    }
    if (control) {
        // The new control counts as selected by key, which later decides where
        // SetSelectedItemControl reads the pointer position from.
        control->SetOpenedByMouse(false);
        control->SetSelectedByMouse(false);
    }
    SetSelectedItemControl(control);
}

void TCustomxbBarControl::SelectItemControlByMouse(TxbBarItemControl* control) {
    const vcl::TAliveWatch me = AliveWatch();
    if (!HandleAllocated() || control == FSelectedControl)
        return;
    // A window item with its own drop-down open keeps the selection, so hovering elsewhere does
    // not take it away.
    if (FSelectedControl && FSelectedControl->GetHasWindow() && FSelectedControl->GetDroppedDown())
        return;
    if (FSelectedControl && FSelectedControl->GetDroppedDown()) {
        FSelectedControl->CloseUp(false);
        if (!me.Alive())
            return;
    }
    if (control)
        control->SetSelectedByMouse(true);
    SetSelectedItemControl(control);
    if (!me.Alive() || !FSelectedControl)
        return;
    if (FSelectedControl->OpensSubMenu())
        FSelectedControl->SetOpenedByMouse(true);
    // Hovering opens what the new control drops down; the argument false is the opposite of the
    // one SelectItemControl passes to CloseUp.
    FSelectedControl->DropDown(false);
}

void TCustomxbBarControl::SetSelectedItemControl(TxbBarItemControl* control) {
    const vcl::TAliveWatch me = AliveWatch();
    if (control == FSelectedControl)
        return;
    TxbBarItemControl* old = FSelectedControl;
    // Quick menus start their close timers while the old selection is still in place, before
    // FSelectedControl changes.
    StartQuickMenuTimers(this);
    FSelectedControl = control;
    if (FBarManager) {
        // While customizing, the manager tracks the selection itself, and that call may free this
        // window.
        if (IsCustomizing()) {
            FBarManager->SetSelectedItemControl(control);
            if (!me.Alive())
                return;
        } else if (control || FBarManager->GetCurrentItemControl() == old) {
            // A window letting its selection go (the pointer left it) leaves another window's current control
            // alone: the pointer may already have selected one there.
            FBarManager->SetCurrentItemControl(control);
        }
    }
    SelectionChanged(old);
    if (!me.Alive())
        return;
    // Where the pointer is as the selection changes: a move to that point afterwards is none, and leaves the
    // selection alone. A hover keeps the point of the input it came from; a selection made otherwise (a key,
    // a menu opened by one, a click) asks the screen where the pointer rests. The desktop sends no motion
    // while the pointer crosses what is not the program's (the frame a window manager drags a window by,
    // another program), so the last input seen may lie far from it, and the motion the desktop sends at that
    // same point once a window appears or vanishes under the pointer would pass for a move.
    if (!FSelectedControl || FSelectedControl->GetSelectedByMouse())
        win::GetCursorPos(&FLastCursorPoint);
    else
        win::GetScreenCursorPos(&FLastCursorPoint);
    if (!FSelectedControl)
        win::SetCursor(win::LoadCursor(nullptr, win::IDC_ARROW));
    // The hint follows the selection: a new control asks for its own, none hides it and opens the short
    // window in which the next control's hint shows at once. A toolbar whose hot end mark took over from
    // its buttons keeps the mark's hint.
    if (FBarManager && !(IsToolbar() && !FSelectedControl && FMarkState == 1)) {
        FBarManager->UpdateHint(true);
        if (!me.Alive())
            return;
    }
    std::string hint;
    if (FSelectedControl &&
        (FSelectedControl->GetEnabled() || (FBarManager && FBarManager->GetShowHintForDisabledItems())))
        hint = LongHint(FSelectedControl->GetHint());
    SetHint(hint);
    // A popup menu's chain shows its selection's hint in the application (a status line follows it).
    if (TCustomxbBarControl* root = GetRootBarControl(); root && root->ShowsApplicationHint())
        vcl::Application->SetHint(hint);
}

bool TCustomxbBarControl::PassKeyToSelected(uint16_t& key) {
    if (!FSelectedControl || !FSelectedControl->GetEnabled() || !FSelectedControl->HandlesKey(key))
        return false;
    FSelectedControl->KeyDown(key);
    return true;
}

win::TRect TCustomxbBarControl::GetItemRect(TxbBarItemControl* control) const {
    return control && control->GetLink() ? control->GetLink()->ItemRect : win::TRect{};
}

win::TRect TCustomxbBarControl::GetItemScreenRect(TxbBarItemControl* control) {
    win::TRect r = GetItemRect(control);
    if (HandleAllocated()) {
        win::TPoint origin{0, 0};
        win::ClientToScreen(GetHandle(), &origin);
        r.Left += origin.X;
        r.Right += origin.X;
        r.Top += origin.Y;
        r.Bottom += origin.Y;
    }
    return r;
}

TxbBarItemControl* TCustomxbBarControl::GetItemControlAtPos(const win::TPoint& p) const {
    if (!FItemLinks)
        return nullptr;
    for (int32_t i = 0; i < FItemLinks->GetShownItemCount(); ++i) {
        TxbBarItemLink* link = FItemLinks->GetShownItem(i);
        const win::TRect& r = link->ItemRect;
        if (link->GetControl() && win::Contains(r, p))
            return link->GetControl();
    }
    return nullptr;
}

bool TCustomxbBarControl::OwnsItemControl(TxbBarItemControl* control) const {
    if (!control || !FItemLinks)
        return false;
    for (int32_t i = 0; i < FItemLinks->GetCount(); ++i)
        if (FItemLinks->GetItem(i)->GetControl() == control)
            return true;
    return false;
}

void TCustomxbBarControl::SetActive(bool value) {
    const vcl::TAliveWatch me = AliveWatch();
    // An opening menu or keyboard mode takes the hint away, and so does the end of either.
    HideBarHintWindow();
    // The hint is hidden even when the state does not change.
    if (value == FActive)
        return;
    if (value) {
        // The first window of a chain notes whether customizing was on when the chain began.
        if (!GActiveBarControl)
            GActivatedWhileCustomizing = IsCustomizing();
        // Activating pushes this window onto the chain: if menu bar A is the head and sub-menu B
        // activates, B becomes the head and keeps A in FPrevActive.
        FPrevActive = GActiveBarControl;
        FPrevActiveWatch = GActiveWatch;
        SetActiveHead(this, me);
        FActive = true;
        if (!IsCustomizing() && FItemLinks)
            FItemLinks->UpdateItemActions();
        return;
    }
    if (IsCustomizing())
        FSelectedControl = nullptr;
    else
        SelectItemControl(nullptr);
    FActive = false;
    // Deactivating the head restores the one it displaced, so in the example the head goes back to
    // A; a window that is not the head leaves the head as it is.
    if (GActiveBarControl == this)
        SetActiveHead(FPrevActive, FPrevActiveWatch);
    FPrevActive = nullptr;
    FPrevActiveWatch = {};
    // A restored head that has since been freed or deactivated does not stay as the head, and the
    // chain becomes empty.
    if (GActiveBarControl && (!GActiveWatch || !GActiveBarControl->FActive))
        SetActiveHead(nullptr, {});
    if (me.Alive())
        LeaveKeyboardMode();
}

void TCustomxbBarControl::DeactivateAll() {
    const vcl::TAliveWatch me = AliveWatch();
    // The parent and its watch are read first, because leaving keyboard mode or deactivating may
    // free this window and its fields with it.
    TCustomxbBarControl* parent = FParentBarControl;
    const vcl::TAliveWatch parentAlive = FParentWatch;
    LeaveKeyboardMode();
    if (!me.Alive())
        return;
    SetActive(false);
    // The walk goes up the chain one parent at a time until a window has no live parent.
    if (me.Alive() && parent && parentAlive.Alive())
        parent->DeactivateAll();
}

void TCustomxbBarControl::CreateWnd() {
    // The font and the metrics derived from it need the window handle, so they follow the base
    // creation.
    vcl::TCustomControl::CreateWnd();
    UpdateFont();
    CalcMetrics();
}

void TCustomxbBarControl::CreateWindowHandle(const vcl::TCreateParams& params) {
    vcl::TCustomControl::CreateWindowHandle(params);
    // Item controls are created only once a handle exists; DestroyWindowHandle removes them again.
    CreateItemControls();
    UpdateAlphaBlend();
}

void TCustomxbBarControl::DestroyWindowHandle() {
    // Each control is refreshed before the controls are destroyed with the handle.
    if (FItemLinks)
        for (int32_t i = 0; i < FItemLinks->GetCount(); ++i)
            if (TxbBarItemControl* control = FItemLinks->GetItem(i)->GetControl())
                control->Refresh();
    DestroyItemControls();
    vcl::TCustomControl::DestroyWindowHandle();
}

void TCustomxbBarControl::WndProc(vcl::TMessage& message) {
    const vcl::TAliveWatch me = AliveWatch();
    switch (message.Msg) {
    case win::WM_MOUSEACTIVATE:
        // A bar window never takes the activation from its form.
        message.Result = win::MA_NOACTIVATE;
        return;
    case win::WM_ERASEBKGND:
        message.Result = 1;
        return;
    case win::WM_KEYDOWN: WMKeyDown(message); return;
    case win::WM_CTLCOLOREDIT:
    case win::WM_CTLCOLORSTATIC: WMCtlColor(message); return;
    case win::WM_KILLFOCUS:
        vcl::TCustomControl::WndProc(message);
        // A WParam of 0 means the focus went to no window of this application, which ends the
        // whole chain.
        if (message.WParam == 0 && me.Alive())
            DeactivateAll();
        return;
    case win::WM_NCACTIVATE:
        // The owner form keeps its active caption; the window itself always looks active.
        if (message.WParam && !IsCustomizing() && HandleAllocated())
            if (win::HWND parent = win::GetParent(GetHandle()))
                win::SendMessage(parent, win::WM_NCACTIVATE, 1, 0);
        // Passing on 1 makes the default handling draw the window as active.
        message.WParam = 1;
        break;
    case win::WM_SETFOCUS: WMSetFocus(message); return;
    case win::WM_COMMAND:
        // An EN_CHANGE from an item's edit window is sent back to that window, so the edit handles
        // its own change.
        if (win::HIWORD(win::DWORD(message.WParam)) == win::EN_CHANGE && message.LParam) {
            message.Result = win::SendMessage(reinterpret_cast<win::HWND>(message.LParam), win::WM_COMMAND,
                                              message.WParam, message.LParam);
            return;
        }
        break;
    // A message posted to this window to rebuild it later, outside the handler that asked for the
    // rebuild.
    case win::WM_USER + 1: Rebuild(); return;
    case win::WM_DESTROY:
        // The default handling still runs after WindowDestroying.
        WindowDestroying();
        break;
    case win::WM_NCHITTEST:
        vcl::TCustomControl::WndProc(message);
        // When the pointer is over the frame rather than the client area, mouse-leave tracking
        // stops.
        if (IsNonClientHit(int32_t(message.Result)))
            TrackMouseLeave(false);
        return;
    case win::WM_CAPTURECHANGED: WMCaptureChanged(message); return;
    case win::WM_WINDOWPOSCHANGED: WMWindowPosChanged(message); return;
    default: break;
    }
    // While a chain is active, mouse messages for windows outside it are dropped, so only the open
    // menus respond.
    if (DropsMouseMessage(message.Msg))
        return;
    switch (message.Msg) {
    case win::WM_LBUTTONDOWN: WMLButtonDown(message); return;
    case win::WM_LBUTTONUP: WMLButtonUp(message); return;
    case win::WM_LBUTTONDBLCLK: WMLButtonDblClk(message); return;
    case win::WM_MOUSEMOVE: WMMouseMove(message); return;
    case win::WM_MOUSELEAVE: WMMouseLeave(message); return;
    case win::WM_RBUTTONDOWN: WMRButtonDown(message); return;
    default: break;
    }
    vcl::TCustomControl::WndProc(message);
}

// The keys of the keyboard mode (while a bar window is active).
void TCustomxbBarControl::WMKeyDown(vcl::TMessage& message) {
    const vcl::TAliveWatch me = AliveWatch();
    // Key handling applies only while some bar window is active.
    if (!GActiveBarControl)
        return;
    uint16_t key = uint16_t(message.WParam);
    HandleKeyDown(key);
    // Handlers may change the key, with 0 meaning it was used, and the result is written back for
    // the default handling.
    if (me.Alive())
        message.WParam = key;
}

// The edit and static windows of items draw in the window colours.
void TCustomxbBarControl::WMCtlColor(vcl::TMessage& message) {
    win::HDC dc = reinterpret_cast<win::HDC>(message.WParam);
    win::SetTextColor(dc, win::GetSysColor(win::COLOR_WINDOWTEXT));
    win::SetBkColor(dc, win::GetSysColor(win::COLOR_WINDOW));
    message.Result = reinterpret_cast<win::LRESULT>(win::GetSysColorBrush(win::COLOR_WINDOW));
}

// The window goes (the control may stay): the shadow hides, and the mark and the items' looks are reset.
void TCustomxbBarControl::WindowDestroying() {
    if (FShadow)
        FShadow->SetShown(false);
    // A window destroyed with its control skips the refreshes, which would touch controls being
    // torn down.
    if (GetComponentState().Contains(vcl::csDestroying))
        return;
    TrackMouseLeave(false);
    SetMarkState(0);
    if (FItemLinks)
        for (int32_t i = 0; i < FItemLinks->GetCount(); ++i)
            if (TxbBarItemControl* control = FItemLinks->GetItem(i)->GetControl())
                control->Refresh();
}

// A lost capture ends a pending item drag and a press.
void TCustomxbBarControl::WMCaptureChanged(vcl::TMessage& message) {
    vcl::TCustomControl::WndProc(message);
    if (FDragPending) {
        FDragPending = false;
        if (FBarManager)
            FBarManager->SetDragCandidates(nullptr, nullptr);
    }
    FPressedControl = nullptr;
}

// A moved or sized window takes its shadow along and draws its background anew.
void TCustomxbBarControl::WMWindowPosChanged(vcl::TMessage& message) {
    vcl::TCustomControl::WndProc(message);
    const auto* pos = reinterpret_cast<const win::WINDOWPOS*>(message.LParam);
    // The window counts as placed unless both SWP_NOSIZE and SWP_NOMOVE are set; a change only in
    // z-order therefore keeps the shadow strips and the cached background.
    const bool placed =
        pos && (pos->flags & (win::SWP_NOSIZE | win::SWP_NOMOVE)) != (win::SWP_NOSIZE | win::SWP_NOMOVE);
    UpdateShadow(placed);
    if (placed)
        ClearBackgroundCache();
}

void TCustomxbBarControl::HandleKeyDown(uint16_t& key) {
    const vcl::TAliveWatch me = AliveWatch();
    // The keys are tried in order: navigation, then mnemonics. Beyond these, only toolbars pass
    // keys to the selected control and handle Enter, Up, Down and Escape.
    if (HandleNavigationKey(key) || !me.Alive() || key == 0)
        return;
    if (HandleMnemonicKey(key) || !me.Alive() || !IsToolbar())
        return;
    if (PassKeyToSelected(key) || !me.Alive())
        return;
    TxbBarItemControl* selected = FSelectedControl;
    switch (key) {
    case win::VK_RETURN:
    case win::VK_UP:
    case win::VK_DOWN:
        // Enter activates the selection; Up and Down open a selected sub item's menu.
        if (selected && (key == win::VK_RETURN || (selected->OpensSubMenu() && selected->GetEnabled()))) {
            // Zeroing the key marks it as used before Activate runs.
            key = 0;
            selected->Activate(false);
        }
        break;
    case win::VK_ESCAPE:
        key = 0;
        DeactivateAll();
        break;
    default: break;
    }
}

bool TCustomxbBarControl::HandleNavigationKey(uint16_t& key) {
    const vcl::TAliveWatch me = AliveWatch();
    // A vertical toolbar turns the arrows: Left and Up swap, Right and Down swap.
    if (IsToolbar() && (FDockingStyle == dsLeft || FDockingStyle == dsRight)) {
        switch (key) {
        case win::VK_LEFT: key = win::VK_UP; break;
        case win::VK_UP: key = win::VK_LEFT; break;
        case win::VK_RIGHT: key = win::VK_DOWN; break;
        case win::VK_DOWN: key = win::VK_RIGHT; break;
        default: break;
        }
    }
    if (!FItemLinks)
        return false;
    // A negative GetKeyState value means the key is down.
    const bool shift = win::GetKeyState(win::VK_SHIFT) < 0;
    const bool control = win::GetKeyState(win::VK_CONTROL) < 0;
    // Ctrl+Tab moves to the next toolbar and Ctrl+Shift+Tab to the previous one.
    if (key == win::VK_TAB && control) {
        SwitchToolbar(!shift);
        return true;
    }
    // Menus step with Up and Down and toolbars with Left and Right; after the swap above, Down on
    // a left-docked toolbar arrives as Right and steps to the next link.
    const bool previousKey = IsMenu() ? key == win::VK_UP : key == win::VK_LEFT;
    const bool nextKey = IsMenu() ? key == win::VK_DOWN : key == win::VK_RIGHT;
    TxbBarItemLink* current = FSelectedControl ? FSelectedControl->GetLink() : nullptr;
    TxbBarItemLink* target = nullptr;
    if (key == win::VK_HOME)
        target = FItemLinks->GetFirstSelectableLink();
    else if (key == win::VK_END)
        target = FItemLinks->GetLastSelectableLink();
    else if (previousKey || (key == win::VK_TAB && shift))
        target = current ? FItemLinks->GetPrevSelectableLink(current) : FItemLinks->GetFirstSelectableLink();
    else if (nextKey || key == win::VK_TAB)
        target = current ? FItemLinks->GetNextSelectableLink(current) : FItemLinks->GetFirstSelectableLink();
    else if (key == win::VK_MENU || (key == win::VK_F10 && FBarManager && FBarManager->GetUseF10ForMenu())) {
        // Alt, and F10 when the manager allows it, leave keyboard mode.
        key = 0;
        DeactivateAll();
        return true;
    } else
        return false;
    TxbBarItemControl* selected = target ? target->GetControl() : nullptr;
    // A recognised key with no control to go to is still reported as handled.
    if (!selected)
        return true;
    SelectItemControl(selected);
    // Tab enters an edit item at once.
    if (key == win::VK_TAB && me.Alive() && FSelectedControl == selected && selected->GetHasWindow())
        selected->Activate(false);
    return true;
}

bool TCustomxbBarControl::HandleMnemonicKey(uint16_t key) {
    const vcl::TAliveWatch me = AliveWatch();
    // MapVirtualKey with mode 2 gives the character of the key, so only keys that type a letter or
    // a digit count as mnemonics.
    const win::UINT ch = win::MapVirtualKey(key, 2);
    if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) || !FItemLinks)
        return false;
    vcl::TShiftState shift;
    if (win::GetKeyState(win::VK_SHIFT) < 0)
        shift.Include(vcl::ssShift);
    if (win::GetKeyState(win::VK_CONTROL) < 0)
        shift.Include(vcl::ssCtrl);
    TxbBarItemLink* current = FSelectedControl ? FSelectedControl->GetLink() : nullptr;
    TxbBarItemLink* found = FItemLinks->FindAccelLink(key, shift, current);
    // A letter that no enabled entry carries is still taken, so it goes no further.
    if (!found || !found->GetItem() || !found->GetItem()->GetEnabled())
        return true;
    // Are there others carrying the letter, and is one of them hidden as rarely used?
    bool several = false;
    bool hidden = found->GetShownIndex() < 0;
    // FindAccelLink is asked again from each hit and the loop ends when the search returns to
    // found, so every other carrier of the letter is seen once.
    for (TxbBarItemLink* next = FItemLinks->FindAccelLink(key, shift, found); next && next != found;
         next = FItemLinks->FindAccelLink(key, shift, next)) {
        several = true;
        if (next->GetShownIndex() < 0) {
            hidden = true;
            break;
        }
    }
    // In a non-standard-style menu where a carrier of the letter is hidden, mark state 2 is set
    // when several entries carry the letter or the found control leaves menus open on click.
    if (IsMenu() && FBarManager && FBarManager->IsNonStandardStyle() && hidden) {
        TxbBarItemControl* control = found->GetControl();
        if (several || (control && !control->ClosesMenusOnClick())) {
            SetMarkState(2);
            if (!me.Alive())
                return true;
        }
    }
    // The found entry is selected before a unique carrier is run by a posted Enter.
    if (TxbBarItemControl* control = found->GetControl())
        SelectItemControl(control);
    // The only one carrying the letter runs at once.
    if (!several && me.Alive() && HandleAllocated())
        win::SendMessage(GetHandle(), win::WM_KEYDOWN, win::VK_RETURN, 0);
    return true;
}

void TCustomxbBarControl::SwitchToolbar(bool forward) {
    auto* root = dynamic_cast<TxbBarControl*>(GetRootBarControl());
    TxbBar* bar = root ? root->GetBar() : nullptr;
    TxbBars* bars = bar ? bar->GetBars() : nullptr;
    if (!bars)
        return;
    const int32_t count = bars->GetCount();
    const int32_t start = bar->GetIndex();
    for (int32_t step = 1; step < count; ++step) {
        // The index wraps in both directions: with 4 bars, starting at 0 and stepping back by 1,
        // (-1 % 4 + 4) % 4 gives 3.
        TxbBar* other = bars->GetItem(((start + (forward ? step : -step)) % count + count) % count);
        TxbBarControl* window = other->GetControl();
        // Bars without a window, or without a selectable control, are passed over.
        if (!window || !window->HandleAllocated() || !window->GetItemLinks())
            continue;
        TxbBarItemLink* link = window->GetItemLinks()->GetFirstSelectableLink();
        if (!link || !link->GetControl())
            continue;
        const vcl::TAliveWatch windowAlive = window->AliveWatch();
        // The chain currently active ends before the new toolbar enters keyboard mode, and the new
        // one's watch shows whether that also freed it.
        if (TCustomxbBarControl* head = GActiveBarControl)
            head->DeactivateAll();
        if (windowAlive.Alive())
            window->EnterKeyboardMode(link->GetControl());
        return;
    }
}

void TCustomxbBarControl::EnterKeyboardMode(TxbBarItemControl* control) {
    const vcl::TAliveWatch me = AliveWatch();
    win::TPoint cursor{};
    // Another bar window under the pointer stops tracking it, so its hover ends while the keys are
    // in use.
    if (TCustomxbBarControl* under = BarControlUnderCursor(cursor); under && under != this)
        under->TrackMouseLeave(false);
    vcl::TCustomForm* form = FBarManager ? FBarManager->GetOwnerForm() : nullptr;
    // Mouse modes of the form, such as a capture, end before keyboard mode begins.
    if (form)
        form->SendCancelMode(nullptr);
    // The focus is saved here and given back in LeaveKeyboardMode.
    FSavedFocus = win::GetFocus();
    // The form is raised without being activated, so its bars are above other windows while keys
    // drive them.
    if (!IsCustomizing() && form && form->HandleAllocated())
        win::SetWindowPos(form->GetHandle(), win::HWND_TOP, 0, 0, 0, 0,
                          win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
    // The keys start on the first entry: an MDI child's icon in front of it is passed over.
    if (!control && FItemLinks) {
        TxbBarItemLink* link = FItemLinks->GetFirstSelectableLink();
        // A system-menu entry first in line is skipped once; if the next entry is also one, no
        // control is selected.
        if (link && IsSystemMenuItemControl(link->GetControl()))
            link = FItemLinks->GetNextSelectableLink(link);
        if (link && !IsSystemMenuItemControl(link->GetControl()))
            control = link->GetControl();
    }
    SelectItemControl(control);
    if (!me.Alive())
        return;
    // The selection is made before activating, and the manager registers this window as the
    // keyboard-mode bar last.
    SetActive(true);
    if (FBarManager)
        FBarManager->SetKeyboardModeBar(this);
}

void TCustomxbBarControl::LeaveKeyboardMode() {
    const vcl::TAliveWatch me = AliveWatch();
    // Only the registered keyboard-mode bar leaves the mode.
    if (!FBarManager || FBarManager->GetKeyboardModeBar() != this)
        return;
    // Unregistering first makes re-entrant calls from SetActive(false) return at the check above.
    FBarManager->SetKeyboardModeBar(nullptr);
    // The steps at the end use this copy rather than FBarManager.
    TxbBarManager* manager = FBarManager;
    SelectItemControl(nullptr);
    if (!me.Alive())
        return;
    SetActive(false);
    if (!me.Alive())
        return;
    // Hover tracking resumes where the cursor is.
    win::TPoint cursor{};
    if (TCustomxbBarControl* under = BarControlUnderCursor(cursor); under && under->HandleAllocated()) {
        // Resetting the recorded point makes the posted move differ from the last point, so
        // IgnoresMouseMove lets it through.
        under->ResetLastCursorPoint();
        win::TPoint p = cursor;
        win::ScreenToClient(under->GetHandle(), &p);
        win::PostMessage(under->GetHandle(), win::WM_MOUSEMOVE, 0, win::MAKELPARAM(p.X, p.Y));
    }
    const win::HWND saved = FSavedFocus;
    FSavedFocus = nullptr;
    // A form on its way out takes no focus back.
    vcl::TComponent* owner = manager->GetOwner();
    if (owner && owner->GetComponentState().Contains(vcl::csDestroying))
        return;
    vcl::TCustomForm* form = manager->GetOwnerForm();
    // The focus goes back only when the application and the owner form are active and the saved
    // window is still visible.
    if (saved && vcl::Application->GetActive() && form && form->GetActive() && win::IsWindowVisible(saved))
        win::SetFocus(saved);
}

void TCustomxbBarControl::WMSetFocus(vcl::TMessage& message) {
    // Only an edit item's window takes the focus through a bar window; anything else hands it on.
    if (FSelectedControl && FSelectedControl->GetHasWindow()) {
        vcl::TCustomControl::WndProc(message);
        return;
    }
    vcl::TCustomForm* form = FBarManager ? FBarManager->GetOwnerForm() : nullptr;
    if (form && form->GetVisible() && form->HandleAllocated())
        win::SetFocus(form->GetHandle());
    else if (HandleAllocated())
        if (win::HWND next = win::GetWindow(GetHandle(), win::GW_HWNDNEXT))
            win::SetFocus(next);
}

// ---- Mouse ---------------------------------------------------------------------------------------------------

void TCustomxbBarControl::WMLButtonDown(vcl::TMessage& message) {
    const vcl::TAliveWatch me = AliveWatch();
    vcl::TCustomControl::WndProc(message);
    // A press skipped after a menu closed, or one on a window with no shown entries, does nothing
    // more.
    if (!me.Alive() || FSkipNextButtonUp || !FItemLinks || FItemLinks->GetShownItemCount() == 0)
        return;
    const win::TPoint p = PointOf(message.LParam);
    TxbBarItemControl* control = GetItemControlAtPos(p);
    if (IsCustomizing()) {
        // While customizing, controls that do not belong to the manager are not selected or
        // dragged.
        if (control && !control->BelongsToManager())
            return;
        if (control || !win::Contains(GetClientRect(), p)) {
            // A second press on the selected control opens its drop-down, or closes it when it is
            // open.
            if (FSelectedControl && FSelectedControl == control) {
                if (control->GetDroppedDown())
                    control->CloseUp(true);
                else
                    control->DropDown(true);
                if (!me.Alive())
                    return;
            }
            if (FBarManager)
                FBarManager->SetSelectedItemControl(control);
            Invalidate();
        }
        SelectItemControlByMouse(control);
        // A press on an owned control records the point and the candidates and takes the capture;
        // the drag starts once WMMouseMove sees the pointer leave the drag box.
        if (control && me.Alive() && OwnsItemControl(control) && HandleAllocated()) {
            FPressPoint = p;
            if (FBarManager)
                FBarManager->SetDragCandidates(control->GetItem(), control->GetLink());
            FDragPending = true;
            win::SetCapture(GetHandle());
        }
        return;
    }
    // Outside customizing, only enabled and usable controls react to presses.
    if (!control || !control->GetEnabled() || !control->IsUsable())
        return;
    SelectItemControl(control);
    if (!me.Alive() || FSelectedControl != control)
        return;
    lookandfeel::TlkObjectLinkScope alive(control);
    // The pressed-by-mouse flag is set only for Enter, which may free the control, so it is
    // cleared only while the control still exists and is owned.
    control->SetPressedByMouse(true);
    if (control->OpensSubMenu())
        control->SetOpenedByMouse(true);
    control->Enter(true);
    if (!me.Alive())
        return;
    if (alive.Alive() && OwnsItemControl(control))
        control->SetPressedByMouse(false);
    // A clickable toolbar button becomes pressed: the capture keeps its button-up here, and
    // WMMouseMove repaints it as the pointer moves on or off.
    if (IsToolbar() && FSelectedControl && FSelectedControl->IsClickEnabled() && HandleAllocated()) {
        FPressedControl = FSelectedControl;
        FPressedControlHot = true;
        win::SetCapture(GetHandle());
        FPressedControl->Repaint();
        if (!me.Alive())
            return;
    }
    // A press on a window item beside its edit part still reaches its edit window.
    if (FSelectedControl == control && control->GetHasWindow() && !win::Contains(control->GetEditRect(), p))
        control->PassMouseMessage(win::WM_LBUTTONDOWN, message.WParam, p);
}

void TCustomxbBarControl::WMLButtonUp(vcl::TMessage& message) {
    const vcl::TAliveWatch me = AliveWatch();
    vcl::TCustomControl::WndProc(message);
    if (!me.Alive())
        return;
    // This button-up belongs to a press that was skipped, and only clears the flag.
    if (FSkipNextButtonUp) {
        FSkipNextButtonUp = false;
        return;
    }
    // A drag candidate released without moving far enough: no drag, only the capture goes.
    if (FDragPending) {
        FDragPending = false;
        win::ReleaseCapture();
        return;
    }
    // The capture taken for a pressed button is released.
    const bool hadPressed = FPressedControl != nullptr;
    if (hadPressed && HandleAllocated() && win::GetCapture() == GetHandle())
        win::ReleaseCapture();
    if (!me.Alive())
        return;
    const win::TPoint p = PointOf(message.LParam);
    // A click counts only inside the client area of an active window outside customizing.
    if (win::Contains(GetClientRect(), p) && FActive && !IsCustomizing()) {
        TxbBarItemControl* control = GetItemControlAtPos(p);
        if (control && control->IsUsable()) {
            if (control->GetEnabled() && control == FSelectedControl) {
                lookandfeel::TlkObjectLinkScope alive(control);
                if (control->GetHasWindow())
                    control->PassMouseMessage(win::WM_LBUTTONUP, message.WParam, p);
                if (alive.Alive() && me.Alive())
                    control->Click(true);
            } else if (IsToolbar() && !control->GetEnabled() && control != FSelectedControl &&
                       !(FSelectedControl && FSelectedControl->IsShowingDropDown())) {
                // Releasing on a disabled toolbar control that was not selected, while no
                // drop-down is shown, ends the chain.
                DeactivateAll();
            }
        }
    }
    // After a pressed toolbar button is released, the chain ends whether or not the click ran.
    if (hadPressed && me.Alive())
        DeactivateAll();
    // A modal box the click opened took the mouse-leave tracking with it.
    if (me.Alive() && FTrackingMouseLeave && !MouseLeaveTracked())
        ResumeHoverAfterBox();
}

void TCustomxbBarControl::WMLButtonDblClk(vcl::TMessage& message) {
    const vcl::TAliveWatch me = AliveWatch();
    vcl::TCustomControl::WndProc(message);
    if (!me.Alive())
        return;
    const win::TPoint p = PointOf(message.LParam);
    TxbBarItemControl* control = GetItemControlAtPos(p);
    // Only a double-click on the selected control is handled.
    if (!control || control != FSelectedControl)
        return;
    if (control->GetHasWindow() && !win::Contains(control->GetEditRect(), p)) {
        lookandfeel::TlkObjectLinkScope alive(control);
        control->PassMouseMessage(win::WM_LBUTTONDBLCLK, message.WParam, p);
        if (!alive.Alive() || !me.Alive())
            return;
    }
    // A control that takes no double-click treats the second click as a new press.
    if (control->WantsDblClick())
        DblClickItemControl(control);
    else if (HandleAllocated())
        win::SendMessage(GetHandle(), win::WM_LBUTTONDOWN, message.WParam, message.LParam);
}

void TCustomxbBarControl::DblClickItemControl(TxbBarItemControl* control) {
    if (!control)
        return;
    // At design time a double-click opens the item in the form's designer.
    if (FBarManager && FBarManager->GetDesigning()) {
        vcl::TCustomForm* form = FBarManager->GetOwnerForm();
        if (form && form->GetDesigner() && control->GetItem())
            form->GetDesigner()->EditItem(control->GetItem());
    } else if (!control->OpensSubMenu()) {
        control->DblClick();
    } else if (TCustomxbBarControl* menu = control->GetSubMenuWindow(); menu && menu->HasMark()) {
        // A double-click on an entry whose open sub-menu has a mark sets that menu's mark state to
        // 2.
        menu->SetMarkState(2);
    }
}

void TCustomxbBarControl::WMMouseMove(vcl::TMessage& message) {
    const vcl::TAliveWatch me = AliveWatch();
    vcl::TCustomControl::WndProc(message);
    if (!me.Alive() || FDestroyingControls)
        return;
    const win::TPoint p = PointOf(message.LParam);
    // The pressed button repaints only when the pointer crosses its rectangle, in either
    // direction.
    if (FPressedControl) {
        const bool hot = win::Contains(GetItemRect(FPressedControl), p);
        if (hot != FPressedControlHot) {
            FPressedControlHot = hot;
            FPressedControl->Repaint();
            if (!me.Alive())
                return;
        }
    }
    if (FDragPending) {
        // The box reaches half the system drag size on each side of the press point, plus one on
        // the right and bottom; with a size of 4 it runs from X - 2 to X + 3.
        const int32_t cx = win::GetSystemMetrics(win::SM_CXDRAG), cy = win::GetSystemMetrics(win::SM_CYDRAG);
        const win::TRect box{FPressPoint.X - cx / 2, FPressPoint.Y - cy / 2, FPressPoint.X + cx / 2 + 1,
                             FPressPoint.Y + cy / 2 + 1};
        if (!win::Contains(box, p)) {
            FDragPending = false;
            TxbBarManager* manager = FBarManager;
            TxbBarItem* item = manager ? manager->GetDragItem() : nullptr;
            TxbBarItemLink* link = manager ? manager->GetDragItemLink() : nullptr;
            win::ReleaseCapture();
            // An open drop-down of the dragged control closes before the manager runs the
            // customizing drag.
            if (link && link->GetControl())
                link->GetControl()->CloseUp(true);
            if (manager)
                manager->RunCustomizingDrag(item, link);
            return;
        }
    }
    if (!win::Contains(GetClientRect(), p) || !HandleAllocated())
        return;
    win::TPoint screen = p;
    win::ClientToScreen(GetHandle(), &screen);
    // The screen point decides, so a move reported again at the same place is ignored.
    if (IgnoresMouseMove(screen))
        return;
    FLastCursorPoint = screen;
    TxbBarItemControl* editing = GetEditingItemControl();
    // Only the head of an active chain, or a window while none is active, sets the cursor.
    if (!GActiveBarControl || GActiveBarControl == this) {
        // The I-beam over the edit part of an enabled window item (unless another one is being edited).
        TxbBarItemControl* under = GetItemControlAtPos(p);
        const bool overEdit = under && under->GetHasWindow() && under->GetEnabled() &&
                              (!editing || editing == under) && win::Contains(under->GetEditRect(), p);
        win::SetCursor(win::LoadCursor(nullptr, overEdit ? win::IDC_IBEAM : win::IDC_ARROW));
    }
    // While an edit item is being edited, hovering selects nothing.
    if (editing)
        return;
    // The first move after tracking stopped starts it again and repaints a selected button control
    // so it shows as hot.
    if (!MouseLeaveTracked()) {
        TrackMouseLeave(true);
        if (FSelectedControl && FSelectedControl->IsButtonControl())
            FSelectedControl->Repaint();
        if (!me.Alive())
            return;
    }
    TxbBarItemControl* control = GetItemControlAtPos(p);
    // Controls that do not hot-track count as empty space.
    if (control && !control->IsHotTrackable())
        control = nullptr;
    // An active toolbar keeps its selection over empty space, and a pressed button holds the
    // selection until release.
    if ((IsToolbar() && FActive && !control) || FPressedControl)
        return;
    // Moving off the controls keeps an open sub item selected while its menu is open.
    if (!control && FSelectedControl && FSelectedControl->OpensSubMenu() && FSelectedControl->GetDroppedDown())
        return;
    SelectItemControlByMouse(control);
}

void TCustomxbBarControl::WMMouseLeave(vcl::TMessage& message) {
    const vcl::TAliveWatch me = AliveWatch();
    vcl::TCustomControl::WndProc(message);
    if (!me.Alive())
        return;
    FTrackingMouseLeave = false;
    // Mark state 1 is reset when the pointer leaves.
    if (FMarkState == 1) {
        SetMarkState(0);
        if (!me.Alive())
            return;
    }
    // With a child menu open, or while customizing, leaving the window keeps the selection.
    if (FChildMenu || IsCustomizing())
        return;
    if (FSelectedControl && FSelectedControl->IsShowingDropDown())
        return;
    SelectItemControlByMouse(nullptr);
}

void TCustomxbBarControl::WMRButtonDown(vcl::TMessage& message) {
    const vcl::TAliveWatch me = AliveWatch();
    vcl::TCustomControl::WndProc(message);
    // The right button is used only while customizing.
    if (!me.Alive() || !IsCustomizing())
        return;
    if (FSelectedControl && FSelectedControl->GetDroppedDown()) {
        FSelectedControl->CloseUp(true);
        if (!me.Alive())
            return;
    }
    TxbBarItemControl* control = GetItemControlAtPos(PointOf(message.LParam));
    if (control) {
        if (control == FSelectedControl) {
            if (FBarManager)
                FBarManager->SetSelectedItemControl(control);
        } else {
            SelectItemControl(control);
        }
        if (!me.Alive())
            return;
    } else if (!(FBarManager && FBarManager->GetDesigning())) {
        return;
    }
    win::TPoint cursor{};
    win::GetCursorPos(&cursor);
    // The popup gets the control's link, or null for empty space, which is reached only at design
    // time.
    ShowCustomizingPopup(FBarManager, control ? control->GetLink() : nullptr, FItemLinks, cursor);
}

void TCustomxbBarControl::TrackMouseLeave(bool start) {
    // Nothing is done without a handle or when the wanted state already holds, so each start is
    // matched by at most one cancel.
    if (!HandleAllocated() || FTrackingMouseLeave == start)
        return;
    win::TRACKMOUSEEVENT tme{};
    tme.cbSize = sizeof(tme);
    // TME_CANCEL with TME_LEAVE ends the leave tracking of this window.
    tme.dwFlags = win::TME_LEAVE | (start ? 0 : win::TME_CANCEL);
    tme.hwndTrack = GetHandle();
    win::TrackMouseEvent(&tme);
    FTrackingMouseLeave = start;
}

bool TCustomxbBarControl::MouseLeaveTracked() {
    if (FTrackingMouseLeave && HandleAllocated()) {
        win::TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = win::TME_QUERY;
        // A TME_QUERY fills hwndTrack with the window being tracked; if that is another window,
        // the flag is cleared.
        if (win::TrackMouseEvent(&tme) && tme.hwndTrack != GetHandle())
            FTrackingMouseLeave = false;
    }
    return FTrackingMouseLeave;
}

// While a box of the desktop's own was up the window system saw the pointer neither move nor leave, and a move
// posted to the window before the box opened (hovering resumed after keyboard mode) still holds where the
// pointer was then. Those moves go and the screen tells where the pointer is now: still over the window, a
// move there selects what it is over and tracks it again; elsewhere the window handles the mouse leaving it
// (the hot button cools).
void TCustomxbBarControl::ResumeHoverAfterBox() {
    if (!HandleAllocated())
        return;
    win::MSG stale{};
    // All pending moves for this window are removed, since they carry stale positions.
    while (win::PeekMessage(&stale, GetHandle(), win::WM_MOUSEMOVE, win::WM_MOUSEMOVE, win::PM_REMOVE)) {
    }
    win::TPoint pointer{0, 0};
    win::GetScreenCursorPos(&pointer);
    // When the pointer is over another window, a mouse-leave is sent so the hot button cools.
    if (win::WindowFromPoint(pointer) != GetHandle()) {
        win::SendMessage(GetHandle(), win::WM_MOUSELEAVE, 0, 0);
        return;
    }
    // Resetting the point makes the sent move count as a new one.
    ResetLastCursorPoint();
    win::ScreenToClient(GetHandle(), &pointer);
    win::SendMessage(GetHandle(), win::WM_MOUSEMOVE, 0, win::MAKELPARAM(pointer.X, pointer.Y));
}

// Every hit-test result other than the client area counts as non-client.
bool TCustomxbBarControl::IsNonClientHit(int32_t hitTest) { return hitTest != win::HTCLIENT; }

// ---- Backgrounds ---------------------------------------------------------------------------------------------

void TCustomxbBarControl::SetBkBrush(win::HBRUSH value) {
    FBackgroundBrush = value;
    // A kept record follows: its brushes and background are those of the row now painted.
    if (FPaintRecordKept)
        if (const TxbBarItemControlPainter* painter = GetPainter()) {
            FillPaintBrushes(painter, FPaintRecord);
            FillPaintBackground(FPaintRecord);
        }
}

TxbPaintWindow TCustomxbBarControl::MakePaintWindow(const TxbBarItemControlPainter* painter) {
    const TxbBarItemControlPainter* own = GetPainter();
    if (!painter)
        painter = own;
    // A kept record is used only for the window's own painter while the record depth is above
    // zero; every other call builds a new record.
    if (!painter || painter != own || FPaintRecordDepth == 0) {
        TxbPaintWindow w;
        if (painter)
            FillPaintWindow(painter, w);
        return w;
    }
    // Within one record the first call fills it, and later calls return it; FPaintRecordFills
    // counts those fills.
    if (!FPaintRecordKept) {
        FPaintRecord = TxbPaintWindow{};
        FillPaintWindow(painter, FPaintRecord);
        FPaintRecordKept = true;
        ++FPaintRecordFills;
    }
    return FPaintRecord;
}

void TCustomxbBarControl::FillPaintWindow(const TxbBarItemControlPainter* painter, TxbPaintWindow& w) {
    w.Source = this;
    const TxbBarManager* manager = GetBarManager();
    w.Manager = manager ? manager->MakePaintManager() : TxbPaintManager{};
    if (manager) {
        w.ButtonWidth = manager->GetButtonWidth();
        w.ButtonHeight = manager->GetButtonHeight();
        w.StretchGlyphs = manager->GetStretchGlyphs();
        w.LargeIcons = manager->GetLargeIcons();
        w.MakeDisabledImagesFaded = manager->GetMakeDisabledImagesFaded();
        // Glyphs are 32 pixels with large icons and 16 otherwise.
        w.GlyphSize = w.LargeIcons ? 32 : 16;
    }
    w.Font = GetFont();
    w.IsMenu = IsMenu();
    w.HasOwnBackground = HasOwnBackground();
    w.QuickCustomizing = IsQuickCustomizingMenu();
    w.DockingStyle = int32_t(GetDockingStyle());
    w.Floating = GetDockingStyle() == dsNone;
    // A toolbar and a menu add their facts (a turned toolbar its turned font) before what the font gives.
    FillOwnPaintWindow(w);
    w.TextRowHeight = GetTextRowHeight();
    w.MenuRowHeight = GetMenuRowHeight();
    // The window rect in its own window coordinates, the client rect in them.
    const win::TRect client = GetClientRect();
    // With a handle the bounds are the whole window's size, and without one the client size stands
    // in.
    if (HandleAllocated()) {
        win::TRect screen{};
        win::GetWindowRect(GetHandle(), &screen);
        w.Bounds = {0, 0, screen.Right - screen.Left, screen.Bottom - screen.Top};
    } else {
        w.Bounds = {0, 0, client.Right, client.Bottom};
    }
    const win::TPoint origin = GetBackgroundOrigin();
    // The client area is placed in window coordinates by the background origin.
    w.ClientInWindow = {origin.X, origin.Y, origin.X + client.Right, origin.Y + client.Bottom};
    w.OwnerJoint = GetOwnerJointRect(false);
    w.BackgroundCache = GetBackgroundCache();
    w.ArrowSize = TxbBarItemControlPainter::GetSubItemArrowSizeFor(w.Font);
    w.SmallFont = FontMetrics(w.Font).SmallFont;
    // The brushes last: the family answers them from what the record says of the window.
    FillPaintBrushes(painter, w);
    FillPaintBackground(w);
}

void TCustomxbBarControl::FillPaintBrushes(const TxbBarItemControlPainter* painter, TxbPaintWindow& w) {
    w.OwnBrush = GetBkBrush();
    // A brush set on the window overrides the painter's background brush.
    w.Brush = w.OwnBrush ? w.OwnBrush : painter->GetBackgroundBrush(w);
    w.FaceBrush = painter->GetFaceBrush(w);
    w.SelectionBrush = painter->GetSelectionBrush(w);
    w.SecondaryBrush = painter->GetSecondaryBrush(w);
}

void TCustomxbBarControl::FillPaintBackground(TxbPaintWindow& w) {
    w.Background = {};
    w.Background.IsMenu = w.IsMenu;
    w.Background.ArrowSize = w.ArrowSize;
    w.Background.Origin = GetBackgroundOrigin();
    w.Background.Painter = GetPainter();
    // With a painter the background is drawn as a bar, and without one by the brush alone.
    w.Background.Kind = w.Background.Painter ? pbBar : pbBrush;
}

// The owner joint of an open menu (screen, one pixel into its owner) in the coordinates of dc: the owner
// control's client area when the joint lies in it, else its window; without an owner control the device
// context's origin.
win::TRect TCustomxbBarControl::OpenMenuJointIn(win::HDC dc) {
    win::TRect joint = GetOwnerJointRect(true);
    if (joint.IsEmpty())
        return {};
    vcl::TWinControl* owner = GetOwnerControl();
    if (!owner || !owner->HandleAllocated()) {
        win::POINT origin{0, 0};
        win::GetDCOrgEx(dc, &origin);
        win::OffsetRect(&joint, -origin.X, -origin.Y);
        return joint;
    }
    win::TPoint client{0, 0};
    win::ClientToScreen(owner->GetHandle(), &client);
    win::TRect inClient = joint;
    win::OffsetRect(&inClient, -client.X, -client.Y);
    win::TRect area{};
    win::GetClientRect(owner->GetHandle(), &area);
    if (!win::Intersect(inClient, area).IsEmpty())
        return inClient;
    win::TRect bounds{};
    win::GetWindowRect(owner->GetHandle(), &bounds);
    win::OffsetRect(&joint, -bounds.Left, -bounds.Top);
    return joint;
}

void TCustomxbBarControl::DrawBackground(win::HDC dc, const win::TRect& rect, bool withOrigin, int32_t color,
                                         win::HBRUSH brush) {
    const TxbBarItemControlPainter* painter = GetPainter();
    if (!painter) {
        win::FillRect(dc, &rect, brush);
        return;
    }
    TxbPaintWindow w = MakePaintWindow(painter);
    // Without the origin, the background pattern starts at the rectangle's own coordinates.
    if (!withOrigin)
        w.Background.Origin = {};
    painter->DrawWindowBackground(w, dc, brush, rect, color);
}

win::TRect TCustomxbBarControl::ToWindowCoordinates(const win::TRect& rect, bool withOrigin) {
    if (!withOrigin)
        return rect;
    const win::TPoint origin = GetBackgroundOrigin();
    // For example origin (2, 3) moves (0, 0, 10, 10) to (2, 3, 12, 13).
    return {rect.Left + origin.X, rect.Top + origin.Y, rect.Right + origin.X, rect.Bottom + origin.Y};
}

void TCustomxbBarControl::DrawNCBackground(win::HDC dc, win::HRGN region, int32_t color, win::HBRUSH brush) {
    if (!HandleAllocated())
        return;
    win::TRect window{};
    win::GetWindowRect(GetHandle(), &window);
    const win::TRect r{0, 0, window.Right - window.Left, window.Bottom - window.Top};
    win::HRGN saved = win::CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 1 only when the context already had a clip region, and that region is
    // restored afterwards; otherwise clipping is removed.
    const bool hadClip = win::GetClipRgn(dc, saved) == 1;
    if (region)
        win::ExtSelectClipRgn(dc, region, win::RGN_AND);
    DrawBackground(dc, r, false, color, brush);
    // SelectClipRgn copies the region, so the saved handle can be deleted right after.
    win::SelectClipRgn(dc, hadClip ? saved : nullptr);
    win::DeleteObject(win::ToGdiObj(saved));
}

bool TCustomxbBarControl::HasBackgroundBitmap() {
    vcl::TBitmap* bitmap = FDockControl ? FDockControl->GetBackgroundBitmap() : nullptr;
    // A window has its own background only when its dock control has a non-empty background
    // bitmap.
    return bitmap && !bitmap->GetEmpty();
}

bool TCustomxbBarControl::HasOwnBackground() { return HasBackgroundBitmap(); }

void TCustomxbBarControl::ClearBackgroundCache() {
    if (FBackgroundCache)
        FBackgroundCache->SetSize(0, 0);
}

void TCustomxbBarControl::UpdateDoubleBuffered() { SetDoubleBuffered(HasOwnBackground()); }

void TCustomxbBarControl::UpdateShadow(bool placed) {
    if (!FShadow || !HandleAllocated())
        return;
    // A window without a shadow makes no strips; a hidden one takes its strips away whatever moved.
    const bool visible = IsShadowVisible() && win::IsWindowVisible(GetHandle());
    // The strips are placed again only after a move or size, or when they were not shown yet; they
    // follow the owner rectangle only while the window touches it.
    if (visible && (placed || !FShadow->GetShown())) {
        win::TRect bounds{};
        win::GetWindowRect(GetHandle(), &bounds);
        FShadow->SetBounds(TouchesOwnerRect() ? FOwnerRect : win::TRect{}, bounds);
    }
    FShadow->SetShown(visible);
}

bool TCustomxbBarControl::IsShadowVisible() {
    // Whether the window itself shows is the window system's to say (UpdateShadow asks it): menus and floating
    // bars are shown by ShowWindow and SetWindowPos, which leave the control's Visible as it was.
    const TxbBarItemControlPainter* painter = GetPainter();
    return painter && painter->HasShadow(MakePaintWindow(painter));
}

void TCustomxbBarControl::SetDockControl(TxbDockControl* value) {
    FDockControl = value;
    UpdateDoubleBuffered();
}

void TCustomxbBarControl::SetDockingStyle(TxbBarDockingStyle value) {
    FDockingStyle = value;
    ClearBackgroundCache();
    if (HandleAllocated())
        win::SendMessage(GetHandle(), vcl::CM_FONTCHANGED, 0, 0);
    UpdateAlphaBlend();
}

// ---- Geometry, owner rectangle and drop target -------------------------------------------------------------------

void TCustomxbBarControl::GetItemDrawRect(TxbBarItemControl* control, win::TRect& rect) { rect = GetItemRect(control); }

void TCustomxbBarControl::GetItemRectEx(TxbBarItemControl* control, bool withSeparator, win::TRect& rect) {
    // In the base the separator is ignored, and the rectangle is the item's rectangle alone.
    rect = GetItemRect(control);
}

// The caller owns the region and must delete it, as GetDropTarget does.
win::HRGN TCustomxbBarControl::CreateItemRegion(TxbBarItemControl* control) {
    win::TRect r{};
    GetItemRectEx(control, true, r);
    win::HRGN region = win::CreateRectRgnIndirect(&r);
    // The separator drawn before the control belongs to it.
    if (control) {
        const win::TRect& sep = control->GetSeparatorRect();
        if (!sep.IsEmpty()) {
            win::HRGN extra = win::CreateRectRgnIndirect(&sep);
            win::CombineRgn(region, region, extra, win::RGN_OR);
            win::DeleteObject(win::ToGdiObj(extra));
        }
    }
    return region;
}

bool TCustomxbBarControl::IsMouseOver() {
    if (!HandleAllocated())
        return false;
    win::TPoint cursor{};
    win::GetCursorPos(&cursor);
    return win::WindowFromPoint(cursor) == GetHandle();
}

vcl::TWinControl* TCustomxbBarControl::GetOwnerControl() {
    // Without an owner rectangle there is no owner control either.
    return FOwnerRect.IsEmpty() ? nullptr : FOwnerControl;
}

bool TCustomxbBarControl::TouchesOwnerRect() {
    // A window whose top equals the owner's bottom touches it when their horizontal spans overlap
    // by more than zero; windows that meet only at a corner do not touch.
    const win::TRect& o = FOwnerRect;
    if (o.IsEmpty())
        return false;
    const win::TRect w = GetBoundsRect();
    // Rectangles that touch overlap in no area: only the span along the shared edge can be non-empty.
    const win::TRect overlap = win::Intersect(w, o);
    const bool overlapX = overlap.Width() > 0;
    const bool overlapY = overlap.Height() > 0;
    return ((w.Top == o.Bottom || w.Bottom == o.Top) && overlapX) ||
           ((w.Left == o.Right || w.Right == o.Left) && overlapY);
}

win::TRect TCustomxbBarControl::GetOwnerJointRect(bool screen) {
    if (!TouchesOwnerRect())
        return {};
    const win::TRect w = GetBoundsRect();
    const win::TRect& o = FOwnerRect;
    const win::TRect overlap = win::Intersect(w, o);
    win::TRect r{};
    // For owner (10, 10, 50, 30) and window (10, 30, 100, 200) the overlap runs from 10 to 50, so
    // the joint is (1, 0, 39, 1) in the window and (11, 29, 49, 30) on the screen, one pixel into
    // the owner.
    if (w.Top == o.Bottom || w.Bottom == o.Top) {
        // A horizontal edge: the overlap less a pixel at each end.
        const int32_t left = overlap.Left + 1, right = overlap.Right - 1;
        const int32_t y = w.Top == o.Bottom ? 0 : w.Bottom - w.Top - 1;
        r = {left - w.Left, y, right - w.Left, y + 1};
        if (screen) {
            const int32_t sy = w.Top == o.Bottom ? w.Top - 1 : w.Bottom;
            r = {left, sy, right, sy + 1};
        }
    } else {
        const int32_t top = overlap.Top + 1, bottom = overlap.Bottom - 1;
        const int32_t x = w.Left == o.Right ? 0 : w.Right - w.Left - 1;
        r = {x, top - w.Top, x + 1, bottom - w.Top};
        if (screen) {
            const int32_t sx = w.Left == o.Right ? w.Left - 1 : w.Right;
            r = {sx, top, sx + 1, bottom};
        }
    }
    if (r.IsEmpty())
        return {};
    return r;
}

TxbBarItemControl* TCustomxbBarControl::GetDropTarget(const win::TPoint& p, bool& inSeparator, bool& vertical,
                                                      bool& before) {
    inSeparator = false;
    before = false;
    // Menus and side-docked toolbars stack their controls vertically.
    const bool verticalBar = IsMenu() || (IsToolbar() && (FDockingStyle == dsLeft || FDockingStyle == dsRight));
    vertical = verticalBar;
    if (!FItemLinks)
        return nullptr;
    for (int32_t i = 0; i < FItemLinks->GetShownItemCount(); ++i) {
        TxbBarItemControl* control = FItemLinks->GetShownItem(i)->GetControl();
        if (!control || !control->BelongsToManager())
            continue;
        win::HRGN region = CreateItemRegion(control);
        const bool inside = win::PtInRegion(region, p.X, p.Y);
        win::DeleteObject(win::ToGdiObj(region));
        if (!inside)
            continue;
        win::TRect r{};
        GetItemDrawRect(control, r);
        if (!win::Contains(r, p)) {
            inSeparator = true;
            // A point in the separator above the control counts as vertical placement, and the
            // separator rectangle is measured instead.
            if (p.Y < r.Top)
                vertical = true;
            r = control->GetSeparatorRect();
        }
        // The drop goes before the control when the point is in its first half; for example left
        // 0, right 20 and X 8 give 8 < 12, so before.
        before = vertical ? p.Y - r.Top < r.Bottom - p.Y : p.X - r.Left < r.Right - p.X;
        return control;
    }
    return nullptr;
}

void TCustomxbBarControl::DrawCustomizingFrame(TxbBarItemControl* control) {
    if (!control || !IsCustomizing() || control != FSelectedControl || !HandleAllocated())
        return;
    TxbBarManager* manager = FBarManager;
    // The frame shows only on the manager's selected control, or on the control whose link is
    // being dragged.
    const bool current = manager && (manager->GetSelectedItemControl() == control ||
                                     (manager->GetDragItemLink() && manager->GetDragItemLink() == control->GetLink()));
    if (!current)
        return;
    win::TRect r{};
    GetItemDrawRect(control, r);
    win::HDC dc = win::GetDC(GetHandle());
    // Sub-menu entries in menus get inverted rings, which a second draw removes; everything else
    // gets two frame rectangles in the window text colour.
    if (IsMenu() && control->OpensSubMenu()) {
        // Two nested inverted rectangles, a pixel short on the right and bottom.
        for (int i = 0; i < 2; ++i) {
            const win::TRect ring{r.Left + i, r.Top + i, r.Right - 1 - i, r.Bottom - 1 - i};
            const win::TRect inner{ring.Left + 1, ring.Top + 1, ring.Right - 1, ring.Bottom - 1};
            win::HRGN outer = win::CreateRectRgnIndirect(&ring), hole = win::CreateRectRgnIndirect(&inner);
            win::CombineRgn(outer, outer, hole, win::RGN_DIFF);
            win::InvertRgn(dc, outer);
            win::DeleteObject(win::ToGdiObj(outer));
            win::DeleteObject(win::ToGdiObj(hole));
        }
    } else {
        win::HBRUSH brush = win::GetSysColorBrush(win::COLOR_WINDOWTEXT);
        win::FrameRect(dc, &r, brush);
        const win::TRect inner{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
        win::FrameRect(dc, &inner, brush);
    }
    win::ReleaseDC(GetHandle(), dc);
}

TCustomxbBarControl* TCustomxbBarControl::GetRootBarControl() {
    TCustomxbBarControl* w = this;
    // Only live parents are followed, so a freed parent ends the walk.
    while (TCustomxbBarControl* parent = w->GetLiveParentBarControl())
        w = parent;
    return w;
}

bool TCustomxbBarControl::DropsMouseMessage(win::UINT msg) const {
    // The ranges cover client and non-client mouse messages. A window outside the active chain
    // drops them, so a toolbar ignores clicks while another chain's menu is open.
    const bool clientMouse = msg >= win::WM_MOUSEMOVE && msg <= win::WM_MOUSEWHEEL;
    const bool ncMouse = msg >= win::WM_NCMOUSEMOVE && msg <= win::WM_NCMBUTTONDBLCLK;
    return (clientMouse || ncMouse) && GActiveBarControl && !IsInActiveChain();
}

bool TCustomxbBarControl::IsInActiveChain() const {
    // Walks the raw parent links from the head, so a window is in the chain only if the head or
    // one of its ancestors is this window.
    for (TCustomxbBarControl* w = GActiveBarControl; w; w = w->FParentBarControl)
        if (w == this)
            return true;
    return false;
}

} // namespace bars
