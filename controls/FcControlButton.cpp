/*
 * Implements the windowless button. Paint picks a painter by style; each painter draws either
 * themed parts or classic borders, then shrinks the rectangle it was given to the area left for
 * content. Mouse input drives FDown, FTracking and FMouseOver, which the painters read through
 * IsHot. A release inside the button clicks it, and with RepeatClicks a lazily made timer keeps
 * clicking while the button stays pressed and captured. Handlers that call out to user code watch
 * FAliveToken and stop if the button was destroyed meanwhile.
 */
#include "controls/FcControlButton.h"

#include "controls/FcGraphics.h"
#include "controls/FcThemeServices.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Scope.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Input.h"
#include "platform/win/user/User.h"

namespace controls {

namespace {

void CtlButtonFill(vcl::TCanvas* c, const TRect& r, TColor color) {
    c->GetBrush()->SetStyle(vcl::bsSolid);
    c->GetBrush()->SetColor(color);
    c->FillRect(r);
}

// A negative amount shrinks: by -2, {0,0,17,21} becomes {2,2,15,19}.
TRect CtlButtonInflate(const TRect& r, int32_t by) { return {r.Left - by, r.Top - by, r.Right + by, r.Bottom + by}; }

// The detail code of a part whose four states run normal, hot, pressed, disabled from first.
int CtlButtonState(int first, bool down, bool hot, bool enabled) {
    // Checked in order (down, then hot, then enabled), giving first+2, first+1, first or first+3.
    if (down)
        return first + 2;
    if (hot)
        return first + 1;
    return enabled ? first : first + 3;
}

} // namespace

TFcControlButton::TFcControlButton(vcl::TComponent* owner)
    : vcl::TGraphicControl(owner), FGlyph(std::make_unique<vcl::TBitmap>()) {
    SetControlStyle({vcl::csCaptureMouse});
    // Keeps the position and sets the default size of 17 by 21 pixels.
    SetBounds(GetLeft(), GetTop(), 17, 21);
    SetDragMode(vcl::dmManual);
    SetColor(vcl::clBtnFace);
    // Any change to the glyph bitmap recounts the glyphs and repaints.
    FGlyph->OnChange = [this](vcl::TObject*) { GlyphChanged(); };
}

TFcControlButton::~TFcControlButton() {
    // Cleared first, so a handler still running under a click or mouse event sees that the button
    // is gone.
    FAliveToken.Clear();
    // The repeat timer stops with the button: a tick must never reach a freed button.
    FRepeatTimer.reset();
    // The bitmap is a member that outlives this body; unhooking keeps any later change to it from
    // reaching this button.
    FGlyph->OnChange = nullptr;
}

bool TFcControlButton::ThemesActive() const { return GetThemeServices()->ThemesEnabled(); }

bool TFcControlButton::IsHot() const {
    // At design time the button counts as hot, so it is painted with its border even when flat.
    return FDown || (FMouseOver && GetEnabled()) || GetComponentState().Contains(vcl::csDesigning);
}

void TFcControlButton::SetStyle(TFcControlButtonStyle value) {
    if (vcl::SetIfChanged(FStyle, value))
        Invalidate();
}

void TFcControlButton::SetFlat(bool value) {
    if (vcl::SetIfChanged(FFlat, value))
        Repaint();
}

// Assign copies the bitmap, and the change then reaches GlyphChanged through OnChange.
void TFcControlButton::SetGlyph(vcl::TBitmap* value) { FGlyph->Assign(value); }

void TFcControlButton::SetNumGlyphs(int32_t value) {
    if (vcl::SetIfChanged(FNumGlyphs, value))
        Invalidate();
}

void TFcControlButton::GlyphChanged() {
    const int32_t w = FGlyph->GetWidth(), h = FGlyph->GetHeight();
    // Only a strip of square cells changes the count. 64x16 gives 4; 80x16 gives 5, which falls
    // back to 1; 20x16 or a zero height leaves FNumGlyphs as it was.
    if (h != 0 && w % h == 0) {
        const int32_t n = w / h;
        FNumGlyphs = n > 4 ? 1 : n;
    }
    Invalidate();
}

void TFcControlButton::GetGlyphSize(win::TSize& size) {
    if (!FGlyph) {
        size = {0, 0};
        return;
    }
    // A count of zero or less is read as 1, so the width is never divided by zero. 64x16 with 4
    // glyphs gives 16x16.
    size = {FGlyph->GetWidth() / (FNumGlyphs > 0 ? FNumGlyphs : 1), FGlyph->GetHeight()};
}

// ---- Input ----------------------------------------------------------------------------------------------

void TFcControlButton::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    // The base call comes first, so its mouse-down handling runs before the button shows pressed.
    vcl::TGraphicControl::MouseDown(button, shift, x, y);
    if (button == vcl::mbLeft && GetEnabled()) {
        if (vcl::SetIfChanged(FDown, true))
            Invalidate();
        FTracking = true;
    }
    // The timer is made on the first press with RepeatClicks. Every press disables it, sets the
    // initial delay and enables it again, so the countdown restarts; with the defaults the first
    // repeat comes 400 ms after the press.
    if (FRepeatClicks) {
        if (!FRepeatTimer) {
            FRepeatTimer = std::make_unique<vcl::TTimer>(nullptr);
            FRepeatTimer->SetEnabled(false);
            FRepeatTimer->SetOnTimer([this](vcl::TObject*) { RepeatTick(); });
        }
        FRepeatTimer->SetEnabled(false);
        FRepeatTimer->SetInterval(FInitialDelay);
        FRepeatTimer->SetEnabled(true);
    }
}

