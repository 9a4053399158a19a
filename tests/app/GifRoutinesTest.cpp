// The document routines: loop counts and their single block on frame 0, graphic control extensions,
// adding pictures as frames under the palette settings, frame moves and removals, size fitting, loading
// and saving with the user's messages, and reading image files into bitmaps.
#include "AppTestUtil.h"

#include "app/GifRoutines.h"
#include "imaging/core/ImageKit.h"
#include "platform/vcl/Bitmap.h"
#include "imaging/io/JpegFilter.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Streams.h"
#include "tests/platform/win/gdi/MetafileWriter.h"

#include <cmath>
#include <filesystem>
#include <random>
#include <tuple>

#include <unistd.h>

using namespace app;
using apptest::AppTest;
using apptest::MakeBitmap;
using gif::TGifDocument;
using gif::TGifFrame;

namespace {

// Colours of a picture with a few distinct colours per frame.
int32_t Stripes(int x, int y, int seed) {
    static const int32_t colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFFFFFF, 0x000000};
    return colours[(x / 4 + y / 4 + seed) % 6];
}

// A frame made from a 24-bit picture through the document's reduction, appended.
TGifFrame* AppendPicture(TGifDocument& document, int w, int h, int seed = 0) {
    auto bitmap = MakeBitmap(w, h, [seed](int x, int y) { return Stripes(x, y, seed); });
    auto frame = std::make_unique<TGifFrame>(&document);
    frame->Assign(bitmap.get());
    TGifFrame* raw = frame.get();
    document.AppendFrame(frame.release());
    return raw;
}

std::vector<uint8_t> Encoded(TGifDocument& document) {
    vcl::TMemoryStream stream;
    document.SaveToStream(&stream);
    auto* p = static_cast<const uint8_t*>(stream.Memory());
    return {p, p + stream.GetSize()};
}

int CountLoops(TGifFrame* frame) {
    int n = 0;
    for (int i = 0; i < frame->GetExtensionList()->ItemCount(); ++i)
        n += dynamic_cast<gif::TGifLoopExtension*>(frame->GetExtensionList()->ExtensionAt(i)) != nullptr;
    return n;
}

int CountControls(TGifFrame* frame) {
    int n = 0;
    for (int i = 0; i < frame->GetExtensionList()->ItemCount(); ++i)
        n += dynamic_cast<gif::TGifGraphicControlExtension*>(frame->GetExtensionList()->ExtensionAt(i)) != nullptr;
    return n;
}

bool LoopFirst(TGifFrame* frame) {
    return frame->GetExtensionList()->ItemCount() > 0 &&
           dynamic_cast<gif::TGifLoopExtension*>(frame->GetExtensionList()->ExtensionAt(0)) != nullptr;
}

void StorePalette(int type, int colors, int dither, bool defaults) {
    vcl::TRegistry registry;
    ASSERT_TRUE(OpenSettingsKey(registry));
    WriteSettingInt(registry, SettingPaletteType, type);
    WriteSettingInt(registry, SettingMaxColorCount, colors);
    WriteSettingInt(registry, SettingDitherMethod, dither);
    WriteSettingFlag(registry, SettingPaletteDefaults, defaults);
}

TEST(GifRoutines, TheExtensionTable) {
    const std::pair<const char*, int32_t> cases[] = {
        {"a.gif", 0},  {"b.JPG", 1},    {"c.jpeg", 1},  {"d.bmp", 2},    {"e.jif", 3},    {"f.dcx", 4},
        {"g.ico", 5},  {"h.pbm", 6},    {"i.pcx", 7},   {"j.ljp", 8},    {"k.pgm", 9},    {"l.pic", 10},
        {"m.png", 11}, {"n.ppm", 12},   {"o.rle", 13},  {"p.tga", 14},   {"q.tif", 15},   {"r.TIFF", 15},
        {"s.wmf", 16}, {"t.emf", 16},   {"u.wpg", 17},  {"v.avi", 18},   {"w", 20},       {"x.txt", 20},
        {"y.*", 20},   {"/d.gif/z", 20}, {"a.tar.GIF", 0}, {".png", 11},
    };
    for (const auto& [name, index] : cases)
        EXPECT_EQ(ImageFileTypeIndex(name), index) << name;
}

TEST(GifRoutines, SecondsAndPlayCountsAreRoundedAndClamped) {
    const std::pair<double, uint16_t> delays[] = {{0.29, 29}, {0.1, 10}, {1.0, 100}, {0.005, 1}, {0.004, 0},
                                                  {-1.0, 0},  {655.35, 65535}, {1e9, 65535}, {2.5, 250}};
    for (const auto& [seconds, hundredths] : delays)
        EXPECT_EQ(SecondsToDelay(seconds), hundredths) << seconds;
    EXPECT_EQ(SecondsToDelay(std::nan("")), 0);
    const std::pair<int64_t, uint16_t> counts[] = {{-5, 0}, {0, 0}, {3, 3}, {65535, 65535}, {70000, 65535}};
    for (const auto& [count, expected] : counts)
        EXPECT_EQ(ClampPlayCount(count), expected) << count;
}

TEST(GifRoutines, TheCommandColorMapIgnoresItsHooks) {
    TCmdColorMap map;
    map.AppendColor(0x0000FF);
    map.AppendColor(0x00FF00);
    TCmdColorMap copy;
    copy.Assign(&map);
    EXPECT_EQ(copy.GetEntryCount(), 2);
    EXPECT_FALSE(copy.SortAndPrune());
    EXPECT_EQ(copy.EntryColor(0), 0x0000FF);
}

TEST_F(AppTest, LoopCountCases) {
    TGifDocument document;
    EXPECT_EQ(GetLoopCount(&document), 1); // no frames
    SetLoopCount(&document, 3);            // nothing without frames
    AppendPicture(document, 8, 8);
    AppendPicture(document, 8, 8, 1);
    EXPECT_EQ(GetLoopCount(&document), 1);
    EXPECT_FALSE(HasLoopExtension(&document));
    SetLoopCount(&document, 1); // without one: nothing
    EXPECT_FALSE(HasLoopExtension(&document));
    SetLoopCount(&document, 3); // creates
    EXPECT_EQ(GetLoopCount(&document), 3);
    EXPECT_TRUE(LoopFirst(document.Frame(0)));
    SetLoopCount(&document, 0); // changes
    EXPECT_EQ(GetLoopCount(&document), 0);
    EXPECT_EQ(CountLoops(document.Frame(0)), 1);
    SetLoopCount(&document, 70000); // clamped
    EXPECT_EQ(GetLoopCount(&document), 65535);
    SetLoopCount(&document, 1); // removes
    EXPECT_FALSE(HasLoopExtension(&document));
    EXPECT_EQ(GetLoopCount(&document), 1);
    AddLoopExtension(&document, 5, 2); // no such frame: nothing
    AddLoopExtension(&document, 0, 1); // count 1: nothing
    EXPECT_FALSE(HasLoopExtension(&document));
}

