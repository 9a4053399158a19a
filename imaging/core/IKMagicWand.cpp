// The magic wand. The region is found by a scan-line seed fill into a plane of one bit per pixel; the mask
// routines write its rows as runs, the polygon routine traces the border of the region drawn four times
// larger on a grid of cells and turns the chain of steps into vertices.
#include "imaging/core/IKMagicWand.h"

#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKMask.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

namespace imaging {

namespace {

int64_t GWandGridLimit = IKMagicWandDefaultGridLimit;

// The clicked colour and how far a pixel may stray from it.
struct TWandSeed {
    uint8_t B = 0, G = 0, R = 0;
    int32_t Tolerance = 0;

    bool Close(const uint8_t* pixel) const {
        const int32_t d = std::max({std::abs(pixel[0] - B), std::abs(pixel[1] - G), std::abs(pixel[2] - R)});
        return d <= Tolerance;
    }
};

bool WandUsable(TIKBitmap* bitmap, int32_t x, int32_t y) {
    return bitmap && bitmap->PixelFormat() == ikbf24Bit && x >= 0 && y >= 0 && x < bitmap->Width() &&
           y < bitmap->Height();
}

TWandSeed WandSeedAt(TIKBitmap* bitmap, int32_t x, int32_t y, int32_t tolerance) {
    const uint8_t* p = bitmap->ScanLine(y) + 3 * size_t(x);
    return {p[0], p[1], p[2], tolerance};
}

// One bit per pixel of the image (rows of width div 8 + 1 bytes) and the box of the bits set.
class TWandRegion {
public:
    TWandRegion(int32_t width, int32_t height)
        : Width(width), Height(height), FRowBytes(size_t(width) / 8 + 1), FBits(FRowBytes * size_t(height)) {}

    const int32_t Width, Height;
    int32_t MinX = INT32_MAX, MinY = INT32_MAX, MaxX = -1, MaxY = -1;

    bool Get(int32_t x, int32_t y) const { return FBits[Index(x, y)] & (0x80 >> (x & 7)); }
    void Set(int32_t x, int32_t y) {
        FBits[Index(x, y)] |= uint8_t(0x80 >> (x & 7));
        MinX = std::min(MinX, x);
        MaxX = std::max(MaxX, x);
        MinY = std::min(MinY, y);
        MaxY = std::max(MaxY, y);
    }
    // The end of the run of set bits that starts at x (one past its last pixel), at most MaxX + 1.
    int32_t RunEnd(int32_t x, int32_t y) const {
        while (x <= MaxX && Get(x, y))
            ++x;
        return x;
    }
    bool IsEmpty() const { return MaxX < 0; }

private:
    size_t Index(int32_t x, int32_t y) const { return size_t(y) * FRowBytes + size_t(x) / 8; }

    size_t FRowBytes;
    std::vector<uint8_t> FBits;
};

// The classic scan-line seed fill of a 4-connected region: a stack of segments (row, left, right, dy), each
// worked on row + dy; a run found there pushes the row beyond it and, where it leaks past its parent's ends,
// the row it came from. Only one row of the bitmap is read at a time (mapped storage keeps one valid).
class TWandFill {
public:
    TWandFill(TIKBitmap* bitmap, const TWandSeed& seed, TWandRegion& region)
        : FBitmap(bitmap), FSeed(seed), FRegion(region) {
        FStack.reserve(2 * size_t(region.Width));
    }

    void Run(int32_t x, int32_t y) {
        Push(y, x, x, 1);
        Push(y + 1, x, x, -1);
        while (!FStack.empty()) {
            const TSegment s = FStack.back();
            FStack.pop_back();
            Work(s);
        }
    }

private:
    struct TSegment {
        int32_t Y, XL, XR, DY;
    };

    bool Joins(const uint8_t* row, int32_t x, int32_t y) const {
        return !FRegion.Get(x, y) && FSeed.Close(row + 3 * size_t(x));
    }
    void Push(int32_t y, int32_t xl, int32_t xr, int32_t dy) {
        if (y + dy >= 0 && y + dy < FRegion.Height)
            FStack.push_back({y, xl, xr, dy});
    }
    // The first joining pixel from x on, at most xr + 1.
    int32_t Skip(const uint8_t* row, int32_t x, int32_t xr, int32_t y) const {
        while (x <= xr && !Joins(row, x, y))
            ++x;
        return x;
    }

