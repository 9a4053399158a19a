// The owner-drawn scroll bar: its layout and range rules, the parts and states it hands the painter, and
// what it reports under scripted mouse input; drawing checked against the painters' colours on the screen.
#include "LookAndFeelTestSupport.h"

#include "lookandfeel/lkControls.h"
#include "lookandfeel/lkLookAndFeels.h"
#include "lookandfeel/lkScrollBar.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/FormText.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/Forms.h"
#include "platform/win/user/Input.h"
#include "platform/win/user/Metrics.h"

#include <climits>

using namespace lookandfeel;
using win::MouseAction;
using win::TRect;

namespace {

struct PartCall {
    TlkButtonState State;
    TlkScrollBarPart Part;
    TRect Rect;
    bool operator==(const PartCall&) const = default;
};

// Lets gtest print PartCall values when a vector comparison fails.
std::ostream& operator<<(std::ostream& os, const PartCall& c) {
    return os << "{state " << int(c.State) << ", part " << int(c.Part) << ", " << c.Rect.Left << "," << c.Rect.Top
              << "," << c.Rect.Right << "," << c.Rect.Bottom << "}";
}

// Records the parts it is asked to paint; shows hot states when told to.
class TRecordingPainter : public TlkCustomLookAndFeelPainter {
public:
    const char* ClassName() const override { return "TRecordingPainter"; }
    // The bar consults this to decide whether hovering repaints; the hover test flips it.
    bool ShowsHotState() const override { return Hot; }
    void PaintScrollBarPart(TlkCanvas*, bool horizontal, TlkButtonState state, TlkScrollBarPart part,
                            const TRect& rect) const override {
        // Both members are mutable because painting is a const method.
        Horizontal = horizontal;
        Calls.push_back({state, part, rect});
    }
    // How many times the whole bar was painted (each paint draws the first arrow once).
    int Paints() const {
        return int(std::count_if(Calls.begin(), Calls.end(), [](const PartCall& c) { return c.Part == sbpLineUp; }));
    }
    bool Hot = false;
    mutable bool Horizontal = false;
    mutable std::vector<PartCall> Calls;
};

// The bar the tests probe: its protected scroll entry.
class TProbeScrollBar : public TlkScrollBar {
public:
    using TlkScrollBar::Scroll;
    using TlkScrollBar::TlkScrollBar;
};

class ScrollBarTest : public lftest::FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        // The bar is set to lfUltraFlat, and the recorder is registered for that kind in place of
        // the real painter, so all its painting is recorded. TearDown restores the saved
        // registration.
        FReplaced = GetLookAndFeelPainter(lpkUltraFlat);
        RegisterLookAndFeelPainter(lpkUltraFlat, &FPainter);
        Bar = new TProbeScrollBar(FForm);
        Bar->SetParent(FForm);
        Bar->SetLeft(20);
        Bar->SetTop(40);
        Bar->GetLookAndFeel()->SetKind(lfUltraFlat);
        // The position is logged before ScrollHook runs, so the log shows what the bar offered,
        // and any change the hook makes shows up in the following "change" entry.
        Bar->OnScroll = [this](vcl::TObject*, vcl::TScrollCode code, int32_t& position) {
            Log.push_back("scroll " + std::to_string(int(code)) + " " + std::to_string(position));
            if (ScrollHook)
                ScrollHook(code, position);
        };
        Bar->OnChange = [this](vcl::TObject*) { Log.push_back("change " + std::to_string(Bar->GetPosition())); };
    }
    void TearDown() override {
        RegisterLookAndFeelPainter(lpkUltraFlat, FReplaced);
        FormFixture::TearDown();
    }
    void Show() {
        // The first paint and any events from showing the form are discarded, so each test sees
        // only what its own actions cause.
        FormFixture::Show();
        FPainter.Calls.clear();
        Log.clear();
    }
    void Wait(uint64_t ms) {
        // The fake clock moves in 10 ms steps, with messages pumped after each step, so timers
        // fire at 10 ms granularity. A non-multiple of 10 rounds up.
        for (uint64_t t = 0; t < ms; t += 10) {
            FClock.Advance(10);
            Pump();
        }
    }
    void Mouse(MouseAction action, win::TPoint client) {
        // Client points of the bar are turned into screen points, so input goes through the
        // system's hit testing as a real mouse would.
        FScreen.InjectMouse(action, Bar->ClientToScreen(client));
        Pump();
    }
    std::vector<std::string> TakeLog() { return std::exchange(Log, {}); }
    vcl::TColor ScreenPixel(int x, int y) { return FormFixture::ScreenPixel(Bar, x, y); }

    TRecordingPainter FPainter;
    TlkLookAndFeelPainterClass FReplaced = nullptr;
    TProbeScrollBar* Bar = nullptr;
    std::vector<std::string> Log;
    std::function<void(vcl::TScrollCode, int32_t&)> ScrollHook;
};

