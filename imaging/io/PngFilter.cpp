#include "imaging/io/PngFilter.h"

#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKHelpers.h"
#include "imaging/core/IKMask.h"
#include "imaging/core/IKPixelUtils.h"
#include "imaging/io/CodecLibrary.h"
#include "imaging/io/IOCodecUtil.h"
#include "imaging/io/IOParams.h"
#include "platform/vcl/BmpFormat.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Icon.h"
#include "platform/vcl/ImageBudget.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/SysUtils.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace imaging {

namespace {

// libpng is opened when the first PNG is read or written (imaging/io/CodecLibrary.h). Every function of it
// the filter calls:
// clang-format off
#define LOOMWICK_PNG_CALLS(X)                                                                                          \
    X(png_create_info_struct) X(png_create_read_struct) X(png_create_write_struct) X(png_destroy_read_struct)         \
    X(png_destroy_write_struct) X(png_error) X(png_get_IHDR) X(png_get_PLTE) X(png_get_bKGD) X(png_get_channels)      \
    X(png_get_error_ptr) X(png_get_io_ptr) X(png_get_valid) X(png_get_x_pixels_per_meter)                             \
    X(png_get_y_pixels_per_meter) X(png_longjmp) X(png_read_end) X(png_read_info) X(png_read_row)                     \
    X(png_read_update_info) X(png_set_IHDR) X(png_set_PLTE) X(png_set_bKGD) X(png_set_bgr)                            \
    X(png_set_chunk_cache_max) X(png_set_chunk_malloc_max) X(png_set_compression_level) X(png_set_expand)             \
    X(png_set_filter) X(png_set_gray_to_rgb) X(png_set_interlace_handling) X(png_set_keep_unknown_chunks)             \
    X(png_set_longjmp_fn) X(png_set_pHYs) X(png_set_packing) X(png_set_read_fn) X(png_set_strip_16)                   \
    X(png_set_tRNS) X(png_set_user_limits) X(png_set_write_fn) X(png_write_end) X(png_write_info) X(png_write_row)
// clang-format on

// The soname of the interface png.h describes.
static_assert(PNG_LIBPNG_VER_SONUM == 16);
constexpr const char* PngLibraryName = "libpng16.so.16";

LOOMWICK_CODEC_LIBRARY(TPngCalls, Libpng, "PNG", PngLibraryName, LOOMWICK_PNG_CALLS)

constexpr const char* PngCreateError = "Error on creating PNG";

// Runs one step of libpng under its jump target: an error inside jumps back here and the step reports
// false. The steps are small lambdas without objects to destroy.
template <typename F> bool PngTry(png_structp png, F&& step) {
    // png_jmpbuf(png), through the opened library.
    if (setjmp(*Libpng().png_set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf))))
        return false;
    step();
    return true;
}

// ---- Reading ---------------------------------------------------------------------------------------------

struct TPngReadContext {
    vcl::TStream* Stream = nullptr;
    TIKProgressContext* Progress = nullptr;
};

void PngErrorCallback(png_structp png, png_const_charp message) {
    auto* ctx = static_cast<TPngReadContext*>(Libpng().png_get_error_ptr(png));
    if (ctx && ctx->Progress)
        ctx->Progress->SetAborting(message && *message ? message : "the PNG data cannot be decoded");
    Libpng().png_longjmp(png, 1);
}

void PngWarningCallback(png_structp, png_const_charp) {}

// Indexes past a PLTE shorter than the bit depth allows have no colour: libpng shows them black, and says
// nothing. The palette is filled up to 2^depth entries with a colour it does not hold, which then marks
// those pixels in the decoded rows; they are made black and the read says the file is damaged, as the BMP
// readers do.
struct TPngIndexMarker {
    bool Active = false;
    uint8_t B = 0, G = 0, R = 0;
    bool Found = false;

