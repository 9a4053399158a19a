/*
 * Tests the TIKBitmap image class: allocation sizes and row layout, reuse of a block on a
 * same-size allocation, the choice between memory and a mapped scratch file by a byte threshold,
 * copies and moves, the alpha channel's lifetime, fills, pixel reads, canvas resizing, region
 * copies and row range checks. The helpers in the anonymous namespaces write and check a byte
 * pattern that depends on row and column through ScanLine, so content can be verified after any
 * storage change or copy. One test sets the global DefaultTempFolder and clears it again, so later
 * tests see the default folder. The randomised tests compare CopyRegionTo and ResizeCanvas with a
 * per-pixel model built from BitmapPixelValue.
 */
#include "imaging/core/ikutils.h"

#include "IKScratchFiles.h"

#include "platform/vcl/Exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace imaging;

namespace {

// Every byte of row y, column byte i holds a value derived from both, so any misplaced row shows.
uint8_t BitmapPattern(int32_t y, int32_t i) {
    // Wraps modulo 256 through the uint8_t cast; for example y = 2, i = 5 gives 62 + 35 + 1 = 98.
    // The +1 makes byte (0, 0) equal 1, not the value of a cleared byte.
    return uint8_t(y * 31 + i * 7 + 1);
}

// Writes the whole RowLength, padding included, so reused or copied padding is also patterned.
void FillPattern(TIKBitmap& b) {
    for (int32_t y = 0; y < b.Height(); ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int32_t i = 0; i < b.RowLength(); ++i)
            row[i] = BitmapPattern(y, i);
    }
}

// Compares the pixel bytes of each row (not the padding).
bool HasPattern(TIKBitmap& b) {
    // Pixel bytes per row, rounded up: 33 one-bit pixels need 5 bytes of an 8-byte row. The 64-bit
    // product keeps Width times BitsPerPixel from overflowing.
    const int32_t bytes = int32_t((int64_t(b.Width()) * b.BitsPerPixel() + 7) / 8);
    for (int32_t y = 0; y < b.Height(); ++y) {
        const uint8_t* row = b.ScanLine(y);
        for (int32_t i = 0; i < bytes; ++i)
            if (row[i] != BitmapPattern(y, i))
                return false;
    }
    return true;
}

// Copies the full row, padding included, so a comparison with zeros also covers the padding.
std::vector<uint8_t> Row(TIKBitmap& b, int32_t y) {
    const uint8_t* r = b.ScanLine(y);
    return std::vector<uint8_t>(r, r + b.RowLength());
}

} // namespace

TEST(IKBitmap, StartsEmptyAndAllocates) {
    TIKBitmap b;
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.PixelFormat(), ikbfNone);
    // Before any allocation the storage preference is the mapped file.
    EXPECT_EQ(b.GetStorage(), ikbsMappedFile);
    EXPECT_EQ(b.GetBilevelMethod(), 1);
    EXPECT_FALSE(b.HasAlphaChannel());
    // A tiny image ends in memory although the initial preference is a mapped file.
    b.Allocate(1, 1, ikbf24Bit);
    EXPECT_EQ(b.GetStorage(), ikbsMemory);
    // Rows are padded to a multiple of 4 bytes: 33 one-bit pixels take 5 bytes and round to 8, 3
    // sixteen-bit pixels take 6 and round to 8, 3 RGB pixels take 9 and round to 12. Only the
    // indexed 8-bit format has a palette, of 256 entries.
    struct {
        TIKBitmapFormat format;
        int32_t width, bits, rowLength, palette;
    } cases[] = {{ikbf1Bit, 33, 1, 8, 0},
                 {ikbf8Bit, 5, 8, 8, 256},
                 {ikbf8BitGray, 4, 8, 4, 0},
                 {ikbf16BitGray, 3, 16, 8, 0},
                 {ikbf24Bit, 3, 24, 12, 0}};
    for (auto c : cases) {
        b.Allocate(c.width, 2, c.format);
        EXPECT_EQ(b.BitsPerPixel(), c.bits);
        EXPECT_EQ(b.RowLength(), c.rowLength);
        EXPECT_EQ(b.PaletteCount(), c.palette);
        // New pixels are zero, never leftovers.
        EXPECT_EQ(Row(b, 1), std::vector<uint8_t>(size_t(c.rowLength), 0));
    }
    // Rows lie bottom-up in memory storage, each at its own address.
    b.Allocate(4, 3, ikbf8BitGray);
    // Row 0 lies 4 bytes (one 4-byte row) above row 1, so the first row has the highest address.
    EXPECT_EQ(b.ScanLine(0) - b.ScanLine(1), 4);
}

