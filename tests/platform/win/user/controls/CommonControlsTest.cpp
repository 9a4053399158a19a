/*
 * Tests the list view, status bar, progress bar, track bar and up-down controls, and how an edit,
 * a list box and a list view handle WM_VSCROLL, all as children of the fixture's Parent window.
 * Input comes from Click, Press, Type and queued key or mouse input, and queued input is handled
 * once Pump runs. The tests then read the control's state back through its own messages.
 * Notifications sent to the parent are read from Notes, usually after clearing it so only the step
 * under test counts. NotifyAnswer lets a test choose what the parent returns, and setting it back
 * to nullptr restores the plain answer.
 */
#include "ControlsTestSupport.h"
#include "platform/win/user/Metrics.h"

#include <algorithm>
#include <array>

using namespace controlstest;

namespace {

// Builds a 300 by 200 report list with id 9 and two 120-pixel columns, 240 in all, so no
// horizontal scroll bar is needed. It holds five rows "Frame 1" to "Frame 5" with lParam 100 to
// 104 and sizes "10 KB" to "50 KB". Any extra style is ORed into the window style.
HWND MakeReport(HWND parent, DWORD style = 0) {
    HWND lv =
        CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS | style, 10,
                       10, 300, 200, parent, reinterpret_cast<HMENU>(intptr_t(9)), nullptr, nullptr);
    const char* names[2] = {"Frame", "Size"};
    for (int i = 0; i < 2; ++i) {
        LVCOLUMN c;
        c.mask = LVCF_TEXT | LVCF_WIDTH;
        c.cx = 120;
        c.pszText = const_cast<char*>(names[i]);
        // wParam is the column index, so column i is inserted at position i and the columns stay
        // in order.
        SendMessage(lv, LVM_INSERTCOLUMN, WPARAM(i), reinterpret_cast<LPARAM>(&c));
    }
    for (int i = 0; i < 5; ++i) {
        std::string text = "Frame " + std::to_string(i + 1);
        LVITEM item;
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = i;
        item.pszText = text.data();
        // The lParam values are what the sort test's comparator compares: 100 for row 0 up to 104
        // for row 4.
        item.lParam = 100 + i;
        SendMessage(lv, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
        std::string size = std::to_string((i + 1) * 10) + " KB";
        LVITEM sub;
        sub.iSubItem = 1;
        sub.pszText = size.data();
        // For LVM_SETITEMTEXT the row comes from wParam and the column from iSubItem, so this sets
        // the second column, e.g. "30 KB" for row 2.
        SendMessage(lv, LVM_SETITEMTEXT, WPARAM(i), reinterpret_cast<LPARAM>(&sub));
    }
    return lv;
}

// Returns a point 5 pixels into a row's label, halfway down, in the list view's client
// coordinates. LVM_GETITEMRECT reads the kind of rectangle from Left and overwrites the whole
// rectangle, so Left must be set before the call.
TPoint RowPoint(HWND lv, int row) {
    TRect r;
    r.Left = LVIR_LABEL;
    SendMessage(lv, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r));
    return {r.Left + 5, r.Top + r.Height() / 2};
}

// Lists selected rows in ascending order. Starting from -1 finds the first selected row, each
// later call searches after i, and -1 ends the loop, so an empty selection gives an empty vector.
std::vector<int> Selected(HWND lv) {
    std::vector<int> rows;
    for (int i = int(SendMessage(lv, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); i >= 0;
         i = int(SendMessage(lv, LVM_GETNEXTITEM, WPARAM(i), LVNI_SELECTED)))
        rows.push_back(i);
    return rows;
}

} // namespace

