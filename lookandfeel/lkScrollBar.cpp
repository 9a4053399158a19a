// TlkScrollBar: layout of the five parts, painting through the look-and-feel painter into an off-screen
// bitmap, the range values, and the mouse: repeat on arrows and tracks, thumb dragging with its snap-back zone.
#include "lookandfeel/lkScrollBar.h"

#include "lookandfeel/lkClasses.h"
#include "lookandfeel/lkControls.h"
#include "lookandfeel/lkGraphics.h"
#include "lookandfeel/lkLookAndFeels.h"
#include "lookandfeel/xbThemeManager.h"
#include "lookandfeel/xbUxTheme.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Scope.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/Metrics.h"

#include <algorithm>

namespace lookandfeel {

namespace {

// The pointer may go this far from a dragged thumb's bar, along it and across it, before the thumb returns
// to its place.
constexpr int32_t TrackingZoneAlong = 34, TrackingZoneAcross = 136;
// The first repeat after a press on an arrow or track waits RepeatDelay timer units. Later repeats
// use RepeatInterval.
constexpr uint32_t RepeatDelay = 400, RepeatInterval = 60;

// a * b / c rounded to the nearest (halves away from zero), in 64 bits; c must not be 0.
int64_t MulDiv64(int64_t a, int64_t b, int64_t c) {
    // The product is formed in 128 bits, so a * b cannot overflow.
    const __int128 product = static_cast<__int128>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const __int128 magnitude = product < 0 ? -product : product;
    const __int128 divisor = c < 0 ? -static_cast<__int128>(c) : c;
    // Adding half the divisor before the truncating division rounds halves away from zero. For 5 *
    // 3 / 2, (15 + 1) / 2 gives 8; with c = -2 the result is -8.
    const __int128 q = (magnitude + divisor / 2) / divisor;
    return static_cast<int64_t>(negative ? -q : q);
}

int32_t Clamp64(int64_t value, int32_t low, int32_t high) {
    // Clamps in 64 bits before narrowing, so out-of-range values saturate instead of wrapping.
    return static_cast<int32_t>(std::clamp<int64_t>(value, low, high));
}

bool IsRepeatingPart(TlkScrollBarPart part) {
    // The thumb is not a repeating part.
    return part == sbpLineUp || part == sbpLineDown || part == sbpPageUp || part == sbpPageDown;
}

} // namespace

TlkScrollBar::TlkScrollBar(vcl::TComponent* owner) : vcl::TCustomControl(owner) {
    // The bitmap exists before the SetBounds calls below, so the SetBounds override already
    // resizes it and lays out the parts.
    FOffscreenBitmap = std::make_unique<vcl::TBitmap>();
    FOffscreenBitmap->SetPixelFormat(vcl::pfDevice);
    FBitmapCanvas = std::make_unique<TlkCanvas>(FOffscreenBitmap->GetCanvas());
    FLookAndFeel = std::make_unique<TlkLookAndFeel>(this);
    // Any look-and-feel change recomputes the thumb's least size and the layout.
    FLookAndFeel->OnChanged = [this](TlkLookAndFeel*, TlkLookAndFeelValues) { LookAndFeelChanged(); };
    SetBounds(GetLeft(), GetTop(), 121, GetHeight());
    SetControlStyle({vcl::csCaptureMouse, vcl::csFramed, vcl::csOpaque});
    // The kind is set before the second SetBounds, so the height comes from the horizontal
    // scroll-bar metric.
    FKind = vcl::sbHorizontal;
    SetBounds(GetLeft(), GetTop(), GetWidth(), win::GetSystemMetrics(win::SM_CYHSCROLL));
    FThemeNotificator = std::make_unique<TxbThemeChangedNotificator>();
    FThemeNotificator->OnThemeChanged = [this] { ThemeChanged(); };
    // The timer starts disabled. MouseDown arms it.
    FRepeatTimer = std::make_unique<TlkTimer>(nullptr);
    FRepeatTimer->SetEnabled(false);
    FRepeatTimer->SetInterval(RepeatDelay);
    FRepeatTimer->SetOnTimer([this](vcl::TObject*) { RepeatTimerTick(); });
    // The thumb size must be known before LayoutParts, because CalcThumbRect uses FThumbSize.
    RecalcThumbSize();
    LayoutParts();
}

TlkScrollBar::~TlkScrollBar() {
    ClearObjectLinks();
    // Members are released in reverse order of creation. The timer goes first, so RepeatTimerTick
    // cannot run against released members, and the canvas wrapper goes before the bitmap it wraps.
    FRepeatTimer.reset();
    FThemeNotificator.reset();
    FLookAndFeel.reset();
    FBitmapCanvas.reset();
    FOffscreenBitmap.reset();
}

// The result may be null. Paint and the hot-state tests check for that.
const TlkCustomLookAndFeelPainter* TlkScrollBar::Painter() { return FLookAndFeel->PainterForElement(teScrollBar); }

void TlkScrollBar::SetLookAndFeel(TlkLookAndFeel* value) { FLookAndFeel->Assign(value); }

void TlkScrollBar::SetKind(vcl::TScrollBarKind value) {
    if (!vcl::SetIfChanged(FKind, value))
        return;
    // The thumb's least length is measured on the gripper a bar of this kind draws.
    RecalcThumbSize();
    // While loading, the bounds come from the stream, so only the layout is redone. Otherwise
    // width and height swap, so a 121×17 horizontal bar becomes a 17×121 vertical one.
    if (GetComponentState().Contains(vcl::csLoading))
        LayoutParts();
    else
        SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
    Invalidate();
}

void TlkScrollBar::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    const win::TRect before{GetLeft(), GetTop(), GetWidth(), GetHeight()};
    vcl::TCustomControl::SetBounds(left, top, width, height);
    const win::TRect after{GetLeft(), GetTop(), GetWidth(), GetHeight()};
    // Runs only on an actual change to a positive size, and only once the off-screen bitmap
    // exists.
    if (before != after && GetWidth() > 0 && GetHeight() > 0 && FOffscreenBitmap) {
        FOffscreenBitmap->SetSize(GetWidth(), GetHeight());
        LayoutParts();
    }
}