TEST(IKBitmap, SameSizeAndFormatKeepTheBlock) {
    // Allocating the size and format a bitmap in memory already has keeps its block, zeroed as a new one
    // (pixels, palette), without its alpha channel; another size or format, or a wrapped bitmap, gets new
    // storage. AllocateUncleared keeps the old pixels for a decoder that writes every row.
    struct Case {
        const char* Name;
        TIKBitmapFormat First;
        int32_t Width, Height;
        TIKBitmapFormat Format;
        bool Kept;
    };
    // Each case starts from a 13 x 7 image of the First format in memory; only the "same" cases
    // expect the block to be reused.
    const Case cases[] = {
        {"same", ikbf24Bit, 13, 7, ikbf24Bit, true},
        {"same, 1-bit", ikbf1Bit, 13, 7, ikbf1Bit, true},
        {"wider", ikbf24Bit, 14, 7, ikbf24Bit, false},
        {"taller", ikbf24Bit, 13, 8, ikbf24Bit, false},
        {"8-bit", ikbf24Bit, 13, 7, ikbf8Bit, false},
        {"empty", ikbf24Bit, 0, 7, ikbf24Bit, false},
    };
    for (const Case& c : cases) {
        TIKBitmap b;
        b.SetStorageKind(ikbsMemory);
        b.Allocate(13, 7, c.First);
        FillPattern(b);
        // Creates an alpha channel so the checks can show that the reallocation drops it.
        b.GetAlphaChannel()->Fill(9);
        const uint8_t* before = b.ScanLine(0);
        b.Allocate(c.Width, c.Height, c.Format);
        EXPECT_FALSE(b.HasAlphaChannel()) << c.Name;
        EXPECT_EQ(b.Width(), c.Width) << c.Name;
        // A zero width leaves no storage, so only the row length is checked and the pixel loop is
        // skipped.
        if (c.Width == 0) {
            EXPECT_EQ(b.RowLength(), 0) << c.Name;
            continue;
        }
        // Only reused blocks are checked for address identity; the others are not required to
        // move.
        if (c.Kept) {
            EXPECT_EQ(b.ScanLine(0), before) << c.Name;
        }
        // Every byte, padding included, must be zero whether the block was reused or newly made.
        for (int32_t y = 0; y < b.Height(); ++y)
            for (int32_t i = 0; i < b.RowLength(); ++i)
                ASSERT_EQ(b.ScanLine(y)[i], 0) << c.Name << " " << y << " " << i;
        if (c.Format == ikbf8Bit) {
            EXPECT_EQ(b.PaletteEntry(5), TIKColorTriple{}) << c.Name;
        }
    }
    // The palette of a kept 8-bit block is zeroed too.
    TIKBitmap indexed;
    indexed.SetStorageKind(ikbsMemory);
    indexed.Allocate(5, 5, ikbf8Bit);
    indexed.Palette()[3] = TIKColorTriple{1, 2, 3};
    indexed.Allocate(5, 5, ikbf8Bit);
    EXPECT_EQ(indexed.PaletteEntry(3), TIKColorTriple{});
    EXPECT_EQ(indexed.PaletteCount(), 256);
    // Uncleared: the old pixels stay until the caller clears or writes them.
    TIKBitmap kept;
    kept.SetStorageKind(ikbsMemory);
    kept.Allocate(13, 7, ikbf24Bit);
    FillPattern(kept);
    kept.AllocateUncleared(13, 7, ikbf24Bit);
    // Column 5 of row 2 still has the pattern value, so AllocateUncleared left the bytes in place.
    EXPECT_EQ(kept.ScanLine(2)[5], BitmapPattern(2, 5));
    // The checks below show rows 1 and 2 cleared and rows 0 and 3 untouched, so the range stops
    // before its second argument.
    kept.ClearRows(1, 3);
    EXPECT_EQ(kept.ScanLine(0)[5], BitmapPattern(0, 5));
    EXPECT_EQ(kept.ScanLine(1)[kept.RowLength() - 1], 0);
    EXPECT_EQ(kept.ScanLine(2)[0], 0);
    EXPECT_EQ(kept.ScanLine(3)[5], BitmapPattern(3, 5));
    {
        TIKRowClearer clearer(&kept);
        clearer.Reach(4); // rows 0 to 4 cleared, then the clearer's end clears 5 and 6
    }
    // Column 7 holds a nonzero pattern byte in every row before clearing, so a zero there proves
    // each row was cleared.
    for (int32_t y = 0; y < 7; ++y)
        EXPECT_EQ(kept.ScanLine(y)[7], 0) << y;
}

TEST(IKBitmap, NoStorageForEmptySizes) {
    // A zero width keeps the height and format but allocates no pixel storage.
    TIKBitmap b;
    b.Allocate(0, 10, ikbf24Bit);
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 10);
    EXPECT_EQ(b.PixelFormat(), ikbf24Bit);
    EXPECT_EQ(b.RowLength(), 0);
    // Fill on a bitmap without storage must not throw.
    b.Fill(0xFFFFFF); // nothing to fill
    // Giving a width creates storage at the kept height: 8 RGB pixels make a 24-byte row, already
    // a multiple of 4, and new rows read as zero.
    b.SetWidth(8);
    EXPECT_EQ(b.Width(), 8);
    EXPECT_EQ(b.Height(), 10);
    EXPECT_EQ(b.RowLength(), 24);
    EXPECT_EQ(b.ScanLine(9)[0], 0);
    // A negative width is stored as 0, and the indexed format then has no palette.
    b.Allocate(-5, 3, ikbf8Bit);
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.PaletteCount(), 0);
}

TEST(IKBitmap, RefusesRowsBeyondTheLimit) {
    // An INT32_MAX-pixel RGB row exceeds the row size limit; Allocate throws EOutOfMemory and
    // leaves the bitmap empty, with width and row length 0.
    TIKBitmap b;
    EXPECT_THROW(b.Allocate(INT32_MAX, 1, ikbf24Bit), vcl::EOutOfMemory);
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.RowLength(), 0);
}

