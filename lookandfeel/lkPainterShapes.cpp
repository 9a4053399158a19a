/*
 * Small drawing primitives shared by the painters, each computed from a rect. Every routine sets
 * the pen or brush it needs just before drawing and leaves it that way, so callers must not rely
 * on the earlier canvas state. DrawArrowTriangle squares the rect with MakeSquare, takes the
 * corners from ArrowTriangle and fills them with FillTriangle. Lengths are made odd so that tips
 * and bars land on a single centre pixel.
 */
#include "lookandfeel/lkPainterShapes.h"

#include "platform/vcl/Canvas.h"

namespace lookandfeel::shapes {

void Fill(TlkCanvas* canvas, const win::TRect& rect, TColor color) {
    // An empty rect returns without touching the brush.
    if (rect.IsEmpty())
        return;
    canvas->GetBrush()->SetStyle(vcl::bsSolid);
    canvas->SetBrushColor(color);
    canvas->GetCanvas()->FillRect(rect);
}

void Frame(TlkCanvas* canvas, const win::TRect& rect, TColor color, int32_t width) {
    canvas->DrawBorders(rect, color, width, lkbAll, color);
}

win::TRect MakeSquare(const win::TRect& rect) {
    const int32_t w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    // A 20 by 10 rect loses 5 pixels from each horizontal end.
    if (w > h)
        return {rect.Left + (w - h) / 2, rect.Top, rect.Right - (w - h) / 2, rect.Bottom};
    return {rect.Left, rect.Top + (h - w) / 2, rect.Right, rect.Bottom - (h - w) / 2};
}

namespace {

// The length of an arrow's base across a side of the given length: half of it less one, made odd.
int32_t ArrowBase(int32_t side) {
    // A side of 16 gives 7, and a side of 14 gives 6, which becomes 7.
    const int32_t base = (side - 1) / 2;
    return base % 2 == 0 ? base + 1 : base;
}

} // namespace

std::array<win::TPoint, 3> ArrowTriangle(const win::TRect& rect, TlkArrowDirection direction) {
    const int32_t w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    if (direction == adUp || direction == adDown) {
        // In a 16 by 16 rect, base is 7 and depth is 4. The triangle runs from left 4 to right 10
        // and from top 6 to bottom 9, with its tip at column 7.
        const int32_t base = ArrowBase(w), depth = base / 2 + 1;
        const int32_t left = rect.Left + (w - base) / 2, top = rect.Top + (h - depth) / 2;
        const int32_t right = left + base - 1, bottom = top + depth - 1, mid = left + base / 2;
        if (direction == adUp)
            return {{{mid, top}, {left, bottom}, {right, bottom}}};
        return {{{left, top}, {right, top}, {mid, bottom}}};
    }
    const int32_t base = ArrowBase(h), depth = base / 2 + 1;
    const int32_t top = rect.Top + (h - base) / 2, left = rect.Left + (w - depth) / 2;
    const int32_t bottom = top + base - 1, right = left + depth - 1, mid = top + base / 2;
    if (direction == adLeft)
        return {{{left, mid}, {right, top}, {right, bottom}}};
    return {{{left, top}, {left, bottom}, {right, mid}}};
}

void FillTriangle(TlkCanvas* canvas, const std::array<win::TPoint, 3>& points, TColor color) {
    canvas->GetPen()->SetColor(color);
    canvas->GetPen()->SetWidth(1);
    canvas->GetPen()->SetStyle(vcl::psSolid);
    canvas->GetBrush()->SetStyle(vcl::bsSolid);
    canvas->SetBrushColor(color);
    canvas->Polygon(points.data(), 2);
}

void DrawArrowTriangle(TlkCanvas* canvas, const win::TRect& rect, TColor color, TlkArrowDirection direction) {
    FillTriangle(canvas, ArrowTriangle(MakeSquare(rect), direction), color);
}

void DrawPlusMinus(TlkCanvas* canvas, const win::TRect& rect, TColor color, bool expanded) {
    const int32_t cx = (rect.Left + rect.Right) / 2, cy = (rect.Top + rect.Bottom) / 2;
    // A width of 13 gives half 4, so each bar is 9 pixels long. Rects narrower than 3 pixels give
    // a negative half and draw nothing.
    const int32_t half = (rect.Right - rect.Left - 4) / 2;
    if (half < 0)
        return;
    Fill(canvas, {cx - half, cy, cx + half + 1, cy + 1}, color);
    if (!expanded)
        Fill(canvas, {cx, cy - half, cx + 1, cy + half + 1}, color);
}

void DrawLine(TlkCanvas* canvas, win::TPoint from, win::TPoint to, TColor color) {
    canvas->GetPen()->SetColor(color);
    canvas->GetPen()->SetWidth(1);
    canvas->GetPen()->SetStyle(vcl::psSolid);
    canvas->MoveTo(from.X, from.Y);
    canvas->LineTo(to.X, to.Y);
}

void DrawTick(TlkCanvas* canvas, const win::TRect& rect, TColor color) {
    const int32_t w = rect.Right - rect.Left - 2, h = rect.Bottom - rect.Top - 4;
    const int32_t cx = (rect.Left + rect.Right) / 2;
    canvas->GetPen()->SetColor(color);
    canvas->GetPen()->SetWidth(1);
    canvas->GetPen()->SetStyle(vcl::psSolid);
    // Three strokes one pixel apart vertically give the tick a thickness of three.
    for (int32_t offset = 0; offset < 3; ++offset) {
        const int32_t base = (rect.Top + rect.Bottom + h) / 2 - 2 + offset;
        canvas->MoveTo(cx - w / 2 + 1, base - h / 2);
        canvas->LineTo(cx, base);
        canvas->LineTo(cx + w / 2 + 2, base - h);
    }
}

void DrawCross(TlkCanvas* canvas, const win::TRect& rect, TColor color, bool pressed) {
    const int32_t w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    // Half the width, made odd so both diagonals cross on one centre pixel.
    int32_t size = w / 2;
    if (size % 2 == 0)
        --size;
    if (size <= 0)
        return;
    const int32_t shift = pressed ? 1 : 0;
    const int32_t left = rect.Left + (w - size) / 2 + shift, top = rect.Top + (h - size) / 2 + shift;
    for (int32_t i = 0; i < size; ++i)
        for (int32_t thick = 0; thick < 2; ++thick) {
            canvas->SetPixel(left + i + thick, top + i, color);
            canvas->SetPixel(left + size - 1 - i + thick, top + i, color);
        }
}

void DrawDoubleChevron(TlkCanvas* canvas, const win::TRect& rect, TColor color, bool expanded) {
    // Two chevrons of three rows each, four rows apart, with arms three pixels long.
    const int32_t cx = (rect.Left + rect.Right) / 2, top = (rect.Top + rect.Bottom) / 2 - 3;
    for (int32_t chevron = 0; chevron < 2; ++chevron)
        for (int32_t i = 0; i < 3; ++i) {
            // When expanded, the apex is on each chevron's top row, so they point up; otherwise
            // the apex is on the bottom row and they point down.
            const int32_t y = top + 4 * chevron + (expanded ? i : 2 - i);
            canvas->SetPixel(cx - i, y, color);
            canvas->SetPixel(cx + i, y, color);
        }
}

} // namespace lookandfeel::shapes
