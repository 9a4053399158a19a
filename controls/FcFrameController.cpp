/*
 * A frame controller holds one set of frame and colour settings and pushes them to every control
 * linked to it. Controls join through LinkFrameController, which registers free notification and
 * lets AddControl push all settings to the newcomer at once. Each setter stores its value and
 * pushes only its own setting code, but while BeginUpdate calls are outstanding nothing is pushed
 * until the last EndUpdate sends everything. A control that implements IFrameControllerNotify
 * pulls the settings itself; any other control receives them through its published properties,
 * looked up by name.
 */
#include "controls/FcFrameController.h"

#include "controls/FcCommon.h"
#include "controls/FcGraphics.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/TypInfo.h"

#include <algorithm>

namespace controls {

namespace {

// Writes an ordinal or colour value through the control's published property of that name, if it has one.
void ControllerSetOrd(vcl::TControl* control, const char* name, int64_t value) {
    // A property whose name differs from the one asked for, or that has no setter, is passed over
    // with no effect.
    const vcl::TPropInfo* p = vcl::GetPropInfo(control, name);
    if (p && p->Name == name && p->SetOrd)
        p->SetOrd(control, value);
}

// FrameSides goes by its textual form: the names of the controller's sides, taken up by the control's own
// set type.
void ControllerSetSides(vcl::TControl* control, const vcl::TPropInfo* own, TSides sides) {
    const vcl::TPropInfo* p = vcl::GetPropInfo(control, "FrameSides");
    // A property of that name that is not a set is left alone.
    if (!p || p->Name != "FrameSides" || !p->SetOrd || p->Kind != vcl::tkSet)
        return;
    // Without enum information on either side, the controller's bits are written as they stand.
    if (!own || !own->EnumInfo || !p->EnumInfo) {
        p->SetOrd(control, int64_t(sides.ToBits()));
        return;
    }
    // Each side the controller holds is matched by name against the control's own set type, and a
    // name the control's type lacks is dropped. Example: controller index 2 is present, its name
    // sits at index 0 in the control's names with MinValue 0, so bit 0 is set.
    int64_t bits = 0;
    for (size_t i = 0; i < own->EnumInfo->Names.size(); ++i) {
        if (!sides.Contains(TSide(int(i) + own->EnumInfo->MinValue)))
            continue;
        const auto& names = p->EnumInfo->Names;
        auto it = std::find(names.begin(), names.end(), own->EnumInfo->Names[i]);
        if (it != names.end())
            bits |= int64_t(1) << (int(it - names.begin()) + p->EnumInfo->MinValue);
    }
    p->SetOrd(control, bits);
}

} // namespace

TFcFrameController::TFcFrameController(vcl::TComponent* owner) : vcl::TComponent(owner) {}

TFcFrameController::~TFcFrameController() {
    // The controls hear of the end through their free notification.
    FControls.reset();
}

// A null or already listed control is ignored, so adding twice never pushes twice; the list is
// created on first use.
void TFcFrameController::AddControl(vcl::TControl* control) {
    if (!control)
        return;
    if (!FControls)
        FControls = std::make_unique<std::vector<vcl::TControl*>>();
    if (std::find(FControls->begin(), FControls->end(), control) != FControls->end())
        return;
    FControls->push_back(control);
    PushSettingsToControl(control, fscAll);
}

// The list is dropped when it empties, so a null FControls means no controls, which
// PushSettingsToAll relies on.
void TFcFrameController::RemoveControl(vcl::TControl* control) {
    if (!FControls)
        return;
    auto it = std::find(FControls->begin(), FControls->end(), control);
    if (it != FControls->end())
        FControls->erase(it);
    if (FControls->empty())
        FControls.reset();
}

// link is the control's own field. The old controller forgets the control and stops notifying it
// before the new one registers it; link is set before AddControl, so the full push arrives with
// the new link in place. Passing the current link does nothing, and null only unlinks.
void LinkFrameController(vcl::TControl* control, TFcFrameController*& link, TFcFrameController* value) {
    if (value == link)
        return;
    if (link) {
        link->RemoveControl(control);
        link->RemoveFreeNotification(control);
    }
    link = value;
    if (value) {
        value->FreeNotification(control);
        value->AddControl(control);
    }
}

// The control's colour and ParentColor are set first, so the highlight and shadow derive from the
// colour the control ends up with.
void TakeControllerBorder(const TFcFrameController& controller, vcl::TControl* control,
                          const TControllerBorderFields& fields) {
    fields.BorderOuter = controller.GetFrameStyle();
    fields.BorderSides = controller.GetFrameSides();
    fields.FlatColor = controller.GetFrameColor();
    fields.FlatColorAdjustment = 0;
    control->SetColor(controller.GetColor());
    control->SetParentColor(controller.GetParentColor());
    fields.BorderHighlight = LighterColor(control->GetColor(), 100);
    fields.BorderShadow = DarkerColor(control->GetColor(), 50);
}

// Calls nest. Example: Begin, Begin, End leaves the count at 1 and pushes nothing; the second End
// brings it to 0 and does one full push.
void TFcFrameController::BeginUpdate() { ++FUpdateCount; }

void TFcFrameController::EndUpdate() {
    // An unmatched EndUpdate clamps the count at zero and still pushes.
    if (--FUpdateCount <= 0) {
        FUpdateCount = 0;
        PushSettingsToAll(fscAll);
    }
}

void TFcFrameController::UpdateControls() { PushSettingsToAll(fscAll); }

void TFcFrameController::PushSettingsToAll(int32_t code) {
    // Suppressed while an update is open or when no control is linked.
    if (FUpdateCount > 0 || !FControls)
        return;
    // A control may leave while it takes a setting: the push walks a copy and skips those gone.
    const std::vector<vcl::TControl*> controls = *FControls;
    for (vcl::TControl* control : controls) {
        // The list itself may be gone if the last control left during the push.
        if (!FControls || std::find(FControls->begin(), FControls->end(), control) == FControls->end())
            continue;
        PushSettingsToControl(control, code);
    }
}

void TFcFrameController::PushSettingsToControl(vcl::TControl* control, int32_t code) {
    if (!control)
        return;
    // Such a control takes every setting itself, whatever the code asked for.
    if (auto* notify = dynamic_cast<IFrameControllerNotify*>(control)) {
        notify->ApplyFrameController();
        return;
    }
    auto wants = [code](int32_t c) { return code == fscAll || code == c; };
    // ParentColor goes first, and Color is skipped while ParentColor is on, so a control using its
    // parent's colour keeps it.
    if (wants(fscParentColor))
        ControllerSetOrd(control, "ParentColor", FParentColor);
    if (wants(fscColor) && !FParentColor)
        ControllerSetOrd(control, "Color", FColor);
    if (wants(fscDisabledColor))
        ControllerSetOrd(control, "DisabledColor", FDisabledColor);
    if (wants(fscFocusColor))
        ControllerSetOrd(control, "FocusColor", FFocusColor);
    if (wants(fscFlatButtonColor))
        ControllerSetOrd(control, "FlatButtonColor", FFlatButtonColor);
    if (wants(fscFlatButtons))
        ControllerSetOrd(control, "FlatButtons", FFlatButtons);
    if (wants(fscFrameColor))
        ControllerSetOrd(control, "FrameColor", FFrameColor);
    if (wants(fscFrameHotColor))
        ControllerSetOrd(control, "FrameHotColor", FFrameHotColor);
    if (wants(fscFrameHotTrack))
        ControllerSetOrd(control, "FrameHotTrack", FFrameHotTrack);
    if (wants(fscFrameHotStyle))
        ControllerSetOrd(control, "FrameHotStyle", FFrameHotStyle);
    // The controller's own FrameSides property info supplies the names to match against.
    if (wants(fscFrameSides))
        ControllerSetSides(control, vcl::GetPropInfo(this, "FrameSides"), FFrameSides);
    if (wants(fscFrameStyle))
        ControllerSetOrd(control, "FrameStyle", FFrameStyle);
    if (wants(fscFrameVisible))
        ControllerSetOrd(control, "FrameVisible", FFrameVisible);
    if (wants(fscFramingPreference))
        ControllerSetOrd(control, "FramingPreference", FFramingPreference);
}

void TFcFrameController::Assign(vcl::TPersistent* source) {
    // Only another frame controller is copied field by field; anything else goes to the base
    // Assign. The update bracket turns the copy into one full push, and TryFinally ends the update
    // even if a step throws. The ini-file link is not copied.
    auto* other = dynamic_cast<TFcFrameController*>(source);
    if (!other) {
        vcl::TComponent::Assign(source);
        return;
    }
    BeginUpdate();
    vcl::TryFinally(
        [&] {
            FColor = other->FColor;
            FDisabledColor = other->FDisabledColor;
            FFlatButtonColor = other->FFlatButtonColor;
            FFlatButtons = other->FFlatButtons;
            FFocusColor = other->FFocusColor;
            FFrameColor = other->FFrameColor;
            FFrameHotColor = other->FFrameHotColor;
            FFrameHotStyle = other->FFrameHotStyle;
            FFrameHotTrack = other->FFrameHotTrack;
            FFrameSides = other->FFrameSides;
            FFrameStyle = other->FFrameStyle;
            FFrameVisible = other->FFrameVisible;
            FFramingPreference = other->FFramingPreference;
            FParentColor = other->FParentColor;
        },
        [&] { EndUpdate(); });
}

void TFcFrameController::DefineProperties(vcl::TFiler* filer) {
    vcl::TComponent::DefineProperties(filer);
    // The legacy stored properties are routed to the hot-track, frame-style and hot-style setters.
    DefineLegacyFrameProperties(filer, {[this](bool v) { SetFrameHotTrack(v); },
                                        [this](TFrameStyle v) { SetFrameStyle(v); },
                                        [this](TFrameStyle v) { SetFrameHotStyle(v); }});
}

void TFcFrameController::Loaded() {
    vcl::TComponent::Loaded();
    // Pushes every setting once the controller has been read.
    UpdateControls();
}

void TFcFrameController::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    vcl::TComponent::Notification(component, operation);
    // Clears the ini-file link when that component is freed, so no dangling pointer remains.
    if (operation == vcl::opRemove && component && component == FRegIniFile)
        FRegIniFile = nullptr;
}

