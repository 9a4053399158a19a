// TIKVirtualDIBList: any number of images kept as device-independent bitmaps in one memory-mapped temporary
// file. Each image takes a block of whole 65536-byte units (a 40-byte header, two colour entries, then the
// rows bottom-up, each padded to 4 bytes); only MaxMapped blocks are open at a time, the least recently
// used closing first. Blocks are opened inside windows of the file mapped MapWindowBytes at a time and kept
// mapped while idle (up to IdleWindows of them), so that closing and opening the blocks of a grid painted
// over and over costs no system call and no flush of the address translations. An image can be checked out as a class-library TBitmap and checked back in, its pixels
// written back or not. Freed blocks are reused first-fit; the file grows in steps that follow the image sizes.
#pragma once

#include "imaging/core/IKMemoryMapped.h"
#include "platform/vcl/Object.h"
#include "platform/win/gdi/Gdi.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vcl {
class TBitmap;
}

namespace imaging {

class TIKBitmap;

// One image of the list. The list owns it; a caller holds it as a handle.
struct TIKVirtualDIBEntry {
    uint64_t Offset = 0;   // a multiple of 65536
    int32_t DataSize = 0;  // header, colours and rows
    int32_t BlockSize = 0; // DataSize rounded up to 65536
    uint8_t* View = nullptr;
    bool CheckedOut = false;
    int32_t OriginalWidth = 0;
    int32_t OriginalHeight = 0;
};

class TIKVirtualDIBList : public vcl::TObject {
public:
    // The header and the two colour entries before the rows of a block.
    static constexpr int32_t HeaderBytes = 48;
    static constexpr int32_t BlockUnit = 65536;
    // The file is mapped in windows of this many bytes (blocks that cross a window's end get a view of
    // their own); at most IdleWindows windows no open block uses stay mapped.
    static constexpr uint64_t MapWindowBytes = uint64_t(8) << 20;
    static constexpr int32_t IdleWindows = 16;

    TIKVirtualDIBList();
    ~TIKVirtualDIBList() override;

    // Frees the free-block list; unmaps every entry and sets the file's length (a new file when none).
    void ResetFile();
    // Deletes every entry and checked-out bitmap, closes and deletes the file.
    void Clear();

    // A new entry for an image of that size and bit count (1 or 24), its header written; null when the file
    // cannot hold it or its block cannot be mapped (the block's range then stays reserved).
    TIKVirtualDIBEntry* AddEntry(int32_t width, int32_t height, int32_t bits);
    // A new entry holding bitmap's pixels; images of other depths than 1 and 24 bits are stored as 24 bits.
    TIKVirtualDIBEntry* AddBitmap(TIKBitmap* bitmap);
    // Deletes the entry; its block goes to the free list, and a list left empty is reset to one growth step.
    void ReleaseEntry(TIKVirtualDIBEntry* entry);
    // The same by index; an index outside the list is ignored.
    void DeleteEntry(int32_t index);

    // The entry's pixels into bitmap (pf1bit or pf24bit, the entry's size).
    void CopyToTBitmap(TIKVirtualDIBEntry* entry, vcl::TBitmap* bitmap);
    // Bitmap's pixels into the entry, which moves to a new block when size or depth differ.
    void UpdateFromTBitmap(TIKVirtualDIBEntry* entry, vcl::TBitmap* bitmap);
    // The entry checked out as a TBitmap the list owns, shared and counted; null when it cannot be mapped.
    vcl::TBitmap* GetBitmap(TIKVirtualDIBEntry* entry);
    // One use of a checked-out bitmap ends (others are ignored); with writeBack its pixels are stored. The
    // bitmap is freed when its last use ends.
    void ReleaseBitmap(vcl::TBitmap* bitmap, bool writeBack);
    void ReleaseBitmapOf(TIKVirtualDIBEntry* entry, bool writeBack);

