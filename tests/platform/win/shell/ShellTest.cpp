/*
 * Tests the shell layer: ShellExecute, ShellExecuteEx and WinExec going out to an external
 * launcher, desktop folder parsing into item lists and back, and the drop formats (HDROP blocks,
 * URI lists, file-name clipboard formats and the UTF conversions). Launch tests either install a
 * spy through SetShellLaunchSpy, which records each argv and returns a chosen exit status, or
 * point SetShellOpenProgram at a real script. TearDown clears both hooks so later tests get the
 * default launcher again. Each ShellTest gets a fresh temporary folder holding a.gif and sub/b
 * c.gif; the space in the second name checks that paths travel as single arguments.
 */
#include "platform/win/shell/Shell.h"
#include "platform/win/kernel/Kernel.h"
#include "platform/win/kernel/Memory.h"
#include "platform/win/ole/Clipboard.h"
#include "platform/win/user/WindowStyles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

using namespace win;
namespace fs = std::filesystem;

namespace {

// A folder of its own for each test, removed afterwards.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number in the folder name keeps separate runs from sharing or removing each
        // other's folder.
        FDir = fs::temp_directory_path() / ("loomwick-shell-" + std::to_string(std::random_device{}()));
        fs::create_directories(FDir / "sub");
        std::ofstream(FDir / "a.gif") << "GIF89a";
        std::ofstream(FDir / "sub" / "b c.gif") << "GIF89a";
    }
    void TearDown() override {
        // Both setters are free functions that change launching for every later call, so they are
        // undone here even when a test stops early.
        SetShellLaunchSpy(nullptr);
        SetShellOpenProgram("");
        std::error_code ec;
        // The error_code overload makes a failed removal quiet instead of throwing out of
        // TearDown.
        fs::remove_all(FDir, ec);
    }
    std::string Path(const std::string& name) const { return (FDir / name).string(); }
    fs::path FDir;
};

} // namespace

TEST_F(ShellTest, OpenGoesToTheLauncherAndItsFailuresBecomeResultCodes) {
    std::vector<std::vector<std::string>> launched;
    int status = 0;
    // The spy takes the place of starting a process, and its return value plays the launcher's
    // exit status; it captures status by reference, so each case only has to assign it.
    SetShellLaunchSpy([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return status;
    });
    struct Case {
        const char* Verb;
        std::string File;
        int Status;
        intptr_t Expected;
    } cases[] = {
        {"open", Path("a.gif"), 0, SE_SUCCESS},
        {nullptr, "https://example.org/a b?q=1", 0, SE_SUCCESS},
        {"open", Path("missing.gif"), 0, SE_ERR_FNF},
        {"open", Path("nofolder/x.gif"), 0, SE_ERR_PNF},
        {"open", "", 0, SE_ERR_FNF},
        {"print", Path("a.gif"), 0, SE_ERR_NOASSOC},
        {"open", Path("a.gif"), 3, SE_ERR_NOASSOC}, // the launcher found no program
        {"open", Path("a.gif"), 4, SE_ERR_NOASSOC},
        {"open", Path("a.gif"), 2, SE_ERR_FNF},
    };
    // Mapping the table checks: an existing file or a URL with status 0 gives SE_SUCCESS, and a
    // null verb acts like "open". A missing file or an empty name gives SE_ERR_FNF, and a missing
    // parent folder gives SE_ERR_PNF. The verb "print" gives SE_ERR_NOASSOC. Launcher status 3 or
    // 4 becomes SE_ERR_NOASSOC, and 2 becomes SE_ERR_FNF.
    for (auto& c : cases) {
        launched.clear();
        status = c.Status;
        EXPECT_EQ(ShellExecute(nullptr, c.Verb, c.File.c_str(), nullptr, nullptr, SW_SHOWNOACTIVATE),
                  c.Expected)
            << c.File;
    }
    // The address is handed over as one argument, never through a shell.
    status = 0;
    launched.clear();
    // Under a shell, the space and the semicolon would split the address or run a second command;
    // the expected argv shows it reaching the launcher untouched as argv[1], after "xdg-open".
    ShellExecute(nullptr, "open", "https://example.org/a b?q=1;rm -rf x", nullptr, nullptr, SW_SHOWNORMAL);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", "https://example.org/a b?q=1;rm -rf x"}));
    // A relative name is found in the folder given.
    launched.clear();
    // The folder argument turns the relative "a.gif" into the full path inside FDir, which is what
    // argv[1] must hold.
    EXPECT_EQ(ShellExecute(nullptr, "open", "a.gif", nullptr, FDir.c_str(), SW_SHOWNORMAL), SE_SUCCESS);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0][1], Path("a.gif"));

    SHELLEXECUTEINFO info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_DDEWAIT | SEE_MASK_FLAG_NO_UI;
    // "Open" is capitalised and still succeeds, while "print" fails in the table above, so the
    // verb is compared without regard to case.
    info.lpVerb = "Open";
    info.lpFile = "https://example.org";
    EXPECT_TRUE(ShellExecuteEx(&info));
    EXPECT_EQ(info.hInstApp, SE_SUCCESS);
    ASSERT_NE(info.hProcess, nullptr);
    // A zero timeout returning WAIT_OBJECT_0 means the returned process handle is already
    // signalled when ShellExecuteEx returns.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);
    // The same info is reused; with exit status 4 the call must return FALSE and put
    // SE_ERR_NOASSOC in hInstApp.
    status = 4;
    EXPECT_FALSE(ShellExecuteEx(&info));
    EXPECT_EQ(info.hInstApp, SE_ERR_NOASSOC);
    // WinExec returns 0 whatever command it is given.
    EXPECT_EQ(WinExec("anything", SW_SHOWNORMAL), 0u);
}

