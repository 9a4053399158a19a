// The look-and-feel painters: the parts of the library's own controls (buttons, arrows, check and radio
// boxes, expand boxes, headers, tabs, borders, the five parts of the owner-drawn scroll bar) in the Standard,
// Flat, UltraFlat, Office11 and WinXP styles. A painter family has no state and exactly one immutable
// instance (its TlkLookAndFeelPainterClass); a family that uses another family's behaviour calls that
// family's instance. The operations are in the order of their slots; the base class gives the defaults.
#pragma once

#include "lookandfeel/lkGraphics.h"
#include "lookandfeel/xbThemeManager.h"
#include "platform/vcl/GraphicsObjects.h"
#include "platform/win/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vcl {
// These declarations are enough because this header uses these library types only through
// pointers: the text font, the indicator image list and the checker and glyph bitmaps.
class TBitmap;
class TCustomImageList;
class TFont;
} // namespace vcl

namespace lookandfeel {

// What Style answers.
using TlkPainterStyle = uint8_t;
// The Style values do not follow the class hierarchy. WinXP answers psNative, and Office11 answers
// psOffice11 even though it derives from UltraFlat.
constexpr TlkPainterStyle psFlat = 0, psStandard = 1, psUltraFlat = 2, psNative = 3, psOffice11 = 4;

// The state a part is painted in; the default state is that of a dialog's default button.
using TlkButtonState = uint8_t;
// cxbsDefault is 0, so a zero-initialised TlkButtonState means the default-button state, not
// cxbsNormal. Several painters single it out: each family's inline ButtonBorderWidth gives it one
// more pixel.
constexpr TlkButtonState cxbsDefault = 0, cxbsNormal = 1, cxbsHot = 2, cxbsPressed = 3, cxbsDisabled = 4;

using TlkArrowDirection = uint8_t;
// PaintArrowGlyph, PaintArrowButton and PaintArrowForState take these directions. ArrowThemeState
// maps a direction together with a button state for the WinXP painter.
constexpr TlkArrowDirection adUp = 0, adDown = 1, adLeft = 2, adRight = 3;

// The parts of a scroll bar: its arrows (top or left first), the thumb, the tracks before and after it.
using TlkScrollBarPart = uint8_t;
// The values start at 1, so no scroll-bar part has the value 0. PaintScrollBarPart receives one of
// these together with the rect of that part.
constexpr TlkScrollBarPart sbpLineUp = 1, sbpLineDown = 2, sbpThumbnail = 3, sbpPageUp = 4, sbpPageDown = 5;

// A header's neighbours.
using TlkHeaderNeighbours = uint8_t;
// These are bit flags: a header with neighbours on both sides passes nLeft | nRight, which is 3.
// HeaderVisibleSides and HeaderOuterBounds take the combination.
constexpr TlkHeaderNeighbours nLeft = 1, nRight = 2;

// The side arrows of a header: left, right or both.
using TlkHeaderArrows = uint8_t;
// haBoth equals haLeft | haRight (1 | 2 = 3), so a value can be tested bit by bit for each side.
constexpr TlkHeaderArrows haLeft = 1, haRight = 2, haBoth = 3;

// Where TlkPaintText places its text inside the text rect. These are plain enums, unlike the
// uint8_t constant sets above.
enum TlkHorzAlignment { lhaLeft, lhaRight, lhaCenter };
enum TlkVertAlignment { lvaTop, lvaBottom, lvaCenter };

// Draws a part's content itself; answers whether it did (the painter then draws no background).
using TlkCustomDrawEvent = std::function<bool(TlkCanvas* canvas, const win::TRect& rect)>;

// The text of a content, header or panel and how it is drawn.
struct TlkPaintText {
    // Empty by default. Calling an empty std::function throws std::bad_function_call, so it has to
    // be tested before it is invoked.
    TlkCustomDrawEvent CustomDraw;
    // The two colours default to the system button face and button text, so an untouched
    // TlkPaintText paints like a plain button face.
    TColor BkColor = vcl::clBtnFace;
    TColor TextColor = vcl::clBtnText;
    vcl::TFont* Font = nullptr; // the canvas's font when null
    std::string Text;
    TlkHorzAlignment HorzAlign = lhaLeft;
    TlkVertAlignment VertAlign = lvaCenter;
    // Both flags start false, so by default the text is drawn on one line and gets no ellipsis.
    bool MultiLine = false;
    bool EndEllipsis = false;
};

// Each operation is virtual, and each family overrides only the slots it changes. Copying is
// deleted, and the constructor is protected, so only derived classes and the friend factory
// functions can make an instance. Callers hold painters as const pointers to this base.
class TlkCustomLookAndFeelPainter {
public:
    // Deleting copy construction and assignment keeps every use going through the pointer a
    // factory returns.
    TlkCustomLookAndFeelPainter(const TlkCustomLookAndFeelPainter&) = delete;
    TlkCustomLookAndFeelPainter& operator=(const TlkCustomLookAndFeelPainter&) = delete;
    // The destructor is virtual because instances are reached through base-class pointers.
    virtual ~TlkCustomLookAndFeelPainter() = default;
    // The family's class name ("TlkStandardLookAndFeelPainter").
    virtual const char* ClassName() const { return "TlkCustomLookAndFeelPainter"; }

    // None of the families below overrides PaintDropDownArrow, so each style draws the drop-down
    // arrow with this default.
    virtual void PaintDropDownArrow(TlkCanvas* canvas, const win::TRect& rect, TColor color) const;
    // Office11 is the only family that overrides PaintContent.
    virtual void PaintContent(TlkCanvas* canvas, const win::TRect& rect, const TlkPaintText& text,
                              const win::TRect& textRect) const;
    // ContentBounds and ContentTextBounds are overridden by no family, so each style derives the
    // content and text rects from the given rect in the same way.
    virtual win::TRect ContentBounds(const win::TRect& rect) const;
    virtual win::TRect ContentTextBounds(const win::TRect& rect) const;
    // The base also answers psStandard, so Style alone cannot tell the base instance from the
    // Standard one; ClassName can.
    virtual TlkPainterStyle Style() const { return psStandard; }

