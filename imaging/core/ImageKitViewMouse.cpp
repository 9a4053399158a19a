// The single-image view's mouse: click zoom, drag scrolling, and the selection tools (rectangle, polygon,
// lasso, circle, magic wand, zoom rectangle) with grips to resize a rectangle, dragging a selection, the
// rubber band of a polygon, 45-degree snapping and scrolling while a drag passes the image's edge. The
// handlers work in client pixels whatever SelectionBase says.
#include "imaging/core/ImageKitView.h"

#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKHelpers.h"
#include "imaging/core/IKMagicWand.h"
#include "imaging/core/IKMask.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/GraphicsObjects.h"
#include "platform/vcl/Scope.h"
#include "platform/win/WinTypes.h"
#include "platform/win/user/User.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <utility>

namespace imaging {

namespace {

// The click-zoom steps below 100 per cent.
constexpr double MouseZoomSteps[] = {2, 5, 10, 25, 33, 50, 75, 100};

// A side grip catches the pointer this close to its side.
constexpr double MouseSideGripDistance = 3;

// MouseMove treats any held button (left, right or middle) as a drag; with none held the pointer
// only hovers.
bool MouseButtonHeld(vcl::TShiftState shift) {
    return shift.Contains(vcl::ssLeft) || shift.Contains(vcl::ssRight) || shift.Contains(vcl::ssMiddle);
}

// The cursor over a grip (0..7).
vcl::TCursor MouseGripCursor(int32_t grip) {
    // Grips 0 and 2 are the top-left and bottom-right corners, 1 and 3 the top-right and
    // bottom-left, 4 and 5 the left and right sides, 6 and 7 the top and bottom. The index must be
    // 0..7; Hover calls this only for a grip it found.
    constexpr vcl::TCursor cursors[8] = {crIKMove2, crIKMove1, crIKMove2, crIKMove1,
                                         crIKMoveX, crIKMoveX, crIKMoveY, crIKMoveY};
    return cursors[grip];
}

// The grip a drag goes on with once the box turned over: left and right changed places (0-1, 2-3, 4-5),
// top and bottom (0-3, 1-2, 6-7).
int32_t MouseFlipGrip(int32_t grip, bool horizontal) {
    constexpr int32_t acrossX[8] = {1, 0, 3, 2, 5, 4, 6, 7};
    constexpr int32_t acrossY[8] = {3, 2, 1, 0, 4, 5, 7, 6};
    // Example: dragging the right side (grip 5) past the left edge turns it into grip 4, so the
    // next move changes the left edge instead.
    return horizontal ? acrossX[grip] : acrossY[grip];
}

// A membership test for the small literal sets of grip numbers that ResizeByGrip uses.
bool MouseIn(int32_t value, std::initializer_list<int32_t> set) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

} // namespace

// ---- Helpers ----------------------------------------------------------------------------------------------

bool TImageKitView::Constrained(vcl::TShiftState shift) const {
    // Alt or ConstrainAlways squares rectangles and circles, snaps polygon points to 45 degrees
    // and keeps a grip resize at its ratio.
    return shift.Contains(vcl::ssAlt) || FConstrainAlways;
}

// Keeps a client point on the image's shown part, one column and row past it included. Example:
// offset 10 and extent 200 give x in 10..210. The max with 0 keeps the upper bound from falling
// below the lower one for a negative extent.
win::TPoint TImageKitView::ClampToImage(int32_t x, int32_t y) const {
    return {std::clamp(x, FOffsetX, FOffsetX + std::max(FExtentX, 0)),
            std::clamp(y, FOffsetY, FOffsetY + std::max(FExtentY, 0))};
}

// Fires an event only when one is set, with the view as sender.
void TImageKitView::Notify(const vcl::TNotifyEvent& event) {
    if (event)
        event(this);
}

// No grip with Shift held (Shift starts a further selection), for a hidden, fixed-size or
// non-rectangular outline, or while a rectangle is being drawn.
int32_t TImageKitView::GripAt(vcl::TShiftState shift, win::TPoint p) {
    const TIKSelectionRecord& rec = *FSelRecords.front();
    if (shift.Contains(vcl::ssShift) || !rec.Visible || !rec.Sizeable || !SelIsRectangle(rec) || FRectDrawing)
        return -1;
    // Corner grips are tested first, so they win where they overlap a side. Each is a square of
    // side 2 * GripSize + 1 around the point in client pixels: with GripSize 5 and a corner at
    // (100, 50), x 95..105 and y 45..55.
    for (size_t i = 0; i < 4; ++i) {
        const int32_t sx = XBmp2Scr(rec.Points[i].X), sy = YBmp2Scr(rec.Points[i].Y);
        if (win::Contains(win::TRect{sx - FGripSize, sy - FGripSize, sx + FGripSize + 1, sy + FGripSize + 1}, p))
            return int32_t(i);
    }
    // The sides come from the record's bounding box converted to client pixels.
    const int32_t left = XBmp2Scr(rec.Left), right = XBmp2Scr(rec.Right);
    const int32_t top = YBmp2Scr(rec.Top), bottom = YBmp2Scr(rec.Bottom);
    const struct {
        int32_t AX, AY, BX, BY;
    } sides[4] = {{left, top, left, bottom}, {right, top, right, bottom}, {left, top, right, top},
                  {left, bottom, right, bottom}};
    // A point closer than 3 client pixels to a side picks grip 4 (left), 5 (right), 6 (top) or 7
    // (bottom).
    for (int32_t i = 0; i < 4; ++i)
        if (IKDistanceToSegment(p.X, p.Y, sides[i].AX, sides[i].AY, sides[i].BX, sides[i].BY) <
            MouseSideGripDistance)
            return 4 + i;
    return -1;
}

// The hit test uses the mask at the bitmap pixel under the pointer, not the outline's points. It
// gives -1 with Shift, while any shape is being drawn, or when the selection may not move.
int32_t TImageKitView::SelectionAt(vcl::TShiftState shift, win::TPoint p) {
    if (shift.Contains(vcl::ssShift) || FSelMask->IsEmpty() || FRectDrawing || FPolyDrawing || FCircleDrawing)
        return -1;
    if (!FSelMask->IsPointInside(XScr2Bmp(p.X), YScr2Bmp(p.Y)))
        return -1;
    return FSelectionOptions.Contains(iksoMoveable) ? 0 : -1;
}

// Onto the horizontal, vertical or diagonal line through the last point of the polygon.
void TImageKitView::SnapToLastPoint(win::TPoint& p) {
    // Does nothing before the first point or right after a separator, where a new polygon starts.
    // The last point is converted to client pixels because p is in client pixels.
    const auto& points = FSelRecords.front()->Points;
    if (points.empty() || points.back().X == IKSelectionSeparator)
        return;
    IKSnapPoint(XBmp2Scr(points.back().X), YBmp2Scr(points.back().Y), p.X, p.Y);
}

// From the pointer to the last point in "not" mode: drawn twice, it is gone.
void TImageKitView::DrawRubberBand() {
    // The band runs from FLastPos to the last point. Callers draw it once to erase the old band,
    // move FLastPos, then draw it again. Without a window handle nothing is drawn.
    const auto& points = FSelRecords.front()->Points;
    if (points.empty() || points.back().X == IKSelectionSeparator || !HandleAllocated())
        return;
    vcl::TCanvas* canvas = GetCanvas();
    vcl::TPen* pen = canvas->GetPen();
    pen->SetStyle(vcl::psSolid);
    pen->SetWidth(1);
    pen->SetMode(vcl::pmNot);
    canvas->MoveTo(FLastPos.X, FLastPos.Y);
    canvas->LineTo(XBmp2Scr(points.back().X), YBmp2Scr(points.back().Y));
    pen->SetMode(vcl::pmCopy);
    // Outside a paint the canvas drew on a context of its own: letting it go shows the line now.
    if (auto* controlCanvas = dynamic_cast<vcl::TControlCanvas*>(canvas))
        controlCanvas->FreeHandle();
}

// AutoScroll passes old origin minus new origin. Example: when the view scrolls from 100 to 130,
// dx is -30, so a position at client x 50 moves to 20 and stays over the same bitmap pixel.
void TImageKitView::ShiftMousePositions(int32_t dx, int32_t dy) {
    for (win::TPoint* p : {&FDownPos, &FLastPos, &FPrevPos}) {
        p->X += dx;
        p->Y += dy;
    }
}

// While the pointer lies beyond the image's shown part the view scrolls toward it, until the origin stops
// moving; the remembered positions move with the image.
void TImageKitView::AutoScroll() {
    // FInAutoScroll stays true for the whole loop and is reset on every return.
    vcl::TSetForScope scrolling(FInAutoScroll, true);
    for (;;) {
        win::TPoint pointer{};
        if (!HandleAllocated() || !win::GetCursorPos(&pointer))
            return;
        pointer = ScreenToClient(pointer);
        // lastX and lastY are the last client column and row that show the image.
        const int32_t lastX = FOffsetX + FExtentX - 1, lastY = FOffsetY + FExtentY - 1;
        // dx is how far the pointer lies beyond that part. Example: with offset 0, extent 400 and
        // the pointer at x 420, dx = 420 - 399 = 21.
        const int32_t dx = pointer.X < FOffsetX ? pointer.X - FOffsetX : pointer.X > lastX ? pointer.X - lastX : 0;
        const int32_t dy = pointer.Y < FOffsetY ? pointer.Y - FOffsetY : pointer.Y > lastY ? pointer.Y - lastY : 0;
        if (dx == 0 && dy == 0)
            return;
        const int32_t oldX = FViewX, oldY = FViewY;
        // The sum is formed in 64 bits and clamped to 0..INT32_MAX, so it can neither wrap nor go
        // negative.
        SetViewOrigin(int32_t(std::clamp<int64_t>(int64_t(FViewX) + dx, 0, INT32_MAX)),
                      int32_t(std::clamp<int64_t>(int64_t(FViewY) + dy, 0, INT32_MAX)));
        // An origin that no longer moves (the scroll limit) ends the loop. Otherwise the loop
        // would keep going with the pointer still outside.
        if (FViewX == oldX && FViewY == oldY)
            return;
        ShiftMousePositions(oldX - FViewX, oldY - FViewY);
    }
}

// ---- Mouse down -------------------------------------------------------------------------------------------

void TImageKitView::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    // The base handler runs first. Focus is taken on each press so that the keys reach the view.
    TIKView::MouseDown(button, shift, x, y);
    if (CanFocus())
        SetFocus();
    // Buttons other than the left one go further only when click zoom is on.
    if (button != vcl::mbLeft && !FMouseInteract.Contains(miZoom))
        return;
    // The selection calls made from here take client pixels; SelectionBase is restored when the
    // handler returns.
    vcl::TSetForScope base(FSelectionBase, iksbClientArea);
    // A drag renders without the zoom filter when the filter waits for the view to settle.
    FSavedZoomFilter = FZoomFilter;
    if (!FMouseInteract.Contains(miScroll) && FDelayZoomFilter)
        FZoomFilter = rfNone;
    // The press point is clamped to the shown image, and the down, last and previous positions all
    // start there.
    const win::TPoint p = ClampToImage(x, y);
    FPrevPos = FDownPos = FLastPos = p;
    FDownViewX = FViewX;
    FDownViewY = FViewY;
    // The polygon point count at the press lets a Shift drag later drop just the polygon it added.
    FDownPointCount = PolySelCount();
    // Other buttons only zoom: a drawing they started would have no release to end it.
    if (button != vcl::mbLeft)
        return;
    StartTool(shift, p);
    // The cursor in use is saved for MouseUp to restore after the hand cursor of a drag scroll.
    if (FMouseInteract.Contains(miScroll) && IsScrollable()) {
        FSavedCursor = vcl::Screen->GetCursor();
        vcl::Screen->SetCursor(crIKHand);
    }
}

