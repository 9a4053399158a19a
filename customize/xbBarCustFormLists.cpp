// The customizing form's lists: the toolbars list with its check boxes, the commands list drawn by the form
// painters, and the flat drop-down button of design mode.
#include "customize/xbBarCustFormLists.h"

#include "bars/xbBarEdit.h"
#include "bars/xbBarItem.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarPopupMenu.h"
#include "bars/xbBarUtils.h"
#include "bars/xbBars.h"
#include "lookandfeel/lkClasses.h"
#include "lookandfeel/xbCommon.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/StringList.h"
#include "platform/win/gdi/DrawText.h"
#include "platform/win/gdi/Edges.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"

namespace customize {

using namespace lookandfeel;

namespace {

// Builds a client point from the signed low and high words of a mouse message's lParam, so
// negative coordinates survive.
win::TPoint PointOf(win::LPARAM lParam) { return {win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)}; }

// Returns a designer only while the manager is in design mode and has an owner form; otherwise
// null, and callers skip design-time selection and editing.
vcl::IFormDesigner* DesignerOf(bars::TxbBarManager* manager) {
    if (!manager || !manager->GetDesigning() || !manager->GetOwnerForm())
        return nullptr;
    return manager->GetOwnerForm()->GetDesigner();
}

} // namespace

// ---- TCheckListBox -------------------------------------------------------------------------------------

TCheckListBox::TCheckListBox(vcl::TComponent* owner) : vcl::TListBox(owner) { SetStyle(vcl::lbOwnerDrawFixed); }

// Yields null both for an out-of-range index and for a line whose object is not a TxbBar, so
// callers handle plain text lines the same way as missing ones.
bars::TxbBar* TCheckListBox::GetBar(int32_t index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    return dynamic_cast<bars::TxbBar*>(GetItems()->GetObject(index));
}

// The check strip is as wide as the line is high, giving a square box: for a 16-pixel line,
// FCheckWidth is 16 and the box spans 14x14 inside a 1-pixel margin. The strip is filled with the
// control color, the base draws the text shifted right, and then the box is drawn on top.
void TCheckListBox::DrawItem(int32_t index, const win::TRect& rect, vcl::TOwnerDrawState state) {
    FCheckWidth = rect.Bottom - rect.Top;
    win::TRect text = rect;
    text.Left += FCheckWidth;
    vcl::TCanvas* canvas = GetCanvas();
    const vcl::TColor brush = canvas->GetBrush()->GetColor();
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect({rect.Left, rect.Top, text.Left, rect.Bottom});
    canvas->GetBrush()->SetColor(brush);
    vcl::TListBox::DrawItem(index, text, state);
    bars::TxbBar* bar = GetBar(index);
    if (!bar)
        return;
    win::TRect check{text.Left - FCheckWidth + 1, rect.Top + 1, text.Left - 1, rect.Bottom - 1};
    win::UINT flags = win::DFCS_BUTTONCHECK;
    // A visible bar shows as checked, and a bar that cannot close shows greyed, matching
    // ToggleItem's refusal to change it.
    if (bar->GetVisible())
        flags |= win::DFCS_CHECKED;
    if (!bar->CanClose())
        flags |= win::DFCS_INACTIVE;
    win::DrawFrameControl(canvas->GetHandle(), &check, win::DFC_BUTTON, flags);
}

// Bars that cannot close only beep and stay as they are; other bars flip their visibility, and
// only their check box is redrawn.
void TCheckListBox::ToggleItem(int32_t index) {
    bars::TxbBar* bar = GetBar(index);
    if (!bar)
        return;
    if (!bar->CanClose()) {
        win::MessageBeep(0);
        return;
    }
    bar->SetVisible(!bar->GetVisible());
    RepaintCheck(index);
}

// Invalidates just the check strip without erasing it, then forces an immediate paint so the new
// state shows while the mouse or key is still being handled.
void TCheckListBox::RepaintCheck(int32_t index) {
    if (!HandleAllocated() || index < 0 || index >= GetCount())
        return;
    win::TRect r = ItemRect(index);
    r.Right = r.Left + FCheckWidth;
    win::InvalidateRect(GetHandle(), &r, false);
    win::UpdateWindow(GetHandle());
}

int32_t TCheckListBox::LineAt(win::LPARAM point) { return ItemAtPos(PointOf(point), true); }

// Before the first DrawItem, FCheckWidth may not be positive yet, so the line height is used as
// the strip width instead.
bool TCheckListBox::InCheckArea(win::LPARAM point) {
    const int32_t index = LineAt(point);
    if (index < 0)
        return false;
    const win::TRect r = ItemRect(index);
    return PointOf(point).X - r.Left < (FCheckWidth > 0 ? FCheckWidth : r.Bottom - r.Top);
}

