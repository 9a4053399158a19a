// The main window: its layout's command items, the enabling rules (a table of states), the title, the
// question before unsaved changes are dropped, opening (missing, damaged and good files; loop counts;
// transparent frames left as they are), saving and Save As, and dropped files opened after 250 ms. Every
// test ends holding row i to frame i.
#include "EditorTestUtil.h"
#include "ExportTestUtil.h"

#include "app/AboutForm.h"
#include "app/NewGifWizard.h"
#include "bars/xbBar.h"
#include "bars/xbBarSubMenu.h"
#include "controls/FcButton.h"
#include "controls/FcComboBox.h"
#include "controls/FcPageControl.h"
#include "controls/FcPanel.h"
#include "controls/FcRadioCheck.h"
#include "controls/FcSpinEdit.h"
#include "customize/xbBarQuickControl.h"
#include "platform/vcl/CommonDialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/kernel/Sync.h"
#include "platform/win/ole/Ole.h"
#include "platform/win/shell/Shell.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

using namespace app;
using apptest::EditorTest;
using apptest::FrameSpec;
using apptest::GifSpec;

namespace {

// Each command's item carries the command's number as its tag, its caption and its shortcut, as written here
// apart from the program's table of commands.
TEST_F(EditorTest, TheLayoutGivesEveryCommandItsTagCaptionAndShortcut) {
    struct Row {
        bars::TxbBarButton* Item;
        TEditorCommand Command;
        intptr_t Tag;
        const char* Caption;
        vcl::TShortCut Key;
    };
    const auto ctrl = [](char c) { return vcl::ShortCut(uint16_t(c), vcl::TShiftState{vcl::ssCtrl}); };
    const Row rows[] = {
        {Form->miNew, ecNew, 101, "&New", ctrl('N')},
        {Form->miOpen, ecOpen, 102, "&Open...", ctrl('O')},
        {Form->miExit, ecExit, 103, "E&xit", 0},
        {Form->miSave, ecSave, 104, "&Save", ctrl('S')},
        {Form->miSaveAs, ecSaveAs, 105, "Save &As...", 0},
        {Form->miSaveAsFlash, ecSaveAsFlash, 106, "Save As Macromedia Flash (*.swf)", 0},
        {Form->miImportAVI, ecImportAvi, 107, "&Import AVI...", 0},
        {Form->miExportImages, ecExportImages, 108, "Save& Individual Frames...", 0},
        {Form->miFrameInsert, ecFrameInsert, 201, "&Insert Frame...", ctrl('I')},
        {Form->miFrameRemove, ecFrameRemove, 202, "&Remove Frame", vcl::ShortCut(win::VK_DELETE, {})},
        {Form->miSelectAll, ecSelectAll, 203, "Select &All Frames", ctrl('A')},
        {Form->miFrameUp, ecFrameUp, 204, "Move Frame &Up", ctrl('U')},
        {Form->miFrameDown, ecFrameDown, 205, "Move Frame Down", ctrl('D')},
        {Form->miViewPreviewWindow, ecTogglePreviewWindow, 301, "&Toggle Preview Window", 0},
        {Form->miPlay, ecPlay, 302, "&Play Animation", ctrl('P')},
        {Form->miPause, ecPause, 303, "&Pause Animation", ctrl('X')},
        {Form->miRewind, ecRewind, 304, "Goto &First Frame", 0},
        {Form->miPalDefaults, ecPaletteDefaults, 401, "&Palette Defaults...", 0},
        {Form->miFrameSizeDialog, ecFrameSizeDefaults, 402, "&Frame Size Defaults...", 0},
        {Form->miHTMLCode, ecHtmlCode, 403, "Get HTML Code...", 0},
        {Form->miOptimize, ecOptimize, 404, "Optimize my Animation...", 0},
        {Form->miHelpContents, ecHelpContents, 501, "Help Contents...", vcl::ShortCut(win::VK_F1, {})},
        {Form->miAbout, ecAbout, 502, "&About...", 0},
        {Form->miSupport, ecSupport, 504, "&Support...", 0},
    };
    for (const Row& row : rows) {
        ASSERT_NE(row.Item, nullptr) << row.Caption;
        EXPECT_EQ(row.Item->GetTag(), row.Tag) << row.Caption;
        EXPECT_EQ(row.Command, row.Tag) << row.Caption;
        EXPECT_EQ(row.Item->GetCaption(), row.Caption);
        EXPECT_EQ(row.Item->GetShortCut(), row.Key) << row.Caption;
    }
    EXPECT_EQ(Form->miExportImages->GetVisible(), bars::ivNever);
    EXPECT_EQ(Form->GetCaption(), "Quorvane Loomwick Version 7.5 - [UNTITLED]");
    EXPECT_EQ(vcl::Application->GetTitle(), "Quorvane Loomwick Version 7.5");
    EXPECT_FALSE(Form->GetHasDocument());
    ExpectRowsAreFrames();
}

// The table of commands is whole and says each thing once: every row's item is in the layout, runs through
// MenuItemClick and carries the row's tag and shortcut; no two rows share a command, an item or a shortcut;
// the rows go by their numbers; and every button of the layout is a row's item.
TEST_F(EditorTest, TheCommandTableHoldsEveryItemOnceWithItsOwnTagAndShortcut) {
    std::set<intptr_t> commands;
    std::set<bars::TxbBarButton*> items;
    std::set<vcl::TShortCut> keys;
    intptr_t last = 0;
    for (const TEditorCommandRow& row : EditorCommands()) {
        SCOPED_TRACE(row.Command);
        bars::TxbBarButton* item = Form->*row.Item;
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(commands.insert(row.Command).second) << "a second row of the command";
        EXPECT_TRUE(items.insert(item).second) << item->GetName() << " is the item of a second row";
        if (row.ShortCut != 0) {
            EXPECT_TRUE(keys.insert(row.ShortCut).second) << "a second command on shortcut " << row.ShortCut;
        }
        EXPECT_GT(row.Command, last);
        last = row.Command;
        EXPECT_EQ(item->GetTag(), row.Command) << item->GetName();
        EXPECT_EQ(item->GetShortCut(), row.ShortCut) << item->GetName();
        EXPECT_TRUE(bool(item->OnClick)) << item->GetName() << " runs nothing when clicked";
        EXPECT_NE(row.Run, nullptr);
    }
    EXPECT_EQ(commands.size(), 24u);
    int buttons = 0;
    for (int32_t i = 0; i < Form->GetComponentCount(); ++i)
        if (auto* button = dynamic_cast<bars::TxbBarButton*>(Form->GetComponent(i))) {
            ++buttons;
            EXPECT_EQ(items.count(button), 1u) << button->GetName() << " is no command's item";
        }
    EXPECT_EQ(buttons, int(items.size()));
}

TEST_F(EditorTest, TheEnablingRulesFollowTheDocumentRowsAndSelection) {
    // Five frames of their own sizes; the rows and states are set, then tag 999 (no command) runs the rules.
    GifSpec spec;
    for (int i = 0; i < 5; ++i)
        spec.Frames.push_back(FrameSpec{0, 0, i + 1, 2, 1});
    BuildGif(*Form->GetDocument(), spec);
    Form->FillFrameRows();
    struct State {
        bool Has, Playing;
        int Rows;                  // frames listed (the first ones)
        std::vector<int> Selected; // rows selected
        // play, pause, save, html, remove, insert, panel, delay, up, down
        bool Play, Pause, Save, Html, Remove, Insert, Panel, Delay, Up, Down;
    };
    const State states[] = {
        {false, false, 0, {}, false, false, false, false, false, true, false, false, false, false},
        {true, false, 1, {0}, false, false, true, true, true, true, true, true, false, false},
        {true, false, 2, {}, true, false, true, false, false, false, true, false, false, false},
        {true, false, 5, {0}, true, false, true, true, true, true, true, true, false, true},
        {true, false, 5, {4}, true, false, true, true, true, true, true, true, true, false},
        {true, false, 5, {2}, true, false, true, true, true, true, true, true, true, true},
        {true, false, 5, {1, 3}, true, false, true, true, true, true, true, true, false, false},
        {true, true, 5, {2}, false, true, true, true, true, true, true, true, true, true},
        {false, true, 5, {2}, false, false, false, false, true, true, false, true, true, true},
    };
    for (const State& s : states) {
        SCOPED_TRACE(testing::Message() << "rows " << s.Rows << " has " << s.Has << " playing " << s.Playing
                                        << " selected " << s.Selected.size());
        Form->FillFrameRows();
        while (Rows() > s.Rows)
            Form->lvFiles->GetItems()->Delete(Rows() - 1);
        for (int r : s.Selected)
            Row(r)->SetSelected(true);
        Form->SetHasDocument(s.Has);
        Form->SetPlaying(s.Playing);
        Form->DispatchCommand(999);
        EXPECT_EQ(Form->miPlay->GetEnabled(), s.Play);
        EXPECT_EQ(Form->miPause->GetEnabled(), s.Pause);
        EXPECT_EQ(Form->miRewind->GetEnabled(), s.Pause);
        for (bars::TxbBarItem* item : {Form->miSave, Form->miSaveAs, Form->miSaveAsFlash, Form->miExportImages})
            EXPECT_EQ(item->GetEnabled(), s.Save) << item->GetName();
        EXPECT_EQ(Form->miHTMLCode->GetEnabled(), s.Html);
        EXPECT_EQ(Form->miOptimize->GetEnabled(), s.Html);
        EXPECT_EQ(Form->miFrameRemove->GetEnabled(), s.Remove);
        EXPECT_EQ(Form->miFrameInsert->GetEnabled(), s.Insert);
        for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{
                 Form->pnlProperties, Form->pcPreview,
                 Form->tsPreview})
            EXPECT_EQ(c->GetEnabled(), s.Panel) << c->GetName();
        for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{
                 Form->lblDelay1, Form->lblDelay2,
                 Form->spinDelay, Form->lblDisposal,
                 Form->cboDisposal})
            EXPECT_EQ(c->GetEnabled(), s.Delay) << c->GetName();
        EXPECT_EQ(Form->miFrameUp->GetEnabled(), s.Up);
        EXPECT_EQ(Form->miFrameDown->GetEnabled(), s.Down);
    }
    Form->SetPlaying(false);
    Form->FillFrameRows();
    ExpectRowsAreFrames();
}