// A click on a row should send exactly one LVN_ITEMCHANGED, which both selects and focuses that
// row.
TEST_F(ControlsTest, ListViewSelectionTellsTheParentBeforeAndAfterEveryChange) {
    HWND lv = MakeReport(Parent);
    ASSERT_NE(SendMessage(lv, LVM_GETHEADER, 0, 0), 0);
    Notes.clear();
    TPoint p = RowPoint(lv, 1);
    Click(lv, p.X, p.Y);
    EXPECT_EQ(Selected(lv), std::vector<int>{1});
    std::vector<Note> changed;
    for (const Note& n : Notes)
        if (n.Code == LVN_ITEMCHANGED)
            changed.push_back(n);
    // Only the change for row 1 is expected, so the click must not report a separate change for an
    // unselected row.
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].Item, 1);
    EXPECT_EQ(changed[0].NewState & (LVIS_SELECTED | LVIS_FOCUSED), UINT(LVIS_SELECTED | LVIS_FOCUSED));
    // Shift extends from the anchor, Ctrl toggles one row.
    QueueKeyInput(VK_SHIFT, true);
    p = RowPoint(lv, 3);
    Click(lv, p.X, p.Y);
    QueueKeyInput(VK_SHIFT, false);
    QueueKeyInput(VK_CONTROL, true);
    p = RowPoint(lv, 2);
    Click(lv, p.X, p.Y);
    QueueKeyInput(VK_CONTROL, false);
    Pump();
    // Shift-clicking row 3 from anchor row 1 selects rows 1 to 3, then the Ctrl-click on row 2
    // clears it, leaving {1, 3}.
    EXPECT_EQ(Selected(lv), (std::vector<int>{1, 3}));
    EXPECT_EQ(SendMessage(lv, LVM_GETSELECTEDCOUNT, 0, 0), 2);
    // Changes by code are reported too, and the parent may refuse one.
    NotifyAnswer = [](NMHDR* hdr) -> LRESULT { return hdr->code == LVN_ITEMCHANGING ? 1 : 0; };
    LVITEM state;
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    // wParam 0 targets row 0. The parent answers 1 to LVN_ITEMCHANGING, which refuses the change,
    // so the message returns false and the selection is unchanged.
    EXPECT_FALSE(SendMessage(lv, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state)));
    EXPECT_EQ(Selected(lv), (std::vector<int>{1, 3}));
    NotifyAnswer = nullptr;
    Notes.clear();
    // With the default answer the same request succeeds. Notes was cleared just before, so exactly
    // one LVN_ITEMCHANGED must have been sent for it.
    EXPECT_TRUE(SendMessage(lv, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state)));
    auto codes = Codes(WM_NOTIFY);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), LVN_ITEMCHANGED), 1);
}

