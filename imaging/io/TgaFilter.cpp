/*
 * Reads and writes TGA images. A read goes through TgaDecode: it first reads the footer and the
 * extension area at the stream's end, then returns to the start for the 18-byte header, the
 * identification field and the colour map, all held in a TTgaReader. After size, data-length and
 * memory checks it decodes each row into a one-bit or 24-bit bitmap, with an 8-bit alpha mask when
 * that is asked for. The run-length state in TTgaReader carries over from one row to the next.
 * EncodeBitmapToTga picks an output depth from the parameters and the alpha mask, then writes the
 * header, the identification text, the map, the rows from the top down (each row coded on its own
 * when compressed), and last the extension area and the footer, whose offset counts from where the
 * image began.
 */
#include "imaging/io/TgaFilter.h"

#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKMask.h"
#include "imaging/core/IKPixelUtils.h"
#include "imaging/io/IOByteReader.h"
#include "imaging/io/IOCodecUtil.h"
#include "imaging/io/IOFilterSupport.h"
#include "imaging/io/IOParams.h"
#include "platform/vcl/BmpFormat.h"
#include "platform/vcl/ImageBudget.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace imaging {

namespace {

// Sizes in bytes of the fixed header at the start, the footer at the very end of the file and the
// extension area the footer points to.
constexpr int32_t TgaHeaderSize = 18;
constexpr int32_t TgaFooterSize = 26;
constexpr int32_t TgaExtensionSize = 495;
// With its terminating zero this fills the 18 bytes after the footer's two 32-bit offsets, which
// is why reading compares at footer + 8 and writing copies sizeof TgaSignature.
constexpr char TgaSignature[] = "TRUEVISION-XFILE.";

// Fields in the order of the 18-byte header; TgaParseHeader fills it from little-endian bytes.
struct TTgaHeader {
    uint8_t IdLength = 0;
    uint8_t ColorMapType = 0;
    uint8_t ImageType = 0;
    uint16_t MapFirst = 0;
    uint16_t MapLength = 0;
    uint8_t MapEntrySize = 0;
    uint16_t XOrigin = 0;
    uint16_t YOrigin = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t Bits = 0;
    uint8_t Descriptor = 0;
};

TTgaHeader TgaParseHeader(const uint8_t* b) {
    TTgaHeader h;
    h.IdLength = b[0];
    h.ColorMapType = b[1];
    h.ImageType = b[2];
    h.MapFirst = IOGetLE16(b + 3);
    h.MapLength = IOGetLE16(b + 5);
    h.MapEntrySize = b[7];
    h.XOrigin = IOGetLE16(b + 8);
    h.YOrigin = IOGetLE16(b + 10);
    h.Width = IOGetLE16(b + 12);
    h.Height = IOGetLE16(b + 14);
    h.Bits = b[16];
    h.Descriptor = b[17];
    return h;
}

// Image types 1-3 are colour-mapped, true-colour and gray data, and 9-11 are the same run-length
// coded. IsTgaStream uses only this test, so a stream that passes can still be refused by
// TgaDecode for a zero size, run-length packed depths or short data.
bool TgaUsableHeader(const TTgaHeader& h) {
    const uint8_t t = h.ImageType;
    const uint8_t b = h.Bits;
    return (t == 1 || t == 2 || t == 3 || t == 9 || t == 10 || t == 11) &&
           (b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32) && h.ColorMapType <= 1;
}

// Red in bits 10-14, green 5-9, blue 0-4; the top bit is not colour.
TIKColorTriple TgaSplit16(uint32_t v) {
    // Results go into TIKColorTriple's B, G, R order, each 5-bit field widened by IOWiden5; the
    // top bit is dropped even when the descriptor declares alpha.
    return TIKColorTriple{IOWiden5(v & 31), IOWiden5((v >> 5) & 31), IOWiden5((v >> 10) & 31)};
}

// Stops at the first zero byte or at length, so a field filled to its end with no terminator stays
// bounded; e.g. "ab\0cd" with length 5 gives "ab".
std::string TgaText(const uint8_t* p, size_t length) {
    size_t n = 0;
    while (n < length && p[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// The footer and the extension area: author, job name, time stamp, key colour, aspect ratio and gamma.
void TgaReadExtension(vcl::TStream* stream, int64_t start, TIOParamsVals& params) {
    // Defaults are set first so that every early return leaves the parameters as for a file with
    // no extension: aspect ratio 1, gamma 2.2.
    params.TgaAuthor.clear();
    params.TgaName.clear();
    params.TgaDate = vcl::Date();
    params.TgaBackground = TIKColorTriple{};
    params.TgaAspectRatio = 1.0;
    params.TgaGamma = 2.2;
    const int64_t size = stream->GetSize();
    if (size - start < TgaHeaderSize + TgaFooterSize)
        return;
    uint8_t footer[TgaFooterSize];
    stream->SetPosition(size - TgaFooterSize);
    if (stream->Read(footer, TgaFooterSize) < TgaFooterSize)
        return;
    // A file without the signature has no footer; its last 26 bytes are then image data and are
    // left alone.
    if (TgaText(footer + 8, 18) != TgaSignature)
        return;
    const uint32_t offset = IOGetLE32(footer);
    // The offset counts from start, the position where the image begins, so an image inside a
    // larger stream still finds its extension; an area that would run past the end is ignored.
    if (offset == 0 || start + int64_t(offset) + TgaExtensionSize > size)
        return;
    uint8_t ext[TgaExtensionSize];
    stream->SetPosition(start + offset);
    if (stream->Read(ext, TgaExtensionSize) < TgaExtensionSize)
        return;
    params.TgaAuthor = TgaText(ext + 2, 41);
    params.TgaName = TgaText(ext + 379, 41);
    const int32_t month = IOGetLE16(ext + 367), day = IOGetLE16(ext + 369), year = IOGetLE16(ext + 371);
    const int32_t hour = IOGetLE16(ext + 373), minute = IOGetLE16(ext + 375), second = IOGetLE16(ext + 377);
    // Only a stamp that passes these ranges and that TryEncodeDate and TryEncodeTime both accept
    // replaces the default; an all-zero stamp, month 13 or hour 24 leaves it.
    if (month != 0 && day != 0 && year != 0 && year < 2500 && month < 13 && day < 32 && hour < 24 &&
        minute < 60 && second < 60) {
        vcl::TDateTime date = 0, time = 0;
        if (vcl::TryEncodeDate(year, month, day, date) && vcl::TryEncodeTime(hour, minute, second, 0, time))
            params.TgaDate = date + time;
    }
    // Taken as R, G, B, the order in which TgaWriteExtensionAndFooter stores the key colour.
    params.TgaBackground = IKMakeRGBTriple(ext[471], ext[472], ext[473]);
    const uint16_t aspectNum = IOGetLE16(ext + 474), aspectDen = IOGetLE16(ext + 476);
    // A zero numerator or denominator means the field is unset; e.g. 22000 / 10000 gives 2.2.
    if (aspectNum != 0 && aspectDen != 0)
        params.TgaAspectRatio = double(aspectNum) / aspectDen;
    const uint16_t gammaNum = IOGetLE16(ext + 478), gammaDen = IOGetLE16(ext + 480);
    if (gammaNum != 0 && gammaDen != 0)
        params.TgaGamma = double(gammaNum) / gammaDen;
}

// The state of one read: the header, the working palette and the pixel source.
struct TTgaReader {
    TTgaHeader H;
    // Always 256 entries, so any index of up to 8 bits stays inside the array.
    TIKColorTriple Palette[256];
    // The indexes a colour map gives colours to; a pixel outside them shows black, and the file is damaged.
    int32_t MapLow = 0, MapHigh = 256;
    // Mutable so that the const Indexed can record a stray index; TgaDecode turns it into a
    // warning once all rows are read.
    mutable bool BadIndex = false;
    // Defaults of 0 and 256 mean that, with no colour map, no index is out of range.
    TIKColorTriple Indexed(int32_t index) const {
        if (index < MapLow || index >= MapHigh)
            BadIndex = true;
        return Palette[index];
    }
    int32_t BytesPerPixel = 0; // 0 for one- and four-bit pixels
    // Run-length state carried from one row to the next: packets may cross the end of a row.
    int32_t RunLeft = 0;
    bool RunRepeat = false;
    // The pixel bytes of the current repeat packet, kept with RunLeft so a packet can finish in
    // the next row.
    uint8_t RunValue[4] = {};
};

// Index i shows as gray level i in all three channels.
void TgaMakeGrayPalette(TIKColorTriple* palette) {
    for (int32_t i = 0; i < 256; ++i)
        palette[i] = TIKColorTriple{uint8_t(i), uint8_t(i), uint8_t(i)};
}

// Reads the identification field and the colour map; false when the data ends inside them or the map's
// entry size is unknown.
bool TgaReadMap(TIKByteReader& in, TTgaReader& r, TIOParamsVals& params) {
    const TTgaHeader& h = r.H;
    // The length is one byte, so at most 255 bytes are read; the text is kept whole, zero bytes
    // included.
    std::string description(h.IdLength, '\0');
    if (in.Read(description.data(), h.IdLength) < h.IdLength)
        return false;
    params.TgaDescription = description;
    // The default palette for indexed data without a map: the top three bits, the next three and
    // the low two bits of the index each select a level. E.g. index 0 gives 28, 28, 60 and index
    // 255 gives 252, 252, 252. The gray and one-bit cases below replace it.
    for (int32_t i = 0; i < 256; ++i)
        r.Palette[i] = IKMakeRGBTriple(uint8_t((i >> 5) * 32 + 28), uint8_t(((i >> 2) & 7) * 32 + 28),
                                       uint8_t((i & 3) * 64 + 60));
    params.TgaGrayLevel = 0;
    if (h.ColorMapType == 1) {
        // 15- and 16-bit entries take two bytes, 24- and 32-bit entries three and four; e[4] holds
        // the largest.
        const int32_t entryBytes = h.MapEntrySize == 15 ? 2 : h.MapEntrySize / 8;
        if (h.MapEntrySize != 15 && h.MapEntrySize != 16 && h.MapEntrySize != 24 && h.MapEntrySize != 32)
            return false;
        // With a map, every index the map does not cover shows black.
        std::fill(r.Palette, r.Palette + 256, TIKColorTriple{});
        // E.g. MapFirst 250 and MapLength 10 give MapLow 250 and MapHigh 256; entries 256-259 are
        // read but dropped.
        r.MapLow = std::min<int32_t>(h.MapFirst, 256);
        r.MapHigh = std::min<int32_t>(h.MapFirst + h.MapLength, 256);
        // Entries are read to their end; those past index 255 cannot be reached by a pixel and are skipped.
        for (int32_t i = 0; i < h.MapLength; ++i) {
            uint8_t e[4];
            if (in.Read(e, entryBytes) < entryBytes)
                return false;
            const int32_t index = h.MapFirst + i;
            if (index > 255)
                continue;
            // Wider entries use their first three bytes as B, G, R; the fourth byte of a 32-bit
            // entry is dropped.
            r.Palette[index] = entryBytes == 2 ? TgaSplit16(IOGetLE16(e)) : TIKColorTriple{e[0], e[1], e[2]};
        }
        // ColorMap receives the first min(MapLength, 256) palette slots, counted from index 0.
        params.ColorMap.assign(r.Palette, r.Palette + std::min<int32_t>(h.MapLength, 256));
    } else if (h.Bits == 8) {
        TgaMakeGrayPalette(r.Palette);
        // Marks the image as gray so that EncodeBitmapToTga writes it back as gray data.
        params.TgaGrayLevel = 1;
    } else if (h.Bits == 1) {
        // Black at 0 and white at 1 is the pair TgaDecode needs in order to keep the image as a
        // one-bit bitmap.
        r.Palette[0] = TIKColorTriple{};
        r.Palette[1] = TIKColorTriple{255, 255, 255};
    }
    return true;
}

// Decodes pixel values of bpp bytes into B, G, R (and alpha) values.
inline void TgaPixelValue(const TTgaReader& r, const uint8_t* v, uint8_t* out, uint8_t& alpha) {
    // One-byte values go through the palette and two-byte values are 5-5-5 colour; three- and
    // four-byte values are already stored B, G, R (then alpha) and are copied.
    switch (r.BytesPerPixel) {
    case 1: {
        const TIKColorTriple c = r.Indexed(v[0]);
        out[0] = c.B;
        out[1] = c.G;
        out[2] = c.R;
        break;
    }
    case 2: {
        const TIKColorTriple c = TgaSplit16(IOGetLE16(v));
        out[0] = c.B;
        out[1] = c.G;
        out[2] = c.R;
        break;
    }
    default:
        out[0] = v[0];
        out[1] = v[1];
        out[2] = v[2];
        // Only three- and four-byte pixels write alpha; the other cases leave alpha at the
        // caller's value, which TgaDecode sets to 255.
        alpha = r.BytesPerPixel == 4 ? v[3] : 255;
        break;
    }
}

// Decodes one row of a byte-sized depth into 24-bit pixels and alpha; false when the data ends first.
bool TgaDecodeRow(TIKByteReader& in, TTgaReader& r, int32_t width, uint8_t* pixels, uint8_t* alpha) {
    const int32_t bpp = r.BytesPerPixel;
    const bool rle = r.H.ImageType >= 9;
    uint8_t value[4];
    int32_t x = 0;
    while (x < width) {
        if (!rle) {
            if (in.Read(value, bpp) < bpp)
                return false;
            TgaPixelValue(r, value, pixels + 3 * size_t(x), alpha[x]);
            ++x;
            continue;
        }
        // A new packet header is read only when the previous packet is used up, and that packet
        // may have started in an earlier row.
        if (r.RunLeft == 0) {
            const int32_t packet = in.GetByte();
            if (packet < 0)
                return false;
            // The high bit marks a repeat and the low seven bits hold the count minus one; e.g.
            // 0x83 means four copies of the next pixel, and 0x02 means three literal pixels
            // follow.
            r.RunLeft = (packet & 127) + 1;
            r.RunRepeat = (packet & 128) != 0;
            if (r.RunRepeat && in.Read(r.RunValue, bpp) < bpp)
                return false;
        }
        // A packet that runs past the end of the row keeps the rest in RunLeft; e.g. 5 left with 2
        // pixels to go uses 2 here and carries 3.
        const int32_t n = std::min(r.RunLeft, width - x);
        for (int32_t i = 0; i < n; ++i, ++x) {
            const uint8_t* v = r.RunValue;
            if (!r.RunRepeat) {
                if (in.Read(value, bpp) < bpp)
                    return false;
                v = value;
            }
            TgaPixelValue(r, v, pixels + 3 * size_t(x), alpha[x]);
        }
        r.RunLeft -= n;
    }
    return true;
}

// Mirrors a row left to right.
void TgaMirrorRow(uint8_t* pixels, uint8_t* alpha, int32_t width, bool oneBit) {
    if (oneBit) {
        // The copy is sized from the row and cleared, then each set bit is placed at its mirrored
        // position; e.g. with width 10, bit 0 moves to position 9, in byte 1.
        std::vector<uint8_t> copy(pixels, pixels + (size_t(width) + 7) / 8);
        std::fill(copy.begin(), copy.end(), 0);
        for (int32_t x = 0; x < width; ++x)
            if (IKTestBit(pixels, x))
                copy[size_t(width - 1 - x) >> 3] |= IKBitMask[(width - 1 - x) & 7];
        std::copy(copy.begin(), copy.end(), pixels);
        return;
    }
    // Swaps three-byte pixels and their alpha from both ends inward; the middle pixel of an odd
    // width stays where it is.
    for (int32_t a = 0, b = width - 1; a < b; ++a, --b) {
        std::swap_ranges(pixels + 3 * size_t(a), pixels + 3 * size_t(a) + 3, pixels + 3 * size_t(b));
        std::swap(alpha[a], alpha[b]);
    }
}

// The fewest data bytes that can hold the image's pixels.
int64_t TgaMinimumData(const TTgaHeader& h) {
    // A lower bound for the data-length check in TgaDecode; it is exact for uncompressed data.
    const int64_t pixels = int64_t(h.Width) * h.Height;
    if (h.Bits == 1)
        return (int64_t(h.Width) + 7) / 8 * h.Height;
    if (h.Bits == 4)
        return (int64_t(h.Width) + 1) / 2 * h.Height;
    const int64_t bpp = h.Bits / 8;
    if (h.ImageType < 9)
        return pixels * bpp;
    // Every packet gives at most 128 pixels and costs at least a header byte and one value; e.g.
    // 1000 pixels of 24 bits need at least 8 packets of 4 bytes, 32 bytes.
    return (pixels + 127) / 128 * (1 + bpp); // every packet gives at most 128 pixels
}

void TgaDecode(vcl::TStream* stream, TIKBitmap* bitmap, TIOParamsVals& params, TIKProgressContext& progress,
               TIKReadMode mode, std::unique_ptr<TIKMask>& alphaMask, TIKAlphaMode alphaMode) {
    const int64_t start = stream->GetPosition();
    // The extension sits at the end of the stream, so it is read before the byte reader starts and
    // the position is then put back.
    TgaReadExtension(stream, start, params);
    stream->SetPosition(start);
    TIKByteReader in(stream);
    uint8_t raw[TgaHeaderSize];
    if (in.Read(raw, TgaHeaderSize) < TgaHeaderSize) {
        progress.SetAborting("the header is truncated");
        return;
    }
    TTgaReader r;
    r.H = TgaParseHeader(raw);
    const TTgaHeader& h = r.H;
    params.TgaXPosition = h.XOrigin;
    params.TgaYPosition = h.YOrigin;
    if (!TgaUsableHeader(h)) {
        progress.SetAborting("image type " + std::to_string(h.ImageType) + " with " + std::to_string(h.Bits) +
                             " bits per pixel and colour map type " + std::to_string(h.ColorMapType) +
                             " is not supported");
        return;
    }
    // Cleared before TgaReadMap so that an image without a map does not keep a map left from an
    // earlier read.
    params.FreeColorMap();
    if (!TgaReadMap(in, r, params)) {
        progress.SetAborting("the image description or colour map is truncated or not valid");
        return;
    }
    params.TgaCompressed = h.ImageType >= 9 ? 1 : 0;
    const int32_t width = h.Width;
    const int32_t height = h.Height;
    params.Width = width;
    params.Height = height;
    params.DpiX = IKDefaultDpiX;
    params.DpiY = IKDefaultDpiY;
    // Indices of 1, 4 or 8 bits; 5-5-5 colour in 16 bits; 8-bit samples of colour, then alpha.
    const bool indexed = h.Bits == 1 || h.Bits == 4 || h.Bits == 8;
    // E.g. 16-bit pixels report 5 bits by 3 samples and 32-bit pixels 8 bits by 4 samples.
    params.BitsPerSample = indexed ? h.Bits : h.Bits == 16 ? 5 : 8;
    params.SamplesPerPixel = indexed ? 1 : h.Bits == 16 || h.Bits == 24 ? 3 : 4;
    // A parameters-only read stops before the size, data and memory checks.
    if (mode == ikrmParamsOnly)
        return;
    const bool packed = h.Bits == 1 || h.Bits == 4;
    // One-bit images stay one-bit when their two colours are black and white; the others are held in 24-bit
    // colour, with an 8-bit mask for kept alpha. Run-length packets of a few megabytes can describe
    // gigabytes of that, so it must fit the read budget.
    const TIKColorTriple black{}, white{255, 255, 255};
    // Any other one-bit palette is expanded through its two entries into 24-bit colour.
    const bool oneBit = h.Bits == 1 && r.Palette[0] == black && r.Palette[1] == white;
    // Alpha is kept only when asked for, for 32-bit pixels whose descriptor has bit 3 set, as an
    // alpha-bit count of 8 does.
    const bool withAlpha = alphaMode == ikamKeep && h.Bits == 32 && (h.Descriptor & 8) != 0;
    const int64_t rowBytes = IKRowLength(width, oneBit ? 1 : 24) + (withAlpha ? IKRowLength(width, 8) : 0);
    const int64_t cost = vcl::ImageReadBytes(rowBytes, height);
    // Packed depths are stored uncompressed only; an empty image or too little data is damage.
    if ((packed && h.ImageType >= 9) || width == 0 || height == 0 ||
        int64_t(width) * height > IKMaxReadPixels || in.Remaining() < TgaMinimumData(h) ||
        !vcl::ImageReadFits(cost)) {
        progress.SetAborting(
            width == 0 || height == 0
                ? "the size " + std::to_string(width) + " x " + std::to_string(height) + " is not valid"
            : packed && h.ImageType >= 9 ? std::string("packed depths are stored uncompressed only")
            : !vcl::ImageReadFits(cost) ? std::string("the picture needs more memory than the reading budget")
                                        : std::string("the image data is too short for its size"));
        return;
    }
    bitmap->Allocate(width, height, oneBit ? ikbf1Bit : ikbf24Bit);
    if (withAlpha) {
        if (!alphaMask)
            alphaMask = std::make_unique<TIKMask>();
        alphaMask->Allocate(width, height, 8);
        // Filled opaque so rows that are never reached, when the data ends early, stay opaque.
        alphaMask->Fill(255);
        alphaMask->SetFull(false);
    }
    r.BytesPerPixel = packed ? 0 : h.Bits / 8;
    // Bit 0x20 puts the rows top to bottom and bit 0x10 puts the pixels right to left; with
    // neither, the first row in the file is the bottom one.
    const bool topDown = (h.Descriptor & 0x20) != 0;
    const bool rightToLeft = (h.Descriptor & 0x10) != 0;
    const size_t packedBytes = h.Bits == 1 ? (size_t(width) + 7) / 8 : (size_t(width) + 1) / 2;
    // One-bit rows are also copied into this buffer; their packedBytes never exceeds width * 3 +
    // 8.
    std::vector<uint8_t> pixels(size_t(width) * 3 + 8);
    // Starts at 255 so pixels that carry no alpha count as opaque.
    std::vector<uint8_t> alpha(size_t(width), 255);
    std::vector<uint8_t> packedRow(packedBytes);
    IKFilterStartRows(progress, height);
    for (int32_t i = 0; i < height; ++i) {
        const int32_t y = topDown ? i : height - 1 - i;
        bool ok;
        if (packed) {
            ok = in.Read(packedRow.data(), int64_t(packedBytes)) == int64_t(packedBytes);
            if (ok && h.Bits == 4) {
                for (int32_t x = 0; x < width; ++x) {
                    const int32_t index =
                        x % 2 == 0 ? packedRow[size_t(x) / 2] >> 4 : packedRow[size_t(x) / 2] & 15;
                    const TIKColorTriple c = r.Indexed(index);
                    // TIKColorTriple is copied as its three bytes, B, G, R, the order of the
                    // 24-bit rows.
                    std::memcpy(pixels.data() + 3 * size_t(x), &c, 3);
                }
            } else if (ok && oneBit) {
                // With a black-and-white palette the file's bits go into the one-bit bitmap
                // unchanged.
                std::copy(packedRow.begin(), packedRow.end(), pixels.begin());
            } else if (ok) {
                for (int32_t x = 0; x < width; ++x) {
                    const TIKColorTriple c = r.Indexed(IKTestBit(packedRow.data(), x) ? 1 : 0);
                    std::memcpy(pixels.data() + 3 * size_t(x), &c, 3);
                }
            }
        } else {
            ok = TgaDecodeRow(in, r, width, pixels.data(), alpha.data());
        }
        if (!ok) {
            progress.SetAborting(
                "the image data ends before the picture is complete"); // the rows read so far stay
            return;
        }
        // Mirroring comes after decoding, so run-length packets are always consumed in file order.
        if (rightToLeft)
            TgaMirrorRow(pixels.data(), alpha.data(), width, oneBit);
        std::memcpy(bitmap->ScanLine(y), pixels.data(), oneBit ? packedBytes : size_t(width) * 3);
        if (withAlpha)
            std::memcpy(alphaMask->ScanLine(y), alpha.data(), size_t(width));
        progress.AdvanceRows();
    }
    // A warning and not an abort: those pixels are already decoded as black.
    if (r.BadIndex)
        progress.Warn(vcl::BmpIndexBeyondTableWarning);
}

// ---- Writing ---------------------------------------------------------------------------------------------

// Run-length codes a row of count pixels of size bytes each.
void TgaEncodeRle(const uint8_t* row, int32_t count, int32_t size, std::vector<uint8_t>& out) {
    auto same = [&](int32_t a, int32_t b) {
        return std::memcmp(row + size_t(a) * size, row + size_t(b) * size, size_t(size)) == 0;
    };
    // E.g. the row A A A B C C gives 0x82 A (a repeat of 3), then 0x00 B (one literal), then 0x81
    // C (a repeat of 2).
    int32_t i = 0;
    while (i < count) {
        int32_t run = 1;
        while (run < 128 && i + run < count && same(i, i + run))
            ++run;
        // Two equal pixels are enough to start a repeat packet; one packet carries at most 128
        // pixels.
        if (run >= 2) {
            out.push_back(uint8_t(128 + run - 1));
            out.insert(out.end(), row + size_t(i) * size, row + size_t(i + 1) * size);
            i += run;
            continue;
        }
        int32_t n = 1;
        // A literal run stops just before two equal pixels so they can start a repeat packet, or
        // at 128 pixels, or at the end of the row.
        while (i + n < count && n < 128 && !(i + n + 1 < count && same(i + n, i + n + 1)))
            ++n;
        out.push_back(uint8_t(n - 1));
        out.insert(out.end(), row + size_t(i) * size, row + size_t(i + n) * size);
        i += n;
    }
}

// A ratio as a numerator and denominator of 16 bits: ten thousandths, or coarser when that overflows.
void TgaPutRatio(uint8_t* p, double value) {
    // E.g. 2.2 gives 22000 / 10000; 10.0 would be 100000, too large, so it becomes 10000 / 1000.
    // Zero or a negative value gives 0 / 10000, which TgaReadExtension reads as unset.
    uint32_t den = 10000;
    double scaled = value > 0 ? value * den : 0;
    while (scaled > 65535 && den > 1) {
        den /= 10;
        scaled = value * den;
    }
    // Clamped when even a denominator of 1 cannot hold the value.
    IOPutLE16(p, uint32_t(std::min(scaled, 65535.0)));
    IOPutLE16(p + 2, den);
}

void TgaWriteExtensionAndFooter(vcl::TStream* stream, int64_t start, TIOParamsVals& params,
                                TIKProgressContext& progress) {
    // The extension goes where the pixel data ended; the footer records this position relative to
    // start.
    const int64_t extensionPos = stream->GetPosition();
    uint8_t ext[TgaExtensionSize] = {};
    // The area's first field holds its own size.
    IOPutLE16(ext, TgaExtensionSize);
    // At most 40 bytes, so the 41st byte stays zero and TgaText stops there.
    std::memcpy(ext + 2, params.TgaAuthor.data(), std::min<size_t>(params.TgaAuthor.size(), 40));
    std::memcpy(ext + 379, params.TgaName.data(), std::min<size_t>(params.TgaName.size(), 40));
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    vcl::DecodeDate(params.TgaDate, year, month, day);
    vcl::DecodeTime(params.TgaDate, hour, minute, second, msec);
    // The order TgaReadExtension reads back: month, day, year, hour, minute, second.
    const int values[6] = {month, day, year, hour, minute, second};
    for (int32_t i = 0; i < 6; ++i)
        IOPutLE16(ext + 367 + 2 * i, uint32_t(values[i]));
    ext[470] = 0;
    ext[471] = params.TgaBackground.R;
    ext[472] = params.TgaBackground.G;
    ext[473] = params.TgaBackground.B;
    TgaPutRatio(ext + 474, params.TgaAspectRatio);
    TgaPutRatio(ext + 478, params.TgaGamma);
    IKFilterWrite(stream, progress, ext, TgaExtensionSize);

    uint8_t footer[TgaFooterSize] = {};
    // Relative to the image's start, matching how TgaReadExtension adds it to start.
    const uint32_t offset = uint32_t(extensionPos - start);
    IOPutLE32(footer, offset);
    // Bytes 4-7 stay zero; the signature and its terminating zero fill the last 18 bytes.
    std::memcpy(footer + 8, TgaSignature, sizeof TgaSignature);
    IKFilterWrite(stream, progress, footer, TgaFooterSize);
}

} // namespace

// Only the header is checked, and the position is restored whether or not the read succeeded.
bool IsTgaStream(vcl::TStream* stream) {
    const int64_t start = stream->GetPosition();
    uint8_t raw[TgaHeaderSize];
    const bool read = stream->Read(raw, TgaHeaderSize) == TgaHeaderSize;
    stream->SetPosition(start);
    return read && TgaUsableHeader(TgaParseHeader(raw));
}

void DecodeTgaToBitmap(vcl::TStream* stream, TIKBitmap* bitmap, TIOParamsVals& params,
                       TIKProgressContext& progress, TIKReadMode mode, std::unique_ptr<TIKMask>& alphaMask,
                       TIKAlphaMode alphaMode) {
    TgaDecode(stream, bitmap, params, progress, mode, alphaMask, alphaMode);
}

void EncodeBitmapToTga(vcl::TStream* stream, TIKBitmap* bitmap, TIOParamsVals& params,
                       TIKProgressContext& progress, TIKMask* alphaMask) {
    const TIKBitmapFormat format = bitmap->PixelFormat();
    const int32_t width = bitmap->Width();
    const int32_t height = bitmap->Height();
    // The header holds the width and height in 16 bits each.
    IORefuseBeyondSize(width, height, 65535, 65535, "TGA", progress);
    // Only one-bit and 24-bit bitmaps are written; any other format or an empty size writes
    // nothing.
    if ((format != ikbf1Bit && format != ikbf24Bit) || width <= 0 || height <= 0)
        return;
    // Saved for the footer's offset to the extension area.
    const int64_t start = stream->GetPosition();

    // The output depth and the source in the form it needs.
    int32_t depth;
    std::unique_ptr<TIKBitmap> converted;
    TIKBitmap* source = bitmap;
    std::unique_ptr<TIOPalette> quantizer;
    // The map for one-bit sources written as 4- or 8-bit indexes; the resize below pads it with
    // black.
    std::vector<TIKColorTriple> palette{TIKColorTriple{}, TIKColorTriple{255, 255, 255}};
    const bool gray = params.TgaGrayLevel != 0;
    // SamplesPerPixel and BitsPerSample choose the depth: 1 and 1 give one bit; 1 with 4 or 8
    // gives indexes or gray; otherwise 32 bits with a usable partial alpha mask, or else 24 bits.
    if (params.SamplesPerPixel == 1 && params.BitsPerSample == 1) {
        depth = 1;
        if (format == ikbf24Bit) {
            TIKColorTriple c0, c1;
            // A two-colour conversion is tried first, and IOCopyToOneBit is used when that returns
            // none.
            converted = IOTwoColorBitmap(bitmap, c0, c1);
            if (!converted)
                converted = IOCopyToOneBit(bitmap);
            source = converted.get();
        }
        // Never compressed, matching TgaDecode's refusal of run-length packed depths.
        params.TgaCompressed = 0;
    } else if (params.SamplesPerPixel == 1 && (params.BitsPerSample == 4 || params.BitsPerSample == 8)) {
        depth = params.BitsPerSample;
        // 8-bit gray needs no palette because gray levels are computed per pixel; other 24-bit
        // sources are reduced to 16 or 256 colours, and that palette also goes to ColorMap.
        if (format == ikbf24Bit && !(depth == 8 && gray)) {
            quantizer = std::make_unique<TIOPalette>(bitmap, 1 << depth);
            palette = quantizer->Colors();
            params.ColorMap = palette;
        }
        // The written map always has the full 1 << depth entries.
        palette.resize(size_t(1) << depth);
        if (depth == 4)
            params.TgaCompressed = 0;
    } else if (alphaMask && !alphaMask->GetFull() && alphaMask->GetWidth() >= width &&
               alphaMask->GetHeight() >= height) {
        depth = 32;
        params.TgaCompressed = 0;
    } else {
        depth = 24;
    }
    // Only 8- and 24-bit data are run-length coded; TgaEncodeRle works in whole pixelBytes, which
    // is 0 for packed depths.
    const bool compress = params.TgaCompressed != 0 && (depth == 8 || depth == 24);
    const bool mapped = depth == 4 || (depth == 8 && !gray);

    uint8_t header[TgaHeaderSize] = {};
    const std::string& description = params.TgaDescription;
    // The field includes a terminating zero, so descriptions longer than 254 bytes are cut and an
    // empty one writes a single zero.
    const size_t idLength = std::min<size_t>(description.size() + 1, 255);
    header[0] = uint8_t(idLength);
    header[1] = mapped ? 1 : 0;
    // Type 3 for one-bit or gray data, 1 for mapped and 2 for true colour, plus 8 when run-length
    // coded; these are the types TgaUsableHeader accepts.
    header[2] = uint8_t((depth == 1 || (depth == 8 && gray) ? 3 : mapped ? 1 : 2) + (compress ? 8 : 0));
    if (depth == 4 || depth == 8) {
        // The map starts at index 0 (MapFirst stays zero), with 1 << depth entries of 24 bits.
        IOPutLE16(header + 5, 1u << depth);
        header[7] = 24;
    }
    IOPutLE16(header + 8, uint32_t(params.TgaXPosition));
    IOPutLE16(header + 10, uint32_t(params.TgaYPosition));
    IOPutLE16(header + 12, uint32_t(width));
    IOPutLE16(header + 14, uint32_t(height));
    header[16] = uint8_t(depth);
    // 0x20 marks top-down rows, matching the loop writing from y = 0; 8 declares the alpha bits of
    // 32-bit pixels.
    header[17] = uint8_t(0x20 + (depth == 32 ? 8 : 0));
    IKFilterWrite(stream, progress, header, TgaHeaderSize);
    std::vector<uint8_t> id(idLength, 0);
    std::memcpy(id.data(), description.data(), idLength - 1);
    IKFilterWrite(stream, progress, id.data(), int32_t(idLength));
    if (mapped) {
        std::vector<uint8_t> map;
        for (const TIKColorTriple& c : palette)
            map.insert(map.end(), {c.B, c.G, c.R});
        IKFilterWrite(stream, progress, map.data(), int32_t(map.size()));
    }

    // pixelBytes is 0 for packed depths, whose row length is computed from bits instead.
    const int32_t pixelBytes = depth == 32 ? 4 : depth == 24 ? 3 : depth == 8 ? 1 : 0;
    const size_t rowBytes = depth == 1   ? (size_t(width) + 7) / 8
                            : depth == 4 ? (size_t(width) + 1) / 2
                                         : size_t(width) * pixelBytes;
    std::vector<uint8_t> out(rowBytes);
    std::vector<uint8_t> coded;
    IKFilterStartRows(progress, height);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = source->ScanLine(y);
        const bool oneBitRow = source->PixelFormat() == ikbf1Bit;
        auto colorAt = [&](int32_t x) {
            if (oneBitRow)
                return IKTestBit(row, x) ? TIKColorTriple{255, 255, 255} : TIKColorTriple{};
            return TIKColorTriple{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
        };
        auto indexAt = [&](int32_t x) {
            if (oneBitRow)
                return IKTestBit(row, x) ? 1 : 0;
            return quantizer ? quantizer->Index(colorAt(x)) : 0;
        };
        // Cleared for each row because the 4-bit case ORs nibbles into it.
        std::fill(out.begin(), out.end(), 0);
        if (depth == 1) {
            std::memcpy(out.data(), row, rowBytes);
        } else if (depth == 4) {
            for (int32_t x = 0; x < width; ++x)
                out[size_t(x) / 2] |= uint8_t(x % 2 == 0 ? indexAt(x) << 4 : indexAt(x));
        } else if (depth == 8) {
            for (int32_t x = 0; x < width; ++x)
                out[size_t(x)] = gray ? uint8_t(IKTripleGrayLevel(colorAt(x))) : uint8_t(indexAt(x));
        } else {
            for (int32_t x = 0; x < width; ++x) {
                const TIKColorTriple c = colorAt(x);
                uint8_t* p = out.data() + size_t(x) * pixelBytes;
                p[0] = c.B;
                p[1] = c.G;
                p[2] = c.R;
                if (depth == 32) {
                    const int32_t a = alphaMask->GetPixel(x, y);
                    // One-bit masks widen to 0 or 255.
                    p[3] = alphaMask->GetBitsPerPixel() == 1 ? (a ? 255 : 0) : uint8_t(a);
                }
            }
        }
        // Each row is coded on its own, so written packets never cross a row end, though the
        // reader accepts packets that do.
        if (compress) {
            coded.clear();
            TgaEncodeRle(out.data(), width, pixelBytes, coded);
            IKFilterWrite(stream, progress, coded.data(), int32_t(coded.size()));
        } else {
            IKFilterWrite(stream, progress, out.data(), int32_t(rowBytes));
        }
        progress.AdvanceRows();
    }
    // Written after the pixel data; author, name, date, key colour, aspect ratio and gamma come
    // from the parameters.
    TgaWriteExtensionAndFooter(stream, start, params, progress);
}

} // namespace imaging
