// The Office-2003 look: gradient toolbars with rounded ends on a gradient dock, gradient hot and pressed
// buttons framed by the highlight frame, dotted grips, menus whose brushes come from the shared colour set,
// and floating toolbars with a coloured frame. Every colour comes from lookandfeel/xbOffice11.h. While the
// manager's visual styles are on, the size grip, the status bar's border, the floating background and text
// buttons are the XP family's.
#include "bars/xbBarDraw.h"
#include "bars/xbBarPainter.h"
#include "lookandfeel/lkLookAndFeels.h"
#include "lookandfeel/xbOffice11.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/User.h"

namespace bars {

namespace lf = lookandfeel;

namespace {

// The manager's visual-styles flag: the XP family draws the parts it is handed.
bool O11VisualStylesOn(const TxbPaintManager& manager) { return manager.ThemeActive; }

// One of the colour set's brushes, or a system brush while the set has no users.
win::HBRUSH O11SetBrush(win::HBRUSH brush, int fallback) { return brush ? brush : win::GetSysColorBrush(fallback); }

win::COLORREF O11Rgb(lf::TColor colour) { return win::COLORREF(vcl::ColorToRGB(colour)); }

// Maps a rect given in the background's window coordinates (offsetRect's) into the coordinates of rect.
win::TRect O11MapFromOffset(const win::TRect& r, const win::TRect& rect, const win::TRect& offsetRect) {
    const int32_t dx = rect.Left - offsetRect.Left, dy = rect.Top - offsetRect.Top;
    return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

// Runs paint with the device context clipped to rect, then restores the clip.
template <typename Paint> void O11ClippedTo(win::HDC dc, const win::TRect& rect, Paint paint) {
    const int saved = win::SaveDC(dc);
    win::IntersectClipRect(dc, rect.Left, rect.Top, rect.Right, rect.Bottom);
    paint();
    win::RestoreDC(dc, saved);
}

bool O11IsVerticalWindow(const TxbPaintWindow& w) {
    return w.DockingStyle == dsLeft || w.DockingStyle == dsRight;
}

// A toolbar that draws its own gradient when docked: one with a border that is not the main menu.
bool O11HasBarGradient(const TxbPaintWindow& w) {
    return w.Toolbar && w.Bordered && !w.MainMenu;
}

// The pixel colour the two-stage bar gradient gives coordinate c of a gradient over [start, start + length).
lf::TColor O11BarGradientAt(int32_t c, int32_t start, int32_t length) {
    if (length <= 0)
        return lf::BarLight;
    const int32_t i = std::clamp(c - start, 0, length - 1);
    return lf::TwoStageGradientColor(i, length, lf::BarLight, lf::BarDark, lf::Office11GradientPercent);
}

// The colour of a 50 % blend of two colours.
lf::TColor O11Half(lf::TColor a, lf::TColor b) { return lf::MixColors(a, b, 50); }

void O11SetPixelColor(win::HDC dc, int32_t x, int32_t y, lf::TColor colour) { win::SetPixel(dc, x, y, O11Rgb(colour)); }

// The face colours of a button, combo button or drop-down part in its state (from, to): solid in a quick
// customization window; the hot gradient; the pressed one, reversed while hot, solid while the set has one
// pressed colour.
void O11FaceColours(const TxbPaintWindow& w, const TxbItemPaintState& s, lf::TColor& from, lf::TColor& to) {
    const bool pressed = s.Pressed || s.Down;
    if (w.QuickCustomizing) {
        from = to = pressed ? lf::CheckedFace : lf::HotFaceFrom;
    } else if (!pressed) {
        from = lf::HotFaceFrom;
        to = lf::HotFaceTo;
    } else if (s.Selected) {
        from = lf::PressedFaceTo;
        to = lf::PressedFaceFrom;
    } else if (lf::PressedFaceFrom == lf::PressedFaceTo) {
        from = to = lf::PressedFace;
    } else {
        from = lf::PressedFaceFrom;
        to = lf::PressedFaceTo;
    }
}

int O11MarkState(const TxbPaintBar& bar) { return std::clamp(bar.MarkState, 0, 2); }

// A docked toolbar drawn as a rounded tab: its end mark reaches into the frame.
bool O11BorderedDocked(const TxbPaintBar& bar) { return bar.DockingStyle != 0 && bar.HasBorder && !bar.MainMenu; }

// The end mark of a bordered docked bar: mark reaches into the frame, and across the bar the gradients span
// [acrossStart, acrossEnd) (the window less a pixel at both sides). Its first 2 pixels along the bar keep the
// bar's gradient, the strip's pixel beside the mark's first row rounding the mark with MarkEdge; the rest is the
// mark gradient of the state.
void O11PaintBorderedMark(win::HDC dc, const win::TRect& mark, int32_t acrossStart, int32_t acrossEnd, bool vertical,
                          int state) {
    const win::TRect gradient = vertical ? win::TRect{acrossStart, mark.Top, acrossEnd, mark.Bottom}
                                         : win::TRect{mark.Left, acrossStart, mark.Right, acrossEnd};
    const win::TRect strip = vertical ? win::TRect{mark.Left, mark.Top, mark.Right, mark.Top + 2}
                                      : win::TRect{mark.Left, mark.Top, mark.Left + 2, mark.Bottom};
    const win::TRect face = vertical ? win::TRect{mark.Left, mark.Top + 2, mark.Right, mark.Bottom}
                                     : win::TRect{mark.Left + 2, mark.Top, mark.Right, mark.Bottom};
    lf::FillTwoStageGradientRect(dc, gradient, lf::BarLight, vertical, lf::BarDark, strip);
    lf::FillTwoStageGradientRect(dc, gradient, lf::MarkFrom[state], vertical, lf::MarkTo[state], face);
    const int32_t length = acrossEnd - acrossStart;
    if (vertical)
        O11SetPixelColor(dc, mark.Left, face.Top - 1,
                         O11Half(lf::MarkEdge[state], O11BarGradientAt(mark.Left, acrossStart, length)));
    else
        O11SetPixelColor(dc, face.Left - 1, mark.Top,
                         O11Half(lf::MarkEdge[state], O11BarGradientAt(mark.Top, acrossStart, length)));
}

// A right-pointing triangle 3 wide and 5 high at (x, y).
void O11RightTriangle(win::HDC dc, int32_t x, int32_t y, lf::TColor colour) {
    for (int32_t i = 0; i < 3; ++i)
        lf::FillRectColor(dc, {x + i, y + i, x + i + 1, y + 5 - i}, colour);
}

} // namespace

// ---- Answers and metrics

bool TxbBarItemControlOffice11Painter::HighlightsDropDownPart() const { return !lf::IsOffice11ThemedScheme(); }

win::TSize TxbBarItemControlOffice11Painter::GetSizeGripSize(const TxbPaintManager& manager) const {
    if (O11VisualStylesOn(manager))
        return XPPainter()->GetSizeGripSize(manager);
    return TxbBarItemControlPainter::GetSizeGripSize(manager);
}

vcl::TColor TxbBarItemControlOffice11Painter::GetDropDownColor() const { return lf::DropDownColor; }

win::HBRUSH TxbBarItemControlOffice11Painter::GetStaticBrush() const {
    return O11SetBrush(lf::MarkShadowBrush, win::COLOR_BTNSHADOW);
}

int32_t TxbBarItemControlOffice11Painter::GetMenuItemExtra(const TxbPaintItem& item) const {
    if (item.HasGlyph || !item.Window.SubMenu)
        return 0;
    return MenuTextStart(item.Window.SideBarWidth, item.Window.MenuRowHeight);
}

int32_t TxbBarItemControlOffice11Painter::MenuTextStart(int32_t sideBarWidth, int32_t rowHeight) const {
    AdjustMenuGlyphWidth(rowHeight);
    return sideBarWidth + rowHeight + 2;
}

int32_t TxbBarItemControlOffice11Painter::CalcEditCaptionWidth(const TxbPaintWindow& w, int32_t textWidth) const {
    const int32_t width = TxbBarItemControlFlatPainter::CalcEditCaptionWidth(w, textWidth);
    return w.IsMenu ? width + MenuTextStart(w.SideBarWidth, w.MenuRowHeight) + 1 : width;
}

void TxbBarItemControlOffice11Painter::DrawTriangle(win::HDC dc, int colour, int32_t size, int32_t x,
                                                    int32_t y) const {
    FillDownTriangle(dc, O11Rgb(lf::TColor(colour)), size, x, y);
}

void TxbBarItemControlOffice11Painter::DrawGripDots(win::HDC dc, const win::TRect& rect, bool vertical) const {
    lf::DrawOffice11GripDots(dc, rect, vertical);
}

// ---- Colours and brushes

int32_t TxbBarItemControlOffice11Painter::GetCaptionColor(bool) const {
    return lf::FloatingCaptionColor;
}

int32_t TxbBarItemControlOffice11Painter::GetCaptionTextColor() const {
    return lf::CaptionTextColor;
}

int32_t TxbBarItemControlOffice11Painter::GetCaptionButtonColor(int32_t state) const {
    if (state == 1)
        return lf::CaptionButtonHotColor;
    if (state == 2)
        return lf::CaptionButtonPressedColor;
    return lf::CaptionTextColor;
}

win::HBRUSH TxbBarItemControlOffice11Painter::GetBarBrush(const TxbPaintManager&) const {
    return O11SetBrush(lf::CheckedFaceBrush, win::COLOR_BTNFACE);
}

win::HBRUSH TxbBarItemControlOffice11Painter::GetBackgroundBrush(const TxbPaintWindow&) const {
    return GetMenuBackgroundBrush();
}

win::HBRUSH TxbBarItemControlOffice11Painter::GetSecondaryBrush(const TxbPaintWindow&) const {
    return O11SetBrush(lf::PressedFaceBrush, win::COLOR_BTNFACE);
}

win::HBRUSH TxbBarItemControlOffice11Painter::GetFaceBrush(const TxbPaintWindow&) const {
    return O11SetBrush(lf::DownFaceBrush, win::COLOR_BTNFACE);
}

win::HBRUSH TxbBarItemControlOffice11Painter::GetSelectionBrush(const TxbPaintWindow&) const {
    return O11SetBrush(lf::SelectedFaceBrush, win::COLOR_HIGHLIGHT);
}

win::HBRUSH TxbBarItemControlOffice11Painter::GetMenuBackgroundBrush() const {
    return O11SetBrush(lf::MenuBackgroundBrush, win::COLOR_WINDOW);
}

bool TxbBarItemControlOffice11Painter::HasShadow(const TxbPaintWindow& w) const {
    return !w.Toolbar && TxbBarItemControlFlatPainter::HasShadow(w);
}

void TxbBarItemControlOffice11Painter::GetItemColors(const TxbPaintWindow& w, TxbItemDrawStates states,
                                                     int32_t& textColor, win::HBRUSH& brush) const {
    if (!states.Contains(idsEnabled)) {
        textColor = lf::Office11DisabledTextColor;
        brush = win::GetSysColorBrush(win::COLOR_BTNFACE);
    } else if (!states.Contains(idsSelected)) {
        textColor = lf::Office11TextColor;
        brush = w.OwnBrush ? w.OwnBrush : GetBackgroundBrush(w);
    } else {
        const bool pressed = states.Contains(idsPressed);
        brush = pressed ? GetFaceBrush(w) : GetSelectionBrush(w);
        if (lf::IsButtonFaceWhite())
            textColor = int32_t(vcl::clWhite);
        else if (pressed && !lf::IsOffice11ThemedScheme())
            textColor = int32_t(0x80000000u | win::COLOR_HIGHLIGHTTEXT);
        else
            textColor = lf::Office11TextColor;
    }
}

vcl::TColor TxbBarItemControlOffice11Painter::GetDisabledGlyphFadeColor(const TxbPaintWindow&) const {
    return lf::MarkFrom[lf::omsNormal];
}

void TxbBarItemControlOffice11Painter::GetCaptionTextColors(bool enabled, bool selected, bool keepColor,
                                                            win::COLORREF& top, win::COLORREF& under) const {
    if (!enabled)
        top = O11Rgb(lf::Office11DisabledTextColor);
    else if (selected && !keepColor)
        top = O11Rgb(lf::CaptionTextAltColor);
    else
        top = O11Rgb(lf::Office11TextColor);
    under = top;
}

void TxbBarItemControlOffice11Painter::GetEditColors(const TxbPaintWindow&, bool enabled, win::COLORREF& text,
                                                     win::COLORREF& background) const {
    text = O11Rgb(enabled ? lf::Office11TextColor : lf::Office11DisabledTextColor);
    background = win::GetSysColor(enabled ? win::COLOR_WINDOW : win::COLOR_BTNFACE);
}

// ---- Flat's own operations

void TxbBarItemControlOffice11Painter::FrameSelection(win::HDC dc, const win::TRect& rect) const {
    lf::FrameOffice11Highlight(dc, rect);
}

win::HBRUSH TxbBarItemControlOffice11Painter::GetShadowBrush() const {
    return O11SetBrush(lf::MenuBorderBrush, win::COLOR_BTNSHADOW);
}

void TxbBarItemControlOffice11Painter::FrameWithManagerBrush(const TxbPaintManager&, win::HDC dc,
                                                             const win::TRect& rect) const {
    win::FrameRect(dc, &rect, GetShadowBrush());
}

win::HBRUSH TxbBarItemControlOffice11Painter::GetFlatShadowBrush() const {
    return O11SetBrush(lf::SeparatorDarkBrush, win::COLOR_BTNSHADOW);
}

void TxbBarItemControlOffice11Painter::FrameDropDownPart(const TxbPaintWindow& w, win::HDC dc, bool hot,
                                                         const win::TRect& rect) const {
    if (hot)
        FrameSelection(dc, rect);
    else if (w.IsMenu)
        win::FrameRect(dc, &rect, GetFlatShadowBrush());
    else
        FrameItemBackground(w, dc, false, w.Brush, rect);
}

void TxbBarItemControlOffice11Painter::FillMenuRowPart(const TxbPaintWindow& w, win::HDC dc,
                                                       const TxbItemPaintState&, bool column,
                                                       const win::TRect& rect) const {
    if (column)
        DrawItemBackground(w, dc, false, nullptr, rect);
    else
        win::FillRect(dc, &rect, w.Brush);
}

void TxbBarItemControlOffice11Painter::FillWithBarBrush(const TxbPaintWindow& w, win::HDC dc,
                                                        const win::TRect& rect, const win::TRect& item) const {
    if (item.IsEmpty()) {
        TxbBarItemControlFlatPainter::FillWithBarBrush(w, dc, rect, item);
        return;
    }
    // A joint wider than high lies above or below the button, else beside it; the side is taken against the
    // button's middle, doubled to stay in whole pixels.
    const bool horizontal = RectWidth(rect) >= RectHeight(rect);
    const bool after = horizontal ? rect.Top + rect.Bottom > item.Top + item.Bottom
                                  : rect.Left + rect.Right > item.Left + item.Right;
    lf::FillRectColor(dc, rect, after ? lf::ItemFaceTo : lf::ItemFaceFrom);
}

win::TRect TxbBarItemControlOffice11Painter::GetMarkRect(const TxbPaintBar& bar) const {
    win::TRect r = CalcMarkRect(bar);
    if (bar.Window.Floating || !O11HasBarGradient(bar.Window))
        return r;
    if (O11IsVerticalWindow(bar.Window)) {
        r.Left -= 1;
        r.Right += 1;
        r.Bottom += 2;
    } else {
        r.Top -= 1;
        r.Right += 2;
        r.Bottom += 1;
    }
    return r;
}

// ---- Items

bool TxbBarItemControlOffice11Painter::DrawsOnSelection(const TxbPaintWindow&, const TxbItemPaintState& s) const {
    return s.Selected && lf::IsButtonFaceWhite();
}

void TxbBarItemControlOffice11Painter::DrawButtonFace(const TxbPaintWindow& w, win::HDC dc,
                                                      const TxbItemPaintState& s, win::TRect rect,
                                                      win::HBRUSH brush) const {
    // A glyphless hot menu row that is not down: just the brush.
    if (w.IsMenu && s.Selected && !s.Down && !s.HasGlyph) {
        win::FillRect(dc, &rect, brush ? brush : w.Brush);
        return;
    }
    const bool horizontal = w.Vertical; // the colours change along X on vertical toolbars
    if (s.Down && s.OpensMenu && !w.QuickCustomizing) {
        // The open button blends into its menu.
        lf::FillGradientRect(dc, rect, lf::ItemFaceFrom, horizontal, lf::ItemFaceTo);
    } else if (!w.IsMenu && (s.Pressed || s.Down || s.Selected)) {
        lf::TColor from, to;
        O11FaceColours(w, s, from, to);
        lf::FillGradientRect(dc, rect, from, horizontal, to);
    } else {
        DrawItemBackground(w, dc, s.Pressed || s.Down || s.Selected, brush, rect);
    }
    if (s.Down || (s.Selected && !w.IsMenu)) {
        if (s.Down && s.OpensMenu)
            DrawFlatButtonFace(w, dc, s, rect);
        else if (s.Selected || s.Down)
            FrameSelection(dc, rect);
        else
            win::FrameRect(dc, &rect, GetShadowBrush());
        return;
    }
    // A rarely used row's ring shows its background as well: the menu paints that row's column itself.
    const bool room = RectWidth(rect) >= w.GlyphSize + 2 && RectHeight(rect) >= w.GlyphSize + 2;
    if (room)
        FrameItemBackground(w, dc, s.Pressed || s.Selected || (s.RarelyUsed && !w.IsMenu), brush, rect);
}

void TxbBarItemControlOffice11Painter::AdjustGlyphEffects(TxbGlyphDrawParams& params) const {
    params.KeepBackground = true;
    params.Flat = false;
    params.Shadow = false;
}

void TxbBarItemControlOffice11Painter::DrawArrow(win::HDC dc, const win::TRect& rect, bool down, bool enabled,
                                                 bool selected) const {
    lf::DrawOffice11DropDownArrow(dc, rect, down, enabled, selected);
}

void TxbBarItemControlOffice11Painter::DrawArrowGlyph(win::HDC dc, const win::TRect& rect, int32_t size, bool down,
                                                      bool enabled, bool selected) const {
    lf::DrawOffice11Arrow(dc, rect, down, enabled, selected, size);
}

void TxbBarItemControlOffice11Painter::DrawGlyphFrame(const TxbPaintWindow& w, win::HDC dc,
                                                      const TxbItemPaintState& s, bool framed,
                                                      win::TRect& rect) const {
    win::HBRUSH inside;
    if (framed) {
        FrameSelection(dc, rect);
        inside = s.Pressed ? w.FaceBrush : w.SelectionBrush;
    } else if (s.Enabled) {
        win::FrameRect(dc, &rect, w.Brush);
        inside = GetBarBrush(w.Manager);
    } else {
        lf::FrameRectColor(dc, rect, lf::Office11DisabledTextColor);
        inside = win::GetSysColorBrush(win::COLOR_BTNFACE);
    }
    win::InflateRect(&rect, -1, -1);
    win::FillRect(dc, &rect, inside ? inside : w.Brush);
}

win::HBRUSH TxbBarItemControlOffice11Painter::GetItemBackgroundBrush(const TxbPaintWindow& w,
                                                                    const TxbItemPaintState& s) const {
    if (w.IsMenu && !s.Selected)
        return w.Brush;
    return TxbBarItemControlFlatPainter::GetItemBackgroundBrush(w, s);
}

void TxbBarItemControlOffice11Painter::DrawTextButton(win::HDC dc, bool pressed, const std::string& text,
                                                      const win::TRect& rect) const {
    // Text buttons have no window to ask: the theme state the manager's flag follows decides.
    if (lf::AreThemesAvailable(lf::XPBarStyleElements))
        XPPainter()->DrawTextButton(dc, pressed, text, rect);
    else
        TxbBarItemControlFlatPainter::DrawTextButton(dc, pressed, text, rect);
}

// ---- Docks and bar backgrounds

void TxbBarItemControlOffice11Painter::DrawDockBackground(const TxbPaintDock& dock, win::HDC dc,
                                                          int32_t color, win::HBRUSH brush,
                                                          const win::TRect& rect,
                                                          const win::TRect& offsetRect) const {
    vcl::TBitmap* cache = dock.BackgroundCache;
    if (!cache) {
        TxbBarItemControlFlatPainter::DrawDockBackground(dock, dc, color, brush, rect, offsetRect);
        return;
    }
    const win::TRect client = dock.ClientRect;
    if (cache->GetEmpty() || cache->GetWidth() != client.Right || cache->GetHeight() != client.Bottom) {
        cache->SetSize(client.Right, client.Bottom);
        win::HDC cacheDc = cache->GetCanvas()->GetHandle();
        switch (vcl::TAlign(dock.Align)) {
        case vcl::alLeft: lf::FillRectColor(cacheDc, client, lf::DockLight); break;
        case vcl::alRight: lf::FillRectColor(cacheDc, client, lf::DockDark); break;
        default: lf::FillGradientRect(cacheDc, client, lf::DockLight, true, lf::DockDark); break;
        }
    }
    win::BitBlt(dc, rect.Left, rect.Top, RectWidth(rect), RectHeight(rect), cache->GetCanvas()->GetHandle(),
                offsetRect.Left, offsetRect.Top, win::SRCCOPY);
}

void TxbBarItemControlOffice11Painter::DrawDockedBarBackground(const TxbPaintWindow& w, win::HDC dc,
                                                               int32_t color, win::HBRUSH brush,
                                                               const win::TRect& rect,
                                                               const win::TRect& offsetRect) const {
    if (!O11HasBarGradient(w) || w.HasOwnBackground) {
        TxbBarItemControlFlatPainter::DrawDockedBarBackground(w, dc, color, brush, rect, offsetRect);
        return;
    }
    // One gradient across the bar over the whole window less a pixel at both sides, in window coordinates.
    const bool vertical = O11IsVerticalWindow(w);
    win::TRect gradient = w.Bounds;
    if (vertical)
        win::InflateRect(&gradient, -1, 0);
    else
        win::InflateRect(&gradient, 0, -1);
    lf::FillTwoStageGradientRect(dc, O11MapFromOffset(gradient, rect, offsetRect), lf::BarLight, vertical,
                                 lf::BarDark, rect);
}

void TxbBarItemControlOffice11Painter::DrawFloatingBarBackground(const TxbPaintWindow& w, win::HDC dc,
                                                                 int32_t color, win::HBRUSH brush,
                                                                 const win::TRect& rect,
                                                                 const win::TRect& offsetRect) const {
    vcl::TBitmap* bitmap = w.Manager.BarBitmap;
    if (w.QuickCustomizing || (bitmap && !bitmap->GetEmpty())) {
        TxbBarItemControlFlatPainter::DrawFloatingBarBackground(w, dc, color, brush, rect, offsetRect);
        return;
    }
    // Top to bottom over the client rect; the frame strips above and below take its end colours.
    const win::TRect client = O11MapFromOffset(w.ClientInWindow, rect, offsetRect);
    O11ClippedTo(dc, rect, [&] {
        lf::FillRectColor(dc, {rect.Left, rect.Top, rect.Right, client.Top}, lf::BarLight);
        lf::FillRectColor(dc, {rect.Left, client.Bottom, rect.Right, rect.Bottom}, lf::BarDark);
        lf::FillGradientRect(dc, {rect.Left, client.Top, rect.Right, client.Bottom}, lf::BarLight, false,
                             lf::BarDark);
    });
}

void TxbBarItemControlOffice11Painter::DrawFloatingBackground(const TxbPaintWindow& w, win::HDC dc,
                                                              int32_t color, win::HBRUSH brush,
                                                              const win::TRect& rect) const {
    if (O11VisualStylesOn(w.Manager))
        XPPainter()->DrawFloatingBackground(w, dc, color, brush, rect);
    else
        TxbBarItemControlFlatPainter::DrawFloatingBackground(w, dc, color, brush, rect);
}

win::TRect TxbBarItemControlOffice11Painter::GetDockedBorderRect(bool mainMenu, int32_t dockingStyle) const {
    if (!mainMenu)
        return TxbBarItemControlFlatPainter::GetDockedBorderRect(mainMenu, dockingStyle);
    // The main menu keeps 2 pixels at the ends of the bar only.
    if (dockingStyle == dsLeft || dockingStyle == dsRight)
        return {2, 0, 2, 0};
    return {0, 2, 0, 2};
}

win::TRect TxbBarItemControlOffice11Painter::GetDockedFrameWidths(const TxbPaintBar& bar) const {
    return GetDockedBorderRect(bar.Window.MainMenu, bar.Window.DockingStyle);
}

void TxbBarItemControlOffice11Painter::DrawSizeGrip(const TxbPaintWindow& w, win::HDC dc, win::HBRUSH brush,
                                                    const win::TRect& rect) const {
    if (O11VisualStylesOn(w.Manager))
        XPPainter()->DrawSizeGrip(w, dc, brush, rect);
    else
        TxbBarItemControlFlatPainter::DrawSizeGrip(w, dc, brush, rect);
}

void TxbBarItemControlOffice11Painter::DrawStatusBarBorder(const TxbPaintWindow& w, win::HDC dc,
                                                           win::HBRUSH brush, const win::TRect& rect) const {
    if (O11VisualStylesOn(w.Manager))
        XPPainter()->DrawStatusBarBorder(w, dc, brush, rect);
    else
        TxbBarItemControlFlatPainter::DrawStatusBarBorder(w, dc, brush, rect);
}

// ---- Toolbar parts

void TxbBarItemControlOffice11Painter::PaintToolbarSeparator(const TxbPaintWindow& w, win::HDC dc, bool across,
                                                            win::HBRUSH brush, const win::TRect& rect) const {
    DrawItemBackground(w, dc, false, brush, rect);
    const int32_t offset = GetSeparatorLineOffset();
    const win::HBRUSH dark = GetFlatShadowBrush();
    const win::HBRUSH light = O11SetBrush(lf::SeparatorLightBrush, win::COLOR_BTNHIGHLIGHT);
    if (across || w.Vertical) {
        const int32_t y = rect.Top + offset;
        const win::TRect line{rect.Left + 3, y, rect.Right - 4, y + 1};
        const win::TRect lower{rect.Left + 4, y + 1, rect.Right - 3, y + 2};
        win::FillRect(dc, &line, dark);
        win::FillRect(dc, &lower, light);
    } else {
        const int32_t x = rect.Left + offset;
        const win::TRect line{x, rect.Top + 3, x + 1, rect.Bottom - 4};
        const win::TRect right{x + 1, rect.Top + 4, x + 2, rect.Bottom - 3};
        win::FillRect(dc, &line, dark);
        win::FillRect(dc, &right, light);
    }
}

void TxbBarItemControlOffice11Painter::PaintCaptionButton(const TxbPaintWindow&, win::HDC dc, int32_t state,
                                                         const win::TRect& rect, bool active) const {
    if (state == 0) {
        lf::FillRectColor(dc, rect, GetCaptionColor(active));
        return;
    }
    FrameSelection(dc, rect);
    win::TRect inner = rect;
    win::InflateRect(&inner, -1, -1);
    lf::FillRectColor(dc, inner, state == 1 ? lf::HotFaceFrom : lf::HotFaceTo);
}

void TxbBarItemControlOffice11Painter::DrawDockedFrame(const TxbPaintBar& bar, win::HDC dc,
                                                       const win::TRect& rect) const {
    if (!bar.HasBar) {
        TxbBarItemControlFlatPainter::DrawDockedFrame(bar, dc, rect);
        return;
    }
    // The dock under the whole frame first: the main menu's end strips, and the tab's outer ring.
    TxbBarItemControlPainter::DrawDockedBarBackground(bar.Window, dc, int32_t(vcl::clBtnFace), nullptr, rect,
                                                      rect);
    if (bar.MainMenu)
        return;
    // The inner ring is the bar's gradient.
    win::TRect inner = rect;
    win::InflateRect(&inner, -1, -1);
    O11ClippedTo(dc, inner, [&] {
        const int saved = win::SaveDC(dc);
        win::ExcludeClipRect(dc, inner.Left + 1, inner.Top + 1, inner.Right - 1, inner.Bottom - 1);
        DrawDockedBarBackground(bar.Window, dc, int32_t(vcl::clBtnFace), nullptr, inner, inner);
        win::RestoreDC(dc, saved);
    });
    PaintDockedFrame(bar, dc, rect);
}

void TxbBarItemControlOffice11Painter::PaintDockedFrame(const TxbPaintBar& bar, win::HDC dc, win::TRect rect) const {
    // rect is the window rect, its outer ring showing the dock and its inner ring the bar's gradient: the far
    // edges get a BarBorder line, the corners are rounded with BarShadow blended into the gradient, and the
    // outermost corner pixels keep the dock.
    const bool vertical = bar.IsVertical();
    const int32_t w = RectWidth(rect), h = RectHeight(rect);
    const int32_t start = vertical ? rect.Left + 1 : rect.Top + 1;
    const int32_t length = (vertical ? w : h) - 2;
    auto gradientAt = [&](int32_t x, int32_t y) { return O11BarGradientAt(vertical ? x : y, start, length); };
    const int32_t l = rect.Left, t = rect.Top, r = rect.Right - 1, b = rect.Bottom - 1;
    if (w >= 6 && h >= 6) {
        lf::FillRectColor(dc, {l + 2, b, r - 1, b + 1}, lf::BarBorder);
        lf::FillRectColor(dc, {r, t + 2, r + 1, b - 1}, lf::BarBorder);
        O11SetPixelColor(dc, r - 1, b - 1, lf::BarShadow);
        O11SetPixelColor(dc, r - 1, b, O11Half(lf::BarShadow, gradientAt(r - 1, b - 1)));
        O11SetPixelColor(dc, r, b - 1, O11Half(lf::BarShadow, gradientAt(r - 1, b - 1)));
        O11SetPixelColor(dc, l + 1, b, O11Half(lf::BarShadow, gradientAt(l + 1, b - 1)));
        O11SetPixelColor(dc, r, t + 1, O11Half(lf::BarShadow, gradientAt(r - 1, t + 1)));
        if (bar.HasMark)
            PaintFrameMark(bar, dc, rect);
    }
    if (bar.CanMove) {
        // The grip: 3 pixels thick from the grip indent, shortened by 3 at both ends, inside the 2-pixel frame.
        win::TRect inner = rect;
        win::InflateRect(&inner, -2, -2);
        const int32_t indent = GetGripIndent();
        const win::TRect grip = vertical ? win::TRect{inner.Left + 3, inner.Top + indent, inner.Right - 3,
                                                      inner.Top + indent + 3}
                                         : win::TRect{inner.Left + indent, inner.Top + 3, inner.Left + indent + 3,
                                                      inner.Bottom - 3};
        DrawGripDots(dc, grip, !vertical);
    }
}

void TxbBarItemControlOffice11Painter::PaintFrameMark(const TxbPaintBar& bar, win::HDC dc,
                                                      const win::TRect& rect) const {
    // The last 11 pixels along the bar: the mark gradient over the inner ring, its far edges in MarkShadow
    // where the bar has its BarBorder lines, the corners blending MarkEdge and MarkShadow.
    const int state = O11MarkState(bar);
    const int32_t l = rect.Left, t = rect.Top, r = rect.Right - 1, b = rect.Bottom - 1;
    const lf::TColor shadow = lf::MarkShadow[state], corner = O11Half(lf::MarkEdge[state], shadow);
    if (bar.IsVertical()) {
        O11PaintBorderedMark(dc, {l + 1, rect.Bottom - 13, r, rect.Bottom}, l + 1, r, true, state);
        lf::FillRectColor(dc, {r, b - 10, r + 1, b - 1}, shadow);
        lf::FillRectColor(dc, {l + 2, b, r - 1, b + 1}, shadow);
        O11SetPixelColor(dc, l + 1, b, corner);
    } else {
        O11PaintBorderedMark(dc, {rect.Right - 13, t + 1, rect.Right, b}, t + 1, b, false, state);
        lf::FillRectColor(dc, {r, t + 2, r + 1, b - 1}, shadow);
        lf::FillRectColor(dc, {r - 10, b, r - 1, b + 1}, shadow);
        O11SetPixelColor(dc, r, t + 1, corner);
    }
    O11SetPixelColor(dc, r - 1, b - 1, shadow);
    O11SetPixelColor(dc, r - 1, b, corner);
    O11SetPixelColor(dc, r, b - 1, corner);
}

void TxbBarItemControlOffice11Painter::PaintMarkBackground(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH,
                                                           const win::TRect& rect) const {
    const int state = O11MarkState(bar);
    const bool vertical = bar.IsVertical();
    if (O11BorderedDocked(bar)) {
        // Across the bar the gradients span the client area and the inner pixel of the 2-pixel border each side.
        const int32_t across = vertical ? bar.ClientWidth : bar.ClientHeight;
        O11PaintBorderedMark(dc, rect, -1, across + 1, vertical, state);
        return;
    }
    lf::FillTwoStageGradientRect(dc, rect, lf::MarkFrom[state], vertical, lf::MarkTo[state]);
}

void TxbBarItemControlOffice11Painter::PaintMarkChevrons(const TxbPaintBar& bar, win::HDC dc,
                                                         const win::TRect& rect) const {
    const bool vertical = bar.IsVertical();
    // The glyphs sit in the mark's own rect, without what it takes of a bordered bar's frame.
    win::TRect r = rect;
    if (O11BorderedDocked(bar)) {
        if (vertical)
            r = {r.Left + 1, r.Top, r.Right - 1, r.Bottom - 2};
        else
            r = {r.Left, r.Top + 1, r.Right - 2, r.Bottom - 1};
    }
    const bool plain = bar.DockingStyle == 0 || bar.MainMenu;
    const int32_t f = plain ? 2 : 0, g = plain ? 1 : 0;
    // Each glyph first in the light colour a pixel right and down, then in the dark one.
    auto twice = [](auto draw) {
        draw(1, lf::ChevronLight);
        draw(0, lf::ChevronDark);
    };
    if (vertical) {
        const int32_t x = r.Right - g - 8, y = r.Bottom - f - 6;
        twice([&](int32_t d, lf::TColor c) {
            lf::FillRectColor(dc, {x + d, y + d, x + d + 1, y + d + 5}, c);
            O11RightTriangle(dc, x + d + 2, y + d, c);
        });
    } else {
        const int32_t x = r.Right - f - 6, y = r.Bottom - g - 8;
        twice([&](int32_t d, lf::TColor c) {
            lf::FillRectColor(dc, {x + d, y + d, x + d + 5, y + d + 1}, c);
            DrawTriangle(dc, int(c), 5, x + d, y + d + 2);
        });
    }
    if (!bar.Truncated)
        return;
    for (int32_t k = 0; k < 2; ++k) {
        if (vertical) {
            const int32_t x = r.Left - f + 3, y = r.Bottom - g - 7 + 4 * k;
            twice([&](int32_t d, lf::TColor c) { DrawTriangle(dc, int(c), 5, x + d, y + d); });
        } else {
            const int32_t x = r.Right - f - 7 + 4 * k, y = r.Top - g + 3;
            twice([&](int32_t d, lf::TColor c) { O11RightTriangle(dc, x + d, y + d, c); });
        }
    }
}

void TxbBarItemControlOffice11Painter::PaintFloatingCaption(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                                                            const win::TRect& rect) const {
    TxbBarItemControlFlatPainter::PaintFloatingCaption(bar, dc, brush, rect);
    lf::FillRectColor(dc, {rect.Left, rect.Bottom, rect.Right, rect.Bottom + 1}, lf::FloatingCaption);
}

void TxbBarItemControlOffice11Painter::PaintFloatingFrame(const TxbPaintBar& bar, win::HDC dc, win::HBRUSH brush,
                                                          int32_t borderWidth, win::TRect rect) const {
    if (bar.Window.QuickCustomizing) {
        // The quick customization window is framed as a menu.
        win::FrameRect(dc, &rect, GetShadowBrush());
        for (int32_t i = 1; i < borderWidth; ++i) {
            win::InflateRect(&rect, -1, -1);
            win::FrameRect(dc, &rect, brush ? brush : bar.Window.Brush);
        }
        return;
    }
    lf::FrameRectColor(dc, rect, lf::FloatingBorder);
    win::InflateRect(&rect, -1, -1);
    lf::FrameRectColor(dc, rect, lf::FloatingBorder);
    win::InflateRect(&rect, -1, -1);
    lf::FrameRectColor(dc, rect, lf::FloatingInnerBorder);
    // Rounded corners: the inner ring's corner pixels in the outer colour.
    for (auto [x, y] : {std::pair{rect.Left, rect.Top}, std::pair{rect.Right - 1, rect.Top},
                        std::pair{rect.Left, rect.Bottom - 1}, std::pair{rect.Right - 1, rect.Bottom - 1}})
        O11SetPixelColor(dc, x, y, lf::FloatingBorder);
}

void TxbBarItemControlOffice11Painter::DrawQuickItemCheck(const TxbPaintWindow& w, win::HDC dc, bool checked,
                                                          const win::TRect& rect) const {
    if (checked)
        TxbBarItemControlFlatPainter::DrawQuickItemCheck(w, dc, checked, rect);
    else
        FrameItemBackground(w, dc, true, GetBackgroundBrush(TxbPaintWindow{}), rect);
}

void TxbBarItemControlOffice11Painter::GetComboColors(const TxbPaintWindow& w, TxbItemDrawStates states,
                                                      int32_t& textColor, win::HBRUSH& brush) const {
    GetItemColors(w, states, textColor, brush);
    if (!states.Contains(idsEnabled))
        return;
    if (states.Contains(idsDown))
        brush = GetSelectionBrush(w);
    else if (states.Contains(idsSelected))
        brush = GetFaceBrush(w);
}

win::TRect TxbBarItemControlOffice11Painter::PaintComboButton(const TxbPaintWindow& w, win::HDC dc,
                                                              const TxbItemPaintState& s, bool droppedDown,
                                                              int32_t comboButtonWidth, vcl::TColor textColor,
                                                              win::HBRUSH brush, const win::TRect& rect) const {
    const win::TRect button{rect.Right - comboButtonWidth, rect.Top, rect.Right, rect.Bottom};
    if (s.Selected && s.Enabled) {
        // The highlight frame a pixel outside, the face colours top to bottom inside.
        win::TRect outer = button;
        win::InflateRect(&outer, 1, 1);
        FrameSelection(dc, outer);
        TxbItemPaintState face = s;
        face.Down = face.Down || droppedDown;
        lf::TColor from, to;
        O11FaceColours(w, face, from, to);
        lf::FillGradientRect(dc, button, from, false, to);
    } else {
        const win::HBRUSH border = s.Enabled ? win::GetSysColorBrush(win::COLOR_WINDOW) : (brush ? brush : w.Brush);
        win::FrameRect(dc, &button, border);
        const win::TRect column{button.Left - 1, button.Top, button.Left, button.Bottom};
        win::FillRect(dc, &column, border);
        win::TRect inner = button;
        win::InflateRect(&inner, -1, -1);
        if (s.Enabled && w.IsMenu)
            win::FillRect(dc, &inner, GetBarBrush(w.Manager));
        else
            DrawItemBackground(w, dc, false, brush, inner);
    }
    // The arrow a pixel further while dropped down.
    int32_t size = 0;
    const win::TPoint arrow = PlaceComboArrow(button, droppedDown ? 1 : 0, size);
    DrawTriangle(dc, int(textColor), size, arrow.X, arrow.Y);
    return button;
}

void TxbBarItemControlOffice11Painter::PaintEditFrame(const TxbPaintWindow& w, win::HDC dc,
                                                      const TxbItemPaintState& s, bool active,
                                                      win::TRect& rect) const {
    if (active)
        FrameSelection(dc, rect);
    else if (!s.Enabled)
        lf::FrameRectColor(dc, rect, lf::Office11DisabledTextColor);
    else if (w.IsMenu)
        win::FrameRect(dc, &rect, GetBarBrush(w.Manager));
    else
        FrameItemBackground(w, dc, s.RarelyUsed, w.Brush, rect);
    win::InflateRect(&rect, -1, -1);
}

void TxbBarItemControlOffice11Painter::DrawDropDownListBorder(win::HDC dc, const win::TRect& rect) const {
    win::TRect r = rect;
    win::FrameRect(dc, &r, GetShadowBrush());
    win::InflateRect(&r, -1, -1);
    win::FrameRect(dc, &r, GetMenuBackgroundBrush());
}

// ---- Menus

TxbMenuMetrics TxbBarItemControlOffice11Painter::CalcMenuMetrics(int32_t rowHeight, int32_t textHeight) const {
    TxbMenuMetrics m = TxbBarItemControlFlatPainter::CalcMenuMetrics(rowHeight, textHeight);
    if (lf::SubMenuExpandBitmap && !lf::SubMenuExpandBitmap->GetEmpty())
        m.ExpandRowHeight = lf::SubMenuExpandBitmap->GetHeight() + 2;
    return m;
}

int32_t TxbBarItemControlOffice11Painter::GetDetachBarHeight(const TxbPaintMenu& menu) const {
    return GetMenuHalfTextHeight(menu) + 5;
}

void TxbBarItemControlOffice11Painter::DrawMenuExpandArrow(const TxbPaintMenu& menu, win::HDC dc, bool hot,
                                                           const win::TRect& rect) const {
    vcl::TBitmap* glyph = lf::SubMenuExpandBitmap;
    if (!glyph || glyph->GetEmpty()) {
        TxbBarItemControlFlatPainter::DrawMenuExpandArrow(menu, dc, hot, rect);
        return;
    }
    // Centred across the rect shrunk by 1, drawn transparently over what lies there.
    win::TRect area = rect;
    win::InflateRect(&area, -1, -1);
    const int32_t x = area.Left + (RectWidth(area) - glyph->GetWidth()) / 2;
    TxbGlyphDrawParams params;
    params.Area = {x, area.Top, x + glyph->GetWidth(), area.Top + glyph->GetHeight()};
    params.GlyphRect = params.Area;
    params.KeepBackground = true;
    params.Bitmap = glyph;
    bars::DrawItemGlyph(dc, params);
}

// The glyph column's right edge in the menu's client coordinates: the side bar, the rows' margin, the glyph
// square and the 2-pixel column beside it.
static int32_t O11MenuColumnRight(const TxbPaintMenu& menu) { return menu.SideBarWidth + 1 + menu.Window.MenuRowHeight + 3; }

void TxbBarItemControlOffice11Painter::DrawMenuBackground(const TxbPaintMenu& menu, win::HDC dc, vcl::TColor color,
                                                          win::HBRUSH brush, const win::TRect& rect,
                                                          vcl::TBitmap* bitmap) const {
    if (bitmap && !bitmap->GetEmpty()) {
        TxbBarItemControlFlatPainter::DrawMenuBackground(menu, dc, color, brush, rect, bitmap);
        return;
    }
    const int32_t column = O11MenuColumnRight(menu);
    // A rarely used row's background has the column in the darker pair of colours.
    const lf::TColor from = menu.RarelyUsedRow ? lf::MenuColumnRareFrom : lf::MenuColumnFrom;
    const lf::TColor to = menu.RarelyUsedRow ? lf::MenuColumnRareTo : lf::MenuColumnTo;
    // Each part is cut to rect: the column's gradient keeps the colours it has over the whole column.
    lf::FillTwoStageGradientRect(dc, {0, rect.Top, column, rect.Bottom}, from, true, to, rect);
    int32_t right = column;
    if (menu.Window.QuickCustomizing) {
        // The check entries' menu: a second column in the column's end colour.
        int32_t second = menu.Window.MenuRowHeight;
        AdjustMenuGlyphWidth(second);
        const win::TRect band = win::Intersect({column, rect.Top, column + second, rect.Bottom}, rect);
        if (!band.IsEmpty())
            lf::FillRectColor(dc, band, to);
        right += second;
    }
    const win::TRect rest{std::max(rect.Left, right), rect.Top, rect.Right, rect.Bottom};
    if (!rest.IsEmpty())
        win::FillRect(dc, &rest, GetMenuBackgroundBrush());
}

void TxbBarItemControlOffice11Painter::DrawMenuFrame(const TxbPaintMenu& menu, win::HDC dc, win::HBRUSH,
                                                     win::TRect rect) const {
    const win::HBRUSH background = GetMenuBackgroundBrush();
    if (menu.SideBarWidth > 0) {
        win::FrameRect(dc, &rect, background);
        return;
    }
    // Top, right and bottom in the menu background; the left column continues the glyph column's gradient.
    const win::TRect lines[] = {{rect.Left, rect.Top, rect.Right, rect.Top + 1},
                                {rect.Right - 1, rect.Top, rect.Right, rect.Bottom},
                                {rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom}};
    for (const win::TRect& line : lines)
        win::FillRect(dc, &line, background);
    lf::FillRectColor(dc, {rect.Left, rect.Top + 1, rect.Left + 1, rect.Bottom - 1}, lf::MenuColumnFrom);
}

void TxbBarItemControlOffice11Painter::DrawDetachBar(const TxbPaintMenu& menu, win::HDC dc,
                                                     const win::TRect& rect) const {
    win::TRect r = rect;
    if (menu.DetachBarHot) {
        FrameSelection(dc, r);
        win::InflateRect(&r, -1, -1);
        win::FillRect(dc, &r, GetSelectionBrush(TxbPaintWindow{}));
    } else {
        win::FillRect(dc, &r, O11SetBrush(lf::DetachBarBrush, win::COLOR_BTNFACE));
    }
    // The grip dots in the middle half of the bar.
    const int32_t quarter = RectWidth(rect) / 4 + (menu.DetachBarHot ? 0 : 1);
    win::TRect dots = rect;
    win::InflateRect(&dots, -quarter, menu.DetachBarHot ? -2 : -1);
    DrawGripDots(dc, dots, false);
}

void TxbBarItemControlOffice11Painter::PaintMenuBorder(const TxbPaintMenu& menu, win::HDC dc, win::TRect rect,
                                                       const win::TRect& detachRect) const {
    FrameWithManagerBrush(menu.Window.Manager, dc, rect);
    if (!menu.Detachable)
        return;
    // The detach area (the detach bar's height) below the ring: the menu background, the bar inside it.
    win::InflateRect(&rect, -1, -1);
    const win::TRect area{rect.Left, rect.Top, rect.Right, rect.Top + GetDetachBarHeight(menu)};
    win::FillRect(dc, &area, GetMenuBackgroundBrush());
    DrawDetachBar(menu, dc, detachRect);
}

void TxbBarItemControlOffice11Painter::FillOwnerJoint(const TxbPaintWindow& w, win::HDC dc) const {
    if (!w.OwnerJoint.IsEmpty())
        win::FillRect(dc, &w.OwnerJoint, GetMenuBackgroundBrush());
}

} // namespace bars
