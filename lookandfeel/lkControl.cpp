// TlkControl: the look-and-feel border, the scroll bars and size grip and the rules that show and hide them,
// clipped content painting, the keys it asks for, the wheel, focus on click, the popup menu, cursors, font
// listeners, the mouse capture object, the press that may begin a drag, and middle-button panning.
#include "lookandfeel/lkControls.h"

#include "lookandfeel/lkClasses.h"
#include "lookandfeel/lkGraphics.h"
#include "lookandfeel/lkLookAndFeels.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Scope.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/User.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Cursors.h"
#include "platform/win/user/WindowStyles.h"
#include "platform/win/user/controls/CommCtrl.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace lookandfeel {

namespace {

// Showing one bar narrows the content and may need the other, which may need the first again: the
// calculation settles within this many passes, or the nested update's oscillation rule stops it.
constexpr int MaxScrollBarPasses = 4;

// Middle-button panning: the timer's identifier on the control's window and its period; the fastest speed.
constexpr uintptr_t PanTimerId = 0x4C4B;
// Each tick may scroll one line; the speed sets how many ticks pass between scrolls, as worked out
// in Pan.
constexpr win::UINT PanInterval = 20;
constexpr int32_t PanMaxSpeed = 12;

// A control wider or higher than this gets its mouse points from the cursor: the message's 16 bits wrap.
constexpr int32_t MaxMessageCoordinate = 32768;

} // namespace

// The bars and the size grip exist only when HasScrollBars() answers true here, which is why many
// bar methods first check FHScrollBar. The default cursor is read before anything can change it.
TlkControl::TlkControl(vcl::TComponent* owner) : vcl::TCustomControl(owner) {
    FDefaultCursor = vcl::TCustomControl::GetCursor();
    FLkCanvas = std::make_unique<TlkCanvas>(GetCanvas());
    FLookAndFeel = std::make_unique<TlkLookAndFeel>(this);
    // A look-and-feel change lets the descendant react through LookAndFeelChanged and then
    // repaints the whole control.
    FLookAndFeel->OnChanged = [this](TlkLookAndFeel*, TlkLookAndFeelValues) {
        LookAndFeelChanged();
        Invalidate();
    };
    if (HasScrollBars()) {
        FHScrollBar = new TlkControlScrollBar(this);
        // The bars start at the system's thickness; ScrollBarMetricsChanged keeps them at it
        // later.
        FHScrollBar->SetBounds(0, 0, 100, win::GetSystemMetrics(win::SM_CYHSCROLL));
        FHScrollBar->OnScroll = [this](vcl::TObject*, vcl::TScrollCode code, int32_t& position) {
            Scroll(vcl::sbHorizontal, code, position);
        };
        FVScrollBar = new TlkControlScrollBar(this);
        FVScrollBar->SetKind(vcl::sbVertical);
        FVScrollBar->SetBounds(0, 0, win::GetSystemMetrics(win::SM_CXVSCROLL), 100);
        FVScrollBar->OnScroll = [this](vcl::TObject*, vcl::TScrollCode code, int32_t& position) {
            Scroll(vcl::sbVertical, code, position);
        };
        FSizeGrip = new TlkSizeGrip(this);
        FSizeGrip->SetVisible(false);
        RegisterSettingsControl(this);
    }
    SetTabStop(NeedsFocus());
}

TlkControl::~TlkControl() {
    // The popup menu goes first, so its free notification to this control is removed while the
    // control is still whole.
    SetPopupMenu(nullptr);
    FFontListeners.Clear();
    FDragAndDropObject.reset();
    FDragImages.reset();
    UnregisterSettingsControl(this);
    // The pointers are nulled after deleting, so code reached during the rest of destruction finds
    // no bars and its FHScrollBar checks return early.
    delete FHScrollBar;
    delete FVScrollBar;
    delete FSizeGrip;
    FHScrollBar = FVScrollBar = nullptr;
    FSizeGrip = nullptr;
    FLkCanvas.reset();
    FLookAndFeel.reset();
    ClearObjectLinks();
}

const TlkCustomLookAndFeelPainter* TlkControl::Painter() { return FLookAndFeel->Painter(); }

void TlkControl::SetBorderStyle(TlkControlBorderStyle value) {
    if (vcl::SetIfChanged(FBorderStyle, value))
        BoundsChanged();
}

void TlkControl::SetScrollBars(TlkScrollStyle value) {
    if (vcl::SetIfChanged(FScrollBars, value))
        BoundsChanged();
}

// ---- Geometry -------------------------------------------------------------------------------------------

int32_t TlkControl::BorderSize() {
    // Zero when the style is none or no painter is present; otherwise the painter's container
    // border width, taken on each side.
    return FBorderStyle == lkcbsNone || !Painter() ? 0 : Painter()->ContainerBorderWidth();
}

win::TRect TlkControl::GetBorderRect() {
    // Before the window exists the client area is unknown, so the rectangle is built from the
    // width and height.
    return HandleAllocated() ? GetClientRect() : win::TRect{0, 0, GetWidth(), GetHeight()};
}

// The content area is the border rectangle shrunk by the border on every side, less the visible
// bars at the bottom and right. Example: a 200 by 100 rectangle with border 1 and both 17-pixel
// bars visible gives 1,1,182,82.
win::TRect TlkControl::GetClientBounds() {
    const int32_t border = BorderSize();
    win::TRect r = win::Inflate(GetBorderRect(), -border, -border);
    if (FHScrollBar && FHScrollBar->GetVisible())
        r.Bottom -= FHScrollBar->GetHeight();
    if (FVScrollBar && FVScrollBar->GetVisible())
        r.Right -= FVScrollBar->GetWidth();
    return r;
}

