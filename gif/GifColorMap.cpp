/*
 * Holds a GIF colour table as packed RGB triplets, with a capacity kept apart from the entry
 * count, and moves it between streams, GDI palettes, device contexts and colour values. Edits such
 * as AppendColor, SetEntryColor and the Copy methods call ColorsChanged. The global table answers
 * that by clearing the document's palette; a local table answers it by replacing its frame's
 * palette. ReorderByUse builds on the virtual CountUsage and RemapPixels: each subclass counts and
 * rewrites the pixels of the frames that draw with it, so entries end up ordered by use with
 * unused ones dropped. FSortedFlag records that order and steers FindColorIndex.
 */
#include "gif/GifColorMap.h"

#include "gif/GifDocument.h"
#include "gif/GifOptimize.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/Streams.h"
#include "platform/win/gdi/Gdi.h"

#include <algorithm>
#include <cstring>

namespace gif {

TGifColorMap::~TGifColorMap() = default;

// Red comes from the low byte, green from the next and blue from the third; the top byte is
// dropped. For 0x00336699 that gives red 0x99, green 0x66 and blue 0x33, and RGBToColor packs them
// back with the top byte zero.
TGifRGB TGifColorMap::ColorToRGB(TGifColor color) {
    auto c = static_cast<uint32_t>(color);
    return {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)};
}

TGifColor TGifColorMap::RGBToColor(const TGifRGB& rgb) {
    return TGifColor(rgb.Red) | (TGifColor(rgb.Green) << 8) | (TGifColor(rgb.Blue) << 16);
}

// The base counts are all zero, each slot tagged with its own index, so that after a sort by count
// the tag still tells which entry a slot came from; subclasses add the uses on top.
void TGifColorMap::CountUsage(TGifUsageHistogram& histogram) {
    for (int32_t i = 0; i < MaxEntries; ++i)
        histogram[i] = {0, i};
}

void TGifColorMap::Assign(vcl::TPersistent* source) {
    if (auto* map = dynamic_cast<TGifColorMap*>(source)) {
        // Returning here matters: RemoveAll would otherwise free the very entries about to be
        // copied.
        if (map == this)
            return;
        RemoveAll();
        FCapacity = map->FCapacity;
        FEntryCount = map->FEntryCount;
        FSortedFlag = map->FSortedFlag;
        FEntries.assign(static_cast<size_t>(FCapacity), TGifRGB{});
        std::copy_n(map->FEntries.begin(), FEntryCount, FEntries.begin());
        ColorsChanged();
        return;
    }
    TPersistent::Assign(source);
}

void TGifColorMap::RemoveAll() {
    FEntries.clear();
    FEntries.shrink_to_fit();
    FCapacity = 0;
    FEntryCount = 0;
    FSortedFlag = false;
}

// Only grows: a count below the current capacity returns at once. A new capacity is 16 for up to
// 16 entries and otherwise rounds up to a multiple of 32, capped at MaxEntries, so 17 gives 32 and
// 40 gives 64.
void TGifColorMap::Reserve(int32_t count) {
    if (count < FCapacity)
        return;
    int32_t capacity = count <= 16 ? 16 : std::min(MaxEntries, (count + 31) / 32 * 32);
    if (!vcl::SetIfChanged(FCapacity, capacity))
        return;
    FEntries.resize(static_cast<size_t>(capacity));
}

