// TlkControl: the look-and-feel border, the scroll bars and size grip and the rules that show and hide them,
// clipped content painting, the keys it asks for, the wheel and focus on click.
#include "lookandfeel/lkControls.h"

#include "lookandfeel/lkClasses.h"
#include "lookandfeel/lkGraphics.h"
#include "lookandfeel/lkLookAndFeels.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Scope.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/User.h"
#include "platform/win/user/WindowStyles.h"

#include <algorithm>

namespace lookandfeel {

namespace {

// Showing one bar narrows the content and may need the other, which may need the first again: the
// calculation settles within this many passes, or the nested update's oscillation rule stops it.
constexpr int MaxScrollBarPasses = 4;

} // namespace

TlkControl::TlkControl(vcl::TComponent* owner) : vcl::TCustomControl(owner) {
    FLkCanvas = std::make_unique<TlkCanvas>(GetCanvas());
    FLookAndFeel = std::make_unique<TlkLookAndFeel>(this);
    FLookAndFeel->OnChanged = [this](TlkLookAndFeel*, TlkLookAndFeelValues) {
        LookAndFeelChanged();
        Invalidate();
    };
    if (HasScrollBars()) {
        FHScrollBar = new TlkControlScrollBar(this);
        FHScrollBar->SetBounds(0, 0, 100, win::GetSystemMetrics(win::SM_CYHSCROLL));
        FHScrollBar->OnScroll = [this](vcl::TObject*, vcl::TScrollCode code, int32_t& position) {
            Scroll(vcl::sbHorizontal, code, position);
        };
        FVScrollBar = new TlkControlScrollBar(this);
        FVScrollBar->SetKind(vcl::sbVertical);
        FVScrollBar->SetBounds(0, 0, win::GetSystemMetrics(win::SM_CXVSCROLL), 100);
        FVScrollBar->OnScroll = [this](vcl::TObject*, vcl::TScrollCode code, int32_t& position) {
            Scroll(vcl::sbVertical, code, position);
        };
        FSizeGrip = new TlkSizeGrip(this);
        FSizeGrip->SetVisible(false);
        RegisterSettingsControl(this);
    }
    SetTabStop(NeedsFocus());
}

TlkControl::~TlkControl() {
    UnregisterSettingsControl(this);
    delete FHScrollBar;
    delete FVScrollBar;
    delete FSizeGrip;
    FHScrollBar = FVScrollBar = nullptr;
    FSizeGrip = nullptr;
    FLkCanvas.reset();
    FLookAndFeel.reset();
    ClearObjectLinks(this);
}

const TlkCustomLookAndFeelPainter* TlkControl::Painter() { return FLookAndFeel->Painter(); }

void TlkControl::SetBorderStyle(TlkControlBorderStyle value) {
    if (vcl::SetIfChanged(FBorderStyle, value))
        BoundsChanged();
}

void TlkControl::SetScrollBars(TlkScrollStyle value) {
    if (vcl::SetIfChanged(FScrollBars, value))
        BoundsChanged();
}

// ---- Geometry -------------------------------------------------------------------------------------------

int32_t TlkControl::BorderSize() {
    return FBorderStyle == lkcbsNone || !Painter() ? 0 : Painter()->ContainerBorderWidth();
}

win::TRect TlkControl::GetBorderRect() {
    return HandleAllocated() ? GetClientRect() : win::TRect{0, 0, GetWidth(), GetHeight()};
}

win::TRect TlkControl::GetClientBounds() {
    const int32_t border = BorderSize();
    win::TRect r = win::Inflate(GetBorderRect(), -border, -border);
    if (FHScrollBar && FHScrollBar->GetVisible())
        r.Bottom -= FHScrollBar->GetHeight();
    if (FVScrollBar && FVScrollBar->GetVisible())
        r.Right -= FVScrollBar->GetWidth();
    return r;
}

win::TRect TlkControl::GetHScrollBarBounds() {
    const win::TRect c = GetClientBounds();
    return {c.Left, c.Bottom, c.Right, c.Bottom + FHScrollBar->GetHeight()};
}

win::TRect TlkControl::GetVScrollBarBounds() {
    const win::TRect c = GetClientBounds();
    return {c.Right, c.Top, c.Right + FVScrollBar->GetWidth(), c.Bottom};
}

win::TRect TlkControl::GetSizeGripBounds() {
    const win::TRect c = GetClientBounds();
    return {c.Right, c.Bottom, c.Right + FVScrollBar->GetWidth(), c.Bottom + FHScrollBar->GetHeight()};
}

void TlkControl::SetScrollBarsBounds() {
    for (auto [control, r] : {std::pair<vcl::TControl*, win::TRect>{FHScrollBar, GetHScrollBarBounds()},
                              {FVScrollBar, GetVScrollBarBounds()}, {FSizeGrip, GetSizeGripBounds()}})
        control->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TlkControl::InitScrollBars() {
    if (!FHScrollBar)
        return;
    FHScrollBar->SetParent(this);
    FVScrollBar->SetParent(this);
    FSizeGrip->SetParent(this);
}

// ---- Scroll bars ----------------------------------------------------------------------------------------

TlkScrollBarData& TlkControl::Data(vcl::TScrollBarKind kind) { return Bar(kind)->Data; }

void TlkControl::SetScrollBarInfo(vcl::TScrollBarKind kind, int32_t min, int32_t max, int32_t step, int32_t page,
                                  int32_t position, bool allowShow, bool allowHide) {
    if (!FHScrollBar)
        return;
    TlkScrollBarData& d = Data(kind);
    d.AllowShow = allowShow;
    if (allowShow)
        FScrollBars = TlkScrollStyle(FScrollBars | (kind == vcl::sbHorizontal ? lkssHorizontal : lkssVertical));
    d.AllowHide = allowHide;
    d.Visible = false;
    if (!allowShow)
        return;
    if (max < min || int64_t(page) >= int64_t(max) - min + 1 || position < min) {
        if (!allowHide) {
            d.Visible = true;
            d.Enabled = false;
        }
        return;
    }
    d.Min = min;
    d.Max = max;
    d.Position = position;
    d.PageSize = page;
    d.SmallChange = vcl::TScrollBarInc(std::clamp(step, 1, 32767));
    // The page is the large step, within what a step can be.
    d.LargeChange = vcl::TScrollBarInc(std::clamp(page, 1, 32767));
    d.Visible = true;
    d.Enabled = true;
}

void TlkControl::CalculateScrollBarsParameters() {
    vcl::TSetForScope calculating(FScrollBarsCalculating, true);
    FHScrollBar->Data.Visible = false;
    FVScrollBar->Data.Visible = false;
    for (int pass = 0; pass < MaxScrollBarPasses; ++pass) {
        const bool h = FHScrollBar->Data.Visible, v = FVScrollBar->Data.Visible;
        InitScrollBarsParameters();
        if (h == FHScrollBar->Data.Visible && v == FVScrollBar->Data.Visible)
            break;
    }
    // Two bars that are there only because of each other both go: each page grows by the other's thickness.
    TlkScrollBarData& hd = FHScrollBar->Data;
    TlkScrollBarData& vd = FVScrollBar->Data;
    auto removable = [](const TlkScrollBarData& d, int32_t other) {
        return d.Visible && d.Enabled && d.AllowHide &&
               int64_t(d.Position) + d.PageSize + other >= int64_t(d.Max) - d.Min + 1;
    };
    const int32_t hThick = FHScrollBar->GetHeight(), vThick = FVScrollBar->GetWidth();
    if (removable(hd, vThick) && removable(vd, hThick) && CanHideScrollBar(vcl::sbHorizontal) &&
        CanHideScrollBar(vcl::sbVertical)) {
        const TlkScrollBarData h = hd, v = vd;
        SetScrollBarInfo(vcl::sbHorizontal, h.Min, h.Max, h.SmallChange, h.PageSize + vThick, h.Position, h.AllowShow,
                         h.AllowHide);
        SetScrollBarInfo(vcl::sbVertical, v.Min, v.Max, v.SmallChange, v.PageSize + hThick, v.Position, v.AllowShow,
                         v.AllowHide);
    }
}

void TlkControl::UpdateScrollBars() {
    if (!HasScrollBars() || !FHScrollBar)
        return;
    const bool outermost = !FScrollBarsUpdating;
    if (outermost) {
        FInitialHVisible = FHScrollBar->GetVisible();
        FInitialVVisible = FVScrollBar->GetVisible();
    }
    vcl::TSetForScope updating(FScrollBarsUpdating, true);
    vcl::ScopeExit clearInitial([&]() noexcept {
        if (outermost)
            FInitialParameters = false;
    });
    const bool hBefore = FHScrollBar->GetVisible(), vBefore = FVScrollBar->GetVisible();
    TlkObjectLinkScope link(this);
    if (!FInitialParameters)
        CalculateScrollBarsParameters();
    if (!link.Alive())
        return;
    if (!outermost && FHScrollBar->Data.Visible == FInitialHVisible && FVScrollBar->Data.Visible == FInitialVVisible) {
        // A nested update would flip the bars back to where the outermost one found them: the bars stay as
        // they are, those that changed disabled.
        FInitialParameters = true;
        for (TlkControlScrollBar* bar : {FHScrollBar, FVScrollBar})
            if (bar->GetVisible() != (bar == FHScrollBar ? FInitialHVisible : FInitialVVisible))
                bar->SetEnabled(false);
    } else {
        FHScrollBar->ApplyParameters();
        FVScrollBar->ApplyParameters();
    }
    if (!link.Alive())
        return;
    if (FHScrollBar->GetVisible() != hBefore || FVScrollBar->GetVisible() != vBefore) {
        BoundsChanged();
        return;
    }
    FSizeGrip->SetVisible(FHScrollBar->GetVisible() && FVScrollBar->GetVisible());
    SetScrollBarsBounds();
    if (ScrollBarsOnTop())
        for (vcl::TControl* control : {static_cast<vcl::TControl*>(FHScrollBar), static_cast<vcl::TControl*>(FVScrollBar),
                                       static_cast<vcl::TControl*>(FSizeGrip)})
            control->BringToFront();
}

void TlkControl::BoundsChanged() { UpdateScrollBars(); }

void TlkControl::ScrollBarMetricsChanged() {
    if (!FHScrollBar)
        return;
    const int32_t h = win::GetSystemMetrics(win::SM_CYHSCROLL), v = win::GetSystemMetrics(win::SM_CXVSCROLL);
    if (FHScrollBar->GetHeight() == h && FVScrollBar->GetWidth() == v)
        return;
    FHScrollBar->SetBounds(FHScrollBar->GetLeft(), FHScrollBar->GetTop(), FHScrollBar->GetWidth(), h);
    FVScrollBar->SetBounds(FVScrollBar->GetLeft(), FVScrollBar->GetTop(), v, FVScrollBar->GetHeight());
    BoundsChanged();
}

// ---- Painting, window, input ----------------------------------------------------------------------------

void TlkControl::Paint() {
    if (FBorderStyle == lkcbsSingle && Painter())
        Painter()->PaintContainerBorder(FLkCanvas.get(), GetBorderRect());
    FLkCanvas->IntersectClipRect(GetClientBounds());
    DoPaint();
}

void TlkControl::CreateParams(vcl::TCreateParams& params) {
    vcl::TCustomControl::CreateParams(params);
    params.Style |= win::WS_CLIPCHILDREN;
}

void TlkControl::CreateWnd() {
    vcl::TCustomControl::CreateWnd();
    InitScrollBars();
}

void TlkControl::Resize() {
    vcl::TCustomControl::Resize();
    BoundsChanged();
}

bool TlkControl::FocusOnClickAllowed() {
    return !GetComponentState().Contains(vcl::csDesigning) && FFocusOnClick && NeedsFocus() && CanFocus();
}

void TlkControl::FocusChanged() {
    if (OnFocusChanged)
        OnFocusChanged(this);
}

void TlkControl::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    FMouseDownPos = {x, y};
    TlkObjectLinkScope link(this);
    if (FocusOnClickAllowed() && !shift.Contains(vcl::ssDouble)) {
        SetFocus();
        if (!link.Alive())
            return;
        vcl::TCustomForm* form = vcl::GetParentForm(this);
        if (form && form->GetActiveControl() == this && !Focused())
            win::SetFocus(GetHandle());
        if (!Focused() && !AllowsMouseDownWithoutFocus()) {
            win::ReleaseCapture();
            return;
        }
    }
    vcl::TCustomControl::MouseDown(button, shift, x, y);
    if (link.Alive() && HandleAllocated() && win::GetCapture() == GetHandle())
        FMouseButtonPressed = true;
}

bool TlkControl::DoMouseWheel(vcl::TShiftState shift, int32_t wheelDelta, vcl::TPoint mousePos) {
    TlkObjectLinkScope link(this);
    if (vcl::TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos) || !link.Alive())
        return true;
    if (!FVScrollBar || !FVScrollBar->GetVisible())
        return false;
    const bool up = wheelDelta > 0;
    const int32_t lines = vcl::Mouse->GetWheelScrollLines();
    if (lines < 1) {
        // The page setting: a page a notch.
        int32_t position = FVScrollBar->GetPosition();
        Scroll(vcl::sbVertical, up ? vcl::scPageUp : vcl::scPageDown, position);
        return true;
    }
    for (int32_t i = 0; i < lines && link.Alive(); ++i) {
        int32_t position = FVScrollBar->GetPosition();
        Scroll(vcl::sbVertical, up ? vcl::scLineUp : vcl::scLineDown, position);
    }
    return true;
}

