// The flat look: no three-dimensional edges. Hot and pressed items are filled with the manager's light
// blended brushes and framed by a 1-pixel selection frame; menus have a light glyph column and thin separator
// lines; floating toolbars and menus cast drop shadows.
#include "bars/xbBarDraw.h"
#include "bars/xbBarPainter.h"
#include "bars/xbBarUtils.h"
#include "platform/vcl/Controls.h"
#include "platform/win/gdi/Edges.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/Text.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"
#include "platform/win/user/controls/CommCtrl.h"

#include <algorithm>

namespace bars {

namespace {

// True only when the button face is exactly white; with BlackFace it switches frame, text and
// arrow colours throughout this look.
bool WhiteFace() { return win::GetSysColor(win::COLOR_BTNFACE) == 0xFFFFFF; }

bool BlackFace() { return win::GetSysColor(win::COLOR_BTNFACE) == 0; }

// One of the manager's brushes, or the fallback without a manager (or before it made its brushes).
win::HBRUSH ManagerBrush(win::HBRUSH brush, win::HBRUSH fallback) { return brush ? brush : fallback; }

// Brushes from GetSysColorBrush belong to the system, so nothing here deletes them.
win::HBRUSH SysBrush(int index) { return win::GetSysColorBrush(index); }

void Fill(win::HDC dc, const win::TRect& rect, win::HBRUSH brush) { win::FillRect(dc, &rect, brush); }

void Shrink(win::TRect& rect) { win::InflateRect(&rect, -1, -1); }

// A 1-pixel line from (x0, y0) up to, not including, (x1, y1).
void PenLine(win::HDC dc, win::COLORREF colour, int x0, int y0, int x1, int y1) {
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, colour);
    win::HGDIOBJ old = win::SelectObject(dc, pen);
    win::MoveToEx(dc, x0, y0, nullptr);
    win::LineTo(dc, x1, y1);
    // The old pen is selected back before the new one is deleted, since a pen still selected in a
    // DC must not be deleted.
    win::SelectObject(dc, old);
    win::DeleteObject(pen);
}

// The selection brush of the window, else the manager's, else highlight.
win::HBRUSH SelectionOf(const TxbPaintWindow& w) {
    if (w.SelectionBrush)
        return w.SelectionBrush;
    return ManagerBrush(w.Manager.FlatSelectedBrush, SysBrush(win::COLOR_HIGHLIGHT));
}

} // namespace

// ---- Colours and brushes

int32_t TxbBarItemControlFlatPainter::GetCaptionColor(bool) const {
    // The flag is ignored: active and inactive captions share the inactive caption system colour,
    // returned as the system index with the top bit set, the form the other colour results here
    // take; callers pass it through ColorToRGB.
    return int32_t(0x80000000u | win::COLOR_INACTIVECAPTION);
}

// Only the hot state (1) differs: it uses button text; the others keep the base colour.
int32_t TxbBarItemControlFlatPainter::GetCaptionButtonColor(int32_t state) const {
    if (state == 1)
        return int32_t(0x80000000u | win::COLOR_BTNTEXT);
    return TxbBarItemControlPainter::GetCaptionButtonColor(state);
}

// Each brush getter here prefers one of the manager's flat brushes and falls back to the base
// painter's choice when it is not made: face brush for the background, checked for secondary,
// pressed for face, selected for selection.
win::HBRUSH TxbBarItemControlFlatPainter::GetBackgroundBrush(const TxbPaintWindow& w) const {
    return ManagerBrush(w.Manager.FlatFaceBrush, TxbBarItemControlPainter::GetBackgroundBrush(w));
}

win::HBRUSH TxbBarItemControlFlatPainter::GetBarBackgroundBrush(const TxbPaintWindow& w) const {
    // The main menu and the status bar keep the button face.
    if (w.MainMenu || w.StatusBar)
        return win::GetSysColorBrush(win::COLOR_BTNFACE);
    return GetBackgroundBrush(w);
}

win::HBRUSH TxbBarItemControlFlatPainter::GetSecondaryBrush(const TxbPaintWindow& w) const {
    return ManagerBrush(w.Manager.FlatCheckedBrush, TxbBarItemControlPainter::GetSecondaryBrush(w));
}

win::HBRUSH TxbBarItemControlFlatPainter::GetFaceBrush(const TxbPaintWindow& w) const {
    return ManagerBrush(w.Manager.FlatPressedBrush, TxbBarItemControlPainter::GetFaceBrush(w));
}

win::HBRUSH TxbBarItemControlFlatPainter::GetSelectionBrush(const TxbPaintWindow& w) const {
    return ManagerBrush(w.Manager.FlatSelectedBrush, TxbBarItemControlPainter::GetSelectionBrush(w));
}

// Only floating windows get a drop shadow.
bool TxbBarItemControlFlatPainter::HasShadow(const TxbPaintWindow& w) const {
    return w.Floating;
}

void TxbBarItemControlFlatPainter::GetItemColors(const TxbPaintWindow& w, TxbItemDrawStates states,
                                                 int32_t& textColor, win::HBRUSH& brush) const {
    // Three cases: unselected gives button text on the window's own brush or the background brush;
    // selected and pressed, or selected on a white face, gives highlight text on the face brush;
    // any other selected item gives button text on the selection brush.
    if (!states.Contains(idsSelected)) {
        textColor = int32_t(0x80000000u | win::COLOR_BTNTEXT);
        brush = w.OwnBrush ? w.OwnBrush : GetBackgroundBrush(w);
    } else if (states.Contains(idsPressed) || WhiteFace()) {
        textColor = int32_t(0x80000000u | win::COLOR_HIGHLIGHTTEXT);
        brush = GetFaceBrush(w);
    } else {
        textColor = int32_t(0x80000000u | win::COLOR_BTNTEXT);
        brush = GetSelectionBrush(w);
    }
}