    // Called after png_read_info, before the transformations are set up.
    void Install(png_structp png, png_infop info, const png_color* palette, int count, int bitDepth) {
        const int full = 1 << bitDepth;
        if (count >= full)
            return;
        std::vector<png_color> filled(palette, palette + count);
        for (int k = 0; k < 256 && !Active; ++k) {
            const png_color c{0x5A, 0xA5, png_byte(k)};
            Active = std::none_of(filled.begin(), filled.end(), [&](const png_color& e) {
                return e.red == c.red && e.green == c.green && e.blue == c.blue;
            });
            if (Active) {
                R = c.red, G = c.green, B = c.blue;
                filled.resize(size_t(full), c);
            }
        }
        if (Active)
            Libpng().png_set_PLTE(png, info, filled.data(), full);
    }
    // A decoded row of B, G, R pixels (stride bytes apart).
    void Clear(uint8_t* row, uint32_t width, int stride) {
        if (!Active)
            return;
        for (uint32_t x = 0; x < width; ++x, row += stride)
            if (row[0] == B && row[1] == G && row[2] == R) {
                row[0] = row[1] = row[2] = 0;
                Found = true;
            }
    }
};

// A short read is an error: the library must never see bytes the file does not hold.
void PngReadDataCallback(png_structp png, png_bytep data, size_t length) {
    auto* ctx = static_cast<TPngReadContext*>(Libpng().png_get_io_ptr(png));
    size_t got = 0;
    try {
        while (got < length) {
            const auto chunk = int32_t(std::min<size_t>(length - got, 1u << 30));
            const int32_t n = ctx->Stream->Read(data + got, chunk);
            if (n <= 0)
                break;
            got += size_t(n);
        }
    } catch (...) {
        got = 0;
    }
    if (got != length)
        Libpng().png_error(png, "the file ends before its data does");
}

// What one read may cost inside libpng, set on every read before the header is read rather than left to
// how the library was built: sides, stored ancillary chunks and the bytes any chunk but IDAT may take.
constexpr png_uint_32 PngMaxSide = 1000000;
constexpr png_uint_32 PngMaxStoredChunks = 1000;
constexpr png_alloc_size_t PngMaxChunkBytes = 8000000;

// libpng reports a chunk over its byte limit as a warning and then allocates and clears the length the
// chunk claims anyway: a 50-byte file naming a 2 GB text chunk costs 2 GB. The chunks the reader never
// looks at, those whose length is free, are skipped unread instead (a few bytes at a time).
void PngSetReadLimits(png_structp png) {
    Libpng().png_set_user_limits(png, PngMaxSide, PngMaxSide);
    Libpng().png_set_chunk_cache_max(png, PngMaxStoredChunks);
    Libpng().png_set_chunk_malloc_max(png, PngMaxChunkBytes);
    static const png_byte unread[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0pCAL\0sCAL";
    Libpng().png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, unread, int(sizeof unread / 5));
}

struct TPngReader {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    ~TPngReader() {
        if (Png)
            Libpng().png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr);
    }
};

int32_t PngDpi(uint32_t pixelsPerMetre, int32_t fallback) {
    const auto dpi = int32_t(vcl::Round(pixelsPerMetre / 100.0 * 2.54));
    return dpi != 0 ? dpi : fallback;
}

// The 8-bit value of a background sample at the file's bit depth.
uint8_t PngSampleTo8(uint16_t v, int bitDepth) {
    if (bitDepth == 16)
        return uint8_t(v >> 8);
    if (bitDepth < 8)
        return uint8_t(std::min<uint32_t>(v, (1u << bitDepth) - 1) * 255 / ((1u << bitDepth) - 1));
    return uint8_t(v);
}

// ---- Writing ---------------------------------------------------------------------------------------------

struct TPngWriteContext {
    vcl::TStream* Stream = nullptr;
    TIKProgressContext* Progress = nullptr;
};

void PngWriteErrorCallback(png_structp png, png_const_charp) {
    Libpng().png_longjmp(png, 1);
}

