#include "platform/vcl/Streams.h"

#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Scope.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <map>
#include <mutex>
#include <string_view>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace vcl {

namespace {

// What went wrong, in words: a full disk (or quota) is named as such rather than by the system's text.
std::string SystemErrorText(int error = errno) {
    if (error == ENOSPC || error == EDQUOT)
        return "The disk is full";
    return std::strerror(error);
}

// Reads what is left of an open file into bytes and closes it; returns 0, or the read's error.
int ReadToEndAndClose(int handle, std::string& bytes) {
    int error = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(handle, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
        bytes.append(buffer, size_t(n));
    }
    ::close(handle);
    return error;
}

} // namespace

int64_t TStream::GetSize() {
    int64_t position = Seek(0, soCurrent);
    int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

void TStream::SetSize(int64_t) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* buffer, int32_t count) {
    if (count < 0 || (count != 0 && Read(buffer, count) != count))
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
    if (count < 0 || (count != 0 && Write(buffer, count) != count))
        throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream* source, int64_t count) {
    if (count == 0) {
        source->SetPosition(0);
        count = source->GetSize();
    }
    constexpr int32_t chunk = 64 * 1024;
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, chunk)));
    int64_t remaining = count;
    while (remaining > 0) {
        int32_t n = static_cast<int32_t>(std::min<int64_t>(remaining, chunk));
        source->ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        remaining -= n;
    }
    return count;
}

int32_t TCustomMemoryStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || FPosition < 0 || FPosition >= FSize)
        return 0;
    int64_t n = std::min<int64_t>(count, FSize - FPosition);
    std::memcpy(buffer, static_cast<uint8_t*>(FMemory) + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return static_cast<int32_t>(n);
}

int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    switch (origin) {
    case soBeginning: FPosition = offset; break;
    case soCurrent: FPosition += offset; break;
    case soEnd: FPosition = FSize + offset; break;
    }
    return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream* stream) {
    if (FSize > 0)
        stream->WriteBuffer(FMemory, static_cast<int32_t>(FSize));
}

void TCustomMemoryStream::SaveToFile(const std::string& fileName) {
    SaveFileSafely(fileName, [this](TStream& stream) { SaveToStream(&stream); });
}

void TMemoryStream::TFreeMemory::operator()(uint8_t* p) const {
    std::free(p);
}

void TMemoryStream::Reserve(int64_t capacity) {
    if (capacity > static_cast<int64_t>(std::numeric_limits<int32_t>::max()))
        throw EOutOfMemory("Out of memory while expanding memory stream");
    if (capacity <= FCapacity)
        return;
    const int64_t grown = std::max(capacity, FCapacity + FCapacity / 2);
    auto* data = static_cast<uint8_t*>(std::realloc(FData.get(), static_cast<size_t>(grown)));
    if (!data)
        throw EOutOfMemory("Out of memory while expanding memory stream");
    FData.release();
    FData.reset(data);
    FCapacity = grown;
}

void TMemoryStream::ZeroUpTo(int64_t end) {
    if (end <= FFilled)
        return;
    std::memset(FData.get() + FFilled, 0, static_cast<size_t>(end - FFilled));
    FFilled = end;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
    if (count <= 0 || FPosition < 0)
        return 0;
    int64_t end = FPosition + count;
    if (end > GetSize()) {
        Reserve(end);
        ZeroUpTo(FPosition); // a gap left by seeking past the end
        SetPointer(FData.get(), end);
    }
    std::memcpy(FData.get() + FPosition, buffer, static_cast<size_t>(count));
    FFilled = std::max(FFilled, end);
    FPosition = end;
    return count;
}

void TMemoryStream::SetSize(int64_t newSize) {
    if (newSize < 0)
        throw EStreamError("Invalid stream size");
    Reserve(newSize);
    ZeroUpTo(newSize);
    SetPointer(FData.get(), newSize);
    if (FPosition > newSize)
        FPosition = newSize;
}