TEST(IKBitmap, StorageFollowsTheThreshold) {
    // 10 x 10 at 8 bits: 12-byte rows, 120 bytes.
    struct {
        TIKBitmapStorage start;
        uint32_t threshold;
        TIKBitmapStorage expected;
    } cases[] = {{ikbsMemory, 120, ikbsMemory},         {ikbsMappedFile, 120, ikbsMappedFile},
                 {ikbsMemory, 119, ikbsMappedFile},     {ikbsMappedFile, 121, ikbsMemory},
                 {ikbsMappedFile, 119, ikbsMappedFile}, {ikbsMemory, 121, ikbsMemory}};
    for (auto c : cases) {
        TIKBitmap b;
        b.SetMemoryThreshold(0);
        b.Allocate(1, 1, ikbf8Bit); // mapped: nothing is below a threshold of 0
        ASSERT_EQ(b.GetStorage(), ikbsMappedFile);
        if (c.start == ikbsMemory) {
            // A 1 x 1 image (4 bytes) is below 1000, which moves the bitmap into memory as the
            // starting state.
            b.SetMemoryThreshold(1000);
            b.Allocate(1, 1, ikbf8Bit);
            ASSERT_EQ(b.GetStorage(), ikbsMemory);
        }
        b.SetMemoryThreshold(c.threshold);
        b.Allocate(10, 10, ikbf8BitGray);
        EXPECT_EQ(b.GetStorage(), c.expected) << int(c.start) << " " << c.threshold;
        // The pattern must read back intact in either storage.
        FillPattern(b);
        EXPECT_TRUE(HasPattern(b));
    }
}

// The file is open exactly while the image is, and keeps no name in the temporary folder.
TEST(IKBitmap, MappedFileExistsExactlyWhileTheImageDoes) {
    namespace fs = std::filesystem;
    using iktest::OpenScratchFileBytes;
    std::string name;
    {
        TIKBitmap b;
        b.SetMemoryThreshold(1000);
        b.Allocate(100, 100, ikbf24Bit);
        ASSERT_EQ(b.GetStorage(), ikbsMappedFile);
        name = b.GetMapping()->GetFileName();
        // The scratch file is open but has no name on disk.
        EXPECT_FALSE(fs::exists(name));
        // The scratch file's name begins with "ima".
        EXPECT_EQ(fs::path(name).filename().string().rfind("ima", 0), 0u);
        // As used here, OpenScratchFileBytes gives the size of an open scratch file with that
        // name, or nullopt when none is open; 100 RGB pixels make 300-byte rows, times 100 rows.
        EXPECT_EQ(OpenScratchFileBytes(name), 300u * 100u);
        // FreeImage closes the file at once, not only at destruction.
        b.FreeImage();
        EXPECT_EQ(OpenScratchFileBytes(name), std::nullopt);
        // A new mapped allocation opens a file again, and its name is kept for the next checks.
        b.Allocate(100, 100, ikbf24Bit);
        std::string second = b.GetMapping()->GetFileName();
        EXPECT_NE(OpenScratchFileBytes(second), std::nullopt);
        // A smaller image returns to memory and closes the file.
        b.Allocate(10, 10, ikbf24Bit);
        EXPECT_EQ(b.GetStorage(), ikbsMemory);
        EXPECT_EQ(OpenScratchFileBytes(second), std::nullopt);
        b.Allocate(100, 100, ikbf24Bit);
        // Keeps the last file's name so the check after the scope shows the destructor closed it.
        name = b.GetMapping()->GetFileName();
    }
    EXPECT_EQ(OpenScratchFileBytes(name), std::nullopt);
}

TEST(IKBitmap, TemporaryFilesGoToTheConfiguredFolder) {
    namespace fs = std::filesystem;
    // A per-process folder with a nested folder below it, neither existing yet; the test expects
    // both to be created when the first file is opened.
    fs::path folder = fs::temp_directory_path() / ("iktemp-" + std::to_string(::getpid())) / "nested";
    DefaultTempFolder = folder.string();
    {
        TIKBitmap b;
        b.SetMemoryThreshold(0);
        b.Allocate(8, 8, ikbf8BitGray);
        ASSERT_EQ(b.GetStorage(), ikbsMappedFile);
        EXPECT_EQ(fs::path(b.GetMapping()->GetFileName()).parent_path(), folder);
    }
    // A folder that cannot be made falls back to memory.
    DefaultTempFolder = "/proc/no-such-folder";
    {
        TIKBitmap b;
        b.SetMemoryThreshold(0);
        b.Allocate(8, 8, ikbf8BitGray);
        EXPECT_EQ(b.GetStorage(), ikbsMemory);
    }
    // Clearing the global returns later tests to the default folder; remove_all deletes the
    // per-process folder together with the nested one.
    DefaultTempFolder.clear();
    fs::remove_all(folder.parent_path());
}

TEST(IKBitmap, MappedRowsCrossViewBoundaries) {
    // Rows of 24,012 bytes: many rows start in one 64 KiB view unit and end in the next.
    TIKBitmap b;
    b.SetMemoryThreshold(1 << 16);
    // 8003 RGB pixels take 24,009 bytes, padded to 24,012; 300 rows are far above the 64 KiB
    // threshold, so the image is mapped.
    b.Allocate(8003, 300, ikbf24Bit);
    ASSERT_EQ(b.GetStorage(), ikbsMappedFile);
    FillPattern(b);
    EXPECT_TRUE(HasPattern(b));
    // Random order, and back to memory with the content.
    for (int32_t y : {299, 0, 150, 2, 298})
        EXPECT_EQ(b.ScanLine(y)[5], BitmapPattern(y, 5));
    // Reading rows one after another leaves at most one view mapped.
    EXPECT_LE(b.GetMapping()->ViewCount(), 1);
    b.SetMemoryThreshold(UINT32_MAX);
    // Switching to memory copies every row out of the file.
    b.SetStorageKind(ikbsMemory);
    EXPECT_EQ(b.GetStorage(), ikbsMemory);
    EXPECT_TRUE(HasPattern(b));
}

