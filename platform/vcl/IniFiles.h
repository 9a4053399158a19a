// Ini files: TIniFile (every write goes to the file at once) and TMemIniFile (read whole, written back by
// UpdateFile), both over TIniDocument, which the registry store uses too, and TIniFileLock, the lock both
// TIniFile and the registry store hold while they read a settings file again, merge their changes in and
// save it.
#pragma once

#include "platform/vcl/Object.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vcl {

class TStrings;

// The text of an ini file, kept line by line: writing a value changes only its line, and comments,
// blank lines and lines that are neither sections nor "key=value" stay as they were (and are otherwise
// ignored). Section and key names compare without case (ASCII); the first section and the first key of a
// name count. Values are the text after "=", without surrounding blanks.
class TIniDocument {
public:
    using TEntry = std::pair<std::string, std::string>;

    void Parse(std::string_view text);
    std::string Serialize() const;
    void Clear();

    bool SectionExists(std::string_view section) const;
    // Null when the section or key is missing.
    const std::string* FindValue(std::string_view section, std::string_view key) const;
    // Adds the section (at the end) and the key (after the section's last key) as needed.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);
    void AddSection(std::string_view section);
    // Every key of that name in every section of that name; false when there was none.
    bool DeleteKey(std::string_view section, std::string_view key);
    bool EraseSection(std::string_view section);
    // Every section whose name starts with prefix (compared without case); the number erased.
    size_t EraseSectionsStartingWith(std::string_view prefix);
    // Whether a section name starts with prefix (compared without case).
    bool HasSectionStartingWith(std::string_view prefix) const;
    // Names in file order, each once, spelt as first seen.
    std::vector<std::string> SectionNames() const;
    // The keys and values of the first section of that name, in order, each key once.
    std::vector<TEntry> Entries(std::string_view section) const;

private:
    struct TLine {
        std::string Text; // as read or as last written
        std::string Key;
        std::string Value;
        bool IsEntry = false;
    };
    struct TSection {
        std::string Name;
        std::string Header;
        std::vector<TLine> Lines;
    };
    TSection* Find(std::string_view section);
    const TSection* Find(std::string_view section) const;
    void Reindex();

    std::vector<TLine> FPreamble; // lines before the first section
    std::vector<TSection> FSections;
    std::unordered_map<std::string, size_t> FIndex; // upper-cased name -> first section of that name
    std::string FLineBreak = "\n";
    bool FByteOrderMark = false;
};

// A settings file as a save leaves it (each renames a new file into place): whether it exists, which file it
// is, its size and its modification time. Two stamps differ once another program has saved it.
struct TSettingsFileStamp {
    bool Exists = false;
    uint64_t Device = 0, Inode = 0;
    int64_t Size = 0;
    struct timespec Time {};
    bool operator==(const TSettingsFileStamp& o) const;
    static TSettingsFileStamp Of(const std::string& fileName);
};

// An exclusive lock on a settings file for one read-merge-write, held from construction to destruction, so
// that two programs saving the same file at once do not drop each other's values. It is taken with flock on
// ".NAME.lock" beside the file (in the same folder), made with mode 0600 when missing and never removed:
//  - not on the file itself, because a save renames a new file over it: a second program would lock the
//    new file while the first still holds the old one;
//  - not on the folder, because on NFS flock becomes a byte-range lock, which wants a descriptor open for
//    writing, and a folder cannot be opened so; a lock file also lets the files of one folder (registry.ini
//    and forminfo.ini) be saved independently;
//  - never removed, because a program that opened the lock file just before its removal would lock a name no
//    longer there while a third made a new one and locked that;
//  - flock rather than fcntl, because an flock belongs to the open file, so two objects of one program
//    exclude each other as well, and closing another descriptor of the file does not drop it.
// A lock that cannot be taken at all is no error: a folder that cannot be written, a name too long for a
// lock file, something other than a plain file in its place, or a file system where flock does not work
// (it fails for another reason than the lock being busy). The lock is then neither held nor busy, and the
// caller writes without it, as an unlocked program would.
// A busy lock means another program is saving: it is waited for, however long that save takes, because
// writing over it would lose that program's values, and would not even keep the caller's own (the holder
// renames its copy, read before, over the caller's when it goes on). The wait blocks in flock, so it ends
// as soon as the holder lets go. It gives up only when the lock stays busy while the settings file does not
// change for Patience() (30 s by default), far longer than any save takes: the holder is then taken as stuck
// (a stopped program, a hung network file system). The lock is then Busy(), and the caller must not write;
// it keeps its changes if it can (the registry store keeps them pending, a TIniFile write fails). The
// process remembers the holder it gave up on (from /proc/locks: the process, and the lock file's device and
// inode) and the settings file as it was then: while that same holder holds the lock without a break and the
// file stays the same, later locks of it give up at once, so a holder that never lets go costs the process
// one wait in all, not one per value written, and a program's exit is held at most about that long. Once
// that holder has let go (the thread left waiting by the give-up takes the lock then), or has saved the file,
// or has gone (killed without saving, say), the lock is waited for as for any holder again, that holder's
// next hold included: a program that was stopped or slow and goes on saving is not refused for ever. Where
// /proc/locks names no holder, the settings file unchanged stands for the same holder.
class TIniFileLock {
public:
    // With wait false, a busy lock is not waited for: the lock is Busy() at once (and no holder is taken as
    // stuck).
    explicit TIniFileLock(const std::string& fileName, bool wait = true);
    ~TIniFileLock();
    TIniFileLock(const TIniFileLock&) = delete;
    TIniFileLock& operator=(const TIniFileLock&) = delete;
    bool Held() const { return FDescriptor >= 0; }
    // Another program holds the lock (and was taken as stuck, when waited for): the file must not be written
    // now.
    bool Busy() const { return FBusy != lbFree; }
    // Why it is busy, in words for the user ("another program holds its lock"); empty when it is not.
    std::string BusyReason() const;
    // ".NAME.lock" in the folder of fileName.
    static std::string LockFileName(const std::string& fileName);
    // How long a busy lock is waited for while the settings file does not change; returns the previous one.
    static std::chrono::milliseconds SetPatience(std::chrono::milliseconds patience);
    static std::chrono::milliseconds Patience();
    // For tests: a function that a waiter the process gave up on calls once it has taken the lock (the stuck
    // holder let go), before it lets the lock go. An empty function calls nothing.
    static void SetAbandonedWaiterTestHook(std::function<void()> hook);

private:
    // Why the lock is busy: not waited for (wait false); given up on now, after the patience; or refused at
    // once, its holder given up on before and holding it without a break since.
    enum TBusy { lbFree, lbNotWaited, lbGivenUp, lbStillHeld };
    int FDescriptor = -1;
    TBusy FBusy = lbFree;
};

