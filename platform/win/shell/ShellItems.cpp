// Item-id lists of file-system paths and the file drop formats.
#include "platform/win/kernel/Memory.h"
#include "platform/win/kernel/PercentCoding.h"
#include "platform/win/ole/Clipboard.h"
#include "platform/win/shell/Shell.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace win {

// ---- Item-id lists ------------------------------------------------------------------------------------

namespace {

// Lays out a list as consecutive items, each a two-byte size, one type byte and the name's bytes
// with no terminator, followed by a two-byte zero. The size counts that terminator plus
// part.size() + 3 per item, so {"usr", "bin"} takes 6 + 6 + 2 = 14 bytes. An empty vector yields
// just the terminator, which PathOfList reads as the root. The block comes from CoTaskMemAlloc, so
// ILFree releases it.
LPITEMIDLIST ListFromComponents(const std::vector<std::string>& parts) {
    size_t size = 2;
    for (auto& part : parts) {
        // The item size must fit the two-byte size field, so a name longer than 65532 bytes makes
        // the whole list fail with nullptr.
        if (part.size() + 3 > 0xFFFF)
            return nullptr;
        size += part.size() + 3;
    }
    auto* block = static_cast<uint8_t*>(CoTaskMemAlloc(size));
    if (!block)
        return nullptr;
    uint8_t* p = block;
    for (auto& part : parts) {
        USHORT cb = USHORT(part.size() + 3);
        // Sizes are copied byte by byte because an item may start at any offset, and the block
        // gives no USHORT alignment.
        std::memcpy(p, &cb, 2);
        p[2] = SHITEM_FILESYSTEM;
        std::memcpy(p + 3, part.data(), part.size());
        p += cb;
    }
    // The zero size ends the list, and ILGetSize and PathOfList both stop there.
    p[0] = p[1] = 0;
    return reinterpret_cast<LPITEMIDLIST>(block);
}

// The path of a list; false when an item is not a file-system item.
bool PathOfList(LPCITEMIDLIST list, std::string* path) {
    // The path is cleared first. A false return may still leave in *path the components read
    // before the rejected item.
    path->clear();
    if (!list)
        return false;
    auto* p = reinterpret_cast<const uint8_t*>(list);
    for (;;) {
        USHORT cb;
        std::memcpy(&cb, p, 2);
        if (cb == 0)
            break;
        // An item shorter than its own three-byte header would make cb - 3 wrap. Such an item,
        // like any item of another type, ends the walk with false.
        if (cb < 3 || p[2] != SHITEM_FILESYSTEM)
            return false;
        *path += '/';
        path->append(reinterpret_cast<const char*>(p + 3), cb - 3);
        p += cb;
    }
    // A list of only the terminator is the root, so it maps to "/". The 14-byte list of {"usr",
    // "bin"} maps to "/usr/bin".
    if (path->empty())
        path->push_back('/');
    return true;
}

class DesktopFolder final : public ComObject<IShellFolder> {
public:
    // Accepts only absolute paths that exist. It normalises them lexically, then drops the root
    // component and the empty one a trailing slash leaves: "/usr//bin/" normalises to "/usr/bin/"
    // and yields the items "usr" and "bin". The window, bind context and attribute arguments are
    // ignored.
    HRESULT ParseDisplayName(HWND, IBindCtx*, const char* displayName, ULONG* eaten, LPITEMIDLIST* list,
                             ULONG*) override {
        // The out list is nulled before any check, so every failure leaves it null, and
        // ILCreateFromPath relies on that.
        if (list)
            *list = nullptr;
        if (!displayName || !list)
            return E_INVALIDARG;
        namespace fs = std::filesystem;
        fs::path path(displayName);
        if (!path.is_absolute())
            return E_INVALIDARG;
        std::error_code ec;
        if (!fs::exists(path, ec))
            return HRESULT(0x80070002); // the file was not found
        std::vector<std::string> parts;
        for (auto& part : path.lexically_normal())
            if (part != "/" && !part.empty())
                parts.push_back(part.string());
        *list = ListFromComponents(parts);
        if (!*list)
            return E_OUTOFMEMORY;
        // The whole name always counts as consumed.
        if (eaten)
            *eaten = ULONG(std::strlen(displayName));
        return S_OK;
    }
};

} // namespace

// Walks from item to item by their sizes, then adds 2 for the terminator, so the list of
// "/usr/bin" gives 6 + 6 + 2 = 14. A null list gives 0, which ILClone takes as nothing to copy.
UINT ILGetSize(LPCITEMIDLIST list) {
    if (!list)
        return 0;
    auto* p = reinterpret_cast<const uint8_t*>(list);
    UINT size = 0;
    for (;;) {
        USHORT cb;
        std::memcpy(&cb, p + size, 2);
        if (cb == 0)
            return size + 2;
        size += cb;
    }
}

