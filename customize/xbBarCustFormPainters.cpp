// The painters of the customizing form's commands list: each line shows a command as the bars would (a glyph
// cell, the caption, a drop-down part or a sub-menu arrow, or an edit box with its caption), in the Standard,
// Flat, Office11 or XP look of the manager.
#include "customize/xbBarCustFormLists.h"

#include "bars/xbBarButton.h"
#include "bars/xbBarCombo.h"
#include "bars/xbBarContainer.h"
#include "bars/xbBarDraw.h"
#include "bars/xbBarItem.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarPainter.h"
#include "bars/xbBarSubItem.h"
#include "lookandfeel/xbCommon.h"
#include "lookandfeel/xbOffice11.h"
#include "lookandfeel/xbThemeManager.h"
#include "lookandfeel/xbUxTheme.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/gdi/DrawText.h"
#include "platform/win/gdi/Edges.h"
#include "platform/win/gdi/Gdi.h"

namespace customize {

using namespace lookandfeel;

namespace {

// The width of a drop-down button's arrow part and of a combo's button.
constexpr int32_t DropDownPartWidth = 13;
// DrawEditItem places the combo button 2 pixels inside the line's right, top and bottom edges. For
// a line from x 0 to 200 and y 0 to 22, the button spans x 186 to 198 and y 2 to 20.
constexpr int32_t ComboButtonWidth = 12;
// The arrow stands this far from the line's right and top edges.
constexpr int32_t ArrowFromRight = 9;
// With the 22-pixel lines of the commands list, the arrow's seven rows are rows 7 to 13 of the
// line. Its four columns run from Right - 9 to Right - 6, inside the 13-pixel drop-down part that
// starts at Right - 13.
constexpr int32_t ArrowFromTop = 7;

// The brush keeps the new colour afterwards, so every caller sets the colour it needs before it
// draws.
void CfFill(vcl::TCanvas* canvas, const win::TRect& rect, vcl::TColor color) {
    canvas->GetBrush()->SetColor(color);
    canvas->FillRect(rect);
}

// FrameRect draws a one-pixel border with the brush and not the pen, which is why the brush colour
// is set here.
void CfFrame(vcl::TCanvas* canvas, const win::TRect& rect, vcl::TColor color) {
    canvas->GetBrush()->SetColor(color);
    canvas->FrameRect(rect);
}

// The rectangle is taken by copy, so the caller's rectangle stays as it was passed whatever flags
// DrawEdge gets.
void CfEdge(vcl::TCanvas* canvas, win::TRect rect, win::UINT edge, win::UINT flags) {
    win::DrawEdge(canvas->GetHandle(), &rect, edge, flags);
}

// Text on one line over the background, without prefix processing.
void CfText(vcl::TCanvas* canvas, win::TRect rect, const std::string& text, vcl::TColor color, win::UINT format) {
    // The colour goes to the canvas font and also straight to the device context (below), because
    // DrawText on the raw handle uses the context's text colour.
    canvas->GetFont()->SetColor(color);
    canvas->TextWidth(""); // selects the font
    win::HDC dc = canvas->GetHandle();
    // The transparent mode keeps the background that was filled before. The old mode and colour
    // are put back, so later canvas drawing is not changed.
    const int oldMode = win::SetBkMode(dc, win::TRANSPARENT);
    const win::COLORREF oldColor = win::SetTextColor(dc, win::COLORREF(vcl::ColorToRGB(color)));
    // DT_VCENTER has an effect only together with DT_SINGLELINE, so the two are always added here.
    DrawTextStr(dc, text, -1, &rect, format | win::DT_SINGLELINE | win::DT_VCENTER | win::DT_NOPREFIX);
    win::SetTextColor(dc, oldColor);
    win::SetBkMode(dc, oldMode);
}

// Measures with the canvas's current font. DrawEditItem calls it before CfText sets the colour,
// and the colour does not change the width.
int32_t CfTextWidth(vcl::TCanvas* canvas, const std::string& text) { return canvas->TextWidth(text); }

// A container item that shows its entries in place of its own link.
bool ShowsLinksInPlace(bars::TxbBarItem* item) {
    // An item that is not a container gives false.
    auto* container = dynamic_cast<bars::TCustomxbBarContainerItem*>(item);
    return container && container->HidesOwnLink();
}

// An item that is not a button gives false, even when it has a drop-down of another kind.
bool IsDropDownButton(bars::TxbBarItem* item) {
    auto* button = dynamic_cast<bars::TxbBarButton*>(item);
    return button && button->GetButtonStyle() == bars::bsDropDown;
}

// This check comes first, so an item that shows its links in place gets no arrow even when it is
// also a sub item.
bool HasSubMenuArrow(bars::TxbBarItem* item) {
    if (ShowsLinksInPlace(item))
        return false;
    return dynamic_cast<bars::TCustomxbBarSubItem*>(item) != nullptr;
}

// Draws nothing when no theme handle opens for the element. The callers that fill the area first
// are then left with a plain colour.
void DrawThemedPart(vcl::TCanvas* canvas, TxbThemeElement element, int part, int state, const win::TRect& rect) {
    if (win::HTHEME theme = OpenElementTheme(element))
        lookandfeel::DrawThemeBackground(theme, canvas->GetHandle(), part, state, &rect, nullptr);
}

} // namespace

// A null item has no glyph. A non-empty bitmap wins over the image list. Otherwise the index must
// lie in the list: with 10 images, indexes 0 to 9 count, while 10 and -1 do not.
bool CustomizingItemHasGlyph(bars::TxbBarItem* item) {
    if (!item)
        return false;
    if (vcl::TBitmap* glyph = item->GetGlyph(); glyph && !glyph->GetEmpty())
        return true;
    vcl::TCustomImageList* images = item->GetImages();
    const int32_t index = item->GetImageIndex();
    return images && index >= 0 && index < images->GetCount();
}

// ---- Base ----------------------------------------------------------------------------------------------

void TxbBarCustomizingFormPainter::DrawArrow(vcl::TCanvas* canvas, int32_t x, bool selected, int32_t y) const {
    // Polygon fills with the brush and outlines with the pen, so both get the same colour and the
    // triangle is solid. The old colours are put back, so the caller's fill colours survive.
    const vcl::TColor color = selected && IsButtonFaceWhite() ? vcl::clWhite : canvas->GetFont()->GetColor();
    const vcl::TColor oldBrush = canvas->GetBrush()->GetColor(), oldPen = canvas->GetPen()->GetColor();
    canvas->GetBrush()->SetColor(color);
    canvas->GetPen()->SetColor(color);
    const win::TPoint points[3] = {{x, y}, {x, y + 6}, {x + 3, y + 3}};
    canvas->Polygon(points, 3);
    canvas->GetBrush()->SetColor(oldBrush);
    canvas->GetPen()->SetColor(oldPen);
}

// The item is ignored here, so callers may pass null.
vcl::TColor TxbBarCustomizingFormPainter::GetBackgroundColor(bool selected, bars::TxbBarItem*) const {
    return selected ? vcl::clHighlight : vcl::clBtnFace;
}

vcl::TColor TxbBarCustomizingFormPainter::GetTextColor(bool selected) const {
    return selected ? vcl::clHighlightText : vcl::clBtnText;
}

void TxbBarCustomizingFormPainter::DrawGlyphCell(vcl::TCanvas* canvas, const win::TRect& cell, bool selected,
                                                 bool hasGlyph) const {
    // The cell and the one-pixel line at its right edge, in the cell's colour.
    CfFill(canvas, {cell.Left, cell.Top, cell.Right + 1, cell.Bottom}, GetBackgroundColor(selected && !hasGlyph, nullptr));
    // Instead, the glyph of a selected line sits in a raised button edge around its cell.
    if (hasGlyph && selected)
        CfEdge(canvas, cell, win::BDR_RAISEDINNER, win::BF_RECT);
}

void TxbBarCustomizingFormPainter::DrawGlyph(vcl::TCanvas* canvas, const win::TRect& cell,
                                             bars::TxbBarItem* item) const {
    // This is called only after CustomizingItemHasGlyph succeeded. So when the bitmap is empty,
    // the image list exists and is read for the size.
    vcl::TCustomImageList* images = item->GetImages();
    vcl::TBitmap* glyph = item->GetGlyph();
    const bool useBitmap = glyph && !glyph->GetEmpty();
    const int32_t width = useBitmap ? glyph->GetWidth() : images->GetWidth();
    const int32_t height = useBitmap ? glyph->GetHeight() : images->GetHeight();
    bars::TxbGlyphDrawParams p;
    p.Area = cell;
    p.KeepBackground = true;
    p.Enabled = item->GetEnabled();
    p.Images = images;
    p.ImageIndex = item->GetImageIndex();
    p.Bitmap = useBitmap ? glyph : nullptr;
    // The glyph is centred in the cell. A 16 by 16 glyph in a 23-pixel-wide cell of a 22-pixel
    // line starts 3 pixels right of the cell's left and 3 pixels below its top, since 7 / 2 and 6
    // / 2 both give 3.
    const int32_t left = cell.Left + (cell.Right - cell.Left - width) / 2;
    const int32_t top = cell.Top + (cell.Bottom - cell.Top - height) / 2;
    p.GlyphRect = {left, top, left + width, top + height};
    bars::TxbBarManager* manager = item->GetBarManager();
    // Without a manager, fuchsia serves as the image list's background colour.
    p.ImageListBkColor = win::COLORREF(vcl::ColorToRGB(manager ? manager->GetImageListBkColor() : vcl::clFuchsia));
    bars::DrawItemGlyph(canvas->GetHandle(), p);
}

void TxbBarCustomizingFormPainter::DrawDropDownPart(vcl::TCanvas* canvas, win::TRect part, bool selected) const {
    // A selected part gets a raised edge and loses 1 pixel on each side. An unselected part gets
    // an etched line on its left only and skips its 2 pixels. Either way, a 13-pixel part keeps an
    // 11-pixel fill.
    if (selected) {
        CfEdge(canvas, part, win::BDR_RAISEDINNER, win::BF_RECT);
        win::InflateRect(&part, -1, -1);
    } else {
        CfEdge(canvas, part, win::EDGE_ETCHED, win::BF_LEFT);
        part.Left += 2;
    }
    // The fill always uses the unselected colour, so the part stands out from a highlighted line.
    CfFill(canvas, part, GetBackgroundColor(false, nullptr));
}

// The order matters: glyph cell and glyph, then the text fill, the caption and FrameLine. The
// drop-down part and the arrows come last, over the right end of the frame.
void TxbBarCustomizingFormPainter::DrawButtonItem(vcl::TCanvas* canvas, const win::TRect& rect, bool selected,
                                                  const std::string& caption, bars::TxbBarItem* item) const {
    const bool hasGlyph = CustomizingItemHasGlyph(item);
    const int32_t cellWidth = GlyphCellWidth(rect);
    const win::TRect cell{rect.Left, rect.Top, rect.Left + cellWidth, rect.Bottom};
    DrawGlyphCell(canvas, cell, selected, hasGlyph);
    if (hasGlyph)
        DrawGlyph(canvas, cell, item);

    // Base: the text area from 24 pixels in, the caption 2 further; Flat: from the cell, 10 further.
    const bool flat = cellWidth != 23;
    win::TRect text{rect.Left + cellWidth + 1, rect.Top, rect.Right, rect.Bottom};
    const bool dropDown = IsDropDownButton(item);
    CfFill(canvas, text, GetBackgroundColor(selected, item));
    // Containers that show their links in place get their caption in parentheses.
    const std::string shown = ShowsLinksInPlace(item) ? "(" + caption + ")" : caption;
    win::TRect captionRect = text;
    captionRect.Left = flat ? rect.Left + cellWidth + 10 : text.Left + 2;
    // The caption stops short of the 13-pixel drop-down part, so long text is clipped before it.
    if (dropDown)
        captionRect.Right -= DropDownPartWidth;
    CfText(canvas, captionRect, shown, GetTextColor(selected), win::DT_LEFT);
    FrameLine(canvas, rect, selected);

    if (dropDown) {
        DrawDropDownPart(canvas, {rect.Right - DropDownPartWidth, rect.Top, rect.Right, rect.Bottom}, selected);
        // DrawArrow takes the font colour, so the colour is set first. The drop-down arrow uses
        // the unselected colour because it sits on the part's unselected fill.
        canvas->GetFont()->SetColor(GetTextColor(false));
        DrawArrow(canvas, rect.Right - ArrowFromRight, false, rect.Top + ArrowFromTop);
    } else if (HasSubMenuArrow(item)) {
        // The sub-menu arrow sits on the line's own background, so it follows the selection.
        canvas->GetFont()->SetColor(GetTextColor(selected));
        DrawArrow(canvas, rect.Right - ArrowFromRight, selected, rect.Top + ArrowFromTop);
    }
}

// Both branches end with a 2-pixel border: a sunken edge when selected, or two one-pixel frames
// when not. The white field therefore has the same size either way. The combo flag is unused in
// this base version.
void TxbBarCustomizingFormPainter::DrawEditBox(vcl::TCanvas* canvas, win::TRect box, bool selected, bool) const {
    if (selected) {
        CfEdge(canvas, box, win::EDGE_SUNKEN, win::BF_RECT);
    } else {
        CfFrame(canvas, box, GetBackgroundColor(false, nullptr));
        win::InflateRect(&box, -1, -1);
        CfFrame(canvas, box, vcl::clBtnHighlight);
    }
    win::InflateRect(&box, selected ? -2 : -1, selected ? -2 : -1);
    CfFill(canvas, box, vcl::clWindow);
}

// The arrow is drawn with the brush and the pen set to the button text colour.
void TxbBarCustomizingFormPainter::DrawComboButton(vcl::TCanvas* canvas, win::TRect button, bool selected) const {
    if (selected)
        CfEdge(canvas, button, win::BDR_RAISEDINNER, win::BF_RECT);
    else
        CfFrame(canvas, button, vcl::clBtnHighlight);
    win::InflateRect(&button, -1, -1);
    // The line that separates the button from the edit field.
    CfFill(canvas, {button.Left, button.Top, button.Left + 1, button.Bottom}, GetBackgroundColor(false, nullptr));
    button.Left += 1;
    CfFill(canvas, button, GetBackgroundColor(false, nullptr));
    canvas->GetBrush()->SetColor(vcl::clBtnText);
    canvas->GetPen()->SetColor(vcl::clBtnText);
    bars::DrawArrowInRect(canvas->GetHandle(), button, true, false, false, true);
}

// The caption box is the text width plus EditCaptionExtra. For text 40 pixels wide, the box is 43
// wide in the base, 51 in Flat (text from 5 in) and 56 in Office11 (text from 10 in). The edit box
// then starts 4 pixels after it.
void TxbBarCustomizingFormPainter::DrawEditItem(vcl::TCanvas* canvas, const win::TRect& rect, bool selected,
                                                const std::string& caption, bars::TxbBarItem* item) const {
    const int32_t captionWidth = CfTextWidth(canvas, caption) + EditCaptionExtra();
    const win::TRect captionBox{rect.Left, rect.Top, rect.Left + captionWidth, rect.Bottom};
    CfFill(canvas, captionBox, GetBackgroundColor(selected, item));
    win::TRect captionText = captionBox;
    captionText.Left += EditCaptionIndent();
    CfText(canvas, captionText, caption, GetTextColor(selected), win::DT_LEFT);
    // Four pixels of the unselected background, then the edit box.
    CfFill(canvas, {captionBox.Right, rect.Top, captionBox.Right + 4, rect.Bottom}, GetBackgroundColor(false, item));
    const win::TRect box{captionBox.Right + 4, rect.Top, rect.Right, rect.Bottom};
    // Only combos get the button inside the edit box. Other edit items get the box alone.
    const bool combo = dynamic_cast<bars::TCustomxbBarCombo*>(item) != nullptr;
    DrawEditBox(canvas, box, selected, combo);
    if (combo)
        DrawComboButton(canvas, {rect.Right - ComboButtonWidth - 2, rect.Top + 2, rect.Right - 2, rect.Bottom - 2},
                        selected);
}

// ---- Standard ------------------------------------------------------------------------------------------

void TxbBarCustomizingFormStandardPainter::DrawFocusRect(vcl::TCanvas* canvas, const win::TRect& rect,
                                                         bars::TxbBarItem*) const {
    win::TRect r = rect;
    // The focus rectangle is drawn 2 pixels inside the line. DrawFocusRect works by XOR, so
    // drawing it twice at the same place removes it.
    win::InflateRect(&r, -2, -2);
    canvas->DrawFocusRect(r);
}

// ---- Flat ----------------------------------------------------------------------------------------------

vcl::TColor TxbBarCustomizingFormFlatPainter::GetBackgroundColor(bool selected, bars::TxbBarItem* item) const {
    // Unselected lines are clWindow. When the base methods ask for GetBackgroundColor(false,
    // nullptr), this override gives clWindow in Flat and its subclasses.
    if (!selected)
        return vcl::clWindow;
    // The item's manager supplies the selected colour. Without an item or a manager, the
    // class-wide default is used.
    if (bars::TxbBarManager* manager = item ? item->GetBarManager() : nullptr)
        return manager->GetFlatSelectedColor();
    return bars::TxbBarManager::FlatSelectedColor();
}

vcl::TColor TxbBarCustomizingFormFlatPainter::GetTextColor(bool selected) const {
    // Unselected and selected text share the button text colour, except that selected text on a
    // white button face uses the face colour.
    return selected && IsButtonFaceWhite() ? vcl::clBtnFace : vcl::clBtnText;
}

void TxbBarCustomizingFormFlatPainter::DrawGlyphCell(vcl::TCanvas* canvas, const win::TRect& cell, bool selected,
                                                     bool hasGlyph) const {
    // Unlike the base, Flat draws no raised edge around a selected glyph. Only a selected line
    // without a glyph colours its cell.
    CfFill(canvas, {cell.Left, cell.Top, cell.Right + 1, cell.Bottom},
           selected && !hasGlyph ? bars::TxbBarManager::FlatSelectedColor() : vcl::clBtnFace);
}

void TxbBarCustomizingFormFlatPainter::DrawGlyph(vcl::TCanvas* canvas, const win::TRect& cell,
                                                 bars::TxbBarItem* item) const {
    // One pixel larger each way than the base's place.
    TxbBarCustomizingFormPainter::DrawGlyph(canvas, {cell.Left, cell.Top, cell.Right + 1, cell.Bottom + 1}, item);
}

void TxbBarCustomizingFormFlatPainter::FrameSelected(vcl::TCanvas* canvas, const win::TRect& rect) const {
    CfFrame(canvas, rect, vcl::clHighlight);
}

// Flat frames the whole line, glyph cell included, and only when the line is selected.
void TxbBarCustomizingFormFlatPainter::FrameLine(vcl::TCanvas* canvas, const win::TRect& rect, bool selected) const {
    if (selected)
        FrameSelected(canvas, rect);
}

// The frame is one pixel wide, so the fill starts 1 pixel in on every side.
void TxbBarCustomizingFormFlatPainter::DrawDropDownPart(vcl::TCanvas* canvas, win::TRect part, bool selected) const {
    if (selected)
        FrameSelected(canvas, part);
    else
        CfFrame(canvas, part, vcl::clBtnShadow);
    win::InflateRect(&part, -1, -1);
    CfFill(canvas, part, GetBackgroundColor(false, nullptr));
}

// The selection and combo flags change only the frame. The field inside is always clWindow.
void TxbBarCustomizingFormFlatPainter::DrawEditBox(vcl::TCanvas* canvas, win::TRect box, bool selected, bool) const {
    if (selected)
        FrameSelected(canvas, box);
    else
        CfFrame(canvas, box, vcl::clBtnShadow);
    win::InflateRect(&box, -1, -1);
    CfFill(canvas, box, vcl::clWindow);
}

void TxbBarCustomizingFormFlatPainter::DrawComboButton(vcl::TCanvas* canvas, win::TRect button, bool selected) const {
    // From DrawEditItem's button on a line from x 0 to 200 and y 0 to 22, this gives x 186 to 199
    // and y 1 to 21. That meets the edit box's frame at column 199 and rows 0 and 21.
    button.Right += 1; // up to the edit box's frame
    button.Top -= 1;
    button.Bottom += 1;
    if (selected)
        FrameSelected(canvas, button);
    else
        CfFrame(canvas, button, vcl::clBtnShadow);
    win::InflateRect(&button, -1, -1);
    // A selected button is filled with the class-wide flat selected colour, not the manager's.
    CfFill(canvas, button, selected ? bars::TxbBarManager::FlatSelectedColor() : GetBackgroundColor(false, nullptr));
    canvas->GetBrush()->SetColor(vcl::clBtnText);
    canvas->GetPen()->SetColor(vcl::clBtnText);
    bars::DrawArrowInRect(canvas->GetHandle(), button, true, true, false, true);
}

// ---- Office11 ------------------------------------------------------------------------------------------

vcl::TColor TxbBarCustomizingFormOffice11Painter::GetBackgroundColor(bool selected, bars::TxbBarItem*) const {
    // These colours come from the Office11 look and ignore the item, so a manager's own flat
    // colour has no effect here.
    return selected ? SelectedFace : MenuBackground;
}

vcl::TColor TxbBarCustomizingFormOffice11Painter::GetTextColor(bool selected) const {
    return selected && IsButtonFaceWhite() ? vcl::clBtnFace : Office11TextColor;
}

void TxbBarCustomizingFormOffice11Painter::DrawGlyphCell(vcl::TCanvas* canvas, const win::TRect& cell,
                                                         bool selected, bool hasGlyph) const {
    // The cell covers one column past its right edge, like the other families, so the gradient
    // column joins the text area.
    const win::TRect area{cell.Left, cell.Top, cell.Right + 1, cell.Bottom};
    if (selected && !hasGlyph)
        CfFill(canvas, area, SelectedFace);
    else
        FillTwoStageGradientRect(canvas->GetHandle(), area, MenuColumnFrom, true, MenuColumnTo);
}

// Through this override, the Flat methods that call FrameSelected (FrameLine, the drop-down part,
// the edit box and the combo button) draw Office11's highlight frame.
void TxbBarCustomizingFormOffice11Painter::FrameSelected(vcl::TCanvas* canvas, const win::TRect& rect) const {
    FrameOffice11Highlight(canvas->GetHandle(), rect);
}

// ---- XP ------------------------------------------------------------------------------------------------

void TxbBarCustomizingFormXPPainter::DrawGlyphCell(vcl::TCanvas* canvas, const win::TRect& cell, bool selected,
                                                   bool hasGlyph) const {
    // Only a selected line with a glyph uses the theme. Every other case draws as in the base.
    if (!(selected && hasGlyph)) {
        TxbBarCustomizingFormPainter::DrawGlyphCell(canvas, cell, selected, hasGlyph);
        return;
    }
    // The unselected background is filled under the themed part, so a plain cell remains when no
    // theme opens.
    CfFill(canvas, {cell.Left, cell.Top, cell.Right + 1, cell.Bottom}, GetBackgroundColor(false, nullptr));
    DrawThemedPart(canvas, teToolBar, 1, 2, cell);
}

void TxbBarCustomizingFormXPPainter::DrawDropDownPart(vcl::TCanvas* canvas, win::TRect part, bool selected) const {
    if (!selected) {
        TxbBarCustomizingFormPainter::DrawDropDownPart(canvas, part, selected);
        return;
    }
    // Unselected drop-down parts keep the base look. A selected one gets the themed toolbar part
    // over the unselected fill.
    CfFill(canvas, part, GetBackgroundColor(false, nullptr));
    DrawThemedPart(canvas, teToolBar, 1, 2, part);
}

void TxbBarCustomizingFormXPPainter::DrawEditBox(vcl::TCanvas* canvas, win::TRect box, bool, bool) const {
    // The box ignores the selection. After the themed part is drawn, the area 2 pixels in is
    // filled with clWindow again, so only the outer 2 pixels of the themed part stay visible.
    CfFill(canvas, box, vcl::clWindow);
    DrawThemedPart(canvas, teEdit, 1, 1, box);
    win::InflateRect(&box, -2, -2);
    CfFill(canvas, box, vcl::clWindow);
}

// Only the themed combo button is drawn here, with no fill first.
void TxbBarCustomizingFormXPPainter::DrawComboButton(vcl::TCanvas* canvas, win::TRect button, bool) const {
    DrawThemedPart(canvas, teComboBox, 1, 1, button);
}

void TxbBarCustomizingFormXPPainter::DrawFocusRect(vcl::TCanvas* canvas, const win::TRect& rect,
                                                   bars::TxbBarItem* item) const {
    win::TRect r = rect;
    const bool edit = dynamic_cast<bars::TxbBarEdit*>(item) != nullptr;
    // For non-edit lines with a glyph, the focus rectangle starts 24 pixels in. That is past the
    // 23-pixel glyph cell and the column it covers at its right edge.
    if (!edit && CustomizingItemHasGlyph(item))
        r.Left += 24;
    canvas->DrawFocusRect(r);
}

// ---- Instances -----------------------------------------------------------------------------------------

const TxbBarCustomizingFormPainter* CustomizingFormStandardPainter() {
    // Each family has one function-local static instance. It is made on the first call and
    // returned at the same address every time, and the friend declarations let these functions
    // reach the protected constructors.
    static const TxbBarCustomizingFormStandardPainter painter;
    return &painter;
}

const TxbBarCustomizingFormPainter* CustomizingFormFlatPainter() {
    static const TxbBarCustomizingFormFlatPainter painter;
    return &painter;
}

const TxbBarCustomizingFormPainter* CustomizingFormOffice11Painter() {
    static const TxbBarCustomizingFormOffice11Painter painter;
    return &painter;
}

const TxbBarCustomizingFormPainter* CustomizingFormXPPainter() {
    static const TxbBarCustomizingFormXPPainter painter;
    return &painter;
}

// The bar painter is matched by pointer identity with the bar painter instances. Any other
// pointer, null included, gives the Standard painter.
TxbBarCustomizingFormPainterClass CustomizingFormPainterFor(const bars::TxbBarItemControlPainter* barPainter) {
    if (barPainter == bars::XPPainter())
        return CustomizingFormXPPainter();
    if (barPainter == bars::Office11Painter())
        return CustomizingFormOffice11Painter();
    if (barPainter == bars::FlatPainter())
        return CustomizingFormFlatPainter();
    return CustomizingFormStandardPainter();
}

} // namespace customize