// Reads count triplets straight from the stream; a negative count reads nothing and one above
// MaxEntries is cut to MaxEntries. It leaves the table unsorted and does not call ColorsChanged.
void TGifColorMap::ReadTable(vcl::TStream* stream, int32_t count) {
    RemoveAll();
    count = std::clamp(count, 0, MaxEntries);
    Reserve(count);
    uint8_t bytes[3 * MaxEntries];
    ReadExact(stream, bytes, 3 * count);
    for (int32_t i = 0; i < count; ++i)
        FEntries[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    FEntryCount = count;
}

// Writes nothing for an empty table; otherwise the output spans 1 << TableBits() entries, and
// slots past FEntryCount come out as zero bytes from the cleared buffer.
void TGifColorMap::WriteTable(vcl::TStream* stream) const {
    if (FEntryCount == 0)
        return;
    uint8_t bytes[3 * MaxEntries] = {};
    for (int32_t i = 0; i < FEntryCount; ++i) {
        bytes[3 * i] = FEntries[i].Red;
        bytes[3 * i + 1] = FEntries[i].Green;
        bytes[3 * i + 2] = FEntries[i].Blue;
    }
    stream->WriteBuffer(bytes, 3 * (1 << TableBits()));
}

int32_t TGifColorMap::TableBits() const {
    return BitsForColorCount(FEntryCount);
}

// A sorted table holds its most used colours first, so the search runs from the front and a
// duplicate colour resolves to its lowest index; an unsorted table is searched from the back and
// gives the highest. Returns -1 when the colour is absent.
int32_t TGifColorMap::FindColorIndex(TGifColor color) const {
    TGifRGB rgb = ColorToRGB(color);
    if (FSortedFlag) {
        for (int32_t i = 0; i < FEntryCount; ++i)
            if (FEntries[i] == rgb)
                return i;
    } else {
        for (int32_t i = FEntryCount - 1; i >= 0; --i)
            if (FEntries[i] == rgb)
                return i;
    }
    return -1;
}

// Raises once MaxEntries entries exist; otherwise grows the capacity if needed, appends, and
// clears the sorted flag because the new entry was never counted.
int32_t TGifColorMap::AppendColor(TGifColor color) {
    if (FEntryCount >= MaxEntries)
        RaiseGifError("Color table overflow");
    if (FEntryCount >= FCapacity)
        Reserve(FEntryCount + 1);
    FEntries[FEntryCount] = ColorToRGB(color);
    int32_t index = FEntryCount++;
    FSortedFlag = false;
    ColorsChanged();
    return index;
}

int32_t TGifColorMap::FindOrAppendColor(TGifColor color) {
    int32_t index = FindColorIndex(color);
    return index >= 0 ? index : AppendColor(color);
}

// Later entries shift down by one; the capacity and the vector's size stay as they are.
void TGifColorMap::RemoveEntry(int32_t index) {
    if (index < 0 || index >= FEntryCount)
        RaiseGifError("Invalid color index");
    std::copy(FEntries.begin() + index + 1, FEntries.begin() + FEntryCount, FEntries.begin() + index);
    --FEntryCount;
    FSortedFlag = false;
    ColorsChanged();
}

// An index out of range is reported at severity 1 and replaced by 0, so a bad pixel shows the
// first colour; only an empty table turns it into an error.
TGifColor TGifColorMap::EntryColor(int32_t index) {
    if (index < 0 || index >= FEntryCount) {
        ReportIssue(1, "Invalid color index");
        if (FEntryCount == 0)
            RaiseGifError("Color table is empty");
        index = 0;
    }
    return RGBToColor(FEntries[index]);
}

void TGifColorMap::SetEntryColor(int32_t index, TGifColor color) {
    if (index < 0 || index >= FEntryCount)
        RaiseGifError("Invalid color index");
    FEntries[index] = ColorToRGB(color);
    ColorsChanged();
}

// A zero or negative count leaves the table empty without calling ColorsChanged.
void TGifColorMap::CopyFromQuads(const TGifRGBQuad* quads, int32_t count) {
    RemoveAll();
    count = std::clamp(count, 0, MaxEntries);
    if (count == 0)
        return;
    Reserve(count);
    for (int32_t i = 0; i < count; ++i)
        FEntries[i] = {quads[i].Red, quads[i].Green, quads[i].Blue};
    FEntryCount = count;
    ColorsChanged();
}

namespace {

// A logical palette with room for 256 entries.
struct ColorMapLogPalette {
    win::WORD Version = 0x300;
    win::WORD Count = 0;
    win::PALETTEENTRY Entries[256] = {};
};

} // namespace

// A null palette, or one for which GetPaletteEntries returns no entries, leaves the table empty;
// at most MaxEntries entries are asked for.
void TGifColorMap::CopyFromPalette(win::HPALETTE palette) {
    RemoveAll();
    win::PALETTEENTRY entries[MaxEntries];
    auto count = int32_t(palette ? win::GetPaletteEntries(palette, 0, MaxEntries, entries) : 0);
    if (count <= 0)
        return;
    Reserve(count);
    for (int32_t i = 0; i < count; ++i)
        FEntries[i] = {entries[i].peRed, entries[i].peGreen, entries[i].peBlue};
    FEntryCount = count;
    ColorsChanged();
}

// Reads the colour table of the bitmap selected into dc, up to MaxEntries entries, and passes it
// through CopyFromQuads. A failing call reads no entries, and ColorsChanged runs even then.
void TGifColorMap::CopyFromDeviceContext(win::HDC dc) {
    RemoveAll();
    std::vector<win::RGBQUAD> table(MaxEntries);
    auto count = int32_t(win::GetDIBColorTable(dc, 0, MaxEntries, table.data()));
    std::vector<TGifRGBQuad> quads(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i)
        quads[i] = {table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed, 0};
    CopyFromQuads(quads.data(), count);
    ColorsChanged();
}

// Returns null for an empty table; otherwise a new GDI palette whose entries carry PC_NOCOLLAPSE,
// which the caller owns and releases with DeleteObject.
win::HPALETTE TGifColorMap::MakePalette() const {
    if (FEntryCount == 0)
        return nullptr;
    ColorMapLogPalette log;
    log.Count = win::WORD(FEntryCount);
    for (int32_t i = 0; i < FEntryCount; ++i)
        log.Entries[i] = {FEntries[i].Red, FEntries[i].Green, FEntries[i].Blue, win::PC_NOCOLLAPSE};
    return win::CreatePalette(reinterpret_cast<const win::LOGPALETTE*>(&log));
}

void TGifColorMap::SetTriplets(const TGifRGB* triplets, int32_t count) {
    // Copy first: the source may be this table's own buffer.
    TGifRGB copy[MaxEntries];
    count = std::clamp(count, 0, MaxEntries);
    std::copy_n(triplets, count, copy);
    RemoveAll();
    if (count == 0)
        return;
    Reserve(count);
    FEntryCount = count;
    std::copy_n(copy, count, FEntries.begin());
    ColorsChanged();
}

// Returns false only for tables of 0 or 1 entries; otherwise it marks the table sorted and returns
// true, whether or not anything moved.
bool TGifColorMap::ReorderByUse() {
    if (FEntryCount <= 1)
        return false;
    FSortedFlag = true;
    TGifUsageHistogram histogram;
    CountUsage(histogram);
    // Highest count first; a stable order keeps equally used entries where they are.
    std::stable_sort(histogram.begin(), histogram.begin() + FEntryCount,
                     [](const TGifUsage& a, const TGifUsage& b) { return a.Count > b.Count; });
    // An order that is already right returns here, before the pruning below, so unused entries at
    // the end stay in the table.
    bool inOrder = true;
    for (int32_t k = 0; k < FEntryCount && inOrder; ++k)
        inOrder = histogram[k].Index == k;
    if (inOrder)
        return true;
    // Values at or beyond the table keep their value: they stay outside the (smaller) table.
    TGifRemapTable remap;
    for (int32_t i = 0; i < MaxEntries; ++i)
        remap[i] = uint8_t(i);
    // remap goes from old index to new. With counts 5, 0 and 9 the sorted order is entries 2, 0,
    // 1, so 2 maps to 0, 0 to 1 and 1 to 2.
    for (int32_t k = 0; k < FEntryCount; ++k)
        remap[histogram[k].Index] = uint8_t(k);
    // Pixels are rewritten through the same table the entries move by, so both keep naming the
    // same colours.
    RemapPixels(remap);
    std::vector<TGifRGB> old(FEntries.begin(), FEntries.begin() + FEntryCount);
    for (int32_t i = 0; i < FEntryCount; ++i)
        FEntries[remap[i]] = old[i];
    // After the sort the unused entries form the tail, and the table is cut at the first of them:
    // counts 5, 0 and 9 leave two entries.
    for (int32_t k = 0; k < FEntryCount; ++k)
        if (histogram[k].Count == 0) {
            FEntryCount = k;
            break;
        }
    ColorsChanged();
    return true;
}

// The global table: every frame whose effective table it is.

namespace {

// Calls f for each frame of image whose effective colour map is map; a null image does nothing.
template <typename F> void ColorMapForFramesUsing(TGifDocument* image, const TGifColorMap* map, F&& f) {
    if (!image)
        return;
    for (int32_t i = 0; i < image->FrameCount(); ++i) {
        TGifFrame* frame = image->Frame(i);
        if (frame->EffectiveColorMap() == map)
            f(frame);
    }
}

// Adds one to the slot of every pixel value; a frame without pixels adds nothing.
void ColorMapCountFrame(const TGifFrame* frame, TGifUsageHistogram& histogram) {
    const uint8_t* p = frame->GetPixels();
    if (!p)
        return;
    int64_t n = frame->GetPixelCount();
    for (int64_t i = 0; i < n; ++i)
        ++histogram[p[i]].Count;
    // A transparent index readers see without a pixel (a cropped first frame's) is a use: pruned, it would
    // point beyond the table.
    if (frame->GetTransparentFrame() && frame->GetControlExtension() && TransparencyShowsWithoutPixels(frame))
        ++histogram[frame->GetControlExtension()->GetTransparentIndex()].Count;
}

// Rewrites every pixel in place through the table.
void ColorMapRemapFrame(TGifFrame* frame, const TGifRemapTable& map) {
    if (uint8_t* p = frame->GetPixels()) {
        int64_t n = frame->GetPixelCount();
        for (int64_t i = 0; i < n; ++i)
            p[i] = map[p[i]];
    }
    // An index beyond the table maps to itself and is kept as it is: setting it again would be refused
    // and turn colour 0 transparent.
    if (frame->GetTransparentFrame() && frame->GetControlExtension()) {
        TGifGraphicControlExtension* gce = frame->GetControlExtension();
        uint8_t index = gce->GetTransparentIndex();
        if (map[index] != index)
            gce->SetTransparentIndex(map[index]);
    }
}

} // namespace

// Issues go to the owning document and are dropped when the table has no header or the header has
// no document.
void TGifGlobalColorMap::ReportIssue(int32_t severity, const std::string& message) {
    if (FHeader && FHeader->GetOwnerImage())
        FHeader->GetOwnerImage()->ReportIssue(this, severity, message);
}

void TGifGlobalColorMap::CountUsage(TGifUsageHistogram& histogram) {
    TGifColorMap::CountUsage(histogram);
    ColorMapForFramesUsing(FHeader ? FHeader->GetOwnerImage() : nullptr, this,
                           [&](TGifFrame* frame) { ColorMapCountFrame(frame, histogram); });
    // The screen's background colour is a use too: pruning it would change what viewers clear to.
    if (FHeader)
        ++histogram[FHeader->ScreenDescriptor().BackgroundIndex].Count;
}

// Rewrites the pixels of the same frames CountUsage counted and moves the background index with
// them, so both halves of ReorderByUse work on one set of indices.
void TGifGlobalColorMap::RemapPixels(const TGifRemapTable& map) {
    ColorMapForFramesUsing(FHeader ? FHeader->GetOwnerImage() : nullptr, this,
                           [&](TGifFrame* frame) { ColorMapRemapFrame(frame, map); });
    if (FHeader) {
        uint8_t& background = FHeader->ScreenDescriptor().BackgroundIndex;
        background = map[background];
    }
}

// The table is left alone and false returned when there is no owning document or it has no frames
// to count.
bool TGifGlobalColorMap::SortAndPrune() {
    TGifDocument* image = FHeader ? FHeader->GetOwnerImage() : nullptr;
    if (!image || image->FrameCount() == 0)
        return false;
    return ReorderByUse();
}

// The document's palette was built from the old entries, so it is cleared.
void TGifGlobalColorMap::ColorsChanged() {
    if (FHeader && FHeader->GetOwnerImage())
        FHeader->GetOwnerImage()->SetPalette(nullptr);
}

void TGifLocalColorMap::ReportIssue(int32_t severity, const std::string& message) {
    if (FFrame && FFrame->GetOwnerImage())
        FFrame->GetOwnerImage()->ReportIssue(this, severity, message);
}

// Only the owning frame's pixels count; a table without a frame keeps all-zero counts.
void TGifLocalColorMap::CountUsage(TGifUsageHistogram& histogram) {
    TGifColorMap::CountUsage(histogram);
    if (FFrame)
        ColorMapCountFrame(FFrame, histogram);
}

void TGifLocalColorMap::RemapPixels(const TGifRemapTable& map) {
    if (FFrame)
        ColorMapRemapFrame(FFrame, map);
}

bool TGifLocalColorMap::SortAndPrune() {
    return ReorderByUse();
}

// Drops the frame's palette, which was built from the old entries.
void TGifLocalColorMap::ColorsChanged() {
    if (FFrame)
        FFrame->ReplaceFramePalette(nullptr);
}

} // namespace gif
