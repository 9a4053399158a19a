/*
 * Exercises the emulated input layer of the window manager: mouse input turning into client and
 * non-client messages, hit testing, double clicks, capture, mouse-leave tracking, focus and key
 * translation into characters, hooks, lost key releases, click activation and caption or border
 * dragging. Each test queues synthetic input with QueueMouseInput, QueueKeyInput and their
 * relatives, and nothing is delivered until Pump runs the queue. Assertions then read the
 * per-window message log through Log and LogLines. Handlers lets a test answer chosen messages for
 * one window in place of the default procedure.
 */
#include "UserTestSupport.h"

#include "platform/win/user/Metrics.h"

#include <algorithm>

using namespace usertest;

namespace {

// Queues a move to p before the press and release, so the pointer and the whole click sit at one
// point; it only queues, so a test must call Pump before anything is delivered.
void Click(TPoint p, MouseAction down = MouseAction::LeftDown, MouseAction up = MouseAction::LeftUp) {
    QueueMouseInput(MouseAction::Move, p);
    QueueMouseInput(down, p);
    QueueMouseInput(up, p);
}

// Defaults to a press; a release needs its own call with down set to false.
void Key(int vk, bool down = true) { QueueKeyInput(vk, down); }

} // namespace

TEST_F(UserTest, ClicksBecomeClientAndNonClientMessages) {
    HWND top = Make("top", WS_POPUP | WS_THICKFRAME | WS_VISIBLE, {100, 100, 300, 300});
    Make("child", WS_CHILD | WS_VISIBLE, {10, 10, 60, 60}, top);
    Click({130, 130});
    // x 101 lies inside top's 4-pixel thick frame, so this click hits the left border and goes to
    // top as a non-client message with HTLEFT.
    Click({101, 200});
    Pump();
    std::vector<LogEntry> clicks;
    for (const auto& e : Log())
        if (e.Message == WM_LBUTTONDOWN || e.Message == WM_NCLBUTTONDOWN)
            clicks.push_back(e);
    // Only button-down messages are kept, so exactly one entry per click is expected.
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].Window, "child");
    EXPECT_EQ(clicks[0].Message, WM_LBUTTONDOWN);
    // Client coordinates: screen 130 - (100 + 4 frame + 10) = 16.
    EXPECT_EQ(GET_X_LPARAM(clicks[0].LParam), 16);
    EXPECT_EQ(GET_Y_LPARAM(clicks[0].LParam), 16);
    // The button state in wParam already includes the left button on its own down message.
    EXPECT_EQ(clicks[0].WParam & MK_LBUTTON, MK_LBUTTON);
    EXPECT_EQ(clicks[1].Window, "top");
    EXPECT_EQ(clicks[1].Message, WM_NCLBUTTONDOWN);
    EXPECT_EQ(LRESULT(clicks[1].WParam), HTLEFT);
    EXPECT_EQ(GET_X_LPARAM(clicks[1].LParam), 101); // non-client messages carry screen coordinates
}

