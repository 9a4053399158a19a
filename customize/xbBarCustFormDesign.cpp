// The customizing form in design mode: the "... modify" buttons with the category and command popups of the
// form's own bar manager and their actions, categories moved by dragging, the All commands page with its three
// columns, the Groups page, and what the form reports to the owner form's designer.
#include "customize/xbBarCustForm.h"

#include "bars/xbBarButton.h"
#include "bars/xbBarCategories.h"
#include "bars/xbBarCombo.h"
#include "bars/xbBarContainer.h"
#include "bars/xbBarItem.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarPopupMenu.h"
#include "bars/xbBarSubItem.h"
#include "lookandfeel/lkClasses.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/StringList.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/User.h"
#include "platform/win/user/controls/CommCtrl.h"

#include <algorithm>

namespace customize {

using namespace bars;
using namespace lookandfeel;

namespace {

constexpr int32_t MessageBoxOkCancelWarning = 49;

// A graphic control takes the bounds and parent of its placeholder, which goes.
void ReplaceGraphicPlaceholder(vcl::TControl* placeholder, vcl::TControl* control) {
    // Copies the placeholder's bounds and parent to the control before the placeholder is freed,
    // because after the delete they can no longer be read.
    control->SetBounds(placeholder->GetLeft(), placeholder->GetTop(), placeholder->GetWidth(),
                       placeholder->GetHeight());
    control->SetParent(placeholder->GetParent());
    delete placeholder;
}

// The move buttons' glyphs: a filled triangle pointing up or down on the transparent colour.
void DrawArrowGlyph(vcl::TBitmap* glyph, bool up) {
    // The glyph is 9 by 9 pixels. Row 0 is a single pixel in column 4, because LineTo leaves out
    // its end point. Row 4 runs from column 0 to column 8, so five rows make a triangle as wide as
    // the glyph.
    constexpr int32_t Size = 9;
    glyph->SetSize(Size, Size);
    vcl::TCanvas* canvas = glyph->GetCanvas();
    // The background is clFuchsia, the colour that the comment above names as transparent, so only
    // the triangle shows on the button.
    canvas->GetBrush()->SetColor(vcl::clFuchsia);
    canvas->FillRect({0, 0, Size, Size});
    canvas->GetPen()->SetColor(vcl::clBtnText);
    for (int32_t row = 0; row < 5; ++row) {
        // Pointing up puts the tip (row 0) at y = 2 and the base at y = 6. Pointing down turns
        // this over, so the tip is at y = 6 and the base at y = 2.
        const int32_t y = up ? 2 + row : 6 - row;
        canvas->MoveTo(4 - row, y);
        canvas->LineTo(5 + row, y);
    }
}

// Lines that are sub items or container items are the only ones for which the SubMenu Editor
// action is enabled or opens anything.
bool IsSubMenuCommand(TxbBarItem* item) {
    return dynamic_cast<TxbBarSubItem*>(item) || dynamic_cast<TxbBarContainerItem*>(item);
}

// Looks the property up by name through run-time type information, so any item class that
// publishes ShortCut passes the filter whatever its type.
bool HasPublishedShortCut(TxbBarItem* item) { return vcl::GetPropInfo(item, "ShortCut") != nullptr; }

// Measures on a throwaway bitmap's canvas with the given font, so no control's canvas is needed.
int32_t TextHeightOf(vcl::TFont* font, const std::string& text) {
    vcl::TBitmap probe;
    probe.GetCanvas()->SetFont(font);
    return probe.GetCanvas()->TextHeight(text);
}

// The list's lines in their new order: the entries moved by a step keep their order and stay together.
std::vector<vcl::TComponent*> OrderAfterMove(const std::vector<vcl::TComponent*>& entries,
                                             const std::vector<bool>& selected, int32_t delta) {
    // Splits the lines into the selected block (moved) and the other lines (rest), each in its
    // original order, and notes where the first and last selected lines sit.
    std::vector<vcl::TComponent*> moved, rest;
    int32_t first = -1, last = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (selected[i]) {
            moved.push_back(entries[i]);
            if (first < 0)
                first = int32_t(i);
            last = int32_t(i);
        } else {
            rest.push_back(entries[i]);
        }
    }
    // With nothing selected the order stays as it is.
    if (moved.empty())
        return entries;
    // Example with lines A B C D E (count 5), B and C selected (first 1, last 2), so rest is A D
    // E. Moving up gives before = max(0, 0) = 0, so the order is B C A D E. Moving down gives
    // lastPlace = 3 and before = 3 - (4 - 3) = 2, so the order is A D B C E.
    const int32_t count = int32_t(entries.size());
    // How many unselected entries stay in front of the block.
    int32_t before;
    if (delta < 0) {
        // Moving up puts the block's top one place above the first selected line, but never above
        // place 0. Selected lines that were scattered end up gathered, for example A and C in A B
        // C D E become A C B D E.
        before = std::max(0, first - 1);
    } else {
        // Moving down counts the unselected lines that must stay after the block. These are those
        // after last + 1, and none when the last selected line is already at the end.
        const int32_t lastPlace = std::min(count - 1, last + 1);
        before = int32_t(rest.size()) - (count - 1 - lastPlace);
    }
    // Result is rest[0, before), then the block, then the rest of rest.
    std::vector<vcl::TComponent*> order(rest.begin(), rest.begin() + before);
    order.insert(order.end(), moved.begin(), moved.end());
    order.insert(order.end(), rest.begin() + before, rest.end());
    return order;
}

} // namespace

// ---- Setting up --------------------------------------------------------------------------------------------