void TlkScrollBar::Change() {
    Changed();
    if (OnChange)
        OnChange(this);
}

void TlkScrollBar::DoScroll(vcl::TScrollCode code, int32_t& position) {
    // The handler may change position through the reference. Scroll clamps the result afterwards.
    if (OnScroll)
        OnScroll(this, code, position);
}

void TlkScrollBar::LookAndFeelChanged() {
    RecalcThumbSize();
    LayoutParts();
    Invalidate();
}

// A theme change can alter the thumb's least size and the system metrics, so the parent is
// realigned as well.
void TlkScrollBar::ThemeChanged() {
    RecalcThumbSize();
    LayoutParts();
    RefreshScrollBarCheckers();
    Invalidate();
    if (GetParent())
        GetParent()->Realign();
}

// ---- Layout ---------------------------------------------------------------------------------------------

int32_t TlkScrollBar::TrackStart() const { return Horizontal() ? FFirstArrowRect.Right : FFirstArrowRect.Bottom; }

// The track lies between the two arrows.
int32_t TlkScrollBar::TrackEnd() const { return Horizontal() ? FSecondArrowRect.Left : FSecondArrowRect.Top; }

void TlkScrollBar::LayoutParts() {
    const int32_t w = GetWidth(), h = GetHeight();
    if (Horizontal()) {
        // The arrow length is capped at half the bar. A 20-pixel bar with a 17-pixel metric gets
        // two 10-pixel arrows and no track.
        const int32_t l = std::min(win::GetSystemMetrics(win::SM_CYHSCROLL), w / 2);
        FFirstArrowRect = {0, 0, l, h};
        FSecondArrowRect = {w - l, 0, w, h};
    } else {
        const int32_t l = std::min(win::GetSystemMetrics(win::SM_CXVSCROLL), h / 2);
        FFirstArrowRect = {0, 0, w, l};
        FSecondArrowRect = {0, h - l, w, h};
    }
    CalcThumbRect();
}

