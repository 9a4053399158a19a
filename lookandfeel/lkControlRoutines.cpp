// The control module's routines (the monitor work area, the Ctrl key, the drag threshold, waiting for a drag
// to begin, popup menus) and its start-up, which registers the module's cursors.
#include "lookandfeel/lkControls.h"

#include "platform/win/kernel/Modules.h"
#include "platform/win/user/User.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/Messages.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Icon.h"
#include "platform/vcl/Resources.h"
#include "platform/win/user/Cursors.h"

#include <cstdlib>
#include <iterator>

namespace lookandfeel {

namespace {

// Set by InitControlsModule and null after DoneControlsModule; while it is null,
// GetMonitorWorkArea falls back to the primary work area.
win::HMODULE ControlsUser32 = nullptr;

// The cursors in id order from crlkDragCopy, by resource name.
constexpr const char* CursorNames[] = {"LK_DRAGCOPYCURSOR",  "LK_FULLSCROLLCURSOR", "LK_HORSCROLLCURSOR",
                                       "LK_VERSCROLLCURSOR", "LK_UPSCROLLCURSOR",   "LK_RIGHTSCROLLCURSOR",
                                       "LK_DOWNSCROLLCURSOR", "LK_LEFTSCROLLCURSOR", "LK_REMOVECURSOR",
                                       "LK_VERTSIZECURSOR",  "LK_HORZSIZECURSOR",   "LK_MULTIDRAGCURSOR",
                                       "LK_NODROPCURSOR",    "LK_DRAGCURSOR"};
// Ties the name list to the id range: 2113 - 2100 + 1 gives the 14 names.
static_assert(std::size(CursorNames) == crlkDrag - crlkDragCopy + 1);
// Handles by the same index as CursorNames; null where nothing is loaded.
win::HCURSOR Cursors[std::size(CursorNames)] = {};

// Slots already loaded and missing resources are skipped, so a repeat call loads only what is
// still absent. Index i registers as id crlkDragCopy + i (index 3 gives 2103), but only when
// Screen exists.
void LoadCursors() {
    for (size_t i = 0; i < std::size(CursorNames); ++i) {
        if (Cursors[i] || !vcl::ResourceExists(vcl::rtCursorResource, CursorNames[i]))
            continue;
        Cursors[i] = vcl::LoadCursorResource(CursorNames[i]);
        if (vcl::Screen)
            vcl::Screen->SetCursors(crlkDragCopy + vcl::TCursor(i), Cursors[i]);
    }
}

void FreeCursors() {
    for (size_t i = 0; i < std::size(CursorNames); ++i) {
        if (!Cursors[i])
            continue;
        const vcl::TCursor id = crlkDragCopy + vcl::TCursor(i);
        // The screen's entry is cleared only while it still holds this handle, so a cursor someone
        // else installed under that id stays.
        if (vcl::Screen && vcl::Screen->GetCursors(id) == Cursors[i])
            vcl::Screen->SetCursors(id, nullptr);
        win::DestroyCursor(Cursors[i]);
        Cursors[i] = nullptr;
    }
}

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
        // MONITOR_DEFAULTTONEAREST gives a monitor even for a point outside every screen. If
        // GetMonitorInfoA fails, the primary work area is used.
        if (info(fromPoint(point, win::MONITOR_DEFAULTTONEAREST), &mi)) {
            rect = mi.rcWork;
            return;
        }
    }
    win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &rect, 0);
}

// The high bit of GetAsyncKeyState is set while the key is down at the moment of the call.
bool IsCtrlPressed() { return (win::GetAsyncKeyState(win::VK_CONTROL) & 0x8000) != 0; }

bool IsWithinDragThreshold(const win::TPoint& press, int32_t x, int32_t y) {
    const int32_t threshold = vcl::Mouse->GetDragThreshold();
    // The comparison is strict: with a threshold of 4 and a press at (10,10), x=13 is within and
    // x=14 is not.
    return std::abs(x - press.X) < threshold && std::abs(y - press.Y) < threshold;
}

