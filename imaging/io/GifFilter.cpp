/*
 * Reads one chosen frame of a GIF stream into a TIKBitmap, along with its parameters, comments and
 * transparency, and writes a bitmap as a single-frame GIF. Reading walks the block sequence after
 * the header and global colour table and counts image descriptors. It decodes only the image at
 * GifImageIndex, through the installed LZW decoder, together with the graphic control extension
 * met just before it. Writing first finds the see-through pixels, then reduces the picture to at
 * most 256 colours while keeping the last entry for transparency. It then writes the header,
 * table, control extension, descriptor, LZW data, comments and trailer.
 */
#include "imaging/io/GifFilter.h"

#include "gif/GifTypes.h"
#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKMask.h"
#include "imaging/core/IKPixelUtils.h"
#include "imaging/io/IOCodecUtil.h"
#include "imaging/io/IOLzw.h"
#include "imaging/io/IOParams.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Streams.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace imaging {

namespace {

// Bytes of the GIF stream, every read checked against the stream's end.
struct TGifFilterInput {
    vcl::TStream* Stream;
    bool Ended = false;

    // Returns the next byte as 0..255, or -1 at the end of the stream, so callers can tell a zero
    // byte from the end.
    int32_t Byte() {
        uint8_t b = 0;
        if (Stream->Read(&b, 1) != 1) {
            Ended = true;
            return -1;
        }
        return b;
    }
    // Reads exactly n bytes. A short read marks the input ended and returns false; an n of zero or
    // less reads nothing and succeeds.
    bool Bytes(uint8_t* p, int32_t n) {
        if (n <= 0)
            return true;
        if (Stream->Read(p, n) != n) {
            Ended = true;
            return false;
        }
        return true;
    }
    // Skips data sub-blocks up to their terminator (or the end of the stream).
    void SkipSubBlocks() {
        for (;;) {
            const int32_t n = Byte();
            // A zero length byte is the terminator, and -1 is the end of the stream.
            if (n <= 0)
                return;
            const int64_t left = Stream->GetSize() - Stream->GetPosition();
            // A length longer than what remains means a cut-off file, so the position goes to the
            // end and every later read fails.
            if (n > left) {
                Stream->Seek(0, vcl::soEnd);
                Ended = true;
                return;
            }
            Stream->Seek(n, vcl::soCurrent);
        }
    }
    // Reads a table of the given number of R,G,B triples and stores each in the B,G,R member order
    // used by the bitmaps. A truncated table returns an empty vector, which callers treat as
    // failure.
    std::vector<TIKColorTriple> Table(int32_t entries) {
        std::vector<uint8_t> raw(size_t(entries) * 3);
        std::vector<TIKColorTriple> table;
        if (!Bytes(raw.data(), int32_t(raw.size())))
            return table;
        table.resize(size_t(entries));
        for (int32_t i = 0; i < entries; ++i)
            table[size_t(i)] = {raw[size_t(i) * 3 + 2], raw[size_t(i) * 3 + 1], raw[size_t(i) * 3]};
        return table;
    }
};

// Reads the image whose 9 descriptor bytes were just read, given its palette and that table's bit
// count. control holds the four data bytes of the graphic control extension: flags, little-endian
// delay and transparent index. Returns false when decoding must stop.
bool GifFilterDecodeImage(TGifFilterInput& in, const uint8_t* descriptor,
                          const std::vector<TIKColorTriple>& palette, int32_t tableBits,
                          const uint8_t control[4], TIKBitmap* bitmap, TIOParamsVals& params,
                          TIKProgressContext& progress, TIKReadMode mode, std::unique_ptr<TIKMask>& alphaMask,
                          TIKAlphaMode alphaMode) {
    progress.Report(30);
    if (progress.IsAborting())
        return false;
    // Descriptor bytes: left, top, width and height as little-endian 16-bit values, then a flags
    // byte whose 0x40 bit marks interlacing.
    const int32_t width = IOGetLE16(descriptor + 4), height = IOGetLE16(descriptor + 6);
    const bool interlaced = (descriptor[8] & 0x40) != 0;
    // Without a graphic control extension, control stays all zero: no transparency, delay 0, index
    // 0.
    const bool transparent = (control[0] & 1) != 0;
    const int32_t transparentIndex = control[3];
    // A transparent index outside the palette gives a default-constructed colour.
    params.GifTransparentColor =
        transparentIndex < int32_t(palette.size()) ? palette[size_t(transparentIndex)] : TIKColorTriple{};
    params.GifXPosition = IOGetLE16(descriptor);
    params.GifYPosition = IOGetLE16(descriptor + 2);
    params.Width = width;
    params.Height = height;
    params.GifDelay = IOGetLE16(control + 1);
    params.GifTransparent = transparent ? 1 : 0;
    params.GifInterlaced = interlaced ? 1 : 0;

    std::vector<uint8_t> pixels;
    if (mode == ikrmParamsOnly) {
        // For a parameters-only read, the LZW data is stepped over without decoding it.
        in.Stream->Seek(1, vcl::soCurrent); // the code size byte
        in.SkipSubBlocks();
    } else {
        // An image without pixels or without any colour table cannot be shown. The GIF codec's memory
        // rule bounds the image by what the data left in the stream can produce, so a tiny file cannot
        // make the reader allocate a huge image.
        const int64_t pixelCount = int64_t(width) * height;
        const int64_t available = in.Stream->GetSize() - in.Stream->GetPosition();
        int64_t budgetUsed = 0;
        if (width == 0 || height == 0) {
            progress.SetAborting("the image is empty (width or height 0)");
            return false;
        }
        if (palette.empty()) {
            progress.SetAborting("the image has no colour table (neither global nor local)");
            return false;
        }
        if (pixelCount > IOMaxImagePixels || !gif::GifChargeFramePixels(pixelCount, available, budgetUsed)) {
            progress.SetAborting("the image of " + std::to_string(width) + " x " + std::to_string(height) +
                                 " is larger than its data can fill");
            return false;
        }
        TGifLzwDecoderProc decoder = params.EffectiveGifLzwDecoder();
        if (!decoder) {
            progress.SetAborting("no LZW decoder is installed");
            return false;
        }
        pixels.resize(size_t(width) * size_t(height));
        const int64_t before = in.Stream->GetPosition();
        // The library's own decoder also tells how much of the image the data filled.
        int64_t produced = pixelCount;
        const bool ok =
            decoder == &IOGifLzwDecode
                ? IOGifLzwDecodeCounted(in.Stream, height, width, interlaced, pixels.data(), produced)
                : decoder(in.Stream, height, width, interlaced, pixels.data());
        // A decoder that consumed no byte counts as failing, whatever it returned.
        if (in.Stream->GetPosition() == before || !ok) {
            progress.SetAborting("the image data (LZW codes) cannot be decoded");
            return false;
        }
        // Only the library's decoder can lower produced; with any other decoder it stays at
        // pixelCount and no warning is given.
        if (produced < pixelCount)
            progress.Warn("the image data ends before the image is full (" + std::to_string(produced) +
                          " of " + std::to_string(pixelCount) + " pixels)");
        progress.Report(70);
        if (progress.IsAborting())
            return false;
    }
    // The colour map and depth are set in both modes, so a parameters-only read still reports the
    // palette.
    TIKColorTriple* map = params.NewColorMap(int32_t(palette.size()));
    std::copy(palette.begin(), palette.end(), map);
    params.BitsPerSample = tableBits;
    if (mode == ikrmParamsOnly)
        return true;

    const TIKColorTriple black{}, white{255, 255, 255};
    // Only a one-bit table of exactly black then white gives a 1-bit bitmap. Any other table, even
    // one with two colours, gives 24 bits.
    const bool oneBit = tableBits == 1 && palette.size() == 2 && palette[0] == black && palette[1] == white;
    bitmap->Allocate(width, height, oneBit ? ikbf1Bit : ikbf24Bit);
    TIKMask* mask = nullptr;
    // With ikamKeep, the mask starts fully opaque and flagged full. It loses both only where a
    // transparent pixel appears.
    if (alphaMode == ikamKeep) {
        if (!alphaMask)
            alphaMask = std::make_unique<TIKMask>();
        alphaMask->Allocate(width, height, 8);
        alphaMask->Fill(255);
        alphaMask->SetFull(true);
        mask = alphaMask.get();
    }
    const auto paletteCount = int32_t(palette.size());
    bool badIndex = false;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = pixels.data() + size_t(y) * size_t(width);
        uint8_t* row = bitmap->ScanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t index = src[x];
            if (index >= paletteCount)
                badIndex = true;
            if (oneBit) {
                // Only index 1 sets the bit. Every other index, out-of-range ones included, clears
                // it as index 0 would.
                IKPutBit(row, x, index == 1);
            } else {
                const TIKColorTriple c = index < paletteCount ? palette[size_t(index)] : TIKColorTriple{};
                row[x * 3] = c.B;
                row[x * 3 + 1] = c.G;
                row[x * 3 + 2] = c.R;
            }
        }
        // The raw index is compared, so see-through pixels are found even when the transparent
        // index lies beyond the palette.
        if (mask && transparent) {
            uint8_t* alpha = mask->ScanLine(y);
            for (int32_t x = 0; x < width; ++x)
                if (src[x] == transparentIndex) {
                    alpha[x] = 0;
                    mask->SetFull(false);
                }
        }
    }
    // Indexes beyond the colour table: the file is damaged (those pixels were made black).
    if (badIndex)
        progress.Warn("pixel indexes beyond the colour table (shown black)");
    return true;
}

