// TImageKitIO: construction, the working image and its attachments (outside images, class-library bitmaps,
// TImage controls and views), settings, the refresh after a load, the resolution adjustment and the
// acquisition hooks. The load and save protocols live in IOComponentLoadSave.cpp, the URL loader in
// IOComponentUrl.cpp and the worker threads in IOThreads.cpp.
#include "imaging/io/IOComponent.h"

#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKResample.h"
#include "imaging/core/IKWorkBitmaps.h"
#include "imaging/io/IOFormatRegistry.h"
#include "imaging/io/IOPreviewsForm.h"
#include "imaging/core/ImageKitView.h"
#include "imaging/io/IOThreads.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/GraphicsObjects.h"
#include "platform/vcl/Metafile.h"
#include "platform/vcl/Picture.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/Thread.h"
#include "platform/win/user/User.h"

#include <algorithm>

namespace imaging {

// ---- Scanner settings -------------------------------------------------------------------------------------

TIKTWainParams::TIKTWainParams(vcl::TObject* owner, bool multiPage)
    : AcquireMultiPage(multiPage), FeederEnabled(multiPage), AutoFeed(multiPage), FOwner(owner) {}

// ---- Construction -----------------------------------------------------------------------------------------

TImageKitIO::TImageKitIO(vcl::TComponent* owner)
    : vcl::TComponent(owner), FOwnedBitmap(std::make_unique<TIKBitmap>()),
      FTWainParams(std::make_unique<TIKTWainParams>(this, false)),
      FPreviewFont(std::make_unique<vcl::TFont>()) {
    // Image access goes through FBitmap. It points at the owned image until an attachment replaces
    // it.
    FBitmap = FOwnedBitmap.get();
    FParams = std::make_unique<TIOParamsVals>(static_cast<TIOParamsOwner*>(this));
}

TImageKitIO::~TImageKitIO() {
    // Worker threads are waited for before any link is dropped, so no thread is writing into an
    // image while its attachments are detached.
    WaitForThreads(false);
    DetachView();
    DetachTImage();
    DetachLegacyOwner();
}

bool TImageKitIO::GetAttachedBitmapSize(int32_t& width, int32_t& height) const {
    // Only a wrapped class-library bitmap reports a size here; an outside or owned image gives
    // false.
    if (!FLegacyBitmap)
        return false;
    width = FLegacyBitmap->GetWidth();
    height = FLegacyBitmap->GetHeight();
    return true;
}

bool TImageKitIO::GetAttachedViewDpi(int32_t& dpiX, int32_t& dpiY) const {
    if (!FView)
        return false;
    dpiX = FView->GetDpiX();
    dpiY = FView->GetDpiY();
    return true;
}

// ---- Attachments ------------------------------------------------------------------------------------------

void TImageKitIO::UseOwnImage() {
    // A fresh owned image replaces whatever was attached, and it takes the current mono conversion
    // method. This call does not detach a view or TImage, so callers do that first.
    FOwnedBitmap = std::make_unique<TIKBitmap>();
    FOwnedBitmap->SetBilevelMethod(FMonoConversion);
    FBitmap = FOwnedBitmap.get();
    FOutsideBitmap = false;
    FLegacyBitmap = nullptr;
}

void TImageKitIO::DetachView() {
    // FViewListener is -1 when no listener is registered. Destruction paths set it to -1 so that a
    // dying view is not called.
    if (FView && FViewListener >= 0)
        FView->RemoveChangeListener(FViewListener);
    if (FViewComponent)
        RemoveFreeNotification(FViewComponent);
    FView = nullptr;
    FViewComponent = nullptr;
    FViewListener = -1;
}

void TImageKitIO::DetachTImage() {
    if (FTImage)
        RemoveFreeNotification(FTImage);
    FTImage = nullptr;
}

void TImageKitIO::DetachLegacyOwner() {
    // The owner's notification is left in place when that owner is still the attached TImage or
    // view component.
    if (FLegacyOwner && FLegacyOwner != FTImage && FLegacyOwner != FViewComponent)
        RemoveFreeNotification(FLegacyOwner);
    FLegacyOwner = nullptr;
}

void TImageKitIO::WrapLegacy(vcl::TBitmap* bitmap) {
    // WrapLegacy swaps in a fresh owned image and records the class-library bitmap. RewrapLegacy
    // then does the actual wrapping.
    FOwnedBitmap = std::make_unique<TIKBitmap>();
    FOwnedBitmap->SetBilevelMethod(FMonoConversion);
    FBitmap = FOwnedBitmap.get();
    FOutsideBitmap = false;
    FLegacyBitmap = bitmap;
    RewrapLegacy();
}

namespace {

// The picture's bitmap. A picture holding another kind of graphic (an icon, say) is first turned into a
// bitmap of what it shows, so that taking the bitmap does not throw the picture away.
vcl::TBitmap* IOCompPictureBitmap(vcl::TPicture* picture) {
    vcl::TGraphic* graphic = picture->GetGraphic();
    // Only a non-empty graphic that is not a bitmap is redrawn. An empty picture, or one already
    // holding a bitmap, goes straight to GetBitmap.
    if (graphic && !dynamic_cast<vcl::TBitmap*>(graphic) && !graphic->GetEmpty()) {
        vcl::TBitmap copy;
        copy.SetPixelFormat(vcl::pf24bit);
        copy.SetSize(graphic->GetWidth(), graphic->GetHeight());
        copy.GetCanvas()->Draw(0, 0, graphic);
        picture->SetGraphic(&copy);
    }
    return picture->GetBitmap();
}

} // namespace

void TImageKitIO::RewrapLegacy() {
    // The TImage's picture, or the bitmap of a view that has no library image, is looked up again
    // on each call. With neither attachment, the FLegacyBitmap already recorded is wrapped again.
    if (FTImage)
        FLegacyBitmap = IOCompPictureBitmap(FTImage->GetPicture());
    else if (FView && !FView->GetIKBitmap())
        FLegacyBitmap = FView->GetBitmap();
    if (!FLegacyBitmap)
        return;
    // The pixel store wraps only one-bit and 24-bit bitmaps; any other layout is converted first.
    if (FLegacyBitmap->GetPixelFormat() != vcl::pf1bit && FLegacyBitmap->GetPixelFormat() != vcl::pf24bit)
        FLegacyBitmap->SetPixelFormat(vcl::pf24bit);
    FBitmap->AttachTBitmap(FLegacyBitmap, false);
}

TIKBitmap* TImageKitIO::GetIKBitmap() {
    // Callers therefore get the attachment's current bitmap, re-wrapped on each call.
    if (FTImage || FLegacyBitmap)
        RewrapLegacy();
    return FBitmap;
}

void TImageKitIO::AttachIKBitmap(TIKBitmap* bitmap) {
    // A null bitmap while a view or TImage is attached is ignored, and the attachment stays.
    // Otherwise a null bitmap falls back to an owned image.
    if (!bitmap && (FView || FTImage))
        return;
    // Workers are stopped before the image they may be writing into is swapped out.
    StopWorkers();
    DetachView();
    DetachTImage();
    DetachLegacyOwner();
    if (!bitmap) {
        UseOwnImage();
        return;
    }
    // The outside image is borrowed: the owned image is dropped, and FOutsideBitmap marks that
    // FBitmap is not held by FOwnedBitmap.
    FOwnedBitmap.reset();
    FLegacyBitmap = nullptr;
    FBitmap = bitmap;
    FOutsideBitmap = true;
}

void TImageKitIO::AttachBitmap(vcl::TBitmap* bitmap, vcl::TComponent* bitmapOwner) {
    if (!bitmap && (FView || FTImage))
        return;
    StopWorkers();
    DetachView();
    DetachTImage();
    DetachLegacyOwner();
    if (!bitmap) {
        UseOwnImage();
        return;
    }
    WrapLegacy(bitmap);
    // When the owner is removed, Notification calls ForgetAttachment, which drops this bitmap.
    if (bitmapOwner) {
        FLegacyOwner = bitmapOwner;
        FreeNotification(bitmapOwner);
    }
}

void TImageKitIO::SetAttachedImageKit(TIKViewLink* view) {
    // Attaching the same view again does nothing. A null view detaches only the view and falls
    // back to an owned image.
    if (view == FView)
        return;
    StopWorkers();
    if (!view) {
        DetachView();
        UseOwnImage();
        return;
    }
    DetachView();
    DetachTImage();
    DetachLegacyOwner();
    FView = view;
    FViewComponent = view->GetViewComponent();
    if (FViewComponent)
        FreeNotification(FViewComponent);
    // The listener routes the view's later changes, including ikvcDestroying, to
    // AttachedViewChanged. The direct call that follows picks up the view's current image at once.
    FViewListener = view->AddChangeListener(
        [this](TIKViewLink* sender, int32_t event) { AttachedViewChanged(sender, event); });
    AttachedViewChanged(view, ikvcImageChanged);
}

void TImageKitIO::SetAttachedTImage(vcl::TImage* image) {
    if (image == FTImage)
        return;
    StopWorkers();
    if (!image) {
        DetachTImage();
        UseOwnImage();
        return;
    }
    DetachView();
    DetachTImage();
    DetachLegacyOwner();
    FTImage = image;
    FreeNotification(image);
    WrapLegacy(IOCompPictureBitmap(image->GetPicture()));
}

void TImageKitIO::AttachedViewChanged(TIKViewLink* sender, int32_t event) {
    if (!FView || sender != FView)
        return;
    if (event == ikvcDestroying) {
        // The registration goes with the view.
        FViewListener = -1;
        ForgetAttachment();
        return;
    }
    // A view holding a library image is used directly, with nothing owned. Otherwise its
    // class-library bitmap is wrapped.
    if (TIKBitmap* image = FView->GetIKBitmap()) {
        FOwnedBitmap.reset();
        FLegacyBitmap = nullptr;
        FBitmap = image;
    } else {
        WrapLegacy(FView->GetBitmap());
    }
}

void TImageKitIO::ForgetAttachment() {
    // Workers writing into the image that goes away are stopped first.
    StopWorkers();
    // The view is never called here: its listener is not removed, and FView is only cleared.
    if (FViewComponent)
        RemoveFreeNotification(FViewComponent);
    DetachTImage();
    DetachLegacyOwner();
    FView = nullptr;
    FViewComponent = nullptr;
    FViewListener = -1;
    UseOwnImage();
}

void TImageKitIO::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    vcl::TComponent::Notification(component, operation);
    // Only removals matter here; other operations pass through to the base class alone.
    if (operation != vcl::opRemove || !component)
        return;
    if (component == FViewComponent) {
        // The view may already be partly destroyed: it is only forgotten, never called.
        FView = nullptr;
        FViewListener = -1;
        ForgetAttachment();
    } else if (component == FTImage || component == FLegacyOwner) {
        ForgetAttachment();
    }
}

