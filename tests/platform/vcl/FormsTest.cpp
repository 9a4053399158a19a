/*
 * Tests form behaviour of the vcl layer on a headless screen driven by a manual clock. The fixture
 * resets input and application state before each test; afterwards it frees every remaining form
 * and drains the message queue, so no window or posted message reaches the next test. Modal tests
 * queue scripted steps with FScreen.Script or ScriptKeyPress before calling ShowModal; those steps
 * run while the modal loop pumps, and the test checks the returned result afterwards. Dialog
 * builds the OK/Cancel form most tests reuse. The second namespace adds a control that records the
 * CM_FOCUSCHANGED notices its form sends.
 */
#include "platform/vcl/Forms.h"

#include "platform/backend/headless/HeadlessScreen.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Icon.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/kernel/Kernel.h"
#include "platform/win/user/Input.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/User.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vcl;

namespace {

class FormsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        win::ResetInputState();
        FScreen.SetStallGraceMs(0);
        Application->ResetForTesting();
    }
    // Freeing a form removes it from Screen's list, so taking form 0 each time ends the loop once
    // the count reaches zero. Draining the queue then discards messages posted during the test,
    // such as WM_CLOSE or a deferred free.
    void TearDown() override {
        while (Screen->GetFormCount() > 0)
            Screen->GetForm(0)->Free();
        win::MSG m;
        while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) {
        }
        Application->ResetForTesting();
        win::ResetInputState();
    }
    // The clock starts at 100000 and is installed by FClockScope for the fixture's lifetime.
    // FClockScope is built from FClock, so it must stay declared after it.
    win::ManualClock FClock{100000};
    win::ScopedClock FClockScope{FClock};
    headless::HeadlessScreen FScreen;
};

// An OK/Cancel dialog with an edit-like control holding the focus.
struct Dialog {
    // Every control belongs to Form and is parented on it, so freeing Form frees them too.
    TForm* Form;
    TButton* Ok;
    TButton* Cancel;
    TButton* Other;
    // With no owner, the form outlives the test body and is freed by TearDown unless the test
    // frees it. Other is created first and made the active control, so focus starts on a button
    // that is neither default nor cancel.
    explicit Dialog(TComponent* owner = nullptr) {
        Form = new TForm(owner);
        Form->SetName("Dialog");
        Form->SetBorderStyle(bsDialog);
        Form->SetClientWidth(300);
        Form->SetClientHeight(120);
        Other = new TButton(Form);
        Other->SetParent(Form);
        Other->SetBounds(10, 10, 75, 25);
        Ok = new TButton(Form);
        Ok->SetParent(Form);
        Ok->SetBounds(130, 80, 75, 25);
        Ok->SetDefault(true);
        Ok->SetModalResult(mrOk);
        Cancel = new TButton(Form);
        Cancel->SetParent(Form);
        Cancel->SetBounds(215, 80, 75, 25);
        Cancel->SetCancel(true);
        Cancel->SetModalResult(mrCancel);
        Form->SetActiveControl(Other);
    }
    // Maps the button's client midpoint to screen coordinates for InjectClick; for a 75 x 25
    // button that is client point (37, 12).
    TPoint Center(TButton* b) { return b->ClientToScreen({b->GetWidth() / 2, b->GetHeight() / 2}); }
};

TEST_F(FormsFixture, ShowModalReturnsTheResultOfTheButtonClickedOrOfEnterAndEscape) {
    Dialog d;
    int otherClicks = 0;
    d.Other->OnClick = [&](TObject*) { ++otherClicks; };
    FScreen.Script([&] { FScreen.InjectClick(d.Center(d.Ok)); });
    // The click closes the form with Ok's modal result, and the modal loop hides the form before
    // returning.
    EXPECT_EQ(d.Form->ShowModal(), mrOk);
    EXPECT_FALSE(d.Form->GetVisible());

    FScreen.Script([&] { FScreen.InjectClick(d.Center(d.Cancel)); });
    EXPECT_EQ(d.Form->ShowModal(), mrCancel);

    // Enter with the focus on a plain button clicks that button; on no button, the default one.
    FScreen.Script([&] { d.Other->SetFocus(); });
    // The first Enter lands on Other, which has no modal result, so it only counts a click and the
    // dialog stays up. The focus then moves to the bare form, and the second Enter goes to the
    // default Ok, giving mrOk.
    FScreen.ScriptKeyPress(win::VK_RETURN);
    FScreen.Script([&] { d.Form->SetActiveControl(nullptr), win::SetFocus(d.Form->GetHandle()); });
    FScreen.ScriptKeyPress(win::VK_RETURN);
    EXPECT_EQ(d.Form->ShowModal(), mrOk);
    EXPECT_EQ(otherClicks, 1);

    FScreen.ScriptKeyPress(win::VK_ESCAPE);
    EXPECT_EQ(d.Form->ShowModal(), mrCancel);

    // The frame's close button cancels.
    FScreen.Script([&] { win::PostMessage(d.Form->GetHandle(), win::WM_CLOSE, 0, 0); });
    // A posted WM_CLOSE ends the modal loop with mrCancel, and ScriptLeft confirms every queued
    // step was consumed.
    EXPECT_EQ(d.Form->ShowModal(), mrCancel);
    EXPECT_EQ(FScreen.ScriptLeft(), 0u);
    d.Form->Free();
}

