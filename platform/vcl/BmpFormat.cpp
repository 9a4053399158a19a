/*
 * Reads BMP files and packed DIBs into a bottom-up, 4-byte padded layout (TDibFormat), writes that
 * layout back as BMP data, and converts pixels between layouts. Parse, reached through FromFile,
 * FromPackedDib or ReadBmpHeader, checks the headers, masks, colour table, sizes and memory
 * budgets before anything is allocated, and records the pixel coding, the masks, where the pixels
 * start and how many bytes they take. Decode then fills a buffer of ImageBytes by a row copy,
 * bit-field extraction or run-length expansion. For streams that are not memory streams,
 * uncompressed rows stay in the stream and BmpStoredRows pulls them in blocks, while run-length
 * data is read whole. Warnings from parsing and decoding are kept once each.
 */
#include "platform/vcl/BmpFormat.h"

#include "platform/vcl/Exceptions.h"
#include "platform/vcl/ImageBudget.h"
#include "platform/vcl/Streams.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>

namespace vcl {

namespace {

// Compression codes of the header. OS/2 2.x uses 3 and 4 for Huffman 1D and RLE24, which are not read.
constexpr uint32_t BmpRgb = 0;
constexpr uint32_t BmpRle8 = 1;
constexpr uint32_t BmpRle4 = 2;
constexpr uint32_t BmpBitFields = 3;
// Parse refuses both of these codes with a message of their own.
constexpr uint32_t BmpJpeg = 4;
constexpr uint32_t BmpPng = 5;
// Same layout as BmpBitFields, except that a 40-byte header is followed by four masks instead of
// three.
constexpr uint32_t BmpAlphaBitFields = 6;

// FromFile needs these 14 bytes plus the 4-byte size field of the info header before it reads
// anything else.
constexpr size_t BmpFileHeaderSize = 14;
// Core headers hold a 16-bit width and height and 3-byte colour table entries.
constexpr uint32_t BmpCoreHeaderSize = 12;
constexpr uint32_t BmpInfoHeaderSize = 40;
constexpr uint32_t BmpV2HeaderSize = 52;
constexpr uint32_t BmpV3HeaderSize = 56;
constexpr uint32_t BmpV4HeaderSize = 108;
constexpr uint32_t BmpV5HeaderSize = 124;
// Any size in this range that is not one of the Windows sizes counts as an OS/2 2.x header
// (BmpIsOs2InfoHeader).
constexpr uint32_t BmpOs2MinHeaderSize = 16;
constexpr uint32_t BmpOs2MaxHeaderSize = 64;

// Windows' information headers; OS/2 2.x headers have any other size from 16 to 64 bytes.
bool BmpIsWindowsInfoHeader(uint32_t size) {
    // Only exact sizes match, so a 64-byte header is OS/2 and a 56-byte one is Windows V3.
    return size == BmpInfoHeaderSize || size == BmpV2HeaderSize || size == BmpV3HeaderSize ||
           size == BmpV4HeaderSize || size == BmpV5HeaderSize;
}

[[noreturn]] void BmpInvalid(const std::string& why) {
    // Every parse failure raises through here, so all messages share one prefix.
    throw EInvalidGraphic("Bitmap image is not valid: " + why);
}

uint16_t BmpU16(const uint8_t* p) {
    // Little-endian; the caller has already checked that the bytes exist.
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t BmpU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
// Appends the low 16 bits, low byte first.
void BmpPut16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void BmpPut32(std::vector<uint8_t>& out, uint32_t v) {
    // Low half first, giving a little-endian 32-bit value.
    BmpPut16(out, v & 0xFFFF);
    BmpPut16(out, v >> 16);
}

// One channel of a bit-field pixel: where it sits and how to widen it to 8 bits.
struct BmpChannel {
    // A zero mask means the channel is absent; Extract then returns its default and Insert returns
    // 0.
    uint32_t Mask = 0;
    int Shift = 0;
    int Bits = 0;

    explicit BmpChannel(uint32_t mask) : Mask(mask) {
        if (mask) {
            // For a contiguous mask (Parse checks this for file masks), Shift is the lowest set
            // bit and Bits the channel width; 0x7C00 gives Shift 10, Bits 5.
            Shift = std::countr_zero(mask);
            Bits = std::popcount(mask);
        }
    }
    // Narrow channels repeat their bits downwards, so that full scale stays full scale (31 -> 255).
    uint8_t Extract(uint32_t pixel, uint8_t absent) const {
        if (!Mask)
            return absent;
        // Worked case for a 5-bit channel at full scale: v = 31, r = 31 << 3 = 248, then 248 |
        // (248 >> 5) = 248 | 7 = 255; a 6-bit 63 gives 252 | 3 = 255.
        uint32_t v = (pixel & Mask) >> Shift;
        // Wider channels keep their top 8 bits: a 10-bit 1023 becomes 1023 >> 2 = 255.
        if (Bits >= 8)
            return uint8_t(v >> (Bits - 8));
        uint32_t r = v << (8 - Bits);
        for (int filled = Bits; filled < 8; filled += Bits)
            r |= r >> Bits;
        return uint8_t(r);
    }
    uint32_t Insert(uint8_t v) const {
        if (!Mask)
            return 0;
        // The reverse of Extract drops the low bits: 255 into a 5-bit channel gives 31; for
        // channels wider than 8 bits the new low bits are zero. The final AND keeps the value
        // inside the mask.
        uint32_t c = Bits >= 8 ? uint32_t(v) << (Bits - 8) : uint32_t(v) >> (8 - Bits);
        return (c << Shift) & Mask;
    }
};

// Contiguous means the bits left after removing trailing zeros form 2^k - 1: 0x7C00 gives 0x1F and
// 0x1F & 0x20 = 0; 0x5 gives 5 & 6 = 4, so it fails. A zero mask (an absent channel) passes.
bool BmpMaskContiguous(uint32_t m) {
    if (!m)
        return true;
    uint32_t v = m >> std::countr_zero(m);
    return (v & (v + 1)) == 0;
}

// The stored rows of uncompressed pixels, first to last: where they lie in the held bytes, or read from a
// stream in blocks of whole rows (one row, or as many as fit in 64 KB), so that reading a file holds no
// more of its pixels than a block and narrow pictures do not cost a read a row.
class BmpStoredRows {
public:
    // With a null stream the rows are read in place from held; with a stream, held is ignored and
    // rows come through the buffer.
    BmpStoredRows(const uint8_t* held, TStream* stream, size_t rowBytes, int32_t rows)
        : FHeld(held), FStream(stream), FRowBytes(rowBytes), FRowsLeft(size_t(rows)) {
        if (FStream) {
            // Rows per block: 64 KB divided by the row size, at least 1 and no more than the rows
            // to read; rows of 3000 bytes give 21 rows and a 63000-byte buffer, rows of 100000
            // bytes give one. The max with 1 keeps the division away from zero.
            FBlockRows = std::clamp<size_t>((size_t(1) << 16) / std::max<size_t>(rowBytes, 1), 1, FRowsLeft);
            FBuffer.resize(FBlockRows * rowBytes);
        }
    }
    // Each pointer returned is good only until the next call in stream mode, because the buffer is
    // refilled in place.
    const uint8_t* Next() {
        if (!FStream) {
            const uint8_t* row = FHeld;
            FHeld += FRowBytes;
            return row;
        }
        // When the block is used up, the next min(block, rows left) rows are read in one
        // ReadBuffer call.
        if (FNext == FFilled) {
            size_t count = std::min(FBlockRows, FRowsLeft);
            FStream->ReadBuffer(FBuffer.data(), int32_t(count * FRowBytes));
            FRowsLeft -= count;
            FFilled = count;
            FNext = 0;
        }
        return FBuffer.data() + FNext++ * FRowBytes;
    }

private:
    const uint8_t* FHeld;
    TStream* FStream;
    size_t FRowBytes;
    size_t FRowsLeft;
    // FFilled is the number of rows now in the buffer, FNext the index of the next one to hand
    // out.
    size_t FBlockRows = 0;
    size_t FFilled = 0;
    size_t FNext = 0;
    std::vector<uint8_t> FBuffer;
};

} // namespace

// Tells whether run-length data of dataBytes could fill a width x height picture: pictures whose
// ImageReadBytes value is at most 64 KB pass with any data, larger ones need at least that value
// divided by BmpRlePixelsPerByte bytes. This way a short file cannot get a large picture allocated
// and zero-filled.
bool BmpRleDataCanFill(int64_t width, int64_t height, int64_t dataBytes) {
    constexpr int64_t anyData = int64_t(1) << 16;
    if (width <= 0 || height <= 0 || dataBytes < 0)
        return false;
    const int64_t pixels = ImageReadBytes(width, height);
    return pixels <= anyData || pixels / BmpRlePixelsPerByte <= dataBytes;
}

// ---- parsing -----------------------------------------------------------------------------------------

TBmpReader TBmpReader::FromFile(const uint8_t* data, size_t size) {
    // The whole file is in memory, so FHeld equals FSize and every colour table check in Parse
    // sees all bytes.
    TBmpReader r;
    r.FData = data;
    r.FSize = size;
    r.FHeld = size;
    if (size < BmpFileHeaderSize + 4)
        BmpInvalid("the file is too short");
    if (data[0] != 'B' || data[1] != 'M')
        BmpInvalid("the file does not start with \"BM\"");
    // bfOffBits sits at byte 10 of the file header.
    r.Parse(BmpFileHeaderSize, true, BmpU32(data + 10));
    return r;
}

// A packed DIB starts with the info header and has no file header, so Parse puts the pixels right
// after the colour table or masks.
TBmpReader TBmpReader::FromPackedDib(const uint8_t* data, size_t size) {
    TBmpReader r;
    r.FData = data;
    r.FSize = size;
    r.FHeld = size;
    r.Parse(0, false, 0);
    return r;
}

void TBmpReader::Parse(size_t headerStart, bool haveFileHeader, uint32_t offBits) {
    const uint8_t* d = FData;
    // At least the 4-byte size field of the info header must be present.
    if (FSize < headerStart + 4)
        BmpInvalid("the header is truncated");
    uint32_t headerSize = BmpU32(d + headerStart);
    bool core = headerSize == BmpCoreHeaderSize;
    bool windows = BmpIsWindowsInfoHeader(headerSize);
    bool os2 = BmpIsOs2InfoHeader(headerSize);
    if (!core && !windows && !os2)
        BmpInvalid("unknown header size " + std::to_string(headerSize));
    // Written as a subtraction so headerStart + headerSize cannot wrap.
    if (FSize - headerStart < headerSize)
        BmpInvalid("the header is truncated");
    const uint8_t* h = d + headerStart;

    int64_t width, height;
    uint16_t planes, bits;
    uint32_t compression = BmpRgb, sizeImage = 0, clrUsed = 0;
    int32_t xppm = 0, yppm = 0;
    if (core) {
        // Core sizes are unsigned 16-bit values, so a core bitmap can never be top-down.
        width = BmpU16(h + 4);
        height = BmpU16(h + 6);
        planes = BmpU16(h + 8);
        bits = BmpU16(h + 10);
    } else {
        // Fields past the end of a shortened OS/2 2.x header are zero.
        uint8_t full[BmpInfoHeaderSize] = {};
        // Copies at most 40 bytes because only the fields of the 40-byte header are read here; for
        // an OS/2 header of 16 bytes, compression and everything after it stay zero (plain RGB).
        std::memcpy(full, h, std::min<size_t>(headerSize, sizeof full));
        // The cast to int32_t makes the sign of the height meaningful: a negative height marks
        // rows stored top-down.
        width = int32_t(BmpU32(full + 4));
        height = int32_t(BmpU32(full + 8));
        planes = BmpU16(full + 12);
        bits = BmpU16(full + 14);
        compression = BmpU32(full + 16);
        sizeImage = BmpU32(full + 20);
        xppm = int32_t(BmpU32(full + 24));
        yppm = int32_t(BmpU32(full + 28));
        clrUsed = BmpU32(full + 32);
    }

    // A wrong plane count is only reported; the pixels are still read using the bit count.
    if (planes != 1)
        Warn(BmpPlanesWarning(planes));
    // INT32_MIN is refused because its negation would not fit in the int32_t height of the format.
    if (width <= 0 || height == 0 || height == std::numeric_limits<int32_t>::min())
        BmpInvalid("the size " + std::to_string(width) + " x " + std::to_string(height) + " is not valid");
    FTopDown = height < 0;
    height = height < 0 ? -height : height;

    // Which compressions go with which depths.
    if (os2 && compression > BmpRle4)
        BmpInvalid(BmpOs2CompressionReason(compression));
    // The depth is checked against the compression: for example a core header with 16 bits is
    // refused, since core headers allow only 1, 4, 8 and 24.
    switch (compression) {
    case BmpRgb:
        if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && (core || (bits != 16 && bits != 32)))
            BmpInvalid(std::to_string(bits) + " bits per pixel are not supported");
        FCoding = TPixelCoding::Plain;
        break;
    case BmpRle8:
        if (bits != 8)
            BmpInvalid("RLE8 needs 8 bits per pixel");
        FCoding = TPixelCoding::Rle8;
        break;
    case BmpRle4:
        if (bits != 4)
            BmpInvalid("RLE4 needs 4 bits per pixel");
        FCoding = TPixelCoding::Rle4;
        break;
    case BmpBitFields:
    case BmpAlphaBitFields:
        if (bits != 16 && bits != 32)
            BmpInvalid("bit fields need 16 or 32 bits per pixel");
        // Bit-field coding is chosen from the stored depth here; the layout step below may switch
        // it to Plain.
        FCoding = bits == 16 ? TPixelCoding::Fields16 : TPixelCoding::Fields32;
        break;
    case BmpJpeg:
    case BmpPng:
        // BmpInvalid does not return, so this case and the default need no break.
        BmpInvalid("embedded JPEG or PNG data is not supported");
    default:
        BmpInvalid("unknown compression " + std::to_string(compression));
    }
    // DecodeRle fills rows from the bottom up, so run-length data cannot describe a top-down
    // picture.
    if (FTopDown && (FCoding == TPixelCoding::Rle4 || FCoding == TPixelCoding::Rle8))
        BmpInvalid("compressed bitmaps cannot be stored top-down");
    // FStoredBits keeps the depth in the file; the decoded depth in FFormat.BitCount can be wider
    // (16-bit fields decoded to 32).
    FStoredBits = bits;

