// Whole JPEG commands against libjpeg's own: `ikdecode photo.jpg out.ppm` against `djpeg`, `ikdecode
// photo.ppm out.jpg` against `cjpeg -quality 80` (ikdecode's default quality), on a 4000 x 3000 plasma
// photo and a 672 x 504 one that ImageMagick and cjpeg made for the build, and the start of both programs
// alone (`ikdecode` without arguments against `djpeg -h`). Each iteration runs the pair once, in turn
// first and second, and takes the processor time (user and system) of each child from wait4.
// BM_DecodeNamedVsDjpeg decodes the same files under other names (InputNames, linked into the output
// folder): a small command's time has moved with the length of its input's name, through where the stack
// and the heap then fall.
//
// Counters, medians over the iterations: ours_ms and peer_ms (processor time), ratio (ours over the peer's,
// pair by pair: below 1 we are faster), wall_ratio, and load (the machine's one-minute load at the end: a
// figure without it says little on a shared machine). The time column is our wall time. IKDECODE=PATH in the
// environment times another build's ikdecode (a build before a change, against the same peers).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct TRunTimes {
    double Cpu = -1; // seconds of processor time; -1 when the program could not be run or failed
    double Wall = 0;
};

double Seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double WallNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs argv with its output and messages thrown away; status is the exit status wanted.
TRunTimes RunCommand(const std::vector<std::string>& args, int status) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    TRunTimes times;
    const double start = WallNow();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return times;
    int wstatus = 0;
    rusage usage{};
    if (wait4(pid, &wstatus, 0, &usage) != pid || !WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != status)
        return times;
    times.Wall = WallNow() - start;
    times.Cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    return times;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string DataFile(const std::string& name) {
    return std::string(LOOMWICK_BENCH_JPEG_DIR) + "/" + name;
}

// A folder of our own for the files both programs write, removed with what is in it at the end.
struct TOutputDir {
    std::string Path;
    TOutputDir() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/jpeg_commands.XXXXXX";
        if (mkdtemp(pattern.data()))
            Path = pattern;
    }
    ~TOutputDir() {
        if (Path.empty())
            return;
        for (const char* name : {"ours.ppm", "peer.ppm", "ours.jpg", "peer.jpg"})
            std::remove((Path + "/" + name).c_str());
        for (const std::string& name : Inputs)
            std::remove((Path + "/" + name).c_str());
        rmdir(Path.c_str());
    }
    std::vector<std::string> Inputs; // names linked into the folder
};

TOutputDir& OutputDir() {
    static TOutputDir dir;
    return dir;
}

// input: the file both read ("" for none).
void ComparePair(benchmark::State& state, const std::string& input, const std::vector<std::string>& ours,
                 int oursStatus, const std::vector<std::string>& peer, int peerStatus) {
    if (OutputDir().Path.empty() || access(ours[0].c_str(), X_OK) != 0 || access(peer[0].c_str(), X_OK) != 0) {
        state.SkipWithError("ikdecode, the peer program or a folder for the output is missing");
        return;
    }
    if (!input.empty() && access(input.c_str(), R_OK) != 0) {
        state.SkipWithError(("no " + input + " (the build makes it with ImageMagick and cjpeg)").c_str());
        return;
    }
    std::vector<double> oursCpu, peerCpu, ratios, wallRatios;
    bool oursFirst = true;
    for (auto _ : state) {
        TRunTimes a, b;
        if (oursFirst) {
            a = RunCommand(ours, oursStatus);
            b = RunCommand(peer, peerStatus);
        } else {
            b = RunCommand(peer, peerStatus);
            a = RunCommand(ours, oursStatus);
        }
        oursFirst = !oursFirst;
        if (a.Cpu < 0 || b.Cpu < 0) {
            state.SkipWithError("a command failed or ended with another status");
            return;
        }
        state.SetIterationTime(a.Wall);
        oursCpu.push_back(a.Cpu);
        peerCpu.push_back(b.Cpu);
        if (b.Cpu > 0)
            ratios.push_back(a.Cpu / b.Cpu);
        if (b.Wall > 0)
            wallRatios.push_back(a.Wall / b.Wall);
    }
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["ours_ms"] = Median(oursCpu) * 1e3;
    state.counters["peer_ms"] = Median(peerCpu) * 1e3;
    state.counters["ratio"] = Median(ratios);
    state.counters["wall_ratio"] = Median(wallRatios);
    state.counters["load"] = load[0];
}

