// The editor's document routines over the GIF library.
#include "app/GifRoutines.h"

#include "gif/GifColorReduction.h"
#include "gif/GifOptimize.h"
#include "imaging/core/IKBitmap.h"
#include "imaging/core/ImageKit.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/CommonDialogs.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/User.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace app {

THourglass::THourglass() {
    if (vcl::Screen) {
        FPrevious = vcl::Screen->GetCursor();
        vcl::Screen->SetCursor(vcl::crHourGlass);
    }
}

THourglass::~THourglass() {
    if (vcl::Screen)
        vcl::Screen->SetCursor(FPrevious);
}

using gif::TGifDocument;
using gif::TGifFrame;
using gif::TGifGraphicControlExtension;
using gif::TGifLoopExtension;

namespace {

TPaletteSettingsPrompt& PalettePrompt() {
    static TPaletteSettingsPrompt prompt;
    return prompt;
}

// The image component other formats are read through: the main window's, or one of the module's own,
// never shown. A watcher forgets the main window's when it is freed.
class TImageKitHolder : public vcl::TComponent {
public:
    TImageKitHolder() : vcl::TComponent(nullptr) {}
    ~TImageKitHolder() override { Set(nullptr); }
    imaging::TImageKit* Get() {
        if (FKit)
            return FKit;
        if (!FOwn)
            FOwn = new imaging::TImageKit(this);
        return FOwn;
    }
    void Set(imaging::TImageKit* kit) {
        if (FKit == kit)
            return;
        if (FKit)
            FKit->RemoveFreeNotification(this);
        FKit = kit;
        if (FKit)
            FKit->FreeNotification(this);
    }

protected:
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override {
        vcl::TComponent::Notification(component, operation);
        if (operation == vcl::opRemove) {
            if (component == FKit)
                FKit = nullptr;
            if (component == FOwn)
                FOwn = nullptr;
        }
    }

private:
    imaging::TImageKit* FKit = nullptr;
    imaging::TImageKit* FOwn = nullptr; // owned by this holder
};

TImageKitHolder& ImageKitHolder() {
    static auto* holder = new TImageKitHolder;
    return *holder;
}

std::function<gif::TGifColor()>& TransparentColorSource() {
    static std::function<gif::TGifColor()> source;
    return source;
}

std::string FullPath(const std::string& fileName) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(fileName, ec);
    return ec ? fileName : full.lexically_normal().string();
}

void Warn(const std::string& text) {
    vcl::MessageDlg(text, vcl::mtWarning, vcl::TMsgDlgButtons{vcl::mbOK}, 0);
}

void ShowLoadError(const std::string& fileName, const std::string& reason = std::string()) {
    Warn("Error loading " + FullPath(fileName) +
         "! Loomwick does not support the file type or it is a corrupted file." +
         (reason.empty() ? std::string() : "\nWhat is wrong: " + reason + "."));
}

// The file system's reason a save failed (a full disk, a read-only folder, a folder without permission): the
// safe save's message without its "Cannot create file "NAME". " part. Empty for failures of another kind.
std::string SaveFailureReason(const std::string& fileName, const std::exception& failure) {
    if (!dynamic_cast<const vcl::EFCreateError*>(&failure) && !dynamic_cast<const vcl::EWriteError*>(&failure))
        return {};
    std::string reason = failure.what();
    for (const char* verb : {"Cannot create file \"", "Cannot write file \""}) {
        const std::string prefix = verb + fileName + "\". ";
        if (reason.rfind(prefix, 0) == 0) {
            reason.erase(0, prefix.size());
            break;
        }
    }
    if (!reason.empty() && reason.back() != '.')
        reason += '.';
    return reason;
}

void ShowSaveError(const std::string& fileName, const std::string& reason = {}) {
    Warn("Error saving file! Unable to save " + FullPath(fileName) + " to disk." +
         (reason.empty() ? std::string() : "\n\n" + reason));
}

void FillWebSafe(gif::TGifColorMap* map) {
    const win::HPALETTE palette = gif::CreateWebSafePalette();
    vcl::ScopeExit release([palette]() noexcept { win::DeleteObject(palette); });
    map->CopyFromPalette(palette);
}

// What a loop extension holds, to move it from one frame to another.
struct TLoopBlock {
    uint16_t Count = 0;
    gif::TGifAppIdentifier Identifier{};
    uint32_t BufferSize = 0;
};

TGifLoopExtension* FirstLoopExtension(TGifFrame* frame) {
    gif::TGifExtensionList* list = frame->GetExtensionList();
    for (int32_t i = 0; i < list->ItemCount(); ++i)
        if (auto* loop = dynamic_cast<TGifLoopExtension*>(list->ExtensionAt(i)))
            return loop;
    return nullptr;
}

// The loop extension that holds the document's count: the first in the file, on whichever frame it stands.
TGifLoopExtension* DocumentLoopExtension(TGifDocument* document) {
    if (!document)
        return nullptr;
    for (int32_t i = 0; i < document->FrameCount(); ++i)
        if (TGifLoopExtension* loop = FirstLoopExtension(document->Frame(i)))
            return loop;
    return nullptr;
}

// Takes every loop extension off the frame; the first one's contents.
std::optional<TLoopBlock> TakeLoopBlock(TGifFrame* frame) {
    std::optional<TLoopBlock> block;
    gif::TGifExtensionList* list = frame->GetExtensionList();
    for (int32_t i = 0; i < list->ItemCount();) {
        auto* loop = dynamic_cast<TGifLoopExtension*>(list->ExtensionAt(i));
        if (!loop) {
            ++i;
            continue;
        }
        if (!block)
            block = TLoopBlock{loop->GetLoopCount(), loop->GetIdentifier(), loop->GetBufferSize()};
        list->FreeItemAt(i);
    }
    return block;
}

