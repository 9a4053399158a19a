/*
 * Tests list boxes and combo boxes through the ControlsTest fixture. Each test makes a control
 * with Control, then drives it with sent messages or with queued keys and clicks that are pumped
 * through. The parent's WM_COMMAND notifications are recorded in Notes and read back with Codes. A
 * test clears Notes just before the step whose notifications it checks, so that earlier messages
 * are not counted.
 */
#include "ControlsTestSupport.h"

#include <algorithm>

using namespace controlstest;

namespace {

// The buffer is zero-filled and holds 256 characters, so this helper suits only the short item
// texts these tests add.
std::string ItemText(HWND list, int i) {
    char buffer[256] = {};
    SendMessage(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

// Tests count single codes because other notifications may arrive between the ones they check.
int Count(const std::vector<UINT>& codes, UINT code) {
    return int(std::count(codes.begin(), codes.end(), code));
}

} // namespace

// LBS_SORT ignores case here: "Apple" sorts first and lowercase "pear" sorts last (Apple, banana,
// cherry, pear).
TEST_F(ControlsTest, ListBoxSortsFindsAndMovesTheSelectionByKeys) {
    HWND list = Control(WC_LISTBOX, LBS_NOTIFY | LBS_SORT | WS_VSCROLL, {10, 10, 150, 110});
    for (const char* s : {"pear", "Apple", "banana", "cherry"})
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    EXPECT_EQ(ItemText(list, 0), "Apple");
    EXPECT_EQ(ItemText(list, 3), "pear");
    // Starting from -1 searches the whole list for a case-insensitive prefix, so "CH" finds
    // "cherry" at index 2.
    EXPECT_EQ(SendMessage(list, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("CH")), 2);
    // The exact search needs the whole item text, so the prefix "ban" does not match "banana".
    EXPECT_EQ(SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>("ban")), LB_ERR);
    SendMessage(list, LB_SETITEMDATA, 1, 42);
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 1, 0), 42);
    // Selection by code sends nothing; by keys and clicks it tells the parent.
    SendMessage(list, LB_SETCURSEL, 0, 0);
    EXPECT_TRUE(Codes(WM_COMMAND).empty());
    SetFocus(list);
    Notes.clear();
    Press(VK_DOWN);
    Press(VK_END);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 3);
    // Down moves from 0 to 1 and End moves from 1 to 3; each key-driven change sends one
    // LBN_SELCHANGE.
    EXPECT_EQ(Count(Codes(WM_COMMAND), LBN_SELCHANGE), 2);
    TRect r;
    SendMessage(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    // The click lands two pixels inside item 1's rectangle, so it picks item 1 whatever the item
    // height is.
    Click(list, 5, r.Top + 2);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    // A typed letter jumps to the next item starting with it, here "cherry" at 2.
    Type("c");
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
    // With four items, index 9 is out of range.
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 9, 0), LB_ERR);
}

TEST_F(ControlsTest, AListBoxTheOwnerDestroysWhenItsSelectionChangesTakesTheClickWithoutTouchingItself) {
    HWND list = Control(WC_LISTBOX, LBS_NOTIFY, {10, 10, 150, 110});
    for (const char* s : {"one", "two", "three"})
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // The recording handler is copied first so the wrapper can still pass every message on to it
    // and Codes keeps working after the list is gone.
    auto record = Handlers()[Parent];
    Handlers()[Parent] = [record, list](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        if (msg == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE && reinterpret_cast<HWND>(lParam) == list)
            DestroyWindow(list);
        return record(hwnd, msg, wParam, lParam, result);
    };
    SetFocus(list);
    int h = int(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
    // y = h + 1 falls inside the second item, so the click changes the selection and the parent
    // destroys the list while the list is still handling the click.
    Click(list, 5, h + 1);
    EXPECT_FALSE(IsWindow(list));
    EXPECT_EQ(Count(Codes(WM_COMMAND), LBN_SELCHANGE), 1);
    // Nothing holds the mouse for the window that went.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ControlsTest, ExtendedListBoxSelectsRangesWithShiftAndTogglesWithControl) {
    HWND list = Control(WC_LISTBOX, LBS_NOTIFY | LBS_EXTENDEDSEL, {10, 10, 150, 200});
    for (int i = 0; i < 6; ++i)
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(i).c_str()));
    int h = int(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
    // Each y of h * k + 1 falls just inside item k: the plain click picks 1, the Shift click
    // extends the selection to 3, and the Control click adds 5, which gives {1, 2, 3, 5}.
    Click(list, 5, h * 1 + 1);
    QueueKeyInput(VK_SHIFT, true);
    Click(list, 5, h * 3 + 1);
    QueueKeyInput(VK_SHIFT, false);
    QueueKeyInput(VK_CONTROL, true);
    Click(list, 5, h * 5 + 1);
    QueueKeyInput(VK_CONTROL, false);
    Pump();
    int items[8] = {};
    int n = int(SendMessage(list, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(items)));
    EXPECT_EQ(std::vector<int>(items, items + n), (std::vector<int>{1, 2, 3, 5}));
    // A list with extended selection refuses the single-selection message.
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ControlsTest, OwnerDrawListBoxAsksItsParentToMeasureAndDraw) {
    HWND list = Control(WC_LISTBOX, LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS, {10, 10, 150, 200});
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("a"));
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("b"));
    EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, 1, 0), 20);
    Notes.clear();
    SendMessage(list, LB_SETCURSEL, 1, 0);
    UpdateWindow(list);
    bool drewSelected = false;
    // Drawing the list must have produced a WM_DRAWITEM for item 1 that carries the selected
    // state.
    for (const Note& n : Notes)
        if (n.Message == WM_DRAWITEM && n.Item == 1 && (n.NewState & ODS_SELECTED))
            drewSelected = true;
    EXPECT_TRUE(drewSelected);
    SendMessage(list, LB_SETHORIZONTALEXTENT, 400, 0);
    EXPECT_EQ(SendMessage(list, LB_GETHORIZONTALEXTENT, 0, 0), 400);
}