TEST_F(AppTest, MovingAndRemovingFrameZeroKeepsTheLoopCountOnFrameZero) {
    TGifDocument document;
    TGifFrame* a = AppendPicture(document, 8, 8, 0);
    TGifFrame* b = AppendPicture(document, 8, 8, 1);
    TGifFrame* c = AppendPicture(document, 8, 8, 2);
    SetFrameDelay(a, 7);
    SetLoopCount(&document, 4);
    MoveFrame(0, 1, &document);
    EXPECT_EQ(document.Frame(0), b);
    EXPECT_EQ(document.Frame(1), a);
    EXPECT_EQ(GetLoopCount(&document), 4);
    EXPECT_TRUE(LoopFirst(b));
    EXPECT_EQ(CountLoops(a), 0);
    EXPECT_EQ(a->GetControlExtension()->GetDelayTime(), 7); // the rest of the frame stays with it
    MoveFrame(1, 0, &document);
    EXPECT_EQ(document.Frame(0), a);
    EXPECT_EQ(GetLoopCount(&document), 4);
    EXPECT_EQ(CountLoops(b), 0);
    MoveFrame(2, 1, &document); // not frame 0: the loop stays
    EXPECT_EQ(document.Frame(1), c);
    EXPECT_EQ(CountLoops(a), 1);
    MoveFrame(-1, 0, &document);
    MoveFrame(0, 9, &document); // a bad index changes nothing
    EXPECT_EQ(document.Frame(0), a);
    EXPECT_EQ(GetLoopCount(&document), 4);

    FreeFrameAt(&document, 0);
    ASSERT_EQ(document.FrameCount(), 2);
    EXPECT_EQ(document.Frame(0), c);
    EXPECT_EQ(GetLoopCount(&document), 4);
    EXPECT_TRUE(LoopFirst(c));
    FreeFrameAt(&document, 1);
    EXPECT_EQ(document.FrameCount(), 1);
    EXPECT_EQ(GetLoopCount(&document), 4);
}

TEST_F(AppTest, DelaysDisposalsAndComments) {
    TGifDocument document;
    TGifFrame* a = AppendPicture(document, 8, 8);
    TGifFrame* b = AppendPicture(document, 8, 8, 1);
    ASSERT_EQ(a->GetControlExtension(), nullptr);
    SetFrameDelay(a, 25);
    ASSERT_NE(a->GetControlExtension(), nullptr);
    EXPECT_EQ(a->GetControlExtension()->GetDelayTime(), 25);
    EXPECT_EQ(a->GetControlExtension()->GetDisposalMethod(), gif::dpRestoreBackground);
    SetFrameDisposal(b, gif::dpRestorePrevious);
    EXPECT_EQ(b->GetControlExtension()->GetDisposalMethod(), gif::dpRestorePrevious);
    EXPECT_EQ(b->GetControlExtension()->GetDelayTime(), 0);
    SetFrameDisposal(b, 9); // not a disposal
    EXPECT_EQ(b->GetControlExtension()->GetDisposalMethod(), gif::dpRestorePrevious);
    SetFrameDelay(b, 70000);
    EXPECT_EQ(b->GetControlExtension()->GetDelayTime(), 65535);
    EXPECT_EQ(CountControls(b), 1);
    AddCommentExtension(a, "made by\nLoomwick");
    auto* comment = dynamic_cast<gif::TGifCommentExtension*>(
        a->GetExtensionList()->ExtensionAt(a->GetExtensionList()->ItemCount() - 1));
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->Lines().GetCount(), 2);
    EXPECT_EQ(comment->Lines().Get(1), "Loomwick");
}

// A control extension made for a frame read without one changes nothing of how it plays; a frame that has
// one keeps it.
TEST_F(AppTest, AControlExtensionMadeForAReadFrameKeepsHowItPlays) {
    TGifDocument document;
    TGifFrame* a = AppendPicture(document, 8, 8);
    TGifFrame* b = AppendPicture(document, 8, 8, 1);
    gif::TGifGraphicControlExtension* made = FrameControlExtension(a);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(a->GetControlExtension(), made);
    EXPECT_EQ(made->GetDisposalMethod(), gif::dpUnspecified);
    EXPECT_EQ(made->GetDelayTime(), 0);
    EXPECT_FALSE(made->GetTransparentFlag());
    EXPECT_EQ(FrameControlExtension(a), made);
    EXPECT_EQ(CountControls(a), 1);
    SetFrameDisposal(b, gif::dpRestorePrevious);
    EXPECT_EQ(FrameControlExtension(b), b->GetControlExtension());
    EXPECT_EQ(b->GetControlExtension()->GetDisposalMethod(), gif::dpRestorePrevious);
    EXPECT_EQ(FrameControlExtension(nullptr), nullptr);
}

// The still picture of a frame: its transparent colour's pixels show what lies under the picture, every
// other pixel its colour, also one of the same colour as the transparent entry (black here, at index 1,
// beside the transparent black at index 0). Without the transparency flag every pixel is opaque.
TEST_F(AppTest, TheStillFrameShowsTheTransparentColourSeeThrough) {
    TGifDocument document;
    for (int32_t c : {0x000000, 0x000000, 0x0000FF, 0x010000})
        document.GetHeader()->GetGlobalColorMap()->AppendColor(gif::TGifColor(c));
    document.SetWidth(4);
    document.SetHeight(2);
    auto* frame = new TGifFrame(&document);
    document.AppendFrame(frame);
    frame->ChangeGeometry(0, 0, 4, 2);
    const uint8_t indices[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    std::copy(indices, indices + 8, frame->GetPixels());
    auto* gce = new gif::TGifGraphicControlExtension(frame);
    frame->GetExtensionList()->AppendItem(gce);
    frame->SetControlExtension(gce);
    gce->SetTransparentIndex(0);
    // Drawn over white: the colour each pixel shows.
    const auto shown = [&] {
        std::unique_ptr<vcl::TBitmap> still = StillFrameBitmap(frame);
        auto canvas = MakeBitmap(4, 2, [](int, int) { return 0xFFFFFF; });
        canvas->GetCanvas()->Draw(0, 0, still.get());
        std::vector<int32_t> colours;
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 4; ++x)
                colours.push_back(canvas->GetCanvas()->GetPixel(x, y));
        return colours;
    };
    EXPECT_EQ(shown(), (std::vector<int32_t>{0, 0, 0x0000FF, 0x010000, 0x010000, 0x0000FF, 0, 0}));
    gce->SetTransparentFlag(true);
    frame->FreeFrameBitmap();
    EXPECT_EQ(shown(), (std::vector<int32_t>{0xFFFFFF, 0, 0x0000FF, 0x010000, 0x010000, 0x0000FF, 0, 0xFFFFFF}));
    EXPECT_EQ(StillFrameBitmap(nullptr), nullptr);
}

