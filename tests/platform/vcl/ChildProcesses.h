// Scenarios run in child processes, for tests of what another user sees of the same files: each returns
// its exit status, 0 when every step went as it should.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vcltest {

constexpr uid_t Nobody = 65534;

inline int ChildStatus(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return 255;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs scenario in a child process, as the unprivileged user "nobody" (who then owns dir) when the test runs
// as the super-user, who reads any file. The child ends through exit, so that what a program does at exit
// happens too.
inline int RunUnprivileged(const std::filesystem::path& dir, const std::function<int()>& scenario,
                           uid_t user = Nobody) {
    const bool root = ::geteuid() == 0;
    if (root) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
            ::lchown(entry.path().c_str(), user, user);
        ::chown(dir.c_str(), user, user);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0))
            std::_Exit(100);
        std::exit(scenario());
    }
    return ChildStatus(child);
}

} // namespace vcltest
