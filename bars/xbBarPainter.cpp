/*
 * Implements the base painter family's default metrics, brushes and drawing requests, plus the few
 * flat and XP overrides not written inline. Metrics and brushes come from system metrics, system
 * colours or the manager record. The public Draw requests copy the item's window or state where
 * they must change it, then hand off to the virtual Paint hooks the families override.
 * DrawWindowBackground dispatches on the record's background kind: it handles brush, solid and
 * tiled fills itself and sends the other kinds to the window's own family. Each family's single
 * instance is a function-local static built on its first use.
 */
#include "bars/xbBarPainter.h"

#include "bars/xbBarDraw.h"
#include "bars/xbBarUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/kernel/MulDiv.h"
#include "platform/win/user/Menus.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/User.h"
#include "platform/win/user/controls/CommCtrl.h"

namespace bars {

// The floating border follows the system's sizing-frame width, and its height follows SM_CYFRAME
// below.
int32_t TxbBarItemControlPainter::GetFloatingBorderWidth() const { return win::GetSystemMetrics(win::SM_CXFRAME); }

win::TSize TxbBarItemControlPainter::GetSizeGripSize(const TxbPaintManager&) const {
    // The size grip is as large as a horizontal scroll bar's arrow.
    return {win::GetSystemMetrics(win::SM_CXHSCROLL), win::GetSystemMetrics(win::SM_CYHSCROLL)};
}

int32_t TxbBarItemControlPainter::GetFloatingBorderHeight() const {
    return win::GetSystemMetrics(win::SM_CYFRAME);
}

int32_t TxbBarItemControlPainter::GetButtonArrowWidth(const TxbPaintManager& manager) const {
    // The manager's width is doubled for large icons, then made odd: 11 stays 11, with large icons
    // 22 becomes 23, and an even 10 becomes 11.
    int32_t width = manager.ButtonArrowWidth * (manager.LargeIcons ? 2 : 1);
    return width % 2 == 0 ? width + 1 : width;
}

int32_t TxbBarItemControlPainter::GetLargeButtonArrowWidth(const TxbPaintManager& manager) const {
    return manager.LargeButtonArrowWidth;
}

int32_t TxbBarItemControlPainter::GetSmallCaptionHeight() const {
    win::NONCLIENTMETRICS metrics;
    // If the non-client metrics can't be read, the small caption metric less one pixel is used
    // instead.
    if (!win::SystemParametersInfo(win::SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        return win::GetSystemMetrics(win::SM_CYSMCAPTION) - 1;
    return metrics.iSmCaptionHeight;
}

// The base edit style is ES_AUTOHSCROLL alone; the flat and XP families add ES_MULTILINE.
win::DWORD TxbBarItemControlPainter::GetEditStyle() const { return win::ES_AUTOHSCROLL; }

void TxbBarItemControlPainter::GetItemColors(const TxbPaintWindow& w, TxbItemDrawStates, int32_t& textColor,
                                             win::HBRUSH& brush) const {
    // The text colour is the button-text index with the high bit set; the brush is the window's
    // own one if it has one, else the family's background brush.
    textColor = int32_t(0x80000000u | win::COLOR_BTNTEXT);
    brush = w.OwnBrush ? w.OwnBrush : GetBackgroundBrush(w);
}

int32_t TxbBarItemControlPainter::GetMenuCaptionOffset(const TxbPaintWindow& w) const {
    // In a menu the caption starts one pixel past the glyph column, whose width is the row height,
    // so a 22-pixel row gives 23; on a toolbar there is no offset.
    return w.IsMenu ? w.MenuRowHeight + 1 : 0;
}

int32_t TxbBarItemControlPainter::GetCaptionColor(bool active) const {
    return int32_t(0x80000000u | (active ? win::COLOR_ACTIVECAPTION : win::COLOR_INACTIVECAPTION));
}

int32_t TxbBarItemControlPainter::GetCaptionTextColor() const {
    return int32_t(0x80000000u | win::COLOR_CAPTIONTEXT);
}

int32_t TxbBarItemControlPainter::GetCaptionButtonColor(int32_t) const {
    return int32_t(0x80000000u | win::COLOR_CAPTIONTEXT);
}

win::HBRUSH TxbBarItemControlPainter::GetBarBrush(const TxbPaintManager& manager) const {
    return manager.FlatFaceBrush;
}

win::HBRUSH TxbBarItemControlPainter::GetBackgroundBrush(const TxbPaintWindow&) const {
    return win::GetSysColorBrush(win::COLOR_BTNFACE);
}

win::HBRUSH TxbBarItemControlPainter::GetBarBackgroundBrush(const TxbPaintWindow& w) const {
    return GetBackgroundBrush(w);
}

win::HBRUSH TxbBarItemControlPainter::GetSecondaryBrush(const TxbPaintWindow&) const {
    // The bar library's checked pattern of button highlight and button face.
    win::HBRUSH dither = DitherBrush();
    // When DitherBrush yields nothing, the plain button-highlight brush stands in.
    return dither ? dither : win::GetSysColorBrush(win::COLOR_BTNHIGHLIGHT);
}

win::HBRUSH TxbBarItemControlPainter::GetFaceBrush(const TxbPaintWindow&) const {
    return win::GetSysColorBrush(win::COLOR_BTNFACE);
}

win::HBRUSH TxbBarItemControlPainter::GetSelectionBrush(const TxbPaintWindow&) const {
    return win::GetSysColorBrush(win::COLOR_HIGHLIGHT);
}

void TxbBarItemControlPainter::DrawDockBackground(const TxbPaintDock&, win::HDC dc, int32_t color,
                                                  win::HBRUSH brush, const win::TRect& rect,
                                                  const win::TRect& offsetRect) const {
    // The base dock background ignores the dock record: it fills with the brush or colour and has
    // no bitmap to tile.
    FillRectOrTileBitmap(dc, rect, offsetRect, nullptr, color, brush);
}

void TxbBarItemControlPainter::DrawDockedBarBackground(const TxbPaintWindow& w, win::HDC dc, int32_t color,
                                                       win::HBRUSH brush, const win::TRect& rect,
                                                       const win::TRect& offsetRect) const {
    // The dock's background at the bar's place, so that a dock bitmap continues under the bar.
    const TxbPaintDockUnder& under = w.DockUnder;
    // Without a dock under the bar, the bar's own plain fill is used.
    if (!under.Present) {
        FillRectOrTileBitmap(dc, rect, offsetRect, nullptr, color, brush);
        return;
    }
    win::TRect offset = offsetRect;
    // The offset rect is moved by the bar's place on the dock, so a tiled picture lines up with
    // the dock's picture.
    win::OffsetRect(&offset, under.Offset.X, under.Offset.Y);
    // Tiling takes precedence over the dock's painter; when the dock is not tiled and its record
    // or painter is missing, nothing is painted.
    if (under.Tiled)
        FillRectOrTileBitmap(dc, rect, offset, under.Bitmap, color, brush);
    else if (under.Dock && under.Painter)
        under.Painter->DrawDockBackground(*under.Dock, dc, color, brush, rect, offset);
}

void TxbBarItemControlPainter::DrawWindowBackground(const TxbPaintWindow& record, win::HDC dc, win::HBRUSH brush,
                                                    const win::TRect& rect, int32_t face) const {
    const TxbPaintBackground& b = record.Background;
    // A null brush means the record's own background brush.
    if (!brush)
        brush = record.Brush;
    win::TRect offset = rect;
    // offset is rect moved by the client origin, which places pictures and gradients in window
    // coordinates.
    win::OffsetRect(&offset, b.Origin.X, b.Origin.Y);
    switch (b.Kind) {
    case pbBrush:
        win::FillRect(dc, &rect, brush);
        return;
    case pbSolid: {
        // A solid colour gets a temporary brush, created and deleted within this call.
        win::HBRUSH solid = win::CreateSolidBrush(b.Color);
        win::FillRect(dc, &rect, solid);
        win::DeleteObject(win::ToGdiObj(solid));
        return;
    }
    case pbTiled:
        FillRectOrTileBitmap(dc, rect, offset, b.Bitmap, face, brush);
        return;
    default:
        break;
    }
    // The rest read the window as it is, not as an item's copy of its record says the item is drawn.
    TxbPaintWindow own;
    const TxbPaintWindow* w = &record;
    // The record is copied only when the item's copy differs from the window's own menu flag or
    // arrow size; otherwise the given record is used as is.
    if (record.IsMenu != b.IsMenu || record.ArrowSize != b.ArrowSize) {
        own = record;
        own.IsMenu = b.IsMenu;
        own.ArrowSize = b.ArrowSize;
        w = &own;
    }
    // The window's own family draws the remaining kinds, and this family does so when the record
    // names none.
    const TxbBarItemControlPainter* family = b.Painter ? b.Painter : this;
    switch (b.Kind) {
    case pbStatusBar: {
        // The status background is one picture over the whole window; rect shows its part of it.
        const win::TRect whole{rect.Left - offset.Left, rect.Top - offset.Top,
                               rect.Left - offset.Left + b.WindowSize.cx, rect.Top - offset.Top + b.WindowSize.cy};
        // whole starts at minus the client origin, so it spans the whole window for any rect:
        // origin (3, 20) and a 200 x 40 window give (-3, -20, 197, 20). The clip limits drawing to
        // rect, and RestoreDC undoes the clip.
        const int saved = win::SaveDC(dc);
        win::IntersectClipRect(dc, rect.Left, rect.Top, rect.Right, rect.Bottom);
        family->DrawFloatingBackground(*w, dc, face, brush, whole);
        win::RestoreDC(dc, saved);
        return;
    }
    case pbBar:
        // A floating toolbar tiles the manager's bar bitmap by default, while a docked one shows
        // its dock underneath.
        if (w->Floating)
            family->DrawFloatingBarBackground(*w, dc, face, brush, rect, offset);
        else
            family->DrawDockedBarBackground(*w, dc, face, brush, rect, offset);
        return;
    case pbMenu: {
        // The menu record is built on the spot from the window record, the side strip and the
        // background's rarely used flag; its other menu fields keep their defaults.
        TxbPaintMenu menu;
        menu.Window = *w;
        menu.Window.IsMenu = true;
        menu.SideBarWidth = w->SideBarWidth;
        menu.RarelyUsedRow = b.RarelyUsedRow;
        family->DrawMenuBackground(menu, dc, vcl::TColor(face), brush, rect, b.Bitmap);
        return;
    }
    default:
        return;
    }
}

void TxbBarItemControlPainter::DrawFloatingBarBackground(const TxbPaintWindow& w, win::HDC dc, int32_t color,
                                                         win::HBRUSH brush, const win::TRect& rect,
                                                         const win::TRect& offsetRect) const {
    // Tiles the manager's bar bitmap, or fills with the brush when there is none.
    FillRectOrTileBitmap(dc, rect, offsetRect, w.Manager.BarBitmap, color, brush);
}

void TxbBarItemControlPainter::DrawFloatingBackground(const TxbPaintWindow&, win::HDC dc, int32_t,
                                                      win::HBRUSH brush, const win::TRect& rect) const {
    win::FillRect(dc, &rect, brush);
}

void TxbBarItemControlPainter::FillOwnerJoint(const TxbPaintWindow& w, win::HDC dc) const {
    // Nothing is filled when the window meets no opening item.
    if (w.OwnerJoint.IsEmpty())
        return;
    // The manager's flat face brush is used when present, else the family's background brush.
    win::HBRUSH brush = GetBarBrush(w.Manager);
    win::FillRect(dc, &w.OwnerJoint, brush ? brush : GetBackgroundBrush(w));
}

win::TRect TxbBarItemControlPainter::GetDockedFrameWidths(const TxbPaintBar&) const {
    // Every side gets the same docked frame width: 1 by default, 0 in the XP family.
    const int32_t w = GetDockedFrameWidth();
    return {w, w, w, w};
}

void TxbBarItemControlPainter::FillCaption(const TxbPaintWindow&, win::HDC dc, win::HBRUSH brush,
                                           const win::TRect& rect) const {
    win::FillRect(dc, &rect, brush);
}

// ---- What the painters read

int32_t TxbBarItemControlPainter::GetSubItemArrowSizeFor(win::HFONT font) {
    win::LOGFONT lf{};
    // Without a font, or when its data can't be read, the arrow is 4 pixels; otherwise it is half
    // the absolute height, e.g. -13 gives 6.
    if (!font || !win::GetObject(font, sizeof(lf), &lf))
        return 4;
    return (lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight) / 2;
}

TxbItemPaintState TxbBarItemControlPainter::MakePaintState(TxbItemDrawStates states, bool rarelyUsed) {
    // idsInMenu and idsVertical have no field here; the item's PaintType says how it is drawn.
    TxbItemPaintState s;
    s.Enabled = states.Contains(idsEnabled);
    s.Selected = states.Contains(idsSelected);
    s.Pressed = states.Contains(idsPressed);
    s.Down = states.Contains(idsDown);
    s.OpensMenu = states.Contains(idsOpensMenu);
    s.DropDownSelected = states.Contains(idsDropDownSelected);
    s.CaptionOnly = states.Contains(idsCaptionOnly);
    s.HasGlyph = states.Contains(idsGlyph);
    s.RarelyUsed = rarelyUsed;
    return s;
}

// ---- The item controls' and windows' requests

void TxbBarItemControlPainter::DrawItemGlyph(const TxbPaintItem& item, win::HDC dc, const win::TRect& rect,
                                             const win::TRect* glyphRect) const {
    TxbPaintWindow w = item.Window;
    // The copy is a menu exactly when the item is drawn as a menu row, whatever the window itself
    // is.
    w.IsMenu = item.PaintType == ptMenu;
    TxbItemPaintState s = item.State;
    // The open-menu joint is kept only for an item that is down and opens a menu; every other
    // state drops it.
    if (!(s.Down && s.OpensMenu))
        s.OpenMenuJoint = {};
    // Caption-only items get no glyph; large images are used only on a toolbar with large icons.
    const TxbGlyphSource glyph = s.CaptionOnly ? TxbGlyphSource{} : item.GlyphFor(!w.IsMenu && w.LargeIcons);
    PaintItemGlyph(w, dc, rect, s, glyph, glyphRect);
}

void TxbBarItemControlPainter::DrawMenuButton(const TxbPaintItem& item, win::HDC dc,
                                              const win::TRect& rect) const {
    TxbPaintWindow w = item.Window;
    // A menu button is always drawn as a menu row, so it always takes the small images.
    w.IsMenu = true;
    TxbItemPaintState s = item.State;
    // Menu buttons never see the joint; they draw from a copy of the state with the joint cleared.
    s.OpenMenuJoint = {};
    const TxbGlyphSource glyph = s.CaptionOnly ? TxbGlyphSource{} : item.GlyphFor(false);
    PaintMenuButton(w, dc, s, rect, item.Caption, glyph);
}

void TxbBarItemControlPainter::DrawItemCaption(const TxbPaintItem& item, win::HDC dc, int32_t alignment,
                                               const win::TRect& rect, const std::string& text, bool clip,
                                               bool rotated, bool keepColor) const {
    TxbItemPaintState s = item.State;
    // Captions are likewise drawn from a state copy without the joint.
    s.OpenMenuJoint = {};
    PaintItemCaption(item.Window, dc, s, keepColor, alignment, clip, rect, text, rotated);
}

void TxbBarItemControlPainter::DrawLoweredFrame(const TxbPaintItem&, win::HDC dc, win::TRect& rect) const {
    PaintLoweredFrame(dc, rect);
}

void TxbBarItemControlPainter::DrawToolbarSeparator(const TxbPaintWindow& w, win::HDC dc, bool across,
                                                    win::HBRUSH brush, const win::TRect& rect) const {
    PaintToolbarSeparator(w, dc, across, brush, rect);
}

void TxbBarItemControlPainter::DrawDockedFrame(const TxbPaintBar& bar, win::HDC dc,
                                               const win::TRect& rect) const {
    PaintDockedFrame(bar, dc, rect);
}

void TxbBarItemControlPainter::DrawFloatingFrame(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                                                 int32_t borderWidth, const win::TRect& rect) const {
    PaintFloatingFrame(bar, dc, brush, borderWidth, rect);
}

void TxbBarItemControlPainter::FillCaptionButton(const TxbPaintWindow& w, win::HDC dc, int32_t state,
                                                 const win::TRect& rect) const {
    PaintCaptionButton(w, dc, state, rect, true);
}

void TxbBarItemControlPainter::DrawCaptionCloseButton(const TxbPaintBar& bar, win::HDC dc,
                                                      const win::TRect& rect) const {
    // Close-button state 2 is drawn pressed; states 0 and 1 are not.
    PaintCaptionCloseButton(bar, dc, rect, bar.CloseButtonState == 2);
}

void TxbBarItemControlPainter::DrawMarkBackground(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                                                  const win::TRect& rect) const {
    PaintMarkBackground(bar, dc, brush, rect);
}

void TxbBarItemControlPainter::DrawMarkChevrons(const TxbPaintBar& bar, win::HDC dc,
                                                const win::TRect& rect) const {
    PaintMarkChevrons(bar, dc, rect);
}

win::TRect TxbBarItemControlPainter::CalcMarkRect(const TxbPaintBar& bar) const {
    // The base CalcBarMarkRect returns an empty rect, so the mark is empty unless a family
    // overrides it.
    return CalcBarMarkRect(bar);
}

void TxbBarItemControlPainter::DrawMenuBarCaptionButton(const TxbPaintWindow& w, int32_t kind,
                                                        const win::TRect& rect, win::HDC dc, bool selected,
                                                        bool pressed, bool inactive, bool flat) const {
    PaintMenuBarCaptionButton(w, dc, kind, rect, selected, pressed, inactive, flat);
}

int32_t TxbBarItemControlFlatPainter::GetButtonArrowWidth(const TxbPaintManager& manager) const {
    // Flat arrows are one pixel narrower than the base width: 11 becomes 10, and with large icons
    // 23 becomes 22.
    return TxbBarItemControlPainter::GetButtonArrowWidth(manager) - 1;
}

int32_t TxbBarItemControlFlatPainter::GetLargeButtonArrowWidth(const TxbPaintManager& manager) const {
    // The large width is the manager's value less one, with no odd rounding: 13 gives 12.
    return TxbBarItemControlPainter::GetLargeButtonArrowWidth(manager) - 1;
}

win::DWORD TxbBarItemControlFlatPainter::GetEditStyle() const { return win::ES_AUTOHSCROLL | win::ES_MULTILINE; }

int32_t TxbBarItemControlXPPainter::GetButtonArrowWidth(const TxbPaintManager& manager) const {
    // XP arrows are three pixels wider than the base width: 11 gives 14, and with large icons 26.
    return TxbBarItemControlPainter::GetButtonArrowWidth(manager) + 3;
}

int32_t TxbBarItemControlXPPainter::GetLargeButtonArrowWidth(const TxbPaintManager& manager) const {
    // The manager's large width plus three, with no odd rounding: 13 gives 16.
    return TxbBarItemControlPainter::GetLargeButtonArrowWidth(manager) + 3;
}

win::DWORD TxbBarItemControlXPPainter::GetEditStyle() const { return win::ES_AUTOHSCROLL | win::ES_MULTILINE; }

const TxbBarItemControlPainter* StandardPainter() {
    // A function-local static: initialised once on the first call and kept for the program's life,
    // so every caller gets the same pointer and families can be compared by address; the other
    // accessors below work the same way.
    static const TxbBarItemControlStandardPainter painter;
    return &painter;
}

const TxbBarItemControlPainter* EnhancedPainter() {
    static const TxbBarItemControlEnhancedPainter painter;
    return &painter;
}

const TxbBarItemControlPainter* FlatPainter() {
    static const TxbBarItemControlFlatPainter painter;
    return &painter;
}

const TxbBarItemControlPainter* Office11Painter() {
    static const TxbBarItemControlOffice11Painter painter;
    return &painter;
}

const TxbBarItemControlPainter* XPPainter() {
    static const TxbBarItemControlXPPainter painter;
    return &painter;
}

} // namespace bars