// The system's horizontal arrow width, used by the tests both as the arrow length and as the bar's
// height.
const int Arrow = win::GetSystemMetrics(win::SM_CYHSCROLL);

TEST_F(ScrollBarTest, ANewBarIsHorizontalWithTheSystemThumbAtTheLeftEnd) {
    EXPECT_EQ(Bar->GetKind(), vcl::sbHorizontal);
    EXPECT_EQ(Bar->GetWidth(), 121);
    EXPECT_EQ(Bar->GetHeight(), Arrow);
    EXPECT_EQ(Bar->GetMin(), 0);
    EXPECT_EQ(Bar->GetMax(), 100);
    EXPECT_EQ(Bar->GetPosition(), 0);
    EXPECT_EQ(Bar->GetSmallChange(), 1);
    EXPECT_EQ(Bar->GetLargeChange(), 1);
    EXPECT_EQ(Bar->GetThumbSize(), 8);
    EXPECT_EQ(Bar->GetControlStyle(), (vcl::TControlStyle{vcl::csCaptureMouse, vcl::csFramed, vcl::csOpaque}));
    const int thumb = win::GetSystemMetrics(win::SM_CXHTHUMB);
    Show();
    Bar->Repaint();
    EXPECT_TRUE(FPainter.Horizontal);
    // The thumb is painted first, then both arrows, then the tracks. With the thumb at the left
    // end the track before it is empty, so no sbpPageUp call appears.
    EXPECT_EQ(FPainter.Calls, (std::vector<PartCall>{
                                  {cxbsNormal, sbpThumbnail, {Arrow, 0, Arrow + thumb, Arrow}},
                                  {cxbsNormal, sbpLineUp, {0, 0, Arrow, Arrow}},
                                  {cxbsNormal, sbpLineDown, {121 - Arrow, 0, 121, Arrow}},
                                  {cxbsNormal, sbpPageDown, {Arrow + thumb, 0, 121 - Arrow, Arrow}},
                              }));
}

TEST_F(ScrollBarTest, TheThumbFromRangePageAndTrack) {
    // Arrows of 16 pixels: a bar 232 wide has a 200-pixel track.
    ASSERT_EQ(Arrow, 16);
    struct Case {
        int Width, Min, Max, Page, Position;
        TRect Thumb;
    };
    const Case cases[] = {
        {232, 0, 99, 10, 0, {16, 0, 36, 16}},     // MulDiv(10, 200, 100) = 20
        {232, 0, 99, 10, 90, {196, 0, 216, 16}},  // at the end of the range
        {232, 0, 99, 10, 45, {106, 0, 126, 16}},  // 180 * 45 / 90
        {232, 0, 999, 1, 0, {16, 0, 24, 16}},     // lengthened to ThumbSize
        {232, 5, 5, 1, 5, {}},                    // a page and no range: no thumb
        {38, 0, 99, 10, 0, {}},                   // a 6-pixel track is shorter than ThumbSize
        {40, 0, 99, 10, 0, {16, 0, 24, 16}},      // an 8-pixel track holds it
        {232, 5, 5, 0, 5, {16, 0, 32, 16}},       // no page and no range: the system thumb at the start
        {232, 1, 100, 100, 1, {16, 0, 216, 16}},  // the page is the whole range: the track
        {232, 1, 100, 100, 60, {16, 0, 216, 16}},
    };
    // The width is set before the parameters, and each case replaces the previous one on the same
    // bar.
    for (const Case& c : cases) {
        Bar->SetBounds(0, 0, c.Width, 16);
        Bar->SetScrollParams(c.Min, c.Max, c.Position, c.Page, true);
        EXPECT_EQ(Bar->GetThumbRect(), c.Thumb) << c.Width << " " << c.Max << " " << c.Page << " " << c.Position;
        // With no thumb, neither track has any area left.
        if (c.Thumb.IsEmpty()) {
            EXPECT_TRUE(Bar->GetTrackBeforeRect().IsEmpty());
            EXPECT_TRUE(Bar->GetTrackAfterRect().IsEmpty());
        } else {
            EXPECT_EQ(Bar->GetTrackBeforeRect(), (TRect{16, 0, c.Thumb.Left, 16}));
            EXPECT_EQ(Bar->GetTrackAfterRect(), (TRect{c.Thumb.Right, 0, c.Width - 16, 16}));
        }
    }
    // A short bar shrinks both arrows equally.
    Bar->SetBounds(0, 0, 20, 16);
    // 20 pixels is less than two 16-pixel arrows, so each gets half.
    EXPECT_EQ(Bar->GetFirstArrowRect(), (TRect{0, 0, 10, 16}));
    EXPECT_EQ(Bar->GetSecondArrowRect(), (TRect{10, 0, 20, 16}));
}