void TxbBarCustomizingForm::SetUpDesignMode() {
    // The form's own bar manager shows its popups in the customized manager's font.
    BarManager1->GetFont()->Assign(FBarManager->GetFont());
    const bool designing = FBarManager->GetDesigning();
    // Only at design time are the two "... modify" drop-down buttons built and category dragging
    // turned on. Otherwise the placeholders are simply freed.
    if (designing) {
        FCategoriesButton = new TCheckableButton(this);
        FCommandsButton = new TCheckableButton(this);
        const std::string modify = GetLocalizedString("... modify");
        for (TCheckableButton* button : {FCategoriesButton, FCommandsButton})
            button->SetCaption(modify);
        ReplaceGraphicPlaceholder(CategoriesPopupButtonPlace, FCategoriesButton);
        ReplaceGraphicPlaceholder(CommandsPopupButtonPlace, FCommandsButton);
        FCategoriesButton->SetDropDownMenu(CategoriesPopupMenu);
        FCommandsButton->SetDropDownMenu(CommandsPopupMenu);
        // A left press on a category starts dragging it once the press has selected its line.
        LCategories->SetDragMode(vcl::dmAutomatic);
    } else {
        delete CategoriesPopupButtonPlace;
        delete CommandsPopupButtonPlace;
    }
    // Both placeholders have been freed on either branch (ReplaceGraphicPlaceholder deletes them),
    // so the fields are cleared to leave nothing pointing at them.
    CategoriesPopupButtonPlace = CommandsPopupButtonPlace = nullptr;

    // Pairs each popup action with its untranslated caption, which GetLocalizedString turns into
    // the shown text.
    const std::pair<TxbBarItem*, const char*> captions[] = {
        {CategoriesAdd, "Add..."},        {CategoriesInsert, "Insert..."},
        {CategoriesRename, "Rename..."},  {CategoriesVisible, "Visible"},
        {CategoriesItemsVisible, "Items Visible:"}, {CategoriesDelete, "Delete"},
        {CommandsAdd, "Add..."},          {CommandsDelete, "Delete"},
        {CommandsClear, "Clear"},         {CommandsMoveUp, "Move Up"},
        {CommandsMoveDown, "Move Down"},  {CommandsSubMenuEditor, "SubMenu Editor..."}};
    for (const auto& [item, text] : captions)
        item->SetCaption(GetLocalizedString(text));

    TabSheet5->SetCaption(GetLocalizedString("Groups"));
    CBShowCommandsWithShortCut->SetCaption(GetLocalizedString("Show commands that may have a shortcut"));
    GroupBox1->SetCaption(GetLocalizedString(" Groups "));
    GroupBox2->SetCaption(GetLocalizedString(" Items "));
    btnGroupAdd->SetCaption(GetLocalizedString("Add"));
    btnGroupDelete->SetCaption(GetLocalizedString("Delete"));
    btnGroupItemAdd->SetCaption(GetLocalizedString("&Add..."));
    btnGroupItemDelete->SetCaption(GetLocalizedString("Delete"));
    DrawArrowGlyph(btnMoveUp->GetGlyph(), true);
    DrawArrowGlyph(btnMoveDown->GetGlyph(), false);

    // Hooks the commands list box's popup, move, add and delete requests to the same handlers as
    // the Commands popup actions.
    FCommandsListBox->OnShowPopup = [this](win::TPoint at) { CommandsPopupMenu->Popup(at.X, at.Y); };
    FCommandsListBox->OnMoveCommand = [this](int32_t delta) { MoveCommand(delta); };
    FCommandsListBox->OnAddCommand = [this](vcl::TObject* s) { CommandsAddClick(s); };
    FCommandsListBox->OnDeleteCommand = [this](vcl::TObject* s) { CommandsDeleteClick(s); };
}

void TxbBarCustomizingForm::FreeOwnManager() {
    // Detaches the drop-down menus first, because the manager about to be deleted frees those
    // menus and the buttons must not keep pointers to them.
    for (TCheckableButton* button : {FCategoriesButton, FCommandsButton})
        if (button)
            button->SetDropDownMenu(nullptr);
    // The manager frees its popup menus, items and edge docks; the going form lines up nothing any more.
    DisableAlign();
    // Deleting BarManager1 also frees every popup menu and action it owns. The fields below are
    // cleared so later code sees null instead of freed objects.
    delete BarManager1;
    BarManager1 = nullptr;
    CategoriesPopupMenu = CommandsPopupMenu = nullptr;
    CategoriesAdd = CategoriesInsert = CategoriesRename = CategoriesVisible = CategoriesDelete = nullptr;
    CategoriesItemsVisible = nullptr;
    CommandsAdd = CommandsDelete = CommandsClear = CommandsMoveUp = CommandsMoveDown = CommandsSubMenuEditor = nullptr;
}

// There is a designer only while the customized manager is designing and has an owner form. Every
// report to the designer goes through this check.
vcl::IFormDesigner* TxbBarCustomizingForm::Designer() const {
    if (!FBarManager->GetDesigning() || !FBarManager->GetOwnerForm())
        return nullptr;
    return FBarManager->GetOwnerForm()->GetDesigner();
}

void TxbBarCustomizingForm::ReportSelection(vcl::TPersistent* instance) {
    // While FRefreshing is set, the selections made by refilling the lists are not passed on to
    // the designer.
    if (FRefreshing)
        return;
    if (vcl::IFormDesigner* designer = Designer())
        designer->SelectComponent(instance ? instance : FBarManager);
}

// Runs when the page changes at design time. It brings the new page's selection in line with the
// designer's current selection, or reports the page's own selection when the two do not match.
void TxbBarCustomizingForm::DesignPageChanged() {
    vcl::TTabSheet* page = PageControl->GetActivePage();
    vcl::IFormDesigner* designer = Designer();
    vcl::TPersistent* current = designer ? designer->GetSelectedComponent() : nullptr;
    auto* currentItem = dynamic_cast<TxbBarItem*>(current);
    if (page == TabSheet2) {
        // An item of another manager, or no item at all, leaves the commands page reporting its
        // own current command instead.
        if (currentItem && currentItem->GetBarManager() == FBarManager)
            SelectItem(currentItem, false);
        else
            LCommandsClick(this);
    } else if (page == TabSheet4) {
        // Column widths are worked out again before the line is looked up, so the three columns
        // fit items that changed while the page was hidden.
        UpdateCommandWidths();
        const int32_t line = currentItem ? LAllCommands->GetItems()->IndexOfObject(currentItem) : -1;
        // If the designer's item is in the list, only the line follows it, because the designer
        // already has that item selected. Otherwise the page's current line, or the manager, is
        // reported.
        if (line >= 0)
            LAllCommands->SetItemIndex(line);
        else
            LAllCommandsClick(this);
    } else if (page == TabSheet5) {
        // The Groups page updates its buttons and reports its group or single selected entry.
        UpdateGroupButtons();
        ReportGroupSelection();
    }
}

// ---- Categories --------------------------------------------------------------------------------------------

int32_t TxbBarCustomizingForm::CategoryOfLine(int32_t line) const {
    // Maps a line of the categories list to the manager's category index through the
    // visible-category mapping. Lines out of range give -1, as does -1 for no selection.
    if (line < 0 || line >= LCategories->GetCount())
        return -1;
    return FBarManager->GetVisibleCategoryIndex(line);
}

// Reverse of CategoryOfLine by linear search. A category not shown in the list gives -1.
int32_t TxbBarCustomizingForm::LineOfCategory(int32_t category) const {
    for (int32_t line = 0; line < LCategories->GetCount(); ++line)
        if (FBarManager->GetVisibleCategoryIndex(line) == category)
            return line;
    return -1;
}

void TxbBarCustomizingForm::LCategoriesMouseDown(vcl::TObject*, vcl::TMouseButton button, vcl::TShiftState,
                                                 int32_t x, int32_t y) {
    // The final true makes ItemAtPos return -1 for a point below the last line, not the nearest
    // line.
    const int32_t line = LCategories->ItemAtPos({x, y}, true);
    if (button == vcl::mbRight) {
        // Setting focus can run other handlers. The scope tells afterwards whether the form still
        // exists, so nothing below touches a freed form.
        TlkObjectLinkScope alive(this);
        if (LCategories->CanFocus())
            LCategories->SetFocus();
        if (!alive.Alive())
            return;
        if (line >= 0)
            LCategories->SetItemIndex(line);
        // The right press selects the line under the mouse and refills the commands as a left
        // click would, so the popup's enabling reflects that category.
        LCategoriesClick(LCategories);
        if (FBarManager->GetDesigning()) {
            win::TPoint at{};
            win::GetCursorPos(&at);
            // The categories popup opens only at design time, at the cursor's screen position.
            CategoriesPopupMenu->Popup(at.X, at.Y);
        }
    } else if (button == vcl::mbLeft && FBarManager->GetDesigning()) {
        // Remembers the pressed line as the drag's source. A press below the last line stores -1,
        // which makes LCategoriesDragOver refuse the drag.
        FDraggedCategory = line;
    }
}