    // Bit-field masks: inside the V2 and later headers, or right after a 40-byte header.
    size_t maskEnd = headerStart + headerSize;
    // Where the masks lie: after a 40-byte header they follow it and push the colour table and
    // default pixel start back by 12 or 16 bytes; in V2 and later headers they sit at offset 40,
    // with alpha at 52 from V3 on.
    if (compression == BmpBitFields || compression == BmpAlphaBitFields) {
        int count = compression == BmpAlphaBitFields ? 4 : 3;
        if (headerSize == BmpInfoHeaderSize) {
            if (FSize - maskEnd < size_t(count) * 4)
                BmpInvalid("the bit-field masks are truncated");
            for (int i = 0; i < count; ++i)
                FMasks[i] = BmpU32(d + maskEnd + 4 * i);
            maskEnd += size_t(count) * 4;
        } else {
            // Inside a V3 or larger header the alpha mask is read even for plain BmpBitFields.
            for (int i = 0; i < 3; ++i)
                FMasks[i] = BmpU32(h + 40 + 4 * i);
            if (headerSize >= BmpV3HeaderSize)
                FMasks[3] = BmpU32(h + 52);
        }
        // Each mask must be contiguous, share no bits with the others and, for 16-bit pixels, fit
        // in 16 bits; 0xF800 and 0x0FE0, for example, overlap at 0x0800 and are refused.
        uint32_t all = 0;
        for (uint32_t m : FMasks) {
            if (!BmpMaskContiguous(m))
                BmpInvalid("a bit-field mask is not contiguous");
            if (all & m)
                BmpInvalid("the bit-field masks overlap");
            if (bits == 16 && m > 0xFFFF)
                BmpInvalid("a bit-field mask is wider than the pixel");
            all |= m;
        }
        // An alpha mask alone is not enough: at least one colour channel must exist.
        if (!(FMasks[0] | FMasks[1] | FMasks[2]))
            BmpInvalid("the bit-field masks are empty");
    } else if (bits == 16) {
        // Plain 16-bit data uses 5-5-5 masks and plain 32-bit data 8-8-8, with no alpha mask set
        // here.
        FMasks[0] = 0x7C00, FMasks[1] = 0x03E0, FMasks[2] = 0x001F;
    } else if (bits == 32) {
        FMasks[0] = 0xFF0000, FMasks[1] = 0xFF00, FMasks[2] = 0xFF;
    }

