/*
 * Implements the application object (its message loop, idle pass, exception reporting, modal count
 * and hint timing), the hint window, the screen's cursors, form list, monitors and fonts, and the
 * mouse. Run repeatedly calls HandleMessage. HandleMessage takes one queued message, or runs Idle
 * when the queue is empty; Idle fires OnIdle, updates the actions of showing forms, runs queued
 * synchronised calls and then waits. Hints start in HintMouseMove, which arms a show timer on the
 * application's hidden window. That window's procedure passes WM_TIMER to HintTimer, which places
 * the THintWindow and arms the hide timer. Code here checks Application and Screen for null before
 * using them.
 */
#include "platform/vcl/Application.h"

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Icon.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/Thread.h"
#include "platform/win/gdi/DrawText.h"
#include "platform/win/gdi/FontsEngine.h"
#include "platform/win/user/Backend.h"
#include "platform/win/user/Cursors.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/User.h"

#include <algorithm>
#include <set>
#include <climits>
#include <unistd.h>

namespace vcl {

// The three globals are created during static initialisation, before main runs.
TApplication* Application = new TApplication(nullptr);
TScreen* Screen = new TScreen(nullptr);
TMouse* Mouse = new TMouse();

namespace {

constexpr const char* AppWindowClass = "TApplication";

// Timer ids on the application's hidden window; WM_TIMER brings them back to HintTimer as wParam.
constexpr uintptr_t AppHintShowTimer = 1;
constexpr uintptr_t AppHintHideTimer = 2;
// Width in pixels at which CalcHintRect wraps hint text.
constexpr int32_t AppHintMaxWidth = 300;

// Rebuilds the hint font when the non-client metrics change, because the hint font is their status
// font. Every WM_TIMER goes to HintTimer and returns 0. StallError is rethrown; any other
// std::exception is reported through HandleException instead of leaving the window procedure.
win::LRESULT CALLBACK_AppWndProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    if (msg == win::WM_SETTINGCHANGE && wParam == win::SPI_SETNONCLIENTMETRICS && Screen)
        Screen->UpdateHintFont();
    if (msg == win::WM_TIMER && Application) {
        try {
            Application->HintTimer(wParam);
        } catch (const win::StallError&) {
            throw;
        } catch (const std::exception& e) {
            Application->HandleException(Application, e);
        }
        return 0;
    }
    return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace

// ---- TApplication --------------------------------------------------------------------------------------

TApplication::TApplication(TComponent* owner) : TComponent(owner), FIcon(std::make_unique<TIcon>()) {
    // Runs on every icon change, including the Assign calls in SetIcon and ResetForTesting. The
    // hidden window is told only if it already exists; GetHandle sends the icon itself when it
    // creates the window.
    FIcon->OnChange = [this](TObject*) {
        if (FHandle && win::IsWindow(FHandle))
            win::SendMessage(FHandle, win::WM_SETICON, win::ICON_BIG,
                             reinterpret_cast<win::LPARAM>(FIcon->GetEmpty() ? nullptr : FIcon->GetHandle()));
        // Forms without an icon of their own show this one.
        if (Screen)
            for (int32_t i = 0; i < Screen->GetFormCount(); ++i)
                if (Screen->GetForm(i)->GetIcon()->GetEmpty())
                    Screen->GetForm(i)->UpdateIcon();
    };
}

void TApplication::SetIcon(TIcon* value) {
    FIcon->Assign(value);
}

TApplication::~TApplication() {
    FHintWindow = nullptr; // owned: freed with the other components
    if (FHandle && win::IsWindow(FHandle))
        win::DestroyWindow(FHandle);
}

// The flag keeps ProcessMessages and HandleMessage from setting the wake hook again on every
// message.
void TApplication::InstallWake() {
    if (FWakeInstalled)
        return;
    FWakeInstalled = true;
    // A worker's Synchronize ends the main thread's wait; the loop then runs the queued calls.
    SetWakeMainThread([] { win::ScreenBackend().Wake(); });
}

void TApplication::Initialize() {
    FWakeInstalled = false; // installed again: another part of the program may have replaced it
    InstallWake();
}

std::string TApplication::GetExeName() const {
    char buffer[PATH_MAX];
    // readlink writes no terminator, so the string is built from the returned length; one byte of
    // the buffer is held back. A failure (-1) or zero length gives an empty string.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

win::HWND TApplication::GetHandle() {
    if (FHandle && win::IsWindow(FHandle))
        return FHandle;
    // The class is registered once per process, so a window destroyed later is recreated with the
    // same class.
    static bool registered = false;
    if (!registered) {
        win::WNDCLASSEX wc;
        wc.lpfnWndProc = CALLBACK_AppWndProc;
        wc.lpszClassName = AppWindowClass;
        win::RegisterClassEx(wc);
        registered = true;
    }
    // A zero-sized tool popup that is never shown here; it serves as the target of the hint timers
    // and of WM_SETTINGCHANGE.
    FHandle = win::CreateWindowEx(win::WS_EX_TOOLWINDOW, AppWindowClass, FTitle.c_str(), win::WS_POPUP, 0, 0,
                                  0, 0, nullptr, nullptr, nullptr, nullptr);
    if (FHandle && !FIcon->GetEmpty())
        win::SendMessage(FHandle, win::WM_SETICON, win::ICON_BIG,
                         reinterpret_cast<win::LPARAM>(FIcon->GetHandle()));
    return FHandle;
}

// False when no window is active or when the active window is not one of the program's controls.
bool TApplication::GetActive() const {
    win::HWND active = win::GetActiveWindow();
    return active && TWinControl::FindControl(active) != nullptr;
}

// Only the first created form becomes the main form. DoCreate runs after that assignment, so the
// form's create handler already sees GetMainForm set.
void TApplication::AddCreatedForm(TCustomForm* form) {
    if (!FMainForm)
        FMainForm = form;
    form->DoCreate();
}

// Clearing the pointer ends Run's loop and lets the next created form become the main form.
void TApplication::FormDestroyed(TCustomForm* form) {
    if (FMainForm == form)
        FMainForm = nullptr;
}

void TApplication::ResetForTesting() {
    // The hint is cancelled before the control is dropped, so its timers and window go too; the
    // free notification is removed so a later free of that control does not call back.
    CancelHint();
    if (FHintControl)
        FHintControl->RemoveFreeNotification(this);
    FHintControl = nullptr;
    FMainForm = nullptr;
    FTerminated = false;
    FModalLevel = 0;
    FHelpRequests.clear();
    FIcon->Assign(nullptr);
    {
        win::MSG m;
        // Drains any WM_QUIT posted by an earlier Terminate; otherwise the next loop would end on
        // its first message.
        while (win::PeekMessage(&m, nullptr, win::WM_QUIT, win::WM_QUIT, win::PM_REMOVE)) {
        }
    }
}

void TApplication::Run() {
    Initialize();
    if (FMainForm)
        FMainForm->Show();
    win::WaitScope scope("The application's message loop");
    // Terminate only posts WM_QUIT. FTerminated becomes true when ProcessMessage takes that
    // message from the queue.
    while (!FTerminated) {
        HandleMessage();
        // The main form went away without Close (freed by code): nothing is left to run.
        if (!FMainForm)
            break;
    }
}

// Returns false only when the queue is empty. WM_QUIT is consumed here and never dispatched.
bool TApplication::ProcessMessage() {
    win::MSG m;
    if (!win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE))
        return false;
    if (m.message == win::WM_QUIT) {
        FTerminated = true;
        return true;
    }
    // Ctrl+F4 and Ctrl+F6 close and cycle an MDI frame's children wherever the keyboard is inside them.
    if (FMainForm && FMainForm->GetClientHandle() && win::TranslateMDISysAccel(FMainForm->GetClientHandle(), &m))
        return true;
    win::TranslateMessage(&m);
    win::DispatchMessage(&m);
    return true;
}

void TApplication::ProcessMessages() {
    InstallWake();
    // Calls queued by workers run before the waiting messages. The loop stops as soon as the queue
    // is empty; it neither waits nor runs the idle work.
    CheckSynchronize();
    while (ProcessMessage()) {
    }
}

void TApplication::HandleMessage() {
    InstallWake();
    if (!ProcessMessage())
        Idle();
}

void TApplication::Idle() {
    // done starts true, so Idle ends by waiting unless OnIdle clears it or a synchronised call
    // ran. In that case HandleMessage returns at once, and the caller's next call runs Idle again.
    bool done = true;
    try {
        if (OnIdle)
            OnIdle(this, done);
        // The action-update pass: actions of the shown forms and of their controls refresh their state.
        if (Screen)
            for (int32_t i = 0; i < Screen->GetFormCount(); ++i)
                if (TCustomForm* form = Screen->GetForm(i); form->Showing())
                    form->UpdateActions();
        // A synchronised call may have changed what the caller's loop waits for: let it look first.
        if (CheckSynchronize())
            done = false;
    } catch (const win::StallError&) {
        // EAbort is dropped by the empty handler below; other std exceptions are reported and the
        // idle pass continues to the wait.
        throw;
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        HandleException(this, e);
    }
    // No wait after termination, so the loop can see FTerminated and stop.
    if (done && !FTerminated)
        win::WaitMessage();
}

void TApplication::Terminate() {
    // A second call made before WM_QUIT has been taken posts another one, because the flag is
    // still false at that point.
    if (!FTerminated)
        win::PostQuitMessage(0);
}

void TApplication::HandleException(TObject* sender, const std::exception& e) {
    // EAbort is never reported. An OnException handler replaces the message box entirely.
    if (dynamic_cast<const EAbort*>(&e))
        return;
    if (OnException) {
        OnException(sender, e);
        return;
    }
    ShowException(e);
}

void TApplication::HandleCurrentException(TObject* sender) {
    try {
        // Must be called inside a catch block: the bare throw rethrows the current exception so it
        // can be sorted. An exception that is not a std::exception matches no handler here and
        // propagates.
        throw;
    } catch (const win::StallError&) {
        throw;
    } catch (const std::exception& e) {
        if (!Application)
            throw;
        Application->HandleException(sender, e);
    }
}

void TApplication::ShowException(const std::exception& e) {
    std::string text = e.what();
    // Compares by character code: "File not found" becomes "File not found.", while text ending in
    // '.', '!' or a space is left as it is.
    if (!text.empty() && text.back() > '.')
        text += '.';
    MessageBox(text, FTitle, MB_OK | MB_ICONSTOP);
}

int32_t TApplication::MessageBox(const std::string& text, const std::string& caption, uint32_t flags) {
    return vcl::MessageBox(text, caption, flags);
}

void TApplication::SetHint(const std::string& value) {
    // SetIfChanged returns false when the value is unchanged, so OnHint fires only on a real
    // change.
    if (!SetIfChanged(FHint, value))
        return;
    if (OnHint)
        OnHint(this);
}

void TApplication::SetHintColor(TColor value) {
    if (!SetIfChanged(FHintColor, value))
        return;
    if (FHintWindow)
        FHintWindow->SetColor(value);
}

bool TApplication::HelpContext(THelpContext context) {
    return HelpCommand(HELP_CONTEXT, context);
}

// Example: if OnHelp clears callHelp and returns true, the result is true and nothing is recorded.
// If OnHelp leaves callHelp set, its return value is dropped, the request is stored and the result
// is false.
bool TApplication::HelpCommand(uint16_t command, intptr_t data) {
    bool callHelp = true;
    bool result = false;
    if (OnHelp)
        result = OnHelp(command, data, callHelp);
    if (!callHelp)
        return result;
    FHelpRequests.push_back({command, data});
    return false;
}

void TApplication::SetShowHint(bool value) {
    if (!SetIfChanged(FShowHint, value))
        return;
    if (!value)
        CancelHint();
}

void TApplication::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // Both pointers are cleared on removal so nothing here touches a freed object; losing the hint
    // control also takes the hint down.
    if (operation != opRemove)
        return;
    if (component == FHintControl) {
        FHintControl = nullptr;
        CancelHint();
    }
    if (component == FHintWindow)
        FHintWindow = nullptr;
}

void TApplication::CancelHint() {
    // Without a handle, no timer can exist, since timers are set only through GetHandle.
    if (FHandle) {
        win::KillTimer(FHandle, AppHintShowTimer);
        win::KillTimer(FHandle, AppHintHideTimer);
    }
    if (FHintShown && FHintWindow)
        FHintWindow->ReleaseHandle();
    bool wasShown = FHintShown;
    FHintShown = false;
    // The application hint is emptied only if a hint was shown, so a hint set by other code
    // survives a cancel when nothing was up.
    if (wasShown)
        SetHint("");
}

void TApplication::HintMouseMove(TControl* control) {
    // Repeated moves over the same control do not restart the timer.
    if (control == FHintControl)
        return;
    CancelHint();
    if (FHintControl)
        FHintControl->RemoveFreeNotification(this);
    FHintControl = control;
    if (!control)
        return;
    control->FreeNotification(this);
    // The control stays tracked even when it has no hint, so moving inside it does not cancel
    // anything.
    if (FShowHint && control->GetShowHint() && !control->GetHint().empty())
        win::SetTimer(GetHandle(), AppHintShowTimer, FHintPause, nullptr);
}

// Walks from the hint control up through its parents. Example: if the hint control is a label on a
// panel and the mouse leaves the panel, the label is found and its hint is cancelled.
void TApplication::HintMouseLeft(TControl* control) {
    if (!FHintControl)
        return;
    // Leaving a window leaves its graphic children too.
    for (TControl* c = FHintControl; c; c = c->GetParent())
        if (c == control) {
            CancelHint();
            FHintControl->RemoveFreeNotification(this);
            FHintControl = nullptr;
            return;
        }
}

void TApplication::HintTimer(uintptr_t id) {
    // Each timer is killed on arrival, so both behave as one-shots.
    win::KillTimer(GetHandle(), id);
    if (id == AppHintHideTimer) {
        CancelHint();
        return;
    }
    if (id != AppHintShowTimer || !FHintControl || !FShowHint)
        return;
    // The text is read when the timer fires, so a hint changed during the pause shows its new
    // text.
    FHintText = FHintControl->GetHint();
    if (FHintText.empty())
        return;
    // Created lazily and owned by the application; the free notification lets Notification clear
    // the pointer.
    if (!FHintWindow) {
        FHintWindow = new THintWindow(this);
        FHintWindow->FreeNotification(this);
    }
    TPoint at;
    win::GetCursorPos(&at);
    TRect r = FHintWindow->CalcHintRect(AppHintMaxWidth, FHintText);
    // Below the cursor, kept on the monitor's work area.
    TRect work = Screen ? Screen->MonitorFromPoint(at).WorkareaRect : TRect{0, 0, 1 << 20, 1 << 20};
    // Example: work area 0–1920, hint width 200, cursor x 1850 gives left 1720. The max keeps the
    // upper bound at least Left when the hint is wider than the work area.
    int32_t left = std::clamp(at.X, work.Left, std::max(work.Left, work.Right - r.Width()));
    int32_t top = at.Y + 20;
    // Example: cursor y 1050, hint height 40, work bottom 1080. Top would be 1070, which
    // overflows, so the hint goes above the cursor at 1050−40−4 = 1006.
    if (top + r.Height() > work.Bottom)
        top = std::max(work.Top, at.Y - r.Height() - 4);
    FHintWindow->ActivateHint({left, top, left + r.Width(), top + r.Height()}, FHintText);
    FHintShown = true;
    SetHint(FHintText);
    win::SetTimer(GetHandle(), AppHintHideTimer, FHintHidePause, nullptr);
}

// ---- THintWindow ---------------------------------------------------------------------------------------

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
    // Hidden until ActivateHint. Colour and font come from the application and the screen; without
    // them it uses clInfoBk and clInfoText.
    FVisible = false;
    FColor = Application ? Application->GetHintColor() : clInfoBk;
    FParentFont = false;
    if (Screen)
        FFont->Assign(Screen->GetHintFont());
    else
        FFont->SetColor(clInfoText);
}