TEST(IKBitmap, ContentSurvivesEveryKindOfCopy) {
    // Every format, a source in the mapped file (threshold 0) and in memory (UINT32_MAX), each
    // copied into one mapped and one memory destination.
    for (TIKBitmapFormat f : {ikbf1Bit, ikbf8Bit, ikbf8BitGray, ikbf16BitGray, ikbf24Bit}) {
        for (uint32_t threshold : {0u, UINT32_MAX}) {
            TIKBitmap a;
            a.SetMemoryThreshold(threshold);
            a.Allocate(37, 11, f);
            FillPattern(a);
            if (f == ikbf8Bit)
                a.Palette()[200] = {1, 2, 3};
            // 0 differs from the default of 1, so the copy of this setting is visible.
            a.SetBilevelMethod(0);
            TIKBitmap mapped, memory;
            mapped.SetMemoryThreshold(0);
            memory.SetMemoryThreshold(UINT32_MAX);
            for (TIKBitmap* dest : {&mapped, &memory}) {
                dest->Assign(&a);
                EXPECT_EQ(dest->PixelFormat(), f);
                EXPECT_TRUE(HasPattern(*dest)) << int(f) << " " << threshold;
                EXPECT_EQ(dest->GetBilevelMethod(), 0);
                if (f == ikbf8Bit) {
                    EXPECT_EQ(dest->PaletteEntry(200), (TIKColorTriple{1, 2, 3}));
                }
            }
            EXPECT_EQ(mapped.GetStorage(), ikbsMappedFile);
            EXPECT_EQ(memory.GetStorage(), ikbsMemory);
            // Between two mapped images the file is copied as a whole.
            TIKBitmap mapped2;
            mapped2.SetMemoryThreshold(0);
            // Mapped to mapped, the path the comment above describes.
            mapped2.Assign(&mapped);
            EXPECT_TRUE(HasPattern(mapped2));
            // Moving the content hands everything over.
            TIKBitmap moved;
            // After the move the source is empty, its format is none, its preference stays the
            // mapped file and its mapping is closed.
            mapped2.MoveContentTo(&moved);
            EXPECT_TRUE(HasPattern(moved));
            EXPECT_EQ(mapped2.Width(), 0);
            EXPECT_EQ(mapped2.PixelFormat(), ikbfNone);
            EXPECT_EQ(mapped2.GetStorage(), ikbsMappedFile);
            EXPECT_FALSE(mapped2.GetMapping()->IsOpen());
            // Storage changes keep the pixels and the palette.
            a.SetMemoryThreshold(0);
            a.SetStorageKind(a.GetStorage() == ikbsMemory ? ikbsMappedFile : ikbsMemory);
            EXPECT_TRUE(HasPattern(a));
            if (f == ikbf8Bit) {
                EXPECT_EQ(a.PaletteEntry(200), (TIKColorTriple{1, 2, 3}));
            }
        }
    }
}

TEST(IKBitmap, AlphaChannelIsTheNewImagesAfterAssignAndAllocate) {
    TIKBitmap withAlpha, plain;
    withAlpha.Allocate(4, 4, ikbf24Bit);
    // GetAlphaChannel creates the channel on first use: 8-bit gray at the image's size, filled
    // with 255, so it reports full.
    TIKBitmap* alpha = withAlpha.GetAlphaChannel();
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->PixelFormat(), ikbf8BitGray);
    EXPECT_TRUE(alpha->GetFull());
    EXPECT_EQ(alpha->ScanLine(3)[3], 255);
    // An alpha channel never gets its own alpha channel and knows it is one.
    EXPECT_EQ(alpha->GetAlphaChannel(), nullptr);
    EXPECT_TRUE(alpha->GetIsAlphaChannel());
    // The corners are inclusive, so this sets only pixel (0, 0) to 7.
    alpha->FillRect(0, 0, 0, 0, 7);
    plain.Allocate(2, 2, ikbf24Bit);

    for (uint32_t threshold : {0u, UINT32_MAX}) {
        TIKBitmap b;
        b.SetMemoryThreshold(threshold);
        b.Allocate(3, 3, ikbf24Bit);
        b.GetAlphaChannel()->Fill(9);
        // Assigning an image without alpha removes the alpha b had.
        b.Assign(&plain);
        EXPECT_FALSE(b.HasAlphaChannel()) << threshold;
        // Assigning an image with alpha copies the source's channel at the source's size, 4, with
        // its value 7 at (0, 0).
        b.Assign(&withAlpha);
        ASSERT_TRUE(b.HasAlphaChannel());
        EXPECT_EQ(b.GetAlphaChannel()->ScanLine(0)[0], 7);
        EXPECT_EQ(b.GetAlphaChannel()->Width(), 4);
        b.Allocate(5, 5, ikbf24Bit);
        EXPECT_FALSE(b.HasAlphaChannel());
        // Creates an alpha again so the check shows that CopyImage drops it and carries no alpha
        // from the source.
        b.GetAlphaChannel();
        b.CopyImage(&withAlpha);
        EXPECT_FALSE(b.HasAlphaChannel());
        EXPECT_FALSE(b.GetFull());
    }
}