void PngWriteDataCallback(png_structp png, png_bytep data, size_t length) {
    auto* ctx = static_cast<TPngWriteContext*>(Libpng().png_get_io_ptr(png));
    int32_t put = 0;
    try {
        put = ctx->Stream->Write(data, int32_t(length));
    } catch (...) {
        put = -1;
    }
    if (put != int32_t(length))
        ctx->Progress->SetAborting();
}

void PngFlushCallback(png_structp) {}

struct TPngWriter {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    ~TPngWriter() {
        if (Png)
            Libpng().png_destroy_write_struct(&Png, Info ? &Info : nullptr);
    }
};

} // namespace

bool IsPngStream(vcl::TStream* stream) {
    uint8_t sig[8] = {};
    const int32_t got = stream->Read(sig, 8);
    stream->Seek(-int64_t(std::max(got, 0)), vcl::soCurrent);
    // The first four bytes of the signature, as png_sig_cmp(sig, 0, 4) compares them, without opening
    // libpng for every file whose format is being found.
    static constexpr uint8_t PngSignature[4] = {137, 80, 78, 71};
    return got >= 4 && std::memcmp(sig, PngSignature, 4) == 0;
}

void DecodePngToBitmap(vcl::TStream* stream, TIKBitmap* bitmap, TIOParamsVals& params,
                       TIKProgressContext& progress, TIKReadMode mode, std::unique_ptr<TIKMask>& alphaMask,
                       TIKAlphaMode alphaMode) {
    TPngReadContext ctx{stream, &progress};
    TPngReader r;
    r.Png =
        Libpng().png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, PngErrorCallback, PngWarningCallback);
    if (!r.Png) {
        progress.SetAborting("the PNG library cannot be started");
        return;
    }
    r.Info = Libpng().png_create_info_struct(r.Png);
    if (!r.Info) {
        progress.SetAborting("the PNG library cannot be started");
        return;
    }
    Libpng().png_set_read_fn(r.Png, &ctx, PngReadDataCallback);
    PngSetReadLimits(r.Png);
    png_structp png = r.Png;
    png_infop info = r.Info;

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    if (!PngTry(png, [&] {
            Libpng().png_read_info(png, info);
            Libpng().png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr,
                                  nullptr);
        }))
        return;
    if (int64_t(width) * height > IOMaxImagePixels) {
        progress.SetAborting("the image of " + std::to_string(width) + " x " + std::to_string(height) +
                             " has more than " + std::to_string(IOMaxImagePixels) + " pixels");
        return;
    }
    const bool hasTrns = Libpng().png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // The file's palette, kept apart from libpng's, which TPngIndexMarker replaces.
    std::vector<png_color> palette;
    png_colorp filePalette = nullptr;
    int filePaletteCount = 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE &&
        Libpng().png_get_PLTE(png, info, &filePalette, &filePaletteCount))
        palette.assign(filePalette, filePalette + filePaletteCount);
    const int paletteCount = int(palette.size());

    // One-bit images stay one bit when their two colours are black and white (set bits white, inverted
    // for a white, black palette) and nothing is transparent; others decode to colour through the palette.
    bool oneBit = false, invert = false;
    if (bitDepth == 1 && !hasTrns) {
        if (colorType == PNG_COLOR_TYPE_GRAY) {
            oneBit = true;
        } else if (colorType == PNG_COLOR_TYPE_PALETTE && paletteCount == 2) {
            auto is = [&](int i, int v) {
                return palette[i].red == v && palette[i].green == v && palette[i].blue == v;
            };
            if (is(0, 0) && is(1, 255)) {
                oneBit = true;
            } else if (is(0, 255) && is(1, 0)) {
                oneBit = true;
                invert = true;
            }
        }
    }

    if (alphaMode == ikamIgnore) {
        png_color_16p background = nullptr;
        if (Libpng().png_get_bKGD(png, info, &background) && background) {
            const int depth = colorType == PNG_COLOR_TYPE_PALETTE ? 8 : bitDepth;
            params.PngBackground =
                TIKColorTriple{PngSampleTo8(background->blue, depth), PngSampleTo8(background->green, depth),
                               PngSampleTo8(background->red, depth)};
            if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
                const uint8_t g = PngSampleTo8(background->gray, bitDepth);
                params.PngBackground = TIKColorTriple{g, g, g};
            }
        }
    }

    int passes = 1;
    TPngIndexMarker marker;
    if (!PngTry(png, [&] {
            if (colorType == PNG_COLOR_TYPE_PALETTE && !oneBit)
                marker.Install(png, info, palette.data(), paletteCount, bitDepth);
            if (!oneBit) {
                // Everything else becomes 8-bit B,G,R, with alpha when the file has any.
                Libpng().png_set_expand(png);
                if (bitDepth == 16)
                    Libpng().png_set_strip_16(png);
                if (bitDepth < 8)
                    Libpng().png_set_packing(png);
                if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
                    Libpng().png_set_gray_to_rgb(png);
                Libpng().png_set_bgr(png);
            }
            passes = Libpng().png_set_interlace_handling(png);
            Libpng().png_read_update_info(png, info);
        }))
        return;

    params.Width = int32_t(width);
    params.Height = int32_t(height);
    params.BitsPerSample = bitDepth;
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        params.SamplesPerPixel = 1;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        params.SamplesPerPixel = 2;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        params.SamplesPerPixel = 4;
        break;
    default:
        params.SamplesPerPixel = 3;
        break;
    }
    params.DpiX = PngDpi(Libpng().png_get_x_pixels_per_meter(png, info), IKDefaultDpiX);
    params.DpiY = PngDpi(Libpng().png_get_y_pixels_per_meter(png, info), IKDefaultDpiY);
    params.FreeColorMap();
    if (colorType == PNG_COLOR_TYPE_PALETTE && paletteCount > 0) {
        TIKColorTriple* map = params.NewColorMap(paletteCount);
        for (int i = 0; i < paletteCount; ++i)
            map[i] = TIKColorTriple{palette[i].blue, palette[i].green, palette[i].red};
    }
    params.PngInterlaced = interlace != PNG_INTERLACE_NONE ? 1 : 0;
    if (mode == ikrmParamsOnly)
        return;

    // Deflate codes at most 1032 bytes a byte: a file far too small for its image is refused before the
    // image is allocated.
    const int fileChannels = colorType == PNG_COLOR_TYPE_RGB          ? 3
                             : colorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                             : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                      : 1;
    const int64_t rawSize = ((int64_t(width) * bitDepth * fileChannels + 7) / 8 + 1) * height;
    const int64_t available = stream->GetSize() - stream->GetPosition();
    if (rawSize > (available + 1024) * 1032) {
        progress.SetAborting("the image of " + std::to_string(width) + " x " + std::to_string(height) +
                             " is larger than its data can code");
        return;
    }
    // What the read holds, charged to the picture budget before any of it is allocated: the bitmap (palette
    // and gray pictures widened to 24 bits), the 8-bit alpha mask it keeps and a row of four channels.
    const int64_t held = vcl::ImageReadBytes(IKRowLength(width, oneBit ? 1 : 24), height) +
                         (alphaMode == ikamKeep ? vcl::ImageReadBytes(IKRowLength(width, 8), height) : 0) +
                         int64_t(width) * 4;
    if (!vcl::ImageReadFits(held)) {
        progress.SetAborting(IOImageTooLargeMessage);
        throw vcl::EInvalidGraphic(IOImageTooLargeMessage);
    }
    if (alphaMode == ikamKeep) {
        if (!alphaMask)
            alphaMask = std::make_unique<TIKMask>();
        alphaMask->Allocate(int32_t(width), int32_t(height), 8);
        alphaMask->Fill(255);
        alphaMask->SetFull(true);
    }
    // Rows read in one pass are each written or cleared here; the passes of an interlaced picture build on
    // a zeroed bitmap.
    if (passes == 1)
        bitmap->AllocateUncleared(int32_t(width), int32_t(height), oneBit ? ikbf1Bit : ikbf24Bit);
    else
        bitmap->Allocate(int32_t(width), int32_t(height), oneBit ? ikbf1Bit : ikbf24Bit);
    TIKRowClearer clearer(passes == 1 ? bitmap : nullptr);
    progress.RowsDone = 0;
    progress.PerRowStep = 100.0 / (double(height) * passes);
    const int channels = Libpng().png_get_channels(png, info);
    TIKMask* mask = alphaMode == ikamIgnore ? nullptr : alphaMask.get();
    std::vector<uint8_t> rowBuffer;
    if (channels == 4) {
        rowBuffer.resize(size_t(width) * 4);
        if (mask)
            mask->SetFull(false);
    }
    bool stopped = false;
    for (int pass = 0; pass < passes && !stopped; ++pass) {
        for (int32_t y = 0; y < int32_t(height); ++y) {
            clearer.Reach(y);
            uint8_t* row = bitmap->ScanLine(y);
            bool ok;
            if (channels == 4) {
                // An interlaced pass fills in some pixels of a row: the buffer starts from what earlier
                // passes stored for this very row.
                uint8_t* buf = rowBuffer.data();
                const uint8_t* alpha = mask ? mask->ScanLine(y) : nullptr;
                for (uint32_t x = 0; x < width; ++x) {
                    std::memcpy(buf + x * 4, row + x * 3, 3);
                    buf[x * 4 + 3] = alpha ? alpha[x] : 255;
                }
                ok = PngTry(png, [&] { Libpng().png_read_row(png, buf, nullptr); });
                uint8_t* alphaOut = mask ? mask->ScanLine(y) : nullptr;
                for (uint32_t x = 0; x < width; ++x) {
                    std::memcpy(row + x * 3, buf + x * 4, 3);
                    if (alphaOut)
                        alphaOut[x] = buf[x * 4 + 3];
                }
            } else {
                ok = PngTry(png, [&] { Libpng().png_read_row(png, row, nullptr); });
            }
            if (!ok) {
                stopped = true;
                break;
            }
            marker.Clear(row, width, 3);
            progress.AdvanceRows();
            if (progress.IsAborting()) {
                stopped = true;
                break;
            }
        }
    }
    clearer.Finish();
    if (invert)
        IKInvertBitmap(bitmap);
    if (marker.Found)
        progress.Warn(vcl::BmpIndexBeyondTableWarning);
    if (!progress.IsAborting())
        PngTry(png, [&] { Libpng().png_read_end(png, nullptr); });
}