int32_t TxbBarItemControlFlatPainter::GetMenuCaptionOffset(const TxbPaintWindow& w) const {
    // Menus start the caption row height + 3 in, past the glyph column: row 22 gives 25. Other
    // windows use no offset.
    return w.IsMenu ? w.MenuRowHeight + 3 : 0;
}

// ---- The family's own operations

void TxbBarItemControlFlatPainter::FrameSelection(win::HDC dc, const win::TRect& rect) const {
    // On a black face the frame takes the highlight text colour instead of highlight.
    win::FrameRect(dc, &rect, win::GetSysColorBrush(BlackFace() ? win::COLOR_HIGHLIGHTTEXT : win::COLOR_HIGHLIGHT));
}

// The selection frame (opened toward an open menu, if any), then the bar brush over the whole
// inside one pixel in.
void TxbBarItemControlFlatPainter::DrawSelectedFrameFilled(const TxbPaintWindow& w, win::HDC dc,
                                                           const TxbItemPaintState& s, const win::TRect& rect) const {
    DrawFlatButtonFace(w, dc, s, rect);
    win::TRect inner = rect;
    win::InflateRect(&inner, -1, -1);
    FillWithBarBrush(w, dc, inner, {});
}

void TxbBarItemControlFlatPainter::DrawFlatButtonFace(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                                      const win::TRect& rect) const {
    // The joint with the open menu takes the bar brush and stays out of the frame: the frame opens toward
    // the menu.
    const win::TRect joint = s.OpenMenuJoint;
    // With no open-menu joint this is just the selection frame.
    if (joint.IsEmpty()) {
        FrameSelection(dc, rect);
        return;
    }
    FillWithBarBrush(w, dc, joint, rect);
    win::HRGN saved;
    bool had;
    // The clip region is saved before the joint is excluded and restored after framing, so later
    // drawing in this DC is not kept out of the joint.
    SaveDCClipRegion(dc, saved, had);
    win::ExcludeClipRect(dc, joint.Left, joint.Top, joint.Right, joint.Bottom);
    FrameSelection(dc, rect);
    RestoreDCClipRegion(dc, saved, had);
}

void TxbBarItemControlFlatPainter::FrameWithManagerBrush(const TxbPaintManager& manager, win::HDC dc,
                                                         const win::TRect& rect) const {
    // The manager's border brush, or the shadow brush without one.
    win::FrameRect(dc, &rect, ManagerBrush(manager.FlatBorderBrush, GetShadowBrush()));
}

void TxbBarItemControlFlatPainter::FillWithBarBrush(const TxbPaintWindow& w, win::HDC dc, const win::TRect& rect,
                                                    const win::TRect&) const {
    // The manager's bar brush, else the window's brush.
    win::HBRUSH brush = GetBarBrush(w.Manager);
    win::FillRect(dc, &rect, brush ? brush : w.Brush);
}

// ---- Items

bool TxbBarItemControlFlatPainter::DrawsOnSelection(const TxbPaintWindow&, const TxbItemPaintState& s) const {
    // The same case in which GetItemColors switches to highlight text: selected and either pressed
    // or on a white face.
    return s.Selected && (s.Pressed || WhiteFace());
}

// A pressed button that opens a menu gets the joint-aware face. Any other down button, and a hot
// one outside menus, gets only the selection frame. Otherwise the item background is framed, and
// only when the rect is at least glyph size + 2 each way: 18 by 18 for 16-pixel glyphs.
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
    const win::HBRUSH selection = w.SelectionBrush ? w.SelectionBrush : win::GetSysColorBrush(win::COLOR_HIGHLIGHT);
    // A hot row's parts are in the selection colour, the others in the glyph column's or the text part's.
    auto part = [&](bool column, const win::TRect& r) {
        if (s.Selected)
            Fill(dc, r, selection);
        else
            FillMenuRowPart(w, dc, s, column, r);
    };
    const int h = RectHeight(rect);
    // The outer ring: the selection frame round a hot row; else the glyph column's and the text part's colours.
    if (s.Selected) {
        FrameSelection(dc, rect);
    } else {
        // The glyph column spans the row height + 1 from the left. For rect {0,0,200,22} split is
        // 23: the ring up to 23 and the left column take the column colour, the rest the text
        // part's colour.
        const int split = rect.Left + h + 1;
        part(true, {rect.Left, rect.Top, split, rect.Top + 1});
        part(true, {rect.Left, rect.Bottom - 1, split, rect.Bottom});
        part(true, {rect.Left, rect.Top, rect.Left + 1, rect.Bottom});
        part(false, {split, rect.Top, rect.Right, rect.Top + 1});
        part(false, {split, rect.Bottom - 1, rect.Right, rect.Bottom});
        part(false, {rect.Right - 1, rect.Top, rect.Right, rect.Bottom});
    }
    // For the same row the inner rect is {1,1,199,21} and the glyph square {1,1,21,21}; the
    // 2-pixel gap 21..23 takes the column colour, meeting the ring's split at 23, and the text
    // part starts at 23 with the caption 8 further, at 31.
    win::TRect inner = rect;
    win::InflateRect(&inner, -1, -1);
    const int side = RectHeight(inner);
    PaintItemGlyph(w, dc, {inner.Left, inner.Top, inner.Left + side, inner.Bottom}, s, glyph);
    const int gap = inner.Left + side;
    part(true, {gap, inner.Top, gap + 2, inner.Bottom});
    win::TRect text{gap + 2, inner.Top, inner.Right, inner.Bottom};
    part(false, text);
    text.Left += 8;
    PaintItemCaption(w, dc, s, !WhiteFace(), 0, false, text, caption);
}

