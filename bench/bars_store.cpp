// The bar layout store: saving and loading 40 bars of 40 links each (1600 link sections or keys), to an ini
// file and to the registry file.
#include "bars/xbBar.h"
#include "lookandfeel/lkStartup.h"
#include "platform/backend/headless/HeadlessScreen.h"
#include "platform/vcl/Forms.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace resources {
void RegisterResources();
}

namespace {

constexpr int BarCount = 40, LinksPerBar = 40;

// The libraries started, a manager of 40 hidden bars of 40 links to named items, and a folder for the stores.
struct BarsStoreModel {
    headless::HeadlessScreen Screen;
    std::unique_ptr<vcl::TForm> Form;
    bars::TxbBarManager* Manager = nullptr;
    std::filesystem::path Dir;

    BarsStoreModel() {
        resources::RegisterResources();
        lookandfeel::InitializeLookAndFeel();
        bars::InitBarCommonModule();
        // The process id in the folder name keeps concurrent runs from sharing or deleting each
        // other's stores.
        Dir = std::filesystem::temp_directory_path() / ("lw-bench-barstore-" + std::to_string(::getpid()));
        std::filesystem::create_directories(Dir);
        ::setenv("XDG_CONFIG_HOME", Dir.c_str(), 1);
        Form = std::make_unique<vcl::TForm>(nullptr);
        Form->SetName("BenchForm");
        Manager = new bars::TxbBarManager(Form.get());
        Manager->SetName("xbBarManager1");
        for (int b = 0; b < BarCount; ++b) {
            bars::TxbBar* bar = Manager->GetBars()->Add();
            bar->SetCaption("Bar " + std::to_string(b));
            for (int i = 0; i < LinksPerBar; ++i) {
                auto* item = new bars::TxbBarItem(Form.get());
                // Each item gets a distinct name built from its bar and link index; for example,
                // bar 3, link 17 gives "Item3_17".
                item->SetName("Item" + std::to_string(b) + "_" + std::to_string(i));
                bars::TxbBarItemLink* link = bar->GetItemLinks()->Add();
                link->SetItem(item);
                // Links 0, 7, 14, 21, 28 and 35 of each bar begin a group, so the stored links
                // differ in that flag.
                link->SetBeginGroup(i % 7 == 0);
            }
        }
    }
    ~BarsStoreModel() {
        Form.reset();
        bars::DoneBarCommonModule();
        lookandfeel::FinalizeLookAndFeel();
        std::filesystem::remove_all(Dir);
    }
};

void BarsStoreIni(benchmark::State& state) {
    BarsStoreModel model;
    const std::string file = (model.Dir / "layout.ini").string();
    for (auto _ : state) {
        // Each iteration saves and then loads the same file, so the timing covers both directions
        // and each load reads what the save just wrote.
        model.Manager->SaveToIniFile(file);
        model.Manager->LoadFromIniFile(file);
    }
    // 40 bars times 40 links gives 1600 links per iteration.
    state.SetItemsProcessed(state.iterations() * BarCount * LinksPerBar);
}
BENCHMARK(BarsStoreIni)->Unit(benchmark::kMillisecond);

void BarsStoreRegistry(benchmark::State& state) {
    BarsStoreModel model;
    for (auto _ : state) {
        // Both calls use the same key, so each load reads back the layout that the save just
        // wrote.
        model.Manager->SaveToRegistry("Software\\Bench\\Bars");
        model.Manager->LoadFromRegistry("Software\\Bench\\Bars");
    }
    state.SetItemsProcessed(state.iterations() * BarCount * LinksPerBar);
}
BENCHMARK(BarsStoreRegistry)->Unit(benchmark::kMillisecond);

} // namespace

// Supplies main(), which runs the benchmarks registered in the program.
BENCHMARK_MAIN();
