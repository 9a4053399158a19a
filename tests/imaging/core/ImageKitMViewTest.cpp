// The multi-image view on the headless screen: layouts, selection by mouse and keys, deleting, the wheel,
// playing on the manual clock, the pixels PaintTo draws, the multi-image I/O component's records, degenerate
// settings, the cache file under repeated layouts, storing and loading images, the transition settings in a
// layout, and a transition between two entries' pictures on the view.
#include "imaging/core/ImageKitMView.h"

#include "imaging/core/IKVirtualDibList.h"
#include "imaging/io/IOComponent.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/FormText.h"
#include "platform/vcl/GraphicsObjects.h"
#include "platform/vcl/Streams.h"
#include "platform/win/user/Keys.h"
#include "tests/imaging/core/IKMViewFixture.h"

#include <cstring>
#include <fstream>
#include <map>

using namespace imaging;
using win::MouseAction;

namespace {

using iktest::MViewPixel;
using iktest::MViewSolid;

class ImageKitMViewTest : public iktest::MViewFixture {};

TEST_F(ImageKitMViewTest, LayoutsForEachGridWidth) {
    AddImages(7);
    struct Case {
        int32_t gridWidth;
        int32_t col5, row5;
        int32_t virtualWidth, virtualHeight;
    };
    // Cells of 100 x 100 with 4-pixel gaps; the client is 250 wide, so -1 gives (250 - 4) div 104 = 2 columns.
    for (const Case& c : {Case{0, 5, 0, 7 * 104 + 4, 108}, Case{-1, 1, 2, 2 * 104 + 4, 4 * 104 + 4},
                          Case{3, 2, 1, 3 * 104 + 4, 3 * 104 + 4}}) {
        View->SetGridWidth(c.gridWidth);
        EXPECT_EQ(View->ImageCol(5), c.col5) << c.gridWidth;
        EXPECT_EQ(View->ImageRow(5), c.row5) << c.gridWidth;
        EXPECT_EQ(View->ImageX(5), 4 + 104 * c.col5) << c.gridWidth;
        EXPECT_EQ(View->ImageY(5), 4 + 104 * c.row5) << c.gridWidth;
        EXPECT_EQ(View->GetVirtualWidth(), c.virtualWidth) << c.gridWidth;
        EXPECT_EQ(View->GetVirtualHeight(), c.virtualHeight) << c.gridWidth;
    }
    // The cell spans X .. X + 99 across and Y .. Y + 100 down; the gaps hold no entry.
    View->SetGridWidth(3);
    EXPECT_EQ(View->ImageAtPos(4, 4), 0);
    EXPECT_EQ(View->ImageAtPos(103, 50), 0);
    EXPECT_EQ(View->ImageAtPos(105, 50), -1);
    EXPECT_EQ(View->ImageAtPos(110, 108 + 99), 4);
    EXPECT_EQ(View->ImageAtPos(2, 2), -1);
    // Single mode: every entry at the origin.
    View->SetDisplayMode(mdSingle);
    EXPECT_EQ(View->ImageX(5), 0);
    EXPECT_EQ(View->ImageY(5), 0);
}

TEST_F(ImageKitMViewTest, ClicksAndShiftClicks) {
    AddImages(9);
    View->SetGridWidth(3);
    View->SetThumbWidth(60);
    View->SetThumbHeight(40);
    std::vector<int32_t> selects;
    View->OnImageSelect = [&](vcl::TObject*, int32_t idx) { selects.push_back(idx); };
    Click(CellMiddle(1).X, CellMiddle(1).Y);
    EXPECT_EQ(View->GetSelectedImage(), 1);
    EXPECT_EQ(selects, std::vector<int32_t>{1});
    EXPECT_NE(View->GetBitmap(), nullptr);
    // The gap between two cells: nothing changes.
    Click(View->ImageX(1) + 60 + 2, CellMiddle(1).Y);
    EXPECT_EQ(View->GetSelectedImage(), 1);
    EXPECT_EQ(selects.size(), 1u);

    View->SetEnableMultiSelect(true);
    Click(CellMiddle(1).X, CellMiddle(1).Y);
    // Shift + click on entry 7 with ikmoRegion: the block of rows 0..2 in column 1.
    View->SetMultiSelectionOptions({ikmoRegion});
    Key(win::VK_SHIFT, true);
    Click(CellMiddle(7).X, CellMiddle(7).Y);
    Key(win::VK_SHIFT, false);
    EXPECT_EQ(View->GetSelectedImage(), 7);
    EXPECT_EQ(MultiSelection(), (std::vector<int32_t>{1, 4, 7}));
    // Without it: the run of indexes between the two.
    View->SetMultiSelectionOptions({});
    Click(CellMiddle(1).X, CellMiddle(1).Y);
    EXPECT_EQ(MultiSelection(), std::vector<int32_t>{1});
    Key(win::VK_SHIFT, true);
    Click(CellMiddle(7).X, CellMiddle(7).Y);
    Key(win::VK_SHIFT, false);
    EXPECT_EQ(MultiSelection(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(ImageKitMViewTest, DraggingOverCellsSelectsTheRunFromThePressedEntry) {
    AddImages(9);
    View->SetGridWidth(3);
    View->SetThumbWidth(60);
    View->SetThumbHeight(40);
    View->SetEnableMultiSelect(true);
    struct Case {
        bool region;
        int32_t from;               // -1: the press lands in the gap above entry 0
        std::vector<int32_t> path;  // cells the pointer passes with the button held, in order
        std::vector<int32_t> selection;
        int32_t selected;
    };
    for (const Case& c : {Case{false, 1, {2, 5}, {1, 2, 3, 4, 5}, 5}, Case{false, 4, {5, 3}, {3, 4}, 3},
                          Case{false, 7, {5, 2}, {2, 3, 4, 5, 6, 7}, 2}, Case{true, 1, {2, 5}, {1, 2, 4, 5}, 5},
                          Case{true, 8, {4}, {4, 5, 7, 8}, 4}, Case{false, -1, {2}, {0, 1, 2}, 2}}) {
        View->SetMultiSelectionOptions(c.region ? TIKMultiSelectionOptions{ikmoRegion} : TIKMultiSelectionOptions{});
        View->Deselect();
        std::vector<int32_t> selects;
        View->OnImageSelect = [&](vcl::TObject*, int32_t idx) { selects.push_back(idx); };
        const win::TPoint down = c.from >= 0 ? CellMiddle(c.from) : win::TPoint{CellMiddle(0).X, 1};
        Mouse(MouseAction::LeftDown, down.X, down.Y);
        win::TPoint at = down;
        for (int32_t cell : c.path) {
            // Through the gap before the cell: a pointer over no entry changes nothing.
            at = CellMiddle(cell);
            Mouse(MouseAction::Move, at.X, View->ImageY(cell) - View->GetViewY() - 2);
            Mouse(MouseAction::Move, at.X, at.Y);
        }
        Mouse(MouseAction::LeftUp, at.X, at.Y);
        EXPECT_EQ(MultiSelection(), c.selection) << c.region << " from " << c.from;
        EXPECT_EQ(View->GetSelectedImage(), c.selected) << c.region << " from " << c.from;
        // Each cell reached is announced; the release after a drag selects nothing more.
        ASSERT_FALSE(selects.empty());
        EXPECT_EQ(selects.back(), c.selected);
        View->OnImageSelect = nullptr;
    }
    // A press and release on one cell is a click, not a drag: that entry alone.
    View->SetMultiSelectionOptions({});
    Click(CellMiddle(6).X, CellMiddle(6).Y);
    EXPECT_EQ(MultiSelection(), std::vector<int32_t>{6});
}

// The view's mouse and key steps called as the window's messages call them.
class TMViewSteps : public TImageKitMView {
public:
    using TImageKitMView::KeyDown;
    using TImageKitMView::MouseDown;
    using TImageKitMView::MouseMove;
    using TImageKitMView::MouseUp;
    using TImageKitMView::TImageKitMView;
};

TEST_F(ImageKitMViewTest, AnImageSelectHandlerMayFreeTheView) {
    // Each road to OnImageSelect: a click, a drag over the cells, an arrow key and the setter. The handler
    // frees the view; what the view does after the call must not touch it (the sanitizer build reports any
    // read of the freed view).
    enum Road { ClickRoad, DragRoad, KeyRoad, SetterRoad };
    for (Road road : {ClickRoad, DragRoad, KeyRoad, SetterRoad}) {
        auto* view = new TMViewSteps(Form);
        View = view;
        view->SetParent(Form);
        view->SetBorderStyle(vcl::bsNone);
        view->SetScrollBars(vcl::ssNone);
        view->SetBounds(0, 0, 250, 200);
        AddImages(6);
        view->SetGridWidth(3);
        view->SetThumbWidth(60);
        view->SetThumbHeight(40);
        view->SetEnableMultiSelect(road == DragRoad);
        view->SetMouseInteract({mmiSelect, mmiScroll});
        view->SetSelectedImage(0);
        const win::TPoint first = CellMiddle(0), second = CellMiddle(1);
        int32_t selected = -1;
        // The handler is the view's own: it touches nothing of its closure after freeing the view.
        view->OnImageSelect = [&](vcl::TObject* sender, int32_t idx) {
            selected = idx;
            View = nullptr;
            sender->Free();
        };
        switch (road) {
        case ClickRoad:
            view->MouseDown(vcl::mbLeft, {}, second.X, second.Y);
            view->MouseUp(vcl::mbLeft, {}, second.X, second.Y);
            break;
        case DragRoad:
            view->MouseDown(vcl::mbLeft, {vcl::ssLeft}, first.X, first.Y);
            view->MouseMove({vcl::ssLeft}, second.X, second.Y);
            break;
        case KeyRoad: {
            uint16_t key = win::VK_RIGHT;
            view->KeyDown(key, {});
            break;
        }
        case SetterRoad:
            view->SetSelectedImage(1);
            break;
        }
        EXPECT_EQ(View, nullptr) << road;
        EXPECT_EQ(selected, 1) << road;
        Pump();
    }
}

TEST_F(ImageKitMViewTest, DeletingKeepsTheSelectedImage) {
    AddImages(4);
    View->SetSelectedImage(3);
    EXPECT_TRUE(View->DeleteImage(3));
    EXPECT_EQ(View->GetSelectedImage(), 2);
    // Entry 2's own pixels are lent (colour 0x20).
    ASSERT_NE(View->GetBitmap(), nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(View->GetBitmap()->ScanLine(0))[2], 0x20);
    EXPECT_TRUE(View->DeleteImage(0));
    EXPECT_EQ(View->GetSelectedImage(), 1);
    EXPECT_EQ(static_cast<uint8_t*>(View->GetBitmap()->ScanLine(0))[2], 0x20);
    EXPECT_FALSE(View->DeleteImage(5));
    EXPECT_EQ(View->TakeLastChange(), TIKMultiViewLink::lcDelete);
    EXPECT_EQ(View->GetLastChangeIndex(), 0);
    EXPECT_EQ(View->TakeLastChange(), TIKMultiViewLink::lcNone);
}

TEST_F(ImageKitMViewTest, TheMultiImageComponentsRecordsFollowTheList) {
    AddImages(3);
    TImageKitMIO* mio = View->GetMIO();
    ASSERT_EQ(mio->ParamsCount(), 3);
    mio->ParamsOfImage(2)->FileName = "two";
    View->InsertImage(0);
    EXPECT_EQ(mio->ParamsCount(), 4);
    EXPECT_EQ(mio->ParamsOfImage(3)->FileName, "two");
    View->DeleteImage(1);
    View->DeleteImage(0);
    EXPECT_EQ(mio->ParamsCount(), 2);
    EXPECT_EQ(mio->ParamsOfImage(1)->FileName, "two");
}

TEST_F(ImageKitMViewTest, KeysMoveTheSelectionAndScroll) {
    AddImages(12);
    View->SetGridWidth(2);
    std::vector<int32_t> selects;
    View->OnImageSelect = [&](vcl::TObject*, int32_t idx) { selects.push_back(idx); };
    View->SetFocus();
    View->SetSelectedImage(0);
    Press(win::VK_RIGHT);
    EXPECT_EQ(View->GetSelectedImage(), 1);
    Press(win::VK_DOWN);
    EXPECT_EQ(View->GetSelectedImage(), 3);
    // Entry 5 lies below the client area (rows of 104 in 200 pixels): Down scrolls it fully into view.
    Press(win::VK_DOWN);
    EXPECT_EQ(View->GetSelectedImage(), 5);
    EXPECT_EQ(View->GetViewY(), View->ImageY(5) + 100 + 4 - 200);
    Press(win::VK_END);
    EXPECT_EQ(View->GetSelectedImage(), 11);
    // Page Down at the end: the selection stays, OnImageSelect still fires.
    selects.clear();
    Press(win::VK_NEXT);
    EXPECT_EQ(View->GetSelectedImage(), 11);
    EXPECT_EQ(selects, std::vector<int32_t>{11});
    Press(win::VK_HOME);
    EXPECT_EQ(View->GetSelectedImage(), 0);
    EXPECT_EQ(View->GetViewY(), 0);
}

TEST_F(ImageKitMViewTest, OneWheelMessageScrollsOneCell) {
    AddImages(12);
    View->SetGridWidth(2);
    View->SetFocus();
    for (int delta : {-1, -3}) {
        const int32_t before = View->GetViewY();
        Mouse(MouseAction::Wheel, 20, 20, delta);
        EXPECT_EQ(View->GetViewY(), before + 104) << delta;
    }
    Mouse(MouseAction::Wheel, 20, 20, 2);
    EXPECT_EQ(View->GetViewY(), 104);
}

TEST_F(ImageKitMViewTest, PlayingShowsEachEntryForItsDelay) {
    AddImages(3);
    View->SetImageDelay(0, 0);
    View->SetImageDelay(1, 30);
    View->SetImageDelay(2, 5);
    View->SetSelectedImage(1);
    FClock.SetAutoAdvance(false);
    // When each entry came on screen, as the paints show it.
    std::vector<std::pair<int32_t, uint64_t>> shown;
    View->OnBeforeImageDraw = [&](vcl::TObject*, int32_t idx, int32_t, int32_t, vcl::TCanvas*) {
        if (View->GetPlaying() && (shown.empty() || shown.back().first != idx))
            shown.emplace_back(idx, FClock.Now());
    };
    View->SetPlaying(true);
    EXPECT_EQ(View->GetDisplayMode(), mdSingle);
    EXPECT_EQ(View->GetSelectedImage(), -1);
    for (int ms = 0; ms < 120; ++ms) {
        FClock.Advance(1);
        Pump();
    }
    ASSERT_GE(shown.size(), 5u);
    const int32_t minimum[3] = {10, 30, 10};
    for (size_t i = 0; i + 1 < shown.size(); ++i) {
        EXPECT_EQ(shown[i + 1].first, (shown[i].first + 1) % 3);
        EXPECT_GE(shown[i + 1].second - shown[i].second, uint64_t(minimum[shown[i].first])) << i;
    }
    View->SetPlaying(false);
    EXPECT_EQ(View->GetDisplayMode(), mdGrid);
    EXPECT_EQ(View->GetSelectedImage(), 1);

    // Without PlayLoop, playing stops on the last entry and the mode and selection come back.
    View->SetPlayLoop(false);
    View->SetPlayFrame(0);
    shown.clear();
    View->SetPlaying(true);
    for (int ms = 0; ms < 120 && View->GetPlaying(); ++ms) {
        FClock.Advance(1);
        Pump();
    }
    EXPECT_FALSE(View->GetPlaying());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().first, 2);
    EXPECT_EQ(View->GetDisplayMode(), mdGrid);
    EXPECT_EQ(View->GetSelectedImage(), 1);
}

TEST_F(ImageKitMViewTest, PaintToDrawsCellsFramesBevelsAndCaptions) {
    const int32_t background = 0x404040, cellBackground = 0x804020, image = 0x0A0AC8, info = 0x00C000;
    View->SetBackground(background);
    View->SetThumbnailsBackground(cellBackground);
    View->SetThumbWidth(40);
    View->SetThumbHeight(30);
    View->InsertImage(0);
    View->SetImageBitmap(0, MViewSolid(20, 10, image).get());
    View->InsertImage(1);
    View->GetImageInfoText(1)->Caption = "Ab";
    View->GetImageInfoText(1)->Background = info;
    View->SetSelectedImage(0);
    Form->SetFocus(); // the view has no focus: the frame is one pixel wide
    Pump();

    vcl::TBitmap out;
    out.SetPixelFormat(vcl::pf24bit);
    out.SetSize(250, 200);
    View->PaintTo(out.GetCanvas());
    // Entry 0: cell (4..43, 4..33); the 20 x 10 image enlarged to 40 x 20 at (4, 9).
    EXPECT_EQ(MViewPixel(out, 20, 15), image);
    EXPECT_EQ(MViewPixel(out, 20, 5), cellBackground);
    EXPECT_EQ(MViewPixel(out, 20, 32), cellBackground);
    // The raised bevel around the image: white above, gray below.
    EXPECT_EQ(MViewPixel(out, 20, 8), 0xFFFFFF);
    EXPECT_EQ(MViewPixel(out, 20, 29), 8421504);
    // The red selection frame one pixel outside the cell, the background beyond it.
    for (auto [x, y] : {std::pair{3, 20}, {44, 20}, {20, 3}, {20, 34}})
        EXPECT_EQ(MViewPixel(out, x, y), 255) << x << "," << y;
    EXPECT_EQ(MViewPixel(out, 2, 20), background);
    EXPECT_EQ(MViewPixel(out, 45, 20), background);

    // Entry 1: no image, the cell background; the info strip at its bottom in the caption's background with
    // its raised bevel, and text in it.
    vcl::TBitmap probe;
    probe.GetCanvas()->GetFont()->Assign(View->GetFont());
    const int32_t ih = probe.GetCanvas()->TextHeight("Ab");
    const int32_t cx = 48, cy = 4, stripTop = cy + 30 - ih - 1;
    EXPECT_EQ(MViewPixel(out, cx + 20, cy + 2), cellBackground);
    EXPECT_EQ(MViewPixel(out, cx + 1, stripTop + 1), info);
    EXPECT_EQ(MViewPixel(out, cx, stripTop + 2), 0xFFFFFF);
    EXPECT_EQ(MViewPixel(out, cx + 2, cy + 29), 8421504);
    int32_t ink = 0;
    for (int32_t y = stripTop + 1; y < cy + 29; ++y)
        for (int32_t x = cx + 1; x < cx + 39; ++x)
            ink += MViewPixel(out, x, y) != info;
    EXPECT_GT(ink, 5);
    // Without focus... and with it: the frame is SelectionWidth (3) pixels wide.
    View->SetFocus();
    Pump();
    EXPECT_TRUE(View->Focused());
    View->PaintTo(out.GetCanvas());
    EXPECT_EQ(MViewPixel(out, 1, 20), 255);
    EXPECT_EQ(MViewPixel(out, 2, 20), 255);
    EXPECT_EQ(MViewPixel(out, 0, 20), background);
}

TEST_F(ImageKitMViewTest, DegenerateSettingsNeitherHangNorCrash) {
    AddImages(5);
    View->SetImageCacheSize(0);
    EXPECT_EQ(View->GetImageCache()->GetMaxMapped(), 1);
    View->SetThumbWidth(-4); // with the 4-pixel gap: a pitch of 0
    View->SetThumbHeight(-4);
    for (int32_t gridWidth : {-1, 0, 3}) {
        View->SetGridWidth(gridWidth);
        EXPECT_GE(View->ImageAtPos(10, 10), -1);
        View->SetSelectedImage(0);
        for (int vk : {win::VK_DOWN, win::VK_NEXT, win::VK_UP, win::VK_PRIOR, win::VK_END})
            Press(vk);
        Mouse(MouseAction::Wheel, 5, 5, -1);
        vcl::TBitmap out;
        out.SetPixelFormat(vcl::pf24bit);
        out.SetSize(250, 200);
        View->PaintTo(out.GetCanvas());
    }
}

TEST_F(ImageKitMViewTest, RepeatedLayoutsKeepTheCacheFileSmall) {
    for (int32_t i = 0; i < 50; ++i) {
        View->InsertImage(i);
        View->SetImageBitmap(i, MViewSolid(20, 20, i).get());
    }
    // One cell shows at a time.
    View->SetBounds(0, 0, 60, 60);
    View->SetThumbWidth(50);
    View->SetThumbHeight(50);
    View->SetGridWidth(-1);
    vcl::TBitmap out;
    out.SetPixelFormat(vcl::pf24bit);
    out.SetSize(60, 60);
    uint64_t largest = 0;
    for (int i = 0; i < 1000; ++i) {
        View->Update();
        View->PaintTo(out.GetCanvas());
        largest = std::max(largest, View->GetDisplayCache()->GetFileSize());
    }
    // The copy of the one cell shown takes one block.
    EXPECT_LE(largest, 2u * 65536);
}

TEST_F(ImageKitMViewTest, ThumbnailsFitTheCell) {
    View->SetStoreType(iktThumb);
    View->InsertImage(0);
    View->InsertImage(1);
    View->SetImageBitmap(0, MViewSolid(1000, 500, 0x123456).get());
    View->SetImageBitmap(1, MViewSolid(40, 20, 0x123456).get());
    EXPECT_EQ(View->GetStoredWidth(0), 100);
    EXPECT_EQ(View->GetStoredHeight(0), 50);
    EXPECT_EQ(View->GetImageOriginalWidth(0), 1000);
    EXPECT_EQ(View->GetStoredWidth(1), 100);
    EXPECT_EQ(View->GetStoredHeight(1), 50);
    View->SetEnlargeThumbnails(false);
    View->SetImageBitmap(1, MViewSolid(40, 20, 0x123456).get());
    EXPECT_EQ(View->GetStoredWidth(1), 40);
}

// A one-bit image of w x h whose columns alternate white and black (pixel 0 white), or whose top half is
// white when striped is false.
std::unique_ptr<TIKBitmap> OneBit(int32_t w, int32_t h, bool striped) {
    auto b = std::make_unique<TIKBitmap>();
    b->Allocate(w, h, ikbf1Bit);
    for (int32_t y = 0; y < h; ++y)
        std::memset(b->ScanLine(y), striped ? 0xAA : y < h / 2 ? 0xFF : 0x00, size_t(b->RowLength()));
    return b;
}

TEST_F(ImageKitMViewTest, OneBitImagesAreReducedToGray) {
    // Stored as thumbnails: a 200 x 100 one-bit picture becomes a 100 x 50 24-bit one by box averaging:
    // column j reads source columns 2j - 1 .. 2j + 1 (from 0 for j = 0), so the first averages white and
    // black (255 / 2 = 127) and every other black, white, black (255 / 3 = 85). One of the cell's own size
    // stays one-bit.
    View->SetStoreType(iktThumb);
    View->InsertImage(0);
    View->InsertImage(1);
    View->SetImageBitmap(0, OneBit(200, 100, true).get());
    View->SetImageBitmap(1, OneBit(100, 50, false).get());
    EXPECT_EQ(View->GetStoredWidth(0), 100);
    EXPECT_EQ(View->GetStoredHeight(0), 50);
    vcl::TBitmap* thumb = View->GetImageBitmap(0);
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->GetPixelFormat(), vcl::pf24bit);
    for (int32_t y : {0, 25, 49})
        for (int32_t x : {0, 1, 50, 99}) {
            EXPECT_EQ(MViewPixel(*thumb, x, y), x == 0 ? 0x7F7F7F : 0x555555) << x << "," << y;
        }
    vcl::TBitmap* same = View->GetImageBitmap(1);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->GetPixelFormat(), vcl::pf1bit);

    // Stored at their size and drawn: the striped picture reduced into its 100-pixel cell shows the same gray
    // away from its first column, with or without display copies; the small one at its size white over black.
    View->SetStoreType(iktNormal);
    View->SetGridWidth(2);
    View->SetBackground(0x0000FF);
    View->SetImageBitmap(0, OneBit(200, 100, true).get());
    View->SetImageBitmap(1, OneBit(40, 20, false).get());
    for (bool copies : {true, false}) {
        View->SetStoreDisplayCopies(copies);
        View->Update();
        vcl::TBitmap out;
        out.SetPixelFormat(vcl::pf24bit);
        out.SetSize(250, 200);
        View->PaintTo(out.GetCanvas());
        const win::TPoint gray = CellMiddle(0), small = CellMiddle(1);
        for (int32_t d : {-20, 0, 20})
            EXPECT_EQ(MViewPixel(out, gray.X + d, gray.Y + d / 4), 0x555555) << d << " copies " << copies;
        EXPECT_EQ(MViewPixel(out, small.X - 15, small.Y - 3), 0xFFFFFF) << copies;
        EXPECT_EQ(MViewPixel(out, small.X + 15, small.Y + 3), 0x000000) << copies;
    }
}

TEST_F(ImageKitMViewTest, EntriesLoadFromTheirFilesWhenDrawn) {
    const auto dir = Scratch();
    TImageKitIO writer;
    writer.GetIKBitmap()->Allocate(30, 20, ikbf24Bit);
    writer.GetIKBitmap()->Fill(0x3080C0);
    writer.SaveToBmpFile((dir / "a.bmp").string());
    std::filesystem::path bad = dir / "bad.bmp";
    { std::ofstream(bad) << "not an image"; }

    View->SetThreadPoolSize(0);
    View->SetGridWidth(2);
    for (int32_t i = 0; i < 8; ++i) {
        View->InsertImage(i);
        View->SetImageFileName(i, (dir / (i == 1 ? "bad.bmp" : "a.bmp")).string());
    }
    vcl::TBitmap out;
    out.SetPixelFormat(vcl::pf24bit);
    out.SetSize(250, 200);
    View->PaintTo(out.GetCanvas());
    // Rows 0 and 1 show (two columns of 104 in 200 pixels), rows 2 and 3 do not.
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(View->HasImage(i), i < 4) << i;
    EXPECT_EQ(View->GetStoredWidth(0), 30);
    // The failing file got the placeholder: white with a blue question mark.
    ASSERT_EQ(View->GetStoredWidth(1), 100);
    std::map<int32_t, int> colours;
    vcl::TBitmap* placeholder = View->GetImageBitmap(1);
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 100; ++x)
            ++colours[MViewPixel(*placeholder, x, y)];
    EXPECT_GT(colours[0xFFFFFF], 5000);
    EXPECT_GT(colours[0xFF0000], 100);
    EXPECT_GT(colours[8421504], 10);
    // The selected entry loads at once.
    View->SetSelectedImage(7);
    EXPECT_TRUE(View->HasImage(7));

