// The frame commands on the main window: image files inserted as frames at the place the selection gives,
// the frame-size question on the way, animated GIF files appended or becoming the document, frames removed
// and moved with their rows. Every test ends with row i standing for frame i.
#include "EditorTestUtil.h"

#include "app/FrameSizeForm.h"
#include "app/PalettePromptForm.h"
#include "app/Settings.h"
#include "bars/xbBar.h"
#include "bars/xbBarPopupMenu.h"
#include "bars/xbBarSubMenu.h"
#include "controls/FcButton.h"
#include "controls/FcComboBox.h"
#include "controls/FcPageControl.h"
#include "controls/FcRadioCheck.h"
#include "controls/FcSpinEdit.h"
#include "gif/GifCompose.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/CommonDialogs.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/SysUtils.h"

#include <algorithm>
#include <functional>

using namespace app;
using apptest::EditorTest;
using apptest::Store;
using apptest::FrameSpec;
using apptest::GifSpec;

namespace {

int LoopExtensions(gif::TGifDocument* doc) {
    int count = 0;
    for (int32_t i = 0; i < doc->FrameCount(); ++i) {
        gif::TGifExtensionList* list = doc->Frame(i)->GetExtensionList();
        for (int32_t j = 0; j < list->ItemCount(); ++j)
            count += dynamic_cast<gif::TGifLoopExtension*>(list->ExtensionAt(j)) != nullptr;
    }
    return count;
}

// A background of 16 x 12 and four sprites of 4 x 3 moving across it, each drawn over the frames before it
// (disposal none); no loop block: the animation plays once.
GifSpec Sprites() {
    GifSpec spec;
    spec.Width = 16;
    spec.Height = 12;
    spec.Frames.push_back(FrameSpec{0, 0, 16, 12, 1, 10, 1, -1});
    for (int i = 0; i < 4; ++i)
        spec.Frames.push_back(FrameSpec{i * 4, 4, 4, 3, 2 + i % 2, 10, 1, -1});
    return spec;
}

// What the animation shows after each frame, on a magenta background.
std::vector<std::vector<uint32_t>> Screens(gif::TGifDocument* doc) {
    gif::TGifComposer composer(doc, 0xFF00FF);
    std::vector<std::vector<uint32_t>> screens;
    while (composer.Next())
        screens.push_back(composer.Screen());
    return screens;
}

class FrameCommands : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // New frames take local tables without the palette question.
        Store(SettingPaletteDefaults, "1");
    }
    void TearDown() override {
        EXPECT_EQ(FScreen.ScriptLeft(), 0u);
        ExpectRowsAreFrames();
        EditorTest::TearDown();
    }
    void Insert(const std::vector<std::string>& files) {
        FScreen.AnswerFiles(files);
        Form->DispatchCommand(ecFrameInsert);
    }
    void Select(std::initializer_list<int32_t> rows) {
        Form->lvFiles->ClearSelection();
        for (int32_t row : rows)
            Row(row)->SetSelected(true);
    }
    // Opens a GIF of the given frame widths (8 high on a 16 x 8 screen) named name.
    void OpenWidths(const std::string& name, std::vector<int> widths, int loop = 0) {
        GifSpec spec;
        spec.Width = 16;
        spec.Loop = loop;
        for (int w : widths)
            spec.Frames.push_back(FrameSpec{0, 0, w, 8, 1, 10, 1, -1});
        ASSERT_TRUE(Form->OpenGifFile(WriteGif(name, spec)));
    }
    std::vector<int> Widths() const {
        std::vector<int> widths;
        for (int32_t i = 0; i < Form->GetDocument()->FrameCount(); ++i)
            widths.push_back(Form->GetDocument()->Frame(i)->FrameRect().Width());
        return widths;
    }
};

TEST_F(FrameCommands, AnImageIntoAnEmptyDocumentStartsTheAnimation) {
    Insert({WriteBmp("x.bmp", 6, 5)});
    ASSERT_EQ(Form->GetDocument()->FrameCount(), 1);
    EXPECT_EQ(Form->GetDocument()->Frame(0)->GetControlExtension()->GetDelayTime(), 100);
    EXPECT_TRUE(HasLoopExtension(Form->GetDocument()));
    EXPECT_EQ(GetLoopCount(Form->GetDocument()), 0);
    EXPECT_GT(Form->GetDocument()->GlobalColorMap()->GetEntryCount(), 0);
    EXPECT_EQ(Captions(), std::vector<std::string>{"Frame 1 - x.bmp"});
    EXPECT_TRUE(Row(0)->GetSelected());
    EXPECT_TRUE(Form->GetHasDocument());
    EXPECT_TRUE(Form->GetModified());
    EXPECT_EQ(Form->ImageFolder, vcl::ExtractFilePath(Path("x.bmp")));
    EXPECT_EQ(Form->dlgOpen2->GetFilter(), ImageFileFilter());
    EXPECT_TRUE(Form->dlgOpen2->GetOptions().Contains(vcl::ofAllowMultiSelect));
}

