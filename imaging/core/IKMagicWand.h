// The magic wand: the 4-connected region of pixels whose colour lies within a tolerance of a clicked pixel's
// in a 24-bit bitmap, as an outline polygon or written into a selection mask, and every pixel of close colour
// anywhere in the image. The distance between two colours is the largest of their blue, green and red
// differences; a pixel is close when that distance is at most the tolerance.
#pragma once

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <vector>

namespace imaging {

class TIKBitmap;
class TIKMask;

// The outline grid of the polygon routine has 16 cells per pixel of the region's box; a region whose grid
// would exceed this many cells gives no polygon. The setter hands back the limit it replaces.
constexpr int64_t IKMagicWandDefaultGridLimit = int64_t(1) << 28;
int64_t IKMagicWandGridLimit();
int64_t IKSetMagicWandGridLimit(int64_t cells);

// The outline of the region around (x, y) as a polygon of bitmap points, closed implicitly (the last
// segment back to the first point is left out). With dilate the region first grows by one pixel on every
// side, within the image. Empty for a bitmap other than 24-bit, a point outside it, or a grid over the limit.
std::vector<win::TPoint> IKMagicWandPolygon(TIKBitmap* bitmap, int32_t x, int32_t y, bool dilate,
                                            int32_t tolerance);
// Sets the region's pixels in mask (with dilate also their neighbours within the image). Nothing for a
// bitmap other than 24-bit or a point outside it.
void IKMagicWandFillMask(TIKBitmap* bitmap, int32_t x, int32_t y, bool dilate, int32_t tolerance,
                         TIKMask* mask);
// Sets in mask every pixel of the image close to the colour at (x, y), connected or not. Nothing for a
// bitmap other than 24-bit or a point outside it.
void IKColorRangeFillMask(TIKBitmap* bitmap, int32_t x, int32_t y, int32_t tolerance, TIKMask* mask);

} // namespace imaging