    void Work(const TSegment& s) {
        const int32_t y = s.Y + s.DY;
        const uint8_t* row = FBitmap->ScanLine(y);
        int32_t x = s.XL;
        while (x >= 0 && Joins(row, x, y))
            FRegion.Set(x--, y);
        int32_t left = x + 1;
        bool run = x < s.XL;
        if (run) {
            if (left < s.XL)
                Push(y, left, s.XL - 1, -s.DY);
            x = s.XL + 1;
        } else {
            x = left = Skip(row, x + 1, s.XR, y);
            run = x <= s.XR;
        }
        while (run) {
            while (x < FRegion.Width && Joins(row, x, y))
                FRegion.Set(x++, y);
            Push(y, left, x - 1, s.DY);
            if (x > s.XR + 1)
                Push(y, s.XR + 1, x - 1, -s.DY);
            x = left = Skip(row, x + 1, s.XR, y);
            run = x <= s.XR;
        }
    }

    TIKBitmap* FBitmap;
    TWandSeed FSeed;
    TWandRegion& FRegion;
    std::vector<TSegment> FStack;
};

TWandRegion WandRegionAt(TIKBitmap* bitmap, int32_t x, int32_t y, int32_t tolerance) {
    TWandRegion region(bitmap->Width(), bitmap->Height());
    TWandFill(bitmap, WandSeedAt(bitmap, x, y, tolerance), region).Run(x, y);
    return region;
}

// Columns x1..x2 of row y set in the mask, clipped to it, with its box widened by the run's ends.
void WandMaskSpan(TIKMask* mask, int32_t x1, int32_t y, int32_t x2) {
    x1 = std::max(x1, 0);
    x2 = std::min(x2, mask->GetWidth() - 1);
    if (x2 < x1 || y < 0 || y >= mask->GetHeight())
        return;
    mask->FillSpan(1, x1, y, x2);
    mask->SetPixel(x1, y, 1);
    mask->SetPixel(x2, y, 1);
}

// ---- The outline polygon ----------------------------------------------------------------------------------

// The region within its box (grown by a pixel on every side and clipped to the image with dilate), one byte
// a pixel; with dilate every region pixel sets the 3 x 3 square around it.
struct TWandPlane {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    std::vector<uint8_t> Pixels;

    bool At(int32_t x, int32_t y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)] != 0; }
};

TWandPlane WandPlaneOf(const TWandRegion& region, bool dilate) {
    TWandPlane plane;
    const int32_t grow = dilate ? 1 : 0;
    plane.X = std::max(region.MinX - grow, 0);
    plane.Y = std::max(region.MinY - grow, 0);
    plane.Width = std::min(region.MaxX + grow, region.Width - 1) - plane.X + 1;
    plane.Height = std::min(region.MaxY + grow, region.Height - 1) - plane.Y + 1;
    plane.Pixels.assign(size_t(plane.Width) * size_t(plane.Height), 0);
    for (int32_t y = region.MinY; y <= region.MaxY; ++y)
        for (int32_t x = region.MinX; x <= region.MaxX; ++x) {
            if (!region.Get(x, y))
                continue;
            for (int32_t py = std::max(y - grow, plane.Y); py <= std::min(y + grow, plane.Y + plane.Height - 1); ++py)
                for (int32_t px = std::max(x - grow, plane.X); px <= std::min(x + grow, plane.X + plane.Width - 1);
                     ++px)
                    plane.Pixels[size_t(py - plane.Y) * size_t(plane.Width) + size_t(px - plane.X)] = 1;
        }
    return plane;
}

// Grid cells: 0 outside, 1 region, 3 outline, 2 outline already traced.
enum : uint8_t { wcOutside = 0, wcRegion = 1, wcTraced = 2, wcOutline = 3 };