void TCheckListBox::WndProc(vcl::TMessage& message) {
    switch (message.Msg) {
    // A double click inside the check area is rewritten as a plain button-down, so the second
    // click toggles again through the shared path below.
    case win::WM_LBUTTONDBLCLK:
        if (InCheckArea(message.LParam)) {
            // Each click of a double click in the check area toggles.
            message.Msg = win::WM_LBUTTONDOWN;
            break;
        }
        {
            // The base handler can run events that free this control, so the toggle happens only
            // if it is still alive; the line is taken first, from the click point.
            TlkObjectLinkScope alive(this);
            const int32_t index = LineAt(message.LParam);
            vcl::TListBox::WndProc(message);
            if (alive.Alive() && index >= 0)
                ToggleItem(index);
        }
        return;
    case win::WM_KEYDOWN:
        // Space toggles the current line, and its WM_CHAR is swallowed so the base list box never
        // receives the character.
        if (message.WParam == win::VK_SPACE) {
            ToggleItem(GetItemIndex());
            return;
        }
        break;
    case win::WM_CHAR:
        if (message.WParam == ' ')
            return;
        break;
    default: break;
    }
    // Any mouse button pressed in the check area toggles that line after the base handler has
    // processed the press.
    const bool press = message.Msg == win::WM_LBUTTONDOWN || message.Msg == win::WM_RBUTTONDOWN ||
                       message.Msg == win::WM_MBUTTONDOWN;
    const bool toggle = press && InCheckArea(message.LParam);
    const int32_t index = toggle ? LineAt(message.LParam) : -1;
    TlkObjectLinkScope alive(this);
    vcl::TListBox::WndProc(message);
    if (toggle && alive.Alive())
        ToggleItem(index);
}

// In design mode, selecting a bar line selects that bar in the designer; a line without a bar
// selects the manager instead.
void TCheckListBox::Click() {
    if (vcl::IFormDesigner* designer = DesignerOf(FBarManager)) {
        bars::TxbBar* bar = GetBar(GetItemIndex());
        designer->SelectComponent(bar ? static_cast<vcl::TPersistent*>(bar) : FBarManager);
    }
    vcl::TListBox::Click();
}

// ---- TCommandsListBox ----------------------------------------------------------------------------------

TCommandsListBox::TCommandsListBox(vcl::TComponent* owner) : vcl::TListBox(owner) {
    // Lines are owner-drawn with a variable height, starting at 22 pixels each.
    SetStyle(vcl::lbOwnerDrawVariable);
    SetItemHeight(22);
    // Marked opaque because DrawItem and WM_ERASEBKGND together cover the whole client area.
    FControlStyle.Include(vcl::csOpaque);
    FPainter = CustomizingFormStandardPainter();
}

// A null painter falls back to the standard one, and the list repaints only when the painter
// actually changes.
void TCommandsListBox::SetPainter(TxbBarCustomizingFormPainterClass value) {
    if (!value)
        value = CustomizingFormStandardPainter();
    if (vcl::SetIfChanged(FPainter, value))
        Invalidate();
}

bars::TxbBarItem* TCommandsListBox::GetCommand(int32_t index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    return dynamic_cast<bars::TxbBarItem*>(GetItems()->GetObject(index));
}

bool TCommandsListBox::Designing() const { return FBarManager && FBarManager->GetDesigning(); }

void TCommandsListBox::DrawItem(int32_t index, const win::TRect& rect, vcl::TOwnerDrawState state) {
    bars::TxbBarItem* item = GetCommand(index);
    vcl::TCanvas* canvas = GetCanvas();
    const bool selected = state.Contains(vcl::odSelected);
    const vcl::TColor brush = canvas->GetBrush()->GetColor(), pen = canvas->GetPen()->GetColor();
    if (item) {
        const std::string caption = vcl::RemoveAccelChars(item->GetCaption());
        // Edit items and all other items are drawn by different painter methods; the caption is
        // passed without its accelerator markers.
        if (dynamic_cast<bars::TxbBarEdit*>(item))
            FPainter->DrawEditItem(canvas, rect, selected, caption, item);
        else
            FPainter->DrawButtonItem(canvas, rect, selected, caption, item);
    }
    // While the last line is drawn, the empty area below it is filled with the painter's
    // background color, since WM_ERASEBKGND paints that area in the control color instead.
    if (index == GetCount() - 1) {
        const win::TRect client = GetClientRect();
        if (rect.Bottom < client.Bottom) {
            canvas->GetBrush()->SetColor(FPainter->GetBackgroundColor(false, item));
            canvas->FillRect({rect.Left, rect.Bottom, rect.Right, client.Bottom});
        }
    }
    canvas->GetBrush()->SetColor(brush);
    canvas->GetPen()->SetColor(pen);
    // The painter draws its own focus style; the extra inverted rectangle cancels the one the list
    // box draws afterwards.
    if (state.Contains(vcl::odFocused)) {
        FPainter->DrawFocusRect(canvas, rect, item);
        // The list box draws its own focus rectangle after this (inverting): drawn here first, it cancels out.
        canvas->DrawFocusRect(rect);
    }
}

