/*
 * Reads and writes Windows BMP files. DecodeBmpToBitmap parses the 14-byte file header and either
 * a 12-byte core header or a larger information header, and gathers bit-field masks and the colour
 * table into params. It refuses what it cannot decode through BmpUnsupportedReason and checks the
 * data size and memory budget. It then decodes rows, bottom-up or top-down for a negative height,
 * into a 24-bit or 1-bit TIKBitmap with an optional alpha mask; run-length data goes through
 * BmpDecodeRle and TBmpRleTarget. EncodeBitmapToBmp writes placeholder headers, a palette and
 * bottom-up rows, run-length coded through TBmpRleWriter when asked, then rewrites the headers
 * with the final sizes and offsets. Failures and warnings both travel through the
 * TIKProgressContext.
 */
#include "imaging/io/BmpFilter.h"

#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKMask.h"
#include "imaging/core/IKPixelUtils.h"
#include "imaging/io/IOCodecUtil.h"
#include "imaging/io/IOParams.h"
#include "platform/vcl/BmpFormat.h"
#include "platform/vcl/ImageBudget.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace imaging {

namespace {

// The file header: "BM", then the file size at byte 2 and the pixel data offset at byte 10, all
// read and written here.
constexpr int32_t BmpFileHeaderSize = 14;
constexpr int64_t BmpMaxHeaderSize = 1 << 16; // larger information headers are not BMP files

// Why a header the reader cannot decode is refused.
std::string BmpUnsupportedReason(int64_t width, int64_t height, int32_t bits, uint32_t compression,
                                 bool topDown) {
    // Checks run in this order and the first that matches gives the reason, so a 0 x 0 RLE file
    // reports its size. They follow the supported test in DecodeBmpToBitmap; the last line covers
    // what remains, such as 2 bits with compression 0.
    if (width <= 0 || height <= 0)
        return "the size " + std::to_string(width) + " x " + std::to_string(height) + " is not valid";
    if (width * height > IOMaxImagePixels)
        return "the picture has more than " + std::to_string(IOMaxImagePixels) + " pixels";
    if ((compression == 1 || compression == 2) && topDown)
        return "compressed bitmaps cannot be stored top-down";
    if (compression == 1 && bits != 8)
        return "RLE8 needs 8 bits per pixel";
    if (compression == 2 && bits != 4)
        return "RLE4 needs 4 bits per pixel";
    if ((compression == 3 || compression == 6) && bits != 16 && bits != 32)
        return "bit fields need 16 or 32 bits per pixel";
    if (compression == 4 || compression == 5)
        return "embedded JPEG or PNG data is not supported";
    if (compression > 6)
        return "unknown compression " + std::to_string(compression);
    return std::to_string(bits) + " bits per pixel are not supported";
}

// Reads count bytes; false when the stream holds fewer.
bool BmpReadAll(vcl::TStream* stream, void* buffer, int64_t count) {
    auto* p = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        // Reads go in chunks of at most 2^30 bytes so each count fits Read's int32_t; a read that
        // returns 0 or less ends with false.
        const auto chunk = int32_t(std::min<int64_t>(count, 1 << 30));
        const int32_t got = stream->Read(p, chunk);
        if (got <= 0)
            return false;
        p += got;
        count -= got;
    }
    return true;
}

// One colour channel of a bit-field pixel: the field shifted down and widened or narrowed to 8 bits. A
// narrow field is widened by repeating its bits below themselves, so that its largest value reads as 255
// (five bits: v << 3 | v >> 2) and the steps between values stay even.
struct TBmpField {
    uint32_t Mask = 0;
    int32_t Shift = 0;
    int32_t Width = 0;
    explicit TBmpField(uint32_t mask = 0) : Mask(mask) {
        if (mask == 0)
            return;
        // Shift finds the lowest set bit; the loop ends because a zero mask has already returned.
        while (!((mask >> Shift) & 1))
            ++Shift;
        Width = IKBitFieldWidth(mask);
    }
    uint8_t Get(uint32_t v) const {
        if (Width == 0)
            return 0;
        const uint32_t field = (v & Mask) >> Shift;
        // A field of 8 bits or more keeps its top 8: a 10-bit field at 1023 reads 255.
        if (Width >= 8)
            return uint8_t(field >> (Width - 8));
        uint32_t wide = field << (8 - Width);
        // Each pass doubles the bits filled: a 1-bit field of 1 goes 128, 192, 240, 255; a 5-bit
        // 31 stops after one pass as 248 | 7 = 255.
        for (int32_t filled = Width; filled < 8; filled *= 2)
            wide |= wide >> filled;
        return uint8_t(wide);
    }
};

// Writes decoded run-length indexes into a 24-bit bitmap. Row starts at Height - 1 because the
// data begins with the bottom row; a pixel whose column or row lies outside the picture only
// advances Column.
struct TBmpRleTarget {
    TIKBitmap* Bitmap;
    TIKProgressContext& Progress;
    const TIKColorTriple* Palette;
    int32_t PaletteCount;
    int32_t Width, Height;
    int32_t Row; // top-down index of the current row
    int32_t Column = 0;
    bool BadIndex = false;

