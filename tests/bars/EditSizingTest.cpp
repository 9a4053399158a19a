// Sizing an edit item while customizing, driven by injected mouse input on a real toolbar window: the sizing
// cursor over the edges of the selected edit item, the frame inverted on the screen while an edge is dragged,
// the width stored in the link on release, and nothing left on the screen when the width stays or the drag is
// cut short.
#include "WindowItemFixture.h"

#include "bars/xbBarCommon.h"
#include "platform/vcl/Application.h"
#include "platform/win/user/Cursors.h"

#include <algorithm>
#include <vector>

using namespace bars;
using namespace barstest;

namespace {

class EditSizingTest : public WindowItemFixture {
protected:
    void SetUp() override {
        WindowItemFixture::SetUp();
        ShowBarWith(new TxbBarEdit(Form), "value");
        Edit->SetShowCaption(true);
        Manager->SetCustomizing(true);
        Repaint();
    }
    void TearDown() override {
        Manager->SetCustomizing(false);
        WindowItemFixture::TearDown();
    }
    TxbBarItemLink* Link() { return Bar->GetItemLinks()->GetItem(1); }
    int32_t MidY() {
        const win::TRect r = EditScreenRect();
        return (r.Top + r.Bottom) / 2;
    }
    void SelectEdit() {
        const win::TRect r = EditScreenRect();
        FClock.Advance(1000);
        ClickAt({(r.Left + r.Right) / 2, MidY()});
        Repaint();
        ASSERT_EQ(Bar->GetControl()->GetSelectedControl(), EditControl());
    }
    bool SizingCursorAt(win::TPoint p) {
        FScreen.InjectMouse(win::MouseAction::Move, p);
        Pump();
        return win::GetCursor() == vcl::CursorHandle(crxbBarEditSizing);
    }
    void Press(win::TPoint p) {
        FClock.Advance(1000);
        FScreen.InjectMouse(win::MouseAction::Move, p);
        Pump();
        FScreen.InjectMouse(win::MouseAction::LeftDown, p);
        Pump();
    }
    void MoveTo(win::TPoint p) {
        FScreen.InjectMouse(win::MouseAction::Move, p);
        Pump();
    }
    void Release(win::TPoint p) {
        FScreen.InjectMouse(win::MouseAction::LeftUp, p);
        Pump();
        Repaint();
    }
    // The screen around the bar's row, far enough left and right for every frame the tests draw.
    win::TRect Area() {
        const win::TRect r = EditScreenRect();
        return {r.Left - 60, r.Top - 2, r.Right + 60, r.Bottom + 2};
    }
    // The screen's pixels in an area, row by row.
    struct Snapshot {
        win::TRect Area;
        std::vector<win::COLORREF> Pixels;
        win::COLORREF At(int32_t x, int32_t y) const {
            return Pixels[size_t((y - Area.Top) * (Area.Right - Area.Left) + (x - Area.Left))];
        }
        bool operator==(const Snapshot& other) const { return Pixels == other.Pixels; }
    };
    Snapshot Grab(const win::TRect& area) {
        Snapshot s{area, {}};
        for (int32_t y = area.Top; y < area.Bottom; ++y)
            for (int32_t x = area.Left; x < area.Right; ++x)
                s.Pixels.push_back(FScreen.ScreenPixel(x, y));
        return s;
    }
    // The rectangle holding every pixel that changed since before; each changed one is the inverse of what it was.
    win::TRect InvertedBounds(const Snapshot& before) {
        const win::TRect area = before.Area;
        win::TRect bounds{area.Right, area.Bottom, area.Left, area.Top};
        for (int32_t y = area.Top; y < area.Bottom; ++y)
            for (int32_t x = area.Left; x < area.Right; ++x) {
                const win::COLORREF now = FScreen.ScreenPixel(x, y);
                if (now == before.At(x, y))
                    continue;
                EXPECT_EQ(now, before.At(x, y) ^ 0xFFFFFFu) << x << "," << y;
                bounds = {std::min(bounds.Left, x), std::min(bounds.Top, y), std::max(bounds.Right, x + 1),
                          std::max(bounds.Bottom, y + 1)};
            }
        return bounds;
    }
};

TEST_F(EditSizingTest, TheSizingCursorShowsAtTheEdgesOfTheSelectedEditItem) {
    const win::TRect r = EditScreenRect();
    const int32_t y = MidY();
    EXPECT_FALSE(SizingCursorAt({r.Left + 1, y})) << "not selected yet";
    SelectEdit();
    struct Case {
        int32_t X;
        bool Sizing;
    };
    for (const Case& c : {Case{r.Left - 1, false}, Case{r.Left, true}, Case{r.Left + 6, true}, Case{r.Left + 7, false},
                          Case{(r.Left + r.Right) / 2, false}, Case{r.Right - 8, false}, Case{r.Right - 7, true},
                          Case{r.Right - 1, true}, Case{r.Right, false}}) {
        SCOPED_TRACE(c.X - r.Left);
        EXPECT_EQ(SizingCursorAt({c.X, y}), c.Sizing);
    }
    EXPECT_NE(vcl::CursorHandle(crxbBarEditSizing), vcl::CursorHandle(vcl::crDefault));
    // The grip beside the client area moves the bar.
    win::TPoint client{0, 0};
    win::ClientToScreen(Bar->GetControl()->GetHandle(), &client);
    FScreen.InjectMouse(win::MouseAction::Move, {client.X - 2, y});
    Pump();
    EXPECT_EQ(win::GetCursor(), vcl::CursorHandle(vcl::crSizeAll));
    // Outside customizing the edges are the item's like any other place.
    Manager->SetCustomizing(false);
    Pump();
    EXPECT_FALSE(SizingCursorAt({r.Right - 1, y}));
}

TEST_F(EditSizingTest, DraggingAnEdgeFramesTheNewWidthAndStoresItInTheLink) {
    SelectEdit();
    // Where the dragged edge goes, from the item's rectangle.
    struct Case {
        const char* Name;
        bool RightEdge;
        int32_t (*Target)(const win::TRect& item);
    };
    for (const Case& c : {Case{"right edge out", true, [](const win::TRect& i) { return i.Right + 30; }},
                          Case{"left edge out", false, [](const win::TRect& i) { return i.Left - 25; }},
                          Case{"right edge past the left", true, [](const win::TRect& i) { return i.Left - 10; }}}) {
        SCOPED_TRACE(c.Name);
        const win::TRect r = EditScreenRect();
        const int32_t y = MidY();
        const int32_t caption = r.Right - r.Left - Link()->GetWidth();
        const win::TPoint from{c.RightEdge ? r.Right - 2 : r.Left + 1, y};
        const win::TPoint to{c.Target(r), y};
        const Snapshot before = Grab(Area());
        Press(from);
        MoveTo(to);
        ASSERT_EQ(win::GetCapture(), Bar->GetControl()->GetHandle());
        // A 2-pixel inverted frame over the item's height from the edge that stays to the cursor, never
        // narrower than the caption and 20 pixels.
        const int32_t edge = c.RightEdge ? std::max(to.X, r.Left + caption + 20) : to.X;
        const win::TRect frame = InvertedBounds(before);
        EXPECT_EQ(frame.Left, c.RightEdge ? r.Left : edge);
        EXPECT_EQ(frame.Right, c.RightEdge ? edge : r.Right);
        EXPECT_EQ(frame.Top, r.Top);
        EXPECT_EQ(frame.Bottom, r.Bottom);
        EXPECT_NE(FScreen.ScreenPixel(frame.Left + 1, y), before.At(frame.Left + 1, y));
        EXPECT_EQ(FScreen.ScreenPixel(frame.Left + 2, y), before.At(frame.Left + 2, y));
        Release(to);
        EXPECT_NE(win::GetCapture(), Bar->GetControl()->GetHandle());
        EXPECT_TRUE(Link()->GetUserDefine().Contains(udWidth));
        EXPECT_EQ(Bar->GetControl()->GetSelectedControl(), EditControl()) << "still selected for the next drag";
        // The item now has the size the frame showed, and the frame is gone.
        const win::TRect sized = EditScreenRect();
        EXPECT_EQ(sized.Right - sized.Left, frame.Right - frame.Left);
        EXPECT_EQ(Link()->GetWidth(), frame.Right - frame.Left - caption);
        const Snapshot after = Grab(before.Area);
        win::InvalidateRect(Bar->GetControl()->GetHandle(), nullptr, win::TRUE);
        Repaint();
        EXPECT_TRUE(Grab(before.Area) == after);
    }
    EXPECT_EQ(Link()->GetWidth(), 20);
    EXPECT_EQ(Edit->GetWidth(), 100) << "the item keeps its own width";
    EXPECT_TRUE(Errors.empty());
}

TEST_F(EditSizingTest, AnUnchangedWidthOrALostCaptureLeavesTheScreenAsItWas) {
    SelectEdit();
    const win::TRect r = EditScreenRect();
    const int32_t y = MidY();
    const win::TRect area = Area();
    const Snapshot before = Grab(area);
    // Out and back to where the edge was.
    Press({r.Right - 1, y});
    MoveTo({r.Right + 20, y});
    EXPECT_FALSE(Grab(area) == before);
    MoveTo({r.Right, y});
    Release({r.Right, y});
    EXPECT_TRUE(Grab(area) == before);
    EXPECT_FALSE(Link()->GetUserDefine().Contains(udWidth));
    // The capture taken away in the middle of a drag: the frame goes and the release changes nothing.
    Press({r.Left + 2, y});
    MoveTo({r.Left - 20, y});
    EXPECT_FALSE(Grab(area) == before);
    win::ReleaseCapture();
    Pump();
    Repaint();
    EXPECT_TRUE(Grab(area) == before);
    Release({r.Left - 20, y});
    EXPECT_TRUE(Grab(area) == before);
    EXPECT_FALSE(Link()->GetUserDefine().Contains(udWidth));
    EXPECT_EQ(Link()->GetWidth(), 100);
}

} // namespace
