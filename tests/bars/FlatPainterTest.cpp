// The flat family: menu rows and the selection frame in each kind of scheme, the thin toolbar separators, the
// narrower menus, the manager's light brushes on item faces, and the drop shadows of its floating windows.
#include "PaintTestSupport.h"
#include "ToolbarTestSupport.h"

#include "bars/xbBarShadow.h"
#include "platform/win/gdi/Fonts.h"
#include "platform/win/gdi/Text.h"
#include "platform/win/user/WindowStyles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace bars;
using namespace barstest;

namespace {

constexpr win::COLORREF Paper = Rgb(1, 2, 3);

// The scheme the colours below are computed from.
constexpr win::COLORREF Face = Rgb(212, 208, 200), Shadow = Rgb(128, 128, 128), Highlight = Rgb(10, 36, 106),
                        Window = Rgb(255, 255, 255);

int Channel(win::COLORREF c, int i) { return int((c >> (8 * i)) & 0xFF); }

// The light face: each channel of the button face + 16 % of what it lacks of 255.
win::COLORREF LightFace(win::COLORREF face) {
    int c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = int(std::lround(Channel(face, i) + (255 - Channel(face, i)) * 16 / 100.0));
    return Rgb(c[0], c[1], c[2]);
}

// Percentages of button face, highlight and window per channel, clamped.
win::COLORREF Blend(int f, int h, int w) {
    int c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = std::clamp(int(std::lround(Channel(Face, i) * f / 100.0) + std::lround(Channel(Highlight, i) * h / 100.0) +
                              std::lround(Channel(Window, i) * w / 100.0)),
                          0, 255);
    return Rgb(c[0], c[1], c[2]);
}

class FlatPainterTest : public ToolbarFixture {
protected:
    void SetUp() override {
        ToolbarFixture::SetUp();
        SetColours(Face);
        Manager->SetStyle(bmsFlat);
        win::LOGFONT lf{};
        lf.lfHeight = -11;
        lf.lfQuality = win::NONANTIALIASED_QUALITY;
        std::strncpy(lf.lfFaceName, "Arial", sizeof(lf.lfFaceName) - 1);
        Font = win::CreateFontIndirect(&lf);
    }
    void TearDown() override {
        win::DeleteObject(Font);
        ToolbarFixture::TearDown();
    }
    // The scheme with the given button face; the manager makes its brushes again.
    void SetColours(win::COLORREF face) {
        const win::INT elements[] = {win::COLOR_BTNFACE, win::COLOR_BTNSHADOW, win::COLOR_HIGHLIGHT, win::COLOR_WINDOW,
                                     win::COLOR_BTNTEXT, win::COLOR_HIGHLIGHTTEXT};
        const win::COLORREF values[] = {face, Shadow, Highlight, Window, Rgb(0, 0, 0), Rgb(255, 255, 255)};
        win::SetSysColors(6, elements, values);
        Manager->SetStyle(bmsStandard);
        Manager->SetStyle(bmsFlat);
    }
    // A menu window's paint data with the flat family's brushes.
    TxbPaintWindow MenuWindow() const {
        TxbPaintWindow w;
        w.Manager = Manager->MakePaintManager();
        w.Font = Font;
        w.IsMenu = true;
        w.Brush = win::GetSysColorBrush(win::COLOR_WINDOW);
        w.FaceBrush = Manager->GetFlatPressedBrush();
        w.SelectionBrush = Manager->GetFlatSelectedBrush();
        w.SecondaryBrush = Manager->GetFlatCheckedBrush();
        w.MenuRowHeight = 22;
        return w;
    }
    win::HFONT Font = nullptr;
};

int Count(Surface& s, const win::TRect& r, win::COLORREF colour) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            n += s.Pixel(x, y) == colour;
    return n;
}

