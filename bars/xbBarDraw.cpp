/*
 * Draws the bars' shared graphics with GDI. Glyphs are composed in scoped off-screen canvases: a
 * monochrome mask built from one background colour lets TransparentStretch put only the glyph's
 * pixels on the destination, and colour effects (fade, grey, lighten) are applied directly to a
 * 32-bit section's pixels. Arrows, gradients, tiled bitmaps, and themed or classic size grips and
 * close buttons are drawn straight onto the given DC, using pens, brushes and regions created and
 * deleted within the call. TileBitmap, DrawDropDownCloseButton and PaintDropDownNonClient bracket
 * their clipping with SaveDCClipRegion and RestoreDCClipRegion. Font metrics are measured on the
 * screen DC and kept per thread in a short most-recent-first list.
 */
#include "bars/xbBarDraw.h"

#include "bars/xbBarCommon.h"
#include "bars/xbBarUtils.h"
#include "lookandfeel/xbCommon.h"
#include "lookandfeel/xbThemeManager.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/gdi/DrawText.h"
#include "platform/win/gdi/Edges.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/Text.h"
#include "platform/win/kernel/MulDiv.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/User.h"
#include "platform/win/user/WindowStyles.h"
#include "platform/win/user/controls/CommCtrl.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace bars {

namespace {

// Brush where the monochrome source is 0 (mapped to the white text colour), destination where it is 1.
constexpr win::DWORD RopBrushWhereBlack = 0x00E20746;

// COLORREF keeps red in the low byte, so Rgb(1, 2, 3) is 0x030201, and R, G and B read those bytes
// back.
constexpr uint8_t R(win::COLORREF c) { return uint8_t(c & 0xFF); }
constexpr uint8_t G(win::COLORREF c) { return uint8_t((c >> 8) & 0xFF); }
constexpr uint8_t B(win::COLORREF c) { return uint8_t((c >> 16) & 0xFF); }
constexpr win::COLORREF Rgb(int r, int g, int b) { return win::COLORREF(r | (g << 8) | (b << 16)); }

// A memory DC with a bitmap selected, freed with it.
class MemoryCanvas {
public:
    // Zero or negative sizes are raised to 1, so the DC always has a real bitmap. With mono set,
    // the bitmap has one plane at one bit per pixel, which GDI's colour-to-monochrome copies rely
    // on.
    MemoryCanvas(win::HDC reference, int width, int height, bool mono = false) {
        Dc = win::CreateCompatibleDC(reference);
        Bitmap = mono ? win::CreateBitmap(std::max(width, 1), std::max(height, 1), 1, 1, nullptr)
                      : win::CreateCompatibleBitmap(reference, std::max(width, 1), std::max(height, 1));
        Old = win::SelectObject(Dc, Bitmap);
    }
    // A 32-bit top-down section whose pixels are reachable.
    MemoryCanvas(win::HDC reference, int width, int height, uint32_t** pixels) {
        Dc = win::CreateCompatibleDC(reference);
        win::BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = std::max(width, 1);
        // A negative height makes the section top-down, so pixels[0] is the top-left pixel and
        // rows follow in screen order.
        info.bmiHeader.biHeight = -std::max(height, 1);
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = win::BI_RGB;
        void* bits = nullptr;
        // If the section cannot be made, bits stays null and so does *pixels; callers must check
        // it before touching pixels.
        Bitmap = win::CreateDIBSection(Dc, &info, win::DIB_RGB_COLORS, &bits, nullptr, 0);
        *pixels = static_cast<uint32_t*>(bits);
        Old = win::SelectObject(Dc, Bitmap);
    }
    // The bitmap is deselected before it is deleted, because a bitmap still selected into a DC
    // cannot be deleted.
    ~MemoryCanvas() {
        win::SelectObject(Dc, Old);
        win::DeleteObject(Bitmap);
        win::DeleteDC(Dc);
    }
    MemoryCanvas(const MemoryCanvas&) = delete;
    MemoryCanvas& operator=(const MemoryCanvas&) = delete;
    win::HDC Dc;
    win::HBITMAP Bitmap;

private:
    // The object the DC held before the bitmap was selected; the destructor puts it back.
    win::HGDIOBJ Old;
};


// Copies src onto dst at rect, stretched, leaving dst where mask is 1: the mask first (MERGEPAINT makes the
// glyph's place white), the mask into the source (SRCPAINT makes its transparent place white), the source
// last (SRCAND). swapped exchanges the first and last operations (the inverted look of a black face).
void TransparentStretch(win::HDC dst, const win::TRect& rect, win::HDC src, win::HDC mask, int srcW, int srcH,
                        bool swapped) {
    // Mono-to-colour blits map 0 bits to the text colour and 1 bits to the background colour.
    // Black text and a white background turn the mask into black glyph and white surround, in both
    // DCs.
    win::COLORREF oldText = win::SetTextColor(dst, 0);
    win::COLORREF oldBk = win::SetBkColor(dst, 0xFFFFFF);
    win::COLORREF srcText = win::SetTextColor(src, 0);
    win::COLORREF srcBk = win::SetBkColor(src, 0xFFFFFF);
    win::StretchBlt(dst, rect.Left, rect.Top, RectWidth(rect), RectHeight(rect), mask, 0, 0, srcW, srcH,
                    swapped ? win::SRCAND : win::MERGEPAINT);
    // This alters src itself, so callers pass a scratch canvas. It must run before the last blit;
    // otherwise the source's own transparent colour would be ANDed into the destination.
    win::BitBlt(src, 0, 0, srcW, srcH, mask, 0, 0, win::SRCPAINT);
    win::StretchBlt(dst, rect.Left, rect.Top, RectWidth(rect), RectHeight(rect), src, 0, 0, srcW, srcH,
                    swapped ? win::MERGEPAINT : win::SRCAND);
    // Colours are restored in both DCs, so the caller's text and background colours survive.
    win::SetTextColor(src, srcText);
    win::SetBkColor(src, srcBk);
    win::SetTextColor(dst, oldText);
    win::SetBkColor(dst, oldBk);
}

// Paints brush onto dst at rect wherever the monochrome image is 0.
void StretchBrushWhereBlack(win::HDC dst, const win::TRect& rect, win::HDC mono, int srcW, int srcH,
                            win::HBRUSH brush) {
    // Reversed from TransparentStretch: the source's 0 bits arrive as white, which the raster
    // operation reads as where the brush goes. The source's 1 bits arrive as black, which keeps
    // the destination.
    win::COLORREF oldText = win::SetTextColor(dst, 0xFFFFFF);
    win::COLORREF oldBk = win::SetBkColor(dst, 0);
    win::HGDIOBJ oldBrush = win::SelectObject(dst, brush);
    win::StretchBlt(dst, rect.Left, rect.Top, RectWidth(rect), RectHeight(rect), mono, 0, 0, srcW, srcH,
                    RopBrushWhereBlack);
    win::SelectObject(dst, oldBrush);
    win::SetTextColor(dst, oldText);
    win::SetBkColor(dst, oldBk);
}

// The glyph's own size.
win::TSize GlyphSize(const TxbGlyphDrawParams& p) {
    // A non-empty bitmap wins over the image list. An image list gives its cell size even when
    // ImageIndex is out of range.
    if (p.Bitmap && !p.Bitmap->GetEmpty())
        return {p.Bitmap->GetWidth(), p.Bitmap->GetHeight()};
    if (p.Images)
        return {p.Images->GetWidth(), p.Images->GetHeight()};
    return {0, 0};
}

bool UsesBitmap(const TxbGlyphDrawParams& p) { return p.Bitmap && !p.Bitmap->GetEmpty(); }

// Draws the glyph at (0, 0) of dc on a background of bkColor (image lists) or as it is (bitmaps).
void PutGlyph(win::HDC dc, const TxbGlyphDrawParams& p, win::TSize size, win::COLORREF bkColor) {
    if (UsesBitmap(p)) {
        win::BitBlt(dc, 0, 0, size.cx, size.cy, p.Bitmap->GetCanvas()->GetHandle(), 0, 0, win::SRCCOPY);
        return;
    }
    // An image list draws with its own transparency, so the cell is first filled with bkColor.
    // That gives a known colour the mask can later key on.
    win::HBRUSH brush = win::CreateSolidBrush(bkColor);
    win::TRect all{0, 0, size.cx, size.cy};
    win::FillRect(dc, &all, brush);
    win::DeleteObject(brush);
    // An out-of-range index leaves only the filled background, which the mask then makes fully
    // transparent.
    if (p.Images && p.ImageIndex >= 0 && p.ImageIndex < p.Images->GetCount())
        win::ImageList_Draw(p.Images->GetHandle(), p.ImageIndex, dc, 0, 0, win::ILD_NORMAL);
}

void DrawColouredGlyph(win::HDC mem, const TxbGlyphDrawParams& p, win::TRect glyphRect, win::TSize size) {
    uint32_t* pixels = nullptr;
    MemoryCanvas glyph(mem, size.cx, size.cy, &pixels);
    // The mask is built before any pixel is changed, so fading, greying or lightening never alters
    // which pixels count as transparent.
    PutGlyph(glyph.Dc, p, size, p.ImageListBkColor);
    // The bottom-left pixel is taken as the transparent colour.
    win::COLORREF transparent = win::GetPixel(glyph.Dc, 0, size.cy - 1);
    MemoryCanvas mask(mem, size.cx, size.cy, true);
    win::COLORREF oldBk = win::SetBkColor(glyph.Dc, transparent);
    // In a colour-to-mono copy, pixels equal to the source's background colour become 1 and all
    // others 0. So the mask is 1 exactly where the glyph is transparent.
    win::BitBlt(mask.Dc, 0, 0, size.cx, size.cy, glyph.Dc, 0, 0, win::SRCCOPY);
    win::SetBkColor(glyph.Dc, oldBk);

    bool fade = p.FadeColor != vcl::clNone;
    // Lightening applies only to flat items at rest (not hot, checked or greyed) and only on
    // screens deeper than 8 bits. A disabled item with a fade colour is faded instead.
    bool lighten = (p.Enabled || !fade) && p.Flat && !p.Selected && !p.Down && !p.Gray && ScreenBitsPerPixel() > 8;
    win::COLORREF fadeTo = fade ? win::COLORREF(vcl::ColorToRGB(p.FadeColor)) : 0;
    if (pixels) {
        int count = size.cx * size.cy;
        for (int i = 0; i < count; ++i) {
            // The section's pixels are 0x00RRGGBB; COLORREFs are 0x00BBGGRR.
            uint32_t v = pixels[i];
            // Example: section value 0x00102030 becomes Rgb(0x10, 0x20, 0x30), which is COLORREF
            // 0x00302010.
            win::COLORREF c = Rgb((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
            // Fading takes priority over grey. A grey pixel such as (30, 60, 90) averages to (60,
            // 60, 60).
            if (fade && !p.Enabled)
                c = FadePixel(c, fadeTo);
            else if (p.Gray) {
                int avg = (R(c) + G(c) + B(c)) / 3;
                c = Rgb(avg, avg, avg);
            }
            // Lightening runs after either branch, though the conditions above keep it off when
            // Gray is set.
            if (lighten)
                c = Rgb(LightenComponent(R(c)), LightenComponent(G(c)), LightenComponent(B(c)));
            // Written back as 0x00RRGGBB with the top byte zero.
            pixels[i] = (uint32_t(R(c)) << 16) | (uint32_t(G(c)) << 8) | B(c);
        }
    }
    // The shadow goes 2 pixels down-right, where the mask is 0 (the glyph's pixels). The glyph
    // then moves 1 pixel up-left, so the hot glyph stands 3 pixels off its shadow.
    if (p.Flat && p.Shadow && p.Selected && !p.Pressed) {
        win::TRect shadow = glyphRect;
        win::OffsetRect(&shadow, 2, 2);
        StretchBrushWhereBlack(mem, shadow, mask.Dc, size.cx, size.cy, win::GetSysColorBrush(win::COLOR_BTNSHADOW));
        win::OffsetRect(&glyphRect, -1, -1);
    }
    // Swapped (inverted) drawing is used only on a black button face, and not for grey glyphs or
    // hot flat items.
    bool swapped = win::GetSysColor(win::COLOR_BTNFACE) == 0 && !p.Gray && !(p.Flat && p.Selected);
    TransparentStretch(mem, glyphRect, glyph.Dc, mask.Dc, size.cx, size.cy, swapped);
}

void DrawDisabledGlyph(win::HDC mem, const TxbGlyphDrawParams& p, const win::TRect& glyphRect, win::TSize size) {
    // The mono canvas outlives the inner block; the colour canvas is freed as soon as the mask is
    // taken from it.
    MemoryCanvas mono(mem, size.cx, size.cy, true);
    {
        MemoryCanvas colour(mem, size.cx, size.cy);
        PutGlyph(colour.Dc, p, size, 0xFFFFFF);
        // Pixels of the background colour become 1 (white), the glyph's 0 (black).
        win::COLORREF bk = UsesBitmap(p) ? win::GetPixel(colour.Dc, 0, size.cy - 1) : 0xFFFFFF;
        win::COLORREF oldBk = win::SetBkColor(colour.Dc, bk);
        win::BitBlt(mono.Dc, 0, 0, size.cx, size.cy, colour.Dc, 0, 0, win::SRCCOPY);
        win::SetBkColor(colour.Dc, oldBk);
    }
    // Raised items get a highlight copy 1 pixel down-right. The shadow copy drawn next covers it
    // wherever they overlap, leaving only a lower-right edge of highlight.
    if (!p.Flat) {
        win::TRect moved = glyphRect;
        win::OffsetRect(&moved, 1, 1);
        StretchBrushWhereBlack(mem, moved, mono.Dc, size.cx, size.cy, win::GetSysColorBrush(win::COLOR_BTNHIGHLIGHT));
    }
    StretchBrushWhereBlack(mem, glyphRect, mono.Dc, size.cx, size.cy, win::GetSysColorBrush(win::COLOR_BTNSHADOW));
}

} // namespace

win::COLORREF FadePixel(win::COLORREF pixel, win::COLORREF fadeColor) {
    // Example: a white pixel gives l = 255 and u = 255, so with a black fade colour each channel
    // is (64 * 255) >> 8 = 63. A black pixel gives u = 63 and each channel 15.
    int l = (77 * B(pixel) + 151 * G(pixel) + 28 * R(pixel)) >> 8;
    int u = (192 * (l - 255) + 65280) >> 8;
    // Each fade-colour channel t is weighted 192/256 and the luminance-derived u 64/256.
    auto mix = [u](int t) { return (192 * t + 64 * u) >> 8; };
    return Rgb(mix(R(fadeColor)), mix(G(fadeColor)), mix(B(fadeColor)));
}

// Example: 55 + MulDiv(200, 3, 10) = 55 + 60 = 115. 255 stays 255.
uint8_t LightenComponent(uint8_t c) { return uint8_t(c + win::MulDiv(255 - c, 3, 10)); }

void DrawItemGlyph(win::HDC dc, const TxbGlyphDrawParams& p) {
    // An empty or inverted Area draws nothing at all, not even the background.
    int w = RectWidth(p.Area), h = RectHeight(p.Area);
    if (w <= 0 || h <= 0)
        return;
    MemoryCanvas mem(dc, w, h);
    // The destination's palette, if any, is selected into the memory DC as a background palette,
    // so colours resolve the same way off screen.
    win::HPALETTE palette = win::AsPalette(win::GetCurrentObject(dc, win::OBJ_PAL));
    win::HPALETTE oldPalette = palette ? win::SelectPalette(mem.Dc, palette, true) : nullptr;
    // KeepBackground copies what the destination already shows under Area. Otherwise the brush is
    // used, or the button face colour without one.
    if (p.KeepBackground)
        win::BitBlt(mem.Dc, 0, 0, w, h, dc, p.Area.Left, p.Area.Top, win::SRCCOPY);
    else {
        win::TRect all{0, 0, w, h};
        win::FillRect(mem.Dc, &all, p.BackgroundBrush ? p.BackgroundBrush : win::GetSysColorBrush(win::COLOR_BTNFACE));
    }
    win::TSize size = GlyphSize(p);
    // The glyph is skipped when it has no size, leaving only the background to be copied back.
    if (size.cx > 0 && size.cy > 0 && (UsesBitmap(p) || p.Images)) {
        win::TRect glyphRect = p.GlyphRect;
        // GlyphRect is in the destination's coordinates. Example: Area at (10, 20) and GlyphRect
        // (14, 24, 30, 40) give (4, 4, 20, 20) on the canvas.
        win::OffsetRect(&glyphRect, -p.Area.Left, -p.Area.Top);
        // A disabled item with a fade colour still takes the coloured path and is faded there.
        // Only a disabled item without one gets the embossed look.
        if (p.FadeColor != vcl::clNone || p.Enabled)
            DrawColouredGlyph(mem.Dc, p, glyphRect, size);
        else
            DrawDisabledGlyph(mem.Dc, p, glyphRect, size);
    }
    win::BitBlt(dc, p.Area.Left, p.Area.Top, w, h, mem.Dc, 0, 0, win::SRCCOPY);
    // The palette is deselected before the canvas's destructor deletes the DC.
    if (palette)
        win::SelectPalette(mem.Dc, oldPalette, true);
}

int32_t CalcArrowSizeInRect(const win::TRect& rect, bool down) {
    // Example: a down arrow in a rect 19 wide gives d = 11, so 5 + 1 = 6. Width 16 gives d = 8, so
    // 3 + 0 = 3. Any d below 5, negative included, ends at 3.
    int32_t d = down ? RectWidth(rect) - 8 : RectHeight(rect) - 6;
    int32_t size = (d - 1) / 2 + ((d % 2 != 0) ? 1 : 0);
    return std::max(size, 3);
}

void DrawArrow(win::HDC dc, const win::TRect& rect, bool down, bool flat, bool enabled, bool selected, int32_t size) {
    if (size <= 0)
        return;
    // Disabled arrows use the shadow colour. Hot enabled ones use the face colour on a white face,
    // else the highlight text colour.
    int index = win::COLOR_BTNSHADOW;
    if (enabled) {
        index = win::COLOR_BTNTEXT;
        if (selected)
            index = win::GetSysColor(win::COLOR_BTNFACE) == 0xFFFFFF ? win::COLOR_BTNFACE : win::COLOR_HIGHLIGHTTEXT;
    }
    // Example, size 3 pointing down: across is 5, and the corners are (x, y), (x + 4, y) and (x +
    // 2, y + 2).
    int across = 2 * size - 1;
    int x, y;
    win::POINT pts[3];
    if (down) {
        x = rect.Left + (RectWidth(rect) - across) / 2;
        y = rect.Top + (RectHeight(rect) - size) / 2;
        pts[0] = {x, y};
        pts[1] = {x + across - 1, y};
        pts[2] = {x + size - 1, y + size - 1};
    } else {
        x = rect.Left + (RectWidth(rect) - size) / 2;
        y = rect.Top + (RectHeight(rect) - across) / 2;
        pts[0] = {x, y};
        pts[1] = {x, y + across - 1};
        pts[2] = {x + size - 1, y + size - 1};
    }
    win::COLORREF colour = win::GetSysColor(index);
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, colour);
    win::HBRUSH brush = win::CreateSolidBrush(colour);
    win::HGDIOBJ oldPen = win::SelectObject(dc, pen);
    win::HGDIOBJ oldBrush = win::SelectObject(dc, brush);
    win::Polygon(dc, pts, 3);
    if (!enabled && !flat) {
        // The lower-right side again, one pixel outside, twice: the embossed look.
        win::HPEN light = win::CreatePen(win::PS_SOLID, 1, win::GetSysColor(win::COLOR_BTNHIGHLIGHT));
        win::SelectObject(dc, light);
        // The right-hand slope for a down arrow, the lower slope for a right arrow.
        win::POINT from = down ? pts[1] : pts[2];
        win::POINT to = down ? pts[2] : pts[1];
        for (win::POINT offset : {win::POINT{1, 0}, win::POINT{0, 1}}) {
            win::MoveToEx(dc, from.X + offset.X, from.Y + offset.Y, nullptr);
            win::LineTo(dc, to.X + offset.X, to.Y + offset.Y);
            // LineTo leaves out its end point, so the end pixel is set separately.
            win::SetPixel(dc, to.X + offset.X, to.Y + offset.Y, win::GetSysColor(win::COLOR_BTNHIGHLIGHT));
        }
        // The triangle's pen is reselected before the light pen is deleted, since a selected pen
        // must not be deleted.
        win::SelectObject(dc, pen);
        win::DeleteObject(light);
    }
    win::SelectObject(dc, oldBrush);
    win::SelectObject(dc, oldPen);
    win::DeleteObject(brush);
    win::DeleteObject(pen);
}

void DrawArrowInRect(win::HDC dc, const win::TRect& rect, bool down, bool flat, bool selected, bool enabled) {
    DrawArrow(dc, rect, down, flat, enabled, selected, CalcArrowSizeInRect(rect, down));
}

void FrameRectWithHighlight(win::HDC dc, const win::TRect& rect) {
    win::FrameRect(dc, &rect, win::GetSysColorBrush(win::COLOR_HIGHLIGHT));
}

void FillVerticalGradient(win::HDC dc, const win::TRect& rect, win::COLORREF start, win::COLORREF end) {
    int h = RectHeight(rect);
    for (int i = 0; i < 256; ++i) {
        // Band i covers rows MulDiv(i, h, 256) to MulDiv(i + 1, h, 256). With h = 512 each band is
        // 2 rows, and when h is under 256 many bands are empty and skipped.
        win::TRect band{rect.Left, rect.Top + win::MulDiv(i, h, 256), rect.Right, rect.Top + win::MulDiv(i + 1, h, 256)};
        if (band.Bottom <= band.Top)
            continue;
        // Dividing by 255 makes band 0 exactly start and band 255 exactly end. A brush is made and
        // deleted for each band drawn.
        auto at = [i](int s, int e) { return s + win::MulDiv(i, e - s, 255); };
        win::HBRUSH brush = win::CreateSolidBrush(Rgb(at(R(start), R(end)), at(G(start), G(end)), at(B(start), B(end))));
        win::FillRect(dc, &band, brush);
        win::DeleteObject(brush);
    }
}

void FillRectOrTileBitmap(win::HDC dc, const win::TRect& rect, const win::TRect& part, vcl::TBitmap* bitmap,
                          vcl::TColor color, win::HBRUSH brush) {
    // Bitmap comes before brush and brush before colour. The caller's brush is not deleted; only
    // the one made here is.
    if (bitmap && !bitmap->GetEmpty()) {
        TileBitmap(dc, rect, part, bitmap);
        return;
    }
    if (brush) {
        win::FillRect(dc, &rect, brush);
        return;
    }
    win::HBRUSH own = win::CreateSolidBrush(win::COLORREF(vcl::ColorToRGB(color)));
    win::FillRect(dc, &rect, own);
    win::DeleteObject(own);
}

void TileBitmap(win::HDC dc, const win::TRect& rect, const win::TRect& part, vcl::TBitmap* bitmap) {
    if (!bitmap)
        return;
    int bw = bitmap->GetWidth(), bh = bitmap->GetHeight();
    if (bw <= 0 || bh <= 0 || part.IsEmpty())
        return;
    // Floor division, so that parts left of or above the origin tile on.
    auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    win::HRGN saved;
    bool had;
    SaveDCClipRegion(dc, saved, had);
    // Clipping to rect keeps the partial tiles at its edges from spilling outside. The caller's
    // clip is restored afterwards.
    win::IntersectClipRect(dc, rect.Left, rect.Top, rect.Right, rect.Bottom);
    win::HDC src = bitmap->GetCanvas()->GetHandle();
    // part.Bottom and part.Right are exclusive, hence the - 1 before finding the last row and
    // column.
    for (int r = floorDiv(part.Top, bh); r <= floorDiv(part.Bottom - 1, bh); ++r)
        for (int c = floorDiv(part.Left, bw); c <= floorDiv(part.Right - 1, bw); ++c)
            win::BitBlt(dc, rect.Left + c * bw - part.Left, rect.Top + r * bh - part.Top, bw, bh, src, 0, 0,
                        win::SRCCOPY);
    RestoreDCClipRegion(dc, saved, had);
}

void DrawTransparentSizeGrip(win::HDC dc, const win::TRect& rect) {
    int w = RectWidth(rect), h = RectHeight(rect);
    if (w <= 0 || h <= 0)
        return;
    MemoryCanvas grip(dc, w, h);
    win::TRect all{0, 0, w, h};
    win::DrawFrameControl(grip.Dc, &all, win::DFC_SCROLL, win::DFCS_SCROLLSIZEGRIP);
    MemoryCanvas mask(dc, w, h, true);
    // Button-face pixels become 1 in the mask and are left showing the existing background. Source
    // and destination are the same size, so nothing is stretched.
    win::COLORREF oldBk = win::SetBkColor(grip.Dc, win::GetSysColor(win::COLOR_BTNFACE));
    win::BitBlt(mask.Dc, 0, 0, w, h, grip.Dc, 0, 0, win::SRCCOPY);
    win::SetBkColor(grip.Dc, oldBk);
    TransparentStretch(dc, rect, grip.Dc, mask.Dc, w, h, false);
}

void SaveDCClipRegion(win::HDC dc, win::HRGN& region, bool& hadRegion) {
    // A region is always created, whatever GetClipRgn returns, so every save must be paired with
    // RestoreDCClipRegion to free it.
    region = win::CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 1 when the DC has a clip region, 0 when it has none and -1 on failure.
    // Only 1 counts as having one.
    hadRegion = win::GetClipRgn(dc, region) == 1;
}

void RestoreDCClipRegion(win::HDC dc, win::HRGN region, bool hadRegion) {
    // Without a saved region, clipping is removed entirely. SelectClipRgn copies the region, so it
    // can be deleted right after.
    win::SelectClipRgn(dc, hadRegion ? region : nullptr);
    win::DeleteObject(region);
}

void IncludeClipRect(win::HDC dc, const win::TRect& rect) {
    win::HRGN r = win::CreateRectRgn(rect.Left, rect.Top, rect.Right, rect.Bottom);
    // RGN_OR widens the DC's clip by rect; the DC keeps a copy, so r is freed here.
    win::ExtSelectClipRgn(dc, r, win::RGN_OR);
    win::DeleteObject(r);
}

void ExcludeRectFromRegion(win::HRGN region, const win::TRect& rect) {
    win::HRGN r = win::CreateRectRgn(rect.Left, rect.Top, rect.Right, rect.Bottom);
    // The difference is written back into region itself.
    win::CombineRgn(region, region, r, win::RGN_DIFF);
    win::DeleteObject(r);
}

void SetWindowAlphaBlend(win::HWND window, uint8_t value) {
    if (!SetLayeredWindowAttributesProc)
        return;
    auto style = win::DWORD(win::GetWindowLong(window, win::GWL_EXSTYLE));
    if (value < 255) {
        // The extended style is written only when the layered bit is missing, so an already
        // layered window just gets its new opacity.
        if (!(style & win::WS_EX_LAYERED))
            win::SetWindowLong(window, win::GWL_EXSTYLE, style | win::WS_EX_LAYERED);
        win::SetLayeredWindowAttributes(window, 0, value, win::LWA_ALPHA);
    } else if (style & win::WS_EX_LAYERED) {
        win::SetWindowLong(window, win::GWL_EXSTYLE, style & ~win::WS_EX_LAYERED);
        // After the style is dropped the window and its children are invalidated, frame included,
        // so they repaint without the layered surface.
        win::RedrawWindow(window, nullptr, nullptr,
                          win::RDW_FRAME | win::RDW_ALLCHILDREN | win::RDW_ERASE | win::RDW_INVALIDATE);
    }
}

int GetEditThemeState(bool itemEnabled, bool readOnly) {
    // Disabled wins over read-only.
    if (!itemEnabled)
        return ETS_DISABLED;
    return readOnly ? ETS_READONLY : ETS_NORMAL;
}

win::COLORREF GetThemedEditBkColor(win::HTHEME theme, int state) {
    win::COLORREF colour = win::GetSysColor(win::COLOR_WINDOW);
    // Only the disabled state asks the theme for a fill colour. Every other state, and a failed
    // theme query, gives the window colour.
    if (state == ETS_DISABLED) {
        win::COLORREF themed;
        if (lookandfeel::GetThemeColor(theme, EP_EDITTEXT, state, win::TMT_FILLCOLOR, &themed) == win::S_OK)
            colour = themed;
    }
    return colour;
}

win::COLORREF GetThemedEditTextColor(win::HTHEME theme, int state) {
    win::COLORREF themed;
    // The theme's text colour wins. Without it, disabled text is grey text and all other states
    // use window text.
    if (lookandfeel::GetThemeColor(theme, EP_EDITTEXT, state, win::TMT_TEXTCOLOR, &themed) == win::S_OK)
        return themed;
    return win::GetSysColor(state == ETS_DISABLED ? win::COLOR_GRAYTEXT : win::COLOR_WINDOWTEXT);
}

win::COLORREF GetThemedToolbarFillColor() {
    win::COLORREF themed;
    win::HTHEME theme = lookandfeel::OpenElementTheme(lookandfeel::teToolBar);
    // Part and state 0 ask the toolbar theme for its fill colour as a whole. No theme or a failed
    // query gives the button face colour.
    if (theme && lookandfeel::GetThemeColor(theme, 0, 0, win::TMT_FILLCOLOR, &themed) == win::S_OK)
        return themed;
    return win::GetSysColor(win::COLOR_BTNFACE);
}

win::TSize GetThemedCloseButtonSize(win::HDC dc) {
    win::SIZE size{0, 0};
    win::HTHEME theme = lookandfeel::OpenElementTheme(lookandfeel::teWindow);
    // Without a theme the size stays 0 x 0.
    if (theme)
        lookandfeel::GetThemePartSize(theme, dc, WP_SMALLCLOSEBUTTON, 1, win::TS_TRUE, &size);
    return {size.cx, size.cy};
}

void DrawThemedCloseButton(win::HDC dc, win::TRect& rect, bool hot, int corner, bool pressed) {
    win::TSize size = GetThemedCloseButtonSize(dc);
    win::TRect button = rect;
    // The button is centred only when rect is taller than it. Example: height 20 and button height
    // 13 give a top 3 lower. A shorter rect keeps its own height.
    if (RectHeight(rect) > size.cy) {
        button.Top = rect.Top + (RectHeight(rect) - size.cy) / 2;
        button.Bottom = button.Top + size.cy;
    }
    if (corner == 1 || corner == 3)
        button.Right = button.Left + size.cx;
    else
        button.Left = button.Right - size.cx;
    // rect is updated before drawing, so the caller gets the button's rect even when no theme is
    // open.
    rect = button;
    win::FillRect(dc, &button, win::GetSysColorBrush(win::COLOR_BTNFACE));
    int state = pressed ? 3 : hot ? 2 : 1;
    if (win::HTHEME theme = lookandfeel::OpenElementTheme(lookandfeel::teWindow))
        lookandfeel::DrawThemeBackground(theme, dc, WP_SMALLCLOSEBUTTON, state, &button, nullptr);
}

win::TSize GetThemedSizeGripSize(win::HDC dc) {
    win::SIZE size{0, 0};
    win::HTHEME theme = lookandfeel::OpenElementTheme(lookandfeel::teScrollBar);
    if (theme)
        lookandfeel::GetThemePartSize(theme, dc, SBP_SIZEBOX, 1, win::TS_TRUE, &size);
    // 2 pixels are added each way as a margin. Without a theme the size is 2 x 2, and
    // DrawThemedSizeGrip then only fills face colour.
    return {size.cx + 2, size.cy + 2};
}

win::TRect GetThemedSizeGripRect(win::HDC dc, const win::TRect& rect, int corner) {
    win::TSize size = GetThemedSizeGripSize(dc);
    // Corners 1 and 3 are on the right and 2 and 3 at the bottom.
    bool right = corner == 1 || corner == 3;
    bool bottom = corner == 2 || corner == 3;
    win::TRect grip;
    // Example: rect (0, 0, 100, 20), a 17 x 17 size and corner 3 give (82, 3, 99, 20). A right
    // grip ends 1 pixel inside rect.Right.
    grip.Left = right ? rect.Right - 1 - size.cx : rect.Left;
    grip.Right = grip.Left + size.cx;
    grip.Top = bottom ? rect.Bottom - size.cy : rect.Top;
    grip.Bottom = grip.Top + size.cy;
    return grip;
}

void DrawThemedSizeGrip(win::HDC dc, const win::TRect& rect, int corner) {
    win::TSize size = GetThemedSizeGripSize(dc);
    bool right = corner == 1 || corner == 3;
    bool bottom = corner == 2 || corner == 3;
    const win::TRect grip = GetThemedSizeGripRect(dc, rect, corner);
    win::FillRect(dc, &grip, win::GetSysColorBrush(win::COLOR_BTNFACE));
    // The themed box is the grip less its 2-pixel margin.
    int w = size.cx - 2, h = size.cy - 2;
    if (w <= 0 || h <= 0)
        return;
    MemoryCanvas box(dc, w, h);
    win::TRect all{0, 0, w, h};
    win::FillRect(box.Dc, &all, win::GetSysColorBrush(win::COLOR_BTNFACE));
    if (win::HTHEME theme = lookandfeel::OpenElementTheme(lookandfeel::teScrollBar))
        lookandfeel::DrawThemeBackground(theme, box.Dc, SBP_SIZEBOX, 1, &all, nullptr);
    // The box sits on the grip's outer sides; its inner sides keep 2 pixels of face.
    int x = right ? grip.Right - w : grip.Left;
    int y = bottom ? grip.Bottom - h : grip.Top;
    // Corner 3 gets the part as the theme draws it. Corners 0 and 2 flip it left to right, and 0
    // and 1 top to bottom, through negative destination extents whose origin moves to the far
    // edge.
    bool mirrorX = corner == 0 || corner == 2;
    bool mirrorY = corner == 0 || corner == 1;
    win::StretchBlt(dc, mirrorX ? x + w : x, mirrorY ? y + h : y, mirrorX ? -w : w, mirrorY ? -h : h, box.Dc,
                    0, 0, w, h, win::SRCCOPY);
}

void DrawDropDownCloseButton(win::HDC dc, const win::TRect& rect, bool hot, int corner, bool flat, bool pressed) {
    int side = win::GetSystemMetrics(win::SM_CXSIZE);
    win::TRect r;
    // The square is SM_CXSIZE wide, at rect's left for corners 1 and 3, else at its right. Bottom
    // corners sit 1 pixel lower.
    r.Left = (corner == 1 || corner == 3) ? rect.Left : rect.Right - side;
    r.Right = r.Left + side;
    r.Top = rect.Top + (RectHeight(rect) - side) / 2 + ((corner == 2 || corner == 3) ? 1 : 0);
    r.Bottom = r.Top + side;
    win::InflateRect(&r, -1, -2);
    // When not hot, or when flat, the edge ring is painted over with face colour, which erases an
    // edge left by an earlier hot state.
    if (!hot || flat)
        win::FrameRect(dc, &r, win::GetSysColorBrush(win::COLOR_BTNFACE));
    else {
        win::TRect e = r;
        win::DrawEdge(dc, &e, pressed ? win::BDR_SUNKENOUTER : win::BDR_RAISEDINNER, win::BF_RECT);
    }
    // The next ring in is framed with face colour too, so the glyph's own border never touches the
    // edge.
    win::InflateRect(&r, -1, -1);
    win::FrameRect(dc, &r, win::GetSysColorBrush(win::COLOR_BTNFACE));
    win::HRGN saved;
    bool had;
    SaveDCClipRegion(dc, saved, had);
    win::InflateRect(&r, -1, -1);
    // Clipping to the inner rect keeps the caption glyph inside it, even after the 1-pixel shift
    // below.
    win::IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
    win::TRect glyph = r;
    if (side != 22)
        win::OffsetRect(&glyph, 0, 1);
    win::DrawFrameControl(dc, &glyph, win::DFC_CAPTION,
                          win::DFCS_CAPTIONCLOSE | win::DFCS_FLAT | ((pressed && !flat) ? win::DFCS_PUSHED : 0));
    RestoreDCClipRegion(dc, saved, had);
}

void PaintDropDownNonClient(win::HWND window, bool hasGripBar, bool flat, int corner, win::TRect& closeRect,
                            win::TRect& gripRect, bool closeHot, bool closePressed) {
    // The unthemed strip at the look-and-feel's grip bar height.
    PaintDropDownNonClient(window, hasGripBar, flat, corner, closeRect, gripRect, closeHot, closePressed,
                           {lookandfeel::GetDropDownGripBarHeight(), false});
}

void PaintDropDownNonClient(win::HWND window, bool hasGripBar, bool flat, int corner, win::TRect& closeRect,
                            win::TRect& gripRect, bool closeHot, bool closePressed, const TxbDropDownStrip& strip) {
    // The window DC covers the non-client area, so r starts at (0, 0) and spans the whole window.
    win::HDC dc = win::GetWindowDC(window);
    win::TRect windowRect;
    win::GetWindowRect(window, &windowRect);
    win::TRect r{0, 0, RectWidth(windowRect), RectHeight(windowRect)};
    win::HRGN saved;
    bool had;
    SaveDCClipRegion(dc, saved, had);
    win::HBRUSH frame = win::GetSysColorBrush(flat ? win::COLOR_BTNSHADOW : win::COLOR_WINDOWFRAME);
    win::FrameRect(dc, &r, frame);
    win::InflateRect(&r, -1, -1);
    // Both out rects are emptied first, so without a grip bar the caller gets empty rects.
    closeRect = {};
    gripRect = {};
    if (hasGripBar) {
        int height = strip.Height;
        // Corners 0 and 1 put the strip at the top, with a 1-pixel line in the frame colour below
        // it. Otherwise the strip is at the bottom with the line above.
        bool top = corner == 0 || corner == 1;
        win::TRect bar = r, line = r;
        if (top) {
            bar.Bottom = bar.Top + height;
            line.Top = bar.Bottom;
            line.Bottom = line.Top + 1;
        } else {
            bar.Top = bar.Bottom - height;
            line.Bottom = bar.Top;
            line.Top = line.Bottom - 1;
        }
        win::FillRect(dc, &line, frame);
        gripRect = bar;
        if (strip.Themed) {
            gripRect = GetThemedSizeGripRect(dc, bar, corner);
            DrawThemedSizeGrip(dc, bar, corner);
        } else
            lookandfeel::PaintSizeGrip(dc, gripRect, lookandfeel::TxbSizeGripCorner(corner));
        // The grip is drawn first and then cut out of the clip, so the face fill below cannot
        // paint over it.
        win::ExcludeClipRect(dc, gripRect.Left, gripRect.Top, gripRect.Right, gripRect.Bottom);
        win::TRect closeArea = bar;
        // The grip sits on the right for corners 1 and 3, so the close button gets the area on the
        // grip's other side.
        bool gripRight = corner == 1 || corner == 3;
        if (gripRight)
            closeArea.Right = gripRect.Left;
        else
            closeArea.Left = gripRect.Right;
        closeRect = closeArea;
        if (strip.Themed)
            DrawThemedCloseButton(dc, closeRect, closeHot, corner, closePressed);
        else {
            // Unthemed, closeRect becomes one SM_CXSIZE-wide square at the outer end of the close
            // area, while DrawDropDownCloseButton is given the whole area and places its square
            // there itself.
            int side = win::GetSystemMetrics(win::SM_CXSIZE);
            if (gripRight)
                closeRect.Right = closeRect.Left + side;
            else
                closeRect.Left = closeRect.Right - side;
            DrawDropDownCloseButton(dc, closeArea, closeHot, corner, flat, closePressed);
        }
        win::ExcludeClipRect(dc, closeRect.Left, closeRect.Top, closeRect.Right, closeRect.Bottom);
        // After both exclusions, this fill reaches only the part of the strip between the grip and
        // the button.
        win::FillRect(dc, &bar, win::GetSysColorBrush(win::COLOR_BTNFACE));
        auto style = win::DWORD(win::GetWindowLong(window, win::GWL_STYLE));
        // The corner square is filled only when both scroll bars are present, and then for a
        // bottom strip or a themed one.
        if ((!top || strip.Themed) && (style & win::WS_HSCROLL) && (style & win::WS_VSCROLL)) {
            int sw = win::GetSystemMetrics(win::SM_CXVSCROLL), sh = win::GetSystemMetrics(win::SM_CYHSCROLL);
            // Between the scroll bars: above the strip's line, or at the window's bottom below a top strip.
            const int32_t bottom = top ? r.Bottom : bar.Top - 1;
            win::TRect square{r.Right - sw, bottom - sh, r.Right, bottom};
            win::FillRect(dc, &square, win::GetSysColorBrush(win::COLOR_BTNFACE));
        }
    }
    RestoreDCClipRegion(dc, saved, had);
    win::ReleaseDC(window, dc);
}

win::SIZE ScreenTextExtent(win::HFONT font, const std::string& text) {
    win::HDC dc = win::GetDC(nullptr);
    // Without a font the screen DC's current font is measured. If measuring fails, the size stays
    // 0 x 0.
    win::HGDIOBJ old = font ? win::SelectObject(dc, font) : nullptr;
    win::SIZE size{0, 0};
    win::GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &size);
    if (old)
        win::SelectObject(dc, old);
    win::ReleaseDC(nullptr, dc);
    return size;
}

