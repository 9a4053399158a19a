/*
 * Recognises and decodes icon and cursor files, which share one layout: a 6-byte directory header,
 * 16-byte entries and, for each image, either a whole PNG or a bitmap-style header followed by a
 * colour table, bottom-up colour rows and a 1-bit AND mask. Detection checks the header and every
 * entry, then puts the stream back where it was. Decoding takes the entry chosen by the params'
 * image index; BMP-signed icons go to the BMP decoder and PNG-stored images to the PNG decoder.
 * Otherwise the params receive the size, depth, dpi, palette and hot spot, and the pixels are
 * decoded into a 24-bit or 1-bit bitmap with an optional alpha mask. Aborts and warnings go
 * through the progress context.
 */
#include "imaging/io/IcoFilter.h"

#include "imaging/core/IKBitmap.h"
#include "imaging/core/IKMask.h"
#include "imaging/core/IKPixelUtils.h"
#include "imaging/io/BmpFilter.h"
#include "imaging/io/IOCodecUtil.h"
#include "imaging/io/IOFilterSupport.h"
#include "imaging/io/IOParams.h"
#include "imaging/io/PngFilter.h"
#include "platform/vcl/BmpFormat.h"
#include "platform/vcl/Icon.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace imaging {

namespace {

constexpr int32_t IcoDirHeaderSize = 6;
constexpr int32_t IcoEntrySize = 16;
constexpr int32_t IcoInfoHeaderSize = 40;
constexpr int32_t IcoMinStreamSize = 23;
// These are the type values read from offset 2 of the directory header.
constexpr uint16_t IcoTypeIcon = 1;
constexpr uint16_t IcoTypeCursor = 2;

// One directory entry, in file order. A width or height of 0 means the decoder takes it from the
// image header. For a cursor, PlanesOrHotX and BitsOrHotY are the hot spot; for an icon,
// BitsOrHotY is used as the colour depth.
struct TIcoEntry {
    uint8_t Width = 0;
    uint8_t Height = 0;
    uint8_t ColorCount = 0;
    uint8_t Reserved = 0;
    uint16_t PlanesOrHotX = 0;
    uint16_t BitsOrHotY = 0;
    uint32_t Size = 0;
    uint32_t Offset = 0;
};

// Reads the entry's little-endian fields; b must hold at least IcoEntrySize bytes.
TIcoEntry IcoParseEntry(const uint8_t* b) {
    return TIcoEntry{
        b[0], b[1], b[2], b[3], IOGetLE16(b + 4), IOGetLE16(b + 6), IOGetLE32(b + 8), IOGetLE32(b + 12)};
}

// The stream must hold at least IcoMinStreamSize bytes, with reserved 0, the given type and a
// nonzero count. Each entry needs reserved 0, a nonzero size, and an offset at or past the end of
// that entry itself: 22 for the first, 38 for the second. The position is restored whatever the
// result.
bool IcoIsDirectory(vcl::TStream* stream, uint16_t type) {
    const int64_t start = stream->GetPosition();
    const int64_t available = stream->GetSize() - start;
    bool result = false;
    uint8_t head[IcoDirHeaderSize];
    if (available >= IcoMinStreamSize && stream->Read(head, IcoDirHeaderSize) == IcoDirHeaderSize &&
        IOGetLE16(head) == 0 && IOGetLE16(head + 2) == type && IOGetLE16(head + 4) != 0) {
        const int32_t count = IOGetLE16(head + 4);
        result = true;
        for (int32_t i = 0; i < count && result; ++i) {
            uint8_t raw[IcoEntrySize];
            if (stream->Read(raw, IcoEntrySize) != IcoEntrySize) {
                result = false;
                break;
            }
            const TIcoEntry e = IcoParseEntry(raw);
            const int64_t reached = IcoDirHeaderSize + int64_t(i + 1) * IcoEntrySize;
            result = e.Reserved == 0 && e.Size != 0 && int64_t(e.Offset) >= reached;
        }
    }
    stream->SetPosition(start);
    return result;
}

// Converts pixels per metre to dots per inch: 3780 gives 3780 / 100 × 2.54 = 96.012, which rounds
// to 96. Zero or negative values give the fallback.
int32_t IcoDpi(int32_t pelsPerMetre, int32_t fallback) {
    const int64_t dpi = vcl::Round(pelsPerMetre / 100.0 * 2.54);
    return dpi >= 1 && dpi <= INT32_MAX ? int32_t(dpi) : fallback;
}

// Reads count bytes at the stream's position; false when the stream has fewer.
bool IcoRead(vcl::TStream* stream, std::vector<uint8_t>& buffer, int64_t count) {
    // The count must fit the int32 length that Read takes, and must not exceed the bytes left in
    // the stream.
    if (count < 0 || count > INT32_MAX || stream->GetSize() - stream->GetPosition() < count)
        return false;
    buffer.resize(size_t(count));
    return stream->Read(buffer.data(), int32_t(count)) == int32_t(count);
}

// Decodes the colour and mask rows of one image whose header has been read; false for damage. Indexes
// beyond the colour table show black and set badIndex.
bool IcoDecodePixels(vcl::TStream* stream, TIKBitmap* bitmap, TIOParamsVals& params, int32_t width,
                     int32_t height, int32_t bits, TIKColorTriple background, TIKMask* mask, bool& badIndex) {
    // Both the colour rows and the mask rows are stored bottom-up, so the row lambdas below map y
    // to height − 1 − y.
    const int64_t colorRow = IKRowLength(width, bits);
    const int64_t maskRow = IKRowLength(width, 1);
    std::vector<uint8_t> colors, masks;
    if (!IcoRead(stream, colors, colorRow * height))
        return false;
    // The AND mask may be left out of 32-bit images, whose alpha says everything. That of the others may be
    // cut short by the end of the file: the bytes there apply, the rest is opaque (0).
    const int64_t maskHeld = std::min(maskRow * height, stream->GetSize() - stream->GetPosition());
    const bool haveMask = maskHeld == maskRow * height || bits != 32;
    if (haveMask) {
        masks.assign(size_t(maskRow * height), 0);
        if (maskHeld > 0 && stream->Read(masks.data(), int32_t(maskHeld)) != int32_t(maskHeld))
            return false;
    }
    auto maskRowOf = [&](int32_t y) { return masks.data() + size_t(height - 1 - y) * size_t(maskRow); };
    auto colorRowOf = [&](int32_t y) { return colors.data() + size_t(height - 1 - y) * size_t(colorRow); };
    const std::vector<TIKColorTriple>& palette = params.ColorMap;
    // Any index at or past the table's size reads as black, and badIndex is set so the caller can
    // warn.
    auto paletteColor = [&](int32_t index) {
        if (index < int32_t(palette.size()))
            return palette[size_t(index)];
        badIndex = true;
        return TIKColorTriple{};
    };

    bool useMaskAlpha = bits != 32;
    if (bits == 32) {
        // Images whose alpha bytes are all zero use their AND mask instead.
        bool anyAlpha = false;
        for (size_t i = 3; i < colors.size() && !anyAlpha; i += 4)
            anyAlpha = colors[i] != 0;
        useMaskAlpha = !anyAlpha && haveMask;
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = colorRowOf(y);
        const uint8_t* m = haveMask ? maskRowOf(y) : nullptr;
        uint8_t* row = bitmap->ScanLine(y);
        uint8_t* alpha = mask ? mask->ScanLine(y) : nullptr;
        // The bitmap is 1-bit only for a black-and-white palette. Bits are flipped when entry 0 is
        // white, so the stored bit follows the black, white order.
        if (bitmap->PixelFormat() == ikbf1Bit) {
            const bool invertAll = paletteColor(0) == TIKColorTriple{255, 255, 255};
            const bool whiteGround = background == TIKColorTriple{255, 255, 255};
            for (int32_t x = 0; x < width; ++x) {
                bool bit = IKTestBit(src, x) != 0;
                if (invertAll)
                    bit = !bit;
                const bool masked = IKTestBit(m, x) != 0;
                // A masked pixel shows the ground where its colour is black and inverts it where white.
                if (masked && whiteGround)
                    bit = !bit;
                IKPutBit(row, x, bit);
                if (alpha && masked)
                    alpha[x] = 0;
            }
            // The 1-bit row is complete, so the 24-bit path below is skipped.
            continue;
        }
        for (int32_t x = 0; x < width; ++x) {
            const bool masked = useMaskAlpha && m && IKTestBit(m, x) != 0;
            TIKColorTriple c;
            if (bits == 24 || bits == 32) {
                const uint8_t* p = src + size_t(x) * (bits / 8);
                c = TIKColorTriple{p[0], p[1], p[2]};
                if (alpha && bits == 32 && !useMaskAlpha)
                    alpha[x] = p[3];
            } else {
                // Indexes are packed most significant first. With 4 bits, x = 2 gives shift 8 − 4
                // × 1 = 4, the high nibble of src[1]; x = 3 gives shift 0, its low nibble.
                const int32_t perByte = 8 / bits;
                const int32_t shift = 8 - bits * (x % perByte + 1);
                c = paletteColor((src[x / perByte] >> shift) & ((1 << bits) - 1));
            }
            if (masked) {
                // Masked 32-bit pixels keep their colour and lose only their alpha; masked pixels
                // of other depths take the background colour.
                if (bits != 32)
                    c = background;
                if (alpha)
                    alpha[x] = 0;
            }
            row[3 * size_t(x)] = c.B;
            row[3 * size_t(x) + 1] = c.G;
            row[3 * size_t(x) + 2] = c.R;
        }
    }
    return true;
}

// Icons and cursors share one layout; a cursor keeps hot spots where an icon keeps its colour depth.
enum TIcoDirKind : uint8_t { icoIcon, icoCursor };

void IcoDecode(vcl::TStream* stream, TIKBitmap* bitmap, TIOParamsVals& params, TIKReadMode mode,
               TIKProgressContext& progress, std::unique_ptr<TIKMask>& alphaMask, TIKAlphaMode alphaMode,
               TIcoDirKind kind) {
    const bool cursor = kind == icoCursor;
    // Entry offsets are counted from this starting position, not from the start of the stream.
    const int64_t start = stream->GetPosition();
    const int64_t streamSize = stream->GetSize();
    uint8_t head[IcoDirHeaderSize];
    if (stream->Read(head, IcoDirHeaderSize) < IcoDirHeaderSize) {
        progress.SetAborting("the directory header is truncated");
        return;
    }
    if (!cursor && head[0] == 'B' && head[1] == 'M') {
        // A bitmap file named as an icon.
        stream->SetPosition(start);
        DecodeBmpToBitmap(stream, bitmap, streamSize - start, params, progress, mode);
        return;
    }
    const int32_t count = IOGetLE16(head + 4);
    // Icons and cursors take their image index from separate params; an index outside the listed
    // count aborts.
    const int32_t index = cursor ? params.CurImageIndex : params.IcoImageIndex;
    if (index < 0 || index >= count) {
        progress.SetAborting("image " + std::to_string(index) + " was asked for; the directory lists " +
                             std::to_string(count));
        return;
    }
    TIcoEntry entry;
    // Entries up to the wanted index are read in turn, and the last one read is the chosen one.
    for (int32_t i = 0; i <= index; ++i) {
        uint8_t raw[IcoEntrySize];
        if (stream->Read(raw, IcoEntrySize) < IcoEntrySize) {
            progress.SetAborting("the directory is truncated");
            return;
        }
        entry = IcoParseEntry(raw);
    }
    const int64_t dataStart = start + int64_t(entry.Offset);
    if (dataStart + IcoInfoHeaderSize > streamSize) {
        progress.SetAborting("the image data lies past the end of the file");
        return;
    }
    stream->SetPosition(dataStart);
    uint8_t info[IcoInfoHeaderSize];
    if (stream->Read(info, IcoInfoHeaderSize) < IcoInfoHeaderSize) {
        progress.SetAborting("the image header is truncated");
        return;
    }
    // The first four bytes of what would be the header are checked for the PNG signature. The
    // stream is rewound so the PNG decoder sees that signature.
    if (std::memcmp(info, "\x89PNG", 4) == 0) {
        // Large icons are stored as whole PNG files.
        stream->SetPosition(dataStart);
        DecodePngToBitmap(stream, bitmap, params, progress, mode, alphaMask, alphaMode);
        return;
    }
    const uint32_t headerSize = IOGetLE32(info);
    const int32_t headerWidth = int32_t(IOGetLE32(info + 4));
    const int32_t headerHeight = int32_t(IOGetLE32(info + 8));
    const int32_t headerBits = IOGetLE16(info + 14);
    const uint32_t colorsUsed = IOGetLE32(info + 32);
    // Headers shorter than 40 bytes or longer than 1024 bytes are rejected before any offset is
    // computed from them.
    if (headerSize < IcoInfoHeaderSize || headerSize > 1024) {
        progress.SetAborting("the image header size " + std::to_string(headerSize) + " is not valid");
        return;
    }
    if (cursor) {
        params.CurXHotSpot = entry.PlanesOrHotX;
        params.CurYHotSpot = entry.BitsOrHotY;
    }
    params.DpiX = IcoDpi(int32_t(IOGetLE32(info + 24)), IKDefaultDpiX);
    params.DpiY = IcoDpi(int32_t(IOGetLE32(info + 28)), IKDefaultDpiY);

    // Icons start from the entry's depth and cursors from 0. A nonzero header depth overrides
    // either. If the depth is still 0, it is derived from the entry's colour count, where a
    // cursor's 255 counts as 256. The result must still be one of 1, 4, 8, 24 or 32.
    int32_t bits = cursor ? 0 : entry.BitsOrHotY;
    if (headerBits != 0)
        bits = headerBits;
    if (bits == 0) {
        const int32_t entryColors = cursor && entry.ColorCount == 255 ? 256 : entry.ColorCount;
        if (entryColors == 0) {
            progress.SetAborting("the image gives neither its depth nor its colour count");
            return;
        }
        bits = IKCeilLog2(uint32_t(entryColors));
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        progress.SetAborting(std::to_string(bits) + " bits per pixel are not supported");
        return;
    }
    // 24- and 32-bit images are reported as 8 bits × 3 samples; palette depths as that many bits ×
    // 1 sample.
    params.BitsPerSample = bits > 8 ? 8 : bits;
    params.SamplesPerPixel = bits > 8 ? 3 : 1;

    // The header height covers both the colour rows and the mask, hence the halving. For example,
    // an icon whose entry says 32 but whose header says 48 × 96 is read as 48 × 48, provided both
    // header values are below 2048.
    int32_t width = entry.Width != 0 ? entry.Width : headerWidth;
    int32_t height = entry.Height != 0 ? entry.Height : headerHeight / 2;
    if (!cursor && entry.Width != 0 && entry.Width != headerWidth && headerWidth != 0 && headerWidth < 2048 &&
        headerHeight < 2048) {
        width = headerWidth;
        height = headerHeight / 2;
    }
    // Pixel counts above IKMaxReadPixels are refused before anything is allocated.
    if (width < 1 || height < 1 || int64_t(width) * height > IKMaxReadPixels) {
        progress.SetAborting("the size " + std::to_string(width) + " x " + std::to_string(height) +
                             " is not valid");
        return;
    }

    // The colour table: as many entries as the header says are used, else one per possible index.
    params.FreeColorMap();
    uint32_t entries = 0;
    if (bits <= 8) {
        // For example, an 8-bit image with colorsUsed 16 reads 16 entries (64 bytes), and one with
        // colorsUsed 0 reads all 256. Only the first three bytes of each 4-byte entry are kept.
        const uint32_t full = 1u << bits;
        entries = colorsUsed != 0 && colorsUsed < full ? colorsUsed : full;
        stream->SetPosition(dataStart + headerSize);
        std::vector<uint8_t> table;
        if (!IcoRead(stream, table, int64_t(entries) * 4)) {
            progress.SetAborting("the colour table is truncated");
            return;
        }
        params.ColorMap.resize(entries);
        for (uint32_t i = 0; i < entries; ++i)
            params.ColorMap[i] = TIKColorTriple{table[4 * i], table[4 * i + 1], table[4 * i + 2]};
    } else {
        // The pixels follow the table a header may give for screens of 256 colours.
        entries = vcl::BmpSpareTableEntries(colorsUsed);
        stream->SetPosition(dataStart + headerSize + int64_t(entries) * 4);
    }
    params.Width = width;
    params.Height = height;
    // In params-only mode the size, depth and palette are all that is wanted, so no pixels are
    // read.
    if (mode == ikrmParamsOnly)
        return;

    // The colour rows must be in the file before anything is allocated for them; the mask after them may
    // be cut short (32-bit images may leave it out).
    const int64_t needed = IKRowLength(width, bits) * height;
    const int64_t available = stream->GetSize() - stream->GetPosition();
    if (available < needed) {
        progress.SetAborting("the pixel data is truncated");
        return;
    }
    // The image is read as its header describes it, whatever length the directory gives it; a length
    // short of that, or past the end of the file, is damage. A file that ends inside the mask is damage
    // of its own.
    const int64_t maskBytes = IKRowLength(width, 1) * height;
    const bool maskWhole = available >= needed + maskBytes;
    const int64_t held = streamSize - dataStart;
    const int64_t takes = int64_t(headerSize) + int64_t(entries) * 4 + needed +
                          (bits != 32 || maskWhole ? maskBytes : 0);
    // A short mask on a non-32-bit image gets its own warning. Otherwise the directory's length is
    // checked against what the header implies, and against the bytes left from the image's offset.
    if (bits != 32 && !maskWhole)
        progress.Warn(vcl::IconMaskTruncatedWarning);
    else if (entry.Size < takes || entry.Size > held)
        progress.Warn(vcl::IconLengthWarning(entry.Size, takes));
    const TIKColorTriple black{}, white{255, 255, 255};
    // Either order of a black and white pair gives a 1-bit bitmap; any other palette decodes to 24
    // bits.
    const bool blackWhite = bits == 1 && params.ColorMap.size() == 2 &&
                            ((params.ColorMap[0] == black && params.ColorMap[1] == white) ||
                             (params.ColorMap[0] == white && params.ColorMap[1] == black));
    bitmap->Allocate(width, height, blackWhite ? ikbf1Bit : ikbf24Bit);
    TIKMask* mask = nullptr;
    // An alpha mask is kept only in ikamKeep mode. An existing mask is reused, and it starts fully
    // opaque (255) so that only masked pixels are cleared.
    if (alphaMode == ikamKeep) {
        if (!alphaMask)
            alphaMask = std::make_unique<TIKMask>();
        alphaMask->Allocate(width, height, 8);
        alphaMask->Fill(255);
        alphaMask->SetFull(false);
        mask = alphaMask.get();
    }
    const TIKColorTriple background = cursor ? params.CurBackground : params.IcoBackground;
    bool badIndex = false;
    // A read failure aborts; bad palette indexes only warn, and their pixels stay black.
    if (!IcoDecodePixels(stream, bitmap, params, width, height, bits, background, mask, badIndex))
        progress.SetAborting("the pixel data is truncated");
    else if (badIndex)
        progress.Warn(vcl::BmpIndexBeyondTableWarning);
}

} // namespace

// This only checks the directory, using the icon type value.
bool IsIcoStream(vcl::TStream* stream) {
    return IcoIsDirectory(stream, IcoTypeIcon);
}

bool IsCurStream(vcl::TStream* stream) {
    return IcoIsDirectory(stream, IcoTypeCursor);
}

void DecodeIcoToBitmap(vcl::TStream* stream, TIKBitmap* bitmap, TIOParamsVals& params, TIKReadMode mode,
                       TIKProgressContext& progress, std::unique_ptr<TIKMask>& alphaMask,
                       TIKAlphaMode alphaMode) {
    IcoDecode(stream, bitmap, params, mode, progress, alphaMask, alphaMode, icoIcon);
}

void DecodeCurToBitmap(vcl::TStream* stream, TIKBitmap* bitmap, TIOParamsVals& params, TIKReadMode mode,
                       TIKProgressContext& progress, std::unique_ptr<TIKMask>& alphaMask,
                       TIKAlphaMode alphaMode) {
    IcoDecode(stream, bitmap, params, mode, progress, alphaMask, alphaMode, icoCursor);
}

} // namespace imaging
