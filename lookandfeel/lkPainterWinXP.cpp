// The WinXP painter, which draws with the system's visual styles and does what the Standard painter does
// whenever the theme element it needs does not open (or a theme query fails); and the painter module's
// start-up and shut-down.
#include "lookandfeel/lkLookAndFeelPainters.h"

#include "lookandfeel/lkLookAndFeels.h"
#include "lookandfeel/lkPainterShapes.h"
#include "lookandfeel/lkRadioGlyphs.h"
#include "lookandfeel/xbOffice11.h"
#include "lookandfeel/xbUxTheme.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Scope.h"
#include "platform/win/gdi/DrawText.h"
#include "platform/win/gdi/Edges.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/kernel/Utf16.h"
#include "platform/win/theme/UxTheme.h"
#include "platform/win/user/User.h"

#include <optional>

namespace lookandfeel {

using namespace shapes;

namespace {

// A fixed 100 by 100 rect that themed parts are measured against, so ContentInsets can turn a
// content rect into a distance from each edge.
constexpr win::TRect MeasureRect{0, 0, 100, 100};
// Property identifiers for ThemeColor's queries: the border colour for PainterColor39, the fill
// colour for ButtonFaceColor and the text colour for ButtonTextColor.
constexpr int32_t ColorBorder = 3801, ColorFill = 204, ColorText = 3803;

// The Standard painter, used as the fallback by the methods that call Standard(); every other
// fallback goes to the TlkCustomLookAndFeelPainter base version instead.
const TlkCustomLookAndFeelPainter* Standard() { return StandardLookAndFeelPainter(); }

// Draws one part in one state over rect on the canvas's device context, with no clip rect; the
// HRESULT is discarded.
void DrawPart(win::HTHEME theme, TlkCanvas* canvas, int32_t part, int32_t state, const win::TRect& rect) {
    lookandfeel::DrawThemeBackground(theme, canvas->GetHandle(), part, state, &rect, nullptr);
}

// Opens the element's theme and reads one colour property of a part and state. A missing theme or
// any nonzero HRESULT gives nullopt, so each caller picks its own fallback with value_or.
std::optional<TColor> ThemeColor(TxbThemeElement element, int32_t part, int32_t state, int32_t property) {
    win::HTHEME theme = OpenElementTheme(element);
    win::COLORREF color = 0;
    if (!theme || lookandfeel::GetThemeColor(theme, part, state, property, &color) != 0)
        return std::nullopt;
    return TColor(color);
}

// The content rect of a part within bounds, on the device context (the screen's when null).
std::optional<win::TRect> ContentRect(TxbThemeElement element, int32_t part, int32_t state, const win::TRect& bounds,
                                      win::HDC dc = nullptr) {
    win::HTHEME theme = OpenElementTheme(element);
    if (!theme)
        return std::nullopt;
    // screen stays null when a dc is given, so the release below frees only a DC this function
    // took itself, on every return path including the failure one.
    win::HDC screen = dc ? nullptr : win::GetDC(nullptr);
    vcl::ScopeExit release([screen]() noexcept {
        if (screen)
            win::ReleaseDC(nullptr, screen);
    });
    win::TRect content{};
    // Any nonzero HRESULT counts as failure, and content is then not used.
    if (lookandfeel::GetThemeBackgroundContentRect(theme, dc ? dc : screen, part, state, &bounds, &content) != 0)
        return std::nullopt;
    return content;
}

// The insets of a part's content within 100 by 100.
std::optional<win::TRect> ContentInsets(TxbThemeElement element, int32_t part, int32_t state) {
    // Example: a content rect of {3, 3, 97, 96} gives insets {3, 3, 3, 4}.
    const auto content = ContentRect(element, part, state, MeasureRect);
    if (!content)
        return std::nullopt;
    return win::TRect{content->Left - MeasureRect.Left, content->Top - MeasureRect.Top,
                      MeasureRect.Right - content->Right, MeasureRect.Bottom - content->Bottom};
}

std::optional<win::TSize> PartSize(TxbThemeElement element, int32_t part, int32_t state) {
    win::HTHEME theme = OpenElementTheme(element);
    if (!theme)
        return std::nullopt;
    // The size query needs a DC, so the screen's is borrowed and given back before the result is
    // checked, which releases it on the failure path as well.
    win::HDC screen = win::GetDC(nullptr);
    win::TSize size{};
    // TS_TRUE asks for the part's true size rather than a size fitted to some rect.
    const win::HRESULT result = lookandfeel::GetThemePartSize(theme, screen, part, state, win::TS_TRUE, &size);
    win::ReleaseDC(nullptr, screen);
    if (result != 0)
        return std::nullopt;
    return size;
}

// Default and normal 1, hot 2, pressed 3, disabled 4 (or the state given for disabled).
int32_t SimpleThemeState(TlkButtonState state, int32_t disabled = 4) {
    switch (state) {
    case cxbsHot: return 2;
    case cxbsPressed: return 3;
    // Callers pass 1 for disabled where a disabled part is drawn like a normal one, as the header
    // and explorer bar do.
    case cxbsDisabled: return disabled;
    default: return 1;
    }
}

// Checked states follow the four unchecked ones: unchecked hot is 2, checked pressed is 3 + 4 = 7,
// checked disabled 8.
int32_t CheckThemeState(bool checked, TlkButtonState state) { return SimpleThemeState(state) + (checked ? 4 : 0); }

// Owned by the module: created in InitLookAndFeelPaintersModule and the first thing destroyed in
// DoneLookAndFeelPaintersModule.
std::unique_ptr<TlkSystemPaletteChangedNotifier> PaletteNotifier;

} // namespace

// cxbsDefault is the one state given its own value, 5; every other state takes the
// SimpleThemeState mapping.
int32_t ButtonThemeState(TlkButtonState state) { return state == cxbsDefault ? 5 : SimpleThemeState(state); }

// Each direction owns a block of four consecutive states, so the direction's value times 4 plus
// the simple state picks the state: direction value 1 in the pressed state gives 1 * 4 + 3 = 7.
int32_t ArrowThemeState(TlkArrowDirection direction, TlkButtonState state) {
    return int32_t(direction) * 4 + SimpleThemeState(state);
}

TColor TlkWinXPLookAndFeelPainter::PainterColor8() const { return win::RGB(0, 0, 128); }

TColor TlkWinXPLookAndFeelPainter::PainterColor39() const {
    // The combo box part 1 border colour in the normal state; without the theme or on a failed
    // query, Standard's colour.
    return ThemeColor(teComboBox, 1, 1, ColorBorder).value_or(Standard()->PainterColor39());
}

TColor TlkWinXPLookAndFeelPainter::PainterColor41() const { return win::RGB(255, 255, 213); }

void TlkWinXPLookAndFeelPainter::PaintArrowButton(TlkCanvas* canvas, const win::TRect& rect, bool asButton,
                                                  TlkArrowDirection direction, TlkButtonState state) const {
    // With the theme, asButton has no effect; the one arrow state carries both the direction and
    // the button state.
    if (win::HTHEME theme = OpenElementTheme(teScrollBar))
        DrawPart(theme, canvas, 1, ArrowThemeState(direction, state), rect);
    else
        TlkCustomLookAndFeelPainter::PaintArrowButton(canvas, rect, asButton, direction, state);
}

void TlkWinXPLookAndFeelPainter::PaintButtonFace(TlkCanvas* canvas, const win::TRect& rect,
                                                 TlkButtonState state) const {
    if (win::HTHEME theme = OpenElementTheme(teButton))
        DrawPart(theme, canvas, 1, ButtonThemeState(state), rect);
    else
        TlkCustomLookAndFeelPainter::PaintButtonFace(canvas, rect, state);
}

int32_t TlkWinXPLookAndFeelPainter::ContainerBorderWidth() const {
    // One pixel with the list view theme, matching the one-pixel ring PaintContainerBorder draws.
    return OpenElementTheme(teListView) ? 1 : Standard()->ContainerBorderWidth();
}

void TlkWinXPLookAndFeelPainter::PaintContainerBorder(TlkCanvas* canvas, const win::TRect& rect) const {
    win::HTHEME theme = OpenElementTheme(teListView);
    if (!theme) {
        Standard()->PaintContainerBorder(canvas, rect);
        return;
    }
    // Restoring the saved DC state on exit undoes the clip exclusion below, so the canvas's clip
    // after the call is what it was before.
    const int saved = win::SaveDC(canvas->GetHandle());
    vcl::ScopeExit restore([canvas, saved]() noexcept { win::RestoreDC(canvas->GetHandle(), saved); });
    // Excluding all but the outer pixel makes the themed part show only as a one-pixel ring around
    // rect, leaving the inside untouched.
    canvas->ExcludeClipRect(Shrink(rect, 1));
    DrawPart(theme, canvas, 5, 1, rect);
}

int32_t TlkWinXPLookAndFeelPainter::ButtonBorderWidth(TlkButtonState state) const {
    // The left content inset of the button part in this state stands for the whole border width; 2
    // when the theme or the query fails.
    const auto insets = ContentInsets(teButton, 1, ButtonThemeState(state));
    return insets ? insets->Left : 2;
}

TColor TlkWinXPLookAndFeelPainter::ButtonFaceColor(TlkButtonState state) const {
    // clBtnFace when the theme gives no fill colour.
    return ThemeColor(teButton, 1, ButtonThemeState(state), ColorFill).value_or(vcl::clBtnFace);
}

win::TRect TlkWinXPLookAndFeelPainter::ButtonFocusBounds(TlkCanvas* canvas, const win::TRect& rect) const {
    // The themed button's content rect on the canvas's own DC marks where the focus rect goes;
    // state 1 is used whatever the button state.
    const auto content = ContentRect(teButton, 1, 1, rect, canvas->GetHandle());
    return content ? *content : TlkCustomLookAndFeelPainter::ButtonFocusBounds(canvas, rect);
}

win::TRect TlkWinXPLookAndFeelPainter::ButtonGroupMargins(int32_t count, int32_t index) const {
    auto insets = ContentInsets(teButton, 1, 1);
    if (!insets)
        return TlkCustomLookAndFeelPainter::ButtonGroupMargins(count, index);
    // Insets, not a rect: each one grows by a pixel around a partially transparent button.
    const int32_t more = lookandfeel::IsThemeBackgroundPartiallyTransparent(OpenElementTheme(teButton), 1, 1) ? 1 : 0;
    // Example: insets {3, 3, 3, 3} on a partially transparent button give margins {4, 4, 4, 4}.
    return {insets->Left + more, insets->Top + more, insets->Right + more, insets->Bottom + more};
}

TColor TlkWinXPLookAndFeelPainter::ButtonTextColor(TlkButtonState state) const {
    // Falls back to the base class's colour for the same state, not to Standard's.
    return ThemeColor(teButton, 1, ButtonThemeState(state), ColorText)
        .value_or(TlkCustomLookAndFeelPainter::ButtonTextColor(state));
}

void TlkWinXPLookAndFeelPainter::PaintButton(TlkCanvas* canvas, const win::TRect& rect, TColor textColor,
                                             TColor faceColor, bool withFrame, TlkButtonState state,
                                             const std::string& caption) const {
    // On the themed path textColor, faceColor and withFrame are not used.
    win::HTHEME theme = OpenElementTheme(teButton);
    if (!theme) {
        TlkCustomLookAndFeelPainter::PaintButton(canvas, rect, textColor, faceColor, withFrame, state, caption);
        return;
    }
    DrawPart(theme, canvas, 1, ButtonThemeState(state), rect);
    // An empty caption draws only the face.
    if (caption.empty())
        return;
    // DrawThemeText takes UTF-16, and -1 marks the text as null-terminated; the caption is centred
    // on one line within the whole rect, not within a content rect.
    const std::u16string text = win::Utf8ToUtf16(caption);
    lookandfeel::DrawThemeText(theme, canvas->GetHandle(), 1, ButtonThemeState(state), text.c_str(), -1,
                  win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE, 0, &rect);
}

void TlkWinXPLookAndFeelPainter::PaintExpandBox(TlkCanvas* canvas, const win::TRect& rect, TColor faceColor,
                                                bool expanded) const {
    win::HTHEME theme = OpenElementTheme(teTreeView);
    if (!theme) {
        Standard()->PaintExpandBox(canvas, rect, faceColor, expanded);
        return;
    }
    // Part 2 in state 2 when expanded, else 1; the box is then excluded from the clip so later
    // painting on this canvas does not cover it, as Standard's version also does.
    DrawPart(theme, canvas, 2, expanded ? 2 : 1, rect);
    canvas->ExcludeClipRect(rect);
}

void TlkWinXPLookAndFeelPainter::PaintGroupExpandButton(TlkCanvas* canvas, const win::TRect& rect,
                                                        TlkButtonState state, bool expanded) const {
    // Expanded and collapsed are separate parts, 6 and 7; a disabled button draws in state 1, like
    // a normal one.
    if (win::HTHEME theme = OpenElementTheme(teExplorerBar))
        DrawPart(theme, canvas, expanded ? 6 : 7, SimpleThemeState(state, 1), rect);
    else
        Standard()->PaintGroupExpandButton(canvas, rect, state, expanded);
}

void TlkWinXPLookAndFeelPainter::PaintPlusMinusBox(TlkCanvas* canvas, const win::TRect& rect, TColor faceColor,
                                                   TColor frameColor, bool expanded) const {
    // With the tree view theme this goes to PaintExpandBox, which drops frameColor and does not
    // use faceColor on its themed path.
    if (OpenElementTheme(teTreeView))
        PaintExpandBox(canvas, rect, faceColor, expanded);
    else
        TlkCustomLookAndFeelPainter::PaintPlusMinusBox(canvas, rect, faceColor, frameColor, expanded);
}

int32_t TlkWinXPLookAndFeelPainter::ExpandBoxSize() const {
    // Width of the expanded tree view box; 12 when the theme or the size query fails.
    const auto size = PartSize(teTreeView, 2, 2);
    return size ? size->cx : 12;
}

int32_t TlkWinXPLookAndFeelPainter::GroupExpandButtonSize() const {
    // Width of the collapsed explorer bar button in the normal state; 15 as the fallback.
    const auto size = PartSize(teExplorerBar, 7, 1);
    return size ? size->cx : 15;
}

bool TlkWinXPLookAndFeelPainter::IsPointInGroupExpandButton(const win::TRect& rect, win::TPoint point) const {
    win::HTHEME theme = OpenElementTheme(teExplorerBar);
    win::HRGN region = nullptr;
    // A plain rect test is used when there is no theme, when the region query fails or when it
    // yields no region; the query gets a null DC.
    if (!theme || lookandfeel::GetThemeBackgroundRegion(theme, nullptr, 7, 1, &rect, &region) != 0 || !region)
        return win::Contains(rect, point);
    // The region is ours: freed once asked.
    const bool inside = win::PtInRegion(region, point.X, point.Y) != 0;
    win::DeleteObject(region);
    return inside;
}

int32_t TlkWinXPLookAndFeelPainter::ExpandBoxAreaSize() const {
    // Without the theme the area is 9, not ExpandBoxSize's 12, which applies only when the theme
    // opens but its size query fails.
    return OpenElementTheme(teTreeView) ? ExpandBoxSize() : 9;
}

// 0 with the button theme, since PaintCheckFrame then draws no frame; 2 for the classic frame
// otherwise.
int32_t TlkWinXPLookAndFeelPainter::CheckBorderWidth() const { return OpenElementTheme(teButton) ? 0 : 2; }

void TlkWinXPLookAndFeelPainter::PaintCheckMark(TlkCanvas* canvas, const win::TRect& rect, TColor color,
                                                bool checked, TlkButtonState state) const {
    // The check part in the checked-offset state, e.g. checked hot is 6; color is not used on this
    // path.
    if (win::HTHEME theme = OpenElementTheme(teButton))
        DrawPart(theme, canvas, 3, CheckThemeState(checked, state), rect);
    else
        TlkCustomLookAndFeelPainter::PaintCheckMark(canvas, rect, color, checked, state);
}

void TlkWinXPLookAndFeelPainter::PaintCheckFrame(TlkCanvas* canvas, const win::TRect& rect,
                                                 TlkButtonState state) const {
    // Draws nothing while the button theme opens, which CheckBorderWidth's 0 matches.
    if (!OpenElementTheme(teButton))
        Standard()->PaintCheckFrame(canvas, rect, state);
}

void TlkWinXPLookAndFeelPainter::PaintRadioButton(TlkCanvas* canvas, int32_t x, int32_t y, bool checked,
                                                  TlkButtonState state, bool focused, bool highlighted,
                                                  TColor backColor) const {
    win::HTHEME theme = OpenElementTheme(teButton);
    const int32_t themeState = CheckThemeState(checked, state);
    // The part size is asked for in the same state that is drawn; a failure of either the theme or
    // the size sends the whole call to the base version.
    const auto size = PartSize(teButton, 2, themeState);
    if (!theme || !size) {
        TlkCustomLookAndFeelPainter::PaintRadioButton(canvas, x, y, checked, state, focused, highlighted, backColor);
        return;
    }
    // The radio part is drawn at its own themed size with x, y as its top-left corner; focused,
    // highlighted and backColor are not used on this path.
    DrawPart(theme, canvas, 2, themeState, {x, y, x + size->cx, y + size->cy});
}

void TlkWinXPLookAndFeelPainter::PaintHeader(TlkCanvas* canvas, const win::TRect& rect, const win::TRect& textRect,
                                             TlkHeaderNeighbours neighbours, TlkBorders sides, TlkButtonState state,
                                             const TlkPaintText& text, bool isLast) const {
    win::HTHEME theme = OpenElementTheme(teHeader);
    if (!theme) {
        Standard()->PaintHeader(canvas, rect, textRect, neighbours, sides, state, text, isLast);
        return;
    }
    const int32_t scheme = GetOffice11Scheme();
    const bool lastNormal = isLast && (state == cxbsNormal || state == cxbsDefault);
    // The last section in the normal or default state takes part 3 instead of 1 when the Office11
    // scheme is 1 or 2; hot, pressed and disabled last sections keep part 1.
    const int32_t part = lastNormal && (scheme == 1 || scheme == 2) ? 3 : 1;
    const int32_t themeState = SimpleThemeState(state, 1);
    DrawPart(theme, canvas, part, themeState, rect);
    // Pressed text moves one pixel right and down; the same themeState and part are used for the
    // text as for the background.
    const win::TRect r = state == cxbsPressed ? win::Offset(textRect, 1, 1) : textRect;
    PaintThemedText(canvas, theme, text, r, themeState, part);
}

void TlkWinXPLookAndFeelPainter::PaintHeaderSection(TlkCanvas* canvas, const win::TRect& rect,
                                                    const win::TRect& textRect, TlkButtonState state,
                                                    TlkBorders sides, const TlkPaintText& text) const {
    // The section is filled with the button face before the header is drawn over it; no neighbours
    // are passed and isLast keeps its default.
    Fill(canvas, rect, vcl::clBtnFace);
    PaintHeader(canvas, rect, textRect, 0, sides, state, text);
}

void TlkWinXPLookAndFeelPainter::PaintHeaderMark(TlkCanvas* canvas, const win::TRect& rect, bool pointingUp) const {
    // Header sort marks always come from the UltraFlat painter, whether or not the theme opens.
    UltraFlatLookAndFeelPainter()->PaintHeaderMark(canvas, rect, pointingUp);
}

int32_t TlkWinXPLookAndFeelPainter::HeaderFrameWidth() const {
    const auto insets = ContentInsets(teHeader, 1, 1);
    // The mean of the left and top insets, in integer division: 2 and 3 give (2 + 3) / 2 = 2; 1
    // when the theme or the query fails.
    return insets ? (insets->Left + insets->Top) / 2 : 1;
}

win::TRect TlkWinXPLookAndFeelPainter::HeaderSectionContentRect(const win::TRect& rect, TlkButtonState state) const {
    // state matters only on the fallback path.
    if (OpenElementTheme(teHeader))
        return Shrink(rect, HeaderFrameWidth());
    return TlkCustomLookAndFeelPainter::HeaderSectionContentRect(rect, state);
}

void TlkWinXPLookAndFeelPainter::PaintSunkenTextPanel(TlkCanvas* canvas, const win::TRect& rect,
                                                      const TlkPaintText& text) const {
    win::HTHEME theme = OpenElementTheme(teTrackBar);
    if (!theme) {
        TlkCustomLookAndFeelPainter::PaintSunkenTextPanel(canvas, rect, text);
        return;
    }
    // Track bar part 1 serves as the sunken panel, and the text goes in ContentTextBounds(rect)
    // with the same part and state.
    DrawPart(theme, canvas, 1, 1, rect);
    PaintThemedText(canvas, theme, text, ContentTextBounds(rect), 1, 1);
}

int32_t TlkWinXPLookAndFeelPainter::ContentFrameWidth() const {
    const auto insets = ContentInsets(teTrackBar, 1, 1);
    // The left inset of track bar part 1, used the same way as the button border width.
    return insets ? insets->Left : 1;
}

void TlkWinXPLookAndFeelPainter::PaintRaisedBorder(TlkCanvas* canvas, const win::TRect& rect) const {
    // Draws only a raised inner edge on all four sides through the edit theme, with part and state
    // 0.
    if (win::HTHEME theme = OpenElementTheme(teEdit))
        lookandfeel::DrawThemeEdge(theme, canvas->GetHandle(), 0, 0, &rect, win::BDR_RAISEDINNER, win::BF_RECT, nullptr);
    else
        Standard()->PaintRaisedBorder(canvas, rect);
}

void TlkWinXPLookAndFeelPainter::PaintCloseButton(TlkCanvas* canvas, const win::TRect& rect,
                                                  TlkButtonState state) const {
    if (win::HTHEME theme = OpenElementTheme(teWindow))
        DrawPart(theme, canvas, 19, SimpleThemeState(state), rect);
    else
        TlkCustomLookAndFeelPainter::PaintCloseButton(canvas, rect, state);
}

void TlkWinXPLookAndFeelPainter::PaintDropDownButton(TlkCanvas* canvas, const win::TRect& rect, bool active,
                                                     TlkButtonState state) const {
    if (win::HTHEME theme = OpenElementTheme(teComboBox))
        DrawPart(theme, canvas, 1, SimpleThemeState(state), rect);
    else
        Standard()->PaintDropDownButton(canvas, rect, active, state);
}

win::TSize TlkWinXPLookAndFeelPainter::CheckBoxSize() const {
    // State 5 is what CheckThemeState gives a checked box in the normal state.
    return PartSize(teButton, 3, 5).value_or(TlkCustomLookAndFeelPainter::CheckBoxSize());
}

win::TSize TlkWinXPLookAndFeelPainter::CloseButtonSize() const {
    const auto size = PartSize(teWindow, 19, 1);
    // Adds 4 to each side length: a 13 by 13 part gives 17 by 17.
    return size ? win::TSize{size->cx + 4, size->cy + 4} : TlkCustomLookAndFeelPainter::CloseButtonSize();
}

win::TSize TlkWinXPLookAndFeelPainter::AutoHideButtonSize() const {
    // Explorer bar part 3 in the normal state, the same part PaintAutoHideButton draws.
    return PartSize(teExplorerBar, 3, 1).value_or(TlkCustomLookAndFeelPainter::AutoHideButtonSize());
}

void TlkWinXPLookAndFeelPainter::PaintPlusButton(TlkCanvas* canvas, const win::TRect& rect,
                                                 TlkButtonState state) const {
    win::HTHEME theme = OpenElementTheme(teButton);
    if (!theme) {
        TlkCustomLookAndFeelPainter::PaintPlusButton(canvas, rect, state);
        return;
    }
    DrawPart(theme, canvas, 1, ButtonThemeState(state), rect);
    win::TRect r = Shrink(rect, 2);
    // The glyph sits 2 pixels inside the face, and a disabled glyph moves one further pixel right
    // and down.
    if (state == cxbsDisabled)
        r = win::Offset(r, 1, 1);
    PaintPlusGlyph(canvas, r, state);
}

void TlkWinXPLookAndFeelPainter::PaintAutoHideButton(TlkCanvas* canvas, const win::TRect& rect, TColor color,
                                                     bool pinned, TlkButtonState state) const {
    win::HTHEME theme = OpenElementTheme(teExplorerBar);
    // An empty rect also goes to the base version rather than building an empty bitmap.
    if (!theme || rect.IsEmpty()) {
        TlkCustomLookAndFeelPainter::PaintAutoHideButton(canvas, rect, color, pinned, state);
        return;
    }
    // Theme state for each button state value; values above 4 use the last entry, so they draw in
    // state 1.
    static const int32_t states[] = {1, 1, 2, 3, 1};
    const int32_t w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    vcl::TBitmap bitmap;
    // The part is drawn into a 32-bit bitmap first filled with color, so it lands on that colour
    // before the bitmap is copied to rect's corner.
    bitmap.SetPixelFormat(vcl::pf32bit);
    bitmap.SetSize(w, h);
    bitmap.GetCanvas()->GetBrush()->SetColor(color);
    bitmap.GetCanvas()->FillRect({0, 0, w, h});
    const win::TRect area{0, 0, w, h};
    lookandfeel::DrawThemeBackground(theme, bitmap.GetCanvas()->GetHandle(), 3, states[std::min<int>(state, 4)], &area, nullptr);
    // An unpinned button's bitmap is rotated; a pinned one is drawn as it is.
    if (!pinned)
        TlkCanvas::RotateBitmap(&bitmap, 1, false);
    canvas->Draw(rect.Left, rect.Top, &bitmap);
}

void TlkWinXPLookAndFeelPainter::PaintTab(TlkCanvas* canvas, const win::TRect& rect, const win::TRect& textRect,
                                          TlkButtonState state, bool vertical, TlkBorders sides, bool selected,
                                          const TlkPaintText& text) const {
    win::HTHEME theme = OpenElementTheme(teTab);
    // Without the tab theme nothing at all is drawn, text included.
    if (!theme)
        return;
    const int32_t themeState = SimpleThemeState(state);
    // Edges with no side set run 2 pixels further; the selected tab gains a pixel at its far edge, the others
    // lose one.
    win::TRect r = rect;
    const int32_t farShift = selected ? 1 : -1;
    // Example: horizontal and selected, with neither lkbTop nor lkbBottom in sides, top 10 and
    // bottom 30 become top 8 and bottom 33.
    if (vertical) {
        r.Left -= (sides & lkbLeft) ? 0 : 2;
        r.Right += ((sides & lkbRight) ? 0 : 2) + farShift;
    } else {
        r.Top -= (sides & lkbTop) ? 0 : 2;
        r.Bottom += ((sides & lkbBottom) ? 0 : 2) + farShift;
    }
    // A vertical tab is drawn horizontally into a bitmap with width and height swapped, filled
    // with clBtnFace, then rotated and drawn at r's top-left corner; an empty r skips the bitmap
    // and is drawn directly.
    if (vertical && !r.IsEmpty()) {
        const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
        vcl::TBitmap bitmap;
        bitmap.SetPixelFormat(vcl::pf32bit);
        bitmap.SetSize(h, w);
        bitmap.GetCanvas()->GetBrush()->SetColor(vcl::clBtnFace);
        bitmap.GetCanvas()->FillRect({0, 0, h, w});
        const win::TRect area{0, 0, h, w};
        lookandfeel::DrawThemeBackground(theme, bitmap.GetCanvas()->GetHandle(), 1, themeState, &area, nullptr);
        TlkCanvas::RotateBitmap(&bitmap, 1, true);
        canvas->Draw(r.Left, r.Top, &bitmap);
    } else {
        DrawPart(theme, canvas, 1, themeState, r);
    }
    win::TRect t = textRect;
    // A pressed tab's text rect loses 2 pixels at its far edge: the right one when vertical, the
    // bottom one when horizontal.
    if (state == cxbsPressed) {
        if (vertical)
            t.Right -= 2;
        else
            t.Bottom -= 2;
    }
    PaintThemedText(canvas, theme, text, t, themeState, 1);
}

void TlkWinXPLookAndFeelPainter::PaintTabFrame(TlkCanvas* canvas, const win::TRect& rect, bool vertical,
                                               TlkBorders sides, int32_t edge) const {
    // Themed tabs get no separate frame, so this paints only when the tab theme is missing.
    if (!OpenElementTheme(teTab))
        Standard()->PaintTabFrame(canvas, rect, vertical, sides, edge);
}

void TlkWinXPLookAndFeelPainter::PaintTabStrip(TlkCanvas* canvas, const win::TRect& rect, bool vertical,
                                               TlkBorders sides) const {
    win::HTHEME theme = OpenElementTheme(teTab);
    if (!theme) {
        Standard()->PaintTabStrip(canvas, rect, vertical, sides);
        return;
    }
    win::TRect pane = rect;
    // The pane part is drawn 10 pixels beyond the strip on the far side and clipped to rect, so
    // only the strip's share of the pane's edge shows.
    if (vertical)
        pane.Right += 10;
    else
        pane.Bottom += 10;
    lookandfeel::DrawThemeBackground(theme, canvas->GetHandle(), 9, 1, &pane, &rect);
}

// Both insets are 1 with the tab theme and 0 without it.
int32_t TlkWinXPLookAndFeelPainter::TabInsetX() const { return OpenElementTheme(teTab) ? 1 : 0; }

int32_t TlkWinXPLookAndFeelPainter::TabInsetY() const { return OpenElementTheme(teTab) ? 1 : 0; }

void TlkWinXPLookAndFeelPainter::PaintIndicatorHeader(TlkCanvas* canvas, const win::TRect& rect, TColor backColor,
                                                      TColor textColor, int32_t kind) const {
    // Indicator headers always come from the Flat painter.
    FlatLookAndFeelPainter()->PaintIndicatorHeader(canvas, rect, backColor, textColor, kind);
}

bool TlkWinXPLookAndFeelPainter::PaintThemedScrollBarPart(TlkCanvas* canvas, bool horizontal, TlkButtonState state,
                                                          TlkScrollBarPart part, const win::TRect& rect) const {
    win::HTHEME theme = OpenElementTheme(teScrollBar);
    if (!theme)
        return false;
    const int32_t themeState = SimpleThemeState(state);
    switch (part) {
    case sbpLineUp:
    // Line buttons go through PaintArrowButton, which opens the scroll bar theme again itself.
    case sbpLineDown: PaintArrowButton(canvas, rect, true, ScrollArrowDirection(horizontal, part), state); break;
    case sbpThumbnail:
        // The thumb is two layers: the body part in the button state, then a second part in state
        // 0 over the same rect.
        DrawPart(theme, canvas, horizontal ? 2 : 3, themeState, rect);
        DrawPart(theme, canvas, horizontal ? 8 : 9, 0, rect);
        break;
    case sbpPageUp: DrawPart(theme, canvas, horizontal ? 4 : 6, themeState, rect); break;
    // Any part not listed, sbpPageDown included, uses the second track part.
    default: DrawPart(theme, canvas, horizontal ? 5 : 7, themeState, rect); break;
    }
    // true means the part was drawn; false happens only when the theme is missing.
    return true;
}

void TlkWinXPLookAndFeelPainter::PaintScrollBarPart(TlkCanvas* canvas, bool horizontal, TlkButtonState state,
                                                    TlkScrollBarPart part, const win::TRect& rect) const {
    // An empty rect draws nothing; Standard draws only when the themed path returned false.
    if (rect.IsEmpty() || PaintThemedScrollBarPart(canvas, horizontal, state, part, rect))
        return;
    Standard()->PaintScrollBarPart(canvas, horizontal, state, part, rect);
}

void TlkWinXPLookAndFeelPainter::PaintHeaderWithArrows(TlkCanvas* canvas, const win::TRect& rect,
                                                       const win::TRect& textRect, TlkHeaderNeighbours neighbours,
                                                       TlkHeaderArrows arrows, const TlkPaintText& text) const {
    // A section with no right neighbour counts as the last one, which can pick the last-section
    // part in PaintHeader.
    PaintHeader(canvas, rect, textRect, neighbours, lkbAll, cxbsNormal, text, (neighbours & nRight) == 0);
    PaintHeaderArrows(canvas, rect, arrows);
}

void TlkWinXPLookAndFeelPainter::PaintEdgedStrip(TlkCanvas* canvas, const win::TRect& rect, bool horizontal,
                                                 TColor fill) const {
    // Both the button and the list view theme must open; otherwise Standard's strip is drawn.
    if (!OpenElementTheme(teButton) || !OpenElementTheme(teListView)) {
        Standard()->PaintEdgedStrip(canvas, rect, horizontal, fill);
        return;
    }
    // Both edge lines take the combo box border colour, and the rect between them is then filled.
    const TColor line = PainterColor39();
    const win::TRect r = PaintStripLines(canvas, rect, horizontal, line, line);
    canvas->DrawFramedFill(r, nullptr, fill, 0, vcl::clDefault, 0);
}

void TlkWinXPLookAndFeelPainter::PaintThemedText(TlkCanvas* canvas, win::HTHEME theme, const TlkPaintText& text,
                                                 const win::TRect& rect, int32_t state, int32_t part) const {
    // Empty text draws nothing and leaves the canvas's font as it was.
    if (text.Text.empty())
        return;
    // Alignment values index these tables and must lie in 0 to 2: 0 adds no flag, which means left
    // or top, 1 right or bottom, 2 centre.
    static const win::DWORD horz[] = {0, win::DT_RIGHT, win::DT_CENTER};
    static const win::DWORD vert[] = {0, win::DT_BOTTOM, win::DT_VCENTER};
    win::DWORD flags = win::DT_NOPREFIX | win::DT_EDITCONTROL | horz[text.HorzAlign] | vert[text.VertAlign] |
                       (text.MultiLine ? win::DT_WORDBREAK : win::DT_SINGLELINE);
    if (text.EndEllipsis)
        flags |= win::DT_END_ELLIPSIS;
    // The font is replaced only when one is given; the text colour is always set, on whatever font
    // is current.
    if (text.Font)
        canvas->SetFont(text.Font);
    canvas->GetFont()->SetColor(text.TextColor);
    const std::u16string wide = win::Utf8ToUtf16(text.Text);
    lookandfeel::DrawThemeText(theme, canvas->GetHandle(), part, state, wide.c_str(), -1, flags, 0, &rect);
}

const TlkCustomLookAndFeelPainter* WinXPLookAndFeelPainter() {
    // Built on its first call and shared after that; registration in InitLookAndFeelPaintersModule
    // hands out this same instance.
    static const TlkWinXPLookAndFeelPainter painter;
    return &painter;
}

// ---- The module --------------------------------------------------------------------------------------------

void InitLookAndFeelPaintersModule() {
    // Painter resources come first, then the palette notifier, then the five painters are
    // registered by kind.
    CreatePainterResources();
    PaletteNotifier = std::make_unique<TlkSystemPaletteChangedNotifier>(true);
    // On a system palette change the radio glyphs are rebuilt only if they already exist, so the
    // notification never creates them.
    PaletteNotifier->OnSystemPaletteChanged = [] {
        if (RadioGlyphsCreated())
            SharedRadioGlyphs()->RebuildImages();
    };
    RegisterLookAndFeelPainter(lpkFlat, FlatLookAndFeelPainter());
    RegisterLookAndFeelPainter(lpkStandard, StandardLookAndFeelPainter());
    RegisterLookAndFeelPainter(lpkUltraFlat, UltraFlatLookAndFeelPainter());
    RegisterLookAndFeelPainter(lpkOffice11, Office11LookAndFeelPainter());
    RegisterLookAndFeelPainter(lpkWinXP, WinXPLookAndFeelPainter());
}

void DoneLookAndFeelPaintersModule() {
    // The notifier goes first so no palette callback runs while the glyphs are freed; each painter
    // kind is then unregistered by registering null for it.
    PaletteNotifier.reset();
    FreeAutoHideGlyphs();
    FreeCheckerBitmaps();
    FreeIndicatorImages();
    FreeRadioGlyphs();
    for (TlkLookAndFeelPainterKind kind : {lpkFlat, lpkStandard, lpkUltraFlat, lpkOffice11, lpkWinXP})
        RegisterLookAndFeelPainter(kind, nullptr);
}

} // namespace lookandfeel
