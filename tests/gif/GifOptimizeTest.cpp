/*
 * Checks the document optimizer: Optimize with its trim, blank-unchanged, clean-up and sort steps,
 * the frame calls TrimTransparentBorder and BlankUnchangedPixels, and how they work with
 * OptimizeToGlobalColorMap and running painters. Most tests build a small document with the
 * helpers below. They record what a viewer would see with OptCompose and the total time with
 * OptTotalDelay, run the optimizer, and require the same shots and time afterwards, often also
 * after a save and reload through the shared test utilities. OptRandomAnimation feeds a seeded
 * loop of random animations through every option at once.
 */
#include "gif/GifOptimize.h"
#include "GifTestUtil.h"
#include "gif/GifPainter.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Thread.h"
#include "platform/win/kernel/Kernel.h"

#include <gtest/gtest.h>

#include <random>

using namespace gif;
using namespace giftest;

namespace {

// Packs red into the low byte, green into the next and blue into the third, so OptRgb(40, 90, 17)
// gives 40 | 90 << 8 | 17 << 16 = 0x115A28.
TGifColor OptRgb(int r, int g, int b) {
    return r | (g << 8) | (b << 16);
}

// Appends a new graphic control block to the frame's extension list and sets disposal and delay.
// The default transparent value of -1 leaves the transparency flag unset. Any index from 0 sets
// both the index and the flag.
TGifGraphicControlExtension* OptGce(TGifFrame* frame, int disposal, int delay, int transparent = -1) {
    auto* control = new TGifGraphicControlExtension(frame);
    frame->GetExtensionList()->AppendItem(control);
    control->SetDisposalMethod(uint8_t(disposal));
    control->SetDelayTime(uint16_t(delay));
    if (transparent >= 0) {
        control->SetTransparentIndex(transparent);
        control->SetTransparentFlag(true);
    }
    return control;
}

// Entry i is (i*40, i*90, i*17), each mod 256, so entry 0 is black and entry 3 is (120, 14, 51).
// Since 17 is odd, the blue byte differs for every i below 256, so the entries are all distinct
// colours even in a full 256-entry table.
void OptGlobalColors(TGifDocument& doc, int count) {
    for (int i = 0; i < count; ++i)
        doc.GlobalColorMap()->AppendColor(OptRgb(i * 40 % 256, i * 90 % 256, i * 17 % 256));
}

// What a viewer shows over time: every composed screen (RGBA, 0 where nothing was drawn, which is also
// what restoring the background leaves) with how long it stands; equal consecutive screens are merged.
struct OptShot {
    // width * height composed pixels, row after row; 0 means never drawn or cleared by a
    // background restore.
    std::vector<uint32_t> Screen;
    // Sum of the delays of the consecutive frames that left exactly this screen.
    int Delay = 0;
    // The defaulted comparison covers both screen and delay, so a test fails when either the
    // picture or its timing changes.
    bool operator==(const OptShot&) const = default;
};

// Replays the frames in order onto a screen that starts all 0, taking one shot after each drawn
// frame and then applying that frame's disposal. A frame without a control block counts as
// disposal 0, delay 0 and no transparency.
std::vector<OptShot> OptCompose(TGifDocument& doc) {
    const int width = doc.GetWidth();
    const int height = doc.GetHeight();
    std::vector<uint32_t> screen(size_t(width * height), 0);
    std::vector<OptShot> shots;
    for (int i = 0; i < doc.FrameCount(); ++i) {
        TGifFrame* frame = doc.Frame(i);
        // Empty frames draw nothing, add no shot and their delay is not counted, so clearing or
        // removing one leaves the result unchanged.
        if (frame->IsEmpty())
            continue;
        TGifGraphicControlExtension* control = frame->GetControlExtension();
        int disposal = control ? control->GetDisposalMethod() : 0;
        // && binds tighter than ?:, so a transparent index needs both the frame's transparent
        // state and a control block. Otherwise -1, which no uint8_t index can equal.
        int transparent = frame->GetTransparentFrame() && control ? control->GetTransparentIndex() : -1;
        // Copy taken before drawing, so that restore-previous disposal can put it back after this
        // frame's shot.
        std::vector<uint32_t> saved = screen;
        const TGifImageDescriptor& d = frame->Descriptor();
        TGifColorMap* map = frame->EffectiveColorMap();
        for (int y = 0; y < d.Height; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                uint8_t index = frame->PixelAt(x, y);
                if (index == transparent)
                    continue;
                // An index past the table is reported as a failure but still drawn with a fixed
                // marker colour, so one bad pixel does not stop the rest of the comparison.
                EXPECT_LT(index, map->GetEntryCount()) << "frame " << i;
                uint32_t color = index < map->GetEntryCount()
                                     ? uint32_t(TGifColorMap::RGBToColor(map->Entry(index)))
                                     : 0x123456u;
                // The alpha byte marks the pixel as drawn, so a black pixel (colour 0) still
                // differs from an untouched or cleared one.
                screen[size_t((d.Top + y) * width + d.Left + x)] = color | 0xFF000000u;
            }
        }
        int delay = control ? control->GetDelayTime() : 0;
        // A frame that leaves the screen as it was, for example a fully transparent one, lengthens
        // the last shot instead of adding one. So removing such a frame and giving its time to the
        // frame before yields equal shots.
        if (!shots.empty() && shots.back().Screen == screen)
            shots.back().Delay += delay;
        else
            shots.push_back({screen, delay});
        // Disposal acts after the shot and only changes what the next frame draws on. Restoring
        // the background clears the frame rectangle to 0, the same as never drawn.
        if (disposal == dpRestoreBackground) {
            for (int y = d.Top; y < d.Top + d.Height; ++y)
                for (int x = d.Left; x < d.Left + d.Width; ++x)
                    screen[size_t(y * width + x)] = 0;
        } else if (disposal == dpRestorePrevious) {
            // Restore previous drops this frame's pixels by going back to the copy taken before
            // drawing.
            screen = saved;
        }
    }
    return shots;
}

// Sums the delays of all frames that have a control block, empty frames included. The sum is
// 64-bit, so many delays near the 16-bit limit cannot overflow it.
int64_t OptTotalDelay(TGifDocument& doc) {
    int64_t total = 0;
    for (int i = 0; i < doc.FrameCount(); ++i)
        if (TGifGraphicControlExtension* control = doc.Frame(i)->GetControlExtension())
            total += control->GetDelayTime();
    return total;
}

// All four optimizing steps together; the tests use this mask for "everything on".
constexpr TGifOptimizeOptions OptAll = opTrimTransparent | opBlankUnchanged | opCleanUp | opSortColorTables;