// The base handler selects the line first. DragDetect then waits for the mouse to move past the
// drag threshold or be released, and only a real drag starts the manager's customizing drag.
void TCommandsListBox::LeftButtonDown(vcl::TMessage& message) {
    TlkObjectLinkScope alive(this);
    const win::TPoint p = PointOf(message.LParam);
    const int32_t index = ItemAtPos(p, true);
    vcl::TListBox::WndProc(message);
    if (!alive.Alive() || index < 0 || !HandleAllocated())
        return;
    bars::TxbBarItem* item = GetCommand(index);
    // Aliveness is checked again because handlers run during DragDetect's wait could free this
    // control.
    if (item && FBarManager && win::DragDetect(GetHandle(), p) && alive.Alive())
        FBarManager->RunCustomizingDrag(item, nullptr);
}

// A right click focuses the list, selects the line under the cursor and fires Click; the popup is
// offered only in design mode, at the click's screen position.
void TCommandsListBox::RightButtonDown(vcl::TMessage& message) {
    const win::TPoint p = PointOf(message.LParam);
    TlkObjectLinkScope alive(this);
    if (CanFocus())
        SetFocus();
    if (!alive.Alive())
        return;
    const int32_t index = ItemAtPos(p, true);
    if (index >= 0)
        SetItemIndex(index);
    Click();
    if (alive.Alive() && Designing() && OnShowPopup)
        OnShowPopup(ClientToScreen(p));
}

// Returning true consumes the key; returning false passes it on to the normal list box handling.
bool TCommandsListBox::DesignKey(vcl::TMessage& message) {
    if (!Designing())
        return false;
    const bool ctrl = win::GetKeyState(win::VK_CONTROL) < 0;
    const bool shift = win::GetKeyState(win::VK_SHIFT) < 0;
    const bool alt = win::GetKeyState(win::VK_MENU) < 0;
    switch (message.WParam) {
    case win::VK_UP:
    case win::VK_DOWN:
        // Ctrl+Up or Ctrl+Down asks for a move of -1 or +1 and is consumed even when no
        // OnMoveCommand handler is set.
        if (!ctrl)
            return false;
        if (OnMoveCommand)
            OnMoveCommand(message.WParam == win::VK_UP ? -1 : 1);
        return true;
    case win::VK_INSERT:
        // Insert and Delete act only without modifiers and only when a handler is set; otherwise
        // they reach the list box.
        if (ctrl || shift || alt || !OnAddCommand)
            return false;
        OnAddCommand(this);
        return true;
    case win::VK_DELETE:
        if (ctrl || shift || alt || !OnDeleteCommand)
            return false;
        OnDeleteCommand(this);
        return true;
    default: return false;
    }
}

void TCommandsListBox::WndProc(vcl::TMessage& message) {
    switch (message.Msg) {
    case win::WM_ERASEBKGND: {
        // Only the area below the last line: the lines paint themselves opaquely.
        const win::TRect client = GetClientRect();
        win::TRect below = client;
        if (GetCount() > 0)
            below.Top = std::min(client.Bottom, ItemRect(GetCount() - 1).Bottom);
        if (below.Top < below.Bottom) {
            win::HBRUSH b = win::CreateSolidBrush(win::COLORREF(vcl::ColorToRGB(GetColor())));
            win::FillRect(reinterpret_cast<win::HDC>(message.WParam), &below, b);
            win::DeleteObject(win::ToGdiObj(b));
        }
        message.Result = 1;
        return;
    }
    // WM_MOUSEACTIVATE carries no cursor coordinates, so the line under the current cursor
    // position is selected after base processing.
    case win::WM_MOUSEACTIVATE: {
        TlkObjectLinkScope alive(this);
        vcl::TListBox::WndProc(message);
        win::TPoint p{};
        win::GetCursorPos(&p);
        if (alive.Alive() && HandleAllocated()) {
            const int32_t index = ItemAtPos(ScreenToClient(p), true);
            if (index >= 0)
                SetItemIndex(index);
        }
        return;
    }
    case win::WM_SETFOCUS: {
        TlkObjectLinkScope alive(this);
        vcl::TListBox::WndProc(message);
        // Focus with no selection selects the first line and fires Click, so the
        // selection-dependent state is always filled in.
        if (alive.Alive() && GetItemIndex() < 0 && GetCount() > 0) {
            SetItemIndex(0);
            Click();
        }
        return;
    }
    case win::WM_LBUTTONDOWN: LeftButtonDown(message); return;
    case win::WM_RBUTTONDOWN: RightButtonDown(message); return;
    case win::WM_LBUTTONDBLCLK:
        // In design mode a double click opens the designer's editor for the selected item, and the
        // message is swallowed even when there is no designer or item.
        if (Designing()) {
            if (vcl::IFormDesigner* designer = DesignerOf(FBarManager))
                if (bars::TxbBarItem* item = GetCommand(GetItemIndex()))
                    designer->EditItem(item);
            return;
        }
        break;
    case win::WM_KEYDOWN:
        if (DesignKey(message))
            return;
        break;
    default: break;
    }
    vcl::TListBox::WndProc(message);
}

