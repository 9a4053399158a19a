// The WinXP painter under a recording theme engine: its answers from the theme's sizes, margins and colours,
// the Standard answers for each element the theme lacks, and the parts and states it asks to draw.
#include "LookAndFeelTestSupport.h"

#include "lookandfeel/lkLookAndFeels.h"
#include "lookandfeel/lkRadioGlyphs.h"
#include "lookandfeel/xbOffice11.h"
#include "platform/win/gdi/DrawText.h"
#include "platform/win/theme/UxTheme.h"

using namespace lookandfeel;
using lftest::PaintSheet;
using lftest::Rgb;
using vcl::TColor;

namespace {

// Every check below asks the painter afresh through this accessor instead of holding a pointer,
// because each pass of the loops starts the look and feel again with a new engine.
const TlkCustomLookAndFeelPainter* XP() { return WinXPLookAndFeelPainter(); }

// These colours are scripted into the engine and compared with what the painter answers. The
// fallback colours come from the Standard painter, not from here.
constexpr TColor ComboBorder = Rgb(0, 45, 150), ButtonFill = Rgb(236, 233, 216), ButtonText = Rgb(20, 20, 90);

// Scripts every class but the one left out (a class named by a setter would be added back).
void Script(win::RecordingThemeEngine& engine, const std::string& without = "") {
    // Each setter skips the class named in `without`, so one script serves every pass. The
    // comparison works because `std::string` compares contents with a `const char*`.
    auto size = [&](const char* cls, int part, int state, win::TSize value) {
        if (cls != without)
            engine.SetPartSize(cls, part, state, win::TS_TRUE, value);
    };
    auto margins = [&](const char* cls, int part, int state, win::TRect value) {
        if (cls != without)
            engine.SetContentMargins(cls, part, state, value);
    };
    auto color = [&](const char* cls, int part, int state, int property, TColor value) {
        if (cls != without)
            engine.SetColor(cls, part, state, property, value);
    };
    // The scripted sizes feed several answers. For example, the radio button below is drawn at
    // (4,5) with the Button size {12,11}, giving the rectangle {4,5,16,16}.
    size("TreeView", 2, 2, {10, 10});
    size("ExplorerBar", 7, 1, {20, 21});
    size("ExplorerBar", 3, 1, {18, 17});
    size("Button", 3, 5, {14, 15});
    size("Button", 2, -1, {12, 11});
    size("Window", 19, 1, {13, 12});
    margins("Button", 1, -1, {3, 4, 5, 6});
    margins("Header", 1, 1, {3, 5, 0, 0});
    margins("TrackBar", 1, 1, {6, 1, 1, 1});
    color("ComboBox", 1, 1, 3801, ComboBorder);
    color("Button", 1, -1, 204, ButtonFill);
    color("Button", 1, -1, 3803, ButtonText);
}

// Adds nothing to the shared fixture. Each test starts the look and feel itself through
// `StartWith`.
class WinXPPainterTest : public lftest::LookAndFeelFixture {};

// Each answer that reads the theme, with the element it reads, its value from the script and the Standard
// value without the element.
TEST_F(WinXPPainterTest, AnswersFromTheThemeAndWithEachElementLeftOut) {
    using P = TlkCustomLookAndFeelPainter;
    // One row per painter answer. `Ask` flattens the answer into ints, so one `EXPECT_EQ` can
    // compare a single width, a size or a rectangle alike.
    struct Row {
        const char* Name;
        const char* Element;
        std::function<std::vector<int>(const P*)> Ask;
        std::vector<int> Themed, Fallback;
    };
    // These helpers turn a size into {cx, cy} and a rect into {Left, Top, Right, Bottom}, matching
    // the order of the expected lists.
    auto size = [](win::TSize s) { return std::vector<int>{s.cx, s.cy}; };
    auto rect = [](win::TRect r) { return std::vector<int>{r.Left, r.Top, r.Right, r.Bottom}; };
    const Row rows[] = {
        {"ExpandBoxSize", "TreeView", [](const P* p) { return std::vector<int>{p->ExpandBoxSize()}; }, {10}, {12}},
        {"ExpandBoxAreaSize", "TreeView", [](const P* p) { return std::vector<int>{p->ExpandBoxAreaSize()}; }, {10},
         {9}},
        {"GroupExpandButtonSize", "ExplorerBar",
         [](const P* p) { return std::vector<int>{p->GroupExpandButtonSize()}; }, {20}, {15}},
        {"AutoHideButtonSize", "ExplorerBar", [size](const P* p) { return size(p->AutoHideButtonSize()); }, {18, 17},
         {16, 14}},
        {"CheckBoxSize", "Button", [size](const P* p) { return size(p->CheckBoxSize()); }, {14, 15}, {13, 13}},
        {"CloseButtonSize", "Window", [size](const P* p) { return size(p->CloseButtonSize()); }, {17, 16}, {16, 14}},
        {"ButtonBorderWidth", "Button",
         [](const P* p) { return std::vector<int>{p->ButtonBorderWidth(cxbsNormal), p->ButtonBorderWidth(cxbsDefault)}; },
         {3, 3}, {2, 2}},
        {"ButtonGroupMargins", "Button", [rect](const P* p) { return rect(p->ButtonGroupMargins(3, 1)); },
         {3, 4, 5, 6}, {2, 2, 2, 2}},
        {"CheckBorderWidth", "Button", [](const P* p) { return std::vector<int>{p->CheckBorderWidth()}; }, {0}, {2}},
        {"ButtonFaceColor", "Button", [](const P* p) { return std::vector<int>{int(p->ButtonFaceColor(cxbsHot))}; },
         {int(ButtonFill)}, {int(vcl::clBtnFace)}},
        {"ButtonTextColor", "Button",
         [](const P* p) { return std::vector<int>{int(p->ButtonTextColor(cxbsDisabled))}; }, {int(ButtonText)},
         {int(vcl::clBtnShadow)}},
        {"HeaderFrameWidth", "Header",
         [](const P* p) { return std::vector<int>{p->HeaderFrameWidth(), p->HeaderSectionFrameWidth(cxbsNormal)}; },
         {4, 4}, {1, 1}},
        {"HeaderSectionContentRect", "Header",
         [rect](const P* p) { return rect(p->HeaderSectionContentRect({0, 0, 50, 20}, cxbsNormal)); }, {4, 4, 46, 16},
         {1, 1, 49, 19}},
        {"ContentFrameWidth", "TrackBar", [](const P* p) { return std::vector<int>{p->ContentFrameWidth()}; }, {6},
         {1}},
        {"ContainerBorderWidth", "ListView", [](const P* p) { return std::vector<int>{p->ContainerBorderWidth()}; },
         {1}, {2}},
        {"PainterColor39", "ComboBox", [](const P* p) { return std::vector<int>{int(p->PainterColor39())}; },
         {int(ComboBorder)}, {int(Rgb(255, 0, 0))}},
        {"TabInsets", "Tab", [](const P* p) { return std::vector<int>{p->TabInsetX(), p->TabInsetY()}; }, {1, 1},
         {0, 0}},
    };
    // Collects each element once, in the order the rows first name it. ListView and Tab are here
    // only through their rows; the script sets nothing for them.
    std::vector<std::string> elements;
    for (const Row& row : rows)
        if (std::find(elements.begin(), elements.end(), row.Element) == elements.end())
            elements.push_back(row.Element);
    // The empty entry gives a pass with nothing left out, in which every row must give its Themed
    // value.
    elements.push_back(""); // nothing left out
    for (const std::string& without : elements) {
        // The class is removed in two ways: the engine is built without it, and the script skips
        // it. That way no setter adds it back.
        auto engine = MakeEngine(without.empty() ? std::vector<std::string>{} : std::vector<std::string>{without});
        Script(*engine, without);
        StartWith(engine);
        for (const Row& row : rows)
            EXPECT_EQ(row.Ask(XP()), row.Element == without ? row.Fallback : row.Themed)
                << row.Name << " without " << (without.empty() ? "nothing" : without);
        // Tears down after each pass so the next `StartWith` begins from a fresh look and feel and
        // a fresh engine.
        TearDown();
    }
}

TEST_F(WinXPPainterTest, FailedQueriesTakeTheFallbackLikeAMissingElement) {
    auto engine = MakeEngine();
    StartWith(engine); // nothing scripted: sizes and colours fail, margins are 0
    // With nothing scripted, each size and colour query fails. These answers must match the
    // Fallback column, as if the element were missing.
    EXPECT_EQ(XP()->ExpandBoxSize(), 12);
    EXPECT_EQ(XP()->GroupExpandButtonSize(), 15);
    EXPECT_EQ(XP()->CheckBoxSize(), (win::TSize{13, 13}));
    EXPECT_EQ(XP()->CloseButtonSize(), (win::TSize{16, 14}));
    EXPECT_EQ(XP()->PainterColor39(), Rgb(255, 0, 0));
    EXPECT_EQ(XP()->ButtonFaceColor(cxbsNormal), vcl::clBtnFace);
    // This differs from the missing-element fallback of 2. With nothing scripted, the margin query
    // answers 0 rather than failing.
    EXPECT_EQ(XP()->ButtonBorderWidth(cxbsNormal), 0);
    // A partially transparent button widens every margin by one.
    engine->SetPartiallyTransparent("Button", 1, 1, true);
    // With the margins at 0, the partial transparency alone gives {1,1,1,1}.
    EXPECT_EQ(XP()->ButtonGroupMargins(2, 0), (win::TRect{1, 1, 1, 1}));
}

// One recorded theme background draw, reduced to the fields compared. The defaulted `==` compares
// all four fields.
struct Drawn {
    std::string Class;
    int Part, State;
    win::TRect Rect;
    bool operator==(const Drawn&) const = default;
};

// Lets gtest print the expected and actual draws when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Drawn& d) {
    return os << d.Class << " " << d.Part << "/" << d.State << " (" << d.Rect.Left << "," << d.Rect.Top << ","
              << d.Rect.Right << "," << d.Rect.Bottom << ")";
}

