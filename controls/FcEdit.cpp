/*
 * Implements the framed mask edit. Colours follow focus and enabled state through UpdateColors;
 * the frame and an optional drop button are painted in the non-client area; Dispatch routes window
 * messages to these parts. ColorChanged records a user colour as the normal colour, while
 * UpdateColors swaps in the state colour under a flag so the swap is not recorded. The drop button
 * takes its width from the client area in NCCalcSize, is found by NCHitTest and painted by NCPaint
 * through a canvas that lives only for that call. PressDropButton runs OnDropDown and then
 * OnCloseUp before returning.
 */
#include "controls/FcEdit.h"

#include "controls/FcFrameController.h"
#include "controls/FcGraphics.h"
#include "controls/FcThemeServices.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/gdi/Edges.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Cursors.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/User.h"
#include "platform/win/user/WindowStyles.h"
#include "platform/win/user/controls/CommCtrl.h"

namespace controls {

namespace {

bool EditThemesActive() { return GetThemeServices()->ThemesEnabled(); }

void EditFill(vcl::TCanvas* c, const TRect& r, TColor color) {
    c->GetBrush()->SetStyle(vcl::bsSolid);
    c->GetBrush()->SetColor(color);
    c->FillRect(r);
}

} // namespace

TFcCustomEdit::TFcCustomEdit(vcl::TComponent* owner) : vcl::TCustomMaskEdit(owner), TFcFramedControl(this) {
    vcl::TControlStyle style = GetControlStyle();
    style.Exclude(vcl::csSetCaption);
    style.Include(vcl::csCaptureMouse);
    SetControlStyle(style);
    SetColor(vcl::clWindow);
    // The colour shown while the edit is neither focused nor disabled. ColorChanged and Loaded
    // keep it in step with the user's colour.
    FNormalColor = vcl::clWindow;
}

TFcCustomEdit::~TFcCustomEdit() {
    // Cleared first, so handlers still running under a message to this edit see that it is gone.
    // The frame controller is unlinked before the canvas goes.
    FAliveToken.Clear();
    UnlinkFrameController();
    FCanvas.reset();
}

// ---- Settings -------------------------------------------------------------------------------------------

void TFcCustomEdit::FrameVisibleChanged() {
    // The custom frame is drawn over the sunken edge.
    SetCtl3D(true);
    // A new window is needed for the changed frame setting to reach the non-client size and
    // painting.
    RecreateWnd();
}

// FocusColor shows while the edit has the focus, DisabledColor while it is disabled.
bool TFcCustomEdit::StateColorShown(TFrameSettingCode code) const {
    // Any other code counts as the disabled colour.
    return code == fscFocusColor ? FInControl : !GetEnabled();
}

void TFcCustomEdit::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    vcl::TCustomMaskEdit::Notification(component, operation);
    // The base handles its own references first; the frame controller link then drops a component
    // that is being removed.
    FrameControllerNotification(component, operation);
}

void TFcCustomEdit::SetAlignment(vcl::TAlignment value) {
    // Alignment is a window style, so it takes effect only on a new window.
    if (vcl::SetIfChanged(FAlignment, value))
        RecreateWnd();
}

void TFcCustomEdit::DefineProperties(vcl::TFiler* filer) {
    vcl::TCustomMaskEdit::DefineProperties(filer);
    DefineLegacyFrameReaders(filer);
}

void TFcCustomEdit::Loaded() {
    vcl::TCustomMaskEdit::Loaded();
    // The colour streamed in becomes the normal colour, and the state flags restart as unfocused
    // and not hovered.
    FNormalColor = GetColor();
    FInControl = false;
    FMouseOver = false;
    UpdateColors();
}

// Without FrameHotTrack the hot style is never used.
bool TFcCustomEdit::IsFrameHot() const { return FFrame.FrameHotTrack && (FMouseOver || FInControl); }

void TFcCustomEdit::GetEditRect(TRect& r) { r = GetClientRect(); }

void TFcCustomEdit::GetDisplayText(std::string& s) { s = GetText(); }

