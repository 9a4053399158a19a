// The base painter's item drawing: the glyph pipeline, captions with accelerators, backgrounds, arrows,
// plain text and the progress bar.
#include "bars/xbBarDraw.h"
#include "bars/xbBarPainter.h"
#include "bars/xbBarUtils.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/gdi/DrawText.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/Text.h"
#include "platform/win/kernel/MulDiv.h"

#include <algorithm>

namespace bars {

namespace {


// Selects a font for the scope (nothing for a null one).
class FontScope {
public:
    // The previous object is stored only when a font was actually selected, so a null font leaves
    // the context untouched and the destructor has nothing to put back.
    FontScope(win::HDC dc, win::HFONT font) : FDc(dc), FOld(font ? win::SelectObject(dc, font) : nullptr) {}
    ~FontScope() {
        if (FOld)
            win::SelectObject(FDc, FOld);
    }
    // Copying is deleted because two scopes would each select the stored font back at destruction.
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    win::HDC FDc;
    win::HGDIOBJ FOld;
};

// The position of the accelerator letter (after the last single "&"), or -1, in the text without marks.
int AccelPosition(const std::string& text) {
    // position counts characters of the output text, where "&&" becomes one literal "&" and a lone
    // "&" vanishes. For "Save &As", the "&" at index 5 sets position to 5, which is the "A" in
    // "Save As". A later single mark replaces an earlier one, and a trailing "&" counts as an
    // ordinary character.
    int position = -1, out = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            if (text[i + 1] != '&')
                position = out;
            // The character after any "&" is consumed with it, so "A&&B" yields -1 and counts the
            // doubled mark once.
            ++i;
        }
        ++out;
    }
    return position;
}

} // namespace

// Fills with the given brush, or w.Brush when it is null, if asked to or when the window
// background is a plain brush. Otherwise the window's own background drawing runs, with the brush
// passed on as given.
void TxbBarItemControlPainter::DrawItemBackground(const TxbPaintWindow& w, win::HDC dc, bool useBrush,
                                                  win::HBRUSH brush, const win::TRect& rect) const {
    if (useBrush || w.Background.Kind == pbBrush) {
        win::FillRect(dc, &rect, brush ? brush : w.Brush);
        return;
    }
    DrawWindowBackground(w, dc, brush, rect);
}

void TxbBarItemControlPainter::FrameItemBackground(const TxbPaintWindow& w, win::HDC dc, bool useBrush,
                                                   win::HBRUSH brush, const win::TRect& rect) const {
    if (useBrush) {
        win::FrameRect(dc, &rect, brush ? brush : w.Brush);
        return;
    }
    // A background of one brush (the window's brush, a menu's without a picture or gradient) is that frame.
    const TxbPaintBackground& b = w.Background;
    // The background's own painter, when it names one, decides whether its menu background counts
    // as plain.
    const TxbBarItemControlPainter* family = b.Painter ? b.Painter : this;
    // A menu background is plain only without a non-empty bitmap and when that painter reports a
    // plain menu background.
    const bool plain = b.Kind == pbBrush || (b.Kind == pbMenu && !(b.Bitmap && !b.Bitmap->GetEmpty()) &&
                                             family->HasPlainMenuBackground());
    // Without any brush to frame with, even a plain background falls through to the clipped path
    // below.
    if (plain && (brush || w.Brush)) {
        win::FrameRect(dc, &rect, brush ? brush : w.Brush);
        return;
    }
    // The clip is saved because the exclusion below would otherwise outlive this call.
    win::HRGN saved;
    bool had;
    SaveDCClipRegion(dc, saved, had);
    // Excluding the inside leaves only the one-pixel ring paintable. For rect {0,0,10,10},
    // {1,1,9,9} is cut out, so the full background drawn next changes only the border.
    win::ExcludeClipRect(dc, rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1);
    DrawItemBackground(w, dc, false, brush, rect);
    RestoreDCClipRegion(dc, saved, had);
}

