/*
 * Keeps bottom-up device-independent bitmaps, each a block holding a header, a two-entry black and
 * white colour table and the pixel rows, in one growing memory-mapped file. PlaceEntry takes a
 * block from the free list (first fit) or from the file's end, growing the file; DeleteEntry
 * returns it, and an empty list shrinks the file again. Blocks are reached through mapped windows
 * that MapBlock shares and UnmapBlock keeps or drops, while FMapped limits how many entries hold a
 * view at once, oldest first out. GetBitmap checks an entry out as a TBitmap copy with a use
 * count, ReleaseBitmap may write it back, and while it is out the Image* queries answer from that
 * copy.
 */
#include "imaging/core/IKVirtualDibList.h"

#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKHelpers.h"
#include "platform/vcl/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace imaging {

namespace {

int64_t RowBytes(int32_t width, int32_t bits) {
    return IKRowLength(width, bits);
}

// Header, colours and rows of an image; -1 when it cannot have a block (more than a 32-bit size).
int64_t DataSizeOf(int32_t width, int32_t height, int32_t bits) {
    if (width < 0 || height < 0)
        return -1;
    // A 0 x 0 image still counts its header and colour table, so every entry has a block of at
    // least one BlockUnit.
    const int64_t size = RowBytes(width, bits) * int64_t(height) + TIKVirtualDIBList::HeaderBytes;
    const int64_t block = (size + TIKVirtualDIBList::BlockUnit - 1) & ~int64_t(TIKVirtualDIBList::BlockUnit - 1);
    // The size is checked after rounding up because the block, not the data, must fit the 32-bit
    // BlockSize; the unrounded size is returned as DataSize.
    return block > std::numeric_limits<int32_t>::max() ? -1 : size;
}

// Anything that is not 1-bit reads as 24 bits; callers convert other formats to 24 bits before
// storing.
int32_t BitsOf(vcl::TBitmap* bitmap) {
    return bitmap->GetPixelFormat() == vcl::pf1bit ? 1 : 24;
}

win::BITMAPINFOHEADER* HeaderOf(uint8_t* view) {
    return reinterpret_cast<win::BITMAPINFOHEADER*>(view);
}

} // namespace

TIKVirtualDIBList::TIKVirtualDIBList() : FMapping(std::make_unique<TIKMemoryMapped>()) {
    ResetFile();
}

TIKVirtualDIBList::~TIKVirtualDIBList() {
    Clear();
}

// The free blocks are dropped because a resize may cut the file below them.
void TIKVirtualDIBList::ResetFile() {
    FFreeBlocks.clear();
    ApplyFileSize();
}

void TIKVirtualDIBList::ApplyFileSize() {
    // Every entry view and window is released before the resize; entries keep View null and map
    // again on their next use.
    if (FMapping->IsOpen()) {
        UnmapAll();
        UnmapWindows();
        FMapping->SetSize(FFileSize);
    } else {
        // With no file yet, Clear leaves the list empty before the unnamed mapping is made at
        // FFileSize.
        Clear();
        FMapping->CreateFile("", FFileSize);
    }
}

void TIKVirtualDIBList::Clear() {
    // The checked-out records go first, which frees their TBitmap copies.
    FCheckedOut.clear();
    UnmapAll();
    UnmapWindows();
    FEntries.clear();
    FFreeBlocks.clear();
    FMapping->Close();
    FNextOffset = 0;
}

void TIKVirtualDIBList::SetMaxMapped(int32_t value) {
    // At least 1, so that MapEntry's eviction loop can always make room for the entry it maps.
    FMaxMapped = std::max(value, 1);
}

uint8_t* TIKVirtualDIBList::MapBlock(uint64_t offset, size_t size) {
    if (size == 0)
        return nullptr;
    // The aligned window a block would share; a block reaching past that window's end gets a
    // mapping of its own (oneBlock).
    const uint64_t start = offset - offset % MapWindowBytes;
    const bool oneBlock = offset + size > start + MapWindowBytes;
    auto window = std::find_if(FWindows.begin(), FWindows.end(), [&](const TWindow& w) {
        // A shared window is reused only if it also reaches the block's end, which a window cut
        // short at an older file end may not.
        return !w.OneBlock && !oneBlock && w.Offset == start && offset + size <= w.Offset + w.Length;
    });
    if (window == FWindows.end()) {
        // A window ends at the file's end: the file only grows with every window unmapped.
        const uint64_t from = oneBlock ? offset : start;
        const uint64_t fileSize = FMapping->GetSize();
        if (offset + size > fileSize)
            return nullptr;
        const uint64_t length = oneBlock ? size : std::min(MapWindowBytes, fileSize - start);
        uint8_t* base = FMapping->MapView(from, size_t(length));
        if (!base)
            return nullptr;
        FWindows.push_back({from, length, base, 0, 0, oneBlock});
        window = FWindows.end() - 1;
    }
    // Users counts open blocks in the window and LastUse orders idle windows for UnmapBlock's
    // eviction.
    ++window->Users;
    window->LastUse = ++FWindowClock;
    return window->Base + (offset - window->Offset);
}