void ILFree(LPITEMIDLIST list) {
    CoTaskMemFree(list);
}

LPITEMIDLIST ILClone(LPCITEMIDLIST list) {
    UINT size = ILGetSize(list);
    if (!size)
        return nullptr;
    void* copy = CoTaskMemAlloc(size);
    // The copy includes the terminator, so it is a complete list that the caller frees with
    // ILFree.
    if (copy)
        std::memcpy(copy, list, size);
    return static_cast<LPITEMIDLIST>(copy);
}

// Returns null when the desktop folder cannot be had or the path is rejected, because list starts
// null and ParseDisplayName leaves it null on failure. The caller frees a returned list with
// ILFree.
LPITEMIDLIST ILCreateFromPath(const char* path) {
    ComPtr<IShellFolder> desktop;
    if (FAILED(SHGetDesktopFolder(desktop.Put())))
        return nullptr;
    LPITEMIDLIST list = nullptr;
    desktop->ParseDisplayName(nullptr, nullptr, path, nullptr, &list, nullptr);
    return list;
}

HRESULT SHGetDesktopFolder(IShellFolder** folder) {
    if (!folder)
        return E_INVALIDARG;
    *folder = new DesktopFolder;
    return S_OK;
}

HRESULT SHGetMalloc(IMalloc** malloc) {
    // Context 1 is MEMCTX_TASK, the task allocator that CoTaskMemAlloc also uses.
    return CoGetMalloc(1, malloc);
}

BOOL SHGetPathFromIDListEx(LPCITEMIDLIST list, char* path, DWORD size, int) {
    if (!path || size == 0)
        return FALSE;
    // The buffer is emptied first, so a failure leaves an empty string rather than older contents.
    path[0] = '\0';
    std::string text;
    // The text and its terminator must fit in size bytes. With size 5, "/usr" fits and "/usr/bin"
    // fails.
    if (!PathOfList(list, &text) || text.size() >= size)
        return FALSE;
    std::memcpy(path, text.c_str(), text.size() + 1);
    return TRUE;
}

BOOL SHGetPathFromIDList(LPCITEMIDLIST list, char* path) {
    // The caller's buffer is assumed to hold MAX_PATH + 1 bytes.
    return SHGetPathFromIDListEx(list, path, MAX_PATH + 1, 0);
}

// ---- File drop formats ----------------------------------------------------------------------------------

std::vector<uint8_t> BuildHDrop(const std::vector<std::string>& files, bool wide) {
    // Names start right after the header. Each ends in one NUL, or in two zero bytes when wide,
    // where the text is UTF-16 little-endian. One more terminator closes the list, so narrow
    // {"/a"} gives the header, then '/', 'a', 0, 0.
    DROPFILES header;
    header.pFiles = sizeof(DROPFILES);
    header.fWide = wide ? TRUE : FALSE;
    std::vector<uint8_t> block(sizeof header);
    std::memcpy(block.data(), &header, sizeof header);
    for (auto& f : files) {
        if (wide) {
            std::u16string w = Utf8ToUtf16(f);
            for (char16_t c : w) {
                // Low byte first, giving the little-endian order that ReadHDrop reassembles.
                block.push_back(uint8_t(c));
                block.push_back(uint8_t(c >> 8));
            }
            block.push_back(0);
            block.push_back(0);
        } else {
            block.insert(block.end(), f.begin(), f.end());
            block.push_back(0);
        }
    }
    // This extra empty name is where ReadHDrop stops.
    block.push_back(0);
    if (wide)
        block.push_back(0);
    return block;
}

// Reads the layout BuildHDrop writes, checking each step against size. A block too small for the
// header, or a name offset outside the block, gives no files.
std::vector<std::string> ReadHDrop(const uint8_t* block, size_t size) {
    std::vector<std::string> files;
    if (!block || size < sizeof(DROPFILES))
        return files;
    DROPFILES header;
    std::memcpy(&header, block, sizeof header);
    if (header.pFiles < sizeof(DROPFILES) || header.pFiles >= size)
        return files;
    size_t i = header.pFiles;
    if (header.fWide) {
        // In the wide form a final odd byte is ignored. A name that runs to the end of the block
        // without its terminator is still kept.
        while (i + 1 < size) {
            std::u16string name;
            while (i + 1 < size) {
                char16_t c = char16_t(block[i] | (block[i + 1] << 8));
                i += 2;
                if (c == 0)
                    break;
                name += c;
            }
            // An empty name is the closing terminator of the list.
            if (name.empty())
                break;
            files.push_back(Utf16ToUtf8(name));
        }
    } else {
        // In the narrow form the walk stops at the first empty name or at the end of the block. A
        // final name without a terminator is kept.
        while (i < size && block[i]) {
            size_t start = i;
            while (i < size && block[i])
                ++i;
            files.emplace_back(reinterpret_cast<const char*>(block + start), i - start);
            ++i;
        }
    }
    return files;
}