void EncodeBitmapToPng(vcl::TStream* stream, TIKBitmap* bitmap, TIOParamsVals& params,
                       TIKProgressContext& progress, const TIKMask* alphaMask) {
    TPngWriteContext ctx{stream, &progress};
    TPngWriter w;
    w.Png = Libpng().png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngWriteErrorCallback,
                                             PngWarningCallback);
    if (!w.Png)
        throw vcl::EInvalidGraphic(PngCreateError);
    w.Info = Libpng().png_create_info_struct(w.Png);
    if (!w.Info)
        throw vcl::EInvalidGraphic(PngCreateError);
    png_structp png = w.Png;
    png_infop info = w.Info;
    Libpng().png_set_write_fn(png, &ctx, PngWriteDataCallback, PngFlushCallback);

    // The working bitmap.
    std::unique_ptr<TIKBitmap> copy;
    TIKBitmap* work = bitmap;
    bool twoColorPalette = false;
    TIKColorTriple color0{}, color1{255, 255, 255};
    if (params.BitsPerSample == 1) {
        if (bitmap->PixelFormat() != ikbf1Bit) {
            std::unique_ptr<TIKBitmap> color;
            TIKBitmap* src = bitmap;
            if (bitmap->PixelFormat() != ikbf24Bit) {
                color = IOCopyTo24Bit(bitmap);
                src = color.get();
            }
            copy = IOTwoColorBitmap(src, color0, color1);
            if (copy)
                twoColorPalette = !(color0 == TIKColorTriple{} && color1 == TIKColorTriple{255, 255, 255});
            else
                copy = IOCopyToOneBit(src);
            work = copy.get();
        }
    } else if (bitmap->PixelFormat() != ikbf24Bit) {
        copy = IOCopyTo24Bit(bitmap);
        work = copy.get();
    }
    const int32_t width = work->Width(), height = work->Height();
    const bool oneBit = work->PixelFormat() == ikbf1Bit;
    const bool maskUsed = alphaMask && !alphaMask->GetFull() && alphaMask->GetWidth() >= width &&
                          alphaMask->GetHeight() >= height && alphaMask->GetBitsPerPixel() == 8;

    // A one-bit working bitmap is written as one-bit gray (or a two-entry palette for two colours that are
    // not black and white), whatever the sample count says.
    int colorType, depth = 8;
    if (oneBit) {
        colorType = twoColorPalette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY;
        depth = 1;
    } else if (params.SamplesPerPixel == 1) {
        colorType = PNG_COLOR_TYPE_PALETTE;
    } else {
        colorType = maskUsed ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    }
    const bool paletted = colorType == PNG_COLOR_TYPE_PALETTE && !oneBit;

    std::unique_ptr<TIOPalette> quantizer;
    std::vector<png_color> pngPalette;
    if (paletted) {
        const int32_t bits = std::clamp(params.BitsPerSample, 1, 8);
        const int32_t n = std::min(1 << bits, 255);
        quantizer = std::make_unique<TIOPalette>(work, n);
        pngPalette.push_back({params.PngBackground.R, params.PngBackground.G, params.PngBackground.B});
        for (const TIKColorTriple& c : quantizer->Colors())
            pngPalette.push_back({c.R, c.G, c.B});
    } else if (twoColorPalette) {
        pngPalette = {{color0.R, color0.G, color0.B}, {color1.R, color1.G, color1.B}};
    }

    const TIKColorTriple twoColors[2] = {color0, color1};
    int passes = 1;
    const bool ok = PngTry(png, [&] {
        Libpng().png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colorType,
                              params.PngInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                              PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (!pngPalette.empty())
            Libpng().png_set_PLTE(png, info, pngPalette.data(), int(pngPalette.size()));
        if (paletted && maskUsed) {
            png_byte transparent = 0;
            Libpng().png_set_tRNS(png, info, &transparent, 1, nullptr);
        }
        Libpng().png_set_pHYs(
            png, info, png_uint_32(std::max<int64_t>(0, vcl::Round(params.DpiX * 100 / 2.54))),
            png_uint_32(std::max<int64_t>(0, vcl::Round(params.DpiY * 100 / 2.54))), PNG_RESOLUTION_METER);
        switch (params.PngFilter) {
        case ikpfNone:
            Libpng().png_set_filter(png, 0, PNG_FILTER_NONE);
            break;
        case ikpfSub:
            Libpng().png_set_filter(png, 0, PNG_FILTER_SUB);
            break;
        case ikpfPaeth:
            Libpng().png_set_filter(png, 0, PNG_FILTER_PAETH);
            break;
        default:
            break;
        }
        png_color_16 background{};
        if (paletted) {
            background.index = png_byte(quantizer->Index(params.PngBackground) + 1);
        } else if (twoColorPalette) {
            background.index = png_byte(IONearestIndex(twoColors, 2, params.PngBackground));
        } else if (colorType != PNG_COLOR_TYPE_GRAY) {
            background.red = params.PngBackground.R;
            background.green = params.PngBackground.G;
            background.blue = params.PngBackground.B;
        }
        Libpng().png_set_bKGD(png, info, &background);
        Libpng().png_set_compression_level(png, std::clamp(params.PngCompression, 0, 9));
        if (!oneBit)
            Libpng().png_set_bgr(png);
        Libpng().png_write_info(png, info);
        passes = Libpng().png_set_interlace_handling(png);
    });
    if (!ok)
        throw vcl::EInvalidGraphic(PngCreateError);

    progress.RowsDone = 0;
    progress.PerRowStep = height > 0 ? 100.0 / (double(passes) * height) : 0;
    std::vector<uint8_t> buffer;
    if (paletted)
        buffer.resize(size_t(width));
    else if (colorType == PNG_COLOR_TYPE_RGB_ALPHA)
        buffer.resize(size_t(width) * 4);
    bool stop = false;
    for (int pass = 0; pass < passes && !stop; ++pass) {
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = work->ScanLine(y);
            const uint8_t* out = row;
            if (paletted) {
                const uint8_t* alpha = maskUsed ? alphaMask->ScanLine(y) : nullptr;
                for (int32_t x = 0; x < width; ++x)
                    buffer[size_t(x)] =
                        alpha && alpha[x] < 255
                            ? 0
                            : uint8_t(quantizer->Index({row[x * 3], row[x * 3 + 1], row[x * 3 + 2]}) + 1);
                out = buffer.data();
            } else if (colorType == PNG_COLOR_TYPE_RGB_ALPHA) {
                const uint8_t* alpha = alphaMask->ScanLine(y);
                for (int32_t x = 0; x < width; ++x) {
                    std::memcpy(&buffer[size_t(x) * 4], row + x * 3, 3);
                    buffer[size_t(x) * 4 + 3] = alpha[x];
                }
                out = buffer.data();
            }
            if (!PngTry(png, [&] { Libpng().png_write_row(png, out); }))
                throw vcl::EInvalidGraphic(PngCreateError);
            progress.AdvanceRows();
            if (progress.IsAborting()) {
                stop = true;
                break;
            }
        }
    }
    if (!progress.IsAborting() && !PngTry(png, [&] { Libpng().png_write_end(png, nullptr); }))
        throw vcl::EInvalidGraphic(PngCreateError);
}

} // namespace imaging

