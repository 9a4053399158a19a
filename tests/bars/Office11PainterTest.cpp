// The Office-2003 family: toolbar and dock gradients from the colours derived from the system colours and from
// the blue scheme's row, the pressed gradient, the rounded docked frame, shadows only under menus, and the parts
// handed to the XP family while visual styles are on. Expected colours are computed here from the colour rules.
#include "PaintTestSupport.h"
#include "ToolbarTestSupport.h"

#include "bars/xbBarButton.h"
#include "bars/xbBarDraw.h"
#include "bars/xbBarPopupMenu.h"
#include "bars/xbBarShadow.h"
#include "bars/xbBarSubMenu.h"
#include "bars/xbDockControl.h"
#include "lookandfeel/xbOffice11.h"
#include "platform/win/theme/RecordingThemeEngine.h"
#include "platform/win/theme/ThemeEngine.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace bars;
using namespace barstest;

namespace {

constexpr win::COLORREF Face = Rgb(212, 208, 200), Window = Rgb(255, 255, 255), Shadow = Rgb(128, 128, 128),
                        Highlight = Rgb(10, 36, 106);

int Channel(win::COLORREF c, int i) { return int((c >> (8 * i)) & 0xFF); }
win::COLORREF FromChannels(const int (&c)[3]) { return Rgb(c[0] & 0xFF, c[1] & 0xFF, c[2] & 0xFF); }

// a * b / c rounded half away from zero.
int MulDivRound(int a, int b, int c) { return int(std::llround(double(a) * b / c)); }

// p percent of a and the rest of b, per channel, at most 255.
win::COLORREF Mix(win::COLORREF a, win::COLORREF b, int p) {
    int c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = std::min(255, MulDivRound(Channel(b, i), 100 - p, 100) + MulDivRound(Channel(a, i), p, 100));
    return FromChannels(c);
}

// Band i of the two-stage gradient over length bands, the ramps meeting p / 2 percent of the way at the middle.
win::COLORREF TwoStage(int i, int length, win::COLORREF from, win::COLORREF to, int p) {
    int c[3];
    const int half = length / 2;
    for (int k = 0; k < 3; ++k) {
        const int f = Channel(from, k), t = Channel(to, k);
        const int m = f - MulDivRound(f - t, p, 200);
        if (i < half)
            c[k] = f + MulDivRound(i, f - MulDivRound(f - m, length, half) - f, length - 1);
        else if (i == half)
            c[k] = m;
        else {
            const int top = t + MulDivRound(m - t, length, half);
            c[k] = top + MulDivRound(i, t - top, length - 1);
        }
    }
    return FromChannels(c);
}

// The simple gradient's colour at offset x of a length-long rect: at most 256 bands.
win::COLORREF Banded(int x, int length, win::COLORREF from, win::COLORREF to) {
    const int n = std::min(length, 256);
    int j = 0;
    while (j < n - 1 && x >= MulDivRound(j + 1, length, n))
        ++j;
    int c[3];
    for (int k = 0; k < 3; ++k)
        c[k] = Channel(from, k) + MulDivRound(j, Channel(to, k) - Channel(from, k), n - 1);
    return FromChannels(c);
}

class Office11PainterTest : public ToolbarFixture {
protected:
    void SetUp() override {
        ToolbarFixture::SetUp();
        SetClassicColours();
        Manager->SetStyle(bmsOffice11);
    }
    static void SetClassicColours() {
        const win::INT elements[] = {win::COLOR_BTNFACE,  win::COLOR_BTNSHADOW, win::COLOR_HIGHLIGHT,
                                     win::COLOR_WINDOW,   win::COLOR_BTNTEXT,   win::COLOR_HIGHLIGHTTEXT,
                                     win::COLOR_GRAYTEXT, win::COLOR_BTNHIGHLIGHT};
        const win::COLORREF values[] = {Face, Shadow, Highlight, Window, Rgb(0, 0, 0), Rgb(255, 255, 255),
                                        Rgb(128, 128, 128), Rgb(255, 255, 255)};
        win::SetSysColors(8, elements, values);
        lookandfeel::UpdateOffice11Colors();
    }
    // The libraries started again over the engine, with a new form and an Office11 manager on it.
    void Restart(std::shared_ptr<win::IThemeEngine> engine) {
        RestartWith(std::move(engine));
        Form->SetBounds(0, 0, 640, 480);
        Manager = MakeManager();
        Manager->SetStyle(bmsOffice11);
    }
    // The screen rect of a window and of its client area.
    static win::TRect ScreenRect(vcl::TWinControl* control) {
        win::TRect r{};
        win::GetWindowRect(control->GetHandle(), &r);
        return r;
    }
    static win::TRect ClientOnScreen(vcl::TWinControl* control) {
        win::TPoint origin{0, 0};
        win::ClientToScreen(control->GetHandle(), &origin);
        const win::TRect client = control->GetClientRect();
        return {origin.X, origin.Y, origin.X + client.Right, origin.Y + client.Bottom};
    }
    TxbDockControl* Dock(TxbBarDockingStyle style) const {
        for (int32_t i = 0; i < Manager->GetDockControlCount(); ++i)
            if (Manager->GetDockControl(i)->GetDockingStyle() == style)
                return Manager->GetDockControl(i);
        return nullptr;
    }
    // Runs body with the colours derived from the system colours, then again with the blue scheme's row.
    void ForEachScheme(const std::function<void()>& body) {
        for (bool blue : {false, true}) {
            SCOPED_TRACE(blue ? "blue scheme" : "system colours");
            if (blue)
                Restart(win::CreateBuiltinThemeEngine(win::tsBlue));
            body();
        }
    }
    // A window's paint data with the family's menu background, selection and face brushes.
    TxbPaintWindow SetWindow() const {
        TxbPaintWindow w;
        w.Manager = Manager->MakePaintManager();
        w.Brush = Office11Painter()->GetMenuBackgroundBrush();
        w.SelectionBrush = Office11Painter()->GetSelectionBrush(TxbPaintWindow{});
        w.FaceBrush = Office11Painter()->GetFaceBrush(TxbPaintWindow{});
        return w;
    }
    // The toolbar's gradient at screen row y of a horizontal docked bar.
    win::COLORREF BarRow(const win::TRect& window, int y, win::COLORREF light, win::COLORREF dark, int p) const {
        const int length = RectHeight(window) - 2;
        return TwoStage(y - window.Top - 1, length, light, dark, p);
    }
};

TEST_F(Office11PainterTest, WithoutVisualStylesTheToolbarRunsFromTheSystemMixes) {
    ShowFormOnOneMonitor();
    TxbBarControl* window = ShowBar(dsTop);
    ASSERT_FALSE(lookandfeel::IsOffice11ThemedScheme());
    const win::COLORREF light = Mix(Face, Window, 22), dark = Mix(Face, Window, 96);
    const win::TRect bounds = ScreenRect(window), client = ClientOnScreen(window);
    // Every row of the client area, through the items, is the row's band of one gradient over the window less a
    // pixel above and below.
    const int x = (client.Left + client.Right) / 2;
    for (int y = client.Top; y < client.Bottom; ++y)
        EXPECT_EQ(FScreen.ScreenPixel(x, y), BarRow(bounds, y, light, dark, 75)) << y;
    // Its ends are the two mixes themselves.
    EXPECT_EQ(BarRow(bounds, bounds.Top + 1, light, dark, 75), light);
    EXPECT_EQ(BarRow(bounds, bounds.Bottom - 2, light, dark, 75), dark);
    EXPECT_EQ(FScreen.ScreenPixel(x, bounds.Top + 1), light);
}

TEST_F(Office11PainterTest, SideDocksAreSolidAndTopAndBottomDocksAGradient) {
    ShowFormOnOneMonitor();
    std::vector<win::TRect> bars;
    for (TxbBarDockingStyle style : {dsLeft, dsRight, dsTop, dsBottom})
        bars.push_back(ScreenRect(ShowBar(style)));
    auto onBar = [&](int x, int y) {
        return std::any_of(bars.begin(), bars.end(), [&](const win::TRect& b) {
            return x >= b.Left && x < b.Right && y >= b.Top && y < b.Bottom;
        });
    };
    const win::COLORREF dockLight = Face, dockDark = Mix(Face, Window, 20);
    struct Case {
        TxbBarDockingStyle Style;
        const char* Name;
    } cases[] = {{dsLeft, "left"}, {dsRight, "right"}, {dsTop, "top"}, {dsBottom, "bottom"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TxbDockControl* dock = Dock(c.Style);
        ASSERT_NE(dock, nullptr);
        const win::TRect r = ClientOnScreen(dock);
        ASSERT_GT(RectWidth(r), 2);
        // Along the dock's last row, where no bar lies.
        int checked = 0;
        for (int x = r.Left; x < r.Right; ++x) {
            const int y = r.Bottom - 1;
            if (onBar(x, y))
                continue;
            ++checked;
            win::COLORREF expected = Banded(x - r.Left, RectWidth(r), dockLight, dockDark);
            if (c.Style == dsLeft)
                expected = dockLight;
            if (c.Style == dsRight)
                expected = dockDark;
            EXPECT_EQ(FScreen.ScreenPixel(x, y), expected) << x;
        }
        EXPECT_GT(checked, 2);
    }
}

TEST_F(Office11PainterTest, TheDockedFrameIsRoundedOntoTheDock) {
    ShowFormOnOneMonitor();
    TxbBarControl* window = ShowBar(dsTop);
    const TxbDockControl* dock = Dock(dsTop);
    const win::TRect dockClient = ClientOnScreen(const_cast<TxbDockControl*>(dock));
    const win::TRect b = ScreenRect(window);
    const win::COLORREF dockLight = Face, dockDark = Mix(Face, Window, 20);
    for (int x : {b.Left, b.Right - 1})
        for (int y : {b.Top, b.Bottom - 1})
            EXPECT_EQ(FScreen.ScreenPixel(x, y), Banded(x - dockClient.Left, RectWidth(dockClient), dockLight, dockDark))
                << x << "," << y;
    // The far edges: a BarBorder line (85 % face, 15 % window) along the bottom; the right edge lies in the last
    // 11 pixels, which the bar's end mark takes: its shadow (the mark's normal end colour, button shadow, half
    // into BarShadow, the face).
    ASSERT_TRUE(window->HasMark());
    const win::COLORREF border = Mix(Face, Window, 85);
    EXPECT_EQ(FScreen.ScreenPixel((b.Left + b.Right) / 2, b.Bottom - 1), border);
    EXPECT_EQ(FScreen.ScreenPixel(b.Right - 1, (b.Top + b.Bottom) / 2), Mix(Shadow, Face, 50));
}

TEST_F(Office11PainterTest, HotPressedButtonsShowThePressedGradientReversed) {
    Restart(win::CreateBuiltinThemeEngine(win::tsBlue));
    ASSERT_TRUE(lookandfeel::IsOffice11ThemedScheme());
    const win::COLORREF pressedFrom = Rgb(255, 211, 142), pressedTo = Rgb(254, 145, 78);
    const win::COLORREF hotFrom = Rgb(255, 244, 204), hotTo = Rgb(255, 208, 145);
    struct Case {
        const char* Name;
        bool Selected, Pressed;
        win::COLORREF From, To;
    } cases[] = {{"hot", true, false, hotFrom, hotTo},
                 {"pressed", false, true, pressedFrom, pressedTo},
                 {"hot and pressed", true, true, pressedTo, pressedFrom}};
    TxbPaintWindow w;
    w.Manager = Manager->MakePaintManager();
    w.Brush = win::GetSysColorBrush(win::COLOR_BTNFACE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TxbItemPaintState s;
        s.Selected = c.Selected;
        s.Pressed = c.Pressed;
        Surface out(23, 22);
        Office11Painter()->DrawButtonFace(w, out.Dc(), s, {0, 0, 23, 22}, w.Brush);
        for (int y = 1; y < 21; ++y)
            EXPECT_EQ(out.Pixel(11, y), Banded(y, 22, c.From, c.To)) << y;
        // Hot buttons are framed with the scheme's highlight frame; a pressed one that is not hot gets the ring
        // of the brush it was given.
        const win::COLORREF frame = c.Selected ? Rgb(0, 0, 128) : Face;
        EXPECT_EQ(out.Pixel(0, 0), frame);
        EXPECT_EQ(out.Pixel(11, 21), frame);
    }
}

TEST_F(Office11PainterTest, TheBlueSchemeToolbarStartsAtItsBarLight) {
    Restart(win::CreateBuiltinThemeEngine(win::tsBlue));
    ShowFormOnOneMonitor();
    TxbBarControl* window = ShowBar(dsTop);
    const win::TRect b = ScreenRect(window), client = ClientOnScreen(window);
    const win::COLORREF light = Rgb(221, 236, 254), dark = Rgb(129, 169, 226);
    const int x = (client.Left + client.Right) / 2;
    EXPECT_EQ(FScreen.ScreenPixel(x, b.Top + 1), light);
    EXPECT_EQ(FScreen.ScreenPixel(x, client.Top), BarRow(b, client.Top, light, dark, 41));
    EXPECT_EQ(FScreen.ScreenPixel(x, client.Bottom - 1), BarRow(b, client.Bottom - 1, light, dark, 41));
}

TEST_F(Office11PainterTest, MenusCastShadowsAndToolbarsDoNot) {
    TxbBarControl* floating = ShowBar(dsNone);
    TxbBarControl* docked = ShowBar(dsTop);
    TxbBarSubMenuControl menu(Manager);
    ASSERT_EQ(menu.GetDockingStyle(), dsNone);
    struct Case {
        const char* Name;
        const TxbBarItemControlPainter* Painter;
        bool Menu, Floating;
    } cases[] = {{"Standard", StandardPainter(), false, false},
                 {"Enhanced", EnhancedPainter(), false, false},
                 {"Flat", FlatPainter(), true, true},
                 {"Office11", Office11Painter(), true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Painter->HasShadow(menu.MakePaintWindow(c.Painter)), c.Menu);
        EXPECT_EQ(c.Painter->HasShadow(floating->MakePaintWindow(c.Painter)), c.Floating);
        EXPECT_FALSE(c.Painter->HasShadow(docked->MakePaintWindow(c.Painter)));
    }
}

TEST_F(Office11PainterTest, AMenuTheWindowSystemShowsCastsItsShadow) {
    // Menus are shown by SetWindowPos, which leaves the control's Visible property alone.
    ShowFormOnOneMonitor();
    TxbBarSubMenuControl menu(Manager);
    menu.HandleNeeded();
    win::SetWindowPos(menu.GetHandle(), nullptr, 100, 100, 80, 60,
                      win::SWP_SHOWWINDOW | win::SWP_NOACTIVATE | win::SWP_NOZORDER);
    DrainMessages();
    ASSERT_NE(menu.GetShadow(), nullptr);
    EXPECT_TRUE(menu.GetShadow()->GetShown());
    win::ShowWindow(menu.GetHandle(), win::SW_HIDE);
    DrainMessages();
    EXPECT_FALSE(menu.GetShadow()->GetShown());
}

TEST_F(Office11PainterTest, LayeredShadowStripsKeepTheirAlphaWhenTheWindowSystemPaintsThem) {
    // Composited: every strip is black with premultiplied alpha, 60 at the window's edge, also after the strip
    // windows were invalidated and painted again (a painted strip would hold colour without alpha).
    ShowFormOnOneMonitor();
    TxbBarSubMenuControl menu(Manager);
    menu.HandleNeeded();
    win::SetWindowPos(menu.GetHandle(), nullptr, 100, 100, 80, 60,
                      win::SWP_SHOWWINDOW | win::SWP_NOACTIVATE | win::SWP_NOZORDER);
    DrainMessages();
    TxbBarShadow* shadow = menu.GetShadow();
    ASSERT_TRUE(shadow->IsLayered());
    ASSERT_GT(shadow->GetPartCount(), 0);
    for (int32_t i = 0; i < shadow->GetPartCount(); ++i) {
        TxbBarShadowPart* part = shadow->GetPart(i);
        if (!part->HandleAllocated())
            continue;
        win::RedrawWindow(part->GetHandle(), nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW);
        DrainMessages();
        win::WindowSurface surface;
        ASSERT_TRUE(win::GetWindowSurface(part->GetHandle(), &surface));
        ASSERT_TRUE(surface.PerPixelAlpha);
        const TxbShadowPartSpec& spec = part->GetSpec();
        // The pixel in the middle of the strip's inner edge (left column of a vertical strip, top row of a
        // horizontal one).
        const int x = spec.Kind == ShadowVertical ? 0 : surface.Width / 2;
        const int y = spec.Kind == ShadowVertical ? surface.Height / 2 : 0;
        const uint8_t* pixel = surface.Bits + y * surface.Stride + 4 * x;
        EXPECT_EQ(pixel[0] | pixel[1] | pixel[2], 0) << i;
        EXPECT_EQ(pixel[3], 60) << i;
    }
}

TEST_F(Office11PainterTest, TheDropDownPartIsHighlightedOnlyWithoutTheSchemeRow) {
    EXPECT_TRUE(Office11Painter()->HighlightsDropDownPart());
    Restart(win::CreateBuiltinThemeEngine(win::tsBlue));
    EXPECT_FALSE(Office11Painter()->HighlightsDropDownPart());
}

TEST_F(Office11PainterTest, VisualStylesHandTheStatusBarFloatingBackgroundAndTextButtonsToXP) {
    // Each part drawn by Office11 and by the family it should come from, on two surfaces: equal pixels, and the
    // recording engine sees the same calls.
    for (bool themed : {true, false}) {
        SCOPED_TRACE(themed ? "visual styles" : "classic");
        auto engine = MakeEngine(themed);
        Restart(engine);
        ASSERT_EQ(Manager->GetThemeActive(), themed);
        TxbBarControl* window = ShowBar(dsNone);
        const TxbBarItemControlPainter* expected = themed ? XPPainter() : FlatPainter();
        const win::HBRUSH brush = win::GetSysColorBrush(win::COLOR_BTNFACE);
        using Draw = std::function<void(const TxbBarItemControlPainter*, win::HDC)>;
        const Draw parts[] = {
            [&](const TxbBarItemControlPainter* p, win::HDC dc) {
                p->DrawSizeGrip(window->MakePaintWindow(p), dc, brush, {0, 0, 20, 30});
            },
            [&](const TxbBarItemControlPainter* p, win::HDC dc) {
                p->DrawStatusBarBorder(window->MakePaintWindow(p), dc, brush, {0, 0, 40, 2});
            },
            [&](const TxbBarItemControlPainter* p, win::HDC dc) {
                p->DrawFloatingBackground(window->MakePaintWindow(p), dc, int32_t(vcl::clBtnFace), brush,
                                          {0, 0, 40, 30});
            },
            [&](const TxbBarItemControlPainter* p, win::HDC dc) {
                p->DrawTextButton(dc, false, "Ok", {0, 0, 40, 30});
            },
            [&](const TxbBarItemControlPainter* p, win::HDC dc) {
                p->DrawTextButton(dc, true, "Ok", {0, 0, 40, 30});
            }};
        int index = 0;
        for (const Draw& draw : parts) {
            SCOPED_TRACE(index++);
            Surface mine(40, 30), theirs(40, 30);
            // Each draws as the first paint of the window (the XP floating background fills its cache then).
            window->ClearBackgroundCache();
            engine->ClearCalls();
            draw(Office11Painter(), mine.Dc());
            const size_t calls = engine->Calls().size();
            window->ClearBackgroundCache();
            engine->ClearCalls();
            draw(expected, theirs.Dc());
            EXPECT_EQ(calls, engine->Calls().size());
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x)
                    ASSERT_EQ(mine.Pixel(x, y), theirs.Pixel(x, y)) << x << "," << y;
        }
        EXPECT_EQ(Office11Painter()->GetSizeGripSize(Manager->MakePaintManager()).cx,
                  expected->GetSizeGripSize(Manager->MakePaintManager()).cx);
    }
}

} // namespace

