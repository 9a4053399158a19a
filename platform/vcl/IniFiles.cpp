#include "platform/vcl/IniFiles.h"

#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/StringList.h"
#include "platform/vcl/SysUtils.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace vcl {

namespace {

std::string_view IniTrim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

std::string IniFold(std::string_view s) {
    return UpperCase(std::string(s));
}

bool IniSameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareText(std::string(a), std::string(b)) == 0;
}

} // namespace

// ---- TIniDocument -----------------------------------------------------------------------------------

void TIniDocument::Clear() {
    FPreamble.clear();
    FSections.clear();
    FIndex.clear();
    FLineBreak = "\n";
    FByteOrderMark = false;
}

void TIniDocument::Parse(std::string_view text) {
    Clear();
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        FByteOrderMark = true;
        text.remove_prefix(3);
    }
    bool lineBreakSeen = false;
    size_t start = 0, i = 0, n = text.size();
    auto addLine = [&](std::string_view raw) {
        std::string_view t = IniTrim(raw);
        size_t close = t.rfind(']');
        if (!t.empty() && t[0] == '[' && close != std::string_view::npos) {
            TSection section;
            section.Name = std::string(IniTrim(t.substr(1, close - 1)));
            section.Header = std::string(raw);
            FSections.push_back(std::move(section));
            return;
        }
        TLine line;
        line.Text = std::string(raw);
        if (!t.empty() && t[0] != ';' && t[0] != '#') {
            size_t eq = t.find('=');
            if (eq != std::string_view::npos) {
                line.IsEntry = true;
                line.Key = std::string(IniTrim(t.substr(0, eq)));
                line.Value = std::string(IniTrim(t.substr(eq + 1)));
            }
        }
        (FSections.empty() ? FPreamble : FSections.back().Lines).push_back(std::move(line));
    };
    while (i < n) {
        char c = text[i];
        if (c == '\n' || c == '\r') {
            addLine(text.substr(start, i - start));
            size_t breakLength = (c == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
            if (!lineBreakSeen) {
                FLineBreak = std::string(text.substr(i, breakLength));
                lineBreakSeen = true;
            }
            i += breakLength;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < n)
        addLine(text.substr(start));
    Reindex();
}

std::string TIniDocument::Serialize() const {
    std::string out;
    if (FByteOrderMark)
        out = "\xEF\xBB\xBF";
    for (const TLine& line : FPreamble)
        out += line.Text + FLineBreak;
    for (const TSection& section : FSections) {
        out += section.Header + FLineBreak;
        for (const TLine& line : section.Lines)
            out += line.Text + FLineBreak;
    }
    return out;
}

void TIniDocument::Reindex() {
    FIndex.clear();
    for (size_t i = 0; i < FSections.size(); ++i)
        FIndex.emplace(IniFold(FSections[i].Name), i);
}

TIniDocument::TSection* TIniDocument::Find(std::string_view section) {
    auto it = FIndex.find(IniFold(IniTrim(section)));
    return it == FIndex.end() ? nullptr : &FSections[it->second];
}

const TIniDocument::TSection* TIniDocument::Find(std::string_view section) const {
    auto it = FIndex.find(IniFold(IniTrim(section)));
    return it == FIndex.end() ? nullptr : &FSections[it->second];
}

bool TIniDocument::SectionExists(std::string_view section) const {
    return Find(section) != nullptr;
}

const std::string* TIniDocument::FindValue(std::string_view section, std::string_view key) const {
    const TSection* s = Find(section);
    if (!s)
        return nullptr;
    key = IniTrim(key);
    for (const TLine& line : s->Lines)
        if (line.IsEntry && IniSameName(line.Key, key))
            return &line.Value;
    return nullptr;
}

void TIniDocument::AddSection(std::string_view section) {
    if (Find(section))
        return;
    section = IniTrim(section);
    // Keep a blank line between sections, as people write them.
    std::vector<TLine>& previous = FSections.empty() ? FPreamble : FSections.back().Lines;
    if (!previous.empty() && !IniTrim(previous.back().Text).empty())
        previous.push_back(TLine{});
    TSection s;
    s.Name = std::string(section);
    s.Header = "[" + s.Name + "]";
    FSections.push_back(std::move(s));
    FIndex.emplace(IniFold(section), FSections.size() - 1);
}

void TIniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    AddSection(section);
    TSection* s = Find(section);
    key = IniTrim(key);
    size_t insertAt = 0;
    for (size_t i = 0; i < s->Lines.size(); ++i) {
        TLine& line = s->Lines[i];
        if (!line.IsEntry)
            continue;
        if (IniSameName(line.Key, key)) {
            line.Value = std::string(IniTrim(value));
            line.Text = line.Key + "=" + line.Value;
            return;
        }
        insertAt = i + 1;
    }
    TLine line;
    line.IsEntry = true;
    line.Key = std::string(key);
    line.Value = std::string(IniTrim(value));
    line.Text = line.Key + "=" + line.Value;
    s->Lines.insert(s->Lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(line));
}