TEST_F(EditorTest, NewOnAModifiedUntitledDocumentAsksAndACancelledSaveAsCancelsIt) {
    const std::string file = WriteGif("three.gif", apptest::ThreeFrames());
    ASSERT_TRUE(Form->OpenGifFile(file));
    Form->FileName.clear(); // untitled, with frames
    Form->SetModified(true);
    AnswerWith("Yes");
    FScreen.CancelFileDialog();
    Form->DispatchCommand(ecNew);
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_EQ(FBoxes[0].Caption, "Confirm");
    EXPECT_EQ(FBoxes[0].Text, "Would you like to save the changes to the UNTITLED Image ?");
    EXPECT_EQ(FBoxes[0].Icon, vcl::MB_ICONQUESTION);
    EXPECT_EQ(FBoxes[0].Buttons, (std::vector<std::string>{"Yes", "No", "Cancel"}));
    EXPECT_EQ(FScreen.FileDialogRequests().size(), 1u);
    EXPECT_TRUE(Form->GetModified());
    EXPECT_EQ(Rows(), 3);
    ExpectRowsAreFrames();

    // A titled document is named without its folder. After No the new-animation wizard follows; cancelled,
    // it leaves the animation as it was, changes and all.
    Form->FileName = file;
    AnswerWith("No");
    FScreen.Script([] {
        if (auto* wizard = exporttest::FindForm<app::TfrmNewGifWizard>())
            wizard->btnCancel->Click();
    });
    Form->DispatchCommand(ecNew);
    ASSERT_EQ(FBoxes.size(), 2u);
    EXPECT_EQ(FBoxes[1].Text, "Would you like to save the changes to three.gif ?");
    EXPECT_TRUE(Form->GetModified());
    EXPECT_EQ(Form->FileName, file);
    EXPECT_EQ(Form->GetDocument()->FrameCount(), 3);
    EXPECT_TRUE(Form->GetHasDocument());
    ExpectRowsAreFrames();
}

TEST_F(EditorTest, OpeningShowsTheTitleLoopCountAndFrameZero) {
    struct Case {
        int Loop; // the file's loop block, the repeats after the first play; -1: none
        bool Forever;
        int Times;
    };
    for (Case c : {Case{0, true, 0}, Case{-1, false, 1}, Case{3, false, 4}, Case{1, false, 2}, Case{0, true, 0}}) {
        SCOPED_TRACE(c.Loop);
        GifSpec spec = apptest::ThreeFrames(10, c.Loop);
        spec.Frames[0].Width = 5;
        const std::string file = WriteGif("loop" + std::to_string(c.Loop) + ".gif", spec);
        FScreen.AnswerFiles({file});
        Form->DispatchCommand(ecOpen);
        EXPECT_EQ(Form->GetCaption(), "Quorvane Loomwick Version 7.5 - " + file);
        EXPECT_EQ(Form->FileName, file);
        EXPECT_TRUE(Form->GetHasDocument());
        EXPECT_FALSE(Form->GetModified());
        EXPECT_EQ(Form->optLoopForever->GetChecked(), c.Forever);
        EXPECT_EQ(Form->optLoopSpecified->GetChecked(), !c.Forever);
        if (!c.Forever) {
            EXPECT_EQ(Form->spinPlayTimes->GetIntValue(), c.Times);
        }
        EXPECT_EQ(GetLoopCount(Form->GetDocument()), c.Times);
        EXPECT_EQ(HasLoopExtension(Form->GetDocument()), c.Loop >= 0);
        EXPECT_EQ(Row(0)->GetCaption(), "Frame 1 - " + vcl::ExtractFileName(file));
        EXPECT_TRUE(Row(0)->GetSelected());
        EXPECT_EQ(Form->ImageFolder, vcl::ExtractFilePath(file));
        ExpectRowsAreFrames();
    }
    EXPECT_EQ(Form->dlgOpen2->GetFilter(), "All (*.gif)|*.gif|GIF Image (*.gif)|*.gif");
    EXPECT_TRUE(FBoxes.empty());
}

