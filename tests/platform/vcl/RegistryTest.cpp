#include "platform/vcl/Registry.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/IniFiles.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/StringList.h"
#include "tests/platform/vcl/ChildProcesses.h"
#include "tests/platform/vcl/ErrorOf.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace vcl;
using vcltest::ErrorOf;
using vcltest::RunTogether;
using vcltest::RunUnprivileged;
using vcltest::WorkWithHome;

namespace {

const char* const SettingsKey = "\\Software\\Quorvane Software\\Loomwick\\Settings";

// Points the store at a fresh folder for each test.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        FOldConfig = old ? old : "";
        FHadConfig = old != nullptr;
        FDir = std::filesystem::temp_directory_path() /
               ("lw-registry-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(FDir);
        std::filesystem::create_directories(FDir);
        ::setenv("XDG_CONFIG_HOME", FDir.c_str(), 1);
        FFile = (FDir / "loomwick" / "registry.ini").string();
    }
    void TearDown() override {
        std::filesystem::remove_all(FDir);
        if (FHadConfig)
            ::setenv("XDG_CONFIG_HOME", FOldConfig.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    std::string ReadFile() {
        std::ifstream in(FFile, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> Names(const std::function<void(TStrings*)>& fill) {
        TStringList list;
        fill(&list);
        std::vector<std::string> out;
        for (int32_t i = 0; i < list.GetCount(); ++i)
            out.push_back(list.Get(i));
        std::sort(out.begin(), out.end());
        return out;
    }
    std::filesystem::path FDir;
    std::string FFile, FOldConfig;
    bool FHadConfig = false;
};

} // namespace

TEST_F(RegistryTest, RoundTripOfEveryTypeThroughTheFile) {
    const unsigned char glyph[] = {0x42, 0x4D, 0x00, 0xFF, 0x0A};
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(SettingsKey, true));
        EXPECT_EQ(reg.GetCurrentPath(), "Software\\Quorvane Software\\Loomwick\\Settings");
        reg.WriteString("PaletteType", "2");
        reg.WriteString("Caption", "  Main menu\r\nline 2 ");
        reg.WriteString("Tricky", "dword:5");
        reg.WriteString("", "default value");
        reg.WriteString("na=me", "odd name");
        reg.WriteInteger("MaxColorCount", 256);
        reg.WriteInteger("Negative", -7);
        reg.WriteBool("ClipFrame", true);
        reg.WriteBinaryData("UserGlyph", glyph, sizeof glyph);
        reg.WriteBinaryData("Empty", glyph, 0);
        EXPECT_FALSE(std::filesystem::exists(FFile)); // lazy: nothing written before the key closes
    }
    std::string file = ReadFile();
    EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\Quorvane Software\\Loomwick\\Settings]"),
              std::string::npos);
    EXPECT_NE(file.find("PaletteType=2\n"), std::string::npos);
    EXPECT_NE(file.find("MaxColorCount=dword:256\n"), std::string::npos);

    // A process starting afresh would read the file; simulate by pointing elsewhere and back.
    ::setenv("XDG_CONFIG_HOME", (FDir / "elsewhere").c_str(), 1);
    EXPECT_FALSE(TRegistry().KeyExists(SettingsKey));
    ::setenv("XDG_CONFIG_HOME", FDir.c_str(), 1);

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(SettingsKey));
    EXPECT_EQ(reg.ReadString("PaletteType"), "2");
    EXPECT_EQ(reg.ReadString("Caption"), "  Main menu\r\nline 2 ");
    EXPECT_EQ(reg.ReadString("Tricky"), "dword:5");
    EXPECT_EQ(reg.ReadString(""), "default value");
    EXPECT_EQ(reg.ReadString("NA=ME"), "odd name");
    EXPECT_EQ(reg.ReadInteger("MaxColorCount"), 256);
    EXPECT_EQ(reg.ReadInteger("Negative"), -7);
    EXPECT_TRUE(reg.ReadBool("ClipFrame"));
    unsigned char buffer[16] = {};
    EXPECT_EQ(reg.GetDataSize("UserGlyph"), 5);
    EXPECT_EQ(reg.ReadBinaryData("UserGlyph", buffer, sizeof buffer), 5);
    EXPECT_EQ(std::memcmp(buffer, glyph, 5), 0);
    EXPECT_EQ(reg.ReadBinaryData("Empty", buffer, sizeof buffer), 0);
    EXPECT_EQ(reg.GetDataSize("PaletteType"), 2); // with its terminating zero
    EXPECT_EQ(reg.GetDataSize("MaxColorCount"), 4);
    EXPECT_EQ(reg.GetDataSize("Missing"), -1);
    EXPECT_EQ(reg.GetDataType("UserGlyph"), rdBinary);
    EXPECT_EQ(Names([&](TStrings* s) { reg.GetValueNames(s); }),
              (std::vector<std::string>{"", "Caption", "ClipFrame", "Empty", "MaxColorCount", "Negative",
                                        "PaletteType", "Tricky", "UserGlyph", "na=me"}));
    // Read-only: writes are refused.
    EXPECT_EQ(ErrorOf([&] { reg.WriteInteger("X", 1); }), "Failed to set data for 'X'");
}

