/*
 * Plays a document's frames onto a target canvas in a rectangle, either on a thread of its own or
 * inline on the calling GUI thread. The constructor sizes the painter's buffers from the disposal
 * methods its frames use. PlayFrames walks passes and frames, waiting between frames through
 * WaitForFrame. It does every drawing and event call on the GUI thread through RunOnMainThread.
 * When any frame restores, a compose buffer keeps the picture the next frame must be drawn over.
 * Cleanup unregisters the painter from its document, and a finished threaded painter is then
 * parked until ReapEndedPainters deletes it.
 */
#include "gif/GifPainter.h"

#include "gif/GifDocument.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Scope.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/kernel/Kernel.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"

#include <algorithm>
#include <bitset>
#include <limits>
#include <mutex>
#include <vector>

namespace gif {

namespace {

// Threaded painters that have ended wait here until the GUI thread deletes them: the thread object is
// still finishing its last steps when its cleanup has run.
std::mutex PainterGraveMutex;
std::vector<TGifPainter*>& PainterGrave() {
    static auto* grave = new std::vector<TGifPainter*>; // reachable to the end: reaped painters only
    return *grave;
}

// The buffers' rectangle has the target's size at the origin, and a reversed target gives zero
// rather than a negative size: target (10,20,110,70) gives (0,0,100,50).
vcl::TRect PainterBufferRect(const vcl::TRect& target) {
    return {0, 0, std::max(target.Right - target.Left, 0), std::max(target.Bottom - target.Top, 0)};
}

// The buffers a painter keeps besides its target: a snapshot of the background when frames restore to it
// over a transparent play, a compose and a scratch buffer when any frame restores something.
struct TPainterBuffers {
    bool Snapshot = false;
    bool Compose = false;
    // Counts the bitmaps these flags stand for: the snapshot is one, and compose stands for two
    // (the compose and scratch buffers). BufferBytes multiplies this count.
    int32_t Count() const { return (Snapshot ? 1 : 0) + (Compose ? 2 : 0); }
};

// Disposal values are masked to 0..7 so that each fits the eight-bit set. gpoClearEachPass counts
// as a restore to background because frame 0 then restores its area on every pass.
TPainterBuffers PainterBuffersFor(TGifDocument* image, TGifPaintOptions options) {
    std::bitset<8> disposals;
    for (int32_t i = 0; i < image->FrameCount(); ++i)
        if (TGifGraphicControlExtension* gce = image->Frame(i)->GetControlExtension())
            disposals.set(gce->GetDisposalMethod() & 7);
    if (options.Contains(gpoClearEachPass))
        disposals.set(dpRestoreBackground);
    TPainterBuffers buffers;
    // The snapshot only pays off when restored areas must show the real background through
    // transparency; otherwise the background colour fills them.
    buffers.Snapshot = disposals.test(dpRestoreBackground) && options.Contains(gpoUseTransparency);
    buffers.Compose = disposals.test(dpRestoreBackground) || disposals.test(dpRestorePrevious);
    return buffers;
}

// The bitmap's pixels are not filled here; callers copy the target in. The brush colour is what
// RestoreFrameArea's FillRect uses.
std::unique_ptr<vcl::TBitmap> PainterNewBuffer(const vcl::TRect& size, vcl::TColor background) {
    auto bitmap = std::make_unique<vcl::TBitmap>();
    bitmap->SetPixelFormat(vcl::pf32bit);
    bitmap->SetSize(size.Right, size.Bottom);
    vcl::TCanvas* canvas = bitmap->GetCanvas();
    canvas->SetCopyMode(vcl::cmSrcCopy);
    canvas->GetBrush()->SetStyle(vcl::bsSolid);
    canvas->GetBrush()->SetColor(background);
    return bitmap;
}

} // namespace

void ReapEndedPainters() {
    std::vector<TGifPainter*> ended;
    {
        std::lock_guard lock(PainterGraveMutex);
        auto& grave = PainterGrave();
        for (auto it = grave.begin(); it != grave.end();) {
            // A zero timeout polls without blocking: a painter whose thread has not yet ended
            // stays in the grave for a later call, and the deletes happen after the lock is
            // released.
            if (win::WaitForSingleObject((*it)->GetHandle(), 0) == win::WAIT_OBJECT_0) {
                ended.push_back(*it);
                it = grave.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (TGifPainter* painter : ended)
        delete painter;
}

// The thread is created suspended, so nothing plays until Start or Stop resumes it.
TGifPainter::TGifPainter(TGifPainter** painterRef, TGifDocument* image, vcl::TCanvas* canvas,
                         const vcl::TRect& rect, TGifPaintOptions options)
    : vcl::TThread(true), FPlayedImage(image), FTargetCanvas(canvas), FTargetRect(rect),
      FPaintOptions(options), FPlaySpeed(image->GetPlaySpeed()), FOwnerVariable(painterRef) {
    // The wake event is auto-reset and exists only for a threaded stepping play of several frames
    // at a non-negative speed; Stop sets it to cut a pending wait short.
    if (options.Contains(gpoThreaded) && options.Contains(gpoStepFrames) && image->FrameCount() > 1 &&
        FPlaySpeed >= 0)
        FWakeEvent = win::CreateEvent(nullptr, win::FALSE, win::FALSE);
    // The document's playback background wins, then the screen background when there is a global
    // table, then the window colour.
    if (image->GetPlaybackBackground() != GifColorNone)
        FBackgroundColor = image->GetPlaybackBackground();
    else if (image->GlobalColorMap()->GetEntryCount() > 0)
        FBackgroundColor = image->ScreenBackgroundColor();
    else
        FBackgroundColor = vcl::clWindow;
    // Both buffers start as a copy of what the target shows now, so that restored areas give back
    // what lay under the animation.
    const TPainterBuffers buffers = PainterBuffersFor(image, options);
    const vcl::TRect buffer = PainterBufferRect(rect);
    if (buffers.Snapshot) {
        FBackgroundSnapshot = PainterNewBuffer(buffer, FBackgroundColor);
        FBackgroundSnapshot->GetCanvas()->CopyRect(buffer, canvas, rect);
    }
    if (buffers.Compose) {
        FComposeBuffer = PainterNewBuffer(buffer, FBackgroundColor);
        FComposeBuffer->GetCanvas()->CopyRect(buffer, canvas, rect);
        FScratchBuffer = PainterNewBuffer(buffer, FBackgroundColor);
    }
    // A threaded painter cleans up through its terminate handler when its thread ends; an inline
    // one is cleaned up by its owner.
    if (options.Contains(gpoThreaded))
        SetOnTerminate([this](vcl::TObject*) { Cleanup(); });
    if (painterRef)
        *painterRef = this;
}

// The count is taken as int64_t before multiplying, so large targets cannot overflow: compose and
// scratch for a 200 by 100 target make 2 * 4 * 200 * 100 = 160000 bytes.
int64_t TGifPainter::BufferBytes(TGifDocument* image, const vcl::TRect& rect, TGifPaintOptions options) {
    const vcl::TRect buffer = PainterBufferRect(rect);
    return int64_t(PainterBuffersFor(image, options).Count()) * 4 * buffer.Right * buffer.Bottom;
}

TGifPainter::~TGifPainter() {
    try {
        // Cleanup returns at once when it has already run, so deleting a reaped painter does
        // nothing more than free it.
        Cleanup();
    } catch (...) {
        // Nothing can be reported from here; the buffers are gone either way.
    }
}

void TGifPainter::Start() {
    if (IsThreaded())
        Resume();
}

void TGifPainter::Stop() {
    // Terminating first makes Stopped true before the wait is woken, so the woken loop exits
    // instead of drawing.
    Terminate();
    if (!IsThreaded())
        return;
    if (FWakeEvent)
        win::SetEvent(FWakeEvent);
    // Normal priority lets an idle-priority painter reach its end promptly.
    SetPriority(vcl::tpNormal);
    // A painter that never started runs only its cleanup.
    if (GetSuspended())
        Resume();
}

void TGifPainter::DetachImage() {
    FPlayedImage = nullptr;
}

bool TGifPainter::Stopped() const {
    // A detached or cleaned-up painter counts as stopped even though its thread was never
    // terminated.
    return GetTerminated() || !FPlayedImage.load();
}

void TGifPainter::Cleanup() {
    if (FCleanedUp)
        return;
    FCleanedUp = true;
    // The exchange hands the document to exactly one caller, so the painter leaves the list at
    // most once.
    if (TGifDocument* image = FPlayedImage.exchange(nullptr)) {
        vcl::TThreadListLock list(*image->GetPainters());
        // The owner variable is cleared only while it still names this painter, since a newer
        // painter may have been stored there since.
        if (FOwnerVariable && *FOwnerVariable == this)
            *FOwnerVariable = nullptr;
        list->Remove(this);
    }
    FComposeBuffer.reset();
    FScratchBuffer.reset();
    FBackgroundSnapshot.reset();
    if (FWakeEvent)
        win::CloseHandle(FWakeEvent);
    FWakeEvent = nullptr;
    // Only a finished thread is parked; ReapEndedPainters deletes it later rather than here.
    if (IsThreaded() && GetFinished()) {
        std::lock_guard lock(PainterGraveMutex);
        PainterGrave().push_back(this);
    }
}

void TGifPainter::RunOnMainThread(const std::function<void()>& method) {
    if (Stopped())
        return;
    // An inline painter already runs on the GUI thread, so the method is called directly.
    if (!IsThreaded()) {
        method();
        return;
    }
    // The GUI thread may have stopped the painter while the call waited for its turn.
    Synchronize([&] {
        if (Stopped())
            return;
        // The flag is set for the length of the call and reset even when the method throws;
        // StopPlayback and StopAllPainters read it to avoid waiting for a painter that is blocked
        // on this very call.
        struct InCall {
            std::atomic<bool>& Flag;
            explicit InCall(std::atomic<bool>& flag) : Flag(flag) { Flag = true; }
            ~InCall() { Flag = false; }
        } inCall(FInMainCall);
        method();
    });
}

void TGifPainter::Fire(const vcl::TNotifyEvent& event) {
    // A missing handler costs no round trip to the GUI thread, and a set one receives the painter
    // as sender.
    if (event)
        RunOnMainThread([&] { event(this); });
}

void TGifPainter::Play() {
    try {
        PlayFrames();
    } catch (const std::exception& e) {
        // Terminating stops the play; the exception is kept so that StartPainter can rethrow it
        // after an inline play.
        Terminate();
        FKeptException = std::current_exception();
        ReportEndByException(e.what());
    }
}

// The end is reported directly, not through Fire, because the painter is already terminated and
// Fire would skip the handler.
void TGifPainter::ReportEndByException(const std::string& message) {
    // The play ended anyway: the document hears of it, so that a preview does not stay "playing".
    auto report = [&] {
        TGifDocument* image = FPlayedImage.load();
        if (!image)
            return;
        image->ReportIssue(this, 1, message);
        FCurrentFrame = -1;
        if (OnPlayEnd)
            OnPlayEnd(this);
    };
    try {
        if (IsThreaded())
            Synchronize(report);
        else
            report();
    } catch (...) {
        // A failing handler adds nothing to the exception already kept.
    }
}

void TGifPainter::PlayFrames() {
    const bool threaded = IsThreaded();
    const bool stepFrames = FPaintOptions.Contains(gpoStepFrames);
    if (FPaintOptions.Contains(gpoCheckDC))
        RunOnMainThread([&] { FRecordedDC = FTargetCanvas->GetHandle(); });
    FCurrentFrame = 0;
    Fire(OnPlayStart);
    FHasPainted = false;
    // One pass until a loop extension says otherwise; loopStart is the frame where later passes
    // restart.
    int32_t passesLeft = 1;
    int32_t loopStart = 0;
    bool loopSeen = false;
    // An inline play first prepares frame 0 and waits one delay unit while pumping messages; a
    // threaded play draws frame 0 at once.
    int32_t pendingDelay = threaded ? 0 : 1;
    FPreviousDisposal = dpKeep;
    uint32_t lastTime = win::timeGetTime();
    int32_t lastWait = 0;
    while ((passesLeft != 0 || FPaintOptions.Contains(gpoRepeatForever)) && !Stopped()) {
        FCurrentFrame = loopStart;
        if (FHasPainted)
            Fire(OnLoopRestart);
        bool paintedThisPass = false;
        for (;;) {
            TGifDocument* image = FPlayedImage.load();
            // The checks are repeated here because a handler may have jumped to a frame out of
            // range or detached the document.
            if (Stopped() || !image || FCurrentFrame < 0 || FCurrentFrame >= image->FrameCount())
                break;
            TGifFrame* frame = image->Frame(FCurrentFrame);
            // An empty frame ends the pass.
            if (frame->IsEmpty())
                break;
            if (pendingDelay <= 0) {
                win::Sleep(0);
            } else {
                // The bitmap is made on the GUI thread before the wait is measured, so its cost shortens
                // the wait instead of lengthening the frame.
                RunOnMainThread([&] {
                    // A large frame draws without a bitmap of its own.
                    if (frame->DrawsSampled())
                        return;
                    frame->FrameBitmap();
                    if (FPaintOptions.Contains(gpoUseTransparency))
                        frame->MaskAvailable();
                });
                WaitForFrame(pendingDelay, lastTime, lastWait);
            }
            if (Stopped())
                break;
            Fire(OnBeforeFrame);
            // The document and frame are read again because OnBeforeFrame may have changed the
            // current frame or stopped the play.
            image = FPlayedImage.load();
            if (Stopped() || !image || FCurrentFrame < 0 || FCurrentFrame >= image->FrameCount())
                break;
            frame = image->Frame(FCurrentFrame);
            FFrameDisposal = dpKeep;
            TGifExtensionList* extensions = frame->GetExtensionList();
            TGifGraphicControlExtension* delayExtension = nullptr;
            for (int32_t i = 0; i < extensions->ItemCount(); ++i) {
                TGifExtension* extension = extensions->ExtensionAt(i);
                if (auto* loop = dynamic_cast<TGifLoopExtension*>(extension)) {
                    if (loopSeen)
                        continue;
                    // Only the first loop extension of the whole play counts. A count of 0 means
                    // endless: a threaded play uses -1, which is never decremented, and an inline
                    // play gets one pass. A count of 3 is set during pass one and reaches 0 after
                    // pass three.
                    loopSeen = true;
                    passesLeft = loop->GetLoopCount();
                    if (threaded && (passesLeft == 0 || FPaintOptions.Contains(gpoRepeatForever)))
                        passesLeft = -1;
                    else if (passesLeft == 0)
                        passesLeft = 1;
                    loopStart = FCurrentFrame;
                } else if (auto* gce = dynamic_cast<TGifGraphicControlExtension*>(extension)) {
                    // When a frame has several control blocks, the last one listed sets the
                    // disposal.
                    FFrameDisposal = gce->GetDisposalMethod();
                    delayExtension = gce;
                }
            }
            RunOnMainThread([&] {
                if (FComposeBuffer)
                    DrawFrameComposed();
                else
                    DrawFrameDirect();
            });
            // The next frame reads this to decide whether the target still matches the compose
            // buffer.
            FPreviousDisposal = FFrameDisposal;
            paintedThisPass = paintedThisPass || FHasPainted;
            if (Stopped())
                break;
            // No delay or a zero delay waits 10 units, shorter delays rise to 3, and an inline
            // play caps them at 1000 units. A delay of 2 becomes 3, that is 30 ms at full speed.
            pendingDelay = GifDefaultDelay;
            if (TGifGraphicControlExtension* gce = frame->GetControlExtension())
                delayExtension = gce;
            if (delayExtension && delayExtension->GetDelayTime() > 0) {
                pendingDelay = std::max<int32_t>(delayExtension->GetDelayTime(), GifMinimumDelay);
                if (!threaded)
                    pendingDelay = std::min(pendingDelay, GifInlineMaximumDelay);
            }
            // An OnAfterFrame handler may set another frame; the painter advances only when the
            // current frame is left as shown.
            const int32_t shown = FCurrentFrame;
            Fire(OnAfterFrame);
            if (Stopped())
                break;
            if (FCurrentFrame == shown)
                ++FCurrentFrame;
            // Without stepping, each pass shows a single frame.
            if (!stepFrames)
                break;
        }
        if (passesLeft > 0)
            --passesLeft;
        // Without gpoRepeat and stepping, the play ends after one pass whatever the loop count
        // says.
        if (!(stepFrames && FPaintOptions.Contains(gpoRepeat)))
            break;
        // A pass that shows nothing (an empty first frame) would repeat without ever waiting.
        if (!paintedThisPass)
            break;
    }
    // A play that ends by itself leaves its last frame up for that frame's delay before it reports its end
    // (which shows something else), as browsers show a finished animation's last frame.
    if (stepFrames && FHasPainted && pendingDelay > 0 && !Stopped()) {
        TGifDocument* image = FPlayedImage.load();
        if (image && image->FrameCount() > 1)
            WaitForFrame(pendingDelay, lastTime, lastWait);
    }
    // The frame reads -1 before OnPlayEnd fires, so a handler sees the play as ended.
    FCurrentFrame = -1;
    Fire(OnPlayEnd);
}

// The unsigned subtraction survives the timer wrapping. Example: a delay of 10 units (100 ms), a
// previous wait of 80 ms and 120 ms elapsed since then give an overhead of 20 and a wanted 80 ms;
// at speed 200 that becomes 40 ms.
void TGifPainter::WaitForFrame(int32_t delay, uint32_t& lastTime, int32_t& lastWait) {
    const bool threaded = IsThreaded();
    const uint32_t now = win::timeGetTime();
    int32_t wait;
    if (FPlaySpeed > 0) {
        // Half of the time spent beyond the previous wait (drawing, preparing) comes off this one.
        const int64_t overhead = (int64_t(uint32_t(now - lastTime)) - lastWait) / 2;
        // The clamp keeps the value passed to MulDiv within int32_t.
        const int64_t wanted = std::clamp<int64_t>(int64_t(delay) * GifDelayUnitMs - overhead,
                                                   std::numeric_limits<int32_t>::min() / 2,
                                                   std::numeric_limits<int32_t>::max() / 2);
        wait = win::MulDiv(int32_t(wanted), 100, FPlaySpeed);
        lastWait = wait;
    } else {
        // A speed of 0 or below makes a threaded painter wait on its event with no timeout at
        // speed 0, and not at all below 0; an inline painter waits the maximum delay.
        wait = threaded ? -1 : GifInlineMaximumDelay * GifDelayUnitMs;
    }
    lastTime = now;
    if (!threaded) {
        WaitInline(wait);
        return;
    }
    if (!(wait > 0 || FPlaySpeed == 0))
        return;
    if (!FWakeEvent) {
        if (wait > 0)
            win::Sleep(win::DWORD(wait));
        return;
    }
    if (win::WaitForSingleObject(FWakeEvent, wait < 0 ? win::INFINITE : win::DWORD(wait)) ==
        win::WAIT_OBJECT_0) {
        // After a wake the timing starts afresh, so the time spent woken is not taken as overhead
        // on the next wait.
        lastWait = 0;
        lastTime = win::timeGetTime();
    }
}

void TGifPainter::WaitInline(int32_t waitMs) {
    // The wait is at least 1 ms and is slept in slices of at most 100 ms. Each slice counts at
    // least 1 ms, so the loop ends even if the timer does not move.
    int32_t remaining = std::max(waitMs, 1);
    while (remaining > 0 && !Stopped()) {
        const uint32_t before = win::timeGetTime();
        win::Sleep(win::DWORD(std::min(remaining, 100)));
        remaining -= std::max<int32_t>(int32_t(win::timeGetTime() - before), 1);
        // Keep the user interface alive; every message may have stopped this painter or freed its
        // document, so the painter checks again after each one.
        win::MSG msg;
        while (!Stopped() && win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
            if (msg.message == win::WM_QUIT) {
                // WM_QUIT is posted again so that the application's own loop still receives it,
                // and the play stops.
                win::PostQuitMessage(int(msg.wParam));
                Terminate();
                break;
            }
            win::TranslateMessage(&msg);
            win::DispatchMessage(&msg);
        }
    }
}

void TGifPainter::DrawInto(vcl::TCanvas* canvas, TGifFrame* frame) {
    // The target canvas is drawn at the target rectangle; the buffers are drawn at the same size
    // placed at the origin.
    const vcl::TRect rect = canvas == FTargetCanvas ? FTargetRect : PainterBufferRect(FTargetRect);
    win::HPALETTE palette = nullptr;
    try {
        palette = frame->FramePaletteHandle();
    } catch (const EGifError&) {
        // No colour table anywhere: the pixels draw black without a palette.
    }
    win::HDC dc = canvas->GetHandle();
    win::HPALETTE old = palette ? win::SelectPalette(dc, palette, win::FALSE) : nullptr;
    if (palette)
        win::RealizePalette(dc);
    // The old palette goes back into the device context even when PaintFrame throws.
    vcl::ScopeExit restore([&]() noexcept {
        if (palette)
            win::SelectPalette(dc, old, win::FALSE);
    });
    frame->PaintFrame(canvas, rect, FPaintOptions.Contains(gpoUseTransparency),
                      FPaintOptions.Contains(gpoTiled));
}

// Used when no frame restores, so each frame simply draws over what the target shows.
void TGifPainter::DrawFrameDirect() {
    TGifDocument* image = FPlayedImage.load();
    DrawInto(FTargetCanvas, image->Frame(FCurrentFrame));
    FHasPainted = true;
}

void TGifPainter::DrawFrameComposed() {
    // GetObjectType returns 0 once the recorded device context has been destroyed; the play then
    // ends without drawing.
    if (FPaintOptions.Contains(gpoCheckDC) && win::GetObjectType(FRecordedDC) == 0) {
        Terminate();
        return;
    }
    TGifDocument* image = FPlayedImage.load();
    TGifFrame* frame = image->Frame(FCurrentFrame);
    const vcl::TRect buffer = PainterBufferRect(FTargetRect);
    vcl::TCanvas* compose = FComposeBuffer->GetCanvas();
    // At the start of every pass, frame 0's area in the compose buffer is cleared before frame 0
    // is drawn.
    if (FPaintOptions.Contains(gpoClearEachPass) && FCurrentFrame == 0)
        RestoreFrameArea(frame);
    // The copy mode is saved and restored so that the copies overwrite the target instead of
    // blending with it.
    const vcl::TCopyMode oldMode = FTargetCanvas->GetCopyMode();
    FTargetCanvas->SetCopyMode(vcl::cmSrcCopy);
    // Restore-previous never draws into the compose buffer, so the next frame composes over the
    // picture without this frame.
    if (FFrameDisposal == dpRestorePrevious) {
        if (FPreviousDisposal == dpRestoreBackground || FPreviousDisposal == dpRestorePrevious) {
            // The target still shows the previous frame: compose this one over the restored picture.
            vcl::TCanvas* scratch = FScratchBuffer->GetCanvas();
            scratch->CopyRect(buffer, compose, buffer);
            DrawInto(scratch, frame);
            FTargetCanvas->CopyRect(FTargetRect, scratch, buffer);
        } else {
            // The target equals the compose buffer, which keeps the picture without this frame.
            DrawInto(FTargetCanvas, frame);
        }
    } else {
        // Unspecified, keep and restore to background (and values 4 to 7, treated as unspecified).
        DrawInto(compose, frame);
        FTargetCanvas->CopyRect(FTargetRect, compose, buffer);
        // The area is cleared only after the copy: the target shows the frame, while the next
        // frame starts from background.
        if (FFrameDisposal == dpRestoreBackground)
            RestoreFrameArea(frame);
    }
    FTargetCanvas->SetCopyMode(oldMode);
    FHasPainted = true;
}

void TGifPainter::RestoreFrameArea(TGifFrame* frame) {
    const vcl::TRect buffer = PainterBufferRect(FTargetRect);
    vcl::TCanvas* compose = FComposeBuffer->GetCanvas();
    // The snapshot is used only with transparency; otherwise the background colour is filled in.
    const bool fromSnapshot = FPaintOptions.Contains(gpoUseTransparency) && FBackgroundSnapshot;
    auto restore = [&](const vcl::TRect& area) {
        if (fromSnapshot) {
            compose->CopyRect(area, FBackgroundSnapshot->GetCanvas(), area);
        } else {
            compose->GetBrush()->SetColor(FBackgroundColor);
            compose->FillRect(area);
        }
    };
    if (!FPaintOptions.Contains(gpoTiled)) {
        restore(frame->ScaleToTarget(buffer));
        return;
    }
    // Every copy of the frame's area in the tiling, unscaled.
    TGifDocument* image = FPlayedImage.load();
    const TGifImageDescriptor& d = frame->Descriptor();
    // Tiles repeat at the image size, raised to the frame's extent and to at least 1 so that the
    // loops advance. Example: a 50x40 image, a 20x10 frame at (10,5) and a 120x80 buffer give x =
    // 10, 60, 110 and y = 5, 45, which is six areas.
    const int32_t stepX = std::max({image ? image->GetWidth() : 0, d.Left + d.Width, 1});
    const int32_t stepY = std::max({image ? image->GetHeight() : 0, d.Top + d.Height, 1});
    for (int64_t x = d.Left; x < buffer.Right; x += stepX)
        for (int64_t y = d.Top; y < buffer.Bottom; y += stepY)
            restore({int32_t(x), int32_t(y), int32_t(x + d.Width), int32_t(y + d.Height)});
}

} // namespace gif