    // Sizes, checked in 64 bits against named limits before anything is allocated.
    if (width * height > BmpMaxPixels)
        BmpInvalid("the image is larger than " + std::to_string(BmpMaxPixels) + " pixels");
    // The product was checked in 64 bits above, where width and height cannot overflow, so these
    // casts keep their values.
    TDibFormat& f = FFormat;
    f.Width = int32_t(width);
    f.Height = int32_t(height);
    f.XPelsPerMeter = xppm;
    f.YPelsPerMeter = yppm;
    // File rows are padded to 32 bits: 3 pixels at 24 bits give (72 + 31) / 32 = 3 dwords, so 12
    // bytes.
    int64_t storedRowBytes = ((width * bits + 31) / 32) * 4;

    // The layout the pixels are decoded into.
    if (FCoding == TPixelCoding::Fields16) {
        // 16-bit masks of 5-5-5 or 5-6-5 without alpha are kept as 16-bit pixels and copied row by
        // row; any other 16-bit masks are decoded to 32-bit BGRA.
        bool direct =
            FMasks[3] == 0 && FMasks[2] == 0x1F &&
            ((FMasks[0] == 0x7C00 && FMasks[1] == 0x3E0) || (FMasks[0] == 0xF800 && FMasks[1] == 0x7E0));
        if (direct)
            FCoding = TPixelCoding::Plain;
        f.BitCount = direct ? 16 : 32;
    } else if (FCoding == TPixelCoding::Fields32) {
        // 32-bit masks in the usual BGR order, with no alpha or alpha in the top byte, are already
        // the target layout and are copied directly.
        bool direct = FMasks[0] == 0xFF0000 && FMasks[1] == 0xFF00 && FMasks[2] == 0xFF &&
                      (FMasks[3] == 0 || FMasks[3] == 0xFF000000);
        if (direct)
            FCoding = TPixelCoding::Plain;
        f.BitCount = 32;
    } else {
        f.BitCount = bits;
    }
    // A 16-bit result keeps the file's masks; a 32-bit result is always BGRA, and HasAlpha here
    // only means an alpha mask exists (Decode narrows it to alpha that is used).
    if (f.BitCount == 16) {
        f.RedMask = FMasks[0], f.GreenMask = FMasks[1], f.BlueMask = FMasks[2];
    } else if (f.BitCount == 32) {
        f.RedMask = 0xFF0000, f.GreenMask = 0xFF00, f.BlueMask = 0xFF;
        f.HasAlpha = FMasks[3] != 0;
    }
    // Both limits apply to the decoded layout and are checked before any pixel memory is
    // allocated.
    if (f.ImageBytes() > BmpMaxImageBytes)
        BmpInvalid("the image needs more than " + std::to_string(BmpMaxImageBytes) + " bytes");
    if (!ImageReadFits(f.ImageBytes()))
        BmpInvalid("the image needs more memory than the reading budget of " +
                   std::to_string(GetImageReadBudget()) + " bytes");