// The glyph column uses the manager's face brush (window brush without one), the text part the
// window brush; both go through DrawItemBackground with the row's rarely-used flag.
void TxbBarItemControlFlatPainter::FillMenuRowPart(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                                   bool column, const win::TRect& rect) const {
    const win::HBRUSH brush = column ? ManagerBrush(w.Manager.FlatFaceBrush, w.Brush) : w.Brush;
    DrawItemBackground(w, dc, s.RarelyUsed, brush, rect);
}

// A 1-pixel button-shadow ring; rect shrinks in place so the caller paints inside it.
void TxbBarItemControlFlatPainter::PaintLoweredFrame(win::HDC dc, win::TRect& rect) const {
    win::FrameRect(dc, &rect, win::GetSysColorBrush(win::COLOR_BTNSHADOW));
    win::InflateRect(&rect, -1, -1);
}

// Style 0 draws nothing and leaves rect as is. Otherwise width rings in the shadow brush, each
// shrinking rect by one: width 2 turns 100 by 30 into 96 by 26.
void TxbBarItemControlFlatPainter::DrawBorderEdge(win::HDC dc, int32_t style, int32_t width, win::TRect& rect) const {
    if (style == 0)
        return;
    for (int32_t i = 0; i < width; ++i) {
        win::FrameRect(dc, &rect, GetShadowBrush());
        win::InflateRect(&rect, -1, -1);
    }
}

// Framed: the selection frame, then the inside in the face brush when pressed, else the selection
// brush. Unframed: ring and fill in the window brush. Either way rect ends one pixel in.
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

// Checked in this order: selected with pressed or down (bar brush for a down button that opens a
// menu, else face brush), selected alone (selection brush), down alone (secondary brush), then the
// manager's face brush in menus and the window brush elsewhere. A down, hot toolbar button without
// a menu gets the face brush.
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
        return ManagerBrush(w.Manager.FlatFaceBrush, w.Brush);
    return w.Brush;
}

// ---- Bars and menus

void TxbBarItemControlFlatPainter::PaintToolbarSeparator(const TxbPaintWindow& w, win::HDC dc, bool across,
                                                        win::HBRUSH brush, const win::TRect& rect) const {
    // A 1-pixel button-shadow line instead of the base's etched edge, inset by the line offset:
    // offset 2 in a vertical {0,0,6,22} gives {2,2,3,20}.
    const int offset = GetSeparatorLineOffset();
    DrawItemBackground(w, dc, false, brush, rect);
    const win::TRect line = across ? win::TRect{rect.Left + offset, rect.Top + offset, rect.Right - offset,
                                                rect.Top + offset + 1}
                                   : win::TRect{rect.Left + offset, rect.Top + offset, rect.Left + offset + 1,
                                                rect.Bottom - offset};
    win::FillRect(dc, &line, win::GetSysColorBrush(win::COLOR_BTNSHADOW));
}

// From the outside: one ring in the manager's border brush, one in button highlight, then
// borderWidth - 1 rings in brush. Width 3 gives four rings; width 1 or less only the first two.
// rect is a copy, so the caller's rect does not change.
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
    // Everything after sits two pixels inside the given rect; a bar that cannot move gets no grip.
    win::InflateRect(&rect, -1, -1);
    if (!bar.CanMove)
        return;
    // The grip: lines along the bar's thickness, button shadow first, then the window's brush, in turn.
    const win::HBRUSH brush = bar.Window.Brush ? bar.Window.Brush : face;
    const int indent = GetGripIndent(), width = GetGripBarWidth();
    // Lines start indent pixels along the bar and run across its thickness 3 pixels in from each
    // side; even lines are button shadow, odd ones the window brush, so width 3 gives shadow,
    // brush, shadow.
    for (int i = 0; i < width; ++i) {
        const win::TRect line = bar.IsVertical()
                                    ? win::TRect{rect.Left + 3, rect.Top + indent + i, rect.Right - 3,
                                                 rect.Top + indent + i + 1}
                                    : win::TRect{rect.Left + indent + i, rect.Top + 3, rect.Left + indent + i + 1,
                                                 rect.Bottom - 3};
        win::FillRect(dc, &line, i % 2 == 0 ? win::GetSysColorBrush(win::COLOR_BTNSHADOW) : brush);
    }
}

// Unlike the base, the arrow width rounds (rowHeight + 1): row 22 gives 23/4 = 5 and 16, row 23
// gives 6 and 19. The arrow size is taken for textHeight - 1; with this class's GetMenuArrowSize
// only sizes under 5 come out odd, so text height 11 gives a = 3 and an expand row of 10 instead
// of 12.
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

// Half of the row less 4, with odd sizes of 5 or more lowered to even: row 18 gives 7, then 6; row
// 14 gives 5, then 4; row 10 gives 3, kept.
int32_t TxbBarItemControlFlatPainter::GetMenuArrowSize(int32_t rowHeight) const {
    const int32_t size = (rowHeight - 4) / 2;
    return size >= 5 && size % 2 != 0 ? size - 1 : size;
}

