// The radio-button glyph cache: its geometry from the system's radio button, the pixel classes, and each
// combination's colours from the kind, state, check, focus and highlight.
#include "LookAndFeelTestSupport.h"

#include "lookandfeel/lkRadioGlyphs.h"
#include "lookandfeel/xbOffice11.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/user/Messages.h"

using namespace lookandfeel;
using lftest::PaintSheet;
using lftest::Paper;
using lftest::Rgb;
using vcl::TColor;

namespace {

// The colours of the classes 1-6 of a combination, as the glyphs' colour table gives them.
TColor ExpectedColor(int cls, TlkLookAndFeelKind kind, TlkButtonState state, bool checked, bool focused,
                     bool highlighted) {
    using namespace vcl;
    // The face colour is used by class 5, by class 6 when unchecked, and by classes 3 and 4
    // outside the Standard and Flat kinds. Office11 picks it by state alone. The other kinds first
    // send a disabled glyph to clBtnFace. UltraFlat then uses the hot or pressed system colours,
    // and Standard and Flat turn only the pressed state into clBtnFace.
    TColor face;
    if (kind == lfOffice11)
        face = state == cxbsNormal ? clWindow : state == cxbsHot ? HotFaceFrom : state == cxbsPressed ? PressedFaceFrom
                                                                                                      : clBtnFace;
    else if (state == cxbsDisabled)
        face = clBtnFace;
    else if (kind == lfUltraFlat)
        face = state == cxbsHot ? HotFaceSystemColor() : state == cxbsPressed ? PressedFaceSystemColor() : clWindow;
    else
        face = state == cxbsPressed ? clBtnFace : clWindow;
    // Highlighting counts as active even on a disabled glyph, so f below is clHighlight for a
    // disabled, highlighted combination, while focus alone does not light a disabled glyph.
    const bool active = highlighted || state == cxbsHot || state == cxbsPressed;
    const TColor f = active || (focused && state != cxbsDisabled) ? clHighlight : clBtnShadow;
    // g is the Office11 outline colour: a disabled state wins over highlight and focus, and any
    // other active or focused glyph takes HighlightFrame.
    const TColor g = state == cxbsDisabled ? Office11DisabledTextColor : active || focused ? HighlightFrame : clBtnText;
    switch (cls) {
    case 1:
    case 2:
        // UltraFlat draws both outline halves in f and Office11 draws both in g. Only Standard and
        // Flat split them, with class 1 in shadow over class 2 in highlight.
        if (kind == lfUltraFlat)
            return f;
        if (kind == lfOffice11)
            return g;
        return cls == 1 ? clBtnShadow : clBtnHighlight;
    case 3:
    case 4:
        // Flat paints the whole ring in cl3DLight, Standard splits it into dark shadow and light,
        // and the other two kinds fill it with the face.
        if (kind == lfFlat)
            return cl3DLight;
        if (kind == lfStandard)
            return cls == 3 ? cl3DDkShadow : cl3DLight;
        return face;
    case 5: return face;
    default:
        // Class 6 and anything above it take the face when unchecked, so the dot disappears into
        // the background instead of being left unpainted.
        if (!checked)
            return face;
        if (state != cxbsDisabled)
            return clWindowText;
        // A checked dot is in clWindowText unless disabled, and a disabled dot is grey in the
        // kind's own way.
        return kind == lfOffice11 ? Office11DisabledTextColor : clBtnShadow;
    }
}

class RadioGlyphsTest : public lftest::LookAndFeelFixture {
protected:
    // Starts the look-and-feel support with no theme engine, so no glyph comes from visual styles.
    void SetUp() override { StartWith(nullptr); }
};

TEST_F(RadioGlyphsTest, GlyphsHaveTheSystemRadioButtonsSize) {
    const TlkRadioGeometry g = MeasureRadioGlyph();
    EXPECT_EQ(g.Glyph, (win::TRect{0, 0, 13, 13}));
    // The dot lies inside, centred.
    EXPECT_TRUE(win::Contains(g.Glyph, g.Dot));
    EXPECT_FALSE(g.Dot.IsEmpty());
    // A centred dot has equal margins on both sides, so Left + Right equals the glyph's width. For
    // example, a dot from 4 to 9 gives 4 + 9 = 13.
    EXPECT_EQ(g.Dot.Left + g.Dot.Right, 13);
    EXPECT_EQ(g.Dot.Top + g.Dot.Bottom, 13);
    TlkRadioButtonImageList* glyphs = SharedRadioGlyphs();
    EXPECT_EQ(glyphs->Width(), 13);
    EXPECT_EQ(glyphs->Height(), 13);
    // 128 = 4 states × 2 checked × 4 kinds × 2 focused × 2 highlighted; each combination is one
    // image in a strip of 13-pixel cells.
    EXPECT_EQ(glyphs->Images()->GetCount(), 128);
    EXPECT_EQ(glyphs->Images()->GetWidth(), 13);
}

TEST_F(RadioGlyphsTest, PixelClassesSplitByTheAntiDiagonal) {
    TlkRadioButtonImageList* glyphs = SharedRadioGlyphs();
    const int w = 13, h = 13;
    int counts[7] = {};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int cls = glyphs->PixelClass(x, y);
            ++counts[cls];
            // With w = h = 13 this reduces to 12·(12 − x) < 12·y, that is x + y > 12: the pixel is
            // strictly below the line from the top-right corner to the bottom-left one. `on` is x
            // + y == 12.
            const bool below = (h - 1) * (w - 1 - x) < y * (w - 1);
            const bool on = (h - 1) * (w - 1 - x) == y * (w - 1);
            if (cls == rpcOutlineUpper || cls == rpcOutlineLower) {
                EXPECT_EQ(cls == rpcOutlineLower, below) << x << "," << y;
            }
            if (cls == rpcRingUpper || cls == rpcRingLower) {
                // Ring pixels exactly on the anti-diagonal are split at the centre column: those
                // right of x = 6 belong to the lower half, the rest to the upper.
                EXPECT_EQ(cls == rpcRingLower, below || (on && x > w / 2)) << x << "," << y;
            }
        }
    // All seven classes, 0 to 6, must occur at least once, so none of the classes compared in the
    // colour test is vacuous.
    for (int cls = 0; cls < 7; ++cls)
        EXPECT_GT(counts[cls], 0) << cls;
    // The corners lie outside the circle, while the middles of the four edges are outline pixels.
    EXPECT_EQ(glyphs->PixelClass(0, 0), rpcOutside);
    EXPECT_EQ(glyphs->PixelClass(12, 12), rpcOutside);
    EXPECT_EQ(glyphs->PixelClass(6, 0), rpcOutlineUpper);
    EXPECT_EQ(glyphs->PixelClass(0, 6), rpcOutlineUpper);
    EXPECT_EQ(glyphs->PixelClass(6, 12), rpcOutlineLower);
    EXPECT_EQ(glyphs->PixelClass(12, 6), rpcOutlineLower);
    EXPECT_EQ(glyphs->PixelClass(6, 1), rpcRingUpper);
    EXPECT_EQ(glyphs->PixelClass(6, 11), rpcRingLower);
    EXPECT_EQ(glyphs->PixelClass(6, 6), rpcDot);
    // Left and right, top and bottom mirror each other apart from the halves.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(glyphs->PixelClass(x, y) == rpcOutside, glyphs->PixelClass(w - 1 - x, y) == rpcOutside);
}

