#include "platform/backend/qt/QtScreen.h"

#include "platform/backend/qt/QtDesktop.h"
#include "platform/backend/qt/QtKeyOrder.h"
#include "platform/backend/qt/QtPlaceKeeper.h"

#include "platform/win/gdi/Gdi.h"
#include "platform/win/kernel/SetIfChanged.h"
#include "platform/win/theme/ThemeEngine.h"
#include "platform/win/user/Cursors.h"
#include "platform/win/user/Input.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/User.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QAbstractNativeEventFilter>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QSocketNotifier>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QDrag>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QInputMethod>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QInputMethodQueryEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QRasterWindow>
#include <QtGui/QRegion>
#include <QtGui/QScreen>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>

#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// What the libraries Qt starts keep for the life of the process is not ours to free: Qt's platform plugin
// talks to D-Bus, and libdbus keeps a block; fontconfig loses one while it parses its configuration when Qt
// starts it before our fonts do. The leak checker reads this list at exit, so a sanitized program that shows
// windows through Qt reports neither, run by hand as in the checks (which pass a suppressions file of their own).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}
// Nor does it list those blocks at exit as suppressed (LSAN_OPTIONS may ask for the list again).
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif

namespace qtbackend {

using namespace win;

// How a top-level window of the window system appears on the desktop.
struct QtWindowKind {
    bool Popup = false;
    bool Layered = false;
    bool Topmost = false;
    // Framed by the desktop (DesktopDrawsFrame), with the buttons its style asks for.
    bool Decorated = false;
    bool Dialog = false; // owned by another window: a dialog to the desktop
    bool SystemMenu = false;
    bool MinimizeBox = false;
    bool MaximizeBox = false;
    bool Sizable = false;
    bool operator==(const QtWindowKind&) const = default;
};

namespace {

// Characters typed without a key: an input method's text.
void QtQueueText(const std::u32string& text) {
    for (char32_t ch : text)
        QueueCharInput(ch);
}

QtWindowKind QtKindOf(HWND hwnd) {
    DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
    DWORD ex = DWORD(GetWindowLong(hwnd, GWL_EXSTYLE));
    QtWindowKind kind;
    kind.Topmost = (ex & WS_EX_TOPMOST) != 0;
    kind.Layered = (ex & WS_EX_LAYERED) != 0;
    kind.Decorated = DesktopDrawsFrame(hwnd);
    if (kind.Decorated) {
        kind.Dialog = GetWindow(hwnd, GW_OWNER) != nullptr;
        kind.SystemMenu = (style & WS_SYSMENU) != 0;
        kind.MinimizeBox = (style & WS_MINIMIZEBOX) != 0;
        kind.MaximizeBox = (style & WS_MAXIMIZEBOX) != 0;
        kind.Sizable = (style & WS_THICKFRAME) != 0;
        return kind;
    }
    bool captionless = (style & WS_CAPTION) != WS_CAPTION;
    kind.Popup = ((style & WS_POPUP) && captionless) || (ex & WS_EX_TOOLWINDOW) || kind.Topmost;
    return kind;
}

TRect QtRectOf(const QRect& r) {
    return TRect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

// The geometry of a desktop window at that rectangle (at least 1 x 1: a window on the display has a size).
QRect QtGeometryOf(const TRect& r) {
    return QRect(r.Left, r.Top, std::max(1, r.Width()), std::max(1, r.Height()));
}

// A frame's widths as the placement functions take them: left, top, right and bottom.
TRect QtWidthsOf(const QMargins& m) {
    return TRect{m.left(), m.top(), m.right(), m.bottom()};
}

// The work area of the monitor nearest to a window whose client area is `client`, in a frame of widths `m`.
bool QtWorkAreaAround(const TRect& client, const QMargins& m, TRect* work) {
    TRect outer{client.Left - m.left(), client.Top - m.top(), client.Right + m.right(),
                client.Bottom + m.bottom()};
    MONITORINFO mi;
    if (!GetMonitorInfo(MonitorFromRect(&outer, MONITOR_DEFAULTTONEAREST), &mi))
        return false;
    *work = mi.rcWork;
    return true;
}

// The X connection Qt's xcb platform holds; null off X (the offscreen platform of tests).
xcb_connection_t* QtXConnection() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t QtAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// The window a window's _NET_SUPPORTING_WM_CHECK names; none when it has no such property or the window does
// not exist (the error of a missing window is taken here, not left to Qt's handler).
xcb_window_t QtSupportingWmCheck(xcb_connection_t* c, xcb_window_t window, xcb_atom_t atom) {
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* p =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, XCB_ATOM_WINDOW, 0, 1), &error);
    xcb_window_t named = XCB_WINDOW_NONE;
    if (p && p->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(p) >= 4)
        std::memcpy(&named, xcb_get_property_value(p), sizeof named);
    std::free(p);
    std::free(error);
    return named;
}

// Whether a window manager runs on the X display: the root window names its check window, and that window
// names itself the same way. A manager that ended without clearing the root's property (openbox or fluxbox
// ended by SIGTERM) leaves it naming a window that is gone. Off X there is none.
bool QtWindowManagerRuns() {
    xcb_connection_t* c = QtXConnection();
    if (!c)
        return false;
    static const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(sizeof name - 1), name), nullptr);
    if (!atom)
        return false;
    bool runs = false;
    if (atom->atom != XCB_ATOM_NONE) {
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem && !runs; xcb_screen_next(&it)) {
            const xcb_window_t check = QtSupportingWmCheck(c, it.data->root, atom->atom);
            runs = check != XCB_WINDOW_NONE && QtSupportingWmCheck(c, check, atom->atom) == check;
        }
    }
    std::free(atom);
    return runs;
}

// Whether the desktop frames the program's windows: LOOMWICK_OWN_FRAMES=1 keeps the window system's own
// frames (the classic look, for pictures that must match it), 0 asks for the desktop's; otherwise the
// desktop frames them when a window manager runs, as without one nobody would draw or move a frame.
bool QtDesktopFramesWanted() {
    const char* own = std::getenv("LOOMWICK_OWN_FRAMES");
    if (own && std::strcmp(own, "1") == 0)
        return false;
    if (own && std::strcmp(own, "0") == 0)
        return true;
    return QtWindowManagerRuns();
}

Qt::CursorShape QtCursorShape(int id) {
    switch (id) {
    case IDC_IBEAM:
        return Qt::IBeamCursor;
    case IDC_WAIT:
        return Qt::WaitCursor;
    case IDC_CROSS:
        return Qt::CrossCursor;
    case IDC_UPARROW:
        return Qt::UpArrowCursor;
    case IDC_SIZENWSE:
        return Qt::SizeFDiagCursor;
    case IDC_SIZENESW:
        return Qt::SizeBDiagCursor;
    case IDC_SIZEWE:
        return Qt::SizeHorCursor;
    case IDC_SIZENS:
        return Qt::SizeVerCursor;
    case IDC_SIZEALL:
        return Qt::SizeAllCursor;
    case IDC_NO:
        return Qt::ForbiddenCursor;
    case IDC_HAND:
        return Qt::PointingHandCursor;
    case IDC_APPSTARTING:
        return Qt::BusyCursor;
    case IDC_HELP:
        return Qt::WhatsThisCursor;
    default:
        return Qt::ArrowCursor;
    }
}

QRegion QtRegionOf(HRGN rgn) {
    QRegion result;
    if (!rgn)
        return result;
    DWORD size = GetRegionData(rgn, 0, nullptr);
    if (size < sizeof(RGNDATAHEADER))
        return result;
    std::vector<char> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (GetRegionData(rgn, size, data) != size)
        return result;
    DWORD count = std::min<DWORD>(data->rdh.nCount, (size - sizeof(RGNDATAHEADER)) / sizeof(RECT));
    std::vector<QRect> rects;
    rects.reserve(count);
    const char* p = buffer.data() + sizeof(RGNDATAHEADER);
    for (DWORD i = 0; i < count; ++i) {
        RECT r;
        std::memcpy(&r, p + i * sizeof(RECT), sizeof(RECT));
        if (!r.IsEmpty())
            rects.emplace_back(r.Left, r.Top, r.Width(), r.Height());
    }
    result.setRects(rects.data(), int(rects.size()));
    return result;
}

// A desktop runs the visual styles: the scheme LOOMWICK_THEME names (classic, blue, olive, silver), blue by
// default; an unknown name is reported and the default kept.
void QtInstallThemeScheme() {
    ThemeScheme scheme = tsBlue;
    const char* name = std::getenv("LOOMWICK_THEME");
    if (name && *name && !ParseThemeScheme(name, &scheme)) {
        std::fprintf(stderr, "loomwick: LOOMWICK_THEME \"%s\" is not classic, blue, olive or silver; using blue\n",
                     name);
        scheme = tsBlue;
    }
    SetThemeScheme(scheme);
}

// Which of the window system's modifiers the keyboard holds, by Qt's word of its modifiers. AltGr is Ctrl and
// Alt together in the window system (VK_LCONTROL and VK_RMENU, as a key of its own pressed them): Qt tells it
// as the group switch, which counts for Ctrl and Alt only while the window system holds AltGr, so that a
// layout that locks AltGr's level keeps no Ctrl or Alt held that the user let go elsewhere.
struct QtHeldModifiers {
    bool Shift, Ctrl, Alt, AltGr;
};
QtHeldModifiers QtModifiersHeld(Qt::KeyboardModifiers held) {
    const bool altGr = (held & Qt::GroupSwitchModifier) && (GetAsyncKeyState(VK_RMENU) & 0x8000);
    return {(held & Qt::ShiftModifier) != 0, (held & Qt::ControlModifier) || altGr,
            (held & Qt::AltModifier) || altGr, altGr};
}

// Keys released while the desktop's keyboard was elsewhere never reached the window system, which would still
// hold them down: the Ctrl of the Ctrl+I that opened a file dialog turned the next dialog's Tab into Ctrl+Tab
// and its Alt+T into Ctrl+Alt+T, and the Ctrl of the Ctrl+N that showed the new-animation wizard, released
// while the desktop still had the main window (which Qt keeps from every key while a modal window is up over
// it), made the wizard's Escape Ctrl+Escape. When one of Qt's dialogs goes and when the desktop's focus comes
// to a window, every key the window system holds is released but the modifiers the keyboard still holds,
// unheard: the Alt of an Alt+Tab that left the program, released elsewhere, is no Alt typed alone, which
// would enter the menu bar.
void QtReleaseLostKeys() {
    const QtHeldModifiers held = QtModifiersHeld(QGuiApplication::queryKeyboardModifiers());
    for (int vk = 1; vk <= 255; ++vk) {
        if (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON)
            continue;
        if (!(GetAsyncKeyState(vk) & 0x8000))
            continue;
        const int modifier = GenericKey(vk);
        if ((modifier == VK_SHIFT && held.Shift) || (modifier == VK_CONTROL && held.Ctrl) ||
            (modifier == VK_MENU && held.Alt))
            continue;
        QueueLostKey(vk, false);
    }
}

