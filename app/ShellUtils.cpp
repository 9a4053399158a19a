// Shell, file and string helpers of the editor.
#include "app/ShellUtils.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/kernel/Files.h"
#include "platform/win/shell/Shell.h"

#include <string_view>
#include <sys/stat.h>

namespace app {

namespace {

constexpr size_t maxShellArgument = 255;
constexpr size_t maxTempFolder = 260;

// At most maxShellArgument bytes, never ending inside a UTF-8 sequence.
std::string ShellArgument(const std::string& text) {
    if (text.size() <= maxShellArgument)
        return text;
    size_t end = maxShellArgument;
    // text[end] is the first byte cut off; while it is a continuation byte (10xxxxxx) the cut sits
    // inside a character, so end moves back to that character's lead byte and the whole character
    // is dropped.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace

std::string WithTrailingBackslash(const std::string& folder) {
    // An empty folder stays empty rather than becoming a bare '/'; the separator added is '/'.
    if (folder.empty() || folder.back() == '/')
        return folder;
    return folder + "/";
}

std::string ProgramFolder() {
    std::string folder;
    try {
        // Any failure of the module-path route is swallowed and leads to the Application fallback;
        // if both fail the result is empty.
        folder = WithTrailingBackslash(vcl::ExtractFileDir(win::GetModuleFileName(nullptr)));
    } catch (...) {
        folder.clear();
    }
    if (folder.empty() && vcl::Application) {
        folder = vcl::ExtractFilePath(vcl::Application->GetExeName());
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
    }
    return folder;
}

intptr_t ShellExecuteOpen(const std::string& file, const std::string& parameters, const std::string& folder,
                          int showCommand) {
    // Paths of 256 bytes or more are refused with a notice and a not-found code, which ShellOpen
    // then also reports as an error.
    if (file.size() >= 256) {
        vcl::MessageBox(nullptr,
                        "The path to the file is too long, please ensure the path is less than 255 characters.",
                        "", vcl::MB_OK | vcl::MB_ICONINFORMATION);
        return win::SE_ERR_FNF;
    }
    // Each argument is capped at 255 bytes; empty parameters and folder go to ShellExecute as
    // null.
    std::string target = ShellArgument(file);
    std::string params = ShellArgument(parameters);
    std::string dir = ShellArgument(folder);
    return win::ShellExecute(nullptr, "open", target.c_str(), params.empty() ? nullptr : params.c_str(),
                             dir.empty() ? nullptr : dir.c_str(), showCommand);
}

void ShellOpen(const std::string& target, win::HWND parent) {
    constexpr int showNoActivate = 4;
    ShellErrorMessage(ShellExecuteOpen(target, "", "", showNoActivate), parent, target);
}

// The codes are the small values ShellExecute returns on failure; the target and its blank line
// appear only for a non-empty target.
std::string ShellErrorText(intptr_t code, const std::string& target) {
    const char* explanation;
    switch (code) {
    case 0:
        explanation = "The operating system is out of memory or resources.";
        break;
    case 2:
        explanation = "The specified file was not found.";
        break;
    case 3:
        explanation = "The specified path was not found.";
        break;
    case 5:
        explanation = "The operating system denied access to the specified file.";
        break;
    case 8:
        explanation = "There was not enough memory to complete the operation.";
        break;
    case 11:
        explanation = "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).";
        break;
    case 26:
        explanation = "A sharing violation occurred.";
        break;
    case 27:
        explanation = "The filename association is incomplete or invalid.";
        break;
    case 28:
        explanation = "The DDE transaction could not be completed because the request timed out.";
        break;
    case 29:
        explanation = "The DDE transaction failed.";
        break;
    case 30:
        explanation = "The DDE transaction could not be completed because other DDE transactions were being "
                      "processed.";
        break;
    case 31:
        explanation = "There is no application associated with the given filename extension.";
        break;
    case 32:
        explanation = "The specified dynamic-link library was not found.";
        break;
    default:
        explanation = "An unknown error occurred when trying to load file in associated application.";
        break;
    }
    return std::string("Unable to execute file:\n\n") + (target.empty() ? std::string() : target + "\n\n") +
           explanation;
}

void ShellErrorMessage(intptr_t code, win::HWND parent, const std::string& target) {
    // ShellExecute returns a value above 32 on success, so only codes at or below 32 show a
    // message.
    if (code > 32)
        return;
    vcl::MessageBox(parent, ShellErrorText(code, target), "Error", vcl::MB_OK | vcl::MB_ICONWARNING);
}

int64_t FileSizeOf(const std::string& path) {
    struct stat st {};
    // 0 for an empty path, a failed stat, or anything that is not a regular file, such as a
    // folder; an empty file also gives 0.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return int64_t(st.st_size);
}

std::string TempFolder() {
    std::string folder = win::GetTempPath();
    // A path longer than maxTempFolder counts as no temp folder, which MakeTempFileName then turns
    // into an empty name.
    return folder.size() > maxTempFolder ? std::string() : folder;
}

std::string MakeTempFileName(const std::string& folder, const std::string& prefix) {
    std::string name;
    // Empty on an empty folder or when GetTempFileName reports 0.
    if (folder.empty() || win::GetTempFileName(folder, prefix, 0, name) == 0)
        return {};
    return name;
}

int32_t PosFrom(const std::string& text, const std::string& part, int32_t start) {
    if (part.empty())
        return 0;
    // start is 1-based like the result; 0 and 1 both search from the beginning, and a start beyond
    // one past the end finds nothing.
    size_t from = start <= 1 ? 0 : size_t(start) - 1;
    if (from > text.size())
        return 0;
    // e.g. "abcabc", "c", start 4: from is 3, found is 5, so the result is 3.
    size_t found = text.find(part, from);
    if (found == std::string::npos)
        return 0;
    // Counted from the start of the searched remainder, 1-based.
    return int32_t(found - from + 1);
}

std::string RightPart(const std::string& text, int32_t count) {
    // A count larger than the text gives an empty string, not the whole text; e.g. "abc" with 2
    // gives "bc", with 4 gives "".
    if (count <= 0 || size_t(count) > text.size())
        return {};
    return text.substr(text.size() - size_t(count));
}

std::string HtmlQuotedValue(const std::string& text) {
    // Only the double quote is escaped, which is enough inside a double-quoted value; other markup
    // characters pass through.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

std::string HtmlAttributeValue(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // A single pass over the input, so the '&' of an inserted entity is never escaped again.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string FileNameUrl(const std::string& fileName) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(fileName.size());
    for (char c : fileName) {
        // '%' is encoded with '#', '?', ':' and backslash so an existing percent sign cannot be
        // read as an escape; e.g. ':' becomes %3A. Slashes and spaces pass unchanged.
        if (std::string_view("%#?:\\").find(c) != std::string_view::npos) {
            out += '%';
            out += hex[static_cast<unsigned char>(c) >> 4];
            out += hex[static_cast<unsigned char>(c) & 15];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace app