namespace {

// One cached font: its handle, its description when measured, and the figures found then.
struct TxbMeasuredFont {
    win::HFONT Font = nullptr;
    win::LOGFONT Log{};
    TxbFontMetrics Metrics;
};

// The description a font handle has now (zeros for none or for the screen's default font).
win::LOGFONT DescriptionOf(win::HFONT font) {
    win::LOGFONT lf{};
    if (font)
        win::GetObject(font, sizeof lf, &lf);
    return lf;
}

TxbFontMetrics Measure(win::HFONT font) {
    TxbFontMetrics m;
    // The height's sign is dropped. Example: lfHeight -16 gives MulDiv(16, 72, 96) = 12, so
    // SmallFont is true; -24 gives 18, so it is false. A null font or a failed GetObject keeps the
    // default.
    if (win::LOGFONT lf{}; font && win::GetObject(font, sizeof lf, &lf))
        m.SmallFont = win::MulDiv(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight, 72, 96) < 16;
    win::HDC dc = win::GetDC(nullptr);
    win::HGDIOBJ old = font ? win::SelectObject(dc, font) : nullptr;
    win::GetTextExtentPoint32(dc, "0", 1, &m.Zero);
    win::GetTextExtentPoint32(dc, "Qq", 2, &m.Qq);
    win::TRect r{0, 0, 0, 0};
    // DT_CALCRECT only measures: DrawText sets r to the line's size and draws nothing.
    win::DrawText(dc, "0", -1, &r, win::DT_CALCRECT | win::DT_SINGLELINE);
    m.ZeroLineHeight = r.Height();
    r = {0, 0, 0, 0};
    win::DrawText(dc, "Qq", -1, &r, win::DT_CALCRECT | win::DT_SINGLELINE);
    m.QqLineHeight = r.Height();
    if (old)
        win::SelectObject(dc, old);
    win::ReleaseDC(nullptr, dc);
    return m;
}

} // namespace

