/*
 * Turns a bitmap of any colours into an 8-bit paletted one. ReduceBitmapToPalette picks or builds
 * a palette for the method, wraps it in a colour lookup, and passes each 24-bit source pixel
 * through a ditherer that asks the lookup for an index and writes it to the destination row. The
 * fixed palettes are laid out in the index order their arithmetic lookups compute, so those
 * lookups never read the palette; other palettes are searched by TFastColorLookup. Ditherers walk
 * rows serpentine, and the error-diffusing ones keep a few rows of weighted error that
 * StartNextRow shifts up after each row.
 */
#include "gif/GifColorReduction.h"

#include "gif/GifDib.h"
#include "gif/GifOctree.h"
#include "platform/win/gdi/Gdi.h"

#include <algorithm>
#include <cstdlib>

namespace gif {

namespace {

// Lays the entries out behind a LOGPALETTE header in one byte block, as CreatePalette takes them,
// and throws EOutOfResources when GDI cannot create the palette.
win::HPALETTE MakePalette(const std::vector<win::PALETTEENTRY>& entries) {
    std::vector<uint8_t> block(sizeof(win::LOGPALETTE) + entries.size() * sizeof(win::PALETTEENTRY));
    auto* lp = reinterpret_cast<win::LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = win::WORD(entries.size());
    std::copy(entries.begin(), entries.end(), lp->palPalEntry);
    win::HPALETTE palette = win::CreatePalette(lp);
    if (!palette)
        throw vcl::EOutOfResources("Out of system resources");
    return palette;
}

uint8_t ClampByte(int v) {
    return uint8_t(std::clamp(v, 0, 255));
}

// The kernels: ahead on the current row (+1, +2), then rows below from 3 behind to 3 ahead.
constexpr TDitherKernel FloydSteinbergKernel{2, 1, 16, {7, 0}, {{0, 0, 3, 5, 1, 0, 0}}};
// Each divisor is the sum of its kernel's weights, so the whole error is spread: Stucki has 8+4 on
// the row, 2+4+8+4+2 and 1+2+4+2+1 below, 42 in all. Margin is the widest sideways reach, 2 here
// for columns -2..+2.
constexpr TDitherKernel StuckiKernel{3, 2, 42, {8, 4}, {{0, 2, 4, 8, 4, 2, 0}, {0, 1, 2, 4, 2, 1, 0}}};
constexpr TDitherKernel SierraKernel{3, 2, 32, {5, 3}, {{0, 2, 4, 5, 4, 2, 0}, {0, 0, 2, 3, 2, 0, 0}}};
constexpr TDitherKernel JaJuNiKernel{3, 2, 48, {7, 5}, {{0, 3, 5, 7, 5, 3, 0}, {0, 1, 3, 5, 3, 1, 0}}};
// Reaches three rows below and columns -3..+3, hence Margin 3; the weights total 32+84+50+34 =
// 200.
constexpr TDitherKernel SteveArcheKernel{
    4, 3, 200, {0, 32}, {{12, 0, 26, 0, 30, 0, 16}, {0, 12, 0, 26, 0, 12, 0}, {5, 0, 12, 0, 12, 0, 5}}};
constexpr TDitherKernel BurkesKernel{2, 2, 32, {8, 4}, {{0, 2, 4, 8, 4, 2, 0}}};

} // namespace

// Index 36r+6g+b, each channel in steps of 51 from 0 to 255, the same order TWebSafeColorLookup
// computes.
win::HPALETTE CreateWebSafePalette() {
    std::vector<win::PALETTEENTRY> e;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                e.push_back({win::BYTE(51 * r), win::BYTE(51 * g), win::BYTE(51 * b), 0});
    return MakePalette(e);
}

// Entry i is gray level i, so TGrayScaleLookup's gray value is directly the index.
win::HPALETTE CreateGray256Palette() {
    std::vector<win::PALETTEENTRY> e;
    for (int i = 0; i < 256; ++i)
        e.push_back({win::BYTE(i), win::BYTE(i), win::BYTE(i), win::PC_NOCOLLAPSE});
    return MakePalette(e);
}

// Index 0 black, 1 white, the indices TMonochromeLookup returns.
win::HPALETTE CreateBlackWhitePalette() {
    return MakePalette({{0, 0, 0, win::PC_NOCOLLAPSE}, {255, 255, 255, win::PC_NOCOLLAPSE}});
}

// No arithmetic lookup matches these four grays, so they are searched through TFastColorLookup.
win::HPALETTE CreateSystemGray4Palette() {
    std::vector<win::PALETTEENTRY> e;
    for (int v : {0, 128, 192, 255})
        e.push_back({win::BYTE(v), win::BYTE(v), win::BYTE(v), win::PC_NOCOLLAPSE});
    return MakePalette(e);
}

win::HPALETTE CreateScreenHalftonePalette() {
    win::HPALETTE palette = win::CreateHalftonePalette(win::GetScreenDC());
    if (!palette)
        throw vcl::EOutOfResources("Out of system resources");
    return palette;
}

// ---- Lookups -----------------------------------------------------------------------------------------

TFastColorLookup::TFastColorLookup(win::HPALETTE palette) : FCellStart(32768, -1), FCellCount(32768, 0) {
    // The 32768 cells are 32×32×32, one per 5-bit value of each channel, all unknown until first
    // asked. A null palette leaves no entries, so GetColorCount is 0.
    if (palette) {
        win::PALETTEENTRY entries[256];
        // GetPaletteEntries returns how many entries it copied; the cap keeps the count within the
        // array.
        win::UINT n = win::GetPaletteEntries(palette, 0, 256, entries);
        FEntries.assign(entries, entries + std::min<win::UINT>(n, 256));
    }
    FColorCount = int(FEntries.size());
}

int32_t TFastColorLookup::FindCandidates(int cell) {
    // The cell's colours: each channel from its low corner to 7 above it. An entry can be nearest to one of
    // them only when its least distance to the cell is within the smallest greatest distance of any entry.
    const int low[3] = {(cell & 31) << 3, ((cell >> 5) & 31) << 3, ((cell >> 10) & 31) << 3};
    std::vector<int> least(FEntries.size());
    int bound = 1 << 30;
    for (size_t i = 0; i < FEntries.size(); ++i) {
        const int channel[3] = {FEntries[i].peRed, FEntries[i].peGreen, FEntries[i].peBlue};
        int nearest = 0, farthest = 0;
        for (int c = 0; c < 3; ++c) {
            const int lo = low[c], hi = low[c] + 7, v = channel[c];
            nearest += v < lo ? lo - v : v > hi ? v - hi : 0;
            // Per channel, the farthest colour of the cell is at whichever end of lo..hi lies
            // farther from the entry.
            farthest += std::max(std::abs(v - lo), std::abs(v - hi));
        }
        least[i] = nearest;
        bound = std::min(bound, farthest);
    }
    const int32_t start = int32_t(FCandidates.size());
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (least[i] <= bound)
            FCandidates.push_back(uint8_t(i));
    FCellStart[size_t(cell)] = start;
    // At most 256 entries, so the count fits in 16 bits.
    FCellCount[size_t(cell)] = uint16_t(FCandidates.size() - size_t(start));
    return start;
}

uint8_t TFastColorLookup::FindIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g,
                                    uint8_t& b) {
    // With no entries every colour maps to index 0 as black.
    if (FEntries.empty()) {
        r = g = b = 0;
        return 0;
    }
    // Example: (10, 20, 30) falls in cell 1 + 2·32 + 3·1024 = 3137.
    const int cell = (red >> 3) + (green >> 3) * 32 + (blue >> 3) * 1024;
    int32_t start = FCellStart[size_t(cell)];
    // Cells are filled lazily, the first time a colour falls in them.
    if (start < 0)
        start = FindCandidates(cell);
    // The pointer is taken only after FindCandidates, whose push_back calls can move FCandidates.
    const uint8_t* candidates = FCandidates.data() + start;
    const int count = FCellCount[size_t(cell)];
    uint8_t index = candidates[0];
    // A strictly smaller distance replaces the best: the lowest index wins a tie.
    int best = 1 << 30;
    // An exact match (distance 0) ends the search early.
    for (int k = 0; k < count && best > 0; ++k) {
        const auto& e = FEntries[candidates[k]];
        const int d = std::abs(int(e.peRed) - red) + std::abs(int(e.peGreen) - green) + std::abs(int(e.peBlue) - blue);
        if (d < best) {
            best = d;
            index = candidates[k];
        }
    }
    const auto& e = FEntries[index];
    r = e.peRed;
    g = e.peGreen;
    b = e.peBlue;
    return index;
}

