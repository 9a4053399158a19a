#include "platform/vcl/IniFiles.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/StringList.h"
#include "tests/platform/vcl/ChildProcesses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace vcl;

namespace {

class IniFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = std::filesystem::temp_directory_path() /
               ("lw-ini-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(FDir);
        FFile = (FDir / "forminfo.ini").string();
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }
    void WriteFile(const std::string& text) { std::ofstream(FFile, std::ios::binary) << text; }
    std::string ReadFile() {
        std::ifstream in(FFile, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path FDir;
    std::string FFile;
};

std::vector<std::string> ListLines(TStrings& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        out.push_back(list.Get(i));
    return out;
}

const char* const SampleIni = "; placements\r\n"
                              "[frmGifMainPosition]\r\n"
                              "Left=10\r\n"
                              "Top = 20 \r\n"
                              "# kept comment\r\n"
                              "\r\n"
                              "[Other]\r\n"
                              "Key=Value\r\n";

} // namespace

TEST_F(IniFilesTest, WriteKeepsOtherSectionsCommentsAndLineEnds) {
    WriteFile(SampleIni);
    {
        TIniFile ini(FFile);
        EXPECT_EQ(ini.ReadInteger("FRMGIFMAINPOSITION", "top", -1), 20);
        ini.WriteInteger("frmGifMainPosition", "Left", -50);
        ini.WriteInteger("frmGifMainPosition", "State", 1);
        ini.WriteString("New", "Name", "x");
    }
    EXPECT_EQ(ReadFile(), "; placements\r\n"
                          "[frmGifMainPosition]\r\n"
                          "Left=-50\r\n"
                          "Top = 20 \r\n"
                          "State=1\r\n"
                          "# kept comment\r\n"
                          "\r\n"
                          "[Other]\r\n"
                          "Key=Value\r\n"
                          "\r\n"
                          "[New]\r\n"
                          "Name=x\r\n");
    // A second object sees the writes at once, and so does the first after a change by another.
    TIniFile a(FFile), b(FFile);
    EXPECT_EQ(a.ReadInteger("frmGifMainPosition", "Left", 0), -50);
    b.WriteBool("Other", "Flag", true);
    EXPECT_TRUE(a.ReadBool("Other", "Flag", false));
    b.EraseSection("New");
    b.DeleteKey("Other", "Key");
    EXPECT_FALSE(a.SectionExists("New"));
    EXPECT_FALSE(a.ValueExists("Other", "Key"));
    EXPECT_TRUE(a.ValueExists("Other", "flag"));
    // Writing the value a key already has leaves the file alone.
    struct stat before {
    }, after{};
    ::stat(FFile.c_str(), &before);
    a.WriteInteger("frmGifMainPosition", "Left", -50);
    ::stat(FFile.c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(IniFilesTest, TypedReadsAndDefaults) {
    WriteFile("[S]\nInt=42\nHex=0x1F\nDollar=$10\nBad=12abc\nTrue=1\nFalse=0\nWord=true\n"
              "Float=2.5\nEmpty=\nQuoted=\"  padded  \"\n");
    TMemIniFile ini(FFile);
    struct {
        const char* Key;
        int32_t Int;
        bool Bool;
    } cases[] = {{"Int", 42, true},  {"Hex", 31, true},     {"Dollar", 16, true},
                 {"Bad", -1, true},  {"True", 1, true},     {"False", 0, false},
                 {"Word", -1, true}, {"Missing", -1, true}, {"Empty", -1, true}};
    for (auto& c : cases) {
        EXPECT_EQ(ini.ReadInteger("S", c.Key, -1), c.Int) << c.Key;
        EXPECT_EQ(ini.ReadBool("S", c.Key, true), c.Bool) << c.Key;
    }
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Float", 0), 2.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Bad", 1.5), 1.5);
    EXPECT_EQ(ini.ReadString("S", "Quoted", ""), "  padded  ");
    EXPECT_EQ(ini.ReadString("S", "Empty", "d"), "");
    EXPECT_EQ(ini.ReadString("Nope", "Int", "d"), "d");

    // Values with blanks or quotes at the edges come back as written.
    for (const char* value : {"  lead", "trail ", "\"quoted\"", "", "a=b", "; not a comment"}) {
        ini.WriteString("W", "k", value);
        EXPECT_EQ(ini.ReadString("W", "k", "default"), value);
    }
}

TEST_F(IniFilesTest, SectionsListsAndMemoryRoundTrip) {
    WriteFile(SampleIni);
    TMemIniFile ini(FFile);
    TStringList list;
    ini.ReadSections(&list);
    EXPECT_EQ(ListLines(list), (std::vector<std::string>{"frmGifMainPosition", "Other"}));
    ini.ReadSection("frmgifmainposition", &list);
    EXPECT_EQ(ListLines(list), (std::vector<std::string>{"Left", "Top"}));
    ini.ReadSectionValues("frmGifMainPosition", &list);
    EXPECT_EQ(ListLines(list), (std::vector<std::string>{"Left=10", "Top=20"}));
    ini.ReadSection("Missing", &list);
    EXPECT_EQ(list.GetCount(), 0);

    ini.WriteBool("Other", "Flag", false);
    ini.EraseSection("frmGifMainPosition");
    EXPECT_EQ(ReadFile(), SampleIni); // nothing written before UpdateFile
    ini.UpdateFile();
    EXPECT_EQ(ReadFile(), "; placements\r\n[Other]\r\nKey=Value\r\nFlag=0\r\n");
    TMemIniFile again(FFile);
    EXPECT_FALSE(again.ReadBool("Other", "Flag", true));

    // A missing file is an empty one; UpdateFile creates it.
    std::string fresh = (FDir / "fresh.ini").string();
    TMemIniFile created(fresh);
    EXPECT_FALSE(created.SectionExists("S"));
    created.WriteInteger("S", "N", 5);
    created.UpdateFile();
    EXPECT_EQ(TIniFile(fresh).ReadInteger("S", "N", 0), 5);
}

TEST_F(IniFilesTest, DuplicatesAndOddLines) {
    WriteFile(
        "orphan=1\n[A]\nk=first\nk=second\nno equals sign\n[[weird]]\n[a]\nk=third\nz=9\n[ spaced ]\nx=1\n");
    TMemIniFile ini(FFile);
    EXPECT_FALSE(ini.ValueExists("", "orphan")); // keys before any section belong to none
    EXPECT_EQ(ini.ReadString("a", "K", ""), "first");
    EXPECT_FALSE(ini.ValueExists("A", "z")); // only the first section of a name counts
    EXPECT_TRUE(ini.SectionExists("[weird]"));
    EXPECT_EQ(ini.ReadInteger("spaced", "x", 0), 1);
    TStringList sections;
    ini.ReadSections(&sections);
    EXPECT_EQ(ListLines(sections), (std::vector<std::string>{"A", "[weird]", "spaced"}));
    ini.DeleteKey("A", "k"); // every copy goes
    EXPECT_FALSE(ini.ValueExists("A", "k"));
    ini.EraseSection("a"); // both sections named a
    ini.ReadSections(&sections);
    EXPECT_EQ(ListLines(sections), (std::vector<std::string>{"[weird]", "spaced"}));
    EXPECT_EQ(ini.GetText(), "orphan=1\n[[weird]]\n[ spaced ]\nx=1\n");
}

TEST_F(IniFilesTest, CorruptAndBinaryFilesReadWithoutCrash) {
    std::mt19937 random(1234);
    std::string garbage;
    for (int i = 0; i < 20000; ++i)
        garbage += char(random());
    garbage += "\n[Real]\nKey=Value\n";
    std::string cases[] = {
        garbage,
        std::string("\0\0\0[S]\0\nk=\0v\n", 13),
        "\xEF\xBB\xBF[Bom]\nk=1\n",
        "[",
        "]=[",
        "[unclosed\nk=v\n",
        std::string(100000, '['),
        "=\n==\n[S]\n=\n",
    };
    for (auto& text : cases) {
        WriteFile(text);
        TMemIniFile ini(FFile);
        TStringList sections, values;
        ini.ReadSections(&sections);
        for (int32_t i = 0; i < sections.GetCount(); ++i)
            ini.ReadSectionValues(sections.Get(i), &values);
        ini.ReadInteger("S", "k", 0);
        // What is written back reads the same.
        ini.UpdateFile();
        TMemIniFile again(FFile);
        TStringList sectionsAgain;
        again.ReadSections(&sectionsAgain);
        EXPECT_TRUE(sectionsAgain.Equals(&sections));
    }
    WriteFile(garbage);
    EXPECT_EQ(TMemIniFile(FFile).ReadString("Real", "Key", ""), "Value");
    WriteFile("\xEF\xBB\xBF[Bom]\nk=1\n");
    EXPECT_EQ(TMemIniFile(FFile).ReadInteger("Bom", "k", 0), 1);
}

TEST_F(IniFilesTest, WriteErrorsRaise) {
    WriteFile(SampleIni);
    TIniFile ini(FFile);
    // Values that would read back as other lines are refused, and the file stays as it was.
    EXPECT_THROW(ini.WriteString("S", "k", "two\nlines"), EIniFileException);
    EXPECT_THROW(ini.WriteString("S", "k=x", "v"), EIniFileException);
    EXPECT_THROW(ini.WriteString("S", "[k]", "v"), EIniFileException);
    EXPECT_THROW(ini.WriteString("S\n[T]", "k", "v"), EIniFileException);
    // Several values written as one change: one that cannot be stored writes none of them.
    EXPECT_THROW(ini.WriteSectionValues("S", {{"a", "1"}, {"k", "two\nlines"}}), EIniFileException);
    EXPECT_EQ(ReadFile(), SampleIni);

    // A folder that cannot be written to: a file stands where it should be.
    std::string blocked = (FDir / "blocked").string();
    std::ofstream(blocked) << "a file";
    TMemIniFile mem(blocked + "/x.ini");
    mem.WriteInteger("X", "Y", 1);
    EXPECT_THROW(mem.UpdateFile(), EIniFileException);
    // A file that exists but cannot be read is refused rather than replaced.
    EXPECT_THROW(TMemIniFile{FDir.string()}, EIniFileException);
    TIniFile unreadable(FDir.string());
    EXPECT_EQ(unreadable.ReadInteger("S", "k", 3), 3);
    EXPECT_THROW(unreadable.WriteInteger("S", "k", 1), EIniFileException);
    EXPECT_TRUE(std::filesystem::is_directory(FDir));
    TIniFile nowhere((FDir / "missing" / "x.ini").string());
    EXPECT_EQ(nowhere.ReadInteger("S", "k", 3), 3);
    EXPECT_THROW(nowhere.WriteInteger("S", "k", 1), EIniFileException);
}

// A FIFO, a device or a folder where the settings file should be reads as an unreadable file, at once (a FIFO's
// open would wait for a writer, /dev/zero's read never ends), and is left as it is.
TEST_F(IniFilesTest, SettingsThatAreNoRegularFileAreUnreadableAtOnce) {
    ASSERT_EQ(::mkfifo(FFile.c_str(), 0644), 0);
    for (const std::string& name : {FFile, std::string("/dev/zero"), FDir.string()}) {
        EXPECT_THROW(TMemIniFile{name}, EIniFileException) << name;
        TIniFile ini(name);
        EXPECT_EQ(ini.ReadInteger("S", "k", 3), 3) << name;
        EXPECT_THROW(ini.WriteInteger("S", "k", 1), EIniFileException) << name;
    }
    EXPECT_EQ(std::filesystem::status(FFile).type(), std::filesystem::file_type::fifo);
}

// Two programs writing one file at once, as two editors closing together write their window placements: every
// value of both is in the file, and the lock file beside it stays for the next time.
TEST_F(IniFilesTest, TwoProgramsWritingAtOnceKeepEveryValue) {
    constexpr int Values = 300;
    const std::filesystem::path dir = vcltest::ScratchFolder("lw-ini-together");
    const std::string file = (dir / "forminfo.ini").string();
    auto writer = [&](const std::string& name) {
        return [&, name] {
            TIniFile ini(file);
            for (int i = 0; i < Values; ++i)
                ini.WriteInteger(name + "Position", "Key" + std::to_string(i), i);
            return 0;
        };
    };
    EXPECT_EQ(vcltest::RunTogether({writer("frmA"), writer("frmB")}), (std::vector<int>{0, 0}));
    TMemIniFile saved(file);
    int kept = 0;
    for (const char* name : {"frmA", "frmB"})
        for (int i = 0; i < Values; ++i)
            kept += saved.ReadInteger(std::string(name) + "Position", "Key" + std::to_string(i), -1) == i;
    EXPECT_EQ(kept, 2 * Values);
    struct stat lock {};
    EXPECT_EQ(::stat((dir / ".forminfo.ini.lock").c_str(), &lock), 0);
    EXPECT_EQ(lock.st_mode & 0777 & ~0600, 0u);
    std::filesystem::remove_all(dir);
}

// A lock that cannot be had does not stop a write: a folder, a FIFO or a symbolic link in the lock file's place
// (a link is not followed: what it names is not made).
TEST_F(IniFilesTest, AWriteWithoutItsLockStillSaves) {
    const std::filesystem::path lock = FDir / ".forminfo.ini.lock";
    const std::filesystem::path named = FDir / "named-by-the-link";
    const std::function<void()> blockers[] = {
        [&] { std::filesystem::create_directory(lock); },
        [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); },
        [&] { std::filesystem::create_symlink(named, lock); },
    };
    int value = 0;
    for (const auto& block : blockers) {
        std::filesystem::remove_all(lock);
        block();
        TIniFile(FFile).WriteInteger("S", "k", ++value);
        EXPECT_EQ(TMemIniFile(FFile).ReadInteger("S", "k", 0), value);
        EXPECT_FALSE(std::filesystem::exists(named));
    }
}

