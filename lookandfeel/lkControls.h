// The custom-control module: its routines (the work area of the monitor nearest a point, the state of the
// Ctrl key, which menus and floating bars need too) and the light timer its controls repeat with.
#pragma once

#include "platform/vcl/Component.h"
#include "platform/vcl/Types.h"
#include "platform/win/WinTypes.h"

#include <cstdint>

namespace lookandfeel {

// The work area of the monitor nearest the screen point, through "USER32"'s MonitorFromPoint and
// GetMonitorInfoA; the primary work area (SPI_GETWORKAREA) when either entry point is missing.
void GetMonitorWorkArea(const win::TPoint& point, win::TRect& rect);
bool IsCtrlPressed();

// A timer whose ticks arrive through one hidden window shared by every instance. It runs while it is
// enabled, has an OnTimer handler and its window timer could be set; each change of those restarts the
// period.
class TlkTimer : public vcl::TComponent {
public:
    explicit TlkTimer(vcl::TComponent* owner);
    ~TlkTimer() override;

    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool value);
    // Milliseconds; 0 is ignored and the period stays.
    uint32_t GetInterval() const { return FInterval; }
    void SetInterval(uint32_t value);
    const vcl::TNotifyEvent& GetOnTimer() const { return FOnTimer; }
    void SetOnTimer(vcl::TNotifyEvent value);
    bool IsRunning() const { return FRunning; }
    // The window timer's identifier on the shared window (unique per instance, never reused).
    uintptr_t GetEventID() const { return FEventID; }

private:
    friend void TickLookAndFeelTimer(uintptr_t id);
    friend void FreeLookAndFeelTimerWindow();
    void Restart();
    void Stop();
    void Tick();

    bool FEnabled = true;
    uint32_t FInterval = 1000;
    vcl::TNotifyEvent FOnTimer;
    uintptr_t FEventID;
    bool FRunning = false;
};

// The hidden window every TlkTimer ticks through (made on first use; null before and after the module's
// shut-down freed it, which stops every timer).
win::HWND LookAndFeelTimerWindow();
void FreeLookAndFeelTimerWindow();
// The shared window's WM_TIMER: the running timer of that identifier ticks; other identifiers are ignored.
void TickLookAndFeelTimer(uintptr_t id);

void InitControlsModule();
void DoneControlsModule();

} // namespace lookandfeel
