// Pens and brushes, and how a brush paints a row of pixels.
#include "platform/win/gdi/GdiObjects.h"

#include <cstring>

namespace win {

namespace {

// 8x8 hatch patterns, one byte per row, most significant bit at the left.
constexpr uint8_t BrushHatches[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}, // HS_HORIZONTAL
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}, // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // HS_BDIAGONAL
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF}, // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // HS_DIAGCROSS
};

// Floored modulo: the result lies in [0, m) even for a negative a, so a pixel left of or above the
// brush origin still lands inside the pattern. For example, BrushMod(-3, 8) gives -3 % 8 = -3, and
// adding 8 gives 5. Taking int64_t lets callers subtract coordinates without int overflow.
int BrushMod(int64_t a, int m) {
    int64_t r = a % m;
    return int(r < 0 ? r + m : r);
}

} // namespace

HPEN CreatePen(int style, int width, COLORREF color) {
    // Only the style bits are kept. Other bits of style, such as geometric, cap or join flags, are
    // dropped here; ExtCreatePen stores cap and join itself after calling this.
    UINT st = UINT(style) & PS_STYLE_MASK;
    if (st > PS_ALTERNATE)
        return nullptr;
    auto* p = new HPEN__;
    p->FStyle = st;
    // A negative width is stored as 0.
    p->FWidth = std::max(width, 0);
    p->FColor = color;
    // Wide pens draw solid; styled lines exist only one pixel wide.
    if (p->FWidth > 1 && st >= PS_DASH && st <= PS_DASHDOTDOT)
        p->FStyle = PS_SOLID;
    return p;
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
    if (!lp)
        return nullptr;
    // Only the X member of lopnWidth is used as the width.
    return CreatePen(int(lp->lopnStyle), lp->lopnWidth.X, lp->lopnColor);
}

// Extended pens: the cap and join are kept; the brush gives only the colour (a null brush makes a null
// pen), and wide styled pens draw solid.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles) {
    // Widths above 0x7FFFFFFF are refused, so the int(width) passed to CreatePen below stays
    // non-negative.
    if (!brush || width > 0x7FFFFFFF)
        return nullptr;
    UINT st = style & PS_STYLE_MASK;
    bool geometric = (style & PS_GEOMETRIC) != 0;
    if (!geometric && width != 1)
        return nullptr; // cosmetic pens are one pixel wide
    // Alternate dotting is accepted only for cosmetic pens.
    if (st == PS_ALTERNATE && geometric)
        return nullptr;
    // A user style needs between 1 and 16 dash lengths and a non-null array to copy them from.
    if (st == PS_USERSTYLE && (styleCount == 0 || styleCount > 16 || !styles))
        return nullptr;
    HPEN p = CreatePen(int(st), int(width), brush->lbColor);
    if (!p)
        return nullptr;
    // This is set after CreatePen, so a null brush overrides whatever line style was asked for.
    if (brush->lbStyle == BS_NULL)
        p->FStyle = PS_NULL;
    p->FEndCap = style & PS_ENDCAP_MASK;
    p->FJoin = style & PS_JOIN_MASK;
    // The stored style is tested rather than st, so no dashes are copied when a null brush has
    // turned the pen into PS_NULL.
    if (p->FStyle == PS_USERSTYLE)
        p->FUserDashes.assign(styles, styles + styleCount);
    return p;
}

// FStyle is left at HBRUSH__'s default. BrushRow paints any style other than null, hatched or
// pattern as one flat FColor.
HBRUSH CreateSolidBrush(COLORREF color) {
    auto* b = new HBRUSH__;
    b->FColor = color;
    return b;
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    // hatch indexes the rows of BrushHatches in BrushRow, so only HS_HORIZONTAL through
    // HS_DIAGCROSS are accepted.
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return nullptr;
    auto* b = new HBRUSH__;
    b->FStyle = BS_HATCHED;
    b->FHatch = hatch;
    b->FColor = color;
    return b;
}

