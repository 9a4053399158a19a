// The tab control's input: clicks, hot tracking with the tabs' hints, keys and accelerators, and moving the
// active tab by dragging it onto another.
#include "controls/FcTabs.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"
#include "platform/win/user/WindowStyles.h"

namespace controls {

namespace {

// WM_TIMER messages carry this id in WParam, and InputMessage only handles a timer whose id
// matches it.
constexpr uintptr_t HotTimerId = 1;
// The hot-tracking timer polls the cursor about every 60 ms. This lets a hot tab be cleared after
// the mouse leaves the control, since MouseMove no longer arrives then.
constexpr win::UINT HotTimerMs = 60;

// With a rect of {0, 0, 10, 10}, the point (10, 10) passes.
bool InRect(const TRect& r, int32_t x, int32_t y) {
    // check-conventions: allow(rect-test) the right and bottom edges count as inside here
    return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
}

} // namespace

// ---- The marker window ---------------------------------------------------------------------------------

TFcMoveMarkerWindow::TFcMoveMarkerWindow(vcl::TComponent* owner)
    : vcl::TCustomControl(owner), FBitmap(std::make_unique<vcl::TBitmap>()) {
    // The marker stays hidden until ShowAt places it. The FShown flag tracks whether it is on
    // screen.
    FVisible = false;
}

TFcMoveMarkerWindow::~TFcMoveMarkerWindow() = default;

void TFcMoveMarkerWindow::CreateParams(vcl::TCreateParams& p) {
    vcl::TCustomControl::CreateParams(p);
    // The marker is a parentless top-level popup, so it can sit over the tab strip's edges at
    // screen coordinates. The tool-window, topmost and no-activate styles keep it out of the
    // taskbar, above other windows and from taking the focus during a drag.
    p.Style = win::WS_POPUP;
    p.ExStyle = win::WS_EX_TOOLWINDOW | win::WS_EX_TOPMOST | win::WS_EX_NOACTIVATE;
    p.WndParent = nullptr;
}

void TFcMoveMarkerWindow::ShowAt(const TRect& screenRect, vcl::TBitmap* bitmap) {
    // The picture is taken into the window's own bitmap because DrawMoveMarker passes a local one.
    FBitmap->Assign(bitmap);
    // The screen rect is kept so that DrawMoveMarker can tell a repeat draw at the same place.
    FScreenRect = screenRect;
    // HandleNeeded makes sure the window exists before SetWindowPos uses its handle.
    HandleNeeded();
    FShown = true;
    win::SetWindowPos(GetHandle(), win::HWND_TOPMOST, screenRect.Left, screenRect.Top, screenRect.Width(),
                      screenRect.Height(), win::SWP_SHOWWINDOW | win::SWP_NOACTIVATE);
    win::InvalidateRect(GetHandle(), nullptr, win::FALSE);
}

void TFcMoveMarkerWindow::Hide() {
    // Hide is a no-op when nothing is shown, so EraseMoveMarker can call it freely.
    if (!FShown)
        return;
    FShown = false;
    if (HandleAllocated())
        win::ShowWindow(GetHandle(), win::SW_HIDE);
}

void TFcMoveMarkerWindow::Paint() { GetCanvas()->Draw(0, 0, FBitmap.get()); }

void TFcMoveMarkerWindow::Dispatch(vcl::TMessage& m) {
    switch (m.Msg) {
    case win::WM_NCHITTEST:
        // HTTRANSPARENT lets the mouse pass through the marker to the tab control below. Without
        // it, drag-over messages would stop while the cursor is on the marker.
        m.Result = win::HTTRANSPARENT;
        return;
    case win::WM_ERASEBKGND:
        // The background is reported as erased because Paint covers the whole window with the
        // bitmap.
        m.Result = 1;
        return;
    default:
        vcl::TCustomControl::Dispatch(m);
    }
}

// ---- Messages ------------------------------------------------------------------------------------------

bool TFcCustomTabControl::InputMessage(vcl::TMessage& m) {
    switch (m.Msg) {
    case win::WM_GETDLGCODE:
        // Asking for arrows keeps the dialog from using them to move the focus, so KeyDown
        // receives them.
        m.Result = win::DLGC_WANTARROWS;
        return true;
    case win::WM_TIMER:
        if (m.WParam != HotTimerId)
            return false;
        HotTimerTick();
        return true;
    case win::WM_DESTROY:
        // The timer goes with the window.
        StopHotTimer();
        // Returning false lets the window's own destroy handling still run.
        return false;
    case vcl::CM_DIALOGCHAR:
        // The character is consumed only when a tab's accelerator matched it.
        if (DialogChar(uint32_t(m.WParam))) {
            m.Result = 1;
            return true;
        }
        return false;
    default:
        return false;
    }
}

// ---- Mouse ---------------------------------------------------------------------------------------------

void TFcCustomTabControl::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    vcl::TCustomControl::MouseDown(button, shift, x, y);
    // At design time a click selects a tab even when the control is disabled.
    const bool designing = GetComponentState().Contains(vcl::csDesigning);
    if (button != vcl::mbLeft || (!GetEnabled() && !designing))
        return;
    const int32_t t = TabAtPos(x, y);
    if (t < 0 || !FTabs->Items(t)->Enabled)
        return;
    // When the already-selected tab is clicked, it takes the focus first. If the focus is refused,
    // the click does nothing more.
    if (GetTabStop() && t == FTabIndex && !designing) {
        SetFocus();
        if (!Focused())
            return;
    }
    SetTabIndex(t);
    // SetTabIndex can be refused, so the click event fires only when the tab really changed to t.
    if (FTabIndex == t)
        DoTabClick();
}