// The still picture of an undithered frame keeps the frame's 8 bits a pixel: only the transparent entry
// changes, to a colour no other entry of the 256 has (all of them black here), so a large frame costs no
// copy of three bytes a pixel and no look at every pixel's colour.
TEST_F(AppTest, TheStillFrameKeepsTheFramesDepth) {
    TGifDocument document;
    for (int32_t c : {0x000000, 0x0000FF})
        document.GetHeader()->GetGlobalColorMap()->AppendColor(gif::TGifColor(c));
    document.SetWidth(300);
    document.SetHeight(200);
    auto* frame = new TGifFrame(&document);
    document.AppendFrame(frame);
    frame->ChangeGeometry(0, 0, 300, 200);
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 300; ++x)
            frame->RowAddress(y)[x] = uint8_t(x < 150 ? 1 : 0);
    FrameControlExtension(frame)->SetTransparentIndex(0);
    FrameControlExtension(frame)->SetTransparentFlag(true);
    std::unique_ptr<vcl::TBitmap> still = StillFrameBitmap(frame);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->GetPixelFormat(), vcl::pf8bit);
    auto canvas = MakeBitmap(300, 200, [](int, int) { return 0x00FF00; });
    canvas->GetCanvas()->Draw(0, 0, still.get());
    for (const auto& [x, y, colour] : {std::tuple{0, 0, 0x0000FF}, {149, 199, 0x0000FF}, {150, 0, 0x00FF00},
                                       {299, 199, 0x00FF00}})
        EXPECT_EQ(canvas->GetCanvas()->GetPixel(x, y), colour) << x << "," << y;
}

// The still picture's fast path (an undithered frame's picture stays 8-bit, only its transparent entry taking
// a free colour) against the general road (a 24-bit copy keyed on a colour the table leaves free), and both
// against what the picture must show: each pixel its colour from the frame's table (black for a value beyond
// it; for a dithered frame the colour its bitmap was dithered to), the transparent index's pixels what lies
// under the picture, and the key no colour an opaque pixel shows. The cases: tables of 256 distinct colours
// (the transparent index first, inside and last; one with black, the darkest key, in its last entry),
// one where every darkest colour is taken, short tables (their free entries black) with values beyond them
// and with the darker colours taken, a transparent index beyond the table and one no pixel uses, dithered
// frames, and a frame without transparency.
TEST_F(AppTest, TheStillFrameKeyFastPathShowsWhatTheGeneralRoadShows) {
    std::vector<int32_t> distinct(256), darkest(256);
    for (uint32_t i = 0; i < 256; ++i) {
        distinct[i] = int32_t(i * 0x9E3779B1u & 0xFFFFFF); // odd factor: 256 distinct colours, black first
        darkest[i] = int32_t(i);                           // red 0 to 255: the darkest colours, in turn
    }
    // The same colours, black last: the table's last entry holds the colour a key would take first.
    std::vector<int32_t> blackLast(distinct.begin() + 1, distinct.end());
    blackLast.push_back(distinct[0]);
    std::vector<uint8_t> every(256);
    for (int i = 0; i < 256; ++i)
        every[size_t(i)] = uint8_t(i);
    const std::vector<uint8_t> ends = {0, 1, 128, 254, 255}; // each of them shown by some pixels
    struct Case {
        const char* Name;
        std::vector<int32_t> Colours; // the global table, as TColor (red in the low byte)
        int32_t Transparent;          // the transparent index; -1 for none
        std::vector<uint8_t> Values;  // the values the pixels take
        bool Dithered;
    } cases[] = {
        {"256 distinct, black see-through", distinct, 0, every, false},
        {"256 distinct, one inside see-through", distinct, 200, every, false},
        {"256 distinct, the last entry see-through", distinct, 255, ends, false},
        {"256 distinct, black in the last entry, the first see-through", blackLast, 0, ends, false},
        {"the 256 darkest colours", darkest, 9, every, false},
        {"short, black taken, values beyond",
         {0x0000FF, 0x00FF00, 0x000000, 0xFF0000},
         0,
         {0, 1, 2, 3, 4, 5},
         false},
        {"short, darker colours taken",
         {0x000000, 0x000001, 0x000002, 0x000004, 0xFFFFFF},
         4,
         {0, 1, 2, 3, 4},
         false},
        {"index beyond a short table", {0x00FFFF, 0x808080}, 7, {0, 1, 7, 9}, false},
        {"index no pixel uses", {0x00FFFF, 0x808080, 0x000000, 0x123456}, 3, {0, 1, 2}, false},
        {"no transparency", distinct, -1, every, false},
        {"dithered, short table", {0x0000FF, 0x00FF00, 0x000000, 0x3366CC}, 1, {0, 1, 2, 3, 5}, true},
        {"dithered, 256 distinct", distinct, 30, every, true},
    };
    constexpr int32_t W = 23, H = 9;
    std::mt19937 rng(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TGifDocument document;
        document.SetPaintOptions(c.Dithered ? gif::TGifPaintOptions{gif::gpoDither}
                                            : gif::TGifPaintOptions{});
        document.SetWidth(W);
        document.SetHeight(H);
        auto* frame = new TGifFrame(&document);
        document.AppendFrame(frame);
        frame->ChangeGeometry(0, 0, W, H);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                frame->RowAddress(y)[x] = c.Values[rng() % c.Values.size()];
        // The index is set before the table is filled, as a file may carry it: the setter refuses one beyond
        // the table.
        if (c.Transparent >= 0) {
            FrameControlExtension(frame)->SetTransparentIndex(c.Transparent);
            FrameControlExtension(frame)->SetTransparentFlag(true);
        }
        for (int32_t colour : c.Colours)
            document.GetHeader()->GetGlobalColorMap()->AppendColor(gif::TGifColor(colour));
        ASSERT_EQ(frame->TransparentIndex(), c.Transparent);
        std::vector<int32_t> under(size_t(W) * size_t(H));
        for (int32_t& colour : under)
            colour = int32_t(rng() & 0xFFFFFF);
        const auto background = [&](int x, int y) { return under[size_t(y) * size_t(W) + size_t(x)]; };
        // What each pixel must show.
        vcl::TBitmap* drawn = frame->FrameBitmap();
        ASSERT_NE(drawn, nullptr);
        std::vector<int32_t> expected(size_t(W) * size_t(H)), opaque;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const uint8_t value = frame->RowAddress(y)[x];
                int32_t colour = size_t(value) < c.Colours.size() ? c.Colours[value] : 0;
                if (c.Dithered)
                    colour = drawn->GetCanvas()->GetPixel(x, y);
                if (value == c.Transparent)
                    colour = background(x, y);
                else
                    opaque.push_back(colour);
                expected[size_t(y) * size_t(W) + size_t(x)] = colour;
            }
        const bool anyTransparent = opaque.size() < expected.size();
        std::vector<uint8_t> shown[2];
        for (bool on : {true, false}) {
            SCOPED_TRACE(on ? "fast path" : "general road");
            SetStillFrameKeyFastPath(on);
            std::unique_ptr<vcl::TBitmap> still = StillFrameBitmap(frame);
            SetStillFrameKeyFastPath(true);
            ASSERT_NE(still, nullptr);
            if (c.Transparent >= 0) {
                EXPECT_EQ(still->GetPixelFormat(), on && !c.Dithered ? vcl::pf8bit : vcl::pf24bit);
            }
            EXPECT_EQ(still->GetTransparent(), anyTransparent);
            for (int32_t colour : opaque)
                ASSERT_TRUE(!anyTransparent || colour != still->GetTransparentColor())
                    << "the key is the colour " << colour << " a pixel shows";
            auto canvas = MakeBitmap(W, H, background);
            canvas->GetCanvas()->Draw(0, 0, still.get());
            for (int32_t y = 0; y < H; ++y) {
                const auto* row = static_cast<const uint8_t*>(canvas->ScanLine(y));
                shown[on ? 1 : 0].insert(shown[on ? 1 : 0].end(), row, row + 3 * W);
                for (int32_t x = 0; x < W; ++x)
                    EXPECT_EQ(canvas->GetCanvas()->GetPixel(x, y),
                              expected[size_t(y) * size_t(W) + size_t(x)])
                        << x << "," << y << " value " << int(frame->RowAddress(y)[x]);
            }
        }
        EXPECT_EQ(shown[1], shown[0]);
    }
}

