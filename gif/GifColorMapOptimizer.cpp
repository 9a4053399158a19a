/*
 * Merges a GIF document's global and local colour tables into one global table. THistogram counts,
 * for one source table, how often each entry is used by the frames that draw with it, drops unused
 * entries and later rewrites those frames' pixels. TColorMapOptimizer::Optimize runs the steps in
 * order. It counts every table, prunes each one and folds identical colours from different tables
 * into one entry. It keeps the most used colours, with a slot for transparency when any frame
 * needs one, and sends the rest to their nearest kept colour. Install then replaces the tables and
 * rewrites pixels, transparency and the background index.
 */
#include "gif/GifColorMapOptimizer.h"

#include "gif/GifDocument.h"
#include "gif/GifOptimize.h"
#include "platform/vcl/Scope.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

namespace gif {

namespace {

constexpr int32_t MergeMaxUseCount = std::numeric_limits<int32_t>::max();

// Adds b to a but stops at the int32 maximum instead of wrapping: INT32_MAX - 1 plus 5 gives
// INT32_MAX.
int32_t MergeSaturatedAdd(int32_t a, int64_t b) {
    return int32_t(std::min<int64_t>(int64_t(a) + b, MergeMaxUseCount));
}

// Packs red into the low byte, as TGifColorMap::RGBToColor does, so equal colours give equal words
// and FoldEqualColors can compare them directly.
uint32_t MergeColorWord(const TGifRGB& rgb) {
    return uint32_t(rgb.Red) | uint32_t(rgb.Green) << 8 | uint32_t(rgb.Blue) << 16;
}

TGifRGB MergeWordToRGB(uint32_t word) {
    return {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16)};
}

// How far apart two colours look, channel by channel.
int32_t MergeColorDistance(uint32_t a, uint32_t b) {
    // This is the sum of the absolute channel differences: (10, 20, 30) against (12, 18, 30) gives
    // 2 + 2 + 0 = 4.
    return std::abs(int32_t(a & 0xFF) - int32_t(b & 0xFF)) +
           std::abs(int32_t((a >> 8) & 0xFF) - int32_t((b >> 8) & 0xFF)) +
           std::abs(int32_t((a >> 16) & 0xFF) - int32_t((b >> 16) & 0xFF));
}

} // namespace

// Each table colour starts as a used entry. FUsedEntries and the optimizer's merged list hold
// pointers into FEntries, so FEntries must not be resized after this. A null table gives an empty
// histogram.
THistogram::THistogram(TGifColorMap* colorMap) : FColorMap(colorMap) {
    int32_t count = colorMap ? colorMap->GetEntryCount() : 0;
    FEntries.resize(size_t(count));
    FUsedEntries.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        THistogramEntry& entry = FEntries[size_t(i)];
        entry.OldIndex = i;
        entry.Color = MergeColorWord(colorMap->Entry(i));
        FUsedEntries.push_back(&entry);
    }
}