void TFcCustomTabControl::MouseMove(vcl::TShiftState shift, int32_t x, int32_t y) {
    if (!GetComponentState().Contains(vcl::csDesigning) && (FHotTrack || FTabHints)) {
        const int32_t t = TabAtPos(x, y);
        // Off every tab, the hot tab is cleared. Over the strip's empty part an empty hint
        // replaces the control's own hint; outside the strip the own hint comes back.
        if (t < 0) {
            const bool wasHot = FHotTab >= 0;
            if (wasHot)
                ClearHotTab();
            if (InRect(TabArea(), x, y)) {
                if (FTabHints) {
                    // The pending hint is cancelled only when something hint-related was showing,
                    // so a new hint can appear.
                    if (wasHot || FTabHintShown || !GetHint().empty())
                        vcl::Application->CancelHint();
                    ShowTabHint("");
                }
            } else {
                RestoreOwnHint();
            }
        } else if (t != FHotTab) {
            FHotTab = t;
            if (FHotTrack && HandleAllocated()) {
                const TRect area = TabArea();
                // win::RECT excludes its right and bottom edges while TabArea's are inclusive. For
                // example, an area of {0, 0, 100, 20} is invalidated as {0, 0, 101, 21}.
                win::RECT r{area.Left, area.Top, area.Right + 1, area.Bottom + 1};
                win::InvalidateRect(GetHandle(), &r, win::FALSE);
                // FHotRepaintOnly is set here for the paint that this invalidation causes.
                FHotRepaintOnly = true;
            }
            if (FTabHints) {
                vcl::Application->CancelHint();
                const std::string& hint = FTabs->Items(t)->Hint;
                if (hint.empty())
                    RestoreOwnHint();
                else
                    ShowTabHint(hint);
            }
            // The timer starts only with a hot tab and a window. HotTimerTick or ClearHotTab ends
            // it.
            if (FHotTimer == 0 && HandleAllocated())
                FHotTimer = win::SetTimer(GetHandle(), HotTimerId, HotTimerMs, nullptr);
        }
    }
    vcl::TCustomControl::MouseMove(shift, x, y);
    // Holding the left button over a tab starts a drag that is not immediate. DragOver and
    // DragDrop then take over.
    if (FAllowTabDragging && shift.Contains(vcl::ssLeft) && !Dragging() && TabAtPos(x, y) >= 0)
        BeginDrag(false);
}

