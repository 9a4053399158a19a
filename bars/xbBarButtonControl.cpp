// The button control: sizes, drawing, check-button toggling and the drop-down menu of a split button.
#include "bars/xbBarItemControl.h"

#include "bars/xbBarButton.h"
#include "bars/xbBarCommon.h"
#include "bars/xbBarControl.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarPainter.h"
#include "bars/xbBarPopupMenu.h"
#include "bars/xbBarSubMenu.h"
#include "bars/xbBarToolbar.h"
#include "bars/xbBarUtils.h"
#include "bars/xbBars.h"
#include "lookandfeel/lkClasses.h"
#include "platform/vcl/ActnList.h"
#include "platform/win/gdi/Fonts.h"
#include "platform/win/kernel/MulDiv.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/Text.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/User.h"

#include <algorithm>
#include <cstdlib>

namespace bars {

namespace {
// The margin a menu entry adds to its caption's width.
constexpr int32_t MenuCaptionMargin = 6;
} // namespace

TxbBarButtonControl::TxbBarButtonControl(TxbBarItemLink* link) : TxbBarItemControl(link) {}

// ---- What the item says -------------------------------------------------------------------------------------

TxbBarButton* TxbBarButtonControl::GetButton() const { return dynamic_cast<TxbBarButton*>(GetItem()); }

// This getter and the three after it fall back when the item is not a TxbBarButton (GetButton
// gives null): style bsDefault, not down, no drop-down, not lowered.
TxbBarButtonStyle TxbBarButtonControl::GetButtonStyle() const {
    TxbBarButton* button = GetButton();
    return button ? button->GetButtonStyle() : bsDefault;
}

bool TxbBarButtonControl::GetDown() const {
    TxbBarButton* button = GetButton();
    return button && button->GetDown();
}

bool TxbBarButtonControl::GetDropDownEnabled() const {
    TxbBarButton* button = GetButton();
    return button && button->GetDropDownEnabled();
}

bool TxbBarButtonControl::GetLowered() const {
    TxbBarButton* button = GetButton();
    return button && button->GetLowered();
}

// Null unless the button's drop-down menu is a TxbBarPopupMenu, so CloseUp frees no menu for any
// other kind of component.
TCustomxbBarControl* TxbBarButtonControl::GetSubMenuWindow() {
    TxbBarButton* button = GetButton();
    auto* menu = button ? dynamic_cast<TxbBarPopupMenu*>(button->GetDropDownMenu()) : nullptr;
    return menu ? menu->GetControl() : nullptr;
}

bool TxbBarButtonControl::InToolbar() const { return WindowAlive() && GetWindow()->IsToolbar(); }

// Rotated only on a vertical toolbar whose bar asks to rotate. A rotated button that shows its
// caption swaps CalcWidth and CalcHeight in GetHeight and GetWidth.
bool TxbBarButtonControl::IsRotated() const {
    auto* toolbar = WindowAlive() ? dynamic_cast<TxbBarControl*>(GetWindow()) : nullptr;
    return toolbar && toolbar->IsVertical() && toolbar->GetBar() && toolbar->GetBar()->GetRotateWhenVertical();
}

// Only in a toolbar is a standard style adjusted. For example, a psStandard link with no glyph
// becomes psCaption there, so the caption is drawn and measured. Menus keep psStandard.
TxbBarPaintStyle TxbBarButtonControl::GetPaintStyle() const {
    TxbBarPaintStyle style = GetLink() ? GetLink()->GetPaintStyle() : psStandard;
    if (style == psStandard && InToolbar())
        const_cast<TxbBarButtonControl*>(this)->AdjustPaintStyle(style);
    return style;
}

void TxbBarButtonControl::AdjustPaintStyle(TxbBarPaintStyle& style) {
    if (style == psStandard && !HasGlyph())
        style = psCaption;
}

bool TxbBarButtonControl::ShowsCaption() const {
    const TxbBarPaintStyle style = GetPaintStyle();
    return style == psCaption || style == psCaptionGlyph;
}

int32_t TxbBarButtonControl::CaptionWidth(const std::string& text) const {
    if (text.empty())
        return 0;
    // Measured on the screen DC with the window's font selected, and the previous object is put
    // back before release. Without a live window the DC's own font is used.
    win::HDC dc = win::GetDC(nullptr);
    win::HGDIOBJ old = nullptr;
    if (win::HFONT font = WindowAlive() ? GetWindow()->GetFont() : nullptr)
        old = win::SelectObject(dc, win::ToGdiObj(font));
    win::SIZE size{};
    win::GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &size);
    if (old)
        win::SelectObject(dc, old);
    win::ReleaseDC(nullptr, dc);
    return size.cx;
}

