/*
 * Tests MDI behaviour on a headless screen driven by a manual clock. The fixture builds an MDI
 * frame with a 30-pixel panel aligned along its top, then three children, a, b and c, shown in
 * turn. Each test therefore starts with c active and the order "cba". Events is cleared after
 * setup, so it holds only the activation changes a test causes itself. The helpers read the
 * frame's state through its MDI accessors, a WM_MDIGETACTIVE message, and queued keyboard input
 * pumped by ProcessMessages.
 */
#include "platform/backend/headless/HeadlessScreen.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/kernel/Kernel.h"
#include "platform/win/user/Input.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/User.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vcl;

namespace {

// An MDI frame (the main form, with a panel along its top) and three child forms a, b, c shown in turn, each
// with an edit; every child records its OnActivate and OnDeactivate.
class MdiForms : public ::testing::Test {
protected:
    // Input and application state are reset first so that nothing queued by an earlier test leaks
    // in; a stall grace of zero keeps the headless screen from waiting.
    void SetUp() override {
        win::ResetInputState();
        FScreen.SetStallGraceMs(0);
        Application->ResetForTesting();
        Application->CreateForm(Frame);
        Frame->SetFormStyle(fsMDIForm);
        Frame->SetBounds(0, 0, 640, 480);
        auto* panel = new TPanel(Frame);
        panel->SetParent(Frame);
        panel->SetAlign(alTop);
        panel->SetHeight(30);
        Frame->Show();
        // Showing each child activates it, so after the loop c is in front and b and a follow,
        // which the tests take as their starting point.
        for (const char* name : {"a", "b", "c"}) {
            auto* child = new TForm(Application);
            child->SetName(name);
            child->SetFormStyle(fsMDIChild);
            child->SetBounds(10, 10, 200, 150);
            auto* edit = new TEdit(child);
            edit->SetParent(child);
            child->OnActivate = [this, name](TObject*) { Events += std::string("+") + name; };
            child->OnDeactivate = [this, name](TObject*) { Events += std::string("-") + name; };
            child->Show();
            Children.push_back(child);
        }
        Events.clear();
    }
    void TearDown() override {
        // Forms are freed from the last index down, since each Free shrinks the screen's form
        // count. Messages those windows posted are then drained so they cannot reach the next
        // test.
        while (Screen->GetFormCount() > 0)
            Screen->GetForm(Screen->GetFormCount() - 1)->Free();
        win::MSG m;
        while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) {
        }
        Application->ResetForTesting();
        win::ResetInputState();
    }

    // The frame's children by name, the active one first.
    std::string Order() {
        std::string order;
        for (int32_t i = 0; i < Frame->GetMDIChildCount(); ++i)
            order += Frame->GetMDIChildren(i)->GetName();
        return order;
    }
    std::string Active() {
        TCustomForm* active = Frame->GetActiveMDIChild();
        return active ? active->GetName() : "-";
    }
    bool Zoomed() {
        win::BOOL zoomed = win::FALSE;
        // WM_MDIGETACTIVE writes the maximized flag into the BOOL that lParam points at. The
        // returned active child is ignored here.
        win::SendMessage(Frame->GetClientHandle(), win::WM_MDIGETACTIVE, 0, reinterpret_cast<win::LPARAM>(&zoomed));
        return zoomed != win::FALSE;
    }
    void CtrlKey(int vk) {
        // Control is pressed around one press and release of vk, and ProcessMessages then delivers
        // all four events to the focused window.
        win::QueueKeyInput(win::VK_CONTROL, true);
        win::QueueKeyInput(vk, true);
        win::QueueKeyInput(vk, false);
        win::QueueKeyInput(win::VK_CONTROL, false);
        Application->ProcessMessages();
    }

    // Members are built in declaration order, so the clock is installed before the headless screen
    // is constructed and stays installed until after it is destroyed.
    win::ManualClock FClock{100000};
    win::ScopedClock FClockScope{FClock};
    headless::HeadlessScreen FScreen;
    TForm* Frame = nullptr;
    std::vector<TForm*> Children;
    std::string Events;
};

