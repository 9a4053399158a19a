// The view base control, its listeners, and the view module's start.
#include "imaging/core/IKView.h"

#include "imaging/core/IKHelpers.h"
#include "imaging/core/IKWorkBitmaps.h"
#include "imaging/core/ImageKitProc.h"
#include "imaging/io/IOParams.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/GraphicsObjects.h"
#include "platform/vcl/Scope.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/ScrollBars.h"
#include "platform/win/user/User.h"
#include "platform/win/user/WindowStyles.h"

#include <algorithm>
#include <climits>
#include <mutex>

namespace imaging {

namespace {

// One metrics record shared by every view in the process, filled by IKViewModuleStart and reached
// from outside through IKDisplay, which runs that start first.
TIKDisplayMetrics& ViewDisplayMetrics() {
    static TIKDisplayMetrics metrics;
    return metrics;
}

} // namespace

// Returns true when the bar is live. The range is fixed at 0 to 65535 thumb units, and the page
// and position are pixels divided by factor. With clientSize 400 and maxOrigin 1200, factor is
// 1600 / 65536, so the page is 16384, a quarter of the range, just as 400 is a quarter of 1600.
bool IKSetViewScrollBar(win::HWND window, int bar, int32_t maxOrigin, int32_t clientSize, int32_t origin,
                        double factor, bool keepDisabled) {
    // Nothing to scroll, or no usable factor: the bar is hidden, or left visible but greyed when
    // keepDisabled asks for it, and false tells the caller it is not shown.
    if (maxOrigin < 1 || factor <= 0) {
        if (keepDisabled) {
            win::ShowScrollBar(window, bar, win::TRUE);
            win::EnableScrollBar(window, win::UINT(bar), win::ESB_DISABLE_BOTH);
        } else {
            win::ShowScrollBar(window, bar, win::FALSE);
        }
        return false;
    }
    win::SetScrollRange(window, bar, 0, 65535, win::FALSE);
    win::SCROLLINFO info;
    info.fMask = win::SIF_PAGE;
    // Clamped at zero so that a negative client size cannot wrap round to a huge unsigned page.
    info.nPage = win::UINT(std::max<int64_t>(int64_t(clientSize / factor), 0));
    win::SetScrollInfo(window, bar, &info, win::TRUE);
    // Origin 600 with the factor above gives position 24576.
    win::SetScrollPos(window, bar, int(origin / factor), win::FALSE);
    // Enabling both arrows undoes a greying left by the keepDisabled path on an earlier call.
    win::EnableScrollBar(window, win::UINT(bar), win::ESB_ENABLE_BOTH);
    win::ShowScrollBar(window, bar, win::TRUE);
    return true;
}

// Turns a scroll bar code into a new origin in pixels. False means the message is ignored. Line
// and page steps are added here without clamping to maxOrigin; the result is only kept within
// int32.
bool IKScrollBarTarget(int code, int32_t thumb, const TIKScrollBarParams& params, int64_t origin, int64_t line,
                       int64_t page, double factor, int32_t maxOrigin, int32_t& next) {
    int64_t target = origin;
    switch (code) {
    case win::SB_LINEUP:
        target = origin - line;
        break;
    case win::SB_LINEDOWN:
        target = origin + line;
        break;
    case win::SB_PAGEUP:
        target = origin - page;
        break;
    case win::SB_PAGEDOWN:
        target = origin + page;
        break;
    // A dragged thumb scrolls live only with Tracking; otherwise the view moves when the thumb is
    // released (SB_THUMBPOSITION).
    case win::SB_THUMBTRACK:
        if (!params.Tracking)
            return false;
        [[fallthrough]];
    case win::SB_THUMBPOSITION:
        // The reverse of the scaling when the bar is set: thumb 24576 times 1600 / 65536 gives
        // origin 600 again.
        target = IKTruncToInt32(thumb * factor);
        break;
    case win::SB_TOP:
        target = 0;
        break;
    case win::SB_BOTTOM:
        target = maxOrigin;
        break;
    default:
        return false;
    }
    // The 64-bit sums cannot overflow near the int32 limits, and the clamp brings them back into
    // range.
    next = int32_t(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX));
    return true;
}

