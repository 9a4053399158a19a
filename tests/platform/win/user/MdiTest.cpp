#include "UserTestSupport.h"

#include "platform/win/user/Menus.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/controls/CommCtrl.h"

#include <utility>

using namespace usertest;

namespace {

// A frame with an MDI client filling it and three children, each 200 x 150, made in the order a, b, c.
class MdiTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        InitCommonControls();
        Frame = Make("frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 640, 480});
        TRect r;
        GetClientRect(Frame, &r);
        Client = CreateWindowEx(0, "MDICLIENT", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, r.Width(),
                                r.Height(), Frame, nullptr, nullptr, nullptr);
        Names()[Client] = "client";
        Handlers()[Frame] = [this](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT* result) {
            *result = DefFrameProc(h, Client, m, w, l);
            return true;
        };
        for (const char* name : {"a", "b", "c"}) {
            HWND child = Make(name, WS_CHILD | WS_OVERLAPPEDWINDOW, {10, 10, 210, 160}, Client, 0, LogClassDbl);
            Handlers()[child] = [](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT* result) {
                *result = DefMDIChildProc(h, m, w, l);
                return true;
            };
            ShowWindow(child, SW_SHOW);
            Children.push_back(child);
        }
        Log().clear();
    }

    HWND Active(BOOL* zoomed = nullptr) {
        return reinterpret_cast<HWND>(SendMessage(Client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(zoomed)));
    }
    // The client's children, topmost first, by name.
    std::string Order() {
        std::string order;
        for (HWND c = GetWindow(Client, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            order += Names()[c];
        return order;
    }
    // The WM_MDIACTIVATE the children received since the log was cleared: "receiver:deactivated>activated".
    std::vector<std::string> Activations() {
        std::vector<std::string> lines;
        for (const auto& e : Log())
            if (e.Message == WM_MDIACTIVATE) {
                auto name = [](WPARAM h) { return h ? Names()[reinterpret_cast<HWND>(h)] : std::string("-"); };
                lines.push_back(e.Window + ":" + name(e.WParam) + ">" + name(WPARAM(e.LParam)));
            }
        return lines;
    }
    TRect ScreenClientOf(HWND w) {
        TRect r;
        GetClientRect(w, &r);
        TPoint p{0, 0};
        ClientToScreen(w, &p);
        return {p.X, p.Y, p.X + r.Width(), p.Y + r.Height()};
    }
    // The middle of a child's caption, in screen coordinates.
    TPoint CaptionPoint(HWND child) {
        TRect w;
        GetWindowRect(child, &w);
        return {(w.Left + w.Right) / 2, w.Top + GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
    }
    void DoubleClick(TPoint p) {
        for (int i = 0; i < 2; ++i) {
            QueueMouseInput(MouseAction::LeftDown, p);
            QueueMouseInput(MouseAction::LeftUp, p);
        }
        Pump();
    }
    void CtrlKey(int vk, bool shift = false) {
        QueueKeyInput(VK_CONTROL, true);
        if (shift)
            QueueKeyInput(VK_SHIFT, true);
        QueueKeyInput(vk, true);
        QueueKeyInput(vk, false);
        if (shift)
            QueueKeyInput(VK_SHIFT, false);
        QueueKeyInput(VK_CONTROL, false);
        Pump();
    }

    HWND Frame = nullptr;
    HWND Client = nullptr;
    std::vector<HWND> Children;
};

TEST_F(MdiTest, ChildrenActivateInTurnAndHearOfItInPairs) {
    HWND a = Children[0], b = Children[1], c = Children[2];
    EXPECT_EQ(Active(), c);
    EXPECT_EQ(Order(), "cba");
    EXPECT_TRUE(GetWindowLong(a, GWL_EXSTYLE) & WS_EX_MDICHILD);

    SendMessage(Client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);
    EXPECT_EQ(Active(), a);
    EXPECT_EQ(Order(), "acb");
    EXPECT_EQ(Activations(), (std::vector<std::string>{"c:c>a", "a:c>a"}));
    EXPECT_EQ(GetFocus(), a);

    // A click into another child activates it.
    Log().clear();
    TRect bRect;
    GetWindowRect(b, &bRect);
    SetWindowPos(b, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    TRect bClient = ScreenClientOf(b);
    QueueMouseInput(MouseAction::LeftDown, {bClient.Left + 20, bClient.Top + 20});
    QueueMouseInput(MouseAction::LeftUp, {bClient.Left + 20, bClient.Top + 20});
    Pump();
    EXPECT_EQ(Active(), b);
    EXPECT_EQ(Activations(), (std::vector<std::string>{"a:a>b", "b:a>b"}));
    EXPECT_EQ(Order(), "bac");

    // Hiding the active child activates the next one; the last one leaving leaves none active.
    ShowWindow(b, SW_HIDE);
    EXPECT_EQ(Active(), a);
    ShowWindow(a, SW_HIDE);
    ShowWindow(c, SW_HIDE);
    Log().clear();
    EXPECT_EQ(Active(), nullptr);
    ShowWindow(c, SW_SHOW);
    EXPECT_EQ(Active(), c);
    EXPECT_EQ(Activations(), (std::vector<std::string>{"c:->c"}));
}

TEST_F(MdiTest, AMaximizedChildFillsTheClientWithItsFrameOutside) {
    HWND a = Children[0], c = Children[2];
    BOOL zoomed = TRUE;
    EXPECT_EQ(Active(&zoomed), c);
    EXPECT_FALSE(zoomed);

    SendMessage(Client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(c), 0);
    EXPECT_EQ(Active(&zoomed), c);
    EXPECT_TRUE(zoomed);
    EXPECT_TRUE(IsZoomed(c));
    // The child's client area is the MDI client's; its caption and borders lie outside, clipped away.
    EXPECT_EQ(ScreenClientOf(c), ScreenClientOf(Client));
    TRect window, client = ScreenClientOf(Client);
    GetWindowRect(c, &window);
    EXPECT_LT(window.Top, client.Top - GetSystemMetrics(SM_CYCAPTION) + 1);
    EXPECT_LT(window.Left, client.Left);
    // The system menu follows: Restore is offered, Maximize no longer.
    HMENU menu = GetSystemMenu(c, FALSE);
    EXPECT_FALSE(GetMenuState(menu, UINT(SC_RESTORE), MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(menu, UINT(SC_MAXIMIZE), MF_BYCOMMAND) & MF_GRAYED);

    // The client grows: the maximized child grows with it.
    SetWindowPos(Client, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(ScreenClientOf(c), ScreenClientOf(Client));

    // Activating another child hands the maximized state on.
    SendMessage(Client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);
    EXPECT_EQ(Active(&zoomed), a);
    EXPECT_TRUE(zoomed);
    EXPECT_TRUE(IsZoomed(a));
    EXPECT_FALSE(IsZoomed(c));
    EXPECT_EQ(ScreenClientOf(a), ScreenClientOf(Client));

    SendMessage(Client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(a), 0);
    EXPECT_EQ(Active(&zoomed), a);
    EXPECT_FALSE(zoomed);
    TRect restored;
    GetWindowRect(a, &restored);
    EXPECT_EQ(restored.Width(), 200);
    EXPECT_EQ(restored.Height(), 150);
}

TEST_F(MdiTest, ACaptionDoubleClickMaximizesAndTheRestoreBoxRestores) {
    HWND b = Children[1];
    SetWindowPos(b, nullptr, 250, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    DoubleClick(CaptionPoint(b));
    BOOL zoomed = FALSE;
    EXPECT_EQ(Active(&zoomed), b);
    EXPECT_TRUE(zoomed);
    // Maximized, the caption is hidden: the system command restores, as the bars' buttons will send it.
    SendMessage(b, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsZoomed(b));
    // The three boxes: minimize, maximize and close, right to left from the close box.
    TRect w;
    GetWindowRect(b, &w);
    int f = GetSystemMetrics(SM_CXFRAME), bw = GetSystemMetrics(SM_CXSIZE);
    int y = w.Top + f + GetSystemMetrics(SM_CYCAPTION) / 2;
    int closeLeft = w.Right - f - bw - 2;
    EXPECT_EQ(SendMessage(b, WM_NCHITTEST, 0, MAKELPARAM(closeLeft + 2, y)), HTCLOSE);
    EXPECT_EQ(SendMessage(b, WM_NCHITTEST, 0, MAKELPARAM(closeLeft - 4, y)), HTMAXBUTTON);
    EXPECT_EQ(SendMessage(b, WM_NCHITTEST, 0, MAKELPARAM(closeLeft - 2 - bw - 4, y)), HTMINBUTTON);
    EXPECT_EQ(SendMessage(b, WM_NCHITTEST, 0, MAKELPARAM(w.Left + f + 6, y)), HTSYSMENU);
    // A click on the maximize box maximizes.
    QueueMouseInput(MouseAction::LeftDown, {closeLeft - 4, y});
    QueueMouseInput(MouseAction::LeftUp, {closeLeft - 4, y});
    Pump();
    EXPECT_TRUE(IsZoomed(b));
}

TEST_F(MdiTest, WhenTheMaximizedChildClosesTheNextOneIsMaximized) {
    HWND a = Children[0], b = Children[1], c = Children[2];
    SendMessage(Client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(c), 0);
    SendMessage(c, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(c));
    BOOL zoomed = FALSE;
    EXPECT_EQ(Active(&zoomed), b);
    EXPECT_TRUE(zoomed);
    EXPECT_EQ(ScreenClientOf(b), ScreenClientOf(Client));
    SendMessage(Client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(b), 0);
    EXPECT_EQ(Active(&zoomed), a);
    EXPECT_TRUE(zoomed);
    DestroyWindow(a);
    EXPECT_EQ(Active(&zoomed), nullptr);
    EXPECT_FALSE(zoomed);
}

TEST_F(MdiTest, CtrlF6CyclesThroughTheChildrenAndCtrlF4ClosesTheActiveOne) {
    HWND a = Children[0], b = Children[1], c = Children[2];
    EXPECT_EQ(GetFocus(), c);
    CtrlKey(VK_F6);
    EXPECT_EQ(Active(), b);
    CtrlKey(VK_F6);
    EXPECT_EQ(Active(), a);
    CtrlKey(VK_F6);
    EXPECT_EQ(Active(), c);
    CtrlKey(VK_F6, true);
    EXPECT_EQ(Active(), a);
    CtrlKey(VK_F4);
    EXPECT_FALSE(IsWindow(a));
    EXPECT_EQ(Active(), c);
    // The frame with the keyboard hands the keys to its active child.
    SetFocus(Frame);
    EXPECT_EQ(GetFocus(), c);
    QueueKeyInput(VK_CONTROL, true);
    Pump();
    SendMessage(Frame, WM_KEYDOWN, VK_F6, 0);
    EXPECT_EQ(Active(), b);
    SendMessage(Frame, WM_KEYDOWN, VK_F4, 0);
    QueueKeyInput(VK_CONTROL, false);
    Pump();
    EXPECT_FALSE(IsWindow(b));
    // The message loop's translation does the same.
    MSG m{};
    m.hwnd = c;
    m.message = WM_KEYDOWN;
    m.wParam = VK_F4;
    EXPECT_FALSE(TranslateMDISysAccel(Client, &m)); // Ctrl is up
    EXPECT_TRUE(IsWindow(c));
}

TEST_F(MdiTest, MinimizedChildrenLineUpAlongTheClientsBottomAndCloseRanks) {
    HWND a = Children[0], b = Children[1];
    // A window's rectangle in the client's coordinates.
    auto inClient = [this](HWND w) {
        TRect r;
        GetWindowRect(w, &r);
        TPoint p{r.Left, r.Top};
        ScreenToClient(Client, &p);
        return TRect{p.X, p.Y, p.X + r.Width(), p.Y + r.Height()};
    };
    ASSERT_EQ(GetSystemMetrics(SM_CXMINIMIZED), 160);
    ASSERT_EQ(GetSystemMetrics(SM_CYMINIMIZED), 24);
    TRect client;
    GetClientRect(Client, &client);
    SendMessage(a, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ShowWindow(b, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(a));
    EXPECT_EQ(inClient(a), (TRect{0, client.Height() - 24, 160, client.Height()}));
    EXPECT_EQ(inClient(b), (TRect{160, client.Height() - 24, 320, client.Height()}));
    // An icon is a caption: it moves but is never sized; its first box brings it back.
    TRect icon;
    GetWindowRect(b, &icon);
    EXPECT_EQ(SendMessage(b, WM_NCHITTEST, 0, MAKELPARAM(icon.Right - 1, icon.Bottom - 1)), HTCAPTION);
    EXPECT_EQ(SendMessage(b, WM_NCHITTEST, 0, MAKELPARAM(icon.Left + 40, icon.Top + 1)), HTCAPTION);

    // A narrower and lower client: one icon a row, rows upwards from the new bottom.
    SetWindowPos(Client, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(inClient(a), (TRect{0, 176, 160, 200}));
    EXPECT_EQ(inClient(b), (TRect{0, 152, 160, 176}));

    // A double click on the first icon's caption brings it back where it was; the other takes its cell.
    GetWindowRect(a, &icon);
    DoubleClick({icon.Left + 60, icon.Top + GetSystemMetrics(SM_CYFRAME) + 4});
    EXPECT_FALSE(IsIconic(a));
    EXPECT_EQ(inClient(a), (TRect{10, 10, 210, 160}));
    EXPECT_EQ(inClient(b), (TRect{0, 176, 160, 200}));
    // Maximized from its icon and restored again, the child takes its own size back.
    SendMessage(Client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(b), 0);
    SendMessage(Client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(b), 0);
    EXPECT_EQ(inClient(b), (TRect{10, 10, 210, 160}));
}

TEST_F(MdiTest, TheFramesCaptionNamesTheMaximizedChild) {
    HWND a = Children[0], b = Children[1], c = Children[2];
    EXPECT_EQ(GetWindowTextString(Frame), "frame");
    SendMessage(Client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(c), 0);
    EXPECT_EQ(GetWindowTextString(Frame), "frame - [c]");
    SetWindowText(c, "picture.gif");
    EXPECT_EQ(GetWindowTextString(Frame), "frame - [picture.gif]");
    // A new title for the frame keeps the child's beside it.
    SetWindowText(Frame, "Loomwick");
    EXPECT_EQ(GetWindowTextString(Frame), "Loomwick - [picture.gif]");
    SendMessage(Client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);
    EXPECT_EQ(GetWindowTextString(Frame), "Loomwick - [a]");
    SendMessage(Client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(a), 0);
    EXPECT_EQ(GetWindowTextString(Frame), "Loomwick");
    // The maximized child closing hands the caption to the next one; the last one gone leaves the frame's own.
    SendMessage(Client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(b), 0);
    DestroyWindow(b);
    EXPECT_EQ(GetWindowTextString(Frame), "Loomwick - [" + GetWindowTextString(Active()) + "]");
    DestroyWindow(a);
    DestroyWindow(c);
    EXPECT_EQ(GetWindowTextString(Frame), "Loomwick");
}

TEST_F(MdiTest, MdiMessagesToOtherWindowsAnswerZeroAndChangeNothing) {
    HWND a = Children[0], c = Children[2];
    HWND plain = Make("plain", WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, Frame);
    HWND stranger = Make("stranger", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 50, 50});
    for (HWND target : {plain, stranger, a}) {
        for (UINT msg : {WM_MDIACTIVATE, WM_MDIGETACTIVE, WM_MDIMAXIMIZE, WM_MDIRESTORE, WM_MDIDESTROY, WM_MDINEXT}) {
            BOOL zoomed = 7;
            EXPECT_EQ(SendMessage(target, msg, reinterpret_cast<WPARAM>(a),
                                  msg == WM_MDIGETACTIVE ? reinterpret_cast<LPARAM>(&zoomed) : 0),
                      0);
            EXPECT_EQ(zoomed, 7);
        }
    }
    // The client ignores windows that are not its children.
    for (HWND foreign : {plain, stranger, reinterpret_cast<HWND>(uintptr_t(0x1234567))}) {
        for (UINT msg : {WM_MDIACTIVATE, WM_MDIMAXIMIZE, WM_MDIRESTORE, WM_MDIDESTROY, WM_MDINEXT})
            EXPECT_EQ(SendMessage(Client, msg, reinterpret_cast<WPARAM>(foreign), 0), 0);
        EXPECT_TRUE(IsWindow(plain));
        EXPECT_TRUE(IsWindow(stranger));
        EXPECT_FALSE(IsZoomed(plain));
        EXPECT_FALSE(IsZoomed(stranger));
    }
    EXPECT_EQ(Active(), c);
    EXPECT_FALSE(IsZoomed(c));
    // Without an MDI client the frame procedure is the default one; so is the child procedure for a window
    // that is no MDI child.
    EXPECT_EQ(DefFrameProc(Frame, plain, WM_MDIGETACTIVE, 0, 0), 0);
    EXPECT_EQ(DefMDIChildProc(plain, WM_CHILDACTIVATE, 0, 0), 0);
    EXPECT_EQ(DefMDIChildProc(plain, WM_SYSCOMMAND, SC_NEXTWINDOW, 0), 0);
    EXPECT_FALSE(TranslateMDISysAccel(plain, nullptr));
    EXPECT_EQ(Active(), c);
}

TEST_F(UserTest, SystemMenuEntriesAreBitmapsWithText) {
    HWND w = Make("w", WS_OVERLAPPEDWINDOW, {0, 0, 100, 100});
    ASSERT_NE(w, nullptr);
    HMENU menu = GetSystemMenu(w, FALSE);
    const std::pair<WPARAM, HBITMAP> bitmaps[] = {{SC_RESTORE, HBMMENU_POPUP_RESTORE},
                                                  {SC_MINIMIZE, HBMMENU_POPUP_MINIMIZE},
                                                  {SC_MAXIMIZE, HBMMENU_POPUP_MAXIMIZE},
                                                  {SC_CLOSE, HBMMENU_POPUP_CLOSE},
                                                  {SC_MOVE, nullptr}};
    for (auto [command, bitmap] : bitmaps) {
        char text[64] = "";
        MENUITEMINFOA info;
        info.fMask = MIIM_TYPE | MIIM_ID;
        info.dwTypeData = text;
        info.cch = sizeof text;
        ASSERT_TRUE(GetMenuItemInfoA(menu, UINT(command), FALSE, &info));
        if (bitmap) {
            EXPECT_EQ(info.fType, MFT_BITMAP);
            EXPECT_EQ(reinterpret_cast<HBITMAP>(info.dwTypeData), bitmap);
        } else {
            EXPECT_EQ(info.fType, MFT_STRING);
        }
        EXPECT_GT(GetMenuStringA(menu, UINT(command), text, sizeof text, MF_BYCOMMAND), 0);
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(HBMMENU_POPUP_CLOSE), 8u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(HBMMENU_POPUP_RESTORE), 9u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(HBMMENU_POPUP_MAXIMIZE), 10u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(HBMMENU_POPUP_MINIMIZE), 11u);
    // The default entry can move, or go.
    EXPECT_TRUE(SetMenuDefaultItem(menu, UINT(SC_RESTORE), FALSE));
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), UINT(SC_RESTORE));
    EXPECT_TRUE(SetMenuDefaultItem(menu, UINT(-1), FALSE));
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), UINT(-1));
    EXPECT_FALSE(SetMenuDefaultItem(menu, 0x1234, FALSE));
}

TEST(PopupMenusTest, PopupMenusHoldSubMenusCheckedAndBitmapEntries) {
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(sub, MF_STRING, 7, "Inner"));
    ASSERT_TRUE(AppendMenuA(menu, MF_STRING | MF_CHECKED, 1, "&One\tCtrl+O"));
    ASSERT_TRUE(AppendMenuA(menu, MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Sub"));
    ASSERT_TRUE(AppendMenuA(menu, MF_BITMAP | MF_GRAYED, 3, reinterpret_cast<const char*>(HBMMENU_POPUP_CLOSE)));
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    MENUITEMINFOA info;
    info.fMask = MIIM_STATE | MIIM_SUBMENU | MIIM_TYPE;
    char text[32];
    info.dwTypeData = text;
    info.cch = sizeof text;
    ASSERT_TRUE(GetMenuItemInfoA(menu, 2, TRUE, &info));
    EXPECT_EQ(info.hSubMenu, sub);
    EXPECT_STREQ(text, "Sub");
    EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(menu, 1, MF_BYCOMMAND | MF_UNCHECKED), DWORD(MF_CHECKED));
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(CheckMenuItem(menu, 99, MF_BYCOMMAND), DWORD(-1));
    EXPECT_EQ(GetMenuState(menu, 3, MF_BYPOSITION) & (MF_GRAYED | MF_BITMAP), MF_GRAYED | MF_BITMAP);
    // A menu cannot hold itself; freeing the menu frees its sub-menu; freed handles name nothing.
    EXPECT_FALSE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), "Self"));
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_EQ(GetMenuItemCount(sub), -1);
    EXPECT_EQ(GetMenuItemCount(menu), -1);
    EXPECT_FALSE(AppendMenuA(menu, MF_STRING, 1, "x"));
    EXPECT_FALSE(DestroyMenu(menu));
}

} // namespace