UINT DragQueryFile(HGLOBAL drop, UINT index, char* buffer, UINT size) {
    // The whole block is parsed on every call and unlocked at once, since the names have by then
    // been copied into strings.
    auto* p = static_cast<const uint8_t*>(GlobalLock(drop));
    if (!p)
        return 0;
    std::vector<std::string> files = ReadHDrop(p, GlobalSize(drop));
    GlobalUnlock(drop);
    // An index of 0xFFFFFFFF asks for the number of files.
    if (index == 0xFFFFFFFF)
        return UINT(files.size());
    if (index >= files.size())
        return 0;
    const std::string& name = files[index];
    // A null buffer asks for the name's length, not counting the terminator.
    if (!buffer)
        return UINT(name.size());
    if (size == 0)
        return 0;
    // Longer names are cut to leave room for the terminator, and the number of bytes copied is
    // returned. "/tmp/x" copied into 4 bytes gives "/tm" and returns 3.
    UINT n = std::min<UINT>(UINT(name.size()), size - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return n;
}

// ---- Desktop drops ------------------------------------------------------------------------------------

namespace {

// Whether the host of a file: URL names this machine: none, "localhost", or the machine's own name (host
// names are compared without regard to case), which some programs write into the URLs they offer.
bool IsThisMachine(const std::string& host) {
    // Hosts compare byte by byte after tolower, so "LocalHost" matches "localhost".
    auto same = [](const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    if (host.empty() || same(host, "localhost"))
        return true;
    // The buffer starts zeroed and gethostname may use only 255 bytes of it, so the name stays
    // terminated even when it is cut.
    char name[256] = {};
    return ::gethostname(name, sizeof name - 1) == 0 && name[0] && same(host, name);
}

} // namespace

std::vector<std::string> ParseUriList(const std::string& uriList) {
    std::vector<std::string> paths;
    size_t start = 0;
    // The <= lets a last line without a newline be read, and start then moves past the end to stop
    // the loop.
    while (start <= uriList.size()) {
        size_t end = uriList.find('\n', start);
        std::string line = uriList.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? uriList.size() + 1 : end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        size_t lead = line.find_first_not_of(" \t");
        if (lead == std::string::npos || line[lead] == '#')
            continue;
        line = line.substr(lead);
        // Seven characters is the shortest entry that can name a path: "file:/x".
        if (line.size() < 7 || !(line.compare(0, 5, "file:") == 0 || line.compare(0, 5, "FILE:") == 0))
            continue;
        std::string rest = line.substr(5);
        std::string path;
        if (rest.compare(0, 2, "//") == 0) {
            size_t slash = rest.find('/', 2);
            // A host with no path after it names no file.
            if (slash == std::string::npos)
                continue;
            std::string host = rest.substr(2, slash - 2);
            if (!IsThisMachine(host))
                continue; // a file on another machine
            path = rest.substr(slash);
        } else if (!rest.empty() && rest[0] == '/') {
            path = rest;
        } else {
            continue;
        }
        size_t cut = path.find_first_of("?#");
        if (cut != std::string::npos)
            path.resize(cut);
        path = PercentDecode(path);
        // A decoded zero byte cannot be part of a path.
        if (path.empty() || path.find('\0') != std::string::npos)
            continue;
        paths.push_back(path);
    }
    return paths;
}

std::string FileUrlFromPath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            url += char(c);
        else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

// Offers CF_HDROP with every file, and the first file alone in both file-name formats: UTF-16
// little-endian and 8-bit, each ending in a NUL. The text goes out as CF_TEXT with a NUL. An empty
// file list or empty text leaves its formats out, so with both empty the object has no formats at
// all.
ComPtr<IDataObject> CreateFileDropDataObject(const std::vector<std::string>& files, const std::string& text) {
    std::vector<MemoryDataEntry> entries;
    if (!files.empty()) {
        entries.push_back({CLIPFORMAT(CF_HDROP), BuildHDrop(files)});
        std::u16string wide = Utf8ToUtf16(files.front());
        std::vector<uint8_t> w;
        for (char16_t c : wide) {
            w.push_back(uint8_t(c));
            w.push_back(uint8_t(c >> 8));
        }
        w.push_back(0);
        w.push_back(0);
        entries.push_back({CLIPFORMAT(RegisterClipboardFormat(CFSTR_FILENAMEW)), w});
        std::vector<uint8_t> a(files.front().begin(), files.front().end());
        a.push_back(0);
        entries.push_back({CLIPFORMAT(RegisterClipboardFormat(CFSTR_FILENAMEA)), a});
    }
    if (!text.empty()) {
        std::vector<uint8_t> t(text.begin(), text.end());
        t.push_back(0);
        entries.push_back({CLIPFORMAT(CF_TEXT), t});
    }
    return CreateMemoryDataObject(std::move(entries));
}

} // namespace win