// A random little animation: frames over an 8 x 6 screen with global or local tables drawn from a few
// colours (so that tables share colours), any disposal, transparency, pixels that often repeat the frame
// before, and now and then a frame that is transparent throughout.
std::unique_ptr<TGifDocument> OptRandomAnimation(uint32_t seed) {
    // Seeded generator: a seed always gives the same document, so a failing seed can be replayed.
    std::mt19937 random(seed);
    // pick(n) returns 0 .. n - 1 and needs n > 0. Every caller here passes at least 1, for example
    // pick(9 - w) with w at most 8.
    auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    // Six fixed colours, few enough that random tables repeat them and different tables share
    // colours.
    const TGifColor palette[] = {OptRgb(0, 0, 0),   OptRgb(255, 0, 0),   OptRgb(0, 255, 0),
                                 OptRgb(0, 0, 255), OptRgb(255, 255, 0), OptRgb(9, 9, 9)};
    auto doc = std::make_unique<TGifDocument>();
    // The global table gets 4 entries drawn from the palette, repeats possible.
    for (int i = 0; i < 4; ++i)
        doc->GlobalColorMap()->AppendColor(palette[pick(6)]);
    // Between 2 and 6 frames.
    int frames = 2 + pick(5);
    std::vector<uint8_t> last;
    for (int f = 0; f < frames; ++f) {
        int w = f == 0 ? 8 : 1 + pick(8);
        int h = f == 0 ? 6 : 1 + pick(6);
        // Frame 0 covers the whole 8 x 6 screen at 0,0. Later frames are 1..8 by 1..6, placed at
        // pick(9 - w) and pick(7 - h), so each stays on screen. For example, w = 3 gives left 0..5
        // and a right edge of at most 8.
        TGifFrame* frame = AddFrame(*doc, w, h, {}, f == 0 ? 0 : pick(9 - w), f == 0 ? 0 : pick(7 - h));
        // colors is the size of the table the frame's indices must stay below: 4 for the global
        // table, or 2..6 for a local one.
        int colors = 4;
        if (pick(2)) {
            colors = 2 + pick(5);
            for (int c = 0; c < colors; ++c)
                frame->GetLocalColorMap()->AppendColor(palette[pick(6)]);
        }
        // One frame in three has no transparency; otherwise any index of its table may be
        // transparent.
        int transparent = pick(3) == 0 ? -1 : pick(colors);
        // A quarter of the transparent frames are filled entirely with the transparent index.
        bool invisible = transparent >= 0 && pick(4) == 0;
        for (int64_t p = 0; p < frame->GetPixelCount(); ++p) {
            int v = pick(colors);
            if (invisible)
                v = transparent;
            else if (pick(3) > 0 && size_t(p) < last.size())
                v = last[size_t(p)] % colors;
            frame->GetPixels()[p] = uint8_t(v);
        }
        // Remembered as the source for the next frame's repeated pixels.
        last = FramePixels(frame);
        // A transparent frame always gets a control block, since the transparency is set there;
        // other frames get one four times in five. Disposal is 0..3 and the delay is 0, 5 or 10.
        if (pick(5) > 0 || transparent >= 0)
            OptGce(frame, pick(4), pick(3) * 5, transparent);
    }
    return doc;
}

// The arguments are buffer, value and count; only the first count bytes are searched.
TEST(GifOptimize, ContainsByteLooksAtTheFirstCountBytes) {
    const uint8_t bytes[] = {1, 2, 3, 4};
    EXPECT_TRUE(ContainsByte(bytes, 3, 4));
    // 4 is in the buffer, but at position 3, just past a count of 3.
    EXPECT_FALSE(ContainsByte(bytes, 4, 3));
    EXPECT_FALSE(ContainsByte(bytes, 1, 0));
    // A null buffer is accepted when the count is 0 and finds nothing.
    EXPECT_FALSE(ContainsByte(nullptr, 0, 0));
}

// With no frames Optimize gives no progress report at all, not even a start or end.
TEST(GifOptimize, EmptyDocumentIsLeftAloneWithoutProgress) {
    TGifDocument doc;
    int reports = 0;
    doc.OnProgress = [&](vcl::TObject*, vcl::TProgressStage, uint8_t, bool, const vcl::TRect&,
                         const std::string&) { ++reports; };
    doc.Optimize(OptAll, rdNone, dtClosestColor, 8);
    EXPECT_EQ(reports, 0);
}

// Expects the first report to be the start at 0 % and the last to be the end at 100 %, each with
// the document as sender, "Optimizing..." as text and no redraw.
TEST(GifOptimize, ProgressRunsFromStartToOneHundred) {
    auto doc = OptRandomAnimation(3);
    std::vector<std::pair<vcl::TProgressStage, int>> reports;
    doc->OnProgress = [&](vcl::TObject* sender, vcl::TProgressStage stage, uint8_t percent, bool redraw,
                          const vcl::TRect&, const std::string& text) {
        EXPECT_EQ(sender, doc.get());
        EXPECT_EQ(text, "Optimizing...");
        EXPECT_FALSE(redraw);
        reports.emplace_back(stage, percent);
    };
    doc->Optimize(OptAll, rdNone, dtClosestColor, 8);
    // At least the start and end reports must be present before their values are checked.
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front(), std::make_pair(vcl::psStarting, 0));
    EXPECT_EQ(reports.back(), std::make_pair(vcl::psEnding, 100));
    // Every report between the ends must be a running report, no lower than the one before and at
    // most 100.
    for (size_t i = 1; i + 1 < reports.size(); ++i) {
        EXPECT_EQ(reports[i].first, vcl::psRunning);
        EXPECT_LE(reports[i].second, 100);
        EXPECT_GE(reports[i].second, reports[i - 1].second);
    }
}

// Each case pairs a raw option mask with a reduction method and says whether Optimize must throw
// EGifError "Invalid reduction method". rdOctree, and the zero mask with rdGivenPalette, must not
// throw.
TEST(GifOptimize, GivenPaletteReductionIsRefusedBeforeAnythingChanges) {
    struct Case {
        TGifOptimizeOptions options;
        TGifReductionMethod method;
        bool raises;
    } cases[] = {{0x10, rdGivenPalette, true},
                 {0x10 | opTrimTransparent | opBlankUnchanged | opSortColorTables, rdGivenPalette, true},
                 {0x14, rdGivenPalette, false},
                 {0x10, rdOctree, false},
                 {0x00, rdGivenPalette, false}};
    for (const Case& c : cases) {
        auto doc = OptRandomAnimation(11);
        // Bytes saved before the call are compared afterwards to show that a refused call changed
        // nothing.
        Bytes before = SaveBytes(*doc);
        if (c.raises) {
            try {
                doc->Optimize(c.options, c.method, dtClosestColor, 8);
                // Reached only when Optimize returned instead of throwing.
                ADD_FAILURE() << int(c.options);
            } catch (const EGifError& e) {
                EXPECT_STREQ(e.what(), "Invalid reduction method");
            }
            EXPECT_EQ(SaveBytes(*doc), before) << int(c.options);
        } else {
            EXPECT_NO_THROW(doc->Optimize(c.options, c.method, dtClosestColor, 8)) << int(c.options);
        }
    }
}

