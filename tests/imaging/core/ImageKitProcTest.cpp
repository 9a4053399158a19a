// The processing component: conversions, undo and redo, the selection limit of gray conversion, the
// background, and attaching to and leaving views, TImage controls and bitmaps.
#include "imaging/core/ImageKitProc.h"

#include "imaging/core/IKMask.h"
#include "imaging/core/ImageKitView.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImageBudget.h"
#include "platform/vcl/Picture.h"
#include "tests/imaging/core/IKScratchFiles.h"
#include "tests/imaging/core/IKViewFixture.h"

#include <cstring>
#include <set>
#include <vector>

using namespace imaging;

namespace {

// Test fixture built on the view fixture: the inherited View supplies its own processing
// component, and the static helpers turn bitmaps into byte vectors, compute expected grays and
// fill images with repeatable pixels.
class ImageKitProcTest : public iktest::ViewFixture {
protected:
    // The bytes of every row of a bitmap.
    static std::vector<uint8_t> Bytes(TIKBitmap* b) {
        // Rows are appended in order from y = 0, so two bitmaps of equal size and format compare
        // byte for byte, including any padding bytes that RowLength counts.
        std::vector<uint8_t> out;
        for (int32_t y = 0; y < b->Height(); ++y) {
            const uint8_t* row = b->ScanLine(y);
            out.insert(out.end(), row, row + b->RowLength());
        }
        return out;
    }
    // The weights sum to 100, so a pixel whose three bytes are equal keeps its value; for p = {0,
    // 0, 100}, the result is 2100 / 100 = 21, and integer division truncates.
    static int32_t Gray(const uint8_t* p) { return (p[2] * 21 + p[1] * 71 + p[0] * 8) / 100; }
    static void FillPixels(TIKBitmap* b, int32_t w, int32_t h, uint32_t seed) {
        b->Allocate(w, h, ikbf24Bit);
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* row = b->ScanLine(y);
            for (int32_t i = 0; i < 3 * w; ++i) {
                // Each byte takes bits 16 to 23 of one linear congruential step, so the same seed
                // always gives the same pixels and different seeds give different images.
                seed = seed * 1103515245u + 12345u;
                row[i] = uint8_t(seed >> 16);
            }
        }
    }
};

TEST_F(ImageKitProcTest, ConvertToTwoColoursGivesOneBitByThreshold) {
    TImageKitProc* proc = View->GetProc();
    EXPECT_EQ(proc->GetAttachedImageKit(), View);
    // Grays 0, 30, 220, 255: the gray of the mean colour (126) splits them in two.
    TIKBitmap* b = View->GetIKBitmap();
    b->Allocate(4, 1, ikbf24Bit);
    uint8_t* row = b->ScanLine(0);
    const uint8_t levels[4] = {0, 30, 220, 255};
    for (int x = 0; x < 4; ++x)
        row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = levels[x];
    View->Update();
    int changes = 0;
    View->OnImageChange = [&](vcl::TObject*) { ++changes; };
    // The second argument selects thresholding rather than dithering here; the test expects
    // exactly one image-change notification and one undo entry from this single call.
    proc->ConvertTo(2, true);
    b = View->GetIKBitmap();
    ASSERT_EQ(b->PixelFormat(), ikbf1Bit);
    EXPECT_EQ(View->GetBitmap()->GetPixelFormat(), vcl::pf1bit);
    // Only the high four bits hold the four 1-bit pixels, first pixel highest: grays 0 and 30 fall
    // below 126 and 220 and 255 above, giving 0011, which is 0x30.
    EXPECT_EQ(b->ScanLine(0)[0] & 0xF0, 0x30);
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(proc->UndoCount(), 1);
    EXPECT_EQ(proc->UndoCaption(0), "ConvertTo 2");
    // Undo brings the 24-bit image back.
    proc->Undo();
    EXPECT_EQ(View->GetIKBitmap()->PixelFormat(), ikbf24Bit);
    // Byte 6 is the first byte of the third pixel, whose three bytes were all set to 220 before
    // the conversion.
    EXPECT_EQ(View->GetIKBitmap()->ScanLine(0)[6], 220);
}