void TFcCustomEdit::CreateParams(vcl::TCreateParams& params) {
    vcl::TCustomMaskEdit::CreateParams(params);
    params.Style |= win::WS_CLIPCHILDREN;
    // Left alignment drops ES_MULTILINE; right alignment adds ES_RIGHT and drops it; centring
    // keeps the style the base class gave.
    if (FAlignment == vcl::taLeftJustify)
        params.Style &= ~win::ES_MULTILINE;
    else if (FAlignment == vcl::taRightJustify)
        params.Style = (params.Style | win::ES_RIGHT) & ~win::ES_MULTILINE;
}

// ---- Colours and frame state ----------------------------------------------------------------------------

void TFcCustomEdit::UpdateColors() {
    // The colour is left alone during streaming; Loaded applies it afterwards.
    if (Loading())
        return;
    const TColor color = StateColor(FInControl, FNormalColor);
    // While the flag is set, the CM_COLORCHANGED caused by this SetColor reaches ColorChanged and
    // is ignored, so a state colour is never recorded as the user's colour.
    vcl::TSetForScope changingColor(FChangingColor, true);
    SetColor(color);
}

void TFcCustomEdit::ColorChanged() {
    if (FChangingColor)
        return;
    // The user's colour: FocusColor follows when it was the normal colour.
    if (FFrame.FocusColor == FNormalColor)
        FFrame.FocusColor = GetColor();
    // Example: if the normal and focus colours are both clWindow and the user sets clYellow, both
    // become clYellow. A focus colour that differed from the normal colour would be kept.
    FNormalColor = GetColor();
    // SetColor has just shown the user colour even while the edit is focused or disabled, so the
    // state colour is put back.
    if (!Loading() && (FInControl || !GetEnabled()))
        UpdateColors();
}

void TFcCustomEdit::UpdateFrameState(bool isOver, bool value) {
    // isOver picks the flag: true updates the pointer flag, false the focus flag.
    if (isOver)
        FMouseOver = value;
    else
        FInControl = value;
    if (HandleAllocated()) {
        if (FDropButtonVisible) {
            // Nothing is redrawn while the button is pressed (state 2), or when its look cannot
            // depend on hover or focus.
            if ((FFrame.FlatButtons || FFrame.FrameHotTrack || EditThemesActive()) && FButtonState != 2) {
                TRect r = GetClientRect();
                // Without hot tracking, only a strip beside the client area is redrawn: the
                // scroll-bar width plus 2, to the right, or to the left in right-to-left reading.
                if (!FFrame.FrameHotTrack) {
                    const int32_t w = win::GetSystemMetrics(win::SM_CXVSCROLL) + 2;
                    if (UseRightToLeftReading())
                        r = {r.Left - w, r.Top, r.Left, r.Bottom};
                    else
                        r = {r.Right, r.Top, r.Right + w, r.Bottom};
                }
                win::RedrawWindow(GetHandle(), &r, nullptr, win::RDW_FRAME | win::RDW_INVALIDATE | win::RDW_NOERASE);
            }
        } else if (FFrame.FrameHotTrack) {
            InvalidateFrame();
        }
    }
    UpdateColors();
}

void TFcCustomEdit::InvalidateFrame() {
    if (HandleAllocated())
        win::RedrawWindow(GetHandle(), nullptr, nullptr,
                          win::RDW_FRAME | win::RDW_INVALIDATE | win::RDW_NOERASE | win::RDW_UPDATENOW);
}

void TFcCustomEdit::MouseEnter() { UpdateFrameState(true, true); }
void TFcCustomEdit::MouseLeave() { UpdateFrameState(true, false); }

void TFcCustomEdit::DoEnter() {
    // The text is selected on entry only on system version 4.0, and only when the focus did not
    // come from the mouse.
    if (vcl::Win32MajorVersion() == 4 && vcl::Win32MinorVersion() == 0 && GetAutoSelect() && !FMouseFocus)
        SelectAll();
    UpdateFrameState(false, true);
    vcl::TCustomMaskEdit::DoEnter();
}

void TFcCustomEdit::DoExit() {
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    vcl::TCustomMaskEdit::DoExit();
    // The base may run OnExit, which can free the edit.
    if (alive.Alive())
        UpdateFrameState(false, false);
}

// ---- Keys and validation --------------------------------------------------------------------------------