TEST_F(UserTest, HitsPassThroughTransparentWindowsAndStopAtDisabledOnes) {
    HWND top = Make("top", WS_POPUP | WS_VISIBLE, {0, 0, 200, 200});
    HWND below = Make("below", WS_CHILD | WS_VISIBLE, {0, 0, 100, 100}, top);
    HWND glass = Make("glass", WS_CHILD | WS_VISIBLE, {0, 0, 100, 100}, top);
    // Puts glass ahead of below in z-order, so the hit test asks glass first and only reaches
    // below because glass answers HTTRANSPARENT.
    BringWindowToTop(glass);
    Handlers()[glass] = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
        if (msg == WM_NCHITTEST) {
            *r = HTTRANSPARENT;
            return true;
        }
        return false;
    };
    EXPECT_EQ(WindowFromPoint({50, 50}), below);
    // A disabled window still takes the hit, so the same point that found below now swallows the
    // click instead of passing it on.
    EnableWindow(below, FALSE);
    Log().clear();
    Click({50, 50});
    Pump();
    // The disabled window takes the hit and eats the click; nothing reaches anybody.
    EXPECT_TRUE(LogLines({WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
    // (150,150) lies outside both children but inside top, and (500,500) lies outside every
    // window, which yields null.
    EXPECT_EQ(WindowFromPoint({150, 150}), top);
    EXPECT_EQ(WindowFromPoint({500, 500}), nullptr);
}

TEST_F(UserTest, DoubleClicksOnlyForClassesThatAskForThem) {
    HWND plain = Make("plain", WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
    // Only dbl is made with LogClassDbl, and the expected log shows it alone receives
    // WM_LBUTTONDBLCLK.
    HWND dbl = Make("dbl", WS_POPUP | WS_VISIBLE, {200, 0, 300, 100}, nullptr, 0, LogClassDbl);
    for (TPoint p : {TPoint{50, 50}, TPoint{250, 50}}) {
        Click(p);
        Click(p);
        // After a double click the pairing starts over, so the third click is a plain down again:
        // down, dblclk, down.
        Click(p); // a third click starts over
    }
    Pump();
    (void)plain;
    (void)dbl;
    EXPECT_EQ(LogLines({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<std::string>{"plain:WM_LBUTTONDOWN", "plain:WM_LBUTTONDOWN", "plain:WM_LBUTTONDOWN",
                                        "dbl:WM_LBUTTONDOWN", "dbl:WM_LBUTTONDBLCLK", "dbl:WM_LBUTTONDOWN"}));
    // Too slow is two single clicks.
    FClock.Advance(GetDoubleClickTime() + SystemTickMs);
    Log().clear();
    Click({250, 50});
    Pump();
    // The gap between these two clicks exceeds the double-click time, so both arrive as plain
    // downs; no move is queued since the pointer is already there.
    FClock.Advance(GetDoubleClickTime() + SystemTickMs);
    QueueMouseInput(MouseAction::LeftDown, {250, 50});
    QueueMouseInput(MouseAction::LeftUp, {250, 50});
    Pump();
    EXPECT_EQ(LogLines({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<std::string>{"dbl:WM_LBUTTONDOWN", "dbl:WM_LBUTTONDOWN"}));
}

TEST_F(UserTest, CaptureGetsTheMouseEverywhereUntilReleased) {
    HWND a = Make("a", WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
    HWND b = Make("b", WS_POPUP | WS_VISIBLE, {200, 0, 300, 100});
    SetCapture(a);
    // (250,50) is over b, yet the captured window a receives the move.
    QueueMouseInput(MouseAction::Move, {250, 50});
    Pump();
    auto moves = LogLines({WM_MOUSEMOVE});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], "a:WM_MOUSEMOVE");
    auto move = std::find_if(Log().begin(), Log().end(), [](const LogEntry& e) { return e.Message == WM_MOUSEMOVE; });
    // a sits at screen origin without a frame, so its client x equals screen x 250, beyond its
    // 100-pixel width.
    EXPECT_EQ(GET_X_LPARAM(move->LParam), 250); // client of a, outside it
    Log().clear();
    // Moving the capture tells the old owner with WM_CAPTURECHANGED, whose lParam names the new
    // owner.
    SetCapture(b);
    EXPECT_EQ(LogLines({WM_CAPTURECHANGED}), (std::vector<std::string>{"a:WM_CAPTURECHANGED"}));
    auto changed = std::find_if(Log().begin(), Log().end(), [](const LogEntry& e) { return e.Message == WM_CAPTURECHANGED; });
    EXPECT_EQ(changed->LParam, reinterpret_cast<LPARAM>(b));
    Log().clear();
    SendMessage(b, WM_CANCELMODE, 0, 0); // the default answer gives the capture up
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(LogLines({WM_CAPTURECHANGED}), (std::vector<std::string>{"b:WM_CAPTURECHANGED"}));
    SetCapture(a);
    // Destroying the window holding the capture releases it.
    DestroyWindow(a);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(UserTest, MouseLeaveIsReportedOnceWhenTracked) {
    HWND a = Make("a", WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
    Make("b", WS_POPUP | WS_VISIBLE, {200, 0, 300, 100});
    // The pointer is moved into a before tracking begins.
    QueueMouseInput(MouseAction::Move, {50, 50});
    Pump();
    TRACKMOUSEEVENT tme;
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = a;
    EXPECT_TRUE(TrackMouseEvent(&tme));
    QueueMouseInput(MouseAction::Move, {60, 60});
    Pump();
    // A move that stays inside a reports no leave.
    EXPECT_TRUE(LogLines({WM_MOUSELEAVE}).empty());
    QueueMouseInput(MouseAction::Move, {250, 50});
    Pump();
    // A second move outside a still yields a single WM_MOUSELEAVE, so tracking ends once the leave
    // is reported.
    QueueMouseInput(MouseAction::Move, {260, 50});
    Pump();
    EXPECT_EQ(LogLines({WM_MOUSELEAVE}), (std::vector<std::string>{"a:WM_MOUSELEAVE"}));
}

// A mouse that goes over no window of this program (another program's, the desktop) has left too.
TEST_F(UserTest, MouseLeaveIsReportedWhenTheMouseGoesOverNoWindow) {
    HWND a = Make("a", WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
    QueueMouseInput(MouseAction::Move, {50, 50});
    Pump();
    TRACKMOUSEEVENT tme;
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = a;
    EXPECT_TRUE(TrackMouseEvent(&tme));
    // (500,400) lies over no window of the test.
    QueueMouseInput(MouseAction::Move, {500, 400});
    Pump();
    EXPECT_EQ(LogLines({WM_MOUSELEAVE}), (std::vector<std::string>{"a:WM_MOUSELEAVE"}));
}

TEST_F(UserTest, KeysGoToTheFocusAndTranslateIntoCharacters) {
    HWND top = Make("top", WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
    HWND edit = Make("edit", WS_CHILD | WS_VISIBLE, {0, 0, 50, 20}, top);
    SetFocus(edit);
    Log().clear();
    Key(VK_SHIFT);
    Key('A');
    Key('A', false);
    Key(VK_SHIFT, false);
    Key('B');
    Key('B', false);
    // With Alt held, the following keys arrive as WM_SYSKEYDOWN and their characters as
    // WM_SYSCHAR.
    Key(VK_MENU);
    Key('F');
    Key('F', false);
    Key(VK_MENU, false);
    Pump();
    std::vector<std::string> chars;
    for (const auto& e : Log())
        if (e.Message == WM_CHAR || e.Message == WM_SYSCHAR)
            chars.push_back(e.Window + (e.Message == WM_CHAR ? ":char " : ":syschar ") + char(e.WParam));
    EXPECT_EQ(chars, (std::vector<std::string>{"edit:char A", "edit:char b", "edit:syschar f"}));
    auto sysKeys = LogLines({WM_SYSKEYDOWN});
    EXPECT_EQ(sysKeys.size(), 2u); // Alt itself and Alt+F
    // The key state follows the messages taken from the queue.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    Key(VK_CONTROL);
    // The async state changes when input is queued, while GetKeyState changes only once Pump takes
    // the message.
    EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    Pump();
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
}

TEST_F(UserTest, HooksSeeAndSwallowKeysAndClicks) {
    HWND top = Make("top", WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
    SetFocus(top);
    // The hooks are captureless lambdas converted to function pointers, so they reach the log and
    // hook handles through statics.
    static std::vector<std::string> seen;
    seen.clear();
    static HHOOK keyHook, mouseHook;
    keyHook = SetWindowsHookEx(WH_KEYBOARD, [](int code, WPARAM vk, LPARAM data) -> LRESULT {
        // Only presses are queued here, so every entry is expected to read down.
        seen.push_back(std::string("key ") + char(vk) + ((data & KF_UP_BIT) ? " up" : " down"));
        if (vk == 'X')
            return 1; // swallowed
        return CallNextHookEx(keyHook, code, vk, data);
    }, nullptr, GetCurrentThreadId());
    mouseHook = SetWindowsHookEx(WH_MOUSE, [](int code, WPARAM msg, LPARAM data) -> LRESULT {
        auto* mh = reinterpret_cast<MOUSEHOOKSTRUCT*>(data);
        if (msg == WM_LBUTTONDOWN) {
            // The hit code 1 is HTCLIENT; swallowing only the down lets the matching WM_LBUTTONUP
            // still reach top.
            seen.push_back("click at " + std::to_string(mh->pt.X) + " hit " + std::to_string(mh->wHitTestCode));
            return 1;
        }
        return CallNextHookEx(mouseHook, code, msg, data);
    }, nullptr, GetCurrentThreadId());
    Key('X');
    Key('Y');
    Click({10, 10});
    Pump();
    // Unhooking before the assertions keeps a failed check from leaving the hooks installed for
    // later tests.
    UnhookWindowsHookEx(keyHook);
    UnhookWindowsHookEx(mouseHook);
    EXPECT_EQ(seen, (std::vector<std::string>{"key X down", "key Y down", "click at 10 hit 1"}));
    EXPECT_EQ(LogLines({WM_KEYDOWN, WM_LBUTTONDOWN, WM_LBUTTONUP}),
              (std::vector<std::string>{"top:WM_KEYDOWN", "top:WM_LBUTTONUP"}));
}

// The keys of a layout other than US: each key comes with the character the layout types (0 leaves it to
// the built-in US layout, NoCharacter says it types none). AltGr is Ctrl and Alt together, its keys plain
// keys whose characters are ordinary characters; Alt alone still makes system keys and characters; Ctrl alone
// types the control character of the key's place, never the layout's letter; a dead key types nothing, and
// the character composed from it comes on its own, in turn with the keys, to the focus.
TEST_F(UserTest, KeysTypeTheLayoutsCharacters) {
    HWND top = Make("top", WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
    HWND edit = Make("edit", WS_CHILD | WS_VISIBLE, {0, 0, 50, 20}, top);
    SetFocus(edit);
    Log().clear();
    // The character travels with the press only; the release carries none.
    auto press = [](int vk, uint32_t ch) {
        QueueKeyInput(vk, true, ch);
        QueueKeyInput(vk, false);
    };
    // AltGr+Q on a German keyboard: @.
    QueueKeyInput(VK_LCONTROL, true, NoCharacter);
    QueueKeyInput(VK_RMENU, true, NoCharacter);
    press('Q', '@');
    QueueKeyInput(VK_RMENU, false);
    QueueKeyInput(VK_LCONTROL, false);
    // Alt+F under Russian: a system key and character, as under US.
    QueueKeyInput(VK_MENU, true, NoCharacter);
    // Alt alone turns F into system messages, and the layout's character 0x430 arrives as
    // WM_SYSCHAR 1072.
    press('F', 0x430);
    QueueKeyInput(VK_MENU, false);
    // Ctrl+A and Ctrl+1 under Russian; a dead key; the character composed from it and the next key.
    QueueKeyInput(VK_CONTROL, true, NoCharacter);
    // Ctrl+A types control character 1 from the key's place, not the layout's 0x444; Ctrl+1 types
    // no character at all.
    press('A', 0x444);
    press('1', '1');
    QueueKeyInput(VK_CONTROL, false);
    // VK_OEM_3 is 192 and types nothing; the composed 0xEA follows its release as WM_CHAR 234, in
    // queue order before the space.
    press(VK_OEM_3, NoCharacter);
    QueueCharInput(0xEA);
    press(VK_SPACE, ' ');
    Pump();
    std::vector<std::string> heard;
    for (const auto& e : Log())
        if (e.Window == "edit" && e.Message >= WM_KEYFIRST && e.Message <= WM_KEYLAST)
            heard.push_back(
                std::string(MessageName(e.Message)) + " " + std::to_string(e.WParam) +
                ((e.Message == WM_KEYDOWN || e.Message == WM_KEYUP) && (e.LParam & KF_EXTENDED_BIT)
                     ? " extended"
                     : ""));
    const std::string ctrl = std::to_string(VK_CONTROL), alt = std::to_string(VK_MENU);
    EXPECT_EQ(heard, (std::vector<std::string>{"WM_KEYDOWN " + ctrl, "WM_KEYDOWN " + alt + " extended",
                                               "WM_KEYDOWN 81",      "WM_CHAR 64",
                                               "WM_KEYUP 81",        "WM_KEYUP " + alt + " extended",
                                               "WM_KEYUP " + ctrl,   "WM_SYSKEYDOWN " + alt,
                                               "WM_SYSKEYDOWN 70",   "WM_SYSCHAR 1072",
                                               "WM_SYSKEYUP 70",     "WM_SYSKEYUP " + alt,
                                               "WM_KEYDOWN " + ctrl, "WM_KEYDOWN 65",
                                               "WM_CHAR 1",          "WM_KEYUP 65",
                                               "WM_KEYDOWN 49",      "WM_KEYUP 49",
                                               "WM_KEYUP " + ctrl,   "WM_KEYDOWN 192",
                                               "WM_KEYUP 192",       "WM_CHAR 234",
                                               "WM_KEYDOWN 32",      "WM_CHAR 32",
                                               "WM_KEYUP 32"}));
    // Each generic and sided modifier is expected to be up after its release has been pumped.
    for (int vk : {VK_CONTROL, VK_LCONTROL, VK_MENU, VK_RMENU})
        EXPECT_GE(GetKeyState(vk), 0) << vk;

    // A generic modifier released releases its left and right keys.
    QueueKeyInput(VK_LCONTROL, true, NoCharacter);
    // Releasing generic Ctrl as a lost key also clears left Ctrl, at once in the async state and
    // in GetKeyState after Pump.
    QueueLostKey(VK_CONTROL, false);
    EXPECT_GE(GetAsyncKeyState(VK_LCONTROL), 0);
    Pump();
    EXPECT_GE(GetKeyState(VK_LCONTROL), 0);
}

// A key released while another program had the keyboard goes up in the key state, in turn with the input
// before it, and nothing hears of it: no hook, no message, and the next key is no Alt+key.
TEST_F(UserTest, LostReleasesChangeTheKeyStateUnheard) {
    HWND top = Make("top", WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
    SetFocus(top);
    static std::vector<std::string> seen;
    seen.clear();
    static HHOOK keyHook;
    keyHook = SetWindowsHookEx(WH_KEYBOARD, [](int code, WPARAM vk, LPARAM data) -> LRESULT {
        seen.push_back(std::to_string(vk) + ((data & KF_UP_BIT) ? " up" : " down"));
        return CallNextHookEx(keyHook, code, vk, data);
    }, nullptr, GetCurrentThreadId());
    Key(VK_MENU);
    // The lost release drops Alt without any hook call or message, so the following Down arrives
    // as WM_KEYDOWN rather than a system key.
    QueueLostKey(VK_MENU, false);
    EXPECT_GE(GetAsyncKeyState(VK_MENU), 0);
    Key(VK_DOWN);
    Pump();
    UnhookWindowsHookEx(keyHook);
    EXPECT_GE(GetKeyState(VK_MENU), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{std::to_string(VK_MENU) + " down", std::to_string(VK_DOWN) + " down"}));
    EXPECT_EQ(LogLines({WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP}),
              (std::vector<std::string>{"top:WM_SYSKEYDOWN", "top:WM_KEYDOWN"}));
}

TEST_F(UserTest, ClickActivatesUnlessTheWindowSaysNo) {
    HWND a = Make("a", WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
    HWND b = Make("b", WS_POPUP | WS_VISIBLE, {200, 0, 300, 100});
    // b was made last, so it is active before any click.
    EXPECT_EQ(GetActiveWindow(), b);
    Click({50, 50});
    Pump();
    EXPECT_EQ(GetActiveWindow(), a);
    // Answering MA_NOACTIVATE keeps a active while b still receives the click.
    Handlers()[b] = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
        if (msg == WM_MOUSEACTIVATE) {
            *r = MA_NOACTIVATE;
            return true;
        }
        return false;
    };
    Log().clear();
    Click({250, 50});
    Pump();
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(LogLines({WM_LBUTTONDOWN}), (std::vector<std::string>{"b:WM_LBUTTONDOWN"}));
}

TEST_F(UserTest, CaptionsMoveAndBordersSizeTheWindowUntilReleased) {
    HWND w = Make("w", WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_VISIBLE, {100, 100, 400, 300});
    auto drag = [](TPoint from, TPoint to) {
        QueueMouseInput(MouseAction::Move, from);
        QueueMouseInput(MouseAction::LeftDown, from);
        QueueMouseInput(MouseAction::Move, to);
        QueueMouseInput(MouseAction::LeftUp, to);
    };
    // Dragging the caption by (30,20) moves the window from {100,100,400,300} to
    // {130,120,430,320}.
    drag({200, 110}, {230, 130}); // the caption
    Pump();
    TRect r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r, (TRect{130, 120, 430, 320}));
    // (429,319) is inside the bottom-right corner; dragging by (50,20) moves only right and
    // bottom, to 480 and 340.
    drag({429, 319}, {479, 339}); // the bottom-right corner
    Pump();
    GetWindowRect(w, &r);
    EXPECT_EQ(r, (TRect{130, 120, 480, 340}));
    // Dragging the left border to x 700 keeps the right edge at 480 and stops the width at
    // SM_CXMINTRACK.
    drag({131, 200}, {700, 200}); // the left border, past the minimum width
    Pump();
    GetWindowRect(w, &r);
    EXPECT_EQ(r.Right, 480);
    EXPECT_EQ(r.Width(), GetSystemMetrics(SM_CXMINTRACK));
}