// A key event tells which modifiers the keyboard held as it happened, and the window system's modifiers are
// made to agree before the key goes on; so does a mouse event, so that a Shift held as the pointer came in is
// the click's. One the event says is up but the window system holds was released while the desktop's keyboard
// was elsewhere, and Qt told of no focus change: an Alt+Tab to another program and back within Qt's wait for
// a focus that comes back. Released first, the Alt of that Alt+Tab no longer makes the next Down an Alt+Down.
// One the event says is held but the window system does not hold was pressed where no event of it came here,
// or its release was taken for a lost one: the focus that came to a window released what the keyboard did not
// hold as that focus was handled, and a program busy at that moment had handled the Ctrl of a Ctrl+N but not
// yet its N, which the keyboard had released by then; the N came as a plain N. Pressed again first, it is
// Ctrl+N, as typed. Neither change is heard as a key: a modifier pressed so is no Alt typed alone. The key of
// the event itself, a modifier going down or up, is left to the event (AltGr's, VK_RMENU, leaves Ctrl and Alt
// to it). AltGr the event says is up goes with the Ctrl and Alt it held (a generic key's release releases its
// left and right keys); AltGr's level is never pressed from the modifiers alone (a layout can lock it, and no
// key typed then is a Ctrl+Alt+key): its characters come as the keys' own.
void QtFollowModifiers(Qt::KeyboardModifiers qtHeld, int vk) {
    const bool altGrKey = vk == VK_RMENU;
    const QtHeldModifiers held = QtModifiersHeld(qtHeld);
    const struct {
        int Vk;
        bool Holds, Presses;
    } modifiers[] = {{VK_SHIFT, held.Shift, held.Shift},
                     {VK_CONTROL, held.Ctrl, (qtHeld & Qt::ControlModifier) != 0},
                     {VK_MENU, held.Alt, (qtHeld & Qt::AltModifier) != 0}};
    for (const auto& m : modifiers) {
        if (GenericKey(vk) == m.Vk || (altGrKey && m.Vk == VK_CONTROL))
            continue;
        const bool systemHolds = (GetAsyncKeyState(m.Vk) & 0x8000) != 0;
        if (systemHolds && !m.Holds)
            QueueLostKey(m.Vk, false);
        else if (!systemHolds && m.Presses)
            QueueLostKey(m.Vk, true);
    }
}

// Whether Qt's own compose support is the input method: Qt's X platform takes it when QT_IM_MODULE names no
// other (or names it).
bool QtOwnComposeSupport() {
    const char* name = std::getenv("QT_IM_MODULE");
    return !name || !*name || std::strcmp(name, "compose") == 0;
}

// Whether an X display can be opened; Qt ends the process when it cannot, so this is asked first.
bool QtDisplayReachable(std::string& why) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        why = "DISPLAY is not set";
        return false;
    }
    xcb_connection_t* c = xcb_connect(display, nullptr);
    bool ok = c && !xcb_connection_has_error(c);
    if (c)
        xcb_disconnect(c);
    if (!ok)
        why = std::string("the X display \"") + display + "\" cannot be opened";
    return ok;
}

// Whether the desktop's keyboard focus is on a window of another program. Qt reports no focus window also
// when the focus merely fell back to the root (a focused window of ours closed on a desktop without a
// window manager): only a window that is not ours counts. Off X (the offscreen platform of tests) Qt's
// answer stands.
bool QtFocusInAnotherProgram() {
    if (QGuiApplication::focusWindow())
        return false;
    xcb_connection_t* c = QtXConnection();
    if (!c)
        return true;
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (!reply)
        return false;
    xcb_window_t focus = reply->focus;
    std::free(reply);
    if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
        if (it.data->root == focus)
            return false;
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->handle() && w->winId() == focus)
            return false;
    return true;
}

// Where the X server has the window now (its client area on the screen, whatever the reports said and in
// whatever order they came); nothing off X or before the window is made on the display.
std::optional<TRect> QtServerRect(QWindow& w) {
    xcb_connection_t* c = QtXConnection();
    if (!c || !w.handle())
        return std::nullopt;
    const auto window = xcb_window_t(w.winId());
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!window || !screen)
        return std::nullopt;
    // Two questions in one round trip.
    const xcb_get_geometry_cookie_t size = xcb_get_geometry(c, window);
    const xcb_translate_coordinates_cookie_t place = xcb_translate_coordinates(c, window, screen->root, 0, 0);
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, size, nullptr);
    xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(c, place, nullptr);
    std::optional<TRect> result;
    if (g && t)
        result = TRect{t->dst_x, t->dst_y, t->dst_x + g->width, t->dst_y + g->height};
    std::free(g);
    std::free(t);
    return result;
}

// Whether a window manager has shown the window (the X server has it mapped, and every window around it);
// off X, where nothing is to be waited for, always.
bool QtServerMapped(QWindow& w) {
    xcb_connection_t* c = QtXConnection();
    if (!c || !w.handle())
        return true;
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(w.winId())), nullptr);
    const bool mapped = !a || a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return mapped;
}

// How far the desktop holds the window maximised now: not, one way only (vertically or horizontally), or
// whole (both ways, or full-screen). As the X server has it (_NET_WM_STATE): Qt's word of it may come later.
// Off X, Qt's state.
enum class QtMaximised { No, OneWay, Whole };
QtMaximised QtDesktopMaximised(QWindow& w) {
    xcb_connection_t* c = QtXConnection();
    if (!c || !w.handle())
        return (w.windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen)) ? QtMaximised::Whole
                                                                                 : QtMaximised::No;
    const xcb_atom_t state = QtAtom(c, "_NET_WM_STATE"), vertical = QtAtom(c, "_NET_WM_STATE_MAXIMIZED_VERT"),
                     across = QtAtom(c, "_NET_WM_STATE_MAXIMIZED_HORZ"),
                     full = QtAtom(c, "_NET_WM_STATE_FULLSCREEN");
    xcb_get_property_reply_t* p = xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(w.winId()), state, XCB_ATOM_ATOM, 0, 32), nullptr);
    bool down = false, wide = false, whole = false;
    if (p && p->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(p));
        for (int i = 0, n = xcb_get_property_value_length(p) / 4; i < n; ++i) {
            down = down || atoms[i] == vertical;
            wide = wide || atoms[i] == across;
            whole = whole || atoms[i] == full;
        }
    }
    std::free(p);
    return (down && wide) || whole ? QtMaximised::Whole
           : down || wide          ? QtMaximised::OneWay
                                   : QtMaximised::No;
}

// Asks the window manager again for a geometry Qt holds already (it asks only for a new one): the client
// area's place and size, as Qt's own requests give them (the window's gravity is static). Off X the platform
// has it already.
void QtConfigureWindow(QWindow& w, const QRect& geometry) {
    xcb_connection_t* c = QtXConnection();
    if (!c || !w.handle())
        return;
    const uint32_t values[] = {uint32_t(geometry.x()), uint32_t(geometry.y()), uint32_t(geometry.width()),
                               uint32_t(geometry.height())};
    xcb_configure_window(c, xcb_window_t(w.winId()),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(c);
}

// The frame a window manager would give a window not yet shown (_NET_REQUEST_FRAME_EXTENTS): it sets the
// window's _NET_FRAME_EXTENTS, read here within 200 ms. The window is made on the display (not shown) for
// that, on any platform. Null margins when the window manager does not answer, or off X.
QMargins QtRequestFrameExtents(QWindow& w) {
    w.create();
    xcb_connection_t* c = QtXConnection();
    if (!c)
        return {};
    WId window = w.winId();
    if (!window)
        return {};
    xcb_atom_t request = QtAtom(c, "_NET_REQUEST_FRAME_EXTENTS"), extents = QtAtom(c, "_NET_FRAME_EXTENTS");
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE || !screen)
        return {};
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window);
    message.type = request;
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    QDeadlineTimer deadline(200);
    for (;;) {
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, xcb_window_t(window), extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
        QMargins frame;
        if (p && p->format == 32 && xcb_get_property_value_length(p) >= 16) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(p));
            frame = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3])); // left, right, top, bottom
        }
        bool answered = p && p->type != XCB_ATOM_NONE;
        std::free(p);
        if (answered || deadline.hasExpired())
            return frame;
        QThread::msleep(5);
    }
}

} // namespace

std::vector<uint32_t> QtIconPixels(HICON icon, int* width, int* height) {
    *width = *height = 0;
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return {};
    HDC dc = CreateCompatibleDC(nullptr);
    // A bitmap's rows as 32-bit pixels, top row first.
    auto read = [dc](HBITMAP bitmap, int w, int h, std::vector<uint32_t>& rows) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        rows.assign(size_t(w) * size_t(h), 0);
        return GetDIBits(dc, bitmap, 0, UINT(h), rows.data(), &bi, DIB_RGB_COLORS) == h;
    };
    BITMAP maskInfo{}, colorInfo{};
    GetObject(info.hbmMask, sizeof maskInfo, &maskInfo);
    if (info.hbmColor)
        GetObject(info.hbmColor, sizeof colorInfo, &colorInfo);
    // A monochrome icon's mask holds the AND mask over the XOR image, twice the icon's height.
    int w = maskInfo.bmWidth, h = info.hbmColor ? colorInfo.bmHeight : maskInfo.bmHeight / 2;
    std::vector<uint32_t> mask, color, result;
    if (w > 0 && h > 0 && w <= 1024 && h <= 1024 && read(info.hbmMask, w, info.hbmColor ? h : 2 * h, mask) &&
        (!info.hbmColor || read(info.hbmColor, w, h, color))) {
        bool alpha = info.hbmColor && colorInfo.bmBitsPixel == 32 &&
                     std::any_of(color.begin(), color.end(), [](uint32_t p) { return (p >> 24) != 0; });
        result.resize(size_t(w) * size_t(h));
        for (size_t i = 0; i < result.size(); ++i) {
            uint32_t rgb = info.hbmColor ? color[i] & 0xFFFFFF : mask[i + result.size()] & 0xFFFFFF;
            uint32_t a = alpha ? color[i] >> 24 : (mask[i] & 0xFFFFFF) ? 0 : 255;
            result[i] = a << 24 | rgb;
        }
        *width = w;
        *height = h;
    }
    DeleteDC(dc);
    DeleteObject(info.hbmMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    return result;
}

TRect QtFitToWorkArea(const TRect& client, const TRect& frame, const TRect& work) {
    const int width = client.Width() + frame.Left + frame.Right;
    const int height = client.Height() + frame.Top + frame.Bottom;
    int x = std::max(int(work.Left), std::min(client.Left - frame.Left, work.Right - width));
    int y = std::max(int(work.Top), std::min(client.Top - frame.Top, work.Bottom - height));
    return {x + frame.Left, y + frame.Top, x + frame.Left + client.Width(), y + frame.Top + client.Height()};
}

