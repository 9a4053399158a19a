/*
 * Loads a single bitmap into TBMPReader from a BMP stream or file, from a raw DIB in memory or
 * from a GDI bitmap handle, and keeps its format and pixel bytes. Each loader builds a TDibFormat
 * and passes it through Validate before replacing FFormat and FBits, so an image that Validate
 * rejects leaves the previous one in place. The row accessors and channel-width getters read that
 * stored format. CountColors reports how many distinct colours are used and, for indexed images,
 * also compacts the colour table and rewrites the pixels in place.
 */
#include "swf/BMPReader.h"

#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Streams.h"
#include "platform/win/gdi/Gdi.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace swf {

namespace {

// Counts from the lowest to the highest set bit, gaps included: 0x07E0 has 21 leading and 5
// trailing zeros, so 32 - 21 - 5 = 6 bits.
uint8_t ReaderMaskWidth(uint32_t mask) {
    if (mask == 0)
        return 0;
    return static_cast<uint8_t>(32 - std::countl_zero(mask) - std::countr_zero(mask));
}

// Whether the screen's 16-bit pixels are 5-6-5: a green of 100 keeps more than 5 bits' worth of detail.
bool ReaderScreenIs565() {
    // The probe is a 1x1 bitmap compatible with the screen, so the answer reflects the screen's
    // pixel format; all three GDI objects are released before returning.
    win::HDC screen = win::GetScreenDC();
    win::HDC dc = win::CreateCompatibleDC(screen);
    win::HBITMAP probe = win::CreateCompatibleBitmap(screen, 1, 1);
    win::HGDIOBJ old = win::SelectObject(dc, probe);
    win::SetPixel(dc, 0, 0, win::RGB(0, 100, 0));
    win::COLORREF c = win::GetPixel(dc, 0, 0);
    win::SelectObject(dc, old);
    win::DeleteObject(probe);
    win::DeleteDC(dc);
    return win::GetGValue(c) >= 100;
}

} // namespace

void TBMPReader::FreeResources() {
    // Resets the format and drops the pixels and warning, so Empty() is true afterwards;
    // shrink_to_fit asks the vector to give its memory back.
    FFormat = vcl::TDibFormat();
    FBits.clear();
    FBits.shrink_to_fit();
    FLoadWarning.clear();
}

void TBMPReader::LoadFromStream(vcl::TStream* stream) {
    vcl::TDibImage image = vcl::ReadBmp(stream);
    Validate(image.Format);
    FFormat = std::move(image.Format);
    FBits = std::move(image.Bits);
    // Warnings are stored only after the image has been validated and taken.
    FLoadWarning = vcl::JoinLoadWarnings(image.Warnings);
}

void TBMPReader::LoadFromFile(const std::string& fileName) {
    // Opened read-only while denying writers; stream errors propagate to the caller.
    vcl::TFileStream file(fileName, vcl::fmOpenRead | vcl::fmShareDenyWrite);
    LoadFromStream(&file);
}

void TBMPReader::Validate(const vcl::TDibFormat& f) {
    // Checks run in order and the first failure throws. Indexed depths need 1 to 2^bits colours,
    // so a 4-bit image with 17 entries, or with none, is rejected. The 16-bit masks must fit in 16
    // bits; the 32-bit masks are not checked.
    bool depthOk = f.BitCount == 1 || f.BitCount == 4 || f.BitCount == 8 || f.BitCount == 16 ||
                   f.BitCount == 24 || f.BitCount == 32;
    if (!depthOk)
        throw vcl::EInvalidGraphic("Bitmap image is not valid: unsupported bit count");
    if (f.Width <= 0 || f.Height <= 0)
        throw vcl::EInvalidGraphic("Bitmap image is not valid: empty bitmap");
    if (int64_t(f.Width) * f.Height > vcl::BmpMaxPixels || f.ImageBytes() > vcl::BmpMaxImageBytes)
        throw vcl::EInvalidGraphic("Bitmap image is not valid: the image is too large");
    if (f.BitCount <= 8 && (f.Colors.empty() || f.Colors.size() > (size_t(1) << f.BitCount)))
        throw vcl::EInvalidGraphic("Bitmap image is not valid: bad colour table");
    if (f.BitCount == 16 && (f.RedMask | f.GreenMask | f.BlueMask) > 0xFFFF)
        throw vcl::EInvalidGraphic("Bitmap image is not valid: bad bit-field masks");
}

void TBMPReader::LoadFromDib(const vcl::TDibFormat& format, const uint8_t* bits) {
    vcl::TDibFormat f = format;
    // A 16-bit DIB without masks gets the 5-5-5 layout; any 32-bit DIB has its masks replaced by
    // the 8-8-8 layout, whatever was passed in.
    if (f.BitCount == 16 && !(f.RedMask | f.GreenMask | f.BlueMask)) {
        f.RedMask = 0x7C00;
        f.GreenMask = 0x03E0;
        f.BlueMask = 0x001F;
    } else if (f.BitCount == 32) {
        f.RedMask = 0xFF0000;
        f.GreenMask = 0xFF00;
        f.BlueMask = 0xFF;
    }
    // Validated before the copy, so an oversized or bad format throws before bits is read; bits
    // must hold ImageBytes() of the adjusted format.
    Validate(f);
    FBits.assign(bits, bits + f.ImageBytes());
    FFormat = std::move(f);
    FLoadWarning.clear();
}