TEST_F(RadioGlyphsTest, EveryCombinationHasItsColoursAndLeavesTheOutsideAlone) {
    TlkRadioButtonImageList* glyphs = SharedRadioGlyphs();
    for (int index = 0; index < 128; ++index) {
        // The index packs the combination as follows: bits 0–1 are the state minus one, bit 2 is
        // checked, bits 3–4 are the kind, bit 5 is focused and bit 6 is highlighted. For example,
        // 45 = 32 + 8 + 4 + 1 gives state 2, checked, kind 1 and focused.
        const auto state = TlkButtonState(index % 4 + 1);
        const bool checked = (index / 4) % 2, focused = (index / 32) % 2, highlighted = (index / 64) % 2;
        const auto kind = TlkLookAndFeelKind((index / 8) % 4);
        ASSERT_EQ(TlkRadioButtonImageList::ImageIndex(kind, state, checked, focused, highlighted), index);
        // clDefault must leave the outside pixels alone, while a real colour must fill exactly the
        // class-0 pixels.
        for (TColor back : {vcl::clDefault, Rgb(9, 99, 199)}) {
            // The glyph goes at (1, 1) on a 15-by-15 sheet, so the one-pixel border proves nothing
            // is drawn outside its 13-by-13 cell.
            PaintSheet s(15, 15);
            glyphs->PaintGlyph(&s.Canvas, 1, 1, kind, state, checked, focused, highlighted, back);
            for (int y = 0; y < 15; ++y)
                for (int x = 0; x < 15; ++x) {
                    const bool in = x >= 1 && y >= 1 && x < 14 && y < 14;
                    // -1 marks the border pixels, which must stay Paper whatever the background.
                    const int cls = in ? glyphs->PixelClass(x - 1, y - 1) : -1;
                    TColor expected = Paper;
                    if (cls > 0)
                        expected = vcl::ColorToRGB(ExpectedColor(cls, kind, state, checked, focused, highlighted));
                    else if (cls == 0 && back != vcl::clDefault)
                        expected = back;
                    ASSERT_EQ(s.Pixel(x, y), expected) << "combination " << index << " back " << back << " at " << x
                                                       << "," << y << " class " << cls;
                }
        }
    }
}

TEST_F(RadioGlyphsTest, AnUncheckedGlyphShowsNoDot) {
    PaintSheet s(13, 13);
    SharedRadioGlyphs()->PaintGlyph(&s.Canvas, 0, 0, lfStandard, cxbsNormal, false, false, false, vcl::clDefault);
    // A checked dot is drawn in clWindowText, which these counts expect to resolve to black. An
    // unchecked glyph therefore has no black pixel, and a checked one has at least one.
    EXPECT_EQ(s.Count(Rgb(0, 0, 0)), 0);
    PaintSheet checked(13, 13);
    SharedRadioGlyphs()->PaintGlyph(&checked.Canvas, 0, 0, lfStandard, cxbsNormal, true, false, false, vcl::clDefault);
    EXPECT_GT(checked.Count(Rgb(0, 0, 0)), 0);
}

