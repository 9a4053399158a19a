/*
 * Tests for the windowed and graphic control layer, run on a headless screen with a manual clock.
 * The fixture resets input state and the application before each test, and afterwards frees every
 * form and drains the message queue, so no window or posted message carries over into the next
 * test. The two probe classes record the messages that reach them and paint a flat fill, which
 * lets the tests check dispatch, window handles, layout rectangles and pixels. The tests cover
 * creating and recreating windows, parenting, alignment, scaling, anchors, inherited font and
 * colour, painting, mouse and keyboard routing, tab order, cursors, auto-sizing and docking.
 */
#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"

#include "platform/backend/headless/HeadlessScreen.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/kernel/Kernel.h"
#include "platform/win/user/Cursors.h"
#include "platform/win/user/Input.h"
#include "platform/win/user/User.h"

#include <gtest/gtest.h>

using namespace vcl;

namespace {

class ControlsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Input state is cleared first, so no key or button held by a previous test reaches this
        // one.
        win::ResetInputState();
        FScreen.SetStallGraceMs(0);
        Application->ResetForTesting();
    }
    void TearDown() override {
        // Always frees form 0 rather than walking an index, because each Free takes the form out
        // of the Screen list; the loop ends only when that list is empty.
        while (Screen->GetFormCount() > 0)
            Screen->GetForm(0)->Free();
        win::MSG m;
        // Drains messages posted during the test so they are not delivered to the next test's
        // windows.
        while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) {
        }
        Application->ResetForTesting();
        win::ResetInputState();
    }
    // A shown form at a known place.
    TForm* MakeForm(TRect bounds = {100, 100, 500, 400}) {
        // The form has no owner, so TearDown's walk of the Screen list frees it, together with
        // every control it owns.
        auto* f = new TForm(nullptr);
        f->SetBoundsRect(bounds);
        f->Show();
        // Handles the messages that Show posted before the test starts checking the form.
        Application->ProcessMessages();
        return f;
    }
    // FClockScope refers to FClock, so FClock must be declared first; members are destroyed in
    // reverse order, so the scope ends before the clock goes away.
    win::ManualClock FClock{100000};
    win::ScopedClock FClockScope{FClock};
    headless::HeadlessScreen FScreen;
};

// A painted control that records what reaches it.
class TProbe : public TCustomControl {
public:
    explicit TProbe(TComponent* owner) : TCustomControl(owner) {}
    // Holds only CM_ notifications (any message at or above CM_BASE), WM_SIZE and WM_USER + 5, in
    // the order they arrive; all other messages pass through unrecorded.
    std::vector<win::UINT> Messages;
    TColor Fill = 0x0000FF;
    int Paints = 0;
    // WM_USER + 5 is recorded and answered with 42 without reaching the base class. A test can
    // therefore tell whether a message came through this Dispatch, whatever route it took.
    void Dispatch(TMessage& m) override {
        if (m.Msg >= CM_BASE || m.Msg == win::WM_SIZE || m.Msg == win::WM_USER + 5)
            Messages.push_back(m.Msg);
        if (m.Msg == win::WM_USER + 5) {
            m.Result = 42;
            return;
        }
        TCustomControl::Dispatch(m);
    }
    // True if the message arrived at least once since Messages was last cleared.
    bool Got(win::UINT msg) const { return std::count(Messages.begin(), Messages.end(), msg) > 0; }

protected:
    // Counts each paint and fills the whole client rectangle with Fill. Pixel checks can then tell
    // this control's area from its parent's and its children's.
    void Paint() override {
        ++Paints;
        GetCanvas()->GetBrush()->SetColor(Fill);
        GetCanvas()->FillRect(GetClientRect());
    }
};

// A windowless probe: it fills its own 0,0 to width,height box, so its pixels show where the
// parent's canvas placed it.
class TGraphicProbe : public TGraphicControl {
public:
    explicit TGraphicProbe(TComponent* owner) : TGraphicControl(owner) {}
    TColor Fill = 0x00FF00;

protected:
    void Paint() override {
        GetCanvas()->GetBrush()->SetColor(Fill);
        GetCanvas()->FillRect({0, 0, GetWidth(), GetHeight()});
    }
};