// Keeps only `DrawThemeBackground` calls, in the order the engine recorded them. Text and other
// theme calls are left out.
std::vector<Drawn> Backgrounds(const win::RecordingThemeEngine& engine) {
    std::vector<Drawn> calls;
    for (const win::ThemeCall& c : engine.CallsOf("DrawThemeBackground"))
        calls.push_back({c.Class, c.Part, c.State, c.Rect});
    return calls;
}

TEST_F(WinXPPainterTest, PartsAndStatesItDraws) {
    auto engine = MakeEngine();
    Script(*engine);
    StartWith(engine);
    // An off-origin rectangle, so a painter that moves or resizes the rect shows up in the
    // expected value.
    const win::TRect r{2, 3, 30, 20};
    struct Case {
        const char* Name;
        std::function<void(TlkCanvas*)> Paint;
        std::vector<Drawn> Expected;
    };
    // Check frame and tab frame expect an empty list: under this theme they draw no theme
    // background.
    const Case cases[] = {
        {"button default", [&](TlkCanvas* c) { XP()->PaintButton(c, r, vcl::clDefault, vcl::clDefault, true, cxbsDefault, ""); },
         {{"Button", 1, 5, r}}},
        {"button face disabled", [&](TlkCanvas* c) { XP()->PaintButtonFace(c, r, cxbsDisabled); }, {{"Button", 1, 4, r}}},
        {"arrow left hot", [&](TlkCanvas* c) { XP()->PaintArrowButton(c, r, true, adLeft, cxbsHot); },
         {{"ScrollBar", 1, 10, r}}},
        {"check box checked pressed", [&](TlkCanvas* c) { XP()->PaintCheckBox(c, r, true, cxbsPressed); },
         {{"Button", 3, 7, r}}},
        {"check box unchecked default", [&](TlkCanvas* c) { XP()->PaintCheckBox(c, r, false, cxbsDefault); },
         {{"Button", 3, 1, r}}},
        {"radio button checked hot", [&](TlkCanvas* c) { XP()->PaintRadioButton(c, 4, 5, true, cxbsHot, false, false, vcl::clDefault); },
         {{"Button", 2, 6, {4, 5, 16, 16}}}},
        {"expand box expanded", [&](TlkCanvas* c) { XP()->PaintExpandBox(c, r, vcl::clDefault, true); },
         {{"TreeView", 2, 2, r}}},
        {"plus-minus collapsed", [&](TlkCanvas* c) { XP()->PaintPlusMinusBox(c, r, vcl::clDefault, vcl::clDefault, false); },
         {{"TreeView", 2, 1, r}}},
        {"group expand collapsed disabled", [&](TlkCanvas* c) { XP()->PaintGroupExpandButton(c, r, cxbsDisabled, false); },
         {{"ExplorerBar", 7, 1, r}}},
        {"group expand expanded pressed", [&](TlkCanvas* c) { XP()->PaintGroupExpandButton(c, r, cxbsPressed, true); },
         {{"ExplorerBar", 6, 3, r}}},
        {"container border", [&](TlkCanvas* c) { XP()->PaintContainerBorder(c, r); }, {{"ListView", 5, 1, r}}},
        {"close button hot", [&](TlkCanvas* c) { XP()->PaintCloseButton(c, r, cxbsHot); }, {{"Window", 19, 2, r}}},
        {"drop-down pressed", [&](TlkCanvas* c) { XP()->PaintDropDownButton(c, r, true, cxbsPressed); },
         {{"ComboBox", 1, 3, r}}},
        {"sunken text panel", [&](TlkCanvas* c) { XP()->PaintSunkenTextPanel(c, r, {}); }, {{"TrackBar", 1, 1, r}}},
        {"header section", [&](TlkCanvas* c) { XP()->PaintHeaderSection(c, r, r, cxbsHot, lkbAll, {}); },
         {{"Header", 1, 2, r}}},
        {"header disabled", [&](TlkCanvas* c) { XP()->PaintHeader(c, r, r, 0, lkbAll, cxbsDisabled, {}); },
         {{"Header", 1, 1, r}}},
        {"tab strip", [&](TlkCanvas* c) { XP()->PaintTabStrip(c, r, false, lkbAll); },
         {{"Tab", 9, 1, {2, 3, 30, 30}}}},
        {"tab selected, both sides set", [&](TlkCanvas* c) { XP()->PaintTab(c, r, r, cxbsNormal, false, lkbTop | lkbBottom, true, {}); },
         {{"Tab", 1, 1, {2, 3, 30, 21}}}},
        {"tab hot, no side set", [&](TlkCanvas* c) { XP()->PaintTab(c, r, r, cxbsHot, false, 0, false, {}); },
         {{"Tab", 1, 2, {2, 1, 30, 21}}}},
        {"vertical tab, drawn turned", [&](TlkCanvas* c) { XP()->PaintTab(c, r, r, cxbsPressed, true, 0, false, {}); },
         {{"Tab", 1, 3, {0, 0, 17, 31}}}},
        {"check frame", [&](TlkCanvas* c) { XP()->PaintCheckFrame(c, r, cxbsNormal); }, {}},
        {"tab frame", [&](TlkCanvas* c) { XP()->PaintTabFrame(c, r, false, lkbAll, 0); }, {}},
    };
    for (const Case& c : cases) {
        // Clears the recorded calls and paints on a fresh sheet, so each case sees only its own
        // draws.
        engine->ClearCalls();
        PaintSheet s(40, 40);
        c.Paint(&s.Canvas);
        EXPECT_EQ(Backgrounds(*engine), c.Expected) << c.Name;
    }
    // The container border draws only the ring: the inside is excluded.
    engine->SetFillColor("ListView", Rgb(9, 9, 9));
    // The pixel checks rely on exclusive right and bottom edges. (2,3) and (29,19) are the corner
    // pixels of r = {2,3,30,20}. One pixel further in, (3,4) and (28,18) must keep the paper
    // colour, so the ring is one pixel wide.
    PaintSheet s(40, 40);
    XP()->PaintContainerBorder(&s.Canvas, r);
    EXPECT_EQ(s.Pixel(2, 3), Rgb(9, 9, 9));
    EXPECT_EQ(s.Pixel(29, 19), Rgb(9, 9, 9));
    EXPECT_EQ(s.Pixel(3, 4), lftest::Paper);
    EXPECT_EQ(s.Pixel(28, 18), lftest::Paper);
}