// Rows added and removed while drawing is off (as a list's BeginUpdate and EndUpdate do) show and hide the
// vertical scroll bar when drawing is on again, with no scrolling: its bottom arrow is drawn in the button
// face with a glyph in the button text colour, and after the rows are gone the strip shows the list's
// background again.
TEST_F(ControlsTest, ListViewShowsAndHidesItsScrollBarWhenDrawingComesBack) {
    HWND lv = MakeReport(Parent);
    UpdateWindow(lv);
    // The scroll bar's width, which sets the size of the corner square sampled below.
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    // Counts colours in the bar-by-bar square at the window's bottom-right corner, where the
    // vertical bar's bottom arrow sits. A one-pixel rim is skipped on each side, so (bar - 2)
    // squared pixels are sampled, e.g. 225 when bar is 17.
    auto arrowColours = [&] {
        HDC dc = GetWindowDC(lv);
        int face = 0, glyph = 0, window = 0;
        for (int y = 200 - bar + 1; y < 200 - 1; ++y)
            for (int x = 300 - bar + 1; x < 300 - 1; ++x) {
                COLORREF c = GetPixel(dc, x, y);
                face += c == GetSysColor(COLOR_BTNFACE);
                glyph += c == GetSysColor(COLOR_BTNTEXT);
                window += c == GetSysColor(COLOR_WINDOW);
            }
        ReleaseDC(lv, dc);
        return std::array<int, 3>{face, glyph, window};
    };
    // Wraps a change in WM_SETREDRAW off and on, then invalidates with erase and updates. Any
    // scroll bar change therefore shows up only when drawing is turned back on.
    auto update = [&](auto change) {
        SendMessage(lv, WM_SETREDRAW, 0, 0);
        change();
        SendMessage(lv, WM_SETREDRAW, 1, 0);
        InvalidateRect(lv, nullptr, TRUE);
        UpdateWindow(lv);
    };
    update([&] {
        // Adds rows 6 to 100, far more than a 200-pixel-high list can show, so a vertical scroll
        // bar is needed.
        for (int i = 5; i < 100; ++i) {
            std::string text = "Frame " + std::to_string(i + 1);
            LVITEM item;
            item.mask = LVIF_TEXT;
            item.iItem = i;
            item.pszText = text.data();
            SendMessage(lv, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
        }
    });
    ASSERT_TRUE(GetWindowLong(lv, GWL_STYLE) & WS_VSCROLL);
    auto shown = arrowColours();
    // More than a third of the sampled pixels must be button face: with bar 17 that means over 75
    // of 225. The glyph must contribute at least one pixel, and no pixel may still show the list's
    // background.
    EXPECT_GT(shown[0], (bar - 2) * (bar - 2) / 3);
    EXPECT_GT(shown[1], 0);
    EXPECT_EQ(shown[2], 0);

    // Deleting every row removes the need for the bar, so WS_VSCROLL must be cleared.
    update([&] { SendMessage(lv, LVM_DELETEALLITEMS, 0, 0); });
    ASSERT_FALSE(GetWindowLong(lv, GWL_STYLE) & WS_VSCROLL);
    auto hidden = arrowColours();
    EXPECT_EQ(hidden[1], 0);
    // Every sampled pixel, 225 when bar is 17, must now be the window colour, so no arrow remains.
    EXPECT_EQ(hidden[2], (bar - 2) * (bar - 2));
}

TEST_F(ControlsTest, ListViewKeysMoveTheFocusedRowAndSpaceChecks) {
    HWND lv = MakeReport(Parent, LVS_SINGLESEL);
    SendMessage(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    SetFocus(lv);
    // With no row focused, two Down presses end on row 1, so the first press lands on row 0.
    Press(VK_DOWN);
    Press(VK_DOWN);
    EXPECT_EQ(Selected(lv), std::vector<int>{1});
    Press(VK_END);
    EXPECT_EQ(Selected(lv), std::vector<int>{4});
    // Space toggles the check box of focused row 4. State image 2 is the checked image for
    // LVS_EX_CHECKBOXES, and 1 is unchecked.
    Press(VK_SPACE);
    EXPECT_EQ(SendMessage(lv, LVM_GETITEMSTATE, 4, LVIS_STATEIMAGEMASK), LRESULT(INDEXTOSTATEIMAGEMASK(2)));
    char buffer[32] = {};
    LVITEM item;
    item.iSubItem = 1;
    item.pszText = buffer;
    item.cchTextMax = sizeof(buffer);
    // Row 4's second column was set to (4 + 1) * 10 = "50 KB", and checking the row must not
    // change it.
    SendMessage(lv, LVM_GETITEMTEXT, 4, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(buffer, "50 KB");
}

TEST_F(ControlsTest, ListViewColumnClicksAndDividerDragsComeThroughItsHeader) {
    HWND lv = MakeReport(Parent);
    auto header = reinterpret_cast<HWND>(SendMessage(lv, LVM_GETHEADER, 0, 0));
    Notes.clear();
    // Columns span 0 to 120 and 120 to 240, so x = 150 hits column 1 and LVN_COLUMNCLICK must
    // carry Item 1.
    Click(header, 150, 5);
    std::vector<Note> clicks;
    for (const Note& n : Notes)
        if (n.Code == LVN_COLUMNCLICK)
            clicks.push_back(n);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].Item, 1);
    // x = 120 is the divider after column 0. Dragging it 40 pixels right must make that column 160
    // wide.
    TPoint from = At(header, 120, 5), to = At(header, 160, 5);
    QueueMouseInput(MouseAction::Move, from);
    QueueMouseInput(MouseAction::LeftDown, from);
    QueueMouseInput(MouseAction::Move, to);
    QueueMouseInput(MouseAction::LeftUp, to);
    Pump();
    EXPECT_EQ(SendMessage(lv, LVM_GETCOLUMNWIDTH, 0, 0), 160);
    // Notes was not cleared after the column click, so these codes cover both the click and the
    // drag.
    auto codes = Codes(WM_NOTIFY);
    EXPECT_NE(std::find(codes.begin(), codes.end(), HDN_BEGINTRACK), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), HDN_ENDTRACK), codes.end());
    HDITEM hdi;
    char text[64] = {};
    hdi.mask = HDI_TEXT | HDI_FORMAT;
    hdi.pszText = text;
    hdi.cchTextMax = sizeof(text);
    // The drag must leave column 1's header item intact, with its text and HDF_STRING format.
    SendMessage(header, HDM_GETITEM, 1, reinterpret_cast<LPARAM>(&hdi));
    EXPECT_STREQ(text, "Size");
    EXPECT_TRUE(hdi.fmt & HDF_STRING);
}