    // A handler of OnWrongImage draws the placeholder instead.
    View->OnWrongImage = [](vcl::TObject*, TIKBitmap* outBitmap, int32_t, bool& handled) {
        outBitmap->Fill(0x00FF00);
        handled = true;
    };
    View->SetRemoveCorrupted(false);
    EXPECT_FALSE(View->LoadImageNow(1));
    EXPECT_EQ(MViewPixel(*View->GetImageBitmap(1), 50, 50), 0x00FF00);
    // With RemoveCorrupted the painting deletes an entry that cannot be read.
    View->SetRemoveCorrupted(true);
    View->InsertImage(0);
    View->SetImageFileName(0, bad.string());
    View->PaintTo(out.GetCanvas());
    EXPECT_EQ(View->ImageCount(), 8);
    EXPECT_EQ(View->GetImageFileName(1), bad.string());
}

TEST_F(ImageKitMViewTest, LayoutsCarryTheTransitionSettings) {
    RegisterImagingClasses();
    const std::string text = R"(object MViewForm: TForm
  Left = 0
  Top = 0
  Width = 300
  Height = 200
  object MView1: TImageKitMView
    Left = 0
    Top = 0
    Width = 180
    Height = 90
    TransitionEffect = ikttMoveDownUp2
    TransitionDuration = 250
  end
end
)";
    const std::string binary = vcl::ObjectTextToBinary(text);
    vcl::TReadOnlyMemoryStream stream(binary.data(), static_cast<int64_t>(binary.size()));
    auto form = std::make_unique<vcl::TForm>(nullptr);
    vcl::TReader reader(&stream);
    reader.ReadRootComponent(form.get());
    auto* view = dynamic_cast<TImageKitMView*>(form->FindComponent("MView1"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetTransitionEffect(), ikttMoveDownUp2);
    EXPECT_EQ(view->GetTransitionDuration(), 250);

    // Written back under the same names; a new view's values are left out.
    const auto written = [&form] {
        vcl::TMemoryStream binary;
        vcl::TWriter writer(&binary);
        writer.WriteRootComponent(form.get());
        return vcl::ObjectBinaryToText(
            std::string(static_cast<const char*>(binary.Memory()), size_t(binary.GetSize())));
    };
    view->SetTransitionEffect(ikttCenterZoom2);
    const std::string changed = written();
    EXPECT_NE(changed.find("TransitionEffect = ikttCenterZoom2"), std::string::npos) << changed;
    view->SetTransitionEffect(ikttNone);
    view->SetTransitionDuration(1000);
    const std::string fresh = written();
    EXPECT_EQ(fresh.find("Transition"), std::string::npos) << fresh;
}

