/*
 * Builds and caches the radio-button glyph images that the look-and-feel painters draw.
 * MeasureRadioGlyph draws the system radio button with DrawFrameControl on black bitmaps and scans
 * their pixels to find the circle's bounding box and the checked dot. BuildPattern sorts every
 * pixel of that box into a class: outline halves, inner ring halves, interior, dot, or outside.
 * RebuildImages then paints all 128 combinations of kind, state, check, focus and highlight by
 * giving each class a colour, and adds each image through one round mask. PaintGlyph finds an
 * image by ImageIndex, and one shared instance is made lazily by SharedRadioGlyphs and released by
 * FreeRadioGlyphs.
 */
#include "lookandfeel/lkRadioGlyphs.h"

#include "lookandfeel/xbOffice11.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/gdi/Edges.h"
#include "platform/win/gdi/Gdi.h"

namespace lookandfeel {

namespace {

// The shared instance. It is null until the first SharedRadioGlyphs call, and null again after
// FreeRadioGlyphs.
std::unique_ptr<TlkRadioButtonImageList> RadioGlyphs;

// The number of combinations is 4 states × 2 check states × 4 kinds × 2 focus × 2 highlight. This
// matches ImageIndex's weights of 1, 4, 8, 32 and 64.
constexpr int32_t CombinationCount = 128;

// A black bitmap of the size with a DrawFrameControl radio button of the state on it.
std::unique_ptr<vcl::TBitmap> RadioSample(int32_t width, int32_t height, win::UINT state) {
    // The caller gives the sample the same cell size as the system check-box cell, so scan
    // coordinates are cell coordinates.
    auto bitmap = std::make_unique<vcl::TBitmap>();
    bitmap->SetPixelFormat(vcl::pf32bit);
    bitmap->SetSize(width, height);
    // Pixels that DrawFrameControl leaves alone stay black, and MeasureRadioGlyph's mask scan
    // counts black pixels as part of the circle.
    bitmap->GetCanvas()->GetBrush()->SetColor(vcl::clBlack);
    bitmap->GetCanvas()->FillRect({0, 0, width, height});
    win::RECT r{0, 0, width, height};
    win::DrawFrameControl(bitmap->GetCanvas()->GetHandle(), &r, win::DFC_BUTTON, state);
    return bitmap;
}

// The first and one-past-last index along a line whose pixel passes the test; {0, 0} when none does.
template <class Test> std::pair<int32_t, int32_t> Span(int32_t count, Test test) {
    // The second index is computed as first plus the number of matches, not as the last match. It
    // is exact when the matches are contiguous: matches at 3, 4 and 5 give {3, 6}.
    int32_t first = -1, n = 0;
    for (int32_t i = 0; i < count; ++i)
        if (test(i)) {
            if (first < 0)
                first = i;
            ++n;
        }
    // Whenever something matches, second is at least 1. Callers therefore use second > 0 as the
    // test "some pixel matched".
    return first < 0 ? std::pair{0, 0} : std::pair{first, first + n};
}

// From start, the run of pixels with the colour along one axis: its first index and the one past its last,
// both kept within 0..count (a run may end at the bitmap's edge).
std::pair<int32_t, int32_t> Run(int32_t start, int32_t count, const std::function<bool(int32_t)>& holds) {
    // Walks back from start while the colour holds, then steps forward onto the first holding
    // index. For a run at 3..6 with start 5, the walk stops at 2, first becomes 3, and last walks
    // to 7, giving {3, 7}. If start itself fails, the run is searched from start + 1.
    int32_t first = start;
    while (first >= 0 && first < count && holds(first))
        --first;
    ++first;
    int32_t last = first;
    while (last < count && holds(last))
        ++last;
    return {first, last};
}

// Splits the box by the line from the top-right corner (w-1, 0) to the bottom-left corner (0,
// h-1). The comparison is cross-multiplied to stay in integers. With w = h = 13, the corner (12,
// 12) gives 0 < 144 and is lower; (0, 0) gives 144 < 0, false, and is upper.
bool BelowAntiDiagonal(int32_t x, int32_t y, int32_t w, int32_t h) { return (h - 1) * (w - 1 - x) < y * (w - 1); }
// Tests for a point exactly on that line. With w = h = 13, (6, 6) gives 72 == 72.
bool OnAntiDiagonal(int32_t x, int32_t y, int32_t w, int32_t h) { return (h - 1) * (w - 1 - x) == y * (w - 1); }

TColor FaceColor(TlkLookAndFeelKind kind, TlkButtonState state) {
    // Office 11 keeps the window colour when normal. Its other states take the painter's
    // button-face colour, so disabled is handled there.
    if (kind == lfOffice11)
        return state == cxbsNormal ? vcl::clWindow : Office11LookAndFeelPainter()->ButtonFaceColor(state);
    // The other kinds share a button-face fill when disabled.
    if (state == cxbsDisabled)
        return vcl::clBtnFace;
    // Ultra-flat fills hot and pressed with the system hot and pressed colours. Flat and standard
    // only darken to button face when pressed.
    if (kind == lfUltraFlat)
        return state == cxbsHot ? HotFaceSystemColor() : state == cxbsPressed ? PressedFaceSystemColor() : vcl::clWindow;
    return state == cxbsPressed ? vcl::clBtnFace : vcl::clWindow;
}

// The lower flag selects the lower-right half of the outline, as classified in BuildPattern.
TColor OutlineColor(TlkLookAndFeelKind kind, TlkButtonState state, bool focused, bool highlighted, bool lower) {
    // Hot, pressed and highlighted all count as active.
    const bool active = highlighted || state == cxbsHot || state == cxbsPressed;
    switch (kind) {
    case lfFlat:
    // Flat and standard ignore state. The upper-left half is shadow and the lower-right half is
    // highlight.
    case lfStandard: return lower ? vcl::clBtnHighlight : vcl::clBtnShadow;
    case lfUltraFlat:
        // A focused ultra-flat button lights its outline unless disabled.
        return active || (focused && state != cxbsDisabled) ? vcl::clHighlight : vcl::clBtnShadow;
    // Covers Office 11 and any other kind.
    default:
        if (state == cxbsDisabled)
            return Office11DisabledTextColor;
        return active || focused ? HighlightFrame : vcl::clBtnText;
    }
}

// Flat draws the inner ring in one light colour. Standard uses dark shadow on the upper half and
// light on the lower half.
TColor RingColor(TlkLookAndFeelKind kind, TlkButtonState state, bool lower) {
    if (kind == lfFlat)
        return vcl::cl3DLight;
    if (kind == lfStandard)
        return lower ? vcl::cl3DLight : vcl::cl3DDkShadow;
    // For the other kinds the ring takes the face colour, so it merges into the interior.
    return FaceColor(kind, state);
}

TColor DotColor(TlkLookAndFeelKind kind, TlkButtonState state, bool checked) {
    // An unchecked dot takes the face colour, so it vanishes into the interior.
    if (!checked)
        return FaceColor(kind, state);
    if (state != cxbsDisabled)
        return vcl::clWindowText;
    return kind == lfOffice11 ? Office11DisabledTextColor : vcl::clBtnShadow;
}

} // namespace

TlkLookAndFeelKind RadioGlyphKind(TlkPainterStyle style) {
    switch (style) {
    case psFlat: return lfFlat;
    case psUltraFlat: return lfUltraFlat;
    case psOffice11: return lfOffice11;
    // Standard and any unlisted style draw the standard glyphs.
    default: return lfStandard;
    }
}

TlkRadioGeometry MeasureRadioGlyph() {
    // Only the dimensions of this bitmap are read, and it is deleted at once. Its width split in 4
    // and height split in 3 give the cell size.
    win::HBITMAP boxes = win::CreateCheckBoxesBitmap();
    win::BITMAP info{};
    win::GetObject(boxes, sizeof(info), &info);
    win::DeleteObject(boxes);
    const int32_t cw = info.bmWidth / 4, ch = info.bmHeight / 3;

    TlkRadioGeometry g;
    auto mask = RadioSample(cw, ch, win::DFCS_BUTTONRADIOMASK | win::DFCS_FLAT);
    vcl::TCanvas* m = mask->GetCanvas();
    auto black = [m](int32_t x, int32_t y) { return vcl::ColorToRGB(m->GetPixel(x, y)) == 0; };
    // A column belongs to the glyph when it holds any black pixel. Rows are treated the same way
    // on the next line.
    const auto columns = Span(cw, [&](int32_t x) { return Span(ch, [&](int32_t y) { return black(x, y); }).second > 0; });
    const auto rows = Span(ch, [&](int32_t y) { return Span(cw, [&](int32_t x) { return black(x, y); }).second > 0; });
    // Right and bottom are exclusive. Black columns 1..12 give Left 1 and Right 13.
    g.Glyph = {columns.first, rows.first, columns.second, rows.second};

    // The checked sample is scanned for pixels of the window-text colour, compared as RGB, to
    // locate the dot.
    auto image = RadioSample(cw, ch, win::DFCS_BUTTONRADIOIMAGE | win::DFCS_FLAT | win::DFCS_CHECKED);
    vcl::TCanvas* c = image->GetCanvas();
    const TColor text = vcl::ColorToRGB(vcl::clWindowText);
    const int32_t w = g.Glyph.Right - g.Glyph.Left, h = g.Glyph.Bottom - g.Glyph.Top;
    // The vertical scan runs along the column one left of the glyph's middle, starting two rows
    // above the middle. For Glyph {0, 0, 13, 13}, column = 5 and row = 4.
    const int32_t column = g.Glyph.Left + w / 2 - 1, row = g.Glyph.Top + h / 2 - 2;
    const auto vertical = Run(row, ch, [&](int32_t y) {
        // Out-of-cell columns fail the test instead of reading outside the bitmap.
        return column >= 0 && column < cw && vcl::ColorToRGB(c->GetPixel(column, y)) == text;
    });
    // The horizontal scan runs along the row one above the middle, starting two columns left of
    // it. For Glyph {0, 0, 13, 13}, across = 5 and the start is x = 4.
    const int32_t across = g.Glyph.Top + h / 2 - 1;
    const auto horizontal = Run(g.Glyph.Left + w / 2 - 2, cw, [&](int32_t x) {
        return across >= 0 && across < ch && vcl::ColorToRGB(c->GetPixel(x, across)) == text;
    });
    // The dot's box is in cell coordinates, like Glyph. BuildPattern shifts it into glyph
    // coordinates.
    g.Dot = {horizontal.first, vertical.first, horizontal.second, vertical.second};
    return g;
}

TlkRadioButtonImageList::TlkRadioButtonImageList() {
    // The order matters. FWidth and FHeight must be set before BuildPattern, and the pattern, mask
    // and image list must all exist before RebuildImages.
    const TlkRadioGeometry geometry = MeasureRadioGlyph();
    FWidth = geometry.Glyph.Right - geometry.Glyph.Left;
    FHeight = geometry.Glyph.Bottom - geometry.Glyph.Top;
    BuildPattern(geometry);
    FMask = std::make_unique<vcl::TBitmap>();
    // The mask is white with a black filled shape. Corner sizes one less than the box make the
    // shape nearly an ellipse, and the image list takes it as the mask for every added image.
    FMask->SetMonochrome(true);
    FMask->SetSize(FWidth, FHeight);
    vcl::TCanvas* m = FMask->GetCanvas();
    m->GetBrush()->SetColor(vcl::clWhite);
    m->FillRect({0, 0, FWidth, FHeight});
    m->GetBrush()->SetColor(vcl::clBlack);
    m->GetPen()->SetColor(vcl::clBlack);
    m->RoundRect(0, 0, FWidth, FHeight, FWidth - 1, FHeight - 1);
    // The list has no owner; FImages alone owns it.
    FImages = std::make_unique<vcl::TCustomImageList>(nullptr, FWidth, FHeight);
    RebuildImages();
}

TlkRadioButtonImageList::~TlkRadioButtonImageList() = default;

void TlkRadioButtonImageList::BuildPattern(const TlkRadioGeometry& geometry) {
    const int32_t w = FWidth, h = FHeight;
    // The pattern is row-major, index y * w + x, the same layout PixelClass reads. Every pixel
    // starts as outside until a pass claims it.
    FPattern.assign(size_t(w * h), rpcOutside);
    auto at = [&](int32_t x, int32_t y) -> TlkRadioPixelClass& { return FPattern[size_t(y * w + x)]; };
    vcl::TBitmap sheet;
    sheet.SetPixelFormat(vcl::pf32bit);
    sheet.SetSize(w, h);
    vcl::TCanvas* s = sheet.GetCanvas();
    auto clear = [&] {
        s->GetBrush()->SetColor(vcl::clWhite);
        s->FillRect({0, 0, w, h});
    };
    auto isBlack = [&](int32_t x, int32_t y) { return vcl::ColorToRGB(s->GetPixel(x, y)) == 0; };
    // The outline: halves split by the anti-diagonal.
    clear();
    // clear() left the brush white, so RoundRect fills white and only the black pen outline is
    // found by the scan.
    s->GetPen()->SetColor(vcl::clBlack);
    s->RoundRect(0, 0, w, h, w - 1, h - 1);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (isBlack(x, y))
                at(x, y) = BelowAntiDiagonal(x, y, w, h) ? rpcOutlineLower : rpcOutlineUpper;
    // The interior: from the centre outwards along each inner row, up to the outline.
    const int32_t cx = w / 2, cy = h / 2;
    // The top and bottom rows are skipped. Each row fills outward from its centre until it meets
    // an outline pixel. A row whose centre is outline gets no interior on that side.
    for (int32_t y = 1; y < h - 1; ++y) {
        for (int32_t x = cx; x >= 0 && at(x, y) == rpcOutside; --x)
            at(x, y) = rpcInterior;
        for (int32_t x = cx + 1; x < w && at(x, y) == rpcOutside; ++x)
            at(x, y) = rpcInterior;
    }
    // The inner ring: the last interior pixel of each walk from the centre, by rows and by columns; the
    // first and last rows and columns wholly.
    auto ring = [&](int32_t x, int32_t y) {
        // A pixel exactly on the anti-diagonal goes to the lower half only right of centre. With w
        // = h = 13, (6, 6) is upper and (7, 5) is lower.
        const bool lower = BelowAntiDiagonal(x, y, w, h) || (OnAntiDiagonal(x, y, w, h) && x > w / 2);
        at(x, y) = lower ? rpcRingLower : rpcRingUpper;
    };
    // Ring pixels still count as inner, so a column walk passes through pixels an earlier row walk
    // already turned into ring.
    auto isInner = [&](int32_t x, int32_t y) {
        const TlkRadioPixelClass c = at(x, y);
        return c == rpcInterior || c == rpcRingUpper || c == rpcRingLower;
    };
    // Moves from the centre by step until limit or the first non-inner pixel, and marks the last
    // pixel passed as ring. With whole set, every pixel passed becomes ring. The pixel function
    // maps the index to a point, so one walk serves both rows and columns. A walk whose first
    // pixel is not inner marks nothing.
    auto walk = [&](int32_t from, int32_t step, int32_t limit, bool whole, auto pixel) {
        int32_t last = -1;
        for (int32_t i = from; i != limit && isInner(pixel(i).X, pixel(i).Y); i += step) {
            if (whole)
                ring(pixel(i).X, pixel(i).Y);
            last = i;
        }
        if (last >= 0)
            ring(pixel(last).X, pixel(last).Y);
    };
    for (int32_t y = 1; y < h - 1; ++y) {
        auto pixel = [y](int32_t x) { return win::TPoint{x, y}; };
        // The first and last inner rows are ringed wholly. The column loop below does the same for
        // the first and last inner columns.
        const bool whole = y == 1 || y == h - 2;
        walk(cx, -1, -1, whole, pixel);
        walk(cx, 1, w, whole, pixel);
    }
    for (int32_t x = 1; x < w - 1; ++x) {
        auto pixel = [x](int32_t y) { return win::TPoint{x, y}; };
        const bool whole = x == 1 || x == w - 2;
        walk(cy, -1, -1, whole, pixel);
        walk(cy, 1, h, whole, pixel);
    }
    // The dot, in glyph coordinates.
    clear();
    // Converts the dot from cell coordinates to glyph coordinates by subtracting the glyph's
    // top-left.
    const win::TRect dot = win::Offset(geometry.Dot, -geometry.Glyph.Left, -geometry.Glyph.Top);
    // The pen is still black from the outline pass, so this time the dot is filled black.
    s->GetBrush()->SetColor(vcl::clBlack);
    s->RoundRect(dot.Left, dot.Top, dot.Right, dot.Bottom, dot.Right - dot.Left - 1, dot.Bottom - dot.Top - 1);
    // Dot pixels override whatever class they had before.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (isBlack(x, y))
                at(x, y) = rpcDot;
}

int32_t TlkRadioButtonImageList::ImageIndex(TlkLookAndFeelKind kind, TlkButtonState state, bool checked,
                                            bool focused, bool highlighted) {
    // Kinds outside 0..3 and states beyond cxbsDisabled have no image.
    if (int32_t(kind) < 0 || int32_t(kind) > 3 || state > cxbsDisabled)
        return -1;
    const int32_t s = state == cxbsDefault ? cxbsNormal : state;
    // The -1 undoes AddImage's index % 4 + 1. For example, state value 3, checked, kind 2, not
    // focused and highlighted give 3 + 4 + 16 + 0 + 64 - 1 = 86, and AddImage decodes 86 back to
    // the same five values.
    return s + 4 * int32_t(checked) + 8 * int32_t(kind) + 32 * int32_t(focused) + 64 * int32_t(highlighted) - 1;
}

TColor TlkRadioButtonImageList::ClassColor(TlkRadioPixelClass cls, TlkLookAndFeelKind kind, TlkButtonState state,
                                           bool checked, bool focused, bool highlighted) {
    switch (cls) {
    case rpcOutlineUpper:
    case rpcOutlineLower: return OutlineColor(kind, state, focused, highlighted, cls == rpcOutlineLower);
    case rpcRingUpper:
    case rpcRingLower: return RingColor(kind, state, cls == rpcRingLower);
    case rpcInterior: return FaceColor(kind, state);
    case rpcDot: return DotColor(kind, state, checked);
    // Outside pixels, and any other class, are painted white.
    default: return vcl::clWhite;
    }
}

void TlkRadioButtonImageList::AddImage(int32_t index) {
    // This is the inverse of ImageIndex. Index 86 gives state 86 % 4 + 1 = 3, checked (21 % 2),
    // kind 10 % 4 = 2, unfocused (2 % 2) and highlighted (1 % 2).
    const auto state = TlkButtonState(index % 4 + 1);
    const bool checked = (index / 4) % 2, focused = (index / 32) % 2, highlighted = (index / 64) % 2;
    const auto kind = TlkLookAndFeelKind((index / 8) % 4);
    vcl::TBitmap image;
    image.SetPixelFormat(vcl::pf32bit);
    image.SetSize(FWidth, FHeight);
    vcl::TCanvas* c = image.GetCanvas();
    // Each pixel is coloured from the fixed pattern and the current system colours.
    for (int32_t y = 0; y < FHeight; ++y)
        for (int32_t x = 0; x < FWidth; ++x)
            c->SetPixel(x, y, ClassColor(PixelClass(x, y), kind, state, checked, focused, highlighted));
    FImages->Add(&image, FMask.get());
}

void TlkRadioButtonImageList::RebuildImages() {
    // All images are re-added in index order, so image i is the combination ImageIndex returns as
    // i. The geometry and pattern are kept; only the colours are refreshed.
    FImages->Clear();
    for (int32_t i = 0; i < CombinationCount; ++i)
        AddImage(i);
}

void TlkRadioButtonImageList::PaintGlyph(TlkCanvas* canvas, int32_t x, int32_t y, TlkLookAndFeelKind kind,
                                         TlkButtonState state, bool checked, bool focused, bool highlighted,
                                         TColor backColor) const {
    const int32_t index = ImageIndex(kind, state, checked, focused, highlighted);
    // An invalid combination, or an image list not yet filled that far, draws nothing.
    if (index < 0 || index >= FImages->GetCount())
        return;
    // clDefault draws through the mask straight onto the target.
    if (backColor == vcl::clDefault) {
        FImages->Draw(canvas->GetCanvas(), x, y, index);
        return;
    }
    // Otherwise the masked glyph is composed on a backColor rectangle of glyph size, and that
    // bitmap is drawn whole.
    vcl::TBitmap composed;
    composed.SetSize(FWidth, FHeight);
    composed.GetCanvas()->GetBrush()->SetColor(backColor);
    composed.GetCanvas()->FillRect({0, 0, FWidth, FHeight});
    FImages->Draw(composed.GetCanvas(), 0, 0, index);
    canvas->Draw(x, y, &composed);
}

TlkRadioButtonImageList* SharedRadioGlyphs() {
    // Created on first call. Later calls return the same object until FreeRadioGlyphs.
    if (!RadioGlyphs)
        RadioGlyphs = std::make_unique<TlkRadioButtonImageList>();
    return RadioGlyphs.get();
}

bool RadioGlyphsCreated() { return RadioGlyphs != nullptr; }

// After this, the next SharedRadioGlyphs call measures and builds a new set.
void FreeRadioGlyphs() { RadioGlyphs.reset(); }

} // namespace lookandfeel