void THintWindow::CreateParams(TCreateParams& p) {
    TCustomControl::CreateParams(p);
    // Bordered, topmost and unparented, so it floats above any window without taking activation.
    p.Style = win::WS_POPUP | win::WS_BORDER;
    p.ExStyle = win::WS_EX_TOOLWINDOW | win::WS_EX_TOPMOST | win::WS_EX_NOACTIVATE;
    p.WndParent = nullptr;
}

TRect THintWindow::CalcHintRect(int32_t maxWidth, const std::string& text) {
    win::HDC dc = win::GetDC(nullptr);
    // Measured on the screen DC with the hint font selected; the old font is put back before the
    // DC is released.
    win::HGDIOBJ old = win::SelectObject(dc, FFont->GetHandle());
    TRect r{0, 0, maxWidth, 0};
    win::DrawText(dc, text.c_str(), -1, &r, win::DT_CALCRECT | win::DT_WORDBREAK | win::DT_NOPREFIX);
    win::SelectObject(dc, old);
    win::ReleaseDC(nullptr, dc);
    // Room for the border and a little padding on each side.
    return {0, 0, r.Width() + 8, r.Height() + 4};
}

void THintWindow::ActivateHint(TRect rect, const std::string& text) {
    SetText(text);
    // The handle must exist before SetWindowPos uses FHandle. The invalidate repaints new text
    // even when the size has not changed.
    HandleNeeded();
    FVisible = true;
    win::SetWindowPos(FHandle, win::HWND_TOPMOST, rect.Left, rect.Top, rect.Width(), rect.Height(),
                      win::SWP_SHOWWINDOW | win::SWP_NOACTIVATE);
    win::InvalidateRect(FHandle, nullptr, win::TRUE);
}