// The steps of the trace in the order it tries them, as (dx, dy) with north y - 1, and their chain codes
// (0 east, 1 north-east, 2 north ... 7 south-east).
struct TWandStep {
    int32_t DX, DY, Code;
};
constexpr TWandStep WandSteps[8] = {{1, 0, 0},  {0, -1, 2}, {-1, 0, 4}, {0, 1, 6},
                                    {1, -1, 1}, {-1, -1, 3}, {-1, 1, 5}, {1, 1, 7}};
constexpr TWandStep WandStepOfCode(int32_t code) {
    for (const TWandStep& s : WandSteps)
        if (s.Code == code)
            return s;
    return WandSteps[0];
}

// Four cells a pixel in each direction and a margin of two cells on every side.
class TWandGrid {
public:
    TWandGrid(int64_t width, int64_t height) : Width(width), Height(height), FCells(size_t(width * height)) {}

    uint8_t& At(int64_t x, int64_t y) { return FCells[size_t(y * Width + x)]; }
    bool Holds(int64_t x, int64_t y, uint8_t value) {
        return x >= 0 && y >= 0 && x < Width && y < Height && At(x, y) == value;
    }

    const int64_t Width, Height;

private:
    std::vector<uint8_t> FCells;
};

void WandGridFill(TWandGrid& grid, const TWandPlane& plane) {
    for (int32_t y = 0; y < plane.Height; ++y)
        for (int32_t x = 0; x < plane.Width; ++x)
            if (plane.At(x, y))
                for (int64_t cy = 4 * int64_t(y) + 2; cy <= 4 * int64_t(y) + 5; ++cy)
                    std::fill_n(&grid.At(4 * int64_t(x) + 2, cy), 4, wcRegion);
}

// The cell before and after every run of region cells in each row and each column becomes outline: every
// cell beside a region cell (left, right, above or below) that is not region itself.
void WandGridMarkOutline(TWandGrid& grid) {
    for (int64_t y = 1; y + 1 < grid.Height; ++y)
        for (int64_t x = 1; x + 1 < grid.Width; ++x) {
            if (grid.At(x, y) != wcRegion)
                continue;
            for (const TWandStep& s : WandSteps)
                if ((s.DX == 0 || s.DY == 0) && grid.At(x + s.DX, y + s.DY) == wcOutside)
                    grid.At(x + s.DX, y + s.DY) = wcOutline;
        }
}

// The outline cell nearest (by squared distance) to the top-left corner of the outline's box, the first
// in row order on a tie.
win::TPoint WandStartCell(TWandGrid& grid) {
    int64_t minX = grid.Width, minY = grid.Height;
    for (int64_t y = 0; y < grid.Height; ++y)
        for (int64_t x = 0; x < grid.Width; ++x)
            if (grid.At(x, y) == wcOutline) {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
            }
    int64_t best = INT64_MAX;
    win::TPoint start{};
    for (int64_t y = minY; y < grid.Height; ++y)
        for (int64_t x = minX; x < grid.Width; ++x) {
            const int64_t d = (x - minX) * (x - minX) + (y - minY) * (y - minY);
            if (grid.At(x, y) == wcOutline && d < best) {
                best = d;
                start = {int32_t(x), int32_t(y)};
            }
        }
    return start;
}

// Follows the outline from start: first the remembered direction, then the eight in table order; each cell
// taken is marked traced and its chain code kept. A last step back to start closes the chain. Each step
// marks a cell, so the walk ends within the grid's cells.
std::vector<uint8_t> WandTrace(TWandGrid& grid, win::TPoint start) {
    std::vector<uint8_t> codes;
    int64_t x = start.X, y = start.Y;
    grid.At(x, y) = wcTraced;
    TWandStep remembered = WandSteps[4];
    const auto take = [&](const TWandStep& s) {
        if (!grid.Holds(x + s.DX, y + s.DY, wcOutline))
            return false;
        x += s.DX;
        y += s.DY;
        grid.At(x, y) = wcTraced;
        codes.push_back(uint8_t(s.Code));
        return true;
    };
    for (;;) {
        take(remembered);
        const auto next = std::find_if(std::begin(WandSteps), std::end(WandSteps), take);
        if (next == std::end(WandSteps))
            break;
        remembered = *next;
    }
    for (const TWandStep& s : WandSteps)
        if (x + s.DX == start.X && y + s.DY == start.Y) {
            codes.push_back(uint8_t(s.Code));
            break;
        }
    return codes;
}

