// Metafile playback into a 1600 x 1200 24-bit DIB: a WMF of 2000 filled polygons and an EMF of 500 paths
// (Bézier figures filled and stroked), in records per second. BM_WorkUnit: pictures whose records each do
// one kind of work over and over, played into 1024 x 1024 until the play's budget ends them, in nanoseconds
// per unit of the budget (what weighs the units against each other, and a record's own cost against them).
#include "platform/win/gdi/Metafile.h"
#include "platform/win/gdi/GdiObjects.h"
#include "tests/platform/win/gdi/MetafileWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

using namespace win;

namespace {

constexpr int BenchWidth = 1600;
constexpr int BenchHeight = 1200;

// A memory DC with a 24-bit DIB section selected into it; the positive height makes the DIB
// bottom-up. The destructor selects the old object back before deleting the DC and then the
// bitmap, so the bitmap is no longer selected when it is deleted.
struct BenchTarget {
    HDC Dc;
    HBITMAP Bmp;
    HGDIOBJ Old;
    BenchTarget(int width = BenchWidth, int height = BenchHeight) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        Dc = CreateCompatibleDC(nullptr);
        Bmp = CreateDIBSection(Dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        Old = SelectObject(Dc, Bmp);
    }
    ~BenchTarget() {
        SelectObject(Dc, Old);
        DeleteDC(Dc);
        DeleteObject(Bmp);
    }
};

// 2000 polygons of 3 to 8 points in a 16000 x 12000 window, each with its own brush.
std::vector<uint8_t> BenchPolygonWmf() {
    // A fixed seed, so every run builds and plays the same 2000 polygons.
    std::mt19937 rng(7);
    metatest::WmfWriter w(true, 0, 0, 16000, 12000, 1440, 4);
    w.Pen(PS_SOLID, 10, 0).Select(0);
    for (int i = 0; i < 2000; ++i) {
        // Each polygon creates its own brush, selects it, draws and deletes it: four records per
        // polygon, the 2000 * 4 that BM_Wmf2000Polygons counts.
        w.Brush(BS_SOLID, rng() & 0xFFFFFF).Select(1);
        // n lies in 3..8; each point falls within 800 across and 600 down of a random centre, and
        // is clamped to the window so that it fits in 16 bits.
        int n = 3 + int(rng() % 6), cx = int(rng() % 16000), cy = int(rng() % 12000);
        metatest::Bytes b;
        b.U16(uint16_t(n));
        for (int k = 0; k < n; ++k)
            b.I16(int16_t(std::clamp(cx + int(rng() % 1600) - 800, 0, 16000)))
                .I16(int16_t(std::clamp(cy + int(rng() % 1200) - 600, 0, 12000)));
        w.RecBytes(0x0324, b.D).Delete(1);
    }
    return w.Take();
}

// 500 closed paths of four Bézier segments, filled and stroked, in HIMETRIC.
std::vector<uint8_t> BenchPathEmf() {
    // A fixed seed, as with the polygons, so that every run plays the same paths.
    std::mt19937 rng(11);
    metatest::EmfWriter e(0, 0, 16000, 12000, 1000, 1000, 100, 100);
    e.Ints(17, {MM_ANISOTROPIC}).Ints(9, {16000, 12000}).Ints(11, {1600, 1200});
    e.Pen(1, PS_SOLID, 20, 0).Select(1);
    for (int i = 0; i < 500; ++i) {
        e.Brush(2, BS_SOLID, rng() & 0xFFFFFF).Select(2);
        // r lies in 200..1699. The path starts at (cx - r, cy), which is also the last of the 12
        // points, so the four three-point segments close the figure exactly where it began.
        int cx = int(rng() % 16000), cy = int(rng() % 12000), r = 200 + int(rng() % 1500);
        e.Ints(59, {}).Ints(27, {cx - r, cy});
        metatest::Bytes b;
        // Four zero bound values, then the point count of 12.
        b.I32(0).I32(0).I32(0).I32(0).U32(12);
        const int pts[12][2] = {{-r, -r}, {-r / 2, -r}, {0, -r}, {r / 2, -r}, {r, -r / 2}, {r, 0},
                                {r, r},   {r / 2, r},   {0, r},  {-r / 2, r}, {-r, r / 2}, {-r, 0}};
        for (const auto& p : pts)
            b.I32(cx + p[0]).I32(cy + p[1]);
        // Counting the writer's calls, the brush, its selection, the path's records and the fill
        // and stroke make nine records per path, the 500 * 9 that BM_Emf500Paths uses.
        e.Rec(5, b).Ints(61, {}).Ints(60, {}).Ints(63, {0, 0, 0, 0}).Ints(40, {2});
    }
    return e.Take();
}

// Both formats go through an enhanced-metafile handle, the WMF by conversion, and are played
// stretched to the whole target. The records counter is a rate: with 8000 records per play, 100
// plays in one second show 800000 records per second.
void BenchPlay(benchmark::State& state, const std::vector<uint8_t>& bytes, bool wmf, int records) {
    BenchTarget target;
    HENHMETAFILE mf = wmf ? SetWinMetaFileBits(UINT(bytes.size()), bytes.data(), nullptr, nullptr)
                          : SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
    RECT rect{0, 0, BenchWidth, BenchHeight};
    for (auto _ : state)
        PlayEnhMetaFile(target.Dc, mf, &rect);
    state.counters["records"] =
        benchmark::Counter(double(state.iterations()) * records, benchmark::Counter::kIsRate);
    DeleteEnhMetaFile(mf);
}

// With METAFILE_BENCH_OUT naming a folder, the program also writes the two pictures there (bench.wmf,
// bench.emf), so that another program's drawing of the same files can be timed beside ours.
const std::vector<uint8_t>& BenchKeep(const std::vector<uint8_t>& bytes, const char* name) {
    // Written at most once per picture, since the callers keep the bytes in function statics; a
    // folder that cannot be opened is passed over and the benchmark still runs.
    if (const char* folder = std::getenv("METAFILE_BENCH_OUT"))
        if (FILE* f = std::fopen((std::string(folder) + "/" + name).c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    return bytes;
}

void BM_Wmf2000Polygons(benchmark::State& state) {
    static const std::vector<uint8_t> bytes = BenchKeep(BenchPolygonWmf(), "bench.wmf");
    BenchPlay(state, bytes, true, 2000 * 4);
}
BENCHMARK(BM_Wmf2000Polygons)->Unit(benchmark::kMillisecond);

void BM_Emf500Paths(benchmark::State& state) {
    static const std::vector<uint8_t> bytes = BenchKeep(BenchPathEmf(), "bench.emf");
    BenchPlay(state, bytes, false, 500 * 9);
}
BENCHMARK(BM_Emf500Paths)->Unit(benchmark::kMillisecond);

// ---- Work units: each case is a picture of 1024 x 1024 reference pixels whose records repeat one kind of
// work far past the budget.
constexpr int WorkSide = 1024;
// Coordinates of 2^30, far outside the 1024-pixel picture, so these shapes cover the whole target
// and then some.
constexpr int32_t WorkHuge = 1 << 30;

// Four 32-bit bound values, the point count, then each point as two 16-bit values; callers keep x
// and y within 0..32767.
metatest::Bytes WorkPoints16(const std::vector<std::pair<int, int>>& pts) {
    metatest::Bytes b;
    b.I32(0).I32(0).I32(-1).I32(-1).U32(uint32_t(pts.size()));
    for (auto [x, y] : pts)
        b.I16(int16_t(x)).I16(int16_t(y));
    return b;
}

// x spreads evenly over 0..32767 while y swings between the top and bottom; n = 4 gives (0, 0),
// (8191, 32767), (16383, 0) and (24575, 32767).
std::vector<std::pair<int, int>> WorkZigzag(int n) {
    std::vector<std::pair<int, int>> pts;
    for (int i = 0; i < n; ++i)
        pts.emplace_back(int(int64_t(i) * 32767 / n), i % 2 ? 32767 : 0);
    return pts;
}

// The vertex count (3 for triangles, 2 for rectangles), the mesh count and the mode come first,
// then vertices at plus or minus 2^30 that span the picture. Every mesh element refers to those
// same vertices, so count only repeats one shape.
metatest::Bytes WorkGradient(uint32_t mode, uint32_t count) {
    const bool triangles = mode == GRADIENT_FILL_TRIANGLE;
    metatest::Bytes b;
    b.I32(0).I32(0).I32(-1).I32(-1).U32(triangles ? 3 : 2).U32(count).U32(mode);
    b.I32(-WorkHuge).I32(-WorkHuge).U16(0xFF00).U16(0).U16(0).U16(0);
    if (triangles)
        b.I32(WorkHuge).I32(-WorkHuge).U16(0).U16(0xFF00).U16(0).U16(0).I32(0).I32(WorkHuge);
    else
        b.I32(WorkHuge).I32(WorkHuge);
    b.U16(0).U16(0).U16(0xFF00).U16(0);
    for (uint32_t i = 0; i < count; ++i)
        triangles ? b.U32(0).U32(1).U32(2) : b.U32(0).U32(1);
    return b;
}

struct WorkCase {
    const char* Name;
    void (*Write)(metatest::EmfWriter&);
};

// Logical units 0..32767 across the picture.
void WorkMapping(metatest::EmfWriter& e) {
    e.Ints(17, {MM_ANISOTROPIC}).Ints(9, {32767, 32767}).Ints(11, {WorkSide, WorkSide});
}

const WorkCase WorkCases[] = {
    {"solid ellipses", [](metatest::EmfWriter& e) { e.Ellipse(0, 0, WorkSide, WorkSide).Repeat(2999); }},
    {"pattern blits",
     [](metatest::EmfWriter& e) {
         metatest::Bytes b; // BITBLT with PATINVERT and no source
         b.I32(0).I32(0).I32(-1).I32(-1).I32(0).I32(0).I32(WorkSide).I32(WorkSide).U32(0x005A0049);
         for (int i = 0; i < 15; ++i)
             b.U32(0);
         e.Rec(76, b).Repeat(2999);
     }},
    {"xor rectangles",
     [](metatest::EmfWriter& e) {
         e.Ints(20, {R2_XORPEN}).Rectangle(0, 0, WorkSide, WorkSide).Repeat(2999);
     }},
    {"gradient triangles",
     [](metatest::EmfWriter& e) { e.Rec(118, WorkGradient(GRADIENT_FILL_TRIANGLE, 1)).Repeat(2999); }},
    {"gradient rectangles",
     [](metatest::EmfWriter& e) { e.Rec(118, WorkGradient(GRADIENT_FILL_RECT_H, 1)).Repeat(2999); }},
    {"stretched bitmaps",
     [](metatest::EmfWriter& e) {
         e.StretchDib(0, 0, WorkSide, WorkSide, 3, 3,
                      metatest::PackedDib32(3, 3, std::vector<uint32_t>(9, 0xFF)))
             .Repeat(2999);
     }},
    {"turned bitmaps",
     [](metatest::EmfWriter& e) {
         e.World(0.866f, 0.5f, -0.5f, 0.866f, WorkSide / 2, -WorkSide / 4)
             .StretchDib(0, 0, WorkSide, WorkSide, 3, 3,
                         metatest::PackedDib32(3, 3, std::vector<uint32_t>(9, 0xFF)))
             .Repeat(2999);
     }},
    {"polygon zig-zags",
     [](metatest::EmfWriter& e) {
         WorkMapping(e);
         e.Rec(86, WorkPoints16(WorkZigzag(100000))).Repeat(99);
     }},
    {"polyline zig-zags",
     [](metatest::EmfWriter& e) {
         WorkMapping(e);
         e.Rec(87, WorkPoints16(WorkZigzag(10000))).Repeat(999);
     }},
    {"wide zig-zags",
     [](metatest::EmfWriter& e) {
         WorkMapping(e);
         e.Pen(1, PS_SOLID, 200, 0xFF).Select(1).Rec(87, WorkPoints16(WorkZigzag(1000))).Repeat(999);
     }},
    {"huge pies",
     [](metatest::EmfWriter& e) {
         e.Ints(47, {-WorkHuge, -WorkHuge, WorkHuge, WorkHuge, 0, -WorkHuge, -WorkHuge, 0}).Repeat(9999);
     }},
    {"huge curves",
     [](metatest::EmfWriter& e) {
         metatest::Bytes b;
         b.I32(0).I32(0).I32(-1).I32(-1).U32(4).I32(-WorkHuge).I32(-WorkHuge).I32(WorkHuge).I32(-WorkHuge);
         b.I32(-WorkHuge).I32(WorkHuge).I32(WorkHuge).I32(WorkHuge);
         e.Rec(2, b).Repeat(9999);
     }},
    {"excluded rectangles",
     [](metatest::EmfWriter& e) {
         // 40000 one-pixel rectangles scattered with steps of 37 and 91 modulo 1024 are taken out
         // of the clip region before the ellipses, so each ellipse is drawn through a clip of many
         // small pieces.
         for (int i = 0; i < 40000; ++i) {
             const int x = i * 37 % WorkSide, y = i * 91 % WorkSide;
             e.Ints(29, {x, y, x + 1, y + 1});
         }
         e.Ellipse(0, 0, WorkSide, WorkSide).Repeat(999);
     }},
    {"flood fills",
     [](metatest::EmfWriter& e) {
         e.Ints(53, {WorkSide / 2, WorkSide / 2, 0xFF, 0}).Repeat(2999);
     }},
    // Records that cost what they are more than what they write: a move, a pixel, a blit of one pixel, a
    // one-pixel bitmap, a text of one character.
    {"moves",
     [](metatest::EmfWriter& e) {
         e.Ints(27, {10, 10}).Repeat(3999999);
     }},
    {"pixels",
     [](metatest::EmfWriter& e) {
         e.Ints(15, {10, 10, 0xFF}).Repeat(999999);
     }},
    {"one-pixel blits",
     [](metatest::EmfWriter& e) {
         metatest::Bytes b; // BITBLT with PATINVERT and no source
         b.I32(0).I32(0).I32(-1).I32(-1).I32(10).I32(10).I32(1).I32(1).U32(0x005A0049);
         for (int i = 0; i < 15; ++i)
             b.U32(0);
         e.Rec(76, b).Repeat(999999);
     }},
    {"one-pixel bitmaps",
     [](metatest::EmfWriter& e) {
         e.StretchDib(10, 10, 1, 1, 1, 1, metatest::PackedDib32(1, 1, {0xFF})).Repeat(199999);
     }},
    {"one-character texts", [](metatest::EmfWriter& e) { e.TextW(10, 10, u"x").Repeat(99999); }},
};

// Each case is built fresh, outside the timed loop, and played into its own 1024 x 1024 target.
void BM_WorkUnit(benchmark::State& state) {
    const WorkCase& c = WorkCases[state.range(0)];
    state.SetLabel(c.Name);
    metatest::EmfWriter e(0, 0, WorkSide * 10, WorkSide * 10);
    c.Write(e);
    const std::vector<uint8_t> bytes = e.Take();
    BenchTarget target(WorkSide, WorkSide);
    HENHMETAFILE mf = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
    RECT rect{0, 0, WorkSide, WorkSide};
    uint64_t units = 0;
    for (auto _ : state) {
        // Units are the growth of gdi::PixelsWritten over a play.
        const uint64_t before = gdi::PixelsWritten();
        PlayEnhMetaFile(target.Dc, mf, &rect);
        units += gdi::PixelsWritten() - before;
    }
    // Marked as an inverted rate, this counter comes out as time over units times 1e-9; for
    // example, 2e6 units in 4 ms give 2 ns per unit.
    state.counters["ns_per_unit"] =
        benchmark::Counter(double(units) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Units per play, averaged over all the iterations.
    state.counters["units"] = double(units) / double(state.iterations());
    DeleteEnhMetaFile(mf);
}
// One run for each case, each argument indexing WorkCases.
BENCHMARK(BM_WorkUnit)->DenseRange(0, int(std::size(WorkCases)) - 1)->Unit(benchmark::kMillisecond);

} // namespace
