#include "platform/vcl/Classes.h"
#include "platform/vcl/Scope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's hooks on every allocation (its allocator_interface.h, which GCC does not ship).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));
#define LOOMWICK_ALLOCATION_HOOKS 1
#endif

using namespace vcl;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps the folder apart from the same test run by another program at the same time
        // (GoogleTest's random seed is 0 unless the tests are shuffled).
        FDir = fs::temp_directory_path() / ("loomwick-streams-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FDir);
        fs::create_directories(FDir);
    }
    void TearDown() override { fs::remove_all(FDir); }
    fs::path FDir;
};

} // namespace

TEST(TMemoryStream, ShortReadsAreCountedAndReadBufferRaises) {
    TMemoryStream s;
    s.WriteBuffer("abcdef", 6);
    EXPECT_EQ(s.GetSize(), 6);
    s.SetPosition(4);
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 8), 2);
    EXPECT_EQ(std::string(buf, 2), "ef");
    EXPECT_EQ(s.Read(buf, 8), 0);
    s.SetPosition(3);
    EXPECT_THROW(s.ReadBuffer(buf, 4), EReadError);
    s.SetPosition(100); // past the end: reads nothing, a write there fills the gap
    EXPECT_EQ(s.Read(buf, 1), 0);
    s.SetSize(2);
    EXPECT_EQ(s.GetPosition(), 2);
    EXPECT_EQ(std::string(static_cast<char*>(s.Memory()), 2), "ab");
}

TEST(TMemoryStream, GrowingKeepsWhatWasWrittenAndReadsZerosElsewhere) {
    // The block grows without being cleared: bytes never written still read as zeros, whether a write
    // past the end left a gap or SetSize grew the stream; bytes cut off by SetSize come back as they were.
    TMemoryStream s;
    s.SetPosition(5);
    s.WriteBuffer("xy", 2);
    ASSERT_EQ(s.GetSize(), 7);
    EXPECT_EQ(std::string(static_cast<char*>(s.Memory()), 7), std::string("\0\0\0\0\0xy", 7));
    s.SetSize(10);
    EXPECT_EQ(std::string(static_cast<char*>(s.Memory()), 10), std::string("\0\0\0\0\0xy\0\0\0", 10));
    s.SetSize(6);
    s.SetSize(8);
    EXPECT_EQ(std::string(static_cast<char*>(s.Memory()) + 5, 3), std::string("xy\0", 3));
    // Many small writes, as a GIF writer's blocks, reach a large stream with every byte in place.
    TMemoryStream big;
    std::string block(255, '\0');
    for (int i = 0; i < 4000; ++i) {
        for (size_t k = 0; k < block.size(); ++k)
            block[k] = char(i + int(k));
        big.WriteBuffer(block.data(), int32_t(block.size()));
    }
    ASSERT_EQ(big.GetSize(), 4000 * 255);
    const auto* bytes = static_cast<const uint8_t*>(big.Memory());
    for (int i = 0; i < 4000; i += 333)
        EXPECT_EQ(bytes[size_t(i) * 255 + 7], uint8_t(i + 7)) << i;
    big.Clear();
    EXPECT_EQ(big.GetSize(), 0);
    big.WriteBuffer("z", 1);
    EXPECT_EQ(*static_cast<const char*>(big.Memory()), 'z');
}

TEST(TStream, CopyFromWholeAndPart) {
    TMemoryStream src, dst;
    std::string data(200000, 'x');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    src.WriteBuffer(data.data(), int32_t(data.size()));
    EXPECT_EQ(dst.CopyFrom(&src, 0), int64_t(data.size()));
    EXPECT_EQ(0, std::memcmp(dst.Memory(), data.data(), data.size()));
    src.SetPosition(10);
    TMemoryStream part;
    part.CopyFrom(&src, 5);
    EXPECT_EQ(0, std::memcmp(part.Memory(), data.data() + 10, 5));
    src.SetPosition(src.GetSize() - 3);
    EXPECT_THROW(part.CopyFrom(&src, 10), EReadError);
}

