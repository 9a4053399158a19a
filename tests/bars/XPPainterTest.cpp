// The visual-styles family over a recording theme engine (the parts and states it asks for, the sizes the
// engine answers, the dock's cached background, the progress bar's clamp) and over the built-in engine (the
// border colour of hot and checked buttons).
#include "PaintTestSupport.h"
#include "ToolbarTestSupport.h"

#include "bars/xbDockControl.h"
#include "lookandfeel/xbThemeManager.h"
#include "lookandfeel/xbUxTheme.h"
#include "platform/win/theme/UxTheme.h"

using namespace bars;
using namespace barstest;

namespace {

constexpr win::COLORREF Paper = Rgb(1, 2, 3);

// Parts and states of the visual styles.
constexpr int TP_BUTTON = 1, TP_SPLITBUTTON = 3;
// These are the part and state numbers the tests expect the painter to pass to the engine. Each
// expectation is checked against the recorded calls, not read back from the engine.
constexpr int TS_NORMAL = 1, TS_HOT = 2, TS_PRESSED = 3, TS_DISABLED = 4, TS_CHECKED = 5;

// Each test runs with a recording theme engine installed and the manager switched to the XP style.
// XPPainter() then paints through Engine, and every theme call it makes can be read back from
// Engine's log.
class XPPainterTest : public ToolbarFixture {
protected:
    void SetUp() override {
        ToolbarFixture::SetUp();
        Engine = MakeEngine(true);
        win::SetThemeEngine(Engine);
        Manager->SetStyle(bmsXP);
        // If the XP style does not make XPPainter() the manager's painter, the fixture stops here,
        // since every test below calls XPPainter() directly.
        ASSERT_EQ(Manager->GetPainter(), XPPainter());
    }
    // The DrawThemeBackground calls of a class since the last clear.
    std::vector<win::ThemeCall> Drawn(const std::string& cls) const {
        // The calls keep the order the engine recorded them in, so index 0 is the first background
        // drawn for cls. The returned vector is a snapshot that later calls do not change.
        std::vector<win::ThemeCall> out;
        for (const win::ThemeCall& call : Engine->CallsOf("DrawThemeBackground"))
            if (call.Class == cls)
                out.push_back(call);
        return out;
    }
    std::shared_ptr<win::RecordingThemeEngine> Engine;
};

// The table covers the precedence the painter keeps: disabled beats every other flag, and pressed
// beats hot and down. Down without hot gives checked, and OpensMenu switches the part to the split
// button while keeping the hot state.
TEST_F(XPPainterTest, ButtonFacesTakeThePartAndStateOfTheItem) {
    TxbPaintWindow w;
    w.Brush = win::GetSysColorBrush(win::COLOR_BTNFACE);
    struct Case {
        const char* Name;
        TxbItemPaintState State;
        int Part, ThemeState;
    };
    auto state = [](bool enabled, bool selected, bool pressed, bool down, bool split) {
        TxbItemPaintState s;
        s.Enabled = enabled;
        s.Selected = selected;
        s.Pressed = pressed;
        s.Down = down;
        s.OpensMenu = split;
        return s;
    };
    const Case cases[] = {{"normal", state(true, false, false, false, false), TP_BUTTON, TS_NORMAL},
                          {"hot", state(true, true, false, false, false), TP_BUTTON, TS_HOT},
                          {"checked, not hot", state(true, false, false, true, false), TP_BUTTON, TS_CHECKED},
                          {"pressed wins over down", state(true, true, true, true, false), TP_BUTTON, TS_PRESSED},
                          {"disabled", state(false, true, true, true, false), TP_BUTTON, TS_DISABLED},
                          {"split button", state(true, true, false, false, true), TP_SPLITBUTTON, TS_HOT}};
    const win::TRect rect{2, 3, 25, 25};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Clearing the log for each case leaves exactly this case's draw in it, so the check for a
        // single call holds.
        Engine->ClearCalls();
        Surface out(30, 30, Paper);
        XPPainter()->DrawButtonFace(w, out.Dc(), c.State, rect, w.Brush);
        const auto calls = Drawn("ToolBar");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].Part, c.Part);
        EXPECT_EQ(calls[0].State, c.ThemeState);
        EXPECT_EQ(calls[0].Rect, rect);
        // The painter passes the face rect without a clipping rect.
        EXPECT_FALSE(calls[0].Clip.has_value());
    }
    // The open sub item of the main menu bar: the classic highlight, no themed button.
    TxbItemPaintState open = state(true, false, false, true, false);
    // An open sub item of the main menu bar is Down with OpensMenu, SubItem and MainMenuBarItem
    // set. The painter fills it with the system highlight instead of asking the engine for a
    // button.
    open.OpensMenu = open.SubItem = open.MainMenuBarItem = true;
    Engine->ClearCalls();
    Surface out(30, 30, Paper);
    XPPainter()->DrawButtonFace(w, out.Dc(), open, rect, w.Brush);
    EXPECT_TRUE(Drawn("ToolBar").empty());
    // The rect's right and bottom are exclusive, so the fill covers x 2 to 24 and y 3 to 24: both
    // inner corners are highlight, and the pixel at 25, 25 stays Paper.
    EXPECT_EQ(out.Pixel(rect.Left, rect.Top), win::GetSysColor(win::COLOR_HIGHLIGHT));
    EXPECT_EQ(out.Pixel(rect.Right - 1, rect.Bottom - 1), win::GetSysColor(win::COLOR_HIGHLIGHT));
    EXPECT_EQ(out.Pixel(rect.Right, rect.Bottom), Paper);
}

