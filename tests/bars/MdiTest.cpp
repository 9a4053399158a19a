// MDI: an MDI frame and two children, each with a manager and a main menu bar. Maximizing a child puts its
// icon (its system menu) at the front of the frame's menu bar and merges the child's visible entries; the
// main menu bar shows the child's minimize, restore and close buttons at its end; the child's keys reach the
// frame's manager.
#include "MdiTestSupport.h"

#include "bars/xbBarButton.h"
#include "bars/xbBarMdi.h"
#include "bars/xbBarSubItem.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Scope.h"
#include "platform/win/user/Input.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Menus.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/Metrics.h"

#include <string>
#include <vector>

using namespace bars;
using namespace barstest;

namespace {

TEST_F(MdiBarsTest, MaximizingPutsTheIconFirstAndMergesTheVisibleEntriesRestoringTakesThemAway) {
    TChildForm* two = Children[1];
    EXPECT_EQ(FrameCaptions(), "&File &Help");
    two->SetWindowState(vcl::wsMaximized);
    // After maximizing, the icon stands before the frame's own entries and the child's "&Image" is
    // appended after them.
    EXPECT_EQ(FrameCaptions(), "[icon] &File &Help &Image");
    ASSERT_NE(Icon(), nullptr);
    EXPECT_EQ(Icon()->GetChild(), two->GetHandle());
    // The child's own bar is hidden while its entries are on the frame's.
    EXPECT_FALSE(ChildBars[1]->GetVisible());
    // The frame manager records which child was active last and that it was maximized.
    EXPECT_EQ(FrameManager->GetLastActiveMDIChild(), two->GetHandle());
    EXPECT_TRUE(FrameManager->GetLastMDIChildZoomed());

    // The other child activated takes the maximized state and the merge over.
    Children[0]->Show();
    EXPECT_EQ(Icon()->GetChild(), Children[0]->GetHandle());
    EXPECT_EQ(FrameCaptions(), "[icon] &File &Help &Image");
    EXPECT_TRUE(ChildBars[1]->GetVisible());
    EXPECT_FALSE(ChildBars[0]->GetVisible());

    // Restoring the maximized child removes the icon and the merged entry together and shows the
    // child's own bar again.
    Children[0]->SetWindowState(vcl::wsNormal);
    EXPECT_EQ(FrameCaptions(), "&File &Help");
    EXPECT_TRUE(ChildBars[0]->GetVisible());
}

TEST_F(MdiBarsTest, WithAlwaysMergeTheEntriesStayAndOnlyTheIconComesAndGoes) {
    // With AlwaysMerge the child's entries are merged as soon as it is active, maximized or not;
    // maximizing only adds the icon and restoring only removes it.
    FrameManager->SetAlwaysMerge(true);
    Children[0]->Show();
    EXPECT_EQ(FrameCaptions(), "&File &Help &Image");
    Children[0]->SetWindowState(vcl::wsMaximized);
    EXPECT_EQ(FrameCaptions(), "[icon] &File &Help &Image");
    Children[0]->SetWindowState(vcl::wsNormal);
    EXPECT_EQ(FrameCaptions(), "&File &Help &Image");
}

TEST_F(MdiBarsTest, OnMenuMergeCopiesNothing) {
    std::vector<std::string> calls;
    // Once a handler is set the entries are not copied, so only the icon appears; the handler is
    // called with add true on maximizing and false on restoring, with the frame manager as sender.
    FrameManager->OnMenuMerge = [&](vcl::TObject* sender, TxbBarManager* child, bool add) {
        calls.push_back(std::string(sender == FrameManager ? "frame" : "?") + " " +
                        (child == GetBarManagerByForm(Children[1]) ? "two" : "?") + (add ? " add" : " remove"));
    };
    Children[1]->SetWindowState(vcl::wsMaximized);
    EXPECT_EQ(FrameCaptions(), "[icon] &File &Help");
    Children[1]->SetWindowState(vcl::wsNormal);
    EXPECT_EQ(calls, (std::vector<std::string>{"frame two add", "frame two remove"}));
}

TEST_F(MdiBarsTest, TheIconsMenuFollowsTheSystemMenu) {
    TChildForm* two = Children[1];
    two->SetWindowState(vcl::wsMaximized);
    // The entries are added to the child's system menu after maximizing; the icon's links are
    // built from that menu when the icon is clicked, so they still appear.
    win::HMENU system = win::GetSystemMenu(two->GetHandle(), win::FALSE);
    win::HMENU sub = win::CreatePopupMenu();
    win::AppendMenuA(sub, win::MF_STRING, 0x100, "Inner");
    win::AppendMenuA(system, win::MF_SEPARATOR, 0, nullptr);
    win::AppendMenuA(system, win::MF_POPUP, reinterpret_cast<win::UINT_PTR>(sub), "&More");
    win::AppendMenuA(system, win::MF_STRING | win::MF_CHECKED, 0x110, "&Pinned\tCtrl+P");
    win::AppendMenuA(system, win::MF_STRING | win::MF_GRAYED, 0x120, "&Gone");
    ASSERT_NE(Icon(), nullptr);
    Icon()->ExecuteClick();
    TxbBarItemLinks* links = Icon()->GetItemLinks();
    // Nine links: the six standard window entries and the three added ones; separators become no
    // link but set BeginGroup on the entry after them, which is why Close and More start groups.
    ASSERT_EQ(links->GetCount(), 9);
    struct Entry {
        const char* Caption;
        bool Group, Enabled;
        const char* ShortCut;
    } const expected[] = {
        {"&Restore", false, true, ""},  {"&Move", false, false, ""},          {"&Size", false, false, ""},
        {"Mi&nimize", false, true, ""}, {"Ma&ximize", false, false, ""},      {"&Close", true, true, "Alt+F4"},
        {"&More", true, true, ""},      {"&Pinned", false, true, "Ctrl+P"}, {"&Gone", false, false, ""},
    };
    for (int32_t i = 0; i < 9; ++i) {
        TxbBarItemLink* link = links->GetItem(i);
        SCOPED_TRACE(expected[i].Caption);
        // A maximized window cannot be moved, sized or maximized, so those entries are disabled;
        // the text after a tab in a menu string becomes the item's shortcut.
        EXPECT_EQ(link->GetItem()->GetCaption(), expected[i].Caption);
        EXPECT_EQ(link->GetBeginGroup(), expected[i].Group);
        EXPECT_EQ(link->GetItem()->GetEnabled(), expected[i].Enabled);
        EXPECT_EQ(link->GetItem()->GetShortCut(), vcl::TextToShortCut(expected[i].ShortCut));
    }
    // The window entries show the library's glyphs; the others none.
    for (int32_t i : {0, 3, 4, 5})
        EXPECT_FALSE(links->GetItem(i)->GetItem()->GetGlyph()->GetEmpty()) << i;
    EXPECT_TRUE(links->GetItem(1)->GetItem()->GetGlyph()->GetEmpty());
    // A popup entry of the system menu becomes a sub item whose links come from the inner menu.
    auto* more = dynamic_cast<TxbBarSubItem*>(links->GetItem(6)->GetItem());
    ASSERT_NE(more, nullptr);
    ASSERT_EQ(more->GetItemLinks()->GetCount(), 1);
    EXPECT_EQ(more->GetItemLinks()->GetItem(0)->GetItem()->GetCaption(), "Inner");
    // A checked menu entry becomes a checked button that is down.
    auto* pinned = dynamic_cast<TxbBarButton*>(links->GetItem(7)->GetItem());
    ASSERT_NE(pinned, nullptr);
    EXPECT_EQ(pinned->GetButtonStyle(), bsChecked);
    EXPECT_TRUE(pinned->GetDown());

    // "Close" sends SC_CLOSE to the child, which goes; the frame's bar loses its entries and the icon.
    links->GetItem(5)->GetItem()->Click();
    EXPECT_EQ(two->Commands, (std::vector<win::WPARAM>{win::SC_CLOSE}));
    DrainMessages();
    EXPECT_FALSE(Alive(two));
    EXPECT_EQ(FrameManager->GetLastActiveMDIChild(), Children[0]->GetHandle());
    // The next child was maximized in its place.
    EXPECT_EQ(FrameCaptions(), "[icon] &File &Help &Image");
    Children[0]->SetWindowState(vcl::wsNormal);
    EXPECT_EQ(FrameCaptions(), "&File &Help");
}

TEST_F(MdiBarsTest, TheIconsDoubleClickSendsTheDefaultCommandAndNothingWithoutOne) {
    TChildForm* two = Children[1];
    two->SetWindowState(vcl::wsMaximized);
    TxbBarControl* window = FrameWindow();
    ASSERT_NE(window, nullptr);
    TxbBarItemControl* icon = FrameBar->GetItemLinks()->GetItem(0)->GetControl();
    ASSERT_TRUE(IsSystemMenuItemControl(icon));
    // The icon is as wide as a small icon in the system metrics.
    EXPECT_EQ(icon->GetWidth(), win::GetSystemMetrics(win::SM_CXSMICON));
    // UINT(-1) removes the system menu's default entry, so the double click sends nothing; after
    // SC_RESTORE is made the default it is sent and the child is restored.
    win::SetMenuDefaultItem(win::GetSystemMenu(two->GetHandle(), win::FALSE), win::UINT(-1), win::FALSE);
    icon->DblClick();
    EXPECT_TRUE(two->Commands.empty());
    win::SetMenuDefaultItem(win::GetSystemMenu(two->GetHandle(), win::FALSE), win::UINT(win::SC_RESTORE), win::FALSE);
    icon->DblClick();
    EXPECT_EQ(two->Commands, (std::vector<win::WPARAM>{win::SC_RESTORE}));
    EXPECT_EQ(two->GetWindowState(), vcl::wsNormal);
}

TEST_F(MdiBarsTest, CaptionButtonsSitAtTheBarsEndEnableByTheSystemMenuAndSendTheirCommands) {
    TChildForm* two = Children[1];
    TxbBarControl* window = FrameWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetMDIButtonCount(), 0);
    two->SetWindowState(vcl::wsMaximized);
    ASSERT_EQ(window->GetMDIButtonCount(), 3);
    // Worked numbers with a menu size of 18 and a client width of 400 without mark: w = 16, h =
    // 14, the area is 3 * 16 + 2 = 50, so the buttons start at 350, 366 and 384, the close button
    // moved 2 further right so it ends at 400.
    const int32_t w = win::GetSystemMetrics(win::SM_CXMENUSIZE) - 2, h = win::GetSystemMetrics(win::SM_CYMENUSIZE) - 4;
    const win::TRect client = window->GetClientRect();
    const int32_t rowEnd = client.Width() - (window->HasMark() ? 11 : 0);
    // The buttons are centred vertically in the client area.
    const int32_t top = (client.Height() - h) / 2;
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t left = rowEnd + i * w - (3 * w + 2) + (i == 2 ? 2 : 0);
        EXPECT_EQ(window->GetMDIButtonRect(i), (win::TRect{left, top, left + w, top + h})) << i;
    }
    // The entries stay clear of the buttons.
    TxbBarItemLinks* links = FrameBar->GetItemLinks();
    for (int32_t i = 0; i < links->GetCount(); ++i)
        EXPECT_LE(links->GetItem(i)->ItemRect.Right, window->GetMDIButtonRect(0).Left);
    // Minimize follows the child's system menu; restore is always enabled.
    win::HMENU system = win::GetSystemMenu(two->GetHandle(), win::FALSE);
    // Graying SC_MINIMIZE disables the minimize button, while graying SC_RESTORE leaves the
    // restore button enabled; after MF_DISABLED the close button's answer depends on the second
    // argument.
    EXPECT_TRUE(window->IsMDIButtonEnabled(0, true));
    win::EnableMenuItem(system, win::UINT(win::SC_MINIMIZE), win::MF_BYCOMMAND | win::MF_GRAYED);
    win::EnableMenuItem(system, win::UINT(win::SC_RESTORE), win::MF_BYCOMMAND | win::MF_GRAYED);
    EXPECT_FALSE(window->IsMDIButtonEnabled(0, false));
    EXPECT_TRUE(window->IsMDIButtonEnabled(1, true));
    win::EnableMenuItem(system, win::UINT(win::SC_CLOSE), win::MF_BYCOMMAND | win::MF_DISABLED);
    EXPECT_TRUE(window->IsMDIButtonEnabled(2, false));
    EXPECT_FALSE(window->IsMDIButtonEnabled(2, true));
    // A press on a disabled button does nothing; the restore button restores.
    Click(window, window->GetMDIButtonRect(0));
    Click(window, window->GetMDIButtonRect(2));
    EXPECT_TRUE(two->Commands.empty());
    Click(window, window->GetMDIButtonRect(1));
    EXPECT_EQ(two->Commands, (std::vector<win::WPARAM>{win::SC_RESTORE}));
    EXPECT_EQ(two->GetWindowState(), vcl::wsNormal);
    EXPECT_EQ(window->GetMDIButtonCount(), 0);
    // A press released away from the button sends nothing.
    two->SetWindowState(vcl::wsMaximized);
    two->Commands.clear();
    const win::TRect close = window->GetMDIButtonRect(2);
    // The close entry is enabled again so the press would count if released on the button; the
    // release 40 pixels to the left sends nothing but still frees the mouse capture.
    win::EnableMenuItem(system, win::UINT(win::SC_CLOSE), win::MF_BYCOMMAND | win::MF_ENABLED);
    win::SendMessage(window->GetHandle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON,
                     win::MAKELPARAM(close.Left + 2, close.Top + 2));
    EXPECT_EQ(win::GetCapture(), window->GetHandle());
    win::SendMessage(window->GetHandle(), win::WM_LBUTTONUP, 0, win::MAKELPARAM(close.Left - 40, close.Top + 2));
    EXPECT_TRUE(two->Commands.empty());
    EXPECT_NE(win::GetCapture(), window->GetHandle());
}

