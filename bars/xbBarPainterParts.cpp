// The base painter's remaining parts: sub items, split-button arrow parts, combo buttons, edits, spin, text
// and ellipsis buttons, caption items, the floating caption, the status bar's size grip and border, and the
// menu window's content around its rows and its border.
#include "bars/xbBarDraw.h"
#include "bars/xbBarPainter.h"
#include "bars/xbBarUtils.h"
#include "lookandfeel/xbCommon.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/win/gdi/DrawText.h"
#include "platform/win/gdi/Edges.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/Text.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/User.h"
#include "platform/win/user/controls/CommCtrl.h"

#include <algorithm>

namespace bars {

namespace {

win::COLORREF SysColor(int index) { return win::GetSysColor(index); }

// Returns the absolute lfHeight, because GDI stores character heights as negative values: -11
// gives 11. When there is no font, or GetObject fails, it returns 8.
int32_t FontHeight(win::HFONT font) {
    win::LOGFONT lf{};
    if (!font || !win::GetObject(font, sizeof(lf), &lf))
        return 8;
    return lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
}

// Only the low 24 RGB bits are compared, so the top byte of the COLORREF does not affect the
// result.
bool IsWhite(win::COLORREF c) { return (c & 0xFFFFFF) == 0xFFFFFF; }

} // namespace

// Draws a downward triangle whose top edge runs from x to x+size-1 on row y and whose apex is at
// (x+size/2, y+size/2). For size 7 the points are (x,y), (x+6,y) and (x+3,y+3). A disabled arrow
// is drawn twice: a highlight copy one pixel down and right, then the shadow copy on top, which
// gives the embossed look.
void TxbBarItemControlPainter::DrawDownTriangle(win::HDC dc, int32_t x, int32_t y, int32_t size, bool enabled,
                                                win::COLORREF colour) {
    auto at = [&](int32_t d, win::COLORREF c) {
        const win::POINT pts[3] = {{x + d, y + d}, {x + d + size - 1, y + d}, {x + d + size / 2, y + d + size / 2}};
        FillTriangle(dc, pts, c);
    };
    if (enabled) {
        at(0, colour);
        return;
    }
    at(1, SysColor(win::COLOR_BTNHIGHLIGHT));
    at(0, SysColor(win::COLOR_BTNSHADOW));
}

// The pen and the brush share one colour, so the outline and the interior match. The old objects
// are put back into the DC before the new pen and brush are deleted, because GDI objects should
// not be deleted while selected.
void TxbBarItemControlPainter::FillTriangle(win::HDC dc, const win::POINT (&points)[3], win::COLORREF colour) {
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, colour);
    win::HBRUSH brush = win::CreateSolidBrush(colour);
    win::HGDIOBJ oldPen = win::SelectObject(dc, pen);
    win::HGDIOBJ oldBrush = win::SelectObject(dc, brush);
    win::Polygon(dc, points, 3);
    win::SelectObject(dc, oldBrush);
    win::SelectObject(dc, oldPen);
    win::DeleteObject(brush);
    win::DeleteObject(pen);
}

// ---- Sub items

int32_t TxbBarItemControlPainter::CalcSubItemHeightFor(const TxbPaintWindow& w, bool showsGlyph,
                                                       bool showsCaption) const {
    // A menu row has a fixed height, whatever the item shows.
    if (w.IsMenu)
        return w.MenuRowHeight;
    int32_t height = 0;
    // A rotated button is turned on its side, so its width becomes the height along the bar.
    if (showsGlyph)
        height = w.Rotated ? w.ButtonWidth : w.ButtonHeight;
    // Falls back to the text row when there is no glyph, or when a shown caption is taller than
    // the glyph. With ButtonHeight 22 and TextRowHeight 18 the result is 22; with TextRowHeight 24
    // and a caption it is 24.
    if (height == 0 || (showsCaption && height < w.TextRowHeight))
        height = w.TextRowHeight;
    return height;
}

int32_t TxbBarItemControlPainter::CalcSubItemWidthFor(const TxbPaintWindow& w, const std::string& caption,
                                                      bool showsGlyph, bool showsCaption, bool mainMenu) const {
    // Accelerator marks are stripped before measuring, so they add no width.
    const int32_t captionWidth = ScreenTextExtent(w.Font, RemoveAccelChars(caption)).cx;
    if (w.IsMenu)
        return captionWidth + 2 * w.MenuRowHeight + 3;
    int32_t width = showsCaption ? captionWidth : 0;
    // A glyph adds the button's extent along the bar, plus a 4-pixel gap when a caption is also
    // shown. Without a glyph, two arrow sizes are reserved instead.
    if (showsGlyph) {
        width += w.Rotated ? w.ButtonHeight : w.ButtonWidth;
        if (showsCaption)
            width += 4;
    } else {
        width += 2 * w.ArrowSize;
    }
    // Items outside a main menu get half a text row more. This is the room PaintSubItem uses at
    // the end of the item for its submenu arrow.
    if (!mainMenu)
        width += w.TextRowHeight / 2;
    return width;
}

