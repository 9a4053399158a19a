// Banded rectangle lists: the region representation behind HRGN and clipping.
#include "platform/win/gdi/GdiObjects.h"

#include <algorithm>

namespace win::gdi {

namespace {

using RgnSpans = std::vector<std::pair<int, int>>; // [left, right) within one band

// Collects bands from top to bottom and merges a band into the previous one when they touch and have
// the same spans.
struct RgnBandBuilder {
    // Output rectangles, band after band, with each band's rectangles ordered left to right.
    std::vector<TRect> FOut;
    // FLastStart and FLastCount locate the previous band in FOut, which is the only band a new one
    // may merge into.
    size_t FLastStart = 0;
    size_t FLastCount = 0;

    // Bands must come top to bottom with sorted, disjoint spans. A band whose top equals the
    // previous band's bottom and whose spans match is merged by extending Bottom. For example,
    // adding [0,2) and then [2,4), both with the span (0,5), leaves one rectangle (0,0,5,4).
    void Add(int top, int bottom, const RgnSpans& spans) {
        // Empty and zero-height bands are dropped. A later band then merges only if it touches the
        // last band that was kept.
        if (spans.empty() || top >= bottom)
            return;
        if (FLastCount == spans.size() && FOut[FLastStart].Bottom == top) {
            bool same = true;
            for (size_t i = 0; i < spans.size() && same; ++i)
                same = FOut[FLastStart + i].Left == spans[i].first &&
                       FOut[FLastStart + i].Right == spans[i].second;
            if (same) {
                for (size_t i = 0; i < spans.size(); ++i)
                    FOut[FLastStart + i].Bottom = bottom;
                return;
            }
        }
        FLastStart = FOut.size();
        FLastCount = spans.size();
        for (auto& s : spans)
            FOut.push_back(TRect{s.first, top, s.second, bottom});
    }
};

// Top is taken from the first rectangle, which is the topmost because the list is banded top to
// bottom. Left, Right and Bottom are scanned over all rectangles. An empty list gives an all-zero
// box.
TRect RgnBoxOf(const std::vector<TRect>& rects) {
    if (rects.empty())
        return TRect{};
    TRect box = rects.front();
    for (const TRect& r : rects) {
        box.Left = std::min(box.Left, r.Left);
        box.Right = std::max(box.Right, r.Right);
        box.Bottom = std::max(box.Bottom, r.Bottom);
    }
    return box;
}

// The spans of the band that covers y, advancing idx monotonically through the banded rectangles.
void RgnSpansAt(const Region& rgn, int y, size_t& idx, RgnSpans& out) {
    out.clear();
    const auto& r = rgn.FRects;
    // idx only moves forward, so callers must ask for y values in ascending order. Rectangles
    // ending at or above y are skipped for good.
    while (idx < r.size() && r[idx].Bottom <= y)
        ++idx;
    size_t i = idx;
    // This collects the run of rectangles covering y, which is one band. If y falls in a gap
    // between bands, the result is empty.
    while (i < r.size() && r[i].Top <= y && r[i].Bottom > y) {
        out.emplace_back(r[i].Left, r[i].Right);
        ++i;
    }
}

bool RgnOp(int mode, bool a, bool b) {
    switch (mode) {
    case RGN_AND:
        return a && b;
    case RGN_OR:
        return a || b;
    case RGN_XOR:
        return a != b;
    case RGN_DIFF:
        return a && !b;
    default:
        // Any other mode, RGN_COPY included, keeps a.
        return a;
    }
}

// The line is cut at every span edge of both inputs. Each piece between neighbouring edges lies
// wholly inside or outside each input, so the mode decides the whole piece. With a = {(0,4)}, b =
// {(2,6)} and RGN_XOR, the edges are 0, 2, 4, 6: [0,2) is kept, [2,4) dropped and [4,6) kept,
// giving {(0,2),(4,6)}. Inputs must be sorted and disjoint for the forward-only ia and ib.
void RgnCombineSpans(const RgnSpans& a, const RgnSpans& b, int mode, RgnSpans& out) {
    out.clear();
    std::vector<int> xs;
    xs.reserve((a.size() + b.size()) * 2);
    for (auto& s : a) {
        xs.push_back(s.first);
        xs.push_back(s.second);
    }
    for (auto& s : b) {
        xs.push_back(s.first);
        xs.push_back(s.second);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        int x0 = xs[i], x1 = xs[i + 1];
        while (ia < a.size() && a[ia].second <= x0)
            ++ia;
        while (ib < b.size() && b[ib].second <= x0)
            ++ib;
        bool inA = ia < a.size() && a[ia].first <= x0;
        bool inB = ib < b.size() && b[ib].first <= x0;
        if (!RgnOp(mode, inA, inB))
            continue;
        // Kept pieces that touch are joined, so the output spans are disjoint and never adjacent.
        if (!out.empty() && out.back().second == x0)
            out.back().second = x1;
        else
            out.emplace_back(x0, x1);
    }
}

} // namespace

int Region::Complexity() const {
    if (FRects.empty())
        return NULLREGION;
    return FRects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// An empty or inverted rectangle gives an empty region with an all-zero box.
void Region::SetRect(const TRect& r) {
    FRects.clear();
    if (r.Left < r.Right && r.Top < r.Bottom)
        FRects.push_back(r);
    FBox = FRects.empty() ? TRect{} : r;
}

Region Region::FromRect(const TRect& r) {
    Region g;
    // Corners are swapped as needed, so (5,5,1,1) becomes (1,1,5,5) rather than an empty region.
    TRect n{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
            std::max(r.Top, r.Bottom)};
    g.SetRect(n);
    return g;
}

void Region::Offset(int dx, int dy) {
    for (TRect& r : FRects) {
        r.Left += dx;
        r.Right += dx;
        r.Top += dy;
        r.Bottom += dy;
    }
    // An empty region keeps its all-zero box.
    if (!FRects.empty()) {
        FBox.Left += dx;
        FBox.Right += dx;
        FBox.Top += dy;
        FBox.Bottom += dy;
    }
}

bool Region::Contains(int x, int y) const {
    if (FRects.empty() || !win::Contains(FBox, TPoint{x, y}))
        return false;
    // Bands lie top to bottom and a band's rectangles left to right: two halvings find the one that could
    // hold the point, so that a drawing testing its pixels one by one against a clip of many pieces stays
    // quick.
    auto band = std::partition_point(FRects.begin(), FRects.end(), [y](const TRect& r) { return r.Bottom <= y; });
    // y falls in a gap between two bands.
    if (band == FRects.end() || band->Top > y)
        return false;
    // The band is the run of rectangles that share band->Top.
    auto bandEnd = std::partition_point(band, FRects.end(), [top = band->Top](const TRect& r) { return r.Top == top; });
    // at is the first rectangle in the band whose right edge lies past x. x is inside only if that
    // rectangle also starts at or before x.
    auto at = std::partition_point(band, bandEnd, [x](const TRect& r) { return r.Right <= x; });
    return at != bandEnd && at->Left <= x;
}

bool Region::Intersects(const TRect& q) const {
    for (const TRect& r : FRects) {
        // Rectangles are sorted by Top, so none after this one can reach down into q.
        if (r.Top >= q.Bottom)
            break;
        // check-conventions: allow(rect-test) a q of no width or height still meets the rectangles it lies on
        if (r.Bottom > q.Top && r.Left < q.Right && r.Right > q.Left)
            return true;
    }
    return false;
}

void Region::FinishFromBands() {
    // Rectangles arrive sorted by band; rebuild to merge equal neighbouring bands.
    std::vector<TRect> in = std::move(FRects);
    // Sorting by Top and then by Left groups each band and orders its spans. stable_sort keeps
    // rectangles with equal keys in arrival order.
    std::stable_sort(in.begin(), in.end(), [](const TRect& a, const TRect& b) {
        return a.Top != b.Top ? a.Top < b.Top : a.Left < b.Left;
    });
    RgnBandBuilder bb;
    RgnSpans spans;
    size_t i = 0;
    while (i < in.size()) {
        // The band's bottom comes from its first rectangle, so rectangles sharing a top are
        // treated as sharing a bottom.
        int top = in[i].Top, bottom = in[i].Bottom;
        spans.clear();
        while (i < in.size() && in[i].Top == top) {
            // Zero-width rectangles are skipped. Overlapping or touching spans are joined, so
            // (0,3) and (3,5) become (0,5).
            if (in[i].Left < in[i].Right) {
                if (!spans.empty() && spans.back().second >= in[i].Left)
                    spans.back().second = std::max(spans.back().second, in[i].Right);
                else
                    spans.emplace_back(in[i].Left, in[i].Right);
            }
            ++i;
        }
        bb.Add(top, bottom, spans);
    }
    FRects = std::move(bb.FOut);
    FBox = RgnBoxOf(FRects);
}

Region Region::Combine(const Region& a, const Region& b, int mode) {
    Region out;
    // RGN_COPY returns a copy of a and ignores b.
    if (mode == RGN_COPY) {
        CountWork(a.FRects.size() * WorkPerRect);
        out = a;
        return out;
    }
    // Every top and bottom of both regions becomes a cut line. Between two neighbouring cuts
    // neither region changes, so the spans read at a strip's top hold for the whole strip.
    std::vector<int> ys;
    ys.reserve((a.FRects.size() + b.FRects.size()) * 2);
    for (const TRect& r : a.FRects) {
        ys.push_back(r.Top);
        ys.push_back(r.Bottom);
    }
    for (const TRect& r : b.FRects) {
        ys.push_back(r.Top);
        ys.push_back(r.Bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    RgnBandBuilder bb;
    RgnSpans sa, sb, sr;
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        // ys rises, so ia and ib only move forward, as RgnSpansAt requires. A strip where the
        // combination leaves no spans gives an empty result, which bb.Add drops.
        RgnSpansAt(a, ys[i], ia, sa);
        RgnSpansAt(b, ys[i], ib, sb);
        RgnCombineSpans(sa, sb, mode, sr);
        bb.Add(ys[i], ys[i + 1], sr);
    }
    out.FRects = std::move(bb.FOut);
    out.FBox = RgnBoxOf(out.FRects);
    // Work is charged in proportion to the input and output rectangle counts.
    CountWork((a.FRects.size() + b.FRects.size() + out.FRects.size()) * WorkPerRect);
    return out;
}

} // namespace win::gdi