TEST_F(MdiBarsTest, APressOnACaptionButtonClosesTheOpenMenuFirstAndIsTheButtons) {
    TChildForm* two = Children[1];
    two->SetWindowState(vcl::wsMaximized);
    TxbBarControl* window = FrameWindow();
    ASSERT_EQ(window->GetMDIButtonCount(), 3);
    // The menu bar is put into keyboard mode first to show that a press on a caption button leaves
    // that mode before the button takes the mouse.
    window->EnterKeyboardMode(nullptr);
    ASSERT_EQ(GetActiveBarControl(), window);
    const win::TRect restore = window->GetMDIButtonRect(1);
    const win::LPARAM at = win::MAKELPARAM((restore.Left + restore.Right) / 2, (restore.Top + restore.Bottom) / 2);
    win::SendMessage(window->GetHandle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, at);
    // The menu bar left its menu mode on the press; the button holds the mouse.
    EXPECT_EQ(GetActiveBarControl(), nullptr);
    EXPECT_EQ(win::GetCapture(), window->GetHandle());
    win::SendMessage(window->GetHandle(), win::WM_LBUTTONUP, 0, at);
    EXPECT_EQ(two->Commands, (std::vector<win::WPARAM>{win::SC_RESTORE}));
    EXPECT_NE(win::GetCapture(), window->GetHandle());
}