bool QtFillsWorkArea(const TRect& client, const TRect& frame, const TRect& work) {
    // Within a border's width of the edges: a window manager may take the border off a window it maximises
    // (fluxbox), and the frame's widths known then may still be the bordered ones.
    constexpr int slack = 8;
    const bool across =
        client.Left - frame.Left <= work.Left + slack && client.Right + frame.Right >= work.Right - slack;
    const bool down =
        client.Top - frame.Top <= work.Top + slack && client.Bottom + frame.Bottom >= work.Bottom - slack;
    return across || down;
}

UINT QtStateCommand(unsigned desktopState, bool iconic, bool zoomed) {
    Qt::WindowStates state = Qt::WindowStates(int(desktopState));
    if (state & Qt::WindowMinimized)
        return iconic ? 0 : SC_MINIMIZE;
    if (state & Qt::WindowMaximized)
        return zoomed && !iconic ? 0 : SC_MAXIMIZE;
    if (state & Qt::WindowFullScreen)
        return 0; // the window system has no such state: the desktop's geometry reaches it as a resize
    return iconic || zoomed ? SC_RESTORE : 0;
}

// One desktop window per top-level window of the window system.
class QtTopWindow final : public QRasterWindow {
public:
    QtTopWindow(QtScreen::Impl& owner, HWND hwnd, QtWindowKind kind)
        : FOwner(owner), FHwnd(hwnd), FKind(kind) {
        Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
        if (kind.Decorated) {
            // The desktop's frame, with the buttons of the window's own caption.
            flags = (kind.Dialog ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
            if (kind.SystemMenu)
                flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (kind.MinimizeBox)
                flags |= Qt::WindowMinimizeButtonHint;
            if (kind.MaximizeBox)
                flags |= Qt::WindowMaximizeButtonHint;
        }
        if (kind.Popup)
            flags |= Qt::ToolTip | Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus;
        if (kind.Topmost)
            flags |= Qt::WindowStaysOnTopHint;
        setFlags(flags);
        if (kind.Layered) {
            QSurfaceFormat format = this->format();
            format.setAlphaBufferSize(8);
            setFormat(format);
        }
    }

    HWND Hwnd() const { return FHwnd; }
    const QtWindowKind& Kind() const { return FKind; }
    // The window's rectangle as the program and the desktop each hold it (QtPlaceKeeper), from when the
    // window is made on the display.
    std::optional<QtPlaceKeeper> FPlace;
    // The place and size the desktop reported last: where it shows the window (QtWhereShown).
    QPoint FReportedAt;
    QSize FReportedSize;
    // A comparison of the two is on its way (ReportsRead); the timer runs while one waits for the desktop to
    // be quiet (Quiet).
    bool FComparing = false;
    QTimer FQuietTimer;
    QRegion FMask;
    bool FHasMask = false;
    // The program placed the window (the desktop has not moved it since): its frame is kept within the
    // work area, again once the window manager tells the frame's widths (FFittedTo: those it was fitted
    // with).
    bool FPlacedByProgram = false;
    QMargins FFittedTo;
    // The least size the desktop was told of (the window system's least tracking size).
    QSize FLeast;
    // Since when a size that spans the work area waits to be followed while the desktop holds the window
    // maximised one way only (FollowDesktop).
    std::optional<std::chrono::steady_clock::time_point> FHeldSince;
    // The desktop changed the window's state (minimised, maximised, restored), and the window system is yet
    // to follow (FollowStateChange).
    bool FStateToFollow = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* e) override { Mouse(e, true); }
    void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, false); }
    void mouseMoveEvent(QMouseEvent* e) override {
        QtFollowModifiers(e->modifiers(), 0);
        QueueMouseInput(MouseAction::Move, Global(e->globalPosition()));
        e->accept();
    }
    // The window system detects double clicks itself from the presses.
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void wheelEvent(QWheelEvent* e) override {
        int delta = e->angleDelta().y();
        QtFollowModifiers(e->modifiers(), 0);
        if (delta)
            QueueMouseInput(MouseAction::Wheel, Global(e->globalPosition()), delta);
        e->accept();
    }
    void keyPressEvent(QKeyEvent* e) override { Key(e, true); }
    void keyReleaseEvent(QKeyEvent* e) override { Key(e, false); }
    void focusInEvent(QFocusEvent* e) override;
    void exposeEvent(QExposeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;

private:
    static TPoint Global(QPointF p) { return TPoint{int32_t(std::floor(p.x())), int32_t(std::floor(p.y()))}; }
    void Mouse(QMouseEvent* e, bool down) {
        MouseAction action;
        switch (e->button()) {
        case Qt::LeftButton:
            action = down ? MouseAction::LeftDown : MouseAction::LeftUp;
            break;
        case Qt::RightButton:
            action = down ? MouseAction::RightDown : MouseAction::RightUp;
            break;
        case Qt::MiddleButton:
            action = down ? MouseAction::MiddleDown : MouseAction::MiddleUp;
            break;
        default:
            return;
        }
        TPoint at = Global(e->globalPosition());
        if (down)
            PointerTaken(uint32_t(e->timestamp()));
        QtFollowModifiers(e->modifiers(), 0);
        QueueMouseInput(MouseAction::Move, at);
        QueueMouseInput(action, at);
        // A press on a window of a program the desktop's focus has left brings the focus back with it (a
        // desktop without a window manager does not move it itself); the window system activates the window.
        if (down && !FKind.Popup && !QGuiApplication::focusWindow())
            requestActivate();
        e->accept();
    }
    void Key(QKeyEvent* e, bool down);
    void QueueKey(QKeyEvent* e, bool down);
    void PointerTaken(uint32_t time);
    QObject* focusObject() const override;

    QtScreen::Impl& FOwner;
    HWND FHwnd;
    QtWindowKind FKind;
};

// The X server's events as Qt reads them, before it takes them: a window manager's word of where it put one
// of the screen's windows (a synthetic ConfigureNotify, QtScreen::Impl::ManagerReported), and the order keys
// were read in (QtKeyOrder).
class QtEventWatch final : public QAbstractNativeEventFilter {
public:
    explicit QtEventWatch(QtScreen::Impl& owner) : FOwner(owner) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QtScreen::Impl& FOwner;
};

// What Qt's input methods talk to: the focus object of every window of the screen. Every window takes their
// text, as every window of the window system does: a character composed from a dead key or a compose sequence
// (Qt's own compose support is such an input method), or what an input method for Chinese, Japanese or Korean
// made of the keys. It reaches the window system's focus as characters, as the keys' own characters do. What
// the input method is composing goes to the focus as the window system's composition (QueueCompositionInput),
// which a field shows at its caret; the input method is told the caret's rectangle (Qt::ImCursorRectangle), on
// the desktop, so that its own window opens beside it. The object outlives the windows: Qt forgets a window
// that had the desktop's focus as it deletes it without telling its input method, which would hand the next
// text to the deleted window.
class QtTextSink final : public QObject {
public:
    explicit QtTextSink(QtKeyOrder& order) : FOrder(order) {}
    bool event(QEvent* e) override {
        if (e->type() == QEvent::InputMethodQuery) {
            auto* query = static_cast<QInputMethodQueryEvent*>(e);
            if (query->queries() & Qt::ImEnabled)
                query->setValue(Qt::ImEnabled, true);
            if (query->queries() & Qt::ImCursorRectangle)
                query->setValue(Qt::ImCursorRectangle, CaretRectangle());
            query->accept();
            return true;
        }
        if (e->type() == QEvent::InputMethod) {
            auto* im = static_cast<QInputMethodEvent*>(e);
            QString text = im->commitString(), composed = im->preeditString();
            qsizetype cursor = composed.size();
            for (const QInputMethodEvent::Attribute& a : im->attributes())
                if (a.type == QInputMethodEvent::Cursor)
                    cursor = std::clamp<qsizetype>(a.start, 0, composed.size());
            if (!FTaken.isEmpty()) {
                // What the window system took stays out of the input method's text while that begins with it.
                const bool goesOn = (text.isEmpty() || text.startsWith(FTaken)) &&
                                    (composed.isEmpty() || composed.startsWith(FTaken));
                if (goesOn) {
                    if (!text.isEmpty())
                        text.remove(0, FTaken.size());
                    if (!composed.isEmpty()) {
                        composed.remove(0, FTaken.size());
                        cursor = std::max<qsizetype>(0, cursor - FTaken.size());
                    }
                } else {
                    FTaken.clear();
                }
            }
            QtQueueText(FOrder.Commit(text.toStdU32String()));
            Compose(composed, cursor);
            e->accept();
            return true;
        }
        return QObject::event(e);
    }

    // The window system typed what was being composed into the window it was typed in (or dropped it with the
    // window): the input method is told to drop it. It may not (and it may have gone on composing from it with
    // keys read before the window system took it): ibus commits an m17n engine's pre-edit text
    // again as it is reset, late, when the focus is in another window, and the engine keeps it at the start
    // of what it composes next. So whatever it commits or composes next loses that much at its start, for as
    // long as it begins with it.
    void Completed(const QString& taken) {
        FTaken = taken;
        FComposing = false;
        if (qApp)
            QGuiApplication::inputMethod()->reset();
    }

private:
    QtKeyOrder& FOrder;
    bool FComposing = false; // the window system was last told of a composition, not of its end
    QString FTaken;          // what the window system took of it, as long as the input method goes on from it

    // The composition (the pre-edit text and its cursor) goes to the window system's focus; an empty one ends
    // what was being composed.
    void Compose(const QString& text, qsizetype cursor) {
        if (text.isEmpty() && !FComposing)
            return;
        QueueCompositionInput(text.toStdString(), int(text.left(cursor).toUtf8().size()));
        FComposing = !text.isEmpty();
    }

    // The caret's rectangle in the focus window of the desktop; none without a caret.
    static QRectF CaretRectangle() {
        QWindow* focus = QGuiApplication::focusWindow();
        HWND owner = GetCaretWindow();
        TRect r;
        if (!focus || !owner || !GetCaretRect(&r))
            return {};
        TPoint at{r.Left, r.Top};
        ClientToScreen(owner, &at);
        const QPoint local = focus->mapFromGlobal(QPoint(at.X, at.Y));
        return QRectF(local.x(), local.y(), r.Width(), r.Height());
    }
};