// Returns whether this frame needs a transparent entry in the merged table: some pixel draws its
// transparent index, or readers see the transparency without one. An empty frame is neither
// counted nor remembered for RemapFrames.
bool THistogram::CountFrame(TGifFrame* frame) {
    if (frame->IsEmpty())
        return false;
    FCountedFrames.push_back(frame);
    TGifGraphicControlExtension* control = frame->GetControlExtension();
    bool transparent = frame->GetTransparentFrame() && control;
    int32_t transparentIndex = transparent ? control->GetTransparentIndex() : -1;

    // Count every byte value first: one pass over the pixels without branches.
    uint8_t* pixels = frame->GetPixels();
    int64_t pixelCount = frame->GetPixelCount();
    int64_t counts[256] = {};
    for (int64_t i = 0; i < pixelCount; ++i)
        ++counts[pixels[i]];

    // Pixels at the transparent index are not a use of that entry: a true result here sets
    // transparency for the merge, and RemapFrames then sends them to the transparent entry, so
    // their count is dropped.
    bool used = transparent && counts[transparentIndex] > 0;
    if (transparent)
        counts[transparentIndex] = 0;
    // Indices beyond the table point at no colour: they become entry 0, one issue per pixel.
    int32_t entryCount = GetCount();
    int64_t repaired = 0;
    for (int32_t v = entryCount; v < 256; ++v)
        repaired += counts[v];
    if (repaired > 0) {
        const std::string issue = "Color not in color table";
        for (int64_t i = 0; i < pixelCount; ++i) {
            // The transparent value is skipped here as well, so a transparent index beyond the
            // table is left as it is.
            if (pixels[i] >= entryCount && pixels[i] != transparentIndex) {
                pixels[i] = 0;
                frame->ReportIssue(1, issue);
            }
        }
        // Every repaired pixel now draws entry 0, so entry 0 takes their uses.
        counts[0] += repaired;
    }
    // Counts saturate; the rest of the frame is still looked at so that its transparency is seen.
    for (int32_t v = 0; v < entryCount; ++v)
        if (counts[v] > 0)
            FEntries[size_t(v)].UseCount = MergeSaturatedAdd(FEntries[size_t(v)].UseCount, counts[v]);

    // A transparent index no pixel uses goes, unless readers see the frame's transparency all the same.
    if (transparent && !used) {
        if (TransparencyShowsWithoutPixels(frame))
            return true;
        // With no pixel and no visible effect, the transparency is switched off and the index
        // reset to 0.
        control->SetTransparentIndex(0);
        control->SetTransparentFlag(false);
    }
    return used;
}

// Indices outside the table are ignored.
void THistogram::CountExtraUse(int32_t index) {
    if (index >= 0 && index < GetCount())
        FEntries[size_t(index)].UseCount = MergeSaturatedAdd(FEntries[size_t(index)].UseCount, 1);
}

// Sorts the used list by use, most first, keeping table order among equal counts; entries with no
// use are marked -1 and dropped. Uses 3, 0 and 7 give the order 2, 0, 1 and a result of 2.
int32_t THistogram::Prune() {
    std::stable_sort(
        FUsedEntries.begin(), FUsedEntries.end(),
        [](const THistogramEntry* a, const THistogramEntry* b) { return a->UseCount > b->UseCount; });
    auto firstUnused = std::find_if(FUsedEntries.begin(), FUsedEntries.end(),
                                    [](const THistogramEntry* e) { return e->UseCount == 0; });
    for (auto it = firstUnused; it != FUsedEntries.end(); ++it)
        (*it)->UseCount = -1;
    FUsedEntries.erase(firstUnused, FUsedEntries.end());
    return int32_t(FUsedEntries.size());
}

// The table maps old index to new for the used entries; values with no such entry, pruned ones
// included, map to 0. Only frames recorded by CountFrame are rewritten.
void THistogram::RemapFrames(bool usesTransparency, uint8_t transparentIndex) {
    uint8_t table[256] = {};
    for (const THistogramEntry* entry : FUsedEntries)
        if (entry->NewIndex >= 0 && entry->NewIndex < 256)
            table[entry->OldIndex] = uint8_t(entry->NewIndex);
    for (TGifFrame* frame : FCountedFrames) {
        uint8_t* pixels = frame->GetPixels();
        int64_t pixelCount = frame->GetPixelCount();
        TGifGraphicControlExtension* control = frame->GetControlExtension();
        if (frame->GetTransparentFrame() && control && usesTransparency) {
            uint8_t oldIndex = control->GetTransparentIndex();
            control->SetTransparentIndex(transparentIndex);
            // The transparent index takes the last entry; the other values go through the table.
            uint8_t frameTable[256];
            std::copy(std::begin(table), std::end(table), frameTable);
            // Only in transparent frames does the old transparent value go to the new transparent
            // entry; elsewhere that value goes through the table like any colour.
            frameTable[oldIndex] = transparentIndex;
            for (int64_t i = 0; i < pixelCount; ++i)
                pixels[i] = frameTable[pixels[i]];
        } else {
            for (int64_t i = 0; i < pixelCount; ++i)
                pixels[i] = table[pixels[i]];
        }
    }
}

TColorMapOptimizer::TColorMapOptimizer(TGifDocument* image) : FImage(image) {}

