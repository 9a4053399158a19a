// Setters whose effect the open bar windows show at once: an item's layout properties and a link's paint style
// re-lay out the windows showing them, the bar's bitmap, caption and opacity reach its window, a status bar's
// background comes from the painter's status part, and the manager's floating-bar and close-button settings act
// on the open windows.
#include "PaintTestSupport.h"
#include "ToolbarTestSupport.h"

#include "bars/xbBarEdit.h"
#include "platform/win/gdi/Text.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/WindowStyles.h"

#include <cstdlib>

using namespace bars;
using namespace barstest;

namespace {

// An item whose control counts the repaints its item asks for.
class TRepaintCountingItem : public TSizedItem {
public:
    using TSizedItem::TSizedItem;
};
class TRepaintCountingControl : public TSizedControl {
public:
    using TSizedControl::TSizedControl;
    void Repaint() override {
        ++Repaints;
        TSizedControl::Repaint();
    }
    int Repaints = 0;
};

// A 16 x 16 picture, so that a psStandard button shows it and no caption.
void SetGlyph(TxbBarButton* button) {
    vcl::TBitmap glyph;
    glyph.SetSize(16, 16);
    glyph.GetCanvas()->GetBrush()->SetColor(vcl::TColor(0x0000FF));
    glyph.GetCanvas()->FillRect({0, 0, 16, 16});
    button->SetGlyph(&glyph);
}

// The width of text in the window's font, as the screen measures it.
int32_t TextWidth(TCustomxbBarControl* window, const std::string& text) {
    win::HDC dc = win::GetDC(nullptr);
    win::HGDIOBJ old = win::SelectObject(dc, win::ToGdiObj(window->GetFont()));
    win::SIZE size{};
    win::GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &size);
    win::SelectObject(dc, old);
    win::ReleaseDC(nullptr, dc);
    return size.cx;
}

// A 7 by 5 tile of distinct colours; the colour the tiling shows at a point counted from the tile's origin.
win::COLORREF TileColour(int x, int y) { return Rgb(x % 7 * 20 + 3, y % 5 * 30 + 5, 141); }
void FillTile(vcl::TBitmap* tile) {
    tile->SetPixelFormat(vcl::pf24bit);
    tile->SetSize(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            tile->GetCanvas()->SetPixel(x, y, TileColour(x, y));
}

win::TRect WindowRect(vcl::TWinControl* control) {
    win::TRect r{};
    win::GetWindowRect(control->GetHandle(), &r);
    return r;
}

class LiveSettersTest : public ToolbarFixture {
protected:
    void SetUp() override {
        ToolbarFixture::SetUp();
        RegisterItemClass<TRepaintCountingItem, TRepaintCountingControl>("TRepaintCountingItem", false);
        ShowFormOnOneMonitor();
    }
    void TearDown() override {
        UnregisterItemClass(typeid(TRepaintCountingItem));
        ToolbarFixture::TearDown();
    }
    // A docked bar taking the whole top row without frame or end mark, its links as given, shown.
    TxbBar* ShowRowBar(const std::vector<TxbBarItem*>& items) {
        TxbBar* bar = Manager->GetBars()->Add();
        bar->SetDockingStyle(dsTop);
        bar->SetBorderStyle(bbsNone);
        bar->SetWholeRow(true);
        bar->SetShowMark(false);
        for (TxbBarItem* item : items)
            bar->GetItemLinks()->Add()->SetItem(item);
        bar->SetVisible(true);
        bar->GetControl()->HandleNeeded();
        DrainMessages();
        bar->GetControl()->ArrangeItemLinks();
        return bar;
    }
    static int32_t Width(TxbBarItemLink* link) { return link->ItemRect.Right - link->ItemRect.Left; }
    // A bar of two buttons shown in style (floating at 300, 300), its window's handle made.
    TxbBar* ShowTwoButtons(TxbBarDockingStyle style, const std::string& caption = {}) {
        TxbBar* bar = MakeBar(Buttons(2), style);
        bar->SetCaption(caption);
        bar->SetFloatLeft(300);
        bar->SetFloatTop(300);
        bar->SetVisible(true);
        bar->GetControl()->HandleNeeded();
        DrainMessages();
        return bar;
    }
};

} // namespace

