// The multi-image view: painting a grid of 1000 cached 100 x 75 thumbnails into a 1000 x 800 client area
// (about 80 cells show), once with the display copies kept from the paint before and once right after a
// layout, which frees them all; and filling a grid of 64 x 64 cells from 200 JPEG files of 640 x 480 (made at
// the start in a scratch folder), every cell in view, with five background loads and with none (each cell
// loaded while it is painted). Times are per paint and per filled grid.
#include "imaging/core/IKBitmap.h"
#include "imaging/core/ImageKitMView.h"
#include "imaging/io/IOComponent.h"
#include "platform/backend/headless/HeadlessScreen.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Forms.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t MViewBenchWidth = 1400;
constexpr int32_t MViewBenchHeight = 1000;

struct TMViewBench {
    TMViewBench() : Screen({0, 0, MViewBenchWidth + 100, MViewBenchHeight + 100}) {
        Form = new vcl::TForm(nullptr);
        Form->SetBorderStyle(vcl::bsNone);
        Form->SetBounds(0, 0, MViewBenchWidth, MViewBenchHeight);
        View = new imaging::TImageKitMView(Form);
        View->SetBorderStyle(vcl::bsNone);
        View->SetScrollBars(vcl::ssNone);
        View->SetParent(Form);
        View->SetGridWidth(-1);
        Form->Show();
        vcl::Application->ProcessMessages();
        Buffer.SetPixelFormat(vcl::pf24bit);
    }
    ~TMViewBench() {
        Form->Free();
        if (!Folder.empty())
            std::filesystem::remove_all(Folder);
    }
    void Size(int32_t width, int32_t height) {
        View->SetBounds(0, 0, width, height);
        Buffer.SetSize(width, height);
    }
    void Clear() {
        View->LockPaint();
        while (View->ImageCount() > 0)
            View->DeleteImage(View->ImageCount() - 1);
        View->UnlockPaint();
    }
    // 200 photo-like JPEG files of 640 x 480, made once.
    const std::vector<std::string>& JpegFiles() {
        if (!Files.empty())
            return Files;
        Folder = std::filesystem::temp_directory_path() / ("loomwick-bench-mview-" + std::to_string(::getpid()));
        std::filesystem::create_directories(Folder);
        imaging::TImageKitIO io;
        imaging::TIKBitmap* image = io.GetIKBitmap();
        image->Allocate(640, 480, imaging::ikbf24Bit);
        for (int32_t i = 0; i < 200; ++i) {
            for (int32_t y = 0; y < 480; ++y) {
                uint8_t* row = image->ScanLine(y);
                for (int32_t x = 0; x < 640; ++x) {
                    row[3 * x] = uint8_t(x * 255 / 640 + i);
                    row[3 * x + 1] = uint8_t(y * 255 / 480);
                    row[3 * x + 2] = uint8_t(128 + 100 * std::sin(x * 0.05 + i) * std::cos(y * 0.03));
                }
            }
            Files.push_back((Folder / ("photo" + std::to_string(i) + ".jpg")).string());
            io.SaveToJpegFile(Files.back());
        }
        return Files;
    }

    headless::HeadlessScreen Screen;
    vcl::TForm* Form = nullptr;
    imaging::TImageKitMView* View = nullptr;
    vcl::TBitmap Buffer;
    std::filesystem::path Folder;
    std::vector<std::string> Files;
};

TMViewBench& MViewBench() {
    static TMViewBench bench;
    return bench;
}

// Argument: 1 lays the grid out before each paint (every display copy made again), 0 keeps the copies.
void BM_MViewPaintGrid(benchmark::State& state) {
    TMViewBench& b = MViewBench();
    b.Size(1000, 800);
    b.View->SetThumbWidth(100);
    b.View->SetThumbHeight(100);
    if (b.View->ImageCount() != 1000) {
        b.Clear();
        imaging::TIKBitmap thumb;
        thumb.Allocate(100, 75, imaging::ikbf24Bit);
        // One layout at the end instead of one an insert.
        b.View->LockPaint();
        for (int32_t i = 0; i < 1000; ++i) {
            // A colour of its own per cell (computed unsigned: a signed product overflows past cell 809).
            thumb.Fill(int32_t((uint32_t(i) * 2654435u) & 0xFFFFFFu));
            b.View->InsertImage(i);
            b.View->SetImageBitmap(i, &thumb);
        }
        b.View->UnlockPaint();
    }
    b.View->PaintTo(b.Buffer.GetCanvas());
    for (auto _ : state) {
        if (state.range(0))
            b.View->Update();
        b.View->PaintTo(b.Buffer.GetCanvas());
    }
}
BENCHMARK(BM_MViewPaintGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Argument: the number of background loads (0: each cell loads while it is painted).
void BM_MViewFillFromJpegs(benchmark::State& state) {
    TMViewBench& b = MViewBench();
    const std::vector<std::string>& files = b.JpegFiles();
    b.Size(MViewBenchWidth, MViewBenchHeight);
    b.View->SetThumbWidth(64);
    b.View->SetThumbHeight(64);
    b.View->SetStoreType(imaging::iktThumb);
    b.View->SetThreadPoolSize(int32_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        b.Clear();
        b.View->LockPaint();
        for (size_t i = 0; i < files.size(); ++i) {
            b.View->InsertImage(int32_t(i));
            b.View->SetImageFileName(int32_t(i), files[i]);
        }
        b.View->UnlockPaint();
        state.ResumeTiming();
        for (;;) {
            b.View->PaintTo(b.Buffer.GetCanvas());
            int32_t loaded = 0;
            for (int32_t i = 0; i < b.View->ImageCount(); ++i)
                loaded += b.View->HasImage(i);
            if (loaded == b.View->ImageCount())
                break;
            vcl::Application->ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    b.View->SetStoreType(imaging::iktNormal);
}
BENCHMARK(BM_MViewFillFromJpegs)->Arg(5)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