TEST_F(ShellTest, TheLauncherIsARealProcessStartedWithItsArguments) {
    // A stand-in launcher that writes what it was given and fails for names with "fail" in them.
    std::string script = Path("launcher.sh");
    // The script writes each argument on a line of its own to args.txt. It exits with 3 when its
    // first argument contains "fail", and with 0 otherwise.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << Path("args.txt")
                          << "\"\ncase \"$1\" in *fail*) exit 3;; esac\nexit 0\n";
    // owner_all includes the execute bit, without which the program could not be started.
    fs::permissions(script, fs::perms::owner_all);
    SetShellOpenProgram(script);
    EXPECT_EQ(ShellExecute(nullptr, "open", Path("sub/b c.gif").c_str(), nullptr, nullptr, SW_SHOWNORMAL),
              SE_SUCCESS);
    std::ifstream in(Path("args.txt"));
    std::string line;
    std::getline(in, line);
    // The first line holds the whole path, space included, so the name arrived as one argument.
    EXPECT_EQ(line, Path("sub/b c.gif"));
    // A real launcher's exit status 3 maps to SE_ERR_NOASSOC, just as the spy's does.
    EXPECT_EQ(ShellExecute(nullptr, "open", "mailto:fail@example.org", nullptr, nullptr, SW_SHOWNORMAL),
              SE_ERR_NOASSOC);
    // A program that cannot be started at all is also reported as SE_ERR_NOASSOC.
    SetShellOpenProgram("loomwick-no-such-launcher");
    EXPECT_EQ(ShellExecute(nullptr, "open", "https://example.org", nullptr, nullptr, SW_SHOWNORMAL),
              SE_ERR_NOASSOC);
}

