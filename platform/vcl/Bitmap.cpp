/*
 * Keeps a picture as a DIB section: FHandle owns the section, FBits points into its pixel memory
 * bottom row first, and FFormat records the depth, masks, colour table and size, while
 * FPixelFormat is only the label callers see. A device-dependent bitmap taken through SetHandle
 * has no FBits until NeedDib reads it into a section, so every pixel access calls NeedDib first.
 * Each change of storage goes through ReplaceHandle, which lets go of the canvas's memory device
 * context and drops the cached mask; the palette and the mask are rebuilt lazily from the layout
 * and the transparent colour. Draw copies the pixels, or masks out the transparent colour with one
 * masked blit or with an AND then an OR pass. Streams hold BMP data, and form data adds a 4-byte
 * little-endian length in front.
 */
#include "platform/vcl/Bitmap.h"

#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Resources.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/Streams.h"
#include "platform/win/gdi/Gdi.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

namespace vcl {

namespace {

// Gives GDI handles the generic object type that DeleteObject, SelectObject and GetObject take.
win::HGDIOBJ BitmapObj(void* handle) {
    return reinterpret_cast<win::HGDIOBJ>(handle);
}

// Index 0 is black and index 1 is white; GetMonochrome compares a table against exactly this
// vector.
const std::vector<uint32_t> BitmapMonoColors = {0x000000, 0xFFFFFF};
// The 16 colours of the standard VGA palette, as 0x00RRGGBB.
const std::vector<uint32_t> BitmapVgaColors = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                               0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                               0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// The first call, with no buffer, returns the entry count; the second fills the entries. Each
// entry is packed as 0x00RRGGBB and the copy stops at limit, so a 256-entry palette read with
// limit 16 gives its first 16 colours. A null palette, a zero count or GDI_ERROR gives an empty
// vector.
std::vector<uint32_t> BitmapPaletteColors(win::HPALETTE palette, size_t limit) {
    std::vector<uint32_t> colors;
    if (!palette)
        return colors;
    win::UINT count = win::GetPaletteEntries(palette, 0, 0, nullptr);
    if (count == 0 || count == win::GDI_ERROR)
        return colors;
    std::vector<win::PALETTEENTRY> entries(count);
    count = win::GetPaletteEntries(palette, 0, count, entries.data());
    for (win::UINT i = 0; i < count && colors.size() < limit; ++i)
        colors.push_back(uint32_t(entries[i].peRed) << 16 | uint32_t(entries[i].peGreen) << 8 |
                         entries[i].peBlue);
    return colors;
}

// The halftone palette is read, then deleted at once, so only its colours (at most 256) are kept;
// the VGA table is used if none could be read.
std::vector<uint32_t> BitmapHalftoneColors() {
    win::HPALETTE halftone = win::CreateHalftonePalette(win::GetScreenDC());
    std::vector<uint32_t> colors = BitmapPaletteColors(halftone, 256);
    win::DeleteObject(BitmapObj(halftone));
    if (colors.empty())
        colors = BitmapVgaColors;
    return colors;
}

// LOGPALETTE ends in a variable array of entries, so the buffer is sized for the header plus one
// entry per colour and the entries are written past the declared array. An empty list gives null,
// and the caller owns any palette returned.
win::HPALETTE BitmapMakePalette(const std::vector<uint32_t>& colors) {
    if (colors.empty())
        return nullptr;
    std::vector<uint8_t> buffer(sizeof(win::LOGPALETTE) + colors.size() * sizeof(win::PALETTEENTRY));
    auto* lp = reinterpret_cast<win::LOGPALETTE*>(buffer.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = win::WORD(colors.size());
    for (size_t i = 0; i < colors.size(); ++i)
        lp->palPalEntry[i] = {uint8_t(colors[i] >> 16), uint8_t(colors[i] >> 8), uint8_t(colors[i]), 0};
    return win::CreatePalette(lp);
}

// A BITMAPINFO for a layout: the 40-byte header and its colour table or bit-field masks.
std::vector<uint8_t> BitmapInfoFor(const TDibFormat& f, bool topDown = false) {
    // Indexed layouts need one 4-byte RGBQUAD per table entry, 16 and 32 bits need three 4-byte
    // masks, and 24 bits need nothing; at least 4 bytes are kept so the bmiColors member lies
    // inside the buffer. For example an 8-bit layout with 256 colours gets 1024 bytes after the
    // 40-byte header.
    size_t extra = f.BitCount <= 8 ? f.Colors.size() * 4 : (f.BitCount == 16 || f.BitCount == 32) ? 12 : 0;
    std::vector<uint8_t> buffer(sizeof(win::BITMAPINFOHEADER) + std::max<size_t>(extra, 4), 0);
    auto* info = reinterpret_cast<win::BITMAPINFO*>(buffer.data());
    win::BITMAPINFOHEADER& h = info->bmiHeader;
    h.biSize = sizeof(win::BITMAPINFOHEADER);
    h.biWidth = f.Width;
    h.biHeight = topDown ? -f.Height : f.Height;
    h.biPlanes = 1;
    h.biBitCount = f.BitCount;
    h.biCompression = f.BitCount == 16 || f.BitCount == 32 ? win::BI_BITFIELDS : win::BI_RGB;
    h.biClrUsed = f.BitCount <= 8 ? win::DWORD(f.Colors.size()) : 0;
    uint8_t* tail = buffer.data() + sizeof(win::BITMAPINFOHEADER);
    if (f.BitCount <= 8) {
        for (size_t i = 0; i < f.Colors.size(); ++i) {
            // A table entry is stored blue, green, red, reserved: 0x00RRGGBB becomes the bytes BB
            // GG RR 00, the reserved byte staying zero from the buffer's initialisation.
            tail[4 * i] = uint8_t(f.Colors[i]);
            tail[4 * i + 1] = uint8_t(f.Colors[i] >> 8);
            tail[4 * i + 2] = uint8_t(f.Colors[i] >> 16);
        }
    } else if (h.biCompression == win::BI_BITFIELDS) {
        // BI_BITFIELDS expects the red, green and blue masks in that order right after the header.
        uint32_t masks[3] = {f.RedMask, f.GreenMask, f.BlueMask};
        std::memcpy(tail, masks, sizeof masks);
    }
    return buffer;
}

// Bits points into memory owned by Handle and is invalid once the handle is deleted.
struct BitmapSection {
    win::HBITMAP Handle = nullptr;
    uint8_t* Bits = nullptr;
};

// A new section of the layout; with fillWhite every pixel is white (the nearest entry for indexed ones).
BitmapSection BitmapCreateSection(const TDibFormat& f, bool fillWhite) {
    // The size is checked before CreateDIBSection so an overlarge layout fails with the same
    // exception as a failed creation.
    if (f.ImageBytes() > BmpMaxImageBytes)
        throw EOutOfResources("Out of system resources");
    std::vector<uint8_t> info = BitmapInfoFor(f);
    void* bits = nullptr;
    win::HBITMAP handle = win::CreateDIBSection(nullptr, reinterpret_cast<win::BITMAPINFO*>(info.data()),
                                                win::DIB_RGB_COLORS, &bits, nullptr, 0);
    // Either part missing makes the section unusable; a handle without bits is deleted so it is
    // not leaked.
    if (!handle || !bits) {
        if (handle)
            win::DeleteObject(BitmapObj(handle));
        throw EOutOfResources("Out of system resources");
    }
    auto* p = static_cast<uint8_t*>(bits);
    if (fillWhite) {
        size_t size = size_t(f.ImageBytes());
        // An 8-bit byte is one index; a 4-bit byte holds two pixels, so index * 0x11 repeats the
        // nibble (index 7 gives 0x77, 15 gives 0xFF); a 1-bit byte holds eight pixels, so any
        // nonzero index gives all ones. With the mono table white is index 1, giving 0xFF.
        if (f.BitCount <= 8) {
            int index = NearestColorIndex(f.Colors, 0xFFFFFF);
            uint8_t fill = f.BitCount == 8   ? uint8_t(index)
                           : f.BitCount == 4 ? uint8_t(index * 0x11)
                           : index           ? 0xFF
                                             : 0;
            std::memset(p, fill, size);
        } else if (f.BitCount == 16) {
            // OR-ing the masks sets every channel bit, written low byte first: 5-6-5 gives 0xFFFF
            // and 5-5-5 gives 0x7FFF.
            uint16_t white = uint16_t(f.RedMask | f.GreenMask | f.BlueMask);
            for (size_t i = 0; i + 1 < size; i += 2) {
                p[i] = uint8_t(white);
                p[i + 1] = uint8_t(white >> 8);
            }
        } else {
            // For 24 and 32 bits every byte set to 0xFF is white, the fourth byte of a 32-bit
            // pixel included.
            std::memset(p, 0xFF, size);
        }
    }
    // Without fillWhite the pixel memory is returned as CreateDIBSection made it; the callers
    // passing false overwrite it by copying or decoding.
    return {handle, p};
}

// Swaps the outer bytes between 0x00RRGGBB and TColor's order, red lowest: 0x123456 becomes
// 0x563412.
TColor BitmapToTColor(uint32_t rgb) {
    return TColor((rgb & 0xFF) << 16 | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}
uint32_t BitmapFromTColor(TColor color) {
    // ColorToRGB turns a system colour into an RGB value before the bytes are swapped back to
    // 0x00RRGGBB.
    uint32_t c = uint32_t(ColorToRGB(color));
    return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

} // namespace

// Returns a new palette with the same entries, owned by the caller; null in gives null out.
win::HPALETTE CopyPalette(win::HPALETTE palette) {
    if (!palette)
        return nullptr;
    return BitmapMakePalette(BitmapPaletteColors(palette, 65536));
}

win::HPALETTE SystemPalette16() {
    // The first and last eight of the 20 static colours.
    std::vector<uint32_t> statics =
        BitmapPaletteColors(reinterpret_cast<win::HPALETTE>(win::GetStockObject(win::DEFAULT_PALETTE)), 20);
    // If the stock palette does not give exactly 20 entries the VGA table is used instead.
    if (statics.size() != 20)
        return BitmapMakePalette(BitmapVgaColors);
    std::vector<uint32_t> colors(statics.begin(), statics.begin() + 8);
    colors.insert(colors.end(), statics.end() - 8, statics.end());
    return BitmapMakePalette(colors);
}

// The canvas of a bitmap: a memory device context holding the bitmap (and its palette).
class TBitmapCanvas : public TCanvas {
public:
    // The canvas does not own FBitmap; the bitmap owns the canvas through FCanvas and destroys it
    // first.
    explicit TBitmapCanvas(TBitmap* bitmap) : FBitmap(bitmap) {}
    ~TBitmapCanvas() override { FreeContext(); }

    // The canvas's handle is cleared before the DC is taken apart, and the original bitmap and
    // palette are selected back in so the picture can be deleted or selected into another DC,
    // since a GDI bitmap can be selected into only one DC at a time. Without a DC it does nothing.
    void FreeContext() {
        if (!FDC)
            return;
        win::HDC dc = FDC;
        FDC = nullptr;
        SetHandle(nullptr);
        if (FOldBitmap)
            win::SelectObject(dc, FOldBitmap);
        if (FOldPalette)
            win::SelectPalette(dc, FOldPalette, win::TRUE);
        win::DeleteDC(dc);
        FOldBitmap = nullptr;
        FOldPalette = nullptr;
    }

    // Drawing on the canvas thus also frees the bitmap's cached mask and tells its listeners.
    void Changed() override {
        TCanvas::Changed();
        FBitmap->Changed(FBitmap);
    }

protected:
    // Builds a memory DC compatible with the screen, selects the bitmap only if it has a handle,
    // and selects the palette as a background palette and realizes it; the objects it displaces
    // are kept for FreeContext to restore.
    void CreateHandle() override {
        win::HDC dc = win::CreateCompatibleDC(nullptr);
        if (!dc)
            throw EOutOfResources("Out of system resources");
        if (FBitmap->FHandle)
            FOldBitmap = win::SelectObject(dc, BitmapObj(FBitmap->FHandle));
        if (win::HPALETTE palette = FBitmap->GetPalette()) {
            FOldPalette = win::SelectPalette(dc, palette, win::TRUE);
            win::RealizePalette(dc);
        }
        FDC = dc;
        SetHandle(dc);
    }

private:
    TBitmap* FBitmap;
    win::HDC FDC = nullptr;
    win::HGDIOBJ FOldBitmap = nullptr;
    win::HPALETTE FOldPalette = nullptr;
};

TBitmap::TBitmap() {
    // An empty bitmap starts with a 32-bit recorded depth.
    FFormat.BitCount = 32;
}

TBitmap::~TBitmap() {
    // The canvas goes first so its DC gives back the bitmap and palette before they are deleted.
    FCanvas.reset();
    FreeMask();
    FreePalette();
    DropAdopted();
    if (FHandle)
        win::DeleteObject(BitmapObj(FHandle));
}

void TBitmap::DropAdopted() {
    // An adopted handle still in use as FHandle is left for the destructor's own delete; only one
    // replaced by a conversion is deleted here.
    if (FAdoptedHandle && FAdoptedHandle != FHandle)
        win::DeleteObject(BitmapObj(FAdoptedHandle));
    FAdoptedHandle = nullptr;
}

void TBitmap::FreeContext() {
    if (FCanvas)
        FCanvas->FreeContext();
}

void TBitmap::FreeMask() {
    if (FMaskHandle)
        win::DeleteObject(BitmapObj(FMaskHandle));
    FMaskHandle = nullptr;
}

// Const because GetPalette fills FPalette lazily from a const method.
void TBitmap::FreePalette() const {
    if (FPalette)
        win::DeleteObject(BitmapObj(FPalette));
    FPalette = nullptr;
}

void TBitmap::Changed(TObject* sender) {
    // The mask is derived from the pixels and the transparent colour, so any change makes it
    // stale.
    FreeMask();
    TGraphic::Changed(sender);
}

TCanvas* TBitmap::GetCanvas() {
    // The canvas is made on first request and lives until the bitmap is destroyed.
    if (!FCanvas)
        FCanvas = std::make_unique<TBitmapCanvas>(this);
    return FCanvas.get();
}

// ---- layouts -----------------------------------------------------------------------------------------

TPixelFormat TBitmap::PixelFormatOf(const TDibFormat& f) {
    // Maps a layout to its label; 16 and 32 bits are named only with the usual masks, e.g. 16 bits
    // with 0xF800/0x7E0/0x1F is pf16bit, and any other masks give pfCustom.
    switch (f.BitCount) {
    case 1:
        return pf1bit;
    case 4:
        return pf4bit;
    case 8:
        return pf8bit;
    case 16:
        if (f.RedMask == 0x7C00 && f.GreenMask == 0x3E0 && f.BlueMask == 0x1F)
            return pf15bit;
        if (f.RedMask == 0xF800 && f.GreenMask == 0x7E0 && f.BlueMask == 0x1F)
            return pf16bit;
        return pfCustom;
    case 24:
        return pf24bit;
    case 32:
        return f.RedMask == 0xFF0000 && f.GreenMask == 0xFF00 && f.BlueMask == 0xFF ? pf32bit : pfCustom;
    }
    return pfCustom;
}

TDibFormat TBitmap::FormatFor(TPixelFormat pf, int32_t width, int32_t height) const {
    // pfDevice is resolved from the screen depth: 15, 16 and 24 keep their formats, up to 8 round
    // up to 1, 4 or 8, and every other depth, 32 included, gives pf32bit.
    if (pf == pfDevice) {
        int bpp = win::GetScreenBitsPixel();
        pf = bpp <= 1    ? pf1bit
             : bpp <= 4  ? pf4bit
             : bpp <= 8  ? pf8bit
             : bpp == 15 ? pf15bit
             : bpp == 16 ? pf16bit
             : bpp == 24 ? pf24bit
                         : pf32bit;
    }
    TDibFormat f;
    f.Width = width;
    f.Height = height;
    // The resolution is carried over from the current layout so conversions keep it.
    f.XPelsPerMeter = FFormat.XPelsPerMeter;
    f.YPelsPerMeter = FFormat.YPelsPerMeter;
    switch (pf) {
    case pf1bit:
        f.BitCount = 1;
        break;
    case pf4bit:
        f.BitCount = 4;
        break;
    case pf8bit:
        f.BitCount = 8;
        break;
    case pf15bit:
        f.BitCount = 16, f.RedMask = 0x7C00, f.GreenMask = 0x3E0, f.BlueMask = 0x1F;
        break;
    case pf16bit:
        f.BitCount = 16, f.RedMask = 0xF800, f.GreenMask = 0x7E0, f.BlueMask = 0x1F;
        break;
    case pf24bit:
        f.BitCount = 24;
        break;
    // Alpha survives only when the current layout is already 32-bit with alpha.
    default:
        f.BitCount = 32, f.RedMask = 0xFF0000, f.GreenMask = 0xFF00, f.BlueMask = 0xFF;
        f.HasAlpha = FFormat.HasAlpha && FFormat.BitCount == 32;
        break;
    }
    if (f.BitCount <= 8) {
        // The colour table: the palette given to the bitmap, else its current table when it fits, else the
        // standard table of the depth.
        size_t limit = size_t(1) << f.BitCount;
        // FPalette is used only when the current layout is not indexed, where it can only have
        // come from SetPalette or Assign. Converting an 8-bit picture with 256 colours to 4 bits
        // does not reuse its table (256 > 16), so it gets the VGA colours.
        if (FPalette && FFormat.BitCount > 8)
            f.Colors = BitmapPaletteColors(FPalette, limit);
        else if (FFormat.BitCount <= 8 && !FFormat.Colors.empty() && FFormat.Colors.size() <= limit)
            f.Colors = FFormat.Colors;
        if (f.Colors.empty())
            f.Colors = f.BitCount == 1   ? BitmapMonoColors
                       : f.BitCount == 4 ? BitmapVgaColors
                                         : BitmapHalftoneColors();
    }
    return f;
}

void TBitmap::ReplaceHandle(win::HBITMAP handle, uint8_t* bits, const TDibFormat& format) {
    // The canvas lets go first so the old bitmap is not selected in its DC when deleted, and the
    // mask is stale for any new pixels.
    FreeContext();
    FreeMask();
    // A handle handed in through SetHandle outlives conversions until ReleaseHandle gives it back.
    if (FHandle && FHandle != handle && FHandle != FAdoptedHandle)
        win::DeleteObject(BitmapObj(FHandle));
    // A palette made from the old table is freed when the new layout is indexed and its table
    // differs or the old one was not indexed; a new non-indexed layout keeps the palette. Going
    // from 32 to 8 bits frees it; 8 to 8 with the same table keeps it.
    bool tableChanged = format.BitCount <= 8 && (FFormat.BitCount > 8 || FFormat.Colors != format.Colors);
    if (tableChanged)
        FreePalette();
    FHandle = handle;
    FBits = bits;
    // FFormat is replaced as a whole, width and height included.
    FFormat = format;
}

uint8_t* TBitmap::NewImage(const TDibFormat& format) {
    // The new image starts white and replaces the current one; its bits are returned for the
    // caller to fill.
    BitmapSection section = BitmapCreateSection(format, true);
    ReplaceHandle(section.Handle, section.Bits, format);
    return section.Bits;
}

void TBitmap::NeedDib() {
    // A handle without bits is a device-dependent bitmap taken through SetHandle; a section or no
    // handle needs nothing.
    if (!FHandle || FBits)
        return;
    // A device-dependent bitmap handed in: read it as a 1-bit black-and-white or a 32-bit section.
    TDibFormat f = FormatFor(FFormat.BitCount == 1 ? pf1bit : pf32bit, FFormat.Width, FFormat.Height);
    // A 1-bit picture always gets the black-and-white table, whatever FormatFor chose.
    if (f.BitCount == 1)
        f.Colors = BitmapMonoColors;
    // GetDIBits needs the source bitmap not selected into a device context, so the canvas lets go
    // of it first.
    FreeContext();
    BitmapSection section = BitmapCreateSection(f, true);
    std::vector<uint8_t> info = BitmapInfoFor(f);
    // Rows are read bottom-up into the new section through the screen DC; rows not written stay
    // white from the fill.
    win::GetDIBits(win::GetScreenDC(), FHandle, 0, win::UINT(f.Height), section.Bits,
                   reinterpret_cast<win::BITMAPINFO*>(info.data()), win::DIB_RGB_COLORS);
    // The device-dependent bitmap is not deleted here because FHandle equals FAdoptedHandle, so
    // ReleaseHandle can still give it back.
    ReplaceHandle(section.Handle, section.Bits, f);
}

// ---- size, format, palette ---------------------------------------------------------------------------

void TBitmap::SetSize(int32_t width, int32_t height) {
    // Negative sizes are treated as zero, and an unchanged size changes nothing.
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == FFormat.Width && height == FFormat.Height)
        return;
    // The current pixels must be in memory before they can be copied into the resized section.
    NeedDib();
    // A zero width or height drops the image but keeps depth, masks and table for a later size.
    if (width == 0 || height == 0) {
        ReplaceHandle(nullptr, nullptr, FFormat);
        FFormat.Width = width;
        FFormat.Height = height;
        Changed(this);
        return;
    }
    // With an image the current layout is resized; without one the layout comes from the pixel
    // format label.
    TDibFormat f = FHandle ? FFormat : FormatFor(FPixelFormat, width, height);
    f.Width = width;
    f.Height = height;
    BitmapSection section = BitmapCreateSection(f, true);
    if (FHandle && FBits)
        ConvertDibPixels(FFormat, FBits, f, section.Bits);
    ReplaceHandle(section.Handle, section.Bits, f);
    Changed(this);
}

void TBitmap::SetPixelFormat(TPixelFormat value) {
    // pfCustom cannot be asked for, and the test against the label alone means a request equal to
    // FPixelFormat converts nothing.
    if (value == pfCustom)
        throw EInvalidGraphic("Invalid pixel format");
    if (value == FPixelFormat)
        return;
    NeedDib();
    TDibFormat f = FormatFor(value, FFormat.Width, FFormat.Height);
    // An empty bitmap only records the new layout; no section is made until it has a size.
    if (GetEmpty()) {
        FFormat.BitCount = f.BitCount;
        FFormat.RedMask = f.RedMask, FFormat.GreenMask = f.GreenMask, FFormat.BlueMask = f.BlueMask;
        FFormat.Colors = f.Colors;
        FPixelFormat = value;
        return;
    }
    BitmapSection section = BitmapCreateSection(f, true);
    ConvertDibPixels(FFormat, FBits, f, section.Bits);
    ReplaceHandle(section.Handle, section.Bits, f);
    FPixelFormat = value;
    Changed(this);
}

bool TBitmap::GetMonochrome() const {
    // A 1-bit picture with any other two colours does not count as monochrome.
    return FFormat.BitCount == 1 && FFormat.Colors == BitmapMonoColors;
}

void TBitmap::SetMonochrome(bool value) {
    if (value == GetMonochrome())
        return;
    // Leaving monochrome converts to the screen's format.
    if (!value) {
        SetPixelFormat(pfDevice);
        return;
    }
    NeedDib();
    // Size and resolution are kept; alpha is dropped since 1-bit pixels cannot carry it.
    TDibFormat f = FFormat;
    f.BitCount = 1;
    f.Colors = BitmapMonoColors;
    f.HasAlpha = false;
    if (!GetEmpty()) {
        BitmapSection section = BitmapCreateSection(f, true);
        ConvertDibPixels(FFormat, FBits, f, section.Bits);
        ReplaceHandle(section.Handle, section.Bits, f);
    } else {
        FFormat = f;
    }
    FPixelFormat = pf1bit;
    Changed(this);
}

void TBitmap::SetAlphaFormat(TAlphaFormat value) {
    // Alpha can only be set on a 32-bit layout; other depths always get false, and Changed is
    // called only when SetIfChanged reports a change.
    bool alpha = value == afDefined && FFormat.BitCount == 32;
    if (SetIfChanged(FFormat.HasAlpha, alpha))
        Changed(this);
}

win::HPALETTE TBitmap::GetPalette() const {
    // For indexed layouts a palette is made from the table on first request and cached until
    // FreePalette; other layouts return only a palette handed in.
    if (!FPalette && FFormat.BitCount <= 8)
        FPalette = BitmapMakePalette(FFormat.Colors);
    return FPalette;
}

void TBitmap::SetPalette(win::HPALETTE value) {
    if (value == FPalette)
        return;
    // The canvas DC may have the old palette selected, so it lets go before that palette is
    // deleted; the bitmap then owns value.
    FreeContext();
    FreePalette();
    FPalette = value;
    if (FFormat.BitCount <= 8 && value) {
        // An indexed picture takes the palette's colours, at most 2^BitCount of them (a 256-entry
        // palette on a 4-bit picture gives its first 16), into its table.
        std::vector<uint32_t> colors = BitmapPaletteColors(value, size_t(1) << FFormat.BitCount);
        if (!colors.empty()) {
            FFormat.Colors = colors;
            if (FHandle && FBits) {
                // The section's own colour table is rewritten through a temporary DC, so pixel
                // indices stay but show the new colours.
                std::vector<win::RGBQUAD> table(colors.size());
                for (size_t i = 0; i < colors.size(); ++i)
                    table[i] = {uint8_t(colors[i]), uint8_t(colors[i] >> 8), uint8_t(colors[i] >> 16), 0};
                win::HDC dc = win::CreateCompatibleDC(nullptr);
                win::HGDIOBJ old = win::SelectObject(dc, BitmapObj(FHandle));
                win::SetDIBColorTable(dc, 0, win::UINT(table.size()), table.data());
                win::SelectObject(dc, old);
                win::DeleteDC(dc);
            }
        }
    }
    Changed(this);
}

win::HPALETTE TBitmap::ReleasePalette() {
    // The caller owns the returned palette; FPalette is cleared without deleting it, so an indexed
    // picture makes a fresh one on its next GetPalette.
    win::HPALETTE palette = GetPalette();
    FreeContext();
    FPalette = nullptr;
    return palette;
}

// ---- handles -----------------------------------------------------------------------------------------

win::HBITMAP TBitmap::GetHandle() {
    // The handle may be selected into another device context by the caller: let go of the canvas's.
    FreeContext();
    // A bitmap with a size but no handle gets a white section of its pixel format.
    if (!FHandle && !GetEmpty())
        NewImage(FormatFor(FPixelFormat, FFormat.Width, FFormat.Height));
    return FHandle;
}

void TBitmap::SetHandle(win::HBITMAP value) {
    // The bitmap takes ownership of value; a null value empties the picture but keeps its layout.
    if (value == FHandle)
        return;
    // Clears the record of a previous adopted handle, so ReplaceHandle below deletes the previous
    // FHandle whether adopted or not.
    DropAdopted();
    if (!value) {
        ReplaceHandle(nullptr, nullptr, FFormat);
        FFormat.Width = FFormat.Height = 0;
        Changed(this);
        return;
    }
    win::DIBSECTION ds{};
    // GetObject fills a whole DIBSECTION only for a DIB section; top-down sections and
    // device-dependent bitmaps take the other branch and are read later by NeedDib.
    int got = win::GetObject(BitmapObj(value), sizeof ds, &ds);
    TDibFormat f;
    uint8_t* bits = nullptr;
    if (got == int(sizeof ds) && ds.dsBm.bmBits && ds.dsBmih.biHeight > 0) {
        // A bottom-up section: its memory is used as it is.
        f.Width = ds.dsBmih.biWidth;
        f.Height = ds.dsBmih.biHeight;
        f.BitCount = ds.dsBmih.biBitCount;
        // Without BI_BITFIELDS, 16-bit sections are 5-5-5 and 32-bit ones 8-8-8, so those masks
        // are recorded.
        if (f.BitCount == 16) {
            bool fields = ds.dsBmih.biCompression == win::BI_BITFIELDS;
            f.RedMask = fields ? ds.dsBitfields[0] : 0x7C00;
            f.GreenMask = fields ? ds.dsBitfields[1] : 0x3E0;
            f.BlueMask = fields ? ds.dsBitfields[2] : 0x1F;
        } else if (f.BitCount == 32) {
            bool fields = ds.dsBmih.biCompression == win::BI_BITFIELDS;
            f.RedMask = fields ? ds.dsBitfields[0] : 0xFF0000;
            f.GreenMask = fields ? ds.dsBitfields[1] : 0xFF00;
            f.BlueMask = fields ? ds.dsBitfields[2] : 0xFF;
        } else if (f.BitCount <= 8) {
            // The colour table is read through a temporary DC; only the n entries returned are
            // packed into 0x00RRGGBB.
            std::vector<win::RGBQUAD> table(size_t(1) << f.BitCount);
            win::HDC dc = win::CreateCompatibleDC(nullptr);
            win::HGDIOBJ old = win::SelectObject(dc, BitmapObj(value));
            win::UINT n = win::GetDIBColorTable(dc, 0, win::UINT(table.size()), table.data());
            win::SelectObject(dc, old);
            win::DeleteDC(dc);
            for (win::UINT i = 0; i < n && i < table.size(); ++i)
                f.Colors.push_back(uint32_t(table[i].rgbRed) << 16 | uint32_t(table[i].rgbGreen) << 8 |
                                   table[i].rgbBlue);
        }
        // FBits points straight into the adopted section's memory.
        bits = static_cast<uint8_t*>(ds.dsBm.bmBits);
    } else {
        win::BITMAP bm{};
        if (win::GetObject(BitmapObj(value), sizeof bm, &bm) <= 0)
            throw EInvalidGraphic("Bitmap image is not valid");
        f.Width = bm.bmWidth;
        f.Height = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
        // A device-dependent bitmap is recorded as 1-bit black and white or as 32-bit without
        // bits; its pixels are read only when NeedDib runs.
        f.BitCount = bm.bmBitsPixel == 1 ? 1 : 32;
        if (f.BitCount == 1)
            f.Colors = BitmapMonoColors;
        else
            f.RedMask = 0xFF0000, f.GreenMask = 0xFF00, f.BlueMask = 0xFF;
    }
    ReplaceHandle(value, bits, f);
    FAdoptedHandle = value;
    // A device-dependent 32-bit handle is labelled pfDevice, which makes GetHandleType report
    // bmDDB.
    FPixelFormat = bits ? PixelFormatOf(f) : f.BitCount == 1 ? pf1bit : pfDevice;
    Changed(this);
}

win::HBITMAP TBitmap::ReleaseHandle() {
    FreeContext();
    // The caller gets back ownership of the adopted handle.
    if (FAdoptedHandle && FAdoptedHandle != FHandle) {
        // The handle handed in was converted: give it back untouched and keep the converted picture.
        win::HBITMAP released = FAdoptedHandle;
        FAdoptedHandle = nullptr;
        return released;
    }
    FAdoptedHandle = nullptr;
    if (!FHandle)
        return nullptr;
    win::HBITMAP released = FHandle;
    // An unconverted device-dependent bitmap goes back to the caller and this bitmap is left with
    // no handle and zero size.
    if (!FBits) {
        // Keep a section of our own made from the released device-dependent bitmap.
        FHandle = nullptr;
        FFormat.Width = FFormat.Height = 0;
        return released;
    }
    // A section is copied into a new one of the same layout, so the caller owns the original and
    // this bitmap keeps its picture.
    BitmapSection copy = BitmapCreateSection(FFormat, false);
    std::memcpy(copy.Bits, FBits, size_t(FFormat.ImageBytes()));
    FHandle = copy.Handle;
    FBits = copy.Bits;
    return released;
}

TBitmapHandleType TBitmap::GetHandleType() const {
    // Only the pfDevice label reports bmDDB; every other label, pf1bit from a device-dependent
    // handle included, reports bmDIB.
    return FPixelFormat == pfDevice ? bmDDB : bmDIB;
}

void TBitmap::SetHandleType(TBitmapHandleType value) {
    if (value == GetHandleType())
        return;
    if (value == bmDDB) {
        SetPixelFormat(pfDevice);
    } else {
        // The device format is already a section of the screen's depth: only the label changes.
        TPixelFormat pf = PixelFormatOf(FormatFor(pfDevice, 0, 0));
        FPixelFormat = pf == pfCustom ? pf32bit : pf;
        Changed(this);
    }
}

void* TBitmap::ScanLine(int32_t row) {
    NeedDib();
    // Rows count from the top, and an empty or out-of-range row throws.
    if (!FBits || row < 0 || row >= FFormat.Height)
        throw EInvalidGraphicOperation("Scan line index out of range");
    // GdiFlush makes pending GDI drawing land in the memory before the caller reads or writes it.
    win::GdiFlush();
    // Rows are stored bottom-up: in a 100-row picture row 0 starts at 99 * RowBytes.
    return FBits + size_t(FFormat.Height - 1 - row) * size_t(FFormat.RowBytes());
}

// ---- transparency ------------------------------------------------------------------------------------

TColor TBitmap::GetTransparentColor() {
    // A fixed colour wins; otherwise an empty bitmap gives clDefault, a monochrome one in fixed
    // mode gives white, and all others take the bottom-left pixel.
    if (FTransparentMode == tmFixed && FTransparentColor != clDefault)
        return FTransparentColor;
    if (GetEmpty())
        return clDefault;
    if (GetMonochrome() && FTransparentColor == clDefault && FTransparentMode == tmFixed)
        return clWhite;
    NeedDib();
    const uint8_t* bottom = FBits; // the bottom row comes first
    return BitmapToTColor(DibPixelColor(FFormat, bottom, 0));
}

void TBitmap::SetTransparentColor(TColor value) {
    // clDefault means automatic mode and any other colour fixed mode, so a call that changes
    // neither returns early.
    if (value == FTransparentColor && FTransparentMode == (value == clDefault ? tmAuto : tmFixed))
        return;
    FTransparentColor = value;
    FTransparentMode = value == clDefault ? tmAuto : tmFixed;
    Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode value) {
    if (value == FTransparentMode)
        return;
    // Going fixed freezes the colour automatic mode would pick now, read before the mode changes.
    if (value == tmAuto)
        FTransparentColor = clDefault;
    else
        FTransparentColor = GetTransparentColor();
    FTransparentMode = value;
    Changed(this);
}

win::HBITMAP TBitmap::GetMaskHandle() {
    // The mask is cached until Changed, ReplaceHandle or Dormant frees it.
    if (FMaskHandle || GetEmpty())
        return FMaskHandle;
    NeedDib();
    // The key is compared in 0x00RRGGBB, the form in which DibPixelColor's results are compared
    // here.
    uint32_t key = BitmapFromTColor(GetTransparentColor());
    const int32_t w = FFormat.Width, h = FFormat.Height;
    // CreateBitmap wants word-aligned rows: a width of 20 gives (20 + 15) / 16 * 2 = 4 bytes.
    const size_t stride = size_t((w + 15) / 16) * 2; // monochrome rows are padded to 16 bits
    std::vector<uint8_t> bits(stride * size_t(h), 0);
    // Mask bits are 1 (white) where a pixel shows the key colour, rows stored top-down as
    // CreateBitmap takes them.
    if (FFormat.BitCount == 8 && TransparentDrawFastPath()) {
        // Which of the 256 values show the transparent colour, decided once a value rather than a pixel;
        // then eight pixels make a byte of the mask.
        std::array<uint8_t, 256> keyed{};
        for (unsigned v = 0; v < 256; ++v) {
            const uint8_t one = uint8_t(v);
            // Each value is looked up through a one-byte row, so DibPixelColor applies the table
            // as it does to real pixels.
            keyed[v] = DibPixelColor(FFormat, &one, 0) == key;
        }
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* row = FBits + size_t(h - 1 - y) * size_t(FFormat.RowBytes());
            uint8_t* out = bits.data() + size_t(y) * stride;
            int32_t x = 0;
            // The leftmost pixel of each group goes into the top bit.
            for (; x + 8 <= w; x += 8, row += 8)
                *out++ = uint8_t(keyed[row[0]] << 7 | keyed[row[1]] << 6 | keyed[row[2]] << 5 |
                                 keyed[row[3]] << 4 | keyed[row[4]] << 3 | keyed[row[5]] << 2 |
                                 keyed[row[6]] << 1 | keyed[row[7]]);
            // The last fewer-than-eight pixels go into the byte out now points at; with width 13
            // the second byte gets pixels 8 to 12 in bits 7 to 3.
            for (int32_t i = 0; x < w; ++x, ++i)
                *out |= uint8_t(keyed[row[i]] << (7 - i));
        }
    } else {
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* row = FBits + size_t(h - 1 - y) * size_t(FFormat.RowBytes());
            uint8_t* out = bits.data() + size_t(y) * stride;
            for (int32_t x = 0; x < w; ++x)
                if (DibPixelColor(FFormat, row, x) == key)
                    out[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
    }
    // One plane of one bit per pixel; failure throws rather than caching null.
    FMaskHandle = win::CreateBitmap(w, h, 1, 1, bits.data());
    if (!FMaskHandle)
        throw EOutOfResources("Out of system resources");
    return FMaskHandle;
}

void TBitmap::SetMaskHandle(win::HBITMAP value) {
    if (value == FMaskHandle)
        return;
    // The bitmap takes ownership of value, and the next change of pixels deletes it.
    FreeMask();
    FMaskHandle = value;
}

win::HBITMAP TBitmap::ReleaseMaskHandle() {
    // The mask is built if needed and handed to the caller, and the next request builds a new one.
    win::HBITMAP mask = GetMaskHandle();
    FMaskHandle = nullptr;
    return mask;
}

void TBitmap::Dormant() {
    // Only GDI resources derived from the pixels are freed; the pixels themselves are kept.
    FreeContext();
    FreeMask();
    if (FFormat.BitCount > 8)
        return; // a palette handed in cannot be made again
    FreePalette();
}

void TBitmap::FreeImage() {
    // Only the mask is let go; the pixels stay.
    FreeMask();
}

// ---- copying, drawing, streaming ---------------------------------------------------------------------

void TBitmap::Assign(TPersistent* source) {
    // Assigning to itself does nothing; null empties the picture.
    if (source == this)
        return;
    if (!source) {
        SetHandle(nullptr);
        return;
    }
    if (auto* b = dynamic_cast<TBitmap*>(source)) {
        // The source is converted to a section first, so assigning from it may change its storage.
        b->NeedDib();
        DropAdopted();
        FreeContext();
        FreeMask();
        FreePalette();
        // A palette is copied only for a non-indexed source; an indexed one is rebuilt from the
        // copied table when needed.
        if (b->FPalette && b->FFormat.BitCount > 8)
            FPalette = BitmapMakePalette(BitmapPaletteColors(b->FPalette, 256));
        // A source without pixels gives only its layout; otherwise the pixels are copied into a
        // section of our own.
        if (b->GetEmpty() || !b->FBits) {
            ReplaceHandle(nullptr, nullptr, b->FFormat);
        } else {
            BitmapSection copy = BitmapCreateSection(b->FFormat, false);
            std::memcpy(copy.Bits, b->FBits, size_t(b->FFormat.ImageBytes()));
            ReplaceHandle(copy.Handle, copy.Bits, b->FFormat);
        }
        FPixelFormat = b->FPixelFormat;
        FTransparentColor = b->FTransparentColor;
        FTransparentMode = b->FTransparentMode;
        FIgnorePalette = b->FIgnorePalette;
        // Transparency is copied field by field first, then through SetTransparent.
        SetTransparent(b->GetTransparent());
        Changed(this);
        return;
    }
    if (auto* g = dynamic_cast<TGraphic*>(source)) {
        // Any other picture is drawn onto a white bitmap of its size.
        if (g->GetEmpty()) {
            SetSize(0, 0);
            return;
        }
        // Other graphics are drawn at their own size onto a white section of our pixel format.
        NewImage(FormatFor(FPixelFormat, g->GetWidth(), g->GetHeight()));
        GetCanvas()->Draw(0, 0, g);
        Changed(this);
        return;
    }
    // Anything else goes to the base class.
    TGraphic::Assign(source);
}

namespace {
// Relaxed order suffices: the flag guards no other data.
std::atomic<bool> TransparentDrawFastPathOn{true};
} // namespace

void SetTransparentDrawFastPath(bool on) {
    TransparentDrawFastPathOn.store(on, std::memory_order_relaxed);
}

bool TransparentDrawFastPath() {
    return TransparentDrawFastPathOn.load(std::memory_order_relaxed);
}

bool TBitmap::DrawMaskedInOnePass(win::HDC dest, const TRect& rect, win::HDC source,
                                  win::HBITMAP mask) const {
    // The one pass reads the pixels as the blitter converts them, the copy in Draw as DibPixelColor does;
    // the two agree on 24-bit pixels and on the values of a colour table. They differ on a value beyond a
    // short table (black in the copy) and on channel masks and alpha: those layouts take the copy.
    const bool fullTable = FFormat.BitCount <= 8 && FFormat.Colors.size() >= (size_t(1) << FFormat.BitCount);
    // An 8-bit picture with 200 colours does not have a full table, so it takes the copy in Draw;
    // a missing mask also does.
    if ((!fullTable && FFormat.BitCount != 24) || !mask)
        return false;
    return win::StretchMaskedCopy(dest, rect.Left, rect.Top, rect.Width(), rect.Height(), source, 0, 0,
                                  FFormat.Width, FFormat.Height, mask, 0, 0) != win::FALSE;
}

void TBitmap::Draw(TCanvas* canvas, const TRect& rect) {
    // Nothing is drawn for an empty bitmap or a null canvas.
    if (GetEmpty() || !canvas)
        return;
    NeedDib();
    win::HBITMAP mask = GetTransparent() ? GetMaskHandle() : nullptr;
    win::HDC source = GetCanvas()->GetHandle();
    win::HDC dest = canvas->GetHandle();
    win::HPALETTE oldPalette = nullptr;
    // The palette is selected into the destination as a background palette, realized, and restored
    // at the end.
    win::HPALETTE palette = FIgnorePalette ? nullptr : GetPalette();
    if (palette) {
        oldPalette = win::SelectPalette(dest, palette, win::TRUE);
        win::RealizePalette(dest);
    }
    const int32_t w = FFormat.Width, h = FFormat.Height;
    // Opaque pictures are stretched with the canvas's copy mode.
    if (!GetTransparent()) {
        win::StretchBlt(dest, rect.Left, rect.Top, rect.Width(), rect.Height(), source, 0, 0, w, h,
                        canvas->GetCopyMode());
    } else if (!TransparentDrawFastPath() || !DrawMaskedInOnePass(dest, rect, source, mask)) {
        // Transparent pixels keep the destination: AND the mask (transparent = white) onto it, then OR a
        // copy of the picture whose transparent pixels are black.
        TDibFormat f = FormatFor(pf32bit, w, h);
        f.HasAlpha = false;
        BitmapSection work = BitmapCreateSection(f, false);
        uint32_t key = BitmapFromTColor(GetTransparentColor());
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* s = FBits + size_t(h - 1 - y) * size_t(FFormat.RowBytes());
            auto* d = reinterpret_cast<uint32_t*>(work.Bits + size_t(h - 1 - y) * size_t(f.RowBytes()));
            for (int32_t x = 0; x < w; ++x) {
                uint32_t c = DibPixelColor(FFormat, s, x);
                d[x] = c == key ? 0 : c;
            }
        }
        win::HDC maskDC = win::CreateCompatibleDC(nullptr);
        win::HGDIOBJ oldMask = win::SelectObject(maskDC, BitmapObj(mask));
        win::HDC workDC = win::CreateCompatibleDC(nullptr);
        win::HGDIOBJ oldWork = win::SelectObject(workDC, BitmapObj(work.Handle));
        // Blitting a monochrome bitmap onto colour maps 1 bits to the background colour and 0 bits
        // to the text colour, so the mask becomes white where transparent and black elsewhere.
        win::COLORREF oldText = win::SetTextColor(dest, 0x000000);
        win::COLORREF oldBack = win::SetBkColor(dest, 0xFFFFFF);
        // SRCAND keeps the destination under transparent pixels and blacks out the rest; SRCPAINT
        // then ORs the picture in. A destination pixel 0x336699 under a key pixel survives both:
        // AND with white, OR with black.
        win::StretchBlt(dest, rect.Left, rect.Top, rect.Width(), rect.Height(), maskDC, 0, 0, w, h,
                        win::SRCAND);
        win::StretchBlt(dest, rect.Left, rect.Top, rect.Width(), rect.Height(), workDC, 0, 0, w, h,
                        win::SRCPAINT);
        // The destination's colours, the selections and the work section are given back so no GDI
        // objects leak.
        win::SetTextColor(dest, oldText);
        win::SetBkColor(dest, oldBack);
        win::SelectObject(workDC, oldWork);
        win::DeleteDC(workDC);
        win::SelectObject(maskDC, oldMask);
        win::DeleteDC(maskDC);
        win::DeleteObject(BitmapObj(work.Handle));
    }
    if (palette)
        win::SelectPalette(dest, oldPalette, win::TRUE);
}

void TBitmap::LoadFromStream(TStream* stream) {
    std::vector<uint8_t> storage;
    TBmpReader reader = ReadBmpHeader(stream, storage);
    TDibFormat f = reader.Format();
    // The section is not filled white; Decode writes the pixels.
    BitmapSection section = BitmapCreateSection(f, false);
    {
        // The new section goes again when its pixels cannot be read.
        ScopeExit dropped([&]() noexcept { win::DeleteObject(BitmapObj(section.Handle)); });
        // The scope exit deletes the section if Decode throws and is dismissed once it succeeds.
        reader.Decode(section.Bits);
        dropped.Dismiss();
    }
    // HasAlpha is set only when the reader finds alpha in use in the decoded pixels.
    f.HasAlpha = reader.AlphaUsed(section.Bits);
    std::vector<std::string> warnings = reader.Warnings();
    // Pixels whose index lies past the colour table add a warning instead of failing the load.
    if (DibIndexBeyondTable(f, section.Bits))
        warnings.push_back(BmpIndexBeyondTableWarning);
    FLoadWarning = JoinLoadWarnings(warnings);
    // Nothing of this bitmap changed before this point, so a failed read or decode leaves the
    // current picture as it was.
    DropAdopted();
    FreePalette();
    ReplaceHandle(section.Handle, section.Bits, f);
    FPixelFormat = PixelFormatOf(f);
    Changed(this);
}

void TBitmap::LoadFromResourceName(const std::string& name) {
    std::span<const uint8_t> data = FindResourceData(rtBitmapResource, name);
    // Read where it lies: the reader stays inside the stream's bounds, which are the resource's.
    TReadOnlyMemoryStream stream(data.data(), int64_t(data.size()));
    try {
        LoadFromStream(&stream);
    } catch (const EInvalidGraphic& e) {
        throw EInvalidGraphic("Bitmap resource " + name + ": " + e.Message());
    } catch (const EReadError& e) {
        throw EInvalidGraphic("Bitmap resource " + name + ": " + e.Message());
    }
}

void TBitmap::SaveToStream(TStream* stream) {
    // An empty bitmap writes nothing, so WriteData stores a zero length.
    if (GetEmpty())
        return;
    NeedDib();
    WriteBmp(stream, FFormat, FBits);
}

void TBitmap::ReadData(TStream* stream) {
    uint8_t sizeBytes[4];
    stream->ReadBuffer(sizeBytes, 4);
    // Bytes 36 00 01 00 give a length of 0x10036 = 65590.
    const int64_t size = int64_t(sizeBytes[0]) | int64_t(sizeBytes[1]) << 8 | int64_t(sizeBytes[2]) << 16 |
                         int64_t(sizeBytes[3]) << 24;
    const int64_t available = stream->GetSize() - stream->GetPosition();
    // The length must fit both the remaining stream and ReadBuffer's 32-bit count.
    if (size > INT32_MAX || size > available)
        throw EReadError("Bitmap data is shorter than its size says");
    if (size == 0) {
        // A zero length, as written for an empty bitmap, empties this one.
        SetSize(0, 0);
        return;
    }
    std::vector<uint8_t> bmp(static_cast<size_t>(size));
    stream->ReadBuffer(bmp.data(), static_cast<int32_t>(size));
    // The BMP is read from its own copy so the reader cannot run into the data that follows it.
    TReadOnlyMemoryStream bounded(bmp.data(), size);
    LoadFromStream(&bounded);
}

void TBitmap::WriteData(TStream* stream) {
    TMemoryStream bmp;
    // The whole BMP is built in memory first so its length is known before it is written.
    SaveToStream(&bmp);
    const int64_t size = bmp.GetSize();
    if (size > INT32_MAX)
        throw EWriteError("Bitmap too large to store in a form");
    // The length is written little-endian, as ReadData reads it.
    const uint8_t sizeBytes[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16),
                                  uint8_t(size >> 24)};
    stream->WriteBuffer(sizeBytes, 4);
    stream->WriteBuffer(bmp.Memory(), static_cast<int32_t>(size));
}

} // namespace vcl