TEST_F(Office11PainterTest, TheDropDownPartsRingShowsTheBarOnToolbarsAndTheSeparatorColourInMenus) {
    ASSERT_FALSE(lookandfeel::IsOffice11ThemedScheme());
    // The bar's background under the part: a colour neither the window brush nor any frame has.
    const win::COLORREF bar = Rgb(1, 2, 3);
    TxbPaintWindow w;
    w.Manager = Manager->MakePaintManager();
    w.Brush = win::GetSysColorBrush(win::COLOR_WINDOW);
    w.ArrowSize = 3;
    w.Background = SolidBackground(bar);
    struct Case {
        const char* Name;
        bool Menu, Hot;
        win::COLORREF Ring;
    } cases[] = {{"toolbar", false, false, bar},
                 {"hot toolbar", false, true, Highlight},
                 {"menu", true, false, Mix(Shadow, Window, 70)},
                 {"hot menu", true, true, Highlight}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        w.IsMenu = c.Menu;
        TxbItemPaintState s;
        s.Enabled = true;
        s.Selected = c.Hot;
        Surface out(14, 22);
        // On toolbars the part's ring starts one pixel left of its rect, on the button's edge.
        const win::TRect rect{c.Menu ? 0 : 1, 0, 14, 22};
        Office11Painter()->PaintDropDownButtonPart(w, out.Dc(), s, rect);
        for (const win::TPoint p : {win::TPoint{0, 0}, win::TPoint{0, 11}, win::TPoint{7, 0}, win::TPoint{13, 21}})
            EXPECT_EQ(out.Pixel(p.X, p.Y), c.Ring) << p.X << "," << p.Y;
    }
}