void TxbBarItemControlPainter::PaintSubItem(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                            const win::TRect& rect, const std::string& caption,
                                            const TxbGlyphSource& glyph, bool mainMenu, bool mainMenuBarItem) const {
    // Half the font height, used below to pull the submenu arrow in from the item's end.
    const int32_t fontHalf = FontHeight(w.Font) / 2;
    // A menu row is painted as a whole by PaintMenuButton. The arrow then goes in the last
    // row-height column. For Right 150, ArrowSize 5 and MenuRowHeight 20, the arrow occupies
    // 135..140.
    if (w.IsMenu) {
        PaintMenuButton(w, dc, s, rect, caption, glyph);
        const int32_t size = w.ArrowSize;
        const int32_t left = rect.Right + size - w.MenuRowHeight;
        DrawArrowGlyph(dc, {left, rect.Top, left + size, rect.Bottom}, size, false, s.Enabled, s.Selected);
        return;
    }
    // A caption-only item paints an empty glyph source, so only the background and frame part of
    // the glyph step shows.
    PaintItemGlyph(w, dc, rect, s, s.CaptionOnly ? TxbGlyphSource{} : glyph);
    win::TRect text = rect;
    // The caption starts after the glyph's extent along the flow direction, or after one arrow
    // size when the item shows no glyph.
    const int32_t glyphPart = s.CaptionOnly ? w.ArrowSize : (w.Vertical ? w.ButtonHeight : w.ButtonWidth);
    if (w.Vertical)
        text.Top += glyphPart;
    else
        text.Left += glyphPart;
    // A pressed or open item gets its caption shifted by one pixel for a sunken look; main menu
    // bar items stay put.
    if ((s.Pressed || s.Down) && !mainMenuBarItem)
        win::OffsetRect(&text, 1, 1);
    PaintItemCaption(w, dc, s, mainMenuBarItem, 0, true, text, caption, w.Rotated);
    // Main menu items end here without a submenu arrow.
    if (mainMenu)
        return;
    // The toolbar arrow is one pixel smaller than the window's arrow size.
    const int32_t size = w.ArrowSize - 1;
    // A vertical bar puts the arrow below the caption, in a band 2*size-1 tall. A horizontal bar
    // puts it to the right: with Right 100, fontHalf 6, TextRowHeight 16 and size 4, the arrow
    // spans 86..93.
    if (w.Vertical) {
        const int32_t top = rect.Bottom - fontHalf - w.TextRowHeight / 2;
        DrawArrowGlyph(dc, {rect.Left, top, rect.Right, top + 2 * size - 1}, size, false, s.Enabled, DrawsOnSelection(w, s));
    } else {
        const int32_t left = rect.Right - fontHalf - w.TextRowHeight / 2;
        DrawArrowGlyph(dc, {left, rect.Top, left + 2 * size - 1, rect.Bottom}, size, true, s.Enabled, DrawsOnSelection(w, s));
    }
}

// ---- Combo buttons and edits

win::TPoint TxbBarItemControlPainter::PlaceComboArrow(const win::TRect& button, int32_t shift, int32_t& size) {
    // The arrow width is half the button width, forced odd so the triangle has a centre column. A
    // width of 14 gives 7, and 12 gives 6 then 7. The result is centred using the triangle's
    // height of size/2+1, then moved by shift on both axes. Example: a 14x20 button with shift 0
    // gives Left+3, Top+8.
    size = RectWidth(button) / 2;
    if (size % 2 == 0)
        ++size;
    return {button.Left + (RectWidth(button) - size) / 2 + shift,
            button.Top + (RectHeight(button) - (size / 2 + 1)) / 2 + shift};
}

win::TRect TxbBarItemControlPainter::PaintComboButton(const TxbPaintWindow&, win::HDC, const TxbItemPaintState&, bool,
                                                      int32_t comboButtonWidth, vcl::TColor, win::HBRUSH,
                                                      const win::TRect& rect) const {
    // In this class nothing is painted. The method only returns the comboButtonWidth-wide strip at
    // the right of rect, which DrawComboButton hands back as buttonRect.
    return {rect.Right - comboButtonWidth, rect.Top, rect.Right, rect.Bottom};
}

// Draws two nested one-pixel frames and shrinks rect by one pixel per frame. On return rect is the
// area inside, two pixels smaller on each side. An active edit gets a sunken edge as its outer
// frame; otherwise the item background is framed.
void TxbBarItemControlPainter::PaintEditFrame(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                              bool active, win::TRect& rect) const {
    if (active)
        win::DrawEdge(dc, &rect, win::BDR_SUNKENOUTER, win::BF_RECT);
    else
        FrameItemBackground(w, dc, s.RarelyUsed, w.Brush, rect);
    win::InflateRect(&rect, -1, -1);
    // A disabled edit uses the highlight colour for its inner frame, and that frame is flagged
    // whenever the edit is active, rarely used or disabled.
    win::HBRUSH inner = s.Enabled ? w.Brush : win::GetSysColorBrush(win::COLOR_BTNHIGHLIGHT);
    FrameItemBackground(w, dc, active || s.RarelyUsed || !s.Enabled, inner, rect);
    win::InflateRect(&rect, -1, -1);
}

win::TRect TxbBarItemControlPainter::CalcEditCaptionPart(const TxbPaintWindow& w, const win::TRect& rect,
                                                         const std::string& caption) const {
    // The caption part is the caption's edit width plus 2, clipped so it never passes rect.Right.
    const int32_t captionWidth = CalcEditCaptionWidth(w, ScreenTextExtent(w.Font, RemoveAccelChars(caption)).cx);
    return {rect.Left, rect.Top, std::min(rect.Right, rect.Left + captionWidth + 2), rect.Bottom};
}

void TxbBarItemControlPainter::PaintEdit(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                         bool active, const win::TRect& rect, const std::string& caption) const {
    const win::TRect part = CalcEditCaptionPart(w, rect, caption);
    // Only an active edit inside a menu shows its caption part with the selection brush and
    // selected text colouring.
    const bool menuActive = w.IsMenu && active;
    DrawItemBackground(w, dc, menuActive || s.RarelyUsed, menuActive ? w.SelectionBrush : w.Brush, part);
    // A copy is used so Selected can be overridden without changing the caller's state.
    TxbItemPaintState caption2 = s;
    caption2.Selected = menuActive;
    PaintItemCaption(w, dc, caption2, false, 2, true, part, caption);
    // A gap of up to 4 pixels after the caption gets the plain background, clipped to rect.Right.
    const win::TRect gap{part.Right, rect.Top, std::min(rect.Right, part.Right + 4), rect.Bottom};
    DrawItemBackground(w, dc, w.IsMenu && s.RarelyUsed, w.Brush, gap);
}

