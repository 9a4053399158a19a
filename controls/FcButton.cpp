/*
 * Draws and runs owner-drawn push buttons in three layers. TFcCustomButton follows a left-button
 * press with the pressed look, draws a raised, recessed or shadowed caption and repaints on hover.
 * TFcButton adds Space presses, the Enter and Esc keys of a dialog, and groups: buttons with the
 * same non-zero GroupIndex keep at most one down by broadcasting ButtonPressedMsg through their
 * parent. TFcBitBtn places a glyph from its own bitmap or an image list beside the caption, with
 * stock glyphs loaded once per kind into a shared cache. Paint picks a themed, hot-track or
 * classic look, then draws the down pattern, the caption and the focus frame over it. Wherever a
 * click or a handler could free the control, a watch on FAliveToken is checked before any field is
 * touched again.
 */
#include "controls/FcButton.h"

#include "controls/FcGraphics.h"
#include "controls/FcThemeServices.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Scope.h"
#include "platform/win/gdi/DrawText.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Keys.h"
#include "platform/win/kernel/MulDiv.h"
#include "platform/win/user/User.h"

#include <array>

namespace controls {

namespace {

void ButtonLine(vcl::TCanvas* c, TColor color, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    c->GetPen()->SetColor(color);
    c->MoveTo(x1, y1);
    c->LineTo(x2, y2);
}

// A frame whose edges stop one pixel short of each corner.
void ButtonCutCornerFrame(vcl::TCanvas* c, const TRect& r, TColor color) {
    // Example: for {0, 0, 10, 10} the left edge covers y 1 to 8, because LineTo leaves out its end
    // point, so corner pixels such as (0, 0) and (9, 9) stay bare.
    ButtonLine(c, color, r.Left, r.Top + 1, r.Left, r.Bottom - 1);
    ButtonLine(c, color, r.Left + 1, r.Top, r.Right - 1, r.Top);
    ButtonLine(c, color, r.Right - 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    ButtonLine(c, color, r.Left + 1, r.Bottom - 1, r.Right - 1, r.Bottom - 1);
}

void ButtonFill(vcl::TCanvas* c, const TRect& r, TColor color) {
    c->GetBrush()->SetStyle(vcl::bsSolid);
    c->GetBrush()->SetColor(color);
    c->FillRect(r);
}

TRect ButtonShrink(const TRect& r, int32_t by) { return {r.Left + by, r.Top + by, r.Right - by, r.Bottom - by}; }

void ButtonText(vcl::TCanvas* c, const std::string& text, TRect r, uint32_t flags, TColor color) {
    win::HDC dc = c->GetHandle();
    win::SetTextColor(dc, win::COLORREF(vcl::ColorToRGB(color)));
    // Transparent mode lets the shadow and face passes overlap without blanking each other.
    win::SetBkMode(dc, win::TRANSPARENT);
    win::DrawText(dc, text.c_str(), -1, &r, flags);
}

TRect ButtonMoved(const TRect& r, int32_t dx, int32_t dy) { return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy}; }

} // namespace

// ---- TFcCustomButton ----------------------------------------------------------------------------------

TFcCustomButton::TFcCustomButton(vcl::TComponent* owner) : vcl::TCustomControl(owner) {
    // csCaptureMouse keeps mouse messages coming while the button is held, so MouseUp arrives even
    // when the pointer is released outside.
    SetControlStyle({vcl::csCaptureMouse, vcl::csSetCaption, vcl::csDoubleClicks, vcl::csReplicatable,
                     vcl::csReflector});
    // The base size is 115 x 17; TFcButton sets its own 75 x 25.
    SetBounds(GetLeft(), GetTop(), 115, 17);
    SetTabStop(true);
}

TFcCustomButton::~TFcCustomButton() {
    // Handlers take watches from this token and test Alive() after running code that may have
    // freed the button.
    FAliveToken.Clear();
}

// Each setter down to SetTransparent repaints only when SetIfChanged reports a real change.
void TFcCustomButton::SetAlignmentVertical(TAlignmentVertical value) {
    if (vcl::SetIfChanged(FAlignmentVertical, value))
        Invalidate();
}

void TFcCustomButton::SetHotTrack(bool value) {
    if (vcl::SetIfChanged(FHotTrack, value))
        Invalidate();
}

void TFcCustomButton::SetHighlightColor(TColor value) {
    if (vcl::SetIfChanged(FHighlightColor, value))
        Invalidate();
}

void TFcCustomButton::SetLightTextStyle(bool value) {
    if (vcl::SetIfChanged(FLightTextStyle, value))
        Invalidate();
}

void TFcCustomButton::SetTextStyle(TTextStyle value) {
    if (vcl::SetIfChanged(FTextStyle, value))
        Invalidate();
}

void TFcCustomButton::SetTextHighlightColor(TColor value) {
    if (vcl::SetIfChanged(FTextHighlightColor, value))
        Invalidate();
}

void TFcCustomButton::SetTextShadowColor(TColor value) {
    if (vcl::SetIfChanged(FTextShadowColor, value))
        Invalidate();
}

void TFcCustomButton::SetTextShadowDepth(int32_t value) {
    if (vcl::SetIfChanged(FTextShadowDepth, value))
        Invalidate();
}

void TFcCustomButton::SetThemeAware(bool value) {
    if (vcl::SetIfChanged(FThemeAware, value))
        Invalidate();
}

void TFcCustomButton::SetTransparent(bool value) {
    if (vcl::SetIfChanged(FTransparent, value))
        Invalidate();
}

// Themes apply only when the button asks for them and the theme service has them enabled.
bool TFcCustomButton::UsesThemes() const { return FThemeAware && GetThemeServices()->ThemesEnabled(); }

// The area invalidated on mouse enter and leave; here it is the whole client area.
void TFcCustomButton::GetHotTrackRect(TRect& r) { r = GetClientRect(); }

// Takes a point in client coordinates, as the mouse handlers receive it.
bool TFcCustomButton::InsideClient(int32_t x, int32_t y) {
    return win::Contains(TRect{0, 0, GetClientWidth(), GetClientHeight()}, win::TPoint{x, y});
}

void TFcCustomButton::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    vcl::TCustomControl::MouseDown(button, shift, x, y);
    if (button != vcl::mbLeft || !GetEnabled())
        return;
    win::SetFocus(GetHandle());
    // The pressed look starts only if the button really took focus; a focus handler that refuses
    // leaves it unpressed.
    if (Focused()) {
        FPressedLook = true;
        FTracking = true;
        UpdateDisplay();
    }
}