TEST_F(Office11PainterTest, TheOpenButtonsJointTakesTheGradientEndTowardItsMenu) {
    Restart(win::CreateBuiltinThemeEngine(win::tsBlue));
    ASSERT_TRUE(lookandfeel::IsOffice11ThemedScheme());
    const win::COLORREF barLight = Rgb(221, 236, 254), barDark = Rgb(129, 169, 226), checked = Rgb(203, 225, 252);
    TxbPaintWindow w;
    w.Manager = Manager->MakePaintManager();
    w.Brush = win::GetSysColorBrush(win::COLOR_WINDOW);
    const win::TRect item{10, 10, 30, 32};
    struct Case {
        const char* Name;
        win::TRect Joint, Item;
        win::COLORREF Fill;
    } cases[] = {{"menu below", {11, 31, 29, 32}, item, barDark},
                 {"menu above", {11, 10, 29, 11}, item, barLight},
                 {"menu right", {29, 11, 30, 31}, item, barDark},
                 {"menu left", {10, 11, 11, 31}, item, barLight},
                 {"no open menu", {11, 31, 29, 32}, {}, checked}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Surface out(40, 40);
        static_cast<const TxbBarItemControlFlatPainter*>(Office11Painter())
            ->FillWithBarBrush(w, out.Dc(), c.Joint, c.Item);
        EXPECT_EQ(out.Pixel(c.Joint.Left, c.Joint.Top), c.Fill);
        EXPECT_EQ(out.Pixel(c.Joint.Right - 1, c.Joint.Bottom - 1), c.Fill);
    }
}