bool TIniDocument::DeleteKey(std::string_view section, std::string_view key) {
    bool found = false;
    std::string name = IniFold(IniTrim(section));
    key = IniTrim(key);
    for (TSection& s : FSections) {
        if (IniFold(s.Name) != name)
            continue;
        for (size_t i = s.Lines.size(); i > 0; --i) {
            TLine& line = s.Lines[i - 1];
            if (line.IsEntry && IniSameName(line.Key, key)) {
                s.Lines.erase(s.Lines.begin() + static_cast<std::ptrdiff_t>(i - 1));
                found = true;
            }
        }
    }
    return found;
}

bool TIniDocument::EraseSection(std::string_view section) {
    std::string name = IniFold(IniTrim(section));
    size_t before = FSections.size();
    std::erase_if(FSections, [&](const TSection& s) { return IniFold(s.Name) == name; });
    if (FSections.size() == before)
        return false;
    Reindex();
    return true;
}

namespace {

bool IniStartsWith(std::string_view name, std::string_view prefix) {
    if (name.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = name[i], b = prefix[i];
        if (a != b && !((a | 0x20) == (b | 0x20) && (a | 0x20) >= 'a' && (a | 0x20) <= 'z'))
            return false;
    }
    return true;
}

} // namespace

bool TIniDocument::HasSectionStartingWith(std::string_view prefix) const {
    return std::any_of(FSections.begin(), FSections.end(),
                       [&](const TSection& s) { return IniStartsWith(s.Name, prefix); });
}

size_t TIniDocument::EraseSectionsStartingWith(std::string_view prefix) {
    size_t erased =
        std::erase_if(FSections, [&](const TSection& s) { return IniStartsWith(s.Name, prefix); });
    if (erased)
        Reindex();
    return erased;
}

std::vector<std::string> TIniDocument::SectionNames() const {
    std::vector<std::string> names;
    for (size_t i = 0; i < FSections.size(); ++i) {
        auto it = FIndex.find(IniFold(FSections[i].Name));
        if (it != FIndex.end() && it->second == i)
            names.push_back(FSections[i].Name);
    }
    return names;
}

std::vector<TIniDocument::TEntry> TIniDocument::Entries(std::string_view section) const {
    std::vector<TEntry> entries;
    const TSection* s = Find(section);
    if (!s)
        return entries;
    std::unordered_map<std::string, bool> seen;
    for (const TLine& line : s->Lines)
        if (line.IsEntry && seen.emplace(IniFold(line.Key), true).second)
            entries.emplace_back(line.Key, line.Value);
    return entries;
}

// ---- TIniFileLock -----------------------------------------------------------------------------------

std::string TIniFileLock::LockFileName(const std::string& fileName) {
    return ExtractFilePath(fileName) + "." + ExtractFileName(fileName) + ".lock";
}