TEST_F(FlatPainterTest, MenuRowsAndTheSelectionFrameFollowTheScheme) {
    struct Case {
        const char* Name;
        win::COLORREF Face;
        win::COLORREF Frame;   // the selection frame
        win::COLORREF Caption; // a hot row's caption
    } cases[] = {{"classic", Face, Highlight, Rgb(0, 0, 0)},
                 {"white face", Rgb(255, 255, 255), Highlight, Rgb(255, 255, 255)},
                 {"black face", Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(0, 0, 0)}};
    const win::TRect row{0, 0, 120, 22};
    // The text part: right of the frame, the glyph square (as high as the row inside the frame) and its
    // 2-pixel column.
    const win::TRect text{1 + 20 + 2, 1, 119, 21};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetColours(c.Face);
        const TxbPaintWindow w = MenuWindow();
        TxbItemPaintState hot;
        hot.Selected = true;
        Surface out(120, 22, Paper);
        FlatPainter()->PaintMenuButton(w, out.Dc(), hot, row, "Save", {});
        EXPECT_EQ(out.Pixel(0, 0), c.Frame);
        EXPECT_EQ(out.Pixel(119, 21), c.Frame);
        const win::COLORREF selection = Blend(-2, 30, 72);
        const win::COLORREF other = c.Caption == Rgb(0, 0, 0) ? Rgb(255, 255, 255) : Rgb(0, 0, 0);
        EXPECT_EQ(out.Pixel(text.Left, 10), selection);
        EXPECT_GT(Count(out, text, c.Caption), 10);
        EXPECT_EQ(Count(out, text, other), 0);
    }
    // A row that is not hot: the glyph column (row height + 1 wide) in the light face, the text part in the
    // window colour, the caption in button text.
    SetColours(Face);
    Surface out(120, 22, Paper);
    FlatPainter()->PaintMenuButton(MenuWindow(), out.Dc(), TxbItemPaintState{}, row, "Save", {});
    for (auto [x, y] : {std::pair{0, 0}, std::pair{0, 21}, std::pair{22, 0}, std::pair{10, 10}, std::pair{22, 10}})
        EXPECT_EQ(out.Pixel(x, y), LightFace(Face)) << x << "," << y;
    for (auto [x, y] : {std::pair{23, 10}, std::pair{23, 0}, std::pair{119, 10}, std::pair{60, 21}})
        EXPECT_EQ(out.Pixel(x, y), Window) << x << "," << y;
    EXPECT_GT(Count(out, text, Rgb(0, 0, 0)), 10);
}

TEST_F(FlatPainterTest, ToolbarSeparatorsAreFiveWideWithAOnePixelLine) {
    ASSERT_EQ(FlatPainter()->GetToolbarSeparatorSize(), 5);
    TxbPaintWindow w;
    w.Brush = win::GetSysColorBrush(win::COLOR_BTNFACE);
    const win::COLORREF profile[5] = {Face, Face, Shadow, Face, Face};
    Surface out(20, 30, Paper), across(30, 20, Paper);
    FlatPainter()->PaintToolbarSeparator(w, out.Dc(), false, w.Brush, {4, 0, 9, 30});
    FlatPainter()->PaintToolbarSeparator(w, across.Dc(), true, w.Brush, {0, 4, 30, 9});
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out.Pixel(4 + i, 15), profile[i]);
        EXPECT_EQ(across.Pixel(15, 4 + i), profile[i]);
    }
    // The line stops 2 pixels short of the area's ends.
    EXPECT_EQ(out.Pixel(6, 1), Face);
    EXPECT_EQ(out.Pixel(6, 2), Shadow);
    EXPECT_EQ(out.Pixel(6, 27), Shadow);
    EXPECT_EQ(out.Pixel(6, 28), Face);
    EXPECT_EQ(out.Pixel(9, 15), Paper);
}

TEST_F(FlatPainterTest, MenuSeparatorsKeepTheGlyphColumnAndDrawAThinLine) {
    TxbPaintMenu menu;
    menu.Window = MenuWindow(); // rows 22 high: the caption starts 25 in
    Surface out(80, 40, Paper);
    win::TRect separator;
    FlatPainter()->DrawMenuSeparator(menu, out.Dc(), false, 0, 25, {1, 20, 70, 42}, separator);
    EXPECT_EQ(separator, (win::TRect{1, 15, 70, 20}));
    for (int y = 15; y < 20; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(out.Pixel(1, y), LightFace(Face));
        EXPECT_EQ(out.Pixel(25, y), LightFace(Face));
        EXPECT_EQ(out.Pixel(26, y), Window);
        // The line through the middle, from the caption + 8 to one past the right edge.
        const win::COLORREF atLine = y == 17 ? Shadow : Window;
        EXPECT_EQ(out.Pixel(34, y), atLine);
        EXPECT_EQ(out.Pixel(70, y), y == 17 ? Shadow : Paper);
    }
    EXPECT_EQ(out.Pixel(33, 17), Window);
}