TxbFontMetrics FontMetrics(win::HFONT font) {
    // The bars use a handful of fonts (the manager's, a bar's or a popup menu's own, a turned one): a short
    // list, the last one found first.
    thread_local std::vector<TxbMeasuredFont> measured;
    const win::LOGFONT log = DescriptionOf(font);
    for (size_t i = 0; i < measured.size(); ++i) {
        TxbMeasuredFont& entry = measured[i];
        if (entry.Font != font)
            continue;
        // A handle whose description has changed is measured again. The LOGFONTs start zeroed, so
        // bytes GetObject leaves untouched compare equal.
        if (std::memcmp(&entry.Log, &log, sizeof log) != 0) {
            entry.Log = log;
            entry.Metrics = Measure(font);
        }
        // A swap, not a rotate: the found entry goes to the front and the former front entry takes
        // its old place. Example: a hit at index 5 sends entry 0 to index 5.
        if (i != 0)
            std::swap(measured[0], entry);
        return measured[0].Metrics;
    }
    constexpr size_t Kept = 16;
    // When full, the last entry is dropped before the new one goes in front, so the list never
    // exceeds Kept entries. A null handle is cached like any other.
    if (measured.size() == Kept)
        measured.pop_back();
    measured.insert(measured.begin(), TxbMeasuredFont{font, log, Measure(font)});
    return measured[0].Metrics;
}

} // namespace bars