// A BMP the class library reads past damage in (indexes beyond its table of 2 entries) is inserted with one
// box that says what is wrong, in the words the image component's pictures get.
TEST_F(FrameCommands, ABmpReadPastDamageIsInsertedWithItsWarning) {
    std::vector<uint8_t> bmp = {
        'B', 'M', 66,  0, 0, 0,   0, 0, 0, 0, 62, 0, 0, 0, // file header
        40,  0,   0,   0, 4, 0,   0, 0, 1, 0, 0,  0, 1, 0, 8, 0, 0, 0, 0, 0,
        0,   0,   0,   0, 0, 0,   0, 0, 0, 0, 0,  0, 2, 0, 0, 0, 0, 0, 0, 0, // 4 x 1, 8 bits, 2 colours
        0,   0,   255, 0, 0, 255, 0, 0,                                      // red, green
        0,   1,   2,   3};
    WriteFile("beyond.bmp", bmp);
    AnswerBox();
    Insert({Path("beyond.bmp")});
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_EQ(FBoxes[0].Text, "The file " + Path("beyond.bmp") +
                                  " is damaged: pixel indexes beyond the colour table (shown black). The "
                                  "picture is inserted as far as it could be read.");
    EXPECT_EQ(Widths(), std::vector<int>{4});
}

// Pictures of one pixel that ImageMagick wrote (a 24-bit PNG and one with a palette) are inserted as frames
// of 1 x 1 in their colours, without a box: the image component's blank image is no failed read here. A file
// read after them that gives no picture is still refused, never inserted as the pixel held before.
TEST_F(FrameCommands, PicturesOfOnePixelAreInserted) {
    const std::string data = std::string(LOOMWICK_TEST_DATA) + "/editor/";
    Insert({data + "one-pixel.png", data + "one-pixel-palette.png"});
    EXPECT_TRUE(FBoxes.empty()) << (FBoxes.empty() ? "" : FBoxes[0].Text);
    ASSERT_EQ(Form->GetDocument()->FrameCount(), 2);
    EXPECT_EQ(Captions(),
              (std::vector<std::string>{"Frame 1 - one-pixel.png", "Frame 2 - one-pixel-palette.png"}));
    EXPECT_EQ(Widths(), (std::vector<int>{1, 1}));
    EXPECT_EQ(Form->GetDocument()->Frame(1)->FrameRect().Height(), 1);
    const std::vector<std::vector<uint32_t>> screens = Screens(Form->GetDocument());
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0][0], 0x3366CCu);
    EXPECT_EQ(screens[1][0], 0xCC6633u);

    WriteFile("broken.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
    AnswerBox();
    Insert({Path("broken.png")});
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_EQ(FBoxes[0].Text.rfind("Error loading " + Path("broken.png"), 0), 0u) << FBoxes[0].Text;
    EXPECT_EQ(Form->GetDocument()->FrameCount(), 2);
}

// A metafile cut short is inserted with the records that are there, and one box says that it is damaged, as
// a picture the image component reads past damage in is; the whole file inserts without a word.
TEST_F(FrameCommands, AMetafileCutShortIsInsertedAndSaidToBeDamaged) {
    const std::vector<uint8_t> whole =
        ReadFile(std::string(LOOMWICK_TEST_DATA) + "/metafile/libreoffice/shapes-e.emf");
    ASSERT_GT(whole.size(), 1000u);
    WriteFile("whole.emf", whole);
    WriteFile("cut.emf", std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2)));
    Insert({Path("whole.emf")});
    EXPECT_TRUE(FBoxes.empty()) << (FBoxes.empty() ? "" : FBoxes[0].Text);
    AnswerBox();
    Insert({Path("cut.emf")});
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_EQ(FBoxes[0].Text, "The file " + Path("cut.emf") + " is damaged: the metafile ends early (" +
                                  std::to_string(whole.size() / 2) + " of " + std::to_string(whole.size()) +
                                  " bytes). The picture is inserted as far as it could be read.");
    ASSERT_EQ(Form->GetDocument()->FrameCount(), 2);
    EXPECT_EQ(Widths()[1], Widths()[0]);
}

