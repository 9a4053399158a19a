#include "imaging/core/IKVirtualDibList.h"

#include "IKScratchFiles.h"
#include "IKTestImages.h"
#include "platform/vcl/Bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace imaging;

namespace {

// The cache file's size as the file system has it.
uint64_t FileBytes(const TIKVirtualDIBList& list) {
    const std::optional<uint64_t> bytes = iktest::OpenScratchFileBytes(list.GetFileName());
    EXPECT_TRUE(bytes) << "no open file " << list.GetFileName();
    return bytes.value_or(0);
}

TIKColorTriple Pattern(int32_t x, int32_t y) {
    return TIKColorTriple{uint8_t(x * 3), uint8_t(y * 5), uint8_t(x + y)};
}

// Maps blocks until the call numbered failAt (counted from 1), which fails.
class FailingList : public TIKVirtualDIBList {
public:
    int32_t Calls = 0;
    int32_t FailAt = -1;

protected:
    uint8_t* MapBlock(uint64_t offset, size_t size) override {
        return ++Calls == FailAt ? nullptr : TIKVirtualDIBList::MapBlock(offset, size);
    }
};

} // namespace

TEST(IKVirtualDIBList, BlocksAreWholeUnitsWithTheirHeaderAndRowsBottomUp) {
    TIKVirtualDIBList list;
    EXPECT_EQ(FileBytes(list), 65536u);
    auto image = iktest::Make24(100, 100, Pattern);
    TIKVirtualDIBEntry* e = list.AddBitmap(image.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->DataSize, 30000 + 48);
    EXPECT_EQ(e->BlockSize, 65536);
    EXPECT_EQ(e->Offset, 0u);
    EXPECT_EQ(list.GetNextOffset(), 65536u);
    EXPECT_EQ(FileBytes(list), 65536u);

    const win::BITMAPINFOHEADER* h = list.ImageHeader(e);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(h->biWidth, 100);
    EXPECT_EQ(h->biHeight, 100);
    EXPECT_EQ(h->biPlanes, 1);
    EXPECT_EQ(h->biBitCount, 24);
    const uint8_t* colours = reinterpret_cast<const uint8_t*>(h) + 40;
    const uint8_t expected[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    EXPECT_EQ(std::memcmp(colours, expected, 8), 0);
    // Stored row 0 is the image's bottom row.
    const uint8_t* pixels = list.ImagePixels(e);
    EXPECT_EQ(pixels, reinterpret_cast<const uint8_t*>(h) + 48);
    const TIKColorTriple bottomLeft = Pattern(7, 99);
    EXPECT_EQ(pixels[3 * 7], bottomLeft.B);
    EXPECT_EQ(pixels[3 * 7 + 1], bottomLeft.G);
    EXPECT_EQ(pixels[3 * 7 + 2], bottomLeft.R);

    vcl::TBitmap copy;
    list.CopyToTBitmap(e, &copy);
    EXPECT_EQ(copy.GetPixelFormat(), vcl::pf24bit);
    ASSERT_EQ(copy.GetWidth(), 100);
    for (int32_t y : {0, 50, 99})
        EXPECT_EQ(std::memcmp(copy.ScanLine(y), image->ScanLine(y), 300), 0) << y;

    // One bit a pixel: rows of 4 bytes for 20 pixels.
    TIKBitmap bilevel;
    bilevel.Allocate(20, 3, ikbf1Bit);
    bilevel.Fill(0);
    bilevel.ScanLine(0)[0] = 0x80;
    TIKVirtualDIBEntry* b = list.AddBitmap(&bilevel);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->DataSize, 4 * 3 + 48);
    EXPECT_EQ(list.ImageBits(b), 1);
    EXPECT_EQ(list.ImagePixels(b)[2 * 4], 0x80); // the top row is stored last
}