struct QtScreen::Impl {
    std::vector<char*> FArgv;
    int FArgc = 0;
    // Declared before the application, so that it is gone only after Qt's input method.
    QtKeyOrder FKeyOrder;
    QtTextSink FTextSink{FKeyOrder};
    std::unique_ptr<QGuiApplication> FApp;
    std::unique_ptr<QtClipboardBridge> FClipboard;
    // A drag from another program over the windows: its data and the target it is over.
    ExternalDrag FDrag;
    ComPtr<IDataObject> FDragData;
    DWORD FDragEffect = DROPEFFECT_NONE;
    std::map<HWND, std::unique_ptr<QtTopWindow>> FWindows;
    std::vector<HWND> FOrder; // visible windows, topmost first, as last stacked
    std::atomic<bool> FWoken{false};
    // Other threads wake the window thread by writing to this event counter, which the event loop watches:
    // nothing is made on one thread and freed on the other, and the hand-over is a write and a read the
    // thread sanitizer sees as ordering the two threads.
    int FWakeFd = -1;
    // Window-system calls asked for by desktop events, made once Qt's event processing has returned.
    std::vector<std::function<void()>> FDeferred;
    // Qt is reading a shortcut's key from the X server (QtEventWatch): no input method is to take it. Only
    // Qt's own compose support is kept from such keys (FOwnCompose): another input method may have
    // shortcuts of its own (fcitx switches on with Ctrl+Space), and decides itself what it composes.
    bool FShortcutRead = false;
    bool FOwnCompose = false;
    // When (an X server time) Alt last went down, while it is held, and when the pointer was last taken: a
    // button pressed on a window, or the pointer grabbed by another program (a window manager moving the
    // window by Alt and a drag). Alt let go after the pointer was taken is no Alt typed alone (AltReleased).
    std::optional<uint32_t> FAltDownAt, FPointerTakenAt;
    // The virtual key each key of the keyboard (by its X keycode) went down with, until it comes up: a key
    // comes up as the key it went down as, whatever modifiers changed meanwhile.
    std::array<uint8_t, 256> FKeyVk{};
    Qt::CursorShape FCursor = Qt::ArrowCursor;
    bool FCaretToTell = false; // the input method is yet to hear where the caret went
    QTimer* FTimeout = nullptr;
    bool FDesktopFrames = false;
    // The widths of the window manager's frames, as last seen on a framed window and a framed dialog: a
    // window not on the desktop yet is placed as if it had the same.
    QMargins FFrameOf[2];

    // Whether Qt now reads a shortcut's key (QtTopWindow::focusObject). Qt's input methods ask whether the
    // focus takes text only when told that it may have changed, not at each key.
    void ReadingShortcut(bool shortcut) {
        if (std::exchange(FShortcutRead, shortcut) != shortcut)
            QGuiApplication::inputMethod()->update(Qt::ImEnabled);
    }
    void AltReleased(uint32_t time);
    void Defer(std::function<void()> call) {
        FDeferred.push_back(std::move(call));
        FWoken = true;
    }
    void RunDeferred() {
        // Qt has delivered what it read: text an input method committed waits no longer. A key read along
        // with the last events may still be queued in Qt; it comes first. No key is being read now.
        ReadingShortcut(false);
        if (FKeyOrder.Waiting())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        QtQueueText(FKeyOrder.Drain());
        auto calls = std::move(FDeferred);
        FDeferred.clear();
        for (auto& call : calls)
            call();
    }
    QtTopWindow* Find(HWND hwnd) {
        auto it = FWindows.find(hwnd);
        return it == FWindows.end() ? nullptr : it->second.get();
    }
    void Restack();
    void SyncSurface(QtTopWindow& w);
    void SyncIcon(QtTopWindow& w);
    QMargins FrameOf(QtTopWindow& w);
    QRect Fit(QtTopWindow& w, const QRect& geometry);
    void Refit(QtTopWindow& w);
    void TellMove(HWND hwnd, QPoint at, std::optional<QPoint> from = std::nullopt);
    void Watch(QtTopWindow& w);
    void Reported(QtTopWindow& w);
    void ManagerReported(xcb_configure_notify_event_t& e);
    std::unique_ptr<QtEventWatch> FEventWatch;
    void ReportsRead(HWND hwnd);
    void Quiet(HWND hwnd);
    bool Apply(QtTopWindow& w, const QtPlaceKeeper::Step& step, bool quiet = false);
    void AskDesktop(QtTopWindow& w, const TRect& r);
    bool FollowDesktop(QtTopWindow& w, const TRect& r, bool quiet);
    enum class QtSpan { Follow, Wait, Maximise };
    QtSpan SpanningSize(QtTopWindow& w, bool quiet);
    bool FillsWorkArea(QtTopWindow& w, const TRect& client);
    void FollowStateChange(HWND hwnd);
    HWND FocusTarget(HWND hwnd);
};

// Alt goes up. When the pointer was taken while it was held (a button pressed, or a window manager's move by
// Alt and a drag, which holds the pointer: the program sees Alt go down and up with nothing between), a key of
// no name goes down and up before it, as programs that take Alt and a drag do on the window system this one
// imitates: the window system hears that Alt was not typed alone, and the menu bar does not take the keys
// typed next. (The times are the X server's, which wrap around.)
void QtScreen::Impl::AltReleased(uint32_t time) {
    const std::optional<uint32_t> down = std::exchange(FAltDownAt, std::nullopt);
    if (!down || !FPointerTakenAt)
        return;
    const auto since = [](uint32_t from, uint32_t to) { return int32_t(to - from) >= 0; };
    if (since(*down, *FPointerTakenAt) && since(*FPointerTakenAt, time)) {
        QueueKeyInput(VK_UNNAMED, true, NoCharacter);
        QueueKeyInput(VK_UNNAMED, false, NoCharacter);
    }
}

void QtTopWindow::PointerTaken(uint32_t time) {
    FOwner.FPointerTakenAt = time;
}

// While Qt reads a shortcut's key from the X server (QtShortcutState), the window has no object that takes
// text: Qt asks its input method to take each key as it reads it, before the program sees it, and its compose
// support took Ctrl+S after a dead key for the letter of an ŝ (and Ctrl+A for an â typed into the field). Such a
// key reaches the window as the shortcut, menu key or mnemonic it is without the accent, and the accent stays
// pending for the next letter (GTK's fields keep it pending too).
QObject* QtTopWindow::focusObject() const {
    if (FOwner.FShortcutRead)
        return nullptr;
    return &FOwner.FTextSink;
}

// A key of the desktop's keyboard. Its virtual key is the key's place on the keyboard as the layout names it
// (QtKeyEventToVirtualKey), the one it went down with when it comes up; its character is what the layout
// types, or none when the desktop says it types none (a dead key's own press, a key with Ctrl that the layout
// gives no character). AltGr is Ctrl and Alt in the window system, pressed and released in the order of the
// window system this one imitates (Ctrl first down, last up), so that its keys type characters instead of
// being Alt+keys, and AltGr let go alone is no Alt typed alone (Ctrl is still down as Alt comes up).
void QtTopWindow::Key(QKeyEvent* e, bool down) {
    QtKeyOrder& order = FOwner.FKeyOrder;
    const uint32_t time = uint32_t(e->timestamp());
    QtQueueText(order.Before(e->nativeScanCode(), down, time));
    QueueKey(e, down);
    QtQueueText(order.After());
}

void QtTopWindow::QueueKey(QKeyEvent* e, bool down) {
    // Held keys repeat as further presses, without releases in between.
    if (!down && e->isAutoRepeat())
        return;
    if (e->key() == Qt::Key_AltGr) {
        QtFollowModifiers(e->modifiers(), VK_RMENU);
        QueueKeyInput(down ? VK_LCONTROL : VK_RMENU, down, NoCharacter);
        QueueKeyInput(down ? VK_RMENU : VK_LCONTROL, down, NoCharacter);
        e->accept();
        return;
    }
    const unsigned keycode = e->nativeScanCode() < FOwner.FKeyVk.size() ? e->nativeScanCode() : 0;
    int vk = 0;
    if (keycode && (!down || e->isAutoRepeat()))
        vk = FOwner.FKeyVk[keycode]; // it comes up, or repeats, as the key it went down as
    if (!vk)
        vk = QtKeyEventToVirtualKey(e->key(), unsigned(e->modifiers()), keycode);
    uint32_t ch = 0;
    const QString text = e->text();
    if (down && !text.isEmpty())
        ch = text.at(0).isHighSurrogate() && text.size() > 1 ? QChar::surrogateToUcs4(text[0], text[1])
                                                             : text.at(0).unicode();
    // A key the window system has no name for that types nothing (the group switch, ISO_Next_Group, that
    // Shift is while Alt is held under the Alt+Shift switch; a media key) still went down: it is the key of
    // no name, so that Alt let go after it is no Alt typed alone (which would make the menu bar take the keys
    // typed next). One that never went down comes up unheard.
    if (vk == 0 && ch == 0) {
        if (!down)
            return;
        vk = VK_UNNAMED;
    }
    if (keycode)
        FOwner.FKeyVk[keycode] = down ? uint8_t(vk) : 0;
    QtFollowModifiers(e->modifiers(), vk);
    if (GenericKey(vk) == VK_MENU && !down)
        FOwner.AltReleased(uint32_t(e->timestamp()));
    else if (GenericKey(vk) == VK_MENU && !e->isAutoRepeat())
        FOwner.FAltDownAt = uint32_t(e->timestamp());
    QueueKeyInput(vk ? vk : VK_PROCESSKEY, down, ch ? ch : NoCharacter);
    e->accept();
}

void QtTopWindow::paintEvent(QPaintEvent* event) {
    WindowSurface surface;
    if (!GetWindowSurface(FHwnd, &surface) || !surface.Bits)
        return;
    QImage::Format format =
        surface.PerPixelAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage image(surface.Bits, surface.Width, surface.Height, surface.Stride, format);
    QPainter painter(this);
    if (FKind.Layered)
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : event->region()) {
        QRect src = r.intersected(image.rect());
        if (!src.isEmpty())
            painter.drawImage(src.topLeft(), image, src);
    }
}

// The desktop's focus came to a window: the window system activates it, or, when the window is disabled under
// a modal window (the desktop gave the focus back to the main window when a box over a dialog closed, or
// focused it late after the dialog was shown), the modal window over it, to which the desktop's focus goes
// too: keys go to the window that takes them, never to a window that cannot.
void QtTopWindow::focusInEvent(QFocusEvent* e) {
    HWND hwnd = FHwnd;
    QtScreen::Impl* owner = &FOwner;
    FOwner.Defer([hwnd, owner] {
        QtReleaseLostKeys();
        HWND target = IsWindow(hwnd) && IsWindowVisible(hwnd) ? owner->FocusTarget(hwnd) : nullptr;
        if (!target)
            return;
        if (GetActiveWindow() != target)
            SetActiveWindow(target);
        if (QtTopWindow* w = target != hwnd ? owner->Find(target) : nullptr)
            w->requestActivate();
    });
    QRasterWindow::focusInEvent(e);
}

// The window to activate when the desktop focuses hwnd: hwnd when it is enabled, else the topmost shown and
// enabled window of the desktop that belongs to it through its owners (its modal window, or a box over that);
// null when there is none.
HWND QtScreen::Impl::FocusTarget(HWND hwnd) {
    if (IsWindowEnabled(hwnd))
        return hwnd;
    struct Walk {
        Impl* Self;
        HWND Owner;
        HWND Found;
    } walk{this, hwnd, nullptr};
    // EnumWindows lists the topmost first.
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto* walk = reinterpret_cast<Walk*>(p);
            QtTopWindow* top = walk->Self->Find(w);
            if (!top || top->Kind().Popup || !IsWindowVisible(w) || !IsWindowEnabled(w))
                return TRUE;
            for (HWND o = GetWindow(w, GW_OWNER); o; o = GetWindow(o, GW_OWNER))
                if (o == walk->Owner) {
                    walk->Found = w;
                    return FALSE;
                }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
    return walk.Found;
}

