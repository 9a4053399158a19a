// The look of the system's visual styles: toolbar buttons, separators, grips, the end mark, caption and MDI
// buttons, combo buttons, edits, spin buttons, progress bars, size grips and dock backgrounds are theme
// parts; sizes come from the theme. The family is chosen only while visual styles are on (else XP paints as
// Enhanced); where it shares the Standard or the flat look it asks those families' instances.
#include "bars/xbBarDraw.h"
#include "bars/xbBarPainter.h"
#include "lookandfeel/xbThemeManager.h"
#include "lookandfeel/xbUxTheme.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/win/gdi/Gdi.h"

#include <algorithm>

namespace bars {

namespace {

using lookandfeel::TxbThemeElement;

// Parts and states of the elements drawn here.
constexpr int TP_BUTTON = 1, TP_SPLITBUTTON = 3, TP_SPLITBUTTONDROPDOWN = 4, TP_SEPARATOR = 5, TP_SEPARATORVERT = 6;
// ButtonState chooses among the TS_ states for toolbar buttons, and the drop-down part, mark, text
// button and separator calls below pass them straight to the theme.
constexpr int TS_NORMAL = 1, TS_HOT = 2, TS_PRESSED = 3, TS_DISABLED = 4, TS_CHECKED = 5;
constexpr int RP_BACKGROUND = 0, RP_GRIPPER = 1, RP_GRIPPERVERT = 2;
constexpr int WP_MDIMINBUTTON = 16, WP_MDICLOSEBUTTON = 20, WP_MDIRESTOREBUTTON = 22;
constexpr int SP_BACKGROUND = 0, SP_GRIPPER = 3;
constexpr int CP_DROPDOWNBUTTON = 1;
constexpr int SPNP_UP = 1, SPNP_DOWN = 2;
constexpr int PP_BAR = 1, PP_BARVERT = 2, PP_CHUNK = 3, PP_CHUNKVERT = 4;

// A theme handle is asked for on every call. A null result means no theme is open for that
// element, and each helper below checks for it.
win::HTHEME Theme(TxbThemeElement element) { return lookandfeel::OpenElementTheme(element); }

// When no theme is open, nothing is drawn. Callers that need the area covered therefore paint the
// item background before calling this.
void DrawPart(TxbThemeElement element, win::HDC dc, int part, int state, const win::TRect& rect) {
    if (win::HTHEME theme = Theme(element))
        lookandfeel::DrawThemeBackground(theme, dc, part, state, &rect, nullptr);
}

// The part's true size, or the fallback when the theme has none.
win::TSize PartSize(TxbThemeElement element, int part, int state, win::TSize fallback) {
    // The size starts at zero and is only read when GetThemePartSize returns 0. A missing theme or
    // any nonzero result returns the caller's fallback unchanged.
    win::SIZE size{0, 0};
    win::HTHEME theme = Theme(element);
    if (!theme || lookandfeel::GetThemePartSize(theme, nullptr, part, state, win::TS_TRUE, &size) != 0)
        return fallback;
    return {size.cx, size.cy};
}

// The content margins of a part, measured on a 100 x 100 rect (left, top, right, bottom).
win::TRect ContentMargins(TxbThemeElement element, int part, int state) {
    // The margins are read off a fixed 100 x 100 box. For example, a content rect of {3, 4, 97,
    // 95} gives margins {3, 4, 3, 5}. On failure the result is all zeros, so the sums built from
    // it add nothing.
    const win::TRect bounds{0, 0, 100, 100};
    win::TRect content = bounds;
    win::HTHEME theme = Theme(element);
    if (!theme || lookandfeel::GetThemeBackgroundContentRect(theme, nullptr, part, state, &bounds, &content) != 0)
        return {};
    return {content.Left, content.Top, 100 - content.Right, 100 - content.Bottom};
}

// This is true only when a theme is open and GetThemeColor returns 0. When no theme is open,
// colour is not written to, so a value the caller filled in beforehand stays.
bool ThemeColor(TxbThemeElement element, int part, int state, int property, win::COLORREF& colour) {
    win::HTHEME theme = Theme(element);
    return theme && lookandfeel::GetThemeColor(theme, part, state, property, &colour) == 0;
}

// The toolbar state of an item: disabled, pressed, checked (down), hot, normal.
int ButtonState(const TxbItemPaintState& s) {
    // The order of the checks sets the priority. Pressed beats Down, and Down beats Selected, so
    // an enabled item that is both Down and Selected gets TS_CHECKED rather than TS_HOT.
    if (!s.Enabled)
        return TS_DISABLED;
    if (s.Pressed)
        return TS_PRESSED;
    if (s.Down)
        return TS_CHECKED;
    return s.Selected ? TS_HOT : TS_NORMAL;
}

// A static_cast with no runtime check, so FlatPainter() must return an instance of the flat
// family. Standard() below relies on the same rule for StandardPainter().
const TxbBarItemControlFlatPainter* Flat() { return static_cast<const TxbBarItemControlFlatPainter*>(FlatPainter()); }

const TxbBarItemControlStandardPainter* Standard() {
    return static_cast<const TxbBarItemControlStandardPainter*>(StandardPainter());
}

// Takes the rect by reference so callers can pass temporaries, and hands FillRect its address.
void FillWith(win::HDC dc, const win::TRect& rect, win::HBRUSH brush) { win::FillRect(dc, &rect, brush); }

} // namespace

// ---- Sizes the theme answers

int32_t TxbBarItemControlXPPainter::GetGripBarWidth() const {
    // Only cx is read. The base width sits in the fallback's cx, so an unthemed rebar keeps the
    // base answer.
    return PartSize(lookandfeel::teRebar, RP_GRIPPER, 1, {TxbBarItemControlPainter::GetGripBarWidth(), 0}).cx;
}

int32_t TxbBarItemControlXPPainter::GetToolbarSeparatorSize() const {
    // Same pattern as the grip width: the theme separator's width, or the base size when the theme
    // gives none.
    return PartSize(lookandfeel::teToolBar, TP_SEPARATOR, 1, {TxbBarItemControlPainter::GetToolbarSeparatorSize(), 0})
        .cx;
}

int32_t TxbBarItemControlXPPainter::GetComboButtonWidth(win::HDC dc, int32_t digitWidth) const {
    // The base width is always computed, because it is the fallback that PartSize returns when the
    // combo box theme has no size.
    const int32_t fallback = TxbBarItemControlPainter::GetComboButtonWidth(dc, digitWidth);
    return PartSize(lookandfeel::teComboBox, CP_DROPDOWNBUTTON, 1, {fallback, 0}).cx;
}

win::TSize TxbBarItemControlXPPainter::GetCloseButtonSize() const {
    // The fallback is the base close-button size as a whole, so both dimensions fall back
    // together.
    return PartSize(lookandfeel::teWindow, WP_SMALLCLOSEBUTTON, 1, TxbBarItemControlPainter::GetCloseButtonSize());
}

// The drop-down's grip strip holds the themed close button with 2 pixels above and below, and the themed
// size grip with a pixel to spare.
int32_t TxbBarItemControlXPPainter::GetGripStripHeight() const {
    // For example, a close button 14 tall needs 18, and a size grip 16 tall needs 17, so the strip
    // is 18.
    return std::max(GetThemedCloseButtonSize(nullptr).cy + 4, GetThemedSizeGripSize(nullptr).cy + 1);
}

void TxbBarItemControlXPPainter::DrawDropDownNC(win::HWND window, bool hasGripBar, int32_t corner,
                                                win::TRect& closeRect, win::TRect& gripRect, bool closeHot,
                                                bool closePressed) const {
    // The strip height computed above is handed on, so the non-client layout and
    // GetGripStripHeight always agree.
    PaintDropDownNonClient(window, hasGripBar, true, corner, closeRect, gripRect, closeHot, closePressed,
                           {GetGripStripHeight(), true});
}

win::TSize TxbBarItemControlXPPainter::GetSizeGripSize(const TxbPaintManager& manager) const {
    // Queried with state 0, unlike the toolbar and rebar parts above, which use state 1.
    return PartSize(lookandfeel::teStatus, SP_GRIPPER, 0, TxbBarItemControlPainter::GetSizeGripSize(manager));
}

int32_t TxbBarItemControlXPPainter::GetButtonHeightIndent() const {
    // Without a toolbar theme the base indent is used. Otherwise it is the split button's top plus
    // bottom content margin, for example 3 + 3 = 6.
    if (!Theme(lookandfeel::teToolBar))
        return TxbBarItemControlPainter::GetButtonHeightIndent();
    const win::TRect m = ContentMargins(lookandfeel::teToolBar, TP_SPLITBUTTON, 1);
    return m.Top + m.Bottom;
}

int32_t TxbBarItemControlXPPainter::GetButtonWidthIndent() const {
    // When themed, the width indent reuses the vertical margins rather than the left and right
    // ones.
    return Theme(lookandfeel::teToolBar) ? GetButtonHeightIndent() : TxbBarItemControlPainter::GetButtonWidthIndent();
}

int32_t TxbBarItemControlXPPainter::GetMenuRowIndent() const {
    // Without an edit theme the base indent is used. Otherwise the edit text margins are added
    // plus 5, for example 2 + 2 + 5 = 9.
    if (!Theme(lookandfeel::teEdit))
        return TxbBarItemControlPainter::GetMenuRowIndent();
    const win::TRect m = ContentMargins(lookandfeel::teEdit, EP_EDITTEXT, ETS_NORMAL);
    return m.Left + m.Right + 5;
}

int32_t TxbBarItemControlXPPainter::GetMenuSeparatorHeight() const {
    // Only cy is read, so the base height sits in the fallback's cy.
    return PartSize(lookandfeel::teToolBar, TP_SEPARATORVERT, 1, {0, TxbBarItemControlPainter::GetMenuSeparatorHeight()})
        .cy;
}

int32_t TxbBarItemControlXPPainter::GetProgressChunkSize() const {
    // A chunk's height plus the bar's top and bottom margins. For example, a chunk 11 tall with
    // margins 3 and 3 gives 17. If the chunk size is unavailable, its {0, 0} fallback leaves only
    // the margins.
    if (!Theme(lookandfeel::teProgress))
        return TxbBarItemControlPainter::GetProgressChunkSize();
    const win::TRect m = ContentMargins(lookandfeel::teProgress, PP_BAR, 0);
    return PartSize(lookandfeel::teProgress, PP_CHUNK, 0, {0, 0}).cy + m.Top + m.Bottom;
}

vcl::TColor TxbBarItemControlXPPainter::GetProgressColor() const {
    // The theme chunk's fill colour wins. The base colour is used only when that lookup fails.
    win::COLORREF colour = 0;
    if (ThemeColor(lookandfeel::teProgress, PP_CHUNK, 0, win::TMT_FILLCOLOR, colour))
        return vcl::TColor(colour);
    return TxbBarItemControlPainter::GetProgressColor();
}

vcl::TColor TxbBarItemControlXPPainter::GetDisabledGlyphFadeColor(const TxbPaintWindow&) const {
    // 70 % of the toolbar's fill colour with 30 % button shadow.
    const win::COLORREF fill = GetThemedToolbarFillColor(), shadow = win::GetSysColor(win::COLOR_BTNSHADOW);
    // Each byte is mixed on its own, then shifted back into place. For example, a fill byte of 200
    // and a shadow byte of 100 give (14000 + 3000) / 100 = 170. Only the three low bytes are set.
    auto mix = [&](int shift) { return ((int((fill >> shift) & 0xFF) * 70 + int((shadow >> shift) & 0xFF) * 30) / 100) << shift; };
    return vcl::TColor(mix(0) | mix(8) | mix(16));
}

// ---- Brushes and answers

win::HBRUSH TxbBarItemControlXPPainter::GetBackgroundBrush(const TxbPaintWindow& w) const {
    // The manager's themed bar brush is used when it exists. A null brush falls back to the base
    // answer.
    win::HBRUSH brush = w.Manager.ThemedBarBrush;
    return brush ? brush : TxbBarItemControlPainter::GetBackgroundBrush(w);
}

bool TxbBarItemControlXPPainter::HasShadow(const TxbPaintWindow& w) const {
    // Only floating windows get a shadow, whatever the theme.
    return w.Floating;
}

bool TxbBarItemControlXPPainter::IsMainMenuBarItem(const TxbPaintItem& item) const {
    // Requires all three: a toolbar window, a main-menu window and a sub-item control.
    return item.Window.Toolbar && item.Window.MainMenu && item.SubItemControl;
}

// ---- Items

void TxbBarItemControlXPPainter::DrawButtonFace(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                                win::TRect rect, win::HBRUSH brush) const {
    // In menus, a glyphless item that is selected or rarely used, and not down, is filled flat
    // instead of themed. The brush argument takes precedence over the window's own brush.
    if (w.IsMenu && !s.HasGlyph && (s.Selected || s.RarelyUsed) && !s.Down) {
        FillWith(dc, rect, brush ? brush : w.Brush);
        return;
    }
    // The background goes first, so the edges and transparent pixels of the theme part show the
    // bar's own background.
    DrawItemBackground(w, dc, false, nullptr, rect);
    // The main menu bar's items highlight as classic menu-bar items do.
    if (s.MainMenuBarItem && !w.IsMenu && (s.Pressed || s.Down || s.Selected)) {
        // The system highlight fill replaces the theme part entirely for these items.
        FillWith(dc, rect, win::GetSysColorBrush(win::COLOR_HIGHLIGHT));
        return;
    }
    // Only top-level items that open a menu use the split-button part. Sub-items use the plain
    // button.
    const bool split = s.OpensMenu && !s.SubItem;
    DrawPart(lookandfeel::teToolBar, dc, split ? TP_SPLITBUTTON : TP_BUTTON, ButtonState(s), rect);
}

void TxbBarItemControlXPPainter::DrawCheckMark(win::HDC dc, bool enabled, int32_t t, int32_t x, int32_t y) const {
    Flat()->DrawCheckMark(dc, enabled, t, x, y);
}

// Only KeepBackground is changed. Every other glyph parameter is left as the caller set it.
void TxbBarItemControlXPPainter::AdjustGlyphEffects(TxbGlyphDrawParams& params) const {
    // The theme's part is under the glyph: its pixels are always kept.
    params.KeepBackground = true;
}

win::HBRUSH TxbBarItemControlXPPainter::GetItemBackgroundBrush(const TxbPaintWindow& w,
                                                              const TxbItemPaintState& s) const {
    // Menus highlight a selected, glyphless, not-down item with the window's selection brush, or
    // the system highlight when that brush is null. Every other case uses the window brush.
    if (w.IsMenu && s.Selected && !s.HasGlyph && !s.Down)
        return w.SelectionBrush ? w.SelectionBrush : win::GetSysColorBrush(win::COLOR_HIGHLIGHT);
    return w.Brush;
}

void TxbBarItemControlXPPainter::PaintMenuButton(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                                 const win::TRect& rect, const std::string& caption,
                                                 const TxbGlyphSource& glyph) const {
    // Menu buttons paint exactly as in the Standard family.
    Standard()->PaintMenuButton(w, dc, s, rect, caption, glyph);
}

void TxbBarItemControlXPPainter::PaintLoweredFrame(win::HDC dc, win::TRect& rect) const {
    Standard()->PaintLoweredFrame(dc, rect);
}

void TxbBarItemControlXPPainter::PaintDropDownButtonPart(const TxbPaintWindow& w, win::HDC dc,
                                                         const TxbItemPaintState& s, const win::TRect& rect) const {
    // Unlike ButtonState, Down maps to TS_PRESSED here, not TS_CHECKED, so a dropped-down part
    // looks pushed.
    DrawItemBackground(w, dc, s.RarelyUsed, GetItemBackgroundBrush(w, s), rect);
    const int state = !s.Enabled              ? TS_DISABLED
                      : (s.Pressed || s.Down) ? TS_PRESSED
                      : s.Selected            ? TS_HOT
                                              : TS_NORMAL;
    // In menus the plain button part is drawn and the arrow is painted on top. Elsewhere the split
    // drop-down part is drawn, and no arrow is drawn here.
    if (w.IsMenu) {
        DrawPart(lookandfeel::teToolBar, dc, TP_BUTTON, state, rect);
        DrawArrowGlyph(dc, rect, w.ArrowSize, false, s.Enabled, s.Selected);
        return;
    }
    DrawPart(lookandfeel::teToolBar, dc, TP_SPLITBUTTONDROPDOWN, state, rect);
}

void TxbBarItemControlXPPainter::OffsetPressedGlyph(bool down, bool pressed, win::TRect& rect) const {
    // The glyph shifts one pixel right and down when down or pressed. For example, {10, 10, 26,
    // 26} becomes {11, 11, 27, 27}. The caption below shifts only when pressed.
    if (pressed || down)
        win::OffsetRect(&rect, 1, 1);
}

void TxbBarItemControlXPPainter::OffsetPressedCaption(bool pressed, win::TRect& rect) const {
    if (pressed)
        win::OffsetRect(&rect, 1, 1);
}

win::TRect TxbBarItemControlXPPainter::PaintComboButton(const TxbPaintWindow&, win::HDC dc, const TxbItemPaintState& s,
                                                        bool droppedDown, int32_t comboButtonWidth, vcl::TColor,
                                                        win::HBRUSH, const win::TRect& rect) const {
    // The button takes the rightmost comboButtonWidth pixels of the rect. It is returned so the
    // caller can lay out the remaining area. The colour and brush arguments are not used.
    const win::TRect button{rect.Right - comboButtonWidth, rect.Top, rect.Right, rect.Bottom};
    // The state is chosen in priority order: disabled, then dropped down, then selected, else the
    // base state.
    const int state = !s.Enabled ? 4 : droppedDown ? 3 : s.Selected ? 2 : 1;
    DrawPart(lookandfeel::teComboBox, dc, CP_DROPDOWNBUTTON, state, button);
    return button;
}

void TxbBarItemControlXPPainter::DrawDropDownListBorder(win::HDC dc, const win::TRect& rect) const {
    Flat()->DrawDropDownListBorder(dc, rect);
}

void TxbBarItemControlXPPainter::DrawComboListItem(win::HDC dc, const win::TRect& rect, const std::string& text,
                                                   bool valueDrawing) const {
    Flat()->DrawComboListItem(dc, rect, text, valueDrawing);
}

void TxbBarItemControlXPPainter::PaintEditFrame(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                                bool active, win::TRect& rect) const {
    // The content rect starts as the whole rect. If no edit theme is open it stays that way, so
    // the exclusion below clips the entire frame away.
    const int state = s.Enabled ? ETS_NORMAL : ETS_DISABLED;
    win::TRect content = rect;
    if (win::HTHEME theme = Theme(lookandfeel::teEdit))
        lookandfeel::GetThemeBackgroundContentRect(theme, dc, EP_EDITTEXT, state, &rect, &content);
    win::HRGN saved;
    bool had;
    // The clip region is saved before the exclusion and restored after, so the caller's clip is
    // unchanged. Only the border ring outside the content can be painted.
    SaveDCClipRegion(dc, saved, had);
    win::ExcludeClipRect(dc, content.Left, content.Top, content.Right, content.Bottom);
    // The themed frame is used only for active, disabled or menu edits. Other edits get the plain
    // item-background frame.
    if (active || !s.Enabled || w.IsMenu)
        DrawPart(lookandfeel::teEdit, dc, EP_EDITTEXT, state, rect);
    else
        FrameItemBackground(w, dc, false, nullptr, rect);
    RestoreDCClipRegion(dc, saved, had);
    // The caller gets the inner content rect back, to place the edit's text.
    rect = content;
}

void TxbBarItemControlXPPainter::GetEditColors(const TxbPaintWindow& w, bool enabled, win::COLORREF& text,
                                               win::COLORREF& background) const {
    // The base colours are set first, then overwritten by each theme colour that is found. When no
    // edit theme is open, the base colours stay.
    TxbBarItemControlPainter::GetEditColors(w, enabled, text, background);
    const int state = enabled ? ETS_NORMAL : ETS_DISABLED;
    ThemeColor(lookandfeel::teEdit, EP_EDITTEXT, state, win::TMT_FILLCOLOR, background);
    ThemeColor(lookandfeel::teEdit, EP_EDITTEXT, state, win::TMT_TEXTCOLOR, text);
}

void TxbBarItemControlXPPainter::SetEditMargins(win::HWND edit) const { Flat()->SetEditMargins(edit); }

void TxbBarItemControlXPPainter::SelectEditText(win::HWND edit, bool notify) const {
    Flat()->SelectEditText(edit, notify);
}

void TxbBarItemControlXPPainter::DrawTextButton(win::HDC dc, bool pressed, const std::string& text,
                                                const win::TRect& rect) const {
    // The window colour is filled first, then a hot or pressed button is drawn over it. The text
    // is passed an offset of 1 when pressed.
    FillWith(dc, rect, win::GetSysColorBrush(win::COLOR_WINDOW));
    DrawPart(lookandfeel::teToolBar, dc, TP_BUTTON, pressed ? TS_PRESSED : TS_HOT, rect);
    DrawPlainText(dc, rect, false, text, pressed ? 1 : 0);
}

void TxbBarItemControlXPPainter::DrawSpinArrow(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                               bool up, const win::TRect& rect, int32_t splitY, int32_t,
                                               int32_t) const {
    // splitY divides the rect: the up arrow takes the upper half and the down arrow the lower.
    const win::TRect part = up ? win::TRect{rect.Left, rect.Top, rect.Right, splitY}
                               : win::TRect{rect.Left, splitY, rect.Right, rect.Bottom};
    DrawItemBackground(w, dc, false, nullptr, part);
    // The state belongs to the half that is the active one.
    const int state = !s.Enabled ? 4 : s.Pressed ? 3 : s.Selected ? 2 : 1;
    // The state is chosen in priority order: disabled, then pressed, then selected, else the base
    // state.
    DrawPart(lookandfeel::teSpin, dc, up ? SPNP_UP : SPNP_DOWN, state, part);
}

void TxbBarItemControlXPPainter::DrawEllipsisButton(const TxbPaintWindow& w, win::HDC dc, const TxbItemPaintState& s,
                                                    win::TRect& inner, const win::TRect& rect) const {
    win::TRect r = rect;
    // The outer ring is framed first. The face is then drawn one pixel inside it, and that inner
    // rect is returned through inner.
    FrameItemBackground(w, dc, false, w.Brush, r);
    win::InflateRect(&r, -1, -1);
    inner = r;
    DrawButtonFace(w, dc, s, r, w.Brush);
    // The dot size is a seventh of the face width, at least 1. For example, a width of 21 gives
    // dots of 3, placed from Bottom - 9.
    const int32_t dot = std::max(1, RectWidth(r) / 7);
    DrawEllipsisDots(dc, s, r, dot, r.Bottom - 3 * dot);
}

void TxbBarItemControlXPPainter::DrawProgressBar(const TxbPaintWindow& w, win::HDC dc, int32_t minimum,
                                                 int32_t maximum, int32_t position, bool solid, bool vertical,
                                                 vcl::TColor color, const win::TRect& rect) const {
    const int bar = vertical ? PP_BARVERT : PP_BAR;
    win::HTHEME theme = Theme(lookandfeel::teProgress);
    // The background is painted only when the bar part lets it show through.
    if (theme && lookandfeel::IsThemeBackgroundPartiallyTransparent(theme, bar, 0))
        DrawItemBackground(w, dc, false, nullptr, rect);
    DrawPart(lookandfeel::teProgress, dc, bar, 0, rect);
    win::TRect content = rect;
    // The fill is confined to the bar's content rect. With no theme, the whole rect is used.
    if (theme)
        lookandfeel::GetThemeBackgroundContentRect(theme, dc, bar, 0, &rect, &content);
    // The filled extent: the position clamped to the range, nothing without a range.
    const int32_t start = vertical ? content.Top : content.Left;
    const int32_t length = vertical ? RectHeight(content) : RectWidth(content);
    // Nothing more is drawn when the computed end does not pass the start.
    const int32_t end = CalcProgressEnd(start, length, minimum, maximum, position);
    if (end <= start)
        return;
    const win::TRect filled = vertical ? win::TRect{content.Left, start, content.Right, end}
                                       : win::TRect{start, content.Top, end, content.Bottom};
    // Non-solid bars use the theme chunk part. Solid bars fill with the given colour instead.
    if (!solid) {
        DrawPart(lookandfeel::teProgress, dc, vertical ? PP_CHUNKVERT : PP_CHUNK, 0, filled);
        return;
    }
    // The brush is created for this one fill and deleted right after, so none is kept between
    // paints.
    win::HBRUSH brush = win::CreateSolidBrush(win::COLORREF(vcl::ColorToRGB(color)));
    FillWith(dc, filled, brush);
    win::DeleteObject(brush);
}

// ---- Bars and docks

void TxbBarItemControlXPPainter::DrawDockBackground(const TxbPaintDock& dock, win::HDC dc, int32_t color,
                                                    win::HBRUSH brush, const win::TRect& rect,
                                                    const win::TRect& offsetRect) const {
    // Docks without a background cache use the base painting.
    vcl::TBitmap* cache = dock.BackgroundCache;
    if (!cache) {
        TxbBarItemControlPainter::DrawDockBackground(dock, dc, color, brush, rect, offsetRect);
        return;
    }
    const win::TRect client = dock.ClientRect;
    // The cache is redrawn only when it is empty or its size no longer matches the dock's client
    // rect. Otherwise the earlier image is reused.
    if (cache->GetEmpty() || cache->GetWidth() != RectWidth(client) || cache->GetHeight() != RectHeight(client)) {
        cache->SetSize(RectWidth(client), RectHeight(client));
        win::HDC cdc = cache->GetCanvas()->GetHandle();
        DrawPart(lookandfeel::teRebar, cdc, RP_BACKGROUND, 1, {0, 0, RectWidth(client), RectHeight(client)});
        // Each row between a highlight line and a shadow line, except at the dock's outer edges.
        const int32_t style = dock.DockingStyle;
        // Top and bottom docks get horizontal lines at each row's top and bottom. Left and right
        // docks get vertical lines at each row's left and right.
        const bool across = style == dsTop || style == dsBottom;
        const win::HBRUSH light = win::GetSysColorBrush(win::COLOR_BTNHIGHLIGHT),
                          shade = win::GetSysColorBrush(win::COLOR_BTNSHADOW);
        const int32_t rows = int32_t(dock.Rows.size());
        for (int32_t i = 0; i < rows; ++i) {
            // Rows that are not Bordered get no lines.
            if (!dock.Rows[size_t(i)].Bordered)
                continue;
            const win::TRect r = dock.Rows[size_t(i)].Rect;
            // On a top dock with three rows, row 0 gets no highlight and row 2 gets no shade. A
            // left dock drops only the first highlight, and a right dock only the last shade.
            const bool noLight = i == 0 && (style == dsTop || style == dsLeft);
            const bool noShade = i == rows - 1 && (across || style == dsRight);
            if (!noLight)
                FillWith(cdc, across ? win::TRect{r.Left, r.Top, r.Right, r.Top + 1} : win::TRect{r.Left, r.Top, r.Left + 1, r.Bottom},
                     light);
            if (!noShade)
                FillWith(cdc,
                     across ? win::TRect{r.Left, r.Bottom - 1, r.Right, r.Bottom}
                            : win::TRect{r.Right - 1, r.Top, r.Right, r.Bottom},
                     shade);
        }
    }
    // offsetRect.Left and Top pick where in the cache the copy starts, so part of the dock copies
    // the matching slice.
    win::BitBlt(dc, rect.Left, rect.Top, RectWidth(rect), RectHeight(rect), cache->GetCanvas()->GetHandle(),
                offsetRect.Left, offsetRect.Top, win::SRCCOPY);
}

void TxbBarItemControlXPPainter::PaintToolbarSeparator(const TxbPaintWindow& w, win::HDC dc, bool across,
                                                       win::HBRUSH brush, const win::TRect& rect) const {
    // Bars laid across use the vertical separator part. Others use the horizontal one.
    DrawItemBackground(w, dc, false, brush, rect);
    DrawPart(lookandfeel::teToolBar, dc, across ? TP_SEPARATORVERT : TP_SEPARATOR, 1, rect);
}

void TxbBarItemControlXPPainter::PaintDockedFrame(const TxbPaintBar& bar, win::HDC dc, win::TRect rect) const {
    // The rect is inset by 2 on each side. A bar that cannot move gets no gripper.
    win::InflateRect(&rect, -2, -2);
    if (!bar.CanMove)
        return;
    const int32_t width = GetGripBarWidth();
    // A vertical bar's gripper runs across its top, GetGripBarWidth tall. A horizontal bar's runs
    // down its left side, the same width wide.
    if (bar.IsVertical())
        DrawPart(lookandfeel::teRebar, dc, RP_GRIPPERVERT, 1, {rect.Left, rect.Top, rect.Right, rect.Top + width});
    else
        DrawPart(lookandfeel::teRebar, dc, RP_GRIPPER, 1, {rect.Left, rect.Top, rect.Left + width, rect.Bottom});
}

void TxbBarItemControlXPPainter::PaintFloatingFrame(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                                                    int32_t borderWidth, win::TRect rect) const {
    // Floating frames paint as in the flat family.
    Flat()->PaintFloatingFrame(bar, dc, brush, borderWidth, rect);
}

void TxbBarItemControlXPPainter::FillCaption(const TxbPaintWindow& w, win::HDC dc, win::HBRUSH,
                                             const win::TRect& rect) const {
    // The caption colour depends only on whether the form is active. The brush argument is not
    // used.
    const bool active = w.Manager.FormActive;
    FillWith(dc, rect, win::GetSysColorBrush(active ? win::COLOR_ACTIVECAPTION : win::COLOR_INACTIVECAPTION));
}

void TxbBarItemControlXPPainter::PaintCaptionCloseButton(const TxbPaintBar& bar, win::HDC dc, win::TRect rect,
                                                         bool) const {
    // The bar's CloseButtonState plus one is the state passed to the theme. The trailing flag is
    // not used.
    DrawPart(lookandfeel::teWindow, dc, WP_SMALLCLOSEBUTTON, bar.CloseButtonState + 1, rect);
}

// The Status background is drawn once into the window's cache (cleared when the window is placed anew) and
// copied from there on every paint.
void TxbBarItemControlXPPainter::DrawFloatingBackground(const TxbPaintWindow& w, win::HDC dc, int32_t,
                                                        win::HBRUSH, const win::TRect& rect) const {
    vcl::TBitmap* cache = w.BackgroundCache;
    const int32_t width = RectWidth(rect), height = RectHeight(rect);
    // With no cache, or an empty rect, the part is drawn straight onto the DC and nothing is
    // cached.
    if (!cache || width <= 0 || height <= 0) {
        DrawPart(lookandfeel::teStatus, dc, SP_BACKGROUND, 0, rect);
        return;
    }
    // The cache is redrawn only when empty or resized. Otherwise earlier pixels are reused as they
    // stand.
    if (cache->GetEmpty() || cache->GetWidth() != width || cache->GetHeight() != height) {
        cache->SetSize(width, height);
        DrawPart(lookandfeel::teStatus, cache->GetCanvas()->GetHandle(), SP_BACKGROUND, 0, {0, 0, width, height});
    }
    win::BitBlt(dc, rect.Left, rect.Top, width, height, cache->GetCanvas()->GetHandle(), 0, 0, win::SRCCOPY);
}

void TxbBarItemControlXPPainter::PaintMarkBackground(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                                                     const win::TRect& rect) const {
    DrawItemBackground(bar.Window, dc, false, brush, rect);
    // A bordered bar's mark keeps 2 pixels free on each side across the bar.
    win::TRect r = rect;
    // Only the sides across the bar are inset. For a vertical bar that is left and right, and for
    // a horizontal bar it is top and bottom.
    if (bar.HasBorder)
        win::InflateRect(&r, bar.IsVertical() ? -2 : 0, bar.IsVertical() ? 0 : -2);
    // A MarkState of 2 gives pressed and 1 gives hot. Any other value gives normal.
    const int state = bar.MarkState == 2 ? TS_PRESSED : bar.MarkState == 1 ? TS_HOT : TS_NORMAL;
    DrawPart(lookandfeel::teToolBar, dc, TP_BUTTON, state, r);
}

void TxbBarItemControlXPPainter::PaintMarkChevrons(const TxbPaintBar& bar, win::HDC dc, const win::TRect& rect) const {
    Flat()->PaintMarkChevrons(bar, dc, rect);
}

void TxbBarItemControlXPPainter::PlaceCaptionText(const TxbPaintBar& bar, const win::TRect& mark,
                                                  win::TRect& text) const {
    Flat()->PlaceCaptionText(bar, mark, text);
}

win::TRect TxbBarItemControlXPPainter::CalcBarMarkRect(const TxbPaintBar& bar) const {
    // The mark rect, chevrons and caption text placement all come from the flat family, so they
    // agree with each other.
    return Flat()->CalcBarMarkRect(bar);
}

void TxbBarItemControlXPPainter::PaintMenuBarCaptionButton(const TxbPaintWindow& w, win::HDC dc, int32_t kind,
                                                           const win::TRect& rect, bool selected, bool pressed,
                                                           bool inactive, bool) const {
    DrawItemBackground(w, dc, false, nullptr, rect);
    // A kind of 0 is minimize, 1 is restore, and any other value is close.
    const int part = kind == 0 ? WP_MDIMINBUTTON : kind == 1 ? WP_MDIRESTOREBUTTON : WP_MDICLOSEBUTTON;
    // Inactive takes priority over pressed, and pressed over selected. The last flag is not used.
    const int state = inactive ? 4 : pressed ? 3 : selected ? 2 : 1;
    DrawPart(lookandfeel::teWindow, dc, part, state, rect);
}

void TxbBarItemControlXPPainter::DrawSizeGripGlyph(const TxbPaintWindow& w, win::HDC dc, win::HBRUSH brush,
                                                   const win::TRect& rect) const {
    // The background goes under the grip so the theme part's transparent pixels show it.
    DrawItemBackground(w, dc, false, brush, rect);
    DrawPart(lookandfeel::teStatus, dc, SP_GRIPPER, 0, rect);
}

// ---- Menus

TxbBarItemControlPainter::TxbMenuClientRect TxbBarItemControlXPPainter::CalcMenuClientRect(const TxbPaintMenu& menu,
                                                                                            bool forLayout) const {
    // Menu geometry all comes from the flat family, so the client rect, size and detach-bar height
    // stay consistent.
    return Flat()->CalcMenuClientRect(menu, forLayout);
}

win::TSize TxbBarItemControlXPPainter::CalcMenuSize(const TxbPaintMenu& menu, win::TSize content,
                                                    int32_t rowHeight) const {
    return Flat()->CalcMenuSize(menu, content, rowHeight);
}

int32_t TxbBarItemControlXPPainter::GetDetachBarHeight(const TxbPaintMenu& menu) const {
    return Flat()->GetDetachBarHeight(menu);
}

void TxbBarItemControlXPPainter::PaintMenuBorder(const TxbPaintMenu& menu, win::HDC dc, win::TRect rect,
                                                 const win::TRect& detachRect) const {
    // Every menu gets a one-pixel shadow frame. Only detachable menus draw more.
    win::FrameRect(dc, &rect, win::GetSysColorBrush(win::COLOR_BTNSHADOW));
    if (!menu.Detachable)
        return;
    win::InflateRect(&rect, -1, -1);
    // The detach area spans the inset top, one pixel taller than the detach bar, and is framed
    // with the menu background before the base draws the bar at detachRect.
    win::TRect area{rect.Left, rect.Top, rect.Right, rect.Top + GetDetachBarHeight(menu) + 1};
    win::FrameRect(dc, &area, GetMenuBackgroundBrush());
    TxbBarItemControlPainter::DrawDetachBar(menu, dc, detachRect);
}

void TxbBarItemControlXPPainter::DrawMenuFrame(const TxbPaintMenu&, win::HDC dc, win::HBRUSH, win::TRect rect) const {
    // The brush argument is not used. The menu background brush always frames the rect.
    win::FrameRect(dc, &rect, GetMenuBackgroundBrush());
}

void TxbBarItemControlXPPainter::DrawMenuSeparator(const TxbPaintMenu& menu, win::HDC dc, bool, int32_t, int32_t,
                                                   const win::TRect& itemRect, win::TRect& separatorRect) const {
    // The separator sits directly above the item. For example, an item top of 40 with a separator
    // height of 6 spans 34 to 40, and that rect is returned.
    separatorRect = {itemRect.Left, itemRect.Top - GetMenuSeparatorHeight(), itemRect.Right, itemRect.Top};
    DrawItemBackground(menu.Window, dc, false, nullptr, separatorRect);
    DrawPart(lookandfeel::teToolBar, dc, TP_SEPARATORVERT, 1, separatorRect);
}

} // namespace bars
