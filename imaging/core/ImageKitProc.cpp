// TImageKitProc: attachments, undo and redo, and the colour conversions.
#include "imaging/core/ImageKitProc.h"

#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKColorReduce.h"
#include "imaging/core/IKMask.h"
#include "imaging/core/IKView.h"
#include "imaging/core/ImageKitView.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/GraphicsObjects.h"
#include "platform/vcl/ImageBudget.h"
#include "platform/vcl/Picture.h"
#include "platform/vcl/Streams.h"

#include <algorithm>

namespace imaging {

namespace {

// The picture's bitmap, one a TIKBitmap can wrap. A picture of another kind of graphic is first turned into
// a bitmap of what it shows.
vcl::TBitmap* ProcPictureBitmap(vcl::TImage* image) {
    vcl::TPicture* picture = image->GetPicture();
    vcl::TGraphic* graphic = picture->GetGraphic();
    // Only a graphic that exists, is not already a bitmap and is not empty is redrawn; an absent
    // or empty graphic falls through to GetBitmap unchanged.
    if (graphic && !dynamic_cast<vcl::TBitmap*>(graphic) && !graphic->GetEmpty()) {
        vcl::TBitmap copy;
        // The redrawn copy is 24 bits at the graphic's own size.
        copy.SetPixelFormat(vcl::pf24bit);
        copy.SetSize(graphic->GetWidth(), graphic->GetHeight());
        copy.GetCanvas()->Draw(0, 0, graphic);
        // The picture's graphic becomes the drawn bitmap, so the next call finds a bitmap and
        // draws nothing.
        picture->SetGraphic(&copy);
    }
    return picture->GetBitmap();
}

} // namespace

// Starts on a private empty TIKBitmap, so FBitmap points to an image before anything is attached.
TImageKitProc::TImageKitProc(vcl::TComponent* owner)
    : vcl::TComponent(owner), FPreviewFont(std::make_unique<vcl::TFont>()) {
    UseOwnImage();
}

TImageKitProc::~TImageKitProc() {
    // The view's change listener is removed first, since its callback holds this object; the free
    // notifications on the view and the TImage go with it.
    DetachView(true);
    DetachTImage();
    FUndo.clear();
    FRedo.clear();
}

// ---- Attachments ------------------------------------------------------------------------------------------

void TImageKitProc::UseOwnImage() {
    // Makes a fresh owned image the working one and forgets any class-library bitmap; a TIKBitmap
    // owned before is freed by this reset, while a view's own bitmap is merely no longer used.
    FOwned = std::make_unique<TIKBitmap>();
    FBitmap = FOwned.get();
    FLegacy = nullptr;
}

// Puts a new owned TIKBitmap over the given class-library bitmap, which Sync then attaches; a null
// bitmap falls back to a private image.
void TImageKitProc::WrapLegacy(vcl::TBitmap* bitmap) {
    if (!bitmap) {
        UseOwnImage();
        return;
    }
    FOwned = std::make_unique<TIKBitmap>();
    FBitmap = FOwned.get();
    FLegacy = bitmap;
    Sync();
}

// Passing false skips RemoveChangeListener, for a view that is being destroyed; FListener of -1
// marks that no registration is held.
void TImageKitProc::DetachView(bool unregister) {
    if (FView) {
        if (unregister && FListener >= 0)
            FView->RemoveChangeListener(FListener);
        RemoveFreeNotification(FView);
    }
    FView = nullptr;
    FListener = -1;
}

void TImageKitProc::DetachTImage() {
    if (FTImage)
        RemoveFreeNotification(FTImage);
    FTImage = nullptr;
}

void TImageKitProc::SetAttachedImageKit(TIKView* view) {
    // Attaching the same view again does nothing. A view with its own TIKBitmap is worked on
    // directly and not owned, otherwise its class-library bitmap is wrapped; null only drops the
    // view and returns to a private image.
    if (view == FView)
        return;
    DetachView(true);
    if (!view) {
        UseOwnImage();
        return;
    }
    DetachTImage();
    FView = view;
    if (TIKBitmap* image = view->GetIKBitmap()) {
        FOwned.reset();
        FLegacy = nullptr;
        FBitmap = image;
    } else {
        WrapLegacy(view->GetBitmap());
    }
    FreeNotification(view);
    // The returned id is kept so DetachView can remove exactly this listener.
    FListener = view->AddChangeListener(
        [this](TIKViewLink* sender, int32_t event) { ViewListener(sender, event); });
}

void TImageKitProc::SetAttachedTImage(vcl::TImage* image) {
    if (image == FTImage)
        return;
    // An attached view and TImage are both dropped before the picture's bitmap is wrapped; null
    // returns to a private image.
    DetachView(true);
    DetachTImage();
    if (!image) {
        UseOwnImage();
        return;
    }
    FTImage = image;
    FreeNotification(image);
    WrapLegacy(ProcPictureBitmap(image));
}

void TImageKitProc::SetAttachedBitmap(vcl::TBitmap* bitmap) {
    // A null bitmap is ignored while a view or TImage is attached, so it never detaches them;
    // otherwise both are dropped and the bitmap, or a private image for null, becomes the working
    // one.
    if (!bitmap && (FView || FTImage))
        return;
    DetachView(true);
    DetachTImage();
    WrapLegacy(bitmap);
}

void TImageKitProc::ViewListener(TIKViewLink* sender, int32_t event) {
    // Events from any other view, or after detaching, are ignored.
    if (!FView || sender != static_cast<TIKViewLink*>(FView))
        return;
    if (event == ikvcDestroying) {
        // The registration goes with the view; the view is still whole but is not called again.
        FListener = -1;
        DetachView(false);
        UseOwnImage();
        return;
    }
    // Any other event re-reads the view's image, as the view may now hold a different bitmap; the
    // choice is the same as in SetAttachedImageKit.
    if (TIKBitmap* image = FView->GetIKBitmap()) {
        FOwned.reset();
        FLegacy = nullptr;
        FBitmap = image;
    } else {
        WrapLegacy(FView->GetBitmap());
    }
}

void TImageKitProc::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    vcl::TComponent::Notification(component, operation);
    // Only removals count; the base class is told first.
    if (operation != vcl::opRemove || !component)
        return;
    if (component == FView) {
        // The view may already be partly destroyed: it is only forgotten, never called.
        FView = nullptr;
        FListener = -1;
        UseOwnImage();
    } else if (component == FTImage) {
        FTImage = nullptr;
        UseOwnImage();
    }
}

