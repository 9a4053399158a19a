// The customizing form of a bar manager: its toolbars with a check each (New, Rename, Delete, Reset), its
// commands by category drawn as the bars show them and dragged onto bars, and its options. At most one exists;
// while it is open the manager customizes and the forms of every bar manager are disabled. The lists and
// painters are in customize/xbBarCustFormLists.h, the dialogs in customize/xbBarCustDialogs.h.
#pragma once

#include "customize/xbBarCustDialogs.h"
#include "customize/xbBarCustFormLists.h"
#include "platform/vcl/Forms.h"
#include "platform/win/user/UserTypes.h"

#include <vector>

namespace vcl {
class TBevel;
class TBitBtn;
class TCheckBox;
class TGroupBox;
class TPageControl;
class TSpeedButton;
class TTabSheet;
} // namespace vcl

namespace bars {
class TxbBarButton;
class TxbBarCombo;
class TxbBarGroup;
class TxbBarManager;
class TxbBarPopupMenu;
} // namespace bars

namespace customize {

class TxbBarCustomizingForm : public vcl::TForm, public lookandfeel::TlkLinkedObject {
public:
    explicit TxbBarCustomizingForm(bars::TxbBarManager* manager);
    ~TxbBarCustomizingForm() override;

    bars::TxbBarManager* GetBarManager() const { return FBarManager; }
    TCheckListBox* GetBarsListBox() const { return FBarsListBox; }
    TCommandsListBox* GetCommandsListBox() const { return FCommandsListBox; }
    // A command changed: the commands list repaints, its click runs again as a refresh and the all-commands
    // columns are measured again. Nothing while the form refills itself.
    void RefreshCommands();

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
    // Design mode: the internal manager of the two popup menus, the All commands and Groups pages.
    vcl::TSpeedButton *CategoriesPopupButtonPlace = nullptr, *CommandsPopupButtonPlace = nullptr;
    bars::TxbBarManager* BarManager1 = nullptr;
    bars::TxbBarPopupMenu *CategoriesPopupMenu = nullptr, *CommandsPopupMenu = nullptr;
    bars::TxbBarButton *CategoriesAdd = nullptr, *CategoriesInsert = nullptr, *CategoriesRename = nullptr,
                       *CategoriesVisible = nullptr, *CategoriesDelete = nullptr;
    bars::TxbBarCombo* CategoriesItemsVisible = nullptr;
    bars::TxbBarButton *CommandsAdd = nullptr, *CommandsDelete = nullptr, *CommandsClear = nullptr,
                       *CommandsMoveUp = nullptr, *CommandsMoveDown = nullptr, *CommandsSubMenuEditor = nullptr;
    vcl::TListBox* LAllCommands = nullptr;
    vcl::TCheckBox* CBShowCommandsWithShortCut = nullptr;
    vcl::TGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr;
    vcl::TListBox *lbGroups = nullptr, *lbGroupItems = nullptr;
    vcl::TButton *btnGroupAdd = nullptr, *btnGroupDelete = nullptr, *btnGroupItemAdd = nullptr,
                 *btnGroupItemDelete = nullptr;
    vcl::TSpeedButton *btnMoveUp = nullptr, *btnMoveDown = nullptr;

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

    // Design mode: the categories and their popup.
    void LCategoriesMouseDown(vcl::TObject* sender, vcl::TMouseButton button, vcl::TShiftState shift, int32_t x,
                              int32_t y);
    void LCategoriesDragOver(vcl::TObject* sender, vcl::TObject* source, int32_t x, int32_t y,
                             vcl::TDragState state, bool& accept);
    void LCategoriesEndDrag(vcl::TObject* sender, vcl::TObject* target, int32_t x, int32_t y);
    void LCategoriesKeyDown(vcl::TObject* sender, uint16_t& key, vcl::TShiftState shift);
    void CategoriesPopupMenuPopup(vcl::TObject* sender);
    void CategoriesAddClick(vcl::TObject* sender);
    void CategoriesInsertClick(vcl::TObject* sender);
    void CategoriesRenameClick(vcl::TObject* sender);
    void CategoriesVisibleClick(vcl::TObject* sender);
    void CategoriesItemsVisibleChange(vcl::TObject* sender);
    void CategoriesDeleteClick(vcl::TObject* sender);
    // The commands popup.
    void CommandsPopupMenuPopup(vcl::TObject* sender);
    void CommandsAddClick(vcl::TObject* sender);
    void CommandsDeleteClick(vcl::TObject* sender);
    void CommandsClearClick(vcl::TObject* sender);
    void CommandsMoveUpClick(vcl::TObject* sender);
    void CommandsMoveDownClick(vcl::TObject* sender);
    void CommandsSubMenuEditorClick(vcl::TObject* sender);
    // All commands.
    void LAllCommandsClick(vcl::TObject* sender);
    void LAllCommandsDrawItem(vcl::TWinControl* control, int32_t index, const win::TRect& rect,
                              vcl::TOwnerDrawState state);
    void CBShowCommandsWithShortCutClick(vcl::TObject* sender);
    // Groups.
    void lbGroupsClick(vcl::TObject* sender);
    void lbGroupItemsClick(vcl::TObject* sender);
    void lbGroupsDrawItem(vcl::TWinControl* control, int32_t index, const win::TRect& rect,
                          vcl::TOwnerDrawState state);
    void lbGroupsMeasureItem(vcl::TWinControl* control, int32_t index, int32_t& height);
    void lbGroupsEnter(vcl::TObject* sender);
    void lbGroupItemsEnter(vcl::TObject* sender);
    void lbGroupsKeyDown(vcl::TObject* sender, uint16_t& key, vcl::TShiftState shift);
    void lbGroupItemsKeyDown(vcl::TObject* sender, uint16_t& key, vcl::TShiftState shift);
    void btnGroupAddClick(vcl::TObject* sender);
    void btnGroupDeleteClick(vcl::TObject* sender);
    void btnGroupItemAddClick(vcl::TObject* sender);
    void btnGroupItemDeleteClick(vcl::TObject* sender);
    void btnMoveUpClick(vcl::TObject* sender);
    void btnMoveDownClick(vcl::TObject* sender);

