// settingswriters: several programs writing one settings file at once, and what the file kept.
//
//   settingswriters registry|forminfo FOLDER [WRITERS [VALUES]]
//
// Starts WRITERS processes (8 by default) at the same moment; each writes VALUES values (300 by default) of
// its own, one write each, as the editor writes them: "registry" through a TRegistry made, opened and freed
// for every value, into FOLDER/loomwick/registry.ini (FOLDER is taken as the configuration folder);
// "forminfo" through a TIniFile made for every value, into FOLDER/loomwick/forminfo.ini. The file is
// removed first. Then the file is read afresh and every value counted.
//
// Prints one line: the file, the values kept of those written, the writes that failed, the seconds taken.
// Exits 0 when every value was written and kept, 1 when one was lost or a write failed, 2 on wrong use.
#include "platform/vcl/IniFiles.h"
#include "platform/vcl/Registry.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const WritersKey = "\\Software\\Quorvane Software\\Loomwick\\Writers";

std::string ValueName(int writer, int value) {
    return "W" + std::to_string(writer) + "V" + std::to_string(value);
}

// One writer's values; the number of writes that failed.
int WriteValues(bool registry, const std::string& file, int writer, int values) {
    int failed = 0;
    for (int i = 0; i < values; ++i) {
        try {
            if (registry) {
                vcl::TRegistry reg;
                if (!reg.OpenKey(WritersKey, true))
                    ++failed;
                else
                    reg.WriteInteger(ValueName(writer, i), i);
            } else {
                vcl::TIniFile ini(file);
                ini.WriteInteger("Writer" + std::to_string(writer) + "Position", ValueName(writer, i), i);
            }
        } catch (const std::exception&) {
            ++failed;
        }
    }
    return failed;
}

int Kept(bool registry, const std::string& file, int writers, int values) {
    vcl::TMemIniFile saved(file);
    const std::string registrySection = std::string("HKEY_CURRENT_USER") + WritersKey;
    int kept = 0;
    for (int w = 0; w < writers; ++w)
        for (int i = 0; i < values; ++i) {
            if (registry)
                kept += saved.ReadString(registrySection, ValueName(w, i), "") == "dword:" + std::to_string(i);
            else
                kept += saved.ReadInteger("Writer" + std::to_string(w) + "Position", ValueName(w, i), -1) == i;
        }
    return kept;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc < 3 || argc > 5 || (mode != "registry" && mode != "forminfo")) {
        std::fprintf(stderr, "usage: settingswriters registry|forminfo FOLDER [WRITERS [VALUES]]\n");
        return 2;
    }
    const int writers = argc > 3 ? std::atoi(argv[3]) : 8;
    const int values = argc > 4 ? std::atoi(argv[4]) : 300;
    if (writers < 1 || writers > 256 || values < 1 || values > 100000) {
        std::fprintf(stderr, "settingswriters: WRITERS is 1 to 256, VALUES 1 to 100000\n");
        return 2;
    }
    const bool registry = mode == "registry";
    const std::filesystem::path folder = std::filesystem::absolute(argv[2]);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    const std::filesystem::path file = folder / "loomwick" / (registry ? "registry.ini" : "forminfo.ini");
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    std::filesystem::remove(file, error);

    // Every writer waits on the pipe, and all start when it is closed.
    int start[2];
    if (::pipe(start) != 0) {
        std::perror("settingswriters: pipe");
        return 1;
    }
    const auto began = std::chrono::steady_clock::now();
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(start[1]);
            char byte;
            while (::read(start[0], &byte, 1) < 0) {
            }
            // The failures as the status, through exit so that what a program does at its end happens too.
            std::exit(std::min(WriteValues(registry, file.string(), w, values), 255));
        }
        if (child < 0) {
            std::perror("settingswriters: fork");
            return 1;
        }
        children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);
    int failed = 0;
    for (pid_t child : children) {
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
            failed += values;
        else
            failed += WEXITSTATUS(status);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    int kept = 0;
    try {
        kept = Kept(registry, file.string(), writers, values);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "settingswriters: %s\n", e.what());
    }
    std::printf("%s: %d writers, %d of %d values kept, %d writes failed, %.2f s\n",
                file.filename().c_str(), writers, kept, writers * values, failed, seconds);
    return kept == writers * values && failed == 0 ? 0 : 1;
}
