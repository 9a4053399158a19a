// Edit items on real toolbar windows: the item's values, scripted typing through the headless screen's input
// queue (so the bar hooks see every key), and the frame and value drawn by the Standard painter.
#include "WindowItemFixture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace bars;
using namespace barstest;

namespace {

class EditItemTest : public WindowItemFixture {
protected:
    TxbBarEdit* MakeEditBar(const std::string& text = "old") {
        ShowBarWith(new TxbBarEdit(Form), text);
        return Edit;
    }
    std::pair<int, int> Selection() {
        win::DWORD start = 0, end = 0;
        win::SendMessage(EditControl()->GetChildWindow(), win::EM_GETSEL, reinterpret_cast<win::WPARAM>(&start),
                         reinterpret_cast<win::LPARAM>(&end));
        return {int(start), int(end)};
    }
};

// Setting the same text twice fires OnChange once. A negative maximum length reads back as 0. The
// width starts at 100, and 3 is raised to 20. The edit cannot be clicked like a button. It is
// registered as the second user item class after the button, and its control factory is
// TxbBarEditControl's.
TEST_F(EditItemTest, ValuesAndRegistration) {
    auto* edit = new TxbBarEdit(Form);
    int changes = 0;
    edit->OnChange = [&](vcl::TObject*) { ++changes; };
    edit->SetText("a");
    edit->SetText("a");
    EXPECT_EQ(changes, 1);
    edit->SetMaxLength(-5);
    EXPECT_EQ(edit->GetMaxLength(), 0);
    EXPECT_EQ(edit->GetWidth(), 100);
    edit->SetWidth(3);
    EXPECT_EQ(edit->GetWidth(), 20);
    EXPECT_FALSE(edit->CanClick());
    EXPECT_EQ(GetUserItemClass(0), std::type_index(typeid(TxbBarButton)));
    EXPECT_EQ(GetUserItemClass(1), std::type_index(typeid(TxbBarEdit)));
    EXPECT_EQ(FindItemControlClass(typeid(TxbBarEdit)), &MakeItemControl<TxbBarEditControl>);
}

// Link 1 is the edit's toolbar link, as in the other tests. There the accelerator works only while
// the caption is shown.
TEST_F(EditItemTest, AcceleratorOnToolbarsOnlyWithTheCaptionShown) {
    MakeEditBar();
    TxbBarItemLink* toolbarLink = Bar->GetItemLinks()->GetItem(1);
    EXPECT_FALSE(Edit->CanSelectByAccel(toolbarLink));
    Edit->SetShowCaption(true);
    EXPECT_TRUE(Edit->CanSelectByAccel(toolbarLink));
    Edit->SetShowCaption(false);
    // On a sub-item's menu link the accelerator works even with the caption hidden again.
    auto* sub = new TxbBarSubItem(Form);
    TxbBarItemLink* menuLink = sub->GetItemLinks()->Add();
    menuLink->SetItem(Edit);
    EXPECT_TRUE(Edit->CanSelectByAccel(menuLink));
}

// A link without its own width follows the item, so it reads 150. The second link keeps its user
// width of 60.
TEST_F(EditItemTest, WidthFollowsTheItemExceptForLinksWithTheirOwn) {
    MakeEditBar();
    auto* second = Bar->GetItemLinks()->Add();
    second->SetItem(Edit);
    second->SetUserWidth(60);
    Edit->SetWidth(150);
    EXPECT_EQ(Bar->GetItemLinks()->GetItem(1)->GetWidth(), 150);
    EXPECT_EQ(second->GetWidth(), 60);
    // The messages are pumped and the links arranged again before reading the control and
    // ItemRect. That way both show the new width of 150.
    Pump();
    Bar->GetControl()->ArrangeItemLinks();
    ASSERT_NE(EditControl(), nullptr);
    EXPECT_EQ(EditControl()->GetWidth(), 150);
    EXPECT_EQ(RectWidth(Bar->GetItemLinks()->GetItem(1)->ItemRect), 150);
    // A client-aligned edit needs its caption and 20 pixels.
    Edit->SetShowCaption(true);
    EXPECT_EQ(EditControl()->GetClientAlignWidth(), EditControl()->GetCaptionWidth() + 20);
    // A caption width above 6 shows the caption was actually measured, not left at zero.
    EXPECT_GT(EditControl()->GetCaptionWidth(), 6);
}

// The click selects all three characters of "old", so typing replaces them. Enter commits once:
// one Changes entry, the new text, one more use, and no active or keyboard-mode bar.
TEST_F(EditItemTest, AClickSelectsAllTypingReplacesEnterCommitsOnce) {
    MakeEditBar("old");
    ClickIntoEdit();
    ASSERT_TRUE(EditControl()->IsEditing());
    EXPECT_EQ(win::GetFocus(), EditControl()->GetChildWindow());
    EXPECT_EQ(Selection(), (std::pair<int, int>{0, 3}));
    // Letters that are mnemonics of the bar ("G", "A") reach the edit.
    Type("gah");
    EXPECT_EQ(WindowText(), "gah");
    EXPECT_EQ(Edit->GetCurText(), "gah");
    EXPECT_EQ(Edit->GetText(), "old");
    // CurChanges counts edits while typing, yet GetText still holds "old" until the commit.
    EXPECT_GT(CurChanges, 0);
    // The use count is read before Enter, so the expected +1 comes from the commit alone.
    const int32_t used = Bar->GetItemLinks()->GetItem(1)->GetUseCount();
    Press(win::VK_RETURN);
    EXPECT_EQ(Changes, std::vector<std::string>{"gah"});
    EXPECT_EQ(Edit->GetText(), "gah");
    EXPECT_EQ(Bar->GetItemLinks()->GetItem(1)->GetUseCount(), used + 1);
    EXPECT_FALSE(EditControl()->IsEditing());
    EXPECT_EQ(GetActiveBarControl(), nullptr);
    EXPECT_EQ(Manager->GetKeyboardModeBar(), nullptr);
    EXPECT_TRUE(Errors.empty());
}

// Escape drops the typed text without a Changes entry. The edit stays selected and the bar stays
// in keyboard mode.
TEST_F(EditItemTest, EscapeKeepsTheTextAndTheSelection) {
    MakeEditBar("old");
    ClickIntoEdit();
    Type("new");
    Press(win::VK_ESCAPE);
    EXPECT_TRUE(Changes.empty());
    EXPECT_EQ(Edit->GetText(), "old");
    EXPECT_FALSE(EditControl()->IsEditing());
    EXPECT_EQ(Bar->GetControl()->GetSelectedControl(), EditControl());
    EXPECT_EQ(Manager->GetKeyboardModeBar(), Bar->GetControl());
}

// With AlwaysSaveText, Escape still discards "one", but leaving the edit by clicking elsewhere
// commits "two".
TEST_F(EditItemTest, AlwaysSaveTextCommitsOnLeavingButNotOnEscape) {
    Manager->SetAlwaysSaveText(true);
    MakeEditBar("old");
    ClickIntoEdit();
    Type("one");
    Press(win::VK_ESCAPE);
    EXPECT_TRUE(Changes.empty());
    // Escape left the bar in keyboard mode, so it is deactivated before the second click starts a
    // fresh edit.
    Bar->GetControl()->DeactivateAll();
    ClickIntoEdit();
    Type("two");
    // A click on the form, outside every bar window, ends the editing.
    const win::TRect form = Form->GetBoundsRect();
    ClickAt({form.Left + 300, form.Top + 300});
    EXPECT_FALSE(EditControl()->IsEditing());
    EXPECT_EQ(Changes, std::vector<std::string>{"two"});
}

TEST_F(EditItemTest, KeyZeroInOnKeyDownKeepsTheKeyFromEditAndBar) {
    MakeEditBar("old");
    // Setting the key to 0 in OnKeyDown stops it before both the edit and the bar. Only Return and
    // Delete are zeroed here.
    Edit->OnKeyDown = [](vcl::TObject*, uint16_t& key, vcl::TShiftState) {
        if (key == win::VK_RETURN || key == win::VK_DELETE)
            key = 0;
    };
    ClickIntoEdit();
    // The whole text is selected: a Delete that reached the edit would clear it.
    Press(win::VK_DELETE);
    EXPECT_EQ(WindowText(), "old");
    Press(win::VK_RETURN);
    // The swallowed Return neither commits nor ends editing.
    EXPECT_TRUE(EditControl()->IsEditing());
    EXPECT_EQ(Manager->GetKeyboardModeBar(), Bar->GetControl());
    EXPECT_TRUE(Changes.empty());
}

// Tab commits the typed text and moves the selection to the control of link 2, the next link.
TEST_F(EditItemTest, TabCommitsAndMovesOn) {
    MakeEditBar("old");
    ClickIntoEdit();
    Type("tab");
    Press(win::VK_TAB);
    EXPECT_EQ(Changes, std::vector<std::string>{"tab"});
    EXPECT_FALSE(EditControl()->IsEditing());
    EXPECT_EQ(Bar->GetControl()->GetSelectedControl(), Bar->GetItemLinks()->GetItem(2)->GetControl());
}

// With no maximum length set, all 300 typed characters survive the commit.
TEST_F(EditItemTest, LongTextIsStoredWhole) {
    MakeEditBar("");
    ClickIntoEdit();
    const std::string text(300, 'w');
    Type(text);
    Press(win::VK_RETURN);
    EXPECT_EQ(Edit->GetText().size(), 300u);
}

// The handler deletes the item during its own commit. The edit's link leaves the bar, which ends
// with two links, and no error is recorded.
TEST_F(EditItemTest, OnChangeMayFreeTheItem) {
    MakeEditBar("old");
    Edit->OnChange = [this](vcl::TObject*) { delete Edit; };
    ClickIntoEdit();
    Type("x");
    Press(win::VK_RETURN);
    EXPECT_EQ(Bar->GetItemLinks()->GetCount(), 2);
    EXPECT_TRUE(Errors.empty());
}

TEST_F(EditItemTest, FocusEditorOnAToolbarEditsAndInAMenuDoesNothing) {
    MakeEditBar("old");
    // On a shown toolbar link, FocusEditor starts editing and gives the child window the focus.
    Edit->FocusEditor(true);
    EXPECT_TRUE(EditControl()->IsEditing());
    EXPECT_EQ(win::GetFocus(), EditControl()->GetChildWindow());
    Press(win::VK_ESCAPE);
    // Escape and DeactivateAll return the bar to idle before the menu case.
    Bar->GetControl()->DeactivateAll();

    // An edit whose only shown link lies in a menu window.
    auto* menuEdit = new TxbBarEdit(Form);
    TxbBar* menuBar = Manager->GetBars()->Add();
    menuBar->GetItemLinks()->Add()->SetItem(menuEdit);
    EXPECT_NO_THROW(menuEdit->FocusEditor(false));
    // The focus is recorded so the test can show that FocusEditor(true) leaves it where it was.
    const win::HWND focus = win::GetFocus();
    EXPECT_NO_THROW(menuEdit->FocusEditor(true));
    EXPECT_EQ(win::GetFocus(), focus);
}

// In the flat style the child edit is multi-line with auto horizontal scroll. Its formatting
// rectangle is the client area inset 2 on every side, and a click still selects all of "old".
TEST_F(EditItemTest, TheFlatEditIsMultiLineWithItsFormattingRectTheClientLessTwo) {
    Manager->SetStyle(bmsFlat);
    MakeEditBar("old");
    ClickIntoEdit();
    const win::HWND child = EditControl()->GetChildWindow();
    ASSERT_NE(child, nullptr);
    const auto style = win::DWORD(win::GetWindowLong(child, win::GWL_STYLE));
    EXPECT_EQ(style & (win::ES_MULTILINE | win::ES_AUTOHSCROLL), win::DWORD(win::ES_MULTILINE | win::ES_AUTOHSCROLL));
    win::TRect client{}, format{};
    win::GetClientRect(child, &client);
    win::SendMessage(child, win::EM_GETRECT, 0, reinterpret_cast<win::LPARAM>(&format));
    EXPECT_EQ(format, (win::TRect{client.Left + 2, client.Top + 2, client.Right - 2, client.Bottom - 2}));
    EXPECT_EQ(Selection(), (std::pair<int, int>{0, 3}));
}

TEST_F(EditItemTest, TheStandardPainterDrawsTheFrameAndTheValue) {
    MakeEditBar("");
    Repaint();
    win::TRect r = EditDrawScreenRect();
    const int32_t midY = (r.Top + r.Bottom) / 2;
    // The pixel just left of the drawn rectangle gives the bar's background colour. The rings are
    // compared against it.
    const win::COLORREF face = FScreen.ScreenPixel(r.Left - 1, midY);
    // Each Probe names a sampled point for SCOPED_TRACE and gives the colour expected there.
    struct Probe {
        const char* Name;
        int32_t X, Y;
        win::COLORREF Expected;
    };
    // Not highlighted: both rings show the bar's background; the value area is the window colour.
    for (const Probe& p : {Probe{"outer ring", r.Left, midY, face}, Probe{"inner ring", r.Left + 1, midY, face},
                           Probe{"value", r.Left + 2, midY, Sys(win::COLOR_WINDOW)},
                           Probe{"value right", r.Right - 3, r.Top + 2, Sys(win::COLOR_WINDOW)}}) {
        SCOPED_TRACE(p.Name);
        EXPECT_EQ(FScreen.ScreenPixel(p.X, p.Y), p.Expected);
    }
    // Highlighted: a sunken outer edge (shadow top and left, highlight bottom and right), the inner ring in
    // the bar's brush.
    FScreen.InjectMouse(win::MouseAction::Move, {r.Left + 10, midY});
    Repaint();
    ASSERT_EQ(Bar->GetControl()->GetSelectedControl(), EditControl());
    for (const Probe& p : {Probe{"top", (r.Left + r.Right) / 2, r.Top, Sys(win::COLOR_BTNSHADOW)},
                           Probe{"left", r.Left, midY, Sys(win::COLOR_BTNSHADOW)},
                           Probe{"bottom", (r.Left + r.Right) / 2, r.Bottom - 1, Sys(win::COLOR_BTNHIGHLIGHT)},
                           Probe{"right", r.Right - 1, midY, Sys(win::COLOR_BTNHIGHLIGHT)},
                           Probe{"inner", r.Left + 1, midY, face},
                           Probe{"value", r.Left + 2, midY, Sys(win::COLOR_WINDOW)}}) {
        SCOPED_TRACE(p.Name);
        EXPECT_EQ(FScreen.ScreenPixel(p.X, p.Y), p.Expected);
    }
    // Disabled: the inner ring in the highlight colour, the value area in the bar's colour.
    Edit->SetEnabled(false);
    Repaint();
    EXPECT_EQ(FScreen.ScreenPixel(r.Left + 1, midY), Sys(win::COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(FScreen.ScreenPixel(r.Left + 2, midY), face);
}

} // namespace

namespace {

// A lone Alt ends editing and puts the main menu bar into keyboard mode. Shift+F10 also ends
// editing, but F10 never reaches OnKeyDown and no bar enters keyboard mode.
TEST_F(EditItemTest, ALoneAltEndsEditingAndOpensTheMainMenuShiftF10ReachesNeither) {
    // A main menu bar above the toolbar.
    TxbBar* main = Manager->GetBars()->Add();
    main->SetIsMainMenu(true);
    main->SetDockingStyle(dsTop);
    auto* file = new TxbBarSubItem(Form);
    file->SetCaption("&File");
    main->GetItemLinks()->Add()->SetItem(file);
    main->SetVisible(true);
    MakeEditBar("old");
    // The main menu's window is created and the messages pumped, so the bar exists on screen
    // before Alt is pressed.
    main->GetControl()->HandleNeeded();
    Pump();
    std::vector<uint16_t> keys;
    Edit->OnKeyDown = [&](vcl::TObject*, uint16_t& key, vcl::TShiftState) { keys.push_back(key); };
    ClickIntoEdit();
    ASSERT_TRUE(EditControl()->IsEditing());
    Press(win::VK_MENU);
    EXPECT_FALSE(EditControl()->IsEditing());
    EXPECT_EQ(Manager->GetKeyboardModeBar(), main->GetControl());
    // The main menu leaves keyboard mode so the second click starts editing afresh.
    main->GetControl()->DeactivateAll();

    ClickIntoEdit();
    ASSERT_TRUE(EditControl()->IsEditing());
    // The recorded keys are cleared so only keys from the Shift+F10 chord are counted.
    keys.clear();
    Chord(win::VK_SHIFT, win::VK_F10);
    EXPECT_FALSE(EditControl()->IsEditing());
    EXPECT_EQ(std::count(keys.begin(), keys.end(), uint16_t(win::VK_F10)), 0);
    EXPECT_EQ(Manager->GetKeyboardModeBar(), nullptr);
    EXPECT_TRUE(Errors.empty());
}

} // namespace