    void Put(int32_t index) {
        if (Column >= 0 && Column < Width && Row >= 0 && Row < Height) {
            // An index past the colour table writes black and sets BadIndex, which becomes a
            // single warning at the end.
            TIKColorTriple c{};
            if (index < PaletteCount)
                c = Palette[index];
            else
                BadIndex = true;
            uint8_t* p = Bitmap->ScanLine(Row) + Column * 3;
            p[0] = c.B;
            p[1] = c.G;
            p[2] = c.R;
        }
        ++Column;
    }
    // False when Aborting is set. Ending the top row leaves Row below 0: the caller checks what follows.
    bool EndOfRow() {
        --Row;
        Column = 0;
        if (Row < 0)
            return true;
        if (Progress.OnProgress)
            Progress.OnProgress(Progress.Sender, int32_t((Height - Row) * Progress.PerRowStep));
        return !Progress.IsAborting();
    }
};

bool BmpDecodeRle(TIKBitmap* bitmap, const uint8_t* data, int64_t dataSize, TIKProgressContext& progress,
                  const TIKColorTriple* palette, int32_t paletteCount, bool fourBit) {
    TBmpRleTarget t{
        bitmap, progress, palette, paletteCount, bitmap->Width(), bitmap->Height(), bitmap->Height() - 1};
    // Pixels the data skips (end of row, delta, end of bitmap) show colour 0, as they do in the class
    // library's reader, which keeps their index 0.
    const TIKColorTriple skipped = paletteCount > 0 ? palette[0] : TIKColorTriple{};
    // Every row is prefilled, so rows the data never reaches also keep colour 0.
    for (int32_t y = 0; y < t.Height; ++y) {
        uint8_t* p = bitmap->ScanLine(y);
        for (int32_t x = 0; x < t.Width; ++x, p += 3) {
            p[0] = skipped.B;
            p[1] = skipped.G;
            p[2] = skipped.R;
        }
    }
    int64_t i = 0;
    bool finished = false;
    // Each code is a byte pair; a lone trailing byte is ignored.
    while (i + 1 < dataSize) {
        const uint8_t n = data[i], v = data[i + 1];
        i += 2;
        // After the top row only ends of rows, the end of the bitmap and a delta that goes nowhere (judged
        // below) may come: anything else runs past the picture, which is complete.
        if (t.Row < 0 && !(n == 0 && v <= 2)) {
            progress.Warn(vcl::BmpRlePastPictureWarning);
            finished = true;
            break;
        }
        if (n > 0) {
            // An encoded run repeats v n times; in RLE4 the two nibbles of v alternate, high
            // first, so n 5 and v 0x12 give 1 2 1 2 1.
            for (int32_t k = 0; k < n; ++k)
                t.Put(fourBit ? (k % 2 == 0 ? v >> 4 : v & 15) : v);
            continue;
        }
        if (v == 0) {
            // An abort while ending a row counts as finished, so the caller adds no truncation
            // message to the abort.
            if (!t.EndOfRow()) {
                finished = true;
                break;
            }
        } else if (v == 1) {
            finished = true;
            break;
        } else if (v == 2) {
            // A delta cut off by the end of the data stops decoding; the check after the loop
            // decides whether the picture is still complete.
            if (i + 1 >= dataSize)
                break;
            t.Column += data[i];
            t.Row -= data[i + 1];
            i += 2;
            // A move out of the picture (past its right edge, or above the row over the top one, or beyond
            // its start) runs past it.
            if (t.Column > t.Width || t.Row < -1 || (t.Row == -1 && t.Column > 0)) {
                progress.Warn(vcl::BmpRlePastPictureWarning);
                finished = true;
                break;
            }
        } else {
            // v literal pixels, their bytes padded to an even count.
            const int64_t bytes = fourBit ? (v + 1) / 2 : v;
            // Literal data running past the end stops decoding, unfinished unless the check below
            // says otherwise.
            if (i + bytes > dataSize)
                break;
            for (int32_t k = 0; k < v; ++k)
                t.Put(fourBit ? (k % 2 == 0 ? data[i + k / 2] >> 4 : data[i + k / 2] & 15) : data[i + k]);
            i += bytes + (bytes & 1);
        }
    }
    // Data that stops after the top row, or right after the picture's last pixel, leaves the picture
    // complete without an end-of-bitmap code.
    if (t.Row < 0 || (t.Row == 0 && t.Column >= t.Width))
        finished = true;
    if (t.BadIndex)
        progress.Warn(vcl::BmpIndexBeyondTableWarning);
    // False means the data ran out before the picture was complete; the caller turns that into a
    // failure.
    return finished;
}

// ---- Run-length row coding ------------------------------------------------------------------------------

struct TBmpRleWriter {
    // Output buffer; the caller sizes it for the longest row this writer produces. Length counts
    // the bytes put so far.
    uint8_t* Out;
    int32_t Length = 0;
    bool FourBit;
    void Put(uint8_t b) { Out[Length++] = b; }

