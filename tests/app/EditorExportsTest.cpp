// The main window's commands 106 and 108 reach the Flash export and the frame export with the window's
// document, save dialog, file name, rows and status bar. Save As and the Flash export judge the name chosen
// before they ask whether to replace a file.
#include "EditorTestUtil.h"
#include "ExportTestUtil.h"

#include "app/ExporterForm.h"
#include "app/FlashExport.h"
#include "app/SwfHtmlForm.h"
#include "platform/vcl/CommonDialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/user/CommonDialogs.h"

#include <filesystem>

using apptest::EditorTest;
using exporttest::FindForm;

namespace {

// TEditorMovie records what the Flash export hands the slide show: the frame time, how many images
// were added and the name given to SaveToFile. The test owns it, and the show only points at it.
struct TEditorMovie {
    int32_t Rate = 0, Images = 0;
    std::string SavedTo;
};

class TEditorRecordingShow final : public app::TFlashSlideShow {
public:
    explicit TEditorRecordingShow(TEditorMovie* movie) : FMovie(movie) {}
    // Only the frame time is kept; the other two arguments go unchecked.
    void CreateMovie(int32_t, int32_t, int32_t msPerFrame) override { FMovie->Rate = msPerFrame; }
    void AddImage(vcl::TBitmap*, int32_t) override { ++FMovie->Images; }
    // Nothing is built or written here, so the movie test checks the name in SavedTo rather than a
    // file on disk.
    void MakeStream() override {}
    void SaveToFile(const std::string& fileName) override { FMovie->SavedTo = fileName; }

private:
    TEditorMovie* FMovie;
};

class EditorExports : public EditorTest {
protected:
    void TearDown() override {
        // The factory is reset after every test so that no later test builds shows over a
        // TEditorMovie that has gone out of scope. The test of judged names has no recording show
        // and reads the movie file it writes.
        app::SetFlashSlideShowFactory(nullptr);
        EditorTest::TearDown();
    }
    void Click(vcl::TControl* control) { exporttest::ClickControl(FScreen, control); }
};

} // namespace

TEST_F(EditorExports, FlashCommandWritesTheOpenDocumentsMovie) {
    TEditorMovie movie;
    // The lambda captures movie by reference, so every show the export creates reports into this
    // test's record.
    app::SetFlashSlideShowFactory([&movie] { return std::make_unique<TEditorRecordingShow>(&movie); });
    // Answered names are used in order: this one goes to Open, the next one to the save dialog.
    // ThreeFrames(25, 0) gives each frame a delay of 25 hundredths, which is the 250 ms checked
    // below.
    FScreen.AnswerFiles({WriteGif("anim.gif", apptest::ThreeFrames(25, 0))});
    Form->DispatchCommand(app::ecOpen);
    FScreen.AnswerFiles({Path("movie.swf")});
    std::string html;
    // The script runs while the HTML dialog is modal. It copies the text and then presses Button1,
    // which lets the export go on.
    FScreen.Script([&] {
        auto* dialog = FindForm<app::TSWFHTMLFrm>();
        ASSERT_NE(dialog, nullptr);
        html = dialog->mmoFlash->GetText();
        Click(dialog->Button1);
    });
    Form->DispatchCommand(app::ecSaveAsFlash);
    // The dialog is offered the open document's name with .swf in place of .gif.
    EXPECT_EQ(FScreen.FileDialogRequests().back().FileName, "anim.swf");
    EXPECT_EQ(movie.SavedTo, Path("movie.swf"));
    EXPECT_EQ(movie.Rate, 250); // the frame time: a quarter of a second, each picture's delay
    EXPECT_EQ(movie.Images, 3);
    EXPECT_EQ(html, app::FlashHtml(8, 8, "movie.swf", true));
    EXPECT_EQ(Form->StatusBar->GetPanels()->GetItem(1)->GetText(), " ");
    EXPECT_EQ(Form->StatusBar->GetPanels()->GetItem(2)->GetText(), "");
    // After the export, the save dialog is back to GIF, so a later Save As still offers GIF files.
    EXPECT_EQ(Form->dlgSave->GetFilter(), "Gif Files (*.gif)|*.gif");
    EXPECT_EQ(Form->dlgSave->GetDefaultExt(), "gif");
}

