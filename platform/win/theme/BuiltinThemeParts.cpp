// The built-in engine's recipe: which parts exist, how big they are, and the rectangles each one paints.
#include "platform/win/theme/BuiltinTheme.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace win {

namespace {

// The scheme rows of the Office-2003 colour table that the recipe paints with.
constexpr BuiltinColors BuiltinBlue = {
    RGB(0, 45, 150),    RGB(221, 236, 254), RGB(129, 169, 226), RGB(255, 244, 204), RGB(255, 208, 145),
    RGB(255, 211, 142), RGB(254, 145, 78),  RGB(203, 225, 252), RGB(39, 65, 118),   RGB(255, 255, 255),
    RGB(106, 140, 203), RGB(241, 249, 255), RGB(0, 0, 0),       RGB(141, 141, 141), RGB(246, 246, 246)};
// Each row gives its fifteen colours in the order of the fields of BuiltinColors.
constexpr BuiltinColors BuiltinOlive = {
    RGB(117, 141, 94),  RGB(244, 247, 222), RGB(183, 198, 145), RGB(255, 244, 204), RGB(255, 208, 145),
    RGB(255, 211, 142), RGB(254, 145, 78),  RGB(216, 227, 182), RGB(81, 94, 51),    RGB(255, 255, 255),
    RGB(96, 128, 88),   RGB(244, 247, 222), RGB(0, 0, 0),       RGB(141, 141, 141), RGB(244, 244, 238)};
constexpr BuiltinColors BuiltinSilver = {
    RGB(124, 124, 148), RGB(243, 244, 250), RGB(153, 151, 181), RGB(255, 244, 204), RGB(255, 208, 145),
    RGB(255, 211, 142), RGB(254, 145, 78),  RGB(214, 211, 231), RGB(84, 84, 117),   RGB(255, 255, 255),
    RGB(110, 109, 143), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(141, 141, 141), RGB(253, 250, 255)};

// Indexed by BuiltinClass, so the names must stay in the enum's order. The array size bcCount ties
// their number to the enum.
const char* const BuiltinNames[bcCount] = {
    "Button",   "Clock",   "ComboBox", "Edit",      "ExplorerBar", "Header",  "ListView", "Menu",
    "Page",     "Progress", "Rebar",   "ScrollBar", "Spin",        "StartPanel", "Status", "Tab",
    "TaskBand", "TaskBar", "ToolBar",  "ToolTip",   "TrackBar",    "TrayNotify", "TreeView", "Window"};

BuiltinPart BuiltinMake(BuiltinLook look, int maxState, TSize trueSize, TSize minSize, int margin) {
    BuiltinPart p;
    p.Look = look;
    p.MaxState = maxState;
    p.TrueSize = trueSize;
    p.MinSize = minSize;
    p.Margin = margin;
    return p;
}

// A part that stretches: its smallest size holds the border, the state ring and one face pixel.
BuiltinPart BuiltinStretch(BuiltinLook look, int maxState, int margin) {
    // A margin of 2 gives a smallest size of 5 by 5.
    int m = 2 * margin + 1;
    return BuiltinMake(look, maxState, {0, 0}, {m, m}, margin);
}

BuiltinPart BuiltinFixed(BuiltinLook look, int maxState, TSize size, int margin) {
    // TrueSize and MinSize are equal, so PartSize reports the same size for TS_MIN and TS_TRUE.
    return BuiltinMake(look, maxState, size, size, margin);
}

// Normal, hot, pressed, disabled: the order of most parts' states.
BuiltinVisual BuiltinFourStates(int state) {
    static const BuiltinVisual order[] = {bvNormal, bvHot, bvPressed, bvDisabled};
    // States 1 to 4 map in that order, and the cycle repeats from 5, so state 6 is hot. State 0
    // and any negative state are normal.
    return state <= 0 ? bvNormal : order[(state - 1) % 4];
}

void BuiltinAdd(std::vector<BuiltinPaint>& paint, const TRect& r, COLORREF c) {
    // Empty rectangles never enter Paint or Cover, so the drawing and region code need not test
    // for them.
    if (!r.IsEmpty())
        paint.push_back({r, c});
}

void BuiltinAddCover(std::vector<TRect>& cover, const TRect& r) {
    if (!r.IsEmpty())
        cover.push_back(r);
}

// Rows from one colour to the other, top to bottom; rows of equal colour merge into one rectangle.
void BuiltinGradient(std::vector<BuiltinPaint>& paint, const TRect& r, COLORREF from, COLORREF to) {
    // Each channel moves linearly, with integer division, from `from` on the first row to `to` on
    // the last, and a single row takes `from`. Over three rows a channel going from 221 to 129
    // gives 221, 175 and 129.
    int n = r.Height();
    if (r.IsEmpty())
        return;
    auto channel = [n](int a, int b, int i) { return n == 1 ? a : a + (b - a) * i / (n - 1); };
    for (int i = 0; i < n; ++i) {
        COLORREF c = RGB(uint8_t(channel(GetRValue(from), GetRValue(to), i)),
                         uint8_t(channel(GetGValue(from), GetGValue(to), i)),
                         uint8_t(channel(GetBValue(from), GetBValue(to), i)));
        // A row only extends the previous rectangle when it touches it and has the same colour,
        // left and right. A flat face of any height therefore becomes a single rectangle.
        if (!paint.empty() && paint.back().Color == c && paint.back().Rect.Bottom == r.Top + i &&
            paint.back().Rect.Left == r.Left && paint.back().Rect.Right == r.Right) {
            ++paint.back().Rect.Bottom;
            continue;
        }
        paint.push_back({{r.Left, r.Top + i, r.Right, r.Top + i + 1}, c});
    }
}

// The one-pixel border without its four corner pixels.
void BuiltinBorder(BuiltinShape& s, const TRect& r, COLORREF c) {
    // For {0, 0, 5, 5} the pieces are the top {1, 0, 4, 1}, the bottom {1, 4, 4, 5}, the left {0,
    // 1, 1, 4} and the right {4, 1, 5, 4}. The four corner pixels stay unpainted.
    const TRect sides[] = {{r.Left + 1, r.Top, r.Right - 1, r.Top + 1},
                           {r.Left + 1, r.Bottom - 1, r.Right - 1, r.Bottom},
                           {r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1},
                           {r.Right - 1, r.Top + 1, r.Right, r.Bottom - 1}};
    for (const TRect& side : sides)
        BuiltinAdd(s.Paint, side, c);
}

// Unlike the border, this ring includes its corners. Painted on a frame's inner rect, it
// overpaints the outermost pixels of the face.
void BuiltinRing(std::vector<BuiltinPaint>& paint, const TRect& r, COLORREF c) {
    BuiltinAdd(paint, {r.Left, r.Top, r.Right, r.Top + 1}, c);
    BuiltinAdd(paint, {r.Left, r.Bottom - 1, r.Right, r.Bottom}, c);
    BuiltinAdd(paint, {r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1}, c);
    BuiltinAdd(paint, {r.Right - 1, r.Top + 1, r.Right, r.Bottom - 1}, c);
}

// The pixels of row y that lie in the disc of the given diameter centred in r (a pixel belongs to it when its
// centre does): [*left, *right), false when none does. Worked in half pixels, so every test is exact.
bool BuiltinDiscRow(const TRect& r, int diameter, int y, int* left, int* right) {
    // Coordinates are doubled, so a pixel's centre is 2x + 1 and the centre of r is Left + Right.
    // A pixel belongs to the disc when dx² + dy² ≤ diameter², because the diameter doubles as the
    // radius in half pixels. For r = {0, 0, 5, 5} and y = 0: dy = -4 and room = 25 - 16 = 9. The
    // offsets 0 and ±2 pass while ±4 fail, so the row is [1, 4).
    if (diameter <= 0)
        return false;
    const int cx2 = r.Left + r.Right, cy2 = r.Top + r.Bottom; // the centre, doubled
    const int dy = 2 * y + 1 - cy2;
    const int64_t room = int64_t(diameter) * diameter - int64_t(dy) * dy;
    if (room < 0)
        return false;
    // The widest odd offset dx = 2x + 1 - cx2 with dx * dx <= room, walked from the centre outwards.
    int x = (cx2 - 1) / 2;
    // If even the central pixel lies outside, the row misses the disc.
    if (int64_t(2 * x + 1 - cx2) * (2 * x + 1 - cx2) > room)
        return false;
    int l = x, rr = x;
    // Both walks are bounded by r, so a span never leaves it.
    while (l - 1 >= r.Left && int64_t(2 * (l - 1) + 1 - cx2) * (2 * (l - 1) + 1 - cx2) <= room)
        --l;
    while (rr + 1 < r.Right && int64_t(2 * (rr + 1) + 1 - cx2) * (2 * (rr + 1) + 1 - cx2) <= room)
        ++rr;
    *left = l;
    *right = rr + 1;
    return true;
}

// A disc filling the smaller side of r: its outline (the pixels with a side on the outside) in the border
// colour, inside it the face from one colour to the other down the rows, and when hot the next ring in the hot
// colour.
void BuiltinDisc(BuiltinShape& s, const TRect& r, COLORREF border, COLORREF from, COLORREF to, bool hot,
                 COLORREF hotColor) {
    // The disc's diameter is the smaller side of r, and the disc is centred in r. The face
    // gradient runs over its d - 2 inner rows.
    const int d = std::min(r.Width(), r.Height());
    const int rows = r.Height();
    // Per row the span of the disc, then of its inside (the pixels whose four sides touch the disc), then of
    // the inside's inside; empty spans have left >= right.
    std::vector<int> left[3], right[3];
    for (auto& v : left)
        v.assign(rows, 0);
    for (auto& v : right)
        v.assign(rows, 0);
    for (int i = 0; i < rows; ++i)
        if (!BuiltinDiscRow(r, d, r.Top + i, &left[0][i], &right[0][i]))
            left[0][i] = right[0][i] = 0;
    // Each level is the previous one shrunk by a pixel at both ends and cut to the spans of the
    // rows above and below. A pixel therefore stays only if it and its four neighbours were all in
    // the previous level. The first row, the last row and empty rows keep the empty span {0, 0}.
    for (int k = 1; k < 3; ++k)
        for (int i = 0; i < rows; ++i) {
            if (i == 0 || i == rows - 1 || left[k - 1][i] >= right[k - 1][i])
                continue;
            left[k][i] = std::max({left[k - 1][i] + 1, left[k - 1][i - 1], left[k - 1][i + 1]});
            right[k][i] = std::min({right[k - 1][i] - 1, right[k - 1][i - 1], right[k - 1][i + 1]});
        }
    const int n = d - 2;
    auto channel = [n](int a, int b, int i) { return n <= 1 ? a : a + (b - a) * i / (n - 1); };
    // top is the disc's first row when r is taller than it is wide, and step counts rows from the
    // first inner row. In a 13 by 13 rect, n = 11, so row 1 takes `from` and row 11 takes `to`.
    const int top = (rows - d) / 2;
    for (int i = 0; i < rows; ++i) {
        const int y = r.Top + i;
        if (left[0][i] >= right[0][i])
            continue;
        // The whole disc row is covered, border included.
        BuiltinAddCover(s.Cover, {left[0][i], y, right[0][i], y + 1});
        // Rows without an inside, such as the top and bottom ones, are painted wholly in the
        // border colour.
        if (left[1][i] >= right[1][i]) {
            BuiltinAdd(s.Paint, {left[0][i], y, right[0][i], y + 1}, border);
            continue;
        }
        BuiltinAdd(s.Paint, {left[0][i], y, left[1][i], y + 1}, border);
        BuiltinAdd(s.Paint, {right[1][i], y, right[0][i], y + 1}, border);
        const int step = std::clamp(i - top - 1, 0, std::max(0, n - 1));
        const COLORREF face = RGB(uint8_t(channel(GetRValue(from), GetRValue(to), step)),
                                  uint8_t(channel(GetGValue(from), GetGValue(to), step)),
                                  uint8_t(channel(GetBValue(from), GetBValue(to), step)));
        // When hot, the band between level 1 and level 2 takes the hot colour and only level 2
        // keeps the face. Where level 2 is empty, the whole inside turns hot.
        if (!hot) {
            BuiltinAdd(s.Paint, {left[1][i], y, right[1][i], y + 1}, face);
        } else if (left[2][i] >= right[2][i]) {
            BuiltinAdd(s.Paint, {left[1][i], y, right[1][i], y + 1}, hotColor);
        } else {
            BuiltinAdd(s.Paint, {left[1][i], y, left[2][i], y + 1}, hotColor);
            BuiltinAdd(s.Paint, {left[2][i], y, right[2][i], y + 1}, face);
            BuiltinAdd(s.Paint, {right[2][i], y, right[1][i], y + 1}, hotColor);
        }
    }
}

// A pattern of '#' cells, centred in the box.
void BuiltinPattern(std::vector<TRect>& out, const TRect& box, std::initializer_list<const char*> rows) {
    // The width comes from the first row, and every run of '#' becomes one rectangle one pixel
    // high. A 7 by 7 pattern in a 9 by 9 box starts one pixel in. In a smaller box the offset goes
    // negative, and BuiltinGlyphRects clips whatever spills out.
    int h = int(rows.size());
    int w = int(std::string(*rows.begin()).size());
    int x0 = box.Left + (box.Width() - w) / 2;
    int y0 = box.Top + (box.Height() - h) / 2;
    int y = y0;
    for (const char* row : rows) {
        for (int x = 0; row[x]; ++x) {
            if (row[x] != '#')
                continue;
            int start = x;
            while (row[x + 1] == '#')
                ++x;
            out.push_back({x0 + start, y, x0 + x + 1, y + 1});
        }
        ++y;
    }
}

// n rows run from base to tip, with a base 2n - 1 long, so a down arrow with n = 3 has rows 5, 3
// and 1 pixels wide. Any direction not matched, bgArrowLeft included, takes the default case and
// points left.
void BuiltinArrow(std::vector<TRect>& out, const TRect& box, BuiltinGlyph dir, int n) {
    bool vertical = dir == bgArrowUp || dir == bgArrowDown;
    int w = vertical ? 2 * n - 1 : n;
    int h = vertical ? n : 2 * n - 1;
    int x0 = box.Left + (box.Width() - w) / 2;
    int y0 = box.Top + (box.Height() - h) / 2;
    for (int i = 0; i < n; ++i) {
        switch (dir) {
        case bgArrowDown: out.push_back({x0 + i, y0 + i, x0 + w - i, y0 + i + 1}); break;
        case bgArrowUp: out.push_back({x0 + i, y0 + n - 1 - i, x0 + w - i, y0 + n - i}); break;
        case bgArrowRight: out.push_back({x0 + i, y0 + i, x0 + i + 1, y0 + h - i}); break;
        default: out.push_back({x0 + n - 1 - i, y0 + i, x0 + n - i, y0 + h - i}); break;
        }
    }
}

// The largest odd length that leaves a pixel free on each side of the box, at least 3.
int BuiltinOddSpan(const TRect& box) {
    // A 13 by 13 box gives 11, a 12 by 12 box gives 9, and any box up to 6 pixels gives 3.
    int l = std::min(box.Width(), box.Height()) - 2;
    if (l % 2 == 0)
        --l;
    return std::max(3, l);
}

void BuiltinGrip(BuiltinShape& s, const BuiltinColors& colors, int x, int y, const TRect& within) {
    // A dot is 3 by 3 and is left out unless it lies wholly within the rect. Its light 2 by 2
    // square, one pixel down and right, is painted first, and the dark square over it, so only an
    // L of light shows.
    TRect dot{x, y, x + 3, y + 3};
    if (dot.Left < within.Left || dot.Top < within.Top || dot.Right > within.Right || dot.Bottom > within.Bottom)
        return;
    TRect light{x + 1, y + 1, x + 3, y + 3};
    TRect dark{x, y, x + 2, y + 2};
    BuiltinAdd(s.Paint, light, colors.GripLight);
    BuiltinAdd(s.Paint, dark, colors.GripDark);
    BuiltinAddCover(s.Cover, light);
    BuiltinAddCover(s.Cover, dark);
}

// fit: the glyph is all the part draws and fills its box; otherwise it sits on a face with room around it.
std::vector<TRect> BuiltinGlyphRects(BuiltinGlyph glyph, const TRect& box, bool fit) {
    std::vector<TRect> out;
    int l = BuiltinOddSpan(box);
    int x0 = box.Left + (box.Width() - l) / 2;
    int y0 = box.Top + (box.Height() - l) / 2;
    switch (glyph) {
    case bgArrowUp:
    case bgArrowDown:
    case bgArrowLeft:
    case bgArrowRight: {
        bool vertical = glyph == bgArrowUp || glyph == bgArrowDown;
        int across = vertical ? box.Width() : box.Height(), along = vertical ? box.Height() : box.Width();
        // When fitting, n = min(along, (across + 1) / 2) makes the arrow as big as both sides
        // allow: the header's 9 by 5 box gives n = 5, an arrow 9 wide and 5 high that fills it. On
        // a face, n is a third of the smaller side: a 17 by 17 scroll button less its margin of 2
        // leaves 13 by 13, so n = 4 and the arrow is 7 wide.
        int n = fit ? std::min(along, (across + 1) / 2) : std::min(box.Width(), box.Height()) / 3;
        BuiltinArrow(out, box, glyph, std::max(1, n));
        break;
    }
    // A drop arrow sits in a 7-pixel strip at the right edge and always uses n = 3.
    case bgDropArrow: BuiltinArrow(out, {box.Right - 7, box.Top, box.Right, box.Bottom}, bgArrowDown, 3); break;
    case bgCheck:
        BuiltinPattern(out, box, {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."});
        break;
    case bgMixed: BuiltinPattern(out, box, {"#####", "#####", "#####", "#####", "#####"}); break;
    case bgRadio: BuiltinPattern(out, box, {".###.", "#####", "#####", "#####", ".###."}); break;
    case bgPlus:
        // Three rectangles that do not overlap: the upper half of the upright, the full crossbar,
        // then the lower half. A tree view's 9 by 9 box less its margin of 1 leaves 7 by 7, so l =
        // 5.
        out.push_back({x0 + l / 2, y0, x0 + l / 2 + 1, y0 + l / 2});
        out.push_back({x0, y0 + l / 2, x0 + l, y0 + l / 2 + 1});
        out.push_back({x0 + l / 2, y0 + l / 2 + 1, x0 + l / 2 + 1, y0 + l});
        break;
    case bgMinus: out.push_back({x0, y0 + l / 2, x0 + l, y0 + l / 2 + 1}); break;
    case bgChevronDown:
        BuiltinPattern(out, box, {"##...##", ".##.##.", "..###..", "...#...", "##...##", ".##.##.", "..###..",
                                  "...#..."});
        break;
    case bgChevronUp:
        BuiltinPattern(out, box, {"...#...", "..###..", ".##.##.", "##...##", "...#...", "..###..", ".##.##.",
                                  "##...##"});
        break;
    case bgClose:
        // Each row adds two strokes up to two pixels wide, one for each diagonal, kept within the
        // l by l square.
        for (int i = 0; i < l; ++i) {
            out.push_back({x0 + i, y0 + i, std::min(x0 + i + 2, x0 + l), y0 + i + 1});
            out.push_back({std::max(x0, x0 + l - 2 - i), y0 + i, x0 + l - i, y0 + i + 1});
        }
        break;
    // The bar is the bottom two rows of the square.
    case bgMinimise: out.push_back({x0, y0 + l - 2, x0 + l, y0 + l}); break;
    case bgRestore:
        // A back frame up and to the right of a front one. The rectangles are the back frame's
        // two-pixel top and its right side, then the front frame's two-pixel top, its left side,
        // its right side and its bottom.
        out.push_back({x0 + 2, y0, x0 + l, y0 + 2});
        out.push_back({x0 + l - 1, y0 + 2, x0 + l, y0 + l - 2});
        out.push_back({x0, y0 + 2, x0 + l - 2, y0 + 4});
        out.push_back({x0, y0 + 4, x0 + 1, y0 + l});
        out.push_back({x0 + l - 3, y0 + 4, x0 + l - 2, y0 + l});
        out.push_back({x0 + 1, y0 + l - 1, x0 + l - 3, y0 + l});
        break;
    default: break;
    }
    // Every glyph stays inside its box, however small the box.
    std::vector<TRect> clipped;
    // Every piece is cut to the box, and pieces left empty are dropped.
    for (TRect r : out) {
        r = Intersect(r, box);
        if (!r.IsEmpty())
            clipped.push_back(r);
    }
    return clipped;
}

} // namespace

const BuiltinColors& BuiltinSchemeColors(ThemeScheme scheme) {
    // Any scheme other than olive and silver, tsClassic included, takes the blue colours.
    switch (scheme) {
    case tsOlive: return BuiltinOlive;
    case tsSilver: return BuiltinSilver;
    default: return BuiltinBlue;
    }
}

const char* BuiltinClassName(int cls) { return cls >= 0 && cls < bcCount ? BuiltinNames[cls] : ""; }

// Classes with a case of their own accept only the parts listed there, so part 0 of bcButton is
// refused. The remaining classes in range get a plain stretching face for parts 0 and 1.
bool BuiltinFindPart(int cls, int part, BuiltinPart* info) {
    BuiltinPart p;
    switch (cls) {
    case bcButton:
        switch (part) {
        case 1: p = BuiltinStretch(blFrame, 5, 2); break;
        case 2: p = BuiltinFixed(blRound, 8, {13, 13}, 2); break;
        case 3: p = BuiltinFixed(blFrame, 12, {13, 13}, 2); break;
        case 4: p = BuiltinStretch(blOutline, 2, 1); break;
        default: return false;
        }
        break;
    case bcComboBox:
        if (part != 1)
            return false;
        p = BuiltinFixed(blFrame, 4, {17, 17}, 2);
        // The drop button's true size is 17 by 17, but it may shrink to 9 by 9.
        p.MinSize = {9, 9};
        break;
    case bcEdit:
        if (part != 1)
            return false;
        p = BuiltinStretch(blContent, 6, 2);
        break;
    case bcExplorerBar:
        if (part == 3)
            p = BuiltinFixed(blFrame, 3, {16, 14}, 2);
        else if (part == 6 || part == 7)
            p = BuiltinFixed(blFrame, 3, {15, 15}, 2);
        else
            return false;
        break;
    case bcHeader:
        if (part >= 1 && part <= 3)
            p = BuiltinStretch(blFrame, 3, 2);
        else if (part == 4)
            p = BuiltinFixed(blGlyph, 3, {9, 5}, 0);
        else
            return false;
        break;
    case bcListView:
        if (part != 5)
            return false;
        p = BuiltinStretch(blContent, 1, 1);
        break;
    case bcProgress:
        if (part == 1 || part == 2)
            p = BuiltinStretch(blContent, 1, 1);
        else if (part == 3 || part == 4)
            p = BuiltinFixed(blFace, 1, {8, 8}, 0);
        else
            return false;
        break;
    case bcRebar:
        if (part == 0)
            p = BuiltinStretch(blFace, 1, 0);
        else if (part == 1 || part == 2)
            p = BuiltinFixed(blGrip, 1, {5, 5}, 0);
        else
            return false;
        break;
    case bcScrollBar:
        if (part == 1)
            p = BuiltinFixed(blFrame, 16, {17, 17}, 2);
        else if (part == 2 || part == 3)
            p = BuiltinMake(blFrame, 4, {17, 17}, {8, 8}, 2);
        else if (part >= 4 && part <= 7)
            p = BuiltinStretch(blFace, 4, 0);
        else if (part == 8 || part == 9)
            p = BuiltinFixed(blGrip, 4, {7, 7}, 0);
        else if (part == 10)
            p = BuiltinFixed(blSizeGrip, 1, {13, 13}, 0);
        else
            return false;
        break;
    case bcSpin:
        if (part == 1 || part == 2)
            p = BuiltinFixed(blFrame, 4, {15, 10}, 2);
        else if (part == 3 || part == 4)
            p = BuiltinFixed(blFrame, 4, {10, 15}, 2);
        else
            return false;
        break;
    case bcStatus:
        if (part == 0)
            p = BuiltinStretch(blFace, 1, 0);
        else if (part == 3)
            p = BuiltinFixed(blSizeGrip, 1, {13, 13}, 0);
        else
            return false;
        break;
    case bcTab:
        if (part == 1)
            p = BuiltinStretch(blFrame, 4, 2);
        else if (part == 9)
            p = BuiltinStretch(blContent, 1, 1);
        else
            return false;
        break;
    case bcToolBar:
        switch (part) {
        case 0: p = BuiltinStretch(blFace, 5, 0); break;
        case 1:
        case 3: p = BuiltinStretch(blFrame, 5, 2); break;
        case 2: p = BuiltinMake(blFrame, 5, {0, 0}, {12, 12}, 2); break;
        case 4: p = BuiltinFixed(blFrame, 5, {12, 12}, 2); break;
        case 5: p = BuiltinFixed(blSeparatorV, 5, {6, 6}, 0); break;
        case 6: p = BuiltinFixed(blSeparatorH, 5, {6, 6}, 0); break;
        default: return false;
        }
        break;
    case bcTrackBar:
        if (part != 1)
            return false;
        p = BuiltinStretch(blContent, 1, 1);
        break;
    case bcTreeView:
        if (part != 2)
            return false;
        p = BuiltinFixed(blFrame, 2, {9, 9}, 1);
        break;
    case bcWindow:
        if (part == 19)
            p = BuiltinFixed(blFrame, 4, {13, 13}, 2);
        else if (part == 16 || part == 20 || part == 22)
            p = BuiltinFixed(blFrame, 4, {15, 15}, 2);
        else
            return false;
        break;
    default:
        // The other classes draw a plain face.
        if (cls < 0 || cls >= bcCount || (part != 0 && part != 1))
            return false;
        p = BuiltinStretch(blFace, 1, 0);
        break;
    }
    *info = p;
    return true;
}

bool BuiltinFindState(int cls, int part, int state, BuiltinPart* info, BuiltinState* look) {
    BuiltinPart p;
    // States run from 0 to MaxState inclusive.
    if (!BuiltinFindPart(cls, part, &p) || state < 0 || state > p.MaxState)
        return false;
    BuiltinState s;
    // Most classes keep the four-state cycle. The cases below change the visual or add a glyph.
    s.Visual = BuiltinFourStates(state);
    switch (cls) {
    case bcButton:
        // State 5 of part 1 is defaulted. Parts 2 and 3 show their glyph from state 5 on, and part
        // 3 shows the mixed mark from state 9 on. Check state 10 is therefore hot (9 % 4 = 1) with
        // bgMixed.
        if (part == 1 && state == 5)
            s.Visual = bvDefaulted;
        else if (part == 2 && state >= 5)
            s.Glyph = bgRadio;
        else if (part == 3 && state >= 5)
            s.Glyph = state >= 9 ? bgMixed : bgCheck;
        else if (part == 4)
            s.Visual = state == 2 ? bvDisabled : bvNormal;
        break;
    case bcComboBox: s.Glyph = bgArrowDown; break;
    case bcEdit: {
        // normal, hot, selected, disabled, focused, read-only
        static const BuiltinVisual edit[] = {bvNormal, bvNormal, bvHot, bvHot, bvDisabled, bvDefaulted, bvChecked};
        // Edit's MaxState of 6 keeps the state within the table's seven entries.
        s.Visual = edit[state];
        break;
    }
    case bcExplorerBar: s.Glyph = part == 3 ? bgArrowRight : part == 6 ? bgChevronUp : bgChevronDown; break;
    case bcHeader:
        if (part == 4) {
            s.Visual = state == 3 ? bvDisabled : bvNormal;
            s.Glyph = state == 2 ? bgArrowDown : bgArrowUp;
        }
        break;
    case bcScrollBar:
        if (part == 1) {
            static const BuiltinGlyph dirs[] = {bgArrowUp, bgArrowDown, bgArrowLeft, bgArrowRight};
            // Each arrow has four states: 1–4 up, 5–8 down, 9–12 left and 13–16 right, with the
            // visual cycling inside each group. State 7 is a pressed down arrow.
            s.Glyph = dirs[state <= 0 ? 0 : (state - 1) / 4];
        } else if (part == 8) {
            s.Glyph = bgGripBlock;
        } else if (part == 9) {
            s.Glyph = bgGripBlock;
        }
        break;
    case bcSpin: {
        static const BuiltinGlyph dirs[] = {bgArrowUp, bgArrowDown, bgArrowRight, bgArrowLeft};
        // BuiltinFindPart admits only parts 1 to 4 here, so part - 1 always indexes dirs.
        s.Glyph = dirs[part - 1];
        break;
    }
    case bcRebar: s.Glyph = part == 1 ? bgGripLine : part == 2 ? bgGripRow : bgNone; break;
    case bcToolBar:
        // State 5 is checked for every toolbar part.
        if (state == 5)
            s.Visual = bvChecked;
        if (part == 2 || part == 4)
            s.Glyph = part == 2 ? bgDropArrow : bgArrowDown;
        break;
    case bcTreeView: s.Glyph = state == 2 ? bgMinus : bgPlus; break;
    case bcWindow: s.Glyph = part == 16 ? bgMinimise : part == 22 ? bgRestore : bgClose; break;
    default: break;
    }
    *info = p;
    *look = s;
    return true;
}

// Lists every part the table defines, with its last state and whether it has a fixed size.
// Scanning up to part 32 reaches past the highest part number the table has, 22.
std::vector<ThemePartRange> BuiltinThemeParts() {
    std::vector<ThemePartRange> out;
    for (int cls = 0; cls < bcCount; ++cls)
        for (int part = 0; part <= 32; ++part) {
            BuiltinPart p;
            if (!BuiltinFindPart(cls, part, &p))
                continue;
            ThemePartRange range;
            range.Class = BuiltinClassName(cls);
            range.Part = part;
            range.LastState = p.MaxState;
            range.FixedSize = p.TrueSize.cx != 0;
            out.push_back(range);
        }
    return out;
}

// Every look except a plain face leaves some pixels of its rect unpainted, so only faces are
// opaque.
bool BuiltinPartiallyTransparent(BuiltinLook look) { return look != blFace; }

COLORREF BuiltinBorderColor(const BuiltinColors& colors, BuiltinVisual visual) {
    return visual == bvDisabled ? colors.DisabledText : colors.MenuBorder;
}

COLORREF BuiltinTextColor(const BuiltinColors& colors, BuiltinVisual visual) {
    return visual == bvDisabled ? colors.DisabledText : colors.Text;
}

// Pressed and checked ignore the look. Disabled uses the menu background on content looks and
// BarLight otherwise. Hot changes the face of blFace only, while framed parts show hot through the
// ring BuiltinBuildShape adds. Otherwise a face runs from BarLight to BarDark, or is flat menu
// background on content looks.
void BuiltinFaceColors(const BuiltinColors& colors, BuiltinLook look, BuiltinVisual visual, COLORREF* from,
                       COLORREF* to) {
    bool content = look == blContent;
    switch (visual) {
    case bvPressed:
        *from = colors.PressedFaceFrom;
        *to = colors.PressedFaceTo;
        return;
    case bvChecked: *from = *to = colors.CheckedFace; return;
    case bvDisabled: *from = *to = content ? colors.MenuBackground : colors.BarLight; return;
    case bvHot:
        // A face without a border shows its hot state in the face itself.
        if (look == blFace) {
            *from = colors.HotFaceFrom;
            *to = colors.HotFaceTo;
            return;
        }
        [[fallthrough]];
    default:
        if (content) {
            *from = *to = colors.MenuBackground;
        } else {
            *from = colors.BarLight;
            *to = colors.BarDark;
        }
    }
}

// Paints in this order: the face, then a hot or defaulted ring, then the border, then any glyph.
// Cover lists the pixels the part claims. An empty rect gives an empty shape.
BuiltinShape BuiltinBuildShape(const BuiltinColors& colors, const BuiltinPart& part, const BuiltinState& state,
                               const TRect& r) {
    BuiltinShape s;
    if (r.IsEmpty())
        return s;
    COLORREF from = 0, to = 0;
    BuiltinFaceColors(colors, part.Look, state.Visual, &from, &to);
    COLORREF border = BuiltinBorderColor(colors, state.Visual);
    switch (part.Look) {
    case blFrame:
    case blContent: {
        TRect inner{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
        BuiltinGradient(s.Paint, inner, from, to);
        if (state.Visual == bvHot)
            BuiltinRing(s.Paint, inner, colors.HotFaceTo);
        else if (state.Visual == bvDefaulted)
            BuiltinRing(s.Paint, inner, colors.MenuBorder);
        BuiltinBorder(s, r, border);
        // The cover is the rect less its four corners. For {0, 0, 4, 3} it is {1, 0, 3, 1}, {0, 1,
        // 4, 2} and {1, 2, 3, 3}.
        BuiltinAddCover(s.Cover, {r.Left + 1, r.Top, r.Right - 1, r.Top + 1});
        BuiltinAddCover(s.Cover, {r.Left, r.Top + 1, r.Right, r.Bottom - 1});
        // In a rect one pixel high the bottom row is the top row, so that row is not covered
        // twice.
        if (r.Height() > 1)
            BuiltinAddCover(s.Cover, {r.Left + 1, r.Bottom - 1, r.Right - 1, r.Bottom});
        break;
    }
    case blRound:
        BuiltinDisc(s, r, border, from, to, state.Visual == bvHot, colors.HotFaceTo);
        break;
    case blOutline: {
        size_t first = s.Paint.size();
        BuiltinBorder(s, r, border);
        // An outline covers only its own border pieces, so its inside stays out of the region.
        for (size_t i = first; i < s.Paint.size(); ++i)
            s.Cover.push_back(s.Paint[i].Rect);
        break;
    }
    case blFace:
        BuiltinGradient(s.Paint, r, from, to);
        s.Cover.push_back(r);
        break;
    case blGrip:
        if (state.Glyph == bgGripLine) {
            // Dots are placed every 4 pixels, centred across the rect. A 5 by 5 rebar grip holds
            // only one.
            for (int y = r.Top + 1; y + 3 <= r.Bottom; y += 4)
                BuiltinGrip(s, colors, r.Left + (r.Width() - 3) / 2, y, r);
        } else if (state.Glyph == bgGripRow) {
            for (int x = r.Left + 1; x + 3 <= r.Right; x += 4)
                BuiltinGrip(s, colors, x, r.Top + (r.Height() - 3) / 2, r);
        } else {
            // bgGripBlock draws a 2 by 2 block of dots in a centred 7 by 7 square.
            int x0 = r.Left + (r.Width() - 7) / 2, y0 = r.Top + (r.Height() - 7) / 2;
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i)
                    BuiltinGrip(s, colors, x0 + 4 * i, y0 + 4 * j, r);
        }
        break;
    case blSizeGrip:
        // Three rows of dots on a 4-pixel pitch from the bottom-right corner: three, then two,
        // then one, six in all. In a 13 by 13 rect the bottom row starts at x = 1, 5 and 9 from
        // the left.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col <= 2 - row; ++col)
                BuiltinGrip(s, colors, r.Right - 4 * (col + 1), r.Bottom - 4 * (row + 1), r);
        break;
    case blSeparatorV: {
        // The dark line, then the light one a pixel to the right and a pixel lower. In a rect one
        // pixel wide, only the dark line is kept, since the light one is cut at the right edge.
        int x = r.Left + (r.Width() - 2) / 2;
        TRect dark{x, r.Top, x + 1, r.Bottom - 1}, light{x + 1, r.Top + 1, x + 2, r.Bottom};
        for (const auto& [rect, c] : {std::pair{dark, colors.SeparatorDark}, std::pair{light, colors.SeparatorLight}}) {
            TRect clipped{rect.Left, rect.Top, std::min(rect.Right, r.Right), rect.Bottom};
            BuiltinAdd(s.Paint, clipped, c);
            BuiltinAddCover(s.Cover, clipped);
        }
        break;
    }
    case blSeparatorH: {
        // Likewise, a rect one pixel high keeps only the dark line.
        int y = r.Top + (r.Height() - 2) / 2;
        TRect dark{r.Left, y, r.Right - 1, y + 1}, light{r.Left + 1, y + 1, r.Right, y + 2};
        for (const auto& [rect, c] : {std::pair{dark, colors.SeparatorDark}, std::pair{light, colors.SeparatorLight}}) {
            TRect clipped{rect.Left, rect.Top, rect.Right, std::min(rect.Bottom, r.Bottom)};
            BuiltinAdd(s.Paint, clipped, c);
            BuiltinAddCover(s.Cover, clipped);
        }
        break;
    }
    case blGlyph: break;
    }
    // Grip glyphs were already drawn by the grip looks. Every other glyph goes inside the margin
    // in the text colour, so a disabled state greys it.
    if (state.Glyph != bgNone && state.Glyph != bgGripLine && state.Glyph != bgGripRow &&
        state.Glyph != bgGripBlock) {
        TRect box{r.Left + part.Margin, r.Top + part.Margin, r.Right - part.Margin, r.Bottom - part.Margin};
        COLORREF ink = BuiltinTextColor(colors, state.Visual);
        // Only a glyph-only part fits its glyph to the box and counts it as cover.
        for (const TRect& g : BuiltinGlyphRects(state.Glyph, box, part.Look == blGlyph)) {
            BuiltinAdd(s.Paint, g, ink);
            // Glyphs lie on the face of framed parts; alone they are all the part paints.
            if (part.Look == blGlyph)
                BuiltinAddCover(s.Cover, g);
        }
    }
    return s;
}

} // namespace win