TEST_F(FlatPainterTest, MenusAreContentSideBarAndFourWide) {
    TxbPaintMenu menu;
    menu.SideBarWidth = 20;
    EXPECT_EQ(FlatPainter()->CalcMenuSize(menu, {120, 60}, 19), (win::TSize{144, 63}));
    EXPECT_EQ(EnhancedPainter()->CalcMenuSize(menu, {120, 60}, 19).cx, 146);
    EXPECT_EQ(FlatPainter()->CalcMenuSize(menu, {0, 0}, 19).cx, 100);
}

TEST_F(FlatPainterTest, ItemFacesTakeTheManagersLightBrushes) {
    TxbBarControl* window = ShowBar(dsTop);
    ASSERT_EQ(Manager->GetPainter(), FlatPainter());
    const TxbPaintWindow w = window->MakePaintWindow(FlatPainter());
    auto brushColour = [](win::HBRUSH brush) {
        win::LOGBRUSH lb{};
        win::GetObject(brush, sizeof(lb), &lb);
        return win::COLORREF(lb.lbColor);
    };
    EXPECT_EQ(brushColour(w.Brush), LightFace(Face));
    // Framed glyph areas: the selection frame, filled hot, pressed and checked with the blends.
    struct Case {
        const char* Name;
        bool Selected, Pressed, Down;
        win::COLORREF Fill;
    } cases[] = {{"hot", true, false, false, Blend(-2, 30, 72)},
                 {"pressed", true, true, false, Blend(14, 44, 40)},
                 {"checked", false, false, true, Blend(11, 9, 73)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TxbItemPaintState s;
        s.Selected = c.Selected;
        s.Pressed = c.Pressed;
        s.Down = c.Down;
        Surface out(30, 30, Paper);
        win::TRect rect{2, 2, 25, 24};
        win::HBRUSH brush = FlatPainter()->GetItemBackgroundBrush(w, s);
        FlatPainter()->DrawButtonFace(w, out.Dc(), s, rect, brush);
        win::TRect inner{3, 3, 24, 23};
        win::FillRect(out.Dc(), &inner, brush);
        EXPECT_EQ(out.Pixel(2, 2), Highlight);
        EXPECT_EQ(out.Pixel(24, 23), Highlight);
        EXPECT_EQ(out.Pixel(12, 12), c.Fill);
        EXPECT_EQ(out.Pixel(1, 1), Paper);
    }
}

TEST_F(FlatPainterTest, FloatingWindowsCastShadowsOpaqueWhereTheScreenCannotBlend) {
    // Docked: none; floating: layered strips 4 deep.
    EXPECT_EQ(ShowBar(dsTop)->GetShadow()->GetShown(), false);
    TxbBarControl* floating = ShowBar(dsNone);
    TxbBarShadow* shadow = floating->GetShadow();
    ASSERT_TRUE(shadow->GetShown());
    EXPECT_EQ(shadow->GetDepth(), 4);
    // The same bar in the Standard family casts none.
    Manager->SetStyle(bmsStandard);
    DrainMessages();
    EXPECT_FALSE(FlatPainter()->HasShadow(TxbPaintWindow{}));
    EXPECT_FALSE(StandardPainter()->HasShadow(floating->MakePaintWindow(StandardPainter())));
    EXPECT_FALSE(EnhancedPainter()->HasShadow(floating->MakePaintWindow(EnhancedPainter())));
    EXPECT_TRUE(FlatPainter()->HasShadow(floating->MakePaintWindow(FlatPainter())));
    // Without compositing, and at 8 bits per pixel: opaque strips 2 deep, not layered windows.
    for (bool composited : {false, true}) {
        SCOPED_TRACE(composited);
        FScreen.SetComposited(composited);
        if (composited)
            FScreen.SetDepth(8);
        TxbBarShadow opaque(floating);
        opaque.SetShown(true);
        opaque.SetBounds({}, {300, 300, 400, 350});
        EXPECT_FALSE(opaque.IsLayered());
        ASSERT_EQ(opaque.GetPartCount(), 2);
        EXPECT_EQ(opaque.GetPart(0)->GetSpec().Rect, (win::TRect{302, 350, 402, 352}));
        ASSERT_TRUE(opaque.GetPart(0)->HandleAllocated());
        EXPECT_FALSE(win::GetWindowLong(opaque.GetPart(0)->GetHandle(), win::GWL_EXSTYLE) & win::WS_EX_LAYERED);
        opaque.SetShown(false);
    }
}

TEST_F(FlatPainterTest, AFloatingBarsMarkSitsLeftOfTheCloseButton) {
    // The close button is as wide as the small caption is high; the mark is a square of the caption's height
    // left of it with a pixel between, or at the caption's right end without it.
    const int32_t close = FlatPainter()->GetCloseButtonSize().cx;
    struct Case {
        const char* Name;
        win::TRect Caption;
        bool CloseButton;
        win::TRect Mark;
    } cases[] = {{"with close button", {3, 3, 120, 17}, true, {120 - close - 1 - 14, 3, 120 - close - 1, 17}},
                 {"without", {3, 3, 120, 17}, false, {106, 3, 120, 17}},
                 {"caption too short", {3, 3, 3 + close + 5, 17}, true, {3, 3, 7, 17}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TxbPaintBar bar;
        bar.CaptionRect = c.Caption;
        bar.ShowsCloseButton = c.CloseButton;
        EXPECT_EQ(FlatPainter()->CalcBarMarkRect(bar), c.Mark);
    }
    // Docked: the strip at the bar's end, as Enhanced.
    TxbPaintBar docked;
    docked.DockingStyle = 2;
    docked.ClientWidth = 200;
    docked.ClientHeight = 26;
    EXPECT_EQ(FlatPainter()->CalcBarMarkRect(docked), (win::TRect{189, 0, 200, 26}));
    // Painted: the mark's hot face (selection frame, selection blend) ends one pixel left of the close button,
    // that pixel in the caption colour; the caption's text stops at the mark.
    TxbPaintBar bar;
    bar.Window.Manager = Manager->MakePaintManager();
    bar.Window.SelectionBrush = Manager->GetFlatSelectedBrush();
    bar.ShowsCloseButton = bar.ShowsMark = true;
    bar.MarkState = 1;
    bar.Caption = std::string(60, 'W');
    const win::TRect caption{0, 0, 160, 17};
    bar.CaptionRect = caption;
    const win::TRect mark = FlatPainter()->CalcBarMarkRect(bar);
    Surface out(170, 20, Paper);
    FlatPainter()->PaintFloatingCaption(bar, out.Dc(), win::GetSysColorBrush(win::COLOR_BTNFACE), caption);
    EXPECT_EQ(out.Pixel(mark.Left, 8), Highlight);
    EXPECT_EQ(out.Pixel(mark.Right - 1, 8), Highlight);
    EXPECT_EQ(out.Pixel(mark.Left + 1, 2), Blend(-2, 30, 72));
    EXPECT_EQ(out.Pixel(mark.Right, 8), win::GetSysColor(win::COLOR_INACTIVECAPTION));
    EXPECT_EQ(mark.Right + 1, caption.Right - close);
    const win::COLORREF text = win::GetSysColor(win::COLOR_CAPTIONTEXT);
    EXPECT_GT(Count(out, {4, 0, mark.Left, 17}, text), 20);
    EXPECT_EQ(Count(out, {0, 0, 4, 17}, text), 0);
}

TEST_F(FlatPainterTest, AButtonWhoseMenuIsOpenIsFramedOpenTowardTheMenu) {
    ShowFormOnOneMonitor();
    TxbBarControl* toolbar = ShowBar(dsTop);
    TxbBarControl* menu = ShowBar(dsNone);
    // The "menu" touches the first button along the button's bottom edge.
    win::TPoint origin{0, 0};
    win::ClientToScreen(toolbar->GetHandle(), &origin);
    const win::TRect button = Rects(toolbar->GetBar())[0];
    const int32_t l = button.Left, t = button.Top, r = button.Right - 1, b = button.Bottom - 1;
    menu->SetOwnerControl(toolbar);
    menu->SetOwnerRect({origin.X + button.Left, origin.Y + button.Top, origin.X + button.Right, origin.Y + button.Bottom});
    menu->SetBounds(origin.X + button.Left, origin.Y + button.Bottom, menu->GetWidth(), menu->GetHeight());
    ASSERT_TRUE(menu->TouchesOwnerRect());
    const TxbPaintWindow w = toolbar->MakePaintWindow(FlatPainter());
    TxbItemPaintState s;
    s.Down = s.OpensMenu = true;
    Surface out(40, 40, Paper);
    s.OpenMenuJoint = menu->OpenMenuJointIn(out.Dc());
    FlatPainter()->DrawButtonFace(w, out.Dc(), s, button, w.Brush);
    // The frame on the three other sides and at the bottom corners; the joint (the bottom row less a pixel at
    // each end) in the bar brush.
    for (auto [x, y] : {std::pair{l, t}, std::pair{r, t}, std::pair{l, t + 5}, std::pair{r, t + 5}, std::pair{l, b},
                        std::pair{r, b}})
        EXPECT_EQ(out.Pixel(x, y), Highlight) << x << "," << y;
    for (int x = l + 1; x < r; ++x)
        EXPECT_EQ(out.Pixel(x, b), LightFace(Face)) << x;
    EXPECT_EQ(out.Pixel(l + 5, t + 5), Paper);
    // Without an open menu the frame is closed.
    s.OpenMenuJoint = {};
    FlatPainter()->DrawButtonFace(w, out.Dc(), s, button, w.Brush);
    EXPECT_EQ(out.Pixel(l + 5, b), Highlight);
}

TEST_F(FlatPainterTest, MdiCaptionButtonsAreCopiedTransparentlyOntoTheirFace) {
    TxbPaintWindow w = MenuWindow();
    w.IsMenu = false;
    const win::COLORREF ground = Rgb(40, 50, 60);
    w.Background = SolidBackground(ground);
    struct Case {
        const char* Name;
        bool Selected, Pressed;
        win::COLORREF Face;
        bool Framed;
    } cases[] = {{"normal", false, false, ground, false},
                 {"hot", true, false, Blend(11, 9, 73), true},
                 {"hot and pressed", true, true, Blend(14, 44, 40), true},
                 {"pressed", false, true, Blend(-2, 30, 72), true}};
    const win::TRect rect{2, 2, 18, 16};
    const win::TRect inner{3, 3, 17, 15};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Surface out(20, 18, Paper);
        FlatPainter()->PaintMenuBarCaptionButton(w, out.Dc(), 2, rect, c.Selected, c.Pressed, false, false);
        // Only the face and the glyph in button text inside; nothing of the system button's own face or edges.
        const int face = Count(out, inner, c.Face), glyph = Count(out, inner, Rgb(0, 0, 0));
        EXPECT_GT(glyph, 8);
        EXPECT_GT(face, 100);
        EXPECT_EQ(face + glyph, 14 * 12);
        EXPECT_EQ(out.Pixel(2, 2), c.Framed ? Highlight : Paper);
        EXPECT_EQ(out.Pixel(17, 15), c.Framed ? Highlight : Paper);
    }
}

TEST_F(FlatPainterTest, ACombosValueSitsTwoPixelsLowerThanItsListEntries) {
    auto textTop = [&](bool valueDrawing) {
        Surface out(80, 20, Paper);
        win::HGDIOBJ old = win::SelectObject(out.Dc(), Font);
        win::SetTextColor(out.Dc(), Rgb(0, 0, 0));
        win::SetBkColor(out.Dc(), Window);
        FlatPainter()->DrawComboListItem(out.Dc(), {0, 0, 80, 18}, "Hello", valueDrawing);
        win::SelectObject(out.Dc(), old);
        EXPECT_EQ(out.Pixel(79, 17), Window); // the entry's rect is filled
        return out.Bounds(Rgb(0, 0, 0)).Top;
    };
    EXPECT_EQ(textTop(true), textTop(false) + 2);
}

TEST_F(FlatPainterTest, TextButtonsAreAShadowRingAndAFaceRing) {
    for (bool pressed : {false, true}) {
        SCOPED_TRACE(pressed);
        Surface out(44, 24, Paper);
        FlatPainter()->DrawTextButton(out.Dc(), pressed, "", {2, 2, 42, 22});
        for (win::TPoint p : {win::TPoint{2, 2}, win::TPoint{41, 21}, win::TPoint{20, 2}, win::TPoint{2, 12}})
            EXPECT_EQ(out.Pixel(p.X, p.Y), Shadow);
        for (win::TPoint p : {win::TPoint{3, 3}, win::TPoint{40, 20}, win::TPoint{20, 20}, win::TPoint{40, 12}})
            EXPECT_EQ(out.Pixel(p.X, p.Y), Face);
        EXPECT_EQ(out.Pixel(1, 1), Paper);
        EXPECT_EQ(out.Pixel(20, 12), Paper);
    }
}

TEST_F(FlatPainterTest, TheDetachBarIsAGripOfLinesOnEverySecondRow) {
    // A 60 by 7 bar: the grip is 33 wide from (60 - 33) / 2 = 13.
    const win::TRect rect{0, 0, 60, 7};
    const win::COLORREF selection = Blend(-2, 30, 72), black = Rgb(0, 0, 0);
    TxbPaintMenu menu;
    menu.Window = MenuWindow();
    {
        SCOPED_TRACE("not hot");
        Surface out(60, 7, Paper);
        FlatPainter()->DrawDetachBar(menu, out.Dc(), rect);
        for (int y = 0; y < 7; ++y) {
            const win::COLORREF line = y % 2 == 0 ? Shadow : LightFace(Face);
            EXPECT_EQ(out.Pixel(13, y), line) << y;
            EXPECT_EQ(out.Pixel(45, y), line) << y;
            EXPECT_EQ(out.Pixel(12, y), LightFace(Face)) << y;
            EXPECT_EQ(out.Pixel(46, y), LightFace(Face)) << y;
        }
    }
    {
        SCOPED_TRACE("hot");
        menu.DetachBarHot = true;
        Surface out(60, 7, Paper);
        FlatPainter()->DrawDetachBar(menu, out.Dc(), rect);
        // The selection frame, then lines in button text from the first inner row.
        EXPECT_EQ(out.Pixel(0, 3), Highlight);
        EXPECT_EQ(out.Pixel(30, 6), Highlight);
        EXPECT_EQ(out.Pixel(5, 2), selection);
        for (int y = 1; y < 6; ++y)
            EXPECT_EQ(out.Pixel(30, y), y % 2 == 1 ? black : selection) << y;
    }
}

TEST_F(FlatPainterTest, SpinHalvesCaptionItemsAndQuickChecks) {
    // Spin halves of a 20 x 20 rect split at 10: the upper half a pixel taller (0 .. 11), the lower 11 .. 20;
    // framed in the window brush, or hot and pressed in the selection frame round the selection and pressed
    // blends; the 7-wide arrow 4 high, centred in its half, a pixel right and down when pressed; button text,
    // disabled plain button shadow (no highlight copy beside it).
    const win::COLORREF ground = Rgb(40, 50, 60);
    TxbPaintWindow w = MenuWindow();
    w.Brush = win::CreateSolidBrush(ground);
    struct Case {
        const char* Name;
        bool Up, Enabled, Selected, Pressed;
        win::COLORREF Ring, Inside, Arrow;
    } cases[] = {{"up", true, true, false, false, ground, ground, Rgb(0, 0, 0)},
                 {"down, hot", false, true, true, false, Highlight, Blend(-2, 30, 72), Rgb(0, 0, 0)},
                 {"up, pressed", true, true, true, true, Highlight, Blend(14, 44, 40), Rgb(0, 0, 0)},
                 {"down, disabled", false, false, false, false, ground, ground, Shadow}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TxbItemPaintState s;
        s.Enabled = c.Enabled;
        s.Selected = c.Selected;
        s.Pressed = c.Pressed;
        Surface out(20, 20, Paper);
        FlatPainter()->DrawSpinArrow(w, out.Dc(), s, c.Up, {0, 0, 20, 20}, 10, 7, 6);
        const win::TRect part = c.Up ? win::TRect{0, 0, 20, 11} : win::TRect{0, 11, 20, 20};
        EXPECT_EQ(out.Pixel(0, part.Top), c.Ring);
        EXPECT_EQ(out.Pixel(19, part.Bottom - 1), c.Ring);
        EXPECT_EQ(out.Pixel(2, part.Top + 2), c.Inside);
        const int shift = c.Pressed ? 1 : 0, top = part.Top + (part.Bottom - part.Top - 4) / 2 + shift;
        EXPECT_EQ(out.Bounds(c.Arrow), (win::TRect{6 + shift, top, 13 + shift, top + 4}));
        // Nothing of the other half.
        EXPECT_EQ(out.Pixel(10, c.Up ? 15 : 5), Paper);
    }
    win::DeleteObject(w.Brush);
    w = MenuWindow();
    // A hot arrow on a white-face scheme takes the face colour.
    SetColours(Rgb(255, 255, 255));
    {
        TxbPaintWindow white = MenuWindow();
        TxbItemPaintState s;
        s.Selected = true;
        Surface out(20, 20, Paper);
        FlatPainter()->DrawSpinArrow(white, out.Dc(), s, true, {0, 0, 20, 20}, 10, 7, 6);
        EXPECT_EQ(out.Bounds([&](win::COLORREF c) { return c == Rgb(255, 255, 255); }), (win::TRect{6, 3, 13, 7}));
    }
    SetColours(Face);
    w = MenuWindow();

    // A caption item: its bottom row in the window brush; the body in the static brush (button shadow), or
    // when selected the selection frame round the selection blend.
    for (bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "caption item, selected" : "caption item");
        TxbItemPaintState s;
        s.Selected = selected;
        Surface out(50, 20, Paper);
        FlatPainter()->DrawCaptionItem(w, out.Dc(), s, {0, 0, 50, 20}, "", true);
        EXPECT_EQ(out.Pixel(10, 19), Window);
        EXPECT_EQ(out.Pixel(0, 0), selected ? Highlight : Shadow);
        EXPECT_EQ(out.Pixel(49, 18), selected ? Highlight : Shadow);
        EXPECT_EQ(out.Pixel(10, 5), selected ? Blend(-2, 30, 72) : Shadow);
    }

    // The quick customization check: unchecked a ring of the window's background; checked the selection frame
    // and a 2-pixel column right of it in the selection blend.
    w.Background = SolidBackground(ground);
    for (bool checked : {false, true}) {
        SCOPED_TRACE(checked ? "checked" : "unchecked");
        Surface out(30, 24, Paper);
        FlatPainter()->DrawQuickItemCheck(w, out.Dc(), checked, {2, 2, 22, 22});
        EXPECT_EQ(out.Pixel(2, 2), checked ? Highlight : ground);
        EXPECT_EQ(out.Pixel(21, 21), checked ? Highlight : ground);
        EXPECT_EQ(out.Pixel(12, 12), Paper);
        for (int x : {22, 23})
            EXPECT_EQ(out.Pixel(x, 12), checked ? Blend(-2, 30, 72) : Paper) << x;
        EXPECT_EQ(out.Pixel(24, 12), Paper);
    }
}

