// The half of tests/external/gif_optimise_seethrough.sh that runs inside the editor: with
// LOOMWICK_APP_EXTERNAL_DIR set, each GIF of that folder is opened with the main window's Open and saved
// with Save As, no edit between, as out/save-NAME; then optimised by the wizard with the boxes it offers
// (out/wizard-NAME) and once more with "Remove local palettes" ticked where it is offered
// (out/wizard-global-NAME), each saved with Save As. The script compares every frame of those files with the
// file's own in other readers. The results page must show the bytes the save then writes. Without the
// variable the test is skipped.
#include "EditorTestUtil.h"
#include "ExportTestUtil.h"

#include "app/OptimizeWizard.h"
#include "controls/FcButton.h"
#include "controls/FcRadioCheck.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using apptest::EditorTest;
using app::TfrmGifOptimize;
using exporttest::FindForm;

namespace {

class SeeThroughExternal : public EditorTest {
protected:
    void Open(const std::filesystem::path& file) {
        FScreen.AnswerFiles({file.string()});
        Form->DispatchCommand(app::ecOpen);
    }
    void SaveAs(const std::filesystem::path& file) {
        FScreen.AnswerFiles({file.string()});
        Form->DispatchCommand(app::ecSaveAs);
        EXPECT_FALSE(Form->GetModified()) << file;
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    }
    // Runs the wizard to its end; the results page's optimised size is returned.
    std::string Optimize(bool removeLocal) {
        std::string shown;
        auto click = [this](vcl::TControl* control) { exporttest::ClickControl(FScreen, control); };
        FScreen.Script([&, removeLocal] {
            auto* w = FindForm<TfrmGifOptimize>();
            ASSERT_NE(w, nullptr);
            if (removeLocal && w->chkRemoveLocal->GetEnabled() && !w->chkRemoveLocal->GetChecked())
                click(w->chkRemoveLocal);
            click(w->btnNext);
        });
        FScreen.Script([&] { click(FindForm<TfrmGifOptimize>()->btnNext); });
        FScreen.Script([&] {
            auto* w = FindForm<TfrmGifOptimize>();
            shown = w->lblOptimizedSize->GetCaption();
            click(w->btnNext);
        });
        Form->DispatchCommand(app::ecOptimize);
        EXPECT_EQ(FindForm<TfrmGifOptimize>(), nullptr);
        return shown;
    }
};

TEST_F(SeeThroughExternal, SavedAndOptimisedKeepWhatReadersShow) {
    const char* dir = std::getenv("LOOMWICK_APP_EXTERNAL_DIR");
    if (!dir || !*dir)
        GTEST_SKIP() << "LOOMWICK_APP_EXTERNAL_DIR is not set";
    const std::filesystem::path folder = dir;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".gif")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    const std::filesystem::path out = folder / "out";
    std::filesystem::create_directories(out);
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string name = file.filename().string();
        Open(file);
        ASSERT_GT(Form->GetDocument()->FrameCount(), 0);
        SaveAs(out / ("save-" + name));
        for (bool removeLocal : {false, true}) {
            const std::filesystem::path saved = out / ((removeLocal ? "wizard-global-" : "wizard-") + name);
            Open(file);
            const std::string shown = Optimize(removeLocal);
            SaveAs(saved);
            EXPECT_EQ(shown, app::ByteSizeText(double(std::filesystem::file_size(saved)))) << saved;
        }
    }
}

} // namespace
