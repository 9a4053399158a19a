// The Qt screen on Qt's offscreen platform: desktop windows follow the window system's top-level windows,
// and desktop events become the window system's input. The real X display is checked by
// tests/external/qt_smoke.sh.
#include "platform/backend/qt/QtScreen.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/kernel/Kernel.h"
#include "platform/win/user/Cursors.h"
#include "platform/win/user/Input.h"
#include "platform/win/user/controls/CommCtrl.h"
#include "platform/win/user/User.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QInputMethod>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QInputMethodQueryEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QMoveEvent>
#include <QtGui/QPlatformSurfaceEvent>
#include <QtGui/QResizeEvent>
#include <QtGui/QWindow>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace win;

namespace {

constexpr const char* QtTestClass = "QtScreenTestWindow";

// Registers a window class of the tests' own with that procedure.
bool Register(const char* name, WNDPROC proc) {
    WNDCLASSEX wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.lpszClassName = name;
    return RegisterClassEx(wc) != 0;
}

// Where the window system has the window.
TRect WindowRect(HWND hwnd) {
    TRect r;
    GetWindowRect(hwnd, &r);
    return r;
}

// A desktop window's geometry as a rectangle of the window system.
TRect AsRect(const QRect& g) {
    return TRect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

// The longest a test waits for the screen to get somewhere: far past the slowest seen (a busy machine runs
// the screen's timers late, and the keeper's quiet times add up to 2.25 s when the program asks three times).
constexpr auto Patience = std::chrono::seconds(30);

// Pumps the screen's events until the condition holds, Patience at most; whether it holds.
template <class F> bool SettleUntil(qtbackend::QtScreen& screen, F holds) {
    const auto end = std::chrono::steady_clock::now() + Patience;
    while (!holds() && std::chrono::steady_clock::now() < end)
        screen.WaitForEvents(10, "test");
    return holds();
}

// Pumps the screen's events until it has nothing left to do about the window (QtScreen::Idle), Patience at
// most: whatever the desktop's reports so far lead to has happened, so that a wrong move would show by now.
// Whether it got there.
bool SettleIdle(qtbackend::QtScreen& screen, HWND hwnd) {
    const auto end = std::chrono::steady_clock::now() + Patience;
    do {
        // (What the platform queued for the windows first: the screen may not have heard of it yet.)
        QCoreApplication::processEvents();
        screen.WaitForEvents(10, "test");
    } while (!screen.Idle(hwnd) && std::chrono::steady_clock::now() < end);
    return screen.Idle(hwnd);
}

class QtScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static char name[] = "test_backend_qt";
        char* argv[] = {name, nullptr};
        FScreen = std::make_unique<qtbackend::QtScreen>(1, argv);
        ResetInputState();
        static bool registered = Register(QtTestClass, DefWindowProc);
        ASSERT_TRUE(registered);
    }
    void TearDown() override {
        for (HWND w : FMade)
            if (IsWindow(w))
                DestroyWindow(w);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        FScreen.reset();
        ResetInputState();
    }

    HWND Make(const char* title, DWORD style, DWORD exStyle, TRect r) {
        HWND w = CreateWindowEx(exStyle, QtTestClass, title, style, r.Left, r.Top, r.Width(), r.Height(),
                                nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
        FMade.push_back(w);
        return w;
    }
    static QWindow* Desktop(const char* title) {
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (w->title() == QString::fromUtf8(title))
                return w;
        return nullptr;
    }

    std::unique_ptr<qtbackend::QtScreen> FScreen;
    std::vector<HWND> FMade;
};

TEST_F(QtScreenTest, DesktopWindowsFollowTopLevelWindows) {
    HWND popup = Make("popup", WS_POPUP | WS_VISIBLE, 0, {30, 40, 130, 90});
    HWND form = Make("form", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {200, 100, 500, 300});
    HWND layered = Make("layered", WS_POPUP | WS_CAPTION | WS_VISIBLE, WS_EX_LAYERED, {0, 0, 50, 50});
    Make("hidden", WS_POPUP, 0, {0, 0, 50, 50});

    QWindow* p = Desktop("popup");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->geometry(), QRect(30, 40, 100, 50));
    EXPECT_TRUE(p->flags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(p->flags() & Qt::X11BypassWindowManagerHint); // placed where the window system says

    QWindow* f = Desktop("form");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->flags() & Qt::FramelessWindowHint); // the window system draws the frame itself
    EXPECT_FALSE(f->flags() & Qt::X11BypassWindowManagerHint);

    QWindow* l = Desktop("layered");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->requestedFormat().alphaBufferSize(), 8);
    SetLayeredWindowAttributes(layered, 0, 51, LWA_ALPHA);
    InvalidateRect(layered, nullptr, TRUE);
    UpdateWindow(layered);
    EXPECT_NEAR(l->opacity(), 0.2, 0.01);

    EXPECT_EQ(Desktop("hidden"), nullptr); // made when first shown

    MoveWindow(popup, 60, 70, 80, 30, TRUE);
    EXPECT_EQ(p->geometry(), QRect(60, 70, 80, 30));
    ShowWindow(form, SW_HIDE);
    EXPECT_EQ(Desktop("form"), nullptr); // made again when shown
    ShowWindow(form, SW_SHOWNA);
    ASSERT_NE(Desktop("form"), nullptr);
    EXPECT_EQ(Desktop("form")->geometry(), QRect(200, 100, 300, 200));
    DestroyWindow(popup);
    EXPECT_EQ(Desktop("popup"), nullptr);

    // A new text is the desktop window's title at once, with nothing else done to the window.
    QWindow* before = Desktop("form");
    SetWindowText(form, "form - renamed");
    EXPECT_EQ(Desktop("form"), nullptr);
    EXPECT_EQ(Desktop("form - renamed"), before);
}

TEST_F(QtScreenTest, DesktopInputBecomesMessages) {
    HWND popup = Make("popup", WS_POPUP | WS_VISIBLE, 0, {30, 40, 130, 90});
    QWindow* p = Desktop("popup");
    ASSERT_NE(p, nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 12), QPointF(40, 52), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(p, &press);
    MSG msg;
    MSG down{};
    for (int i = 0; i < 100 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_LBUTTONDOWN)
            down = msg;
        DispatchMessage(&msg);
    }
    ASSERT_EQ(down.message, WM_LBUTTONDOWN);
    EXPECT_EQ(down.hwnd, popup);
    EXPECT_EQ(GET_X_LPARAM(down.lParam), 10);
    EXPECT_EQ(GET_Y_LPARAM(down.lParam), 12);

    QKeyEvent key(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(p, &key);
    EXPECT_TRUE(GetAsyncKeyState(VK_F5) & 0x8000);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(p, &up);
    EXPECT_FALSE(GetAsyncKeyState(VK_F5) & 0x8000);

    // Closing from the desktop asks the window (its close command), which stays until it agrees.
    QCloseEvent close;
    QCoreApplication::sendEvent(p, &close);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, popup);
    EXPECT_EQ(msg.wParam & 0xFFF0, WPARAM(SC_CLOSE));
    EXPECT_TRUE(IsWindow(popup));
    EXPECT_TRUE(p->isVisible());
}

namespace {

// WM_ACTIVATEAPP as the program's windows hear it: 1 or 0 per message.
std::vector<int>& AppActivations() {
    static std::vector<int> seen;
    return seen;
}

LRESULT ActivationHook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && cwp->message == WM_ACTIVATEAPP)
        AppActivations().push_back(cwp->wParam ? 1 : 0);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

TEST_F(QtScreenTest, TheProgramIsInactiveWhileTheDesktopsFocusIsElsewhere) {
    HWND form = Make("form", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {200, 100, 500, 300});
    HWND other = Make("other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {520, 100, 700, 300});
    // The desktop's focus is on that window, and the window system has it active.
    auto focused = [this](const char* title, HWND hwnd) {
        return SettleUntil(*FScreen, [=] {
            return QGuiApplication::focusWindow() == Desktop(title) && GetActiveWindow() == hwnd;
        });
    };
    ASSERT_TRUE(SettleIdle(*FScreen, other));
    struct Hook {
        HHOOK H = SetWindowsHookEx(WH_CALLWNDPROC, ActivationHook, nullptr, GetCurrentThreadId());
        ~Hook() { UnhookWindowsHookEx(H); }
    } hook;
    AppActivations().clear();

    // The focus moving between the program's own windows changes which is active, not the program's state.
    Desktop("form")->requestActivate();
    EXPECT_TRUE(focused("form", form));
    Desktop("other")->requestActivate();
    EXPECT_TRUE(focused("other", other));
    EXPECT_TRUE(AppActivations().empty());

    // The focus goes to a window that then goes away, as to another program's: the program has no focus
    // window left. The offscreen platform does not announce that change; a desktop does, and so does the test.
    {
        QWindow elsewhere;
        elsewhere.show();
        elsewhere.requestActivate();
        ASSERT_TRUE(SettleUntil(*FScreen, [&] { return QGuiApplication::focusWindow() == &elsewhere; }));
    }
    ASSERT_EQ(QGuiApplication::focusWindow(), nullptr);
    Q_EMIT qApp->focusWindowChanged(nullptr);
    EXPECT_TRUE(SettleUntil(*FScreen, [] { return GetActiveWindow() == nullptr; }));
    EXPECT_EQ(AppActivations(), (std::vector<int>{0, 0})); // each top-level window of the program hears it

    // The window that gets the focus back is active again, and the program with it.
    AppActivations().clear();
    Desktop("form")->requestActivate();
    EXPECT_TRUE(focused("form", form));
    EXPECT_EQ(AppActivations(), (std::vector<int>{1, 1}));
}

// The desktop's focus coming to a window disabled under a modal one (a window manager gives it back to the
// main window when a box over a dialog closes, or focuses it late after a dialog was shown) activates the
// modal window, and the desktop's focus goes there too. A key whose release the desktop gave to the blocked
// window (the Ctrl of the Ctrl+N that showed the dialog) is not held by the window system any more.
TEST_F(QtScreenTest, TheDesktopsFocusOnAWindowUnderAModalOneGoesToTheModalOne) {
    HWND main = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {100, 100, 600, 400});
    // The desktop's focus came to the main window (counted), and is on `title`'s window, which is active.
    struct FocusCount : QObject {
        int Count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            Count += e->type() == QEvent::FocusIn;
            return false;
        }
    } mainFocused;
    auto focused = [&](const char* title, HWND hwnd, int mainFocusedTimes) {
        return SettleUntil(*FScreen, [&] {
            return mainFocused.Count >= mainFocusedTimes &&
                   QGuiApplication::focusWindow() == Desktop(title) && GetActiveWindow() == hwnd;
        });
    };
    ASSERT_TRUE(focused("main", main, 0));
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QCoreApplication::sendEvent(Desktop("main"), &ctrl);
    ASSERT_TRUE(GetAsyncKeyState(VK_CONTROL) & 0x8000);
    EnableWindow(main, FALSE);
    HWND dialog = CreateWindowEx(WS_EX_DLGMODALFRAME, QtTestClass, "dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                 200, 150, 200, 100, main, nullptr, GetModuleHandle(nullptr), nullptr);
    FMade.push_back(dialog);
    ShowWindow(dialog, SW_SHOW);
    ASSERT_TRUE(focused("dialog", dialog, 0));

    Desktop("main")->installEventFilter(&mainFocused);
    Desktop("main")->requestActivate();
    EXPECT_TRUE(focused("dialog", dialog, 1));
    EXPECT_FALSE(GetAsyncKeyState(VK_CONTROL) & 0x8000) << "the window system still holds Ctrl down";

    // Once the main window is enabled again, the desktop's focus activates it as before.
    DestroyWindow(dialog);
    EnableWindow(main, TRUE);
    Desktop("main")->requestActivate();
    EXPECT_TRUE(focused("main", main, 2));
}