    // Where the pixels start: the file header's offset when it points past the header, else right after
    // the colour table (some writers leave the offset 0).
    size_t paletteStart = maskEnd;
    // Core entries are B, G, R; the others add a fourth byte.
    size_t entrySize = core ? 3 : 4;
    int64_t paletteCount = 0;
    // A count of 0 means the full 2^bits entries; a larger count is reported and cut, so 8 bits
    // with 300 colours gives a warning and 256 entries.
    if (bits <= 8) {
        const int64_t full = int64_t(1) << bits;
        if (clrUsed > full)
            Warn(BmpColorCountWarning(clrUsed, bits));
        paletteCount = clrUsed == 0 ? full : std::min<int64_t>(clrUsed, full);
    }
    // Where the pixels would start if they followed the colour table directly.
    size_t paletteEnd = paletteStart + size_t(paletteCount) * entrySize;
    // An offset at or past the end of the masks is taken as given, even if it falls inside the
    // colour table (the table is then shortened below); a nonzero offset inside the headers is
    // refused; an offset of 0, or a packed DIB, falls back to the computed start.
    if (haveFileHeader && offBits >= paletteStart) {
        if (offBits > FSize)
            BmpInvalid("the pixel data offset lies past the end of the file");
        FPixelOffset = offBits;
    } else if (haveFileHeader && offBits != 0) {
        BmpInvalid("the pixel data offset lies inside the header");
    } else {
        // Without a usable offset, bit-field masks of a 16- or 32-bit image may be followed by an unused
        // colour table whose length the header gives.
        if (bits > 8)
            paletteEnd = paletteStart + size_t(BmpSpareTableEntries(clrUsed)) * entrySize;
        // For 16- and 32-bit images, up to 256 unused entries given by clrUsed are skipped; a
        // larger clrUsed counts as none (BmpSpareTableEntries).
        FPixelOffset = paletteEnd;
        if (FPixelOffset > FSize)
            BmpInvalid("the colour table is truncated");
    }
    // Only the entries that fit before the pixel data are read: an 8-bit file with the table at 54
    // and pixels at 310 gives 64 entries even when clrUsed is 0. A table with no entry is refused.
    if (bits <= 8) {
        size_t limit = std::min(FPixelOffset, FSize);
        int64_t fit = int64_t((limit - std::min(limit, paletteStart)) / entrySize);
        int64_t count = std::min(paletteCount, fit);
        if (count == 0)
            BmpInvalid("the colour table is missing");
        // In stream mode only the first bytes are held, so the table must lie inside them; the
        // held prefix is sized for the largest header, its masks and 256 four-byte entries.
        if (paletteStart + size_t(count) * entrySize > FHeld)
            BmpInvalid("the colour table is truncated");
        f.Colors.resize(size_t(count));
        for (int64_t i = 0; i < count; ++i) {
            const uint8_t* e = d + paletteStart + size_t(i) * entrySize;
            // Entries are stored B, G, R and kept as 0x00RRGGBB.
            f.Colors[size_t(i)] = uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
        }
    }

    // Cannot wrap: every branch above left FPixelOffset at most FSize.
    size_t available = FSize - FPixelOffset;
    if (FCoding == TPixelCoding::Rle4 || FCoding == TPixelCoding::Rle8) {
        // The header's image size is used when it is nonzero and fits in the file; otherwise all
        // bytes to the end of the file are taken as run-length data.
        FPixelBytes = sizeImage != 0 && sizeImage <= available ? sizeImage : available;
        if (!BmpRleDataCanFill(width, height, int64_t(FPixelBytes)))
            BmpInvalid("the run-length data is too short for a picture of " + std::to_string(width) + " x " +
                       std::to_string(height));
    } else {
        // Uncompressed data must cover every stored row; anything after those rows is not counted
        // in FPixelBytes.
        int64_t need = storedRowBytes * height;
        if (int64_t(available) < need)
            BmpInvalid("the pixel data is truncated");
        FPixelBytes = size_t(need);
    }
}

// Text of the warning Parse gives when the plane count is not 1.
std::string BmpPlanesWarning(uint32_t planes) {
    return "the plane count is " + std::to_string(planes) + ", not 1";
}

// Table lengths above 256 count as 0 entries when unused tables are skipped.
uint32_t BmpSpareTableEntries(uint32_t clrUsed) {
    return clrUsed <= 256 ? clrUsed : 0;
}

// For 20 colours at 4 bits: "the header gives 20 colours; indexes of 4 bits reach 16".
std::string BmpColorCountWarning(uint32_t colors, int32_t bits) {
    return "the header gives " + std::to_string(colors) + " colours; indexes of " + std::to_string(bits) +
           (bits == 1 ? " bit" : " bits") + " reach " + std::to_string(int64_t(1) << bits);
}

// Any size from 16 to 64 bytes except 40, 52 and 56.
bool BmpIsOs2InfoHeader(uint32_t headerSize) {
    return !BmpIsWindowsInfoHeader(headerSize) && headerSize >= BmpOs2MinHeaderSize &&
           headerSize <= BmpOs2MaxHeaderSize;
}

// Codes 3 and 4 get their OS/2 names, others their number.
std::string BmpOs2CompressionReason(uint32_t compression) {
    const std::string coding = compression == 3   ? "Huffman-coded data (compression 3)"
                               : compression == 4 ? "24-bit run-length data (compression 4)"
                                                  : "compression " + std::to_string(compression);
    return "OS/2 " + coding + " is not supported";
}

// The separator goes only between entries: {"a", "b"} gives "a; b", and an empty list gives an
// empty string.
std::string JoinLoadWarnings(const std::vector<std::string>& warnings) {
    std::string joined;
    for (const std::string& warning : warnings)
        joined += (joined.empty() ? "" : "; ") + warning;
    return joined;
}

// A warning text already in the list is not added again, so repeated causes give one entry.
void TBmpReader::Warn(const std::string& warning) const {
    if (std::find(FWarnings.begin(), FWarnings.end(), warning) == FWarnings.end())
        FWarnings.push_back(warning);
}

// ---- decoding ----------------------------------------------------------------------------------------

TDibImage TBmpReader::Decode() const {
    // The buffer is sized from the decoded layout, and afterwards HasAlpha is kept only if the
    // decoded pixels actually use alpha.
    TDibImage image;
    image.Format = FFormat;
    image.Bits.resize(size_t(FFormat.ImageBytes()));
    Decode(image.Bits.data());
    image.Format.HasAlpha = AlphaUsed(image.Bits.data());
    return image;
}

// A 16-bit source with an alpha mask counts as using alpha without a scan; otherwise alpha counts
// only when some pixel has a nonzero fourth byte, so all-zero alpha bytes are treated as unused.
bool TBmpReader::AlphaUsed(const uint8_t* decoded) const {
    return FFormat.HasAlpha && (FStoredBits == 16 || DibAlphaUsed(FFormat, decoded));
}

// Scans only the Width pixels of each row, not the row padding, and stops at the first nonzero
// alpha byte.
bool DibAlphaUsed(const TDibFormat& format, const uint8_t* bits) {
    if (!format.HasAlpha || format.BitCount != 32)
        return false;
    const size_t rowBytes = size_t(format.RowBytes());
    for (int32_t y = 0; y < format.Height; ++y) {
        const uint8_t* row = bits + size_t(y) * rowBytes;
        for (int32_t x = 0; x < format.Width; ++x)
            if (row[4 * size_t(x) + 3] != 0)
                return true;
    }
    return false;
}

// Only indexed formats whose table has fewer than 2^depth entries can hold an index past its end.
// Pixels are read most significant bits first: at 4 bits, bit 0 takes row[0] >> 4 and bit 4 takes
// row[0] & 0xF.
bool DibIndexBeyondTable(const TDibFormat& format, const uint8_t* bits) {
    const int32_t depth = format.BitCount;
    if (depth > 8 || format.Colors.size() >= (size_t(1) << depth))
        return false;
    const unsigned top = unsigned(format.Colors.size());
    const size_t rowBytes = size_t(format.RowBytes());
    for (int32_t y = 0; y < format.Height; ++y) {
        const uint8_t* row = bits + size_t(y) * rowBytes;
        for (int64_t bit = 0; bit < int64_t(format.Width) * depth; bit += depth) {
            const unsigned index = (row[bit >> 3] >> (8 - depth - (bit & 7))) & ((1u << depth) - 1);
            if (index >= top)
                return true;
        }
    }
    return false;
}

// dest must hold ImageBytes of the format. With a stream, the position is set to the pixel data
// first and left at the end of the image data afterwards, whatever the decoder read.
void TBmpReader::Decode(uint8_t* dest) const {
    if (FStream)
        FStream->SetPosition(FStreamStart + int64_t(FPixelOffset));
    switch (FCoding) {
    case TPixelCoding::Plain:
        DecodePlain(dest);
        break;
    case TPixelCoding::Rle8:
    case TPixelCoding::Rle4:
        DecodeRle(dest);
        break;
    case TPixelCoding::Fields16:
    case TPixelCoding::Fields32:
        DecodeFields(dest);
        break;
    }
    if (FStream)
        FStream->SetPosition(FStreamStart + int64_t(DataEnd()));
}

// Plain coding means the file rows and the decoded rows have the same depth and padding, so each
// row is copied whole; top-down files are turned over so the result stays bottom-up (file row r
// goes to h - 1 - r).
void TBmpReader::DecodePlain(uint8_t* dest) const {
    const int32_t h = FFormat.Height;
    const size_t rowBytes = size_t(FFormat.RowBytes());
    BmpStoredRows rows(FData + FPixelOffset, FStream, rowBytes, h);
    for (int32_t r = 0; r < h; ++r) {
        int32_t destRow = FTopDown ? h - 1 - r : r;
        std::memcpy(dest + size_t(destRow) * rowBytes, rows.Next(), rowBytes);
    }
}

// File rows are sized by the stored depth, result rows are 32-bit BGRA; each channel is widened
// with BmpChannel.
void TBmpReader::DecodeFields(uint8_t* dest) const {
    const int32_t w = FFormat.Width, h = FFormat.Height;
    const size_t destRowBytes = size_t(FFormat.RowBytes());
    const size_t srcRowBytes = size_t(((int64_t(w) * FStoredBits + 31) / 32) * 4);
    const BmpChannel red(FMasks[0]), green(FMasks[1]), blue(FMasks[2]), alpha(FMasks[3]);
    BmpStoredRows rows(FData + FPixelOffset, FStream, srcRowBytes, h);
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* s = rows.Next();
        uint8_t* o = dest + size_t(FTopDown ? h - 1 - r : r) * destRowBytes;
        for (int32_t x = 0; x < w; ++x, o += 4) {
            uint32_t px = FStoredBits == 16 ? BmpU16(s + 2 * size_t(x)) : BmpU32(s + 4 * size_t(x));
            o[0] = blue.Extract(px, 0);
            o[1] = green.Extract(px, 0);
            o[2] = red.Extract(px, 0);
            // Without an alpha mask the fourth byte is 255, opaque.
            o[3] = alpha.Extract(px, 255);
        }
    }
}

