// TImageKitIO: the load and save protocols every format goes through, driven by the format's registry entry
// (its reader and writer, block header, view and background rules), the roads by extension, format id and
// detected content, and the parameters-only reads.
#include "imaging/io/IOComponent.h"

#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKMask.h"
#include "imaging/io/IOFormatRegistry.h"
#include "imaging/io/IOThreads.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/Thread.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace imaging {

namespace {

// Runs an operation's finish step when it ends, also when an exception leaves it. A handler that raises
// while the operation ends is not let through: the operation's own outcome is what the caller hears of.
template <class F> auto IOCompFinishing(F finish) {
    // The guard runs finish when it is destroyed, so each caller binds it to a local named finish
    // to hold it to the end of its own scope. A throw out of a noexcept lambda would end the
    // program, which is why the try is needed.
    return vcl::ScopeExit([finish]() noexcept {
        try {
            finish();
        } catch (...) {
        }
    });
}

// Thrown inside a safe save whose writer reported failure, so that the target file stays as it was.
struct TIOCompSaveFailed {};

// The extension of a file name, lower-cased and without its dot; empty when the name has none.
std::string IOCompExtension(const std::string& fileName) {
    // Only a dot after the last '/' counts: "dir.v2/photo" gives an empty extension, and "a/b.JPG"
    // gives "jpg". Backslashes are not looked at.
    const size_t dot = fileName.find_last_of('.');
    const size_t slash = fileName.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return vcl::LowerCase(fileName.substr(dot + 1));
}

bool IOCompUrl(const std::string& name) {
    return name.size() >= 7 && vcl::LowerCase(name.substr(0, 7)) == "http://";
}

// ---- Stream block headers: a 4-byte tag, a 0 byte, 3 unused bytes, the little-endian data length ----

constexpr int32_t IOCompBlockHeaderSize = 12;

struct TIOCompBlockHeader {
    std::string Text; // the first five bytes up to the first 0 byte
    // This is decoded from four bytes, so it lies between 0 and UINT32_MAX.
    int64_t Length = 0;
};

// Reads a header at the stream's position; false, with the position back, when fewer bytes are there.
bool IOCompReadBlockHeader(vcl::TStream* stream, TIOCompBlockHeader& header) {
    const int64_t start = stream->GetPosition();
    uint8_t bytes[IOCompBlockHeaderSize] = {};
    if (stream->Read(bytes, IOCompBlockHeaderSize) != IOCompBlockHeaderSize) {
        stream->SetPosition(start);
        return false;
    }
    // At most five bytes are kept. A written tag is four bytes followed by a 0, so "TIFF" reads
    // back as "TIFF", while five non-zero bytes can never equal a four-letter tag.
    size_t n = 0;
    while (n < 5 && bytes[n] != 0)
        ++n;
    header.Text.assign(reinterpret_cast<const char*>(bytes), n);
    // The length is little-endian and bytes 5 to 7 are skipped. For example, bytes 8 to 11 holding
    // 08 01 00 00 give 264.
    header.Length =
        int64_t(bytes[8]) | int64_t(bytes[9]) << 8 | int64_t(bytes[10]) << 16 | int64_t(bytes[11]) << 24;
    return true;
}

bool IOCompWriteBlockHeader(vcl::TStream* stream, const char* tag, int64_t length) {
    uint8_t bytes[IOCompBlockHeaderSize] = {};
    // Tags longer than four bytes are cut to four. Byte 4 stays 0, and that 0 is what ends the tag
    // text when the header is read.
    std::memcpy(bytes, tag, std::min<size_t>(std::strlen(tag), 4));
    // A negative length is written as 0, and anything above UINT32_MAX is written as UINT32_MAX.
    const auto len = uint32_t(std::clamp<int64_t>(length, 0, UINT32_MAX));
    for (int i = 0; i < 4; ++i)
        bytes[8 + i] = uint8_t(len >> (8 * i));
    return stream->Write(bytes, IOCompBlockHeaderSize) == IOCompBlockHeaderSize;
}

// Puts the position at a block's end, never past the end of the stream.
void IOCompSeekBlockEnd(vcl::TStream* stream, int64_t end) {
    stream->SetPosition(std::clamp<int64_t>(end, 0, stream->GetSize()));
}

int32_t IOCompColorOf(TIKColorTriple c) {
    // R goes in the low byte, so R=0x12, G=0x34, B=0x56 gives 0x563412. IOCompTripleOf undoes this
    // and drops the top byte.
    return int32_t(c.R) | int32_t(c.G) << 8 | int32_t(c.B) << 16;
}

TIKColorTriple IOCompTripleOf(int32_t color) {
    TIKColorTriple c{};
    c.R = uint8_t(color);
    c.G = uint8_t(color >> 8);
    c.B = uint8_t(color >> 16);
    return c;
}

bool IOCompHasPixels(TIKBitmap* bitmap) {
    return bitmap->Width() > 0 && bitmap->Height() > 0 && bitmap->PixelFormat() != ikbfNone;
}

} // namespace