    // Writes pending literal pixels in blocks of at most 255. One or two pixels cannot use
    // absolute mode, whose counts 0, 1 and 2 are escape codes, so they go as encoded runs of
    // length 1, or as one RLE4 run of 2 alternating nibbles. Longer blocks use the 0, n escape.
    void Flush(const uint8_t* pixels, int32_t count) {
        while (count > 0) {
            const int32_t n = std::min(count, 255);
            if (n == 1) {
                Put(1);
                // A lone RLE4 pixel goes in the high nibble, which the reader takes for the first
                // pixel of a run.
                Put(FourBit ? uint8_t(pixels[0] << 4) : pixels[0]);
            } else if (n == 2) {
                if (FourBit) {
                    Put(2);
                    Put(uint8_t(pixels[0] << 4 | (pixels[1] & 15)));
                } else {
                    Put(1);
                    Put(pixels[0]);
                    Put(1);
                    Put(pixels[1]);
                }
            } else {
                Put(0);
                Put(uint8_t(n));
                int32_t bytes = 0;
                if (FourBit) {
                    for (int32_t k = 0; k < n; k += 2, ++bytes)
                        Put(uint8_t(pixels[k] << 4 | (k + 1 < n ? pixels[k + 1] & 15 : 0)));
                } else {
                    for (int32_t k = 0; k < n; ++k, ++bytes)
                        Put(pixels[k]);
                }
                // Absolute data must end on an even byte: 3 RLE8 pixels take 3 bytes plus 1 pad.
                if (bytes & 1)
                    Put(0);
            }
            pixels += n;
            count -= n;
        }
    }

    // Codes one row. Each run of two or more equal indexes becomes an encoded run of at most 255,
    // after any pending literals are flushed. Other indexes gather as literals and are flushed at
    // 255. The row ends with the 0, 0 end-of-line code, and the total byte count is returned.
    int32_t Row(const uint8_t* indexes, int32_t count) {
        int32_t pendingStart = 0, pending = 0;
        int32_t i = 0;
        while (i < count) {
            if (i + 1 < count && indexes[i] == indexes[i + 1]) {
                Flush(indexes + pendingStart, pending);
                pending = 0;
                int32_t run = 1;
                while (i + run < count && run < 255 && indexes[i + run] == indexes[i])
                    ++run;
                // In RLE4 the index goes into both nibbles, 5 becoming 0x55, so every pixel of the
                // run shows it.
                const uint8_t v = FourBit ? uint8_t((indexes[i] & 15) * 17) : indexes[i];
                Put(uint8_t(run));
                Put(v);
                i += run;
                pendingStart = i;
                continue;
            }
            if (pending == 255) {
                Flush(indexes + pendingStart, pending);
                pendingStart = i;
                pending = 0;
            }
            ++pending;
            ++i;
        }
        Flush(indexes + pendingStart, pending);
        Put(0);
        Put(0);
        return Length;
    }
};

} // namespace

bool DecodeBmpRle8(TIKBitmap* bitmap, const uint8_t* data, int64_t dataSize, TIKProgressContext& progress,
                   const TIKColorTriple* palette, int32_t paletteCount) {
    return BmpDecodeRle(bitmap, data, dataSize, progress, palette, paletteCount, false);
}

bool DecodeBmpRle4(TIKBitmap* bitmap, const uint8_t* data, int64_t dataSize, TIKProgressContext& progress,
                   const TIKColorTriple* palette, int32_t paletteCount) {
    return BmpDecodeRle(bitmap, data, dataSize, progress, palette, paletteCount, true);
}

int32_t EncodeBmpRle8Row(const uint8_t* indexes, int32_t count, uint8_t* output) {
    // The writer starts at Length 0, so the value returned is this row's byte count in output.
    TBmpRleWriter w{output, 0, false};
    return w.Row(indexes, count);
}

int32_t EncodeBmpRle4Row(const uint8_t* indexes, int32_t count, uint8_t* output) {
    TBmpRleWriter w{output, 0, true};
    return w.Row(indexes, count);
}