TEST_F(ImageKitMViewTest, ACrossFadeBetweenTwoEntriesRunsOnTheView) {
    FClock.SetAutoAdvance(false);
    const int32_t from = 0x103070, to = 0xF0A020; // red in the low byte
    for (int32_t color : {from, to}) {
        View->InsertImage(View->ImageCount());
        View->SetImageBitmap(View->ImageCount() - 1, MViewSolid(8, 8, color).get());
    }
    View->SetTransitionEffect(ikttCrossDissolve);
    View->SetTransitionDuration(1024);
    TIKTransitionEffects* engine = View->GetTransitionEffects();
    engine->Start(View->GetTransitionEffect(), View->GetTransitionDuration(), View->GetImageBitmap(0),
                  View->GetImageBitmap(1));
    ASSERT_TRUE(engine->GetRunning());
    EXPECT_EQ(View->PaintLockCount(), 1);
    EXPECT_EQ(engine->GetWidth(), 250);
    EXPECT_EQ(engine->GetHeight(), 200);

    // Half way every channel is (from x 512 + to x 512) shr 10, over the whole client area.
    FClock.Advance(512);
    engine->Step();
    engine->Step();
    int32_t half = 0;
    for (int shift : {0, 8, 16})
        half |= ((((from >> shift) & 0xFF) * 512 + ((to >> shift) & 0xFF) * 512) >> 10) << shift;
    for (const win::TPoint p : {win::TPoint{0, 0}, win::TPoint{125, 100}, win::TPoint{249, 199}}) {
        const win::TPoint s = View->ClientToScreen(p);
        EXPECT_EQ(FScreen.ScreenPixel(s.X, s.Y), half) << p.X << "," << p.Y;
    }

    // The tick past the duration ends the transition and releases the view's painting lock.
    FClock.Advance(600);
    engine->Step();
    EXPECT_FALSE(engine->GetRunning());
    EXPECT_EQ(View->PaintLockCount(), 0);
}

} // namespace