TEST_F(WinXPPainterTest, TheLastNormalHeaderUnderBlueAndOliveUsesPartThree) {
    struct Case {
        const char* Color;
        int LastNormalPart;
    };
    // Only the theme's colour name changes between cases. The part for the last normal header is 3
    // under two of them and 1 under Metallic.
    for (Case c : {Case{"NormalColor", 3}, Case{"HomeStead", 3}, Case{"Metallic", 1}}) {
        auto engine = MakeEngine();
        engine->SetThemeName("luna.msstyles", c.Color, "NormalSize");
        StartWith(engine);
        const win::TRect r{0, 0, 60, 18}, text{4, 2, 56, 16};
        TlkPaintText caption;
        caption.Text = "Name";
        struct Paint {
            bool Last;
            TlkButtonState State;
            int Part, ThemeState;
            win::TRect TextRect;
        };
        // Only a normal last header takes the special part. The non-last header, and the hot or
        // pressed last header, use part 1. Pressed also moves the text rect by (1,1).
        for (Paint p : {Paint{true, cxbsNormal, c.LastNormalPart, 1, text}, Paint{false, cxbsNormal, 1, 1, text},
                        Paint{true, cxbsHot, 1, 2, text}, Paint{true, cxbsPressed, 1, 3, win::Offset(text, 1, 1)}}) {
            engine->ClearCalls();
            PaintSheet s(60, 18);
            XP()->PaintHeader(&s.Canvas, r, text, 0, lkbAll, p.State, caption, p.Last);
            EXPECT_EQ(Backgrounds(*engine), (std::vector<Drawn>{{"Header", p.Part, p.ThemeState, r}}))
                << c.Color << " last " << p.Last << " state " << int(p.State);
            const auto texts = engine->CallsOf("DrawThemeText");
            // `ASSERT` ends the test before `texts[0]` is read when no text call, or more than
            // one, was made.
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0].Part, p.Part);
            EXPECT_EQ(texts[0].State, p.ThemeState);
            EXPECT_EQ(texts[0].Text, "Name");
            EXPECT_EQ(texts[0].Rect, p.TextRect);
            // The caption is drawn through the theme with exactly these flags.
            EXPECT_EQ(texts[0].Flags, win::DT_NOPREFIX | win::DT_EDITCONTROL | win::DT_VCENTER | win::DT_SINGLELINE);
        }
        // A header row's last header is the one without a right neighbour.
        engine->ClearCalls();
        PaintSheet s(60, 18);
        XP()->PaintHeaderWithArrows(&s.Canvas, r, text, nLeft, 0, caption);
        // Only the first background is checked, since the arrows may add further draws.
        EXPECT_EQ(Backgrounds(*engine)[0].Part, c.LastNormalPart) << c.Color;
        TearDown();
    }
}