TEST_F(TempDir, FileStreamModesAndErrors) {
    auto name = (FDir / "a.bin").string();
    EXPECT_THROW(TFileStream(name, fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream((FDir / "no" / "b").string(), fmCreate), EFCreateError);
    EXPECT_THROW(TFileStream(FDir.string(), fmOpenRead), EFOpenError);
    {
        TFileStream f(name, fmCreate);
        f.WriteBuffer("hello", 5);
    }
    TFileStream f(name, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(f.GetSize(), 5);
    char buf[5];
    f.ReadBuffer(buf, 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    EXPECT_EQ(f.Write("x", 1), 0);
}

TEST_F(TempDir, SafeSaveFailureKeepsOldFileAndLeavesNoTemporary) {
    auto target = FDir / "doc.gif";
    std::ofstream(target, std::ios::binary) << "old contents";
    EXPECT_THROW(SaveFileSafely(target.string(),
                                [](TStream& s) {
                                    s.WriteBuffer("partial", 7);
                                    throw EWriteError("disk full");
                                }),
                 EWriteError);
    EXPECT_EQ(ReadAll(target), "old contents");
    EXPECT_EQ(std::distance(fs::directory_iterator(FDir), fs::directory_iterator()), 1);

    SaveFileSafely(target.string(), [](TStream& s) { s.WriteBuffer("new", 3); });
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(FDir), fs::directory_iterator()), 1);
}

namespace {

size_t SafeSaveEntries(const fs::path& dir) {
    return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

void SafeSaveWrite(const fs::path& path, const char* text) {
    SaveFileSafely(path.string(), [&](TStream& s) { s.WriteBuffer(text, int32_t(std::strlen(text))); });
}

} // namespace

TEST_F(TempDir, SafeSaveOnAFullDiskSaysSoAndKeepsTheOldFile) {
    const fs::path target = FDir / "doc.gif";
    std::ofstream(target, std::ios::binary) << "old contents";
    std::string message;
    try {
        SaveFileSafely(target.string(), [](TStream& s) {
            // The temporary file's descriptor now writes to a device that is always full.
            const int full = ::open("/dev/full", O_WRONLY);
            ASSERT_GE(full, 0);
            ::dup2(full, dynamic_cast<TFileStream&>(s).Handle());
            ::close(full);
            s.WriteBuffer("new", 3);
        });
    } catch (const EWriteError& e) {
        message = e.Message();
    }
    EXPECT_EQ(message, "Cannot write file \"" + target.string() + "\". The disk is full");
    EXPECT_EQ(ReadAll(target), "old contents");
    EXPECT_EQ(SafeSaveEntries(FDir), 1u);
}

namespace {

void MakeAged(const fs::path& path, time_t age, const char* text = "x") {
    std::ofstream(path) << text;
    const timespec times[2] = {{::time(nullptr) - age, 0}, {::time(nullptr) - age, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

constexpr time_t Day = 24 * 60 * 60;

} // namespace

TEST_F(TempDir, ASaveRemovesItsOwnStaleTemporariesOfThatFile) {
    // Left by saves killed before their rename: ".NAME.~lwsave." and six letters or digits, beside the file.
    const fs::path target = FDir / "doc.gif";
    auto make = [&](const std::string& name, time_t age) { MakeAged(FDir / name, age); };
    make(".doc.gif.~lwsave.Ab12Cd", 2 * Day);   // stale: removed
    make(".doc.gif.~lwsave.Xy34Zw", Day / 2);   // a save under way, perhaps: kept
    make(".doc.gif.~lwsave.Ab12Cde", 2 * Day);  // not our pattern: kept
    make(".doc.gif.~lwsave.Ab-2Cd", 2 * Day);   // not our pattern: kept
    make(".other.gif.~lwsave.Ab12Cd", 2 * Day); // another file's: kept
    SafeSaveWrite(target, "new");
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_FALSE(fs::exists(FDir / ".doc.gif.~lwsave.Ab12Cd"));
    for (const char* kept : {".doc.gif.~lwsave.Xy34Zw", ".doc.gif.~lwsave.Ab12Cde", ".doc.gif.~lwsave.Ab-2Cd",
                             ".other.gif.~lwsave.Ab12Cd"})
        EXPECT_TRUE(fs::exists(FDir / kept)) << kept;
}

TEST_F(TempDir, ASaveKeepsTheUsersOwnHiddenFilesBesideTheFile) {
    // A user's notes named like a leftover of a save, days old; ".doc.gif.Ab12Cd" may also be a killed save
    // of an older naming, which cannot be told from a user's file: it stays too.
    const std::vector<std::string> names = {".doc.gif.backup", ".doc.gif.before", ".doc.gif.orig01",
                                            ".doc.gif.v2copy", ".doc.gif.Ab12Cd", ".doc.gif.~lwsave"};
    for (const std::string& name : names)
        MakeAged(FDir / name, 2 * Day, "notes");
    // The same beside a name too long for ".NAME." and six more bytes, whose temporaries are shortened and
    // end in "~" and the name's FNV-1a hash.
    const std::string longName = std::string(251, 'n') + ".gif";
    uint32_t hash = 2166136261u;
    for (const char c : longName)
        hash = (hash ^ uint8_t(c)) * 16777619u;
    char tag[16];
    std::snprintf(tag, sizeof tag, "~%08x", unsigned(hash));
    const std::string longNotes = "." + longName.substr(0, 238) + tag + ".backup";
    MakeAged(FDir / longNotes, 2 * Day, "notes");
    SafeSaveWrite(FDir / "doc.gif", "new");
    SafeSaveWrite(FDir / longName, "new");
    for (const std::string& name : names)
        EXPECT_EQ(ReadAll(FDir / name), "notes") << name;
    EXPECT_EQ(ReadAll(FDir / longNotes), "notes");
    EXPECT_EQ(SafeSaveEntries(FDir), names.size() + 3);
}

TEST_F(TempDir, TemporariesFoundAtAFoldersFirstSaveGoWithTheSavesOfTheirFiles) {
    // The folder is listed at its first save; the later saves of the other files there remove their own
    // stale temporaries found then.
    const time_t old = ::time(nullptr) - 2 * 24 * 60 * 60;
    for (const char* name : {".a.gif.~lwsave.Ab12Cd", ".b.gif.~lwsave.Ab12Cd", ".c.gif.~lwsave.Ab12Cd"}) {
        std::ofstream(FDir / name) << "x";
        const timespec times[2] = {{old, 0}, {old, 0}};
        ::utimensat(AT_FDCWD, (FDir / name).c_str(), times, 0);
    }
    SafeSaveWrite(FDir / "a.gif", "a");
    EXPECT_FALSE(fs::exists(FDir / ".a.gif.~lwsave.Ab12Cd"));
    EXPECT_TRUE(fs::exists(FDir / ".b.gif.~lwsave.Ab12Cd"));
    SafeSaveWrite(FDir / "b.gif", "b");
    SafeSaveWrite(FDir / "c.gif", "c");
    EXPECT_FALSE(fs::exists(FDir / ".b.gif.~lwsave.Ab12Cd"));
    EXPECT_FALSE(fs::exists(FDir / ".c.gif.~lwsave.Ab12Cd"));
    EXPECT_EQ(SafeSaveEntries(FDir), 3u);
}

TEST_F(TempDir, ASaveThatOnlyReplacesStillReplacesWholeOrNotAtAll) {
    const fs::path target = FDir / "frame.pam";
    std::ofstream(target, std::ios::binary) << "old";
    EXPECT_THROW(SaveFileSafely(
                     target.string(),
                     [](TStream& s) {
                         s.WriteBuffer("half", 4);
                         throw EWriteError("stopped");
                     },
                     ssReplaceOnly),
                 EWriteError);
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_EQ(SafeSaveEntries(FDir), 1u);
    SaveFileSafely(
        target.string(), [](TStream& s) { s.WriteBuffer("new", 3); }, ssReplaceOnly);
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(SafeSaveEntries(FDir), 1u);
}

TEST_F(TempDir, SafeSaveOfNamesUpToTheLongestTheSystemTakes) {
    // From 240 bytes on, ".NAME.~lwsave.XXXXXX" would be longer than the 255 bytes a name may have: the
    // temporary's name is shortened. Names that differ only in their last bytes save beside each other.
    ASSERT_EQ(::pathconf(FDir.c_str(), _PC_NAME_MAX), 255);
    const std::string stem(229, 'n');
    std::string accents; // shortened inside a character
    for (int i = 0; i < 11; ++i)
        accents += "\xc3\xa9";
    std::vector<fs::path> saved;
    // Names of 239 (the longest whose temporary needs no shortening), 240 and 255 bytes.
    for (const std::string& tail :
         {std::string("abcdef.gif"), std::string("abcdefg.gif"), std::string(22, 'b') + ".gif",
          std::string(22, 'c') + ".gif", accents + ".gif"}) {
        saved.push_back(FDir / (stem + tail));
        SafeSaveWrite(saved.back(), tail.c_str());
    }
    ASSERT_EQ(SafeSaveEntries(FDir), saved.size());
    for (const fs::path& target : saved)
        EXPECT_EQ(ReadAll(target), target.filename().string().substr(stem.size()));

    // Killed saves of two 255-byte names left their shortened temporaries: the next save of one of them
    // removes its own and keeps the other's. The temporary is the hidden entry the save made: one a killed
    // save left before it is not.
    std::vector<std::string> leftOver;
    auto killedSave = [&](const fs::path& target) {
        std::string temporary;
        try {
            SaveFileSafely(target.string(), [&](TStream&) {
                for (const auto& entry : fs::directory_iterator(FDir)) {
                    const std::string name = entry.path().filename().string();
                    if (name[0] == '.' && std::find(leftOver.begin(), leftOver.end(), name) == leftOver.end())
                        temporary = name;
                }
                throw EWriteError("killed");
            });
        } catch (const EWriteError&) {
        }
        EXPECT_EQ(temporary.size(), 255u);
        std::ofstream(FDir / temporary) << "x";
        const time_t old = ::time(nullptr) - 2 * 24 * 60 * 60;
        const timespec times[2] = {{old, 0}, {old, 0}};
        ::utimensat(AT_FDCWD, (FDir / temporary).c_str(), times, 0);
        leftOver.push_back(temporary);
        return FDir / temporary;
    };
    const fs::path own = killedSave(saved[2]);
    const fs::path other = killedSave(saved[3]);
    EXPECT_NE(own, other);
    SafeSaveWrite(saved[2], "again");
    EXPECT_EQ(ReadAll(saved[2]), "again");
    EXPECT_FALSE(fs::exists(own));
    EXPECT_TRUE(fs::exists(other));
}

TEST_F(TempDir, SafeSaveThroughLinksReplacesTheFileTheyName) {
    fs::create_directories(FDir / "real");
    auto target = FDir / "real" / "doc.gif";
    std::ofstream(target, std::ios::binary) << "old";
    // A relative link to a relative link: both stay links, the file at the end is replaced.
    fs::create_symlink("real/doc.gif", FDir / "first.gif");
    fs::create_symlink("first.gif", FDir / "second.gif");
    SafeSaveWrite(FDir / "second.gif", "new");
    EXPECT_TRUE(fs::is_symlink(FDir / "first.gif"));
    EXPECT_TRUE(fs::is_symlink(FDir / "second.gif"));
    EXPECT_EQ(ReadAll(target), "new");
    // The temporary lived in the target's folder and is gone.
    EXPECT_EQ(SafeSaveEntries(FDir / "real"), 1u);
    EXPECT_EQ(SafeSaveEntries(FDir), 3u);
    // A link to a file that does not exist yet creates that file.
    fs::create_symlink("real/later.gif", FDir / "dangling.gif");
    SafeSaveWrite(FDir / "dangling.gif", "born");
    EXPECT_TRUE(fs::is_symlink(FDir / "dangling.gif"));
    EXPECT_EQ(ReadAll(FDir / "real" / "later.gif"), "born");
    // A loop of links is refused.
    fs::create_symlink("loop-b", FDir / "loop-a");
    fs::create_symlink("loop-a", FDir / "loop-b");
    EXPECT_THROW(SafeSaveWrite(FDir / "loop-a", "x"), EFCreateError);
}

// In a sticky folder that everyone may write, only a link of the saver's own or of the folder's owner is
// followed, as the kernel follows links there; elsewhere any link is. Links owned by another user can only be
// made by the super-user.
TEST_F(TempDir, SafeSaveFollowsAnotherUsersLinkInASharedStickyFolderOnlyWhenItsOwnerMadeIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link owned by another user needs the super-user to make it";
    const uid_t me = ::geteuid(), other = 65534;
    struct Case {
        mode_t FolderMode;
        uid_t FolderOwner, LinkOwner;
        bool Follows;
    } cases[] = {{01777, me, other, false},   {01777, me, me, true},    {01777, other, other, true},
                 {01777, other, 4321, false}, {00777, me, other, true}, {01755, me, other, true}};
    int i = 0;
    for (const Case& c : cases) {
        const fs::path folder = FDir / ("shared" + std::to_string(i));
        const fs::path precious = FDir / ("precious" + std::to_string(i++) + ".txt");
        const fs::path link = folder / "out.gif";
        std::ofstream(precious) << "precious";
        fs::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), c.FolderOwner, c.FolderOwner), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.FolderMode), 0);
        fs::create_symlink(precious, link);
        ASSERT_EQ(::lchown(link.c_str(), c.LinkOwner, c.LinkOwner), 0);
        std::string refusal;
        try {
            SafeSaveWrite(link, "GIF");
        } catch (const EFCreateError& e) {
            refusal = e.Message();
        }
        const std::string what = std::to_string(c.FolderMode) + " " + std::to_string(c.LinkOwner);
        if (c.Follows) {
            EXPECT_EQ(refusal, "") << what;
            EXPECT_EQ(ReadAll(precious), "GIF") << what;
        } else {
            EXPECT_EQ(refusal, "Cannot create file \"" + link.string() + "\". " + std::strerror(EACCES))
                << what;
            EXPECT_EQ(ReadAll(precious), "precious") << what;
        }
        EXPECT_TRUE(fs::is_symlink(link)) << what;
        EXPECT_EQ(SafeSaveEntries(folder), 1u) << what;
    }
}

// A save keeps the extended attributes of the file it replaces: a user's comment and an access control list
// (stored as an attribute: a version, then tag, permissions and id of each entry, sorted by tag).
TEST_F(TempDir, SafeSaveKeepsTheExtendedAttributesOfTheFileItReplaces) {
    const fs::path target = FDir / "doc.gif";
    std::ofstream(target) << "old";
    if (::setxattr(target.c_str(), "user.comment", "kept", 4, 0) != 0)
        GTEST_SKIP() << "the temporary folder holds no extended attributes: " << std::strerror(errno);
    const auto entry = [](uint16_t tag, uint16_t perm, uint32_t id) {
        std::string bytes(8, '\0');
        std::memcpy(&bytes[0], &tag, 2);
        std::memcpy(&bytes[2], &perm, 2);
        std::memcpy(&bytes[4], &id, 4);
        return bytes;
    };
    const uint32_t version = 2, none = 0xFFFFFFFF;
    const std::string acl = std::string(reinterpret_cast<const char*>(&version), 4) + entry(0x01, 6, none) +
                            entry(0x02, 4, 1234) + entry(0x04, 4, none) + entry(0x10, 4, none) +
                            entry(0x20, 0, none);
    const bool withAcl =
        ::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    SafeSaveWrite(target, "new");
    EXPECT_EQ(ReadAll(target), "new");
    char value[256];
    const ssize_t n = ::getxattr(target.c_str(), "user.comment", value, sizeof value);
    EXPECT_EQ(std::string(value, size_t(std::max<ssize_t>(n, 0))), "kept");
    if (withAcl) {
        const ssize_t m = ::getxattr(target.c_str(), "system.posix_acl_access", value, sizeof value);
        EXPECT_EQ(std::string(value, size_t(std::max<ssize_t>(m, 0))), acl);
    }
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(SafeSaveEntries(FDir), 1u);
}

TEST_F(TempDir, SafeSaveRefusesTargetsThatAreNoRegularFiles) {
    auto fifo = FDir / "pipe.gif";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_symlink("pipe.gif", FDir / "to-pipe.gif");
    for (const fs::path& p : {fifo, FDir / "to-pipe.gif", fs::path("/dev/null"), FDir}) {
        try {
            SafeSaveWrite(p, "data");
            ADD_FAILURE() << p;
        } catch (const EFCreateError& e) {
            EXPECT_NE(e.Message().find("It is not a regular file."), std::string::npos) << e.Message();
        }
    }
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_symlink(FDir / "to-pipe.gif"));
    EXPECT_EQ(SafeSaveEntries(FDir), 2u);
}