// A file that is no regular file (a socket, a FIFO, whose open would wait for a writer for ever) is refused at
// once, in one box that says so and does not call it corrupt, whether it is opened, dropped or inserted; the
// open document stays as it was.
TEST_F(EditorTest, AFileThatIsNoRegularFileIsRefusedAtOnce) {
    const std::string good = WriteGif("good.gif", apptest::ThreeFrames());
    ASSERT_TRUE(Form->OpenGifFile(good));
    const std::string socketName = Path("socket.gif");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketName.size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, socketName.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    for (const char* name : {"fifo.gif", "fifo.png", "fifo.bmp"})
        ASSERT_EQ(::mkfifo(Path(name).c_str(), 0644), 0);
    enum TRoad { Open, Drop, Insert };
    const struct {
        TRoad Road;
        const char* Name;
    } cases[] = {{Open, "socket.gif"}, {Open, "fifo.gif"}, {Drop, "fifo.gif"},
                 {Insert, "fifo.gif"}, {Insert, "fifo.png"}, {Insert, "fifo.bmp"}};
    for (const auto& c : cases) {
        const std::string file = Path(c.Name);
        SCOPED_TRACE(file + " " + std::to_string(c.Road));
        FBoxes.clear();
        AnswerBox();
        if (c.Road == Open) {
            EXPECT_FALSE(Form->OpenGifFile(file));
        } else if (c.Road == Drop) {
            DropFiles({file});
            Wait(250);
        } else {
            FScreen.AnswerFiles({file});
            Form->DispatchCommand(ecFrameInsert);
        }
        ASSERT_EQ(FBoxes.size(), 1u);
        EXPECT_NE(FBoxes[0].Text.find(file), std::string::npos) << FBoxes[0].Text;
        EXPECT_NE(FBoxes[0].Text.find("It is not a regular file."), std::string::npos) << FBoxes[0].Text;
        EXPECT_EQ(FBoxes[0].Text.find("corrupted"), std::string::npos) << FBoxes[0].Text;
        EXPECT_EQ(Form->FileName, good);
        EXPECT_EQ(Form->GetDocument()->FrameCount(), 3);
        EXPECT_EQ(FScreen.ScriptLeft(), 0u);
    }
    ::close(fd);
    ExpectRowsAreFrames();
}

// A file cut short (its last frame's extensions read, its image not) opens with the frames read before the
// cut, lists no frame of size 0 and tells the user that the file is damaged.
TEST_F(EditorTest, AFileCutShortOpensItsFramesAndSaysItIsDamaged) {
    std::vector<uint8_t> bytes = apptest::GifBytes(apptest::ThreeFrames());
    // The third frame's control block (8 bytes) comes before its descriptor: cut just after it.
    const std::vector<uint8_t> descriptor = {0x2C, 0, 0, 0, 0, 8, 0, 8, 0};
    auto third = std::search(bytes.begin(), bytes.end(), descriptor.begin(), descriptor.end());
    for (int i = 0; i < 2 && third != bytes.end(); ++i)
        third = std::search(third + 1, bytes.end(), descriptor.begin(), descriptor.end());
    ASSERT_NE(third, bytes.end());
    bytes.erase(third, bytes.end());
    WriteFile("cut.gif", bytes);
    AnswerBox();
    ASSERT_TRUE(Form->OpenGifFile(Path("cut.gif")));
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_NE(FBoxes[0].Text.find("is damaged"), std::string::npos) << FBoxes[0].Text;
    EXPECT_NE(FBoxes[0].Text.find(Path("cut.gif")), std::string::npos) << FBoxes[0].Text;
    EXPECT_EQ(Form->GetDocument()->FrameCount(), 2);
    ExpectRowsAreFrames();
    for (int32_t i = 0; i < Rows(); ++i)
        EXPECT_EQ(Row(i)->GetSubItems()->Get(0), "8 x 8") << i;
}

// A file whose frames lack their pixel data, or that holds no picture at all, is said to be damaged, once:
// the first opens with what could be read, the second is refused and the open document stays.
TEST_F(EditorTest, ADamagedFileIsSaidToBeDamagedOnce) {
    const std::string good = WriteGif("good.gif", apptest::ThreeFrames());
    ASSERT_TRUE(Form->OpenGifFile(good));
    const std::vector<uint8_t> header = {'G',  'I', 'F', '8', '9', 'a', 2,   0,   1,  0,
                                         0x80, 0,   0,   0,   0,   0,   255, 255, 255};
    const std::vector<uint8_t> emptyRaster = {0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 0};
    const std::vector<uint8_t> comment = {0x21, 0xFE, 3, 'e', 'n', 'd', 0};
    struct Case {
        const char* Name;
        std::vector<uint8_t> Blocks; // between the header and the trailer
        bool Opens;
    };
    for (const Case& c : {Case{"no frames", {}, false}, Case{"only a comment", comment, false},
                          Case{"frames without pixel data", emptyRaster, true},
                          Case{"two of them",
                               [&] {
                                   std::vector<uint8_t> two = emptyRaster;
                                   two.insert(two.end(), emptyRaster.begin(), emptyRaster.end());
                                   return two;
                               }(),
                               true}}) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> bytes = header;
        bytes.insert(bytes.end(), c.Blocks.begin(), c.Blocks.end());
        bytes.push_back(0x3B);
        WriteFile("damaged.gif", bytes);
        FBoxes.clear();
        AnswerBox();
        EXPECT_EQ(Form->OpenGifFile(Path("damaged.gif")), c.Opens);
        ASSERT_EQ(FBoxes.size(), 1u);
        EXPECT_NE(FBoxes[0].Text.find(Path("damaged.gif") + " is damaged"), std::string::npos)
            << FBoxes[0].Text;
        if (c.Opens) {
            EXPECT_EQ(Form->FileName, Path("damaged.gif"));
        } else {
            EXPECT_NE(FBoxes[0].Text.find("it holds no picture"), std::string::npos) << FBoxes[0].Text;
            EXPECT_EQ(Form->FileName, good);
            EXPECT_EQ(Form->GetDocument()->FrameCount(), 3);
        }
        ExpectRowsAreFrames();
        ASSERT_TRUE(Form->OpenGifFile(good));
    }
}