TEST_F(WinXPPainterTest, AThemeWithoutTreeViewDrawsTheStandardExpandBoxButKeepsThemedButtons) {
    // The engine lacks TreeView only, so the expand box must fall back while other classes stay
    // themed.
    auto engine = MakeEngine({"TreeView"});
    StartWith(engine);
    const win::TRect box{2, 2, 14, 14};
    PaintSheet xp(16, 16), standard(16, 16);
    XP()->PaintExpandBox(&xp.Canvas, box, vcl::clDefault, false);
    StandardLookAndFeelPainter()->PaintExpandBox(&standard.Canvas, box, vcl::clDefault, false);
    // Both left the box out of the clipping region; the pixels are read without it.
    win::SelectClipRgn(xp.Canvas.GetHandle(), nullptr);
    win::SelectClipRgn(standard.Canvas.GetHandle(), nullptr);
    // Compares all 256 pixels of both sheets, so the fallback must match the Standard drawing
    // exactly, not just roughly.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(xp.Pixel(x, y), standard.Pixel(x, y)) << x << "," << y;
    EXPECT_EQ(xp.Pixel(8, 8), Rgb(0, 0, 0)); // the plus sign's centre
    // The fallback draws no theme background at all.
    EXPECT_TRUE(Backgrounds(*engine).empty());
    XP()->PaintButton(&xp.Canvas, box, vcl::clDefault, vcl::clDefault, true, cxbsHot, "");
    XP()->PaintArrowButton(&xp.Canvas, box, true, adDown, cxbsNormal);
    // Buttons and arrows still go through the theme, in call order, although TreeView is missing.
    EXPECT_EQ(Backgrounds(*engine), (std::vector<Drawn>{{"Button", 1, 2, box}, {"ScrollBar", 1, 5, box}}));
}

