// Combo items on real toolbar windows: the prefix search, the list's size and placement, and the keys, the
// wheel and the mouse scripted through the headless screen's input queue.
#include "WindowItemFixture.h"

#include "platform/vcl/StringList.h"
#include "platform/win/user/Metrics.h"

#include <string>
#include <vector>

using namespace bars;
using namespace barstest;

namespace {

// Fixture for one combo item on a shown toolbar. `Combo` stays null until `MakeComboBar` runs, and
// every helper below except `MakeComboBar` reads it, so each test that uses them calls
// `MakeComboBar` first.
class ComboItemTest : public WindowItemFixture {
protected:
    // Creates the combo owned by `Form` and adds the entries in the given order. It shows the bar
    // with `text` as the starting value and keeps the combo in `Combo` for the other helpers.
    TxbBarCombo* MakeComboBar(std::initializer_list<const char*> entries, const std::string& text = "") {
        Combo = new TxbBarCombo(Form);
        for (const char* entry : entries)
            Combo->GetItems()->Add(entry);
        ShowBarWith(Combo, text);
        return Combo;
    }
    // The `dynamic_cast` yields null if the bar's edit control is not a combo control.
    TxbBarComboControl* ComboControl() { return dynamic_cast<TxbBarComboControl*>(EditControl()); }
    // Returns null while the list box has no handle, so `ListShown` is false before the first
    // drop-down instead of asking for a window.
    win::HWND List() { return Combo->GetListBox()->HandleAllocated() ? Combo->GetListBox()->GetHandle() : nullptr; }
    bool ListShown() { return List() && win::IsWindowVisible(List()); }
    // The list's outer rectangle in screen coordinates. The height and width checks below count
    // its frame.
    win::TRect ListRect() {
        win::TRect r{};
        win::GetWindowRect(List(), &r);
        return r;
    }
    // The drop-down button on the screen.
    win::TPoint ButtonPoint() {
        // The button rectangle is in the bar window's client coordinates. Mapping it as two points
        // to the null window converts both corners to the screen. For example, {10,2,22,20} has
        // its centre at (16,11) before the offset is added.
        win::TRect b = ComboControl()->GetButtonRect();
        win::MapWindowPoints(Bar->GetControl()->GetHandle(), nullptr, reinterpret_cast<win::TPoint*>(&b), 2);
        return {(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2};
    }
    // The screen centre of entry index of the open list.
    win::TPoint EntryPoint(int32_t index) {
        // The entry rectangle is relative to the list window, so it is mapped from `List()`, not
        // from the bar.
        win::TRect r = Combo->GetListBox()->ItemRect(index);
        win::MapWindowPoints(List(), nullptr, reinterpret_cast<win::TPoint*>(&r), 2);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    // Asks the combo for the height of entry 0 through the reference parameter. `h` starts at 0.
    int32_t RowHeight() {
        int32_t h = 0;
        Combo->MeasureItemHeight(0, h);
        return h;
    }
    TxbBarCombo* Combo = nullptr;
};

// The combo kinds take user item slots 2 and 3, and the sub item follows at 4, so the combo
// registrations run before the sub item's.
TEST_F(ComboItemTest, KindsJoinTheRegistryInOrder) {
    EXPECT_EQ(GetUserItemClass(2), std::type_index(typeid(TCustomxbBarCombo)));
    EXPECT_EQ(GetUserItemClass(3), std::type_index(typeid(TxbBarCombo)));
    EXPECT_EQ(GetUserItemClass(4), std::type_index(typeid(TxbBarSubItem)));
}

// The match with the longest shared prefix wins, and the first entry wins a tie; case is ignored,
// umlauts too. For "bana", Banana shares 4 letters and Band shares 3, so the result is 0. For
// "bx", only "b" is shared and Banana is first, so the result is 0. An empty text, or one whose
// first letter matches nothing, gives -1.
TEST_F(ComboItemTest, FindItemByPrefix) {
    // A single combo owned by `Form`, without a bar, reused for every case; its entries are
    // cleared before each case.
    auto* combo = new TxbBarCombo(Form);
    struct Case {
        std::vector<const char*> Entries;
        const char* Text;
        int32_t Expected;
    };
    const Case cases[] = {
        {{"Apple", "Apricot"}, "ap", 0},   {{"Apple", "Apricot"}, "APPLE", 0}, {{"Apple", "Apricot"}, "apr", 1},
        {{"Banana", "Band"}, "band", 1},   {{"Banana", "Band"}, "bana", 0},    {{"Banana", "Band"}, "bx", 0},
        {{"Banana", "Band"}, "", -1},      {{"Banana", "Band"}, "x", -1},      {{"Ärger", "Ärmel"}, "ärm", 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Text);
        combo->GetItems()->Clear();
        for (const char* entry : k.Entries)
            combo->GetItems()->Add(entry);
        EXPECT_EQ(combo->FindItemByPrefix(k.Text), k.Expected);
    }
}

// An index past the entries counts as none and empties the text. `SetText` finds "three"
// regardless of case. Deleting the selected entry resets the index to -1 and the text to empty.
TEST_F(ComboItemTest, ItemIndexAndText) {
    auto* combo = new TxbBarCombo(Form);
    int changes = 0;
    // Counts every `OnChange` call over the whole sequence.
    combo->OnChange = [&](vcl::TObject*) { ++changes; };
    for (const char* entry : {"one", "two", "three"})
        combo->GetItems()->Add(entry);
    combo->SetItemIndex(1);
    EXPECT_EQ(combo->GetText(), "two");
    combo->SetItemIndex(7);
    EXPECT_EQ(combo->GetItemIndex(), -1);
    EXPECT_EQ(combo->GetText(), "");
    combo->SetText("THREE");
    EXPECT_EQ(combo->GetItemIndex(), 2);
    combo->SetItemIndex(2);
    combo->GetItems()->Delete(2);
    EXPECT_EQ(combo->GetItemIndex(), -1);
    EXPECT_EQ(combo->GetText(), "");
    EXPECT_EQ(changes, 4);
}

// F4 toggles the list while the edit has focus.
TEST_F(ComboItemTest, F4AndAltArrowsToggleTheList) {
    MakeComboBar({"one", "two", "three"});
    ClickIntoEdit();
    ASSERT_TRUE(ComboControl()->IsEditing());
    Press(win::VK_F4);
    EXPECT_TRUE(ListShown());
    Press(win::VK_F4);
    EXPECT_FALSE(ListShown());
    // Alt+Down and Alt+Up toggle on the key-down and never reach the edit.
    const win::HWND edit = ComboControl()->GetChildWindow();
    // lParam bit 29 (0x20000000) is the context code that marks Alt as held for a system key
    // message.
    win::SendMessage(edit, win::WM_SYSKEYDOWN, win::VK_DOWN, 0x20000000);
    EXPECT_TRUE(ComboControl()->IsDropDownOpen());
    // The key-up does not toggle the list a second time.
    win::SendMessage(edit, win::WM_SYSKEYUP, win::VK_DOWN, 0x20000000);
    EXPECT_TRUE(ComboControl()->IsDropDownOpen());
    win::SendMessage(edit, win::WM_SYSKEYDOWN, win::VK_UP, 0x20000000);
    EXPECT_FALSE(ComboControl()->IsDropDownOpen());
    // The edit stays empty, so no arrow key reached it as input.
    EXPECT_EQ(WindowText(), "");
}

// While the list is open, typed letters search it.
TEST_F(ComboItemTest, ListKeysGoToTheOpenListAndLettersSearch) {
    MakeComboBar({"Apple", "Apricot", "Banana"});
    ClickIntoEdit();
    Press(win::VK_F4);
    ASSERT_TRUE(ListShown());
    // "ap" only moves the control's own index to the first prefix match (0). The list box gets no
    // selection until the whole word "apple" is typed.
    Type("ap");
    EXPECT_EQ(Combo->GetListBox()->GetItemIndex(), -1);
    EXPECT_EQ(Combo->GetListBox()->GetTopIndex(), 0);
    EXPECT_EQ(ComboControl()->GetItemIndex(), 0);
    Type("ple");
    EXPECT_EQ(Combo->GetListBox()->GetItemIndex(), 0);
    // Down goes to the list, which shows its choice in the edit part.
    Press(win::VK_DOWN);
    EXPECT_EQ(Combo->GetListBox()->GetItemIndex(), 1);
    EXPECT_EQ(WindowText(), "Apricot");
    // Page Down stops at the last of the three entries (index 2), and Page Up at the first.
    Press(win::VK_NEXT);
    EXPECT_EQ(Combo->GetListBox()->GetItemIndex(), 2);
    Press(win::VK_PRIOR);
    EXPECT_EQ(Combo->GetListBox()->GetItemIndex(), 0);
    // Up at entry 0 stays at 0. Nothing has been committed, so the combo item's index is still -1.
    Press(win::VK_UP);
    EXPECT_EQ(Combo->GetListBox()->GetItemIndex(), 0);
    EXPECT_EQ(Combo->GetItemIndex(), -1);
}

// A read-only combo ignores both F4 and the button. Making it read-only while the list is open
// means the next F4 does not leave the list shown.
TEST_F(ComboItemTest, ReadOnlyNeverOpensButClosesWhenMadeReadOnlyWhileOpen) {
    MakeComboBar({"one", "two"});
    Combo->SetReadOnly(true);
    ClickIntoEdit();
    Press(win::VK_F4);
    EXPECT_FALSE(ListShown());
    ClickAt(ButtonPoint());
    EXPECT_FALSE(ListShown());
    Combo->SetReadOnly(false);
    ClickIntoEdit();
    Press(win::VK_F4);
    ASSERT_TRUE(ListShown());
    Combo->SetReadOnly(true);
    Press(win::VK_F4);
    EXPECT_FALSE(ListShown());
}

// Starting from "two" (index 1), Down shows "three".
TEST_F(ComboItemTest, DownStepsEnterCommitsOnceEscapeKeepsTheValue) {
    MakeComboBar({"one", "two", "three"}, "two");
    ClickIntoEdit();
    Press(win::VK_DOWN);
    EXPECT_EQ(WindowText(), "three");
    // At the last entry Down moves neither the entry nor the caret.
    win::SendMessage(ComboControl()->GetChildWindow(), win::EM_SETSEL, 1, 1);
    Press(win::VK_DOWN);
    win::DWORD start = 0, end = 0;
    win::SendMessage(ComboControl()->GetChildWindow(), win::EM_GETSEL, reinterpret_cast<win::WPARAM>(&start),
                     reinterpret_cast<win::LPARAM>(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(ComboControl()->GetItemIndex(), 2);
    // Escape drops the uncommitted step and restores index 1 and "two" without reporting a change.
    Press(win::VK_ESCAPE);
    EXPECT_EQ(Combo->GetItemIndex(), 1);
    EXPECT_EQ(Combo->GetText(), "two");
    EXPECT_TRUE(Changes.empty());
    ClickIntoEdit();
    // Up from "two" goes to "one", and Enter commits it. `Changes` is expected to hold exactly
    // that one value.
    Press(win::VK_UP);
    Press(win::VK_RETURN);
    EXPECT_EQ(Combo->GetItemIndex(), 0);
    EXPECT_EQ(Changes, std::vector<std::string>{"one"});
}

// The eleven entries make the list scrollable once it is open.
TEST_F(ComboItemTest, TheWheelStepsAClosedComboAndScrollsAnOpenList) {
    MakeComboBar({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}, "a");
    ClickIntoEdit();
    const win::HWND edit = ComboControl()->GetChildWindow();
    const win::TRect r = EditScreenRect();
    // `WM_MOUSEWHEEL` carries screen coordinates in lParam. The point lies 10 by 5 pixels inside
    // the edit.
    const win::LPARAM at = win::MAKELPARAM(r.Left + 10, r.Top + 5);
    // The high word of wParam is the signed delta: uint16_t(-120) is one notch toward the user,
    // and it steps "a" to "b"; +120 steps back.
    win::SendMessage(edit, win::WM_MOUSEWHEEL, win::MAKEWPARAM(0, uint16_t(-120)), at);
    EXPECT_EQ(WindowText(), "b");
    win::SendMessage(edit, win::WM_MOUSEWHEEL, win::MAKEWPARAM(0, 120), at);
    EXPECT_EQ(WindowText(), "a");
    Press(win::VK_F4);
    ASSERT_TRUE(ListShown());
    // With the list open, the same notch scrolls the list's top index to 1 and leaves the value
    // "a".
    win::SendMessage(edit, win::WM_MOUSEWHEEL, win::MAKEWPARAM(0, uint16_t(-120)), at);
    EXPECT_EQ(Combo->GetListBox()->GetTopIndex(), 1);
    EXPECT_EQ(WindowText(), "a");
}

// With the editor hidden, a click on the value area opens the list; `Repaint` lays out the changed
// item before the click.
TEST_F(ComboItemTest, WithoutTheEditorAPressOnTheValueOpensTheList) {
    MakeComboBar({"one", "two"});
    Combo->SetShowEditor(false);
    Repaint();
    ClickIntoEdit();
    EXPECT_TRUE(ListShown());
}

// Height is a 4-pixel frame plus one row per shown entry, for example 4 + 3 × 16 = 52 for three
// rows of 16. Width is the drop-down width plus the same 4 pixels: 150 + 4 = 154.
TEST_F(ComboItemTest, TheListsSize) {
    MakeComboBar({"one", "two", "three"});
    Combo->SetDropDownWidth(150);
    ClickAt(ButtonPoint());
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(ListRect().Bottom - ListRect().Top, 4 + 3 * RowHeight());
    EXPECT_EQ(ListRect().Right - ListRect().Left, 154);
    Press(win::VK_ESCAPE);
    // The list is closed and the bar deactivated so the next click opens it anew with the new
    // count.
    Bar->GetControl()->DeactivateAll();
    // With only 2 of the 3 entries shown, the height drops to two rows and a vertical scroll bar's
    // width is added: 154 + `SM_CXVSCROLL`.
    Combo->SetDropDownCount(2);
    ClickAt(ButtonPoint());
    ASSERT_TRUE(ListShown());
    EXPECT_EQ(ListRect().Bottom - ListRect().Top, 4 + 2 * RowHeight());
    EXPECT_EQ(ListRect().Right - ListRect().Left, 154 + win::GetSystemMetrics(win::SM_CXVSCROLL));
}

// `DropDown` takes the point at which the item's lower left corner would be.
TEST_F(ComboItemTest, ThePlacementStaysInTheWorkArea) {
    MakeComboBar({"one", "two", "three"});
    Combo->SetDropDownWidth(150);
    ClickIntoEdit();
    const win::TRect item = EditScreenRect();
    const int32_t captionWidth = ComboControl()->GetCaptionWidth();
    const win::TRect work = GetWorkAreaAtPoint({item.Left, item.Top});
    // Below the item on a horizontal toolbar.
    Combo->DropDown(item.Left + captionWidth, item.Bottom);
    const int32_t listHeight = 4 + 3 * RowHeight();
    EXPECT_EQ(ListRect().Left, item.Left + captionWidth);
    EXPECT_EQ(ListRect().Top, item.Bottom);
    // Near the bottom with more room above: above the item.
    Combo->DropDown(item.Left, work.Bottom - 10);
    EXPECT_EQ(ListRect().Top, work.Bottom - 10 - (item.Bottom - item.Top) - listHeight);
    // Near the right edge: pushed in.
    Combo->DropDown(work.Right - 20, item.Bottom);
    EXPECT_EQ(ListRect().Right, work.Right);
    Combo->CloseUp();
}

// Pressing on the arrow opens the list, and releasing over an entry selects it, closes the list,
// commits once, and leaves no bar control active.
TEST_F(ComboItemTest, PressOnTheArrowDraggedIntoTheListSelectsAndClosesTheMenus) {
    MakeComboBar({"one", "two", "three"});
    const win::TPoint button = ButtonPoint();
    FScreen.InjectMouse(win::MouseAction::Move, button);
    FScreen.InjectMouse(win::MouseAction::LeftDown, button);
    Pump();
    ASSERT_TRUE(ListShown());
    const win::TPoint third = EntryPoint(2);
    // A move just inside the entry comes before the move onto its centre, so the list sees the
    // pointer travel inside it before the release.
    FScreen.InjectMouse(win::MouseAction::Move, {third.X, third.Y - 1});
    FScreen.InjectMouse(win::MouseAction::Move, third);
    FScreen.InjectMouse(win::MouseAction::LeftUp, third);
    Pump();
    EXPECT_FALSE(ListShown());
    EXPECT_EQ(Combo->GetItemIndex(), 2);
    EXPECT_EQ(Changes, std::vector<std::string>{"three"});
    EXPECT_EQ(GetActiveBarControl(), nullptr);
}

// A press inside the open list keeps the list shown and the bar active. Only the release on the
// entry selects index 1.
TEST_F(ComboItemTest, AClickIntoTheOpenListClosesNoMenuUntilReleasedOnAnEntry) {
    MakeComboBar({"one", "two", "three"});
    ClickAt(ButtonPoint());
    ASSERT_TRUE(ListShown());
    const win::TPoint second = EntryPoint(1);
    FScreen.InjectMouse(win::MouseAction::Move, second);
    FScreen.InjectMouse(win::MouseAction::LeftDown, second);
    Pump();
    EXPECT_TRUE(ListShown());
    EXPECT_EQ(GetActiveBarControl(), Bar->GetControl());
    FScreen.InjectMouse(win::MouseAction::LeftUp, second);
    Pump();
    EXPECT_EQ(Combo->GetItemIndex(), 1);
    EXPECT_TRUE(Errors.empty());
}

// Starts at "three" (index 2).
TEST_F(ComboItemTest, AnIndexPastTheEntriesCountsAsNone) {
    MakeComboBar({"one", "two", "three"}, "three");
    // A handler that shrinks the entries while the user types.
    Combo->OnCurChange = [this](vcl::TObject*) {
        // The handler deletes entry 2 while more than one entry remains.
        if (Combo->GetItems()->GetCount() > 1)
            Combo->GetItems()->Delete(2);
    };
    ClickIntoEdit();
    // "t" matches "two" first (index 1) once "three" is gone. The repaint must then report no
    // errors.
    Type("t");
    EXPECT_EQ(ComboControl()->GetItemIndex(), 1);
    Repaint();
    EXPECT_TRUE(Errors.empty());
}

} // namespace

namespace {

// The button rectangle is recomputed from the drawn edit rectangle, minus the frame, and the bar's
// combo button width.
TEST_F(ComboItemTest, TheStandardPainterDrawsTheButton) {
    MakeComboBar({"one", "two"});
    Repaint();
    // The frame takes 2 pixels on each side.
    win::TRect r = EditDrawScreenRect();
    win::InflateRect(&r, -2, -2);
    const int32_t width = Bar->GetControl()->GetComboButtonWidth();
    const win::TRect button{r.Right - width, r.Top, r.Right, r.Bottom};
    // The arrow size is half the button width rounded up to an odd number: a width of 12 gives 6,
    // then 7; a width of 14 gives 7, which stays.
    int32_t size = width / 2;
    if (size % 2 == 0)
        ++size;
    // This is the arrow's centre column. With width 13 and size 7, it is Left + 3 + 3 = Left + 6.
    const int32_t arrowX = button.Left + (width - size) / 2 + size / 2;
    // The arrow is size/2 + 1 rows tall and is centred vertically. With a height of 18 and size 7,
    // it is Top + (18 − 4) / 2 = Top + 7.
    const int32_t arrowY = button.Top + ((button.Bottom - button.Top) - (size / 2 + 1)) / 2;
    // Not hot: a highlight ring with a highlight column before it, the arrow in the button text colour.
    EXPECT_EQ(FScreen.ScreenPixel(button.Left, button.Top), Sys(win::COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(FScreen.ScreenPixel(button.Right - 1, button.Bottom - 1), Sys(win::COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(FScreen.ScreenPixel(button.Left - 1, button.Top + 3), Sys(win::COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(FScreen.ScreenPixel(arrowX, arrowY), Sys(win::COLOR_BTNTEXT));
    // Hot: a raised edge (shadow at the bottom and right).
    FScreen.InjectMouse(win::MouseAction::Move, {r.Left + 5, r.Top + 3});
    Repaint();
    EXPECT_EQ(FScreen.ScreenPixel(button.Right - 1, button.Bottom - 1), Sys(win::COLOR_BTNSHADOW));
    EXPECT_EQ(FScreen.ScreenPixel(button.Left, button.Top), Sys(win::COLOR_BTNHIGHLIGHT));
    // Open: a sunken edge, the arrow one pixel lower and to the right.
    ClickAt(ButtonPoint());
    ASSERT_TRUE(ListShown());
    Repaint();
    EXPECT_EQ(FScreen.ScreenPixel(button.Left, button.Top), Sys(win::COLOR_BTNSHADOW));
    EXPECT_EQ(FScreen.ScreenPixel(arrowX + 1, arrowY + 1), Sys(win::COLOR_BTNTEXT));
}

} // namespace
