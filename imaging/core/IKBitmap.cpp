/*
 * Manages the pixel storage of TIKBitmap images, which is kept in one of three places: a heap or
 * mapped block in process memory with rows stored bottom-up, a mapped file read through a sliding
 * view, or a GUI bitmap reached through a row table. Large blocks are mapped aligned to huge
 * pages, and one freed block is kept in a single shared slot for reuse. Resizing and changing the
 * storage kind move the content into a temporary bitmap, allocate anew and copy the overlapping
 * pixels back. The alpha channel is a nested 8-bit gray TIKBitmap that follows every size change
 * of its owner.
 */
#include "imaging/core/IKBitmap.h"

#include "imaging/core/IKMemoryMapped.h"
#include "imaging/core/IKPixelUtils.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Exceptions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include <sys/mman.h>

namespace imaging {

namespace {

// The window mapped around a row of a mapped bitmap: rows that follow reuse it.
constexpr uint64_t BitmapViewWindow = 1 << 20;
// Used as the memory threshold when the available physical memory is reported as 0: 32 MiB.
constexpr uint32_t BitmapFallbackThreshold = 32u << 20;

[[noreturn]] void BitmapTooLarge() {
    throw vcl::EOutOfMemory("Image too large");
}

} // namespace

// Bits per pixel of a format; 0 for ikbfNone and any unknown value.
int32_t IKFormatBits(TIKBitmapFormat format) {
    switch (format) {
    case ikbf1Bit:
        return 1;
    case ikbf8Bit:
    case ikbf8BitGray:
        return 8;
    case ikbf16BitGray:
        return 16;
    case ikbf24Bit:
        return 24;
    default:
        return 0;
    }
}

namespace {

// Pixel blocks from this size on are mapped on their own, aligned to and in multiples of the huge-page size,
// and offered to the kernel for huge pages: a 12-megapixel picture then takes about 20 page faults instead
// of 9,000 small ones, each of which clears a fresh 4 KiB page.
// Under the sanitizers every block comes from the heap, where overruns are caught and the tests'
// allocation counters see it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t LargePixelBlock = SIZE_MAX / 4;
#else
// Must be a power of two, because the rounding masks below depend on it; for example, 5 MiB of
// pixels is mapped as 6 MiB.
constexpr size_t LargePixelBlock = size_t(2) << 20;
#endif

// The last freed block of up to KeptPixelBlock bytes is kept for the next one of the same length, as the
// heap keeps blocks of that size: decoding picture after picture of one size then touches no fresh page.
constexpr size_t KeptPixelBlock = size_t(32) << 20;

// A single slot guarded by Lock; a null Block means the slot is empty.
struct TKeptPixelBlock {
    std::mutex Lock;
    void* Block = nullptr;
    size_t Length = 0;
};

// Allocated once and never deleted, so that IKFreePixels still finds the slot during static
// destruction.
TKeptPixelBlock& KeptBlock() {
    static TKeptPixelBlock* kept = new TKeptPixelBlock; // never destroyed: blocks may be freed at exit
    return *kept;
}

// size bytes of pixels, zeroed when clear is set (a fresh mapping always is); mapped holds the length of
// the block's mapping, 0 for a heap block. Null when there is no memory.
uint8_t* IKAllocatePixels(size_t size, bool clear, size_t& mapped) {
    // A mapped length of 0 tells IKFreePixels that the block came from the heap.
    mapped = 0;
    if (size < LargePixelBlock)
        return static_cast<uint8_t*>(clear ? std::calloc(size, 1) : std::malloc(size));
    // Keeps the rounding and the extra huge page requested by mmap from wrapping past SIZE_MAX.
    if (size > SIZE_MAX - 2 * LargePixelBlock)
        return nullptr;
    // Rounds up to whole huge pages: 3 MiB + 1 byte becomes 4 MiB.
    const size_t length = (size + LargePixelBlock - 1) & ~(LargePixelBlock - 1);
    {
        TKeptPixelBlock& kept = KeptBlock();
        std::lock_guard lock(kept.Lock);
        // Only a kept block of exactly this length is reused, and it is taken out of the slot so
        // that no second caller can get it; only the first size bytes are cleared.
        if (kept.Block && kept.Length == length) {
            mapped = length;
            auto* block = static_cast<uint8_t*>(std::exchange(kept.Block, nullptr));
            if (clear)
                std::memset(block, 0, size);
            return block;
        }
    }
    // One huge page more than needed, the unaligned ends given back.
    void* raw = ::mmap(nullptr, length + LargePixelBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // A failed mapping returns null, as a failed malloc does.
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    // Example with 2 MiB pages: raw at 3 MiB gives aligned at 4 MiB, so 1 MiB is unmapped in front
    // and tail = 2 MiB - 1 MiB = 1 MiB is unmapped after the block. A raw address that is already
    // aligned frees a whole 2 MiB tail.
    const uintptr_t aligned = (start + LargePixelBlock - 1) & ~uintptr_t(LargePixelBlock - 1);
    if (aligned > start)
        ::munmap(raw, aligned - start);
    const size_t tail = LargePixelBlock - (aligned - start);
    if (tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + length), tail);
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
#endif
    // The rounded length, which both the kept slot and munmap need.
    mapped = length;
    return reinterpret_cast<uint8_t*>(aligned);
}

// Heap blocks are freed. A mapped block of up to 32 MiB is swapped into the slot, and whatever
// block the slot held before is unmapped; if the slot was empty, nothing is unmapped. Larger
// blocks are unmapped directly.
void IKFreePixels(uint8_t* block, size_t mapped) {
    if (mapped == 0) {
        std::free(block);
        return;
    }
    if (mapped <= KeptPixelBlock) {
        TKeptPixelBlock& kept = KeptBlock();
        std::lock_guard lock(kept.Lock);
        std::swap(block, reinterpret_cast<uint8_t*&>(kept.Block));
        std::swap(mapped, kept.Length);
        if (!block)
            return;
    }
    ::munmap(block, mapped);
}

} // namespace

// The deleter carries the mapped length, so one unique_ptr type frees both heap and mapped blocks.
void TIKBitmap::FreeDeleter::operator()(uint8_t* p) const {
    IKFreePixels(p, Mapped);
}

// Half of the available physical memory, capped to fit 32 bits: 16 GiB gives 8 GiB, which is then
// capped at UINT32_MAX.
uint32_t TIKBitmap::DefaultMemoryThreshold() {
    uint64_t half = IKAvailablePhysicalMemory() / 2;
    if (half == 0)
        return BitmapFallbackThreshold;
    return uint32_t(std::min<uint64_t>(half, UINT32_MAX));
}

// Each bitmap owns its own mapping object, which stays closed until a mapped file is needed.
TIKBitmap::TIKBitmap()
    : FMapping(std::make_unique<TIKMemoryMapped>()), FMemoryThreshold(DefaultMemoryThreshold()) {}

TIKBitmap::~TIKBitmap() {
    FreeImage();
}

// An 8-bit gray image of the given size, filled with 255, which also sets its Full flag. GUI
// storage is replaced by process memory.
std::unique_ptr<TIKBitmap> TIKBitmap::CreateAlpha(int32_t width, int32_t height, TIKBitmapStorage storage) {
    auto alpha = std::make_unique<TIKBitmap>();
    alpha->FIsAlphaChannel = true;
    alpha->FStorage = storage == ikbsGuiBitmap ? ikbsMemory : storage;
    alpha->Allocate(width, height, ikbf8BitGray);
    alpha->Fill(255);
    return alpha;
}

// The view must be unmapped before the mapping is closed or handed to another bitmap.
void TIKBitmap::ReleaseView() {
    if (FCurrentView)
        FMapping->UnmapView(FCurrentView);
    FCurrentView = nullptr;
    FViewOffset = FViewLength = 0;
}

// Frees everything except the storage kind, the format and the threshold. keepGuiBitmap is passed
// to GuiRelease so that an attached GUI bitmap can be reused.
void TIKBitmap::ReleaseStorage(bool keepGuiBitmap) {
    FAlphaChannel.reset();
    FPalette.reset();
    FPaletteCount = 0;
    ReleaseView();
    FMapping->Close();
    FMemory.reset();
    GuiRelease(keepGuiBitmap);
    FRowTable.clear();
    FWidth = FHeight = FRowLength = FBitsPerPixel = 0;
    FFull = false;
}

// Unlike ReleaseStorage, this also ends the attachment to a GUI bitmap.
void TIKBitmap::FreeImage() {
    ReleaseStorage(false);
    FAttached = false;
}

// Row 0 is the top row. In memory, rows are stored bottom-up: with height 10 and row length 12,
// row 0 starts at byte 108 and row 9 at byte 0. The mapped file stores rows top-down and is read
// through one view at a time. GUI storage uses the row table.
uint8_t* TIKBitmap::ScanLine(int32_t row) {
    // A row outside the image would address memory that is not the image's.
    if (row < 0 || row >= FHeight || FRowLength <= 0)
        throw vcl::ERangeError("Scan line index out of range");
    switch (FStorage) {
    case ikbsMemory:
        return FMemory.get() + size_t(FHeight - 1 - row) * size_t(FRowLength);
    case ikbsMappedFile: {
        const uint64_t offset = uint64_t(row) * uint64_t(FRowLength);
        if (FCurrentView && offset >= FViewOffset &&
            offset + uint64_t(FRowLength) <= FViewOffset + FViewLength)
            return FCurrentView + (offset - FViewOffset);
        ReleaseView();
        // The view starts at the row's offset rounded down to the view granularity. It spans at
        // least BitmapViewWindow bytes and always the whole row, but never goes past the end of
        // the file.
        const uint64_t base = offset - offset % TIKMemoryMapped::IKViewGranularity;
        const uint64_t length =
            std::min(FMapping->GetSize() - base,
                     std::max<uint64_t>(offset - base + uint64_t(FRowLength), BitmapViewWindow));
        FCurrentView = FMapping->MapView(base, size_t(length));
        // The old view is already released, so a failure leaves the bitmap with no view.
        if (!FCurrentView)
            throw vcl::EOutOfMemory("Cannot map an image row of the temporary file");
        FViewOffset = base;
        FViewLength = length;
        return FCurrentView + (offset - base);
    }
    default:
        if (size_t(row) >= FRowTable.size())
            throw vcl::ERangeError("Scan line index out of range");
        return FRowTable[size_t(row)];
    }
}

void TIKBitmap::Allocate(int32_t width, int32_t height, TIKBitmapFormat format) {
    AllocateStorage(width, height, format, true);
}

void TIKBitmap::AllocateUncleared(int32_t width, int32_t height, TIKBitmapFormat format) {
    AllocateStorage(width, height, format, false);
}

// Formats past ikbf24Bit become ikbfNone, and negative sizes become 0; such an image gets no pixel
// storage.
void TIKBitmap::AllocateStorage(int32_t width, int32_t height, TIKBitmapFormat format, bool clear) {
    if (format > ikbf24Bit)
        format = ikbfNone;
    width = std::max(width, 0);
    height = std::max(height, 0);
    // A picture of the same size and format in process memory keeps its block: decoding into the same
    // bitmap again does not pay for fresh pages.
    if (FStorage == ikbsMemory && FMemory && !FAttached && width == FWidth && height == FHeight &&
        format == FPixelFormat && uint64_t(FRowLength) * uint64_t(FHeight) <= FMemoryThreshold) {
        FAlphaChannel.reset();
        if (FPalette)
            std::fill_n(FPalette.get(), FPaletteCount, TIKColorTriple{}); // 256 entries, as a new one
        if (clear)
            std::memset(FMemory.get(), 0, size_t(FRowLength) * size_t(FHeight));
        FFull = false;
        return;
    }
    // A wrapped GUI bitmap is reused; everything else of the old image goes, its alpha channel included.
    ReleaseStorage(FAttached);
    // FStorage is kept, so the new image asks for the same kind of storage, and SetupStorage may
    // still change it.
    FWidth = width;
    FHeight = height;
    FPixelFormat = format;
    SetupStorage(clear);
}

// Only memory storage is cleared. With height 10, clearing rows 2 to 4 (to = 5) clears memory rows
// 5 to 7.
void TIKBitmap::ClearRows(int32_t from, int32_t to) noexcept {
    from = std::max(from, 0);
    to = std::min(to, FHeight);
    // Rows are stored bottom-up: rows from..to-1 are one block.
    if (FStorage != ikbsMemory || !FMemory || from >= to)
        return;
    std::memset(FMemory.get() + size_t(FHeight - to) * size_t(FRowLength), 0,
                size_t(to - from) * size_t(FRowLength));
}

// from is a byte offset within the row, not a pixel index; the row is cleared from that byte to
// its end.
void TIKBitmap::ClearRowFrom(int32_t y, int64_t from) noexcept {
    from = std::max<int64_t>(from, 0);
    if (FStorage != ikbsMemory || !FMemory || y < 0 || y >= FHeight || from >= FRowLength)
        return;
    std::memset(FMemory.get() + size_t(FHeight - 1 - y) * size_t(FRowLength) + size_t(from), 0,
                size_t(FRowLength - from));
}

// Does nothing for an empty image or ikbfNone. It chooses between memory and a mapped file by
// comparing the byte size with FMemoryThreshold, and falls back to memory when the file cannot be
// created.
void TIKBitmap::SetupStorage(bool clear) {
    if (FWidth <= 0 || FHeight <= 0 || FPixelFormat == ikbfNone)
        return;
    if (FStorage == ikbsGuiBitmap && FPixelFormat == ikbf16BitGray)
        FPixelFormat = ikbf8BitGray; // GUI bitmaps hold no 16-bit gray
    const int64_t rowLength = IKRowLength(FWidth, IKFormatBits(FPixelFormat));
    // The size is zeroed before throwing, so the bitmap is left empty and not half set up.
    if (rowLength > IKMaxRowLength) {
        FWidth = FHeight = 0;
        BitmapTooLarge();
    }
    // Every 8-bit palette has 256 zeroed entries, whatever colours the image uses.
    if (FPixelFormat == ikbf8Bit) {
        FPalette.reset(new TIKColorTriple[256]());
        FPaletteCount = 256;
    }
    FBitsPerPixel = IKFormatBits(FPixelFormat);
    FRowLength = int32_t(rowLength);
    const uint64_t size = uint64_t(rowLength) * uint64_t(FHeight);
    if (FStorage == ikbsMappedFile && size < FMemoryThreshold)
        FStorage = ikbsMemory;
    else if (FStorage == ikbsMemory && size > FMemoryThreshold)
        FStorage = ikbsMappedFile;
    if (FStorage == ikbsMappedFile && !FMapping->CreateFile("", size))
        FStorage = ikbsMemory;
    if (FStorage == ikbsMemory) {
        size_t mapped = 0;
        uint8_t* block = IKAllocatePixels(size_t(size), clear, mapped);
        FMemory = std::unique_ptr<uint8_t, FreeDeleter>(block, FreeDeleter{mapped});
        // On failure, everything is released before the throw, so no palette or size outlives the
        // missing pixels.
        if (!FMemory) {
            ReleaseStorage(false);
            throw vcl::EOutOfMemory("Out of memory");
        }
    }
    if (FStorage == ikbsGuiBitmap)
        GuiSetup();
    FFull = false;
}

// Copies the top-left overlap of the two images, row by row, without converting formats, except
// from 16-bit to 8-bit gray. Two mapped files of the same geometry are copied whole; if that copy
// fails, the row copy below runs instead.
void TIKBitmap::CopyPixelsFrom(TIKBitmap* source) {
    if (FRowLength <= 0 || source->FRowLength <= 0)
        return;
    const int32_t rows = std::min(FHeight, source->FHeight);
    const size_t bytes = size_t(std::min(FRowLength, source->FRowLength));
    if (FStorage == ikbsMappedFile && source->FStorage == ikbsMappedFile &&
        FRowLength == source->FRowLength && FHeight == source->FHeight) {
        ReleaseView();
        source->ReleaseView();
        if (source->FMapping->CopyTo(FMapping.get(), 0, uint64_t(FRowLength) * uint64_t(FHeight)))
            return;
    }
    if (source->FPixelFormat == ikbf16BitGray && FPixelFormat == ikbf8BitGray) {
        // Into GUI storage: each 16-bit level keeps its high byte.
        for (int32_t y = 0; y < rows; ++y) {
            // The high byte is at 2x+1, matching the low-then-high order in which Fill and
            // FillRect write 16-bit values.
            const uint8_t* s = source->ScanLine(y);
            uint8_t* d = ScanLine(y);
            for (int32_t x = 0; x < FWidth; ++x)
                d[x] = s[2 * x + 1];
        }
        return;
    }
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(ScanLine(y), source->ScanLine(y), bytes);
}

// Copying from itself does nothing. Allocate clears the palette, so the source palette is copied
// afterwards, up to the shorter of the two palettes.
void TIKBitmap::AssignBitmap(const TIKBitmap* src, bool withAlpha) {
    if (src == this)
        return;
    TIKBitmap* source = const_cast<TIKBitmap*>(src); // reading rows moves its mapped view
    // Copying an image's own alpha channel into it: the channel must outlive the new allocation.
    std::unique_ptr<TIKBitmap> ownAlpha;
    // Allocate releases FAlphaChannel; moving it here keeps the source alive until the copy is
    // done, and it is destroyed when AssignBitmap returns.
    if (source == FAlphaChannel.get())
        ownAlpha = std::move(FAlphaChannel);
    Allocate(source->FWidth, source->FHeight, source->FPixelFormat);
    CopyPixelsFrom(source);
    // Without the alpha channel, Full is not carried over.
    FFull = withAlpha && source->FFull;
    if (withAlpha && !FIsAlphaChannel && source->FAlphaChannel)
        GetAlphaChannel()->AssignBitmap(source->FAlphaChannel.get(), true);
    if (FPalette && source->FPalette)
        std::copy_n(source->FPalette.get(), std::min(source->FPaletteCount, FPaletteCount), FPalette.get());
    UpdateTBitmapPalette();
}

void TIKBitmap::Assign(vcl::TObject* source) {
    if (auto* bitmap = dynamic_cast<TIKBitmap*>(source)) {
        // Read before the copy, because an alpha channel passed in here is destroyed at the end of
        // AssignBitmap.
        const uint8_t bilevelMethod = bitmap->FBilevelMethod; // bitmap may be this image's alpha channel
        AssignBitmap(bitmap, true);
        FBilevelMethod = bilevelMethod;
    } else if (auto* picture = dynamic_cast<vcl::TBitmap*>(source)) {
        CopyFromTBitmap(picture);
    }
}

void TIKBitmap::CopyImage(const TIKBitmap* source) {
    if (source)
        AssignBitmap(source, false);
}

// Moves pixels, palette, alpha channel, GUI bitmap and mapping into dest and leaves this bitmap
// empty with a fresh mapping. The storage kind, bilevel method and threshold are copied, not
// reset. Moving into itself or into its own alpha channel is refused.
void TIKBitmap::MoveContentTo(TIKBitmap* dest) {
    if (!dest || dest == this || dest == FAlphaChannel.get())
        return;
    ReleaseView();
    dest->FreeImage();
    dest->FMapping = std::move(FMapping);
    FMapping = std::make_unique<TIKMemoryMapped>();
    dest->FWidth = std::exchange(FWidth, 0);
    dest->FHeight = std::exchange(FHeight, 0);
    dest->FBitsPerPixel = std::exchange(FBitsPerPixel, 0);
    dest->FRowLength = std::exchange(FRowLength, 0);
    dest->FPixelFormat = std::exchange(FPixelFormat, ikbfNone);
    dest->FPalette = std::move(FPalette);
    dest->FPaletteCount = std::exchange(FPaletteCount, 0);
    dest->FAlphaChannel = std::move(FAlphaChannel);
    dest->FIsAlphaChannel = std::exchange(FIsAlphaChannel, false);
    dest->FMemory = std::move(FMemory);
    dest->FGuiBitmap = std::exchange(FGuiBitmap, nullptr);
    dest->FRowTable = std::move(FRowTable);
    FRowTable.clear();
    dest->FStorage = FStorage;
    dest->FFull = std::exchange(FFull, false);
    dest->FAttached = std::exchange(FAttached, false);
    dest->FBilevelMethod = FBilevelMethod;
    dest->FMemoryThreshold = FMemoryThreshold;
}

// horizontal names the dimension that changes; the other one decides whether there are pixels to
// keep. An image with no pixels only records the new size and allocates nothing.
void TIKBitmap::ChangeDimension(int32_t width, int32_t height, bool horizontal) {
    if (FStorage == ikbsGuiBitmap) {
        GuiResize(width, height);
        return;
    }
    if (FPixelFormat == ikbfNone || (horizontal ? FHeight : FWidth) <= 0) {
        FWidth = std::max(width, 0);
        FHeight = std::max(height, 0);
        return;
    }
    TIKBitmap old;
    old.FMemoryThreshold = FMemoryThreshold;
    MoveContentTo(&old);
    FIsAlphaChannel = old.FIsAlphaChannel;
    FAttached = false;
    // The new pixels are cleared, so any area beyond the old size is 0.
    Allocate(width, height, old.FPixelFormat);
    CopyPixelsFrom(&old);
    // The palette stays with the pixels.
    if (FPalette && old.FPalette)
        std::copy_n(old.FPalette.get(), std::min(old.FPaletteCount, FPaletteCount), FPalette.get());
    // The alpha channel was resized before the move.
    FAlphaChannel = std::move(old.FAlphaChannel);
    FFull = false;
}

// The alpha channel is resized first, because ChangeDimension reattaches it unchanged.
void TIKBitmap::SetWidth(int32_t width) {
    if (width == FWidth)
        return;
    if (FAlphaChannel)
        FAlphaChannel->SetWidth(width);
    ChangeDimension(width, FHeight, true);
}

void TIKBitmap::SetHeight(int32_t height) {
    if (height == FHeight)
        return;
    if (FAlphaChannel)
        FAlphaChannel->SetHeight(height);
    ChangeDimension(FWidth, height, false);
}

// horizAlign and vertAlign are 0 for left or top, 1 for centre and 2 for right or bottom. When
// shrinking, the part that is kept is moved to the origin before the cut. When growing, the new
// area is filled and the old content is shifted into place. For example, shrinking a width of 100
// to 60, centred, moves columns 20 to 79 to column 0; growing 60 back to 100, centred, fills
// columns 60 to 99 and moves columns 0 to 59 to column 20.
void TIKBitmap::ResizeCanvas(int32_t newWidth, int32_t newHeight, int32_t fill, int32_t alphaFill,
                             uint8_t horizAlign, uint8_t vertAlign) {
    const int32_t w = FWidth, h = FHeight;
    auto forBoth = [&](auto&& op) {
        op(this, fill);
        if (FAlphaChannel)
            op(FAlphaChannel.get(), alphaFill);
    };
    if (newWidth < w) {
        int32_t x = horizAlign == 1 ? (w - newWidth) / 2 : horizAlign == 2 ? w - newWidth : 0;
        if (x > 0)
            forBoth([&](TIKBitmap* b, int32_t f) { b->MoveRect(x, 0, x + newWidth - 1, h - 1, 0, 0, f); });
    }
    if (newHeight < h) {
        int32_t y = vertAlign == 1 ? (h - newHeight) / 2 : vertAlign == 2 ? h - newHeight : 0;
        if (y > 0)
            forBoth([&](TIKBitmap* b, int32_t f) { b->MoveRect(0, y, w - 1, y + newHeight - 1, 0, 0, f); });
    }
    SetWidth(newWidth);
    SetHeight(newHeight);
    if (w < newWidth) {
        int32_t x = horizAlign == 1 ? (newWidth - w) / 2 : horizAlign == 2 ? newWidth - w : 0;
        forBoth([&](TIKBitmap* b, int32_t f) {
            b->FillRect(w, 0, newWidth - 1, newHeight - 1, f);
            if (x > 0)
                b->MoveRect(0, 0, w - 1, h - 1, x, 0, f);
        });
    }
    if (h < newHeight) {
        int32_t y = vertAlign == 1 ? (newHeight - h) / 2 : vertAlign == 2 ? newHeight - h : 0;
        forBoth([&](TIKBitmap* b, int32_t f) {
            b->FillRect(0, h, newWidth - 1, newHeight - 1, f);
            if (y > 0)
                b->MoveRect(0, 0, newWidth - 1, h - 1, 0, y, f);
        });
    }
}

// The pixels are copied to a temporary bitmap, the source area is filled, and then the copy is
// pasted, so overlapping source and destination areas are handled. For example, x1 = -5 is clipped
// to 0, and the destination moves 5 pixels to the right.
void TIKBitmap::MoveRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t destX, int32_t destY,
                         int32_t fill) {
    if (FRowLength <= 0)
        return;
    // The part of the rectangle inside the image moves; its destination shifts with any clipped edge.
    int32_t cx1 = std::max(x1, 0), cy1 = std::max(y1, 0);
    int32_t cx2 = std::min(x2, FWidth - 1), cy2 = std::min(y2, FHeight - 1);
    if (cx2 < cx1 || cy2 < cy1)
        return;
    int64_t dx = int64_t(destX) + (cx1 - x1), dy = int64_t(destY) + (cy1 - y1);
    TIKBitmap temp;
    temp.Allocate(cx2 - cx1 + 1, cy2 - cy1 + 1, FPixelFormat);
    CopyRegionTo(&temp, cx1, cy1, temp.FWidth, temp.FHeight, 0, 0);
    FillRect(cx1, cy1, cx2, cy2, fill);
    // A destination beyond int32 is skipped, but the source area has already been filled; a
    // negative destination is clipped by CopyRegionTo.
    if (dx > INT32_MAX || dy > INT32_MAX)
        return;
    temp.CopyRegionTo(this, 0, 0, temp.FWidth, temp.FHeight, int32_t(dx), int32_t(dy));
}

