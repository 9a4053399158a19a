/*
 * Tests the Office11 colour set and its drawing helpers. It checks which scheme the active visual
 * style selects, the built-in rows of each scheme, the colours derived from system colours, the
 * reference counting of the set's brushes and bitmaps, glyph recolouring, and the gradient, grip
 * and arrow painters. The helpers at the top re-derive the expected colours on their own with
 * MulDiv, so the tests do not reuse the code under test. Surface gives a bitmap device context
 * that tests draw on and then read back pixel by pixel. Each case starts the look-and-feel through
 * the fixture, acquires the set before drawing, and frees and finalizes it afterwards.
 */
#include "LookAndFeelTestSupport.h"

#include "lookandfeel/xbOffice11.h"
#include "lookandfeel/xbThemeManager.h"
#include "platform/vcl/Bitmap.h"
#include "platform/win/kernel/MulDiv.h"

#include <array>

using namespace lookandfeel;
using lftest::Rgb;

namespace {

// TColor keeps red in the low byte, green in the next byte and blue in the third; these three
// helpers each extract one channel.
int R(TColor c) { return c & 0xFF; }
int G(TColor c) { return (c >> 8) & 0xFF; }
int B(TColor c) { return (c >> 16) & 0xFF; }

// The built-in rows, blue, olive, silver, as R,G,B.
const int SchemeTable[36][3][3] = {
    {{221, 236, 254}, {244, 247, 222}, {243, 244, 250}}, // BarLight
    {{129, 169, 226}, {183, 198, 145}, {153, 151, 181}}, // BarDark
    {{158, 190, 245}, {217, 217, 167}, {215, 215, 229}}, // DockLight
    {{195, 218, 249}, {242, 240, 228}, {243, 243, 247}}, // DockDark
    {{0, 53, 145}, {96, 119, 107}, {118, 116, 146}},     // MarkTo normal
    {{117, 166, 241}, {176, 194, 140}, {179, 178, 200}}, // MarkFrom normal
    {{255, 193, 118}, {255, 193, 118}, {255, 193, 118}}, // MarkTo hot
    {{255, 248, 211}, {255, 248, 211}, {255, 248, 211}}, // MarkFrom hot
    {{255, 221, 152}, {255, 221, 152}, {255, 221, 152}}, // MarkTo pressed
    {{254, 149, 82}, {254, 149, 82}, {254, 149, 82}},    // MarkFrom pressed
    {{59, 97, 156}, {96, 128, 88}, {124, 124, 148}},     // BarBorder
    {{123, 164, 224}, {181, 196, 143}, {147, 145, 176}}, // BarShadow
    {{39, 65, 118}, {81, 94, 51}, {84, 84, 117}},        // GripDark
    {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}}, // GripLight
    {{106, 140, 203}, {96, 128, 88}, {110, 109, 143}},   // SeparatorDark
    {{241, 249, 255}, {244, 247, 222}, {255, 255, 255}}, // SeparatorLight
    {{42, 102, 201}, {116, 134, 94}, {122, 121, 153}},   // FloatingBorder
    {{196, 219, 249}, {225, 222, 173}, {219, 218, 228}}, // FloatingInnerBorder
    {{0, 45, 150}, {117, 141, 94}, {124, 124, 148}},     // MenuBorder
    {{246, 246, 246}, {244, 244, 238}, {253, 250, 255}}, // MenuBackground
    {{255, 238, 194}, {255, 238, 194}, {255, 238, 194}}, // SelectedFace
    {{0, 0, 128}, {63, 93, 56}, {75, 75, 111}},          // HighlightFrame
    {{255, 244, 204}, {255, 244, 204}, {255, 244, 204}}, // HotFaceFrom
    {{255, 208, 145}, {255, 208, 145}, {255, 208, 145}}, // HotFaceTo
    {{255, 211, 142}, {255, 211, 142}, {255, 211, 142}}, // PressedFaceFrom
    {{254, 145, 78}, {254, 145, 78}, {254, 145, 78}},    // PressedFaceTo
    {{203, 225, 252}, {216, 227, 182}, {214, 211, 231}}, // CheckedFace
    {{255, 192, 111}, {255, 192, 111}, {255, 192, 111}}, // PressedFace
    {{254, 128, 62}, {254, 128, 62}, {254, 128, 62}},    // DownFace
    {{169, 199, 240}, {197, 212, 159}, {192, 192, 211}}, // DetachBarFace
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},                   // Office11TextColor
    {{141, 141, 141}, {141, 141, 141}, {141, 141, 141}}, // Office11DisabledTextColor
    {{190, 218, 251}, {175, 186, 145}, {229, 229, 235}}, // PainterFaceColor
    {{251, 230, 148}, {251, 230, 148}, {251, 230, 148}}, // PainterSelectionColor
    {{196, 218, 250}, {242, 241, 228}, {243, 243, 247}}, // PainterBackgroundColor
    {{0, 45, 150}, {96, 128, 88}, {124, 124, 148}},      // PainterFrameColor
};