// The insert dialogs offer every format the editor reads, all together first, and all files last; every
// pattern they list has a type the loader reads.
TEST_F(FrameCommands, TheInsertFilterListsEveryFormatTheEditorReads) {
    const std::vector<std::string> parts = [] {
        std::vector<std::string> out;
        std::string filter = ImageFileFilter(), part;
        for (char c : filter + "|") {
            if (c == '|') {
                out.push_back(part);
                part.clear();
            } else {
                part += c;
            }
        }
        return out;
    }();
    ASSERT_EQ(parts.size() % 2, 0u);
    ASSERT_GE(parts.size(), 4u);
    EXPECT_EQ(parts[parts.size() - 2], "All files (*.*)");
    EXPECT_EQ(parts.back(), "*.*");
    const std::string all = parts[1];
    for (const char* extension : {"gif", "jpg", "jpeg", "bmp", "ico", "emf", "wmf", "png", "tif", "tiff", "pcx",
                                  "tga", "pbm", "pgm", "ppm"})
        EXPECT_NE((";" + all + ";").find(std::string(";*.") + extension + ";"), std::string::npos) << extension;
    for (size_t i = 1; i + 2 < parts.size(); i += 2) {
        std::string patterns = parts[i] + ";", pattern;
        for (char c : patterns) {
            if (c != ';') {
                pattern += c;
                continue;
            }
            EXPECT_EQ(pattern.rfind("*.", 0), 0u) << pattern;
            EXPECT_NE(ImageFileTypeIndex("x" + pattern.substr(1)), ImageTypeUnknown) << pattern;
            EXPECT_NE((";" + all + ";").find(";" + pattern + ";"), std::string::npos) << pattern;
            pattern.clear();
        }
    }
}

// Open and Insert share their dialog: after Open, Insert starts without the open document's name, so
// Return cannot insert the animation into itself.
TEST_F(FrameCommands, TheInsertDialogDoesNotOfferTheOpenDocument) {
    FScreen.AnswerFiles({WriteGif("anim.gif", apptest::ThreeFrames())});
    Form->DispatchCommand(ecOpen);
    ASSERT_EQ(Rows(), 3);
    FScreen.CancelFileDialog();
    Form->DispatchCommand(ecFrameInsert);
    ASSERT_EQ(FScreen.FileDialogRequests().size(), 2u);
    EXPECT_EQ(FScreen.FileDialogRequests().back().FileName, "");
    EXPECT_EQ(Rows(), 3);
}

TEST_F(FrameCommands, WithoutStoredDefaultsThePaletteQuestionIsAskedAndCancelSkipsTheFile) {
    Store(SettingPaletteDefaults, "0");
    auto answer = [this](bool ok) {
        FScreen.Script([ok] {
            TfrmPalettePrompt* form = nullptr;
            for (int i = 0; i < vcl::Screen->GetFormCount() && !form; ++i)
                form = dynamic_cast<TfrmPalettePrompt*>(vcl::Screen->GetForm(i));
            ASSERT_NE(form, nullptr);
            (ok ? form->btnOk : form->btnCancel)->Click();
        });
    };
    answer(false);
    answer(true);
    Insert({WriteBmp("skipped.bmp", 4, 4), WriteBmp("kept.bmp", 5, 4)});
    EXPECT_EQ(Captions(), std::vector<std::string>{"Frame 1 - kept.bmp"});
    EXPECT_TRUE(Form->GetHasDocument());
}