// value means: any nonzero value for 1-bit, the low byte for 8-bit, low then high byte for 16-bit,
// and a colour converted by IKColorToTriple for 24-bit.
void TIKBitmap::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value) {
    if (FRowLength <= 0)
        return;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, FWidth - 1);
    y2 = std::min(y2, FHeight - 1);
    if (x2 < x1 || y2 < y1)
        return;
    const TIKColorTriple color = FPixelFormat == ikbf24Bit ? IKColorToTriple(value) : TIKColorTriple{};
    for (int32_t y = y1; y <= y2; ++y) {
        uint8_t* row = ScanLine(y);
        switch (FPixelFormat) {
        case ikbf1Bit:
            for (int32_t x = x1; x <= x2; ++x)
                IKPutBit(row, x, value != 0);
            break;
        case ikbf8Bit:
        case ikbf8BitGray:
            std::memset(row + x1, uint8_t(value), size_t(x2 - x1 + 1));
            break;
        case ikbf16BitGray:
            for (int32_t x = x1; x <= x2; ++x) {
                row[2 * x] = uint8_t(value);
                row[2 * x + 1] = uint8_t(value >> 8);
            }
            break;
        case ikbf24Bit:
            for (int32_t x = x1; x <= x2; ++x)
                std::memcpy(row + 3 * size_t(x), &color, 3);
            break;
        default:
            break;
        }
    }
}