// These bounds assume the bars exist; they are reached only through SetScrollBarsBounds, after
// UpdateScrollBars has checked FHScrollBar.
win::TRect TlkControl::GetHScrollBarBounds() {
    const win::TRect c = GetClientBounds();
    return {c.Left, c.Bottom, c.Right, c.Bottom + FHScrollBar->GetHeight()};
}

win::TRect TlkControl::GetVScrollBarBounds() {
    const win::TRect c = GetClientBounds();
    return {c.Right, c.Top, c.Right + FVScrollBar->GetWidth(), c.Bottom};
}

// The corner square to the right of the horizontal bar and below the vertical one, sized by their
// thicknesses.
win::TRect TlkControl::GetSizeGripBounds() {
    const win::TRect c = GetClientBounds();
    return {c.Right, c.Bottom, c.Right + FVScrollBar->GetWidth(), c.Bottom + FHScrollBar->GetHeight()};
}

void TlkControl::SetScrollBarsBounds() {
    // The grip is positioned even while hidden, so it is already in place when both bars show.
    for (auto [control, r] : {std::pair<vcl::TControl*, win::TRect>{FHScrollBar, GetHScrollBarBounds()},
                              {FVScrollBar, GetVScrollBarBounds()}, {FSizeGrip, GetSizeGripBounds()}})
        control->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

// Parenting waits for CreateWnd, so the bars become children of a window that exists.
void TlkControl::InitScrollBars() {
    if (!FHScrollBar)
        return;
    FHScrollBar->SetParent(this);
    FVScrollBar->SetParent(this);
    FSizeGrip->SetParent(this);
}

// ---- Scroll bars ----------------------------------------------------------------------------------------

TlkScrollBarData& TlkControl::Data(vcl::TScrollBarKind kind) { return Bar(kind)->Data; }

// Fills only the bar's data, which UpdateScrollBars later passes to the bar through
// ApplyParameters. Asking to show adds the kind to FScrollBars, and this method never removes it.
// The data is reset to hidden first, so a refused or fitting range leaves the bar hidden unless
// hiding is forbidden.
void TlkControl::SetScrollBarInfo(vcl::TScrollBarKind kind, int32_t min, int32_t max, int32_t step, int32_t page,
                                  int32_t position, bool allowShow, bool allowHide) {
    if (!FHScrollBar)
        return;
    TlkScrollBarData& d = Data(kind);
    d.AllowShow = allowShow;
    if (allowShow)
        FScrollBars = TlkScrollStyle(FScrollBars | (kind == vcl::sbHorizontal ? lkssHorizontal : lkssVertical));
    d.AllowHide = allowHide;
    d.Visible = false;
    if (!allowShow)
        return;
    // The range is empty, fits in one page, or the position lies below it; the 64-bit sums keep
    // max minus min from overflowing. Example: min 0, max 99, page 100 gives 100 >= 100, so the
    // bar hides, or stays shown but disabled when hiding is not allowed. Min, Max and the rest
    // keep their earlier values.
    if (max < min || int64_t(page) >= int64_t(max) - min + 1 || position < min) {
        if (!allowHide) {
            d.Visible = true;
            d.Enabled = false;
        }
        return;
    }
    d.Min = min;
    d.Max = max;
    d.Position = position;
    d.PageSize = page;
    // The steps are kept between 1 and 32767: a step of 0 becomes 1, and a page of 50000 gives a
    // large step of 32767.
    d.SmallChange = vcl::TScrollBarInc(std::clamp(step, 1, 32767));
    // The page is the large step, within what a step can be.
    d.LargeChange = vcl::TScrollBarInc(std::clamp(page, 1, 32767));
    d.Visible = true;
    d.Enabled = true;
}

void TlkControl::CalculateScrollBarsParameters() {
    // FScrollBarsCalculating stays true for the whole calculation, including the passes and the
    // final re-fill.
    vcl::TSetForScope calculating(FScrollBarsCalculating, true);
    FHScrollBar->Data.Visible = false;
    FVScrollBar->Data.Visible = false;
    // The passes start with both bars hidden; each pass re-fills the data, and the loop stops at
    // the first pass that leaves both Visible flags as it found them.
    for (int pass = 0; pass < MaxScrollBarPasses; ++pass) {
        const bool h = FHScrollBar->Data.Visible, v = FVScrollBar->Data.Visible;
        InitScrollBarsParameters();
        if (h == FHScrollBar->Data.Visible && v == FVScrollBar->Data.Visible)
            break;
    }
    // Two bars that are there only because of each other both go: each page grows by the other's thickness.
    TlkScrollBarData& hd = FHScrollBar->Data;
    TlkScrollBarData& vd = FVScrollBar->Data;
    // A bar can go if its page from the current position, widened by the other bar's thickness,
    // would reach the end of the range. Example: range 0 to 499, position 0, page 490 and an other
    // bar of 17 give 0 + 490 + 17 = 507 >= 500.
    auto removable = [](const TlkScrollBarData& d, int32_t other) {
        return d.Visible && d.Enabled && d.AllowHide &&
               int64_t(d.Position) + d.PageSize + other >= int64_t(d.Max) - d.Min + 1;
    };
    const int32_t hThick = FHScrollBar->GetHeight(), vThick = FVScrollBar->GetWidth();
    if (removable(hd, vThick) && removable(vd, hThick) && CanHideScrollBar(vcl::sbHorizontal) &&
        CanHideScrollBar(vcl::sbVertical)) {
        // Copies are taken because SetScrollBarInfo rewrites the same data it reads from. With the
        // enlarged pages it decides again and hides each bar whose page now covers the range.
        const TlkScrollBarData h = hd, v = vd;
        SetScrollBarInfo(vcl::sbHorizontal, h.Min, h.Max, h.SmallChange, h.PageSize + vThick, h.Position, h.AllowShow,
                         h.AllowHide);
        SetScrollBarInfo(vcl::sbVertical, v.Min, v.Max, v.SmallChange, v.PageSize + hThick, v.Position, v.AllowShow,
                         v.AllowHide);
    }
}

// Only the outermost call records where the bars were; nested calls, such as those coming through
// BoundsChanged, compare against that record so the bars do not flip back and forth.
void TlkControl::UpdateScrollBars() {
    if (!HasScrollBars() || !FHScrollBar)
        return;
    const bool outermost = !FScrollBarsUpdating;
    if (outermost) {
        FInitialHVisible = FHScrollBar->GetVisible();
        FInitialVVisible = FVScrollBar->GetVisible();
    }
    vcl::TSetForScope updating(FScrollBarsUpdating, true);
    // FInitialParameters lasts until the end of the outermost update; while it is set, nested
    // updates skip the calculation and keep the data they find.
    vcl::ScopeExit clearInitial([&]() noexcept {
        if (outermost)
            FInitialParameters = false;
    });
    const bool hBefore = FHScrollBar->GetVisible(), vBefore = FVScrollBar->GetVisible();
    // Calculation and application may run handlers that free this control, so each step checks the
    // watch before touching members.
    TlkObjectLinkScope link(this);
    if (!FInitialParameters)
        CalculateScrollBarsParameters();
    if (!link.Alive())
        return;
    if (!outermost && FHScrollBar->Data.Visible == FInitialHVisible && FVScrollBar->Data.Visible == FInitialVVisible) {
        // A nested update would flip the bars back to where the outermost one found them: the bars stay as
        // they are, those that changed disabled.
        FInitialParameters = true;
        for (TlkControlScrollBar* bar : {FHScrollBar, FVScrollBar})
            if (bar->GetVisible() != (bar == FHScrollBar ? FInitialHVisible : FInitialVVisible))
                bar->SetEnabled(false);
    } else {
        FHScrollBar->ApplyParameters();
        FVScrollBar->ApplyParameters();
    }
    if (!link.Alive())
        return;
    // A bar that appeared or vanished changes the client bounds, so the update starts over as a
    // nested call through BoundsChanged, which lays the bars out; this call stops here.
    if (FHScrollBar->GetVisible() != hBefore || FVScrollBar->GetVisible() != vBefore) {
        BoundsChanged();
        return;
    }
    FSizeGrip->SetVisible(FHScrollBar->GetVisible() && FVScrollBar->GetVisible());
    SetScrollBarsBounds();
    if (ScrollBarsOnTop())
        for (vcl::TControl* control : {static_cast<vcl::TControl*>(FHScrollBar), static_cast<vcl::TControl*>(FVScrollBar),
                                       static_cast<vcl::TControl*>(FSizeGrip)})
            control->BringToFront();
}

void TlkControl::BoundsChanged() { UpdateScrollBars(); }

// Runs when LKM_SCROLLBARMETRICSCHANGED arrives, which is posted after each WM_NCCALCSIZE. Nothing
// happens while the bars already have the system thickness; otherwise only the thickness changes
// and the layout is redone.
void TlkControl::ScrollBarMetricsChanged() {
    if (!FHScrollBar)
        return;
    const int32_t h = win::GetSystemMetrics(win::SM_CYHSCROLL), v = win::GetSystemMetrics(win::SM_CXVSCROLL);
    if (FHScrollBar->GetHeight() == h && FVScrollBar->GetWidth() == v)
        return;
    FHScrollBar->SetBounds(FHScrollBar->GetLeft(), FHScrollBar->GetTop(), FHScrollBar->GetWidth(), h);
    FVScrollBar->SetBounds(FVScrollBar->GetLeft(), FVScrollBar->GetTop(), v, FVScrollBar->GetHeight());
    BoundsChanged();
}

// ---- Painting, window, input ----------------------------------------------------------------------------

void TlkControl::Paint() {
    // The border is painted over the full rectangle first; clipping to the client bounds then
    // keeps DoPaint off the border and the bars.
    if (FBorderStyle == lkcbsSingle && Painter())
        Painter()->PaintContainerBorder(FLkCanvas.get(), GetBorderRect());
    FLkCanvas->IntersectClipRect(GetClientBounds());
    DoPaint();
}

void TlkControl::CreateParams(vcl::TCreateParams& params) {
    vcl::TCustomControl::CreateParams(params);
    params.Style |= win::WS_CLIPCHILDREN;
}

void TlkControl::CreateWnd() {
    vcl::TCustomControl::CreateWnd();
    // Known once the descendant is whole.
    if (HasDragImages())
        SetControlStyle(GetControlStyle().Include(vcl::csDisplayDragImage));
    InitScrollBars();
}

void TlkControl::Resize() {
    vcl::TCustomControl::Resize();
    BoundsChanged();
}

bool TlkControl::FocusOnClickAllowed() {
    // Never at design time, and only when focus on click is set, the control wants focus and it
    // can take it.
    return !GetComponentState().Contains(vcl::csDesigning) && FFocusOnClick && NeedsFocus() && CanFocus();
}

void TlkControl::FocusChanged() {
    if (OnFocusChanged)
        OnFocusChanged(this);
}

bool TlkControl::CanFocusEx() {
    vcl::TCustomForm* form = vcl::GetParentForm(this);
    // A control without a parent form relies on its own CanFocus; with a form, the form must also
    // be able to take focus, and be enabled and visible.
    return CanFocus() && (!form || (form->CanFocus() && form->GetEnabled() && form->GetVisible()));
}

void TlkControl::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    // The press position is the origin of the drag threshold checked in MouseMove and
    // WithinDragArea.
    FMouseDownPos = {x, y};
    TlkObjectLinkScope link(this);
    if (FocusOnClickAllowed() && !shift.Contains(vcl::ssDouble)) {
        // SetFocus may run handlers that free the control, hence the check that follows.
        SetFocus();
        if (!link.Alive())
            return;
        vcl::TCustomForm* form = vcl::GetParentForm(this);
        // The form already names this control as active, yet the window lacks focus, so the window
        // is focused directly.
        if (form && form->GetActiveControl() == this && !Focused())
            win::SetFocus(GetHandle());
        // Still unfocused and not allowed a press without focus: the capture is let go and the
        // press goes no further, not even to the base class.
        if (!Focused() && !AllowsMouseDownWithoutFocus()) {
            win::ReleaseCapture();
            return;
        }
    }
    // The control's own drag and drop: a left press where it may begin, else whatever was pending ends.
    if (button == vcl::mbLeft && !shift.Contains(vcl::ssDouble) && StartDragAndDrop({x, y})) {
        // An immediate start begins the drag at once; otherwise ddsStarting waits for MouseMove to
        // pass the drag threshold.
        if (GetDragAndDropObject()->ImmediateStart())
            BeginDragAndDrop();
        else
            SetDragAndDropState(ddsStarting);
    } else
        FinishDragAndDrop(false);
    if (!link.Alive())
        return;
    MouseDownHook(button, shift, x, y);
    if (!link.Alive())
        return;
    vcl::TCustomControl::MouseDown(button, shift, x, y);
    // The pressed flag is set only while the base class left this window holding the capture;
    // IsMouseOperationActive reads it.
    if (link.Alive() && HandleAllocated() && win::GetCapture() == GetHandle())
        FMouseButtonPressed = true;
}