uint8_t TWebSafeColorLookup::FindIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g,
                                       uint8_t& b) {
    // Example: 100 gives 103/51 = 2 and channel 102; 47 gives 0; 48 gives 1; 255 gives 5, so the
    // index stays within 0..215.
    int lr = (red + 3) / 51, lg = (green + 3) / 51, lb = (blue + 3) / 51;
    r = uint8_t(51 * lr);
    g = uint8_t(51 * lg);
    b = uint8_t(51 * lb);
    return uint8_t(36 * lr + 6 * lg + lb);
}

uint8_t TGrayScaleLookup::FindIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g,
                                    uint8_t& b) {
    // The weights sum to 256, so the shift keeps the gray in 0..255 and white stays 255.
    uint8_t gray = uint8_t((77 * red + 150 * green + 29 * blue) >> 8);
    r = g = b = gray;
    return gray;
}

uint8_t TMonochromeLookup::FindIndex(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g,
                                     uint8_t& b) {
    // 32512 is 127·256: (128, 128, 128) sums to 32768 and goes white, (127, 127, 127) to 32512 and
    // goes black.
    bool white = 77 * red + 150 * green + 29 * blue > 32512;
    r = g = b = white ? 255 : 0;
    return white ? 1 : 0;
}

// ---- Ditherers ---------------------------------------------------------------------------------------