// Opens refuse what saves refuse, in the same words and at once: a FIFO's open would wait for a writer.
TEST_F(TempDir, OpensRefuseFilesThatAreNoRegularFiles) {
    auto fifo = FDir / "pipe.gif";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_symlink("pipe.gif", FDir / "to-pipe.gif");
    for (const fs::path& p :
         {fifo, FDir / "to-pipe.gif", fs::path("/dev/null"), fs::path("/dev/zero"), FDir}) {
        const std::string words = "Cannot open file \"" + p.string() + "\". It is not a regular file.";
        for (uint16_t mode : {fmOpenRead, fmOpenWrite, fmOpenReadWrite}) {
            try {
                TFileStream stream(p.string(), mode);
                ADD_FAILURE() << p << " " << mode;
            } catch (const EFOpenError& e) {
                EXPECT_EQ(e.Message(), words);
            }
        }
        // The reads of whole files (a tool's list, a settings file) refuse them the same way.
        try {
            LoadFileBytes(p.string());
            ADD_FAILURE() << p;
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), words);
        }
        std::string bytes = "old";
        EXPECT_EQ(ReadRegularFile(p.string(), bytes), NotRegularFile) << p;
        EXPECT_EQ(bytes, "");
    }
    std::string bytes;
    EXPECT_EQ(ReadRegularFile((FDir / "missing.gif").string(), bytes), ENOENT);
    EXPECT_THROW(LoadFileBytes((FDir / "missing.gif").string()), EFOpenError);
    std::ofstream(FDir / "real.gif") << "GIF";
    EXPECT_EQ(LoadFileBytes((FDir / "real.gif").string()), "GIF");
    TFileStream stream((FDir / "real.gif").string(), fmOpenRead);
    EXPECT_EQ(::fcntl(stream.Handle(), F_GETFL) & O_NONBLOCK, 0);
}