void TImageKitProc::Sync() {
    // With a TImage attached, the picture's bitmap is fetched again on each sync, since its
    // graphic may have been replaced.
    if (FTImage)
        FLegacy = ProcPictureBitmap(FTImage);
    // Only an owned wrapper is reattached, never a view's own TIKBitmap.
    if (!FLegacy || !FOwned)
        return;
    // A TIKBitmap wraps only one-bit and 24-bit bitmaps: any other layout becomes 24 bits first.
    if (FLegacy->GetPixelFormat() != vcl::pf1bit && FLegacy->GetPixelFormat() != vcl::pf24bit)
        FLegacy->SetPixelFormat(vcl::pf24bit);
    // The format change above is made on the attached bitmap itself, so its owner sees 24 bits
    // afterwards.
    FOwned->AttachTBitmap(FLegacy, false);
}

TIKBitmap* TImageKitProc::GetIKBitmap() {
    Sync();
    return FBitmap;
}

// ---- Settings ---------------------------------------------------------------------------------------------

int32_t TImageKitProc::GetBackground() const {
    // With a view attached the background is the view's; the stored value is used only without
    // one.
    return FView ? FView->GetBackground() : FBackground;
}

void TImageKitProc::SetBackground(int32_t value) {
    if (FView)
        FView->SetBackground(value);
    else
        FBackground = value;
}

void TImageKitProc::SetPreviewFont(vcl::TFont* font) {
    if (font)
        FPreviewFont->Assign(font);
}

void TImageKitProc::SetUndoLimit(int32_t value) {
    // At least one entry is kept: 0 or -5 become 1.
    FUndoLimit = std::max(value, 1);
}

// ---- Undo and redo ----------------------------------------------------------------------------------------

bool TImageKitProc::MakeEntry(uint8_t kind, TEntry& entry) {
    // Fills entry with a copy of the working image (ikukImage) or the view's saved selection
    // (ikukSelection); it returns false for an empty image, no view or one that is not a
    // TImageKitView, or any other kind, and nothing is pushed then.
    Sync();
    if (kind == ikukImage) {
        if (!FBitmap || FBitmap->Width() <= 0 || FBitmap->Height() <= 0)
            return false;
        entry.Bitmap = std::make_unique<TIKBitmap>();
        entry.Bitmap->SetStorageKind(FUndoStorage);
        // The copy counts against the picture budget with the picture: one that would take the two past it
        // goes to the scratch file whatever memory the machine has (a 16384 x 16384 picture and its copy
        // held 1.5 GB), and holds only the rows being written in memory.
        const int64_t bytes = int64_t(FBitmap->RowLength()) * FBitmap->Height();
        // Written as bytes > budget - bytes, which equals 2 × bytes > budget without doubling a
        // large size: with a budget of 1000 MB a 600 MB picture goes to the file (600 > 400) and a
        // 400 MB one does not.
        if (bytes > vcl::GetImageReadBudget() - bytes)
            entry.Bitmap->SetMemoryThreshold(0);
        entry.Bitmap->Assign(FBitmap);
        return true;
    }
    if (kind == ikukSelection) {
        auto* view = dynamic_cast<TImageKitView*>(FView);
        if (!view)
            return false;
        entry.Stream = std::make_unique<vcl::TMemoryStream>();
        view->SaveSelectionToStream(entry.Stream.get());
        return true;
    }
    return false;
}