TEST_F(ScrollBarTest, RangeRulesAndEnabling) {
    Bar->SetScrollParams(10, 50, 20, 5, true);
    for (auto set : std::vector<std::function<void()>>{[&] { Bar->SetMax(5); }, [&] { Bar->SetPageSize(60); },
                                                       [&] { Bar->SetScrollParams(0, 3, 0, 4, true); }}) {
        try {
            set();
            ADD_FAILURE() << "no exception";
        } catch (const vcl::EInvalidOperation& e) {
            EXPECT_STREQ(e.what(), "Scrollbar property out of range");
        }
        // A rejected setting changes none of the four values, including a SetScrollParams that
        // would have set all of them at once.
        EXPECT_EQ(std::vector<int>({Bar->GetMin(), Bar->GetMax(), Bar->GetPosition(), Bar->GetPageSize()}),
                  std::vector<int>({10, 50, 20, 5}));
    }
    Bar->SetMax(100);
    // Out-of-range positions are clamped to Max and Min rather than rejected.
    Bar->SetPosition(500);
    EXPECT_EQ(Bar->GetPosition(), 100);
    Bar->SetPosition(-7);
    EXPECT_EQ(Bar->GetPosition(), 10);

    Show();
    Bar->SetEnabled(false);
    EXPECT_TRUE(Bar->GetThumbRect().IsEmpty());
    FPainter.Calls.clear();
    Bar->Repaint();
    // A disabled bar: the whole bar as a normal track, the arrows disabled.
    EXPECT_EQ(FPainter.Calls, (std::vector<PartCall>{
                                  {cxbsNormal, sbpPageUp, {0, 0, 121, Arrow}},
                                  {cxbsDisabled, sbpLineUp, {0, 0, Arrow, Arrow}},
                                  {cxbsDisabled, sbpLineDown, {121 - Arrow, 0, 121, Arrow}},
                              }));
    Bar->SetPosition(10); // unchanged: stays disabled
    EXPECT_FALSE(Bar->GetEnabled());
    // A position that actually changes re-enables the bar and fires OnChange, but not OnScroll, so
    // the log holds only "change 30".
    Bar->SetPosition(30);
    EXPECT_TRUE(Bar->GetEnabled());
    EXPECT_FALSE(Bar->GetThumbRect().IsEmpty());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"change 30"}));
}