TEST_F(FrameCommands, TheSelectionGivesThePlace) {
    struct Case {
        const char* Name;
        std::vector<int32_t> Selected;
        int32_t Place;
    };
    const Case cases[] = {
        {"after the last row from row 3 of 0..4", {3}, 5},
        {"after row 1", {1}, 2},
        {"after the first of rows 1 and 3", {1, 3}, 2},
        {"no row: first", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OpenWidths("five.gif", {2, 3, 4, 5, 6}, 2); // repeated twice: three plays
        Form->lvFiles->ClearSelection();
        for (int32_t row : c.Selected)
            Row(row)->SetSelected(true);
        Insert({WriteBmp("n.bmp", 10, 8)});
        std::vector<int> widths = {2, 3, 4, 5, 6};
        widths.insert(widths.begin() + c.Place, 10);
        EXPECT_EQ(Widths(), widths);
        for (int32_t i = 0; i < Rows(); ++i)
            EXPECT_EQ(Row(i)->GetCaption(),
                      "Frame " + std::to_string(i + 1) + (i == c.Place ? " - n.bmp" : " - five.gif"));
        EXPECT_TRUE(Row(c.Place)->GetSelected());
        EXPECT_EQ(Form->GetDocument()->Frame(c.Place)->GetControlExtension()->GetDelayTime(), 100);
        // One loop extension, on frame 0, with the count the user gave.
        EXPECT_EQ(LoopExtensions(Form->GetDocument()), 1);
        EXPECT_EQ(GetLoopCount(Form->GetDocument()), 3);
        ExpectRowsAreFrames();
    }
}

TEST_F(FrameCommands, OnlyImagesTwoPixelsLargerAskAndCancelSkipsThatFile) {
    OpenWidths("anim.gif", {16, 16});
    Select({1});
    bool asked = false;
    FScreen.Script([&] {
        TfrmFrameSize* form = nullptr;
        for (int i = 0; i < vcl::Screen->GetFormCount() && !form; ++i)
            form = dynamic_cast<TfrmFrameSize*>(vcl::Screen->GetForm(i));
        ASSERT_NE(form, nullptr);
        asked = true;
        form->btnCancel->Click();
    });
    Insert({WriteBmp("wider2.bmp", 18, 8), WriteBmp("wider1.bmp", 17, 9), WriteBmp("fits.bmp", 5, 5)});
    EXPECT_TRUE(asked);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Frame 1 - anim.gif", "Frame 2 - anim.gif",
                                                    "Frame 3 - wider1.bmp", "Frame 4 - fits.bmp"}));
    EXPECT_EQ(Widths(), (std::vector<int>{16, 16, 17, 5}));

    // With a stored trim answer the next one is cut to the screen without a question.
    Store(SettingClipDefault, "1");
    Store(SettingClipFrame, "1");
    Insert({WriteBmp("large.bmp", 40, 30)});
    const int32_t w = Form->GetDocument()->GetWidth(), h = Form->GetDocument()->GetHeight();
    EXPECT_LT(w, 20);
    EXPECT_EQ(Form->GetDocument()->FrameCount(), 5);
    EXPECT_EQ(Form->GetDocument()->Frame(4)->FrameRect().Width(), w);
    EXPECT_EQ(Form->GetDocument()->Frame(4)->FrameRect().Height(), h);
    EXPECT_EQ(Row(4)->GetSubItems()->Get(0), std::to_string(w) + " x " + std::to_string(h));
}

TEST_F(FrameCommands, AnAnimatedGifIsAppendedOrBecomesTheDocument) {
    GifSpec spec = apptest::ThreeFrames(25, 3); // repeated three times: four plays
    spec.Frames[1].Delay = 7;
    const std::string anim = WriteGif("anim.gif", spec);

    // Into no document: the file's frames with their delays and loop count, untitled.
    Insert({anim});
    ASSERT_EQ(Form->GetDocument()->FrameCount(), 3);
    EXPECT_EQ(Form->GetDocument()->Frame(1)->GetControlExtension()->GetDelayTime(), 7);
    EXPECT_EQ(GetLoopCount(Form->GetDocument()), 4);
    EXPECT_EQ(Form->spinPlayTimes->GetIntValue(), 4);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Frame 1 - anim.gif", "Frame 2 - anim.gif",
                                                    "Frame 3 - anim.gif"}));
    EXPECT_EQ(Form->FileName, "");
    EXPECT_TRUE(Form->GetHasDocument());
    EXPECT_TRUE(Form->GetModified());
    ExpectRowsAreFrames();

    // Into a document: appended after the last frame whatever row is selected, each frame with its own
    // delay; the loop count stays the document's.
    OpenWidths("five.gif", {2, 3, 4});
    Select({0});
    Insert({anim});
    EXPECT_EQ(Widths(), (std::vector<int>{2, 3, 4, 8, 8, 8}));
    EXPECT_EQ(Row(3)->GetCaption(), "Frame 4 - anim.gif");
    EXPECT_EQ(Row(5)->GetCaption(), "Frame 6 - anim.gif");
    ASSERT_NE(Form->GetDocument()->Frame(4)->GetControlExtension(), nullptr);
    EXPECT_EQ(Form->GetDocument()->Frame(4)->GetControlExtension()->GetDelayTime(), 7);
    EXPECT_EQ(LoopExtensions(Form->GetDocument()), 1);
}

TEST_F(FrameCommands, PicturesAndAnimationsPastTheDocumentBudgetAreRefusedWhole) {
    OpenWidths("three.gif", {2, 3, 4}); // 72 pixels
    const std::string anim = WriteGif("anim.gif", apptest::ThreeFrames()); // three 8 x 8 frames
    const std::string picture = WriteBmp("x.bmp", 16, 8);
    // Room for one more 8 x 8 frame, not for three of them, nor for the 16 x 8 picture.
    vcl::TSetForScope<int64_t> budget(gif::GifMaxDocumentPixels, 72 + 100);
    for (const std::string& file : {anim, picture}) {
        std::string message;
        try {
            Insert({file});
        } catch (const vcl::Exception& e) {
            message = e.Message();
        }
        EXPECT_EQ(message, "Image is too large") << file;
        EXPECT_EQ(Widths(), (std::vector<int>{2, 3, 4})) << file;
    }
}