void TImageKitIO::SetViewDpi() {
    // The DPI is set through OnMainThread, as the refresh below also is.
    OnMainThread([this] {
        if (FView)
            FView->SetDpi(FParams->DpiX, FParams->DpiY);
    });
}

void TImageKitIO::RefreshAttached() {
    // The thread is tested on the calling thread, before OnMainThread runs the lambda, and the
    // result is captured.
    const bool worker = IsWorkerThread();
    OnMainThread([this, worker] {
        if (FView) {
            // From a worker the view is told through its window, so that it updates in its own time.
            const win::HWND window = worker ? FView->GetRefreshWindow() : nullptr;
            // With no refresh window, or when the call comes from the main thread, the view is
            // updated directly.
            if (window)
                win::PostMessage(window, IKM_REFRESHVIEW, 0, 0);
            else
                FView->Update();
            FView->ImageChanged();
        } else if (FLegacyBitmap) {
            // A wrapped class-library bitmap is only flagged as modified.
            FLegacyBitmap->SetModified(true);
        }
    });
}

// ---- Settings ---------------------------------------------------------------------------------------------

int32_t TImageKitIO::GetBackground() const {
    // While a view is attached its background is used, a set has no effect, and FBackground keeps
    // its old value.
    return FView ? FView->GetBackground() : FBackground;
}