// The first frame's transparent index 3 appears nowhere in {0, 1, 1, 0}, so clean-up drops its
// transparency: both the frame's state and the control block's flag. The second frame uses 3 and
// keeps it.
TEST(GifOptimize, CleanUpDropsTransparencyNoPixelUses) {
    TGifDocument doc;
    OptGlobalColors(doc, 4);
    TGifFrame* unused = AddFrame(doc, 2, 2, {0, 1, 1, 0});
    OptGce(unused, 1, 10, 3);
    TGifFrame* used = AddFrame(doc, 2, 2, {0, 3, 1, 0});
    OptGce(used, 1, 10, 3);
    doc.Optimize(opCleanUp, rdNone, dtClosestColor, 8);
    EXPECT_FALSE(unused->GetTransparentFrame());
    EXPECT_FALSE(unused->GetControlExtension()->GetTransparentFlag());
    EXPECT_TRUE(used->GetTransparentFrame());
}

// A 4 x 4 frame with a restoring disposal is followed by a frame that varies in rectangle,
// disposal and transparency. The disposal becomes 0 only when the next frame covers the whole
// rectangle opaquely and does not restore the previous screen itself.
TEST(GifOptimize, RestoringDisposalBecomesUnspecifiedOnlyWhenTheNextFrameHidesItsEffect) {
    struct Case {
        const char* name;
        int disposal;
        int nextLeft, nextTop, nextSize;
        int nextDisposal;
        int nextTransparent;
        int expected;
    } cases[] = {
        {"same rectangle", 2, 0, 0, 4, 1, -1, 0},
        {"restore previous, covered", 3, 0, 0, 4, 0, -1, 0},
        {"smaller next frame", 2, 1, 1, 2, 1, -1, 2},
        {"next frame restores previous", 2, 0, 0, 4, 3, -1, 2},
        {"transparent next frame", 2, 0, 0, 4, 1, 1, 2},
        {"keep stays keep", 1, 0, 0, 4, 1, -1, 1},
    };
    for (const Case& c : cases) {
        TGifDocument doc;
        OptGlobalColors(doc, 4);
        // First frame: the whole 4 x 4 screen in index 2. The next frame is nextSize square at
        // (nextLeft, nextTop), filled with index 1.
        TGifFrame* first = AddFrame(doc, 4, 4, Bytes(16, 2));
        OptGce(first, c.disposal, 10);
        TGifFrame* next = AddFrame(doc, c.nextSize, c.nextSize, Bytes(size_t(c.nextSize * c.nextSize), 1),
                                   c.nextLeft, c.nextTop);
        OptGce(next, c.nextDisposal, 10, c.nextTransparent);
        // Only clean-up runs, so the disposal change comes from that step alone.
        doc.Optimize(opCleanUp, rdNone, dtClosestColor, 8);
        EXPECT_EQ(first->GetControlExtension()->GetDisposalMethod(), c.expected) << c.name;
    }
}

// Readers that start the screen see-through only when the first frame is transparent, and clear a frame
// that restores the background see-through only when it is transparent (to the background colour when
// not), see a transparent index that no pixel uses: such frames keep theirs through the steps and the merge
// into one table, and a restoring frame that is not transparent is not made so by the steps. Where the file
// has no global table those readers clear such a frame see-through whatever it declares: the merge that
// gives the file its first global table makes it transparent, with an index none of its pixels uses. The
// editor's wizard sorts every table after the steps (sortAfter): a kept index must stay in its table. The
// first frame covers a 6 x 6 screen in its transparent colour (0) but for a 2 x 2 box; an opaque patch over
// the box repeats some of its pixels and restores the background; a patch in the corner restores it too,
// its transparent index (3) unused; a last pixel elsewhere.
TEST(GifOptimize, TransparencyReadersSeeWithoutAPixelIsKept) {
    // Every combination of one or local tables, four option sets, and sorting afterwards or not:
    // 16 runs, each named by the trace.
    for (bool local : {false, true})
        for (int options : {int(OptAll), int(opCleanUp), int(opTrimTransparent), int(opBlankUnchanged)})
            for (bool sortAfter : {false, true}) {
            SCOPED_TRACE(testing::Message() << (local ? "local tables" : "one table") << ", options " << options
                                            << (sortAfter ? ", tables sorted after" : ""));
            TGifDocument doc;
            OptGlobalColors(doc, 4);
            // A 6 x 6 frame in transparent index 0, with pixels 14, 15, 20 and 21 set to 1. Since
            // 14 = 2 * 6 + 2, they form the 2 x 2 box at columns 2-3, rows 2-3.
            Bytes pixels(36, 0);
            for (int p : {14, 15, 20, 21})
                pixels[size_t(p)] = 1;
            TGifFrame* first = AddFrame(doc, 6, 6, pixels);
            OptGce(first, dpKeep, 10, 0);
            // Opaque 2 x 2 patch at (2, 2), over the box: three of its pixels repeat the box's 1s,
            // and one is 2.
            TGifFrame* opaque = AddFrame(doc, 2, 2, {1, 2, 1, 1}, 2, 2);
            OptGce(opaque, dpRestoreBackground, 10);
            // Corner patch at (0, 0) with transparent index 3, which none of its pixels {2, 2, 2,
            // 1} uses.
            TGifFrame* restoring = AddFrame(doc, 2, 2, {2, 2, 2, 1});
            OptGce(restoring, dpRestoreBackground, 10, 3);
            OptGce(AddFrame(doc, 1, 1, {2}, 5, 5), dpKeep, 10);
            // Local variant: each frame's local table is assigned the global one, and the global
            // table is then emptied, so the file has no global table.
            if (local) {
                for (int32_t i = 0; i < doc.FrameCount(); ++i)
                    doc.Frame(i)->GetLocalColorMap()->Assign(doc.GlobalColorMap());
                doc.GlobalColorMap()->RemoveAll();
            }
            doc.Optimize(TGifOptimizeOptions(options), rdNone, dtClosestColor, 8);
            if (options & opTrimTransparent) {
                // Trimming crops the first frame to its opaque box. The rectangle is left, top,
                // right, bottom, with right and bottom one past the box.
                EXPECT_EQ(first->FrameRect(), (vcl::TRect{2, 2, 4, 4}));
            }
            // Sorts and prunes every table, as the editor's wizard does after the steps. Empty
            // frames and frames without a local table are skipped.
            if (sortAfter) {
                doc.GlobalColorMap()->SortAndPrune();
                for (int32_t i = 0; i < doc.FrameCount(); ++i)
                    if (!doc.Frame(i)->IsEmpty() && doc.Frame(i)->GetLocalColorMap()->GetEntryCount() > 0)
                        doc.Frame(i)->GetLocalColorMap()->SortAndPrune();
            }
            // Each kept transparent index must still lie inside the frame's effective table after
            // any pruning.
            for (TGifFrame* frame : {first, restoring}) {
                ASSERT_TRUE(frame->GetTransparentFrame()) << (frame == first ? "first" : "restoring");
                EXPECT_LT(frame->GetControlExtension()->GetTransparentIndex(),
                          frame->EffectiveColorMap()->GetEntryCount());
            }
            EXPECT_FALSE(opaque->GetTransparentFrame()) << "a restoring frame made transparent";
            // Merge into one global table; afterwards every kept index must lie inside that table.
            doc.OptimizeToGlobalColorMap();
            for (TGifFrame* frame : {first, restoring, opaque}) {
                // With one table from the start, the merge must leave the opaque restoring frame
                // opaque. With local tables it must make that frame transparent, so that case
                // falls through to the checks below.
                if (frame == opaque && !local) {
                    EXPECT_FALSE(opaque->GetTransparentFrame()) << "a restoring frame made transparent";
                    continue;
                }
                ASSERT_TRUE(frame->GetTransparentFrame()) << (frame == first ? "first" : "restoring");
                const uint8_t index = frame->GetControlExtension()->GetTransparentIndex();
                EXPECT_LT(index, doc.GlobalColorMap()->GetEntryCount());
                // The restoring frames must have no pixel in their transparent index, or a visible
                // pixel would turn see-through. The first frame is exempt, since its own pixels
                // use index 0.
                if (frame != first) {
                    EXPECT_FALSE(ContainsByte(frame->GetPixels(), index, frame->GetPixelCount()));
                }
            }
        }
}

