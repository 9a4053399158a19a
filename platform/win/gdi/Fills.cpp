// Flood fills and gradient fills.
#include "platform/win/gdi/GdiObjects.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace win {

BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF color, UINT type) {
    if (!gdi::Checked(dc) || !dc->FState.FBitmap || (type != FLOODFILLBORDER && type != FLOODFILLSURFACE))
        return FALSE;
    HBITMAP bmp = dc->FState.FBitmap;
    gdi::Region vis = dc->Visible();
    POINT p = dc->ToDevice(x, y);
    if (!vis.Contains(p.X, p.Y))
        return FALSE;
    uint32_t key = gdi::DevicePixel(dc, color);
    uint32_t colourBits = bmp->ValueMask();
    bool border = type == FLOODFILLBORDER;
    int w = bmp->FWidth, h = bmp->FHeight;
    // Pixels the clip hides count as seen already: a look-up a pixel instead of a walk through the clip's
    // rectangles, which a clip of many pieces makes long.
    std::vector<uint8_t> seen(size_t(w) * size_t(h), 1);
    for (const TRect& r : vis.FRects) {
        const TRect c = Intersect(r, TRect{0, 0, w, h});
        for (int py = c.Top; py < c.Bottom; ++py)
            std::fill_n(seen.begin() + ptrdiff_t(size_t(py) * size_t(w) + size_t(c.Left)), c.Right - c.Left,
                        0);
    }
    // The look-up costs a pixel of the bitmap, the fill a few tests of each pixel it reaches.
    gdi::CountWork(vis.FRects.size() * gdi::WorkPerRect + uint64_t(w) * uint64_t(h));
    auto fillable = [&](int px, int py) {
        if (seen[size_t(py) * size_t(w) + size_t(px)])
            return false;
        bool same = (bmp->GetRaw(px, py) & colourBits) == key; // alpha bytes play no part
        return border ? !same : same;
    };
    if (!fillable(p.X, p.Y))
        return FALSE;
    // Scanline seed fill with an explicit stack: each pixel is marked once, so the work is bounded by
    // the bitmap's size.
    std::vector<TRect> spans;
    std::vector<POINT> stack{p};
    while (!stack.empty()) {
        POINT s = stack.back();
        stack.pop_back();
        if (!fillable(s.X, s.Y))
            continue;
        int l = s.X, r = s.X;
        while (l > 0 && fillable(l - 1, s.Y))
            --l;
        while (r + 1 < w && fillable(r + 1, s.Y))
            ++r;
        for (int i = l; i <= r; ++i)
            seen[size_t(s.Y) * size_t(w) + size_t(i)] = 1;
        spans.push_back(TRect{l, s.Y, r + 1, s.Y + 1});
        gdi::CountWork(uint64_t(r + 1 - l) * gdi::WorkPerTestedPixel);
        for (int ny : {s.Y - 1, s.Y + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            bool run = false;
            for (int i = l; i <= r; ++i) {
                bool f = fillable(i, ny);
                if (f && !run)
                    stack.push_back(POINT{i, ny});
                run = f;
            }
        }
    }
    HBRUSH brush = dc->FState.FBrush;
    gdi::Region area = gdi::RegionFromRects(spans.data(), spans.size());
    for (const TRect& r : area.FRects)
        gdi::PatRect(dc, brush, r, 0xF0);
    return TRUE;
}

BOOL FloodFill(HDC dc, int x, int y, COLORREF border) {
    return ExtFloodFill(dc, x, y, border, FLOODFILLBORDER);
}

namespace {

struct FillsColor {
    double R, G, B, A;
};

FillsColor FillsOf(const TRIVERTEX& v) {
    return FillsColor{double(v.Red), double(v.Green), double(v.Blue), double(v.Alpha)};
}

// The pixel value of a colour of 16-bit channels (alpha kept where the bitmap has an alpha byte).
uint32_t FillsValue(const HBITMAP__* b, const FillsColor& c) {
    auto ch = [](double v) { return uint32_t(std::clamp(int(v) >> 8, 0, 255)); };
    if (b->FBitsPixel == 24)
        return ch(c.R) << 16 | ch(c.G) << 8 | ch(c.B);
    uint32_t v = b->FromRgb(RGB(ch(c.R), ch(c.G), ch(c.B)));
    if (b->IsNative32())
        v |= ch(c.A) << 24;
    return v;
}

// Work units of a gradient pixel: its colour is worked out on its own (and looked up in the colour table
// of an indexed bitmap).
uint64_t FillsPixelWork(const HBITMAP__* b) {
    return gdi::WorkPerGradientPixel + (b->FBitsPixel <= 8 ? b->FColors.size() : 0);
}

FillsColor FillsMix(const FillsColor& a, const FillsColor& b, double t) {
    return FillsColor{a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t,
                      a.A + (b.A - a.A) * t};
}

} // namespace

BOOL GradientFill(HDC dc, const TRIVERTEX* vertices, ULONG nVertices, const void* mesh, ULONG nMesh,
                  ULONG mode) {
    if (!gdi::Checked(dc) || !vertices || !mesh || mode > GRADIENT_FILL_TRIANGLE)
        return FALSE;
    if (!dc->FState.FBitmap)
        return TRUE;
    gdi::Region vis = dc->Visible();
    if (mode == GRADIENT_FILL_TRIANGLE) {
        const auto* tris = static_cast<const GRADIENT_TRIANGLE*>(mesh);
        for (ULONG k = 0; k < nMesh; ++k) {
            ULONG i[3] = {tris[k].Vertex1, tris[k].Vertex2, tris[k].Vertex3};
            if (i[0] >= nVertices || i[1] >= nVertices || i[2] >= nVertices)
                return FALSE;
            POINT p[3];
            FillsColor c[3];
            for (int j = 0; j < 3; ++j) {
                p[j] = dc->ToDevice(vertices[i[j]].x, vertices[i[j]].y);
                c[j] = FillsOf(vertices[i[j]]);
            }
            double den =
                double(p[1].Y - p[2].Y) * (p[0].X - p[2].X) + double(p[2].X - p[1].X) * (p[0].Y - p[2].Y);
            if (den == 0)
                continue;
            // Coverage by the polygon rule (pixel centres, right and bottom edges out) over the rows that can
            // be seen, colours by weights.
            if (gdi::OverWorkLimit())
                break;
            int three = 3;
            gdi::Region area = gdi::Region::Combine(gdi::PolygonRegion(p, &three, 1, ALTERNATE, vis.FBox.Top,
                                                                       vis.FBox.Bottom, gdi::PolygonCentres),
                                                    vis, RGN_AND);
            HBITMAP bmp = dc->FState.FBitmap;
            std::vector<uint32_t> row;
            for (const TRect& q : area.FRects) {
                const int n = q.Right - q.Left;
                row.resize(size_t(n));
                for (int y = q.Top; y < q.Bottom && !gdi::OverWorkLimit(); ++y) {
                    // The weights of each pixel's centre, the part that changes along the row worked out for
                    // each pixel and the rest once a row (the same values as worked out whole).
                    const double py = y + 0.5;
                    const double rowA = (p[2].X - p[1].X) * (py - p[2].Y);
                    const double rowB = (p[0].X - p[2].X) * (py - p[2].Y);
                    for (int i = 0; i < n; ++i) {
                        const double px = q.Left + i + 0.5;
                        const double a = ((p[1].Y - p[2].Y) * (px - p[2].X) + rowA) / den;
                        const double bw = ((p[2].Y - p[0].Y) * (px - p[2].X) + rowB) / den;
                        const double g = 1 - a - bw;
                        row[size_t(i)] = FillsValue(bmp, FillsColor{a * c[0].R + bw * c[1].R + g * c[2].R,
                                                                    a * c[0].G + bw * c[1].G + g * c[2].G,
                                                                    a * c[0].B + bw * c[1].B + g * c[2].B,
                                                                    a * c[0].A + bw * c[1].A + g * c[2].A});
                    }
                    gdi::StoreRow(bmp, q.Left, y, n, row.data());
                    gdi::CountWork(uint64_t(n) * (FillsPixelWork(bmp) - 1));
                }
            }
        }
        return TRUE;
    }
    const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
    for (ULONG k = 0; k < nMesh && !gdi::OverWorkLimit(); ++k) {
        if (rects[k].UpperLeft >= nVertices || rects[k].LowerRight >= nVertices)
            return FALSE;
        const TRIVERTEX& va = vertices[rects[k].UpperLeft];
        const TRIVERTEX& vb = vertices[rects[k].LowerRight];
        POINT a = dc->ToDevice(va.x, va.y), b = dc->ToDevice(vb.x, vb.y);
        FillsColor ca = FillsOf(va), cb = FillsOf(vb);
        // The colour runs from the first vertex's side to the second's.
        bool horizontal = mode == GRADIENT_FILL_RECT_H;
        if ((horizontal && a.X > b.X) || (!horizontal && a.Y > b.Y)) {
            std::swap(ca, cb);
        }
        TRect r{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
        int span = horizontal ? r.Right - r.Left : r.Bottom - r.Top;
        if (span <= 0)
            continue;
        // Along the gradient each column (or row) has one colour, worked out once for a visible rectangle.
        HBITMAP bmp = dc->FState.FBitmap;
        std::vector<uint32_t> values;
        gdi::ForEachVisible(dc, r, [&](const TRect& c) {
            const int n = c.Right - c.Left;
            auto value = [&](int k) { return FillsValue(bmp, FillsMix(ca, cb, double(k) / span)); };
            if (horizontal) {
                values.resize(size_t(n));
                for (int x = c.Left; x < c.Right; ++x)
                    values[size_t(x - c.Left)] = value(x - r.Left);
                gdi::CountWork(uint64_t(n) * FillsPixelWork(bmp));
            } else {
                values.assign(size_t(n), 0);
            }
            for (int y = c.Top; y < c.Bottom && !gdi::OverWorkLimit(); ++y) {
                if (!horizontal) {
                    std::fill(values.begin(), values.end(), value(y - r.Top));
                    gdi::CountWork(FillsPixelWork(bmp));
                }
                gdi::StoreRow(bmp, c.Left, y, n, values.data());
            }
        });
    }
    return TRUE;
}

} // namespace win