// The main form is shown and focused before the dialog, so the test can check that the disabling
// and the focus restore are undone when the dialog closes.
TEST_F(FormsFixture, ModalFormDisablesTheOthersAndGivesTheFocusBack) {
    auto* main = new TForm(nullptr);
    auto* edit = new TButton(main);
    edit->SetParent(main);
    main->Show();
    edit->SetFocus();
    Dialog d;
    FScreen.Script([&] {
        EXPECT_FALSE(win::IsWindowEnabled(main->GetHandle()));
        EXPECT_TRUE(win::IsWindowEnabled(d.Form->GetHandle()));
        EXPECT_EQ(win::GetActiveWindow(), d.Form->GetHandle());
        EXPECT_TRUE(d.Other->Focused()); // the active control took the focus
        EXPECT_EQ(Application->ModalLevel(), 1);
        // A click on the disabled main form does nothing.
        FScreen.InjectClick(edit->ClientToScreen({3, 3}));
    });
    FScreen.ScriptKeyPress(win::VK_ESCAPE);
    EXPECT_EQ(d.Form->ShowModal(), mrCancel);
    // After the modal loop the main form is enabled and active again, and the focus goes back to
    // the control that had it, with the modal level at 0.
    EXPECT_TRUE(win::IsWindowEnabled(main->GetHandle()));
    EXPECT_EQ(win::GetActiveWindow(), main->GetHandle());
    EXPECT_TRUE(edit->Focused());
    EXPECT_EQ(Application->ModalLevel(), 0);
}

// A modal form shown from a dialog belongs to that dialog while it is up (a desktop's window manager gives the
// focus back to the owner of a dialog that closes: to the main window, under the dialog, it would be lost),
// and to its own owner again afterwards.
TEST_F(FormsFixture, AModalFormBelongsToTheWindowItWasShownFromWhileItIsUp) {
    auto* main = new TForm(nullptr);
    main->Show();
    Dialog outer;
    Dialog inner;
    // The handle is created up front so its owner before showing can be recorded. The ASSERT makes
    // sure the later owner checks would notice a change.
    inner.Form->HandleNeeded();
    const win::HWND innerWindow = inner.Form->GetHandle();
    const win::HWND ownerBefore = win::GetWindow(innerWindow, win::GW_OWNER);
    ASSERT_NE(ownerBefore, outer.Form->GetHandle());
    // This step runs inside outer's modal loop and opens inner's loop from there. The nested step
    // is queued first, so it runs inside inner's loop, checks the temporary owner and presses
    // Escape.
    FScreen.Script([&] {
        FScreen.Script([&] {
            EXPECT_EQ(win::GetWindow(innerWindow, win::GW_OWNER), outer.Form->GetHandle());
            FScreen.InjectKeyPress(win::VK_ESCAPE);
        });
        EXPECT_EQ(inner.Form->ShowModal(), mrCancel);
        EXPECT_EQ(win::GetActiveWindow(), outer.Form->GetHandle());
        // Once inner closes, the focus is back on outer and inner's owner is restored to the value
        // recorded before.
        EXPECT_EQ(win::GetWindow(innerWindow, win::GW_OWNER), ownerBefore);
        FScreen.InjectKeyPress(win::VK_ESCAPE);
    });
    EXPECT_EQ(outer.Form->ShowModal(), mrCancel);
    EXPECT_EQ(win::GetActiveWindow(), main->GetHandle());
    EXPECT_EQ(FScreen.ScriptLeft(), 0u);
}