TEST_F(AppTest, NormalisingLeavesOneControlExtensionAndOneLoopBlockOnFrameZero) {
    TGifDocument document;
    TGifFrame* a = AppendPicture(document, 8, 8, 0);
    TGifFrame* b = AppendPicture(document, 8, 8, 1);
    TGifFrame* c = AppendPicture(document, 8, 8, 2);
    // Three control extensions on frame 1: the last one stays.
    for (int delay : {10, 20, 30}) {
        auto* gce = new gif::TGifGraphicControlExtension(b);
        gce->SetDelayTime(uint16_t(delay));
        b->GetExtensionList()->AppendItem(gce);
    }
    // A loop block on frame 2 only (5 repeats): it is the file's count, and it moves to frame 0 with it.
    auto* loop = new gif::TGifLoopExtension(c);
    loop->SetLoopCount(5);
    c->GetExtensionList()->AppendItem(loop);
    document.GlobalColorMap()->RemoveAll();
    EXPECT_EQ(GetLoopCount(&document), 6);

    NormalizeGifForSave(&document, false, 0);
    EXPECT_EQ(CountControls(b), 1);
    EXPECT_EQ(b->GetControlExtension()->GetDelayTime(), 30);
    EXPECT_EQ(CountLoops(c), 0);
    EXPECT_EQ(CountLoops(a), 1);
    EXPECT_TRUE(LoopFirst(a));
    EXPECT_EQ(GetLoopCount(&document), 6);
    EXPECT_EQ(document.GlobalColorMap()->GetEntryCount(), 216); // the web-safe cube

    // Frame 0 has a block of its own and a later frame another: frame 0's count stays, no second block.
    SetLoopCount(&document, 3);
    auto* later = new gif::TGifLoopExtension(b);
    later->SetLoopCount(9);
    b->GetExtensionList()->AppendItem(later);
    NormalizeGifForSave(&document, false, 0);
    EXPECT_EQ(CountLoops(a), 1);
    EXPECT_EQ(CountLoops(b), 0);
    EXPECT_EQ(GetLoopCount(&document), 3);

    // Two blocks on frame 0: the first (the one playback follows) stays.
    auto* second = new gif::TGifLoopExtension(a);
    second->SetLoopCount(8);
    a->GetExtensionList()->AppendItem(second);
    EXPECT_EQ(GetLoopCount(&document), 3);
    NormalizeGifForSave(&document, false, 0);
    EXPECT_EQ(CountLoops(a), 1);
    EXPECT_EQ(GetLoopCount(&document), 3);
}

// The extensions after a file's last image (here a loop block of 4 repeats and a comment) are read as a frame
// without a picture: it is not counted as a picture, its loop block is the file's count, frames are added
// before it, and a save keeps the comment after the last image and the count on frame 0.
TEST_F(AppTest, ExtensionsAfterTheLastImageKeepTheirCountAndPlace) {
    StorePalette(2, 256, 0, true);
    TGifDocument source;
    AppendPicture(source, 8, 8, 0);
    AppendPicture(source, 8, 8, 1);
    auto* trailing = new TGifFrame(&source);
    source.AppendFrame(trailing);
    auto* loop = new gif::TGifLoopExtension(trailing);
    loop->SetLoopCount(4);
    trailing->GetExtensionList()->AppendItem(loop);
    AddCommentExtension(trailing, "the end");
    const std::vector<uint8_t> bytes = Encoded(source);

    TGifDocument document;
    vcl::TReadOnlyMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    document.LoadFromStream(&stream);
    ASSERT_EQ(document.FrameCount(), 3);
    EXPECT_EQ(PictureFrameCount(&document), 2);
    EXPECT_EQ(GetLoopCount(&document), 5);
    EXPECT_TRUE(HasLoopExtension(&document));

    // Added pictures go before the trailing extensions, wherever they are asked for at the end.
    auto picture = MakeBitmap(8, 8, [](int x, int y) { return Stripes(x, y, 2); });
    EXPECT_EQ(AddBitmapFrame(&document, picture.get(), 1), 2);
    EXPECT_EQ(AddBitmapFrame(&document, picture.get(), 9), 3);
    TGifDocument other;
    AppendPicture(other, 8, 8, 3);
    AppendPicture(other, 8, 8, 4);
    EXPECT_EQ(AppendGifFrames(&document, &other), 4);
    ASSERT_EQ(document.FrameCount(), 7);
    EXPECT_EQ(PictureFrameCount(&document), 6);
    EXPECT_TRUE(document.Frame(6)->IsEmpty());
    EXPECT_EQ(GetLoopCount(&document), 5);

    NormalizeGifForSave(&document, false, 0);
    EXPECT_TRUE(LoopFirst(document.Frame(0)));
    EXPECT_EQ(CountLoops(document.Frame(6)), 0);
    TGifDocument saved;
    const std::vector<uint8_t> again = Encoded(document);
    vcl::TReadOnlyMemoryStream savedStream(again.data(), int64_t(again.size()));
    saved.LoadFromStream(&savedStream);
    ASSERT_EQ(saved.FrameCount(), 7);
    EXPECT_EQ(GetLoopCount(&saved), 5);
    ASSERT_EQ(saved.Frame(6)->GetExtensionList()->ItemCount(), 1);
    auto* comment =
        dynamic_cast<gif::TGifCommentExtension*>(saved.Frame(6)->GetExtensionList()->ExtensionAt(0));
    ASSERT_NE(comment, nullptr);
    ASSERT_EQ(comment->Lines().Count(), 1);
    EXPECT_EQ(comment->Lines().Get(0), "the end");

    // A count set in the editor replaces the file's, and a single play leaves no block anywhere.
    TGifDocument changed;
    vcl::TReadOnlyMemoryStream changedStream(bytes.data(), int64_t(bytes.size()));
    changed.LoadFromStream(&changedStream);
    SetLoopCount(&changed, 3);
    EXPECT_EQ(GetLoopCount(&changed), 3);
    SetLoopCount(&changed, 1);
    EXPECT_FALSE(HasLoopExtension(&changed));
    EXPECT_EQ(GetLoopCount(&changed), 1);
}

