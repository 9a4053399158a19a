// The dialogs of the customizing form: the name dialog for toolbars and categories, the new-item dialog and
// the dialog that picks the items and groups of a command group, each modal and freed after use; and the
// design-time sub-menu editor, a single modeless window. Each takes its font from the open customizing form
// and its texts through GetLocalizedString.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vcl {
class TButton;
class TComboBox;
class TEdit;
class TLabel;
class TListBox;
class TPanel;
} // namespace vcl

namespace bars {
class TxbBar;
class TxbBarGroup;
class TxbBarItem;
class TxbBarItemLinks;
class TxbBarManager;
class TxbBarSubMenuControl;
} // namespace bars

namespace customize {

class TxbBarNameEd : public vcl::TForm {
public:
    explicit TxbBarNameEd(vcl::TComponent* owner);
    vcl::TLabel* LName = nullptr;
    vcl::TEdit* EName = nullptr;
    vcl::TButton *BOK = nullptr, *BCancel = nullptr;
    // Categories are not checked for duplicates; a toolbar's name must be no other bar's caption.
    bool CategoryMode = false;
    bars::TxbBarManager* BarManager = nullptr;
    bars::TxbBar* Bar = nullptr;
    void ENameChange(vcl::TObject* sender);
    void FormCloseQuery(vcl::TObject* sender, bool& canClose);
};

class TxbBarItemAddEditor : public vcl::TForm {
public:
    explicit TxbBarItemAddEditor(vcl::TComponent* owner);
    vcl::TLabel *LType = nullptr, *LCategory = nullptr, *LName = nullptr, *LCaption = nullptr;
    vcl::TComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr;
    vcl::TEdit *Edit1 = nullptr, *Edit2 = nullptr;
    vcl::TButton *BOk = nullptr, *BCancel = nullptr;
    bars::TxbBarManager* BarManager = nullptr;
    bars::TxbBarItem* CreatedItem = nullptr;
    void ComboBox1Change(vcl::TObject* sender);
    void FormShow(vcl::TObject* sender);
    void FormCloseQuery(vcl::TObject* sender, bool& canClose);
    // The registered class name chosen in the type combo.
    std::string ChosenClassName();
};

class TfrmAddGroupItems : public vcl::TForm {
public:
    explicit TfrmAddGroupItems(vcl::TComponent* owner);
    ~TfrmAddGroupItems() override;
    vcl::TPanel *Panel1 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr, *Panel4 = nullptr, *Panel5 = nullptr;
    vcl::TListBox* lbGroupItems = nullptr;
    vcl::TButton *btnOk = nullptr, *btnCancel = nullptr;
    bars::TxbBarGroup* Group = nullptr;
    void Fill();
    void lbGroupItemsDrawItem(vcl::TWinControl* sender, int32_t index, const win::TRect& rect,
                              vcl::TOwnerDrawState state);
    void lbGroupItemsMeasureItem(vcl::TWinControl* sender, int32_t index, int32_t& height);

private:
    void HookList();
    vcl::TWndMethod FPrevListProc;
};

// The sub-menu editor: a caption bar whose links show as an open menu just below it, where customizing drags
// edit them. The editor is as wide as the menu and cannot be resized; the menu follows it when it moves.
class TxbBarSubMenuEditor : public vcl::TForm {
public:
    explicit TxbBarSubMenuEditor(vcl::TComponent* owner);
    ~TxbBarSubMenuEditor() override;
    bars::TxbBarItemLinks* GetItemLinks() const { return FItemLinks; }
    // A new value replaces the old one (whose menu closes); null frees the editor.
    void SetItemLinks(bars::TxbBarItemLinks* value);
    // The open menu window of the links, null when none.
    bars::TxbBarSubMenuControl* GetMenuWindow() const;
    // Frees the menu window, keeping its width.
    void CloseMenu();
    void FormClose(vcl::TObject* sender, vcl::TCloseAction& action);
    void WndProc(vcl::TMessage& message) override;
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

protected:
    void CreateParams(vcl::TCreateParams& params) override;

private:
    // Opens the links' menu below the editor (not while a customizing drag carries an item that may not be
    // linked there) and takes its width.
    void ShowMenu();
    void FollowWithMenu();
    void WatchLinksOwner(bool watch);
    bars::TxbBarItemLinks* FItemLinks = nullptr;
    vcl::TComponent* FLinksOwner = nullptr;
    // The menu's last known width: the editor keeps it while the menu is closed.
    int32_t FMenuWidth = 0;
};

// Mode for toolbars: 0 Add, 1 Rename; for categories: 0 Add, 1 Insert, 2 Rename. On OK name takes the text.
bool ShowNameDialog(std::string& name, bool isCategory, int32_t mode, bars::TxbBar* bar,
                    bars::TxbBarManager* manager);
// A new item of a user item class in the chosen category, or null when cancelled.
bars::TxbBarItem* AddNewItem(bars::TxbBarManager* manager, int32_t categoryIndex);
// Appends the items and groups chosen for group; true for OK.
bool AddGroupItems(bars::TxbBarGroup* group, std::vector<vcl::TComponent*>& result);

// Opens (or takes over) the sub-menu editor on a sub-menu's links (design time); null links free it.
void ShowSubMenuEditor(bars::TxbBarItemLinks* itemLinks);
// The open sub-menu editor, null when none.
TxbBarSubMenuEditor* GetSubMenuEditor();

// The text through GetLocalizedString with its "%s" replaced by name.
std::string LocalizedWithName(const char* format, const std::string& name);

inline constexpr const char* sxbBarToolbarExists = "A toolbar named '%s' already exists. Type another name.";

// The form classes and layouts of the customizing windows, registered once.
void RegisterCustomizingFormClasses();
void RegisterSubMenuEditorClass();
// The layouts (generated from customize/forms).
void RegisterCustomizingForms();
// The font of the open customizing form, applied to a dialog (nothing when no form is open).
void TakeCustomizingFormFont(vcl::TForm* dialog);

} // namespace customize