// Vertices where the chain turns, in quarter pixels from the start cell, then divided down to pixels.
std::vector<win::TPoint> WandVertices(const std::vector<uint8_t>& codes, win::TPoint start,
                                      const TWandPlane& plane) {
    int64_t x = start.X - 1 + 4 * int64_t(plane.X), y = start.Y - 1 + 4 * int64_t(plane.Y);
    std::vector<int64_t> quarters{x, y};
    int32_t previous = codes.empty() ? -1 : codes.front();
    for (const uint8_t code : codes) {
        if (code != previous) {
            quarters.push_back(x);
            quarters.push_back(y);
        }
        previous = code;
        const TWandStep s = WandStepOfCode(code);
        x += s.DX;
        y += s.DY;
    }
    std::vector<win::TPoint> points;
    points.reserve(quarters.size() / 2);
    for (size_t i = 0; i + 1 < quarters.size(); i += 2)
        points.push_back({int32_t(quarters[i] / 4), int32_t(quarters[i + 1] / 4)});
    return points;
}

} // namespace

int64_t IKMagicWandGridLimit() {
    return GWandGridLimit;
}

int64_t IKSetMagicWandGridLimit(int64_t cells) {
    return std::exchange(GWandGridLimit, cells);
}

std::vector<win::TPoint> IKMagicWandPolygon(TIKBitmap* bitmap, int32_t x, int32_t y, bool dilate,
                                            int32_t tolerance) {
    if (!WandUsable(bitmap, x, y))
        return {};
    const TWandRegion region = WandRegionAt(bitmap, x, y, tolerance);
    if (region.IsEmpty())
        return {};
    const TWandPlane plane = WandPlaneOf(region, dilate);
    const int64_t gridWidth = 4 * int64_t(plane.Width) + 4, gridHeight = 4 * int64_t(plane.Height) + 4;
    if (gridWidth * gridHeight > GWandGridLimit)
        return {};
    TWandGrid grid(gridWidth, gridHeight);
    WandGridFill(grid, plane);
    WandGridMarkOutline(grid);
    const win::TPoint start = WandStartCell(grid);
    return WandVertices(WandTrace(grid, start), start, plane);
}

void IKMagicWandFillMask(TIKBitmap* bitmap, int32_t x, int32_t y, bool dilate, int32_t tolerance,
                         TIKMask* mask) {
    if (!mask || !WandUsable(bitmap, x, y))
        return;
    const TWandRegion region = WandRegionAt(bitmap, x, y, tolerance);
    const int32_t grow = dilate ? 1 : 0;
    for (int32_t ry = region.MinY; ry <= region.MaxY; ++ry)
        for (int32_t rx = region.MinX; rx <= region.MaxX; ++rx) {
            if (!region.Get(rx, ry))
                continue;
            const int32_t end = region.RunEnd(rx, ry);
            for (int32_t my = std::max(ry - grow, 0); my <= std::min(ry + grow, region.Height - 1); ++my)
                WandMaskSpan(mask, rx - grow, my, std::min(end - 1 + grow, region.Width - 1));
            rx = end;
        }
}

void IKColorRangeFillMask(TIKBitmap* bitmap, int32_t x, int32_t y, int32_t tolerance, TIKMask* mask) {
    if (!mask || !WandUsable(bitmap, x, y))
        return;
    const TWandSeed seed = WandSeedAt(bitmap, x, y, tolerance);
    const int32_t width = bitmap->Width();
    for (int32_t row = 0; row < bitmap->Height(); ++row) {
        const uint8_t* pixels = bitmap->ScanLine(row);
        for (int32_t px = 0; px < width; ++px) {
            if (!seed.Close(pixels + 3 * size_t(px)))
                continue;
            int32_t end = px + 1;
            while (end < width && seed.Close(pixels + 3 * size_t(end)))
                ++end;
            WandMaskSpan(mask, px, row, end - 1);
            px = end;
        }
    }
}

} // namespace imaging
