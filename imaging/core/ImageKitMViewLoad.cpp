// How the multi-image view's entries get their pixels: storing a bitmap (reduced to a thumbnail with
// iktThumb), lending the stored image as a TBitmap, loading an entry at once from its ID or its file, and the
// placeholder of an image that cannot be read. The library lock guards the entries' images.
#include "imaging/core/ImageKitMView.h"

#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKResample.h"
#include "imaging/core/IKScaleMask.h"
#include "imaging/core/IKVirtualDibList.h"
#include "imaging/core/ImageKitMViewEntry.h"
#include "imaging/io/IOComponent.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/GraphicsObjects.h"
#include "platform/vcl/Scope.h"

#include <algorithm>
#include <mutex>

namespace imaging {

void IKFitKeepingAspect(int32_t w, int32_t h, int32_t boxWidth, int32_t boxHeight, int32_t& outW, int32_t& outH) {
    if (w == 0 || h == 0)
        return;
    const double f = std::min(double(boxHeight) / h, double(boxWidth) / w);
    outW = std::max(int32_t(w * f), 1);
    outH = std::max(int32_t(h * f), 1);
}

std::unique_ptr<TIKBitmap> TImageKitMView::MakeThumbnail(TIKBitmap* bitmap) const {
    if (FStoreType == iktNormal)
        return nullptr;
    const int32_t w = bitmap->Width(), h = bitmap->Height();
    if (!FEnlargeThumbnails && w <= FThumbWidth && h <= FThumbHeight)
        return nullptr;
    int32_t tw = FThumbWidth, th = FThumbHeight;
    IKFitKeepingAspect(w, h, FThumbWidth, FThumbHeight, tw, th);
    if ((tw == w && th == h) || tw <= 0 || th <= 0)
        return nullptr;
    auto thumb = std::make_unique<TIKBitmap>();
    thumb->Allocate(tw, th, ikbf24Bit);
    if (w == 0 || h == 0)
        return thumb;
    if (bitmap->PixelFormat() == ikbf1Bit) {
        IKScaleBilevelBox(bitmap, 0, 0, thumb.get(), h - 1, w - 1);
        return thumb;
    }
    TIKBitmap converted;
    TIKBitmap* source = bitmap;
    if (bitmap->PixelFormat() != ikbf24Bit) {
        converted.Assign(bitmap);
        converted.ConvertTo(ikbf24Bit);
        source = &converted;
    }
    if (FThumbnailFilter == rfNone)
        IKStretchNearest(source, thumb.get());
    else
        IKResampleBitmap(source, thumb.get(), FThumbnailFilter, const_cast<TImageKitMView*>(this), nullptr);
    return thumb;
}

void TImageKitMView::SetImageBitmap(int32_t index, TIKBitmap* bitmap) {
    std::lock_guard lock(IKLibraryLock());
    TEntry* e = EntryAt(index);
    if (!e || !bitmap)
        return;
    const bool selected = index == FSelectedImage;
    if (selected)
        FSelectedBitmap = nullptr; // goes with the image it was lent from
    if (e->Image) {
        FCache->ReleaseEntry(std::exchange(e->Image, nullptr));
        FreeDisplayCopy(e);
    }
    std::unique_ptr<TIKBitmap> thumb = MakeThumbnail(bitmap);
    e->Image = FCache->AddBitmap(thumb ? thumb.get() : bitmap);
    FCache->SetOriginalWidth(e->Image, bitmap->Width());
    FCache->SetOriginalHeight(e->Image, bitmap->Height());
    if (selected) {
        FSelectedBitmap = e->Image ? FCache->GetBitmap(e->Image) : nullptr;
        NotifyListeners();
    }
}

void TImageKitMView::SetImage(int32_t index, vcl::TBitmap* bitmap) {
    if (!bitmap)
        return;
    vcl::TBitmap converted;
    vcl::TBitmap* source = bitmap;
    if (bitmap->GetPixelFormat() != vcl::pf1bit && bitmap->GetPixelFormat() != vcl::pf24bit) {
        // Only one and 24 bits can be wrapped as they are.
        converted.Assign(bitmap);
        converted.SetPixelFormat(vcl::pf24bit);
        source = &converted;
    }
    TIKBitmap wrapped;
    wrapped.AttachTBitmap(source, false);
    SetImageBitmap(index, &wrapped);
}

vcl::TBitmap* TImageKitMView::GetImageBitmap(int32_t index) {
    std::lock_guard lock(IKLibraryLock());
    TEntry* e = EntryAt(index);
    if (!e)
        return nullptr;
    if (!e->Image)
        LoadImageNow(index);
    return e->Image ? FCache->GetBitmap(e->Image) : nullptr;
}

void TImageKitMView::PrepareLoad(TImageKitIO* io, TEntry* entry) {
    io->SetBackground(entry->Background);
    TIOParamsVals& params = io->GetParams();
    if (FStoreType == iktThumb) {
        // The JPEG reader decodes at the smallest scale that still covers the cell.
        params.JpegScale = ikjsAuto;
        params.Width = FThumbWidth;
        params.Height = FThumbHeight;
    } else {
        params.JpegScale = ikjsFull;
    }
}

bool TImageKitMView::LoadImageNow(int32_t index) {
    std::lock_guard lock(IKLibraryLock());
    TEntry* e = EntryAt(index);
    if (!e)
        return true;
    if (e->ID >= 0 && OnImageIDRequest) {
        vcl::TBitmap* bitmap = nullptr;
        OnImageIDRequest(this, e->ID, bitmap);
        SetImage(index, bitmap);
        return true;
    }
    if (e->FileName.empty())
        return true;
    TIKBitmap bitmap;
    FIO->AttachIKBitmap(&bitmap);
    vcl::ScopeExit detach([this]() noexcept { FIO->AttachIKBitmap(nullptr); });
    FIO->OnProgress = OnIOProgress;
    PrepareLoad(FIO, e);
    try {
        FIO->LoadFromFileByExtension(e->FileName);
    } catch (...) {
        FIO->SetAborting(true);
    }
    const bool loaded = !FIO->GetAborting();
    if (!loaded)
        DrawWrongImage(&bitmap, index);
    if (TIOParamsVals* params = GetMIO()->ParamsOfImage(index))
        params->Assign(FIO->GetParams());
    e = EntryAt(index);
    if (!e)
        return loaded;
    e->Background = FIO->GetBackground();
    SetImageBitmap(index, &bitmap);
    return loaded;
}

bool TImageKitMView::RequestLoad(int32_t index) {
    std::lock_guard lock(IKLibraryLock());
    const TEntry* e = EntryAt(index);
    return e && e->Image;
}

void TImageKitMView::AbortLoads() {}

void TImageKitMView::DrawWrongImage(TIKBitmap* bitmap, int32_t index) {
    if (!bitmap)
        return;
    if (OnWrongImage) {
        bitmap->Allocate(FThumbWidth, FThumbHeight, ikbf24Bit);
        bool handled = false;
        OnWrongImage(this, bitmap, index, handled);
        if (handled)
            return;
    }
    vcl::TBitmap picture;
    picture.SetPixelFormat(vcl::pf24bit);
    picture.SetSize(FThumbWidth, FThumbHeight);
    vcl::TCanvas* canvas = picture.GetCanvas();
    canvas->GetBrush()->SetStyle(vcl::bsSolid);
    canvas->GetBrush()->SetColor(vcl::clWhite);
    canvas->FillRect(vcl::TRect(0, 0, FThumbWidth, FThumbHeight));
    canvas->GetFont()->SetName("Arial");
    canvas->GetFont()->SetStyle(vcl::TFontStyles{vcl::fsBold});
    canvas->GetFont()->SetSize(FThumbHeight);
    canvas->GetBrush()->SetStyle(vcl::bsClear);
    const std::string mark = "?";
    const int32_t x = (FThumbWidth - canvas->TextWidth(mark)) / 2, y = (FThumbHeight - canvas->TextHeight(mark)) / 2;
    canvas->GetFont()->SetColor(8421504);
    canvas->TextOut(x + 3, y + 3, mark);
    canvas->GetFont()->SetColor(16711680);
    canvas->TextOut(x, y, mark);
    bitmap->CopyFromTBitmap(&picture);
}

} // namespace imaging