TEST_F(ControlsFixture, WindowsAreMadeOnAClassPerControlClassAndMessagesReachWndProc) {
    TForm* form = MakeForm();
    auto* probe = new TProbe(form);
    probe->SetBounds(10, 10, 50, 40);
    probe->SetParent(form);
    // The class name checked next comes from the control's class, so each control class gets its
    // own window class.
    ASSERT_TRUE(probe->HandleAllocated()); // the parent has its window: the child gets one at once
    EXPECT_EQ(win::GetClassNameString(probe->GetHandle()), "TProbe");
    EXPECT_EQ(TWinControl::FindControl(probe->GetHandle()), probe);
    EXPECT_EQ(win::GetParent(probe->GetHandle()), form->GetHandle());
    // Sent through the window system or performed directly, the message reaches the same Dispatch.
    EXPECT_EQ(win::SendMessage(probe->GetHandle(), win::WM_USER + 5, 0, 0), 42);
    // Perform calls Dispatch directly, without the window system, and gets the same 42.
    EXPECT_EQ(probe->Perform(win::WM_USER + 5), 42);
    // Unknown messages go to the window procedure the class was built on.
    probe->SetText("hello");
    EXPECT_EQ(win::GetWindowTextString(probe->GetHandle()), "hello");
    EXPECT_TRUE(probe->Got(CM_TEXTCHANGED));

    // A new window after RecreateWnd keeps the control's state.
    win::HWND before = probe->GetHandle();
    // RecreateWnd destroys the old window, so that handle is no longer valid. The new window takes
    // the text and the 50-pixel width from the control, not from the old window.
    probe->RecreateWnd();
    EXPECT_NE(probe->GetHandle(), before);
    EXPECT_FALSE(win::IsWindow(before));
    EXPECT_EQ(win::GetWindowTextString(probe->GetHandle()), "hello");
    TRect r;
    win::GetWindowRect(probe->GetHandle(), &r);
    EXPECT_EQ(r.Width(), 50);
}

TEST_F(ControlsFixture, ChildWithoutParentWindowIsRefusedAndFreeingAParentFreesItsChildren) {
    // A control with no parent has no window to create its own in, so asking for a handle throws.
    TProbe lonely(nullptr);
    EXPECT_THROW(lonely.HandleNeeded(), EInvalidOperation);

    TForm* form = MakeForm();
    auto* outer = new TProbe(nullptr); // not owned: the parent frees it
    outer->SetParent(form);
    auto* inner = new TProbe(nullptr);
    inner->SetParent(outer);
    win::HWND innerWindow = inner->GetHandle();
    // Making outer a child of its own child would form a loop of parents, so SetParent throws.
    EXPECT_THROW(outer->SetParent(inner), EInvalidOperation);
    form->Free();
    EXPECT_FALSE(win::IsWindow(innerWindow)); // and ASan sees nothing leak or dangle
}

struct AlignCase {
    TAlign Align;
    TRect Expected; // in a 400 x 300 client after a 50 px top bar
};