// Realizes the drawing context's palette on the main form's screen context as a background
// palette. The view is invalidated when entries changed, or when there is no main form window to
// realize against. Both paths return true.
bool IKViewPaletteChanged(vcl::TControl* view, TIKDrawDibContext* drawDib) {
    vcl::TCustomForm* main = vcl::Application->GetMainForm();
    if (!main || !main->HandleAllocated()) {
        view->Invalidate();
        return true;
    }
    const win::HWND window = main->GetHandle();
    win::HDC dc = win::GetDC(window);
    const uint32_t changed = IKDrawDibRealize(drawDib, dc, false);
    win::ReleaseDC(window, dc);
    if (changed != 0)
        view->Invalidate();
    return true;
}

// call_once runs the body once per process, however many views are built or however often
// IKDisplay is called.
void IKViewModuleStart() {
    static std::once_flag once;
    std::call_once(once, [] {
        TIKDisplayMetrics& m = ViewDisplayMetrics();
        // When the screen context cannot be had, the bit depth and DPI fields keep their defaults
        // and IKDefaultDpiX/Y are left alone.
        if (win::HDC dc = win::GetDC(nullptr)) {
            m.BitsPerPixel = win::GetDeviceCaps(dc, win::BITSPIXEL);
            m.DpiX = win::GetDeviceCaps(dc, win::LOGPIXELSX);
            m.DpiY = win::GetDeviceCaps(dc, win::LOGPIXELSY);
            win::ReleaseDC(nullptr, dc);
        }
        m.HasMMX = IKHasMMX();
        m.EdgeWidth = win::GetSystemMetrics(win::SM_CXEDGE);
        m.EdgeHeight = win::GetSystemMetrics(win::SM_CYEDGE);
        m.VScrollWidth = win::GetSystemMetrics(win::SM_CXVSCROLL);
        m.HScrollHeight = win::GetSystemMetrics(win::SM_CYHSCROLL);
        // Only a positive device DPI replaces the global defaults.
        if (m.DpiX > 0)
            IKDefaultDpiX = m.DpiX;
        if (m.DpiY > 0)
            IKDefaultDpiY = m.DpiY;
        IKRegisterViewCursorResources();
    });
}

TIKDisplayMetrics& IKDisplay() {
    IKViewModuleStart();
    return ViewDisplayMetrics();
}

// ---- TIKView ----------------------------------------------------------------------------------------------

TIKView::TIKView(vcl::TComponent* owner)
    : vcl::TCustomControl(owner), FBackground(vcl::clBtnFace),
      FHScrollParams(std::make_unique<TIKScrollBarParams>()), FVScrollParams(std::make_unique<TIKScrollBarParams>()) {
    // Started before anything else so that the shared metrics and cursor resources exist before
    // the first view uses them.
    IKViewModuleStart();
    FControlStyle.Include(vcl::csAcceptsControls);
    // Opaque fits the WM_ERASEBKGND handling below, where painting covers the whole client area.
    FControlStyle.Include(vcl::csOpaque);
    FControlStyle.Include(vcl::csReplicatable);
    FCtl3D = true;
}

TIKView::~TIKView() {
    // A view deleted without Free still lets its listeners go.
    TellDestroying();
}

// Under Free, listeners hear ikvcDestroying here while the view is still whole. The destructor's
// later call then finds an empty list.
void TIKView::BeforeDestruction() {
    TellDestroying();
    vcl::TCustomControl::BeforeDestruction();
}

void TIKView::TellDestroying() {
    // Each registration is taken out of the list before its listener hears about it, so a listener that
    // removes its handle in answer finds nothing to remove.
    while (!FListeners.empty()) {
        // The record is owned by the local until the end of this pass, so it is freed after its
        // callback returns and its handle is no longer valid.
        std::unique_ptr<TListener> listener = std::move(FListeners.front());
        FListeners.pop_front();
        if (listener->Callback)
            listener->Callback(this, ikvcDestroying);
    }
}

// Only stores the colour; no repaint is asked for here.
void TIKView::SetBackground(int32_t value) {
    FBackground = value;
}

// The border is part of the window's creation parameters, so a real change rebuilds the window;
// setting the same style does nothing.
void TIKView::SetBorderStyle(vcl::TBorderStyle value) {
    if (vcl::SetIfChanged(FBorderStyle, value))
        RecreateWnd();
}

// Zero is ignored and keeps the previous value.
void TIKView::SetDpiX(int32_t value) {
    if (value != 0)
        FDpiX = value;
}

void TIKView::SetDpiY(int32_t value) {
    if (value != 0)
        FDpiY = value;
}

void TIKView::SetDpi(int32_t x, int32_t y) {
    SetDpiX(x);
    SetDpiY(y);
}