TEST_F(RadioGlyphsTest, TheDefaultStateIsTheNormalOneAndUnknownStatesDrawNothing) {
    EXPECT_EQ(TlkRadioButtonImageList::ImageIndex(lfFlat, cxbsDefault, false, false, false), 0);
    EXPECT_EQ(TlkRadioButtonImageList::ImageIndex(lfFlat, cxbsNormal, false, false, false), 0);
    // 127 − 3 = 124 is checked, focused, highlighted Office11 with state bits 0, which is where
    // cxbsNormal lands. cxbsDisabled sets those bits to 3.
    EXPECT_EQ(TlkRadioButtonImageList::ImageIndex(lfOffice11, cxbsDefault, true, true, true), 127 - 3);
    EXPECT_EQ(TlkRadioButtonImageList::ImageIndex(lfOffice11, cxbsDisabled, true, true, true), 127);
    // A state or kind past the known ones has no image and gives -1.
    EXPECT_EQ(TlkRadioButtonImageList::ImageIndex(lfFlat, TlkButtonState(5), false, false, false), -1);
    EXPECT_EQ(TlkRadioButtonImageList::ImageIndex(TlkLookAndFeelKind(4), cxbsNormal, false, false, false), -1);
    PaintSheet s(13, 13), normal(13, 13);
    SharedRadioGlyphs()->PaintGlyph(&s.Canvas, 0, 0, lfFlat, TlkButtonState(5), true, false, false, vcl::clDefault);
    // 169 = 13 × 13: painting an unknown state leaves every pixel of the sheet as Paper.
    EXPECT_EQ(s.Count(Paper), 169);
    // The painters' default state draws the normal glyph of their kind.
    StandardLookAndFeelPainter()->PaintRadioButton(&s.Canvas, 0, 0, true, cxbsDefault, false, false, vcl::clDefault);
    SharedRadioGlyphs()->PaintGlyph(&normal.Canvas, 0, 0, lfStandard, cxbsNormal, true, false, false, vcl::clDefault);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 13; ++x)
            EXPECT_EQ(s.Pixel(x, y), normal.Pixel(x, y));
    EXPECT_EQ(RadioGlyphKind(psFlat), lfFlat);
    EXPECT_EQ(RadioGlyphKind(psUltraFlat), lfUltraFlat);
    EXPECT_EQ(RadioGlyphKind(psOffice11), lfOffice11);
    // The native painter style has no glyph kind of its own and falls back to the Standard glyphs.
    EXPECT_EQ(RadioGlyphKind(psNative), lfStandard);
}

TEST_F(RadioGlyphsTest, GlyphsTakeTheNewColoursAfterASystemColourChange) {
    // Building the shared cache before the colour change checks that the existing glyphs are
    // refreshed, not just that new ones start out right.
    SharedRadioGlyphs();
    const TColor shadow = Rgb(1, 100, 200);
    const int elements[] = {win::COLOR_BTNSHADOW};
    const win::COLORREF values[] = {win::COLORREF(shadow)};
    win::SetSysColors(1, elements, values);
    win::BroadcastSystemMessage(win::WM_SYSCOLORCHANGE, 0, 0);
    // The broadcast is only seen once pending messages have been handled, so the queue is drained
    // before painting.
    lftest::DrainMessages();
    PaintSheet s(13, 13);
    SharedRadioGlyphs()->PaintGlyph(&s.Canvas, 0, 0, lfStandard, cxbsNormal, false, false, false, vcl::clDefault);
    // (6, 0) and (0, 6) are class-1 outline pixels, which the Standard kind draws in clBtnShadow.
    EXPECT_EQ(s.Pixel(6, 0), shadow);
    EXPECT_EQ(s.Pixel(0, 6), shadow);
}

} // namespace

namespace {

TEST_F(RadioGlyphsTest, TheDotsMeasuringWalksStopAtTheCellsEdge) {
    // Every pixel of the checked radio image in the window-text colour: the walks run to the cell's edges.
    const int elements[] = {win::COLOR_WINDOW, win::COLOR_WINDOWTEXT, win::COLOR_BTNFACE, win::COLOR_BTNSHADOW};
    // All four colours the measurement can meet are set to one value, so nothing inside the image
    // stops a walk early.
    const win::COLORREF values[] = {0x102030, 0x102030, 0x102030, 0x102030};
    win::SetSysColors(4, elements, values);
    const TlkRadioGeometry g = MeasureRadioGlyph();
    EXPECT_EQ(g.Glyph, (win::TRect{0, 0, 13, 13}));
    EXPECT_EQ(g.Dot, (win::TRect{0, 0, 13, 13}));
}

} // namespace