TEST_F(ControlsFixture, AlignedChildrenFillTheirSidesInOrderAndFollowResizes) {
    TForm* form = MakeForm();
    form->SetClientWidth(400);
    form->SetClientHeight(300);
    auto make = [&](TAlign a, int w, int h) {
        auto* c = new TProbe(form);
        c->SetBounds(0, 0, w, h);
        c->SetAlign(a);
        c->SetParent(form);
        return c;
    };
    // Top and bottom bars take the full 400 width; left and right fit between y 50 and 300 - 20 =
    // 280; the client control gets the rest, x 60 to 400 - 30 = 370.
    TProbe* top = make(alTop, 10, 50);
    TProbe* bottom = make(alBottom, 10, 20);
    TProbe* left = make(alLeft, 60, 10);
    TProbe* right = make(alRight, 30, 10);
    TProbe* client = make(alClient, 1, 1);
    EXPECT_EQ(top->GetBoundsRect(), (TRect{0, 0, 400, 50}));
    EXPECT_EQ(bottom->GetBoundsRect(), (TRect{0, 280, 400, 300}));
    EXPECT_EQ(left->GetBoundsRect(), (TRect{0, 50, 60, 280}));
    EXPECT_EQ(right->GetBoundsRect(), (TRect{370, 50, 400, 280}));
    EXPECT_EQ(client->GetBoundsRect(), (TRect{60, 50, 370, 280}));

    // The user drags the frame: the window system resizes, the layout follows.
    TRect w;
    win::GetWindowRect(form->GetHandle(), &w);
    // Growing the window by 100 x 40 gives a 500 x 340 client: the bottom bar moves to 320..340,
    // the right bar to 470..500, and the client control widens to 60..470.
    win::SetWindowPos(form->GetHandle(), nullptr, 0, 0, w.Width() + 100, w.Height() + 40,
                      win::SWP_NOMOVE | win::SWP_NOZORDER);
    EXPECT_EQ(form->GetClientWidth(), 500);
    EXPECT_EQ(bottom->GetBoundsRect(), (TRect{0, 320, 500, 340}));
    EXPECT_EQ(right->GetBoundsRect(), (TRect{470, 50, 500, 320}));
    EXPECT_EQ(client->GetBoundsRect(), (TRect{60, 50, 470, 320}));
    // The client control's new size reaches it as a WM_SIZE message, which the probe records.
    EXPECT_TRUE(client->Got(win::WM_SIZE));

    // A hidden aligned control gives its room back.
    left->SetVisible(false);
    EXPECT_EQ(client->GetBoundsRect(), (TRect{0, 50, 470, 320}));
    // A form too small for its bars never gives negative sizes.
    form->SetClientHeight(30);
    EXPECT_GE(client->GetHeight(), 0);
    EXPECT_GE(right->GetHeight(), 0);
}

// A bar along one side of its parent that wraps into two rows when it is short: told its new length by its
// parent's layout, it makes itself as thick as its rows, as a dock of command bars does.
class TWrappingBar : public TProbe {
public:
    using TProbe::TProbe;

protected:
    // Base alignment runs first. The bar then takes a thickness of 40 when its length along its
    // side is under 300, and 20 otherwise. For alTop in a 250-wide client: 250 < 300 gives 40, its
    // height of 20 gives grow 20, and for alBottom its top moves up 20 so the bottom edge stays
    // put.
    void AlignControls(TControl* control, TRect& rect) override {
        TProbe::AlignControls(control, rect);
        if (!GetParent())
            return;
        const bool vertical = GetAlign() == alLeft || GetAlign() == alRight;
        const int32_t thickness = (vertical ? GetHeight() : GetWidth()) < 300 ? 40 : 20;
        const int32_t grow = thickness - (vertical ? GetWidth() : GetHeight());
        if (grow == 0)
            return;
        // The far side's bar keeps its outer edge.
        GetParent()->DisableAlign();
        if (vertical)
            SetBounds(GetAlign() == alRight ? GetLeft() - grow : GetLeft(), GetTop(), thickness, GetHeight());
        else
            SetBounds(GetLeft(), GetAlign() == alBottom ? GetTop() - grow : GetTop(), GetWidth(), thickness);
        GetParent()->EnableAlign();
    }
};

// The user makes the form narrower (lower, for the side bars) and wider again: a bar that changes its
// thickness while the layout places it leaves the client control the room beside its new thickness.
TEST_F(ControlsFixture, AnAlignedControlThatTakesAnotherSizeLeavesTheRestByTheSizeItTook) {
    // Short: the bar's length is 250 < 300, so it is 40 thick; in 250 x 250 an alTop bar leaves
    // the client control 0,40,250,250. Long: 400 gives 20, leaving 0,20,400,400.
    struct Case {
        TAlign Align;
        TRect Short, Long; // the client control's bounds in a 250 x 250 and a 400 x 400 client
    } cases[] = {
        {alTop, {0, 40, 250, 250}, {0, 20, 400, 400}},
        {alBottom, {0, 0, 250, 210}, {0, 0, 400, 380}},
        {alLeft, {40, 0, 250, 250}, {20, 0, 400, 400}},
        {alRight, {0, 0, 210, 250}, {0, 0, 380, 400}},
    };
    for (const Case& c : cases) {
        TForm* form = MakeForm();
        form->SetClientWidth(400);
        form->SetClientHeight(400);
        auto* bar = new TWrappingBar(form);
        bar->SetBounds(0, 0, 20, 20);
        bar->SetAlign(c.Align);
        bar->SetParent(form);
        auto* client = new TProbe(form);
        client->SetAlign(alClient);
        client->SetParent(form);
        TRect w;
        win::GetWindowRect(form->GetHandle(), &w);
        // The frame is the window's size minus the 400 x 400 client, so each side set below is a
        // client size.
        const int32_t frameW = w.Width() - 400, frameH = w.Height() - 400;
        // Going short, long, short, long checks that the bar both thickens and thins, and that the
        // client control follows each time.
        for (int32_t side : {250, 400, 250, 400}) {
            win::SetWindowPos(form->GetHandle(), nullptr, 0, 0, side + frameW, side + frameH,
                              win::SWP_NOMOVE | win::SWP_NOZORDER);
            EXPECT_EQ(client->GetBoundsRect(), side == 250 ? c.Short : c.Long) << int(c.Align) << " at " << side;
        }
        form->Free();
    }
}