void TlkControl::MouseMove(vcl::TShiftState shift, int32_t x, int32_t y) {
    {
        vcl::TSetForScope setting(FSettingCursor, true); // the default cursor stays
        SetCursor(GetCursor(x, y));
    }
    TlkObjectLinkScope link(this);
    vcl::TCustomControl::MouseMove(shift, x, y);
    if (!link.Alive())
        return;
    // A pending drag begins once the pointer moves beyond the threshold around the press; from
    // then on each move feeds DragAndDrop.
    if (FDragAndDropState == ddsStarting && !IsWithinDragThreshold(FMouseDownPos, x, y))
        BeginDragAndDrop();
    if (FDragAndDropState == ddsInProcess) {
        bool accepted = false;
        DragAndDrop({x, y}, accepted);
    }
}

void TlkControl::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    // The pressed flag clears first; CancelMouseOperations then finishes the drag and drops the
    // capture object before the base class sees the release.
    FMouseButtonPressed = false;
    TlkObjectLinkScope link(this);
    CancelMouseOperations();
    if (link.Alive())
        vcl::TCustomControl::MouseUp(button, shift, x, y);
}

void TlkControl::KeyDown(uint16_t& key, vcl::TShiftState shift) {
    // Escape finishes a pending or running drag before the key goes on to the base class.
    if (key == win::VK_ESCAPE) {
        TlkObjectLinkScope link(this);
        FinishDragAndDrop(false);
        if (!link.Alive())
            return;
    }
    vcl::TCustomControl::KeyDown(key, shift);
}