namespace {

// The key messages so far, each with the modifiers the window system held when it came ("down 81 ctrl alt"),
// and with `typed` the characters they typed, translated as a message loop does ("char 64").
std::vector<std::string> HeardKeys(bool typed) {
    std::vector<std::string> seen;
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
        const char* name = msg.message == WM_KEYDOWN      ? "down"
                           : msg.message == WM_KEYUP      ? "up"
                           : msg.message == WM_SYSKEYDOWN ? "sysdown"
                           : msg.message == WM_SYSKEYUP   ? "sysup"
                           : msg.message == WM_CHAR       ? "char"
                           : msg.message == WM_SYSCHAR    ? "syschar"
                                                          : "other";
        std::string line = std::string(name) + " " + std::to_string(msg.wParam);
        if (msg.message != WM_CHAR && msg.message != WM_SYSCHAR)
            line += std::string(GetKeyState(VK_CONTROL) < 0 ? " ctrl" : "") +
                    (GetKeyState(VK_MENU) < 0 ? " alt" : "");
        seen.push_back(line);
        if (typed)
            TranslateMessage(&msg);
    }
    return seen;
}

} // namespace

// Text an input method commits as Qt reads a key from the X server comes after the keys Qt read before it,
// which Qt delivers later: a, then ^ and Space typed quickly give "a^". The keys are shown to the screen's
// native event filter as Qt reads them from the server, then delivered as Qt delivers them.
TEST_F(QtScreenTest, AnInputMethodsTextKeepsItsPlaceAmongTheKeys) {
    HWND main = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {100, 100, 600, 400});
    ASSERT_TRUE(SettleUntil(*FScreen, [&] { return GetActiveWindow() == main && GetFocus() == main; }));
    QWindow* desktop = Desktop("main");
    auto read = [](bool press, uint8_t keycode, uint32_t time) {
        xcb_key_press_event_t e{};
        e.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
        e.detail = keycode;
        e.time = time;
        QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &e, nullptr);
    };
    auto deliver = [&](QEvent::Type type, quint32 keycode, uint32_t time, const char* text) {
        QKeyEvent e(type, keycode == 38 ? Qt::Key_A : Qt::Key_B, Qt::NoModifier, keycode, 0, 0,
                    QString::fromUtf8(text));
        e.setTimestamp(time);
        QCoreApplication::sendEvent(desktop, &e);
    };
    auto commit = [&](const char* text) {
        QInputMethodEvent e;
        e.setCommitString(QString::fromUtf8(text));
        QCoreApplication::sendEvent(desktop->focusObject(), &e);
    };
    using Heard = std::vector<std::string>;
    HeardKeys(true);

    read(true, 38, 1000);
    read(false, 38, 1001);
    read(true, 49, 1002);
    read(true, 65, 1003);
    commit("^");
    deliver(QEvent::KeyPress, 38, 1000, "a");
    deliver(QEvent::KeyRelease, 38, 1001, "a");
    read(true, 56, 1004);
    deliver(QEvent::KeyPress, 56, 1004, "b");
    EXPECT_EQ(HeardKeys(true), (Heard{"down 65", "char 97", "up 65", "char 94", "down 66", "char 98"}));

    // A text that waits for a key Qt gave elsewhere (a window of its own) goes once Qt's event handling has
    // returned.
    read(true, 38, 1005);
    read(true, 65, 1006);
    commit("'");
    EXPECT_EQ(HeardKeys(true), Heard{});
    Heard heard;
    EXPECT_TRUE(SettleUntil(*FScreen, [&] {
        for (std::string& line : HeardKeys(true))
            heard.push_back(std::move(line));
        return !heard.empty();
    }));
    EXPECT_EQ(heard, Heard{"char 39"});
}

// Qt hands each key to its input method as it reads it from the X server, and its own compose support took a
// shortcut's key after a dead key for a letter to compose (^ and Ctrl+S gave an ŝ, and saved nothing). While Qt
// reads a key with Ctrl, or with Alt and without AltGr (the X server's Mod1 and Mod5), the window has no focus
// object, so that no input method takes the key; any other event ends that, and so does the end of Qt's event
// handling. Another input method named by QT_IM_MODULE gets every key (fcitx switches on with Ctrl+Space).
TEST_F(QtScreenTest, NoInputMethodTakesAShortcutsKey) {
    auto read = [](uint8_t type, uint16_t state) {
        xcb_key_press_event_t e{};
        e.response_type = type;
        e.detail = 39;
        e.time = 2000;
        e.state = state;
        QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &e, nullptr);
    };
    const uint16_t shift = XCB_MOD_MASK_SHIFT, ctrl = XCB_MOD_MASK_CONTROL, alt = XCB_MOD_MASK_1,
                   altGr = XCB_MOD_MASK_5, locks = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;
    const struct {
        uint8_t Type;
        uint16_t State;
        bool Composed;
    } cases[] = {{XCB_KEY_PRESS, 0, true},          {XCB_KEY_PRESS, shift, true},
                 {XCB_KEY_PRESS, locks, true},      {XCB_KEY_PRESS, altGr, true},
                 {XCB_KEY_PRESS, shift | altGr, true}, {XCB_KEY_PRESS, ctrl, false},
                 {XCB_KEY_PRESS, ctrl | shift, false}, {XCB_KEY_PRESS, ctrl | altGr, false},
                 {XCB_KEY_PRESS, alt, false},        {XCB_KEY_PRESS, alt | shift | locks, false},
                 {XCB_KEY_PRESS, alt | altGr, true}, {XCB_KEY_RELEASE, ctrl, true}};

    for (const bool own : {true, false}) {
        if (!own) {
            // The screen made again with another input method named.
            DestroyWindow(FMade.back());
            FScreen.reset();
            setenv("QT_IM_MODULE", "fcitx", 1);
            SetUp();
            unsetenv("QT_IM_MODULE");
        }
        HWND main = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {100, 100, 600, 400});
        ASSERT_TRUE(SettleUntil(*FScreen, [&] { return GetActiveWindow() == main && GetFocus() == main; }));
        QWindow* desktop = Desktop("main");
        QObject* sink = desktop->focusObject();
        ASSERT_NE(sink, nullptr);
        for (const auto& c : cases) {
            read(c.Type, c.State);
            EXPECT_EQ(desktop->focusObject() == sink, c.Composed || !own)
                << "key event " << int(c.Type) << ", state " << std::hex << c.State << (own ? "" : ", fcitx");
        }
        read(XCB_KEY_PRESS, ctrl);
        xcb_generic_event_t other{};
        other.response_type = XCB_EXPOSE;
        QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &other, nullptr);
        EXPECT_EQ(desktop->focusObject(), sink) << "after another event";
        read(XCB_KEY_PRESS, alt);
        FScreen->WaitForEvents(10, "test");
        EXPECT_EQ(desktop->focusObject(), sink) << "after Qt's event handling";
    }
}