// ---- Protocol pieces --------------------------------------------------------------------------------------

void TImageKitIO::DoFinishWork() {
    // OnProgress is sent 100 before OnFinishWork, so a listener always sees the operation end at a
    // full bar.
    if (OnProgress)
        OnProgress(this, 100);
    if (OnFinishWork)
        OnFinishWork(this);
}

void TImageKitIO::FinishWork() {
    OnMainThread([this] { DoFinishWork(); });
}

TIKProgressContext TImageKitIO::MakeProgress() {
    TIKProgressContext progress(FAborting);
    progress.Sender = this;
    if (OnProgress && IsWorkerThread()) {
        // Progress reaches the main thread, once for each new percentage.
        TIKProgressEvent handler = OnProgress;
        // The last percentage is held in a shared_ptr, so every copy of the callback checks
        // against the same value. A run of 10, 10, 11 reaches the handler only for 10 and 11.
        auto last = std::make_shared<int32_t>(-1);
        progress.OnProgress = [handler, last](vcl::TObject* sender, int32_t percent) {
            if (percent == *last)
                return;
            *last = percent;
            // The lambda captures by reference, so it depends on Synchronize running it before
            // Synchronize returns.
            vcl::TThread::Synchronize(nullptr, [&] { handler(sender, percent); });
        };
    } else {
        // On the main thread, or with no handler, the event is passed on unfiltered.
        progress.OnProgress = OnProgress;
    }
    return progress;
}

bool TImageKitIO::PrepareSave() {
    RewrapLegacy();
    // An image without pixels has nothing to write; an existing file stays as it was.
    if (!IOCompHasPixels(FBitmap)) {
        FAborting = true;
        return false;
    }
    // Any format other than 24-bit or 1-bit is converted in the component's own bitmap. After
    // saving, an 8-bit image therefore stays 24-bit.
    if (FBitmap->PixelFormat() != ikbf24Bit && FBitmap->PixelFormat() != ikbf1Bit)
        FBitmap->SetPixelFormat(ikbf24Bit);
    return true;
}

void TImageKitIO::SaveFileCore(const std::string& fileName, const TIOSaveBody& body) {
    auto finish = IOCompFinishing([this] { FinishWork(); });
    // This is set before the checks, so an early return is reported as a failure. FinishWork still
    // runs because the guard above is already in place.
    FAborting = true;
    if (!FBitmap || !PrepareSave())
        return;
    try {
        vcl::SaveFileSafely(fileName, [&](vcl::TStream& stream) {
            FAborting = false;
            TIKProgressContext progress = MakeProgress();
            body(&stream, progress);
            // Throwing here, rather than returning, is how SaveFileSafely learns that it must not
            // replace the target.
            if (FAborting)
                throw TIOCompSaveFailed();
        });
    } catch (const TIOCompSaveFailed&) {
        FAborting = true;
    }
}

void TImageKitIO::SaveStreamCore(vcl::TStream* stream, const char* headerTag, bool patchOnFailure,
                                 const TIOSaveBody& body) {
    auto finish = IOCompFinishing([this] { FinishWork(); });
    FAborting = false;
    if (!FBitmap || !PrepareSave())
        return;
    // Headers are written only when StreamHeaders is on and the format has a tag.
    const bool headers = FStreamHeaders && headerTag;
    const int64_t start = stream->GetPosition();
    // A placeholder header with length 0 is written first, because the real length is known only
    // after the writer finishes.
    if (headers && !IOCompWriteBlockHeader(stream, headerTag, 0)) {
        FAborting = true;
        return;
    }
    TIKProgressContext progress = MakeProgress();
    body(stream, progress);
    // The length is the number of bytes written after the header. For example, start 100 and end
    // 612 give 500. When patchOnFailure is false, a failed write keeps the 0 length. The position
    // goes back to end so that the caller's next write follows the data.
    if (headers && (patchOnFailure || !FAborting)) {
        const int64_t end = stream->GetPosition();
        stream->SetPosition(start);
        if (!IOCompWriteBlockHeader(stream, headerTag, end - start - IOCompBlockHeaderSize))
            FAborting = true;
        stream->SetPosition(end);
    }
}

// ---- One road for every format ----------------------------------------------------------------------------