void TxbBarCustomizingForm::LCategoriesDragOver(vcl::TObject*, vcl::TObject* source, int32_t x, int32_t y,
                                                vcl::TDragState, bool& accept) {
    // Only a drag of a category from this same list is accepted.
    accept = source == LCategories && FDraggedCategory >= 0;
    if (!accept)
        return;
    const int32_t line = LCategories->ItemAtPos({x, y}, true);
    // Over empty space or over the dragged line itself nothing moves, but the drop stays accepted.
    if (line < 0 || line == FDraggedCategory)
        return;
    // The manager's list and the list box move together (at design time a line is its category).
    FBarManager->GetCategories()->Move(FDraggedCategory, line);
    LCategories->GetItems()->Move(FDraggedCategory, line);
    LCategories->SetItemIndex(line);
    FDraggedCategory = line;
}

void TxbBarCustomizingForm::LCategoriesEndDrag(vcl::TObject*, vcl::TObject*, int32_t, int32_t) {
    // Clears the drag source however the drag ends, so a later drag-over without a press is
    // refused.
    FDraggedCategory = -1;
}

void TxbBarCustomizingForm::LCategoriesKeyDown(vcl::TObject*, uint16_t& key, vcl::TShiftState shift) {
    // Only unmodified Insert and Delete at design time act, and they act like the matching popup
    // actions.
    if (!FBarManager->GetDesigning() || !shift.Empty())
        return;
    if (key != win::VK_INSERT && key != win::VK_DELETE)
        return;
    // Runs the popup's enabling first so the keys follow the same rules as the menu: a selected
    // line for Insert, and at least two categories for Delete.
    CategoriesPopupMenuPopup(this);
    TxbBarButton* action = key == win::VK_INSERT ? CategoriesInsert : CategoriesDelete;
    // The key is consumed even when the action is disabled, so the list box does not handle it as
    // well.
    key = 0;
    if (action->GetEnabled())
        action->OnClick(action);
}

void TxbBarCustomizingForm::CategoriesPopupMenuPopup(vcl::TObject*) {
    // FRefreshing stays set until the scope ends, so setting the Items Visible index below does
    // not fire CategoriesItemsVisibleChange's update.
    vcl::TSetForScope<bool> refreshing(FRefreshing, true);
    const int32_t category = CategoryOfLine(LCategories->GetItemIndex());
    const bool selected = category >= 0;
    CategoriesInsert->SetEnabled(selected);
    CategoriesRename->SetEnabled(selected);
    CategoriesVisible->SetEnabled(selected);
    // The Visible action shows as down when the selected category is visible, and up when nothing
    // is selected.
    CategoriesVisible->SetDown(selected && FBarManager->GetCategoryVisible(category));
    CategoriesItemsVisible->SetEnabled(CategoriesVisible->GetEnabled());
    if (CategoriesItemsVisible->GetEnabled())
        CategoriesItemsVisible->SetItemIndex(int32_t(FBarManager->GetCategoryItemsVisible(category)));
    // Delete needs at least two categories, so the manager always keeps one.
    CategoriesDelete->SetEnabled(selected && FBarManager->GetCategories()->GetCount() >= 2);
}

// Mode is 0 when adding, 1 when inserting and 2 when renaming, as the callers pass it. ok reports
// whether the dialog was accepted, and the returned name is only used when it was.
std::string TxbBarCustomizingForm::CategoryNameAsked(int32_t mode, const std::string& name, bool& ok) {
    std::string result = name;
    ok = ShowNameDialog(result, true, mode, nullptr, FBarManager);
    return result;
}

namespace {
// Every category action ends with the categories list focused and the commands refilled.
void EndCategoryAction(TxbBarCustomizingForm* form) {
    // Focus goes back to the list only when it can take it, for example when it is shown and
    // enabled.
    if (form->LCategories->CanFocus())
        form->LCategories->SetFocus();
    // Refilling the commands for the selected line keeps the commands list matched to the
    // category, even when the action was cancelled.
    form->LCategoriesClick(form->LCategories);
}
} // namespace

void TxbBarCustomizingForm::CategoriesAddClick(vcl::TObject*) {
    bool ok = false;
    const std::string name = CategoryNameAsked(0, std::string(), ok);
    if (ok) {
        // The new category goes at the end of both the manager's categories and the list. Add
        // returns the new line's index, which is then selected.
        FBarManager->GetCategories()->Add(name);
        LCategories->SetItemIndex(LCategories->GetItems()->Add(name));
    }
    EndCategoryAction(this);
}

void TxbBarCustomizingForm::CategoriesInsertClick(vcl::TObject*) {
    const int32_t line = LCategories->GetItemIndex();
    const int32_t category = CategoryOfLine(line);
    if (category < 0)
        return;
    bool ok = false;
    const std::string name = CategoryNameAsked(1, std::string(), ok);
    if (ok) {
        // The new category goes in before the selected one, in the manager and in the list, and
        // its line takes the old line's place and is selected.
        FBarManager->GetCategories()->Insert(category, name);
        LCategories->GetItems()->Insert(line, name);
        LCategories->SetItemIndex(line);
    }
    EndCategoryAction(this);
}

void TxbBarCustomizingForm::CategoriesRenameClick(vcl::TObject*) {
    const int32_t line = LCategories->GetItemIndex();
    const int32_t category = CategoryOfLine(line);
    if (category < 0)
        return;
    bool ok = false;
    // The dialog starts from the category's current name, and the new name replaces it in both the
    // manager and the list.
    const std::string name = CategoryNameAsked(2, FBarManager->GetCategories()->Get(category), ok);
    if (ok) {
        FBarManager->GetCategories()->Put(category, name);
        LCategories->GetItems()->Put(line, name);
        LCategories->SetItemIndex(line);
    }
    EndCategoryAction(this);
}

void TxbBarCustomizingForm::CategoriesVisibleClick(vcl::TObject*) {
    const int32_t category = CategoryOfLine(LCategories->GetItemIndex());
    // Uses the Visible action's down state as the new visibility.
    if (category >= 0)
        FBarManager->SetCategoryVisible(category, CategoriesVisible->GetDown());
    EndCategoryAction(this);
}

void TxbBarCustomizingForm::CategoriesItemsVisibleChange(vcl::TObject*) {
    // Returns at once while CategoriesPopupMenuPopup is filling the combo, so opening the popup
    // changes nothing.
    if (FRefreshing)
        return;
    const int32_t category = CategoryOfLine(LCategories->GetItemIndex());
    const int32_t value = CategoriesItemsVisible->GetItemIndex();
    // An index of -1 (nothing picked) or anything outside ivNever..ivAlways leaves the category
    // unchanged.
    if (category >= 0 && value >= int32_t(ivNever) && value <= int32_t(ivAlways))
        FBarManager->SetCategoryItemsVisible(category, TxbBarItemVisible(value));
    EndCategoryAction(this);
}

