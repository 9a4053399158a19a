// The name dialog of toolbars and categories, and the registration of the customizing windows' classes.
#include "customize/xbBarCustDialogs.h"

#include "bars/xbBarManager.h"
#include "bars/xbBars.h"
#include "customize/xbBarCustForm.h"
#include "lookandfeel/lkClasses.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/user/User.h"

#include <mutex>

namespace customize {

using namespace lookandfeel;

// Replaces only the first "%s" and does no other formatting: "X %s Y" with "Tools" gives "X Tools
// Y", and a text without "%s" comes back unchanged.
std::string LocalizedWithName(const char* format, const std::string& name) {
    std::string text = GetLocalizedString(format);
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

// When no customizing form is open, the dialog keeps its own font.
void TakeCustomizingFormFont(vcl::TForm* dialog) {
    if (vcl::TForm* form = GetCustomizingForm())
        dialog->GetFont()->Assign(form->GetFont());
}

TxbBarNameEd::TxbBarNameEd(vcl::TComponent* owner) : vcl::TForm(owner) {
    InitInheritedComponent(typeid(TxbBarNameEd));
}

// OK is enabled only for a non-empty name; the guard covers calls made before the fields are
// bound.
void TxbBarNameEd::ENameChange(vcl::TObject*) {
    if (BOK && EName)
        BOK->SetEnabled(!EName->GetText().empty());
}

// Category names are never checked here; a toolbar name is rejected when another bar already has
// it as its caption. The bar being renamed (Bar) is excluded, so keeping its own caption passes,
// while with Bar null (adding) any match blocks the close.
void TxbBarNameEd::FormCloseQuery(vcl::TObject*, bool& canClose) {
    if (GetModalResult() != vcl::mrOk || CategoryMode || !BarManager)
        return;
    const std::string name = EName->GetText();
    bars::TxbBar* other = BarManager->FindBarByCaption(name);
    if (other && other != Bar) {
        vcl::Application->MessageBox(LocalizedWithName(sxbBarToolbarExists, name), vcl::Application->GetTitle(),
                                     vcl::MB_OK | vcl::MB_ICONERROR);
        canClose = false;
    }
}

// The name is in-out and is overwritten only when the dialog closes with OK. The mode picks the
// caption: for toolbars 0 is add and 1 is rename; for categories 0 is add, 1 is insert and 2 is
// rename. Anything else falls back to 0, so mode 2 for a toolbar shows the add caption.
bool ShowNameDialog(std::string& name, bool isCategory, int32_t mode, bars::TxbBar* bar,
                    bars::TxbBarManager* manager) {
    RegisterCustomizingFormClasses();
    auto* dialog = new TxbBarNameEd(nullptr);
    bool ok = false;
    vcl::TryFinally(
        [&] {
            TakeCustomizingFormFont(dialog);
            dialog->CategoryMode = isCategory;
            dialog->BarManager = manager;
            dialog->Bar = bar;
            static const char* const toolbarCaptions[] = {"Add Toolbar", "Rename Toolbar"};
            static const char* const categoryCaptions[] = {"Add Category", "Insert Category", "Rename Category"};
            const int32_t count = isCategory ? 3 : 2;
            const int32_t m = mode >= 0 && mode < count ? mode : 0;
            dialog->SetCaption(GetLocalizedString(isCategory ? categoryCaptions[m] : toolbarCaptions[m]));
            dialog->LName->SetCaption(GetLocalizedString(isCategory ? "&Category name:" : "&Toolbar name:"));
            dialog->BOK->SetCaption(GetLocalizedString("OK"));
            dialog->BCancel->SetCaption(GetLocalizedString("Cancel"));
            dialog->EName->SetText(name);
            // Sets OK's starting state from the initial name, so an empty name opens with OK
            // disabled.
            dialog->ENameChange(dialog);
            dialog->SetActiveControl(dialog->EName);
            if (dialog->ShowModal() == vcl::mrOk) {
                name = dialog->EName->GetText();
                ok = true;
            }
        },
        [&] { dialog->Free(); });
    return ok;
}

// Runs its body once per process, with std::call_once serializing concurrent callers. It registers
// each dialog's field and method names so the form loader can bind components and event handlers
// by name. Every entry point that creates a customizing window calls it first.
void RegisterCustomizingFormClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterCustomizingForms();
        {
            using F = TxbBarNameEd;
            vcl::DefineFormClass<F, vcl::TForm>()
                .Field("LName", &F::LName)
                .Field("EName", &F::EName)
                .Field("BOK", &F::BOK)
                .Field("BCancel", &F::BCancel)
                .Method("ENameChange", &F::ENameChange)
                .Method("FormCloseQuery", &F::FormCloseQuery);
            vcl::RegisterClass<F>("TxbBarNameEd");
        }
        {
            using F = TxbBarItemAddEditor;
            vcl::DefineFormClass<F, vcl::TForm>()
                .Field("LType", &F::LType)
                .Field("LCategory", &F::LCategory)
                .Field("LName", &F::LName)
                .Field("LCaption", &F::LCaption)
                .Field("ComboBox1", &F::ComboBox1)
                .Field("ComboBox2", &F::ComboBox2)
                .Field("Edit1", &F::Edit1)
                .Field("Edit2", &F::Edit2)
                .Field("BOk", &F::BOk)
                .Field("BCancel", &F::BCancel)
                .Method("ComboBox1Change", &F::ComboBox1Change)
                .Method("FormShow", &F::FormShow)
                .Method("FormCloseQuery", &F::FormCloseQuery);
            vcl::RegisterClass<F>("TxbBarItemAddEditor");
        }
        {
            using F = TfrmAddGroupItems;
            vcl::DefineFormClass<F, vcl::TForm>()
                .Field("Panel1", &F::Panel1)
                .Field("Panel2", &F::Panel2)
                .Field("Panel3", &F::Panel3)
                .Field("Panel4", &F::Panel4)
                .Field("Panel5", &F::Panel5)
                .Field("lbGroupItems", &F::lbGroupItems)
                .Field("btnOk", &F::btnOk)
                .Field("btnCancel", &F::btnCancel)
                .Method("lbGroupItemsDrawItem", &F::lbGroupItemsDrawItem)
                .Method("lbGroupItemsMeasureItem", &F::lbGroupItemsMeasureItem);
            vcl::RegisterClass<F>("TfrmAddGroupItems");
        }
        // The sub-menu editor and the customizing form are registered inside the same once-only
        // block, so they are never registered twice.
        RegisterSubMenuEditorClass();
        RegisterCustomizingFormClass();
    });
}

} // namespace customize