// The desktop's reports of the window (shown, moved, sized) are compared with what the program holds once
// Qt's event handling has returned (ReportsRead), and again once the desktop has been quiet for a while
// (Quiet). Qt handles every report the X server has sent before it returns, and tells a window's place as it
// is when it handles a report; a window manager's own reports, which may come late, are made to name what the
// server shows before Qt takes them (ManagerReported). So the reports last handled are where the desktop
// shows the window. Qt also reports what it asked for itself (the size it holds as the window first shows),
// before any manager has shown it: whether one has is the server's word. What the desktop showed and dropped
// again before the program heard of it (a size the user gave the window and maximised at once) is not seen;
// whatever is followed is a rectangle the desktop showed.
void QtTopWindow::exposeEvent(QExposeEvent* e) {
    QRasterWindow::exposeEvent(e);
    FOwner.Reported(*this);
}

void QtTopWindow::moveEvent(QMoveEvent* e) {
    QRasterWindow::moveEvent(e);
    FReportedAt = e->pos();
    FOwner.Reported(*this);
}

void QtTopWindow::resizeEvent(QResizeEvent* e) {
    QRasterWindow::resizeEvent(e);
    FReportedSize = e->size();
    FOwner.Reported(*this);
}

bool QtTopWindow::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        // The drop target runs here, inside the wait, and may start a timer or post a message (a target
        // that opens the dropped file once the drop is over): the wait ends, so that the message loop sees
        // them now rather than at the next input.
        FOwner.FWoken = true;
        break;
    default:
        break;
    }
    switch (e->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The target answers at once: the desktop shows its answer while the pointer moves.
        auto* d = static_cast<QDropEvent*>(e);
        if (e->type() == QEvent::DragEnter)
            FOwner.FDragData = QtDropDataObject(d->mimeData());
        TPoint at = Global(mapToGlobal(d->position()));
        DWORD allowed = QtDropEffects(d->possibleActions());
        FOwner.FDragEffect =
            FOwner.FDrag.Move(FOwner.FDragData.Get(), at, QtKeyState(d->buttons(), d->modifiers()), allowed);
        d->setDropAction(FOwner.FDragEffect ? QtDropAction(FOwner.FDragEffect) : Qt::IgnoreAction);
        // An entry is always taken so that the moves keep coming; a move says yes or no.
        if (e->type() == QEvent::DragEnter || FOwner.FDragEffect)
            d->accept();
        else
            d->ignore();
        return true;
    }
    case QEvent::DragLeave:
        FOwner.FDrag.Leave();
        FOwner.FDragData = nullptr;
        return true;
    case QEvent::Drop: {
        // The target takes the drop now, as in a drag loop, and the source hears what it did: a drop the
        // target refused copied nothing. (A handler that opened a window here would keep the source waiting
        // for the answer until it closed: a target that answers the user does so once the drop is over.)
        auto* d = static_cast<QDropEvent*>(e);
        TPoint at = Global(mapToGlobal(d->position()));
        DWORD allowed = QtDropEffects(d->possibleActions());
        DWORD keys = QtKeyState(d->buttons(), d->modifiers());
        ComPtr<IDataObject> data = FOwner.FDragData ? FOwner.FDragData : QtDropDataObject(d->mimeData());
        FOwner.FDragData = nullptr;
        const DWORD effect = FOwner.FDrag.Drop(data.Get(), at, keys, allowed);
        if (effect) {
            d->setDropAction(QtDropAction(effect));
            d->accept();
        } else {
            d->setDropAction(Qt::IgnoreAction);
            d->ignore();
        }
        return true;
    }
    default:
        break;
    }
    if (e->type() == QEvent::Leave) {
        // The pointer went elsewhere: over another program, the desktop or a window manager's frame no move
        // comes, so the window system is told where it is now (a window of ours under it gets moves anyway).
        const QPoint at = QCursor::pos();
        QueueMouseInput(MouseAction::Move, TPoint{at.x(), at.y()});
    }
    if (e->type() == QEvent::Close) {
        // The desktop asks to close (its close button, Alt+F4, a taskbar): the window decides, as for the
        // close command of its own system menu.
        e->ignore();
        PostMessage(FHwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        // A message posted on the program's own thread wakes no wait: the wait this event came in ends.
        FOwner.FWoken = true;
        return true;
    }
    if (e->type() == QEvent::WindowStateChange && !std::exchange(FStateToFollow, true)) {
        HWND hwnd = FHwnd;
        QtScreen::Impl* owner = &FOwner;
        FOwner.Defer([owner, hwnd] { owner->FollowStateChange(hwnd); });
    }
    return QRasterWindow::event(e);
}

void QtScreen::Impl::SyncSurface(QtTopWindow& w) {
    WindowSurface surface;
    if (!GetWindowSurface(w.Hwnd(), &surface))
        return;
    qreal opacity = w.Kind().Layered ? surface.Alpha / 255.0 : 1.0;
    if (w.opacity() != opacity)
        w.setOpacity(opacity);
    bool hasMask = surface.Region != nullptr;
    QRegion mask = hasMask ? QtRegionOf(surface.Region) : QRegion();
    if (hasMask != w.FHasMask || mask != w.FMask) {
        w.FHasMask = hasMask;
        w.FMask = mask;
        w.setMask(mask);
    }
}

// The desktop shows the window's big icon, else its small one, else its class's.
void QtScreen::Impl::SyncIcon(QtTopWindow& w) {
    HWND hwnd = w.Hwnd();
    auto icon = reinterpret_cast<HICON>(SendMessage(hwnd, WM_GETICON, ICON_BIG, 0));
    if (!icon)
        icon = reinterpret_cast<HICON>(SendMessage(hwnd, WM_GETICON, ICON_SMALL, 0));
    WNDCLASSEX wc;
    if (!icon && GetClassInfoEx(nullptr, GetClassNameString(hwnd).c_str(), &wc))
        icon = wc.hIcon ? wc.hIcon : wc.hIconSm;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels = QtIconPixels(icon, &width, &height);
    if (pixels.empty()) {
        w.setIcon(QIcon());
        return;
    }
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), pixels.data() + size_t(y) * size_t(width), size_t(width) * 4);
    w.setIcon(QIcon(QPixmap::fromImage(image)));
}

QMargins QtScreen::Impl::FrameOf(QtTopWindow& w) {
    QMargins frame = w.handle() ? w.frameMargins() : QMargins();
    QMargins& known = FFrameOf[w.Kind().Dialog];
    // The first window of its kind: the window manager is asked what frame it would give it.
    if (frame.isNull() && known.isNull() && !w.handle() && FDesktopFrames) {
        frame = QtRequestFrameExtents(w);
        // The window made on the display for the question goes again, to be made when it is shown, at the
        // place and size the program gives it. Left there, it keeps Qt's default size until the window
        // manager carries out the program's first configure, and a manager that maps it before that (a busy
        // one) reports that size, which the window system took for the user's resize (the main window at
        // its least size, 535 x 441).
        w.destroy();
    }
    if (!frame.isNull())
        known = frame;
    return known;
}

QRect QtScreen::Impl::Fit(QtTopWindow& w, const QRect& geometry) {
    const QMargins m = FrameOf(w);
    w.FFittedTo = m;
    const TRect client = QtRectOf(geometry);
    TRect work;
    if (!QtWorkAreaAround(client, m, &work))
        return geometry;
    return QtGeometryOf(QtFitToWorkArea(client, QtWidthsOf(m), work));
}

// The frame's widths became known (or changed) after the program placed a window: it moves into the work
// area if the frame now reaches out of it, and the window system hears of the move. The rectangle fitted is
// the program's (the window system's), never the one the desktop showed last, which may be a size the
// program asked for before.
void QtScreen::Impl::Refit(QtTopWindow& w) {
    if (!w.FPlacedByProgram || !w.Kind().Decorated || !w.isVisible() ||
        w.windowStates() != Qt::WindowNoState || !w.FPlace)
        return;
    QMargins frame = w.frameMargins();
    // (A window manager may take the border off a window it maximises: that frame is none to fit.)
    if (frame.isNull() || frame == w.FFittedTo || QtDesktopMaximised(w) != QtMaximised::No)
        return;
    TRect r;
    if (!GetWindowRect(w.Hwnd(), &r) || IsZoomed(w.Hwnd()) || IsIconic(w.Hwnd()))
        return;
    const QRect geometry = QtGeometryOf(r);
    const QRect fitted = Fit(w, geometry);
    if (fitted == geometry)
        return;
    TellMove(w.Hwnd(), fitted.topLeft(), geometry.topLeft());
    Apply(w, w.FPlace->ProgramHolds(QtRectOf(fitted)));
}

// The window's quiet time ends in a comparison of what the desktop shows with what the program holds, once
// Qt's event handling has returned.
void QtScreen::Impl::Watch(QtTopWindow& w) {
    w.FQuietTimer.setSingleShot(true);
    QObject::connect(&w.FQuietTimer, &QTimer::timeout, &w,
                     [this, hwnd = w.Hwnd()] { Defer([this, hwnd] { Quiet(hwnd); }); });
}

// The desktop reported something of the window: the comparison follows once Qt's event handling has returned
// (one for all the reports handled together), and again once the desktop has been quiet.
void QtScreen::Impl::Reported(QtTopWindow& w) {
    if (!w.FPlace)
        return;
    w.FQuietTimer.start(w.FPlace->QuietFor());
    if (!std::exchange(w.FComparing, true))
        Defer([this, hwnd = w.Hwnd()] { ReportsRead(hwnd); });
}

// A window manager tells a window where it put it (a synthetic report, in root coordinates), and Qt takes
// that for the window's geometry. A late word names a rectangle the server no longer shows (the one before
// the user's size): it is made to name the one the server shows before Qt takes it. Taken as it came, it left
// Qt holding the size before, at which Qt then drew the window (the rest of it black), or, read together with
// the server's report of the user's size, of which Qt passes on only the last, it told the program of no
// change at all, and the user's size was lost.
void QtScreen::Impl::ManagerReported(xcb_configure_notify_event_t& e) {
    for (auto& [hwnd, w] : FWindows) {
        if (!w->handle() || xcb_window_t(w->winId()) != e.window)
            continue;
        if (const std::optional<TRect> truth = QtServerRect(*w)) {
            const TRect& r = *truth;
            e.x = int16_t(r.Left);
            e.y = int16_t(r.Top);
            e.width = uint16_t(std::max(1, r.Width()));
            e.height = uint16_t(std::max(1, r.Height()));
        }
        return;
    }
}