int32_t TxbBarButtonControl::FontPointSize() const {
    win::HFONT font = WindowAlive() ? GetWindow()->GetFont() : nullptr;
    win::LOGFONT lf{};
    if (!font || win::GetObject(win::ToGdiObj(font), sizeof lf, &lf) <= 0)
        return 8;
    win::HDC dc = win::GetDC(nullptr);
    const int32_t dpi = win::GetDeviceCaps(dc, win::LOGPIXELSY);
    win::ReleaseDC(nullptr, dc);
    // Converts the font's pixel height to points. For example, lfHeight -16 at 96 dpi gives 16 *
    // 72 / 96 = 12. There is 8 without a font, and 96 dpi is assumed when the device reports none.
    return win::MulDiv(std::abs(lf.lfHeight), 72, dpi > 0 ? dpi : 96);
}

bool TxbBarButtonControl::IsOverArrow() {
    // Only a split button with a window handle has an arrow. The live cursor position, not an
    // event's, is tested against the rightmost GetArrowWidth pixels of the item's rect in client
    // coordinates.
    if (GetButtonStyle() != bsDropDown || !WindowAlive() || !GetWindow()->HandleAllocated())
        return false;
    win::TPoint cursor{};
    win::GetCursorPos(&cursor);
    win::ScreenToClient(GetWindow()->GetHandle(), &cursor);
    win::TRect r = GetWindow()->GetItemRect(this);
    r.Left = r.Right - GetArrowWidth();
    return win::Contains(r, cursor);
}

// ---- Sizes ------------------------------------------------------------------------------------------------------

int32_t TxbBarButtonControl::GetArrowWidth() {
    // A menu's own arrow width, else the manager's, else 0.
    if (WindowAlive() && GetWindow()->IsMenu())
        return GetWindow()->GetArrowWidth();
    TxbBarManager* manager = GetBarManager();
    return manager ? manager->GetArrowWidth() : 0;
}

int32_t TxbBarButtonControl::CalcHeight() {
    TxbBarManager* manager = GetBarManager();
    const TxbBarItemControlPainter* painter = GetPainter();
    if (!manager || !painter || !WindowAlive())
        return 0;
    const int32_t textRow = GetWindow()->GetTextRowHeight();
    int32_t height;
    // On a toolbar, a caption makes the button at least one text row high; the button width is
    // used when rotated because the sides swap. Without a caption it is the button height. In a
    // menu the text row is handed to the painter, which may change it. For example, a text row of
    // 18, a button height of 22 and a lowered frame of 1 give 24.
    if (InToolbar()) {
        const int32_t button = IsRotated() ? manager->GetButtonWidth() : manager->GetButtonHeight();
        height = ShowsCaption() ? std::max(textRow, button) : manager->GetButtonHeight();
    } else {
        height = textRow;
        painter->AdjustMenuGlyphWidth(height);
    }
    if (GetLowered())
        height += 2 * painter->GetLoweredFrameWidth();
    return height;
}