// RLE data is a list of rows from the bottom up. Pixels that the data skips (end of line, delta, end of
// bitmap) keep index 0. A run that reaches past the right edge is cut there. Pixels above the top row, or a
// delta out of the picture, end the decoding with BmpRlePastPictureWarning (what lies inside is kept); data
// that ends before the picture is complete is refused.
void TBmpReader::DecodeRle(uint8_t* dest) const {
    // The picture is zeroed first, so pixels the data skips keep index 0.
    const bool four = FCoding == TPixelCoding::Rle4;
    const int32_t w = FFormat.Width, h = FFormat.Height;
    const size_t rowBytes = size_t(FFormat.RowBytes());
    std::memset(dest, 0, rowBytes * size_t(h));
    const uint8_t* p = FData + FPixelOffset;
    const uint8_t* end = p + FPixelBytes;
    int64_t x = 0, y = 0;

    // Pixels at or past the right edge are not written, but x still advances, so the rest of the
    // run is cut off. In 4-bit rows an even x is the high nibble.
    auto put = [&](uint8_t index) {
        if (x < w) {
            uint8_t* row = dest + size_t(y) * rowBytes;
            if (four) {
                uint8_t& b = row[x >> 1];
                b = (x & 1) ? uint8_t((b & 0xF0) | (index & 0x0F)) : uint8_t((b & 0x0F) | (index << 4));
            } else {
                row[x] = index;
            }
        }
        ++x;
    };
    // Data past the top row: the picture is complete, the rest is left out.
    auto past = [&] { return y >= h; };

    for (;;) {
        // Fewer than two bytes left: the data counts as complete only past the top row, or on the
        // top row at or past its end.
        if (end - p < 2) {
            // Data that stops right after the last pixel (without an end-of-bitmap code) is complete.
            if (y >= h || (y == h - 1 && x >= w))
                return;
            BmpInvalid("the RLE data is truncated");
        }
        uint8_t count = p[0], value = p[1];
        p += 2;
        // A coded run repeats value; at 4 bits it alternates the high and low nibble, so count 5
        // with 0x12 gives 1, 2, 1, 2, 1.
        if (count > 0) {
            if (past()) {
                Warn(BmpRlePastPictureWarning);
                return;
            }
            for (int i = 0; i < count; ++i)
                put(four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        // Escape 0,0 moves to the start of the next row up.
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            // The rows not reached keep index 0.
            return;
        } else if (value == 2) { // delta
            // A delta needs its two offset bytes.
            if (end - p < 2)
                BmpInvalid("the RLE data is truncated");
            x += p[0];
            y += p[1];
            p += 2;
            // A delta may end exactly at the right edge, or at (0, h), just past the last row;
            // with w 10 and h 5, (10, 3) and (0, 5) pass while (1, 5) stops with the warning.
            if (x > w || y > h || (y == h && x > 0)) {
                Warn(BmpRlePastPictureWarning);
                return;
            }
        } else { // a literal run of `value` pixels, padded to a 16-bit boundary
            // A literal run takes value bytes at 8 bits or half that rounded up at 4 bits, then
            // pads to an even count: 5 pixels at 4 bits take 3 bytes plus 1 pad.
            size_t bytes = four ? (size_t(value) + 1) / 2 : value;
            size_t padded = (bytes + 1) & ~size_t(1);
            if (size_t(end - p) < bytes)
                BmpInvalid("the RLE data is truncated");
            if (past()) {
                Warn(BmpRlePastPictureWarning);
                return;
            }
            for (int i = 0; i < value; ++i)
                put(four ? ((i & 1) ? p[i / 2] & 0x0F : p[i / 2] >> 4) : p[i]);
            // The pad byte is skipped only if it is present, so data missing only its last pad is
            // still accepted.
            p += std::min(padded, size_t(end - p));
        }
    }
}

// ---- streams -----------------------------------------------------------------------------------------

TBmpReader ReadBmpHeader(TStream* stream, std::vector<uint8_t>& storage) {
    // Reading starts at the stream's current position.
    int64_t start = stream->GetPosition();
    int64_t remaining = stream->GetSize() - start;
    if (remaining < int64_t(BmpFileHeaderSize + 4))
        BmpInvalid("the file is too short");
    // Memory streams are parsed where they are, without a copy.
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(stream)) {
        // The reader points into the stream's own memory, so that memory must stay unchanged until
        // decoding is done.
        TBmpReader reader =
            TBmpReader::FromFile(static_cast<const uint8_t*>(memory->Memory()) + start, size_t(remaining));
        stream->SetPosition(start + int64_t(reader.DataEnd()));
        return reader;
    }
    // First the headers, colour table and masks, to learn how much pixel data belongs to the image.
    size_t first = size_t(std::min<int64_t>(remaining, BmpFileHeaderSize + BmpV5HeaderSize + 16 + 256 * 4));
    // At most 14 + 124 + 16 + 1024 = 1178 bytes: file header, largest Windows header, four masks
    // and 256 four-byte entries.
    storage.resize(first);
    stream->ReadBuffer(storage.data(), int32_t(first));
    if (storage[0] != 'B' || storage[1] != 'M')
        BmpInvalid("the file does not start with \"BM\"");
    uint32_t offBits = BmpU32(storage.data() + 10);
    uint32_t headerSize = BmpU32(storage.data() + 14);
    // Only the low byte of the compression field is read (file byte 30), and only when the header
    // is longer than 16 bytes; core headers have no compression field and give 0.
    uint8_t compression = headerSize > 16 && storage.size() >= 34 ? storage[30] : 0;

    // The streamed path is taken only for data that does not look run-length coded and for streams
    // longer than the held prefix.
    if (compression != BmpRle4 && compression != BmpRle8 && first < size_t(remaining)) {
        // Uncompressed: the bytes held cover the largest header, its masks and a full colour table; the
        // rows stay in the stream until they are decoded, and data after the image stays unread.
        TBmpReader reader;
        // FSize is the whole remaining stream while FHeld is what is in storage; Parse uses FSize
        // for the size checks and FHeld for the colour table.
        reader.FData = storage.data();
        reader.FSize = size_t(remaining);
        reader.FHeld = storage.size();
        reader.FStream = stream;
        reader.FStreamStart = start;
        reader.Parse(BmpFileHeaderSize, true, offBits);
        // If Parse still finds run-length coding, the stream is read whole below, continuing after
        // the bytes already held.
        if (reader.FCoding != TBmpReader::TPixelCoding::Rle4 &&
            reader.FCoding != TBmpReader::TPixelCoding::Rle8) {
            stream->SetPosition(start + int64_t(reader.DataEnd()));
            return reader;
        }
    }

    // Run-length data, or a stream no longer than the headers: read whole. Compressed data is never
    // longer than its picture; a bound keeps a huge stream from being read whole.
    int64_t total = std::min<int64_t>(remaining, 2 * BmpMaxImageBytes);
    storage.resize(size_t(total));
    int64_t done = int64_t(first);
    while (done < total) {
        int32_t n = int32_t(std::min<int64_t>(total - done, 1 << 30));
        stream->ReadBuffer(storage.data() + done, n);
        done += n;
    }
    // Parsed again from memory; storage must outlive the reader, whose pointers refer into it.
    TBmpReader reader = TBmpReader::FromFile(storage.data(), storage.size());
    stream->SetPosition(start + int64_t(reader.DataEnd()));
    return reader;
}

