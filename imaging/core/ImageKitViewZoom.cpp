// The single-image view's zoom and scroll model: zoom and origin, the fit and automatic zoom, coordinate
// conversions, the scroll-bar messages and the mouse wheel.
#include "imaging/core/ImageKitView.h"

#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKHelpers.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/ScrollBars.h"
#include "platform/win/user/User.h"

#include <algorithm>
#include <cmath>

namespace imaging {

// ---- Zoom -------------------------------------------------------------------------------------------------

void TImageKitView::SetZoomValue(double value) {
    // Zoom is held in percent, with its factor and that factor's reciprocal beside it: zoom 200
    // gives FScale 2 and FInvScale 0.5. In this file only SetZoom calls it, and only with a
    // positive value, so neither division meets 0.
    FZoom = value;
    FScale = value / 100.0;
    FInvScale = 100.0 / value;
}

void TImageKitView::SetZoom(double value) {
    // Written as !(value > 0) so that NaN, which fails every comparison, is refused along with 0
    // and negatives; the same zoom again changes nothing and fires no event.
    if (!(value > 0) || value == FZoom)
        return;
    PauseFilterAndOutline();
    LockPaint();
    // The bitmap point under the client centre stays there (as far as the new scroll range allows).
    const int32_t cx = ClientWidthOrDefault() / 2, cy = ClientHeightOrDefault() / 2;
    // The bitmap point at the client centre, taken with the old zoom: FViewX 300, cx 200, no
    // offset and zoom 200 give bx 250.
    const int32_t bx = IKNearestInt32((FViewX + cx - FOffsetX) * 100.0 / FZoom);
    const int32_t by = IKNearestInt32((FViewY + cy - FOffsetY) * 100.0 / FZoom);
    // The new zoom must be in place before GetMaxViewXY, whose range scales with FScale.
    SetZoomValue(value);
    int32_t maxX = 0, maxY = 0;
    GetMaxViewXY(maxX, maxY);
    // Traced on: at zoom 100, bx 250 puts FViewX at 250 - 200 = 50, then it is clamped into
    // 0..maxX so the view never scrolls past the image.
    FViewX = std::clamp(IKTruncToInt32(bx * value / 100.0 - cx), 0, maxX);
    FViewY = std::clamp(IKTruncToInt32(by * value / 100.0 - cy), 0, maxY);
    Update();
    UnlockPaintNoUpdate();
    Paint();
    // The second Update settles the scroll bars after the first paint.
    LockPaint();
    Update();
    UnlockPaintNoUpdate();
    // Listeners hear of the zoom only after both passes, when origin and scroll bars hold their
    // final values.
    ViewChanged(ikvcZoomed);
}

void TImageKitView::ZoomAt(int32_t x, int32_t y, double zoom) {
    LockPaint();
    // The bitmap point under (x, y) is read before the zoom changes; afterwards the origin is set
    // so that this point sits at the client centre, replacing the centring SetZoom did.
    const int32_t bx = XScr2Bmp(x), by = YScr2Bmp(y);
    SetZoom(zoom);
    SetViewOrigin(IKTruncToInt32(bx * FZoom / 100.0 - ClientWidthOrDefault() / 2),
                  IKTruncToInt32(by * FZoom / 100.0 - ClientHeightOrDefault() / 2));
    UnlockPaint();
}

// Per-side margin left around the image by the background style: the system edge size for
// ikbsCropped, 5 pixels for ikbsCropShadow, none for other styles.
void TImageKitView::BackgroundInset(int32_t& ix, int32_t& iy) const {
    ix = iy = 0;
    if (FBackgroundStyle == ikbsCropped) {
        ix = IKDisplay().EdgeWidth;
        iy = IKDisplay().EdgeHeight;
    } else if (FBackgroundStyle == ikbsCropShadow) {
        ix = iy = 5;
    }
}

double TImageKitView::GetFitZoom() {
    // An empty image has no zoom that fits it: it shows at 100.
    if (FImageWidth <= 0 || FImageHeight <= 0)
        return 100.0;
    int32_t ix = 0, iy = 0;
    BackgroundInset(ix, iy);
    // The smaller of the two per-axis zooms, so the whole image fits inside the view less twice
    // the inset: an 800 x 600 view with no inset and a 1600 x 900 image give min(66.7, 50) = 50.
    return std::min((FHeight - 2.0 * iy) / (FImageHeight / 100.0), (FWidth - 2.0 * ix) / (FImageWidth / 100.0));
}

void TImageKitView::ZoomToFit() {
    if (FImageWidth != 0 && FImageHeight != 0)
        SetZoom(GetFitZoom());
}

double TImageKitView::AutoZoom(int32_t availWidth, int32_t availHeight, bool shrink, bool stretch) {
    if (FImageWidth == 0 || FImageHeight == 0 || availWidth == 0 || availHeight == 0)
        return 100.0;
    if (availWidth < 0 || availHeight < 0)
        return 100.0;
    const double rx = double(FImageWidth) / availWidth, ry = double(FImageHeight) / availHeight;
    // The axis with the larger ratio decides (the vertical one on a tie); the zoom that fits is taken for
    // the area available.
    const bool larger = rx > ry ? FImageWidth > availWidth : FImageHeight > availHeight;
    // Example: a 400 x 300 image in 200 x 200 gives rx 2 and ry 1.5, so the width decides and the
    // image is larger; fit is min(66.7, 50) = 50, returned only when shrink is set. A smaller
    // image is enlarged to fit only when stretch is set; otherwise the result is 100.
    const double fit = std::min(availHeight / (FImageHeight / 100.0), availWidth / (FImageWidth / 100.0));
    if (!std::isfinite(fit))
        return 100.0;
    if (larger)
        return shrink ? fit : 100.0;
    return stretch ? fit : 100.0;
}

// ---- Origin -----------------------------------------------------------------------------------------------

void TImageKitView::GetMaxViewXY(int32_t& maxX, int32_t& maxY) {
    // Image size in screen pixels at the current zoom; FHalfPixel is added before scaling and the
    // result truncated.
    const int32_t w = IKTruncToInt32((FImageWidth + FHalfPixel) * FScale);
    const int32_t h = IKTruncToInt32((FImageHeight + FHalfPixel) * FScale);
    maxX = maxY = 0;
    if (w <= 0 || h <= 0)
        return;
    maxX = w - ClientWidthOrDefault();
    maxY = h - ClientHeightOrDefault();
    // A negative range means the image is narrower than the client; a range whose end still maps
    // back to bitmap column 0 scrolls no whole pixel. Both count as no range.
    if (maxX < 0 || XScr2Bmp(maxX) == 0)
        maxX = 0;
    if (maxY < 0 || YScr2Bmp(maxY) == 0)
        maxY = 0;
    // When the view is at least as large as the scaled image on both axes, neither axis scrolls.
    if (FWidth >= w && FHeight >= h)
        maxX = maxY = 0;
}

bool TImageKitView::IsScrollable() {
    int32_t maxX = 0, maxY = 0;
    GetMaxViewXY(maxX, maxY);
    return maxX > 0 || maxY > 0;
}

// The delayed zoom filter and the selection outline wait two ticks after a move or zoom.
void TImageKitView::PauseFilterAndOutline() {
    // The zoom filter waits two ticks only when it is delayed, actually set and the zoom is not
    // 100; the outline always pauses.
    if (FDelayZoomFilter && FZoomFilter != rfNone && FZoom != 100)
        FDelayedFilterCountdown = 2;
    FOutlinePause = 2;
}

// After the origin moved: the view repaints, listeners hear of it and the scroll bars of the axes that moved
// follow.
void TImageKitView::OriginMoved(bool horizontal, bool vertical) {
    // Both flags are set before Paint so this paint redraws from the new origin; the thumbs then
    // follow only for the axes passed in.
    FBackBufferDirty = true;
    FFullRepaint = true;
    Paint();
    ViewChanged(ikvcScrolled);
    if (horizontal)
        SetThumb(win::SB_HORZ, FViewX, FHThumbFactor);
    if (vertical)
        SetThumb(win::SB_VERT, FViewY, FVThumbFactor);
}

void TImageKitView::SetViewX(int32_t value) {
    if (value == FViewX)
        return;
    PauseFilterAndOutline();
    int32_t maxX = 0, maxY = 0;
    GetMaxViewXY(maxX, maxY);
    // Clamped into 0..maxX from the current zoom and client size, so SetViewX(-5) lands on 0.
    FViewX = std::clamp(value, 0, maxX);
    OriginMoved(true, false);
}

void TImageKitView::SetViewY(int32_t value) {
    if (value == FViewY)
        return;
    PauseFilterAndOutline();
    int32_t maxX = 0, maxY = 0;
    GetMaxViewXY(maxX, maxY);
    FViewY = std::clamp(value, 0, maxY);
    OriginMoved(false, true);
}

void TImageKitView::SetViewOrigin(int32_t x, int32_t y) {
    if (x == FViewX && y == FViewY)
        return;
    int32_t maxX = 0, maxY = 0;
    GetMaxViewXY(maxX, maxY);
    x = std::clamp(x, 0, maxX);
    y = std::clamp(y, 0, maxY);
    // The first check skips an unchanged request; this one catches a request that clamping brings
    // back to the current origin, so no pause, paint or event happens.
    if (x == FViewX && y == FViewY)
        return;
    PauseFilterAndOutline();
    FViewX = x;
    FViewY = y;
    OriginMoved(true, true);
}

// ---- Coordinates ------------------------------------------------------------------------------------------

int32_t TImageKitView::XScr2Bmp(int32_t x) {
    const int64_t d = int64_t(x) - FOffsetX;
    // Inside the precomputed table the mapping is a lookup; the int64_t difference keeps x -
    // FOffsetX from overflowing.
    if (d >= 0 && d < int64_t(FScr2BmpX.size()))
        return FScr2BmpX[size_t(d)];
    // Outside the table the inverse scale is applied, FSrcX added and the result truncated: zoom
    // 200, d 10 and FSrcX 50 give 55.
    return IKTruncToInt32(double(d) * 100.0 / FZoom + FSrcX);
}

int32_t TImageKitView::YScr2Bmp(int32_t y) {
    const int64_t d = int64_t(y) - FOffsetY;
    if (d >= 0 && d < int64_t(FScr2BmpY.size()))
        return FScr2BmpY[size_t(d)];
    return IKTruncToInt32(double(d) * 100.0 / FZoom + FSrcY);
}

int32_t TImageKitView::XBmp2Scr(int32_t x) {
    const int64_t d = int64_t(x) - FSrcX;
    if (d >= 0 && d < int64_t(FBmp2ScrX.size()))
        return FBmp2ScrX[size_t(d)] + FOffsetX;
    // Outside the table, the bitmap's left edge sits at -FViewX / FScale rounded to whole bitmap
    // pixels: FViewX 100 at zoom 200 gives -50, so bitmap x 60 maps to (60 - 50) x 2 + FOffsetX =
    // 20 + FOffsetX.
    return IKNearestInt32((IKNearestInt32(-FViewX * 100.0 / FZoom) + double(x)) * FScale + FOffsetX);
}

int32_t TImageKitView::YBmp2Scr(int32_t y) {
    const int64_t d = int64_t(y) - FSrcY;
    if (d >= 0 && d < int64_t(FBmp2ScrY.size()))
        return FBmp2ScrY[size_t(d)] + FOffsetY;
    return IKNearestInt32((IKNearestInt32(-FViewY * 100.0 / FZoom) + double(y)) * FScale + FOffsetY);
}

// ---- Scroll bars and the wheel ----------------------------------------------------------------------------

void TImageKitView::ScrollSteps(bool horizontal, const TIKScrollBarParams& params, int64_t& line, int64_t& page) {
    const int32_t client = horizontal ? GetClientWidth() : GetClientHeight();
    // One line unit is the scale in whole screen pixels, at least 1: zoom 400 with LineStep 3
    // gives 12 pixels. LineStep -1 means one unit, and PageStep -1 a full client width or height.
    const int64_t unit = std::max(IKTruncToInt32(FScale), 1);
    line = unit * (params.LineStep == -1 ? 1 : params.LineStep);
    page = params.PageStep == -1 ? int64_t(client) : unit * params.PageStep;
}

void TImageKitView::MouseWheelMessage(vcl::TMessage& m) {
    // With action ikmwaNone the message goes to the inherited handler untouched and its result is
    // left as that handler sets it.
    const TIKMouseWheelParams& p = *FWheelParams;
    if (p.Action == ikmwaNone) {
        TIKView::WndProc(m);
        return;
    }
    // A positive delta, the wheel turned away from the user, gives -1: scroll up or zoom out,
    // unless InvertWheel flips it.
    int32_t d = win::GET_WHEEL_DELTA_WPARAM(m.WParam) > 0 ? -1 : 1;
    if (p.InvertWheel)
        d = -d;
    if (p.Action == ikmwaScroll) {
        // Absolute scrolling moves Value line units; relative scrolling moves Value percent of the
        // client height, at least 1 pixel: a 600-pixel-high client with Value 10 moves 60.
        if (p.Variation == ikmwvAbsolute)
            SetViewY(FViewY + d * p.Value * std::max(IKTruncToInt32(FScale), 1));
        else
            SetViewY(FViewY + d * std::max(IKNearestInt32(ClientHeightOrDefault() * p.Value / 100.0), 1));
    } else if (p.Action == ikmwaZoom) {
        // A relative zoom steps by Value percent of the current zoom, at least 1: zoom 150 with
        // Value 10 goes to 135 or 165. SetZoom refuses an absolute step that reaches 0 or below.
        const double zoom = p.Variation == ikmwvAbsolute
                                ? FZoom + double(p.Value) * d
                                : FZoom + d * std::max(IKNearestInt32(p.Value * FZoom / 100.0), 1);
        if (p.ZoomPosition) {
            // The message carries the pointer in screen coordinates; ZoomAt takes client coordinates.
            win::POINT pointer{win::GET_X_LPARAM(m.LParam), win::GET_Y_LPARAM(m.LParam)};
            if (HandleAllocated())
                win::ScreenToClient(FHandle, &pointer);
            ZoomAt(pointer.X, pointer.Y, zoom);
        } else {
            SetZoom(zoom);
        }
    }
    // A result of 0 tells Windows the wheel message was handled.
    m.Result = 0;
}

} // namespace imaging