    // What other parts of the bars call.
    void UpdateStyle();
    void UpdateHelpButton();
    void UpdateOptions();
    void RefillCommands();
    void FollowOwnerVisibility(const win::WINDOWPOS& windowPos);
    // Design mode: selects item in the commands list (its category first when force is set or another one is
    // shown); refills the All commands list keeping its top line and selection; measures its three columns;
    // refills the groups (keeping the selected one) and the selected group's entries.
    void SelectItem(bars::TxbBarItem* item, bool force);
    void RefillAllCommands();
    void UpdateCommandWidths();
    void RefillGroups();
    void RefillGroupItems();
    bool GetRefreshing() const { return FRefreshing; }
    bool GetDeletingCommands() const { return FDeletingCommands; }
    // While the groups page changes the groups itself it refills its lists on its own.
    bool GetGroupsUpdating() const { return FGroupsUpdateCount > 0; }
    // The category index shown on line n of the categories list and back (-1 for none).
    int32_t CategoryOfLine(int32_t line) const;
    int32_t LineOfCategory(int32_t category) const;
    void WndProc(vcl::TMessage& message) override;
    // The form goes with its manager.
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

protected:
    void CreateParams(vcl::TCreateParams& params) override;

private:
    void SetTexts();
    void FillBars();
    void FillCategories();
    bars::TxbBar* SelectedBar();
    // The wheel over a list box without the focus scrolls that list box.
    bool WheelOverList(int32_t wheelDelta, win::TPoint screen);

    // Design mode (customize/xbBarCustFormDesign.cpp).
    void SetUpDesignMode();
    void FreeOwnManager();
    void DesignPageChanged();
    vcl::IFormDesigner* Designer() const;
    // Reports a component (or the manager for null) to the designer, unless refreshing.
    void ReportSelection(vcl::TPersistent* instance);
    void DeleteCommandLine(int32_t line);
    void MoveCommand(int32_t delta);
    bars::TxbBarGroup* SelectedGroup();
    void ReportGroupSelection();
    void UpdateGroupButtons();
    void SelectGroupEntries(const std::vector<vcl::TComponent*>& entries);
    void MoveGroupEntries(int32_t delta);
    std::string CategoryNameAsked(int32_t mode, const std::string& name, bool& ok);

    bars::TxbBarManager* FBarManager;
    TCheckListBox* FBarsListBox = nullptr;
    TCommandsListBox* FCommandsListBox = nullptr;
    bool FRefreshing = false;
    // Set once the manager is being freed: nothing may reach it any more.
    bool FManagerGone = false;
    // Design mode.
    TCheckableButton *FCategoriesButton = nullptr, *FCommandsButton = nullptr;
    bool FGroupSelecting = false;
    bool FDeletingCommands = false;
    int32_t FDraggedCategory = -1;
    int32_t FGroupsUpdateCount = 0;
    // Whether the move buttons act on the group entries (true) or on the groups.
    bool FGroupItemsFocused = false;
    int32_t FNameWidth = 0, FCaptionWidth = 0, FShortCutWidth = 0;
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
// An item was renamed: the all-commands list measures its columns again.
void UpdateCustomizingFormCommandWidths();
void RefreshCustomizingFormItems();
void UpdateCustomizingFormOptions();
void RefreshCustomizingFormItemCategory(bars::TxbBarItem* item);
void SelectCustomizingFormItem(bars::TxbBarItem* item, bool force);
void RefreshCustomizingFormGroups();
void RefreshCustomizingFormGroupItems();
int32_t DragOverCustomizingFormCategories(const bars::TxbBarManager* manager, win::TPoint screen,
                                          int32_t itemCategory);
// Registers the design-mode fields and handlers with the form's class table.
void RegisterCustomizingFormDesignClass();

// Registers the form's class for its layout (with the dialogs', once) and installs what the bars ask of
// the customizing form.
void RegisterCustomizingFormClass();
void InstallCustomizingFormSeam();
// Frees an open form and takes the seam out again.
void RemoveCustomizingFormSeam();

inline constexpr const char* sxbBarDeleteToolbarQuestion = "Are you sure you want to delete the '%s' toolbar?";
inline constexpr const char* sxbBarDeleteCategoryQuestion = "Are you sure you want to delete the '%s' category?";
inline constexpr const char* sxbBarClearCommandsQuestion =
    "Are you sure you want to delete all commands in the '%s' category?";

} // namespace customize