TEST_F(XPPainterTest, SizesAreWhatTheEngineAnswers) {
    Engine->SetPartSize("Rebar", 1, -1, win::TS_TRUE, {5, 30});
    Engine->SetPartSize("ToolBar", 5, -1, win::TS_TRUE, {8, 8});
    Engine->SetPartSize("ComboBox", 1, -1, win::TS_TRUE, {17, 21});
    Engine->SetPartSize("Window", 19, -1, win::TS_TRUE, {13, 12});
    // The grip bar is the Rebar part's width, 5, and the grip size adds 2 to it, giving 7.
    EXPECT_EQ(XPPainter()->GetGripBarWidth(), 5);
    EXPECT_EQ(XPPainter()->GetGripSize(), 0 + 5 + 2);
    EXPECT_EQ(XPPainter()->GetToolbarSeparatorSize(), 8);
    EXPECT_EQ(XPPainter()->GetSeparatorLineOffset(), 3);
    // The combo button width is the ComboBox part's 17, while the second argument here is 7.
    EXPECT_EQ(XPPainter()->GetComboButtonWidth(nullptr, 7), 17);
    EXPECT_EQ(XPPainter()->GetCloseButtonSize(), (win::TSize{13, 12}));
    // The manager takes the grip size from the family when it applies its style again.
    Manager->SetStyle(bmsStandard);
    Manager->SetStyle(bmsXP);
    EXPECT_EQ(Manager->GetGripSize(), 7);
}

