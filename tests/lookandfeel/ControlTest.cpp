// The custom control base with a test descendant: which scroll bars show for a content size, the keys it
// asks for, the wheel, the scroll-bar metrics, focus on click, and its border with the content clipped.
#include "LookAndFeelTestSupport.h"

#include "lookandfeel/lkControls.h"
#include "lookandfeel/lkLookAndFeels.h"
#include "platform/vcl/Forms.h"
#include "platform/win/user/Input.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/Metrics.h"

#include <deque>

using namespace lookandfeel;
using win::MouseAction;
using win::TRect;

namespace {

// Content of a size in pixels, scrolled a pixel a line; or, with Script, the bars' visibility it answers.
class TContentControl : public lftest::TContentControlBase {
public:
    using TlkControl::DoMouseWheel;
    using TContentControlBase::TContentControlBase;
    // Each call takes the next answer: whether each bar is needed.
    std::deque<std::pair<bool, bool>> Script;
    // Counts the LKM_SCROLLBARMETRICSCHANGED messages that reach Dispatch, so a test can tell
    // which controls were told of new scroll-bar metrics.
    int MetricMessages = 0;

protected:
    // With Script empty this falls back to the base, which sizes the bars from the content.
    // Otherwise each call uses up one answer, so an answer list shorter than the calls an update
    // makes falls back to the base for the rest.
    void InitScrollBarsParameters() override {
        if (Script.empty()) {
            TContentControlBase::InitScrollBarsParameters();
            return;
        }
        const auto [h, v] = Script.front();
        Script.pop_front();
        // Range 0..99 holds 100 positions: a page of 10 leaves something to scroll, while a page
        // of 100 covers it all. With the last flag letting the bar hide, that bar then goes.
        SetScrollBarInfo(vcl::sbHorizontal, 0, 99, 1, h ? 10 : 100, 0, true, true);
        SetScrollBarInfo(vcl::sbVertical, 0, 99, 1, v ? 10 : 100, 0, true, true);
    }

public:
    // Counting happens before the message is passed on, so TlkControl handles it exactly as it
    // would without the count.
    void Dispatch(vcl::TMessage& m) override {
        if (m.Msg == LKM_SCROLLBARMETRICSCHANGED)
            ++MetricMessages;
        TlkControl::Dispatch(m);
    }
};

class ControlTest : public lftest::FormFixture {
protected:
    // The parent is set so the control can get a window. The 200 by 100 size is what every
    // expected rectangle below is worked from.
    void SetUp() override {
        FormFixture::SetUp();
        C = new TContentControl(FForm);
        C->SetParent(FForm);
        C->SetBounds(20, 30, 200, 100);
    }
    // First the horizontal bar, then the vertical, to match the (H, V) order used in the cases.
    std::pair<bool, bool> Bars() { return {C->GetHScrollBar()->GetVisible(), C->GetVScrollBar()->GetVisible()}; }
    // UpdateScrollBars has to run after both sizes are set, so the bars are decided against the
    // new content.
    void Content(int w, int h) {
        C->ContentWidth = w;
        C->ContentHeight = h;
        C->UpdateScrollBars();
    }
    vcl::TColor ScreenPixel(int x, int y) { return FormFixture::ScreenPixel(C, x, y); }