void TlkScrollBar::CalcTrackRects() {
    FTrackBeforeRect = {};
    FTrackAfterRect = {};
    // With no thumb there are no track rects. Paint then paints the whole bar as track background.
    if (FThumbRect.IsEmpty())
        return;
    if (Horizontal()) {
        FTrackBeforeRect = {FFirstArrowRect.Right, 0, FThumbRect.Left, GetHeight()};
        FTrackAfterRect = {FThumbRect.Right, 0, FSecondArrowRect.Left, GetHeight()};
    } else {
        FTrackBeforeRect = {0, FFirstArrowRect.Bottom, GetWidth(), FThumbRect.Top};
        FTrackAfterRect = {0, FThumbRect.Bottom, GetWidth(), FSecondArrowRect.Top};
    }
}

void TlkScrollBar::CalcThumbRect() {
    FThumbRect = {};
    CalcTrackRects();
    // A disabled bar has no thumb.
    if (!GetEnabled())
        return;
    const int64_t t = int64_t(TrackEnd()) - TrackStart();
    const int64_t range = int64_t(FMax) - FMin;
    int64_t n, offset;
    // With a page size, the thumb length is track × page / (range + 1). There is no thumb when the
    // track is shorter than FThumbSize or the range is empty. Example: Min 0, Max 99, Page 10,
    // track 200: n = 20, d = 90, and position 45 gives offset 180 × 45 / 90 = 90.
    if (FPageSize != 0) {
        n = std::min(t, MulDiv64(FPageSize, t, range + 1));
        if (t < FThumbSize || range == 0)
            return;
        n = std::max<int64_t>(n, FThumbSize);
        const int64_t d = range - FPageSize + 1;
        // A page that covers the whole range leaves the thumb no room to travel.
        offset = d <= 0 ? 0 : MulDiv64(t - n, std::min(int64_t(FPosition) - FMin, d), d);
    } else {
        // Without a page size, the thumb takes the system thumb length, and the offset is
        // proportional to position / range. With track 100, thumb 17, range 10 and position 5, the
        // offset is 83 × 5 / 10 = 41.5, which rounds to 42.
        n = win::GetSystemMetrics(Horizontal() ? win::SM_CXHTHUMB : win::SM_CYVTHUMB);
        if (t < n)
            return;
        offset = t - n <= 0 || range == 0 ? 0 : MulDiv64(t - n, int64_t(FPosition) - FMin, range);
    }
    const int32_t start = TrackStart() + static_cast<int32_t>(offset);
    const int32_t end = start + static_cast<int32_t>(n);
    FThumbRect = Horizontal() ? win::TRect{start, 0, end, GetHeight()} : win::TRect{0, start, GetWidth(), end};
    CalcTrackRects();
}

void TlkScrollBar::RecalcThumbSize() {
    // The default least length is 8 pixels. Only the WinXP painter measures the themed gripper.
    FThumbSize = 8;
    if (Painter() != WinXPLookAndFeelPainter())
        return;
    win::HTHEME theme = OpenElementTheme(teScrollBar);
    if (!theme)
        return;
    const int part = Horizontal() ? 8 : 9; // the gripper drawn on the thumb of a bar of this kind
    win::SIZE minimum{}, size{};
    // If the first query fails, the size stays 8. If only the second fails, the first result is
    // used. Otherwise the size is the larger of the first and the second plus 4, and never below
    // 8. For example, 8 and 8 give 12.
    if (GetThemePartSize(theme, nullptr, part, 1, 0, &minimum) != 0)
        return;
    const int32_t minAlong = Horizontal() ? minimum.cx : minimum.cy;
    if (GetThemePartSize(theme, nullptr, part, 1, 1, &size) != 0)
        FThumbSize = minAlong;
    else
        FThumbSize = std::max(minAlong, (Horizontal() ? size.cx : size.cy) + 4);
    FThumbSize = std::max(FThumbSize, 8);
}