namespace {

// An edit item is painted enabled or not, rarely used or not.
TxbItemPaintState EditPaintState(const TxbPaintItem& item) {
    // Only Enabled and RarelyUsed are copied; every other state field keeps its default.
    TxbItemPaintState s;
    s.Enabled = item.State.Enabled;
    s.RarelyUsed = item.State.RarelyUsed;
    return s;
}

} // namespace

void TxbBarItemControlPainter::DrawEdit(const TxbPaintItem& item, win::HDC dc, win::TRect& rect,
                                        bool highlighted) const {
    // The window is copied so IsMenu can follow the item's paint type without changing the item.
    TxbPaintWindow w = item.Window;
    w.IsMenu = item.PaintType == ptMenu;
    PaintEdit(w, dc, EditPaintState(item), highlighted, rect, item.Caption);
    // The caption part, then a gap of 4 pixels; the edit part is what remains.
    rect.Left = std::min(rect.Right, CalcEditCaptionPart(w, rect, item.Caption).Right + 4);
}

void TxbBarItemControlPainter::DrawEditFrame(const TxbPaintItem& item, win::HDC dc, win::TRect& rect,
                                             bool highlighted) const {
    // On return rect has been shrunk by PaintEditFrame to the area inside the frames.
    TxbPaintWindow w = item.Window;
    w.IsMenu = item.PaintType == ptMenu;
    PaintEditFrame(w, dc, EditPaintState(item), highlighted, rect);
}

void TxbBarItemControlPainter::GetEditColors(const TxbPaintWindow& w, bool enabled, win::COLORREF& text,
                                             win::COLORREF& background) const {
    // Enabled edits use the system window colours.
    if (enabled) {
        text = SysColor(win::COLOR_WINDOWTEXT);
        background = SysColor(win::COLOR_WINDOW);
        return;
    }
    // A disabled edit uses gray text on the window brush's own colour. It falls back to the button
    // face colour when there is no brush or its LOGBRUSH cannot be read.
    text = SysColor(win::COLOR_GRAYTEXT);
    win::LOGBRUSH lb{};
    background = w.Brush && win::GetObject(w.Brush, sizeof(lb), &lb) ? lb.lbColor : SysColor(win::COLOR_BTNFACE);
}

void TxbBarItemControlPainter::DrawEditValue(win::HDC dc, win::TRect rect, win::HBRUSH brush,
                                             const std::string& text) const {
    // The whole rect is filled first. The text is then inset 2 pixels on each side plus the menu
    // caption indent, and drawn with a transparent background so it does not repaint the fill.
    // DT_NOPREFIX shows '&' literally.
    win::FillRect(dc, &rect, brush);
    rect.Left += 2;
    rect.Right -= 2;
    AdjustMenuCaptionIndent(rect);
    const int oldMode = win::SetBkMode(dc, win::TRANSPARENT);
    std::string copy = text;
    win::DrawText(dc, copy, &rect, win::DT_NOPREFIX);
    win::SetBkMode(dc, oldMode);
}

void TxbBarItemControlPainter::PaintEditText(const TxbPaintWindow& w, win::HDC dc, bool enabled,
                                             const win::TRect& rect, const std::string& text) const {
    // The clip is narrowed to rect so the text cannot spill outside the edit. The font is selected
    // only when the window has one. The colour, font and clip are restored in reverse order, and
    // the background brush exists only for this call.
    win::COLORREF textColour, background;
    GetEditColors(w, enabled, textColour, background);
    win::HRGN saved;
    bool had;
    SaveDCClipRegion(dc, saved, had);
    win::IntersectClipRect(dc, rect.Left, rect.Top, rect.Right, rect.Bottom);
    win::HGDIOBJ oldFont = w.Font ? win::SelectObject(dc, w.Font) : nullptr;
    const win::COLORREF oldText = win::SetTextColor(dc, textColour);
    win::HBRUSH brush = win::CreateSolidBrush(background);
    DrawEditValue(dc, rect, brush, text);
    win::DeleteObject(brush);
    win::SetTextColor(dc, oldText);
    if (oldFont)
        win::SelectObject(dc, oldFont);
    RestoreDCClipRegion(dc, saved, had);
}

void TxbBarItemControlPainter::DrawComboListItem(win::HDC dc, const win::TRect& rect, const std::string& text,
                                                 bool) const {
    // ETO_OPAQUE fills all of rect with the DC's current background colour while drawing the text
    // 2 pixels in from the left.
    win::ExtTextOut(dc, rect.Left + 2, rect.Top, win::ETO_OPAQUE, &rect, text.c_str(), win::UINT(text.size()),
                    nullptr);
}

void TxbBarItemControlPainter::SelectEditText(win::HWND edit, bool) const {
    // A range of 0 to -1 selects all of the edit's text.
    win::SendMessage(edit, win::EM_SETSEL, 0, -1);
}

// ---- Ellipsis, text, spin and caption parts

void TxbBarItemControlPainter::DrawEllipsisButton(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                                  win::TRect& inner, const win::TRect& rect) const {
    // The outer rect is framed, then framed again one pixel in and one pixel lower. inner receives
    // the shrunk rect, and the glyph frame looks sunken while pressed or selected.
    win::TRect r = rect;
    FrameItemBackground(w, dc, false, w.Brush, r);
    win::InflateRect(&r, -1, -1);
    win::TRect lower = r;
    win::OffsetRect(&lower, 0, 1);
    FrameItemBackground(w, dc, false, w.Brush, lower);
    inner = r;
    win::TRect frame = r;
    DrawGlyphFrame(w, dc, s, s.Pressed || s.Selected, frame);
    // Each dot is a seventh of the inner width, at least 1 pixel. The dots sit 2*dot+1 above the
    // bottom: a width of 14 gives dot 2 and a top of Bottom-5.
    const int32_t dot = std::max(1, RectWidth(inner) / 7);
    DrawEllipsisDots(dc, s, inner, dot, inner.Bottom - 2 * dot - 1);
}

