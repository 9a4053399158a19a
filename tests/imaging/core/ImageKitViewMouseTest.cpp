// The single-image view's mouse tools driven by input injected on the headless screen: rectangles (Alt,
// Shift, a click), polygons and their double click, grips and their ratio, the circle, click zoom, drag
// scrolling and automatic scrolling, the rubber band's pixels, the cursors, and the magic wand's three modes.
#include "imaging/core/IKMask.h"
#include "imaging/core/ImageKitView.h"

#include "platform/win/user/Input.h"
#include "platform/win/user/Keys.h"
#include "tests/imaging/core/IKViewFixture.h"

#include <cmath>
#include <numbers>
#include <vector>

using namespace imaging;
using headless::MouseAction;

namespace {

class ImageKitViewMouseTest : public iktest::ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        View->SetCenter(false);
    }
    void TearDown() override {
        ViewFixture::TearDown();
        win::ResetInputState();
    }
    void Mouse(MouseAction action, int32_t x, int32_t y) {
        FScreen.InjectMouse(action, View->ClientToScreen({x, y}));
        Pump();
    }
    void Down(int32_t x, int32_t y) { Mouse(MouseAction::LeftDown, x, y); }
    void Move(int32_t x, int32_t y) { Mouse(MouseAction::Move, x, y); }
    void Up(int32_t x, int32_t y) { Mouse(MouseAction::LeftUp, x, y); }
    void Click(int32_t x, int32_t y) {
        Down(x, y);
        Up(x, y);
    }
    void Drag(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        Down(x1, y1);
        Move(x2, y2);
        Up(x2, y2);
    }
    void Key(int vk, bool down) {
        FScreen.InjectKey(vk, down);
        Pump();
    }
    std::vector<win::TPoint> Points() const {
        return std::vector<win::TPoint>(View->PolySelPoints(), View->PolySelPoints() + View->PolySelCount());
    }
    std::vector<int32_t> Bounds() { return {View->SelX1(), View->SelY1(), View->SelX2(), View->SelY2()}; }
    // A client pixel as the screen shows it (red in the low byte).
    uint32_t ClientPixel(int32_t x, int32_t y) {
        const win::TPoint p = View->ClientToScreen({x, y});
        return uint32_t(FScreen.ScreenPixel(p.X, p.Y)) & 0xFFFFFF;
    }
    // The gradient's pixel (x, y) at zoom 100 with the image at the client origin.
    static uint32_t GradientPixel(int32_t x, int32_t y) { return 100u | uint32_t(y) << 8 | uint32_t(x) << 16; }
    vcl::TCursor ControlCursor() { return View->vcl::TControl::GetCursor(); }
};

TEST_F(ImageKitViewMouseTest, DraggedRectangles) {
    LoadGradient(40, 30);
    View->SetMouseInteract({miSelect});
    EXPECT_EQ(View->GetMouseInteract(), TIKMouseInteract{miSelect});
    Drag(10, 10, 5, 20);
    EXPECT_EQ(Points(), (std::vector<win::TPoint>{{5, 10}, {11, 10}, {11, 21}, {5, 21}}));
    EXPECT_EQ(Bounds(), (std::vector<int32_t>{5, 10, 10, 20}));

    // Alt: the height becomes the width, measured from the mouse-down point.
    Key(win::VK_MENU, true);
    Drag(20, 2, 32, 6);
    Key(win::VK_MENU, false);
    EXPECT_EQ(Points(), (std::vector<win::TPoint>{{20, 2}, {33, 2}, {33, 15}, {20, 15}}));

    // Shift: a second rectangle beside the first; the mask holds both.
    Key(win::VK_SHIFT, true);
    Down(30, 20);
    Move(33, 24);
    Move(35, 25);
    Up(35, 25);
    Key(win::VK_SHIFT, false);
    EXPECT_EQ(View->PolySelCount(), 9);
    TIKMask* mask = View->GetSelectionMask();
    EXPECT_TRUE(mask->IsPointInside(20, 2));
    EXPECT_TRUE(mask->IsPointInside(32, 14));
    EXPECT_TRUE(mask->IsPointInside(30, 20));
    EXPECT_TRUE(mask->IsPointInside(35, 25));
    EXPECT_FALSE(mask->IsPointInside(36, 25));
    EXPECT_FALSE(mask->IsPointInside(29, 20));
    EXPECT_EQ(Bounds(), (std::vector<int32_t>{20, 2, 35, 25}));

    // A click beside the selection removes it.
    Click(2, 28);
    EXPECT_FALSE(View->GetSelected());
    EXPECT_EQ(View->PolySelCount(), 0);
    EXPECT_TRUE(mask->IsEmpty());
}

