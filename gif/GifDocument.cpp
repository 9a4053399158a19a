/*
 * Runs the GIF document's life cycle. Setup registers the picture class for ".gif" files and for
 * the "GIF Image" clipboard format, and reads the screen's depth to decide automatic dithering.
 * Teardown stops the painters and detaches any still registered before freeing the frames and
 * header. Issue and progress reports are forwarded to handlers, and screen-size setters are
 * checked against the frames. AppendFrame and copies are checked against the document pixel limit.
 * ReplaceFromStream reads into a separate document and swaps content only after a successful read.
 */
#include "gif/GifDocument.h"

#include "gif/GifOptimize.h"
#include "gif/GifPainter.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Picture.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/Streams.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/ole/Clipboard.h"

#include <algorithm>
#include <utility>

namespace gif {

// Module state, shared by every document.
uint16_t GifClipboardFormat = 0;
bool LowColorDisplay = false;
bool AutoDitherActive = false;

namespace {

// The id that Windows returns for the format name is kept narrowed to 16 bits and registered with
// the picture class.
void RegisterGifFormats() {
    vcl::TPicture::RegisterFileFormat("GIF", "GIF Image", vcl::GraphicClass<TGifDocument>());
    GifClipboardFormat = uint16_t(win::RegisterClipboardFormat("GIF Image"));
    vcl::TPicture::RegisterClipboardFormat(GifClipboardFormat, vcl::GraphicClass<TGifDocument>());
}

void ReadScreenDepth() {
    win::HDC screen = win::GetScreenDC();
    // Depth is bits per pixel times planes: 8 x 1 = 8 counts as low colour and turns auto-dither
    // on, while 32 x 1 turns it off.
    const int depth = win::GetDeviceCaps(screen, win::BITSPIXEL) * win::GetDeviceCaps(screen, win::PLANES);
    LowColorDisplay = depth <= 8;
    AutoDitherActive = LowColorDisplay;
}

} // namespace

void InitializeGifModule() {
    RegisterGifFormats();
    ReadScreenDepth();
}

bool ScreenAutoDither() {
    // Asking the screen makes the screen's device context and its bitmap: a program that links the module
    // but never draws a frame (the command-line tools) does not pay for it at its start.
    static const bool read = (ReadScreenDepth(), true);
    (void)read;
    return AutoDitherActive;
}

namespace {

// While the program runs, pictures that open ".gif" files or paste "GIF Image" make a TGifDocument; the
// screen's depth is read when dithering is first decided.
struct DocumentRegistration {
    DocumentRegistration() { RegisterGifFormats(); }
    // When the program ends the graphic class is unregistered, so pictures no longer make
    // documents.
    ~DocumentRegistration() { vcl::TPicture::UnregisterGraphicClass(vcl::GraphicClass<TGifDocument>()); }
} DocumentRegistrationInstance;

} // namespace

TGifDocument::TGifDocument()
    : FFrames(std::make_unique<TGifFrameList>(this)), FHeader(std::make_unique<TGifHeader>(this)),
      FPaintOptions(DefaultPaintOptions) {
    // Reset works on the frame list and header, so both are made in the initialiser list before it
    // runs.
    Reset();
}

TGifDocument::~TGifDocument() {
    // Cleared before anything else happens to the document, ahead of stopping and detaching the
    // painters.
    FAliveToken.Clear();
    try {
        StopAllPainters();
    } catch (...) {
        // A destructor cannot report; the painters below are detached all the same.
    }
    // Painters still registered (unthreaded ones further up the stack) no longer touch this document.
    {
        // The list stays locked while each painter is detached and the list emptied.
        vcl::TThreadListLock painters(FPainters);
        for (int32_t i = 0; i < painters->GetCount(); ++i)
            static_cast<TGifPainter*>(painters->Get(i))->DetachImage();
        painters->Clear();
    }
    // The draw painter and every handler are dropped before Reset, so the teardown below calls no
    // owner code through them.
    FDrawPainter = nullptr;
    OnIssue = nullptr;
    OnProgress = nullptr;
    OnChange = nullptr;
    Reset();
    FCachedBitmap.reset();
    if (FCachedPalette)
        win::DeleteObject(FCachedPalette);
    FCachedPalette = nullptr;
    // The frames and header go last, because Reset above still works on them.
    FFrames.reset();
    FHeader.reset();
}

void TGifDocument::ReportIssue(vcl::TObject* sender, int32_t severity, const std::string& message) {
    // Damage flags are set by exact comparison with the two issue strings, whether or not a
    // handler is assigned.
    if (message == GifEndOfDataIssue)
        FEndedEarly = true;
    if (message == GifShortRasterIssue)
        FRasterShort = true;
    if (OnIssue)
        OnIssue(sender, severity, message);
}

void TGifDocument::ReportProgress(vcl::TObject* sender, vcl::TProgressStage stage, uint8_t percentDone,
                                  bool redrawNow, const std::string& message) {
    Progress(sender, stage, percentDone, redrawNow, vcl::TRect{}, message);
}

void TGifDocument::Reset() {
    // Painters are stopped before the frames they draw from are freed.
    StopAllPainters();
    FreeScreenBitmap();
    FFrames->FreeAll();
    FHeader->GetGlobalColorMap()->RemoveAll();
    FHeader->ScreenDescriptor().Width = 0;
    FHeader->ScreenDescriptor().Height = 0;
    FHeader->UpdatePackedFields();
    SetPalette(nullptr);
}

bool TGifDocument::GetEmpty() const {
    return FFrames->ItemCount() == 0;
}
int32_t TGifDocument::GetWidth() const {
    return FHeader->ScreenDescriptor().Width;
}
int32_t TGifDocument::GetHeight() const {
    return FHeader->ScreenDescriptor().Height;
}

void TGifDocument::StoreScreenSize(int32_t value, bool width) {
    if (value < 0 || value > 65535)
        RaiseGifError("Invalid image dimensions");
    for (int32_t i = 0; i < FrameCount(); ++i) {
        const TGifImageDescriptor& d = Frame(i)->Descriptor();
        // Frames of zero width or height impose no limit.
        if (d.Width == 0 || d.Height == 0)
            continue;
        // A frame reaching beyond the largest screen only has to reach its edge.
        int32_t edge = width ? d.Left + d.Width : d.Top + d.Height;
        // A frame at Left 100 with Width 50 has edge 150, so SetWidth(120) raises. An edge of
        // 70000 is capped at 65535, so the value 65535 always passes.
        if (std::min(edge, 65535) > value)
            RaiseGifError(width ? "Image width too small for contained frames"
                                : "Image height too small for contained frames");
    }
    uint16_t& field = width ? FHeader->ScreenDescriptor().Width : FHeader->ScreenDescriptor().Height;
    // An unchanged size frees no bitmap and sends no change notification.
    if (field == value)
        return;
    field = uint16_t(value);
    FreeScreenBitmap();
    Changed(this);
}

void TGifDocument::SetWidth(int32_t value) {
    StoreScreenSize(value, true);
}
void TGifDocument::SetHeight(int32_t value) {
    StoreScreenSize(value, false);
}

int32_t TGifDocument::AppendFrame(vcl::TPersistent* item) {
    TGifFrame* frame = dynamic_cast<TGifFrame*>(item);
    std::unique_ptr<TGifFrame> made;
    // A picture that is not a frame is copied into a new frame owned by `made`. If the size check
    // raises, only that copy is freed; a frame passed in stays the caller's.
    if (!frame) {
        if (!dynamic_cast<vcl::TGraphic*>(item))
            RaiseGifError("Object type not supported for operation");
        made = std::make_unique<TGifFrame>(this);
        made->Assign(item);
        frame = made.get();
    }
    const vcl::TRect rect = frame->FrameRect();
    CheckRoomForPixels(int64_t(rect.Width()) * rect.Height());
    // Ownership passes to the list only after the check has passed.
    made.release();
    int32_t index = FFrames->AppendItem(frame);
    FreeScreenBitmap();
    Changed(this);
    return index;
}

int64_t TGifDocument::FramePixels() const {
    int64_t pixels = 0;
    for (int32_t i = 0; i < FrameCount(); ++i) {
        const vcl::TRect rect = Frame(i)->FrameRect();
        pixels += int64_t(rect.Width()) * rect.Height();
    }
    return pixels;
}

void TGifDocument::CheckRoomForPixels(int64_t pixels) const {
    // Writing the check as a subtraction avoids overflow when adding to FramePixels(). A negative
    // count is refused too.
    if (pixels < 0 || pixels > GifMaxDocumentPixels - FramePixels())
        RaiseGifError("Image is too large");
}

uint8_t TGifDocument::RequiredVersion() const {
    uint8_t version = 0;
    // The loop stops as soon as the running maximum reaches 2.
    for (int32_t i = 0; i < FrameCount() && version < 2; ++i)
        version = std::max(version, Frame(i)->RequiredVersion());
    return version;
}

int32_t TGifDocument::MaxBitsPerPixel() const {
    // While SaveToStream runs, the cached value avoids walking every table for each frame.
    if (FSaveBitsPerPixel >= 0)
        return FSaveBitsPerPixel;
    int32_t bits = FHeader->GetGlobalColorMap()->TableBits();
    for (int32_t i = 0; i < FrameCount(); ++i)
        bits = std::max(bits, Frame(i)->GetLocalColorMap()->TableBits());
    return bits;
}

int32_t TGifDocument::MaxColorResolution() const {
    // 8 bits per pixel gives a colour resolution of 7.
    return MaxBitsPerPixel() - 1;
}

TGifGlobalColorMap* TGifDocument::GlobalColorMap() const {
    return FHeader->GetGlobalColorMap();
}

TGifColor TGifDocument::ScreenBackgroundColor() const {
    return FHeader->BackgroundColorValue();
}

bool TGifDocument::AnyFrameTransparent() const {
    for (int32_t i = 0; i < FrameCount(); ++i) {
        TGifGraphicControlExtension* gce = Frame(i)->GetControlExtension();
        if (gce && gce->GetTransparentFlag())
            return true;
    }
    return false;
}

void TGifDocument::SetPaintOptions(TGifPaintOptions value) {
    if (value == FPaintOptions)
        return;
    // Playback stops before the options change, so no painter keeps drawing with the old ones.
    StopPlayback();
    FPaintOptions = value;
    ResetRendering();
    Changed(this);
}

void TGifDocument::SetQuantizeBits(int32_t value) {
    // The range is checked before storing, so a bad value leaves the old one in place.
    if (value < 3 || value > 8)
        RaiseGifError("Invalid Bits Per Pixel value");
    FQuantizeBits = value;
}

void TGifDocument::DropRendering() {
    FreeScreenBitmap();
    SetPalette(nullptr);
    for (int32_t i = 0; i < FrameCount(); ++i) {
        TGifFrame* frame = Frame(i);
        frame->FreeFrameBitmap();
        frame->ReplaceFramePalette(nullptr);
        // Masks follow the pixels, which the callers of this may have changed.
        frame->FreeMaskHandle();
    }
}

// DropRendering runs first, so nothing drawn from the old tables survives the move.
void TGifDocument::ResetRendering() {
    DropRendering();
    // The lone frame's table goes to the screen only where the frame keeps how readers show it there.
    if (GlobalColorMap()->GetEntryCount() == 0 && FrameCount() == 1 && KeepSeeThroughBeforeGlobalTable(this)) {
        // The table moves rather than being copied: the frame's local table is emptied.
        TGifLocalColorMap* local = Frame(0)->GetLocalColorMap();
        GlobalColorMap()->Assign(local);
        local->RemoveAll();
    }
}

void TGifDocument::Assign(vcl::TPersistent* source) {
    if (source == this)
        return;
    if (!source) {
        Reset();
        return;
    }
    if (auto* other = dynamic_cast<TGifDocument*>(source)) {
        Reset();
        OnProgress = other->OnProgress;
        OnIssue = other->OnIssue;
        // The handlers taken over report the copy and are dropped however it ends.
        vcl::ScopeExit dropHandlers([this]() noexcept {
            OnIssue = nullptr;
            OnProgress = nullptr;
        });
        EndProgressAfter(
            [&] {
                ReportProgress(this, vcl::psStarting, 0, false, "Copying...");
                FHeader->Assign(other->FHeader.get());
                // Whether the picture is drawn transparent is the document's, as a bitmap's copy takes it.
                SetTransparent(other->GetTransparent());
                FPainterPriority = other->FPainterPriority;
                FPlaybackBackground = other->FPlaybackBackground;
                FPaintOptions = other->FPaintOptions;
                FReductionMethod = other->FReductionMethod;
                FDitherMethod = other->FDitherMethod;
                OnPlayStart = other->OnPlayStart;
                OnBeforeFrame = other->OnBeforeFrame;
                OnPlayEnd = other->OnPlayEnd;
                OnAfterFrame = other->OnAfterFrame;
                OnLoopRestart = other->OnLoopRestart;
                int32_t count = other->FrameCount();
                // With count 0 the loop is skipped, so the percentage never divides by zero. With
                // 4 frames it reports 25, 50, 75, 100.
                for (int32_t i = 0; i < count; ++i) {
                    auto frame = std::make_unique<TGifFrame>(this);
                    frame->Assign(other->Frame(i));
                    // If AppendFrame raises for the budget, the unique_ptr still owns the copy and
                    // frees it.
                    AppendFrame(frame.get());
                    frame.release();
                    ReportProgress(this, vcl::psRunning, uint8_t((i + 1) * 100 / count), false, "Copying...");
                }
            },
            [this](uint8_t percent) { ReportProgress(this, vcl::psEnding, percent, false, "Copying..."); });
        return;
    }
    // Reset comes first, so a source that fails to convert leaves this document empty.
    Reset();
    auto frame = std::make_unique<TGifFrame>(this);
    try {
        frame->Assign(source);
    } catch (const vcl::EConvertError&) {
        // A source that cannot convert to a frame goes to TGraphic::Assign instead.
        frame.reset();
        TGraphic::Assign(source);
        return;
    }
    AppendFrame(frame.release());
}

void TGifDocument::AssignTo(vcl::TPersistent* dest) {
    if (auto* bitmap = dynamic_cast<vcl::TBitmap*>(dest)) {
        bitmap->Assign(ScreenBitmap());
        return;
    }
    TGraphic::AssignTo(dest);
}

void TGifDocument::AdoptContent() {
    // After a swap, each part points back to the document that now holds it.
    FHeader->FOwnerImage = this;
    FFrames->FImage = this;
    for (int32_t i = 0; i < FrameCount(); ++i) {
        TGifFrame* frame = Frame(i);
        frame->FOwnerImage = this;
        TGifExtensionList* extensions = frame->GetExtensionList();
        extensions->FImage = this;
        for (int32_t j = 0; j < extensions->ItemCount(); ++j)
            extensions->ItemAt(j)->FOwnerImage = this;
    }
}

void TGifDocument::ExchangeContent(TGifDocument& other) {
    if (&other == this)
        return;
    // Both documents' painters are stopped before their frames change hands.
    StopAllPainters();
    other.StopAllPainters();
    // Frame bitmaps and palettes were made with the old owner's tables and settings.
    DropRendering();
    other.DropRendering();
    // Only content and read accounting are swapped; settings, handlers and painters stay where
    // they were.
    std::swap(FHeader, other.FHeader);
    std::swap(FFrames, other.FFrames);
    std::swap(FLoadedPixels, other.FLoadedPixels);
    std::swap(FBudgetedPixels, other.FBudgetedPixels);
    AdoptContent();
    other.AdoptContent();
}

void TGifDocument::ReplaceFromStream(vcl::TStream* stream) {
    // The damage flags are cleared even when the read below fails.
    FEndedEarly = false;
    FRasterShort = false;
    TGifDocument read;
    // Reports from the temporary document are passed on as this document's. The lambdas capture
    // `read` by reference and are called only while it reads.
    read.OnIssue = [this, &read](vcl::TObject* sender, int32_t severity, const std::string& message) {
        ReportIssue(sender == &read ? this : sender, severity, message);
    };
    read.OnProgress = [this, &read](vcl::TObject* sender, vcl::TProgressStage stage, uint8_t percentDone,
                                    bool redrawNow, const vcl::TRect&, const std::string& message) {
        ReportProgress(sender == &read ? this : sender, stage, percentDone, redrawNow, message);
    };
    // If the read throws, the swap is never reached and this document keeps its content; the
    // temporary then frees whatever was read.
    read.LoadFromStream(stream);
    ExchangeContent(read);
}

void TGifDocument::LoadFromFile(const std::string& fileName) {
    vcl::TMemoryStream stream;
    // The whole file is loaded into memory before parsing starts.
    stream.LoadFromFile(fileName);
    LoadFromStream(&stream);
}

} // namespace gif