TEST_F(MdiBarsTest, TheCaptionButtonSizeIsTakenWithTheWindowsMetrics) {
    Children[1]->SetWindowState(vcl::wsMaximized);
    TxbBarControl* window = FrameWindow();
    // The default menu size here is 18, giving a width of 16.
    ASSERT_EQ(window->GetMDIButtonRect(2).Width(), 18 - 2);
    // The scope guard removes the metric overrides even when an assertion below ends the test
    // early.
    vcl::ScopeExit reset([]() noexcept { win::ResetSystemMetricOverrides(); });
    win::SetSystemMetricOverride(win::SM_CXMENUSIZE, 30);
    win::SetSystemMetricOverride(win::SM_CYMENUSIZE, 26);
    // The size stays until the window measures itself again (a new font, a new look).
    EXPECT_EQ(window->GetMDIButtonRect(2).Width(), 18 - 2);
    // Only a new measurement reads the overridden metrics: 30 - 2 = 28 wide and 26 - 4 = 22 high.
    window->CalcMetrics();
    const win::TRect close = window->GetMDIButtonRect(2);
    EXPECT_EQ(close.Width(), 30 - 2);
    EXPECT_EQ(close.Height(), 26 - 4);
}

TEST_F(MdiBarsTest, InWrappedRowsTheCaptionButtonsTakeTheLastRowOrARowOfTheirOwn) {
    // A long entry of the child that wraps onto a second row of the frame's menu bar.
    ChildBars[1]->GetItemLinks()->GetItem(0)->GetItem()->SetCaption("&Image and animation tools of the child");
    Children[1]->SetWindowState(vcl::wsMaximized);
    DrainMessages();
    TxbBarControl* window = FrameWindow();
    ASSERT_EQ(FrameCaptions(), "[icon] &File &Help &Image and animation tools of the child");
    TxbBarItemLinks* links = FrameBar->GetItemLinks();
    TxbBarItemLink* image = links->GetItem(3);
    const int32_t imageLength = image->ItemRect.Width();
    // The default menu size of 18 gives buttons 16 wide and 14 high and an area of 3 * 16 + 2 = 50
    // pixels for the three.
    const int32_t w = 18 - 2, h = 18 - 4, area = 3 * w + 2;
    // The frame's width minus the bar's client width stays constant, so setting the frame to a
    // client width plus this difference gives the bar that client width.
    const int32_t frameLess = Frame->GetWidth() - window->GetClientRect().Width();
    // The frame's width gives the bar's client width.
    auto layOut = [&](int32_t clientWidth) {
        Frame->SetWidth(clientWidth + frameLess);
        DrainMessages();
        EXPECT_EQ(window->GetClientRect().Width(), clientWidth);
    };
    auto overlapsALink = [&](const win::TRect& button) {
        for (int32_t i = 0; i < links->GetCount(); ++i) {
            const win::TRect& r = links->GetItem(i)->ItemRect;
            // Edges are treated as half open, so a button that only touches an entry's edge does
            // not count as overlapping it.
            if (r.Left < button.Right && button.Left < r.Right && r.Top < button.Bottom && button.Top < r.Bottom)
                return true;
        }
        return false;
    };
    struct Case {
        const char* Name;
        int32_t ClientWidth;
        bool OwnRow;
    } const cases[] = {
        {"room beside the entry", imageLength + area + 10, false},
        {"no room beside the entry", imageLength + 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        layOut(c.ClientWidth);
        // The long entry starts the last row.
        ASSERT_EQ(image->ItemRect.Left, 0);
        ASSERT_GT(image->ItemRect.Top, 0);
        // The entry is centred in its row: with a row 22 high, an entry 18 high and its top at 24,
        // the row runs from 24 - 2 = 22 to 44.
        const int32_t rowTop = image->ItemRect.Top - (image->RowThickness - image->ItemRect.Height()) / 2;
        const int32_t rowBottom = rowTop + image->RowThickness;
        // On the entry's row the buttons are centred in it; on their own row they start at the
        // row's bottom, and the bar grows by the buttons' height.
        const int32_t top = c.OwnRow ? rowBottom : rowTop + (image->RowThickness - h) / 2;
        // The bar grew by a button's height for a row of their own.
        EXPECT_EQ(window->GetClientRect().Height(), c.OwnRow ? rowBottom + h : rowBottom);
        for (int32_t i = 0; i < 3; ++i) {
            const int32_t left = c.ClientWidth + i * w - area + (i == 2 ? 2 : 0);
            const win::TRect button = window->GetMDIButtonRect(i);
            EXPECT_EQ(button, (win::TRect{left, top, left + w, top + h})) << i;
            EXPECT_FALSE(overlapsALink(button)) << i;
        }
    }
}

TEST_F(MdiBarsTest, ARightAlignedLastEntryStopsBeforeTheCaptionButtons) {
    // Nothing merged: "&Help" stays the last entry, aligned right.
    FrameManager->OnMenuMerge = [](vcl::TObject*, TxbBarManager*, bool) {};
    TxbBarItemLink* help = FrameBar->GetItemLinks()->GetItem(1);
    help->GetItem()->SetAlign(iaRight);
    DrainMessages();
    TxbBarControl* window = FrameWindow();
    // The links as the window lays them out for its painting (size questions lay them out for other sizes).
    window->ArrangeItemLinks();
    const int32_t clientWidth = window->GetClientRect().Width();
    // Right aligned and with no buttons yet, the entry ends at the client area's right edge.
    EXPECT_EQ(help->ItemRect.Right, clientWidth);
    Children[1]->SetWindowState(vcl::wsMaximized);
    DrainMessages();
    ASSERT_EQ(window->GetMDIButtonCount(), 3);
    window->ArrangeItemLinks();
    EXPECT_EQ(window->GetClientRect().Width(), clientWidth);
    // With the buttons shown at the same client width, the entry ends at 50 pixels (3 * 16 + 2)
    // before that edge, exactly where the minimize button starts.
    EXPECT_EQ(help->ItemRect.Right, clientWidth - (3 * (18 - 2) + 2));
    EXPECT_EQ(help->ItemRect.Right, window->GetMDIButtonRect(0).Left);
}

TEST_F(MdiBarsTest, TheLoneCloseButtonRunsDoCloseButtonClick) {
    int closes = 0;
    FrameManager->OnCloseButtonClick = [&](vcl::TObject* sender) { closes += sender == FrameManager; };
    // Without a maximized child, ShowCloseButton gives the bar a single button: the minimize
    // rectangle is empty and the close button ends at the row's end.
    FrameManager->SetShowCloseButton(true);
    TxbBarControl* window = FrameWindow();
    ASSERT_EQ(window->GetMDIButtonCount(), 1);
    EXPECT_TRUE(window->GetMDIButtonRect(0).IsEmpty());
    const win::TRect close = window->GetMDIButtonRect(2);
    const int32_t rowEnd = window->GetClientRect().Width() - (window->HasMark() ? 11 : 0);
    EXPECT_EQ(close.Right, rowEnd);
    // The lone close button calls the manager's OnCloseButtonClick with the manager as sender
    // instead of sending SC_CLOSE to the child.
    Click(window, close);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(Children[1]->Commands.empty());
}

TEST_F(MdiBarsTest, AChildsKeysReachTheFramesManager) {
    // The focus inside the active child: the child's own bars answer its Alt+letters first, and the frame's
    // manager is its key manager (shortcuts, and Alt+letters the child has not).
    auto altKey = [](int vk) {
        for (int key : {int(win::VK_MENU), vk})
            win::QueueKeyInput(key, true);
        for (int key : {vk, int(win::VK_MENU)})
            win::QueueKeyInput(key, false);
        DrainMessages();
    };
    win::SetFocus(Children[1]->GetHandle());
    // Ctrl+O pressed in the child is handled as a shortcut through the frame's manager and clicks
    // "Open".
    for (int vk : {int(win::VK_CONTROL), int('O')})
        win::QueueKeyInput(vk, true);
    for (int vk : {int('O'), int(win::VK_CONTROL)})
        win::QueueKeyInput(vk, false);
    DrainMessages();
    EXPECT_EQ(Clicks, (std::vector<std::string>{"Open"}));
    altKey('I');
    TCustomxbBarControl* active = GetActiveBarControl();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->GetBarManager(), GetBarManagerByForm(Children[1]));
    // Every active bar control is deactivated, so the next Alt key starts with no menu open.
    while (GetActiveBarControl())
        GetActiveBarControl()->DeactivateAll();
    // The child has no entry for F, so Alt+F reaches the frame's manager and its "&File" entry.
    altKey('F');
    active = GetActiveBarControl();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->GetBarManager(), FrameManager);
}

} // namespace