TDitherEngine::TDitherEngine(int32_t width, TColorLookup* lookup) : FLookup(lookup), FWidth(width) {}

// Only the nearest entry; no error is carried to other pixels.
uint8_t TDitherEngine::MapPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g,
                                uint8_t& b) {
    uint8_t index = FLookup->FindIndex(red, green, blue, r, g, b);
    FScanColumn += FScanStep;
    return index;
}

// The first row runs left to right from column 0, the next from width-1 leftwards. Once the column
// leaves 0..width-1 the caller's row loop ends.
void TDitherEngine::StartNextRow() {
    FScanStep = -FScanStep;
    FScanColumn = FScanStep > 0 ? 0 : FWidth - 1;
}

// The margin on each side keeps every tap of a pixel in 0..width-1 inside its row. Floyd–Steinberg
// yields four taps: (0, +1, 7), (1, -1, 3), (1, 0, 5), (1, +1, 1).
TErrorDiffusionDitherer::TErrorDiffusionDitherer(int32_t width, TColorLookup* lookup,
                                                 const TDitherKernel& kernel)
    : TDitherEngine(width, lookup), FKernel(kernel), FRowLength(width + 2 * kernel.Margin) {
    FErrors.assign(size_t(3) * size_t(kernel.Rows) * size_t(FRowLength), 0);
    for (int a = 1; a <= 2; ++a)
        if (kernel.Ahead[a - 1])
            FTaps.push_back({0, a, kernel.Ahead[a - 1]});
    for (int row = 1; row < kernel.Rows; ++row)
        for (int k = -3; k <= 3; ++k)
            if (int w = kernel.Below[row - 1][k + 3])
                FTaps.push_back({row, k, w});
}

// Layout: channel plane, then kernel row, then column shifted right by Margin.
int32_t& TErrorDiffusionDitherer::Error(int channel, int row, int32_t column) {
    return FErrors[(size_t(channel) * size_t(FKernel.Rows) + size_t(row)) * size_t(FRowLength) +
                   size_t(column + FKernel.Margin)];
}