void TIKVirtualDIBList::UnmapBlock(uint8_t* view) {
    // A view is matched by address, so any pointer into the window releases it.
    auto window = std::find_if(FWindows.begin(), FWindows.end(), [&](const TWindow& w) {
        return view >= w.Base && view < w.Base + w.Length;
    });
    if (window == FWindows.end())
        return;
    if (--window->Users > 0)
        return;
    // A mapping of one block serves nobody else and goes at once.
    if (window->OneBlock) {
        FMapping->UnmapView(window->Base);
        FWindows.erase(window);
        return;
    }
    // Idle windows stay mapped for the blocks opened next; past IdleWindows of them the least recently
    // used goes.
    int32_t idle = 0;
    auto oldest = FWindows.end();
    for (auto w = FWindows.begin(); w != FWindows.end(); ++w) {
        if (w->Users > 0)
            continue;
        ++idle;
        if (oldest == FWindows.end() || w->LastUse < oldest->LastUse)
            oldest = w;
    }
    // Each release makes at most one window idle, so evicting one here is enough to hold the idle
    // count to IdleWindows.
    if (idle > IdleWindows) {
        FMapping->UnmapView(oldest->Base);
        FWindows.erase(oldest);
    }
}

void TIKVirtualDIBList::UnmapWindows() {
    for (const TWindow& w : FWindows)
        FMapping->UnmapView(w.Base);
    FWindows.clear();
}

void TIKVirtualDIBList::Unmap(TIKVirtualDIBEntry* entry) {
    if (!entry->View)
        return;
    UnmapBlock(entry->View);
    entry->View = nullptr;
    FMapped.erase(std::remove(FMapped.begin(), FMapped.end(), entry), FMapped.end());
}

void TIKVirtualDIBList::UnmapAll() {
    while (!FMapped.empty())
        Unmap(FMapped.front());
}

bool TIKVirtualDIBList::MapEntry(TIKVirtualDIBEntry* entry) {
    if (!entry)
        return false;
    // An entry already mapped moves to the back of FMapped, the most recently used end.
    if (entry->View) {
        FMapped.erase(std::remove(FMapped.begin(), FMapped.end(), entry), FMapped.end());
        FMapped.push_back(entry);
        return true;
    }
    // With FMaxMapped at 3 and three entries mapped, the front (least recently used) one is
    // unmapped, leaving room for this one.
    while (!FMapped.empty() && int32_t(FMapped.size()) + 1 > FMaxMapped)
        Unmap(FMapped.front());
    entry->View = MapBlock(entry->Offset, size_t(entry->BlockSize));
    if (!entry->View)
        return false;
    FMapped.push_back(entry);
    return true;
}