TEST_F(ShellTest, PathsBecomeItemListsAndBack) {
    IShellFolder* raw = nullptr;
    ASSERT_EQ(SHGetDesktopFolder(&raw), S_OK);
    auto desktop = ComPtr<IShellFolder>::Attach(raw);
    LPITEMIDLIST list = nullptr;
    ULONG eaten = 0;
    std::string path = Path("sub/b c.gif");
    ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, path.c_str(), &eaten, &list, nullptr), S_OK);
    // eaten counts the characters consumed, so the whole absolute path must have been taken.
    EXPECT_EQ(eaten, path.size());
    // One item per component: size field, the file-system marker, the name.
    UINT expected = 2;
    // Worked example: for "/tmp/x" the root "/" adds nothing, "tmp" adds 3+3 and "x" adds 1+3,
    // giving 2+6+4 = 12 bytes. The starting 2 is the list's terminating size field.
    for (auto& part : fs::path(path))
        if (part != "/")
            expected += UINT(part.string().size() + 3);
    EXPECT_EQ(ILGetSize(list), expected);
    char buffer[MAX_PATH + 1];
    ASSERT_TRUE(SHGetPathFromIDList(list, buffer));
    EXPECT_EQ(std::string(buffer), path);
    // A buffer too small is left empty instead of overrun.
    EXPECT_FALSE(SHGetPathFromIDListEx(list, buffer, 8, 0));
    EXPECT_STREQ(buffer, "");
    ILFree(list);

    // eaten may be null here; on failure the out list is set back to null.
    EXPECT_NE(desktop->ParseDisplayName(nullptr, nullptr, Path("missing").c_str(), nullptr, &list, nullptr),
              S_OK);
    EXPECT_EQ(list, nullptr);
    // Parsing from the desktop takes absolute paths only, so a relative name is refused with
    // E_INVALIDARG.
    EXPECT_EQ(desktop->ParseDisplayName(nullptr, nullptr, "relative/a.gif", nullptr, &list, nullptr),
              E_INVALIDARG);

    // An item that is not a file-system item has no path.
    uint8_t virtualItem[] = {5, 0, 0x70, 'x', 'y', 0, 0};
    // A hand-built single item that the code does not treat as a file-system item gives no path.
    EXPECT_FALSE(SHGetPathFromIDList(reinterpret_cast<LPCITEMIDLIST>(virtualItem), buffer));
    // The desktop itself is the root folder.
    uint8_t empty[] = {0, 0};
    // A list that is nothing but the two-byte terminator is the desktop itself.
    ASSERT_TRUE(SHGetPathFromIDList(reinterpret_cast<LPCITEMIDLIST>(empty), buffer));
    EXPECT_STREQ(buffer, "/");
}

TEST(ShellFormats, DropBlocksRoundTripAndTruncatedOnesAreReadOnlyToTheirEnd) {
    std::vector<std::string> names{"a", "bc", "/tmp/é.gif"};
    // Worked size: a 20-byte header, then "a" and its zero (2), "bc" and its zero (3), and a
    // closing zero (1) gives 26.
    auto narrow = BuildHDrop({"a", "bc"});
    EXPECT_EQ(narrow.size(), 26u); // header, "a", zero, "bc", zero, zero
    EXPECT_EQ(ReadHDrop(narrow.data(), narrow.size()), (std::vector<std::string>{"a", "bc"}));
    // The wide form stores UTF-16, and the non-ASCII name must come back as the same UTF-8 string.
    auto wide = BuildHDrop(names, true);
    EXPECT_EQ(ReadHDrop(wide.data(), wide.size()), names);
    // Cut inside the last name: what is there is read, nothing past the end.
    auto cut = BuildHDrop({"first", "second"});
    // 20 + 6 + 3 = 29 bytes keeps the header, "first" with its zero and only "sec" of "second";
    // the reader stops at the block's end instead of looking for a terminator past it.
    cut.resize(20 + 6 + 3);
    EXPECT_EQ(ReadHDrop(cut.data(), cut.size()), (std::vector<std::string>{"first", "sec"}));
    auto bad = narrow;
    // The header begins with the offset of the first name; 200 lies beyond the 26-byte block, so
    // nothing is read.
    bad[0] = 200; // offset past the block
    EXPECT_TRUE(ReadHDrop(bad.data(), bad.size()).empty());
    // 19 bytes is shorter than the 20-byte header, so the block is rejected whole.
    EXPECT_TRUE(ReadHDrop(narrow.data(), 19).empty());

    // DragQueryFile reads from a global memory handle, so the bytes are copied into one first.
    HGLOBAL block = GlobalFromBytes(narrow);
    // Index 0xFFFFFFFF asks for the number of names instead of a name.
    EXPECT_EQ(DragQueryFile(block, 0xFFFFFFFF, nullptr, 0), 2u);
    char buffer[2];
    // With no buffer, the call returns the length the name needs, without its terminator: "bc"
    // gives 2.
    EXPECT_EQ(DragQueryFile(block, 1, nullptr, 0), 2u);
    // A two-character buffer holds one character plus the terminator, so only "b" is copied and 1
    // is returned.
    EXPECT_EQ(DragQueryFile(block, 1, buffer, sizeof buffer), 1u);
    EXPECT_STREQ(buffer, "b");
    GlobalFree(block);
}