// storage lives until Decode is done; the warnings are copied after decoding so those from the
// run-length decoder are included.
TDibImage ReadBmp(TStream* stream) {
    std::vector<uint8_t> storage;
    TBmpReader reader = ReadBmpHeader(stream, storage);
    TDibImage image = reader.Decode();
    image.Warnings = reader.Warnings();
    return image;
}

namespace {

// Writes in pieces of at most 2^30 bytes because WriteBuffer takes an int32_t count.
void BmpWriteAll(TStream* stream, const uint8_t* data, int64_t size) {
    while (size > 0) {
        int32_t n = int32_t(std::min<int64_t>(size, 1 << 30));
        stream->WriteBuffer(data, n);
        data += n;
        size -= n;
    }
}

// Builds the info header, any masks and the colour table for a bottom-up picture (positive
// height): a 108-byte V4 header with four masks for 32-bit alpha, a 40-byte header followed by
// three masks for 5-6-5 data, and a plain 40-byte header otherwise.
std::vector<uint8_t> BmpInfoBlock(const TDibFormat& f) {
    if (f.Width <= 0 || f.Height <= 0)
        throw EInvalidGraphic("Cannot save an empty bitmap");
    bool alpha = f.BitCount == 32 && f.HasAlpha;
    // 5-6-5 is recognised by the green mask alone; other 16-bit layouts are written as plain RGB,
    // which readers take as 5-5-5.
    bool fields565 = f.BitCount == 16 && f.GreenMask == 0x7E0;
    std::vector<uint8_t> out;
    BmpPut32(out, alpha ? BmpV4HeaderSize : BmpInfoHeaderSize);
    BmpPut32(out, uint32_t(f.Width));
    BmpPut32(out, uint32_t(f.Height));
    BmpPut16(out, 1);
    BmpPut16(out, f.BitCount);
    BmpPut32(out, alpha || fields565 ? BmpBitFields : BmpRgb);
    BmpPut32(out, uint32_t(f.ImageBytes()));
    BmpPut32(out, uint32_t(f.XPelsPerMeter));
    BmpPut32(out, uint32_t(f.YPelsPerMeter));
    // clrUsed is the table length actually written.
    BmpPut32(out, f.BitCount <= 8 ? uint32_t(f.Colors.size()) : 0);
    BmpPut32(out, 0);
    if (alpha) {
        for (uint32_t m : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
            BmpPut32(out, m);
        BmpPut32(out, 0x73524742); // colour space: sRGB
        // The rest of the V4 header is zero-filled up to its 108 bytes.
        out.resize(BmpV4HeaderSize, 0);
    } else if (fields565) {
        for (uint32_t m : {f.RedMask, f.GreenMask, f.BlueMask})
            BmpPut32(out, m);
    }
    if (f.BitCount <= 8) {
        // Each entry is written as B, G, R, 0.
        for (uint32_t c : f.Colors)
            BmpPut32(out, c & 0xFFFFFF);
    }
    return out;
}

} // namespace

// Header block and pixels only, the layout FromPackedDib reads.
void WritePackedDib(TStream* stream, const TDibFormat& format, const uint8_t* bits) {
    std::vector<uint8_t> info = BmpInfoBlock(format);
    stream->WriteBuffer(info.data(), int32_t(info.size()));
    BmpWriteAll(stream, bits, format.ImageBytes());
}

// The total size must fit the 32-bit size field; the pixel offset points right after the colour
// table, for example 14 + 40 + 1024 = 1078 for 8 bits with 256 colours.
void WriteBmp(TStream* stream, const TDibFormat& format, const uint8_t* bits) {
    std::vector<uint8_t> info = BmpInfoBlock(format);
    int64_t total = int64_t(BmpFileHeaderSize + info.size()) + format.ImageBytes();
    if (total > std::numeric_limits<uint32_t>::max())
        throw EInvalidGraphic("The bitmap is too large to be saved as a BMP file");
    std::vector<uint8_t> head = {'B', 'M'};
    BmpPut32(head, uint32_t(total));
    BmpPut32(head, 0);
    BmpPut32(head, uint32_t(BmpFileHeaderSize + info.size()));
    stream->WriteBuffer(head.data(), int32_t(head.size()));
    stream->WriteBuffer(info.data(), int32_t(info.size()));
    BmpWriteAll(stream, bits, format.ImageBytes());
}

// ---- pixel access and conversion ---------------------------------------------------------------------

int NearestColorIndex(const std::vector<uint32_t>& colors, uint32_t color) {
    // Squared RGB distance; the first entry with the smallest distance wins and an exact match
    // ends the search. An empty table gives 0.
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    int r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
    for (size_t i = 0; i < colors.size(); ++i) {
        int dr = int((colors[i] >> 16) & 0xFF) - r;
        int dg = int((colors[i] >> 8) & 0xFF) - g;
        int db = int(colors[i] & 0xFF) - b;
        int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
            if (distance == 0)
                break;
        }
    }
    return best;
}