bool QtEventWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if (event->response_type == (XCB_CONFIGURE_NOTIFY | 0x80))
        FOwner.ManagerReported(*reinterpret_cast<xcb_configure_notify_event_t*>(event));
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_LEAVE_NOTIFY) {
        const auto& leave = *reinterpret_cast<xcb_leave_notify_event_t*>(event);
        if (leave.mode == XCB_NOTIFY_MODE_GRAB)
            FOwner.FPointerTakenAt = leave.time;
    }
    bool shortcut = false;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
        const auto& key = *reinterpret_cast<xcb_key_press_event_t*>(event);
        FOwner.FKeyOrder.Read(key.detail, type == XCB_KEY_PRESS, key.time);
        shortcut = FOwner.FOwnCompose && type == XCB_KEY_PRESS && QtShortcutState(key.state);
    }
    FOwner.ReadingShortcut(shortcut);
    return false;
}

// Where the desktop has the window now (its reports), and whether a window manager has shown it yet (the X
// server's word: mapped; off X, always).
static std::pair<TRect, bool> QtWhereShown(QtTopWindow& w) {
    return {QtRectOf(QRect(w.FReportedAt, w.FReportedSize)), QtServerMapped(w)};
}

void QtScreen::Impl::ReportsRead(HWND hwnd) {
    QtTopWindow* w = Find(hwnd);
    if (!w || !std::exchange(w->FComparing, false) || !w->FPlace || !IsWindow(hwnd) || !IsWindowVisible(hwnd))
        return;
    TRect program;
    GetWindowRect(hwnd, &program);
    const auto [shown, managed] = QtWhereShown(*w);
    Apply(*w, w->FPlace->DesktopShows(shown, managed, program));
    if ((w = Find(hwnd)))
        Refit(*w);
}

void QtScreen::Impl::Quiet(HWND hwnd) {
    QtTopWindow* w = Find(hwnd);
    if (!w || !w->FPlace || !IsWindow(hwnd) || !IsWindowVisible(hwnd) || IsIconic(hwnd))
        return;
    TRect program;
    GetWindowRect(hwnd, &program);
    const auto [shown, managed] = QtWhereShown(*w);
    const bool waits = Apply(*w, w->FPlace->Quiet(shown, managed, program), true);
    if ((w = Find(hwnd)) && w->FPlace && (waits || !w->FPlace->Agreed()))
        w->FQuietTimer.start(w->FPlace->QuietFor());
}

// Carries out the keeper's step; `quiet` when the desktop has been quiet (Quiet). True when a rectangle to
// follow waits for another look.
bool QtScreen::Impl::Apply(QtTopWindow& w, const QtPlaceKeeper::Step& step, bool quiet) {
    const HWND hwnd = w.Hwnd();
    if (step.Ask)
        AskDesktop(w, *step.Ask);
    QtTopWindow* still = Find(hwnd);
    return step.Follow && still == &w && FollowDesktop(w, *step.Follow, quiet);
}

// The desktop is asked for the rectangle; once it has been quiet for a while, it is seen whether it shows it.
// Qt asks only for a geometry other than the one it holds (the last it asked for, or was told of): the same
// request again goes to the X server directly.
void QtScreen::Impl::AskDesktop(QtTopWindow& w, const TRect& r) {
    const QRect geometry = QtGeometryOf(r);
    if (w.geometry() != geometry)
        w.setGeometry(geometry);
    else
        QtConfigureWindow(w, geometry);
    if (w.FPlace)
        w.FQuietTimer.start(w.FPlace->QuietFor());
}

// The window system takes the rectangle the desktop shows (the user's move or resize, the window manager's),
// in one step: a move and a resize the desktop made together never reach it as a rectangle the desktop did
// not show (the new size at the old place). Not while the window is minimised. A size that spans the work
// area, shown while the window system does not hold the window maximised, may be a maximise on its way
// (SpanningSize). True when it waits: the desktop is to be looked at again once it has been quiet.
bool QtScreen::Impl::FollowDesktop(QtTopWindow& w, const TRect& to, bool quiet) {
    const HWND hwnd = w.Hwnd();
    TRect r;
    if (!IsWindow(hwnd) || !IsWindowVisible(hwnd) || IsIconic(hwnd) || !GetWindowRect(hwnd, &r) || r == to) {
        w.FHeldSince.reset();
        return false;
    }
    // (A window the window system holds maximised takes the desktop's size for it, whatever it spans.)
    if (!IsZoomed(hwnd) && FillsWorkArea(w, to)) {
        switch (SpanningSize(w, quiet)) {
        case QtSpan::Wait:
            return true;
        case QtSpan::Maximise:
            w.FHeldSince.reset();
            return false;
        case QtSpan::Follow:
            break;
        }
    }
    w.FHeldSince.reset();
    // Where the user puts a window, and at what size, is the user's business.
    w.FPlacedByProgram = false;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (to.Left == r.Left && to.Top == r.Top)
        flags |= SWP_NOMOVE;
    if (to.Width() == r.Width() && to.Height() == r.Height())
        flags |= SWP_NOSIZE;
    SetWindowPos(hwnd, nullptr, to.Left, to.Top, to.Width(), to.Height(), flags);
    return false;
}

// What becomes of a size spanning the work area that the desktop shows a window at: a window manager sizes a
// window it maximises before it says so (icewm and xfwm4 say so a moment later; fluxbox says it maximised the
// window down, sizes it so, then sizes it across and says so), and the window system's maximise, which
// follows, keeps its rectangle before as the one to restore. So the size waits until the desktop has been
// quiet (`quiet`), and is then judged by two words, each asked once:
// - the X server's: whether the manager holds the window maximised now (_NET_WM_STATE; Qt's word of it may
//   come later), wholly, one way only, or not;
// - Qt's, with the state change the screen has yet to follow: whether the window system's maximise is still
//   to come (Qt has not told of the maximise yet, or FollowStateChange waits to carry it out), or came and
//   did not take (the window system has no maximise for the window: its size is then the desktop's).
// Maximised wholly with the maximise to come: the maximise takes the size. One way only: it waits on (on a
// busy machine fluxbox may take its time over the second way), two seconds at most. Otherwise (no maximise,
// the maximise that did not take, one way only for two seconds: a state the window system has none for) the
// size is the user's, and is followed.
QtScreen::Impl::QtSpan QtScreen::Impl::SpanningSize(QtTopWindow& w, bool quiet) {
    if (!quiet)
        return QtSpan::Wait;
    switch (QtDesktopMaximised(w)) {
    case QtMaximised::Whole: {
        const bool maximiseToCome =
            w.FStateToFollow || !(w.windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen));
        return maximiseToCome ? QtSpan::Maximise : QtSpan::Follow;
    }
    case QtMaximised::OneWay: {
        const auto now = std::chrono::steady_clock::now();
        const auto since = w.FHeldSince.value_or(now);
        if (now - since >= std::chrono::seconds(2))
            return QtSpan::Follow;
        w.FHeldSince = since;
        return QtSpan::Wait;
    }
    case QtMaximised::No:
        break;
    }
    return QtSpan::Follow;
}

bool QtScreen::Impl::FillsWorkArea(QtTopWindow& w, const TRect& client) {
    const QMargins m = w.frameMargins();
    TRect work;
    return QtWorkAreaAround(client, m, &work) && QtFillsWorkArea(client, QtWidthsOf(m), work);
}