void TxbBarCustomizingForm::CategoriesDeleteClick(vcl::TObject*) {
    const int32_t line = LCategories->GetItemIndex();
    const int32_t category = CategoryOfLine(line);
    // The last remaining category is never deleted.
    if (category < 0 || FBarManager->GetCategories()->GetCount() < 2)
        return;
    const std::string question = LocalizedWithName(sxbBarDeleteCategoryQuestion, LCategories->GetItems()->Get(line));
    // Only an OK answer goes on. The flags constant gives an OK/Cancel box.
    if (vcl::Application->MessageBox(question, vcl::Application->GetTitle(), MessageBoxOkCancelWarning) !=
        vcl::mrOk)
        return;
    // The category's commands go with it.
    FBarManager->GetCategories()->Delete(category);
    LCategories->GetItems()->Delete(line);
    LCategories->SetItemIndex(std::min(line, LCategories->GetCount() - 1));
    EndCategoryAction(this);
}

// ---- Commands ----------------------------------------------------------------------------------------------

void TxbBarCustomizingForm::SelectItem(TxbBarItem* item, bool force) {
    // Items of another manager, and items whose category has no line in the list, are ignored.
    if (!item || item->GetBarManager() != FBarManager)
        return;
    const int32_t line = LineOfCategory(item->GetCategory());
    if (line < 0)
        return;
    // While FRefreshing is set, ReportSelection sends nothing to the designer, so moving to the
    // item does not start another selection round.
    vcl::TSetForScope<bool> refreshing(FRefreshing, true);
    // force refills the commands even when the category line is already selected, so a new item
    // shows up in the list before it is looked for.
    if (force || LCategories->GetItemIndex() != line) {
        LCategories->SetItemIndex(line);
        LCategoriesClick(LCategories);
    }
    // IndexOfObject gives -1 if the item is not among the refilled commands, which clears the
    // selection.
    FCommandsListBox->SetItemIndex(FCommandsListBox->GetItems()->IndexOfObject(item));
    LCommandsClick(FCommandsListBox);
}

void TxbBarCustomizingForm::CommandsPopupMenuPopup(vcl::TObject*) {
    const int32_t line = FCommandsListBox->GetItemIndex();
    const int32_t count = FCommandsListBox->GetCount();
    CommandsDelete->SetEnabled(line >= 0);
    CommandsClear->SetEnabled(count > 0);
    CommandsMoveUp->SetEnabled(line > 0);
    CommandsMoveDown->SetEnabled(line >= 0 && line < count - 1);
    // The SubMenu Editor needs a selected line whose command is a sub item or a container item.
    CommandsSubMenuEditor->SetEnabled(CommandsDelete->GetEnabled() &&
                                      IsSubMenuCommand(FCommandsListBox->GetCommand(line)));
}

void TxbBarCustomizingForm::CommandsAddClick(vcl::TObject*) {
    const int32_t category = CategoryOfLine(LCategories->GetItemIndex());
    // The new item goes into the selected category (-1 when no line is selected). It is then
    // selected with force, so the commands list is refilled to show it.
    if (TxbBarItem* item = AddNewItem(FBarManager, category))
        SelectItem(item, true);
}

void TxbBarCustomizingForm::DeleteCommandLine(int32_t line) {
    TxbBarItem* item = FCommandsListBox->GetCommand(line);
    if (!item)
        return;
    // A deletion that fails leaves the category's commands refilled as they are now.
    bool deleted = false;
    vcl::TryFinally(
        [&] {
            // FDeletingCommands stays set for the whole deletion and goes back to its old value
            // however the deletion ends.
            vcl::TSetForScope<bool> deleting(FDeletingCommands, true);
            // At design time the designer deletes the component. Without a designer the item is
            // freed directly.
            if (vcl::IFormDesigner* designer = Designer())
                designer->DeleteComponent(item);
            else
                delete item;
            deleted = true;
        },
        [&] {
            // The second lambda runs after the first however it ends. If the deletion did not
            // finish, the commands list is refilled from the manager so it matches what still
            // exists.
            if (!deleted)
                RefillCommands();
        });
    // The line is removed from the list only after the item's deletion has returned.
    FCommandsListBox->GetItems()->Delete(line);
}

void TxbBarCustomizingForm::CommandsDeleteClick(vcl::TObject*) {
    const int32_t line = FCommandsListBox->GetItemIndex();
    if (!FCommandsListBox->GetCommand(line))
        return;
    DeleteCommandLine(line);
    // Keeps the same line number, clamped to the new last line, or -1 when the list became empty.
    FCommandsListBox->SetItemIndex(std::min(line, FCommandsListBox->GetCount() - 1));
    LCommandsClick(FCommandsListBox);
    // Marks the manager as changed so the change is saved with it.
    FBarManager->Modified();
}

void TxbBarCustomizingForm::CommandsClearClick(vcl::TObject*) {
    if (FCommandsListBox->GetCount() == 0)
        return;
    const std::string question =
        LocalizedWithName(sxbBarClearCommandsQuestion, LCategories->GetItems()->Get(LCategories->GetItemIndex()));
    if (vcl::Application->MessageBox(question, vcl::Application->GetTitle(), MessageBoxOkCancelWarning) !=
        vcl::mrOk)
        return;
    // Deletes from the last line upward, so the line numbers still to be deleted do not shift.
    while (FCommandsListBox->GetCount() > 0)
        DeleteCommandLine(FCommandsListBox->GetCount() - 1);
    LCommandsClick(FCommandsListBox);
    FBarManager->Modified();
}

void TxbBarCustomizingForm::MoveCommand(int32_t delta) {
    const int32_t line = FCommandsListBox->GetItemIndex();
    // delta is -1 for up and +1 for down. other is the neighbour's line.
    const int32_t other = line + delta;
    TxbBarItem* item = FCommandsListBox->GetCommand(line);
    TxbBarItem* neighbour = FCommandsListBox->GetCommand(other);
    // When either line has no command, for example nothing is selected or the selection is at the
    // end the move goes towards, nothing moves.
    if (!item || !neighbour)
        return;
    // Swaps the two items in the manager's own item list by their manager indices, then swaps the
    // same two lines in the list, so both orders match. The selection follows the moved item.
    FBarManager->ExchangeItems(item->GetManagerIndex(), neighbour->GetManagerIndex());
    FCommandsListBox->GetItems()->Exchange(line, other);
    FCommandsListBox->SetItemIndex(other);
}

void TxbBarCustomizingForm::CommandsMoveUpClick(vcl::TObject*) { MoveCommand(-1); }

void TxbBarCustomizingForm::CommandsMoveDownClick(vcl::TObject*) { MoveCommand(1); }

void TxbBarCustomizingForm::CommandsSubMenuEditorClick(vcl::TObject*) {
    TxbBarItem* item = FCommandsListBox->GetCommand(FCommandsListBox->GetItemIndex());
    if (IsSubMenuCommand(item))
        ShowSubMenuEditor(static_cast<TCustomxbBarSubItem*>(item)->GetItemLinks());
}

// ---- All commands ------------------------------------------------------------------------------------------