namespace {

// How long a busy lock is waited for while the settings file does not change. A save of a settings file
// takes milliseconds, and the slowest one met (held in its rename on a crowded machine) 12 s: a holder
// still silent after 30 s is taken as stuck, and that is about all it can cost a process, its exit
// included.
std::atomic<int64_t> GLockPatienceMs{30000};

// Who holds a busy lock: the process that took it, by its id and its start (so that an id used again by
// another process is not taken for it), and the lock file, by its device and inode. Known only where
// /proc/locks names the holder.
struct TLockHolder {
    bool Known = false;
    uint64_t Device = 0, Inode = 0;
    long Pid = 0;
    unsigned long long Start = 0;
    bool operator==(const TLockHolder& o) const {
        return Known && o.Known && Device == o.Device && Inode == o.Inode && Pid == o.Pid && Start == o.Start;
    }
};

// When the process's clock ticks had counted at the start of process pid (/proc/PID/stat, field 22); 0 when
// it cannot be read.
unsigned long long ProcessStart(long pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE* stat = std::fopen(path, "re");
    if (!stat)
        return 0;
    char text[1024];
    const size_t length = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    text[length] = 0;
    // The command's name, field 2, is in parentheses and may hold anything: the fields go on after the last.
    const char* rest = std::strrchr(text, ')');
    unsigned long long start = 0;
    if (!rest || std::sscanf(rest + 1,
                             " %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s "
                             "%*s %*s %llu",
                             &start) != 1)
        return 0;
    return start;
}

// The holder of the flock on the lock file lock, from /proc/locks ("1: FLOCK ADVISORY WRITE PID
// MAJ:MIN:INODE 0 EOF"; a waiter's line has "->" after its number, and a holder in another process
// namespace shows no id).
TLockHolder LockHolderOf(const struct stat& lock) {
    TLockHolder holder;
    FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks)
        return holder;
    char line[256];
    while (!holder.Known && std::fgets(line, sizeof line, locks)) {
        char kind[16] = {};
        long pid = 0;
        unsigned deviceMajor = 0, deviceMinor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(line, "%*[^:]: %15s %*s %*s %ld %x:%x:%llu", kind, &pid, &deviceMajor, &deviceMinor,
                        &inode) == 5 &&
            std::string_view(kind) == "FLOCK" && pid > 0 && inode == lock.st_ino &&
            deviceMajor == major(lock.st_dev) && deviceMinor == minor(lock.st_dev)) {
            holder.Known = true;
            holder.Device = lock.st_dev;
            holder.Inode = lock.st_ino;
            holder.Pid = pid;
        }
    }
    std::fclose(locks);
    if (holder.Known)
        holder.Start = ProcessStart(holder.Pid);
    return holder;
}

// A lock the process gave up waiting for: its holder then, and the settings file as it was then. The record
// stands only while that holder has held the lock without a break: the waiter left behind by the give-up
// (which takes the lock as soon as the holder lets go) removes it by its number, and a settings file changed
// since means the holder saved and let go.
struct TStuckLock {
    TLockHolder Holder;
    TSettingsFileStamp File;
    uint64_t Number = 0;
};

// The settings files whose busy lock the process gave up waiting for. Never destroyed: the registry store
// saves at exit.
std::mutex GStuckLocksMutex;
std::map<std::string, TStuckLock>& StuckLocks() {
    static auto* stuck = new std::map<std::string, TStuckLock>;
    return *stuck;
}
uint64_t GStuckLockNumbers = 0; // under GStuckLocksMutex

// Forgets the give-up numbered number, unless a later one has taken its place.
void ForgetStuckLock(const std::string& fileName, uint64_t number) {
    std::lock_guard<std::mutex> guard(GStuckLocksMutex);
    auto it = StuckLocks().find(fileName);
    if (it != StuckLocks().end() && it->second.Number == number)
        StuckLocks().erase(it);
}

// The tests' hook (SetAbandonedWaiterTestHook), read under its lock and called outside it.
std::mutex GAbandonedWaiterHookMutex;
std::function<void()>& AbandonedWaiterHook() {
    static auto* hook = new std::function<void()>;
    return *hook;
}