// Another program whose save takes longer than any deadline a waiter could set for it (7 s here, held inside
// its read-merge-write) is waited for: the second write is made on the file that program saved, and both
// values stay. A writer that went on without the lock would have its value renamed over.
TEST_F(IniFilesTest, ASlowSaveIsWaitedForAndBothValuesStay) {
    WriteFile("[S]\nbefore=1\n");
    const pid_t child = vcltest::HoldLockInChild(FFile, [&] {
        TMemIniFile copy(FFile);
        copy.WriteInteger("S", "slow", 2);
        ::sleep(7);
        copy.UpdateFile();
    });
    ASSERT_GT(child, 0);
    TIniFile(FFile).WriteInteger("S", "waiting", 3);
    EXPECT_EQ(vcltest::ChildStatus(child), 0);
    TMemIniFile saved(FFile);
    EXPECT_EQ(saved.ReadInteger("S", "before", 0), 1);
    EXPECT_EQ(saved.ReadInteger("S", "slow", 0), 2);
    EXPECT_EQ(saved.ReadInteger("S", "waiting", 0), 3);
}

// A holder that never lets go (a stopped program) costs one wait of the patience in all, however many values
// are written meanwhile; the writes fail rather than write over what that program will save, and the first
// write after it let go saves at once.
TEST_F(IniFilesTest, AStuckHolderCostsOneWaitInAll) {
    WriteFile(SampleIni);
    const auto patience = TIniFileLock::SetPatience(std::chrono::seconds(1));
    const pid_t child = vcltest::HoldLockInChild(FFile, [] { ::raise(SIGSTOP); });
    ScopeExit restore([&]() noexcept {
        TIniFileLock::SetPatience(patience);
        ::kill(child, SIGCONT);
    });
    ASSERT_GT(child, 0);
    ASSERT_TRUE(vcltest::WaitStopped(child));
    constexpr int Writes = 20;
    const auto began = std::chrono::steady_clock::now();
    int failed = 0;
    for (int i = 0; i < Writes; ++i) {
        try {
            TIniFile(FFile).WriteInteger("S", "k" + std::to_string(i), i);
        } catch (const EIniFileException&) {
            ++failed;
        }
    }
    const auto waited = std::chrono::steady_clock::now() - began;
    EXPECT_EQ(failed, Writes);
    EXPECT_EQ(ReadFile(), SampleIni);
    EXPECT_GE(waited, std::chrono::seconds(1));
    // A wait for every write would take Writes seconds.
    EXPECT_LT(waited, std::chrono::seconds(Writes / 2));
    // The waiter given up on takes the lock once the holder lets go, and here holds it until the next write
    // is seen waiting for it: a lock this process's own waiter holds is no stuck holder, and is waited for.
    // (What the hook uses is its own: it may outlive a test that failed.)
    auto taken = std::make_shared<std::promise<void>>();
    TIniFileLock::SetAbandonedWaiterTestHook([taken, file = FFile] {
        taken->set_value();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!vcltest::LockShown(file, true) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ScopeExit unhooked([]() noexcept { TIniFileLock::SetAbandonedWaiterTestHook(nullptr); });
    ::kill(child, SIGCONT);
    EXPECT_EQ(vcltest::ChildStatus(child), 0);
    ASSERT_EQ(taken->get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    TIniFile(FFile).WriteInteger("S", "after", 1);
    EXPECT_EQ(TMemIniFile(FFile).ReadInteger("S", "after", 0), 1);
}

namespace {

// The words of a failed write, or "" when it succeeded.
std::string WriteRefusal(const std::string& file, const std::string& key) {
    try {
        TIniFile(file).WriteInteger("S", key, 1);
    } catch (const EIniFileException& e) {
        return e.Message();
    }
    return std::string();
}

} // namespace

// A holder given up on (stopped with the lock held) is refused at once while it holds the lock without a
// break, in words that say so. Continued, it saves under that lock and keeps it a while, then goes on saving,
// each save in a hold of its own: from its first save on, its holds are waited for as any holder's, and every
// value written meanwhile, 50 ms apart, stays.
TEST_F(IniFilesTest, AHolderGivenUpOnThatGoesOnIsWaitedForAgain) {
    using namespace std::chrono_literals;
    WriteFile("[S]\nbefore=1\n");
    const auto patience = TIniFileLock::SetPatience(3s);
    ScopeExit restore([&]() noexcept { TIniFileLock::SetPatience(patience); });
    std::vector<vcltest::THoldTurn> turns{{true, 0ms, true, 1000ms}};
    turns.resize(31, {false, 0ms, true, 40ms});
    vcltest::TChild holder(vcltest::HolderInTurns(FFile, "Holder", turns, 10ms));
    ASSERT_GT(holder.Pid(), 0);
    EXPECT_NE(WriteRefusal(FFile, "given").find("another program has held its lock for long"),
              std::string::npos);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_NE(
        WriteRefusal(FFile, "again").find("given up on earlier for holding its lock for long still holds"),
        std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - began, 500ms);
    ::kill(holder.Pid(), SIGCONT);
    // Its first save is there while it still holds that lock.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (ReadFile().find("H0=") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(vcltest::LockHolderPid(FFile), holder.Pid());
    constexpr int Writes = 20;
    std::vector<std::string> refused;
    for (int i = 0; i < Writes; ++i) {
        if (std::string words = WriteRefusal(FFile, "k" + std::to_string(i)); !words.empty())
            refused.push_back(words);
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(refused.empty()) << refused.size() << " refused, the first: " << refused.front();
    EXPECT_EQ(holder.Status(), 0);
    TMemIniFile saved(FFile);
    EXPECT_EQ(saved.ReadInteger("S", "before", 0), 1);
    for (int i = 0; i < Writes; ++i)
        EXPECT_EQ(saved.ReadInteger("S", "k" + std::to_string(i), 0), 1) << i;
    for (int i = 0; i < int(turns.size()); ++i)
        EXPECT_EQ(saved.ReadInteger("Holder", "H" + std::to_string(i), -1), i) << i;
    EXPECT_FALSE(saved.ValueExists("S", "given") || saved.ValueExists("S", "again"));
}

// A holder that keeps the lock past the patience without saving is given up on; it lets go without saving
// (the file stays the same), and a moment later holds the lock again, as long as a slow save. A write made
// during that second hold waits for it, as for any holder.
TEST_F(IniFilesTest, AHolderGivenUpOnThatLetGoIsWaitedForInItsNextHold) {
    using namespace std::chrono_literals;
    WriteFile("[S]\nbefore=1\n");
    const auto patience = TIniFileLock::SetPatience(1500ms);
    auto taken = std::make_shared<std::promise<void>>();
    TIniFileLock::SetAbandonedWaiterTestHook([taken] { taken->set_value(); });
    ScopeExit unhooked([]() noexcept { TIniFileLock::SetAbandonedWaiterTestHook(nullptr); });
    ScopeExit restore([&]() noexcept { TIniFileLock::SetPatience(patience); });
    vcltest::TChild holder(
        vcltest::HolderInTurns(FFile, "Holder", {{false, 2500ms, false}, {false, 800ms, false}}, 300ms));
    ASSERT_GT(holder.Pid(), 0);
    EXPECT_NE(WriteRefusal(FFile, "given").find("another program has held its lock for long"),
              std::string::npos);
    // The waiter given up on takes the lock once the holder lets go; then the holder holds it again.
    ASSERT_EQ(taken->get_future().wait_for(10s), std::future_status::ready);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    bool again = false;
    while (!(again = vcltest::LockHolderPid(FFile) == holder.Pid()) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    ASSERT_TRUE(again);
    EXPECT_EQ(ReadFile(), "[S]\nbefore=1\n");
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(WriteRefusal(FFile, "during"), "");
    EXPECT_GE(std::chrono::steady_clock::now() - began, 200ms);
    EXPECT_EQ(holder.Status(), 0);
    TMemIniFile saved(FFile);
    EXPECT_EQ(saved.ReadInteger("S", "during", 0), 1);
    EXPECT_FALSE(saved.ValueExists("S", "given"));
}

// The holder given up on is killed, letting go without saving (the file stays as it was), and another program
// then holds the lock inside its save, longer than a save takes: the next write waits for that one as for any
// holder, and every value stays.
TEST_F(IniFilesTest, AHolderAfterTheStuckOneIsWaitedFor) {
    WriteFile("[S]\nbefore=1\n");
    vcltest::TStuckHolder stuck(FFile, std::chrono::seconds(5));
    ASSERT_GT(stuck.Pid(), 0);
    EXPECT_THROW(TIniFile(FFile).WriteInteger("S", "given", 1), EIniFileException);
    // The waiter given up on takes the lock once the holder is gone and lets it go; a child forked before
    // that would keep its descriptor, and with it the lock.
    auto taken = std::make_shared<std::promise<void>>();
    TIniFileLock::SetAbandonedWaiterTestHook([taken] { taken->set_value(); });
    ScopeExit unhooked([]() noexcept { TIniFileLock::SetAbandonedWaiterTestHook(nullptr); });
    stuck.Kill();
    ASSERT_EQ(taken->get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    while (vcltest::LockShown(FFile, false))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const pid_t slow = vcltest::HoldLockInChild(FFile, [&] {
        TMemIniFile copy(FFile);
        copy.WriteInteger("S", "slow", 2);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        copy.UpdateFile();
    });
    ASSERT_GT(slow, 0);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_NO_THROW(TIniFile(FFile).WriteInteger("S", "after", 3));
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(500));
    EXPECT_EQ(vcltest::ChildStatus(slow), 0);
    TMemIniFile saved(FFile);
    EXPECT_EQ(saved.ReadInteger("S", "before", 0), 1);
    EXPECT_EQ(saved.ReadInteger("S", "slow", 0), 2);
    EXPECT_EQ(saved.ReadInteger("S", "after", 0), 3);
    EXPECT_FALSE(saved.ValueExists("S", "given"));
}