uint8_t TErrorDiffusionDitherer::MapPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g,
                                          uint8_t& b) {
    // Sums hold error times weight, not yet divided; half rounds the division, e.g. a
    // Floyd–Steinberg sum of 24 adds (24+8)/16 = 2.
    const int half = FKernel.Divisor / 2;
    const size_t plane = size_t(FKernel.Rows) * size_t(FRowLength);
    // Row 0 of channel 0 at the current column; the other channels lie whole planes further on.
    int32_t* here = FErrors.data() + size_t(FScanColumn + FKernel.Margin);
    int value[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c)
        value[c] = ClampByte(value[c] + (here[size_t(c) * plane] + half) / FKernel.Divisor);
    uint8_t index = FLookup->FindIndex(uint8_t(value[0]), uint8_t(value[1]), uint8_t(value[2]), r, g, b);
    const int entry[3] = {r, g, b};
    for (int c = 0; c < 3; ++c) {
        // The error is taken from the clamped value, so the lookup and the spread error agree.
        const int error = value[c] - entry[c];
        if (error == 0)
            continue;
        // Ahead is the scan direction, so the kernel is mirrored on right-to-left rows.
        int32_t* channel = here + size_t(c) * plane;
        // Rows go down by tap.Row; columns move by tap.Ahead times the step, so on a right-to-left
        // row both ahead and below are mirrored.
        for (const Tap& tap : FTaps)
            channel[std::ptrdiff_t(tap.Row) * FRowLength + std::ptrdiff_t(tap.Ahead) * FScanStep] +=
                error * tap.Weight;
    }
    FScanColumn += FScanStep;
    return index;
}

void TErrorDiffusionDitherer::StartNextRow() {
    // The finished row is cleared and becomes the last; the others move up.
    for (int c = 0; c < 3; ++c) {
        // Errors are kept by absolute column, so this shift does not depend on the scan direction.
        auto begin = FErrors.begin() + std::ptrdiff_t(size_t(c) * size_t(FKernel.Rows) * size_t(FRowLength));
        std::rotate(begin, begin + FRowLength,
                    begin + std::ptrdiff_t(size_t(FKernel.Rows) * size_t(FRowLength)));
        std::fill(begin + std::ptrdiff_t(size_t(FKernel.Rows - 1) * size_t(FRowLength)),
                  begin + std::ptrdiff_t(size_t(FKernel.Rows) * size_t(FRowLength)), 0);
    }
    TDitherEngine::StartNextRow();
}

// Each ditherer only binds one of the kernels above.
TFloydSteinbergDitherer::TFloydSteinbergDitherer(int32_t w, TColorLookup* l)
    : TErrorDiffusionDitherer(w, l, FloydSteinbergKernel) {}
TStuckiDitherer::TStuckiDitherer(int32_t w, TColorLookup* l) : TErrorDiffusionDitherer(w, l, StuckiKernel) {}
TSierraDitherer::TSierraDitherer(int32_t w, TColorLookup* l) : TErrorDiffusionDitherer(w, l, SierraKernel) {}
TJaJuNiDitherer::TJaJuNiDitherer(int32_t w, TColorLookup* l) : TErrorDiffusionDitherer(w, l, JaJuNiKernel) {}
TSteveArcheDitherer::TSteveArcheDitherer(int32_t w, TColorLookup* l)
    : TErrorDiffusionDitherer(w, l, SteveArcheKernel) {}
TBurkesDitherer::TBurkesDitherer(int32_t w, TColorLookup* l) : TErrorDiffusionDitherer(w, l, BurkesKernel) {}

// ---- Reduction ---------------------------------------------------------------------------------------

namespace {

// Deletes the palette on every way out of ReduceBitmapToPalette, early returns and exceptions
// included.
struct PaletteHolder {
    win::HPALETTE H = nullptr;
    ~PaletteHolder() {
        if (H)
            win::DeleteObject(H);
    }
};

// An unknown dither method gives null, and ReduceBitmapToPalette then returns the empty bitmap.
std::unique_ptr<TDitherEngine> MakeDitherer(TGifDitherMethod dither, int32_t width, TColorLookup* lookup) {
    switch (dither) {
    case dtClosestColor:
        return std::make_unique<TDitherEngine>(width, lookup);
    case dtFloydSteinberg:
        return std::make_unique<TFloydSteinbergDitherer>(width, lookup);
    case dtStucki:
        return std::make_unique<TStuckiDitherer>(width, lookup);
    case dtSierra:
        return std::make_unique<TSierraDitherer>(width, lookup);
    case dtJarvisJudiceNinke:
        return std::make_unique<TJaJuNiDitherer>(width, lookup);
    case dtStevensonArce:
        return std::make_unique<TSteveArcheDitherer>(width, lookup);
    case dtBurkes:
        return std::make_unique<TBurkesDitherer>(width, lookup);
    default:
        return nullptr;
    }
}

} // namespace