TColorMapOptimizer::~TColorMapOptimizer() = default;

// Order matters here. Pruning comes before the merge so unused entries take no slot, and folding
// comes before BuildNewMap so a colour found in two tables takes a single slot.
void TColorMapOptimizer::Optimize() {
    // The merge would give such a frame colours it never showed.
    if (AnyFrameWithoutColorTable(FImage))
        return;
    // Painters are stopped first, then the painter list stays locked until Optimize returns.
    FImage->StopAllPainters();
    // No painter starts while the frames change.
    vcl::TThreadListLock painters(*FImage->GetPainters());
    CountColors();
    FMergedEntries.clear();
    for (const auto& histogram : FHistograms) {
        histogram->Prune();
        const auto& used = histogram->GetUsedEntries();
        FMergedEntries.insert(FMergedEntries.end(), used.begin(), used.end());
    }
    FoldEqualColors();
    BuildNewMap();
    Install();
}

void TColorMapOptimizer::CountColors() {
    FHistograms.clear();
    FGlobalHistogram = nullptr;
    // Frames that MergeMustAddTransparency picks are remembered for Install and force a
    // transparent entry by themselves.
    FMadeTransparent.clear();
    for (int32_t i = 0; i < FImage->FrameCount(); ++i)
        if (MergeMustAddTransparency(FImage->Frame(i)))
            FMadeTransparent.push_back(FImage->Frame(i));
    FUsesTransparency = !FMadeTransparent.empty();
    TGifGlobalColorMap* global = FImage->GlobalColorMap();
    // An empty global table gets no histogram, and FGlobalHistogram stays null. Otherwise it
    // counts only the non-empty frames without a local table, the ones that draw with it.
    if (global->GetEntryCount() > 0) {
        auto histogram = std::make_unique<THistogram>(global);
        for (int32_t i = 0; i < FImage->FrameCount(); ++i) {
            TGifFrame* frame = FImage->Frame(i);
            if (!frame->IsEmpty() && frame->GetLocalColorMap()->GetEntryCount() == 0)
                FUsesTransparency |= histogram->CountFrame(frame);
        }
        // The screen's background colour is a colour of the animation too: it keeps its entry.
        histogram->CountExtraUse(FImage->GetHeader()->ScreenDescriptor().BackgroundIndex);
        FGlobalHistogram = histogram.get();
        FHistograms.push_back(std::move(histogram));
    }
    // Each non-empty frame with a table of its own gets its own histogram.
    for (int32_t i = 0; i < FImage->FrameCount(); ++i) {
        TGifFrame* frame = FImage->Frame(i);
        if (frame->IsEmpty() || frame->GetLocalColorMap()->GetEntryCount() == 0)
            continue;
        auto histogram = std::make_unique<THistogram>(frame->GetLocalColorMap());
        FUsesTransparency |= histogram->CountFrame(frame);
        FHistograms.push_back(std::move(histogram));
    }
}

// Sorting by colour puts equal colours next to each other. The first of each run takes the uses of
// the rest, which drop to 0 and point to it, so two entries of one colour with uses 3 and 2 become
// 5 and 0.
void TColorMapOptimizer::FoldEqualColors() {
    if (FMergedEntries.empty())
        return;
    std::stable_sort(FMergedEntries.begin(), FMergedEntries.end(),
                     [](const THistogramEntry* a, const THistogramEntry* b) { return a->Color > b->Color; });
    THistogramEntry* representative = FMergedEntries[0];
    for (size_t i = 1; i < FMergedEntries.size(); ++i) {
        THistogramEntry* entry = FMergedEntries[i];
        if (entry->Color == representative->Color) {
            representative->UseCount = MergeSaturatedAdd(representative->UseCount, entry->UseCount);
            entry->UseCount = 0;
            entry->FoldedInto = representative;
        } else {
            representative = entry;
        }
    }
}