void TxbBarItemControlPainter::DrawSeparatorLine(win::HDC dc, const win::TRect& rect) const {
    win::FillRect(dc, &rect, win::GetSysColorBrush(win::COLOR_BTNSHADOW));
}

// Returns clNone when fading is off. Otherwise each channel of the button shadow colour is mixed
// 70 % with 30 % white, so a channel of 128 gives (8960 + 7650) / 100 = 166.
vcl::TColor TxbBarItemControlPainter::GetDisabledGlyphFadeColor(const TxbPaintWindow& w) const {
    if (!w.MakeDisabledImagesFaded)
        return vcl::clNone;
    win::COLORREF shadow = win::GetSysColor(win::COLOR_BTNSHADOW);
    auto mix = [](int c) { return (c * 70 + 255 * 30) / 100; };
    return vcl::TColor(mix(shadow & 0xFF) | (mix((shadow >> 8) & 0xFF) << 8) | (mix((shadow >> 16) & 0xFF) << 16));
}

// top and under differ only for disabled text that is neither selected nor kept: a highlight copy
// under a shadow copy. PaintItemCaption draws the under copy one pixel down and right.
void TxbBarItemControlPainter::GetCaptionTextColors(bool enabled, bool selected, bool keepColor,
                                                    win::COLORREF& top, win::COLORREF& under) const {
    if (enabled) {
        top = under = win::GetSysColor(selected && !keepColor ? win::COLOR_HIGHLIGHTTEXT : win::COLOR_BTNTEXT);
    } else if (selected || keepColor) {
        top = under = win::GetSysColor(win::COLOR_GRAYTEXT);
    } else {
        under = win::GetSysColor(win::COLOR_BTNHIGHLIGHT);
        top = win::GetSysColor(win::COLOR_BTNSHADOW);
    }
}

void TxbBarItemControlPainter::DrawArrow(win::HDC dc, const win::TRect& rect, bool down, bool enabled,
                                         bool selected) const {
    DrawArrowInRect(dc, rect, down, IsFlatLike(), selected, enabled);
}

void TxbBarItemControlPainter::DrawArrowGlyph(win::HDC dc, const win::TRect& rect, int32_t size, bool down,
                                              bool enabled, bool selected) const {
    bars::DrawArrow(dc, rect, down, IsFlatLike(), enabled, selected, size);
}

void TxbBarItemControlPainter::DrawTriangle(win::HDC dc, int colorIndex, int32_t size, int32_t x, int32_t y) const {
    FillDownTriangle(dc, win::GetSysColor(colorIndex), size, x, y);
}

void TxbBarItemControlPainter::FillDownTriangle(win::HDC dc, win::COLORREF colour, int32_t size, int32_t x,
                                                int32_t y) {
    // Row by row, each one pixel shorter at both ends than the one above: a shape this small keeps every
    // inner pixel, which an outline and a fill sampled at pixel centres can miss.
    win::HBRUSH brush = win::CreateSolidBrush(colour);
    // Row i runs from x + i to x + size - i, so size 5 gives rows 5, 3 and 1 wide. An even size
    // ends in an empty row: size 4 gives 4, 2 and 0.
    for (int32_t i = 0; i <= size / 2; ++i) {
        const win::TRect row{x + i, y + i, x + size - i, y + i + 1};
        win::FillRect(dc, &row, brush);
    }
    win::DeleteObject(brush);
}