TEST_F(EditorTest, AFileThatCannotBeReadChangesNothing) {
    const std::string good = WriteGif("good.gif", apptest::ThreeFrames());
    ASSERT_TRUE(Form->OpenGifFile(good));
    Form->SetModified(true);
    const std::vector<uint8_t> before = apptest::GifBytes(apptest::ThreeFrames());

    // A missing file: one box, and the document as it was.
    AnswerBox();
    EXPECT_FALSE(Form->OpenGifFile(Path("missing.gif")));
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_EQ(FBoxes[0].Caption, "File Not Found");
    EXPECT_EQ(FBoxes[0].Text, "The following file could not be found:\r\n\r\n" + Path("missing.gif"));
    EXPECT_EQ(FBoxes[0].Icon, vcl::MB_ICONERROR);

    // A truncated file through the Open command: one message, which names it; document, rows, title, name
    // and the unsaved changes stay.
    std::vector<uint8_t> cut = apptest::GifBytes(apptest::ThreeFrames());
    cut.resize(9); // inside the screen descriptor
    WriteFile("cut.gif", cut);
    FScreen.AnswerFiles({Path("cut.gif")});
    AnswerWith("No"); // the unsaved changes
    AnswerBox();
    Form->DispatchCommand(ecOpen);
    ASSERT_EQ(FBoxes.size(), 3u);
    EXPECT_NE(FBoxes[2].Text.find("Error loading " + Path("cut.gif")), std::string::npos) << FBoxes[2].Text;
    EXPECT_EQ(Form->FileName, good);
    EXPECT_EQ(Form->GetCaption(), "Quorvane Loomwick Version 7.5 - " + good);
    EXPECT_TRUE(Form->GetModified());
    EXPECT_EQ(Form->GetDocument()->FrameCount(), 3);
    ExpectRowsAreFrames();
}

TEST_F(EditorTest, OpeningAGifWithATransparentFrameKeepsEveryFrameAsRead) {
    GifSpec spec = apptest::ThreeFrames(10, 0);
    spec.Frames[1] = FrameSpec{2, 2, 3, 3, 2, 20, 1, 0};
    spec.Frames[2].Disposal = 3;
    const std::string file = WriteGif("trans.gif", spec);
    ASSERT_TRUE(Form->OpenGifFile(file));
    EXPECT_TRUE(Form->chkAnimationTrans->GetChecked());
    EXPECT_FALSE(Form->GetModified());
    const int disposals[] = {1, 1, 3};
    for (int i = 0; i < 3; ++i) {
        gif::TGifGraphicControlExtension* gce = Form->GetDocument()->Frame(i)->GetControlExtension();
        ASSERT_NE(gce, nullptr);
        EXPECT_EQ(gce->GetDisposalMethod(), disposals[i]) << i;
        EXPECT_EQ(gce->GetTransparentFlag(), i == 1) << i;
    }
    EXPECT_EQ(Form->GetDocument()->Frame(1)->FrameRect(), vcl::TRect(2, 2, 5, 5));
    ExpectRowsAreFrames();
}

TEST_F(EditorTest, SaveWritesAndSaveAsAdoptsTheNameOnlyAfterTheWrite) {
    const std::string file = WriteGif("orig.gif", apptest::ThreeFrames(10, 2));
    ASSERT_TRUE(Form->OpenGifFile(file));
    Form->SetModified(true);
    Form->DispatchCommand(ecSave);
    EXPECT_FALSE(Form->GetModified());
    EXPECT_EQ(Form->FileName, file);
    gif::TGifDocument reread;
    reread.LoadFromFile(file);
    EXPECT_EQ(reread.FrameCount(), 3);
    EXPECT_EQ(GetLoopCount(&reread), 3) << "the file's block repeats it twice";

    // A name in a folder that does not exist: the write fails, the name and the changes stay.
    Form->SetModified(true);
    const std::string nowhere = Path("no such folder/copy.gif");
    FScreen.AnswerFiles({nowhere});
    AnswerBox();
    Form->DispatchCommand(ecSaveAs);
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_NE(FBoxes[0].Text.find("Error saving file!"), std::string::npos);
    EXPECT_EQ(Form->FileName, file);
    EXPECT_EQ(Form->GetCaption(), "Quorvane Loomwick Version 7.5 - " + file);
    EXPECT_TRUE(Form->GetModified());

    const std::string copy = Path("copy.gif");
    FScreen.AnswerFiles({copy});
    Form->DispatchCommand(ecSaveAs);
    EXPECT_EQ(Form->FileName, copy);
    EXPECT_EQ(Form->GetCaption(), "Quorvane Loomwick Version 7.5 - " + copy);
    EXPECT_FALSE(Form->GetModified());
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(FScreen.FileDialogRequests().back().DefaultExt, "gif");
    EXPECT_EQ(Form->dlgSave->GetFilter(), "Gif Files (*.gif)|*.gif");
    EXPECT_TRUE(Row(0)->GetSelected());
    ExpectRowsAreFrames();
}

// A user's own hidden files named like leftovers of a save, days old, survive Save and Save As of the file
// beside them.
TEST_F(EditorTest, SavesKeepTheUsersHiddenFilesBesideTheFile) {
    const std::string file = WriteGif("anim.gif", apptest::ThreeFrames());
    const std::string copy = Path("copy.gif");
    std::vector<std::string> notes;
    for (const char* kind : {"backup", "before", "orig01", "v2copy"}) {
        for (const std::string& base : {std::string(".anim.gif."), std::string(".copy.gif.")}) {
            notes.push_back(Path(base + kind));
            std::ofstream(notes.back()) << "notes";
            std::filesystem::last_write_time(notes.back(), std::filesystem::file_time_type::clock::now() -
                                                               std::chrono::hours(72));
        }
    }
    ASSERT_TRUE(Form->OpenGifFile(file));
    Form->SetModified(true);
    Form->DispatchCommand(ecSave);
    FScreen.AnswerFiles({copy});
    Form->DispatchCommand(ecSaveAs);
    ASSERT_EQ(Form->FileName, copy);
    for (const std::string& note : notes) {
        std::ifstream in(note);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, "notes") << note;
    }
}

// Save As under a name that says another format is refused with a reason: nothing is written, the name and
// the changes stay. A name whose extension names no format is saved as typed.
TEST_F(EditorTest, SaveAsRefusesANameOfAnotherFormat) {
    const std::string file = WriteGif("orig.gif", apptest::ThreeFrames(10, 2));
    ASSERT_TRUE(Form->OpenGifFile(file));
    for (const char* name : {"out.png", "out.JPG", "movie.swf", "page.html"}) {
        Form->SetModified(true);
        FBoxes.clear();
        FScreen.AnswerFiles({Path(name)});
        AnswerBox();
        EXPECT_FALSE(Form->SaveDocumentAs()) << name;
        ASSERT_EQ(FBoxes.size(), 1u) << name;
        EXPECT_EQ(FBoxes[0].Text.rfind(std::string(name) + " was not saved: the editor saves GIF files only", 0), 0u)
            << FBoxes[0].Text;
        EXPECT_FALSE(std::filesystem::exists(Path(name))) << name;
        EXPECT_EQ(Form->FileName, file);
        EXPECT_TRUE(Form->GetModified());
    }
    FBoxes.clear();
    FScreen.AnswerFiles({Path("take.2")});
    EXPECT_TRUE(Form->SaveDocumentAs());
    EXPECT_TRUE(FBoxes.empty());
    EXPECT_EQ(Form->FileName, Path("take.2"));
    gif::TGifDocument reread;
    reread.LoadFromFile(Path("take.2"));
    EXPECT_EQ(reread.FrameCount(), 3);
}