TEST_F(Office11PainterTest, ADockedBorderedBarsMarkReachesIntoItsFrame) {
    ShowFormOnOneMonitor();
    struct Case {
        TxbBarDockingStyle Style;
        int Left, Top, Right, Bottom; // how far past the common mark rect, outward
    } cases[] = {{dsTop, 0, 1, 2, 1}, {dsBottom, 0, 1, 2, 1}, {dsLeft, 1, 0, 1, 2}, {dsRight, 1, 0, 1, 2},
                 {dsNone, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Style));
        TxbBarControl* window = ShowBar(c.Style);
        const win::TRect common = Office11Painter()->CalcMarkRect(window->MakePaintBar(Office11Painter()));
        const win::TRect mark = Office11Painter()->GetMarkRect(window->MakePaintBar(Office11Painter()));
        EXPECT_EQ(mark.Left, common.Left - c.Left);
        EXPECT_EQ(mark.Top, common.Top - c.Top);
        EXPECT_EQ(mark.Right, common.Right + c.Right);
        EXPECT_EQ(mark.Bottom, common.Bottom + c.Bottom);
    }
    // The main menu bar keeps the common rect.
    TxbBarControl* menuBar = ShowBar(dsTop);
    menuBar->GetBar()->SetIsMainMenu(true);
    const TxbPaintBar menuBarRecord = menuBar->MakePaintBar(Office11Painter());
    const win::TRect common = Office11Painter()->CalcMarkRect(menuBarRecord),
                     mark = Office11Painter()->GetMarkRect(menuBarRecord);
    EXPECT_EQ(mark.Right, common.Right);
    EXPECT_EQ(mark.Top, common.Top);
}