void DecodeBmpToBitmap(vcl::TStream* stream, TIKBitmap* bitmap, int64_t size, TIOParamsVals& params,
                       TIKProgressContext& progress, TIKReadMode mode, std::unique_ptr<TIKMask>* alphaMask,
                       TIKAlphaMode alphaMode) {
    // Offsets in the file header count from here, so the file may sit inside a larger stream.
    const int64_t start = stream->GetPosition();
    uint8_t fileHeader[BmpFileHeaderSize];
    if (!BmpReadAll(stream, fileHeader, BmpFileHeaderSize) || fileHeader[0] != 'B' || fileHeader[1] != 'M') {
        progress.SetAborting("the file does not start with a BMP file header (\"BM\")");
        return;
    }
    // With no size from the caller, the size in the file header is used; a 0 there leaves the size
    // unknown.
    if (size <= 0 && IOGetLE32(fileHeader + 2) != 0)
        size = IOGetLE32(fileHeader + 2);
    const uint32_t dataOffset = IOGetLE32(fileHeader + 10);
    // Any colour map left from an earlier read is dropped before a new one may be made.
    params.FreeColorMap();

    // Zeroed so that fields beyond a short header, masks included, read as 0.
    uint8_t header[64] = {};
    if (!BmpReadAll(stream, header, 4)) {
        progress.SetAborting("the information header is truncated");
        return;
    }
    const uint32_t headerSize = IOGetLE32(header);
    int64_t width = 0, height = 0;
    int32_t bits = 0;
    uint32_t compression = 0;
    uint32_t planes = 1;
    // A 12-byte core header has signed 16-bit sizes, no compression field and 3-byte table
    // entries.
    bool coreHeader = headerSize == 12;
    std::vector<TIKColorTriple> palette;
    uint32_t masks[4] = {}; // red, green, blue, alpha
    bool masksInHeader = false;
    if (coreHeader) {
        if (!BmpReadAll(stream, header + 4, 8)) {
            progress.SetAborting("the information header is truncated");
            return;
        }
        params.BmpVersion = ikbvCore12;
        width = int16_t(IOGetLE16(header + 4));
        height = int16_t(IOGetLE16(header + 6));
        planes = IOGetLE16(header + 8);
        bits = IOGetLE16(header + 10);
        params.DpiX = IKDefaultDpiX;
        params.DpiY = IKDefaultDpiY;
        if (bits <= 8 && bits > 0) {
            // The core table always has 2^bits entries: 8 bits read 768 bytes.
            std::vector<uint8_t> raw(size_t(3) << bits);
            if (!BmpReadAll(stream, raw.data(), int64_t(raw.size()))) {
                progress.SetAborting("the colour table is truncated");
                return;
            }
            palette.resize(size_t(1) << bits);
            for (size_t i = 0; i < palette.size(); ++i)
                palette[i] = {raw[i * 3], raw[i * 3 + 1], raw[i * 3 + 2]};
        }
    } else {
        // Below 16 bytes or above BmpMaxHeaderSize the header is refused before anything past its
        // size field is read.
        if (headerSize < 16 || headerSize > BmpMaxHeaderSize) {
            progress.SetAborting("the information header size " + std::to_string(headerSize) +
                                 " is not valid");
            return;
        }
        // Only the first 64 bytes are kept; a longer header is skipped so the colour table is read
        // from the right place.
        const uint32_t take = std::min<uint32_t>(64, headerSize);
        if (!BmpReadAll(stream, header + 4, take - 4)) {
            progress.SetAborting("the information header is truncated");
            return;
        }
        if (headerSize > 64)
            stream->Seek(headerSize - 64, vcl::soCurrent);
        params.BmpVersion = headerSize == 64 ? ikbvInfo64 : headerSize == 40 ? ikbvInfo40 : ikbvOther;
        width = int32_t(IOGetLE32(header + 4));
        height = int32_t(IOGetLE32(header + 8));
        planes = IOGetLE16(header + 12);
        bits = IOGetLE16(header + 14);
        compression = IOGetLE32(header + 16);
        // OS/2 2.x headers use compression 3 and 4 for codings of their own, not for bit fields and JPEG.
        if (vcl::BmpIsOs2InfoHeader(headerSize) && compression > 2) {
            progress.SetAborting(vcl::BmpOs2CompressionReason(compression));
            return;
        }
        // Pixels per metre become dots per inch: 3780 / 100 x 2.54 = 96.01, rounded to 96. A 0
        // falls back to the default.
        params.DpiX = int32_t(vcl::Round(int32_t(IOGetLE32(header + 24)) / 100.0 * 2.54));
        params.DpiY = int32_t(vcl::Round(int32_t(IOGetLE32(header + 28)) / 100.0 * 2.54));
        if (params.DpiX == 0)
            params.DpiX = IKDefaultDpiX;
        if (params.DpiY == 0)
            params.DpiY = IKDefaultDpiY;
        // Headers of 52 bytes and more hold the bit-field masks themselves; after a 40-byte header they
        // follow it: red, green, blue, and alpha for compression 6.
        if (compression == 3 || compression == 6) {
            if (headerSize < 52) {
                const int32_t count = compression == 6 ? 16 : 12;
                uint8_t raw[16];
                if (!BmpReadAll(stream, raw, count)) {
                    progress.SetAborting("the bit-field masks are truncated");
                    return;
                }
                // Copied to offset 40, where larger headers hold them, so both cases read the
                // masks from one place; compression 6 adds the alpha mask at 52.
                std::memcpy(header + 40, raw, size_t(count));
            }
            masksInHeader = true;
        }
        // A table of at most 256 entries; one that indexes cannot pass is cut to the 2^bits they reach.
        uint32_t colors = IOGetLE32(header + 32);
        if (bits <= 8 && bits > 0) {
            if (colors > (1u << bits))
                progress.Warn(vcl::BmpColorCountWarning(colors, bits));
            // For 4 bits, a count of 0 becomes 16, and a count of 300 warns and also becomes 16.
            if (colors == 0 || colors > (1u << bits))
                colors = 1u << bits;
        } else {
            colors = vcl::BmpSpareTableEntries(colors);
        }
        // A table that would reach into the pixel data ends where they start.
        if (const int64_t room = int64_t(start) + dataOffset - stream->GetPosition();
            dataOffset != 0 && room >= 0)
            colors = uint32_t(std::min<int64_t>(colors, room / 4));
        if (colors != 0) {
            std::vector<uint8_t> raw(size_t(colors) * 4);
            if (!BmpReadAll(stream, raw.data(), int64_t(raw.size()))) {
                progress.SetAborting("the colour table is truncated");
                return;
            }
            palette.resize(colors);
            for (size_t i = 0; i < colors; ++i)
                palette[i] = {raw[i * 4], raw[i * 4 + 1], raw[i * 4 + 2]};
        }
    }
    // Colour masks come from the header only for compressions 3 and 6; otherwise they stay 0 and
    // the defaults below apply.
    if (masksInHeader)
        for (int k = 0; k < 3; ++k)
            masks[k] = IOGetLE32(header + 40 + 4 * k);
    // Headers of 56 bytes and more hold an alpha mask after the colour masks.
    if ((compression == 3 && headerSize >= 56) || compression == 6)
        masks[3] = IOGetLE32(header + 52);
    if (!palette.empty()) {
        TIKColorTriple* map = params.NewColorMap(int32_t(palette.size()));
        std::copy(palette.begin(), palette.end(), map);
    }
    if (compression == 0 || compression == 3 || compression == 6)
        params.BmpCompression = ikbcNone;
    else if (compression == 1 || compression == 2)
        params.BmpCompression = ikbcRle;

    // A negative height stores the top row first.
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    params.Width = int32_t(width);
    params.Height = int32_t(height);
    // 16 bits report as three 5-bit samples and 24 or 32 bits as three 8-bit ones; other depths
    // leave those params as they were.
    switch (bits) {
    case 1:
    case 4:
    case 8:
        params.BitsPerSample = bits;
        params.SamplesPerPixel = 1;
        break;
    case 16:
        params.BitsPerSample = 5;
        params.SamplesPerPixel = 3;
        break;
    case 24:
    case 32:
        params.BitsPerSample = 8;
        params.SamplesPerPixel = 3;
        break;
    default:
        break;
    }

    // The pixels do not depend on the plane count, which should be 1.
    if (planes != 1)
        progress.Warn(vcl::BmpPlanesWarning(planes));

    // What this reader can decode; anything else is reported, never returned as an empty image.
    const bool rle = compression == 1 || compression == 2;
    // The area checks use int64_t width and height, so width * height cannot overflow.
    const bool supported =
        width > 0 && height > 0 && width * height <= IOMaxImagePixels &&
        ((compression == 0 &&
          (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
         (compression == 1 && bits == 8 && !topDown) || (compression == 2 && bits == 4 && !topDown) ||
         ((compression == 3 || compression == 6) && (bits == 16 || bits == 32)));
    if (!supported) {
        progress.SetAborting(BmpUnsupportedReason(width, height, bits, compression, topDown));
        return;
    }
    const bool fields = compression == 3 || compression == 6;
    if (fields && masks[0] == 0 && masks[1] == 0 && masks[2] == 0) {
        progress.SetAborting("the bit-field masks are empty");
        return;
    }
    // An offset of 0 leaves the stream after the colour table.
    if (dataOffset != 0) {
        if (size > 0 && dataOffset >= size) {
            progress.SetAborting("the pixel data offset lies past the end of the file");
            return;
        }
        stream->SetPosition(start + dataOffset);
    }
    // A params-only read stops here with the stream at the pixel data.
    if (mode == ikrmParamsOnly)
        return;

    const int32_t w = int32_t(width), h = int32_t(height);
    const int64_t rowLength = IKRowLength(width, bits);
    // One bit stays one bit only for a black-and-white palette (set bits white); other palettes decode to
    // colour.
    bool oneBit = false, invert = false;
    if (bits == 1 && palette.size() == 2) {
        const TIKColorTriple black{}, white{255, 255, 255};
        // Either order of black and white qualifies; with white first, the decoded bitmap is
        // inverted after the rows are read.
        oneBit = (palette[0] == black && palette[1] == white) || (palette[0] == white && palette[1] == black);
        invert = oneBit && palette[0] == white;
    }
    // Alpha is kept only for 16 or 32 bits with an alpha mask, and only when the caller passed a
    // place for the mask and asked to keep it.
    const bool withAlpha = masks[3] != 0 && (bits == 16 || bits == 32) && alphaMask && alphaMode == ikamKeep;
    // The data must be there before the image is allocated: uncompressed rows take their full size, and
    // run-length data fills no more than the class library's rule for BMP readers allows. The picture and
    // its alpha fit the reading budget.
    const int64_t available = stream->GetSize() - stream->GetPosition();
    // The cost is the decoded row, 1 or 24 bits a pixel, plus one alpha byte a pixel when alpha is
    // kept, over all rows.
    const int64_t cost =
        vcl::ImageReadBytes(IKRowLength(width, oneBit ? 1 : 24) + (withAlpha ? width : 0), height);
    // Run-length data runs to the end of the file, or as far as the header says; never past the stream's end.
    int64_t rleBytes = size > 0 ? start + size - stream->GetPosition() : int64_t(IOGetLE32(header + 20));
    if (rleBytes <= 0 || rleBytes > available)
        rleBytes = available;
    if ((!rle && rowLength * height > available) ||
        (rle && !vcl::BmpRleDataCanFill(width, height, rleBytes)) || !vcl::ImageReadFits(cost)) {
        // The message names the budget first, then short run-length data, then short plain data,
        // following which test failed.
        progress.SetAborting(!vcl::ImageReadFits(cost)
                                 ? "the picture needs more memory than the reading budget"
                             : rle ? "the run-length data is too short for a picture of " +
                                         std::to_string(width) + " x " + std::to_string(height)
                                   : std::string("the pixel data is truncated"));
        return;
    }
    bitmap->Allocate(w, h, oneBit ? ikbf1Bit : ikbf24Bit);
    progress.RowsDone = 0;
    // PerRowStep turns a row count into percent: 200 rows give 0.5 per row.
    progress.PerRowStep = 100.0 / h;

    if (rle) {
        const int64_t dataSize = rleBytes;
        if (dataSize <= 0) {
            progress.SetAborting("the file holds no run-length data");
            return;
        }
        std::vector<uint8_t> data(static_cast<size_t>(dataSize));
        if (!BmpReadAll(stream, data.data(), dataSize))
            progress.SetAborting("the run-length data is truncated");
        const bool ok = compression == 1 ? DecodeBmpRle8(bitmap, data.data(), dataSize, progress,
                                                         palette.data(), int32_t(palette.size()))
                                         : DecodeBmpRle4(bitmap, data.data(), dataSize, progress,
                                                         palette.data(), int32_t(palette.size()));
        // Rows decoded before the data ran out stay in the bitmap.
        if (!ok)
            progress.SetAborting("the run-length data ends before the end-of-bitmap code");
        return;
    }

    // Uncompressed pixels have the default layout; declared masks are used as they stand, a mask of 0 too
    // (that channel is 0).
    const TBmpField red(fields ? masks[0] : bits == 16 ? 0x7C00u : 0xFF0000u);
    const TBmpField green(fields ? masks[1] : bits == 16 ? 0x03E0u : 0xFFu << 8);
    const TBmpField blue(fields ? masks[2] : bits == 16 ? 0x001Fu : 0xFFu);
    const TBmpField alphaField(masks[3]);
    TIKMask* mask = nullptr;
    bool anyAlpha = false;
    if (withAlpha) {
        // The mask starts opaque and marked not full; a 32-bit file with no alpha anywhere is
        // marked full again below.
        if (!*alphaMask)
            *alphaMask = std::make_unique<TIKMask>();
        mask = alphaMask->get();
        mask->Allocate(w, h, 8);
        mask->Fill(255);
        mask->SetFull(false);
    }
    const auto paletteCount = int32_t(palette.size());
    bool badIndex = false;
    std::vector<uint8_t> fileRow(static_cast<size_t>(rowLength));
    for (int32_t k = 0; k < h; ++k) {
        progress.Report(int32_t(k * progress.PerRowStep));
        if (progress.IsAborting())
            return;
        if (!BmpReadAll(stream, fileRow.data(), rowLength)) {
            // A file that ends early: the rows it holds stay, the read fails.
            progress.SetAborting("the pixel data is truncated");
            return;
        }
        // File row k is bitmap row h - 1 - k for bottom-up data and row k for top-down data.
        uint8_t* row = bitmap->ScanLine(topDown ? k : h - 1 - k);
        const uint8_t* in = fileRow.data();
        if (oneBit) {
            // Black-and-white rows are copied packed, no longer than the bitmap's own row.
            std::memcpy(row, in, size_t(std::min<int64_t>(rowLength, bitmap->RowLength())));
            continue;
        }
        auto putIndex = [&](int32_t x, int32_t index) {
            TIKColorTriple c{};
            if (index < paletteCount)
                c = palette[size_t(index)];
            else
                badIndex = true;
            row[x * 3] = c.B;
            row[x * 3 + 1] = c.G;
            row[x * 3 + 2] = c.R;
        };
        switch (bits) {
        case 1:
            for (int32_t x = 0; x < w; ++x)
                putIndex(x, IKTestBit(in, x) ? 1 : 0);
            break;
        case 4:
            for (int32_t x = 0; x < w; ++x)
                putIndex(x, x % 2 == 0 ? in[x / 2] >> 4 : in[x / 2] & 15);
            break;
        case 8:
            for (int32_t x = 0; x < w; ++x)
                putIndex(x, in[x]);
            break;
        case 16:
        case 32:
            for (int32_t x = 0; x < w; ++x) {
                // Pixels are little-endian, and the same v feeds each field, so a 5-6-5 mask set
                // decodes as well as 5-5-5.
                const uint32_t v = bits == 16 ? IOGetLE16(in + x * 2) : IOGetLE32(in + x * 4);
                row[x * 3] = blue.Get(v);
                row[x * 3 + 1] = green.Get(v);
                row[x * 3 + 2] = red.Get(v);
            }
            if (mask) {
                uint8_t* a = mask->ScanLine(topDown ? k : h - 1 - k);
                for (int32_t x = 0; x < w; ++x) {
                    a[x] = alphaField.Get(bits == 16 ? IOGetLE16(in + x * 2) : IOGetLE32(in + x * 4));
                    // anyAlpha records whether any pixel had nonzero alpha, for the check after
                    // the loop.
                    anyAlpha = anyAlpha || a[x] != 0;
                }
            }
            break;
        case 24:
            // File rows store blue, green, red, the order this bitmap uses, so they copy
            // unchanged.
            std::memcpy(row, in, size_t(w) * 3);
            break;
        default:
            break;
        }
    }
    if (invert)
        IKInvertBitmap(bitmap);
    // A 32-bit picture whose alpha is 0 everywhere: the writer filled the mask but not the alpha. A narrow
    // alpha field declared in a 16-bit picture is used as declared.
    if (mask && !anyAlpha && bits == 32) {
        mask->Fill(255);
        mask->SetFull(true);
    }
    // Pixels whose index lies beyond the colour table were made black; the file is damaged.
    if (badIndex)
        progress.Warn(vcl::BmpIndexBeyondTableWarning);
}

void EncodeBitmapToBmp(vcl::TStream* stream, TIKBitmap* bitmap, TIOParamsVals& params,
                       TIKProgressContext& progress) {
    bool aborting = false;
    // Each write passes aborting to IKWriteStreamChecked and, once it is set, marks the progress
    // aborting.
    auto write = [&](const void* data, int64_t count) {
        if (count > 0)
            IKWriteStreamChecked(stream, aborting, data, int32_t(count));
        if (aborting)
            progress.SetAborting();
    };
    // Depth: 1 or 4 bits are kept, a single sample becomes 8 bits and anything else 24, so
    // BitsPerSample 5 with 3 samples writes 24.
    int32_t depth = params.BitsPerSample == 1 || params.BitsPerSample == 4 ? params.BitsPerSample
                    : params.SamplesPerPixel == 1                          ? 8
                                                                           : 24;
    const bool core = params.BmpVersion == ikbvCore12;
    // ikbvCore12 writes the 12-byte header, ikbvInfo64 the 64-byte one and any other version 40
    // bytes.
    const uint32_t headerSize = core ? 12 : params.BmpVersion == ikbvInfo64 ? 64 : 40;
    const int32_t w = bitmap->Width(), h = bitmap->Height();
    // Run-length coding needs an information header and an indexed depth of 4 or 8; otherwise rows
    // go uncompressed.
    const bool rle = !core && params.BmpCompression == ikbcRle && (depth == 4 || depth == 8);

    const int64_t start = stream->GetPosition();
    // The file header and the size fields go out as placeholders and are rewritten once the data's
    // length is known.
    uint8_t fileHeader[BmpFileHeaderSize] = {'B', 'M'};
    write(fileHeader, BmpFileHeaderSize);
    uint8_t header[64] = {};
    IOPutLE32(header, headerSize);
    if (core) {
        IOPutLE16(header + 4, uint32_t(w));
        IOPutLE16(header + 6, uint32_t(h));
        IOPutLE16(header + 8, 1);
    } else {
        IOPutLE32(header + 4, uint32_t(w));
        IOPutLE32(header + 8, uint32_t(h));
        IOPutLE16(header + 12, 1);
        // Compression 2 marks RLE4 and 1 RLE8, the codes the reader checks.
        IOPutLE32(header + 16, rle ? (depth == 4 ? 2 : 1) : 0);
        // Dots per inch back to pixels per metre: 96 / 2.54 x 100 = 3779.5, rounded.
        IOPutLE32(header + 24, uint32_t(vcl::Round(params.DpiX / 2.54 * 100)));
        IOPutLE32(header + 28, uint32_t(vcl::Round(params.DpiY / 2.54 * 100)));
        // Offset 32 declares 2^depth colours for indexed depths and 0 for 24 bits.
        IOPutLE32(header + 32, depth <= 8 ? 1u << depth : 0);
        IOPutLE32(header + 36, depth < 32 ? 1u << depth : 0);
    }
    write(header, headerSize);

    progress.RowsDone = 0;
    // An empty picture gets a PerRowStep of 0 instead of a division by 0.
    progress.PerRowStep = h > 0 ? 100.0 / h : 0;
    const int64_t rowLength = IKRowLength(w, depth);
    // Room for an uncompressed row or a run-length one; a run-length row takes at most two bytes a
    // pixel plus its end code, below w * 10 + 2.
    std::vector<uint8_t> out(size_t(std::max<int64_t>(rowLength, int64_t(w) * 10 + 2)));
    // The palette is also stored as the params colour map; core files take 3-byte entries, others
    // 4 with a zero byte.
    auto writePalette = [&](const std::vector<TIKColorTriple>& colors) {
        TIKColorTriple* map = params.NewColorMap(int32_t(colors.size()));
        std::copy(colors.begin(), colors.end(), map);
        std::vector<uint8_t> raw;
        for (const TIKColorTriple& c : colors) {
            raw.insert(raw.end(), {c.B, c.G, c.R});
            if (!core)
                raw.push_back(0);
        }
        write(raw.data(), int64_t(raw.size()));
    };
    // Reports progress before each row and says whether to go on.
    auto rowStart = [&](int32_t done) {
        progress.Report(int32_t(done * progress.PerRowStep));
        return !progress.IsAborting();
    };

    int64_t dataStart = 0;
    std::unique_ptr<TIKBitmap> copy;
    if (depth == 4 || depth == 8) {
        TIKBitmap* src = bitmap;
        if (bitmap->PixelFormat() != ikbf24Bit) {
            copy = IOCopyTo24Bit(bitmap);
            src = copy.get();
        }
        // The quantizer supplies the table written and maps each 24-bit pixel to its index.
        TIOPalette quantizer(src, 1 << depth);
        writePalette(quantizer.Colors());
        dataStart = stream->GetPosition();
        std::vector<uint8_t> indexes(static_cast<size_t>(w));
        // Rows go out bottom first, as a positive height declares.
        for (int32_t y = h - 1; y >= 0; --y) {
            if (!rowStart(h - 1 - y))
                break;
            const uint8_t* row = src->ScanLine(y);
            for (int32_t x = 0; x < w; ++x)
                indexes[size_t(x)] = uint8_t(quantizer.Index({row[x * 3], row[x * 3 + 1], row[x * 3 + 2]}));
            if (rle) {
                const int32_t n = depth == 4 ? EncodeBmpRle4Row(indexes.data(), w, out.data())
                                             : EncodeBmpRle8Row(indexes.data(), w, out.data());
                write(out.data(), n);
            } else {
                // Cleared each row because 4-bit pixels are ORed in and padding bytes must be 0.
                std::fill(out.begin(), out.end(), 0);
                for (int32_t x = 0; x < w; ++x) {
                    if (depth == 8)
                        out[size_t(x)] = indexes[size_t(x)];
                    else
                        out[size_t(x / 2)] |=
                            uint8_t(x % 2 == 0 ? indexes[size_t(x)] << 4 : indexes[size_t(x)]);
                }
                write(out.data(), rowLength);
            }
        }
        // The end-of-bitmap code follows the last row only when no abort cut the rows short.
        if (rle && !progress.IsAborting()) {
            const uint8_t end[2] = {0, 1};
            write(end, 2);
        }
    } else if (depth == 1) {
        TIKBitmap* src = bitmap;
        std::vector<TIKColorTriple> colors{{0, 0, 0}, {255, 255, 255}};
        if (bitmap->PixelFormat() != ikbf1Bit) {
            std::unique_ptr<TIKBitmap> color;
            TIKBitmap* c24 = bitmap;
            if (bitmap->PixelFormat() != ikbf24Bit) {
                color = IOCopyTo24Bit(bitmap);
                c24 = color.get();
            }
            TIKColorTriple color0, color1;
            // When IOTwoColorBitmap returns a bitmap, its two colours become the table; otherwise
            // IOCopyToOneBit's copy is written with the black-and-white table.
            copy = IOTwoColorBitmap(c24, color0, color1);
            if (copy)
                colors = {color0, color1};
            else
                copy = IOCopyToOneBit(c24);
            src = copy.get();
        }
        writePalette(colors);
        dataStart = stream->GetPosition();
        for (int32_t y = h - 1; y >= 0; --y) {
            if (!rowStart(h - 1 - y))
                break;
            std::fill(out.begin(), out.end(), 0);
            // The packed bits are copied into a zeroed row, no longer than the source row.
            std::memcpy(out.data(), src->ScanLine(y), size_t(std::min<int64_t>(rowLength, src->RowLength())));
            write(out.data(), rowLength);
        }
    } else {
        TIKBitmap* src = bitmap;
        if (bitmap->PixelFormat() != ikbf24Bit) {
            copy = IOCopyTo24Bit(bitmap);
            src = copy.get();
        }
        dataStart = stream->GetPosition();
        for (int32_t y = h - 1; y >= 0; --y) {
            if (!rowStart(h - 1 - y))
                break;
            std::fill(out.begin(), out.end(), 0);
            // 24-bit rows copy their blue, green, red bytes, and the zeroed tail pads them to
            // rowLength.
            std::memcpy(out.data(), src->ScanLine(y), size_t(w) * 3);
            write(out.data(), rowLength);
        }
    }
    // After an abort the placeholder headers stay as written.
    if (progress.IsAborting())
        return;
    const int64_t end = stream->GetPosition();
    // Now known: the file size and pixel data offset relative to start, the depth and, for
    // information headers, the pixel data size.
    IOPutLE32(fileHeader + 2, uint32_t(end - start));
    IOPutLE32(fileHeader + 10, uint32_t(dataStart - start));
    if (core) {
        IOPutLE16(header + 10, uint32_t(depth));
    } else {
        IOPutLE16(header + 14, uint32_t(depth));
        IOPutLE32(header + 20, uint32_t(end - dataStart));
    }
    // The headers are rewritten in place, then the stream returns to the end of the file.
    stream->SetPosition(start);
    write(fileHeader, BmpFileHeaderSize);
    write(header, headerSize);
    stream->SetPosition(end);
}

} // namespace imaging