TEST_F(EditorTest, ADroppedGifOpensAfterAQuarterSecond) {
    const std::string gif = WriteGif("b.GIF", apptest::ThreeFrames());
    const std::string bmp = Path("a.bmp");
    struct Case {
        std::vector<std::string> Files;
        bool Opens;
    };
    // Files of other types alone are refused with a message that names the first one; a single GIF file opens
    // without a word.
    for (const Case& c : {Case{{bmp}, false}, Case{{Path("c.txt"), bmp}, false}, Case{{gif}, true}}) {
        FBoxes.clear();
        if (!c.Opens)
            AnswerWith("OK");
        // The drag source hears whether the files were taken.
        EXPECT_EQ(DropFiles(c.Files), c.Opens ? win::DROPEFFECT_COPY : win::DROPEFFECT_NONE);
        EXPECT_TRUE(Form->timerDelayedFileOpen->GetEnabled());
        Wait(249);
        EXPECT_FALSE(Form->GetHasDocument());
        EXPECT_TRUE(FBoxes.empty()) << "the drop is answered once it is over";
        Wait(1);
        EXPECT_EQ(Form->GetHasDocument(), c.Opens);
        EXPECT_FALSE(Form->timerDelayedFileOpen->GetEnabled());
        if (!c.Opens) {
            ASSERT_EQ(FBoxes.size(), 1u);
            EXPECT_EQ(FBoxes[0].Caption, "Not a GIF File");
            EXPECT_EQ(FBoxes[0].Text.rfind(vcl::ExtractFileName(c.Files[0]) + " was not opened: only GIF files", 0), 0u)
                << FBoxes[0].Text;
        } else {
            EXPECT_TRUE(FBoxes.empty());
        }
    }
    EXPECT_EQ(Form->FileName, gif);
    EXPECT_EQ(Form->GetCaption(), "Quorvane Loomwick Version 7.5 - " + gif);
    EXPECT_FALSE(Form->GetModified());
    ExpectRowsAreFrames();
}

// Of several files dropped the first GIF file opens, and then one box names the others, which were not opened
// (the first ten, then their count); the drag source hears the drop taken.
TEST_F(EditorTest, OfSeveralDroppedFilesTheFirstGifOpensAndTheOthersAreNamed) {
    std::vector<std::string> twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.push_back(WriteGif("f" + std::to_string(i) + ".gif", apptest::ThreeFrames()));
    const std::string b = Path("b.bmp"), a = WriteGif("a.gif", apptest::ThreeFrames());
    struct Case {
        std::vector<std::string> Files;
        std::string Opened, Text;
    };
    const std::string intro = " was opened. The editor holds one animation at a time; the other files dropped "
                              "were not opened:\r\n";
    const Case cases[] = {
        {{b, a, twelve[0]}, a, "a.gif" + intro + "\r\nb.bmp\r\nf1.gif"},
        {twelve, twelve[0], "f1.gif" + intro + "\r\nf2.gif\r\nf3.gif\r\nf4.gif\r\nf5.gif\r\nf6.gif\r\nf7.gif"
                                            "\r\nf8.gif\r\nf9.gif\r\nf10.gif\r\nf11.gif\r\n... and 1 more"},
    };
    for (const Case& c : cases) {
        FBoxes.clear();
        AnswerWith("OK");
        EXPECT_EQ(DropFiles(c.Files), win::DROPEFFECT_COPY);
        Wait(250);
        EXPECT_EQ(Form->FileName, c.Opened);
        ASSERT_EQ(FBoxes.size(), 1u);
        EXPECT_EQ(FBoxes[0].Caption, "Files Not Opened");
        EXPECT_EQ(FBoxes[0].Text, c.Text);
        ExpectRowsAreFrames();
    }
}

// A folder named like a GIF file is refused at once, the drag source told that nothing was copied, with a
// message that says it is a folder; a GIF file dropped with it opens, and the folder is named as not opened.
TEST_F(EditorTest, ADroppedFolderNamedLikeAGifIsRefusedAsAFolder) {
    const std::string folder = Path("x.gif");
    std::filesystem::create_directory(folder);
    const std::string gif = WriteGif("y.gif", apptest::ThreeFrames());
    struct Case {
        std::vector<std::string> Files;
        bool Opens;
    };
    for (const Case& c : {Case{{folder}, false}, Case{{folder, gif}, true}}) {
        FBoxes.clear();
        AnswerWith("OK");
        EXPECT_EQ(DropFiles(c.Files), c.Opens ? win::DROPEFFECT_COPY : win::DROPEFFECT_NONE);
        Wait(250);
        EXPECT_EQ(Form->GetHasDocument(), c.Opens);
        if (c.Opens) {
            ASSERT_EQ(FBoxes.size(), 1u);
            EXPECT_EQ(FBoxes[0].Caption, "Files Not Opened");
            EXPECT_NE(FBoxes[0].Text.find("\r\nx.gif"), std::string::npos) << FBoxes[0].Text;
            EXPECT_EQ(Form->FileName, gif);
        } else {
            ASSERT_EQ(FBoxes.size(), 1u);
            EXPECT_EQ(FBoxes[0].Caption, "Not a GIF File");
            EXPECT_EQ(FBoxes[0].Text, "x.gif was not opened: it is a folder. Only GIF files open when dropped here.");
        }
    }
    ExpectRowsAreFrames();
}

TEST_F(EditorTest, ThePlacementIsRestoredOnceOnTheFirstActivation) {
    EXPECT_TRUE(Form->GetPlacementRestored());
    Form->SetBounds(40, 30, 600, 460);
    Form->FormActivate(Form);
    EXPECT_EQ(Form->GetLeft(), 40);
    EXPECT_EQ(Form->GetTop(), 30);
    vcl::TCloseAction action = vcl::caHide;
    Form->FormClose(Form, action);
    EXPECT_EQ(ReadIniInt(FormPlacementFileName(), "frmGifMainPosition", "Left", -1), 40);
    ExpectRowsAreFrames();
}