// The main menu bar's non-client space is 2 pixels across the bar and none along it (the grip aside); other bars
// keep 2 on every side. The window system's client rect and the bar's own non-client sums both follow it.
TEST_F(Office11PainterTest, TheMainMenuBarsClientAreaLosesTwoPixelsAcrossTheBarOnly) {
    ShowFormOnOneMonitor();
    struct Case {
        TxbBarDockingStyle Style;
        bool MainMenu;
        int Left, Top, Right, Bottom; // the frame without the grip
    } cases[] = {{dsTop, true, 0, 2, 0, 2},   {dsBottom, true, 0, 2, 0, 2}, {dsLeft, true, 2, 0, 2, 0},
                 {dsRight, true, 2, 0, 2, 0}, {dsTop, false, 2, 2, 2, 2},   {dsLeft, false, 2, 2, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.Style)) + (c.MainMenu ? " main menu" : " toolbar"));
        TxbBar* bar = MakeBar(Buttons(3), c.Style);
        bar->SetIsMainMenu(c.MainMenu);
        bar->SetVisible(true);
        TxbBarControl* window = bar->GetControl();
        window->HandleNeeded();
        DrainMessages();
        const bool vertical = c.Style == dsLeft || c.Style == dsRight;
        const int grip = Manager->GetBarGripSize(bar);
        ASSERT_GT(grip, 0);
        const win::TRect outer = ScreenRect(window), client = ClientOnScreen(window);
        EXPECT_EQ(client.Left - outer.Left, c.Left + (vertical ? 0 : grip));
        EXPECT_EQ(client.Top - outer.Top, c.Top + (vertical ? grip : 0));
        EXPECT_EQ(outer.Right - client.Right, c.Right);
        EXPECT_EQ(outer.Bottom - client.Bottom, c.Bottom);
        EXPECT_EQ(bar->GetNonClientWidth(c.Style), c.Left + c.Right + (vertical ? 0 : grip));
        EXPECT_EQ(bar->GetNonClientHeight(c.Style), c.Top + c.Bottom + (vertical ? grip : 0));
        delete bar;
        DrainMessages();
    }
}

namespace {

win::COLORREF C(lookandfeel::TColor c) { return win::COLORREF(vcl::ColorToRGB(c)); }

// The pixels a drawing is expected to set, by position; later entries replace earlier ones.
using PixelMap = std::map<std::pair<int, int>, win::COLORREF>;

// A down triangle size wide, rows of 2 fewer pixels each, and a right triangle 3 wide and 5 high.
void DownTriangle(PixelMap& m, int x, int y, int size, win::COLORREF c) {
    for (int i = 0; i <= size / 2; ++i)
        for (int k = x + i; k < x + size - i; ++k)
            m[{k, y + i}] = c;
}
void RightTriangle(PixelMap& m, int x, int y, win::COLORREF c) {
    for (int i = 0; i < 3; ++i)
        for (int k = y + i; k < y + 5 - i; ++k)
            m[{x + i, k}] = c;
}

// The end mark's glyphs in rect (the mark's own rect), f and g its insets: the quick-customize arrow (a 5-pixel
// bar above a triangle) and, truncated, two chevrons; each light a pixel right and down, then dark.
void MarkGlyphs(PixelMap& m, const win::TRect& r, bool vertical, bool truncated, int f, int g) {
    const win::COLORREF light = C(lookandfeel::ChevronLight), dark = C(lookandfeel::ChevronDark);
    for (int d : {1, 0}) {
        const win::COLORREF c = d ? light : dark;
        if (vertical) {
            const int x = r.Right - g - 8 + d, y = r.Bottom - f - 6 + d;
            for (int k = 0; k < 5; ++k)
                m[{x, y + k}] = c;
            RightTriangle(m, x + 2, y, c);
        } else {
            const int x = r.Right - f - 6 + d, y = r.Bottom - g - 8 + d;
            for (int k = 0; k < 5; ++k)
                m[{x + k, y}] = c;
            DownTriangle(m, x, y + 2, 5, c);
        }
    }
    if (!truncated)
        return;
    for (int n = 0; n < 2; ++n)
        for (int d : {1, 0}) {
            const win::COLORREF c = d ? light : dark;
            if (vertical)
                DownTriangle(m, r.Left - f + 3 + d, r.Bottom - g - 7 + 4 * n + d, 5, c);
            else
                RightTriangle(m, r.Right - f - 7 + 4 * n + d, r.Top - g + 3 + d, c);
        }
}

} // namespace

TEST_F(Office11PainterTest, TheEndMarkIsTheGradientOfItsStateWithItsGlyphs) {
    ForEachScheme([&] {
        const int p = lookandfeel::Office11GradientPercent;
        struct Case {
            const char* Name;
            int Docking;
            bool MainMenu;
            int State;
            bool Truncated;
        } cases[] = {{"top", 2, false, 0, false},      {"top, hot, cut off", 2, false, 1, true},
                     {"left, pressed", 1, false, 2, true}, {"right", 3, false, 0, false},
                     {"main menu", 2, true, 1, true}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Name);
            TxbPaintBar bar;
            bar.DockingStyle = c.Docking;
            bar.HasBorder = true;
            bar.MainMenu = c.MainMenu;
            bar.MarkState = c.State;
            bar.Truncated = c.Truncated;
            const bool vertical = bar.IsVertical();
            bar.ClientWidth = vertical ? 22 : 100;
            bar.ClientHeight = vertical ? 100 : 22;
            // The mark's own rect, and the one the bar passes (reaching into a bordered bar's frame).
            const win::TRect own = vertical ? win::TRect{0, 89, 22, 100} : win::TRect{89, 0, 100, 22};
            win::TRect given = own;
            if (!c.MainMenu)
                given = vertical ? win::TRect{-1, 89, 23, 102} : win::TRect{89, -1, 102, 23};
            Surface out(bar.ClientWidth, bar.ClientHeight);
            Office11Painter()->PaintMark(bar, out.Dc(), nullptr, given);
            // Across the bar the gradient spans the given rect: for a bordered bar a pixel of the frame each side.
            const int start = vertical ? given.Left : given.Top;
            const int length = vertical ? RectWidth(given) : RectHeight(given);
            const win::COLORREF from = C(lookandfeel::MarkFrom[c.State]), to = C(lookandfeel::MarkTo[c.State]);
            PixelMap expected;
            for (int y = own.Top; y < own.Bottom; ++y)
                for (int x = own.Left; x < own.Right; ++x) {
                    const int across = (vertical ? x : y) - start;
                    const int along = vertical ? y - own.Top : x - own.Left;
                    // A bordered bar keeps its own gradient in the first 2 pixels.
                    expected[{x, y}] = !c.MainMenu && along < 2
                                           ? TwoStage(across, length, C(lookandfeel::BarLight),
                                                      C(lookandfeel::BarDark), p)
                                           : TwoStage(across, length, from, to, p);
                }
            const bool plain = c.MainMenu;
            MarkGlyphs(expected, own, vertical, c.Truncated, plain ? 2 : 0, plain ? 1 : 0);
            for (const auto& [at, colour] : expected)
                if (at.first < out.Width && at.second < out.Height) {
                    ASSERT_EQ(out.Pixel(at.first, at.second), colour) << at.first << "," << at.second;
                }
        }
    });
}