void TImageKitIO::SetBackground(int32_t value) {
    if (!FView)
        FBackground = value;
}

void TImageKitIO::AssignParams(const TImageKitIO* source) {
    // A self-assignment is skipped, and so is a null source.
    if (source && source != this)
        FParams->Assign(*source->FParams);
}

void TImageKitIO::AssignParams(const TIOParamsVals* source) {
    if (source && source != FParams.get())
        FParams->Assign(*source);
}

void TImageKitIO::SetPreviewFont(vcl::TFont* font) {
    if (font)
        FPreviewFont->Assign(font);
}

void TImageKitIO::SetMonoConversion(uint8_t method) {
    FMonoConversion = method;
    // UseOwnImage and WrapLegacy carry this method over to new owned images; an outside or view
    // image receives it only here.
    FBitmap->SetBilevelMethod(method);
}

// ---- Resolution -------------------------------------------------------------------------------------------

void TImageKitIO::AdjustDpi() {
    const int32_t dpiX = FParams->DpiX, dpiY = FParams->DpiY;
    // Equal resolutions, or a zero or negative one, leave the image alone.
    if (dpiX == dpiY || dpiX <= 0 || dpiY <= 0)
        return;
    TIKBitmap* image = FBitmap;
    const int32_t w = image->Width(), h = image->Height();
    if (w <= 0 || h <= 0 || image->PixelFormat() == ikbfNone)
        return;
    // The lower resolution is raised along the shorter side.
    int64_t newW = w, newH = h;
    // For example, with w=1000, h=500, dpiX=300 and dpiY=150, h < w gives newH = 500/150*300 =
    // 1000. DpiY becomes 300, and the image becomes 1000x1000.
    if (h < w)
        newH = int64_t(double(h) / dpiY * dpiX);
    else
        newW = int64_t(double(w) / dpiX * dpiY);
    newW = std::max<int64_t>(newW, 1);
    newH = std::max<int64_t>(newH, 1);
    // A file with a wild resolution ratio must not make the image explode.
    if (newW > INT32_MAX || newH > INT32_MAX || newW * newH > IOMaxImagePixels)
        return;
    // Resolutions change only after the size check passes, so a refused ratio leaves both values
    // as they were read.
    if (h < w)
        FParams->DpiY = dpiX;
    else
        FParams->DpiX = dpiY;

    std::unique_ptr<TIKBitmap> alpha;
    // The alpha channel is saved before the image is replaced. It is then stretched back into the
    // image's alpha channel, always by nearest neighbour.
    if (image->HasAlphaChannel()) {
        alpha = std::make_unique<TIKBitmap>();
        alpha->SetStorageKind(ikbsMemory);
        alpha->CopyImage(image->GetAlphaChannel());
    }
    TIKBitmap resized;
    resized.SetStorageKind(ikbsMemory);
    if (FFilteredAdjustDPI) {
        // The filtered path first converts the working image itself to 24-bit, and the result
        // stays 24-bit. The unfiltered path keeps the pixel format.
        image->SetPixelFormat(ikbf24Bit);
        resized.Allocate(int32_t(newW), int32_t(newH), ikbf24Bit);
        IKResampleFastLinear(image, &resized, this, nullptr);
    } else {
        resized.Allocate(int32_t(newW), int32_t(newH), image->PixelFormat());
        IKStretchNearest(image, &resized);
    }
    image->CopyImage(&resized);
    if (alpha)
        IKStretchNearest(alpha.get(), image->GetAlphaChannel());
    FParams->Width = int32_t(newW);
    FParams->Height = int32_t(newH);
}