    // These are forty-eight numbered colour slots with out-of-line defaults. Standard overrides
    // slot 41; UltraFlat overrides 8 and 39; WinXP overrides 8, 39 and 41. Office11 overrides
    // seventeen slots, and some of them just forward to another slot, for example 19 to 26 and 28
    // to 24.
    virtual TColor PainterColor1() const;
    virtual TColor PainterColor2() const;
    virtual TColor PainterColor3() const;
    virtual TColor PainterColor4() const;
    virtual TColor PainterColor5() const;
    virtual TColor PainterColor6() const;
    virtual TColor PainterColor7() const;
    virtual TColor PainterColor8() const;
    virtual TColor PainterColor9() const;
    virtual TColor PainterColor10() const;
    virtual TColor PainterColor11() const;
    virtual TColor PainterColor12() const;
    virtual TColor PainterColor13() const;
    virtual TColor PainterColor14() const;
    virtual TColor PainterColor15() const;
    virtual TColor PainterColor16() const;
    virtual TColor PainterColor17() const;
    // Office11 forwards slot 48 to slot 46, so those two slots always give the same colour in that
    // style.
    virtual TColor PainterColor18() const;
    virtual TColor PainterColor19() const;
    virtual TColor PainterColor20() const;
    virtual TColor PainterColor21() const;
    virtual TColor PainterColor22() const;
    virtual TColor PainterColor23() const;
    virtual TColor PainterColor24() const;
    virtual TColor PainterColor25() const;
    virtual TColor PainterColor26() const;
    virtual TColor PainterColor27() const;
    virtual TColor PainterColor28() const;
    virtual TColor PainterColor29() const;
    virtual TColor PainterColor30() const;
    virtual TColor PainterColor31() const;
    virtual TColor PainterColor32() const;
    virtual TColor PainterColor33() const;
    virtual TColor PainterColor34() const;
    virtual TColor PainterColor35() const;
    virtual TColor PainterColor36() const;
    virtual TColor PainterColor37() const;
    virtual TColor PainterColor38() const;
    virtual TColor PainterColor39() const;
    virtual TColor PainterColor40() const;
    virtual TColor PainterColor41() const;
    virtual TColor PainterColor42() const;
    virtual TColor PainterColor43() const;
    virtual TColor PainterColor44() const;
    virtual TColor PainterColor45() const;
    virtual TColor PainterColor46() const;
    virtual TColor PainterColor47() const;
    virtual TColor PainterColor48() const;