void TxbBarItemControlFlatPainter::DrawMenuSeparator(const TxbPaintMenu& menu, win::HDC dc, bool rarelyUsedRunStart,
                                                     int32_t, int32_t captionOffset, const win::TRect& itemRect,
                                                     win::TRect& separatorRect) const {
    // The link's glyph column (with a check cell before it in a quick-customizing menu) goes on through the
    // area above the link; a thin line runs from the caption on.
    const TxbPaintWindow& w = menu.Window;
    const win::TRect area{itemRect.Left, itemRect.Top - GetMenuSeparatorHeight(), itemRect.Right, itemRect.Top};
    separatorRect = area;
    const int32_t caption = area.Left + captionOffset;
    // The text side takes the menu background brush at a rarely-used run start when this painter
    // does not handle rarely-used backgrounds, else the window brush; the glyph column side takes
    // the manager's face brush.
    const win::HBRUSH rest =
        rarelyUsedRunStart && !HandlesRarelyUsedBackground() ? GetMenuBackgroundBrush() : w.Brush;
    DrawItemBackground(w, dc, rarelyUsedRunStart, ManagerBrush(w.Manager.FlatFaceBrush, w.Brush),
                       {area.Left, area.Top, caption, area.Bottom});
    DrawItemBackground(w, dc, rarelyUsedRunStart, rest, {caption, area.Top, area.Right, area.Bottom});
    // The line is one pixel high at the area's middle (a 9-pixel area puts it at top + 4) and runs
    // from the caption plus the separator indent to one past the right edge. The indent parameter
    // is not used in this look.
    const int32_t middle = area.Top + RectHeight(area) / 2;
    const win::TRect line{caption + GetMenuSeparatorIndent(), middle, area.Right + 1, middle + 1};
    win::FillRect(dc, &line, GetFlatShadowBrush());
}

// Text height 16 gives 9 + 1 = 10, two less than the base painter's bar.
int32_t TxbBarItemControlFlatPainter::GetDetachBarHeight(const TxbPaintMenu& menu) const {
    return GetMenuHalfTextHeight(menu) + 1;
}

win::TSize TxbBarItemControlFlatPainter::CalcMenuSize(const TxbPaintMenu& menu, win::TSize content,
                                                      int32_t rowHeight) const {
    // The thin frame: 2 pixels narrower and 1 lower than the base's menu (an empty menu stays 100 wide).
    win::TSize size = TxbBarItemControlPainter::CalcMenuSize(menu, content, rowHeight);
    // Content {120,0}, side bar 20, row 22: the base's 146 by 26 becomes 144 by 25.
    if (content.cx != 0)
        size.cx -= 2;
    size.cy -= 1;
    return size;
}

// ---- Menus: client rect, expand row, border, frame and detach bar

TxbBarItemControlPainter::TxbMenuClientRect TxbBarItemControlFlatPainter::CalcMenuClientRect(const TxbPaintMenu& menu,
                                                                                              bool forLayout) const {
    return CalcMenuClientRectWithin(menu, forLayout, 1);
}

void TxbBarItemControlFlatPainter::PaintMenuExpandRow(const TxbPaintMenu& menu, win::HDC dc,
                                                      const win::TRect& row) const {
    const TxbPaintWindow& w = menu.Window;
    // The one-pixel column left of the row gets the background in either state. Not hot, the row
    // does too; hot, it gets the selection frame with the selection brush one pixel in.
    DrawItemBackground(w, dc, false, nullptr, {row.Left - 1, row.Top, row.Left, row.Bottom});
    if (!menu.ExpandHot) {
        DrawItemBackground(w, dc, false, nullptr, row);
        return;
    }
    win::TRect r = row;
    FrameSelection(dc, r);
    Shrink(r);
    Fill(dc, r, SelectionOf(w));
}

void TxbBarItemControlFlatPainter::DrawMenuBorder(const TxbPaintMenu& menu, win::HDC dc,
                                                  const win::TRect& rect) const {
    TxbBarItemControlPainter::DrawMenuBorder(menu, dc, rect);
    // Runs after the base border, so whatever FillOwnerJoint paints lands over that border.
    FillOwnerJoint(menu.Window, dc);
}

void TxbBarItemControlFlatPainter::PaintMenuBorder(const TxbPaintMenu& menu, win::HDC dc, win::TRect rect,
                                                   const win::TRect& detachRect) const {
    // A single frame in the manager's border brush; a menu that cannot be detached needs nothing
    // more.
    FrameWithManagerBrush(menu.Window.Manager, dc, rect);
    if (!menu.Detachable)
        return;
    // The first inner row and the columns beside the detach bar in the window brush, then the bar.
    Shrink(rect);
    const win::HBRUSH brush = menu.Window.Brush ? menu.Window.Brush : GetMenuBackgroundBrush();
    const win::TRect& d = detachRect;
    Fill(dc, {rect.Left, rect.Top, rect.Right, rect.Top + 1}, brush);
    Fill(dc, {rect.Left, d.Top, d.Left, d.Bottom}, brush);
    Fill(dc, {d.Right, d.Top, rect.Right, d.Bottom}, brush);
    DrawDetachBar(menu, dc, d);
}

void TxbBarItemControlFlatPainter::DrawMenuFrame(const TxbPaintMenu& menu, win::HDC dc, win::HBRUSH brush,
                                                 win::TRect rect) const {
    // A ring in the menu background brush, then its left side (rows top + 1 to bottom - 1)
    // repainted in the given brush or the window brush. Unlike the base frame, a detachable menu
    // does not raise the top.
    win::FrameRect(dc, &rect, GetMenuBackgroundBrush());
    Fill(dc, {rect.Left, rect.Top + 1, rect.Left + 1, rect.Bottom - 1}, brush ? brush : menu.Window.Brush);
}