void TlkControl::CancelMouseOperations() {
    TlkObjectLinkScope link(this);
    FinishDragAndDrop(true);
    if (link.Alive())
        SetMouseCaptureObject(nullptr);
}

void TlkControl::MouseCaptureReleased() {
    FMouseButtonPressed = false;
    SetMouseCaptureObject(nullptr);
}

bool TlkControl::IsMouseOperationActive(int32_t, int32_t, vcl::TShiftState) {
    return FDragAndDropState != ddsNone || FMouseButtonPressed;
}

bool TlkControl::WithinDragArea(int32_t x, int32_t y) {
    return GetDragMode() == vcl::dmManual || IsWithinDragThreshold(FMouseDownPos, x, y);
}

// Setting the same object again does nothing. The previous object, if it is an
// IlkMouseCaptureObject, gets DoCancelMode before the capture changes; a new object takes the
// window's capture, and clearing it releases the capture this window holds.
void TlkControl::SetMouseCaptureObject(vcl::TObject* value) {
    if (value == FMouseCaptureObject)
        return;
    vcl::TObject* old = FMouseCaptureObject;
    FMouseCaptureObject = value;
    TlkObjectLinkScope link(this);
    if (auto* told = dynamic_cast<IlkMouseCaptureObject*>(old))
        told->DoCancelMode();
    if (!link.Alive() || !HandleAllocated())
        return;
    if (FMouseCaptureObject) {
        win::SetCapture(GetHandle());
    } else if (win::GetCapture() == GetHandle()) {
        win::ReleaseCapture();
        // A drag still waiting to start is cancelled through WM_CANCELMODE, which Dispatch answers
        // by finishing the drag and clearing the mouse state.
        if (link.Alive() && FDragAndDropState == ddsStarting)
            Perform(win::WM_CANCELMODE);
    }
}