TEST(ShellFormats, UriListsGiveLocalPathsOnly) {
    // Expected outcome per entry: the comment line is skipped and %20 is decoded. localhost counts
    // as local, while otherhost and the https address are dropped. The single-slash "file:/tmp"
    // form is kept with its incomplete "%2" left as written. The entry that decodes to a zero byte
    // is dropped, and the trailing empty line yields nothing. CRLF endings are accepted.
    std::string list = "# a comment\r\nfile:///home/u/My%20Pictures/a.gif\r\n"
                       "file://localhost/tmp/b.gif\r\nfile://otherhost/c.gif\r\nhttps://example.org/d.gif\r\n"
                       "file:/tmp/e%2.gif\r\nfile:///tmp/nul%00.gif\r\n\r\n";
    EXPECT_EQ(ParseUriList(list),
              (std::vector<std::string>{"/home/u/My Pictures/a.gif", "/tmp/b.gif", "/tmp/e%2.gif"}));
    // The space and '#' are escaped; an unescaped '#' would start a fragment and cut the path
    // short.
    EXPECT_EQ(FileUrlFromPath("/tmp/a b#.gif"), "file:///tmp/a%20b%23.gif");
    // Non-ASCII names survive the trip to a URL and back through the parser.
    EXPECT_EQ(ParseUriList(FileUrlFromPath("/tmp/ä ö.gif")), (std::vector<std::string>{"/tmp/ä ö.gif"}));
    // A URL naming this machine is a local file.
    char host[256] = {};
    // Passing one byte less than the buffer keeps the last zero from the initialiser, so host
    // stays terminated even if the name is cut.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(ParseUriList("file://" + std::string(host) + "/tmp/f.gif\n"), (std::vector<std::string>{"/tmp/f.gif"}));
}

TEST(ShellFormats, ADesktopDropOffersTheFilesInEveryFileFormat) {
    // One data object carries both files and a text string; each format is then fetched through
    // GetData.
    auto data = CreateFileDropDataObject({"/tmp/a.gif", "/tmp/b.gif"}, "some text");
    // get returns an empty vector when GetData refuses the format, so a missing format shows up in
    // the expectations below.
    auto get = [&](UINT format) {
        FORMATETC f{CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium;
        std::vector<uint8_t> bytes;
        if (data->GetData(&f, &medium) == S_OK) {
            ReadMediumBytes(medium, &bytes);
            ReleaseStgMedium(&medium);
        }
        return bytes;
    };
    auto drop = get(CF_HDROP);
    EXPECT_EQ(ReadHDrop(drop.data(), drop.size()), (std::vector<std::string>{"/tmp/a.gif", "/tmp/b.gif"}));
    auto wide = get(RegisterClipboardFormat(CFSTR_FILENAMEW));
    // 22 bytes is "/tmp/a.gif" (10 characters) plus its terminator in UTF-16, 11 × 2, so this
    // format holds only the first file. '/' followed by 0 shows the code units are little-endian.
    ASSERT_EQ(wide.size(), 22u);
    EXPECT_EQ(wide[0], '/');
    EXPECT_EQ(wide[1], 0);
    auto name = get(RegisterClipboardFormat(CFSTR_FILENAMEA));
    // The narrow file-name format also carries only the first file.
    EXPECT_STREQ(reinterpret_cast<const char*>(name.data()), "/tmp/a.gif");
    auto text = get(CF_TEXT);
    EXPECT_STREQ(reinterpret_cast<const char*>(text.data()), "some text");
    // The four-byte sequence is U+1F600, which needs a surrogate pair in UTF-16 and must come back
    // unchanged.
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("x\xF0\x9F\x98\x80y")), "x\xF0\x9F\x98\x80y");
    // A lone lead byte with no continuation becomes a single U+FFFD.
    EXPECT_EQ(Utf8ToUtf16("\xC3"), u"\uFFFD");
    // In UTF-32 the four-byte sequence decodes to U+1F600, while the lone "\xC3" and the encoded
    // surrogate "\xED\xA0\x80" each become one U+FFFD.
    EXPECT_EQ(Utf8ToUtf32("x\xF0\x9F\x98\x80y\xC3\xED\xA0\x80"), U"x\U0001F600y\uFFFD\uFFFD");
}