// Sums the live GDI object count over every kind, from 0 up to `gkCount`.
int LiveGdiObjects() {
    int n = 0;
    for (int kind = 0; kind < int(win::GdiKind::gkCount); ++kind)
        n += win::GdiObjectCount(win::GdiKind(kind));
    return n;
}

TEST_F(WinXPPainterTest, StartUpShutDownAndHitTestsLeaveNoGdiObjects) {
    auto engine = MakeEngine();
    engine->SetRegion("ExplorerBar", 7, 1, {{2, 2, 10, 10}});
    // The engine is set directly instead of through `StartWith`. That way `before` is counted
    // before the look and feel starts, and the final count must return to it.
    win::SetThemeEngine(engine);
    const int before = LiveGdiObjects();
    lookandfeel::InitializeLookAndFeel();
    // Creates the shared radio glyphs before shutdown, so their objects must also be released by
    // `FinalizeLookAndFeel`.
    SharedRadioGlyphs();
    const win::TRect button{10, 10, 30, 30};
    // The region {2,2,10,10} is placed at the button's corner (10,10). (12,12) sits at offset
    // (2,2), inside it. (10,10) sits at offset (0,0) and (25,25) at offset (15,15), both outside
    // it.
    EXPECT_TRUE(XP()->IsPointInGroupExpandButton(button, {12, 12}));
    EXPECT_FALSE(XP()->IsPointInGroupExpandButton(button, {10, 10}));
    EXPECT_FALSE(XP()->IsPointInGroupExpandButton(button, {25, 25}));
    // Counted after start-up and the first hit tests, so objects kept for the whole run are not
    // taken for a leak. The loop then shows no object stays behind per call.
    const int started = LiveGdiObjects();
    for (int i = 0; i < 1000; ++i)
        XP()->IsPointInGroupExpandButton(button, {10 + i % 20, 10 + i % 13});
    EXPECT_EQ(LiveGdiObjects(), started);
    lookandfeel::FinalizeLookAndFeel();
    // Lets any posted messages run before the final count.
    lftest::DrainMessages();
    EXPECT_EQ(LiveGdiObjects(), before);
}

} // namespace