// 0 when the lock was taken, EWOULDBLOCK when it is busy, else the reason locks do not work here.
int TryLock(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

// A blocking flock made in a thread of its own, so that the caller can stop waiting for it. A waiter the
// caller gave up on keeps the descriptor and closes it when its flock ends, letting the lock go at once; its
// flock ending means the holder given up on let go, so it forgets that give-up first.
struct TLockWaiter {
    std::mutex Mutex;
    std::condition_variable Done;
    int Descriptor = -1;
    bool Finished = false;
    int Error = 0;
    bool Abandoned = false;
    // Set with Abandoned: the settings file and the number of the give-up.
    std::string FileName;
    uint64_t StuckNumber = 0;

    static void Run(const std::shared_ptr<TLockWaiter>& waiter) {
        int error;
        do
            error = ::flock(waiter->Descriptor, LOCK_EX) == 0 ? 0 : errno;
        while (error == EINTR);
        std::unique_lock<std::mutex> guard(waiter->Mutex);
        if (waiter->Abandoned) {
            guard.unlock();
            if (error == 0) {
                ForgetStuckLock(waiter->FileName, waiter->StuckNumber);
                std::function<void()> hook;
                {
                    std::lock_guard<std::mutex> hookGuard(GAbandonedWaiterHookMutex);
                    hook = AbandonedWaiterHook();
                }
                if (hook)
                    hook();
            }
            ::close(waiter->Descriptor);
            return;
        }
        waiter->Finished = true;
        waiter->Error = error;
        waiter->Done.notify_one();
    }
};

// Records a give-up on the holder of the lock file lock, with the settings file as it was then; its number.
uint64_t RememberStuckLock(const std::string& fileName, const struct stat& lock,
                           const TSettingsFileStamp& file) {
    TStuckLock stuck;
    stuck.Holder = LockHolderOf(lock);
    stuck.File = file;
    std::lock_guard<std::mutex> guard(GStuckLocksMutex);
    stuck.Number = ++GStuckLockNumbers;
    StuckLocks()[fileName] = stuck;
    return stuck.Number;
}

// Waits for the busy lock on fd while the settings file keeps changing, giving up when it has not changed
// for the patience; returns as TryLock does. A give-up is recorded (RememberStuckLock) before it returns, and
// a blocked waiter left behind, to which fd is handed (fd is set to -1), forgets it once the holder lets go.
int WaitForLock(int& fd, const std::string& fileName, const struct stat& lock) {
    using Clock = std::chrono::steady_clock;
    const auto patience = TIniFileLock::Patience();
    TSettingsFileStamp seen = TSettingsFileStamp::Of(fileName);
    auto changed = Clock::now();
    // Whether the file stopped changing for the patience; checked every slice of the wait.
    auto stalled = [&] {
        TSettingsFileStamp now = TSettingsFileStamp::Of(fileName);
        if (!(now == seen)) {
            seen = now;
            changed = Clock::now();
            return false;
        }
        return Clock::now() - changed >= patience;
    };
    auto waiter = std::make_shared<TLockWaiter>();
    waiter->Descriptor = fd;
    try {
        std::thread(TLockWaiter::Run, waiter).detach();
    } catch (const std::system_error&) {
        // No thread to wait in: polled, which wakes later than flock would but waits as long.
        auto pause = std::chrono::microseconds(200);
        for (;;) {
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::microseconds(5000));
            const int error = TryLock(fd);
            if (error != EWOULDBLOCK)
                return error;
            if (stalled()) {
                RememberStuckLock(fileName, lock, seen);
                return error;
            }
        }
    }
    std::unique_lock<std::mutex> guard(waiter->Mutex);
    for (;;) {
        if (waiter->Done.wait_for(guard, std::chrono::milliseconds(100), [&] { return waiter->Finished; }))
            return waiter->Error;
        if (stalled()) {
            // Recorded while the waiter cannot end, so that it finds the number of the give-up it ends.
            waiter->FileName = fileName;
            waiter->StuckNumber = RememberStuckLock(fileName, lock, seen);
            waiter->Abandoned = true;
            fd = -1;
            return EWOULDBLOCK;
        }
    }
}

