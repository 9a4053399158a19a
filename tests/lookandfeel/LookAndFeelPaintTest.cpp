// The painters' pixels, computed here from the shapes and colours the painters are to draw.
#include "LookAndFeelTestSupport.h"

#include "lookandfeel/lkLookAndFeels.h"
#include "lookandfeel/xbOffice11.h"
#include "platform/vcl/Bitmap.h"
#include "platform/win/gdi/DrawText.h"

#include <set>

using namespace lookandfeel;
using lftest::PaintSheet;
using lftest::Paper;
using lftest::Rgb;
using lftest::Face, lftest::Shadow, lftest::White, lftest::DkShadow, lftest::Black, lftest::Highlight, lftest::Light;
using vcl::TColor;

namespace {

// Colours used only as paint arguments, so their pixels can be found by exact match.
constexpr TColor Red = Rgb(200, 0, 0), Green = Rgb(0, 160, 0), Blue = Rgb(0, 0, 190);

using Pixels = std::set<std::pair<int, int>>;

// Every pixel of the colour.
Pixels PixelsOf(PaintSheet& s, TColor color) {
    // A set of coordinates compares the whole shape at once, whatever order it was drawn in.
    Pixels p;
    for (int y = 0; y < s.Height; ++y)
        for (int x = 0; x < s.Width; ++x)
            if (s.Pixel(x, y) == color)
                p.insert({x, y});
    return p;
}

// Turns system colour constants into the RGB value that the sheet's pixels hold.
TColor Rgb0(TColor c) { return vcl::ColorToRGB(c); }

class LookAndFeelPaintTest : public lftest::LookAndFeelFixture {
protected:
    void SetUp() override { StartWith(nullptr); }
};

TEST_F(LookAndFeelPaintTest, DropDownArrowInATenPixelRectIsFiveWideAndThreeHigh) {
    PaintSheet s(12, 12);
    CustomLookAndFeelPainter()->PaintDropDownArrow(&s.Canvas, {1, 1, 11, 10}, Red);
    // Width 10 / 2 = 5 (odd), height 5 / 2 + 1 = 3, left (1 + 11 - 5) / 2 = 3, top (1 + 10 - 3) / 2 = 4.
    EXPECT_EQ(PixelsOf(s, Red), (Pixels{{3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {4, 5}, {5, 5}, {6, 5}, {5, 6}}));
}

// The arrow of each direction for square, even and oblong rects: made square by shrinking the longer side
// by half the difference at both ends, a base of (side - 1) / 2 made odd, a depth of base / 2 + 1, centred.
TEST_F(LookAndFeelPaintTest, ArrowTrianglesForOddEvenAndOblongRects) {
    // Worked for {1, 2, 15, 11} pointing up: 14 by 9 becomes {3, 2, 13, 11}, which is 10 by 9
    // because the odd difference halves down; base (10 - 1) / 2 = 4 made 5, depth 3, left 3 + (10
    // - 5) / 2 = 5, top 2 + (9 - 3) / 2 = 5; the base row y = 7 spans x 5 to 9, then x 6 to 8 at y
    // = 6, and the tip is at (7, 5).
    const win::TRect rects[] = {{0, 0, 11, 11}, {0, 0, 10, 10}, {1, 2, 15, 11}, {2, 0, 11, 16}};
    for (const win::TRect& rect : rects)
        for (TlkArrowDirection d = adUp; d <= adRight; ++d) {
            PaintSheet s(18, 18);
            CustomLookAndFeelPainter()->PaintArrowGlyph(&s.Canvas, rect, Red, d);
            int w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
            win::TRect sq = rect;
            if (w > h)
                sq.Left += (w - h) / 2, sq.Right -= (w - h) / 2;
            else
                sq.Top += (h - w) / 2, sq.Bottom -= (h - w) / 2;
            w = sq.Right - sq.Left, h = sq.Bottom - sq.Top;
            const bool vertical = d == adUp || d == adDown;
            // The base runs across the arrow, so it is the square's width for up and down and its
            // height for left and right; an even base gets one more pixel, so the tip is a single
            // pixel.
            int base = ((vertical ? w : h) - 1) / 2;
            base += base % 2 == 0 ? 1 : 0;
            const int depth = base / 2 + 1;
            Pixels expected;
            for (int j = 0; j < depth; ++j) // j: distance from the base
                for (int k = j; k < base - j; ++k) {
                    if (vertical) {
                        const int left = sq.Left + (w - base) / 2, top = sq.Top + (h - depth) / 2;
                        // Down puts the base row at the top, and up puts it at the bottom.
                        expected.insert({left + k, d == adDown ? top + j : top + depth - 1 - j});
                    } else {
                        const int top = sq.Top + (h - base) / 2, left = sq.Left + (w - depth) / 2;
                        // Right puts the base column at the left, and left puts it at the right.
                        expected.insert({d == adRight ? left + j : left + depth - 1 - j, top + k});
                    }
                }
            EXPECT_EQ(PixelsOf(s, Red), expected) << "rect " << rect.Left << "," << rect.Top << "," << rect.Right
                                                  << "," << rect.Bottom << " direction " << int(d);
        }
}

TEST_F(LookAndFeelPaintTest, ButtonCaptionOfAnOddHeightMovesUpAPixel) {
    // Standard, 17 high: the inside 2..15 is 13 high; the bottom moves up to 14 (even), and below 18 the top
    // moves up to 1.
    PaintSheet s(60, 17), expected(60, 17), unadjusted(60, 17);
    StandardLookAndFeelPainter()->PaintButton(&s.Canvas, {0, 0, 60, 17}, vcl::clDefault, vcl::clDefault, true,
                                              cxbsNormal, "Wg");
    // Paints a reference: a button-face fill, then the caption centred in r in the button text
    // colour with no background.
    auto caption = [](PaintSheet& sheet, const win::TRect& r) {
        sheet.Bitmap.GetCanvas()->GetBrush()->SetColor(vcl::clBtnFace);
        sheet.Bitmap.GetCanvas()->FillRect({0, 0, 60, 17});
        sheet.Canvas.GetFont()->SetColor(vcl::clBtnText);
        sheet.Canvas.GetBrush()->SetStyle(vcl::bsClear);
        sheet.Canvas.DrawTextInRect("Wg", r, lktfAlignHCenter | lktfAlignVCenter | lktfSingleLine, true);
    };
    // The rect the painter is to use, set against the unmoved inside rect; the ASSERT_NE below
    // proves that the two placements differ in the compared area, so the last check can tell them
    // apart.
    caption(expected, {2, 1, 58, 14});
    caption(unadjusted, {2, 2, 58, 15});
    // The face inside the frame, with the caption's pixels.
    auto inside = [](PaintSheet& sheet) {
        std::vector<TColor> pixels;
        // Rows 2 to 14 and columns 2 to 57 only, so the frame's pixels, which the references lack,
        // are left out.
        for (int y = 2; y < 15; ++y)
            for (int x = 2; x < 58; ++x)
                pixels.push_back(sheet.Pixel(x, y));
        return pixels;
    };
    ASSERT_NE(inside(expected), inside(unadjusted));
    EXPECT_EQ(inside(s), inside(expected));
}

TEST_F(LookAndFeelPaintTest, ButtonFocusBounds) {
    PaintSheet s(4, 4);
    struct Case {
        const TlkCustomLookAndFeelPainter* Painter;
        win::TRect Rect, Expected;
    };
    // The cases fit a fixed inset per painter, 4 for the custom and standard ones and 3 for ultra
    // flat, kept only when the result is not empty: {0, 0, 8, 8} would shrink to nothing and comes
    // back as it is, while {0, 0, 9, 9} gives {4, 4, 5, 5}.
    const Case cases[] = {
        {CustomLookAndFeelPainter(), {0, 0, 8, 8}, {0, 0, 8, 8}},
        {CustomLookAndFeelPainter(), {0, 0, 9, 9}, {4, 4, 5, 5}},
        {CustomLookAndFeelPainter(), {0, 0, 20, 8}, {0, 0, 20, 8}},
        {StandardLookAndFeelPainter(), {3, 3, 23, 15}, {7, 7, 19, 11}},
        {UltraFlatLookAndFeelPainter(), {0, 0, 6, 6}, {0, 0, 6, 6}},
        {UltraFlatLookAndFeelPainter(), {0, 0, 8, 8}, {3, 3, 5, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Painter->ButtonFocusBounds(&s.Canvas, c.Rect), c.Expected) << c.Painter->ClassName();
}

TEST_F(LookAndFeelPaintTest, TickIsThreeStrokesOnePixelApart) {
    PaintSheet s(13, 13), expected(13, 13);
    CustomLookAndFeelPainter()->PaintCheckMark(&s.Canvas, {0, 0, 13, 13}, Red, true, cxbsNormal);
    // W = 11, H = 9, centre 6, base (0 + 13 + 9) / 2 - 2 = 9 plus 0, 1, 2.
    win::HDC dc = expected.Bitmap.GetCanvas()->GetHandle();
    expected.Bitmap.GetCanvas()->GetBrush()->SetColor(vcl::clWindow);
    expected.Bitmap.GetCanvas()->FillRect({0, 0, 13, 13});
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, Red);
    win::HGDIOBJ old = win::SelectObject(dc, pen);
    for (int o = 0; o < 3; ++o) {
        win::MoveToEx(dc, 2, 5 + o, nullptr);
        win::LineTo(dc, 6, 9 + o);
        win::LineTo(dc, 13, o);
    }
    win::SelectObject(dc, old);
    win::DeleteObject(pen);
    EXPECT_EQ(PixelsOf(s, Red), PixelsOf(expected, Red));
    EXPECT_EQ(PixelsOf(s, White), PixelsOf(expected, White));
    // Unchecked: the background only.
    PaintSheet empty(13, 13);
    CustomLookAndFeelPainter()->PaintCheckMark(&empty.Canvas, {0, 0, 13, 13}, Red, false, cxbsDisabled);
    // Unchecked and disabled, all 13 by 13 = 169 pixels are Face.
    EXPECT_EQ(empty.Count(Face), 169);
}

TEST_F(LookAndFeelPaintTest, PlusAndMinusSigns) {
    for (bool expanded : {true, false}) {
        // The box {1, 1, 10, 10} is 9 by 9: a Blue ring of 4 * 9 - 4 = 32 pixels, a 7 by 7 = 49
        // pixel Green inside less the Black sign, and 121 - 81 = 40 Paper pixels outside; the
        // minus is row 5 from x 3 to 7, and the plus adds column 5.
        PaintSheet s(11, 11);
        CustomLookAndFeelPainter()->PaintPlusMinusBox(&s.Canvas, {1, 1, 10, 10}, Green, Blue, expanded);
        // Centre (5, 5), half-length (9 - 4) / 2 = 2.
        Pixels sign;
        for (int i = 3; i <= 7; ++i) {
            sign.insert({i, 5});
            if (!expanded)
                sign.insert({5, i});
        }
        EXPECT_EQ(PixelsOf(s, Black), sign);
        EXPECT_EQ(s.Count(Blue), 32);
        EXPECT_EQ(s.Count(Green), 49 - int(sign.size()));
        EXPECT_EQ(s.Count(Paper), 121 - 81);
    }
    // clDefault keeps the inside.
    PaintSheet s(11, 11);
    CustomLookAndFeelPainter()->PaintPlusMinusBox(&s.Canvas, {1, 1, 10, 10}, vcl::clDefault, Blue, true);
    // With the inside untouched, Paper counts the 121 pixels less the 32 of the ring and the 5 of
    // the minus.
    EXPECT_EQ(s.Count(Paper), 121 - 32 - 5);
}

TEST_F(LookAndFeelPaintTest, CloseCrossIsTwoPixelsWideAndMovesWhenPressed) {
    for (TlkButtonState state : {cxbsNormal, cxbsPressed}) {
        PaintSheet s(16, 14);
        CustomLookAndFeelPainter()->PaintCloseButton(&s.Canvas, {0, 0, 16, 14}, state);
        // Size 16 / 2 = 8, made odd: 7; left (16 - 7) / 2 = 4, top (14 - 7) / 2 = 3.
        const int shift = state == cxbsPressed ? 1 : 0;
        // Each diagonal is 7 long and 2 pixels thick; the two meet at i = 3, where both give (7,
        // 6) and (8, 6), so the set holds 26 pixels, not 28.
        Pixels cross;
        for (int i = 0; i < 7; ++i)
            for (int t = 0; t < 2; ++t) {
                cross.insert({4 + i + t + shift, 3 + i + shift});
                cross.insert({4 + 6 - i + t + shift, 3 + i + shift});
            }
        EXPECT_EQ(PixelsOf(s, Black), cross);
        EXPECT_EQ(s.Count(Face), 16 * 14 - int(cross.size()));
    }
}

// The rings lie on pixels 1 to 8 and 2 to 7: the outer one is Shadow on the top and left and White
// on the bottom and right, with corners (8, 1) and (1, 8) White, and the inner one is DkShadow and
// Light the same way; the 28 + 20 ring pixels leave 52 Paper.
TEST_F(LookAndFeelPaintTest, StandardContainerBorderHasTwoRings) {
    PaintSheet s(10, 10);
    StandardLookAndFeelPainter()->PaintContainerBorder(&s.Canvas, {1, 1, 9, 9});
    EXPECT_EQ(s.Pixel(1, 1), Shadow);
    EXPECT_EQ(s.Pixel(5, 1), Shadow);
    EXPECT_EQ(s.Pixel(1, 5), Shadow);
    EXPECT_EQ(s.Pixel(8, 1), White);
    EXPECT_EQ(s.Pixel(1, 8), White);
    EXPECT_EQ(s.Pixel(8, 8), White);
    EXPECT_EQ(s.Pixel(2, 2), DkShadow);
    EXPECT_EQ(s.Pixel(5, 2), DkShadow);
    EXPECT_EQ(s.Pixel(7, 2), Light);
    EXPECT_EQ(s.Pixel(7, 7), Light);
    EXPECT_EQ(s.Pixel(2, 7), Light);
    EXPECT_EQ(s.Count(Paper), 100 - 28 - 20);
    EXPECT_EQ(s.Pixel(3, 3), Paper);
}

TEST_F(LookAndFeelPaintTest, StandardHeaderFrameBlendsIntoItsNeighbours) {
    struct Case {
        TlkHeaderNeighbours Neighbours;
        std::vector<std::tuple<int, int, TColor>> Pixels;
    };
    // Without neighbours the left column is White and the right one Shadow; a neighbour on a side
    // turns some of that side's column into Face and Shadow at the listed pixels.
    const Case cases[] = {
        {0, {{0, 0, White}, {0, 1, White}, {0, 5, White}, {9, 0, Shadow}, {9, 1, Shadow}, {9, 5, Shadow}}},
        {nLeft, {{0, 0, White}, {0, 1, Face}, {0, 4, White}, {0, 5, Face}, {0, 6, Shadow}}},
        {nRight, {{9, 0, White}, {9, 1, Face}, {9, 3, Shadow}, {9, 5, Face}, {9, 6, Shadow}}},
    };
    for (const Case& c : cases) {
        PaintSheet s(10, 7);
        StandardLookAndFeelPainter()->PaintHeaderFrame(&s.Canvas, {0, 0, 10, 7}, c.Neighbours, lkbAll);
        for (auto [x, y, color] : c.Pixels)
            EXPECT_EQ(s.Pixel(x, y), color) << "neighbours " << int(c.Neighbours) << " at " << x << "," << y;
    }
}

// The outer ring is row and column 0 and 12, the inner ring row and column 1 and 11; 169 - 48 - 40
// = 81 Paper pixels mean that the 9 by 9 middle is left alone.
TEST_F(LookAndFeelPaintTest, FlatAndUltraFlatCheckFrames) {
    struct Case {
        const TlkCustomLookAndFeelPainter* Painter;
        TlkButtonState State;
        TColor OuterTopLeft, OuterBottomRight, Inner;
    };
    const Case cases[] = {
        {FlatLookAndFeelPainter(), cxbsNormal, Shadow, White, White},
        {FlatLookAndFeelPainter(), cxbsPressed, Shadow, White, Face},
        {UltraFlatLookAndFeelPainter(), cxbsNormal, Black, Black, White},
        {UltraFlatLookAndFeelPainter(), cxbsHot, Black, Black, White},
        {UltraFlatLookAndFeelPainter(), cxbsDisabled, Black, Black, Face},
    };
    for (const Case& c : cases) {
        PaintSheet s(13, 13);
        c.Painter->PaintCheckFrame(&s.Canvas, {0, 0, 13, 13}, c.State);
        const std::string what = std::string(c.Painter->ClassName()) + " state " + std::to_string(c.State);
        EXPECT_EQ(s.Pixel(0, 0), c.OuterTopLeft) << what;
        EXPECT_EQ(s.Pixel(6, 0), c.OuterTopLeft) << what;
        EXPECT_EQ(s.Pixel(0, 6), c.OuterTopLeft) << what;
        EXPECT_EQ(s.Pixel(12, 6), c.OuterBottomRight) << what;
        EXPECT_EQ(s.Pixel(6, 12), c.OuterBottomRight) << what;
        for (auto [x, y] : {std::pair{1, 1}, {6, 1}, {11, 1}, {1, 11}, {11, 11}, {11, 6}})
            EXPECT_EQ(s.Pixel(x, y), c.Inner) << what << " at " << x << "," << y;
        EXPECT_EQ(s.Count(Paper), 81) << what;
    }
}

TEST_F(LookAndFeelPaintTest, UltraFlatGroupedButtons) {
    struct Case {
        int Index;
        TlkButtonState State;
        win::TRect Frame; // the frame's rect; empty for the hot look
    };
    // Index 0 of 3 keeps a one-pixel gap on the left, index 2 one on the right and the middle
    // button none; rows 0 and 11 stay Paper, and the frame is a one-pixel Red ring around a Face
    // inside.
    const Case cases[] = {
        {0, cxbsNormal, {1, 1, 20, 11}},
        {1, cxbsNormal, {0, 1, 20, 11}},
        {2, cxbsNormal, {0, 1, 19, 11}},
    };
    for (const Case& c : cases) {
        PaintSheet s(20, 12);
        UltraFlatLookAndFeelPainter()->PaintGroupedButton(&s.Canvas, {0, 0, 20, 12}, Red, c.Index, 3, c.State);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool inside = win::Contains(c.Frame, win::TPoint{x, y});
                const bool edge = inside && !win::Contains(win::Inflate(c.Frame, -1, -1), win::TPoint{x, y});
                EXPECT_EQ(s.Pixel(x, y), edge ? Red : inside ? Face : Paper) << "button " << c.Index << " at " << x
                                                                            << "," << y;
            }
    }
    // Hot, in the middle: highlight lines at both inner edges, the hot face between.
    PaintSheet s(20, 12);
    UltraFlatLookAndFeelPainter()->PaintGroupedButton(&s.Canvas, {0, 0, 20, 12}, Red, 1, 3, cxbsHot);
    const TColor hot = Rgb0(HotFaceSystemColor());
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            const TColor expected = (y == 0 || y == 11) ? Paper : (x == 0 || x == 19) ? Highlight : hot;
            EXPECT_EQ(s.Pixel(x, y), expected) << x << "," << y;
        }
}

// The corner pixels are seeded with known colours; the top-left corner becomes
// ExpandButtonCornerLight mixed at 25 with the colour it held, and the test expects the other
// three corners to share the dark mix with the bottom-right colour, although two of them held
// Paper.
TEST_F(LookAndFeelPaintTest, Office11ExpandBoxBlendsItsCornersWithTheCanvas) {
    PaintSheet s(20, 20);
    const TColor topLeft = Rgb(0, 200, 100), bottomRight = Rgb(250, 10, 30);
    s.Canvas.SetPixel(5, 5, topLeft);
    s.Canvas.SetPixel(15, 15, bottomRight);
    Office11LookAndFeelPainter()->PaintExpandBox(&s.Canvas, {5, 5, 16, 16}, vcl::clDefault, false);
    EXPECT_EQ(s.Pixel(5, 5), MixColors(ExpandButtonCornerLight, topLeft, 25));
    const TColor dark = MixColors(ExpandButtonCornerDark, bottomRight, 25);
    EXPECT_EQ(s.Pixel(15, 15), dark);
    EXPECT_EQ(s.Pixel(5, 15), dark);
    EXPECT_EQ(s.Pixel(15, 5), dark);
    // The plus sign of the glyph.
    EXPECT_EQ(s.Pixel(10, 10), Black);
    EXPECT_EQ(s.Pixel(7, 10), Black);
    EXPECT_EQ(s.Pixel(10, 7), Black);
    EXPECT_EQ(s.Pixel(4, 4), Paper);
    EXPECT_EQ(s.Pixel(16, 16), Paper);
}

class Office11HeaderTest : public LookAndFeelPaintTest {
protected:
    // Office11LookAndFeelPainter is cast to its own class to reach PaintHeaderContent.
    const TlkOffice11LookAndFeelPainter* Painter() const {
        return static_cast<const TlkOffice11LookAndFeelPainter*>(Office11LookAndFeelPainter());
    }
};

// Flat: the whole rect {2, 2, 22, 14} is in the half mix of BarLight and BarDark. Not flat: rows 2
// to 9 are in that mix, and the last four rows, 10 to 13, are a gradient to BarDark. Hot: BarLight
// throughout, with the band {1, 12, 22, 15}, one pixel beyond the rect at the left and bottom, in
// the hot gradient.
TEST_F(Office11HeaderTest, FlatAndGradientRowsAndTheHotBand) {
    const TColor mid = MixColors(BarLight, BarDark, 50);
    const win::TRect rect{2, 2, 22, 14};
    struct Case {
        bool Flat, Hot;
    };
    for (Case c : {Case{true, false}, Case{false, false}, Case{false, true}}) {
        PaintSheet s(26, 18);
        Painter()->PaintHeaderContent(&s.Canvas, rect, {}, rect, c.Flat, c.Hot);
        const TColor back = c.Hot ? BarLight : mid, second = c.Hot ? BarLight : BarDark;
        const win::TRect rows{2, 10, 22, 14}, band{1, 12, 22, 15};
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 26; ++x) {
                TColor expected = Paper;
                if (c.Hot && win::Contains(band, win::TPoint{x, y}))
                    expected = InterpolateGradientColor(band, y, HotFaceFrom, false, HotFaceTo);
                else if (win::Contains(rect, win::TPoint{x, y}))
                    expected = (c.Flat || y < 10) ? back : InterpolateGradientColor(rows, y, back, false, second);
                EXPECT_EQ(s.Pixel(x, y), Rgb0(expected)) << "flat " << c.Flat << " hot " << c.Hot << " at " << x << ","
                                                         << y;
            }
    }
}