bool TIKVirtualDIBList::PlaceEntry(TIKVirtualDIBEntry* entry, int32_t width, int32_t height, int32_t bits) {
    const int64_t dataSize = DataSizeOf(width, height, bits);
    if (dataSize < 0)
        return false;
    // The block is the data rounded up to BlockUnit; DataSizeOf has already checked that this fits
    // 32 bits.
    const int32_t blockSize = int32_t((dataSize + BlockUnit - 1) & ~int64_t(BlockUnit - 1));
    auto fit = std::find_if(FFreeBlocks.begin(), FFreeBlocks.end(),
                            [&](const TFreeBlock& b) { return b.Size >= blockSize; });
    if (fit != FFreeBlocks.end()) {
        // Taken whole: the entry keeps the block's full size, so that it goes back whole.
        entry->Offset = fit->Offset;
        entry->BlockSize = fit->Size;
        FFreeBlocks.erase(fit);
    } else {
        // The grow step only increases: with a step of 100 and a block of 300 after one of 200, it
        // becomes 500.
        if (FGrowStep < blockSize)
            FGrowStep = FLastBlockSize + blockSize;
        FLastBlockSize = blockSize;
        // Fails rather than let the file offset approach the 64-bit limit.
        if (FNextOffset > std::numeric_limits<uint64_t>::max() / 2 - uint64_t(blockSize))
            return false;
        const uint64_t end = FNextOffset + uint64_t(blockSize);
        if (end > FFileSize) {
            // At least a quarter of the file at a time: a resize reserves the whole file again, and one
            // resize an image would make filling the list quadratic in its size.
            const uint64_t quarter = (FFileSize / 4 + BlockUnit - 1) & ~uint64_t(BlockUnit - 1);
            FFileSize += std::max(uint64_t(FGrowStep), quarter);
            if (end > FFileSize)
                FFileSize = end;
            // Growing keeps the free blocks: they lie inside the file still.
            ApplyFileSize();
        }
        entry->Offset = FNextOffset;
        entry->BlockSize = blockSize;
        FNextOffset = end;
    }
    // OriginalWidth and OriginalHeight start as the stored size; UpdateFromTBitmap restores the
    // earlier values after a move.
    entry->DataSize = int32_t(dataSize);
    entry->OriginalWidth = width;
    entry->OriginalHeight = height;
    entry->CheckedOut = false;
    // A block that cannot be mapped stays the entry's: its range is never handed out twice.
    if (!MapEntry(entry))
        return false;
    win::BITMAPINFOHEADER* header = HeaderOf(entry->View);
    *header = win::BITMAPINFOHEADER{};
    // A plain header with a positive height, so the rows that follow run bottom-up; the colour
    // table after it is black then white, in blue, green, red, reserved order.
    header->biSize = 40;
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = win::WORD(bits);
    const uint8_t colours[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    std::memcpy(entry->View + 40, colours, sizeof colours);
    return true;
}

TIKVirtualDIBEntry* TIKVirtualDIBList::AddEntry(int32_t width, int32_t height, int32_t bits) {
    auto entry = std::make_unique<TIKVirtualDIBEntry>();
    if (!PlaceEntry(entry.get(), width, height, bits)) {
        // A block taken but not mapped stays reserved: it is neither free nor anybody's.
        return nullptr;
    }
    FEntries.push_back(std::move(entry));
    return FEntries.back().get();
}

TIKVirtualDIBEntry* TIKVirtualDIBList::AddBitmap(TIKBitmap* bitmap) {
    if (!bitmap)
        return nullptr;
    TIKBitmap converted;
    TIKBitmap* source = bitmap;
    // Formats other than 1 and 24 bits are stored as a 24-bit copy; the caller's bitmap is left as
    // it is.
    if (bitmap->PixelFormat() != ikbf1Bit && bitmap->PixelFormat() != ikbf24Bit) {
        converted.Assign(bitmap);
        converted.ConvertTo(ikbf24Bit);
        source = &converted;
    }
    const int32_t bits = source->PixelFormat() == ikbf1Bit ? 1 : 24;
    TIKVirtualDIBEntry* entry = AddEntry(source->Width(), source->Height(), bits);
    if (!entry)
        return nullptr;
    const int32_t height = source->Height();
    const size_t rowLength = size_t(RowBytes(source->Width(), bits));
    uint8_t* pixels = entry->View + HeaderBytes;
    // The file's row k is the source's scan line height - 1 - k, the bottom row first.
    for (int32_t k = 0; k < height; ++k)
        std::memcpy(pixels + size_t(k) * rowLength, source->ScanLine(height - 1 - k), rowLength);
    return entry;
}

std::vector<TIKVirtualDIBList::TCheckedOut>::iterator TIKVirtualDIBList::CheckedOutOf(
    const TIKVirtualDIBEntry* entry) {
    return std::find_if(FCheckedOut.begin(), FCheckedOut.end(),
                        [&](const TCheckedOut& c) { return c.Entry == entry; });
}

std::vector<TIKVirtualDIBList::TCheckedOut>::iterator TIKVirtualDIBList::CheckedOutOf(
    const vcl::TBitmap* bitmap) {
    return std::find_if(FCheckedOut.begin(), FCheckedOut.end(),
                        [&](const TCheckedOut& c) { return c.Bitmap.get() == bitmap; });
}

TIKVirtualDIBEntry* TIKVirtualDIBList::Entry(int32_t index) const {
    return index >= 0 && index < EntryCount() ? FEntries[size_t(index)].get() : nullptr;
}

int32_t TIKVirtualDIBList::IndexOf(const TIKVirtualDIBEntry* entry) const {
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].get() == entry)
            return int32_t(i);
    return -1;
}

void TIKVirtualDIBList::FreeEntryBlock(TIKVirtualDIBEntry* entry) {
    // A zero BlockSize marks an entry that already gave its block back, so no range joins the free
    // list twice; free blocks are not merged with their neighbours.
    if (entry->BlockSize > 0)
        FFreeBlocks.push_back({entry->Offset, entry->BlockSize});
}

