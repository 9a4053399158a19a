// ikresample FOLDER: reads FOLDER/src.ppm (a binary 8-bit PPM) and writes beside it the imaging library's
// resampled images (ours-box-down.ppm, ours-bilinear-up.ppm ... at half and double size, through the box,
// bilinear and bicubic filters) and its quarter turns (ours-rotate90.ppm, -180, -270). Used by
// tests/external/imaging_resample.sh to compare them with ImageMagick's. Exits with 1 and a message when a
// file cannot be read or written.
#include "imaging/core/IKResample.h"
#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKHelpers.h"
#include "imaging/core/IKRotate.h"
#include "platform/vcl/Streams.h"
#include "tools/ToolOutput.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace imaging;

namespace {

// Larger pictures are refused: the check uses a small one.
constexpr int32_t IkresampleMaxSide = 10000;

std::unique_ptr<TIKBitmap> IkresampleReadPpm(const std::string& path) {
    std::istringstream in(vcl::LoadFileBytes(path));
    std::string magic;
    int32_t w = 0, h = 0, maxval = 0;
    in >> magic >> w >> h >> maxval;
    in.get();
    if (magic != "P6" || w <= 0 || h <= 0 || maxval != 255 || w > IkresampleMaxSide || h > IkresampleMaxSide)
        return nullptr;
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    if (!in)
        return nullptr;
    auto b = std::make_unique<TIKBitmap>();
    b->Allocate(w, h, ikbf24Bit);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = b->ScanLine(y);
        const uint8_t* p = rgb.data() + size_t(y) * size_t(w) * 3;
        for (int32_t x = 0; x < w; ++x) {
            // Rows hold blue, green, red.
            row[3 * x] = p[3 * x + 2];
            row[3 * x + 1] = p[3 * x + 1];
            row[3 * x + 2] = p[3 * x];
        }
    }
    return b;
}

void IkresampleWritePpm(TIKBitmap& b, const std::string& path) {
    tools::SaveToolFile(path, tools::BgrRowsToPpm(b.Width(), b.Height(), [&b](int32_t y) { return b.ScanLine(y); }));
}

// Reads FOLDER/src.ppm and writes the pictures; an exception says why a file cannot be read or written.
int IkresampleRun(const std::string& folder) {
    const auto src = IkresampleReadPpm(folder + "/src.ppm");
    if (!src) {
        std::fprintf(stderr, "ikresample: cannot read %s/src.ppm\n", folder.c_str());
        return 1;
    }
    const struct {
        const char* name;
        TResampleFilter filter;
    } filters[] = {{"box", rfNearest}, {"bilinear", rfBilinear}, {"bicubic", rfBicubic}};
    for (const auto& f : filters)
        for (const auto& [tag, num, den] : {std::tuple{"down", 1, 2}, std::tuple{"up", 2, 1}}) {
            TIKBitmap dst;
            dst.Allocate(src->Width() * num / den, src->Height() * num / den, ikbf24Bit);
            IKResampleBitmap(src.get(), &dst, f.filter, nullptr, {});
            IkresampleWritePpm(dst, folder + "/ours-" + f.name + "-" + tag + ".ppm");
        }
    // ImageMagick turns clockwise for positive angles; this library counter-clockwise.
    for (int32_t angle : {90, 180, 270}) {
        TIKBitmap turned;
        turned.CopyImage(src.get());
        IKRotateBitmap(&turned, false, nullptr, -angle, TIKColorTriple{0, 0, 0}, {});
        IkresampleWritePpm(turned, folder + "/ours-rotate" + std::to_string(angle) + ".ppm");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ikresample FOLDER\n");
        return 1;
    }
    try {
        return IkresampleRun(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ikresample: %s\n", e.what());
        return 1;
    }
}