TEST_F(FrameCommands, RemovingKeepsTheOthersInOrderAndAtLeastOneFrame) {
    Insert({WriteBmp("a.bmp", 4, 4), WriteBmp("b.bmp", 5, 4), WriteBmp("c.bmp", 6, 4), WriteBmp("d.bmp", 7, 4),
            WriteBmp("e.bmp", 8, 4)});
    ASSERT_EQ(Widths(), (std::vector<int>{4, 5, 6, 7, 8}));
    TfrmGifMain::SetRowFlag(Row(4), 1);
    Form->lvFiles->SetFocus();
    Select({1, 3});
    Form->DispatchCommand(ecFrameRemove);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Frame 1 - a.bmp", "Frame 2 - c.bmp", "Frame 3 - e.bmp"}));
    EXPECT_EQ(Widths(), (std::vector<int>{4, 6, 8}));
    EXPECT_EQ(TfrmGifMain::RowFlag(Row(2)), 1);
    EXPECT_TRUE(Row(0)->GetSelected());
    EXPECT_EQ(Form->lvFiles->GetSelCount(), 1);
    EXPECT_TRUE(Form->GetModified());
    ExpectRowsAreFrames();

    // Every row selected, or only one row: the message, nothing deleted.
    Form->DispatchCommand(ecSelectAll);
    AnswerWith("OK");
    Form->DispatchCommand(ecFrameRemove);
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_EQ(FBoxes[0].Text, "The image must have at least one frame.");
    EXPECT_EQ(FBoxes[0].Caption, "Can't Delete Frame");
    EXPECT_EQ(FBoxes[0].Icon, vcl::MB_ICONWARNING);
    EXPECT_EQ(Form->GetDocument()->FrameCount(), 3);

    // Removing frame 0 keeps the loop extension on the new frame 0 with its count.
    SetLoopCount(Form->GetDocument(), 5);
    Select({0});
    Form->DispatchCommand(ecFrameRemove);
    EXPECT_EQ(Widths(), (std::vector<int>{6, 8}));
    EXPECT_EQ(LoopExtensions(Form->GetDocument()), 1);
    EXPECT_EQ(GetLoopCount(Form->GetDocument()), 5);
    EXPECT_TRUE(Row(0)->GetSelected());
    Select({0});
    Form->DispatchCommand(ecFrameRemove);
    EXPECT_EQ(Widths(), (std::vector<int>{8}));
    AnswerWith("OK");
    Form->DispatchCommand(ecFrameRemove);
    EXPECT_EQ(FBoxes.size(), 2u);
    EXPECT_EQ(Form->GetDocument()->FrameCount(), 1);
}