void TFcControlButton::RepeatTick() {
    // From the first tick on, the interval is FDelay, 100 ms by default.
    FRepeatTimer->SetInterval(FDelay);
    // Nothing is clicked while the button is up or while another control holds the mouse. The
    // timer keeps running until StopRepeat.
    if (!FDown || vcl::GetCaptureControl() != this)
        return;
    // A click that fails ends the repeat, unless it freed the button.
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    // If Click throws, the guard stops the timer, but only if the button still exists. A normal
    // return dismisses the guard and the repeat goes on.
    vcl::ScopeExit stopped([this, alive]() noexcept {
        if (alive.Alive())
            StopRepeat();
    });
    Click();
    stopped.Dismiss();
}

void TFcControlButton::StopRepeat() {
    if (FRepeatTimer)
        FRepeatTimer->SetEnabled(false);
}

void TFcControlButton::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    // The base call may run user handlers that free the button.
    vcl::TGraphicControl::MouseUp(button, shift, x, y);
    if (!alive.Alive())
        return;
    // Only a left press begun on the enabled button is tracked, so only such a press can click.
    if (FTracking) {
        FTracking = false;
        FDown = false;
        FMouseOver = false;
        Repaint();
        // The repeat ends with the release, before a click that may free the button.
        StopRepeat();
        // The release counts as a click only inside the client rectangle; releasing after dragging
        // off cancels it.
        if (win::Contains(TRect{0, 0, GetClientWidth(), GetClientHeight()}, win::TPoint{x, y}))
            Click();
        if (!alive.Alive())
            return;
        // Flat and themed faces depend on hover, so the pointer is tested again after the click.
        // FMouseOver is set to the opposite first; the message then runs MouseEnter or MouseLeave,
        // which set it correctly and repaint.
        if ((FFlat || ThemesActive()) && GetEnabled()) {
            win::TPoint p{0, 0};
            win::GetCursorPos(&p);
            if (vcl::FindDragTarget(p, true) == this) {
                FMouseOver = false;
                Perform(vcl::CM_MOUSEENTER);
            } else {
                FMouseOver = true;
                Perform(vcl::CM_MOUSELEAVE);
            }
            if (!alive.Alive())
                return;
        }
    }
    // Also reached for releases that were not tracked, so any release stops the repeat.
    StopRepeat();
}

void TFcControlButton::Click() { vcl::TGraphicControl::Click(); }