// The tests come in this order, so with several tools in MouseInteract the first one listed wins.
void TImageKitView::StartTool(vcl::TShiftState shift, win::TPoint p) {
    TIKSelectionRecord& rec = *FSelRecords.front();
    if (FMouseInteract.Contains(miSelectPolygon) || FMouseInteract.Contains(miSelectLasso)) {
        StartPolygon(shift, p);
    } else if (FMouseInteract.Contains(miSelect)) {
        Notify(OnBeforeSelectionChange);
        // A press on a grip resizes; otherwise a press on a movable selection moves it; otherwise
        // a new rectangle starts.
        FGrip = GripAt(shift, p);
        if (FGrip < 0)
            FMoveMarker = SelectionAt(shift, p);
        if (FGrip < 0 && FMoveMarker < 0) {
            FRectDrawing = true;
            Notify(OnSelectionChanging);
        }
        // The bounds at the press stay fixed for the whole drag; ResizeByGrip takes the aspect
        // ratio from them.
        if (FGrip >= 0)
            FGripDragRect = {rec.Left, rec.Top, rec.Right, rec.Bottom};
    } else if (FMouseInteract.Contains(miSelectZoom)) {
        FRectDrawing = true;
        Notify(OnSelectionChanging);
        // The user's selection is pushed here; FinishTool pops it after zooming, so the zoom
        // rectangle does not replace it.
        SaveSelection();
    } else if (FMouseInteract.Contains(miSelectCircle)) {
        Notify(OnBeforeSelectionChange);
        FMoveMarker = SelectionAt(shift, p);
        if (FMoveMarker < 0) {
            FCircleDrawing = true;
            ShowRecord(rec, false);
            Notify(OnSelectionChanging);
        }
    } else if (FMouseInteract.Contains(miSelectMagicWand)) {
        Notify(OnBeforeSelectionChange);
        // At the press the wand only decides whether to move the selection; the selecting happens
        // at release.
        FMoveMarker = SelectionAt(shift, p);
    }
}