// A command that selects a row moves the list's focused row (the dotted frame) with it, so the arrow keys go
// on from the row selected: the rows are chosen with the keys as a user does, the command runs, and the keys
// that follow select the row next to the one the command selected.
TEST_F(FrameCommands, TheArrowKeysGoOnFromTheRowACommandSelected) {
    const std::string picture = WriteBmp("n.bmp", 10, 8);
    const std::string anim = WriteGif("anim.gif", apptest::ThreeFrames());
    struct Case {
        const char* Name;
        int Frames;
        int Row; // selected with Down from the first row before the command
        std::function<void()> Command;
        int Selected; // by the command
        std::vector<int> Keys;
        int After; // by the keys
    };
    const auto command = [this](TEditorCommand tag) { return [this, tag] { Form->DispatchCommand(tag); }; };
    const auto insert = [this](std::vector<std::string> files) { return [this, files] { Insert(files); }; };
    const std::vector<std::string> four(4, picture);
    const auto save = [this] {
        Form->SetModified(true);
        Form->DispatchCommand(ecSave);
    };
    const Case cases[] = {
        {"a picture after row 3, Down", 5, 2, insert({picture}), 3, {win::VK_DOWN}, 4},
        {"four pictures after row 1, Up Up", 3, 0, insert(four), 4, {win::VK_UP, win::VK_UP}, 2},
        {"row 4 deleted, Down", 5, 3, command(ecFrameRemove), 2, {win::VK_DOWN}, 3},
        {"row 2 moved down, Down", 5, 1, command(ecFrameDown), 2, {win::VK_DOWN}, 3},
        {"row 3 moved up, Up", 5, 2, command(ecFrameUp), 1, {win::VK_UP}, 0},
        {"an animation appended, row 2 kept, Down", 3, 1, insert({anim}), 1, {win::VK_DOWN}, 2},
        {"saved from row 4, Down", 5, 3, save, 0, {win::VK_DOWN}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        OpenWidths("rows.gif", std::vector<int>(size_t(c.Frames), 4));
        ASSERT_EQ(win::GetFocus(), Form->lvFiles->GetHandle());
        for (int i = 0; i < c.Row; ++i)
            FScreen.InjectKeyPress(win::VK_DOWN);
        Pump();
        ASSERT_EQ(Form->lvFiles->GetSelected(), Row(c.Row));
        c.Command();
        ASSERT_EQ(Form->lvFiles->GetSelected(), Row(c.Selected));
        EXPECT_EQ(Form->lvFiles->GetSelCount(), 1);
        EXPECT_EQ(win::GetFocus(), Form->lvFiles->GetHandle());
        for (int key : c.Keys)
            FScreen.InjectKeyPress(key);
        Pump();
        ASSERT_NE(Form->lvFiles->GetSelected(), nullptr);
        EXPECT_EQ(Form->lvFiles->GetSelected()->GetIndex(), c.After);
        EXPECT_EQ(Form->lvFiles->GetSelCount(), 1);
        EXPECT_EQ(Form->tsPreview->GetCaption(), "Preview - Frame " + std::to_string(c.After + 1));
    }
}

TEST_F(FrameCommands, MovingSwapsFramesAndRowsKeepingTheLoopCount) {
    OpenWidths("m.gif", {2, 3, 4}, 6); // seven plays
    Row(0)->SetCaption("Frame 1 - first.gif");
    TfrmGifMain::SetRowFlag(Row(0), 1);
    Select({0});
    EXPECT_TRUE(Form->miFrameDown->GetEnabled());
    EXPECT_FALSE(Form->miFrameUp->GetEnabled());
    Form->SetModified(false);
    Form->DispatchCommand(ecFrameDown);
    EXPECT_EQ(Widths(), (std::vector<int>{3, 2, 4}));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Frame 1 - m.gif", "Frame 2 - first.gif", "Frame 3 - m.gif"}));
    EXPECT_EQ(TfrmGifMain::RowFlag(Row(0)), 0);
    EXPECT_EQ(TfrmGifMain::RowFlag(Row(1)), 1);
    EXPECT_TRUE(Row(1)->GetSelected());
    EXPECT_EQ(Form->lvFiles->GetSelCount(), 1);
    EXPECT_EQ(GetLoopCount(Form->GetDocument()), 7);
    EXPECT_EQ(LoopExtensions(Form->GetDocument()), 1);
    EXPECT_TRUE(Form->GetModified());
    ExpectRowsAreFrames();
    Form->DispatchCommand(ecFrameDown);
    Form->DispatchCommand(ecFrameUp);
    Form->DispatchCommand(ecFrameUp);
    EXPECT_EQ(Widths(), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(Row(0)->GetCaption(), "Frame 1 - first.gif");
    EXPECT_TRUE(Row(0)->GetSelected());
    EXPECT_EQ(GetLoopCount(Form->GetDocument()), 7);
}

TEST_F(FrameCommands, ANewFirstFrameTakesTheTransparentColourOnlyOfAFrameThatHasOne) {
    // A GIF87a file: no control extensions at all.
    GifSpec spec;
    spec.Frames = {FrameSpec{0, 0, 8, 8, 1, 10, 1, -1, false}, FrameSpec{0, 0, 8, 8, 2, 10, 1, -1, false}};
    const std::vector<uint8_t> bytes = apptest::GifBytes(spec);
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF87a");
    WriteFile("old.gif", bytes);
    ASSERT_TRUE(Form->OpenGifFile(Path("old.gif")));
    Form->lvFiles->ClearSelection();
    Insert({WriteBmp("first.bmp", 8, 8, 0x00FF00)});
    ASSERT_EQ(Form->GetDocument()->FrameCount(), 3);
    EXPECT_FALSE(Form->GetDocument()->Frame(0)->GetControlExtension()->GetTransparentFlag());
    EXPECT_EQ(Form->GetDocument()->Frame(1)->GetControlExtension(), nullptr);

    // Frame 1 transparent (blue, index 3 of the global table): the new frame 0 takes blue. A new frame 0
    // whose table has no room for the colour stays opaque.
    GifSpec transparent = apptest::ThreeFrames();
    transparent.Frames[0].Transparent = 3;
    ASSERT_TRUE(Form->OpenGifFile(WriteGif("t.gif", transparent)));
    Form->lvFiles->ClearSelection();
    // The new picture is red and blue: blue is in its table.
    apptest::MakeBitmap(8, 8, [](int x, int) { return x < 4 ? 0x0000FF : 0xFF0000; })->SaveToFile(Path("rb.bmp"));
    Insert({Path("rb.bmp")});
    gif::TGifGraphicControlExtension* gce = Form->GetDocument()->Frame(0)->GetControlExtension();
    EXPECT_TRUE(gce->GetTransparentFlag());
    EXPECT_EQ(gce->GetTransparentColorValue(), gif::TGifColor(0xFF0000));

    // A green picture with a full table of 256 greens: it has no room for blue, and the frame is added opaque.
    ASSERT_TRUE(Form->OpenGifFile(WriteGif("t.gif", transparent)));
    Form->lvFiles->ClearSelection();
    {
        std::vector<uint8_t> bmp(14 + 40 + 4 * 256 + 8 * 8, 0);
        const auto put = [&bmp](size_t at, uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                bmp[at + size_t(i)] = uint8_t(value >> (8 * i));
        };
        bmp[0] = 'B', bmp[1] = 'M';
        put(2, uint32_t(bmp.size()), 4);
        put(10, 14 + 40 + 4 * 256, 4);
        put(14, 40, 4), put(18, 8, 4), put(22, 8, 4), put(26, 1, 2), put(28, 8, 2), put(46, 256, 4);
        for (uint32_t i = 0; i < 256; ++i)
            put(54 + 4 * i, (0x80 + i / 2) << 8 | i, 4); // B, G, R: green with a little of blue
        WriteFile("green.bmp", bmp);
    }
    Insert({Path("green.bmp")});
    ASSERT_EQ(Form->GetDocument()->FrameCount(), 4);
    EXPECT_EQ(Row(0)->GetCaption(), "Frame 1 - green.bmp");
    EXPECT_EQ(Form->GetDocument()->Frame(0)->GetLocalColorMap()->GetEntryCount(), 256);
    EXPECT_FALSE(Form->GetDocument()->Frame(0)->GetControlExtension()->GetTransparentFlag());
}

// A picture added to a file that plays once (no loop block), at the end or between frames, leaves it playing
// once, and the panel says so. Only the first picture of an empty document brings a new animation's endless
// loop, and the panel then shows that.
TEST_F(FrameCommands, AFileThatPlaysOnceKeepsPlayingOnce) {
    for (int32_t row : {4, 1}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(Form->OpenGifFile(WriteGif("once.gif", Sprites())));
        Select({row});
        Insert({WriteBmp("p.bmp", 16, 12)});
        ASSERT_EQ(Rows(), 6);
        EXPECT_EQ(LoopExtensions(Form->GetDocument()), 0);
        EXPECT_EQ(GetLoopCount(Form->GetDocument()), 1);
        EXPECT_TRUE(Form->optLoopSpecified->GetChecked());
        EXPECT_EQ(Form->spinPlayTimes->GetIntValue(), 1);
        ASSERT_TRUE(SaveGifFile(Form->GetDocument(), Path("saved.gif"), true, true));
        const std::vector<uint8_t> saved = ReadFile(Path("saved.gif"));
        const std::string netscape = "NETSCAPE2.0";
        EXPECT_EQ(std::search(saved.begin(), saved.end(), netscape.begin(), netscape.end()), saved.end());
        Form->SetModified(false);
    }
    Form->ClearDocument();
    Insert({WriteBmp("first.bmp", 16, 12)});
    EXPECT_EQ(GetLoopCount(Form->GetDocument()), 0);
    EXPECT_TRUE(Form->optLoopForever->GetChecked());
}

// A picture inserted before other frames, opaque or with see-through parts, leaves them drawn as they were: it
// gives back the screen it was drawn over ("restore to previous", which the panel shows). At the end it clears
// its area ("restore to background"). Judged by the screens the animation shows frame by frame, against the
// original's.
TEST_F(FrameCommands, APictureBeforeOtherFramesLeavesThemDrawnAsTheyWere) {
    const std::string sprites = WriteGif("sprites.gif", Sprites());
    gif::TGifDocument original;
    ASSERT_TRUE(LoadGifFile(&original, sprites));
    const auto before = Screens(&original);
    const std::string opaque = WriteBmp("opaque.bmp", 16, 12, 0x20A040);
    // A bar of 6 x 10 on a screen of 16 x 12: the rest is see-through.
    GifSpec bar;
    bar.Width = 16;
    bar.Height = 12;
    bar.Frames.push_back(FrameSpec{5, 1, 6, 10, 3, 10, 1, 0});
    const std::string seeThrough = WriteGif("bar.gif", bar);
    struct Case {
        const char* Name;
        std::string File;
        std::vector<int32_t> Selected;
        int32_t Place;
        uint8_t Disposal;
    };
    const Case cases[] = {
        {"opaque after row 1", opaque, {0}, 1, gif::dpRestorePrevious},
        {"see-through after row 3", seeThrough, {2}, 3, gif::dpRestorePrevious},
        {"see-through first", seeThrough, {}, 0, gif::dpRestorePrevious},
        {"opaque at the end", opaque, {4}, 5, gif::dpRestoreBackground},
        {"see-through at the end", seeThrough, {4}, 5, gif::dpRestoreBackground},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Form->OpenGifFile(sprites));
        Form->lvFiles->ClearSelection();
        for (int32_t row : c.Selected)
            Row(row)->SetSelected(true);
        Insert({c.File});
        ASSERT_EQ(Rows(), 6);
        ASSERT_TRUE(Row(c.Place)->GetSelected());
        gif::TGifGraphicControlExtension* gce = Form->GetDocument()->Frame(c.Place)->GetControlExtension();
        ASSERT_NE(gce, nullptr);
        EXPECT_EQ(gce->GetDisposalMethod(), c.Disposal);
        EXPECT_EQ(Form->cboDisposal->GetItemIndex(), c.Disposal);
        EXPECT_EQ(gce->GetTransparentFlag(), c.File == seeThrough);
        const auto after = Screens(Form->GetDocument());
        ASSERT_EQ(after.size(), before.size() + 1);
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(apptest::DifferentPixels(after[i < size_t(c.Place) ? i : i + 1], before[i]), 0u)
                << "the original's frame " << i;
        Form->SetModified(false);
    }
}

TEST_F(FrameCommands, ARightClickPopsUpTheFrameMenuWhoseEntriesRunTheirCommands) {
    // The menu holds the frame commands themselves, in their groups.
    ASSERT_NE(Form->pumFrames, nullptr);
    bars::TxbBarItemLinks* links = Form->pumFrames->GetItemLinks();
    const struct {
        bars::TxbBarButton* Item;
        bool BeginGroup;
    } entries[] = {{Form->miSelectAll, false}, {Form->miFrameInsert, true}, {Form->miFrameRemove, false},
                   {Form->miFrameUp, true}, {Form->miFrameDown, false}};
    ASSERT_EQ(links->Count(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(links->GetItem(i)->GetItem(), entries[i].Item) << i;
        EXPECT_EQ(links->GetItem(i)->GetBeginGroup(), entries[i].BeginGroup) << i;
    }

    OpenWidths("p.gif", {2, 3, 4});
    Select({0});
    const vcl::TRect r = Row(1)->DisplayRect(vcl::drBounds);
    const win::TPoint at = Form->lvFiles->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    // A left press opens nothing (an open menu would wait for input the script does not give).
    const win::TPoint row0 = Form->lvFiles->ClientToScreen({at.X - Form->lvFiles->ClientToScreen({0, 0}).X,
                                                            Row(0)->DisplayRect(vcl::drBounds).Top + 2});
    FScreen.InjectMouse(win::MouseAction::LeftDown, row0);
    FScreen.InjectMouse(win::MouseAction::LeftUp, row0);
    Pump();
    EXPECT_FALSE(Form->pumFrames->IsOpen());
    EXPECT_TRUE(Row(0)->GetSelected());
    EXPECT_EQ(Form->lvFiles->GetSelCount(), 1);

    // A right press on row 1 selects it alone and then opens the menu at the cursor: its "Move Frame Down"
    // entry moves frame 1, the row pressed, down.
    bool opened = false;
    FScreen.Script([&] {
        bars::TxbBarSubMenuControl* menu = Form->pumFrames->GetControl();
        ASSERT_NE(menu, nullptr);
        opened = true;
        EXPECT_EQ(menu->GetRequestedPosition().X, at.X);
        EXPECT_EQ(menu->GetRequestedPosition().Y, at.Y);
        const win::TRect entry = menu->GetItemScreenRect(links->GetItem(4)->GetControl());
        FScreen.InjectClick({(entry.Left + entry.Right) / 2, (entry.Top + entry.Bottom) / 2});
    });
    FScreen.InjectMouse(win::MouseAction::Move, at);
    FScreen.InjectMouse(win::MouseAction::RightDown, at);
    FScreen.InjectMouse(win::MouseAction::RightUp, at);
    Pump();
    EXPECT_TRUE(opened);
    EXPECT_FALSE(Form->pumFrames->IsOpen());
    EXPECT_EQ(Widths(), (std::vector<int>{2, 4, 3}));
    EXPECT_TRUE(Row(2)->GetSelected());
    EXPECT_TRUE(Form->GetModified());
    // The enabling rules ran after the command: the last row cannot move down.
    EXPECT_FALSE(Form->miFrameDown->GetEnabled());
    EXPECT_TRUE(Form->miFrameUp->GetEnabled());
}

} // namespace