void TIKBitmap::Fill(int32_t value) {
    if (FPixelFormat == ikbfNone)
        return;
    const TIKColorTriple color = FPixelFormat == ikbf24Bit ? IKColorToTriple(value) : TIKColorTriple{};
    for (int32_t y = 0; y < FHeight && FRowLength > 0; ++y) {
        uint8_t* row = ScanLine(y);
        switch (FPixelFormat) {
        case ikbf1Bit:
            // Any positive value sets every bit; 0 or a negative value writes its low byte to each
            // byte.
            std::memset(row, value > 0 ? 255 : uint8_t(value), size_t(FRowLength));
            break;
        case ikbf8Bit:
        case ikbf8BitGray:
            std::memset(row, uint8_t(value), size_t(FRowLength));
            break;
        case ikbf16BitGray:
            for (int32_t x = 0; x < FWidth; ++x) {
                row[2 * x] = uint8_t(value);
                row[2 * x + 1] = uint8_t(value >> 8);
            }
            break;
        default:
            for (int32_t x = 0; x < FWidth; ++x)
                std::memcpy(row + 3 * size_t(x), &color, 3);
            break;
        }
    }
    // Full records whether the image was filled with the format's maximum value: 255, 65535,
    // white, or any nonzero value for 1-bit. Every other change leaves it false.
    switch (FPixelFormat) {
    case ikbf1Bit:
        FFull = value != 0;
        break;
    case ikbf8Bit:
    case ikbf8BitGray:
        FFull = value == 255;
        break;
    case ikbf16BitGray:
        FFull = value == 65535;
        break;
    default:
        FFull = color == TIKColorTriple{255, 255, 255};
        break;
    }
}

