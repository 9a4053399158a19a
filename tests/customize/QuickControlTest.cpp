// The quick customization menu of a toolbar's end mark: what it lists, its sub-menu of check entries, its
// placement in the work area, its closing, and a manager freed while it is open.
#include "../bars/ToolbarTestSupport.h"
#include "CustomizeTestSupport.h"

#include "bars/xbBarButton.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarSubMenu.h"
#include "bars/xbBarToolbar.h"
#include "bars/xbBars.h"
#include "customize/xbBarQuickControl.h"
#include "lookandfeel/xbOffice11.h"
#include "platform/vcl/Bitmap.h"
#include "platform/win/kernel/MulDiv.h"
#include "platform/win/user/User.h"

using namespace bars;
using namespace barstest;
using namespace customize;
using namespace lookandfeel;

namespace {

class QuickControlTest : public ToolbarFixture {
protected:
    // A bar of buttons with those captions, docked at the top and shown on a form of that width.
    TxbBar* ShownBar(const std::vector<std::string>& captions, int32_t formWidth = 640) {
        Form->SetBounds(0, 0, formWidth, 300);
        ShowFormOnOneMonitor();
        TxbBar* bar = Manager->GetBars()->Add();
        bar->SetCaption("Frames");
        bar->SetDockingStyle(dsTop);
        AddCaptionButtons(bar, captions);
        bar->SetVisible(true);
        bar->GetControl()->HandleNeeded();
        DrainMessages();
        return bar;
    }
    static std::vector<std::string> Captions(TxbBarItemLinks* links) {
        std::vector<std::string> captions;
        for (int32_t i = 0; i < links->GetCount(); ++i)
            captions.push_back(links->GetItem(i)->GetCaption());
        return captions;
    }
    TxbBarQuickControl* Open(TxbBar* bar) {
        bar->GetControl()->SetMarkState(2);
        DrainMessages();
        return GetQuickControl();
    }
    void Mouse(win::MouseAction action, const win::TPoint& screen) {
        FScreen.InjectMouse(action, screen);
        DrainMessages();
    }
    void Press(const win::TPoint& screen, bool right = false) {
        Mouse(win::MouseAction::Move, screen);
        Mouse(right ? win::MouseAction::RightDown : win::MouseAction::LeftDown, screen);
        Mouse(right ? win::MouseAction::RightUp : win::MouseAction::LeftUp, screen);
    }
    static win::TPoint Centre(TxbBarItemControl* control) {
        const win::TRect r = control->GetWindow()->GetItemScreenRect(control);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    // The sub-menu of "&Add or Remove Buttons", opened as a click on it opens it.
    TxbBarSubMenuControl* OpenSubMenu(TxbBarQuickControl* quick) {
        TxbBarItemLinks* links = quick->GetItemLinks();
        TxbBarItemControl* entry = links->GetItem(links->GetCount() - 1)->GetControl();
        quick->EnterKeyboardMode(entry);
        quick->SetKeyboardOpened(true);
        entry->DropDown(true);
        DrainMessages();
        return dynamic_cast<TxbBarSubMenuControl*>(entry->GetSubMenuWindow());
    }
};

TEST_F(QuickControlTest, PlacementBesideTheMarkWithinTheWorkArea) {
    const win::TRect work{0, 0, 800, 600};
    const win::TSize size{100, 200};
    struct Case {
        const char* Name;
        win::TRect Owner;
        bool Vertical, AlignLeft;
        win::TPoint Expected;
        int32_t Height = 200;
    } cases[] = {
        {"below, right-aligned", {300, 50, 311, 72}, false, false, {211, 72}},
        {"below, left-aligned (floating)", {300, 50, 311, 72}, false, true, {300, 72}},
        {"moved left into the work area", {750, 50, 761, 72}, false, true, {700, 72}},
        {"moved right into the work area", {20, 50, 31, 72}, false, false, {0, 72}},
        {"flips above the mark", {300, 500, 311, 522}, false, false, {211, 300}},
        {"vertical: right of the mark, top-aligned", {20, 100, 42, 111}, true, false, {42, 100}},
        {"vertical: flips left at the right edge", {770, 100, 792, 111}, true, false, {670, 100}},
        {"vertical: moved up into the work area", {20, 500, 42, 511}, true, false, {42, 400}},
        // Fitting on neither side: the side with more room, the top-left corner inside the work area.
        {"neither below nor above: below has more room", {300, 250, 311, 272}, false, false, {211, 272}, 350},
        {"neither below nor above: above has more room", {300, 330, 311, 352}, false, false, {211, 0}, 350},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceQuickMenu(c.Owner, {size.cx, c.Height}, c.Vertical, c.AlignLeft, work), c.Expected) << c.Name;
    // Too tall for the work area on either side: the top-left corner stays inside it.
    const win::TPoint tall = PlaceQuickMenu({300, 300, 311, 322}, {100, 700}, false, false, work);
    EXPECT_TRUE(win::Contains(work, tall));
    const win::TPoint wide = PlaceQuickMenu({390, 100, 412, 111}, {500, 100}, true, false, work);
    EXPECT_TRUE(win::Contains(work, wide));
    EXPECT_EQ(wide.X, 0); // more room on the left
}

TEST_F(QuickControlTest, AToolbarWhoseCommandsAllFitShowsOnlyAddOrRemoveButtons) {
    TxbBar* bar = ShownBar({"Open", "Save"});
    TxbBarControl* toolbar = bar->GetControl();
    TxbBarQuickControl* quick = Open(bar);
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(toolbar->GetQuickControl(), quick);
    EXPECT_EQ(Captions(quick->GetItemLinks()), (std::vector<std::string>{"&Add or Remove Buttons"}));
    EXPECT_TRUE(quick->GetSubItem()->GetEnabled());
    EXPECT_TRUE(quick->IsQuickCustomizingMenu());
    // Shown, beside the mark, without taking the activation.
    EXPECT_TRUE(win::IsWindowVisible(quick->GetHandle()));
    EXPECT_NE(win::GetActiveWindow(), quick->GetHandle());
    const win::TRect mark = toolbar->GetMarkScreenRect();
    win::TRect r{};
    win::GetWindowRect(quick->GetHandle(), &r);
    EXPECT_EQ(r.Top, mark.Bottom);
    // Right-aligned with the mark, moved right into the work area where it is wider than the room there.
    EXPECT_EQ(r.Left, std::max(0, mark.Right - (r.Right - r.Left)));
    // Non-client hits become the border.
    const win::LRESULT hit =
        win::SendMessage(quick->GetHandle(), win::WM_NCHITTEST, 0, win::MAKELPARAM(r.Left, r.Top));
    EXPECT_EQ(hit, win::HTBORDER);
    // Any other state frees it, and hiding it resets the mark.
    toolbar->SetMarkState(0);
    EXPECT_EQ(GetQuickControl(), nullptr);
    EXPECT_EQ(toolbar->GetQuickControl(), nullptr);
    quick = Open(bar);
    ASSERT_NE(quick, nullptr);
    win::ShowWindow(quick->GetHandle(), win::SW_HIDE);
    DrainMessages();
    EXPECT_EQ(toolbar->GetMarkState(), 0);
    EXPECT_EQ(GetQuickControl(), nullptr);
}

TEST_F(QuickControlTest, ANarrowToolbarListsItsCutOffCommandsInOrder) {
    TxbBar* bar = ShownBar({"Open", "Save", "Pause Animation", "Goto First Frame"}, 160);
    TxbBarControl* toolbar = bar->GetControl();
    std::vector<std::string> cut;
    for (int32_t i = 0; i < bar->GetItemLinks()->GetCount(); ++i) {
        TxbBarItemLink* link = bar->GetItemLinks()->GetItem(i);
        if (link->GetControl() && toolbar->GetItemRect(link->GetControl()).IsEmpty())
            cut.push_back(link->GetCaption());
    }
    ASSERT_FALSE(cut.empty());
    TxbBarQuickControl* quick = Open(bar);
    ASSERT_NE(quick, nullptr);
    cut.push_back("&Add or Remove Buttons");
    EXPECT_EQ(Captions(quick->GetItemLinks()), cut);
    toolbar->SetMarkState(0);
}

TEST_F(QuickControlTest, ANarrowToolbarListsTheRarelyUsedCommandsItHidesInTheirPlace) {
    Manager->SetStyle(bmsEnhanced); // the Standard style hides no rarely used commands
    TxbBar* bar = ShownBar({"Open", "Save", "Play", "Pause", "Rewind"});
    TxbBarItemLinks* links = bar->GetItemLinks();
    ASSERT_TRUE(links->UsesRecentItems());
    // "Pause" was used last: on a narrow form the toolbar keeps the most recently used commands that fit.
    links->GetItem(3)->MarkUsed(true);
    Form->SetBounds(0, 0, 160, 300);
    DrainMessages();
    TxbBarControl* toolbar = bar->GetControl();
    std::vector<std::string> shown, hidden;
    for (int32_t i = 0; i < links->GetCount(); ++i) {
        TxbBarItemLink* link = links->GetItem(i);
        const bool has = link->GetShownIndex() >= 0 && link->GetControl() &&
                         !toolbar->GetItemRect(link->GetControl()).IsEmpty();
        (has ? shown : hidden).push_back(link->GetCaption());
    }
    // "Pause" stays while commands before it give way: those are hidden as rarely used, not cut off.
    ASSERT_FALSE(hidden.empty());
    ASSERT_NE(std::find(shown.begin(), shown.end(), "Pause"), shown.end());
    ASSERT_NE(hidden.front(), "Rewind") << testing::PrintToString(shown);
    TxbBarQuickControl* quick = Open(bar);
    ASSERT_NE(quick, nullptr);
    hidden.push_back("&Add or Remove Buttons");
    EXPECT_EQ(Captions(quick->GetItemLinks()), hidden);
    toolbar->SetMarkState(0);
}

TEST_F(QuickControlTest, WithoutQuickCustomizingTheEntryIsDisabledWithoutASubMenu) {
    TxbBar* bar = ShownBar({"Open"});
    bar->SetAllowQuickCustomizing(false);
    // The mark is gone with the setting; the window is still made when asked for.
    TxbBarControl* toolbar = bar->GetControl();
    auto* quick = new TxbBarQuickControl(Manager, toolbar);
    EXPECT_FALSE(quick->GetSubItem()->GetEnabled());
    EXPECT_FALSE(quick->GetSubItem()->OnPopup);
    quick->Free();
}

TEST_F(QuickControlTest, TheSubMenuChecksEachCommandAndUncheckingHidesItWhileTheMenuStaysOpen) {
    TxbBar* bar = ShownBar({"Open", "Save", "Play"});
    TxbBarControl* toolbar = bar->GetControl();
    TxbBarQuickControl* quick = Open(bar);
    ASSERT_NE(quick, nullptr);
    TxbBarSubMenuControl* menu = OpenSubMenu(quick);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->IsQuickCustomizingMenu());
    TxbBarItemLinks* entries = quick->GetSubItem()->GetItemLinks();
    // No reset here (the bar was not loaded from a form): "&Customize..." begins the group.
    EXPECT_EQ(Captions(entries), (std::vector<std::string>{"", "", "", "&Customize..."}));
    EXPECT_TRUE(entries->GetItem(3)->GetBeginGroup());
    EXPECT_NE(dynamic_cast<TxbBarQuickCustExtButton*>(entries->GetItem(3)->GetItem()), nullptr);
    auto* first = dynamic_cast<TxbBarQuickCustItemControl*>(entries->GetItem(0)->GetControl());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetCaption(), "Open");
    EXPECT_EQ(dynamic_cast<TxbBarQuickCustItemControl*>(entries->GetItem(2)->GetControl())->GetCaption(), "Play");