// The pixels a written GIF shows see-through, one byte each (non-zero: see-through), or none at all: without
// the transparency flag none; else those the bitmap's alpha channel leaves wholly see-through (alpha 0), or,
// for a bitmap without one, those of exactly the transparent colour. A picture read from a GIF has the
// alpha its transparent index gave; the colour only names the entry and must hide no opaque pixel near it.
std::vector<uint8_t> GifSeeThroughPixels(TIKBitmap* bitmap, const TIOParamsVals& params) {
    // For example, a 4 x 3 picture gives 12 bytes, where byte y*4+x belongs to pixel (x, y).
    const int32_t width = bitmap->Width(), height = bitmap->Height();
    std::vector<uint8_t> clear;
    // An empty vector means the written file has no transparency.
    if (!params.GifTransparent || width <= 0 || height <= 0)
        return clear;
    clear.assign(size_t(width) * size_t(height), 0);
    bool any = false;
    TIKBitmap* alpha = bitmap->HasAlphaChannel() ? bitmap->GetAlphaChannel() : nullptr;
    // An alpha channel whose size differs from the bitmap's is ignored, and the colour key decides
    // instead.
    if (alpha && (alpha->Width() != width || alpha->Height() != height))
        alpha = nullptr;
    const TIKColorTriple key = params.GifTransparentColor;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = clear.data() + size_t(y) * size_t(width);
        // 8-bit grey alpha is read from its rows directly. Any other alpha format goes through
        // PixelColor, with the green component taken as the alpha value.
        if (alpha && alpha->PixelFormat() == ikbf8BitGray) {
            const uint8_t* a = alpha->ScanLine(y);
            for (int32_t x = 0; x < width; ++x)
                out[x] = a[x] == 0;
        } else if (alpha) {
            for (int32_t x = 0; x < width; ++x)
                out[x] = alpha->PixelColor(x, y).G == 0;
        } else if (bitmap->PixelFormat() == ikbf24Bit) {
            const uint8_t* row = bitmap->ScanLine(y);
            for (int32_t x = 0; x < width; ++x)
                out[x] = row[x * 3] == key.B && row[x * 3 + 1] == key.G && row[x * 3 + 2] == key.R;
        } else {
            for (int32_t x = 0; x < width; ++x)
                out[x] = bitmap->PixelColor(x, y) == key;
        }
        // A result with no see-through pixel is returned empty, so the writer then adds no
        // transparency.
        any = any || std::find(out, out + width, 1) != out + width;
    }
    if (!any)
        clear.clear();
    return clear;
}

