// The item controls of window items: the host of the child "EDIT" window (TxbBarWinControl) and the edit
// item's control (TxbBarEditControl). The child window's procedure is a plain function that finds its
// control through a window property; the window's own procedure is put back when it is destroyed.
#include "bars/xbBarEdit.h"

#include "bars/xbBarControl.h"
#include "bars/xbBarDraw.h"
#include "bars/xbBarHooks.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarPainter.h"
#include "bars/xbBarToolbar.h"
#include "bars/xbBarUtils.h"
#include "bars/xbBars.h"
#include "lookandfeel/lkClasses.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Scope.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/Text.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"
#include "platform/win/user/WindowStyles.h"
#include "platform/win/user/controls/CommCtrl.h"

#include <algorithm>
#include <vector>

namespace bars {

namespace {

// The property name under which SubclassWindow stores this control's pointer on the child window.
// ChildWindowProc reads it, and Unsubclass removes it.
constexpr const char* WinControlProp = "xbBarWinControl";

// GetAsyncKeyState reports the key as it is at the call (negative while held), not as it was when
// the message was queued.
bool AsyncKeyDown(int vk) { return win::GetAsyncKeyState(vk) < 0; }

// Relies on the mouse message numbers running contiguously from WM_MOUSEFIRST to WM_MOUSEWHEEL.
bool IsMouseMessage(win::UINT msg) { return msg >= win::WM_MOUSEFIRST && msg <= win::WM_MOUSEWHEEL; }

// The client point of a mouse message, mapped from the child window into the bar window.
win::TPoint MouseClientPoint(const vcl::TMessage& message, win::HWND child, win::HWND barWindow) {
    // GET_X_LPARAM and GET_Y_LPARAM keep the sign, so a point left of or above the child stays
    // negative after mapping.
    win::TPoint p{win::GET_X_LPARAM(message.LParam), win::GET_Y_LPARAM(message.LParam)};
    // The wheel reports screen coordinates.
    if (message.Msg == win::WM_MOUSEWHEEL)
        win::ScreenToClient(barWindow, &p);
    else
        win::MapWindowPoints(child, barWindow, &p, 1);
    return p;
}

} // namespace

vcl::TShiftState KeyDataShift(win::LPARAM keyData) {
    vcl::TShiftState shift;
    // GetKeyState gives the keyboard as of the message being handled, so Shift and Ctrl match the
    // key event itself.
    if (win::GetKeyState(win::VK_SHIFT) < 0)
        shift.Include(vcl::ssShift);
    if (win::GetKeyState(win::VK_CONTROL) < 0)
        shift.Include(vcl::ssCtrl);
    // Bit 29 of a key message's lParam is the context code, set while Alt is held.
    if (keyData & 0x20000000)
        shift.Include(vcl::ssAlt);
    return shift;
}

// ---- TxbBarWinControl ---------------------------------------------------------------------------------------

TxbBarWinControl::TxbBarWinControl(TxbBarItemLink* link) : TxbBarItemControl(link) { SetHasWindow(true); }

TxbBarWinControl::~TxbBarWinControl() {
    // DestroyChildWindow first leaves editing, then puts back the window procedure, and only then
    // destroys the window. No message reaches this control once it is being freed.
    if (FChildWindow)
        DestroyChildWindow();
}

TxbBarWindowItem* TxbBarWinControl::GetWindowItem() const { return dynamic_cast<TxbBarWindowItem*>(GetItem()); }

bool TxbBarWinControl::InMovingToolbar() const {
    auto* toolbar = WindowAlive() ? dynamic_cast<TxbBarControl*>(GetWindow()) : nullptr;
    return toolbar && toolbar->GetMoving();
}

bool TxbBarWinControl::ClicksItem() {
    auto* toolbar = WindowAlive() ? dynamic_cast<TxbBarControl*>(GetWindow()) : nullptr;
    // Clicks reach the item only on a vertical toolbar whose bar rotates when vertical.
    return toolbar && toolbar->IsVertical() && toolbar->GetBar() && toolbar->GetBar()->GetRotateWhenVertical();
}

void TxbBarWinControl::CloseUp(bool byKey) {
    TxbBarItemControl::CloseUp(byKey);
    // Editing ends after the base close-up: the child is hidden, the focus goes back, and the text
    // may be committed.
    SetFocused(false);
}

void TxbBarWinControl::Enter(bool byMouse) {
    // Editing starts before the base Enter. EnterEditing drops the control down itself when
    // needed.
    SetFocused(true);
    TxbBarItemControl::Enter(byMouse);
}

void TxbBarWinControl::SubclassWindow() {
    if (!FChildWindow)
        return;
    // The property is set before the procedure is swapped, so the first message through
    // ChildWindowProc already finds this control.
    win::SetProp(FChildWindow, WinControlProp, reinterpret_cast<win::HANDLE>(this));
    // SetWindowLong returns the previous procedure. CallDefault forwards to it and Unsubclass
    // restores it.
    FPrevWindowProc = reinterpret_cast<win::WNDPROC>(
        win::SetWindowLong(FChildWindow, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(&ChildWindowProc)));
}

void TxbBarWinControl::Unsubclass() {
    if (!FChildWindow)
        return;
    // A window already destroyed, for example along with its parent, has nothing to restore, but
    // the fields are cleared either way.
    if (win::IsWindow(FChildWindow)) {
        if (FPrevWindowProc)
            win::SetWindowLong(FChildWindow, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(FPrevWindowProc));
        win::RemoveProp(FChildWindow, WinControlProp);
    }
    FPrevWindowProc = nullptr;
    FChildWindow = nullptr;
}

void TxbBarWinControl::DestroyChildWindow() {
    if (!FChildWindow)
        return;
    SetFocused(false);
    // The handle is kept because Unsubclass clears FChildWindow.
    const win::HWND child = FChildWindow;
    Unsubclass();
    if (win::IsWindow(child))
        win::DestroyWindow(child);
}

std::string TxbBarWinControl::GetText() {
    if (!FChildWindow)
        return {};
    // The whole text, however long: its length first.
    const int length = win::GetWindowTextLength(FChildWindow);
    // An empty window yields an empty string, as does a failed copy below.
    if (length <= 0)
        return {};
    // One byte more for the terminating null that WM_GETTEXT writes.
    std::vector<char> buffer(size_t(length) + 1, '\0');
    const win::LRESULT copied = win::SendMessage(FChildWindow, win::WM_GETTEXT, win::WPARAM(buffer.size()),
                                                 reinterpret_cast<win::LPARAM>(buffer.data()));
    if (copied <= 0)
        return {};
    // The length is clamped to the measured one, so the string never holds more than was measured
    // even if the copy reports more.
    return std::string(buffer.data(), std::min(size_t(copied), size_t(length)));
}

void TxbBarWinControl::SetText(const std::string& text) {
    if (FChildWindow)
        win::SetWindowText(FChildWindow, text.c_str());
    // With the editor hidden the child has no width, so the control repaints and draws the new
    // value itself.
    if (TxbBarWindowItem* item = GetWindowItem(); item && item->GetEditorHidden())
        Repaint();
}

win::TRect TxbBarWinControl::GetChildWindowRect() {
    // A disabled control gets an empty rect, so a child placed by it has no size.
    if (!GetEnabled())
        return {};
    win::TRect r = FEditRect;
    if (TxbBarWindowItem* item = GetWindowItem(); item && item->GetEditorHidden())
        r.Right = r.Left;
    return r;
}

void TxbBarWinControl::SetEditRect(const win::TRect& rect) {
    FEditRect = rect;
    // Only a visible child is moved now. A hidden one gets its rect when EnterEditing shows it.
    if (!FChildWindow || !win::IsWindowVisible(FChildWindow))
        return;
    const win::TRect r = GetChildWindowRect();
    win::SetWindowPos(FChildWindow, nullptr, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top,
                      win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    ApplyEditMargins();
}

void TxbBarWinControl::SetFocused(bool value) {
    // An unchanged value does nothing, so entering and leaving run once for each change of state.
    if (!vcl::SetIfChanged(FFocused, value))
        return;
    if (value)
        EnterEditing();
    else
        LeaveEditing();
}

void TxbBarWinControl::EnterEditing() {
    TCustomxbBarControl* window = GetWindow();
    TxbBarManager* manager = GetBarManager();
    if (!FChildWindow || !WindowAlive())
        return;
    lookandfeel::TlkObjectLinkScope self(this);
    // The window focused now gets the focus back when editing ends. A missing or hidden one is
    // replaced by the owner form.
    FPrevFocus = win::GetFocus();
    if (!FPrevFocus || !win::IsWindowVisible(FPrevFocus)) {
        vcl::TCustomForm* form = manager ? manager->GetOwnerForm() : nullptr;
        FPrevFocus = form && form->HandleAllocated() ? form->GetHandle() : nullptr;
    }
    win::SendMessage(FChildWindow, win::WM_SETFONT, reinterpret_cast<win::WPARAM>(window->GetFont()), 0);
    // DropDown can run handlers that free this control or destroy its child, hence the check after
    // it.
    if (!GetDroppedDown())
        DropDown(true);
    if (!self.Alive() || !FChildWindow)
        return;
    // Marks this control as the one being edited. LeaveEditing clears the mark only while it still
    // names this control.
    SetEditingItemControl(this);
    const win::TRect r = GetChildWindowRect();
    win::SetWindowPos(FChildWindow, win::HWND_TOP, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top,
                      win::SWP_SHOWWINDOW | win::SWP_NOACTIVATE);
    ApplyEditMargins();
    if (TxbBarWindowItem* item = GetWindowItem()) {
        // FSettingText stays set while the committed text is loaded. The edit control's EN_CHANGE
        // handling then skips OnCurChange for that load.
        vcl::TSetForScope setting(FSettingText, true);
        SetText(item->GetText());
    }
    if (self.Alive() && FChildWindow)
        win::SetFocus(FChildWindow);
}

void TxbBarWinControl::LeaveEditing() {
    if (GetEditingItemControl() == this)
        SetEditingItemControl(nullptr);
    if (!FChildWindow)
        return;
    lookandfeel::TlkObjectLinkScope self(this);
    // Hiding a focused child moves the focus and may run handlers that free this control.
    win::ShowWindow(FChildWindow, win::SW_HIDE);
    if (!self.Alive())
        return;
    TxbBarManager* manager = GetBarManager();
    // While the manager is in activation, the focus is left where it is.
    if (manager && !manager->GetInActivation()) {
        vcl::TCustomForm* form = manager->GetOwnerForm();
        const win::HWND formHandle = form && form->HandleAllocated() ? form->GetHandle() : nullptr;
        // The focus goes back to the remembered window if it still exists and is visible.
        // Otherwise it goes to the owner form when visible, or else to the window after the hidden
        // form in the z-order.
        if (FPrevFocus && win::IsWindow(FPrevFocus) && win::IsWindowVisible(FPrevFocus))
            win::SetFocus(FPrevFocus);
        else if (formHandle && win::IsWindowVisible(formHandle))
            win::SetFocus(formHandle);
        else if (formHandle)
            win::SetFocus(win::GetWindow(formHandle, win::GW_HWNDNEXT));
        if (!self.Alive())
            return;
    }
    FPrevFocus = nullptr;
    // Leaving commits the text when the manager always saves it (not by Esc), or with Ctrl or Alt held.
    const bool alwaysSave = manager && manager->GetAlwaysSaveText() && !AsyncKeyDown(win::VK_ESCAPE);
    if (alwaysSave || AsyncKeyDown(win::VK_CONTROL) || AsyncKeyDown(win::VK_MENU))
        if (TxbBarWindowItem* item = GetWindowItem())
            item->SetText(GetText());
}

void TxbBarWinControl::CallDefault(vcl::TMessage& message) {
    // Without a child or a saved procedure, the message stays unhandled and Result is left
    // untouched.
    if (FChildWindow && FPrevWindowProc)
        message.Result = win::CallWindowProc(FPrevWindowProc, FChildWindow, message.Msg, message.WParam,
                                             message.LParam);
}

void TxbBarWinControl::RemovePendingChars() {
    win::MSG m;
    // Drains every queued WM_CHAR for the child, so the character a handled Tab, Enter or Esc
    // produced is never typed into the edit.
    while (FChildWindow && win::PeekMessage(&m, FChildWindow, win::WM_CHAR, win::WM_CHAR, win::PM_REMOVE)) {
    }
}

win::LRESULT TxbBarWinControl::ChildWindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam,
                                               win::LPARAM lParam) {
    // A window without the property, before SubclassWindow or after Unsubclass, gets the default
    // procedure.
    auto* control = reinterpret_cast<TxbBarWinControl*>(win::GetProp(hwnd, WinControlProp));
    if (!control)
        return win::DefWindowProc(hwnd, msg, wParam, lParam);
    vcl::TMessage message;
    message.Msg = msg;
    message.WParam = wParam;
    message.LParam = lParam;
    // Exceptions must not leave a window procedure into system code, so they stop here.
    try {
        control->WindowProc(message);
    } catch (...) {
        // A handler's failure goes to the application, as any window's does.
        vcl::TApplication::HandleCurrentException(nullptr);
    }
    return message.Result;
}

void TxbBarWinControl::WindowProc(vcl::TMessage& message) {
    lookandfeel::TlkObjectLinkScope self(this);
    TxbBarWindowItem* item = GetWindowItem();
    TCustomxbBarControl* window = GetWindow();
    // Without a window item or a live bar window, the child behaves as a plain edit.
    if (!item || !WindowAlive()) {
        CallDefault(message);
        return;
    }
    // Each case decides whether the message goes on to CommonWindowProc. Whenever a handler freed
    // this control, it does not.
    bool passOn = true;
    switch (message.Msg) {
    case win::WM_SETFOCUS:
        item->DoEnter();
        passOn = self.Alive();
        break;
    case win::WM_KILLFOCUS: passOn = ChildKillFocus(message, item, window); break;
    case win::WM_KEYDOWN:
    case win::WM_KEYUP: passOn = ChildKey(message, item); break;
    case win::WM_CHAR: passOn = ChildChar(message, item); break;
    case win::WM_SYSKEYDOWN:
    case win::WM_SYSKEYUP: passOn = ChildSysKey(message, window); break;
    case win::WM_RBUTTONDOWN:
        // The bar window shows its menu for a right click on the child window.
        if (window->HandleAllocated() && FChildWindow) {
            // The point is mapped from the child's client space into the bar window's before it is
            // sent there.
            win::TPoint p{win::GET_X_LPARAM(message.LParam), win::GET_Y_LPARAM(message.LParam)};
            win::MapWindowPoints(FChildWindow, window->GetHandle(), &p, 1);
            message.Result =
                win::SendMessage(window->GetHandle(), win::WM_RBUTTONDOWN, message.WParam, win::MAKELPARAM(p.X, p.Y));
        }
        // The child's own procedure never sees the right press.
        return;
    default: break;
    }
    if (passOn)
        CommonWindowProc(message);
}

bool TxbBarWinControl::ChildKillFocus(vcl::TMessage& message, TxbBarWindowItem* item, TCustomxbBarControl* window) {
    lookandfeel::TlkObjectLinkScope self(this);
    // Losing the focus while editing: the child handles the message first, then the bar window
    // deactivates, and OnExit fires only if this control survived.
    if (FFocused) {
        CallDefault(message);
        window->DeactivateAll();
        if (self.Alive())
            item->DoExit();
        return false;
    }
    if (auto* toolbar = dynamic_cast<TxbBarControl*>(window)) {
        // The toolbar the focus went to: the toolbar itself, or the focused window's parent (or its
        // parent when that is no toolbar).
        const win::HWND focus = message.WParam ? reinterpret_cast<win::HWND>(message.WParam) : win::GetFocus();
        // For example, the focus moving to a window two levels under the toolbar, inside a child
        // that is no toolbar, still yields the toolbar as holder after the second GetParent.
        win::HWND holder = focus && toolbar->HandleAllocated() && focus == toolbar->GetHandle()
                               ? focus
                               : (focus ? win::GetParent(focus) : nullptr);
        if (holder && !dynamic_cast<TxbBarControl*>(vcl::TWinControl::FindControl(holder)))
            holder = win::GetParent(holder);
        // The focus left the toolbar: pending characters are dropped, the bar window deactivates
        // and the message stops.
        if (!toolbar->HandleAllocated() || holder != toolbar->GetHandle()) {
            CallDefault(message);
            RemovePendingChars();
            window->DeactivateAll();
            if (self.Alive())
                item->DoExit();
            return false;
        }
    }
    // The focus stayed on the toolbar, or the window is no toolbar: only OnExit fires, and the
    // message goes on if the control lives.
    item->DoExit();
    return self.Alive();
}

bool TxbBarWinControl::ChildKey(vcl::TMessage& message, TxbBarWindowItem* item) {
    lookandfeel::TlkObjectLinkScope self(this);
    // The handler may change the key. A zero key swallows the message.
    uint16_t key = uint16_t(message.WParam);
    if (message.Msg == win::WM_KEYDOWN)
        item->DoKeyDown(key, KeyDataShift(message.LParam));
    else
        item->DoKeyUp(key, KeyDataShift(message.LParam));
    if (!self.Alive() || key == 0)
        return false;
    // A changed key reaches the edit window in place of the pressed one.
    message.WParam = key;
    return true;
}

bool TxbBarWinControl::ChildChar(vcl::TMessage& message, TxbBarWindowItem* item) {
    lookandfeel::TlkObjectLinkScope self(this);
    // A handler sees an ASCII character as it is; any other one only as a key it may swallow.
    char key = message.WParam < 0x80 ? char(message.WParam) : '\x7f';
    // For example, 0xE9 reaches the handler as 0x7F. If the handler leaves it, key equals typed
    // and the original WParam passes unchanged.
    const char typed = key;
    item->DoKeyPress(key);
    if (!self.Alive() || key == 0)
        return false;
    if (key != typed)
        message.WParam = win::WPARAM(static_cast<unsigned char>(key));
    return true;
}

// Alt and F10 in the child window: held with Alt they stay the child's; otherwise the bars leave the
// keyboard mode and the key goes to the bars' keyboard handling.
bool TxbBarWinControl::ChildSysKey(vcl::TMessage& message, TCustomxbBarControl* window) {
    lookandfeel::TlkObjectLinkScope self(this);
    // FAltCount counts system key downs not yet matched by an up. An up with no down pending is
    // dropped.
    if (message.Msg == win::WM_SYSKEYDOWN)
        ++FAltCount;
    else if (FAltCount == 0)
        return false;
    else
        --FAltCount;
    const bool altKeyDown = message.Msg == win::WM_SYSKEYDOWN && message.WParam == win::VK_MENU;
    // While Alt is still held, or when Alt itself goes down, the message goes on to the child
    // unchanged.
    if (AsyncKeyDown(win::VK_MENU) || altKeyDown)
        return true;
    FAltCount = 0;
    window->DeactivateAll();
    if (!self.Alive())
        return false;
    // Shift+F10 stops after the deactivation and reaches neither the child nor the hook.
    const bool shiftF10 = message.WParam == win::VK_F10 && win::GetKeyState(win::VK_SHIFT) < 0;
    if (shiftF10)
        return false;
    // Alt going down returned above, so VK_MENU here is its release, which is marked as Alt
    // pressed alone.
    if (message.WParam == win::VK_MENU)
        SetAltPressedAlone(true);
    {
        // The key runs through the keyboard hook as outside the edit, so a lone Alt or F10 opens the
        // main menu.
        SetInEditKeyForward(true);
        // The flag is cleared even if the hook throws.
        vcl::ScopeExit clear([]() noexcept { SetInEditKeyForward(false); });
        BarKeyboardHookProc(0, message.WParam, message.LParam);
    }
    return self.Alive();
}

void TxbBarWinControl::CommonWindowProc(vcl::TMessage& message) {
    lookandfeel::TlkObjectLinkScope self(this);
    TCustomxbBarControl* window = GetWindow();
    if (message.Msg == win::WM_KEYDOWN) {
        const uint16_t key = uint16_t(message.WParam);
        // Tab goes to the bar window instead of the edit, after its pending character is dropped.
        if (key == win::VK_TAB) {
            RemovePendingChars();
            if (window->HandleAllocated())
                message.Result = win::SendMessage(window->GetHandle(), message.Msg, message.WParam, message.LParam);
            return;
        }
        if (key == win::VK_RETURN || key == win::VK_ESCAPE) {
            // SelectItemControl(nullptr) can end the editing and free this control or the bar
            // window, so both are checked.
            const vcl::TAliveWatch windowAlive = window->AliveWatch();
            window->SelectItemControl(nullptr);
            if (!self.Alive())
                return;
            RemovePendingChars();
            if (!windowAlive.Alive())
                return;
            // Esc leaves this control selected for the bar's keyboard navigation. Enter
            // deactivates the whole bar window.
            if (key == win::VK_ESCAPE)
                window->SetSelectedItemControl(this);
            else
                window->DeactivateAll();
            return;
        }
    } else if (IsMouseMessage(message.Msg) && FChildWindow && window->HandleAllocated()) {
        const win::TPoint p = MouseClientPoint(message, FChildWindow, window->GetHandle());
        // A mouse message over the item but outside the edit rect, such as on its caption, is
        // dropped unless the child holds the capture.
        if (win::GetCapture() != FChildWindow && !win::Contains(GetChildWindowRect(), p) &&
            win::Contains(window->GetItemRect(this), p))
            return;
    } else if (message.Msg == win::WM_DESTROY) {
        // Destroying the child ends editing first, so the focus is handed back before the window
        // goes.
        SetFocused(false);
        if (!self.Alive())
            return;
    }
    // The edit window's own procedure never sees Alt going down.
    const bool altItself = message.Msg == win::WM_SYSKEYDOWN && message.WParam == win::VK_MENU;
    if (!altItself)
        CallDefault(message);
    // After destruction the procedure is put back and the property removed, so ChildWindowProc no
    // longer finds this control.
    if (message.Msg == win::WM_DESTROY && self.Alive())
        Unsubclass();
}

// ---- TxbBarEditControl --------------------------------------------------------------------------------------

TxbBarEditControl::TxbBarEditControl(TxbBarItemLink* link) : TxbBarWinControl(link) {
    // While its toolbar is being dragged, the control is built without a child window.
    if (!InMovingToolbar())
        SubclassWindow();
}

TxbBarEdit* TxbBarEditControl::GetEdit() const { return dynamic_cast<TxbBarEdit*>(GetItem()); }

int32_t TxbBarEditControl::GetMaxLength() const { return GetEdit() ? GetEdit()->GetMaxLength() : 0; }

bool TxbBarEditControl::IsReadOnly() const { return GetEdit() && GetEdit()->GetReadOnly(); }

bool TxbBarEditControl::ShowsCaption() {
    TCustomxbBarControl* window = WindowAlive() ? GetWindow() : nullptr;
    // Menus show the caption whatever the item's ShowCaption says.
    return (window && window->IsMenu()) || (GetEdit() && GetEdit()->GetShowCaption());
}

int32_t TxbBarEditControl::GetCaptionWidth() {
    if (!ShowsCaption() || !GetPainter() || !WindowAlive())
        return 0;
    // Measured on the window's canvas in the window's font.
    const win::HDC dc = GetDC();
    const win::HGDIOBJ old = win::SelectObject(dc, win::ToGdiObj(GetWindow()->GetFont()));
    // Accelerator markers are removed so that the measured width matches the drawn caption.
    const std::string text = RemoveAccelChars(GetCaption());
    win::SIZE size{};
    win::GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &size);
    win::SelectObject(dc, old);
    const TxbBarItemControlPainter* painter = GetPainter();
    // The painter turns the text width into the width of the whole caption part.
    return painter->CalcEditCaptionWidth(MakePaintWindow(painter), size.cx);
}