TEST_F(ControlsFixture, ScalingMovesEveryEdgeByTheRatioAndReachesTheChildren) {
    TForm* form = MakeForm({100, 100, 500, 400});
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(10, 10, 101, 51);
    auto* inner = new TProbe(form);
    inner->SetParent(panel);
    inner->SetBounds(3, 5, 21, 11);
    auto* graphic = new TGraphicProbe(form);
    graphic->SetParent(form);
    graphic->SetBounds(120, 10, 20, 20);
    // ScaleBy(3, 2) multiplies every edge by 1.5.
    form->ScaleBy(3, 2);
    // Each edge scales with MulDiv's rounding: 10 * 1.5 = 15, 111 * 1.5 = 166.5 -> 167.
    EXPECT_EQ(panel->GetBoundsRect(), (TRect{15, 15, 167, 92}));
    // inner's edges 3,5,24,16 become 4.5, 7.5, 36, 24, rounded to 5, 8, 36, 24. Its parent panel
    // scaled it in the panel's own coordinates.
    EXPECT_EQ(inner->GetBoundsRect(), (TRect{5, 8, 36, 24}));
    // A graphic control scales too: 120,10,140,30 becomes 180,15,210,45.
    EXPECT_EQ(graphic->GetBoundsRect(), (TRect{180, 15, 210, 45}));
    form->ScaleBy(1, 1); // nothing moves
    EXPECT_EQ(inner->GetBoundsRect(), (TRect{5, 8, 36, 24}));
}

TEST_F(ControlsFixture, AnchorsKeepDistancesToTheSidesTheyHold) {
    TForm* form = MakeForm();
    form->SetClientWidth(400);
    form->SetClientHeight(300);
    struct Case {
        TAnchors Anchors;
        // The client grows by 100 x 50. A held right edge keeps its distance to the right side, so
        // with akRight alone the button moves 100. With akLeft and akRight it keeps both distances
        // and widens to 180. With no anchors it moves half the growth: 350,275.
        TRect After; // placed at (300, 250, 80 x 30), then the client grows by (100, 50)
    } cases[] = {
        {{akLeft, akTop}, {300, 250, 380, 280}},
        {{akRight, akBottom}, {400, 300, 480, 330}},
        {{akLeft, akRight, akTop}, {300, 250, 480, 280}},
        {{akLeft, akTop, akBottom}, {300, 250, 380, 330}},
        {{akLeft, akRight, akTop, akBottom}, {300, 250, 480, 330}},
        {TAnchors{}, {350, 275, 430, 305}},
    };
    std::vector<TButton*> buttons;
    for (auto& c : cases) {
        auto* b = new TButton(form);
        b->SetParent(form);
        b->SetBounds(300, 250, 80, 30);
        b->SetAnchors(c.Anchors);
        buttons.push_back(b);
    }
    form->SetClientWidth(500);
    form->SetClientHeight(350);
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i]->GetBoundsRect(), cases[i].After) << "case " << i;
        TRect w;
        // The window's own position is read back as well, so that a rectangle changed only in the
        // control's fields would fail.
        win::GetWindowRect(buttons[i]->GetHandle(), &w);
        TPoint tl{w.Left, w.Top};
        win::ScreenToClient(form->GetHandle(), &tl);
        EXPECT_EQ(tl.X, cases[i].After.Left) << "the window itself moved, case " << i;
    }
}