void TxbBarItemControlFlatPainter::DrawDetachBar(const TxbPaintMenu& menu, win::HDC dc, const win::TRect& rect) const {
    win::TRect r = rect;
    // Hot: the selection frame with its fill one pixel in; otherwise the manager's face brush,
    // else the window brush.
    if (menu.DetachBarHot) {
        FrameSelection(dc, r);
        Shrink(r);
        Fill(dc, r, SelectionOf(menu.Window));
    } else {
        Fill(dc, r, ManagerBrush(menu.Window.Manager.FlatFaceBrush, menu.Window.Brush));
    }
    // The grip: 33 pixels of 1-pixel lines on every second row.
    const win::HBRUSH ink = SysBrush(menu.DetachBarHot ? win::COLOR_BTNTEXT : win::COLOR_BTNSHADOW);
    // The grip is centred: a bar from 0 to 140 puts it at 53..86. Lines start at r's top, one
    // pixel lower in the hot state because r was shrunk.
    const int32_t left = (rect.Left + rect.Right - 33) / 2;
    for (int32_t y = r.Top; y < r.Bottom; y += 2)
        Fill(dc, {left, y, left + 33, y + 1}, ink);
}

// ---- Glyphs, marks and captions

void TxbBarItemControlFlatPainter::DrawCheckMark(win::HDC dc, bool enabled, int32_t t, int32_t x, int32_t y) const {
    // The base polyline, 2t strokes thick: black (white where the face is white or black), disabled in
    // button shadow one row lower.
    const win::COLORREF colour = !enabled ? win::GetSysColor(win::COLOR_BTNSHADOW)
                                 : (WhiteFace() || BlackFace()) ? win::COLORREF(0xFFFFFF)
                                                                : win::COLORREF(0);
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, colour);
    win::HGDIOBJ old = win::SelectObject(dc, pen);
    const int32_t first = enabled ? 0 : 1;
    // For t = 2 an enabled mark draws four polylines, k = 0..3, through (x+2, y+4+k), (x+6, y+8+k)
    // and (x+16, y-2+k): a short stroke down, a long one up; a disabled one uses k = 1..4.
    for (int32_t k = first; k < first + 2 * t; ++k) {
        const win::POINT pts[3] = {{x + t, y + 2 * t + k}, {x + 3 * t, y + 4 * t + k}, {x + 8 * t, y - t + k}};
        win::Polyline(dc, pts, 3);
    }
    win::SelectObject(dc, old);
    win::DeleteObject(pen);
}

// Sets the shadow flag whatever the other parameters say.
void TxbBarItemControlFlatPainter::AdjustGlyphEffects(TxbGlyphDrawParams& params) const { params.Shadow = true; }

void TxbBarItemControlFlatPainter::PaintMarkBackground(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                                                       const win::TRect& rect) const {
    win::TRect r = rect;
    // Mark state 2 draws the pressed look, 1 the hot look (selection frame and fill), any other
    // state a ring in the given brush (window brush without one) around the item background.
    if (bar.MarkState == 2) {
        TxbItemPaintState pressed;
        pressed.Selected = pressed.Pressed = true;
        DrawSelectedFrameFilled(bar.Window, dc, pressed, r);
        return;
    }
    if (bar.MarkState == 1) {
        FrameSelection(dc, r);
        Shrink(r);
        Fill(dc, r, SelectionOf(bar.Window));
        return;
    }
    win::FrameRect(dc, &r, brush ? brush : bar.Window.Brush);
    Shrink(r);
    DrawItemBackground(bar.Window, dc, false, brush, r);
}

void TxbBarItemControlFlatPainter::DrawMarkChevron(const TxbPaintBar& bar, win::HDC dc, int32_t position,
                                                   const win::TRect& rect) const {
    PaintTwoPixelChevron(bar, dc, position, rect);
}

void TxbBarItemControlFlatPainter::PaintMarkChevrons(const TxbPaintBar& bar, win::HDC dc,
                                                     const win::TRect& rect) const {
    PaintTriangleMarkChevrons(bar, dc, rect);
}

int32_t TxbBarItemControlFlatPainter::GetMarkArrowColorIndex(const TxbPaintBar& bar) const {
    // A hot mark on a white face takes the face colour; otherwise button text.
    return bar.MarkState == 1 && WhiteFace() ? win::COLOR_BTNFACE : win::COLOR_BTNTEXT;
}

void TxbBarItemControlFlatPainter::PlaceCaptionText(const TxbPaintBar&, const win::TRect& mark,
                                                    win::TRect& text) const {
    // The mark sits at the caption's right: the text starts 2 pixels further in and ends at the mark.
    text.Left += 2;
    // Text {0,..,100} with the mark at 80 becomes 2..80.
    text.Right = std::min(text.Right, mark.Left);
}

void TxbBarItemControlFlatPainter::PaintCaptionMark(const TxbPaintBar& bar, win::HDC dc, const win::TRect& mark) const {
    const vcl::TColor caption = vcl::TColor(GetCaptionColor(bar.Active));
    // With a close button, the one-pixel column right of the mark, the gap CalcBarMarkRect leaves
    // before that button, gets the caption colour.
    if (bar.ShowsCloseButton) {
        win::HBRUSH column = win::CreateSolidBrush(win::COLORREF(vcl::ColorToRGB(caption)));
        Fill(dc, {mark.Right, mark.Top, mark.Right + 1, mark.Bottom}, column);
        win::DeleteObject(column);
    }
    // Pressed (2) reuses the filled selection frame; other states go to PaintCaptionButton. The
    // arrow then takes the state's button colour.
    if (bar.MarkState == 2) {
        TxbItemPaintState pressed;
        pressed.Selected = pressed.Pressed = true;
        DrawSelectedFrameFilled(bar.Window, dc, pressed, mark);
    } else {
        PaintCaptionButton(bar.Window, dc, bar.MarkState, mark, bar.Active);
    }
    DrawDropDownArrow(dc, mark, win::COLORREF(vcl::ColorToRGB(GetCaptionButtonColor(bar.MarkState))));
}