// A first frame over the whole screen that restores the previous screen gives back the screen readers start
// with, see-through only when that frame is transparent: its transparent index, which no pixel uses, stays
// through the clean-up and the merge.
TEST(GifOptimize, AFirstFrameRestoringThePreviousScreenKeepsItsTransparency) {
    // Runs clean-up alone and then every step.
    for (int options : {int(opCleanUp), int(OptAll)}) {
        SCOPED_TRACE(testing::Message() << "options " << options);
        TGifDocument doc;
        OptGlobalColors(doc, 4);
        TGifFrame* first = AddFrame(doc, 4, 4, Bytes(16, 1));
        // The first frame restores the previous screen and is transparent at index 0, which none
        // of its pixels (all 1) uses.
        OptGce(first, dpRestorePrevious, 10, 0);
        OptGce(AddFrame(doc, 1, 1, {2}, 1, 1), dpKeep, 10);
        doc.Optimize(TGifOptimizeOptions(options), rdNone, dtClosestColor, 8);
        ASSERT_TRUE(first->GetTransparentFrame());
        doc.OptimizeToGlobalColorMap();
        ASSERT_TRUE(first->GetTransparentFrame());
        // The index must still fit the global table the merge produced.
        EXPECT_LT(first->GetControlExtension()->GetTransparentIndex(), doc.GlobalColorMap()->GetEntryCount());
    }
}

TEST(GifOptimize, TrimCropsATransparentFrameToItsOpaquePixels) {
    TGifDocument doc;
    OptGlobalColors(doc, 4);
    Bytes pixels(100, 0);
    // An opaque 3 x 3 block at columns 3-5, rows 2-4, with value 1 + (x + y) % 3. For example, (3,
    // 2) gives 1 + 5 % 3 = 3, the first expected pixel. Everything else is transparent index 0.
    for (int y = 2; y <= 4; ++y)
        for (int x = 3; x <= 5; ++x)
            pixels[size_t(y * 10 + x)] = uint8_t(1 + (x + y) % 3);
    TGifFrame* frame = AddFrame(doc, 10, 10, pixels);
    OptGce(frame, 1, 10, 0);
    // Builds the frame's bitmap so the test can see the trim discard it along with the old pixels.
    ASSERT_NE(frame->FrameBitmap(), nullptr);
    frame->TrimTransparentBorder();
    EXPECT_FALSE(frame->BitmapBuilt());
    // Right and bottom are one past the last opaque column (5) and row (4).
    EXPECT_EQ(frame->FrameRect(), (vcl::TRect{3, 2, 6, 5}));
    EXPECT_EQ(FramePixels(frame), (Bytes{3, 1, 2, 1, 2, 3, 2, 3, 1}));
    // The screen keeps its size; only the frame shrinks.
    EXPECT_EQ(doc.GetWidth(), 10);
    EXPECT_EQ(doc.GetHeight(), 10);
}

// One frame is opaque, one restores the background, and one has no control block, so it has no
// transparent index to trim. Cropping the restoring frame would shrink the area its disposal
// clears. All three keep their full rectangles, whether trimmed directly or through Optimize.
TEST(GifOptimize, TrimLeavesOpaqueAndBackgroundRestoringFramesUncropped) {
    TGifDocument doc;
    OptGlobalColors(doc, 4);
    Bytes pixels(16, 0);
    pixels[5] = 2;
    TGifFrame* opaque = AddFrame(doc, 4, 4, pixels);
    OptGce(opaque, 1, 10);
    TGifFrame* restoring = AddFrame(doc, 4, 4, pixels);
    OptGce(restoring, 2, 10, 0);
    TGifFrame* frame = AddFrame(doc, 4, 4, pixels);
    frame->TrimTransparentBorder();
    doc.Optimize(opTrimTransparent, rdNone, dtClosestColor, 8);
    for (TGifFrame* f : {opaque, restoring, frame})
        EXPECT_EQ(f->FrameRect(), (vcl::TRect{0, 0, 4, 4}));
}

TEST(GifOptimize, TrimKeepsAFrameWhoseCropWouldStartBeyondTheLargestScreen) {
    TGifDocument doc;
    OptGlobalColors(doc, 4);
    Bytes pixels(20, 0);
    // The only opaque pixels are in column 9 of both rows.
    pixels[9] = pixels[19] = 1;
    // A crop would start at left 65530 + 9 = 65539, past the 16-bit limit of 65535, so the frame
    // must keep its position and width.
    TGifFrame* frame = AddFrame(doc, 10, 2, pixels, 65530, 0);
    OptGce(frame, 1, 10, 0);
    frame->TrimTransparentBorder();
    EXPECT_EQ(frame->Descriptor().Left, 65530);
    EXPECT_EQ(frame->Descriptor().Width, 10);
}

TEST(GifOptimize, TrimOnItsOwnClearsAFrameWithoutOpaquePixels) {
    TGifDocument doc;
    OptGlobalColors(doc, 4);
    // Every pixel uses transparent index 2, so there is nothing opaque to keep.
    TGifFrame* frame = AddFrame(doc, 3, 3, Bytes(9, 2), 1, 1);
    OptGce(frame, 0, 10, 2);
    frame->TrimTransparentBorder();
    EXPECT_TRUE(frame->IsEmpty());
    // Trimming an invisible frame on its own empties it and removes all its blocks, the control
    // block included.
    EXPECT_EQ(frame->GetExtensionList()->ItemCount(), 0);
}