// A key comes with the modifiers its event says the keyboard held. The focus coming to a window releases
// what the keyboard does not hold as that focus is handled; a program busy then has handled the Ctrl of a
// Ctrl+N, and not yet its N, when the keyboard has released both (the offscreen desktop holds no key): the N
// still comes with Ctrl. A modifier held before the keyboard came is held for the key, one the event says is
// up is released (the Alt of an Alt+Tab), neither heard as a key of its own, and AltGr's level presses
// no Alt.
TEST_F(QtScreenTest, AKeyComesWithTheModifiersItsEventHeld) {
    HWND main = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {100, 100, 600, 400});
    ASSERT_TRUE(SettleUntil(*FScreen, [&] { return GetActiveWindow() == main && GetFocus() == main; }));
    QWindow* desktop = Desktop("main");
    auto key = [&](QEvent::Type type, int qtKey, Qt::KeyboardModifiers held) {
        QKeyEvent e(type, qtKey, held);
        QCoreApplication::sendEvent(desktop, &e);
    };
    auto heard = [] { return HeardKeys(false); };
    using Heard = std::vector<std::string>;

    key(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QFocusEvent focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(desktop, &focus);
    FScreen->WaitForEvents(10, "test"); // the focus's own work, after the events handled with it
    key(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier);
    key(QEvent::KeyRelease, Qt::Key_N, Qt::ControlModifier);
    key(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(heard(), (Heard{"down 17 ctrl", "down 78 ctrl", "up 78 ctrl", "up 17"}));

    key(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
    key(QEvent::KeyRelease, Qt::Key_S, Qt::NoModifier);
    EXPECT_EQ(heard(), (Heard{"down 83 ctrl", "up 83"}));

    key(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    key(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(heard(), (Heard{"sysdown 18 alt", "down 40", "up 40"}));

    key(QEvent::KeyPress, Qt::Key_Q, Qt::GroupSwitchModifier);
    key(QEvent::KeyRelease, Qt::Key_Q, Qt::GroupSwitchModifier);
    EXPECT_EQ(heard(), (Heard{"down 81", "up 81"}));

    // The group switch holds no Alt the window system holds for a key of its own: an Alt released elsewhere,
    // AltGr's level locked since, goes up before the key.
    key(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    key(QEvent::KeyPress, Qt::Key_Q, Qt::GroupSwitchModifier);
    key(QEvent::KeyRelease, Qt::Key_Q, Qt::GroupSwitchModifier);
    EXPECT_EQ(heard(), (Heard{"sysdown 18 alt", "down 81", "up 81"}));
}

// Alt let go alone makes the menu bar take the keys typed next, so the window system hears whatever else
// happened while Alt was held. A key it has no name for goes down and up as the key of no name: the group
// switch Qt names no key (ISO_Next_Group), which Shift is while Alt is held under the Alt+Shift switch, or Alt
// while Shift is. The pointer taken while Alt was held (a button pressed on a window, or another program's
// grab: a window manager moving the window by Alt and a drag, of which the program sees only Alt go down and
// up) puts the key of no name down and up before Alt's release. The X server's times wrap around.
TEST_F(QtScreenTest, WhatElseHappensWhileAltIsHeldIsHeard) {
    HWND main = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {100, 100, 600, 400});
    ASSERT_TRUE(SettleUntil(*FScreen, [&] { return GetActiveWindow() == main && GetFocus() == main; }));
    QWindow* desktop = Desktop("main");
    auto key = [&](QEvent::Type type, int qtKey, Qt::KeyboardModifiers held, quint32 keycode, uint32_t time) {
        QKeyEvent e(type, qtKey, held, keycode, 0, 0, QString());
        e.setTimestamp(time);
        QCoreApplication::sendEvent(desktop, &e);
    };
    auto alt = [&](bool down, uint32_t time) {
        key(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Alt, down ? Qt::AltModifier : Qt::NoModifier, 64,
            time);
    };
    auto leave = [](uint8_t mode, uint32_t time) {
        xcb_leave_notify_event_t e{};
        e.response_type = XCB_LEAVE_NOTIFY;
        e.mode = mode;
        e.time = time;
        QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &e, nullptr);
    };
    using Heard = std::vector<std::string>;
    const Heard alone{"sysdown 18 alt", "sysup 18"};
    const Heard noName{"sysdown 18 alt", "sysdown 255 alt", "sysup 255 alt", "sysup 18"};

    alt(true, 100);
    alt(false, 110);
    EXPECT_EQ(HeardKeys(false), alone);

    alt(true, 200);
    key(QEvent::KeyPress, 0, Qt::AltModifier, 50, 201);
    key(QEvent::KeyRelease, 0, Qt::AltModifier, 50, 202);
    alt(false, 203);
    EXPECT_EQ(HeardKeys(false), noName) << "Alt, then the group switch on Shift's key";
    key(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, 50, 300);
    key(QEvent::KeyPress, 0, Qt::ShiftModifier, 64, 301);
    key(QEvent::KeyRelease, 0, Qt::ShiftModifier, 64, 302);
    key(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, 50, 303);
    key(QEvent::KeyRelease, 0, Qt::NoModifier, 66, 304);
    EXPECT_EQ(HeardKeys(false), (Heard{"down 16", "down 255", "up 255", "up 16"}))
        << "Shift, then the group switch on Alt's key; a key of no name that never went down comes up unheard";

    const struct {
        const char* Case;
        uint32_t Down, Taken, Up;
        uint8_t Mode;
        bool Before, Alone;
    } taken[] = {{"grabbed by another program", 400, 405, 410, XCB_NOTIFY_MODE_GRAB, false, false},
                 {"left, no grab", 500, 505, 510, XCB_NOTIFY_MODE_NORMAL, false, true},
                 {"grabbed before Alt went down", 600, 590, 610, XCB_NOTIFY_MODE_GRAB, true, true},
                 {"grabbed as the server's time wrapped around", 0xFFFFFFF0u, 5, 20, XCB_NOTIFY_MODE_GRAB, false,
                  false}};
    for (const auto& c : taken) {
        if (c.Before)
            leave(c.Mode, c.Taken);
        alt(true, c.Down);
        if (!c.Before)
            leave(c.Mode, c.Taken);
        alt(false, c.Up);
        EXPECT_EQ(HeardKeys(false), c.Alone ? alone : noName) << c.Case;
    }

    // A button pressed on the window while Alt is held.
    alt(true, 700);
    EXPECT_EQ(HeardKeys(false), Heard{"sysdown 18 alt"});
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(200, 150), QPointF(300, 250), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::AltModifier);
        e.setTimestamp(type == QEvent::MouseButtonPress ? 705 : 706);
        QCoreApplication::sendEvent(desktop, &e);
    }
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    alt(false, 710);
    EXPECT_EQ(HeardKeys(false), (Heard{"sysdown 255 alt", "sysup 255 alt", "sysup 18"})) << "a button pressed";
}

// A layout's keys as the desktop reports them, with the X keycode of each key's place: AltGr is Ctrl and Alt,
// pressed before its keys and released after them, and its keys type their characters as plain keys; a key
// is named by its place where the layout types no Latin letter there (Ctrl+A and Alt+F under Russian), and
// comes up as the key it went down as; a dead key types nothing, and the character the desktop's input method
// composed from it comes to the focus as a character; a modifier held as a click comes is the click's.
TEST_F(QtScreenTest, TheLayoutsKeysTypeTheirCharacters) {
    HWND main = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {100, 100, 600, 400});
    ASSERT_TRUE(SettleUntil(*FScreen, [&] { return GetActiveWindow() == main && GetFocus() == main; }));
    QWindow* desktop = Desktop("main");
    auto key = [&](QEvent::Type type, int qtKey, Qt::KeyboardModifiers held, quint32 keycode,
                   const char* text) {
        QKeyEvent e(type, qtKey, held, keycode, 0, 0, QString::fromUtf8(text));
        QCoreApplication::sendEvent(desktop, &e);
    };
    auto type = [&](int qtKey, Qt::KeyboardModifiers held, quint32 keycode, const char* text) {
        key(QEvent::KeyPress, qtKey, held, keycode, text);
        key(QEvent::KeyRelease, qtKey, held, keycode, text);
    };
    using Heard = std::vector<std::string>;
    const auto altGr = Qt::GroupSwitchModifier;

    // German AltGr+Q: @, AltGr+E: the euro sign.
    key(QEvent::KeyPress, Qt::Key_AltGr, altGr, 108, "");
    type(Qt::Key_At, altGr, 24, "@");
    type(0x20AC, altGr, 26, "\xe2\x82\xac");
    key(QEvent::KeyRelease, Qt::Key_AltGr, Qt::NoModifier, 108, "");
    EXPECT_EQ(HeardKeys(true),
              (Heard{"down 17 ctrl", "down 18 ctrl alt", "down 81 ctrl alt", "char 64", "up 81 ctrl alt",
                     "down 69 ctrl alt", "char 8364", "up 69 ctrl alt", "up 18 ctrl", "up 17"}));

    // Russian: the key of A types ef, with Ctrl it is Ctrl+A (Qt names it by the Latin letter of another
    // group of the keymap, or by the Cyrillic one when there is none); Alt and the key of F is Alt+F.
    type(0x424, Qt::NoModifier, 38, "\xd1\x84");
    key(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, 37, "");
    type(0x424, Qt::ControlModifier, 38, "\xd1\x84");
    type(Qt::Key_A, Qt::ControlModifier, 38, "");
    key(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier, 37, "");
    key(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier, 64, "");
    type(0x410, Qt::AltModifier, 41, "\xd0\xb0");
    key(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier, 64, "");
    EXPECT_EQ(HeardKeys(true),
              (Heard{"down 65", "char 1092", "up 65", "down 17 ctrl", "down 65 ctrl", "char 1", "up 65 ctrl",
                     "down 65 ctrl", "char 1", "up 65 ctrl", "up 17", "sysdown 18 alt", "sysdown 70 alt",
                     "syschar 1072", "sysup 70 alt", "sysup 18"}));

    // French: the comma's key goes down as the comma and comes up as it, with Shift pressed meanwhile (where
    // it types a question mark); German QWERTZ's Z is Z.
    key(QEvent::KeyPress, Qt::Key_Comma, Qt::NoModifier, 58, ",");
    key(QEvent::KeyRelease, Qt::Key_Question, Qt::ShiftModifier, 58, "?");
    type(Qt::Key_Z, Qt::NoModifier, 29, "z");
    EXPECT_EQ(HeardKeys(true), (Heard{"down 188", "char 44", "up 188", "down 90", "char 122", "up 90"}));
    QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, 50, 0, 0);
    QCoreApplication::sendEvent(desktop, &shiftUp);
    HeardKeys(true);

    // A dead key's press (an input method takes it, or none is there) types nothing; what the input method
    // composes, or commits, to the window's focus object (as Qt's input methods do) comes as characters: e
    // with circumflex, a character beyond the 16-bit plane.
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(desktop->focusObject(), &query);
    EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
    type(Qt::Key_Dead_Circumflex, Qt::NoModifier, 49, "");
    QInputMethodEvent composed;
    composed.setCommitString(QString::fromUtf8("\xc3\xaa\xf0\x9f\x98\x80"));
    QCoreApplication::sendEvent(desktop->focusObject(), &composed);
    EXPECT_EQ(HeardKeys(true), (Heard{"down 192", "up 192", "char 234", "char 128512"}));

    // The window the input method was told of goes (a dialog closed with the desktop's focus in it) before
    // its next text, which Qt's input method hands to what it was told of: the text reaches the focus.
    HWND box = Make("box", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, {200, 200, 400, 300});
    SetActiveWindow(box);
    ASSERT_TRUE(SettleUntil(*FScreen, [&] { return QGuiApplication::focusWindow() == Desktop("box"); }));
    QObject* told = Desktop("box")->focusObject();
    DestroyWindow(box);
    SetActiveWindow(main);
    ASSERT_TRUE(SettleUntil(*FScreen, [&] { return !Desktop("box") && GetFocus() == main; }));
    QInputMethodEvent later;
    later.setCommitString(QString::fromUtf8("\xc3\xa9"));
    QCoreApplication::sendEvent(told, &later);
    EXPECT_EQ(HeardKeys(true), (Heard{"char 233"}));

    // AltGr's level without AltGr pressed here types its character as a plain key; AltGr the next key says
    // is up was released unheard.
    type(Qt::Key_At, altGr, 24, "@");
    key(QEvent::KeyPress, Qt::Key_AltGr, altGr, 108, "");
    type(Qt::Key_A, Qt::NoModifier, 38, "a");
    EXPECT_EQ(HeardKeys(true), (Heard{"down 81", "char 64", "up 81", "down 17 ctrl", "down 18 ctrl alt",
                                      "down 65", "char 97", "up 65"}));
    EXPECT_GE(GetKeyState(VK_RMENU), 0);

    // Shift held as the pointer came in: the click is a Shift+click.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(200, 150), QPointF(300, 250), Qt::LeftButton,
                      Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(desktop, &press);
    MSG msg;
    WPARAM clickKeys = 0;
    for (int i = 0; i < 100 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_LBUTTONDOWN)
            clickKeys = msg.wParam;
        DispatchMessage(&msg);
    }
    EXPECT_EQ(clickKeys & MK_SHIFT, WPARAM(MK_SHIFT));
}