class TCustomIniFile : public TObject {
public:
    explicit TCustomIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
    const std::string& GetFileName() const { return FFileName; }

    // A value written with surrounding blanks or quotes comes back as written.
    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& defaultValue);
    // Raises EIniFileException when the value cannot be stored (line breaks, "=" in a key) or written.
    void WriteString(const std::string& section, const std::string& ident, const std::string& value);
    // Writes several keys of one section (other keys stay) as one change: a file written at once saves them
    // in one save under one lock, so that no reader or other writer ever finds some of them without the
    // others (a window's placement, say). Raises as WriteString does, writing none of them then.
    void WriteSectionValues(const std::string& section, const std::vector<TIniDocument::TEntry>& values);
    // Decimal or hex ("0x1F", "$1F"); anything else gives the default.
    int32_t ReadInteger(const std::string& section, const std::string& ident, int32_t defaultValue);
    void WriteInteger(const std::string& section, const std::string& ident, int32_t value);
    // A number other than 0 is true; written as "1" or "0".
    bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue);
    void WriteBool(const std::string& section, const std::string& ident, bool value);
    double ReadFloat(const std::string& section, const std::string& ident, double defaultValue);
    void WriteFloat(const std::string& section, const std::string& ident, double value);

    bool SectionExists(const std::string& section);
    bool ValueExists(const std::string& section, const std::string& ident);
    // Fill strings (cleared first) with the key names, the section names, or "key=value" lines.
    void ReadSection(const std::string& section, TStrings* strings);
    void ReadSections(TStrings* strings);
    void ReadSectionValues(const std::string& section, TStrings* strings);
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& ident);
    virtual void UpdateFile() = 0;

protected:
    // The document, up to date with the file for readers.
    virtual TIniDocument& Document() = 0;
    // Makes a change: edit changes the document it is given and says whether it changed anything. A file
    // written at once applies it to the file as it is on disk and saves the result.
    virtual void Change(const std::function<bool(TIniDocument&)>& edit) = 0;
    // Writes the document to the file safely; raises EIniFileException on failure.
    void SaveDocument(const TIniDocument& document);
    // Reads the file into the document; a missing file gives an empty one. False when it exists but
    // cannot be read.
    bool LoadDocument(TIniDocument& document);

private:
    std::string FFileName;
};

// Reads the file again whenever it changed on disk; every write goes to the file at once, through a
// temporary file, keeping the other sections and the comments. A write holds a TIniFileLock while it reads
// the file again, makes its change there and saves it, so values that another program wrote meanwhile stay;
// when that lock is held by a program taken as stuck, the write raises EIniFileException and the file stays
// as it is.
class TIniFile : public TCustomIniFile {
public:
    explicit TIniFile(const std::string& fileName);
    void UpdateFile() override {}

protected:
    TIniDocument& Document() override;
    void Change(const std::function<bool(TIniDocument&)>& edit) override;

private:
    TIniDocument FDocument;
    TSettingsFileStamp FStamp;
    bool FLoaded = false;
    bool FReadable = true;
};

// The whole file in memory: reads and writes touch only memory until UpdateFile.
class TMemIniFile : public TCustomIniFile {
public:
    // Reads the file (a missing one is empty); raises EIniFileException when it exists but cannot be read.
    explicit TMemIniFile(const std::string& fileName);
    void UpdateFile() override;
    void Clear() { FDocument.Clear(); }
    // The file's lines, and replacing the contents by lines (parsed like a file).
    void GetStrings(TStrings* list);
    void SetStrings(TStrings* list);
    void SetText(std::string_view text) { FDocument.Parse(text); }
    std::string GetText() const { return FDocument.Serialize(); }

protected:
    TIniDocument& Document() override { return FDocument; }
    void Change(const std::function<bool(TIniDocument&)>& edit) override { edit(FDocument); }

private:
    TIniDocument FDocument;
};

} // namespace vcl