// Paints the see-through pixels of a 24-bit copy with the colour of an opaque one, so that the colour
// reduction spends no entry on what nobody sees.
void GifHideSeeThroughColors(TIKBitmap* copy24, const std::vector<uint8_t>& seeThrough) {
    const int32_t width = copy24->Width(), height = copy24->Height();
    // The first opaque pixel in row order gives the fill colour. When every pixel is see-through,
    // the copy is left as it is.
    const auto opaque = std::find(seeThrough.begin(), seeThrough.end(), 0);
    if (opaque == seeThrough.end())
        return;
    const auto at = size_t(opaque - seeThrough.begin());
    // at is a flat pixel index: with width 10, at 23 is row 2, column 3, at byte offset 9 of that
    // row.
    const uint8_t* from = copy24->ScanLine(int32_t(at / size_t(width))) + (at % size_t(width)) * 3;
    const uint8_t fill[3] = {from[0], from[1], from[2]};
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = copy24->ScanLine(y);
        const uint8_t* clear = seeThrough.data() + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x)
            if (clear[x])
                std::memcpy(row + x * 3, fill, 3);
    }
}

} // namespace

// imageCount receives the number of image descriptors met before the walk stopped. The global
// table, screen size and background go into params before any image is read.
void DecodeGifToBitmap(vcl::TStream* stream, TIKBitmap* bitmap, int32_t& imageCount, TIOParamsVals& params,
                       TIKProgressContext& progress, TIKReadMode mode, std::unique_ptr<TIKMask>& alphaMask,
                       TIKAlphaMode alphaMode) {
    imageCount = 0;
    progress.Report(0);
    if (progress.IsAborting())
        return;
    TGifFilterInput in{stream};
    uint8_t control[4] = {};
    uint8_t header[13];
    // The 13 header bytes hold the signature and version (6 bytes), the screen width and height,
    // the packed flags, the background index and the aspect ratio.
    if (!in.Bytes(header, 13) || header[0] != 'G' || header[1] != 'I' || header[2] != 'F') {
        progress.SetAborting("the file does not start with a GIF header");
        return;
    }
    // GifVersion keeps the six signature bytes followed by a trailing NUL.
    params.GifVersion.assign(reinterpret_cast<const char*>(header), 6);
    params.GifVersion.push_back('\0');
    params.GifScreenWidth = IOGetLE16(header + 6);
    params.GifScreenHeight = IOGetLE16(header + 8);
    params.GifAspectRatio = header[12];
    params.DpiX = IKDefaultDpiX;
    params.DpiY = IKDefaultDpiY;
    params.SamplesPerPixel = 1;
    std::vector<TIKColorTriple> global;
    int32_t globalBits = 0;
    // Bit 0x80 flags a global table of 2^(n+1) entries, where n is the low three bits; for
    // example, low bits 7 give 8 bits and 256 entries.
    if (header[10] & 0x80) {
        globalBits = (header[10] & 7) + 1;
        global = in.Table(1 << globalBits);
        if (global.empty()) {
            progress.SetAborting("the global colour table is truncated");
            return;
        }
        // A background index beyond the table leaves GifBackground unchanged.
        if (header[11] < global.size())
            params.GifBackground = global[header[11]];
    }
    if (stream->GetPosition() >= stream->GetSize()) {
        progress.SetAborting("the file ends after its header: it holds no image");
        return;
    }
    bool selectedRead = false;
    while (!progress.IsAborting()) {
        const int32_t b = in.Byte();
        // 0x3B is the trailer; the end of the stream also stops the walk.
        if (b < 0 || b == 0x3B)
            break;
        if (b == 0x21) {
            const int32_t label = in.Byte();
            // A graphic control extension is kept only while the count equals the wanted index, so
            // it belongs to the wanted image. Those of other frames fall through to the generic
            // skip below.
            if (label == 0xF9 && imageCount == params.GifImageIndex) {
                uint8_t block[6];
                // The six bytes are the size byte (4), the flags, the delay low and high bytes,
                // the transparent index, and normally the terminator.
                if (!in.Bytes(block, 6))
                    break;
                std::memcpy(control, block + 1, 4);
                if (block[5] != 0) // more sub-blocks than the four bytes
                    in.SkipSubBlocks();
            } else if (label == 0xFE) {
                // The sub-blocks of one comment extension make one text, up to its first NUL.
                std::string text;
                bool ended = false;
                for (;;) {
                    const int32_t n = in.Byte();
                    if (n <= 0)
                        break;
                    std::string part(size_t(n), '\0');
                    if (!in.Bytes(reinterpret_cast<uint8_t*>(part.data()), n))
                        break;
                    // Sub-blocks after the first NUL are still read in full so the stream stays in
                    // step; only their text is dropped.
                    if (!ended) {
                        const size_t nul = part.find('\0');
                        text += part.substr(0, nul);
                        ended = nul != std::string::npos;
                    }
                }
                if (!text.empty())
                    params.GifComments.push_back(text);
            } else if (label >= 0) {
                in.SkipSubBlocks();
            }
        } else if (b == 0x2C) {
            uint8_t descriptor[9];
            if (!in.Bytes(descriptor, 9))
                break;
            std::vector<TIKColorTriple> local;
            int32_t localBits = 0;
            if (descriptor[8] & 0x80) {
                localBits = (descriptor[8] & 7) + 1;
                local = in.Table(1 << localBits);
                // A truncated local table ends the walk. Unless the wanted image was already read,
                // selectedRead stays false and the read fails below.
                if (local.empty())
                    break;
            }
            // A local table takes precedence over the global one, together with its own bit count.
            if (imageCount == params.GifImageIndex) {
                selectedRead = true;
                const bool useLocal = !local.empty();
                if (!GifFilterDecodeImage(in, descriptor, useLocal ? local : global,
                                          useLocal ? localBits : globalBits, control, bitmap, params,
                                          progress, mode, alphaMask, alphaMode))
                    break;
            } else {
                // Images other than the wanted one skip their code-size byte and data sub-blocks.
                in.Stream->Seek(1, vcl::soCurrent);
                in.SkipSubBlocks();
            }
            ++imageCount;
        }
        // Any other byte is ignored.
    }
    // After the wanted image the walk goes on, so the count covers every image up to the trailer,
    // the end of the stream, or a failure.
    params.GifImageCount = imageCount;
    // An index beyond the file's images gives its counts and comments, but no image: that is a failure.
    if (!selectedRead)
        progress.SetAborting(imageCount == 0
                                 ? std::string("the file holds no image")
                                 : "image " + std::to_string(params.GifImageIndex) +
                                       " was asked for; the file holds " + std::to_string(imageCount));
    if (!progress.IsAborting())
        progress.Report(100);
}

