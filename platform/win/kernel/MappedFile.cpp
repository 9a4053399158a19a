/*
 * Backs TMappedFile with a POSIX file descriptor and mmap, and answers the memory-status calls
 * from sysinfo and /proc/meminfo. A TMappedFile owns one descriptor, its length as last set or
 * read back, its path while the name still exists, and a list of views. MapView adds a view,
 * UnmapView and Close remove them, and Close also unlinks the file when it still has its name.
 * SetLength refuses while any view is mapped, so views never outlive the length they were checked
 * against. The memory figures are cached under a mutex for up to a second and shared by every
 * caller, and a test override can replace the available-physical figure.
 */
#include "platform/win/kernel/MappedFile.h"

#include "platform/win/kernel/Errors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace win {

namespace {

// The test's available-physical figure in bytes, -1 when none is set; atomic so one thread may set
// it while another reads the status.
std::atomic<int64_t> MappedAvailOverride{-1};

// The system page size, asked once and kept; 4096 when sysconf fails or returns zero or less.
uint64_t MappedPageSize() {
    static const uint64_t size = [] {
        long page = ::sysconf(_SC_PAGESIZE);
        return page > 0 ? uint64_t(page) : uint64_t(4096);
    }();
    return size;
}

// Narrows a 64-bit figure for the old status record by saturating rather than wrapping:
// 0x140000000 becomes 0xFFFFFFFF, not 0x40000000.
DWORD MappedClamp(uint64_t value) {
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : DWORD(value);
}

// "MemAvailable" of /proc/meminfo in bytes, the kernel's estimate of what can be had without swapping.
bool MappedReadMemAvailable(uint64_t& bytes) {
    // Read with plain calls: a file stream would set up the C++ locale, a good part of a small tool's start.
    const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    // A failure to open leaves bytes untouched and reports false, so the caller falls back to its
    // own estimate.
    if (fd < 0)
        return false;
    std::string text;
    char block[4096];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof(block));
        // A read cut short by a signal is retried; any other error, like end of file, ends the
        // loop with whatever was read so far.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(block, size_t(got));
    }
    ::close(fd);
    static constexpr std::string_view key = "MemAvailable:";
    for (size_t line = 0; line < text.size();) {
        // On the last line without a newline find returns npos, which min turns into the end of
        // the text.
        const size_t end = std::min(text.find('\n', line), text.size());
        if (std::string_view(text).substr(line, end - line).starts_with(key)) {
            // The number follows the key after blanks and is in kibibytes: a line "MemAvailable:
            // 8048576 kB" gives 8048576 * 1024 bytes.
            const char* p = text.c_str() + line + key.size();
            while (p < text.c_str() + end && (*p == ' ' || *p == '\t'))
                ++p;
            // A key with no digit after it is passed over and the search goes on to the following
            // lines.
            if (p < text.c_str() + end && *p >= '0' && *p <= '9') {
                bytes = std::strtoull(p, nullptr, 10) * 1024;
                return true;
            }
        }
        // After the last line end equals text.size(), so line becomes size() + 1 and the loop
        // stops.
        line = end + 1;
    }
    return false;
}

// The kernel's memory figures, read at most once a second: every image asks for them when it is made, and
// reading them costs about 12 us (the file 10, sysinfo 1.3), while they move slowly.
struct TMappedMemorySnapshot {
    bool Read = false;     // sysinfo answered
    int Error = 0;         // its errno when it did not
    struct sysinfo Info {};
    int64_t Available = -1; // MemAvailable in bytes, -1 when the file did not give it
    int64_t ReadAtMs = -1;  // monotonic milliseconds of the read, -1 before the first
};
// Guards MappedMemory; the age check and the refresh both happen under it, so two callers at once
// make one read.
std::mutex MappedMemoryLock;
TMappedMemorySnapshot MappedMemory;
constexpr int64_t MappedMemoryMaxAgeMs = 1000;

