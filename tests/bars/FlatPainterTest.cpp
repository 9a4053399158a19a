// The flat family: menu rows and the selection frame in each kind of scheme, the thin toolbar separators, the
// narrower menus, the manager's light brushes on item faces, and the drop shadows of its floating windows.
#include "PaintTestSupport.h"
#include "ToolbarTestSupport.h"

#include "bars/xbBarShadow.h"
#include "platform/win/gdi/Fonts.h"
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
        w.Manager = Manager;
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
    FlatPainter()->DrawMenuSeparator(menu, out.Dc(), false, 0, {1, 20, 70, 42}, separator);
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
    const TxbPaintWindow w = FlatPainter()->MakePaintWindow(window);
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
    EXPECT_FALSE(FlatPainter()->HasShadow(nullptr));
    EXPECT_FALSE(StandardPainter()->HasShadow(floating));
    EXPECT_FALSE(EnhancedPainter()->HasShadow(floating));
    EXPECT_TRUE(FlatPainter()->HasShadow(floating));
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

} // namespace