TEST_F(MdiForms, TheFrameHoldsItsChildrenInTheClientBesideItsAlignedControls) {
    win::HWND client = Frame->GetClientHandle();
    ASSERT_NE(client, nullptr);
    char name[32];
    win::GetClassName(client, name, sizeof name);
    EXPECT_STREQ(name, "MDICLIENT");
    win::TRect r, frameClient;
    win::GetWindowRect(client, &r);
    win::GetClientRect(Frame->GetHandle(), &frameClient);
    // The panel takes the top 30 pixels of the frame's client area. The MDI client should
    // therefore start at client point (0, 30) and be 30 pixels shorter than that area.
    win::TPoint origin{0, 30};
    win::ClientToScreen(Frame->GetHandle(), &origin);
    EXPECT_EQ(r.Left, origin.X);
    EXPECT_EQ(r.Top, origin.Y);
    EXPECT_EQ(r.Width(), frameClient.Width());
    EXPECT_EQ(r.Height(), frameClient.Height() - 30);
    for (TForm* child : Children)
        EXPECT_EQ(win::GetParent(child->GetHandle()), client);
    EXPECT_EQ(Order(), "cba");
    EXPECT_EQ(Active(), "c");
    // A normal form has neither client nor children.
    EXPECT_EQ(Children[0]->GetClientHandle(), nullptr);
    EXPECT_EQ(Children[0]->GetActiveMDIChild(), nullptr);
    EXPECT_EQ(Children[0]->GetMDIChildCount(), 0);
    // With three children the valid indexes are 0 to 2, so index 3 must raise EListError.
    EXPECT_THROW(Frame->GetMDIChildren(3), EListError);
}

TEST_F(MdiForms, ChildrenActivateMaximizeAndRestoreAndTheListFollows) {
    TForm *a = Children[0], *b = Children[1], *c = Children[2];
    // c is deactivated before a is activated, giving "-c+a". a moves to the front while the others
    // keep their order: "cba" becomes "acb".
    a->Show();
    EXPECT_EQ(Active(), "a");
    EXPECT_EQ(Order(), "acb");
    EXPECT_EQ(Events, "-c+a");
    EXPECT_TRUE(a->GetActive());
    EXPECT_FALSE(c->GetActive());

    // Maximizing b also activates it, so "acb" becomes "bac".
    b->SetWindowState(wsMaximized);
    EXPECT_EQ(Active(), "b");
    EXPECT_EQ(Order(), "bac");
    EXPECT_TRUE(Zoomed());
    EXPECT_EQ(b->GetWindowState(), wsMaximized);
    // The maximized child's client area is the MDI client's.
    win::TRect clientArea, childArea;
    win::GetClientRect(Frame->GetClientHandle(), &clientArea);
    win::GetClientRect(b->GetHandle(), &childArea);
    EXPECT_EQ(childArea.Width(), clientArea.Width());
    EXPECT_EQ(childArea.Height(), clientArea.Height());

    // Another child activated takes the maximized state over.
    c->Show();
    EXPECT_EQ(Active(), "c");
    EXPECT_EQ(c->GetWindowState(), wsMaximized);
    EXPECT_EQ(b->GetWindowState(), wsNormal);
    // c became active from "bac", giving "cba". Restoring it clears the zoomed flag and leaves the
    // order unchanged.
    c->SetWindowState(wsNormal);
    EXPECT_FALSE(Zoomed());
    EXPECT_EQ(Order(), "cba");
}

TEST_F(MdiForms, AMinimizedChildSitsAtTheClientsBottomAndComesBackWithItsBounds) {
    TForm *a = Children[0], *b = Children[1];
    // Minimized children become 160 by 24 slots along the client's bottom, filled from the left in
    // the order they were minimized.
    b->SetWindowState(wsMinimized);
    a->SetWindowState(wsMinimized);
    EXPECT_EQ(a->GetWindowState(), wsMinimized);
    win::TRect client;
    win::GetClientRect(Frame->GetClientHandle(), &client);
    // Lined up from the left in the order they went down: b, then a.
    EXPECT_EQ(b->GetBoundsRect(), (TRect{0, client.Height() - 24, 160, client.Height()}));
    EXPECT_EQ(a->GetBoundsRect(), (TRect{160, client.Height() - 24, 320, client.Height()}));
    // Restoring b brings back its 200 by 150 bounds at (10, 10), and a slides into the first slot
    // at x 0.
    b->SetWindowState(wsNormal);
    EXPECT_EQ(b->GetWindowState(), wsNormal);
    EXPECT_EQ(b->GetBoundsRect(), (TRect{10, 10, 210, 160}));
    EXPECT_EQ(a->GetBoundsRect(), (TRect{0, client.Height() - 24, 160, client.Height()}));
}

