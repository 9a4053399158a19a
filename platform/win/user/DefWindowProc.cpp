// The default answers of a window to the messages it does not handle itself.
#include "platform/win/user/Backend.h"
#include "platform/win/user/Cursors.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/WindowObject.h"
#include "platform/win/user/controls/ControlSupport.h"

#include <algorithm>
#include <cstring>

namespace win {

namespace user {

// The non-client frame of a window's style: the insets of the client area inside the window.
TRect FrameInsets(DWORD style, DWORD exStyle);

namespace {

// The caption of a window with the rectangle w (screen coordinates), inside its frame.
TRect CaptionRectOf(const Window* self, const TRect& w) {
    // The scroll bars are masked out so the insets hold only the frame, the edges and the caption;
    // the caption sits inside the left and right frame by the left inset.
    TRect inset = FrameInsets(self->FStyle & ~(WS_VSCROLL | WS_HSCROLL), self->FExStyle);
    int edge = inset.Left;
    // With WS_EX_CLIENTEDGE the edge width is part of the inset but lies below the caption, so the
    // caption's top is moved back up by it: a thick frame of 4 plus a client edge of 2 gives an
    // inset of 6 and a caption starting 4 below the window's top.
    int captionTop = w.Top + edge - (self->FExStyle & WS_EX_CLIENTEDGE ? GetSystemMetrics(SM_CXEDGE) : 0);
    // The caption ends where the top inset ends, so its bottom includes the frame and caption
    // height from FrameInsets.
    return {w.Left + edge, captionTop, w.Right - edge, w.Top + inset.Top};
}

// The box of an MDI child's caption under a point: its icon, minimize, maximize or close box, else HTNOWHERE.
LRESULT MdiCaptionBoxAt(const Window* self, const TRect& caption, TPoint screen) {
    // Parts a window does not have stay zeroed rectangles from CaptionPartsOf; the icon is tested
    // first, then the boxes from left to right.
    CaptionParts parts = CaptionPartsOf(self, caption);
    if (Contains(parts.FIcon, screen))
        return HTSYSMENU;
    if (Contains(parts.FMinimize, screen))
        return HTMINBUTTON;
    if (Contains(parts.FMaximize, screen))
        return HTMAXBUTTON;
    if (Contains(parts.FClose, screen))
        return HTCLOSE;
    return HTNOWHERE;
}

// Tests run from the inside out: outside the window, client area, room the window took for itself,
// minimized MDI caption, sizing border, caption, scroll bars, and finally the plain border.
LRESULT DefaultHitTest(HWND hwnd, TPoint screen) {
    Window* self = Validate(hwnd);
    if (!self)
        return HTNOWHERE;
    TRect w;
    // The window rectangle is in screen coordinates, like the point.
    GetWindowRect(hwnd, &w);
    if (!Contains(w, screen))
        return HTNOWHERE;
    TPoint origin = ClientOrigin(self);
    // The client area in screen coordinates, from its screen origin and its size.
    TRect client{origin.X, origin.Y, origin.X + self->FClient.Width(), origin.Y + self->FClient.Height()};
    if (Contains(client, screen))
        return HTCLIENT;
    DWORD style = self->FStyle;
    // Inside the frame the styles give but outside the client area: room a window's own WM_NCCALCSIZE took
    // (a button beside an edit's text), which the window answers for itself.
    if (!DesktopDrawsFrame(hwnd)) {
        TRect styled = FrameInsets(style, self->FExStyle);
        TRect inner{w.Left + styled.Left, w.Top + styled.Top, w.Right - styled.Right, w.Bottom - styled.Bottom};
        if (Contains(inner, screen))
            return HTNOWHERE;
    }
    // A minimized MDI child is a caption: its boxes answer, anywhere else moves it, nothing sizes it.
    if ((style & WS_MINIMIZE) && IsMdiChild(self)) {
        LRESULT box = MdiCaptionBoxAt(self, CaptionRectOf(self, w), screen);
        return box != HTNOWHERE ? box : HTCAPTION;
    }
    // Only a sizing frame answers the edges and corners; without one the point falls through to
    // the caption and scroll-bar tests.
    if (style & WS_THICKFRAME) {
        int f = GetSystemMetrics(SM_CXFRAME);
        // A corner reaches a caption height plus the frame width along each side: with a frame of
        // 4 and a caption of 19, a point 2 below the top and 10 from the left is within 4 of the
        // top and within 23 of the left, so HTTOPLEFT.
        int corner = GetSystemMetrics(SM_CYCAPTION) + f;
        bool left = screen.X < w.Left + f, right = screen.X >= w.Right - f;
        bool top = screen.Y < w.Top + f, bottom = screen.Y >= w.Bottom - f;
        bool nearLeft = screen.X < w.Left + corner, nearRight = screen.X >= w.Right - corner;
        bool nearTop = screen.Y < w.Top + corner, nearBottom = screen.Y >= w.Bottom - corner;
        // Corners are tested before the plain edges so that a point near a corner never answers as
        // a single edge.
        if ((top && nearLeft) || (left && nearTop))
            return HTTOPLEFT;
        if ((top && nearRight) || (right && nearTop))
            return HTTOPRIGHT;
        if ((bottom && nearLeft) || (left && nearBottom))
            return HTBOTTOMLEFT;
        if ((bottom && nearRight) || (right && nearBottom))
            return HTBOTTOMRIGHT;
        if (top)
            return HTTOP;
        if (bottom)
            return HTBOTTOM;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
    }
    // WS_CAPTION is two style bits, so both must be set for a caption.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        TRect caption = CaptionRectOf(self, w);
        if (Contains(caption, screen) && IsMdiChild(self)) {
            LRESULT box = MdiCaptionBoxAt(self, caption, screen);
            return box != HTNOWHERE ? box : HTCAPTION;
        }
        if (Contains(caption, screen)) {
            // The close box is the last button width plus 2 pixels at the caption's right end, the
            // same span CaptionPartsOf gives FClose.
            int button = GetSystemMetrics(self->FExStyle & WS_EX_TOOLWINDOW ? SM_CXSMSIZE : SM_CXSIZE);
            if ((style & WS_SYSMENU) && screen.X >= caption.Right - button - 2)
                return HTCLOSE;
            return HTCAPTION;
        }
    }
    if (style & WS_VSCROLL) {
        // The vertical bar lies just right of the client area, as tall as it.
        TRect bar{client.Right, client.Top, client.Right + GetSystemMetrics(SM_CXVSCROLL), client.Bottom};
        if (Contains(bar, screen))
            return HTVSCROLL;
    }
    if (style & WS_HSCROLL) {
        TRect bar{client.Left, client.Bottom, client.Right, client.Bottom + GetSystemMetrics(SM_CYHSCROLL)};
        if (Contains(bar, screen))
            return HTHSCROLL;
        // The square where both bars meet is outside the horizontal bar's span and right of the
        // client, and answers as the size box.
        if ((style & WS_VSCROLL) && screen.X >= client.Right && screen.Y >= client.Bottom)
            return HTSIZE;
    }
    // Every other point inside the window rectangle is frame.
    return HTBORDER;
}

} // namespace

// Without WS_SYSMENU all parts stay empty; other windows get only a close box, and MDI children
// also get an icon and, with either box style, minimize and maximize boxes.
CaptionParts CaptionPartsOf(const Window* hwnd, const TRect& caption) {
    CaptionParts parts{};
    if (!(hwnd->FStyle & WS_SYSMENU))
        return parts;
    int button = GetSystemMetrics(hwnd->FExStyle & WS_EX_TOOLWINDOW ? SM_CXSMSIZE : SM_CXSIZE);
    // The close box is inset by 2 on each side: a caption ending at 300 with 18-pixel buttons
    // gives a box from 280 to 298.
    parts.FClose = {caption.Right - button - 2, caption.Top + 2, caption.Right - 2, caption.Bottom - 2};
    if (!IsMdiChild(hwnd))
        return parts;
    int icon = GetSystemMetrics(SM_CXSMICON);
    // The icon is centred vertically in the caption.
    int top = caption.Top + (caption.Height() - icon) / 2;
    parts.FIcon = {caption.Left + 2, top, caption.Left + 2 + icon, top + icon};
    if (hwnd->FStyle & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
        const TRect& close = parts.FClose;
        // Maximize sits 2 pixels left of close and minimize directly left of maximize: with close
        // at 280, maximize spans 260 to 278 and minimize 242 to 260.
        parts.FMaximize = {close.Left - 2 - button, close.Top, close.Left - 2, close.Bottom};
        parts.FMinimize = {parts.FMaximize.Left - button, close.Top, parts.FMaximize.Left, close.Bottom};
    }
    return parts;
}

// One frame counts, by priority: sizing, then dialog, then thin border; the client and static
// edges add to it, the caption to the top only, and the scroll bars to the right and bottom.
TRect FrameInsets(DWORD style, DWORD exStyle) {
    int edge = 0;
    if (style & WS_THICKFRAME)
        edge = GetSystemMetrics(SM_CXFRAME);
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        edge = GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER)
        edge = GetSystemMetrics(SM_CXBORDER);
    if (exStyle & WS_EX_CLIENTEDGE)
        edge += GetSystemMetrics(SM_CXEDGE);
    if (exStyle & WS_EX_STATICEDGE)
        edge += GetSystemMetrics(SM_CXBORDER);
    TRect inset{edge, edge, edge, edge};
    if ((style & WS_CAPTION) == WS_CAPTION)
        inset.Top +=
            (exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
    if (style & WS_VSCROLL)
        inset.Right += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL)
        inset.Bottom += GetSystemMetrics(SM_CYHSCROLL);
    return inset;
}

} // namespace user