namespace imaging {

namespace {

// Icon images stored as PNG files, for the class library's icon reader: 32-bit B, G, R, A pixels.
bool PngReadIconImage(const uint8_t* data, size_t size, vcl::TDibImage& image) {
    vcl::TReadOnlyMemoryStream stream(data, int64_t(size));
    TIKBitmap bitmap;
    TIOParamsVals params;
    std::atomic<bool> aborting{false};
    TIKProgressContext progress(aborting);
    std::unique_ptr<TIKMask> mask;
    DecodePngToBitmap(&stream, &bitmap, params, progress, ikrmImage, mask, ikamKeep);
    if (aborting || bitmap.Width() <= 0 || bitmap.Height() <= 0)
        return false;
    vcl::TDibFormat& f = image.Format;
    f.Width = bitmap.Width();
    f.Height = bitmap.Height();
    f.BitCount = 32;
    f.RedMask = 0xFF0000, f.GreenMask = 0xFF00, f.BlueMask = 0xFF;
    f.HasAlpha = true;
    image.Bits.assign(size_t(f.ImageBytes()), 0);
    const bool alpha = mask && !mask->GetFull();
    for (int32_t y = 0; y < f.Height; ++y) {
        uint8_t* out = image.TopRow(y);
        for (int32_t x = 0; x < f.Width; ++x) {
            const TIKColorTriple c = bitmap.PixelColor(x, y);
            out[4 * size_t(x)] = c.B;
            out[4 * size_t(x) + 1] = c.G;
            out[4 * size_t(x) + 2] = c.R;
            out[4 * size_t(x) + 3] = uint8_t(alpha ? mask->GetPixel(x, y) : 255);
        }
    }
    return true;
}

// Installed while the program starts, so that every icon the class library reads can be a PNG one.
[[maybe_unused]] const bool PngIconReaderInstalled = [] {
    vcl::IconPngReader = &PngReadIconImage;
    return true;
}();

} // namespace

} // namespace imaging