TEST_F(FlatPainterTest, TheMenuBorderIsTheFlatBorderAndTheDetachBarsSurround) {
    // The border brush: button shadow at 8 / 10 a channel.
    const win::COLORREF border = Rgb(102, 102, 102);
    TxbPaintMenu menu;
    menu.Window = MenuWindow();
    const win::TRect rect{0, 0, 60, 40}, detach{2, 2, 58, 9};
    for (bool detachable : {false, true}) {
        SCOPED_TRACE(detachable);
        menu.Detachable = detachable;
        Surface out(60, 40, Paper);
        FlatPainter()->PaintMenuBorder(menu, out.Dc(), rect, detachable ? detach : win::TRect{});
        for (auto [x, y] : {std::pair{0, 0}, std::pair{0, 20}, std::pair{59, 39}, std::pair{30, 39}})
            EXPECT_EQ(out.Pixel(x, y), border) << x << "," << y;
        // Detachable: the first inner row and the columns beside the bar in the window brush, the bar in the light
        // face outside its grip.
        const win::COLORREF around = detachable ? Window : Paper;
        EXPECT_EQ(out.Pixel(1, 1), around);
        EXPECT_EQ(out.Pixel(30, 1), around);
        EXPECT_EQ(out.Pixel(1, 5), around);
        EXPECT_EQ(out.Pixel(58, 5), around);
        EXPECT_EQ(out.Pixel(3, 5), detachable ? LightFace(Face) : Paper);
        EXPECT_EQ(out.Pixel(30, 20), Paper);
    }
}

} // namespace

