// Pieces the image readers and writers share: little-endian 16- and 32-bit fields of file headers, copies
// of a TIKBitmap in 24-bit colour or one bit, the two colours of a two-colour image, the palette of a
// paletted write, and the refusal of a picture larger than a format's header holds.
#pragma once

#include "imaging/core/IKHelpers.h"
#include "imaging/io/IOParams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace imaging {

class TIKBitmap;

// Little-endian fields: p points at the field's first byte.
constexpr uint16_t IOGetLE16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
constexpr uint32_t IOGetLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
} // A five-bit colour field (0..31) widened to 0..255 by repeating its high bits below it: 31 gives 255.
constexpr uint8_t IOWiden5(uint32_t v) {
    return uint8_t(v << 3 | v >> 2);
}
// Stores the low 16 bits of v.
constexpr void IOPutLE16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
constexpr void IOPutLE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Refuses a picture of width x height that a format cannot describe, before its writer writes anything: a
// side beyond maxWidth or maxHeight (the largest its header holds) would be cut to its low bits, and the
// file would describe another picture. Sets the Aborting flag and raises vcl::EInvalidGraphic with
// IOImageTooLargeMessage and the limits: "Image is too large: the maximum supported GIF image dimension is
// 65535 pixels", or "... supported PCX image size is 65534 x 65535 pixels" when they differ.
void IORefuseBeyondSize(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight,
                        const char* format, TIKProgressContext& progress);

// A 24-bit copy of an image of any format (one bit: set bits white; 16-bit gray: the high byte).
std::unique_ptr<TIKBitmap> IOCopyTo24Bit(TIKBitmap* source);
// A one-bit copy: pixels whose gray level is 128 or more become set (white) bits.
std::unique_ptr<TIKBitmap> IOCopyToOneBit(TIKBitmap* source);
// When the 24-bit image holds exactly two colours: a one-bit image whose clear bits are the darker colour
// (color0) and whose set bits are the other (color1). Null otherwise.
std::unique_ptr<TIKBitmap> IOTwoColorBitmap(TIKBitmap* source24, TIKColorTriple& color0,
                                            TIKColorTriple& color1);
// The entry of the palette closest to the colour (squared distance; the first of equals).
int32_t IONearestIndex(const TIKColorTriple* palette, int32_t count, TIKColorTriple color);

// A palette of maxColors (2 to 256) colours chosen by the library's quantizer for a 24-bit image, and the
// index of each colour: the image's own colours in order of first appearance when there are few enough.
class TIOPalette {
public:
    TIOPalette(TIKBitmap* source24, int32_t maxColors);
    ~TIOPalette();
    // maxColors entries; those the image does not need are black.
    const std::vector<TIKColorTriple>& Colors() const { return FColors; }
    int32_t Index(TIKColorTriple color) const;

private:
    struct TImpl;
    std::vector<TIKColorTriple> FColors;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace imaging