    TContentControl* C = nullptr;
};

TEST_F(ControlTest, TheBarsShowForWhatTheContentNeeds) {
    Show();
    // The expected rectangles depend on a 16-pixel bar: 200 - 16 = 184 and 100 - 16 = 84.
    ASSERT_EQ(win::GetSystemMetrics(win::SM_CYHSCROLL), 16);
    struct Case {
        int Width, Height;
        bool H, V;
    };
    // 200 by 100, bars 16 thick.
    const Case cases[] = {
        {400, 300, true, true},  {150, 80, false, false}, {195, 150, true, true}, // the vertical bar narrows it
        {150, 150, false, true}, {300, 50, true, false},  {400, 300, true, true},
        {195, 97, false, false}, // with both bars neither is needed: both go
        {300, 90, true, true},   // the horizontal bar makes 90 too high
    };
    // The bars depend on each other. For 195x150, the height 150 is above 100, so the vertical bar
    // shows; that leaves a width of 184, below 195, so the horizontal bar shows as well. For
    // 195x97 nothing overflows 200x100, so neither bar shows.
    for (const Case& c : cases) {
        Content(c.Width, c.Height);
        EXPECT_EQ(Bars(), std::make_pair(c.H, c.V)) << c.Width << "x" << c.Height;
        // The size grip fills the corner, so it shows only when both bars do.
        EXPECT_EQ(C->GetSizeGrip()->GetVisible(), c.H && c.V);
        const TRect client = C->GetClientBounds();
        EXPECT_EQ(client, (TRect{0, 0, c.V ? 184 : 200, c.H ? 84 : 100}));
        if (c.H) {
            // The horizontal bar sits under the client area, runs as wide as the client, and
            // reaches the control's bottom at 100.
            EXPECT_EQ(C->GetHScrollBar()->GetBoundsRect(), (TRect{0, client.Bottom, client.Right, 100}));
            EXPECT_EQ(C->GetHScrollBar()->GetPageSize(), client.Width());
            EXPECT_TRUE(C->GetHScrollBar()->GetEnabled());
        }
        if (c.V) {
            EXPECT_EQ(C->GetVScrollBar()->GetBoundsRect(), (TRect{client.Right, 0, 200, client.Bottom}));
        }
    }
}

// Each UpdateScrollBars call starts from Script, so the answers decide what every call made by the
// outer and nested updates sees.
TEST_F(ControlTest, ANestedUpdateThatWouldFlipABarBackShowsItDisabled) {
    Show();
    C->Script = {{false, false}};
    C->UpdateScrollBars();
    ASSERT_EQ(Bars(), std::make_pair(false, false));
    // The outer update shows the horizontal bar; the update that follows from it would hide it again.
    C->Script = {{true, false}, {true, false}, {false, false}, {false, false}};
    C->UpdateScrollBars();
    EXPECT_EQ(Bars(), std::make_pair(true, false));
    EXPECT_FALSE(C->GetHScrollBar()->GetEnabled());
    // The next update starts afresh.
    C->Script = {{true, false}, {true, false}, {true, false}};
    C->UpdateScrollBars();
    EXPECT_TRUE(C->GetHScrollBar()->GetEnabled());
}

TEST_F(ControlTest, ARangeThatLeavesNothingToScrollHidesOrDisablesTheBar) {
    Show();
    struct Case {
        int Min, Max, Page, Position;
        bool AllowHide;
        bool Visible, Enabled;
    };
    // With range 0..99, a page of 10 scrolls. A page of 100 or more leaves nothing to scroll: the
    // bar hides when AllowHide is set, and otherwise shows disabled. A minimum above the maximum
    // also shows disabled.
    const Case cases[] = {{0, 99, 10, 0, true, true, true},     {0, 99, 100, 0, true, false, true},
                          {0, 99, 100, 0, false, true, false},   {10, 5, 1, 10, false, true, false},
                          {10, 99, 1, 5, true, false, true},     {0, 99, 40000, 0, false, true, false}};
    for (const Case& c : cases) {
        C->SetScrollBarInfo(vcl::sbVertical, c.Min, c.Max, 1, c.Page, c.Position, true, c.AllowHide);
        C->GetVScrollBar()->ApplyParameters();
        EXPECT_EQ(C->GetVScrollBar()->GetVisible(), c.Visible) << c.Min << " " << c.Max << " " << c.Page;
        if (c.Visible) {
            EXPECT_EQ(C->GetVScrollBar()->GetEnabled(), c.Enabled) << c.Min << " " << c.Max << " " << c.Page;
        }
    }
    // A page above what a step can be is the largest step.
    C->SetScrollBarInfo(vcl::sbHorizontal, 0, 99999, 1, 50000, 0, true, true);
    EXPECT_EQ(C->GetHScrollBar()->Data.LargeChange, 32767);
}

TEST_F(ControlTest, TheKeysItAsksForAndCtrlKeepsTabForTheDialog) {
    Show();
    struct Case {
        TlkKeys Keys;
        win::LRESULT Code;
    };
    // Each key in the set adds its own DLGC flag, and an empty set asks for none.
    const Case cases[] = {{{}, 0},
                          {{lkkAll}, win::DLGC_WANTALLKEYS},
                          {{lkkArrows, lkkChars}, win::DLGC_WANTARROWS | win::DLGC_WANTCHARS},
                          {{lkkTab}, win::DLGC_WANTTAB},
                          {{lkkAll, lkkArrows, lkkChars, lkkTab},
                           win::DLGC_WANTALLKEYS | win::DLGC_WANTARROWS | win::DLGC_WANTCHARS | win::DLGC_WANTTAB}};
    for (const Case& c : cases) {
        C->SetKeys(c.Keys);
        EXPECT_EQ(win::SendMessage(C->GetHandle(), win::WM_GETDLGCODE, 0, 0), c.Code);
    }
    // The last case asked for all four keys. With Ctrl held, DLGC_WANTTAB drops out, so Ctrl+Tab
    // is left for the dialog.
    FScreen.InjectKey(win::VK_CONTROL, true);
    Pump();
    EXPECT_EQ(win::SendMessage(C->GetHandle(), win::WM_GETDLGCODE, 0, 0),
              win::DLGC_WANTALLKEYS | win::DLGC_WANTARROWS | win::DLGC_WANTCHARS);
    // Ctrl is released so that it does not stay down for later tests.
    FScreen.InjectKey(win::VK_CONTROL, false);
    Pump();
}

TEST_F(ControlTest, TheWheelScrollsLinesOrAPageOnlyWithAVerticalBar) {
    Show();
    Content(150, 80);
    // Content of 150x80 fits, so there is no vertical bar and the wheel is reported as not
    // handled.
    EXPECT_FALSE(C->DoMouseWheel({}, -120, {30, 40})); // no vertical bar: not handled
    Content(150, 400);
    EXPECT_TRUE(C->DoMouseWheel({}, -120, {30, 40}));
    EXPECT_EQ(C->Scrolls, (std::vector<std::string>{"V1", "V1", "V1"})); // three lines down
    C->Scrolls.clear();
    // WHEEL_PAGESCROLL makes the mouse report -1 lines, and one notch then scrolls a whole page
    // instead of lines.
    win::SetSystemParameterOverride(win::SPI_GETWHEELSCROLLLINES, win::WHEEL_PAGESCROLL);
    EXPECT_EQ(vcl::Mouse->GetWheelScrollLines(), -1);
    EXPECT_TRUE(C->DoMouseWheel({}, 120, {30, 40}));
    EXPECT_EQ(C->Scrolls, (std::vector<std::string>{"V2"})); // a page up
    C->Scrolls.clear();
    // With zero lines per notch the event is still reported as handled.
    win::SetSystemParameterOverride(win::SPI_GETWHEELSCROLLLINES, 0);
    EXPECT_TRUE(C->DoMouseWheel({}, -120, {30, 40}));
    EXPECT_EQ(C->Scrolls, (std::vector<std::string>{"V3"}));
}

TEST_F(ControlTest, ANewScrollBarSizeReachesControlsWithWindowsAndTheirBarsTakeIt) {
    // This control never gets a parent, so it never gets a window, and the broadcast metric change
    // cannot reach it.
    auto* windowless = new TContentControl(FForm); // no parent: no window
    Show();
    // Content of 400x300 shows both bars, so the new width and the new height both show in the
    // layout.
    Content(400, 300);
    Pump();
    const int before = C->MetricMessages;
    win::NONCLIENTMETRICS m;
    ASSERT_TRUE(win::SystemParametersInfo(win::SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0));
    m.iScrollHeight = 20;
    m.iScrollWidth = 18;
    // SPIF_SENDCHANGE broadcasts the change, and that is what leads to LKM_SCROLLBARMETRICSCHANGED
    // at the control with a window.
    ASSERT_TRUE(win::SystemParametersInfo(win::SPI_SETNONCLIENTMETRICS, sizeof m, &m, win::SPIF_SENDCHANGE));
    Pump();
    // The broadcast may arrive more than once, so only a lower bound is checked.
    EXPECT_GE(C->MetricMessages, before + 1);
    EXPECT_EQ(windowless->MetricMessages, 0);
    EXPECT_FALSE(windowless->HandleAllocated());
    EXPECT_EQ(C->GetHScrollBar()->GetHeight(), 20);
    EXPECT_EQ(C->GetVScrollBar()->GetWidth(), 18);
    // The new sizes give 200 - 18 = 182 and 100 - 20 = 80.
    EXPECT_EQ(C->GetClientBounds(), (TRect{0, 0, 182, 80}));
    EXPECT_EQ(C->GetHScrollBar()->GetBoundsRect(), (TRect{0, 80, 182, 100}));
}

TEST_F(ControlTest, AClickFocusesTheControlUnlessItSaysNot) {
    auto* other = new TContentControl(FForm);
    other->SetParent(FForm);
    other->SetBounds(250, 30, 100, 100);
    std::vector<std::string> log;
    // The log records the control's own focus state each time it changes, so the last entry tells
    // where focus ended.
    C->OnFocusChanged = [&](vcl::TObject*) { log.push_back(C->Focused() ? "in" : "out"); };
    Show();
    other->SetFocus();
    Pump();
    FScreen.InjectClick(C->ClientToScreen({50, 50}));
    Pump();
    EXPECT_TRUE(C->Focused());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "in");
    const size_t told = log.size();
    // After this, a click on other must neither take focus from C nor fire C's focus callback, so
    // the log keeps its size.
    other->SetFocusOnClick(false);
    FScreen.InjectClick(other->ClientToScreen({50, 50}));
    Pump();
    EXPECT_TRUE(C->Focused());
    EXPECT_EQ(log.size(), told);
    // A press on one of its bars focuses it too.
    other->SetFocus();
    Pump();
    Content(400, 300);
    // The point (30, 8) lies inside the 16-pixel horizontal bar that the 400x300 content shows.
    FScreen.InjectClick(C->GetHScrollBar()->ClientToScreen({30, 8}));
    Pump();
    EXPECT_TRUE(C->Focused());
    // The callback holds log by reference, and log goes away when the test ends.
    C->OnFocusChanged = nullptr;
}