// Each press of the polygon tool adds a vertex. The first press of a polygon removes the old
// selection, or with Shift starts a further polygon after a separator.
void TImageKitView::StartPolygon(vcl::TShiftState shift, win::TPoint p) {
    Notify(OnBeforeSelectionChange);
    // A press inside a movable selection moves it instead of adding a point.
    FMoveMarker = SelectionAt(shift, p);
    if (FMoveMarker >= 0)
        return;
    if (Constrained(shift))
        SnapToLastPoint(p);
    if (!FPolyDrawing) {
        if (shift.Contains(vcl::ssShift))
            SelAddSeparator(*FSelRecords.front());
        else
            Deselect();
    }
    AddSelectionPoint(p.X, p.Y);
    FLastPos = p;
    FPolyDrawing = true;
    FLassoMode = FMouseInteract.Contains(miSelectLasso);
    Notify(OnSelectionChanging);
}

// ---- Mouse move -------------------------------------------------------------------------------------------

void TImageKitView::MouseMove(vcl::TShiftState shift, int32_t x, int32_t y) {
    TIKView::MouseMove(shift, x, y);
    vcl::TSetForScope base(FSelectionBase, iksbClientArea);
    win::TPoint p = ClampToImage(x, y);
    // A held button drags. The lasso, or no drawing, only hovers. An open polygon moves its rubber
    // band.
    if (MouseButtonHeld(shift)) {
        Drag(shift, x, y, p);
    } else if (!FPolyDrawing || FLassoMode) {
        Hover(shift, p);
    } else {
        // The rubber band follows the pointer.
        DrawRubberBand();
        if (Constrained(shift))
            SnapToLastPoint(p);
        FLastPos = p;
        DrawRubberBand();
        Notify(OnSelectionChanging);
    }
    // OnMouseInSel fires on every move over a selected mask pixel.
    if (FSelMask->IsPointInside(XScr2Bmp(p.X), YScr2Bmp(p.Y)))
        Notify(OnMouseInSel);
    // FPrevPos is updated only after Drag used it, so MoveSelection gets the change since the last
    // move.
    FLastPos = FPrevPos = p;
}