void TxbBarItemControlPainter::DrawEllipsisDots(win::HDC dc, const TxbItemPaintState& s, const win::TRect& inner,
                                                int32_t dot, int32_t top) const {
    // Three dots with one-dot gaps span five dots, centred. For width 14 and dot 2, left is Left+2
    // and the dots cover +2..4, +6..8 and +10..12.
    const int32_t left = inner.Left + (RectWidth(inner) - 5 * dot) / 2;
    // Disabled dots are drawn with the separator line style, one per dot.
    if (!s.Enabled) {
        for (int i = 0; i < 3; ++i)
            DrawSeparatorLine(dc, {left + 2 * i * dot, top, left + (2 * i + 1) * dot, top + dot});
        return;
    }
    // When the button face is white and the button is selected, the dots use the face colour
    // instead of button text.
    const bool whiteFace = IsWhite(SysColor(win::COLOR_BTNFACE));
    win::HBRUSH ink = win::GetSysColorBrush(s.Selected && whiteFace ? win::COLOR_BTNFACE : win::COLOR_BTNTEXT);
    for (int i = 0; i < 3; ++i) {
        const win::TRect d{left + 2 * i * dot, top, left + (2 * i + 1) * dot, top + dot};
        win::FillRect(dc, &d, ink);
    }
}

void TxbBarItemControlPainter::DrawTextButton(win::HDC dc, bool pressed, const std::string& text,
                                              const win::TRect& rect) const {
    win::TRect r = rect;
    // A pressed button uses the system push-button frame. Otherwise a raised frame is drawn by
    // hand: face on the outer top and left, text colour on the outer bottom and right, highlight
    // inside on top and left, shadow inside on bottom and right, one inner top-right pixel reset
    // to face, then the face fill.
    if (pressed) {
        win::DrawFrameControl(dc, &r, win::DFC_BUTTON, win::DFCS_BUTTONPUSH | win::DFCS_PUSHED);
    } else {
        auto fill = [dc](win::TRect line, int index) { win::FillRect(dc, &line, win::GetSysColorBrush(index)); };
        const int32_t l = r.Left, t = r.Top, rr = r.Right, b = r.Bottom;
        fill({l, t, rr, t + 1}, win::COLOR_BTNFACE);
        fill({l, t, l + 1, b}, win::COLOR_BTNFACE);
        fill({l, b - 1, rr, b}, win::COLOR_BTNTEXT);
        fill({rr - 1, t, rr, b}, win::COLOR_BTNTEXT);
        fill({l + 1, t + 1, rr - 1, t + 2}, win::COLOR_BTNHIGHLIGHT);
        fill({l + 1, t + 1, l + 2, b - 1}, win::COLOR_BTNHIGHLIGHT);
        fill({l + 1, b - 2, rr - 1, b - 1}, win::COLOR_BTNSHADOW);
        fill({rr - 2, t + 1, rr - 1, b - 1}, win::COLOR_BTNSHADOW);
        fill({rr - 2, t + 1, rr - 1, t + 2}, win::COLOR_BTNFACE);
        fill({l + 2, t + 2, rr - 2, b - 2}, win::COLOR_BTNFACE);
    }
    // The text is offset by one pixel when pressed, matching the sunken frame.
    DrawPlainText(dc, rect, false, text, pressed ? 1 : 0);
}

void TxbBarItemControlPainter::DrawSpinArrow(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                             bool up, const win::TRect& rect, int32_t splitY, int32_t size,
                                             int32_t offset) const {
    // The up arrow takes the part above splitY and the down arrow the part from splitY down. Both
    // are painted non-flat.
    const win::TRect part = up ? win::TRect{rect.Left, rect.Top, rect.Right, splitY}
                               : win::TRect{rect.Left, splitY, rect.Right, rect.Bottom};
    PaintSpinHalf(w, dc, s, up, part, size, offset, false);
}

void TxbBarItemControlPainter::PaintSpinHalf(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                             bool up, const win::TRect& part, int32_t size, int32_t offset,
                                             bool flat) const {
    win::TRect frame = part;
    DrawGlyphFrame(w, dc, s, s.Pressed || s.Selected, frame);
    // The triangle is size/2+1 tall and centred vertically: size 7 in a part 10 high gives Top+3.
    // x starts offset pixels in, and pressing moves both x and y by one.
    const int32_t height = size / 2 + 1;
    int32_t x = part.Left + offset;
    int32_t y = part.Top + (RectHeight(part) - height) / 2;
    if (s.Pressed) {
        ++x;
        ++y;
    }
    auto draw = [&](int32_t dx, win::COLORREF colour) {
        // The down triangle's apex is at the bottom and the up triangle's at the top. Both span
        // size-1 across and size/2 down from (x+dx, y+dx).
        const win::POINT downPts[3] = {{x + dx, y + dx}, {x + dx + size - 1, y + dx}, {x + dx + size / 2, y + dx + size / 2}};
        const win::POINT upPts[3] = {{x + dx, y + dx + size / 2}, {x + dx + size - 1, y + dx + size / 2},
                                     {x + dx + size / 2, y + dx}};
        FillTriangle(dc, up ? upPts : downPts, colour);
    };
    if (s.Enabled) {
        // Only a flat, selected arrow on a white button face switches from the text colour to the
        // face colour.
        const bool onSelection = flat && s.Selected && IsWhite(SysColor(win::COLOR_BTNFACE));
        draw(0, SysColor(onSelection ? win::COLOR_BTNFACE : win::COLOR_BTNTEXT));
        return;
    }
    // A disabled non-flat arrow gets a highlight copy one pixel off before the shadow; a flat one
    // gets only the shadow.
    if (!flat)
        draw(1, SysColor(win::COLOR_BTNHIGHLIGHT));
    draw(0, SysColor(win::COLOR_BTNSHADOW));
}