int32_t TxbBarEditControl::GetHeight() {
    if (!WindowAlive())
        return 0;
    int32_t height = GetWindow()->GetMenuRowHeight();
    // With a caption, the row is at least a text row high.
    if (ShowsCaption())
        height = std::max(height, GetWindow()->GetTextRowHeight());
    return height;
}

// Caption part plus the link's width for the edit part.
int32_t TxbBarEditControl::GetWidth() { return GetCaptionWidth() + (GetLink() ? GetLink()->GetWidth() : 0); }

bool TxbBarEditControl::IsHighlighted() {
    // While the bar window is customizing, the edit never draws highlighted.
    return TxbBarWinControl::IsHighlighted() && WindowAlive() && !GetWindow()->IsCustomizing();
}

void TxbBarEditControl::DrawFrameAndCaption(win::TRect& rect, TxbPaintType paintType, bool highlighted) {
    const TxbBarItemControlPainter* painter = GetPainter();
    const win::HDC dc = GetDC();
    // Only the enabled state reaches the painter; a disabled control draws with no states.
    const TxbPaintItem item =
        MakePaintItem(painter, GetEnabled() ? TxbItemDrawStates{idsEnabled} : TxbItemDrawStates{}, paintType, dc);
    if (ShowsCaption())
        painter->DrawEdit(item, dc, rect, highlighted);
    painter->DrawEditFrame(item, dc, rect, highlighted);
}