TlkScrollBarPart TlkScrollBar::HitTestPart(int32_t x, int32_t y) const {
    const win::TPoint p{x, y};
    // 0 means no part. The arrows are tested before the thumb and tracks, and with no thumb, track
    // clicks hit nothing.
    if (!win::Contains(win::TRect{0, 0, GetWidth(), GetHeight()}, p))
        return 0;
    if (win::Contains(FFirstArrowRect, p))
        return sbpLineUp;
    if (win::Contains(FSecondArrowRect, p))
        return sbpLineDown;
    if (FThumbRect.IsEmpty())
        return 0;
    if (win::Contains(FThumbRect, p))
        return sbpThumbnail;
    if (win::Contains(FTrackBeforeRect, p))
        return sbpPageUp;
    if (win::Contains(FTrackAfterRect, p))
        return sbpPageDown;
    return 0;
}

int32_t TlkScrollBar::ThumbPositionToValue() const {
    const int32_t thumbStart = Horizontal() ? FThumbRect.Left : FThumbRect.Top;
    // Where the press or the snap-back left the thumb it stands for the value it had then: on a range with
    // more values than the thumb has pixels to travel, the pixels would name a neighbouring value.
    if (thumbStart == (Horizontal() ? FSavedThumbPos.X : FSavedThumbPos.Y))
        return FSavedPosition;
    // The travel is the track length less the thumb length. The value is Min + range × offset /
    // travel, with the range shortened by page - 1. Example: Min 0, Max 99, Page 10, travel 180,
    // thumb 90 pixels in: 0 + 90 × 90 / 180 = 45.
    const int64_t travel = int64_t(TrackEnd()) - TrackStart() - (Horizontal() ? FThumbRect.Width() : FThumbRect.Height());
    // With no room to travel, the current position is kept.
    if (travel <= 0)
        return FPosition;
    int64_t range = int64_t(FMax) - FMin;
    if (FPageSize > 0)
        range += 1 - FPageSize;
    return Clamp64(FMin + MulDiv64(range, thumbStart - TrackStart(), travel), FMin, FMax);
}

// ---- Range and scrolling --------------------------------------------------------------------------------

void TlkScrollBar::SetScrollParams(int32_t min, int32_t max, int32_t position, int32_t pageSize, bool redraw) {
    // Rejects a range whose max is below min, or a page larger than max.
    if (max < min || max < pageSize)
        throw vcl::EInvalidOperation(GetLocalizedString("Scrollbar property out of range"));
    // Repaints only when asked and a window exists.
    bool repaint = redraw && HandleAllocated();
    position = std::clamp(position, min, max);
    // When nothing changes, nothing is repainted.
    if (min == FMin && max == FMax && pageSize == FPageSize && position == FPosition)
        repaint = false;
    else {
        FMin = min;
        FMax = max;
        FPageSize = pageSize;
    }
    // With the same position, the thumb is still recomputed for the new range or page, but no
    // Change is raised.
    if (position == FPosition) {
        CalcThumbRect();
        if (repaint)
            Repaint();
        return;
    }
    // Only a position change raises Change.
    SetEnabled(true); // a position change enables the bar
    FPosition = position;
    CalcThumbRect();
    if (repaint)
        Repaint();
    Change();
}

void TlkScrollBar::Scroll(vcl::TScrollCode code) {
    // Works in 64 bits, so adding a change near the int32 limits cannot overflow. Codes that are
    // not listed keep the current position.
    int64_t p = FPosition;
    switch (code) {
    case vcl::scLineUp: p -= FSmallChange; break;
    case vcl::scLineDown: p += FSmallChange; break;
    case vcl::scPageUp: p -= FLargeChange; break;
    case vcl::scPageDown: p += FLargeChange; break;
    case vcl::scTop: p = FMin; break;
    case vcl::scBottom: p = FMax; break;
    default: break;
    }
    int32_t position = Clamp64(p, FMin, FMax);
    // The OnScroll handler may destroy the bar, so every later step is guarded.
    TlkObjectLinkScope link(this);
    DoScroll(code, position);
    if (!link.Alive())
        return;
    // The handler's value is clamped again.
    position = std::clamp(position, FMin, FMax);
    if (position == FPosition)
        return;
    // scTrack only stores and repaints, so a dragged thumb stays where the pointer put it.
    if (code == vcl::scTrack) {
        FPosition = position;
        Repaint();
    } else
        SetScrollParams(FMin, FMax, position, FPageSize, true);
}