// The formulas, written again here: P percent of a and the rest of b; weights of face, highlight, window.
TColor Mix(TColor a, TColor b, int p) {
    // Each channel is b weighted by 100 - p plus a weighted by p, then capped at 255. For example,
    // a = 200, b = 100 and p = 50 give 50 + 100 = 150. The two MulDiv terms are computed
    // separately, so the cap keeps their sum within one byte.
    auto ch = [p](int ca, int cb) { return std::min(win::MulDiv(cb, 100 - p, 100) + win::MulDiv(ca, p, 100), 255); };
    return Rgb(ch(R(a), R(b)), ch(G(a), G(b)), ch(B(a), B(b)));
}
// The system colour is masked to its 24 colour bits so it compares equal to values built with Rgb.
TColor Sys(int index) { return TColor(win::GetSysColor(index) & 0xFFFFFF); }
// Sums percentages of the face, highlight and window colours per channel. Weights can be negative
// (the hot marks use -15 for the face), so each channel is clamped to 0..255.
TColor Blend(int f, int h, int w) {
    TColor face = Sys(win::COLOR_BTNFACE), hi = Sys(win::COLOR_HIGHLIGHT), win_ = Sys(win::COLOR_WINDOW);
    // A pure black or pure white face skips the blend and yields the highlight itself; the
    // black-face case checks that GetBlendedSystemColor does the same.
    if (face == 0 || face == 0xFFFFFF)
        return hi;
    auto ch = [&](int a, int b, int c) {
        return std::clamp(win::MulDiv(a, f, 100) + win::MulDiv(b, h, 100) + win::MulDiv(c, w, 100), 0, 255);
    };
    return Rgb(ch(R(face), R(hi), R(win_)), ch(G(face), G(hi), G(win_)), ch(B(face), B(hi), B(win_)));
}

// A 32-bit bitmap to draw on, filled with one colour.
struct Surface {
    // Uses a 32-bit format so GetPixel returns exact colours. The default fill Rgb(1, 2, 3) is the
    // colour the tests read as "not drawn", which lets them check that nothing lands outside a
    // rect.
    explicit Surface(int w, int h, TColor fill = Rgb(1, 2, 3)) {
        Bitmap.SetPixelFormat(vcl::pf32bit);
        Bitmap.SetSize(w, h);
        Dc = Bitmap.GetCanvas()->GetHandle();
        FillRectColor(Dc, {0, 0, w, h}, fill);
    }
    // GetPixel's result is compared directly with TColor values built by Rgb, relying on the
    // channel layout shown above.
    TColor Pixel(int x, int y) { return TColor(win::GetPixel(Dc, x, y)); }
    vcl::TBitmap Bitmap;
    win::HDC Dc = nullptr;
};

class Office11Test : public lftest::LookAndFeelFixture {
protected:
    // Builds a recording engine that reports the given style file and colour name, always at size
    // "NormalSize".
    std::shared_ptr<win::RecordingThemeEngine> LunaEngine(const std::string& file, const std::string& color) {
        auto engine = MakeEngine();
        engine->SetThemeName(file, color, "NormalSize");
        return engine;
    }
};