TEST_F(EditorExports, FrameExportListsTheRowsWithTheirSelection) {
    FScreen.AnswerFiles({WriteGif("anim.gif", apptest::ThreeFrames())});
    Form->DispatchCommand(app::ecOpen);
    // Rows 1 and 2 are selected and row 0 is not, so the dialog's selection has to follow each
    // row, not just the first.
    Row(0)->SetSelected(false);
    Row(1)->SetSelected(true);
    Row(2)->SetSelected(true);
    std::vector<std::string> items;
    std::vector<bool> selected;
    FScreen.Script([&] {
        auto* dialog = FindForm<app::TfrmExporter>();
        ASSERT_NE(dialog, nullptr);
        // The list is copied while the dialog is open, because Cancel removes the form (see the
        // last check).
        for (int32_t i = 0; i < dialog->lbExport->GetItems()->Count(); ++i) {
            items.push_back(dialog->lbExport->GetItems()->Get(i));
            selected.push_back(dialog->lbExport->GetSelected(i));
        }
        Click(dialog->btnCancel);
    });
    Form->DispatchCommand(app::ecExportImages);
    ASSERT_EQ(items.size(), 3u);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(items[size_t(i)], Row(i)->GetCaption());
    EXPECT_EQ(selected, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(FindForm<app::TfrmExporter>(), nullptr);
}

// A name of another format is refused at once, before any question whether to replace the file of that name,
// and that file stays as it was: Save As writes GIF data only, the Flash export movie data only (the open
// document's own anim.gif among the names refused). The save dialog never asks itself: the editor asks
// whether to replace an existing file only once the name is accepted, and writes it on OK alone.
TEST_F(EditorExports, ANameIsJudgedBeforeTheQuestionWhetherToReplaceTheFile) {
    struct Case {
        const char* Name;
        app::TEditorCommand Command;
        const char* File;
        bool Exists;
        const char* Box;    // the one message box shown, or none
        const char* Answer; // its button pressed
        // Written says whether the file ends up holding new data (GIF for Save As, a movie for
        // Flash).
        bool Written;
    };
    const Case cases[] = {
        {"Save As, a picture's name over an existing file", app::ecSaveAs, "exists.png", true, "Not Saved",
         "OK", false},
        {"Save As, a movie's name over an existing file", app::ecSaveAs, "exists.swf", true, "Not Saved",
         "OK", false},
        {"Save As, a GIF name over an existing file, OK", app::ecSaveAs, "exists.gif", true,
         "Confirm Save As", "OK", true},
        {"Save As, a GIF name over an existing file, Cancel", app::ecSaveAs, "exists.gif", true,
         "Confirm Save As", "Cancel", false},
        {"Flash, the open document's own name", app::ecSaveAsFlash, "anim.gif", true, "Not Saved", "OK",
         false},
        {"Flash, a picture's name over an existing file", app::ecSaveAsFlash, "exists.png", true, "Not Saved",
         "OK", false},
        {"Flash, a new picture's name", app::ecSaveAsFlash, "still.JPG", false, "Not Saved", "OK", false},
        {"Flash, a movie name over an existing file, OK", app::ecSaveAsFlash, "exists.swf", true,
         "Confirm Save As", "OK", true},
        {"Flash, a movie name over an existing file, Cancel", app::ecSaveAsFlash, "exists.swf", true,
         "Confirm Save As", "Cancel", false},
        {"Flash, a new movie name", app::ecSaveAsFlash, "new.swf", false, nullptr, nullptr, true},
    };
    // These four bytes are neither a GIF nor a movie, so an unchanged read shows the file was left
    // alone.
    const std::vector<uint8_t> before = {'k', 'e', 'e', 'p'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The document is reopened for each case, so a Save As in an earlier case cannot leave the
        // form on another file name.
        const std::string document = WriteGif("anim.gif", apptest::ThreeFrames(25, 0));
        ASSERT_TRUE(Form->OpenGifFile(document));
        const std::string file = Path(c.File);
        // anim.gif is the open document itself, so it is neither removed nor overwritten; its own
        // GIF bytes become old.
        if (c.File != std::string("anim.gif")) {
            std::filesystem::remove(file);
            if (c.Exists)
                WriteFile(c.File, before);
        }
        const std::vector<uint8_t> old = c.Exists ? ReadFile(file) : std::vector<uint8_t>{};
        FBoxes.clear();
        FScreen.AnswerFiles({file});
        if (c.Box)
            AnswerWith(c.Answer);
        // Only a Flash export that goes ahead shows the HTML dialog. Scripting it in any other
        // case would leave a step unused and fail the ScriptLeft check.
        if (c.Written && c.Command == app::ecSaveAsFlash)
            FScreen.Script([this] {
                auto* dialog = FindForm<app::TSWFHTMLFrm>();
                ASSERT_NE(dialog, nullptr);
                Click(dialog->Button1);
            });
        Form->DispatchCommand(c.Command);
        EXPECT_EQ(FScreen.ScriptLeft(), 0u);
        // The editor must clear OFN_OVERWRITEPROMPT so that the replace question comes from the
        // editor, after the name is judged.
        EXPECT_EQ(FScreen.FileDialogRequests().back().Options & win::OFN_OVERWRITEPROMPT, 0u)
            << "the dialog asks to replace the file before the name is judged";
        ASSERT_EQ(FBoxes.size(), c.Box ? 1u : 0u);
        if (c.Box) {
            EXPECT_EQ(FBoxes[0].Caption, c.Box);
            // rfind with position 0 matches only at the start, so this checks that the text begins
            // with the file name and "was not saved".
            if (c.Box == std::string("Not Saved"))
                EXPECT_EQ(FBoxes[0].Text.rfind(std::string(c.File) + " was not saved: ", 0), 0u)
                    << FBoxes[0].Text;
            else {
                EXPECT_EQ(FBoxes[0].Text, "This file already exists:\r\n\r\n" + std::string(c.File) +
                                              "\r\n\r\nDo you want to replace it?");
            }
        }
        const std::vector<uint8_t> after = ReadFile(file);
        if (!c.Written) {
            EXPECT_EQ(after, old);
            EXPECT_EQ(std::filesystem::exists(file), c.Exists);
            // A refused or cancelled save leaves the form on the document it opened.
            EXPECT_EQ(Form->FileName, document);
        } else if (c.Command == app::ecSaveAs) {
            EXPECT_EQ(Form->FileName, file);
            gif::TGifDocument reread;
            reread.LoadFromFile(file);
            // Reloading the file shows it is a GIF again with all three frames.
            EXPECT_EQ(reread.FrameCount(), 3);
        } else {
            ASSERT_GE(after.size(), 3u);
            // FWS and CWS are the signatures of an uncompressed and a compressed SWF file.
            EXPECT_TRUE(std::string(after.begin(), after.begin() + 3) == "FWS" ||
                        std::string(after.begin(), after.begin() + 3) == "CWS");
        }
    }
}