void TlkScrollBar::ScrollForPart(TlkScrollBarPart part) {
    // The table assumes the parts are numbered consecutively from sbpLineUp in this order, with
    // the thumb mapped to scTrack.
    static const vcl::TScrollCode codes[] = {vcl::scLineUp, vcl::scLineDown, vcl::scTrack, vcl::scPageUp,
                                             vcl::scPageDown};
    if (part >= sbpLineUp && part <= sbpPageDown)
        Scroll(codes[part - 1]);
}

// ---- Painting -------------------------------------------------------------------------------------------

TlkButtonState TlkScrollBar::PartPaintState(TlkScrollBarPart part) {
    // A disabled bar draws every part disabled.
    if (!GetEnabled())
        return cxbsDisabled;
    // The thumb never shows hot or pressed unless the painter shows hot states.
    if (part == sbpThumbnail && !(Painter() && Painter()->ShowsHotState()))
        return cxbsNormal;
    // During a press, only the pressed part shows pressed, and only while the pointer is over it.
    // No other part shows hot.
    if (FPressedPart != 0)
        return part == FPressedPart && part == FHotPart ? cxbsPressed : cxbsNormal;
    // Hot state is not shown at design time.
    return part == FHotPart && !GetComponentState().Contains(vcl::csDesigning) ? cxbsHot : cxbsNormal;
}

void TlkScrollBar::Paint() {
    TlkLookAndFeelPainterClass painter = Painter();
    if (painter) {
        const bool horizontal = Horizontal();
        TlkCanvas* canvas = FBitmapCanvas.get();
        // With no thumb, the whole bar is painted as track background, and the arrows are drawn
        // over it.
        if (FThumbRect.IsEmpty())
            painter->PaintScrollBarPart(canvas, horizontal, cxbsNormal, sbpPageUp, {0, 0, GetWidth(), GetHeight()});
        else
            painter->PaintScrollBarPart(canvas, horizontal, PartPaintState(sbpThumbnail), sbpThumbnail, FThumbRect);
        painter->PaintScrollBarPart(canvas, horizontal, PartPaintState(sbpLineUp), sbpLineUp, FFirstArrowRect);
        painter->PaintScrollBarPart(canvas, horizontal, PartPaintState(sbpLineDown), sbpLineDown, FSecondArrowRect);
        if (!FTrackBeforeRect.IsEmpty())
            painter->PaintScrollBarPart(canvas, horizontal, PartPaintState(sbpPageUp), sbpPageUp, FTrackBeforeRect);
        if (!FTrackAfterRect.IsEmpty())
            painter->PaintScrollBarPart(canvas, horizontal, PartPaintState(sbpPageDown), sbpPageDown,
                                        FTrackAfterRect);
    }
    // The whole off-screen bitmap is copied to the window in one step, even when there is no
    // painter.
    win::BitBlt(GetCanvas()->GetHandle(), 0, 0, FOffscreenBitmap->GetWidth(), FOffscreenBitmap->GetHeight(),
                FOffscreenBitmap->GetCanvas()->GetHandle(), 0, 0, win::SRCCOPY);
}

// ---- Mouse ----------------------------------------------------------------------------------------------

void TlkScrollBar::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    // The scope is opened before the base call, because a mouse handler there may free the bar.
    TlkObjectLinkScope link(this);
    vcl::TCustomControl::MouseDown(button, shift, x, y);
    if (!link.Alive() || button != vcl::mbLeft)
        return;
    const TlkScrollBarPart part = HitTestPart(x, y);
    if (part == 0)
        return;
    // Records the press point, the position and the thumb origin. MouseMove measures drag deltas
    // from them, and ThumbPositionToValue returns the saved position while the thumb stays on its
    // origin.
    if (part == sbpThumbnail) {
        FDownMousePos = {x, y};
        FSavedPosition = FPosition;
        FSavedThumbPos = {FThumbRect.Left, FThumbRect.Top};
        // The OnScroll handler receives scTrack as soon as the thumb is grabbed, even though the
        // position is unchanged.
        Scroll(vcl::scTrack);
        if (!link.Alive())
            return;
    }
    FPressedPart = part;
    FHotPart = part;
    if (part != sbpThumbnail) {
        // Scrolls one step at once, then arms the timer with the longer first delay.
        ScrollForPart(part);
        if (!link.Alive())
            return;
        FRepeatTimer->SetInterval(RepeatDelay);
        FRepeatTimer->SetEnabled(true);
    }
    Repaint();
}