// Puts a loop extension of those contents at the head of the frame's list (also for a count of 1: a
// moved block keeps what it said).
void PutLoopBlock(TGifFrame* frame, const TLoopBlock& block) {
    auto loop = std::make_unique<TGifLoopExtension>(frame);
    loop->SetLoopCount(block.Count);
    loop->SetIdentifier(block.Identifier);
    loop->SetBufferSize(block.BufferSize);
    gif::TGifExtensionList* list = frame->GetExtensionList();
    if (list->ItemCount() == 0)
        list->AppendItem(loop.get());
    else
        list->InsertItem(0, loop.get());
    loop.release();
}

TGifGraphicControlExtension* EnsureControlExtension(TGifFrame* frame, bool restoreBackground) {
    if (TGifGraphicControlExtension* gce = frame->GetControlExtension())
        return gce;
    auto gce = std::make_unique<TGifGraphicControlExtension>(frame);
    if (restoreBackground)
        gce->SetDisposalMethod(gif::dpRestoreBackground);
    frame->GetExtensionList()->AppendItem(gce.get());
    frame->SetControlExtension(gce.get());
    return gce.release();
}

void FramesChanged(TGifDocument* document) {
    document->FreeScreenBitmap();
    document->NotifyChanged();
}

// A stream that keeps nothing and counts how far it was written.
class TCountingStream : public vcl::TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t count) override {
        if (count <= 0)
            return 0;
        FPosition += count;
        FSize = std::max(FSize, FPosition);
        return count;
    }
    int64_t Seek(int64_t offset, vcl::TSeekOrigin origin) override {
        int64_t base = origin == vcl::soBeginning ? 0 : origin == vcl::soCurrent ? FPosition : FSize;
        FPosition = std::max<int64_t>(0, base + offset);
        return FPosition;
    }
    int64_t GetSize() override { return FSize; }

private:
    int64_t FPosition = 0;
    int64_t FSize = 0;
};

// Crops the frame's pixels to width x height from its top-left corner, keeping its extensions and table.
void CropFramePixels(TGifFrame* frame, int32_t width, int32_t height) {
    const gif::TGifImageDescriptor d = frame->Descriptor();
    frame->EnsurePixels();
    std::vector<uint8_t> rows;
    if (frame->GetPixels()) {
        rows.resize(size_t(width) * size_t(height));
        for (int32_t y = 0; y < height; ++y)
            std::copy_n(frame->GetPixels() + size_t(y) * d.Width, size_t(width), rows.data() + size_t(y) * width);
    }
    frame->ChangeGeometry(d.Left, d.Top, width, height);
    if (frame->GetPixels() && !rows.empty())
        std::copy(rows.begin(), rows.end(), frame->GetPixels());
}

} // namespace

// ---- Files -------------------------------------------------------------------------------------------

bool GifFileReadable(const std::string& fileName) {
    try {
        vcl::TFileStream probe(fileName, vcl::fmOpenRead);
        return true;
    } catch (const vcl::EFOpenError& e) {
        // The stream's message names the file and the system's reason ("Permission denied").
        Warn(e.what());
        return false;
    }
}

bool LoadGifFile(TGifDocument* document, const std::string& fileName) {
    THourglass hourglass;
    if (!document || !vcl::FileExists(fileName)) {
        ShowLoadError(fileName);
        return false;
    }
    // A file that cannot be read is not called corrupt.
    if (!GifFileReadable(fileName))
        return false;
    return ReadGifFile(document, fileName);
}

bool ReadGifFile(TGifDocument* document, const std::string& fileName) {
    THourglass hourglass;
    try {
        vcl::TMemoryStream data;
        data.LoadFromFile(fileName);
        // The user's document is replaced only by a file that reads and holds a picture. A damaged file that
        // holds one opens with what could be read, and the user is told once that it is damaged.
        TGifDocument read;
        read.LoadFromStream(&data);
        if (PictureFrameCount(&read) == 0) {
            Warn("The file " + FullPath(fileName) + " is damaged: it holds no picture.");
            return false;
        }
        document->ExchangeContent(read);
        if (read.GetEndedEarly())
            Warn("The file " + FullPath(fileName) +
                 " is damaged: it ends early. The frames read before its end are opened.");
        else if (read.GetRasterShort())
            Warn("The file " + FullPath(fileName) +
                 " is damaged: some of its picture data is missing. The frames are opened with the pixels "
                 "that could be read.");
        return true;
    } catch (const std::exception&) {
        win::MessageBeep(0);
        ShowLoadError(fileName);
        return false;
    }
}

bool SaveGifFile(TGifDocument* document, const std::string& fileName, bool forSaving, bool create) {
    if (!document || (!create && !vcl::FileExists(fileName))) {
        ShowSaveError(fileName);
        return false;
    }
    try {
        THourglass hourglass;
        NormalizeGifForSave(document, !forSaving, 0);
        vcl::SaveFileSafely(fileName, [document](vcl::TStream& stream) { document->SaveToStream(&stream); });
        return true;
    } catch (const std::exception& e) {
        ShowSaveError(fileName, SaveFailureReason(fileName, e));
        return false;
    }
}

