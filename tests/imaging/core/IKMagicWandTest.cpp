// The magic wand on small pictures drawn as letter maps: the connected region and the colour range written
// into a mask, the outline polygon (filled back into a mask), dilation, and the inputs that give nothing.
#include "imaging/core/IKMagicWand.h"

#include "imaging/core/IKMask.h"
#include "tests/imaging/core/IKTestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace imaging;

namespace {

// Letter colours (B, G, R). 'b' differs from 'a' by 10 in green only, 'c' by 40 in red.
TIKColorTriple WandTestColor(char c) {
    switch (c) {
    case 'a':
        return {100, 100, 100};
    case 'b':
        return {100, 110, 100};
    case 'c':
        return {100, 100, 140};
    default:
        return {0, 0, 0};
    }
}

std::unique_ptr<TIKBitmap> WandTestPicture(const std::vector<std::string>& map) {
    return iktest::Make24(int32_t(map[0].size()), int32_t(map.size()),
                          [&](int32_t x, int32_t y) { return WandTestColor(map[size_t(y)][size_t(x)]); });
}

// The mask as a letter map: '#' set, '.' clear.
std::vector<std::string> WandTestMaskMap(const TIKMask& mask) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < mask.GetHeight(); ++y) {
        std::string row;
        for (int32_t x = 0; x < mask.GetWidth(); ++x)
            row += mask.IsPointInside(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// A one-bit mask of w x h pixels, all clear.
struct TWandTestMask : TIKMask {
    TWandTestMask(int32_t w, int32_t h) { Allocate(w, h, 1); }
};

const std::vector<std::string> WandTestMap = {
    "aaab.c",
    "a.ab.c",
    "aa.bbc",
    "..a.cc",
    "a..aab",
};

struct TWandCase {
    int32_t X, Y, Tolerance;
    std::vector<std::string> Region; // connected
    std::vector<std::string> Range;  // anywhere in the image
    std::vector<std::string> Outline; // the outline polygon filled: the region with its holes closed
};

TEST(IKMagicWandTest, RegionAndRangeFollowTheTolerance) {
    const std::vector<TWandCase> cases = {
        // Exactly the seed colour: 'a' connected to (0, 0); the diagonal 'a' at (2, 3) is not joined.
        {0, 0, 0,
         {"###...", "#.#...", "##....", "......", "......"},
         {"###...", "#.#...", "##....", "..#...", "#..##."},
         {"###...", "###...", "##....", "......", "......"}},
        // 10 takes 'b' too (green 10 off), 'c' (red 40 off) stays out.
        {0, 0, 10,
         {"####..", "#.##..", "##.##.", "......", "......"},
         {"####..", "#.##..", "##.##.", "..#...", "#..###"},
         {"####..", "####..", "##.##.", "......", "......"}},
        // 255: every colour; the whole 4-connected picture is every pixel here.
        {0, 0, 255,
         {"######", "######", "######", "######", "######"},
         {"######", "######", "######", "######", "######"},
         {"######", "######", "######", "######", "######"}},
    };
    auto picture = WandTestPicture(WandTestMap);
    for (const TWandCase& c : cases) {
        TWandTestMask region(6, 5), range(6, 5);
        IKMagicWandFillMask(picture.get(), c.X, c.Y, false, c.Tolerance, &region);
        IKColorRangeFillMask(picture.get(), c.X, c.Y, c.Tolerance, &range);
        EXPECT_EQ(WandTestMaskMap(region), c.Region) << "tolerance " << c.Tolerance;
        EXPECT_EQ(WandTestMaskMap(range), c.Range) << "tolerance " << c.Tolerance;
        TWandTestMask filled(6, 5);
        const auto polygon = IKMagicWandPolygon(picture.get(), c.X, c.Y, false, c.Tolerance);
        filled.FillPolygon(1, polygon.data(), int32_t(polygon.size()));
        EXPECT_EQ(WandTestMaskMap(filled), c.Outline) << "tolerance " << c.Tolerance;
    }
}

TEST(IKMagicWandTest, TheBoxOfTheMaskIsTheRegions) {
    auto picture = WandTestPicture(WandTestMap);
    TWandTestMask mask(6, 5);
    IKMagicWandFillMask(picture.get(), 5, 0, false, 0, &mask); // the 'c' column and its foot
    EXPECT_EQ(WandTestMaskMap(mask), (std::vector<std::string>{".....#", ".....#", ".....#", "....##", "......"}));
    EXPECT_EQ(mask.X1(), 4);
    EXPECT_EQ(mask.Y1(), 0);
    EXPECT_EQ(mask.X2(), 5);
    EXPECT_EQ(mask.Y2(), 3);
}

TEST(IKMagicWandTest, ADiagonalChainGivesOnlyTheSeed) {
    auto picture = WandTestPicture({"a...", ".a..", "..a.", "...a"});
    TWandTestMask mask(4, 4);
    IKMagicWandFillMask(picture.get(), 1, 1, false, 0, &mask);
    EXPECT_EQ(WandTestMaskMap(mask), (std::vector<std::string>{"....", ".#..", "....", "...."}));
    const auto polygon = IKMagicWandPolygon(picture.get(), 1, 1, false, 0);
    ASSERT_FALSE(polygon.empty());
    for (const win::TPoint& p : polygon) {
        EXPECT_TRUE(p.X == 1 || p.X == 2) << p.X;
        EXPECT_TRUE(p.Y == 1 || p.Y == 2) << p.Y;
    }
}

// The polygon around one pixel, and with dilation around the 3 x 3 square, cut by the image's border.
TEST(IKMagicWandTest, OnePixelAndItsDilation) {
    struct {
        int32_t X, Y;
        bool Dilate;
        win::TRect Box; // the polygon's extent, right and bottom exclusive
    } const cases[] = {
        {2, 2, false, {2, 2, 3, 3}}, {2, 2, true, {1, 1, 4, 4}}, {0, 0, true, {0, 0, 2, 2}},
        {4, 4, true, {3, 3, 5, 5}},  {0, 4, false, {0, 4, 1, 5}},
    };
    for (const auto& c : cases) {
        auto picture = iktest::Make24(5, 5, [&](int32_t x, int32_t y) {
            return x == c.X && y == c.Y ? TIKColorTriple{1, 2, 3} : TIKColorTriple{200, 200, 200};
        });
        const auto polygon = IKMagicWandPolygon(picture.get(), c.X, c.Y, c.Dilate, 0);
        ASSERT_FALSE(polygon.empty());
        win::TRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (const win::TPoint& p : polygon)
            box = {std::min(box.Left, p.X), std::min(box.Top, p.Y), std::max(box.Right, p.X),
                   std::max(box.Bottom, p.Y)};
        EXPECT_EQ(box, c.Box) << c.X << "," << c.Y << " dilate " << c.Dilate;
        TWandTestMask filled(5, 5), region(5, 5);
        filled.FillPolygon(1, polygon.data(), int32_t(polygon.size()));
        IKMagicWandFillMask(picture.get(), c.X, c.Y, c.Dilate, 0, &region);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 5; ++x) {
                const bool inside = x >= c.Box.Left && x < c.Box.Right && y >= c.Box.Top && y < c.Box.Bottom;
                EXPECT_EQ(filled.IsPointInside(x, y), inside) << x << "," << y;
                EXPECT_EQ(region.IsPointInside(x, y), inside) << x << "," << y;
            }
    }
}

TEST(IKMagicWandTest, OtherFormatsAndPointsOutsideGiveNothing) {
    auto picture = WandTestPicture(WandTestMap);
    auto gray = iktest::Make8(6, 5, ikbf8Bit, [](int32_t, int32_t) { return uint8_t(7); });
    const win::TPoint outside[] = {{-1, 0}, {0, -1}, {6, 0}, {0, 5}, {6, 5}};
    TWandTestMask mask(6, 5);
    mask.SetPixel(3, 3, 1);
    const auto before = WandTestMaskMap(mask);
    for (const win::TPoint& p : outside) {
        EXPECT_TRUE(IKMagicWandPolygon(picture.get(), p.X, p.Y, true, 255).empty());
        IKMagicWandFillMask(picture.get(), p.X, p.Y, true, 255, &mask);
        IKColorRangeFillMask(picture.get(), p.X, p.Y, 255, &mask);
    }
    EXPECT_TRUE(IKMagicWandPolygon(gray.get(), 1, 1, false, 255).empty());
    IKMagicWandFillMask(gray.get(), 1, 1, false, 255, &mask);
    IKColorRangeFillMask(gray.get(), 1, 1, 255, &mask);
    EXPECT_EQ(WandTestMaskMap(mask), before);
    EXPECT_EQ(mask.X1(), 3);
    EXPECT_EQ(mask.X2(), 3);
}

TEST(IKMagicWandTest, AnOutlineGridOverTheLimitGivesNoPolygon) {
    // A 6 x 5 region needs (4 * 6 + 4) x (4 * 5 + 4) = 672 cells.
    auto picture = WandTestPicture(WandTestMap);
    const int64_t saved = IKSetMagicWandGridLimit(671);
    EXPECT_TRUE(IKMagicWandPolygon(picture.get(), 0, 0, false, 255).empty());
    IKSetMagicWandGridLimit(672);
    EXPECT_FALSE(IKMagicWandPolygon(picture.get(), 0, 0, false, 255).empty());
    IKSetMagicWandGridLimit(saved);
    EXPECT_EQ(IKMagicWandGridLimit(), IKMagicWandDefaultGridLimit);
}

} // namespace