TEST_F(ImageKitViewMouseTest, PolygonPointsAndTheDoubleClick) {
    LoadGradient(40, 30);
    View->SetMouseInteract({miSelectPolygon});
    Click(5, 5);
    EXPECT_EQ(Points(), (std::vector<win::TPoint>{{5, 5}}));
    Click(25, 5);
    Click(25, 20);
    // The double click's first press adds its point, the second one's point goes again.
    Click(5, 20);
    Click(5, 20);
    EXPECT_EQ(Points(), (std::vector<win::TPoint>{{5, 5}, {25, 5}, {25, 20}, {5, 20}}));
    EXPECT_EQ(Bounds(), (std::vector<int32_t>{5, 5, 24, 19}));
    // The polygon has ended: the next click starts a new one.
    Click(30, 25);
    EXPECT_EQ(Points(), (std::vector<win::TPoint>{{30, 25}}));
}

TEST_F(ImageKitViewMouseTest, AltSnapsPolygonPoints) {
    LoadGradient(100, 80);
    View->SetMouseInteract({miSelectPolygon});
    Click(10, 10);
    Key(win::VK_MENU, true);
    // 50 across and 3 down: more than 30 apart, so horizontal.
    Click(60, 13);
    // 15 across and 18 down: onto the diagonal, the smaller difference grows to 18.
    Click(75, 28);
    Key(win::VK_MENU, false);
    EXPECT_EQ(Points(), (std::vector<win::TPoint>{{10, 10}, {60, 10}, {78, 28}}));
}

TEST_F(ImageKitViewMouseTest, GripsResizeAndTurnOver) {
    LoadGradient(40, 30);
    View->SetMouseInteract({miSelect});
    View->SetSelectionBase(iksbBitmap);
    View->SelectRect(10, 10, 19, 19, 0);
    // Grip 2 (bottom-right, at (20, 20)) past grip 0: (5, 5) gives x, y = 6, the box turns over both ways
    // and the drag goes on with grip 0.
    Down(20, 20);
    Move(5, 5);
    EXPECT_EQ(Points(), (std::vector<win::TPoint>{{6, 6}, {10, 6}, {10, 10}, {6, 10}}));
    Move(4, 4);
    Up(4, 4);
    EXPECT_EQ(Points(), (std::vector<win::TPoint>{{4, 4}, {10, 4}, {10, 10}, {4, 10}}));
    EXPECT_EQ(Bounds(), (std::vector<int32_t>{4, 4, 9, 9}));
}