namespace {

// Dark: a pixel of text fully inked in black or near it.
bool Dark(win::COLORREF c) { return Channel(c, 0) < 80 && Channel(c, 1) < 80 && Channel(c, 2) < 80; }

} // namespace

// The flat families' main-menu entries take an arrow size of 8 from their painter: a caption-only entry is its
// caption's width + 2 x 8 wide and its caption starts 8 pixels in, not half the font's height as in the other
// families (the font here is not 16 pixels high). The captions have no accelerator, whose underline starts where
// the caption does, left of the first letter's ink.
TEST_F(FlatPainterTest, MainMenuEntriesAreTheCaptionAndEightPixelsEachSide) {
    Form->Show();
    for (TxbBarManagerStyle style : {bmsFlat, bmsOffice11}) {
        SCOPED_TRACE(int(style));
        Manager->SetStyle(style);
        TxbBar* bar = Manager->GetBars()->Add();
        bar->SetIsMainMenu(true);
        bar->SetDockingStyle(dsTop);
        for (const char* caption : {"File", "Edit"}) {
            auto* sub = new TxbBarSubItem(Form);
            sub->SetCaption(caption);
            bar->GetItemLinks()->Add()->SetItem(sub);
        }
        bar->SetVisible(true);
        TxbBarControl* window = bar->GetControl();
        window->HandleNeeded();
        DrainMessages();
        win::UpdateWindow(window->GetHandle());
        win::LOGFONT lf{};
        ASSERT_TRUE(win::GetObject(window->GetFont(), sizeof(lf), &lf));
        ASSERT_NE(std::abs(lf.lfHeight) / 2, 8);
        for (int i = 0; i < 2; ++i) {
            const std::string text = i == 0 ? "File" : "Edit";
            SCOPED_TRACE(text);
            // The caption alone, black on white: its width and its first fully inked column.
            Surface alone(100, 30, Rgb(255, 255, 255));
            win::HGDIOBJ old = win::SelectObject(alone.Dc(), window->GetFont());
            win::SIZE extent{};
            win::GetTextExtentPoint32(alone.Dc(), text.c_str(), int(text.size()), &extent);
            win::SetBkMode(alone.Dc(), win::TRANSPARENT);
            win::SetTextColor(alone.Dc(), Rgb(0, 0, 0));
            win::TextOut(alone.Dc(), 0, 0, text.c_str(), int(text.size()));
            win::SelectObject(alone.Dc(), old);
            const int bearing = alone.Bounds(Dark).Left;

            const win::TRect r = bar->GetItemLinks()->GetItem(i)->ItemRect;
            EXPECT_EQ(r.Right - r.Left, extent.cx + 16);
            win::TPoint origin{r.Left, r.Top};
            win::ClientToScreen(window->GetHandle(), &origin);
            int first = -1;
            for (int x = 0; x < r.Right - r.Left && first < 0; ++x)
                for (int y = 0; y < r.Bottom - r.Top; ++y)
                    if (Dark(FScreen.ScreenPixel(origin.X + x, origin.Y + y))) {
                        first = x;
                        break;
                    }
            EXPECT_EQ(first, 8 + bearing);
        }
        delete bar;
        DrainMessages();
    }
}