void THintWindow::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case win::WM_NCHITTEST:
        // Clicks and hovering pass through to the window underneath, and a click never activates
        // the hint.
        m.Result = win::HTTRANSPARENT;
        return;
    case win::WM_MOUSEACTIVATE:
        m.Result = win::MA_NOACTIVATE;
        return;
    case win::WM_NCDESTROY:
        // Keeps FVisible in step after ReleaseHandle destroys the window.
        FVisible = false;
        TCustomControl::Dispatch(m);
        return;
    default:
        TCustomControl::Dispatch(m);
    }
}

void THintWindow::Paint() {
    TCanvas* c = GetCanvas();
    c->SetFont(GetFont());
    // The text does not fill its own background box.
    c->GetBrush()->SetStyle(bsClear);
    TRect r = GetClientRect();
    r = {r.Left + 3, r.Top + 1, r.Right - 3, r.Bottom - 1};
    win::DrawText(c->GetHandle(), FText.c_str(), -1, &r, win::DT_WORDBREAK | win::DT_NOPREFIX | win::DT_LEFT);
}

void TApplication::ModalStarted() {
    // Nested modal loops are counted; OnModalBegin fires only at the outermost start and
    // OnModalEnd only at the outermost end. The level never goes below zero.
    if (++FModalLevel == 1 && OnModalBegin)
        OnModalBegin(this);
}

