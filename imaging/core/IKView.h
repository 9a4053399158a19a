// TIKView: the window control both image views derive from. It gives them a background colour, a border, a
// resolution in dots per inch and the list of change listeners through which the components attached to a
// view (the I/O and processing components) learn that its image changed or that the view is going away.
// Also here: the scroll-bar and mouse-wheel settings the views own, and the display settings the views
// read, taken from the screen when the first view is made.
#pragma once

#include "imaging/io/IOComponent.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>

namespace vcl {
class TBitmap;
}

namespace imaging {

class TIKBitmap;
class TImageKitProc;

// Change 0: the view scrolled; 1: the zoom changed.
enum : int32_t { ikvcScrolled = 0, ikvcZoomed = 1 };
using TViewChangeEvent = std::function<void(vcl::TObject* Sender, int32_t Change)>;

// Display settings of the views. IKViewModuleStart fills them once from the screen: the colour depth, the
// logical resolution (which also becomes the library default resolution IKDefaultDpiX/IKDefaultDpiY), the
// width and height of a 3-D edge and the sizes of the scroll bars. Tests may change them afterwards.
struct TIKDisplayMetrics {
    int32_t BitsPerPixel = 32;
    int32_t DpiX = 96;
    int32_t DpiY = 96;
    int32_t EdgeWidth = 2;
    int32_t EdgeHeight = 2;
    int32_t VScrollWidth = 16;
    int32_t HScrollHeight = 16;
    bool HasMMX = false;
};
// Runs the view module's start once (the metrics above, the default resolution, the view cursors).
void IKViewModuleStart();
// The display settings, after the module's start.
TIKDisplayMetrics& IKDisplay();

// The view cursors: ids 1778 to 1795 of the screen's cursor table, from the cursor resources of these names
// (drawn by the library and registered at the module's start, unless the program registered its own).
constexpr int16_t IKCursorFirst = 1778;
constexpr int IKCursorCount = 18;
extern const char* const IKCursorNames[IKCursorCount];
// The cursors the views switch among.
constexpr int16_t crIKHand = 1782;   // dragging the image to scroll
constexpr int16_t crIKCross3 = 1785; // the default view cursor
// Over a selection's grips (top-left and bottom-right corners; the top and bottom sides; top-right and
// bottom-left corners; the left and right sides) and over a selection that can be moved.
constexpr int16_t crIKMove2 = 1786;
constexpr int16_t crIKMoveY = 1787;
constexpr int16_t crIKMove1 = 1788;
constexpr int16_t crIKMoveX = 1789;
constexpr int16_t crIKMove = 1790;
constexpr int16_t crIKCross3Plus = 1791;
constexpr int16_t crIKCross2 = 1793;
constexpr int16_t crIKCross2Plus = 1794;
// Registers the library's drawings under the names above where the program registered none.
void IKRegisterViewCursorResources();
// Loads the 18 cursors by name into the screen's cursor table (replacing earlier entries).
void IKInstallViewCursors();

// How a view scrolls a bar's line and page: -1 lets the view choose; without Tracking a thumb drag scrolls
// only when the thumb is released.
class TIKScrollBarParams : public vcl::TObject {
public:
    int32_t LineStep = -1;
    int32_t PageStep = -1;
    bool Tracking = true;
};

// One scroll bar of a view over origins 0..maxOrigin, its thumb at 0..65535 scaled by factor: hidden (shown
// disabled with keepDisabled) when maxOrigin is below 1, else its page and position set, enabled and shown.
// True when the bar is shown enabled.
bool IKSetViewScrollBar(win::HWND window, int bar, int32_t maxOrigin, int32_t clientSize, int32_t origin,
                        double factor, bool keepDisabled);
// The origin a scroll-bar message (code and 16-bit thumb position) asks for: line and page are the steps of
// the line and page codes, the thumb codes scale the position by factor (a thumb drag only with Tracking),
// the bottom is maxOrigin; the result is limited to 32 bits. False for codes that leave the origin as it is.
bool IKScrollBarTarget(int code, int32_t thumb, const TIKScrollBarParams& params, int64_t origin, int64_t line,
                       int64_t page, double factor, int32_t maxOrigin, int32_t& next);

struct TIKDrawDibContext;
// A view's answer to a palette change: realises the drawing palette on the main form's window and repaints
// the view when that changed the palette, or when there is no main form. Answers true.
bool IKViewPaletteChanged(vcl::TControl* view, TIKDrawDibContext* drawDib);

// What the mouse wheel does over a view.
enum : uint8_t { ikmwaNone = 0, ikmwaScroll = 1, ikmwaZoom = 2 };
enum : uint8_t { ikmwvAbsolute = 0, ikmwvPercentage = 1 };
class TIKMouseWheelParams : public vcl::TObject {
public:
    bool InvertWheel = false;
    uint8_t Action = ikmwaZoom;
    uint8_t Variation = ikmwvPercentage;
    int32_t Value = 8;
    bool ZoomPosition = false; // zoom keeping the pixel under the pointer
};

class TIKView : public vcl::TCustomControl, public virtual TIKViewLink {
public:
    explicit TIKView(vcl::TComponent* owner);
    ~TIKView() override;
    // Tells every listener, oldest first, that the view goes (ikvcDestroying) while it is still whole.
    void BeforeDestruction() override;

    int32_t GetBackground() const override { return FBackground; }
    virtual void SetBackground(int32_t value);
    vcl::TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    // A change re-creates the window.
    void SetBorderStyle(vcl::TBorderStyle value);