int32_t TxbBarButtonControl::CalcWidth() {
    TxbBarManager* manager = GetBarManager();
    const TxbBarItemControlPainter* painter = GetPainter();
    if (!manager || !painter || !WindowAlive())
        return 0;
    const int32_t textRow = GetWindow()->GetTextRowHeight();
    int32_t width;
    if (!InToolbar()) {
        // A menu entry has a column a text row wide on each side of its caption (the glyph's, the sub-menu
        // arrow's) and a margin; its shortcut follows the caption by a text row less that margin.
        const int32_t sideColumn = textRow;
        // For example, a caption of 50 pixels with a text row of 18 gives 50 + 36 + 6 = 92. A
        // 40-pixel shortcut adds 40 + 18 - 6, making 144 before the painter's adjustment.
        width = CaptionWidth(RemoveAccelChars(GetCaption())) + 2 * sideColumn + MenuCaptionMargin;
        if (const vcl::TShortCut shortCut = GetShortCut())
            width += CaptionWidth(vcl::ShortCutToText(shortCut)) + textRow - MenuCaptionMargin;
        painter->AdjustMenuButtonWidth(width);
    } else if (ShowsCaption()) {
        width = CaptionWidth(RemoveAccelChars(GetCaption()));
        // A caption alone is padded by the font's point size. A caption with a glyph leaves a
        // button's width (its height when rotated) plus 4 for the glyph.
        if (GetPaintStyle() == psCaption)
            width += FontPointSize();
        else
            width += (IsRotated() ? manager->GetButtonHeight() : manager->GetButtonWidth()) + 4;
    } else {
        width = manager->GetButtonWidth();
    }
    if (GetLowered())
        width += 2 * painter->GetLoweredFrameWidth();
    return width;
}

int32_t TxbBarButtonControl::GetHeight() { return IsRotated() && ShowsCaption() ? CalcWidth() : CalcHeight(); }

int32_t TxbBarButtonControl::GetWidth() {
    // The arrow is added after the swap, so it always widens the control. It applies only to split
    // buttons on a toolbar.
    int32_t width = IsRotated() && ShowsCaption() ? CalcHeight() : CalcWidth();
    if (GetButtonStyle() == bsDropDown && InToolbar())
        width += GetArrowWidth();
    return width;
}

// ---- Drawing ----------------------------------------------------------------------------------------------------

void TxbBarButtonControl::Draw(const win::TRect& rect, TxbPaintType paintType) {
    const TxbBarItemControlPainter* painter = GetPainter();
    // An empty rect draws nothing. Lowered buttons get their frame before the states are built.
    if (rect.IsEmpty() || !painter || !WindowAlive())
        return;
    win::TRect r = rect;
    if (GetLowered())
        DrawLoweredFrame(r);
    const bool highlighted = IsHighlighted();
    const TxbBarPaintStyle style = GetPaintStyle();
    TxbItemDrawStates states;
    if (GetEnabled())
        states.Include(idsEnabled);
    if (highlighted)
        states.Include(idsSelected);
    if (HasGlyph())
        states.Include(idsGlyph);
    if (paintType == ptVertical || (InToolbar() && static_cast<TxbBarControl*>(GetWindow())->IsVertical()))
        states.Include(idsVertical);

    // Menu entries show down as a state of the entry. A caption-only style in a menu includes
    // psCaptionInMenu.
    if (paintType == ptMenu) {
        states.Include(idsInMenu);
        if (GetDown())
            states.Include(idsDown);
        if (style == psCaption || style == psCaptionInMenu)
            states.Include(idsCaptionOnly);
        DrawMenuItem(states, r);
        if (const vcl::TShortCut shortCut = GetShortCut(); shortCut && WindowAlive()) {
            win::TRect text = r;
            // The shortcut's text ends a row's height plus 5 short of the right edge. For example,
            // a row 20 high moves it 25 pixels left.
            text.Right -= (r.Bottom - r.Top) + 5;
            DrawCaption(states, 2, text, vcl::ShortCutToText(shortCut));
        }
        return;
    }

    const bool dropDown = GetButtonStyle() == bsDropDown;
    win::TRect face = r;
    if (dropDown)
        face.Right -= GetArrowWidth();
    const bool overArrow = IsOverArrow();
    // Pressed shows either the mouse held on the face of a highlighted entry in an active window,
    // while no drop-down is open, or a non-check button marked pressed. Check buttons show their
    // state through idsDown instead.
    const bool pressed = (highlighted && GetWindow()->GetActive() && IsPressedNow() && !overArrow && !FDropDownShown) ||
                         (GetPressed() && GetButtonStyle() != bsChecked);
    // An open drop-down also shows the face down, but only for painters that hot-track the split
    // part.
    const bool down = GetDown() || (FDropDownShown && painter->HasSplitDropDownHotTrack());
    if (pressed)
        states.Include(idsPressed);
    if (down)
        states.Include(idsDown);
    if (dropDown) {
        states.Include(idsOpensMenu);
        if (highlighted && overArrow)
            states.Include(idsDropDownSelected);
    }
    if (style == psCaption)
        states.Include(idsCaptionOnly);
    DrawGlyph(face, states, paintType);
    if (ShowsCaption() && WindowAlive()) {
        TxbBarManager* manager = GetBarManager();
        const bool rotated = paintType == ptVertical;
        // The caption starts past the glyph area. For a caption alone this is half the point size,
        // so an 8-point font gives 4 pixels. Otherwise it is a button's width, or its height when
        // drawn vertically.
        int32_t past = style == psCaption ? FontPointSize() / 2
                                          : (rotated ? manager->GetButtonHeight() : manager->GetButtonWidth());
        win::TRect caption = face;
        if (rotated)
            caption.Top += past;
        else
            caption.Left += past;
        painter->OffsetPressedGlyph(GetDown(), pressed, caption);
        DrawCaption(states, 0, caption, GetCaption(), true, rotated);
    }
    if (dropDown && WindowAlive())
        DrawDropDownPart(painter, {face.Right, r.Top, r.Right, r.Bottom}, highlighted, overArrow);
}