TEST_F(ScrollBarTest, KindSwapsTheDimensionsAndLaysOutDownwards) {
    Bar->SetBounds(0, 0, 150, 16);
    // Switching the kind swaps width and height, so a 150-by-16 bar becomes 16 by 150.
    Bar->SetKind(vcl::sbVertical);
    EXPECT_EQ(Bar->GetWidth(), 16);
    EXPECT_EQ(Bar->GetHeight(), 150);
    const int arrow = win::GetSystemMetrics(win::SM_CXVSCROLL);
    EXPECT_EQ(Bar->GetFirstArrowRect(), (TRect{0, 0, 16, arrow}));
    EXPECT_EQ(Bar->GetSecondArrowRect(), (TRect{0, 150 - arrow, 16, 150}));
    const int thumb = win::GetSystemMetrics(win::SM_CYVTHUMB);
    EXPECT_EQ(Bar->GetThumbRect(), (TRect{0, arrow, 16, arrow + thumb}));
    EXPECT_EQ(Bar->HitTestPart(8, 149), sbpLineDown);
    EXPECT_EQ(Bar->HitTestPart(8, 100), sbpPageDown);
    // x = 16 lies just past the 16-pixel width, so it hits no part (0).
    EXPECT_EQ(Bar->HitTestPart(16, 100), 0);
}

TEST_F(ScrollBarTest, TheWinXPThumbSizeComesFromTheDrawnGripper) {
    auto engine = MakeEngine();
    win::SetThemeEngine(engine);
    Restart();
    // Restart is followed by registering the recorder for lpkUltraFlat again.
    RegisterLookAndFeelPainter(lpkUltraFlat, &FPainter);
    struct Case {
        vcl::TScrollBarKind Kind;
        std::optional<win::TSize> Min, True;
        int Expected;
    };
    const Case cases[] = {
        {vcl::sbHorizontal, win::TSize{9, 5}, win::TSize{8, 8}, 12},  // max(9, 8 + 4)
        {vcl::sbHorizontal, win::TSize{15, 5}, win::TSize{8, 8}, 15}, // max(15, 12)
        {vcl::sbHorizontal, win::TSize{11, 5}, std::nullopt, 11},     // the true size fails: the minimum
        {vcl::sbHorizontal, win::TSize{3, 5}, std::nullopt, 8},       // at least 8
        {vcl::sbHorizontal, std::nullopt, win::TSize{20, 20}, 8},     // the minimum fails: 8
        {vcl::sbVertical, win::TSize{5, 10}, win::TSize{8, 9}, 13},   // along y
    };
    for (const Case& c : cases) {
        // A fresh engine for each case, so sizes from an earlier case cannot leak in.
        auto e = MakeEngine();
        // The bar's kind draws gripper 8 (horizontal) or 9 (vertical); the other one answers nonsense.
        const int drawn = c.Kind == vcl::sbHorizontal ? 8 : 9, other = 17 - drawn;
        if (c.Min)
            e->SetPartSize("ScrollBar", drawn, 1, 0, *c.Min);
        if (c.True)
            e->SetPartSize("ScrollBar", drawn, 1, 1, *c.True);
        e->SetPartSize("ScrollBar", other, 1, 0, {40, 40});
        e->SetPartSize("ScrollBar", other, 1, 1, {40, 40});
        win::SetThemeEngine(e);
        Restart();
        TlkScrollBar bar(nullptr);
        bar.SetKind(c.Kind);
        bar.GetLookAndFeel()->SetNativeStyle(true);
        // Native style makes the bar use the WinXP painter, which is where the gripper size
        // applies.
        EXPECT_EQ(bar.Painter(), WinXPLookAndFeelPainter());
        EXPECT_EQ(bar.GetThumbSize(), c.Expected) << c.Expected;
        bar.GetLookAndFeel()->SetNativeStyle(false);
        // Without native style the thumb size goes back to 8, whatever the engine reports.
        EXPECT_EQ(bar.GetThumbSize(), 8);
    }
}

