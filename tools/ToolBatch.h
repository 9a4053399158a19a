#pragma once
// Many runs of a tool in one process. A tool built with the sanitizers spends a good part of a second
// starting (loading, relocating and registering its libraries), far more than converting a small picture,
// so the external checks hand a whole corpus to one process:
//
//     TOOL --batch LIST
//
// Each line of LIST holds the arguments of one run, separated by blanks (no quoting: names without blanks).
// Empty lines and lines starting with '#' are skipped. A line ending in "> FILE" sends what that run prints
// to FILE, one ending in "2> FILE" its messages (both may end a line, in either order); FILE is a regular
// file or a device such as /dev/null, anything else fails the run at once. After each run the tool prints its exit status and the line ("0 IN OUT ...") on standard output;
// messages go to standard error as in a single run. The batch exits 0 when every run did, else 1.
#include "platform/vcl/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace tools {

// Sends a standard stream to a file for one run of a batch (nothing when the name is empty). The file is
// opened first and emptied only by Start, once every redirect of the run has been opened: a run refused
// for one of its files changes none of the others (and removes the one it made).
class Redirect {
public:
    Redirect(std::FILE* stream, const std::string& file, const char* tool)
        : FStream(stream), FFile(file), FTool(tool) {
        if (file.empty())
            return;
        // A regular file, or a character device such as /dev/null. The open does not wait (that of a FIFO
        // nobody reads would wait for ever), and a FIFO, a folder or a socket is refused in the words of the
        // tools' saves.
        constexpr int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = ::open(file.c_str(), flags);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(file.c_str(), flags | O_CREAT | O_EXCL, 0644);
            FCreated = fd >= 0;
        }
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
            const int error = fd < 0 && errno != ENXIO && errno != EISDIR ? errno : 0;
            if (fd >= 0)
                ::close(fd);
            std::fprintf(stderr, "%s: Cannot create file \"%s\". %s\n", tool, file.c_str(),
                         error != 0 ? std::strerror(error) : "It is not a regular file.");
            FOk = false;
            return;
        }
        FRegular = S_ISREG(st.st_mode);
        FFd = fd;
    }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;
    ~Redirect() {
        Restore();
        if (FFd >= 0) {
            ::close(FFd);
            if (FCreated)
                ::unlink(FFile.c_str());
        }
    }
    bool Ok() const { return FOk; }
    // Empties the file and sends the stream to it; false (said on standard error) when it cannot be emptied.
    bool Start() {
        if (FFd < 0)
            return FOk;
        if (FRegular && ::ftruncate(FFd, 0) != 0) {
            std::fprintf(stderr, "%s: Cannot write file \"%s\". %s\n", FTool, FFile.c_str(), std::strerror(errno));
            return false;
        }
        ::fcntl(FFd, F_SETFL, ::fcntl(FFd, F_GETFL) & ~O_NONBLOCK);
        std::fflush(FStream);
        FSaved = ::dup(::fileno(FStream));
        ::dup2(FFd, ::fileno(FStream));
        ::close(FFd);
        FFd = -1;
        return true;
    }
    void Restore() {
        if (FSaved < 0)
            return;
        std::fflush(FStream);
        ::dup2(FSaved, ::fileno(FStream));
        ::close(FSaved);
        FSaved = -1;
    }

private:
    std::FILE* FStream;
    std::string FFile;
    const char* FTool;
    int FFd = -1;
    int FSaved = -1;
    bool FOk = true;
    bool FCreated = false;
    bool FRegular = false;
};

// The words of a line, separated by white space.
inline std::vector<std::string> BatchWords(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        const size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i > start)
            words.emplace_back(line, start, i - start);
    }
    return words;
}

// Runs `run(argc, argv)` for each line of the list file named by `argv[2]` when the command line is
// "TOOL --batch LIST"; returns -1 (nothing run) for any other command line.
template <class Run> int RunBatch(int argc, char** argv, Run run) {
    if (argc != 3 || std::string(argv[1]) != "--batch")
        return -1;
    // The list is read whole, as a regular file only (a FIFO's open would wait for a writer), and split
    // here: the C++ streams would bring the whole of the C++ runtime's locale machinery into every tool (a
    // third of the code and of the relocated tables of a JPEG command, and initialisers that run at each
    // start), for reading a few lines in a batch.
    std::string list;
    try {
        list = vcl::LoadFileBytes(argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 2;
    }
    int failed = 0;
    for (size_t start = 0; start < list.size();) {
        const size_t end = std::min(list.find('\n', start), list.size());
        const std::string line = list.substr(start, end - start);
        start = end + 1;
        std::vector<std::string> words = BatchWords(line);
        if (words.empty() || words[0][0] == '#')
            continue;
        std::string output, messages;
        while (words.size() >= 2 && (words[words.size() - 2] == ">" || words[words.size() - 2] == "2>")) {
            (words[words.size() - 2] == ">" ? output : messages) = words.back();
            words.resize(words.size() - 2);
        }
        std::vector<char*> args{argv[0]};
        for (auto& word : words)
            args.push_back(word.data());
        args.push_back(nullptr);
        int status = 1;
        Redirect out(stdout, output, argv[0]);
        Redirect err(stderr, messages, argv[0]);
        if (out.Ok() && err.Ok() && out.Start() && err.Start()) {
            try {
                status = run(int(args.size() - 1), args.data());
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
                status = 1;
            }
        }
        err.Restore();
        out.Restore();
        std::fflush(stderr);
        std::printf("%d %s\n", status, line.c_str());
        std::fflush(stdout);
        failed += status != 0;
    }
    return failed ? 1 : 0;
}

} // namespace tools
