// The custom-control module: its routines (the work area of the monitor nearest a point, the state of the
// Ctrl key, which menus and floating bars need too) and the light timer its controls repeat with.
#pragma once

#include "lookandfeel/lkClasses.h"
#include "lookandfeel/lkListeners.h"
#include "lookandfeel/lkScrollBar.h"
#include "platform/vcl/Component.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Types.h"
#include "platform/win/WinTypes.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace lookandfeel {

class TlkControl;

// The cursors the module registers in the screen's table at start-up (resources/cursors/lk_*.cur).
constexpr vcl::TCursor crlkDragCopy = 2100, crlkFullScroll = 2101, crlkHorScroll = 2102, crlkVerScroll = 2103,
                       crlkUpScroll = 2104, crlkRightScroll = 2105, crlkDownScroll = 2106, crlkLeftScroll = 2107,
                       crlkRemove = 2108, crlkVertSize = 2109, crlkHorzSize = 2110, crlkMultiDrag = 2111,
                       crlkNoDrop = 2112, crlkDrag = 2113;

// A component that serves as a control's popup menu without being a TPopupMenu.
class IlkPopupMenu {
public:
    virtual ~IlkPopupMenu() = default;
    // Whether the key message (CN_KEYDOWN and the like) is one of the menu's shortcuts, run when it is.
    virtual bool IsShortCut(vcl::TMessage& message) = 0;
    // Opens the menu at a screen point.
    virtual void Popup(int32_t x, int32_t y) = 0;
};

// An object that may own a control's mouse capture (TlkControl::SetMouseCaptureObject); told when it stops.
class IlkMouseCaptureObject {
public:
    virtual ~IlkMouseCaptureObject() = default;
    virtual void DoCancelMode() = 0;
};

// An object that follows a control's font.
class IlkFontListener {
public:
    virtual ~IlkFontListener() = default;
    virtual void FontChanged(vcl::TObject* sender, vcl::TFont* font) = 0;
};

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
// The next message for one of the module's modal loops; false on WM_QUIT (posted again for the loop that runs
// the program) or a failure, which end the loop.
bool GetModalMessage(win::MSG& m);
// Whether the key message is a shortcut of the menu: a IlkPopupMenu answers itself, a TPopupMenu with a
// window through IsShortCut; false for anything else and for null.
bool IsPopupMenuShortCut(vcl::TComponent* menu, vcl::TMessage& message);
// Opens the menu at the screen point for the control: a IlkPopupMenu always, a TPopupMenu when it pops up
// automatically (its PopupComponent becomes the control). False when nothing opened.
bool PopupMenuAt(vcl::TControl* control, vcl::TComponent* menu, int32_t x, int32_t y);
// The class library's drag object a TlkControl last saw passing over it; null once a drag left it.
vcl::TDragObject* CurrentDragObject();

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

// A component that belongs to a control (not owned by it): its parent component is the control. Make one
// with CreateChildComponent, which runs Initialize once the object is whole.
class TlkControlChildComponent : public TlkComponent {
public:
    explicit TlkControlChildComponent(vcl::TComponent* owner) : TlkComponent(owner) {}
    ~TlkControlChildComponent() override;
    TlkControl* GetControl() const { return FControl; }
    virtual void SetControl(TlkControl* value);
    virtual bool IsDestroying() const { return GetComponentState().Contains(vcl::csDestroying); }
    bool HasParent() const override { return FControl != nullptr; }
    vcl::TComponent* GetParentComponent() const override;
    void SetParentComponent(vcl::TComponent* value) override;
    // The descendant's set-up, once constructed.
    virtual void Initialize() {}

private:
    TlkControl* FControl = nullptr;
};

// A child component of type T for the control, owned by the control's owner when assignOwner.
template <class T>
T* CreateChildComponent(TlkControl* control, bool assignOwner);

// What follows the pointer during a control's own drag and drop (a column moved inside a grid): it chooses
// the cursor and hears where the pointer goes and how the operation ends. The base accepts nothing.
class TlkDragAndDropObject : public vcl::TObject {
public:
    explicit TlkDragAndDropObject(TlkControl* control);
    TlkControl* GetControl() const { return FControl; }
    TlkCanvas* GetCanvas() const;
    // Client points; (-1, -1) until Init.
    vcl::TPoint CurMousePos{-1, -1}, PrevMousePos{-1, -1};
    bool GetDirty() const { return FDirty; }
    void SetDirty(bool value);
    // Both points become the pointer's; then BeginDragAndDrop.
    void Init();
    // The pointer is at point: a descendant sets accepted where a drop would be taken.
    void DoDragAndDrop(const vcl::TPoint& point, bool& accepted);
    void DoEndDragAndDrop(bool accepted);
    // Whether the operation begins at the press (else once the pointer leaves the drag threshold).
    virtual bool ImmediateStart() { return false; }

protected:
    virtual void DirtyChanged() {}
    // crDrag over a target that takes the drop, crNoDrop elsewhere.
    virtual vcl::TCursor GetDragAndDropCursor(bool accepted);
    virtual void EndDragAndDrop(bool accepted) {}
    virtual void BeginDragAndDrop() { DirtyChanged(); }
    virtual void DragAndDrop(const vcl::TPoint& point, bool& accepted);
    virtual void BeforeEndDragAndDrop(bool accepted) { SetDirty(true); }

private:
    TlkControl* FControl;
    bool FDirty = false;
};