void TlkScrollBar::RepeatTimerTick() {
    // Stops when mouse capture has gone elsewhere or the pressed part does not repeat.
    if (vcl::GetCaptureControl() != this || !IsRepeatingPart(FPressedPart)) {
        StopScrolling();
        return;
    }
    // After the first tick, the timer switches to the shorter interval.
    if (FRepeatTimer->GetInterval() == RepeatDelay)
        FRepeatTimer->SetInterval(RepeatInterval);
    TlkObjectLinkScope link(this);
    ScrollForPart(FPressedPart);
    if (!link.Alive())
        return;
    // A page scroll moves the thumb and tracks, so the pointer is hit-tested again. Page-down
    // repeating pauses once the thumb reaches the pointer.
    const win::TPoint p = ScreenToClient(vcl::Mouse->GetCursorPos());
    FRepeatTimer->SetEnabled(HitTestPart(p.X, p.Y) == FPressedPart);
}

void TlkScrollBar::MouseMove(vcl::TShiftState shift, int32_t x, int32_t y) {
    TlkObjectLinkScope link(this);
    vcl::TCustomControl::MouseMove(shift, x, y);
    if (!link.Alive())
        return;
    const TlkScrollBarPart part = HitTestPart(x, y);
    if (FPressedPart != sbpThumbnail) {
        // Repeating pauses while the pointer is off the pressed part and resumes when it returns.
        if (FPressedPart != 0)
            FRepeatTimer->SetEnabled(part == FPressedPart);
        const bool changed = part != FHotPart;
        FHotPart = part;
        // Repaints only when the painter shows hot states.
        if (changed && Painter() && Painter()->ShowsHotState())
            Repaint();
        return;
    }
    const bool horizontal = Horizontal();
    const int32_t n = horizontal ? FThumbRect.Width() : FThumbRect.Height();
    // The snap-back zone is the client rect grown 34 pixels along the bar and 136 pixels across
    // it.
    const win::TRect zone = horizontal ? win::Inflate({0, 0, GetWidth(), GetHeight()}, TrackingZoneAlong, TrackingZoneAcross)
                                       : win::Inflate({0, 0, GetWidth(), GetHeight()}, TrackingZoneAcross, TrackingZoneAlong);
    // FUnlimitedTracking turns off the snap-back.
    if (FUnlimitedTracking || win::Contains(zone, win::TPoint{x, y})) {
        const int32_t saved = horizontal ? FSavedThumbPos.X : FSavedThumbPos.Y;
        // The delta runs from the press point and is clamped to keep the thumb in the track. With
        // saved 50, thumb 20, TrackEnd 200 and delta 150, the delta becomes 130 and the thumb
        // spans 180..200.
        int32_t delta = horizontal ? x - FDownMousePos.X : y - FDownMousePos.Y;
        if (delta < 0 && saved + delta < TrackStart())
            delta = TrackStart() - saved;
        if (delta > 0 && saved + n + delta > TrackEnd())
            delta = TrackEnd() - (saved + n);
        FThumbRect = horizontal ? win::TRect{saved + delta, 0, saved + delta + n, GetHeight()}
                                : win::TRect{0, saved + delta, GetWidth(), saved + delta + n};
        CalcTrackRects();
        Repaint();
        const int32_t p = ThumbPositionToValue();
        if (p != FPosition) {
            // FPosition is set before Scroll, so Scroll finds no change unless the handler alters
            // the value, and the thumb rect is not recomputed.
            FPosition = p;
            Scroll(vcl::scTrack);
        }
    } else if (FSavedPosition != FPosition) {
        SetPosition(FSavedPosition);
        if (link.Alive())
            Scroll(vcl::scTrack);
    }
}