void TxbBarItemControlPainter::DrawCaptionItem(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                               const win::TRect& rect, const std::string& caption,
                                               bool arrowDown) const {
    // The bottom pixel row gets the window brush separately, and the body is everything above it.
    DrawItemBackground(w, dc, true, w.Brush, {rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom});
    const win::TRect body{rect.Left, rect.Top, rect.Right, rect.Bottom - 1};
    PaintCaptionItemBody(w, dc, s, body);
    win::TRect text = body;
    // The caption starts 5 pixels into the body.
    text.Left += 5;
    PaintItemCaption(w, dc, s, false, 0, true, text, caption);
    if (!s.Enabled)
        return;
    // The arrow is a quarter of the body height, at least 3, and sits 4 pixels from the right. A
    // down arrow is 2*size-1 wide: a body 20 high gives size 5 and an arrow across
    // Right-13..Right-4.
    const int32_t size = std::max(3, RectHeight(body) / 4);
    const int32_t across = arrowDown ? 2 * size - 1 : size;
    DrawArrowGlyph(dc, {body.Right - across - 4, body.Top, body.Right - 4, body.Bottom}, size, arrowDown, s.Enabled,
                   s.Selected);
}

void TxbBarItemControlPainter::PaintCaptionItemBody(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                                    const win::TRect& body) const {
    // The selection brush is used only when the item is selected and the window has one; otherwise
    // the static brush is used.
    win::FillRect(dc, &body, s.Selected && w.SelectionBrush ? w.SelectionBrush : GetStaticBrush());
}

// ---- The floating caption and the status bar

void TxbBarItemControlPainter::PaintFloatingCaption(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                                                    const win::TRect& rect) const {
    // A one-pixel line is filled just below rect, outside it, with the given brush or else the
    // window brush.
    const win::TRect line{rect.Left, rect.Bottom, rect.Right, rect.Bottom + 1};
    win::FillRect(dc, &line, brush ? brush : bar.Window.Brush);
    if (HasThemedCaption())
        FillCaption(TxbPaintWindow{}, dc, brush, rect);
    win::TRect r = rect;
    // The close button is a square as wide as the small caption height at the right end, and the
    // text area shrinks to its left. It is drawn pressed when CloseButtonState is 2.
    if (bar.ShowsCloseButton) {
        const win::TRect close{r.Right - GetSmallCaptionHeight(), r.Top, r.Right, r.Bottom};
        r.Right = close.Left;
        PaintCaptionCloseButton(bar, dc, close, bar.CloseButtonState == 2);
    }
    // The mark is laid out on a copy treated as floating (docking style 0), with the caption rect
    // as given.
    TxbPaintBar floating = bar;
    floating.DockingStyle = 0;
    floating.CaptionRect = rect;
    const win::TRect mark = bar.ShowsMark ? CalcBarMarkRect(floating) : win::TRect{};
    win::TRect text{r.Left + 2, r.Top, r.Right, r.Bottom};
    if (bar.ShowsMark)
        PlaceCaptionText(floating, mark, text);
    // The text may not run past the right edge that PlaceCaptionText left.
    r.Right = std::min(r.Right, text.Right);
    win::LOGFONT lf = GetFloatingCaptionFont(bar.UseSystemFont, bar.Window.Font);
    win::HFONT font = win::CreateFontIndirect(&lf);
    win::HGDIOBJ oldFont = win::SelectObject(dc, font);
    const win::COLORREF oldText =
        win::SetTextColor(dc, win::COLORREF(vcl::ColorToRGB(GetCaptionTextColor())));
    const win::COLORREF oldBk =
        win::SetBkColor(dc, win::COLORREF(vcl::ColorToRGB(GetCaptionColor(bar.Active))));
    // A themed caption draws its text transparently and without ETO_OPAQUE so the themed fill
    // shows. Otherwise r is filled with the caption colour behind the text.
    const int oldMode = win::SetBkMode(dc, HasThemedCaption() ? win::TRANSPARENT : win::OPAQUE);
    win::SIZE extent{0, 0};
    win::GetTextExtentPoint32(dc, bar.Caption.c_str(), int(bar.Caption.size()), &extent);
    const win::UINT options = win::ETO_CLIPPED | (HasThemedCaption() ? 0 : win::ETO_OPAQUE);
    // The text is centred vertically: a caption 18 high with a text height of 13 puts it at Top+2.
    win::ExtTextOut(dc, text.Left, r.Top + (RectHeight(r) - extent.cy) / 2, options, &r, bar.Caption.c_str(),
                    win::UINT(bar.Caption.size()), nullptr);
    win::SetBkMode(dc, oldMode);
    win::SetBkColor(dc, oldBk);
    win::SetTextColor(dc, oldText);
    // The font is deselected before it is deleted. The mark is painted last, so it lies over any
    // clipped text.
    win::SelectObject(dc, oldFont);
    win::DeleteObject(font);
    if (bar.ShowsMark)
        PaintCaptionMark(bar, dc, mark);
}

void TxbBarItemControlPainter::PaintCaptionMark(const TxbPaintBar& bar, win::HDC dc, const win::TRect& mark) const {
    // The caption button is drawn first, then the arrow in the colour for the mark's state.
    PaintCaptionButton(bar.Window, dc, bar.MarkState, mark, bar.Active);
    DrawDropDownArrow(dc, mark, win::COLORREF(vcl::ColorToRGB(GetCaptionButtonColor(bar.MarkState))));
}