TEST(IKBitmap, AlphaChannelFollowsResizesAndStorageChanges) {
    TIKBitmap b;
    b.Allocate(4, 2, ikbf24Bit);
    // Corners (0, 0) and (3, 1) are inclusive, so the whole 4 x 2 channel becomes 100.
    b.GetAlphaChannel()->FillRect(0, 0, 3, 1, 100);
    b.SetWidth(6);
    b.SetHeight(3);
    ASSERT_TRUE(b.HasAlphaChannel());
    // Resizing the image resizes its alpha, and old alpha pixels such as (3, 1) keep their value.
    EXPECT_EQ(b.GetAlphaChannel()->Width(), 6);
    EXPECT_EQ(b.GetAlphaChannel()->Height(), 3);
    EXPECT_EQ(b.GetAlphaChannel()->ScanLine(1)[3], 100);
    b.SetMemoryThreshold(0);
    // A storage change keeps the alpha channel and its content.
    b.SetStorageKind(ikbsMappedFile);
    ASSERT_TRUE(b.HasAlphaChannel());
    EXPECT_EQ(b.GetAlphaChannel()->ScanLine(1)[3], 100);
    b.RemoveAlphaChannel();
    EXPECT_FALSE(b.HasAlphaChannel());
}

TEST(IKBitmap, FillSetsFullForTheLargestValue) {
    struct {
        TIKBitmapFormat format;
        int32_t value;
        bool full;
        uint8_t firstByte;
    } cases[] = {{ikbf1Bit, 1, true, 255},          {ikbf1Bit, 0, false, 0},
                 {ikbf8BitGray, 255, true, 255},    {ikbf8BitGray, 254, false, 254},
                 {ikbf16BitGray, 65535, true, 255}, {ikbf16BitGray, 0x1234, false, 0x34},
                 {ikbf24Bit, 0xFFFFFF, true, 255},  {ikbf24Bit, 0x0000FF, false, 0}};
    for (auto c : cases) {
        TIKBitmap b;
        b.Allocate(9, 2, c.format);
        b.Fill(c.value);
        EXPECT_EQ(b.GetFull(), c.full) << int(c.format) << " " << c.value;
        EXPECT_EQ(b.ScanLine(1)[0], c.firstByte) << int(c.format) << " " << c.value;
    }
    // A 24-bit fill is a colour with red in the low byte, stored as B, G, R.
    TIKBitmap c;
    c.Allocate(2, 1, ikbf24Bit);
    // Red is 0x11, green 0x22, blue 0x33; the expected triple lists the bytes in the stored order,
    // blue first.
    c.Fill(0x00332211);
    EXPECT_EQ(c.PixelColor(1, 0), (TIKColorTriple{0x33, 0x22, 0x11}));
    // Reallocating the same size clears the pixels, so Full is reset.
    c.Allocate(2, 1, ikbf24Bit);
    EXPECT_FALSE(c.GetFull());
}

TEST(IKBitmap, PixelColorOfEachFormat) {
    TIKBitmap b;
    b.Allocate(10, 1, ikbf1Bit);
    // Sets only pixel 9; a 1-bit pixel of 1 reads white and 0 reads black.
    b.FillRect(9, 0, 9, 0, 1);
    EXPECT_EQ(b.PixelColor(9, 0), (TIKColorTriple{255, 255, 255}));
    EXPECT_EQ(b.PixelColor(8, 0), (TIKColorTriple{0, 0, 0}));
    b.Allocate(2, 1, ikbf8Bit);
    b.Palette()[5] = {10, 20, 30};
    b.FillRect(0, 0, 1, 0, 5);
    EXPECT_EQ(b.PixelColor(1, 0), (TIKColorTriple{10, 20, 30}));
    b.Allocate(2, 1, ikbf16BitGray);
    b.FillRect(0, 0, 1, 0, 0xAB12);
    // A 16-bit gray pixel reads as its high byte, 0xAB of 0xAB12, in all three channels.
    EXPECT_EQ(b.PixelColor(1, 0), (TIKColorTriple{0xAB, 0xAB, 0xAB}));
    b.Allocate(2, 1, ikbf8BitGray);
    b.FillRect(0, 0, 1, 0, 77);
    EXPECT_EQ(b.PixelColor(0, 0), (TIKColorTriple{77, 77, 77}));
    // A pixel outside the image reads as black instead of throwing.
    EXPECT_EQ(b.PixelColor(5, 0), (TIKColorTriple{0, 0, 0})); // outside
}

TEST(IKBitmap, SetWidthKeepsTopLeftContentAndPalette) {
    for (uint32_t threshold : {0u, UINT32_MAX}) {
        TIKBitmap b;
        b.SetMemoryThreshold(threshold);
        b.Allocate(6, 4, ikbf8Bit);
        FillPattern(b);
        b.Palette()[1] = {9, 8, 7};
        // 3 indexed pixels need a 4-byte row instead of 8; each old row keeps its first 3 bytes
        // and the new row 4 is zero, in both storages.
        b.SetWidth(3);
        b.SetHeight(5);
        EXPECT_EQ(b.Width(), 3);
        EXPECT_EQ(b.Height(), 5);
        EXPECT_EQ(b.RowLength(), 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 3; ++x)
                EXPECT_EQ(b.ScanLine(y)[x], BitmapPattern(y, x));
        EXPECT_EQ(b.ScanLine(4)[0], 0);
        EXPECT_EQ(b.PaletteEntry(1), (TIKColorTriple{9, 8, 7}));
    }
}