void NormalizeGifForSave(TGifDocument* document, bool forDisplay, int32_t /*loopCount*/) {
    if (!document || document->FrameCount() == 0)
        return;
    THourglass hourglass;
    bool changed = false;
    gif::TGifGlobalColorMap* global = document->GlobalColorMap();
    // The screen's table must not change what readers show: the screen left uncovered or restored to the
    // background stays see-through (frames are given the transparent index that needs). A file with a frame
    // that has no colour table at all, or that would need a transparent index in a full table it shows every
    // entry of, keeps going without one.
    if (global->GetEntryCount() == 0 && !gif::AnyFrameWithoutColorTable(document) &&
        gif::KeepSeeThroughBeforeGlobalTable(document)) {
        FillWebSafe(global);
        changed = true;
    }

    // The file's loop count is its first loop block's, wherever it stands (before a later image, or among the
    // extensions after the last one): that block moves to frame 0 with its count.
    if (!FirstLoopExtension(document->Frame(0)))
        for (int32_t i = 1; i < document->FrameCount(); ++i)
            if (std::optional<TLoopBlock> block = TakeLoopBlock(document->Frame(i))) {
                PutLoopBlock(document->Frame(0), *block);
                changed = true;
                break;
            }
    for (int32_t i = 0; i < document->FrameCount(); ++i) {
        TGifFrame* frame = document->Frame(i);
        if (i == 0 && forDisplay && document->AnyFrameTransparent() && TransparentColorSource()) {
            const gif::TGifImageDescriptor& d = frame->Descriptor();
            if (d.Height < document->GetHeight() || d.Width < document->GetWidth()) {
                gif::TGifColor color = TransparentColorSource()();
                if (color != gif::GifColorNone) {
                    document->GetHeader()->SetBackgroundByColor(color);
                    changed = true;
                }
            }
        }
        gif::TGifExtensionList* list = frame->GetExtensionList();
        // Frame 0 keeps its first loop extension (the one playback follows); later frames keep none.
        bool loopKept = false;
        for (int32_t j = 0; j < list->ItemCount();) {
            if (dynamic_cast<TGifLoopExtension*>(list->ExtensionAt(j))) {
                if (i == 0 && !loopKept) {
                    loopKept = true;
                    ++j;
                    continue;
                }
                list->FreeItemAt(j);
                changed = true;
                continue;
            }
            ++j;
        }
        // One graphic control extension per frame: the last one in list order.
        int32_t controls = 0;
        TGifGraphicControlExtension* survivor = nullptr;
        bool freed = false;
        for (int32_t j = list->ItemCount() - 1; j >= 0; --j) {
            auto* gce = dynamic_cast<TGifGraphicControlExtension*>(list->ExtensionAt(j));
            if (!gce)
                continue;
            if (++controls == 1) {
                survivor = gce;
            } else {
                list->FreeItemAt(j);
                freed = true;
            }
        }
        if (freed && survivor) {
            frame->SetControlExtension(survivor);
            frame->SetTransparentFrame(survivor->GetTransparentFlag());
            frame->FreeFrameBitmap();
            frame->FreeMaskHandle();
            changed = true;
        }
    }
    if (changed)
        FramesChanged(document);
}

int64_t GifEncodedSize(TGifDocument* document) {
    if (!document)
        return 0;
    TCountingStream stream;
    document->SaveToStream(&stream);
    return stream.GetSize();
}

int64_t SavedGifSize(TGifDocument* document) {
    if (!document)
        return 0;
    TGifDocument copy;
    copy.Assign(document);
    NormalizeGifForSave(&copy, false, 0);
    return GifEncodedSize(&copy);
}

int32_t ImageFileTypeIndex(const std::string& fileName) {
    static const std::array<const char*, 19> extensions = {
        ".gif", ".jpg", ".bmp", ".jif", ".dcx", ".ico", ".pbm", ".pcx", ".ljp", ".pgm",
        ".pic", ".png", ".ppm", ".rle", ".tga", ".tif", ".wmf", ".wpg", ".avi"};
    std::string extension = vcl::LowerCase(vcl::ExtractFileExt(fileName));
    // The longer spellings the insert dialogs offer and the imaging library reads.
    if (extension == ".jpeg")
        extension = ".jpg";
    else if (extension == ".tiff")
        extension = ".tif";
    else if (extension == ".emf")
        extension = ".wmf";
    for (size_t i = 0; i < extensions.size(); ++i)
        if (extension == extensions[i])
            return int32_t(i);
    return ImageTypeUnknown;
}

namespace {

// The formats the editor reads, as the insert dialogs list them; each pattern's extension has a type in
// ImageFileTypeIndex that the image component (or the GIF and BMP readers) reads.
struct TReadableFormat {
    const char* Name;
    const char* Patterns;
};
constexpr TReadableFormat ReadableFormats[] = {
    {"GIF Image", "*.gif"},
    {"JPEG Image File", "*.jpg;*.jpeg"},
    {"Bitmaps", "*.bmp;*.rle"},
    {"Icons", "*.ico"},
    {"Metafiles", "*.emf;*.wmf"},
    {"PNG Image", "*.png"},
    {"TIFF Image", "*.tif;*.tiff"},
    {"PCX Image", "*.pcx"},
    {"Targa Image", "*.tga"},
    {"Portable Bitmaps", "*.pbm;*.pgm;*.ppm"},
};

} // namespace

std::string ImageFileFilter() {
    std::string all, entries;
    for (const TReadableFormat& format : ReadableFormats) {
        all += (all.empty() ? "" : ";") + std::string(format.Patterns);
        entries += std::string(format.Name) + " (" + format.Patterns + ")|" + format.Patterns + "|";
    }
    return "All images (" + all + ")|" + all + "|" + entries + "All files (*.*)|*.*";
}

bool NameSaysOtherFormat(const std::string& fileName, const std::string& ownExtension) {
    const std::string extension = vcl::LowerCase(vcl::ExtractFileExt(fileName));
    if (extension.empty() || extension == ownExtension)
        return false;
    if (ImageFileTypeIndex(fileName) != ImageTypeUnknown)
        return true;
    static const char* const others[] = {".swf", ".htm",  ".html", ".webp", ".apng", ".mng",  ".mp4", ".webm",
                                         ".mkv", ".mov",  ".svg",  ".xpm",  ".avif", ".heic", ".psd", ".jp2",
                                         ".jpe", ".jfif", ".pdf",  ".ps",   ".eps",  ".xcf",  ".ora", ".kra"};
    for (const char* other : others)
        if (extension == other)
            return true;
    return false;
}