TEST_F(AppTest, NormalisingNeverChangesADisposal) {
    TGifDocument document;
    AppendPicture(document, 8, 8, 0);
    TGifFrame* b = AppendPicture(document, 8, 8, 1);
    // A full-size transparent frame that must show the frame under it.
    SetFrameDisposal(b, gif::dpKeep);
    b->GetControlExtension()->SetTransparentFlag(true);
    b->GetControlExtension()->SetTransparentIndex(0);
    b->SetTransparentFrame(true);
    ASSERT_EQ(document.GetWidth(), 8);
    NormalizeGifForSave(&document, false, 0);
    EXPECT_EQ(b->GetControlExtension()->GetDisposalMethod(), gif::dpKeep);
    NormalizeGifForSave(&document, true, 0);
    EXPECT_EQ(b->GetControlExtension()->GetDisposalMethod(), gif::dpKeep);
}

TEST_F(AppTest, NormalisingForDisplayTakesTheSwatchColourAsBackground) {
    TGifDocument document;
    TGifFrame* a = AppendPicture(document, 8, 8, 0);
    document.SetWidth(16);
    SetFrameDisposal(a, gif::dpKeep);
    a->GetControlExtension()->SetTransparentFlag(true);
    a->SetTransparentFrame(true);
    SetTransparentColorSource([] { return gif::TGifColor(0x00FF00); });
    NormalizeGifForSave(&document, false, 0); // saving: untouched
    int32_t before = document.GetHeader()->ScreenDescriptor().BackgroundIndex;
    NormalizeGifForSave(&document, true, 0);
    int32_t index = document.GetHeader()->ScreenDescriptor().BackgroundIndex;
    EXPECT_EQ(document.GlobalColorMap()->EntryColor(index), 0x00FF00);
    (void)before;
}

// A file whose frames carry their own tables shows the screen no frame covers, and a frame's restore to the
// background, see-through; once the save gives it the web-safe table, readers show them see-through only
// where the frame is transparent. A first frame of 10 x 10 at 5,5 without a control block, showing all four
// entries of its table, gets a control block and a fifth entry for transparency; a later frame that restores
// the background gets its one unshown entry; a later frame that keeps the screen is left alone. A frame
// without any table, or a frame that would need an entry in a full table it shows whole, keeps the file
// without a global table.
TEST_F(AppTest, TheSavesTableKeepsTheScreenSeeThrough) {
    auto add = [](TGifDocument& document, int left, int top, int size, int entries, int shown) {
        auto* frame = new TGifFrame(&document);
        document.AppendFrame(frame);
        frame->ChangeGeometry(left, top, size, size);
        for (int64_t p = 0; p < frame->GetPixelCount(); ++p)
            frame->GetPixels()[p] = uint8_t(p % shown);
        for (int i = 0; i < entries; ++i)
            frame->GetLocalColorMap()->AppendColor(0x102030 * i);
        return frame;
    };
    TGifDocument document;
    document.SetWidth(20);
    document.SetHeight(20);
    TGifFrame* first = add(document, 5, 5, 10, 4, 4);
    TGifFrame* restoring = add(document, 0, 0, 5, 4, 3);
    SetFrameDisposal(restoring, gif::dpRestoreBackground);
    TGifFrame* keeping = add(document, 0, 0, 5, 4, 3);
    SetFrameDisposal(keeping, gif::dpKeep);
    NormalizeGifForSave(&document, false, 0);
    EXPECT_EQ(document.GlobalColorMap()->GetEntryCount(), 216);
    for (auto [frame, index] : {std::pair{first, 4}, std::pair{restoring, 3}}) {
        ASSERT_NE(frame->GetControlExtension(), nullptr);
        EXPECT_TRUE(frame->GetTransparentFrame());
        EXPECT_EQ(frame->GetControlExtension()->GetTransparentIndex(), index);
    }
    EXPECT_EQ(first->GetLocalColorMap()->GetEntryCount(), 5);
    EXPECT_FALSE(keeping->GetTransparentFrame());

    for (bool full : {false, true}) {
        TGifDocument kept;
        kept.SetWidth(20);
        kept.SetHeight(20);
        if (full)
            add(kept, 1, 1, 16, 256, 256);
        else
            add(kept, 0, 0, 20, 0, 1);
        NormalizeGifForSave(&kept, false, 0);
        EXPECT_EQ(kept.GlobalColorMap()->GetEntryCount(), 0) << (full ? "a full table shown whole" : "no table");
        EXPECT_FALSE(kept.Frame(0)->GetTransparentFrame());
    }
}

TEST_F(AppTest, AddingAPictureFollowsThePaletteSettings) {
    // No dialog yet: the prompt answers Cancel and nothing is added.
    {
        TGifDocument document;
        auto bitmap = MakeBitmap(8, 8, [](int x, int y) { return Stripes(x, y, 0); });
        EXPECT_EQ(AddBitmapFrame(&document, bitmap.get(), 0), -1);
        EXPECT_EQ(document.FrameCount(), 0);
    }
    // The prompt's answer is applied.
    {
        int prompts = 0;
        SetPaletteSettingsPrompt([&](int32_t& type, int32_t& dither, int32_t& colors) {
            ++prompts;
            EXPECT_EQ(type, 2); // the stored defaults come in
            type = 1;
            return true;
        });
        TGifDocument document;
        auto bitmap = MakeBitmap(8, 8, [](int x, int y) { return Stripes(x, y, 0); });
        EXPECT_EQ(AddBitmapFrame(&document, bitmap.get(), 0), 0);
        EXPECT_EQ(prompts, 1);
        EXPECT_EQ(document.GetReductionMethod(), gif::rdWebSafe216);
        SetPaletteSettingsPrompt(nullptr);
    }
    struct Case {
        int Type;
        bool OneGlobalTable;
    } cases[] = {{0, true}, {2, false}};
    for (const auto& c : cases) {
        StorePalette(c.Type, 16, 1, true);
        TGifDocument document;
        for (int seed = 0; seed < 2; ++seed) {
            auto bitmap = MakeBitmap(12, 10, [seed](int x, int y) { return Stripes(x, y, seed * 3); });
            EXPECT_EQ(AddBitmapFrame(&document, bitmap.get(), 5), seed);
        }
        ASSERT_EQ(document.FrameCount(), 2);
        EXPECT_EQ(document.GetReductionMethod(), gif::rdOctree);
        EXPECT_EQ(document.GetQuantizeBits(), 4);
        EXPECT_EQ(document.GetDitherMethod(), gif::dtFloydSteinberg);
        EXPECT_GT(document.GlobalColorMap()->GetEntryCount(), 0);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(document.Frame(i)->GetLocalColorMap()->GetEntryCount() == 0, c.OneGlobalTable)
                << "type " << c.Type << " frame " << i;
        // The first frame's defaults: endless loop, one second.
        EXPECT_EQ(GetLoopCount(&document), 0);
        EXPECT_EQ(document.Frame(0)->GetControlExtension()->GetDelayTime(), 100);
    }
}