std::unique_ptr<vcl::TBitmap> ReduceBitmapToPalette(vcl::TBitmap* bitmap, TGifReductionMethod method,
                                                    TGifDitherMethod dither, int quantizeBits,
                                                    win::HPALETTE givenPalette) {
    auto result = std::make_unique<vcl::TBitmap>();
    if (method == rdNone) {
        result->Assign(bitmap);
        result->SetPixelFormat(vcl::pf24bit);
        return result;
    }
    TDIBReader reader(bitmap, vcl::pf24bit);
    const int32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
    PaletteHolder palette;
    switch (method) {
    case rdSystem20:
        // The stock palette is copied so the holder deletes only its own copy.
        palette.H = vcl::CopyPalette(win::AsPalette(win::GetStockObject(win::DEFAULT_PALETTE)));
        break;
    case rdHalftone256:
        palette.H = CreateScreenHalftonePalette();
        break;
    case rdSystemGray4:
        palette.H = CreateSystemGray4Palette();
        break;
    case rdBlackWhite:
        palette.H = CreateBlackWhitePalette();
        break;
    case rdGray256:
        palette.H = CreateGray256Palette();
        break;
    case rdWebSafe216:
        palette.H = CreateWebSafePalette();
        break;
    case rdOctree:
        // The colour count is 1 << bits clamped to 1..8: 4 gives 16, 0 gives 2, 12 gives 256.
        palette.H = BuildOctreePalette(reader, 1 << std::clamp(quantizeBits, 1, 8), 8, false);
        break;
    case rdOctreeWithSystem:
        palette.H = BuildOctreePaletteFromBitmap(bitmap, 256, 8, true);
        break;
    case rdGivenPalette:
        // A null given palette leaves TFastColorLookup empty, and the check below returns the
        // empty bitmap.
        palette.H = givenPalette ? vcl::CopyPalette(givenPalette) : nullptr;
        break;
    default:
        return result;
    }
    std::unique_ptr<TColorLookup> lookup;
    // These three palettes follow the order their lookups compute, so the lookups need no handle.
    if (method == rdBlackWhite)
        lookup = std::make_unique<TMonochromeLookup>();
    else if (method == rdGray256)
        lookup = std::make_unique<TGrayScaleLookup>();
    else if (method == rdWebSafe216)
        lookup = std::make_unique<TWebSafeColorLookup>();
    else
        lookup = std::make_unique<TFastColorLookup>(palette.H);
    if (lookup->GetColorCount() == 0 || width <= 0 || height <= 0)
        return result;
    std::unique_ptr<TDitherEngine> ditherer = MakeDitherer(dither, width, lookup.get());
    if (!ditherer)
        return result;
    {
        // The writer's block ends before result is returned; palette, declared earlier, is deleted
        // only after the writer is gone.
        TDIBWriter writer(result.get(), vcl::pf8bit, width, height, palette.H);
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* src = reader.RowPointer(y);
            uint8_t* dst = writer.RowPointer(y);
            // The column comes from the ditherer each pass, so the loop walks either direction and
            // ends when the column leaves the row.
            for (int32_t x = ditherer->GetScanColumn(); x >= 0 && x < width; x = ditherer->GetScanColumn()) {
                const uint8_t* p = src + size_t(x) * 3;
                uint8_t r, g, b;
                // 24-bit rows store blue, green, red; the index goes to column x, so right-to-left
                // rows land in place.
                dst[x] = ditherer->MapPixel(p[2], p[1], p[0], r, g, b);
            }
            ditherer->StartNextRow();
        }
    }
    return result;
}

} // namespace gif