void TImageKitView::Drag(vcl::TShiftState shift, int32_t x, int32_t y, win::TPoint p) {
    // Drag scrolling takes precedence over every selection tool.
    if (FMouseInteract.Contains(miScroll)) {
        // The origin follows the pointer from the press. Example: pressed at x 300 with ViewX 0,
        // the pointer now at 250 gives ViewX 50. This uses the raw, unclamped x and y.
        SetViewOrigin(FDownViewX + FDownPos.X - x, FDownViewY + FDownPos.Y - y);
    } else if (FGrip >= 0) {
        // AutoScroll runs first, so the bitmap coordinates below use the new origin.
        AutoScroll();
        ResizeByGrip(p, Constrained(shift));
        Notify(OnSelectionChanging);
    } else if (FMoveMarker >= 0) {
        if (FSelectionOptions.Contains(iksoCanScroll))
            AutoScroll();
        // A delta in bitmap pixels: at zoom 200, two client pixels make one. AutoScroll already
        // moved FPrevPos with the image, so scrolling alone also carries the selection along.
        MoveSelection(XScr2Bmp(p.X) - XScr2Bmp(FPrevPos.X), YScr2Bmp(p.Y) - YScr2Bmp(FPrevPos.Y));
        Notify(OnSelectionChanging);
    } else if (FRectDrawing) {
        AutoScroll();
        DragRectangle(shift, p);
    } else if (FPolyDrawing) {
        AutoScroll();
        DragPolygon(p);
    } else if (FCircleDrawing) {
        AutoScroll();
        DragCircle(shift, p);
    }
}

// The rectangle is made again on each move, from the press point to the pointer. Without Shift, op
// 0 replaces the whole selection.
void TImageKitView::DragRectangle(vcl::TShiftState shift, win::TPoint p) {
    int32_t op = 0;
    if (shift.Contains(vcl::ssShift)) {
        // The rectangle this drag added so far gives way to the new one; the ones before stay.
        if (PolySelCount() > FDownPointCount)
            SelDropLastPolygon(*FSelRecords.front());
        op = 1;
    }
    SelectRectCore(FDownPos.X, FDownPos.Y, p.X, p.Y, op, Constrained(shift));
    Notify(OnSelectionChanging);
}