void TxbBarEditControl::DrawValueText(win::HDC dc, const win::TRect& rect) {
    TCustomxbBarControl* window = WindowAlive() ? GetWindow() : nullptr;
    TxbBarEdit* edit = GetEdit();
    if (!window || !edit)
        return;
    const TxbPaintWindow w = window->MakePaintWindow(GetPainter());
    win::COLORREF textColour, background;
    GetPainter()->GetEditColors(w, GetEnabled(), textColour, background);
    vcl::TCanvas* canvas = window->GetCanvas();
    win::HRGN saved;
    bool had;
    // The clip region is saved and restored around the value, so DrawValue cannot paint outside
    // rect or leave the clip narrowed.
    SaveDCClipRegion(dc, saved, had);
    win::IntersectClipRect(dc, rect.Left, rect.Top, rect.Right, rect.Bottom);
    // The canvas colours serve DrawValue, which fills with the canvas brush. The DC text colour is
    // set for the painter's text output and restored after it.
    canvas->GetBrush()->SetColor(vcl::TColor(background));
    canvas->GetFont()->SetColor(vcl::TColor(textColour));
    // The paint window's font is selected only when it has one, and put back afterwards.
    win::HGDIOBJ oldFont = w.Font ? win::SelectObject(dc, w.Font) : nullptr;
    const win::COLORREF oldText = win::SetTextColor(dc, textColour);
    edit->DrawValue(this, canvas, GetLink(), rect);
    win::SetTextColor(dc, oldText);
    if (oldFont)
        win::SelectObject(dc, oldFont);
    RestoreDCClipRegion(dc, saved, had);
}

