// The new-item dialog: an item of one of the kinds offered to users, named, captioned and put in a category.
#include "customize/xbBarCustDialogs.h"

#include "bars/xbBarCommon.h"
#include "bars/xbBarItem.h"
#include "bars/xbBarManager.h"
#include "lookandfeel/lkClasses.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/StringList.h"

namespace customize {

using namespace lookandfeel;

// Binds the form's components and events by the names registered in
// RegisterCustomizingFormClasses, so that registration must have run before a dialog is
// constructed.
TxbBarItemAddEditor::TxbBarItemAddEditor(vcl::TComponent* owner) : vcl::TForm(owner) {
    InitInheritedComponent(typeid(TxbBarItemAddEditor));
}

// Gives the text of the selected Type entry, or an empty string when nothing is selected (item
// index -1); the text serves both to propose a name and to look the class up on OK.
std::string TxbBarItemAddEditor::ChosenClassName() {
    const int32_t index = ComboBox1->GetItemIndex();
    return index >= 0 ? ComboBox1->GetItems()->Get(index) : std::string();
}

// Proposes a name unique within the manager for the chosen class; the guard makes the call a no-op
// while the fields are unbound or no manager is set.
void TxbBarItemAddEditor::ComboBox1Change(vcl::TObject*) {
    if (Edit1 && BarManager)
        Edit1->SetText(bars::MakeUniqueItemName(BarManager, ChosenClassName()));
}

void TxbBarItemAddEditor::FormShow(vcl::TObject*) { SetActiveControl(Edit1); }

void TxbBarItemAddEditor::FormCloseQuery(vcl::TObject*, bool& canClose) {
    // Only an OK close with a manager creates an item; Cancel, or a class name that is not
    // registered, closes the dialog without setting CreatedItem.
    if (GetModalResult() != vcl::mrOk || !BarManager)
        return;
    const vcl::TPersistentClass* cls = vcl::GetClass(ChosenClassName());
    if (!cls)
        return;
    bars::TxbBarItem* item = nullptr;
    try {
        // The new item belongs to the manager's owner form, not to the dialog, so freeing the
        // dialog leaves it alive.
        item = dynamic_cast<bars::TxbBarItem*>(cls->Create(BarManager->GetOwnerForm()));
        if (!item)
            return;
        item->SetName(Edit1->GetText());
        item->SetCategory(ComboBox2->GetItemIndex());
        item->SetCaption(Edit2->GetText());
        BarManager->Modified();
        // CreatedItem is set only after every setter has succeeded, so a throwing SetName leaves
        // it untouched.
        CreatedItem = item;
    } catch (const vcl::Exception&) {
        // An invalid or duplicate name: the item goes, another name is proposed and the dialog stays.
        delete item;
        ComboBox1Change(this);
        canClose = false;
    }
}

// Returns the item created by an OK close, or null when the dialog was cancelled.
bars::TxbBarItem* AddNewItem(bars::TxbBarManager* manager, int32_t categoryIndex) {
    RegisterCustomizingFormClasses();
    auto* dialog = new TxbBarItemAddEditor(nullptr);
    bars::TxbBarItem* result = nullptr;
    vcl::TryFinally(
        [&] {
            TakeCustomizingFormFont(dialog);
            dialog->BarManager = manager;
            dialog->SetCaption(GetLocalizedString("Add New Trellisade Item"));
            dialog->LType->SetCaption(GetLocalizedString("Type:"));
            dialog->LCategory->SetCaption(GetLocalizedString("Category:"));
            dialog->LName->SetCaption(GetLocalizedString("Name:"));
            dialog->LCaption->SetCaption(GetLocalizedString("Caption:"));
            dialog->Edit2->SetText(GetLocalizedString("New Item"));
            dialog->BOk->SetCaption(GetLocalizedString("OK"));
            dialog->BCancel->SetCaption(GetLocalizedString("Cancel"));
            vcl::TStrings* categories = manager->GetCategories();
            dialog->ComboBox2->GetItems()->Assign(categories);
            const int32_t count = dialog->ComboBox2->GetCount();
            // An out-of-range category falls back to the first one: with three categories, both -1
            // and 5 select index 0.
            dialog->ComboBox2->SetItemIndex(categoryIndex >= 0 && categoryIndex < count ? categoryIndex : 0);
            // User item classes without a registered persistent class are skipped, so a combo
            // index need not equal the class's index.
            for (int32_t i = 0; i < bars::GetUserItemClassCount(); ++i)
                if (const vcl::TPersistentClass* cls = vcl::GetClassByType(bars::GetUserItemClass(i)))
                    dialog->ComboBox1->GetItems()->Add(cls->Name);
            dialog->ComboBox1->SetItemIndex(0);
            // Fills the Name edit with a proposal for the first class before the dialog is shown.
            dialog->ComboBox1Change(dialog);
            if (dialog->ShowModal() == vcl::mrOk)
                result = dialog->CreatedItem;
        },
        [&] { dialog->Free(); });
    return result;
}

} // namespace customize