TEST_F(ScrollBarTest, TheWholeThirtyTwoBitRangeScrollsWithoutOverflow) {
    Bar->SetBounds(0, 0, 232, 16);
    // Page 0 gives the 16-pixel system thumb, leaving 200 − 16 = 184 pixels of travel. Position 0
    // sits 2^31 above INT_MIN, about half of the 2^32 − 1 span, hence 92.
    Bar->SetScrollParams(INT_MIN, INT_MAX, 0, 0, true);
    EXPECT_EQ(Bar->GetThumbRect().Left, 16 + 92); // 184 pixels of travel, half-way
    Bar->SetScrollParams(INT_MIN, INT_MAX, INT_MAX, INT_MAX, true);
    // A page of INT_MAX is about half of the 2^32 values, so the thumb takes 100 of the 200 pixels
    // and sits at the far end: 216 − 100 = 116.
    EXPECT_EQ(Bar->GetThumbRect(), (TRect{116, 0, 216, 16})); // half the range is a page
    Bar->SetLargeChange(32767);
    // Paging past either end stays clamped at INT_MAX or INT_MIN instead of wrapping.
    Bar->Scroll(vcl::scPageDown);
    EXPECT_EQ(Bar->GetPosition(), INT_MAX);
    Bar->SetPosition(INT_MIN);
    Bar->Scroll(vcl::scPageUp);
    EXPECT_EQ(Bar->GetPosition(), INT_MIN);
    // With page 0 the thumb has travel again. Dragging it 100 pixels from INT_MIN must give a
    // larger position, which an overflow in the pixel-to-value step would not.
    Bar->SetPageSize(0);
    Show();
    Mouse(MouseAction::Move, {20, 8});
    Mouse(MouseAction::LeftDown, {20, 8});
    Mouse(MouseAction::Move, {120, 8});
    Mouse(MouseAction::LeftUp, {120, 8});
    EXPECT_GT(Bar->GetPosition(), INT_MIN);
}

TEST_F(ScrollBarTest, ArrowsAndTracksScrollAtThePressThenRepeatWhileHeldOverThePart) {
    Bar->SetBounds(20, 40, 232, 16);
    Bar->SetScrollParams(0, 1000, 500, 0, true);
    Bar->SetLargeChange(100);
    Show();
    Mouse(MouseAction::Move, {5, 8});
    Mouse(MouseAction::LeftDown, {5, 8});
    // The press scrolls once at once. Code 0 is the first arrow's line up, from 500 to 499,
    // followed by the change.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"scroll 0 499", "change 499"}));
    Wait(390);
    EXPECT_TRUE(TakeLog().empty());
    Wait(10); // 400 ms after the press
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"scroll 0 498", "change 498"}));
    Wait(120); // then every 60 ms
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"scroll 0 497", "change 497", "scroll 0 496", "change 496"}));
    // Off the part it pauses; back on it, it goes on.
    Mouse(MouseAction::Move, {5, 30});
    // While the pointer is off the pressed part the timer keeps running but scrolls nothing; the
    // press stays held.
    Wait(300);
    EXPECT_TRUE(TakeLog().empty());
    Mouse(MouseAction::Move, {5, 8});
    Wait(60);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"scroll 0 495", "change 495"}));
    Mouse(MouseAction::LeftUp, {5, 8});
    // The release reports only end scroll (8) at the current position, with no change.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"scroll 8 495"}));
    Wait(200);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_FALSE(Bar->GetRepeatTimer()->GetEnabled());

    // x = 228 lies in the second arrow (216 to 232), so a click there is line down (1): 495 to
    // 496.
    Mouse(MouseAction::LeftDown, {228, 8});
    Mouse(MouseAction::LeftUp, {228, 8});
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"scroll 1 496", "change 496", "scroll 8 496"}));
    const TRect before = Bar->GetTrackBeforeRect(), after = Bar->GetTrackAfterRect();
    Mouse(MouseAction::LeftDown, {before.Left + 2, 8});
    Mouse(MouseAction::LeftUp, {before.Left + 2, 8});
    Mouse(MouseAction::LeftDown, {after.Right - 2, 8});
    Mouse(MouseAction::LeftUp, {after.Right - 2, 8});
    // Track clicks move by LargeChange 100: the track before the thumb pages up (2) to 396, and
    // the track after it pages down (3) back to 496. Each click ends with an end scroll (8).
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"scroll 2 396", "change 396", "scroll 8 396", "scroll 3 496",
                                                   "change 496", "scroll 8 496"}));
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksInsideTheZoneAndReturnsOutsideIt) {
    Bar->SetBounds(20, 40, 232, 16);
    // 100 values from 0 to 99 with a page of 10 give a thumb of MulDiv(10, 200, 100) = 20 pixels.
    // That leaves 200 − 20 = 180 pixels of travel over positions 0 to 90.
    Bar->SetScrollParams(0, 99, 0, 10, true); // 20-pixel thumb, 180 pixels of travel
    Show();
    Mouse(MouseAction::Move, {20, 8});
    Mouse(MouseAction::LeftDown, {20, 8});
    // Pressing the thumb reports tracking (5) at the current position before anything moves.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"scroll 5 0"}));
    EXPECT_EQ(Bar->GetPressedPart(), sbpThumbnail);
    Mouse(MouseAction::Move, {38, 8}); // 18 pixels: 90 * 18 / 180
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"scroll 5 9"}));
    // The thumb follows the pointer pixel for pixel: 16 + 18 = 34.
    EXPECT_EQ(Bar->GetThumbRect(), (TRect{34, 0, 54, 16}));
    EXPECT_EQ(Bar->GetPosition(), 9);
    Mouse(MouseAction::Move, {38, 16 + 135}); // still in the zone below the bar
    EXPECT_TRUE(TakeLog().empty());
    Mouse(MouseAction::Move, {38, 16 + 136}); // out: the press position comes back
    // Leaving the zone restores the press position, which fires OnChange before the track report.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"change 0", "scroll 5 0"}));
    EXPECT_EQ(Bar->GetThumbRect(), (TRect{16, 0, 36, 16}));
    Mouse(MouseAction::Move, {250, 8}); // back in the zone (34 pixels beside the bar), past the end
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"scroll 5 90"}));
    EXPECT_EQ(Bar->GetThumbRect(), (TRect{196, 0, 216, 16}));
    Mouse(MouseAction::Move, {266, 8}); // out of the zone again
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"change 0", "scroll 5 0"}));
    Mouse(MouseAction::Move, {265, 8});
    Mouse(MouseAction::LeftUp, {265, 8});
    // The release point is back in the zone, so tracking to 90 comes first, then the final
    // position (4) and end scroll (8).
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"scroll 5 90", "scroll 4 90", "scroll 8 90"}));
    EXPECT_EQ(Bar->GetPosition(), 90);
    EXPECT_EQ(Bar->GetPressedPart(), 0);

    // Without limits the thumb follows anywhere.
    Bar->SetUnlimitedTracking(true);
    Bar->SetPosition(0);
    TakeLog();
    Mouse(MouseAction::LeftDown, {20, 8});
    Mouse(MouseAction::Move, {56, 500});
    Mouse(MouseAction::LeftUp, {56, 500});
    // 36 pixels of drag give 90 × 36 / 180 = 18, even with the pointer at y = 500, far outside any
    // zone.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"scroll 5 0", "scroll 5 18", "scroll 4 18", "scroll 8 18"}));
}