void TFcCustomButton::MouseMove(vcl::TShiftState shift, int32_t x, int32_t y) {
    vcl::TCustomControl::MouseMove(shift, x, y);
    // Only while a left-button press is tracked: the look follows whether the pointer is inside,
    // so dragging out shows the button raised again.
    if (!FTracking)
        return;
    if (vcl::SetIfChanged(FPressedLook, InsideClient(x, y)))
        UpdateDisplay();
}

void TFcCustomButton::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    // ChangeState runs click handlers that may free the button, so the watch is taken before the
    // call.
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    if (FTracking && button == vcl::mbLeft) {
        FTracking = false;
        FPressedLook = false;
        // A release outside the button drops the click.
        if (InsideClient(x, y))
            ChangeState();
        // Once the button is freed, both the repaint and the inherited MouseUp are skipped.
        if (!alive.Alive())
            return;
        UpdateDisplay();
    }
    vcl::TCustomControl::MouseUp(button, shift, x, y);
}

void TFcCustomButton::MouseEnter() {
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TFcCustomButton::MouseLeave() {
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TFcCustomButton::DrawCaption(vcl::TCanvas* canvas, TRect r, uint32_t flags) {
    canvas->GetBrush()->SetStyle(vcl::bsClear);
    canvas->SetFont(GetFont());
    win::HDC dc = canvas->GetHandle();
    win::SelectObject(dc, win::ToGdiObj(canvas->GetFont()->GetHandle()));
    const std::string caption = GetCaption();
    TRect measure = r;
    // Measures the wrapped height on a copy, so r keeps its width for the drawing passes.
    win::DrawText(dc, caption.c_str(), -1, &measure,
                  win::DT_CALCRECT | win::DT_EXPANDTABS | win::DT_WORDBREAK | win::DT_VCENTER | win::DT_CENTER);
    const int32_t h = measure.Bottom - measure.Top;
    // Example: r from 5 to 45 with a 16-pixel caption gives Top (5 + 45 - 16) / 2 = 17 and Bottom
    // 33.
    if (FAlignmentVertical == avCenter) {
        r.Top = (r.Top + r.Bottom - h) / 2;
        r.Bottom = r.Top + h;
    } else if (FAlignmentVertical == avBottom) {
        // Bottom alignment leaves one pixel under the text; Bottom stays put, so the box is h + 1
        // tall.
        r.Top = r.Bottom - h - 1;
    }
    if (UseRightToLeftAlignment())
        flags |= win::DT_RIGHT | win::DT_RTLREADING;
    // Right alignment changes the horizontal shadow and face offsets below.
    const bool right = (flags & win::DT_RIGHT) != 0;
    if (GetEnabled()) {
        if (FTextStyle == tsRaised || FTextStyle == tsRecessed) {
            // Raised text puts the shadow colour below-right and the highlight above-left;
            // recessed text swaps them. FLightTextStyle drops the shadow-coloured pass in both.
            const TColor downRight = FTextStyle == tsRaised ? FTextShadowColor : FTextHighlightColor;
            const TColor upLeft = FTextStyle == tsRaised ? FTextHighlightColor : FTextShadowColor;
            if (!(FTextStyle == tsRaised && FLightTextStyle))
                ButtonText(canvas, caption, ButtonMoved(r, 1, 1), flags, downRight);
            if (!(FTextStyle == tsRecessed && FLightTextStyle))
                ButtonText(canvas, caption, ButtonMoved(r, -1, -1), flags, upLeft);
        } else if (FTextStyle == tsShadow) {
            // A right-aligned shadow moves only down, since the face itself moves left by the same
            // depth.
            ButtonText(canvas, caption, ButtonMoved(r, right ? 0 : FTextShadowDepth, FTextShadowDepth), flags,
                       FTextShadowColor);
        }
        // A right-aligned caption keeps the shadow's depth from the right margin, whatever the style.
        ButtonText(canvas, caption, right ? ButtonMoved(r, -FTextShadowDepth, 0) : r, flags,
                   GetFont()->GetColor());
    } else {
        // A disabled caption is etched: highlight one pixel down-right, shadow colour on top.
        ButtonText(canvas, caption, ButtonMoved(r, 1, 1), flags, vcl::clBtnHighlight);
        ButtonText(canvas, caption, r, flags, vcl::clBtnShadow);
    }
    // Leaves a solid brush for drawing done after the caption.
    canvas->GetBrush()->SetStyle(vcl::bsSolid);
}

void TFcCustomButton::Dispatch(vcl::TMessage& m) {
    switch (m.Msg) {
    case vcl::CM_MOUSEENTER:
    case vcl::CM_MOUSELEAVE: {
        vcl::TCustomControl::Dispatch(m);
        const bool enter = m.Msg == vcl::CM_MOUSEENTER;
        // FMouseOver changes before the handlers run, so any paint they cause sees the new state.
        FMouseOver = enter;
        const vcl::TAliveWatch alive = FAliveToken.Watch();
        if (enter)
            MouseEnter();
        else
            MouseLeave();
        // An OnMouseEnter or OnMouseLeave handler may have freed the button.
        if (!alive.Alive())
            return;
        // Only hot-track and themed looks change on hover; FALSE leaves the background unerased.
        if ((FHotTrack || UsesThemes()) && HandleAllocated()) {
            TRect r;
            GetHotTrackRect(r);
            win::InvalidateRect(GetHandle(), &r, win::FALSE);
        }
        return;
    }
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS: {
        vcl::TCustomControl::Dispatch(m);
        // Skipped while a mouse press is tracked, because MouseUp clears that look itself.
        if (m.Msg == win::WM_KILLFOCUS && (FSpaceArmed || FPressedLook) && !FTracking) {
            // Focus gone: a Space held down here releases nothing later.
            FSpaceArmed = false;
            FPressedLook = false;
            UpdateDisplay();
        }
        UpdateFocusDisplay();
        return;
    }
    case vcl::CM_ENABLEDCHANGED:
        vcl::TCustomControl::Dispatch(m);
        // At design time the window's enabled state is left alone.
        if (HandleAllocated() && !GetComponentState().Contains(vcl::csDesigning))
            win::EnableWindow(GetHandle(), GetEnabled());
        Invalidate();
        return;
    case vcl::CM_TEXTCHANGED:
        vcl::TCustomControl::Dispatch(m);
        Repaint();
        return;
    case win::WM_ERASEBKGND:
        if (FTransparent) {
            // The parent's image serves as the background; Result 1 reports it erased.
            PaintParentImage(this, reinterpret_cast<win::HDC>(m.WParam), false);
            m.Result = 1;
            return;
        }
        vcl::TCustomControl::Dispatch(m);
        return;
    default:
        vcl::TCustomControl::Dispatch(m);
    }
}

// ---- TFcButton ------------------------------------------------------------------------------------------

TFcButton::TFcButton(vcl::TComponent* owner) : TFcCustomButton(owner) {
    // A push button's size and the system button face colour.
    SetBounds(GetLeft(), GetTop(), 75, 25);
    SetColor(vcl::clBtnFace);
}

TFcButton::~TFcButton() = default;

void TFcButton::SetAlignment(vcl::TAlignment value) {
    if (vcl::SetIfChanged(FAlignment, value))
        Invalidate();
}

void TFcButton::SetShowDownPattern(bool value) {
    if (vcl::SetIfChanged(FShowDownPattern, value))
        Invalidate();
}

void TFcButton::SetShowFocusRect(bool value) {
    if (vcl::SetIfChanged(FShowFocusRect, value))
        Invalidate();
}

void TFcButton::SetHotTrack(bool value) {
    TFcCustomButton::SetHotTrack(value);
    // A hot-track button always paints over its parent's image.
    SetTransparent(value);
}

void TFcButton::SetActive(bool value) {
    if (vcl::SetIfChanged(FActive, value))
        Invalidate();
}

void TFcButton::SetDefault(bool value) {
    FDefault = value;
    // Without a window no form message goes out; CreateWnd copies FDefault into FActive later.
    // With one, the form's active control is sent so that each button decides in CM_FOCUSCHANGED
    // which one looks default.
    if (!HandleAllocated())
        return;
    // Every button of the form decides again which one is the default now.
    if (vcl::TCustomForm* form = vcl::GetParentForm(this))
        form->Perform(vcl::CM_FOCUSCHANGED, 0, reinterpret_cast<win::LPARAM>(form->GetActiveControl()));
}

// Tells siblings in the same non-zero group about this button. A receiver that is also down
// releases itself when this one is down, and each receiver copies AllowAllUp.
void TFcButton::BroadcastGroup() {
    vcl::TWinControl* parent = GetParent();
    if (!parent || FGroupIndex == 0)
        return;
    vcl::TMessage m{ButtonPressedMsg, win::WPARAM(FGroupIndex), reinterpret_cast<win::LPARAM>(this), 0};
    parent->Broadcast(m);
}

void TFcButton::SetDown(bool value) {
    // Only grouped buttons stay down; GroupIndex 0 forces the button up.
    if (FGroupIndex == 0)
        value = false;
    if (value == FDown)
        return;
    // With AllowAllUp false a down button cannot raise itself; only another member's broadcast
    // releases it.
    if (FDown && !FAllowAllUp && FGroupIndex != 0)
        return; // the last button down in its group stays down
    FDown = value;
    Invalidate();
    // Only going down is broadcast, because that is what makes the siblings release.
    if (value)
        BroadcastGroup();
}

// Broadcast so the new group's members copy AllowAllUp and release if both are down.
void TFcButton::SetGroupIndex(int32_t value) {
    if (!vcl::SetIfChanged(FGroupIndex, value))
        return;
    BroadcastGroup();
}

void TFcButton::SetAllowAllUp(bool value) {
    if (!vcl::SetIfChanged(FAllowAllUp, value))
        return;
    BroadcastGroup();
}

// A grouped button toggles its down state, which invalidates; an ungrouped one just repaints. Then
// it clicks.
void TFcButton::ChangeState() {
    if (FGroupIndex != 0)
        SetDown(!FDown);
    else
        UpdateDisplay();
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    // FClicking makes the classic look draw the default frame while Click runs; it is cleared only
    // if the button survived.
    FClicking = true;
    vcl::ScopeExit done([&]() noexcept {
        if (alive.Alive())
            FClicking = false;
    });
    Click();
}

// The modal result is set before the handlers; if setting it freed the button, the inherited Click
// is skipped.
void TFcButton::Click() {
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    if (vcl::TCustomForm* form = vcl::GetParentForm(this))
        form->SetModalResult(FModalResult);
    if (!alive.Alive())
        return;
    TFcCustomButton::Click();
}

void TFcButton::KeyDown(uint16_t& key, vcl::TShiftState shift) {
    // Space arms a keyboard press and shows it pressed, but the click waits for KeyUp. Alt+Space
    // is not taken as a press.
    if (key == win::VK_SPACE && !shift.Contains(vcl::ssAlt)) {
        FSpaceArmed = true;
        FPressedLook = true;
        UpdateDisplay();
    } else if (key == win::VK_ESCAPE && FSpaceArmed) {
        // Esc while Space is held: the press is called off.
        FSpaceArmed = false;
        FPressedLook = false;
        UpdateDisplay();
        // Zeroing key ends any further handling of this Esc.
        key = 0;
        return;
    }
    TFcCustomButton::KeyDown(key, shift);
}

void TFcButton::KeyUp(uint16_t& key, vcl::TShiftState shift) {
    if (key == win::VK_SPACE) {
        FPressedLook = false;
        // Only a release after an armed press clicks; std::exchange reads and disarms in one step,
        // so a second KeyUp does nothing.
        const bool armed = std::exchange(FSpaceArmed, false);
        const vcl::TAliveWatch alive = FAliveToken.Watch();
        if (armed)
            ChangeState();
        if (!alive.Alive()) {
            // Freed by the click: key is zeroed and the inherited handler is skipped.
            key = 0;
            return;
        }
        UpdateDisplay();
    }
    TFcCustomButton::KeyUp(key, shift);
}

// When focus leaves, a Space press begun here is dropped.
void TFcButton::DoExit() {
    FSpaceArmed = false;
    TFcCustomButton::DoExit();
}

void TFcButton::CreateWnd() {
    TFcCustomButton::CreateWnd();
    // The default look starts from the Default property once a window exists.
    FActive = FDefault;
}

void TFcButton::Dispatch(vcl::TMessage& m) {
    switch (m.Msg) {
    case win::WM_GETDLGCODE:
        // A push button leaves the arrows to the dialog, which walks them to the next control, and says
        // whether it is the default button of the moment.
        m.Result = win::DLGC_BUTTON | (FActive ? win::DLGC_DEFPUSHBUTTON : win::DLGC_UNDEFPUSHBUTTON);
        return;
    case vcl::CM_DIALOGKEY: {
        const auto key = uint16_t(m.WParam);
        const vcl::TShiftState shift = vcl::KeyboardShiftState();
        // With any Shift, Ctrl or Alt held the key goes on to the base class.
        const bool modified = shift.Contains(vcl::ssShift) || shift.Contains(vcl::ssCtrl) || shift.Contains(vcl::ssAlt);
        // Enter clicks the button that has the default look (FActive), Esc the Cancel button, each
        // only if it can take focus.
        if (((key == win::VK_RETURN && FActive) || (key == win::VK_ESCAPE && FCancel)) && !modified && CanFocus()) {
            const vcl::TAliveWatch alive = FAliveToken.Watch();
            // FEnterClick marks a click made by Enter, unless FDropDownOnEnter is set; it is reset
            // afterwards only if the button still exists.
            const bool enterClick = key == win::VK_RETURN && !FDropDownOnEnter;
            FEnterClick = enterClick;
            vcl::ScopeExit done([&]() noexcept {
                if (alive.Alive())
                    FEnterClick = false;
            });
            Click();
            m.Result = 1;
            return;
        }
        TFcCustomButton::Dispatch(m);
        return;
    }
    case vcl::CM_DIALOGCHAR:
        // A caption's accelerator character clicks the button.
        if (vcl::IsAccel(uint32_t(m.WParam), GetCaption()) && CanFocus()) {
            Click();
            m.Result = 1;
            return;
        }
        TFcCustomButton::Dispatch(m);
        return;
    case vcl::CM_FOCUSCHANGED: {
        auto* focused = reinterpret_cast<vcl::TWinControl*>(m.LParam);
        // When focus reaches a button, only that one looks default; on any other control the
        // Default button takes the look back. Example: tabbing from an edit to Cancel makes Cancel
        // active and a Default OK button inactive.
        if (dynamic_cast<TFcButton*>(focused) || dynamic_cast<vcl::TButton*>(focused))
            SetActive(focused == this);
        else
            SetActive(FDefault);
        TFcCustomButton::Dispatch(m);
        return;
    }
    case ButtonPressedMsg: {
        auto* sender = reinterpret_cast<TFcButton*>(m.LParam);
        // Only messages for this group from another button count. The message stops here and is
        // not passed to the base class.
        if (int32_t(m.WParam) == FGroupIndex && sender && sender != this) {
            if (sender->GetDown() && FDown) {
                FDown = false;
                Invalidate();
            }
            FAllowAllUp = sender->GetAllowAllUp();
        }
        return;
    }
    default:
        TFcCustomButton::Dispatch(m);
    }
}

void TFcButton::DefineProperties(vcl::TFiler* filer) {
    TFcCustomButton::DefineProperties(filer);
    // Older layouts called hot tracking FrameFlat; it is read, never written.
    filer->DefineProperty(
        "FrameFlat", [this](vcl::TReader* r) { SetHotTrack(r->ReadBoolean()); }, nullptr, false);
}

// Builds an 8 x 8 checkerboard of the face colour and a dot colour. A silver face gets dots of
// another colour, so they stay visible.
void TFcButton::BuildDownPattern(vcl::TBitmap* bitmap) {
    bitmap->SetSize(8, 8);
    vcl::TCanvas* c = bitmap->GetCanvas();
    ButtonFill(c, {0, 0, 8, 8}, GetColor());
    const TColor dot = vcl::ColorToRGB(GetColor()) == vcl::clSilver ? TColor(0x808080) : vcl::clSilver;
    // Every pixel whose x and y have the same parity is dotted: (0, 0), (1, 1), (0, 2) and so on,
    // 32 of the 64.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            if (x % 2 == y % 2)
                c->SetPixel(x, y, dot);
}

void TFcButton::GetCaptionRect(TRect& r) {
    // A 5-pixel inset from the client edge. In the classic look a button drawn down shifts its
    // caption one pixel down-right.
    r = ButtonShrink(GetClientRect(), 5);
    if (!GetHotTrack() && !UsesThemes() && DrawnDown())
        r = ButtonMoved(r, 1, 1);
}

void TFcButton::DrawButtonCaption() {
    TRect r;
    GetCaptionRect(r);
    uint32_t align = FAlignment == vcl::taLeftJustify ? win::DT_LEFT
                     : FAlignment == vcl::taRightJustify ? win::DT_RIGHT
                                                          : win::DT_CENTER;
    DrawCaption(GetCanvas(), r, align | win::DT_EXPANDTABS | win::DT_WORDBREAK);
}

// Paints ring after ring, shrinking r past each, so on return r is the area inside the frames.
void TFcButton::PaintHotTrackLook(TRect& r) {
    vcl::TCanvas* c = GetCanvas();
    const TColor color = GetColor();
    if (!GetEnabled()) {
        r = ButtonShrink(r, 1);
        // Disabled: one cut-corner frame, softer on the standard face colour, and a flat fill.
        ButtonCutCornerFrame(c, r, color == vcl::clBtnFace ? LighterColor(vcl::clBtnShadow, 30) : DarkerColor(color, 80));
        r = ButtonShrink(r, 1);
        ButtonFill(c, r, color);
        return;
    }
    // The outer ring, its corners set apart.
    const TColor dark = DarkerColor(vcl::clBtnFace, 20), light = LighterColor(vcl::clBtnFace, 20);
    // The left and top edges are dark, the right and bottom light; the corner pixels sit one step
    // inside.
    ButtonLine(c, dark, r.Left, r.Top + 2, r.Left, r.Bottom - 2);
    ButtonLine(c, dark, r.Left + 2, r.Top, r.Right - 2, r.Top);
    ButtonLine(c, light, r.Right - 1, r.Top + 2, r.Right - 1, r.Bottom - 2);
    ButtonLine(c, light, r.Left + 2, r.Bottom - 1, r.Right - 2, r.Bottom - 1);
    c->SetPixel(r.Left + 1, r.Top + 1, dark);
    c->SetPixel(r.Right - 2, r.Top + 1, dark);
    c->SetPixel(r.Left + 1, r.Bottom - 2, dark);
    c->SetPixel(r.Right - 2, r.Bottom - 2, light);
    r = ButtonShrink(r, 1);
    // A dark frame inside the ring; a custom colour gets a darker shade of itself.
    ButtonCutCornerFrame(c, r, color == vcl::clBtnFace ? vcl::cl3DDkShadow : DarkerColor(color, 150));
    r = ButtonShrink(r, 1);

    // Two bevel rings, the second toned a little toward the middle, then the face fill. inner
    // becomes whatever PaintSides returns.
    auto bevels = [&](TColor ul, TColor lr) {
        TRect inner = PaintSides(c, r, ul, lr, AllSides);
        inner = PaintSides(c, inner, DarkerColor(ul, 10), LighterColor(lr, 10), AllSides);
        ButtonFill(c, inner, color);
    };
    // The order decides the look: pressed, then hover, then a plain face. Only an ungrouped button
    // that is active or focused gets the highlight bevel.
    if (DrawnDown()) {
        ButtonFill(c, r, DarkerColor(color, 10));
    } else if (FMouseOver) {
        TColor ul, lr;
        if (GetHotTrackColorType() == htctActual) {
            ul = LighterColor(GetHotTrackColor(), 30);
            lr = DarkerColor(GetHotTrackColor(), 30);
        } else {
            // Any colour type other than htctActual shifts the hue by 120, up or down: 30 becomes
            // 150 and 200 becomes 80.
            int32_t hue = HueOfColor(GetHotTrackColor());
            hue = hue < 120 ? hue + 120 : hue - 120;
            ul = HSL240ToColor(uint8_t(hue), 220, 180);
            lr = DarkerColor(ul, 30);
        }
        bevels(ul, lr);
    } else if (FGroupIndex != 0 || !(FActive || Focused())) {
        // Plain face: three top lines fading in lightness, two darker right-and-bottom edges, a
        // darkest bottom line, then the middle filled.
        ButtonLine(c, LighterColor(color, 20), r.Left, r.Top, r.Right, r.Top);
        ButtonLine(c, LighterColor(color, 15), r.Left, r.Top + 1, r.Right, r.Top + 1);
        ButtonLine(c, LighterColor(color, 10), r.Left, r.Top + 2, r.Right, r.Top + 2);
        c->GetPen()->SetColor(DarkerColor(color, 10));
        c->Polyline({{r.Left, r.Bottom - 3}, {r.Right - 2, r.Bottom - 3}, {r.Right - 2, r.Top + 2}});
        c->GetPen()->SetColor(DarkerColor(color, 20));
        c->Polyline({{r.Left, r.Bottom - 2}, {r.Right - 1, r.Bottom - 2}, {r.Right - 1, r.Top + 2}});
        ButtonLine(c, DarkerColor(color, 30), r.Left, r.Bottom - 1, r.Right, r.Bottom - 1);
        ButtonFill(c, {r.Left, r.Top + 3, r.Right - 2, r.Bottom - 3}, color);
    } else {
        const TColor ul = HSL240ToColor(HueOfColor(GetHighlightColor()), 220, 220);
        bevels(ul, DarkerColor(ul, 30));
    }
}

void TFcButton::Paint() {
    vcl::TCanvas* c = GetCanvas();
    const bool themed = UsesThemes();
    const TRect client = GetClientRect();
    // f is the focus frame, 3 pixels in for hot-track or themed looks and 4 for classic. A grouped
    // button drawn down moves it with the caption.
    TRect f = ButtonShrink(client, GetHotTrack() || themed ? 3 : 4);
    if (FGroupIndex != 0 && DrawnDown())
        f = ButtonMoved(f, 1, 1);
    TRect r = client;

    // The theme state follows the same order as the hot-track look; a grouped button never gets
    // the defaulted state.
    if (themed) {
        TThemeServices* services = GetThemeServices();
        TThemedButton code = tbPushButtonNormal;
        if (!GetEnabled())
            code = tbPushButtonDisabled;
        else if (DrawnDown())
            code = tbPushButtonPressed;
        else if (FMouseOver)
            code = tbPushButtonHot;
        else if (FGroupIndex != 0)
            code = tbPushButtonNormal;
        else if ((FActive || Focused()) && !FPressedLook)
            code = tbPushButtonDefaulted;
        TThemedElementDetails details = services->DetailsForButton(code);
        // The parent background goes first, so the transparent parts of the theme element show it.
        services->PaintParentBackground(GetHandle(), c->GetHandle(), &details, true, &r);
        services->PaintElement(c->GetHandle(), details, r);
    } else if (GetHotTrack()) {
        PaintHotTrackLook(r);
    } else {
        // Classic default frame, for an ungrouped button that is active or focused and not held
        // down, or that is clicking.
        if (FGroupIndex == 0 && (((FActive || Focused()) && !FPressedLook) || FClicking)) {
            c->GetPen()->SetColor(vcl::clWindowFrame);
            c->GetBrush()->SetStyle(vcl::bsClear);
            c->Rectangle(r);
            c->GetBrush()->SetStyle(vcl::bsSolid);
            r = ButtonShrink(r, 1);
        }
        const TColor color = GetColor();
        // The standard face colour uses system bevels; any other colour uses bevels made from it.
        // Ungrouped buttons follow the pressed look, grouped ones their down state.
        if (color == vcl::clBtnFace) {
            if (FGroupIndex == 0)
                r = PaintButtonBorder(c, r, FPressedLook);
            else
                r = PaintStyleBorder(c, r, DrawnDown() ? fsLowered : fsButtonUp);
        } else {
            if (FGroupIndex == 0)
                r = PaintColorButtonBorder(c, r, color, FPressedLook);
            else if (DrawnDown())
                r = PaintColorStyleBorder(c, r, color, fsLowered);
            else
                r = PaintColorButtonBorder(c, r, color, false);
        }
    }

    // r is now inside the border, so the checkerboard covers only the face of a down grouped
    // button.
    if (FGroupIndex != 0 && FDown && FShowDownPattern) {
        vcl::TBitmap pattern;
        BuildDownPattern(&pattern);
        win::HBRUSH brush = win::CreatePatternBrush(pattern.GetHandle());
        win::FillRect(c->GetHandle(), &r, brush);
        // The brush is deleted right after use; the pattern bitmap ends with this block.
        win::DeleteObject(brush);
    }

    c->SetFont(GetFont());
    c->GetBrush()->SetColor(GetColor());
    // The caption and then the focus frame are drawn last, on top of the face.
    DrawButtonCaption();

    if (Focused() && FShowFocusRect)
        PaintFocusBorder(c, f);
}

// ---- Stock glyphs ---------------------------------------------------------------------------------------

namespace {

// One row per kind: default caption, modal result and bitmap resource name. KindInfo indexes by
// the numeric kind, so the row order must match TBitBtnKind.
struct TKindInfo {
    const char* Caption;
    vcl::TModalResult ModalResult;
    const char* Resource;
};

constexpr std::array<TKindInfo, 11> KindTable{{
    {"", vcl::mrNone, nullptr},
    {"OK", vcl::mrOk, "FCCOMMON_OK"},
    {"Cancel", vcl::mrCancel, "FCCOMMON_CANCEL"},
    {"&Help", vcl::mrNone, "FCCOMMON_HELP"},
    {"&Yes", vcl::mrYes, "FCCOMMON_YES"},
    {"&No", vcl::mrNo, "FCCOMMON_NO"},
    {"&Close", vcl::mrNone, "FCCOMMON_CLOSE"},
    {"Abort", vcl::mrAbort, "FCCOMMON_ABORT"},
    {"&Retry", vcl::mrRetry, "FCCOMMON_RETRY"},
    {"&Ignore", vcl::mrIgnore, "FCCOMMON_IGNORE"},
    {"&All", vcl::mrAll, "FCCOMMON_ALL"},
}};

// at() throws std::out_of_range for a kind past the 11 rows.
const TKindInfo& KindInfo(vcl::TBitBtnKind kind) { return KindTable.at(size_t(kind)); }

// One cache for all buttons, created on first use; its slots match the KindTable rows.
std::array<std::unique_ptr<vcl::TBitmap>, 11>& StockGlyphCache() {
    static std::array<std::unique_ptr<vcl::TBitmap>, 11> cache;
    return cache;
}

// The OK and Yes kinds are default buttons; Cancel and No are cancel buttons.
bool KindIsDefault(vcl::TBitBtnKind kind) { return kind == vcl::bkOK || kind == vcl::bkYes; }
bool KindIsCancel(vcl::TBitBtnKind kind) { return kind == vcl::bkCancel || kind == vcl::bkNo; }

} // namespace

vcl::TBitmap* StockGlyph(vcl::TBitBtnKind kind) {
    const TKindInfo& info = KindInfo(kind);
    // Kinds without a resource name, such as the first row, get no glyph.
    if (!info.Resource)
        return nullptr;
    auto& slot = StockGlyphCache().at(size_t(kind));
    // Loaded once per kind; later calls return the same bitmap, which the cache owns until
    // FreeStockGlyphs.
    if (!slot) {
        auto bitmap = std::make_unique<vcl::TBitmap>();
        bitmap->LoadFromResourceName(info.Resource);
        slot = std::move(bitmap);
    }
    return slot.get();
}

void FreeStockGlyphs() {
    // Pointers returned earlier by StockGlyph must not be used after this.
    for (auto& slot : StockGlyphCache())
        slot.reset();
}

// ---- TFcBitBtn ------------------------------------------------------------------------------------------

TFcBitBtn::TFcBitBtn(vcl::TComponent* owner)
    : TFcButton(owner), FGlyph(std::make_unique<vcl::TBitmap>()), FImageChangeLink(std::make_unique<vcl::TChangeLink>()) {
    // The handlers capture this; both objects are owned members and end with the button.
    FGlyph->OnChange = [this](vcl::TObject* sender) { GlyphChanged(sender); };
    FImageChangeLink->OnChange = [this](vcl::TObject* sender) { ImageListChanged(sender); };
}

TFcBitBtn::~TFcBitBtn() {
    // Unregisters so the image list stops calling a link that ends with this button.
    if (FImages)
        FImages->UnRegisterChanges(FImageChangeLink.get());
}

std::string TFcBitBtn::KindCaption(vcl::TBitBtnKind kind) { return KindInfo(kind).Caption; }

vcl::TModalResult TFcBitBtn::KindModalResult(vcl::TBitBtnKind kind) { return KindInfo(kind).ModalResult; }

void TFcBitBtn::SetGlyph(vcl::TBitmap* value) {
    FGlyph->Assign(value);
    // Marks the glyph as set by hand, so GetKind reports bkCustom.
    FGlyphModified = true;
}

// Derives the cell count from a strip of square cells. 64 x 16 gives 4, 80 x 16 (five cells) gives
// 1, and 50 x 16 keeps the old count.
void TFcBitBtn::GlyphChanged(vcl::TObject*) {
    const int32_t w = FGlyph->GetWidth(), h = FGlyph->GetHeight();
    if (h != 0 && w % h == 0) {
        const int32_t cells = w / h;
        FNumGlyphs = cells > 4 ? 1 : cells;
    }
    Invalidate();
}

void TFcBitBtn::SetNumGlyphs(int32_t value) {
    // Counts outside 1 to 4 are ignored.
    if (value < 1 || value > 4)
        return;
    if (vcl::SetIfChanged(FNumGlyphs, value))
        Invalidate();
}

// A kind holds only while Default, Cancel, ModalResult and the glyph still match what SetKind set;
// any difference turns FKind into bkCustom.
vcl::TBitBtnKind TFcBitBtn::GetKind() {
    if (FKind != vcl::bkCustom &&
        (GetDefault() != KindIsDefault(FKind) || GetCancel() != KindIsCancel(FKind) ||
         GetModalResult() != KindModalResult(FKind) || FGlyphModified))
        FKind = vcl::bkCustom;
    return FKind;
}

void TFcBitBtn::SetKind(vcl::TBitBtnKind value) {
    if (value == FKind)
        return;
    if (value != vcl::bkCustom) {
        SetDefault(KindIsDefault(value));
        SetCancel(KindIsCancel(value));
        // A layout being read keeps the caption it stored; an empty one takes the kind's.
        if (!GetComponentState().Contains(vcl::csLoading) || GetCaption().empty())
            SetCaption(KindCaption(value));
        SetModalResult(KindModalResult(value));
        FGlyph->Assign(StockGlyph(value));
        // Stock bitmaps are taken as two cells, the second being the one a disabled button shows.
        FNumGlyphs = 2;
        FGlyphModified = false;
    }
    // bkCustom keeps the current settings and glyph.
    FKind = value;
    Invalidate();
}

// The caption is written out only when it differs from the kind's own.
bool TFcBitBtn::IsCaptionStored() { return GetCaption() != KindCaption(GetKind()); }

void TFcBitBtn::SetLayout(vcl::TButtonLayout value) {
    if (vcl::SetIfChanged(FLayout, value))
        Invalidate();
}

void TFcBitBtn::SetMargin(int32_t value) {
    // -1 selects the centred placement in GetCaptionRect and GetGlyphRect; lower values are
    // refused.
    if (value < -1)
        return;
    if (vcl::SetIfChanged(FMargin, value))
        Invalidate();
}

void TFcBitBtn::SetSpacing(int32_t value) {
    if (vcl::SetIfChanged(FSpacing, value))
        Invalidate();
}

void TFcBitBtn::SetImageIndex(int32_t value) {
    if (vcl::SetIfChanged(FImageIndex, value))
        Invalidate();
}

void TFcBitBtn::SetDisabledIndex(int32_t value) {
    if (vcl::SetIfChanged(FDisabledIndex, value))
        Invalidate();
}

void TFcBitBtn::SetImages(vcl::TCustomImageList* value) {
    if (value == FImages)
        return;
    // Detaches from the old list's change and free notifications before attaching to the new one.
    if (FImages) {
        FImages->UnRegisterChanges(FImageChangeLink.get());
        FImages->RemoveFreeNotification(this);
    }
    FImages = value;
    if (FImages) {
        FImages->RegisterChanges(FImageChangeLink.get());
        FImages->FreeNotification(this);
    }
    Invalidate();
}

void TFcBitBtn::ImageListChanged(vcl::TObject* sender) {
    // Only changes from the list now assigned cause a repaint.
    if (sender == FImages)
        Repaint();
}

void TFcBitBtn::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    TFcButton::Notification(component, operation);
    // The image list is being destroyed; forgetting it keeps drawing away from a freed list.
    if (operation == vcl::opRemove && component == FImages) {
        FImages = nullptr;
        Invalidate();
    }
}

void TFcBitBtn::ChangeScale(int32_t m, int32_t d) {
    TFcButton::ChangeScale(m, d);
    // Equal factors change nothing. Otherwise margin and spacing scale like the bounds: 4 scaled
    // by 144 / 96 becomes 6.
    if (m == d)
        return;
    FMargin = win::MulDiv(FMargin, m, d);
    FSpacing = win::MulDiv(FSpacing, m, d);
}

void TFcBitBtn::ActionChange(vcl::TObject* sender, bool checkDefaults) {
    TFcButton::ActionChange(sender, checkDefaults);
    // With checkDefaults set, the action's image index is taken only when the button has none
    // (-1).
    if (auto* action = dynamic_cast<vcl::TCustomAction*>(sender))
        if (!checkDefaults || FImageIndex == -1)
            SetImageIndex(action->GetImageIndex());
}

void TFcBitBtn::GetGlyphSize(win::TSize& size) {
    // The image list's size only where its image is drawn: a Kind draws its own bitmap.
    if (ImageListGlyph() && FKind == vcl::bkCustom) {
        size = {FImages->GetWidth(), FImages->GetHeight()};
        return;
    }
    // One cell of the strip: 64 x 16 with 4 cells gives 16 x 16.
    size = {FGlyph->GetWidth() / FNumGlyphs, FGlyph->GetHeight()};
}

// The height of the wrapped caption within r's width, measured with the same flags as DrawCaption.
int32_t TFcBitBtn::MeasureCaptionHeight(const TRect& r) {
    vcl::TCanvas* c = GetCanvas();
    c->SetFont(GetFont());
    TRect measure = r;
    const std::string caption = GetCaption();
    win::DrawText(c->GetHandle(), caption.c_str(), -1, &measure,
                  win::DT_CALCRECT | win::DT_EXPANDTABS | win::DT_WORDBREAK | win::DT_VCENTER | win::DT_CENTER);
    return measure.Height();
}

void TFcBitBtn::GetCaptionRect(TRect& r) {
    TFcButton::GetCaptionRect(r);
    // With no glyph, the caption keeps the whole inset area.
    if (!ImageListGlyph() && FGlyph->GetEmpty())
        return;
    win::TSize g{};
    GetGlyphSize(g);
    // across and down are the room the glyph takes: margin, glyph size and spacing.
    const int32_t across = FMargin + g.cx + FSpacing, down = FMargin + g.cy + FSpacing;
    // A set margin, or a side layout, trims the caption on the glyph's side. Only a top or bottom
    // layout with margin -1 centres glyph and caption as one block.
    if (FMargin >= 0 || FLayout == vcl::blGlyphLeft || FLayout == vcl::blGlyphRight) {
        switch (FLayout) {
        case vcl::blGlyphLeft: r.Left += across; break;
        case vcl::blGlyphRight: r.Right -= across; break;
        case vcl::blGlyphTop: r.Top += down; break;
        case vcl::blGlyphBottom: r.Bottom -= down; break;
        }
        return;
    }
    // Glyph and caption centred together, one above the other.
    const int32_t t = MeasureCaptionHeight(r);
    // b is the gap above the block. Example: height 60, glyph 16, caption 14 and spacing 4 give b
    // = (60 - 34) / 2 = 13.
    const int32_t b = (GetHeight() - (g.cy + t + FSpacing)) / 2;
    r.Top += FLayout == vcl::blGlyphTop ? b + g.cy : b;
    r.Bottom = r.Top + t;
}

void TFcBitBtn::GetGlyphRect(TRect& r) {
    TFcButton::GetCaptionRect(r);
    const bool themed = UsesThemes();
    // The pressed offset is taken out before placing and applied again after, so a themed glyph
    // ends one pixel right of its unpressed spot.
    if (FPressedLook)
        r = themed ? ButtonMoved(r, -1, 0) : ButtonMoved(r, -1, -1);
    win::TSize g{};
    GetGlyphSize(g);
    // The margin is counted from the layout's edge; -1 uses the same b as GetCaptionRect, so glyph
    // and caption line up.
    if (FMargin >= 0) {
        switch (FLayout) {
        case vcl::blGlyphLeft: r.Left += FMargin; break;
        case vcl::blGlyphRight: r.Left = r.Right - FMargin - g.cx; break;
        case vcl::blGlyphTop: r.Top += FMargin; break;
        case vcl::blGlyphBottom: r.Top = r.Bottom - FMargin - g.cy; break;
        }
    } else {
        const int32_t t = MeasureCaptionHeight(r);
        const int32_t b = (GetHeight() - (g.cy + t + FSpacing)) / 2;
        switch (FLayout) {
        case vcl::blGlyphLeft: break;
        case vcl::blGlyphRight: r.Left = r.Right - g.cx; break;
        case vcl::blGlyphTop: r.Top = b; break;
        case vcl::blGlyphBottom: r.Top += t + b; break;
        }
    }
    // Centres across the other axis, rounding up: a width of 51 and a glyph of 16 add (51 - 16 +
    // 1) / 2 = 18.
    if (FLayout == vcl::blGlyphTop || FLayout == vcl::blGlyphBottom)
        r.Left += (r.Width() - g.cx + 1) / 2;
    else
        r.Top += (r.Height() - g.cy + 1) / 2;
    r.Right = r.Left + g.cx;
    r.Bottom = r.Top + g.cy;
    if (FPressedLook)
        r = themed ? ButtonMoved(r, 2, 0) : ButtonMoved(r, 1, 1);
}

void TFcBitBtn::DrawButtonCaption() {
    TFcButton::DrawButtonCaption();
    TRect r;
    GetGlyphRect(r);
    // Stock kinds, and buttons without an image-list glyph, draw the bitmap; only a bkCustom
    // button with one draws from the list. GetKind may switch FKind to bkCustom here.
    if (GetKind() != vcl::bkCustom || !ImageListGlyph()) {
        if (!FGlyph->GetEmpty())
            DrawBitmapGlyph(r);
    } else {
        DrawImageListGlyph(r);
    }
}

void TFcBitBtn::DrawImageListGlyph(const TRect& r) {
    if (!FImages)
        return;
    const bool enabled = GetEnabled();
    // Without a disabled index the list draws its own disabled form through the enabled flag; with
    // one, the chosen index is drawn normally.
    if (FDisabledIndex == -1) {
        if (FImageIndex != -1)
            FImages->Draw(GetCanvas(), r.Left, r.Top, FImageIndex, enabled);
        return;
    }
    const int32_t index = enabled ? FImageIndex : FDisabledIndex;
    if (index != -1)
        FImages->Draw(GetCanvas(), r.Left, r.Top, index, true);
}

void TFcBitBtn::DrawBitmapGlyph(const TRect& r) {
    const int32_t w = r.Width(), h = r.Height();
    // An empty rectangle draws nothing.
    if (w <= 0 || h <= 0)
        return;
    // Cells 3 and 4 are never drawn: a disabled button shows the second cell when there is one.
    const TRect cell = FNumGlyphs < 2 || GetEnabled() ? TRect{0, 0, w, h} : TRect{w, 0, 2 * w, h};
    // The glyph's bottom-left pixel is the colour treated as transparent.
    const TColor transparent = FGlyph->GetCanvas()->GetPixel(0, h - 1);
    vcl::TCanvas* c = GetCanvas();
    vcl::TBitmap work;
    work.SetSize(w, h);
    vcl::TCanvas* wc = work.GetCanvas();
    // The work bitmap takes the face under the glyph and the glyph itself, then reaches the canvas
    // in one Draw.
    wc->GetBrush()->SetColor(GetColor());
    // The face under the glyph shows through its transparent pixels.
    wc->CopyRect({0, 0, w, h}, c, r);
    PaintTransparentBitmap(wc, FGlyph.get(), {0, 0, w, h}, cell, transparent);
    c->Draw(r.Left, r.Top, &work);
}

} // namespace controls