// Null until the window exists; HandleAllocated does not create it.
win::HWND TIKView::GetRefreshWindow() {
    return HandleAllocated() ? FHandle : nullptr;
}

// The handle is the record's address. The record stays where it is while others are added or
// removed, so the handle is unique for as long as the listener is registered.
intptr_t TIKView::AddChangeListener(TChangeListener listener) {
    auto record = std::make_unique<TListener>();
    record->Callback = std::move(listener);
    const auto handle = reinterpret_cast<intptr_t>(record.get());
    FListeners.push_back(std::move(record));
    return handle;
}

void TIKView::RemoveChangeListener(intptr_t handle) {
    // Negative handles are ignored, and a handle not in the list removes nothing.
    if (handle < 0)
        return;
    FListeners.remove_if([handle](const std::unique_ptr<TListener>& l) {
        return reinterpret_cast<intptr_t>(l.get()) == handle;
    });
}

void TIKView::NotifyListeners() {
    // A listener may remove itself or others while it is told: each handle is looked up again before its call.
    std::vector<intptr_t> handles;
    for (const auto& l : FListeners)
        handles.push_back(reinterpret_cast<intptr_t>(l.get()));
    for (intptr_t handle : handles) {
        for (const auto& l : FListeners) {
            if (reinterpret_cast<intptr_t>(l.get()) != handle)
                continue;
            // The callback is copied first so that a listener removing itself does not destroy the
            // function that is running.
            TChangeListener callback = l->Callback;
            if (callback)
                callback(this, ikvcImageChanged);
            // Listeners added during the loop are not in the snapshot and are not told this round.
            break;
        }
    }
}

bool TIKView::IsDesigning() const {
    return GetComponentState().Contains(vcl::csDesigning);
}

// Either a parent form or a parent window handle counts; UpdateScrollBars touches the bars only
// with one.
bool TIKView::HasParentWindow() {
    return vcl::GetParentForm(this) != nullptr || GetParentWindow() != nullptr;
}

void TIKView::ViewChanged(int32_t change) {
    if (OnViewChange)
        OnViewChange(this, change);
}

// ---- Components -------------------------------------------------------------------------------------------

TImageKitProc* TIKView::GetProc() {
    // Created on first request and handed the current OnProgress; SetOnProgress keeps it in step
    // after that.
    if (!FProc) {
        FProc = new TImageKitProc(this);
        FProc->SetAttachedImageKit(this);
        FProc->OnProgress = FOnProgress;
    }
    return FProc;
}

void TIKView::SetOnProgress(TIKProgressEvent value) {
    FOnProgress = std::move(value);
    if (FProc)
        FProc->OnProgress = FOnProgress;
}

void TIKView::FreeProc() {
    if (FProc) {
        // The field is cleared before Free, so the next GetProc builds a fresh one.
        TImageKitProc* proc = std::exchange(FProc, nullptr);
        proc->Free();
    }
}

// ---- Painting locks ---------------------------------------------------------------------------------------

void TIKView::LockPaint() {
    // Locks nest. The transition engine pairs this with UnlockPaintNoUpdate around each
    // transition.
    ++FPaintLock;
}

void TIKView::UnlockPaint() {
    // Kept at zero or above so an extra unlock is harmless; only the last unlock repaints.
    FPaintLock = std::max(FPaintLock - 1, 0);
    if (FPaintLock == 0)
        Update();
}

// The caller decides about repainting; the transition engine updates only with UpdateWhenDone.
void TIKView::UnlockPaintNoUpdate() {
    FPaintLock = std::max(FPaintLock - 1, 0);
}

// ---- Scroll bars ------------------------------------------------------------------------------------------

double TIKView::ThumbFactor(int32_t clientSize, int32_t maxOrigin) const {
    // Pixels per thumb unit: the client size plus the scrollable extent spread over 65536 units.
    return (double(clientSize) + maxOrigin) / 65536.0;
}