void TlkScrollBar::StopScrolling() {
    // Does nothing when nothing is pressed.
    if (FPressedPart == 0)
        return;
    TlkObjectLinkScope link(this);
    if (FPressedPart == sbpThumbnail) {
        // A thumb drag ends by committing the value its pixels give and sending scPosition.
        FPosition = ThumbPositionToValue();
        Scroll(vcl::scPosition);
        if (!link.Alive())
            return;
    }
    // Clears the press before scEndScroll, then recomputes the thumb so it lands exactly on the
    // final position.
    FRepeatTimer->SetEnabled(false);
    FPressedPart = 0;
    FHotPart = 0;
    Scroll(vcl::scEndScroll);
    if (!link.Alive())
        return;
    CalcThumbRect();
    Invalidate();
}

void TlkScrollBar::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    TlkObjectLinkScope link(this);
    vcl::TCustomControl::MouseUp(button, shift, x, y);
    if (!link.Alive())
        return;
    // Ends scrolling whichever button was released, then re-hit-tests so the hot part matches the
    // pointer.
    StopScrolling();
    if (link.Alive())
        FHotPart = HitTestPart(x, y);
}

void TlkScrollBar::MouseEnter(vcl::TControl*) {
    // Repaints when hot states show, or while a repeating part is held.
    if ((Painter() && Painter()->ShowsHotState()) || IsRepeatingPart(FPressedPart))
        Repaint();
}

void TlkScrollBar::MouseLeave(vcl::TControl*) {
    // The hot part is kept during a thumb drag.
    if (FPressedPart != sbpThumbnail)
        FHotPart = 0;
    if ((Painter() && Painter()->ShowsHotState()) || IsRepeatingPart(FPressedPart))
        Invalidate();
}

// ---- Messages -------------------------------------------------------------------------------------------

void TlkScrollBar::Dispatch(vcl::TMessage& m) {
    switch (m.Msg) {
    case vcl::CM_ENABLEDCHANGED:
        // The base call runs first, so GetEnabled reports the new value. LayoutParts then removes
        // the thumb of a disabled bar.
        vcl::TCustomControl::Dispatch(m);
        LayoutParts();
        if (!GetEnabled())
            StopScrolling();
        Invalidate();
        return;
    case vcl::CM_VISIBLECHANGED:
        // Scrolling stops before the bar is hidden.
        if (!GetVisible())
            StopScrolling();
        vcl::TCustomControl::Dispatch(m);
        return;
    case vcl::CM_MOUSEENTER:
    case vcl::CM_MOUSELEAVE: {
        TlkObjectLinkScope link(this);
        vcl::TCustomControl::Dispatch(m);
        if (!link.Alive())
            return;
        // LParam names the control entered or left; 0 means the bar itself.
        auto* control = m.LParam ? reinterpret_cast<vcl::TControl*>(m.LParam) : this;
        if (m.Msg == vcl::CM_MOUSEENTER)
            MouseEnter(control);
        else
            MouseLeave(control);
        return;
    }
    case vcl::CM_SYSCOLORCHANGE:
        RefreshScrollBarCheckers();
        vcl::TCustomControl::Dispatch(m);
        return;
    case vcl::CN_HSCROLL:
    case vcl::CN_VSCROLL:
        // The low word of WParam carries the scroll code.
        Scroll(static_cast<vcl::TScrollCode>(win::LOWORD(m.WParam)));
        return;
    case vcl::CN_CTLCOLORSCROLLBAR:
        RefreshScrollBarCheckers();
        DefaultHandler(m);
        return;
    // Background erasing is suppressed, because Paint copies the whole client area from the
    // bitmap.
    case win::WM_ERASEBKGND: m.Result = 1; return;
    case win::WM_CANCELMODE:
        // Cancel mode ends any drag or repeat.
        StopScrolling();
        vcl::TCustomControl::Dispatch(m);
        return;
    default: vcl::TCustomControl::Dispatch(m);
    }
}

} // namespace lookandfeel
