// Scenarios run in child processes, for tests of what several programs, or another user, see of the same
// files: each returns its exit status, 0 when every step went as it should.
#pragma once

#include "platform/vcl/IniFiles.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// In a child process: works in the folder work, with HOME as given (nullptr: unset) and no XDG_CONFIG_HOME,
// so that the settings' place comes from HOME alone. False when the folder cannot be entered.
inline bool WorkWithHome(const std::filesystem::path& work, const char* home) {
    if (::chdir(work.c_str()) != 0)
        return false;
    ::unsetenv("XDG_CONFIG_HOME");
    if (home)
        ::setenv("HOME", home, 1);
    else
        ::unsetenv("HOME");
    return true;
}

// A fresh folder named name (made anew, the caller removes it) for a file that hundreds of saves rewrite: on
// the memory file system where there is one, whose flushes cost nothing, so that the test stays quick; else
// in the temporary folder.
inline std::filesystem::path ScratchFolder(const std::string& name) {
    std::error_code error;
    const std::filesystem::path shm = "/dev/shm";
    const std::filesystem::path base =
        std::filesystem::is_directory(shm, error) && ::access(shm.c_str(), W_OK) == 0
            ? shm
            : std::filesystem::temp_directory_path();
    const std::filesystem::path dir = base / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir, error);
    std::filesystem::create_directories(dir);
    return dir;
}

// Runs each scenario in a child process of its own, all of them let go at the same moment (each waits on a
// pipe that is closed once every child is there), and returns their statuses in order.
inline std::vector<int> RunTogether(const std::vector<std::function<int()>>& scenarios) {
    int start[2];
    if (::pipe(start) != 0)
        return std::vector<int>(scenarios.size(), 255);
    std::vector<pid_t> children;
    for (const auto& scenario : scenarios) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(start[1]);
            char byte;
            while (::read(start[0], &byte, 1) < 0) {
            }
            std::_Exit(scenario());
        }
        children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]); // the children's reads end: they start
    std::vector<int> statuses;
    for (pid_t child : children)
        statuses.push_back(child < 0 ? 255 : ChildStatus(child));
    return statuses;
}

// A child process that takes the lock of file, then runs hold while it has it; the parent goes on once the
// lock is taken. Its pid, or -1.
inline pid_t HoldLockInChild(const std::string& file, const std::function<void()>& hold) {
    int taken[2];
    if (::pipe(taken) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(taken[0]);
        vcl::TIniFileLock lock(file);
        if (!lock.Held())
            std::_Exit(3);
        ::close(taken[1]);
        hold();
        std::_Exit(0);
    }
    ::close(taken[1]);
    char byte;
    while (::read(taken[0], &byte, 1) < 0) {
    }
    ::close(taken[0]);
    return child;
}

// Waits until the child process has stopped (SIGSTOP); false when it ended or cannot be waited for.
inline bool WaitStopped(pid_t child) {
    int status = 0;
    return child > 0 && ::waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status);
}

// A child process that takes the lock of file and stops (SIGSTOP) with it, as a stopped program does; the
// parent goes on once it has stopped. Its pid, or -1.
inline pid_t StoppedLockHolder(const std::string& file) {
    const pid_t child = HoldLockInChild(file, [] { ::raise(SIGSTOP); });
    return WaitStopped(child) ? child : -1;
}

// A child process the test waits for (Status), or that it kills and waits for when it ends first (a failed
// assertion), so that no child outlives its test.
class TChild {
public:
    explicit TChild(pid_t pid) : FPid(pid) {}
    ~TChild() { Kill(); }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;
    pid_t Pid() const { return FPid; }
    // Kills it, unless it was waited for, and waits for its end.
    void Kill() {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ChildStatus(FPid);
            FPid = -1;
        }
    }
    // Waits for its end: its exit status (ChildStatus), 255 when there was no child or it was waited for.
    int Status() {
        const int status = FPid > 0 ? ChildStatus(FPid) : 255;
        FPid = -1;
        return status;
    }

private:
    pid_t FPid;
};

