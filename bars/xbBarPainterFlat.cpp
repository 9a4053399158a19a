// The flat look: no three-dimensional edges. Hot and pressed items are filled with the manager's light blended
// brushes and framed by a 1-pixel selection frame; menus have a light glyph column and thin separator lines;
// floating toolbars and menus cast drop shadows.
#include "bars/xbBarControl.h"
#include "bars/xbBarDraw.h"
#include "bars/xbBarItemControl.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarPainter.h"
#include "bars/xbBarToolbar.h"
#include "bars/xbBars.h"
#include "platform/win/gdi/Gdi.h"

namespace bars {

namespace {

bool WhiteFace() { return win::GetSysColor(win::COLOR_BTNFACE) == 0xFFFFFF; }

bool BlackFace() { return win::GetSysColor(win::COLOR_BTNFACE) == 0; }

// One of the manager's brushes, or the fallback without a manager (or before it made its brushes).
win::HBRUSH ManagerBrush(const TxbBarManager* manager, win::HBRUSH (TxbBarManager::*get)() const,
                         win::HBRUSH fallback) {
    win::HBRUSH brush = manager ? (manager->*get)() : nullptr;
    return brush ? brush : fallback;
}

const TxbBarManager* ManagerOf(TCustomxbBarControl* window) { return window ? window->GetBarManager() : nullptr; }

} // namespace

// ---- Colours and brushes

int32_t TxbBarItemControlFlatPainter::GetCaptionColor(TCustomxbBarControl*, bool) const {
    return int32_t(0x80000000u | win::COLOR_INACTIVECAPTION);
}

int32_t TxbBarItemControlFlatPainter::GetCaptionButtonColor(TCustomxbBarControl* window, int32_t state) const {
    if (state == 1)
        return int32_t(0x80000000u | win::COLOR_BTNTEXT);
    return TxbBarItemControlPainter::GetCaptionButtonColor(window, state);
}

win::HBRUSH TxbBarItemControlFlatPainter::GetBackgroundBrush(TCustomxbBarControl* window) const {
    return ManagerBrush(ManagerOf(window), &TxbBarManager::GetFlatFaceBrush,
                        TxbBarItemControlPainter::GetBackgroundBrush(window));
}

win::HBRUSH TxbBarItemControlFlatPainter::GetBarBackgroundBrush(TxbBarControl* window) const {
    // The main menu and the status bar keep the button face.
    TxbBar* bar = window ? window->GetBar() : nullptr;
    if (bar && (bar->GetIsMainMenu() || bar->IsStatusBar()))
        return win::GetSysColorBrush(win::COLOR_BTNFACE);
    return GetBackgroundBrush(window);
}

win::HBRUSH TxbBarItemControlFlatPainter::GetSecondaryBrush(TCustomxbBarControl* window) const {
    return ManagerBrush(ManagerOf(window), &TxbBarManager::GetFlatCheckedBrush,
                        TxbBarItemControlPainter::GetSecondaryBrush(window));
}

win::HBRUSH TxbBarItemControlFlatPainter::GetFaceBrush(TCustomxbBarControl* window) const {
    return ManagerBrush(ManagerOf(window), &TxbBarManager::GetFlatPressedBrush,
                        TxbBarItemControlPainter::GetFaceBrush(window));
}

win::HBRUSH TxbBarItemControlFlatPainter::GetSelectionBrush(TCustomxbBarControl* window) const {
    return ManagerBrush(ManagerOf(window), &TxbBarManager::GetFlatSelectedBrush,
                        TxbBarItemControlPainter::GetSelectionBrush(window));
}

bool TxbBarItemControlFlatPainter::HasShadow(TCustomxbBarControl* window) const {
    return window && window->GetDockingStyle() == dsNone;
}

void TxbBarItemControlFlatPainter::GetItemColors(TxbBarItemControl* control, TxbItemDrawStates states,
                                                 int32_t& textColor, win::HBRUSH& brush) const {
    TCustomxbBarControl* window = control ? control->GetWindow() : nullptr;
    if (!states.Contains(idsSelected)) {
        textColor = int32_t(0x80000000u | win::COLOR_BTNTEXT);
        brush = window && window->GetBkBrush() ? window->GetBkBrush() : GetBackgroundBrush(window);
    } else if (states.Contains(idsPressed) || WhiteFace()) {
        textColor = int32_t(0x80000000u | win::COLOR_HIGHLIGHTTEXT);
        brush = GetFaceBrush(window);
    } else {
        textColor = int32_t(0x80000000u | win::COLOR_BTNTEXT);
        brush = GetSelectionBrush(window);
    }
}

int32_t TxbBarItemControlFlatPainter::GetMenuCaptionOffset(TxbBarItemControl* control) const {
    TCustomxbBarControl* window = control ? control->GetWindow() : nullptr;
    return window && window->IsMenu() ? window->GetMenuRowHeight() + 3 : 0;
}

// ---- The family's own operations

void TxbBarItemControlFlatPainter::FrameSelection(win::HDC dc, const win::TRect& rect) const {
    win::FrameRect(dc, &rect, win::GetSysColorBrush(BlackFace() ? win::COLOR_HIGHLIGHTTEXT : win::COLOR_HIGHLIGHT));
}

void TxbBarItemControlFlatPainter::DrawSelectedFrameFilled(const TxbPaintWindow& w, win::HDC dc,
                                                           const TxbItemPaintState& s, const win::TRect& rect) const {
    DrawFlatButtonFace(w, dc, s, rect);
    win::TRect inner = rect;
    win::InflateRect(&inner, -1, -1);
    FillWithBarBrush(w, dc, inner);
}

void TxbBarItemControlFlatPainter::DrawFlatButtonFace(const TxbPaintWindow&, win::HDC dc, const TxbItemPaintState&,
                                                      const win::TRect& rect) const {
    FrameSelection(dc, rect);
}

void TxbBarItemControlFlatPainter::FrameWithManagerBrush(const TxbBarManager* manager, win::HDC dc,
                                                         const win::TRect& rect) const {
    win::FrameRect(dc, &rect, ManagerBrush(manager, &TxbBarManager::GetFlatBorderBrush, GetShadowBrush()));
}

void TxbBarItemControlFlatPainter::FillWithBarBrush(const TxbPaintWindow& w, win::HDC dc,
                                                    const win::TRect& rect) const {
    win::HBRUSH brush = GetBarBrush(w.Manager);
    win::FillRect(dc, &rect, brush ? brush : w.Brush);
}

// ---- Items

bool TxbBarItemControlFlatPainter::DrawsOnSelection(const TxbPaintWindow&, const TxbItemPaintState& s) const {
    return s.Selected && (s.Pressed || WhiteFace());
}

void TxbBarItemControlFlatPainter::DrawButtonFace(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                                  win::TRect rect, win::HBRUSH brush) const {
    if (s.Down && s.OpensMenu) {
        DrawFlatButtonFace(w, dc, s, rect);
        return;
    }
    if (s.Down || (s.Selected && !w.IsMenu)) {
        FrameSelection(dc, rect);
        return;
    }
    bool room = rect.Right - rect.Left >= w.GlyphSize + 2 && RectHeight(rect) >= w.GlyphSize + 2;
    if (room)
        FrameItemBackground(w, dc, s.Down || s.Pressed || s.Selected || s.RarelyUsed, brush, rect);
}

void TxbBarItemControlFlatPainter::PaintMenuButton(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                                   const win::TRect& rect, const std::string& caption,
                                                   const TxbGlyphSource& glyph) const {
    const bool fill = s.Selected || s.RarelyUsed;
    const win::HBRUSH column = ManagerBrush(w.Manager, &TxbBarManager::GetFlatFaceBrush, w.Brush);
    const win::HBRUSH selection = w.SelectionBrush ? w.SelectionBrush : win::GetSysColorBrush(win::COLOR_HIGHLIGHT);
    const int h = RectHeight(rect);
    // The outer ring: the selection frame round a hot row; else the glyph column's and the text part's colours.
    if (s.Selected) {
        FrameSelection(dc, rect);
    } else {
        const int split = rect.Left + h + 1;
        DrawItemBackground(w, dc, fill, column, {rect.Left, rect.Top, split, rect.Top + 1});
        DrawItemBackground(w, dc, fill, column, {rect.Left, rect.Bottom - 1, split, rect.Bottom});
        DrawItemBackground(w, dc, fill, column, {rect.Left, rect.Top, rect.Left + 1, rect.Bottom});
        DrawItemBackground(w, dc, fill, w.Brush, {split, rect.Top, rect.Right, rect.Top + 1});
        DrawItemBackground(w, dc, fill, w.Brush, {split, rect.Bottom - 1, rect.Right, rect.Bottom});
        DrawItemBackground(w, dc, fill, w.Brush, {rect.Right - 1, rect.Top, rect.Right, rect.Bottom});
    }
    win::TRect inner = rect;
    win::InflateRect(&inner, -1, -1);
    const int side = RectHeight(inner);
    PaintItemGlyph(w, dc, {inner.Left, inner.Top, inner.Left + side, inner.Bottom}, s, glyph);
    const int gap = inner.Left + side;
    DrawItemBackground(w, dc, fill, s.Selected ? selection : column, {gap, inner.Top, gap + 2, inner.Bottom});
    win::TRect text{gap + 2, inner.Top, inner.Right, inner.Bottom};
    DrawItemBackground(w, dc, fill, s.Selected ? selection : w.Brush, text);
    text.Left += 8;
    PaintItemCaption(w, dc, s, !WhiteFace(), 0, false, text, caption);
}

void TxbBarItemControlFlatPainter::PaintLoweredFrame(win::HDC dc, win::TRect& rect) const {
    win::FrameRect(dc, &rect, win::GetSysColorBrush(win::COLOR_BTNSHADOW));
    win::InflateRect(&rect, -1, -1);
}

void TxbBarItemControlFlatPainter::DrawBorderEdge(win::HDC dc, int32_t style, int32_t width, win::TRect& rect) const {
    if (style == 0)
        return;
    for (int32_t i = 0; i < width; ++i) {
        win::FrameRect(dc, &rect, GetShadowBrush());
        win::InflateRect(&rect, -1, -1);
    }
}

void TxbBarItemControlFlatPainter::DrawGlyphFrame(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                                  bool framed, win::TRect& rect) const {
    win::HBRUSH brush = w.Brush;
    if (framed) {
        FrameSelection(dc, rect);
        brush = s.Pressed ? w.FaceBrush : w.SelectionBrush;
    } else {
        win::FrameRect(dc, &rect, w.Brush);
    }
    win::InflateRect(&rect, -1, -1);
    win::FillRect(dc, &rect, brush);
}

win::HBRUSH TxbBarItemControlFlatPainter::GetItemBackgroundBrush(const TxbPaintWindow& w,
                                                                const TxbItemPaintState& s) const {
    if (s.Selected && (s.Pressed || s.Down)) {
        if (s.Down && s.OpensMenu) {
            win::HBRUSH bar = GetBarBrush(w.Manager);
            return bar ? bar : w.Brush;
        }
        return w.FaceBrush;
    }
    if (s.Selected)
        return w.SelectionBrush;
    if (s.Down)
        return w.SecondaryBrush;
    if (w.IsMenu)
        return ManagerBrush(w.Manager, &TxbBarManager::GetFlatFaceBrush, w.Brush);
    return w.Brush;
}

// ---- Bars and menus

void TxbBarItemControlFlatPainter::PaintToolbarSeparator(const TxbPaintWindow& w, win::HDC dc, bool across,
                                                        win::HBRUSH brush, const win::TRect& rect) const {
    const int offset = GetSeparatorLineOffset();
    DrawItemBackground(w, dc, false, brush, rect);
    const win::TRect line = across ? win::TRect{rect.Left + offset, rect.Top + offset, rect.Right - offset,
                                                rect.Top + offset + 1}
                                   : win::TRect{rect.Left + offset, rect.Top + offset, rect.Left + offset + 1,
                                                rect.Bottom - offset};
    win::FillRect(dc, &line, win::GetSysColorBrush(win::COLOR_BTNSHADOW));
}

void TxbBarItemControlFlatPainter::PaintFloatingFrame(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                                                      int32_t borderWidth, win::TRect rect) const {
    FrameWithManagerBrush(bar.Window.Manager, dc, rect);
    win::InflateRect(&rect, -1, -1);
    win::FrameRect(dc, &rect, win::GetSysColorBrush(win::COLOR_BTNHIGHLIGHT));
    win::InflateRect(&rect, -1, -1);
    for (int32_t i = 1; i < borderWidth; ++i) {
        win::FrameRect(dc, &rect, brush);
        win::InflateRect(&rect, -1, -1);
    }
}

void TxbBarItemControlFlatPainter::PaintDockedFrame(const TxbPaintBar& bar, win::HDC dc, win::TRect rect) const {
    const win::HBRUSH face = win::GetSysColorBrush(win::COLOR_BTNFACE);
    win::FrameRect(dc, &rect, face);
    win::InflateRect(&rect, -1, -1);
    // Rounded corners: the inner rect's corner pixels in the frame's colour.
    for (auto [x, y] : {std::pair{rect.Left, rect.Top}, std::pair{rect.Right - 1, rect.Top},
                        std::pair{rect.Left, rect.Bottom - 1}, std::pair{rect.Right - 1, rect.Bottom - 1}}) {
        const win::TRect corner{x, y, x + 1, y + 1};
        win::FillRect(dc, &corner, face);
    }
    win::InflateRect(&rect, -1, -1);
    if (!bar.CanMove)
        return;
    // The grip: lines along the bar's thickness, button shadow first, then the window's brush, in turn.
    const win::HBRUSH brush = bar.Window.Brush ? bar.Window.Brush : face;
    const int indent = GetGripIndent(), width = GetGripBarWidth();
    for (int i = 0; i < width; ++i) {
        const win::TRect line = bar.IsVertical()
                                    ? win::TRect{rect.Left + 3, rect.Top + indent + i, rect.Right - 3,
                                                 rect.Top + indent + i + 1}
                                    : win::TRect{rect.Left + indent + i, rect.Top + 3, rect.Left + indent + i + 1,
                                                 rect.Bottom - 3};
        win::FillRect(dc, &line, i % 2 == 0 ? win::GetSysColorBrush(win::COLOR_BTNSHADOW) : brush);
    }
}

TxbMenuMetrics TxbBarItemControlFlatPainter::CalcMenuMetrics(int32_t rowHeight, int32_t textHeight) const {
    TxbMenuMetrics m;
    m.ArrowWidth = ((rowHeight + 1) / 4) * 3 + 1;
    m.ExpandRowHeight = textHeight + 1;
    const int32_t a = GetMenuArrowSize(textHeight - 1);
    if (a % 2 != 0)
        m.ExpandRowHeight = 2 * a + 4;
    m.GlyphStretchReference = 20;
    return m;
}

int32_t TxbBarItemControlFlatPainter::GetMenuArrowSize(int32_t rowHeight) const {
    const int32_t size = (rowHeight - 4) / 2;
    return size >= 5 && size % 2 != 0 ? size - 1 : size;
}

void TxbBarItemControlFlatPainter::DrawMenuSeparator(const TxbPaintMenu& menu, win::HDC dc, bool rarelyUsedRunStart,
                                                     int32_t, const win::TRect& itemRect,
                                                     win::TRect& separatorRect) const {
    // The glyph column goes on through the area above the link; a thin line runs from the caption on.
    const TxbPaintWindow& w = menu.Window;
    const win::TRect area{itemRect.Left, itemRect.Top - GetMenuSeparatorHeight(), itemRect.Right, itemRect.Top};
    separatorRect = area;
    const int32_t caption = area.Left + w.MenuRowHeight + 3;
    const win::HBRUSH rest =
        rarelyUsedRunStart && !HandlesRarelyUsedBackground() ? GetMenuBackgroundBrush() : w.Brush;
    DrawItemBackground(w, dc, rarelyUsedRunStart, ManagerBrush(w.Manager, &TxbBarManager::GetFlatFaceBrush, w.Brush),
                       {area.Left, area.Top, caption, area.Bottom});
    DrawItemBackground(w, dc, rarelyUsedRunStart, rest, {caption, area.Top, area.Right, area.Bottom});
    const int32_t middle = area.Top + RectHeight(area) / 2;
    const win::TRect line{caption + GetMenuSeparatorIndent(), middle, area.Right + 1, middle + 1};
    win::FillRect(dc, &line, GetFlatShadowBrush());
}

int32_t TxbBarItemControlFlatPainter::GetDetachBarHeight(const TxbPaintMenu& menu) const {
    return GetMenuHalfTextHeight(menu) + 1;
}

win::TSize TxbBarItemControlFlatPainter::CalcMenuSize(const TxbPaintMenu& menu, win::TSize content,
                                                      int32_t rowHeight) const {
    // The thin frame: 2 pixels narrower and 1 lower than the base's menu (an empty menu stays 100 wide).
    win::TSize size = TxbBarItemControlPainter::CalcMenuSize(menu, content, rowHeight);
    if (content.cx != 0)
        size.cx -= 2;
    size.cy -= 1;
    return size;
}

} // namespace bars