void TImageKitIO::FailWithoutReader(int32_t formatId) {
    FParams->ClearAll();
    FParams->FileName.clear();
    FParams->FileType = 0;
    FAborting = true;
    FReadNotes = {};
    // The reason depends on whether the id itself was unknown or whether its entry simply has no
    // reader.
    FReadNotes.Reason =
        formatId == ikfUnknown ? "its format is not one that can be read" : "no reader for its format";
    // FinishWork is called directly here because no finishing guard exists yet on this path.
    FinishWork();
}

int32_t TImageKitIO::LoadFormat(int32_t formatId, const std::string& fileName) {
    // When HandOff takes the job, this call is queued with copies of formatId and fileName and -1
    // is returned. The queued call goes through this same method again.
    if (HandOff(ikjFileNameFormat, [this, formatId, fileName] { LoadFormat(formatId, fileName); }))
        return -1;
    const TIKFormatEntry* entry = FindFormatEntryById(formatId);
    if (entry && entry->Metafile) {
        // Metafiles take their own import road, with -1 for both sizes, and that road finishes the
        // work itself.
        ImportMetafile(fileName, -1, -1);
        return 0;
    }
    if (!entry || (!entry->Load && !entry->Read)) {
        FailWithoutReader(formatId);
        return 0;
    }
    auto finish = IOCompFinishing([this] { FinishWork(); });
    // If opening the file throws, the load is still reported as failed once the guard finishes it.
    FAborting = true;
    FReadNotes = {};
    if (!FBitmap)
        return 0;
    RewrapLegacy();
    FParams->ClearAll();
    vcl::TFileStream file(fileName, vcl::fmOpenRead | vcl::fmShareDenyWrite);
    FAborting = false;
    return LoadBody(*entry, &file, ikroFile, fileName);
}

int32_t TImageKitIO::LoadFormat(int32_t formatId, vcl::TStream* stream) {
    // The stream is captured as a raw pointer, so it must outlive a handed-off job.
    if (HandOff(ikjStreamFormat, [this, formatId, stream] { LoadFormat(formatId, stream); }))
        return -1;
    const TIKFormatEntry* entry = FindFormatEntryById(formatId);
    if (!entry || (!entry->Load && !entry->Read)) {
        FailWithoutReader(formatId);
        return 0;
    }
    auto finish = IOCompFinishing([this] { FinishWork(); });
    FAborting = false;
    if (!FBitmap)
        return 0;
    RewrapLegacy();
    FParams->ClearAll();
    return LoadBody(*entry, stream, ikroStream, std::string());
}

bool TImageKitIO::ReadBlockHeader(const TIKFormatEntry& entry, TIKFormatReadArgs& args, int64_t& end) {
    // A header is looked for only when the entry has a tag and either probes for it or expects it
    // while StreamHeaders is on.
    const bool expected = entry.BlockHeaderRead == ikbhExpected && FStreamHeaders;
    if (!entry.BlockTag || !(expected || entry.BlockHeaderRead == ikbhProbed))
        return true;
    vcl::TStream* s = args.Stream;
    const int64_t start = s->GetPosition();
    TIOCompBlockHeader header;
    const bool read = IOCompReadBlockHeader(s, header);
    if (read && header.Text == entry.BlockTag) {
        args.BlockLength = header.Length;
        // end marks where the block's data stops. LoadBody seeks there after the read, whatever
        // the reader consumed.
        end = start + IOCompBlockHeaderSize + header.Length;
        return true;
    }
    if (read && entry.OlderBlockTag && header.Text.starts_with(entry.OlderBlockTag)) {
        // An older block is recognised by a shorter tag followed by one byte, and the data starts
        // right after them. For "PCX", that is 4 bytes past start. An exact "PCX2" match is
        // checked first.
        s->SetPosition(start + int64_t(std::strlen(entry.OlderBlockTag)) + 1);
        return true;
    }
    // An expected header that is missing is a failure, and the position is left where the failed
    // read left it.
    if (expected)
        return false;
    // A probed header that is absent means the data starts right here. A plain JPEG that begins FF
    // D8 is read from start.
    s->SetPosition(start);
    return true;
}

