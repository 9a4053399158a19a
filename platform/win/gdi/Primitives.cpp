// Filled and framed rectangles, inversion and single pixels.
#include "platform/win/gdi/GdiObjects.h"

namespace win {

namespace {

// Paints a logical rectangle with a brush and a ternary operation, clipped.
void PrimPatLogical(HDC dc, const RECT& r, HBRUSH brush, uint8_t rop) {
    TRect d = dc->ToDevice(r);
    gdi::ForEachVisible(dc, d, [&](const TRect& c) { gdi::PatRect(dc, brush, c, rop); });
}

} // namespace

int FillRect(HDC dc, const RECT* rc, HBRUSH brush) {
    if (!gdi::Checked(dc) || !rc || !gdi::Checked(brush))
        return 0;
    if (rc->Right <= rc->Left || rc->Bottom <= rc->Top)
        return 1;
    PrimPatLogical(dc, *rc, brush, 0xF0);
    return 1;
}

int FrameRect(HDC dc, const RECT* rc, HBRUSH brush) {
    if (!gdi::Checked(dc) || !rc || !gdi::Checked(brush))
        return 0;
    const RECT& r = *rc;
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        return 1;
    // One-pixel border inside the rectangle; each side painted once.
    PrimPatLogical(dc, RECT{r.Left, r.Top, r.Right, r.Top + 1}, brush, 0xF0);
    if (r.Bottom - r.Top > 1)
        PrimPatLogical(dc, RECT{r.Left, r.Bottom - 1, r.Right, r.Bottom}, brush, 0xF0);
    if (r.Bottom - r.Top > 2) {
        PrimPatLogical(dc, RECT{r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1}, brush, 0xF0);
        if (r.Right - r.Left > 1)
            PrimPatLogical(dc, RECT{r.Right - 1, r.Top + 1, r.Right, r.Bottom - 1}, brush, 0xF0);
    }
    return 1;
}

BOOL InvertRect(HDC dc, const RECT* rc) {
    if (!gdi::Checked(dc) || !rc)
        return FALSE;
    if (rc->Right > rc->Left && rc->Bottom > rc->Top)
        PrimPatLogical(dc, *rc, nullptr, 0x55);
    return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF c) {
    if (!gdi::Checked(dc) || !dc->FState.FBitmap)
        return CLR_INVALID;
    POINT p = dc->ToDevice(x, y);
    HBITMAP b = dc->FState.FBitmap;
    if (!dc->Visible().Contains(p.X, p.Y))
        return CLR_INVALID;
    uint32_t v = gdi::DevicePixel(dc, c);
    b->SetRaw(p.X, p.Y, v);
    return b->ToRgb(v);
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF c) {
    return SetPixel(dc, x, y, c) != CLR_INVALID;
}

BOOL SetPixelsV(HDC dc, int x, int y, int width, int height, const COLORREF* colors) {
    if (!gdi::Checked(dc) || !dc->FState.FBitmap || width <= 0 || height <= 0 || !colors)
        return FALSE;
    auto one = [&](int px, int py) { return colors[size_t(py) * size_t(width) + size_t(px)]; };
    // A mapping that does not scale moves every point by the same amount, unless a coordinate is clamped at
    // the device's range: then pixel by pixel, as SetPixelV would go.
    const POINT origin = dc->ToDevice(x, y);
    const POINT last = dc->ToDevice(int64_t(x) + width - 1, int64_t(y) + height - 1);
    if (!dc->IsIdentityMapping() || int64_t(last.X) != int64_t(origin.X) + width - 1 ||
        int64_t(last.Y) != int64_t(origin.Y) + height - 1) {
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px)
                if (one(px, py) != CLR_INVALID)
                    SetPixel(dc, x + px, y + py, one(px, py));
        return TRUE;
    }
    HBITMAP target = dc->FState.FBitmap;
    const bool native = target->IsNative32();
    COLORREF previous = CLR_INVALID;
    uint32_t value = 0;
    const TRect block{origin.X, origin.Y, origin.X + width, origin.Y + height};
    gdi::ForEachVisible(dc, block, [&](const TRect& part) {
        for (int py = part.Top; py < part.Bottom; ++py)
            for (int px = part.Left; px < part.Right; ++px) {
                const COLORREF c = one(px - origin.X, py - origin.Y);
                if (c == CLR_INVALID)
                    continue;
                // Runs of one colour are common: its device value is worked out once. A plain RGB colour is a
                // 0x00RRGGBB pixel of itself.
                if (c != previous) {
                    previous = c;
                    value = native && (c >> 24) == 0 ? ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)
                                                     : gdi::DevicePixel(dc, c);
                }
                target->SetRaw(px, py, value);
            }
    });
    return TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    if (!gdi::Checked(dc) || !dc->FState.FBitmap)
        return CLR_INVALID;
    POINT p = dc->ToDevice(x, y);
    if (!dc->Visible().Contains(p.X, p.Y))
        return CLR_INVALID;
    HBITMAP b = dc->FState.FBitmap;
    uint32_t v = b->GetRaw(p.X, p.Y);
    // A monochrome bitmap reads as black and white.
    return b->ToRgb(v);
}

} // namespace win