void TFcCustomTabControl::ShowTabHint(const std::string& hint) {
    // The own hint is saved only on the first tab hint. Otherwise a tab's hint would be saved in
    // its place.
    if (!FTabHintShown) {
        // What the control's own hint is now is what comes back when the tabs' hints go.
        FOwnHint = GetHint();
        FTabHintShown = true;
    }
    SetHint(hint);
}

void TFcCustomTabControl::RestoreOwnHint() {
    if (!FTabHintShown)
        return;
    FTabHintShown = false;
    SetHint(FOwnHint);
}

void TFcCustomTabControl::StopHotTimer() {
    // A zero FHotTimer means no timer is running.
    if (FHotTimer == 0)
        return;
    if (HandleAllocated())
        win::KillTimer(GetHandle(), FHotTimer);
    FHotTimer = 0;
}

void TFcCustomTabControl::ClearHotTab() {
    StopHotTimer();
    FHotTab = -1;
    if (HandleAllocated()) {
        const TRect area = TabArea();
        win::RECT r{area.Left, area.Top, area.Right + 1, area.Bottom + 1};
        win::InvalidateRect(GetHandle(), &r, win::FALSE);
    }
    RestoreOwnHint();
}

void TFcCustomTabControl::HotTimerTick() {
    if (FHotTimer == 0)
        return;
    // The point starts at 0,0, so a failed GetCursorPos still leaves a defined value.
    TPoint p{0, 0};
    win::GetCursorPos(&p);
    p = ScreenToClient(p);
    // ClearHotTab also stops the timer, so ticks end once the cursor has left the tabs.
    if (TabAtPos(p.X, p.Y) < 0)
        ClearHotTab();
}

void TFcCustomTabControl::SetHotTrack(bool value) {
    FHotTrack = value;
    // The timer is only needed while hot tracking or tab hints are on.
    if (!FHotTrack && !FTabHints)
        StopHotTimer();
}

void TFcCustomTabControl::SetTabHints(bool value) {
    FTabHints = value;
    if (!FHotTrack && !FTabHints)
        StopHotTimer();
}

// ---- Keys ----------------------------------------------------------------------------------------------

// The tab a navigation key selects, or -1. Each key looks at every tab at most once: Home and End walk
// from their end of the list towards the other and stop at the selected tab or past the last one; the
// arrows step from the selected tab with wrap-around (from the first or last tab when none is selected).
int32_t TFcCustomTabControl::KeyTarget(uint16_t key) {
    const int32_t count = FTabs->Count();
    // A FTabIndex outside the list counts as no selection.
    const int32_t sel = FTabIndex >= 0 && FTabIndex < count ? FTabIndex : -1;
    if (key == win::VK_HOME || key == win::VK_END) {
        const int32_t step = key == win::VK_HOME ? 1 : -1;
        for (int32_t t = key == win::VK_HOME ? 0 : count - 1; t >= 0 && t < count; t += step) {
            if (t == sel)
                return -1;
            if (CanChange(t))
                return t;
        }
        return -1;
    }
    bool forward;
    switch (key) {
    case win::VK_RIGHT:
    case win::VK_DOWN:
        forward = true;
        break;
    case win::VK_LEFT:
    case win::VK_UP:
        forward = false;
        break;
    default:
        return -1;
    }
    // A reversed sequence swaps the arrows' meaning.
    if (FTabSequence == tsReverse)
        forward = !forward;
    // Backward steps add count - 1 instead of subtracting, which keeps the modulo non-negative.
    // For example, with 5 tabs and tab 3 selected, backward visits 2, 1, 0 and 4.
    const int32_t step = forward ? 1 : count - 1;
    int32_t t = sel >= 0 ? (sel + step) % count : (forward ? 0 : count - 1);
    // With a selection there are count - 1 candidates, because the selected tab is skipped;
    // without one all count tabs are tried.
    for (int32_t n = sel >= 0 ? count - 1 : count; n > 0; --n, t = (t + step) % count)
        if (CanChange(t))
            return t;
    return -1;
}