void TApplication::ModalFinished() {
    if (FModalLevel > 0 && --FModalLevel == 0 && OnModalEnd)
        OnModalEnd(this);
}

// ---- TScreen -------------------------------------------------------------------------------------------

win::HCURSOR CursorHandle(TCursor cursor) {
    // Unmatched ids fall back to the arrow. crNone gives a null cursor.
    int id = win::IDC_ARROW;
    switch (cursor) {
    case crCross:
        id = win::IDC_CROSS;
        break;
    case crIBeam:
        id = win::IDC_IBEAM;
        break;
    case crSizeNESW:
        id = win::IDC_SIZENESW;
        break;
    case crSizeNS:
        id = win::IDC_SIZENS;
        break;
    case crSizeNWSE:
        id = win::IDC_SIZENWSE;
        break;
    case crSizeWE:
        id = win::IDC_SIZEWE;
        break;
    case crUpArrow:
        id = win::IDC_UPARROW;
        break;
    case crHourGlass:
        id = win::IDC_WAIT;
        break;
    case crNo:
        id = win::IDC_NO;
        break;
    case crAppStart:
        id = win::IDC_APPSTARTING;
        break;
    case crHelp:
        id = win::IDC_HELP;
        break;
    case crHandPoint:
        id = win::IDC_HAND;
        break;
    case crSizeAll:
        id = win::IDC_SIZEALL;
        break;
    case crNone:
        return nullptr;
    default:
        break;
    }
    // Positive ids are never loaded as system cursors; they come from the screen's registered
    // table.
    if (cursor > 0 && Screen)
        return Screen->GetCursors(cursor);
    return win::LoadCursor(nullptr, id);
}

