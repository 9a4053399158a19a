// The radio-button glyphs of the look-and-feel painters: one image per look-and-feel kind, state, check
// state, focus and highlight, measured once from the system's own radio button and coloured from the system
// colours (rebuilt after each system colour change).
#pragma once

#include "lookandfeel/lkLookAndFeelPainters.h"
#include "lookandfeel/lkLookAndFeels.h"

#include <memory>
#include <vector>

namespace vcl {
class TBitmap;
class TCustomImageList;
} // namespace vcl

namespace lookandfeel {

// The look-and-feel kind whose glyphs a painter style draws.
TlkLookAndFeelKind RadioGlyphKind(TlkPainterStyle style);

// The circle's geometry within the system's cell, and the dot's.
struct TlkRadioGeometry {
    win::TRect Glyph; // left, top, right, bottom within the cell
    win::TRect Dot;
};
TlkRadioGeometry MeasureRadioGlyph();

// Pixel classes of the glyph pattern.
enum TlkRadioPixelClass : uint8_t {
    rpcOutside, rpcOutlineUpper, rpcOutlineLower, rpcRingUpper, rpcRingLower, rpcInterior, rpcDot
};

class TlkRadioButtonImageList {
public:
    TlkRadioButtonImageList();
    ~TlkRadioButtonImageList();
    TlkRadioButtonImageList(const TlkRadioButtonImageList&) = delete;
    TlkRadioButtonImageList& operator=(const TlkRadioButtonImageList&) = delete;

    // The image of a combination; -1 for a kind outside 0-3 or a state outside 0-4 (the default state is
    // drawn as the normal one).
    static int32_t ImageIndex(TlkLookAndFeelKind kind, TlkButtonState state, bool checked, bool focused,
                              bool highlighted);
    // With backColor clDefault the glyph is drawn through its mask; otherwise on a square of backColor.
    void PaintGlyph(TlkCanvas* canvas, int32_t x, int32_t y, TlkLookAndFeelKind kind, TlkButtonState state,
                    bool checked, bool focused, bool highlighted, TColor backColor) const;
    void RebuildImages();

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    TlkRadioPixelClass PixelClass(int32_t x, int32_t y) const { return FPattern[size_t(y * FWidth + x)]; }
    vcl::TCustomImageList* Images() const { return FImages.get(); }
    // The colour of a pixel class in a combination.
    static TColor ClassColor(TlkRadioPixelClass cls, TlkLookAndFeelKind kind, TlkButtonState state, bool checked,
                             bool focused, bool highlighted);

private:
    void BuildPattern(const TlkRadioGeometry& geometry);
    void AddImage(int32_t index);
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    std::vector<TlkRadioPixelClass> FPattern;
    std::unique_ptr<vcl::TBitmap> FMask;
    std::unique_ptr<vcl::TCustomImageList> FImages;
};

// The process-wide glyphs, made on first use.
TlkRadioButtonImageList* SharedRadioGlyphs();
// Whether they exist now, and freeing them (the painter module's shut-down).
bool RadioGlyphsCreated();
void FreeRadioGlyphs();

} // namespace lookandfeel
