#include "imaging/core/ikutils.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace imaging;

TEST(IKMemoryMapped, FilesViewsAndCopies) {
    namespace fs = std::filesystem;
    const fs::path name = fs::temp_directory_path() / ("ikmapped-" + std::to_string(::getpid()) + ".bin");
    std::ofstream(name) << "old content that the new file replaces";
    const uint64_t size = 3 * TIKMemoryMapped::IKViewGranularity + 100;
    {
        TIKMemoryMapped a;
        EXPECT_FALSE(a.IsOpen());
        ASSERT_TRUE(a.CreateFile(name.string(), size));
        EXPECT_TRUE(a.IsOpen());
        EXPECT_EQ(fs::file_size(name), size);
        // Views start at multiples of the granularity and stay inside the file.
        EXPECT_EQ(a.MapView(100, 10), nullptr);
        EXPECT_EQ(a.MapView(0, size_t(size) + 1), nullptr);
        uint8_t* first = a.MapView(0, size_t(size));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first[0], 0); // the old content is gone
        for (uint64_t i = 0; i < size; ++i)
            first[i] = uint8_t(i * 7);
        uint8_t* last = a.MapView(3 * TIKMemoryMapped::IKViewGranularity, 100);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last[99], uint8_t((size - 1) * 7));
        EXPECT_EQ(a.ViewCount(), 2);
        a.UnmapView(last);
        a.UnmapView(first);
        EXPECT_EQ(a.ViewCount(), 0);

        TIKMemoryMapped b;
        // A scratch file of the library's own keeps no name in the folder: nothing is left when the
        // process ends without closing it.
        ASSERT_TRUE(b.CreateFile("", size));
        EXPECT_FALSE(b.GetFileName().empty());
        EXPECT_FALSE(fs::exists(b.GetFileName()));
        EXPECT_FALSE(a.CopyTo(&b, 1, 10)); // not at a view boundary
        EXPECT_FALSE(a.CopyTo(&b, 0, size + 1));
        ASSERT_TRUE(
            a.CopyTo(&b, TIKMemoryMapped::IKViewGranularity, size - TIKMemoryMapped::IKViewGranularity));
        uint8_t* copy = b.MapView(0, size_t(size));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy[TIKMemoryMapped::IKViewGranularity - 1], 0); // before the copied range
        EXPECT_EQ(copy[TIKMemoryMapped::IKViewGranularity], uint8_t(TIKMemoryMapped::IKViewGranularity * 7));
        EXPECT_EQ(copy[size - 1], uint8_t((size - 1) * 7));
        b.UnmapView(copy);
        ASSERT_TRUE(b.SetSize(100));
        EXPECT_EQ(b.GetSize(), 100u);
        // Closing it deletes nothing of the name, not a file someone made there since.
        const std::string bName = b.GetFileName();
        std::ofstream(bName) << "someone else's";
        b.Close();
        EXPECT_FALSE(b.IsOpen());
        EXPECT_TRUE(fs::exists(bName));
        fs::remove(bName);
    }
    // Closing, also through the destructor, deletes the file.
    EXPECT_FALSE(fs::exists(name));
    TIKMemoryMapped c;
    EXPECT_FALSE(c.CreateFile("/proc/no-such-folder/file", 10));
    EXPECT_FALSE(c.IsOpen());
}

// A process killed while the blocks of a scratch file are reserved leaves no file behind: the name goes
// first. The kill is a filter that ends the process at its first fallocate call.
TEST(IKMemoryMapped, AKillDuringTheReservationLeavesNoScratchFile) {
#if defined(__x86_64__)
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("ikmapped-kill-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DefaultTempFolder = folder.string();
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fallocate, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            std::_Exit(2);
        TIKMemoryMapped scratch;
        scratch.CreateFile("", 4 * TIKMemoryMapped::IKViewGranularity);
        std::_Exit(0); // not reached where the reservation calls fallocate
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_NE(status, 2 << 8) << "no system call filter could be set";
    if (WIFEXITED(status))
        GTEST_SKIP() << "the reservation made no fallocate call here";
    EXPECT_EQ(WTERMSIG(status), SIGSYS);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{});
    fs::remove_all(folder);
#else
    GTEST_SKIP() << "the system call filter is written for x86-64";
#endif
}