TEST_F(ScrollBarTest, OnScrollMayMoveThePositionWithinTheRange) {
    Bar->SetBounds(20, 40, 232, 16);
    Show();
    ScrollHook = [](vcl::TScrollCode code, int32_t& position) {
        if (code == vcl::scLineDown)
            position = 1000;
        if (code == vcl::scEndScroll)
            position = 40;
    };
    Mouse(MouseAction::LeftDown, {228, 8});
    Mouse(MouseAction::LeftUp, {228, 8});
    // The log shows 1 because it is written before the hook runs. The hook's 1000 is clamped to
    // the default Max of 100, hence "change 100". The hook's 40 at end scroll is applied after
    // that report, hence "change 40".
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"scroll 1 1", "change 100", "scroll 8 100", "change 40"}));
    EXPECT_EQ(Bar->GetPosition(), 40);
}

TEST_F(ScrollBarTest, AThumbThatFillsItsTrackOrStandsWhereItWasPressedKeepsThePosition) {
    Bar->SetBounds(20, 40, 232, 16);
    Show();
    // More values than pixels: 1000 values over 70 pixels of travel (a 130-pixel page thumb).
    Bar->SetScrollParams(0, 1000, 505, 0, true);
    // With page 0 the thumb is the system thumb, and the arrows take 32 pixels, leaving exactly 70
    // pixels of travel.
    Bar->SetBounds(20, 40, 32 + 70 + win::GetSystemMetrics(win::SM_CXHTHUMB), 16);
    const TRect thumb = Bar->GetThumbRect();
    const win::TPoint press{thumb.Left + 3, 8};
    TakeLog();
    Mouse(MouseAction::Move, press);
    Mouse(MouseAction::LeftDown, press);
    Mouse(MouseAction::LeftUp, press);
    // A press and release that does not move the thumb keeps 505, instead of recomputing a value
    // from a pixel that only holds about 14 values.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"scroll 5 505", "scroll 4 505", "scroll 8 505"}));
    Mouse(MouseAction::LeftDown, press);
    Mouse(MouseAction::Move, {press.X + 10, 8});
    Mouse(MouseAction::Move, press);
    // Returning to the press point gives back the exact press position, not the nearest value a
    // pixel holds.
    EXPECT_EQ(Bar->GetPosition(), 505);
    Mouse(MouseAction::Move, {press.X + 10, 8});
    Mouse(MouseAction::Move, {press.X + 10, 300}); // snapped back
    Mouse(MouseAction::LeftUp, {press.X + 10, 300});
    EXPECT_EQ(Bar->GetPosition(), 505);
    TakeLog();

    // A page of the whole range: the thumb fills the track; a click on it moves nothing.
    Bar->SetBounds(20, 40, 232, 16);
    Bar->SetScrollParams(1, 100, 30, 100, true);
    // The page of 100 covers all of 1 to 100, so the thumb spans the whole 200-pixel track and has
    // no travel. Dragging it 50 pixels therefore reports position 30 throughout.
    EXPECT_EQ(Bar->GetThumbRect(), (TRect{16, 0, 216, 16}));
    TakeLog();
    Mouse(MouseAction::LeftDown, {100, 8});
    Mouse(MouseAction::Move, {150, 8});
    Mouse(MouseAction::LeftUp, {150, 8});
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"scroll 5 30", "scroll 4 30", "scroll 8 30"}));
    EXPECT_EQ(Bar->GetPosition(), 30);
}