// The rect is three rows high, so the gradient runs over all of it from the mid colour to BarDark
// instead of over four rows, and rows 4 and 8 outside it stay Paper.
TEST_F(Office11HeaderTest, AHeaderLowerThanFourPixelsKeepsItsGradientInside) {
    PaintSheet s(24, 12);
    const win::TRect rect{2, 5, 22, 8};
    Painter()->PaintHeaderContent(&s.Canvas, rect, {}, rect, false, false);
    const TColor mid = MixColors(BarLight, BarDark, 50);
    for (int x = 0; x < 24; ++x) {
        EXPECT_EQ(s.Pixel(x, 4), Paper) << x;
        EXPECT_EQ(s.Pixel(x, 8), Paper) << x;
    }
    for (int y = 5; y < 8; ++y)
        EXPECT_EQ(s.Pixel(10, y), Rgb0(InterpolateGradientColor(rect, y, mid, false, BarDark))) << y;
}

// Where x and y differ in parity the pixel takes the first colour, White when normal and DkShadow
// when pressed, and elsewhere Face or Black; (1, 0) is White in the normal bitmap.
TEST_F(LookAndFeelPaintTest, CheckerBitmapsAlternateByParity) {
    for (bool pressed : {false, true}) {
        vcl::TBitmap* checker = ScrollBarCheckerBitmap(pressed);
        ASSERT_NE(checker, nullptr);
        ASSERT_EQ(checker->GetWidth(), 8);
        ASSERT_EQ(checker->GetHeight(), 8);
        const TColor first = pressed ? DkShadow : White, second = pressed ? Black : Face;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(Rgb0(checker->GetCanvas()->GetPixel(x, y)), x % 2 != y % 2 ? first : second)
                    << pressed << " " << x << "," << y;
    }
}