// ---- Acquisition and the parameters dialog ----------------------------------------------------------------

bool TImageKitIO::DoAcquireBitmap(TIKBitmap* bitmap) {
    bool handled = false;
    // Without a handler, handled stays false and the image is stored.
    if (OnAcquireBitmap)
        OnAcquireBitmap(this, bitmap, handled);
    return handled;
}

void TImageKitIO::StoreAcquiredBitmap(TIKBitmap* bitmap, TIOParamsVals& params) {
    // A handler that takes the bitmap, or a null bitmap, leaves both the params and the working
    // image untouched.
    if (DoAcquireBitmap(bitmap) || !bitmap)
        return;
    // The params are assigned before AdjustDpi runs, because AdjustDpi reads FParams.
    FParams->Assign(params);
    GetIKBitmap()->Assign(bitmap);
    if (FAutoAdjustDPI)
        AdjustDpi();
    RefreshAttached();
}

bool TImageKitIO::DoPreviews(TPreviewParams pages) {
    bool handled = false;
    if (OnDoPreviews)
        OnDoPreviews(this, handled);
    if (handled)
        return true;
    TIKBitmap* working = GetIKBitmap();
    // An empty image shows no dialog and returns false; RefreshAttached is not reached on this
    // path.
    if (!working || working->PixelFormat() == ikbfNone || working->Width() == 0 || working->Height() == 0)
        return false;
    RegisterPreviewsForm();
    // The form is freed by TryFinally's second lambda on every path, including the return inside
    // the first lambda.
    auto* form = new TfIOPreviews(this);
    bool ok = false;
    vcl::TryFinally(
        [&] {
            form->SetLockPreview(FPreviewsParams.Contains(ioppDefaultLockPreview));
            form->SetApplyVisible(FPreviewsParams.Contains(ioppApplyButton));
            form->SetParams(FParams.get());
            form->SetSimplified(FSimplifiedParamsDialogs);
            form->SetMonoConversion(FMonoConversion);
            form->ApplyLanguage(FMsgLanguage);
            form->ImageKit1->GetIO()->SetPreviewFont(FPreviewFont.get());
            form->ImageKit2->GetIO()->SetPreviewFont(FPreviewFont.get());
            // The source view shows a copy in 24 bits (or one bit): the caller's image keeps its format
            // and palette whatever the dialog ends with.
            TIKBitmap* shown = form->ImageKit1->GetIKBitmap();
            shown->Assign(working);
            if (shown->PixelFormat() != ikbf24Bit && shown->PixelFormat() != ikbf1Bit)
                shown->SetPixelFormat(ikbf24Bit);
            form->ImageKit1->Update();
            // A failed SetupPages leaves only the first lambda; ok stays false, and the form is
            // still freed.
            if (!form->SetupPages(pages))
                return;
            if (OnIOPreview)
                OnIOPreview(this, form);
            ok = form->ShowModal() == vcl::mrOk;
        },
        [&] { form->Free(); });
    // The attachment is refreshed whatever the dialog's result.
    RefreshAttached();
    return ok;
}