    // An entry's check cell is the square as high as the row at its left, drawn down while the toolbar shows the
    // command: it gets the three-dimensional check mark, 9 x 7 centred in it, whose first stroke
    // (x + 1, y + 2) -> (x + 3, y + 4) -> (x + 8, y - 1) is silver and the next two black. A hidden command's cell
    // is the menu's background, button face.
    const auto markPixels = [this](TxbBarItemControl* entry) {
        const win::TRect r = entry->GetWindow()->GetItemScreenRect(entry);
        const int32_t x = (2 * r.Left + r.Bottom - r.Top - 9) / 2, y = (r.Top + r.Bottom - 7) / 2;
        return std::vector<win::COLORREF>{FScreen.ScreenPixel(x + 1, y + 2), FScreen.ScreenPixel(x + 4, y + 5)};
    };
    const win::COLORREF face = win::GetSysColor(win::COLOR_BTNFACE);
    EXPECT_EQ(markPixels(first), (std::vector<win::COLORREF>{win::RGB(192, 192, 192), win::RGB(0, 0, 0)}));
    TxbBarItemLink* open = bar->GetItemLinks()->GetItem(0);
    first->Click(false);
    DrainMessages();
    EXPECT_FALSE(open->GetVisible());
    EXPECT_EQ(markPixels(first), (std::vector<win::COLORREF>{face, face}));
    EXPECT_EQ(GetQuickControl(), quick);
    EXPECT_EQ(quick->GetItemLinks()->GetItem(quick->GetItemLinks()->GetCount() - 1)->GetControl()->GetSubMenuWindow(),
              menu);
    first->Click(false);
    EXPECT_TRUE(open->GetVisible());
    toolbar->SetMarkState(0);
}