// ---- TCheckableButton ----------------------------------------------------------------------------------

TCheckableButton::TCheckableButton(vcl::TComponent* owner) : vcl::TGraphicControl(owner) {
    // Without mouse capture, a press that opens the drop-down menu leaves input free for the menu.
    FControlStyle.Exclude(vcl::csCaptureMouse);
}

void TCheckableButton::SetDown(bool value) {
    if (!vcl::SetIfChanged(FDown, value))
        return;
    Invalidate();
    // Pressing opens the drop-down menu at the button's bottom-left corner in screen coordinates;
    // MenuClosed resets the button when the menu closes.
    if (FDown && FDropDownMenu) {
        const win::TPoint at = ClientToScreen({0, GetHeight()});
        FDropDownMenu->PopupEx(at.X, at.Y, 0, GetHeight(), true, nullptr);
    }
}

void TCheckableButton::SetDropDownMenu(bars::TxbBarPopupMenu* value) {
    FDropDownMenu = value;
    if (FDropDownMenu) {
        // The close-up handler replaces any earlier one and, through the FAlive watch, does
        // nothing once this button is gone.
        FDropDownMenu->OnCloseUp = [this, alive = FAlive.Watch()](vcl::TObject*) {
            if (alive.Alive())
                MenuClosed();
        };
    }
}

void TCheckableButton::MenuClosed() {
    if (!FDown)
        return;
    win::TPoint p{};
    win::GetCursorPos(&p);
    const win::TPoint client = ScreenToClient(p);
    const win::TRect r{0, 0, GetWidth(), GetHeight()};
    // The click that closed the menu over the button must not open it again.
    FClosedByClick = bars::IsPrimaryButtonDown() && win::Contains(r, client);
    SetDown(false);
}

// FClosedByClick swallows exactly one press; after that, a left press sets the button down again,
// which opens the menu.
void TCheckableButton::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    vcl::TGraphicControl::MouseDown(button, shift, x, y);
    if (FClosedByClick) {
        FClosedByClick = false;
        return;
    }
    if (button == vcl::mbLeft)
        SetDown(true);
}

// Hover state changes the edge drawn in Paint, so entering and leaving the button forces a
// repaint.
void TCheckableButton::Dispatch(vcl::TMessage& message) {
    if (message.Msg == vcl::CM_MOUSEENTER || message.Msg == vcl::CM_MOUSELEAVE)
        Invalidate();
    vcl::TGraphicControl::Dispatch(message);
}

// A raised edge is drawn while the cursor is over the button and its form is active; a sunken edge
// is drawn while it is down, and the caption then shifts 1 pixel right and down.
void TCheckableButton::Paint() {
    vcl::TCanvas* canvas = GetCanvas();
    win::TRect r{0, 0, GetWidth(), GetHeight()};
    win::TPoint p{};
    win::GetCursorPos(&p);
    const bool over = win::Contains(r, ScreenToClient(p));
    vcl::TCustomForm* form = vcl::GetParentForm(this);
    const bool formActive = form && form->HandleAllocated() && win::GetActiveWindow() == form->GetHandle();
    if ((over && formActive) || FDown)
        win::DrawEdge(canvas->GetHandle(), &r, FDown ? win::BDR_SUNKENOUTER : win::BDR_RAISEDINNER, win::BF_RECT);
    win::InflateRect(&r, -1, -1);
    if (FDown)
        win::OffsetRect(&r, 1, 1);
    canvas->GetFont()->Assign(GetFont());
    canvas->GetFont()->SetColor(vcl::clBtnText);
    // Measuring text makes the canvas select its font into the DC before the raw handle is used
    // for drawing.
    canvas->TextWidth("");
    win::HDC dc = canvas->GetHandle();
    // Transparent mode keeps the edge and background under the caption; the previous mode is
    // restored afterwards.
    const int mode = win::SetBkMode(dc, win::TRANSPARENT);
    win::SetTextColor(dc, win::COLORREF(vcl::ColorToRGB(vcl::clBtnText)));
    DrawTextStr(dc, GetCaption(), -1, &r, win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE | win::DT_NOCLIP);
    win::SetBkMode(dc, mode);
}

} // namespace customize