void TxbBarCustomizingForm::RefillAllCommands() {
    vcl::TStrings* lines = LAllCommands->GetItems();
    // Scroll position and selection can only be read and restored once the list has a window
    // handle. Without one, the list is just refilled.
    const bool handle = LAllCommands->HandleAllocated();
    const int32_t top = handle ? LAllCommands->GetTopIndex() : 0;
    const int32_t selectedLine = handle ? LAllCommands->GetItemIndex() : -1;
    // The selection is remembered as an object, not as a line number, because lines shift when the
    // filter changes.
    vcl::TObject* selected = selectedLine >= 0 ? lines->GetObject(selectedLine) : nullptr;
    const bool withShortCut = CBShowCommandsWithShortCut->GetChecked();
    // WithUpdate groups the clear and the refill into one update of the list.
    vcl::WithUpdate(lines, [&] {
        lines->Clear();
        for (int32_t i = 0; i < FBarManager->GetItemCount(); ++i) {
            TxbBarItem* item = FBarManager->GetItem(i);
            // Items with a negative category are left out. With the check box on, so are items
            // that have no published ShortCut property.
            if (item->GetCategory() >= 0 && (!withShortCut || HasPublishedShortCut(item)))
                lines->AddObject(item->GetName(), item);
        }
        if (handle) {
            LAllCommands->SetTopIndex(top);
            // A remembered item that the filter now hides gives -1, which clears the selection.
            LAllCommands->SetItemIndex(selected ? lines->IndexOfObject(selected) : -1);
        }
    });
    // Widths are worked out after every refill because the drawn columns depend on them.
    UpdateCommandWidths();
}

void TxbBarCustomizingForm::UpdateCommandWidths() {
    vcl::TBitmap probe;
    vcl::TCanvas* canvas = probe.GetCanvas();
    canvas->SetFont(LAllCommands->GetFont());
    // Each width is the widest text of its column (name, caption, shortcut text) among the listed
    // items, measured in the list's font on a throwaway bitmap.
    FNameWidth = FCaptionWidth = FShortCutWidth = 0;
    for (int32_t i = 0; i < LAllCommands->GetCount(); ++i) {
        auto* item = dynamic_cast<TxbBarItem*>(LAllCommands->GetItems()->GetObject(i));
        if (!item)
            continue;
        FNameWidth = std::max(FNameWidth, canvas->TextWidth(item->GetName()));
        FCaptionWidth = std::max(FCaptionWidth, canvas->TextWidth(item->GetCaption()));
        FShortCutWidth = std::max(FShortCutWidth, canvas->TextWidth(vcl::ShortCutToText(item->GetShortCut())));
    }
    if (LAllCommands->HandleAllocated()) {
        // The horizontal scroll range covers all three columns plus 30 pixels of spacing. For
        // example, widths 60, 80 and 40 give 210, matching LAllCommandsDrawItem, whose shortcut
        // text ends at 5 + 60 + 10 + 80 + 10 + 40 = 205.
        win::SendMessage(LAllCommands->GetHandle(), win::LB_SETHORIZONTALEXTENT,
                         win::WPARAM(FNameWidth + FCaptionWidth + FShortCutWidth + 30), 0);
        // Redraws so the column lines move to the new widths.
        LAllCommands->Invalidate();
    }
}

void TxbBarCustomizingForm::LAllCommandsDrawItem(vcl::TWinControl*, int32_t index, const win::TRect& rect,
                                                 vcl::TOwnerDrawState) {
    auto* item = dynamic_cast<TxbBarItem*>(LAllCommands->GetItems()->GetObject(index));
    vcl::TCanvas* canvas = LAllCommands->GetCanvas();
    // The line is cleared first, so a line without an item is left blank.
    canvas->FillRect(rect);
    if (!item)
        return;
    const int32_t x = rect.Left;
    // The two separator lines sit 5 pixels after the widest name and after the widest caption.
    // With widths 60 and 80 they fall at 70 and 160 from the line's left.
    const int32_t firstLine = x + FNameWidth + 10, secondLine = x + FNameWidth + FCaptionWidth + 20;
    // Centres the text vertically, using the height of "Qq", a sample with both a capital and a
    // descender.
    const int32_t textTop = rect.Top + (rect.Bottom - rect.Top - canvas->TextHeight("Qq")) / 2;
    canvas->TextOut(x + 5, textTop, item->GetName());
    canvas->TextOut(x + FNameWidth + 15, textTop, item->GetCaption());
    canvas->TextOut(secondLine + 5, textTop, vcl::ShortCutToText(item->GetShortCut()));
    // Separators are drawn in the current font colour, so they stay visible on a selected
    // (highlighted) line.
    canvas->GetPen()->SetColor(canvas->GetFont()->GetColor());
    for (const int32_t column : {firstLine, secondLine}) {
        canvas->MoveTo(column, rect.Top);
        canvas->LineTo(column, rect.Bottom);
    }
    // Only the last line continues the column lines down through the empty part of the list.
    if (index != LAllCommands->GetCount() - 1)
        return;
    // Below the last line the column lines run on to the bottom.
    const int32_t bottom = LAllCommands->GetClientHeight();
    // Nothing more is drawn when the last line already reaches the bottom of the client area.
    if (rect.Bottom >= bottom)
        return;
    canvas->GetPen()->SetColor(vcl::clWindowText);
    for (const int32_t column : {firstLine, secondLine}) {
        canvas->MoveTo(column, rect.Bottom);
        canvas->LineTo(column, bottom);
    }
}

void TxbBarCustomizingForm::LAllCommandsClick(vcl::TObject*) {
    const int32_t line = LAllCommands->GetItemIndex();
    // Reports the selected item, or the manager when no line is selected.
    ReportSelection(line >= 0 ? dynamic_cast<vcl::TPersistent*>(LAllCommands->GetItems()->GetObject(line)) : nullptr);
}

void TxbBarCustomizingForm::CBShowCommandsWithShortCutClick(vcl::TObject*) {
    RefillAllCommands();
    // At design time, on the All commands page, the designer's item is looked up again in the
    // filtered list.
    if (FBarManager->GetDesigning() && PageControl->GetActivePage() == TabSheet4)
        DesignPageChanged();
}

// ---- Groups ------------------------------------------------------------------------------------------------

TxbBarGroup* TxbBarCustomizingForm::SelectedGroup() {
    const int32_t line = lbGroups->GetItemIndex();
    // Gives null for no selection, for a line out of range, or for a line whose object is not a
    // group.
    return line >= 0 && line < lbGroups->GetCount() ? dynamic_cast<TxbBarGroup*>(lbGroups->GetItems()->GetObject(line))
                                                    : nullptr;
}

void TxbBarCustomizingForm::RefillGroups() {
    // The selected group is remembered as an object and selected again after the refill, or
    // nothing is selected if it is gone.
    TxbBarGroup* selected = SelectedGroup();
    vcl::TStrings* lines = lbGroups->GetItems();
    vcl::WithUpdate(lines, [&] {
        lines->Clear();
        for (int32_t i = 0; i < FBarManager->GetGroupCount(); ++i)
            lines->AddObject(FBarManager->GetGroup(i)->GetName(), FBarManager->GetGroup(i));
    });
    lbGroups->SetItemIndex(selected ? lines->IndexOfObject(selected) : -1);
    // The entries always follow the group list, so they are refilled after every group refill.
    RefillGroupItems();
}