bool ConfirmReplacingFiles(win::HWND owner, const std::vector<std::string>& names) {
    constexpr size_t named = 10;
    std::string text = names.size() == 1 ? "This file already exists:\r\n" : "These files already exist:\r\n";
    for (size_t i = 0; i < names.size() && i < named; ++i)
        text += "\r\n" + names[i];
    if (names.size() > named)
        text += "\r\n... and " + std::to_string(names.size() - named) + " more";
    text += names.size() == 1 ? "\r\n\r\nDo you want to replace it?" : "\r\n\r\nDo you want to replace them?";
    return vcl::MessageBox(owner, text, "Confirm Save As", vcl::MB_OKCANCEL | vcl::MB_ICONEXCLAMATION) ==
           vcl::IDOK;
}

std::string AskSaveFileName(vcl::TSaveDialog* dialog, win::HWND owner, const std::string& ownExtension,
                            const std::string& writes) {
    const vcl::TOpenOptions options = dialog->GetOptions();
    bool chosen = false;
    vcl::TryFinally(
        [&] {
            dialog->SetOptions(vcl::TOpenOptions(options).Exclude(vcl::ofOverwritePrompt));
            chosen = dialog->Execute();
        },
        [&] { dialog->SetOptions(options); });
    if (!chosen)
        return "";
    const std::string file = dialog->GetFileName();
    const std::string name = vcl::ExtractFileName(file);
    if (NameSaysOtherFormat(file, ownExtension)) {
        vcl::MessageBox(owner,
                        name + " was not saved: " + writes +
                            ", and its name says another format. Save it under a name ending in " +
                            ownExtension + ".",
                        "Not Saved", vcl::MB_OK | vcl::MB_ICONERROR);
        return "";
    }
    if (options.Contains(vcl::ofOverwritePrompt) && vcl::FileExists(file) &&
        !ConfirmReplacingFiles(owner, {name}))
        return "";
    return file;
}

// ---- Frames ------------------------------------------------------------------------------------------

void SetPaletteSettingsPrompt(TPaletteSettingsPrompt prompt) {
    PalettePrompt() = std::move(prompt);
}

bool PromptPaletteSettings(int32_t& paletteType, int32_t& ditherMethod, int32_t& maxColors) {
    if (!PalettePrompt())
        return false;
    return PalettePrompt()(paletteType, ditherMethod, maxColors);
}

bool ApplyPaletteSettings(TGifDocument* document, int32_t paletteType, int32_t ditherMethod, int32_t maxColors) {
    auto bitsFor = [](int32_t colors) {
        switch (colors) {
        case 256:
            return 8;
        case 128:
            return 7;
        case 64:
            return 6;
        case 32:
            return 5;
        case 16:
            return 4;
        case 8:
            return 3;
        default:
            return 0;
        }
    };
    bool optimize = false;
    switch (paletteType) {
    case 0:
    case 2:
        document->SetReductionMethod(gif::rdOctree);
        if (int32_t bits = bitsFor(maxColors))
            document->SetQuantizeBits(bits);
        optimize = paletteType == 0;
        break;
    case 1:
        document->SetReductionMethod(gif::rdWebSafe216);
        document->SetQuantizeBits(8);
        optimize = true;
        break;
    default:
        break;
    }
    if (ditherMethod == 0)
        document->SetDitherMethod(gif::dtClosestColor);
    else if (ditherMethod == 1)
        document->SetDitherMethod(gif::dtFloydSteinberg);
    return optimize;
}

void OptimizeToGlobalPalette(TGifDocument* document) {
    document->Optimize(gif::opSortColorTables, gif::rdNone, gif::dtClosestColor, 8);
    document->OptimizeToGlobalColorMap();
}

void ApplyFirstFrameDefaults(TGifFrame* frame) {
    TGifDocument* document = frame ? frame->GetOwnerImage() : nullptr;
    if (!document || HasLoopExtension(document))
        return;
    AddLoopExtension(document, 0, 0);
    SetFrameDelay(frame, 100);
    gif::TGifLocalColorMap* local = frame->GetLocalColorMap();
    if (local->GetEntryCount() > 0)
        local->SortAndPrune();
    gif::TGifGlobalColorMap* global = document->GlobalColorMap();
    if (global->GetEntryCount() == 0) {
        if (local->GetEntryCount() > 0)
            global->Assign(local);
        else
            FillWebSafe(global);
    }
}

namespace {

// The stored palette settings, or those the user chooses when they are not applied silently, applied to the
// document; false when the user cancelled. optimize says whether the frames are to be merged into one
// global table afterwards.
bool ChoosePaletteSettings(TGifDocument* document, bool& optimize) {
    TPaletteSettings settings = ReadPaletteSettings();
    THourglass hourglass;
    if (settings.UseDefaults) {
        optimize = ApplyPaletteSettings(document, settings.PaletteType, settings.DitherMethod, settings.MaxColors);
        return true;
    }
    int32_t type = settings.PaletteType, dither = settings.DitherMethod, colors = settings.MaxColors;
    if (!PromptPaletteSettings(type, dither, colors))
        return false;
    optimize = ApplyPaletteSettings(document, type, dither, colors);
    return true;
}

} // namespace

namespace {

// Appends the frame after the last frame that holds a picture: the extensions that stood after the file's
// last image stay last, where Save writes them back. The frame's index.
int32_t AppendPictureFrame(TGifDocument* document, std::unique_ptr<TGifFrame> frame) {
    const int32_t pictures = PictureFrameCount(document);
    const int32_t index = document->AppendFrame(frame.get());
    frame.release();
    if (index == pictures)
        return index;
    document->GetFrames()->MoveItem(index, pictures);
    FramesChanged(document);
    return pictures;
}

} // namespace

int32_t PictureFrameCount(TGifDocument* document) {
    if (!document)
        return 0;
    int32_t count = document->FrameCount();
    while (count > 0 && document->Frame(count - 1)->IsEmpty())
        --count;
    return count;
}

