// The stream family: TStream, TMemoryStream, TFileStream, and the safe save of whole files.
#pragma once

#include "platform/vcl/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// File open modes. Share modes are accepted and ignored: Linux has none.
constexpr uint16_t fmCreate = 0xFF00;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

class TStream : public TObject {
public:
    // Transfer up to count bytes; the result is the number moved, so short transfers can be seen.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t GetPosition() { return Seek(0, soCurrent); }
    void SetPosition(int64_t position) { Seek(position, soBeginning); }
    virtual int64_t GetSize();
    virtual void SetSize(int64_t newSize);

    // Move exactly count bytes or raise EReadError / EWriteError.
    void ReadBuffer(void* buffer, int32_t count);
    void WriteBuffer(const void* buffer, int32_t count);
    // Copies count bytes from source's position (the whole source from its start when count is 0).
    int64_t CopyFrom(TStream* source, int64_t count);
};

class TCustomMemoryStream : public TStream {
public:
    int32_t Read(void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return FSize; }

    void* Memory() const { return FMemory; }
    void SaveToStream(TStream* stream);
    void SaveToFile(const std::string& fileName);

protected:
    void SetPointer(void* memory, int64_t size) {
        FMemory = memory;
        FSize = size;
    }
    int64_t FPosition = 0;

private:
    void* FMemory = nullptr;
    int64_t FSize = 0;
};

class TMemoryStream : public TCustomMemoryStream {
public:
    int32_t Write(const void* buffer, int32_t count) override;
    void SetSize(int64_t newSize) override;
    void Clear();
    void LoadFromStream(TStream* stream);
    void LoadFromFile(const std::string& fileName);

private:
    void Reserve(int64_t capacity);
    // Zeroes the bytes below end that were never written, so that a stream grown by SetSize or by a write
    // past its end reads zeros there (and what it held before where it shrank and grew again).
    void ZeroUpTo(int64_t end);
    struct TFreeMemory {
        void operator()(uint8_t* p) const;
    };
    // Grown by realloc without clearing: a large stream's block grows in place instead of being copied and
    // cleared on each step.
    std::unique_ptr<uint8_t, TFreeMemory> FData;
    int64_t FCapacity = 0;
    int64_t FFilled = 0; // bytes written or zeroed so far
};

// A read-only stream over memory owned elsewhere.
class TReadOnlyMemoryStream : public TCustomMemoryStream {
public:
    TReadOnlyMemoryStream(const void* memory, int64_t size) { SetPointer(const_cast<void*>(memory), size); }
    int32_t Write(const void*, int32_t) override;
};

// A file's bytes. fmCreate creates or empties the file; the open modes open only a regular file and refuse
// anything else at once with EFOpenError ("... It is not a regular file."), without waiting on a FIFO.
class TFileStream : public TStream {
public:
    TFileStream(const std::string& fileName, uint16_t mode);
    // Takes over a descriptor that is already open (it is closed with the stream); fileName names the file
    // in messages.
    TFileStream(int handle, const std::string& fileName);
    ~TFileStream() override;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;

    const std::string& FileName() const { return FFileName; }
    int Handle() const { return FHandle; }
    // The system's error of the last write that fell short (errno), 0 when none did.
    int WriteError() const { return FWriteError; }

private:
    std::string FFileName;
    int FHandle = -1;
    int FWriteError = 0;
};

// Opening an existing file. The open of a FIFO waits for a writer (for ever), a device's may wait too: every
// open that reads or changes an existing file opens it without waiting and keeps it only when it is a
// regular file.
constexpr int NotRegularFile = -1; // an error below: the name is there, but no regular file
// Opens an existing regular file (access: O_RDONLY, O_WRONLY or O_RDWR); its descriptor blocks again and is
// closed on exec. Returns the descriptor, or -1 with error set to errno (ENOENT: nothing is there) or to
// NotRegularFile (a FIFO, a folder, a device, a socket).
int OpenRegularFile(const std::string& fileName, int access, int& error);
// The words of an open that failed with error: "Cannot open file "NAME". It is not a regular file." or the
// system's reason.
std::string FileOpenRefusal(const std::string& fileName, int error);
// Reads a whole regular file into bytes. Returns 0, or the error of the open (as OpenRegularFile) or the read.
int ReadRegularFile(const std::string& fileName, std::string& bytes);
// A whole regular file's bytes; raises EFOpenError in FileOpenRefusal's words, EReadError when a read fails.
std::string LoadFileBytes(const std::string& fileName);

// Writes a whole file safely: the writer fills a temporary file in the target's folder, which is flushed and
// renamed over the target only when the writer returned normally; the folder is flushed after the rename.
// When the writer throws (or the write fails) the temporary file is removed, the target is left as it was and
// the exception goes on. A symbolic link is followed and the file it names is replaced (the link stays). The
// new file keeps the old one's mode, owner and group where the system allows, never its set-user-id and
// set-group-id bits; a file that did not exist gets what any new file in its folder gets (the umask, or the
// folder's default access control list). The temporary file is written through the descriptor it was created
// with, never opened again by name. The rename goes by name, as the system has no other: a temporary that
// another user of the folder replaced while it was written is refused (EFCreateError "... Its temporary file
// "TEMP" was replaced while it was written.") rather than renamed. After the rename the save looks at the
// target's name again, and succeeds only when it holds the file written, or when another save of the same
// name renamed its own file over the file written since, which is no failure (a save a moment later would
// have done the same): the name then holds a regular file (not a link) owned as the file written is, and the
// kernel names the file written (its open descriptor's entry, /proc/self/fd) by the target's whole path, that
// entry renamed over. Anything else means the rename moved what was put in the temporary's place between that
// check and the rename (a link, another user's file, or the file written moved onto the name or elsewhere
// first), and the save fails (EFCreateError "... was replaced before its rename: "NAME" is now what was put
// in its place, not the file written."), leaving what is there as it is. Where the system does not tell, the
// save fails saying that either may have happened. A target that is no regular file
// (a FIFO, a device, a folder) or that the user may not write is refused with EFCreateError before anything
// is written, as is an empty name; a folder that refuses the temporary is named ("The folder "DIR" cannot be
// written: ..."). A write the system refuses raises EWriteError naming the cause ("The disk is full").
// Temporary files of earlier saves of the same file that were killed before their rename (ours, older than a
// day) are removed first. The temporary file is ".NAME.~lwsave." and six letters or digits; where that would
// be too long a name for the folder, NAME is cut short and tagged with a hash of the whole name.
// ssReplaceOnly keeps the rest but flushes neither file nor folder: the target is still replaced whole or
// not at all while the system runs, without waiting for the disk (for files a program makes by the hundred
// and can make again, such as a tool's dump of every frame).
enum TSafeSaveKind { ssDurable, ssReplaceOnly };
void SaveFileSafely(const std::string& fileName, const std::function<void(TStream& stream)>& writer,
                    TSafeSaveKind kind = ssDurable);

// For tests: a function every save (of any thread) calls with its temporary file's name when the temporary
// has just been made, before the stream that writes it exists (smTemporaryMade), and after the last check of
// the temporary, just before its rename (smBeforeRename), and just after the rename, before the target's name
// is looked at again (smRenamed). An empty function calls nothing.
enum TSafeSaveMoment { smTemporaryMade, smBeforeRename, smRenamed };
void SetSafeSaveTestHook(std::function<void(TSafeSaveMoment moment, const std::string& temporary)> hook);

} // namespace vcl
