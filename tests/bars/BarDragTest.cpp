// The user's drag of a toolbar by its grip or caption, driven by injected mouse and key input on the manual
// clock: floating off a dock, docking after the mouse rested, Ctrl, Escape, a bar that may not float, the
// order of the docks and the row a bar lands in.
#include "ToolbarTestSupport.h"

#include "bars/xbDockControl.h"
#include "platform/win/kernel/MulDiv.h"
#include "platform/win/user/Input.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"

using namespace bars;
using namespace barstest;

namespace {

win::TRect ScreenRect(vcl::TWinControl* control) {
    win::TRect r{};
    win::GetWindowRect(control->GetHandle(), &r);
    return r;
}

class BarDragTest : public ToolbarFixture {
protected:
    void SetUp() override {
        ToolbarFixture::SetUp();
        ShowFormOnOneMonitor();
    }
    TxbBar* ShowBar(TxbBarDockingStyle style, int32_t left = 200, int32_t top = 200) {
        TxbBar* bar = MakeBar(Buttons(3), style);
        bar->SetFloatLeft(left);
        bar->SetFloatTop(top);
        bar->SetFloatClientWidth(100);
        bar->SetVisible(true);
        bar->GetControl()->HandleNeeded();
        DrainMessages();
        return bar;
    }
    // A point on the grip of a docked bar, or on the caption of a floating one.
    static win::TPoint Handle(TxbBar* bar) {
        const win::TRect r = ScreenRect(bar->GetControl());
        if (bar->GetControl()->GetDockingStyle() == dsNone)
            return {r.Left + 10, r.Top + 5};
        if (bar->GetControl()->IsVertical())
            return {(r.Left + r.Right) / 2, r.Top + 3};
        return {r.Left + 3, (r.Top + r.Bottom) / 2};
    }
    // Presses on the handle and runs the scripted steps inside the drag loop; the button goes up at the end
    // unless the steps ended the drag.
    void Drag(TxbBar* bar, const std::function<void()>& steps, bool release = true) {
        const win::TPoint from = Handle(bar);
        FLast = from;
        TxbBarControl* window = bar->GetControl();
        ASSERT_EQ(win::SendMessage(window->GetHandle(), win::WM_NCHITTEST, 0, win::MAKELPARAM(from.X, from.Y)),
                  win::LRESULT(win::HTCLIENT));
        ASSERT_EQ(window->GetHitTestCode(), ToolbarHitMove);
        FScreen.InjectMouse(win::MouseAction::Move, from);
        steps();
        if (release)
            FScreen.ScriptMouse(win::MouseAction::LeftUp, FLast);
        FScreen.InjectMouse(win::MouseAction::LeftDown, from);
        DrainMessages();
        EXPECT_EQ(FScreen.ScriptLeft(), 0u);
    }
    void MoveTo(win::TPoint p) {
        FLast = p;
        FScreen.ScriptMouse(win::MouseAction::Move, p);
    }
    TxbDockControl* Dock(TxbBarDockingStyle style) { return Manager->GetBars()->GetDockControl(style); }
    win::TPoint InForm(int32_t x, int32_t y) { return Form->ClientToScreen(win::TPoint{x, y}); }

    win::TPoint FLast{0, 0};


    // The bar floats with the point pressed on its grip under `to`, keeping that point's share of the window.
    void ExpectFloatingWithGripAt(TxbBar* bar, win::TPoint from, const win::TRect& before, win::TPoint to) {
        TxbBarControl* window = bar->GetControl();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetDockingStyle(), dsNone);
        EXPECT_EQ(bar->GetDockingStyle(), dsNone);
        EXPECT_FALSE(window->GetMoving());
        EXPECT_EQ(Manager->GetBars()->GetMovingBarControl(), nullptr);
        EXPECT_EQ(win::GetCapture(), nullptr);
        EXPECT_TRUE(win::IsWindowVisible(window->GetHandle()));
        const win::TRect after = ScreenRect(window);
        const win::TPoint grab = window->GetDragCursorOffset(dsNone);
        EXPECT_EQ(after.Left, to.X - grab.X);
        EXPECT_EQ(after.Top, to.Y - grab.Y);
        EXPECT_EQ(grab.X, win::MulDiv(after.Right - after.Left, from.X - before.Left, before.Right - before.Left));
        // The bar keeps the floating place.
        EXPECT_EQ(bar->GetFloatLeft(), after.Left);
        EXPECT_EQ(bar->GetFloatTop(), after.Top);
    }
};

TEST_F(BarDragTest, ADockedBarFloatsAtOnceWithItsGripUnderTheCursor) {
    TxbBar* bar = ShowBar(dsTop);
    const win::TPoint from = Handle(bar);
    const win::TRect before = ScreenRect(bar->GetControl());
    const win::TPoint to = InForm(300, 250);
    Drag(bar, [&] { MoveTo(to); });
    // The press sat at 3 pixels of the docked window's width.
    ExpectFloatingWithGripAt(bar, from, before, to);
}