TEST_F(ControlsTest, ListViewDeletesTellTheParentAndSortUsesTheData) {
    HWND lv = MakeReport(Parent);
    // The unary plus turns the lambda into a plain function pointer. Returning b - a sorts by
    // lParam in descending order, so rows 100 to 104 become 104 to 100.
    SendMessage(lv, LVM_SORTITEMS, 0,
                reinterpret_cast<LPARAM>(+[](LPARAM a, LPARAM b, LPARAM) -> int { return int(b - a); }));
    LVITEM item;
    item.mask = LVIF_PARAM;
    item.iItem = 0;
    SendMessage(lv, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(item.lParam, 104);
    Notes.clear();
    // Deleting one row and then the remaining four must give 1 + 4 = 5 LVN_DELETEITEM notices, so
    // LVM_DELETEALLITEMS reports each row too.
    SendMessage(lv, LVM_DELETEITEM, 0, 0);
    SendMessage(lv, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(SendMessage(lv, LVM_GETITEMCOUNT, 0, 0), 0);
    auto codes = Codes(WM_NOTIFY);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), LVN_DELETEITEM), 5);
}

TEST_F(ControlsTest, StatusBarSitsAtTheBottomWithPartsAndOwnerDrawnOnes) {
    // The bar is created with a zero rectangle and must still place itself along the bottom of the
    // parent's client area, as wide as it.
    HWND bar = CreateWindowEx(0, STATUSCLASSNAME, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, Parent, nullptr,
                              nullptr, nullptr);
    TRect pr, br;
    GetClientRect(Parent, &pr);
    GetWindowRect(bar, &br);
    // The window rectangle is in screen coordinates, so its top-left corner is moved into Parent's
    // client coordinates before comparing with the client rectangle.
    TPoint tl{br.Left, br.Top};
    ScreenToClient(Parent, &tl);
    EXPECT_EQ(tl.Y + br.Height(), pr.Bottom);
    EXPECT_EQ(br.Width(), pr.Width());
    // Each entry is a part's right edge, and -1 stretches the last part to the bar's right edge.
    int parts[3] = {20, 245, -1};
    EXPECT_TRUE(SendMessage(bar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts)));
    SendMessage(bar, SB_SETTEXT, 2, reinterpret_cast<LPARAM>("Loading..."));
    // The part index is ORed with SBT_OWNERDRAW. The lParam value 77 is the part's data rather
    // than a text pointer.
    SendMessage(bar, SB_SETTEXT, 1 | SBT_OWNERDRAW, 77);
    char text[32] = {};
    // SB_GETTEXT returns the text length in its low word, and "Loading..." has 10 characters.
    EXPECT_EQ(LOWORD(WPARAM(SendMessage(bar, SB_GETTEXT, 2, reinterpret_cast<LPARAM>(text)))), 10);
    EXPECT_STREQ(text, "Loading...");
    Notes.clear();
    // Painting part 1 must send WM_DRAWITEM to the parent, recorded with Item 1.
    UpdateWindow(bar);
    bool drawn = false;
    for (const Note& n : Notes)
        drawn |= n.Message == WM_DRAWITEM && n.Item == 1;
    EXPECT_TRUE(drawn);
    // The bar has three parts, 0 to 2, so setting the text of part 5 must fail.
    EXPECT_FALSE(SendMessage(bar, SB_SETTEXT, 5, reinterpret_cast<LPARAM>("x")));
}