// Style paths and colour names differ in case and directory here, and each must still select its
// scheme: 1 for NormalColor, 2 for homestead, 3 for Metallic. Each scheme also brings its own
// gradient percent: 41, 125 or 40.
TEST_F(Office11Test, EachBuiltInRowComesFromTheThemesNamesInAnyCase) {
    struct Case {
        const char* File;
        const char* Color;
        int Scheme;
        int Percent;
    };
    const Case cases[] = {
        {"C:\\WINDOWS\\Resources\\Themes\\Luna\\Luna.msstyles", "NormalColor", 1, 41},
        {"luna.MSSTYLES", "homestead", 2, 125},
        {"C:\\Themes\\LUNA.msstyles", "Metallic", 3, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Color);
        // Each case restarts from a fresh engine and a fresh look-and-feel, so no scheme carries
        // over from the previous case.
        StartWith(LunaEngine(c.File, c.Color));
        AcquireOffice11Colors();
        EXPECT_EQ(GetOffice11Scheme(), c.Scheme);
        EXPECT_TRUE(IsOffice11ThemedScheme());
        EXPECT_EQ(Office11GradientPercent, c.Percent);
        for (int i = 0; i < 36; ++i) {
            // Schemes are numbered from 1, but SchemeTable columns start at 0, so scheme 2 (olive)
            // reads column 1.
            const int* rgb = SchemeTable[i][c.Scheme - 1];
            EXPECT_EQ(Office11Color(i), Rgb(rgb[0], rgb[1], rgb[2])) << "colour " << i;
        }
        // Derived colours of a themed set.
        EXPECT_EQ(ChevronDark, 0);
        EXPECT_EQ(ChevronLight, 0xFFFFFF);
        EXPECT_EQ(CaptionTextColor, 0xFFFFFF);
        // The hot mark's edge is 90 percent of MarkFrom hot and 10 percent of BarLight.
        EXPECT_EQ(MarkEdge[omsHot], Mix(MarkFrom[omsHot], BarLight, 90));
        EXPECT_EQ(MarkShadow[omsNormal], Mix(MarkTo[omsNormal], BarShadow, 50));
        // Mixing with 0 at 92 percent keeps 92 percent of BarDark and fades the rest toward black.
        EXPECT_EQ(MenuColumnRareTo, Mix(BarDark, 0, 92));
        // Freeing before finalizing returns the use count taken by AcquireOffice11Colors, so the
        // next case starts at zero.
        FreeOffice11Colors();
        FinalizeLookAndFeel();
    }
    // The built-in engine's olive scheme.
    win::SetThemeScheme(win::tsOlive);
    InitializeLookAndFeel();
    UpdateOffice11Colors();
    EXPECT_EQ(GetOffice11Scheme(), 2);
    EXPECT_EQ(BarLight, Rgb(244, 247, 222));
}