// A check entry is a square check cell as high as its row, then the command's button: its glyph centred in a
// square of its own and its caption after it. The cell is sunken (button shadow above and left, button highlight
// below and right) while the toolbar shows the command and plain menu background while it does not; the glyph
// stays where it is. "&Customize..." is indented by the cell as well: its caption (whose accelerator's underline
// is its first dark column) starts where the check entries' captions do, 2 row heights + 3 into the row.
TEST_F(QuickControlTest, ACheckEntryShowsTheCommandsGlyphBesideItsCell) {
    Manager->SetStretchGlyphs(false);
    TxbBar* bar = ShownBar({"Open", "Save"});
    auto* item = bar->GetItemLinks()->GetItem(0)->GetItem();
    const win::COLORREF ink = win::RGB(0, 128, 0), key = win::RGB(255, 0, 255);
    vcl::TBitmap glyph;
    glyph.SetPixelFormat(vcl::pf24bit);
    glyph.SetSize(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            glyph.GetCanvas()->SetPixel(x, y, (x == 0 && y == 15) ? key : ink);
    item->SetGlyph(&glyph);
    TxbBarQuickControl* quick = Open(bar);
    ASSERT_NE(quick, nullptr);
    ASSERT_NE(OpenSubMenu(quick), nullptr);
    TxbBarItemLinks* entries = quick->GetSubItem()->GetItemLinks();
    auto* entry = dynamic_cast<TxbBarQuickCustItemControl*>(entries->GetItem(0)->GetControl());
    ASSERT_NE(entry, nullptr);
    const win::COLORREF face = win::GetSysColor(win::COLOR_BTNFACE), shadow = win::GetSysColor(win::COLOR_BTNSHADOW),
                        light = win::GetSysColor(win::COLOR_BTNHIGHLIGHT);
    const auto rowOf = [](TxbBarItemControl* control) { return control->GetWindow()->GetItemScreenRect(control); };
    const win::TRect r = rowOf(entry);
    const int h = r.Bottom - r.Top;
    ASSERT_GE(h, 18);
    // The glyph's corners (but the bottom-left one, its transparent colour) and the pixels just outside its sides.
    const int gx = r.Left + h + (h - 16) / 2, gy = r.Top + (h - 16) / 2;
    const std::pair<int, int> probes[] = {{gx, gy},         {gx + 15, gy},    {gx + 15, gy + 15}, {gx - 1, gy + 8},
                                          {gx + 16, gy + 8}, {gx + 8, gy - 1}, {gx + 8, gy + 16}};
    const std::vector<bool> expectedGlyph{true, true, true, false, false, false, false};
    const auto glyphAt = [&] {
        std::vector<bool> inked;
        for (auto [x, y] : probes)
            inked.push_back(FScreen.ScreenPixel(x, y) == ink);
        return inked;
    };
    const auto cellEdges = [&] {
        const int middle = h / 2;
        return std::vector<win::COLORREF>{FScreen.ScreenPixel(r.Left, r.Top + middle),
                                          FScreen.ScreenPixel(r.Left + middle, r.Top),
                                          FScreen.ScreenPixel(r.Left + h - 1, r.Top + middle),
                                          FScreen.ScreenPixel(r.Left + middle, r.Bottom - 1)};
    };
    EXPECT_EQ(glyphAt(), expectedGlyph);
    EXPECT_EQ(cellEdges(), (std::vector<win::COLORREF>{shadow, shadow, light, light}));
    entry->Click(false);
    DrainMessages();
    ASSERT_FALSE(bar->GetItemLinks()->GetItem(0)->GetVisible());
    EXPECT_EQ(glyphAt(), expectedGlyph);
    EXPECT_EQ(cellEdges(), (std::vector<win::COLORREF>{face, face, face, face}));

    const auto firstDarkColumn = [this](const win::TRect& row) {
        for (int x = row.Left; x < row.Right; ++x)
            for (int y = row.Top; y < row.Bottom; ++y) {
                const win::COLORREF c = FScreen.ScreenPixel(x, y);
                if (win::GetRValue(c) < 80 && win::GetGValue(c) < 80 && win::GetBValue(c) < 80)
                    return x - row.Left;
            }
        return -1;
    };
    TxbBarItemControl* customize = entries->GetItem(entries->GetCount() - 1)->GetControl();
    ASSERT_EQ(entries->GetItem(entries->GetCount() - 1)->GetCaption(), "&Customize...");
    EXPECT_EQ(firstDarkColumn(rowOf(customize)), 2 * h + 3);
    bar->GetControl()->SetMarkState(0);
}

// In the Flat and Office11 families the separator above "&Customize..." keeps that row's columns: the check cell
// (as wide as the row is high) and the glyph column (the menu's row height) + 3 are the row's caption offset, and
// the separator's 1-pixel line runs through the middle of its 5 rows from that offset + 8. In Flat the columns
// are the light button face (each channel raised by 16 % of what it lacks to 255) and the rest the window colour,
// the line button shadow; in Office11 the line is the colour set's dark separator colour.
TEST_F(QuickControlTest, TheSeparatorAboveCustomizeKeepsTheCheckCellAndGlyphColumnInFlatFamilies) {
    const win::COLORREF face = win::GetSysColor(win::COLOR_BTNFACE);
    auto lighter = [](int c) { return c + win::MulDiv(255 - c, 16, 100); };
    const win::COLORREF light =
        win::RGB(lighter(win::GetRValue(face)), lighter(win::GetGValue(face)), lighter(win::GetBValue(face)));
    for (TxbBarManagerStyle style : {bmsFlat, bmsOffice11}) {
        SCOPED_TRACE(style == bmsFlat ? "Flat" : "Office11");
        Manager->SetStyle(style);
        TxbBar* bar = ShownBar({"Open", "Save"});
        TxbBarQuickControl* quick = Open(bar);
        ASSERT_NE(quick, nullptr);
        TxbBarSubMenuControl* menu = OpenSubMenu(quick);
        ASSERT_NE(menu, nullptr);
        win::UpdateWindow(menu->GetHandle());
        TxbBarItemLinks* entries = quick->GetSubItem()->GetItemLinks();
        TxbBarItemLink* last = entries->GetItem(entries->GetCount() - 1);
        ASSERT_EQ(last->GetCaption(), "&Customize...");
        ASSERT_TRUE(last->GetBeginGroup());
        const win::TRect row = menu->GetItemScreenRect(last->GetControl());
        const int32_t offset = menu->GetMenuRowHeight() + 3 + (row.Bottom - row.Top);
        win::TRect area = last->GetControl()->GetSeparatorRect();
        ASSERT_EQ(area.Bottom - area.Top, 5);
        win::TPoint origin{0, 0};
        win::ClientToScreen(menu->GetHandle(), &origin);
        win::OffsetRect(&area, origin.X, origin.Y);
        const int32_t caption = area.Left + offset, middle = area.Top + 2;
        const win::COLORREF line = style == bmsFlat ? win::GetSysColor(win::COLOR_BTNSHADOW)
                                                    : win::COLORREF(lookandfeel::SeparatorDark);
        EXPECT_NE(FScreen.ScreenPixel(caption + 7, middle), line);
        EXPECT_EQ(FScreen.ScreenPixel(caption + 8, middle), line);
        EXPECT_EQ(FScreen.ScreenPixel(area.Right - 1, middle), line);
        if (style == bmsFlat)
            for (int32_t y = area.Top; y < area.Bottom; ++y) {
                SCOPED_TRACE(y);
                EXPECT_EQ(FScreen.ScreenPixel(area.Left, y), light);
                EXPECT_EQ(FScreen.ScreenPixel(caption - 1, y), light);
                if (y != middle) {
                    EXPECT_EQ(FScreen.ScreenPixel(caption, y), win::GetSysColor(win::COLOR_WINDOW));
                }
            }
        bar->GetControl()->SetMarkState(0);
        DrainMessages();
    }
}

TEST_F(QuickControlTest, AnEntryWhoseCommandLeftTheToolbarDrawsEmptyAndIgnoresClicks) {
    TxbBar* bar = ShownBar({"Open", "Save"});
    TxbBarQuickControl* quick = Open(bar);
    ASSERT_NE(quick, nullptr);
    ASSERT_NE(OpenSubMenu(quick), nullptr);
    auto* entry = dynamic_cast<TxbBarQuickCustItemControl*>(quick->GetSubItem()->GetItemLinks()->GetItem(1)->GetControl());
    ASSERT_NE(entry, nullptr);
    bar->GetItemLinks()->GetItem(1)->Free();
    EXPECT_EQ(entry->GetRepresented(), nullptr);
    EXPECT_EQ(entry->GetCaption(), "");
    entry->Click(false);
    entry->Draw({0, 0, 80, 20}, ptMenu);
    EXPECT_EQ(bar->GetItemLinks()->GetCount(), 1);
    bar->GetControl()->SetMarkState(0);
}

TEST_F(QuickControlTest, AManagerFreedWhileTheMenuIsOpenFreesItsBarOnce) {
    TxbBar* bar = ShownBar({"Open", "Save"});
    TxbBarQuickControl* quick = Open(bar);
    ASSERT_NE(quick, nullptr);
    ASSERT_NE(OpenSubMenu(quick), nullptr);
    const int32_t bars = Manager->GetBars()->GetCount();
    EXPECT_EQ(bars, 2);
    Manager->Free();
    Manager = nullptr;
    EXPECT_EQ(GetQuickControl(), nullptr);
}

TEST_F(QuickControlTest, ClosingTheMenuFreesItsBar) {
    TxbBar* bar = ShownBar({"Open"});
    Open(bar);
    EXPECT_EQ(Manager->GetBars()->GetCount(), 2);
    bar->GetControl()->SetMarkState(0);
    EXPECT_EQ(Manager->GetBars()->GetCount(), 1);
}

TEST_F(QuickControlTest, PointingAtAnotherToolbarsButtonClosesItWithin200ms) {
    TxbBar* bar = ShownBar({"Open", "Save"});
    TxbBar* other = ShownBar({"Play"});
    other->SetDockingStyle(dsBottom);
    DrainMessages();
    TxbBarItemControl* play = other->GetItemLinks()->GetItem(0)->GetControl();
    ASSERT_NE(play, nullptr);
    TxbBarQuickControl* quick = Open(bar);
    ASSERT_NE(quick, nullptr);
    TxbBarItemControl* entry = quick->GetItemLinks()->GetItem(0)->GetControl();
    // The pointer passes over the other toolbar and comes back into the menu in time: the menu stays.
    Mouse(win::MouseAction::Move, Centre(play));
    FClock.Advance(150);
    Mouse(win::MouseAction::Move, Centre(entry));
    FClock.Advance(100);
    DrainMessages();
    EXPECT_EQ(GetQuickControl(), quick);
    // It stays on the other toolbar's button: the menu closes 200 ms later and the mark is reset.
    Mouse(win::MouseAction::Move, Centre(play));
    FClock.Advance(199);
    DrainMessages();
    EXPECT_EQ(GetQuickControl(), quick);
    FClock.Advance(1);
    DrainMessages();
    EXPECT_EQ(GetQuickControl(), nullptr);
    EXPECT_EQ(bar->GetControl()->GetMarkState(), 0);
}

TEST_F(QuickControlTest, APressOutsideTheMenuAndItsSubMenuClosesIt) {
    TxbBar* bar = ShownBar({"Open", "Save", "Play"});
    TxbBarQuickControl* quick = Open(bar);
    ASSERT_TRUE(quick && OpenSubMenu(quick));
    TxbBarControl* toolbar = bar->GetControl();
    // A click on a check entry of the sub-menu hides its command and leaves both open.
    TxbBarItemControl* first = quick->GetSubItem()->GetItemLinks()->GetItem(0)->GetControl();
    Press(Centre(first));
    EXPECT_FALSE(bar->GetItemLinks()->GetItem(0)->GetVisible());
    EXPECT_EQ(GetQuickControl(), quick);
    // A press on the form closes it.
    win::TRect formRect{};
    win::GetWindowRect(Form->GetHandle(), &formRect);
    const win::TPoint onForm{formRect.Left + 100, formRect.Bottom - 40};
    Press(onForm);
    EXPECT_EQ(GetQuickControl(), nullptr);
    EXPECT_EQ(toolbar->GetMarkState(), 0);
    // A right press anywhere on its toolbar closes it, as does a press on the toolbar beside the mark.
    TxbBarItemControl* save = bar->GetItemLinks()->GetItem(1)->GetControl();
    const win::TRect saveRect = toolbar->GetItemScreenRect(save);
    const win::TPoint onSave{saveRect.Left + 2, saveRect.Top + 2};
    ASSERT_NE(Open(bar), nullptr);
    Press(onSave, true);
    EXPECT_EQ(GetQuickControl(), nullptr);
    ASSERT_NE(Open(bar), nullptr);
    Mouse(win::MouseAction::LeftDown, onSave);
    EXPECT_EQ(GetQuickControl(), nullptr);
    Mouse(win::MouseAction::LeftUp, onSave);
    // Moving over the form closes nothing.
    TxbBarQuickControl* again = Open(bar);
    ASSERT_NE(again, nullptr);
    Mouse(win::MouseAction::Move, onForm);
    EXPECT_EQ(GetQuickControl(), again);
    toolbar->SetMarkState(0);
}

TEST_F(QuickControlTest, AClickAndReturnOnChecksOfASubMenuOpenedByTheMouseHideTheirCommands) {
    TxbBar* bar = ShownBar({"Open", "Save", "Play"});
    TxbBarQuickControl* quick = Open(bar);
    ASSERT_NE(quick, nullptr);
    TxbBarItemLinks* links = quick->GetItemLinks();
    TxbBarItemControl* addOrRemove = links->GetItem(links->GetCount() - 1)->GetControl();
    ASSERT_NE(addOrRemove, nullptr);
    Press(Centre(addOrRemove));
    auto* menu = dynamic_cast<TxbBarSubMenuControl*>(addOrRemove->GetSubMenuWindow());
    ASSERT_NE(menu, nullptr);
    TxbBarItemLinks* entries = quick->GetSubItem()->GetItemLinks();
    TxbBarItemControl* save = entries->GetItem(1)->GetControl();
    ASSERT_NE(save, nullptr);
    Press(Centre(save));
    EXPECT_FALSE(bar->GetItemLinks()->GetItem(1)->GetVisible());
    EXPECT_EQ(GetQuickControl(), quick);
    EXPECT_EQ(addOrRemove->GetSubMenuWindow(), menu);
    // Return runs the selected check: the same one shows its command again, the one below hides its own.
    FScreen.InjectKeyPress(win::VK_RETURN);
    DrainMessages();
    EXPECT_TRUE(bar->GetItemLinks()->GetItem(1)->GetVisible());
    FScreen.InjectKeyPress(win::VK_DOWN);
    FScreen.InjectKeyPress(win::VK_RETURN);
    DrainMessages();
    EXPECT_FALSE(bar->GetItemLinks()->GetItem(2)->GetVisible());
    EXPECT_EQ(addOrRemove->GetSubMenuWindow(), menu);
    bar->GetControl()->SetMarkState(0);
}

TEST_F(QuickControlTest, TheMenuStaysJoinedToTheMarkOfAMovedToolbar) {
    TxbBar* bar = ShownBar({"Open", "Save"});
    bar->SetFloatLeft(200);
    bar->SetFloatTop(150);
    bar->SetDockingStyle(dsNone);
    DrainMessages();
    TxbBarControl* toolbar = bar->GetControl();
    TxbBarQuickControl* quick = Open(bar);
    ASSERT_NE(quick, nullptr);
    const win::TRect before = toolbar->GetMarkScreenRect();
    EXPECT_EQ(quick->GetOwnerRect(), before);
    win::SetWindowPos(toolbar->GetHandle(), nullptr, 230, 170, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    DrainMessages();
    const win::TRect after = toolbar->GetMarkScreenRect();
    EXPECT_EQ(after.Left - before.Left, 30);
    EXPECT_EQ(quick->GetOwnerRect(), after);
    toolbar->SetMarkState(0);
}

TEST_F(QuickControlTest, TheEdgeTouchingTheMarkIsFilledWithTheLightButtonFace) {
    TxbBar* bar = ShownBar({"Open", "Save"});
    TxbBarQuickControl* quick = Open(bar);
    ASSERT_NE(quick, nullptr);
    win::SendMessage(quick->GetHandle(), win::WM_NCPAINT, 1, 0);
    DrainMessages();
    // Button face, each channel raised by 16 % of what it lacks to 255.
    const win::COLORREF face = win::GetSysColor(win::COLOR_BTNFACE);
    auto lighter = [](int c) { return c + win::MulDiv(255 - c, 16, 100); };
    const win::COLORREF light = win::RGB(lighter(win::GetRValue(face)), lighter(win::GetGValue(face)),
                                         lighter(win::GetBValue(face)));
    const win::TRect mark = bar->GetControl()->GetMarkScreenRect();
    win::TRect r{};
    win::GetWindowRect(quick->GetHandle(), &r);
    ASSERT_EQ(r.Top, mark.Bottom);
    // The top row where window and mark overlap, less a pixel at each end.
    const int32_t left = std::max(r.Left, mark.Left) + 1, right = std::min(r.Right, mark.Right) - 1;
    ASSERT_LT(left, right);
    for (int32_t x = left; x < right; ++x)
        EXPECT_EQ(FScreen.WindowPixel(quick->GetHandle(), x - r.Left, 0), light) << x;
    EXPECT_NE(FScreen.WindowPixel(quick->GetHandle(), left - 1 - r.Left, 0), light);
    bar->GetControl()->SetMarkState(0);
}

} // namespace
