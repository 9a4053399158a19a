/*
 * Holds a framed control's frame settings and its link to a frame controller on behalf of
 * FControl. Setters that change only the look call FrameLookChanged, state colours call
 * UpdateColors only when StateColorShown says the changed colour is on show, and visibility goes
 * to FrameVisibleChanged; the deriving control supplies these hooks. The alive token lets deferred
 * clean-up tell whether this object still exists.
 */
#include "controls/FcFramedControl.h"

#include "controls/FcThemeServices.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Scope.h"

namespace controls {

TFcFramedControl::~TFcFramedControl() {
    // Clearing the token makes outstanding watches report this object gone.
    FAliveToken.Clear();
}

template <class T> void TFcFramedControl::SetFrameLook(T& field, T value) {
    if (vcl::SetIfChanged(field, value))
        FrameLookChanged();
}

void TFcFramedControl::SetStateColor(TColor& field, TColor value, TFrameSettingCode code) {
    // The colour is stored either way; a repaint follows only when that state colour is the one
    // shown.
    if (vcl::SetIfChanged(field, value) && StateColorShown(code))
        UpdateColors();
}

void TFcFramedControl::SetFrameVisible(bool value) {
    if (vcl::SetIfChanged(FFrame.FrameVisible, value))
        FrameVisibleChanged();
}

void TFcFramedControl::SetFrameHotTrack(bool value) {
    if (!vcl::SetIfChanged(FFrame.FrameHotTrack, value))
        return;
    // Same rule as the controller: a visible frame, and all sides outside loading, without a
    // separate look change for the sides.
    if (value) {
        SetFrameVisible(true);
        if (!FControl->GetComponentState().Contains(vcl::csLoading))
            FFrame.FrameSides = AllSides;
    }
    FrameLookChanged();
}

void TFcFramedControl::SetFrameStyle(TFrameStyle value) { SetFrameLook(FFrame.FrameStyle, value); }
void TFcFramedControl::SetFrameColor(TColor value) { SetFrameLook(FFrame.FrameColor, value); }
void TFcFramedControl::SetFrameHotStyle(TFrameStyle value) { SetFrameLook(FFrame.FrameHotStyle, value); }
void TFcFramedControl::SetFrameHotColor(TColor value) { SetFrameLook(FFrame.FrameHotColor, value); }
void TFcFramedControl::SetFrameSides(TSides value) { SetFrameLook(FFrame.FrameSides, value); }
void TFcFramedControl::SetFramingPreference(TFramingPreference value) {
    SetFrameLook(FFrame.FramingPreference, value);
}
void TFcFramedControl::SetFlatButtons(bool value) { SetFrameLook(FFrame.FlatButtons, value); }
void TFcFramedControl::SetFlatButtonColor(TColor value) { SetFrameLook(FFrame.FlatButtonColor, value); }

void TFcFramedControl::SetFocusColor(TColor value) { SetStateColor(FFrame.FocusColor, value, fscFocusColor); }
void TFcFramedControl::SetDisabledColor(TColor value) {
    SetStateColor(FFrame.DisabledColor, value, fscDisabledColor);
}

void TFcFramedControl::SetFrameController(TFcFrameController* value) {
    if (value == FFrameController)
        return;
    // Linking pushes every setting at once; the control may take them as one change.
    FLinking = true;
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    vcl::ScopeExit linked([this, alive]() noexcept {
        if (alive.Alive())
            FLinking = false;
    });
    LinkFrameController(FControl, FFrameController, value);
}

void TFcFramedControl::FrameControllerNotification(vcl::TComponent* component, vcl::TOperation operation) {
    // The freed controller is not told anything; the link is only dropped.
    if (operation == vcl::opRemove && component == FFrameController)
        FFrameController = nullptr;
}

// Unlinks as LinkFrameController would with null, without the comparison against a new value.
void TFcFramedControl::UnlinkFrameController() {
    if (!FFrameController)
        return;
    FFrameController->RemoveControl(FControl);
    FFrameController->RemoveFreeNotification(FControl);
    FFrameController = nullptr;
}

void TFcFramedControl::DefineLegacyFrameReaders(vcl::TFiler* filer) {
    DefineLegacyFrameProperties(filer, {[this](bool v) { SetFrameHotTrack(v); },
                                        [this](TFrameStyle v) { SetFrameStyle(v); },
                                        [this](TFrameStyle v) { SetFrameHotStyle(v); }});
}

bool TFcFramedControl::UseThemes() const {
    // Themes need both the preference and themes enabled by the theme services.
    return FFrame.FramingPreference == fpXPThemes && GetThemeServices()->ThemesEnabled();
}

TColor TFcFramedControl::StateColor(bool focused, TColor normal) const {
    // Disabled wins over focused: a disabled control shows DisabledColor even with the focus.
    if (!FControl->GetEnabled())
        return FFrame.DisabledColor;
    return focused ? FFrame.FocusColor : normal;
}

bool TFcFramedControl::IsColorStored() const {
    // Whether a value is stored depends on a controller being linked, passed on to the shared
    // stored-checks.
    return FrameColorStored(FFrameController != nullptr, FControl->GetEnabled());
}
bool TFcFramedControl::IsFocusColorStored() const {
    return FrameFocusColorStored(FFrameController != nullptr, FFrame.FocusColor, FocusColorStoredAgainst());
}
bool TFcFramedControl::IsFrameSettingStored() const { return FrameSettingStored(FFrameController != nullptr); }

} // namespace controls
