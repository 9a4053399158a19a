// The custom-control module: its routines (the work area of the monitor nearest a point, the state of the
// Ctrl key, which menus and floating bars need too) and the light timer its controls repeat with.
#pragma once

#include "lookandfeel/lkScrollBar.h"
#include "platform/vcl/Component.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Types.h"
#include "platform/win/WinTypes.h"

#include <cstdint>
#include <memory>

namespace lookandfeel {

// The work area of the monitor nearest the screen point, through "USER32"'s MonitorFromPoint and
// GetMonitorInfoA; the primary work area (SPI_GETWORKAREA) when either entry point is missing.
void GetMonitorWorkArea(const win::TPoint& point, win::TRect& rect);
bool IsCtrlPressed();
// Whether (x, y) is less than the drag threshold (Mouse->GetDragThreshold()) from the press point on both axes.
bool IsWithinDragThreshold(const win::TPoint& press, int32_t x, int32_t y);
// Waits, capturing the mouse for the window, for what a press becomes: 0 a release (a click), 1 a drag (the
// pointer left the square of twice the drag threshold around where it was), 2 cancelled (Escape, the capture
// lost, the window gone, or WM_QUIT, which is posted again). Every message taken is dispatched.
int32_t WaitForDragStart(win::HWND window);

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

class TlkCanvas;
class TlkLookAndFeel;
class TlkControl;

// What a control's descendant sets for one of its scroll bars (SetScrollBarInfo), applied by UpdateScrollBars.
struct TlkScrollBarData {
    int32_t Min = 0, Max = 100, Position = 0, PageSize = 0;
    vcl::TScrollBarInc SmallChange = 1, LargeChange = 1;
    bool Enabled = true, Visible = false, AllowShow = true, AllowHide = true;
};

// A scroll bar of a TlkControl: hidden until its control shows it, drawn in its control's look and feel, and
// a press on it focuses the control first.
class TlkControlScrollBar : public TlkScrollBar {
public:
    explicit TlkControlScrollBar(TlkControl* owner);
    void Dispatch(vcl::TMessage& message) override;
    // Range, page, position and steps from Data while it is visible; then its enabling and visibility.
    void ApplyParameters();
    TlkScrollBarData Data;

protected:
    virtual void FocusParent();
};

// The corner between a control's two scroll bars.
class TlkSizeGrip : public vcl::TCustomControl {
public:
    explicit TlkSizeGrip(vcl::TComponent* owner);

protected:
    void Paint() override;
};

// Which scroll bars a control may show.
enum TlkScrollStyle { lkssNone, lkssHorizontal, lkssVertical, lkssBoth };
enum TlkControlBorderStyle { lkcbsNone, lkcbsSingle };
// The keys a control wants from the dialog manager (WM_GETDLGCODE).
enum TlkKey { lkkAll, lkkArrows, lkkChars, lkkTab };
using TlkKeys = vcl::TSet<TlkKey>;

// The base of the library's own controls: a border drawn by its look-and-feel painter, horizontal and vertical
// scroll bars with a size grip between them whose ranges the descendant gives (InitScrollBarsParameters calls
// SetScrollBarInfo), content painted clipped to GetClientBounds, the wheel, and focus on click.
class TlkControl : public vcl::TCustomControl {
public:
    explicit TlkControl(vcl::TComponent* owner);
    ~TlkControl() override;

    TlkLookAndFeel* GetLookAndFeel() const { return FLookAndFeel.get(); }
    TlkCanvas* GetLkCanvas() const { return FLkCanvas.get(); }
    TlkControlBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TlkControlBorderStyle value);
    TlkScrollStyle GetScrollBars() const { return FScrollBars; }
    void SetScrollBars(TlkScrollStyle value);
    TlkKeys GetKeys() const { return FKeys; }
    void SetKeys(TlkKeys value) { FKeys = value; }
    bool GetFocusOnClick() const { return FFocusOnClick; }
    void SetFocusOnClick(bool value) { FFocusOnClick = value; }
    TlkControlScrollBar* GetHScrollBar() const { return FHScrollBar; }
    TlkControlScrollBar* GetVScrollBar() const { return FVScrollBar; }
    TlkSizeGrip* GetSizeGrip() const { return FSizeGrip; }
    vcl::TPoint GetMouseDownPos() const { return FMouseDownPos; }