    // PaintArrowGlyph takes a colour, while PaintArrowButton and PaintArrowForState take a button
    // state. Of the three, only PaintArrowButton is overridden, and only by WinXP.
    virtual void PaintArrowGlyph(TlkCanvas* canvas, const win::TRect& rect, TColor color,
                                 TlkArrowDirection direction) const;
    virtual void PaintArrowButton(TlkCanvas* canvas, const win::TRect& rect, bool asButton,
                                  TlkArrowDirection direction, TlkButtonState state) const;
    // Only WinXP overrides PaintButtonFace.
    virtual void PaintButtonFace(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state) const;
    virtual void PaintArrowForState(TlkCanvas* canvas, const win::TRect& rect, TlkArrowDirection direction,
                                    TlkButtonState state) const;
    // The border of a custom control with a single border.
    virtual int32_t ContainerBorderWidth() const { return 0; }
    // The base draws nothing here, which matches its ContainerBorderWidth of 0. Standard reserves
    // 2 pixels, and Flat and UltraFlat reserve 1. Office11 keeps UltraFlat's width but draws its
    // own border, and WinXP computes its width out of line.
    virtual void PaintContainerBorder(TlkCanvas* canvas, const win::TRect& rect) const {}
    // The base answers 0 for every state. Standard answers 3 for cxbsDefault and 2 otherwise;
    // Flat, UltraFlat and Office11 answer 2 and 1. In each of those styles a default button's
    // border is therefore one pixel wider than any other button's.
    virtual int32_t ButtonBorderWidth(TlkButtonState state) const { return 0; }
    // UltraFlat, Office11 and WinXP override the face colour; Standard and Flat use this default.
    virtual TColor ButtonFaceColor(TlkButtonState state) const;
    // Only UltraFlat and WinXP override this; Office11 inherits UltraFlat's focus bounds.
    virtual win::TRect ButtonFocusBounds(TlkCanvas* canvas, const win::TRect& rect) const;
    // The margins around the button of the index in a group of count buttons.
    virtual win::TRect ButtonGroupMargins(int32_t count, int32_t index) const;
    // Standard and Flat answer 1 for both ButtonContentOffset and PressedContentShift. UltraFlat
    // and WinXP answer 2 and 0, so in those styles, and in Office11, a pressed button's content
    // gets no shift.
    virtual int32_t ButtonContentOffset() const { return 0; }
    virtual int32_t PressedContentShift() const { return 0; }
    virtual TColor ButtonTextColor(TlkButtonState state) const;
    // UltraFlat answers cxbsNormal for every state, and Office11 inherits that, so in those styles
    // a glyph is painted in the normal state even on a disabled or pressed button.
    virtual TlkButtonState ButtonGlyphState(TlkButtonState state) const { return state; }
    // Only WinXP overrides PaintButton.
    virtual void PaintButton(TlkCanvas* canvas, const win::TRect& rect, TColor textColor, TColor faceColor,
                             bool withFrame, TlkButtonState state, const std::string& caption) const;
    // index is the button's place in a group of count buttons, as in ButtonGroupMargins. Only
    // UltraFlat overrides this method, and Office11 inherits UltraFlat's version.
    virtual void PaintGroupedButton(TlkCanvas* canvas, const win::TRect& rect, TColor frameColor, int32_t index,
                                    int32_t count, TlkButtonState state) const;
    // This default draws nothing. Each of the five families overrides it, Office11 with its own
    // version rather than UltraFlat's.
    virtual void PaintButtonFrame(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state) const {}
    // Only UltraFlat draws a hot frame; Office11 inherits that version.
    virtual void PaintHotFrame(TlkCanvas* canvas, const win::TRect& rect, bool hot, bool focused) const {}
    // This default draws nothing, and each of the five families overrides it.
    virtual void PaintExpandBox(TlkCanvas* canvas, const win::TRect& rect, TColor faceColor, bool expanded) const {}
    // The base answers true; Office11 and WinXP answer false.
    virtual bool ExpandBoxDrawnFirst() const { return true; }
    virtual void PaintGroupExpandButton(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state,
                                        bool expanded) const;
    // Office11 and WinXP override the plus-minus box.
    virtual void PaintPlusMinusBox(TlkCanvas* canvas, const win::TRect& rect, TColor faceColor, TColor frameColor,
                                   bool expanded) const;
    // The base answers 0. Standard answers 12, and Flat and UltraFlat answer 11, which Office11
    // inherits. WinXP computes its size out of line.
    virtual int32_t ExpandBoxSize() const { return 0; }
    // The base size is 15; only WinXP computes another size, and only WinXP overrides the hit test
    // below.
    virtual int32_t GroupExpandButtonSize() const { return 15; }
    // UltraFlat and WinXP answer true, and Office11 inherits UltraFlat's true.
    virtual bool ShowsHotState() const { return false; }
    virtual bool IsPointInGroupExpandButton(const win::TRect& rect, win::TPoint point) const;
    // The base answers 9. Office11 ties this value to ExpandBoxSize, which it inherits from
    // UltraFlat, so in Office11 it is 11.
    virtual int32_t ExpandBoxAreaSize() const { return 9; }
    // Only WinXP overrides the check border width and the check mark; only Office11 overrides the
    // check back colour.
    virtual int32_t CheckBorderWidth() const { return 2; }
    virtual TColor CheckBackColor(TlkButtonState state) const;
    virtual void PaintCheckMark(TlkCanvas* canvas, const win::TRect& rect, TColor color, bool checked,
                                TlkButtonState state) const;
    // This default draws nothing. Standard, Flat, UltraFlat and WinXP override it, and Office11
    // inherits UltraFlat's version.
    virtual void PaintCheckFrame(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state) const {}
    // No family overrides PaintCheckBox or PaintCheckBoxOnly.
    virtual void PaintCheckBox(TlkCanvas* canvas, const win::TRect& rect, bool checked, TlkButtonState state) const;
    // The radio button is placed at x and y rather than in a rect. Only WinXP overrides this
    // method.
    virtual void PaintRadioButton(TlkCanvas* canvas, int32_t x, int32_t y, bool checked, TlkButtonState state,
                                  bool focused, bool highlighted, TColor backColor) const;
    // The last-header flag is read by the WinXP painter only.
    virtual void PaintHeader(TlkCanvas* canvas, const win::TRect& rect, const win::TRect& textRect,
                             TlkHeaderNeighbours neighbours, TlkBorders sides, TlkButtonState state,
                             const TlkPaintText& text, bool isLast = false) const;
    // PaintHeaderCell also takes isLast with a default of false. Only UltraFlat overrides it, and
    // Office11 inherits that version.
    virtual void PaintHeaderCell(TlkCanvas* canvas, const win::TRect& rect, const win::TRect& textRect,
                                 TlkBorders sides, TlkButtonState state, const TlkPaintText& text,
                                 bool isLast = false) const;
    // This default draws nothing. Standard, Flat, UltraFlat and Office11 override it, and WinXP
    // inherits Standard's version.
    virtual void PaintHeaderFrame(TlkCanvas* canvas, const win::TRect& rect, TlkHeaderNeighbours neighbours,
                                  TlkBorders sides) const {}
    // WinXP overrides this with an empty body and also answers false from InvertsPressedHeader.
    virtual void PaintHeaderPressed(TlkCanvas* canvas, const win::TRect& rect) const;
    // Office11 and WinXP override PaintHeaderSection. UltraFlat overrides
    // PaintHeaderSectionContent, and no family overrides PaintHeaderSectionText.
    virtual void PaintHeaderSection(TlkCanvas* canvas, const win::TRect& rect, const win::TRect& textRect,
                                    TlkButtonState state, TlkBorders sides, const TlkPaintText& text) const;
    virtual void PaintHeaderSectionFrame(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state,
                                         TlkBorders sides) const {}
    virtual void PaintHeaderSectionContent(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state,
                                           const TlkPaintText& text) const;
    virtual void PaintHeaderSectionText(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state,
                                        const TlkPaintText& text) const;
    // The base mark size is 0 by 0. Standard and Flat use 8 by 7, while UltraFlat and WinXP use 7
    // by 8, which Office11 inherits. Each of the five families draws its own mark.
    virtual void PaintHeaderMark(TlkCanvas* canvas, const win::TRect& rect, bool pointingUp) const {}
    // Only UltraFlat derives the visible sides from the neighbours. Office11 sets the answer back
    // to all sides.
    virtual TlkBorders HeaderVisibleSides(TlkHeaderNeighbours neighbours) const { return lkbAll; }
    // The base answers 0, and Standard, Flat and UltraFlat answer 1. WinXP computes the width out
    // of line, and its HeaderSectionFrameWidth forwards to this method for every state.
    virtual int32_t HeaderFrameWidth() const { return 0; }
    // HeaderOuterBounds and HeaderInnerBounds are overridden by no family, so the styles differ in
    // these rects only through the widths they answer.
    virtual win::TRect HeaderOuterBounds(const win::TRect& rect, TlkHeaderNeighbours neighbours,
                                         TlkBorders sides) const;
    virtual win::TRect HeaderInnerBounds(const win::TRect& rect, TlkBorders sides) const;
    virtual bool InvertsPressedHeader() const { return true; }
    virtual int32_t HeaderHeightForText(int32_t textHeight) const;
    // The base answers 1 for every state. Standard answers 1 only for cxbsPressed and 2 otherwise,
    // so a pressed section gets a frame one pixel thinner.
    virtual int32_t HeaderSectionFrameWidth(TlkButtonState state) const { return 1; }
    virtual win::TRect HeaderSectionTextRect(const win::TRect& bounds, TlkButtonState state) const;
    // Only WinXP overrides the content rect; no family overrides HeaderSectionTextRect,
    // HeaderHeightForText or HeaderWidthForText.
    virtual win::TRect HeaderSectionContentRect(const win::TRect& rect, TlkButtonState state) const;
    virtual int32_t HeaderWidthForText(TlkCanvas* canvas, TlkBorders sides, vcl::TFont* font,
                                       const std::string& text) const;
    // Office11 and WinXP answer true.
    virtual bool HeaderMarkOnContent() const { return false; }
    // HeaderMarkAreaSize is computed out of line and overridden by no family, unlike
    // HeaderMarkSize, which the families set inline.
    virtual win::TSize HeaderMarkAreaSize() const;
    virtual win::TSize HeaderMarkSize() const { return {0, 0}; }
    // Only WinXP overrides the sunken text panel.
    virtual void PaintSunkenTextPanel(TlkCanvas* canvas, const win::TRect& rect, const TlkPaintText& text) const;
    // UltraFlat answers only the right and bottom sides, and Office11 inherits that.
    virtual TlkBorders BorderLineSides() const { return lkbAll; }
    // Base widths are 0 for RaisedBorderWidth, ContentFrameWidth and ContentFrameGap. Standard and
    // Flat answer 1, 1 and 1; UltraFlat answers 1, 1 and 2; WinXP answers 1 for the raised border
    // and the gap and computes ContentFrameWidth.
    virtual int32_t RaisedBorderWidth() const { return 0; }
    virtual int32_t ContentFrameWidth() const { return 0; }
    virtual int32_t ContentFrameGap() const { return 0; }
    // Only WinXP answers false.
    virtual bool PaintsBorderLines() const { return true; }
    // Only Office11 changes the colour, to its dark separator colour.
    virtual TColor BorderLineColor() const { return vcl::clBtnShadow; }
    virtual int32_t BorderLineWidth() const { return 1; }
    // These defaults draw nothing. Standard, Flat and UltraFlat override both; Office11 inherits
    // UltraFlat's, and WinXP overrides only the raised border, keeping Standard's sunken one.
    virtual void PaintRaisedBorder(TlkCanvas* canvas, const win::TRect& rect) const {}
    virtual void PaintSunkenBorder(TlkCanvas* canvas, const win::TRect& rect) const {}
    // PaintBorderLine is overridden by no family.
    virtual void PaintBorderLine(TlkCanvas* canvas, const win::TRect& rect) const;
    virtual void PaintCheckBoxOnly(TlkCanvas* canvas, const win::TRect& rect, bool checked,
                                   TlkButtonState state) const;
    // Only WinXP overrides the close button.
    virtual void PaintCloseButton(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state) const;
    // This default draws nothing. Standard, Flat, UltraFlat and WinXP override it, and Office11
    // inherits UltraFlat's version.
    virtual void PaintDropDownButton(TlkCanvas* canvas, const win::TRect& rect, bool active,
                                     TlkButtonState state) const {}
    // Sizes are given as width and height. CheckBoxSize is 13 by 13 here, and only WinXP computes
    // another.
    virtual win::TSize CheckBoxSize() const { return {13, 13}; }
    // UltraFlat answers 16 by 15, which Office11 inherits. WinXP computes its close-button size
    // out of line.
    virtual win::TSize CloseButtonSize() const { return {16, 14}; }
    // The base drop-down size has a height of 0, and no family overrides this size or
    // ShowsDropDownButton.
    virtual win::TSize DropDownButtonSize() const { return {15, 0}; }
    virtual bool ShowsDropDownButton() const { return true; }
    virtual win::TSize ExtraButtonSizeA() const { return {16, 14}; }
    virtual win::TSize ExtraButtonSizeB() const { return {16, 14}; }
    // The base glyph size is 13 by 13. UltraFlat answers 12 by 12, which Office11 inherits, and
    // WinXP answers 15 by 15.
    virtual win::TSize ExtraGlyphSize() const { return {13, 13}; }
    // Only WinXP computes another auto-hide button size and overrides PaintAutoHideButton.
    virtual win::TSize AutoHideButtonSize() const { return {16, 14}; }
    virtual win::TSize ExtraButtonSizeC() const { return {16, 14}; }
    // Only WinXP overrides PaintPlusButton; Standard and Flat override PaintPlusGlyph.
    virtual void PaintPlusButton(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state) const;
    virtual void PaintPlusGlyph(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state) const;
    virtual void PaintAutoHideButton(TlkCanvas* canvas, const win::TRect& rect, TColor color, bool pinned,
                                     TlkButtonState state) const;
    // A tab; sides are those it has no neighbour on.
    virtual void PaintTab(TlkCanvas* canvas, const win::TRect& rect, const win::TRect& textRect,
                          TlkButtonState state, bool vertical, TlkBorders sides, bool selected,
                          const TlkPaintText& text) const {}
    // One edge line (0-3) of a tab.
    virtual void PaintTabFrame(TlkCanvas* canvas, const win::TRect& rect, bool vertical, TlkBorders sides,
                               int32_t edge) const {}
    // This default draws nothing. Standard, Flat, UltraFlat and WinXP override the strip and the
    // tab frame, and Office11 inherits UltraFlat's versions.
    virtual void PaintTabStrip(TlkCanvas* canvas, const win::TRect& rect, bool vertical, TlkBorders sides) const {}
    // Both insets are 0 except in WinXP, which computes them.
    virtual int32_t TabInsetX() const { return 0; }
    virtual int32_t TabInsetY() const { return 0; }
    // The base answers 0. Every family that overrides this answers 1 whatever the value of
    // vertical.
    virtual int32_t TabFrameWidth(bool vertical) const { return 0; }
    // Kind 1-5 draws indicator image kind - 1; other kinds no image.
    virtual void PaintIndicatorHeader(TlkCanvas* canvas, const win::TRect& rect, TColor backColor,
                                      TColor textColor, int32_t kind) const;
    // PaintIndicatorCell is overridden by no family; only WinXP overrides the indicator header.
    virtual void PaintIndicatorCell(TlkCanvas* canvas, const win::TRect& rect, TColor backColor, TColor textColor,
                                    int32_t kind) const;
    virtual bool IndicatorVisible() const { return true; }
    // The base draws nothing, and each of the five families overrides it. part is one of the sbp
    // constants, and horizontal gives the bar's orientation.
    virtual void PaintScrollBarPart(TlkCanvas* canvas, bool horizontal, TlkButtonState state,
                                    TlkScrollBarPart part, const win::TRect& rect) const {}
    // Standard, Office11 and WinXP override this method; Flat and UltraFlat fall back to this
    // default.
    virtual void PaintHeaderWithArrows(TlkCanvas* canvas, const win::TRect& rect, const win::TRect& textRect,
                                       TlkHeaderNeighbours neighbours, TlkHeaderArrows arrows,
                                       const TlkPaintText& text) const;
    // Only Office11 overrides PaintFramedArea.
    virtual void PaintFramedArea(TlkCanvas* canvas, const win::TRect& rect) const;
    // This default draws nothing. Standard, Flat, UltraFlat and WinXP override it, and Office11
    // inherits UltraFlat's version.
    virtual void PaintEdgedStrip(TlkCanvas* canvas, const win::TRect& rect, bool horizontal, TColor fill) const {}

protected:
    // The constructor is protected, so only subclasses and the friend factory can create a
    // painter.
    TlkCustomLookAndFeelPainter() = default;
    // The side arrows of PaintHeaderWithArrows.
    void PaintHeaderArrows(TlkCanvas* canvas, const win::TRect& rect, TlkHeaderArrows arrows) const;
    // kind follows PaintIndicatorHeader's rule: kinds 1 to 5 choose an image, and other kinds draw
    // nothing.
    void PaintIndicatorImage(TlkCanvas* canvas, const win::TRect& rect, int32_t kind) const;
    friend const TlkCustomLookAndFeelPainter* CustomLookAndFeelPainter();
};

// Standard is also the base of WinXP, so WinXP keeps every Standard override it does not replace,
// for example PaintSunkenBorder and PaintHeaderFrame.
class TlkStandardLookAndFeelPainter : public TlkCustomLookAndFeelPainter {
public:
    const char* ClassName() const override { return "TlkStandardLookAndFeelPainter"; }
    TlkPainterStyle Style() const override { return psStandard; }
    TColor PainterColor41() const override { return vcl::clWindow; }
    int32_t ContainerBorderWidth() const override { return 2; }
    void PaintContainerBorder(TlkCanvas* canvas, const win::TRect& rect) const override;
    int32_t ButtonBorderWidth(TlkButtonState state) const override { return state == cxbsDefault ? 3 : 2; }
    int32_t ButtonContentOffset() const override { return 1; }
    int32_t PressedContentShift() const override { return 1; }
    void PaintButtonFrame(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state) const override;
    void PaintGroupExpandButton(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state,
                                bool expanded) const override;
    void PaintExpandBox(TlkCanvas* canvas, const win::TRect& rect, TColor faceColor, bool expanded) const override;
    int32_t ExpandBoxSize() const override { return 12; }
    void PaintCheckFrame(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state) const override;
    void PaintHeaderFrame(TlkCanvas* canvas, const win::TRect& rect, TlkHeaderNeighbours neighbours,
                          TlkBorders sides) const override;
    void PaintHeaderSectionFrame(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state,
                                 TlkBorders sides) const override;
    void PaintHeaderMark(TlkCanvas* canvas, const win::TRect& rect, bool pointingUp) const override;
    int32_t HeaderFrameWidth() const override { return 1; }
    int32_t HeaderSectionFrameWidth(TlkButtonState state) const override { return state == cxbsPressed ? 1 : 2; }
    win::TSize HeaderMarkSize() const override { return {8, 7}; }
    int32_t RaisedBorderWidth() const override { return 1; }
    int32_t ContentFrameWidth() const override { return 1; }
    int32_t ContentFrameGap() const override { return 1; }
    void PaintRaisedBorder(TlkCanvas* canvas, const win::TRect& rect) const override;
    void PaintSunkenBorder(TlkCanvas* canvas, const win::TRect& rect) const override;
    void PaintDropDownButton(TlkCanvas* canvas, const win::TRect& rect, bool active,
                             TlkButtonState state) const override;
    void PaintPlusGlyph(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state) const override;
    void PaintTabFrame(TlkCanvas* canvas, const win::TRect& rect, bool vertical, TlkBorders sides,
                       int32_t edge) const override;
    void PaintTabStrip(TlkCanvas* canvas, const win::TRect& rect, bool vertical, TlkBorders sides) const override;
    int32_t TabFrameWidth(bool vertical) const override { return 1; }
    void PaintScrollBarPart(TlkCanvas* canvas, bool horizontal, TlkButtonState state, TlkScrollBarPart part,
                            const win::TRect& rect) const override;
    void PaintHeaderWithArrows(TlkCanvas* canvas, const win::TRect& rect, const win::TRect& textRect,
                               TlkHeaderNeighbours neighbours, TlkHeaderArrows arrows,
                               const TlkPaintText& text) const override;
    void PaintEdgedStrip(TlkCanvas* canvas, const win::TRect& rect, bool horizontal, TColor fill) const override;

protected:
    // Standard's constructor is protected rather than private so that WinXP can derive from it.
    TlkStandardLookAndFeelPainter() = default;
    friend const TlkCustomLookAndFeelPainter* StandardLookAndFeelPainter();
};

class TlkFlatLookAndFeelPainter : public TlkCustomLookAndFeelPainter {
public:
    const char* ClassName() const override { return "TlkFlatLookAndFeelPainter"; }
    TlkPainterStyle Style() const override { return psFlat; }
    int32_t ContainerBorderWidth() const override { return 1; }
    void PaintContainerBorder(TlkCanvas* canvas, const win::TRect& rect) const override;
    int32_t ButtonBorderWidth(TlkButtonState state) const override { return state == cxbsDefault ? 2 : 1; }
    int32_t ButtonContentOffset() const override { return 1; }
    int32_t PressedContentShift() const override { return 1; }
    void PaintButtonFrame(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state) const override;
    void PaintExpandBox(TlkCanvas* canvas, const win::TRect& rect, TColor faceColor, bool expanded) const override;
    int32_t ExpandBoxSize() const override { return 11; }
    void PaintCheckFrame(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state) const override;
    void PaintHeaderFrame(TlkCanvas* canvas, const win::TRect& rect, TlkHeaderNeighbours neighbours,
                          TlkBorders sides) const override;
    void PaintHeaderSectionFrame(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state,
                                 TlkBorders sides) const override;
    void PaintHeaderMark(TlkCanvas* canvas, const win::TRect& rect, bool pointingUp) const override;
    int32_t HeaderFrameWidth() const override { return 1; }
    win::TSize HeaderMarkSize() const override { return {8, 7}; }
    int32_t RaisedBorderWidth() const override { return 1; }
    int32_t ContentFrameWidth() const override { return 1; }
    int32_t ContentFrameGap() const override { return 1; }
    void PaintRaisedBorder(TlkCanvas* canvas, const win::TRect& rect) const override;
    void PaintSunkenBorder(TlkCanvas* canvas, const win::TRect& rect) const override;
    void PaintDropDownButton(TlkCanvas* canvas, const win::TRect& rect, bool active,
                             TlkButtonState state) const override;
    void PaintPlusGlyph(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state) const override;
    void PaintTabFrame(TlkCanvas* canvas, const win::TRect& rect, bool vertical, TlkBorders sides,
                       int32_t edge) const override;
    void PaintTabStrip(TlkCanvas* canvas, const win::TRect& rect, bool vertical, TlkBorders sides) const override;
    int32_t TabFrameWidth(bool vertical) const override { return 1; }
    void PaintScrollBarPart(TlkCanvas* canvas, bool horizontal, TlkButtonState state, TlkScrollBarPart part,
                            const win::TRect& rect) const override;
    void PaintEdgedStrip(TlkCanvas* canvas, const win::TRect& rect, bool horizontal, TColor fill) const override;

protected:
    TlkFlatLookAndFeelPainter() = default;
    friend const TlkCustomLookAndFeelPainter* FlatLookAndFeelPainter();
};

// UltraFlat adds four colour virtuals of its own after its overrides. Office11 derives from
// UltraFlat and replaces three of them.
class TlkUltraFlatLookAndFeelPainter : public TlkCustomLookAndFeelPainter {
public:
    const char* ClassName() const override { return "TlkUltraFlatLookAndFeelPainter"; }
    TlkPainterStyle Style() const override { return psUltraFlat; }
    TColor PainterColor8() const override;
    TColor PainterColor39() const override { return vcl::clBtnShadow; }
    int32_t ContainerBorderWidth() const override { return 1; }
    void PaintContainerBorder(TlkCanvas* canvas, const win::TRect& rect) const override;
    int32_t ButtonBorderWidth(TlkButtonState state) const override { return state == cxbsDefault ? 2 : 1; }
    TColor ButtonFaceColor(TlkButtonState state) const override;
    win::TRect ButtonFocusBounds(TlkCanvas* canvas, const win::TRect& rect) const override;
    win::TRect ButtonGroupMargins(int32_t count, int32_t index) const override;
    TColor ButtonTextColor(TlkButtonState state) const override;
    TlkButtonState ButtonGlyphState(TlkButtonState state) const override { return cxbsNormal; }
    int32_t ButtonContentOffset() const override { return 2; }
    int32_t PressedContentShift() const override { return 0; }
    void PaintButtonFrame(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state) const override;
    void PaintGroupedButton(TlkCanvas* canvas, const win::TRect& rect, TColor frameColor, int32_t index,
                            int32_t count, TlkButtonState state) const override;
    void PaintHotFrame(TlkCanvas* canvas, const win::TRect& rect, bool hot, bool focused) const override;
    void PaintExpandBox(TlkCanvas* canvas, const win::TRect& rect, TColor faceColor, bool expanded) const override;
    int32_t ExpandBoxSize() const override { return 11; }
    bool ShowsHotState() const override { return true; }
    void PaintCheckFrame(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state) const override;
    void PaintHeaderCell(TlkCanvas* canvas, const win::TRect& rect, const win::TRect& textRect, TlkBorders sides,
                         TlkButtonState state, const TlkPaintText& text, bool isLast = false) const override;
    void PaintHeaderFrame(TlkCanvas* canvas, const win::TRect& rect, TlkHeaderNeighbours neighbours,
                          TlkBorders sides) const override;
    void PaintHeaderSectionFrame(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state,
                                 TlkBorders sides) const override;
    void PaintHeaderSectionContent(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state,
                                   const TlkPaintText& text) const override;
    void PaintHeaderMark(TlkCanvas* canvas, const win::TRect& rect, bool pointingUp) const override;
    TlkBorders HeaderVisibleSides(TlkHeaderNeighbours neighbours) const override;
    int32_t HeaderFrameWidth() const override { return 1; }
    win::TSize HeaderMarkSize() const override { return {7, 8}; }
    win::TSize ExtraGlyphSize() const override { return {12, 12}; }
    TlkBorders BorderLineSides() const override { return lkbRight | lkbBottom; }
    int32_t RaisedBorderWidth() const override { return 1; }
    int32_t ContentFrameWidth() const override { return 1; }
    int32_t ContentFrameGap() const override { return 2; }
    void PaintRaisedBorder(TlkCanvas* canvas, const win::TRect& rect) const override;
    void PaintSunkenBorder(TlkCanvas* canvas, const win::TRect& rect) const override;
    void PaintDropDownButton(TlkCanvas* canvas, const win::TRect& rect, bool active,
                             TlkButtonState state) const override;
    win::TSize CloseButtonSize() const override { return {16, 15}; }
    void PaintTabFrame(TlkCanvas* canvas, const win::TRect& rect, bool vertical, TlkBorders sides,
                       int32_t edge) const override;
    void PaintTabStrip(TlkCanvas* canvas, const win::TRect& rect, bool vertical, TlkBorders sides) const override;
    int32_t TabFrameWidth(bool vertical) const override { return 1; }
    void PaintScrollBarPart(TlkCanvas* canvas, bool horizontal, TlkButtonState state, TlkScrollBarPart part,
                            const win::TRect& rect) const override;
    void PaintEdgedStrip(TlkCanvas* canvas, const win::TRect& rect, bool horizontal, TColor fill) const override;