void TxbBarItemControlPainter::DrawSizeGripGlyph(const TxbPaintWindow& w, win::HDC dc, win::HBRUSH brush,
                                                 const win::TRect& rect) const {
    // The background is painted under the grip because DrawTransparentSizeGrip does not fill its
    // rect.
    DrawItemBackground(w, dc, false, brush, rect);
    DrawTransparentSizeGrip(dc, rect);
}

void TxbBarItemControlPainter::PaintSizeGrip(const TxbPaintWindow& w, win::HDC dc, win::HBRUSH brush,
                                             const win::TRect& rect) const {
    // The grip takes the bottom gripHeight pixels, clamped to rect.Top for short rects. For a rect
    // from 10 to 40 with a grip of 16, the grip starts at 24 and 10..24 gets plain background.
    const int32_t gripHeight = GetSizeGripSize(w.Manager).cy;
    const int32_t top = std::max(rect.Top, rect.Bottom - gripHeight);
    if (top > rect.Top)
        DrawItemBackground(w, dc, false, brush, {rect.Left, rect.Top, rect.Right, top});
    DrawSizeGripGlyph(w, dc, brush, {rect.Left, top, rect.Right, rect.Bottom});
}

// ---- Menus

void TxbBarItemControlPainter::PaintMenuContent(const TxbPaintMenu& menu, win::HDC dc,
                                                const TxbMenuContent& content) const {
    const TxbPaintWindow& w = menu.Window;
    const bool scrolls = content.HiddenAbove || content.HiddenBelow;
    win::HRGN saved;
    bool had;
    SaveDCClipRegion(dc, saved, had);
    // Restores the clip region saved at entry and saves it again. Each later step then starts from
    // the entry clip, and the final restore still pairs with a save.
    auto resetClip = [&] {
        RestoreDCClipRegion(dc, saved, had);
        SaveDCClipRegion(dc, saved, had);
    };
    // When rows are hidden above, the first row's rect holds the up scroll arrow.
    if (content.HiddenAbove) {
        DrawMenuScrollArrow(menu, dc, true, content.FirstRect);
        DrawItemBackground(w, dc, false, nullptr, content.FirstRect);
        resetClip();
    }
    const win::TRect last = content.LastRect;
    // When rows are hidden below, the last row's rect holds the down scroll arrow. If that row
    // starts a run, a line one pixel wider on each side crosses its top: shadow when rarely used,
    // highlight otherwise. Only the area below that line gets the plain background.
    if (content.HiddenBelow) {
        DrawMenuScrollArrow(menu, dc, false, last);
        win::TRect below = last;
        if (content.LastStartsRun) {
            win::HBRUSH line = win::GetSysColorBrush(content.LastRarelyUsed ? win::COLOR_BTNSHADOW : win::COLOR_BTNHIGHLIGHT);
            DrawItemBackground(w, dc, true, line, {last.Left - 1, last.Top, last.Right + 1, last.Top + 1});
            below.Top += 1;
        }
        DrawItemBackground(w, dc, false, nullptr, below);
    }
    // The space between the last row and the frame, or the expand row, is filled. It runs from 2
    // pixels after the side bar to 2 pixels before the right edge.
    const int32_t left = menu.SideBarWidth + 2, right = menu.ClientWidth - 2;
    int32_t bottom = menu.ClientHeight - GetMenuFrameWidth();
    if (menu.ShowsExpandButton)
        bottom -= w.MenuRowHeight;
    if (last.Bottom < bottom)
        DrawItemBackground(w, dc, false, nullptr, {left, last.Bottom, right, bottom});
    if (scrolls)
        resetClip();
    // The expand row is inset by the scroll-arrow height on both sides and at the bottom. With
    // ClientHeight 300, an inset of 8 and ExpandRowHeight 14 it spans 278..292, and any gap above
    // it is filled first.
    if (menu.ShowsExpandButton) {
        const int32_t m = GetMenuScrollArrowHeight();
        const win::TRect expand{menu.SideBarWidth + m, menu.ClientHeight - m - menu.ExpandRowHeight,
                                menu.ClientWidth - m, menu.ClientHeight - m};
        if (bottom < expand.Top)
            DrawItemBackground(w, dc, false, nullptr, {left, bottom, right, expand.Top});
        PaintMenuExpandRow(menu, dc, expand);
        DrawMenuExpandArrow(menu, dc, menu.ExpandHot, expand);
    }
    RestoreDCClipRegion(dc, saved, had);
}

// A row that is not hot gets plain background. A hot row gets a raised edge and, inside it, the
// light brush, with the light palette selected and realized around that fill when one exists.
void TxbBarItemControlPainter::PaintMenuExpandRow(const TxbPaintMenu& menu, win::HDC dc, const win::TRect& expand) const {
    const TxbPaintWindow& w = menu.Window;
    win::TRect row = expand;
    if (!menu.ExpandHot) {
        DrawItemBackground(w, dc, false, nullptr, row);
        return;
    }
    win::DrawEdge(dc, &row, win::BDR_RAISEDINNER, win::BF_RECT);
    win::InflateRect(&row, -1, -1);
    win::HPALETTE oldPalette = nullptr;
    if (menu.LightPalette) {
        oldPalette = win::SelectPalette(dc, menu.LightPalette, false);
        win::RealizePalette(dc);
    }
    DrawItemBackground(w, dc, menu.LightBrush != nullptr, menu.LightBrush, row);
    if (oldPalette)
        win::SelectPalette(dc, oldPalette, false);
}