// The class library's drag between controls as a TlkControl starts it: the copy cursor (crlkDragCopy) over
// an accepting control while Ctrl is held. It frees itself when the drag ends.
class TlkDragControlObject : public vcl::TDragControlObject {
public:
    using vcl::TDragControlObject::TDragControlObject;
    void Finished(vcl::TObject* target, int32_t x, int32_t y, bool accepted) override;
    vcl::TCursor GetDragCursor(bool accepted, int32_t x, int32_t y) override;
};

class TlkDragImageList : public vcl::TDragImageList {
public:
    using vcl::TDragImageList::TDragImageList;
};

enum TlkDragAndDropState { ddsNone, ddsStarting, ddsInProcess };

// Which scroll bars a control may show.
enum TlkScrollStyle { lkssNone, lkssHorizontal, lkssVertical, lkssBoth };
enum TlkControlBorderStyle { lkcbsNone, lkcbsSingle };
// The keys a control wants from the dialog manager (WM_GETDLGCODE).
enum TlkKey { lkkAll, lkkArrows, lkkChars, lkkTab };
using TlkKeys = vcl::TSet<TlkKey>;

// The base of the library's own controls: a border drawn by its look-and-feel painter, horizontal and vertical
// scroll bars with a size grip between them whose ranges the descendant gives (InitScrollBarsParameters calls
// SetScrollBarInfo), content painted clipped to GetClientBounds, the wheel, focus on click, a popup menu, a
// cursor per point, listeners of its font, middle-button panning, a drag and drop of its own inside it and
// the class library's drag between controls with a copy cursor and drag images.
class TlkControl : public vcl::TCustomControl, public TlkLinkedObject {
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
    bool GetMouseButtonPressed() const { return FMouseButtonPressed; }
    // The cursor the control shows where GetCursor says nothing else; follows SetCursor.
    vcl::TCursor GetDefaultCursor() const { return FDefaultCursor; }

    // Nil, a TPopupMenu or a component implementing IlkPopupMenu; anything else is refused.
    void SetPopupMenu(vcl::TComponent* value);
    // The menu when it is a TPopupMenu.
    vcl::TPopupMenu* GetPopupMenu() const;
    vcl::TComponent* GetPopupMenuComponent() const { return FPopupMenu; }

    void AddFontListener(IlkFontListener* listener) { FFontListeners.Add(listener); }
    void RemoveFontListener(IlkFontListener* listener) { FFontListeners.Remove(listener); }

    // An object that owns the mouse capture: the control holds the capture exactly while one is set; the
    // object replaced is told (IlkMouseCaptureObject). Ending it while a drag and drop is starting cancels.
    vcl::TObject* GetMouseCaptureObject() const { return FMouseCaptureObject; }
    void SetMouseCaptureObject(vcl::TObject* value);

    // The control's own drag and drop.
    TlkDragAndDropState GetDragAndDropState() const { return FDragAndDropState; }
    void SetDragAndDropState(TlkDragAndDropState value);
    TlkDragAndDropObject* GetDragAndDropObject();
    using TDragAndDropObjectFactory = std::function<std::unique_ptr<TlkDragAndDropObject>(TlkControl*)>;
    // What makes the drag-and-drop object (null: TlkDragAndDropObject).
    void SetDragAndDropObjectClass(TDragAndDropObjectFactory value);
    void FinishDragAndDrop(bool accepted);
    // Whether middle-button panning runs.
    bool IsPanning() const { return FPanning; }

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