    // These colour hooks are introduced by UltraFlat. Office11 overrides ButtonFrameColor,
    // TabLineColor and HighlightColor but keeps TabDarkLineColor.
    virtual TColor ButtonFrameColor(TlkButtonState state) const;
    virtual TColor TabLineColor() const { return vcl::clBtnShadow; }
    virtual TColor TabDarkLineColor() const { return vcl::clBtnText; }
    virtual TColor HighlightColor() const { return vcl::clHighlight; }

protected:
    TlkUltraFlatLookAndFeelPainter() = default;
    friend const TlkCustomLookAndFeelPainter* UltraFlatLookAndFeelPainter();
};

// Office11 inherits every UltraFlat slot it does not override, such as ExpandBoxSize 11, the 16 by
// 15 close button and cxbsNormal glyph states.
class TlkOffice11LookAndFeelPainter : public TlkUltraFlatLookAndFeelPainter {
public:
    const char* ClassName() const override { return "TlkOffice11LookAndFeelPainter"; }
    TlkPainterStyle Style() const override { return psOffice11; }
    TColor PainterColor6() const override;
    TColor PainterColor16() const override;
    TColor PainterColor17() const override;
    // Slots 19 and 20 forward to slots 26 and 27, so changing 26 or 27 also changes 19 and 20 in
    // this style.
    TColor PainterColor19() const override { return PainterColor26(); }
    TColor PainterColor20() const override { return PainterColor27(); }
    TColor PainterColor22() const override;
    TColor PainterColor24() const override;
    TColor PainterColor25() const override;
    TColor PainterColor26() const override;
    // Slot 28 forwards to slot 24.
    TColor PainterColor28() const override { return PainterColor24(); }
    TColor PainterColor34() const override;
    TColor PainterColor35() const override;
    TColor PainterColor36() const override { return vcl::clWindowText; }
    TColor PainterColor39() const override;
    TColor PainterColor40() const override;
    TColor PainterColor46() const override;
    TColor PainterColor48() const override { return PainterColor46(); }
    // The header content: see PaintHeaderContent.
    void PaintContent(TlkCanvas* canvas, const win::TRect& rect, const TlkPaintText& text,
                      const win::TRect& textRect) const override;
    void PaintContainerBorder(TlkCanvas* canvas, const win::TRect& rect) const override;
    TColor ButtonFaceColor(TlkButtonState state) const override;
    TColor ButtonTextColor(TlkButtonState state) const override;
    void PaintButtonFrame(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state) const override;
    void PaintExpandBox(TlkCanvas* canvas, const win::TRect& rect, TColor faceColor, bool expanded) const override;
    bool ExpandBoxDrawnFirst() const override { return false; }
    void PaintPlusMinusBox(TlkCanvas* canvas, const win::TRect& rect, TColor faceColor, TColor frameColor,
                           bool expanded) const override;
    // Through the inherited ExpandBoxSize this area size is 11, not the base 9.
    int32_t ExpandBoxAreaSize() const override { return ExpandBoxSize(); }
    TColor CheckBackColor(TlkButtonState state) const override;
    void PaintHeader(TlkCanvas* canvas, const win::TRect& rect, const win::TRect& textRect,
                     TlkHeaderNeighbours neighbours, TlkBorders sides, TlkButtonState state, const TlkPaintText& text,
                     bool isLast = false) const override;
    void PaintHeaderFrame(TlkCanvas* canvas, const win::TRect& rect, TlkHeaderNeighbours neighbours,
                          TlkBorders sides) const override;
    void PaintHeaderSection(TlkCanvas* canvas, const win::TRect& rect, const win::TRect& textRect,
                            TlkButtonState state, TlkBorders sides, const TlkPaintText& text) const override;
    void PaintHeaderMark(TlkCanvas* canvas, const win::TRect& rect, bool pointingUp) const override;
    // This resets the answer to all sides, whatever UltraFlat would derive from the neighbours.
    TlkBorders HeaderVisibleSides(TlkHeaderNeighbours neighbours) const override { return lkbAll; }
    bool HeaderMarkOnContent() const override { return true; }
    // The border line and the tab line share the dark separator colour.
    TColor BorderLineColor() const override { return Office11SeparatorDarkColor(); }
    void PaintScrollBarPart(TlkCanvas* canvas, bool horizontal, TlkButtonState state, TlkScrollBarPart part,
                            const win::TRect& rect) const override;
    void PaintHeaderWithArrows(TlkCanvas* canvas, const win::TRect& rect, const win::TRect& textRect,
                               TlkHeaderNeighbours neighbours, TlkHeaderArrows arrows,
                               const TlkPaintText& text) const override;
    void PaintFramedArea(TlkCanvas* canvas, const win::TRect& rect) const override;