void TImageKitProc::Push(TEntries& list, TEntry entry) {
    // Oldest entries leave the front until there is room: with a limit of 3 and three entries
    // held, one is dropped and the new one makes three again; after the limit was lowered, several
    // go at once.
    while (!list.empty() && int32_t(list.size()) >= FUndoLimit)
        list.erase(list.begin());
    list.push_back(std::move(entry));
    // Only undo pushes are counted; a full list keeps its size after a push, so SaveUndoCaptioned
    // compares this count rather than the size.
    if (&list == &FUndo)
        ++FUndoPushes;
}

void TImageKitProc::SaveUndo(uint8_t kind) {
    TEntry entry;
    if (MakeEntry(kind, entry))
        Push(FUndo, std::move(entry));
}

void TImageKitProc::SaveRedo(uint8_t kind) {
    TEntry entry;
    if (MakeEntry(kind, entry))
        Push(FRedo, std::move(entry));
}

void TImageKitProc::SaveUndoCaptioned(const std::string& caption, uint8_t kind) {
    Sync();
    // For either kind, nothing is saved when the working image is empty.
    if (!FBitmap || FBitmap->Width() <= 0 || FBitmap->Height() <= 0)
        return;
    const uint64_t before = FUndoPushes;
    SaveUndo(kind);
    // Only an entry this call made gets the caption.
    if (FUndoPushes != before && !FUndo.empty())
        FUndo.back().Caption = caption;
}

void TImageKitProc::RestoreEntry(TEntries& list, int32_t n) {
    Sync();
    // n counts back from the newest entry: with five entries, n = 1 restores index 3. The entry
    // stays in its list, and an out-of-range n does nothing.
    if (n < 0 || n >= int32_t(list.size()))
        return;
    TEntry& entry = list[list.size() - 1 - size_t(n)];
    if (entry.Bitmap) {
        if (!FBitmap)
            return;
        // An image entry is copied over the working image, which then reports the change.
        FBitmap->Assign(entry.Bitmap.get());
        NotifyImageChanged();
    } else if (entry.Stream) {
        // The selection stream is rewound because every restore reads it from the start; it is
        // loaded only into a TImageKitView.
        entry.Stream->SetPosition(0);
        if (auto* view = dynamic_cast<TImageKitView*>(FView))
            view->LoadSelectionFromStream(entry.Stream.get());
    }
}

void TImageKitProc::UndoAt(int32_t n) {
    RestoreEntry(FUndo, n);
}

void TImageKitProc::RedoAt(int32_t n) {
    RestoreEntry(FRedo, n);
}

void TImageKitProc::DiscardLastRedo() {
    // Drops the newest redo entry; an empty list is left alone.
    if (!FRedo.empty())
        FRedo.pop_back();
}

// ---- Conversions ------------------------------------------------------------------------------------------

bool TImageKitProc::GetSelectionArea(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2,
                                     const win::TPoint*& points, int32_t& count, TIKMask*& mask) {
    Sync();
    // Starts from the whole image, with x2 and y2 one past the last pixel, and no points or mask;
    // true comes only from an attached TImageKitView with a selection, though mask is set for any
    // TImageKitView.
    x1 = y1 = 0;
    x2 = FBitmap ? FBitmap->Width() : 0;
    y2 = FBitmap ? FBitmap->Height() : 0;
    points = nullptr;
    count = 0;
    mask = nullptr;
    auto* view = dynamic_cast<TImageKitView*>(FView);
    if (!view)
        return false;
    mask = view->GetSelectionMask();
    if (!view->GetSelected())
        return false;
    if (!mask->IsEmpty()) {
        // Mask bounds are inclusive, so one is added: a mask from X1 = 10 to X2 = 19 gives x1 =
        // 10, x2 = 20.
        x1 = mask->X1();
        y1 = mask->Y1();
        x2 = mask->X2() + 1;
        y2 = mask->Y2() + 1;
    }
    points = view->PolySelPoints();
    count = view->PolySelCount();
    return true;
}