    // The entry's size and depth (0 when it cannot be mapped), its bottom row and a header for drawing.
    int32_t ImageWidth(TIKVirtualDIBEntry* entry);
    int32_t ImageHeight(TIKVirtualDIBEntry* entry);
    int32_t ImageBits(TIKVirtualDIBEntry* entry);
    uint8_t* ImagePixels(TIKVirtualDIBEntry* entry);
    const win::BITMAPINFOHEADER* ImageHeader(TIKVirtualDIBEntry* entry);
    void SetOriginalWidth(TIKVirtualDIBEntry* entry, int32_t value);
    void SetOriginalHeight(TIKVirtualDIBEntry* entry, int32_t value);
    // Maps the entry's block (least recently used blocks unmapped first) and makes it the most recently
    // used; false when it cannot be mapped.
    bool MapEntry(TIKVirtualDIBEntry* entry);

    int32_t EntryCount() const { return int32_t(FEntries.size()); }
    TIKVirtualDIBEntry* Entry(int32_t index) const;
    int32_t IndexOf(const TIKVirtualDIBEntry* entry) const;
    bool IsMapped(const TIKVirtualDIBEntry* entry) const { return entry && entry->View; }
    int32_t GetMaxMapped() const { return FMaxMapped; }
    // Values below 1 count as 1.
    void SetMaxMapped(int32_t value);
    int32_t GetMappedCount() const { return int32_t(FMapped.size()); }
    // Windows of the file mapped now, used by an open block or idle.
    int32_t GetWindowCount() const { return int32_t(FWindows.size()); }
    uint64_t GetFileSize() const { return FFileSize; }
    uint64_t GetNextOffset() const { return FNextOffset; }
    int32_t GetGrowStep() const { return FGrowStep; }
    int32_t FreeBlockCount() const { return int32_t(FFreeBlocks.size()); }
    const std::string& GetFileName() const { return FMapping->GetFileName(); }

protected:
    // Maps size bytes of the file at offset: every block is opened through here (inside a window of the file,
    // mapped when none holds it yet).
    virtual uint8_t* MapBlock(uint64_t offset, size_t size);
    // Ends the use of a view MapBlock gave.
    void UnmapBlock(uint8_t* view);

private:
    struct TFreeBlock {
        uint64_t Offset;
        int32_t Size;
    };
    // A mapped range of the file: a window, or the view of one block that crosses a window's end.
    struct TWindow {
        uint64_t Offset;
        uint64_t Length;
        uint8_t* Base;
        int32_t Users;
        uint64_t LastUse;
        bool OneBlock;
    };
    struct TCheckedOut {
        TIKVirtualDIBEntry* Entry;
        std::unique_ptr<vcl::TBitmap> Bitmap;
        int32_t UseCount;
    };

    // Gives the entry a block for an image of that size (first fit, else at the end) and writes its header;
    // false when none could be had or mapped.
    bool PlaceEntry(TIKVirtualDIBEntry* entry, int32_t width, int32_t height, int32_t bits);
    // Unmaps every entry and gives the file the length FFileSize (a new file when none is open).
    void ApplyFileSize();
    void Unmap(TIKVirtualDIBEntry* entry);
    void UnmapAll();
    // Unmaps every window; no block is open.
    void UnmapWindows();
    // The entry's checked-out record, or the end.
    std::vector<TCheckedOut>::iterator CheckedOutOf(const TIKVirtualDIBEntry* entry);
    std::vector<TCheckedOut>::iterator CheckedOutOf(const vcl::TBitmap* bitmap);
    void FreeEntryBlock(TIKVirtualDIBEntry* entry);

    std::unique_ptr<TIKMemoryMapped> FMapping;
    uint64_t FFileSize = BlockUnit;
    std::vector<std::unique_ptr<TIKVirtualDIBEntry>> FEntries;
    std::vector<TIKVirtualDIBEntry*> FMapped; // least recently used first
    std::vector<TWindow> FWindows;
    uint64_t FWindowClock = 0;
    std::vector<TFreeBlock> FFreeBlocks;
    uint64_t FNextOffset = 0;
    int32_t FGrowStep = BlockUnit;
    int32_t FMaxMapped = 10;
    std::vector<TCheckedOut> FCheckedOut;
    int32_t FLastBlockSize = 0;
    struct {
        win::BITMAPINFOHEADER Header;
        win::RGBQUAD Colors[2];
    } FHeaderBuffer{};
};

} // namespace imaging