TEST_F(Office11PainterTest, TheDockedFrameTakesTheMarksColoursAndFollowsItsState) {
    ShowFormOnOneMonitor();
    TxbBarControl* window = ShowBar(dsTop);
    ASSERT_TRUE(window->HasMark());
    const win::TRect b = ScreenRect(window);
    const int r = b.Right - 1, bottom = b.Bottom - 1, t = b.Top, length = RectHeight(b) - 2;
    const int p = lookandfeel::Office11GradientPercent;
    for (int state : {0, 1}) {
        SCOPED_TRACE(state);
        if (state == 1) {
            window->SetMarkState(1);
            DrainMessages();
        }
        const win::COLORREF shadow = C(lookandfeel::MarkShadow[state]), edge = C(lookandfeel::MarkEdge[state]);
        const win::COLORREF from = C(lookandfeel::MarkFrom[state]), to = C(lookandfeel::MarkTo[state]);
        // The far edges of the last 11 pixels in the mark's shadow, the inner ring in the mark gradient.
        EXPECT_EQ(FScreen.ScreenPixel(r, (t + bottom) / 2), shadow);
        EXPECT_EQ(FScreen.ScreenPixel(r - 10, bottom), shadow);
        EXPECT_EQ(FScreen.ScreenPixel(r - 11, bottom), C(lookandfeel::BarBorder));
        EXPECT_EQ(FScreen.ScreenPixel(r - 5, t + 1), TwoStage(0, length, from, to, p));
        const int middle = (t + bottom) / 2;
        EXPECT_EQ(FScreen.ScreenPixel(r - 1, middle), TwoStage(middle - t - 1, length, from, to, p));
        // Corners: the mark's blend of edge and shadow, the shadow inside, the dock outside; the strip before the
        // mark rounds it into the bar's gradient.
        EXPECT_EQ(FScreen.ScreenPixel(r, t + 1), Mix(edge, shadow, 50));
        EXPECT_EQ(FScreen.ScreenPixel(r, bottom - 1), Mix(edge, shadow, 50));
        EXPECT_EQ(FScreen.ScreenPixel(r - 1, bottom), Mix(edge, shadow, 50));
        EXPECT_EQ(FScreen.ScreenPixel(r - 1, bottom - 1), shadow);
        EXPECT_EQ(FScreen.ScreenPixel(r - 11, t + 1), Mix(edge, C(lookandfeel::BarLight), 50));
    }
}

TEST_F(Office11PainterTest, ComboButtons) {
    ForEachScheme([&] {
        const win::COLORREF ground = Rgb(1, 200, 3), ink = Rgb(10, 20, 30), given = Rgb(90, 80, 70);
        TxbPaintWindow w;
        w.Manager = Manager->MakePaintManager();
        w.Brush = win::GetSysColorBrush(win::COLOR_BTNFACE);
        w.Background = SolidBackground(ground);
        win::HBRUSH brush = win::CreateSolidBrush(given);
        const win::COLORREF highlight = C(lookandfeel::HighlightFrame), window = Sys(win::COLOR_WINDOW);
        struct Case {
            const char* Name;
            bool Enabled, Hot, Dropped, Menu;
            win::COLORREF Frame, From, To; // the ring (or column left of the button) and the face top and bottom
        } cases[] = {
            {"hot", true, true, false, false, highlight, C(lookandfeel::HotFaceFrom), C(lookandfeel::HotFaceTo)},
            {"hot, dropped", true, true, true, false, highlight, C(lookandfeel::PressedFaceTo),
             C(lookandfeel::PressedFaceFrom)},
            {"toolbar", true, false, false, false, window, ground, ground},
            {"toolbar, dropped", true, false, true, false, window, ground, ground},
            {"menu", true, false, false, true, window, C(lookandfeel::CheckedFace), C(lookandfeel::CheckedFace)},
            {"disabled", false, true, false, true, given, ground, ground}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Name);
            w.IsMenu = c.Menu;
            TxbItemPaintState s;
            s.Enabled = c.Enabled;
            s.Selected = c.Hot;
            s.Down = c.Dropped;
            Surface out(62, 22);
            const win::TRect button = Office11Painter()->PaintComboButton(w, out.Dc(), s, c.Dropped, 13,
                                                                          vcl::TColor(ink), brush, {1, 1, 61, 21});
            EXPECT_EQ(button, (win::TRect{48, 1, 61, 21}));
            const bool hot = c.Hot && c.Enabled;
            // Hot: the frame a pixel outside, the face gradient top to bottom in the button; else the frame on the
            // button's edge and the column left of it, the face inside.
            EXPECT_EQ(out.Pixel(47, 10), c.Frame);
            EXPECT_EQ(hot ? out.Pixel(60, 21) : out.Pixel(48, 1), c.Frame);
            const win::TRect face = hot ? button : win::TRect{49, 2, 60, 20};
            EXPECT_EQ(out.Pixel(49, face.Top), hot ? Banded(0, 20, c.From, c.To) : c.From);
            EXPECT_EQ(out.Pixel(49, face.Bottom - 1), hot ? Banded(19, 20, c.From, c.To) : c.To);
            // The arrow: 13 div 2 made odd, 7 wide and 4 high, centred, a pixel further while dropped down.
            const int shift = c.Dropped ? 1 : 0;
            EXPECT_EQ(out.Bounds(ink), (win::TRect{51 + shift, 9 + shift, 58 + shift, 13 + shift}));
        }
        win::DeleteObject(brush);
    });
}