void TImageKitProc::NotifyImageChanged() {
    // A view is redrawn and raises its image event; a wrapped class-library bitmap is only marked
    // modified; a private image gets neither.
    if (FView) {
        FView->Update();
        FView->ImageChanged();
    } else if (FLegacy) {
        FLegacy->SetModified(true);
    }
}

TIKBitmap* TImageKitProc::Convertible() {
    Sync();
    // Only a non-empty 24-bit working image is converted; callers return early on null.
    if (!FBitmap || FBitmap->PixelFormat() != ikbf24Bit || FBitmap->Width() <= 0 || FBitmap->Height() <= 0)
        return nullptr;
    return FBitmap;
}

void TImageKitProc::ConvertToGray() {
    TIKBitmap* bitmap = Convertible();
    if (!bitmap)
        return;
    // The undo entry is taken before any pixel changes.
    if (FAutoUndo)
        SaveUndoCaptioned("ConvertToGray", ikukImage);
    int32_t x1, y1, x2, y2, count;
    const win::TPoint* points;
    TIKMask* mask;
    // The return value is not used: the mask alone decides the branch.
    GetSelectionArea(x1, y1, x2, y2, points, count, mask);
    if (mask && !mask->IsEmpty()) {
        // The box of the selection turns gray in a copy, which goes back through the mask.
        const int32_t w = mask->X2() - mask->X1() + 1, h = mask->Y2() - mask->Y1() + 1;
        TIKBitmap box;
        box.SetStorageKind(ikbsMemory);
        box.Allocate(w, h, ikbf24Bit);
        bitmap->CopyRegionTo(&box, mask->X1(), mask->Y1(), w, h, 0, 0);
        IKConvertRectToGray(&box, 0, 0, w, h, OnProgress, this);
        mask->CopyWithMask(bitmap, &box, false, true);
    } else {
        // Without a mask the selection's box, or the whole image, turns gray; the end corner is
        // exclusive, as in the call above that passes 0, 0, w, h.
        IKConvertRectToGray(bitmap, x1, y1, x2, y2, OnProgress, this);
    }
    NotifyImageChanged();
}

void TImageKitProc::Reduce(TIKBitmap* bitmap, int32_t nCol, std::span<TIKColorTriple> palette, bool threshold) {
    // Fewer than 3 colours means two levels, by a threshold at the average or by dithering; 3 to
    // 1024 colours are quantized with palette passed as given; above 1024 the image is left as it
    // is.
    if (nCol < 3) {
        TIKProgressContext progress;
        progress.OnProgress = OnProgress;
        progress.Sender = this;
        // Progress advances by a share of 100 per row: a 200-row image adds 0.5 per row. Height is
        // above 0 for every caller, as each went through Convertible.
        progress.PerRowStep = 100.0 / bitmap->Height();
        if (threshold)
            IKThresholdInPlace(bitmap, IKThresholdAverage, &progress);
        else
            IKDitherToBilevel(bitmap, &progress);
    } else if (nCol <= 1024) {
        IKQuantizeInPlace(bitmap, nCol, palette, this, OnProgress);
    }
}

void TImageKitProc::ConvertTo(int32_t nCol, bool threshold) {
    TIKBitmap* bitmap = Convertible();
    if (!bitmap)
        return;
    if (FAutoUndo)
        SaveUndoCaptioned("ConvertTo " + std::to_string(nCol), ikukImage);
    Reduce(bitmap, nCol, {}, threshold);
    NotifyImageChanged();
}

void TImageKitProc::ConvertToPalette(int32_t nCol, std::span<TIKColorTriple> palette, bool threshold) {
    // A count of 0 returns before any undo entry is made.
    if (nCol == 0)
        return;
    TIKBitmap* bitmap = Convertible();
    if (!bitmap)
        return;
    if (FAutoUndo)
        SaveUndoCaptioned("ConvertToPalette", ikukImage);
    if (nCol < 3) {
        // For two levels the first two palette slots, where they exist, are set to black and white
        // for the caller; the reduction itself gets no palette.
        if (palette.size() > 0)
            palette[0] = TIKColorTriple{0, 0, 0};
        if (palette.size() > 1)
            palette[1] = TIKColorTriple{255, 255, 255};
        Reduce(bitmap, nCol, {}, threshold);
    } else if (nCol <= 1024 && !palette.empty()) {
        // The palette given holds the colours; a smaller one limits how many there are.
        Reduce(bitmap, nCol, palette, threshold);
    } else {
        // No palette given, or a count above 1024, passes an empty span.
        Reduce(bitmap, nCol, {}, threshold);
    }
    NotifyImageChanged();
}

} // namespace imaging