// Both images must have the same format and pixels. Clipping example: srcX = -3 with width 10
// gives sx = 0, dx = destX + 3 and w = 7.
void TIKBitmap::CopyRegionTo(TIKBitmap* dest, int32_t srcX, int32_t srcY, int32_t width, int32_t height,
                             int32_t destX, int32_t destY) {
    if (!dest || dest->FPixelFormat != FPixelFormat || FRowLength <= 0 || dest->FRowLength <= 0)
        return;
    // Intersect the source rectangle with this image and its placement with the destination.
    int64_t sx = srcX, sy = srcY, dx = destX, dy = destY, w = width, h = height;
    if (sx < 0) {
        dx -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        dy -= sy;
        h += sy;
        sy = 0;
    }
    if (dx < 0) {
        sx -= dx;
        w += dx;
        dx = 0;
    }
    if (dy < 0) {
        sy -= dy;
        h += dy;
        dy = 0;
    }
    w = std::min({w, int64_t(FWidth) - sx, int64_t(dest->FWidth) - dx});
    h = std::min({h, int64_t(FHeight) - sy, int64_t(dest->FHeight) - dy});
    if (w <= 0 || h <= 0)
        return;
    const int32_t bytesPerPixel = FBitsPerPixel / 8;
    const bool self = dest == this;
    // Within one image, each source row is buffered before it is written, and the rows run
    // bottom-up when moving down. For example, moving rows 0 to 4 to rows 2 to 6 starts with row
    // 4, so row 2 is read before it is overwritten.
    std::vector<uint8_t> buffer(self ? size_t(FRowLength) : 0);
    // Within one image, rows are taken in the order that reads each before it is overwritten.
    const bool upward = self && dy > sy;
    for (int64_t k = 0; k < h; ++k) {
        const int64_t i = upward ? h - 1 - k : k;
        const uint8_t* s = ScanLine(int32_t(sy + i));
        if (self) {
            std::memcpy(buffer.data(), s, size_t(FRowLength));
            s = buffer.data();
        }
        uint8_t* d = dest->ScanLine(int32_t(dy + i));
        if (FPixelFormat == ikbf1Bit)
            IKCopyBitRange(d, s, int32_t(dx), int32_t(sx), int32_t(w), FRowLength);
        else
            std::memmove(d + dx * bytesPerPixel, s + sx * bytesPerPixel, size_t(w * bytesPerPixel));
    }
}

