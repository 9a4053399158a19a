// The About box.
#include "app/AboutForm.h"

#include "app/GifMainForm.h"
#include "controls/FcButton.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Object.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"

#include <memory>

namespace app {

// The captions are set only after InitInheritedComponent has run, because lblTitle is used here
// and the fields registered in RegisterAboutFormClass bind it by name.
TfrmAboutLoomwick::TfrmAboutLoomwick(vcl::TComponent* owner) : vcl::TForm(owner) {
    InitInheritedComponent(typeid(TfrmAboutLoomwick));
    SetCaption("About Quorvane Loomwick");
    lblTitle->SetCaption("Quorvane Loomwick 7.5");
}

// The box is owned by Application and shown modally, so this call returns only once the user has
// closed it.
void ShowAboutBox() {
    vcl::TObjectPtr<TfrmAboutLoomwick> box(new TfrmAboutLoomwick(vcl::Application));
    box->ShowModal();
}

// Each Field pairs a component name with the member it fills, so these names must match the
// component names in the form's layout.
void RegisterAboutFormClass() {
    vcl::DefineFormClass<TfrmAboutLoomwick, vcl::TForm>()
        .Field("lblTitle", &TfrmAboutLoomwick::lblTitle)
        .Field("lblDescription", &TfrmAboutLoomwick::lblDescription)
        .Field("lblCopyright", &TfrmAboutLoomwick::lblCopyright)
        .Field("btnOk", &TfrmAboutLoomwick::btnOk);
    vcl::RegisterClass<TfrmAboutLoomwick>("TfrmAboutLoomwick");
}

} // namespace app