    // The image the view shows; none in the base.
    vcl::TBitmap* GetBitmap() override { return nullptr; }
    TIKBitmap* GetIKBitmap() override { return nullptr; }
    virtual TIKBitmap* GetAlphaChannel() = 0;
    virtual bool HasAlphaChannel() = 0;
    virtual void MergeAlphaWithBackground(bool merge) = 0;

    // Painting locks: while one is held the view does not lay itself out; the last UnlockPaint runs Update,
    // UnlockPaintNoUpdate does not.
    virtual void LockPaint();
    virtual void UnlockPaint();
    virtual void UnlockPaintNoUpdate();
    int32_t PaintLockCount() const { return FPaintLock; }

    // Resolution in dots per inch; 0 until set. A 0 leaves a direction as it is.
    int32_t GetDpiX() const override { return FDpiX; }
    int32_t GetDpiY() const override { return FDpiY; }
    virtual void SetDpiX(int32_t value);
    virtual void SetDpiY(int32_t value);
    void SetDpi(int32_t x, int32_t y) override;

    void ImageChanged() override {}
    void Update() override { vcl::TCustomControl::Update(); }
    vcl::TComponent* GetViewComponent() override { return this; }
    win::HWND GetRefreshWindow() override;

    // Listeners: the handle is the registration's address. Negative and unknown handles are ignored.
    intptr_t AddChangeListener(TChangeListener listener) override;
    void RemoveChangeListener(intptr_t handle) override;
    // Every listener, in registration order, hears ikvcImageChanged.
    void NotifyListeners();
    int32_t ListenerCount() const { return int32_t(FListeners.size()); }

    // The processing component, made and attached on first use; it and the view's other components take
    // the progress handler given here.
    virtual TImageKitProc* GetProc();
    virtual void SetOnProgress(TIKProgressEvent value);
    virtual TIKProgressEvent GetOnProgress() const { return FOnProgress; }

    // ---- Scrolling ----
    // The client point (0, 0) shows the point (GetViewX(), GetViewY()) of what the view shows.
    int32_t GetViewX() const { return FViewX; }
    int32_t GetViewY() const { return FViewY; }
    virtual void SetViewX(int32_t value) = 0;
    virtual void SetViewY(int32_t value) = 0;
    virtual void GetMaxViewXY(int32_t& maxX, int32_t& maxY) = 0;
    vcl::TScrollStyle GetScrollBars() const { return FScrollBars; }
    bool GetKeepDisabledBars() const { return FKeepDisabledBars; }
    void SetKeepDisabledBars(bool value) { FKeepDisabledBars = value; }
    TIKScrollBarParams* GetHScrollParams() const { return FHScrollParams.get(); }
    TIKScrollBarParams* GetVScrollParams() const { return FVScrollParams.get(); }
    // OnViewChange hears each scroll (ikvcScrolled) and zoom (ikvcZoomed).
    TViewChangeEvent OnViewChange;
    virtual void ViewChanged(int32_t change);

    // On a form, or with a parent window.
    virtual bool HasParentWindow();
    // The messages both views answer alike: no background erase, a repaint on focus changes, the scroll
    // bars' messages, and the arrow and page keys kept from the dialog keys.
    void WndProc(vcl::TMessage& message) override;

protected:
    bool IsDesigning() const;
    // How far one line and one page of a bar's arrows and track move the origin.
    virtual void ScrollSteps(bool horizontal, const TIKScrollBarParams& params, int64_t& line, int64_t& page) = 0;
    // Origins per thumb position for a bar over origins 0..maxOrigin with clientSize of them in view.
    virtual double ThumbFactor(int32_t clientSize, int32_t maxOrigin) const;
    // Clamps the origin to GetMaxViewXY (listeners hear of a move) and sets the bars the view has, when it
    // has a window.
    void UpdateScrollBars();
    // The thumb of a bar the view has, to the origin.
    void SetThumb(int bar, int32_t origin, double factor);
    void ScrollMessage(vcl::TMessage& message, bool horizontal);
    // The views free the processing component before the image it works on.
    void FreeProc();
    // A single border becomes the client edge (a plain border without Ctl3D); the window class does not
    // repaint on resizes, the views repaint themselves.
    void CreateParams(vcl::TCreateParams& params) override;

    int32_t FBackground;
    int32_t FDpiX = 0;
    int32_t FDpiY = 0;
    int32_t FPaintLock = 0;
    TIKProgressEvent FOnProgress;
    TImageKitProc* FProc = nullptr;
    // Scrolling: the origin, the bars the view has and how they stand.
    int32_t FViewX = 0;
    int32_t FViewY = 0;
    vcl::TScrollStyle FScrollBars = vcl::ssBoth;
    double FHThumbFactor = 1.0;
    double FVThumbFactor = 1.0;
    bool FHorzBarShown = false;
    bool FVertBarShown = false;
    bool FKeepDisabledBars = false;
    std::unique_ptr<TIKScrollBarParams> FHScrollParams;
    std::unique_ptr<TIKScrollBarParams> FVScrollParams;

private:
    struct TListener {
        TChangeListener Callback;
    };
    void TellDestroying();
    void UpdateScrollBar(int bar, int32_t maxOrigin, int32_t clientSize, int32_t origin, double& factor,
                         bool& shown);

    vcl::TBorderStyle FBorderStyle = vcl::bsSingle;
    std::list<std::unique_ptr<TListener>> FListeners;
};

} // namespace imaging