TEST_F(ScrollBarTest, HoverRepaintsOnlyWithPaintersThatShowHotStates) {
    Bar->SetBounds(20, 40, 232, 16);
    Bar->SetScrollParams(0, 99, 0, 10, true);
    Show();
    for (bool hot : {false, true}) {
        FPainter.Hot = hot;
        // Starting off the bar makes the move onto the first arrow an entry.
        Mouse(MouseAction::Move, {100, 100}); // off the bar
        FPainter.Calls.clear();
        Mouse(MouseAction::Move, {5, 8});     // first arrow
        Mouse(MouseAction::Move, {6, 8});     // the same part
        Mouse(MouseAction::Move, {25, 8});    // thumb
        Mouse(MouseAction::Move, {100, 8});   // track after
        EXPECT_EQ(FPainter.Paints(), hot ? 4 : 0) << hot; // entering, then three part changes
        if (hot) {
            // The last hot part is the track after a thumb from 16 to 36, ending before the second
            // arrow at 216.
            EXPECT_EQ(FPainter.Calls.back(), (PartCall{cxbsHot, sbpPageDown, {36, 0, 216, 16}}));
        }
    }
    // Pressed: only the pressed part under the pointer is drawn pressed.
    Mouse(MouseAction::LeftDown, {228, 8});
    FPainter.Calls.clear();
    Bar->Repaint();
    // The third call is the second arrow, because painting goes thumb, first arrow, second arrow.
    // Only it is drawn pressed.
    EXPECT_EQ(FPainter.Calls[2], (PartCall{cxbsPressed, sbpLineDown, {216, 0, 232, 16}}));
    // The press has already scrolled one line to position 1: 16 + 180 × 1 / 90 = 18.
    EXPECT_EQ(FPainter.Calls[0], (PartCall{cxbsNormal, sbpThumbnail, {18, 0, 38, 16}})); // at 1 now
    Mouse(MouseAction::LeftUp, {228, 8});
}

