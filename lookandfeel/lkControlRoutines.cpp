#include "lookandfeel/lkControls.h"

#include "platform/win/kernel/Modules.h"
#include "platform/win/user/User.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/Messages.h"
#include "platform/vcl/Application.h"

#include <cstdlib>

namespace lookandfeel {

namespace {

win::HMODULE ControlsUser32 = nullptr;

} // namespace

void GetMonitorWorkArea(const win::TPoint& point, win::TRect& rect) {
    using TMonitorFromPoint = win::HMONITOR (*)(win::TPoint, win::DWORD);
    using TGetMonitorInfo = win::BOOL (*)(win::HMONITOR, win::MONITORINFO*);
    // Looked up on each call: the entry points may come and go with the system (and with the tests' switches).
    auto fromPoint = ControlsUser32 ? reinterpret_cast<TMonitorFromPoint>(
                                          win::GetProcAddress(ControlsUser32, "MonitorFromPoint"))
                                    : nullptr;
    auto info = ControlsUser32 ? reinterpret_cast<TGetMonitorInfo>(win::GetProcAddress(ControlsUser32, "GetMonitorInfoA"))
                               : nullptr;
    if (fromPoint && info) {
        win::MONITORINFO mi;
        mi.cbSize = 40;
        if (info(fromPoint(point, win::MONITOR_DEFAULTTONEAREST), &mi)) {
            rect = mi.rcWork;
            return;
        }
    }
    win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &rect, 0);
}

bool IsCtrlPressed() { return (win::GetAsyncKeyState(win::VK_CONTROL) & 0x8000) != 0; }

bool IsWithinDragThreshold(const win::TPoint& press, int32_t x, int32_t y) {
    const int32_t threshold = vcl::Mouse->GetDragThreshold();
    return std::abs(x - press.X) < threshold && std::abs(y - press.Y) < threshold;
}

int32_t WaitForDragStart(win::HWND window) {
    int32_t result = 2;
    const int32_t threshold = vcl::Mouse->GetDragThreshold();
    win::TPoint cursor;
    win::GetCursorPos(&cursor);
    const win::TRect square{cursor.X - threshold, cursor.Y - threshold, cursor.X + threshold, cursor.Y + threshold};
    win::SetCapture(window);
    // A handler may destroy the window: its capture goes with it, and so does the wait.
    while (win::GetCapture() == window) {
        win::MSG m;
        const win::BOOL got = win::GetMessage(&m, nullptr, 0, 0);
        if (got == 0) {
            win::PostQuitMessage(int(m.wParam)); // the loop that runs the program ends too
            break;
        }
        if (got < 0)
            break;
        win::TranslateMessage(&m);
        win::DispatchMessage(&m);
        if ((m.message == win::WM_KEYDOWN || m.message == win::WM_KEYUP) && m.wParam == win::VK_ESCAPE)
            break;
        if (m.message == win::WM_MOUSEMOVE) {
            win::TPoint p{win::GET_X_LPARAM(m.lParam), win::GET_Y_LPARAM(m.lParam)};
            win::ClientToScreen(m.hwnd, &p);
            if (!win::Contains(square, p)) {
                result = 1;
                break;
            }
        }
        if (m.message == win::WM_LBUTTONUP || m.message == win::WM_RBUTTONUP || m.message == win::WM_MBUTTONUP) {
            result = 0;
            break;
        }
    }
    if (win::GetCapture() == window)
        win::ReleaseCapture();
    return result;
}

void InitControlsModule() {
    RegisterControlsTables();
    ControlsUser32 = win::LoadLibrary("USER32");
}

void DoneControlsModule() {
    FreeSettingsController();
    FreeLookAndFeelTimerWindow();
    if (ControlsUser32)
        win::FreeLibrary(ControlsUser32);
    ControlsUser32 = nullptr;
}

} // namespace lookandfeel