int32_t AddBitmapFrame(TGifDocument* document, vcl::TBitmap* bitmap, int32_t index) {
    document->CheckRoomForPixels(int64_t(bitmap->GetWidth()) * bitmap->GetHeight());
    bool optimize = ReadPaletteSettings().PaletteType == 0;
    const vcl::TPixelFormat format = bitmap->GetPixelFormat();
    if ((format == vcl::pf8bit || format == vcl::pf15bit || format == vcl::pf16bit || format == vcl::pf24bit ||
         format == vcl::pf32bit) &&
        !ChoosePaletteSettings(document, optimize))
        return -1;
    THourglass hourglass;
    auto frame = std::make_unique<TGifFrame>(document);
    frame->Assign(bitmap);
    const int32_t count = PictureFrameCount(document);
    const bool before = index >= 0 && index < count - 1;
    if (before) {
        // A new frame 0 takes over the loop extension with the user's count.
        std::optional<TLoopBlock> loop;
        if (index == 0)
            loop = TakeLoopBlock(document->Frame(0));
        TGifFrame* added = frame.get();
        document->GetFrames()->InsertItem(index, added);
        frame.release();
        if (loop)
            PutLoopBlock(added, *loop);
        FramesChanged(document);
    } else {
        index = AppendPictureFrame(document, std::move(frame));
    }
    TGifFrame* added = document->Frame(index);
    // Only a document that had no picture gets a new animation's loop block and tables: a file that plays
    // once keeps playing once.
    if (count == 0)
        ApplyFirstFrameDefaults(added);
    // A picture shows itself alone and leaves the screen as the frames after it expect, see-through parts or
    // not (a transparent picture comes with a control extension of its own, without a disposal): at the end
    // its area is cleared, before other frames the screen goes back to what they were drawn over.
    EnsureControlExtension(added, true)
        ->SetDisposalMethod(uint8_t(before ? gif::dpRestorePrevious : gif::dpRestoreBackground));
    if (optimize && document->FrameCount() > 1)
        OptimizeToGlobalPalette(document);
    return index;
}

int32_t AppendGifFrames(TGifDocument* document, TGifDocument* source) {
    document->CheckRoomForPixels(source->FramePixels());
    bool optimize = false;
    if (!ChoosePaletteSettings(document, optimize))
        return -1;
    THourglass hourglass;
    const int32_t first = PictureFrameCount(document);
    for (int32_t j = 0; j < source->FrameCount(); ++j) {
        TGifFrame* from = source->Frame(j);
        if (from->IsEmpty())
            continue;
        auto frame = std::make_unique<TGifFrame>(document);
        frame->Assign(from);
        // A frame drawn with its file's global table takes that table along as its own.
        if (frame->GetLocalColorMap()->GetEntryCount() == 0) {
            frame->GetLocalColorMap()->Assign(from->EffectiveColorMap());
            frame->UpdatePackedFields();
        }
        // The loop count stays the document's own.
        TakeLoopBlock(frame.get());
        const int32_t index = AppendPictureFrame(document, std::move(frame));
        if (index == 0)
            ApplyFirstFrameDefaults(document->Frame(index));
    }
    if (optimize && document->FrameCount() > 1)
        OptimizeToGlobalPalette(document);
    return first;
}

void FreeFrameAt(TGifDocument* document, int32_t index) {
    if (!document || index < 0 || index >= document->FrameCount())
        return;
    std::optional<TLoopBlock> loop;
    if (index == 0 && document->FrameCount() > 1)
        loop = TakeLoopBlock(document->Frame(0));
    document->GetFrames()->FreeItemAt(index);
    if (loop && !FirstLoopExtension(document->Frame(0)))
        PutLoopBlock(document->Frame(0), *loop);
    FramesChanged(document);
}

void MoveFrame(int32_t from, int32_t to, TGifDocument* document) {
    if (!document || from == -1)
        return;
    const int32_t count = document->FrameCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    std::optional<TLoopBlock> loop;
    if (from == 0 || to == 0)
        loop = TakeLoopBlock(document->Frame(0));
    document->GetFrames()->MoveItem(from, to);
    if (loop)
        PutLoopBlock(document->Frame(0), *loop);
    FramesChanged(document);
}

bool IsAnimatedGif(TGifDocument* document) {
    if (!document)
        return false;
    int32_t shown = 0;
    for (int32_t i = 0; i < document->FrameCount() && shown < 2; ++i)
        if (!document->Frame(i)->IsEmpty())
            ++shown;
    return shown >= 2;
}

// ---- Loop count, delays, disposals, comments ---------------------------------------------------------

// A loop extension's count is the number of times the animation repeats after its first play, as browsers
// play it: the number of plays is one more (0 stays endless).

int32_t GetLoopCount(TGifDocument* document) {
    TGifLoopExtension* loop = DocumentLoopExtension(document);
    if (!loop)
        return 1;
    return loop->GetLoopCount() == 0 ? 0 : int32_t(loop->GetLoopCount()) + 1;
}

void SetLoopCount(TGifDocument* document, int32_t count) {
    if (!document || document->FrameCount() == 0)
        return;
    const uint16_t plays = ClampPlayCount(count);
    TGifFrame* frame = document->Frame(0);
    // The count is frame 0's: a loop block of a later frame (the file's count, when frame 0 has none) goes
    // there first, so that no later block outlives a change.
    for (int32_t i = 1; i < document->FrameCount(); ++i) {
        const std::optional<TLoopBlock> block = TakeLoopBlock(document->Frame(i));
        if (block && !FirstLoopExtension(frame))
            PutLoopBlock(frame, *block);
    }
    if (plays == 1) {
        TakeLoopBlock(frame);
        return;
    }
    const uint16_t repeats = plays == 0 ? 0 : uint16_t(plays - 1);
    gif::TGifExtensionList* list = frame->GetExtensionList();
    bool found = false;
    for (int32_t i = 0; i < list->ItemCount(); ++i)
        if (auto* loop = dynamic_cast<TGifLoopExtension*>(list->ExtensionAt(i))) {
            loop->SetLoopCount(repeats);
            found = true;
        }
    if (found)
        return;
    TLoopBlock block;
    block.Count = repeats;
    block.Identifier = gif::MakeAppIdentifier("NETSCAPE2.0");
    PutLoopBlock(frame, block);
}