TEST_F(Office11PainterTest, EditFramesAndCaptions) {
    ForEachScheme([&] {
        const win::COLORREF ground = Rgb(1, 200, 3);
        TxbPaintWindow w = SetWindow();
        w.Background = SolidBackground(ground);
        struct Case {
            const char* Name;
            bool Active, Enabled, Menu;
            win::COLORREF Ring;
        } cases[] = {{"active", true, true, false, C(lookandfeel::HighlightFrame)},
                     {"disabled", false, false, true, C(lookandfeel::Office11DisabledTextColor)},
                     {"menu", false, true, true, C(lookandfeel::CheckedFace)},
                     {"toolbar", false, true, false, ground}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Name);
            w.IsMenu = c.Menu;
            TxbItemPaintState s;
            s.Enabled = c.Enabled;
            Surface out(40, 20);
            win::TRect r{0, 0, 40, 20};
            Office11Painter()->PaintEditFrame(w, out.Dc(), s, c.Active, r);
            EXPECT_EQ(r, (win::TRect{1, 1, 39, 19}));
            for (auto [x, y] : {std::pair{0, 0}, std::pair{39, 10}, std::pair{20, 19}})
                EXPECT_EQ(out.Pixel(x, y), c.Ring) << x << "," << y;
            EXPECT_EQ(out.Pixel(20, 10), Rgb(1, 2, 3));
        }
        // The caption part: the text width + 11, and in a menu also its text start (side strip, the glyph column
        // made 2 wider, a gap of 2) + 1; an active edit's caption in a menu is framed and in the selection.
        w.IsMenu = false;
        w.SideBarWidth = 10;
        w.MenuRowHeight = 20;
        EXPECT_EQ(Office11Painter()->CalcEditCaptionWidth(w, 40), 51);
        w.IsMenu = true;
        EXPECT_EQ(Office11Painter()->CalcEditCaptionWidth(w, 40), 51 + 10 + 22 + 2 + 1);
        Surface out(120, 20);
        Office11Painter()->PaintEdit(w, out.Dc(), TxbItemPaintState{}, true, {0, 0, 120, 20}, "");
        const int part = 11 + 35 + 2;
        EXPECT_EQ(out.Pixel(0, 0), C(lookandfeel::HighlightFrame));
        EXPECT_EQ(out.Pixel(part - 1, 19), C(lookandfeel::HighlightFrame));
        EXPECT_EQ(out.Pixel(20, 10), C(lookandfeel::SelectedFace));
        EXPECT_EQ(out.Pixel(part, 10), ground);
    });
}

TEST_F(Office11PainterTest, QuickCustomizingChecksFrameAndMenuColumns) {
    ForEachScheme([&] {
        TxbPaintWindow w = SetWindow();
        w.IsMenu = w.QuickCustomizing = true;
        w.MenuRowHeight = 20;
        // The check square: unchecked a ring of the menu background; checked the highlight frame and a 2-pixel
        // column right of it in the selection colour.
        for (bool checked : {false, true}) {
            SCOPED_TRACE(checked);
            Surface out(30, 24);
            Office11Painter()->DrawQuickItemCheck(w, out.Dc(), checked, {2, 2, 22, 22});
            const win::COLORREF ring = checked ? C(lookandfeel::HighlightFrame) : C(lookandfeel::MenuBackground);
            EXPECT_EQ(out.Pixel(2, 2), ring);
            EXPECT_EQ(out.Pixel(21, 12), ring);
            EXPECT_EQ(out.Pixel(12, 12), Rgb(1, 2, 3));
            EXPECT_EQ(out.Pixel(22, 12), checked ? C(lookandfeel::SelectedFace) : Rgb(1, 2, 3));
            EXPECT_EQ(out.Pixel(23, 12), checked ? C(lookandfeel::SelectedFace) : Rgb(1, 2, 3));
        }
        // The menu's background: the glyph column (side strip + 1 + row height + 3 = 24 wide) in the column
        // gradient, darker for a rarely used row; in the check entries' menu a second column (the row height
        // made 2 wider) in the column's end colour; the rest in the menu background.
        const int p = lookandfeel::Office11GradientPercent;
        struct Case {
            const char* Name;
            bool Quick, Rare;
            lookandfeel::TColor From, To;
        } cases[] = {{"menu", false, false, lookandfeel::MenuColumnFrom, lookandfeel::MenuColumnTo},
                     {"rarely used row", false, true, lookandfeel::MenuColumnRareFrom, lookandfeel::MenuColumnRareTo},
                     {"check entries", true, false, lookandfeel::MenuColumnFrom, lookandfeel::MenuColumnTo}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Name);
            TxbPaintMenu menu;
            menu.Window = w;
            menu.Window.QuickCustomizing = c.Quick;
            menu.RarelyUsedRow = c.Rare;
            Surface out(80, 10);
            Office11Painter()->DrawMenuBackground(menu, out.Dc(), vcl::clWindow, w.Brush, {0, 0, 80, 10}, nullptr);
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(out.Pixel(x, 5), TwoStage(x, 24, C(c.From), C(c.To), p)) << x;
            const int rest = c.Quick ? 24 + 22 : 24;
            if (c.Quick) {
                EXPECT_EQ(out.Pixel(24, 5), C(c.To));
            }
            EXPECT_EQ(out.Pixel(rest - 1, 5), c.Quick ? C(c.To) : TwoStage(23, 24, C(c.From), C(c.To), p));
            EXPECT_EQ(out.Pixel(rest, 5), C(lookandfeel::MenuBackground));
        }
        // The end mark's window is framed as a menu: a menu border ring, then rings of the given brush.
        TxbPaintBar bar;
        bar.Window = w;
        const win::COLORREF given = Rgb(90, 80, 70);
        win::HBRUSH brush = win::CreateSolidBrush(given);
        Surface frame(40, 30);
        Office11Painter()->PaintFloatingFrame(bar, frame.Dc(), brush, 3, {0, 0, 40, 30});
        win::DeleteObject(brush);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(frame.Pixel(i, 15), i == 0 ? C(lookandfeel::MenuBorder) : given) << i;
        EXPECT_EQ(frame.Pixel(3, 15), Rgb(1, 2, 3));
    });
}