TEST(IKBitmap, ResizeCanvasPlacesTheOldImage) {
    // 4 x 2 to 8 x 2 centred: the old pixels in columns 2-5, the fill around them.
    TIKBitmap b;
    b.Allocate(4, 2, ikbf8BitGray);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x)
            b.ScanLine(y)[x] = uint8_t(10 * y + x + 1);
    b.GetAlphaChannel()->Fill(200);
    // Arguments after the size are the fill, the alpha fill and the horizontal and vertical
    // alignment (0 left or top, 1 centred, 2 right or bottom); centred, the offset is (8 - 4) / 2
    // = 2.
    b.ResizeCanvas(8, 2, 99, 0, 1, 0);
    for (int32_t y = 0; y < 2; ++y) {
        std::vector<uint8_t> expected = {
            99, 99, uint8_t(10 * y + 1), uint8_t(10 * y + 2), uint8_t(10 * y + 3), uint8_t(10 * y + 4),
            99, 99};
        EXPECT_EQ(std::vector<uint8_t>(b.ScanLine(y), b.ScanLine(y) + 8), expected);
        // The old alpha value 200 moves with the pixels, and the new columns get the alpha fill 0.
        std::vector<uint8_t> alpha = {0, 0, 200, 200, 200, 200, 0, 0};
        const uint8_t* a = b.GetAlphaChannel()->ScanLine(y);
        EXPECT_EQ(std::vector<uint8_t>(a, a + 8), alpha);
    }
    // Shrinking to the right and bottom keeps the bottom-right corner; growing down-right pads the rest.
    TIKBitmap c;
    c.Allocate(4, 4, ikbf8BitGray);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            c.ScanLine(y)[x] = uint8_t(10 * y + x);
    // Right and bottom alignment gives an offset of 2 - 4 = -2, so new (0, 0) shows old (2, 2),
    // value 22.
    c.ResizeCanvas(2, 2, 5, 0, 2, 2);
    EXPECT_EQ(c.ScanLine(0)[0], 22);
    EXPECT_EQ(c.ScanLine(1)[1], 33);
    // Now the offset is 3 - 2 = 1: new (1, 1) shows old (0, 0), 22, and the new top row and left
    // column get the fill 5.
    c.ResizeCanvas(3, 3, 5, 0, 2, 2);
    EXPECT_EQ(c.ScanLine(0)[0], 5);
    EXPECT_EQ(c.ScanLine(1)[1], 22);
    EXPECT_EQ(c.ScanLine(2)[2], 33);
    EXPECT_EQ(c.ScanLine(2)[0], 5);
}

TEST(IKBitmap, CopyRegionClipsToBothImages) {
    struct {
        const char* name;
        int32_t srcX, srcY, w, h, destX, destY;
        // The 5 x 4 source is all 200 and the 6 x 4 destination all 1, so counting 200s counts the
        // pixels copied. For example "past the right" lands at column 4, so only columns 4 and 5
        // of 4 rows change: 8.
        int32_t changed; // pixels of the 6 x 4 destination that receive source pixels
    } cases[] = {{"inside", 1, 1, 2, 2, 3, 1, 4},
                 {"negative dest", 0, 0, 5, 2, -3, 0, 4},
                 {"past the right", 0, 0, 5, 4, 4, 0, 8},
                 {"negative source", -2, 0, 4, 1, 0, 0, 2},
                 {"no overlap right", 0, 0, 3, 3, 6, 0, 0},
                 {"no overlap left", 0, 0, 3, 3, -3, 0, 0},
                 {"source outside", 5, 0, 3, 3, 0, 0, 0},
                 {"empty", 0, 0, 0, 5, 0, 0, 0},
                 {"below", 0, 0, 2, 2, 0, 4, 0}};
    for (auto c : cases) {
        TIKBitmap src, dst;
        src.Allocate(5, 4, ikbf8BitGray);
        src.Fill(200);
        dst.Allocate(6, 4, ikbf8BitGray);
        dst.Fill(1);
        src.CopyRegionTo(&dst, c.srcX, c.srcY, c.w, c.h, c.destX, c.destY);
        int32_t changed = 0;
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 8; ++x) // padding included: nothing is written past a row
                changed += dst.ScanLine(y)[x] == 200;
        EXPECT_EQ(changed, c.changed) << c.name;
    }
    // DestX = -3 copies from SrcX + 3 into column 0.
    TIKBitmap src, dst;
    src.Allocate(6, 1, ikbf24Bit);
    for (int32_t x = 0; x < 6; ++x)
        src.ScanLine(0)[3 * x] = uint8_t(x + 1);
    dst.Allocate(6, 1, ikbf24Bit);
    // Source columns 3 and 4 (values 4 and 5) land in destination columns 0 and 1; column 2 stays
    // 0 because the 5-wide region ends at source column 4.
    src.CopyRegionTo(&dst, 0, 0, 5, 1, -3, 0);
    EXPECT_EQ(dst.ScanLine(0)[0], 4);
    EXPECT_EQ(dst.ScanLine(0)[3], 5);
    EXPECT_EQ(dst.ScanLine(0)[6], 0);
    // Bits land bit-exactly, the destination's other bits untouched.
    TIKBitmap bits, target;
    bits.Allocate(16, 1, ikbf1Bit);
    bits.ScanLine(0)[0] = 0xF0;
    bits.ScanLine(0)[1] = 0x0F;
    target.Allocate(16, 1, ikbf1Bit);
    target.Fill(0);
    target.ScanLine(0)[0] = 0x81;
    // Bits count from the high bit: source bits 2 to 5 of 0xF0 are 1, 1, 0, 0 and land in bits 3
    // to 6, giving 0x18, while the 0x81 bits outside stay set.
    bits.CopyRegionTo(&target, 2, 0, 4, 1, 3, 0);
    EXPECT_EQ(target.ScanLine(0)[0], 0x81 | 0x18);
    EXPECT_EQ(target.ScanLine(0)[1], 0);
    // Formats must match.
    TIKBitmap gray;
    gray.Allocate(6, 1, ikbf8BitGray);
    // A 24-bit source and an 8-bit gray destination do not match, so nothing is copied and no
    // exception is thrown.
    src.CopyRegionTo(&gray, 0, 0, 6, 1, 0, 0);
    EXPECT_EQ(gray.ScanLine(0)[0], 0);
}

