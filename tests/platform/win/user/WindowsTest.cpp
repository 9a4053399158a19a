/*
 * Tests of window behaviour on one thread, all built on the UserTest fixture. Windows come from
 * Make with LoggingProc, so their messages land in the shared log and are compared by name through
 * LogLines, while per-window Handlers change chosen answers. A few tests register classes of their
 * own whose captureless procedures write to statics. Others install a screen backend to fix the
 * monitor and work area, and put the previous one back at the end.
 */
#include "UserTestSupport.h"

#include "platform/win/user/Backend.h"
#include "platform/win/user/Menus.h"
#include "platform/win/user/Metrics.h"

#include <cstring>
#include <set>

using namespace usertest;

namespace {

// Turns a brace list of literals into the vector of strings that LogLines returns, so the two
// compare directly with EXPECT_EQ.
std::vector<std::string> Lines(std::initializer_list<const char*> items) { return {items.begin(), items.end()}; }

} // namespace

TEST_F(UserTest, CreationShowingAndDestructionHappenInOrder) {
    HWND top = Make("top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {10, 10, 310, 210});
    ASSERT_TRUE(IsWindow(top));
    // Only the listed kinds are kept, in arrival order: WM_SIZE and WM_MOVE follow WM_CREATE, and
    // showing comes before the application, frame and window activation and the focus.
    EXPECT_EQ(LogLines({WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_ACTIVATEAPP, WM_NCACTIVATE,
                        WM_ACTIVATE, WM_SETFOCUS}),
              Lines({"top:WM_NCCREATE", "top:WM_CREATE", "top:WM_SIZE", "top:WM_MOVE", "top:WM_SHOWWINDOW",
                     "top:WM_ACTIVATEAPP", "top:WM_NCACTIVATE", "top:WM_ACTIVATE", "top:WM_SETFOCUS"}));
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(GetFocus(), top);

    HWND child = Make("child", WS_CHILD | WS_VISIBLE, {5, 5, 50, 50}, top);
    HWND grandchild = Make("grandchild", WS_CHILD | WS_VISIBLE, {1, 1, 10, 10}, child);
    // The focus sits two levels below top, so destroying top must first take it away from
    // grandchild.
    SetFocus(grandchild);
    Log().clear();
    DestroyWindow(top);
    // WM_DESTROY runs from the parent down, WM_NCDESTROY from the children up; the focus goes first.
    EXPECT_EQ(LogLines({WM_KILLFOCUS, WM_DESTROY, WM_NCDESTROY}),
              Lines({"grandchild:WM_KILLFOCUS", "top:WM_DESTROY", "child:WM_DESTROY", "grandchild:WM_DESTROY",
                     "grandchild:WM_NCDESTROY", "child:WM_NCDESTROY", "top:WM_NCDESTROY"}));
    EXPECT_FALSE(IsWindow(top));
    // Destroying top also destroys every descendant, and with the focused window gone no window
    // keeps the focus or the activation.
    EXPECT_FALSE(IsWindow(grandchild));
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

// A top-level window is asked its least and largest sizes before it hears of its creation; a child is not.
TEST_F(UserTest, ATopLevelWindowIsAskedItsSizesFirst) {
    // Static because the procedure below is a captureless lambda, which converts to a plain
    // function pointer and can reach only statics.
    static std::vector<UINT> seen;
    WNDCLASSEX wc;
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_GETMINMAXINFO || m == WM_NCCREATE)
            seen.push_back(m);
        return DefWindowProc(h, m, w, l);
    };
    wc.lpszClassName = "LoomwickTestSizesFirst";
    RegisterClassEx(wc);
    seen.clear();
    HWND top = CreateWindowEx(0, wc.lpszClassName.c_str(), "top", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200,
                              nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(IsWindow(top));
    EXPECT_EQ(seen, (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE}));
    seen.clear();
    HWND child = CreateWindowEx(0, wc.lpszClassName.c_str(), "child", WS_CHILD, 0, 0, 10, 10, top, nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(IsWindow(child));
    EXPECT_EQ(seen, (std::vector<UINT>{WM_NCCREATE}));
}

TEST_F(UserTest, CreateFailsCleanlyWhenTheWindowRefuses) {
    PendingName() = "refuser";
    HWND refused = nullptr;
    Handlers()[nullptr] = nullptr;
    // A WM_CREATE answer of -1 destroys the window and CreateWindowEx returns no handle.
    static HWND created;
    // Reset on every run because the static outlives the test; the captureless procedure records
    // here the handle it saw in WM_CREATE.
    created = nullptr;
    WNDCLASSEX wc;
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_CREATE) {
            created = h;
            return -1;
        }
        return DefWindowProc(h, m, w, l);
    };
    wc.lpszClassName = "LoomwickTestRefuser";
    RegisterClassEx(wc);
    refused = CreateWindowEx(0, "LoomwickTestRefuser", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(refused, nullptr);
    // A non-null created proves WM_CREATE ran on a real handle, and IsWindow then shows that the
    // -1 answer freed it.
    EXPECT_NE(created, nullptr);
    EXPECT_FALSE(IsWindow(created));
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(UserTest, ActivationAndFocusMoveBetweenWindows) {
    HWND a = Make("a", WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
    HWND aChild = Make("aChild", WS_CHILD | WS_VISIBLE, {10, 10, 50, 50}, a);
    HWND b = Make("b", WS_POPUP | WS_VISIBLE, {200, 0, 300, 100});
    // b was made last, so showing it took the activation from a.
    EXPECT_EQ(GetActiveWindow(), b);
    Log().clear();
    // Focusing a child of an inactive window activates that window first.
    SetFocus(aChild);
    // b gives up its activation and focus before a is activated; a takes the focus on activation
    // and then passes it to aChild, so a logs both WM_SETFOCUS and WM_KILLFOCUS.
    EXPECT_EQ(LogLines({WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS}),
              Lines({"b:WM_NCACTIVATE", "b:WM_ACTIVATE", "b:WM_KILLFOCUS", "a:WM_NCACTIVATE", "a:WM_ACTIVATE",
                     "a:WM_SETFOCUS", "a:WM_KILLFOCUS", "aChild:WM_SETFOCUS"}));
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), aChild);
    // Disabling the focused window's parent takes the focus away; a disabled window cannot take it.
    EnableWindow(aChild, FALSE);
    // aChild, the focused window, is the one disabled here: the focus falls back to its parent a,
    // and SetFocus on the disabled aChild returns nullptr and moves nothing.
    EXPECT_EQ(GetFocus(), a);
    EXPECT_EQ(SetFocus(aChild), nullptr);
    EXPECT_EQ(GetFocus(), a);
    // Hiding the active window hands the activation on.
    ShowWindow(a, SW_HIDE);
    // With a hidden, b, the remaining visible top-level window, becomes active, and aChild counts
    // as invisible because its parent is.
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_FALSE(IsWindowVisible(aChild));
}