TEST_F(ControlsTest, ComboDropDownClosesOnAClickOutsideAndKeepsTheSelection) {
    HWND combo = Control(WC_COMBOBOX, CBS_DROPDOWNLIST, {10, 10, 150, 30});
    // Four items are added without LBS_SORT-style ordering checks; index 1 is "Don't Remove", the
    // text expected at the end.
    for (const char* s : {"None", "Don't Remove", "Background", "Previous"})
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessage(combo, CB_SETCURSEL, 1, 0);
    EXPECT_TRUE(Codes(WM_COMMAND).empty()); // selection by code is silent
    SetFocus(combo);
    Notes.clear();
    Press(VK_F4);
    EXPECT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    Press(VK_DOWN); // moves the highlight only
    // The screen point lies outside the combo and its list, so the drop-down closes as a cancel
    // and the highlighted item is not taken.
    ClickScreen({480, 380});
    EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Codes(WM_COMMAND), (std::vector<UINT>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
    EXPECT_EQ(GetWindowTextString(combo), "Don't Remove");
}

TEST_F(ControlsTest, ComboListClickChoosesAnItemAndTypingSearches) {
    HWND combo = Control(WC_COMBOBOX, CBS_DROPDOWNLIST, {10, 10, 150, 30});
    for (const char* s : {"None", "Don't Remove", "Background", "Previous"})
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // x = 130 in a 150-wide combo lies on the drop button at its right end.
    Click(combo, 130, 10); // the drop button
    ASSERT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    TRect dropped;
    SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    int itemH = int(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
    Notes.clear();
    // The 1 skips the list's top edge, and itemH * 2 + itemH / 2 is the middle of the third row,
    // so the click chooses index 2.
    ClickScreen({dropped.Left + 10, dropped.Top + 1 + itemH * 2 + itemH / 2});
    EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Codes(WM_COMMAND), (std::vector<UINT>{CBN_SELENDOK, CBN_SELCHANGE, CBN_CLOSEUP}));
    Type("p");
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 3);
    Type("r"); // "pr" still matches "Previous"
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 3);
    // Advancing the fixture's clock by 1.5 seconds ends the typed prefix, so "n" starts a new
    // search and matches "None".
    FClock.Advance(1500); // after a pause a new search starts
    Type("n");
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
}

TEST_F(ControlsTest, DropDownComboEditsTextAndFollowsTheList) {
    HWND combo = Control(WC_COMBOBOX, CBS_DROPDOWN, {10, 10, 150, 30});
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("alpha"));
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("beta"));
    SetFocus(combo);
    // A drop-down combo passes the focus to its child edit, which is why the focused window
    // differs from the combo.
    HWND edit = GetFocus();
    EXPECT_NE(edit, combo);
    EXPECT_EQ(GetParent(edit), combo);
    Notes.clear();
    Type("z");
    EXPECT_EQ(GetWindowTextString(combo), "z");
    EXPECT_EQ(Count(Codes(WM_COMMAND), CBN_EDITCHANGE), 1);
    // With no item selected, Down picks the first item and copies its text into the edit.
    Press(VK_DOWN);
    EXPECT_EQ(GetWindowTextString(combo), "alpha");
    EXPECT_EQ(Count(Codes(WM_COMMAND), CBN_EDITCHANGE), 1); // the combo's own change is not an edit
    // The combo's prefix search ignores case too, so "BE" finds "beta".
    EXPECT_EQ(SendMessage(combo, CB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("BE")), 1);
}

TEST_F(ControlsTest, ListBoxTopIndexLeavesNoEmptyRoomBelowTheLastItem) {
    HWND list = Control(WC_LISTBOX, 0, {10, 10, 150, 10});
    int h = int(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
    // The style has no border, so a window h * 4 high has room for exactly four items.
    SetWindowPos(list, nullptr, 0, 0, 140, h * 4, SWP_NOMOVE | SWP_NOZORDER);
    for (int i = 0; i < 6; ++i)
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x"));
    SendMessage(list, LB_SETTOPINDEX, 5, 0);
    // Top index 5 is clamped to 2 = 6 - 4, the highest index that still fills the window down to
    // the last item.
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 2);
    SendMessage(list, LB_DELETESTRING, 5, 0);
    SendMessage(list, LB_DELETESTRING, 4, 0);
    // With four items left, all of them fit, so the top index falls back to 0.
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
}