// The text is centred on its measured extent, and offset moves it by the same amount right and
// down. ETO_CLIPPED keeps it inside rect, and opaque mode fills the text cell with the button face
// colour.
void TxbBarItemControlPainter::DrawPlainText(win::HDC dc, const win::TRect& rect, bool opaque,
                                             const std::string& text, int32_t offset) const {
    win::SIZE extent{0, 0};
    win::GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &extent);
    win::COLORREF oldText = win::SetTextColor(dc, win::GetSysColor(win::COLOR_BTNTEXT));
    win::COLORREF oldBk = win::SetBkColor(dc, win::GetSysColor(win::COLOR_BTNFACE));
    int oldMode = win::SetBkMode(dc, opaque ? win::OPAQUE : win::TRANSPARENT);
    win::ExtTextOut(dc, rect.Left + (RectWidth(rect) - extent.cx) / 2 + offset,
                    rect.Top + (RectHeight(rect) - extent.cy) / 2 + offset, win::ETO_CLIPPED, &rect, text.c_str(),
                    win::UINT(text.size()), nullptr);
    // Mode, background and text colour are restored in the reverse order of setting.
    win::SetBkMode(dc, oldMode);
    win::SetBkColor(dc, oldBk);
    win::SetTextColor(dc, oldText);
}

void TxbBarItemControlPainter::PaintItemCaption(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                               bool keepColor, int32_t alignment, bool clip, const win::TRect& rect,
                                               const std::string& text, bool rotated) const {
    // Empty text returns before any font, mode or clip is changed.
    if (text.empty())
        return;
    // The font stays selected until the function returns, after the clip and colours below are
    // restored.
    FontScope font(dc, w.Font);
    int oldMode = win::SetBkMode(dc, win::TRANSPARENT);
    win::COLORREF top, under;
    // Enabled text takes the selection's text colour where it stands on the selection colour.
    GetCaptionTextColors(s.Enabled, s.Enabled ? DrawsOnSelection(w, s) : s.Selected,
                         keepColor && HasSplitDropDownHotTrack(), top, under);
    win::COLORREF oldColour = win::GetTextColor(dc);
    win::HRGN saved;
    bool had;
    SaveDCClipRegion(dc, saved, had);
    // dx shifts a whole pass: 1 for the under copy, 0 for the top one.
    auto draw = [&](int dx, win::COLORREF colour) {
        win::SetTextColor(dc, colour);
        if (!rotated) {
            win::TRect r = rect;
            win::OffsetRect(&r, dx, dx);
            // Alignment 1 centres and 2 right-aligns; 0 and any other value align left.
            win::UINT align = alignment == 1 ? win::DT_CENTER : alignment == 2 ? win::DT_RIGHT : win::DT_LEFT;
            // DrawText gets its own copy, so text stays as given for the next pass.
            std::string copy = text;
            // With clip false, DT_NOCLIP lets the caption run past rect.
            win::DrawText(dc, copy, &r, win::DT_SINGLELINE | win::DT_VCENTER | align | (clip ? 0 : win::DT_NOCLIP));
            return;
        }
        // Text turned by 270 degrees runs down the rect; the accelerator's underline is drawn by hand.
        std::string plain = RemoveAccelChars(text);
        win::SIZE extent{0, 0};
        win::GetTextExtentPoint32(dc, plain.c_str(), int(plain.size()), &extent);
        // Starting half the text height right of the rect's centre puts the turned text cell, cy
        // wide, across the middle.
        int x = (rect.Left + rect.Right + extent.cy) / 2;
        // Along the rect, alignment 0 starts at the top, 1 centres the extent, and any other value
        // ends at the bottom. For Top 0, Bottom 100 and cx 40, centring gives y = 30.
        int y = alignment == 0 ? rect.Top : alignment == 1 ? rect.Top + (RectHeight(rect) - extent.cx) / 2
                                                            : rect.Bottom - extent.cx;
        win::ExtTextOut(dc, x + dx, y + dx, 0, nullptr, plain.c_str(), win::UINT(plain.size()), nullptr);
        // The position is taken from the marked text but used on plain, hence the bound check
        // against plain's length.
        int accel = AccelPosition(text);
        if (accel >= 0 && accel < int(plain.size())) {
            win::SIZE before{0, 0}, letter{0, 0};
            win::GetTextExtentPoint32(dc, plain.c_str(), accel, &before);
            win::GetTextExtentPoint32(dc, plain.c_str() + accel, 1, &letter);
            // The underline is a one-pixel column 2 pixels left of the centre. It spans the
            // letter's width along y, starting after the width of the text before it.
            int lineX = (rect.Left + rect.Right) / 2 - 2 + dx;
            win::HBRUSH line = win::CreateSolidBrush(colour);
            win::TRect u{lineX, y + dx + before.cx, lineX + 1, y + dx + before.cx + letter.cx};
            win::FillRect(dc, &u, line);
            win::DeleteObject(line);
        }
    };
    // This ExtTextOut call has no clip rectangle, so the clip region alone keeps rotated text
    // inside rect.
    if (rotated)
        win::IntersectClipRect(dc, rect.Left, rect.Top, rect.Right, rect.Bottom);
    // The under copy goes first so that the top copy covers it where they overlap.
    if (top != under)
        draw(1, under);
    draw(0, top);
    RestoreDCClipRegion(dc, saved, had);
    win::SetTextColor(dc, oldColour);
    win::SetBkMode(dc, oldMode);
}