void TxbBarEditControl::Draw(const win::TRect& rect, TxbPaintType paintType) {
    // A zero-width rect draws nothing.
    if (rect.Left == rect.Right || !GetPainter() || !WindowAlive())
        return;
    const bool highlighted = IsHighlighted();
    win::TRect r = rect;
    DrawFrameAndCaption(r, paintType, highlighted);
    // An enabled control's edit part becomes the child's rect, which moves a visible child along
    // with it.
    if (GetEnabled())
        SetEditRect(r);
    // The value is painted only where the child does not show it: while not editing, or while
    // disabled.
    if (!GetFocused() || !GetEnabled())
        DrawValueText(GetDC(), r);
}

void TxbBarEditControl::SubclassWindow() {
    TCustomxbBarControl* window = WindowAlive() ? GetWindow() : nullptr;
    if (!window || !window->HandleAllocated() || !GetPainter())
        return;
    // WS_CHILD is added to the painter's edit style. The size given here is a placeholder until
    // the edit rect places the child.
    FChildWindow = win::CreateWindowEx(0, "EDIT", "", GetPainter()->GetEditStyle() | win::WS_CHILD, 0, 0, 100, 100,
                                       window->GetHandle(), nullptr, nullptr, nullptr);
    if (!FChildWindow)
        return;
    // The committed text is loaded first, then the length limit is set.
    if (TxbBarEdit* edit = GetEdit())
        SetText(edit->GetText());
    // A maximum length of 0 leaves EM_LIMITTEXT at its default limit.
    win::SendMessage(FChildWindow, win::EM_LIMITTEXT, win::WPARAM(GetMaxLength()), 0);
    TxbBarWinControl::SubclassWindow();
}

