// The document's side of drawing and playback: Draw, the painters it starts and registers, the waits
// that stop them, and the clipboard.
#include "gif/GifDocument.h"
#include "gif/GifPainter.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/Streams.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/kernel/Kernel.h"
#include "platform/win/ole/Clipboard.h"

#include <algorithm>
#include <cstring>

namespace gif {

namespace {

bool PlaybackOnMainThread() {
    // The current thread is the GUI thread when its id equals VCL's main thread id.
    return win::GetCurrentThreadId() == vcl::MainThreadID.load();
}

// One round of waiting for painters: serve their synchronised calls on the GUI thread, then yield.
void PlaybackYield() {
    // Pending Synchronize calls from painters are run until none are left, so that a painter
    // blocked on one can go on to its end. Only the GUI thread can serve them.
    if (PlaybackOnMainThread())
        while (vcl::CheckSynchronize(0)) {
        }
    win::Sleep(0);
}

} // namespace

// Dithering is on with gpoDither; when gpoDitherLowColor is also set, it depends on
// ScreenAutoDither.
bool TGifDocument::DitherActive() const {
    if (!FPaintOptions.Contains(gpoDither))
        return false;
    if (!FPaintOptions.Contains(gpoDitherLowColor))
        return true;
    return ScreenAutoDither();
}

void TGifDocument::Draw(vcl::TCanvas* canvas, const vcl::TRect& rect) {
    // The guard stops a draw that a handler starts from inside another draw. It is reset only
    // while the document still lives, since a handler may free it.
    if (FDrawGuard || GetEmpty() || !canvas)
        return;
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    FDrawGuard = true;
    vcl::ScopeExit guard([this, alive]() noexcept {
        if (alive.Alive())
            FDrawGuard = false;
    });

    // A single frame, or a play without stepping, is painted straight from frame 0 with no
    // painter.
    if (FrameCount() == 1 || !FPaintOptions.Contains(gpoStepFrames)) {
        Frame(0)->PaintFrame(canvas, rect, FPaintOptions.Contains(gpoUseTransparency),
                             FPaintOptions.Contains(gpoTiled));
        return;
    }
    const bool onTarget = FPaintOptions.Contains(gpoPaintOnTarget);
    if (FCachedBitmap && !onTarget) {
        PaintScreenBitmap(canvas, rect, ScreenBitmap());
        return;
    }
    {
        bool running;
        {
            // The painters' lock keeps the draw painter from ending while it is looked at.
            vcl::TThreadListLock painters(FPainters);
            // The same canvas and rectangle with a live draw painter means the play is already
            // running, so there is nothing to do.
            running = FDrawPainter && FDrawPainter->GetTargetCanvas() == canvas &&
                      FDrawPainter->GetTargetRect() == rect && !FDrawPainter->GetTerminated();
        }
        if (running)
            return;
    }
    // Any earlier draw play is stopped before a new one starts.
    StopPlayback();
    vcl::TCanvas* target = canvas;
    vcl::TRect targetRect = rect;
    if (!onTarget) {
        // Off the target, the painter draws into a screen bitmap seeded with the canvas's current
        // pixels at the bitmap's own size.
        vcl::TBitmap* screen = NewScreenBitmap();
        target = screen->GetCanvas();
        targetRect = target->GetClipRect();
        target->CopyRect(targetRect, canvas, rect);
    }
    TGifPainter* painter = StartPainter(&FDrawPainter, target, targetRect, FPaintOptions);
    // An inline play has already ended here and may have freed the document, so nothing more is
    // touched.
    if (!alive.Alive() || !painter)
        return;
    painter->Start();
    if (onTarget)
        return;
    // Show the screen bitmap once the first frame is in it.
    while (FDrawPainter && !FDrawPainter->GetTerminated() && !FDrawPainter->GetHasPainted()) {
        if (!PlaybackOnMainThread() || !vcl::CheckSynchronize(0))
            win::Sleep(0);
        if (!alive.Alive())
            return;
    }
    PaintScreenBitmap(canvas, rect, ScreenBitmap());
}

void TGifDocument::PaintScreenBitmap(vcl::TCanvas* canvas, const vcl::TRect& rect, vcl::TBitmap* bitmap) {
    if (!bitmap)
        return;
    if (!FPaintOptions.Contains(gpoTiled)) {
        canvas->StretchDraw(rect, bitmap);
        return;
    }
    // Tiled copies step by the image size, at least 1: a 40 pixel wide image across a 100 pixel
    // rectangle starts copies at 0, 40 and 80.
    const int32_t w = std::max(GetWidth(), 1), h = std::max(GetHeight(), 1);
    for (int64_t x = rect.Left; x < rect.Right; x += w)
        for (int64_t y = rect.Top; y < rect.Bottom; y += h)
            canvas->StretchDraw({int32_t(x), int32_t(y), int32_t(x) + w, int32_t(y) + h}, bitmap);
}

TGifPainter* TGifDocument::StartPainter(TGifPainter** painterRef, vcl::TCanvas* canvas,
                                        const vcl::TRect& rect, TGifPaintOptions options) {
    // Painters whose threads have ended are deleted here, on the GUI thread only.
    if (PlaybackOnMainThread())
        ReapEndedPainters();
    if (GetEmpty() || !canvas || rect.IsEmpty()) {
        if (painterRef)
            *painterRef = nullptr;
        return nullptr;
    }
    // A lone frame never plays threaded or stepped.
    if (FrameCount() == 1) {
        options.Exclude(gpoThreaded);
        options.Exclude(gpoStepFrames);
    }
    // The painter's buffer memory is charged before the painter is made.
    GifChargeCopyBytes(TGifPainter::BufferBytes(this, rect, options), 1);
    auto* painter = new TGifPainter(painterRef, this, canvas, rect, options);
    FPainters.Add(painter);
    // The handlers are copied when the painter is made, so later changes on the document do not
    // reach a running painter.
    painter->OnPlayStart = OnPlayStart;
    painter->OnBeforeFrame = OnBeforeFrame;
    painter->OnAfterFrame = OnAfterFrame;
    painter->OnLoopRestart = OnLoopRestart;
    painter->OnPlayEnd = OnPlayEnd;
    // A threaded painter is returned suspended with its priority clamped to the valid range; the
    // caller starts it.
    if (options.Contains(gpoThreaded)) {
        painter->SetPriority(
            vcl::TThreadPriority(std::clamp<int32_t>(FPainterPriority, vcl::tpIdle, vcl::tpTimeCritical)));
        return painter;
    }
    // Inline: the whole animation plays now. A handler may free this document meanwhile; the painter
    // then lets go of it and nothing here touches it again.
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    // An inline painter is owned here: it plays, cleans up and is deleted before the kept
    // exception is rethrown, and null is returned.
    std::unique_ptr<TGifPainter> owned(painter);
    owned->Play();
    std::exception_ptr kept = owned->GetKeptException();
    owned->Cleanup();
    owned.reset();
    // The painter variable may lie inside the freed document, so it is cleared only while the
    // document lives.
    if (alive.Alive() && painterRef)
        *painterRef = nullptr;
    if (kept)
        std::rethrow_exception(kept);
    return nullptr;
}

void TGifDocument::StopPlayback() {
    for (;;) {
        bool threaded = false;
        {
            vcl::TThreadListLock painters(FPainters);
            // Stopping is repeated until the draw painter is gone or is inline; its cleanup clears
            // FDrawPainter through its owner variable, which ends the loop.
            if (TGifPainter* painter = FDrawPainter) {
                painter->Stop();
                // A painter whose handler called this cannot end before we return: it is stopped and will
                // not touch the document again, which is all the caller needs.
                threaded = painter->IsThreaded() && !(PlaybackOnMainThread() && painter->IsInMainCall());
            }
        }
        if (!threaded)
            break;
        PlaybackYield();
    }
    FreeScreenBitmap();
    if (PlaybackOnMainThread())
        ReapEndedPainters();
}

void TGifDocument::StopAllPainters() {
    vcl::TryFinally(
        [&] {
            for (;;) {
                int32_t threaded = 0;
                {
                    vcl::TThreadListLock painters(FPainters);
                    // The painters are walked backwards while the list is locked. The loop repeats
                    // until no threaded painter that can still end remains.
                    for (int32_t i = painters->GetCount() - 1; i >= 0; --i) {
                        auto* painter = static_cast<TGifPainter*>(painters->Get(i));
                        painter->Stop();
                        if (painter->IsThreaded() && !(PlaybackOnMainThread() && painter->IsInMainCall()))
                            ++threaded;
                    }
                }
                if (threaded == 0)
                    break;
                PlaybackYield();
            }
        },
        [this] { FreeScreenBitmap(); });
    if (PlaybackOnMainThread())
        ReapEndedPainters();
}

void TGifDocument::FreeScreenBitmap() {
    if (FDrawPainter)
        FDrawPainter->Stop();
    // The cached screen bitmap is released once the draw painter has been told to stop.
    FCachedBitmap.reset();
}

// ---- Clipboard ---------------------------------------------------------------------------------------

void TGifDocument::LoadFromClipboardFormat(uint16_t format, win::HANDLE data, win::HPALETTE palette) {
    if (!data)
        data = win::GetClipboardData(format);
    // A zero format number never matches here. The global block's bytes are copied into a stream
    // under lock and loaded as a file.
    if (data && format == GifClipboardFormat && GifClipboardFormat != 0) {
        auto block = static_cast<win::HGLOBAL>(data);
        const size_t size = win::GlobalSize(block);
        vcl::TMemoryStream stream;
        if (const void* p = win::GlobalLock(block)) {
            vcl::ScopeExit unlock([block]() noexcept { win::GlobalUnlock(block); });
            stream.WriteBuffer(p, int64_t(size));
        }
        stream.SetPosition(0);
        LoadFromStream(&stream);
        return;
    }
    if (data && format == win::CF_BITMAP) {
        // The clipboard keeps its bitmap: copy it, then give the handle back untouched.
        vcl::TBitmap clip;
        // The bitmap is only borrowed: it is copied, and the handle is released back to the
        // clipboard even when the copy throws.
        clip.SetHandle(reinterpret_cast<win::HBITMAP>(data));
        vcl::TBitmap copy;
        vcl::TryFinally([&] { copy.Assign(&clip); }, [&] { clip.ReleaseHandle(); });
        Assign(&copy);
        return;
    }
    RaiseGifError("Unsupported clipboard format");
}

// The file itself goes on the clipboard here in the GIF format, while the screen bitmap and a copy
// of its palette are handed back for the caller to put there.
void TGifDocument::SaveToClipboardFormat(uint16_t& format, win::HANDLE& data, win::HPALETTE& palette) {
    if (GetEmpty())
        return;
    vcl::TBitmap* screen = ScreenBitmap();
    vcl::TBitmap copy;
    copy.Assign(screen);
    win::HBITMAP bitmap = copy.ReleaseHandle();
    win::HPALETTE bitmapPalette = vcl::CopyPalette(screen->GetPalette());
    auto release = [&] {
        if (bitmap)
            win::DeleteObject(bitmap);
        if (bitmapPalette)
            win::DeleteObject(bitmapPalette);
    };
    {
        // The bitmap and its palette go back only when the file stream cannot be put on the clipboard.
        vcl::ScopeExit released([&]() noexcept { release(); });
        vcl::TMemoryStream stream;
        SaveToStream(&stream);
        win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE, size_t(stream.GetSize()));
        // When the block cannot be allocated, the file is left off the clipboard but the bitmap is
        // still returned.
        if (block) {
            void* p = win::GlobalLock(block);
            std::memcpy(p, stream.Memory(), size_t(stream.GetSize()));
            win::GlobalUnlock(block);
            if (!win::SetClipboardData(GifClipboardFormat, block)) {
                win::GlobalFree(block);
                RaiseGifError("Failed to store GIF on clipboard");
            }
        }
        released.Dismiss();
    }
    format = uint16_t(win::CF_BITMAP);
    data = reinterpret_cast<win::HANDLE>(bitmap);
    palette = bitmapPalette;
}

void TGifDocument::CopyToClipboard() {
    vcl::TClipboard* clipboard = vcl::Clipboard();
    // The clipboard is cleared before the formats are stored and is closed even when storing
    // throws.
    clipboard->Open();
    vcl::TryFinally(
        [&] {
            clipboard->Clear();
            uint16_t format = 0;
            win::HANDLE data = nullptr;
            win::HPALETTE palette = nullptr;
            SaveToClipboardFormat(format, data, palette);
            // When the bitmap cannot be stored, its handle and the palette are deleted before the
            // error is raised; a refused palette alone is just deleted.
            if (data && !win::SetClipboardData(format, data)) {
                win::DeleteObject(reinterpret_cast<win::HBITMAP>(data));
                if (palette)
                    win::DeleteObject(palette);
                RaiseGifError("Failed to store GIF on clipboard");
            }
            if (palette && !win::SetClipboardData(win::CF_PALETTE, reinterpret_cast<win::HANDLE>(palette)))
                win::DeleteObject(palette);
        },
        [&] { clipboard->Close(); });
}

} // namespace gif