// Menus use the whole rect. A toolbar item's glyph takes only its leading button square: the top
// ButtonHeight on vertical bars, the left ButtonWidth otherwise.
win::TRect TxbBarItemControlPainter::CalcGlyphArea(const TxbPaintWindow& w, const win::TRect& rect) const {
    win::TRect area = rect;
    if (!w.IsMenu) {
        if (w.Vertical)
            area.Bottom = area.Top + w.ButtonHeight;
        else
            area.Right = area.Left + w.ButtonWidth;
    }
    return area;
}

// A non-empty bitmap wins over the image list, and with neither the size is 0 x 0.
win::TSize TxbBarItemControlPainter::CalcGlyphSize(const TxbPaintWindow& w, const TxbGlyphSource& glyph) const {
    win::TSize size{0, 0};
    if (glyph.Bitmap && !glyph.Bitmap->GetEmpty())
        size = {glyph.Bitmap->GetWidth(), glyph.Bitmap->GetHeight()};
    else if (glyph.Images)
        size = {glyph.Images->GetWidth(), glyph.Images->GetHeight()};
    // Stretched menu glyphs scale against a row height of 19, so 16 x 16 at row 24 becomes
    // MulDiv(16, 24, 19) = 20 each way.
    if (w.IsMenu && w.StretchGlyphs && w.MenuRowHeight > 0)
        size = {win::MulDiv(size.cx, w.MenuRowHeight, 19), win::MulDiv(size.cy, w.MenuRowHeight, 19)};
    else if (!w.IsMenu && w.LargeIcons && !(glyph.Images && !glyph.Bitmap && size.cx >= 32))
        size = {size.cx * 2, size.cy * 2};
    return size;
}

win::TRect TxbBarItemControlPainter::CalcGlyphRect(const TxbPaintWindow& w, const win::TRect& area,
                                                   const TxbItemPaintState& s, const TxbGlyphSource& glyph) const {
    win::TSize size = CalcGlyphSize(w, glyph);
    win::TRect r;
    // Centring truncates, so a 16-wide glyph in a 23-wide area starts 3 pixels in. The pressed and
    // down offsets then add and move the glyph diagonally.
    r.Left = area.Left + (RectWidth(area) - size.cx) / 2;
    r.Top = area.Top + (RectHeight(area) - size.cy) / 2;
    r.Right = r.Left + size.cx;
    r.Bottom = r.Top + size.cy;
    int offset = 0;
    if (s.Pressed)
        offset += GetPressedGlyphOffset();
    if (s.Down)
        offset += GetDownGlyphOffset(s.Pressed);
    win::OffsetRect(&r, offset, offset);
    return r;
}