void TFcCustomEdit::KeyDown(uint16_t& key, vcl::TShiftState shift) {
    // Alt+Down opens the drop button like a click, without taking the mouse. The key is zeroed, so
    // the base never sees it.
    if (key == win::VK_DOWN && shift.Contains(vcl::ssAlt) && FDropButtonVisible) {
        key = 0;
        PressDropButton(false);
        return;
    }
    vcl::TCustomMaskEdit::KeyDown(key, shift);
}

void TFcCustomEdit::KeyPress(char& key) {
    // The Tab keydown is posted, not sent, so the focus moves after this key press finishes, as if
    // Tab had been pressed.
    if (FTabOnEnter && key == '\r') {
        key = 0;
        if (HandleAllocated())
            win::PostMessage(GetHandle(), win::WM_KEYDOWN, win::VK_TAB, 0);
        return;
    }
    // On system version 4.0, Enter is swallowed in a right-aligned edit.
    if (key == '\r' && FAlignment == vcl::taRightJustify && vcl::Win32MajorVersion() == 4 &&
        vcl::Win32MinorVersion() == 0) {
        key = 0;
        return;
    }
    vcl::TCustomMaskEdit::KeyPress(key);
}

void TFcCustomEdit::ValidateError() {
    // A handler that fills the message turns the error into a beep and an EDBEditError with that
    // text, replacing the base error. An empty message falls through to the base.
    if (OnValidateError) {
        std::string message;
        OnValidateError(this, message);
        if (!message.empty()) {
            win::MessageBeep(0);
            throw vcl::EDBEditError(message);
        }
    }
    vcl::TCustomMaskEdit::ValidateError();
}

// ---- Drop button ----------------------------------------------------------------------------------------

int32_t TFcCustomEdit::DropButtonWidth() const {
    // Example: with a 17-pixel scroll bar, the button takes 16 pixels when themed and 17
    // otherwise.
    return win::GetSystemMetrics(win::SM_CXVSCROLL) - (EditThemesActive() ? 1 : 0);
}

void TFcCustomEdit::SetDropButtonVisible(bool visible) {
    if (vcl::SetIfChanged(FDropButtonVisible, visible))
        RecreateWnd();
}

void TFcCustomEdit::SetButtonState(int32_t state) {
    if (!vcl::SetIfChanged(FButtonState, state))
        return;
    // WM_NCPAINT with 1 repaints the whole frame, which draws the button in its new state.
    if (HandleAllocated())
        win::SendMessage(GetHandle(), win::WM_NCPAINT, 1, 0);
}

void TFcCustomEdit::DoDropDown() {
    if (OnDropDown)
        OnDropDown(this);
}

void TFcCustomEdit::DoCloseUp() {
    if (OnCloseUp)
        OnCloseUp(this);
}

void TFcCustomEdit::PressDropButton(bool byMouse) {
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    // The focus is taken first, since entering may run handlers that free the edit.
    if (!Focused() && CanFocus())
        SetFocus();
    if (!alive.Alive())
        return;
    // Set while the handlers run, so a ReleaseDropButton from a mouse release or a focus loss
    // meanwhile leaves the pressed look in place.
    FDroppedDown = true;
    // Only a press of the mouse takes the mouse: after Alt+Down no release would give it back, and the next
    // click anywhere would count as a press of the button.
    if (byMouse)
        win::SetCapture(GetHandle());
    SetButtonState(2);
    // OnDropDown runs to completion before OnCloseUp, so anything the handler shows and waits on
    // is over by the time the button comes back up.
    DoDropDown();
    if (!alive.Alive())
        return;
    DoCloseUp();
    if (!alive.Alive())
        return;
    SetButtonState(0);
    FDroppedDown = false;
}

void TFcCustomEdit::ReleaseDropButton() {
    // The pressed look is reset only outside PressDropButton, and the capture is released only if
    // this window holds it.
    if (!FDroppedDown)
        SetButtonState(0);
    if (HandleAllocated() && win::GetCapture() == GetHandle())
        win::ReleaseCapture();
}

void TFcCustomEdit::NCCalcSize(vcl::TMessage& m) {
    // The default handler computes the normal client rectangle first. The button's width is then
    // taken from its right side, or its left in right-to-left reading, never past the other edge.
    DefaultHandler(m);
    if (!FDropButtonVisible || !m.LParam)
        return;
    auto* params = reinterpret_cast<win::NCCALCSIZE_PARAMS*>(m.LParam);
    TRect& r = params->rgrc[0];
    const int32_t w = DropButtonWidth();
    // Example: a right edge of 200 with a 16-pixel button becomes 184; a client area narrower than
    // the button collapses to zero width.
    if (UseRightToLeftReading())
        r.Left = IMin(r.Left + w, r.Right);
    else
        r.Right = IMax(r.Right - w, r.Left);
}