// A different style file, a different colour name, an inactive engine and no engine at all must
// each fall back to scheme 0. That fallback has gradient percent 75 and a BarLight of 22 percent
// face and 78 percent window.
TEST_F(Office11Test, OtherThemesOrNoneFollowTheSystemColours) {
    struct Case {
        const char* Name;
        std::shared_ptr<win::IThemeEngine> Engine;
    };
    auto off = LunaEngine("Luna.msstyles", "NormalColor");
    // This engine still reports Luna and NormalColor, so the case shows that the name alone does
    // not select a scheme once the engine is inactive.
    off->SetActive(false);
    const Case cases[] = {{"other style", LunaEngine("Royale.msstyles", "NormalColor")},
                          {"other colour", LunaEngine("Luna.msstyles", "Playful")},
                          {"styles off", off},
                          {"no engine", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        StartWith(c.Engine);
        UpdateOffice11Colors();
        EXPECT_EQ(GetOffice11Scheme(), 0);
        EXPECT_FALSE(IsOffice11ThemedScheme());
        EXPECT_EQ(Office11GradientPercent, 75);
        EXPECT_EQ(BarLight, Mix(Sys(win::COLOR_BTNFACE), Sys(win::COLOR_WINDOW), 22));
        FinalizeLookAndFeel();
    }
}

// Runs the classic derivation twice: once with the default system colours, and once with a black
// face, a (10, 36, 106) highlight and yellow button text.
TEST_F(Office11Test, DerivedColoursOfTheClassicAndABlackFaceScheme) {
    for (bool blackFace : {false, true}) {
        SCOPED_TRACE(blackFace ? "black face" : "classic");
        if (blackFace) {
            const int elements[] = {win::COLOR_BTNFACE, win::COLOR_HIGHLIGHT, win::COLOR_BTNTEXT};
            const win::COLORREF values[] = {0, win::COLORREF(Rgb(10, 36, 106)), win::COLORREF(Rgb(255, 255, 0))};
            // SetSysColors changes what Sys reads for the rest of the pass; ResetSysColors at the
            // end of each pass restores the defaults for later tests.
            win::SetSysColors(3, elements, values);
        }
        StartWith(nullptr);
        UpdateOffice11Colors();
        TColor face = Sys(win::COLOR_BTNFACE), window = Sys(win::COLOR_WINDOW), shadow = Sys(win::COLOR_BTNSHADOW);
        TColor text = Sys(win::COLOR_BTNTEXT);
        // Entries follow the same row order as SchemeTable. For example, entry 0 (BarLight) is
        // Mix(face, window, 22), and entries 6 and 7 (MarkTo and MarkFrom hot) are Blend(-15, 29,
        // 86). With a black face, every Blend entry collapses to the highlight.
        const TColor expected[36] = {
            Mix(face, window, 22), Mix(face, window, 96), face, Mix(face, window, 20), shadow,
            Mix(shadow, window, 74), Blend(-15, 29, 86), Blend(-15, 29, 86), Blend(42, 11, 47), Blend(42, 11, 47),
            Mix(face, window, 85), face, Mix(shadow, window, 76), window, Mix(shadow, window, 70), 0xFFFFFF,
            shadow, Mix(face, window, 96), shadow, window, Blend(-2, 30, 72), Sys(win::COLOR_HIGHLIGHT),
            Blend(-2, 30, 72), Blend(-2, 30, 72), Blend(14, 44, 40), Blend(14, 44, 40), Mix(face, window, 96),
            Blend(41, 11, 48), Blend(14, 44, 40), Mix(face, window, 96), text, Sys(win::COLOR_GRAYTEXT), face,
            Blend(41, 11, 48), face, shadow};
        for (int i = 0; i < 36; ++i)
            EXPECT_EQ(Office11Color(i), expected[i]) << "colour " << i;
        // The pressed mark's edge is an even mix of MarkTo pressed and the window colour.
        EXPECT_EQ(MarkEdge[omsPressed], Mix(MarkTo[omsPressed], window, 50));
        EXPECT_EQ(ChevronDark, text);
        EXPECT_EQ(ChevronLight, window);
        EXPECT_EQ(CaptionTextColor, Sys(win::COLOR_BTNHIGHLIGHT));
        EXPECT_EQ(CaptionButtonPressedColor, text);
        EXPECT_EQ(LookAndFeelFrameColor, shadow);
        // With a black face, SelectedFace (row 20, a Blend entry) and any direct blend both equal
        // the highlight (10, 36, 106).
        if (blackFace) {
            // A black face blends nothing: the blended colours are the highlight itself.
            EXPECT_EQ(SelectedFace, Rgb(10, 36, 106));
            EXPECT_EQ(GetBlendedSystemColor(50, 0, 50), Rgb(10, 36, 106));
            EXPECT_TRUE(IsButtonFaceBlack());
            EXPECT_TRUE(IsBlackFaceWithNonWhiteText());
            // Highlighted items are framed in the highlight-text colour.
            Surface s(8, 8);
            FrameOffice11Highlight(s.Dc, {1, 1, 7, 7});
            EXPECT_EQ(s.Pixel(1, 1), Sys(win::COLOR_HIGHLIGHTTEXT));
            EXPECT_EQ(s.Pixel(6, 4), Sys(win::COLOR_HIGHLIGHTTEXT));
            EXPECT_EQ(s.Pixel(3, 3), Rgb(1, 2, 3));
        } else {
            // With the default system colours the face is neither black nor white, so both checks
            // fail.
            EXPECT_FALSE(IsButtonFaceBlack());
            EXPECT_FALSE(IsButtonFaceWhite());
        }
        FinalizeLookAndFeel();
        win::ResetSysColors();
    }
}

TEST_F(Office11Test, BrushesAndBitmapsExistWhileTheSetHasUsers) {
    // Not started: the root look-and-feel would be a user of the set.
    win::SetThemeEngine(MakeEngine());
    ASSERT_EQ(Office11ColorsUseCount(), 0);
    // Baseline GDI counts; later checks compare against these, so objects made by other code do
    // not matter.
    const int brushes = win::GdiObjectCount(win::GdiKind::gkBrush);
    const int bitmaps = win::GdiObjectCount(win::GdiKind::gkBitmap);

    // Without users an update recomputes the colours and makes nothing.
    const int elements[] = {win::COLOR_BTNFACE};
    const win::COLORREF values[] = {win::COLORREF(Rgb(100, 120, 140))};
    // In the classic derivation DockLight is the face colour itself, so it follows the changed
    // face. This proves the update recomputed the colours even though it created no brush or
    // bitmap.
    win::SetSysColors(1, elements, values);
    UpdateOffice11Colors();
    EXPECT_EQ(DockLight, Rgb(100, 120, 140));
    EXPECT_EQ(GripDarkBrush, nullptr);
    EXPECT_EQ(win::GdiObjectCount(win::GdiKind::gkBrush), brushes);
    EXPECT_EQ(win::GdiObjectCount(win::GdiKind::gkBitmap), bitmaps);

    // The first user creates 13 brushes and 3 bitmaps: the submenu arrow (9 wide) and the 11-pixel
    // minus and plus expand buttons.
    AcquireOffice11Colors();
    EXPECT_EQ(win::GdiObjectCount(win::GdiKind::gkBrush), brushes + 13);
    EXPECT_EQ(win::GdiObjectCount(win::GdiKind::gkBitmap), bitmaps + 3);
    win::HBRUSH grip = GripDarkBrush;
    ASSERT_NE(SubMenuExpandBitmap, nullptr);
    EXPECT_EQ(SubMenuExpandBitmap->GetWidth(), 9);
    EXPECT_EQ(ExpandButtonMinusBitmap->GetWidth(), 11);
    EXPECT_EQ(ExpandButtonPlusBitmap->GetHeight(), 11);
    // A second acquire only adds a user: the brush handle stays the same and the GDI counts do not
    // grow.
    AcquireOffice11Colors();
    EXPECT_EQ(GripDarkBrush, grip);
    EXPECT_EQ(win::GdiObjectCount(win::GdiKind::gkBrush), brushes + 13);
    // An update with users makes them again, once.
    UpdateOffice11Colors();
    // The counts stay at +13 and +3, so the old objects are released as the new ones are made.
    EXPECT_EQ(win::GdiObjectCount(win::GdiKind::gkBrush), brushes + 13);
    EXPECT_EQ(win::GdiObjectCount(win::GdiKind::gkBitmap), bitmaps + 3);
    // The first of two frees keeps everything alive. The second frees all objects, nulls the
    // pointers and brings the counts back to the baseline.
    FreeOffice11Colors();
    EXPECT_NE(GripDarkBrush, nullptr);
    EXPECT_EQ(win::GdiObjectCount(win::GdiKind::gkBrush), brushes + 13);
    FreeOffice11Colors();
    EXPECT_EQ(GripDarkBrush, nullptr);
    EXPECT_EQ(SubMenuExpandBitmap, nullptr);
    EXPECT_EQ(win::GdiObjectCount(win::GdiKind::gkBrush), brushes);
    EXPECT_EQ(win::GdiObjectCount(win::GdiKind::gkBitmap), bitmaps);
    // A free too many changes nothing.
    FreeOffice11Colors();
    EXPECT_EQ(Office11ColorsUseCount(), 0);
}

TEST_F(Office11Test, TheExpandGlyphIsRecolouredFromBarLightToBarDark) {
    StartWith(LunaEngine("Luna.msstyles", "NormalColor"));
    AcquireOffice11Colors();
    vcl::TBitmap original;
    // The resource is converted to 24 bits so that ScanLine rows hold 3 bytes per pixel.
    original.LoadFromResourceName("XBSUBMENUEXPAND");
    original.SetPixelFormat(vcl::pf24bit);
    // Each pixel of a 24-bit row is stored as blue, green, red, so p[2] is the red byte.
    auto pixel = [](vcl::TBitmap* b, int x, int y) {
        const uint8_t* p = static_cast<const uint8_t*>(b->ScanLine(y)) + 3 * x;
        return Rgb(p[2], p[1], p[0]);
    };
    // Finds the range of the red channel over the glyph's own pixels. The background (the colour
    // at (0, 0)) and black are left out.
    int smallest = 255, largest = 1;
    for (int y = 0; y < original.GetHeight(); ++y)
        for (int x = 0; x < original.GetWidth(); ++x) {
            TColor c = pixel(&original, x, y);
            if ((x || y) && c != pixel(&original, 0, 0) && c != 0) {
                smallest = std::min(smallest, R(c));
                largest = std::max(largest, R(c));
            }
        }
    // The glyph needs at least two shades; with one shade the percent mapping below would have no
    // range.
    ASSERT_LT(smallest, largest);
    // Background and black pixels must stay unchanged. The brightest shade becomes BarLight, the
    // darkest becomes BarDark, and a shade in between becomes the mix at (red - smallest) * 100 /
    // (largest - smallest) percent. For example, smallest 100, largest 200 and red 150 give 50.
    int lightest = 0, darkest = 0, kept = 0;
    for (int y = 0; y < original.GetHeight(); ++y)
        for (int x = 0; x < original.GetWidth(); ++x) {
            TColor before = pixel(&original, x, y), after = pixel(SubMenuExpandBitmap, x, y);
            if (before == pixel(&original, 0, 0) || before == 0) {
                EXPECT_EQ(after, before) << x << "," << y;
                ++kept;
            } else if (R(before) == largest) {
                EXPECT_EQ(after, BarLight) << x << "," << y;
                ++lightest;
            } else if (R(before) == smallest) {
                EXPECT_EQ(after, BarDark) << x << "," << y;
                ++darkest;
            } else {
                EXPECT_EQ(after, Mix(BarLight, BarDark, win::MulDiv(R(before) - smallest, 100, largest - smallest)));
            }
        }
    EXPECT_GT(lightest, 0);
    EXPECT_GT(darkest, 0);
    EXPECT_GT(kept, 1); // the background and the black shadow pixel

    // A glyph of one shade takes the light colour (not a mix at -1 percent).
    vcl::TBitmap single;
    single.SetPixelFormat(vcl::pf24bit);
    single.SetSize(3, 1);
    single.GetCanvas()->SetPixel(0, 0, Rgb(255, 0, 255));
    single.GetCanvas()->SetPixel(1, 0, Rgb(90, 90, 200));
    single.GetCanvas()->SetPixel(2, 0, 0);
    RecolorOffice11Glyph(&single, Rgb(200, 210, 220), Rgb(20, 30, 40));
    EXPECT_EQ(pixel(&single, 1, 0), Rgb(200, 210, 220));
    EXPECT_EQ(pixel(&single, 0, 0), Rgb(255, 0, 255));
    EXPECT_EQ(pixel(&single, 2, 0), 0);
    // Equal colours: the dark end becomes black (or white from black).
    single.GetCanvas()->SetPixel(2, 0, Rgb(10, 10, 10));
    RecolorOffice11Glyph(&single, Rgb(200, 200, 200), Rgb(200, 200, 200));
    EXPECT_EQ(pixel(&single, 2, 0), 0);
    FreeOffice11Colors();
}

// The expected colour of band j out of n runs linearly from 'from' at j = 0 to 'to' at j = n - 1.
// For example, with a red of 250 to 5 over 10 bands, band 9 gets 250 - 245 = 5. With one band the
// result is 'from', which also avoids MulDiv by n - 1 = 0.
TColor Band(int j, int n, TColor from, TColor to) {
    if (n == 1)
        return from;
    auto ch = [&](int f, int t) { return f + win::MulDiv(j, t - f, n - 1); };
    return Rgb(ch(R(from), R(to)), ch(G(from), G(to)), ch(B(from), B(to)));
}

// Lengths of 1, 10 and 300 pixels. At most 256 bands are drawn, so 300 pixels share 256 bands and
// some bands span two pixels.
TEST_F(Office11Test, GradientBandEdges) {
    StartWith(nullptr);
    const TColor from = Rgb(250, 10, 100), to = Rgb(5, 200, 100);
    for (int length : {1, 10, 300}) {
        SCOPED_TRACE(length);
        Surface s(length + 4, 3);
        FillGradientRect(s.Dc, {2, 1, 2 + length, 2}, from, true, to);
        const int n = std::min(length, 256);
        int begin = 0;
        for (int j = 0; j < n; ++j) {
            // Band j covers pixels begin to end - 1, where end is MulDiv(j + 1, length, n). Any
            // band that gets no pixels is skipped, and the same begin carries over to the next
            // band.
            int end = win::MulDiv(j + 1, length, n);
            if (end > begin) {
                EXPECT_EQ(s.Pixel(2 + begin, 1), Band(j, n, from, to)) << "band " << j;
                EXPECT_EQ(s.Pixel(2 + end - 1, 1), Band(j, n, from, to)) << "band " << j;
                // A rect with the same horizontal span but a different height must give the same
                // colour at the band's last pixel, which shows the interpolation agrees with what
                // FillGradientRect drew.
                EXPECT_EQ(InterpolateGradientColor({2, 0, 2 + length, 9}, 2 + end - 1, from, true, to),
                          Band(j, n, from, to));
                begin = end;
            }
        }
        EXPECT_EQ(s.Pixel(2, 1), from);
        // A single band draws only 'from', so the 'to' check applies only for lengths above 1.
        if (length > 1) {
            EXPECT_EQ(s.Pixel(1 + length, 1), to);
        }
        // Nothing outside the rect.
        EXPECT_EQ(s.Pixel(1, 1), Rgb(1, 2, 3));
        EXPECT_EQ(s.Pixel(2 + length, 1), Rgb(1, 2, 3));
        EXPECT_EQ(s.Pixel(2, 0), Rgb(1, 2, 3));
    }
    // Vertical, and one colour filling solid.
    Surface v(2, 12);
    FillGradientRect(v.Dc, {0, 1, 2, 11}, from, false, to);
    EXPECT_EQ(v.Pixel(1, 1), from);
    EXPECT_EQ(v.Pixel(1, 10), to);
    // A system colour constant and the RGB value it stands for count as one colour, so the whole
    // rect is filled with the face colour.
    FillGradientRect(v.Dc, {0, 1, 2, 11}, vcl::clBtnFace, false, Sys(win::COLOR_BTNFACE));
    EXPECT_EQ(v.Pixel(0, 5), Sys(win::COLOR_BTNFACE));
}

TEST_F(Office11Test, TwoStageGradientMiddleAndEndRows) {
    // The olive scheme gives a gradient percent of 125, which sets where the two stages meet.
    StartWith(LunaEngine("Luna.msstyles", "HomeStead"));
    UpdateOffice11Colors();
    ASSERT_EQ(Office11GradientPercent, 125);
    const TColor from = Rgb(200, 40, 0), to = Rgb(0, 240, 100);
    const int length = 20;
    Surface s(3, length + 2);
    FillTwoStageGradientRect(s.Dc, {0, 1, 3, 1 + length}, from, false, to);
    // The middle row lies 62.5 percent of the way: from - MulDiv(from - to, 125, 200) per channel.
    auto middle = [](int f, int t) { return f - win::MulDiv(f - t, 125, 200); };
    EXPECT_EQ(s.Pixel(1, 1), from);
    // For length 20, the row 1 + 10 lies halfway along. Its red is 200 - MulDiv(200, 125, 200) =
    // 75 and its green is 40 + 125 = 165.
    EXPECT_EQ(s.Pixel(1, 1 + length / 2), Rgb(middle(200, 0), middle(40, 240), middle(0, 100)));
    EXPECT_EQ(s.Pixel(1, length), to);
    EXPECT_EQ(s.Pixel(1, 0), Rgb(1, 2, 3));
    EXPECT_EQ(s.Pixel(1, length + 1), Rgb(1, 2, 3));
    // The blue scheme's break: 20.5 percent.
    EXPECT_EQ(TwoStageGradientColor(length / 2, length, from, to, 41),
              Rgb(200 - win::MulDiv(200, 41, 200), 40 - win::MulDiv(-200, 41, 200), 0 - win::MulDiv(-100, 41, 200)));
}

TEST_F(Office11Test, TwoStageGradientDrawnOnlyWhereItShows) {
    StartWith(LunaEngine("Luna.msstyles", "HomeStead"));
    UpdateOffice11Colors();
    ASSERT_EQ(Office11GradientPercent, 125);
    const TColor from = Rgb(200, 40, 0), to = Rgb(0, 240, 100);
    // Bands 8 to 11 of a 20-band gradient, by hand from the rule: the ramp to 62.5 percent over the first
    // half (band 10 is that colour), then on to the end colour.
    const TColor bands[] = {Rgb(95, 145, 53), Rgb(82, 158, 60), Rgb(75, 165, 63), Rgb(63, 177, 69)};
    // One loop checks both orientations: 'at' swaps the along and across coordinates for the
    // vertical pass.
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
        // Along the gradient a, across it b; the visible part is bands 8 to 11 and lines 1 and 2 across.
        auto at = [&](int a, int b) { return horizontal ? std::pair{a, b} : std::pair{b, a}; };
        Surface s(horizontal ? 20 : 4, horizontal ? 4 : 20);
        const auto [l, t] = at(8, 1);
        const auto [r, b] = at(12, 3);
        FillTwoStageGradientRect(s.Dc, {0, 0, s.Bitmap.GetWidth(), s.Bitmap.GetHeight()}, from, horizontal,
                                 to, {l, t, r, b});
        for (int band = 8; band < 12; ++band)
            for (int across = 1; across < 3; ++across) {
                const auto [x, y] = at(band, across);
                EXPECT_EQ(s.Pixel(x, y), bands[band - 8]) << band << " " << across;
            }
        // Pixels just outside the visible part, one before and one after along the gradient and
        // one on each side across it, must keep the fill.
        for (const auto& [a, b] : {std::pair{7, 1}, std::pair{12, 2}, std::pair{9, 0}, std::pair{10, 3}}) {
            const auto [x, y] = at(a, b);
            EXPECT_EQ(s.Pixel(x, y), Rgb(1, 2, 3)) << a << " " << b;
        }
    }
    // One colour fills the visible part alone; a visible part outside the rect draws nothing.
    Surface s(6, 6);
    // When from equals to, only the visible rect (2, 2, 4, 4) is filled; its exclusive right and
    // bottom edges leave (4, 4) untouched.
    FillTwoStageGradientRect(s.Dc, {0, 0, 6, 6}, from, true, from, {2, 2, 4, 4});
    EXPECT_EQ(s.Pixel(2, 2), from);
    EXPECT_EQ(s.Pixel(3, 3), from);
    EXPECT_EQ(s.Pixel(1, 2), Rgb(1, 2, 3));
    EXPECT_EQ(s.Pixel(4, 4), Rgb(1, 2, 3));
    // The visible rect begins at x = 3, which is where the fill rect's exclusive right edge ends,
    // so the two do not overlap and nothing is drawn.
    FillTwoStageGradientRect(s.Dc, {0, 0, 3, 3}, from, true, to, {3, 0, 6, 6});
    EXPECT_EQ(s.Pixel(2, 0), Rgb(1, 2, 3));
}