namespace {

std::string FieldText(HWND hwnd) {
    char text[64] = {};
    GetWindowText(hwnd, text, int(sizeof text));
    return text;
}

// Every message waiting is handled.
void Handle() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

} // namespace

// What an input method composes (Qt's QInputMethodEvent with a pre-edit text) shows in the field it is typed
// in and is not its text until committed; the input method asks where the caret is (Qt::ImCursorRectangle, in
// the desktop window's coordinates) and hears when it moves; when the focus leaves the field mid-composition,
// the composition is committed there: the input method's late commit of it is dropped, and only what it
// composes and commits after that goes to the field the focus went to.
TEST_F(QtScreenTest, AnInputMethodsCompositionStaysInTheFieldItIsTypedIn) {
    HWND main = Make("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {100, 100, 600, 400});
    ASSERT_TRUE(SettleUntil(*FScreen, [&] { return GetActiveWindow() == main && GetFocus() == main; }));
    InitCommonControls();
    HWND link = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 20, 30, 200, 24, main,
                               nullptr, nullptr, nullptr);
    HWND hint = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 20, 70, 200, 24, main,
                               nullptr, nullptr, nullptr);
    SetFocus(link);
    QWindow* desktop = Desktop("main");
    ASSERT_TRUE(SettleUntil(*FScreen, [&] { return QGuiApplication::focusWindow() == desktop; }));
    QObject* sink = desktop->focusObject();
    int caretTold = 0;
    QObject::connect(QGuiApplication::inputMethod(), &QInputMethod::cursorRectangleChanged, desktop,
                     [&] { ++caretTold; });
    auto compose = [&](const char* text, int cursor) {
        QInputMethodEvent e(QString::fromUtf8(text), {{QInputMethodEvent::Cursor, cursor, 1, QVariant()}});
        QCoreApplication::sendEvent(sink, &e);
        Handle();
    };
    auto commit = [&](const char* text) {
        QInputMethodEvent e;
        e.setCommitString(QString::fromUtf8(text));
        QCoreApplication::sendEvent(sink, &e);
        Handle();
    };
    auto caret = [&] {
        QInputMethodQueryEvent query(Qt::ImCursorRectangle);
        QCoreApplication::sendEvent(sink, &query);
        return query.value(Qt::ImCursorRectangle).toRect();
    };
    // The caret's rectangle on the desktop window.
    auto expected = [&](HWND field) {
        TRect r;
        EXPECT_EQ(GetCaretWindow(), field);
        EXPECT_TRUE(GetCaretRect(&r));
        TPoint at{r.Left, r.Top};
        ClientToScreen(field, &at);
        const QPoint local = desktop->mapFromGlobal(QPoint(at.X, at.Y));
        return QRect(local.x(), local.y(), r.Width(), r.Height());
    };

    commit("t");
    const QRect before = caret();
    EXPECT_EQ(before, expected(link));
    EXPECT_GT(before.x(), 20); // the field's place within the window
    caretTold = 0;
    compose("\xc3\xa2", 1);
    EXPECT_EQ(FieldText(link), "t");
    std::string composed;
    EXPECT_TRUE(GetComposition(link, &composed, nullptr));
    EXPECT_EQ(composed, "\xc3\xa2");
    const QRect during = caret();
    EXPECT_EQ(during, expected(link));
    EXPECT_GT(during.x(), before.x()); // after the composition
    EXPECT_TRUE(SettleUntil(*FScreen, [&] { return caretTold > 0; }));

    commit("\xc3\xa2");
    EXPECT_EQ(FieldText(link), "t\xc3\xa2");
    EXPECT_FALSE(GetComposition(link, nullptr, nullptr));
    EXPECT_EQ(caret(), during);

    // The focus moves to the other field mid-composition.
    compose("e", 1);
    SetFocus(hint);
    Handle();
    EXPECT_EQ(FieldText(link), "t\xc3\xa2"
                               "e");
    // The input method was told to drop it, and hands it back late all the same and goes on from it (ibus
    // with an m17n engine): that is no text for the other field. What it adds is.
    compose("", 0);
    commit("e");
    compose("e", 1);
    EXPECT_FALSE(GetComposition(hint, nullptr, nullptr));
    compose("eb", 2);
    composed.clear();
    EXPECT_TRUE(GetComposition(hint, &composed, nullptr));
    EXPECT_EQ(composed, "b");
    commit("eb");
    EXPECT_EQ(FieldText(link), "t\xc3\xa2"
                               "e");
    EXPECT_EQ(FieldText(hint), "b");
    EXPECT_EQ(caret(), expected(hint));
    compose("\xc3\xa2", 1);
    SetFocus(link);
    Handle();
    compose("a", 1);
    commit("\xc3\xa2");
    EXPECT_EQ(FieldText(hint), "b\xc3\xa2");
    EXPECT_EQ(FieldText(link), "t\xc3\xa2"
                               "e\xc3\xa2");
}