TEST_F(UserTest, ZOrderKeepsTopmostWindowsAndOwnedWindowsAbove) {
    HWND owner = Make("owner", WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
    HWND owned = Make("owned", WS_POPUP | WS_VISIBLE, {10, 10, 50, 50}, owner);
    HWND topmost = Make("topmost", WS_POPUP | WS_VISIBLE, {0, 0, 10, 10}, nullptr, WS_EX_TOPMOST);
    HWND other = Make("other", WS_POPUP | WS_VISIBLE, {0, 0, 10, 10});
    // A WS_EX_TOPMOST window sits above every other top-level window, even one made after it;
    // other, the newest of the rest, comes right below it.
    EXPECT_EQ(GetTopWindow(nullptr), topmost);
    EXPECT_EQ(GetWindow(topmost, GW_HWNDNEXT), other);
    BringWindowToTop(owner);
    // Bringing owner up lifts its owned window too and keeps owned directly above owner, both
    // still below the topmost window.
    EXPECT_EQ(GetWindow(topmost, GW_HWNDNEXT), owned);
    EXPECT_EQ(GetWindow(owned, GW_HWNDNEXT), owner);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
    EXPECT_EQ(GetParent(owned), owner); // a popup's parent is its owner
    SetWindowPos(topmost, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // HWND_NOTOPMOST clears WS_EX_TOPMOST from the extended style even with SWP_NOMOVE and
    // SWP_NOSIZE given.
    EXPECT_FALSE(GetWindowLong(topmost, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // Destroying the owner takes the owned window with it.
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(owned));
}

TEST_F(UserTest, GeometryAndNonClientArea) {
    HWND top = Make("top", WS_POPUP | WS_BORDER | WS_THICKFRAME | WS_VISIBLE, {100, 50, 300, 250});
    TRect wr, cr;
    GetWindowRect(top, &wr);
    GetClientRect(top, &cr);
    // The window rectangle is the 200 by 200 given to Make; the client is 200 - 2 * 4 = 192 on
    // each axis.
    EXPECT_EQ(wr, (TRect{100, 50, 300, 250}));
    EXPECT_EQ(cr, (TRect{0, 0, 192, 192})); // a 4-pixel sizing frame on each side
    HWND child = Make("child", WS_CHILD | WS_VISIBLE, {10, 20, 60, 70}, top, WS_EX_CLIENTEDGE);
    TPoint p{0, 0};
    ClientToScreen(child, &p);
    // 116 = top's left 100 + its 4-pixel frame + the child's x of 10 + the 2-pixel
    // WS_EX_CLIENTEDGE; 76 follows the same way from 50 and 20.
    EXPECT_EQ(p, (TPoint{100 + 4 + 10 + 2, 50 + 4 + 20 + 2}));
    MapWindowPoints(child, top, &p, 1);
    // p already holds screen coordinates, so mapping it as if it were in the child's client
    // coordinates into top's client adds the child's client offset once more: 10 + 2 = 12 and 20 +
    // 2 = 22.
    EXPECT_EQ(p, (TPoint{100 + 4 + 10 + 2 + 12, 50 + 4 + 20 + 2 + 22}));

    // Hit testing through the frame: corners, edges and the client.
    struct Case {
        TPoint Screen;
        LRESULT Hit;
    } cases[] = {{{101, 51}, HTTOPLEFT},   {{298, 248}, HTBOTTOMRIGHT}, {{200, 51}, HTTOP},
                 {{101, 150}, HTLEFT},     {{200, 150}, HTCLIENT},      {{99, 150}, HTNOWHERE}};
    // The points are screen coordinates: those one or two pixels inside the window's edges land in
    // the frame's corners and sides, (200, 150) in the client, and (99, 150), one pixel left of
    // the window, on nothing.
    for (const Case& c : cases)
        EXPECT_EQ(SendMessage(top, WM_NCHITTEST, 0, MAKELPARAM(c.Screen.X, c.Screen.Y)), c.Hit)
            << c.Screen.X << "," << c.Screen.Y;

    // Resizing to 400 by 300 leaves 392 by 292 for the client after the 4-pixel frame on each
    // side.
    SetWindowPos(top, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(top, &cr);
    EXPECT_EQ(cr, (TRect{0, 0, 392, 292}));
    EXPECT_EQ(LogLines({WM_SIZE}).back(), "top:WM_SIZE");
}

TEST_F(UserTest, ParentsAndRelations) {
    HWND a = Make("a", WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
    HWND b = Make("b", WS_POPUP | WS_VISIBLE, {200, 200, 300, 300});
    HWND c = Make("c", WS_CHILD | WS_VISIBLE, {10, 10, 20, 20}, a);
    EXPECT_TRUE(IsChild(a, c));
    TRect before;
    GetWindowRect(c, &before);
    SetParent(c, b);
    EXPECT_TRUE(IsChild(b, c));
    EXPECT_FALSE(IsChild(a, c));
    TRect after;
    GetWindowRect(c, &after);
    EXPECT_EQ(before, after); // it keeps its place on the screen
    EXPECT_EQ(SetParent(b, c), nullptr); // no cycles
    SetParent(c, nullptr);
    // Made top-level again, c is its own root.
    EXPECT_EQ(GetAncestor(c, GA_ROOT), c);
    EXPECT_EQ(GetClassNameString(c), LogClass);
    SetWindowText(c, "hello");
    EXPECT_EQ(GetWindowTextString(c), "hello");
    SetProp(c, "Slot", reinterpret_cast<HANDLE>(c));
    // Property names compare without regard to the case of letters, so "slot" and "SLOT" both
    // reach the entry set as "Slot".
    EXPECT_EQ(GetProp(c, "slot"), reinterpret_cast<HANDLE>(c));
    EXPECT_EQ(RemoveProp(c, "SLOT"), reinterpret_cast<HANDLE>(c));
    EXPECT_EQ(GetProp(c, "Slot"), nullptr);
    // Names differ where only a letter's case may not: '[' and '{' are one bit apart as 'A' and 'a' are.
    SetProp(c, "Slot[", reinterpret_cast<HANDLE>(b));
    SetProp(c, "SLOT@", reinterpret_cast<HANDLE>(c));
    EXPECT_EQ(GetProp(c, "slot{"), nullptr);
    EXPECT_EQ(GetProp(c, "slot`"), nullptr);
    EXPECT_EQ(GetProp(c, "sLoT["), reinterpret_cast<HANDLE>(b));
    EXPECT_EQ(GetProp(c, "slot@"), reinterpret_cast<HANDLE>(c));
    // The plain "slot" entry was removed above, and neither of the names with a trailing sign
    // matches it.
    EXPECT_EQ(GetProp(c, "slot"), nullptr);
    // A name that differs from "Slot[" only in a letter's case reaches that same entry, which
    // takes the new value c; no second entry is added, as the failed GetProp after the removal
    // shows.
    SetProp(c, "slot[", reinterpret_cast<HANDLE>(c)); // the same property, given again
    EXPECT_EQ(RemoveProp(c, "Slot["), reinterpret_cast<HANDLE>(c));
    EXPECT_EQ(GetProp(c, "Slot["), nullptr);
    EXPECT_EQ(GetProp(c, "Slot@"), reinterpret_cast<HANDLE>(c));
}

TEST_F(UserTest, NonClientMetricsGiveTheClassicFonts) {
    NONCLIENTMETRICS ncm;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0));
    EXPECT_STREQ(ncm.lfMenuFont.lfFaceName, "Tahoma");
    EXPECT_EQ(ncm.lfMenuFont.lfHeight, -11);
    EXPECT_EQ(ncm.lfCaptionFont.lfWeight, 700);
    // The scroll width in the record agrees with the metric of the same name.
    EXPECT_EQ(ncm.iScrollWidth, GetSystemMetrics(SM_CXVSCROLL));
    ncm.cbSize = 100; // a record of another size is refused
    EXPECT_FALSE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 100, &ncm, 0));
    UINT lines = 0;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    // Three lines per wheel notch is the default answer.
    EXPECT_EQ(lines, 3u);
    SetSystemParameterOverride(SPI_GETMENUANIMATION, 0);
    BOOL animate = TRUE;
    // The override of 0 reads back as FALSE in the BOOL being filled.
    SystemParametersInfo(SPI_GETMENUANIMATION, 0, &animate, 0);
    EXPECT_FALSE(animate);
    SetSystemMetricOverride(SM_CXVSCROLL, 20);
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 20);
    // The reset drops the override set above, bringing back the classic 16.
    ResetSystemMetricOverrides();
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 16);
}