void TxbBarItemControlFlatPainter::DrawMarkArrow(const TxbPaintBar& bar, win::HDC dc,
                                                 const win::TRect& rect) const {
    PaintCaptionMark(bar, dc, rect);
}

win::TRect TxbBarItemControlFlatPainter::CalcBarMarkRect(const TxbPaintBar& bar) const {
    const int32_t w = bar.ClientWidth, h = bar.ClientHeight;
    // Docked bars put the mark in an 11-pixel strip at the client's end, the bottom for vertical
    // bars and the right for horizontal ones: a 200 by 26 horizontal client gives {189,0,200,26}.
    // Floating: caption {2,2,150,18} with a 14-pixel close button gives right = 150 - 15 = 135 and
    // the mark {119,2,135,18}; both edges are clamped to the caption's left.
    if (bar.DockingStyle != 0)
        return bar.IsVertical() ? win::TRect{0, h - 11, w, h} : win::TRect{w - 11, 0, w, h};
    // A square at the caption's right end, left of the close button, never left of the caption.
    const win::TRect& c = bar.CaptionRect;
    int32_t right = c.Right;
    if (bar.ShowsCloseButton)
        right -= GetCloseButtonSize().cx + 1;
    return {std::max(c.Left, right - RectHeight(c)), c.Top, std::max(c.Left, right), c.Bottom};
}

void TxbBarItemControlFlatPainter::PaintCaptionCloseButton(const TxbPaintBar& bar, win::HDC dc, win::TRect rect,
                                                           bool) const {
    PaintCaptionButton(bar.Window, dc, bar.CloseButtonState, rect, bar.Active);
    // An "x" of two 2-pixel diagonals in a square with an even side.
    rect.Left += 3;
    rect.Right -= 3;
    rect.Top += 4;
    int32_t side = RectWidth(rect);
    if (side % 2 != 0)
        --side;
    const int32_t l = rect.Left, t = rect.Top, r = l + side, b = t + side;
    const win::COLORREF ink = win::COLORREF(vcl::ColorToRGB(GetCaptionButtonColor(bar.CloseButtonState)));
    // For rect {0,0,16,16} the square starts at (3,4) with side 10: l=3, t=4, r=13, b=14. Each
    // diagonal is two adjacent lines, (3,4)-(12,14) and (4,4)-(13,14) down, (3,13)-(12,3) and
    // (4,13)-(13,3) up, with LineTo leaving out their end points.
    PenLine(dc, ink, l, t, r - 1, b);
    PenLine(dc, ink, l + 1, t, r, b);
    PenLine(dc, ink, l, b - 1, r - 1, t - 1);
    PenLine(dc, ink, l + 1, b - 1, r, t - 1);
}

// Kind 0 is minimize, 1 restore, any other close. Nothing is drawn when the rect is 2 pixels or
// less either way; the last flag is not used.
void TxbBarItemControlFlatPainter::PaintMenuBarCaptionButton(const TxbPaintWindow& w, win::HDC dc, int32_t kind,
                                                             const win::TRect& rect, bool selected, bool pressed,
                                                             bool inactive, bool) const {
    win::TRect inner = rect;
    Shrink(inner);
    const int32_t width = RectWidth(inner), height = RectHeight(inner);
    if (width <= 0 || height <= 0)
        return;
    // The system glyph off screen, its border drawn outside the bitmap.
    win::HDC mem = win::CreateCompatibleDC(dc);
    win::HBITMAP bitmap = win::CreateCompatibleBitmap(dc, width, height);
    win::HGDIOBJ oldBitmap = win::SelectObject(mem, bitmap);
    win::TRect glyph{-1, -1, width + 1, height + 1};
    win::UINT state = kind == 0 ? win::DFCS_CAPTIONMIN : kind == 1 ? win::DFCS_CAPTIONRESTORE : win::DFCS_CAPTIONCLOSE;
    state |= win::DFCS_FLAT | (inactive ? win::DFCS_INACTIVE : 0);
    win::DrawFrameControl(mem, &glyph, win::DFC_CAPTION, state);
    // The button's face under it.
    if (selected && pressed)
        Fill(dc, inner, w.FaceBrush ? w.FaceBrush : SysBrush(win::COLOR_BTNFACE));
    else if (selected)
        Fill(dc, inner, w.SecondaryBrush ? w.SecondaryBrush : SysBrush(win::COLOR_BTNHIGHLIGHT));
    else if (pressed)
        Fill(dc, inner, SelectionOf(w));
    else
        DrawItemBackground(w, dc, false, nullptr, inner);
    // The glyph copied without its background (the colour of its bottom-left pixel, as glyphs are).
    const win::COLORREF background = win::GetPixel(mem, 0, height - 1);
    win::TransparentBlt(dc, inner.Left, inner.Top, width, height, mem, 0, 0, width, height, background);
    // The bitmap is selected out before it and the memory DC are deleted.
    win::SelectObject(mem, oldBitmap);
    win::DeleteObject(bitmap);
    win::DeleteDC(mem);
    // The frame goes round the full rect, on the one-pixel margin left around the face.
    if (selected || pressed)
        FrameSelection(dc, rect);
}

