/*
 * Holds a metafile's raw bytes together with a player handle built over them, and works out the
 * picture's natural size from whichever header the bytes carry. LoadFromStream recognises the
 * kind, measures it in hundredths of a millimetre and checks that a player handle can be made
 * before committing anything. SetData is the only place the handle is rebuilt. FWidth and FHeight,
 * when non-zero, override the header size; the getters convert between pixels and hundredths of a
 * millimetre at 96 per inch.
 */
#include "platform/vcl/Metafile.h"

#include "platform/vcl/Canvas.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Streams.h"

#include <algorithm>
#include <cstring>

namespace vcl {

namespace {

// Metafiles larger than this are refused before they are read.
constexpr int64_t MetafileMaxBytes = int64_t(256) << 20;
constexpr uint32_t MetafilePlaceableKey = 0x9AC6CDD7;
constexpr uint32_t MetafileEmfSignature = 0x464D4520; // " EMF"
constexpr int32_t MetafileScreenDpi = 96;

uint32_t MetaU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int16_t MetaI16(const uint8_t* p) {
    return int16_t(p[0] | (p[1] << 8));
}

// Hundredths of a millimetre to pixels at the screen resolution and back.
int32_t MetafileToPixels(int32_t mm100) {
    // Adding 1270, half of 2540, rounds to nearest: 2540 (one inch) gives 245110 / 2540 = 96.
    return int32_t((int64_t(mm100) * MetafileScreenDpi + 1270) / 2540);
}
int32_t MetafileToMM(int32_t pixels) {
    // 96 pixels gives (243840 + 48) / 96 = 2540.
    return int32_t((int64_t(pixels) * 2540 + MetafileScreenDpi / 2) / MetafileScreenDpi);
}

} // namespace

TMetafile::~TMetafile() {
    if (FHandle)
        win::DeleteEnhMetaFile(FHandle);
}

// Takes the bytes by value, so the caller's buffer may be this object's own. The old handle is
// destroyed before a new one is made. Empty bytes leave the handle null, which Draw and
// GetLoadWarning treat as nothing to show.
void TMetafile::SetData(std::vector<uint8_t> data, bool enhanced) {
    if (FHandle)
        win::DeleteEnhMetaFile(FHandle);
    FHandle = nullptr;
    FData = std::move(data);
    FEnhanced = enhanced;
    if (FData.empty())
        return;
    win::UINT size = win::UINT(FData.size());
    FHandle = enhanced ? win::SetEnhMetaFileBits(size, FData.data())
                       : win::SetWinMetaFileBits(size, FData.data(), nullptr, nullptr);
}

std::string TMetafile::GetLoadWarning() const {
    return FHandle ? win::MetafileDamage(FHandle) : std::string();
}

void TMetafile::Clear() {
    // Keeps the current kind, so a cleared metafile can still have its kind changed through
    // SetEnhanced.
    SetData({}, FEnhanced);
    FMMWidth = FMMHeight = FWidth = FHeight = 0;
}

void TMetafile::Assign(TPersistent* source) {
    if (auto* m = dynamic_cast<TMetafile*>(source)) {
        // Assigning to itself returns at once, without a Changed notification.
        if (m == this)
            return;
        SetData(m->FData, m->FEnhanced);
        FMMWidth = m->FMMWidth;
        FMMHeight = m->FMMHeight;
        FWidth = m->FWidth;
        FHeight = m->FHeight;
        Changed(this);
        return;
    }
    if (!source) {
        Clear();
        Changed(this);
        return;
    }
    TGraphic::Assign(source);
}

void TMetafile::Draw(TCanvas* canvas, const TRect& rect) {
    if (!FHandle || !canvas || rect.IsEmpty())
        return;
    // The player stretches the records into rect.
    win::PlayEnhMetaFile(canvas->GetHandle(), FHandle, &rect);
}

void TMetafile::LoadFromStream(TStream* stream) {
    int64_t size = stream->GetSize() - stream->GetPosition();
    if (size <= 0 || size > MetafileMaxBytes)
        throw EInvalidGraphic("Metafile is not valid");
    // The size check above bounds the count to 256 MiB, so the int32_t passed to ReadBuffer cannot
    // overflow.
    std::vector<uint8_t> data(static_cast<size_t>(size));
    stream->ReadBuffer(data.data(), int32_t(size));
    const uint8_t* p = data.data();
    bool enhanced = false;
    int32_t mmWidth = 0, mmHeight = 0;
    win::HENHMETAFILE handle = nullptr;
    if (size >= 88 && MetaU32(p) == 1 && MetaU32(p + 40) == MetafileEmfSignature) {
        // EMF header: rclFrame (left, top, right, bottom) in hundredths of a millimetre at offset 24.
        enhanced = true;
        // The subtraction is done in 64 bits because two int32 corners can differ by more than
        // INT32_MAX; a negative extent is clamped to 0.
        int64_t w = int64_t(int32_t(MetaU32(p + 32))) - int32_t(MetaU32(p + 24));
        int64_t h = int64_t(int32_t(MetaU32(p + 36))) - int32_t(MetaU32(p + 28));
        mmWidth = int32_t(std::clamp<int64_t>(w, 0, INT32_MAX));
        mmHeight = int32_t(std::clamp<int64_t>(h, 0, INT32_MAX));
        // This handle only proves the bytes can be played; it is deleted before SetData builds the
        // one that is kept.
        handle = win::SetEnhMetaFileBits(win::UINT(size), p);
        // A picture drawn only in EMF+ records shows nothing here.
        if (handle && win::IsEmfPlusOnly(handle)) {
            win::DeleteEnhMetaFile(handle);
            handle = nullptr;
        }
    } else if (size >= 22 + 18 && MetaU32(p) == MetafilePlaceableKey) {
        // Placeable header: bounding box in units of 1/inch per inch, then a standard WMF header.
        int32_t inch = uint16_t(p[14] | (p[15] << 8));
        if (inch == 0)
            throw EInvalidGraphic("Metafile is not valid");
        int32_t w = int32_t(MetaI16(p + 10)) - MetaI16(p + 6);
        int32_t h = int32_t(MetaI16(p + 12)) - MetaI16(p + 8);
        // With a box 1440 units wide and inch 1440, the width is 1440 * 2540 / 1440 = 2540, one
        // inch.
        mmWidth = int32_t(std::abs(int64_t(w)) * 2540 / inch);
        mmHeight = int32_t(std::abs(int64_t(h)) * 2540 / inch);
        handle = win::SetWinMetaFileBits(win::UINT(size), p, nullptr, nullptr);
    } else if (size >= 18 && (p[0] == 1 || p[0] == 2) && p[1] == 0 && p[2] == 9 && p[3] == 0) {
        // A plain WMF is sized in pixels by its first window records; without them it has no size.
        handle = win::SetWinMetaFileBits(win::UINT(size), p, nullptr, nullptr);
        win::ENHMETAHEADER header{};
        if (handle && win::GetEnhMetaFileHeader(handle, sizeof header, &header) &&
            header.rclFrame.Right > header.rclFrame.Left) {
            // The bounds are inclusive, so +1 turns the right edge into a width: 0..95 gives 96
            // pixels, then 2540.
            mmWidth = MetafileToMM(header.rclBounds.Right + 1);
            mmHeight = MetafileToMM(header.rclBounds.Bottom + 1);
        } else if (handle) {
            win::DeleteEnhMetaFile(handle);
            handle = nullptr;
        }
    }
    if (!handle)
        throw EInvalidGraphic("Metafile is not valid");
    // Nothing is changed until every check above has passed; a refused stream leaves the previous
    // picture intact.
    win::DeleteEnhMetaFile(handle);
    SetData(std::move(data), enhanced);
    FMMWidth = mmWidth;
    FMMHeight = mmHeight;
    FWidth = FHeight = 0;
    Changed(this);
}

void TMetafile::SaveToStream(TStream* stream) {
    int64_t done = 0, size = int64_t(FData.size());
    while (done < size) {
        // Writes in pieces of at most 2^30 bytes because WriteBuffer takes an int32_t count.
        int32_t n = int32_t(std::min<int64_t>(size - done, 1 << 30));
        stream->WriteBuffer(FData.data() + done, n);
        done += n;
    }
}

int32_t TMetafile::GetWidth() const {
    return FWidth ? FWidth : MetafileToPixels(FMMWidth);
}
int32_t TMetafile::GetHeight() const {
    return FHeight ? FHeight : MetafileToPixels(FMMHeight);
}
int32_t TMetafile::GetMMWidth() const {
    // An explicit pixel width also decides the millimetre width, so the two sizes always agree.
    return FWidth ? MetafileToMM(FWidth) : FMMWidth;
}
int32_t TMetafile::GetMMHeight() const {
    return FHeight ? MetafileToMM(FHeight) : FMMHeight;
}

void TMetafile::SetWidth(int32_t value) {
    if (value == GetWidth())
        return;
    // A negative value stores 0, which falls back to the header size.
    FWidth = std::max(value, 0);
    Changed(this);
}

void TMetafile::SetHeight(int32_t value) {
    if (value == GetHeight())
        return;
    FHeight = std::max(value, 0);
    Changed(this);
}

void TMetafile::SetMMWidth(int32_t value) {
    if (value == GetMMWidth())
        return;
    FMMWidth = std::max(value, 0);
    // Clears the explicit pixel width so the new millimetre width is the one reported.
    FWidth = 0;
    Changed(this);
}

void TMetafile::SetMMHeight(int32_t value) {
    if (value == GetMMHeight())
        return;
    FMMHeight = std::max(value, 0);
    FHeight = 0;
    Changed(this);
}

void TMetafile::SetEnhanced(bool value) {
    if (value == FEnhanced)
        return;
    // The bytes are kept as loaded: a loaded metafile cannot change its kind without a converter.
    if (!FData.empty())
        throw EInvalidGraphicOperation("Cannot convert between metafile kinds");
    FEnhanced = value;
    Changed(this);
}

} // namespace vcl