// The arrow part of a split button, in its own states.
void TxbBarButtonControl::DrawDropDownPart(const TxbBarItemControlPainter* painter, const win::TRect& arrow,
                                           bool highlighted, bool overArrow) {
    // The arrow keeps its own states: it is enabled only when both the drop-down and the item are,
    // and it is down while the drop-down is shown, whatever the face shows.
    TxbItemDrawStates arrowStates;
    if (GetDropDownEnabled() && GetEnabled())
        arrowStates.Include(idsEnabled);
    if (FDropDownShown)
        arrowStates.Include(idsDown);
    if (highlighted)
        arrowStates.Include(idsSelected);
    if (highlighted && overArrow)
        arrowStates.Include(idsDropDownSelected);
    arrowStates.Include(idsOpensMenu);
    painter->DrawDropDownButtonPart(MakePaintItem(painter, arrowStates, ptToolbar, GetDC()), GetDC(),
                                    arrow);
}

// ---- Mouse and keys ---------------------------------------------------------------------------------------------

void TxbBarButtonControl::GlyphChanged() {
    // A psStandard link's effective style depends on having a glyph, which can change the
    // control's size, so the window is rebuilt. Other styles only repaint.
    if (GetLink() && GetLink()->GetPaintStyle() == psStandard)
        RebuildWindow();
    else
        Repaint();
}

bool TxbBarButtonControl::IsHighlighted() {
    TxbBarManager* manager = GetBarManager();
    // Selection is not shown while the manager customizes, but a pressed control still is.
    return (IsSelected() && !(manager && manager->IsCustomizing())) || GetPressed();
}

bool TxbBarButtonControl::ClosesMenusOnClick() {
    // Toolbar buttons always close menus. Menu entries close them only when the button asks to, or
    // when the item is not a button.
    if (InToolbar())
        return true;
    TxbBarButton* button = GetButton();
    return !button || button->GetCloseSubMenuOnClick();
}

void TxbBarButtonControl::Enter(bool byMouse) {
    // Entering a split button by mouse over its arrow opens the menu. Otherwise toolbar controls
    // and split buttons repaint to show hot-tracking.
    if (GetButtonStyle() == bsDropDown && byMouse && IsOverArrow())
        ShowDropDownMenu(true);
    else if (InToolbar() || GetButtonStyle() == bsDropDown)
        Repaint();
}

void TxbBarButtonControl::Click(bool byKey) {
    // A click while the drop-down is shown does nothing.
    if (FDropDownShown)
        return;
    lookandfeel::TlkObjectLinkScope self(this);
    // Toggled through SetDown so the group rules apply. Its handlers may free this control, so
    // each later step checks it is still alive.
    if (TxbBarButton* button = GetButton(); button && button->GetButtonStyle() == bsChecked) {
        button->SetDown(!button->GetDown());
        if (!self.Alive())
            return;
    }
    CloseUp(true);
    if (self.Alive())
        TxbBarItemControl::Click(byKey);
}

