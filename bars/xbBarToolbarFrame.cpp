// The non-client part of a toolbar window: the border and grip of a docked bar, the top strip and size grip
// of a status bar, the sizing frame, caption and close button of a floating bar; their hit tests, the close
// button's press loop, and the floating window's sizing and snapping back onto a screen.
#include "bars/xbBarToolbar.h"

#include "bars/xbBarCommon.h"
#include "bars/xbBarItemControl.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarPainter.h"
#include "bars/xbBars.h"
#include "bars/xbDockControl.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Scope.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/User.h"
#include "platform/win/user/UserTypes.h"
#include "platform/win/user/WindowStyles.h"

#include <algorithm>

namespace bars {

namespace {

// The edge a WM_SIZING reports.
constexpr win::WPARAM SizingLeft = 1, SizingRight = 2, SizingTop = 3, SizingBottom = 6;

} // namespace

// Docked bars become child windows and floating bars become popups with a border, system menu and
// sizing frame. Of the inherited style, only the visible and disabled bits survive either way, and
// the extended style is cleared.
void TxbBarControl::CreateParams(vcl::TCreateParams& params) {
    TCustomxbBarControl::CreateParams(params);
    const win::DWORD keep = params.Style & (win::WS_VISIBLE | win::WS_DISABLED);
    if (FDockingStyle != dsNone) {
        params.Style = win::WS_CHILD | win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN | keep;
    } else {
        params.Style = win::WS_POPUP | win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN | win::WS_BORDER |
                       win::WS_SYSMENU | win::WS_THICKFRAME | keep;
        TxbBarManager* manager = GetBarManager();
        vcl::TCustomForm* form = manager ? manager->GetOwnerForm() : nullptr;
        // A floating bar is owned by its manager's owner form. Without a manager, a form or that
        // form's handle, the popup gets no parent.
        params.WndParent = form && form->HandleAllocated() ? form->GetHandle() : nullptr;
    }
    params.ExStyle = 0;
    // CS_DBLCLKS lets the window receive double-click messages. The two redraw styles repaint it
    // whole when it changes width or height.
    params.WindowClassStyle = win::CS_VREDRAW | win::CS_HREDRAW | win::CS_DBLCLKS;
}

// ---- Geometry -------------------------------------------------------------------------------------------------

win::TRect TxbBarControl::GetNCExcludeRect() {
    // Only a docked bar with a single border gets a rect. In client coordinates it covers up to
    // 100 pixels above a vertical bar's client area or left of a horizontal one's, which is where
    // WMNCCalcSize puts the grip. WMSetCursor tests the cursor against it to show the move cursor.
    if (FDockingStyle == dsNone || !FBar || FBar->GetBorderStyle() != bbsSingle)
        return {};
    return IsVertical() ? win::TRect{-100, -100, 100, 0} : win::TRect{-100, -100, 0, 100};
}

// The caption lies in window coordinates, inset by the float frame on the left, right and top, and
// is one small caption high. For example, with a frame of 3 by 3, a window 200 wide and a caption
// height of 16, it is {3,3,197,19}.
win::TRect TxbBarControl::GetCaptionRect() {
    TxbBarManager* manager = GetBarManager();
    const TxbBarItemControlPainter* painter = GetPainter();
    if (!manager || !painter)
        return {};
    const int32_t fw = manager->GetFloatFrameWidth(), fh = manager->GetFloatFrameHeight();
    return {fw, fh, GetWidth() - fw, fh + painter->GetSmallCaptionHeight()};
}

// The client area's origin in window coordinates.
static win::TPoint ClientOriginInWindow(vcl::TWinControl* control) {
    if (!control->HandleAllocated())
        return {0, 0};
    win::TRect window{};
    win::GetWindowRect(control->GetHandle(), &window);
    win::TPoint origin{0, 0};
    win::ClientToScreen(control->GetHandle(), &origin);
    return {origin.X - window.Left, origin.Y - window.Top};
}

win::TPoint TxbBarControl::GetBackgroundOrigin() { return ClientOriginInWindow(this); }

// Builds a square as high as the caption at its right end, then shifts it into client coordinates,
// so it usually has negative Y values. For example, caption {3,3,197,19} with origin (6,22) gives
// window rect {181,3,197,19} and client rect {175,-19,191,-3}, the same space as the hit-test
// point in WMNCHitTest.
win::TRect TxbBarControl::GetCloseButtonRect() {
    const win::TRect caption = GetCaptionRect();
    const int32_t size = caption.Bottom - caption.Top;
    const win::TPoint origin = ClientOriginInWindow(this);
    win::TRect r{caption.Right - size, caption.Top, caption.Right, caption.Bottom};
    return {r.Left - origin.X, r.Top - origin.Y, r.Right - origin.X, r.Bottom - origin.Y};
}

// A non-empty rect from the painter wins. Otherwise a floating bar uses the first 13 pixels of its
// caption in client coordinates, and a docked one a ToolbarMarkSize strip at the bottom of a
// vertical bar or the right of a horizontal one.
win::TRect TxbBarControl::GetMarkRect() {
    if (const TxbBarItemControlPainter* painter = GetPainter()) {
        const win::TRect r = painter->GetMarkRect(MakePaintBar(painter));
        if (!r.IsEmpty())
            return r;
    }
    const win::TRect client = GetClientRect();
    if (FDockingStyle == dsNone) {
        // The first pixels of the caption.
        const win::TRect caption = GetCaptionRect();
        const win::TPoint origin = ClientOriginInWindow(this);
        return {caption.Left - origin.X, caption.Top - origin.Y, caption.Left + 13 - origin.X,
                caption.Bottom - origin.Y};
    }
    if (IsVertical())
        return {0, client.Bottom - ToolbarMarkSize, client.Right, client.Bottom};
    return {client.Right - ToolbarMarkSize, 0, client.Right, client.Bottom};
}

win::TRect TxbBarControl::GetMarkScreenRect() {
    win::TRect r = GetMarkRect();
    // Without a handle, the rect stays in client coordinates.
    if (HandleAllocated()) {
        win::TPoint origin{0, 0};
        win::ClientToScreen(GetHandle(), &origin);
        r = {r.Left + origin.X, r.Top + origin.Y, r.Right + origin.X, r.Bottom + origin.Y};
    }
    return r;
}

// ---- WM_NCCALCSIZE ----------------------------------------------------------------------------------------------

void TxbBarControl::WMNCCalcSize(vcl::TMessage& message) {
    // On entry rgrc[0] is the proposed window rect, and on exit it is the client rect. Each branch
    // below shrinks it by the frame parts that WMNCPaint later draws.
    TxbBarManager* manager = GetBarManager();
    const TxbBarItemControlPainter* painter = GetPainter();
    // FSizeGrip is refreshed on every size calculation. WMNCHitTest and WMNCPaint read it
    // afterwards.
    FSizeGrip = FBar && FBar->IsSizeGripVisible();
    auto* params = reinterpret_cast<win::NCCALCSIZE_PARAMS*>(message.LParam);
    if (!params || !manager || !painter || !FBar) {
        DefaultHandler(message);
        return;
    }
    win::TRect& r = params->rgrc[0];
    if (FDockingStyle != dsNone) {
        DefaultHandler(message);
        if (FBar->GetBorderStyle() == bbsSingle) {
            const win::TRect border =
                painter->GetDockedBorderRect(FBar && FBar->GetIsMainMenu(), int32_t(FDockingStyle));
            r.Left += border.Left;
            r.Top += border.Top;
            r.Right -= border.Right;
            r.Bottom -= border.Bottom;
            // The grip sits on the leading edge, which is the top of a vertical bar and the left
            // of a horizontal one.
            if (IsVertical())
                r.Top += manager->GetBarGripSize(FBar);
            else
                r.Left += manager->GetBarGripSize(FBar);
        } else if (FBar->IsStatusBar()) {
            r.Top += painter->GetStatusBarTopBorder();
            // The size grip reserves a column right of the client area. WMNCPaint fills it, and
            // WMNCHitTest reports it as the bottom-right corner.
            if (FSizeGrip)
                r.Right -= painter->GetSizeGripSize(manager->MakePaintManager()).cx;
        }
    } else {
        if (painter->UsesSystemCaptionMetrics()) {
            DefaultHandler(message);
        } else {
            r.Left += manager->GetFloatFrameWidth();
            r.Right -= manager->GetFloatFrameWidth();
            r.Top += manager->GetFloatFrameHeight();
            r.Bottom -= manager->GetFloatFrameHeight();
        }
        // A caption adds its own height, plus the floating borders on every side, inside the
        // frame.
        if (FHasCaption) {
            r.Top += painter->GetFloatingCaptionHeight() + painter->GetFloatingTopBorder();
            r.Left += painter->GetFloatingSideBorder();
            r.Right -= painter->GetFloatingSideBorder();
            r.Bottom -= painter->GetFloatingBottomBorder();
        }
    }
    // A frame wider than the window leaves an empty client area, never a reversed one.
    r.Right = std::max(r.Right, r.Left);
    r.Bottom = std::max(r.Bottom, r.Top);
    message.Result = 0;
}

// ---- WM_NCHITTEST -----------------------------------------------------------------------------------------------

void TxbBarControl::WMNCHitTest(vcl::TMessage& message) {
    // The default answer is kept and refined. FHitTestCode records this bar's own reading of the
    // point for the mouse handlers, starting from ToolbarHitNone.
    DefaultHandler(message);
    const win::LRESULT answer = message.Result;
    FHitTestCode = ToolbarHitNone;
    win::TPoint p{win::GET_X_LPARAM(message.LParam), win::GET_Y_LPARAM(message.LParam)};
    if (HandleAllocated())
        win::ScreenToClient(GetHandle(), &p);
    const win::TRect client = GetClientRect();
    TxbBarItemControl* control = GetItemControlAtPos(p);
    // A point counts as usable over an MDI button, or over an item that is usable or any item
    // while customizing.
    const bool usable = (control && (IsCustomizing() || control->IsUsable())) || GetMDIButtonAt(p) >= 0;
    if (FDockingStyle != dsNone) {
        // A docked bar passes a usable client point through untouched, with FHitTestCode left at
        // ToolbarHitNone.
        if (answer == win::HTCLIENT && usable)
            return;
        if (answer == win::HTNOWHERE || answer == win::HTCLIENT) {
            // Client points over a usable item or the mark are marked ToolbarHitClient.
            if (win::Contains(client, p) && (usable || (HasMark() && win::Contains(GetMarkRect(), p)))) {
                FHitTestCode = ToolbarHitClient;
                return;
            }
            // A point right of the client area, at or below its top, can only be in the size grip
            // column that WMNCCalcSize reserved.
            if (FSizeGrip && p.X >= client.Right && p.Y >= client.Top) {
                message.Result = win::HTBOTTOMRIGHT;
                return;
            }
            // Any other point, such as the grip, the border or empty client space, becomes client
            // with ToolbarHitMove.
            message.Result = win::HTCLIENT;
            FHitTestCode = ToolbarHitMove;
        }
        return;
    }
    TxbBarManager* manager = GetBarManager();
    // Without a manager the frame height is 0, so corner tests below always choose a side edge.
    const int32_t frameHeight = manager ? manager->GetFloatFrameHeight() : 0;
    win::TRect window{};
    if (HandleAllocated())
        win::GetWindowRect(GetHandle(), &window);
    const int32_t screenY = win::GET_Y_LPARAM(message.LParam);
    switch (answer) {
    // With the frame drawn by the bar, the caption answers HTNOWHERE. The mark comes first, except
    // while customizing, and then the close button of a bar that can close. Only a painter that
    // uses the system close hit test gets HTCLOSE itself. Otherwise the window sees HTCLIENT and
    // FHitTestCode alone carries HTCLOSE.
    case win::HTNOWHERE: {
        message.Result = win::HTCLIENT;
        if (!IsCustomizing() && HasMark() && win::Contains(GetMarkRect(), p)) {
            FHitTestCode = ToolbarHitClient;
        } else if (!FBar || !FBar->CanClose() || !win::Contains(GetCloseButtonRect(), p)) {
            FHitTestCode = ToolbarHitMove;
        } else if (GetPainter() && GetPainter()->UsesSystemCloseHitTest()) {
            message.Result = win::HTCLOSE;
            FHitTestCode = ToolbarHitClient;
        } else {
            FHitTestCode = int32_t(win::HTCLOSE);
        }
        return;
    }
    case win::HTCLIENT:
        if (usable)
            return;
        FHitTestCode = ToolbarHitMove;
        return;
    case win::HTTOPLEFT:
    case win::HTTOPRIGHT:
        // Corners size along one edge only.
        message.Result = screenY < window.Top + frameHeight ? win::HTTOP
                         : answer == win::HTTOPLEFT        ? win::HTLEFT
                                                           : win::HTRIGHT;
        break;
    case win::HTBOTTOMLEFT:
    case win::HTBOTTOMRIGHT:
        message.Result = screenY >= window.Bottom - frameHeight ? win::HTBOTTOM
                         : answer == win::HTBOTTOMLEFT          ? win::HTLEFT
                                                                : win::HTRIGHT;
        break;
    default: break;
    }
    // Frame answers are mirrored in FHitTestCode.
    FHitTestCode = int32_t(message.Result);
}

// ---- Close button -----------------------------------------------------------------------------------------------

void TxbBarControl::SetCloseButtonState(int32_t state) {
    // The state is 2 while pressed with the pointer over the button, 1 while pressed off it and 0
    // otherwise. It redraws only when the state changes.
    if (vcl::SetIfChanged(FCloseButtonState, state))
        DrawCloseButton();
}

void TxbBarControl::RunCloseButton() {
    const vcl::TAliveWatch me = AliveWatch();
    // Deactivating can free this window, so each step that may do so is followed by an alive
    // check.
    DeactivateAll();
    if (!me.Alive())
        return;
    TxbBarManager* manager = GetBarManager();
    vcl::TCustomForm* form = manager ? manager->GetOwnerForm() : nullptr;
    // The owner form is activated only when floating bars are not hidden while inactive.
    if (form && form->HandleAllocated() && manager && !manager->GetHideFloatingBarsWhenInactive())
        win::SetActiveWindow(form->GetHandle());
    if (!me.Alive() || !HandleAllocated())
        return;
    const win::HWND handle = GetHandle();
    SetCloseButtonState(2);
    win::SetCapture(handle);
    bool closing = false;
    // The loop runs while this window holds the capture, so a dispatched message that moves the
    // capture elsewhere ends it without closing.
    while (win::GetCapture() == handle) {
        win::MSG msg{};
        const win::BOOL got = win::GetMessage(&msg, nullptr, 0, 0);
        // A GetMessage error ends the loop without closing.
        if (got == -1)
            break;
        if (!got) {
            // The quit request belongs to the loop that runs the application.
            win::PostQuitMessage(int(msg.wParam));
            break;
        }
        if (msg.message == win::WM_MOUSEMOVE && msg.hwnd == handle) {
            win::TPoint p{win::GET_X_LPARAM(msg.lParam), win::GET_Y_LPARAM(msg.lParam)};
            // Mouse-move coordinates are client-relative, like GetCloseButtonRect, so the pressed
            // look follows the pointer on and off the button.
            SetCloseButtonState(win::Contains(GetCloseButtonRect(), p) ? 2 : 1);
        } else if (msg.message == win::WM_LBUTTONUP) {
            // A button-up in any window ends the loop and is not dispatched. It closes only if it
            // came while the pointer was over the button.
            closing = FCloseButtonState == 2;
            break;
        } else {
            win::TranslateMessage(&msg);
            win::DispatchMessage(&msg);
            if (!me.Alive())
                return;
        }
    }
    if (win::GetCapture() == handle)
        win::ReleaseCapture();
    SetCloseButtonState(0);
    if (!closing)
        return;
    // Hiding the bar frees this window: only locals from here on.
    TxbBar* bar = FBar;
    bar->SetVisible(false);
    // The manager was read before the loop, so no member of the freed window is needed here.
    if (manager)
        manager->DoBarClose(bar);
}

void TxbBarControl::DrawCloseButton() {
    const TxbBarItemControlPainter* painter = GetPainter();
    // Only a floating bar with a caption has a close button to draw.
    if (!HandleAllocated() || FDockingStyle != dsNone || !painter || !FHasCaption)
        return;
    const win::TPoint origin = ClientOriginInWindow(this);
    win::TRect r = GetCloseButtonRect();
    // The button rect is client-relative, so it is shifted back by the client origin to draw in
    // the window DC.
    r = {r.Left + origin.X, r.Top + origin.Y, r.Right + origin.X, r.Bottom + origin.Y};
    win::HDC dc = win::GetWindowDC(GetHandle());
    painter->DrawCaptionCloseButton(MakePaintBar(painter), dc, r);
    win::ReleaseDC(GetHandle(), dc);
}

// ---- WM_NCPAINT -------------------------------------------------------------------------------------------------

void TxbBarControl::WMNCPaint(vcl::TMessage& message) {
    // The default frame is painted first, and the bar's own parts are drawn over it.
    DefaultHandler(message);
    const TxbBarItemControlPainter* painter = GetPainter();
    if (!HandleAllocated() || !painter || !FBar)
        return;
    // The frame's parts read one record of the window.
    const TPaintRecordScope keep(this);
    win::TRect screen{};
    win::GetWindowRect(GetHandle(), &screen);
    const win::TRect window{0, 0, screen.Right - screen.Left, screen.Bottom - screen.Top};
    const win::TPoint origin = ClientOriginInWindow(this);
    const win::TRect client = GetClientRect();
    // The client area is expressed in window coordinates, the space the window DC uses.
    const win::TRect inner{origin.X, origin.Y, origin.X + client.Right, origin.Y + client.Bottom};
    win::HBRUSH brush = GetBackgroundBrush();
    win::HDC dc = win::GetWindowDC(GetHandle());
    const bool floating = FDockingStyle == dsNone;
    if (floating || FBar->GetBorderStyle() == bbsSingle) {
        win::TRect area;
        if (floating) {
            TxbBarManager* manager = GetBarManager();
            painter->DrawFloatingFrame(MakePaintBar(painter), dc, brush,
                                       manager ? manager->GetFloatFrameWidth() : 0, window);
            const int32_t side = painter->GetFloatingSideBorder();
            // For a floating bar, the area is the client rect grown by the floating borders, which
            // stops below the caption.
            area = {inner.Left - side, inner.Top - painter->GetFloatingTopBorder(), inner.Right + side,
                    inner.Bottom + painter->GetFloatingBottomBorder()};
        } else {
            const win::TRect frame = painter->GetDockedFrameWidths(MakePaintBar(painter));
            area = {window.Left + frame.Left, window.Top + frame.Top, window.Right - frame.Right,
                    window.Bottom - frame.Bottom};
        }
        // The strip between the frame and the client area gets the bar's background.
        win::HRGN region = win::CreateRectRgn(area.Left, area.Top, area.Right, area.Bottom);
        win::HRGN hole = win::CreateRectRgn(inner.Left, inner.Top, inner.Right, inner.Bottom);
        win::CombineRgn(region, region, hole, win::RGN_DIFF);
        win::SelectClipRgn(dc, region);
        DrawBackground(dc, window, false, int32_t(vcl::clBtnFace), brush);
        win::SelectClipRgn(dc, nullptr);
        // Both regions are deleted after the clip is reset, since the DC keeps its own copy of a
        // selected clip region.
        win::DeleteObject(win::ToGdiObj(hole));
        win::DeleteObject(win::ToGdiObj(region));
        if (!floating) {
            // The frame and the grip, around (not over) the client area.
            const int saved = win::SaveDC(dc);
            win::ExcludeClipRect(dc, inner.Left, inner.Top, inner.Right, inner.Bottom);
            painter->DrawDockedFrame(MakePaintBar(painter), dc, window);
            win::RestoreDC(dc, saved);
        } else if (FHasCaption) {
            painter->DrawFloatingCaption(MakePaintBar(painter), dc, brush, GetCaptionRect());
        }
    } else if (FBar->IsStatusBar()) {
        const int32_t top = painter->GetStatusBarTopBorder();
        painter->DrawStatusBarBorder(MakePaintWindow(painter), dc, brush,
                                     {window.Left, window.Top, window.Right, window.Top + top});
        if (FSizeGrip)
            painter->DrawSizeGrip(MakePaintWindow(painter), dc, brush,
                                  {inner.Right, inner.Top, window.Right, window.Bottom});
    }
    win::ReleaseDC(GetHandle(), dc);
    message.Result = 0;
}

// ---- Sizing and position ----------------------------------------------------------------------------------------

void TxbBarControl::WMSizing(vcl::TMessage& message) {
    auto* r = reinterpret_cast<win::TRect*>(message.LParam);
    // Sizing is adjusted only for a floating bar.
    if (!r || FDockingStyle != dsNone || !FBar)
        return;
    const int32_t ncWidth = FBar->GetNonClientWidth(dsNone);
    const int32_t ncHeight = FBar->GetNonClientHeight(dsNone);
    switch (message.WParam) {
    case SizingLeft:
    case SizingRight: {
        // A left or right drag asks for the client width the rect now gives. The result fixes both
        // width and height, anchored at the edge not being dragged. For example, rect width 250
        // with ncWidth 10 asks for 240. A result of {220,60} with ncHeight 30 then sets width 230
        // and height 90.
        const win::TSize size = CalcSizeByWidth(dsNone, r->Right - r->Left - ncWidth);
        if (message.WParam == SizingLeft)
            r->Left = r->Right - size.cx - ncWidth;
        else
            r->Right = r->Left + size.cx + ncWidth;
        r->Bottom = r->Top + size.cy + ncHeight;
        break;
    }
    case SizingTop:
    case SizingBottom: {
        // Top and bottom drags work the same way from the client height, with the width following
        // the result.
        const win::TSize size = CalcSizeByHeight(dsNone, r->Bottom - r->Top - ncHeight);
        r->Right = r->Left + size.cx + ncWidth;
        if (message.WParam == SizingTop)
            r->Top = r->Bottom - size.cy - ncHeight;
        else
            r->Bottom = r->Top + size.cy + ncHeight;
        break;
    }
    default:
        // Corners keep the window as it is.
        if (HandleAllocated())
            win::GetWindowRect(GetHandle(), r);
        break;
    }
    // A rect above ToolbarTopLimit is shifted down whole, keeping its size.
    if (r->Top < ToolbarTopLimit) {
        const int32_t shift = ToolbarTopLimit - r->Top;
        r->Top += shift;
        r->Bottom += shift;
    }
    message.Result = 1;
}

void TxbBarControl::WMGetMinMaxInfo(vcl::TMessage& message) {
    DefaultHandler(message);
    auto* info = reinterpret_cast<win::MINMAXINFO*>(message.LParam);
    if (!info)
        return;
    // The minimum track size is set to 10 by 10, and the maximize and tracking limits are raised
    // to 30000.
    info->ptMinTrackSize = {10, 10};
    info->ptMaxSize = {30000, 30000};
    info->ptMaxPosition = {30000, 30000};
    info->ptMaxTrackSize = {30000, 30000};
    message.Result = 0;
}

void TxbBarControl::WMWindowPosChanging(vcl::TMessage& message) {
    DefaultHandler(message);
    auto* pos = reinterpret_cast<win::WINDOWPOS*>(message.LParam);
    // Only floating bars are kept on a screen, and only for changes that move or size them.
    if (!pos || FDockingStyle != dsNone || !HandleAllocated())
        return;
    if ((pos->flags & win::SWP_NOMOVE) && (pos->flags & win::SWP_NOSIZE))
        return;
    win::TRect current{};
    win::GetWindowRect(GetHandle(), &current);
    // Values the flags mark as unchanged come from the current window rect.
    const int32_t x = pos->flags & win::SWP_NOMOVE ? current.Left : pos->x;
    const int32_t y = pos->flags & win::SWP_NOMOVE ? current.Top : pos->y;
    const int32_t width = pos->flags & win::SWP_NOSIZE ? current.Right - current.Left : pos->cx;
    const int32_t height = pos->flags & win::SWP_NOSIZE ? current.Bottom - current.Top : pos->cy;
    const win::TRect wanted{x, y, x + width, y + height};
    if (!vcl::Screen)
        return;
    // A rect touching any monitor's work area is left alone. Each monitor's work area comes from
    // the system for the monitor at its top-left corner, falling back to the monitor's own
    // WorkareaRect.
    for (int32_t i = 0; i < vcl::Screen->GetMonitorCount(); ++i) {
        const vcl::TMonitor monitor = vcl::Screen->GetMonitor(i);
        win::MONITORINFO info;
        win::HMONITOR at = win::MonitorFromPoint({monitor.BoundsRect.Left, monitor.BoundsRect.Top},
                                                 win::MONITOR_DEFAULTTONEAREST);
        const win::TRect work = at && win::GetMonitorInfo(at, &info) ? info.rcWork : monitor.WorkareaRect;
        if (!win::Intersect(wanted, work).IsEmpty())
            return;
    }
    win::TPoint cursor{0, 0};
    win::GetCursorPos(&cursor);
    win::MONITORINFO info;
    if (!win::GetMonitorInfo(win::MonitorFromPoint(cursor, win::MONITOR_DEFAULTTONEAREST), &info))
        return;
    const win::TRect& work = info.rcWork;
    // Each axis comes back on its own: a bar off a corner returns to that corner.
    int32_t newX = x, newY = y;
    // For example, with work area {0,0,1920,1040}, a bar 200 wide at x=-300 has Right -100 <= 0,
    // so newX becomes 0. A bar 50 high at y=1100 has Top >= 1040, so newY becomes 990.
    if (wanted.Right <= work.Left)
        newX = work.Left;
    else if (wanted.Left >= work.Right)
        newX = work.Right - width;
    if (wanted.Bottom <= work.Top)
        newY = work.Top;
    else if (wanted.Top >= work.Bottom)
        newY = work.Bottom - height;
    pos->x = newX;
    pos->y = newY;
    // Clearing SWP_NOMOVE makes the new position apply even when only a size change was asked for.
    pos->flags &= ~win::SWP_NOMOVE;
}

} // namespace bars