TEST(IKVirtualDIBList, MapsAtMostMaxMappedLeastRecentlyUsedFirst) {
    TIKVirtualDIBList list;
    auto image = iktest::Make24(100, 100, Pattern);
    std::vector<TIKVirtualDIBEntry*> entries;
    for (int i = 0; i < 11; ++i)
        entries.push_back(list.AddBitmap(image.get()));
    // Growing the file unmaps every block; each is mapped again at its next use.
    for (TIKVirtualDIBEntry* e : entries)
        EXPECT_EQ(list.ImageWidth(e), 100);
    EXPECT_EQ(list.GetMappedCount(), 10);
    EXPECT_FALSE(list.IsMapped(entries[0]));
    EXPECT_TRUE(list.IsMapped(entries[1]));
    EXPECT_EQ(list.ImageWidth(entries[0]), 100);
    EXPECT_TRUE(list.IsMapped(entries[0]));
    EXPECT_FALSE(list.IsMapped(entries[1]));
    EXPECT_EQ(list.GetMappedCount(), 10);
    // The pixels survived the file's growth and the remapping.
    EXPECT_EQ(list.ImagePixels(entries[0])[0], Pattern(0, 99).B);

    list.SetMaxMapped(0); // counts as one
    EXPECT_EQ(list.GetMaxMapped(), 1);
    EXPECT_EQ(list.ImageHeight(entries[1]), 100);
    EXPECT_EQ(list.GetMappedCount(), 1);
}

TEST(IKVirtualDIBList, BlocksOpenInsideWindowsThatStayMapped) {
    TIKVirtualDIBList list;
    list.SetMaxMapped(1);
    std::vector<TIKVirtualDIBEntry*> entries;
    for (int i = 0; i < 40; ++i)
        entries.push_back(list.AddEntry(100, 100, 24));
    // 40 blocks of 64 KiB lie in one window: opening each in turn, again and again, maps nothing new.
    for (int round = 0; round < 3; ++round)
        for (TIKVirtualDIBEntry* e : entries) {
            list.ImagePixels(e)[0] = uint8_t(list.IndexOf(e));
            EXPECT_EQ(list.GetMappedCount(), 1);
        }
    EXPECT_EQ(list.GetWindowCount(), 1);
    for (TIKVirtualDIBEntry* e : entries)
        EXPECT_EQ(list.ImagePixels(e)[0], uint8_t(list.IndexOf(e)));
    // A block crossing a window's end has a view of its own, gone when the block closes.
    TIKVirtualDIBEntry* large = list.AddEntry(2000, 2000, 24); // 12 MB: grows the file, which unmaps all
    ASSERT_NE(large, nullptr);
    list.ImageWidth(entries[0]);
    EXPECT_EQ(list.GetWindowCount(), 1);
    list.ImageWidth(large);
    EXPECT_EQ(list.GetWindowCount(), 2); // the idle window and the large block's view
    list.ImageWidth(entries[1]);
    EXPECT_EQ(list.GetWindowCount(), 1);
}

TEST(IKVirtualDIBList, ReleasedBlocksAreReusedAndAnEmptyListShrinks) {
    TIKVirtualDIBList list;
    TIKVirtualDIBEntry* a = list.AddEntry(100, 100, 24);
    TIKVirtualDIBEntry* b = list.AddEntry(100, 100, 24);
    ASSERT_NE(b, nullptr);
    const uint64_t offsetA = a->Offset;
    list.ReleaseEntry(a);
    TIKVirtualDIBEntry* c = list.AddEntry(100, 100, 24);
    EXPECT_EQ(c->Offset, offsetA);
    TIKVirtualDIBEntry* large = list.AddEntry(300, 300, 24); // 270048 bytes: five units
    EXPECT_EQ(large->BlockSize, 5 * 65536);
    EXPECT_EQ(large->Offset, 2u * 65536);
    EXPECT_GE(FileBytes(list), 7u * 65536);
    // Deleting by index frees the block too.
    list.DeleteEntry(list.IndexOf(large));
    EXPECT_EQ(list.AddEntry(200, 200, 24)->Offset, 2u * 65536);

    while (list.EntryCount() > 0)
        list.ReleaseEntry(list.Entry(0));
    EXPECT_EQ(list.GetNextOffset(), 0u);
    EXPECT_EQ(list.FreeBlockCount(), 0);
    EXPECT_EQ(list.GetFileSize(), uint64_t(list.GetGrowStep()));
}