TEST_F(ControlsTest, ProgressBarClampsAndStepsRoundTheRange) {
    HWND bar = Control(PROGRESS_CLASS, 0, {10, 10, 200, 30});
    SendMessage(bar, PBM_SETRANGE32, 0, 100);
    // 150 is clamped to the maximum of 100. PBM_SETPOS returns the previous position, 0.
    EXPECT_EQ(SendMessage(bar, PBM_SETPOS, 150, 0), 0);
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 100);
    SendMessage(bar, PBM_SETPOS, 95, 0);
    SendMessage(bar, PBM_SETSTEP, 10, 0);
    SendMessage(bar, PBM_STEPIT, 0, 0);
    // 95 + 10 = 105 passes the maximum of 100 by 5, so stepping wraps round to 0 + 5 = 5.
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 5);
    SendMessage(bar, PBM_SETPOS, 50, 0);
    UpdateWindow(bar);
    // Half the well is filled with the highlight colour.
    HDC dc = GetDC(bar);
    // At position 50 of 0 to 100 the left half is filled, so x = 30 is highlight and x = 170 is
    // still button face.
    EXPECT_EQ(GetPixel(dc, 30, 10), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(GetPixel(dc, 170, 10), GetSysColor(COLOR_BTNFACE));
    ReleaseDC(bar, dc);
}

TEST_F(ControlsTest, TrackBarMovesByKeysAndTellsItsParent) {
    HWND track = Control(TRACKBAR_CLASS, TBS_VERT | TBS_AUTOTICKS, {10, 10, 40, 150});
    SendMessage(track, TBM_SETRANGE, TRUE, MAKELPARAM(0, 4));
    SendMessage(track, TBM_SETPAGESIZE, 0, 2);
    SetFocus(track);
    // Down moves 1, from 0 to 1, and Page Down moves one page of 2, to 3.
    Press(VK_DOWN);
    Press(VK_NEXT);
    EXPECT_EQ(SendMessage(track, TBM_GETPOS, 0, 0), 3);
    // End goes to the range's maximum, 4.
    Press(VK_END);
    EXPECT_EQ(SendMessage(track, TBM_GETPOS, 0, 0), 4);
    std::vector<UINT> scrolls;
    // Notes was not cleared, so every WM_VSCROLL this track bar sent during the key presses is
    // collected here.
    for (const Note& n : Notes)
        if (n.Message == WM_VSCROLL && n.From == track)
            scrolls.push_back(n.Code);
    EXPECT_NE(std::find(scrolls.begin(), scrolls.end(), UINT(TB_PAGEDOWN)), scrolls.end());
    EXPECT_NE(std::find(scrolls.begin(), scrolls.end(), UINT(TB_ENDTRACK)), scrolls.end());
    // 99 lies outside 0 to 4 and is clamped to 4.
    SendMessage(track, TBM_SETPOS, TRUE, 99);
    EXPECT_EQ(SendMessage(track, TBM_GETPOS, 0, 0), 4);
}