HBRUSH CreatePatternBrush(HBITMAP bmp) {
    if (!gdi::Checked(bmp))
        return nullptr;
    auto* b = new HBRUSH__;
    b->FStyle = BS_PATTERN;
    b->FPatWidth = bmp->FWidth;
    b->FPatHeight = bmp->FHeight;
    b->FPatMono = bmp->FMono;
    // The pixels are copied at creation, row by row with one uint32_t each, so later changes to
    // the bitmap do not reach the brush.
    b->FPattern.resize(size_t(bmp->FWidth) * size_t(bmp->FHeight));
    for (int y = 0; y < bmp->FHeight; ++y)
        for (int x = 0; x < bmp->FWidth; ++x) {
            uint32_t v = bmp->GetRaw(x, y);
            // Monochrome pixels keep their raw value, which BrushRow tests for nonzero to pick the
            // text or background colour. Colour pixels are stored as RGB and are converted into
            // the target bitmap's format with FromRgb when painted.
            b->FPattern[size_t(y) * size_t(bmp->FWidth) + size_t(x)] = bmp->FMono ? v : bmp->ToRgb(v);
        }
    return b;
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb)
        return nullptr;
    switch (lb->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(lb->lbColor);
    case BS_NULL: {
        auto* b = new HBRUSH__;
        b->FStyle = BS_NULL;
        return b;
    }
    case BS_HATCHED:
        return CreateHatchBrush(int(lb->lbHatch), lb->lbColor);
    case BS_PATTERN: {
        // For a pattern brush, lbHatch carries the bitmap handle. It must pass Checked and be a
        // bitmap, or no brush is made.
        auto* obj = gdi::Checked(reinterpret_cast<GdiObject*>(lb->lbHatch));
        if (!obj || obj->FKind != GdiKind::gkBitmap)
            return nullptr;
        return CreatePatternBrush(static_cast<HBITMAP>(obj));
    }
    default:
        return nullptr;
    }
}