TEST_F(ControlsFixture, FontAndColourFollowTheParentUntilSetOnTheControl) {
    TForm* form = MakeForm();
    auto* follower = new TProbe(form);
    follower->SetParent(form);
    auto* own = new TProbe(form);
    own->SetParent(form);
    // Setting a size on the control's own font turns ParentFont off, so later font changes on the
    // form leave this control at 20.
    own->GetFont()->SetSize(20);
    EXPECT_FALSE(own->GetParentFont());
    own->SetParentColor(true);
    // Cleared so that the CM_FONTCHANGED check below sees only the notice caused by the form's
    // font change.
    follower->Messages.clear();

    form->GetFont()->SetName("Arial");
    form->GetFont()->SetSize(14);
    EXPECT_TRUE(follower->Got(CM_FONTCHANGED));
    EXPECT_EQ(follower->GetFont()->GetSize(), 14);
    EXPECT_EQ(follower->GetFont()->GetName(), "Arial");
    EXPECT_TRUE(follower->GetParentFont());
    EXPECT_EQ(own->GetFont()->GetSize(), 20);

    // Only own has ParentColor on, so only it takes the form's colour; follower keeps its own.
    form->SetColor(0x123456);
    EXPECT_EQ(own->GetColor(), 0x123456);
    EXPECT_TRUE(own->GetParentColor());
    EXPECT_NE(follower->GetColor(), 0x123456);
    // Setting a colour on the control turns ParentColor off again.
    own->SetColor(0x00FF00);
    EXPECT_FALSE(own->GetParentColor());
}

TEST_F(ControlsFixture, PaintDrawsTheControlAndItsGraphicChildrenAtTheirPlaces) {
    TForm* form = MakeForm();
    form->SetColor(0xFFFFFF);
    auto* probe = new TProbe(form);
    probe->SetBounds(20, 30, 100, 80);
    probe->SetParent(form);
    auto* dot = new TGraphicProbe(form);
    dot->SetBounds(10, 10, 20, 20);
    dot->SetParent(probe);
    // Repaint, then ProcessMessages, so the paint has reached the headless screen before its
    // pixels are read.
    probe->Repaint();
    Application->ProcessMessages();
    TPoint org = probe->ClientToScreen({0, 0});
    // Pixel 5,5 is the probe's fill. Pixel 15,15 lies in the dot (10..29 in each direction) and
    // shows the dot's fill on top.
    EXPECT_EQ(FScreen.ScreenPixel(org.X + 5, org.Y + 5), win::COLORREF(0x0000FF));
    EXPECT_EQ(FScreen.ScreenPixel(org.X + 15, org.Y + 15), win::COLORREF(0x00FF00));
    EXPECT_EQ(FScreen.ScreenPixel(org.X + 31, org.Y + 31), win::COLORREF(0x0000FF)); // clipped to the child
    TPoint formOrg = form->ClientToScreen({0, 0});
    EXPECT_EQ(FScreen.ScreenPixel(formOrg.X + 5, formOrg.Y + 5), win::COLORREF(0xFFFFFF));

    // A canvas outside a paint event draws straight to the window.
    TControlCanvas canvas;
    canvas.SetControl(dot);
    canvas.GetBrush()->SetColor(0xFF0000);
    canvas.FillRect({0, 0, 5, 5});
    // FreeHandle releases the canvas's device context once drawing is done.
    canvas.FreeHandle();
    EXPECT_EQ(FScreen.ScreenPixel(org.X + 11, org.Y + 11), win::COLORREF(0xFF0000));
}