// Rebuilds the image in the new storage kind and copies the pixels and palette over. SetupStorage
// may still choose another kind, depending on the threshold or on whether the file can be created.
// Values past ikbsGuiBitmap are ignored.
void TIKBitmap::SetStorageKind(TIKBitmapStorage kind) {
    if (kind == FStorage || kind > ikbsGuiBitmap)
        return;
    TIKBitmap old;
    MoveContentTo(&old);
    FIsAlphaChannel = old.FIsAlphaChannel;
    FStorage = kind;
    Allocate(old.FWidth, old.FHeight, old.FPixelFormat);
    CopyPixelsFrom(&old);
    if (FPalette && old.FPalette)
        std::copy_n(old.FPalette.get(), std::min(old.FPaletteCount, FPaletteCount), FPalette.get());
    UpdateTBitmapPalette();
    // The alpha channel stays with the image; Full is dropped, since a GUI bitmap's canvas can change pixels.
    FAlphaChannel = std::move(old.FAlphaChannel);
    FFull = false;
}

// An alpha channel has no alpha channel of its own and returns null. Otherwise the channel is
// created on first use, with the image's size and threshold, filled with 255.
TIKBitmap* TIKBitmap::GetAlphaChannel() {
    if (FIsAlphaChannel)
        return nullptr;
    if (!FAlphaChannel) {
        FAlphaChannel = CreateAlpha(FWidth, FHeight, FStorage);
        FAlphaChannel->FMemoryThreshold = FMemoryThreshold;
    }
    return FAlphaChannel.get();
}

void TIKBitmap::RemoveAlphaChannel() {
    if (!FIsAlphaChannel)
        FAlphaChannel.reset();
}

// Out-of-range positions and missing palettes give black. 16-bit gray uses its high byte, and
// 1-bit pixels give white or black.
TIKColorTriple TIKBitmap::PixelColor(int32_t x, int32_t y) {
    if (FRowLength <= 0 || x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return {};
    const uint8_t* row = ScanLine(y);
    switch (FPixelFormat) {
    case ikbf1Bit:
        return IKTestBit(row, x) ? TIKColorTriple{255, 255, 255} : TIKColorTriple{};
    case ikbf8Bit:
        return FPalette ? FPalette[row[x]] : TIKColorTriple{};
    case ikbf8BitGray:
        return {row[x], row[x], row[x]};
    case ikbf16BitGray:
        return {row[2 * x + 1], row[2 * x + 1], row[2 * x + 1]};
    case ikbf24Bit:
        return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
    default:
        return {};
    }
}

} // namespace imaging