int32_t TImageKitIO::LoadBody(const TIKFormatEntry& entry, vcl::TStream* stream, TIKReadOrigin origin,
                              const std::string& fileName) {
    TIKProgressContext progress = MakeProgress();
    FReadNotes = {};
    // Any alpha left from an earlier image is dropped, so only a mask found by this read can set
    // alpha.
    FBitmap->RemoveAlphaChannel();
    TIKFormatReadArgs args{stream, FBitmap, *FParams, progress, ikrmImage, origin};
    int64_t end = -1;
    if (origin == ikroStream && !ReadBlockHeader(entry, args, end)) {
        FAborting = true;
        FReadNotes.Reason = std::string("the stream holds no ") + entry.BlockTag + " block here";
        return 0;
    }
    if (entry.Background == iklbPng)
        FParams->PngBackground = IOCompTripleOf(GetBackground());
    {
        // The notes are kept also when the reader raises.
        auto keepNotes =
            vcl::ScopeExit([this, &progress]() noexcept { std::swap(FReadNotes, *progress.Notes); });
        // The swap moves the notes the reader gathered into FReadNotes even if the reader throws.
        // Any throw still reaches the caller, whose guard finishes the work.
        RunFormatRead(entry, args);
    }
    if (end >= 0)
        IOCompSeekBlockEnd(stream, end);
    if (entry.Background == iklbGif)
        SetBackground(
            IOCompColorOf(FParams->GifTransparent ? FParams->GifTransparentColor : FParams->GifBackground));
    else if (entry.Background == iklbPng)
        SetBackground(IOCompColorOf(FParams->PngBackground));
    const std::unique_ptr<TIKMask>& mask = args.Mask;
    // A mask is applied only on success and only if its size matches the bitmap exactly. Otherwise
    // the bitmap stays opaque.
    if (mask && !FAborting && mask->GetWidth() == FBitmap->Width() && mask->GetHeight() == FBitmap->Height())
        FBitmap->GetAlphaChannel()->AssignMask(mask.get());
    // A failed read leaves no trustworthy size or resolution to adjust.
    if (FAutoAdjustDPI && !FAborting)
        AdjustDpi();
    // For streams, fileName is empty, so FileName is cleared.
    FParams->FileName = fileName;
    FParams->FileType = entry.FormatId;
    if (entry.ViewDpi == ikvdFileAndStream || (entry.ViewDpi == ikvdFileOnly && origin == ikroFile))
        SetViewDpi();
    RefreshAttached();
    // The count is whatever the loader set. The TIFF and GIF loaders set it to their image count.
    return args.Count;
}

namespace {

// The writer of a format; null when it has none.
TIKFormatWriteProc IOCompWriterOf(const TIKFormatEntry* entry) {
    // Both a null Write and the NoFormatWrite placeholder count as having no writer, so such
    // formats fail before any file is opened.
    return entry && entry->Write != NoFormatWrite ? entry->Write : nullptr;
}

} // namespace

void TImageKitIO::SaveFormat(int32_t formatId, const std::string& fileName) {
    if (HandOff(ikjFileNameFormat, [this, formatId, fileName] { SaveFormat(formatId, fileName); }))
        return;
    const TIKFormatWriteProc write = IOCompWriterOf(FindFormatEntryById(formatId));
    if (!write) {
        FAborting = true;
        return;
    }
    SaveFileCore(fileName,
                 [this, write](vcl::TStream* s, TIKProgressContext& p) { write(s, FBitmap, *FParams, p); });
}

void TImageKitIO::SaveFormat(int32_t formatId, vcl::TStream* stream) {
    if (HandOff(ikjStreamFormat, [this, formatId, stream] { SaveFormat(formatId, stream); }))
        return;
    const TIKFormatEntry* entry = FindFormatEntryById(formatId);
    const TIKFormatWriteProc write = IOCompWriterOf(entry);
    if (!write) {
        FAborting = true;
        return;
    }
    // A null BlockTag means the stream gets no header, whatever StreamHeaders says.
    SaveStreamCore(stream, entry->BlockTag, entry->BlockLengthAfterFailure,
                   [this, write](vcl::TStream* s, TIKProgressContext& p) { write(s, FBitmap, *FParams, p); });
}

// ---- Roads by extension, id and content -------------------------------------------------------------------

void TImageKitIO::LoadFromFileByExtension(const std::string& fileName) {
    if (!FBitmap)
        return;
    if (HandOff(ikjFileName, [this, fileName] { LoadFromFileByExtension(fileName); }))
        return;
    // An empty name is reported as a failed load, and finished, without touching the bitmap.
    if (fileName.empty()) {
        FAborting = true;
        FinishWork();
        return;
    }
    if (IOCompUrl(fileName)) {
        LoadFromUrl(fileName);
        return;
    }
    const std::string ext = IOCompExtension(fileName);
    // "scan.TIF" gives "tif", which finds the TIFF entry. An unknown extension passes ikfUnknown
    // on, and LoadFormat then fails without reading.
    const TIKFormatEntry* entry = ext.empty() ? nullptr : FindFormatEntryByExtension(ext);
    LoadFormat(entry ? entry->FormatId : int32_t(ikfUnknown), fileName);
}

