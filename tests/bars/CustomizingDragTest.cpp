// The customizing drag of links and commands, driven by injected mouse and key input: links dragged off the
// bars, copied with Ctrl, moved between bars, dropped in place, nudged onto themselves; commands dropped on an
// empty toolbar; the cursor over each kind of place; the insertion mark; a menu that may not take the item; and
// entering customizing mode while a customizing form is open.
#include "ToolbarTestSupport.h"

#include "bars/xbBarSubItem.h"
#include "bars/xbBarSubMenu.h"
#include "platform/win/user/Input.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"

using namespace bars;
using namespace barstest;

namespace {

class CustomizingDragTest : public ToolbarFixture {
protected:
    void SetUp() override {
        ToolbarFixture::SetUp();
        ShowFormOnOneMonitor();
    }
    void TearDown() override {
        SetCustomizingFormSeam({});
        ToolbarFixture::TearDown();
    }
    TxbBar* ShowBar(int links, int32_t row = 0) {
        TxbBar* bar = MakeBar(Buttons(links));
        bar->SetRow(row);
        bar->SetOneOnRow(true);
        bar->SetVisible(true);
        bar->GetControl()->HandleNeeded();
        DrainMessages();
        return bar;
    }
    static win::TRect ScreenRectOf(TxbBarItemLink* link) {
        return link->GetControl()->GetWindow()->GetItemScreenRect(link->GetControl());
    }
    static win::TPoint Centre(const win::TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
    // Presses on the link at from and moves three pixels right, out of the drag box: the drag begins. Inside it
    // the mouse moves to to, the scripted steps run, and the button goes up at the last point moved to unless
    // the steps end the drag themselves.
    void DragLink(TxbBarItemLink* link, win::TPoint from, win::TPoint to, const std::function<void()>& steps,
                  bool release = true) {
        ASSERT_NE(link->GetControl(), nullptr);
        // Each press is a press of its own, not the second of a double click.
        FClock.Advance(1000);
        FScreen.InjectMouse(win::MouseAction::Move, from);
        DrainMessages();
        FScreen.InjectMouse(win::MouseAction::LeftDown, from);
        DrainMessages();
        MoveTo(to);
        steps();
        if (release)
            FScreen.ScriptMouse(win::MouseAction::LeftUp, FLast);
        FScreen.InjectMouse(win::MouseAction::Move, {from.X + 3, from.Y});
        DrainMessages();
        EXPECT_EQ(FScreen.ScriptLeft(), 0u);
        EXPECT_FALSE(Manager->IsDraggingInCustomize());
    }
    void MoveTo(win::TPoint p) {
        FLast = p;
        FScreen.ScriptMouse(win::MouseAction::Move, p);
    }
    void Cursor(std::vector<vcl::TCursor>& seen) {
        FScreen.Script([&seen] { seen.push_back(vcl::Screen->GetCursor()); });
    }
    // A command dragged from the customizing form's list and released at a screen point: the cursor it showed
    // there.
    std::vector<vcl::TCursor> DropCommand(TxbBarItem* command, win::TPoint at) {
        std::vector<vcl::TCursor> seen;
        FScreen.ScriptMouse(win::MouseAction::Move, at);
        Cursor(seen);
        FScreen.ScriptMouse(win::MouseAction::LeftUp, at);
        Manager->RunCustomizingDrag(command, nullptr);
        DrainMessages();
        return seen;
    }
    static std::vector<TxbBarItem*> Items(TxbBar* bar) {
        std::vector<TxbBarItem*> items;
        for (int32_t i = 0; i < bar->GetItemLinks()->GetCount(); ++i)
            items.push_back(bar->GetItemLinks()->GetItem(i)->GetItem());
        return items;
    }
    win::TPoint OffTheBars() { return Form->ClientToScreen(win::TPoint{320, 300}); }

    win::TPoint FLast{0, 0};
};

TEST_F(CustomizingDragTest, ALinkDraggedOffEveryBarGoesAndWithCtrlItStays) {
    TxbBar* bar = ShowBar(3);
    Manager->SetCustomizing(true);
    std::vector<TxbBarItem*> items = Items(bar);
    TxbBarItemLink* link = bar->GetItemLinks()->GetItem(1);
    const win::TPoint from = Centre(ScreenRectOf(link));
    DragLink(link, from, OffTheBars(), [&] {
        FScreen.Script([this] { FScreen.InjectKey(win::VK_CONTROL, true); });
        MoveTo({OffTheBars().X + 5, OffTheBars().Y});
    });
    FScreen.InjectKey(win::VK_CONTROL, false);
    DrainMessages();
    EXPECT_EQ(Items(bar), items);

    link = bar->GetItemLinks()->GetItem(1);
    DragLink(link, Centre(ScreenRectOf(link)), OffTheBars(), [] {});
    EXPECT_EQ(Items(bar), (std::vector<TxbBarItem*>{items[0], items[2]}));
}

TEST_F(CustomizingDragTest, EscapeAndADropInPlaceChangeNothing) {
    TxbBar* bar = ShowBar(3);
    Manager->SetCustomizing(true);
    const std::vector<TxbBarItem*> items = Items(bar);
    TxbBarItemLink* link = bar->GetItemLinks()->GetItem(0);
    const win::TPoint from = Centre(ScreenRectOf(link));
    // Escape over the third link.
    DragLink(link, from, Centre(ScreenRectOf(bar->GetItemLinks()->GetItem(2))),
             [this] { FScreen.ScriptKeyPress(win::VK_ESCAPE); }, false);
    FScreen.InjectMouse(win::MouseAction::LeftUp, FLast);
    DrainMessages();
    EXPECT_EQ(Items(bar), items);
    // Released where it stands: on itself, and just after the link before the second one.
    DragLink(link, from, {from.X + 2, from.Y}, [] {});
    TxbBarItemLink* second = bar->GetItemLinks()->GetItem(1);
    const win::TRect firstRect = ScreenRectOf(bar->GetItemLinks()->GetItem(0));
    DragLink(second, Centre(ScreenRectOf(second)), {firstRect.Right - 2, from.Y}, [] {});
    EXPECT_EQ(Items(bar), items);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(bar->GetItemLinks()->GetItem(i)->GetStoredBeginGroup()) << i;
}

TEST_F(CustomizingDragTest, FourPixelsSidewaysOntoItselfSetOrClearTheGroupBreak) {
    TxbBar* bar = ShowBar(3);
    Manager->SetCustomizing(true);
    const std::vector<TxbBarItem*> items = Items(bar);
    TxbBarItemLink* link = bar->GetItemLinks()->GetItem(1);
    const win::TRect r = ScreenRectOf(link);
    const win::TPoint from{r.Left + 6, (r.Top + r.Bottom) / 2};
    DragLink(link, from, {from.X + 7, from.Y}, [] {});
    EXPECT_TRUE(link->GetStoredBeginGroup());
    // Three pixels are not enough, four back clear it.
    const win::TRect moved = ScreenRectOf(link);
    const win::TPoint again{moved.Left + 9, from.Y};
    DragLink(link, again, {again.X, again.Y}, [] {});
    EXPECT_TRUE(link->GetStoredBeginGroup());
    DragLink(link, again, {again.X - 1, again.Y}, [] {});
    EXPECT_FALSE(link->GetStoredBeginGroup());
    EXPECT_EQ(Items(bar), items);
}

TEST_F(CustomizingDragTest, LinksMoveBetweenBarsAndACommandDroppedOnAnEmptyToolbarIsItsFirstLink) {
    TxbBar* first = ShowBar(3, 0);
    TxbBar* second = ShowBar(2, 1);
    TxbBar* empty = ShowBar(0, 2);
    Manager->SetCustomizing(true);
    const std::vector<TxbBarItem*> a = Items(first), b = Items(second);
    // The first bar's last link goes before the second bar's first one.
    TxbBarItemLink* link = first->GetItemLinks()->GetItem(2);
    const win::TRect target = ScreenRectOf(second->GetItemLinks()->GetItem(0));
    DragLink(link, Centre(ScreenRectOf(link)), {target.Left + 3, (target.Top + target.Bottom) / 2}, [] {});
    EXPECT_EQ(Items(first), (std::vector<TxbBarItem*>{a[0], a[1]}));
    EXPECT_EQ(Items(second), (std::vector<TxbBarItem*>{a[2], b[0], b[1]}));
    // A command from the customizing form's list onto the empty bar.
    win::TRect window{};
    win::GetWindowRect(empty->GetControl()->GetHandle(), &window);
    const win::TPoint inside = empty->GetControl()->ClientToScreen(win::TPoint{2, 2});
    ASSERT_TRUE(win::Contains(window, inside));
    DropCommand(b[1], inside);
    EXPECT_EQ(Items(empty), (std::vector<TxbBarItem*>{b[1]}));
    EXPECT_EQ(Items(second), (std::vector<TxbBarItem*>{a[2], b[0], b[1]}));
}

// A toolbar that wraps its buttons onto a second row has free room beside the first row's last button and after
// its last one: a command dropped there (the cursor says it copies) goes at the end of the bar, and a link
// dragged there moves to the end.
TEST_F(CustomizingDragTest, ADropOnAToolbarsFreePartGoesAtItsEnd) {
    TxbBar* bar = ShowWrappingBar();
    TxbBarControl* window = bar->GetControl();
    TxbBarItemLinks* links = bar->GetItemLinks();
    ASSERT_EQ(links->GetItem(5)->ItemRect, (win::TRect{450, 0, 540, 22}));
    ASSERT_EQ(links->GetItem(7)->ItemRect, (win::TRect{90, 22, 180, 44}));
    Manager->SetCustomizing(true);
    std::vector<TxbBarItem*> items = Items(bar);
    auto* command = new TSizedItem(Form);
    for (const win::TPoint client : {win::TPoint{560, 11}, win::TPoint{200, 33}}) {
        EXPECT_EQ(DropCommand(command, window->ClientToScreen(client)), (std::vector<vcl::TCursor>{crxbBarDragCopy}));
        items.push_back(command);
        EXPECT_EQ(Items(bar), items) << client.X << "," << client.Y;
    }
    TxbBarItemLink* first = links->GetItem(0);
    const win::TRect last = links->GetItem(links->GetCount() - 1)->ItemRect;
    DragLink(first, Centre(ScreenRectOf(first)), window->ClientToScreen(win::TPoint{last.Right + 20, last.Top + 11}),
             [] {});
    items.push_back(items.front());
    items.erase(items.begin());
    EXPECT_EQ(Items(bar), items);
    // The last link dragged onto the room after it stays as it is, without a group break.
    TxbBarItemLink* end = links->GetItem(links->GetCount() - 1);
    const win::TRect r = end->ItemRect;
    DragLink(end, Centre(ScreenRectOf(end)), window->ClientToScreen(win::TPoint{r.Right + 20, r.Top + 11}), [] {});
    EXPECT_EQ(Items(bar), items);
    EXPECT_FALSE(links->GetItem(links->GetCount() - 1)->GetStoredBeginGroup());
}

TEST_F(CustomizingDragTest, TheCursorSaysMoveCopyOrNoDrop) {
    TxbBar* bar = ShowBar(3);
    Manager->SetCustomizing(true);
    TxbBarItemLink* link = bar->GetItemLinks()->GetItem(0);
    const vcl::TCursor before = vcl::Screen->GetCursor();
    std::vector<vcl::TCursor> seen;
    DragLink(link, Centre(ScreenRectOf(link)), OffTheBars(), [&] {
        Cursor(seen);
        MoveTo(Centre(ScreenRectOf(bar->GetItemLinks()->GetItem(2))));
        Cursor(seen);
        FScreen.Script([this] { FScreen.InjectKey(win::VK_CONTROL, true); });
        Cursor(seen);
        FScreen.Script([this] { FScreen.InjectKey(win::VK_CONTROL, false); });
        FScreen.ScriptKeyPress(win::VK_ESCAPE);
    }, false);
    EXPECT_EQ(seen, (std::vector<vcl::TCursor>{crxbBarDragNoDrop, crxbBarDrag, crxbBarDragCopy}));
    EXPECT_EQ(vcl::Screen->GetCursor(), before);
}

// A sub item's own menu takes no link of it: the menu is no target there, and a drop changes nothing.
TEST_F(CustomizingDragTest, ASubItemsOwnMenuIsNoTarget) {
    TxbBar* bar = ShowBar(1);
    auto* sub = new TxbBarSubItem(Form);
    sub->SetCaption("More");
    for (int i = 0; i < 2; ++i) {
        auto* item = new TSizedItem(Form);
        sub->GetItemLinks()->Add()->SetItem(item);
    }
    Manager->SetCustomizing(true);
    auto* menu = new TxbBarSubMenuControl(Manager);
    menu->SetItemLinks(sub->GetItemLinks());
    sub->GetItemLinks()->SetMenuWindow(menu);
    menu->SetOwnerSize(0, 20);
    menu->SetRequestedPosition(400, 300);
    menu->HandleNeeded();
    win::ShowWindow(menu->GetHandle(), win::SW_SHOWNA);
    DrainMessages();
    win::TRect r{};
    win::GetWindowRect(menu->GetHandle(), &r);
    const win::TPoint over = Centre(r);
    ASSERT_EQ(win::WindowFromPoint(over), menu->GetHandle());
    EXPECT_EQ(DropCommand(sub, over), std::vector<vcl::TCursor>{crxbBarDragNoDrop});
    EXPECT_EQ(sub->GetItemLinks()->GetCount(), 2);
    for (int32_t i = 0; i < sub->GetItemLinks()->GetCount(); ++i)
        EXPECT_NE(sub->GetItemLinks()->GetItem(i)->GetItem(), nullptr);
    EXPECT_EQ(bar->GetItemLinks()->GetCount(), 1);
    menu->FreeMenu();
    DrainMessages();
}

TEST_F(CustomizingDragTest, TheInsertionMarkDrawnTwiceLeavesEveryPixelAsItWas) {
    TxbBar* bar = ShowBar(3);
    TxbBarItemControl* control = bar->GetItemLinks()->GetItem(1)->GetControl();
    TxbBarControl* window = bar->GetControl();
    win::UpdateWindow(window->GetHandle());
    const win::TRect r = window->GetItemScreenRect(control);
    auto grab = [&] {
        std::vector<uint32_t> pixels;
        for (int32_t y = r.Top - 2; y < r.Bottom + 2; ++y)
            for (int32_t x = r.Left - 2; x < r.Right + 2; ++x)
                pixels.push_back(FScreen.ScreenPixel(x, y));
        return pixels;
    };
    const std::vector<uint32_t> before = grab();
    DrawInsertionMark(control, true, false);
    // The outer lines span the edge, the middle ones are two pixels shorter at each end.
    EXPECT_EQ(FScreen.ScreenPixel(r.Left, r.Top), ~before[size_t(2 * (r.Width() + 4) + 2)] & 0xFFFFFF);
    EXPECT_EQ(FScreen.ScreenPixel(r.Left + 2, r.Top), before[size_t(2 * (r.Width() + 4) + 4)]);
    EXPECT_EQ(FScreen.ScreenPixel(r.Left + 6, r.Top + 5), before[size_t(7 * (r.Width() + 4) + 8)]);
    EXPECT_NE(grab(), before);
    DrawInsertionMark(control, true, false);
    EXPECT_EQ(grab(), before);
}

TEST_F(CustomizingDragTest, CustomizingIsNotEnteredWhileACustomizingFormExists) {
    ShowBar(2);
    bool exists = true;
    TxbCustomizingFormSeam seam;
    seam.CustomizingFormExists = [&exists] { return exists; };
    SetCustomizingFormSeam(seam);
    Manager->SetCustomizing(true);
    EXPECT_FALSE(Manager->GetCustomizing());
    exists = false;
    Manager->SetCustomizing(true);
    EXPECT_TRUE(Manager->GetCustomizing());
    // Leaving is never refused.
    exists = true;
    Manager->SetCustomizing(false);
    EXPECT_FALSE(Manager->GetCustomizing());
}

} // namespace