TEST_F(MdiForms, AMaximizedChildsCaptionJoinsTheFramesTitle) {
    Frame->SetCaption("Loomwick");
    Children[1]->SetCaption("picture.gif");
    Children[1]->SetWindowState(wsMaximized);
    // While a child is maximized, the frame's window text becomes "<frame caption> - [<child
    // caption>]"; restoring the child brings the plain caption back.
    EXPECT_EQ(win::GetWindowTextString(Frame->GetHandle()), "Loomwick - [picture.gif]");
    // The form's own caption stays its own.
    EXPECT_EQ(Frame->GetCaption(), "Loomwick");
    Children[1]->SetWindowState(wsNormal);
    EXPECT_EQ(win::GetWindowTextString(Frame->GetHandle()), "Loomwick");
}

TEST_F(MdiForms, ACaptionDoubleClickMaximizesAndClosingTheMaximizedChildMaximizesTheNext) {
    TForm *a = Children[0], *c = Children[2];
    win::TRect w;
    win::GetWindowRect(c->GetHandle(), &w);
    // The point sits at the window's horizontal middle, halfway down the caption bar below the
    // frame border. Two click pairs are queued before one ProcessMessages call, so they arrive as
    // a double click.
    win::TPoint caption{(w.Left + w.Right) / 2,
                        w.Top + win::GetSystemMetrics(win::SM_CXFRAME) + win::GetSystemMetrics(win::SM_CYCAPTION) / 2};
    for (int i = 0; i < 2; ++i) {
        win::QueueMouseInput(win::MouseAction::LeftDown, caption);
        win::QueueMouseInput(win::MouseAction::LeftUp, caption);
    }
    Application->ProcessMessages();
    EXPECT_EQ(c->GetWindowState(), wsMaximized);

    c->Close();
    // Close does not free the child at once; pumping messages lets the free happen. b, next in
    // order, then becomes active and inherits the maximized state.
    Application->ProcessMessages(); // the closed child is freed
    EXPECT_EQ(Frame->GetMDIChildCount(), 2);
    EXPECT_EQ(Active(), "b");
    EXPECT_TRUE(Zoomed());
    EXPECT_EQ(Order(), "ba");
    EXPECT_EQ(Children[1]->GetWindowState(), wsMaximized);
    EXPECT_EQ(a->GetWindowState(), wsNormal);
}

TEST_F(MdiForms, CtrlF6AndCtrlF4ReachTheChildrenFromAnEditInside) {
    TForm* c = Children[2];
    // Setup leaves the focus inside c, so the keys below start from a control within the active
    // child.
    ASSERT_TRUE(c->GetActiveControl() || win::GetFocus());
    EXPECT_TRUE(win::IsChild(c->GetHandle(), win::GetFocus()));
    // Ctrl+F6 steps to the next child in order: c to b, then b to a. Ctrl+F4 closes the active
    // child, a, leaving two children.
    CtrlKey(win::VK_F6);
    EXPECT_EQ(Active(), "b");
    EXPECT_TRUE(win::IsChild(Children[1]->GetHandle(), win::GetFocus()));
    CtrlKey(win::VK_F6);
    EXPECT_EQ(Active(), "a");
    CtrlKey(win::VK_F4);
    EXPECT_EQ(Frame->GetMDIChildCount(), 2);
    EXPECT_EQ(Order(), "cb");
}

TEST_F(MdiForms, AnMdiChildNeedsAnMdiMainForm) {
    // The frame no longer an MDI frame: a new child cannot be made, and the frame has no client.
    TForm* orphan = new TForm(Application);
    orphan->SetFormStyle(fsMDIChild);
    // The orphan already has the child style when the frame drops fsMDIForm. The frame then has no
    // client for it, so Show raises EInvalidOperation.
    Frame->SetFormStyle(fsNormal);
    EXPECT_EQ(Frame->GetClientHandle(), nullptr);
    EXPECT_THROW(orphan->Show(), EInvalidOperation);
}

} // namespace