void TBMPReader::LoadFromHandle(win::HBITMAP bitmap) {
    win::DIBSECTION ds{};
    // GetObject fills the whole DIBSECTION only for a DIB section; for a device-dependent bitmap
    // it fills just the BITMAP part, which is how isDib is decided.
    int n = win::GetObject(bitmap, sizeof ds, &ds);
    if (n <= 0)
        throw vcl::EInvalidGraphic("Invalid bitmap handle");
    const bool isDib = n == int(sizeof ds);
    // A negative height (a top-down DIB) is made positive; biHeight is set positive below, so
    // GetDIBits returns bottom-up rows.
    int32_t width = ds.dsBm.bmWidth, height = ds.dsBm.bmHeight < 0 ? -ds.dsBm.bmHeight : ds.dsBm.bmHeight;
    int bits = isDib ? ds.dsBmih.biBitCount : ds.dsBm.bmBitsPixel;
    // Ask for bottom-up rows in the bitmap's own depth; the masks of 16-bit pixels are kept.
    vcl::TDibFormat f;
    f.Width = width;
    f.Height = height;
    uint32_t masks[3] = {0, 0, 0};
    // The depth is rounded up to one the reader keeps: 2 bits become 4, and any depth other than
    // 1-8, 16 or 24, such as 15, becomes 32.
    if (bits <= 1)
        f.BitCount = 1;
    else if (bits <= 4)
        f.BitCount = 4;
    else if (bits <= 8)
        f.BitCount = 8;
    else if (bits == 16) {
        f.BitCount = 16;
        // A DIB section with BI_BITFIELDS keeps its own masks, a device-dependent bitmap follows
        // the screen's 16-bit layout, and everything else is taken as 5-5-5.
        if (isDib && ds.dsBmih.biCompression == win::BI_BITFIELDS)
            std::copy(ds.dsBitfields, ds.dsBitfields + 3, masks);
        else if (!isDib && ReaderScreenIs565())
            masks[0] = 0xF800, masks[1] = 0x07E0, masks[2] = 0x001F;
        else
            masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (bits == 24)
        f.BitCount = 24;
    else
        f.BitCount = 32;
    // The size is checked before the header and pixel buffers are allocated.
    if (width <= 0 || height <= 0 || int64_t(width) * height > vcl::BmpMaxPixels ||
        f.ImageBytes() > vcl::BmpMaxImageBytes)
        throw vcl::EInvalidGraphic("Bitmap image is not valid: bad size");
    // A header with room for 256 colours (or the three masks).
    std::vector<uint8_t> infoBlock(sizeof(win::BITMAPINFOHEADER) + 256 * sizeof(win::RGBQUAD));
    auto* info = reinterpret_cast<win::BITMAPINFO*>(infoBlock.data());
    info->bmiHeader.biSize = sizeof(win::BITMAPINFOHEADER);
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = height;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = f.BitCount;
    // For 16 bits the three masks sit where the colour table would, and BI_BITFIELDS tells
    // GetDIBits to use them.
    info->bmiHeader.biCompression = f.BitCount == 16 ? win::BI_BITFIELDS : win::BI_RGB;
    if (f.BitCount == 16)
        std::memcpy(info->bmiColors, masks, sizeof masks);
    std::vector<uint8_t> pixels(size_t(f.ImageBytes()));
    win::HDC dc = win::CreateCompatibleDC(win::GetScreenDC());
    int lines = win::GetDIBits(dc, bitmap, 0, uint32_t(height), pixels.data(), info, win::DIB_RGB_COLORS);
    win::DeleteDC(dc);
    // GetDIBits must return every row; the DC has already been released when this throws.
    if (lines != height)
        throw vcl::EInvalidGraphic("Cannot read the bitmap's pixels");
    if (f.BitCount <= 8) {
        // GetDIBits has filled the colour table in info; all 2^bits entries are copied as
        // 0x00RRGGBB.
        f.Colors.resize(size_t(1) << f.BitCount);
        for (size_t i = 0; i < f.Colors.size(); ++i) {
            const win::RGBQUAD& q = info->bmiColors[i];
            f.Colors[i] = (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
        }
    } else if (f.BitCount == 16) {
        f.RedMask = masks[0];
        f.GreenMask = masks[1];
        f.BlueMask = masks[2];
    }
    Validate(f);
    FFormat = std::move(f);
    FBits = std::move(pixels);
    FLoadWarning.clear();
}

int32_t TBMPReader::GetRowPadding() const {
    // Bits are rounded up to whole bytes: a 10-pixel row at 24 bits uses 30 bytes, and with rows
    // padded to 4 bytes the padding is 2; at 1 bit it uses 2 bytes.
    int64_t used = (int64_t(FFormat.Width) * FFormat.BitCount + 7) / 8;
    return static_cast<int32_t>(FFormat.RowBytes() - used);
}

uint8_t TBMPReader::GetRedBits() const {
    // Depths of 8 bits or less, and 24 bits, have no masks and report 0.
    return FFormat.BitCount >= 16 && FFormat.BitCount != 24 ? ReaderMaskWidth(FFormat.RedMask) : 0;
}
uint8_t TBMPReader::GetGreenBits() const {
    return FFormat.BitCount >= 16 && FFormat.BitCount != 24 ? ReaderMaskWidth(FFormat.GreenMask) : 0;
}
uint8_t TBMPReader::GetBlueBits() const {
    return FFormat.BitCount >= 16 && FFormat.BitCount != 24 ? ReaderMaskWidth(FFormat.BlueMask) : 0;
}

int32_t TBMPReader::CountColors() {
    const int32_t width = FFormat.Width, rows = FFormat.Height, bits = FFormat.BitCount;
    if (FBits.empty())
        return 0;
    if (bits <= 8) {
        // used[256] covers the 8-bit case; 1 and 4 bits use only its first 2 or 16 slots.
        const int entries = 1 << bits;
        auto indexAt = [bits](const uint8_t* row, int32_t x) -> int {
            switch (bits) {
            case 1:
                return (row[x >> 3] >> (7 - (x & 7))) & 1;
            case 4:
                return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
            default:
                return row[x];
            }
        };
        bool used[256] = {};
        int count = 0;
        // Scanning stops at the first row after which every entry has been seen, since no more can
        // be found.
        for (int32_t y = 0; y < rows && count < entries; ++y) {
            const uint8_t* row = GetRow(y);
            for (int32_t x = 0; x < width; ++x) {
                int i = indexAt(row, x);
                if (!used[i]) {
                    used[i] = true;
                    ++count;
                }
            }
        }
        // When every entry is used, the table and pixels are left as they are.
        if (count == entries)
            return count;
        // Move the used entries to the front in index order and renumber every pixel.
        uint8_t newIndex[256] = {};
        std::vector<uint32_t> colors(FFormat.Colors.size(), 0);
        int next = 0;
        for (int i = 0; i < entries; ++i) {
            if (!used[i])
                continue;
            newIndex[i] = static_cast<uint8_t>(next);
            if (size_t(next) < colors.size())
                colors[size_t(next)] = size_t(i) < FFormat.Colors.size() ? FFormat.Colors[size_t(i)] : 0;
            ++next;
        }
        // Indices past the colour table show black; the table grows to cover them.
        if (colors.size() < size_t(count))
            colors.resize(size_t(count), 0);
        FFormat.Colors = std::move(colors);
        for (int32_t y = 0; y < rows; ++y) {
            uint8_t* row = GetRow(y);
            for (int32_t x = 0; x < width; ++x) {
                uint8_t v = newIndex[indexAt(row, x)];
                switch (bits) {
                case 1: {
                    uint8_t bit = uint8_t(0x80 >> (x & 7));
                    // At 1 bit v is 0 or 1, so the pixel's bit is set or cleared in place.
                    row[x >> 3] = v ? uint8_t(row[x >> 3] | bit) : uint8_t(row[x >> 3] & ~bit);
                    break;
                }
                case 4: {
                    uint8_t& b = row[x >> 1];
                    b = (x & 1) ? uint8_t((b & 0xF0) | v) : uint8_t((b & 0x0F) | (v << 4));
                    break;
                }
                default:
                    row[x] = v;
                }
            }
        }
        return count;
    }
    if (bits == 16) {
        std::vector<bool> seen(65536);
        int32_t count = 0;
        for (int32_t y = 0; y < rows; ++y) {
            const uint8_t* row = GetRow(y);
            for (int32_t x = 0; x < width; ++x) {
                // Raw little-endian pixel words are counted, so two words that differ only in bits
                // outside the masks count as two colours.
                uint16_t v = static_cast<uint16_t>(row[2 * x] | (row[2 * x + 1] << 8));
                if (!seen[v]) {
                    seen[v] = true;
                    ++count;
                }
            }
        }
        return count;
    }
    // 24 and 32 bits: one bit per B, G, R triple (2 MB).
    std::vector<uint64_t> seen((size_t(1) << 24) / 64);
    const int step = bits / 8;
    int32_t count = 0;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* p = GetRow(y);
        for (int32_t x = 0; x < width; ++x, p += step) {
            // Only the first three bytes of each pixel count, so a 32-bit pixel's alpha byte is
            // ignored; v >> 6 picks the word of the bit set and v & 63 the bit.
            uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
            uint64_t bit = uint64_t(1) << (v & 63);
            if (!(seen[v >> 6] & bit)) {
                seen[v >> 6] |= bit;
                ++count;
            }
        }
    }
    return count;
}

} // namespace swf