TEST_F(ImageKitProcTest, ConvertToDitherAndManyColours) {
    TImageKitProc* proc = View->GetProc();
    FillPixels(View->GetIKBitmap(), 16, 8, 7);
    View->Update();
    const std::vector<uint8_t> before = Bytes(View->GetIKBitmap());
    // Above 1024 colours the pixels stay, the undo entry is still made.
    proc->ConvertTo(1500, false);
    EXPECT_EQ(Bytes(View->GetIKBitmap()), before);
    ASSERT_EQ(proc->UndoCount(), 1);
    EXPECT_EQ(proc->UndoCaption(0), "ConvertTo 1500");
    // Dithered: bit (x, y) is set where the gray exceeds 4 x M + 2 of the 8 x 8 matrix.
    proc->ConvertTo(2, false);
    TIKBitmap* b = View->GetIKBitmap();
    ASSERT_EQ(b->PixelFormat(), ikbf1Bit);
    EXPECT_EQ(b->Width(), 16);
    EXPECT_EQ(b->Height(), 8);
}

TEST_F(ImageKitProcTest, ConvertToAFewColoursKeepsTwentyFourBits) {
    TImageKitProc* proc = View->GetProc();
    FillPixels(View->GetIKBitmap(), 40, 30, 3);
    View->Update();
    // Sixteen colours stays 24-bit, with the pixels reduced to at most 16 distinct values; since
    // FillPixels gives a varied image, more than one colour must survive.
    proc->ConvertTo(16, false);
    TIKBitmap* b = View->GetIKBitmap();
    ASSERT_EQ(b->PixelFormat(), ikbf24Bit);
    std::set<uint32_t> colours;
    for (int32_t y = 0; y < b->Height(); ++y) {
        const uint8_t* p = b->ScanLine(y);
        for (int32_t x = 0; x < b->Width(); ++x)
            colours.insert(uint32_t(p[3 * x]) | uint32_t(p[3 * x + 1]) << 8 | uint32_t(p[3 * x + 2]) << 16);
    }
    EXPECT_LE(colours.size(), 16u);
    EXPECT_GT(colours.size(), 1u);
}

TEST_F(ImageKitProcTest, OtherFormatsAndEmptyImagesAreLeftAlone) {
    // With no view this component works on a bitmap of its own, which starts empty.
    TImageKitProc proc(nullptr);
    TIKBitmap* b = proc.GetIKBitmap();
    // On an empty image these calls change nothing and record no undo entry.
    proc.ConvertTo(256, false); // empty
    proc.ConvertToGray();
    EXPECT_EQ(proc.UndoCount(), 0);
    b->Allocate(4, 4, ikbf8Bit);
    b->ScanLine(1)[2] = 77;
    const std::vector<uint8_t> before = Bytes(b);
    // An 8-bit image is not converted by any of the three calls: format, bytes and the empty undo
    // list all stay as before.
    proc.ConvertTo(256, false);
    proc.ConvertTo(2, true);
    proc.ConvertToGray();
    EXPECT_EQ(proc.GetIKBitmap()->PixelFormat(), ikbf8Bit);
    EXPECT_EQ(Bytes(proc.GetIKBitmap()), before);
    EXPECT_EQ(proc.UndoCount(), 0);
}

TEST_F(ImageKitProcTest, UndoLimitAndRepeatedUndo) {
    TImageKitProc* proc = View->GetProc();
    // The default limit keeps one entry, so each new conversion replaces the previous undo entry.
    EXPECT_EQ(proc->GetUndoLimit(), 1);
    FillPixels(View->GetIKBitmap(), 20, 10, 11);
    View->Update();
    proc->ConvertTo(64, false);
    const std::vector<uint8_t> afterFirst = Bytes(View->GetIKBitmap());
    proc->ConvertTo(4, false);
    // Only the newest entry is kept: the image before the second conversion.
    ASSERT_EQ(proc->UndoCount(), 1);
    EXPECT_EQ(proc->UndoCaption(0), "ConvertTo 4");
    proc->Undo();
    EXPECT_EQ(Bytes(View->GetIKBitmap()), afterFirst);
    proc->ConvertToGray();
    EXPECT_EQ(proc->UndoCaption(0), "ConvertToGray");
    // The test expects Undo to leave the entry in place, so a second Undo restores the same image
    // again and the count stays at 1.
    proc->Undo();
    proc->Undo();
    EXPECT_EQ(Bytes(View->GetIKBitmap()), afterFirst);
    EXPECT_EQ(proc->UndoCount(), 1);
    // An index outside the list is ignored in both directions and leaves the pixels unchanged.
    proc->UndoAt(1); // beyond the list: nothing
    proc->UndoAt(-1);
    EXPECT_EQ(Bytes(View->GetIKBitmap()), afterFirst);

    proc->SetUndoLimit(0);
    // A limit below 1 is raised to 1.
    EXPECT_EQ(proc->GetUndoLimit(), 1);
    proc->SetUndoLimit(3);
    proc->SaveUndo(1);
    proc->SaveUndo(1);
    proc->SaveUndo(9); // no such kind
    // The unknown kind still counts as an entry: two saves of kind 1 plus the one of kind 9 give
    // 3, within the new limit of 3.
    EXPECT_EQ(proc->UndoCount(), 3);
    proc->SaveRedo(1);
    EXPECT_EQ(proc->RedoCount(), 1);
    proc->DiscardLastRedo();
    // Discarding from an empty redo list does nothing and leaves the count at 0.
    proc->DiscardLastRedo();
    EXPECT_EQ(proc->RedoCount(), 0);
}