namespace ctl {

// The default window procedure asks for the context menu itself; the control classes, which handle these
// inputs without passing them on, ask through WithContextMenu.
bool ContextMenuInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Right button up gives the click point in screen coordinates; the Apps key or Shift+F10 gives
    // -1,-1 in both coordinates, the keyboard's request with no point.
    LPARAM at = 0;
    if (msg == WM_RBUTTONUP) {
        TPoint p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &p);
        at = MAKELPARAM(p.X, p.Y);
    } else if ((msg == WM_KEYUP && wParam == WPARAM(VK_APPS)) ||
               ((msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && wParam == WPARAM(VK_F10) &&
                KeyDown(VK_SHIFT))) {
        at = MAKELPARAM(-1, -1);
    } else {
        // Any other input is not a context-menu request and is left to the caller.
        return false;
    }
    // wParam names the window itself, the one the request came to.
    SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), at);
    return true;
}

} // namespace ctl

using namespace user;

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // An unknown handle answers 0 to every message.
    Window* self = Validate(hwnd);
    if (!self)
        return 0;
    // This check comes before the switch, so a qualifying right-button-up or key produces
    // WM_CONTEXTMENU and goes no further.
    if ((msg == WM_RBUTTONUP || msg == WM_KEYUP || msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) &&
        ctl::ContextMenuInput(hwnd, msg, wParam, lParam))
        return 0;
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        // Without a CREATESTRUCT or a name the text stays as it was; TRUE lets creation continue.
        if (cs && cs->lpszName)
            self->FText = cs->lpszName;
        return TRUE;
    }
    case WM_NCCALCSIZE: {
        auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
        if (!params)
            return 0;
        // A window whose frame the desktop draws keeps only its scroll bars inside its rectangle.
        TRect inset = DesktopDrawsFrame(hwnd) ? FrameInsets(self->FStyle & (WS_VSCROLL | WS_HSCROLL), 0)
                                              : FrameInsets(self->FStyle, self->FExStyle);
        TRect& r = params->rgrc[0];
        // std::max keeps the client rectangle from turning inside out: a window 10 wide with
        // insets of 8 on each side gets a client from 8 to 8, zero wide.
        r = {r.Left + inset.Left, r.Top + inset.Top, std::max(r.Left + inset.Left, r.Right - inset.Right),
             std::max(r.Top + inset.Top, r.Bottom - inset.Bottom)};
        return 0;
    }
    case WM_NCHITTEST:
        // The coordinates are read as signed so points left of or above the primary screen stay
        // negative.
        return DefaultHitTest(hwnd, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_SETTEXT: {
        // A null lParam empties the text.
        self->FText = lParam ? reinterpret_cast<const char*>(lParam) : "";
        // The caption shows the new text: the frame is drawn again, and a top-level window's desktop window
        // takes it as its title.
        if ((self->FStyle & WS_CAPTION) == WS_CAPTION && self->IsVisibleFlag())
            RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
        // The window may have been destroyed by the redraw, so it is checked before the backend is
        // told.
        if (IsWindow(hwnd) && !self->IsChild())
            ScreenBackendNotify(self);
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<char*>(lParam);
        // wParam is the buffer size including the terminator; a size of 0 writes nothing.
        if (!buffer || wParam == 0)
            return 0;
        // At most wParam - 1 bytes are copied: text "Hello" into a buffer of 4 gives "Hel" and
        // returns 3, the count without the terminator.
        size_t n = std::min(self->FText.size(), size_t(wParam) - 1);
        std::memcpy(buffer, self->FText.data(), n);
        buffer[n] = '\0';
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
        // The length excludes the terminator.
        return LRESULT(self->FText.size());
    case WM_WINDOWPOSCHANGED: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        // WM_SIZE carries the client size and a kind taken from the minimize and maximize styles.
        if (pos && !(pos->flags & SWP_NOSIZE))
            SendMessage(hwnd, WM_SIZE,
                        (self->FStyle & WS_MAXIMIZE)   ? SIZE_MAXIMIZED
                        : (self->FStyle & WS_MINIMIZE) ? SIZE_MINIMIZED
                                                       : SIZE_RESTORED,
                        MAKELPARAM(self->FClient.Width(), self->FClient.Height()));
        // The window is validated again because the WM_SIZE handler may have destroyed it.
        if (pos && !(pos->flags & SWP_NOMOVE) && Validate(hwnd))
            SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(Validate(hwnd)->FClient.Left, Validate(hwnd)->FClient.Top));
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are masked off before the command is compared.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            SendMessage(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            return 0;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_MAXIMIZE);
            return 0;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            return 0;
        // Other system commands are ignored.
        default:
            return 0;
        }
    case WM_NCLBUTTONDOWN:
        // A press on the minimize or maximize box toggles: on a window already in that state it
        // restores.
        if (wParam == WPARAM(HTCLOSE))
            SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
        else if (wParam == WPARAM(HTMINBUTTON))
            SendMessage(hwnd, WM_SYSCOMMAND, IsIconic(hwnd) ? SC_RESTORE : SC_MINIMIZE, lParam);
        else if (wParam == WPARAM(HTMAXBUTTON))
            SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        else if (wParam == WPARAM(HTCAPTION) || (wParam >= WPARAM(HTLEFT) && wParam <= WPARAM(HTBOTTOMRIGHT)))
            MoveSizeLoop(hwnd, LRESULT(wParam), {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        else if (wParam == WPARAM(HTVSCROLL) || wParam == WPARAM(HTHSCROLL))
            TrackScrollBar(hwnd, wParam == WPARAM(HTVSCROLL) ? SB_VERT : SB_HORZ,
                           {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_NCLBUTTONDBLCLK:
        // A minimized window's caption comes back as it was.
        if (wParam == WPARAM(HTCAPTION) && IsIconic(hwnd))
            SendMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, lParam);
        else if (wParam == WPARAM(HTCAPTION) && (self->FStyle & WS_MAXIMIZEBOX) && (self->FStyle & WS_THICKFRAME))
            SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        return 0;
    case WM_MOUSEACTIVATE:
        // A child asks its parent first; any nonzero answer from the parent decides.
        if (self->IsChild() && self->FParent) {
            LRESULT r = SendMessage(self->FParent->FHandle, WM_MOUSEACTIVATE, wParam, lParam);
            if (r)
                return r;
        }
        return (self->FExStyle & WS_EX_NOACTIVATE) ? MA_NOACTIVATE : MA_ACTIVATE;
    case WM_SETCURSOR:
        // A parent that answers TRUE has set the cursor for its child.
        if (self->IsChild() && self->FParent && SendMessage(self->FParent->FHandle, WM_SETCURSOR, wParam, lParam))
            return TRUE;
        // The hit code is read as a signed 16-bit value because HTERROR is negative.
        switch (int16_t(LOWORD(lParam))) {
        case HTERROR: {
            UINT mouse = HIWORD(lParam);
            // Only a button press over a disabled window beeps; the cursor is left as it is.
            if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN)
                MessageBeep(0);
            return FALSE;
        }
        case HTCLIENT:
            if (self->FClass && self->FClass->FCursor) {
                SetCursor(self->FClass->FCursor);
                return TRUE;
            }
            // Without a class cursor the cursor is left unchanged and FALSE is returned.
            return FALSE;
        case HTLEFT:
        case HTRIGHT:
            SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
            return TRUE;
        case HTTOP:
        case HTBOTTOM:
            SetCursor(LoadCursor(nullptr, IDC_SIZENS));
            return TRUE;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
            SetCursor(LoadCursor(nullptr, IDC_SIZENWSE));
            return TRUE;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
            SetCursor(LoadCursor(nullptr, IDC_SIZENESW));
            return TRUE;
        // The caption, scroll bars, boxes and all other codes show the arrow.
        default:
            SetCursor(LoadCursor(nullptr, IDC_ARROW));
            return TRUE;
        }
    case WM_ACTIVATE:
        // A nonzero high word means the window is minimized, and then it does not take the focus.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
            SetFocus(hwnd);
        return 0;
    case WM_NCACTIVATE:
        // TRUE lets the activation change go on.
        return TRUE;
    case WM_CANCELMODE:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
        // Children hand these to their parents.
        if (self->IsChild() && self->FParent)
            return SendMessage(self->FParent->FHandle, msg,
                               msg == WM_CONTEXTMENU ? reinterpret_cast<WPARAM>(hwnd) : wParam, lParam);
        return 0;
    case WM_KEYF1: {
        // The window the help key went to (the focus window) asks for help on itself.
        HELPINFO info;
        info.iContextType = HELPINFO_WINDOW;
        // A top-level window has no control id and reports 0.
        info.iCtrlId = self->IsChild() ? int(self->FId) : 0;
        info.hItemHandle = reinterpret_cast<HANDLE>(hwnd);
        GetCursorPos(&info.MousePos);
        SendMessage(hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        return 0;
    }
    case WM_HELP:
        // Help goes up to the first window that answers it: a child's parent, a top-level window's owner.
        if (self->IsChild())
            return self->FParent ? SendMessage(self->FParent->FHandle, WM_HELP, wParam, lParam) : 0;
        if (self->FOwner)
            return SendMessage(self->FOwner->FHandle, WM_HELP, wParam, lParam);
        return 0;
    case WM_SETREDRAW:
        self->FRedraw = wParam != 0;
        return 0;
    case WM_SETICON: {
        // The previous icon of that size comes back; a top-level window's new one goes to the screen.
        HICON& slot = wParam == ICON_SMALL ? self->FIconSmall : self->FIconBig;
        HICON previous = slot;
        slot = reinterpret_cast<HICON>(lParam);
        if (previous != slot && !self->IsChild())
            ScreenBackend().IconChanged(hwnd);
        // The previous icon is returned.
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETICON:
        // ICON_SMALL2 is the small icon, or else the big one.
        if (wParam == ICON_SMALL2)
            return reinterpret_cast<LRESULT>(self->FIconSmall ? self->FIconSmall : self->FIconBig);
        return reinterpret_cast<LRESULT>(wParam == ICON_SMALL ? self->FIconSmall : self->FIconBig);
    case WM_GETMINMAXINFO:
    case WM_GETDLGCODE:
    case WM_GETFONT:
        // These messages answer 0 by default.
        return 0;
    case WM_ERASEBKGND: {
        HBRUSH brush = self->FClass ? self->FClass->FBackground : nullptr;
        // 0 tells the caller the background was not erased, when the class has no brush or no DC
        // was given.
        if (!brush || !wParam)
            return 0;
        // A small number is a system colour index plus one.
        uintptr_t value = reinterpret_cast<uintptr_t>(brush);
        // A brush value of 6, for example, is replaced by GetSysColorBrush(5).
        if (value <= 64)
            brush = GetSysColorBrush(int(value) - 1);
        TRect r;
        // Only the DC's clip box is filled, and 1 tells the caller the background is erased.
        GetClipBox(reinterpret_cast<HDC>(wParam), &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint with nothing between them answer the paint request without
        // drawing.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_NCPAINT:
        // The frame is drawn from the window's own styles.
        PaintFrame(self);
        return 0;
    case WM_PRINT: {
        // Erase and paint the client into the given DC (wParam), as the flags ask; the frame is not printed.
        if (lParam & PRF_ERASEBKGND)
            SendMessage(hwnd, WM_ERASEBKGND, wParam, 0);
        if (lParam & PRF_CLIENT)
            SendMessage(hwnd, WM_PRINTCLIENT, wParam, lParam);
        return 0;
    }
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the top-level window of the window that has the keyboard, by the road of its close box:
        // the key reaches the focused control, which is seldom the top-level window itself.
        if (wParam == WPARAM(VK_F4) && (lParam & KF_ALTDOWN_BIT) && !(lParam & KF_REPEAT_BIT))
            if (HWND top = GetAncestor(hwnd, GA_ROOT))
                PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    default:
        // Every other message answers 0.
        return 0;
    }
}

} // namespace win