// The painters' own colours on the screen: the Standard track's checker of button highlight and face
// anchored at the bar's origin, UltraFlat's arrow framed in the highlight colour while hot.
TEST_F(ScrollBarTest, TheScreenShowsThePaintersColours) {
    // The real UltraFlat painter is put back, so the screen shows the painters' actual colours and
    // not the recorder's nothing.
    RegisterLookAndFeelPainter(lpkUltraFlat, FReplaced);
    Bar->SetBounds(20, 40, 232, 16);
    Bar->SetScrollParams(0, 99, 0, 10, true);
    Bar->GetLookAndFeel()->SetKind(lfStandard);
    Show();
    for (int y = 2; y < 15; y += 3)
        for (int x = 60; x < 200; x += 7)
            EXPECT_EQ(ScreenPixel(x, y), (x % 2 != y % 2) ? lftest::White : lftest::Face) << x << "," << y;
    Bar->GetLookAndFeel()->SetKind(lfUltraFlat);
    // Hovering over the first arrow draws its highlight frame along the top row and left column of
    // the 16-pixel arrow.
    Mouse(MouseAction::Move, {5, 8});
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(ScreenPixel(i, 0), lftest::Highlight) << i;
        EXPECT_EQ(ScreenPixel(0, i), lftest::Highlight) << i;
    }
    Mouse(MouseAction::Move, {100, 100});
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ScreenPixel(i, 0), lftest::Black) << i; // the normal frame is in the button text colour
}

} // namespace

namespace {

// A root that writes the components it owns.
class TControlsLayoutRoot : public vcl::TComponent {
public:
    using vcl::TComponent::TComponent;
    void GetChildren(const vcl::TGetChildProc& proc, vcl::TComponent*) override {
        // Hands every owned component to the writer, so Bar and Timer are written as nested
        // objects of the root.
        for (int32_t i = 0; i < GetComponentCount(); ++i)
            proc(GetComponent(i));
    }
};

TEST_F(ScrollBarTest, ALayoutWithABarAndATimerReadsAndWritesBackTheSameText) {
    // The reader creates objects by class name, so the root's class must be registered. Its
    // property table is linked to TComponent's for its properties.
    vcl::RegisterClass<TControlsLayoutRoot>("TControlsLayoutRoot");
    vcl::LinkPropertyTable(typeid(TControlsLayoutRoot), typeid(vcl::TComponent));
    const std::string text = "object Root: TControlsLayoutRoot\n"
                             "  object Bar: TlkScrollBar\n"
                             "    Left = 8\n"
                             "    Top = 16\n"
                             "    Width = 16\n"
                             "    Height = 180\n"
                             "    Kind = sbVertical\n"
                             "    LookAndFeel.Kind = lfFlat\n"
                             "    Max = 500\n"
                             "    Min = -20\n"
                             "    PageSize = 50\n"
                             "    Position = 40\n"
                             "    SmallChange = 5\n"
                             "    LargeChange = 50\n"
                             "    UnlimitedTracking = True\n"
                             "  end\n"
                             "  object Timer: TlkTimer\n"
                             "    Enabled = False\n"
                             "    Interval = 60\n"
                             "  end\n"
                             "end\n";
    TControlsLayoutRoot root(nullptr);
    // The text is turned into the binary form the reader consumes, then read into the root, which
    // creates and owns both children.
    const std::string binary = vcl::ObjectTextToBinary(text);
    vcl::TReadOnlyMemoryStream in(binary.data(), int64_t(binary.size()));
    vcl::TReader reader(&in);
    reader.ReadRootComponent(&root);
    auto* bar = dynamic_cast<TlkScrollBar*>(root.FindComponent("Bar"));
    auto* timer = dynamic_cast<TlkTimer*>(root.FindComponent("Timer"));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(bar->GetKind(), vcl::sbVertical);
    EXPECT_EQ(bar->GetLookAndFeel()->GetKind(), lfFlat);
    EXPECT_EQ(bar->GetPosition(), 40);
    EXPECT_EQ(bar->GetHeight(), 180);
    // A vertical bar lays out downwards, so the thumb spans the full width from x = 0.
    EXPECT_EQ(bar->GetThumbRect().Left, 0); // laid out downwards
    EXPECT_FALSE(timer->GetEnabled());
    EXPECT_EQ(timer->GetInterval(), 60u);

    vcl::TMemoryStream out;
    vcl::TWriter writer(&out);
    // Writing back must reproduce the input text exactly, including which properties appear and
    // their order.
    writer.WriteRootComponent(&root);
    EXPECT_EQ(vcl::ObjectBinaryToText(std::string(static_cast<const char*>(out.Memory()), size_t(out.GetSize()))),
              text);
}

} // namespace