bool StillHeldByStuckHolder(const std::string& fileName, const struct stat& lock) {
    // Given up on before, and held by the same holder without a break since: not waited for again. The
    // record goes once that holder lets go (its waiter takes the lock) or saves (the file changed), and
    // whoever holds the lock then is waited for as any holder, however long its save takes; so is this
    // process's own waiter, which takes the lock when the stuck holder lets go and lets it go at once. Where
    // no holder can be named, the file unchanged stands for the same holder.
    const TLockHolder holder = LockHolderOf(lock);
    const TSettingsFileStamp file = TSettingsFileStamp::Of(fileName);
    std::lock_guard<std::mutex> guard(GStuckLocksMutex);
    auto it = StuckLocks().find(fileName);
    if (it == StuckLocks().end())
        return false;
    const bool named = holder.Known || it->second.Holder.Known;
    const bool same =
        it->second.File == file && (!named || (holder == it->second.Holder && holder.Pid != ::getpid()));
    if (!same)
        StuckLocks().erase(it);
    return same;
}

} // namespace

std::chrono::milliseconds TIniFileLock::SetPatience(std::chrono::milliseconds patience) {
    return std::chrono::milliseconds(GLockPatienceMs.exchange(patience.count()));
}

std::chrono::milliseconds TIniFileLock::Patience() {
    return std::chrono::milliseconds(GLockPatienceMs.load());
}

void TIniFileLock::SetAbandonedWaiterTestHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> guard(GAbandonedWaiterHookMutex);
    AbandonedWaiterHook() = std::move(hook);
}

TIniFileLock::TIniFileLock(const std::string& fileName, bool wait) {
    const std::string name = LockFileName(fileName);
    // Not through a symbolic link, and without waiting on a FIFO put in its place. Opened for writing where
    // it can be (flock on NFS needs that), else for reading (a lock file another user made).
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | flags, 0600);
    if (fd < 0 && errno == EACCES)
        fd = ::open(name.c_str(), O_RDONLY | flags);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    int error = TryLock(fd);
    if (error == EWOULDBLOCK && !wait) {
        ::close(fd);
        FBusy = lbNotWaited;
        return;
    }
    if (error == EWOULDBLOCK && StillHeldByStuckHolder(fileName, st)) {
        ::close(fd);
        FBusy = lbStillHeld;
        return;
    }
    if (error == EWOULDBLOCK)
        error = WaitForLock(fd, fileName, st);
    if (error == 0) {
        std::lock_guard<std::mutex> guard(GStuckLocksMutex);
        StuckLocks().erase(fileName);
        FDescriptor = fd;
        return;
    }
    if (error == EWOULDBLOCK)
        FBusy = lbGivenUp;
    if (fd >= 0)
        ::close(fd);
}

std::string TIniFileLock::BusyReason() const {
    switch (FBusy) {
    case lbNotWaited:
        return "another program holds its lock";
    case lbGivenUp:
        return "another program has held its lock for long";
    case lbStillHeld:
        return "the program given up on earlier for holding its lock for long still holds it";
    case lbFree:
        break;
    }
    return std::string();
}

TIniFileLock::~TIniFileLock() {
    // Closing the descriptor lets the lock go.
    if (FDescriptor >= 0)
        ::close(FDescriptor);
}

// ---- TCustomIniFile ---------------------------------------------------------------------------------

