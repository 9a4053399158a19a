// How the multi-image view paints: every visible cell (its image from the display copy or the cache, the
// cell's background, captions, bevels, selection frame and border), then the wallpaper and the background
// around the cells. Each cell excludes itself from the clip once drawn.
#include "imaging/core/ImageKitMView.h"

#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKHelpers.h"
#include "imaging/core/IKScaleMask.h"
#include "imaging/core/IKVirtualDibList.h"
#include "imaging/core/IKWorkBitmaps.h"
#include "imaging/core/ImageKitMViewEntry.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/GraphicsObjects.h"
#include "platform/vcl/Picture.h"
#include "platform/win/gdi/Gdi.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <span>

namespace imaging {

namespace {

constexpr int32_t BevelLight = 0xFFFFFF;
constexpr int32_t BevelShadow = 8421504;
constexpr int32_t BevelDark = 0;

void FillColor(vcl::TCanvas* canvas, int32_t color, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (right <= left || bottom <= top)
        return;
    canvas->GetBrush()->SetStyle(vcl::bsSolid);
    canvas->GetBrush()->SetColor(color);
    canvas->FillRect(vcl::TRect{left, top, right, bottom});
}

// Outlines at distances 1 .. width outside the cell, then the cell grown by width leaves the clip.
void FrameOutside(vcl::TCanvas* canvas, int32_t color, int32_t width, int32_t cx, int32_t cy, int32_t cw,
                  int32_t ch) {
    if (width <= 0)
        return;
    canvas->GetPen()->SetColor(color);
    canvas->GetPen()->SetWidth(1);
    canvas->GetPen()->SetStyle(vcl::psSolid);
    canvas->GetBrush()->SetStyle(vcl::bsClear);
    for (int32_t d = 1; d <= width; ++d)
        canvas->Rectangle(cx - d, cy - d, cx + cw + d, cy + ch + d);
    win::ExcludeClipRect(canvas->GetHandle(), cx - width, cy - width, cx + cw + width, cy + ch + width);
}

// Keeps the clip region of a device context and puts it back when it goes: the cells exclude themselves while
// they are drawn. (A saved DC would also bring back the pen and brush the canvas believes selected.)
class TKeepClip {
public:
    explicit TKeepClip(win::HDC dc) : FDC(dc), FRegion(win::CreateRectRgn(0, 0, 0, 0)) {
        FHadClip = win::GetClipRgn(dc, FRegion) == 1;
    }
    ~TKeepClip() {
        win::SelectClipRgn(FDC, FHadClip ? FRegion : nullptr);
        win::DeleteObject(FRegion);
    }
    TKeepClip(const TKeepClip&) = delete;
    TKeepClip& operator=(const TKeepClip&) = delete;

private:
    win::HDC FDC;
    win::HRGN FRegion;
    bool FHadClip = false;
};

} // namespace

// Painting is skipped while FPaintLock is above zero, while there is no parent window, or while
// the window handle is not allocated.
void TImageKitMView::Paint() {
    // A paint that fails leaves the window as it was; the failure is reported as any handler's.
    try {
        if (FPaintLock > 0 || !HasParentWindow() || !HandleAllocated())
            return;
        PaintTo(GetCanvas());
    } catch (...) {
        vcl::TApplication::HandleCurrentException(this);
    }
}

// A cell counts as visible when any of its pixels falls in 0..FWidth-1 by 0..FHeight-1. The
// offsets are taken in 64 bits so that subtracting the view origin cannot overflow. With
// FThumbWidth 50, x = -49 still shows its last column, while x = -50 does not.
bool TImageKitMView::CellVisible(int32_t index) const {
    const TEntry* e = EntryAt(index);
    if (!e)
        return false;
    const int64_t x = int64_t(e->X) - FViewX, y = int64_t(e->Y) - FViewY;
    return x <= FWidth - 1 && y <= FHeight - 1 && x + FThumbWidth - 1 >= 0 && y + FThumbHeight - 1 >= 0;
}

void TImageKitMView::PaintTo(vcl::TCanvas* canvas) {
    if (!canvas)
        return;
    const win::HDC dc = canvas->GetHandle();
    const int32_t cw = GetClientWidth(), ch = GetClientHeight();
    {
        // Finished loads go, and loads of cells that left the view stop.
        std::lock_guard lock(IKLibraryLock());
        // ReapLoads needs the library lock. Running it first frees finished jobs and aborts
        // off-screen ones, so the RequestLoad calls made by DrawEntry below see the current queue
        // and pool.
        ReapLoads();
    }
    // The whole pass repeats after a corrupted entry is deleted, because the deletion shifts the
    // indexes of every later entry.
    for (;;) {
        const int32_t count = ImageCount();
        // With no images, n is 0, so the loop never reaches the modulo by count.
        const bool single = FDisplayMode == mdSingle && count >= 1;
        const int32_t n = single ? 1 : count;
        const int32_t frame = FPlaying ? FShownFrame : FPlayFrame;
        // The drawing order starts at the clamped frame and wraps around. With count 5 and frame
        // 7, first is 4; with first 3, the cells go 3, 4, 0, 1, 2. A grid that is not playing
        // starts at 0.
        const int32_t first = FPlaying || FDisplayMode == mdSingle ? std::clamp(frame, 0, std::max(count - 1, 0)) : 0;
        // Each drawn cell excludes itself from the DC's clip. Holding the clip in an optional lets
        // it be put back explicitly before the deletion and before the progress call.
        std::optional<TKeepClip> clip(std::in_place, dc);
        int32_t corrupted = -1;
        for (int32_t k = 0; k < n; ++k) {
            const int32_t e = (first + k) % count;
            if (n > 1 && OnDrawProgress)
                OnDrawProgress(this, IKTruncToInt32(double(k) / n * 100), e);
            if (!CellVisible(e))
                continue;
            // The selection look is used only in grid mode.
            const bool selectedLook = IsSelected(e) && FVisibleSelection && FDisplayMode == mdGrid;
            // DrawEntry returns false only for an unreadable image when FRemoveCorrupted is set.
            if (!DrawEntry(canvas, e, selectedLook)) {
                corrupted = e;
                break;
            }
        }
        if (corrupted >= 0) {
            clip.reset();
            DeleteImage(corrupted);
            continue;
        }
        // The wallpaper is drawn after the cells, whose areas are already excluded from the clip,
        // so it only covers the space around them.
        DrawWallPaper(canvas, cw, ch);
        clip.reset();
        if (n > 1 && OnDrawProgress)
            OnDrawProgress(this, 100, 0);
        return;
    }
}

void TImageKitMView::DrawWallPaper(vcl::TCanvas* canvas, int32_t cw, int32_t ch) {
    vcl::TGraphic* paper = FWallPaper->GetGraphic();
    const bool hasPaper = paper && !paper->GetEmpty();
    // The normal style draws once at the origin and excludes that area, so the background fill
    // covers only the rest. Stretch and tile cover the whole client area and return. Any other
    // style value falls through to the plain fill.
    if (hasPaper) {
        const int32_t pw = paper->GetWidth(), ph = paper->GetHeight();
        switch (FWallPaperStyle) {
        case ikwoNormal:
            canvas->Draw(0, 0, paper);
            win::ExcludeClipRect(canvas->GetHandle(), 0, 0, pw, ph);
            break;
        case ikwoStretch:
            canvas->StretchDraw(vcl::TRect{0, 0, cw, ch}, paper);
            return;
        case ikwoTile:
            // Stepping by at least 1 keeps a zero-sized graphic from looping forever.
            for (int32_t y = 0; y < ch; y += std::max(ph, 1))
                for (int32_t x = 0; x < cw; x += std::max(pw, 1))
                    canvas->Draw(x, y, paper);
            return;
        }
    }
    FillColor(canvas, FBackground, 0, 0, cw, ch);
}

// An entry's image in its cell (the room above the bottom caption of captionHeight) and the cell's background
// around it, or the whole cell's background without an image; gives the image's rectangle (empty without one).
// Called with the library lock held.
win::TRect TImageKitMView::DrawEntryImage(vcl::TCanvas* canvas, TEntry* entry, const win::TRect& cell,
                                          int32_t captionHeight, bool acd) {
    const win::HDC dc = canvas->GetHandle();
    const int32_t cellLeft = cell.Left, cellTop = cell.Top, cellWidth = cell.Width(), cellHeight = cell.Height();
    int32_t imageLeft = 0, imageTop = 0, imageWidth = 0, imageHeight = 0;
    if (entry->Image) {
        // The image's room: the cell less the gaps and the bottom caption.
        const int32_t roomHeight = cellHeight - (FBottomGap + FUpperGap + captionHeight);
        if (entry->DisplayCopy) {
            imageWidth = FDisplayCache->ImageWidth(entry->DisplayCopy);
            imageHeight = FDisplayCache->ImageHeight(entry->DisplayCopy);
        } else {
            const int32_t storedWidth = FCache->ImageWidth(entry->Image);
            const int32_t storedHeight = FCache->ImageHeight(entry->Image);
            imageWidth = storedWidth;
            imageHeight = storedHeight;
            // A stored image is only reduced, never enlarged, unless FEnlargeThumbnails is set.
            // For a 200x100 image in a 120-wide cell with a room of 80, f = min(0.8, 0.6) = 0.6,
            // giving 120x60 drawn at top offset 10 + FUpperGap.
            if (FEnlargeThumbnails || storedWidth > cellWidth || storedHeight > roomHeight)
                IKFitKeepingAspect(storedWidth, storedHeight, cellWidth, roomHeight, imageWidth, imageHeight);
        }
        // Taking abs keeps the offset positive even when the image is larger than the cell or
        // room.
        imageLeft = cellLeft + std::abs(cellWidth - imageWidth) / 2;
        imageTop = std::abs(roomHeight - imageHeight) / 2 + FUpperGap + cellTop;
        // A display copy is made once, at the size computed here, and its own size decides every
        // later paint of the entry.
        if (!entry->DisplayCopy && FStoreDisplayCopies)
            entry->DisplayCopy = MakeDisplayCopy(entry, imageWidth, imageHeight);
        if (entry->DisplayCopy)
            IKDrawDibDraw(FDrawDib, dc, imageLeft, imageTop, imageWidth, imageHeight,
                          FDisplayCache->ImageHeader(entry->DisplayCopy),
                          FDisplayCache->ImagePixels(entry->DisplayCopy), 0, 0, imageWidth, imageHeight, 0);
        else
            DrawScaled(dc, entry->Image, imageLeft, imageTop, imageWidth, imageHeight);
        // The cell around the image.
        const int32_t around =
            acd ? vcl::clHighlight : FDrawImageBackground ? entry->Background : FThumbnailsBackground;
        const int32_t cellRight = cellLeft + cellWidth, cellBottom = cellTop + cellHeight;
        // The image rectangle is clipped to the cell, then four strips are filled: full-height
        // left and right, and above and below between them. FillColor skips any strip that is
        // empty, as when the image spans the full width.
        const int32_t left = std::max(imageLeft, cellLeft), top = std::max(imageTop, cellTop);
        const int32_t right = std::min(imageLeft + imageWidth, cellRight);
        const int32_t bottomEdge = std::min(imageTop + imageHeight, cellBottom);
        FillColor(canvas, around, cellLeft, cellTop, left, cellBottom);
        FillColor(canvas, around, right, cellTop, cellRight, cellBottom);
        FillColor(canvas, around, left, cellTop, right, top);
        FillColor(canvas, around, left, bottomEdge, right, cellBottom);
    } else {
        FillColor(canvas, acd ? vcl::clHighlight : FThumbnailsBackground, cellLeft, cellTop, cellLeft + cellWidth,
                  cellTop + cellHeight);
    }
    // Without an image the result is the empty rectangle 0,0,0,0.
    return {imageLeft, imageTop, imageLeft + imageWidth, imageTop + imageHeight};
}

// EntryAt is used without a null check; PaintTo only calls this for indexes that CellVisible
// accepted.
bool TImageKitMView::DrawEntry(vcl::TCanvas* canvas, int32_t index, bool selectedLook) {
    TEntry* entry = EntryAt(index);
    bool hasImage = false;
    {
        std::lock_guard lock(IKLibraryLock());
        // The image is read under the lock because background loads store images from
        // LoadFinished.
        hasImage = entry->Image != nullptr;
    }
    if (!hasImage) {
        // The selected image, and any view with a thread pool size of 0, load at once. RequestLoad
        // also returns false for ID entries, empty file names and a non-positive pool, and those
        // fall back to LoadImageNow too. A queued cell is drawn without an image until its load
        // finishes and invalidates the view.
        const bool requested = index != FSelectedImage && FThreadPoolSize != 0 && RequestLoad(index);
        if (!requested && !LoadImageNow(index) && FRemoveCorrupted)
            return false;
    }

    const win::HDC dc = canvas->GetHandle();
    const int32_t cellLeft = entry->X - FViewX, cellTop = entry->Y - FViewY;
    const int32_t cellWidth = FThumbWidth, cellHeight = FThumbHeight;
    // The user's handlers run without the library lock, which background loads take to store their images:
    // a handler that waits for a load, or for a thread that takes the lock, would otherwise never return.
    if (OnBeforeImageDraw) {
        OnBeforeImageDraw(this, index, cellLeft, cellTop, canvas);
        // The handler may have changed the list.
        entry = EntryAt(index);
        if (!entry)
            return true;
    }
    {
        std::lock_guard lock(IKLibraryLock());
        const TIKMText* bottom = entry->BottomText.get();
        int32_t captionHeight = 0;
        // The bottom caption's height is measured with its own font, because it is taken out of
        // the image's room.
        if (!bottom->Caption.empty()) {
            canvas->GetFont()->Assign(bottom->GetFont());
            captionHeight = canvas->TextHeight(bottom->Caption);
        }
        // The ACD selection style fills the cell and the captions with the highlight color.
        const bool acd = selectedLook && FSelectionStyle == ikssACD;
        const win::TRect image =
            DrawEntryImage(canvas, entry, {cellLeft, cellTop, cellLeft + cellWidth, cellTop + cellHeight},
                           captionHeight, acd);
        const int32_t infoStrip = DrawCaptions(canvas, entry, cellLeft, cellTop, captionHeight, acd);
        // The ACD style draws three bevels: raised around the image, sunken around the cell above
        // the info strip (drawn only with gaps or a bottom caption), and raised around the info
        // strip.
        if (FStyle == ikmsACD) {
            if (entry->Image)
                IKDraw3DFrame(canvas, image.Left - 1, image.Top - 1, image.Right, image.Bottom, BevelLight,
                              BevelShadow);
            const int32_t framedBottom = cellTop + cellHeight - 1 - infoStrip;
            if (FBottomGap + FUpperGap > 0 || !bottom->Caption.empty())
                IKDraw3DFrame(canvas, cellLeft, cellTop, cellLeft + cellWidth - 1, framedBottom, BevelDark, BevelLight);
            if (infoStrip > 0)
                IKDraw3DFrame(canvas, cellLeft, framedBottom + 1, cellLeft + cellWidth - 1, cellTop + cellHeight - 1,
                              BevelLight, BevelShadow);
        }
    }
    if (OnImageDraw)
        OnImageDraw(this, index, cellLeft, cellTop, canvas);
    if (selectedLook && FSelectionStyle == ikssAround)
        FrameOutside(canvas, FSelectionColor, Focused() ? FSelectionWidth : 1, cellLeft, cellTop, cellWidth,
                     cellHeight);
    // On a selected cell, the selection frame has already excluded its rings from the clip. So
    // only border rings wider than the selection width show.
    FrameOutside(canvas, FThumbnailsBorderColor, FThumbnailsBorderWidth, cellLeft, cellTop, cellWidth, cellHeight);
    // Excluding the cell keeps the wallpaper and background fill from painting over it.
    win::ExcludeClipRect(dc, cellLeft, cellTop, cellLeft + cellWidth, cellTop + cellHeight);
    return true;
}

// Here th is the bottom caption's height, measured by DrawEntry. The result is the info strip's
// height, its text height plus 1, or 0 without info text. Captions are centred: a 40-wide caption
// in a 100-wide cell starts 30 in.
int32_t TImageKitMView::DrawCaptions(vcl::TCanvas* canvas, TEntry* entry, int32_t cx, int32_t cy, int32_t th,
                                     bool acd) {
    const auto useFont = [&](const TIKMText* text) {
        canvas->GetFont()->Assign(text->GetFont());
        canvas->GetBrush()->SetStyle(vcl::bsSolid);
        // A solid brush makes TextOut fill behind the text with the caption's background, or with
        // the highlight color.
        canvas->GetBrush()->SetColor(acd ? vcl::clHighlight : text->Background);
        if (acd)
            canvas->GetFont()->SetColor(vcl::clHighlightText);
    };
    const TIKMText* top = entry->TopText.get();
    if (!top->Caption.empty()) {
        useFont(top);
        canvas->TextOut(cx + (FThumbWidth - canvas->TextWidth(top->Caption)) / 2, cy, top->Caption);
    }
    const TIKMText* bottom = entry->BottomText.get();
    if (!bottom->Caption.empty()) {
        useFont(bottom);
        canvas->TextOut(cx + (FThumbWidth - canvas->TextWidth(bottom->Caption)) / 2,
                        cy + FThumbHeight - FBottomGap - th, bottom->Caption);
    }
    const TIKMText* info = entry->InfoText.get();
    if (info->Caption.empty())
        return 0;
    useFont(info);
    const int32_t ih = canvas->TextHeight(info->Caption);
    // The strip starts one pixel above the info text and fills the cell's full width before the
    // text is written on it.
    const int32_t stripTop = cy + FThumbHeight - ih - 1;
    canvas->FillRect(vcl::TRect{cx, stripTop, cx + FThumbWidth, cy + FThumbHeight});
    canvas->TextOut(cx + (FThumbWidth - canvas->TextWidth(info->Caption) - 2) / 2 + 1, stripTop, info->Caption);
    return ih + 1;
}

void TImageKitMView::DrawScaled(win::HDC dc, TIKVirtualDIBEntry* image, int32_t x, int32_t y, int32_t w,
                                int32_t h) {
    const win::BITMAPINFOHEADER* header = FCache->ImageHeader(image);
    const uint8_t* pixels = FCache->ImagePixels(image);
    // Without a header or pixels nothing is drawn, and the cell keeps the background filled around
    // the image.
    if (!header || !pixels)
        return;
    const int32_t iw = header->biWidth, ih = header->biHeight;
    // Only a one-bit image drawn smaller than its stored size takes the gray path. Every other
    // case is left for DrawDib to stretch.
    if (header->biBitCount == 1 && (w < iw || h < ih)) {
        // A reduced one-bit image is averaged into gray first, so that thin lines stay visible.
        const size_t bytes = size_t(IKRowLength(iw, 1)) * size_t(ih);
        std::vector<uint8_t> gray =
            IKScaleBilevelBufferBox(std::span<const uint8_t>(pixels, bytes), iw, ih, h, w, ih - 1, iw - 1, 0, 0);
        if (gray.empty())
            return;
        win::BITMAPINFOHEADER grayHeader{};
        // The value 40 is the size of BITMAPINFOHEADER. A positive height marks the w by h 24-bit
        // gray buffer as bottom-up.
        grayHeader.biSize = 40;
        grayHeader.biWidth = w;
        grayHeader.biHeight = h;
        grayHeader.biPlanes = 1;
        grayHeader.biBitCount = 24;
        IKDrawDibDraw(FDrawDib, dc, x, y, w, h, &grayHeader, gray.data(), 0, 0, w, h, 0);
        return;
    }
    IKDrawDibDraw(FDrawDib, dc, x, y, w, h, header, pixels, 0, 0, iw, ih, 0);
}

TIKVirtualDIBEntry* TImageKitMView::MakeDisplayCopy(TEntry* entry, int32_t w, int32_t h) {
    // A zero size gives no copy, so DrawEntryImage draws that entry from the image cache on each
    // paint.
    if (w <= 0 || h <= 0)
        return nullptr;
    vcl::TBitmap picture;
    picture.SetPixelFormat(vcl::pf24bit);
    picture.SetSize(w, h);
    // The image is scaled once, by the same DrawScaled path, into a 24-bit picture of the drawn
    // size, which is then stored in the display cache.
    DrawScaled(picture.GetCanvas()->GetHandle(), entry->Image, 0, 0, w, h);
    TIKBitmap wrapped;
    wrapped.AttachTBitmap(&picture, false);
    return FDisplayCache->AddBitmap(&wrapped);
}

} // namespace imaging
