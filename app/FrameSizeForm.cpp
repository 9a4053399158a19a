// The frame-size question.
#include "app/FrameSizeForm.h"

#include "app/Settings.h"
#include "controls/FcButton.h"
#include "controls/FcRadioCheck.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Object.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"

#include <exception>

namespace app {

TfrmFrameSize::TfrmFrameSize(vcl::TComponent* owner) : vcl::TForm(owner) {
    InitInheritedComponent(typeid(TfrmFrameSize));
}

void TfrmFrameSize::btnOkClick(vcl::TObject*) { SetModalResult(vcl::mrOk); }

void TfrmFrameSize::btnCancelClick(vcl::TObject*) { SetModalResult(vcl::mrCancel); }

// Returns only mrOk or mrCancel. trim starts false, so a cancelled dialog always leaves it false.
// A stored default skips the dialog and answers with the stored choice, unless force is set, as
// the Tools menu's defaults command does. A store that cannot be read counts as no default.
int32_t AskFrameSizeAction(bool& trim, bool force) {
    trim = false;
    bool clipDefault = false, clipFrame = false;
    try {
        vcl::TRegistry registry;
        if (OpenSettingsKey(registry)) {
            clipDefault = ReadSettingFlag(registry, SettingClipDefault, false);
            clipFrame = ReadSettingFlag(registry, SettingClipFrame, false);
        }
    } catch (const std::exception&) {
        clipDefault = clipFrame = false;
    }
    // With both flags stored as true and force false, the answer is mrOk with trim true, and
    // nothing is shown or written.
    if (clipDefault && !force) {
        trim = clipFrame;
        return vcl::mrOk;
    }
    int32_t result = vcl::mrCancel;
    bool makeDefault = false;
    {
        // The form lives only inside this block. trim and the box's state are copied out before
        // the block ends, and the store is written only after that.
        vcl::TObjectPtr<TfrmFrameSize> form(new TfrmFrameSize(vcl::Application));
        if (clipFrame)
            form->optTrim->SetChecked(true);
        form->chkDefault->SetChecked(clipDefault);
        result = form->ShowModal() == vcl::mrOk ? vcl::mrOk : vcl::mrCancel;
        if (result == vcl::mrOk)
            trim = form->optTrim->GetChecked();
        makeDefault = form->chkDefault->GetChecked();
    }
    // A cancel writes nothing, so a change to the default box is kept only when the user answers
    // OK.
    if (result != vcl::mrOk)
        return result;
    try {
        vcl::TRegistry registry;
        if (OpenSettingsKey(registry)) {
            WriteSettingFlag(registry, SettingClipDefault, makeDefault);
            WriteSettingFlag(registry, SettingClipFrame, trim);
        }
    } catch (const std::exception&) {
        // The answer holds for this image even when the store refuses it.
    }
    return result;
}

// The names must match the component and handler names in the form's layout. The class is
// registered under "TfrmFrameSize".
void RegisterFrameSizeFormClass() {
    using F = TfrmFrameSize;
    vcl::DefineFormClass<F, vcl::TForm>()
        .Field("lblQuestion", &F::lblQuestion)
        .Field("optTrim", &F::optTrim)
        .Field("optChange", &F::optChange)
        .Field("chkDefault", &F::chkDefault)
        .Field("btnOk", &F::btnOk)
        .Field("btnCancel", &F::btnCancel)
        .Method("btnOkClick", &F::btnOkClick)
        .Method("btnCancelClick", &F::btnCancelClick);
    vcl::RegisterClass<F>("TfrmFrameSize");
}

} // namespace app