TEST_F(MdiBarsTest, AColourChangeReachesTheFrameAndItsChildrensManagers) {
    const auto faceColour = [](TxbBarManager* manager) {
        win::LOGBRUSH brush{};
        // The colour is read from the brush itself, so the test checks the brush each manager
        // built for the flat face.
        win::GetObject(manager->GetFlatFaceBrush(), sizeof(brush), &brush);
        return brush.lbColor;
    };
    TxbBarManager* child = GetBarManagerByForm(Children[0]);
    ASSERT_NE(child, nullptr);
    const int element = win::COLOR_BTNFACE;
    const win::COLORREF black = 0;
    // Only the button face colour is changed, to black; the scope guard restores the system
    // colours even if an assertion ends the test early.
    win::SetSysColors(1, &element, &black);
    vcl::ScopeExit restore([]() noexcept { win::ResetSysColors(); });
    // The colour change is sent to the frame alone; the child's manager must get it too, as the
    // second expectation checks.
    win::SendMessage(Frame->GetHandle(), win::WM_SYSCOLORCHANGE, 0, 0);
    // Black lightened by 16 percent towards white: 255 * 16 / 100 = 41 in each channel.
    const win::COLORREF expected = win::RGB(41, 41, 41);
    EXPECT_EQ(faceColour(FrameManager), expected);
    EXPECT_EQ(faceColour(child), expected);
}