// A frame without opaque pixels goes only where the screen it leaves is the one before it and its time fits
// in that frame's; its time goes to the frame before it.
TEST(GifOptimize, TrimRemovesInvisibleFramesWithoutChangingTheTiming) {
    // Each case fixes the frame before (its disposal, transparency, control block and delay) and
    // the invisible frame's disposal. It says whether the invisible frame goes, and what delay the
    // frame before ends with: its own delay plus the invisible frame's 20 when removed. 65515 + 20
    // = 65535 still fits 16 bits, while 65530 + 20 = 65550 does not. A restoring disposal on
    // either frame makes the invisible frame's screen differ from the one before.
    struct Case {
        const char* name;
        int previousDisposal;
        bool previousTransparent;
        bool previousHasControl;
        int disposal;
        int previousDelay;
        bool removed;
        int expectedPreviousDelay;
    } cases[] = {
        {"opaque previous", 1, false, true, 1, 10, true, 30},
        {"transparent previous", 0, true, true, 0, 10, true, 30},
        {"previous without control block", 0, false, false, 3, 0, true, 20},
        {"time that just fits the frame before", 1, false, true, 1, 65515, true, 65535},
        {"time past what the frame before holds", 1, false, true, 1, 65530, false, 65530},
        {"previous restores background", 2, false, true, 1, 10, false, 10},
        {"previous restores previous", 3, false, true, 1, 10, false, 10},
        {"own disposal restores background", 1, false, true, 2, 10, false, 10},
    };
    for (const Case& c : cases) {
        TGifDocument doc;
        OptGlobalColors(doc, 4);
        // The frame before covers the 4 x 4 screen in index 1.
        TGifFrame* previous = AddFrame(doc, 4, 4, Bytes(16, 1));
        if (c.previousHasControl)
            OptGce(previous, c.previousDisposal, c.previousDelay, c.previousTransparent ? 3 : -1);
        // The invisible frame is all index 2, its transparent index, with a delay of 20 and a
        // comment block that must survive.
        TGifFrame* invisible = AddFrame(doc, 4, 4, Bytes(16, 2));
        OptGce(invisible, c.disposal, 20, 2);
        auto* comment = new TGifCommentExtension(invisible);
        comment->Lines().Add("kept");
        invisible->GetExtensionList()->AppendItem(comment);
        // The last frame covers the screen in index 0 with its own delay of 5.
        TGifFrame* last = AddFrame(doc, 4, 4, Bytes(16, 0));
        OptGce(last, 0, 5);
        auto before = OptCompose(doc);
        doc.Optimize(opTrimTransparent, rdNone, dtClosestColor, 8);
        EXPECT_EQ(doc.FrameCount(), c.removed ? 2 : 3) << c.name;
        // Even a frame before that had no control block must have one afterwards, to hold the
        // moved time.
        ASSERT_NE(previous->GetControlExtension(), nullptr) << c.name;
        EXPECT_EQ(previous->GetControlExtension()->GetDelayTime(), c.expectedPreviousDelay) << c.name;
        if (c.removed) {
            // The comment moved to the next frame, in front of its own blocks.
            auto* moved = dynamic_cast<TGifCommentExtension*>(last->GetExtensionList()->ExtensionAt(0));
            ASSERT_NE(moved, nullptr) << c.name;
            EXPECT_EQ(moved->Lines()[0], "kept");
            // The next frame keeps its own delay of 5; the moved time went to the frame before,
            // not here.
            EXPECT_EQ(last->GetControlExtension()->GetDelayTime(), 5);
        }
        EXPECT_EQ(OptCompose(doc), before) << c.name;
    }
}

// Invisible frames whose time the frame before cannot take on (a frame holds at most 655.35 s) stay as one
// transparent pixel: the animation keeps its whole time, also once written and read back.
TEST(GifOptimize, InvisibleFramesKeepTheWholeTimeOfLongAnimations) {
    // The delays show why frames stay. 60000 + 60000 exceeds 65535, so the invisible frame cannot
    // join the frame before. In the second case 30000 + 30000 = 60000 fits, but not with the frame
    // before's 60000, so the two invisible frames become one. In the third case one 60000 joins
    // the 100, and the other cannot follow. An invisible first frame is kept as it stands.
    struct Case {
        const char* name;
        std::vector<int> delays;
        std::vector<bool> invisible;
        int frames;
    } cases[] = {
        {"600 s, 600 s invisible, 1 s", {60000, 60000, 100}, {false, true, false}, 3},
        {"two invisible frames that fit together, not with the frame before",
         {60000, 30000, 30000, 100}, {false, true, true, false}, 3},
        {"two invisible frames that each fit the frame before, not together",
         {100, 60000, 60000, 100}, {false, true, true, false}, 3},
        {"an invisible first frame", {60000, 60000, 100}, {true, false, false}, 3},
    };
    for (const Case& c : cases) {
        TGifDocument doc;
        OptGlobalColors(doc, 4);
        // Index 2 is transparent; the visible frames show 0, 1 and 3 in turn.
        for (size_t i = 0; i < c.delays.size(); ++i) {
            // Frames 0, 1, 2, 3 show 0, 1, 3, 0: the value 2 is replaced by 3 because 2 is the
            // transparent index.
            const uint8_t shown = uint8_t(i % 3 == 2 ? 3 : i % 3);
            // Every frame keeps the screen (disposal 1) and has transparent index 2; invisible
            // frames are filled with it.
            OptGce(AddFrame(doc, 2, 2, Bytes(4, c.invisible[i] ? 2 : shown)), 1, c.delays[i], 2);
        }
        const int64_t total = OptTotalDelay(doc);
        const auto before = OptCompose(doc);
        doc.Optimize(OptAll, rdNone, dtClosestColor, 8);
        EXPECT_EQ(doc.FrameCount(), c.frames) << c.name;
        EXPECT_EQ(OptTotalDelay(doc), total) << c.name;
        EXPECT_EQ(OptCompose(doc), before) << c.name;
        // After writing and reading back the total must still match, so no delay was cut when
        // written.
        auto reread = LoadBytes(SaveBytes(doc));
        EXPECT_EQ(OptTotalDelay(*reread->Doc), total) << c.name;
    }
}

TEST(GifOptimize, TrimKeepsTheFirstAndTheLastFrameEvenWhenInvisible) {
    TGifDocument doc;
    OptGlobalColors(doc, 4);
    // The first frame is invisible: all of it is its transparent index 2.
    TGifFrame* first = AddFrame(doc, 4, 4, Bytes(16, 2));
    OptGce(first, 0, 7, 2);
    // The middle frame is opaque and has no control block.
    AddFrame(doc, 4, 4, Bytes(16, 1));
    // The last frame is invisible too: all of it is its transparent index 3.
    TGifFrame* last = AddFrame(doc, 4, 4, Bytes(16, 3), 0, 0);
    OptGce(last, 1, 9, 3);
    doc.Optimize(opTrimTransparent, rdNone, dtClosestColor, 8);
    ASSERT_EQ(doc.FrameCount(), 3);
    for (TGifFrame* f : {first, last}) {
        // Each is reduced to one transparent pixel rather than removed, and keeps its own delay.
        EXPECT_EQ(f->GetPixelCount(), 1);
        EXPECT_TRUE(f->GetTransparentFrame());
    }
    EXPECT_EQ(first->GetControlExtension()->GetDelayTime(), 7);
    EXPECT_EQ(last->GetControlExtension()->GetDelayTime(), 9);
}