const char* const Sizes[] = {"photo_12mp", "photo_small"};

std::string Ikdecode() {
    const char* other = std::getenv("IKDECODE");
    return other && *other ? other : LOOMWICK_BENCH_IKDECODE;
}

void BM_DecodeVsDjpeg(benchmark::State& state) {
    const std::string in = DataFile(std::string(Sizes[state.range(0)]) + ".jpg");
    const std::string out = OutputDir().Path;
    ComparePair(state, in, {Ikdecode(), in, out + "/ours.ppm"}, 0,
                {LOOMWICK_BENCH_DJPEG, "-outfile", out + "/peer.ppm", in}, 0);
}

void BM_EncodeVsCjpeg(benchmark::State& state) {
    const std::string in = DataFile(std::string(Sizes[state.range(0)]) + ".ppm");
    const std::string out = OutputDir().Path;
    ComparePair(state, in, {Ikdecode(), in, out + "/ours.jpg"}, 0,
                {LOOMWICK_BENCH_CJPEG, "-quality", "80", "-outfile", out + "/peer.jpg", in}, 0);
}

const char* const InputNames[] = {"a.jpg", "photo.jpg", "holiday-picture-2026.jpg", "x1234567890abcdefghij.jpg",
                                  "p.jpeg"};

// Argument 0: the size (as BM_DecodeVsDjpeg); argument 1: the name, an index into InputNames.
void BM_DecodeNamedVsDjpeg(benchmark::State& state) {
    const std::string source = DataFile(std::string(Sizes[state.range(0)]) + ".jpg");
    const std::string out = OutputDir().Path;
    const std::string name = InputNames[state.range(1)];
    const std::string in = out + "/" + name;
    if (!out.empty() && access(source.c_str(), R_OK) == 0) {
        std::remove(in.c_str()); // the same name may have stood for the other size
        if (link(source.c_str(), in.c_str()) != 0 && symlink(source.c_str(), in.c_str()) != 0) {
            state.SkipWithError(("cannot link " + source + " as " + in).c_str());
            return;
        }
        if (std::find(OutputDir().Inputs.begin(), OutputDir().Inputs.end(), name) == OutputDir().Inputs.end())
            OutputDir().Inputs.push_back(name);
    }
    state.SetLabel(name);
    ComparePair(state, in, {Ikdecode(), in, out + "/ours.ppm"}, 0,
                {LOOMWICK_BENCH_DJPEG, "-outfile", out + "/peer.ppm", in}, 0);
}

// The start alone: ikdecode prints its usage and exits with 2, djpeg -h its usage with 1.
void BM_StartVsDjpeg(benchmark::State& state) {
    ComparePair(state, "", {Ikdecode()}, 2, {LOOMWICK_BENCH_DJPEG, "-h"}, 1);
}

} // namespace

// Argument 0: 4000 x 3000; 1: 672 x 504.
BENCHMARK(BM_DecodeVsDjpeg)->Arg(0)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeVsDjpeg)->Arg(1)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeNamedVsDjpeg)
    ->ArgsProduct({{1}, {0, 1, 2, 3, 4}})
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeNamedVsDjpeg)
    ->ArgsProduct({{0}, {0, 3}})
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeVsCjpeg)->Arg(0)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeVsCjpeg)->Arg(1)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartVsDjpeg)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);