    TColor ButtonFrameColor(TlkButtonState state) const override;
    TColor TabLineColor() const override { return Office11SeparatorDarkColor(); }
    TColor HighlightColor() const override;

    // These colours are introduced by Office11 and are used by its inline overrides for border and
    // tab lines.
    virtual TColor Office11BarDarkColor() const;
    virtual TColor Office11SeparatorDarkColor() const;
    virtual TColor Office11SeparatorLightColor() const;
    virtual TColor Office11HeaderMidColor() const;

    // The header's background: a flat fill, or all but the bottom rows flat and a gradient over the bottom
    // four rows (never above the rect's top); hot headers get a band along the bottom edge.
    void PaintHeaderContent(TlkCanvas* canvas, const win::TRect& rect, const TlkPaintText& text,
                            const win::TRect& textRect, bool flat, bool hot) const;

protected:
    // Office11's constructor is protected, like those of the other families; its friend factory
    // Office11LookAndFeelPainter makes the instance.
    TlkOffice11LookAndFeelPainter() = default;
    friend const TlkCustomLookAndFeelPainter* Office11LookAndFeelPainter();
};

// WinXP derives from Standard and so inherits its frame, border and tab defaults wherever it does
// not override them.
class TlkWinXPLookAndFeelPainter : public TlkStandardLookAndFeelPainter {
public:
    const char* ClassName() const override { return "TlkWinXPLookAndFeelPainter"; }
    // WinXP answers psNative, not a style named after itself.
    TlkPainterStyle Style() const override { return psNative; }
    TColor PainterColor8() const override;
    TColor PainterColor39() const override;
    TColor PainterColor41() const override;
    void PaintArrowButton(TlkCanvas* canvas, const win::TRect& rect, bool asButton, TlkArrowDirection direction,
                          TlkButtonState state) const override;
    void PaintButtonFace(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state) const override;
    int32_t ContainerBorderWidth() const override;
    void PaintContainerBorder(TlkCanvas* canvas, const win::TRect& rect) const override;
    int32_t ButtonBorderWidth(TlkButtonState state) const override;
    TColor ButtonFaceColor(TlkButtonState state) const override;
    win::TRect ButtonFocusBounds(TlkCanvas* canvas, const win::TRect& rect) const override;
    win::TRect ButtonGroupMargins(int32_t count, int32_t index) const override;
    int32_t ButtonContentOffset() const override { return 2; }
    int32_t PressedContentShift() const override { return 0; }
    TColor ButtonTextColor(TlkButtonState state) const override;
    void PaintButton(TlkCanvas* canvas, const win::TRect& rect, TColor textColor, TColor faceColor, bool withFrame,
                     TlkButtonState state, const std::string& caption) const override;
    void PaintExpandBox(TlkCanvas* canvas, const win::TRect& rect, TColor faceColor, bool expanded) const override;
    bool ExpandBoxDrawnFirst() const override { return false; }
    bool ShowsHotState() const override { return true; }
    void PaintGroupExpandButton(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state,
                                bool expanded) const override;
    void PaintPlusMinusBox(TlkCanvas* canvas, const win::TRect& rect, TColor faceColor, TColor frameColor,
                           bool expanded) const override;
    int32_t ExpandBoxSize() const override;
    int32_t GroupExpandButtonSize() const override;
    bool IsPointInGroupExpandButton(const win::TRect& rect, win::TPoint point) const override;
    int32_t ExpandBoxAreaSize() const override;
    int32_t CheckBorderWidth() const override;
    void PaintCheckMark(TlkCanvas* canvas, const win::TRect& rect, TColor color, bool checked,
                        TlkButtonState state) const override;
    void PaintCheckFrame(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state) const override;
    void PaintRadioButton(TlkCanvas* canvas, int32_t x, int32_t y, bool checked, TlkButtonState state, bool focused,
                          bool highlighted, TColor backColor) const override;
    void PaintHeader(TlkCanvas* canvas, const win::TRect& rect, const win::TRect& textRect,
                     TlkHeaderNeighbours neighbours, TlkBorders sides, TlkButtonState state, const TlkPaintText& text,
                     bool isLast = false) const override;
    // An empty body, so a pressed header gets no extra drawing in this style; InvertsPressedHeader
    // below also answers false.
    void PaintHeaderPressed(TlkCanvas* canvas, const win::TRect& rect) const override {}
    void PaintHeaderSection(TlkCanvas* canvas, const win::TRect& rect, const win::TRect& textRect,
                            TlkButtonState state, TlkBorders sides, const TlkPaintText& text) const override;
    void PaintHeaderMark(TlkCanvas* canvas, const win::TRect& rect, bool pointingUp) const override;
    int32_t HeaderFrameWidth() const override;
    bool InvertsPressedHeader() const override { return false; }
    // The section frame width follows HeaderFrameWidth for every state, unlike Standard's width,
    // which depends on the state.
    int32_t HeaderSectionFrameWidth(TlkButtonState state) const override { return HeaderFrameWidth(); }
    win::TRect HeaderSectionContentRect(const win::TRect& rect, TlkButtonState state) const override;
    bool HeaderMarkOnContent() const override { return true; }
    win::TSize HeaderMarkSize() const override { return {7, 8}; }
    void PaintSunkenTextPanel(TlkCanvas* canvas, const win::TRect& rect, const TlkPaintText& text) const override;
    int32_t RaisedBorderWidth() const override { return 1; }
    int32_t ContentFrameWidth() const override;
    int32_t ContentFrameGap() const override { return 1; }
    // With false here, WinXP keeps BorderLineSides and BorderLineColor but reports that it does
    // not paint border lines.
    bool PaintsBorderLines() const override { return false; }
    void PaintRaisedBorder(TlkCanvas* canvas, const win::TRect& rect) const override;
    void PaintCloseButton(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state) const override;
    void PaintDropDownButton(TlkCanvas* canvas, const win::TRect& rect, bool active,
                             TlkButtonState state) const override;
    win::TSize CheckBoxSize() const override;
    win::TSize CloseButtonSize() const override;
    win::TSize ExtraGlyphSize() const override { return {15, 15}; }
    win::TSize AutoHideButtonSize() const override;
    void PaintPlusButton(TlkCanvas* canvas, const win::TRect& rect, TlkButtonState state) const override;
    void PaintAutoHideButton(TlkCanvas* canvas, const win::TRect& rect, TColor color, bool pinned,
                             TlkButtonState state) const override;
    void PaintTab(TlkCanvas* canvas, const win::TRect& rect, const win::TRect& textRect, TlkButtonState state,
                  bool vertical, TlkBorders sides, bool selected, const TlkPaintText& text) const override;
    void PaintTabFrame(TlkCanvas* canvas, const win::TRect& rect, bool vertical, TlkBorders sides,
                       int32_t edge) const override;
    void PaintTabStrip(TlkCanvas* canvas, const win::TRect& rect, bool vertical, TlkBorders sides) const override;
    int32_t TabInsetX() const override;
    int32_t TabInsetY() const override;
    int32_t TabFrameWidth(bool vertical) const override { return 1; }
    void PaintIndicatorHeader(TlkCanvas* canvas, const win::TRect& rect, TColor backColor, TColor textColor,
                              int32_t kind) const override;
    void PaintScrollBarPart(TlkCanvas* canvas, bool horizontal, TlkButtonState state, TlkScrollBarPart part,
                            const win::TRect& rect) const override;
    void PaintHeaderWithArrows(TlkCanvas* canvas, const win::TRect& rect, const win::TRect& textRect,
                               TlkHeaderNeighbours neighbours, TlkHeaderArrows arrows,
                               const TlkPaintText& text) const override;
    void PaintEdgedStrip(TlkCanvas* canvas, const win::TRect& rect, bool horizontal, TColor fill) const override;