TEST_F(XPPainterTest, TheDockPaintsTheRebarOncePerSizeAndLinesPerRow) {
    const win::COLORREF rebar = Rgb(90, 100, 110);
    Engine->SetFillColor("Rebar", rebar);
    // Two bars in two rows of the top dock.
    Form->Show();
    TxbBar* bars[2];
    TxbDockControl* top = Manager->GetBars()->GetDockControl(dsTop);
    // A y of 40 in the top dock's client coordinates places the second bar below the first one's
    // row, so it opens a second row, which GetRowCount confirms.
    for (int i = 0; i < 2; ++i) {
        bars[i] = MakeBar(Buttons(3), dsTop);
        bars[i]->SetVisible(true);
        top->MoveBar(bars[i]->GetControl(), top->ClientToScreen(win::TPoint{0, i * 40}));
    }
    DrainMessages();
    TxbBarControl* first = bars[0]->GetControl();
    TxbBarControl* second = bars[1]->GetControl();
    ASSERT_TRUE(first && second);
    TxbDockControl* dock = first->GetDockControl();
    ASSERT_NE(dock, nullptr);
    ASSERT_EQ(second->GetDockControl(), dock);
    ASSERT_EQ(dock->GetRowCount(), 2);
    const win::TRect client = dock->GetClientRect();
    const win::TRect row0 = dock->GetRowRect(0), row1 = dock->GetRowRect(1);
    Engine->ClearCalls();
    // Clearing the cache before the loop makes the first of the three calls paint the rebar. The
    // single Rebar draw that follows therefore shows the next two calls reused the cache.
    dock->ClearBackgroundCache();
    Surface out(client.Width(), client.Height(), Paper);
    for (int i = 0; i < 3; ++i)
        XPPainter()->DrawDockBackground(dock->MakePaintDock(), out.Dc(), int32_t(vcl::clBtnFace), nullptr,
                                        client, client);
    EXPECT_EQ(Drawn("Rebar").size(), 1u);
    const int x = 300;
    const win::COLORREF light = win::GetSysColor(win::COLOR_BTNHIGHLIGHT), shade = win::GetSysColor(win::COLOR_BTNSHADOW);
    // The first row of a top dock has no highlight line, the last no shadow line.
    EXPECT_EQ(out.Pixel(x, row0.Top), rebar);
    EXPECT_EQ(out.Pixel(x, row0.Bottom - 1), shade);
    EXPECT_EQ(out.Pixel(x, row1.Top), light);
    EXPECT_EQ(out.Pixel(x, row1.Top + 3), rebar);
    EXPECT_EQ(out.Pixel(x, row1.Bottom - 1), rebar);
    // A part of the dock (a bar's place) is copied from the cache.
    Surface part(40, 10, Paper);
    // at spans five pixel rows on either side of row0.Bottom, so part row 4 is dock row
    // row0.Bottom - 1 and part row 5 is row0.Bottom, where the shadow meets the highlight. The
    // Rebar count staying at one shows the copy came from the cache.
    const win::TRect at{x - 20, row0.Bottom - 5, x + 20, row0.Bottom + 5};
    XPPainter()->DrawDockBackground(dock->MakePaintDock(), part.Dc(), int32_t(vcl::clBtnFace), nullptr,
                                    {0, 0, 40, 10}, at);
    EXPECT_EQ(part.Pixel(20, 4), shade);
    EXPECT_EQ(part.Pixel(20, 5), light);
    EXPECT_EQ(Drawn("Rebar").size(), 1u);
    // A cleared cache (the dock resized or changed) is painted again.
    dock->ClearBackgroundCache();
    XPPainter()->DrawDockBackground(dock->MakePaintDock(), out.Dc(), int32_t(vcl::clBtnFace), nullptr, client,
                                    client);
    EXPECT_EQ(Drawn("Rebar").size(), 2u);
}

// MarkState 0, 1 and 2 give the normal, hot and pressed button states. With a border the part is
// inset two pixels across the bar's thickness: top and bottom for the horizontal mark, left and
// right for the vertical one.
TEST_F(XPPainterTest, TheEndMarkIsAToolbarButtonOfTheMarkState) {
    struct Case {
        int32_t MarkState;
        bool Border, Vertical;
        int ThemeState;
        win::TRect Part;
    } cases[] = {{0, false, false, TS_NORMAL, {100, 0, 111, 26}},
                 {1, true, false, TS_HOT, {100, 2, 111, 24}},
                 {2, true, true, TS_PRESSED, {2, 0, 24, 11}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.MarkState);
        TxbPaintBar bar;
        bar.Window.Brush = win::GetSysColorBrush(win::COLOR_BTNFACE);
        bar.MarkState = c.MarkState;
        bar.HasBorder = c.Border;
        // The vertical case sets DockingStyle 1 and the others 2. The mark is 11 pixels along the
        // bar and 26 across it in both layouts.
        bar.DockingStyle = c.Vertical ? 1 : 2;
        const win::TRect mark = c.Vertical ? win::TRect{0, 0, 26, 11} : win::TRect{100, 0, 111, 26};
        Engine->ClearCalls();
        Surface out(120, 30, Paper);
        XPPainter()->PaintMarkBackground(bar, out.Dc(), bar.Window.Brush, mark);
        const auto calls = Drawn("ToolBar");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].Part, TP_BUTTON);
        EXPECT_EQ(calls[0].State, c.ThemeState);
        EXPECT_EQ(calls[0].Rect, c.Part);
    }
}