void TFcCustomTabControl::KeyDown(uint16_t& key, vcl::TShiftState shift) {
    // The base runs first, so OnKeyDown can change or clear the key.
    vcl::TCustomControl::KeyDown(key, shift);
    // Leaving early on an empty list keeps KeyTarget from taking a modulo by zero.
    if (FTabs->Count() == 0)
        return;
    const int32_t target = KeyTarget(key);
    if (target >= 0 && target != FTabIndex)
        SelectByKey(target);
}

void TFcCustomTabControl::SelectByKey(int32_t target) {
    {
        // CanChange has answered already.
        vcl::TSetForScope skipCanChange(FSkipCanChange, true);
        // The scope object restores FSkipCanChange before DoTabClick runs.
        SetTabIndex(target);
    }
    DoTabClick();
}

bool TFcCustomTabControl::DialogChar(uint32_t ch) {
    // A control that cannot take the focus ignores accelerators.
    if (!CanFocus())
        return false;
    for (int32_t i = 0; i < FTabs->Count(); ++i) {
        const TFcTabData* t = FTabs->Items(i);
        if (!t->Enabled || !t->Visible || !vcl::IsAccel(ch, t->Caption))
            continue;
        SetFocus();
        if (Focused()) {
            const int32_t old = FTabIndex;
            SetTabIndex(i);
            if (FTabIndex == i && old != i)
                DoTabClick();
        }
        // The first enabled, visible tab whose caption matches consumes the character, even when
        // the focus was refused.
        return true;
    }
    return false;
}

// ---- Dragging a tab ------------------------------------------------------------------------------------

TRect TFcCustomTabControl::MoveMarkerRect(int32_t i) {
    const TRect r = TabRect(i);
    // Half the fixed dimension pulls the marker inward on slanted tab styles.
    const int32_t half = FFixedDimension / 2;
    // Before the selected tab in the sequence the marker sits at the tab's near end, otherwise at its far end.
    const bool nearEnd = i < FTabIndex;
    const bool standard = FTabSequence == tsStandard;
    // A reversed sequence mirrors the near and far ends. For example, with a top strip, tab Left
    // 40 and no double slant, along is 32, giving the marker {32, Top - 2, 47, Top + 6}.
    const bool leftOrTopEnd = nearEnd == standard;
    int32_t along;
    if (leftOrTopEnd)
        along = (HorizontalStrip() ? r.Left : r.Top) - 8 + (FTabStyle == tsDoubleSlant ? half : 0);
    else
        along = (HorizontalStrip() ? r.Right : r.Bottom) - 7 +
                (FTabStyle == tsSingleSlant || FTabStyle == tsDoubleSlant ? -half : 1);
    switch (FTabOrientation) {
    case toTop:
        return {along, r.Top - 2, along + 15, r.Top + 6};
    case toBottom:
        return {along, r.Bottom - 6, along + 15, r.Bottom + 2};
    case toLeft:
        return {r.Left - 2, along, r.Left + 6, along + 15};
    default:
        return {r.Right - 6, along, r.Right + 2, along + 15};
    }
}