// A picture reduced to 16 colours with a local table gets a table of 16 entries (the smallest power of two
// that holds the colours used), also when it is not the first frame; the file read back says the same.
TEST_F(AppTest, AReducedPictureGetsALocalTableOfItsColours) {
    StorePalette(2, 16, 0, true);
    TGifDocument document;
    for (int seed = 0; seed < 3; ++seed) {
        auto bitmap = MakeBitmap(64, 16, [seed](int x, int y) { return (x * 4 + seed) | (y * 16) << 8 | 0x400000; });
        ASSERT_EQ(AddBitmapFrame(&document, bitmap.get(), 5), seed);
    }
    const std::vector<uint8_t> bytes = Encoded(document);
    vcl::TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), int32_t(bytes.size()));
    stream.SetPosition(0);
    TGifDocument read;
    read.LoadFromStream(&stream);
    ASSERT_EQ(read.FrameCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(document.Frame(i)->GetLocalColorMap()->GetEntryCount(), 8) << i;
        EXPECT_LE(document.Frame(i)->GetLocalColorMap()->GetEntryCount(), 16) << i;
        EXPECT_EQ(read.Frame(i)->GetLocalColorMap()->GetEntryCount(), 16) << i;
    }
}

TEST_F(AppTest, AddingAtTheLastIndexAppendsAndAtZeroKeepsTheLoopCount) {
    StorePalette(2, 256, 0, true);
    TGifDocument document;
    auto picture = [](int seed) { return MakeBitmap(8, 8, [seed](int x, int y) { return Stripes(x, y, seed); }); };
    for (int seed = 0; seed < 3; ++seed)
        AddBitmapFrame(&document, picture(seed).get(), seed);
    ASSERT_EQ(document.FrameCount(), 3);
    TGifFrame* last = document.Frame(2);
    EXPECT_EQ(AddBitmapFrame(&document, picture(4).get(), 2), 3); // the last index appends
    EXPECT_EQ(document.Frame(2), last);
    EXPECT_EQ(AddBitmapFrame(&document, picture(4).get(), 1), 1); // below it inserts
    EXPECT_EQ(document.FrameCount(), 5);

    SetLoopCount(&document, 3);
    TGifFrame* old0 = document.Frame(0);
    EXPECT_EQ(AddBitmapFrame(&document, picture(5).get(), 0), 0);
    EXPECT_EQ(GetLoopCount(&document), 3);
    EXPECT_TRUE(LoopFirst(document.Frame(0)));
    EXPECT_EQ(CountLoops(old0), 0);
    auto bytes = Encoded(document);
    TGifDocument reread;
    vcl::TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), int32_t(bytes.size()));
    stream.SetPosition(0);
    reread.LoadFromStream(&stream);
    EXPECT_EQ(GetLoopCount(&reread), 3);
}

TEST_F(AppTest, FittingSizes) {
    TGifDocument document;
    AppendPicture(document, 20, 10);
    TGifFrame* b = AppendPicture(document, 20, 10, 1);
    // Wider but lower: the screen grows to 30 x 10 and no frame is cropped.
    auto wide = MakeBitmap(30, 6, [](int, int) { return 0; });
    FitFrameSize(&document, wide.get(), false);
    EXPECT_EQ(document.GetWidth(), 30);
    EXPECT_EQ(document.GetHeight(), 10);
    EXPECT_EQ(b->Descriptor().Height, 10);
    // Trimming crops the picture to the screen.
    auto big = MakeBitmap(40, 40, [](int x, int y) { return x == 0 && y == 0 ? 0xFFFFFF : 0; });
    FitFrameSize(&document, big.get(), true);
    EXPECT_EQ(big->GetWidth(), 30);
    EXPECT_EQ(big->GetHeight(), 10);
    EXPECT_EQ(static_cast<uint8_t*>(big->ScanLine(0))[0], 0xFF); // the top-left part stays

    // Trimming frames: cropped in place with their extensions; one wholly beyond the edge stays.
    TGifDocument trim;
    TGifFrame* f = AppendPicture(trim, 10, 10, 0);
    TGifFrame* g = AppendPicture(trim, 4, 4, 1);
    g->ChangeGeometry(8, 8, 4, 4);
    SetFrameDelay(f, 42);
    std::vector<uint8_t> row(f->GetPixels(), f->GetPixels() + 6);
    auto edge = MakeBitmap(6, 8, [](int, int) { return 0; });
    TrimFramesToSize(&trim, edge.get());
    EXPECT_EQ(f->Descriptor().Width, 6);
    EXPECT_EQ(f->Descriptor().Height, 8);
    EXPECT_EQ(f->GetControlExtension()->GetDelayTime(), 42);
    EXPECT_EQ(std::vector<uint8_t>(f->GetPixels(), f->GetPixels() + 6), row);
    EXPECT_EQ(g->Descriptor().Width, 4); // starts at 8, beyond the edge at 6
    EXPECT_EQ(g->Descriptor().Height, 4);
}

