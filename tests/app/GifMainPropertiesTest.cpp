// The frame list and the property panel: row captions and renumbering, one row per frame with empty frames
// included, Select All, what selecting rows shows, delays and disposals of the selected frames, the loop
// count, the transparency of every frame, and Del in a text field.
#include "EditorTestUtil.h"

#include "bars/xbBar.h"
#include "controls/FcComboBox.h"
#include "controls/FcPageControl.h"
#include "controls/FcRadioCheck.h"
#include "controls/FcSpinEdit.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Picture.h"
#include "platform/win/user/User.h"

using namespace app;
using apptest::EditorTest;
using apptest::FrameSpec;
using apptest::GifSpec;

namespace {

// Five frames of their own widths; frame 3 is transparent with index 0.
GifSpec FiveFrames() {
    GifSpec spec;
    spec.Loop = 0;
    for (int i = 0; i < 5; ++i)
        spec.Frames.push_back(FrameSpec{0, 0, i + 2, 3, 1 + i % 3, 10 * (i + 1), 1, i == 3 ? 0 : -1});
    return spec;
}

uint16_t DelayOf(gif::TGifDocument* doc, int i) { return doc->Frame(i)->GetControlExtension()->GetDelayTime(); }

TEST(FrameRows, CaptionsAreRenumberedKeepingTheirFilePart) {
    const std::tuple<const char*, int, const char*> cases[] = {
        {"Frame 3 - a.gif", 1, "Frame 1 - a.gif"},
        {"Frame 1 - a - b.gif", 12, "Frame 12 - a - b.gif"},
        {"Frame 2", 5, "Frame 5"},
        {"", 1, "Frame 1"},
        {"Frame 9 -x", 2, "Frame 2"},
    };
    for (const auto& [caption, n, expected] : cases)
        EXPECT_EQ(FrameRowCaption(caption, n), expected) << caption;
}

TEST_F(EditorTest, EveryFrameHasItsRowEmptyFramesIncluded) {
    GifSpec spec = FiveFrames();
    spec.Frames[1] = FrameSpec{0, 0, 0, 0, 1, 10, 1, -1};
    spec.Frames[2].Control = false;
    // GIF files keep no frame of no pixels: the document is made here.
    BuildGif(*Form->GetDocument(), spec);
    Form->FileName = Path("empty.gif");
    Form->SetHasDocument(true);
    Form->FillFrameRows();
    Row(0)->SetSelected(true);
    ASSERT_EQ(Form->GetDocument()->FrameCount(), 5);
    ASSERT_TRUE(Form->GetDocument()->Frame(1)->IsEmpty());
    EXPECT_EQ(Row(1)->GetCaption(), "Frame 2 - empty.gif");
    EXPECT_EQ(Row(1)->GetSubItems()->Get(0), "0 x 0");
    EXPECT_EQ(Row(4)->GetSubItems()->Get(0), "6 x 3");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(TfrmGifMain::RowFlag(Row(i)), 0) << i;
    // Selecting the empty frame shows nothing; selecting row 4 shows frame 4.
    Row(0)->SetSelected(false);
    Row(1)->SetSelected(true);
    EXPECT_EQ(Form->imgPreview->GetPicture()->GetGraphic(), nullptr);
    EXPECT_EQ(Form->tsPreview->GetCaption(), "Preview - Frame 2");
    Form->lvFiles->ClearSelection();
    Row(4)->SetSelected(true);
    ASSERT_NE(Form->imgPreview->GetPicture()->GetGraphic(), nullptr);
    EXPECT_EQ(Form->imgPreview->GetPicture()->GetWidth(), 6);
    EXPECT_EQ(Form->spinDelay->GetText(), "0.50");
    // A double click toggles the row's flag.
    Form->lvFilesDblClick(Form->lvFiles);
    EXPECT_EQ(TfrmGifMain::RowFlag(Row(4)), 1);
    Form->lvFilesDblClick(Form->lvFiles);
    EXPECT_EQ(TfrmGifMain::RowFlag(Row(4)), 0);
    // Select All (203).
    Form->DispatchCommand(ecSelectAll);
    EXPECT_EQ(Form->lvFiles->GetSelCount(), 5);
    EXPECT_EQ(Form->tsPreview->GetCaption(), "Preview - Multi-Select");
    EXPECT_FALSE(Form->miFrameUp->GetEnabled());
    EXPECT_FALSE(Form->GetModified());
    ExpectRowsAreFrames();
}

TEST_F(EditorTest, ADelayTypedSetsTheSelectedFramesOnly) {
    ASSERT_TRUE(Form->OpenGifFile(WriteGif("five.gif", FiveFrames())));
    Form->lvFiles->ClearSelection();
    Row(4)->SetSelected(true);
    Row(2)->SetSelected(true);
    EXPECT_EQ(Form->spinDelay->GetText(), "0.30");
    EXPECT_EQ(Form->tsPreview->GetCaption(), "Preview - Multi-Select");
    // The box shows what is kept: it stops at the largest delay a frame holds.
    struct Case {
        double Seconds;
        uint16_t Stored;
        const char* Shown;
    };
    for (Case c : {Case{0.5, 50, "0.50"}, Case{0.29, 29, "0.29"}, Case{1000, 65535, "655.35"},
                   Case{655.35, 65535, "655.35"}, Case{655.36, 65535, "655.35"}, Case{0.01, 1, "0.01"}}) {
        Form->spinDelay->SetValue(c.Seconds);
        EXPECT_EQ(Form->spinDelay->GetText(), c.Shown) << c.Seconds;
        EXPECT_EQ(DelayOf(Form->GetDocument(), 2), c.Stored) << c.Seconds;
        EXPECT_EQ(DelayOf(Form->GetDocument(), 4), c.Stored) << c.Seconds;
    }
    // Typed, a longer delay is shown as kept when the box is left.
    Form->spinDelay->SetFocus();
    Pump();
    Form->spinDelay->SetText("1000");
    EXPECT_EQ(DelayOf(Form->GetDocument(), 2), 65535);
    Form->lvFiles->SetFocus();
    Pump();
    EXPECT_EQ(Form->spinDelay->GetText(), "655.35");
    EXPECT_EQ(DelayOf(Form->GetDocument(), 2), 65535);
    Form->spinDelay->SetValue(0.01);
    for (int i : {0, 1, 3})
        EXPECT_EQ(DelayOf(Form->GetDocument(), i), 10 * (i + 1)) << i;
    EXPECT_TRUE(Form->GetModified());
    // The disposal box sets the selected frames' disposal.
    Form->cboDisposal->SetItemIndex(3);
    Form->cboDisposalChange(Form->cboDisposal);
    EXPECT_EQ(Form->GetDocument()->Frame(2)->GetControlExtension()->GetDisposalMethod(), 3);
    EXPECT_EQ(Form->GetDocument()->Frame(4)->GetControlExtension()->GetDisposalMethod(), 3);
    EXPECT_EQ(Form->GetDocument()->Frame(3)->GetControlExtension()->GetDisposalMethod(), 1);
    ExpectRowsAreFrames();
}

// Text that is no number, typed or pasted, changes no delay; leaving the box shows the frame's delay again.
TEST_F(EditorTest, ADelayTextThatIsNoNumberKeepsTheFramesDelay) {
    ASSERT_TRUE(Form->OpenGifFile(WriteGif("five.gif", FiveFrames())));
    Form->lvFiles->ClearSelection();
    Row(2)->SetSelected(true);
    for (const char* text : {"abc", "1,2,3", "--", "-", ""}) {
        Form->spinDelay->SetFocus();
        Pump();
        Form->spinDelay->SetText(text);
        EXPECT_EQ(DelayOf(Form->GetDocument(), 2), 30) << text;
        Form->lvFiles->SetFocus();
        Pump();
        EXPECT_EQ(Form->spinDelay->GetText(), "0.30") << text;
        EXPECT_EQ(DelayOf(Form->GetDocument(), 2), 30) << text;
    }
    EXPECT_FALSE(Form->GetModified());
}

// After Select All, a click on one of the selected rows leaves only it selected without selecting it anew:
// the caption and the panel follow it all the same.
TEST_F(EditorTest, ThePanelFollowsTheSelectionAfterEveryChange) {
    ASSERT_TRUE(Form->OpenGifFile(WriteGif("five.gif", FiveFrames())));
    Form->lvFiles->ClearSelection();
    Row(1)->SetSelected(true);
    Form->DispatchCommand(ecSelectAll);
    EXPECT_EQ(Form->tsPreview->GetCaption(), "Preview - Multi-Select");
    // What a click on row 0 does to the list: the other rows lose their selection, row 0 keeps it.
    for (int i = 1; i < 5; ++i)
        Row(i)->SetSelected(false);
    ASSERT_EQ(Form->lvFiles->GetSelCount(), 1);
    EXPECT_EQ(Form->tsPreview->GetCaption(), "Preview - Frame 1");
    EXPECT_DOUBLE_EQ(Form->spinDelay->GetValue(), 0.10);
    EXPECT_EQ(Form->imgPreview->GetPicture()->GetWidth(), 2);
    // Deselecting row 0 of rows 0 and 3 shows row 3.
    Row(3)->SetSelected(true);
    Row(0)->SetSelected(false);
    EXPECT_EQ(Form->tsPreview->GetCaption(), "Preview - Frame 4");
    EXPECT_DOUBLE_EQ(Form->spinDelay->GetValue(), 0.40);
}

TEST_F(EditorTest, TheLoopControlsSetTheLoopCount) {
    ASSERT_TRUE(Form->OpenGifFile(WriteGif("loop.gif", FiveFrames())));
    EXPECT_TRUE(Form->optLoopForever->GetChecked());
    EXPECT_FALSE(Form->spinPlayTimes->GetEnabled());
    Form->spinPlayTimes->SetValue(1);
    Form->optLoopSpecified->SetChecked(true);
    EXPECT_TRUE(Form->spinPlayTimes->GetEnabled());
    EXPECT_FALSE(HasLoopExtension(Form->GetDocument()));
    Form->spinPlayTimes->SetValue(4);
    EXPECT_EQ(GetLoopCount(Form->GetDocument()), 4);
    Form->spinPlayTimes->SetValue(70000); // the box's maximum
    EXPECT_EQ(GetLoopCount(Form->GetDocument()), 65535);
    Form->optLoopForever->SetChecked(true);
    EXPECT_EQ(GetLoopCount(Form->GetDocument()), 0);
    EXPECT_TRUE(HasLoopExtension(Form->GetDocument()));
    ExpectRowsAreFrames();
}

// Text that is no number in the play count box changes no count; leaving the box shows the count again.
TEST_F(EditorTest, APlayCountTextThatIsNoNumberKeepsTheCount) {
    GifSpec three = FiveFrames();
    three.Loop = 2; // three plays
    ASSERT_TRUE(Form->OpenGifFile(WriteGif("three.gif", three)));
    ASSERT_TRUE(Form->optLoopSpecified->GetChecked());
    for (const char* text : {"abc", "-", ""}) {
        Form->spinPlayTimes->SetFocus();
        Pump();
        Form->spinPlayTimes->SetText(text);
        EXPECT_EQ(GetLoopCount(Form->GetDocument()), 3) << text;
        Form->lvFiles->SetFocus();
        Pump();
        EXPECT_EQ(Form->spinPlayTimes->GetText(), "3") << text;
        EXPECT_EQ(GetLoopCount(Form->GetDocument()), 3) << text;
    }
    EXPECT_FALSE(Form->GetModified());
}

// A changed loop count is an edit: it marks the document modified, so closing asks before it is lost; an
// opened file shows its own count, not the one of the file shown before.
TEST_F(EditorTest, ALoopCountEditMarksTheDocumentAndOpeningShowsTheFilesCount) {
    GifSpec three = FiveFrames();
    three.Loop = 2; // three plays
    ASSERT_TRUE(Form->OpenGifFile(WriteGif("three.gif", three)));
    EXPECT_EQ(Form->spinPlayTimes->GetValue(), 3);
    ASSERT_TRUE(Form->OpenGifFile(WriteGif("forever.gif", FiveFrames())));
    EXPECT_TRUE(Form->optLoopForever->GetChecked());
    EXPECT_EQ(Form->spinPlayTimes->GetValue(), 1);
    EXPECT_FALSE(Form->GetModified());
    // Choosing "Play" with the count shown (1) is a change from forever; typing 5 another.
    Form->optLoopSpecified->SetChecked(true);
    EXPECT_EQ(GetLoopCount(Form->GetDocument()), 1);
    EXPECT_TRUE(Form->GetModified());
    Form->SetModified(false);
    Form->spinPlayTimes->SetValue(5);
    EXPECT_EQ(GetLoopCount(Form->GetDocument()), 5);
    EXPECT_TRUE(Form->GetModified());
    // Exit now asks.
    AnswerWith("Cancel");
    Form->DispatchCommand(ecExit);
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_EQ(FBoxes[0].Caption, "Confirm");
    EXPECT_EQ(FBoxes[0].Text, "Would you like to save the changes to forever.gif ?");
    // Setting the count the document already has is no edit.
    Form->SetModified(false);
    Form->spinPlayTimes->SetValue(5);
    EXPECT_FALSE(Form->GetModified());
}

// The box switches the transparency of every frame and nothing else: a frame drawn over the ones before it
// keeps its disposal (Background would empty the screen under the next frame), and the panel shows what the
// selected frame holds.
TEST_F(EditorTest, UseImageTransparencyChangesOnlyTheTransparency) {
    GifSpec spec = FiveFrames();
    spec.Frames[0].Control = false;
    spec.Frames[2].Disposal = 3;
    ASSERT_TRUE(Form->OpenGifFile(WriteGif("trans.gif", spec)));
    EXPECT_TRUE(Form->chkAnimationTrans->GetChecked());
    EXPECT_FALSE(Form->GetModified());
    Form->lvFiles->ClearSelection();
    Row(2)->SetSelected(true);
    Form->chkAnimationTrans->SetChecked(false);
    EXPECT_EQ(Form->GetDocument()->Frame(0)->GetControlExtension(), nullptr) << "no transparency to take away";
    for (int i = 1; i < 5; ++i) {
        gif::TGifGraphicControlExtension* gce = Form->GetDocument()->Frame(i)->GetControlExtension();
        ASSERT_NE(gce, nullptr) << i;
        EXPECT_EQ(gce->GetDisposalMethod(), i == 2 ? gif::dpRestorePrevious : gif::dpKeep) << i;
        EXPECT_FALSE(gce->GetTransparentFlag()) << i;
        EXPECT_EQ(gce->GetDelayTime(), 10 * (i + 1)) << i;
    }
    EXPECT_EQ(Form->cboDisposal->GetItemIndex(), 3);
    EXPECT_FALSE(Form->GetDocument()->GetTransparent());
    EXPECT_FALSE(Form->btnSelectTransColor->GetEnabled());
    EXPECT_TRUE(Form->GetModified());
    // Ticked, every frame takes the flag; the frame without an extension gets one that keeps how it plays
    // (no delay, no disposal). Unticked again, it plays as it did.
    for (const bool checked : {true, false}) {
        Form->chkAnimationTrans->SetChecked(checked);
        for (int i = 0; i < 5; ++i) {
            gif::TGifGraphicControlExtension* gce = Form->GetDocument()->Frame(i)->GetControlExtension();
            ASSERT_NE(gce, nullptr) << i;
            EXPECT_EQ(gce->GetTransparentFlag(), checked) << i;
            EXPECT_EQ(gce->GetDelayTime(), i == 0 ? 0 : 10 * (i + 1)) << i;
            EXPECT_EQ(gce->GetDisposalMethod(), i == 0 ? gif::dpUnspecified : i == 2 ? gif::dpRestorePrevious : gif::dpKeep)
                << i;
        }
    }
    Form->chkAnimationTrans->SetChecked(true);
    EXPECT_TRUE(Form->btnSelectTransColor->GetEnabled());
    ExpectRowsAreFrames();
}

// The still preview shows a frame as its file will: after the tick, the pixels of each frame's transparent
// colour show the page behind the picture. Frames read without a control extension take index 0, so the
// black frames (index 0) vanish while the green one (index 2) stays.
TEST_F(EditorTest, TheStillPreviewShowsTheTransparencyTheFileWillHold) {
    GifSpec spec;
    for (int colour : {0, 2, 0})
        spec.Frames.push_back(FrameSpec{0, 0, 8, 8, colour, 0, 0, -1, false});
    ASSERT_TRUE(Form->OpenGifFile(WriteGif("opaque.gif", spec)));
    ASSERT_FALSE(Form->chkAnimationTrans->GetChecked());
    const auto pixel = [this](int32_t x, int32_t y) {
        Pump();
        const win::TPoint at = Form->imgPreview->ClientToScreen({x, y});
        return FScreen.ScreenPixel(at.X, at.Y);
    };
    const int32_t cx = Form->imgPreview->GetWidth() / 2, cy = Form->imgPreview->GetHeight() / 2;
    const win::COLORREF page = pixel(1, 1); // beside the 8 x 8 picture
    ASSERT_NE(page, win::COLORREF(0));
    EXPECT_EQ(pixel(cx, cy), win::COLORREF(0)) << "frame 1 opaque black before the tick";
    Form->chkAnimationTrans->SetChecked(true);
    EXPECT_EQ(pixel(cx, cy), page) << "frame 1 see-through after the tick";
    Row(1)->SetSelected(true);
    Row(0)->SetSelected(false);
    EXPECT_EQ(pixel(cx, cy), win::COLORREF(0x00FF00)) << "frame 2 keeps its green";
    Row(2)->SetSelected(true);
    Row(1)->SetSelected(false);
    EXPECT_EQ(pixel(cx, cy), page) << "frame 3 see-through";
    Form->chkAnimationTrans->SetChecked(false);
    EXPECT_EQ(pixel(cx, cy), win::COLORREF(0)) << "frame 3 opaque again after unticking";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(DelayOf(Form->GetDocument(), i), 0) << i;
    ExpectRowsAreFrames();
}

TEST_F(EditorTest, SelectingAFrameWithoutAControlExtensionChangesNothing) {
    GifSpec spec = FiveFrames();
    spec.Frames[2].Control = false;
    ASSERT_TRUE(Form->OpenGifFile(WriteGif("bare.gif", spec)));
    Row(3)->SetSelected(true); // delay 0.40, transparent index 0
    Row(0)->SetSelected(false);
    Row(3)->SetSelected(false);
    EXPECT_EQ(Form->shpTransColor->GetTag(), 0);
    Row(2)->SetSelected(true);
    EXPECT_EQ(Form->GetDocument()->Frame(2)->GetControlExtension(), nullptr);
    EXPECT_EQ(Form->GetDocument()->Frame(2)->GetExtensionList()->ItemCount(), 0);
    EXPECT_EQ(Form->spinDelay->GetText(), "0.00");
    EXPECT_EQ(Form->cboDisposal->GetItemIndex(), 0);
    EXPECT_EQ(Form->cboDisposal->GetText(), "None");
    EXPECT_EQ(Form->shpTransColor->GetBrush()->GetColor(), vcl::clNone);
    EXPECT_FALSE(Form->GetModified());
    // Editing its delay gives it an extension that keeps how it is drawn: the frames after it are still
    // drawn over it (Background would leave a hole where it was).
    Form->spinDelay->SetValue(0.2);
    ASSERT_NE(Form->GetDocument()->Frame(2)->GetControlExtension(), nullptr);
    EXPECT_EQ(DelayOf(Form->GetDocument(), 2), 20);
    EXPECT_EQ(Form->GetDocument()->Frame(2)->GetControlExtension()->GetDisposalMethod(), gif::dpUnspecified);
    EXPECT_FALSE(Form->GetDocument()->Frame(2)->GetControlExtension()->GetTransparentFlag());
    ExpectRowsAreFrames();
}

TEST_F(EditorTest, DelInTheDelayBoxEditsTheTextAndTheMenuEntryRemovesTheFrame) {
    ASSERT_TRUE(Form->OpenGifFile(WriteGif("del.gif", FiveFrames())));
    Form->spinDelay->SetFocus();
    Pump();
    ASSERT_EQ(win::GetFocus(), Form->spinDelay->GetHandle());
    FScreen.InjectKeyPress(win::VK_HOME);
    FScreen.InjectKeyPress(win::VK_DELETE);
    Pump();
    EXPECT_EQ(Form->spinDelay->GetText(), ".10");
    EXPECT_EQ(Form->GetDocument()->FrameCount(), 5);
    // Edit > Remove Frame clicked with the focus still there removes the selected frame, not a character.
    ASSERT_EQ(Form->lvFiles->GetSelCount(), 1);
    Form->miFrameRemove->Click();
    EXPECT_EQ(Form->GetDocument()->FrameCount(), 4);
    ExpectRowsAreFrames();
}

} // namespace