TEST_F(XPPainterTest, TheProgressChunkStaysWithinTheBar) {
    // Content margins of 2 left, 1 top, 3 right and 1 bottom leave the chunk the area from x 2 to
    // 102 and y 1 to 9 in the 105 by 10 bar, which is 100 pixels wide.
    Engine->SetContentMargins("Progress", 1, -1, {2, 1, 3, 1});
    TxbPaintWindow w;
    w.Brush = win::GetSysColorBrush(win::COLOR_BTNFACE);
    const win::TRect rect{0, 0, 105, 10};
    struct Case {
        const char* Name;
        int32_t Minimum, Maximum, Position;
        int32_t ChunkRight; // 0: no chunk
    } cases[] = {{"half", 0, 100, 50, 2 + 50}, {"beyond the maximum", 0, 100, 150, 102},
                 {"below the minimum", 10, 20, 5, 0}, {"no range", 5, 5, 5, 0}, {"reversed range", 9, 3, 4, 0}};
    // A position of 50 in 0..100 fills 50 of the 100 pixels, ending at 2 + 50. A position of 150
    // stops at the maximum and ends at 102, at the right margin. A position below the minimum, an
    // empty range and a reversed range draw the bar alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Engine->ClearCalls();
        Surface out(110, 12, Paper);
        XPPainter()->DrawProgressBar(w, out.Dc(), c.Minimum, c.Maximum, c.Position, false, false, vcl::clHighlight,
                                     rect);
        const auto calls = Drawn("Progress");
        ASSERT_GE(calls.size(), 1u);
        // Part 1 is the bar over the whole rect. Part 3, when drawn, is the chunk, and it comes
        // second.
        EXPECT_EQ(calls[0].Part, 1);
        EXPECT_EQ(calls[0].Rect, rect);
        if (c.ChunkRight == 0) {
            EXPECT_EQ(calls.size(), 1u);
            continue;
        }
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1].Part, 3);
        EXPECT_EQ(calls[1].Rect, (win::TRect{2, 1, c.ChunkRight, 9}));
    }
}

TEST_F(XPPainterTest, HotAndCheckedButtonBordersTakeTheThemesBorderColour) {
    // The blue scheme is selected, and the border colour is read from the toolbar theme before
    // painting. The test therefore holds for whatever colour that scheme gives for each state.
    win::SetThemeScheme(win::tsBlue);
    ASSERT_TRUE(lookandfeel::AreThemesAvailable(lookandfeel::XPBarStyleElements));
    win::HTHEME toolbar = lookandfeel::OpenElementTheme(lookandfeel::teToolBar);
    ASSERT_NE(toolbar, nullptr);
    TxbPaintWindow w;
    w.Brush = win::GetSysColorBrush(win::COLOR_BTNFACE);
    for (int themeState : {TS_HOT, TS_CHECKED}) {
        SCOPED_TRACE(themeState);
        TxbItemPaintState s;
        s.Selected = themeState == TS_HOT;
        s.Down = themeState == TS_CHECKED;
        win::COLORREF border = 0;
        // GetThemeColor must answer 0 (S_OK); otherwise border would stay 0 and the pixels would
        // be compared with black.
        ASSERT_EQ(lookandfeel::GetThemeColor(toolbar, TP_BUTTON, themeState, win::TMT_BORDERCOLOR, &border), 0);
        Surface out(40, 40, Paper);
        const win::TRect rect{4, 4, 28, 26};
        XPPainter()->DrawButtonFace(w, out.Dc(), s, rect, w.Brush);
        // The middle of each side.
        EXPECT_EQ(out.Pixel(16, rect.Top), border);
        EXPECT_EQ(out.Pixel(16, rect.Bottom - 1), border);
        EXPECT_EQ(out.Pixel(rect.Left, 15), border);
        EXPECT_EQ(out.Pixel(rect.Right - 1, 15), border);
    }
}