TEST_F(ImageKitViewMouseTest, AltKeepsTheRatioOfTheBoxAtMouseDown) {
    LoadGradient(300, 200);
    View->SetZoom(50);
    View->SetViewOrigin(0, 0);
    View->SetMouseInteract({miSelect});
    View->SetSelectionBase(iksbBitmap);
    View->SelectRect(0, 0, 199, 99, 0); // 200 x 100: box (0, 0)-(200, 100)
    // Grip 2 shows at (100, 50); the pointer at (60, 45) is bitmap x = 120. r = 201 / 101, and
    // y = nearest(0 - 1 + (120 - 0 + 1) / r) = nearest(59.80) = 60; both grow by one (exclusive edges).
    Key(win::VK_MENU, true);
    Down(100, 50);
    Move(60, 45);
    Up(60, 45);
    Key(win::VK_MENU, false);
    EXPECT_EQ(Points(), (std::vector<win::TPoint>{{0, 0}, {121, 0}, {121, 61}, {0, 61}}));
    // The top side (grip 6) with Alt resizes from the top-left corner: at y = 2 * 10 = 20,
    // x = nearest(121 + 1 - (122 / 62) * (61 + 1 - 20)) = nearest(39.35) = 39.
    Key(win::VK_MENU, true);
    Down(30, 0);
    Move(30, 10);
    Up(30, 10);
    Key(win::VK_MENU, false);
    EXPECT_EQ(Points(), (std::vector<win::TPoint>{{39, 20}, {121, 20}, {121, 61}, {39, 61}}));
}

TEST_F(ImageKitViewMouseTest, MovingSelections) {
    LoadGradient(40, 30);
    View->SetMouseInteract({miSelect});
    View->SetSelectionBase(iksbBitmap);
    // A rectangle moves as points; its mask follows at mouse-up.
    View->SelectRect(5, 5, 24, 24, 0);
    Drag(15, 15, 20, 18);
    EXPECT_EQ(Points(), (std::vector<win::TPoint>{{10, 8}, {30, 8}, {30, 28}, {10, 28}}));
    EXPECT_EQ(Bounds(), (std::vector<int32_t>{10, 8, 29, 27}));

    // A triangle moves its mask (box 5..24), stopped at the image's right edge: 30 to the right becomes 15.
    const auto triangle = [&] {
        View->Deselect();
        View->AddSelectionPoint(5, 5);
        View->AddSelectionPoint(25, 5);
        View->AddSelectionPoint(5, 25);
    };
    triangle();
    EXPECT_EQ(Bounds(), (std::vector<int32_t>{5, 5, 24, 24}));
    Drag(8, 8, 38, 8);
    EXPECT_EQ(Points(), (std::vector<win::TPoint>{{20, 5}, {40, 5}, {20, 25}}));
    EXPECT_EQ(Bounds(), (std::vector<int32_t>{20, 5, 39, 24}));
    EXPECT_TRUE(View->GetSelectionMask()->IsPointInside(20, 24));

    // Allowed to leave the image, it moves the whole way and what leaves is cut.
    View->SetSelectionOptions(View->GetSelectionOptions() + TIKSelectionOptions{iksoCutBorders});
    triangle();
    Drag(8, 8, 38, 8);
    EXPECT_EQ(Points(), (std::vector<win::TPoint>{{35, 5}, {40, 5}, {35, 25}}));
    EXPECT_EQ(Bounds(), (std::vector<int32_t>{35, 5, 39, 24}));
    EXPECT_TRUE(View->GetSelectionMask()->IsPointInside(35, 24));
    EXPECT_FALSE(View->GetSelectionMask()->IsPointInside(34, 24));
}

TEST_F(ImageKitViewMouseTest, CirclePoints) {
    LoadGradient(60, 50);
    View->SetMouseInteract({miSelectCircle});
    // Radii 10: trunc(10 * 2 * pi) div 4 = 15 points, the first at angle 0.
    Drag(20, 20, 30, 30);
    EXPECT_EQ(View->PolySelCount(), 15);
    EXPECT_EQ(Points()[0], (win::TPoint{30, 20}));
    EXPECT_EQ(Points()[1], (win::TPoint{int32_t(20 + 10 * std::cos(2 * std::numbers::pi / 15)),
                                        int32_t(20 + 10 * std::sin(2 * std::numbers::pi / 15))}));
    // Radii 1 still give 3 points.
    Down(40, 40);
    Move(41, 41);
    EXPECT_EQ(View->PolySelCount(), 3);
    Up(41, 41);
}