void TxbBarItemControlPainter::PaintMenuBorder(const TxbPaintMenu& menu, win::HDC dc, win::TRect rect,
                                               const win::TRect& detachRect) const {
    // The left column, which stops one pixel above the bottom, and the top row are filled with the
    // button face. The right and bottom get a raised outer edge.
    win::HBRUSH face = win::GetSysColorBrush(win::COLOR_BTNFACE);
    const win::TRect column{rect.Left, rect.Top, rect.Left + 1, rect.Bottom - 1};
    const win::TRect top{rect.Left, rect.Top, rect.Right, rect.Top + 1};
    win::FillRect(dc, &column, face);
    win::FillRect(dc, &top, face);
    win::TRect edge = rect;
    win::DrawEdge(dc, &edge, win::BDR_RAISEDOUTER, win::BF_RIGHT | win::BF_BOTTOM);
    if (!menu.Detachable)
        return;
    // A detachable menu gets a raised inner edge one pixel inside on the left, top and right. Then
    // a band GetDetachBarHeight-1 tall, another pixel in, is framed with the face colour.
    win::InflateRect(&rect, -1, -1);
    edge = rect;
    win::DrawEdge(dc, &edge, win::BDR_RAISEDINNER, win::BF_LEFT | win::BF_TOP | win::BF_RIGHT);
    win::InflateRect(&rect, -1, -1);
    rect.Bottom = rect.Top + GetDetachBarHeight(menu) - 1;
    win::FrameRect(dc, &rect, face);
    win::TRect bar = detachRect;
    // An empty detachRect makes the detach bar the framed band shrunk by one pixel.
    if (bar.IsEmpty()) {
        bar = rect;
        win::InflateRect(&bar, -1, -1);
    }
    DrawDetachBar(menu, dc, bar);
}

// ---- Borders, menus' client rects and backgrounds, drop-down windows

void TxbBarItemControlPainter::DrawBorderEdge(win::HDC dc, int32_t style, int32_t width, win::TRect& rect) const {
    // Styles 1 to 3 draw one edge and shrink rect by width. Style 4 draws a raised edge and a
    // sunken edge inside it, shrinking by 2 whatever width is. Any other style draws nothing and
    // leaves rect unchanged.
    win::UINT edge = 0;
    switch (style) {
    case 1: edge = win::BDR_SUNKENOUTER; break;
    case 2: edge = win::BDR_RAISEDINNER; break;
    case 3: edge = win::EDGE_ETCHED; break;
    case 4: {
        win::TRect r = rect;
        win::DrawEdge(dc, &r, win::BDR_RAISEDINNER, win::BF_RECT);
        win::InflateRect(&rect, -1, -1);
        r = rect;
        win::DrawEdge(dc, &r, win::BDR_SUNKENOUTER, win::BF_RECT);
        win::InflateRect(&rect, -1, -1);
        return;
    }
    default: return;
    }
    win::TRect r = rect;
    win::DrawEdge(dc, &r, edge, win::BF_RECT);
    win::InflateRect(&rect, -width, -width);
}

TxbBarItemControlPainter::TxbMenuClientRect TxbBarItemControlPainter::CalcMenuClientRect(const TxbPaintMenu& menu,
                                                                                          bool forLayout) const {
    return CalcMenuClientRectWithin(menu, forLayout, 2);
}

TxbBarItemControlPainter::TxbMenuClientRect
TxbBarItemControlPainter::CalcMenuClientRectWithin(const TxbPaintMenu& menu, bool forLayout, int32_t margin) {
    TxbMenuClientRect result;
    // Detachable menus get no top or bottom margin. With SideBarWidth 20, ClientWidth 200,
    // ClientHeight 300 and margin 2, a fixed menu gets {22, 2, 198, 298}.
    const int32_t vertical = menu.Detachable ? 0 : margin;
    result.Rect = {menu.SideBarWidth + margin, vertical, menu.ClientWidth - margin, menu.ClientHeight - vertical};
    // Limit is set only for layout: the client height less the margin, and less one menu row when
    // there is an expand button. Otherwise it keeps its default.
    if (forLayout) {
        result.Limit = menu.ClientHeight - margin;
        if (menu.ShowsExpandButton)
            result.Limit -= menu.Window.MenuRowHeight;
    }
    return result;
}

void TxbBarItemControlPainter::DrawMenuBackground(const TxbPaintMenu&, win::HDC dc, vcl::TColor color,
                                                  win::HBRUSH brush, const win::TRect& rect,
                                                  vcl::TBitmap* bitmap) const {
    // The same rect is passed as both the area and the tiling origin, so a bitmap tiles from the
    // rect's corner.
    FillRectOrTileBitmap(dc, rect, rect, bitmap, color, brush);
}

int32_t TxbBarItemControlPainter::GetGripStripHeight() const { return lookandfeel::GetDropDownGripBarHeight(); }

int32_t TxbBarItemControlPainter::CalcDropDownNCRect(win::TRect& rect, bool sizeGrip, const win::TRect& controlRect,
                                                     const win::TRect& dropDownRect) const {
    // The one-pixel border is always removed. Without a size grip, no strip is reserved and 0 is
    // returned.
    win::InflateRect(&rect, -1, -1);
    if (!sizeGrip)
        return 0;
    // Bit 2 is set when the control's bottom is above the drop-down's bottom, and bit 1 when the
    // control's left is left of its right. For a control {100,50,200,70} and a drop-down
    // {100,70,300,200}, corner is 3. Corners 2 and 3 put the grip strip at the bottom; 0 and 1 put
    // it at the top.
    const int32_t corner = (controlRect.Bottom < dropDownRect.Bottom ? 2 : 0) + (controlRect.Left < dropDownRect.Right ? 1 : 0);
    const int32_t strip = GetGripStripHeight();
    if (corner >= 2)
        rect.Bottom -= strip;
    else
        rect.Top += strip;
    return corner;
}

void TxbBarItemControlPainter::DrawDropDownNC(win::HWND window, bool hasGripBar, int32_t corner, win::TRect& closeRect,
                                              win::TRect& gripRect, bool closeHot, bool closePressed) const {
    PaintDropDownNonClient(window, hasGripBar, IsFlatLike(), corner, closeRect, gripRect, closeHot, closePressed);
}