// The rectangles the main window had each time the window system placed it while it showed, the first the one
// it was shown at (what the desktop first shows).
struct ShownRects {
    static inline std::vector<std::pair<win::HWND, win::TRect>> Seen;
    static win::LRESULT Hook(int code, win::WPARAM wParam, win::LPARAM lParam) {
        const auto* call = reinterpret_cast<const win::CWPSTRUCT*>(lParam);
        if (code == win::HC_ACTION && call->message == win::WM_WINDOWPOSCHANGED &&
            win::IsWindowVisible(call->hwnd) && !win::GetParent(call->hwnd)) {
            win::TRect r;
            win::GetWindowRect(call->hwnd, &r);
            Seen.emplace_back(call->hwnd, r);
        }
        return win::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static std::vector<win::TRect> Of(win::HWND hwnd) {
        std::vector<win::TRect> result;
        for (const auto& [h, r] : Seen)
            if (h == hwnd)
                result.push_back(r);
        return result;
    }
};

// The window is shown where it comes to rest, put back where it was closed (its restored rectangle, also when
// it was closed maximised, and not maximised), or centred on the work area when nothing is stored: the first
// activation's restore, which follows, moves it no more (later ones leave it alone: the test above).
TEST_F(EditorTest, TheWindowIsShownWhereItWasClosed) {
    struct Case {
        const char* What;
        bool Stored;
        int32_t State;
        win::TRect At;
    } cases[] = {
        {"in the middle", true, 0, {300, 200, 1100, 800}},
        {"near the right and bottom edges", true, 0, {700, 520, 1260, 980}},
        {"maximised", true, 1, {300, 200, 1100, 800}},
        {"nothing stored: centred", false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Form->Free();
        Form = nullptr;
        std::filesystem::remove(FormPlacementFileName());
        if (c.Stored) {
            ASSERT_TRUE(WriteIniInts(FormPlacementFileName(), "frmGifMainPosition",
                                     {{"State", c.State},
                                      {"Top", c.At.Top},
                                      {"Left", c.At.Left},
                                      {"Right", c.At.Right},
                                      {"Bottom", c.At.Bottom}}));
        }
        ShownRects::Seen.clear();
        win::HHOOK hook =
            win::SetWindowsHookEx(win::WH_CALLWNDPROC, ShownRects::Hook, nullptr, win::GetCurrentThreadId());
        vcl::Application->CreateForm(Form);
        Form->Show();
        Pump();
        win::UnhookWindowsHookEx(hook);
        ASSERT_TRUE(Form->GetPlacementRestored());
        EXPECT_EQ(Form->GetWindowState(), vcl::wsNormal);
        const win::TRect rest = Form->GetBoundsRect();
        if (c.Stored)
            EXPECT_EQ(rest, c.At);
        else
            EXPECT_EQ(rest, (win::TRect{(1280 - rest.Width()) / 2, (1024 - rest.Height()) / 2,
                                        (1280 - rest.Width()) / 2 + rest.Width(),
                                        (1024 - rest.Height()) / 2 + rest.Height()}));
        const std::vector<win::TRect> shown = ShownRects::Of(Form->GetHandle());
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown, std::vector<win::TRect>(shown.size(), rest));
    }
}

TEST_F(EditorTest, AboutShowsItsCaptionAndTitle) {
    FScreen.Script([this] {
        auto* box = dynamic_cast<TfrmAboutLoomwick*>(vcl::Screen->GetActiveForm());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetCaption(), "About Quorvane Loomwick");
        EXPECT_EQ(box->lblTitle->GetCaption(), "Quorvane Loomwick 7.5");
        box->btnOk->Click();
    });
    Form->DispatchCommand(ecAbout);
    EXPECT_EQ(FScreen.ScriptLeft(), 0u);
    ExpectRowsAreFrames();
}

// Esc closes the About box as its OK button does.
TEST_F(EditorTest, EscClosesTheAboutBox) {
    FScreen.ScriptKeyPress(win::VK_ESCAPE);
    bool stayed = false;
    FScreen.Script([&stayed] {
        // Still open after Esc: closed here so that the test ends.
        if (auto* box = dynamic_cast<TfrmAboutLoomwick*>(vcl::Screen->GetActiveForm())) {
            stayed = true;
            box->btnOk->Click();
        }
    });
    Form->DispatchCommand(ecAbout);
    EXPECT_FALSE(stayed);
}

} // namespace

namespace {

TEST_F(EditorTest, ExitAsksAboutUnsavedChangesAndSavesThePlacement) {
    ASSERT_TRUE(Form->OpenGifFile(WriteGif("exit.gif", apptest::ThreeFrames())));
    Form->SetModified(true);
    AnswerWith("Cancel");
    Form->DispatchCommand(ecExit);
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_EQ(FBoxes[0].Text, "Would you like to save the changes to exit.gif ?");
    EXPECT_FALSE(vcl::Application->GetTerminated());
    EXPECT_FALSE(std::filesystem::exists(FormPlacementFileName()));
    Form->SetBounds(50, 60, 640, 480);
    AnswerWith("No");
    Form->DispatchCommand(ecExit);
    Pump();
    EXPECT_TRUE(vcl::Application->GetTerminated()) << "closing the main window ends the program";
    EXPECT_EQ(ReadIniInt(FormPlacementFileName(), "frmGifMainPosition", "Left", -1), 50);
    EXPECT_EQ(ReadIniInt(FormPlacementFileName(), "frmGifMainPosition", "Top", -1), 60);
    ExpectRowsAreFrames();
}

} // namespace