TEST(GifOptimize, BlankUnchangedMakesRepeatedPixelsTransparent) {
    TGifDocument doc;
    Bytes pixels;
    // The pixels are 0..9 and then 0..5, using all ten local entries.
    for (int i = 0; i < 16; ++i)
        pixels.push_back(uint8_t(i % 10));
    TGifFrame* frames[2];
    for (auto& frame : frames) {
        frame = AddFrame(doc, 4, 4, pixels);
        // Each frame gets its own 10-entry local table, with entry c set to (c * 20, 5, 7).
        for (int c = 0; c < 10; ++c)
            frame->GetLocalColorMap()->AppendColor(OptRgb(c * 20, 5, 7));
    }
    auto before = OptCompose(doc);
    // A bitmap made from the old pixels goes with them.
    ASSERT_NE(frames[1]->FrameBitmap(), nullptr);
    // The frames have no control blocks, so the second one must get one to become transparent.
    doc.Optimize(opBlankUnchanged, rdNone, dtClosestColor, 8);
    EXPECT_FALSE(frames[1]->BitmapBuilt());
    EXPECT_EQ(FramePixels(frames[0]), pixels);
    // Every pixel repeats frame 0, so all of them become index 10, one past the old ten entries.
    EXPECT_EQ(FramePixels(frames[1]), Bytes(16, 10));
    ASSERT_EQ(frames[1]->GetLocalColorMap()->GetEntryCount(), 11);
    // The appended transparent entry is black.
    EXPECT_EQ(frames[1]->GetLocalColorMap()->Entry(10), (TGifRGB{0, 0, 0}));
    ASSERT_NE(frames[1]->GetControlExtension(), nullptr);
    EXPECT_TRUE(frames[1]->GetTransparentFrame());
    EXPECT_EQ(frames[1]->GetControlExtension()->GetTransparentIndex(), 10);
    EXPECT_EQ(OptCompose(doc), before);
}

TEST(GifOptimize, BlankUnchangedComparesColoursAcrossTables) {
    TGifDocument doc;
    // (comment above names the three entries.)
    OptGlobalColors(doc, 3); // 0 black, 1 (40,90,17), 2 (80,180,34)
    TGifFrame* previous = AddFrame(doc, 3, 1, {1, 2, 0});
    OptGce(previous, 1, 10, 0);
    TGifFrame* frame = AddFrame(doc, 3, 1, {0, 0, 1}, 0, 0);
    frame->GetLocalColorMap()->AppendColor(OptRgb(40, 90, 17));
    frame->GetLocalColorMap()->AppendColor(OptRgb(80, 180, 34));
    // Same colour as the previous frame's pixel; different colour; above a transparent pixel.
    frame->BlankUnchangedPixels(previous);
    // Colours are compared, not indices: local entry 0 matches global entry 1, so only the first
    // pixel becomes the new entry 2. The last pixel stays, because the screen under it was never
    // drawn.
    EXPECT_EQ(FramePixels(frame), (Bytes{2, 0, 1}));
    EXPECT_EQ(frame->GetControlExtension()->GetTransparentIndex(), 2);
    EXPECT_EQ(frame->GetLocalColorMap()->GetEntryCount(), 3);
}

TEST(GifOptimize, BlankUnchangedLeavesFramesThatCannotGetATransparentEntry) {
    // A frame is left untouched when its table, local or (with no local one) global, already has
    // 256 entries and cannot take a transparent entry. It is also left untouched when the frame
    // before restores the screen, so its pixels are not what lies underneath.
    struct Case {
        const char* name;
        int localEntries;
        int globalEntries;
        int previousDisposal;
    } cases[] = {
        {"full local table", 256, 4, 1},
        {"full global table", 0, 256, 1},
        {"previous restores background", 4, 4, 2},
        {"previous restores previous", 4, 4, 3},
    };
    for (const Case& c : cases) {
        TGifDocument doc;
        OptGlobalColors(doc, c.globalEntries);
        TGifFrame* previous = AddFrame(doc, 2, 2, Bytes(4, 1));
        OptGce(previous, c.previousDisposal, 10);
        TGifFrame* frame = AddFrame(doc, 2, 2, Bytes(4, 1));
        for (int i = 0; i < c.localEntries; ++i)
            frame->GetLocalColorMap()->AppendColor(
                i == 1 ? TGifColorMap::RGBToColor(doc.GlobalColorMap()->Entry(1)) : OptRgb(i, 255 - i, 3));
        frame->BlankUnchangedPixels(previous);
        EXPECT_EQ(FramePixels(frame), Bytes(4, 1)) << c.name;
        // No control block is created when blanking does not happen.
        EXPECT_EQ(frame->GetControlExtension(), nullptr) << c.name;
        EXPECT_EQ(frame->GetLocalColorMap()->GetEntryCount(), c.localEntries) << c.name;
    }
}

// The transparent entry of another frame is shared only when this frame does not show that entry's colour.
TEST(GifOptimize, BlankUnchangedSharesAnotherFramesTransparentEntryOnlyWhenUnused) {
    for (bool usesIt : {false, true}) {
        TGifDocument doc;
        OptGlobalColors(doc, 4);
        // The holder frame's transparent entry is global index 3.
        TGifFrame* holder = AddFrame(doc, 2, 1, {3, 0});
        OptGce(holder, 1, 10, 3);
        TGifFrame* previous = AddFrame(doc, 2, 1, {1, 2});
        // Pixel 0 repeats the frame before and gets blanked. Pixel 1 either shows colour 3, which
        // rules out sharing entry 3, or shows 0.
        TGifFrame* frame = AddFrame(doc, 2, 1, {1, uint8_t(usesIt ? 3 : 0)});
        auto before = OptCompose(doc);
        frame->BlankUnchangedPixels(previous);
        // When entry 3 cannot be shared, a new global entry 4 is appended, giving 5 entries.
        int expected = usesIt ? 4 : 3;
        EXPECT_EQ(frame->GetControlExtension()->GetTransparentIndex(), expected) << usesIt;
        EXPECT_EQ(FramePixels(frame), (Bytes{uint8_t(expected), uint8_t(usesIt ? 3 : 0)})) << usesIt;
        EXPECT_EQ(doc.GlobalColorMap()->GetEntryCount(), usesIt ? 5 : 4);
        EXPECT_EQ(OptCompose(doc), before) << usesIt;
    }
}

