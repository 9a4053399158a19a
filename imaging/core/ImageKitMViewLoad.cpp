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
#include "platform/win/kernel/Errors.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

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

// ---- Background loads -------------------------------------------------------------------------------------
//
// The GUI thread queues entries (RequestLoad), reaps finished loads and aborts those whose cells left the
// view; the starter thread starts queued loads while the pool has room; each load reads on a worker of its
// I/O component and finishes on the GUI thread (LoadFinished, through the component's OnFinishWork). The
// library lock guards the queue, the running loads, their Tags and the entries' images; the starter waits on
// its condition, so that a request made while it looks at the queue is never missed.

TIKStarter::TIKStarter(TImageKitMView* view) : vcl::TThread(true), FView(view) {}

TIKStarter::~TIKStarter() {
    Stop();
}

void TIKStarter::Stop() {
    if (GetFinished())
        return;
    {
        std::lock_guard lock(IKLibraryLock());
        Terminate();
    }
    FView->FStarterWake.notify_all();
    if (GetSuspended())
        Resume(); // a thread never started ends at once
    WaitFor();
}

void TIKStarter::Execute() {
    std::unique_lock lock(IKLibraryLock());
    while (!GetTerminated()) {
        FView->FStarterWake.wait(lock, [this] { return GetTerminated() || FView->CanStartLoad(); });
        if (!GetTerminated())
            FView->StartLoads();
    }
}

int32_t TImageKitMView::RunningLoadCount() const {
    std::lock_guard lock(IKLibraryLock());
    return int32_t(FRunning.size());
}

int32_t TImageKitMView::QueuedLoadCount() const {
    std::lock_guard lock(IKLibraryLock());
    return int32_t(FQueue.size());
}

bool TImageKitMView::CanStartLoad() const {
    if (FQueue.empty())
        return false;
    const auto active = std::count_if(FRunning.begin(), FRunning.end(),
                                      [](const auto& job) { return job->IO->GetTag() != -1; });
    return active < FThreadPoolSize;
}

void TImageKitMView::StartLoads() {
    while (CanStartLoad()) {
        const int32_t index = FQueue.front();
        FQueue.pop_front();
        TEntry* e = EntryAt(index);
        if (!e || e->Image || e->FileName.empty())
            continue;
        auto job = std::make_unique<TLoadJob>();
        job->Bitmap = std::make_unique<TIKBitmap>();
        job->IO = new TImageKitIO(nullptr);
        TImageKitIO* io = job->IO;
        io->SetTag(index);
        io->AttachIKBitmap(job->Bitmap.get());
        PrepareLoad(io, e);
        io->OnFinishWork = [this](vcl::TObject* sender) { LoadFinished(sender); };
        io->SetAsynchronous(true);
        const std::string fileName = e->FileName;
        FRunning.push_back(std::move(job));
        try {
            io->LoadFromFileByExtension(fileName);
        } catch (...) {
            // A load that could not be handed to a worker ends here, as a failed one.
            io->SetAborting(true);
            io->SetTag(-1);
        }
    }
}

void TImageKitMView::WakeStarter() {
    if (!FStarter)
        FStarter = std::make_unique<TIKStarter>(this);
    if (FStarter->GetSuspended())
        FStarter->Resume();
    FStarterWake.notify_all();
}

void TImageKitMView::FreeJob(TLoadJob* job) {
    // The component waits for its worker before the bitmap the worker writes into goes.
    job->Destroying = true;
    delete std::exchange(job->IO, nullptr);
    job->Bitmap.reset();
}

void TImageKitMView::DropInvisibleQueued() {
    FQueue.erase(std::remove_if(FQueue.begin(), FQueue.end(), [this](int32_t i) { return !CellVisible(i); }),
                 FQueue.end());
}