TEST_F(FormsFixture, OnCloseQueryCanRefuseAndOnCloseChoosesWhatCloseDoes) {
    Dialog d;
    int asked = 0;
    bool allow = false;
    d.Form->OnCloseQuery = [&](TObject*, bool& canClose) {
        ++asked;
        canClose = allow;
    };
    // The Ok click asks OnCloseQuery, which refuses. The form stays up and its ModalResult is
    // reset to mrNone, so the loop keeps running.
    FScreen.Script([&] { FScreen.InjectClick(d.Center(d.Ok)); });
    FScreen.Script([&] {
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(d.Form->GetVisible()); // refused: still up, ModalResult cleared
        EXPECT_EQ(d.Form->GetModalResult(), mrNone);
        allow = true;
        FScreen.InjectKeyPress(win::VK_ESCAPE);
    });
    EXPECT_EQ(d.Form->ShowModal(), mrCancel);
    // Escape goes through OnCloseQuery as well, which makes two calls in total.
    EXPECT_EQ(asked, 2);

    // Modeless: caNone keeps, caHide hides, caMinimize minimises, caFree frees after the handler.
    TCloseAction action = caNone;
    bool destroyed = false;
    // Each Close below runs OnClose, and the action it sets decides the outcome: caNone keeps the
    // form shown, caMinimize and caHide change its state.
    d.Form->OnClose = [&](TObject*, TCloseAction& a) { a = action; };
    d.Form->OnDestroy = [&](TObject*) { destroyed = true; };
    d.Form->Show();
    d.Form->Close();
    EXPECT_TRUE(d.Form->GetVisible());
    action = caMinimize;
    d.Form->Close();
    EXPECT_EQ(d.Form->GetWindowState(), wsMinimized);
    action = caHide;
    d.Form->Close();
    EXPECT_FALSE(d.Form->GetVisible());
    d.Form->Show();
    action = caFree;
    // caFree does not destroy the form inside Close. Destruction waits until the queue is
    // processed, and the form count then drops to 0 because this was the only form.
    d.Form->Close();
    EXPECT_FALSE(destroyed);
    Application->ProcessMessages();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(Screen->GetFormCount(), 0);
}

TEST_F(FormsFixture, ReleaseFreesTheFormOnlyAfterTheHandlerThatCalledItReturns) {
    Dialog d;
    bool destroyed = false;
    bool wholeAfterNestedLoop = false;
    d.Form->SetCaption("Released");
    d.Form->OnDestroy = [&](TObject*) { destroyed = true; };
    // Release only schedules the free, so calling it twice schedules nothing more. The nested
    // ProcessMessages inside the handler must still leave the form, its caption and its children
    // whole.
    d.Other->OnClick = [&](TObject*) {
        d.Form->Release();
        d.Form->Release(); // twice is harmless
        // Even a nested message loop inside the handler leaves the form alone.
        Application->ProcessMessages();
        wholeAfterNestedLoop = !destroyed && d.Form->GetCaption() == "Released" && d.Other->GetVisible();
    };
    d.Form->Show();
    FScreen.InjectClick(d.Center(d.Other));
    // This dispatches the injected click, which runs the handler. The free scheduled by Release
    // happens only after the handler returns.
    Application->ProcessMessages();
    EXPECT_TRUE(wholeAfterNestedLoop);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(Screen->GetFormCount(), 0);
}

