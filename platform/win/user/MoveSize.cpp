// The system's move and size loop, started by a press on a caption or a sizing border, and DragDetect.
#include "platform/win/user/Backend.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/WindowObject.h"

#include <algorithm>
#include <cstdlib>

namespace win {

// Sizing edges as sent in WM_SIZING's wParam. The loop tests them in groups of three to decide
// which sides of the rectangle follow the mouse.
constexpr WPARAM WMSZ_LEFT = 1;
constexpr WPARAM WMSZ_RIGHT = 2;
constexpr WPARAM WMSZ_TOP = 3;
constexpr WPARAM WMSZ_TOPLEFT = 4;
constexpr WPARAM WMSZ_TOPRIGHT = 5;
constexpr WPARAM WMSZ_BOTTOM = 6;
constexpr WPARAM WMSZ_BOTTOMLEFT = 7;
constexpr WPARAM WMSZ_BOTTOMRIGHT = 8;

namespace user {

namespace {

// Maps a non-client hit-test code to its sizing edge. Any other code, HTCAPTION included, gives 0,
// which MoveSizeLoop reads as "not a sizing border".
WPARAM SizingEdge(LRESULT hit) {
    switch (hit) {
    case HTLEFT: return WMSZ_LEFT;
    case HTRIGHT: return WMSZ_RIGHT;
    case HTTOP: return WMSZ_TOP;
    case HTTOPLEFT: return WMSZ_TOPLEFT;
    case HTTOPRIGHT: return WMSZ_TOPRIGHT;
    case HTBOTTOM: return WMSZ_BOTTOM;
    case HTBOTTOMLEFT: return WMSZ_BOTTOMLEFT;
    case HTBOTTOMRIGHT: return WMSZ_BOTTOMRIGHT;
    default: return 0;
    }
}

} // namespace

// Moves (hit HTCAPTION) or sizes (a border hit) the window with the mouse until the button is released;
// Escape puts it back.
void MoveSizeLoop(HWND hwnd, LRESULT hit, TPoint start) {
    // Only a caption press or one of the eight border hits starts the loop; anything else returns
    // at once, before any message is sent.
    WPARAM edge = SizingEdge(hit);
    if (hit != HTCAPTION && !edge)
        return;
    // The screen rectangle each mouse move is measured from, and the one Escape restores. Every
    // step starts again from it rather than from the last position, so clamping never accumulates.
    TRect original;
    GetWindowRect(hwnd, &original);
    // Children move in their parent's client coordinates.
    TPoint parentOrigin{0, 0};
    Window* self = Validate(hwnd);
    if (!self)
        return;
    // GetWindowRect gives screen coordinates, so for a child the parent's client origin is
    // subtracted again before each SetWindowPos.
    if (self->IsChild())
        parentOrigin = ClientOrigin(self->FParent);
    // The tracking limits are asked for once, before the loop, so the window's WM_GETMINMAXINFO
    // answer holds for the whole drag.
    const MINMAXINFO mmi = GetMinMaxInfo(hwnd);
    SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    SetCapture(hwnd);
    WaitScope scope("The window's move and size loop");
    bool cancelled = false;
    MSG m;
    // The window is checked each turn because a dispatched message may destroy it. Losing capture
    // or a WM_QUIT from GetMessage ends the drag as a release would.
    while (Validate(hwnd) && GetCapture() == hwnd && GetMessage(&m, nullptr, 0, 0)) {
        if (m.message == WM_LBUTTONUP)
            break;
        if (m.message == WM_KEYDOWN && m.wParam == WPARAM(VK_ESCAPE)) {
            cancelled = true;
            break;
        }
        // Non-mouse messages (timers, paints, other windows' work) are dispatched so the thread
        // keeps working; other mouse messages are swallowed.
        if (m.message != WM_MOUSEMOVE) {
            if (m.message < WM_MOUSEFIRST || m.message > WM_MOUSELAST)
                DispatchMessage(&m);
            continue;
        }
        // For example, a press at (100,100) and a move to (130,90) give dx 30 and dy -10; a
        // caption drag shifts the original rectangle by exactly that.
        int dx = m.pt.X - start.X, dy = m.pt.Y - start.Y;
        TRect r = original;
        if (hit == HTCAPTION) {
            r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
            SendMessage(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
        } else {
            // Each moving side is clamped so the width stays within the tracking limits. With
            // Right 500, a minimum of 120 and a maximum of 800, Left stays within [-300, 380].
            // std::clamp needs the minimum not above the maximum.
            if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT)
                r.Left = std::clamp(r.Left + dx, r.Right - mmi.ptMaxTrackSize.X, r.Right - mmi.ptMinTrackSize.X);
            if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT)
                r.Right = std::clamp(r.Right + dx, r.Left + mmi.ptMinTrackSize.X, r.Left + mmi.ptMaxTrackSize.X);
            if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT)
                r.Top = std::clamp(r.Top + dy, r.Bottom - mmi.ptMaxTrackSize.Y, r.Bottom - mmi.ptMinTrackSize.Y);
            if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT)
                r.Bottom = std::clamp(r.Bottom + dy, r.Top + mmi.ptMinTrackSize.Y, r.Top + mmi.ptMaxTrackSize.Y);
            SendMessage(hwnd, WM_SIZING, edge, reinterpret_cast<LPARAM>(&r));
        }
        // WM_MOVING or WM_SIZING may have destroyed the window. In that case the loop returns
        // without SetWindowPos, without releasing capture and without WM_EXITSIZEMOVE.
        if (!Validate(hwnd))
            return;
        SetWindowPos(hwnd, nullptr, r.Left - parentOrigin.X, r.Top - parentOrigin.Y, r.Width(), r.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Capture is released only if this window still holds it, so a capture taken by another window
    // is left alone.
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (!Validate(hwnd))
        return;
    if (cancelled)
        SetWindowPos(hwnd, nullptr, original.Left - parentOrigin.X, original.Top - parentOrigin.Y, original.Width(),
                     original.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    // Sent after a release, a cancel or a lost capture alike, pairing the WM_ENTERSIZEMOVE above.
    SendMessage(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

} // namespace user

// Starts from the system metrics, and WM_GETMINMAXINFO lets the window change them in place.
// Fields the metrics do not fill, such as ptMaxPosition, stay zero unless the window sets them.
MINMAXINFO GetMinMaxInfo(HWND hwnd) {
    MINMAXINFO mmi{};
    mmi.ptMaxSize = {GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
    mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    return mmi;
}

// Returns TRUE once the mouse leaves a box of SM_CXDRAG by SM_CYDRAG centred on the point. A
// button release, Escape, a lost capture or a destroyed window give FALSE.
BOOL DragDetect(HWND hwnd, TPoint point) {
    if (!IsWindow(hwnd))
        return FALSE;
    TPoint start = point;
    // Messages carry screen positions, so the client-relative point is converted first.
    ClientToScreen(hwnd, &start);
    // Half the drag size lies on each side. With SM_CXDRAG 4, dx is 2, so a horizontal move of 3
    // pixels or more counts as a drag.
    int dx = GetSystemMetrics(SM_CXDRAG) / 2, dy = GetSystemMetrics(SM_CYDRAG) / 2;
    SetCapture(hwnd);
    WaitScope scope("DragDetect");
    BOOL dragged = FALSE;
    MSG m;
    while (IsWindow(hwnd) && GetCapture() == hwnd && GetMessage(&m, nullptr, 0, 0)) {
        if (m.message == WM_LBUTTONUP || (m.message == WM_KEYDOWN && m.wParam == WPARAM(VK_ESCAPE)))
            break;
        if (m.message == WM_MOUSEMOVE) {
            if (std::abs(m.pt.X - start.X) > dx || std::abs(m.pt.Y - start.Y) > dy) {
                dragged = TRUE;
                break;
            }
            continue;
        }
        // As in MoveSizeLoop, non-mouse messages are dispatched and other mouse messages dropped.
        if (m.message < WM_MOUSEFIRST || m.message > WM_MOUSELAST)
            DispatchMessage(&m);
    }
    if (GetCapture() == hwnd)
        ReleaseCapture();
    return dragged;
}

} // namespace win