// Returns 0x00RRGGBB; alpha receives 255 unless the pixel is 32-bit with HasAlpha. An index past
// the colour table reads as black.
uint32_t DibPixelColor(const TDibFormat& f, const uint8_t* row, int32_t x, uint8_t* alpha) {
    if (alpha)
        *alpha = 255;
    auto indexed = [&](unsigned index) { return index < f.Colors.size() ? f.Colors[index] & 0xFFFFFF : 0u; };
    switch (f.BitCount) {
    case 1:
        // 1-bit pixels are packed most significant bit first.
        return indexed((row[x >> 3] >> (7 - (x & 7))) & 1);
    case 4:
        return indexed((x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4);
    case 8:
        return indexed(row[x]);
    case 16: {
        uint32_t px = BmpU16(row + 2 * size_t(x));
        // Each channel is widened as in decoding, so 5-bit 31 reads as 255.
        return uint32_t(BmpChannel(f.RedMask).Extract(px, 0)) << 16 |
               uint32_t(BmpChannel(f.GreenMask).Extract(px, 0)) << 8 | BmpChannel(f.BlueMask).Extract(px, 0);
    }
    case 24: {
        const uint8_t* p = row + 3 * size_t(x);
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    case 32: {
        const uint8_t* p = row + 4 * size_t(x);
        if (alpha && f.HasAlpha)
            *alpha = p[3];
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    }
    return 0;
}

// Indexed formats store the nearest table entry; at 1 bit, any nearest index other than 0 sets the
// bit.
void SetDibPixelColor(const TDibFormat& f, uint8_t* row, int32_t x, uint32_t color, uint8_t alpha) {
    switch (f.BitCount) {
    case 1: {
        uint8_t bit = uint8_t(0x80 >> (x & 7));
        if (NearestColorIndex(f.Colors, color))
            row[x >> 3] |= bit;
        else
            row[x >> 3] &= uint8_t(~bit);
        break;
    }
    case 4: {
        uint8_t index = uint8_t(NearestColorIndex(f.Colors, color));
        uint8_t& b = row[x >> 1];
        b = (x & 1) ? uint8_t((b & 0xF0) | index) : uint8_t((b & 0x0F) | (index << 4));
        break;
    }
    case 8:
        row[x] = uint8_t(NearestColorIndex(f.Colors, color));
        break;
    case 16: {
        uint32_t px = BmpChannel(f.RedMask).Insert(uint8_t(color >> 16)) |
                      BmpChannel(f.GreenMask).Insert(uint8_t(color >> 8)) |
                      BmpChannel(f.BlueMask).Insert(uint8_t(color));
        row[2 * size_t(x)] = uint8_t(px);
        row[2 * size_t(x) + 1] = uint8_t(px >> 8);
        break;
    }
    case 24: {
        uint8_t* p = row + 3 * size_t(x);
        p[0] = uint8_t(color), p[1] = uint8_t(color >> 8), p[2] = uint8_t(color >> 16);
        break;
    }
    case 32: {
        uint8_t* p = row + 4 * size_t(x);
        p[0] = uint8_t(color), p[1] = uint8_t(color >> 8), p[2] = uint8_t(color >> 16);
        // Without HasAlpha the fourth byte is written as 0.
        p[3] = f.HasAlpha ? alpha : 0;
        break;
    }
    }
}

namespace {

// Index of pixel x of a 1-, 4- or 8-bit row, and storing one.
unsigned DibIndexAt(uint16_t bits, const uint8_t* row, int32_t x) {
    // Any depth other than 1 and 4 is read as one byte per pixel.
    switch (bits) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default:
        return row[x];
    }
}
void DibSetIndex(uint16_t bits, uint8_t* row, int32_t x, unsigned index) {
    switch (bits) {
    case 1: {
        uint8_t bit = uint8_t(0x80 >> (x & 7));
        // Any nonzero index sets the bit.
        row[x >> 3] = index ? uint8_t(row[x >> 3] | bit) : uint8_t(row[x >> 3] & ~bit);
        break;
    }
    case 4: {
        uint8_t& b = row[x >> 1];
        b = (x & 1) ? uint8_t((b & 0xF0) | (index & 0x0F)) : uint8_t((b & 0x0F) | (index << 4));
        break;
    }
    default:
        row[x] = uint8_t(index);
    }
}

// Layouts match when the depth matches and, for indexed pixels, the tables are equal, otherwise
// the masks are; 32-bit data may also be copied from alpha to a target without alpha.
bool DibSameLayout(const TDibFormat& a, const TDibFormat& b) {
    if (a.BitCount != b.BitCount)
        return false;
    if (a.BitCount <= 8)
        return a.Colors == b.Colors;
    if (a.RedMask != b.RedMask || a.GreenMask != b.GreenMask || a.BlueMask != b.BlueMask)
        return false;
    return a.BitCount != 32 || a.HasAlpha == b.HasAlpha || !b.HasAlpha;
}

// Turns rows of one layout into 0xAARRGGBB values, with tables for indexed and 16-bit pixels.
class DibRowDecoder {
public:
    // Indexed sources get a 256-entry table in which entries past the colour table are opaque
    // black; 16-bit sources get a 65536-entry table so each pixel is one lookup.
    explicit DibRowDecoder(const TDibFormat& f) : FFormat(f) {
        if (f.BitCount <= 8) {
            FTable.assign(256, 0xFF000000u);
            for (size_t i = 0; i < f.Colors.size() && i < 256; ++i)
                FTable[i] = 0xFF000000u | (f.Colors[i] & 0xFFFFFF);
        } else if (f.BitCount == 16) {
            FTable.resize(65536);
            uint8_t two[2];
            for (uint32_t v = 0; v < 65536; ++v) {
                // A two-byte row holding value v lets DibPixelColor decode it at x = 0.
                two[0] = uint8_t(v), two[1] = uint8_t(v >> 8);
                FTable[v] = 0xFF000000u | DibPixelColor(f, two, 0);
            }
        }
    }
    // out must hold w values. 32-bit sources take alpha from the fourth byte only with HasAlpha;
    // otherwise alpha is forced to 0xFF.
    void Decode(const uint8_t* row, int32_t w, uint32_t* out) const {
        switch (FFormat.BitCount) {
        case 1:
        case 4:
            for (int32_t x = 0; x < w; ++x)
                out[x] = FTable[DibIndexAt(FFormat.BitCount, row, x)];
            break;
        case 8:
            for (int32_t x = 0; x < w; ++x)
                out[x] = FTable[row[x]];
            break;
        case 16:
            for (int32_t x = 0; x < w; ++x)
                out[x] = FTable[BmpU16(row + 2 * size_t(x))];
            break;
        case 24:
            for (int32_t x = 0; x < w; ++x, row += 3)
                out[x] = 0xFF000000u | uint32_t(row[2]) << 16 | uint32_t(row[1]) << 8 | row[0];
            break;
        case 32: {
            uint32_t alphaOr = FFormat.HasAlpha ? 0 : 0xFF000000u;
            for (int32_t x = 0; x < w; ++x, row += 4)
                out[x] = alphaOr | uint32_t(row[3]) << 24 | uint32_t(row[2]) << 16 | uint32_t(row[1]) << 8 |
                         row[0];
            break;
        }
        }
    }

private:
    // Holds only a reference, so the decoder must not outlive the format it was built from.
    const TDibFormat& FFormat;
    std::vector<uint32_t> FTable;
};

} // namespace

// Only the top-left overlap of the two pictures is written; other target pixels stay as they were.
void ConvertDibPixels(const TDibFormat& source, const uint8_t* sourceBits, const TDibFormat& dest,
                      uint8_t* destBits) {
    const int32_t w = std::min(source.Width, dest.Width);
    const int32_t h = std::min(source.Height, dest.Height);
    if (w <= 0 || h <= 0)
        return;
    const size_t sourceRow = size_t(source.RowBytes()), destRow = size_t(dest.RowBytes());
    // Rows are counted from the top because both layouts store the bottom row first; with a source
    // 4 x 3 and a target 2 x 5, 2 x 3 pixels are copied and source row 2 goes to target row 4.
    auto sourceTop = [&](int32_t y) { return sourceBits + size_t(source.Height - 1 - y) * sourceRow; };
    auto destTop = [&](int32_t y) { return destBits + size_t(dest.Height - 1 - y) * destRow; };

    // The same layout copies the stored values, so indexed pixels keep their indices even when the colour
    // table holds a colour twice.
    if (DibSameLayout(source, dest)) {
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* s = sourceTop(y);
            uint8_t* d = destTop(y);
            // Whole-byte depths copy the row bytes; 1- and 4-bit rows go pixel by pixel so target
            // bits past w in the last byte are kept.
            if (source.BitCount >= 8)
                std::memcpy(d, s, size_t(w) * (source.BitCount / 8));
            else
                for (int32_t x = 0; x < w; ++x)
                    DibSetIndex(source.BitCount, d, x, DibIndexAt(source.BitCount, s, x));
        }
        return;
    }

    // Otherwise every row is decoded to 0xAARRGGBB and encoded again for the target depth.
    DibRowDecoder decoder(source);
    std::vector<uint32_t> argb(static_cast<size_t>(w));
    const BmpChannel red(dest.RedMask), green(dest.GreenMask), blue(dest.BlueMask);
    // Indexed targets remember the last colour looked up: runs of one colour are the common case.
    uint32_t lastColor = 0xFFFFFFFF;
    // lastColor starts at 0xFFFFFFFF, which no 24-bit colour equals, so the first pixel is always
    // looked up; the cache then carries across rows.
    unsigned lastIndex = 0;
    for (int32_t y = 0; y < h; ++y) {
        decoder.Decode(sourceTop(y), w, argb.data());
        uint8_t* d = destTop(y);
        switch (dest.BitCount) {
        case 1:
        case 4:
        case 8:
            for (int32_t x = 0; x < w; ++x) {
                // Alpha is dropped for indexed targets.
                uint32_t color = argb[x] & 0xFFFFFF;
                if (color != lastColor) {
                    lastColor = color;
                    lastIndex = unsigned(NearestColorIndex(dest.Colors, color));
                }
                DibSetIndex(dest.BitCount, d, x, lastIndex);
            }
            break;
        case 16:
            for (int32_t x = 0; x < w; ++x) {
                uint32_t c = argb[x];
                // The target masks narrow each channel: 255 becomes 31 in a 5-bit channel.
                uint32_t px =
                    red.Insert(uint8_t(c >> 16)) | green.Insert(uint8_t(c >> 8)) | blue.Insert(uint8_t(c));
                d[2 * size_t(x)] = uint8_t(px);
                d[2 * size_t(x) + 1] = uint8_t(px >> 8);
            }
            break;
        case 24:
            for (int32_t x = 0; x < w; ++x, d += 3) {
                uint32_t c = argb[x];
                d[0] = uint8_t(c), d[1] = uint8_t(c >> 8), d[2] = uint8_t(c >> 16);
            }
            break;
        case 32:
            for (int32_t x = 0; x < w; ++x, d += 4) {
                uint32_t c = argb[x];
                d[0] = uint8_t(c), d[1] = uint8_t(c >> 8), d[2] = uint8_t(c >> 16);
                // Alpha is copied only when the target keeps it; sources without alpha were
                // decoded with 0xFF.
                d[3] = dest.HasAlpha ? uint8_t(c >> 24) : 0;
            }
            break;
        }
    }
}

} // namespace vcl