TEST_F(ImageKitViewMouseTest, ClickZoom) {
    LoadGradient(40, 30);
    View->SetMouseInteract({miZoom});
    struct {
        double From;
        MouseAction Down, Up;
        double To;
    } const cases[] = {
        {33, MouseAction::LeftDown, MouseAction::LeftUp, 50},     {100, MouseAction::LeftDown, MouseAction::LeftUp, 200},
        {150, MouseAction::LeftDown, MouseAction::LeftUp, 250},   {1, MouseAction::LeftDown, MouseAction::LeftUp, 2},
        {150, MouseAction::RightDown, MouseAction::RightUp, 100}, {250, MouseAction::RightDown, MouseAction::RightUp, 150},
        {2, MouseAction::RightDown, MouseAction::RightUp, 2},     {1, MouseAction::RightDown, MouseAction::RightUp, 2},
        {40, MouseAction::RightDown, MouseAction::RightUp, 33},
    };
    for (const auto& c : cases) {
        View->SetZoom(c.From);
        View->SetViewOrigin(0, 0);
        Mouse(c.Down, 0, 0);
        Mouse(c.Up, 0, 0);
        EXPECT_EQ(View->GetZoom(), c.To) << c.From;
    }
    View->SetZoom(100);
    View->OnZoomIn = [](vcl::TObject*, double& zoom) { zoom = 400; };
    Click(0, 0);
    EXPECT_EQ(View->GetZoom(), 400);
}

TEST_F(ImageKitViewMouseTest, DragScrollingShowsTheHand) {
    LoadGradient(400, 300);
    View->SetMouseInteract({miScroll});
    Down(100, 100);
    Move(60, 70);
    EXPECT_EQ(View->GetViewX(), 40);
    EXPECT_EQ(View->GetViewY(), 30);
    EXPECT_EQ(vcl::Screen->GetCursor(), crIKHand);
    Up(60, 70);
    EXPECT_EQ(vcl::Screen->GetCursor(), vcl::crDefault);
    EXPECT_EQ(View->GetViewX(), 40);
    // Beyond the client area's left edge the drag goes on, to its release.
    Down(100, 100);
    Move(-5, 100);
    Up(-5, 100);
    EXPECT_EQ(View->GetViewX(), 145);
    EXPECT_EQ(View->GetViewY(), 30);
}

TEST_F(ImageKitViewMouseTest, ADragPastTheEdgeScrollsAndKeepsItsStart) {
    LoadGradient(400, 300);
    View->SetMouseInteract({miSelect});
    int32_t maxX = 0, maxY = 0;
    View->GetMaxViewXY(maxX, maxY);
    ASSERT_GT(maxX, 0);
    Down(50, 40);
    Move(View->GetClientWidth() + 20, 60);
    EXPECT_EQ(View->GetViewX(), maxX);
    EXPECT_EQ(View->GetViewY(), 0);
    Up(View->GetClientWidth() + 20, 60);
    // The start stayed on bitmap pixel 50; the pointer beyond the edge reached the last column.
    EXPECT_EQ(Bounds(), (std::vector<int32_t>{50, 40, 399, 60}));
}

TEST_F(ImageKitViewMouseTest, TheRubberBandDrawnTwiceLeavesThePixels) {
    LoadGradient(100, 80);
    View->SetMouseInteract({miSelectPolygon});
    Click(10, 10);
    Pump();
    ASSERT_EQ(ClientPixel(20, 15), GradientPixel(20, 15));
    // From the pointer at (30, 20) to the point at (10, 10): (20, 15) lies on it, inverted.
    Move(30, 20);
    EXPECT_EQ(ClientPixel(20, 15), ~GradientPixel(20, 15) & 0xFFFFFF);
    EXPECT_EQ(ClientPixel(30, 20), ~GradientPixel(30, 20) & 0xFFFFFF);
    // Moving on erases it where the new one does not pass.
    Move(10, 40);
    EXPECT_EQ(ClientPixel(20, 15), GradientPixel(20, 15));
    EXPECT_EQ(ClientPixel(30, 20), GradientPixel(30, 20));
    EXPECT_EQ(ClientPixel(10, 30), ~GradientPixel(10, 30) & 0xFFFFFF);
}