void TxbBarCustomizingForm::RefillGroupItems() {
    TxbBarGroup* group = SelectedGroup();
    // Remembers the selected entries as objects so the same entries are selected again after the
    // rebuild. Clearing the list before calling this makes nothing be remembered.
    std::vector<vcl::TComponent*> selected;
    vcl::TStrings* lines = lbGroupItems->GetItems();
    for (int32_t i = 0; i < lines->GetCount(); ++i)
        if (lbGroupItems->GetSelected(i))
            selected.push_back(static_cast<vcl::TComponent*>(lines->GetObject(i)));
    vcl::WithUpdate(lines, [&] {
        lines->Clear();
        // With no selected group the entries list stays empty.
        for (int32_t i = 0; group && i < group->GetCount(); ++i)
            lines->AddObject(group->GetItem(i)->GetName(), group->GetItem(i));
    });
    SelectGroupEntries(selected);
}

void TxbBarCustomizingForm::SelectGroupEntries(const std::vector<vcl::TComponent*>& entries) {
    // While FGroupSelecting is set, ReportGroupSelection returns at once, so selecting lines here
    // sends nothing to the designer.
    vcl::TSetForScope<bool> selecting(FGroupSelecting, true);
    vcl::TStrings* lines = lbGroupItems->GetItems();
    int32_t first = -1;
    for (int32_t i = 0; i < lines->GetCount(); ++i) {
        // A line is selected exactly when its object is among the given entries. Lines of other
        // objects are deselected.
        const bool chosen = std::find(entries.begin(), entries.end(), lines->GetObject(i)) != entries.end();
        lbGroupItems->SetSelected(i, chosen);
        if (chosen && first < 0)
            first = i;
    }
    // The focused line goes to the first chosen entry, which btnGroupItemDeleteClick uses as its
    // starting point.
    if (first >= 0)
        lbGroupItems->SetItemIndex(first);
    UpdateGroupButtons();
}

void TxbBarCustomizingForm::UpdateGroupButtons() {
    // Skipped while FGroupsUpdateCount is above zero. The callers that raise it call this again
    // once the count is back.
    if (FGroupsUpdateCount > 0)
        return;
    const bool group = SelectedGroup() != nullptr;
    btnGroupDelete->SetEnabled(group);
    btnGroupItemAdd->SetEnabled(group);
    const int32_t count = lbGroupItems->GetCount();
    int32_t selectedCount = 0, first = -1, last = -1;
    for (int32_t i = 0; i < count; ++i)
        if (lbGroupItems->GetSelected(i)) {
            ++selectedCount;
            if (first < 0)
                first = i;
            last = i;
        }
    btnGroupItemDelete->SetEnabled(selectedCount > 0);
    // Up and Down act on whichever list had focus last, which lbGroupsEnter and lbGroupItemsEnter
    // record.
    if (FGroupItemsFocused) {
        // Entries that already fill the first (last) places of the list go no further up (down).
        const bool together = selectedCount > 0 && last - first + 1 == selectedCount;
        btnMoveUp->SetEnabled(selectedCount > 0 && !(together && first == 0));
        btnMoveDown->SetEnabled(selectedCount > 0 && !(together && last == count - 1));
    } else {
        const int32_t line = lbGroups->GetItemIndex();
        // In the groups list, Up needs a group that is not first and Down a group that is not
        // last.
        btnMoveUp->SetEnabled(group && line > 0);
        btnMoveDown->SetEnabled(group && line < lbGroups->GetCount() - 1);
    }
}

void TxbBarCustomizingForm::ReportGroupSelection() {
    if (FGroupSelecting)
        return;
    vcl::TPersistent* report = SelectedGroup();
    // Exactly one selected entry is reported itself. Otherwise the selected group is reported, or
    // the manager when there is no group.
    if (lbGroupItems->GetSelCount() == 1)
        for (int32_t i = 0; i < lbGroupItems->GetCount(); ++i)
            if (lbGroupItems->GetSelected(i))
                report = dynamic_cast<vcl::TPersistent*>(lbGroupItems->GetItems()->GetObject(i));
    ReportSelection(report);
}

void TxbBarCustomizingForm::lbGroupsClick(vcl::TObject*) {
    // Clearing first makes RefillGroupItems remember no selection from the previous group's
    // entries.
    lbGroupItems->GetItems()->Clear();
    RefillGroupItems();
    ReportGroupSelection();
}

void TxbBarCustomizingForm::lbGroupItemsClick(vcl::TObject*) {
    UpdateGroupButtons();
    ReportGroupSelection();
}

void TxbBarCustomizingForm::lbGroupsDrawItem(vcl::TWinControl* control, int32_t index, const win::TRect& rect,
                                             vcl::TOwnerDrawState) {
    // Uses the control it is given, so the same handler can draw either groups list. Entries that
    // are groups are drawn in bold.
    auto* list = static_cast<vcl::TCustomListBox*>(control);
    auto* entry = dynamic_cast<vcl::TComponent*>(list->GetItems()->GetObject(index));
    vcl::TCanvas* canvas = list->GetCanvas();
    canvas->FillRect(rect);
    if (!entry)
        return;
    if (dynamic_cast<TxbBarGroup*>(entry))
        canvas->GetFont()->SetStyle({vcl::fsBold});
    canvas->TextOut(rect.Left + 2, rect.Top + 1, entry->GetName());
}

void TxbBarCustomizingForm::lbGroupsMeasureItem(vcl::TWinControl* control, int32_t, int32_t& height) {
    // Two pixels more than the text height give the 1-pixel top margin used when drawing.
    height = TextHeightOf(control->GetFont(), "Qq") + 2;
}

void TxbBarCustomizingForm::lbGroupsEnter(vcl::TObject*) {
    // From now on the move buttons act on the groups list.
    FGroupItemsFocused = false;
    UpdateGroupButtons();
}

void TxbBarCustomizingForm::lbGroupItemsEnter(vcl::TObject*) {
    // From now on the move buttons act on the selected entries of the items list.
    FGroupItemsFocused = true;
    UpdateGroupButtons();
}

namespace {
// Insert and Del press a list's Add and Delete buttons.
void PressForKey(uint16_t& key, vcl::TShiftState shift, vcl::TButton* add, vcl::TButton* remove) {
    // Only unmodified Insert and Delete count.
    if (!shift.Empty() || (key != win::VK_INSERT && key != win::VK_DELETE))
        return;
    vcl::TButton* button = key == win::VK_INSERT ? add : remove;
    // The key is consumed even when the button is disabled.
    key = 0;
    if (button->GetEnabled())
        button->Click();
}
} // namespace

void TxbBarCustomizingForm::lbGroupsKeyDown(vcl::TObject*, uint16_t& key, vcl::TShiftState shift) {
    PressForKey(key, shift, btnGroupAdd, btnGroupDelete);
}

void TxbBarCustomizingForm::lbGroupItemsKeyDown(vcl::TObject*, uint16_t& key, vcl::TShiftState shift) {
    PressForKey(key, shift, btnGroupItemAdd, btnGroupItemDelete);
}