void TlkControl::CursorChangeHook() {
    // While MouseMove sets a position-dependent cursor, FSettingCursor keeps that cursor from
    // becoming the default.
    if (!FSettingCursor)
        FDefaultCursor = vcl::TCustomControl::GetCursor();
}

void TlkControl::FontChanged() {
    TlkObjectLinkScope link(this);
    // Each listener is told in turn; once the control is freed, the remaining listeners are
    // skipped.
    FFontListeners.ForEach([&](IlkFontListener* listener) {
        if (link.Alive())
            listener->FontChanged(this, GetFont());
    });
    if (link.Alive())
        Invalidate();
}

// ---- Popup menu -----------------------------------------------------------------------------------------

void TlkControl::SetPopupMenu(vcl::TComponent* value) {
    // Only a TPopupMenu or an IlkPopupMenu is accepted; any other component is ignored and the
    // current menu stays.
    if (value && !dynamic_cast<vcl::TPopupMenu*>(value) && !dynamic_cast<IlkPopupMenu*>(value))
        return;
    if (value == FPopupMenu)
        return;
    if (FPopupMenu)
        FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = value;
    // The free notification makes Notification clear FPopupMenu when the menu is freed.
    if (value)
        value->FreeNotification(this);
}

vcl::TPopupMenu* TlkControl::GetPopupMenu() const { return dynamic_cast<vcl::TPopupMenu*>(FPopupMenu); }

void TlkControl::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    vcl::TCustomControl::Notification(component, operation);
    if (operation == vcl::opRemove && component == FPopupMenu)
        FPopupMenu = nullptr;
}

bool TlkControl::ShowPopupMenu(vcl::TComponent* menu, int32_t x, int32_t y) { return PopupMenuAt(this, menu, x, y); }

void TlkControl::DoContextPopup(vcl::TPoint mousePos, bool& handled) {
    TlkObjectLinkScope link(this);
    if (OnContextPopup)
        OnContextPopup(this, mousePos, handled);
    if (handled || !link.Alive())
        return;
    // From the keyboard the menu opens at the control's corner.
    const bool fromKeys = mousePos.X == -1 && mousePos.Y == -1;
    // Example: a keyboard request at (-1, -1) opens the menu at the screen point of the client
    // origin.
    const vcl::TPoint at = ClientToScreen(fromKeys ? vcl::TPoint{0, 0} : mousePos);
    handled = ShowPopupMenu(FPopupMenu, at.X, at.Y);
}

bool TlkControl::HandleContextMenu(vcl::TMessage& m) {
    // A message already answered with a nonzero result counts as handled.
    if (m.Result != 0)
        return true;
    if (IsDesigning())
        return false;
    vcl::TPoint p{win::GET_X_LPARAM(m.LParam), win::GET_Y_LPARAM(m.LParam)};
    const bool fromKeys = p.X == -1 && p.Y == -1;
    // A mouse request outside the client rectangle, such as one on the border, is left to the base
    // class.
    if (!fromKeys) {
        p = ScreenToClient(p);
        if (!win::Contains(GetClientRect(), p))
            return false;
    }
    bool handled = false;
    DoContextPopup(p, handled);
    if (handled)
        m.Result = 1;
    return handled;
}

// ---- Middle-button panning ------------------------------------------------------------------------------

void TlkControl::SetPanCursor() {
    if (vcl::Screen)
        win::SetCursor(vcl::Screen->GetCursors(FPanCursor));
}

namespace {

// The anchor's picture: the directions it scrolls in, framed in an ellipse of the window-text colour.
void DrawPanAnchor(vcl::TBitmap& anchorImage, bool h, bool v) {
    vcl::TBitmap picture;
    // The picture shows both directions when both bars are visible, otherwise the directions of
    // the one visible bar.
    picture.LoadFromResourceName(h && v ? "LK_FULLSCROLLBITMAP" : v ? "LK_VERSCROLLBITMAP" : "LK_HORSCROLLBITMAP");
    const int32_t w = picture.GetWidth(), ht = picture.GetHeight();
    anchorImage.SetPixelFormat(vcl::pf24bit);
    anchorImage.SetSize(w, ht);
    vcl::TCanvas* canvas = anchorImage.GetCanvas();
    canvas->Draw(0, 0, &picture);
    canvas->GetBrush()->SetStyle(vcl::bsClear);
    canvas->GetPen()->SetColor(vcl::clWindowText);
    canvas->Ellipse(0, 0, w, ht);
}

// The anchor's round topmost window, centred on start and owned by owner; null when it cannot be made.
win::HWND ShowPanAnchor(win::HWND owner, const win::TPoint& start, vcl::TBitmap& anchorImage) {
    // A static bitmap window shown without activation, so the focus stays where it was.
    const int32_t w = anchorImage.GetWidth(), ht = anchorImage.GetHeight();
    const win::HWND anchor = win::CreateWindowEx(
        win::WS_EX_TOPMOST | win::WS_EX_TOOLWINDOW, win::WC_STATIC, "", win::WS_POPUP | win::SS_BITMAP,
        start.X - w / 2, start.Y - ht / 2, w, ht, owner, nullptr, nullptr, nullptr);
    if (!anchor)
        return nullptr;
    win::SetWindowRgn(anchor, win::CreateEllipticRgn(0, 0, w + 1, ht + 1), false);
    win::SendMessage(anchor, win::STM_SETIMAGE, win::IMAGE_BITMAP, win::LPARAM(anchorImage.GetHandle()));
    win::ShowWindow(anchor, win::SW_SHOWNOACTIVATE);
    win::UpdateWindow(anchor);
    return anchor;
}

// Where the pointer is against the anchor: the bar and direction it scrolls, how fast, and its cursor.
struct TPanMotion {
    TPanMotion(const win::TPoint& start, int32_t w, int32_t ht, bool h, bool v)
        : Start(start), Width(w), H(h), V(v),
          // The neutral zone: the anchor's square, across the whole screen on an axis that does not scroll.
          Zone{h ? start.X - w / 2 : INT_MIN / 2, v ? start.Y - ht / 2 : INT_MIN / 2,
               h ? start.X - w / 2 + w : INT_MAX / 2, v ? start.Y - ht / 2 + ht : INT_MAX / 2} {}