    // The descendant's range for one bar. With allowShow the bar shows when the range needs it (disabled,
    // or hidden with allowHide, when min..max, the page or the position leave nothing to scroll).
    void SetScrollBarInfo(vcl::TScrollBarKind kind, int32_t min, int32_t max, int32_t step, int32_t page,
                          int32_t position, bool allowShow, bool allowHide);
    virtual void UpdateScrollBars();
    // The border's rect (the client rect), the part of it the content gets (less the border and the visible
    // bars), and the border's width (0 without a border, else the painter's).
    virtual win::TRect GetBorderRect();
    virtual win::TRect GetClientBounds();
    virtual int32_t BorderSize();
    const TlkCustomLookAndFeelPainter* Painter();
    void Dispatch(vcl::TMessage& message) override;

    vcl::TNotifyEvent OnFocusChanged;

protected:
    using vcl::TCustomControl::BoundsChanged;
    // The size changed, or a bar showed or hid: the bars follow.
    virtual void BoundsChanged();
    virtual void InitScrollBarsParameters() {}
    virtual bool CanHideScrollBar(vcl::TScrollBarKind kind) { return false; }
    virtual bool HasScrollBars() { return true; }
    virtual bool ScrollBarsOnTop() { return true; }
    // A bar scrolled (or the wheel asks for a line): the descendant moves its content.
    virtual void Scroll(vcl::TScrollBarKind kind, vcl::TScrollCode code, int32_t& position) {}
    virtual void SetScrollBarsBounds();
    virtual win::TRect GetHScrollBarBounds();
    virtual win::TRect GetVScrollBarBounds();
    virtual win::TRect GetSizeGripBounds();
    virtual void InitScrollBars();
    // The look-and-feel's settings changed (the border is repainted afterwards).
    virtual void LookAndFeelChanged() {}
    virtual bool NeedsFocus() { return true; }
    virtual bool FocusOnClickAllowed();
    // Whether a press on one of its bars (or another child) focuses the control.
    virtual bool FocusWhenChildClicked(vcl::TControl* child) { return FocusOnClickAllowed(); }
    friend class TlkControlScrollBar;
    virtual bool AllowsMouseDownWithoutFocus() { return false; }
    virtual void FocusChanged();
    // The content, painted after the border with the clip set to GetClientBounds.
    virtual void DoPaint() {}

    void Paint() override;
    void CreateParams(vcl::TCreateParams& params) override;
    void CreateWnd() override;
    void Resize() override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) override;
    bool DoMouseWheel(vcl::TShiftState shift, int32_t wheelDelta, vcl::TPoint mousePos) override;

private:
    TlkScrollBarData& Data(vcl::TScrollBarKind kind);
    TlkControlScrollBar* Bar(vcl::TScrollBarKind kind) { return kind == vcl::sbHorizontal ? FHScrollBar : FVScrollBar; }
    void CalculateScrollBarsParameters();
    void ScrollBarMetricsChanged();

    std::unique_ptr<TlkCanvas> FLkCanvas;
    std::unique_ptr<TlkLookAndFeel> FLookAndFeel;
    TlkControlScrollBar* FHScrollBar = nullptr; // owned as components
    TlkControlScrollBar* FVScrollBar = nullptr;
    TlkSizeGrip* FSizeGrip = nullptr;
    TlkScrollStyle FScrollBars = lkssBoth;
    TlkControlBorderStyle FBorderStyle = lkcbsNone;
    TlkKeys FKeys;
    bool FFocusOnClick = true;
    vcl::TPoint FMouseDownPos;
    bool FMouseButtonPressed = false;
    bool FScrollBarsCalculating = false, FScrollBarsUpdating = false, FInitialParameters = false;
    bool FInitialHVisible = false, FInitialVVisible = false;
};

// The message a control gets when the system's scroll-bar sizes may have changed.
constexpr win::UINT LKM_SCROLLBARMETRICSCHANGED = 0x8131;

// The settings controller: registered controls (each once) are told, when the system's non-client metrics
// change (WM_SETTINGCHANGE with SPI_SETNONCLIENTMETRICS), through LKM_SCROLLBARMETRICSCHANGED sent to those
// with windows. Its hidden window exists while a control is registered.
void RegisterSettingsControl(TlkControl* control);
void UnregisterSettingsControl(TlkControl* control);
win::HWND SettingsControllerWindow();
void FreeSettingsController();

// The hidden window every TlkTimer ticks through (made on first use; null before and after the module's
// shut-down freed it, which stops every timer).
win::HWND LookAndFeelTimerWindow();
void FreeLookAndFeelTimerWindow();
// The shared window's WM_TIMER: the running timer of that identifier ticks; other identifiers are ignored.
void TickLookAndFeelTimer(uintptr_t id);

// The property tables and classes of the scroll bar and the timer, for layout files (the module's start-up
// calls it).
void RegisterControlsTables();

void InitControlsModule();
void DoneControlsModule();

} // namespace lookandfeel