TEST_F(RegistryTest, MissingValuesAndWrongTypesRaise) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(SettingsKey, true));
    reg.WriteString("Text", "12");
    reg.WriteInteger("Number", 12);
    unsigned char small[2];
    reg.WriteBinaryData("Blob", "abcd", 4);
    struct {
        const char* What;
        std::function<void()> Read;
        const char* Error;
    } cases[] = {
        {"missing string", [&] { reg.ReadString("Nope"); }, "Invalid data type for 'Nope'"},
        {"missing integer", [&] { reg.ReadInteger("Nope"); }, "Invalid data type for 'Nope'"},
        {"integer as string", [&] { reg.ReadString("Number"); }, "Invalid data type for 'Number'"},
        {"string as integer", [&] { reg.ReadInteger("Text"); }, "Invalid data type for 'Text'"},
        {"string as bool", [&] { reg.ReadBool("Text"); }, "Invalid data type for 'Text'"},
        {"blob as string", [&] { reg.ReadString("Blob"); }, "Invalid data type for 'Blob'"},
        {"buffer too small", [&] { reg.ReadBinaryData("Blob", small, 2); }, "Invalid data type for 'Blob'"},
        {"string as blob", [&] { reg.ReadBinaryData("Text", small, 2); }, "Invalid data type for 'Text'"},
    };
    for (auto& c : cases)
        EXPECT_EQ(ErrorOf(c.Read), c.Error) << c.What;
    EXPECT_TRUE(reg.ValueExists("text"));
    EXPECT_TRUE(reg.DeleteValue("Text"));
    EXPECT_FALSE(reg.DeleteValue("Text"));
    EXPECT_FALSE(reg.ValueExists("Text"));

    TRegistry closed;
    EXPECT_EQ(ErrorOf([&] { closed.ReadString("Text"); }), "Invalid data type for 'Text'");
    EXPECT_EQ(ErrorOf([&] { closed.WriteString("Text", "x"); }), "Failed to set data for 'Text'");
}