void TFcCustomEdit::NCPaint(vcl::TMessage& m) {
    DefaultHandler(m);
    // With themes the custom frame is not drawn, and the standard border stays.
    const bool frame = FFrame.FrameVisible && !UseThemes();
    if ((!frame && !FDropButtonVisible) || !HandleAllocated())
        return;
    win::HDC dc = win::GetWindowDC(GetHandle());
    if (!dc)
        return;
    FCanvas = std::make_unique<vcl::TCanvas>();
    FCanvas->SetHandle(dc);
    // On every exit, exceptions included, the canvas lets go of the DC before it is freed, and the
    // DC goes back to the window.
    vcl::ScopeExit release([&]() noexcept {
        FCanvas->SetHandle(nullptr);
        FCanvas.reset();
        win::ReleaseDC(GetHandle(), dc);
    });
    TRect w;
    // Only the window's size is used, so drawing is in window coordinates starting at 0, 0.
    win::GetWindowRect(GetHandle(), &w);
    const int32_t width = w.Right - w.Left, height = w.Bottom - w.Top;
    if (frame) {
        const bool hot = IsFrameHot();
        PaintControlFrame(FCanvas.get(), width, height, hot ? FFrame.FrameHotStyle : FFrame.FrameStyle, GetColor(),
                          hot ? FFrame.FrameHotColor : FFrame.FrameColor, FFrame.FrameSides, false);
    }
    if (FDropButtonVisible) {
        TRect r{0, 0, width, height};
        // A single border is kept clear: the button and its clip are inset by 1 pixel with themes,
        // or 2 without.
        if (GetBorderStyle() == vcl::bsSingle) {
            const int32_t by = EditThemesActive() ? 1 : 2;
            r = {r.Left + by, r.Top + by, r.Right - by, r.Bottom - by};
            win::IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
        }
        // The full scroll-bar width is painted, at the right edge, or the left in right-to-left
        // reading.
        const int32_t bw = win::GetSystemMetrics(win::SM_CXVSCROLL);
        if (UseRightToLeftReading())
            r.Right = r.Left + bw;
        else
            r.Left = r.Right - bw;
        DrawDropButton(r);
    }
}

void TFcCustomEdit::NCHitTest(vcl::TMessage& m) {
    DefaultHandler(m);
    // Where the default handler finds nothing while the button is visible, the edit claims the
    // point as client area, so the mouse messages handled below arrive. It also records that the
    // pointer is on the button.
    if (FDropButtonVisible && m.Result == win::HTNOWHERE) {
        FMouseOverButton = true;
        m.Result = win::HTCLIENT;
    } else {
        FMouseOverButton = false;
    }
}

void TFcCustomEdit::DrawDropButton(TRect r) {
    vcl::TCanvas* c = FCanvas.get();
    // Draws only inside NCPaint, where FCanvas exists.
    if (!c)
        return;
    const bool down = FButtonState == 2;
    const bool hot = FInControl || FMouseOver;
    if (EditThemesActive()) {
        if (!FFrame.FlatButtons || hot) {
            // Disabled wins over pressed, pressed over hot, and hot over normal.
            const int code = !GetEnabled() ? tcDropDownButtonDisabled
                             : down        ? tcDropDownButtonPressed
                             : hot         ? tcDropDownButtonHot
                                           : tcDropDownButtonNormal;
            TThemeServices* services = GetThemeServices();
            services->PaintElement(c->GetHandle(), services->DetailsForComboBox(code), r);
        } else {
            EditFill(c, r, GetColor());
            PaintDropDownArrow(c, r, true, false, GetEnabled());
        }
        return;
    }
    // Classic raised buttons use the system combo-box arrow, drawn flat and pushed while pressed.
    if (!FFrame.FlatButtons) {
        EditFill(c, r, vcl::clBtnFace);
        win::UINT state = win::DFCS_SCROLLCOMBOBOX;
        if (down)
            state |= win::DFCS_PUSHED | win::DFCS_FLAT;
        if (!GetEnabled())
            state |= win::DFCS_INACTIVE;
        win::DrawFrameControl(c->GetHandle(), &r, win::DFC_SCROLL, state);
        return;
    }
    if (hot) {
        const TColor face = FFrame.FlatButtonColor;
        // With the button-face colour a one-pixel bevel is drawn, raised, or sunk while pressed.
        // Any other colour uses the coloured popup or status border.
        if (face == vcl::clBtnFace)
            r = down ? PaintBevel(c, r, vcl::clBtnShadow, vcl::clBtnHighlight, 1)
                     : PaintBevel(c, r, vcl::clBtnHighlight, vcl::clBtnShadow, 1);
        else
            r = PaintColorStyleBorder(c, r, face, down ? fsStatus : fsPopup);
        EditFill(c, r, face);
        PaintDropDownArrow(c, r, false, down, GetEnabled());
    } else {
        // A flat button that is neither focused nor hovered takes the edit's normal or focus
        // colour.
        EditFill(c, r, FInControl ? FFrame.FocusColor : FNormalColor);
        PaintDropDownArrow(c, r, false, false, GetEnabled());
    }
}