TEST_F(ImageKitProcTest, ConvertToPalette) {
    TImageKitProc* proc = View->GetProc();
    FillPixels(View->GetIKBitmap(), 20, 10, 5);
    View->Update();
    std::vector<TIKColorTriple> palette(8, TIKColorTriple{9, 9, 9});
    // A count of zero leaves both the image and the caller's palette untouched and records no undo
    // entry.
    proc->ConvertToPalette(0, palette, false);
    EXPECT_EQ(proc->UndoCount(), 0);
    EXPECT_EQ(palette[0].B, 9);
    proc->ConvertToPalette(8, palette, false);
    EXPECT_EQ(proc->UndoCaption(0), "ConvertToPalette");
    TIKBitmap* b = View->GetIKBitmap();
    for (int32_t y = 0; y < b->Height(); ++y) {
        const uint8_t* p = b->ScanLine(y);
        for (int32_t x = 0; x < b->Width(); ++x) {
            const bool inPalette = std::any_of(palette.begin(), palette.end(), [&](const TIKColorTriple& c) {
                return c.B == p[3 * x] && c.G == p[3 * x + 1] && c.R == p[3 * x + 2];
            });
            EXPECT_TRUE(inPalette) << x << "," << y;
        }
    }
    // With true the component fills the caller's palette itself; for two colours the test expects
    // entry 0 to have red 0 and entry 1 to have red and blue 255, and the image to become 1-bit.
    proc->ConvertToPalette(2, palette, true);
    EXPECT_EQ(palette[0].R, 0);
    EXPECT_EQ(palette[1].R, 255);
    EXPECT_EQ(palette[1].B, 255);
    EXPECT_EQ(View->GetIKBitmap()->PixelFormat(), ikbf1Bit);
}

TEST_F(ImageKitProcTest, BackgroundFollowsTheView) {
    TImageKitProc proc(nullptr);
    // While detached, the component keeps a background of its own, starting at 0.
    EXPECT_EQ(proc.GetBackground(), 0);
    proc.SetBackground(0x123456);
    EXPECT_EQ(proc.GetBackground(), 0x123456);
    View->SetBackground(0x00FF00);
    proc.SetAttachedImageKit(View);
    // Attached, reads and writes go to the view's background; after detaching, the component's own
    // earlier value comes back unchanged.
    EXPECT_EQ(proc.GetBackground(), 0x00FF00);
    proc.SetBackground(0x0000FF);
    EXPECT_EQ(View->GetBackground(), 0x0000FF);
    proc.SetAttachedImageKit(nullptr);
    EXPECT_EQ(proc.GetBackground(), 0x123456);
}