TEST_F(RegistryTest, KeysRelativeAbsoluteAndDeletedWithSubKeys) {
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("\\Software\\Layout", false));
    ASSERT_TRUE(reg.OpenKey("\\Software\\Layout", true));
    ASSERT_TRUE(reg.OpenKey("Bar0\\ItemLink0", true)); // relative to the open key
    EXPECT_EQ(reg.GetCurrentPath(), "Software\\Layout\\Bar0\\ItemLink0");
    reg.WriteString("ItemName", "btnOpen");
    ASSERT_TRUE(reg.OpenKey("\\Software\\Layout\\Bar1\\", true)); // a trailing "\" is dropped
    reg.WriteInteger("Row", 1);
    ASSERT_TRUE(reg.OpenKey("\\software\\LAYOUT", false)); // names compare without case
    EXPECT_EQ(Names([&](TStrings* s) { reg.GetKeyNames(s); }), (std::vector<std::string>{"Bar0", "Bar1"}));
    EXPECT_TRUE(reg.HasSubKeys());
    EXPECT_TRUE(reg.KeyExists("Bar0\\ItemLink0"));
    EXPECT_TRUE(reg.KeyExists("\\Software"));
    EXPECT_FALSE(reg.KeyExists("Bar2"));
    EXPECT_FALSE(reg.OpenKey("\\Software\\\\Layout", true)); // an empty name inside a path

    // Another TRegistry of the process sees the writes at once.
    TRegistry other;
    ASSERT_TRUE(other.OpenKey("\\Software\\Layout\\Bar0\\ItemLink0", false));
    EXPECT_EQ(other.ReadString("ItemName"), "btnOpen");

    EXPECT_TRUE(reg.DeleteKey("Bar0"));
    EXPECT_FALSE(reg.KeyExists("Bar0\\ItemLink0"));
    EXPECT_FALSE(reg.DeleteKey("Bar0"));
    EXPECT_EQ(Names([&](TStrings* s) { reg.GetKeyNames(s); }), (std::vector<std::string>{"Bar1"}));
    // The other object's key is gone: writing to it fails instead of bringing it back.
    EXPECT_THROW(other.WriteString("ItemName", "x"), ERegistryException);
    EXPECT_FALSE(reg.KeyExists("Bar0"));

    // Other roots live under their own names.
    {
        TRegistry machine;
        machine.SetRootKey(HKEY_LOCAL_MACHINE);
        EXPECT_FALSE(machine.KeyExists("\\Software\\Layout"));
        ASSERT_TRUE(machine.OpenKey("\\Software\\Layout", true));
        machine.WriteBool("Flag", false);
        machine.CloseKey();
    } // saved when freed
    EXPECT_NE(ReadFile().find("[HKEY_LOCAL_MACHINE\\Software\\Layout]"), std::string::npos);
}

TEST_F(RegistryTest, StoreFileKeepsUnrelatedSectionsAndIsReadTolerantly) {
    std::filesystem::create_directories(FDir / "loomwick");
    {
        std::ofstream(FFile, std::ios::binary) << "; written by hand\n"
                                                  "[HKEY_CURRENT_USER\\Software\\Other]\n"
                                                  "Keep=this\n"
                                                  "Hex=hex:zz\n"
                                                  "Number=dword:notanumber\n"
                                                  "garbage line\n"
                                                  "[Not a key at all]\n"
                                                  "x=1\n";
    }
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Other", false));
        EXPECT_EQ(reg.ReadString("Keep"), "this");
        EXPECT_EQ(reg.GetDataType("Hex"), rdUnknown); // damaged values read as unknown, not as garbage
        EXPECT_THROW(reg.ReadInteger("Number"), ERegistryException);
        ASSERT_TRUE(reg.OpenKey("\\Software\\Mine", true));
        reg.WriteInteger("Value", 3);
    }
    std::string file = ReadFile();
    EXPECT_EQ(file.rfind("; written by hand\n[HKEY_CURRENT_USER\\Software\\Other]\nKeep=this\n", 0), 0u);
    EXPECT_NE(file.find("garbage line\n[Not a key at all]\nx=1\n"), std::string::npos);
    EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\Mine]\nValue=dword:3\n"), std::string::npos);

    // Another program changing the file is noticed when nothing is pending.
    {
        TMemIniFile ini(FFile);
        ini.WriteString("HKEY_CURRENT_USER\\Software\\Mine", "Added", "outside");
        ini.UpdateFile();
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Mine", false));
    EXPECT_EQ(reg.ReadString("Added"), "outside");
}