    // The cursor the control shows at a client point (the default cursor in the base).
    virtual vcl::TCursor GetCursor(int32_t x, int32_t y) { return FDefaultCursor; }
    using vcl::TControl::GetCursor;
    void WndProc(vcl::TMessage& message) override;
    vcl::TDragImageList* GetDragImages() override;

protected:
    // Opens the menu at the screen point (PopupMenuAt).
    virtual bool ShowPopupMenu(vcl::TComponent* menu, int32_t x, int32_t y);
    // After the press has been handled: a left press in automatic drag mode waits for the drag to begin, a
    // middle press starts panning. button: 0 left, 1 right, 2 middle.
    virtual void AfterMouseDown(vcl::TMouseButton button, int32_t x, int32_t y);
    virtual bool IsDragAllowedAt(int32_t x, int32_t y) { return true; }
    virtual void MouseDownHook(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {}
    // Drag and drop ends as accepted, the capture object goes.
    virtual void CancelMouseOperations();
    virtual bool IsDesigning() { return GetComponentState().Contains(vcl::csDesigning); }
    // Whether the window's background is erased before painting (never in the base: the content covers it).
    virtual bool HasBackground() { return false; }
    virtual bool CanFocusEx();
    // Whether a point is still close enough to the press for the class library's drag not to start.
    virtual bool WithinDragArea(int32_t x, int32_t y);
    virtual void ColorChangeHook() {}
    virtual void VisibleChangeHook() {}
    virtual void TextChangeHook() {}
    virtual void CursorChangeHook();
    // Each font listener hears of the change, then the control repaints.
    virtual void FontChanged();
    virtual void MouseEnterHook(vcl::TControl* control) {}
    virtual void MouseLeaveHook(vcl::TControl* control) {}
    virtual void MouseCaptureReleased();
    virtual bool IsMouseOperationActive(int32_t x, int32_t y, vcl::TShiftState shift);
    // Whether a press at the point begins the control's own drag and drop (never in the base).
    virtual bool StartDragAndDrop(const vcl::TPoint& p) { return false; }
    virtual void BeginDragAndDrop();
    virtual void DragAndDrop(const vcl::TPoint& p, bool& accepted);
    virtual void EndDragAndDrop(bool accepted);
    virtual bool CanStartDrag(int32_t x, int32_t y) { return FDragAndDropState == ddsNone; }
    // The class library's drag: the object it carries (a TlkDragControlObject; null: none), whether the
    // control agrees to it, and the drag images.
    virtual vcl::TDragObject* CreateDragObject() { return new TlkDragControlObject(this); }
    virtual bool AcceptsDragObject(vcl::TDragObject* object) { return true; }
    virtual bool HasDragImages() { return false; }
    virtual vcl::TPoint DragImagesSize() { return {0, 0}; }
    virtual void DrawDragImage(TlkCanvas* canvas, const win::TRect& r) {}
    virtual std::unique_ptr<TlkDragImageList> CreateDragImages() { return std::make_unique<TlkDragImageList>(nullptr); }
    virtual void InitDragImages(TlkDragImageList* list);
    void DoStartDrag(vcl::TDragObject*& dragObject) override;
    void DoEndDrag(vcl::TObject* target, int32_t x, int32_t y) override;
    void DragOver(vcl::TObject* source, int32_t x, int32_t y, vcl::TDragState state, bool& accept) override;
    // A right click inside the client area or the menu key: OnContextPopup, then the popup menu.
    virtual void DoContextPopup(vcl::TPoint mousePos, bool& handled);
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
    void MouseMove(vcl::TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) override;
    void KeyDown(uint16_t& key, vcl::TShiftState shift) override;
    friend class TlkControlChildComponent;
    virtual void AddChildComponent(TlkControlChildComponent* child) { child->SetControl(this); }
    virtual void RemoveChildComponent(TlkControlChildComponent* child) { child->SetControl(nullptr); }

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
    void Pan();
    void SetPanCursor();
    bool HandleContextMenu(vcl::TMessage& m);
    // Dispatch's steps: the keys the control wants from its dialog (WM_GETDLGCODE); the panning or design
    // cursor set (true) or left to the class library; a key taken before the control sees it (a popup
    // menu's shortcut, Escape ending a drag and drop); the hook that follows a change notification.
    win::LRESULT WantedKeys() const;
    bool SetCursorForState();
    bool TakeKeyBeforeControl(vcl::TMessage& m);
    void CallChangeHook(const vcl::TMessage& m);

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
    vcl::TCursor FDefaultCursor = vcl::crDefault;
    bool FSettingCursor = false;
    vcl::TComponent* FPopupMenu = nullptr;
    TlkListenerList<IlkFontListener> FFontListeners;
    vcl::TObject* FMouseCaptureObject = nullptr;
    TlkDragAndDropState FDragAndDropState = ddsNone;
    std::unique_ptr<TlkDragAndDropObject> FDragAndDropObject;
    TDragAndDropObjectFactory FDragAndDropObjectClass;
    vcl::TCursor FDragAndDropPrevCursor = vcl::crDefault;
    bool FFinishingDragAndDrop = false;
    std::unique_ptr<TlkDragImageList> FDragImages;
    bool FPanning = false;
    vcl::TCursor FPanCursor = vcl::crDefault;
};

template <class T>
T* CreateChildComponent(TlkControl* control, bool assignOwner) {
    T* child = new T(assignOwner && control ? control->GetOwner() : nullptr);
    child->Initialize();
    child->SetControl(control);
    return child;
}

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
