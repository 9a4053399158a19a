// The Office-2003 family: toolbar and dock gradients from the colours derived from the system colours and from
// the blue scheme's row, the pressed gradient, the rounded docked frame, shadows only under menus, and the parts
// handed to the XP family while visual styles are on. Expected colours are computed here from the colour rules.
#include "PaintTestSupport.h"
#include "ToolbarTestSupport.h"

#include "bars/xbBarDraw.h"
#include "bars/xbBarShadow.h"
#include "bars/xbBarSubMenu.h"
#include "bars/xbDockControl.h"
#include "lookandfeel/xbOffice11.h"
#include "platform/win/theme/RecordingThemeEngine.h"
#include "platform/win/theme/ThemeEngine.h"

#include <algorithm>
#include <cmath>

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
    // The far edges: a BarBorder line (85 % face, 15 % window) along the bottom and the right.
    const win::COLORREF border = Mix(Face, Window, 85);
    EXPECT_EQ(FScreen.ScreenPixel((b.Left + b.Right) / 2, b.Bottom - 1), border);
    EXPECT_EQ(FScreen.ScreenPixel(b.Right - 1, (b.Top + b.Bottom) / 2), border);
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
    w.Manager = Manager;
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
        EXPECT_EQ(c.Painter->HasShadow(&menu), c.Menu);
        EXPECT_EQ(c.Painter->HasShadow(floating), c.Floating);
        EXPECT_FALSE(c.Painter->HasShadow(docked));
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
            [&](const TxbBarItemControlPainter* p, win::HDC dc) { p->DrawSizeGrip(window, dc, brush, {0, 0, 20, 30}); },
            [&](const TxbBarItemControlPainter* p, win::HDC dc) {
                p->DrawStatusBarBorder(window, dc, brush, {0, 0, 40, 2});
            },
            [&](const TxbBarItemControlPainter* p, win::HDC dc) {
                p->DrawFloatingBackground(window, dc, int32_t(vcl::clBtnFace), brush, {0, 0, 40, 30});
            },
            [&](const TxbBarItemControlPainter* p, win::HDC dc) { p->DrawTextButton(dc, false, "Ok", {0, 0, 40, 30}); },
            [&](const TxbBarItemControlPainter* p, win::HDC dc) { p->DrawTextButton(dc, true, "Ok", {0, 0, 40, 30}); }};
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
        EXPECT_EQ(Office11Painter()->GetSizeGripSize(Manager).cx, expected->GetSizeGripSize(Manager).cx);
    }
}

} // namespace

TEST_F(Office11PainterTest, TheDropDownPartsRingShowsTheBarOnToolbarsAndTheSeparatorColourInMenus) {
    ASSERT_FALSE(lookandfeel::IsOffice11ThemedScheme());
    // The bar's background under the part: a colour neither the window brush nor any frame has.
    const win::COLORREF bar = Rgb(1, 2, 3);
    TxbPaintWindow w;
    w.Manager = Manager;
    w.Brush = win::GetSysColorBrush(win::COLOR_WINDOW);
    w.ArrowSize = 3;
    w.PaintBackground = [bar](win::HDC dc, const win::TRect& r, win::HBRUSH) {
        win::HBRUSH b = win::CreateSolidBrush(bar);
        win::FillRect(dc, &r, b);
        win::DeleteObject(b);
    };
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
    w.Manager = Manager;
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
        const win::TRect common = Office11Painter()->CalcMarkRect(window);
        const win::TRect mark = Office11Painter()->GetMarkRect(window);
        EXPECT_EQ(mark.Left, common.Left - c.Left);
        EXPECT_EQ(mark.Top, common.Top - c.Top);
        EXPECT_EQ(mark.Right, common.Right + c.Right);
        EXPECT_EQ(mark.Bottom, common.Bottom + c.Bottom);
    }
    // The main menu bar keeps the common rect.
    TxbBarControl* menuBar = ShowBar(dsTop);
    menuBar->GetBar()->SetIsMainMenu(true);
    const win::TRect common = Office11Painter()->CalcMarkRect(menuBar), mark = Office11Painter()->GetMarkRect(menuBar);
    EXPECT_EQ(mark.Right, common.Right);
    EXPECT_EQ(mark.Top, common.Top);
}