TEST_F(XPPainterTest, TheDropDownStripHoldsTheThemedCloseButtonAndSizeGrip) {
    Engine->SetPartSize("ScrollBar", 10, -1, win::TS_TRUE, {15, 15}); // the grip: 17 by 17
    Engine->SetPartSize("Window", 19, -1, win::TS_TRUE, {13, 16});
    // With a 16-row close button the strip is 16 + 4 = 20 rows. With a 12-row button it drops to
    // the grip's 17 + 1 = 18.
    EXPECT_EQ(XPPainter()->GetGripStripHeight(), 16 + 4);
    Engine->SetPartSize("Window", 19, -1, win::TS_TRUE, {13, 12});
    EXPECT_EQ(XPPainter()->GetGripStripHeight(), 17 + 1);

    // Distinct fills for the close button and the grip box let screen pixels show which part the
    // engine painted where.
    const win::COLORREF closeFill = Rgb(200, 10, 10), boxFill = Rgb(10, 200, 10);
    Engine->SetFillColor("Window", closeFill);
    Engine->SetFillColor("ScrollBar", boxFill);
    win::WNDCLASSEX wc{};
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = "LoomwickXPDropDown";
    win::RegisterClassEx(wc);
    const int X = 700, Y = 100, W = 120, H = 150;
    win::HWND window = win::CreateWindowEx(win::WS_EX_TOPMOST, "LoomwickXPDropDown", "",
                                           win::WS_POPUP | win::WS_VISIBLE, X, Y, W, H, nullptr, nullptr, nullptr,
                                           nullptr);
    ASSERT_NE(window, nullptr);
    DrainMessages();
    // DrawDropDownNC takes a real window, and its output is checked on the screen: at() turns
    // window-relative points into screen pixels.
    auto at = [&](int x, int y) { return FScreen.ScreenPixel(X + x, Y + y); };
    const win::COLORREF face = win::GetSysColor(win::COLOR_BTNFACE), shade = win::GetSysColor(win::COLOR_BTNSHADOW);
    struct Case {
        int Corner;
        bool Hot, Pressed;
        int State, LineY;
        win::TRect Grip, Close;
        win::TPoint GripMargin, BoxInside, StripRest;
    } cases[] = {
        // Bottom right: the strip's 18 rows above the frame, the grip one pixel in from the right, the close
        // button at the strip's left with its 12 rows centred.
        {3, true, false, 2, H - 1 - 18 - 1, {W - 19, H - 18, W - 2, H - 1}, {1, H - 16, 14, H - 4}, {W - 18, H - 17},
         {W - 10, H - 10}, {50, H - 10}},
        // Top left: the strip below the top frame, the close button at its right.
        {0, true, true, 3, 19, {1, 1, 18, 18}, {W - 14, 4, W - 1, 16}, {17, 17}, {8, 8}, {50, 10}},
    };
    // Corner 3 is hot only and expects close state 2, and corner 0 is hot and pressed and expects
    // 3. LineY is the shade line one row past the 18-row strip: H - 1 - 18 - 1 = 130 at the bottom
    // and 19 at the top.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Corner);
        Engine->ClearCalls();
        // Both rects start non-empty and wrong, so the equality checks below show the painter
        // wrote them.
        win::TRect close{1, 1, 1, 1}, grip{1, 1, 1, 1};
        XPPainter()->DrawDropDownNC(window, true, c.Corner, close, grip, c.Hot, c.Pressed);
        EXPECT_EQ(grip, c.Grip);
        EXPECT_EQ(close, c.Close);
        const auto buttons = Drawn("Window");
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons[0].Part, 19);
        EXPECT_EQ(buttons[0].State, c.State);
        EXPECT_EQ(buttons[0].Rect, c.Close);
        ASSERT_EQ(Drawn("ScrollBar").size(), 1u);
        EXPECT_EQ(Drawn("ScrollBar")[0].Part, 10);
        // The window's corner pixels are the shadow-coloured frame. The grip's margin and the rest
        // of the strip are button face.
        EXPECT_EQ(at(0, 0), shade);
        EXPECT_EQ(at(W - 1, H - 1), shade);
        EXPECT_EQ(at(60, c.LineY), shade);
        EXPECT_EQ(at(c.GripMargin.X, c.GripMargin.Y), face);
        EXPECT_EQ(at(c.BoxInside.X, c.BoxInside.Y), boxFill);
        EXPECT_EQ(at((c.Close.Left + c.Close.Right) / 2, (c.Close.Top + c.Close.Bottom) / 2), closeFill);
        EXPECT_EQ(at(c.StripRest.X, c.StripRest.Y), face);
    }
    // Without a grip only the frame: both rects empty.
    Engine->ClearCalls();
    win::TRect close{1, 1, 5, 5}, grip{1, 1, 5, 5};
    // Without a grip, both rects are cleared to empty and the engine gets no background call at
    // all.
    XPPainter()->DrawDropDownNC(window, false, 3, close, grip, false, false);
    EXPECT_EQ(close, win::TRect{});
    EXPECT_EQ(grip, win::TRect{});
    EXPECT_TRUE(Engine->CallsOf("DrawThemeBackground").empty());
    win::DestroyWindow(window);
}