// Over a whole document a frame shares the transparent entry of the first frame, in frame order, whose entry
// it does not show, including the entries of frames made transparent earlier in the same pass.
TEST(GifOptimize, BlankUnchangedSharesTheFirstEntryItDoesNotShow) {
    {
        TGifDocument doc;
        OptGlobalColors(doc, 5);
        OptGce(AddFrame(doc, 2, 1, {3, 0}), 1, 10, 3);
        OptGce(AddFrame(doc, 2, 1, {2, 4}), 1, 10, 2);
        AddFrame(doc, 2, 1, {1, 3});
        TGifFrame* last = AddFrame(doc, 2, 1, {1, 3});
        auto before = OptCompose(doc);
        doc.Optimize(opBlankUnchanged, rdNone, dtClosestColor, 8);
        // The last frame repeats frame 2 and shows colour 3, so frame 0's entry 3 is passed over
        // and frame 1's entry 2 is shared. No entry is added.
        EXPECT_EQ(FramePixels(last), (Bytes{2, 2}));
        EXPECT_EQ(last->TransparentIndex(), 2);
        EXPECT_EQ(doc.GlobalColorMap()->GetEntryCount(), 5);
        EXPECT_EQ(OptCompose(doc), before);
    }
    {
        // Frames 1 and 2 repeat frame 0: frame 2 gets a new entry first, frame 1 shares it.
        TGifDocument doc;
        OptGlobalColors(doc, 2);
        TGifFrame* frames[3];
        for (auto& frame : frames)
            frame = AddFrame(doc, 1, 1, {0});
        doc.Optimize(opBlankUnchanged, rdNone, dtClosestColor, 8);
        EXPECT_EQ(doc.GlobalColorMap()->GetEntryCount(), 3);
        // Frame 0 has nothing before it to repeat, so it stays opaque.
        EXPECT_EQ(frames[0]->TransparentIndex(), -1);
        EXPECT_EQ(frames[1]->TransparentIndex(), 2);
        EXPECT_EQ(frames[2]->TransparentIndex(), 2);
    }
}

TEST(GifOptimize, BlankUnchangedSkipsFramesRestoringThePreviousScreen) {
    TGifDocument doc;
    OptGlobalColors(doc, 4);
    // The base frame keeps the screen with pixels {1, 2}.
    TGifFrame* base = AddFrame(doc, 2, 1, {1, 2});
    OptGce(base, 1, 10);
    TGifFrame* passing = AddFrame(doc, 2, 1, {3, 3});
    // The passing frame restores the previous screen after its shot.
    OptGce(passing, 3, 10);
    TGifFrame* frame = AddFrame(doc, 2, 1, {1, 3});
    auto before = OptCompose(doc);
    doc.Optimize(opBlankUnchanged, rdNone, dtClosestColor, 8);
    // Compared with the first frame: the passing frame's pixels are gone from the screen by then.
    EXPECT_EQ(FramePixels(frame), (Bytes{4, 3}));
    EXPECT_EQ(OptCompose(doc), before);
}

TEST(GifOptimize, CleanUpRemovesBlocksViewersDoNotNeed) {
    TGifDocument doc;
    OptGlobalColors(doc, 4);
    TGifFrame* first = AddFrame(doc, 2, 2, Bytes(4, 1));
    // The first frame gets a loop, a comment, an unknown application block and a control block
    // with nothing to say.
    auto* loop = new TGifLoopExtension(first);
    first->GetExtensionList()->AppendItem(loop);
    auto* comment = new TGifCommentExtension(first);
    first->GetExtensionList()->AppendItem(comment);
    auto* app = new TGifUnknownAppExtension(first);
    first->GetExtensionList()->AppendItem(app);
    OptGce(first, 1, 0); // nothing to say: goes
    TGifFrame* second = AddFrame(doc, 2, 2, Bytes(4, 2));
    // The second frame gets a loop and a text block, plus a control block with a delay.
    second->GetExtensionList()->AppendItem(new TGifLoopExtension(second));
    second->GetExtensionList()->AppendItem(new TGifTextExtension(second));
    OptGce(second, 1, 10); // a delay: stays
    // A frame with no image, holding only a comment: clean-up removes it, leaving two frames.
    TGifFrame* trailing = new TGifFrame(&doc);
    doc.AppendFrame(trailing);
    trailing->GetExtensionList()->AppendItem(new TGifCommentExtension(trailing));

    doc.Optimize(opCleanUp, rdNone, dtClosestColor, 8);
    ASSERT_EQ(doc.FrameCount(), 2);
    // On the first frame only the loop remains.
    ASSERT_EQ(first->GetExtensionList()->ItemCount(), 1);
    EXPECT_EQ(first->GetExtensionList()->ExtensionAt(0), loop);
    EXPECT_EQ(first->GetControlExtension(), nullptr);
    // The second frame keeps only its control block; its loop and text blocks go.
    ASSERT_EQ(second->GetExtensionList()->ItemCount(), 1);
    EXPECT_EQ(second->GetControlExtension()->GetDelayTime(), 10);
}

TEST(GifOptimize, CleanUpOfControlBlocks) {
    // The control block goes when it has delay 0, keep disposal, no user input and no
    // transparency. It stays when any of these is set. On a lone frame it goes even with a delay
    // and a restoring disposal.
    struct Case {
        const char* name;
        int frames;
        int disposal;
        int delay;
        bool userInput;
        int transparent;
        bool kept;
    } cases[] = {
        {"delay 0, keep", 2, 1, 0, false, -1, false},
        {"delay 10", 2, 0, 10, false, -1, true},
        {"user input", 2, 0, 0, true, -1, true},
        {"transparency", 2, 0, 0, false, 1, true},
        {"restore background", 2, 2, 0, false, -1, true},
        {"single frame with delay and disposal", 1, 2, 50, false, -1, false},
    };
    for (const Case& c : cases) {
        TGifDocument doc;
        OptGlobalColors(doc, 4);
        TGifFrame* frame = AddFrame(doc, 2, 2, {0, 1, 2, 3});
        TGifGraphicControlExtension* control = OptGce(frame, c.disposal, c.delay, c.transparent);
        control->SetUserInputFlag(c.userInput);
        // A second frame follows in all but the lone-frame case.
        if (c.frames == 2)
            OptGce(AddFrame(doc, 1, 1, {3}), 0, 10);
        doc.Optimize(opCleanUp, rdNone, dtClosestColor, 8);
        EXPECT_EQ(frame->GetControlExtension() != nullptr, c.kept) << c.name;
    }
}