bool GetModalMessage(win::MSG& m) {
    // GetMessage returns 0 for WM_QUIT and -1 for an error; both end the loop. The quit is posted
    // again with its exit code.
    const win::BOOL got = win::GetMessage(&m, nullptr, 0, 0);
    if (got == 0)
        win::PostQuitMessage(int(m.wParam)); // the loop that runs the program ends too
    return got > 0;
}

int32_t WaitForDragStart(win::HWND window) {
    // Starts as cancelled, so leaving the loop for any reason other than a release or a move out
    // of the square answers 2.
    int32_t result = 2;
    const int32_t threshold = vcl::Mouse->GetDragThreshold();
    win::TPoint cursor;
    win::GetCursorPos(&cursor);
    // The square spans the threshold on each side of the cursor: threshold 4 at (100,50) gives
    // (96,46)-(104,54).
    const win::TRect square{cursor.X - threshold, cursor.Y - threshold, cursor.X + threshold, cursor.Y + threshold};
    win::SetCapture(window);
    // A handler may destroy the window: its capture goes with it, and so does the wait.
    win::MSG m;
    while (win::GetCapture() == window && GetModalMessage(m)) {
        win::TranslateMessage(&m);
        win::DispatchMessage(&m);
        // Escape is checked after the message has been dispatched, so the window still sees the
        // key.
        if ((m.message == win::WM_KEYDOWN || m.message == win::WM_KEYUP) && m.wParam == win::VK_ESCAPE)
            break;
        if (m.message == win::WM_MOUSEMOVE) {
            // The coordinates are client coordinates of the message's window, converted to screen
            // coordinates to compare with the square.
            win::TPoint p{win::GET_X_LPARAM(m.lParam), win::GET_Y_LPARAM(m.lParam)};
            win::ClientToScreen(m.hwnd, &p);
            if (!win::Contains(square, p)) {
                result = 1;
                break;
            }
        }
        // A release of any of the three buttons counts as a click.
        if (m.message == win::WM_LBUTTONUP || m.message == win::WM_RBUTTONUP || m.message == win::WM_MBUTTONUP) {
            result = 0;
            break;
        }
    }
    // Capture is released only while this window still holds it, for example not after a handler
    // has taken it elsewhere.
    if (win::GetCapture() == window)
        win::ReleaseCapture();
    return result;
}

bool IsPopupMenuShortCut(vcl::TComponent* menu, vcl::TMessage& message) {
    // IlkPopupMenu is checked first, so a component that is both uses its own IsShortCut.
    if (auto* own = dynamic_cast<IlkPopupMenu*>(menu))
        return own->IsShortCut(message);
    // A TPopupMenu answers while a window receives its messages.
    if (auto* popup = dynamic_cast<vcl::TPopupMenu*>(menu); popup && popup->GetWindowHandle())
        return popup->IsShortCut(win::UINT(message.WParam), message.LParam);
    return false;
}

bool PopupMenuAt(vcl::TControl* control, vcl::TComponent* menu, int32_t x, int32_t y) {
    if (auto* own = dynamic_cast<IlkPopupMenu*>(menu)) {
        own->Popup(x, y);
        return true;
    }
    // A TPopupMenu whose AutoPopup is off opens nothing, and the function answers false.
    if (auto* popup = dynamic_cast<vcl::TPopupMenu*>(menu); popup && popup->GetAutoPopup()) {
        popup->SetPopupComponent(control);
        popup->Popup(x, y);
        return true;
    }
    return false;
}

void InitControlsModule() {
    // The tables and cursors are set up before USER32 is loaded.
    RegisterControlsTables();
    LoadCursors();
    ControlsUser32 = win::LoadLibrary("USER32");
}

void DoneControlsModule() {
    // Cursors, the settings controller and the timer window are freed before USER32 is released.
    FreeCursors();
    FreeSettingsController();
    FreeLookAndFeelTimerWindow();
    if (ControlsUser32)
        win::FreeLibrary(ControlsUser32);
    ControlsUser32 = nullptr;
}

} // namespace lookandfeel
