// The classic three-dimensional look (Standard) and the Enhanced look built on it: raised and sunken edges in
// the system button colours, the grips, the end mark, the check mark, menu rows and caption buttons.
#include "bars/xbBarDraw.h"
#include "bars/xbBarPainter.h"
#include "platform/win/gdi/Edges.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"
#include "platform/win/user/controls/CommCtrl.h"

namespace bars {

namespace {


// GDI's LineTo leaves out the end point, so this draws from (x0, y0) up to but not including (x1,
// y1).
void Line(win::HDC dc, int x0, int y0, int x1, int y1) {
    win::MoveToEx(dc, x0, y0, nullptr);
    win::LineTo(dc, x1, y1);
}

// A pen of a colour for the scope.
class PenScope {
public:
    // Fields are initialised in declaration order: FPen is created before FOld selects it into the
    // DC. Reordering the three fields would select a pen that does not exist yet.
    PenScope(win::HDC dc, win::COLORREF colour)
        : FDc(dc), FPen(win::CreatePen(win::PS_SOLID, 1, colour)), FOld(win::SelectObject(dc, FPen)) {}
    // The previous object is put back before the pen is deleted, so the pen is never deleted while
    // it is still selected into the DC.
    ~PenScope() {
        win::SelectObject(FDc, FOld);
        win::DeleteObject(FPen);
    }
    // Copying is disabled so that each pen is restored and deleted exactly once.
    PenScope(const PenScope&) = delete;
    PenScope& operator=(const PenScope&) = delete;

private:
    win::HDC FDc;
    win::HPEN FPen;
    // The object that was selected before this pen, which the destructor restores.
    win::HGDIOBJ FOld;
};

// A line whose end point is drawn too.
void LineIncl(win::HDC dc, int x0, int y0, int x1, int y1, win::COLORREF colour) {
    // The pen stays selected until the function returns, so it also covers the SetPixel call.
    PenScope pen(dc, colour);
    Line(dc, x0, y0, x1, y1);
    // This adds the pixel that LineTo skips. From (0,0) to (3,3), LineTo paints (0,0), (1,1) and
    // (2,2), and this call adds (3,3).
    win::SetPixel(dc, x1, y1, colour);
}

} // namespace

// ---- Standard

void TxbBarItemControlStandardPainter::DrawButtonFace(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                                      win::TRect rect, win::HBRUSH brush) const {
    // A selected menu item without a glyph gets no edge here. Its highlight comes from the
    // selection brush that GetItemBackgroundBrush returns for that case.
    bool glyphlessInMenu = w.IsMenu && !s.HasGlyph;
    if (s.Down || (s.Selected && !glyphlessInMenu)) {
        // Down or pressed gives a sunken one-pixel edge; merely selected gives a raised one.
        win::DrawEdge(dc, &rect, (s.Down || s.Pressed) ? win::BDR_SUNKENOUTER : win::BDR_RAISEDINNER, win::BF_RECT);
        return;
    }
    // The background frame is drawn only when the rect is at least two pixels larger than the
    // glyph in both directions. With GlyphSize 16 it needs 18×18, and a smaller rect gets nothing.
    bool room = rect.Right - rect.Left >= w.GlyphSize + 2 && RectHeight(rect) >= w.GlyphSize + 2;
    if (room)
        FrameItemBackground(w, dc, s.Down || s.Pressed || s.Selected || s.RarelyUsed, brush, rect);
}

void TxbBarItemControlStandardPainter::DrawCheckMark(win::HDC dc, bool enabled, int32_t t, int32_t x,
                                                     int32_t y) const {
    // Each stroke draws one tick as a three-point polyline, shifted down by k pixels. With t = 1
    // and k = 0 the points are (x+1, y+2), (x+3, y+4) and (x+8, y-1).
    auto stroke = [&](int k, win::COLORREF colour) {
        PenScope pen(dc, colour);
        win::POINT pts[3] = {{x + t, y + 2 * t + k}, {x + 3 * t, y + 4 * t + k}, {x + 8 * t, y - t + k}};
        win::Polyline(dc, pts, 3);
    };
    if (enabled) {
        // On a black button face the body and light colours swap, so the mark stays visible.
        bool blackFace = win::GetSysColor(win::COLOR_BTNFACE) == 0;
        win::COLORREF body = blackFace ? 0xFFFFFF : 0, light = blackFace ? 0 : 0xFFFFFF;
        // Strokes are stacked downwards: one grey, then 2t in the body colour, then one in the
        // light colour. With t = 1 that is k = 0 grey, k = 1 and 2 body, and k = 3 light.
        int k = 0;
        stroke(k++, 0xC0C0C0);
        for (int i = 0; i < 2 * t; ++i)
            stroke(k++, body);
        stroke(k++, light);
        PenScope pen(dc, light);
        // Light vertical lines close off the left end of the short arm and the right end of the
        // long arm.
        Line(dc, x + t - 1, y + 2 * t + 1, x + t - 1, y + 6 * t - 1);
        Line(dc, x + 8 * t, y - t + 2, x + 8 * t, y + 3 * t);
        return;
    }
    // A disabled mark is drawn as 2t shadow strokes starting at k = 1. Highlight lines to the
    // lower right then give it an embossed look.
    for (int k = 1; k <= 2 * t; ++k)
        stroke(k, win::GetSysColor(win::COLOR_BTNSHADOW));
    PenScope pen(dc, win::GetSysColor(win::COLOR_BTNHIGHLIGHT));
    for (int k = 0; k < t; ++k) {
        Line(dc, x + 3 * t + 1, y + 7 * t - k - 1, x + 9 * t, y + t - k);
        Line(dc, x + 4 * t, y + 7 * t - k, x + 9 * t, y + 2 * t - k);
    }
}

void TxbBarItemControlStandardPainter::DrawSeparatorLine(win::HDC dc, const win::TRect& rect) const {
    win::TRect light = rect;
    win::OffsetRect(&light, 1, 1);
    // The highlight copy is offset by (1,1) and drawn first. The base line then covers the
    // overlap, leaving a highlight edge to the right and below, which gives an etched line.
    win::FillRect(dc, &light, win::GetSysColorBrush(win::COLOR_BTNHIGHLIGHT));
    TxbBarItemControlPainter::DrawSeparatorLine(dc, rect);
}

void TxbBarItemControlStandardPainter::PaintMenuButton(const TxbPaintWindow& w, win::HDC dc,
                                                      const TxbItemPaintState& s, const win::TRect& rect,
                                                      const std::string& caption, const TxbGlyphSource& glyph) const {
    int h = RectHeight(rect);
    // The glyph column is a square as wide as the row is high. For a row 0..200 by 0..22, the
    // column is 0..22, the gap is 22..23, the text area is 23..200, and the caption starts at 25.
    win::TRect column{rect.Left, rect.Top, rect.Left + h, rect.Bottom};
    PaintItemGlyph(w, dc, column, s, glyph);
    // An image counts if there is a bitmap, or an image list with a non-negative index.
    bool hasImage = (glyph.Bitmap != nullptr) || (glyph.Images && glyph.ImageIndex >= 0);
    bool showsGlyph = !s.CaptionOnly && hasImage;
    bool fill = s.Selected || s.RarelyUsed;
    // Without a window selection brush, the system highlight brush is used.
    win::HBRUSH selection = w.SelectionBrush ? w.SelectionBrush : win::GetSysColorBrush(win::COLOR_HIGHLIGHT);
    // The one-pixel gap joins the text highlight only when a selected, not-down item shows no
    // glyph. Otherwise it keeps the window brush and separates the glyph from the highlight.
    win::HBRUSH gapBrush = (s.Selected && !s.Down && !showsGlyph) ? selection : w.Brush;
    DrawItemBackground(w, dc, fill, gapBrush, {column.Right, rect.Top, column.Right + 1, rect.Bottom});
    win::TRect text{column.Right + 1, rect.Top, rect.Right, rect.Bottom};
    DrawItemBackground(w, dc, fill, s.Selected ? selection : w.Brush, text);
    text.Left += 2;
    PaintItemCaption(w, dc, s, false, 0, false, text, caption);
}

// The rect is in/out: after the one-pixel sunken edge it shrinks by one, so the caller paints
// inside the edge.
void TxbBarItemControlStandardPainter::PaintLoweredFrame(win::HDC dc, win::TRect& rect) const {
    win::DrawEdge(dc, &rect, win::BDR_SUNKENOUTER, win::BF_RECT);
    win::InflateRect(&rect, -1, -1);
}

void TxbBarItemControlStandardPainter::DrawGlyphFrame(const TxbPaintWindow& w, win::HDC dc,
                                                      const TxbItemPaintState& s, bool framed,
                                                      win::TRect& rect) const {
    // Without a frame, the ring is painted in the window brush, which covers any edge drawn
    // earlier. In both cases the rect is then shrunk by one and filled, and it is left as the
    // interior.
    if (framed)
        win::DrawEdge(dc, &rect, (s.Down || s.Pressed) ? win::BDR_SUNKENOUTER : win::BDR_RAISEDINNER, win::BF_RECT);
    else
        win::FrameRect(dc, &rect, w.Brush);
    win::InflateRect(&rect, -1, -1);
    win::FillRect(dc, &rect, w.Brush);
}

win::HBRUSH TxbBarItemControlStandardPainter::GetItemBackgroundBrush(const TxbPaintWindow& w,
                                                                    const TxbItemPaintState& s) const {
    // An enabled, down item uses the face brush when selected and the secondary brush otherwise.
    if (s.Down && s.Enabled)
        return s.Selected ? w.FaceBrush : w.SecondaryBrush;
    // This matches the case DrawButtonFace leaves without an edge: a selected, glyphless menu
    // item.
    if (s.Selected && !s.Down && !s.HasGlyph && w.IsMenu)
        return w.SelectionBrush;
    return w.Brush;
}

void TxbBarItemControlStandardPainter::DrawMarkChevron(const TxbPaintBar& bar, win::HDC dc, int32_t position,
                                                       const win::TRect& rect) const {
    win::COLORREF light = win::GetSysColor(win::COLOR_BTNHIGHLIGHT), shadow = win::GetSysColor(win::COLOR_BTNSHADOW);
    // On a horizontal bar the ">" is drawn in the highlight colour, then in the shadow colour one
    // pixel inside it, which makes it look raised. Every segment includes its end pixel.
    if (!bar.IsVertical()) {
        int x = position, t = rect.Top;
        LineIncl(dc, x - 1, t + 1, x + 2, t + 4, light);
        LineIncl(dc, x + 3, t + 4, x - 1, t + 8, light);
        LineIncl(dc, x, t + 1, x + 2, t + 3, shadow);
        LineIncl(dc, x + 2, t + 4, x - 1, t + 7, shadow);
        return;
    }
    // The same shape turned to point down, near the right edge.
    int y = position, r = rect.Right - 1;
    LineIncl(dc, r - 1, y, r - 3, y + 2, shadow);
    LineIncl(dc, r - 4, y + 2, r - 7, y - 1, shadow);
    LineIncl(dc, r - 1, y - 1, r - 4, y + 2, light);
    LineIncl(dc, r - 4, y + 3, r - 8, y - 1, light);
}

void TxbBarItemControlStandardPainter::PaintMarkBackground(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                                                          const win::TRect& rect) const {
    // The standard mark background is never filled as selected.
    DrawItemBackground(bar.Window, dc, false, brush, rect);
}

win::TRect TxbBarItemControlStandardPainter::CalcBarMarkRect(const TxbPaintBar& bar) const {
    int w = bar.ClientWidth, h = bar.ClientHeight;
    // Bars with DockingStyle 0 put the mark in a 13-pixel strip at the left of the caption rect.
    if (bar.DockingStyle == 0)
        return {bar.CaptionRect.Left, bar.CaptionRect.Top, bar.CaptionRect.Left + 13, bar.CaptionRect.Bottom};
    // Vertical bars get a 9×11 corner at the bottom right. Horizontal bars get an 11×9 corner at
    // the top right: with ClientWidth 300 that is {289, 0, 300, 9}.
    if (bar.IsVertical())
        return {w - 9, h - 11, w, h};
    return {w - 11, 0, w, 9};
}

void TxbBarItemControlStandardPainter::PaintCaptionCloseButton(const TxbPaintBar& bar, win::HDC dc, win::TRect rect,
                                                              bool pressed) const {
    // The brush is created only for this frame and deleted right after it. The system close glyph
    // is then drawn one pixel inside it, pushed when pressed.
    win::HBRUSH brush = win::CreateSolidBrush(win::COLORREF(vcl::ColorToRGB(GetCaptionColor(true))));
    win::FrameRect(dc, &rect, brush);
    win::DeleteObject(brush);
    win::InflateRect(&rect, -1, -1);
    win::DrawFrameControl(dc, &rect, win::DFC_CAPTION, win::DFCS_CAPTIONCLOSE | (pressed ? win::DFCS_PUSHED : 0));
}

void TxbBarItemControlStandardPainter::DrawGripBar(win::HDC dc, const win::TRect& rect, bool vertical) const {
    win::TRect r = rect;
    // DrawEdge gets a copy, and the interior is filled inside a one-pixel inset.
    win::DrawEdge(dc, &r, win::BDR_RAISEDINNER, win::BF_RECT);
    win::TRect inside = rect;
    win::InflateRect(&inside, -1, -1);
    win::FillRect(dc, &inside, win::GetSysColorBrush(win::COLOR_BTNFACE));
    // One highlight pixel is set on the corner of the raised edge: the top right for vertical
    // grips, the bottom left for horizontal ones.
    if (vertical)
        win::SetPixel(dc, rect.Right - 1, rect.Top, win::GetSysColor(win::COLOR_BTNHIGHLIGHT));
    else
        win::SetPixel(dc, rect.Left, rect.Bottom - 1, win::GetSysColor(win::COLOR_BTNHIGHLIGHT));
    // The grip is removed from the DC's clip region, so later painting on this DC cannot draw over
    // it.
    win::ExcludeClipRect(dc, rect.Left, rect.Top, rect.Right, rect.Bottom);
}

void TxbBarItemControlStandardPainter::PaintDockedFrame(const TxbPaintBar& bar, win::HDC dc, win::TRect rect) const {
    win::DrawEdge(dc, &rect, win::BDR_RAISEDINNER, win::BF_RECT);
    // Grips sit inside the two-pixel border. Bars that cannot move get none.
    win::InflateRect(&rect, -2, -2);
    if (!bar.CanMove)
        return;
    int indent = GetGripIndent(), width = GetGripBarWidth();
    bool vertical = bar.IsVertical();
    for (int i = 0; i < 2; ++i) {
        // Two grip bars lie side by side along the bar. With indent 2 and width 3 they cover
        // offsets 2..5 and 5..8 from the inner edge.
        int at = indent + i * width;
        win::TRect grip = vertical ? win::TRect{rect.Left, rect.Top + at, rect.Right, rect.Top + at + width}
                                   : win::TRect{rect.Left + at, rect.Top, rect.Left + at + width, rect.Bottom};
        DrawGripBar(dc, grip, vertical);
    }
}

void TxbBarItemControlStandardPainter::PaintFloatingFrame(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                                                         int32_t borderWidth, win::TRect rect) const {
    // A two-pixel raised edge, then two one-pixel rings in the button face colour, each one pixel
    // further in.
    win::DrawEdge(dc, &rect, win::EDGE_RAISED, win::BF_RECT);
    win::InflateRect(&rect, -2, -2);
    win::HBRUSH face = win::GetSysColorBrush(win::COLOR_BTNFACE);
    for (int i = 0; i < 2; ++i) {
        win::FrameRect(dc, &rect, face);
        win::InflateRect(&rect, -1, -1);
    }
}

void TxbBarItemControlStandardPainter::PaintMenuBarCaptionButton(const TxbPaintWindow&, win::HDC dc, int32_t kind,
                                                                const win::TRect& rect,
                                                                bool selected, bool pressed, bool inactive,
                                                                bool flat) const {
    // Kind 0 is the minimise glyph, kind 1 restore, and any other value close.
    win::UINT state = kind == 0 ? win::DFCS_CAPTIONMIN : kind == 1 ? win::DFCS_CAPTIONRESTORE : win::DFCS_CAPTIONCLOSE;
    // Inactive takes precedence, and pushed is only set for a selected, pressed, non-flat button.
    if (inactive)
        state |= win::DFCS_INACTIVE;
    else if (selected && pressed && !flat)
        state |= win::DFCS_PUSHED;
    win::TRect r = rect;
    // Only the flat close button gets the custom path below; every other case uses the plain
    // system control.
    if (!flat || kind != 2) {
        win::DrawFrameControl(dc, &r, win::DFC_CAPTION, state);
        return;
    }
    win::HRGN saved;
    bool had;
    // The clip region is saved and then narrowed by one pixel, so the flat control's own border is
    // cut off. It is restored before the edge is drawn on the full rect.
    SaveDCClipRegion(dc, saved, had);
    win::IntersectClipRect(dc, rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1);
    win::DrawFrameControl(dc, &r, win::DFC_CAPTION, state | win::DFCS_FLAT);
    RestoreDCClipRegion(dc, saved, had);
    r = rect;
    // The custom edge is sunken only while the button is both selected and pressed.
    win::DrawEdge(dc, &r, (selected && pressed) ? win::BDR_SUNKENOUTER : win::BDR_RAISEDINNER, win::BF_RECT);
}

void TxbBarItemControlStandardPainter::PaintDropDownButtonPart(const TxbPaintWindow& w, win::HDC dc,
                                                               const TxbItemPaintState& s,
                                                               const win::TRect& rect) const {
    // The background is filled unless the painter keeps the window background when pressed. Rarely
    // used items are always filled.
    DrawItemBackground(w, dc, !KeepsWindowBackgroundPressed() || s.RarelyUsed, GetItemBackgroundBrush(w, s), rect);
    // The part is active while the button is hot or its menu is open, pressed while the menu is open.
    const bool pressed = s.Down || s.Pressed;
    if (s.Selected || pressed) {
        win::TRect edge = rect;
        win::DrawEdge(dc, &edge, pressed ? win::BDR_SUNKENOUTER : win::BDR_RAISEDINNER, win::BF_RECT);
    } else if (w.IsMenu) {
        // A two-pixel rect straddling the left boundary. Etched left and right lines on it form a
        // groove between this part and the main button.
        win::TRect divider{rect.Left - 1, rect.Top, rect.Left + 1, rect.Bottom};
        win::DrawEdge(dc, &divider, win::EDGE_ETCHED, win::BF_LEFT | win::BF_RIGHT);
    }
    win::TRect arrow = rect;
    if (w.IsMenu) {
        // A pressed arrow shifts by (1,1) so it looks pushed in.
        if (pressed)
            win::OffsetRect(&arrow, 1, 1);
        DrawArrowGlyph(dc, arrow, w.ArrowSize, false, s.Enabled, s.Selected);
        return;
    }
    // On toolbars the shift only happens when the part is wider than 9 pixels.
    if (pressed && RectWidth(rect) > 9)
        win::OffsetRect(&arrow, 1, 1);
    // On toolbars the arrow keeps the button text colour while hot: the face stays the button face.
    DrawArrow(dc, arrow, true, s.Enabled, false);
}

win::TRect TxbBarItemControlStandardPainter::PaintComboButton(const TxbPaintWindow& w, win::HDC dc,
                                                              const TxbItemPaintState& s, bool droppedDown,
                                                              int32_t comboButtonWidth, vcl::TColor textColor,
                                                              win::HBRUSH brush, const win::TRect& rect) const {
    // The button is the right-hand strip, comboButtonWidth wide. With Right 200 and width 17 it is
    // 183..200, and the separating column to its left is 182..183.
    const win::TRect button{rect.Right - comboButtonWidth, rect.Top, rect.Right, rect.Bottom};
    win::TRect r = button;
    win::HBRUSH border;
    // A selected, enabled button gets a 3D edge. Otherwise it gets a one-pixel ring: highlight
    // when enabled, the window brush when disabled.
    if (s.Selected && s.Enabled) {
        win::DrawEdge(dc, &r, droppedDown ? win::BDR_SUNKENOUTER : win::BDR_RAISEDINNER, win::BF_RECT);
        border = w.Brush;
    } else {
        border = s.Enabled ? win::GetSysColorBrush(win::COLOR_BTNHIGHLIGHT) : w.Brush;
        win::FrameRect(dc, &r, border);
    }
    const win::TRect column{button.Left - 1, button.Top, button.Left, button.Bottom};
    // The column left of the button takes the same border brush, so it separates the button from
    // the edit part.
    win::FillRect(dc, &column, border);
    win::InflateRect(&r, -1, -1);
    // The interior is one pixel in from the edge or ring, and falls back to the window brush.
    win::FillRect(dc, &r, brush ? brush : w.Brush);
    int32_t size = 0;
    // PlaceComboArrow gets 1 when dropped down and 0 otherwise, and sets size for the triangle.
    const win::TPoint arrow = PlaceComboArrow(button, droppedDown ? 1 : 0, size);
    DrawDownTriangle(dc, arrow.X, arrow.Y, size, s.Enabled, win::COLORREF(vcl::ColorToRGB(textColor)));
    return button;
}

void TxbBarItemControlStandardPainter::PaintRarelyUsedItemFrame(const TxbPaintMenu& menu, win::HDC dc,
                                                                const TxbRarelyUsedRow& row) const {
    const win::TRect& r = row.Rect;
    // Without a window brush, the band uses the button face colour.
    win::HBRUSH band = menu.Window.Brush ? menu.Window.Brush : win::GetSysColorBrush(win::COLOR_BTNFACE);
    auto fill = [dc](win::TRect area, win::HBRUSH brush) { win::FillRect(dc, &area, brush); };
    const win::COLORREF highlight = win::GetSysColor(win::COLOR_BTNHIGHLIGHT);
    // At the start of a run, a one-pixel line is drawn above the row: shadow above rarely used
    // rows, highlight above normal ones. For a normal row with a non-empty separator rect, the
    // line goes above the separator instead.
    if (row.StartsRun) {
        const bool aboveSeparator = !row.RarelyUsed && row.SeparatorRect.Bottom > row.SeparatorRect.Top;
        const int32_t y = (aboveSeparator ? row.SeparatorRect.Top : r.Top) - 1;
        fill({r.Left - row.Indent, y, r.Right + 1, y + 1},
             win::GetSysColorBrush(row.RarelyUsed ? win::COLOR_BTNSHADOW : win::COLOR_BTNHIGHLIGHT));
    }
    if (!row.RarelyUsed)
        return;
    // A first rarely used row in a menu that is not detachable covers the line above it and sets
    // one highlight pixel at the right.
    if (row.First && !menu.Detachable) {
        fill({r.Left - row.Indent, r.Top - 1, r.Right + 2, r.Top}, band);
        win::SetPixel(dc, r.Right + 1, r.Top - 2, highlight);
    }
    // Rarely used rows fill the indent on the left and two pixels on the right with the band
    // brush.
    fill({r.Left - row.Indent, r.Top, r.Left, r.Bottom}, band);
    fill({r.Right, r.Top, r.Right + 2, r.Bottom}, band);
    if (row.Last) {
        // The last row of a run fills the band down to the bottom of the menu's client area. It
        // adds a highlight pixel when there is an indent.
        fill({r.Left - row.Indent, r.Bottom, r.Right + 2, menu.ClientHeight}, band);
        if (row.Indent > 0)
            win::SetPixel(dc, r.Left - 2, menu.ClientHeight - 1, highlight);
    }
}

void TxbBarItemControlStandardPainter::SetEditMargins(win::HWND edit) const {
    // MAKELPARAM puts the left margin in the low word and the right margin in the high word, both
    // 2 pixels here.
    win::SendMessage(edit, win::EM_SETMARGINS, win::EC_LEFTMARGIN | win::EC_RIGHTMARGIN, win::MAKELPARAM(2, 2));
}

void TxbBarItemControlStandardPainter::DrawDropDownListBorder(win::HDC dc, const win::TRect& rect) const {
    win::TRect r = rect;
    // DrawEdge takes a non-const rect pointer, hence the copy.
    win::DrawEdge(dc, &r, win::EDGE_RAISED, win::BF_RECT);
}

void TxbBarItemControlStandardPainter::OffsetPressedGlyph(bool down, bool pressed, win::TRect& rect) const {
    // The offset is 0 when neither flag is set, 1 when only one is set, and 2 when both are.
    int32_t offset = down ? 1 : 0;
    if (pressed)
        ++offset;
    win::OffsetRect(&rect, offset, offset);
}

void TxbBarItemControlStandardPainter::OffsetPressedCaption(bool pressed, win::TRect& rect) const {
    if (pressed)
        win::OffsetRect(&rect, 1, 1);
}

// ---- The enhanced end mark, which the flat families share

void TxbBarItemControlPainter::PaintTwoPixelChevron(const TxbPaintBar& bar, win::HDC dc, int32_t position,
                                                    const win::TRect& rect) const {
    win::COLORREF text = win::GetSysColor(win::COLOR_BTNTEXT);
    // Small buttons move the horizontal chevron up one pixel.
    int small = IsSmallButton(rect) ? 1 : 0;
    // A two-pixel ">" (or "v") six pixels long.
    for (int i = 0; i < 6; ++i) {
        // For i = 0..5, d runs 0, 1, 2, 2, 1, 0, so the middle rows stick out and form the point.
        // Each row is two pixels wide.
        int d = i < 3 ? i : 5 - i;
        if (!bar.IsVertical()) {
            int y = rect.Top + 4 - small + i;
            win::SetPixel(dc, position + d, y, text);
            win::SetPixel(dc, position + d + 1, y, text);
        } else {
            // On vertical bars the same pattern is turned: columns Right-8 to Right-3 form a "v".
            int x = rect.Right - 8 + i;
            win::SetPixel(dc, x, position + d, text);
            win::SetPixel(dc, x, position + d + 1, text);
        }
    }
}

void TxbBarItemControlPainter::PaintTriangleMarkChevrons(const TxbPaintBar& bar, win::HDC dc,
                                                         const win::TRect& rect) const {
    int colour = GetMarkArrowColorIndex(bar);
    if (!bar.IsVertical())
        DrawTriangle(dc, colour, 5, rect.Left + 3, rect.Bottom - 7 + (IsSmallButton(rect) ? 1 : 0));
    else {
        // A right-pointing triangle 3 wide and 5 high.
        win::COLORREF c = win::GetSysColor(colour);
        int x = rect.Left + 5, y = rect.Top + 3;
        // The columns get 5, 3 and 1 pixels, so the triangle points right.
        for (int i = 0; i < 3; ++i)
            for (int j = i; j < 5 - i; ++j)
                win::SetPixel(dc, x + i, y + j, c);
    }
    // The qualified call runs the base version, not an override such as the Enhanced one, which
    // calls back into this method.
    TxbBarItemControlPainter::PaintMarkChevrons(bar, dc, rect);
}

// ---- Enhanced

void TxbBarItemControlEnhancedPainter::DrawMarkChevron(const TxbPaintBar& bar, win::HDC dc, int32_t position,
                                                       const win::TRect& rect) const {
    PaintTwoPixelChevron(bar, dc, position, rect);
}

void TxbBarItemControlEnhancedPainter::PaintMarkBackground(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                                                          const win::TRect& rect) const {
    win::TRect r = rect;
    // MarkState 1 gives a raised edge and 2 a sunken one. Any other value gets a one-pixel frame
    // in the given brush or the window brush. The background is then filled one pixel in.
    if (bar.MarkState == 1)
        win::DrawEdge(dc, &r, win::BDR_RAISEDINNER, win::BF_RECT);
    else if (bar.MarkState == 2)
        win::DrawEdge(dc, &r, win::BDR_SUNKENOUTER, win::BF_RECT);
    else
        win::FrameRect(dc, &r, brush ? brush : bar.Window.Brush);
    win::InflateRect(&r, -1, -1);
    DrawItemBackground(bar.Window, dc, false, brush, r);
}

void TxbBarItemControlEnhancedPainter::PaintMarkChevrons(const TxbPaintBar& bar, win::HDC dc,
                                                        const win::TRect& rect) const {
    PaintTriangleMarkChevrons(bar, dc, rect);
}

win::TRect TxbBarItemControlEnhancedPainter::CalcBarMarkRect(const TxbPaintBar& bar) const {
    int w = bar.ClientWidth, h = bar.ClientHeight;
    if (bar.DockingStyle == 0)
        return TxbBarItemControlStandardPainter::CalcBarMarkRect(bar);
    // Unlike the standard look, the mark spans the whole bar across: the bottom 11 pixels of a
    // vertical bar, or the right 11 pixels of a horizontal one.
    if (bar.IsVertical())
        return {0, h - 11, w, h};
    return {w - 11, 0, w, h};
}

void TxbBarItemControlEnhancedPainter::PaintDockedFrame(const TxbPaintBar& bar, win::HDC dc, win::TRect rect) const {
    win::DrawEdge(dc, &rect, win::BDR_RAISEDINNER, win::BF_RECT);
    win::InflateRect(&rect, -2, -2);
    if (!bar.CanMove)
        return;
    int indent = GetGripIndent(), width = GetGripBarWidth();
    // The enhanced look draws a single grip, inset one pixel across the bar.
    win::TRect grip = bar.IsVertical()
                          ? win::TRect{rect.Left + 1, rect.Top + indent, rect.Right - 1, rect.Top + indent + width}
                          : win::TRect{rect.Left + indent, rect.Top + 1, rect.Left + indent + width, rect.Bottom - 1};
    DrawGripBar(dc, grip, bar.IsVertical());
}

} // namespace bars