TEST_F(UserTest, SetNonClientMetricsAreReadBackAndAnnouncedToTopLevelWindows) {
    HWND top = Make("top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 300, 200});
    Make("child", WS_CHILD | WS_VISIBLE, {5, 5, 50, 50}, top);
    Make("popup", WS_POPUP | WS_VISIBLE, {400, 0, 500, 100});
    NONCLIENTMETRICS classic;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof classic, &classic, 0));
    NONCLIENTMETRICS set = classic;
    set.lfMenuFont.lfHeight = -16;
    std::strncpy(set.lfMenuFont.lfFaceName, "Verdana", LF_FACESIZE - 1);
    set.iScrollWidth = 21;
    set.iMenuHeight = 24;
    Log().clear();
    // Without SPIF_SENDCHANGE the change is silent.
    ASSERT_TRUE(SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof set, &set, SPIF_UPDATEINIFILE));
    EXPECT_TRUE(LogLines({WM_SETTINGCHANGE}).empty());
    NONCLIENTMETRICS read;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof read, &read, 0));
    EXPECT_STREQ(read.lfMenuFont.lfFaceName, "Verdana");
    EXPECT_EQ(read.lfMenuFont.lfHeight, -16);
    EXPECT_EQ(read.lfCaptionFont.lfWeight, 700);
    // The accepted record drives the metrics: its scroll width 21 and menu height 24 read back
    // through GetSystemMetrics, while the untouched scroll height keeps its classic value.
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 21);
    EXPECT_EQ(GetSystemMetrics(SM_CYMENUSIZE), 24);
    EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), classic.iScrollHeight);
    // With it every top-level window hears of it, children do not.
    ASSERT_TRUE(SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof set, &set, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE));
    // Only WM_SETTINGCHANGE entries are gathered, by window name, and each must name the changed
    // setting in wParam.
    std::set<std::string> told;
    for (const LogEntry& e : Log())
        if (e.Message == WM_SETTINGCHANGE) {
            told.insert(e.Window);
            EXPECT_EQ(e.WParam, WPARAM(SPI_SETNONCLIENTMETRICS));
        }
    EXPECT_EQ(told, (std::set<std::string>{"top", "popup"}));
    // A record of another size, or one with a size of nothing, is refused and changes nothing.
    NONCLIENTMETRICS bad = set;
    bad.cbSize = 100;
    // The 100-byte record fails, and so do a zero scroll width and a null record, so the metric
    // still shows 21 from the last accepted record.
    EXPECT_FALSE(SystemParametersInfo(SPI_SETNONCLIENTMETRICS, 100, &bad, 0));
    bad = set;
    bad.iScrollWidth = 0;
    EXPECT_FALSE(SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof bad, &bad, 0));
    EXPECT_FALSE(SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof bad, nullptr, 0));
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 21);
    // Setting the classic record back restores the classic answers; so does the reset of the overrides.
    ASSERT_TRUE(SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof classic, &classic, 0));
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 16);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
    // The new record is applied once more so that the following reset has something to undo.
    SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof set, &set, 0);
    ResetSystemMetricOverrides();
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof read, &read, 0));
    EXPECT_STREQ(read.lfMenuFont.lfFaceName, "Tahoma");
    EXPECT_EQ(GetSystemMetrics(SM_CYMENUSIZE), 18);
}