TEST_F(FormsFixture, EventsPositionAndClientSize) {
    std::vector<std::string> log;
    auto* f = new TForm(nullptr);
    f->OnShow = [&](TObject*) { log.push_back("show"); };
    f->OnActivate = [&](TObject*) { log.push_back("activate"); };
    f->OnDeactivate = [&](TObject*) { log.push_back("deactivate"); };
    f->OnHide = [&](TObject*) { log.push_back("hide"); };
    f->OnResize = [&](TObject*) { log.push_back("resize"); };
    f->SetPosition(poScreenCenter);
    // The client size set afterwards takes precedence over the 400 x 300 bounds, so the outer size
    // grows to fit a 369 x 310 client area.
    f->SetBounds(0, 0, 400, 300);
    f->SetClientWidth(369);
    f->SetClientHeight(310);
    EXPECT_EQ(f->GetClientWidth(), 369);
    EXPECT_EQ(f->GetClientHeight(), 310);
    log.clear();
    f->Show();
    // Until the window shows there is no show or activate event; Show fires OnShow and then
    // OnActivate.
    EXPECT_EQ(log, (std::vector<std::string>{"show", "activate"}));
    win::MONITORINFO mi;
    win::GetMonitorInfo(win::MonitorFromPoint({0, 0}, win::MONITOR_DEFAULTTOPRIMARY), &mi);
    // poScreenCenter centres on the primary monitor's work area: with a work area starting at 0
    // and 1920 wide, a 400-wide form gets left = 0 + (1920 - 400) / 2 = 760.
    EXPECT_EQ(f->GetLeft(), mi.rcWork.Left + (mi.rcWork.Width() - f->GetWidth()) / 2);
    EXPECT_EQ(f->GetTop(), mi.rcWork.Top + (mi.rcWork.Height() - f->GetHeight()) / 2);
    EXPECT_EQ(Screen->GetActiveForm(), f);

    auto* g = new TForm(nullptr);
    log.clear();
    g->Show();
    // Showing g takes activation from f, and g has no handlers, so only f's deactivate is logged.
    EXPECT_EQ(log, (std::vector<std::string>{"deactivate"}));
    f->SetWindowState(wsMaximized);
    EXPECT_EQ(f->GetWindowState(), wsMaximized);
    EXPECT_TRUE(std::find(log.begin(), log.end(), "resize") != log.end());
    f->Hide();
    EXPECT_EQ(log.back(), "hide");
    // ShowModal on a form that is already visible throws instead of starting a loop.
    EXPECT_THROW(g->ShowModal(), EInvalidOperation); // already visible
}

// A 2 x 2 icon of one colour (0xRRGGBB), opaque.
void FillIcon(TIcon* icon, uint32_t rgb) {
    // ORing in 0xFF000000 sets an opaque alpha byte, so 0x0000FF becomes 0xFF0000FF.
    const uint32_t pixels[4] = {0xFF000000 | rgb, 0xFF000000 | rgb, 0xFF000000 | rgb, 0xFF000000 | rgb};
    const uint8_t maskBits[4] = {0, 0, 0, 0};
    // The colour and mask bitmaps are deleted once the icon is made, and the TIcon receives the
    // new icon handle.
    win::HBITMAP color = win::CreateBitmap(2, 2, 1, 32, pixels);
    win::HBITMAP mask = win::CreateBitmap(2, 2, 1, 1, maskBits);
    win::ICONINFO info{win::TRUE, 0, 0, mask, color};
    icon->SetHandle(win::CreateIconIndirect(&info));
    win::DeleteObject(color);
    win::DeleteObject(mask);
}

win::HICON WindowIcon(TCustomForm* form) {
    // Asks the window itself for its big icon via WM_GETICON, so the check sees what the window
    // shows rather than the form's property; null means no icon.
    return reinterpret_cast<win::HICON>(win::SendMessage(form->GetHandle(), win::WM_GETICON, win::ICON_BIG, 0));
}

TEST_F(FormsFixture, AFormShowsItsOwnIconOrElseTheApplications) {
    auto* plain = new TForm(nullptr);
    auto* own = new TForm(nullptr);
    FillIcon(own->GetIcon(), 0x0000FF);
    plain->Show();
    own->Show();
    EXPECT_EQ(WindowIcon(plain), nullptr); // no icon anywhere
    EXPECT_EQ(WindowIcon(own), own->GetIcon()->GetHandle());

    // The application's icon reaches the forms without one of their own, at once.
    TIcon red;
    FillIcon(&red, 0xFF0000);
    Application->SetIcon(&red);
    EXPECT_FALSE(Application->GetIcon()->GetEmpty());
    // SetIcon keeps a copy of the icon, so its handle differs from red's.
    EXPECT_NE(Application->GetIcon()->GetHandle(), red.GetHandle()); // a copy
    EXPECT_EQ(WindowIcon(plain), Application->GetIcon()->GetHandle());
    EXPECT_EQ(WindowIcon(own), own->GetIcon()->GetHandle());
    EXPECT_EQ(reinterpret_cast<win::HICON>(
                  win::SendMessage(Application->GetHandle(), win::WM_GETICON, win::ICON_BIG, 0)),
              Application->GetIcon()->GetHandle());

    // A form's own icon set, cleared; a window made again keeps the icon.
    TIcon green;
    FillIcon(&green, 0x00FF00);
    plain->SetIcon(&green);
    EXPECT_EQ(WindowIcon(plain), plain->GetIcon()->GetHandle());
    own->SetIcon(nullptr);
    EXPECT_TRUE(own->GetIcon()->GetEmpty());
    EXPECT_EQ(WindowIcon(own), Application->GetIcon()->GetHandle());
    // A border-style change makes the window again, and the new window must still carry the same
    // icon choice.
    plain->SetBorderStyle(bsDialog);
    EXPECT_EQ(WindowIcon(plain), plain->GetIcon()->GetHandle());
    own->SetBorderStyle(bsSingle);
    EXPECT_EQ(WindowIcon(own), Application->GetIcon()->GetHandle());

    // Without an application icon the form shows none.
    Application->SetIcon(nullptr);
    EXPECT_EQ(WindowIcon(own), nullptr);
    EXPECT_EQ(WindowIcon(plain), plain->GetIcon()->GetHandle());
}