TEST_F(RegistryTest, UnwritableStoreKeepsChangesPending) {
    // A file where the store's folder should be: nothing can be saved, whoever runs the test.
    std::ofstream((FDir / "loomwick").string()) << "in the way";
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Pending", true));
        reg.WriteInteger("N", 1);
        reg.CloseKey(); // cannot save: no exception, the change stays
        EXPECT_EQ(reg.GetCurrentKey(), nullptr);
        TRegistry eager;
        eager.SetLazyWrite(false);
        ASSERT_TRUE(eager.OpenKey("\\Software\\Pending", false));
        EXPECT_THROW(eager.WriteInteger("M", 2), ERegistryException);
    }
    std::filesystem::remove(FDir / "loomwick");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Pending", false));
    EXPECT_EQ(reg.ReadInteger("N"), 1);
    EXPECT_FALSE(reg.ValueExists("M")); // the failed write is undone
    reg.CloseKey();
    EXPECT_NE(ReadFile().find("N=dword:1"), std::string::npos);
}

TEST_F(RegistryTest, PendingChangesAreSavedAtExit) {
    // In a child process: one save on close, a second change left pending (within the second), and an
    // exit that never frees the TRegistry.
    EXPECT_EXIT(
        {
            auto* reg = new TRegistry;
            reg->OpenKey("\\Software\\Exit", true);
            reg->WriteInteger("First", 1);
            reg->CloseKey();
            reg->OpenKey("\\Software\\Exit", false);
            reg->WriteInteger("Second", 2);
            reg->CloseKey();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::string file = ReadFile();
    EXPECT_NE(file.find("First=dword:1"), std::string::npos);
    EXPECT_NE(file.find("Second=dword:2"), std::string::npos);
}

// A store its user may not read (mode 0200) reads as empty, and no change is written over the values in it:
// not at a key's close, not at exit, and a write with LazyWrite off fails.
TEST_F(RegistryTest, AStoreThatCannotBeReadIsNeverWrittenOver) {
    std::filesystem::create_directories(FDir / "loomwick");
    const std::string kept = "[HKEY_CURRENT_USER\\Software\\Quorvane Software\\Loomwick\\Settings]\n"
                             "PaletteType=2\nMaxColorCount=dword:64\n";
    std::ofstream(FFile, std::ios::binary) << kept;
    ASSERT_EQ(::chmod(FFile.c_str(), 0200), 0);
    const int status = RunUnprivileged(FDir, [] {
        TRegistry reg;
        if (!reg.OpenKey(SettingsKey, true) || reg.ValueExists("PaletteType"))
            return 1;
        reg.WriteInteger("AskPalette", 0);
        reg.CloseKey();
        TRegistry eager;
        eager.SetLazyWrite(false);
        if (!eager.OpenKey(SettingsKey, true))
            return 2;
        try {
            eager.WriteInteger("AskSize", 0);
            return 3;
        } catch (const ERegistryException&) {
        }
        return 0; // the pending change meets the file once more at exit
    });
    EXPECT_EQ(status, 0);
    ASSERT_EQ(::chmod(FFile.c_str(), 0600), 0);
    EXPECT_EQ(ReadFile(), kept);
}

// Without a home (HOME unset, empty or relative, no passwd entry) the settings stay in memory: no file is
// named, none is written in a shared folder or in the working folder.
TEST_F(RegistryTest, WithoutAHomeTheSettingsStayInMemory) {
    const uid_t homeless = 54321;
    if (::geteuid() != 0 || ::getpwuid(homeless))
        GTEST_SKIP()
            << "a user without a passwd entry needs the super-user to become one, and uid 54321 free";
    const std::filesystem::path work = FDir / "work";
    std::filesystem::create_directories(work);
    for (const char* home : {static_cast<const char*>(nullptr), "", ".", "rel/dir"}) {
        const int status = RunUnprivileged(
            FDir,
            [&] {
                if (!WorkWithHome(work, home))
                    return 4;
                if (!TRegistry::StoreFileName().empty())
                    return 1;
                TRegistry reg;
                reg.SetLazyWrite(false);
                if (!reg.OpenKey(SettingsKey, true))
                    return 2;
                reg.WriteInteger("MaxColorCount", 64);
                reg.CloseKey();
                TRegistry again;
                return again.OpenKeyReadOnly(SettingsKey) && again.ReadInteger("MaxColorCount") == 64 ? 0 : 3;
            },
            homeless);
        EXPECT_EQ(status, 0) << "HOME=" << (home ? home : "(unset)");
        EXPECT_TRUE(std::filesystem::is_empty(work)) << "HOME=" << (home ? home : "(unset)");
    }
}

// A relative HOME counts as none: the settings go to the passwd entry's home, as without HOME, never below
// the working folder.
TEST_F(RegistryTest, ARelativeHomeCountsAsNone) {
    ::unsetenv("XDG_CONFIG_HOME");
    const char* old = std::getenv("HOME");
    const std::string oldHome = old ? old : "";
    const struct passwd* entry = ::getpwuid(::getuid());
    const std::string expected = entry && entry->pw_dir && entry->pw_dir[0] == '/'
                                     ? (std::filesystem::path(entry->pw_dir) / ".config/loomwick/registry.ini").string()
                                     : std::string();
    for (const char* home : {".", "rel/dir", ""}) {
        ::setenv("HOME", home, 1);
        EXPECT_EQ(TRegistry::StoreFileName(), expected) << "HOME=" << home;
    }
    ::setenv("HOME", "/home/someone/", 1);
    EXPECT_EQ(TRegistry::StoreFileName(), "/home/someone/.config/loomwick/registry.ini");
    if (old)
        ::setenv("HOME", oldHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

// A save merges the process's changes into the file as it is then: what another program wrote meanwhile
// stays, and what this process deleted does not come back from the file.
TEST_F(RegistryTest, ASaveKeepsWhatAnotherProgramWroteMeanwhile) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Mine", true));
        reg.WriteInteger("Gone", 1);
        reg.WriteInteger("Stays", 2);
        ASSERT_TRUE(reg.OpenKey("\\Software\\Mine\\Old\\Below", true));
        reg.WriteInteger("Deep", 3);
    }
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Mine", false));
        EXPECT_TRUE(reg.DeleteValue("Gone"));
        EXPECT_TRUE(reg.DeleteKey("Old"));
        reg.WriteString("New", "mine");
        // Another program saves while these changes are pending.
        TMemIniFile other(FFile);
        other.WriteString("HKEY_CURRENT_USER\\Software\\Mine", "Theirs", "dword:7");
        other.WriteString("HKEY_CURRENT_USER\\Software\\Theirs", "Value", "dword:8");
        other.UpdateFile();
    } // saved when freed
    // As read afresh by a program that starts now.
    TMemIniFile saved(FFile);
    const std::string mine = "HKEY_CURRENT_USER\\Software\\Mine";
    EXPECT_EQ(saved.ReadString(mine, "Theirs", ""), "dword:7");
    EXPECT_EQ(saved.ReadString("HKEY_CURRENT_USER\\Software\\Theirs", "Value", ""), "dword:8");
    EXPECT_EQ(saved.ReadString(mine, "New", ""), "mine");
    EXPECT_EQ(saved.ReadString(mine, "Stays", ""), "dword:2");
    EXPECT_FALSE(saved.ValueExists(mine, "Gone"));
    EXPECT_FALSE(saved.SectionExists(mine + "\\Old"));
    EXPECT_FALSE(saved.SectionExists(mine + "\\Old\\Below"));
    // And the process sees the other program's values too.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Mine"));
    EXPECT_EQ(reg.ReadInteger("Theirs"), 7);
}

// Two programs writing the store at once, each value saved at once: every value of both is in the file.
TEST_F(RegistryTest, TwoProgramsWritingAtOnceKeepEveryValue) {
    constexpr int Values = 300;
    const std::filesystem::path dir = vcltest::ScratchFolder("lw-registry-together");
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    auto writer = [](const std::string& name) {
        return [name] {
            TRegistry reg;
            reg.SetLazyWrite(false);
            if (!reg.OpenKey(SettingsKey, true))
                return 1;
            for (int i = 0; i < Values; ++i)
                reg.WriteInteger(name + std::to_string(i), i);
            return 0;
        };
    };
    EXPECT_EQ(RunTogether({writer("A"), writer("B")}), (std::vector<int>{0, 0}));
    TMemIniFile saved((dir / "loomwick" / "registry.ini").string());
    const std::string section = std::string("HKEY_CURRENT_USER") + SettingsKey;
    int kept = 0;
    for (const char* name : {"A", "B"})
        for (int i = 0; i < Values; ++i)
            kept += saved.ReadString(section, name + std::to_string(i), "") == "dword:" + std::to_string(i);
    EXPECT_EQ(kept, 2 * Values);
    std::filesystem::remove_all(dir);
}

// A FIFO in the store's place reads as an empty store at once (its open would wait for a writer), and a save
// leaves it as it is.
TEST_F(RegistryTest, StoreThatIsAFifoReadsEmptyAtOnce) {
    std::filesystem::create_directories(FDir / "loomwick");
    ASSERT_EQ(::mkfifo(FFile.c_str(), 0644), 0);
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("\\Software\\Loomwick", false));
    reg.SetLazyWrite(false);
    ASSERT_TRUE(reg.OpenKey("\\Software\\Loomwick", true));
    EXPECT_THROW(reg.WriteInteger("N", 1), ERegistryException);
    EXPECT_EQ(std::filesystem::status(FFile).type(), std::filesystem::file_type::fifo);
}