TEST_F(TempDir, SafeSaveKeepsModeOwnerAndGroupButNoSetIdBits) {
    auto target = FDir / "doc.gif";
    struct Case {
        mode_t mode;
        mode_t expected;
    } cases[] = {{0640, 0640}, {0444, 0444}, {04755, 0755}, {02775, 0775}, {06711, 0711}};
    for (const Case& c : cases) {
        std::ofstream(target, std::ios::binary) << "old";
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        const bool root = ::geteuid() == 0;
        if (root) {
            ASSERT_EQ(::chown(target.c_str(), 1234, 5678), 0);
        }
        // A read-only file is written only by those who may write it (the super-user may).
        if (!root && !(c.mode & 0200)) {
            EXPECT_THROW(SafeSaveWrite(target, "new"), EFCreateError);
            EXPECT_EQ(ReadAll(target), "old");
            fs::remove(target);
            continue;
        }
        SafeSaveWrite(target, "new");
        EXPECT_EQ(ReadAll(target), "new");
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected) << std::oct << c.mode;
        if (root) {
            EXPECT_EQ(st.st_uid, 1234u);
            EXPECT_EQ(st.st_gid, 5678u);
        }
        fs::remove(target);
    }
    // A new file gets the usual mode.
    const mode_t mask = ::umask(022);
    SafeSaveWrite(target, "fresh");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ::umask(mask);
}