void TFcFrameController::SetColor(vcl::TColor value) {
    if (value == FColor)
        return;
    // Example: Color and FocusColor both clWindow, SetColor(clYellow) leaves both clYellow.
    if (FColor == FFocusColor)
        FFocusColor = value; // the focus colour follows, without a push of its own
    FColor = value;
    // Setting a colour turns ParentColor off in the controller's own state, and only fscColor is
    // pushed.
    FParentColor = false;
    PushSettingsToAll(fscColor);
}

void TFcFrameController::SetParentColor(bool value) {
    if (!vcl::SetIfChanged(FParentColor, value))
        return;
    PushSettingsToAll(fscParentColor);
    // Turning ParentColor off also pushes Color, since each push skipped it while ParentColor was
    // on.
    if (!value)
        PushSettingsToAll(fscColor);
}

void TFcFrameController::SetFrameHotTrack(bool value) {
    if (!vcl::SetIfChanged(FFrameHotTrack, value))
        return;
    // Hot tracking implies a visible frame; outside loading the sides are set to AllSides as well,
    // with no fscFrameSides push of their own.
    if (value) {
        SetFrameVisible(true);
        if (!Loading())
            FFrameSides = AllSides;
    }
    PushSettingsToAll(fscFrameHotTrack);
}

// Moves free notification to the new ini file so Notification can clear the link when it is freed.
void TFcFrameController::SetRegIniFile(TFcRegIniFile* value) {
    if (value == FRegIniFile)
        return;
    if (FRegIniFile)
        FRegIniFile->RemoveFreeNotification(this);
    FRegIniFile = value;
    if (value)
        value->FreeNotification(this);
}

