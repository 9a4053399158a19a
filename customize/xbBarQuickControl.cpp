// The quick customization menu of a toolbar's end mark, its sub-menu of check entries and its placement.
#include "customize/xbBarQuickControl.h"

#include "bars/xbBarCommon.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarPainter.h"
#include "bars/xbBarSubMenu.h"
#include "bars/xbBarUtils.h"
#include "bars/xbBars.h"
#include "lookandfeel/lkClasses.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Scope.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"

#include <algorithm>
#include <functional>

namespace customize {

using namespace bars;
using namespace lookandfeel;

namespace {

constexpr const char* sxbBarAddOrRemoveButtons = "&Add or Remove Buttons";
constexpr const char* sxbBarResetToolbar = "&Reset Toolbar";
// Milliseconds from StartCloseTimer to the one check in CloseTimerProc.
constexpr win::UINT QuickCloseDelay = 200;

// The menu that GetQuickControl, the Shown seam and the timer procedure report. Each constructor
// overwrites it, and a destructor clears it only if it still points at that instance, so a newer
// menu stays registered.
TxbBarQuickControl* GQuickControl = nullptr;
// Id of the pending thread timer, or zero when none is pending. Because StartCloseTimer starts a
// timer only while this is zero, at most one check is ever pending.
uintptr_t GCloseTimer = 0;

void StopCloseTimer() {
    // Killing the timer and zeroing the id make the repeating Windows timer act as a one-shot.
    if (GCloseTimer)
        win::KillTimer(nullptr, GCloseTimer);
    GCloseTimer = 0;
}

// The menu closes when the manager's selection went to a control outside it (the selected control while
// customizing, the hot or selected one otherwise).
void CloseTimerProc(win::HWND, win::UINT, uintptr_t, win::DWORD) {
    // The timer is stopped first, so this check runs once for each StartCloseTimer.
    StopCloseTimer();
    // This runs as a timer callback from message dispatch, so every exception is swallowed here
    // and none leaves it.
    try {
        TxbBarQuickControl* quick = GQuickControl;
        TxbBarControl* toolbar = quick ? quick->GetToolbar() : nullptr;
        TxbBarManager* manager = quick ? quick->GetBarManager() : nullptr;
        TxbBarItemControl* selected = !manager                 ? nullptr
                                      : manager->IsCustomizing() ? manager->GetSelectedItemControl()
                                                                 : manager->GetCurrentItemControl();
        // With no toolbar, nothing selected, or a selection that has no window, the menu stays
        // open.
        if (!toolbar || !selected || !selected->GetWindow())
            return;
        // The selection sits in a bar whose root is not this menu, for example the toolbar itself.
        // Resetting the toolbar's mark is what closes the menu.
        if (selected->GetWindow()->GetRootBarControl() != quick)
            toolbar->SetMarkState(0);
    } catch (...) {
    }
}

// The toolbar's mark as a floating bar's window would have it, for a sub-menu's check cell: the row height.
int32_t CheckCellWidth(TxbBarButtonControl* control) { return control->CalcHeight(); }

// A sub-menu entry: the painter's square check cell split off the row's left, drawn as a glyphless glyph area
// (down, with its check mark, while checked); the entry's own button in the rest; then the painter's check frame
// over the cell.
void DrawQuickEntry(TxbBarButtonControl* control, const win::TRect& rect, bool checked,
                    const std::function<void(const win::TRect&)>& drawButton) {
    TCustomxbBarControl* window = control->GetWindow();
    const TxbBarItemControlPainter* painter = window ? window->GetPainter() : nullptr;
    // Without a painter there is no check cell, and the whole row is drawn as a plain button.
    if (!painter) {
        drawButton(rect);
        return;
    }
    win::TRect cell = rect;
    // The painter shrinks the copy of the row to the square check cell at its left.
    painter->CalcQuickItemRect(cell);
    TxbItemDrawStates states{idsInMenu, idsCaptionOnly};
    if (control->GetEnabled())
        states.Include(idsEnabled);
    if (control->IsHighlighted())
        states.Include(idsSelected);
    if (checked)
        states.Include(idsDown);
    // After drawButton runs, the window is used again only if this watch reports it still alive.
    const vcl::TAliveWatch alive = window->AliveWatch();
    painter->DrawItemGlyph(control->MakePaintItem(painter, states, ptMenu, control->GetDC()), control->GetDC(), cell);
    // The button gets the part of the row to the right of the cell. For example, a row from 0 to
    // 200 with a cell from 0 to 22 gives the button 22 to 200.
    drawButton({cell.Right, rect.Top, rect.Right, rect.Bottom});
    if (alive.Alive())
        painter->DrawQuickItemCheck(window->MakePaintWindow(painter), control->GetDC(), checked, cell);
}

} // namespace

// ---- Placement -------------------------------------------------------------------------------------------------

win::TPoint PlaceQuickMenu(const win::TRect& ownerRect, win::TSize size, bool vertical, bool alignLeft,
                           const win::TRect& work) {
    const int32_t w = size.cx;
    const int32_t h = size.cy;
    win::TPoint p;
    if (vertical) {
        p = {ownerRect.Right, ownerRect.Top};
        // The menu would cross the right edge, so the left side of the owner is tried. It is taken
        // if it fits, or if more room lies left of the owner. For example, with work 0..1024,
        // owner 1000..1020 and w=150, 1170 exceeds 1024 and left is 850, so X becomes 850.
        if (p.X + w > work.Right) {
            const int32_t left = ownerRect.Left - w;
            if (left >= work.Left || ownerRect.Left - work.Left > work.Right - ownerRect.Right)
                p.X = left;
        }
        // The full height is kept on screen, and the top edge wins when the menu is taller than
        // the work area.
        p.Y = std::max(std::min(p.Y, work.Bottom - h), work.Top);
        // X is clamped only so that the top-left corner stays inside the work area. The width may
        // still run past an edge.
        p.X = std::max(std::min(p.X, work.Right - 1), work.Left);
    } else {
        // The menu goes below the owner. With alignLeft its left edge meets the owner's left;
        // otherwise its right edge meets the owner's right.
        p = {alignLeft ? ownerRect.Left : ownerRect.Right - w, ownerRect.Bottom};
        p.X = std::max(std::min(p.X, work.Right - w), work.Left);
        // The menu would cross the bottom edge, so it flips above the owner. For example, with
        // owner Top=700, Bottom=720, h=200 and work bottom 768, 920 exceeds 768 and top is 500, so
        // Y becomes 500.
        if (p.Y + h > work.Bottom) {
            const int32_t top = ownerRect.Top - h;
            if (top >= work.Top || ownerRect.Top - work.Top > work.Bottom - ownerRect.Bottom)
                p.Y = top;
        }
        p.Y = std::max(std::min(p.Y, work.Bottom - 1), work.Top);
    }
    return p;
}

// ---- TxbBarQuickControl ----------------------------------------------------------------------------------------

namespace {
// The hidden bar whose links the window shows.
TxbBar* MakeInternalBar(TxbBarManager* manager, TxbBar* toolbarBar) {
    // The bar is added to the manager's bar collection. It is hidden and not itself
    // quick-customizable, and it takes the toolbar's font settings when a toolbar bar exists.
    TxbBar* bar = manager->GetBars()->Add();
    bar->SetAllowQuickCustomizing(false);
    bar->SetHidden(true);
    if (toolbarBar) {
        bar->SetFont(toolbarBar->GetFont());
        bar->SetUseOwnFont(toolbarBar->GetUseOwnFont());
    }
    return bar;
}
} // namespace

TxbBarQuickControl::TxbBarQuickControl(TxbBarManager* manager, TxbBarControl* toolbar)
    : TxbBarControl((FreeUnusedInternalItems(), MakeInternalBar(manager, toolbar ? toolbar->GetBar() : nullptr))),
      FToolbar(toolbar), FToolbarWatch(WatchBarControl(toolbar)) {
    GQuickControl = this;
    SetHasCaption(false);
    TxbBar* bar = GetBar();
    // The internal bar's window is this one: freeing the bar (the manager's collection does on its way out)
    // frees the window, and the window frees its bar once.
    bar->GetItemLinks()->AdoptBarControl(this);
    // PopupAt is later passed this rectangle, the mark's screen rectangle, through the Open seam.
    if (toolbar)
        SetOwnerRect(toolbar->GetMarkScreenRect());
    vcl::TCustomForm* form = manager->GetOwnerForm();
    FSubItem = new TxbBarQuickSubItem(form);
    FSubItem->SetBarManager(manager);
    AddInternalItem(FSubItem);
    FSubItem->SetCaption(GetLocalizedString(sxbBarAddOrRemoveButtons));
    TxbBar* toolbarBar = toolbar ? toolbar->GetBar() : nullptr;
    // Without a toolbar bar that allows quick customizing, the entry is disabled and gets no popup
    // handler, so its sub-menu is never filled.
    const bool allow = toolbarBar && toolbarBar->GetAllowQuickCustomizing();
    FSubItem->SetEnabled(allow);
    // The sub-menu is rebuilt at every popup, so it reflects the toolbar as it is when the
    // sub-menu opens.
    if (allow)
        FSubItem->OnPopup = [this](vcl::TObject*) { FillSubMenu(); };
    TxbBarItemLinks* links = bar->GetItemLinks();
    if (TxbBarItemLinks* source = toolbar ? toolbar->GetItemLinks() : nullptr)
        for (int32_t i = 0; i < source->GetVisibleItemCount(); ++i) {
            TxbBarItemLink* link = source->GetVisibleItem(i);
            TxbBarItemControl* control = link->GetControl();
            // A control that got an empty rectangle on the toolbar counts as cut off.
            const bool cutOff = control && toolbar->GetItemRect(control).IsEmpty();
            // Only links with no shown index or with a cut-off control are copied. Shown links
            // that fit are skipped.
            if (link->GetShownIndex() != -1 && !cutOff)
                continue;
            links->Add()->Assign(link);
            // FSources stays parallel to the window's links, so entry i copies FSources[i].
            FSources.push_back(link);
        }
    TxbBarItemLink* last = links->Add();
    last->SetItem(FSubItem);
    last->SetBeginGroup(true);
    // The null entry keeps FSources aligned with the sub item's link, which is always last.
    FSources.push_back(nullptr);
}

TxbBarQuickControl::~TxbBarQuickControl() {
    // This is set first, so DeactivateAll and WM_WINDOWPOSCHANGED below do not reset the toolbar's
    // mark during teardown.
    FClosing = true;
    StopCloseTimer();
    if (GQuickControl == this)
        GQuickControl = nullptr;
    if (HandleAllocated())
        DestroyHandle();
    TxbBar* bar = GetBar();
    // Still the bar's window: the window goes on its own and takes its bar along. Otherwise the bar is going
    // and frees this window, and the window leaves the bar alone.
    const bool ownsBar = bar && bar->GetItemLinks() && bar->GetItemLinks()->GetBarControl() == this;
    DeactivateAll();
    DestroyItemControls();
    SetItemLinks(nullptr);
    ReleaseBar();
    // The bar is freed last, after the window has let go of its links and its bar.
    if (ownsBar)
        bar->Free();
}

TxbBarItemLink* TxbBarQuickControl::GetSourceLink(int32_t index) const {
    // Negative or too-large indexes give null, as does the last index, which belongs to the sub
    // item.
    return index >= 0 && size_t(index) < FSources.size() ? FSources[size_t(index)] : nullptr;
}

vcl::TWinControl* TxbBarQuickControl::GetOwnerControl() { return GetToolbar(); }

bool TxbBarQuickControl::TouchesOwnerRect() {
    TxbBarControl* toolbar = GetToolbar();
    // The menu also counts as touching while the toolbar still names it as its quick control.
    return TxbBarControl::TouchesOwnerRect() || (toolbar && toolbar->GetQuickControl() == this);
}

win::HBRUSH TxbBarQuickControl::GetBackgroundBrush() {
    const TxbBarItemControlPainter* painter = GetPainter();
    return painter ? painter->GetQuickMenuBrush() : TxbBarControl::GetBackgroundBrush();
}

void TxbBarQuickControl::PopupAt(const win::TRect& ownerRect) {
    SetOwnerRect(ownerRect);
    TxbBarManager* manager = GetBarManager();
    TxbBarControl* toolbar = GetToolbar();
    // The item controls measure themselves once the window exists: sized before that, the last row (the
    // "Add or Remove Buttons" entry, whose height is still zero) would fall outside the window.
    HandleNeeded();
    // The measured size is that of a floating bar, with the frame added on both sides. For
    // example, a frame width of 3 adds 6 to cx.
    win::TSize size = CalcSizeByWidth(dsNone, 0);
    size.cx += 2 * manager->GetFloatFrameWidth();
    size.cy += 2 * manager->GetFloatFrameHeight();
    const bool vertical = toolbar && toolbar->IsVertical();
    // Only a floating toolbar lets the painter choose left alignment.
    const bool floating = toolbar && toolbar->GetDockingStyle() == dsNone;
    const TxbBarItemControlPainter* painter = GetPainter();
    const bool alignLeft = floating && painter && painter->AlignsQuickMenuLeft();
    // The work area is taken from the point at the owner's top-left corner.
    const win::TRect work = GetWorkAreaAtPoint({ownerRect.Left, ownerRect.Top});
    const win::TPoint p = PlaceQuickMenu(ownerRect, size, vertical, alignLeft, work);
    SetBounds(p.X, p.Y, size.cx, size.cy);
    // The window is shown topmost without taking activation from the application. SetVisible then
    // brings the control's own state in line.
    win::SetWindowPos(GetHandle(), win::HWND_TOPMOST, p.X, p.Y, size.cx, size.cy,
                      win::SWP_SHOWWINDOW | win::SWP_NOACTIVATE);
    SetVisible(true);
}

void TxbBarQuickControl::StartCloseTimer() {
    // Repeated calls while a timer is pending do not restart it, so the check comes 200 ms after
    // the first call.
    if (!GQuickControl || GCloseTimer)
        return;
    GCloseTimer = win::SetTimer(nullptr, 0, QuickCloseDelay, CloseTimerProc);
}

void TxbBarQuickControl::DeactivateAll() {
    TxbBarManager* manager = GetBarManager();
    // Activity is read before the base call, which deactivates the bar.
    const bool wasActive = GetLiveActiveBarControl() == this || (manager && manager->GetKeyboardModeBar() == this);
    // The base call may free this window, so the watch is checked before any member is read again.
    const vcl::TAliveWatch me = AliveWatch();
    TxbBarControl::DeactivateAll();
    // The mark is reset only when this menu was the active or keyboard-mode bar, still lives and
    // is not closing.
    if (!wasActive || !me.Alive() || FClosing)
        return;
    if (TxbBarControl* toolbar = GetToolbar())
        toolbar->SetMarkState(0);
}

void TxbBarQuickControl::WndProc(vcl::TMessage& message) {
    switch (message.Msg) {
    case win::WM_NCHITTEST:
        TxbBarControl::WndProc(message);
        // Every non-client hit except the client area reports as a plain border, so the frame
        // offers no caption or sizing behaviour.
        if (message.Result != win::HTCLIENT)
            message.Result = win::HTBORDER;
        return;
    case win::WM_NCPAINT: {
        const vcl::TAliveWatch me = AliveWatch();
        TxbBarControl::WndProc(message);
        // The side touching the mark stays open toward it.
        if (me.Alive() && HandleAllocated())
            if (const TxbBarItemControlPainter* painter = GetPainter()) {
                // The window DC covers the non-client frame, and it is released after the painter
                // fills the joint.
                win::HDC dc = win::GetWindowDC(GetHandle());
                painter->FillOwnerJoint(MakePaintWindow(painter), dc);
                win::ReleaseDC(GetHandle(), dc);
            }
        return;
    }
    case win::WM_RBUTTONDOWN:
        // Right clicks go straight to the default window procedure and skip the bar's handling.
        message.Result = win::DefWindowProc(GetHandle(), message.Msg, message.WParam, message.LParam);
        return;
    case win::WM_WINDOWPOSCHANGED: {
        const vcl::TAliveWatch me = AliveWatch();
        TxbBarControl::WndProc(message);
        const auto* pos = reinterpret_cast<const win::WINDOWPOS*>(message.LParam);
        // A system hide while the menu is neither closing nor being destroyed resets the toolbar's
        // mark, and so closes the menu.
        if (me.Alive() && !FClosing && pos && (pos->flags & win::SWP_HIDEWINDOW) &&
            !GetComponentState().Contains(vcl::csDestroying))
            if (TxbBarControl* toolbar = GetToolbar())
                toolbar->SetMarkState(0);
        return;
    }
    default:
        TxbBarControl::WndProc(message);
    }
}

void TxbBarQuickControl::FillSubMenu() {
    FreeUnusedInternalItems();
    TxbBarManager* manager = GetBarManager();
    TxbBarControl* toolbar = GetToolbar();
    TxbBarItemLinks* links = FSubItem->GetItemLinks();
    // Old entries are dropped so that each popup lists the toolbar's links afresh.
    links->Clear();
    if (!toolbar || !toolbar->GetBar())
        return;
    TxbBar* bar = toolbar->GetBar();
    // One check item serves every entry. Each entry's Data holds the toolbar link it stands for,
    // and GetRepresented checks that link again before any use.
    auto* check = new TxbBarQuickCustItem(manager->GetOwnerForm());
    check->SetBarManager(manager);
    check->SetToolbarBar(bar);
    AddInternalItem(check);
    TxbBarItemLinks* source = bar->GetItemLinks();
    // Available links are walked, not just visible ones, so a hidden command can be checked again.
    for (int32_t i = 0; i < source->GetAvailableItemCount(); ++i) {
        TxbBarItemLink* link = source->GetAvailableItem(i);
        // Links with a control not belonging to the manager are left out. Links without a control
        // are kept.
        if (link->GetControl() && !link->GetControl()->BelongsToManager())
            continue;
        TxbBarItemLink* entry = links->Add();
        entry->SetItem(check);
        entry->Data = reinterpret_cast<intptr_t>(link);
    }
    const bool reset = manager->CanReset() && bar->CanReset();
    if (reset) {
        auto* button = new TxbBarQuickCustExtButton(manager->GetOwnerForm());
        button->SetBarManager(manager);
        AddInternalItem(button);
        button->SetCaption(GetLocalizedString(sxbBarResetToolbar));
        // The handler captures the toolbar's bar, not this menu.
        button->OnClick = [bar](vcl::TObject* sender) { bar->ResetToolbarClick(sender); };
        TxbBarItemLink* entry = links->Add();
        entry->SetItem(button);
        entry->SetBeginGroup(true);
    }
    // The customize command is given whether the reset entry is absent, and a factory making the
    // indented button class.
    manager->AddCustomizeCommand(links, !reset, [] { return static_cast<TxbBarButton*>(new TxbBarQuickCustExtButton(nullptr)); });
}

TxbBarQuickControl* GetQuickControl() { return GQuickControl; }

// ---- Check entries ---------------------------------------------------------------------------------------------

TxbBarQuickCustItem::TxbBarQuickCustItem(vcl::TComponent* owner) : TxbBarButton(owner) {}

TxbBarItemLink* TxbBarQuickCustItem::GetRepresented(TxbBarItemLink* entry) const {
    // A null entry, a missing toolbar bar or missing links all give null.
    if (!entry || !FBar || !FBar->GetItemLinks())
        return nullptr;
    // Only a link still in the toolbar's collection is read or changed.
    auto* link = reinterpret_cast<TxbBarItemLink*>(entry->Data);
    TxbBarItemLinks* links = FBar->GetItemLinks();
    // This is a linear search over the toolbar's links, and each getter below repeats it. If a
    // link was removed after the fill, the entry shows no caption, draws nothing and ignores
    // clicks.
    for (int32_t i = 0; i < links->GetCount(); ++i)
        if (links->GetItem(i) == link)
            return link;
    return nullptr;
}

TxbBarItemLink* TxbBarQuickCustItemControl::GetRepresented() const {
    auto* item = dynamic_cast<TxbBarQuickCustItem*>(GetItem());
    return item ? item->GetRepresented(GetLink()) : nullptr;
}

void TxbBarQuickCustItemControl::Click(bool) {
    TxbBarItemLink* link = GetRepresented();
    if (!link)
        return;
    // A click toggles the command's visibility on the toolbar. The menu stays open because
    // ClosesMenusOnClick is false.
    link->SetVisible(!link->GetVisible());
    Repaint();
}

std::string TxbBarQuickCustItemControl::GetCaption() {
    TxbBarItemLink* link = GetRepresented();
    return link ? link->GetCaption() : std::string();
}

vcl::TBitmap* TxbBarQuickCustItemControl::GetGlyph() {
    TxbBarItemLink* link = GetRepresented();
    return link ? link->GetGlyph() : nullptr;
}

int32_t TxbBarQuickCustItemControl::GetImageIndex() {
    TxbBarItemLink* link = GetRepresented();
    // -1 means there is no image.
    return link && link->GetItem() ? link->GetItem()->GetImageIndex() : -1;
}

std::string TxbBarQuickCustItemControl::GetHint() {
    TxbBarItemLink* link = GetRepresented();
    return link && link->GetItem() ? link->GetItem()->GetHint() : std::string();
}

vcl::TShortCut TxbBarQuickCustItemControl::GetShortCut() {
    TxbBarItemLink* link = GetRepresented();
    return link && link->GetItem() ? link->GetItem()->GetShortCut() : vcl::TShortCut(0);
}

int32_t TxbBarQuickCustItemControl::CalcWidth() { return TxbBarButtonControl::CalcWidth() + CheckCellWidth(this); }

int32_t TxbBarQuickCustItemControl::GetCaptionOffset() {
    return TxbBarButtonControl::GetCaptionOffset() + CheckCellWidth(this);
}

void TxbBarQuickCustItemControl::Draw(const win::TRect& rect, TxbPaintType paintType) {
    TxbBarItemLink* link = GetRepresented();
    // An entry whose toolbar link has gone draws nothing.
    if (!link)
        return;
    DrawQuickEntry(this, rect, link->GetVisible(),
                   [&](const win::TRect& rest) { TxbBarButtonControl::Draw(rest, paintType); });
}

int32_t TxbBarQuickCustExtButtonControl::CalcWidth() {
    return TxbBarButtonControl::CalcWidth() + CheckCellWidth(this);
}

int32_t TxbBarQuickCustExtButtonControl::GetCaptionOffset() {
    return TxbBarButtonControl::GetCaptionOffset() + CheckCellWidth(this);
}

// Drawn as a check entry that is never checked.
void TxbBarQuickCustExtButtonControl::Draw(const win::TRect& rect, TxbPaintType paintType) {
    DrawQuickEntry(this, rect, false, [&](const win::TRect& rest) { TxbBarButtonControl::Draw(rest, paintType); });
}

// ---- Start-up --------------------------------------------------------------------------------------------------

void InstallQuickControl() {
    // Each item class is registered with its control class, so new items of these kinds get these
    // controls.
    RegisterItemClass<TxbBarQuickSubItem, TxbBarSubItemControl>("TxbBarQuickSubItem", false);
    RegisterItemClass<TxbBarQuickCustItem, TxbBarQuickCustItemControl>("TxbBarQuickCustItem", false);
    RegisterItemClass<TxbBarQuickCustExtButton, TxbBarQuickCustExtButtonControl>("TxbBarQuickCustExtButton", false);
    TxbQuickControlSeam seam;
    seam.Open = [](TxbBarControl* toolbar) -> TCustomxbBarControl* {
        TxbBarManager* manager = toolbar ? toolbar->GetBarManager() : nullptr;
        if (!manager)
            return nullptr;
        // The seam keeps no pointer to the menu: the internal bar that the constructor adopts it
        // into frees it.
        auto* quick = new TxbBarQuickControl(manager, toolbar);
        quick->PopupAt(quick->GetOwnerRect());
        return quick;
    };
    seam.Shown = []() -> TCustomxbBarControl* {
        // A menu counts as shown only while its handle exists and the window is visible.
        return GQuickControl && GQuickControl->HandleAllocated() && win::IsWindowVisible(GQuickControl->GetHandle())
                   ? GQuickControl
                   : nullptr;
    };
    seam.StartCloseTimer = [] { TxbBarQuickControl::StartCloseTimer(); };
    SetQuickControlSeam(std::move(seam));
}

void RemoveQuickControl() {
    // Teardown runs in reverse order: the timer stops before the seam and the classes go, so no
    // check fires afterwards.
    StopCloseTimer();
    SetQuickControlSeam({});
    UnregisterItemClass(typeid(TxbBarQuickSubItem));
    UnregisterItemClass(typeid(TxbBarQuickCustItem));
    UnregisterItemClass(typeid(TxbBarQuickCustExtButton));
}

} // namespace customize