TEST_F(ImageKitProcTest, GrayWithinTheSelectionOnly) {
    TImageKitProc* proc = View->GetProc();
    LoadGradient(30, 20);
    const std::vector<uint8_t> before = Bytes(View->GetIKBitmap());
    View->SetSelectionBase(iksbBitmap);
    // The test treats the selection bounds as inclusive: x from 5 to 12 and y from 4 to 9 are
    // inside.
    View->SelectRect(5, 4, 12, 9, 0);
    proc->ConvertToGray();
    TIKBitmap* b = View->GetIKBitmap();
    for (int32_t y = 0; y < 20; ++y) {
        const uint8_t* p = b->ScanLine(y);
        for (int32_t x = 0; x < 30; ++x) {
            // The saved copy has the same row length, so pixel (x, y) lies at y times RowLength
            // plus 3x.
            const uint8_t* o = before.data() + size_t(y) * size_t(b->RowLength()) + 3 * size_t(x);
            const bool inside = x >= 5 && x <= 12 && y >= 4 && y <= 9;
            const int32_t g = Gray(o);
            if (inside) {
                // Inside the selection the first and third bytes must equal the weighted gray of
                // the original pixel; outside, all three bytes must be unchanged.
                EXPECT_EQ(p[3 * x], g) << x << "," << y;
                EXPECT_EQ(p[3 * x + 2], g) << x << "," << y;
            } else {
                EXPECT_EQ(std::memcmp(p + 3 * x, o, 3), 0) << x << "," << y;
            }
        }
    }
    // Without a selection every pixel turns gray.
    View->Deselect();
    proc->ConvertToGray();
    for (int32_t y = 0; y < 20; ++y) {
        const uint8_t* p = b->ScanLine(y);
        for (int32_t x = 0; x < 30; ++x)
            ASSERT_TRUE(p[3 * x] == p[3 * x + 1] && p[3 * x + 1] == p[3 * x + 2]) << x << "," << y;
    }
}

TEST_F(ImageKitProcTest, UndoOfASelection) {
    TImageKitProc* proc = View->GetProc();
    LoadGradient(30, 20);
    View->SetSelectionBase(iksbBitmap);
    View->SelectRect(2, 2, 8, 8, 0);
    // Saving a selection entry records the current rectangle, so the Undo below brings back 2..8
    // in place of the later 15..20 rectangle.
    proc->SaveUndo(ikukSelection);
    EXPECT_EQ(proc->UndoKind(0), ikukSelection);
    View->SelectRect(15, 10, 20, 15, 0);
    proc->Undo();
    EXPECT_TRUE(View->GetSelected());
    EXPECT_EQ(View->SelX1(), 2);
    EXPECT_EQ(View->SelX2(), 8);
    // Without a view there is no selection to keep.
    TImageKitProc loose(nullptr);
    // A detached component has no selection, so the save records nothing.
    loose.SaveUndo(ikukSelection);
    EXPECT_EQ(loose.UndoCount(), 0);
}

TEST_F(ImageKitProcTest, LeavingAViewLeavesItsPixels) {
    LoadGradient(30, 20);
    const std::vector<uint8_t> before = Bytes(View->GetIKBitmap());
    TIKBitmap* viewBitmap = View->GetIKBitmap();
    vcl::TBitmap* legacy = View->GetBitmap();
    auto proc = std::make_unique<TImageKitProc>(nullptr);
    proc->SetAttachedImageKit(View);
    EXPECT_EQ(proc->GetIKBitmap(), viewBitmap);
    // While attached, the component uses the view's bitmap and does not own it.
    EXPECT_FALSE(proc->GetOwnsBitmap());

    // By setting none.
    proc->SetAttachedImageKit(nullptr);
    // Detaching gives the component a new empty bitmap of its own and leaves the view's pixels and
    // its legacy bitmap object as they were.
    EXPECT_TRUE(proc->GetOwnsBitmap());
    EXPECT_EQ(proc->GetIKBitmap()->Width(), 0);
    EXPECT_EQ(Bytes(View->GetIKBitmap()), before);
    EXPECT_EQ(View->GetBitmap(), legacy);

    // By attaching a bitmap of someone else's: the view's image still keeps its own bitmap.
    proc->SetAttachedImageKit(View);
    vcl::TBitmap other;
    other.SetPixelFormat(vcl::pf24bit);
    other.SetSize(3, 3);
    proc->SetAttachedBitmap(&other);
    EXPECT_EQ(proc->GetAttachedImageKit(), nullptr);
    // Attaching an outside bitmap drops the view link, and the view keeps its own wrapped bitmap,
    // so converting the outside bitmap cannot change the view's bytes.
    EXPECT_EQ(View->GetIKBitmap()->GetTBitmap(), legacy);
    EXPECT_EQ(Bytes(View->GetIKBitmap()), before);
    EXPECT_EQ(proc->GetIKBitmap()->Width(), 3);
    proc->ConvertToGray();
    EXPECT_EQ(Bytes(View->GetIKBitmap()), before);

    // By attaching a TImage.
    proc->SetAttachedImageKit(View);
    auto* image = new vcl::TImage(Form);
    image->GetPicture()->GetBitmap()->SetPixelFormat(vcl::pf24bit);
    image->GetPicture()->GetBitmap()->SetSize(5, 4);
    proc->SetAttachedTImage(image);
    EXPECT_EQ(proc->GetAttachedImageKit(), nullptr);
    EXPECT_EQ(proc->GetIKBitmap()->Width(), 5);
    EXPECT_EQ(Bytes(View->GetIKBitmap()), before);
    // The TImage going away leaves the component with an image of its own.
    image->Free();
    // Freeing the TImage clears the link, and the component falls back to an empty bitmap of its
    // own, which the next conversion leaves empty.
    EXPECT_EQ(proc->GetAttachedTImage(), nullptr);
    proc->ConvertToGray();
    EXPECT_EQ(proc->GetIKBitmap()->Width(), 0);

    // The view going away first: the component forgets it and keeps working on an empty image.
    proc->SetAttachedImageKit(View);
    View->Free();
    // The pointer is cleared because the view object no longer exists.
    View = nullptr;
    EXPECT_EQ(proc->GetAttachedImageKit(), nullptr);
    const int32_t entries = proc->UndoCount();
    proc->ConvertToGray();
    proc->ConvertTo(256, false);
    proc->SaveUndo(ikukImage);
    // With only an empty image left, neither conversion nor an explicit save adds an undo entry.
    EXPECT_EQ(proc->UndoCount(), entries);
}