// The coarse monotonic clock is cheaper than the precise one and unaffected by changes to the wall
// clock.
int64_t MappedNowMs() {
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    // Whole milliseconds: 5 s and 2 500 000 ns give 5002.
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

TMappedMemorySnapshot MappedMemoryFigures() {
    // The time is taken before the lock; if another caller refreshed meanwhile, now - ReadAtMs is
    // below the age limit and no second read follows.
    const int64_t now = MappedNowMs();
    std::lock_guard lock(MappedMemoryLock);
    // A failed sysinfo is not cached: Read false forces a fresh try on the next call whatever the
    // age.
    if (MappedMemory.ReadAtMs < 0 || now - MappedMemory.ReadAtMs >= MappedMemoryMaxAgeMs || !MappedMemory.Read) {
        TMappedMemorySnapshot fresh;
        fresh.Read = ::sysinfo(&fresh.Info) == 0;
        // errno is taken right after sysinfo, before MappedReadMemAvailable could change it.
        fresh.Error = fresh.Read ? 0 : errno;
        uint64_t available = 0;
        // The file is read only when sysinfo answered; otherwise Available stays -1 and the status
        // falls back to free plus buffer memory.
        if (fresh.Read && MappedReadMemAvailable(available))
            fresh.Available = int64_t(available);
        fresh.ReadAtMs = now;
        // The whole snapshot is replaced at once, so no caller sees a mix of an old and a new
        // read.
        MappedMemory = fresh;
    }
    // Returned by value: the copy is made under the lock.
    return MappedMemory;
}

} // namespace

// Destruction unmaps, closes and deletes exactly as Close does.
TMappedFile::~TMappedFile() {
    Close();
}

bool TMappedFile::Create(const std::string& path, uint64_t length) {
    // A file this object already held is closed, and deleted if still named, before the new one is
    // made.
    Close();
    // A symbolic link in a shared temporary folder could point at someone's file: never follow one.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    struct stat info;
    // Reading the size back catches a file system that did not take the full length; when errno is
    // 0 for such a mismatch, ENOSPC is reported.
    if (::ftruncate(fd, off_t(length)) != 0 || ::fstat(fd, &info) != 0 || uint64_t(info.st_size) != length) {
        // The error is converted before close and unlink, which may overwrite errno.
        DWORD error = ErrnoToError(errno ? errno : ENOSPC);
        ::close(fd);
        ::unlink(path.c_str());
        SetLastError(error);
        return false;
    }
    // The state is set only on success, so a failed Create leaves the object closed.
    FFile = fd;
    FLength = length;
    FFileName = path;
    FNamed = true;
    return true;
}