void TxbBarItemControlPainter::PaintItemGlyph(const TxbPaintWindow& w, win::HDC dc, const win::TRect& rect,
                                             const TxbItemPaintState& s, const TxbGlyphSource& glyph,
                                             const win::TRect* glyphRect) const {
    // A caption-only item has no glyph to place: its face is the whole item.
    win::TRect area = s.CaptionOnly ? rect : CalcGlyphArea(w, rect);
    // A glyph rect supplied by the caller overrides the computed placement.
    win::TRect place = glyphRect ? *glyphRect : CalcGlyphRect(w, area, s, glyph);
    DrawGlyphArea(w, dc, area, place, s, glyph);
}

void TxbBarItemControlPainter::DrawGlyphArea(const TxbPaintWindow& w, win::HDC dc, const win::TRect& area,
                                             const win::TRect& glyphRect, const TxbItemPaintState& s,
                                             const TxbGlyphSource& glyph) const {
    win::HBRUSH brush = GetItemBackgroundBrush(w, s);
    // An image-list glyph counts only when its index lies inside the list.
    bool hasGlyph = (glyph.Bitmap && !glyph.Bitmap->GetEmpty()) ||
                    (glyph.Images && glyph.ImageIndex >= 0 && glyph.ImageIndex < glyph.Images->GetCount());
    win::TSize size = hasGlyph ? win::TSize{RectWidth(glyphRect), RectHeight(glyphRect)} : win::TSize{w.GlyphSize, w.GlyphSize};
    // The 1-pixel inset needs a spare pixel on each side of the glyph, or of the GlyphSize square
    // when there is no glyph.
    bool room = RectWidth(area) >= size.cx + 2 && RectHeight(area) >= size.cy + 2;
    TxbItemPaintState state = s;
    // The copied state carries HasGlyph to the face and glyph painters.
    state.HasGlyph = hasGlyph;
    // A themed face goes under the glyph; an unthemed one is drawn after it, on top.
    if (HasThemedBackground())
        DrawButtonFace(w, dc, state, area, brush);
    win::TRect inner = area;
    if (room)
        win::InflateRect(&inner, -1, -1);
    if (hasGlyph)
        DrawGlyph(w, dc, state, glyph, inner, glyphRect, brush);
    else
        DrawGlyphPlaceholder(w, dc, state, state.Down && w.IsMenu, inner, brush);
    if (!HasThemedBackground())
        DrawButtonFace(w, dc, state, area, brush);
}

void TxbBarItemControlPainter::DrawGlyphPlaceholder(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                                    bool check, win::TRect rect, win::HBRUSH brush) const {
    if (!HasThemedBackground()) {
        // Pressed, down or selected items fill with the brush unless this painter keeps the window
        // background for them. Rarely used items always fill.
        bool fill = (!KeepsWindowBackgroundPressed() && (s.Pressed || s.Down || s.Selected)) || s.RarelyUsed;
        DrawItemBackground(w, dc, fill, brush, rect);
    }
    if (check) {
        // Small fonts get a 9 x 7 mark of thickness 1, others an 18 x 14 mark of thickness 2, each
        // centred in rect.
        int t = w.SmallFont ? 1 : 2;
        int bw = w.SmallFont ? 9 : 18, bh = w.SmallFont ? 7 : 14;
        DrawCheckMark(dc, s.Enabled, t, (rect.Left + rect.Right - bw) / 2, (rect.Top + rect.Bottom - bh) / 2);
    }
}