// A busy program takes the press when the mouse has long moved on: the drag starts at the press, not at the
// cursor of that later moment.
TEST_F(BarDragTest, TheDragStartsWhereTheButtonWentDownThoughTheMouseMovedOnBeforeThePressWasTaken) {
    TxbBar* bar = ShowBar(dsTop);
    const win::TPoint from = Handle(bar);
    const win::TRect before = ScreenRect(bar->GetControl());
    const win::TPoint to = InForm(300, 250);
    FScreen.InjectMouse(win::MouseAction::Move, from);
    FScreen.InjectMouse(win::MouseAction::LeftDown, from);
    FScreen.InjectMouse(win::MouseAction::Move, to);
    FScreen.ScriptMouse(win::MouseAction::LeftUp, to);
    DrainMessages();
    EXPECT_EQ(FScreen.ScriptLeft(), 0u);
    ExpectFloatingWithGripAt(bar, from, before, to);
}

// The drag follows the pointer the screen reports, also when motion never arrives as messages (a busy desktop
// loses the motion that comes while the bar's new window is being made): it reads the pointer on each turn of
// its loop, which turns every 50 ms without messages.
TEST_F(BarDragTest, TheBarFollowsThePointerWhoseMotionNeverArrived) {
    TxbBar* bar = ShowBar(dsTop);
    const win::TPoint from = Handle(bar);
    const win::TRect before = ScreenRect(bar->GetControl());
    const win::TPoint first = InForm(300, 250), then = InForm(340, 280);
    Drag(bar, [&] {
        MoveTo(first);
        FScreen.Script([&] { FScreen.SetPointer(then); });
        FScreen.ScriptAdvance(FClock, 50);
        FScreen.Script([&] { FScreen.SetPointer(std::nullopt); });
        FLast = then;
    });
    ExpectFloatingWithGripAt(bar, from, before, then);
}

TEST_F(BarDragTest, AFloatingBarDocksOnlyAfterTheMouseRestedOverTheDock) {
    TxbBar* bar = ShowBar(dsNone);
    ASSERT_NE(Dock(dsTop), nullptr);
    const win::TRect dock = ScreenRect(Dock(dsTop));
    const win::TPoint over{dock.Left + 300, dock.Top + 2};
    Drag(bar, [&] {
        MoveTo(over);
        FScreen.ScriptAdvance(FClock, 20);
        MoveTo({over.X + 20, over.Y});
        FScreen.ScriptAdvance(FClock, 20);
        FScreen.Script([&] { EXPECT_EQ(bar->GetControl()->GetDockingStyle(), dsNone); });
        FScreen.ScriptAdvance(FClock, 1);
        FScreen.Script([&] { EXPECT_EQ(bar->GetControl()->GetDockingStyle(), dsTop); });
    });
    EXPECT_EQ(bar->GetDockingStyle(), dsTop);
    EXPECT_EQ(bar->GetControl()->GetDockControl(), Dock(dsTop));
    EXPECT_EQ(bar->GetControl()->GetParent(), Dock(dsTop));
}

TEST_F(BarDragTest, CtrlKeepsTheBarFloatingAndReleasingItDocks) {
    TxbBar* bar = ShowBar(dsNone);
    const win::TRect dock = ScreenRect(Dock(dsTop));
    const win::TPoint over{dock.Left + 300, dock.Top + 2};
    Drag(bar, [&] {
        FScreen.Script([&] { FScreen.InjectKey(win::VK_CONTROL, true); });
        MoveTo(over);
        FScreen.ScriptAdvance(FClock, 50);
        FScreen.Script([&] { EXPECT_EQ(bar->GetControl()->GetDockingStyle(), dsNone); });
        FScreen.Script([&] { FScreen.InjectKey(win::VK_CONTROL, false); });
        FScreen.ScriptAdvance(FClock, 21);
        FScreen.Script([&] { EXPECT_EQ(bar->GetControl()->GetDockingStyle(), dsTop); });
    });
    EXPECT_EQ(bar->GetDockingStyle(), dsTop);
}

TEST_F(BarDragTest, EscapeEndsTheDragWhereTheBarIs) {
    TxbBar* bar = ShowBar(dsNone);
    const win::TPoint from = Handle(bar);
    const win::TRect before = ScreenRect(bar->GetControl());
    Drag(
        bar,
        [&] {
            MoveTo({from.X + 40, from.Y + 30});
            FScreen.Script([&] { FScreen.InjectKeyPress(win::VK_ESCAPE); });
        },
        false);
    EXPECT_EQ(win::GetCapture(), nullptr);
    const win::TRect after = ScreenRect(bar->GetControl());
    EXPECT_EQ(after.Left, before.Left + 40);
    EXPECT_EQ(after.Top, before.Top + 30);
    EXPECT_FALSE(bar->GetControl()->GetMoving());
    // The button going up later is no drag step.
    FScreen.InjectMouse(win::MouseAction::Move, {from.X + 100, from.Y + 100});
    FScreen.InjectMouse(win::MouseAction::LeftUp, {from.X + 100, from.Y + 100});
    DrainMessages();
    EXPECT_EQ(ScreenRect(bar->GetControl()).Left, after.Left);
}