void CountFirstPlayForPainter(TGifDocument* copy) {
    if (!copy || copy->FrameCount() == 0)
        return;
    // The painter plays a count as that many passes.
    gif::TGifExtensionList* list = copy->Frame(0)->GetExtensionList();
    for (int32_t i = 0; i < list->ItemCount(); ++i)
        if (auto* loop = dynamic_cast<TGifLoopExtension*>(list->ExtensionAt(i)))
            if (loop->GetLoopCount() != 0 && loop->GetLoopCount() != 65535)
                loop->SetLoopCount(uint16_t(loop->GetLoopCount() + 1));
}

void AddLoopExtension(TGifDocument* document, int32_t frameIndex, int32_t count) {
    if (!document || count == 1 || frameIndex < 0 || frameIndex >= document->FrameCount())
        return;
    TLoopBlock block;
    block.Count = ClampPlayCount(count);
    block.Identifier = gif::MakeAppIdentifier("NETSCAPE2.0");
    PutLoopBlock(document->Frame(frameIndex), block);
}

bool HasLoopExtension(TGifDocument* document) {
    return DocumentLoopExtension(document) != nullptr;
}

void SetFrameDelay(TGifFrame* frame, int32_t delay) {
    if (!frame)
        return;
    EnsureControlExtension(frame, true)->SetDelayTime(uint16_t(std::clamp(delay, 0, 65535)));
}

TGifGraphicControlExtension* FrameControlExtension(TGifFrame* frame) {
    return frame ? EnsureControlExtension(frame, false) : nullptr;
}

void SetFrameDisposal(TGifFrame* frame, int32_t disposal) {
    if (!frame || disposal < 0 || disposal > 3)
        return;
    EnsureControlExtension(frame, false)->SetDisposalMethod(uint8_t(disposal));
}

void AddCommentExtension(TGifFrame* frame, const std::string& text) {
    if (!frame)
        return;
    auto comment = std::make_unique<gif::TGifCommentExtension>(frame);
    comment->Lines().SetText(text);
    frame->GetExtensionList()->AppendItem(comment.get());
    comment.release();
}

uint16_t SecondsToDelay(double seconds) {
    if (!(seconds > 0))
        return 0; // negative, zero and not a number
    double hundredths = std::round(seconds * 100.0);
    return hundredths >= 65535.0 ? uint16_t(65535) : uint16_t(hundredths);
}

uint16_t ClampPlayCount(int64_t count) {
    return uint16_t(std::clamp<int64_t>(count, 0, 65535));
}

uint16_t PlayCountFromValue(double value) {
    if (!std::isfinite(value))
        return 1;
    value = std::min(std::max(value, -1.0), 70000.0);
    return ClampPlayCount(int64_t(vcl::Round(value)));
}

// ---- Sizes -------------------------------------------------------------------------------------------

void FitFrameSize(TGifDocument* document, vcl::TBitmap* bitmap, bool trim) {
    if (!document || !bitmap || document->FrameCount() == 0)
        return;
    if (trim) {
        CropBitmap(bitmap, std::min(document->GetHeight(), bitmap->GetHeight()),
                   std::min(document->GetWidth(), bitmap->GetWidth()));
        return;
    }
    // The screen grows to hold the picture; the frames stay as they are.
    document->SetWidth(std::min(65535, std::max(document->GetWidth(), bitmap->GetWidth())));
    document->SetHeight(std::min(65535, std::max(document->GetHeight(), bitmap->GetHeight())));
}

void TrimFramesToSize(TGifDocument* document, vcl::TBitmap* bitmap) {
    if (!document || !bitmap)
        return;
    bool changed = false;
    for (int32_t i = 0; i < document->FrameCount(); ++i) {
        TGifFrame* frame = document->Frame(i);
        const gif::TGifImageDescriptor& d = frame->Descriptor();
        int32_t width = d.Width, height = d.Height;
        if (bitmap->GetWidth() < d.Left + d.Width)
            width = bitmap->GetWidth() - d.Left;
        if (bitmap->GetHeight() < d.Top + d.Height)
            height = bitmap->GetHeight() - d.Top;
        if (width == d.Width && height == d.Height)
            continue;
        // A frame wholly beyond the new edge keeps its pixels: a frame of no size would lose its data.
        if (width < 1 || height < 1)
            continue;
        CropFramePixels(frame, width, height);
        changed = true;
    }
    if (changed)
        FramesChanged(document);
}

void CropBitmap(vcl::TBitmap* bitmap, int32_t height, int32_t width) {
    if (!bitmap)
        return;
    vcl::TBitmap cropped;
    cropped.Assign(bitmap);
    cropped.SetSize(width, height);
    bitmap->Assign(&cropped);
}

// ---- Other image files --------------------------------------------------------------------------------

