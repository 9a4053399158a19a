// Every metric, size and colour the five painters answer, as tables.
#include "LookAndFeelTestSupport.h"

#include "lookandfeel/lkLookAndFeels.h"
#include "lookandfeel/xbOffice11.h"

#include <array>

using namespace lookandfeel;
using lftest::Rgb;
using vcl::TColor;

namespace {

using P = TlkCustomLookAndFeelPainter;
using ColorOp = TColor (P::*)() const;
// Member pointers in order, so index i calls PainterColor(i + 1); this lets ExpectColors check all
// 48 colours in one loop.
const ColorOp ColorOps[48] = {
    &P::PainterColor1, &P::PainterColor2, &P::PainterColor3, &P::PainterColor4, &P::PainterColor5, &P::PainterColor6,
    &P::PainterColor7, &P::PainterColor8, &P::PainterColor9, &P::PainterColor10, &P::PainterColor11, &P::PainterColor12,
    &P::PainterColor13, &P::PainterColor14, &P::PainterColor15, &P::PainterColor16, &P::PainterColor17, &P::PainterColor18,
    &P::PainterColor19, &P::PainterColor20, &P::PainterColor21, &P::PainterColor22, &P::PainterColor23, &P::PainterColor24,
    &P::PainterColor25, &P::PainterColor26, &P::PainterColor27, &P::PainterColor28, &P::PainterColor29, &P::PainterColor30,
    &P::PainterColor31, &P::PainterColor32, &P::PainterColor33, &P::PainterColor34, &P::PainterColor35, &P::PainterColor36,
    &P::PainterColor37, &P::PainterColor38, &P::PainterColor39, &P::PainterColor40, &P::PainterColor41, &P::PainterColor42,
    &P::PainterColor43, &P::PainterColor44, &P::PainterColor45, &P::PainterColor46, &P::PainterColor47, &P::PainterColor48};

// The base colours, PainterColor1 to PainterColor48.
std::array<TColor, 48> BaseColors() {
    using namespace vcl;
    // The 48 base colours, indexed from 0, mix system colour constants with fixed RGB values. The
    // Custom and Flat painters answer exactly this list.
    return {clBlack, Rgb(207, 207, 207), clWhite, clBlack, clBlack, clBtnShadow, clWindowText, clWindowText,
            clWindowText, clWindow, clWindow, clWindow, clWindowText, clWindow, clWindowText, clBtnShadow,
            clBtnHighlight, clBtnText, clBtnFace, clBtnText, clBtnShadow, clBtnFace, clBtnText, clBtnShadow,
            clBtnFace, clBtnFace, clBtnText, clBtnShadow, clBtnFace, clBtnFace, clBtnText, Rgb(0, 0, 255),
            clBtnShadow, clBtnFace, clHighlight, clHighlightText, clWindow, clWindowText, Rgb(255, 0, 0), clBtnFace,
            Rgb(255, 255, 213), clWindowText, clHighlight, clHighlightText, clBtnFace, clBtnFace, clBtnText,
            clBtnFace};
}

// The order Flat, Standard, UltraFlat, Office11, WinXP is also the column order of every Expected
// array below.
const TlkCustomLookAndFeelPainter* const Painters[5] = {FlatLookAndFeelPainter(), StandardLookAndFeelPainter(),
                                                        UltraFlatLookAndFeelPainter(), Office11LookAndFeelPainter(),
                                                        WinXPLookAndFeelPainter()};

// A failure message names the painter class and the 1-based colour number, matching the
// PainterColorN names.
void ExpectColors(const TlkCustomLookAndFeelPainter* painter, const std::array<TColor, 48>& expected) {
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ((painter->*ColorOps[i])(), expected[size_t(i)]) << painter->ClassName() << " PainterColor" << i + 1;
}

// The Office11 values are read from the current colour set on each call, so this must be called
// after StartWith has set up the scheme under test.
std::array<TColor, 48> Office11Colors() {
    auto c = BaseColors();
    // Takes the 1-based colour number used in the PainterColorN names.
    auto set = [&c](int n, TColor v) { c[size_t(n - 1)] = v; };
    set(8, Rgb(0, 0, 128));
    set(6, MarkShadow[omsNormal]);
    set(24, MarkShadow[omsNormal]);
    set(16, FloatingBorder);
    set(17, CaptionTextColor);
    set(19, DockLight);
    set(20, vcl::clBtnText);
    set(22, PainterFaceColor);
    set(25, BarLight);
    set(26, DockLight);
    set(28, MarkShadow[omsNormal]);
    set(33, vcl::clBtnShadow);
    set(34, DockLight);
    set(35, PainterSelectionColor);
    set(36, vcl::clWindowText);
    set(39, PainterFrameColor);
    set(40, PainterBackgroundColor);
    set(46, DockDark);
    set(48, DockDark);
    return c;
}

class PainterMetricsTest : public lftest::LookAndFeelFixture {};

TEST_F(PainterMetricsTest, MetricsOfEachPainterWithoutVisualStyles) {
    // No engine is given, so every painter answers its metrics without visual styles.
    StartWith(nullptr);
    struct Row {
        const char* Name;
        // Boolean answers are converted to int so that flags and numbers share one table.
        std::function<int(const P*)> Ask;
        std::array<int, 5> Expected; // Flat, Standard, UltraFlat, Office11, WinXP
    };
    const Row rows[] = {
        {"Style", [](const P* p) { return p->Style(); }, {0, 1, 2, 4, 3}},
        {"ContainerBorderWidth", [](const P* p) { return p->ContainerBorderWidth(); }, {1, 2, 1, 1, 2}},
        {"ButtonBorderWidth(default)", [](const P* p) { return p->ButtonBorderWidth(cxbsDefault); }, {2, 3, 2, 2, 2}},
        {"ButtonBorderWidth(normal)", [](const P* p) { return p->ButtonBorderWidth(cxbsNormal); }, {1, 2, 1, 1, 2}},
        {"ButtonContentOffset", [](const P* p) { return p->ButtonContentOffset(); }, {1, 1, 2, 2, 2}},
        {"PressedContentShift", [](const P* p) { return p->PressedContentShift(); }, {1, 1, 0, 0, 0}},
        {"ExpandBoxSize", [](const P* p) { return p->ExpandBoxSize(); }, {11, 12, 11, 11, 12}},
        {"GroupExpandButtonSize", [](const P* p) { return p->GroupExpandButtonSize(); }, {15, 15, 15, 15, 15}},
        {"ShowsHotState", [](const P* p) { return int(p->ShowsHotState()); }, {0, 0, 1, 1, 1}},
        {"ExpandBoxAreaSize", [](const P* p) { return p->ExpandBoxAreaSize(); }, {9, 9, 9, 11, 9}},
        {"ExpandBoxDrawnFirst", [](const P* p) { return int(p->ExpandBoxDrawnFirst()); }, {1, 1, 1, 0, 0}},
        {"CheckBorderWidth", [](const P* p) { return p->CheckBorderWidth(); }, {2, 2, 2, 2, 2}},
        {"HeaderFrameWidth", [](const P* p) { return p->HeaderFrameWidth(); }, {1, 1, 1, 1, 1}},
        {"HeaderSectionFrameWidth(normal)", [](const P* p) { return p->HeaderSectionFrameWidth(cxbsNormal); },
         {1, 2, 1, 1, 1}},
        {"HeaderSectionFrameWidth(pressed)", [](const P* p) { return p->HeaderSectionFrameWidth(cxbsPressed); },
         {1, 1, 1, 1, 1}},
        {"InvertsPressedHeader", [](const P* p) { return int(p->InvertsPressedHeader()); }, {1, 1, 1, 1, 0}},
        {"HeaderMarkOnContent", [](const P* p) { return int(p->HeaderMarkOnContent()); }, {0, 0, 0, 1, 1}},
        {"HeaderHeightForText(10)", [](const P* p) { return p->HeaderHeightForText(10); }, {16, 16, 16, 16, 16}},
        {"RaisedBorderWidth", [](const P* p) { return p->RaisedBorderWidth(); }, {1, 1, 1, 1, 1}},
        {"ContentFrameWidth", [](const P* p) { return p->ContentFrameWidth(); }, {1, 1, 1, 1, 1}},
        {"ContentFrameGap", [](const P* p) { return p->ContentFrameGap(); }, {1, 1, 2, 2, 1}},
        {"PaintsBorderLines", [](const P* p) { return int(p->PaintsBorderLines()); }, {1, 1, 1, 1, 0}},
        {"BorderLineSides", [](const P* p) { return int(p->BorderLineSides()); }, {15, 15, 12, 12, 15}},
        {"BorderLineWidth", [](const P* p) { return p->BorderLineWidth(); }, {1, 1, 1, 1, 1}},
        {"TabFrameWidth", [](const P* p) { return p->TabFrameWidth(false); }, {1, 1, 1, 1, 1}},
        {"TabInsetX", [](const P* p) { return p->TabInsetX(); }, {0, 0, 0, 0, 0}},
        {"TabInsetY", [](const P* p) { return p->TabInsetY(); }, {0, 0, 0, 0, 0}},
        {"IndicatorVisible", [](const P* p) { return int(p->IndicatorVisible()); }, {1, 1, 1, 1, 1}},
        {"ShowsDropDownButton", [](const P* p) { return int(p->ShowsDropDownButton()); }, {1, 1, 1, 1, 1}},
    };
    // Every metric is checked against every painter; the message names both the metric and the
    // class.
    for (const Row& row : rows)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(row.Ask(Painters[i]), row.Expected[size_t(i)]) << row.Name << " of " << Painters[i]->ClassName();

    struct SizeRow {
        const char* Name;
        // The same table pattern, for answers that are a width and a height.
        std::function<win::TSize(const P*)> Ask;
        std::array<win::TSize, 5> Expected;
    };
    const SizeRow sizes[] = {
        {"CheckBoxSize", [](const P* p) { return p->CheckBoxSize(); }, {{{13, 13}, {13, 13}, {13, 13}, {13, 13}, {13, 13}}}},
        {"CloseButtonSize", [](const P* p) { return p->CloseButtonSize(); },
         {{{16, 14}, {16, 14}, {16, 15}, {16, 15}, {16, 14}}}},
        {"ExtraGlyphSize", [](const P* p) { return p->ExtraGlyphSize(); },
         {{{13, 13}, {13, 13}, {12, 12}, {12, 12}, {15, 15}}}},
        {"AutoHideButtonSize", [](const P* p) { return p->AutoHideButtonSize(); },
         {{{16, 14}, {16, 14}, {16, 14}, {16, 14}, {16, 14}}}},
        {"HeaderMarkSize", [](const P* p) { return p->HeaderMarkSize(); }, {{{8, 7}, {8, 7}, {7, 8}, {7, 8}, {7, 8}}}},
        {"HeaderMarkAreaSize", [](const P* p) { return p->HeaderMarkAreaSize(); },
         {{{16, 7}, {16, 7}, {16, 8}, {16, 8}, {16, 8}}}},
        {"DropDownButtonSize", [](const P* p) { return p->DropDownButtonSize(); },
         {{{15, 0}, {15, 0}, {15, 0}, {15, 0}, {15, 0}}}},
        {"ExtraButtonSizeA", [](const P* p) { return p->ExtraButtonSizeA(); },
         {{{16, 14}, {16, 14}, {16, 14}, {16, 14}, {16, 14}}}},
    };
    for (const SizeRow& row : sizes)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(row.Ask(Painters[i]), row.Expected[size_t(i)]) << row.Name << " of " << Painters[i]->ClassName();
}

// With three buttons, UltraFlat widens the first button's left margin and the last button's right
// margin to 2 and keeps the inner sides at 1. A single button counts as the first and gets only
// the wider left side.
TEST_F(PainterMetricsTest, ButtonGroupMarginsWidenTheGroupsOuterEdges) {
    StartWith(nullptr);
    const P* ultra = UltraFlatLookAndFeelPainter();
    EXPECT_EQ(ultra->ButtonGroupMargins(3, 0), (win::TRect{2, 2, 1, 2}));
    EXPECT_EQ(ultra->ButtonGroupMargins(3, 1), (win::TRect{1, 2, 1, 2}));
    EXPECT_EQ(ultra->ButtonGroupMargins(3, 2), (win::TRect{1, 2, 2, 2}));
    EXPECT_EQ(ultra->ButtonGroupMargins(1, 0), (win::TRect{2, 2, 1, 2}));
    // The Standard and Flat painters give the same margin on every side: 2 and 1 respectively.
    EXPECT_EQ(StandardLookAndFeelPainter()->ButtonGroupMargins(3, 0), (win::TRect{2, 2, 2, 2}));
    EXPECT_EQ(FlatLookAndFeelPainter()->ButtonGroupMargins(3, 2), (win::TRect{1, 1, 1, 1}));
}

TEST_F(PainterMetricsTest, ColoursOfTheClassicPainters) {
    StartWith(nullptr);
    auto base = BaseColors();
    ExpectColors(CustomLookAndFeelPainter(), base);
    ExpectColors(FlatLookAndFeelPainter(), base);
    auto standard = base;
    // Array indices start at 0, so index 40 is PainterColor41.
    standard[40] = vcl::clWindow;
    ExpectColors(StandardLookAndFeelPainter(), standard);
    auto ultra = base;
    // Index 7 is PainterColor8 and index 38 is PainterColor39.
    ultra[7] = Rgb(0, 0, 128);
    ultra[38] = vcl::clBtnShadow;
    ExpectColors(UltraFlatLookAndFeelPainter(), ultra);
    // Without visual styles the WinXP border colour is the Standard painter's.
    auto xp = standard;
    xp[7] = Rgb(0, 0, 128);
    xp[40] = Rgb(255, 255, 213);
    ExpectColors(WinXPLookAndFeelPainter(), xp);
}

TEST_F(PainterMetricsTest, Office11ColoursFollowTheColourSet) {
    // Derived from the system colours, then the built-in blue scheme.
    StartWith(nullptr);
    ASSERT_EQ(GetOffice11Scheme(), 0);
    ExpectColors(Office11LookAndFeelPainter(), Office11Colors());
    // TearDown ends the first start, so StartWith can begin again with the themed engine.
    TearDown();
    auto engine = MakeEngine();
    engine->SetThemeName("luna.msstyles", "NormalColor", "NormalSize");
    StartWith(engine);
    ASSERT_EQ(GetOffice11Scheme(), 1);
    ExpectColors(Office11LookAndFeelPainter(), Office11Colors());
    // The cast reaches the accessors that only the Office11 painter has.
    auto* o11 = static_cast<const TlkOffice11LookAndFeelPainter*>(Office11LookAndFeelPainter());
    EXPECT_EQ(o11->Office11BarDarkColor(), BarDark);
    EXPECT_EQ(o11->Office11SeparatorDarkColor(), SeparatorDark);
    EXPECT_EQ(o11->Office11SeparatorLightColor(), SeparatorLight);
    // The header's middle colour is an even mix of BarLight and BarDark.
    EXPECT_EQ(o11->Office11HeaderMidColor(), MixColors(BarLight, BarDark, 50));
    EXPECT_EQ(o11->ButtonFrameColor(cxbsNormal), SeparatorDark);
    EXPECT_EQ(o11->ButtonFrameColor(cxbsHot), HighlightFrame);
    EXPECT_EQ(o11->HighlightColor(), HighlightFrame);
    EXPECT_EQ(o11->TabLineColor(), SeparatorDark);
    EXPECT_EQ(o11->BorderLineColor(), SeparatorDark);
}

TEST_F(PainterMetricsTest, StateColoursOfEachPainter) {
    StartWith(nullptr);
    using namespace vcl;
    struct Row {
        const P* Painter;
        // Each array is indexed by the button state, in the order default, normal, hot, pressed,
        // disabled.
        std::array<TColor, 5> Face, Text, CheckBack; // default, normal, hot, pressed, disabled
    };
    const Row rows[] = {
        {FlatLookAndFeelPainter(),
         {clBtnFace, clBtnFace, clBtnFace, clBtnFace, clBtnFace},
         {clBtnText, clBtnText, clBtnText, clBtnText, clBtnShadow},
         {clWindow, clWindow, clWindow, clBtnFace, clBtnFace}},
        {StandardLookAndFeelPainter(),
         {clBtnFace, clBtnFace, clBtnFace, clBtnFace, clBtnFace},
         {clBtnText, clBtnText, clBtnText, clBtnText, clBtnShadow},
         {clWindow, clWindow, clWindow, clBtnFace, clBtnFace}},
        {UltraFlatLookAndFeelPainter(),
         {clBtnFace, clBtnFace, HotFaceSystemColor(), PressedFaceSystemColor(), clBtnFace},
         {clBtnText, clBtnText, clBtnText, clHighlightText, clBtnShadow},
         {clWindow, clWindow, clWindow, clBtnFace, clBtnFace}},
        {Office11LookAndFeelPainter(),
         {DockLight, DockLight, HotFaceFrom, PressedFaceFrom, clBtnFace},
         {Office11TextColor, Office11TextColor, Office11TextColor, clHighlightText, Office11DisabledTextColor},
         {clWindow, clWindow, HotFaceFrom, PressedFaceFrom, clBtnFace}},
        {WinXPLookAndFeelPainter(),
         {clBtnFace, clBtnFace, clBtnFace, clBtnFace, clBtnFace},
         {clBtnText, clBtnText, clBtnText, clBtnText, clBtnShadow},
         {clWindow, clWindow, clWindow, clBtnFace, clBtnFace}},
    };
    for (const Row& row : rows)
        for (TlkButtonState s = 0; s < 5; ++s) {
            EXPECT_EQ(row.Painter->ButtonFaceColor(s), row.Face[s]) << row.Painter->ClassName() << " state " << int(s);
            EXPECT_EQ(row.Painter->ButtonTextColor(s), row.Text[s]) << row.Painter->ClassName() << " state " << int(s);
            EXPECT_EQ(row.Painter->CheckBackColor(s), row.CheckBack[s]) << row.Painter->ClassName() << " state " << int(s);
        }
    // UltraFlat draws glyphs in the normal state whatever the button state, while Standard keeps
    // the pressed state.
    const P* ultra = UltraFlatLookAndFeelPainter();
    for (TlkButtonState s = 0; s < 5; ++s)
        EXPECT_EQ(ultra->ButtonGlyphState(s), cxbsNormal);
    EXPECT_EQ(StandardLookAndFeelPainter()->ButtonGlyphState(cxbsPressed), cxbsPressed);
}

// In the classic set, the pressed text of the Office11 painter is clHighlightText. Under the
// themed Metallic scheme it must stay Office11TextColor.
TEST_F(PainterMetricsTest, Office11PressedTextKeepsTheTextColourUnderAThemedScheme) {
    auto engine = MakeEngine();
    engine->SetThemeName("luna.msstyles", "Metallic", "NormalSize");
    StartWith(engine);
    ASSERT_TRUE(IsOffice11ThemedScheme());
    EXPECT_EQ(Office11LookAndFeelPainter()->ButtonTextColor(cxbsPressed), Office11TextColor);
}

} // namespace