void TxbBarButtonControl::CloseUp(bool byKey) {
    TxbBarItemControl::CloseUp(byKey);
    if (GetButtonStyle() != bsDropDown || !FDropDownShown)
        return;
    TCustomxbBarControl* menu = GetSubMenuWindow();
    const vcl::TAliveWatch menuAlive = WatchBarControl(menu);
    // The flag goes first: the menu tells this control again as its window goes.
    DropDownMenuClosed();
    // A menu that no longer names this control as its opener is already closing (it called here from its own
    // teardown); one the chain merely deactivated (an entry was clicked) still has to go.
    if (auto* subMenu = dynamic_cast<TxbBarSubMenuControl*>(menu); subMenu && menuAlive.Alive() &&
                                                                   subMenu->GetOwnerControl() == this)
        subMenu->FreeMenu();
}

// Up, Right and Down each try to open the menu; ShowDropDownMenu itself refuses when it cannot.
// Which keys arrive here is chosen by HandlesKey.
void TxbBarButtonControl::KeyDown(uint16_t& key) {
    if (key == win::VK_UP || key == win::VK_RIGHT || key == win::VK_DOWN)
        ShowDropDownMenu(false);
}

bool TxbBarButtonControl::HandlesKey(uint16_t key) {
    if (GetButtonStyle() != bsDropDown)
        return false;
    // Only split buttons handle keys: Up and Down on a toolbar, Right in a menu.
    return InToolbar() ? key == win::VK_UP || key == win::VK_DOWN : key == win::VK_RIGHT;
}

void TxbBarButtonControl::ShowDropDownMenu(bool byMouse) {
    TxbBarButton* button = GetButton();
    if (FDropDownShown || !GetEnabled() || !button || !button->GetDropDownEnabled() || !button->GetDropDownMenu() ||
        !WindowAlive())
        return;
    // Set before any call out, so a nested call returns at the check above instead of opening the
    // menu twice.
    FDropDownShown = true;
    lookandfeel::TlkObjectLinkScope self(this);
    // The window and its watch are taken now, because the calls below may free this control.
    TCustomxbBarControl* window = GetWindow();
    const vcl::TAliveWatch windowAlive = GetWindowWatch();
    if (!GetDroppedDown())
        DropDown(true);
    if (!self.Alive() || !windowAlive.Alive())
        return;
    Repaint();
    if (!self.Alive() || !windowAlive.Alive())
        return;
    // The default position is below the item's left edge. A menu opens its drop-down at the item's
    // right edge, raised by the painter's menu border indent, and a vertical toolbar at the right
    // edge level with the top.
    const win::TRect r = window->GetItemScreenRect(this);
    win::TPoint at{r.Left, r.Bottom};
    auto* toolbar = dynamic_cast<TxbBarControl*>(window);
    if (window->IsMenu()) {
        const TxbBarItemControlPainter* painter = GetPainter();
        at = {r.Right, r.Top - (painter ? painter->GetMenuBorderIndent() : 0)};
    } else if (toolbar && toolbar->IsVertical()) {
        at = {r.Right, r.Top};
    }
    // The item's handlers may rebuild the window and free this control: nothing is touched unless both live.
    button->DropDown(this, at.X, at.Y, byMouse);
    if (!self.Alive() || !windowAlive.Alive())
        return;
    // Repaints so painters that hot-track the arrow part show it down.
    if (const TxbBarItemControlPainter* painter = GetPainter(); painter && painter->HotTracksDropDownPart())
        Repaint();
}

void TxbBarButtonControl::DropDownMenuClosed() {
    // Cleared first so that repeated close notices find nothing to do. Clearing the toolbar's flag
    // stops arrow keys opening the next button's menu.
    FDropDownShown = false;
    // Moving along the bar no longer opens menus.
    if (auto* toolbar = WindowAlive() ? dynamic_cast<TxbBarControl*>(GetWindow()) : nullptr)
        toolbar->SetKeyboardOpened(false);
}

} // namespace bars