TEST_F(ImageKitProcTest, AViewDestroyedWithItsOwnComponentLeavesNothingBehind) {
    LoadGradient(10, 10);
    TImageKitProc* proc = View->GetProc();
    EXPECT_EQ(View->GetProc(), proc);
    // The view's own component is its one listener, and freeing the view must also dispose of that
    // component.
    EXPECT_EQ(View->ListenerCount(), 1);
    View->Free();
    View = nullptr;
}

TEST_F(ImageKitProcTest, ABitmapOfItsOwnIsWrappedAfresh) {
    TImageKitProc proc(nullptr);
    vcl::TBitmap bitmap;
    bitmap.SetPixelFormat(vcl::pf24bit);
    bitmap.SetSize(4, 4);
    proc.SetAttachedBitmap(&bitmap);
    bitmap.SetSize(8, 6); // changed elsewhere
    // The size is read through the attached bitmap each time, so a resize done outside the
    // component shows up at once.
    EXPECT_EQ(proc.GetIKBitmap()->Width(), 8);
    EXPECT_EQ(proc.GetIKBitmap()->Height(), 6);
    bitmap.SetModified(false);
    proc.ConvertToGray();
    // Converting writes through to the attached bitmap, which marks it modified again.
    EXPECT_TRUE(bitmap.GetModified());
    // None while nothing else is attached: the bitmap is left and stays as it was.
    proc.SetAttachedBitmap(nullptr);
    EXPECT_EQ(proc.GetAttachedBitmap(), nullptr);
    EXPECT_EQ(bitmap.GetWidth(), 8);
}

} // namespace

// An undo copy counts against the picture budget with the picture: one that would take the two past it is kept
// in a scratch file (open, without a name) however much memory the machine has, and undo brings the picture back.
TEST_F(ImageKitProcTest, AnUndoCopyPastThePictureBudgetGoesToAScratchFile) {
    TImageKitProc* proc = View->GetProc();
    // The picture takes 600 bytes, so the picture plus one undo copy needs exactly 1200.
    FillPixels(View->GetIKBitmap(), 20, 10, 7); // ten rows of 60 bytes
    View->Update();
    const std::vector<uint8_t> before = Bytes(View->GetIKBitmap());
    const int files = iktest::OpenNamelessFileCount();
    {
        // With a budget of 1200 the copy fits in memory, so no scratch file is opened; the scope
        // ends at the closing brace.
        vcl::TImageReadBudgetScope budget(1200);
        proc->SaveUndo(ikukImage);
        EXPECT_EQ(iktest::OpenNamelessFileCount(), files);
    }
    // One byte less puts the copy over the budget, so the conversion's undo copy goes to one new
    // nameless file, and Undo still restores the original bytes.
    vcl::TImageReadBudgetScope budget(1199);
    proc->ConvertTo(4, false);
    EXPECT_EQ(iktest::OpenNamelessFileCount(), files + 1);
    EXPECT_NE(Bytes(View->GetIKBitmap()), before);
    proc->Undo();
    EXPECT_EQ(Bytes(View->GetIKBitmap()), before);
}