// A store whose lock is held by a program that never lets go (a stopped one) costs a program one wait of the
// patience in all: one that writes many values, each through a TRegistry of its own, and ends is done in
// about one wait, far from one a value, leaving that program's file as it was. A program that goes on keeps its changes pending
// and saves them once the lock is let go.
TEST_F(RegistryTest, AStuckHolderCostsOneWaitAndNoValue) {
    std::filesystem::create_directories(FDir / "loomwick");
    std::ofstream(FFile) << "[HKEY_CURRENT_USER\\Software\\Theirs]\nValue=dword:1\n";
    const std::string before = ReadFile();
    const auto patience = TIniFileLock::SetPatience(std::chrono::seconds(2));
    const pid_t holder = vcltest::HoldLockInChild(FFile, [] { ::raise(SIGSTOP); });
    ScopeExit restore([&]() noexcept {
        TIniFileLock::SetPatience(patience);
        ::kill(holder, SIGCONT);
    });
    ASSERT_GT(holder, 0);
    ASSERT_TRUE(vcltest::WaitStopped(holder));
    constexpr int Values = 30;
    auto writeValues = [] {
        for (int i = 0; i < Values; ++i) {
            TRegistry reg;
            if (!reg.OpenKey(SettingsKey, true))
                return false;
            reg.WriteInteger("V" + std::to_string(i), i);
        }
        return true;
    };
    // A program that writes and ends (its end saves what is pending, once more).
    const auto began = std::chrono::steady_clock::now();
    const pid_t writer = ::fork();
    if (writer == 0)
        std::exit(writeValues() ? 0 : 1);
    EXPECT_EQ(vcltest::ChildStatus(writer), 0);
    const auto took = std::chrono::steady_clock::now() - began;
    // A wait for every value would take Values times the patience; the child's start and end take some
    // seconds of their own on a busy machine.
    EXPECT_GE(took, std::chrono::seconds(2));
    EXPECT_LT(took, std::chrono::seconds(Values));
    EXPECT_EQ(ReadFile(), before);
    // This one goes on: its values wait in memory.
    ASSERT_TRUE(writeValues());
    EXPECT_EQ(ReadFile(), before);
    ::kill(holder, SIGCONT);
    EXPECT_EQ(vcltest::ChildStatus(holder), 0);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKeyReadOnly(SettingsKey));
    } // freed: saves
    TMemIniFile saved(FFile);
    const std::string section = std::string("HKEY_CURRENT_USER") + SettingsKey;
    for (int i = 0; i < Values; ++i)
        EXPECT_EQ(saved.ReadString(section, "V" + std::to_string(i), ""), "dword:" + std::to_string(i)) << i;
    EXPECT_EQ(saved.ReadString("HKEY_CURRENT_USER\\Software\\Theirs", "Value", ""), "dword:1");
}