namespace {

// Alt+F4 closes the main window by the road of its close box (the question first), whichever control has the
// focus, with the command bars' keyboard hook in place; Alt alone still enters the menu bar.
TEST_F(EditorTest, AltF4ClosesTheWindowThroughItsCloseQuestion) {
    ASSERT_TRUE(Form->OpenGifFile(WriteGif("altf4.gif", apptest::ThreeFrames())));
    auto altF4 = [this] {
        FScreen.InjectKey(win::VK_MENU, true);
        FScreen.InjectKeyPress(win::VK_F4);
        FScreen.InjectKey(win::VK_MENU, false);
        Pump();
    };
    Form->SetModified(true);
    for (vcl::TWinControl* focus : std::initializer_list<vcl::TWinControl*>{Form->lvFiles, Form->spinDelay}) {
        focus->SetFocus();
        AnswerWith("Cancel");
        altF4();
        ASSERT_EQ(FBoxes.size(), 1u) << focus->GetName();
        EXPECT_EQ(FBoxes[0].Caption, "Confirm");
        EXPECT_FALSE(vcl::Application->GetTerminated());
        FBoxes.clear();
    }
    EXPECT_EQ(bars::GetActiveBarControl(), nullptr) << "Alt with F4 is no menu key";
    FScreen.InjectKeyPress(win::VK_MENU);
    Pump();
    EXPECT_NE(bars::GetActiveBarControl(), nullptr) << "Alt alone enters the menu bar";
    FScreen.InjectKeyPress(win::VK_ESCAPE);
    FScreen.InjectKeyPress(win::VK_ESCAPE);
    Pump();
    AnswerWith("No");
    altF4();
    EXPECT_TRUE(vcl::Application->GetTerminated()) << "closing the main window ends the program";
}

// The mnemonics of the property panel reach their controls: the toolbar's captions carry none of the same
// letters. Ctrl+A and Del typed in the disposal box stay there and leave the frames as they were.
TEST_F(EditorTest, PanelMnemonicsWorkAndEditingKeysStayInTheFocusedBox) {
    ASSERT_TRUE(Form->OpenGifFile(WriteGif("keys.gif", apptest::ThreeFrames())));
    auto alt = [this](int key) {
        FScreen.InjectKey(win::VK_MENU, true);
        FScreen.InjectKeyPress(key);
        FScreen.InjectKey(win::VK_MENU, false);
        Pump();
    };
    Form->lvFiles->SetFocus();
    ASSERT_TRUE(Form->optLoopForever->GetChecked());
    alt('P');
    EXPECT_TRUE(Form->optLoopSpecified->GetChecked()) << "Alt+P selects \"&Play\"";
    EXPECT_FALSE(Form->GetPlaying()) << "Alt+P is not the toolbar's Play Animation";
    alt('S');
    EXPECT_EQ(bars::GetActiveBarControl(), nullptr) << "Alt+S opens no Save menu";
    EXPECT_EQ(win::GetFocus(), Form->cboDisposal->GetHandle()) << "Alt+S focuses \"Di&sposal\"";
    EXPECT_EQ(Form->lvFiles->GetSelCount(), 1);
    FScreen.InjectKey(win::VK_CONTROL, true);
    FScreen.InjectKeyPress('A');
    FScreen.InjectKey(win::VK_CONTROL, false);
    FScreen.InjectKeyPress(win::VK_DELETE);
    Pump();
    EXPECT_EQ(Form->lvFiles->GetSelCount(), 1) << "Ctrl+A in the disposal box selects no frames";
    EXPECT_EQ(Form->GetDocument()->FrameCount(), 3);
    // In the frame list the same keys are the commands'.
    Form->lvFiles->SetFocus();
    FScreen.InjectKey(win::VK_CONTROL, true);
    FScreen.InjectKeyPress('A');
    FScreen.InjectKey(win::VK_CONTROL, false);
    Pump();
    EXPECT_EQ(Form->lvFiles->GetSelCount(), 3);
    ExpectRowsAreFrames();
}

TEST_F(EditorTest, HelpAndSupportGoThroughTheDesktop) {
    std::vector<std::vector<std::string>> launched;
    win::SetShellLaunchSpy([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return 0;
    });
    Form->DispatchCommand(ecSupport);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", SupportAddress}));
    EXPECT_NE(std::string(SupportAddress).find("example.com"), std::string::npos);
    // The help file beside the program: opened when it is there, explained when it is not.
    const std::string help = ProgramFolder() + "loomwick.chm";
    if (std::filesystem::exists(help)) {
        Form->DispatchCommand(ecHelpContents);
        ASSERT_EQ(launched.size(), 2u);
        EXPECT_EQ(launched[1][1], help);
    } else {
        AnswerBox();
        Form->DispatchCommand(ecHelpContents);
        ASSERT_EQ(FBoxes.size(), 1u);
        EXPECT_EQ(FBoxes[0].Text, "Unable to execute file:\n\n" + help + "\n\nThe specified file was not found.");
        EXPECT_EQ(launched.size(), 1u);
    }
    win::SetShellLaunchSpy(nullptr);
    ExpectRowsAreFrames();
}

// Whatever had the keyboard before, an opened file leaves it in the frame list on the first row, so that Down
// goes to frame 2: after Open with the focus in the disposal box, and after a dropped file.
TEST_F(EditorTest, AfterOpeningAFileDownGoesToTheSecondFrame) {
    ASSERT_TRUE(Form->OpenGifFile(WriteGif("first.gif", apptest::ThreeFrames())));
    const std::string second = WriteGif("second.gif", apptest::ThreeFrames());
    auto expectDownGoesToFrame2 = [this](const char* road) {
        SCOPED_TRACE(road);
        EXPECT_EQ(win::GetFocus(), Form->lvFiles->GetHandle());
        FScreen.InjectKeyPress(win::VK_DOWN);
        Pump();
        ASSERT_NE(Form->lvFiles->GetSelected(), nullptr);
        EXPECT_EQ(Form->lvFiles->GetSelected()->GetIndex(), 1);
        EXPECT_EQ(Form->lvFiles->GetSelCount(), 1);
        EXPECT_EQ(Form->tsPreview->GetCaption(), "Preview - Frame 2");
    };
    Form->cboDisposal->SetFocus();
    FScreen.AnswerFiles({second});
    Form->DispatchCommand(ecOpen);
    ASSERT_EQ(Form->FileName, second);
    expectDownGoesToFrame2("Open");

    Form->spinDelay->SetFocus();
    DropFiles({Path("first.gif")});
    Wait(250);
    ASSERT_EQ(Form->FileName, Path("first.gif"));
    expectDownGoesToFrame2("a drop");
    ExpectRowsAreFrames();
}

// The menus are personalised as they are used: the File menu starts with every command; once Open has been
// chosen from it far more often than the rest, it shows Open alone and keeps the others behind its » row.
TEST_F(EditorTest, AMenuShowsTheCommandsChosenFarMoreOftenThanTheRest) {
    bars::TxbBarItemLinks* links = Form->siFile->GetItemLinks();
    auto altF = [this] {
        FScreen.InjectKey(win::VK_MENU, true);
        FScreen.InjectKeyPress('F');
        FScreen.InjectKey(win::VK_MENU, false);
        Pump();
    };
    auto chooseOpen = [&] {
        FScreen.CancelFileDialog();
        altF();
        FScreen.InjectKeyPress('O');
        Pump();
    };
    chooseOpen();
    altF();
    EXPECT_EQ(links->GetShownItemCount(), links->GetVisibleItemCount()) << "a menu starts full";
    FScreen.InjectKeyPress(win::VK_ESCAPE);
    FScreen.InjectKeyPress(win::VK_ESCAPE);
    Pump();
    for (int i = 0; i < 11; ++i)
        chooseOpen();
    altF();
    ASSERT_EQ(links->GetShownItemCount(), 1);
    EXPECT_EQ(links->GetShownItem(0)->GetItem(), Form->miOpen);
    FScreen.InjectKeyPress(win::VK_ESCAPE);
    FScreen.InjectKeyPress(win::VK_ESCAPE);
    Pump();
    EXPECT_EQ(bars::GetActiveBarControl(), nullptr);
}

TEST_F(EditorTest, AfterTheOpenDialogTheFocusIsBackAndTheMenuKeysReachTheFlashExport) {
    Form->lvFiles->SetFocus();
    FScreen.AnswerFiles({WriteGif("k.gif", apptest::ThreeFrames())});
    Form->DispatchCommand(ecOpen);
    ASSERT_TRUE(Form->GetHasDocument());
    EXPECT_EQ(win::GetFocus(), Form->lvFiles->GetHandle());
    // Alt+F opens the File menu on New; four times Down goes past Open, Save and Save As to the movie.
    FScreen.InjectKey(win::VK_MENU, true);
    FScreen.InjectKeyPress('F');
    FScreen.InjectKey(win::VK_MENU, false);
    for (int i = 0; i < 4; ++i)
        FScreen.InjectKeyPress(win::VK_DOWN);
    Pump();
    auto* menu = dynamic_cast<bars::TxbBarSubMenuControl*>(bars::GetActiveBarControl());
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->GetSelectedControl(), nullptr);
    EXPECT_EQ(menu->GetSelectedControl()->GetLink()->GetItem(), Form->miSaveAsFlash);
    menu->DeactivateAll();
    ExpectRowsAreFrames();
}

// The editor's bar captioned "Toolbar", or nil.
bars::TxbBar* EditorToolbar(TfrmGifMain* form) {
    bars::TxbBars* bars = form->xbBarManager1->GetBars();
    for (int32_t i = 0; i < bars->GetCount(); ++i)
        if (bars->GetItem(i)->GetCaption() == "Toolbar")
            return bars->GetItem(i);
    return nullptr;
}

} // namespace

