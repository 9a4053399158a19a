// The customizing form of a bar manager: its toolbars with a check each (New, Rename, Delete, Reset), its
// commands by category drawn as the bars show them and dragged onto bars, and its options. At most one exists;
// while it is open the manager customizes and the forms of every bar manager are disabled. The lists and
// painters are in lookandfeel/xbBarCustFormLists.h, the dialogs in lookandfeel/xbBarCustDialogs.h.
#pragma once

#include "lookandfeel/xbBarCustDialogs.h"
#include "lookandfeel/xbBarCustFormLists.h"
#include "platform/vcl/Forms.h"
#include "platform/win/user/UserTypes.h"

#include <vector>

namespace vcl {
class TBevel;
class TBitBtn;
class TCheckBox;
class TPageControl;
class TTabSheet;
} // namespace vcl

namespace bars {
class TxbBarManager;
}

namespace lookandfeel {

class TxbBarCustomizingForm : public vcl::TForm {
public:
    explicit TxbBarCustomizingForm(bars::TxbBarManager* manager);
    ~TxbBarCustomizingForm() override;

    bars::TxbBarManager* GetBarManager() const { return FBarManager; }
    TCheckListBox* GetBarsListBox() const { return FBarsListBox; }
    TCommandsListBox* GetCommandsListBox() const { return FCommandsListBox; }

    // Layout fields.
    vcl::TPanel *PBottom = nullptr, *PLeft = nullptr, *PRight = nullptr, *PTop = nullptr;
    vcl::TBitBtn* BHelp = nullptr;
    vcl::TButton* BClose = nullptr;
    vcl::TPageControl* PageControl = nullptr;
    vcl::TTabSheet *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet3 = nullptr, *TabSheet4 = nullptr,
                   *TabSheet5 = nullptr;
    vcl::TLabel *LabelToolbars = nullptr, *LabelCategories = nullptr, *LabelCommands = nullptr,
                *LabelDescription = nullptr, *DescriptionLabel = nullptr, *LabelMenuAnimations = nullptr,
                *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
    vcl::TListBox *BarsListBoxPlace = nullptr, *LCategories = nullptr, *LCommandsPlace = nullptr;
    vcl::TButton *BBarNew = nullptr, *BBarRename = nullptr, *BBarDelete = nullptr, *BBarReset = nullptr,
                 *BResetUsageData = nullptr;
    vcl::TPanel *PCommandsTop = nullptr, *PCommandsClient = nullptr, *PDescription = nullptr,
                *StandardOptionsPanel = nullptr, *EnhancedOptionsPanel = nullptr;
    vcl::TBevel *Bevel1 = nullptr, *Bevel2 = nullptr, *Bevel3 = nullptr;
    vcl::TCheckBox *CBLargeIcons = nullptr, *CBHint1 = nullptr, *CBHint2 = nullptr,
                   *CBMenusShowRecentItemsFirst = nullptr, *CBShowFullMenusAfterDelay = nullptr,
                   *CBLargeIconsEx = nullptr, *CBHint1Ex = nullptr, *CBHint2Ex = nullptr;
    vcl::TComboBox *ComboBoxMenuAnimations = nullptr, *ComboBoxMenuAnimationsEx = nullptr;

    // Handlers.
    void FormClose(vcl::TObject* sender, vcl::TCloseAction& action);
    void BCloseClick(vcl::TObject* sender);
    void BHelpClick(vcl::TObject* sender);
    void PageControlChange(vcl::TObject* sender);
    void UpdateToolbarButtons(vcl::TObject* sender);
    void BBarNewClick(vcl::TObject* sender);
    void BBarRenameClick(vcl::TObject* sender);
    void BBarDeleteClick(vcl::TObject* sender);
    void BBarResetClick(vcl::TObject* sender);
    void LCategoriesClick(vcl::TObject* sender);
    void LCommandsClick(vcl::TObject* sender);
    void CBMenusShowRecentItemsFirstClick(vcl::TObject* sender);
    void CBShowFullMenusAfterDelayClick(vcl::TObject* sender);
    void BResetUsageDataClick(vcl::TObject* sender);
    void CBLargeIconsClick(vcl::TObject* sender);
    void CBHint1Click(vcl::TObject* sender);
    void CBHint1ExClick(vcl::TObject* sender);
    void CBHint2Click(vcl::TObject* sender);
    void ComboBoxMenuAnimationsClick(vcl::TObject* sender);

    // What other parts of the bars call.
    void UpdateStyle();
    void UpdateHelpButton();
    void UpdateOptions();
    void RefillCommands();
    void FollowOwnerVisibility(const win::WINDOWPOS& windowPos);
    void WndProc(vcl::TMessage& message) override;

protected:
    void CreateParams(vcl::TCreateParams& params) override;

private:
    void SetTexts();
    void FillBars();
    void FillCategories();
    bars::TxbBar* SelectedBar();
    // The wheel over a list box without the focus scrolls that list box.
    bool WheelOverList(int32_t wheelDelta, win::TPoint screen);

    bars::TxbBarManager* FBarManager;
    TCheckListBox* FBarsListBox = nullptr;
    TCommandsListBox* FCommandsListBox = nullptr;
    bool FRefreshing = false;
};

// Shows the form for manager (nothing when one is open), or frees the open one.
void ShowCustomizingForm(bars::TxbBarManager* manager, bool show);
// The open customizing form, null when none.
TxbBarCustomizingForm* GetCustomizingForm();

// Refresh entries of the bar model: each does nothing without an open form.
void RefreshCustomizingFormStyle();
void UpdateCustomizingFormHelpButton();
void RemoveCustomizingFormBar(bars::TxbBar* bar);
void UpdateCustomizingFormBar(bars::TxbBar* bar);
void RefreshCustomizingFormCommands();
void RefreshCustomizingFormItems();
void UpdateCustomizingFormOptions();
void RefreshCustomizingFormItemCategory(bars::TxbBarItem* item);

// Registers the form's class for its layout (with the dialogs', once) and installs what the bars ask of
// the customizing form.
void RegisterCustomizingFormClass();
void InstallCustomizingFormSeam();
// Frees an open form and takes the seam out again.
void RemoveCustomizingFormSeam();

inline constexpr const char* sxbBarDeleteToolbarQuestion = "Are you sure you want to delete the '%s' toolbar?";

} // namespace lookandfeel
