// The item controls of combo items: the drop-down button beside the edit part, the drop-down opened and
// closed by clicks, F4 and Alt+Up/Down, keys the item accepts passed to the open drop-down, and for list
// combos an own entry index that Up, Down and the wheel step through before anything is committed.
#include "bars/xbBarCombo.h"

#include "bars/xbBarControl.h"
#include "bars/xbBarPainter.h"
#include "bars/xbBarToolbar.h"
#include "lookandfeel/lkClasses.h"
#include "platform/vcl/Scope.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/ScrollBars.h"
#include "platform/win/user/User.h"

namespace bars {

// ---- TCustomxbBarComboControl -------------------------------------------------------------------------------

win::HWND TCustomxbBarComboControl::GetDropDownWindow() const {
    // Null when the item is not a combo, since GetCombo is a dynamic_cast, so callers must check
    // before sending anything to it.
    TCustomxbBarCombo* combo = GetCombo();
    return combo ? combo->GetDropDownWindow() : nullptr;
}

void TCustomxbBarComboControl::SetDroppedDown(bool value) {
    TCustomxbBarCombo* combo = GetCombo();
    // A read-only combo never opens; closing always works (it may have turned read-only while open).
    if (!combo || value == FDroppedDown || (value && combo->GetReadOnly()))
        return;
    // The flag is set before Repaint so the button paints in its new state; Repaint may destroy
    // this control, so the scope checks it is still alive afterward.
    FDroppedDown = value;
    lookandfeel::TlkObjectLinkScope self(this);
    Repaint();
    if (!self.Alive())
        return;
    // Closing only hands over to the item's CloseUp; no position is computed.
    if (!value) {
        combo->CloseUp();
        return;
    }
    TCustomxbBarControl* window = GetWindow();
    if (!WindowAlive() || !window->HandleAllocated())
        return;
    const win::TRect r = window->GetItemRect(this);
    auto* toolbar = dynamic_cast<TxbBarControl*>(window);
    // In menus and vertical toolbars the drop-down opens to the right of the item at its top,
    // elsewhere below it after the caption; e.g. item rect (10,5,110,27) with caption width 30
    // gives (40,27) in window client coordinates, then converted to screen coordinates for
    // DropDown.
    win::TPoint p = window->IsMenu() || (toolbar && toolbar->IsVertical()) ? win::TPoint{r.Right, r.Top}
                                                                           : win::TPoint{r.Left + GetCaptionWidth(), r.Bottom};
    win::ClientToScreen(window->GetHandle(), &p);
    combo->DropDown(p.X, p.Y);
}

// Closes the drop-down first, then lets the edit control finish closing; that base step is skipped
// if closing destroyed this control.
void TCustomxbBarComboControl::CloseUp(bool byKey) {
    lookandfeel::TlkObjectLinkScope self(this);
    SetDroppedDown(false);
    if (self.Alive())
        TxbBarEditControl::CloseUp(byKey);
}

// Without a painter the colors stay as the caller passed them.
void TCustomxbBarComboControl::GetColors(TxbItemDrawStates states, int32_t& textColor, win::HBRUSH& brush) {
    if (const TxbBarItemControlPainter* painter = GetPainter())
        painter->GetComboColors(MakePaintWindow(painter), states, textColor, brush);
}

void TCustomxbBarComboControl::Draw(const win::TRect& rect, TxbPaintType paintType) {
    if (rect.Left == rect.Right || !GetPainter() || !WindowAlive())
        return;
    const TxbBarItemControlPainter* painter = GetPainter();
    const bool highlighted = IsHighlighted();
    win::TRect r = rect;
    DrawFrameAndCaption(r, paintType, highlighted);
    // The edit part is the inner rect after the frame and caption, minus the painter's button
    // indent and the window's combo button width; the button takes the part cut off.
    win::TRect editPart = r;
    editPart.Right -= painter->GetComboButtonIndent() + GetWindow()->GetComboButtonWidth();
    const bool enabled = GetEnabled();
    // Only an enabled control moves the editing rectangle.
    if (enabled)
        SetEditRect(editPart);
    TCustomxbBarCombo* combo = GetCombo();
    // The value is painted as text whenever the live editor does not show it: disabled, unfocused
    // or editor hidden.
    if (!enabled || !GetFocused() || (combo && combo->GetEditorHidden()))
        DrawValueText(GetDC(), editPart);
    TxbItemDrawStates states;
    if (enabled)
        states.Include(idsEnabled);
    if (highlighted)
        states.Include(idsSelected);
    if (FDroppedDown)
        states.Include(idsDown);
    if (paintType == ptMenu)
        states.Include(idsInMenu);
    TxbPaintItem item = MakePaintItem(painter, states, paintType, GetDC());
    item.Window.ComboButtonWidth = GetWindow()->GetComboButtonWidth();
    // DrawComboButton gets the full inner rect and fills FButtonRect, which the mouse handling in
    // WindowProc later hit-tests.
    painter->DrawComboButton(item, GetDC(), r, FButtonRect);
}

void TCustomxbBarComboControl::WindowProc(vcl::TMessage& message) {
    lookandfeel::TlkObjectLinkScope self(this);
    TCustomxbBarCombo* combo = GetCombo();
    const uint16_t key = uint16_t(message.WParam & 0xFFFF);
    switch (message.Msg) {
    case win::WM_KEYDOWN:
    case win::WM_KEYUP:
    case win::WM_CHAR: {
        // F4 toggles the drop-down on key down and is swallowed.
        if (message.Msg == win::WM_KEYDOWN && key == win::VK_F4) {
            SetDroppedDown(!FDroppedDown);
            return;
        }
        // Only while open, and only for keys the item accepts, does the key go to the drop-down
        // window; its reply becomes this message's result and the editor never sees the key.
        const win::HWND dropDown = FDroppedDown ? GetDropDownWindow() : nullptr;
        if (dropDown && combo && combo->CheckKeyForDropDownWindow(key, KeyDataShift(message.LParam))) {
            message.Result = win::SendMessage(dropDown, message.Msg, message.WParam, message.LParam);
            return;
        }
        break;
    }
    case win::WM_SYSKEYDOWN:
    case win::WM_SYSKEYUP:
        // Both the down and the up message of Alt+Up/Alt+Down are swallowed, but only the down
        // message toggles.
        if ((key == win::VK_UP || key == win::VK_DOWN) && KeyDataShift(message.LParam).Contains(vcl::ssAlt)) {
            if (message.Msg == win::WM_SYSKEYDOWN)
                SetDroppedDown(!FDroppedDown);
            return;
        }
        break;
    default: break;
    }
    // The child window is captured before the base handler runs, because that handler may destroy
    // it or this control; hit-testing follows only if both survive and the child is visible.
    const win::HWND child = FChildWindow;
    TxbBarEditControl::WindowProc(message);
    if (!self.Alive() || !child || !win::IsWindow(child) || !win::IsWindowVisible(child))
        return;
    const bool press = message.Msg == win::WM_LBUTTONDOWN || message.Msg == win::WM_LBUTTONDBLCLK;
    // Remembers whether the list was open at the press, so one click toggles once: a closed combo
    // opens on the press and an open one closes on the release.
    if (press)
        FDroppedDownAtPress = FDroppedDown;
    if (!((!FDroppedDownAtPress && press) || (FDroppedDownAtPress && message.Msg == win::WM_LBUTTONUP)))
        return;
    // The button (without the editor the whole value area) in the child window's coordinates.
    win::TRect button = FButtonRect;
    // With the editor hidden the hot area stretches left to the child window's left edge.
    if (combo && combo->GetEditorHidden())
        button.Left = GetChildWindowRect().Left;
    if (!WindowAlive() || !GetWindow()->HandleAllocated())
        return;
    // FButtonRect is in the bar window's client coordinates; mapping its two corners into the
    // child makes it comparable with the mouse position in the message.
    win::MapWindowPoints(GetWindow()->GetHandle(), child, reinterpret_cast<win::TPoint*>(&button), 2);
    const win::TPoint p{win::GET_X_LPARAM(message.LParam), win::GET_Y_LPARAM(message.LParam)};
    if (win::Contains(button, p))
        SetDroppedDown(!FDroppedDown);
}

// ---- TxbBarComboControl -------------------------------------------------------------------------------------

int32_t TxbBarComboControl::EntryCount() const {
    // Zero when the item is not a list combo.
    TxbBarCustomCombo* combo = GetListCombo();
    return combo ? combo->GetItems()->GetCount() : 0;
}

void TxbBarComboControl::SetItemIndex(int32_t index) {
    FItemIndex = index;
    TxbBarCustomCombo* combo = GetListCombo();
    if (!combo)
        return;
    lookandfeel::TlkObjectLinkScope self(this);
    // An index outside 0..count-1, including -1, shows the item's committed Text instead; e.g.
    // with 3 entries, index 3 shows Text.
    SetText(index >= 0 && index <= EntryCount() - 1 ? combo->GetEntry(index) : combo->GetText());
    // Without the editor the value is painted by Draw, so the new text needs a repaint.
    if (self.Alive() && combo->GetEditorHidden())
        Repaint();
}

void TxbBarComboControl::SetFocused(bool value) {
    // FSettingText is held true for this whole call and restored when the scope ends.
    vcl::TSetForScope setting(FSettingText, true);
    // On gaining focus the own index starts from the item's committed index, so stepping begins at
    // the current entry.
    if (value && !GetFocused())
        if (TxbBarCustomCombo* combo = GetListCombo())
            SetItemIndex(combo->GetItemIndex());
    TCustomxbBarComboControl::SetFocused(value);
}

void TxbBarComboControl::WindowProc(vcl::TMessage& message) {
    // Items that are not list combos get only the plain combo handling.
    TxbBarCustomCombo* combo = GetListCombo();
    if (!combo) {
        TCustomxbBarComboControl::WindowProc(message);
        return;
    }
    lookandfeel::TlkObjectLinkScope self(this);
    const uint16_t key = uint16_t(message.WParam & 0xFFFF);
    // Return or Tab commit the own index only when the edit text still equals that entry;
    // different typed text goes to the base handling instead.
    if (message.Msg == win::WM_KEYDOWN && (key == win::VK_RETURN || key == win::VK_TAB)) {
        if (FItemIndex == -1 || GetText() != combo->GetEntry(FItemIndex)) {
            TCustomxbBarComboControl::WindowProc(message);
            return;
        }
        const win::HWND child = FChildWindow;
        // Committing may destroy this control or its editor, so the key reaches the base handling
        // only if both survive.
        combo->SetItemIndex(FItemIndex);
        if (self.Alive() && child && win::IsWindow(child) && win::IsWindowVisible(child))
            TCustomxbBarComboControl::WindowProc(message);
        return;
    }
    // Up and Down without modifiers step the own index only while closed; with the list open they
    // fall through to the base handling, which may forward them to the list.
    if (message.Msg == win::WM_KEYDOWN && !IsDropDownOpen() && (key == win::VK_UP || key == win::VK_DOWN) &&
        KeyDataShift(message.LParam).Empty()) {
        // Stepping stops at either end; the key goes no further (the caret stays).
        if (key == win::VK_UP && FItemIndex > 0)
            SetItemIndex(FItemIndex - 1);
        else if (key == win::VK_DOWN && FItemIndex < EntryCount() - 1)
            SetItemIndex(FItemIndex + 1);
        return;
    }
    if (message.Msg == win::WM_MOUSEWHEEL) {
        // The wheel delta is the signed high word of WParam; a positive delta scrolls the open
        // list up a line or steps the own index back one entry.
        const auto delta = int16_t(win::HIWORD(win::DWORD(message.WParam)));
        const win::HWND dropDown = IsDropDownOpen() ? GetDropDownWindow() : nullptr;
        if (delta > 0) {
            if (dropDown)
                win::SendMessage(dropDown, win::WM_VSCROLL, win::SB_LINEUP, 0);
            else if (FItemIndex > 0)
                SetItemIndex(FItemIndex - 1);
        } else {
            if (dropDown)
                win::SendMessage(dropDown, win::WM_VSCROLL, win::SB_LINEDOWN, 0);
            else if (FItemIndex < EntryCount() - 1)
                SetItemIndex(FItemIndex + 1);
        }
        // After stepping, the wheel message still goes to the base handling unless this control
        // died.
        if (!self.Alive())
            return;
    }
    TCustomxbBarComboControl::WindowProc(message);
}

} // namespace bars