void TxbBarEditControl::Enter(bool byMouse) {
    TxbBarWinControl::Enter(byMouse);
    // The whole text is selected only when entering actually focused the editor.
    if (GetFocused() && FChildWindow)
        win::SendMessage(FChildWindow, win::EM_SETSEL, 0, -1);
}

void TxbBarEditControl::SetFocused(bool value) {
    if (value && FChildWindow) {
        TxbBarEdit* edit = GetEdit();
        // A hidden editor is read-only too, so nothing can be typed where the text isn't shown.
        const bool readOnly = edit && (edit->GetReadOnly() || edit->GetEditorHidden());
        win::SendMessage(FChildWindow, win::EM_SETREADONLY, readOnly ? 1 : 0, 0);
    }
    TxbBarWinControl::SetFocused(value);
}

void TxbBarEditControl::SetText(const std::string& text) {
    // Compared before the base call replaces the text, so the painter learns whether it changed.
    const bool changed = FChildWindow && GetText() != text;
    TxbBarWinControl::SetText(text);
    if (FChildWindow && GetPainter())
        GetPainter()->SelectEditText(FChildWindow, changed);
}

void TxbBarEditControl::ApplyEditMargins() {
    if (FChildWindow && GetPainter())
        GetPainter()->SetEditMargins(FChildWindow);
}