TEST_F(ControlsFixture, MouseEventsReachTheControlUnderTheMouseInItsCoordinates) {
    TForm* form = MakeForm();
    auto* probe = new TProbe(form);
    probe->SetBounds(20, 30, 100, 80);
    probe->SetParent(form);
    auto* dot = new TGraphicProbe(form);
    dot->SetBounds(50, 40, 30, 20);
    dot->SetParent(probe);
    std::vector<std::string> log;
    // Each handler logs its name and the coordinates it was given. who points to a string literal,
    // which outlives the handlers.
    auto trace = [&log](const char* who) {
        return [&log, who](TObject*, TMouseButton, TShiftState, int32_t x, int32_t y) {
            log.push_back(std::string(who) + " " + std::to_string(x) + "," + std::to_string(y));
        };
    };
    probe->OnMouseDown = trace("probe down");
    probe->OnMouseUp = trace("probe up");
    probe->OnClick = [&](TObject*) { log.push_back("probe click"); };
    probe->OnMouseEnter = [&](TObject*) { log.push_back("probe enter"); };
    probe->OnMouseLeave = [&](TObject*) { log.push_back("probe leave"); };
    dot->OnMouseDown = trace("dot down");
    dot->OnMouseUp = trace("dot up");
    dot->OnClick = [&](TObject*) { log.push_back("dot click"); };
    dot->OnMouseEnter = [&](TObject*) { log.push_back("dot enter"); };
    dot->OnMouseLeave = [&](TObject*) { log.push_back("dot leave"); };

    TPoint o = probe->ClientToScreen({0, 0});
    // One event at a time, as a person moves the mouse.
    auto mouse = [&](win::MouseAction a, int x, int y) {
        FScreen.InjectMouse(a, {o.X + x, o.Y + y});
        Application->ProcessMessages();
    };
    auto click = [&](int x, int y) {
        mouse(win::MouseAction::LeftDown, x, y);
        mouse(win::MouseAction::LeftUp, x, y);
    };
    mouse(win::MouseAction::Move, 5, 5);
    click(5, 6);
    mouse(win::MouseAction::Move, 55, 45);
    // The dot is at 50,40 in the probe, so probe point 56,45 reaches the dot as 6,5.
    click(56, 45);
    // Pressed on the dot and released off it: no click, but the dot still gets the release.
    mouse(win::MouseAction::LeftDown, 60, 50);
    mouse(win::MouseAction::Move, 5, 5);
    mouse(win::MouseAction::LeftUp, 5, 5);
    // Moving outside the probe gives the dot's leave and then the probe's leave, as the expected
    // log ends.
    mouse(win::MouseAction::Move, -15, -15);
    std::vector<std::string> expected{"probe enter",    "probe down 5,6", "probe up 5,6", "probe click",
                                      "dot enter",      "dot down 6,5",   "dot up 6,5",   "dot click",
                                      "dot down 10,10", "dot up -45,-35", "dot leave",    "probe leave"};
    EXPECT_EQ(log, expected);
}

TEST_F(ControlsFixture, KeysGoToTheFocusedControlAfterTheFormWhenItPreviews) {
    TForm* form = MakeForm();
    auto* probe = new TProbe(form);
    probe->SetParent(form);
    probe->SetTabStop(true);
    std::string log;
    probe->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState s) {
        log += "down" + std::to_string(key) + (s.Contains(ssShift) ? "S" : "") + " ";
    };
    probe->OnKeyPress = [&](TObject*, char& key) { log += std::string("press") + key + " "; };
    probe->OnKeyUp = [&](TObject*, uint16_t& key, TShiftState) { log += "up" + std::to_string(key) + " "; };
    probe->SetFocus();
    EXPECT_TRUE(probe->Focused());
    EXPECT_EQ(form->GetActiveControl(), probe);
    // Typing a capital A sends shift down (16), A down (65) with shift held, the character, A up,
    // then shift up.
    FScreen.InjectText("A");
    Application->ProcessMessages();
    EXPECT_EQ(log, "down16S down65S pressA up65 up16 ");

    log.clear();
    form->SetKeyPreview(true);
    form->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) {
        log += "form" + std::to_string(key) + " ";
        // Setting the key to zero in the form's preview keeps KeyDown from the control, but the
        // control still gets the character and the key up: "pressx up88".
        if (key == 'X')
            key = 0; // the form eats it
    };
    FScreen.InjectKeyPress('X');
    FScreen.InjectKeyPress('Y');
    Application->ProcessMessages();
    EXPECT_EQ(log, "form88 pressx up88 form89 down89 pressy up89 ");
}