namespace {

// A colour table entry (blue in the low byte) as a TColor (red in the low byte).
uint32_t EntryColour(uint32_t rgb) {
    return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
}

// The darkest colour (as a TColor) that none of taken is.
uint32_t DarkestColourNotIn(std::vector<uint32_t> taken) {
    std::sort(taken.begin(), taken.end());
    taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
    uint32_t key = 0;
    for (uint32_t colour : taken) {
        if (colour != key)
            break;
        ++key;
    }
    return key;
}

// The darkest colour (as a TColor, red in the low byte) that no pixel of the bitmap shows. A bitmap of 8 bits
// or less shows only the colours of its table (and black for an index beyond it), so the table answers, at a
// cost bounded by its 256 entries whatever the size of the picture; a bitmap of more bits is read whole.
uint32_t FreeKeyColour(vcl::TBitmap* bitmap) {
    const vcl::TDibFormat& format = bitmap->GetDibFormat();
    std::vector<uint32_t> taken;
    if (format.BitCount >= 1 && format.BitCount <= 8) {
        const size_t slots = size_t(1) << format.BitCount;
        const size_t entries = std::min(format.Colors.size(), slots);
        for (size_t i = 0; i < entries; ++i)
            taken.push_back(EntryColour(format.Colors[i]));
        if (entries < slots)
            taken.push_back(0);
    } else {
        bitmap->SetPixelFormat(vcl::pf24bit);
        for (int32_t y = 0; y < bitmap->GetHeight(); ++y) {
            const auto* row = static_cast<const uint8_t*>(bitmap->ScanLine(y));
            for (int32_t x = 0; x < bitmap->GetWidth(); ++x)
                taken.push_back(uint32_t(row[3 * x + 2]) | uint32_t(row[3 * x + 1]) << 8 | uint32_t(row[3 * x]) << 16);
        }
    }
    return DarkestColourNotIn(std::move(taken));
}

// Paints the pixels that transparent(x, y) names in a colour no other pixel of the bitmap has and makes it
// the bitmap's fixed transparent colour, so that a frame made from the bitmap turns exactly those pixels into
// its transparent colour (the mask is taken from that colour). The bitmap becomes 24-bit; without such a
// pixel it is left opaque.
template <typename F> void KeyOutTransparentPixels(vcl::TBitmap* bitmap, F&& transparent) {
    const uint32_t key = FreeKeyColour(bitmap);
    const int32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
    bitmap->SetPixelFormat(vcl::pf24bit);
    bool any = false;
    for (int32_t y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
        for (int32_t x = 0; x < width; ++x)
            if (transparent(x, y)) {
                row[3 * x] = uint8_t(key >> 16);
                row[3 * x + 1] = uint8_t(key >> 8);
                row[3 * x + 2] = uint8_t(key);
                any = true;
            }
    }
    if (!any)
        return;
    bitmap->SetTransparentColor(vcl::TColor(key));
    bitmap->SetTransparent(true);
}

// The screen of a GIF of one frame, with the pixels that frame leaves transparent (those of its transparent
// colour and the screen around it) keyed out when it has a transparent colour.
void AssignGifScreen(TGifDocument* document, vcl::TBitmap* bitmap) {
    bitmap->Assign(document->ScreenBitmap());
    TGifFrame* frame = nullptr;
    for (int32_t i = 0; i < document->FrameCount() && !frame; ++i)
        if (!document->Frame(i)->IsEmpty())
            frame = document->Frame(i);
    if (!frame || frame->TransparentIndex() < 0)
        return;
    const int32_t transparent = frame->TransparentIndex();
    const gif::TGifImageDescriptor& d = frame->Descriptor();
    KeyOutTransparentPixels(bitmap, [&](int32_t x, int32_t y) {
        if (x < d.Left || y < d.Top || x >= d.Left + d.Width || y >= d.Top + d.Height)
            return true;
        return frame->PixelAt(x - d.Left, y - d.Top) == transparent;
    });
}

// The image component's picture: its colours reduced as the editor keeps them (256, one fewer when the
// picture has fully transparent pixels, whose place the frame's transparent colour takes), those pixels keyed
// out.
void AssignImageKitPicture(imaging::TImageKit* kit, vcl::TBitmap* bitmap) {
    imaging::TIKBitmap* image = kit->GetIKBitmap();
    std::vector<bool> clear;
    if (image && image->HasAlphaChannel() && !image->GetAlphaChannel()->GetFull()) {
        imaging::TIKBitmap* alpha = image->GetAlphaChannel();
        if (alpha->Width() == image->Width() && alpha->Height() == image->Height()) {
            clear.resize(size_t(alpha->Width()) * size_t(alpha->Height()));
            bool any = false;
            for (int32_t y = 0; y < alpha->Height(); ++y) {
                const uint8_t* row = alpha->ScanLine(y);
                for (int32_t x = 0; x < alpha->Width(); ++x)
                    if (row[x] == 0) {
                        clear[size_t(y) * size_t(alpha->Width()) + size_t(x)] = true;
                        any = true;
                    }
            }
            if (!any)
                clear.clear();
        }
    }
    // A picture of true colours goes on as it is: the frame's own reduction (the user's palette settings: the
    // octree, the colour count, dithering) makes its palette, as it does for a bitmap file. The component's
    // reduction to 256 colours, far coarser (a gradient kept a hundred of its colours), stays only for a
    // picture with see-through pixels, which keeps an entry free for them.
    const bool trueColour = clear.empty() && image && image->PixelFormat() == imaging::ikbf24Bit;
    if (!trueColour)
        kit->ConvertTo(clear.empty() ? 256 : 255, false);
    vcl::TBitmap* picture = kit->GetBitmap();
    if (!picture || picture->GetEmpty())
        throw vcl::EInvalidGraphic("The image could not be read");
    bitmap->Assign(picture);
    if (clear.empty() || bitmap->GetWidth() != image->Width() || bitmap->GetHeight() != image->Height())
        return;
    const int32_t width = bitmap->GetWidth();
    KeyOutTransparentPixels(bitmap,
                            [&](int32_t x, int32_t y) { return clear[size_t(y) * size_t(width) + size_t(x)]; });
}

} // namespace