void TxbBarCustomizingForm::btnGroupAddClick(vcl::TObject*) {
    TxbBarGroup* group = nullptr;
    {
        // The raised count stops UpdateGroupButtons mid-change, and the refresh entry points check
        // GetGroupsUpdating, so the calls made while the group is created and named do not refill
        // the lists in between.
        vcl::TSetForScope<int32_t> updating(FGroupsUpdateCount, FGroupsUpdateCount + 1);
        group = FBarManager->CreateGroup();
        vcl::IFormDesigner* designer = Designer();
        // At design time the designer gives a unique name based on "xbBarGroup". Without a
        // designer the name is left empty.
        group->SetName(designer ? designer->UniqueName("xbBarGroup") : std::string());
        RefillGroups();
        // The new group is selected and its (empty) entries list is cleared, so no earlier
        // selection is carried over.
        lbGroups->SetItemIndex(lbGroups->GetItems()->IndexOfObject(group));
        lbGroupItems->GetItems()->Clear();
    }
    UpdateGroupButtons();
    FBarManager->Modified();
    ReportGroupSelection();
}

void TxbBarCustomizingForm::btnGroupDeleteClick(vcl::TObject*) {
    TxbBarGroup* group = SelectedGroup();
    if (!group)
        return;
    const int32_t line = lbGroups->GetItemIndex();
    {
        vcl::TSetForScope<int32_t> updating(FGroupsUpdateCount, FGroupsUpdateCount + 1);
        // The line and the entries are removed from the lists before the group is freed, so
        // neither list still holds it once it is freed.
        lbGroups->GetItems()->Delete(line);
        lbGroupItems->GetItems()->Clear();
        delete group;
        // The selection stays on the same line number, clamped to the new last line, or -1 when no
        // group is left.
        lbGroups->SetItemIndex(std::min(line, lbGroups->GetCount() - 1));
        RefillGroupItems();
    }
    UpdateGroupButtons();
    FBarManager->Modified();
    ReportGroupSelection();
}

void TxbBarCustomizingForm::btnGroupItemAddClick(vcl::TObject*) {
    TxbBarGroup* group = SelectedGroup();
    std::vector<vcl::TComponent*> chosen;
    // Nothing happens without a selected group, or when AddGroupItems returns false.
    if (!group || !AddGroupItems(group, chosen))
        return;
    // A refused entry (a group that would contain itself) stops the adding; what was added stays, selected.
    vcl::TryFinally(
        [&] {
            // Adds in the chosen order, with list refreshes held back until all have been added or
            // one is refused.
            vcl::TSetForScope<int32_t> updating(FGroupsUpdateCount, FGroupsUpdateCount + 1);
            for (vcl::TComponent* component : chosen)
                group->Add(component);
        },
        [&] {
            // However the adding ends, the list is rebuilt and the chosen entries are selected. An
            // entry that was not added has no line, so it stays unselected.
            RefillGroupItems();
            SelectGroupEntries(chosen);
            FBarManager->Modified();
            ReportGroupSelection();
        });
}

void TxbBarCustomizingForm::btnGroupItemDeleteClick(vcl::TObject*) {
    TxbBarGroup* group = SelectedGroup();
    if (!group)
        return;
    vcl::TStrings* lines = lbGroupItems->GetItems();
    const int32_t focus = lbGroupItems->GetItemIndex();
    std::vector<vcl::TComponent*> removed;
    vcl::TComponent* next = nullptr;
    // Collects the selected entries to remove, and as next the first unselected entry at or after
    // the focused line. With no focus (-1) that is the first unselected entry in the list.
    for (int32_t i = 0; i < lines->GetCount(); ++i) {
        auto* entry = static_cast<vcl::TComponent*>(lines->GetObject(i));
        if (lbGroupItems->GetSelected(i))
            removed.push_back(entry);
        else if (i >= focus && !next)
            next = entry;
    }
    if (removed.empty())
        return;
    // Otherwise next is the nearest unselected entry at or above the focused line. Example: A B C
    // D with focus on C and C, D selected gives next = B.
    if (!next)
        for (int32_t i = std::min(focus, lines->GetCount() - 1); i >= 0 && !next; --i)
            if (!lbGroupItems->GetSelected(i))
                next = static_cast<vcl::TComponent*>(lines->GetObject(i));
    {
        vcl::TSetForScope<int32_t> updating(FGroupsUpdateCount, FGroupsUpdateCount + 1);
        for (vcl::TComponent* entry : removed)
            group->Remove(entry);
        // Clearing before the refill makes RefillGroupItems forget the removed selection, so only
        // next is selected afterwards.
        lines->Clear();
        RefillGroupItems();
    }
    // With nothing unselected left, nothing is selected.
    SelectGroupEntries(next ? std::vector<vcl::TComponent*>{next} : std::vector<vcl::TComponent*>{});
    FBarManager->Modified();
    ReportGroupSelection();
}

void TxbBarCustomizingForm::MoveGroupEntries(int32_t delta) {
    if (!FGroupItemsFocused) {
        TxbBarGroup* group = SelectedGroup();
        const int32_t line = lbGroups->GetItemIndex();
        // A group already first or last does not move. SetIndex changes the group's place among
        // the manager's groups, and the list is refilled in that order.
        if (!group || line + delta < 0 || line + delta >= lbGroups->GetCount())
            return;
        group->SetIndex(line + delta);
        RefillGroups();
        FBarManager->Modified();
        return;
    }
    TxbBarGroup* group = SelectedGroup();
    if (!group)
        return;
    vcl::TStrings* lines = lbGroupItems->GetItems();
    std::vector<vcl::TComponent*> entries, moved;
    std::vector<bool> selected;
    for (int32_t i = 0; i < lines->GetCount(); ++i) {
        entries.push_back(static_cast<vcl::TComponent*>(lines->GetObject(i)));
        selected.push_back(lbGroupItems->GetSelected(i));
        if (selected.back())
            moved.push_back(entries.back());
    }
    // The new order of the whole group is worked out from the list as shown, with the selected
    // entries moved as a block.
    const std::vector<vcl::TComponent*> order = OrderAfterMove(entries, selected, delta);
    {
        vcl::TSetForScope<int32_t> updating(FGroupsUpdateCount, FGroupsUpdateCount + 1);
        // Moving order[i] to place i from the front builds the order step by step, because places
        // 0 to i-1 already hold order[0] to order[i-1]. For example, A B C with order B C A moves
        // B to 0 (B A C), then C to 1 (B C A), then A stays at 2.
        for (int32_t i = 0; i < int32_t(order.size()); ++i)
            group->Move(group->IndexOf(order[size_t(i)]), i);
        RefillGroupItems();
    }
    // The moved entries are selected again at their new places, so repeated presses keep moving
    // the same block.
    SelectGroupEntries(moved);
    FBarManager->Modified();
}

void TxbBarCustomizingForm::btnMoveUpClick(vcl::TObject*) { MoveGroupEntries(-1); }

void TxbBarCustomizingForm::btnMoveDownClick(vcl::TObject*) { MoveGroupEntries(1); }

// ---- Refresh entries and registration ----------------------------------------------------------------------