void TxbBarItemControlPainter::DrawMarkArrow(const TxbPaintBar& bar, win::HDC dc,
                                             const win::TRect& rect) const {
    DrawDropDownArrow(dc, rect, win::COLORREF(vcl::ColorToRGB(GetCaptionButtonColor(bar.MarkState))));
}

// ---- The item controls' and windows' requests

void TxbBarItemControlPainter::DrawDropDownButtonPart(const TxbPaintItem& item, win::HDC dc,
                                                      const win::TRect& rect) const {
    TxbPaintWindow w = item.Window;
    // The part is painted as in a menu when the item is flagged as in a menu or the window already
    // is one. The open-menu joint is cleared.
    w.IsMenu = item.States.Contains(idsInMenu) || w.IsMenu;
    TxbItemPaintState s = item.State;
    s.OpenMenuJoint = {};
    PaintDropDownButtonPart(w, dc, s, rect);
}

// In this class the split-button arrow part paints nothing.
void TxbBarItemControlPainter::PaintDropDownButtonPart(const TxbPaintWindow&, win::HDC, const TxbItemPaintState&,
                                                       const win::TRect&) const {}

int32_t TxbBarItemControlPainter::GetSubItemArrowSize(const TxbPaintItem& item) const {
    return GetSubItemArrowSizeFor(item.Window.Font);
}

int32_t TxbBarItemControlPainter::CalcSubItemHeight(const TxbPaintItem& item) const {
    return CalcSubItemHeightFor(item.Window, item.ShowsGlyph, item.ShowsCaption);
}

int32_t TxbBarItemControlPainter::CalcSubItemWidth(const TxbPaintItem& item) const {
    // The arrow size is replaced by the entry's own, and a main menu means a toolbar that is also
    // the main menu.
    TxbPaintWindow w = item.Window;
    w.ArrowSize = GetSubItemArrowSize(item);
    return CalcSubItemWidthFor(w, item.Caption, item.ShowsGlyph, item.ShowsCaption, w.Toolbar && w.MainMenu);
}

void TxbBarItemControlPainter::DrawSubItem(const TxbPaintItem& item, win::HDC dc, bool open, bool highlighted,
                                           const win::TRect& rect) const {
    TxbPaintWindow w = item.Window;
    w.IsMenu = item.PaintType == ptMenu;
    // The family's arrow size for this entry (a flat main menu's is fixed), where the window's comes from its font.
    w.ArrowSize = GetSubItemArrowSize(item);
    // Open tracks whether the submenu is showing. The open-menu joint is copied only while it is
    // open, and an item without a glyph is caption-only.
    TxbItemPaintState s;
    s.Enabled = item.State.Enabled;
    s.Selected = highlighted;
    s.Down = open;
    s.OpensMenu = true;
    s.HasGlyph = item.ShowsGlyph;
    s.CaptionOnly = !s.HasGlyph;
    s.RarelyUsed = item.State.RarelyUsed;
    if (open)
        s.OpenMenuJoint = item.State.OpenMenuJoint;
    s.SubItem = true;
    s.MainMenuBarItem = IsMainMenuBarItem(item);
    // A hidden caption is passed as empty, so no text is drawn. Large glyphs are used only outside
    // menus when the window uses large icons.
    const std::string caption = item.ShowsCaption ? item.Caption : std::string();
    PaintSubItem(w, dc, s, rect, caption, item.GlyphFor(!w.IsMenu && w.LargeIcons),
                 item.Window.Toolbar && item.Window.MainMenu, IsMainMenuBarItem(item));
}

void TxbBarItemControlPainter::DrawComboButton(const TxbPaintItem& item, win::HDC dc, const win::TRect& rect,
                                               win::TRect& buttonRect) const {
    // GetComboColors supplies the text colour and brush. The button is drawn pressed when the item
    // has the idsDown state.
    int32_t textColor = 0;
    win::HBRUSH brush = nullptr;
    GetComboColors(item.Window, item.States, textColor, brush);
    TxbItemPaintState s = item.State;
    s.OpenMenuJoint = {};
    buttonRect = PaintComboButton(item.Window, dc, s, item.States.Contains(idsDown),
                                  item.Window.ComboButtonWidth, vcl::TColor(textColor), brush, rect);
}

void TxbBarItemControlPainter::DrawFloatingCaption(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                                                   const win::TRect& rect) const {
    PaintFloatingCaption(bar, dc, brush, rect);
}

void TxbBarItemControlPainter::DrawSizeGrip(const TxbPaintWindow& w, win::HDC dc, win::HBRUSH brush,
                                            const win::TRect& rect) const {
    PaintSizeGrip(w, dc, brush, rect);
}

void TxbBarItemControlPainter::DrawStatusBarBorder(const TxbPaintWindow& w, win::HDC dc, win::HBRUSH brush,
                                                   const win::TRect& rect) const {
    DrawItemBackground(w, dc, false, brush, rect);
}

void TxbBarItemControlPainter::DrawMenuBorder(const TxbPaintMenu& m, win::HDC dc,
                                              const win::TRect& rect) const {
    // The tear-off strip: the window rectangle shrunk by the family's margins, half a text line high.
    win::TRect detach{};
    // The rect stays empty when the menu cannot detach; PaintMenuBorder returns before using it in
    // that case.
    if (m.Detachable) {
        const win::TPoint shrink = GetDetachBarShrink();
        detach = {rect.Left + shrink.X, rect.Top + shrink.Y, rect.Right - shrink.X,
                  rect.Top + shrink.Y + GetMenuHalfTextHeight(m)};
    }
    PaintMenuBorder(m, dc, rect, detach);
}

} // namespace bars