TEST_F(Office11Test, GripDotsAndArrowsAtComputedPositions) {
    StartWith(nullptr);
    AcquireOffice11Colors();
    // A vertical strip 15 high: 15 mod 4 = 3 shifts the cells by 1; cells at 11, 15 and 19 end inside.
    Surface s(20, 30);
    // Each cell is a dark pixel at (10, top) and (11, top + 1) with light pixels at (12, top + 1),
    // (12, top + 2) and (11, top + 2). Column 13 and row top + 3 stay empty, which gives a 4-pixel
    // pitch.
    DrawOffice11GripDots(s.Dc, {10, 10, 14, 25}, true);
    for (int top : {11, 15, 19}) {
        SCOPED_TRACE(top);
        EXPECT_EQ(s.Pixel(10, top), GripDark);
        EXPECT_EQ(s.Pixel(11, top + 1), GripDark);
        EXPECT_EQ(s.Pixel(12, top + 1), GripLight);
        EXPECT_EQ(s.Pixel(12, top + 2), GripLight);
        EXPECT_EQ(s.Pixel(11, top + 2), GripLight);
        EXPECT_EQ(s.Pixel(13, top), Rgb(1, 2, 3));
        EXPECT_EQ(s.Pixel(10, top + 3), Rgb(1, 2, 3));
    }
    // Row 10 stays empty because the 1-pixel shift starts the first cell at 11.
    EXPECT_EQ(s.Pixel(10, 10), Rgb(1, 2, 3));
    EXPECT_EQ(s.Pixel(10, 23), Rgb(1, 2, 3)); // a fourth cell would end at 27
    // Horizontal, 6 wide: 6 mod 4 = 2 halves to a shift of 1; the first dot is drawn even past the end.
    Surface h(12, 6);
    DrawOffice11GripDots(h.Dc, {0, 0, 6, 4}, false);
    EXPECT_EQ(h.Pixel(1, 0), GripDark);
    EXPECT_EQ(h.Pixel(3, 2), GripLight);
    EXPECT_EQ(h.Pixel(5, 0), Rgb(1, 2, 3));

    // A down arrow of size 4 in (0, 0, 20, 10): x = 6, y = 3; points (6, 3), (12, 3), (9, 6).
    Surface a(20, 10);
    // The checked points are the three corners of a filled triangle plus two inner points; the
    // second loop checks neighbours just outside it.
    DrawOffice11Arrow(a.Dc, {0, 0, 20, 10}, true, true, false, 4);
    for (auto [x, y] : {std::pair{6, 3}, {12, 3}, {9, 6}, {9, 4}, {8, 5}})
        EXPECT_EQ(a.Pixel(x, y), Office11TextColor) << x << "," << y;
    for (auto [x, y] : {std::pair{5, 3}, {13, 3}, {9, 7}, {9, 2}, {7, 5}})
        EXPECT_EQ(a.Pixel(x, y), Rgb(1, 2, 3)) << x << "," << y;
    // Right, disabled: size 3 in (0, 0, 10, 12): x = 3, y = 3; points (3, 3), (3, 7), (5, 5).
    Surface r(10, 12);
    // A disabled arrow uses Office11DisabledTextColor. Its corners are (3, 3), (3, 7) and (5, 5),
    // and (6, 5) and (3, 8) lie just outside.
    DrawOffice11Arrow(r.Dc, {0, 0, 10, 12}, false, false, false, 3);
    for (auto [x, y] : {std::pair{3, 3}, {3, 7}, {5, 5}, {4, 4}, {4, 6}})
        EXPECT_EQ(r.Pixel(x, y), Office11DisabledTextColor) << x << "," << y;
    EXPECT_EQ(r.Pixel(6, 5), Rgb(1, 2, 3));
    EXPECT_EQ(r.Pixel(3, 8), Rgb(1, 2, 3));
    // The drop-down arrow's size: (width - 8 - 1) / 2, one more for an odd width - 8, at least 3.
    Surface d(21, 12);
    DrawOffice11DropDownArrow(d.Dc, {0, 0, 21, 12}, true, true, false); // S = 13, size 7: x = 4, y = 2
    // The base runs from x = 4 to x = 16, which is 2 * (7 - 1) wide, and the tip is at (10, 8).
    // Both (17, 2) and (10, 9) lie just past the edges.
    EXPECT_EQ(d.Pixel(4, 2), Office11TextColor);
    EXPECT_EQ(d.Pixel(16, 2), Office11TextColor);
    EXPECT_EQ(d.Pixel(17, 2), Rgb(1, 2, 3));
    EXPECT_EQ(d.Pixel(10, 8), Office11TextColor);
    EXPECT_EQ(d.Pixel(10, 9), Rgb(1, 2, 3));
    FreeOffice11Colors();
}

} // namespace
