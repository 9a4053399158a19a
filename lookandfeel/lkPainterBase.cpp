// The base painter: the defaults of every operation, the module's shared resources (indicator images,
// auto-hide glyphs, scroll-bar checkers) and the one instance of the base family.
#include "lookandfeel/lkLookAndFeelPainters.h"

#include "lookandfeel/lkPainterShapes.h"
#include "lookandfeel/lkRadioGlyphs.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Scope.h"
#include "platform/win/kernel/MulDiv.h"

#include <memory>

namespace lookandfeel {

using namespace shapes;

namespace {

std::unique_ptr<vcl::TCustomImageList> IndicatorImages;
std::unique_ptr<vcl::TBitmap> CheckerBitmaps[2];
std::unique_ptr<vcl::TBitmap> AutoHideGlyphs[2];

// Builds DrawText flags by indexing small tables, so HorzAlign and VertAlign must be 0 to 2.
// MultiLine picks word breaking over a single line, and EndEllipsis adds the end ellipsis.
TlkTextFlags TextFlags(const TlkPaintText& text) {
    static const TlkTextFlags horz[] = {lktfAlignLeft, lktfAlignRight, lktfAlignHCenter};
    static const TlkTextFlags vert[] = {lktfAlignTop, lktfAlignBottom, lktfAlignVCenter};
    static const TlkTextFlags lines[] = {lktfSingleLine, lktfWordBreak};
    static const TlkTextFlags ellipsis[] = {0, lktfShowEndEllipsis};
    return horz[text.HorzAlign] | vert[text.VertAlign] | lines[text.MultiLine ? 1 : 0] |
           ellipsis[text.EndEllipsis ? 1 : 0];
}

// An 8 by 8 checker: the first colour where column and row differ in parity.
std::unique_ptr<vcl::TBitmap> MakeChecker(TColor first, TColor second) {
    auto bitmap = std::make_unique<vcl::TBitmap>();
    bitmap->SetSize(8, 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            bitmap->GetCanvas()->SetPixel(x, y, (x % 2 != y % 2) ? first : second);
    return bitmap;
}

std::unique_ptr<vcl::TBitmap> LoadGlyph(const char* name) {
    auto bitmap = std::make_unique<vcl::TBitmap>();
    bitmap->LoadFromResourceName(name);
    bitmap->SetTransparent(true);
    return bitmap;
}

} // namespace

// Text drawn with a clear brush in the font and colour given; the brush is solid again afterwards.
void DrawPainterText(TlkCanvas* canvas, const TlkPaintText& text, const win::TRect& rect, TlkTextFlags flags,
                     bool enabled) {
    // Empty text returns before the font, colour or brush is touched, so callers can pass an empty
    // caption to get no text drawing.
    if (text.Text.empty())
        return;
    // A null Font keeps the canvas's current font, but the colour is always set from the text.
    if (text.Font)
        canvas->SetFont(text.Font);
    canvas->GetFont()->SetColor(text.TextColor);
    canvas->GetBrush()->SetStyle(vcl::bsClear);
    // The solid brush is restored when the scope ends, even if drawing the text throws.
    vcl::ScopeExit solid([canvas]() noexcept { canvas->GetBrush()->SetStyle(vcl::bsSolid); });
    canvas->DrawTextInRect(text.Text, rect, flags, enabled);
}

TlkTextFlags PainterTextFlags(const TlkPaintText& text) { return TextFlags(text); }

// Draws a downward triangle about half the rect's width, made odd so the tip sits on one centre
// pixel. For a 16-wide rect, x is 8 and becomes 9, and height is 5. The base runs across 9 pixels,
// centred horizontally, and the whole triangle is centred vertically from Top + Bottom - height.
void TlkCustomLookAndFeelPainter::PaintDropDownArrow(TlkCanvas* canvas, const win::TRect& rect, TColor color) const {
    int32_t x = (rect.Right - rect.Left) / 2;
    if (x % 2 == 0)
        ++x;
    const int32_t height = x / 2 + 1;
    const int32_t left = (rect.Left + rect.Right - x) / 2;
    const int32_t top = win::MulDiv(rect.Top + rect.Bottom - height, 1, 2);
    FillTriangle(canvas, {{{left, top}, {left + x - 1, top}, {left + x / 2, top + height - 1}}}, color);
}

void TlkCustomLookAndFeelPainter::PaintContent(TlkCanvas* canvas, const win::TRect& rect, const TlkPaintText& text,
                                               const win::TRect& textRect) const {
    // A CustomDraw callback that returns true has painted the background itself. Otherwise, or
    // with no callback, the rect is filled with BkColor. The text is drawn in either case and is
    // never greyed.
    if (!(text.CustomDraw && text.CustomDraw(canvas, rect)))
        Fill(canvas, rect, text.BkColor);
    DrawPainterText(canvas, text, textRect, TextFlags(text), true);
}

win::TRect TlkCustomLookAndFeelPainter::ContentBounds(const win::TRect& rect) const {
    return Shrink(rect, ContentFrameWidth());
}

win::TRect TlkCustomLookAndFeelPainter::ContentTextBounds(const win::TRect& rect) const {
    return Shrink(ContentBounds(rect), 2);
}

// Default colours of the numbered slots, mostly system colour constants; PainterColor33 returns
// whatever PainterColor21 gives for this painter.
TColor TlkCustomLookAndFeelPainter::PainterColor1() const { return vcl::clBlack; }
TColor TlkCustomLookAndFeelPainter::PainterColor2() const { return win::RGB(207, 207, 207); }
TColor TlkCustomLookAndFeelPainter::PainterColor3() const { return vcl::clWhite; }
TColor TlkCustomLookAndFeelPainter::PainterColor4() const { return vcl::clBlack; }
TColor TlkCustomLookAndFeelPainter::PainterColor5() const { return vcl::clBlack; }
TColor TlkCustomLookAndFeelPainter::PainterColor6() const { return vcl::clBtnShadow; }
TColor TlkCustomLookAndFeelPainter::PainterColor7() const { return vcl::clWindowText; }
TColor TlkCustomLookAndFeelPainter::PainterColor8() const { return vcl::clWindowText; }
TColor TlkCustomLookAndFeelPainter::PainterColor9() const { return vcl::clWindowText; }
TColor TlkCustomLookAndFeelPainter::PainterColor10() const { return vcl::clWindow; }
TColor TlkCustomLookAndFeelPainter::PainterColor11() const { return vcl::clWindow; }
TColor TlkCustomLookAndFeelPainter::PainterColor12() const { return vcl::clWindow; }
TColor TlkCustomLookAndFeelPainter::PainterColor13() const { return vcl::clWindowText; }
TColor TlkCustomLookAndFeelPainter::PainterColor14() const { return vcl::clWindow; }
TColor TlkCustomLookAndFeelPainter::PainterColor15() const { return vcl::clWindowText; }
TColor TlkCustomLookAndFeelPainter::PainterColor16() const { return vcl::clBtnShadow; }
TColor TlkCustomLookAndFeelPainter::PainterColor17() const { return vcl::clBtnHighlight; }
TColor TlkCustomLookAndFeelPainter::PainterColor18() const { return vcl::clBtnText; }
TColor TlkCustomLookAndFeelPainter::PainterColor19() const { return vcl::clBtnFace; }
TColor TlkCustomLookAndFeelPainter::PainterColor20() const { return vcl::clBtnText; }
TColor TlkCustomLookAndFeelPainter::PainterColor21() const { return vcl::clBtnShadow; }
TColor TlkCustomLookAndFeelPainter::PainterColor22() const { return vcl::clBtnFace; }
TColor TlkCustomLookAndFeelPainter::PainterColor23() const { return vcl::clBtnText; }
TColor TlkCustomLookAndFeelPainter::PainterColor24() const { return vcl::clBtnShadow; }
TColor TlkCustomLookAndFeelPainter::PainterColor25() const { return vcl::clBtnFace; }
TColor TlkCustomLookAndFeelPainter::PainterColor26() const { return vcl::clBtnFace; }
TColor TlkCustomLookAndFeelPainter::PainterColor27() const { return vcl::clBtnText; }
TColor TlkCustomLookAndFeelPainter::PainterColor28() const { return vcl::clBtnShadow; }
TColor TlkCustomLookAndFeelPainter::PainterColor29() const { return vcl::clBtnFace; }
TColor TlkCustomLookAndFeelPainter::PainterColor30() const { return vcl::clBtnFace; }
TColor TlkCustomLookAndFeelPainter::PainterColor31() const { return vcl::clBtnText; }
TColor TlkCustomLookAndFeelPainter::PainterColor32() const { return win::RGB(0, 0, 255); }
TColor TlkCustomLookAndFeelPainter::PainterColor33() const { return PainterColor21(); }
TColor TlkCustomLookAndFeelPainter::PainterColor34() const { return vcl::clBtnFace; }
TColor TlkCustomLookAndFeelPainter::PainterColor35() const { return vcl::clHighlight; }
TColor TlkCustomLookAndFeelPainter::PainterColor36() const { return vcl::clHighlightText; }
TColor TlkCustomLookAndFeelPainter::PainterColor37() const { return vcl::clWindow; }
TColor TlkCustomLookAndFeelPainter::PainterColor38() const { return vcl::clWindowText; }
TColor TlkCustomLookAndFeelPainter::PainterColor39() const { return win::RGB(255, 0, 0); }
TColor TlkCustomLookAndFeelPainter::PainterColor40() const { return vcl::clBtnFace; }
TColor TlkCustomLookAndFeelPainter::PainterColor41() const { return win::RGB(255, 255, 213); }
TColor TlkCustomLookAndFeelPainter::PainterColor42() const { return vcl::clWindowText; }
TColor TlkCustomLookAndFeelPainter::PainterColor43() const { return vcl::clHighlight; }
TColor TlkCustomLookAndFeelPainter::PainterColor44() const { return vcl::clHighlightText; }
TColor TlkCustomLookAndFeelPainter::PainterColor45() const { return vcl::clBtnFace; }
TColor TlkCustomLookAndFeelPainter::PainterColor46() const { return vcl::clBtnFace; }
TColor TlkCustomLookAndFeelPainter::PainterColor47() const { return vcl::clBtnText; }
TColor TlkCustomLookAndFeelPainter::PainterColor48() const { return vcl::clBtnFace; }

void TlkCustomLookAndFeelPainter::PaintArrowGlyph(TlkCanvas* canvas, const win::TRect& rect, TColor color,
                                                  TlkArrowDirection direction) const {
    DrawArrowTriangle(canvas, rect, color, direction);
}

// With asButton the rect gets a full button face and frame; without it, only a flat fill in the
// face colour. The arrow is then drawn on top in the state's text colour.
void TlkCustomLookAndFeelPainter::PaintArrowButton(TlkCanvas* canvas, const win::TRect& rect, bool asButton,
                                                   TlkArrowDirection direction, TlkButtonState state) const {
    if (asButton)
        PaintButtonFace(canvas, rect, state);
    else
        Fill(canvas, rect, ButtonFaceColor(state));
    DrawArrowTriangle(canvas, rect, ButtonTextColor(state), direction);
}

void TlkCustomLookAndFeelPainter::PaintButtonFace(TlkCanvas* canvas, const win::TRect& rect,
                                                  TlkButtonState state) const {
    Fill(canvas, rect, ButtonFaceColor(state));
    PaintButtonFrame(canvas, rect, state);
}

void TlkCustomLookAndFeelPainter::PaintArrowForState(TlkCanvas* canvas, const win::TRect& rect,
                                                     TlkArrowDirection direction, TlkButtonState state) const {
    // A pressed arrow moves down and right by PressedContentShift. A disabled one is embossed: a
    // highlight copy one pixel down and right, then the shadow copy over it.
    win::TRect r = rect;
    if (state == cxbsPressed)
        r = win::Offset(r, PressedContentShift(), PressedContentShift());
    if (state == cxbsDisabled) {
        DrawArrowTriangle(canvas, win::Offset(r, 1, 1), vcl::clBtnHighlight, direction);
        DrawArrowTriangle(canvas, r, vcl::clBtnShadow, direction);
    } else {
        DrawArrowTriangle(canvas, r, ButtonTextColor(state), direction);
    }
}

TColor TlkCustomLookAndFeelPainter::ButtonFaceColor(TlkButtonState state) const { return vcl::clBtnFace; }

win::TRect TlkCustomLookAndFeelPainter::ButtonFocusBounds(TlkCanvas* canvas, const win::TRect& rect) const {
    // Insets the focus rect 4 pixels. When that leaves nothing, for example on a rect 6 wide, the
    // full rect is returned instead.
    const win::TRect r = Shrink(rect, 4);
    return r.IsEmpty() ? rect : r;
}

win::TRect TlkCustomLookAndFeelPainter::ButtonGroupMargins(int32_t count, int32_t index) const {
    // Every button in a group gets the normal border width on all four sides, whatever its count
    // or index.
    const int32_t w = ButtonBorderWidth(cxbsNormal);
    return {w, w, w, w};
}

TColor TlkCustomLookAndFeelPainter::ButtonTextColor(TlkButtonState state) const {
    return state == cxbsDisabled ? vcl::clBtnShadow : vcl::clBtnText;
}

void TlkCustomLookAndFeelPainter::PaintButton(TlkCanvas* canvas, const win::TRect& rect, TColor textColor,
                                              TColor faceColor, bool withFrame, TlkButtonState state,
                                              const std::string& caption) const {
    // The frame is painted first and the rect is then shrunk by the border width, so the fill
    // below does not cover the frame.
    win::TRect r = rect;
    if (withFrame) {
        PaintButtonFrame(canvas, r, state);
        r = Shrink(r, ButtonBorderWidth(state));
    }
    // clDefault for either colour falls back to the state's face or text colour.
    Fill(canvas, r, faceColor == vcl::clDefault ? ButtonFaceColor(state) : faceColor);
    const TColor text = textColor == vcl::clDefault ? ButtonTextColor(state) : textColor;
    // The caption's rect: an even height, and one pixel higher when that is below 18.
    if ((r.Bottom - r.Top) % 2 != 0)
        --r.Bottom;
    if (r.Bottom - r.Top < 18)
        --r.Top;
    if (state == cxbsPressed)
        r = win::Offset(r, PressedContentShift(), PressedContentShift());
    TlkPaintText paint;
    paint.TextColor = text;
    paint.Text = caption;
    // Prefix characters are processed, and a disabled state passes enabled as false.
    DrawPainterText(canvas, paint, r, lktfAlignHCenter | lktfAlignVCenter | lktfSingleLine | lktfShowPrefix,
                    state != cxbsDisabled);
}

void TlkCustomLookAndFeelPainter::PaintGroupedButton(TlkCanvas* canvas, const win::TRect& rect, TColor frameColor,
                                                     int32_t index, int32_t count, TlkButtonState state) const {
    // Draws a plain framed button; frameColor, index and count are not used here, and the empty
    // caption draws no text.
    PaintButton(canvas, rect, vcl::clDefault, vcl::clDefault, true, state, "");
}

void TlkCustomLookAndFeelPainter::PaintGroupExpandButton(TlkCanvas* canvas, const win::TRect& rect,
                                                         TlkButtonState state, bool expanded) const {
    PaintButton(canvas, rect, vcl::clDefault, vcl::clDefault, true, state, "");
    // The chevrons are centred on the whole rect, including the frame.
    DrawDoubleChevron(canvas, rect, ButtonTextColor(state), expanded);
}

void TlkCustomLookAndFeelPainter::PaintPlusMinusBox(TlkCanvas* canvas, const win::TRect& rect, TColor faceColor,
                                                    TColor frameColor, bool expanded) const {
    // A one-pixel frame is always drawn. The inside is filled only when faceColor is not
    // clDefault, so otherwise the existing background shows through.
    Frame(canvas, rect, frameColor);
    if (faceColor != vcl::clDefault)
        Fill(canvas, Shrink(rect, 1), faceColor);
    DrawPlusMinus(canvas, rect, vcl::clBtnText, expanded);
}

bool TlkCustomLookAndFeelPainter::IsPointInGroupExpandButton(const win::TRect& rect, win::TPoint point) const {
    // The whole rect counts as the button.
    return win::Contains(rect, point);
}

TColor TlkCustomLookAndFeelPainter::CheckBackColor(TlkButtonState state) const {
    // Pressed and disabled boxes use the button face as background; every other state uses the
    // window colour.
    return state == cxbsPressed || state == cxbsDisabled ? vcl::clBtnFace : vcl::clWindow;
}

void TlkCustomLookAndFeelPainter::PaintCheckMark(TlkCanvas* canvas, const win::TRect& rect, TColor color,
                                                 bool checked, TlkButtonState state) const {
    Fill(canvas, rect, CheckBackColor(state));
    if (checked)
        DrawTick(canvas, rect, color);
}

void TlkCustomLookAndFeelPainter::PaintCheckBox(TlkCanvas* canvas, const win::TRect& rect, bool checked,
                                                TlkButtonState state) const {
    PaintCheckFrame(canvas, rect, state);
    // The mark area is the rect less CheckBorderWidth on each side, and the tick is grey text
    // colour when disabled.
    PaintCheckMark(canvas, Shrink(rect, CheckBorderWidth()), state == cxbsDisabled ? vcl::clGrayText : vcl::clBtnText,
                   checked, state);
}

void TlkCustomLookAndFeelPainter::PaintRadioButton(TlkCanvas* canvas, int32_t x, int32_t y, bool checked,
                                                   TlkButtonState state, bool focused, bool highlighted,
                                                   TColor backColor) const {
    // Glyphs come from the shared radio glyph cache, with the kind chosen by this painter's Style.
    SharedRadioGlyphs()->PaintGlyph(canvas, x, y, RadioGlyphKind(Style()), state, checked, focused, highlighted,
                                    backColor);
}

void TlkCustomLookAndFeelPainter::PaintHeader(TlkCanvas* canvas, const win::TRect& rect, const win::TRect& textRect,
                                              TlkHeaderNeighbours neighbours, TlkBorders sides, TlkButtonState state,
                                              const TlkPaintText& text, bool isLast) const {
    // The frame takes the full rect, and the content is painted only inside the sides that have
    // borders.
    PaintHeaderFrame(canvas, rect, neighbours, sides);
    PaintContent(canvas, HeaderInnerBounds(rect, sides), text, textRect);
}

void TlkCustomLookAndFeelPainter::PaintHeaderCell(TlkCanvas* canvas, const win::TRect& rect,
                                                  const win::TRect& textRect, TlkBorders sides, TlkButtonState state,
                                                  const TlkPaintText& text, bool isLast) const {
    // A cell is a header with no neighbours.
    PaintHeader(canvas, rect, textRect, 0, sides, state, text, isLast);
}

void TlkCustomLookAndFeelPainter::PaintHeaderPressed(TlkCanvas* canvas, const win::TRect& rect) const {
    // Inverting rather than painting means that doing it twice restores the original pixels.
    canvas->InvertRect(rect);
}

void TlkCustomLookAndFeelPainter::PaintHeaderSection(TlkCanvas* canvas, const win::TRect& rect,
                                                     const win::TRect& textRect, TlkButtonState state,
                                                     TlkBorders sides, const TlkPaintText& text) const {
    // Three stages, each able to change separately: the frame on the full rect, the content inside
    // the frame width for the state, and the text within that content.
    PaintHeaderSectionFrame(canvas, rect, state, sides);
    PaintHeaderSectionContent(canvas, HeaderSectionContentRect(rect, state), state, text);
}

void TlkCustomLookAndFeelPainter::PaintHeaderSectionContent(TlkCanvas* canvas, const win::TRect& rect,
                                                            TlkButtonState state, const TlkPaintText& text) const {
    Fill(canvas, rect, text.BkColor);
    PaintHeaderSectionText(canvas, HeaderSectionTextRect(rect, state), state, text);
}

void TlkCustomLookAndFeelPainter::PaintHeaderSectionText(TlkCanvas* canvas, const win::TRect& rect,
                                                         TlkButtonState state, const TlkPaintText& text) const {
    // Greyed only when disabled.
    DrawPainterText(canvas, text, rect, TextFlags(text), state != cxbsDisabled);
}

win::TRect TlkCustomLookAndFeelPainter::HeaderOuterBounds(const win::TRect& rect, TlkHeaderNeighbours neighbours,
                                                          TlkBorders sides) const {
    // Only the asked-for sides that the neighbours do not already show grow outward, each by one
    // header frame width.
    const TlkBorders grow = sides & ~HeaderVisibleSides(neighbours);
    const int32_t w = HeaderFrameWidth();
    win::TRect r = rect;
    r.Left -= (grow & lkbLeft) ? w : 0;
    r.Top -= (grow & lkbTop) ? w : 0;
    r.Right += (grow & lkbRight) ? w : 0;
    r.Bottom += (grow & lkbBottom) ? w : 0;
    return r;
}

// Each side that has a border gives up one frame width. With a width of 2 and left and right
// borders, a rect 0..50 wide becomes 2..48.
win::TRect TlkCustomLookAndFeelPainter::HeaderInnerBounds(const win::TRect& rect, TlkBorders sides) const {
    const int32_t w = HeaderFrameWidth();
    win::TRect r = rect;
    r.Left += (sides & lkbLeft) ? w : 0;
    r.Top += (sides & lkbTop) ? w : 0;
    r.Right -= (sides & lkbRight) ? w : 0;
    r.Bottom -= (sides & lkbBottom) ? w : 0;
    return r;
}

int32_t TlkCustomLookAndFeelPainter::HeaderHeightForText(int32_t textHeight) const {
    // Two frame widths plus 4 pixels of padding. With text 13 high and a frame width of 2, this
    // gives 21.
    return textHeight + 2 * HeaderFrameWidth() + 4;
}

win::TRect TlkCustomLookAndFeelPainter::HeaderSectionTextRect(const win::TRect& bounds, TlkButtonState state) const {
    return state == cxbsPressed ? win::Offset(bounds, 1, 1) : bounds;
}

win::TRect TlkCustomLookAndFeelPainter::HeaderSectionContentRect(const win::TRect& rect,
                                                                 TlkButtonState state) const {
    return Shrink(rect, HeaderSectionFrameWidth(state));
}

int32_t TlkCustomLookAndFeelPainter::HeaderWidthForText(TlkCanvas* canvas, TlkBorders sides, vcl::TFont* font,
                                                        const std::string& text) const {
    // Measures with the given font, or with the canvas's current font when it is null; the font is
    // left set on the canvas.
    if (font)
        canvas->SetFont(font);
    int32_t width = canvas->TextWidth(text) + 4;
    if (sides & lkbLeft)
        width += HeaderFrameWidth();
    if (sides & lkbRight)
        width -= HeaderFrameWidth();
    return width;
}

// A fixed 16 pixels wide, and as tall as the header mark.
win::TSize TlkCustomLookAndFeelPainter::HeaderMarkAreaSize() const { return {16, HeaderMarkSize().cy}; }

void TlkCustomLookAndFeelPainter::PaintSunkenTextPanel(TlkCanvas* canvas, const win::TRect& rect,
                                                       const TlkPaintText& text) const {
    PaintSunkenBorder(canvas, rect);
    // The background fills the rect less the content frame width, and the text goes a further 2
    // pixels in.
    PaintContent(canvas, ContentBounds(rect), text, ContentTextBounds(rect));
}

void TlkCustomLookAndFeelPainter::PaintBorderLine(TlkCanvas* canvas, const win::TRect& rect) const {
    Fill(canvas, rect, BorderLineColor());
}

void TlkCustomLookAndFeelPainter::PaintCheckBoxOnly(TlkCanvas* canvas, const win::TRect& rect, bool checked,
                                                    TlkButtonState state) const {
    PaintCheckBox(canvas, rect, checked, state);
}

void TlkCustomLookAndFeelPainter::PaintCloseButton(TlkCanvas* canvas, const win::TRect& rect,
                                                   TlkButtonState state) const {
    PaintButtonFrame(canvas, rect, state);
    // The cross colour and its one-pixel shift follow ButtonGlyphState rather than the raw state.
    const win::TRect r = Shrink(rect, ButtonBorderWidth(cxbsNormal));
    Fill(canvas, r, ButtonFaceColor(state));
    const TlkButtonState glyph = ButtonGlyphState(state);
    DrawCross(canvas, r, ButtonTextColor(glyph), glyph == cxbsPressed);
}

void TlkCustomLookAndFeelPainter::PaintPlusButton(TlkCanvas* canvas, const win::TRect& rect,
                                                  TlkButtonState state) const {
    PaintButtonFrame(canvas, rect, state);
    const win::TRect r = Shrink(rect, ButtonBorderWidth(state));
    Fill(canvas, r, ButtonFaceColor(state));
    PaintPlusGlyph(canvas, r, state);
}

void TlkCustomLookAndFeelPainter::PaintPlusGlyph(TlkCanvas* canvas, const win::TRect& rect,
                                                 TlkButtonState state) const {
    const bool disabled = state == cxbsDisabled;
    const TColor glyph = ButtonTextColor(ButtonGlyphState(state));
    // Draws two copies one pixel apart. When disabled, this gives a highlight and shadow emboss;
    // otherwise both use the same glyph colour.
    DrawPlusMinus(canvas, win::Offset(rect, 1, 1), disabled ? vcl::clBtnHighlight : glyph, false);
    DrawPlusMinus(canvas, rect, disabled ? vcl::clBtnShadow : glyph, false);
}

void TlkCustomLookAndFeelPainter::PaintAutoHideButton(TlkCanvas* canvas, const win::TRect& rect, TColor color,
                                                      bool pinned, TlkButtonState state) const {
    PaintButtonFrame(canvas, rect, state);
    const win::TRect r = Shrink(rect, ButtonBorderWidth(state));
    Fill(canvas, r, ButtonFaceColor(state));
    // After FreeAutoHideGlyphs, no glyph exists, and the button keeps only its frame and face.
    vcl::TBitmap* glyph = AutoHideGlyph(pinned);
    if (!glyph)
        return;
    // The glyph is centred in the inner rect, then moved one pixel down and right while pressed.
    const int32_t shift = state == cxbsPressed ? 1 : 0;
    canvas->Draw((r.Left + r.Right - glyph->GetWidth()) / 2 + shift, (r.Top + r.Bottom - glyph->GetHeight()) / 2 + shift,
                 glyph);
}

void TlkCustomLookAndFeelPainter::PaintIndicatorImage(TlkCanvas* canvas, const win::TRect& rect,
                                                      int32_t kind) const {
    // Only kinds 1 to 5 that the list actually holds are drawn, and the list must exist. Kind k
    // draws image k-1, centred. For a 20-pixel rect and a 12-pixel image, x is 4.
    vcl::TCustomImageList* images = LookAndFeelIndicatorImages();
    if (kind < 1 || kind > 5 || !images || kind > images->GetCount())
        return;
    images->Draw(canvas->GetCanvas(), (rect.Left + rect.Right - images->GetWidth()) / 2,
                 (rect.Top + rect.Bottom - images->GetHeight()) / 2, kind - 1);
}

void TlkCustomLookAndFeelPainter::PaintIndicatorHeader(TlkCanvas* canvas, const win::TRect& rect, TColor backColor,
                                                       TColor textColor, int32_t kind) const {
    // A header with no text, borders on every side and the normal state, with the indicator image
    // drawn over it.
    TlkPaintText text;
    text.BkColor = backColor;
    text.TextColor = textColor;
    PaintHeader(canvas, rect, rect, 0, lkbAll, cxbsNormal, text);
    PaintIndicatorImage(canvas, rect, kind);
}

void TlkCustomLookAndFeelPainter::PaintIndicatorCell(TlkCanvas* canvas, const win::TRect& rect, TColor backColor,
                                                     TColor textColor, int32_t kind) const {
    TlkPaintText text;
    text.BkColor = backColor;
    text.TextColor = textColor;
    PaintHeaderCell(canvas, rect, rect, lkbAll, cxbsNormal, text);
    PaintIndicatorImage(canvas, rect, kind);
}

void TlkCustomLookAndFeelPainter::PaintHeaderArrows(TlkCanvas* canvas, const win::TRect& rect,
                                                    TlkHeaderArrows arrows) const {
    win::TRect r = rect;
    // The arrow band starts below the container border plus one pixel and ends one pixel above the
    // bottom.
    r.Top += ContainerBorderWidth() + 1;
    r.Bottom -= 1;
    // A triangle of odd height, about half the rect's, at each edge asked for.
    int32_t height = (r.Bottom - r.Top) / 2;
    if (height % 2 == 0)
        --height;
    // Gives up on rects too short to hold a one-pixel triangle.
    if (height <= 0)
        return;
    // With Top 2 and Bottom 19 after the insets, height is 8, made 7. That gives depth 4, top 7
    // and mid 10. The left arrow's tip is 2 pixels in, and the right arrow's tip is 3 pixels in
    // from Right.
    const int32_t depth = height / 2 + 1, top = (r.Top + r.Bottom - height) / 2, mid = top + height / 2;
    if (arrows & haLeft) {
        const int32_t left = r.Left + 2;
        FillTriangle(canvas, {{{left, mid}, {left + depth - 1, top}, {left + depth - 1, top + height - 1}}},
                     vcl::clWindowText);
    }
    if (arrows & haRight) {
        const int32_t right = r.Right - 3;
        FillTriangle(canvas, {{{right, mid}, {right - depth + 1, top}, {right - depth + 1, top + height - 1}}},
                     vcl::clWindowText);
    }
}

void TlkCustomLookAndFeelPainter::PaintHeaderWithArrows(TlkCanvas* canvas, const win::TRect& rect,
                                                        const win::TRect& textRect, TlkHeaderNeighbours neighbours,
                                                        TlkHeaderArrows arrows, const TlkPaintText& text) const {
    PaintHeader(canvas, rect, textRect, neighbours, lkbAll, cxbsNormal, text);
    PaintHeaderArrows(canvas, rect, arrows);
}

void TlkCustomLookAndFeelPainter::PaintFramedArea(TlkCanvas* canvas, const win::TRect& rect) const {
    PaintContainerBorder(canvas, rect);
}

const TlkCustomLookAndFeelPainter* CustomLookAndFeelPainter() {
    // Built on the first call; every later call returns the same instance.
    static const TlkCustomLookAndFeelPainter painter;
    return &painter;
}

vcl::TCustomImageList* LookAndFeelIndicatorImages() { return IndicatorImages.get(); }

// Index 1 holds the pressed checker. This is null before CreatePainterResources or after
// FreeCheckerBitmaps.
vcl::TBitmap* ScrollBarCheckerBitmap(bool pressed) { return CheckerBitmaps[pressed ? 1 : 0].get(); }

// Pinned gives the LK_AUTOHIDEON glyph and unpinned gives LK_AUTOHIDEOFF; both are null once
// freed.
vcl::TBitmap* AutoHideGlyph(bool pinned) { return AutoHideGlyphs[pinned ? 0 : 1].get(); }

void CreatePainterResources() {
    static const char* const indicators[] = {"LK_ARROWBITMAP", "LK_EDITBITMAP", "LK_INSERTBITMAP",
                                             "LK_MULTIDOTBITMAP", "LK_MULTIARROWBITMAP"};
    // The first bitmap is loaded only for its size, which becomes the size of every image in the
    // list.
    vcl::TBitmap first;
    first.LoadFromResourceName(indicators[0]);
    IndicatorImages = std::make_unique<vcl::TCustomImageList>(nullptr, first.GetWidth(), first.GetHeight());
    // Images are added in array order, so image i serves indicator kind i+1 in
    // PaintIndicatorImage. White in each bitmap is treated as transparent.
    for (const char* name : indicators) {
        vcl::TBitmap image;
        image.LoadFromResourceName(name);
        IndicatorImages->AddMasked(&image, vcl::clWhite);
    }
    // Calling this again replaces each resource, and the unique pointers free the previous ones.
    RefreshScrollBarCheckers();
    AutoHideGlyphs[0] = LoadGlyph("LK_AUTOHIDEON");
    AutoHideGlyphs[1] = LoadGlyph("LK_AUTOHIDEOFF");
}

void RefreshScrollBarCheckers() {
    // Each call builds two new 8 by 8 checkers and frees the old ones: a light one for the normal
    // track and a dark one for the pressed track.
    CheckerBitmaps[0] = MakeChecker(vcl::clBtnHighlight, vcl::clBtnFace);
    CheckerBitmaps[1] = MakeChecker(vcl::cl3DDkShadow, vcl::clBlack);
}

void FreeAutoHideGlyphs() {
    AutoHideGlyphs[0].reset();
    AutoHideGlyphs[1].reset();
}

void FreeCheckerBitmaps() {
    CheckerBitmaps[0].reset();
    CheckerBitmaps[1].reset();
}

void FreeIndicatorImages() { IndicatorImages.reset(); }

} // namespace lookandfeel
