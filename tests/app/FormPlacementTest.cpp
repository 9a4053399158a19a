// The window placement store: clamping to the work area, sizes too small to apply, maximised windows,
// monitors that are gone, a file shared with other sections, and placements kept in memory without a home.
#include "AppTestUtil.h"

#include "app/FormPlacement.h"
#include "platform/vcl/IniFiles.h"
#include "tests/platform/vcl/ChildProcesses.h"

#include <chrono>
#include <pwd.h>

using namespace app;
using apptest::AppTest;

namespace {

// Fixture whose helpers write and read the placement file directly, so each test can set up a
// stored placement and check what a save left behind.
class PlacementTest : public AppTest {
protected:
    // Writes one stored placement as five integers in the section name + "Position". Right and
    // Bottom are edges, not sizes: {-50, 20, 750, 520} is restored as width 800 and height 500.
    void Store(const std::string& name, int left, int top, int right, int bottom, int state = 0) {
        const std::string file = FormPlacementFileName();
        ASSERT_TRUE(WriteIniInt(file, name + "Position", "Left", left));
        ASSERT_TRUE(WriteIniInt(file, name + "Position", "Top", top));
        ASSERT_TRUE(WriteIniInt(file, name + "Position", "Right", right));
        ASSERT_TRUE(WriteIniInt(file, name + "Position", "Bottom", bottom));
        ASSERT_TRUE(WriteIniInt(file, name + "Position", "State", state));
    }
    // Gives -999 for a missing key, a value no test expects, so an absent key never passes for a
    // stored one.
    int Read(const std::string& name, const std::string& key) {
        return ReadIniInt(FormPlacementFileName(), name + "Position", key, -999);
    }
    // Every form starts at 10, 10 with size 300 x 200. That is the size a restore keeps when it
    // skips or rejects a stored width or height.
    vcl::TForm* NewForm(const std::string& name, bool main = false) {
        vcl::TForm* form = nullptr;
        if (main) {
            vcl::Application->CreateForm(form);
        } else {
            form = new vcl::TForm(nullptr);
        }
        form->SetName(name);
        form->SetBounds(10, 10, 300, 200);
        return form;
    }
};

TEST_F(PlacementTest, TheFileLivesInTheConfigurationFolder) {
    EXPECT_EQ(FormPlacementFileName(), (FDir / "config" / "loomwick" / "forminfo.ini").string());
}

TEST_F(PlacementTest, RestoringClampsToTheWorkAreaAndSkipsTinySizes) {
    struct Case {
        win::TRect Stored;
        win::TRect Expected; // left, top, width, height
    } cases[] = {
        {{-50, 20, 750, 520}, {0, 20, 800, 500}},
        {{1000, 900, 1400, 1100}, {880, 824, 400, 200}},  // right and bottom edges meet
        {{-10, -10, 1500, 1100}, {0, 0, 1510, 1110}},     // larger than the area: left and top edges
        {{100, 100, 108, 400}, {100, 100, 300, 300}},     // a width of 8 is not applied
        {{100, 100, 500, 105}, {100, 100, 400, 200}},     // nor a height of 5
    };
    // Traced for the second case: the width is 400 and the height 200, so left 880 = 1280 - 400
    // and top 824 = 1024 - 200 put the edges on the work area's right and bottom. A rectangle
    // larger than the area keeps its size and is pinned at 0, 0.
    for (const auto& c : cases) {
        Store("frmTest", c.Stored.Left, c.Stored.Top, c.Stored.Right, c.Stored.Bottom);
        vcl::TForm* form = NewForm("frmTest");
        ASSERT_TRUE(RestoreFormPlacement(form, "frmTest", false, false));
        EXPECT_EQ(form->GetLeft(), c.Expected.Left) << c.Stored.Left;
        EXPECT_EQ(form->GetTop(), c.Expected.Top) << c.Stored.Left;
        EXPECT_EQ(form->GetWidth(), c.Expected.Right) << c.Stored.Left;
        EXPECT_EQ(form->GetHeight(), c.Expected.Bottom) << c.Stored.Left;
        form->Free();
    }
    // skip size keeps the form's size, only moving it.
    Store("frmTest", -50, 20, 750, 520, 1);
    // The stored state is 1. With the third argument true, the bounds only move from left -50 to 0
    // and the form stays normal. With it false and the fourth true, the form is maximised.
    vcl::TForm* form = NewForm("frmTest");
    ASSERT_TRUE(RestoreFormPlacement(form, "frmTest", true, true));
    EXPECT_EQ(form->GetBoundsRect(), (win::TRect{0, 20, 300, 220}));
    EXPECT_EQ(form->GetWindowState(), vcl::wsNormal);
    ASSERT_TRUE(RestoreFormPlacement(form, "frmTest", false, true));
    EXPECT_EQ(form->GetWindowState(), vcl::wsMaximized);
    // No placement: nothing changes.
    EXPECT_FALSE(RestoreFormPlacement(form, "frmNever", false, false));
    form->Free();
}

TEST_F(PlacementTest, AMaximisedWindowStoresItsStateAndRestoredBounds) {
    // The form is shown before it is maximised, so that SaveFormPlacement meets a maximised form.
    vcl::TForm* form = NewForm("frmGifMain", true);
    form->SetBounds(100, 120, 640, 480);
    form->Show();
    form->SetWindowState(vcl::wsMaximized);
    ASSERT_EQ(form->GetWindowState(), vcl::wsMaximized);
    // The file gets state 1 and the normal bounds 100 + 640 = 740 and 120 + 480 = 600, not the
    // maximised ones. The form is left in wsNormal afterwards, so the next save stores state 0.
    SaveFormPlacement(form, "frmGifMain");
    EXPECT_EQ(Read("frmGifMain", "State"), 1);
    EXPECT_EQ(Read("frmGifMain", "Left"), 100);
    EXPECT_EQ(Read("frmGifMain", "Top"), 120);
    EXPECT_EQ(Read("frmGifMain", "Right"), 740);
    EXPECT_EQ(Read("frmGifMain", "Bottom"), 600);
    EXPECT_EQ(form->GetWindowState(), vcl::wsNormal);

    SaveFormPlacement(form, "frmGifMain");
    EXPECT_EQ(Read("frmGifMain", "State"), 0);
}

TEST_F(PlacementTest, APlacementOnAMonitorThatIsGoneComesBackOnTheMainOne) {
    win::MonitorDesc main{{0, 0, 1280, 1024}, {0, 0, 1280, 994}, true};
    win::MonitorDesc second{{1280, 0, 2880, 1200}, {1280, 0, 2880, 1170}, false};
    FScreen.SetMonitors({main, second});
    // This rectangle lies wholly on the second monitor, whose work area spans x 1280 to 2880.
    Store("frmGifMain", 1500, 100, 1900, 400);
    vcl::TForm* form = NewForm("frmGifMain", true);
    ASSERT_TRUE(RestoreFormPlacement(form, "frmGifMain", true, false));
    EXPECT_EQ(form->GetBoundsRect(), (win::TRect{1500, 100, 1900, 400})); // still attached: kept

    FScreen.SetMonitors({main});
    form->SetBounds(10, 10, 300, 200);
    // With only the main monitor left, the 400-wide rectangle is clamped so its right edge is at
    // 1280, giving left 880. Top 100 is kept because height 300 fits the 994-high work area.
    ASSERT_TRUE(RestoreFormPlacement(form, "frmGifMain", true, false));
    EXPECT_EQ(form->GetBoundsRect(), (win::TRect{880, 100, 1280, 400}));
}

TEST_F(PlacementTest, OtherSectionsAndLinesSurviveASave) {
    std::filesystem::create_directories(FDir / "config" / "loomwick");
    {
        std::ofstream out(FormPlacementFileName());
        // A comment line, another section and an unknown key, all of which the save must rewrite
        // unchanged.
        out << "; placements\n[frmOtherPosition]\nLeft=5\nExtra=kept\n";
    }
    vcl::TForm* form = NewForm("frmGifMain");
    form->SetBounds(30, 40, 500, 400);
    SaveFormPlacement(form, "frmGifMain");
    EXPECT_EQ(Read("frmOther", "Left"), 5);
    // 30 + 500: the saved Right is an edge.
    EXPECT_EQ(Read("frmGifMain", "Right"), 530);
    std::string text;
    {
        std::ifstream in(FormPlacementFileName());
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(text.find("; placements"), std::string::npos);
    EXPECT_NE(text.find("Extra=kept"), std::string::npos);
    form->Free();
}

// Without a home (HOME unset, empty or relative, no passwd entry) the placements last for the run: a window
// put back finds where it was, and nothing is written, in the working folder or anywhere else.
TEST_F(PlacementTest, WithoutAHomeThePlacementsStayInMemory) {
    // The child needs a uid with no passwd entry, and only the super-user can switch to it. The
    // run is skipped if uid 54321 is taken.
    const uid_t homeless = 54321;
    if (::geteuid() != 0 || ::getpwuid(homeless))
        GTEST_SKIP()
            << "a user without a passwd entry needs the super-user to become one, and uid 54321 free";
    const std::filesystem::path work = FDir / "work";
    std::filesystem::create_directories(work);
    const bool rootConfigBefore = std::filesystem::exists("/.config");
    vcl::TForm* form = NewForm("frmGifMain");
    // HOME unset, empty and relative, in that order. None of them gives a usable home.
    for (const char* home : {static_cast<const char*>(nullptr), "", "."}) {
        const int status = vcltest::RunUnprivileged(
            FDir,
            [&] {
                // Each failure has its own exit code (4 setup, 1 nothing restored, 2 wrong
                // bounds), so the status says which step failed.
                if (!vcltest::WorkWithHome(work, home))
                    return 4;
                form->SetBounds(30, 40, 500, 400);
                SaveFormPlacement(form, "frmGifMain");
                form->SetBounds(10, 10, 300, 200);
                if (!RestoreFormPlacement(form, "frmGifMain", false, false))
                    return 1;
                // 30 + 500 and 40 + 400: the bounds saved in this same run came back from memory.
                return form->GetBoundsRect() == win::TRect{30, 40, 530, 440} ? 0 : 2;
            },
            homeless);
        EXPECT_EQ(status, 0) << "HOME=" << (home ? home : "(unset)");
        EXPECT_TRUE(std::filesystem::is_empty(work)) << "HOME=" << (home ? home : "(unset)");
        // FDir holds only the work folder, so no configuration folder was made under it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir), {}), 1); // only work
        // Nothing was created at the file system root either, where an empty HOME could lead.
        EXPECT_EQ(std::filesystem::exists("/.config"), rootConfigBefore);
    }
    form->Free();
}

// Two editors saving one window's placement at once, again and again: every version of the file, as a third
// program reads it meanwhile, and the last, holds one editor's rectangle and state or the other's, never a mix.
TEST_F(PlacementTest, TwoEditorsSavingAtOnceLeaveOneWholePlacement) {
    constexpr int Saves = 100;
    const win::TRect rects[] = {{100, 200, 500, 400}, {300, 600, 900, 1000}};
    const std::string file = FormPlacementFileName();
    const std::filesystem::path done = FDir / "done";
    std::filesystem::create_directories(done);
    // One of the two rectangles, with its state (the first editor's window is maximised), or none yet.
    auto whole = [&](vcl::TMemIniFile& ini) {
        // A missing Left without the section means no editor has saved yet. That counts as whole.
        const int32_t left = ini.ReadInteger("frmGifMainPosition", "Left", -1);
        if (left == -1 && !ini.SectionExists("frmGifMainPosition"))
            return true;
        for (int i = 0; i < 2; ++i)
            if (win::TRect{left, ini.ReadInteger("frmGifMainPosition", "Top", -1),
                           ini.ReadInteger("frmGifMainPosition", "Right", -1),
                           ini.ReadInteger("frmGifMainPosition", "Bottom", -1)} == rects[i] &&
                ini.ReadInteger("frmGifMainPosition", "State", -1) == (i == 0 ? 1 : 0))
                return true;
        return false;
    };
    vcl::TForm* form = NewForm("frmGifMain");
    form->Show();
    auto editor = [&](int i) {
        return [&, i] {
            for (int n = 0; n < Saves; ++n) {
                form->SetBoundsRect(rects[i]);
                if (i == 0)
                    form->SetWindowState(vcl::wsMaximized);
                SaveFormPlacement(form, "frmGifMain");
            }
            // One marker file per editor. The reader keeps reading until both exist.
            std::ofstream(done / std::to_string(i)) << "done";
            return 0;
        };
    };
    auto reader = [&] {
        int mixed = 0;
        // Gives up with 3 after 50 seconds, so a hung editor cannot stall the test forever.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(50);
        while (std::distance(std::filesystem::directory_iterator(done), {}) < 2) {
            if (std::chrono::steady_clock::now() > giveUp)
                return 3;
            try {
                vcl::TMemIniFile ini(file);
                mixed += !whole(ini);
            } catch (const std::exception&) {
                return 2;
            }
        }
        return mixed == 0 ? 0 : 1;
    };
    // The exit codes come back in the order of the functions: both editors and the reader must
    // return 0.
    EXPECT_EQ(vcltest::RunTogether({editor(0), editor(1), reader}), (std::vector<int>{0, 0, 0}));
    vcl::TMemIniFile last(file);
    EXPECT_TRUE(last.SectionExists("frmGifMainPosition"));
    EXPECT_TRUE(whole(last));
    form->Free();
}

TEST_F(PlacementTest, CenteringUsesTheMainWorkArea) {
    FScreen.SetMonitors({{{0, 0, 1280, 1024}, {0, 30, 1280, 1024}, true}});
    vcl::TForm* form = NewForm("frmWizard");
    form->SetBounds(0, 0, 301, 201);
    CenterFormOnWorkArea(form);
    // The main work area starts at y 30 and is 994 high, so the top is 30 + (994 - 201) / 2 = 30 +
    // 396, truncated.
    EXPECT_EQ(form->GetLeft(), 489); // (1280 - 301) / 2 truncated
    EXPECT_EQ(form->GetTop(), 30 + 396);
    form->Free();
}

} // namespace