void TxbBarItemControlPainter::DrawGlyph(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                         const TxbGlyphSource& glyph, win::TRect area, win::TRect glyphRect,
                                         win::HBRUSH brush) const {
    // Rarely used items skip this fill, so their background stays as painted before.
    bool ownBackground = !s.RarelyUsed && w.HasOwnBackground;
    if (ownBackground) {
        bool fill = (!KeepsWindowBackgroundPressed() && (s.Pressed || s.Down || s.Selected)) || s.RarelyUsed;
        DrawItemBackground(w, dc, fill, brush, area);
    }
    TxbGlyphDrawParams p;
    p.BackgroundBrush = brush;
    p.Area = area;
    // KeepBackground records whether the background under the glyph was just painted here.
    p.KeepBackground = ownBackground;
    p.FadeColor = GetDisabledGlyphFadeColor(w);
    p.Pressed = s.Pressed;
    p.Down = s.Down;
    p.Selected = s.Selected;
    p.Flat = IsFlatLike();
    p.Enabled = s.Enabled;
    p.Images = glyph.Images;
    p.ImageIndex = glyph.ImageIndex;
    p.Bitmap = glyph.Bitmap;
    p.GlyphRect = glyphRect;
    // Image lists are drawn onto a colour no glyph uses, which the copy then leaves out.
    p.ImageListBkColor = 0x00FF00FE;
    // The adjustment runs last, so a painter can override any field set above.
    AdjustGlyphEffects(p);
    bars::DrawItemGlyph(dc, p);
}

int32_t TxbBarItemControlPainter::CalcProgressEnd(int32_t start, int32_t length, int32_t minimum, int32_t maximum,
                                                  int32_t position) {
    // An empty or inverted range leaves the bar unfilled.
    if (maximum <= minimum)
        return start;
    position = std::clamp(position, minimum, maximum);
    // For start 10, length 100, range 0..50 and position 20, the end is 10 + MulDiv(100, 20, 50) =
    // 50. Positions outside the range are clamped first.
    return start + win::MulDiv(length, position - minimum, maximum - minimum);
}

// Paints the one-pixel end columns with the window background and narrows the caller's rect past
// them.
void TxbBarItemControlPainter::DrawProgressFrame(const TxbPaintWindow& w, win::HDC dc, win::TRect& rect) const {
    DrawItemBackground(w, dc, false, w.Brush, {rect.Left, rect.Top, rect.Left + 1, rect.Bottom});
    DrawItemBackground(w, dc, false, w.Brush, {rect.Right - 1, rect.Top, rect.Right, rect.Bottom});
    rect.Left += 1;
    rect.Right -= 1;
}

void TxbBarItemControlPainter::DrawProgressBar(const TxbPaintWindow& w, win::HDC dc, int32_t minimum,
                                               int32_t maximum, int32_t position, bool solid, bool vertical,
                                               vcl::TColor color, const win::TRect& rect) const {
    // start and length run along the bar, and thickness runs across it.
    int start = vertical ? rect.Top : rect.Left;
    int length = vertical ? RectHeight(rect) : RectWidth(rect);
    int thickness = vertical ? RectWidth(rect) : RectHeight(rect);
    int end = CalcProgressEnd(start, length, minimum, maximum, position);
    auto part = [&](int from, int to) {
        return vertical ? win::TRect{rect.Left, from, rect.Right, to} : win::TRect{from, rect.Top, to, rect.Bottom};
    };
    win::HBRUSH brush = win::CreateSolidBrush(win::COLORREF(vcl::ColorToRGB(color)));
    if (solid) {
        win::TRect filled = part(start, end);
        win::FillRect(dc, &filled, brush);
    } else {
        // Blocks are two thirds of the thickness and at least 1 pixel, with 2-pixel gaps.
        // Thickness 12 gives 8-pixel blocks every 10 pixels, the last block cut at end.
        int chunk = std::max(1, thickness * 2 / 3);
        for (int at = start; at < end; at += chunk + 2) {
            win::TRect c = part(at, std::min(at + chunk, end));
            win::FillRect(dc, &c, brush);
            int gapEnd = std::min(at + chunk + 2, end);
            // A gap is painted only where it has width before end.
            if (at + chunk < gapEnd)
                DrawItemBackground(w, dc, false, w.Brush, part(at + chunk, gapEnd));
        }
    }
    win::DeleteObject(brush);
    // The unfilled rest of the bar, from end to its far edge, gets the window background.
    if (end < start + length)
        DrawItemBackground(w, dc, false, w.Brush, part(end, start + length));
}

} // namespace bars