TEST_F(ControlsFixture, DisabledControlsGetNoInputAndTabMovesTheFocusInTabOrder) {
    TForm* form = MakeForm();
    auto* a = new TButton(form);
    a->SetParent(form);
    auto* b = new TButton(form);
    b->SetParent(form);
    b->SetTop(40);
    auto* c = new TButton(form);
    c->SetParent(form);
    c->SetTop(80);
    // Moving c to tab order 0 pushes a to 1, and b follows after a.
    c->SetTabOrder(0);
    EXPECT_EQ(a->GetTabOrder(), 1);
    b->SetEnabled(false);
    EXPECT_FALSE(win::IsWindowEnabled(b->GetHandle()));
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    // A click on the disabled b does not reach its OnClick.
    FScreen.InjectClick(b->ClientToScreen({5, 5}));
    Application->ProcessMessages();
    EXPECT_EQ(clicks, 0);

    c->SetFocus();
    FScreen.InjectKeyPress(win::VK_TAB);
    Application->ProcessMessages();
    EXPECT_TRUE(a->Focused());
    // From a, the next control in order is b, which is disabled and skipped, so the focus wraps to
    // c.
    FScreen.InjectKeyPress(win::VK_TAB); // b is disabled: back to c
    Application->ProcessMessages();
    EXPECT_TRUE(c->Focused());
}

TEST_F(ControlsFixture, AFreedWindowedControlLeavesTheTabOrder) {
    TForm* form = MakeForm();
    auto* a = new TButton(form);
    a->SetParent(form);
    auto* b = new TButton(form);
    b->SetParent(form);
    b->SetTop(40);
    auto* c = new TButton(form);
    c->SetParent(form);
    c->SetTop(80);
    b->SetFocus();
    Application->ProcessMessages();
    // b is deleted directly while it has the focus, then a is freed: both must leave the tab
    // order, so c moves up to 0.
    delete b; // focused, freed without Free
    a->Free();
    EXPECT_EQ(c->GetTabOrder(), 0);
    c->SetFocus();
    FScreen.InjectKeyPress(win::VK_TAB); // walks the tab order: only c is left
    Application->ProcessMessages();
    EXPECT_TRUE(c->Focused());
}

TEST_F(ControlsFixture, TheCursorIsTheControlsOwnUnlessTheScreenSetsOne) {
    TForm* form = MakeForm();
    auto* probe = new TProbe(form);
    probe->SetBounds(10, 10, 100, 100);
    probe->SetParent(form);
    probe->SetCursor(crHandPoint);
    auto* dot = new TGraphicProbe(form);
    dot->SetBounds(50, 50, 20, 20);
    dot->SetCursor(crCross);
    dot->SetParent(probe);
    // Moves the mouse over a probe point, processes the move, and returns which standard cursor is
    // shown. The calls below each use a different point.
    auto cursorAt = [&](int x, int y) {
        FScreen.InjectMouse(win::MouseAction::Move, probe->ClientToScreen({x, y}));
        Application->ProcessMessages();
        return win::StandardCursorId(win::GetCursor());
    };
    EXPECT_EQ(cursorAt(5, 5), win::IDC_HAND);
    EXPECT_EQ(cursorAt(55, 55), win::IDC_CROSS);
    // A screen cursor other than crDefault is shown over every control; setting crDefault shows
    // the controls' own cursors again.
    Screen->SetCursor(crHourGlass);
    EXPECT_EQ(cursorAt(5, 6), win::IDC_WAIT);
    Screen->SetCursor(crDefault);
    EXPECT_EQ(cursorAt(5, 7), win::IDC_HAND);
}

} // namespace

TEST_F(ControlsFixture, AnAutoSizingControlFitsItsChildrenAsTheyChange) {
    TForm* form = MakeForm();
    auto* box = new TProbe(form);
    box->SetParent(form);
    box->SetBounds(10, 10, 300, 200);
    auto* a = new TProbe(form);
    a->SetParent(box);
    a->SetBounds(5, 5, 40, 30);
    auto* b = new TGraphicProbe(form);
    b->SetParent(box);
    b->SetBounds(60, 10, 20, 50);
    auto* filler = new TProbe(form);
    filler->SetParent(box);
    // The bottom-aligned filler is left out of the fitting: the box's size comes from a (right 45,
    // bottom 35) and b (right 80, bottom 60).
    filler->SetAlign(alBottom); // aligned children follow the size, they do not set it
    filler->SetHeight(10);

    // Turning AutoSize on fits the box to its children at once: 80 x 60.
    box->SetAutoSize(true);
    EXPECT_EQ(box->GetWidth(), 80);
    EXPECT_EQ(box->GetHeight(), 60);
    b->SetBounds(60, 10, 20, 90); // a graphic child grows
    EXPECT_EQ(box->GetHeight(), 100);
    a->SetBounds(5, 5, 140, 30); // a windowed child grows
    EXPECT_EQ(box->GetWidth(), 145);
    b->Hide();
    // With b hidden only a counts, so the height drops to a's bottom, 35, and the 10-pixel filler
    // moves to 35 - 10 = 25.
    EXPECT_EQ(box->GetHeight(), 35);
    EXPECT_EQ(filler->GetTop(), 25); // the aligned child followed the new size
    // Limits still hold; without children nothing changes.
    box->GetConstraints()->SetMaxWidth(100);
    a->SetWidth(400);
    EXPECT_EQ(box->GetWidth(), 100);
    a->Free();
    // With no unaligned child left, the box keeps its last width.
    EXPECT_EQ(box->GetWidth(), 100);
    box->SetAutoSize(false);
    // With AutoSize off, showing b again no longer changes the box's height.
    b->Show();
    EXPECT_EQ(box->GetHeight(), 35);
}

