// The editor's main window on the headless screen with a 500-frame GIF of 120 x 90 pixels (a moving stripe
// pattern in a 16-colour global table): opening it (the document read, the 500 rows filled, frame 0 shown),
// reading it alone with the document routine, and selecting every row in turn (each selection shows its
// frame and its delay and disposal). The same with frames that have a transparent colour, whose still
// picture shows it see-through: 500 frames of 120 x 90 with every row selected, and an animation of 783
// frames opened (a 640 x 480 first frame, then sprites of 64 x 48 moving over it). Each animation is written
// when a benchmark first needs it.
#include "app/GifMainForm.h"
#include "app/GifRoutines.h"
#include "controls/FcListView.h"
#include "gif/GifDocument.h"
#include "platform/backend/headless/HeadlessScreen.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Streams.h"
#include "platform/win/theme/ThemeEngine.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace resources {
void RegisterResources();
}

namespace {

constexpr int FrameCount = 500, Width = 120, Height = 90;
constexpr int BigFrameCount = 783, BigWidth = 640, BigHeight = 480, SpriteWidth = 64, SpriteHeight = 48;

// Frames of a moving stripe pattern; with transparent set, colour 0 of each frame is its transparent colour.
// With a sprite size the frames after the first are that small, placed across the screen.
std::string WriteAnimation(const std::filesystem::path& folder, const std::string& name, int frames, int width,
                           int height, bool transparent, int spriteWidth = 0, int spriteHeight = 0) {
    gif::TGifDocument doc;
    for (int c = 0; c < 16; ++c)
        doc.GetHeader()->GetGlobalColorMap()->AppendColor(gif::TGifColor((c * 0x10) | ((255 - c * 16) << 8)));
    doc.SetWidth(width);
    doc.SetHeight(height);
    for (int i = 0; i < frames; ++i) {
        auto* frame = new gif::TGifFrame(&doc);
        doc.AppendFrame(frame);
        const bool sprite = i > 0 && spriteWidth > 0;
        const int w = sprite ? spriteWidth : width, h = sprite ? spriteHeight : height;
        frame->ChangeGeometry(sprite ? (i * 7) % (width - w) : 0, sprite ? (i * 5) % (height - h) : 0, w, h);
        for (int y = 0; y < h; ++y) {
            uint8_t* row = frame->RowAddress(y);
            for (int x = 0; x < w; ++x)
                row[x] = uint8_t(((x + y + i) / 6) % 16);
        }
        app::SetFrameDelay(frame, 4);
        if (transparent) {
            gif::TGifGraphicControlExtension* gce = app::FrameControlExtension(frame);
            gce->SetTransparentIndex(0);
            gce->SetTransparentFlag(true);
        }
    }
    app::AddLoopExtension(&doc, 0, 0);
    const std::string file = (folder / name).string();
    vcl::TFileStream stream(file, vcl::fmCreate);
    doc.SaveToStream(&stream);
    return file;
}

struct TEditorBench {
    TEditorBench() : Screen({0, 0, 1280, 1024}, {0, 0, 1280, 1024}) {
        std::string pattern = (std::filesystem::temp_directory_path() / "loomwick-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        Folder = pattern;
        ::setenv("XDG_CONFIG_HOME", (Folder / "config").c_str(), 1);
        resources::RegisterResources();
        win::SetThemeEngine(nullptr);
        app::InitializeEditor();
        vcl::Application->CreateForm(Form);
        Form->Show();
        vcl::Application->ProcessMessages();
        File = WriteAnimation(Folder, "anim500.gif", FrameCount, Width, Height, false);
    }
    const std::string& TransparentFile() {
        if (FTransparentFile.empty())
            FTransparentFile = WriteAnimation(Folder, "trans500.gif", FrameCount, Width, Height, true);
        return FTransparentFile;
    }
    const std::string& BigFile() {
        if (FBigFile.empty())
            FBigFile = WriteAnimation(Folder, "trans783.gif", BigFrameCount, BigWidth, BigHeight, true, SpriteWidth,
                                      SpriteHeight);
        return FBigFile;
    }
    ~TEditorBench() {
        Form->Free();
        app::FinalizeEditor();
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }

    headless::HeadlessScreen Screen;
    std::filesystem::path Folder;
    std::string File;
    app::TfrmGifMain* Form = nullptr;

private:
    std::string FTransparentFile, FBigFile;
};

// The window and the editor are made on first use and ended by main once the benchmarks ran, while the
// thread's own caches (the bars' font metrics) still stand: at the program's exit they are gone first.
std::unique_ptr<TEditorBench>& BenchHolder() {
    static std::unique_ptr<TEditorBench> bench;
    return bench;
}

TEditorBench& Bench() {
    if (!BenchHolder())
        BenchHolder() = std::make_unique<TEditorBench>();
    return *BenchHolder();
}

void BM_OpenAnimation(benchmark::State& state) {
    TEditorBench& b = Bench();
    for (auto _ : state) {
        if (!b.Form->OpenGifFile(b.File))
            state.SkipWithError("the animation did not open");
        vcl::Application->ProcessMessages();
    }
    state.counters["rows"] = double(b.Form->lvFiles->GetItems()->Count());
    state.SetItemsProcessed(state.iterations() * FrameCount);
}
BENCHMARK(BM_OpenAnimation)->Unit(benchmark::kMillisecond);

// The document routine under opening alone: the file read into a document that already holds it.
void BM_LoadGifFile(benchmark::State& state) {
    TEditorBench& b = Bench();
    gif::TGifDocument doc;
    for (auto _ : state) {
        if (!app::LoadGifFile(&doc, b.File))
            state.SkipWithError("the animation did not read");
    }
    state.counters["frames"] = double(doc.FrameCount());
    state.SetItemsProcessed(state.iterations() * FrameCount);
}
BENCHMARK(BM_LoadGifFile)->Unit(benchmark::kMillisecond);

// Every row selected in turn; Arg(1): the frames have a transparent colour.
void BM_SelectEveryRow(benchmark::State& state) {
    TEditorBench& b = Bench();
    const std::string& file = state.range(0) ? b.TransparentFile() : b.File;
    if (!b.Form->OpenGifFile(file))
        state.SkipWithError("the animation did not open");
    vcl::TListItems* items = b.Form->lvFiles->GetItems();
    for (auto _ : state) {
        for (int32_t i = 0; i < items->Count(); ++i)
            b.Form->lvFiles->SetSelected(items->GetItem(i));
        vcl::Application->ProcessMessages();
    }
    state.SetItemsProcessed(state.iterations() * FrameCount);
}
BENCHMARK(BM_SelectEveryRow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 783 frames with a transparent colour opened: the rows filled and frame 0 (640 x 480) shown.
void BM_OpenBigTransparentAnimation(benchmark::State& state) {
    TEditorBench& b = Bench();
    const std::string file = b.BigFile();
    for (auto _ : state) {
        if (!b.Form->OpenGifFile(file))
            state.SkipWithError("the animation did not open");
        vcl::Application->ProcessMessages();
    }
    state.SetItemsProcessed(state.iterations() * BigFrameCount);
}
BENCHMARK(BM_OpenBigTransparentAnimation)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchHolder().reset();
    return 0;
}