void TMemoryStream::Clear() {
    FData.reset();
    FCapacity = 0;
    FFilled = 0;
    SetPointer(nullptr, 0);
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* stream) {
    stream->SetPosition(0);
    int64_t size = stream->GetSize();
    SetSize(size);
    if (size > 0)
        stream->ReadBuffer(Memory(), static_cast<int32_t>(size));
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

int32_t TReadOnlyMemoryStream::Write(const void*, int32_t) { throw EWriteError("Stream write error"); }

int OpenRegularFile(const std::string& fileName, int access, int& error) {
    // A FIFO without a reader or a socket opened for writing, or a folder opened for writing, is refused by
    // the open itself.
    const int handle = ::open(fileName.c_str(), access | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (handle < 0) {
        error = errno == ENXIO || errno == EISDIR ? NotRegularFile : errno;
        return -1;
    }
    struct stat st {};
    const bool known = ::fstat(handle, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        error = known ? NotRegularFile : errno;
        ::close(handle);
        return -1;
    }
    ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK);
    error = 0;
    return handle;
}

std::string FileOpenRefusal(const std::string& fileName, int error) {
    return "Cannot open file \"" + fileName + "\". " +
           (error == NotRegularFile ? std::string("It is not a regular file.") : SystemErrorText(error));
}

int ReadRegularFile(const std::string& fileName, std::string& bytes) {
    bytes.clear();
    int error = 0;
    const int handle = OpenRegularFile(fileName, O_RDONLY, error);
    return handle < 0 ? error : ReadToEndAndClose(handle, bytes);
}

std::string LoadFileBytes(const std::string& fileName) {
    int error = 0;
    const int handle = OpenRegularFile(fileName, O_RDONLY, error);
    if (handle < 0)
        throw EFOpenError(FileOpenRefusal(fileName, error));
    std::string bytes;
    error = ReadToEndAndClose(handle, bytes);
    if (error != 0)
        throw EReadError("Cannot read file \"" + fileName + "\". " + SystemErrorText(error));
    return bytes;
}

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : FFileName(fileName) {
    if (mode == fmCreate || (mode & 0xFF00) == fmCreate) {
        FHandle = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (FHandle < 0)
            throw EFCreateError("Cannot create file \"" + fileName + "\". " + SystemErrorText());
        return;
    }
    int access = O_RDONLY;
    switch (mode & 3) {
    case fmOpenWrite: access = O_WRONLY; break;
    case fmOpenReadWrite: access = O_RDWR; break;
    default: break;
    }
    int error = 0;
    FHandle = OpenRegularFile(fileName, access, error);
    if (FHandle < 0)
        throw EFOpenError(FileOpenRefusal(fileName, error));
}

TFileStream::TFileStream(int handle, const std::string& fileName) : FFileName(fileName), FHandle(handle) {}

TFileStream::~TFileStream() {
    if (FHandle >= 0)
        ::close(FHandle);
}

int32_t TFileStream::Read(void* buffer, int32_t count) {
    int32_t done = 0;
    while (done < count) {
        ssize_t n = ::read(FHandle, static_cast<uint8_t*>(buffer) + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    int32_t done = 0;
    while (done < count) {
        ssize_t n =
            ::write(FHandle, static_cast<const uint8_t*>(buffer) + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            FWriteError = n < 0 ? errno : ENOSPC; // a write of nothing: no room for the bytes
            break;
        }
        done += static_cast<int32_t>(n);
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    off_t result = ::lseek(FHandle, static_cast<off_t>(offset), whence);
    return result < 0 ? -1 : static_cast<int64_t>(result);
}

void TFileStream::SetSize(int64_t newSize) {
    int64_t position = GetPosition();
    if (::ftruncate(FHandle, static_cast<off_t>(newSize)) != 0)
        throw EStreamError("Cannot set the size of \"" + FFileName + "\". " + SystemErrorText());
    if (position > newSize)
        Seek(newSize, soBeginning);
}

namespace {

// Whether a save may follow the link at path, owned by linkOwner. In a sticky folder that everyone may write
// (a shared temporary folder) anyone can leave a link naming any of our files: there only a link of our own
// or of the folder's owner is followed, the rule the kernel keeps for the links it follows itself.
bool SafeSaveMayFollow(const std::string& path, uid_t linkOwner) {
    if (linkOwner == ::geteuid())
        return true;
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : path.substr(0, slash);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return false;
    const bool shared = (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
    return !shared || linkOwner == st.st_uid;
}

// The file a save through fileName writes: symbolic links are followed, so that saving through a link
// replaces the file it names and the link stays a link. A link that names no file yet is followed too;
// another user's link in a shared sticky folder is refused (SafeSaveMayFollow).
std::string SafeSaveTarget(const std::string& fileName) {
    std::string path = fileName;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        if (!SafeSaveMayFollow(path, st.st_uid)) {
            errno = EACCES;
            throw EFCreateError("Cannot create file \"" + fileName + "\". " + SystemErrorText());
        }
        std::vector<char> buffer(size_t(std::max<off_t>(st.st_size, 4095)) + 1);
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0 || size_t(n) >= buffer.size())
            throw EFCreateError("Cannot create file \"" + fileName + "\". " + SystemErrorText());
        std::string link(buffer.data(), size_t(n));
        const auto slash = path.rfind('/');
        path = link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    errno = ELOOP;
    throw EFCreateError("Cannot create file \"" + fileName + "\". " + SystemErrorText());
}

// Gives the new file the mode, owner and group of the file it replaces, as far as the system lets us.
// Set-user-id and set-group-id bits are never carried over: a saved document is no program. (A new file
// keeps what the system gave it at its creation.)
void SafeSaveCopyAttributes(int fd, const struct stat& old) {
    // Changing the owner needs privileges and changing the group membership of it: either may fail, and
    // the file keeps the saver's then. The mode comes after, as a change of owner clears set-id bits.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), old.st_gid);
    ::fchmod(fd, old.st_mode & 01777 & ~mode_t(S_ISUID | S_ISGID));
}

// An attribute a save leaves behind rather than fail for: one the file system cannot hold, or one the
// user may not read or set (the system's and the security modules' own).
bool SafeSaveAttributeSkipped(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP || error == EPERM || error == EACCES || error == ENODATA;
}

// Gives the new file the extended attributes of the file it replaces (comments, tags, and the access control
// lists, which are stored as "system.posix_acl_access" and set after the mode, which they adjust). A file
// capability is never carried over, as set-id bits are not. Returns 0 or the error that stopped the copy.
int SafeSaveCopyExtendedAttributes(const std::string& from, int fd) {
    // The sizes are asked first: most files have no attribute or a few short ones, and a save should not
    // clear the kernel's largest list and value (64 kB each) for them. A list or value that grew between the
    // two calls (ERANGE) is asked for again.
    std::vector<char> names;
    ssize_t listed = 0;
    for (;;) {
        listed = ::listxattr(from.c_str(), nullptr, 0);
        if (listed <= 0)
            break;
        names.resize(size_t(listed));
        listed = ::listxattr(from.c_str(), names.data(), names.size());
        if (listed >= 0 || errno != ERANGE)
            break;
    }
    if (listed < 0)
        return SafeSaveAttributeSkipped(errno) ? 0 : errno;
    std::vector<char> value;
    for (size_t at = 0; at < size_t(listed); at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        if (std::strcmp(name, "security.capability") == 0)
            continue;
        ssize_t size = 0;
        for (;;) {
            size = ::getxattr(from.c_str(), name, nullptr, 0);
            if (size <= 0)
                break;
            if (size_t(size) > value.size())
                value.resize(size_t(size));
            size = ::getxattr(from.c_str(), name, value.data(), value.size());
            if (size >= 0 || errno != ERANGE)
                break;
        }
        if (size < 0) {
            if (SafeSaveAttributeSkipped(errno))
                continue;
            return errno;
        }
        if (::fsetxattr(fd, name, value.data(), size_t(size), 0) != 0 && !SafeSaveAttributeSkipped(errno))
            return errno;
    }
    return 0;
}

// A save's temporary file is named ".NAME.~lwsave." and six letters or digits, beside NAME. The mark
// "~lwsave" is what tells a temporary of ours from a user's own hidden file (".NAME.backup", ".NAME.orig01"):
// only names that carry it are ever removed as left over.
constexpr std::string_view SafeSaveMark = ".~lwsave.";
constexpr size_t SafeSaveRandomPart = 6;

// The start of a save's temporary file names, ".NAME.~lwsave.", before the six letters or digits. A NAME so
// long that the temporary would pass the folder's limit on a name's length is cut to fit (at a whole UTF-8
// character) and followed by "~" and eight hexadecimal digits of a hash of the whole NAME, so that files
// whose names share their first bytes still have temporaries apart.
std::string SafeSaveTemporaryPrefix(const std::string& folder, const std::string& base) {
    const long limit = ::pathconf(folder.empty() ? "/" : folder.c_str(), _PC_NAME_MAX);
    const size_t nameMax = limit > 0 ? size_t(limit) : size_t(NAME_MAX);
    const size_t overhead = 1 + SafeSaveMark.size() + SafeSaveRandomPart;
    if (base.size() + overhead <= nameMax)
        return "." + base + std::string(SafeSaveMark);
    uint32_t hash = 2166136261u; // FNV-1a
    for (const char c : base)
        hash = (hash ^ uint8_t(c)) * 16777619u;
    char tag[16];
    std::snprintf(tag, sizeof tag, "~%08x", unsigned(hash));
    const size_t room = nameMax - std::min(nameMax, overhead + std::strlen(tag));
    size_t cut = std::min(room, base.size());
    while (cut > 0 && (uint8_t(base[cut]) & 0xC0) == 0x80)
        --cut;
    return "." + base.substr(0, cut) + tag + std::string(SafeSaveMark);
}

// A save killed before its rename leaves its temporary file, ".NAME.~lwsave.XXXXXX" beside the target. The
// next save of that file removes those of this pattern that are ours, regular and older than a day (a save
// under way in another process is younger than that). A name without the mark is never taken for one.
//
// A folder is listed once in a process, at its first save: the names there of a temporary's form (".",
// anything, ".~lwsave.", six letters or digits) are kept, and each save looks among them for its own file's.
// A temporary that another process leaves later is younger than a day for as long as this one is likely to
// run, so it would stay anyway. A save that fails here forgets the folder's names (ForgetTemporaries), and
// a folder that was replaced is listed again.
struct TemporaryListing {
    dev_t Device = 0;
    ino_t Inode = 0;
    std::vector<std::string> Names;
};

// Never destroyed: saves run at exit too (the registry's pending changes), after static objects are gone.
std::mutex& TemporaryListingsMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::map<std::string, TemporaryListing>& TemporaryListings() {
    static auto* listings = new std::map<std::string, TemporaryListing>;
    return *listings;
}

bool LooksLikeTemporary(const std::string& name) {
    const size_t tail = SafeSaveMark.size() + SafeSaveRandomPart;
    return name.size() > tail && name[0] == '.' &&
           std::string_view(name).substr(name.size() - tail, SafeSaveMark.size()) == SafeSaveMark &&
           std::all_of(name.end() - std::ptrdiff_t(SafeSaveRandomPart), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

void ForgetTemporaries(const std::string& folder) {
    std::lock_guard<std::mutex> lock(TemporaryListingsMutex());
    TemporaryListings().erase(folder);
}

void RemoveStaleTemporaries(const std::string& target) {
    constexpr time_t StaleSeconds = 24 * 60 * 60;
    const auto slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
    const std::string prefix =
        SafeSaveTemporaryPrefix(folder, slash == std::string::npos ? target : target.substr(slash + 1));
    const std::string folderPath = folder.empty() ? "/" : folder;
    struct stat folderStat {};
    if (::stat(folderPath.c_str(), &folderStat) != 0)
        return;
    std::lock_guard<std::mutex> lock(TemporaryListingsMutex());
    auto found = TemporaryListings().find(folder);
    if (found == TemporaryListings().end() || found->second.Device != folderStat.st_dev ||
        found->second.Inode != folderStat.st_ino) {
        DIR* dir = ::opendir(folderPath.c_str());
        if (!dir)
            return;
        ScopeExit closed([dir]() noexcept { ::closedir(dir); });
        TemporaryListing listing{folderStat.st_dev, folderStat.st_ino, {}};
        while (const dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (LooksLikeTemporary(name))
                listing.Names.push_back(std::move(name));
        }
        found = TemporaryListings().insert_or_assign(folder, std::move(listing)).first;
    }
    std::vector<std::string>& names = found->second.Names;
    const time_t now = ::time(nullptr);
    for (size_t i = 0; i < names.size();) {
        const std::string& name = names[i];
        if (name.size() != prefix.size() + SafeSaveRandomPart ||
            name.compare(0, prefix.size(), prefix) != 0) {
            ++i;
            continue;
        }
        const std::string path = (folder.empty() ? std::string() : folder) + "/" + name;
        struct stat st {};
        const bool gone = ::lstat(path.c_str(), &st) != 0;
        if (!gone && !(S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && now - st.st_mtime > StaleSeconds)) {
            ++i;
            continue;
        }
        if (!gone)
            ::unlink(path.c_str());
        names.erase(names.begin() + std::ptrdiff_t(i));
    }
}

// Creates a save's temporary file, prefix and six random letters or digits, and returns its open descriptor
// (or -1 and errno) with its name in name. The file is made by this call (O_EXCL: a name that is taken,
// by a link too, is never opened but tried again with other letters) and is written through this
// descriptor only: in a folder that others may write, the name can be made to mean another file at any
// moment. The kernel gives the file mode & ~umask, or the folder's default access control list.
int SafeSaveCreateTemporary(const std::string& prefix, mode_t mode, std::string& name) {
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<uint64_t> counter{0};
    for (int attempt = 0; attempt < 1000; ++attempt) {
        uint8_t bytes[SafeSaveRandomPart];
        if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
            // No random bytes to be had yet (early at boot): the clock, the process and a count.
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME, &now);
            uint64_t mixed = uint64_t(now.tv_nsec) ^ (uint64_t(now.tv_sec) << 30) ^
                             (uint64_t(::getpid()) << 17) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
            for (uint8_t& byte : bytes) {
                mixed = mixed * 6364136223846793005ull + 1442695040888963407ull;
                byte = uint8_t(mixed >> 56);
            }
        }
        name = prefix;
        for (const uint8_t byte : bytes)
            name += Letters[byte % (sizeof Letters - 1)];
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// The tests' hook (SetSafeSaveTestHook), read under its lock and called outside it.
std::mutex& SafeSaveTestHookMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::function<void(TSafeSaveMoment, const std::string&)>& SafeSaveTestHookFunction() {
    static auto* hook = new std::function<void(TSafeSaveMoment, const std::string&)>;
    return *hook;
}

void SafeSaveCallTestHook(TSafeSaveMoment moment, const std::string& temporary) {
    std::function<void(TSafeSaveMoment, const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(SafeSaveTestHookMutex());
        hook = SafeSaveTestHookFunction();
    }
    if (hook)
        hook(moment, temporary);
}

// Whether name now means the file whose status is written (lstat: a link in its place is not that file).
bool SafeSaveNameMeans(const std::string& name, const struct stat& written) {
    struct stat named {};
    return ::lstat(name.c_str(), &named) == 0 && named.st_dev == written.st_dev &&
           named.st_ino == written.st_ino;
}

// The last name of the open file fd's entry (from /proc/self/fd), its whole path: the name it was made or
// last renamed with, followed by " (deleted)" once that entry was removed or renamed over. Empty when the
// system does not tell.
std::string SafeSaveLastPath(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link, path.data(), path.size());
    if (length <= 0 || size_t(length) >= path.size() || path[0] != '/')
        return std::string();
    path.resize(size_t(length));
    return path;
}

// The whole path of base in folder as the kernel names it, every link in the folder's path followed; empty
// when the folder cannot be resolved.
std::string SafeSaveWholePath(const std::string& folder, const std::string& base) {
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string whole = resolved;
    std::free(resolved);
    return whole + (whole.back() == '/' ? "" : "/") + base;
}

// Whether the file written, whose entry the kernel names last (SafeSaveLastPath), was renamed to the target's
// whole path and that entry was then renamed over: a file moved to a name that really ends in " (deleted)"
// is told apart by its identity.
bool SafeSaveRenamedOverAt(const std::string& last, const std::string& whole, const struct stat& written) {
    return last == whole + " (deleted)" && !SafeSaveNameMeans(last, written);
}

// Whether name is a regular file (not a link) of the saving user: owned as the file written is (the user's
// own, or the owner of the file it replaces when the super-user saves, or whom the file system maps the user
// to).
bool SafeSaveUsersOwnFile(const std::string& name, const struct stat& written) {
    struct stat named {};
    return ::lstat(name.c_str(), &named) == 0 && S_ISREG(named.st_mode) && named.st_uid == written.st_uid;
}

// Makes the rename itself durable: the folder's entry is on disk when the save returns.
void SafeSaveSyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Some file systems cannot sync a folder (EINVAL); the file itself is already on disk.
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void SetSafeSaveTestHook(std::function<void(TSafeSaveMoment moment, const std::string& temporary)> hook) {
    std::lock_guard<std::mutex> lock(SafeSaveTestHookMutex());
    SafeSaveTestHookFunction() = std::move(hook);
}

void SaveFileSafely(const std::string& fileName, const std::function<void(TStream& stream)>& writer,
                    TSafeSaveKind kind) {
    if (fileName.empty()) {
        errno = ENOENT;
        throw EFCreateError("Cannot create file \"\". " + SystemErrorText());
    }
    const std::string target = SafeSaveTarget(fileName);
    RemoveStaleTemporaries(target);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        throw EFCreateError("Cannot create file \"" + fileName + "\". It is not a regular file.");
    // A file the user may not write stays as it is, although its folder would let us replace it.
    if (exists && ::access(target.c_str(), W_OK) != 0)
        throw EFCreateError("Cannot create file \"" + fileName + "\". " + SystemErrorText());
    const auto slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string prefix =
        (slash == std::string::npos ? std::string() : folder) + SafeSaveTemporaryPrefix(folder, base);
    // A new file is made as any new file there (the umask or the folder's default access control list
    // decides); a file that replaces another is made private and gets the old one's mode when it is whole, so
    // that no one reads the new contents of a file they could not read before.
    std::string tempName;
    const int fd = SafeSaveCreateTemporary(prefix, exists ? 0600 : 0666, tempName);
    if (fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM || error == EROFS) {
            const std::string shown = slash == std::string::npos ? std::string(".")
                                      : slash == 0               ? std::string("/")
                                                                 : target.substr(0, slash);
            throw EFCreateError("Cannot create file \"" + fileName + "\". The folder \"" + shown +
                                "\" cannot be written: " + SystemErrorText(error));
        }
        throw EFCreateError("Cannot create file \"" + fileName + "\". " + SystemErrorText(error));
    }
    {
        // The temporary file goes again unless it took the target's place; the folder is listed again at
        // its next save.
        const std::string listedFolder = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
        ScopeExit removed([&]() noexcept {
            ::unlink(tempName.c_str());
            ForgetTemporaries(listedFolder);
        });
        SafeSaveCallTestHook(smTemporaryMade, tempName);
        // The descriptor stays open until the target's name is checked after the rename: while it is open,
        // the file written keeps its identity (device and inode) for the comparison.
        TFileStream stream(fd, tempName);
        try {
            writer(stream);
        } catch (const EWriteError&) {
            // A write the system refused says why (a full disk, above all).
            if (stream.WriteError() == 0)
                throw;
            throw EWriteError("Cannot write file \"" + fileName + "\". " +
                              SystemErrorText(stream.WriteError()));
        }
        if (exists) {
            SafeSaveCopyAttributes(stream.Handle(), old);
            if (const int error = SafeSaveCopyExtendedAttributes(target, stream.Handle()))
                throw EWriteError("Cannot write file \"" + fileName + "\". " + SystemErrorText(error));
        }
        if (kind == ssDurable && ::fsync(stream.Handle()) != 0)
            throw EWriteError("Cannot write file \"" + fileName + "\". " + SystemErrorText());
        // The rename goes by name: whatever another user of the folder put there instead of the file written
        // (a link to one of ours, say) is refused before the rename when it is there already.
        struct stat written {};
        if (::fstat(stream.Handle(), &written) != 0 || !SafeSaveNameMeans(tempName, written))
            throw EFCreateError("Cannot create file \"" + fileName + "\". Its temporary file \"" + tempName +
                                "\" was replaced while it was written.");
        SafeSaveCallTestHook(smBeforeRename, tempName);
        if (::rename(tempName.c_str(), target.c_str()) != 0)
            throw EFCreateError("Cannot create file \"" + fileName + "\". " + SystemErrorText());
        removed.Dismiss();
        SafeSaveCallTestHook(smRenamed, tempName);
        // Another file at the name now: either the rename moved something put in the temporary's place
        // between the check and the rename, or it moved the file written and another save of the same name
        // renamed its own file over it since. Only the second is no failure (a save a moment later would have
        // done the same), and only when both are true: the kernel names the file written by the target's
        // whole path, its entry there renamed over (not the temporary's name, nor wherever the file written
        // was moved to), and the name holds a regular file of the saving user (not a link, nor another user's
        // file). A member of the folder's group who moved the file written onto the name and a link into the
        // temporary's place, before the rename, meets the first test and not the second.
        if (!SafeSaveNameMeans(target, written)) {
            const std::string last = SafeSaveLastPath(stream.Handle());
            const std::string whole = SafeSaveWholePath(folder, base);
            // Where the system does not tell, either may have happened.
            if (last.empty() || whole.empty())
                throw EFCreateError("Cannot create file \"" + fileName + "\". After its rename \"" +
                                    fileName +
                                    "\" is not the file written: another save of it came just after, or its "
                                    "temporary file \"" +
                                    tempName + "\" was replaced before the rename.");
            // What was put in the temporary's place took the name. It is left as it is (it is not ours to
            // remove; the file written may be under another name now), and the save fails saying so.
            if (!SafeSaveRenamedOverAt(last, whole, written) || !SafeSaveUsersOwnFile(target, written))
                throw EFCreateError("Cannot create file \"" + fileName + "\". Its temporary file \"" +
                                    tempName + "\" was replaced before its rename: \"" + fileName +
                                    "\" is now what was put in its place, not the file written.");
        }
    }
    if (kind == ssDurable)
        SafeSaveSyncFolder(folder);
}

} // namespace vcl