// Opens the file for reading while denying others write access, and reads the full image rather
// than only its parameters.
void DecodeGifFileToBitmap(const std::string& fileName, TIKBitmap* bitmap, int32_t& imageCount,
                           TIOParamsVals& params, TIKProgressContext& progress,
                           std::unique_ptr<TIKMask>& alphaMask, TIKAlphaMode alphaMode) {
    vcl::TFileStream stream(fileName, vcl::fmOpenRead | vcl::fmShareDenyWrite);
    DecodeGifToBitmap(&stream, bitmap, imageCount, params, progress, ikrmImage, alphaMask, alphaMode);
}

// Writes a GIF of one frame from the stream's position. The depth comes from BitsPerSample, and
// the frame's place, screen size, delay, interlacing, background, transparent colour and comments
// come from params.
void EncodeBitmapToGif(vcl::TStream* stream, TIKBitmap* bitmap, TIOParamsVals& params,
                       TIKProgressContext& progress) {
    progress.Report(0);
    if (progress.IsAborting())
        return;
    const int32_t width = bitmap->Width(), height = bitmap->Height();
    // Before a byte is written, so that a safe save leaves nothing.
    IORefuseBeyondSize(width, height, GifMaxImageDimension, GifMaxImageDimension, "GIF", progress);
    bool aborting = false;
    // Each write goes through IKWriteStreamChecked with the shared aborting flag. Once that flag
    // is set, progress is put into its aborting state as well.
    auto write = [&](const void* data, size_t count) {
        if (count > 0)
            IKWriteStreamChecked(stream, aborting, data, int32_t(count));
        if (aborting)
            progress.SetAborting();
    };
    // The see-through pixels get the table's last entry, which no other pixel takes: the transparent index
    // then hides nothing that was opaque. One bit would leave a single colour beside it, so such a picture
    // is written with two at least.
    const std::vector<uint8_t> seeThrough = GifSeeThroughPixels(bitmap, params);
    const bool transparent = !seeThrough.empty();
    // BitsPerSample is clamped to 1..8 and raised to 2 when there is transparency. For example, 1
    // with transparency gives 2 bits, 4 colours and transparent index 3.
    const int32_t bits = std::max(std::clamp(params.BitsPerSample, 1, 8), transparent ? 2 : 1);
    const int32_t colors = 1 << bits;
    const int32_t transparentIndex = transparent ? colors - 1 : 0;
    std::vector<TIKColorTriple> palette(size_t(colors), TIKColorTriple{});
    std::vector<uint8_t> indexes(size_t(width) * size_t(height));
    std::unique_ptr<TIOPalette> quantizer;
    {
        std::unique_ptr<TIKBitmap> converted;
        TIKBitmap* source = bitmap;
        // One bit happens only without transparency. palette[0] and palette[1] are handed to
        // IOTwoColorBitmap; if it returns nothing, they are reset to black and white and
        // IOCopyToOneBit makes the copy.
        if (bits == 1) {
            palette[1] = {255, 255, 255};
            if (bitmap->PixelFormat() != ikbf1Bit) {
                std::unique_ptr<TIKBitmap> color;
                TIKBitmap* c24 = bitmap;
                if (bitmap->PixelFormat() != ikbf24Bit) {
                    color = IOCopyTo24Bit(bitmap);
                    c24 = color.get();
                }
                converted = IOTwoColorBitmap(c24, palette[0], palette[1]);
                if (!converted) {
                    palette[0] = {};
                    palette[1] = {255, 255, 255};
                    converted = IOCopyToOneBit(c24);
                }
                source = converted.get();
            }
        } else if (bitmap->PixelFormat() != ikbf24Bit || transparent) {
            converted = IOCopyTo24Bit(bitmap);
            source = converted.get();
        }
        if (transparent)
            GifHideSeeThroughColors(source, seeThrough);
        // Only 24-bit sources are quantised. With transparency the reduction gets one colour
        // fewer, so the last entry stays free; a 1-bit source leaves quantizer null.
        if (source->PixelFormat() == ikbf24Bit) {
            quantizer = std::make_unique<TIOPalette>(source, transparent ? colors - 1 : colors);
            const std::vector<TIKColorTriple>& reduced = quantizer->Colors();
            std::copy(reduced.begin(), reduced.end(), palette.begin());
        }
        if (transparent)
            palette[size_t(transparentIndex)] = params.GifTransparentColor;
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = source->ScanLine(y);
            uint8_t* out = indexes.data() + size_t(y) * size_t(width);
            const uint8_t* clear = transparent ? seeThrough.data() + size_t(y) * size_t(width) : nullptr;
            // Each index is the transparent one for see-through pixels, else the quantiser's
            // nearest entry, else the bit value of the 1-bit source.
            for (int32_t x = 0; x < width; ++x)
                out[x] = clear && clear[x]
                             ? uint8_t(transparentIndex)
                         : quantizer ? uint8_t(quantizer->Index({row[x * 3], row[x * 3 + 1], row[x * 3 + 2]}))
                                     : uint8_t(IKTestBit(row, x) ? 1 : 0);
        }
    }
    // Maps a colour to a table index: through the quantiser when one was built, else as the
    // nearest entry of the table.
    auto indexOf = [&](TIKColorTriple c) {
        return quantizer ? quantizer->Index(c) : IONearestIndex(palette.data(), colors, c);
    };
    progress.Report(30);
    if (progress.IsAborting())
        return;

    uint8_t header[13] = {};
    // A stored version of at least six characters beginning with GIF is kept; anything else
    // becomes GIF89a, the version with extension blocks.
    const std::string version = params.GifVersion.size() >= 6 && params.GifVersion.compare(0, 3, "GIF") == 0
                                    ? params.GifVersion.substr(0, 6)
                                    : std::string("GIF89a");
    std::memcpy(header, version.data(), 6);
    // The frame keeps the place a read gave it, and the logical screen holds the whole frame there: the
    // screen of the file it came from when that is larger, else the frame's place plus its size. A place
    // the 16-bit screen cannot hold with the frame is moved in just far enough.
    const int32_t left = std::clamp(params.GifXPosition, 0, std::max(0, 0xFFFF - width));
    const int32_t top = std::clamp(params.GifYPosition, 0, std::max(0, 0xFFFF - height));
    const int32_t screenWidth = std::clamp(std::max(left + width, params.GifScreenWidth), 0, 0xFFFF);
    const int32_t screenHeight = std::clamp(std::max(top + height, params.GifScreenHeight), 0, 0xFFFF);
    header[6] = uint8_t(screenWidth);
    header[7] = uint8_t(screenWidth >> 8);
    header[8] = uint8_t(screenHeight);
    header[9] = uint8_t(screenHeight >> 8);
    // Packed flags: a global table present (0x80), the colour resolution bits-1 in bits 4..6 and
    // the table size bits-1 in bits 0..2. For example, 8 bits give 0xF7.
    header[10] = uint8_t(0x80 + (bits - 1) * 16 + (bits - 1));
    header[11] = uint8_t(indexOf(params.GifBackground));
    write(header, 13);
    std::vector<uint8_t> table;
    // The file stores R,G,B order, the reverse of the member order.
    for (const TIKColorTriple& c : palette)
        table.insert(table.end(), {c.R, c.G, c.B});
    write(table.data(), table.size());
    // Flags value 8 is disposal method 2 (restore to background), plus 1 for transparency. Then
    // come the little-endian delay, the transparent index and the block terminator.
    const uint8_t control[8] = {0x21,
                                0xF9,
                                4,
                                uint8_t((transparent ? 1 : 0) + 8),
                                uint8_t(params.GifDelay),
                                uint8_t(params.GifDelay >> 8),
                                uint8_t(transparentIndex),
                                0};
    write(control, 8);
    // The descriptor flags hold no local table, only 0x40 when the frame is interlaced.
    const uint8_t descriptor[10] = {0x2C,
                                    uint8_t(left),
                                    uint8_t(left >> 8),
                                    uint8_t(top),
                                    uint8_t(top >> 8),
                                    uint8_t(width),
                                    uint8_t(width >> 8),
                                    uint8_t(height),
                                    uint8_t(height >> 8),
                                    uint8_t(params.GifInterlaced ? 0x40 : 0)};
    write(descriptor, 10);
    progress.Report(70);
    if (progress.IsAborting())
        return;
    TGifLzwEncoderProc encoder = params.EffectiveGifLzwEncoder();
    // A missing encoder or a failed encoding aborts, and the bytes already written stay in the
    // stream.
    if (!encoder || !encoder(stream, height, width, params.GifInterlaced != 0, indexes.data(), bits)) {
        progress.SetAborting();
        return;
    }
    // Comments: one extension a line, in sub-blocks of at most 255 bytes; an empty extension without any.
    std::vector<uint8_t> tail;
    bool anyComment = false;
    for (const std::string& line : params.GifComments) {
        if (line.empty())
            continue;
        anyComment = true;
        tail.insert(tail.end(), {0x21, 0xFE});
        for (size_t at = 0; at < line.size(); at += 255) {
            const size_t n = std::min<size_t>(255, line.size() - at);
            tail.push_back(uint8_t(n));
            tail.insert(tail.end(), line.begin() + ptrdiff_t(at), line.begin() + ptrdiff_t(at + n));
        }
        tail.push_back(0);
    }
    if (!anyComment)
        tail.insert(tail.end(), {0x21, 0xFE, 0});
    // 0x3B is the trailer that closes the file.
    tail.push_back(0x3B);
    write(tail.data(), tail.size());
    progress.Report(100);
}

// Throwing EAbort inside the callback makes SaveFileSafely give up the save. The exception is
// caught here and turned back into the aborting state.
void EncodeBitmapToGifFile(const std::string& fileName, TIKBitmap* bitmap, TIOParamsVals& params,
                           TIKProgressContext& progress) {
    try {
        vcl::SaveFileSafely(fileName, [&](vcl::TStream& stream) {
            EncodeBitmapToGif(&stream, bitmap, params, progress);
            if (progress.IsAborting())
                throw vcl::EAbort();
        });
    } catch (const vcl::EAbort&) {
        progress.SetAborting();
    }
}

} // namespace imaging