TEST_F(ControlsFixture, DockedControlsShareTheSiteWithGrabbersAndCloseButtons) {
    TForm* form = MakeForm({100, 100, 500, 400});
    auto* site = new TProbe(form);
    site->SetParent(form);
    site->SetBounds(0, 0, 300, 200);
    auto* a = new TProbe(form);
    a->SetParent(form);
    auto* b = new TProbe(form);
    b->SetParent(form);
    // ManualDock returns false while the target is not a dock site.
    EXPECT_FALSE(a->ManualDock(site)); // not a dock site yet
    site->SetDockSite(true);
    site->SetUseDockManager(true);
    ASSERT_NE(site->GetDockManager(), nullptr);
    TWinControl* endedIn = nullptr;
    a->OnEndDock = [&](TObject*, TObject* target, int32_t, int32_t) {
        endedIn = dynamic_cast<TWinControl*>(target);
    };
    ASSERT_TRUE(a->ManualDock(site));
    EXPECT_EQ(endedIn, site);
    // Docking b against a with alTop puts b above a. The site's client height is split in half,
    // and each half starts with a 12-pixel grabber.
    ASSERT_TRUE(b->ManualDock(site, a, alTop)); // before a
    EXPECT_EQ(a->GetHostDockSite(), site);
    EXPECT_EQ(a->GetParent(), site);
    EXPECT_EQ(site->GetDockClientCount(), 2);
    // One above the other, each under a 12-pixel grabber.
    TRect client = site->GetClientRect();
    // With a client 200 high, for example, b spans 12..100, and a starts at 112 with height 88.
    EXPECT_EQ(b->GetBoundsRect(), (TRect{0, 12, client.Right, client.Bottom / 2}));
    EXPECT_EQ(a->GetTop(), client.Bottom / 2 + 12);
    EXPECT_EQ(a->GetHeight(), client.Bottom - client.Bottom / 2 - 12);
    // Aligned to the top of its parent, the site puts them side by side with grabbers on the left.
    site->SetAlign(alTop);
    client = site->GetClientRect();
    EXPECT_EQ(b->GetBoundsRect(), (TRect{12, 0, client.Right / 2, client.Bottom}));
    EXPECT_EQ(a->GetLeft(), client.Right / 2 + 12);

    // The close button of b's grabber hides b; a takes the whole site.
    TRect close = site->GetDockManager()->CloseButtonRect(site->GetDockManager()->GetControlBounds(b));
    TPoint p = site->ClientToScreen({close.Left + 2, close.Top + 2});
    // A click inside the close button of b's grabber hides b, and a then fills the site from x 12.
    FScreen.InjectClick(p);
    Application->ProcessMessages();
    EXPECT_FALSE(b->GetVisible());
    EXPECT_EQ(a->GetBoundsRect(), (TRect{12, 0, client.Right, client.Bottom}));

    // Floating takes a control out of the site; freeing a docked control leaves it too.
    ASSERT_TRUE(a->ManualFloat({0, 0, 50, 50}));
    EXPECT_EQ(a->GetHostDockSite(), nullptr);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(site->GetDockClientCount(), 1);
    b->Free();
    EXPECT_EQ(site->GetDockClientCount(), 0);
    a->Free();
}