TEST_F(ControlsTest, UpDownStepsItsBuddyAndLetsTheParentRefuse) {
    HWND edit = Control(WC_EDIT, 0, {10, 10, 80, 34}, "", 1);
    HWND spin =
        Control(UPDOWN_CLASS, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, {80, 10, 96, 34}, "", 2);
    SendMessage(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    SendMessage(spin, UDM_SETRANGE32, 0, 1000);
    SendMessage(spin, UDM_SETPOS32, 0, 999);
    // UDS_SETBUDDYINT makes the up-down write its position into the buddy edit as text.
    EXPECT_EQ(GetWindowTextString(edit), "999");
    Click(spin, 3, 2); // the up arrow
    EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 1000);
    // At 1000 the buddy text gains a thousands separator, giving "1,000".
    EXPECT_EQ(GetWindowTextString(edit), "1,000");
    // Without UDS_WRAP, the up arrow at the maximum leaves the position at 1000.
    Click(spin, 3, 2); // at the top it stays
    EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 1000);
    NotifyAnswer = [](NMHDR* hdr) -> LRESULT { return hdr->code == UDN_DELTAPOS ? 1 : 0; };
    TRect r;
    GetClientRect(spin, &r);
    // The click near the bottom hits the down arrow. The parent answers 1 to UDN_DELTAPOS,
    // refusing the step, so the position stays 1000.
    Click(spin, 3, r.Bottom - 2);
    EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 1000);
    NotifyAnswer = nullptr;
    SetWindowText(edit, "12");
    // The new position is taken from the buddy's text "12", so one step down gives 11, not 999.
    Click(spin, 3, r.Bottom - 2);
    EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 11);
    // The buddy's arrow keys step it too.
    SetFocus(edit);
    // UDS_ARROWKEYS makes Up in the buddy step the position from 11 back to 12.
    Press(VK_UP);
    EXPECT_EQ(GetWindowTextString(edit), "12");
}

