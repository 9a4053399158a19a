// The small shapes the look-and-feel painters share: fills and frames in one colour, the arrow triangle, the
// plus and minus sign, the tick, the close cross and the group chevrons.
#pragma once

#include "lookandfeel/lkGraphics.h"
#include "lookandfeel/lkLookAndFeelPainters.h"

#include <array>

namespace lookandfeel::shapes {

inline win::TRect Shrink(const win::TRect& rect, int32_t by) { return win::Inflate(rect, -by, -by); }

void Fill(TlkCanvas* canvas, const win::TRect& rect, TColor color);
// A frame width pixels wide inside the rect.
void Frame(TlkCanvas* canvas, const win::TRect& rect, TColor color, int32_t width = 1);
// The rect with its longer side shrunk by half the difference at both ends.
win::TRect MakeSquare(const win::TRect& rect);
// The corners of the arrow triangle centred in the rect, tip toward the direction.
std::array<win::TPoint, 3> ArrowTriangle(const win::TRect& rect, TlkArrowDirection direction);
void FillTriangle(TlkCanvas* canvas, const std::array<win::TPoint, 3>& points, TColor color);
void DrawArrowTriangle(TlkCanvas* canvas, const win::TRect& rect, TColor color, TlkArrowDirection direction);
// A bar across the rect's centre, and a second one down it unless expanded.
void DrawPlusMinus(TlkCanvas* canvas, const win::TRect& rect, TColor color, bool expanded);
void DrawTick(TlkCanvas* canvas, const win::TRect& rect, TColor color);
void DrawCross(TlkCanvas* canvas, const win::TRect& rect, TColor color, bool pressed);
void DrawDoubleChevron(TlkCanvas* canvas, const win::TRect& rect, TColor color, bool expanded);
void DrawLine(TlkCanvas* canvas, win::TPoint from, win::TPoint to, TColor color);

} // namespace lookandfeel::shapes

namespace lookandfeel {

// The painter text's DrawText flags, and the text drawn with a clear brush in its font and colour.
TlkTextFlags PainterTextFlags(const TlkPaintText& text);
void DrawPainterText(TlkCanvas* canvas, const TlkPaintText& text, const win::TRect& rect, TlkTextFlags flags,
                     bool enabled);

// The module's resources, made and freed by its start-up and shut-down.
void CreatePainterResources();
void FreeAutoHideGlyphs();
void FreeCheckerBitmaps();
void FreeIndicatorImages();

} // namespace lookandfeel

namespace lookandfeel {

// A scroll-bar track: the checker brush (the pressed one while pressed), then a solid brush again.
void PaintCheckerTrack(TlkCanvas* canvas, const win::TRect& rect, bool pressed);
// The sort mark of a header: a triangle of the size centred in the rect, its lit sides light.
void PaintMarkTriangle(TlkCanvas* canvas, const win::TRect& rect, win::TSize size, bool pointingUp, TColor light,
                       TColor dark);
// The lines along a strip's long sides (first colour at the top or left), then the strip grown one pixel at
// both ends and shrunk one pixel across.
win::TRect PaintStripLines(TlkCanvas* canvas, const win::TRect& rect, bool horizontal, TColor first, TColor second);
// The arrow direction of a scroll bar's first or second arrow.
TlkArrowDirection ScrollArrowDirection(bool horizontal, TlkScrollBarPart part);

} // namespace lookandfeel