TEST_F(FormsFixture, AModalDialogLeftToTheSystemIsCentredOnTheMainFormAndOneThatPlacesItselfStays) {
    TForm* main = nullptr;
    // CreateForm creates the form and assigns it to main, which the test relies on as the main
    // form.
    Application->CreateForm(main);
    main->SetBounds(100, 80, 500, 400);
    main->Show();
    struct Case {
        TPosition Position;
        TRect Shown;
    } cases[] = {
        {poDefaultPosOnly, {190, 200, 510, 360}},
        {poDefault, {190, 200, 510, 360}},
        {poDesigned, {7, 9, 327, 169}},
    };
    // The dialog is owned by main and lives on the stack, so it is destroyed at the end of each
    // iteration. OnShow records the bounds and sets ModalResult, so ShowModal returns at once.
    for (const Case& c : cases) {
        TForm dialog(main);
        dialog.SetBorderStyle(bsDialog);
        dialog.SetPosition(c.Position);
        dialog.SetBounds(7, 9, 320, 160);
        TRect shown;
        dialog.OnShow = [&](TObject*) {
            shown = dialog.GetBoundsRect();
            dialog.SetModalResult(mrOk);
        };
        dialog.ShowModal();
        EXPECT_EQ(shown, c.Shown) << int(c.Position);
        TRect r;
        win::GetWindowRect(dialog.GetHandle(), &r);
        EXPECT_EQ(r, c.Shown) << int(c.Position);
    }
}

// Each case lists the style bits that must all be set (Has), the bits that must be clear (HasNot)
// and the extended bits that must be set (ExHas). bsDialog drops the minimise and maximise boxes
// even when requested, and it keeps WS_SYSMENU only when biSystemMenu is given.
TEST_F(FormsFixture, BorderStyleAndIconsMakeTheWindowStylesAndAChangeKeepsTheChildren) {
    struct Case {
        TFormBorderStyle Border;
        TBorderIcons Icons;
        win::DWORD Has;
        win::DWORD HasNot;
        win::DWORD ExHas;
    } cases[] = {
        {bsSizeable,
         {biSystemMenu, biMinimize, biMaximize},
         win::WS_THICKFRAME | win::WS_CAPTION | win::WS_MAXIMIZEBOX,
         win::WS_POPUP,
         0},
        {bsSingle,
         {biSystemMenu, biMinimize},
         win::WS_CAPTION | win::WS_MINIMIZEBOX,
         win::WS_THICKFRAME | win::WS_MAXIMIZEBOX,
         0},
        {bsDialog,
         {biSystemMenu, biMinimize, biMaximize},
         win::WS_CAPTION | win::WS_SYSMENU,
         win::WS_THICKFRAME | win::WS_MINIMIZEBOX,
         win::WS_EX_DLGMODALFRAME},
        {bsDialog, {}, win::WS_CAPTION, win::WS_SYSMENU, win::WS_EX_DLGMODALFRAME},
        {bsNone, {biSystemMenu}, win::WS_POPUP, win::WS_CAPTION | win::WS_SYSMENU, 0},
        {bsToolWindow, {biSystemMenu}, win::WS_CAPTION, win::WS_THICKFRAME, win::WS_EX_TOOLWINDOW},
    };
    auto* f = new TForm(nullptr);
    auto* b = new TButton(f);
    b->SetParent(f);
    b->SetCaption("Keep me");
    f->Show();
    // Icons are set before the border style in each round. After every change the window must stay
    // visible and keep the button as a child with its caption.
    for (const auto& c : cases) {
        f->SetBorderIcons(c.Icons);
        f->SetBorderStyle(c.Border);
        auto style = win::DWORD(win::GetWindowLong(f->GetHandle(), win::GWL_STYLE));
        auto ex = win::DWORD(win::GetWindowLong(f->GetHandle(), win::GWL_EXSTYLE));
        EXPECT_EQ(style & c.Has, c.Has) << c.Border;
        EXPECT_EQ(style & c.HasNot, 0u) << c.Border;
        EXPECT_EQ(ex & c.ExHas, c.ExHas) << c.Border;
        EXPECT_TRUE(win::IsWindowVisible(f->GetHandle())) << c.Border;
        EXPECT_EQ(win::GetParent(b->GetHandle()), f->GetHandle());
        EXPECT_EQ(win::GetWindowTextString(b->GetHandle()), "Keep me");
    }
}