// A save the file system refuses says why, after the path: a missing folder, a file where the folder should
// be, a folder standing at the name, and a folder the user may not write.
TEST_F(AppTest, ASaveErrorSaysWhy) {
    TGifDocument document;
    auto bitmap = MakeBitmap(16, 12, [](int x, int y) { return Stripes(x, y, 0); });
    AddBitmapFrame(&document, bitmap.get(), 0);
    StorePalette(2, 256, 0, true);
    WriteFile("plain.txt", {'x'});
    std::filesystem::create_directory(Path("folder.gif"));
    std::filesystem::create_directory(Path("locked"));
    std::filesystem::permissions(Path("locked"), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_exec);
    struct Case {
        const char* Name;
        std::string Reason;
        bool NeedsUser = false; // the superuser may write anywhere
    };
    const Case cases[] = {
        {"absent/a.gif", "No such file or directory."},
        {"plain.txt/a.gif", "Not a directory."},
        {"folder.gif", "It is not a regular file."},
        {"locked/a.gif", "The folder \"" + Path("locked") + "\" cannot be written: Permission denied.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.NeedsUser && ::geteuid() == 0)
            continue;
        FBoxes.clear();
        AnswerBox();
        EXPECT_FALSE(SaveGifFile(&document, Path(c.Name), true, true));
        ASSERT_EQ(FBoxes.size(), 1u);
        EXPECT_EQ(FBoxes[0].Text,
                  "Error saving file! Unable to save " + Path(c.Name) + " to disk.\n\n" + c.Reason);
    }
    std::filesystem::permissions(Path("locked"), std::filesystem::perms::owner_all);
}

TEST_F(AppTest, SavingAndLoadingWithTheUsersMessages) {
    StorePalette(2, 256, 0, true);
    TGifDocument document;
    for (int seed = 0; seed < 3; ++seed) {
        auto bitmap = MakeBitmap(16, 12, [seed](int x, int y) { return Stripes(x, y, seed); });
        AddBitmapFrame(&document, bitmap.get(), seed);
    }
    document.SetWidth(16);
    document.SetHeight(12);
    SetLoopCount(&document, 2);
    const std::string file = Path("saved.gif");
    EXPECT_TRUE(SaveGifFile(&document, file, true, true));
    EXPECT_EQ(GifEncodedSize(&document), int64_t(ReadFile(file).size()));
    EXPECT_EQ(ReadFile(file), Encoded(document));

    // Saving over a missing file without leave to create.
    AnswerBox();
    EXPECT_FALSE(SaveGifFile(&document, Path("absent.gif"), true, false));
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_EQ(FBoxes[0].Text, "Error saving file! Unable to save " + Path("absent.gif") + " to disk.");
    EXPECT_EQ(FBoxes[0].Icon, vcl::MB_ICONWARNING);
    EXPECT_FALSE(std::filesystem::exists(Path("absent.gif")));
    // A target that cannot be written: the message, and the folder that stands there stays.
    std::filesystem::create_directory(Path("folder.gif"));
    FBoxes.clear();
    AnswerBox();
    EXPECT_FALSE(SaveGifFile(&document, Path("folder.gif"), true, true));
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(Path("folder.gif")));

    // A write that fails half-way (a frame whose size no longer fits its pixels): the old file as it was,
    // no temporary file left beside it.
    {
        const auto old = ReadFile(file);
        TGifDocument broken;
        AppendPicture(broken, 8, 8, 0);
        AppendPicture(broken, 8, 8, 1)->Descriptor().Width = 4;
        FBoxes.clear();
        AnswerBox();
        EXPECT_FALSE(SaveGifFile(&broken, file, true, true));
        ASSERT_EQ(FBoxes.size(), 1u);
        EXPECT_EQ(FBoxes[0].Text, "Error saving file! Unable to save " + file + " to disk.");
        EXPECT_EQ(ReadFile(file), old);
        int entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(FDir))
            ++entries;
        EXPECT_EQ(entries, 3); // config/, saved.gif and folder.gif/
    }

    TGifDocument loaded;
    EXPECT_TRUE(LoadGifFile(&loaded, file));
    EXPECT_EQ(loaded.FrameCount(), 3);
    EXPECT_EQ(GetLoopCount(&loaded), 2);

    // A file cut short, one that is no GIF, and a missing one: the message, the document as it was.
    const auto good = ReadFile(file);
    const auto before = Encoded(loaded);
    WriteFile("cut.gif", std::vector<uint8_t>(good.begin(), good.begin() + 20));
    WriteFile("text.gif", {'h', 'e', 'l', 'l', 'o', '\n'});
    for (const char* name : {"cut.gif", "text.gif", "missing.gif"}) {
        FBoxes.clear();
        size_t beeps = FScreen.Beeps().size();
        AnswerBox();
        EXPECT_FALSE(LoadGifFile(&loaded, Path(name))) << name;
        ASSERT_EQ(FBoxes.size(), 1u) << name;
        EXPECT_EQ(FBoxes[0].Text, "Error loading " + Path(name) +
                                      "! Loomwick does not support the file type or it is a corrupted file.");
        EXPECT_EQ(Encoded(loaded), before) << name;
        if (std::string(name) != "missing.gif") {
            EXPECT_GT(FScreen.Beeps().size(), beeps) << name;
        }
    }
}

TEST_F(AppTest, ReadingImageFilesIntoBitmaps) {
    StorePalette(2, 256, 0, true);
    // A GIF of one frame gives its picture; an animated one leaves the bitmap and succeeds.
    TGifDocument one;
    auto picture = MakeBitmap(9, 7, [](int x, int y) { return Stripes(x, y, 0); });
    AddBitmapFrame(&one, picture.get(), 0);
    ASSERT_TRUE(SaveGifFile(&one, Path("one.gif"), true, true));
    auto second = MakeBitmap(9, 7, [](int x, int y) { return Stripes(x, y, 2); });
    AddBitmapFrame(&one, second.get(), 1);
    ASSERT_TRUE(SaveGifFile(&one, Path("two.gif"), true, true));

    vcl::TBitmap bitmap;
    EXPECT_EQ(LoadImageFileToBitmap(Path("one.gif"), &bitmap, ImageFileTypeIndex("one.gif")), 0);
    EXPECT_EQ(bitmap.GetWidth(), 9);
    EXPECT_EQ(bitmap.GetHeight(), 7);
    vcl::TBitmap untouched;
    EXPECT_EQ(LoadImageFileToBitmap(Path("two.gif"), &untouched, 0), 0);
    EXPECT_TRUE(untouched.GetEmpty());

    picture->SaveToFile(Path("p.bmp"));
    vcl::TBitmap bmp;
    EXPECT_EQ(LoadImageFileToBitmap(Path("p.bmp"), &bmp, 2), 0);
    EXPECT_EQ(bmp.GetWidth(), 9);

    // A file that is there but cannot be read: the message says what is wrong with it.
    struct Case {
        std::string Name;
        std::vector<uint8_t> Bytes;
        std::string Text;
        std::string Reason;
    } cases[] = {
        {"bad.bmp", {'B', 'M', 1, 2}, "", "Bitmap image is not valid: the file is too short"},
        {"x.jif", {0xFF, 0xD8, 0xFF}, "", "its format is not one that can be read"},
        {"notes.txt", {'x'}, "notes.txt is an unrecognized file type!", ""},
        {"missing.png", {}, "", ""},
    };
    for (const auto& c : cases) {
        if (c.Name != "missing.png")
            WriteFile(c.Name, c.Bytes);
        FBoxes.clear();
        AnswerBox();
        vcl::TBitmap target;
        EXPECT_EQ(LoadImageFileToBitmap(Path(c.Name), &target, ImageFileTypeIndex(c.Name)), -1) << c.Name;
        ASSERT_EQ(FBoxes.size(), 1u) << c.Name;
        std::string expected = c.Text.empty()
                                   ? "Error loading " + Path(c.Name) +
                                         "! Loomwick does not support the file type or it is a "
                                         "corrupted file." +
                                         (c.Reason.empty() ? "" : "\nWhat is wrong: " + c.Reason + ".")
                                   : c.Text;
        EXPECT_EQ(FBoxes[0].Text, expected);
        EXPECT_TRUE(target.GetEmpty()) << c.Name;
    }
}

} // namespace