namespace {

// A program (a child process) that writes Mine through a TRegistry and frees it, then, once told to (End),
// ends, saving what is pending. A program the test did not tell is killed when it is freed.
class TProgramWritingMine {
public:
    TProgramWritingMine() {
        int given[2], go[2];
        if (::pipe(given) != 0)
            return;
        if (::pipe(go) != 0) {
            ::close(given[0]);
            ::close(given[1]);
            return;
        }
        const pid_t program = ::fork();
        if (program == 0) {
            ::close(given[0]);
            ::close(go[1]); // a test that ends first ends the read below
            {
                TRegistry reg;
                if (!reg.OpenKey(SettingsKey, true))
                    std::_Exit(1);
                reg.WriteInteger("Mine", 7);
            } // freed: a save that gives up on the lock's holder keeps the change pending
            char byte = 0;
            if (::write(given[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1)
                std::_Exit(2);
            std::exit(0); // saves what is pending
        }
        ::close(given[1]);
        ::close(go[0]);
        FGiven = given[0];
        FGo = go[1];
        FProgram = std::make_unique<vcltest::TChild>(program);
    }
    ~TProgramWritingMine() {
        for (int fd : {FGiven, FGo})
            if (fd >= 0)
                ::close(fd);
    }
    TProgramWritingMine(const TProgramWritingMine&) = delete;
    TProgramWritingMine& operator=(const TProgramWritingMine&) = delete;
    // Waits until it has written Mine and freed its TRegistry; false when it did not.
    bool Written() {
        char byte = 0;
        return FProgram && FProgram->Pid() > 0 && ::read(FGiven, &byte, 1) == 1;
    }
    // Tells it to end, and waits for that: its exit status.
    int End() {
        char byte = 0;
        if (!FProgram || ::write(FGo, &byte, 1) != 1)
            return 255;
        return FProgram->Status();
    }

private:
    int FGiven = -1, FGo = -1;
    std::unique_ptr<vcltest::TChild> FProgram;
};

} // namespace

// A program whose change a stuck holder kept out of the file: the holder is then killed, letting go without
// saving, and another program holds the lock inside its save, longer than a save takes. The program's exit
// waits for that one as for any holder and saves the change; both programs' values stay.
TEST_F(RegistryTest, AHolderAfterTheStuckOneIsWaitedForAtExit) {
    std::filesystem::create_directories(FDir / "loomwick");
    std::ofstream(FFile) << "[HKEY_CURRENT_USER\\Software\\Theirs]\nValue=dword:1\n";
    vcltest::TStuckHolder stuck(FFile, std::chrono::seconds(5));
    ASSERT_GT(stuck.Pid(), 0);
    TProgramWritingMine program;
    ASSERT_TRUE(program.Written());
    EXPECT_EQ(ReadFile().find("Mine"), std::string::npos);
    stuck.Kill();
    const pid_t slow = vcltest::HoldLockInChild(FFile, [&] {
        TMemIniFile copy(FFile);
        copy.WriteString("HKEY_CURRENT_USER\\Software\\Slow", "Value", "dword:2");
        std::this_thread::sleep_for(std::chrono::seconds(1));
        copy.UpdateFile();
    });
    ASSERT_GT(slow, 0);
    EXPECT_EQ(program.End(), 0);
    EXPECT_EQ(vcltest::ChildStatus(slow), 0);
    TMemIniFile saved(FFile);
    EXPECT_EQ(saved.ReadString(std::string("HKEY_CURRENT_USER") + SettingsKey, "Mine", ""), "dword:7");
    EXPECT_EQ(saved.ReadString("HKEY_CURRENT_USER\\Software\\Slow", "Value", ""), "dword:2");
    EXPECT_EQ(saved.ReadString("HKEY_CURRENT_USER\\Software\\Theirs", "Value", ""), "dword:1");
}

// A program whose change a holder kept out of the file, holding the lock past the patience: the holder then
// saves, lets go, and a moment later holds the lock again, as long as a slow save. The program ends during
// that second hold: its exit waits for it, as for any holder, and saves the change; every value stays.
TEST_F(RegistryTest, AHolderGivenUpOnThatSavedIsWaitedForAtExit) {
    using namespace std::chrono_literals;
    std::filesystem::create_directories(FDir / "loomwick");
    std::ofstream(FFile) << "[HKEY_CURRENT_USER\\Software\\Theirs]\nValue=dword:1\n";
    const auto patience = TIniFileLock::SetPatience(1500ms);
    ScopeExit restore([&]() noexcept { TIniFileLock::SetPatience(patience); });
    const std::string holderKey = "HKEY_CURRENT_USER\\Software\\Holder";
    // Its second hold writes H1 at once and keeps the lock a while: H1 in the file while it holds the lock
    // tells that hold from the first.
    vcltest::TChild holder(
        vcltest::HolderInTurns(FFile, holderKey, {{false, 3000ms, true}, {false, 0ms, true, 800ms}}, 300ms));
    ASSERT_GT(holder.Pid(), 0);
    TProgramWritingMine program;
    ASSERT_TRUE(program.Written());
    EXPECT_EQ(ReadFile().find("Mine"), std::string::npos);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    bool again = false;
    while (!(again = ReadFile().find("H1=") != std::string::npos &&
                     vcltest::LockHolderPid(FFile) == holder.Pid()) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    ASSERT_TRUE(again);
    EXPECT_EQ(program.End(), 0);
    EXPECT_EQ(holder.Status(), 0);
    TMemIniFile saved(FFile);
    EXPECT_EQ(saved.ReadString(std::string("HKEY_CURRENT_USER") + SettingsKey, "Mine", ""), "dword:7");
    EXPECT_EQ(saved.ReadInteger(holderKey, "H0", -1), 0);
    EXPECT_EQ(saved.ReadInteger(holderKey, "H1", -1), 1);
    EXPECT_EQ(saved.ReadString("HKEY_CURRENT_USER\\Software\\Theirs", "Value", ""), "dword:1");
}

// Changes a stuck holder keeps out of the file are not dropped without a word. A program without a window
// says which settings were not saved, to which file and why, on its error output at exit. One with a window
// keeps them pending without waiting while the window is up, and is told the same by SavePendingChanges,
// which waits for the lock as any save does; what it reported is not reported again.
TEST_F(RegistryTest, ChangesAStuckHolderKeepsOutAreReportedNotDropped) {
    std::filesystem::create_directories(FDir / "loomwick");
    std::ofstream(FFile) << "[HKEY_CURRENT_USER\\Software\\Theirs]\nValue=dword:1\n";
    const std::string before = ReadFile();
    const auto patience = TIniFileLock::SetPatience(std::chrono::seconds(1));
    const pid_t stuck = vcltest::StoppedLockHolder(FFile);
    ScopeExit restore([&]() noexcept {
        TIniFileLock::SetPatience(patience);
        TRegistry::SetWaitWhenBusy(true);
        if (stuck > 0)
            ::kill(stuck, SIGKILL);
    });
    ASSERT_GT(stuck, 0);
    EXPECT_EXIT(
        {
            TRegistry reg;
            reg.OpenKey(SettingsKey, true);
            reg.WriteInteger("Mine", 7);
            reg.WriteString("Yours", "x");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "Settings not saved to \".*/loomwick/registry.ini\" \\(another program has held its lock for "
        "long\\): "
        "HKEY_CURRENT_USER.*Settings: Mine, Yours");
    EXPECT_EQ(ReadFile(), before);

    TRegistry::SetWaitWhenBusy(false);
    const auto began = std::chrono::steady_clock::now();
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(SettingsKey, true));
        reg.WriteInteger("Mine", 7);
    } // freed: the save finds the lock busy and does not wait
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(900));
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKeyReadOnly(SettingsKey));
        EXPECT_EQ(reg.ReadInteger("Mine"), 7); // pending
    }
    EXPECT_EQ(TRegistry::SavePendingChanges(), "Settings not saved to \"" + FFile +
                                                   "\" (another program has held its lock for long): " +
                                                   "HKEY_CURRENT_USER" + SettingsKey + ": Mine");
    EXPECT_EQ(TRegistry::SavePendingChanges(), "");
    EXPECT_EQ(ReadFile(), before);
}
