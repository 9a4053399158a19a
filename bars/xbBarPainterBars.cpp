// The base painter around the items: toolbar separators, caption buttons, the end mark, dock backgrounds and
// the menu window's metrics, separators, arrows, frame and detach bar.
#include "bars/xbBarDraw.h"
#include "bars/xbBarPainter.h"
#include "platform/win/gdi/Edges.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Metrics.h"

#include <cstring>

namespace bars {

namespace {


// Fills with a colour rather than a brush: the brush exists only for this one FillRect and is
// deleted right after, so callers hold no GDI object.
void FillSolid(win::HDC dc, const win::TRect& rect, win::COLORREF colour) {
    win::HBRUSH brush = win::CreateSolidBrush(colour);
    win::FillRect(dc, &rect, brush);
    win::DeleteObject(brush);
}


} // namespace

// The separator line is an etched edge inset by the separator line offset. For a vertical
// separator in {0,0,8,22} with offset 2 the edge rect is {2,2,8,20}, and BF_LEFT draws only its
// left side, so the line runs at x 2 from y 2 to 20; the right end needs no inset because that
// side is never drawn.
void TxbBarItemControlPainter::PaintToolbarSeparator(const TxbPaintWindow& w, win::HDC dc, bool across,
                                                    win::HBRUSH brush, const win::TRect& rect) const {
    int offset = GetSeparatorLineOffset();
    win::TRect line = rect;
    // The window background under the whole area (the window leaves it out of its own fill), then the line
    // in its middle.
    DrawItemBackground(w, dc, false, brush, rect);
    if (across) {
        // A horizontal line, short of the left and right ends.
        line = {rect.Left + offset, rect.Top + offset, rect.Right - offset, rect.Bottom};
        // Only the top side of the inset rect is drawn, so its bottom is left at the rect's
        // bottom.
        win::DrawEdge(dc, &line, win::EDGE_ETCHED, win::BF_TOP);
    } else {
        line = {rect.Left + offset, rect.Top + offset, rect.Right, rect.Bottom - offset};
        win::DrawEdge(dc, &line, win::EDGE_ETCHED, win::BF_LEFT);
    }
}

// State 0 is the plain caption: a fill in the caption colour, no frame. Any other state gets a
// 1-pixel highlight frame and, one pixel in, the selection brush for state 1 or the face brush for
// the rest, each falling back to the matching system brush when the window has none. A 16 by 16
// button gets a 14 by 14 fill.
void TxbBarItemControlPainter::PaintCaptionButton(const TxbPaintWindow& w, win::HDC dc, int32_t state,
                                                 const win::TRect& rect, bool active) const {
    if (state == 0) {
        FillSolid(dc, rect, win::COLORREF(vcl::ColorToRGB(GetCaptionColor(active))));
        return;
    }
    win::FrameRect(dc, &rect, win::GetSysColorBrush(win::COLOR_HIGHLIGHT));
    win::TRect inner = rect;
    win::InflateRect(&inner, -1, -1);
    win::HBRUSH brush = state == 1 ? w.SelectionBrush : w.FaceBrush;
    win::FillRect(dc, &inner, brush ? brush : win::GetSysColorBrush(state == 1 ? win::COLOR_HIGHLIGHT : win::COLOR_BTNFACE));
}

// Centres a 7-pixel-wide, 4-row box in rect and fills a downward triangle in it. For rect
// {0,0,15,16}: x = (15-7)/2 = 4, y = (16-4)/2 = 6, giving corners (4,6), (10,6) and the tip (7,9).
void TxbBarItemControlPainter::DrawDropDownArrow(win::HDC dc, const win::TRect& rect, win::COLORREF color) const {
    int x = (rect.Left + rect.Right - 7) / 2, y = (rect.Top + rect.Bottom - 4) / 2;
    win::POINT pts[3] = {{x, y}, {x + 6, y}, {x + 3, y + 3}};
    FillTriangle(dc, pts, color);
}

// The base painter ignores the bar and uses button text; the flat painter picks by mark state.
int32_t TxbBarItemControlPainter::GetMarkArrowColorIndex(const TxbPaintBar&) const { return win::COLOR_BTNTEXT; }

// Draws nothing unless the bar is truncated; otherwise two chevrons 4 pixels apart.
void TxbBarItemControlPainter::PaintMarkChevrons(const TxbPaintBar& bar, win::HDC dc, const win::TRect& rect) const {
    if (!bar.Truncated)
        return;
    // Along the bar: from the mark's top on vertical bars, from its right end on horizontal ones.
    if (bar.IsVertical()) {
        DrawMarkChevron(bar, dc, rect.Top + 2, rect);
        DrawMarkChevron(bar, dc, rect.Top + 6, rect);
    } else {
        DrawMarkChevron(bar, dc, rect.Right - 9, rect);
        DrawMarkChevron(bar, dc, rect.Right - 5, rect);
    }
}

// Background first, so the chevrons land on top of it.
void TxbBarItemControlPainter::PaintMark(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                                        const win::TRect& rect) const {
    PaintMarkBackground(bar, dc, brush, rect);
    PaintMarkChevrons(bar, dc, rect);
}

// Starts from the system's small caption font; if SystemParametersInfo fails, a zeroed LOGFONT
// goes to the adjustment instead.
win::LOGFONT TxbBarItemControlPainter::GetFloatingCaptionFont(bool useSystemFont, win::HFONT barFont) {
    win::NONCLIENTMETRICS metrics;
    win::LOGFONT font{};
    if (win::SystemParametersInfo(win::SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        font = metrics.lfSmCaptionFont;
    return AdjustFloatingCaptionFont(font, useSystemFont, barFont);
}

// With the system font requested the font is returned as is. Otherwise the face name comes from
// the bar's font when that handle is set and GetObject succeeds, and any height of -10 or above, 0
// and positive ones included, becomes -11: -8 turns to -11, -12 stays.
win::LOGFONT TxbBarItemControlPainter::AdjustFloatingCaptionFont(win::LOGFONT font, bool useSystemFont,
                                                                 win::HFONT barFont) {
    if (!useSystemFont) {
        win::LOGFONT bar{};
        if (barFont && win::GetObject(barFont, sizeof(bar), &bar))
            std::memcpy(font.lfFaceName, bar.lfFaceName, sizeof(font.lfFaceName));
        if (font.lfHeight >= -10)
            font.lfHeight = -11;
    }
    return font;
}

// Arrow width is three quarters of the row height in steps of 4, plus 1: row 22 gives 22/4 = 5 and
// 5*3+1 = 16. The expand row is one pixel taller than the text unless the arrow size for that
// height is odd, when it becomes 2a+4: a = 5 gives 14.
TxbMenuMetrics TxbBarItemControlPainter::CalcMenuMetrics(int32_t rowHeight, int32_t textHeight) const {
    TxbMenuMetrics m;
    m.ArrowWidth = (rowHeight / 4) * 3 + 1;
    m.ExpandRowHeight = textHeight + 1;
    int32_t a = GetMenuArrowSize(m.ExpandRowHeight);
    if (a % 2 != 0)
        m.ExpandRowHeight = 2 * a + 4;
    m.GlyphStretchReference = 19;
    return m;
}

// Half the text height, made odd: 16 gives 8, raised to 9; 14 gives 7, kept.
int32_t TxbBarItemControlPainter::GetMenuHalfTextHeight(const TxbPaintMenu& menu) {
    const int32_t half = menu.QqTextHeight / 2;
    return half % 2 == 0 ? half + 1 : half;
}

int32_t TxbBarItemControlPainter::GetDetachBarHeight(const TxbPaintMenu& menu) const {
    return GetMenuHalfTextHeight(menu) + 3;
}

// An empty menu is 100 wide whatever its side bar; otherwise content plus side bar plus 6. A
// content height under 3, or a shown expand button, adds a row; then 4 for the frame and, if
// detachable, the detach bar. Content {120,0}, side bar 20, row 22, neither option: 146 by 26.
win::TSize TxbBarItemControlPainter::CalcMenuSize(const TxbPaintMenu& menu, win::TSize content,
                                                  int32_t rowHeight) const {
    win::TSize size;
    size.cx = content.cx == 0 ? 100 : content.cx + menu.SideBarWidth + 6;
    int32_t height = content.cy;
    if (height < 3 || menu.ShowsExpandButton)
        height += rowHeight;
    size.cy = height + 4 + (menu.Detachable ? GetDetachBarHeight(menu) : 0);
    return size;
}

// The area is the separator height just above the item. At a rarely-used run start it reaches one
// pixel higher, takes the secondary brush (window brush without one) and its background strips
// start indent pixels further left. Four strips (4 rows top and bottom, sideIndent columns each
// side) surround the middle whose top gets the etched line; separatorRect gets the area without
// that indent.
void TxbBarItemControlPainter::DrawMenuSeparator(const TxbPaintMenu& menu, win::HDC dc, bool rarelyUsedRunStart,
                                                 int32_t indent, int32_t, const win::TRect& itemRect,
                                                 win::TRect& separatorRect) const {
    const TxbPaintWindow& w = menu.Window;
    win::TRect area{itemRect.Left, itemRect.Top - GetMenuSeparatorHeight(), itemRect.Right, itemRect.Top};
    win::HBRUSH brush = w.Brush;
    if (rarelyUsedRunStart) {
        area.Top -= 1;
        brush = w.SecondaryBrush ? w.SecondaryBrush : w.Brush;
    }
    separatorRect = area;
    int32_t sideIndent = GetMenuSeparatorIndent();
    int32_t left = area.Left - (rarelyUsedRunStart ? indent : 0);
    DrawItemBackground(w, dc, rarelyUsedRunStart, brush, {left, area.Top, area.Right, area.Top + 4});
    DrawItemBackground(w, dc, rarelyUsedRunStart, brush, {left, area.Bottom - 4, area.Right, area.Bottom});
    DrawItemBackground(w, dc, rarelyUsedRunStart, brush, {left, area.Top + 4, area.Left + sideIndent, area.Bottom - 4});
    DrawItemBackground(w, dc, rarelyUsedRunStart, brush,
                       {area.Right - sideIndent, area.Top + 4, area.Right, area.Bottom - 4});
    win::TRect line{area.Left + sideIndent, area.Top + 4, area.Right - sideIndent, area.Bottom - 4};
    win::DrawEdge(dc, &line, win::EDGE_ETCHED, win::BF_TOP);
}

// Half-width b and height c follow the row height: row 18 gives c = 5, b = 4. An up arrow's base
// is at (18-5)/2 + 5 - 1 = 10 with its tip 4 higher; a down arrow's base is 6 + 5 above the expand
// row's bottom when that row shows, else above the client bottom.
void TxbBarItemControlPainter::DrawMenuScrollArrow(const TxbPaintMenu& menu, win::HDC dc, bool up,
                                                   const win::TRect& rect) const {
    int r = menu.Window.MenuRowHeight;
    int c = r / 3 - 1, b = r / 3 - 2;
    int x = (menu.ClientWidth - menu.SideBarWidth) / 2;
    int y;
    if (up)
        y = (r - c) / 2 + c - 1;
    else
        y = (menu.ShowsExpandButton ? rect.Bottom : menu.ClientHeight) - (r - c) / 2 - c;
    win::POINT pts[3] = {{x - b, y}, {x + b, y}, {x, up ? y - b : y + b}};
    FillTriangle(dc, pts, win::GetSysColor(win::COLOR_BTNTEXT));
    // Keep the arrow out of the background painted next.
    win::POINT grown[3] = {{x - b - 1, up ? y + 1 : y - 1}, {x + b + 2, up ? y + 1 : y - 1},
                           {x, up ? y - b - 1 : y + b + 2}};
    win::HRGN triangle = win::CreatePolygonRgn(grown, 3, win::ALTERNATE);
    // RGN_DIFF takes the grown triangle out of the DC's clip region, and the region is not
    // restored here, so the clip stays reduced after return.
    win::ExtSelectClipRgn(dc, triangle, win::RGN_DIFF);
    // The region can be deleted at once, since ExtSelectClipRgn keeps its own copy.
    win::DeleteObject(triangle);
}

// Draws nothing for a size of 0 or less. The pen is button text, except on a hot row with a pure
// white face, where it takes the face colour. Each of the n strokes is a V from (x,y) via (x+n/2,
// y+n/2) to (x+n+1, y-1); strokes from n/2 on sit n/2 rows lower, giving two stacked chevrons: n =
// 6 puts them at y0..y0+2 and y0+6..y0+8.
void TxbBarItemControlPainter::DrawMenuExpandArrow(const TxbPaintMenu& menu, win::HDC dc, bool hot,
                                                   const win::TRect& rect) const {
    int n = GetMenuArrowSize(menu.ExpandRowHeight);
    if (n <= 0)
        return;
    bool whiteFace = win::GetSysColor(win::COLOR_BTNFACE) == 0xFFFFFF;
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1,
                                   win::GetSysColor(hot && whiteFace ? win::COLOR_BTNFACE : win::COLOR_BTNTEXT));
    win::HGDIOBJ old = win::SelectObject(dc, pen);
    int x = (rect.Left + rect.Right - n - 1) / 2;
    int y0 = rect.Top + (menu.ExpandRowHeight - 2 * n) / 2;
    for (int i = 0; i < n; ++i) {
        int y = y0 + i + (i >= n / 2 ? n / 2 : 0);
        win::POINT pts[3] = {{x, y}, {x + n / 2, y + n / 2}, {x + n + 1, y - 1}};
        win::Polyline(dc, pts, 3);
    }
    // The old pen goes back into the DC before the new one is deleted.
    win::SelectObject(dc, old);
    win::DeleteObject(pen);
}

// A detachable menu's frame starts two pixels higher. A raised inner edge, then a 1-pixel ring
// inside it in the given brush or the window brush.
void TxbBarItemControlPainter::DrawMenuFrame(const TxbPaintMenu& menu, win::HDC dc, win::HBRUSH brush,
                                             win::TRect rect) const {
    if (menu.Detachable)
        rect.Top -= 2;
    win::DrawEdge(dc, &rect, win::BDR_RAISEDINNER, win::BF_RECT);
    win::InflateRect(&rect, -1, -1);
    win::FrameRect(dc, &rect, brush ? brush : menu.Window.Brush);
}

// A hot bar in the active caption colour, otherwise the inactive one.
void TxbBarItemControlPainter::DrawDetachBar(const TxbPaintMenu& menu, win::HDC dc, const win::TRect& rect) const {
    win::FillRect(dc, &rect,
                  win::GetSysColorBrush(menu.DetachBarHot ? win::COLOR_ACTIVECAPTION : win::COLOR_INACTIVECAPTION));
}

} // namespace bars