namespace {

bool IniHasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

// One pair of double quotes around a value protects its blanks; a reader takes it off.
std::string IniUnquote(const std::string& value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

std::string IniQuote(const std::string& value) {
    bool blankEdge = !value.empty() && (static_cast<unsigned char>(value.front()) <= ' ' ||
                                        static_cast<unsigned char>(value.back()) <= ' ');
    bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    return blankEdge || quoted ? "\"" + value + "\"" : value;
}

// Raises EIniFileException when the value cannot be stored under that section and key: anything that would
// read back as another line, section or key is refused rather than written.
void IniCheckWritable(const std::string& fileName, const std::string& section, const std::string& ident,
                      const std::string& value) {
    std::string key(IniTrim(ident));
    if (IniHasLineBreak(section) || IniHasLineBreak(ident) || IniHasLineBreak(value))
        throw EIniFileException(
            Format("Cannot write [%s] %s to %s: line breaks are not allowed", section, ident, fileName));
    if (key.find('=') != std::string::npos ||
        (!key.empty() && (key[0] == '[' || key[0] == ';' || key[0] == '#')))
        throw EIniFileException(
            Format("Cannot write [%s] %s to %s: invalid key name", section, ident, fileName));
}

} // namespace

std::string TCustomIniFile::ReadString(const std::string& section, const std::string& ident,
                                       const std::string& defaultValue) {
    const std::string* value = Document().FindValue(section, ident);
    return value ? IniUnquote(*value) : defaultValue;
}

void TCustomIniFile::WriteString(const std::string& section, const std::string& ident,
                                 const std::string& value) {
    WriteSectionValues(section, {{ident, value}});
}

void TCustomIniFile::WriteSectionValues(const std::string& section,
                                        const std::vector<TIniDocument::TEntry>& values) {
    std::vector<TIniDocument::TEntry> stored;
    for (const auto& [ident, value] : values) {
        IniCheckWritable(FFileName, section, ident, value);
        stored.emplace_back(ident, IniQuote(value));
    }
    Change([&](TIniDocument& document) {
        bool changed = false;
        for (const auto& [ident, value] : stored) {
            const std::string* current = document.FindValue(section, ident);
            if (current && *current == value)
                continue; // nothing to write
            document.SetValue(section, ident, value);
            changed = true;
        }
        return changed;
    });
}

int32_t TCustomIniFile::ReadInteger(const std::string& section, const std::string& ident,
                                    int32_t defaultValue) {
    return StrToIntDef(Trim(ReadString(section, ident, std::string())), defaultValue);
}

void TCustomIniFile::WriteInteger(const std::string& section, const std::string& ident, int32_t value) {
    WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(const std::string& section, const std::string& ident, bool defaultValue) {
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(const std::string& section, const std::string& ident, double defaultValue) {
    return StrToFloatDef(ReadString(section, ident, std::string()), defaultValue);
}

void TCustomIniFile::WriteFloat(const std::string& section, const std::string& ident, double value) {
    WriteString(section, ident, FloatToStr(value));
}

bool TCustomIniFile::SectionExists(const std::string& section) {
    return Document().SectionExists(section);
}

bool TCustomIniFile::ValueExists(const std::string& section, const std::string& ident) {
    return Document().FindValue(section, ident) != nullptr;
}

void TCustomIniFile::ReadSection(const std::string& section, TStrings* strings) {
    WithUpdate(strings, [&] {
        strings->Clear();
        for (const auto& entry : Document().Entries(section))
            strings->Add(entry.first);
    });
}

void TCustomIniFile::ReadSections(TStrings* strings) {
    WithUpdate(strings, [&] {
        strings->Clear();
        for (const std::string& name : Document().SectionNames())
            strings->Add(name);
    });
}

void TCustomIniFile::ReadSectionValues(const std::string& section, TStrings* strings) {
    WithUpdate(strings, [&] {
        strings->Clear();
        for (const auto& entry : Document().Entries(section))
            strings->Add(entry.first + "=" + IniUnquote(entry.second));
    });
}

void TCustomIniFile::EraseSection(const std::string& section) {
    Change([&](TIniDocument& document) { return document.EraseSection(section); });
}

void TCustomIniFile::DeleteKey(const std::string& section, const std::string& ident) {
    Change([&](TIniDocument& document) { return document.DeleteKey(section, ident); });
}

void TCustomIniFile::SaveDocument(const TIniDocument& document) {
    std::string text = document.Serialize();
    try {
        SaveFileSafely(FFileName, [&](TStream& stream) {
            if (!text.empty())
                stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
        });
    } catch (const Exception& e) {
        throw EIniFileException(Format("Unable to write to %s (%s)", FFileName, e.Message()));
    }
}

bool TCustomIniFile::LoadDocument(TIniDocument& document) {
    document.Clear();
    // A FIFO, a folder or a device is no settings file: unreadable, without waiting on it.
    std::string text;
    const int error = ReadRegularFile(FFileName, text);
    if (error == ENOENT || error == ENOTDIR)
        return true;
    if (error != 0)
        return false;
    document.Parse(text);
    return true;
}

// ---- TIniFile ---------------------------------------------------------------------------------------

bool TSettingsFileStamp::operator==(const TSettingsFileStamp& o) const {
    return Exists == o.Exists && Device == o.Device && Inode == o.Inode && Size == o.Size &&
           Time.tv_sec == o.Time.tv_sec && Time.tv_nsec == o.Time.tv_nsec;
}

TSettingsFileStamp TSettingsFileStamp::Of(const std::string& fileName) {
    TSettingsFileStamp stamp;
    struct stat st {};
    if (::stat(fileName.c_str(), &st) == 0) {
        stamp.Exists = true;
        stamp.Device = st.st_dev;
        stamp.Inode = st.st_ino;
        stamp.Size = st.st_size;
        stamp.Time = st.st_mtim;
    }
    return stamp;
}

TIniFile::TIniFile(const std::string& fileName) : TCustomIniFile(fileName) {}

TIniDocument& TIniFile::Document() {
    TSettingsFileStamp now = TSettingsFileStamp::Of(GetFileName());
    if (!FLoaded || !(now == FStamp)) {
        // An unreadable file reads as empty; a write then fails rather than replace it.
        FReadable = LoadDocument(FDocument);
        FStamp = now;
        FLoaded = true;
    }
    return FDocument;
}

void TIniFile::Change(const std::function<bool(TIniDocument&)>& edit) {
    auto refuseUnreadable = [this] {
        if (!FReadable) {
            FLoaded = false;
            throw EIniFileException(Format("Unable to write to %s: the file cannot be read", GetFileName()));
        }
    };
    // Tried on the copy first: a change that changes nothing, or a file that is never written (one that
    // cannot be read, a FIFO, a folder), takes no lock and makes no lock file.
    TIniDocument trial = Document();
    refuseUnreadable();
    if (!edit(trial))
        return;
    // Another program may have saved since the copy was read, within the time stamp's resolution too:
    // the file is read again under the lock and the change made there, so its values stay.
    TIniFileLock lock(GetFileName());
    if (lock.Busy())
        throw EIniFileException(Format("Unable to write to %s: %s", GetFileName(), lock.BusyReason()));
    FLoaded = false;
    Document();
    refuseUnreadable();
    if (!edit(FDocument))
        return;
    // A save that fails leaves the copy to be read again, so the change it lost is not shown as made.
    ScopeExit reload([this]() noexcept { FLoaded = false; });
    SaveDocument(FDocument);
    FStamp = TSettingsFileStamp::Of(GetFileName());
    reload.Dismiss();
}

// ---- TMemIniFile ------------------------------------------------------------------------------------

TMemIniFile::TMemIniFile(const std::string& fileName) : TCustomIniFile(fileName) {
    if (!fileName.empty() && !LoadDocument(FDocument))
        throw EIniFileException(Format("Unable to read %s", fileName));
}

void TMemIniFile::UpdateFile() {
    SaveDocument(FDocument);
}

void TMemIniFile::GetStrings(TStrings* list) {
    list->SetText(FDocument.Serialize());
}

void TMemIniFile::SetStrings(TStrings* list) {
    FDocument.Parse(list->GetText());
}

} // namespace vcl