void TIKVirtualDIBList::DeleteEntry(int32_t index) {
    TIKVirtualDIBEntry* entry = Entry(index);
    if (!entry)
        return;
    // A checked-out copy of the entry is freed with the entry, so its TBitmap pointer must not be
    // used afterwards.
    auto checkedOut = CheckedOutOf(entry);
    if (checkedOut != FCheckedOut.end())
        FCheckedOut.erase(checkedOut);
    Unmap(entry);
    // The block is reused by later images, and a list left empty starts over with a small file: without
    // this, replacing images (display copies are replaced at every layout) only ever grows the file.
    FreeEntryBlock(entry);
    FEntries.erase(FEntries.begin() + index);
    if (FEntries.empty()) {
        FFileSize = uint64_t(FGrowStep);
        FNextOffset = 0;
        ResetFile();
    }
}

void TIKVirtualDIBList::ReleaseEntry(TIKVirtualDIBEntry* entry) {
    // An entry not in the list gives index -1, which DeleteEntry ignores.
    DeleteEntry(IndexOf(entry));
}

void TIKVirtualDIBList::CopyToTBitmap(TIKVirtualDIBEntry* entry, vcl::TBitmap* bitmap) {
    if (!bitmap || !MapEntry(entry))
        return;
    const win::BITMAPINFOHEADER* header = HeaderOf(entry->View);
    const int32_t width = header->biWidth, height = header->biHeight, bits = header->biBitCount;
    const vcl::TPixelFormat format = bits == 1 ? vcl::pf1bit : vcl::pf24bit;
    // Shrinking to 1 x 1 first means the format change works on one pixel rather than the old
    // contents, which the copy below overwrites.
    if (bitmap->GetPixelFormat() != format || bitmap->GetWidth() != width || bitmap->GetHeight() != height) {
        bitmap->SetSize(1, 1);
        bitmap->SetPixelFormat(format);
        bitmap->SetSize(width, height);
    }
    const size_t rowLength = size_t(RowBytes(width, bits));
    const uint8_t* pixels = entry->View + HeaderBytes;
    for (int32_t k = 0; k < height; ++k)
        std::memcpy(bitmap->ScanLine(height - 1 - k), pixels + size_t(k) * rowLength, rowLength);
}

void TIKVirtualDIBList::UpdateFromTBitmap(TIKVirtualDIBEntry* entry, vcl::TBitmap* bitmap) {
    if (!bitmap || !MapEntry(entry))
        return;
    vcl::TBitmap converted;
    if (bitmap->GetPixelFormat() != vcl::pf1bit && bitmap->GetPixelFormat() != vcl::pf24bit) {
        converted.Assign(bitmap);
        converted.SetPixelFormat(vcl::pf24bit);
        bitmap = &converted;
    }
    const int32_t width = bitmap->GetWidth(), height = bitmap->GetHeight(), bits = BitsOf(bitmap);
    const win::BITMAPINFOHEADER* header = HeaderOf(entry->View);
    // A new size or depth no longer fits the block, so the entry moves: its old block is freed
    // first and may be the very one first fit picks again.
    if (header->biWidth != width || header->biHeight != height || header->biBitCount != bits) {
        const int32_t originalWidth = entry->OriginalWidth, originalHeight = entry->OriginalHeight;
        Unmap(entry);
        // The old block is free once the entry has left it.
        FreeEntryBlock(entry);
        // Zero so that, if placing fails, a later delete does not free the old block a second
        // time.
        entry->BlockSize = 0;
        const bool placed = PlaceEntry(entry, width, height, bits);
        entry->OriginalWidth = originalWidth;
        entry->OriginalHeight = originalHeight;
        if (!placed)
            return;
    }
    const size_t rowLength = size_t(RowBytes(width, bits));
    uint8_t* pixels = entry->View + HeaderBytes;
    for (int32_t k = 0; k < height; ++k)
        std::memcpy(pixels + size_t(k) * rowLength, bitmap->ScanLine(height - 1 - k), rowLength);
}

vcl::TBitmap* TIKVirtualDIBList::GetBitmap(TIKVirtualDIBEntry* entry) {
    if (!entry)
        return nullptr;
    auto checkedOut = CheckedOutOf(entry);
    // A second GetBitmap of the same entry returns the same copy and counts one more user; each
    // needs its own ReleaseBitmap.
    if (checkedOut != FCheckedOut.end()) {
        ++checkedOut->UseCount;
        return checkedOut->Bitmap.get();
    }
    if (!MapEntry(entry))
        return nullptr;
    auto bitmap = std::make_unique<vcl::TBitmap>();
    CopyToTBitmap(entry, bitmap.get());
    entry->CheckedOut = true;
    FCheckedOut.push_back({entry, std::move(bitmap), 1});
    return FCheckedOut.back().Bitmap.get();
}