namespace gdi {

COLORREF ResolveColor(HDC dc, COLORREF c) {
    // The top byte selects how the rest is read. A value of 1 means a palette index in the low 16
    // bits, 0x80 means a GetSysColor index in the low byte, and anything else is plain RGB with
    // the top byte cleared.
    uint32_t kind = c >> 24;
    if (kind == 1) {
        HPALETTE pal = dc ? dc->FState.FPalette : nullptr;
        // With no DC, or no palette selected into it, the stock default palette is used.
        if (!pal)
            pal = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
        uint32_t i = c & 0xFFFF;
        // An index past the end of the palette falls back to entry 0 instead of failing.
        if (i >= pal->FEntries.size())
            i = 0;
        const auto& e = pal->FEntries[i];
        return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    if (kind == 0x80)
        return GetSysColor(int(c & 0xFF));
    return c & 0x00FFFFFF;
}

uint32_t DevicePixel(HDC dc, COLORREF c) {
    HBITMAP b = dc->FState.FBitmap;
    // With no bitmap selected there is no pixel format to convert to, so the result is 0.
    return b ? b->FromRgb(ResolveColor(dc, c)) : 0;
}

bool BrushRow(HDC dc, HBRUSH brush, int x0, int y, int n, uint32_t* out, uint8_t* transparent) {
    // A missing or null brush returns false, and out and transparent are left untouched, so
    // callers paint nothing.
    if (!brush || brush->FStyle == BS_NULL)
        return false;
    if (transparent)
        std::memset(transparent, 0, size_t(n));
    // The pattern is anchored at the DC's brush origin shifted by the surface origin, so the tiles
    // line up in device coordinates.
    const POINT org{dc->FState.FBrushOrg.X + dc->FSurfaceOrg.X, dc->FState.FBrushOrg.Y + dc->FSurfaceOrg.Y};
    switch (brush->FStyle) {
    case BS_HATCHED: {
        uint32_t fg = DevicePixel(dc, brush->FColor), bg = DevicePixel(dc, dc->FState.FBkColor);
        // In transparent background mode, the hatch's off bits are flagged in transparent so the
        // caller keeps the destination pixels there.
        bool clear = dc->FState.FBkMode == TRANSPARENT;
        uint8_t bits = BrushHatches[brush->FHatch][BrushMod(int64_t(y) - org.Y, 8)];
        // One period of the row, then tiled.
        uint32_t period[8];
        uint8_t gap[8];
        // phase is the hatch column under x0. With x0 = 10 and org.X = 0 it is 2, so period[0]
        // reads bit 7 - 2 = 5 of the row byte, the third pixel from the left. period repeats every
        // 8 pixels, which lets out[i] use i & 7.
        int phase = BrushMod(int64_t(x0) - org.X, 8);
        for (int k = 0; k < 8; ++k) {
            bool on = (bits >> (7 - (phase + k) % 8)) & 1;
            period[k] = on ? fg : bg;
            gap[k] = !on && clear;
        }
        for (int i = 0; i < n; ++i)
            out[i] = period[i & 7];
        if (transparent)
            for (int i = 0; i < n; ++i)
                transparent[i] = gap[i & 7];
        return true;
    }
    case BS_PATTERN: {
        // Rows and columns wrap with BrushMod, so a pattern of any size tiles from the brush
        // origin in every direction.
        int py = BrushMod(int64_t(y) - org.Y, brush->FPatHeight);
        const uint32_t* row = brush->FPattern.data() + size_t(py) * size_t(brush->FPatWidth);
        if (brush->FPatMono) {
            // A nonzero pattern pixel takes the background colour, and a zero pixel takes the text
            // colour.
            uint32_t zero = DevicePixel(dc, dc->FState.FTextColor),
                     one = DevicePixel(dc, dc->FState.FBkColor);
            for (int i = 0; i < n; ++i)
                out[i] = row[BrushMod(int64_t(x0) + i - org.X, brush->FPatWidth)] ? one : zero;
        } else {
            // Colour patterns were stored as RGB and are converted into the target bitmap's pixel
            // format here.
            HBITMAP t = dc->FState.FBitmap;
            for (int i = 0; i < n; ++i)
                out[i] = t->FromRgb(row[BrushMod(int64_t(x0) + i - org.X, brush->FPatWidth)]);
        }
        return true;
    }
    default: {
        // Solid brushes, and any style not handled above, fill the whole row with one resolved
        // device value.
        uint32_t v = DevicePixel(dc, brush->FColor);
        std::fill(out, out + n, v);
        return true;
    }
    }
}

void PatRect(HDC dc, HBRUSH brush, const TRect& r, uint8_t rop) {
    HBITMAP t = dc->FState.FBitmap;
    int n = r.Right - r.Left;
    // Nothing is drawn without a selected bitmap, or for an empty or inverted rectangle.
    if (!t || n <= 0 || r.Bottom <= r.Top)
        return;
    // When the rop ignores the pattern, BrushRow is never called, so brush may be null.
    bool usesPat = RopUsesPattern(rop);
    // Bits outside the value mask are preserved in the fast path and are passed to RopRow as mask
    // in the general path.
    uint32_t mask = t->ValueMask();
    // The common case: a solid colour copied onto 32-bit pixels.
    if (rop == 0xF0 && brush && brush->FStyle == BS_SOLID && t->FBitsPixel == 32) {
        // 0xF0 is the ternary code whose result is the pattern alone, so the destination is not
        // needed. Each pixel gets v while its bits outside mask stay as they were.
        uint32_t v = DevicePixel(dc, brush->FColor);
        CountPixelsWritten(uint64_t(n) * uint64_t(r.Bottom - r.Top));
        for (int y = r.Top; y < r.Bottom; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(t->Row(y)) + r.Left;
            for (int i = 0; i < n; ++i)
                row[i] = (row[i] & ~mask) | v;
        }
        return;
    }
    // A solid colour copied onto 24-bit pixels: the bytes written straight, without loading the row.
    if (rop == 0xF0 && brush && brush->FStyle == BS_SOLID && t->FBitsPixel == 24) {
        FillRect24(t, r, DevicePixel(dc, brush->FColor) & mask);
        return;
    }
    // keep is filled only for rows that have transparent hatch gaps.
    std::vector<uint32_t> pat(static_cast<size_t>(n)), dst(static_cast<size_t>(n)), keep;
    std::vector<uint8_t> clear(static_cast<size_t>(n));
    for (int y = r.Top; y < r.Bottom; ++y) {
        // clear is written only by BrushRow, so it stays all zero when the rop uses no pattern.
        if (usesPat && !BrushRow(dc, brush, r.Left, y, n, pat.data(), clear.data()))
            return; // a null brush paints nothing
        LoadRow(t, r.Left, y, n, dst.data());
        bool anyClear = usesPat && std::find(clear.begin(), clear.end(), 1) != clear.end();
        // The destination is saved before RopRow so that flagged pixels, such as a hatch's gaps in
        // transparent mode, can be put back afterwards.
        if (anyClear)
            keep = dst;
        RopRow(rop, usesPat ? pat.data() : nullptr, nullptr, dst.data(), n, mask);
        if (anyClear)
            for (int i = 0; i < n; ++i)
                if (clear[size_t(i)])
                    dst[size_t(i)] = keep[size_t(i)];
        StoreRow(t, r.Left, y, n, dst.data());
    }
}

} // namespace gdi
} // namespace win