namespace {

// The colour of a pixel of a 24-bit bitmap (red in the low byte).
int32_t PixelOf(vcl::TBitmap& bitmap, int x, int y) {
    const auto* row = static_cast<const uint8_t*>(bitmap.ScanLine(y));
    return row[x * 3 + 2] | row[x * 3 + 1] << 8 | row[x * 3] << 16;
}

TEST_F(AppTest, OtherFormatsGoThroughTheImageComponent) {
    // A 3 x 2 PPM of six colours.
    const int32_t colours[2][3] = {{0x0000FF, 0x00FF00, 0xFF0000}, {0xFFFFFF, 0x000000, 0x336699}};
    std::vector<uint8_t> ppm = {'P', '6', '\n', '3', ' ', '2', '\n', '2', '5', '5', '\n'};
    for (const auto& row : colours)
        for (int32_t c : row)
            ppm.insert(ppm.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
    WriteFile("six.ppm", ppm);
    vcl::TBitmap bitmap;
    ASSERT_EQ(LoadImageFileToBitmap(Path("six.ppm"), &bitmap, ImageFileTypeIndex("six.ppm")), 0);
    ASSERT_EQ(bitmap.GetWidth(), 3);
    ASSERT_EQ(bitmap.GetHeight(), 2);
    ASSERT_EQ(bitmap.GetPixelFormat(), vcl::pf24bit);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(PixelOf(bitmap, x, y), colours[y][x]) << x << "," << y;

    // The component now holds that picture: a file it reads nothing from, one it cannot read and one
    // that is cut short are failures with the message, never that picture.
    std::vector<uint8_t> cut(ppm.begin(), ppm.begin() + 14);
    // The message says what is wrong with each, in the reader's words.
    struct Case {
        std::string Name;
        std::vector<uint8_t> Bytes;
        std::string Reason;
    } cases[] = {{"photo.jif", {0xFF, 0xD8, 0xFF, 0xE0}, "its format is not one that can be read"},
                 {"broken.png", {'n', 'o', 't'}, "the file ends before its data does"},
                 {"cut.ppm", cut, "the pixel data is too short for a picture of 3 x 2"},
                 {"shape.wmf", {0xD7, 0xCD, 0xC6, 0x9A}, ""}};
    for (const auto& c : cases) {
        WriteFile(c.Name, c.Bytes);
        FBoxes.clear();
        AnswerBox();
        vcl::TBitmap target;
        EXPECT_EQ(LoadImageFileToBitmap(Path(c.Name), &target, ImageFileTypeIndex(c.Name)), -1) << c.Name;
        ASSERT_EQ(FBoxes.size(), 1u) << c.Name;
        const std::string prefix = "Error loading " + Path(c.Name) +
                                   "! Loomwick does not support the file type or it is a corrupted file.";
        if (c.Reason.empty())
            EXPECT_EQ(FBoxes[0].Text.rfind(prefix + "\nWhat is wrong: ", 0), 0u) << FBoxes[0].Text;
        else
            EXPECT_EQ(FBoxes[0].Text, prefix + "\nWhat is wrong: " + c.Reason + ".");
        EXPECT_TRUE(target.GetEmpty()) << c.Name;
    }

    // A JPEG cut short is inserted as far as it could be read, and the user is told that it is damaged.
    {
        imaging::TIKBitmap picture;
        picture.Allocate(32, 32, imaging::ikbf24Bit);
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32 * 3; ++x)
                picture.ScanLine(y)[x] = uint8_t(x * y * 7 + x);
        vcl::TMemoryStream coded;
        imaging::TIOParamsVals params;
        std::atomic<bool> aborting{false};
        imaging::TIKProgressContext progress(aborting);
        imaging::EncodeBitmapToJpeg(&coded, &picture, params, progress);
        const auto* bytes = static_cast<const uint8_t*>(coded.Memory());
        WriteFile("cut.jpg", std::vector<uint8_t>(bytes, bytes + coded.GetSize() * 3 / 5));
    }
    FBoxes.clear();
    AnswerBox();
    vcl::TBitmap partly;
    ASSERT_EQ(LoadImageFileToBitmap(Path("cut.jpg"), &partly, ImageFileTypeIndex("cut.jpg")), 0);
    ASSERT_EQ(FBoxes.size(), 1u);
    const std::string damaged = "The file " + Path("cut.jpg") + " is damaged: Premature end of JPEG file";
    EXPECT_EQ(FBoxes[0].Text.rfind(damaged, 0), 0u) << FBoxes[0].Text;
    EXPECT_TRUE(FBoxes[0].Text.ends_with(". The picture is inserted as far as it could be read."))
        << FBoxes[0].Text;
    EXPECT_EQ(partly.GetWidth(), 32);

    // A metafile whose records take more work than a drawing may do (100 fills of its 256 x 256 picture)
    // is inserted as far as it was drawn, and the user is told so.
    metatest::EmfWriter heavy(0, 0, 6773, 6773, 960, 960, 254, 254);
    heavy.Rectangle(-10, -10, 300, 300).Repeat(99);
    WriteFile("heavy.emf", heavy.Take());
    FBoxes.clear();
    AnswerBox();
    vcl::TBitmap drawn;
    ASSERT_EQ(LoadImageFileToBitmap(Path("heavy.emf"), &drawn, ImageFileTypeIndex("heavy.emf")), 0);
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_EQ(FBoxes[0].Text, Path("heavy.emf") +
                                  ": The picture is drawn in part: its records take more work than a drawing "
                                  "may do. The picture is inserted as far as it was drawn.");
    EXPECT_EQ(drawn.GetWidth(), 256);

    // The main window's component is used while it lives; after it is freed, the routines' own again.
    auto* kit = new imaging::TImageKit(nullptr);
    SetRoutineImageKit(kit);
    vcl::TBitmap again;
    ASSERT_EQ(LoadImageFileToBitmap(Path("six.ppm"), &again, 12), 0);
    EXPECT_EQ(kit->GetBitmap()->GetWidth(), 3);
    kit->Free();
    vcl::TBitmap after;
    ASSERT_EQ(LoadImageFileToBitmap(Path("six.ppm"), &after, 12), 0);
    EXPECT_EQ(after.GetWidth(), 3);
    SetRoutineImageKit(nullptr);
}

} // namespace