// Three paints of a floating bar's background make one Status draw of part 0 at the origin, sized
// to the rect: 60 by 24. The part goes into the window's cache and appears at 3, 4 in the output.
TEST_F(XPPainterTest, TheFloatingBackgroundIsDrawnOnceIntoTheWindowsCache) {
    const win::COLORREF status = Rgb(70, 140, 210);
    Engine->SetFillColor("Status", status);
    TxbBar* bar = MakeBar(Buttons(3), dsNone);
    bar->SetVisible(true);
    DrainMessages();
    TxbBarControl* window = bar->GetControl();
    ASSERT_NE(window, nullptr);
    window->ClearBackgroundCache();
    Engine->ClearCalls();
    const win::TRect rect{3, 4, 63, 28};
    Surface out(70, 30, Paper);
    for (int i = 0; i < 3; ++i)
        XPPainter()->DrawFloatingBackground(window->MakePaintWindow(XPPainter()), out.Dc(),
                                            int32_t(vcl::clBtnFace), nullptr, rect);
    const auto calls = Drawn("Status");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Part, 0);
    EXPECT_EQ(calls[0].Rect, (win::TRect{0, 0, 60, 24}));
    // The output covers the rect exactly: its corners are status colour and the pixels just
    // outside stay Paper.
    EXPECT_EQ(out.Pixel(rect.Left, rect.Top), status);
    EXPECT_EQ(out.Pixel(rect.Right - 1, rect.Bottom - 1), status);
    EXPECT_EQ(out.Pixel(rect.Left - 1, rect.Top), Paper);
    EXPECT_EQ(out.Pixel(rect.Right, rect.Bottom), Paper);
    // The window placed anew (its cache cleared) draws the part again.
    window->ClearBackgroundCache();
    XPPainter()->DrawFloatingBackground(window->MakePaintWindow(XPPainter()), out.Dc(),
                                        int32_t(vcl::clBtnFace), nullptr, rect);
    EXPECT_EQ(Drawn("Status").size(), 2u);
}

TEST_F(XPPainterTest, AStatusBarIsThemesStatusBackgroundUnderItsItems) {
    const win::COLORREF status = Rgb(70, 140, 210);
    Engine->SetFillColor("Status", status);
    ShowFormOnOneMonitor();
    TxbBar* bar = MakeBar(Buttons(1), dsBottom);
    // A borderless whole-row bar in the bottom dock counts as a status bar, which IsStatusBar
    // confirms before any pixel is read.
    bar->SetBorderStyle(bbsNone);
    bar->SetWholeRow(true);
    bar->SetVisible(true);
    TxbBarControl* window = bar->GetControl();
    ASSERT_NE(window, nullptr);
    window->HandleNeeded();
    DrainMessages();
    ASSERT_TRUE(bar->IsStatusBar());
    // RDW_UPDATENOW paints before RedrawWindow returns and RDW_FRAME includes the frame, so the
    // engine log and the screen are current for the checks below.
    win::RedrawWindow(window->GetHandle(), nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_FRAME | win::RDW_UPDATENOW);
    EXPECT_FALSE(Drawn("Status").empty());
    // Right of the one button, across the client area's height.
    win::TPoint origin{0, 0};
    win::ClientToScreen(window->GetHandle(), &origin);
    // x lies 30 pixels in from the client's right edge, right of the one button. Both the top and
    // bottom client rows are sampled, masked to the colour's low 24 bits.
    const int32_t x = origin.X + window->GetClientWidth() - 30;
    for (int32_t y : {origin.Y, origin.Y + window->GetClientHeight() - 1})
        EXPECT_EQ(FScreen.ScreenPixel(x, y) & 0xFFFFFF, status) << y - origin.Y;
}

} // namespace
