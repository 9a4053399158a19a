// The UltraFlat painter (one-pixel frames in plain system colours, hot and pressed faces derived from the
// system colours) and the Office11 painter below it (the Office-2003 colour set).
#include "lookandfeel/lkLookAndFeelPainters.h"

#include "lookandfeel/lkPainterShapes.h"
#include "lookandfeel/xbOffice11.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"

#include <algorithm>

namespace lookandfeel {

using namespace shapes;

// ---- UltraFlat ---------------------------------------------------------------------------------------------

TColor TlkUltraFlatLookAndFeelPainter::PainterColor8() const { return win::RGB(0, 0, 128); }

// The frame is drawn in the plain system shadow colour with no fill, so the container's interior
// is left as it is.
void TlkUltraFlatLookAndFeelPainter::PaintContainerBorder(TlkCanvas* canvas, const win::TRect& rect) const {
    Frame(canvas, rect, vcl::clBtnShadow);
}

// Only the hot and pressed states get derived faces; normal, default, disabled and any other state
// fall through to the system button face.
TColor TlkUltraFlatLookAndFeelPainter::ButtonFaceColor(TlkButtonState state) const {
    if (state == cxbsHot)
        return HotFaceSystemColor();
    return state == cxbsPressed ? PressedFaceSystemColor() : vcl::clBtnFace;
}

// The focus rectangle sits three pixels inside the button; when that shrunk rect is empty, as for
// a tiny button, the full rect is returned instead.
win::TRect TlkUltraFlatLookAndFeelPainter::ButtonFocusBounds(TlkCanvas* canvas, const win::TRect& rect) const {
    const win::TRect r = Shrink(rect, 3);
    return r.IsEmpty() ? rect : r;
}

// Every grouped button gets one pixel of horizontal and two of vertical margin, and the outermost
// sides of the group get two; for count 3, index 0 gives {2,2,1,2}, index 1 gives {1,2,1,2} and
// index 2 gives {1,2,2,2}.
win::TRect TlkUltraFlatLookAndFeelPainter::ButtonGroupMargins(int32_t count, int32_t index) const {
    win::TRect margins{1, 2, 1, 2};
    if (index == 0)
        margins.Left = 2;
    else if (index == count - 1)
        margins.Right = 2;
    return margins;
}

// Pressed text switches to the highlight text colour to contrast with the pressed face; every
// other state keeps the base painter's colour.
TColor TlkUltraFlatLookAndFeelPainter::ButtonTextColor(TlkButtonState state) const {
    return state == cxbsPressed ? vcl::clHighlightText : TlkCustomLookAndFeelPainter::ButtonTextColor(state);
}

void TlkUltraFlatLookAndFeelPainter::PaintButtonFrame(TlkCanvas* canvas, const win::TRect& rect,
                                                      TlkButtonState state) const {
    // The state's value, capped at cxbsDisabled by std::min, indexes this table, so any state past
    // cxbsDisabled reuses the disabled shadow colour.
    static const TColor colors[] = {vcl::clWindowFrame, vcl::clBtnText, vcl::clHighlight, vcl::clHighlight,
                                    vcl::clBtnShadow};
    // The default button is the only state framed two pixels wide; all others get a single line.
    Frame(canvas, rect, colors[std::min<int>(state, cxbsDisabled)], state == cxbsDefault ? 2 : 1);
}

void TlkUltraFlatLookAndFeelPainter::PaintGroupedButton(TlkCanvas* canvas, const win::TRect& rect, TColor frameColor,
                                                        int32_t index, int32_t count, TlkButtonState state) const {
    // A button can be both first and last when count is 1, and then both outer ends are inset.
    const bool first = index == 0, last = index == count - 1;
    // Each button loses one row top and bottom, but only the group's outer ends lose a column, so
    // inner neighbours butt against each other; for rect {0,0,30,20} at index 0 of 3, r is
    // {1,1,30,19}.
    win::TRect r{rect.Left + (first ? 1 : 0), rect.Top + 1, rect.Right - (last ? 1 : 0), rect.Bottom - 1};
    // Normal and disabled buttons get a full frame in the caller's colour, and the face is filled
    // one pixel inside it.
    if (state == cxbsNormal || state == cxbsDisabled) {
        Frame(canvas, r, frameColor);
        r = Shrink(r, 1);
    } else {
        // Other states skip the frame and instead paint a one-pixel highlight column on each inner
        // edge, shrinking r past it so the face fill below does not cover it.
        if (!first) {
            Fill(canvas, {r.Left, r.Top, r.Left + 1, r.Bottom}, HighlightColor());
            ++r.Left;
        }
        if (!last) {
            Fill(canvas, {r.Right - 1, r.Top, r.Right, r.Bottom}, HighlightColor());
            --r.Right;
        }
    }
    // The face fill runs last, into whatever r is left after the frame or the highlight columns.
    Fill(canvas, r, ButtonFaceColor(state));
}

void TlkUltraFlatLookAndFeelPainter::PaintHotFrame(TlkCanvas* canvas, const win::TRect& rect, bool hot,
                                                   bool focused) const {
    // Focus wins over hot: a focused, hot control is framed in the button text colour, not the
    // highlight.
    Frame(canvas, rect, focused ? vcl::clBtnText : hot ? HighlightColor() : vcl::clBtnShadow);
}

void TlkUltraFlatLookAndFeelPainter::PaintExpandBox(TlkCanvas* canvas, const win::TRect& rect, TColor faceColor,
                                                    bool expanded) const {
    Frame(canvas, rect, vcl::clBtnShadow);
    // A face colour of clDefault means the system button face; any other value is used as given.
    Fill(canvas, Shrink(rect, 1), faceColor == vcl::clDefault ? vcl::clBtnFace : faceColor);
    DrawPlusMinus(canvas, rect, vcl::clBtnText, expanded);
    // The box is cut out of the clip region after painting, so later drawing on this canvas leaves
    // it intact.
    canvas->ExcludeClipRect(rect);
}

void TlkUltraFlatLookAndFeelPainter::PaintCheckFrame(TlkCanvas* canvas, const win::TRect& rect,
                                                     TlkButtonState state) const {
    // The outer ring is always the button text colour, and the inner ring carries the state
    // through CheckBackColor.
    Frame(canvas, rect, vcl::clBtnText);
    Frame(canvas, Shrink(rect, 1), CheckBackColor(state));
}

void TlkUltraFlatLookAndFeelPainter::PaintHeaderCell(TlkCanvas* canvas, const win::TRect& rect,
                                                     const win::TRect& textRect, TlkBorders sides,
                                                     TlkButtonState state, const TlkPaintText& text,
                                                     bool isLast) const {
    // Content is painted first with the text rect inset by one, and the frame is drawn afterwards
    // one pixel inside the cell so it stays on top.
    PaintContent(canvas, rect, text, Shrink(textRect, 1));
    PaintHeaderFrame(canvas, Shrink(rect, 1), 0, sides);
}

void TlkUltraFlatLookAndFeelPainter::PaintHeaderFrame(TlkCanvas* canvas, const win::TRect& rect,
                                                      TlkHeaderNeighbours neighbours, TlkBorders sides) const {
    // The right and bottom bands are always drawn; left and top are drawn only when the caller
    // asks for them in sides.
    canvas->FillBorderBands(rect, vcl::clBtnText, (sides & (lkbLeft | lkbTop)) | lkbRight | lkbBottom, 1);
}

void TlkUltraFlatLookAndFeelPainter::PaintHeaderSectionFrame(TlkCanvas* canvas, const win::TRect& rect,
                                                             TlkButtonState state, TlkBorders sides) const {
    // Section frames are black unless disabled, when they turn to the shadow colour.
    canvas->FillBorderBands(rect, state == cxbsDisabled ? vcl::clBtnShadow : vcl::clBlack, sides, 1);
}

void TlkUltraFlatLookAndFeelPainter::PaintHeaderSectionContent(TlkCanvas* canvas, const win::TRect& rect,
                                                               TlkButtonState state, const TlkPaintText& text) const {
    // The text settings are copied so the caller's BkColor is not changed; normal and default
    // states keep the caller's background.
    TlkPaintText face = text;
    if (state == cxbsHot || state == cxbsPressed || state == cxbsDisabled)
        face.BkColor = ButtonFaceColor(state);
    TlkCustomLookAndFeelPainter::PaintHeaderSectionContent(canvas, rect, state, face);
}

void TlkUltraFlatLookAndFeelPainter::PaintHeaderMark(TlkCanvas* canvas, const win::TRect& rect,
                                                     bool pointingUp) const {
    // Both triangle colours are the same shadow colour, so the mark has no light and dark edge.
    PaintMarkTriangle(canvas, rect, HeaderMarkSize(), pointingUp, vcl::clBtnShadow, vcl::clBtnShadow);
}

TlkBorders TlkUltraFlatLookAndFeelPainter::HeaderVisibleSides(TlkHeaderNeighbours neighbours) const {
    // A header with a left neighbour leaves out its own left side, so adjoining headers do not
    // draw a doubled line.
    return (neighbours & nLeft) ? TlkBorders(lkbAll & ~lkbLeft) : lkbAll;
}

void TlkUltraFlatLookAndFeelPainter::PaintRaisedBorder(TlkCanvas* canvas, const win::TRect& rect) const {
    // A raised border here is just the right and bottom edges in the border line colour.
    canvas->FillBorderBands(rect, BorderLineColor(), lkbRight | lkbBottom, 1);
}

void TlkUltraFlatLookAndFeelPainter::PaintSunkenBorder(TlkCanvas* canvas, const win::TRect& rect) const {
    Frame(canvas, rect, BorderLineColor());
}

void TlkUltraFlatLookAndFeelPainter::PaintDropDownButton(TlkCanvas* canvas, const win::TRect& rect, bool active,
                                                         TlkButtonState state) const {
    // Frame and face share the same state, and the arrow is drawn in the rect one pixel inside the
    // frame.
    Frame(canvas, rect, ButtonFrameColor(state));
    const win::TRect r = Shrink(rect, 1);
    Fill(canvas, r, ButtonFaceColor(state));
    // An active drop-down paints its arrow in pure blue whatever the button state.
    PaintDropDownArrow(canvas, r, active ? win::RGB(0, 0, 255) : ButtonTextColor(state));
}

void TlkUltraFlatLookAndFeelPainter::PaintTabFrame(TlkCanvas* canvas, const win::TRect& rect, bool vertical,
                                                   TlkBorders sides, int32_t edge) const {
    // far holds when edge is 3 on a vertical tab or 2 on a horizontal one; only those edges take
    // the dark line colour.
    const bool far = vertical ? edge == 3 : edge == 2;
    win::TRect r = rect;
    // On a horizontal far edge the bottom is raised by the frame width before filling; a vertical
    // far edge keeps the whole rect.
    if (far && !vertical)
        r.Bottom -= TabFrameWidth(vertical);
    Fill(canvas, r, far ? TabDarkLineColor() : TabLineColor());
}

void TlkUltraFlatLookAndFeelPainter::PaintTabStrip(TlkCanvas* canvas, const win::TRect& rect, bool vertical,
                                                   TlkBorders sides) const {
    // The tab line colour serves both as the border colour and as the last colour argument, so the
    // strip has one tone.
    canvas->DrawBorders(rect, TabLineColor(), TabFrameWidth(vertical), sides, TabLineColor());
}

void TlkUltraFlatLookAndFeelPainter::PaintScrollBarPart(TlkCanvas* canvas, bool horizontal, TlkButtonState state,
                                                        TlkScrollBarPart part, const win::TRect& rect) const {
    // Empty parts, and the thumb of a disabled bar, paint nothing at all.
    if (rect.IsEmpty() || (part == sbpThumbnail && state == cxbsDisabled))
        return;
    // Page areas are a checker track, drawn in its pressed form while the page part is held down.
    if (part == sbpPageUp || part == sbpPageDown) {
        PaintCheckerTrack(canvas, rect, state == cxbsPressed);
        return;
    }
    // Arrow buttons and the thumb are ordinary buttons with default colours and no caption; only
    // the arrow buttons get an arrow, coloured for their state.
    PaintButton(canvas, rect, vcl::clDefault, vcl::clDefault, true, state, "");
    if (part != sbpThumbnail)
        PaintArrowForState(canvas, rect, ScrollArrowDirection(horizontal, part), state);
}

void TlkUltraFlatLookAndFeelPainter::PaintEdgedStrip(TlkCanvas* canvas, const win::TRect& rect, bool horizontal,
                                                     TColor fill) const {
    // Both strip lines use the painter's frame colour, and the rect returned after them is what
    // gets filled.
    const win::TRect r = PaintStripLines(canvas, rect, horizontal, PainterColor39(), PainterColor39());
    canvas->DrawFramedFill(r, nullptr, fill, 0, vcl::clDefault, 0);
}

TColor TlkUltraFlatLookAndFeelPainter::ButtonFrameColor(TlkButtonState state) const {
    // Only the normal state gets the shadow frame; hot, pressed, default and disabled are all
    // framed in the highlight colour.
    return state == cxbsNormal ? vcl::clBtnShadow : vcl::clHighlight;
}

const TlkCustomLookAndFeelPainter* UltraFlatLookAndFeelPainter() {
    // The function-local static is built once, on first call, with initialization guaranteed once
    // by C++, and the returned pointer lasts for the rest of the program.
    static const TlkUltraFlatLookAndFeelPainter painter;
    return &painter;
}

// ---- Office11 ----------------------------------------------------------------------------------------------

TColor TlkOffice11LookAndFeelPainter::PainterColor6() const { return MarkShadow[omsNormal]; }
// Each numbered colour returns one Office11 colour member unchanged; several numbers share a
// member, such as 26 and 34 both giving DockLight.
TColor TlkOffice11LookAndFeelPainter::PainterColor16() const { return FloatingBorder; }
TColor TlkOffice11LookAndFeelPainter::PainterColor17() const { return CaptionTextColor; }
TColor TlkOffice11LookAndFeelPainter::PainterColor22() const { return PainterFaceColor; }
TColor TlkOffice11LookAndFeelPainter::PainterColor24() const { return MarkShadow[omsNormal]; }
TColor TlkOffice11LookAndFeelPainter::PainterColor25() const { return BarLight; }
TColor TlkOffice11LookAndFeelPainter::PainterColor26() const { return DockLight; }
TColor TlkOffice11LookAndFeelPainter::PainterColor34() const { return DockLight; }
TColor TlkOffice11LookAndFeelPainter::PainterColor35() const { return PainterSelectionColor; }
TColor TlkOffice11LookAndFeelPainter::PainterColor39() const { return PainterFrameColor; }
TColor TlkOffice11LookAndFeelPainter::PainterColor40() const { return PainterBackgroundColor; }
TColor TlkOffice11LookAndFeelPainter::PainterColor46() const { return DockDark; }

void TlkOffice11LookAndFeelPainter::PaintHeaderContent(TlkCanvas* canvas, const win::TRect& rect,
                                                       const TlkPaintText& text, const win::TRect& textRect,
                                                       bool flat, bool hot) const {
    // A custom draw callback that returns true replaces the background only; the text and the hot
    // underline below are still painted.
    if (!(text.CustomDraw && text.CustomDraw(canvas, rect))) {
        // When hot, both gradient ends are BarLight, so the bottom band comes out as a flat
        // colour.
        const TColor back = hot ? BarLight : Office11HeaderMidColor();
        const TColor second = hot ? BarLight : Office11BarDarkColor();
        if (flat) {
            Fill(canvas, rect, back);
        } else {
            // The solid fill stops three rows above the bottom, and the four-row gradient starts
            // one row higher, overlapping it by one row; for Top 0 and Bottom 20, the fill covers
            // rows 0 to 16 and the gradient rows 16 to 19.
            Fill(canvas, {rect.Left, rect.Top, rect.Right, rect.Bottom - 3}, back);
            // The gradient rows stay inside the rect however low it is.
            const win::TRect rows{rect.Left, std::max(rect.Top, rect.Bottom - 4), rect.Right, rect.Bottom};
            if (!rows.IsEmpty())
                FillGradientRect(canvas->GetHandle(), rows, back, false, second);
        }
    }
    DrawPainterText(canvas, text, textRect, PainterTextFlags(text), true);
    // The hot underline runs from one pixel left of the rect to one row below it, so it spills
    // past the rect's left and bottom edges.
    if (hot)
        FillGradientRect(canvas->GetHandle(), {rect.Left - 1, rect.Bottom - 2, rect.Right, rect.Bottom + 1},
                         HotFaceFrom, false, HotFaceTo);
}

void TlkOffice11LookAndFeelPainter::PaintContent(TlkCanvas* canvas, const win::TRect& rect, const TlkPaintText& text,
                                                 const win::TRect& textRect) const {
    // Plain content always uses the non-flat, non-hot header look.
    PaintHeaderContent(canvas, rect, text, textRect, false, false);
}

void TlkOffice11LookAndFeelPainter::PaintContainerBorder(TlkCanvas* canvas, const win::TRect& rect) const {
    Frame(canvas, rect, LookAndFeelFrameColor);
}

TColor TlkOffice11LookAndFeelPainter::ButtonFaceColor(TlkButtonState state) const {
    // Default, normal and any other unlisted state share the DockLight face.
    switch (state) {
    case cxbsHot: return HotFaceFrom;
    case cxbsPressed: return PressedFaceFrom;
    case cxbsDisabled: return vcl::clBtnFace;
    default: return DockLight;
    }
}

TColor TlkOffice11LookAndFeelPainter::ButtonTextColor(TlkButtonState state) const {
    // Pressed text turns to the system highlight text only outside the Office11 themed scheme;
    // with it, a pressed button keeps the normal Office11 text colour.
    if (state == cxbsPressed && !IsOffice11ThemedScheme())
        return vcl::clHighlightText;
    return state == cxbsDisabled ? Office11DisabledTextColor : Office11TextColor;
}

void TlkOffice11LookAndFeelPainter::PaintButtonFrame(TlkCanvas* canvas, const win::TRect& rect,
                                                     TlkButtonState state) const {
    if (state == cxbsDefault) {
        // The default button defers to the UltraFlat version by a qualified call, so it gets that
        // painter's double-width default frame.
        TlkUltraFlatLookAndFeelPainter::PaintButtonFrame(canvas, rect, state);
        return;
    }
    // Normal buttons are framed in the button text colour, disabled ones in the disabled text
    // colour, and every other state in the highlight frame colour.
    const TColor color = state == cxbsNormal     ? vcl::clBtnText
                         : state == cxbsDisabled ? Office11DisabledTextColor
                                                 : HighlightFrame;
    Frame(canvas, rect, color);
}

void TlkOffice11LookAndFeelPainter::PaintExpandBox(TlkCanvas* canvas, const win::TRect& rect, TColor faceColor,
                                                   bool expanded) const {
    vcl::TBitmap* source = expanded ? ExpandButtonMinusBitmap : ExpandButtonPlusBitmap;
    // With no bitmap loaded for the requested state, nothing is drawn.
    if (!source)
        return;
    // The shared bitmap is copied before its pixels are changed, so the stored glyph keeps its
    // original corners.
    vcl::TBitmap glyph;
    glyph.Assign(source);
    vcl::TCanvas* c = glyph.GetCanvas();
    // Each corner colour is mixed with the pixel already on the canvas at the matching corner, so
    // the box blends into whatever is painted behind it.
    const TColor light = MixColors(ExpandButtonCornerLight, canvas->GetCanvas()->GetPixel(rect.Left, rect.Top), 25);
    const TColor dark =
        MixColors(ExpandButtonCornerDark, canvas->GetCanvas()->GetPixel(rect.Right - 1, rect.Bottom - 1), 25);
    // The corners at 0 and 10 match a glyph of 11 by 11 pixels; the top-left corner takes the
    // light mix and the other three take the dark one.
    c->SetPixel(0, 0, light);
    c->SetPixel(10, 10, dark);
    c->SetPixel(0, 10, dark);
    c->SetPixel(10, 0, dark);
    canvas->Draw(rect.Left, rect.Top, &glyph);
}

void TlkOffice11LookAndFeelPainter::PaintPlusMinusBox(TlkCanvas* canvas, const win::TRect& rect, TColor faceColor,
                                                      TColor frameColor, bool expanded) const {
    // The plus-minus box is the same bitmap glyph as the expand box.
    PaintExpandBox(canvas, rect, faceColor, expanded);
}

TColor TlkOffice11LookAndFeelPainter::CheckBackColor(TlkButtonState state) const {
    // Hot, pressed and disabled check boxes take the Office11 button faces; the other states keep
    // the base painter's background.
    if (state == cxbsHot || state == cxbsPressed || state == cxbsDisabled)
        return ButtonFaceColor(state);
    return TlkCustomLookAndFeelPainter::CheckBackColor(state);
}

void TlkOffice11LookAndFeelPainter::PaintHeader(TlkCanvas* canvas, const win::TRect& rect, const win::TRect& textRect,
                                                TlkHeaderNeighbours neighbours, TlkBorders sides,
                                                TlkButtonState state, const TlkPaintText& text, bool isLast) const {
    // The frame is painted first with no neighbours, then the content inside the bounds left by
    // the requested sides, in hot style only for the hot state.
    PaintHeaderFrame(canvas, rect, 0, sides);
    PaintHeaderContent(canvas, HeaderInnerBounds(rect, sides), text, textRect, false, state == cxbsHot);
}

void TlkOffice11LookAndFeelPainter::PaintHeaderFrame(TlkCanvas* canvas, const win::TRect& rect,
                                                     TlkHeaderNeighbours neighbours, TlkBorders sides) const {
    // An empty rect returns before any line or pixel is drawn.
    if (rect.IsEmpty())
        return;
    const TColor mid = Office11HeaderMidColor(), dark = Office11BarDarkColor();
    const TColor sepDark = Office11SeparatorDarkColor(), sepLight = Office11SeparatorLightColor();
    // The top line is the header mid colour and the bottom line the dark separator, each drawn
    // only when its side is requested.
    if (sides & lkbTop)
        Fill(canvas, {rect.Left, rect.Top, rect.Right, rect.Top + 1}, mid);
    if (sides & lkbBottom)
        Fill(canvas, {rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom}, sepDark);
    // An edge line; beside a neighbour it is shorter at both ends and its end pixels blend into the header.
    auto edge = [&](int32_t x, TColor line, bool neighbour, TColor top, TColor nearBottom, TColor bottom) {
        // Without a neighbour, the line spans the full height and only its top pixel is replaced.
        if (!neighbour) {
            Fill(canvas, {x, rect.Top, x + 1, rect.Bottom}, line);
            canvas->SetPixel(x, rect.Top, top);
            return;
        }
        // Beside a neighbour, the line runs from Top+1 to Bottom-2 and three separate pixels fill
        // the ends; for Top 0 and Bottom 20, the line covers rows 1 to 17 and the pixels fall on
        // rows 0, 18 and 19.
        Fill(canvas, {x, rect.Top + 1, x + 1, rect.Bottom - 2}, line);
        canvas->SetPixel(x, rect.Top, top);
        canvas->SetPixel(x, rect.Bottom - 2, nearBottom);
        canvas->SetPixel(x, rect.Bottom - 1, bottom);
    };
    // The left edge is the light separator and starts from the mid colour; the right edge is the
    // dark separator, with its end pixels half-blended into the neighbouring colours.
    edge(rect.Left, sepLight, neighbours & nLeft, mid, MixColors(mid, dark, 25), dark);
    edge(rect.Right - 1, sepDark, neighbours & nRight, MixColors(mid, sepDark, 50), MixColors(dark, sepDark, 50),
         MixColors(dark, sepDark, 50));
}

void TlkOffice11LookAndFeelPainter::PaintHeaderSection(TlkCanvas* canvas, const win::TRect& rect,
                                                       const win::TRect& textRect, TlkButtonState state,
                                                       TlkBorders sides, const TlkPaintText& text) const {
    PaintHeader(canvas, rect, textRect, 0, sides, state, text);
    // The pressed overlay is painted after the whole header, so it lies on top of the frame, the
    // content and the text.
    if (state == cxbsPressed)
        PaintHeaderPressed(canvas, rect);
}

void TlkOffice11LookAndFeelPainter::PaintHeaderMark(TlkCanvas* canvas, const win::TRect& rect,
                                                    bool pointingUp) const {
    // The mark's two triangle edges use the light and dark separator colours.
    PaintMarkTriangle(canvas, rect, HeaderMarkSize(), pointingUp, Office11SeparatorLightColor(),
                      Office11SeparatorDarkColor());
}

void TlkOffice11LookAndFeelPainter::PaintScrollBarPart(TlkCanvas* canvas, bool horizontal, TlkButtonState state,
                                                       TlkScrollBarPart part, const win::TRect& rect) const {
    // This painter draws no scroll bar of its own; the parts are handed whole to the themed
    // painter when scroll bar themes are available, and to the standard one otherwise.
    const bool themed = AreThemesAvailable(ThemeElementBit(teScrollBar));
    (themed ? WinXPLookAndFeelPainter() : StandardLookAndFeelPainter())
        ->PaintScrollBarPart(canvas, horizontal, state, part, rect);
}

void TlkOffice11LookAndFeelPainter::PaintHeaderWithArrows(TlkCanvas* canvas, const win::TRect& rect,
                                                          const win::TRect& textRect, TlkHeaderNeighbours neighbours,
                                                          TlkHeaderArrows arrows, const TlkPaintText& text) const {
    // Without a successful custom draw, the interior one pixel inside the rect is filled with the
    // text's background and the caption is centred on a single line.
    if (!(text.CustomDraw && text.CustomDraw(canvas, rect))) {
        canvas->DrawFramedFill(Shrink(rect, 1), nullptr, text.BkColor, 0, vcl::clDefault, 0);
        DrawPainterText(canvas, text, textRect, lktfAlignHCenter | lktfAlignVCenter | lktfSingleLine, true);
    }
    // The arrows are drawn whether or not custom drawing took over.
    PaintHeaderArrows(canvas, rect, arrows);
}

void TlkOffice11LookAndFeelPainter::PaintFramedArea(TlkCanvas* canvas, const win::TRect& rect) const {
    // Framed areas share the colour of the numbered frame colour 39.
    Frame(canvas, rect, PainterColor39());
}

TColor TlkOffice11LookAndFeelPainter::ButtonFrameColor(TlkButtonState state) const {
    // Only the normal state is framed in the dark separator colour; all others use the highlight
    // frame.
    return state == cxbsNormal ? Office11SeparatorDarkColor() : HighlightFrame;
}

TColor TlkOffice11LookAndFeelPainter::HighlightColor() const { return HighlightFrame; }
TColor TlkOffice11LookAndFeelPainter::Office11BarDarkColor() const { return BarDark; }
TColor TlkOffice11LookAndFeelPainter::Office11SeparatorDarkColor() const { return SeparatorDark; }
TColor TlkOffice11LookAndFeelPainter::Office11SeparatorLightColor() const { return SeparatorLight; }
// The mid colour is an even blend of BarLight and BarDark, computed again on each call.
TColor TlkOffice11LookAndFeelPainter::Office11HeaderMidColor() const { return MixColors(BarLight, BarDark, 50); }

const TlkCustomLookAndFeelPainter* Office11LookAndFeelPainter() {
    // The painter is built once, like the UltraFlat one, and lives for the rest of the program.
    static const TlkOffice11LookAndFeelPainter painter;
    return &painter;
}

} // namespace lookandfeel