TScreen::TScreen(TComponent* owner) : TComponent(owner) {}

void TScreen::SetCursor(TCursor value) {
    if (!SetIfChanged(FCursor, value))
        return;
    // Show it at once where the mouse is; crDefault gives each window its own back on the next move.
    win::SetCursor(CursorHandle(value == crDefault ? crArrow : value));
}

win::HCURSOR TScreen::GetCursors(TCursor id) const {
    // An unregistered positive id gets the arrow. Other ids go to CursorHandle, which calls back
    // here only for positive ones, so the two never loop.
    if (id > 0) {
        for (auto& [k, h] : FCursors)
            if (k == id)
                return h;
        return win::LoadCursor(nullptr, win::IDC_ARROW);
    }
    return CursorHandle(id);
}

void TScreen::SetCursors(TCursor id, win::HCURSOR handle) {
    // Each id appears once; registering it again replaces its handle.
    for (auto& entry : FCursors)
        if (entry.first == id) {
            entry.second = handle;
            return;
        }
    FCursors.emplace_back(id, handle);
}

TWinControl* TScreen::GetActiveControl() const {
    return TWinControl::FindControl(win::GetFocus());
}

void TScreen::AddForm(TCustomForm* form) {
    FForms.push_back(form);
}

void TScreen::RemoveForm(TCustomForm* form) {
    // Remove–erase drops every copy of the form.
    FForms.erase(std::remove(FForms.begin(), FForms.end(), form), FForms.end());
    if (FActiveForm == form)
        FActiveForm = nullptr;
}