void TFcControlButton::MouseEnter() {
    FMouseOver = true;
    FMouseInControl = true;
    // OnMouseEnter may free the button, so the repaint waits on the watch.
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    if (OnMouseEnter)
        OnMouseEnter(this);
    if (alive.Alive() && (FFlat || ThemesActive()))
        Repaint();
}

void TFcControlButton::MouseLeave() {
    FMouseOver = false;
    FMouseInControl = false;
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    if (OnMouseLeave)
        OnMouseLeave(this);
    if (alive.Alive() && (FFlat || ThemesActive()))
        Repaint();
}

// Enter and leave messages are answered here and not passed to the base class.
void TFcControlButton::Dispatch(vcl::TMessage& m) {
    switch (m.Msg) {
    case vcl::CM_MOUSEENTER:
        MouseEnter();
        return;
    case vcl::CM_MOUSELEAVE:
        MouseLeave();
        return;
    default:
        vcl::TGraphicControl::Dispatch(m);
    }
}

// ---- Painting -------------------------------------------------------------------------------------------

void TFcControlButton::Paint() {
    TRect r = GetClientRect();
    switch (FStyle) {
    case cbsNone: {
        DrawButtonFace(r);
        // An empty glyph leaves only the face.
        if (FGlyph->GetEmpty())
            break;
        // The glyph is centred in the face's inner area, shrunk by one more pixel.
        r = CtlButtonInflate(r, -1);
        win::TSize size{0, 0};
        GetGlyphSize(size);
        TRect g = CentredRect(r, size.cx, size.cy);
        // A pressed glyph moves one pixel right, and also one pixel down without themes.
        if (FDown)
            g = {g.Left + 1, g.Top + (ThemesActive() ? 0 : 1), g.Right + 1, g.Bottom + (ThemesActive() ? 0 : 1)};
        DrawGlyph(g);
        break;
    }
    case cbsDropDown:
        DrawDropDownButton(r);
        break;
    // Every other style is one of the four arrows.
    default:
        DrawArrowButton(r);
        break;
    }
}

void TFcControlButton::DrawClassicFace(TRect& r, TColor face) {
    vcl::TCanvas* c = GetCanvas();
    // A flat button that is not hot gets no border, and its whole rectangle is filled.
    if (FFlat) {
        if (IsHot())
            r = PaintStyleBorder(c, r, FDown ? fsStatus : fsPopup);
    } else if (FDown) {
        r = PaintBevel(c, r, vcl::clBtnShadow, vcl::clBtnShadow, 1);
    } else {
        r = PaintStyleBorder(c, r, fsButtonUp);
    }
    CtlButtonFill(c, r, face);
}

void TFcControlButton::DrawButtonFace(TRect& r) {
    vcl::TCanvas* c = GetCanvas();
    if (!ThemesActive()) {
        DrawClassicFace(r, FFlat ? GetColor() : vcl::clBtnFace);
        return;
    }
    TThemeServices* services = GetThemeServices();
    if (IsHot()) {
        // The part is drawn larger than the button, so that its outer edges fall outside it.
        const int32_t w = r.Width(), h = r.Height();
        vcl::TBitmap work;
        // Example for 17 by 21: the part is painted at 20 by 25, and the copy takes columns 1 to
        // 17 and rows 2 to 22. One column on the left, two on the right and two rows at top and
        // bottom stay outside.
        work.SetSize(w + 3, h + 4);
        CtlButtonFill(work.GetCanvas(), {0, 0, w + 3, h + 4}, GetColor());
        services->PaintElement(work.GetCanvas()->GetHandle(),
                               services->DetailsForToolBar(FDown ? ttbDropDownButtonPressed : ttbDropDownButtonHot),
                               {0, 0, w + 3, h + 4});
        win::BitBlt(c->GetHandle(), r.Left, r.Top, w, h, work.GetCanvas()->GetHandle(), 1, 2, win::SRCCOPY);
    } else if (FFlat) {
        CtlButtonFill(c, r, GetColor());
    } else {
        services->PaintElement(
            c->GetHandle(),
            services->DetailsForToolBar(GetEnabled() ? ttbDropDownButtonNormal : ttbDropDownButtonDisabled), r);
    }
    // Both themed branches leave a 2-pixel margin for the glyph.
    r = CtlButtonInflate(r, -2);
}