bool TMappedFile::Reserve() {
    if (FFile < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // Nothing to reserve for an empty file; posix_fallocate rejects a zero length with EINVAL.
    if (FLength == 0)
        return true;
    // posix_fallocate returns its error instead of setting errno, hence rc is what gets passed on.
    const int rc = ::posix_fallocate(FFile, 0, off_t(FLength));
    // EOPNOTSUPP and EINVAL are taken as success, leaving the blocks unreserved.
    if (rc == 0 || rc == EOPNOTSUPP || rc == EINVAL)
        return true;
    SetLastErrorFromErrno(rc);
    return false;
}

bool TMappedFile::RemoveName() {
    if (FFile < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // A failed unlink keeps FNamed true, so Close tries again; once unlinked, a second call
    // succeeds without touching the folder.
    if (FNamed && ::unlink(FFileName.c_str()) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    FNamed = false;
    return true;
}

bool TMappedFile::SetLength(uint64_t length) {
    if (FFile < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // Growing the file is refused as well as shrinking it.
    if (!FViews.empty()) {
        SetLastError(ERROR_USER_MAPPED_FILE);
        return false;
    }
    struct stat info;
    if (::ftruncate(FFile, off_t(length)) != 0 || ::fstat(FFile, &info) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    // FLength follows what the file really has, so GetLength and MapView's bounds match the file
    // even when the size differs from the request.
    FLength = uint64_t(info.st_size);
    if (FLength != length) {
        SetLastError(ERROR_DISK_FULL);
        return false;
    }
    return true;
}

void* TMappedFile::MapView(uint64_t offset, size_t count) {
    if (FFile < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Offset 65536 passes; 4096 fails with ERROR_MAPPED_ALIGNMENT.
    if (offset % AllocationGranularity != 0) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    // For a file of 131072 bytes: offset 65536 with count 65536 passes; offset 131072 with count 0
    // is refused as nothing is left; count 65537 at 65536 is refused. offset <= FLength is tested
    // first, so FLength - offset cannot wrap.
    if (offset > FLength || (count == 0 && offset == FLength) || count > FLength - offset) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Count 0 at offset 65536 on a 131072-byte file maps 65536 bytes.
    if (count == 0)
        count = size_t(FLength - offset);
    // 65536 is a multiple of the usual page sizes; map from the page below the offset all the same, so
    // that machines with larger pages work too.
    const uint64_t base = offset - offset % MappedPageSize();
    // delta is 0 when the page size divides the offset; with 262144-byte pages, offset 65536 gives
    // base 0 and delta 65536.
    const size_t delta = size_t(offset - base);
    // The mapping spans count + delta bytes from base, so the caller's range starts delta bytes
    // in.
    void* mapping = ::mmap(nullptr, count + delta, PROT_READ | PROT_WRITE, MAP_SHARED, FFile, off_t(base));
    if (mapping == MAP_FAILED) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    void* address = static_cast<char*>(mapping) + delta;
    // The caller's address is kept to find the view again, the base and length for munmap.
    FViews.push_back({address, mapping, count + delta});
    return address;
}

bool TMappedFile::UnmapView(void* view) {
    // Views are found by the exact address MapView returned; an address inside a view does not
    // match.
    auto it = std::find_if(FViews.begin(), FViews.end(), [&](const View& v) { return v.Address == view; });
    if (it == FViews.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    ::munmap(it->Base, it->Length);
    FViews.erase(it);
    return true;
}

void TMappedFile::Close() {
    // Views are unmapped from the end of the list, the latest first.
    while (!FViews.empty()) {
        ::munmap(FViews.back().Base, FViews.back().Length);
        FViews.pop_back();
    }
    if (FFile >= 0) {
        ::close(FFile);
        FFile = -1;
        // Only a file that still has its name is unlinked; after RemoveName a new file at the same
        // path is left alone.
        if (FNamed)
            ::unlink(FFileName.c_str());
    }
    // The fields are reset even when no file was open, so Close can be called any number of times.
    FNamed = false;
    FLength = 0;
    FFileName.clear();
}

// Fills the extended record from the cached snapshot; it fails only for a null record or when
// sysinfo failed, with that errno as the last error.
BOOL GlobalMemoryStatusEx(TMemoryStatusEx* status) {
    if (!status) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const TMappedMemorySnapshot figures = MappedMemoryFigures();
    if (!figures.Read) {
        SetLastErrorFromErrno(figures.Error);
        return FALSE;
    }
    const struct sysinfo& info = figures.Info;
    // sysinfo counts in units of mem_unit bytes; 0 is treated as 1.
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    status->dwLength = sizeof(TMemoryStatusEx);
    status->ullTotalPhys = uint64_t(info.totalram) * unit;
    // Without MemAvailable: 1 000 000 free and 200 000 buffer units of 4096 bytes give 4 915 200
    // 000 bytes.
    uint64_t available = figures.Available >= 0
                             ? uint64_t(figures.Available)
                             : (uint64_t(info.freeram) + uint64_t(info.bufferram)) * unit;
    // The override replaces only the available figure; totals and swap stay real, and the
    // available page-file figure builds on the override.
    const int64_t override = MappedAvailOverride.load();
    if (override >= 0)
        available = uint64_t(override);
    status->ullAvailPhys = available;
    // The page-file figures add swap to physical memory.
    status->ullTotalPageFile = status->ullTotalPhys + uint64_t(info.totalswap) * unit;
    status->ullAvailPageFile = available + uint64_t(info.freeswap) * unit;
    // A process's address space on a 64-bit machine: 128 TiB of user space.
    status->ullTotalVirtual = uint64_t(1) << 47;
    // The process's own use is not subtracted, so available virtual equals total.
    status->ullAvailVirtual = status->ullTotalVirtual;
    // Percent in use: 16 GiB total with 4 GiB available gives 100 - 25 = 75; the division floors
    // the available share, so the load rounds up. A zero total, or available at or above total,
    // gives 0.
    status->dwMemoryLoad = status->ullTotalPhys == 0 || available >= status->ullTotalPhys
                               ? 0
                               : DWORD(100 - available * 100 / status->ullTotalPhys);
    return TRUE;
}

void GlobalMemoryStatus(TMemoryStatus* status) {
    if (!status)
        return;
    TMemoryStatusEx ex;
    if (!GlobalMemoryStatusEx(&ex))
        ex = TMemoryStatusEx{};
    status->dwLength = sizeof(TMemoryStatus);
    status->dwMemoryLoad = ex.dwMemoryLoad;
    status->dwTotalPhys = MappedClamp(ex.ullTotalPhys);
    status->dwAvailPhys = MappedClamp(ex.ullAvailPhys);
    status->dwTotalPageFile = MappedClamp(ex.ullTotalPageFile);
    status->dwAvailPageFile = MappedClamp(ex.ullAvailPageFile);
    status->dwTotalVirtual = MappedClamp(ex.ullTotalVirtual);
    status->dwAvailVirtual = MappedClamp(ex.ullAvailVirtual);
}

void SetAvailablePhysicalMemoryOverride(int64_t bytes) {
    // Any negative value is stored as -1, the no-override mark.
    MappedAvailOverride = bytes < 0 ? -1 : bytes;
}

} // namespace win