// ---- Messages -------------------------------------------------------------------------------------------

void TFcCustomEdit::Dispatch(vcl::TMessage& m) {
    switch (m.Msg) {
    case win::WM_NCCALCSIZE:
        NCCalcSize(m);
        return;
    case win::WM_NCPAINT:
        NCPaint(m);
        return;
    case win::WM_NCHITTEST:
        NCHitTest(m);
        return;
    case win::WM_SETCURSOR:
        if (FDropButtonVisible && FMouseOverButton) {
            // Over the button, the arrow cursor replaces the text cursor.
            win::SetCursor(win::LoadCursor(nullptr, win::IDC_ARROW));
            m.Result = 1;
            return;
        }
        vcl::TCustomMaskEdit::Dispatch(m);
        return;
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
        if (FDropButtonVisible && FMouseOverButton) {
            // A press on the button never reaches the base class, so neither the caret nor the
            // selection moves.
            PressDropButton(true);
            return;
        }
        // A press elsewhere first lets go of the button and any capture it holds.
        ReleaseDropButton();
        vcl::TCustomMaskEdit::Dispatch(m);
        return;
    case win::WM_RBUTTONDOWN:
    case win::WM_RBUTTONDBLCLK:
        // Right clicks on the button are swallowed.
        if (FDropButtonVisible && FMouseOverButton)
            return;
        vcl::TCustomMaskEdit::Dispatch(m);
        return;
    case win::WM_LBUTTONUP: {
        const vcl::TAliveWatch alive = FAliveToken.Watch();
        ReleaseDropButton();
        vcl::TCustomMaskEdit::Dispatch(m);
        return;
    }
    case win::WM_KILLFOCUS: {
        const vcl::TAliveWatch alive = FAliveToken.Watch();
        // The base handles the focus loss first; the button is let go only if the edit still
        // exists.
        vcl::TCustomMaskEdit::Dispatch(m);
        if (alive.Alive())
            ReleaseDropButton();
        return;
    }
    case vcl::CM_MOUSEENTER: {
        const vcl::TAliveWatch alive = FAliveToken.Watch();
        vcl::TCustomMaskEdit::Dispatch(m);
        if (alive.Alive())
            MouseEnter();
        return;
    }
    case vcl::CM_MOUSELEAVE: {
        const vcl::TAliveWatch alive = FAliveToken.Watch();
        vcl::TCustomMaskEdit::Dispatch(m);
        if (alive.Alive())
            MouseLeave();
        return;
    }
    case vcl::CM_COLORCHANGED:
        vcl::TCustomMaskEdit::Dispatch(m);
        // Runs after the base, so the new colour is already set when ColorChanged reads it.
        ColorChanged();
        if (FFrame.FrameVisible)
            InvalidateFrame();
        return;
    case vcl::CM_ENABLEDCHANGED:
        vcl::TCustomMaskEdit::Dispatch(m);
        // Changing the enabled state shows or removes the disabled colour.
        UpdateColors();
        return;
    default:
        vcl::TCustomMaskEdit::Dispatch(m);
    }
}

} // namespace controls
