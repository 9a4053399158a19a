/*
 * Holds shared window helpers for the bars: finding the control or deepest window behind a handle
 * or screen point, tracking when the mouse leaves a window, draining queued mouse or paint
 * messages, reading the primary and secondary buttons with swapped buttons honoured, menu sounds
 * and bar font handles. Mouse-leave tracking uses TrackMouseEventProc when it is set; otherwise a
 * timer polls the cursor and one window at a time is tracked in file globals. The screen colour
 * depth and the dither brush are cached in globals, so ScreenBitsPerPixel reads 0 and DitherBrush
 * reads null until RefreshDeviceConsts and RefreshDitherBrush have run.
 */
#include "bars/xbBarUtils.h"

#include "bars/xbBarCommon.h"
#include "lookandfeel/lkControls.h"
#include "platform/vcl/Controls.h"
#include "platform/win/gdi/Fonts.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/User.h"
#include "platform/win/user/WindowStyles.h"

#include <cstring>

namespace bars {

namespace {

int32_t GScreenBitsPerPixel = 0;
win::HBRUSH GDitherBrush = nullptr;
// Emulated mouse-leave tracking: the tracked window and the timer that watches it.
win::HWND GTrackedWindow = nullptr;
// The id of a thread timer made with a null window, used only when TrackMouseEventProc is not set.
uintptr_t GTrackTimer = 0;

const char* const MenuSoundNames[] = {"MenuPopup", "MenuCommand"};

// Once the deepest window under the cursor is no longer the tracked one, cancelling stops the
// timer and sends WM_MOUSELEAVE.
void TrackTimerProc(win::HWND, win::UINT, uintptr_t, win::DWORD) {
    if (!GTrackedWindow)
        return;
    win::TPoint p{};
    win::GetCursorPos(&p);
    if (DeepestWindowFromPoint(p) != GTrackedWindow)
        CancelMouseLeaveTracking(GTrackedWindow);
}

// Dispatches the queued messages of one range; WM_QUIT is looked for too: it ends the drain and stays queued.
void DispatchQueued(win::UINT first, win::UINT last) {
    win::MSG msg;
    // The quit message is fetched only when the range is empty. It is posted again with its exit
    // code, so the caller's message loop still ends.
    while (win::PeekMessage(&msg, nullptr, first, last, win::PM_REMOVE) ||
           win::PeekMessage(&msg, nullptr, win::WM_QUIT, win::WM_QUIT, win::PM_REMOVE)) {
        if (msg.message == win::WM_QUIT) {
            win::PostQuitMessage(int(msg.wParam));
            return;
        }
        win::DispatchMessage(&msg);
    }
}

} // namespace

vcl::TControl* GetControlOfWindow(win::HWND window) {
    for (win::HWND w = window; w; w = win::GetParent(w))
        if (vcl::TWinControl* control = vcl::TWinControl::FindControl(w))
            return control;
    return nullptr;
}

bool IsWindowDescendantOf(win::HWND window, win::HWND ancestor) {
    if (!window || !ancestor)
        return false;
    // The walk starts at the parent, so a window is not its own descendant.
    for (win::HWND w = win::GetParent(window); w; w = win::GetParent(w))
        if (w == ancestor)
            return true;
    return false;
}

win::HWND DeepestWindowFromPoint(win::TPoint screenPoint) {
    win::HWND window = win::WindowFromPoint(screenPoint);
    // Each step goes one level down the tree, so the walk ends within the tree's depth.
    while (window) {
        win::TPoint p = screenPoint;
        win::ScreenToClient(window, &p);
        // A null child, or the window itself, means the point is on no visible child, so this is
        // the deepest window.
        win::HWND child = win::ChildWindowFromPointEx(window, p, win::CWP_SKIPINVISIBLE);
        if (!child || child == window)
            break;
        window = child;
    }
    return window;
}

win::TRect GetWorkAreaAtPoint(win::TPoint point) {
    win::TRect rect{};
    lookandfeel::GetMonitorWorkArea(point, rect);
    return rect;
}

void CheckMinEditWidth(int32_t& width) {
    if (width < MinEditWidth)
        width = MinEditWidth;
}

bool IsMouseLeaveTracked(win::HWND window) {
    if (!window)
        return false;
    // TME_QUERY fills tme with the current tracking. This counts only when leave tracking is on
    // for this same window.
    if (TrackMouseEventProc) {
        win::TRACKMOUSEEVENT tme;
        tme.dwFlags = win::TME_QUERY;
        tme.hwndTrack = window;
        if (!TrackMouseEventProc(&tme))
            return false;
        return (tme.dwFlags & win::TME_LEAVE) != 0 && tme.hwndTrack == window;
    }
    return GTrackedWindow == window;
}

void StartMouseLeaveTracking(win::HWND window) {
    if (!window || IsMouseLeaveTracked(window))
        return;
    if (TrackMouseEventProc) {
        win::TRACKMOUSEEVENT tme;
        tme.dwFlags = win::TME_LEAVE;
        tme.hwndTrack = window;
        TrackMouseEventProc(&tme);
        return;
    }
    // The emulation tracks one window. Starting another cancels the previous one, which sends it
    // WM_MOUSELEAVE.
    if (GTrackedWindow)
        CancelMouseLeaveTracking(GTrackedWindow);
    GTrackedWindow = window;
    GTrackTimer = win::SetTimer(nullptr, 0, MouseLeaveTimerInterval, &TrackTimerProc);
}

void CancelMouseLeaveTracking(win::HWND window) {
    if (!IsMouseLeaveTracked(window))
        return;
    if (TrackMouseEventProc) {
        win::TRACKMOUSEEVENT tme;
        tme.dwFlags = win::TME_CANCEL | win::TME_LEAVE;
        tme.hwndTrack = window;
        TrackMouseEventProc(&tme);
    } else {
        if (GTrackTimer)
            win::KillTimer(nullptr, GTrackTimer);
        GTrackTimer = 0;
        GTrackedWindow = nullptr;
    }
    // Sent synchronously in both paths, so the window also learns it was left when tracking is
    // cancelled explicitly.
    win::SendMessage(window, win::WM_MOUSELEAVE, 0, 0);
}

bool IsPrimaryButtonDown() {
    // A nonzero SM_SWAPBUTTON makes the right button primary. The high bit of GetAsyncKeyState is
    // set while the key is down.
    const int vk = win::GetSystemMetrics(win::SM_SWAPBUTTON) ? win::VK_RBUTTON : win::VK_LBUTTON;
    return (win::GetAsyncKeyState(vk) & 0x8000) != 0;
}

bool IsSecondaryButtonDown() {
    const int vk = win::GetSystemMetrics(win::SM_SWAPBUTTON) ? win::VK_LBUTTON : win::VK_RBUTTON;
    return (win::GetAsyncKeyState(vk) & 0x8000) != 0;
}

void DispatchMouseMessages() { DispatchQueued(win::WM_MOUSEFIRST, win::WM_MOUSELAST); }

void DispatchPaintMessages() { DispatchQueued(win::WM_PAINT, win::WM_PAINT); }

void PlayMenuSound(int32_t index) {
    // Only indices 0 and 1 name a sound.
    if (index < 0 || index > 1)
        return;
    win::PlaySoundA(MenuSoundNames[index], nullptr, MenuSoundFlags);
}

int32_t ScaledBarFontHeight(int32_t iconTitleHeight) {
    // LOGFONT heights here are negative character heights. Anything from -10 upward, including
    // positive values, becomes -11: -8 gives -11, while -13 stays -13.
    return iconTitleHeight >= -10 ? -11 : iconTitleHeight;
}

void CreateBarFontHandle(vcl::TFont* font, win::HFONT& handle, bool scaled) {
    // The caller owns the handle; any old one is deleted before a new one is made, and a null font
    // leaves it null.
    if (handle) {
        win::DeleteObject(handle);
        handle = nullptr;
    }
    if (!font)
        return;
    win::LOGFONTA lf{};
    win::GetObject(font->GetHandle(), sizeof(lf), &lf);
    if (scaled) {
        win::LOGFONTA iconTitle{};
        if (win::SystemParametersInfo(win::SPI_GETICONTITLELOGFONT, sizeof(iconTitle), &iconTitle, 0))
            lf.lfHeight = ScaledBarFontHeight(iconTitle.lfHeight);
    }
    handle = win::CreateFontIndirectA(&lf);
}

vcl::TColor GetRealColor(vcl::TColor color) {
    win::HDC dc = win::GetDC(nullptr);
    // GetNearestColor on the screen DC gives the colour the display can actually show.
    vcl::TColor result = vcl::TColor(win::GetNearestColor(dc, win::COLORREF(vcl::ColorToRGB(color))));
    win::ReleaseDC(nullptr, dc);
    return result;
}

void RefreshDeviceConsts() {
    win::HDC dc = win::GetDC(nullptr);
    GScreenBitsPerPixel = win::GetDeviceCaps(dc, win::BITSPIXEL);
    win::ReleaseDC(nullptr, dc);
}

int32_t ScreenBitsPerPixel() { return GScreenBitsPerPixel; }

vcl::TColor DitherPatternColor(int32_t x, int32_t y) {
    return vcl::TColor(win::GetSysColor(((x & 1) == (y & 1)) ? win::COLOR_BTNFACE : win::COLOR_BTNHIGHLIGHT));
}

void RefreshDitherBrush() {
    win::HDC screen = win::GetDC(nullptr);
    // Fills an 8 by 8 checkerboard: button face where x and y have the same parity, button
    // highlight elsewhere.
    win::HBITMAP bitmap = win::CreateCompatibleBitmap(screen, 8, 8);
    win::HDC dc = win::CreateCompatibleDC(screen);
    win::ReleaseDC(nullptr, screen);
    win::HGDIOBJ old = win::SelectObject(dc, bitmap);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            win::SetPixel(dc, x, y, win::COLORREF(DitherPatternColor(x, y)));
    // The bitmap is deselected and its DC deleted before the bitmap is used for the brush.
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    DeleteDitherBrush();
    GDitherBrush = win::CreatePatternBrush(bitmap);
    // The brush keeps its own copy of the pattern.
    win::DeleteObject(bitmap);
}

win::HBRUSH DitherBrush() { return GDitherBrush; }

void DeleteDitherBrush() {
    if (GDitherBrush)
        win::DeleteObject(GDitherBrush);
    GDitherBrush = nullptr;
}

} // namespace bars