void TScreen::FormActivated(TCustomForm* form) {
    FActiveForm = form;
    // The active form comes first in the list, as the screen orders its forms.
    auto it = std::find(FForms.begin(), FForms.end(), form);
    if (it != FForms.end())
        std::rotate(FForms.begin(), it, it + 1);
}

int32_t TScreen::GetWidth() const {
    // Measured on monitor 0, the primary one.
    return GetMonitor(0).Width();
}
int32_t TScreen::GetHeight() const {
    return GetMonitor(0).Height();
}
TRect TScreen::GetWorkAreaRect() const {
    return GetMonitor(0).WorkareaRect;
}

int32_t TScreen::GetMonitorCount() const {
    return int32_t(win::ScreenBackend().Monitors().size());
}

TMonitor TScreen::GetMonitor(int32_t index) const {
    // The backend is queried on each call. The stable partition keeps the backend's order among
    // the rest: [X,P,Y] with P primary becomes [P,X,Y].
    auto monitors = win::ScreenBackend().Monitors();
    // Monitor 0 is the primary one.
    std::stable_partition(monitors.begin(), monitors.end(),
                          [](const win::MonitorDesc& d) { return d.Primary; });
    TMonitor m;
    if (index < 0 || size_t(index) >= monitors.size())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    m.MonitorNum = index;
    m.BoundsRect = monitors[size_t(index)].Bounds;
    m.WorkareaRect = monitors[size_t(index)].Work;
    m.Primary = index == 0;
    return m;
}