TEST(IKBitmap, MoveRectWithinOneImage) {
    for (uint32_t threshold : {0u, UINT32_MAX}) {
        TIKBitmap b;
        b.SetMemoryThreshold(threshold);
        b.Allocate(4, 4, ikbf8BitGray);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                b.ScanLine(y)[x] = uint8_t(10 * y + x);
        // Arguments are the inclusive source corners, the destination corner and the fill. The 2 x
        // 2 block from (0, 0) goes to (1, 1) as if read before writing, and the uncovered cells of
        // the old block get 99.
        b.MoveRect(0, 0, 1, 1, 1, 1, 99); // overlapping move down-right
        EXPECT_EQ(b.ScanLine(0)[0], 99);
        EXPECT_EQ(b.ScanLine(0)[1], 99);
        EXPECT_EQ(b.ScanLine(1)[0], 99);
        EXPECT_EQ(b.ScanLine(1)[1], 0);
        EXPECT_EQ(b.ScanLine(1)[2], 1);
        EXPECT_EQ(b.ScanLine(2)[1], 10);
        EXPECT_EQ(b.ScanLine(2)[2], 11);
        EXPECT_EQ(b.ScanLine(3)[3], 33);
        // A rectangle reaching outside moves the part inside.
        b.MoveRect(2, 2, 9, 9, 0, 0, 7);
        EXPECT_EQ(b.ScanLine(0)[0], 11);
        EXPECT_EQ(b.ScanLine(1)[1], 33);
        EXPECT_EQ(b.ScanLine(3)[3], 7);
        // Fill rectangles outside the image change nothing.
        b.FillRect(10, 10, 20, 20, 1);
        b.FillRect(-5, -5, -1, -1, 1);
        EXPECT_EQ(b.ScanLine(0)[0], 11);
    }
}

TEST(IKBitmap, RowsOutsideTheImageAreRefused) {
    TIKBitmap b;
    // Rows are refused with ERangeError on an empty bitmap, on one without storage, and outside 0
    // to Height - 1.
    EXPECT_THROW(b.ScanLine(0), vcl::ERangeError);
    b.Allocate(0, 10, ikbf24Bit); // no storage
    EXPECT_THROW(b.ScanLine(3), vcl::ERangeError);
    for (uint32_t threshold : {0u, UINT32_MAX}) {
        b.SetMemoryThreshold(threshold);
        b.Allocate(4, 4, ikbf8Bit);
        EXPECT_THROW(b.ScanLine(-1), vcl::ERangeError);
        EXPECT_THROW(b.ScanLine(4), vcl::ERangeError);
        EXPECT_NO_THROW(b.ScanLine(3));
        // Palette indices outside 0 to 255 read as zeros rather than throwing.
        EXPECT_EQ(b.PaletteEntry(256), (TIKColorTriple{}));
        EXPECT_EQ(b.PaletteEntry(-1), (TIKColorTriple{}));
    }
    // TIKMask, TIKWorkBitmap and a default TIKDibbitmap refuse rows out of range the same way.
    TIKMask m;
    m.Allocate(3, 3, 8);
    EXPECT_THROW(m.ScanLine(3), vcl::ERangeError);
    TIKWorkBitmap w(2, 2, 8);
    EXPECT_THROW(w.ScanLine(2), vcl::ERangeError);
    TIKDibbitmap d;
    EXPECT_THROW(d.ScanLine(0), vcl::ERangeError);
}

TEST(IKBitmap, AnImageTakesItsOwnAlphaChannel) {
    TIKBitmap b;
    b.Allocate(3, 2, ikbf24Bit);
    b.GetAlphaChannel()->FillRect(1, 1, 1, 1, 42);
    // Assigning from its own alpha channel makes b a copy of that 8-bit gray channel, pixel (1, 1)
    // = 42 included, and leaves b without alpha.
    b.Assign(b.GetAlphaChannel());
    EXPECT_EQ(b.PixelFormat(), ikbf8BitGray);
    EXPECT_EQ(b.ScanLine(1)[1], 42);
    EXPECT_FALSE(b.HasAlphaChannel());
    TIKBitmap c;
    c.Allocate(2, 2, ikbf24Bit);
    // Moving content into its own alpha channel is refused, so c keeps its width.
    c.MoveContentTo(c.GetAlphaChannel()); // refused
    EXPECT_EQ(c.Width(), 2);
}

namespace {

// The pixel value at (x, y) as an integer, whatever the format.
uint32_t BitmapPixelValue(TIKBitmap& b, int32_t x, int32_t y) {
    // The callers use only the 1-bit, 8-bit gray and 24-bit formats.
    const uint8_t* row = b.ScanLine(y);
    switch (b.PixelFormat()) {
    case ikbf1Bit:
        return IKTestBit(row, x) ? 1 : 0;
    case ikbf24Bit:
        // Byte 0 goes to the low bits, so the value matches the form Fill takes.
        return uint32_t(row[3 * x]) | uint32_t(row[3 * x + 1]) << 8 | uint32_t(row[3 * x + 2]) << 16;
    default:
        return row[x];
    }
}

} // namespace