void TlkControl::Dispatch(vcl::TMessage& m) {
    switch (m.Msg) {
    case win::WM_GETDLGCODE: {
        win::LRESULT code = 0;
        if (FKeys.Contains(lkkAll))
            code |= win::DLGC_WANTALLKEYS;
        if (FKeys.Contains(lkkArrows))
            code |= win::DLGC_WANTARROWS;
        if (FKeys.Contains(lkkChars))
            code |= win::DLGC_WANTCHARS;
        // Ctrl+Tab stays the dialog's, to move on.
        if (FKeys.Contains(lkkTab) && !IsCtrlPressed())
            code |= win::DLGC_WANTTAB;
        m.Result = code;
        return;
    }
    case win::WM_NCCALCSIZE:
        vcl::TCustomControl::Dispatch(m);
        if (HandleAllocated())
            win::PostMessage(GetHandle(), LKM_SCROLLBARMETRICSCHANGED, 0, 0);
        return;
    case LKM_SCROLLBARMETRICSCHANGED: ScrollBarMetricsChanged(); return;
    case win::WM_ERASEBKGND: m.Result = 1; return;
    case win::WM_CANCELMODE:
        vcl::TCustomControl::Dispatch(m);
        FMouseButtonPressed = false;
        return;
    case win::WM_LBUTTONUP:
    case win::WM_RBUTTONUP:
    case win::WM_MBUTTONUP:
        FMouseButtonPressed = false;
        vcl::TCustomControl::Dispatch(m);
        return;
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS: {
        TlkObjectLinkScope link(this);
        vcl::TCustomControl::Dispatch(m);
        if (link.Alive())
            FocusChanged();
        return;
    }
    default: vcl::TCustomControl::Dispatch(m);
    }
}

} // namespace lookandfeel