void TColorMapOptimizer::BuildNewMap() {
    // The screen's background colour that no pixel shows shares the transparent entry: that entry takes its
    // colour and the background index, instead of a colour of its own that may double the table.
    THistogramEntry* background = nullptr;
    if (FUsesTransparency && FGlobalHistogram) {
        const int32_t index = FImage->GetHeader()->ScreenDescriptor().BackgroundIndex;
        if (index < FGlobalHistogram->GetCount()) {
            THistogramEntry& entry = FGlobalHistogram->Entry(index);
            // Its one use is the screen's (CountExtraUse): a pixel or a colour folded into it would add more.
            if (!entry.FoldedInto && entry.UseCount == 1) {
                background = &entry;
                background->UseCount = 0;
            }
        }
    }
    std::stable_sort(
        FMergedEntries.begin(), FMergedEntries.end(),
        [](const THistogramEntry* a, const THistogramEntry* b) { return a->UseCount > b->UseCount; });
    // With transparency one slot stays free for the transparent entry, so at most 255 colours are
    // kept.
    const size_t limit = FUsesTransparency ? 255 : 256;
    size_t kept = 0;
    // Kept colours take their rank as their new index, so the most used colour becomes 0.
    while (kept < FMergedEntries.size() && kept < limit && FMergedEntries[kept]->UseCount > 0) {
        THistogramEntry* entry = FMergedEntries[kept];
        entry->NewIndex = int32_t(kept);
        FNewMap[kept] = MergeWordToRGB(entry->Color);
        ++kept;
    }
    FNewCount = int32_t(kept);
    // Sorted by use, every representative comes before the duplicates folded into it.
    for (size_t i = kept; i < FMergedEntries.size(); ++i) {
        THistogramEntry* entry = FMergedEntries[i];
        if (entry->UseCount == 0 && entry->FoldedInto) {
            entry->NewIndex = entry->FoldedInto->NewIndex;
            continue;
        }
        // The rest go to the kept colour at the smallest distance. Ties keep the lower index, and
        // with nothing kept the entry maps to 0.
        int32_t best = 0;
        int32_t bestDistance = std::numeric_limits<int32_t>::max();
        for (size_t k = 0; k < kept; ++k) {
            int32_t distance = MergeColorDistance(entry->Color, FMergedEntries[k]->Color);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = int32_t(k);
            }
        }
        entry->NewIndex = best;
    }
    // The transparent entry follows the kept colours: with 10 kept its index is 10 and the table
    // grows to 11. It is black unless the background shares it.
    if (FUsesTransparency) {
        FTransparentIndex = uint8_t(FNewCount);
        FNewMap[size_t(FNewCount)] = background ? MergeWordToRGB(background->Color) : TGifRGB{0, 0, 0};
        if (background)
            background->NewIndex = FTransparentIndex;
        ++FNewCount;
    }
}

// Local tables are emptied, so that the new global table is the only one left.
void TColorMapOptimizer::Install() {
    for (int32_t i = 0; i < FImage->FrameCount(); ++i)
        FImage->Frame(i)->GetLocalColorMap()->RemoveAll();
    TGifGlobalColorMap* global = FImage->GlobalColorMap();
    global->SetTriplets(FNewMap.data(), FNewCount);
    // The new table is ordered by use, so FindColorIndex searches it from the front.
    global->SetSortedFlag(FNewCount > 0);
    // Pixels are remapped once the new table is in place, and each histogram rewrites only the
    // frames it counted.
    for (const auto& histogram : FHistograms)
        histogram->RemapFrames(FUsesTransparency, FTransparentIndex);
    // The entry after every colour: no pixel maps to it.
    for (TGifFrame* frame : FMadeTransparent) {
        TGifGraphicControlExtension* control = MakeControlExtension(frame);
        control->SetTransparentIndex(FTransparentIndex);
        control->SetTransparentFlag(true);
    }

    // A background inside the old global table takes its entry's new index. Any other background
    // that the new table cannot hold falls back to 0.
    uint8_t& background = FImage->GetHeader()->ScreenDescriptor().BackgroundIndex;
    if (FGlobalHistogram && background < FGlobalHistogram->GetCount())
        background = uint8_t(FGlobalHistogram->Entry(background).NewIndex);
    else if (background >= FNewCount)
        background = 0;
    // Bitmaps and palettes were built from the old tables.
    FImage->ResetRendering();
}

} // namespace gif