// The desktop minimised, maximised or restored the window: the window system's command brings it into the
// state the desktop gives it now, unless it is in it already (the change was the program's own). Now, not at
// the change: a maximise the desktop has undone since (its restore button, a moment later) is none to carry
// out, and carried out it would ask the desktop to maximise the window again. The window system's maximise
// keeps the rectangle it had as the one to restore; the maximised window then takes the rectangle the
// desktop shows, which the window system's own maximise does not know (also when the window system was
// maximised already). The desktop's restore puts the window system's rectangle back, which the program then
// asks the desktop for.
void QtScreen::Impl::FollowStateChange(HWND hwnd) {
    QtTopWindow* w = Find(hwnd);
    if (!w || !std::exchange(w->FStateToFollow, false) || !IsWindow(hwnd) || !IsWindowVisible(hwnd))
        return;
    const UINT command =
        QtStateCommand(unsigned(w->windowStates().toInt()), IsIconic(hwnd) != FALSE, IsZoomed(hwnd) != FALSE);
    if (command) {
        if (command != SC_RESTORE && w->FPlace)
            w->FPlace->DesktopTakesOver();
        SendMessage(hwnd, WM_SYSCOMMAND, command, 0);
    }
    if (!IsZoomed(hwnd) || IsIconic(hwnd) || !(w = Find(hwnd)))
        return;
    const TRect shown = QtWhereShown(*w).first;
    TRect r;
    if (GetWindowRect(hwnd, &r) && r != shown)
        SetWindowPos(hwnd, nullptr, shown.Left, shown.Top, shown.Width(), shown.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

// The window system hears that the desktop put a window's top-left corner at `at`, once Qt's event handling
// has returned; nothing when it is there already. With `from` (the place the program asked for, which the
// desktop corrects to keep the frame within the work area), only while the window system still has it there:
// when the program has put the window elsewhere meanwhile (a window centred as it became active, right after
// it was shown), the correction of the older place must not undo that.
void QtScreen::Impl::TellMove(HWND hwnd, QPoint at, std::optional<QPoint> from) {
    Defer([hwnd, at, from] {
        TRect r;
        if (!IsWindow(hwnd) || !GetWindowRect(hwnd, &r) || (r.Left == at.x() && r.Top == at.y()))
            return;
        if (from && (r.Left != from->x() || r.Top != from->y()))
            return;
        SetWindowPos(hwnd, nullptr, at.x(), at.y(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
}

void QtScreen::Impl::Restack() {
    struct Walk {
        Impl* Self;
        std::vector<HWND> Order;
    } walk{this, {}};
    EnumWindows(
        [](HWND hwnd, LPARAM p) -> BOOL {
            auto* walk = reinterpret_cast<Walk*>(p);
            QtTopWindow* w = walk->Self->Find(hwnd);
            if (w && w->isVisible())
                walk->Order.push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
    if (walk.Order == FOrder)
        return;
    // Windows the desktop frames are raised through the window manager, which restacks them later, and
    // they are raised only when their order among themselves changed: a needless raise would put one
    // above the program's menus and drop-down lists, which the window manager does not manage. Those are
    // raised directly, after the others.
    auto framed = [this](const std::vector<HWND>& order, const std::vector<HWND>& among) {
        std::vector<HWND> result;
        for (HWND h : order)
            if (Find(h) && Find(h)->Kind().Decorated &&
                std::find(among.begin(), among.end(), h) != among.end())
                result.push_back(h);
        return result;
    };
    bool framedMoved = framed(walk.Order, FOrder) != framed(FOrder, walk.Order);
    FOrder = walk.Order;
    // EnumWindows lists the topmost first: raise from the bottom up.
    for (bool decorated : {true, false}) {
        if (decorated && !framedMoved)
            continue;
        for (auto it = FOrder.rbegin(); it != FOrder.rend(); ++it)
            if (Find(*it)->Kind().Decorated == decorated)
                Find(*it)->raise();
    }
}

// ---------------------------------------------------------------------------------------------------------

QtScreen::QtScreen(int argc, char** argv) : FImpl(std::make_unique<Impl>()) {
    if (QCoreApplication::instance())
        throw std::runtime_error("QtScreen: an application object exists already; open one screen at a time");
    // Popups at absolute positions and global hit testing need X11 (XWayland on Wayland desktops), and
    // the window system's pixels map one to one onto the screen's.
    setenv("QT_QPA_PLATFORM", "xcb", 0);
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 0);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::string why;
    if (platform && std::string(platform) == "xcb" && !QtDisplayReachable(why))
        throw std::runtime_error("no desktop to show windows on (" + why +
                                 "); start the program on a desktop, or without one under xvfb-run");
    // Qt keeps the argument count by reference and may edit the list: both live as long as the screen.
    FImpl->FArgc = argc > 0 ? argc : 1;
    static char fallbackName[] = "loomwick";
    for (int i = 0; i < argc; ++i)
        FImpl->FArgv.push_back(argv[i]);
    if (FImpl->FArgv.empty())
        FImpl->FArgv.push_back(fallbackName);
    FImpl->FArgv.push_back(nullptr);
    // The widgets application: Qt's file and colour dialogs are widgets.
    FImpl->FApp = std::make_unique<QApplication>(FImpl->FArgc, FImpl->FArgv.data());
    FImpl->FClipboard = std::make_unique<QtClipboardBridge>();
    // The window system decides when the program ends, not the last window closing.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    FImpl->FTimeout = new QTimer(FImpl->FApp.get());
    FImpl->FTimeout->setSingleShot(true);
    FImpl->FTimeout->setTimerType(Qt::PreciseTimer);
    QObject::connect(FImpl->FTimeout, &QTimer::timeout, FImpl->FApp.get(), [] {});
    FImpl->FWakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (FImpl->FWakeFd < 0)
        throw std::runtime_error(std::string("cannot make the screen's wake-up counter: ") + std::strerror(errno));
    auto* wake = new QSocketNotifier(FImpl->FWakeFd, QSocketNotifier::Read, FImpl->FApp.get());
    QObject::connect(wake, &QSocketNotifier::activated, FImpl->FApp.get(), [fd = FImpl->FWakeFd] {
        uint64_t count = 0;
        (void)!::read(fd, &count, sizeof count);
    });
    // The desktop's focus went to another program: the program is no longer active (WM_ACTIVATE to its
    // active window, then WM_ACTIVATEAPP 0). Focus moving between its own windows leaves Qt a focus window,
    // and its popups never take the focus. A window that gets the focus back activates itself
    // (focusInEvent).
    Impl* impl = FImpl.get();
    QObject::connect(FImpl->FApp.get(), &QGuiApplication::focusWindowChanged, FImpl->FApp.get(),
                     [impl](QWindow* focus) {
                         if (focus)
                             return;
                         impl->Defer([] {
                             if (GetActiveWindow() && QtFocusInAnotherProgram())
                                 SetActiveWindow(nullptr);
                         });
                     });
    FImpl->FDesktopFrames = QtDesktopFramesWanted();
    FImpl->FOwnCompose = QtOwnComposeSupport();
    FImpl->FEventWatch = std::make_unique<QtEventWatch>(*FImpl);
    FImpl->FApp->installNativeEventFilter(FImpl->FEventWatch.get());
    FPrevious = InstalledScreenBackend();
    SetScreenBackend(this);
    QtInstallThemeScheme();
}

QtScreen::~QtScreen() {
    SetThemeScheme(tsClassic);
    SetScreenBackend(FPrevious);
    FImpl->FDrag.Leave();
    FImpl->FDragData = nullptr;
    FImpl->FClipboard.reset();
    FImpl->FWindows.clear();
    FImpl->FApp->removeNativeEventFilter(FImpl->FEventWatch.get());
    FImpl->FApp.reset();
    if (FImpl->FWakeFd >= 0)
        ::close(FImpl->FWakeFd);
}

std::vector<MonitorDesc> QtScreen::Monitors() {
    std::vector<MonitorDesc> result;
    QScreen* primary = QGuiApplication::primaryScreen();
    for (QScreen* screen : QGuiApplication::screens()) {
        MonitorDesc m{QtRectOf(screen->geometry()), QtRectOf(screen->availableGeometry()), screen == primary};
        // The primary monitor comes first, as callers look for it there.
        if (m.Primary)
            result.insert(result.begin(), m);
        else
            result.push_back(m);
    }
    if (result.empty())
        result.push_back({{0, 0, 1024, 768}, {0, 0, 1024, 768}, true});
    return result;
}

void QtScreen::WaitForEvents(DWORD timeoutMs, const std::string&) {
    Impl& d = *FImpl;
    if (d.FWoken.exchange(false)) {
        d.RunDeferred(); // calls deferred by events delivered outside a wait
        return;
    }
    QDeadlineTimer deadline(timeoutMs == INFINITE ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                  : QDeadlineTimer(qint64(timeoutMs), Qt::PreciseTimer));
    for (;;) {
        if (!deadline.isForever()) {
            qint64 left = deadline.remainingTime();
            if (left <= 0)
                break;
            // The timer's event ends processEvents when nothing else arrives in time.
            d.FTimeout->start(int(std::min<qint64>(left, 1 << 30)));
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        d.RunDeferred();
        if (d.FWoken.exchange(false))
            break;
    }
    d.FTimeout->stop();
}

void QtScreen::Wake() {
    Impl& d = *FImpl;
    if (d.FWoken.exchange(true))
        return; // a wake is on its way
    // The counter's notifier is an event on the window thread, and any event ends the wait in processEvents.
    const uint64_t one = 1;
    (void)!::write(d.FWakeFd, &one, sizeof one);
}

void QtScreen::TopLevelChanged(HWND hwnd) {
    Impl& d = *FImpl;
    QtTopWindow* w = d.Find(hwnd);
    bool exists = IsWindow(hwnd) && GetAncestor(hwnd, GA_ROOT) == hwnd;
    bool visible = exists && IsWindowVisible(hwnd);
    if (!visible) {
        // Hidden or destroyed: the desktop window goes, and is made again when the window is shown. A
        // window being destroyed still passes IsWindow here, and a later window may reuse its handle.
        if (w) {
            const bool hadFocus = QGuiApplication::focusWindow() == w;
            d.FWindows.erase(hwnd);
            std::erase(d.FOrder, hwnd);
            // The desktop's focus left with it. Without a window manager the X server hands it to the root
            // window (keys then go to whatever lies under the pointer, the main window most often); once the
            // program has activated the window that follows (the dialog a box was shown from), the focus goes
            // there, unless the desktop has given it to a window of ours meanwhile.
            if (hadFocus)
                d.Defer([&d] {
                    HWND active = GetActiveWindow();
                    QtTopWindow* next = active ? d.Find(active) : nullptr;
                    if (next && next->isVisible() && !next->Kind().Popup && !QGuiApplication::focusWindow())
                        next->requestActivate();
                });
        }
        return;
    }
    QtWindowKind kind = QtKindOf(hwnd);
    if (w && !(w->Kind() == kind)) {
        // Flags and the alpha format are fixed once the desktop window exists: make a new one.
        d.FWindows.erase(hwnd);
        std::erase(d.FOrder, hwnd);
        w = nullptr;
    }
    const bool fresh = !w;
    if (!w) {
        auto made = std::make_unique<QtTopWindow>(d, hwnd, kind);
        w = made.get();
        w->setCursor(QCursor(d.FCursor));
        if (kind.Decorated) {
            // An owned window stays with its owner on the desktop; one shown while its owner is disabled is
            // the owner's modal dialog.
            HWND owner = GetWindow(hwnd, GW_OWNER);
            if (QtTopWindow* o = owner ? d.Find(owner) : nullptr) {
                w->setTransientParent(o);
                if (!IsWindowEnabled(owner))
                    w->setModality(Qt::WindowModal);
            }
        }
        if (!kind.Popup)
            d.SyncIcon(*w);
        d.FWindows.emplace(hwnd, std::move(made));
    }
    TRect r;
    GetWindowRect(hwnd, &r);
    QRect geometry = QtGeometryOf(r);
    // The desktop sizes a maximised window it frames; one of fixed size keeps the size the program gives.
    bool desktopSized = kind.Decorated && IsZoomed(hwnd) && !IsIconic(hwnd);
    if (kind.Decorated && !kind.Sizable && !desktopSized) {
        w->setMinimumSize(geometry.size());
        w->setMaximumSize(geometry.size());
    }
    // A framed window the program places (shown, or moved by it) goes where it asks, its frame within the
    // work area: the window system hears where it went. (A place the window system took from the desktop is
    // the one the desktop shows: no place of the program's.)
    if (kind.Decorated && !desktopSized && !IsIconic(hwnd) &&
        (fresh || !w->isVisible() || w->position() != geometry.topLeft())) {
        QRect fitted = d.Fit(*w, geometry);
        w->FPlacedByProgram = true;
        if (fitted != geometry) {
            d.TellMove(hwnd, fitted.topLeft(), geometry.topLeft());
            geometry = fitted;
        }
    }
    if (fresh) {
        // Not on the desktop yet: it is made there at the program's geometry, which the desktop is yet to
        // show.
        w->FPlace.emplace(QtRectOf(geometry));
        w->FReportedAt = geometry.topLeft();
        w->FReportedSize = geometry.size();
        w->setGeometry(geometry);
        d.Watch(*w);
        w->FQuietTimer.start(w->FPlace->QuietFor());
    }
    if (kind.Decorated && kind.Sizable && !desktopSized) {
        // The desktop stops a user's drag at the window's least size, as the window system would.
        const MINMAXINFO mmi = GetMinMaxInfo(hwnd);
        if (!(w = d.Find(hwnd)))
            return;
        const QSize least(std::max(1, int(mmi.ptMinTrackSize.X)), std::max(1, int(mmi.ptMinTrackSize.Y)));
        if (win::SetIfChanged(w->FLeast, least))
            w->setMinimumSize(least);
    }
    // A window manager reads the name as it takes a window on: a new window carries it before it is shown,
    // with its owner, icon, type and size hints. (Not the window made for the frame question, which is never
    // shown: named, it would be one more window of that name on the display for a moment.) Later a change of
    // the name is one change.
    QString title = QString::fromStdString(GetWindowTextString(hwnd));
    if (w->title() != title)
        w->setTitle(title);
    d.SyncSurface(*w);
    if (w->FStateToFollow && w->isVisible()) {
        // The desktop gave the window a state the window system has yet to take on (FollowStateChange): the
        // window system's own state is no request until then. (The desktop's size for a window it maximises
        // can reach the window system before its word that it maximised it: icewm's order.)
    } else if (IsIconic(hwnd)) {
        if (w->windowState() != Qt::WindowMinimized)
            w->showMinimized();
    } else if (desktopSized) {
        if (!w->isVisible() || !(w->windowStates() & Qt::WindowMaximized) ||
            (w->windowStates() & Qt::WindowMinimized)) {
            w->showMaximized();
            w->requestActivate();
        }
    } else if (!w->isVisible() || (w->windowStates() & Qt::WindowMinimized) ||
               (kind.Decorated && (w->windowStates() & Qt::WindowMaximized))) {
        // (A window with its own frame is maximised by its size alone: the desktop's state is left as is.)
        w->showNormal();
        if (!kind.Popup)
            w->requestActivate();
    }
    // The program's rectangle, after its state: a window the desktop restores goes back to its own rectangle
    // before it carries out a request.
    if (!fresh) {
        if (desktopSized || IsIconic(hwnd))
            w->FPlace->ProgramSetsAside();
        else
            d.Apply(*w, w->FPlace->ProgramHolds(QtRectOf(geometry)));
    }
    d.Restack();
}

void QtScreen::IconChanged(HWND hwnd) {
    Impl& d = *FImpl;
    if (QtTopWindow* w = d.Find(hwnd); w && !w->Kind().Popup)
        d.SyncIcon(*w);
}

void QtScreen::Present(HWND hwnd, const TRect& dirty) {
    Impl& d = *FImpl;
    QtTopWindow* w = d.Find(hwnd);
    if (!w)
        return;
    d.SyncSurface(*w);
    w->update(QRect(dirty.Left, dirty.Top, dirty.Width(), dirty.Height()));
}

void QtScreen::CursorChanged(HCURSOR cursor) {
    Impl& d = *FImpl;
    Qt::CursorShape shape = cursor ? QtCursorShape(StandardCursorId(cursor)) : Qt::BlankCursor;
    if (!win::SetIfChanged(d.FCursor, shape))
        return;
    // Only the window under the mouse shows it, so every window may carry it.
    for (auto& [hwnd, w] : d.FWindows)
        w->setCursor(QCursor(shape));
}

// The input method is told where the caret went once the window system's work is done: a field places its
// caret several times as it handles one key.
void QtScreen::CaretChanged() {
    Impl& d = *FImpl;
    if (d.FCaretToTell)
        return;
    d.FCaretToTell = true;
    d.Defer([&d] {
        d.FCaretToTell = false;
        if (qApp)
            QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
    });
}

// The window system typed the composition into the window it was typed in: the input method drops it (had it
// committed it instead, Qt would hand the text to whatever window has the focus now).
void QtScreen::CompositionCompleted(const std::string& text) {
    FImpl->FTextSink.Completed(QString::fromStdString(text));
}

void QtScreen::CaptureChanged(HWND hwnd) {
    Impl& d = *FImpl;
    HWND top = hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr;
    // While a window has the capture, the mouse outside our windows still reaches it: one shown window holds
    // the pointer grab, and the input goes on to the capture from there. That is the capture's own top
    // window, or, for a capture held by a window that is not shown (a drag loop's tracker), the shown window
    // under the pointer, else the focused one, else any: without a grab the button's release over another
    // program's window would never reach us, and a drag loop would wait for it for ever.
    QtTopWindow* grabber = top ? d.Find(top) : nullptr;
    if (grabber && !grabber->isVisible())
        grabber = nullptr;
    if (top && !grabber) {
        const QPoint at = QCursor::pos();
        int best = 0;
        for (auto& [h, w] : d.FWindows) {
            if (!w->isVisible())
                continue;
            const int rank = w->geometry().contains(at) ? 3 : w.get() == QGuiApplication::focusWindow() ? 2 : 1;
            if (rank > best) {
                best = rank;
                grabber = w.get();
            }
        }
    }
    // The others let go first: letting go ends the pointer grab whichever window asks.
    for (auto& [h, w] : d.FWindows)
        if (w->isVisible() && w.get() != grabber)
            w->setMouseGrabEnabled(false);
    if (grabber)
        grabber->setMouseGrabEnabled(true);
}

bool QtScreen::PointerPosition(TPoint* point) {
    if (!qApp || !point)
        return false;
    const QPoint at = QCursor::pos();
    *point = TPoint{at.x(), at.y()};
    return true;
}

void QtScreen::Beep(UINT) {
    QApplication::beep();
}

bool QtScreen::Idle(HWND hwnd) {
    Impl& d = *FImpl;
    if (!d.FDeferred.empty() || d.FWoken)
        return false;
    const QtTopWindow* w = d.Find(hwnd);
    return !w || (!w->FComparing && !w->FQuietTimer.isActive() && !w->FStateToFollow);
}

bool QtScreen::DesktopFrames() {
    return FImpl->FDesktopFrames;
}

bool QtScreen::Composited() {
    xcb_connection_t* c = QtXConnection();
    if (!c)
        return false; // not on X (the offscreen platform of tests): nothing blends
    // A compositing manager owns the selection _NET_WM_CM_S<screen>.
    int screen = 0;
    if (const char* display = std::getenv("DISPLAY")) {
        const char* colon = std::strchr(display, ':');
        const char* dot = std::strrchr(display, '.');
        if (colon && dot && dot > colon)
            screen = std::atoi(dot + 1);
    }
    std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.c_str()), nullptr);
    if (!atom)
        return false;
    bool owned = false;
    if (atom->atom != XCB_ATOM_NONE) {
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
        owned = owner && owner->owner != XCB_WINDOW_NONE;
        std::free(owner);
    }
    std::free(atom);
    return owned;
}

bool QtScreen::FileDialog(const FileDialogRequest& request, FileDialogResult* result) {
    const bool chosen = QtRunFileDialog(request, result, FImpl->Find(request.Owner));
    QtReleaseLostKeys();
    return chosen;
}

bool QtScreen::ColorDialog(const ColorDialogRequest& request, ColorDialogResult* result) {
    const bool chosen = QtRunColorDialog(request, result, FImpl->Find(request.Owner));
    QtReleaseLostKeys();
    return chosen;
}

namespace {

// The key a punctuation character is on on a US keyboard (either level), or 0.
int QtPunctuationKey(int key) {
    switch (key) {
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return VK_OEM_1;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return VK_OEM_COMMA;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return VK_OEM_MINUS;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return VK_OEM_PERIOD;
    case Qt::Key_Slash:
    case Qt::Key_Question:
        return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return VK_OEM_7;
    default:
        return 0;
    }
}

// The key at a place of the keyboard's main block (an X keycode of the evdev keymap, which every X server of
// today uses) as a US keyboard names it: the digit row, the letters and the punctuation keys, and the key
// beside the left Shift that ISO keyboards have; 0 for any other keycode.
int QtPlaceToVirtualKey(unsigned keycode) {
    static const uint8_t places[] = {
        // 10 to 21: 1 to 0, minus, equal
        '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', VK_OEM_MINUS, VK_OEM_PLUS,
        // 22, 23: backspace, tab
        0, 0,
        // 24 to 35: the top letter row and its brackets
        'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', VK_OEM_4, VK_OEM_6,
        // 36, 37: return, left control
        0, 0,
        // 38 to 49: the home row, semicolon, apostrophe and grave
        'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', VK_OEM_1, VK_OEM_7, VK_OEM_3,
        // 50: left shift; 51: backslash
        0, VK_OEM_5,
        // 52 to 61: the bottom letter row, comma, period, slash
        'Z', 'X', 'C', 'V', 'B', 'N', 'M', VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_2};
    if (keycode >= 10 && keycode < 10 + sizeof places)
        return places[keycode - 10];
    return keycode == 94 ? VK_OEM_102 : 0;
}

} // namespace

// A key on a letter's place types a letter or punctuation under most layouts; a Latin letter names its own
// key (QWERTZ's Z is Ctrl+Z's key, AZERTY's A is Ctrl+A's), which Qt finds in another group of the keymap for
// a key with Ctrl under a layout of other letters (us,ru with ru active). Punctuation there names its US key
// (AZERTY's comma and Dvorak's are no M or W). Any other character (Cyrillic, Greek, a letter of AltGr's
// level) names the key of the place, as under US: Ctrl and the key of A is Ctrl+A under a Russian layout
// alone too, and Alt+F opens the File menu. The digit row is the digits whatever it types (AZERTY's first
// level is punctuation), and other places keep their US names. Keys outside the main block (the keypad, the
// function and editing keys) are named by their Qt key.
int QtKeyEventToVirtualKey(int key, unsigned modifiers, unsigned keycode) {
    const int place = QtPlaceToVirtualKey(keycode);
    if (!place || (modifiers & Qt::KeypadModifier))
        return QtKeyToVirtualKey(key, modifiers);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key;
    if (place >= 'A' && place <= 'Z')
        if (const int punctuation = QtPunctuationKey(key))
            return punctuation;
    return place;
}

bool QtShortcutState(unsigned state) {
    // The X server's modifier bits as every keymap of today has them: Alt is Mod1, AltGr (the third level's
    // shift) Mod5.
    constexpr unsigned control = XCB_MOD_MASK_CONTROL, alt = XCB_MOD_MASK_1, altGr = XCB_MOD_MASK_5;
    return (state & control) || ((state & alt) && !(state & altGr));
}

int QtKeyToVirtualKey(int key, unsigned modifiers) {
    bool keypad = (modifiers & Qt::KeypadModifier) != 0;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key; // the same codes
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? VK_NUMPAD0 + (key - Qt::Key_0) : key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return VK_MENU;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
        return VK_LWIN;
    case Qt::Key_Super_R:
        return VK_RWIN;
    case Qt::Key_Menu:
        return VK_APPS;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_Pause:
        return VK_PAUSE;
    case Qt::Key_Print:
        return VK_SNAPSHOT;
    case Qt::Key_CapsLock:
        return VK_CAPITAL;
    case Qt::Key_NumLock:
        return VK_NUMLOCK;
    case Qt::Key_ScrollLock:
        return VK_SCROLL;
    case Qt::Key_Clear:
        return VK_CLEAR;
    case Qt::Key_Help:
        return VK_HELP;
    // Shifted digits name the digit keys (US layout).
    case Qt::Key_Exclam:
        return '1';
    case Qt::Key_At:
        return '2';
    case Qt::Key_NumberSign:
        return '3';
    case Qt::Key_Dollar:
        return '4';
    case Qt::Key_Percent:
        return '5';
    case Qt::Key_AsciiCircum:
        return '6';
    case Qt::Key_Ampersand:
        return '7';
    case Qt::Key_Asterisk:
        return keypad ? VK_MULTIPLY : '8';
    case Qt::Key_ParenLeft:
        return '9';
    case Qt::Key_ParenRight:
        return '0';
    case Qt::Key_Plus:
        return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus:
        return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Period:
        return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Slash:
        return keypad ? VK_DIVIDE : VK_OEM_2;
    default:
        return QtPunctuationKey(key);
    }
}
} // namespace qtbackend