TEST_F(ImageKitViewMouseTest, CursorsOverGripsAndTheSelection) {
    LoadGradient(60, 50);
    View->SetMouseInteract({miSelect});
    View->SetSelectionBase(iksbBitmap);
    View->SelectRect(10, 10, 29, 29, 0); // corners at 10 and 30
    std::vector<int32_t> grips;
    View->OnMouseInResizingGrip = [&](vcl::TObject*, int32_t grip) { grips.push_back(grip); };
    struct {
        int32_t X, Y;
        vcl::TCursor Cursor;
        int32_t Grip;
    } const cases[] = {
        {10, 10, 1786, 0}, {30, 10, 1788, 1}, {34, 34, 1786, 2}, {6, 30, 1788, 3},  {11, 20, 1789, 4},
        {30, 21, 1789, 5}, {20, 9, 1787, 6},  {20, 31, 1787, 7}, {20, 20, 1790, -1}, {45, 45, 1785, -1},
    };
    for (const auto& c : cases) {
        Move(c.X, c.Y);
        EXPECT_EQ(ControlCursor(), c.Cursor) << c.X << "," << c.Y;
        ASSERT_FALSE(grips.empty());
        EXPECT_EQ(grips.back(), c.Grip) << c.X << "," << c.Y;
    }
}

// Left: colour A in columns 0..9, B elsewhere, and an island of A at (30..34, 5..9).
TEST_F(ImageKitViewMouseTest, TheMagicWandInItsThreeModes) {
    TIKBitmap* b = View->GetIKBitmap();
    b->Allocate(40, 30, ikbf24Bit);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            const bool a = x < 10 || (x >= 30 && x < 35 && y >= 5 && y < 10);
            uint8_t* p = b->ScanLine(y) + 3 * x;
            p[0] = a ? 10 : 200;
            p[1] = a ? 20 : 200;
            p[2] = uint8_t(a ? 30 + x % 3 : 200); // within the tolerance of 15
        }
    View->Update();
    View->SetMouseInteract({miSelectMagicWand});
    TIKMask* mask = View->GetSelectionMask();

    View->SetMagicWandMode(1);
    Click(2, 2);
    EXPECT_TRUE(View->GetSelected());
    EXPECT_EQ(Bounds(), (std::vector<int32_t>{0, 0, 9, 29}));
    EXPECT_FALSE(mask->IsPointInside(31, 6));
    Key(win::VK_SHIFT, true);
    Click(31, 6);
    Key(win::VK_SHIFT, false);
    EXPECT_EQ(Bounds(), (std::vector<int32_t>{0, 0, 34, 29}));
    EXPECT_TRUE(mask->IsPointInside(5, 5));

    // Without Shift a click beside the selection replaces it (a click on it would move it); a click beyond
    // the last column (clamped to the image's width) selects nothing.
    Click(20, 20);
    EXPECT_EQ(Bounds(), (std::vector<int32_t>{10, 0, 39, 29}));
    EXPECT_FALSE(mask->IsPointInside(5, 5));
    Click(50, 20);
    EXPECT_EQ(Bounds(), (std::vector<int32_t>{10, 0, 39, 29}));

    View->SetMagicWandMode(2);
    Click(2, 2);
    EXPECT_EQ(Bounds(), (std::vector<int32_t>{0, 0, 34, 29}));
    EXPECT_FALSE(mask->IsPointInside(29, 6));
    EXPECT_EQ(View->PolySelCount(), 0);

    View->SetMagicWandMode(0);
    Click(20, 20);
    EXPECT_GT(View->PolySelCount(), 3);
    EXPECT_EQ(Bounds(), (std::vector<int32_t>{10, 0, 39, 29}));
    EXPECT_FALSE(mask->IsPointInside(9, 20));
    EXPECT_TRUE(mask->IsPointInside(31, 6)); // the outline goes around the island: a polygon has no holes
}

} // namespace