TEST_F(BarDragTest, ABarThatMayNotFloatStaysDocked) {
    TxbBar* bar = ShowBar(dsTop);
    bar->SetNotDocking(TxbBarDockingStyles{dsNone});
    Drag(bar, [&] { MoveTo(InForm(300, 250)); });
    EXPECT_EQ(bar->GetControl()->GetDockingStyle(), dsTop);
    EXPECT_EQ(bar->GetControl()->GetParent(), Dock(dsTop));
}

TEST_F(BarDragTest, TheLeftDockWinsOverTheTopDock) {
    TxbBar* bar = ShowBar(dsNone);
    const win::TRect left = Dock(dsLeft)->GetDockingZone();
    const win::TRect top = Dock(dsTop)->GetDockingZone();
    const win::TPoint both{left.Left + 10, left.Top + 10};
    ASSERT_TRUE(win::Contains(left, both));
    ASSERT_TRUE(win::Contains(top, both));
    const TxbBars::TDockTarget target = Manager->GetBars()->FindDockAt(bar, both);
    EXPECT_EQ(target.Style, dsLeft);
    EXPECT_EQ(target.Dock, Dock(dsLeft));
    Drag(bar, [&] {
        MoveTo(both);
        FScreen.ScriptAdvance(FClock, 21);
    });
    EXPECT_EQ(bar->GetControl()->GetDockingStyle(), dsLeft);
    EXPECT_EQ(bar->GetDockingStyle(), dsLeft);
}

TEST_F(BarDragTest, InADockTheBarLandsInTheRowThePointGives) {
    TxbBar* first = ShowBar(dsTop);
    TxbBar* second = ShowBar(dsTop);
    second->SetVisible(false);
    second->SetRow(1);
    second->SetOneOnRow(true);
    second->SetVisible(true);
    DrainMessages();
    TxbDockControl* dock = Dock(dsTop);
    ASSERT_EQ(dock->GetRowCount(), 2);
    ASSERT_EQ(second->GetControl()->GetDockRowIndex(), 1);
    // Up into the first row, beside the first bar.
    const win::TRect firstRect = ScreenRect(first->GetControl());
    const win::TPoint target{firstRect.Right + 60, (firstRect.Top + firstRect.Bottom) / 2};
    int32_t row = -1;
    bool newRow = false;
    Drag(second, [&] {
        // What the dock says for the point the drag hands it, with the bar out of its dock as the move has it.
        FScreen.Script([&] {
            const win::TPoint offset = Manager->GetBars()->GetDragOffset();
            dock->UndockBar(second->GetControl(), false);
            dock->RowAtPoint({target.X + offset.X, target.Y + offset.Y}, row, newRow);
            dock->DockBar(second->GetControl(), Handle(second), false);
        });
        MoveTo(target);
    });
    EXPECT_EQ(row, 0);
    EXPECT_FALSE(newRow);
    EXPECT_EQ(dock->GetRowCount(), 1);
    EXPECT_EQ(second->GetControl()->GetDockRowIndex(), 0);
    EXPECT_EQ(second->GetControl()->GetDockColIndex(), 1);
    EXPECT_EQ(second->GetRow(), 0);
    EXPECT_FALSE(second->GetOneOnRow());
}


// An item whose control notes, when it is refreshed, whether the docks of its manager wait.
class TRefreshItem : public TSizedItem {
public:
    using TSizedItem::TSizedItem;
};
class TRefreshControl : public TSizedControl {
public:
    using TSizedControl::TSizedControl;
    void Refresh() override { DocksWaited.push_back(GetWindow()->GetBarManager()->GetDockUpdateLocked()); }
    static inline std::vector<bool> DocksWaited;
};

// The window system takes a floating bar's window away (as when its form's window goes): the bar's controls
// are refreshed while the docks wait, and the docks go on afterwards.
TEST_F(BarDragTest, TheDocksWaitWhileTheWindowSystemDestroysAToolbarWindow) {
    RegisterItemClass<TRefreshItem, TRefreshControl>("TRefreshItem", false);
    TxbBar* bar = Manager->GetBars()->Add();
    bar->SetDockingStyle(dsNone);
    bar->SetFloatLeft(200);
    bar->SetFloatTop(200);
    for (int i = 0; i < 3; ++i)
        bar->GetItemLinks()->Add()->SetItem(new TRefreshItem(Form));
    bar->SetVisible(true);
    TxbBarControl* window = bar->GetControl();
    window->HandleNeeded();
    DrainMessages();
    TRefreshControl::DocksWaited.clear();
    win::DestroyWindow(window->GetHandle());
    EXPECT_EQ(TRefreshControl::DocksWaited, std::vector<bool>(3, true));
    EXPECT_FALSE(Manager->GetDockUpdateLocked());
    EXPECT_FALSE(bar->GetVisible());
    DrainMessages();
    delete bar;
    UnregisterItemClass(typeid(TRefreshItem));
}

} // namespace