namespace {

// The still picture of a frame whose bitmap holds the frame's own indices (drawn without dithering): the
// pixels of the transparent index are exactly those of that entry, so the entry alone takes a colour that no
// other entry has and becomes the transparent colour. The picture stays 8-bit and the work is bounded by the
// table; false (the bitmap untouched) when the bitmap is not such a copy.
bool KeyOutTransparentEntry(vcl::TBitmap* still, TGifFrame* frame, int32_t transparent) {
    const vcl::TDibFormat& format = still->GetDibFormat();
    const int32_t width = frame->Descriptor().Width, height = frame->Descriptor().Height;
    if (format.BitCount != 8 || format.Colors.size() != 256 || format.Width != width || format.Height != height)
        return false;
    bool any = false;
    for (int32_t y = 0; y < height; ++y) {
        const auto* row = static_cast<const uint8_t*>(still->ScanLine(y));
        const uint8_t* indices = frame->RowAddress(y);
        if (std::memcmp(row, indices, size_t(width)) != 0)
            return false;
        any = any || std::memchr(indices, transparent, size_t(width)) != nullptr;
    }
    if (!any)
        return true;
    // The darkest colour that no other entry has.
    std::vector<uint32_t> taken;
    for (size_t i = 0; i < format.Colors.size(); ++i)
        if (int32_t(i) != transparent)
            taken.push_back(EntryColour(format.Colors[i]));
    const uint32_t key = DarkestColourNotIn(std::move(taken));
    win::HPALETTE palette = vcl::CopyPalette(still->GetPalette());
    if (!palette)
        return false;
    const win::PALETTEENTRY entry = {uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16), 0};
    win::SetPaletteEntries(palette, win::UINT(transparent), 1, &entry);
    still->SetPalette(palette);
    still->SetTransparentColor(vcl::TColor(key));
    still->SetTransparent(true);
    return true;
}

} // namespace

namespace {
std::atomic<bool> StillFrameKeyFastPathOn{true};
} // namespace

void SetStillFrameKeyFastPath(bool on) {
    StillFrameKeyFastPathOn.store(on, std::memory_order_relaxed);
}

bool StillFrameKeyFastPath() {
    return StillFrameKeyFastPathOn.load(std::memory_order_relaxed);
}

std::unique_ptr<vcl::TBitmap> StillFrameBitmap(TGifFrame* frame) {
    vcl::TBitmap* source = frame ? frame->FrameBitmap() : nullptr;
    if (!source || source->GetEmpty())
        return nullptr;
    auto still = std::make_unique<vcl::TBitmap>();
    still->Assign(source);
    const int32_t transparent = frame->TransparentIndex();
    if (transparent < 0 ||
        (StillFrameKeyFastPath() && KeyOutTransparentEntry(still.get(), frame, transparent)))
        return still;
    // A dithered bitmap (or the fast path turned off): the pixels stay as drawn; those of the transparent
    // index are keyed out.
    int32_t rowY = -1;
    const uint8_t* indices = nullptr;
    KeyOutTransparentPixels(still.get(), [&](int32_t x, int32_t y) {
        if (y != rowY) {
            indices = frame->RowAddress(y);
            rowY = y;
        }
        return indices[x] == transparent;
    });
    return still;
}

int32_t LoadImageFileToBitmap(const std::string& fileName, vcl::TBitmap* bitmap, int32_t type) {
    if (!vcl::FileExists(fileName)) {
        ShowLoadError(fileName);
        return -1;
    }
    if (type == ImageTypeUnknown) {
        Warn(vcl::ExtractFileName(fileName) + " is an unrecognized file type!");
        return -1;
    }
    // A file that cannot be opened (no regular file, no permission) is said to be so, not called corrupt.
    if (!GifFileReadable(fileName))
        return -1;
    THourglass hourglass;
    if (type == 0) {
        TGifDocument document;
        if (!LoadGifFile(&document, fileName))
            return -1;
        if (!IsAnimatedGif(&document))
            AssignGifScreen(&document, bitmap);
        return 0;
    }
    if (type == 2) {
        try {
            vcl::TBitmap loaded;
            loaded.LoadFromFile(fileName);
            if (loaded.GetEmpty())
                throw vcl::EInvalidGraphic("Empty bitmap");
            bitmap->Assign(&loaded);
            // What the class library's reader read past, said as the image component's warnings are.
            if (!loaded.GetLoadWarning().empty())
                Warn("The file " + FullPath(fileName) + " is damaged: " + loaded.GetLoadWarning() +
                     ". The picture is inserted as far as it could be read.");
            return 0;
        } catch (const std::exception& e) {
            ShowLoadError(fileName, e.what());
            return -1;
        }
    }
    // Every other type through the image component: read by extension, reduced to 256 colours unless it is
    // true colour, copied. A read that fails without an exception (the component's Aborting) or gives no
    // image is a failure too, never the picture the component held before: the component's image is emptied
    // (0 x 0) before the read, so that a picture of one pixel, which the component's IsEmpty does not tell
    // from its blank image, is told from a read that gave none.
    // The reader's reason for a refusal, and its word on damage it read past, go into the messages.
    try {
        imaging::TImageKit* kit = ImageKitHolder().Get();
        if (imaging::TIKBitmap* held = kit->GetIKBitmap())
            held->Allocate(0, 0, imaging::ikbf24Bit);
        kit->LoadFromFileByExtension(fileName);
        const imaging::TIKReadNotes& notes = kit->GetIO()->GetReadNotes();
        const imaging::TIKBitmap* read = kit->GetIKBitmap();
        if (kit->GetIO()->GetAborting() || !read || read->Width() <= 0 || read->Height() <= 0) {
            ShowLoadError(fileName, notes.Reason);
            return -1;
        }
        AssignImageKitPicture(kit, bitmap);
        if (!notes.Warnings.empty())
            Warn("The file " + FullPath(fileName) + " is damaged: " + notes.Warnings.front() +
                 ". The picture is inserted as far as it could be read.");
        else if (!notes.DrawnInPart.empty())
            Warn(FullPath(fileName) + ": " + notes.DrawnInPart +
                 ". The picture is inserted as far as it was drawn.");
        return 0;
    } catch (const std::exception& e) {
        ShowLoadError(fileName, e.what());
        return -1;
    }
}

void SetRoutineImageKit(imaging::TImageKit* kit) {
    ImageKitHolder().Set(kit);
}

void SetTransparentColorSource(std::function<gif::TGifColor()> source) {
    TransparentColorSource() = std::move(source);
}

} // namespace app
