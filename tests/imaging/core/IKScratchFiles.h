// The image library's scratch files have no name in their folder while they are open: these find one among
// the process's open files by the name it was made under.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace iktest {

// The size of the open scratch file made under name, as the file system has it; none when no such file is
// open in this process.
inline std::optional<uint64_t> OpenScratchFileBytes(const std::string& name) {
    namespace fs = std::filesystem;
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const fs::path target = fs::read_symlink(fd.path(), ec);
        if (!ec && target.string() == name + " (deleted)") {
            const uint64_t size = fs::file_size(fd.path(), ec);
            if (!ec)
                return size;
        }
    }
    return std::nullopt;
}

// How many files without a name this process has open: the scratch files among them.
inline int OpenNamelessFileCount() {
    namespace fs = std::filesystem;
    int count = 0;
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string target = fs::read_symlink(fd.path(), ec).string();
        if (!ec && target.ends_with(" (deleted)"))
            ++count;
    }
    return count;
}

} // namespace iktest
