// TlkTimer: every instance's window timer is set on one hidden window. A tick names its timer by the
// identifier in WParam, looked up among the running timers: a tick that was already queued when its timer
// stopped or went finds nothing and is dropped.
#include "lookandfeel/lkControls.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Scope.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"

#include <unordered_map>

namespace lookandfeel {

namespace {

win::HWND TimerWindow = nullptr;
uintptr_t LastTimerID = 0;

std::unordered_map<uintptr_t, TlkTimer*>& RunningTimers() {
    static std::unordered_map<uintptr_t, TlkTimer*> timers;
    return timers;
}

void TimerWindowProc(vcl::TMessage& message) {
    if (message.Msg == win::WM_TIMER) {
        TickLookAndFeelTimer(message.WParam);
        message.Result = 0;
        return;
    }
    message.Result = win::DefWindowProc(TimerWindow, message.Msg, message.WParam, message.LParam);
}

win::HWND SharedTimerWindow() {
    if (!TimerWindow)
        TimerWindow = vcl::AllocateHWnd(&TimerWindowProc);
    return TimerWindow;
}

} // namespace

void TickLookAndFeelTimer(uintptr_t id) {
    auto it = RunningTimers().find(id);
    if (it != RunningTimers().end())
        it->second->Tick();
}

win::HWND LookAndFeelTimerWindow() { return TimerWindow; }

void FreeLookAndFeelTimerWindow() {
    vcl::DeallocateHWnd(TimerWindow);
    TimerWindow = nullptr;
    // The window's timers went with it.
    for (auto& [id, timer] : RunningTimers())
        timer->FRunning = false;
    RunningTimers().clear();
}

TlkTimer::TlkTimer(vcl::TComponent* owner) : vcl::TComponent(owner), FEventID(++LastTimerID) {}

TlkTimer::~TlkTimer() { Stop(); }

void TlkTimer::SetEnabled(bool value) {
    if (vcl::SetIfChanged(FEnabled, value))
        Restart();
}

void TlkTimer::SetInterval(uint32_t value) {
    if (value != 0 && vcl::SetIfChanged(FInterval, value))
        Restart();
}

void TlkTimer::SetOnTimer(vcl::TNotifyEvent value) {
    FOnTimer = std::move(value);
    Restart();
}

void TlkTimer::Stop() {
    if (!FRunning)
        return;
    win::KillTimer(TimerWindow, FEventID);
    RunningTimers().erase(FEventID);
    FRunning = false;
}

void TlkTimer::Restart() {
    Stop();
    if (!FEnabled || !FOnTimer)
        return;
    FRunning = win::SetTimer(SharedTimerWindow(), FEventID, FInterval, nullptr) != 0;
    if (FRunning)
        RunningTimers()[FEventID] = this;
}

void TlkTimer::Tick() {
    if (!FOnTimer)
        return;
    // A copy: the handler may replace itself or free the timer.
    vcl::TNotifyEvent handler = FOnTimer;
    handler(this);
}

} // namespace lookandfeel