TEST_F(UserTest, WindowRegionsShapeHitTesting) {
    HWND below = Make("below", WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
    HWND round = Make("round", WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}, nullptr, WS_EX_TOPMOST);
    // The ellipse fills the 100 by 100 window, so the window's corners fall outside its region.
    SetWindowRgn(round, CreateEllipticRgn(0, 0, 100, 100), TRUE);
    EXPECT_EQ(WindowFromPoint({50, 50}), round);
    EXPECT_EQ(WindowFromPoint({2, 2}), below); // the corner lies outside the ellipse
    // GetWindowRgn fills a region the caller already made, so an empty rectangle region is created
    // first and deleted afterwards.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetWindowRgn(round, copy), ERROR);
    EXPECT_TRUE(PtInRegion(copy, 50, 50));
    DeleteObject(copy);
}

TEST_F(UserTest, TheSystemMenuFollowsTheWindowsStateAndStyles) {
    HWND w = Make("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 300, 200});
    HMENU menu = GetSystemMenu(w, FALSE);
    ASSERT_NE(menu, nullptr);
    // Seven items: position 5 is a separator and position 6 is Close, which is also the default
    // item.
    EXPECT_EQ(GetMenuItemCount(menu), 7);
    // A window that is neither minimized nor maximized has nothing to restore, so Restore is
    // grayed while Minimize is not.
    EXPECT_TRUE(GetMenuState(menu, UINT(SC_RESTORE), MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(menu, UINT(SC_MINIMIZE), MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), UINT(SC_CLOSE));
    char text[64];
    MENUITEMINFOA info;
    info.fMask = MIIM_ID | MIIM_TYPE | MIIM_STATE;
    info.dwTypeData = text;
    info.cch = sizeof text;
    ASSERT_TRUE(GetMenuItemInfoA(menu, 6, TRUE, &info));
    EXPECT_EQ(info.wID, UINT(SC_CLOSE));
    EXPECT_EQ(info.fType, MFT_BITMAP); // its text comes from GetMenuStringA
    // 13 is the length of "&Close\tAlt+F4": 6 for "&Close", 1 for the tab and 6 for "Alt+F4", with
    // the terminating null not counted.
    EXPECT_EQ(GetMenuStringA(menu, 6, text, sizeof text, MF_BYPOSITION), 13);
    EXPECT_STREQ(text, "&Close\tAlt+F4");
    EXPECT_EQ(GetMenuState(menu, 5, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
    // A position past the last item reads as UINT(-1).
    EXPECT_EQ(GetMenuState(menu, 99, MF_BYPOSITION), UINT(-1));
    ShowWindow(w, SW_MAXIMIZE);
    // GetSystemMenu with TRUE resets the window's menu, and the next call with FALSE returns one
    // whose item states match the maximized window.
    GetSystemMenu(w, TRUE);
    menu = GetSystemMenu(w, FALSE);
    EXPECT_FALSE(GetMenuState(menu, UINT(SC_RESTORE), MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(menu, UINT(SC_MAXIMIZE), MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(UserTest, ADestroyedWindowsHandleNamesNoWindowEvenAfterNewWindowsTakeItsPlace) {
    HWND old = Make("old", WS_POPUP | WS_VISIBLE, {0, 0, 50, 50});
    ASSERT_TRUE(DestroyWindow(old));
    // Enough new windows to take every freed place the old one could have left.
    std::vector<HWND> fresh;
    // Each new window is destroyed at once, so every round may reuse whatever the round before
    // freed; in none of the 64 rounds may the old handle come back.
    for (int i = 0; i < 64; ++i) {
        fresh.push_back(Make("new" + std::to_string(i), WS_POPUP, {0, 0, 10, 10}));
        ASSERT_NE(fresh.back(), old);
        DestroyWindow(fresh.back());
    }
    HWND now = Make("now", WS_POPUP | WS_VISIBLE, {0, 0, 50, 50});
    ASSERT_TRUE(IsWindow(now));
    EXPECT_NE(now, old);
    for (HWND w : fresh)
        EXPECT_FALSE(IsWindow(w));
    Log().clear();
    // Every call through the old handle fails and reaches no window.
    TRect r;
    // Each call below goes through the old handle; the log check at the end shows that none of
    // them reached now or any other window.
    EXPECT_FALSE(IsWindow(old));
    EXPECT_EQ(GetParent(old), nullptr);
    EXPECT_FALSE(GetWindowRect(old, &r));
    EXPECT_FALSE(SetWindowText(old, "stale"));
    EXPECT_EQ(GetWindowTextString(old), "");
    EXPECT_EQ(SendMessage(old, WM_USER, 1, 2), 0);
    EXPECT_FALSE(PostMessage(old, WM_USER, 1, 2));
    EXPECT_FALSE(InvalidateRect(old, nullptr, TRUE));
    EXPECT_EQ(SetTimer(old, 1, 100, nullptr), 0u);
    EXPECT_FALSE(ShowWindow(old, SW_HIDE));
    EXPECT_FALSE(DestroyWindow(old));
    EXPECT_TRUE(IsWindowVisible(now));
    EXPECT_EQ(GetWindowTextString(now), "now");
    EXPECT_TRUE(LogLines({WM_USER, WM_SETTEXT, WM_SHOWWINDOW}).empty());
}

TEST_F(UserTest, AMessageForADestroyedWindowIsDroppedInsteadOfReachingItsSuccessor) {
    HWND old = Make("old", WS_POPUP, {0, 0, 10, 10});
    ASSERT_TRUE(PostMessage(old, WM_USER + 1, 0, 0));
    MSG kept;
    ASSERT_TRUE(PeekMessage(&kept, old, WM_USER + 1, WM_USER + 1, PM_REMOVE)); // a message held by its caller
    ASSERT_TRUE(PostMessage(old, WM_USER + 2, 0, 0));                          // and one still queued
    // Both messages name old: kept is already out of the queue, and the WM_USER + 2 message is
    // still in it.
    DestroyWindow(old);
    HWND now = Make("now", WS_POPUP, {0, 0, 10, 10});
    ASSERT_NE(now, old);
    Log().clear();
    // Dispatching the held message finds no window for its handle and returns 0; Pump then drops
    // the queued one, so neither reaches now.
    EXPECT_EQ(DispatchMessage(&kept), 0);
    Pump();
    EXPECT_TRUE(LogLines({WM_USER + 1, WM_USER + 2}).empty());
    // The new window's own messages still arrive.
    PostMessage(now, WM_USER + 1, 0, 0);
    Pump();
    // WM_USER + 1 has no name in MessageName's table, so it logs as "0x" followed by its number
    // 1025 in decimal.
    EXPECT_EQ(LogLines({WM_USER + 1}), Lines({"now:0x1025"}));
}

TEST_F(UserTest, WindowIconsAreKeptPerSizeAndTheScreenHearsOfATopLevelWindowsChange) {
    struct IconScreen final : IScreenBackend {
        // One 1024 by 768 monitor whose work area is {0, 0, 1024, 738}; IconChanged records each
        // window the screen is told about.
        std::vector<MonitorDesc> Monitors() override {
            return {{{0, 0, 1024, 768}, {0, 0, 1024, 738}, true}};
        }
        // WaitForEvents throws StallError naming the waiter instead of blocking.
        void WaitForEvents(DWORD, const std::string& waiter) override { throw StallError(waiter); }
        void Wake() override {}
        void IconChanged(HWND hwnd) override { Changed.push_back(hwnd); }
        std::vector<HWND> Changed;
    } screen;
    IScreenBackend* previous = InstalledScreenBackend();
    // The backend is swapped for this test only; only EXPECT checks come before it is put back, so
    // a failed check still reaches SetScreenBackend(previous).
    SetScreenBackend(&screen);
    HWND top = Make("top", WS_OVERLAPPEDWINDOW, {0, 0, 300, 200});
    HWND child = Make("child", WS_CHILD, {0, 0, 30, 20}, top);
    auto big = reinterpret_cast<HICON>(uintptr_t(0x1000)), small = reinterpret_cast<HICON>(uintptr_t(0x2000));
    auto get = [](HWND w, WPARAM which) {
        return reinterpret_cast<HICON>(SendMessage(w, WM_GETICON, which, 0));
    };
    auto set = [](HWND w, WPARAM which, HICON icon) {
        return reinterpret_cast<HICON>(SendMessage(w, WM_SETICON, which, reinterpret_cast<LPARAM>(icon)));
    };

    EXPECT_EQ(get(top, ICON_BIG), nullptr);
    EXPECT_EQ(set(top, ICON_BIG, big), nullptr);
    EXPECT_EQ(get(top, ICON_BIG), big);
    EXPECT_EQ(get(top, ICON_SMALL), nullptr);
    EXPECT_EQ(get(top, ICON_SMALL2), big); // the small one, or else the big one
    EXPECT_EQ(set(top, ICON_SMALL, small), nullptr);
    EXPECT_EQ(get(top, ICON_SMALL2), small);
    EXPECT_EQ(set(top, ICON_BIG, nullptr), big); // the previous icon comes back
    EXPECT_EQ(get(top, ICON_BIG), nullptr);
    set(top, ICON_BIG, nullptr); // unchanged: the screen hears nothing
    set(child, ICON_BIG, big);   // a child window shows no icon on the desktop
    EXPECT_EQ(get(child, ICON_BIG), big);
    // Three changes reached the screen, all for top: setting the big icon, setting the small icon
    // and clearing the big one; the repeated clear and the child's icon add none.
    EXPECT_EQ(screen.Changed, (std::vector<HWND>{top, top, top}));
    SetScreenBackend(previous);
}

TEST_F(UserTest, AnOwnedWindowLeftToTheSystemsPlacementIsCentredOnItsOwnerWithinTheWorkArea) {
    struct WorkAreaScreen final : IScreenBackend {
        std::vector<MonitorDesc> Monitors() override {
            return {{{0, 0, 1024, 768}, {0, 30, 1024, 738}, true}};
        }
        void WaitForEvents(DWORD, const std::string& waiter) override { throw StallError(waiter); }
        void Wake() override {}
    } screen;
    IScreenBackend* previous = InstalledScreenBackend();
    SetScreenBackend(&screen);
    // made creates a 200 by 100 captioned popup, reads where it was placed and destroys it again.
    auto made = [this](HWND owner, int x, int y) {
        HWND w = CreateWindowEx(0, LogClass, "dialog", WS_POPUP | WS_CAPTION, x, y, 200, 100, owner, nullptr,
                                nullptr, nullptr);
        TRect r;
        GetWindowRect(w, &r);
        DestroyWindow(w);
        return r;
    };
    HWND owner = Make("owner", WS_OVERLAPPEDWINDOW, {100, 100, 500, 400});
    HWND corner = Make("corner", WS_OVERLAPPEDWINDOW, {-50, 0, 150, 80});
    // The owner's centre is (300, 250), so a 200 by 100 window centred on it starts at (200, 200).
    EXPECT_EQ(made(owner, CW_USEDEFAULT, 0), (TRect{200, 200, 400, 300})); // centred on the owner
    // Centred on corner, whose centre is (50, 40), the window would start at (-50, -10); it is
    // moved to the work area's top-left corner, (0, 30).
    EXPECT_EQ(made(corner, CW_USEDEFAULT, 0), (TRect{0, 30, 200, 130}));   // within the work area
    EXPECT_EQ(made(owner, 10, 20), (TRect{10, 20, 210, 120}));             // it places itself
    EXPECT_EQ(made(nullptr, CW_USEDEFAULT, 0), (TRect{0, 0, 200, 100}));   // no owner
    SetScreenBackend(previous);
}

TEST_F(UserTest, RoomAWindowTakesFromItsClientAreaIsNowhereToTheDefaultHitTest) {
    // A child with a sunken edge whose own WM_NCCALCSIZE keeps 16 pixels on the right for a button.
    HWND parent = Make("parent", WS_POPUP | WS_VISIBLE, {0, 0, 300, 200});
    HWND child = Make("child", WS_CHILD | WS_VISIBLE, {10, 10, 110, 40}, parent);
    // DefWindowProc first takes the frame off the proposed rectangle, then the handler trims 16
    // more pixels from its right and answers with DefWindowProc's result; a null lParam is left to
    // the normal path.
    Handlers()[child] = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        if (msg != WM_NCCALCSIZE || !lParam)
            return false;
        *result = DefWindowProc(hwnd, msg, wParam, lParam);
        reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0].Right -= 16;
        return true;
    };
    SetWindowLong(child, GWL_EXSTYLE, WS_EX_CLIENTEDGE);
    // SWP_FRAMECHANGED makes the window recalculate its non-client area, so the new 2-pixel edge
    // and the handler's 16 pixels reach the client rectangle.
    SetWindowPos(child, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    TRect cr;
    GetClientRect(child, &cr);
    // The 100 by 30 child loses 2 pixels on each side to the edge and 16 more on the right: 100 -
    // 4 - 16 = 80 wide and 30 - 4 = 26 high.
    EXPECT_EQ(cr, (TRect{0, 0, 100 - 4 - 16, 30 - 4}));
    struct Case {
        TPoint Screen;
        LRESULT Hit;
    } cases[] = {{{20, 20}, HTCLIENT}, {{100, 20}, HTNOWHERE}, {{92, 25}, HTNOWHERE},
                 {{10, 20}, HTBORDER}, {{108, 20}, HTBORDER}, {{100, 11}, HTBORDER}};
    // The child spans screen x 10 to 110 and y 10 to 40, with its client from x 12 to 92; the
    // trimmed strip from 92 to 108 is neither client nor edge and gives HTNOWHERE, while the outer
    // 2 pixels on each side give HTBORDER.
    for (const Case& c : cases)
        EXPECT_EQ(SendMessage(child, WM_NCHITTEST, 0, MAKELPARAM(c.Screen.X, c.Screen.Y)), c.Hit)
            << c.Screen.X << "," << c.Screen.Y;
    Handlers().erase(child);
}