// The Standard painter's two-pixel border (shadow and highlight outside, dark shadow and face inside) around
// content clipped to what the bars leave.
TEST_F(ControlTest, TheBorderIsThePaintersAndTheContentStaysInside) {
    C->GetLookAndFeel()->SetKind(lfStandard);
    C->SetBorderStyle(lkcbsSingle);
    Show();
    // A 2-pixel border leaves 196x96 inside. Width 400 overflows, so the horizontal bar takes 16
    // rows (96 - 16 = 80). Height 50 then fits in 80, so there is no vertical bar.
    Content(400, 50);
    EXPECT_EQ(C->BorderSize(), 2);
    EXPECT_EQ(C->GetClientBounds(), (TRect{2, 2, 198, 82}));
    C->Repaint();
    using lftest::Shadow, lftest::White, lftest::DkShadow, lftest::Face;
    // Row and column 0 and the last row and column are the outer ring. Row and column 1 and 198 or
    // 98 are the inner ring.
    EXPECT_EQ(ScreenPixel(0, 0), Shadow);
    EXPECT_EQ(ScreenPixel(100, 0), Shadow);
    EXPECT_EQ(ScreenPixel(199, 99), White);
    EXPECT_EQ(ScreenPixel(1, 1), DkShadow);
    EXPECT_EQ(ScreenPixel(198, 98), Face);
    // The content paints red right up to the client edges, 2..197 and 2..81, and no further.
    EXPECT_EQ(ScreenPixel(2, 2), vcl::clRed);
    EXPECT_EQ(ScreenPixel(197, 81), vcl::clRed);
    EXPECT_NE(ScreenPixel(100, 82), vcl::clRed); // the horizontal bar
    EXPECT_EQ(C->GetHScrollBar()->GetBoundsRect(), (TRect{2, 82, 198, 98}));
}

} // namespace