void SelectCustomizingFormItem(TxbBarItem* item, bool force) {
    TxbBarCustomizingForm* form = GetCustomizingForm();
    // Skipped while the form is refreshing, so selecting from the form does not come back into
    // SelectItem.
    if (form && !form->GetRefreshing())
        form->SelectItem(item, force);
}

void RefreshCustomizingFormGroups() {
    TxbBarCustomizingForm* form = GetCustomizingForm();
    // These refresh entry points do nothing while a group change made by the form is still under
    // way. The form refills its own lists afterwards.
    if (form && !form->GetGroupsUpdating())
        form->RefillGroups();
}

void RefreshCustomizingFormGroupItems() {
    TxbBarCustomizingForm* form = GetCustomizingForm();
    if (form && !form->GetGroupsUpdating())
        form->RefillGroupItems();
}

int32_t DragOverCustomizingFormCategories(const TxbBarManager* manager, win::TPoint screen, int32_t itemCategory) {
    TxbBarCustomizingForm* form = GetCustomizingForm();
    // -2 means no answer from the form: there is no form, or it customizes another manager.
    if (!form || form->GetBarManager() != manager)
        return -2;
    vcl::TListBox* list = form->LCategories;
    // The pointer counts as over the list only if the list's window is shown and is the window
    // directly under the screen point.
    const bool over = list->HandleAllocated() && win::IsWindowVisible(list->GetHandle()) &&
                      win::WindowFromPoint(screen) == list->GetHandle();
    const int32_t line = over ? list->ItemAtPos(list->ScreenToClient(screen), true) : -1;
    // The selection shows the line under the pointer. Off the lines it goes back to the line of
    // the item's own category, or -1 if that category has no line.
    const int32_t shown = line >= 0 ? line : form->LineOfCategory(itemCategory);
    if (list->GetItemIndex() != shown)
        list->SetItemIndex(shown);
    // -2 when the pointer is not over the list. Over the list but below the last line gives -1,
    // and over a line gives that line's category.
    if (!over)
        return -2;
    return line >= 0 ? form->CategoryOfLine(line) : -1;
}

void RegisterCustomizingFormDesignClass() {
    using F = TxbBarCustomizingForm;
    // Registers each form field and event handler under its name with the form class. A new field
    // or handler of this form needs its own entry here to be found by that name.
    vcl::DefineFormClass<F, vcl::TForm>()
        .Field("CategoriesPopupButtonPlace", &F::CategoriesPopupButtonPlace)
        .Field("CommandsPopupButtonPlace", &F::CommandsPopupButtonPlace)
        .Field("BarManager1", &F::BarManager1)
        .Field("CategoriesPopupMenu", &F::CategoriesPopupMenu)
        .Field("CommandsPopupMenu", &F::CommandsPopupMenu)
        .Field("CategoriesAdd", &F::CategoriesAdd)
        .Field("CategoriesInsert", &F::CategoriesInsert)
        .Field("CategoriesRename", &F::CategoriesRename)
        .Field("CategoriesVisible", &F::CategoriesVisible)
        .Field("CategoriesItemsVisible", &F::CategoriesItemsVisible)
        .Field("CategoriesDelete", &F::CategoriesDelete)
        .Field("CommandsAdd", &F::CommandsAdd)
        .Field("CommandsDelete", &F::CommandsDelete)
        .Field("CommandsClear", &F::CommandsClear)
        .Field("CommandsMoveUp", &F::CommandsMoveUp)
        .Field("CommandsMoveDown", &F::CommandsMoveDown)
        .Field("CommandsSubMenuEditor", &F::CommandsSubMenuEditor)
        .Field("LAllCommands", &F::LAllCommands)
        .Field("CBShowCommandsWithShortCut", &F::CBShowCommandsWithShortCut)
        .Field("GroupBox1", &F::GroupBox1)
        .Field("GroupBox2", &F::GroupBox2)
        .Field("lbGroups", &F::lbGroups)
        .Field("lbGroupItems", &F::lbGroupItems)
        .Field("btnGroupAdd", &F::btnGroupAdd)
        .Field("btnGroupDelete", &F::btnGroupDelete)
        .Field("btnGroupItemAdd", &F::btnGroupItemAdd)
        .Field("btnGroupItemDelete", &F::btnGroupItemDelete)
        .Field("btnMoveUp", &F::btnMoveUp)
        .Field("btnMoveDown", &F::btnMoveDown)
        .Method("LCategoriesMouseDown", &F::LCategoriesMouseDown)
        .Method("LCategoriesDragOver", &F::LCategoriesDragOver)
        .Method("LCategoriesEndDrag", &F::LCategoriesEndDrag)
        .Method("LCategoriesKeyDown", &F::LCategoriesKeyDown)
        .Method("CategoriesPopupMenuPopup", &F::CategoriesPopupMenuPopup)
        .Method("CategoriesAddClick", &F::CategoriesAddClick)
        .Method("CategoriesInsertClick", &F::CategoriesInsertClick)
        .Method("CategoriesRenameClick", &F::CategoriesRenameClick)
        .Method("CategoriesVisibleClick", &F::CategoriesVisibleClick)
        .Method("CategoriesItemsVisibleChange", &F::CategoriesItemsVisibleChange)
        .Method("CategoriesDeleteClick", &F::CategoriesDeleteClick)
        .Method("CommandsPopupMenuPopup", &F::CommandsPopupMenuPopup)
        .Method("CommandsAddClick", &F::CommandsAddClick)
        .Method("CommandsDeleteClick", &F::CommandsDeleteClick)
        .Method("CommandsClearClick", &F::CommandsClearClick)
        .Method("CommandsMoveUpClick", &F::CommandsMoveUpClick)
        .Method("CommandsMoveDownClick", &F::CommandsMoveDownClick)
        .Method("CommandsSubMenuEditorClick", &F::CommandsSubMenuEditorClick)
        .Method("LAllCommandsClick", &F::LAllCommandsClick)
        .Method("LAllCommandsDrawItem", &F::LAllCommandsDrawItem)
        .Method("CBShowCommandsWithShortCutClick", &F::CBShowCommandsWithShortCutClick)
        .Method("lbGroupsClick", &F::lbGroupsClick)
        .Method("lbGroupItemsClick", &F::lbGroupItemsClick)
        .Method("lbGroupsDrawItem", &F::lbGroupsDrawItem)
        .Method("lbGroupsMeasureItem", &F::lbGroupsMeasureItem)
        .Method("lbGroupsEnter", &F::lbGroupsEnter)
        .Method("lbGroupItemsEnter", &F::lbGroupItemsEnter)
        .Method("lbGroupsKeyDown", &F::lbGroupsKeyDown)
        .Method("lbGroupItemsKeyDown", &F::lbGroupItemsKeyDown)
        .Method("btnGroupAddClick", &F::btnGroupAddClick)
        .Method("btnGroupDeleteClick", &F::btnGroupDeleteClick)
        .Method("btnGroupItemAddClick", &F::btnGroupItemAddClick)
        .Method("btnGroupItemDeleteClick", &F::btnGroupItemDeleteClick)
        .Method("btnMoveUpClick", &F::btnMoveUpClick)
        .Method("btnMoveDownClick", &F::btnMoveDownClick);
}

} // namespace customize