TEST(GifOptimize, CleanUpLoopBlocks) {
    // The loop block stays only on frame 0 of a multi-frame document. A copy on frame 1 is
    // dropped, a loop found only on frame 1 moves to frame 0, and a lone frame loses it.
    struct Case {
        const char* name;
        bool onFirst;
        bool onSecond;
        int frames;
        bool firstHasOne;
        bool secondHasOne;
    } cases[] = {
        {"on frame 0 of two", true, false, 2, true, false},
        {"on frame 0 of one", true, false, 1, false, false},
        {"on frames 0 and 1", true, true, 2, true, false},
        {"only on frame 1 moves to frame 0", false, true, 2, true, false},
    };
    for (const Case& c : cases) {
        TGifDocument doc;
        OptGlobalColors(doc, 4);
        TGifFrame* first = AddFrame(doc, 2, 2, Bytes(4, 1));
        if (c.onFirst) {
            auto* loop = new TGifLoopExtension(first);
            loop->SetLoopCount(3);
            first->GetExtensionList()->AppendItem(loop);
        }
        TGifFrame* second = nullptr;
        if (c.frames == 2) {
            second = AddFrame(doc, 2, 2, Bytes(4, 2));
            if (c.onSecond) {
                auto* loop = new TGifLoopExtension(second);
                loop->SetLoopCount(3);
                second->GetExtensionList()->AppendItem(loop);
            }
        }
        doc.Optimize(opCleanUp, rdNone, dtClosestColor, 8);
        // Counts the loop blocks on a frame (0 for a null frame) and checks that each one kept its
        // loop count of 3.
        auto loops = [](TGifFrame* f) {
            int n = 0;
            for (int i = 0; f && i < f->GetExtensionList()->ItemCount(); ++i)
                if (auto* loop = dynamic_cast<TGifLoopExtension*>(f->GetExtensionList()->ExtensionAt(i))) {
                    EXPECT_EQ(loop->GetLoopCount(), 3);
                    ++n;
                }
            return n;
        };
        EXPECT_EQ(loops(first), c.firstHasOne ? 1 : 0) << c.name;
        EXPECT_EQ(loops(second), c.secondHasOne ? 1 : 0) << c.name;
    }
}

TEST(GifOptimize, SortingTheGlobalTableKeepsTheBackgroundColour) {
    TGifDocument doc;
    OptGlobalColors(doc, 4);
    // Entry 2 is made the background, so sorting must keep it although no pixel uses it.
    doc.GetHeader()->ScreenDescriptor().BackgroundIndex = 2;
    TGifColor background = doc.ScreenBackgroundColor();
    AddFrame(doc, 2, 2, {3, 3, 3, 1});
    doc.Optimize(opSortColorTables, rdNone, dtClosestColor, 8);
    EXPECT_EQ(doc.GlobalColorMap()->GetEntryCount(), 3);
    EXPECT_TRUE(doc.GlobalColorMap()->GetSortedFlag());
    // The pixels use only entries 3 and 1. Entry 0 is pruned and entry 2 stays as the background,
    // leaving 3 entries, with the old entry 3 moved first.
    EXPECT_EQ(FramePixels(doc.Frame(0)), (Bytes{0, 0, 0, 1}));
    // The background index is remapped, so the screen background keeps its colour.
    EXPECT_EQ(doc.ScreenBackgroundColor(), background);
}

// Frames change under no painter: both operations stop the running ones first.
TEST(GifOptimize, RunningPaintersAreStoppedFirst) {
    // Installs a manual clock for the test's scope.
    win::ManualClock clock(0);
    win::ScopedClock scoped(clock);
    for (bool merge : {false, true}) {
        auto doc = OptRandomAnimation(5);
        auto target = std::make_unique<vcl::TBitmap>();
        target->SetPixelFormat(vcl::pf32bit);
        target->SetSize(doc->GetWidth(), doc->GetHeight());
        TGifPaintOptions options;
        for (TGifPaintOption o : {gpoThreaded, gpoStepFrames, gpoRepeat, gpoRepeatForever})
            options.Include(o);
        TGifPainter* painter = nullptr;
        // A threaded painter that steps frames and repeats forever, so it is still running when
        // the document changes.
        ASSERT_NE(doc->StartPainter(&painter, target->GetCanvas(), {0, 0, doc->GetWidth(), doc->GetHeight()},
                                    options),
                  nullptr);
        painter->Start();
        // Pumps synchronisation until the blocked-wait count turns non-zero, up to 200000 rounds,
        // yielding when nothing was synchronised.
        for (int i = 0; i < 200000 && win::GetBlockedWaitCount() == 0; ++i)
            if (!vcl::CheckSynchronize(0))
                win::Sleep(0);
        if (merge)
            doc->OptimizeToGlobalColorMap();
        else
            doc->Optimize(OptAll, rdNone, dtClosestColor, 8);
        // Stopping the painter clears the pointer StartPainter filled in.
        EXPECT_EQ(painter, nullptr) << merge;
        // The painter list is locked to read its count and then unlocked.
        EXPECT_EQ(doc->GetPainters()->LockList()->GetCount(), 0) << merge;
        doc->GetPainters()->UnlockList();
    }
    // Collects the stopped painters once both runs are done.
    ReapEndedPainters();
}

// Some encoders give a frame a transparent index just beyond its table, which no pixel can use.
TEST(GifOptimize, ATransparentIndexBeyondTheTableHidesNoColour) {
    GifBuilder gif;
    gif.Header(4, 1, 2).Descriptor(0, 0, 4, 1).Add({2}).SubBlocks(ReferenceLzw({1, 1, 2, 0}, 2));
    gif.Gce(1, 10, 4).Descriptor(0, 0, 4, 1).Add({2}).SubBlocks(ReferenceLzw({0, 3, 3, 3}, 2)).Trailer();
    // Runs sorting alone and then every step, each on a fresh load. The shots must match right
    // after the call and again after a save and reload.
    for (TGifOptimizeOptions options : {TGifOptimizeOptions(opSortColorTables), OptAll}) {
        auto loaded = LoadBytes(gif.b);
        TGifDocument& doc = *loaded->Doc;
        auto before = OptCompose(doc);
        doc.Optimize(options, rdNone, dtClosestColor, 8);
        EXPECT_EQ(OptCompose(doc), before) << int(options);
        EXPECT_EQ(OptCompose(*LoadBytes(SaveBytes(doc))->Doc), before) << int(options);
    }
}

// Every step together, on random animations: the viewer sees the same screens for the same time, and the
// result can be written and read back.
TEST(GifOptimize, EveryOptionKeepsWhatTheAnimationShows) {
    // 400 seeds of random animations.
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        auto doc = OptRandomAnimation(seed);
        auto before = OptCompose(*doc);
        int64_t delay = OptTotalDelay(*doc);
        doc->Optimize(OptAll, rdNone, dtClosestColor, 8);
        // ASSERT stops at the first seed whose screens differ and names it.
        ASSERT_EQ(OptCompose(*doc), before) << "seed " << seed;
        EXPECT_EQ(OptTotalDelay(*doc), delay) << "seed " << seed;
        // The optimized document must write and read back to the same screens.
        auto reread = LoadBytes(SaveBytes(*doc));
        ASSERT_EQ(OptCompose(*reread->Doc), before) << "seed " << seed;
        // Merging the tables afterwards: the colours fit, so nothing changes on the screen either.
        reread->Doc->OptimizeToGlobalColorMap();
        ASSERT_EQ(OptCompose(*reread->Doc), before) << "seed " << seed;
        // The merged result must also write and read back without throwing.
        EXPECT_NO_THROW(LoadBytes(SaveBytes(*reread->Doc))) << "seed " << seed;
    }
}

} // namespace