TMonitor TScreen::MonitorFromPoint(TPoint point, TMonitorDefaultTo fallback) const {
    int32_t count = GetMonitorCount();
    int32_t best = -1;
    int64_t bestDistance = INT64_MAX;
    // The first monitor containing the point wins. Otherwise the squared distance to each
    // rectangle is compared, with Right and Bottom exclusive: bounds 0–1920 and x 2000 give dx 81.
    // int64 keeps the squares from overflowing.
    for (int32_t i = 0; i < count; ++i) {
        TRect b = GetMonitor(i).BoundsRect;
        if (win::Contains(b, point))
            return GetMonitor(i);
        int64_t dx = point.X < b.Left ? b.Left - point.X : point.X >= b.Right ? point.X - b.Right + 1 : 0;
        int64_t dy = point.Y < b.Top ? b.Top - point.Y : point.Y >= b.Bottom ? point.Y - b.Bottom + 1 : 0;
        if (dx * dx + dy * dy < bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = i;
        }
    }
    // mdNull throws even when a nearest monitor exists. mdPrimary picks index 0.
    if (fallback == mdNull || count == 0)
        throw EInvalidOperation("No monitor at that point");
    return GetMonitor(fallback == mdPrimary || best < 0 ? 0 : best);
}

// ---- TMouse --------------------------------------------------------------------------------------------

TPoint TMouse::GetCursorPos() const {
    TPoint p;
    win::GetCursorPos(&p);
    return p;
}

void TMouse::SetCursorPos(TPoint value) {
    win::SetCursorPos(value.X, value.Y);
}

int32_t TMouse::GetWheelScrollLines() const {
    // 3 is returned when the call leaves the value untouched.
    win::UINT lines = 3;
    win::SystemParametersInfo(win::SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    return int32_t(lines);
}

TFont* TScreen::GetHintFont() {
    // Built on first use. Until then UpdateHintFont does nothing, so a metrics change before that
    // point is simply ignored.
    if (!FHintFont) {
        FHintFont = std::make_unique<TFont>();
        UpdateHintFont();
    }
    return FHintFont.get();
}

void TScreen::UpdateHintFont() {
    if (!FHintFont)
        return;
    win::NONCLIENTMETRICS metrics;
    // If the metrics cannot be read, the font is set to size 8; the info-text colour is applied in
    // both cases.
    if (win::SystemParametersInfo(win::SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        FHintFont->SetHandle(win::CreateFontIndirect(&metrics.lfStatusFont));
    else
        FHintFont->SetSize(8);
    FHintFont->SetColor(clInfoText);
}

TStrings* TScreen::GetFonts() {
    if (FFonts)
        return FFonts.get();
    FFonts = std::make_unique<TStringList>();
    // Families as fontconfig knows them, each once.
    std::set<std::string> seen;
    std::vector<std::string> names;
    // Duplicates are compared in lower case, and the first spelling is kept: "Arial" then "arial"
    // gives one "Arial". The list is built on the first call only and reused after that.
    for (std::string& name : win::InstalledFontFamilies())
        if (seen.insert(LowerCase(name)).second)
            names.push_back(std::move(name));
    std::sort(names.begin(), names.end(),
              [&](const std::string& a, const std::string& b) { return LowerCase(a) < LowerCase(b); });
    for (auto& n : names)
        FFonts->Add(n);
    return FFonts.get();
}

} // namespace vcl