TEST_F(TempDir, SafeSaveIntoAFolderThatCannotTakeTheTemporaryFails) {
    // A missing folder: nothing is created anywhere.
    EXPECT_THROW(SafeSaveWrite(FDir / "missing" / "doc.gif", "x"), EFCreateError);
    EXPECT_EQ(SafeSaveEntries(FDir), 0u);
    // The writer fails after a rename would have been possible: still nothing left.
    std::ofstream(FDir / "doc.gif", std::ios::binary) << "old";
    fs::create_symlink("doc.gif", FDir / "link.gif");
    EXPECT_THROW(SaveFileSafely((FDir / "link.gif").string(), [](TStream&) { throw EWriteError("full"); }),
                 EWriteError);
    EXPECT_EQ(ReadAll(FDir / "doc.gif"), "old");
    EXPECT_EQ(SafeSaveEntries(FDir), 2u);
}

// In a folder a group may write, another member can put a link to one of the saver's files in the place of
// the temporary while the save writes it: the bytes go to the file the save made all the same, the file the
// link names keeps its contents and mode, and the save refuses rather than rename the link over the target.
TEST_F(TempDir, ATemporaryReplacedByALinkMeanwhileIsNeitherWrittenThroughNorRenamed) {
    const fs::path shared = FDir / "shared";
    const fs::path precious = FDir / "precious.txt";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
    std::ofstream(precious) << "precious";
    ASSERT_EQ(::chmod(precious.c_str(), 0600), 0);
    for (const bool exists : {true, false}) {
        const fs::path target = shared / "doc.gif";
        if (exists)
            std::ofstream(target) << "old";
        std::string refusal, temporary;
        try {
            SaveFileSafely(target.string(), [&](TStream& s) {
                for (const auto& entry : fs::directory_iterator(shared))
                    if (entry.path().filename().string()[0] == '.')
                        temporary = entry.path().string();
                ASSERT_FALSE(temporary.empty());
                fs::remove(temporary);
                fs::create_symlink(precious, temporary);
                s.WriteBuffer("GIF89a", 6);
            });
        } catch (const EFCreateError& e) {
            refusal = e.Message();
        }
        EXPECT_EQ(refusal, "Cannot create file \"" + target.string() + "\". Its temporary file \"" +
                               temporary + "\" was replaced while it was written.")
            << exists;
        EXPECT_EQ(ReadAll(precious), "precious") << exists;
        struct stat st {};
        ASSERT_EQ(::stat(precious.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << exists;
        EXPECT_FALSE(fs::is_symlink(target)) << exists;
        EXPECT_EQ(fs::exists(target), exists);
        if (exists) {
            EXPECT_EQ(ReadAll(target), "old");
        }
        EXPECT_EQ(SafeSaveEntries(shared), exists ? 1u : 0u);
        fs::remove(target);
    }
}

namespace {

// Saves "GIF89a" to target while the test hook calls swap with the temporary's name at the moment given;
// returns the save's refusal (empty when it reported success) and the temporary's name.
std::pair<std::string, std::string> SaveSwappedAt(const fs::path& target, TSafeSaveMoment at,
                                                  const std::function<void(const std::string&)>& swap) {
    ScopeExit unhooked([]() noexcept { SetSafeSaveTestHook(nullptr); });
    std::string temporary;
    SetSafeSaveTestHook([&](TSafeSaveMoment moment, const std::string& name) {
        if (moment != at)
            return;
        temporary = name;
        swap(name);
    });
    std::string refusal;
    try {
        SaveFileSafely(target.string(), [](TStream& s) { s.WriteBuffer("GIF89a", 6); });
    } catch (const EFCreateError& e) {
        refusal = e.Message();
    }
    return {refusal, temporary};
}

} // namespace

// The rename goes by name: a member of the group who puts a link in the temporary's place after the save's
// check and before its rename (the moment given to the test hook) makes the link the target; so does a file
// of their own (made here as the super-user can). The save finds that after the rename and fails saying so,
// wherever the member moved the file written first: elsewhere in the folder, onto the target's own name
// (where the rename then puts what they made over it), or to a file of the target's name in another folder.
// It leaves what is there as it is (not its file to remove), and the file a link names keeps its contents and
// mode.
TEST_F(TempDir, ATemporaryReplacedBetweenItsCheckAndItsRenameFailsTheSave) {
    const fs::path shared = FDir / "shared";
    const fs::path precious = FDir / "precious.txt";
    fs::create_directories(shared / "sub");
    ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
    std::ofstream(precious) << "precious";
    ASSERT_EQ(::chmod(precious.c_str(), 0600), 0);
    const fs::path target = shared / "doc.gif";
    for (const bool link : {true, false}) {
        if (!link && ::geteuid() != 0)
            continue; // only the super-user makes a file of another user
        // Where the member put the file written; the target's own name loses it.
        for (const fs::path& moved : {shared / "moved.gif", target, shared / "sub" / "doc.gif"}) {
            for (const bool exists : {true, false}) {
                const std::string shape = std::string(link ? "a link" : "another user's file") +
                                          ", moved to " + moved.string() +
                                          (exists ? ", over a file" : ", as a new file");
                if (exists)
                    std::ofstream(target) << "old";
                const auto [refusal, temporary] =
                    SaveSwappedAt(target, smBeforeRename, [&](const std::string& name) {
                        fs::rename(name, moved);
                        if (link) {
                            fs::create_symlink(precious, name);
                            return;
                        }
                        std::ofstream(name) << "theirs";
                        ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
                    });
                EXPECT_EQ(refusal, "Cannot create file \"" + target.string() + "\". Its temporary file \"" +
                                       temporary + "\" was replaced before its rename: \"" + target.string() +
                                       "\" is now what was put in its place, not the file written.")
                    << shape;
                EXPECT_EQ(fs::is_symlink(target), link) << shape;
                EXPECT_EQ(ReadAll(link ? precious : target), link ? "precious" : "theirs") << shape;
                struct stat st {};
                ASSERT_EQ(::stat(precious.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, 0600u) << shape;
                if (moved != target) {
                    EXPECT_EQ(ReadAll(moved), "GIF89a") << shape;
                }
                EXPECT_FALSE(fs::exists(fs::symlink_status(temporary))) << shape;
                fs::remove(target);
                fs::remove(moved);
            }
        }
    }
}

// Two saves of one name, the second renamed over the name just after the first one's rename (the moment given
// to the test hook): nobody touched a temporary, and neither save fails; the name holds the later one. The
// same with the first one's temporary swapped as well, before its rename: that still fails, saying so.
TEST_F(TempDir, ASaveRenamedOverByALaterSaveIsNoSwapOfItsTemporary) {
    const fs::path target = FDir / "out.gif";
    const fs::path moved = FDir / "moved.gif";
    for (const bool swapped : {false, true}) {
        std::ofstream(target) << "old";
        ScopeExit unhooked([]() noexcept { SetSafeSaveTestHook(nullptr); });
        bool later = false;
        SetSafeSaveTestHook([&](TSafeSaveMoment moment, const std::string& name) {
            if (later)
                return;
            if (moment == smBeforeRename && swapped) {
                fs::rename(name, moved);
                std::ofstream(name) << "put there";
            }
            if (moment == smRenamed) {
                later = true;
                SaveFileSafely(target.string(), [](TStream& s) { s.WriteBuffer("later", 5); });
            }
        });
        std::string refusal;
        try {
            SaveFileSafely(target.string(), [](TStream& s) { s.WriteBuffer("GIF89a", 6); });
        } catch (const EFCreateError& e) {
            refusal = e.Message();
        }
        EXPECT_TRUE(later) << swapped;
        EXPECT_EQ(ReadAll(target), "later") << swapped;
        if (swapped)
            EXPECT_NE(refusal.find("was replaced before its rename"), std::string::npos) << refusal;
        else
            EXPECT_EQ(refusal, "");
        fs::remove(moved);
    }
}

// The temporary is written through the descriptor that made it, never opened again by name: a regular file
// put in its place before the stream that writes it exists (the moment given to the test hook) is not
// written to, the bytes go to the file the save made, and the save refuses to rename the other one.
TEST_F(TempDir, ATemporaryReplacedBeforeItsStreamIsMadeIsNotWrittenThrough) {
    const fs::path decoy = FDir / "decoy.txt";
    const fs::path made = FDir / "made.gif"; // where the file the save made was moved
    const fs::path target = FDir / "doc.gif";
    std::ofstream(decoy) << "decoy";
    std::ofstream(target) << "old";
    const auto [refusal, temporary] = SaveSwappedAt(target, smTemporaryMade, [&](const std::string& name) {
        fs::rename(name, made);
        fs::create_hard_link(decoy, name);
    });
    EXPECT_EQ(refusal, "Cannot create file \"" + target.string() + "\". Its temporary file \"" + temporary +
                           "\" was replaced while it was written.");
    EXPECT_EQ(ReadAll(decoy), "decoy");
    EXPECT_EQ(ReadAll(made), "GIF89a");
    EXPECT_EQ(ReadAll(target), "old");
}

namespace {

// An access control list as the kernel stores it in "system.posix_acl_access" and "system.posix_acl_default":
// a version, then tag, permissions and id of each entry, sorted by tag.
std::string AclBytes(std::initializer_list<std::pair<uint16_t, uint16_t>> entries) {
    const uint32_t version = 2, none = 0xFFFFFFFF;
    std::string bytes(reinterpret_cast<const char*>(&version), 4);
    for (const auto& [tag, perm] : entries) {
        char entry[8];
        std::memcpy(entry, &tag, 2);
        std::memcpy(entry + 2, &perm, 2);
        std::memcpy(entry + 4, &none, 4);
        bytes.append(entry, 8);
    }
    return bytes;
}

std::string AccessAcl(const fs::path& path) {
    char value[256];
    const ssize_t n = ::getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
    return n < 0 ? std::string("none: ") + std::strerror(errno) : std::string(value, size_t(n));
}

} // namespace

// A new file gets what the system gives any new file in its folder: the umask's mode, or, in a folder with a
// default access control list, that list (which the kernel applies in place of the umask), as a file that
// "touch" makes there. Here the list grants owner and group rw: the saved file's mask must be rw too.
TEST_F(TempDir, ANewFileGetsWhatAnyNewFileInItsFolderGets) {
    struct Case {
        const char* Folder;
        mode_t Umask;
        bool DefaultAcl;
    } cases[] = {
        {"plain", 022, false}, {"private", 077, false}, {"acl", 022, true}, {"acl-strict", 077, true}};
    // user::rw group::rw mask::rw other::r
    const std::string acl = AclBytes({{0x01, 6}, {0x04, 6}, {0x10, 6}, {0x20, 4}});
    for (const Case& c : cases) {
        const fs::path folder = FDir / c.Folder;
        fs::create_directory(folder);
        if (c.DefaultAcl) {
            if (::setxattr(folder.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
                GTEST_SKIP() << "the temporary folder holds no access control lists: "
                             << std::strerror(errno);
        }
        const mode_t mask = ::umask(c.Umask);
        const int touched = ::open((folder / "touched.gif").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        SafeSaveWrite(folder / "saved.gif", "GIF");
        ::umask(mask);
        ASSERT_GE(touched, 0);
        ::close(touched);
        struct stat made {};
        struct stat saved {};
        ASSERT_EQ(::stat((folder / "touched.gif").c_str(), &made), 0);
        ASSERT_EQ(::stat((folder / "saved.gif").c_str(), &saved), 0);
        EXPECT_EQ(saved.st_mode & 07777, made.st_mode & 07777) << c.Folder;
        EXPECT_EQ(AccessAcl(folder / "saved.gif"), AccessAcl(folder / "touched.gif")) << c.Folder;
        if (c.DefaultAcl) {
            EXPECT_EQ(AccessAcl(folder / "saved.gif"), acl);
        }
    }
}

// A save that the folder refuses says so, not only "Permission denied" about a file the user may write. The
// super-user writes any folder: the save then runs in a child process as "nobody".
TEST_F(TempDir, ASaveIntoAFolderThatCannotBeWrittenNamesTheFolder) {
    const fs::path folder = FDir / "rof";
    fs::create_directory(folder);
    std::ofstream(folder / "w.gif") << "old";
    ASSERT_EQ(::chmod((folder / "w.gif").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(FDir.c_str(), 0755), 0);
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const uid_t nobody = 65534;
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            std::_Exit(100);
        if (::chdir(FDir.c_str()) != 0)
            std::_Exit(101);
        std::string message = "saved";
        try {
            SaveFileSafely("rof/w.gif", [](TStream& s) { s.WriteBuffer("new", 3); });
        } catch (const Exception& e) {
            message = e.Message();
        }
        const bool sent = ::write(channel[1], message.data(), message.size()) == ssize_t(message.size());
        std::_Exit(sent ? 0 : 102);
    }
    ::close(channel[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, size_t(n));
    ::close(channel[0]);
    int status = -1;
    ::waitpid(child, &status, 0);
    ::chmod(folder.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(message, "Cannot create file \"rof/w.gif\". The folder \"rof\" cannot be written: " +
                           std::string(std::strerror(EACCES)));
    EXPECT_EQ(ReadAll(folder / "w.gif"), "old");
    EXPECT_EQ(SafeSaveEntries(folder), 1u);
    // Other causes keep their words: a folder that is not there.
    try {
        SafeSaveWrite(FDir / "missing" / "w.gif", "new");
        ADD_FAILURE();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file \"" + (FDir / "missing" / "w.gif").string() + "\". " +
                                   std::strerror(ENOENT));
    }
}

// A save carries over attributes of every size, from none to the largest the file system takes (the kernel
// takes no value over 64 kB), and an empty one.
TEST_F(TempDir, SafeSaveCopiesAttributesOfEverySize) {
    const fs::path target = FDir / "doc.gif";
    std::ofstream(target) << "old";
    std::vector<std::pair<std::string, std::string>> attributes = {{"user.empty", ""},
                                                                   {"user.short", "kept"}};
    if (::setxattr(target.c_str(), "user.short", "kept", 4, 0) != 0)
        GTEST_SKIP() << "the temporary folder holds no extended attributes: " << std::strerror(errno);
    ASSERT_EQ(::setxattr(target.c_str(), "user.empty", "", 0, 0), 0);
    std::string large;
    // ext4 takes what fits in one block beside the other attributes (about 3.5 kB in a block of 4 kB).
    for (size_t size = 65536; size >= 1024 && large.empty(); size -= 512) {
        std::string value(size, '\0');
        for (size_t i = 0; i < size; ++i)
            value[i] = char('a' + i * 7 % 26);
        if (::setxattr(target.c_str(), "user.large", value.data(), value.size(), 0) == 0)
            large = value;
    }
    ASSERT_FALSE(large.empty());
    attributes.emplace_back("user.large", large);
    SafeSaveWrite(target, "new");
    EXPECT_EQ(ReadAll(target), "new");
    std::vector<char> value(65536);
    for (const auto& [name, expected] : attributes) {
        const ssize_t n = ::getxattr(target.c_str(), name.c_str(), value.data(), value.size());
        EXPECT_EQ(std::string(value.data(), size_t(std::max<ssize_t>(n, 0))), expected)
            << name << " of " << expected.size() << " bytes";
    }
}

#ifdef LOOMWICK_ALLOCATION_HOOKS
namespace {

thread_local bool tWatchAllocations = false;
thread_local size_t tLargestAllocation = 0;

void NoteAllocation(const volatile void*, size_t size) {
    if (tWatchAllocations)
        tLargestAllocation = std::max(tLargestAllocation, size);
}

void NoteRelease(const volatile void*) {}

} // namespace
#endif

// A save over a file with a short attribute asks for the sizes of the names and the values: it allocates
// what they need, not the kernel's largest list and value (64 kB each), which it would clear on every save.
TEST_F(TempDir, ASaveOverAFileAllocatesWhatItsAttributesNeed) {
#ifndef LOOMWICK_ALLOCATION_HOOKS
    GTEST_SKIP() << "the allocations are watched through the address sanitizer's hooks";
#else
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(NoteAllocation, NoteRelease) != 0;
    ASSERT_TRUE(hooked);
    const fs::path target = FDir / "doc.gif";
    SafeSaveWrite(target, "old"); // lists the folder, as the first save there does
    if (::setxattr(target.c_str(), "user.comment", "kept", 4, 0) != 0)
        GTEST_SKIP() << "the temporary folder holds no extended attributes: " << std::strerror(errno);
    tLargestAllocation = 0;
    tWatchAllocations = true;
    SafeSaveWrite(target, "new");
    tWatchAllocations = false;
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_LT(tLargestAllocation, 4096u);
#endif
}

// An empty name is refused before anything happens: no writer runs, and nothing in the working folder (where
// a save of "" would put its temporary, "..~lwsave." and six letters) is made or removed.
TEST_F(TempDir, SafeSaveRefusesAnEmptyNameBeforeTouchingAnything) {
    MakeAged(FDir / "..~lwsave.Ab12Cd", 2 * Day, "left");
    const fs::path before = fs::current_path();
    fs::current_path(FDir);
    bool written = false;
    std::string refusal;
    try {
        SaveFileSafely("", [&](TStream& s) {
            written = true;
            s.WriteBuffer("x", 1);
        });
    } catch (const EFCreateError& e) {
        refusal = e.Message();
    }
    fs::current_path(before);
    EXPECT_EQ(refusal, "Cannot create file \"\". " + std::string(std::strerror(ENOENT)));
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadAll(FDir / "..~lwsave.Ab12Cd"), "left");
    EXPECT_EQ(SafeSaveEntries(FDir), 1u);
}

TEST(TPersistent, AssignWithoutSupportNamesBothClasses) {
    struct TAlpha : TPersistent {};
    struct TBeta : TPersistent {};
    TAlpha a;
    TBeta b;
    try {
        a.Assign(&b);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_NE(e.Message().find("Cannot assign a "), std::string::npos);
        EXPECT_NE(e.Message().find("TBeta to a "), std::string::npos);
    }
}