// A stopped holder of file's lock (StoppedLockHolder) with the lock's patience set, for as long as it lives:
// at its end the patience is put back and the holder, unless let go by Kill, is killed.
class TStuckHolder {
public:
    TStuckHolder(const std::string& file, std::chrono::milliseconds patience)
        : FPatience(vcl::TIniFileLock::SetPatience(patience)), FHolder(StoppedLockHolder(file)) {}
    ~TStuckHolder() { vcl::TIniFileLock::SetPatience(FPatience); } // then FHolder kills the holder
    TStuckHolder(const TStuckHolder&) = delete;
    TStuckHolder& operator=(const TStuckHolder&) = delete;
    pid_t Pid() const { return FHolder.Pid(); }
    // Kills the holder, which lets the lock go without saving, and waits for its end.
    void Kill() { FHolder.Kill(); }

private:
    std::chrono::milliseconds FPatience;
    TChild FHolder;
};

// One turn of a holder that saves in turns (HolderInTurns), in a lock of its own: with Stop the child stops
// itself (SIGSTOP, as a stopped program does) until it is continued; it keeps the lock for Before, then, with
// Save, writes the value "H" and the turn's number (read, change, rename over), keeps the lock for After and
// lets it go.
struct THoldTurn {
    bool Stop = false;
    std::chrono::milliseconds Before{0};
    bool Save = true;
    std::chrono::milliseconds After{0};
};

// A child process that holds file's lock in turns, as a program saving its settings again and again does,
// each turn in a lock of its own, gap between them; its values go into section. The parent goes on once the
// first turn has the lock (and, when it stops, once the child has stopped). Its pid, or -1.
inline pid_t HolderInTurns(const std::string& file, const std::string& section, std::vector<THoldTurn> turns,
                           std::chrono::milliseconds gap) {
    int taken[2];
    if (turns.empty() || ::pipe(taken) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(taken[0]);
        for (size_t i = 0; i < turns.size(); ++i) {
            if (i > 0)
                std::this_thread::sleep_for(gap);
            vcl::TIniFileLock lock(file);
            if (!lock.Held())
                std::_Exit(3);
            if (i == 0)
                ::close(taken[1]);
            if (turns[i].Stop)
                ::raise(SIGSTOP);
            std::this_thread::sleep_for(turns[i].Before);
            if (turns[i].Save) {
                vcl::TMemIniFile copy(file);
                copy.WriteInteger(section, "H" + std::to_string(i), int32_t(i));
                copy.UpdateFile();
            }
            std::this_thread::sleep_for(turns[i].After);
        }
        std::_Exit(0);
    }
    ::close(taken[1]);
    char byte;
    ssize_t read;
    while ((read = ::read(taken[0], &byte, 1)) < 0 && errno == EINTR) {
    }
    const bool started = read == 0;
    ::close(taken[0]);
    if (child > 0 && started && turns[0].Stop && !WaitStopped(child)) {
        TChild(child).Kill();
        return -1;
    }
    return child > 0 && started ? child : -1;
}

// The processes that /proc/locks shows holding the lock of file (a holder's line: "N: FLOCK ADVISORY WRITE
// PID MAJ:MIN:INODE 0 EOF"), or with waiting set, blocked waiting for it (a waiter's line: "N: -> FLOCK
// ...").
inline std::vector<long> LockProcesses(const std::string& file, bool waiting) {
    std::vector<long> processes;
    struct stat lock {};
    if (::stat(vcl::TIniFileLock::LockFileName(file).c_str(), &lock) != 0)
        return processes;
    FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks)
        return processes;
    char line[256];
    while (std::fgets(line, sizeof line, locks)) {
        char kind[16] = {};
        long pid = 0;
        unsigned long long inode = 0;
        const char* format =
            waiting ? "%*d: -> %15s %*s %*s %ld %*x:%*x:%llu" : "%*d: %15s %*s %*s %ld %*x:%*x:%llu";
        if (std::sscanf(line, format, kind, &pid, &inode) == 3 && std::string(kind) == "FLOCK" &&
            inode == lock.st_ino)
            processes.push_back(pid);
    }
    std::fclose(locks);
    return processes;
}

inline bool LockShown(const std::string& file, bool waiting) {
    return !LockProcesses(file, waiting).empty();
}

// The process that holds the lock of file; 0 when none does.
inline long LockHolderPid(const std::string& file) {
    const std::vector<long> holders = LockProcesses(file, false);
    return holders.empty() ? 0 : holders.front();
}

} // namespace vcltest