TEST_F(EditorTest, TheToolbarsMarkMenuChecksHideItsCommandsAndResetBringsThemBack) {
    bars::TxbBar* toolbar = EditorToolbar(Form);
    ASSERT_NE(toolbar, nullptr);
    bars::TxbBarControl* window = toolbar->GetControl();
    ASSERT_NE(window, nullptr);
    // The mark's menu lists the commands the toolbar cuts off (here it wraps them onto a second row, so none),
    // then "&Add or Remove Buttons".
    std::vector<std::string> expected;
    for (int32_t i = 0; i < toolbar->GetItemLinks()->GetVisibleItemCount(); ++i) {
        bars::TxbBarItemLink* link = toolbar->GetItemLinks()->GetVisibleItem(i);
        if (link->GetShownIndex() == -1 || (link->GetControl() && window->GetItemRect(link->GetControl()).IsEmpty()))
            expected.push_back(link->GetCaption());
    }
    expected.push_back("&Add or Remove Buttons");
    window->SetMarkState(2);
    Pump();
    customize::TxbBarQuickControl* quick = customize::GetQuickControl();
    ASSERT_NE(quick, nullptr);
    std::vector<std::string> captions;
    for (int32_t i = 0; i < quick->GetItemLinks()->GetCount(); ++i)
        captions.push_back(quick->GetItemLinks()->GetItem(i)->GetCaption());
    EXPECT_EQ(captions, expected);
    // Its sub-menu: unchecking "&Open..." hides Open at once.
    bars::TxbBarItemLinks* links = quick->GetItemLinks();
    bars::TxbBarItemControl* entry = links->GetItem(links->GetCount() - 1)->GetControl();
    quick->EnterKeyboardMode(entry);
    quick->SetKeyboardOpened(true);
    entry->DropDown(true);
    Pump();
    bars::TxbBarItemLinks* checks = quick->GetSubItem()->GetItemLinks();
    bars::TxbBarItemControl* open = nullptr;
    bars::TxbBarItemControl* reset = nullptr;
    for (int32_t i = 0; i < checks->GetCount(); ++i) {
        bars::TxbBarItemControl* control = checks->GetItem(i)->GetControl();
        ASSERT_NE(control, nullptr);
        if (control->GetCaption() == "&Open...")
            open = control;
        if (control->GetCaption() == "&Reset Toolbar")
            reset = control;
    }
    ASSERT_NE(open, nullptr);
    ASSERT_NE(reset, nullptr);
    bars::TxbBarItemLink* openLink = toolbar->GetItemLinks()->GetItem(1);
    ASSERT_EQ(openLink->GetItem()->GetName(), "miOpen");
    open->Click(false);
    Pump();
    EXPECT_FALSE(openLink->GetVisible());
    // "&Reset Toolbar", confirmed with OK, brings it back.
    AnswerWith("OK");
    reset->Click(false);
    Pump();
    ASSERT_EQ(FBoxes.size(), 1u);
    bars::TxbBarItemLink* again = toolbar->GetItemLinks()->GetItem(1);
    EXPECT_EQ(again->GetItem()->GetName(), "miOpen");
    EXPECT_TRUE(again->GetVisible());
    if (customize::TxbBarQuickControl* still = customize::GetQuickControl())
        still->GetToolbar()->SetMarkState(0);
}

// With the toolbar kept on one row at the window's first size, its last commands do not fit: the end mark's
// menu lists exactly those, in the toolbar's order, and its "Goto First Frame" (clicked as a user clicks) stops
// the playing animation and selects the first frame.
TEST_F(EditorTest, TheCutOffToolbarsMarkMenuListsItsLastCommandsAndGotoFirstFrameStopsPlaying) {
    ASSERT_TRUE(Form->OpenGifFile(WriteGif("three.gif", apptest::ThreeFrames(10, 0))));
    Row(2)->SetSelected(true);
    Form->DispatchCommand(ecPlay);
    ASSERT_TRUE(Form->GetPlaying());
    bars::TxbBar* toolbar = EditorToolbar(Form);
    ASSERT_NE(toolbar, nullptr);
    toolbar->SetMultiLine(false);
    Pump();
    auto* window = dynamic_cast<bars::TxbBarControl*>(toolbar->GetControl());
    ASSERT_NE(window, nullptr);
    const win::TRect mark = window->GetMarkScreenRect();
    ASSERT_FALSE(mark.IsEmpty());
    // What the layout cuts off: the commands left without room, every one after the last that has room, and the
    // ones with room end left of the mark.
    std::vector<std::string> cut;
    for (int32_t i = 0; i < toolbar->GetItemLinks()->GetVisibleItemCount(); ++i) {
        bars::TxbBarItemLink* link = toolbar->GetItemLinks()->GetVisibleItem(i);
        ASSERT_NE(link->GetControl(), nullptr) << link->GetCaption();
        const win::TRect r = window->GetItemScreenRect(link->GetControl());
        if (r.IsEmpty())
            cut.push_back(link->GetCaption());
        else {
            EXPECT_TRUE(cut.empty()) << link->GetCaption() << " has room after a command without";
            EXPECT_LE(r.Right, mark.Left) << link->GetCaption();
        }
    }
    if (Form->GetClientWidth() == 784) { // the layout's first size
        EXPECT_EQ(cut, (std::vector<std::string>{"Pause Animation", "Goto First Frame"}));
    }
    ASSERT_FALSE(cut.empty());
    // A click on the mark opens its menu: the cut-off commands, then "&Add or Remove Buttons".
    const auto click = [this](const win::TPoint& at) {
        for (win::MouseAction action : {win::MouseAction::Move, win::MouseAction::LeftDown, win::MouseAction::LeftUp}) {
            FScreen.InjectMouse(action, at);
            Pump();
        }
    };
    click({(mark.Left + mark.Right) / 2, (mark.Top + mark.Bottom) / 2});
    customize::TxbBarQuickControl* quick = customize::GetQuickControl();
    ASSERT_NE(quick, nullptr);
    std::vector<std::string> expected = cut, captions;
    expected.push_back("&Add or Remove Buttons");
    bars::TxbBarItemControl* rewind = nullptr;
    for (int32_t i = 0; i < quick->GetItemLinks()->GetCount(); ++i) {
        bars::TxbBarItemLink* link = quick->GetItemLinks()->GetItem(i);
        captions.push_back(link->GetCaption());
        if (link->GetItem() == Form->miRewind)
            rewind = link->GetControl();
    }
    EXPECT_EQ(captions, expected);
    ASSERT_NE(rewind, nullptr);
    EXPECT_TRUE(rewind->GetEnabled());
    const win::TRect entry = quick->GetItemScreenRect(rewind);
    click({(entry.Left + entry.Right) / 2, (entry.Top + entry.Bottom) / 2});
    EXPECT_EQ(customize::GetQuickControl(), nullptr) << "the menu closes";
    EXPECT_FALSE(Form->GetPlaying());
    EXPECT_EQ(Form->lvFiles->GetSelected(), Row(0));
    // Rows 0 and 2 stay selected, and the caption says so.
    EXPECT_EQ(Form->lvFiles->GetSelCount(), 2);
    EXPECT_EQ(Form->tsPreview->GetCaption(), "Preview - Multi-Select");
    ExpectRowsAreFrames();
}