// With the button held, each move appends a point, as freehand drawing. Points are clamped to
// 0..ImageWidth and 0..ImageHeight, one past the last pixel included.
void TImageKitView::DragPolygon(win::TPoint p) {
    TIKSelectionRecord& rec = *FSelRecords.front();
    PaintUnlessLocked();
    DrawRubberBand();
    SelAddPoint(rec, std::clamp(XScr2Bmp(p.X), 0, std::max(FImageWidth, 0)),
                std::clamp(YScr2Bmp(p.Y), 0, std::max(FImageHeight, 0)));
    ShowRecord(rec, true);
    Notify(OnSelectionChanging);
}

// An ellipse of n points around the mouse-down point, n a quarter of the smaller radius's circumference in
// bitmap pixels (at least 3).
void TImageKitView::DragCircle(vcl::TShiftState shift, win::TPoint p) {
    TIKSelectionRecord& rec = *FSelRecords.front();
    if (shift.Contains(vcl::ssShift)) {
        if (PolySelCount() > FDownPointCount)
            SelDropLastPolygon(rec);
        SelAddSeparator(rec);
    } else {
        SelClear(rec);
    }
    // The radii are measured in client pixels; Alt gives a circle of the larger one.
    int32_t rx = std::abs(FDownPos.X - p.X), ry = std::abs(FDownPos.Y - p.Y);
    if (Constrained(shift))
        rx = ry = std::max(rx, ry);
    // The radii go to bitmap pixels through the zoom percentage. Example: 40 client pixels at zoom
    // 200 make 20; n = trunc(20 * 2 * pi) / 4 = 125 / 4 = 31 points. A zero radius gives 3 points
    // at the centre.
    const int32_t rbx = IKTruncToInt32(rx * 100.0 / FZoom), rby = IKTruncToInt32(ry * 100.0 / FZoom);
    const int32_t n = std::max(IKTruncToInt32(std::min(rbx, rby) * 2 * std::numbers::pi) / 4, 3);
    const double cx = XScr2Bmp(FDownPos.X), cy = YScr2Bmp(FDownPos.Y);
    for (int32_t k = 0; k < n; ++k) {
        const double a = 2 * std::numbers::pi / n * k;
        // Points are clamped into the image, so an ellipse crossing an edge is flattened along it.
        SelAddPoint(rec, std::clamp(IKTruncToInt32(cx + std::cos(a) * rbx), 0, std::max(FImageWidth, 0)),
                    std::clamp(IKTruncToInt32(cy + std::sin(a) * rby), 0, std::max(FImageHeight, 0)));
    }
    ShowRecord(rec, true);
    Notify(OnSelectionChanging);
}

void TImageKitView::Hover(vcl::TShiftState shift, win::TPoint p) {
    // Hovering only matters with a selection tool. OnMouseInResizingGrip fires on every such move,
    // with -1 when no grip is under the pointer.
    const bool tool = FMouseInteract.Contains(miSelect) || FMouseInteract.Contains(miSelectPolygon) ||
                      FMouseInteract.Contains(miSelectCircle) || FMouseInteract.Contains(miSelectMagicWand) ||
                      FMouseInteract.Contains(miSelectLasso);
    if (!tool)
        return;
    const int32_t grip = GripAt(shift, p);
    if (OnMouseInResizingGrip)
        OnMouseInResizingGrip(this, grip);
    // A grip cursor comes before the move cursor, and that before the view cursor. The base
    // SetCursor is used, which leaves FViewCursor as the cursor to return to.
    if (grip >= 0)
        TIKView::SetCursor(MouseGripCursor(grip));
    else if (SelectionAt(shift, p) >= 0)
        TIKView::SetCursor(crIKMove);
    else
        TIKView::SetCursor(FViewCursor);
}

// ---- Resizing and moving ----------------------------------------------------------------------------------