namespace {

// The size a metafile of size (w, h) is rendered at for the requested (width, height): -1 keeps the
// metafile's side or follows the other side's ratio; the longer side is cut to 2800. False when no size
// results (the metafile or the request has a side of 0).
bool IOCompMetafileSize(int64_t w, int64_t h, int64_t& width, int64_t& height) {
    if (w <= 0 || h <= 0)
        return false; // checked before any division by the metafile's size
    if (width == -1 && height == -1) {
        width = w;
        height = h;
    } else if (width == -1) {
        // For example, a 400x200 metafile with width -1 and height 100 gives width 100*400/200 =
        // 200.
        width = height * w / h;
    } else if (height == -1) {
        height = width * h / w;
    }
    if (width <= 0 || height <= 0)
        return false;
    constexpr int64_t limit = 2800;
    // For example, 5600x1400 gives height 1400*2800/5600 = 700 and width 2800. Equal sides take
    // the else branch.
    if (width > limit || height > limit) {
        if (width < height) {
            width = width * limit / height;
            height = limit;
        } else {
            height = height * limit / width;
            width = limit;
        }
    }
    // Scaling a very thin size can round a side down to 0, which refuses it.
    return width > 0 && height > 0;
}

} // namespace

void TImageKitIO::ImportMetafile(const std::string& fileName, int32_t width, int32_t height) {
    // When HandOff takes the job it returns true. The lambda repeats this call with the same
    // arguments, and this call returns at once.
    if (HandOff(ikjMetafile, [this, fileName, width, height] { ImportMetafile(fileName, width, height); }))
        return;
    FAborting = false;
    FReadNotes = {};
    // Every road out, refusals included, finishes the work once.
    struct Finish {
        TImageKitIO* Io;
        ~Finish() { Io->FinishWork(); }
    } finish{this};
    // A zero side or a missing image returns without FAborting being set.
    if (width == 0 || height == 0 || !FBitmap)
        return;
    RewrapLegacy();
    // The params are cleared before the load, so a failed load leaves them cleared.
    FParams->ClearAll();
    vcl::TMetafile metafile;
    try {
        vcl::TFileStream file(fileName, vcl::fmOpenRead | vcl::fmShareDenyWrite);
        metafile.LoadFromStream(&file);
    } catch (const vcl::Exception& e) {
        FAborting = true; // no file, or no metafile in it
        FReadNotes.Reason = e.what();
        return;
    }
    int64_t w = width, h = height;
    // Here w and h may still be -1; IOCompMetafileSize resolves them from the metafile's own size.
    if (!IOCompMetafileSize(metafile.GetWidth(), metafile.GetHeight(), w, h)) {
        FAborting = true;
        FReadNotes.Reason = "the metafile's size is not valid";
        return;
    }
    // The whole picture, stretched to the final size, on the background colour.
    TIKDibbitmap dib;
    dib.AllocateBits(int32_t(w), int32_t(h), 24);
    // Without a device context the import aborts with no reason recorded.
    if (!dib.GetDC()) {
        FAborting = true;
        return;
    }
    // The brush is deleted right after the fill, and the metafile is then played over that
    // background.
    win::HBRUSH background = win::CreateSolidBrush(win::COLORREF(vcl::ColorToRGB(GetBackground())));
    const win::RECT all{0, 0, int32_t(w), int32_t(h)};
    win::FillRect(dib.GetDC(), &all, background);
    win::DeleteObject(background);
    win::PlayEnhMetaFile(dib.GetDC(), metafile.GetHandle(), &all);
    FReadNotes.DrawnInPart = win::MetafilePlayWarning();
    // A metafile cut short draws the records that are there, and says it is damaged as a reader does.
    if (const std::string damage = metafile.GetLoadWarning(); !damage.empty())
        FReadNotes.Warnings.push_back(damage);
    FParams->FileName = fileName;
    FParams->FileType = metafile.GetEnhanced() ? 10 : 9;
    FParams->BitsPerSample = 8;
    FParams->SamplesPerPixel = 3;
    FParams->Width = int32_t(w);
    FParams->Height = int32_t(h);
    // The rendered picture takes the library's default resolution.
    FParams->DpiX = IKDefaultDpiX;
    FParams->DpiY = IKDefaultDpiY;
    FParams->FreeColorMap();
    SetViewDpi();
    TIKBitmap* image = GetIKBitmap();
    image->AssignDibbitmap(&dib);
    // The DIB's pixels replace the image, and any alpha channel the image had is dropped.
    image->RemoveAlphaChannel();
    RefreshAttached();
}

int32_t TImageKitIO::FormatIdOfExtension(const std::string& fileName) {
    const size_t dot = fileName.find_last_of('.');
    const size_t slash = fileName.find_last_of('/');
    // For example, "a.tar.gz" looks up "gz". "dir.v2/name" gives 0 because its dot comes before
    // the slash, and "name." gives 0 as well. Only '/' counts as a separator.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == fileName.size())
        return 0;
    const TIKFormatEntry* entry = FindFormatEntryByExtension(fileName.substr(dot + 1));
    return entry ? entry->FormatId : 0;
}

} // namespace imaging
