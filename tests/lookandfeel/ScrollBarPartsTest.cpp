// The five parts of the owner-drawn scroll bar in each style: pixels computed from the parts' frames,
// colours and checkers, the system's own scroll arrows, and the theme parts asked for under visual styles.
#include "LookAndFeelTestSupport.h"

#include "lookandfeel/lkLookAndFeels.h"
#include "platform/win/gdi/Edges.h"

using namespace lookandfeel;
using lftest::PaintSheet;
using lftest::Paper;
using lftest::Rgb;
using lftest::Face, lftest::Shadow, lftest::White, lftest::DkShadow, lftest::Black, lftest::Highlight;
using vcl::TColor;

namespace {

// Offset by 3 and 2 inside the 24-by-22 sheets, so anything drawn outside the part shows against
// the surrounding Paper. The odd left edge also shows whether the track checker is anchored at the
// canvas or at the part.
constexpr win::TRect Part{3, 2, 20, 19}; // 17 by 17

// Row-major order, so two vectors compare equal only when every pixel matches.
std::vector<TColor> AllPixels(PaintSheet& s) {
    std::vector<TColor> pixels;
    for (int y = 0; y < s.Height; ++y)
        for (int x = 0; x < s.Width; ++x)
            pixels.push_back(s.Pixel(x, y));
    return pixels;
}

// Each call paints on a fresh sheet, so two results can be compared as whole images.
std::vector<TColor> Draw(const TlkCustomLookAndFeelPainter* painter, bool horizontal, TlkButtonState state,
                         TlkScrollBarPart part) {
    PaintSheet s(24, 22);
    painter->PaintScrollBarPart(&s.Canvas, horizontal, state, part, Part);
    return AllPixels(s);
}

// The ring of pixels `in` pixels inside the rect: top-left and bottom-right colours.
void ExpectRing(PaintSheet& s, const win::TRect& rect, int in, TColor topLeft, TColor bottomRight,
                const std::string& what) {
    const win::TRect r = win::Inflate(rect, -in, -in);
    // The top row and left column stop one pixel short, and the bottom row and right column start
    // one pixel in. As a result, the top-right and bottom-left corners, whose colour differs
    // between edge styles, are never checked.
    for (int x = r.Left; x < r.Right - 1; ++x) {
        EXPECT_EQ(s.Pixel(x, r.Top), topLeft) << what << " top " << x;
        EXPECT_EQ(s.Pixel(x + 1, r.Bottom - 1), bottomRight) << what << " bottom " << x + 1;
    }
    for (int y = r.Top; y < r.Bottom - 1; ++y) {
        EXPECT_EQ(s.Pixel(r.Left, y), topLeft) << what << " left " << y;
        EXPECT_EQ(s.Pixel(r.Right - 1, y + 1), bottomRight) << what << " right " << y + 1;
    }
}

class ScrollBarPartsTest : public lftest::LookAndFeelFixture {};

TEST_F(ScrollBarPartsTest, StandardAndFlatDrawHotLikeNormalUltraFlatDoesNot) {
    StartWith(nullptr);
    for (bool horizontal : {false, true})
        for (TlkScrollBarPart part = sbpLineUp; part <= sbpPageDown; ++part) {
            for (auto painter : {StandardLookAndFeelPainter(), FlatLookAndFeelPainter()})
                EXPECT_EQ(Draw(painter, horizontal, cxbsHot, part), Draw(painter, horizontal, cxbsNormal, part))
                    << painter->ClassName() << " part " << int(part);
            // UltraFlat must change at least the parts up to sbpThumbnail when hot; the parts
            // after it are not checked.
            if (part <= sbpThumbnail) {
                EXPECT_NE(Draw(UltraFlatLookAndFeelPainter(), horizontal, cxbsHot, part),
                          Draw(UltraFlatLookAndFeelPainter(), horizontal, cxbsNormal, part));
            }
        }
}

TEST_F(ScrollBarPartsTest, ADisabledBarDrawsNoThumbAndEmptyRectsNothing) {
    StartWith(nullptr);
    // The expected image of a sheet left untouched.
    const std::vector<TColor> blank(24 * 22, Paper);
    for (auto painter : {StandardLookAndFeelPainter(), FlatLookAndFeelPainter(), UltraFlatLookAndFeelPainter(),
                         Office11LookAndFeelPainter(), WinXPLookAndFeelPainter()}) {
        EXPECT_EQ(Draw(painter, false, cxbsDisabled, sbpThumbnail), blank) << painter->ClassName();
        PaintSheet s(24, 22);
        // A zero-width rect (left 5, right 5) must draw nothing, even for a normal arrow.
        painter->PaintScrollBarPart(&s.Canvas, false, cxbsNormal, sbpLineUp, {5, 5, 5, 20});
        EXPECT_EQ(AllPixels(s), blank) << painter->ClassName();
    }
}

TEST_F(ScrollBarPartsTest, StandardArrowsAreTheSystemsWithTheScrollButtonBorder) {
    StartWith(nullptr);
    struct Case {
        bool Horizontal;
        TlkScrollBarPart Part;
        TlkButtonState State;
        win::UINT Flags; // DrawFrameControl's
        // A pressed arrow's glyph is drawn one pixel right and down, matching the DFCS_FLAT
        // reference drawn at the shifted rect.
        int Shift;       // of the glyph
    };
    const Case cases[] = {
        {false, sbpLineUp, cxbsNormal, win::DFCS_SCROLLUP, 0},
        {false, sbpLineDown, cxbsDisabled, win::DFCS_SCROLLDOWN | win::DFCS_INACTIVE, 0},
        {true, sbpLineUp, cxbsPressed, win::DFCS_SCROLLLEFT | win::DFCS_FLAT, 1},
        {true, sbpLineDown, cxbsHot, win::DFCS_SCROLLRIGHT, 0},
    };
    for (const Case& c : cases) {
        PaintSheet s(24, 22), expected(24, 22);
        StandardLookAndFeelPainter()->PaintScrollBarPart(&s.Canvas, c.Horizontal, c.State, c.Part, Part);
        win::RECT glyph = win::Offset(Part, c.Shift, c.Shift);
        // The reference arrow is drawn on its own sheet by the system, with the flags of the same
        // state.
        win::DrawFrameControl(expected.Bitmap.GetCanvas()->GetHandle(), &glyph, win::DFC_SCROLL, c.Flags);
        const std::string what = "part " + std::to_string(c.Part) + " state " + std::to_string(c.State);
        // Only the area two pixels inside the part is compared with the system glyph, because the
        // two outer rings are the scroll button's own border, checked below.
        for (int y = Part.Top + 2; y < Part.Bottom - 2; ++y)
            for (int x = Part.Left + 2; x < Part.Right - 2; ++x)
                EXPECT_EQ(s.Pixel(x, y), expected.Pixel(x, y)) << what << " at " << x << "," << y;
        // Pressed arrows get a flat shadow frame around a face ring, while the other states get a
        // raised two-ring edge.
        if (c.State == cxbsPressed) {
            ExpectRing(s, Part, 0, Shadow, Shadow, what);
            ExpectRing(s, Part, 1, Face, Face, what);
        } else {
            ExpectRing(s, Part, 0, Face, DkShadow, what);
            ExpectRing(s, Part, 1, White, Shadow, what);
        }
        if (c.State == cxbsDisabled) {
            EXPECT_EQ(s.Count(Black), 0) << what;
        } // the inactive glyph: shadow with a highlight emboss
    }
}

TEST_F(ScrollBarPartsTest, StandardThumbAndTracks) {
    StartWith(nullptr);
    PaintSheet thumb(24, 22);
    // The thumb is drawn pressed, yet it gets the same raised edge as a normal button.
    StandardLookAndFeelPainter()->PaintScrollBarPart(&thumb.Canvas, false, cxbsPressed, sbpThumbnail, Part);
    ExpectRing(thumb, Part, 0, Face, DkShadow, "thumb");
    ExpectRing(thumb, Part, 1, White, Shadow, "thumb");
    // 13 × 13 is the part inset by two rings on each side. 31 is the outer ring's top row of 16
    // plus its left column below that row, 15 more.
    EXPECT_EQ(thumb.Count(Face), 13 * 13 + 31); // the inside and the outer top-left ring
    // Tracks: the checker anchored at the canvas origin, the pressed one while pressed.
    for (TlkButtonState state : {cxbsNormal, cxbsPressed})
        for (auto painter : {StandardLookAndFeelPainter(), FlatLookAndFeelPainter(), UltraFlatLookAndFeelPainter()}) {
            PaintSheet s(24, 22);
            painter->PaintScrollBarPart(&s.Canvas, true, state, sbpPageDown, Part);
            // The normal track alternates white and face, and the pressed one alternates dark
            // shadow and black.
            const TColor first = state == cxbsPressed ? DkShadow : White, second = state == cxbsPressed ? Black : Face;
            for (int y = 0; y < 22; ++y)
                for (int x = 0; x < 24; ++x) {
                    // Anchored at the canvas origin: the part's corner (3, 2) has 3 % 2 ≠ 2 % 2,
                    // so it takes `first`, not `second`.
                    const TColor want = !win::Contains(Part, win::TPoint{x, y}) ? Paper
                                        : x % 2 != y % 2                       ? first
                                                                               : second;
                    EXPECT_EQ(s.Pixel(x, y), want) << painter->ClassName() << " state " << int(state) << " " << x
                                                   << "," << y;
                }
        }
}

TEST_F(ScrollBarPartsTest, FlatArrowsAreButtonsWithTheArrowOfTheirState) {
    StartWith(nullptr);
    PaintSheet s(24, 22);
    FlatLookAndFeelPainter()->PaintScrollBarPart(&s.Canvas, false, cxbsNormal, sbpLineUp, Part);
    // A flat arrow has a single white-over-shadow frame, in place of the standard two rings.
    ExpectRing(s, Part, 0, White, Shadow, "flat");
    EXPECT_GT(s.Count(Black), 0);
    PaintSheet disabled(24, 22);
    FlatLookAndFeelPainter()->PaintScrollBarPart(&disabled.Canvas, false, cxbsDisabled, sbpLineUp, Part);
    EXPECT_EQ(disabled.Count(Black), 0);
    // The outer frame's bottom and right edges hold 31 shadow pixels (16 + 16 sharing a corner),
    // so more than 32 means shadow is also drawn elsewhere, while no black is drawn at all.
    EXPECT_GT(disabled.Count(Shadow), 2 * 16);
}

TEST_F(ScrollBarPartsTest, UltraFlatHotArrowIsFramedInTheHighlightOnTheHotFace) {
    StartWith(nullptr);
    PaintSheet s(24, 22);
    UltraFlatLookAndFeelPainter()->PaintScrollBarPart(&s.Canvas, false, cxbsHot, sbpLineDown, Part);
    ExpectRing(s, Part, 0, Highlight, Highlight, "hot");
    const TColor hot = vcl::ColorToRGB(HotFaceSystemColor());
    // This pins the hot face under the fixture's system colours, so the pixel loop below compares
    // against a known value.
    ASSERT_EQ(hot, Rgb(183, 191, 212));
    for (int y = Part.Top + 1; y < Part.Bottom - 1; ++y)
        for (int x = Part.Left + 1; x < Part.Right - 1; ++x)
            EXPECT_TRUE(s.Pixel(x, y) == hot || s.Pixel(x, y) == Black) << x << "," << y;
    // A down arrow of base 9 and depth 5 over the whole 17-pixel part: 9 + 7 + 5 + 3 + 1 pixels.
    EXPECT_EQ(s.Count(Black), 25);
}

TEST_F(ScrollBarPartsTest, Office11WithoutVisualStylesIsTheStandardBar) {
    StartWith(nullptr);
    // Without visual styles the Office11 painter must match the Standard one in every part,
    // orientation and state, including cxbsDefault.
    for (bool horizontal : {false, true})
        for (TlkScrollBarPart part = sbpLineUp; part <= sbpPageDown; ++part)
            for (TlkButtonState state = cxbsDefault; state <= cxbsDisabled; ++state)
                EXPECT_EQ(Draw(Office11LookAndFeelPainter(), horizontal, state, part),
                          Draw(StandardLookAndFeelPainter(), horizontal, state, part))
                    << "part " << int(part) << " state " << int(state);
}

// One DrawThemeBackground request, given by its part and state numbers.
struct Call {
    int Part, State;
    bool operator==(const Call&) const = default;
};

std::vector<Call> Backgrounds(const win::RecordingThemeEngine& engine) {
    std::vector<Call> calls;
    // Every background call must be for the ScrollBar class and the whole part rect; only the part
    // and state are kept for comparison.
    for (const win::ThemeCall& c : engine.CallsOf("DrawThemeBackground")) {
        EXPECT_EQ(c.Class, "ScrollBar");
        EXPECT_EQ(c.Rect, Part);
        calls.push_back({c.Part, c.State});
    }
    return calls;
}

TEST_F(ScrollBarPartsTest, ThemedPartsAndStatesAskedByWinXPAndOffice11) {
    auto engine = MakeEngine();
    StartWith(engine);
    struct Case {
        bool Horizontal;
        TlkScrollBarPart Part;
        TlkButtonState State;
        std::vector<Call> Expected;
    };
    // In the table, arrows always use part 1, with a block of four states per direction in the
    // order up, down, left, right, and the order normal, hot, pressed, disabled inside each block.
    // So a hot down arrow is 4 + 2 = 6, and a default right arrow falls on normal, 13. A thumb
    // draws two backgrounds: the thumb itself, then part 8 or 9 with state 0.
    const Case cases[] = {
        {true, sbpPageUp, cxbsNormal, {{4, 1}}},
        {true, sbpPageDown, cxbsPressed, {{5, 3}}},
        {false, sbpPageUp, cxbsHot, {{6, 2}}},
        {false, sbpPageDown, cxbsDisabled, {{7, 4}}},
        {true, sbpThumbnail, cxbsHot, {{2, 2}, {8, 0}}},
        {false, sbpThumbnail, cxbsDefault, {{3, 1}, {9, 0}}},
        {false, sbpLineUp, cxbsNormal, {{1, 1}}},
        {false, sbpLineDown, cxbsHot, {{1, 6}}},
        {true, sbpLineUp, cxbsPressed, {{1, 11}}},
        {true, sbpLineDown, cxbsDisabled, {{1, 16}}},
        {true, sbpLineDown, cxbsDefault, {{1, 13}}},
    };
    for (auto painter : {WinXPLookAndFeelPainter(), Office11LookAndFeelPainter()})
        for (const Case& c : cases) {
            // Calls are cleared for each case, so only that one paint's requests are compared.
            engine->ClearCalls();
            PaintSheet s(24, 22);
            painter->PaintScrollBarPart(&s.Canvas, c.Horizontal, c.State, c.Part, Part);
            EXPECT_EQ(Backgrounds(*engine), c.Expected) << painter->ClassName() << " part " << int(c.Part)
                                                        << " state " << int(c.State);
        }
}

TEST_F(ScrollBarPartsTest, WithoutTheScrollBarClassBothDrawTheStandardBar) {
    // With this engine both themed painters must fall back to the standard drawing, checked for
    // pressed vertical parts and normal horizontal ones.
    StartWith(MakeEngine({"ScrollBar"}));
    for (TlkScrollBarPart part = sbpLineUp; part <= sbpPageDown; ++part) {
        EXPECT_EQ(Draw(WinXPLookAndFeelPainter(), false, cxbsPressed, part),
                  Draw(StandardLookAndFeelPainter(), false, cxbsPressed, part));
        EXPECT_EQ(Draw(Office11LookAndFeelPainter(), true, cxbsNormal, part),
                  Draw(StandardLookAndFeelPainter(), true, cxbsNormal, part));
    }
}

} // namespace