TEST(IKVirtualDIBList, ReleasingTheLastEntryResetsTheFile) {
    TIKVirtualDIBList list;
    TIKVirtualDIBEntry* a = list.AddEntry(100, 100, 24);
    TIKVirtualDIBEntry* b = list.AddEntry(100, 100, 24);
    EXPECT_EQ(FileBytes(list), 2u * 65536);
    list.ReleaseEntry(a);
    list.ReleaseEntry(b);
    EXPECT_EQ(FileBytes(list), 65536u);
    EXPECT_EQ(list.GetNextOffset(), 0u);
}

TEST(IKVirtualDIBList, CheckedOutBitmapsAreSharedAndCounted) {
    TIKVirtualDIBList list;
    auto image = iktest::Make24(30, 20, Pattern);
    TIKVirtualDIBEntry* e = list.AddBitmap(image.get());
    vcl::TBitmap* first = list.GetBitmap(e);
    vcl::TBitmap* second = list.GetBitmap(e);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(e->CheckedOut);
    // Drawn from the checked-out bitmap meanwhile.
    EXPECT_EQ(list.ImagePixels(e), first->ScanLine(19));
    EXPECT_EQ(list.ImageHeader(e)->biWidth, 30);

    static_cast<uint8_t*>(first->ScanLine(0))[0] = 77;
    list.ReleaseBitmap(first, false);
    EXPECT_TRUE(e->CheckedOut);
    list.ReleaseBitmap(first, true);
    EXPECT_FALSE(e->CheckedOut);
    EXPECT_EQ(list.ImagePixels(e)[19 * 92], 77); // written back: the top row is stored last
    list.ReleaseBitmap(first, true);            // no longer checked out: ignored
}

TEST(IKVirtualDIBList, AnImageOfAnotherSizeMovesAndFreesItsBlock) {
    TIKVirtualDIBList list;
    TIKVirtualDIBEntry* e = list.AddEntry(100, 100, 24);
    TIKVirtualDIBEntry* f = list.AddEntry(100, 100, 24);
    ASSERT_NE(f, nullptr);
    list.SetOriginalWidth(e, 1000);
    vcl::TBitmap bigger;
    bigger.SetPixelFormat(vcl::pf24bit);
    bigger.SetSize(200, 200);
    static_cast<uint8_t*>(bigger.ScanLine(199))[0] = 9;
    list.UpdateFromTBitmap(e, &bigger);
    EXPECT_EQ(e->Offset, 2u * 65536);
    EXPECT_EQ(list.ImageWidth(e), 200);
    EXPECT_EQ(list.ImagePixels(e)[0], 9);
    EXPECT_EQ(e->OriginalWidth, 1000);
    EXPECT_EQ(list.FreeBlockCount(), 1);
    EXPECT_EQ(list.AddEntry(50, 50, 24)->Offset, 0u);
}

TEST(IKVirtualDIBList, ABlockThatCannotBeMappedStaysReserved) {
    FailingList list;
    ASSERT_NE(list.AddEntry(100, 100, 24), nullptr);
    list.FailAt = list.Calls + 1;
    EXPECT_EQ(list.AddEntry(100, 100, 24), nullptr);
    EXPECT_EQ(list.EntryCount(), 1);
    TIKVirtualDIBEntry* next = list.AddEntry(100, 100, 24);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Offset, 2u * 65536);

    // A free block whose mapping fails is not handed out again either.
    list.ReleaseEntry(list.Entry(0));
    list.FailAt = list.Calls + 1;
    EXPECT_EQ(list.AddEntry(100, 100, 24), nullptr);
    EXPECT_EQ(list.FreeBlockCount(), 0);
    EXPECT_EQ(list.AddEntry(100, 100, 24)->Offset, 3u * 65536);
    // A block the checkout cannot map gives no bitmap and sizes of 0.
    TIKVirtualDIBEntry* e = list.Entry(0);
    list.SetMaxMapped(1);
    list.ImageWidth(list.Entry(1));
    list.FailAt = list.Calls + 1;
    EXPECT_EQ(list.GetBitmap(e), nullptr);
    list.FailAt = list.Calls + 1;
    EXPECT_EQ(list.ImageWidth(e), 0);
}