    // PaintThemedText takes the open theme handle together with a state and a part number, in the
    // form the theme API expects.
    virtual void PaintThemedText(TlkCanvas* canvas, win::HTHEME theme, const TlkPaintText& text,
                                 const win::TRect& rect, int32_t state, int32_t part) const;

    // The themed scroll-bar drawing (Office11 borrows it); false when the ScrollBar element does not open.
    bool PaintThemedScrollBarPart(TlkCanvas* canvas, bool horizontal, TlkButtonState state, TlkScrollBarPart part,
                                  const win::TRect& rect) const;

protected:
    // WinXP's constructor is protected; the friend factory WinXPLookAndFeelPainter makes the
    // instance.
    TlkWinXPLookAndFeelPainter() = default;
    friend const TlkCustomLookAndFeelPainter* WinXPLookAndFeelPainter();
};

// The one instance of each family.
const TlkCustomLookAndFeelPainter* CustomLookAndFeelPainter();
// Each factory returns the base-class pointer of its family's instance.
const TlkCustomLookAndFeelPainter* StandardLookAndFeelPainter();
const TlkCustomLookAndFeelPainter* FlatLookAndFeelPainter();
const TlkCustomLookAndFeelPainter* UltraFlatLookAndFeelPainter();
const TlkCustomLookAndFeelPainter* Office11LookAndFeelPainter();
const TlkCustomLookAndFeelPainter* WinXPLookAndFeelPainter();

// The painter module's resources, alive from its start-up to its shut-down (null outside).
vcl::TCustomImageList* LookAndFeelIndicatorImages();
// The 8 by 8 checker of scroll-bar tracks, normal or pressed.
vcl::TBitmap* ScrollBarCheckerBitmap(bool pressed);
// Paints both checkers again from the system colours of now (making them when missing).
void RefreshScrollBarCheckers();
// AutoHideGlyph returns one of two bitmaps chosen by pinned.
vcl::TBitmap* AutoHideGlyph(bool pinned);

// Theme states of the WinXP painter.
int32_t ButtonThemeState(TlkButtonState state);
// ArrowThemeState combines a direction and a button state into one theme state; ButtonThemeState
// maps the state alone.
int32_t ArrowThemeState(TlkArrowDirection direction, TlkButtonState state);

// Registers the five painters and makes the module's resources; the shut-down frees them and takes the
// painters away.
void InitLookAndFeelPaintersModule();
// DoneLookAndFeelPaintersModule undoes InitLookAndFeelPaintersModule: after it, the resource
// accessors above answer null.
void DoneLookAndFeelPaintersModule();

} // namespace lookandfeel