void TImageKitMView::ReapLoads() {
    for (size_t i = 0; i < FRunning.size();) {
        TLoadJob* job = FRunning[i].get();
        const intptr_t tag = job->IO ? job->IO->GetTag() : -1;
        if (tag == -1) {
            auto owned = std::move(FRunning[i]);
            FRunning.erase(FRunning.begin() + std::ptrdiff_t(i));
            FreeJob(owned.get());
            continue;
        }
        if (tag >= 0 && !CellVisible(int32_t(tag)))
            job->IO->SetTag(-2);
        // Again at every reap: a worker that had not begun its load yet clears the flag when it begins.
        if (job->IO->GetTag() == -2)
            job->IO->SetAborting(true);
        ++i;
    }
    DropInvisibleQueued();
}

void TImageKitMView::ShiftLoads(int32_t index, int32_t delta) {
    for (int32_t& q : FQueue)
        if (q >= index)
            q += delta;
    for (const auto& job : FRunning)
        if (job->IO && job->IO->GetTag() >= index)
            job->IO->SetTag(job->IO->GetTag() + delta);
}

bool TImageKitMView::RequestLoad(int32_t index) {
    std::lock_guard lock(IKLibraryLock());
    TEntry* e = EntryAt(index);
    if (!e)
        return false;
    if (e->Image)
        return true;
    DropInvisibleQueued();
    const bool queued = std::find(FQueue.begin(), FQueue.end(), index) != FQueue.end();
    const bool running = std::any_of(FRunning.begin(), FRunning.end(),
                                     [index](const auto& job) { return job->IO && job->IO->GetTag() == index; });
    bool result = true;
    if (!queued && !running) {
        ReapLoads();
        if ((e->ID >= 0 && OnImageIDRequest) || e->FileName.empty() || FThreadPoolSize <= 0)
            result = false;
        else
            FQueue.push_back(index);
    }
    if (!FQueue.empty())
        WakeStarter();
    return result;
}

void TImageKitMView::LoadFinished(vcl::TObject* sender) {
    std::lock_guard lock(IKLibraryLock());
    auto found = std::find_if(FRunning.begin(), FRunning.end(),
                              [sender](const auto& job) { return job->IO == sender; });
    if (found == FRunning.end())
        return;
    TLoadJob* job = found->get();
    TImageKitIO* io = job->IO;
    const auto finish = [this, io] {
        io->SetTag(-1);
        FStarterWake.notify_all();
    };
    if (FDestroying || job->Destroying || !job->Bitmap) {
        finish();
        return;
    }
    const int32_t index = int32_t(io->GetTag());
    if (io->GetAborting()) {
        win::OutputDebugString("Aborting " + io->GetParams().FileName);
        DrawWrongImage(job->Bitmap.get(), index);
    }
    TEntry* e = EntryAt(index);
    // An entry that got its image meanwhile (loaded at once, or stored) keeps it.
    if (e && !e->Image) {
        if (TIOParamsVals* params = GetMIO()->ParamsOfImage(index))
            params->Assign(io->GetParams());
        e->Background = io->GetBackground();
        SetImageBitmap(index, job->Bitmap.get());
        const TIOParamsVals& p = io->GetParams();
        const bool jpeg = p.FileType == ikfJpeg;
        FCache->SetOriginalWidth(e->Image, jpeg ? p.JpegOriginalWidth : p.Width);
        FCache->SetOriginalHeight(e->Image, jpeg ? p.JpegOriginalHeight : p.Height);
    }
    finish();
    if (HandleAllocated())
        Invalidate();
}

void TImageKitMView::AbortLoads() {
    {
        std::lock_guard lock(IKLibraryLock());
        FQueue.clear();
        for (const auto& job : FRunning)
            if (job->IO && job->IO->GetTag() >= 0) {
                job->IO->SetTag(-2);
                job->IO->SetAborting(true);
            }
    }
    // The loads finish on this thread: their calls are served while waiting.
    for (int i = 0; i < 1000; ++i) {
        {
            std::lock_guard lock(IKLibraryLock());
            const bool busy = std::any_of(FRunning.begin(), FRunning.end(),
                                          [](const auto& job) { return job->IO && job->IO->GetTag() != -1; });
            if (!busy)
                return;
        }
        if (!vcl::CheckSynchronize(0))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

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
    canvas->FillRect(vcl::TRect{0, 0, FThumbWidth, FThumbHeight});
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