TEST_F(LiveSettersTest, LayoutPropertiesOfAnItemReLayOutItsWindowsAtOnce) {
    Manager->SetStyle(bmsStandard);
    const int32_t lowered = Manager->GetPainter()->GetLoweredFrameWidth();
    ASSERT_GT(lowered, 0);
    struct Case {
        const char* Name;
        std::function<TxbBarItem*()> Make;
        std::function<void(TxbBarItem*)> Set;
        // The last link's rectangle the window shows afterwards, from its window's client width and its
        // rectangle before.
        std::function<win::TRect(int32_t clientWidth, const win::TRect& before)> Expected;
    };
    const std::vector<Case> cases = {
        {"Align iaRight takes the last link to the row's end", [&] { return new TSizedItem(Form); },
         [](TxbBarItem* item) { item->SetAlign(iaRight); },
         [](int32_t cw, const win::TRect& r) { return win::TRect{cw - r.Width(), r.Top, cw, r.Bottom}; }},
        {"a Lowered button grows by its frame on each side",
         [&] {
             auto* button = new TxbBarButton(Form);
             SetGlyph(button);
             return button;
         },
         [](TxbBarItem* item) { static_cast<TxbBarButton*>(item)->SetLowered(true); },
         [&](int32_t, const win::TRect& r) {
             return win::TRect{r.Left, r.Top, r.Right + 2 * lowered, r.Bottom + 2 * lowered};
         }},
        {"an edit without its caption is its edit part only",
         [&] {
             auto* edit = new TxbBarEdit(Form);
             edit->SetCaption("Delay");
             edit->SetWidth(60);
             edit->SetShowCaption(true);
             return edit;
         },
         [](TxbBarItem* item) { static_cast<TxbBarEdit*>(item)->SetShowCaption(false); },
         [&](int32_t, const win::TRect& r) { return win::TRect{r.Left, r.Top, r.Left + 60, r.Bottom}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TxbBarItem* item = c.Make();
        TxbBar* bar = ShowRowBar({new TSizedItem(Form), item});
        TxbBarItemLink* link = bar->GetItemLinks()->GetItem(1);
        const win::TRect before = link->ItemRect;
        ASSERT_FALSE(before.IsEmpty());
        c.Set(item);
        // No paint and no layout call in between: the setter re-laid the window out.
        EXPECT_EQ(link->ItemRect, c.Expected(bar->GetControl()->GetClientWidth(), before));
        bar->SetVisible(false);
    }
}

TEST_F(LiveSettersTest, ASubItemWithoutItsCaptionTakesTheWidthItsControlNowAsksFor) {
    auto* sub = new TxbBarSubItem(Form);
    sub->SetCaption("Frames");
    TxbBar* bar = ShowRowBar({sub});
    TxbBarItemLink* link = bar->GetItemLinks()->GetItem(0);
    const int32_t before = Width(link);
    sub->SetShowCaption(false);
    ASSERT_NE(link->GetControl(), nullptr);
    EXPECT_EQ(Width(link), link->GetControl()->GetWidth());
    EXPECT_LT(Width(link), before);
}

TEST_F(LiveSettersTest, TheSelectedControlOfAWindowInMenuModeIsLeftAlone) {
    auto* item = new TRepaintCountingItem(Form);
    TxbBar* bar = ShowRowBar({item, item});
    TxbBarControl* window = bar->GetControl();
    auto* selected = static_cast<TRepaintCountingControl*>(bar->GetItemLinks()->GetItem(0)->GetControl());
    auto* other = static_cast<TRepaintCountingControl*>(bar->GetItemLinks()->GetItem(1)->GetControl());
    window->EnterKeyboardMode(selected);
    ASSERT_TRUE(window->GetActive());
    ASSERT_EQ(window->GetSelectedControl(), selected);
    selected->Repaints = other->Repaints = 0;
    item->UpdateControls();
    EXPECT_EQ(selected->Repaints, 0);
    EXPECT_EQ(other->Repaints, 1);
    window->LeaveKeyboardMode();
    // Out of menu mode a layout change makes the window's controls again.
    item->SetAlign(iaRight);
    EXPECT_NE(bar->GetItemLinks()->GetItem(1)->GetControl(), other);
}

TEST_F(LiveSettersTest, ALinksPaintStyleChangesItsToolbarButtonAtOnce) {
    Manager->SetStyle(bmsStandard);
    auto* button = new TxbBarButton(Form);
    button->SetCaption("&New");
    SetGlyph(button);
    TxbBar* bar = ShowRowBar({button, new TSizedItem(Form)});
    TxbBarItemLink* link = bar->GetItemLinks()->GetItem(0);
    TxbBarItemLink* next = bar->GetItemLinks()->GetItem(1);
    const int32_t caption = TextWidth(bar->GetControl(), "New");
    const int32_t points = Manager->GetFont()->GetSize();
    ASSERT_EQ(Width(link), Manager->GetButtonWidth());
    struct Case {
        TxbBarPaintStyle Style;
        int32_t Width;
    };
    // Text Only (Always), Text Only (in Menus), Image and Text, then the default style again.
    for (const Case& c : {Case{psCaption, caption + points}, Case{psCaptionInMenu, Manager->GetButtonWidth()},
                          Case{psCaptionGlyph, caption + Manager->GetButtonWidth() + 4},
                          Case{psStandard, Manager->GetButtonWidth()}}) {
        SCOPED_TRACE(c.Style);
        link->SetUserPaintStyle(c.Style);
        EXPECT_EQ(Width(link), c.Width);
        EXPECT_EQ(next->ItemRect.Left, link->ItemRect.Right);
    }
}

TEST_F(LiveSettersTest, ALinkChangedWhileCustomizingMarksTheLayoutChanged) {
    auto* button = new TxbBarButton(Form);
    button->SetCaption("New");
    TxbBar* bar = ShowRowBar({button});
    TxbBarItemLink* link = bar->GetItemLinks()->GetItem(0);
    Manager->SetChanged(false);
    Manager->SetCustomizing(true);
    Manager->SetChanged(false);
    link->SetUserPaintStyle(psCaptionGlyph);
    EXPECT_TRUE(Manager->GetChanged());
    Manager->SetChanged(false);
    link->SetMostRecentlyUsed(false);
    EXPECT_TRUE(Manager->GetChanged());
    Manager->SetCustomizing(false);
}

TEST_F(LiveSettersTest, TheBarsOwnBitmapIsTiledFromTheWindowsCornerBehindItsItems) {
    for (TxbBarDockingStyle style : {dsTop, dsNone}) {
        SCOPED_TRACE(style);
        Manager->SetStyle(bmsEnhanced);
        TxbBar* bar = ShowTwoButtons(style);
        TxbBarControl* window = bar->GetControl();
        FillTile(bar->GetBackgroundBitmap());
        // The bitmap's content changed: the window takes it at once.
        win::UpdateWindow(window->GetHandle());
        const win::TRect outer = WindowRect(window);
        win::TPoint origin{0, 0};
        win::ClientToScreen(window->GetHandle(), &origin);
        // Two places of the client area beyond the buttons, at different phases of the tile, and one of the
        // frame's background strip when docked.
        const int32_t right = window->GetClientWidth() - (window->HasMark() && style != dsNone ? ToolbarMarkSize : 0);
        std::vector<win::TPoint> places{{origin.X + right - 1, origin.Y + 1}, {origin.X + right - 4, origin.Y + 3}};
        for (const win::TPoint& p : places) {
            SCOPED_TRACE(testing::Message() << p.X - outer.Left << "," << p.Y - outer.Top);
            EXPECT_EQ(FScreen.ScreenPixel(p.X, p.Y) & 0xFFFFFF, TileColour(p.X - outer.Left, p.Y - outer.Top));
        }
        EXPECT_TRUE(window->HasOwnBackground());
        bar->SetVisible(false);
    }
}

TEST_F(LiveSettersTest, AStatusBarsBackgroundIsThePaintersStatusPartOverTheWholeWindow) {
    delete Manager;
    Manager = new TTestPainterManager(Form);
    TTestPainter::Calls().clear();
    TxbBar* bar = Manager->GetBars()->Add();
    bar->SetDockingStyle(dsBottom);
    bar->SetBorderStyle(bbsNone);
    bar->SetWholeRow(true);
    bar->SetVisible(true);
    TxbBarControl* window = bar->GetControl();
    window->HandleNeeded();
    ASSERT_TRUE(bar->IsStatusBar());
    TTestPainter::Calls().clear();
    win::RedrawWindow(window->GetHandle(), nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_UPDATENOW);
    const std::vector<TTestPaintCall> calls = TTestPainter::CallsOf(tsFloatingBackground);
    ASSERT_FALSE(calls.empty());
    // The client area paints its part of a picture of the whole window, drawn from the window's corner.
    const win::TRect outer = WindowRect(window);
    win::TPoint origin{0, 0};
    win::ClientToScreen(window->GetHandle(), &origin);
    const win::TRect whole{outer.Left - origin.X, outer.Top - origin.Y, outer.Right - origin.X,
                           outer.Bottom - origin.Y};
    EXPECT_EQ(calls.front().Rect, whole);
    EXPECT_TRUE(TTestPainter::CallsOf(tsDockedBarBackground).empty());
    EXPECT_EQ(int32_t(FScreen.ScreenPixel(origin.X + window->GetClientWidth() / 2, origin.Y + 1) & 0xFFFFFF),
              TestPainterColor(tsFloatingBackground));
}

TEST_F(LiveSettersTest, AFloatingBarShowsANewCaptionAndOpacityAtOnce) {
    delete Manager;
    Manager = new TTestPainterManager(Form);
    TxbBar* bar = ShowTwoButtons(dsNone, "Frames");
    TxbBarControl* window = bar->GetControl();
    EXPECT_EQ(window->GetText(), "Frames");
    TTestPainter::Calls().clear();
    bar->SetCaption("Stills");
    EXPECT_EQ(window->GetText(), "Stills");
    char text[32] = {};
    win::GetWindowText(window->GetHandle(), text, int(sizeof text));
    EXPECT_STREQ(text, "Stills");
    // The frame was painted again, its caption with it, without waiting for anything else to repaint it.
    EXPECT_FALSE(TTestPainter::CallsOf(tsFloatingCaption).empty());

    auto layered = [&] {
        return (win::DWORD(win::GetWindowLong(window->GetHandle(), win::GWL_EXSTYLE)) & win::WS_EX_LAYERED) != 0;
    };
    ASSERT_FALSE(layered());
    bar->SetAlphaBlendValue(128);
    EXPECT_TRUE(layered());
    bar->SetAlphaBlendValue(255);
    EXPECT_FALSE(layered());
}

TEST_F(LiveSettersTest, HidingFloatingBarsWhenInactiveActsOnTheOpenBarsAtOnce) {
    TxbBar* bar = MakeBar(Buttons(2), dsNone);
    bar->SetFloatLeft(300);
    bar->SetFloatTop(300);
    Manager->SetHideFloatingBarsWhenInactive(false);
    bar->SetVisible(true);
    TxbBarControl* window = bar->GetControl();
    window->HandleNeeded();
    DrainMessages();
    win::SendMessage(Form->GetHandle(), win::WM_ACTIVATE, win::WA_INACTIVE, 0);
    ASSERT_TRUE(win::IsWindowVisible(window->GetHandle()));
    Manager->SetHideFloatingBarsWhenInactive(true);
    EXPECT_FALSE(win::IsWindowVisible(window->GetHandle()));
    Manager->SetHideFloatingBarsWhenInactive(false);
    EXPECT_TRUE(win::IsWindowVisible(window->GetHandle()));
}

TEST_F(LiveSettersTest, TheMainMenuBarShowsItsCloseButtonAtOnceAndDropsItsSelection) {
    for (bool flat : {false, true}) {
        SCOPED_TRACE(flat);
        auto* last = new TSizedItem(Form);
        last->SetAlign(iaRight);
        TxbBar* bar = ShowRowBar({new TSizedItem(Form), last});
        bar->SetIsMainMenu(true);
        TxbBarControl* window = bar->GetControl();
        DrainMessages();
        window->ArrangeItemLinks();
        TxbBarItemLink* link = bar->GetItemLinks()->GetItem(1);
        ASSERT_EQ(link->ItemRect.Right, window->GetClientWidth());
        Manager->SetSelectedItemControl(bar->GetItemLinks()->GetItem(0)->GetControl());
        ASSERT_NE(Manager->GetSelectedItemControl(), nullptr);
        if (flat) {
            Manager->SetShowCloseButton(true);
            Manager->SetSelectedItemControl(bar->GetItemLinks()->GetItem(0)->GetControl());
            Manager->SetFlatCloseButton(true);
        } else {
            Manager->SetShowCloseButton(true);
        }
        EXPECT_EQ(Manager->GetSelectedItemControl(), nullptr);
        // The right-aligned link moved off the close button.
        const win::TRect close = window->GetMDIButtonRect(2);
        ASSERT_FALSE(close.IsEmpty());
        EXPECT_LE(link->ItemRect.Right, close.Left);
        Manager->SetShowCloseButton(false);
        Manager->SetFlatCloseButton(false);
        delete bar;
    }
}

// While customizing, the close button's rebuild of the main menu bar drops the bar's selection instead of carrying
// it into the window's new controls.
TEST_F(LiveSettersTest, WhileCustomizingTheCloseButtonsRebuildDropsTheMainMenuBarsSelection) {
    TxbBar* bar = ShowRowBar({new TSizedItem(Form), new TSizedItem(Form)});
    bar->SetIsMainMenu(true);
    DrainMessages();
    Manager->SetCustomizing(true);
    TxbBarControl* window = bar->GetControl();
    window->SelectItemControl(bar->GetItemLinks()->GetItem(1)->GetControl());
    ASSERT_EQ(Manager->GetSelectedItemControl(), bar->GetItemLinks()->GetItem(1)->GetControl());
    Manager->SetShowCloseButton(true);
    EXPECT_EQ(Manager->GetSelectedItemControl(), nullptr);
    EXPECT_EQ(window->GetSelectedControl(), nullptr);
    Manager->SetCustomizing(false);
    Manager->SetShowCloseButton(false);
}

// A setter of the bar that calls for a rebuild (its colour) has the open window rebuild, and paint, at once.
TEST_F(LiveSettersTest, ABarsNewColourRebuildsAndRepaintsItsWindow) {
    TxbBar* bar = ShowRowBar({new TSizedItem(Form)});
    TxbBarControl* window = bar->GetControl();
    win::UpdateWindow(window->GetHandle());
    win::TPoint free{window->GetClientWidth() - 10, window->GetClientHeight() / 2};
    win::ClientToScreen(window->GetHandle(), &free);
    ASSERT_NE(FScreen.ScreenPixel(free.X, free.Y) & 0xFFFFFF, Rgb(0, 128, 255));
    bar->SetColor(vcl::TColor(Rgb(0, 128, 255)));
    win::UpdateWindow(window->GetHandle());
    EXPECT_EQ(FScreen.ScreenPixel(free.X, free.Y) & 0xFFFFFF, Rgb(0, 128, 255));
}

TEST_F(LiveSettersTest, TheToolbarListHearsOfANewMainMenuBar) {
    std::vector<TxbBar*> updated;
    TxbCustomizingFormSeam seam;
    seam.UpdateBar = [&](TxbBar* bar) { updated.push_back(bar); };
    SetCustomizingFormSeam(seam);
    TxbBar* bar = ShowRowBar({new TSizedItem(Form)});
    updated.clear();
    bar->SetIsMainMenu(true);
    EXPECT_EQ(updated, std::vector<TxbBar*>{bar});
    SetCustomizingFormSeam({});
}

TEST_F(LiveSettersTest, BothLargeIconSettingsRefreshTheOptionsPage) {
    int refreshed = 0;
    TxbCustomizingFormSeam seam;
    seam.UpdateOptions = [&] { ++refreshed; };
    SetCustomizingFormSeam(seam);
    Manager->SetLargeIcons(true);
    EXPECT_EQ(refreshed, 1);
    Manager->SetUseLargeImagesForLargeIcons(true);
    EXPECT_EQ(refreshed, 2);
    SetCustomizingFormSeam({});
}