void TImageKitView::ResizeByGrip(win::TPoint p, bool constrain) {
    // The bounds at the press, not the current ones, give the ratio, so it does not drift during
    // the drag.
    const int32_t left0 = FGripDragRect.Left, top0 = FGripDragRect.Top;
    const int32_t right0 = FGripDragRect.Right, bottom0 = FGripDragRect.Bottom;
    // A zero height would divide by zero in the ratio.
    if (bottom0 - top0 + 1 == 0)
        return;
    // The ratio uses inclusive sizes. Example: bounds 0, 0, 100, 50 give r = 101 / 51, about 1.98.
    const double r = double(right0 - left0 + 1) / double(bottom0 - top0 + 1);
    int32_t x = XScr2Bmp(p.X), y = YScr2Bmp(p.Y);
    int32_t e = FGrip;
    // Example with grip 2 on the bounds above: a pointer at x 200 gives y = -1 + 201 / r, about
    // 100.49, rounded to 100. The increments below then make Right 201 and Bottom 101.
    if (constrain) {
        // The side grips resize from a corner; the other coordinate follows the ratio at mouse-down.
        e = FGrip == 4 || FGrip == 6 ? 0 : FGrip == 5 || FGrip == 7 ? 2 : FGrip;
        if (FGrip == 6)
            x = IKNearestInt32(right0 + 1 - r * (bottom0 + 1 - y));
        else if (FGrip == 7)
            x = IKNearestInt32(left0 - 1 + r * (y - top0 + 1));
        else if (e == 0)
            y = IKNearestInt32(bottom0 + 1 + (x - right0 - 1) / r);
        else if (e == 1)
            y = IKNearestInt32(bottom0 - (x - left0 + 1) / r);
        else if (e == 2)
            y = IKNearestInt32(top0 - 1 + (x - left0 + 1) / r);
        else
            y = IKNearestInt32(top0 + 1 + (right0 - x + 1) / r);
    }
    // The right and bottom bounds are exclusive, so a grip on those edges takes the pixel under
    // the pointer plus one.
    if (MouseIn(e, {1, 2, 5}))
        ++x;
    if (MouseIn(e, {2, 3, 7}))
        ++y;
    TIKSelectionRecord& rec = *FSelRecords.front();
    int32_t left = rec.Left, top = rec.Top, right = rec.Right, bottom = rec.Bottom;
    // An edge landing on the opposite one is pushed one pixel past it, so the box keeps a width
    // and height of at least one.
    if (MouseIn(e, {0, 3, 4}))
        left = x == right ? x - 1 : x;
    if (MouseIn(e, {1, 2, 5}))
        right = left == x ? x + 1 : x;
    if (MouseIn(e, {0, 1, 6}))
        top = y == bottom ? y - 1 : y;
    if (MouseIn(e, {2, 3, 7}))
        bottom = top == y ? y + 1 : y;
    // When the box turns over, the grip changes to its mirror for the next move; this move still
    // uses e.
    if (right < left)
        FGrip = MouseFlipGrip(FGrip, true);
    if (bottom < top)
        FGrip = MouseFlipGrip(FGrip, false);
    // The record is rebuilt as four corners: top-left, top-right, bottom-right, bottom-left. This
    // is the order in which GripAt reads grips 0 to 3.
    SelClear(rec);
    const auto orderAndClamp = [&] {
        if (right < left)
            std::swap(left, right);
        if (bottom < top)
            std::swap(top, bottom);
    };
    orderAndClamp();
    left = std::clamp(left, 0, FImageWidth);
    right = std::clamp(right, 0, FImageWidth);
    top = std::clamp(top, 0, FImageHeight);
    bottom = std::clamp(bottom, 0, FImageHeight);
    orderAndClamp();
    SelAddPoint(rec, left, top);
    SelAddPoint(rec, right, top);
    SelAddPoint(rec, right, bottom);
    SelAddPoint(rec, left, bottom);
    ShowRecord(rec, true);
}

// A rectangle moves as points (its mask is made again at mouse-up); anything else moves its mask too, kept
// inside the image unless the selection may leave it.
void TImageKitView::MoveSelection(int32_t dx, int32_t dy) {
    // A rectangle moves as points only, and MouseUp makes its mask again from them. Other shapes
    // move the mask too, passing whether it may be cut at the image border.
    const bool cut = FSelectionOptions.Contains(iksoCutBorders);
    if (SelIsRectangle(*FSelRecords.front()))
        FRectMove = true;
    else
        FSelMask->Translate(dx, dy, cut);
    if (dx == 0 && dy == 0)
        return;
    // The next paint composes the image again instead of reusing the back buffer.
    FBackBufferDirty = true;
    PaintUnlessLocked();
    MoveSelectionPoints(dx, dy);
}

void TImageKitView::MoveSelectionPoints(int32_t dx, int32_t dy) {
    TIKSelectionRecord& rec = *FSelRecords.front();
    // Without CutBorders the delta is limited so that the box stays in the image. Example: Left 5
    // and dx -20 give dx -5.
    if (!FSelectionOptions.Contains(iksoCutBorders)) {
        dx = std::clamp(dx, -rec.Left, FImageWidth - rec.Right);
        dy = std::clamp(dy, -rec.Top, FImageHeight - rec.Bottom);
    }
    const win::TRect moved = win::Offset(win::TRect{rec.Left, rec.Top, rec.Right, rec.Bottom}, dx, dy);
    // A move that would leave no part of the box inside the image is refused. A partial one moves,
    // with the points clamped to the image's edges.
    if (win::Intersect(moved, win::TRect{0, 0, FImageWidth, FImageHeight}).IsEmpty())
        return;
    rec.Left = moved.Left;
    rec.Top = moved.Top;
    rec.Right = moved.Right;
    rec.Bottom = moved.Bottom;
    for (win::TPoint& point : rec.Points)
        if (point.X != IKSelectionSeparator) {
            point.X = std::clamp(point.X + dx, 0, FImageWidth);
            point.Y = std::clamp(point.Y + dy, 0, FImageHeight);
        }
    ShowRecord(rec, true);
}