void TxbBarEditControl::WindowProc(vcl::TMessage& message) {
    lookandfeel::TlkObjectLinkScope self(this);
    TxbBarEdit* edit = GetEdit();
    // Enter and Tab commit the typed text to the item before the common handling, which then
    // handles Tab or ends the editing.
    if (edit && message.Msg == win::WM_KEYDOWN &&
        (message.WParam == win::VK_RETURN || message.WParam == win::VK_TAB)) {
        const win::HWND child = FChildWindow;
        // Enter marks the link as used; Tab does not.
        if (message.WParam == win::VK_RETURN && GetLink())
            GetLink()->GetRealLink()->MarkUsed(true);
        // SetText fires OnChange, whose handler may end the editing, destroy the child or free the
        // item.
        edit->SetText(GetText());
        // A handler that ended the editing (or freed the item) finishes the message.
        if (!self.Alive() || !win::IsWindow(child) || !win::IsWindowVisible(child))
            return;
    } else if (edit && message.Msg == win::WM_COMMAND && win::HIWORD(win::DWORD(message.WParam)) == win::EN_CHANGE &&
               !FSettingText) {
        // Typing fires OnCurChange. Text loaded by EnterEditing under FSettingText does not.
        edit->DoCurChange();
        if (!self.Alive())
            return;
    }
    TxbBarWinControl::WindowProc(message);
}

} // namespace bars