    // Takes the pointer at p; gives the cursor to show.
    vcl::TCursor Follow(const win::TPoint& p) {
        const int32_t dx = p.X - Start.X, dy = p.Y - Start.Y;
        // Inside the zone the speed is zero and the cursor shows the directions available.
        if (win::Contains(Zone, p)) {
            Speed = 0;
            return H && V ? crlkFullScroll : H ? crlkHorScroll : crlkVerScroll;
        }
        LeftZone = true;
        // The axis with the larger offset wins, with ties going to vertical; with only one bar,
        // that bar's axis is always taken.
        const bool vertical = V && (std::abs(dy) >= std::abs(dx) || !H);
        Kind = vertical ? vcl::sbVertical : vcl::sbHorizontal;
        const int32_t distance = vertical ? std::abs(dy) : std::abs(dx);
        const int32_t half = Width / 2;
        // The speed grows by one every five pixels past half the anchor width, up to PanMaxSpeed.
        // Example: width 32 and offset 40 give (40 - 16) / 5 + 1 = 5.
        Speed = std::min(PanMaxSpeed, (distance - half) / 5 + 1);
        if (vertical) {
            Code = dy < 0 ? vcl::scLineUp : vcl::scLineDown;
            return dy < 0 ? crlkUpScroll : crlkDownScroll;
        }
        Code = dx < 0 ? vcl::scLineUp : vcl::scLineDown;
        return dx < 0 ? crlkLeftScroll : crlkRightScroll;
    }

    const win::TPoint Start;
    const int32_t Width;
    const bool H, V;
    const win::TRect Zone;
    bool LeftZone = false;
    vcl::TScrollBarKind Kind = vcl::sbVertical;
    vcl::TScrollCode Code = vcl::scLineUp;
    int32_t Speed = 0; // 0: inside the zone
};

} // namespace

void TlkControl::Pan() {
    const bool h = FHScrollBar && FHScrollBar->GetVisible(), v = FVScrollBar && FVScrollBar->GetVisible();
    if ((!h && !v) || !HandleAllocated())
        return;
    // The anchor: a round window at the pointer.
    vcl::TBitmap anchorImage;
    DrawPanAnchor(anchorImage, h, v);
    win::TPoint start;
    win::GetCursorPos(&start);
    const win::HWND handle = GetHandle();
    const win::HWND anchor = ShowPanAnchor(handle, start, anchorImage);
    if (!anchor)
        return;

    TlkObjectLinkScope link(this);
    // FPanning makes SetCursorForState show the pan cursor and makes WM_CAPTURECHANGED wake this
    // loop.
    FPanning = true;
    win::SetTimer(handle, PanTimerId, PanInterval, nullptr);
    win::SetCapture(handle);
    // Timer, capture and window go whatever ends the panning, the control itself included.
    vcl::ScopeExit cleanUp([&]() noexcept {
        if (win::IsWindow(handle)) {
            win::KillTimer(handle, PanTimerId);
            if (win::GetCapture() == handle)
                win::ReleaseCapture();
        }
        win::DestroyWindow(anchor);
        if (link.Alive())
            FPanning = false;
    });

    TPanMotion motion(start, anchorImage.GetWidth(), anchorImage.GetHeight(), h, v);
    auto follow = [&] {
        win::TPoint p;
        win::GetCursorPos(&p);
        FPanCursor = motion.Follow(p);
        SetPanCursor();
    };
    follow();
    int32_t ticks = 0;
    win::MSG m;
    // The loop runs until the control is freed, the capture moves elsewhere, GetModalMessage gives
    // no message, a mouse button message other than the opening release arrives, or Escape goes
    // down or up.
    while (link.Alive() && win::GetCapture() == handle && GetModalMessage(m)) {
        if (m.message == win::WM_TIMER && m.hwnd == handle && m.wParam == PanTimerId) {
            ++ticks;
            // A scroll comes every (13 - speed) ticks: speed 5 scrolls on every 8th tick, about
            // once per 160 ms, and speed 12 scrolls on every tick.
            if (motion.Speed > 0 && ticks % (PanMaxSpeed + 1 - motion.Speed) == 0) {
                TlkControlScrollBar* bar = Bar(motion.Kind);
                int32_t position = bar->GetPosition();
                Scroll(motion.Kind, motion.Code, position);
            }
            continue;
        }
        if (m.message == win::WM_MOUSEMOVE) {
            follow();
            continue;
        }
        if (m.message >= win::WM_LBUTTONDOWN && m.message <= win::WM_MBUTTONDBLCLK) {
            // The release of the middle button that began it ends it only once the pointer left the zone.
            if (m.message == win::WM_MBUTTONUP && !motion.LeftZone)
                continue;
            break;
        }
        if (m.message == win::WM_PAINT && m.hwnd == anchor) {
            win::ValidateRect(anchor, nullptr);
            continue;
        }
        win::TranslateMessage(&m);
        win::DispatchMessage(&m);
        if ((m.message == win::WM_KEYDOWN || m.message == win::WM_KEYUP) && m.wParam == win::VK_ESCAPE)
            break;
    }
}