// ---- Mouse up ---------------------------------------------------------------------------------------------

void TImageKitView::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    TIKView::MouseUp(button, shift, x, y);
    // The same filter as MouseDown, so a press and its release are handled alike.
    if (button != vcl::mbLeft && !FMouseInteract.Contains(miZoom))
        return;
    vcl::TSetForScope base(FSelectionBase, iksbClientArea);
    const win::TPoint p = ClampToImage(x, y);
    // A release at exactly the press point is a click: it zooms and ends any polygon.
    if (FMouseInteract.Contains(miZoom) && x == FDownPos.X && y == FDownPos.Y) {
        ClickZoom(button, x, y);
        FPolyDrawing = false;
    } else if (button == vcl::mbLeft && FMouseInteract.Contains(miScroll)) {
        // Where the drag ended, beyond the image too.
        if (IsScrollable())
            SetViewOrigin(FDownViewX + FDownPos.X - x, FDownViewY + FDownPos.Y - y);
        // The cursor saved at MouseDown comes back.
        vcl::Screen->SetCursor(FSavedCursor);
    } else if (button == vcl::mbLeft) {
        FinishTool(shift, p);
    }
    // A moved rectangle gets its mask made again here, from its points, once at the end of the
    // drag.
    if (FRectMove) {
        FSelMask->Empty();
        EndSelect();
        FRectMove = false;
    }
    // The zoom filter turned off for the drag is restored; the view repaints only if that changed
    // it.
    if (vcl::SetIfChanged(FZoomFilter, FSavedZoomFilter)) {
        FBackBufferDirty = true;
        Invalidate();
    }
    // FPolyDrawing is not cleared here, so a polygon's vertices collect across several clicks.
    if (button == vcl::mbLeft) {
        FMoveMarker = FGrip = -1;
        FRectDrawing = FCircleDrawing = FLassoMode = false;
    }
}

void TImageKitView::FinishTool(vcl::TShiftState shift, win::TPoint p) {
    // Zooms to the rectangle just drawn, then pops the selection pushed at the press.
    if (FMouseInteract.Contains(miSelectZoom)) {
        ZoomSelection();
        FRectDrawing = false;
        RestoreSelection();
    } else if (FMouseInteract.Contains(miSelect)) {
        // drawing is true for a drawn rectangle or a grip drag; a moved rectangle was already
        // handled through FRectMove.
        FinishDrawing(shift, p, FRectDrawing || FGrip >= 0);
    } else if (FMouseInteract.Contains(miSelectCircle)) {
        FinishDrawing(shift, p, FCircleDrawing);
    } else if (FMouseInteract.Contains(miSelectPolygon) && !FLassoMode) {
        if (FMoveMarker >= 0)
            Notify(OnSelectionChange);
        Update();
    } else if (FMouseInteract.Contains(miSelectMagicWand)) {
        // The wand selects only when the press was not on a movable selection. Shift adds to the
        // selection, and the hourglass is reset even if the selection throws.
        if (FMoveMarker < 0) {
            TIKView::SetCursor(vcl::crHourGlass);
            const vcl::ScopeExit back([this]() noexcept { TIKView::SetCursor(FViewCursor); });
            MagicWandSelect(p.X, p.Y, shift.Contains(vcl::ssShift) ? 1 : 0);
        }
        Notify(OnSelectionChange);
        Update();
    } else if (FMouseInteract.Contains(miSelectLasso)) {
        // The lasso ends at the release: exchange passes whether it was drawing and clears the
        // flag.
        FinishDrawing(shift, p, std::exchange(FPolyDrawing, false));
    }
}

// The end of a rectangle, circle or lasso: a click removes the selection, a drawing (or a grip drag) makes
// the mask again from the points, added to it with Shift.
void TImageKitView::FinishDrawing(vcl::TShiftState shift, win::TPoint p, bool drawing) {
    // A click is a release at the press point with no grip and no move under way.
    const bool click = p.X == FDownPos.X && p.Y == FDownPos.Y && FGrip < 0 && FMoveMarker < 0;
    if (click) {
        Deselect();
    } else if (drawing) {
        // Without Shift the mask is emptied, so EndSelect builds it from the points alone. With
        // Shift the existing mask stays and the polygons are filled over it.
        if (!shift.Contains(vcl::ssShift))
            FSelMask->Empty();
        EndSelect();
    }
    FRectDrawing = FCircleDrawing = false;
    FGrip = FMoveMarker = -1;
    Notify(OnSelectionChange);
    Update();
}

