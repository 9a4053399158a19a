// The drop-down list of list combos: an owner-drawn top-level tool window in the font of the bar window that
// shows the combo, framed by the painter, whose selection follows the mouse and which takes over a mouse
// press begun on the combo's button.
#include "bars/xbBarCombo.h"

#include "bars/xbBarControl.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarPainter.h"
#include "lookandfeel/lkClasses.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Forms.h"
#include "platform/win/gdi/Fonts.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"
#include "platform/win/user/WindowStyles.h"

namespace bars {

namespace {

TCustomxbBarControl* ComboWindow(TxbBarCustomCombo* combo) {
    TxbBarItemLink* link = combo ? combo->GetActiveLink() : nullptr;
    return link && link->GetControl() ? link->GetControl()->GetWindow() : nullptr;
}

} // namespace

TxbBarDropDownListBox::TxbBarDropDownListBox(vcl::TComponent* owner) : vcl::TCustomListBox(owner) {
    SetStyle(vcl::lbOwnerDrawVariable);
    // The painter draws the frame in the non-client area.
    SetBorderStyle(vcl::bsNone);
    SetVisible(false);
}

TxbBarDropDownListBox::~TxbBarDropDownListBox() { ClearObjectLinks(); }

void TxbBarDropDownListBox::CreateParams(vcl::TCreateParams& params) {
    vcl::TCustomListBox::CreateParams(params);
    params.ExStyle |= win::WS_EX_TOPMOST | win::WS_EX_TOOLWINDOW;
    params.WindowClassStyle |= win::CS_SAVEBITS;
}

void TxbBarDropDownListBox::CreateWnd() {
    vcl::TCustomListBox::CreateWnd();
    if (TCustomxbBarControl* window = ComboWindow(FCombo)) {
        win::LOGFONT lf{};
        win::GetObject(win::ToGdiObj(window->GetFont()), sizeof lf, &lf);
        GetFont()->SetHandle(win::CreateFontIndirect(&lf));
        GetFont()->SetColor(vcl::clWindowText);
        GetCanvas()->SetFont(GetFont());
    }
    // A top-level window of its own, with a focused look without taking the focus.
    win::SetParent(GetHandle(), nullptr);
    // Owned by the owner form, which hands the list's owner-draw requests back to it.
    if (vcl::TWinControl* form = GetParent(); form && form->HandleAllocated())
        win::SetWindowLong(GetHandle(), win::GWL_HWNDPARENT, reinterpret_cast<win::LONG_PTR>(form->GetHandle()));
    win::CallWindowProc(FDefWndProc, GetHandle(), win::WM_SETFOCUS, 0, 0);
}

void TxbBarDropDownListBox::DrawItem(int32_t index, const win::TRect& rect, vcl::TOwnerDrawState state) {
    if (OnDrawEntry)
        OnDrawEntry(index, rect, state);
}

void TxbBarDropDownListBox::MeasureItem(int32_t index, int32_t& height) {
    if (OnMeasureEntry)
        OnMeasureEntry(index, height);
}

void TxbBarDropDownListBox::ShowSelectionInCombo() {
    const int32_t index = GetItemIndex();
    TxbBarComboControl* control = FCombo ? FCombo->GetActiveComboControl() : nullptr;
    if (index >= 0 && control)
        control->SetItemIndex(index);
}

void TxbBarDropDownListBox::WndProc(vcl::TMessage& message) {
    const TxbBarItemControlPainter* painter = FCombo ? FCombo->GetPainter() : nullptr;
    switch (message.Msg) {
    case win::WM_NCCALCSIZE: {
        vcl::TCustomListBox::WndProc(message);
        const int32_t border = painter ? painter->GetDropDownListBorder() : 0;
        auto* r = reinterpret_cast<win::TRect*>(message.LParam);
        if (r)
            win::InflateRect(r, -border, -border);
        return;
    }
    case win::WM_NCPAINT: {
        vcl::TCustomListBox::WndProc(message);
        if (!painter || !HandleAllocated())
            return;
        win::HDC dc = win::GetWindowDC(GetHandle());
        win::TRect r{};
        win::GetWindowRect(GetHandle(), &r);
        win::OffsetRect(&r, -r.Left, -r.Top);
        painter->DrawDropDownListBorder(dc, r);
        win::ReleaseDC(GetHandle(), dc);
        return;
    }
    case win::WM_ERASEBKGND: message.Result = 1; return;
    case win::WM_CAPTURECHANGED:
        vcl::TCustomListBox::WndProc(message);
        FTrackingFromCombo = false;
        return;
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK: PressAt(message.LParam); return;
    case win::WM_MOUSEMOVE: MouseMove(message); return;
    case win::WM_LBUTTONUP: LButtonUp(message); return;
    case win::WM_KEYDOWN: KeyDown(message); return;
    case win::WM_MOUSEACTIVATE: message.Result = win::MA_NOACTIVATE; return;
    default: break;
    }
    vcl::TCustomListBox::WndProc(message);
}

void TxbBarDropDownListBox::MouseMove(vcl::TMessage& message) {
    const win::TPoint p{win::GET_X_LPARAM(message.LParam), win::GET_Y_LPARAM(message.LParam)};
    lookandfeel::TlkObjectLinkScope alive(this);
    if (FTrackingFromCombo && HandleAllocated() && win::GetCapture() == GetHandle() &&
        win::Contains(GetClientRect(), p)) {
        // The list takes over the press begun on the combo's button.
        FTrackingFromCombo = false;
        PressAt(message.LParam);
    }
    vcl::TCustomListBox::WndProc(message);
    if (!alive.Alive() || !HandleAllocated())
        return;
    const int32_t index = ItemAtPos(p, true);
    if (index >= 0 && index != GetItemIndex())
        SetItemIndex(index);
}

void TxbBarDropDownListBox::PressAt(win::LPARAM point) {
    // The press selects the entry under it and holds the mouse; the list never takes the focus from the
    // combo's edit (which would end the editing and close the list).
    const win::TPoint p{win::GET_X_LPARAM(point), win::GET_Y_LPARAM(point)};
    const int32_t index = ItemAtPos(p, true);
    if (index >= 0 && index != GetItemIndex())
        SetItemIndex(index);
    if (HandleAllocated() && win::GetCapture() != GetHandle())
        win::SetCapture(GetHandle());
}

void TxbBarDropDownListBox::LButtonUp(vcl::TMessage& message) {
    lookandfeel::TlkObjectLinkScope alive(this);
    vcl::TCustomListBox::WndProc(message);
    if (!alive.Alive())
        return;
    if (FTrackingFromCombo) {
        // The button went up outside the list: it stays open.
        win::ReleaseCapture();
        return;
    }
    if (HandleAllocated() && win::GetCapture() == GetHandle())
        win::ReleaseCapture();
    TxbBarCustomCombo* combo = FCombo;
    if (!combo || !alive.Alive())
        return;
    const int32_t index = HandleAllocated() ? GetItemIndex() : -1;
    if (TxbBarItemLink* link = combo->GetActiveLink())
        link->GetRealLink()->MarkUsed(true);
    lookandfeel::TlkObjectLinkScope comboAlive(combo);
    while (TCustomxbBarControl* head = GetActiveBarControl()) {
        head->DeactivateAll();
        if (GetActiveBarControl() == head)
            break;
    }
    if (comboAlive.Alive() && index >= 0)
        combo->SetItemIndex(index);
}

void TxbBarDropDownListBox::KeyDown(vcl::TMessage& message) {
    // The first key in a list without a selection starts at the top visible entry.
    if (GetItemIndex() < 0 && GetCount() > 0)
        SetItemIndex(GetTopIndex());
    const int32_t before = GetItemIndex();
    lookandfeel::TlkObjectLinkScope alive(this);
    vcl::TCustomListBox::WndProc(message);
    if (alive.Alive() && HandleAllocated() && GetItemIndex() != before)
        ShowSelectionInCombo();
}

} // namespace bars