TEST_F(FormsFixture, ConstraintsLimitTheSizeSetByCodeAndByTheWindowSystem) {
    auto* f = new TForm(nullptr);
    f->SetBounds(10, 10, 800, 600);
    f->GetConstraints()->SetMinWidth(535);
    f->GetConstraints()->SetMinHeight(441);
    f->Show();
    // A size below the minimum constraints is raised to it, giving 535 x 441 instead of 200 x 100.
    f->SetBounds(10, 10, 200, 100);
    EXPECT_EQ(f->GetWidth(), 535);
    EXPECT_EQ(f->GetHeight(), 441);
    // A resize from outside (the user's frame drag) is held at the minimum as well.
    win::SetWindowPos(f->GetHandle(), nullptr, 0, 0, 300, 200, win::SWP_NOMOVE | win::SWP_NOZORDER);
    TRect r;
    win::GetWindowRect(f->GetHandle(), &r);
    EXPECT_EQ(r.Width(), 535);
    EXPECT_EQ(r.Height(), 441);
    EXPECT_EQ(f->GetWidth(), 535);
    // A maximum below the current size shrinks the form at once; the minimum wins over a smaller maximum.
    f->GetConstraints()->SetMaxWidth(600);
    f->SetWidth(900);
    EXPECT_EQ(f->GetWidth(), 600);
    // A maximum height of 300 is below the 441 minimum, and the minimum wins, so the height stays
    // 441.
    f->GetConstraints()->SetMaxHeight(300);
    EXPECT_EQ(f->GetHeight(), 441);
    win::MINMAXINFO info;
    // The window reports the constraints as track sizes, so the window system enforces them when
    // the user drags the frame.
    win::SendMessage(f->GetHandle(), win::WM_GETMINMAXINFO, 0, reinterpret_cast<win::LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.X, 535);
    EXPECT_EQ(info.ptMaxTrackSize.X, 600);
}

} // namespace

namespace {

// Records the focus changes its form tells it of.
class TFocusListener : public TCustomControl {
public:
    explicit TFocusListener(TComponent* owner) : TCustomControl(owner) {}
    // Records the LParam of each CM_FOCUSCHANGED as the control that received focus, then forwards
    // every message to the base class so normal handling still happens.
    void Dispatch(TMessage& m) override {
        if (m.Msg == CM_FOCUSCHANGED)
            Heard.push_back(reinterpret_cast<TWinControl*>(m.LParam));
        TCustomControl::Dispatch(m);
    }
    std::vector<TWinControl*> Heard;
};

TEST_F(FormsFixture, EveryControlOfTheFormHearsWhereTheFocusWent) {
    auto* form = new TForm(nullptr);
    form->SetBounds(0, 0, 300, 200);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(0, 0, 200, 100);
    // One listener sits inside a panel and one sits directly on the form, so the test checks that
    // the notice reaches nested controls as well as direct children.
    auto* nested = new TFocusListener(form);
    nested->SetParent(panel);
    auto* top = new TFocusListener(form);
    top->SetParent(form);
    top->SetBounds(0, 120, 50, 20);
    auto* first = new TEdit(form);
    first->SetParent(form);
    first->SetBounds(60, 120, 80, 20);
    auto* edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(150, 120, 80, 20);
    form->Show();
    ASSERT_EQ(win::GetFocus(), first->GetHandle());
    // Showing the form put the focus on first, and the nested listener was told of it.
    EXPECT_EQ(nested->Heard.back(), first);
    nested->Heard.clear();
    top->Heard.clear();
    edit->SetFocus();
    // After clearing, the single focus move to edit reaches each listener exactly once, and the
    // form's active control follows it.
    EXPECT_EQ(nested->Heard, std::vector<TWinControl*>{edit});
    EXPECT_EQ(top->Heard, std::vector<TWinControl*>{edit});
    EXPECT_EQ(form->GetActiveControl(), edit);
}

} // namespace