void TxbBarItemControlFlatPainter::DrawQuickItemCheck(const TxbPaintWindow& w, win::HDC dc, bool checked,
                                                      const win::TRect& rect) const {
    // Unchecked: the framed item background; checked: the selection frame plus a 2-pixel strip
    // right of rect in the selection brush.
    if (!checked) {
        FrameItemBackground(w, dc, false, w.Brush, rect);
        return;
    }
    FrameSelection(dc, rect);
    Fill(dc, {rect.Right, rect.Top, rect.Right + 2, rect.Bottom}, SelectionOf(w));
}

// ---- Split buttons, combos, sub items, edits and the small parts

void TxbBarItemControlFlatPainter::PaintDropDownButtonPart(const TxbPaintWindow& w, win::HDC dc,
                                                           const TxbItemPaintState& s, const win::TRect& rect) const {
    win::TRect r = rect;
    // On toolbars the part shares its left pixel with the button.
    if (!w.IsMenu)
        r.Left -= 1;
    // Pressed covers both down and pressed; active means the drop-down part itself is hot.
    const bool hot = s.Selected, pressed = s.Down || s.Pressed, active = s.DropDownSelected;
    win::TRect inner = r;
    // Only a pressed, active part on a toolbar goes unframed, and then its background fills the
    // whole part.
    if (!(pressed && active && !w.IsMenu)) {
        FrameDropDownPart(w, dc, hot, r);
        Shrink(inner);
    }
    DrawItemBackground(w, dc, active || pressed || hot || s.RarelyUsed, GetItemBackgroundBrush(w, s), inner);
    if (w.IsMenu)
        DrawArrowGlyph(dc, r, w.ArrowSize, false, s.Enabled, (hot && WhiteFace()) || pressed);
    else
        DrawArrow(dc, r, true, s.Enabled, hot && !pressed && WhiteFace());
}

void TxbBarItemControlFlatPainter::FrameDropDownPart(const TxbPaintWindow& w, win::HDC dc, bool hot,
                                                     const win::TRect& rect) const {
    // Hot: the selection frame; otherwise button shadow in menus and the window brush on toolbars.
    if (hot)
        FrameSelection(dc, rect);
    else
        win::FrameRect(dc, &rect, w.IsMenu ? SysBrush(win::COLOR_BTNSHADOW) : w.Brush);
}

void TxbBarItemControlFlatPainter::GetComboColors(const TxbPaintWindow& w, TxbItemDrawStates states,
                                                  int32_t& textColor, win::HBRUSH& brush) const {
    // Starts from GetItemColors; unselected combos in menus keep the plain background, and a
    // disabled combo's text turns button shadow.
    GetItemColors(w, states, textColor, brush);
    if (w.IsMenu && !states.Contains(idsSelected))
        brush = w.OwnBrush ? w.OwnBrush : GetBackgroundBrush(w);
    if (!states.Contains(idsEnabled))
        textColor = int32_t(0x80000000u | win::COLOR_BTNSHADOW);
}

win::TRect TxbBarItemControlFlatPainter::PaintComboButton(const TxbPaintWindow& w, win::HDC dc,
                                                          const TxbItemPaintState& s, bool droppedDown,
                                                          int32_t comboButtonWidth, vcl::TColor textColor,
                                                          win::HBRUSH brush, const win::TRect& rect) const {
    // The button is the right comboButtonWidth pixels of rect, and that rect is returned.
    const win::TRect button{rect.Right - comboButtonWidth, rect.Top, rect.Right, rect.Bottom};
    win::TRect inner = button;
    int32_t shift = 0;
    // A hot, enabled button gets the selection frame one pixel outside it, keeping its full inside
    // and an unshifted arrow. Otherwise a ring plus a column just left of the button in button
    // highlight (window brush when disabled), the inside shrunk by one, and a shift of 1 for
    // PlaceComboArrow when the list is dropped down.
    if (s.Selected && s.Enabled) {
        win::TRect outer = button;
        win::InflateRect(&outer, 1, 1);
        FrameSelection(dc, outer);
    } else {
        const win::HBRUSH border = s.Enabled ? SysBrush(win::COLOR_BTNHIGHLIGHT) : w.Brush;
        win::FrameRect(dc, &inner, border);
        Fill(dc, {button.Left - 1, button.Top, button.Left, button.Bottom}, border);
        Shrink(inner);
        shift = droppedDown ? 1 : 0;
    }
    Fill(dc, inner, brush ? brush : w.Brush);
    int32_t size = 0;
    const win::TPoint arrow = PlaceComboArrow(button, shift, size);
    DrawDownTriangle(dc, arrow.X, arrow.Y, size, true, win::COLORREF(vcl::ColorToRGB(textColor)));
    return button;
}

void TxbBarItemControlFlatPainter::DrawDropDownListBorder(win::HDC dc, const win::TRect& rect) const {
    win::TRect r = rect;
    // Button shadow outside, window colour one pixel in.
    win::FrameRect(dc, &r, SysBrush(win::COLOR_BTNSHADOW));
    Shrink(r);
    win::FrameRect(dc, &r, SysBrush(win::COLOR_WINDOW));
}

void TxbBarItemControlFlatPainter::DrawComboListItem(win::HDC dc, const win::TRect& rect, const std::string& text,
                                                     bool valueDrawing) const {
    // The value in the combo's control sits 2 pixels lower, as the edit's text does.
    win::ExtTextOut(dc, rect.Left + 2, rect.Top + (valueDrawing ? 2 : 0), win::ETO_OPAQUE, &rect, text.c_str(),
                    win::UINT(text.size()), nullptr);
}

