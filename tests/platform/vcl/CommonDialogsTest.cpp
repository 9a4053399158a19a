/*
 * Tests the common dialog wrappers against a headless screen that records each request and replays
 * an answer or cancel queued beforehand. A test queues a reply (Answer, CancelFileDialog,
 * AnswerColor or CancelColorDialog), calls Execute, then checks the recorded request and the
 * dialog's properties afterwards. The checks cover filter parsing and index handling, mapping
 * options to OFN flags, default extensions, multi-select, and that a cancel leaves file names,
 * filter index and colour untouched.
 */
#include "platform/vcl/CommonDialogs.h"

#include "platform/backend/headless/HeadlessScreen.h"
#include "platform/vcl/StringList.h"
#include "platform/win/user/CommonDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace vcl;

namespace {

class CommonDialogsFixture : public ::testing::Test {
protected:
    // Refers to the most recent recorded request, so it is only valid after an Execute has made
    // one.
    const win::FileDialogRequest& LastFileRequest() const { return FScreen.FileDialogRequests().back(); }
    // Answers the next file dialog with these files and this filter.
    void Answer(std::vector<std::string> files, int32_t filterIndex) {
        // The reply is captured by value because it runs later, inside Execute; returning true
        // accepts the dialog.
        FScreen.AnswerFileDialog(
            [files, filterIndex](const win::FileDialogRequest&, win::FileDialogResult* r) {
                r->Files = files;
                r->FilterIndex = filterIndex;
                return true;
            });
    }
    headless::HeadlessScreen FScreen;
};

TEST_F(CommonDialogsFixture, FiltersWithOrWithoutTrailingBarAndFilterIndexRoundTrip) {
    struct Case {
        const char* Filter;
        // The index given before Execute, the index the request carries, the index the answer
        // returns, and what the dialog reports afterwards.
        int32_t IndexIn, IndexSent, IndexAnswered, IndexAfter;
    } cases[] = {
        {"GIF (*.gif)|*.gif|All|*.*", 2, 2, 1, 1},
        {"GIF (*.gif)|*.gif|All|*.*|", 1, 1, 2, 2},
        {"GIF (*.gif)|*.gif|All|*.*|", 7, 1, 2, 2}, // out of range starts on the first filter
        {"GIF (*.gif)|*.gif|", 1, 1, 5, 1},         // an impossible answer keeps the index
    };
    for (const Case& c : cases) {
        TOpenDialog dialog(nullptr);
        dialog.SetFilter(c.Filter);
        dialog.SetFilterIndex(c.IndexIn);
        Answer({"/tmp/a.gif"}, c.IndexAnswered);
        ASSERT_TRUE(dialog.Execute()) << c.Filter;
        const auto& request = LastFileRequest();
        EXPECT_EQ(request.Kind, win::FileDialogRequest::fdOpen);
        ASSERT_GE(request.Filters.size(), 1u);
        EXPECT_EQ(request.Filters[0].Description, "GIF (*.gif)");
        EXPECT_EQ(request.Filters[0].Patterns, "*.gif");
        // A trailing bar adds no empty filter: the count is 2 when "All" is present and 1
        // otherwise.
        EXPECT_EQ(request.Filters.size(), std::string(c.Filter).find("All") != std::string::npos ? 2u : 1u);
        EXPECT_EQ(request.FilterIndex, c.IndexSent) << c.Filter;
        EXPECT_EQ(dialog.GetFilterIndex(), c.IndexAfter) << c.Filter;
    }
}

TEST_F(CommonDialogsFixture, RequestCarriesTitleFolderNameAndOptions) {
    TSaveDialog dialog(nullptr);
    // A new save dialog starts with only these two options.
    EXPECT_EQ(dialog.GetOptions(), (TOpenOptions{ofHideReadOnly, ofEnableSizing}));
    dialog.SetTitle("Save Animation");
    dialog.SetInitialDir("/tmp");
    dialog.SetFileName("old.gif");
    dialog.SetDefaultExt("gif");
    dialog.SetOptions({ofOverwritePrompt, ofPathMustExist, ofHideReadOnly, ofEnableSizing});
    Answer({"/tmp/new.gif"}, 1);
    ASSERT_TRUE(dialog.Execute());
    const auto& r = LastFileRequest();
    EXPECT_EQ(r.Kind, win::FileDialogRequest::fdSave);
    EXPECT_EQ(r.Title, "Save Animation");
    EXPECT_EQ(r.InitialDir, "/tmp");
    EXPECT_EQ(r.FileName, "old.gif");
    EXPECT_EQ(r.DefaultExt, "gif");
    // Each option set above arrives as its matching OFN flag, OR-ed together.
    EXPECT_EQ(r.Options, win::OFN_OVERWRITEPROMPT | win::OFN_PATHMUSTEXIST | win::OFN_HIDEREADONLY |
                             win::OFN_ENABLESIZING);
    EXPECT_EQ(dialog.GetFileName(), "/tmp/new.gif");

    TOpenDialog open(nullptr);
    open.SetOptions({ofAllowMultiSelect, ofFileMustExist, ofPathMustExist, ofHideReadOnly, ofEnableSizing});
    Answer({"/tmp/a.gif"}, 1);
    ASSERT_TRUE(open.Execute());
    EXPECT_EQ(LastFileRequest().Options, win::OFN_ALLOWMULTISELECT | win::OFN_FILEMUSTEXIST |
                                             win::OFN_PATHMUSTEXIST | win::OFN_HIDEREADONLY |
                                             win::OFN_ENABLESIZING);
}

TEST_F(CommonDialogsFixture, DefaultExtensionGoesOnTypedNamesWithoutOne) {
    struct Case {
        const char* Ext;
        const char* Typed;
        const char* Result;
    } cases[] = {
        {"gif", "/tmp/dir/anim", "/tmp/dir/anim.gif"},
        {".gif", "/tmp/dir/anim", "/tmp/dir/anim.gif"},
        {"gif", "/tmp/dir/anim.", "/tmp/dir/anim.gif"},
        {"gif", "/tmp/dir/anim.png", "/tmp/dir/anim.png"},
        {"gif", "/tmp/my.dir/anim", "/tmp/my.dir/anim.gif"},
        {"", "/tmp/dir/anim", "/tmp/dir/anim"},
    };
    for (const Case& c : cases) {
        TSaveDialog dialog(nullptr);
        dialog.SetDefaultExt(c.Ext);
        Answer({c.Typed}, 1);
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(dialog.GetFileName(), c.Result) << c.Ext << " " << c.Typed;
        ASSERT_EQ(dialog.GetFiles()->Count(), 1);
        EXPECT_EQ(dialog.GetFiles()->GetStrings(0), c.Result);
    }
    // Opening keeps the name of an existing file that has no extension.
    auto path =
        std::filesystem::temp_directory_path() /
        ("loomwick-dialogs-" + std::to_string(::getpid()) + "-noext");
    // The process id in the name keeps concurrent test runs from sharing the file.
    std::ofstream(path) << "x";
    TOpenDialog open(nullptr);
    open.SetDefaultExt("gif");
    Answer({path.string()}, 1);
    ASSERT_TRUE(open.Execute());
    EXPECT_EQ(open.GetFileName(), path.string());
    std::filesystem::remove(path);
}

TEST_F(CommonDialogsFixture, MultiSelectFillsFilesAndCancelKeepsEverything) {
    TOpenDialog dialog(nullptr);
    // Adds multi-select on top of the defaults rather than replacing them.
    dialog.SetOptions(dialog.GetOptions() + TOpenOptions{ofAllowMultiSelect});
    Answer({"/tmp/a.gif", "/tmp/b.jpg", "/tmp/c.bmp"}, 1);
    ASSERT_TRUE(dialog.Execute());
    ASSERT_EQ(dialog.GetFiles()->Count(), 3);
    EXPECT_EQ(dialog.GetFiles()->GetStrings(1), "/tmp/b.jpg");
    EXPECT_EQ(dialog.GetFileName(), "/tmp/a.gif");

    // Without multi-select only the first file comes back.
    dialog.SetOptions({ofFileMustExist});
    Answer({"/tmp/d.gif", "/tmp/e.gif"}, 1);
    ASSERT_TRUE(dialog.Execute());
    ASSERT_EQ(dialog.GetFiles()->Count(), 1);
    EXPECT_EQ(dialog.GetFileName(), "/tmp/d.gif");

    dialog.SetFilter("A|*.a|B|*.b");
    // Set before the cancel, so the check below shows a cancelled Execute keeps the chosen filter
    // index as well as the earlier file.
    dialog.SetFilterIndex(2);
    FScreen.CancelFileDialog();
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.GetFileName(), "/tmp/d.gif");
    EXPECT_EQ(dialog.GetFiles()->Count(), 1);
    EXPECT_EQ(dialog.GetFilterIndex(), 2);
    // An answer with no file counts as a cancel.
    Answer({}, 1);
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.GetFileName(), "/tmp/d.gif");
}

TEST_F(CommonDialogsFixture, ColourGoesInAndComesBack) {
    TColorDialog dialog(nullptr);
    dialog.SetTitle("Background");
    dialog.SetColor(clNavy);
    FScreen.AnswerColor(0xFF332211);
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(FScreen.ColorDialogRequests().back().Color, static_cast<win::COLORREF>(clNavy));
    EXPECT_EQ(FScreen.ColorDialogRequests().back().Title, "Background");
    // The answer's top byte does not reach GetColor: 0xFF332211 comes back as 0x332211.
    EXPECT_EQ(dialog.GetColor(), 0x332211);

    // A system colour is shown as its RGB value; cancelling keeps the colour.
    dialog.SetColor(clBtnFace);
    FScreen.CancelColorDialog();
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(FScreen.ColorDialogRequests().back().Color, static_cast<win::COLORREF>(ColorToRGB(clBtnFace)));
    // After the cancel, GetColor still holds the system colour constant, not the RGB value that
    // was sent.
    EXPECT_EQ(dialog.GetColor(), clBtnFace);
}

} // namespace