// Closes the polygon being drawn. Its last point goes, the mask is made (kept and added to when
// shift is set), the view updates, and drawing ends before OnSelectionChange fires.
void TImageKitView::EndPolygon(bool shift) {
    SelDropLastPoint(*FSelRecords.front());
    if (!shift)
        FSelMask->Empty();
    EndSelect();
    Update();
    FPolyDrawing = false;
    Notify(OnSelectionChange);
}

void TImageKitView::ClickZoom(vcl::TMouseButton button, int32_t x, int32_t y) {
    double zoom = FZoom;
    if (button == vcl::mbLeft) {
        // This branch skips MouseUp's scroll branch, so the hand cursor is reset here.
        if (FMouseInteract.Contains(miScroll))
            vcl::Screen->SetCursor(FSavedCursor);
        // From 100 up, a step adds 100: 150 becomes 250. Below 100 the next larger step is taken:
        // 30 becomes 33. The search always finds 100 at the latest. OnZoomIn may change the value.
        zoom = FZoom >= 100 ? FZoom + 100
                            : *std::find_if(std::begin(MouseZoomSteps), std::end(MouseZoomSteps),
                                            [&](double step) { return step > FZoom; });
        if (OnZoomIn)
            OnZoomIn(this, zoom);
    } else if (button == vcl::mbRight) {
        // From 200 up, a step removes 100: 250 becomes 150. Below that the largest step under the
        // zoom is taken: 150 becomes 100, 40 becomes 33. The zoom never goes under 2.
        zoom = 2;
        if (FZoom >= 200)
            zoom = FZoom - 100;
        else
            for (const double step : MouseZoomSteps)
                if (step < FZoom)
                    zoom = step;
        if (OnZoomOut)
            OnZoomOut(this, zoom);
    }
    // ZoomAt runs only when the zoom changes; it keeps the clicked pixel and centres it.
    if (zoom != FZoom)
        ZoomAt(x, y, zoom);
}

// ---- The magic wand ---------------------------------------------------------------------------------------

void TImageKitView::MagicWandSelect(int32_t x, int32_t y, int32_t op) {
    // In client-area mode the point is converted to bitmap pixels; the mouse handlers always use
    // this mode.
    if (FSelectionBase == iksbClientArea) {
        x = XScr2Bmp(x);
        y = YScr2Bmp(y);
    }
    if (x < 0 || y < 0 || x >= FImageWidth || y >= FImageHeight)
        return;
    TIKSelectionRecord& rec = *FSelRecords.front();
    // Mode 0 traces an outline polygon; an empty result leaves the selection as it was.
    if (FMagicWandMode == 0) {
        const std::vector<win::TPoint> polygon =
            IKMagicWandPolygon(FCurrent, x, y, FMagicWandMaxFilter, FMagicWandTolerance);
        if (polygon.empty())
            return;
        FSelected = true;
        // Op 1 appends the outline as a further polygon when points exist; otherwise the points
        // are cleared.
        if (op == 1 && !rec.Points.empty())
            SelAddSeparator(rec);
        else
            SelClear(rec);
        for (const win::TPoint& point : polygon)
            SelAddPoint(rec, std::clamp(point.X, 0, FImageWidth), std::clamp(point.Y, 0, FImageHeight));
        if (op == 0)
            FSelMask->Empty();
        EndSelect();
    } else {
        // Op 0 replaces the selection: its points and its mask go before the region is written.
        if (op == 0) {
            SelClear(rec);
            FSelMask->Empty();
        }
        // Modes 1 and 2 write into the mask directly, without outline points; FSelected then
        // follows whether the mask holds anything.
        if (FMagicWandMode == 1)
            IKMagicWandFillMask(FCurrent, x, y, FMagicWandMaxFilter, FMagicWandTolerance, FSelMask.get());
        else
            IKColorRangeFillMask(FCurrent, x, y, FMagicWandTolerance, FSelMask.get());
        FSelected = !FSelMask->IsEmpty();
    }
    // The outline is shown and the view is composed again in full and painted at once, not at the
    // next Update.
    ShowRecord(rec, true);
    FBackBufferDirty = true;
    FFullRepaint = true;
    Paint();
}

} // namespace imaging