void TFcControlButton::DrawArrowButton(TRect& r) {
    vcl::TCanvas* c = GetCanvas();
    // Any style other than left, up or right is drawn as down.
    const uint8_t direction = FStyle == cbsLeft ? adLeft : FStyle == cbsUp ? adUp : FStyle == cbsRight ? adRight : adDown;
    if (!ThemesActive()) {
        DrawClassicFace(r, FFlat ? GetColor() : vcl::clBtnFace);
        PaintDirectionArrow(c, r, false, direction, FDown, GetEnabled());
        return;
    }
    TThemeServices* services = GetThemeServices();
    // Left and right use the horizontal spin parts: the horizontal down part for left, the
    // horizontal up part for right.
    const int first = direction == adUp     ? tsUpNormal
                      : direction == adDown ? tsDownNormal
                      : direction == adLeft ? tsDownHorzNormal
                                            : tsUpHorzNormal;
    // A flat button that is neither hot nor pressed shows only its background and a flat arrow.
    if (IsHot() || !FFlat) {
        services->PaintElement(c->GetHandle(),
                               services->DetailsForSpin(CtlButtonState(first, FDown, IsHot(), GetEnabled())), r);
    } else {
        CtlButtonFill(c, r, GetColor());
        PaintDirectionArrow(c, r, true, direction, false, GetEnabled());
    }
    r = CtlButtonInflate(r, -2);
}

void TFcControlButton::DrawDropDownButton(TRect& r) {
    vcl::TCanvas* c = GetCanvas();
    if (!ThemesActive()) {
        DrawClassicFace(r, FFlat ? GetColor() : vcl::clBtnFace);
        PaintDropDownArrow(c, r, false, FDown, GetEnabled());
        return;
    }
    TThemeServices* services = GetThemeServices();
    // The combo-box part is drawn one pixel larger on each side; the final shrink by 2 leaves a
    // one-pixel margin inside the original rectangle.
    r = CtlButtonInflate(r, 1);
    if (IsHot() || !FFlat) {
        services->PaintElement(
            c->GetHandle(),
            services->DetailsForComboBox(CtlButtonState(tcDropDownButtonNormal, FDown, IsHot(), GetEnabled())), r);
    } else {
        CtlButtonFill(c, r, GetColor());
        PaintDropDownArrow(c, r, true, false, GetEnabled());
    }
    r = CtlButtonInflate(r, -2);
}

void TFcControlButton::DrawGlyph(const TRect& r) {
    const int32_t w = r.Width(), h = r.Height();
    if (w <= 0 || h <= 0 || FGlyph->GetEmpty())
        return;
    // A disabled button with at least two glyphs shows the second cell, one cell width in;
    // otherwise the first cell is shown.
    const TRect cell = FNumGlyphs < 2 || GetEnabled() ? TRect{0, 0, w, h} : TRect{w, 0, 2 * w, h};
    // The bottom-left pixel of the glyph gives the colour left unpainted.
    const TColor transparent = FGlyph->GetCanvas()->GetPixel(0, h - 1);
    vcl::TBitmap work;
    work.SetSize(w, h);
    vcl::TCanvas* c = GetCanvas();
    // The face already on the canvas is copied under the glyph first, so transparent pixels show
    // the face when the work bitmap is drawn back.
    win::BitBlt(work.GetCanvas()->GetHandle(), 0, 0, w, h, c->GetHandle(), r.Left, r.Top, win::SRCCOPY);
    PaintTransparentBitmap(work.GetCanvas(), FGlyph.get(), {0, 0, w, h}, cell, transparent);
    c->Draw(r.Left, r.Top, &work);
}

} // namespace controls