int32_t TxbBarItemControlFlatPainter::GetSubItemArrowSize(const TxbPaintItem& item) const {
    // The main menu's toolbar uses a fixed 8; other windows the base size.
    return item.Window.Toolbar && item.Window.MainMenu ? 8
                                                       : TxbBarItemControlPainter::GetSubItemArrowSize(item);
}

int32_t TxbBarItemControlFlatPainter::CalcSubItemHeight(const TxbPaintItem& item) const {
    // Menu sub items are 2 pixels taller and 9 wider than the base; elsewhere the base size
    // stands.
    return TxbBarItemControlPainter::CalcSubItemHeight(item) + (item.Window.IsMenu ? 2 : 0);
}

int32_t TxbBarItemControlFlatPainter::CalcSubItemWidth(const TxbPaintItem& item) const {
    return TxbBarItemControlPainter::CalcSubItemWidth(item) + (item.Window.IsMenu ? 9 : 0);
}

void TxbBarItemControlFlatPainter::PaintEditFrame(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                                  bool active, win::TRect& rect) const {
    // Active: the selection frame; in menus the window brush; enabled toolbar edits the framed
    // item background; disabled ones button shadow. rect ends one pixel in.
    if (active)
        FrameSelection(dc, rect);
    else if (w.IsMenu)
        win::FrameRect(dc, &rect, w.Brush);
    else if (s.Enabled)
        FrameItemBackground(w, dc, s.RarelyUsed, w.Brush, rect);
    else
        win::FrameRect(dc, &rect, SysBrush(win::COLOR_BTNSHADOW));
    Shrink(rect);
}

void TxbBarItemControlFlatPainter::PaintEdit(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                             bool active, const win::TRect& rect, const std::string& caption) const {
    // Only the caption part is painted here: selection frame and fill for an active menu edit,
    // otherwise the item background.
    const win::TRect part = CalcEditCaptionPart(w, rect, caption);
    const bool menuActive = w.IsMenu && active;
    if (menuActive) {
        win::TRect inner = part;
        FrameSelection(dc, inner);
        Shrink(inner);
        Fill(dc, inner, SelectionOf(w));
    } else {
        DrawItemBackground(w, dc, s.RarelyUsed, w.Brush, part);
    }
    // Right-aligned, ending 5 pixels before the edit part (which starts 4 pixels after the caption part).
    TxbItemPaintState captionState = s;
    // The caption is drawn as selected only when the menu edit is active.
    captionState.Selected = menuActive;
    PaintItemCaption(w, dc, captionState, false, 2, true, {part.Left, part.Top, part.Right - 1, part.Bottom}, caption);
    // The gap after the caption part, up to 4 pixels and never past rect, takes the window brush;
    // the rarely-used flag counts only in menus.
    const win::TRect gap{part.Right, rect.Top, std::min(rect.Right, part.Right + 4), rect.Bottom};
    DrawItemBackground(w, dc, w.IsMenu && s.RarelyUsed, w.Brush, gap);
}

void TxbBarItemControlFlatPainter::SetEditMargins(win::HWND edit) const {
    // The formatting rectangle of the multi-line edit: its client area less 2 on each side.
    win::TRect r{};
    win::GetClientRect(edit, &r);
    win::InflateRect(&r, -2, -2);
    // EM_SETRECTNP sets the formatting rectangle without redrawing the edit.
    win::SendMessage(edit, win::EM_SETRECTNP, 0, win::LPARAM(&r));
}

void TxbBarItemControlFlatPainter::SelectEditText(win::HWND edit, bool notify) const {
    // With notify, the edit itself receives WM_COMMAND with EN_CHANGE, control id 0 and its own
    // handle; EM_SETSEL 0, -1 then selects all its text.
    if (notify)
        win::SendMessage(edit, win::WM_COMMAND, win::MAKEWPARAM(0, win::EN_CHANGE), win::LPARAM(edit));
    win::SendMessage(edit, win::EM_SETSEL, 0, -1);
}

void TxbBarItemControlFlatPainter::DrawTextButton(win::HDC dc, bool, const std::string& text,
                                                  const win::TRect& rect) const {
    // Two rings, button shadow then face, with the text drawn over the full rect; the flag is not
    // used.
    win::TRect r = rect;
    win::FrameRect(dc, &r, SysBrush(win::COLOR_BTNSHADOW));
    Shrink(r);
    win::FrameRect(dc, &r, SysBrush(win::COLOR_BTNFACE));
    DrawPlainText(dc, rect, false, text, 0);
}

void TxbBarItemControlFlatPainter::DrawSpinArrow(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                                 bool up, const win::TRect& rect, int32_t splitY, int32_t size,
                                                 int32_t offset) const {
    // The upper half is one pixel taller.
    const win::TRect part = up ? win::TRect{rect.Left, rect.Top, rect.Right, splitY + 1}
                               : win::TRect{rect.Left, splitY + 1, rect.Right, rect.Bottom};
    PaintSpinHalf(w, dc, s, up, part, size, offset, true);
}

void TxbBarItemControlFlatPainter::PaintCaptionItemBody(const TxbPaintWindow& w, win::HDC dc,
                                                        const TxbItemPaintState& s, const win::TRect& body) const {
    // Unselected: the static brush; selected: the selection frame with the selection brush one
    // pixel in.
    if (!s.Selected) {
        Fill(dc, body, GetStaticBrush());
        return;
    }
    win::TRect inner = body;
    FrameSelection(dc, inner);
    Shrink(inner);
    Fill(dc, inner, SelectionOf(w));
}

} // namespace bars