void TImageKitIO::LoadFromFileOfFormat(const std::string& fileName, int32_t formatId) {
    LoadFormat(formatId, fileName);
}

void TImageKitIO::LoadFromStreamDetected(vcl::TStream* stream) {
    if (HandOff(ikjStream, [this, stream] { LoadFromStreamDetected(stream); }))
        return;
    // Detection runs inside the handed-off job. The stream is put back at start so that the reader
    // begins where the caller's data begins.
    const int64_t start = stream->GetPosition();
    const int32_t id = FindStreamFormat(stream);
    stream->SetPosition(start);
    LoadFormat(id, stream);
}

void TImageKitIO::LoadFromStreamOfFormat(vcl::TStream* stream, int32_t formatId) {
    LoadFormat(formatId, stream);
}

void TImageKitIO::SaveToFileByExtension(const std::string& fileName) {
    if (fileName.empty())
        return;
    if (HandOff(ikjFileName, [this, fileName] { SaveToFileByExtension(fileName); }))
        return;
    // Icons, cursors and metafiles have no writer.
    const std::string ext = IOCompExtension(fileName);
    const TIKFormatEntry* entry = ext.empty() ? nullptr : FindFormatEntryByExtension(ext);
    // With no entry, the id is ikfUnknown and SaveFormat then marks the save as aborted.
    SaveFormat(entry ? entry->FormatId : int32_t(ikfUnknown), fileName);
}

void TImageKitIO::SaveToStreamOfFormat(vcl::TStream* stream, int32_t formatId) {
    SaveFormat(formatId, stream);
}

// ---- Parameters-only reads --------------------------------------------------------------------------------

void TImageKitIO::ReadParamsCore(vcl::TStream* stream, int32_t formatId, TIKReadOrigin origin) {
    // This is built without MakeProgress, so parameters-only reads send no OnProgress events.
    TIKProgressContext progress(FAborting);
    TIKFormatReadArgs args{stream, FBitmap, *FParams, progress, ikrmParamsOnly, origin};
    const TIKFormatEntry* entry = FindFormatEntryById(formatId);
    // Nothing that can read the format: the read has not succeeded.
    if (!entry || !RunFormatRead(*entry, args))
        FAborting = true;
}

void TImageKitIO::ReadParamsFromFileOfFormat(const std::string& fileName, int32_t formatId) {
    auto finish = IOCompFinishing([this] { FinishWork(); });
    FParams->FileType = formatId;
    FParams->ClearAll();
    // This stays true until the file opens, so an open that throws is reported as a failure.
    FAborting = true;
    try {
        vcl::TFileStream file(fileName, vcl::fmOpenRead | vcl::fmShareDenyWrite);
        FAborting = false;
        ReadParamsCore(&file, formatId, ikroFile);
    } catch (...) {
        FAborting = true;
    }
    if (FAborting)
        FParams->FileType = 0;
    // FileName is set even after a failed read.
    FParams->FileName = fileName;
}

void TImageKitIO::ReadParamsFromStreamOfFormat(vcl::TStream* stream, int32_t formatId) {
    auto finish = IOCompFinishing([this] { FinishWork(); });
    FParams->FileType = formatId;
    FParams->ClearAll();
    FAborting = false;
    try {
        ReadParamsCore(stream, formatId, ikroStream);
    } catch (...) {
        FAborting = true;
    }
    if (FAborting)
        FParams->FileType = 0;
}

void TImageKitIO::ReadParamsFromFile(const std::string& fileName) {
    int32_t id = 0;
    try {
        // With checkExtension true, the detected format must agree with the extension. The one
        // exception is ICO and CUR, which take the format named by the extension.
        id = FindFileFormat(fileName, true);
    } catch (const std::bad_alloc&) {
        throw; // out of memory is no unknown format
    } catch (...) {
        // Any other error is treated as id 0 and handed on, so the read fails and still finishes
        // normally.
        id = 0;
    }
    ReadParamsFromFileOfFormat(fileName, id);
}

void TImageKitIO::ReadParamsFromStream(vcl::TStream* stream) {
    int32_t id = 0;
    try {
        // The probes leave the stream where it was, so the read that follows starts at the
        // caller's position.
        id = FindStreamFormat(stream);
    } catch (const std::bad_alloc&) {
        throw; // out of memory is no unknown format
    } catch (...) {
        id = 0;
    }
    ReadParamsFromStreamOfFormat(stream, id);
}

} // namespace imaging