TEST_F(MdiBarsTest, AColourChangeRepaintsTheBarsInTheNewColours) {
    DrainMessages();
    TxbBarControl* window = FrameWindow();
    ASSERT_NE(window, nullptr);
    // A point of the menu bar right of its entries: the Standard bar's face there.
    const win::TRect client = window->GetClientRect();
    // The point lies 3 pixels from the right edge and 2 from the bottom of the menu bar, clear of
    // its entries, so only the face colour is painted there.
    const win::TPoint at = window->ClientToScreen(win::TPoint{client.Right - 3, client.Bottom - 2});
    ASSERT_EQ(FScreen.ScreenPixel(at.X, at.Y), win::GetSysColor(win::COLOR_BTNFACE));
    const int element = win::COLOR_BTNFACE;
    const win::COLORREF green = win::RGB(0, 128, 0);
    win::SetSysColors(1, &element, &green);
    vcl::ScopeExit restore([]() noexcept { win::ResetSysColors(); });
    win::SendMessage(Frame->GetHandle(), win::WM_SYSCOLORCHANGE, 0, 0);
    // Queued messages are processed so the repaint caused by the colour change happens before the
    // pixel is read.
    DrainMessages();
    EXPECT_EQ(FScreen.ScreenPixel(at.X, at.Y), green);
}