// Each of these setters pushes only when the value changes, and only its own code.
void TFcFrameController::SetDisabledColor(vcl::TColor value) {
    if (vcl::SetIfChanged(FDisabledColor, value))
        PushSettingsToAll(fscDisabledColor);
}

void TFcFrameController::SetFlatButtonColor(vcl::TColor value) {
    if (vcl::SetIfChanged(FFlatButtonColor, value))
        PushSettingsToAll(fscFlatButtonColor);
}

void TFcFrameController::SetFlatButtons(bool value) {
    if (vcl::SetIfChanged(FFlatButtons, value))
        PushSettingsToAll(fscFlatButtons);
}

void TFcFrameController::SetFocusColor(vcl::TColor value) {
    if (vcl::SetIfChanged(FFocusColor, value))
        PushSettingsToAll(fscFocusColor);
}

void TFcFrameController::SetFrameColor(vcl::TColor value) {
    if (vcl::SetIfChanged(FFrameColor, value))
        PushSettingsToAll(fscFrameColor);
}

void TFcFrameController::SetFrameHotColor(vcl::TColor value) {
    if (vcl::SetIfChanged(FFrameHotColor, value))
        PushSettingsToAll(fscFrameHotColor);
}

void TFcFrameController::SetFrameHotStyle(TFrameStyle value) {
    if (vcl::SetIfChanged(FFrameHotStyle, value))
        PushSettingsToAll(fscFrameHotStyle);
}

void TFcFrameController::SetFrameSides(TSides value) {
    if (vcl::SetIfChanged(FFrameSides, value))
        PushSettingsToAll(fscFrameSides);
}

void TFcFrameController::SetFrameStyle(TFrameStyle value) {
    if (vcl::SetIfChanged(FFrameStyle, value))
        PushSettingsToAll(fscFrameStyle);
}

void TFcFrameController::SetFrameVisible(bool value) {
    if (vcl::SetIfChanged(FFrameVisible, value))
        PushSettingsToAll(fscFrameVisible);
}

void TFcFrameController::SetFramingPreference(TFramingPreference value) {
    if (vcl::SetIfChanged(FFramingPreference, value))
        PushSettingsToAll(fscFramingPreference);
}

// These readers consume old stored values and discard them.
void TFcOldPropReader::ReadBoolean(vcl::TReader* reader) { reader->ReadBoolean(); }

void TFcOldPropReader::ReadIdent(vcl::TReader* reader) { reader->ReadIdent(); }

void TFcOldPropReader::ReadSet(vcl::TReader* reader) {
    // Anything but a set value is an error; a set is read name by name up to the empty name that
    // ends it.
    if (reader->ReadValue() != vcl::vaSet)
        throw vcl::EReadError("Invalid property value");
    while (!reader->ReadStr().empty()) {
    }
}

} // namespace controls