void TlkControl::AfterMouseDown(vcl::TMouseButton button, int32_t x, int32_t y) {
    // A middle press pans in a modal loop that returns only when panning ends.
    if (button == vcl::mbMiddle) {
        Pan();
        return;
    }
    // The automatic drag, held back by WndProc, starts here only for a left press while this
    // window still holds the capture.
    if (button != vcl::mbLeft || GetDragMode() != vcl::dmAutomatic || !HandleAllocated() ||
        win::GetCapture() != GetHandle())
        return;
    if ((IsDesigning() && !IsDragAllowedAt(x, y)) || !CanStartDrag(x, y))
        return;
    TlkObjectLinkScope link(this);
    // A result of 1 from WaitForDragStart starts the drag, unless waiting freed the control.
    if (WaitForDragStart(GetHandle()) == 1 && link.Alive())
        BeginDrag(true);
}

void TlkControl::WndProc(vcl::TMessage& m) {
    TlkObjectLinkScope link(this);
    bool handled = false;
    if ((m.Msg == win::WM_LBUTTONDOWN || m.Msg == win::WM_LBUTTONDBLCLK) && !vcl::CurrentDragObject() &&
        GetDragMode() == vcl::dmAutomatic) {
        const vcl::TPoint p{win::GET_X_LPARAM(m.LParam), win::GET_Y_LPARAM(m.LParam)};
        vcl::TControl* child = ControlAtPos(p, false, false);
        // Presses over a non-windowed child are left to the base class unchanged, as are
        // design-time presses where no mouse operation is active.
        const bool forGraphicChild = child && !dynamic_cast<vcl::TWinControl*>(child);
        if (!forGraphicChild && (!IsDesigning() || IsMouseOperationActive(p.X, p.Y, vcl::MouseShiftState(m.WParam)))) {
            // The press is the control's own: the class library does not start its automatic drag at once;
            // AfterMouseDown starts it once the pointer leaves the drag threshold.
            SetDragMode(vcl::dmManual);
            vcl::TCustomControl::WndProc(m);
            if (link.Alive())
                SetDragMode(vcl::dmAutomatic);
            handled = true;
        }
    }
    if (!handled)
        vcl::TCustomControl::WndProc(m);
    // Every follow-up step needs the control to be alive after the base class handled the message.
    if (!link.Alive())
        return;
    switch (m.Msg) {
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS: FocusChanged(); break;
    case win::WM_LBUTTONDOWN:
    case win::WM_RBUTTONDOWN:
    case win::WM_MBUTTONDOWN: {
        vcl::TPoint p{win::GET_X_LPARAM(m.LParam), win::GET_Y_LPARAM(m.LParam)};
        // Example: in a control 40000 pixels wide, a press at x 35000 arrives as -30536 in the
        // message's 16 bits, so the cursor position is read instead.
        if (GetWidth() > MaxMessageCoordinate || GetHeight() > MaxMessageCoordinate) {
            win::GetCursorPos(&p);
            p = ScreenToClient(p);
        }
        AfterMouseDown(m.Msg == win::WM_LBUTTONDOWN ? vcl::mbLeft
                       : m.Msg == win::WM_RBUTTONDOWN ? vcl::mbRight
                                                      : vcl::mbMiddle,
                       p.X, p.Y);
        break;
    }
    default: break;
    }
}

bool TlkControl::DoMouseWheel(vcl::TShiftState shift, int32_t wheelDelta, vcl::TPoint mousePos) {
    TlkObjectLinkScope link(this);
    // Returning true stops the wheel here: the base class or a handler took it, or the control was
    // freed.
    if (vcl::TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos) || !link.Alive())
        return true;
    // Without a visible vertical bar the wheel is left unhandled.
    if (!FVScrollBar || !FVScrollBar->GetVisible())
        return false;
    const bool up = wheelDelta > 0;
    // Each message moves by the system's lines setting, whatever the size of the delta: with 3
    // lines, one message gives three line scrolls.
    const int32_t lines = vcl::Mouse->GetWheelScrollLines();
    if (lines < 1) {
        // The page setting: a page a notch.
        int32_t position = FVScrollBar->GetPosition();
        Scroll(vcl::sbVertical, up ? vcl::scPageUp : vcl::scPageDown, position);
        return true;
    }
    for (int32_t i = 0; i < lines && link.Alive(); ++i) {
        int32_t position = FVScrollBar->GetPosition();
        Scroll(vcl::sbVertical, up ? vcl::scLineUp : vcl::scLineDown, position);
    }
    return true;
}