// Kinds -1, 0 and 6 draw no black; kinds 1 to 5 each draw an image whose black pixels fall inside
// {4, 4, 16, 16} of the 20 by 20 sheet.
TEST_F(LookAndFeelPaintTest, IndicatorImagesOnlyForKindsOneToFive) {
    ASSERT_EQ(LookAndFeelIndicatorImages()->GetCount(), 5);
    for (int kind = -1; kind <= 6; ++kind) {
        PaintSheet s(20, 20);
        StandardLookAndFeelPainter()->PaintIndicatorHeader(&s.Canvas, {0, 0, 20, 20}, vcl::clBtnFace, vcl::clBtnText,
                                                           kind);
        const bool image = kind >= 1 && kind <= 5;
        EXPECT_EQ(s.Count(Black) > 0, image) << kind;
        // The image is centred: its black pixels lie in the middle 11 by 11.
        if (image) {
            EXPECT_TRUE(win::Contains(win::TRect{4, 4, 16, 16}, s.Bounds(Black))) << kind;
        }
    }
}

// Kinds set on a TlkLookAndFeel and the GetLookAndFeelPainter lookups return the shared painter
// objects; after FinalizeLookAndFeel, all five kinds, the checker bitmap and the indicator images
// come back null.
TEST_F(LookAndFeelPaintTest, ModuleStartUpRegistersThePaintersAndShutDownTakesThemAway) {
    TlkLookAndFeel lf(nullptr);
    lf.SetKind(lfStandard);
    EXPECT_EQ(lf.Painter(), StandardLookAndFeelPainter());
    lf.SetKind(lfOffice11);
    EXPECT_EQ(lf.Painter(), Office11LookAndFeelPainter());
    EXPECT_EQ(GetLookAndFeelPainter(lpkFlat), FlatLookAndFeelPainter());
    EXPECT_EQ(GetLookAndFeelPainter(lpkUltraFlat), UltraFlatLookAndFeelPainter());
    EXPECT_EQ(GetLookAndFeelPainter(lpkWinXP), WinXPLookAndFeelPainter());
    lookandfeel::FinalizeLookAndFeel();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(GetLookAndFeelPainter(TlkLookAndFeelPainterKind(i)), nullptr);
    EXPECT_EQ(ScrollBarCheckerBitmap(false), nullptr);
    EXPECT_EQ(LookAndFeelIndicatorImages(), nullptr);
}

} // namespace
