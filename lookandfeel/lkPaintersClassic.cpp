// The Standard painter (the classic two-pixel raised and sunken edges of the system 3D colours) and the Flat
// painter (the same parts with one-pixel edges).
#include "lookandfeel/lkLookAndFeelPainters.h"

#include "lookandfeel/lkPainterShapes.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/win/gdi/Edges.h"

namespace lookandfeel {

using namespace shapes;

// Fills rect with the scroll bar checker bitmap for the pressed or the normal track, then clears
// the bitmap from the brush so later fills on this canvas are solid again.
void PaintCheckerTrack(TlkCanvas* canvas, const win::TRect& rect, bool pressed) {
    vcl::TBrush* brush = canvas->GetBrush();
    brush->SetStyle(vcl::bsSolid);
    brush->SetBitmap(ScrollBarCheckerBitmap(pressed));
    canvas->GetCanvas()->FillRect(rect);
    brush->SetBitmap(nullptr);
}

void PaintMarkTriangle(TlkCanvas* canvas, const win::TRect& rect, win::TSize size, bool pointingUp, TColor light,
                       TColor dark) {
    // Centres a size.cx by size.cy triangle in rect. Example: rect 0 to 20 wide and 0 to 10 high
    // with size 8 by 4 gives left 6, top 3, right 13, bottom 6, mid 10.
    const int32_t left = (rect.Left + rect.Right - size.cx) / 2, top = (rect.Top + rect.Bottom - size.cy) / 2;
    const int32_t right = left + size.cx - 1, bottom = top + size.cy - 1, mid = left + size.cx / 2;
    // Pointing up: the left slope is dark, the base and right slope light. Pointing down: the top
    // edge and left slope are dark, the right slope light. The lines that run to right + 1 or
    // bottom + 1 extend one pixel past that corner.
    if (pointingUp) {
        DrawLine(canvas, {mid, top}, {left, bottom}, dark);
        DrawLine(canvas, {left, bottom}, {right + 1, bottom}, light);
        DrawLine(canvas, {mid, top}, {right, bottom}, light);
    } else {
        DrawLine(canvas, {left, top}, {right + 1, top}, dark);
        DrawLine(canvas, {left, top}, {mid, bottom}, dark);
        DrawLine(canvas, {right, top}, {mid, bottom + 1}, light);
    }
}

// Draws one-pixel lines along the two long sides of a strip, first on the top or left and second
// on the bottom or right, and returns the rect between them grown by a pixel on the other axis.
// Example: horizontal {0, 0, 50, 10} fills rows 0 and 9 and returns {-1, 1, 51, 9}. Standard
// chains two calls to nest two line pairs.
win::TRect PaintStripLines(TlkCanvas* canvas, const win::TRect& rect, bool horizontal, TColor first, TColor second) {
    if (horizontal) {
        Fill(canvas, {rect.Left, rect.Top, rect.Right, rect.Top + 1}, first);
        Fill(canvas, {rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom}, second);
        return {rect.Left - 1, rect.Top + 1, rect.Right + 1, rect.Bottom - 1};
    }
    Fill(canvas, {rect.Left, rect.Top, rect.Left + 1, rect.Bottom}, first);
    Fill(canvas, {rect.Right - 1, rect.Top, rect.Right, rect.Bottom}, second);
    return {rect.Left + 1, rect.Top - 1, rect.Right - 1, rect.Bottom + 1};
}

// Line up means left on a horizontal bar and up on a vertical one; any other part, not only
// sbpLineDown, gives right or down.
TlkArrowDirection ScrollArrowDirection(bool horizontal, TlkScrollBarPart part) {
    if (horizontal)
        return part == sbpLineUp ? adLeft : adRight;
    return part == sbpLineUp ? adUp : adDown;
}

namespace {

// The raised pair of a button's frame: highlight and dark shadow outside, light and shadow one pixel in.
void PaintRaisedPair(TlkCanvas* canvas, const win::TRect& rect) {
    canvas->DrawBorders(rect, vcl::clBtnHighlight, 1, lkbAll, vcl::cl3DDkShadow);
    canvas->DrawBorders(Shrink(rect, 1), vcl::cl3DLight, 1, lkbAll, vcl::clBtnShadow);
}

// The border of a Standard scroll-bar button: a pressed arrow's shadow frame, else the raised pair.
void PaintScrollButtonBorder(TlkCanvas* canvas, const win::TRect& rect, bool pressedArrow) {
    // A pressed arrow gets a shadow frame with a face-coloured ring inside; otherwise a face and
    // dark shadow outer ring goes around a highlight and shadow inner one.
    if (pressedArrow) {
        Frame(canvas, rect, vcl::clBtnShadow);
        Frame(canvas, Shrink(rect, 1), vcl::clBtnFace);
        return;
    }
    canvas->DrawBorders(rect, vcl::clBtnFace, 1, lkbAll, vcl::cl3DDkShadow);
    canvas->DrawBorders(Shrink(rect, 1), vcl::clBtnHighlight, 1, lkbAll, vcl::clBtnShadow);
}

win::UINT ScrollArrowFlags(TlkArrowDirection direction, TlkButtonState state) {
    // The direction's value indexes this table in the order up, down, left, right, so it must be 0
    // to 3.
    static const win::UINT arrows[] = {win::DFCS_SCROLLUP, win::DFCS_SCROLLDOWN, win::DFCS_SCROLLLEFT,
                                       win::DFCS_SCROLLRIGHT};
    win::UINT flags = arrows[direction];
    // Disabled adds the inactive look and pressed the flat one; the other states add nothing.
    if (state == cxbsDisabled)
        flags |= win::DFCS_INACTIVE;
    if (state == cxbsPressed)
        flags |= win::DFCS_FLAT;
    return flags;
}

// Paints one line of a classic tab frame chosen by edge: edge 3 when horizontal or edge 2 when
// vertical is filled in shadow, every other line in highlight.
void PaintTabLine(TlkCanvas* canvas, const win::TRect& rect, bool vertical, TlkBorders sides, int32_t edge) {
    win::TRect r = rect;
    if (!vertical) {
        // Horizontal edge 0 is shortened by 2 at a bordered end and by 1 at an open one, and a
        // highlight pixel is set one column in, just beyond each end, at the corner.
        if (edge == 0) {
            r.Top += (sides & lkbTop) ? 2 : 1;
            r.Bottom -= (sides & lkbBottom) ? 2 : 1;
            canvas->SetPixel(r.Left + 1, r.Top - 1, vcl::clBtnHighlight);
            canvas->SetPixel(r.Left + 1, r.Bottom, vcl::clBtnHighlight);
        } else if ((edge == 1 || edge == 3) && (sides & lkbLeft)) {
            ++r.Left;
        }
        Fill(canvas, r, edge == 3 ? vcl::clBtnShadow : vcl::clBtnHighlight);
        return;
    }
    // Vertical edges 0 and 2 lose 2 pixels at the top and 1 at the bottom, each only where that
    // side is set.
    if (edge == 0 || edge == 2) {
        r.Top += (sides & lkbTop) ? 2 : 0;
        r.Bottom -= (sides & lkbBottom) ? 1 : 0;
    } else if (edge == 1) {
        ++r.Left;
        --r.Right;
        canvas->SetPixel(r.Left - 1, r.Top + 1, vcl::clBtnHighlight);
        canvas->SetPixel(r.Right, r.Top + 1, vcl::clBtnHighlight);
    }
    Fill(canvas, r, edge == 2 ? vcl::clBtnShadow : vcl::clBtnHighlight);
}

// What both classic styles do alike: nothing for an empty rect or a disabled bar's thumb, the hot state drawn
// as the normal one, the tracks with the checker. Answers whether the part is done.
bool PaintClassicScrollBarCommon(TlkCanvas* canvas, TlkButtonState& state, TlkScrollBarPart part,
                                 const win::TRect& rect) {
    if (rect.IsEmpty() || (part == sbpThumbnail && state == cxbsDisabled))
        return true;
    // state is a reference, so the caller also sees hot turned into normal before drawing the
    // thumb or an arrow.
    if (state == cxbsHot)
        state = cxbsNormal;
    // Only the page tracks are drawn here; the thumb and arrows return false and are left to the
    // caller.
    if (part != sbpPageUp && part != sbpPageDown)
        return false;
    PaintCheckerTrack(canvas, rect, state == cxbsPressed);
    return true;
}

} // namespace

// ---- Standard ----------------------------------------------------------------------------------------------

void TlkStandardLookAndFeelPainter::PaintContainerBorder(TlkCanvas* canvas, const win::TRect& rect) const {
    // Two sunken rings: shadow over highlight outside, dark shadow over light inside.
    canvas->DrawBorders(rect, vcl::clBtnShadow, 1, lkbAll, vcl::clBtnHighlight);
    canvas->DrawBorders(Shrink(rect, 1), vcl::cl3DDkShadow, 1, lkbAll, vcl::cl3DLight);
}

void TlkStandardLookAndFeelPainter::PaintButtonFrame(TlkCanvas* canvas, const win::TRect& rect,
                                                     TlkButtonState state) const {
    // Pressed: a black frame with a shadow frame inside. Default: a black frame outside the raised
    // pair, three pixels in all. Any other state: just the raised pair.
    if (state == cxbsPressed) {
        Frame(canvas, rect, vcl::clBlack);
        Frame(canvas, Shrink(rect, 1), vcl::clBtnShadow);
    } else if (state == cxbsDefault) {
        Frame(canvas, rect, vcl::clBlack);
        PaintRaisedPair(canvas, Shrink(rect, 1));
    } else {
        PaintRaisedPair(canvas, rect);
    }
}

void TlkStandardLookAndFeelPainter::PaintGroupExpandButton(TlkCanvas* canvas, const win::TRect& rect,
                                                           TlkButtonState state, bool expanded) const {
    // Standard uses the Flat painter's group expand button.
    FlatLookAndFeelPainter()->PaintGroupExpandButton(canvas, rect, state, expanded);
}

void TlkStandardLookAndFeelPainter::PaintExpandBox(TlkCanvas* canvas, const win::TRect& rect, TColor faceColor,
                                                   bool expanded) const {
    // Three edge bands, the outer rect's top-left and bottom-right and a bottom-right one pixel
    // in, so the face spans Left + 1 to Right - 2, leaving two pixels at the right and bottom.
    canvas->DrawEdgeBand(rect, false, lkbLeft | lkbTop, false);
    canvas->DrawEdgeBand(rect, false, lkbRight | lkbBottom, true);
    canvas->DrawEdgeBand(Shrink(rect, 1), false, lkbRight | lkbBottom, false);
    const win::TRect face{rect.Left + 1, rect.Top + 1, rect.Right - 2, rect.Bottom - 2};
    // clDefault asks for the button face colour.
    Fill(canvas, face, faceColor == vcl::clDefault ? vcl::clBtnFace : faceColor);
    DrawPlusMinus(canvas, rect, vcl::clBtnText, expanded);
    // Excluding the box from the clip keeps later painting on this canvas off it.
    canvas->ExcludeClipRect(rect);
}

void TlkStandardLookAndFeelPainter::PaintCheckFrame(TlkCanvas* canvas, const win::TRect& rect,
                                                    TlkButtonState state) const {
    canvas->DrawEdgeBand(rect, true, lkbAll, false);
    canvas->DrawEdgeBand(Shrink(rect, 1), true, lkbAll, true);
}

void TlkStandardLookAndFeelPainter::PaintHeaderFrame(TlkCanvas* canvas, const win::TRect& rect,
                                                     TlkHeaderNeighbours neighbours, TlkBorders sides) const {
    canvas->DrawEdgeBand(rect, false, lkbAll, false);
    // Where a section has neighbours, single corner pixels are repainted in face or highlight so
    // its frame joins the next section's.
    if (neighbours & nLeft) {
        canvas->SetPixel(rect.Left, rect.Top + 1, vcl::clBtnFace);
        canvas->SetPixel(rect.Left, rect.Bottom - 2, vcl::clBtnFace);
    }
    if (neighbours & nRight) {
        canvas->SetPixel(rect.Right - 1, rect.Top, vcl::clBtnHighlight);
        canvas->SetPixel(rect.Right - 1, rect.Top + 1, vcl::clBtnFace);
        canvas->SetPixel(rect.Right - 1, rect.Bottom - 2, vcl::clBtnFace);
    }
}

void TlkStandardLookAndFeelPainter::PaintHeaderSectionFrame(TlkCanvas* canvas, const win::TRect& rect,
                                                            TlkButtonState state, TlkBorders sides) const {
    // Pressed is one shadow line on the given sides; otherwise the raised two-pixel pair, limited
    // to those sides.
    if (state == cxbsPressed) {
        canvas->DrawBorders(rect, vcl::clBtnShadow, 1, sides, vcl::clBtnShadow);
        return;
    }
    canvas->DrawBorders(rect, vcl::clBtnHighlight, 1, sides, vcl::cl3DDkShadow);
    canvas->DrawBorders(Shrink(rect, 1), vcl::cl3DLight, 1, sides, vcl::clBtnShadow);
}

void TlkStandardLookAndFeelPainter::PaintHeaderMark(TlkCanvas* canvas, const win::TRect& rect,
                                                    bool pointingUp) const {
    // The mark's size comes from HeaderMarkSize, with highlight for the light lines and shadow for
    // the dark ones.
    PaintMarkTriangle(canvas, rect, HeaderMarkSize(), pointingUp, vcl::clBtnHighlight, vcl::clBtnShadow);
}

void TlkStandardLookAndFeelPainter::PaintRaisedBorder(TlkCanvas* canvas, const win::TRect& rect) const {
    canvas->DrawEdgeBand(rect, false, lkbAll, false);
}

void TlkStandardLookAndFeelPainter::PaintSunkenBorder(TlkCanvas* canvas, const win::TRect& rect) const {
    canvas->DrawEdgeBand(rect, true, lkbAll, true);
}

void TlkStandardLookAndFeelPainter::PaintDropDownButton(TlkCanvas* canvas, const win::TRect& rect, bool active,
                                                        TlkButtonState state) const {
    const bool pressed = state == cxbsPressed;
    // A pressed button takes the sunken band; the face inside is filled and an active button's
    // arrow is pure blue instead of button text.
    canvas->DrawEdgeBand(rect, pressed, lkbAll, pressed);
    const win::TRect r = Shrink(rect, 1);
    Fill(canvas, r, vcl::clBtnFace);
    PaintDropDownArrow(canvas, r, active ? win::RGB(0, 0, 255) : vcl::clBtnText);
}

void TlkStandardLookAndFeelPainter::PaintPlusGlyph(TlkCanvas* canvas, const win::TRect& rect,
                                                   TlkButtonState state) const {
    // The glyph rect loses a pixel at the right and bottom, and a pressed glyph moves one pixel
    // right and down, before the base version draws it.
    win::TRect r{rect.Left, rect.Top, rect.Right - 1, rect.Bottom - 1};
    if (state == cxbsPressed)
        r = win::Offset(r, 1, 1);
    TlkCustomLookAndFeelPainter::PaintPlusGlyph(canvas, r, state);
}

void TlkStandardLookAndFeelPainter::PaintTabFrame(TlkCanvas* canvas, const win::TRect& rect, bool vertical,
                                                  TlkBorders sides, int32_t edge) const {
    PaintTabLine(canvas, rect, vertical, sides, edge);
}

void TlkStandardLookAndFeelPainter::PaintTabStrip(TlkCanvas* canvas, const win::TRect& rect, bool vertical,
                                                  TlkBorders sides) const {
    // Only the sides given get the raised band.
    canvas->DrawEdgeBand(rect, false, sides, false);
}

void TlkStandardLookAndFeelPainter::PaintScrollBarPart(TlkCanvas* canvas, bool horizontal, TlkButtonState state,
                                                       TlkScrollBarPart part, const win::TRect& rect) const {
    // Empty rects, a disabled thumb and both page tracks are finished by the shared step.
    if (PaintClassicScrollBarCommon(canvas, state, part, rect))
        return;
    if (part == sbpThumbnail) {
        PaintScrollButtonBorder(canvas, rect, false);
        // The thumb is the raised border, filled with face inside ButtonBorderWidth(cxbsNormal) as
        // this painter reports it.
        Fill(canvas, Shrink(rect, ButtonBorderWidth(cxbsNormal)), vcl::clBtnFace);
    } else {
        const bool pressed = state == cxbsPressed;
        // A pressed arrow's glyph is drawn one pixel right and down, and the border goes over the
        // unmoved rect afterwards so the frame stays in place.
        win::RECT glyph = pressed ? win::Offset(rect, 1, 1) : rect;
        win::DrawFrameControl(canvas->GetHandle(), &glyph, win::DFC_SCROLL,
                              ScrollArrowFlags(ScrollArrowDirection(horizontal, part), state));
        PaintScrollButtonBorder(canvas, rect, pressed);
    }
}

void TlkStandardLookAndFeelPainter::PaintHeaderWithArrows(TlkCanvas* canvas, const win::TRect& rect,
                                                          const win::TRect& textRect, TlkHeaderNeighbours neighbours,
                                                          TlkHeaderArrows arrows, const TlkPaintText& text) const {
    // Sides next to neighbours are dropped so adjacent sections share one black line; the header
    // is then painted inside the band.
    TlkBorders sides = lkbAll;
    if (neighbours & nLeft)
        sides &= ~lkbLeft;
    if (neighbours & nRight)
        sides &= ~lkbRight;
    canvas->FillBorderBands(rect, vcl::clBlack, sides, 1);
    PaintHeader(canvas, HeaderInnerBounds(rect, sides), textRect, neighbours, lkbAll, cxbsNormal, text);
    PaintHeaderArrows(canvas, rect, arrows);
}

void TlkStandardLookAndFeelPainter::PaintEdgedStrip(TlkCanvas* canvas, const win::TRect& rect, bool horizontal,
                                                    TColor fill) const {
    // Two nested line pairs, face over dark shadow outside and highlight over shadow inside, then
    // the fill between them.
    win::TRect r = PaintStripLines(canvas, rect, horizontal, vcl::clBtnFace, vcl::cl3DDkShadow);
    r = PaintStripLines(canvas, r, horizontal, vcl::clBtnHighlight, vcl::clBtnShadow);
    canvas->DrawFramedFill(r, nullptr, fill, 0, vcl::clDefault, 0);
}

const TlkCustomLookAndFeelPainter* StandardLookAndFeelPainter() {
    static const TlkStandardLookAndFeelPainter painter;
    return &painter;
}

// ---- Flat --------------------------------------------------------------------------------------------------

void TlkFlatLookAndFeelPainter::PaintContainerBorder(TlkCanvas* canvas, const win::TRect& rect) const {
    // One sunken band instead of Standard's two rings.
    canvas->DrawEdgeBand(rect, true, lkbAll, true);
}

void TlkFlatLookAndFeelPainter::PaintButtonFrame(TlkCanvas* canvas, const win::TRect& rect,
                                                 TlkButtonState state) const {
    // All frames are one pixel: pressed reverses the shading, and default adds a black frame
    // outside.
    if (state == cxbsPressed) {
        canvas->DrawBorders(rect, vcl::clBtnShadow, 1, lkbAll, vcl::clBtnHighlight);
    } else if (state == cxbsDefault) {
        Frame(canvas, rect, vcl::clBlack);
        canvas->DrawBorders(Shrink(rect, 1), vcl::clBtnHighlight, 1, lkbAll, vcl::clBtnShadow);
    } else {
        canvas->DrawBorders(rect, vcl::clBtnHighlight, 1, lkbAll, vcl::clBtnShadow);
    }
}

void TlkFlatLookAndFeelPainter::PaintExpandBox(TlkCanvas* canvas, const win::TRect& rect, TColor faceColor,
                                               bool expanded) const {
    // The box is a framed flat button with no caption, with the plus or minus sign one pixel
    // inside.
    PaintButton(canvas, rect, vcl::clDefault, faceColor, true, cxbsNormal, "");
    DrawPlusMinus(canvas, Shrink(rect, 1), vcl::clBtnText, expanded);
    canvas->ExcludeClipRect(rect);
}

void TlkFlatLookAndFeelPainter::PaintCheckFrame(TlkCanvas* canvas, const win::TRect& rect,
                                                TlkButtonState state) const {
    // Inside the sunken band, a one-pixel frame in this state's check background colour.
    canvas->DrawEdgeBand(rect, true, lkbAll, true);
    Frame(canvas, Shrink(rect, 1), CheckBackColor(state));
}

void TlkFlatLookAndFeelPainter::PaintHeaderFrame(TlkCanvas* canvas, const win::TRect& rect,
                                                 TlkHeaderNeighbours neighbours, TlkBorders sides) const {
    // Flat forwards its header frame, raised and sunken borders, drop-down button, plus glyph and
    // tab parts to Standard's versions.
    StandardLookAndFeelPainter()->PaintHeaderFrame(canvas, rect, neighbours, sides);
}

void TlkFlatLookAndFeelPainter::PaintHeaderSectionFrame(TlkCanvas* canvas, const win::TRect& rect,
                                                        TlkButtonState state, TlkBorders sides) const {
    if (state == cxbsPressed)
        canvas->DrawBorders(rect, vcl::clBtnShadow, 1, sides, vcl::clBtnHighlight);
    else
        canvas->DrawBorders(rect, vcl::clBtnHighlight, 1, sides, vcl::clBtnShadow);
}

void TlkFlatLookAndFeelPainter::PaintHeaderMark(TlkCanvas* canvas, const win::TRect& rect, bool pointingUp) const {
    PaintMarkTriangle(canvas, rect, HeaderMarkSize(), pointingUp, vcl::clBtnHighlight, vcl::clBtnShadow);
}

void TlkFlatLookAndFeelPainter::PaintRaisedBorder(TlkCanvas* canvas, const win::TRect& rect) const {
    StandardLookAndFeelPainter()->PaintRaisedBorder(canvas, rect);
}

void TlkFlatLookAndFeelPainter::PaintSunkenBorder(TlkCanvas* canvas, const win::TRect& rect) const {
    StandardLookAndFeelPainter()->PaintSunkenBorder(canvas, rect);
}

void TlkFlatLookAndFeelPainter::PaintDropDownButton(TlkCanvas* canvas, const win::TRect& rect, bool active,
                                                    TlkButtonState state) const {
    StandardLookAndFeelPainter()->PaintDropDownButton(canvas, rect, active, state);
}

void TlkFlatLookAndFeelPainter::PaintPlusGlyph(TlkCanvas* canvas, const win::TRect& rect,
                                               TlkButtonState state) const {
    StandardLookAndFeelPainter()->PaintPlusGlyph(canvas, rect, state);
}

void TlkFlatLookAndFeelPainter::PaintTabFrame(TlkCanvas* canvas, const win::TRect& rect, bool vertical,
                                              TlkBorders sides, int32_t edge) const {
    StandardLookAndFeelPainter()->PaintTabFrame(canvas, rect, vertical, sides, edge);
}

void TlkFlatLookAndFeelPainter::PaintTabStrip(TlkCanvas* canvas, const win::TRect& rect, bool vertical,
                                              TlkBorders sides) const {
    StandardLookAndFeelPainter()->PaintTabStrip(canvas, rect, vertical, sides);
}

void TlkFlatLookAndFeelPainter::PaintScrollBarPart(TlkCanvas* canvas, bool horizontal, TlkButtonState state,
                                                   TlkScrollBarPart part, const win::TRect& rect) const {
    // After the shared step, the thumb and arrows are flat buttons, and each arrow is drawn in its
    // state inside the normal border width.
    if (PaintClassicScrollBarCommon(canvas, state, part, rect))
        return;
    PaintButton(canvas, rect, vcl::clDefault, vcl::clDefault, true, state, "");
    if (part != sbpThumbnail)
        PaintArrowForState(canvas, Shrink(rect, ButtonBorderWidth(cxbsNormal)), ScrollArrowDirection(horizontal, part),
                           state);
}

void TlkFlatLookAndFeelPainter::PaintEdgedStrip(TlkCanvas* canvas, const win::TRect& rect, bool horizontal,
                                                TColor fill) const {
    // A single line pair, highlight then shadow, then the fill between them.
    const win::TRect r = PaintStripLines(canvas, rect, horizontal, vcl::clBtnHighlight, vcl::clBtnShadow);
    canvas->DrawFramedFill(r, nullptr, fill, 0, vcl::clDefault, 0);
}

const TlkCustomLookAndFeelPainter* FlatLookAndFeelPainter() {
    // Built on its first call; the Standard and WinXP painters forward some of their parts to this
    // instance.
    static const TlkFlatLookAndFeelPainter painter;
    return &painter;
}

} // namespace lookandfeel