// The scroll requests move the first visible line of an edit, a list box and a list view alike: by a line,
// by a page, to the thumb, to either end, and never past the last line.
TEST_F(ControlsTest, ScrollRequestsMoveTheFirstVisibleLineOfEveryScrollingControl) {
    std::string lines;
    for (int i = 0; i < 60; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    // Each control gets 60 lines but only about 100 pixels of height, so every one can scroll.
    HWND edit = Control(WC_EDIT, ES_MULTILINE | WS_VSCROLL, {10, 10, 200, 110}, lines.c_str());
    HWND list = Control(WC_LISTBOX, WS_VSCROLL | LBS_NOINTEGRALHEIGHT, {210, 10, 400, 110}, "", 8);
    for (int i = 0; i < 60; ++i)
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("item " + std::to_string(i)).c_str()));
    HWND view =
        CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER, 10, 120,
                       200, 100, Parent, reinterpret_cast<HMENU>(intptr_t(9)), nullptr, nullptr);
    LVCOLUMN column;
    column.mask = LVCF_WIDTH;
    column.cx = 150;
    SendMessage(view, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
    for (int i = 0; i < 60; ++i) {
        std::string text = "row " + std::to_string(i);
        LVITEM item;
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = text.data();
        SendMessage(view, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
    // Pairs each control with the message that returns its top visible line, so one loop can check
    // all three controls.
    struct Target {
        HWND Window;
        UINT TopMessage;
    };
    for (Target t : {Target{edit, EM_GETFIRSTVISIBLELINE}, Target{list, LB_GETTOPINDEX},
                     Target{view, LVM_GETTOPINDEX}}) {
        auto top = [&] { return int(SendMessage(t.Window, t.TopMessage, 0, 0)); };
        auto scroll = [&](WORD code, int thumb = 0) {
            SendMessage(t.Window, WM_VSCROLL, MAKEWPARAM(code, thumb), 0);
            return top();
        };
        // Tags any failure with the control's class name, since the same checks run three times.
        SCOPED_TRACE(GetClassNameString(t.Window));
        EXPECT_EQ(scroll(SB_LINEDOWN), 1);
        // The top after Page Down, minus the 1 line already scrolled, is the page size in lines.
        int page = scroll(SB_PAGEDOWN) - 1;
        EXPECT_GT(page, 2);
        EXPECT_EQ(scroll(SB_PAGEUP), 1);
        EXPECT_EQ(scroll(SB_LINEUP), 0);
        EXPECT_EQ(scroll(SB_LINEUP), 0);
        // For SB_THUMBPOSITION the thumb position travels in the high word, so the top must become
        // 17. SB_ENDSCROLL must not move it.
        EXPECT_EQ(scroll(SB_THUMBPOSITION, 17), 17);
        EXPECT_EQ(scroll(SB_ENDSCROLL), 17);
        // The bottom is the last page's top line, so it must be above 40 given 60 lines. Line Down
        // from there must not move past it.
        int bottom = scroll(SB_BOTTOM);
        EXPECT_GT(bottom, 40);
        EXPECT_EQ(scroll(SB_LINEDOWN), bottom);
        EXPECT_EQ(scroll(SB_TOP), 0);
    }
}

// A label is edited in place: LVN_BEGINLABELEDIT may refuse, Enter keeps the typed text when
// LVN_ENDLABELEDIT takes it, Escape hands over no text, and a second click on the focused item's label
// starts the edit once no double click follows.
TEST_F(ControlsTest, ListViewEditsLabelsInPlaceWhenItsOwnerAgrees) {
    HWND lv = MakeReport(Parent, LVS_EDITLABELS);
    bool refuse = false;
    std::vector<std::string> ended; // "<null>" for a cancelled edit
    // A nonzero answer to LVN_BEGINLABELEDIT refuses the edit. For LVN_ENDLABELEDIT each result is
    // recorded, with a null text stored as "<null>", and TRUE accepts the text.
    NotifyAnswer = [&](NMHDR* hdr) -> LRESULT {
        auto* di = reinterpret_cast<NMLVDISPINFO*>(hdr);
        if (hdr->code == LVN_BEGINLABELEDIT)
            return refuse;
        if (hdr->code == LVN_ENDLABELEDIT) {
            ended.push_back(di->item.pszText ? di->item.pszText : "<null>");
            return TRUE;
        }
        return 0;
    };
    auto caption = [&](int row) {
        char text[64] = {};
        LVITEM item;
        item.pszText = text;
        item.cchTextMax = sizeof(text);
        SendMessage(lv, LVM_GETITEMTEXT, WPARAM(row), reinterpret_cast<LPARAM>(&item));
        return std::string(text);
    };
    // LVM_EDITLABEL returns the edit window it starts for row 1. That window holds the row's label
    // and takes the focus.
    HWND edit = reinterpret_cast<HWND>(SendMessage(lv, LVM_EDITLABEL, 1, 0));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetWindowTextString(edit), "Frame 2");
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(lv, LVM_GETEDITCONTROL, 0, 0)), edit);
    // The result is "Intro", not "Frame 2Intro", so the typed text replaces the whole label.
    Type("Intro");
    Press(VK_RETURN);
    EXPECT_EQ(ended, std::vector<std::string>{"Intro"});
    EXPECT_EQ(caption(1), "Intro");
    // Ending the edit destroys the edit window and gives the focus back to the list.
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(GetFocus(), lv);

    edit = reinterpret_cast<HWND>(SendMessage(lv, LVM_EDITLABEL, 2, 0));
    Type("Lost");
    // Escape ends the edit with a null text, so row 2 keeps "Frame 3".
    Press(VK_ESCAPE);
    EXPECT_EQ(ended.back(), "<null>");
    EXPECT_EQ(caption(2), "Frame 3");

    refuse = true;
    // With the parent refusing LVN_BEGINLABELEDIT, LVM_EDITLABEL returns no window.
    EXPECT_EQ(SendMessage(lv, LVM_EDITLABEL, 0, 0), 0);
    refuse = false;

    // Row 0's label point is converted from the list's client coordinates by At so ClickScreen can
    // use it.
    TPoint label = At(lv, RowPoint(lv, 0).X, RowPoint(lv, 0).Y);
    // The first click only focuses row 0 and must start no edit.
    ClickScreen(label);
    EXPECT_EQ(SendMessage(lv, LVM_GETEDITCONTROL, 0, 0), 0);
    // Moving the clock on 2000 keeps the second click from counting as a double click. The edit
    // starts only after more time passes without one, so the clock advances again and Pump runs
    // before checking.
    FClock.Advance(2000);
    ClickScreen(label);
    FClock.Advance(2000);
    Pump();
    edit = reinterpret_cast<HWND>(SendMessage(lv, LVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetWindowTextString(edit), "Frame 1");
    // Deleting the item under edit cancels the edit.
    SendMessage(lv, LVM_DELETEITEM, 0, 0);
    EXPECT_FALSE(IsWindow(edit));
}