void TIKVirtualDIBList::ReleaseBitmap(vcl::TBitmap* bitmap, bool writeBack) {
    if (!bitmap)
        return;
    auto checkedOut = CheckedOutOf(bitmap);
    if (checkedOut == FCheckedOut.end())
        return;
    TIKVirtualDIBEntry* entry = checkedOut->Entry;
    --checkedOut->UseCount;
    // The write-back comes before the record is erased, because erasing destroys the bitmap being
    // copied from.
    if (writeBack)
        UpdateFromTBitmap(entry, bitmap);
    if (checkedOut->UseCount <= 0) {
        entry->CheckedOut = false;
        FCheckedOut.erase(checkedOut);
    }
}

void TIKVirtualDIBList::ReleaseBitmapOf(TIKVirtualDIBEntry* entry, bool writeBack) {
    auto checkedOut = CheckedOutOf(entry);
    if (checkedOut != FCheckedOut.end())
        ReleaseBitmap(checkedOut->Bitmap.get(), writeBack);
}

int32_t TIKVirtualDIBList::ImageWidth(TIKVirtualDIBEntry* entry) {
    // A checked-out copy may differ from the stored image until it is written back, so it answers
    // first; the same holds for the queries below.
    auto checkedOut = CheckedOutOf(entry);
    if (checkedOut != FCheckedOut.end())
        return checkedOut->Bitmap->GetWidth();
    return MapEntry(entry) ? HeaderOf(entry->View)->biWidth : 0;
}

int32_t TIKVirtualDIBList::ImageHeight(TIKVirtualDIBEntry* entry) {
    auto checkedOut = CheckedOutOf(entry);
    if (checkedOut != FCheckedOut.end())
        return checkedOut->Bitmap->GetHeight();
    return MapEntry(entry) ? HeaderOf(entry->View)->biHeight : 0;
}

int32_t TIKVirtualDIBList::ImageBits(TIKVirtualDIBEntry* entry) {
    auto checkedOut = CheckedOutOf(entry);
    if (checkedOut != FCheckedOut.end())
        return BitsOf(checkedOut->Bitmap.get());
    return MapEntry(entry) ? HeaderOf(entry->View)->biBitCount : 0;
}

uint8_t* TIKVirtualDIBList::ImagePixels(TIKVirtualDIBEntry* entry) {
    auto checkedOut = CheckedOutOf(entry);
    if (checkedOut != FCheckedOut.end()) {
        vcl::TBitmap* bitmap = checkedOut->Bitmap.get();
        // The bottom scan line, which matches the stored image's first row.
        return bitmap->GetHeight() > 0 ? static_cast<uint8_t*>(bitmap->ScanLine(bitmap->GetHeight() - 1))
                                       : nullptr;
    }
    return MapEntry(entry) ? entry->View + HeaderBytes : nullptr;
}

const win::BITMAPINFOHEADER* TIKVirtualDIBList::ImageHeader(TIKVirtualDIBEntry* entry) {
    auto checkedOut = CheckedOutOf(entry);
    if (checkedOut != FCheckedOut.end()) {
        vcl::TBitmap* bitmap = checkedOut->Bitmap.get();
        // The header is rebuilt in one shared buffer, so each call overwrites what an earlier call
        // returned.
        FHeaderBuffer = {};
        FHeaderBuffer.Header.biSize = 40;
        FHeaderBuffer.Header.biWidth = bitmap->GetWidth();
        FHeaderBuffer.Header.biHeight = bitmap->GetHeight();
        FHeaderBuffer.Header.biPlanes = 1;
        FHeaderBuffer.Header.biBitCount = win::WORD(BitsOf(bitmap));
        FHeaderBuffer.Colors[1] = {255, 255, 255, 0};
        return &FHeaderBuffer.Header;
    }
    return MapEntry(entry) ? HeaderOf(entry->View) : nullptr;
}

void TIKVirtualDIBList::SetOriginalWidth(TIKVirtualDIBEntry* entry, int32_t value) {
    if (entry)
        entry->OriginalWidth = value;
}

void TIKVirtualDIBList::SetOriginalHeight(TIKVirtualDIBEntry* entry, int32_t value) {
    if (entry)
        entry->OriginalHeight = value;
}

} // namespace imaging