TEST_F(Office11PainterTest, GlyphFramesCaptionLineAndTriangles) {
    ForEachScheme([&] {
        TxbPaintWindow w = SetWindow();
        // The glyph frame of a checked item: hot or pressed the highlight frame round the selection or face
        // colour; otherwise the window brush round CheckedFace; disabled the disabled text colour round the face.
        struct Case {
            const char* Name;
            bool Enabled, Framed, Pressed;
            win::COLORREF Ring, Inside;
        } cases[] = {
            {"hot", true, true, false, C(lookandfeel::HighlightFrame), C(lookandfeel::SelectedFace)},
            {"pressed", true, true, true, C(lookandfeel::HighlightFrame), C(lookandfeel::DownFace)},
            {"checked", true, false, false, C(lookandfeel::MenuBackground), C(lookandfeel::CheckedFace)},
            {"disabled", false, false, false, C(lookandfeel::Office11DisabledTextColor), Sys(win::COLOR_BTNFACE)}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Name);
            TxbItemPaintState s;
            s.Enabled = c.Enabled;
            s.Pressed = c.Pressed;
            Surface out(20, 20);
            win::TRect r{0, 0, 20, 20};
            Office11Painter()->DrawGlyphFrame(w, out.Dc(), s, c.Framed, r);
            EXPECT_EQ(r, (win::TRect{1, 1, 19, 19}));
            EXPECT_EQ(out.Pixel(0, 10), c.Ring);
            EXPECT_EQ(out.Pixel(19, 19), c.Ring);
            EXPECT_EQ(out.Pixel(10, 10), c.Inside);
        }
        // The floating caption: the line under it in FloatingCaption.
        TxbPaintBar bar;
        bar.Window = w;
        Surface caption(60, 20);
        Office11Painter()->PaintFloatingCaption(bar, caption.Dc(), w.Brush, {0, 0, 60, 15});
        EXPECT_EQ(caption.Pixel(0, 15), C(lookandfeel::FloatingCaption));
        EXPECT_EQ(caption.Pixel(59, 15), C(lookandfeel::FloatingCaption));
        EXPECT_EQ(caption.Pixel(30, 16), Rgb(1, 2, 3));
        EXPECT_EQ(caption.Pixel(10, 7), C(lookandfeel::FloatingCaptionColor));
    });
    // Triangles take a colour value, not a system colour index.
    const win::COLORREF colour = Rgb(200, 100, 50);
    Surface out(10, 10);
    Office11Painter()->DrawTriangle(out.Dc(), int(colour), 7, 1, 2);
    PixelMap expected;
    DownTriangle(expected, 1, 2, 7, colour);
    EXPECT_EQ(out.Bounds(colour), (win::TRect{1, 2, 8, 6}));
    for (const auto& [at, c] : expected)
        EXPECT_EQ(out.Pixel(at.first, at.second), c);
}

TEST_F(Office11PainterTest, ARarelyUsedRowsGlyphColumnTakesTheDarkerColumnGradient) {
    ShowFormOnOneMonitor();
    auto* popup = new TxbBarPopupMenu(Form);
    popup->SetUseRecentItems(true);
    TxbBarItemLinks* links = popup->GetItemLinks();
    for (const char* caption : {"Often", "Seldom"}) {
        auto* button = new TxbBarButton(Form);
        button->SetCaption(caption);
        links->Add()->SetItem(button);
    }
    links->GetItem(0)->SetUseCount(30);
    links->GetItem(0)->MoveToRecentFront(false);
    links->GetItem(1)->SetMostRecentlyUsed(false);
    const int p = lookandfeel::Office11GradientPercent;
    bool checked = false;
    FScreen.Script([&] {
        TxbBarSubMenuControl* menu = popup->GetControl();
        ASSERT_NE(menu, nullptr);
        menu->SetMarkState(2);
        DrainMessages();
        ASSERT_EQ(links->GetShownItemCount(), 2);
        menu->SelectItemControl(nullptr);
        win::UpdateWindow(menu->GetHandle());
        win::TRect window{};
        win::GetWindowRect(menu->GetHandle(), &window);
        auto at = [&](int x, int y) {
            const win::TPoint s = menu->ClientToScreen(win::TPoint{x, y});
            return FScreen.WindowPixel(menu->GetHandle(), s.X - window.Left, s.Y - window.Top) & 0xFFFFFF;
        };
        // The glyph column: from the client's left to the side strip + 1 + the row height + 3.
        const int column = menu->GetBarSize() + 1 + menu->GetMenuRowHeight() + 3;
        struct Row {
            int Index;
            lookandfeel::TColor From, To;
        } rows[] = {{0, lookandfeel::MenuColumnFrom, lookandfeel::MenuColumnTo},
                    {1, lookandfeel::MenuColumnRareFrom, lookandfeel::MenuColumnRareTo}};
        for (const Row& row : rows) {
            SCOPED_TRACE(row.Index);
            const win::TRect r = links->GetItem(row.Index)->ItemRect;
            // The row's left border, its top border over the glyph column, the glyph area's ring and the column
            // right of the glyph area.
            for (auto [x, y] : {std::pair{r.Left, (r.Top + r.Bottom) / 2}, std::pair{r.Left + 5, r.Top},
                                std::pair{r.Left + 1, r.Top + 5}, std::pair{column - 3, (r.Top + r.Bottom) / 2}})
                EXPECT_EQ(at(x, y), TwoStage(x, column, C(row.From), C(row.To), p)) << x << "," << y;
            // The text part in the menu background.
            EXPECT_EQ(at(r.Right - 3, (r.Top + r.Bottom) / 2), C(lookandfeel::MenuBackground));
        }
        checked = true;
        menu->DeactivateAll();
    });
    popup->Popup(200, 150);
    EXPECT_TRUE(checked);
    delete popup;
}

TEST_F(Office11PainterTest, ADetachableMenusDetachAreaLiesInTheMenuBackground) {
    ForEachScheme([&] {
        // "Qq" 13 high: half of it made odd, 7; the detach area 7 + 5 = 12 rows under the border ring, the bar
        // shrunk 2 across and 4 down, 7 high.
        TxbPaintMenu menu;
        menu.Window = SetWindow();
        menu.Window.IsMenu = true;
        menu.QqTextHeight = 13;
        const win::TRect rect{0, 0, 60, 40}, bar{2, 4, 58, 11};
        for (bool detachable : {false, true}) {
            SCOPED_TRACE(detachable);
            menu.Detachable = detachable;
            Surface out(60, 40);
            Office11Painter()->PaintMenuBorder(menu, out.Dc(), rect, detachable ? bar : win::TRect{});
            EXPECT_EQ(out.Pixel(0, 0), C(lookandfeel::MenuBorder));
            EXPECT_EQ(out.Pixel(59, 39), C(lookandfeel::MenuBorder));
            const win::COLORREF around = detachable ? C(lookandfeel::MenuBackground) : Rgb(1, 2, 3);
            for (auto [x, y] : {std::pair{30, 1}, std::pair{30, 3}, std::pair{1, 6}, std::pair{58, 6},
                                std::pair{30, 11}, std::pair{30, 12}})
                EXPECT_EQ(out.Pixel(x, y), around) << x << "," << y;
            EXPECT_EQ(out.Pixel(5, 5), detachable ? C(lookandfeel::DetachBarFace) : Rgb(1, 2, 3));
            EXPECT_EQ(out.Pixel(30, 13), Rgb(1, 2, 3));
        }
    });
}