namespace {

// A main window whose WM_CLOSE ends the program when the document has no unsaved changes and is refused
// otherwise, as the editor's is.
bool& DocumentModified() {
    static bool modified = false;
    return modified;
}

LRESULT MainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CLOSE) {
        if (DocumentModified())
            return 0;
        DestroyWindow(hwnd);
        return 0;
    }
    if (msg == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace

TEST_F(QtScreenTest, TheDesktopsCloseRequestRunsTheWindowsOwnRules) {
    static bool registered = [] {
        WNDCLASSEX wc;
        wc.lpfnWndProc = MainWindowProc;
        wc.hInstance = GetModuleHandle(nullptr);
        wc.lpszClassName = "QtScreenTestMain";
        return RegisterClassEx(wc) != 0;
    }();
    ASSERT_TRUE(registered);
    auto makeMain = [this] {
        HWND w = CreateWindowEx(0, "QtScreenTestMain", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300,
                                200, nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
        FMade.push_back(w);
        return w;
    };
    // The program's loop, for as long as it has messages to handle (the desktop's request is queued as the
    // window's close command); true when it ended (WM_QUIT).
    auto loop = [] {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                return true;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        return false;
    };

    // A document with unsaved changes: the window refuses, and the program keeps running.
    DocumentModified() = true;
    HWND main = makeMain();
    // The request arrives while the program waits for input: the wait ends with the command queued.
    QCoreApplication::postEvent(Desktop("main"), new QCloseEvent);
    FScreen->WaitForEvents(INFINITE, "test");
    MSG command;
    ASSERT_TRUE(PeekMessage(&command, main, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_NOREMOVE));
    EXPECT_EQ(command.wParam & 0xFFF0, WPARAM(SC_CLOSE));
    EXPECT_FALSE(loop());
    EXPECT_TRUE(IsWindow(main));
    ASSERT_NE(Desktop("main"), nullptr);
    EXPECT_TRUE(Desktop("main")->isVisible());

    // Nothing to save: the window closes and the program's loop ends.
    DocumentModified() = false;
    QCloseEvent agreed;
    QCoreApplication::sendEvent(Desktop("main"), &agreed);
    EXPECT_TRUE(loop());
    EXPECT_FALSE(IsWindow(main));
    EXPECT_EQ(Desktop("main"), nullptr);
}

TEST_F(QtScreenTest, TheDesktopsMinimiseMaximiseAndRestoreBecomeCommands) {
    HWND form = Make("form", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {200, 100, 500, 300});
    // The desktop gives the window the state; the window system's then holds.
    auto desktopSets = [&](Qt::WindowStates state, bool iconic, bool zoomed) {
        QWindow* w = Desktop("form");
        ASSERT_NE(w, nullptr);
        Qt::WindowStates before = w->windowStates();
        w->setWindowStates(state);
        QWindowStateChangeEvent changed(before);
        QCoreApplication::sendEvent(w, &changed);
        EXPECT_TRUE(SettleUntil(*FScreen,
                                [&] {
                                    return bool(IsIconic(form)) == iconic && bool(IsZoomed(form)) == zoomed &&
                                           FScreen->Idle(form);
                                }))
            << "state " << int(state);
    };
    desktopSets(Qt::WindowMinimized, true, false);
    desktopSets(Qt::WindowNoState, false, false);
    desktopSets(Qt::WindowMaximized, false, true);
    desktopSets(Qt::WindowNoState, false, false);
    EXPECT_TRUE(IsWindowVisible(form));
}

// The sizes and places the window system gave the windows of the class QtSizesClass, in turn.
constexpr const char* QtSizesClass = "QtScreenTestSizes";
std::vector<std::pair<int, int>> GivenSizes;
std::vector<std::pair<int, int>> GivenPlaces;
int GivenMaximised = 0;
LRESULT RecordSizes(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SIZE && wParam == SIZE_MAXIMIZED)
        ++GivenMaximised;
    if (msg == WM_WINDOWPOSCHANGED) {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!(pos->flags & SWP_NOSIZE))
            GivenSizes.emplace_back(pos->cx, pos->cy);
        if (!(pos->flags & SWP_NOMOVE))
            GivenPlaces.emplace_back(pos->x, pos->y);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
bool SizesClassRegistered() {
    static bool registered = Register(QtSizesClass, RecordSizes);
    return registered;
}

// A window the program sizes right after showing it (put back where it was closed as it became active)
// keeps that size when the desktop's report of the size it was shown at comes after the request, also when
// Qt has first told the window the size it holds (as it does before the first expose): the one asked for
// last, or the first one, which the desktop's report then tells again. The window system never hears of the
// first size again; a size the desktop gives it later (the user's) still reaches the window system.
TEST_F(QtScreenTest, ALateReportOfTheFirstSizeIsNoResize) {
    ASSERT_TRUE(SizesClassRegistered());
    for (QSize toldFirst : {QSize(), QSize(800, 600), QSize(784, 520)}) {
        SCOPED_TRACE(testing::Message() << "Qt's word first: " << toldFirst.width() << "x" << toldFirst.height());
        HWND form = CreateWindowEx(0, QtSizesClass, "form", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 784, 520,
                                   nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
        FMade.push_back(form);
        SetWindowPos(form, nullptr, 300, 200, 800, 600, SWP_NOZORDER);
        GivenSizes.clear();
        ASSERT_NE(Desktop("form"), nullptr);
        if (toldFirst.isValid()) {
            QResizeEvent told(toldFirst, QSize(784, 520));
            QCoreApplication::sendEvent(Desktop("form"), &told);
        }
        EXPECT_TRUE(SettleIdle(*FScreen, form));
        EXPECT_EQ(WindowRect(form), (TRect{300, 200, 1100, 800}));
        EXPECT_EQ(GivenSizes, (std::vector<std::pair<int, int>>{}));
        EXPECT_EQ(Desktop("form")->geometry(), QRect(300, 200, 800, 600));
        Desktop("form")->resize(700, 500);
        EXPECT_TRUE(SettleUntil(*FScreen, [&] { return WindowRect(form) == TRect{300, 200, 1000, 700}; }));
        DestroyWindow(form);
    }
}

// A new window shown at 0,0 and moved on by the program right after (put back where it was closed as it
// became active), and the desktop's reports of its place in the orders window managers send them: fluxbox
// first puts a window it finds at 0,0 clear of the screen's edge (at 1,20), then carries out the program's
// request; a slow manager reports the first place after the request. Neither is a move of the user's: the
// window stays where the program put it, and the window system hears of no other place. A window the program
// did not move on is asked for again where the manager put it elsewhere, and takes the manager's place once
// asking has not helped (a few times, over two seconds or so). A move the desktop reports later (the user's)
// is heard.
TEST_F(QtScreenTest, TheWindowManagersPlacementOfANewWindowIsNoMove) {
    ASSERT_TRUE(SizesClassRegistered());
    using Places = std::vector<std::pair<int, int>>;
    struct Case {
        const char* What;
        bool MovedOn;
        std::vector<QPoint> Reports;
        QPoint Stays;
        Places Given;
    } cases[] = {
        {"placed by the manager, then the request", true, {{1, 20}, {250, 150}}, {250, 150}, {}},
        {"the first place late", true, {{0, 0}, {250, 150}}, {250, 150}, {}},
        {"not moved on: placed by the manager", false, {{1, 20}}, {1, 20}, {{1, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        HWND form = CreateWindowEx(0, QtSizesClass, "form", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 500,
                                   nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
        FMade.push_back(form);
        if (c.MovedOn)
            SetWindowPos(form, nullptr, 250, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        GivenPlaces.clear();
        QWindow* desktop = Desktop("form");
        ASSERT_NE(desktop, nullptr);
        for (QPoint at : c.Reports) {
            QMoveEvent moved(at, QPoint(0, 0));
            QCoreApplication::sendEvent(desktop, &moved);
        }
        auto at = [form](QPoint place) {
            const TRect r = WindowRect(form);
            return QPoint(r.Left, r.Top) == place;
        };
        EXPECT_TRUE(SettleIdle(*FScreen, form));
        EXPECT_TRUE(at(c.Stays));
        EXPECT_EQ(GivenPlaces, c.Given);
        QMoveEvent user(QPoint(400, 300), c.Stays);
        QCoreApplication::sendEvent(desktop, &user);
        EXPECT_TRUE(SettleUntil(*FScreen, [&] { return at(QPoint(400, 300)); }));
        EXPECT_EQ(WindowRect(form), (TRect{400, 300, 1100, 800}));
        DestroyWindow(form);
    }
}

// The window manager places a new window the program has moved on, and never carries out the program's
// request (fluxbox took it before it managed the window): once the desktop has been quiet, the program asks
// again, and the desktop shows the window where the window system has it. The window system never hears of
// the manager's place.
TEST_F(QtScreenTest, ARequestTheDesktopDroppedIsAskedAgain) {
    ASSERT_TRUE(SizesClassRegistered());
    HWND form = CreateWindowEx(0, QtSizesClass, "form", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 500,
                               nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
    FMade.push_back(form);
    SetWindowPos(form, nullptr, 250, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    GivenPlaces.clear();
    QWindow* desktop = Desktop("form");
    ASSERT_NE(desktop, nullptr);
    // The manager puts the window at 1,20 and keeps it there, before it has shown the window where asked.
    desktop->setGeometry(1, 20, 700, 500);
    EXPECT_TRUE(SettleUntil(*FScreen, [desktop] { return desktop->geometry() == QRect(250, 150, 700, 500); }))
        << "the desktop shows the window at " << desktop->x() << "," << desktop->y();
    EXPECT_TRUE(SettleIdle(*FScreen, form));
    EXPECT_EQ(WindowRect(form), (TRect{250, 150, 950, 650}));
    EXPECT_EQ(GivenPlaces, (std::vector<std::pair<int, int>>{}));
}

TEST(QtDesktopFrames, WindowsWithACaptionAreFramedByTheDesktop) {
    struct Case {
        const char* What;
        DWORD Style, ExStyle;
        bool Framed;
    } cases[] = {
        {"main window", WS_OVERLAPPEDWINDOW, 0, true},
        {"fixed window", WS_CAPTION | WS_SYSMENU | WS_BORDER, 0, true},
        {"dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME, true},
        {"topmost window", WS_OVERLAPPEDWINDOW, WS_EX_TOPMOST, true},
        {"translucent window", WS_OVERLAPPEDWINDOW, WS_EX_LAYERED, true},
        {"floating toolbar", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW, false},
        {"palette", WS_CAPTION | WS_THICKFRAME, WS_EX_TOOLWINDOW, false},
        {"menu", WS_POPUP | WS_BORDER, WS_EX_TOPMOST, false},
        {"drop-down list", WS_POPUP | WS_BORDER, WS_EX_TOOLWINDOW, false},
        {"hint", WS_POPUP, WS_EX_TOPMOST | WS_EX_TOOLWINDOW, false},
        {"drag image", WS_POPUP, WS_EX_LAYERED | WS_EX_TRANSPARENT, false},
        {"border only", WS_OVERLAPPED | WS_BORDER, 0, false},
        {"child with a caption", WS_CHILD | WS_CAPTION, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopFramedStyle(c.Style, c.ExStyle), c.Framed) << c.What;
}

// The Qt screen with the desktop's frames (LOOMWICK_OWN_FRAMES=0: the offscreen platform has no window
// manager to find).
class QtDesktopFramesTest : public QtScreenTest {
protected:
    void SetUp() override {
        setenv("LOOMWICK_OWN_FRAMES", "0", 1);
        QtScreenTest::SetUp();
    }
    void TearDown() override {
        QtScreenTest::TearDown();
        unsetenv("LOOMWICK_OWN_FRAMES");
    }
};

TEST_F(QtDesktopFramesTest, FramedWindowsAreDecoratedAndSelfDrawnOnesStayFrameless) {
    ASSERT_TRUE(FScreen->DesktopFrames());
    HWND form = Make("form", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {200, 100, 500, 300});
    HWND fixed = Make("fixed", WS_CAPTION | WS_SYSMENU | WS_BORDER | WS_VISIBLE, 0, {10, 10, 210, 110});
    HWND toolbar = Make("toolbar", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, WS_EX_TOOLWINDOW,
                        {520, 100, 620, 160});
    Make("menu", WS_POPUP | WS_BORDER | WS_VISIBLE, WS_EX_TOPMOST, {30, 40, 130, 90});

    // The desktop draws the frame: the window's rectangle is all client area, and the desktop's buttons are
    // those of the caption.
    QWindow* f = Desktop("form");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->flags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(f->flags() & Qt::X11BypassWindowManagerHint);
    EXPECT_TRUE(f->flags() & Qt::WindowTitleHint);
    EXPECT_TRUE(f->flags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(f->flags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(f->flags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(f->geometry(), QRect(200, 100, 300, 200));
    TRect client;
    GetClientRect(form, &client);
    EXPECT_EQ(client, (TRect{0, 0, 300, 200}));
    NCCALCSIZE_PARAMS params{};
    params.rgrc[0] = {200, 100, 500, 300};
    SendMessage(form, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&params));
    EXPECT_EQ(params.rgrc[0], (TRect{200, 100, 500, 300}));
    EXPECT_EQ(SendMessage(form, WM_NCHITTEST, 0, MAKELPARAM(210, 105)), LRESULT(HTCLIENT));

    // Without a sizing frame the desktop keeps the size; without the boxes it shows no such buttons.
    QWindow* x = Desktop("fixed");
    ASSERT_NE(x, nullptr);
    EXPECT_FALSE(x->flags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(x->minimumSize(), QSize(200, 100));
    EXPECT_EQ(x->maximumSize(), QSize(200, 100));
    GetClientRect(fixed, &client);
    EXPECT_EQ(client, (TRect{0, 0, 200, 100}));

    // A floating toolbar and a menu draw their own frame and caption.
    for (const char* title : {"toolbar", "menu"}) {
        QWindow* w = Desktop(title);
        ASSERT_NE(w, nullptr) << title;
        EXPECT_TRUE(w->flags() & Qt::FramelessWindowHint) << title;
        EXPECT_TRUE(w->flags() & Qt::X11BypassWindowManagerHint) << title;
    }
    GetClientRect(toolbar, &client);
    EXPECT_LT(client.Height(), 60); // below its own small caption

    // The desktop's maximise: the window takes the rectangle the desktop gives it, and restoring from the
    // desktop brings back the one it had.
    f->setWindowStates(Qt::WindowMaximized);
    QWindowStateChangeEvent maximised(Qt::WindowNoState);
    QCoreApplication::sendEvent(f, &maximised);
    EXPECT_TRUE(
        SettleUntil(*FScreen, [&] { return IsZoomed(form) && WindowRect(form) == AsRect(f->geometry()); }))
        << "the desktop shows " << f->x() << "," << f->y() << " " << f->width() << "x" << f->height();
    f->setWindowStates(Qt::WindowNoState);
    QWindowStateChangeEvent restored(Qt::WindowMaximized);
    QCoreApplication::sendEvent(f, &restored);
    EXPECT_TRUE(SettleUntil(*FScreen, [&] {
        return !IsZoomed(form) && WindowRect(form) == TRect{200, 100, 500, 300};
    }));
}

// The first framed window asks the window manager what frame it will get before it is placed, on a window made
// on the display for the question; the window the desktop shows is made at the place and size the program
// gives it. Were it the one made for the question, at Qt's default size, a window manager that maps it before
// it carries out the program's first configure (a busy one) would report that size, and the main window
// would go to its least size (535 x 441).
TEST_F(QtDesktopFramesTest, TheShownWindowIsMadeAtTheProgramsGeometry) {
    struct Watch : QObject {
        std::vector<QRect> Made;
        bool eventFilter(QObject* object, QEvent* e) override {
            auto* window = qobject_cast<QWindow*>(object);
            if (window && e->type() == QEvent::PlatformSurface &&
                static_cast<QPlatformSurfaceEvent*>(e)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated)
                Made.push_back(window->geometry());
            return false;
        }
    } watch;
    const TRect work = FScreen->Monitors()[0].Work;
    qApp->installEventFilter(&watch);
    Make("form", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
         {work.Left + 50, work.Top + 60, work.Left + 350, work.Top + 260});
    qApp->removeEventFilter(&watch);
    ASSERT_NE(Desktop("form"), nullptr);
    ASSERT_FALSE(watch.Made.empty());
    EXPECT_EQ(watch.Made.back(), QRect(work.Left + 50, work.Top + 60, 300, 200));
}

// The first framed window is placed before the window manager has told the frame's widths (the offscreen
// platform, as fluxbox, answers no question for them); once they are known, the program's rectangle is fitted
// into the work area. The main window shown where it was closed, its client area ending at the work area's
// right and bottom edges (where the frame, once known, reaches past them), while the manager's report of
// another size (the layout's, 784 x 520) comes first: the window moves in at the size the program holds, and
// the desktop is asked for that. Fitted by the size reported, it went further up and to the left, to where
// that size fits; not fitted, it stayed with its frame past the edges.
TEST_F(QtDesktopFramesTest, AFrameLearnedLateFitsTheProgramsRectangle) {
    ASSERT_TRUE(SizesClassRegistered());
    const TRect work = FScreen->Monitors()[0].Work;
    const TRect stored{work.Right - 560, work.Bottom - 460, work.Right, work.Bottom};
    HWND form = CreateWindowEx(0, QtSizesClass, "form", WS_OVERLAPPEDWINDOW | WS_VISIBLE, stored.Left,
                               stored.Top, 560, 460, nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
    FMade.push_back(form);
    GivenPlaces.clear();
    QWindow* f = Desktop("form");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->geometry(), QRect(stored.Left, stored.Top, 560, 460)) << "placed as if it had no frame";
    // The manager's report of another size, before the program has heard of the frame.
    f->resize(784, 520);
    const QMargins m = f->frameMargins();
    ASSERT_FALSE(m.isNull()) << "the offscreen platform's frame";
    const TRect fitted{stored.Left - m.right(), stored.Top - m.bottom(), stored.Right - m.right(),
                       stored.Bottom - m.bottom()};
    const QRect geometry(fitted.Left, fitted.Top, 560, 460);
    EXPECT_TRUE(
        SettleUntil(*FScreen, [&] { return WindowRect(form) == fitted && f->geometry() == geometry; }))
        << "the desktop shows " << f->x() << "," << f->y() << " " << f->width() << "x" << f->height();
    EXPECT_TRUE(SettleIdle(*FScreen, form));
    EXPECT_EQ(WindowRect(form), fitted);
    EXPECT_EQ(f->geometry(), geometry);
    EXPECT_EQ(GivenPlaces, (std::vector<std::pair<int, int>>{{fitted.Left, fitted.Top}}));
}

// The window manager is told a sizable window's least size, so that a drag of its frame stops there.
TEST_F(QtDesktopFramesTest, TheDesktopIsToldTheLeastSize) {
    static bool registered =
        Register("QtScreenTestLeast", [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
            if (msg == WM_GETMINMAXINFO) {
                auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
                mmi->ptMinTrackSize = {535, 441};
                return LRESULT(0);
            }
            return DefWindowProc(hwnd, msg, wParam, lParam);
        });
    ASSERT_TRUE(registered);
    HWND form = CreateWindowEx(0, "QtScreenTestLeast", "form", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                               784, 520, nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
    FMade.push_back(form);
    ASSERT_NE(Desktop("form"), nullptr);
    EXPECT_EQ(Desktop("form")->minimumSize(), QSize(535, 441));
}

// The desktop maximises a window the user had sized, in the orders window managers report it: openbox says
// so and then sizes the window, icewm sizes it and then says so (its two reports handled apart, or both
// before the window system hears of the first), fluxbox sizes it down, says so, then sizes it across. The
// manager holds the window maximised (_NET_WM_STATE, here Qt's state) by the time the program handles its
// sizes, or says so a moment later. Each time the window system's window is maximised at the rectangle the
// desktop shows, and restoring it (as the form does before it writes its placement at File, Exit) brings back
// the user's rectangle, not one the desktop gave it on the way. A size of the user's own that spans the work
// area (the full height), the desktop holding no maximise once quiet, is the one to restore after a maximise
// that follows.
TEST_F(QtDesktopFramesTest, ADesktopMaximiseKeepsTheRectangleToRestore) {
    enum Order {
        SaysThenSizes,
        SizesThenSays,
        SizesSaysAtOnce,
        SizesSaysLater,
        DownSaysAcross,
        UserSpansThenMaximised
    };
    // Handles what the desktop has sent so far and the calls it asked for, waiting for nothing more.
    auto handleSent = [this] {
        QCoreApplication::processEvents();
        FScreen->WaitForEvents(0, "test");
    };
    const char* names[] = {
        "openbox: says, then sizes",     "icewm: sizes, then says",
        "icewm: sizes and says at once", "xfwm4: sizes, says a moment later",
        "fluxbox: down, says, across",   "the user spans the work area down, then maximises"};
    for (Order order : {SaysThenSizes, SizesThenSays, SizesSaysAtOnce, SizesSaysLater, DownSaysAcross,
                        UserSpansThenMaximised}) {
        SCOPED_TRACE(names[order]);
        const TRect work = FScreen->Monitors()[0].Work;
        HWND form = Make("form", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                         {work.Left + 50, work.Top + 60, work.Left + 350, work.Top + 260});
        QWindow* f = Desktop("form");
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(SettleIdle(*FScreen, form));
        // The user's size reaches the window system.
        f->resize(320, 220);
        TRect users{work.Left + 50, work.Top + 60, work.Left + 370, work.Top + 280};
        ASSERT_TRUE(SettleUntil(*FScreen, [&] { return WindowRect(form) == users; }));
        const QRect full = f->screen()->availableGeometry().marginsRemoved(f->frameMargins());
        const QRect down(f->x(), full.y(), f->width(), full.height());
        if (order == UserSpansThenMaximised) {
            // (Followed once the desktop has been quiet, and is seen to hold no maximise.)
            f->setGeometry(down);
            users = AsRect(down);
            ASSERT_TRUE(SettleUntil(*FScreen, [&] { return WindowRect(form) == users; }));
        }
        if (order == SizesThenSays)
            f->setGeometry(full);
        if (order == SizesSaysLater) {
            // The size handled before the desktop holds the window maximised (its reports, then the calls
            // they asked for; the desktop not quiet yet).
            QResizeEvent sized(full.size(), f->size());
            QMoveEvent moved(full.topLeft(), f->position());
            QCoreApplication::sendEvent(f, &sized);
            QCoreApplication::sendEvent(f, &moved);
            FScreen->WaitForEvents(0, "test");
            ASSERT_EQ(WindowRect(form), users);
        }
        if (order == DownSaysAcross)
            f->setGeometry(down);
        if (order == SizesThenSays || order == DownSaysAcross) {
            // The manager holds the window maximised; its word of it comes after the sizes.
            f->setWindowStates(Qt::WindowMaximized);
            handleSent();
        }
        if (order == SizesSaysAtOnce) {
            f->setWindowStates(Qt::WindowMaximized);
            QResizeEvent sized(full.size(), f->size());
            QMoveEvent moved(full.topLeft(), f->position());
            QCoreApplication::sendEvent(f, &sized);
            QCoreApplication::sendEvent(f, &moved);
        }
        f->setWindowStates(Qt::WindowMaximized);
        QWindowStateChangeEvent maximised(Qt::WindowNoState);
        QCoreApplication::sendEvent(f, &maximised);
        // From the moment the window system holds the maximise, the window has the rectangle the desktop
        // shows then (the maximised size, or the size before where the desktop says so first), never the one
        // the window system's own maximise gives it: a later comparison would put that right only once the
        // desktop had been quiet for a while.
        ASSERT_TRUE(SettleUntil(*FScreen, [&] { return IsZoomed(form) != FALSE; }));
        const bool saysFirst = order == SaysThenSizes || order == UserSpansThenMaximised;
        EXPECT_EQ(WindowRect(form), saysFirst ? users : AsRect(full));
        ASSERT_TRUE(SettleIdle(*FScreen, form));
        ASSERT_TRUE(IsZoomed(form));
        EXPECT_EQ(f->geometry(), full);
        EXPECT_EQ(WindowRect(form), AsRect(full));
        ShowWindow(form, SW_RESTORE);
        EXPECT_EQ(WindowRect(form), users);
        // The program's own restore reaches the desktop.
        EXPECT_TRUE(SettleUntil(*FScreen, [&] { return f->windowStates() == Qt::WindowNoState; }));
        DestroyWindow(form);
        ASSERT_TRUE(SettleIdle(*FScreen, form));
    }
}

// The desktop maximises a window and restores it again before the program has handled the first change (the
// window manager's restore button a moment after its maximise button): the window is never maximised, and the
// desktop is not asked to maximise it again.
TEST_F(QtDesktopFramesTest, AMaximiseTheDesktopUndidIsNoneToCarryOut) {
    ASSERT_TRUE(SizesClassRegistered());
    HWND form = CreateWindowEx(0, QtSizesClass, "form", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300,
                               nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
    FMade.push_back(form);
    QWindow* f = Desktop("form");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(SettleIdle(*FScreen, form));
    GivenMaximised = 0;
    for (Qt::WindowStates state : {Qt::WindowMaximized, Qt::WindowNoState}) {
        const Qt::WindowStates before = f->windowStates();
        f->setWindowStates(state);
        QWindowStateChangeEvent changed(before);
        QCoreApplication::sendEvent(f, &changed);
    }
    EXPECT_TRUE(SettleIdle(*FScreen, form));
    EXPECT_EQ(GivenMaximised, 0);
    EXPECT_FALSE(IsZoomed(form));
    EXPECT_EQ(f->windowStates(), Qt::WindowNoState);
}

TEST(QtPlacement, AWindowSpanningTheWorkAreaAcrossOrDownFillsIt) {
    struct Case {
        const char* What;
        TRect Client, Frame, Work;
        bool Fills;
    } cases[] = {
        {"maximised (icewm)", {0, 19, 1280, 998}, {0, 19, 0, 0}, {0, 0, 1280, 998}, true},
        {"maximised down, the border's widths known", {299, 19, 1099, 999}, {1, 20, 1, 4}, {0, 0, 1280, 1004}, true},
        {"maximised across only", {0, 300, 1280, 500}, {4, 20, 4, 4}, {0, 0, 1280, 1000}, true},
        {"a window of the user's", {300, 200, 1100, 800}, {1, 20, 1, 4}, {0, 0, 1280, 1004}, false},
        {"nine pixels short at either side", {9, 200, 1271, 800}, {0, 20, 0, 4}, {0, 0, 1280, 1004}, false},
        {"larger than the work area", {-50, -50, 1400, 1100}, {1, 20, 1, 4}, {0, 0, 1280, 1004}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qtbackend::QtFillsWorkArea(c.Client, c.Frame, c.Work), c.Fills) << c.What;
}

TEST_F(QtDesktopFramesTest, OwnedWindowsAreTransientAndAModalOneIsModal) {
    HWND owner = Make("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {100, 100, 600, 400});
    auto owned = [&](const char* title) {
        HWND w = CreateWindowEx(WS_EX_DLGMODALFRAME, QtTestClass, title, WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                200, 150, 200, 100, owner, nullptr, GetModuleHandle(nullptr), nullptr);
        FMade.push_back(w);
        return w;
    };
    HWND palette = owned("owned");
    ShowWindow(palette, SW_SHOW);
    // A dialog shown while its owner is disabled is modal, as the modal loops of forms and message boxes do.
    HWND dialog = owned("modal");
    EnableWindow(owner, FALSE);
    ShowWindow(dialog, SW_SHOW);
    EnableWindow(owner, TRUE);

    QWindow* o = Desktop("owner");
    for (const char* title : {"owned", "modal"}) {
        QWindow* w = Desktop(title);
        ASSERT_NE(w, nullptr) << title;
        EXPECT_EQ(w->transientParent(), o) << title;
        EXPECT_EQ(w->flags() & Qt::WindowType_Mask, Qt::Dialog) << title;
    }
    EXPECT_EQ(Desktop("owned")->modality(), Qt::NonModal);
    EXPECT_EQ(Desktop("modal")->modality(), Qt::WindowModal);
    EXPECT_EQ(o->transientParent(), nullptr);
}

TEST_F(QtScreenTest, OwnFramesWithoutAWindowManager) {
    // The offscreen platform has no window manager: the window system draws the frames.
    EXPECT_FALSE(FScreen->DesktopFrames());
    HWND form = Make("form", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {200, 100, 500, 300});
    TRect client;
    GetClientRect(form, &client);
    EXPECT_LT(client.Width(), 300);
    EXPECT_LT(client.Height(), 200 - 15); // below the caption
}

// An icon of 2 x 2 pixels: 32-bit colour pixels (0xAARRGGBB, top row first) and AND-mask rows (one byte
// each, the leftmost pixel in the high bit); a monochrome icon has no colour and a mask of four rows.
HICON MakeIcon(const std::vector<uint32_t>& color, std::vector<uint8_t> maskRows) {
    std::vector<uint8_t> mask; // rows padded to 16 bits
    for (uint8_t row : maskRows)
        mask.insert(mask.end(), {row, 0});
    HBITMAP c = color.empty() ? nullptr : CreateBitmap(2, 2, 1, 32, color.data());
    HBITMAP m = CreateBitmap(2, int(maskRows.size()), 1, 1, mask.data());
    ICONINFO info{TRUE, 0, 0, m, c};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(m);
    if (c)
        DeleteObject(c);
    return icon;
}

TEST(QtIcons, TheDesktopGetsTheIconsPixelsWithAlphaOrMask) {
    struct Case {
        const char* What;
        std::vector<uint32_t> Color;
        std::vector<uint8_t> Mask;
        std::vector<uint32_t> Expected;
    } cases[] = {
        {"alpha kept, mask unused", {0x80FF0000, 0xFF00FF00, 0x00000000, 0xFF0000FF}, {0x00, 0x00},
         {0x80FF0000, 0xFF00FF00, 0x00000000, 0xFF0000FF}},
        {"no alpha: the mask decides", {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF}, {0x80, 0x40},
         {0x00FF0000, 0xFF00FF00, 0xFF0000FF, 0x00FFFFFF}},
        {"monochrome: the mask over the image", {}, {0x80, 0x00, 0x40, 0xC0},
         {0x00000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
    };
    for (const Case& c : cases) {
        HICON icon = MakeIcon(c.Color, c.Mask);
        ASSERT_NE(icon, nullptr) << c.What;
        int w = 0, h = 0;
        EXPECT_EQ(qtbackend::QtIconPixels(icon, &w, &h), c.Expected) << c.What;
        EXPECT_EQ(w, 2) << c.What;
        EXPECT_EQ(h, 2) << c.What;
        DestroyIcon(icon);
    }
    int w = 1, h = 1;
    EXPECT_TRUE(qtbackend::QtIconPixels(nullptr, &w, &h).empty());
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST_F(QtScreenTest, TheWindowsIconGoesToTheDesktop) {
    HICON big = MakeIcon({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF}, {0, 0});
    HICON small = MakeIcon({0xFF123456, 0xFF123456, 0xFF123456, 0xFF123456}, {0, 0});
    HWND form = Make("form", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, {200, 100, 500, 300});
    QWindow* w = Desktop("form");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->icon().isNull());
    auto shown = [&] {
        return w->icon().pixmap(QSize(2, 2)).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    SendMessage(form, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    ASSERT_FALSE(w->icon().isNull());
    EXPECT_EQ(shown().pixel(0, 0), 0xFF123456u);
    // The big icon comes first.
    SendMessage(form, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    QImage image = shown();
    EXPECT_EQ(image.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(1, 0), 0xFF00FF00u);
    EXPECT_EQ(image.pixel(0, 1), 0xFF0000FFu);
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0x80);
    // A window shown again keeps it; one without icons shows none.
    ShowWindow(form, SW_HIDE);
    ShowWindow(form, SW_SHOW);
    w = Desktop("form");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(shown().pixel(0, 0), 0xFFFF0000u);
    SendMessage(form, WM_SETICON, ICON_BIG, 0);
    SendMessage(form, WM_SETICON, ICON_SMALL, 0);
    EXPECT_TRUE(w->icon().isNull());
    DestroyIcon(big);
    DestroyIcon(small);
}

TEST(QtPlacement, AFramedWindowPlacedByTheProgramKeepsItsFrameWithinTheWorkArea) {
    const TRect work{0, 40, 1024, 768};
    const TRect frame{4, 22, 4, 4}; // left, top, right, bottom
    struct Case {
        const char* What;
        TRect Client, Placed;
    } cases[] = {
        {"inside: where it asks", {100, 120, 600, 520}, {100, 120, 600, 520}},
        {"frame just inside", {4, 62, 104, 162}, {4, 62, 104, 162}},
        {"caption above the work area", {100, 50, 300, 150}, {100, 62, 300, 162}},
        {"left of it", {-300, 200, 100, 300}, {4, 200, 404, 300}},
        {"past the right and bottom", {900, 700, 1100, 800}, {820, 664, 1020, 764}},
        {"wider and taller: its top-left corner in", {-10, 0, 1100, 900}, {4, 62, 1114, 962}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qtbackend::QtFitToWorkArea(c.Client, frame, work), c.Placed) << c.What;
    EXPECT_EQ(qtbackend::QtFitToWorkArea({-5, -5, 95, 95}, {}, {0, 0, 800, 600}), (TRect{0, 0, 100, 100}));
}

TEST_F(QtDesktopFramesTest, AFramedWindowGoesWhereTheProgramAsksWithinTheWorkArea) {
    TRect work = FScreen->Monitors()[0].Work;
    HWND form = Make("form", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                     {work.Left + 50, work.Top + 60, work.Left + 350, work.Top + 260});
    Make("menu", WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST,
         {work.Left - 30, work.Top - 20, work.Left + 70, work.Top + 80});
    EXPECT_EQ(WindowRect(form), (TRect{work.Left + 50, work.Top + 60, work.Left + 350, work.Top + 260}));
    EXPECT_EQ(Desktop("form")->geometry(), QRect(work.Left + 50, work.Top + 60, 300, 200));
    // Moved out of the work area by the program: the desktop window's frame stays in it, and the window
    // system hears where the window went.
    SetWindowPos(form, nullptr, work.Right - 100, work.Top - 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    QMargins m = Desktop("form")->frameMargins(); // the offscreen platform's frame
    QRect placed(work.Right - m.right() - 300, work.Top + m.top(), 300, 200);
    const TRect fitted{placed.x(), placed.y(), placed.x() + 300, placed.y() + 200};
    EXPECT_TRUE(SettleUntil(
        *FScreen, [&] { return Desktop("form")->geometry() == placed && WindowRect(form) == fitted; }))
        << "the desktop shows " << Desktop("form")->x() << "," << Desktop("form")->y();
    // A menu places itself where it wants.
    EXPECT_EQ(Desktop("menu")->geometry(), QRect(work.Left - 30, work.Top - 20, 100, 100));
}

TEST(QtWindowStates, TheCommandBringsTheWindowIntoTheDesktopsState) {
    struct Case {
        unsigned State;
        bool Iconic, Zoomed;
        UINT Command;
    } cases[] = {
        {Qt::WindowNoState, false, false, 0},
        {Qt::WindowNoState, true, false, SC_RESTORE},
        {Qt::WindowNoState, false, true, SC_RESTORE},
        {Qt::WindowMinimized, false, false, SC_MINIMIZE},
        {Qt::WindowMinimized, true, false, 0},
        {Qt::WindowMinimized | Qt::WindowMaximized, false, true, SC_MINIMIZE},
        {Qt::WindowMaximized, false, false, SC_MAXIMIZE},
        {Qt::WindowMaximized, false, true, 0},
        {Qt::WindowMaximized, true, true, SC_MAXIMIZE},
        {Qt::WindowFullScreen, false, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qtbackend::QtStateCommand(c.State, c.Iconic, c.Zoomed), c.Command)
            << c.State << " " << c.Iconic << c.Zoomed;
}

TEST_F(QtScreenTest, WaitEndsOnWakeFromAnotherThreadAndOnTimeout) {
    std::thread poster([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        FScreen->Wake();
    });
    FScreen->WaitForEvents(INFINITE, "test");
    poster.join();
    auto start = std::chrono::steady_clock::now();
    FScreen->WaitForEvents(20, "test");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(19));
}

TEST_F(QtScreenTest, MonitorsComeFromTheDesktop) {
    auto monitors = FScreen->Monitors();
    ASSERT_FALSE(monitors.empty());
    EXPECT_TRUE(monitors[0].Primary);
    EXPECT_FALSE(monitors[0].Bounds.IsEmpty());
    EXPECT_GE(monitors[0].Work.Left, monitors[0].Bounds.Left);
    EXPECT_LE(monitors[0].Work.Right, monitors[0].Bounds.Right);
}

TEST(QtScreenStart, WithoutADisplayTheErrorNamesXvfbRun) {
    std::string saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("DISPLAY");
    static char name[] = "test_backend_qt";
    char* argv[] = {name, nullptr};
    try {
        qtbackend::QtScreen screen(1, argv);
        ADD_FAILURE() << "a screen opened without a display";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("xvfb-run"), std::string::npos) << e.what();
    }
    if (!saved.empty())
        setenv("DISPLAY", saved.c_str(), 1);
}

TEST(QtKeys, QtKeysMapToVirtualKeys) {
    struct Case {
        int Key;
        unsigned Modifiers;
        int Vk;
    } cases[] = {
        {Qt::Key_A, 0, 'A'},
        {Qt::Key_Z, Qt::ShiftModifier, 'Z'},
        {Qt::Key_7, 0, '7'},
        {Qt::Key_7, Qt::KeypadModifier, VK_NUMPAD0 + 7},
        {Qt::Key_Ampersand, Qt::ShiftModifier, '7'},
        {Qt::Key_F1, 0, VK_F1},
        {Qt::Key_F12, 0, VK_F12},
        {Qt::Key_Enter, Qt::KeypadModifier, VK_RETURN},
        {Qt::Key_Backtab, Qt::ShiftModifier, VK_TAB},
        {Qt::Key_PageDown, 0, VK_NEXT},
        {Qt::Key_Alt, 0, VK_MENU},
        {Qt::Key_Control, 0, VK_CONTROL},
        {Qt::Key_Question, Qt::ShiftModifier, VK_OEM_2},
        {Qt::Key_Minus, 0, VK_OEM_MINUS},
        {Qt::Key_Minus, Qt::KeypadModifier, VK_SUBTRACT},
        {Qt::Key_QuoteDbl, Qt::ShiftModifier, VK_OEM_7},
        {Qt::Key_unknown, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qtbackend::QtKeyToVirtualKey(c.Key, c.Modifiers), c.Vk) << std::hex << c.Key;
}

// A key of the main block is named by the Latin letter its layout types there, else by US punctuation on a
// letter's place, else by its place as a US keyboard names it (X keycodes of the evdev keymap); other keys,
// and a key whose place is not known, by their Qt key.
TEST(QtKeys, MainBlockKeysAreNamedByLetterOrPlace) {
    struct Case {
        int Key;
        unsigned Modifiers;
        unsigned Keycode;
        int Vk;
    } cases[] = {
        {Qt::Key_A, 0, 38, 'A'},                             // US
        {Qt::Key_Z, 0, 29, 'Z'},                             // German Z, where US has Y
        {Qt::Key_Y, Qt::ShiftModifier, 52, 'Y'},             // and its Y
        {Qt::Key_A, 0, 24, 'A'},                             // French A, where US has Q
        {Qt::Key_M, 0, 47, 'M'},                             // French M, where US has the semicolon
        {Qt::Key_Comma, 0, 58, VK_OEM_COMMA},                // French comma, where US has M
        {Qt::Key_Question, Qt::ShiftModifier, 58, VK_OEM_2}, // ... shifted
        {Qt::Key_Comma, 0, 25, VK_OEM_COMMA},                // Dvorak comma, where US has W
        {Qt::Key_Ampersand, 0, 10, '1'},                     // French first level of the digit row
        {Qt::Key_At, Qt::GroupSwitchModifier, 24, 'Q'},      // German AltGr+Q
        {0x1a1, Qt::GroupSwitchModifier, 38, 'A'},           // Polish AltGr+A, a with ogonek
        {0x424, 0, 38, 'A'},                                 // Russian ef
        {0x424, Qt::ControlModifier, 38, 'A'},
        {0x3c3, 0, 39, 'S'},                        // Greek sigma
        {0xdf, 0, 20, VK_OEM_MINUS},                // German sharp s
        {Qt::Key_Dead_Circumflex, 0, 49, VK_OEM_3}, // German dead circumflex
        {Qt::Key_Less, 0, 94, VK_OEM_102},          // the ISO key beside the left Shift
        {Qt::Key_Slash, Qt::KeypadModifier, 106, VK_DIVIDE},
        {Qt::Key_1, Qt::KeypadModifier, 87, VK_NUMPAD0 + 1},
        {Qt::Key_Return, 0, 36, VK_RETURN},
        {Qt::Key_Space, 0, 65, VK_SPACE},
        {Qt::Key_Question, Qt::ShiftModifier, 0, VK_OEM_2}, // no place known: the Qt key
        {0x424, 0, 0, 0},
        {Qt::Key_unknown, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qtbackend::QtKeyEventToVirtualKey(c.Key, c.Modifiers, c.Keycode), c.Vk)
            << std::hex << c.Key << " at " << std::dec << c.Keycode;
}

} // namespace