void TIKView::UpdateScrollBars() {
    int32_t maxX = 0, maxY = 0;
    GetMaxViewXY(maxX, maxY);
    // The origin is clamped first, and ikvcScrolled is reported only when it actually moved, even
    // when there is no window for the bars.
    const int32_t x = std::clamp(FViewX, 0, maxX), y = std::clamp(FViewY, 0, maxY);
    if (x != FViewX || y != FViewY) {
        FViewX = x;
        FViewY = y;
        ViewChanged(ikvcScrolled);
    }
    if (!HasParentWindow() || !HandleAllocated())
        return;
    // The view works without its bars when the window system refuses them.
    try {
        if (FScrollBars == vcl::ssHorizontal || FScrollBars == vcl::ssBoth)
            UpdateScrollBar(win::SB_HORZ, maxX, GetClientWidth(), FViewX, FHThumbFactor, FHorzBarShown);
        if (FScrollBars == vcl::ssVertical || FScrollBars == vcl::ssBoth)
            UpdateScrollBar(win::SB_VERT, maxY, GetClientHeight(), FViewY, FVThumbFactor, FVertBarShown);
    } catch (...) {
    }
}

void TIKView::UpdateScrollBar(int bar, int32_t maxOrigin, int32_t clientSize, int32_t origin, double& factor,
                              bool& shown) {
    // With nothing to scroll, the previous factor is kept.
    if (maxOrigin >= 1)
        factor = ThumbFactor(clientSize, maxOrigin);
    shown = IKSetViewScrollBar(FHandle, bar, maxOrigin, clientSize, origin, factor, FKeepDisabledBars);
}

// Moves only the thumb, only for bars the ScrollBars setting includes, and reports failures
// through the application instead of letting them escape.
void TIKView::SetThumb(int bar, int32_t origin, double factor) {
    const bool included = FScrollBars == vcl::ssBoth ||
                          (bar == win::SB_HORZ ? FScrollBars == vcl::ssHorizontal : FScrollBars == vcl::ssVertical);
    if (!included || !HandleAllocated() || factor <= 0)
        return;
    try {
        win::SetScrollPos(FHandle, bar, IKTruncToInt32(origin / factor), win::TRUE);
    } catch (...) {
        vcl::TApplication::HandleCurrentException(this);
    }
}

void TIKView::ScrollMessage(vcl::TMessage& m, bool horizontal) {
    const TIKScrollBarParams& params = horizontal ? *FHScrollParams : *FVScrollParams;
    int64_t line = 0, page = 0;
    ScrollSteps(horizontal, params, line, page);
    int32_t maxX = 0, maxY = 0;
    GetMaxViewXY(maxX, maxY);
    int32_t next = 0;
    // The high word is read unsigned, so a thumb at 40000 stays 40000 instead of turning negative.
    if (!IKScrollBarTarget(win::LOWORD(m.WParam), int32_t(uint16_t(win::HIWORD(m.WParam))), params,
                           horizontal ? FViewX : FViewY, line, page, horizontal ? FHThumbFactor : FVThumbFactor,
                           horizontal ? maxX : maxY, next))
        return;
    // The new origin goes through the setters.
    horizontal ? SetViewX(next) : SetViewY(next);
}

// ---- Messages ---------------------------------------------------------------------------------------------

void TIKView::WndProc(vcl::TMessage& m) {
    switch (m.Msg) {
    case win::WM_ERASEBKGND:
        // Painting covers the whole client area.
        m.Result = 0;
        return;
    // Default handling runs first, then the whole view is invalidated on both focus gain and loss.
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS:
        vcl::TCustomControl::WndProc(m);
        Invalidate();
        return;
    case win::WM_HSCROLL:
    case win::WM_VSCROLL:
        vcl::TCustomControl::WndProc(m);
        ScrollMessage(m, m.Msg == win::WM_HSCROLL);
        return;
    case vcl::CM_WANTSPECIALKEY:
        vcl::TCustomControl::WndProc(m);
        // Page Up through Down Arrow are claimed as special keys, so the form does not use them
        // for navigation and the view receives them.
        if (m.WParam >= win::VK_PRIOR && m.WParam <= win::VK_DOWN)
            m.Result = 1;
        return;
    default:
        vcl::TCustomControl::WndProc(m);
    }
}

void TIKView::CreateParams(vcl::TCreateParams& params) {
    vcl::TCustomControl::CreateParams(params);
    // A single border becomes a sunken client edge with Ctl3D, otherwise a plain window border.
    if (FBorderStyle == vcl::bsSingle) {
        if (GetCtl3D())
            params.ExStyle |= win::WS_EX_CLIENTEDGE;
        else
            params.Style |= win::WS_BORDER;
    }
    // Without these class styles, resizing does not redraw the whole window.
    params.WindowClassStyle &= ~(win::CS_HREDRAW | win::CS_VREDRAW);
}

} // namespace imaging
