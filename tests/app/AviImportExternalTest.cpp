// The half of tests/external/avi_ffmpeg.sh that runs inside the editor: with LOOMWICK_APP_AVI_DIR set, the
// main window imports web.avi (made there by ffmpeg) and saves it through its Save command as web.gif,
// which the script reads with gifsicle and ImageMagick. With LOOMWICK_APP_AVI_FILE set, the main window
// imports that file and prints "imported N frames" or "refused: MESSAGE", for the budget checks of
// tests/external/hostile_images.sh. Without the variables the tests are skipped.
#include "EditorTestUtil.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

class AviImportExternal : public apptest::EditorTest {};

TEST_F(AviImportExternal, ImportedVideoSavedAsGif) {
    const char* dir = std::getenv("LOOMWICK_APP_AVI_DIR");
    if (!dir || !*dir)
        GTEST_SKIP() << "LOOMWICK_APP_AVI_DIR is not set";
    const std::filesystem::path folder = dir;
    FScreen.AnswerFiles({(folder / "web.avi").string()});
    Form->DispatchCommand(app::ecImportAvi);
    ASSERT_GT(Form->GetDocument()->FrameCount(), 0);
    ASSERT_TRUE(Form->GetModified());
    // Save asks for a name: the document is untitled.
    FScreen.AnswerFiles({(folder / "web.gif").string()});
    Form->DispatchCommand(app::ecSave);
    EXPECT_EQ(FScreen.FileDialogRequests().size(), 2u);
    EXPECT_FALSE(Form->GetModified());
    EXPECT_TRUE(std::filesystem::exists(folder / "web.gif"));
}

TEST_F(AviImportExternal, OneVideoImportedOrRefused) {
    const char* file = std::getenv("LOOMWICK_APP_AVI_FILE");
    if (!file || !*file)
        GTEST_SKIP() << "LOOMWICK_APP_AVI_FILE is not set";
    try {
        Form->ImportAviDocument(file);
        std::printf("imported %d frames\n", Form->GetDocument()->FrameCount());
    } catch (const vcl::Exception& e) {
        std::printf("refused: %s\n", e.Message().c_str());
    }
}

} // namespace