TEST(IKBitmap, RegionCopiesAgreeWithAPixelByPixelCopy) {
    // A fixed seed makes each failing trial repeat with the same sizes and offsets.
    std::mt19937 rng(11);
    // Returns a value from lo to hi inclusive.
    auto any = [&](int32_t lo, int32_t hi) { return int32_t(rng() % uint32_t(hi - lo + 1)) + lo; };
    for (TIKBitmapFormat f : {ikbf1Bit, ikbf8BitGray, ikbf24Bit}) {
        for (int trial = 0; trial < 150; ++trial) {
            TIKBitmap src, dst;
            // Odd trials map the source and trials not divisible by 3 keep the destination in
            // memory, so all four storage pairs occur.
            src.SetMemoryThreshold(trial % 2 ? 0 : UINT32_MAX);
            dst.SetMemoryThreshold(trial % 3 ? UINT32_MAX : 0);
            src.Allocate(any(1, 40), any(1, 12), f);
            dst.Allocate(any(1, 40), any(1, 12), f);
            // Random bytes, padding included, so untouched pixels must keep distinct values.
            for (TIKBitmap* b : {&src, &dst})
                for (int32_t y = 0; y < b->Height(); ++y)
                    for (int32_t i = 0; i < b->RowLength(); ++i)
                        b->ScanLine(y)[i] = uint8_t(rng());
            // The expected result: every source pixel inside both images lands at its offset place.
            std::vector<std::vector<uint32_t>> expected(size_t(dst.Height()));
            for (int32_t y = 0; y < dst.Height(); ++y)
                for (int32_t x = 0; x < dst.Width(); ++x)
                    expected[size_t(y)].push_back(BitmapPixelValue(dst, x, y));
            // The ranges allow negative and zero sizes, negative offsets and offsets past both
            // images, so every clipping path is reached.
            const int32_t sx = any(-10, 45), sy = any(-5, 15), w = any(-2, 45), h = any(-2, 15);
            const int32_t dx = any(-45, 45), dy = any(-15, 15);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    const int32_t fx = sx + x, fy = sy + y, tx = dx + x, ty = dy + y;
                    if (fx >= 0 && fy >= 0 && fx < src.Width() && fy < src.Height() && tx >= 0 && ty >= 0 &&
                        tx < dst.Width() && ty < dst.Height())
                        expected[size_t(ty)][size_t(tx)] = BitmapPixelValue(src, fx, fy);
                }
            // Only pixels inside the destination's width are compared, not the row padding.
            src.CopyRegionTo(&dst, sx, sy, w, h, dx, dy);
            bool same = true;
            for (int32_t y = 0; y < dst.Height(); ++y)
                for (int32_t x = 0; x < dst.Width(); ++x)
                    same = same && BitmapPixelValue(dst, x, y) == expected[size_t(y)][size_t(x)];
            EXPECT_TRUE(same) << int(f) << " trial " << trial << ": " << sx << "," << sy << " " << w << "x"
                              << h << " to " << dx << "," << dy;
        }
    }
}

TEST(IKBitmap, ResizeCanvasPlacesTheImageForEveryAlignment) {
    const int32_t w = 5, h = 4;
    // Widths and heights smaller than, equal to and larger than 5 x 4, with all nine alignment
    // pairs.
    for (int32_t nw : {2, 5, 9})
        for (int32_t nh : {1, 4, 7})
            for (uint8_t ha = 0; ha < 3; ++ha)
                for (uint8_t va = 0; va < 3; ++va) {
                    TIKBitmap b;
                    b.Allocate(w, h, ikbf8BitGray);
                    for (int32_t y = 0; y < h; ++y)
                        for (int32_t x = 0; x < w; ++x)
                            b.ScanLine(y)[x] = uint8_t(1 + x + 10 * y);
                    b.GetAlphaChannel()->Fill(77);
                    b.ResizeCanvas(nw, nh, 200, 5, ha, va);
                    ASSERT_EQ(b.Width(), nw);
                    ASSERT_EQ(b.Height(), nh);
                    // Where the old image's corner lands: left/top, centred (halves cut toward zero),
                    // right/bottom.
                    auto offset = [](int32_t oldSize, int32_t newSize, uint8_t align) {
                        // For example old width 5, new width 2, centred: (2 - 5) / 2 = -1, so new
                        // column 0 shows old column 1.
                        return align == 0 ? 0 : align == 1 ? (newSize - oldSize) / 2 : newSize - oldSize;
                    };
                    const int32_t ox = offset(w, nw, ha), oy = offset(h, nh, va);
                    bool same = true;
                    for (int32_t y = 0; y < nh; ++y)
                        for (int32_t x = 0; x < nw; ++x) {
                            const int32_t fx = x - ox, fy = y - oy;
                            const bool inside = fx >= 0 && fy >= 0 && fx < w && fy < h;
                            // Inside the old image, pixels keep their values and alpha its 77;
                            // outside they get the fill 200 and the alpha fill 5.
                            same = same && b.ScanLine(y)[x] == (inside ? 1 + fx + 10 * fy : 200) &&
                                   b.GetAlphaChannel()->ScanLine(y)[x] == (inside ? 77 : 5);
                        }
                    EXPECT_TRUE(same) << nw << "x" << nh << " align " << int(ha) << "," << int(va);
                }
}