void TlkControl::Dispatch(vcl::TMessage& m) {
    switch (m.Msg) {
    // The dialog key code is answered from WantedKeys alone, without calling the base class.
    case win::WM_GETDLGCODE: m.Result = WantedKeys(); return;
    case win::WM_NCCALCSIZE:
        vcl::TCustomControl::Dispatch(m);
        // The metrics check is posted, so it runs after the frame calculation has finished.
        if (HandleAllocated())
            win::PostMessage(GetHandle(), LKM_SCROLLBARMETRICSCHANGED, 0, 0);
        return;
    case LKM_SCROLLBARMETRICSCHANGED: ScrollBarMetricsChanged(); return;
    case win::WM_PAINT: {
        // The drag image would be painted over: it hides meanwhile.
        vcl::TDragObject* drag = vcl::CurrentDragObject();
        if (drag)
            drag->HideDragImage();
        vcl::TCustomControl::Dispatch(m);
        // The image is shown again only if the same drag object is still current after painting.
        if (drag && drag == vcl::CurrentDragObject())
            drag->ShowDragImage();
        return;
    }
    case win::WM_ERASEBKGND:
        // The content paints every pixel unless the control says it has a background to erase.
        if (HasBackground())
            vcl::TCustomControl::Dispatch(m);
        else
            m.Result = 1;
        return;
    // A cancelled mode finishes any drag and clears the pressed flag and the capture object, each
    // step running only if the control survived the one before.
    case win::WM_CANCELMODE: {
        TlkObjectLinkScope link(this);
        vcl::TCustomControl::Dispatch(m);
        if (link.Alive())
            FinishDragAndDrop(false);
        if (link.Alive())
            MouseCaptureReleased();
        return;
    }
    case win::WM_CAPTURECHANGED:
        // The panning loop waits for a message to notice.
        if (FPanning)
            win::PostMessage(GetHandle(), win::WM_NULL, 0, 0);
        vcl::TCustomControl::Dispatch(m);
        return;
    case win::WM_CONTEXTMENU:
        if (!HandleContextMenu(m))
            vcl::TCustomControl::Dispatch(m);
        return;
    case win::WM_SETCURSOR:
        // When SetCursorForState sets a cursor for the current state, that answers the message;
        // otherwise the base class picks the cursor.
        if (SetCursorForState())
            m.Result = 1;
        else
            vcl::TCustomControl::Dispatch(m);
        return;
    case vcl::CM_DESIGNHITTEST:
        vcl::TCustomControl::Dispatch(m);
        // At design time the control takes the mouse at any point where a mouse operation is
        // active, unless the base class already claimed it.
        if (m.Result == 0) {
            const vcl::TPoint p{win::GET_X_LPARAM(m.LParam), win::GET_Y_LPARAM(m.LParam)};
            m.Result = IsMouseOperationActive(p.X, p.Y, vcl::MouseShiftState(m.WParam)) ? 1 : 0;
        }
        return;
    case vcl::CN_KEYDOWN:
    case vcl::CN_SYSKEYDOWN:
        // Before the key reaches the control, popup menu shortcuts and drag cancellation may
        // consume it.
        if (TakeKeyBeforeControl(m))
            m.Result = 1;
        else
            vcl::TCustomControl::Dispatch(m);
        return;
    default: break;
    }
    // The class library's change notifications, then the hook.
    TlkObjectLinkScope link(this);
    vcl::TCustomControl::Dispatch(m);
    if (link.Alive())
        CallChangeHook(m);
}

win::LRESULT TlkControl::WantedKeys() const {
    win::LRESULT code = 0;
    // Example: keys {lkkArrows, lkkTab} with Ctrl held give only DLGC_WANTARROWS.
    if (FKeys.Contains(lkkAll))
        code |= win::DLGC_WANTALLKEYS;
    if (FKeys.Contains(lkkArrows))
        code |= win::DLGC_WANTARROWS;
    if (FKeys.Contains(lkkChars))
        code |= win::DLGC_WANTCHARS;
    // Ctrl+Tab stays the dialog's, to move on.
    if (FKeys.Contains(lkkTab) && !IsCtrlPressed())
        code |= win::DLGC_WANTTAB;
    return code;
}

bool TlkControl::SetCursorForState() {
    if (FPanning) {
        SetPanCursor();
        return true;
    }
    // At design time, with no drag, the control shows its position cursor wherever a mouse
    // operation would be active.
    if (IsDesigning() && FDragAndDropState == ddsNone) {
        win::TPoint p;
        win::GetCursorPos(&p);
        p = ScreenToClient(p);
        if (IsMouseOperationActive(p.X, p.Y, {})) {
            win::SetCursor(vcl::Screen->GetCursors(GetCursor(p.X, p.Y)));
            return true;
        }
    }
    return false;
}

bool TlkControl::TakeKeyBeforeControl(vcl::TMessage& m) {
    // The popup menu's shortcuts first, this control's and then each TlkControl parent's.
    for (vcl::TWinControl* c = this; c; c = c->GetParent())
        if (auto* control = dynamic_cast<TlkControl*>(c); control && IsPopupMenuShortCut(control->FPopupMenu, m))
            return true;
    // Escape cancels a drag and drop.
    if (FDragAndDropState != ddsNone && m.WParam == win::VK_ESCAPE) {
        // The key is sent again as WM_KEYDOWN, so KeyDown's Escape handling finishes the drag.
        Perform(win::WM_KEYDOWN, m.WParam, m.LParam);
        return true;
    }
    return false;
}

void TlkControl::CallChangeHook(const vcl::TMessage& m) {
    switch (m.Msg) {
    case vcl::CM_COLORCHANGED: ColorChangeHook(); break;
    case vcl::CM_CURSORCHANGED: CursorChangeHook(); break;
    case vcl::CM_FONTCHANGED: FontChanged(); break;
    // A nonzero LParam names the control entered or left; zero stands for this control.
    case vcl::CM_MOUSEENTER: MouseEnterHook(m.LParam ? reinterpret_cast<vcl::TControl*>(m.LParam) : this); break;
    case vcl::CM_MOUSELEAVE: MouseLeaveHook(m.LParam ? reinterpret_cast<vcl::TControl*>(m.LParam) : this); break;
    case vcl::CM_VISIBLECHANGED: VisibleChangeHook(); break;
    case vcl::CM_TEXTCHANGED: TextChangeHook(); break;
    default: break;
    }
}

} // namespace lookandfeel