namespace {

TEST_F(ControlTest, WaitingForADragGivesClickDragOrCancel) {
    Show();
    ASSERT_EQ(vcl::Mouse->GetDragThreshold(), 5);
    const win::TPoint press = C->ClientToScreen({50, 50});
    struct Case {
        std::function<void()> Script;
        int32_t Result;
    };
    auto& screen = FScreen;
    // The drag threshold is 5. A move of 4 and -4 followed by a release stays inside it and counts
    // as a click (0). A move of 5 reaches it and counts as a drag (1). Escape cancels (2).
    const Case cases[] = {
        {[&] { screen.ScriptMouse(MouseAction::Move, {press.X + 4, press.Y - 4});
               screen.ScriptMouse(MouseAction::LeftUp, {press.X + 4, press.Y - 4}); }, 0},
        {[&] { screen.ScriptMouse(MouseAction::Move, {press.X + 5, press.Y}); }, 1},
        {[&] { screen.ScriptKeyPress(win::VK_ESCAPE); }, 2},
    };
    for (const Case& c : cases) {
        // Each case starts with the pointer at the press point, so the scripted offsets are
        // measured from there.
        FScreen.InjectMouse(MouseAction::Move, press);
        Pump();
        c.Script();
        EXPECT_EQ(WaitForDragStart(C->GetHandle()), c.Result);
        // Each result leaves the control without capture. ReleaseCapture afterwards keeps one case
        // from leaking into the next.
        EXPECT_NE(win::GetCapture(), C->GetHandle());
        win::ReleaseCapture();
        Pump();
    }
    // A quit ends the wait and is posted again for the loop that runs the program.
    FScreen.InjectMouse(MouseAction::Move, press);
    Pump();
    // The quit is scripted to arrive during the wait. The wait ends as a cancel (2), and WM_QUIT
    // with its code 7 is posted again for the program's loop.
    FScreen.Script([] { win::PostQuitMessage(7); });
    EXPECT_EQ(WaitForDragStart(C->GetHandle()), 2);
    EXPECT_NE(win::GetCapture(), C->GetHandle());
    win::MSG m;
    EXPECT_TRUE(win::PeekMessage(&m, nullptr, win::WM_QUIT, win::WM_QUIT, win::PM_REMOVE));
    EXPECT_EQ(m.wParam, 7u);
    // An offset of 4 on each axis lies within; an offset of 5 does not, which agrees with the
    // click and drag cases above.
    EXPECT_TRUE(IsWithinDragThreshold({10, 10}, 14, 6));
    EXPECT_FALSE(IsWithinDragThreshold({10, 10}, 15, 10));
}

} // namespace