void TFcCustomTabControl::DrawMoveMarker(const TRect& r) {
    if (!FMarkerWindow) {
        // The marker window is created on first use with the control as owner. FreeNotification
        // registers the control to be told when the marker is freed.
        FMarkerWindow = new TFcMoveMarkerWindow(this);
        FMarkerWindow->FreeNotification(this);
    }
    // The rect is turned into screen coordinates because the marker is a top-level window.
    const TPoint tl = ClientToScreen({r.Left, r.Top});
    const TRect screen{tl.X, tl.Y, tl.X + r.Width(), tl.Y + r.Height()};
    // Drawn a second time at the same place, the marker goes, as an inverted copy would.
    if (FMarkerWindow->GetShown() && FMarkerWindow->GetScreenRect() == screen) {
        FMarkerWindow->Hide();
        return;
    }
    vcl::TBitmap bmp;
    bmp.SetWidth(r.Width());
    bmp.SetHeight(r.Height());
    vcl::TCanvas* c = bmp.GetCanvas();
    c->GetBrush()->SetColor(vcl::clBtnShadow);
    c->FillRect({0, 0, r.Width(), r.Height()});
    c->GetBrush()->SetColor(vcl::clBlack);
    c->GetPen()->SetColor(vcl::clBlack);
    // Two triangles 8 pixels wide pointing at the insertion edge from either side of it.
    const int32_t w = r.Width(), h = r.Height();
    if (HorizontalStrip()) {
        // x0 centres the 8-pixel triangles. For example, a width of 15 gives x0 = 3, and rows 0 to
        // 3 fill widths 8, 6, 4 and 2.
        const int32_t x0 = (w - 8) / 2;
        for (int32_t row = 0; row < 4; ++row) {
            c->FillRect({x0 + row, row, x0 + 8 - row, row + 1});
            c->FillRect({x0 + row, h - 1 - row, x0 + 8 - row, h - row});
        }
    } else {
        const int32_t y0 = (h - 8) / 2;
        for (int32_t col = 0; col < 4; ++col) {
            c->FillRect({col, y0 + col, col + 1, y0 + 8 - col});
            c->FillRect({w - 1 - col, y0 + col, w - col, y0 + 8 - col});
        }
    }
    FMarkerWindow->ShowAt(screen, &bmp);
}

void TFcCustomTabControl::EraseMoveMarker() {
    if (FMarkerShown) {
        // The flag is cleared before the redraw; drawing again at FMarkerRect is what hides the
        // marker.
        FMarkerShown = false;
        DrawMoveMarker(FMarkerRect);
    }
}

void TFcCustomTabControl::DragOver(vcl::TObject* source, int32_t x, int32_t y, vcl::TDragState state,
                                   bool& accept) {
    vcl::TCustomControl::DragOver(source, x, y, state, accept);
    // Only the control's own drag moves its tabs.
    if (!FAllowTabDragging || source != this)
        return;
    if (state == vcl::dsDragLeave) {
        EraseMoveMarker();
        FDragTarget = -1;
        return;
    }
    const int32_t t = TabAtPos(x, y);
    // Only a tab other than the active one accepts the drop.
    accept = t >= 0 && t != FTabIndex;
    // The marker is redrawn only when the tab under the cursor changes.
    if (t == FDragTarget)
        return;
    EraseMoveMarker();
    // The target is recorded even when it is rejected, so a rejected tab is not re-evaluated on
    // every move.
    FDragTarget = t;
    if (accept) {
        FMarkerRect = MoveMarkerRect(t);
        DrawMoveMarker(FMarkerRect);
        FMarkerShown = true;
    }
}

void TFcCustomTabControl::DragDrop(vcl::TObject* source, int32_t x, int32_t y) {
    // The marker goes and the target resets before the move, so the next drag starts clean.
    EraseMoveMarker();
    FDragTarget = -1;
    if (FAllowTabDragging && source == this) {
        const int32_t t = TabAtPos(x, y);
        if (t >= 0 && t != FTabIndex)
            MoveActiveTab(t);
    }
    // The base call comes after MoveActiveTab, so it runs once the tabs are already moved.
    vcl::TCustomControl::DragDrop(source, x, y);
}

void TFcCustomTabControl::DoEndDrag(vcl::TObject* target, int32_t x, int32_t y) {
    // A cancelled drag leaves no marker behind.
    EraseMoveMarker();
    // Resetting the target makes the next drag's first DragOver draw a marker.
    FDragTarget = -1;
    vcl::TCustomControl::DoEndDrag(target, x, y);
}

} // namespace controls
