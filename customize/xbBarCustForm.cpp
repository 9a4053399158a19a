// The customizing form: its construction from the layout, the toolbars, commands and options pages, the
// module routines that open and free it, and the refresh entries the bar model calls.
#include "customize/xbBarCustForm.h"

#include "bars/xbBarCommon.h"
#include "bars/xbBarEdit.h"
#include "bars/xbBarItem.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarSubMenu.h"
#include "bars/xbBars.h"
#include "lookandfeel/lkClasses.h"
#include "lookandfeel/lkControls.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/StringList.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"
#include "platform/win/user/WindowStyles.h"

#include <algorithm>

namespace customize {

using namespace lookandfeel;

namespace {

// The single open customizing form. ShowCustomizingForm creates it, and each path that frees or
// loses the form clears it.
TxbBarCustomizingForm* GCustomizingForm = nullptr;
// Set while the form is being freed through the manager (or its window destroyed from outside).
bool GClosing = false;
// Set while ShowCustomizingForm is making a form. A show request made meanwhile, for example from
// OnShowCustomizingForm, is then ignored rather than creating a second form.
bool GShowing = false;
// The windows the form disabled.
std::vector<win::HWND> GDisabledWindows;
// A form whose window was destroyed from outside waits here to be freed once the destruction has returned:
// a message posted to the module's own window frees it.
TxbBarCustomizingForm* GPendingFree = nullptr;
// The window from AllocateHWnd in InstallCustomizingFormSeam. It receives WM_FREEFORM.
win::HWND GFormUtilityWindow = nullptr;
// A message number private to GFormUtilityWindow, posted by the WM_DESTROY branch of WndProc.
constexpr win::UINT WM_FREEFORM = win::WM_USER + 1;

// GPendingFree is cleared before the delete, so a later WM_FREEFORM or RemoveCustomizingFormSeam
// finds nothing to free. GClosing keeps the destructor from ending customizing again.
void FreePendingForm() {
    TxbBarCustomizingForm* form = GPendingFree;
    GPendingFree = nullptr;
    if (!form)
        return;
    vcl::TSetForScope<bool> closing(GClosing, true);
    delete form;
}

// Only owner windows that are still enabled are disabled and recorded. EnableManagerForms thus
// re-enables exactly these and leaves windows disabled by others as they were.
void DisableManagerForms() {
    bars::TxbBarManagerList* list = bars::BarManagerList();
    for (int32_t i = 0; list && i < list->GetCount(); ++i) {
        vcl::TCustomForm* form = list->GetManager(i)->GetOwnerForm();
        if (!form || !form->HandleAllocated())
            continue;
        win::HWND window = form->GetHandle();
        if (win::IsWindowEnabled(window)) {
            win::EnableWindow(window, false);
            GDisabledWindows.push_back(window);
        }
    }
}

// Must not throw: it runs from the ScopeExit in ShowCustomizingForm and from the destructor.
// Clearing the list makes the second call (FormClose, then the destructor) do nothing.
void EnableManagerForms() noexcept {
    // A window freed meanwhile is left alone.
    for (win::HWND window : GDisabledWindows)
        if (win::IsWindow(window))
            win::EnableWindow(window, true);
    GDisabledWindows.clear();
}

// The width of a text in a font.
int32_t TextWidthIn(vcl::TFont* font, const std::string& text) {
    // A bitmap canvas measures text without needing any window's device context.
    vcl::TBitmap probe;
    probe.GetCanvas()->SetFont(font);
    return probe.GetCanvas()->TextWidth(text);
}

// A placeholder's bounds, parent and tab order go to the control that replaces it; the placeholder goes.
void ReplacePlaceholder(vcl::TWinControl* placeholder, vcl::TWinControl* control) {
    control->SetBounds(placeholder->GetLeft(), placeholder->GetTop(), placeholder->GetWidth(),
                       placeholder->GetHeight());
    control->SetAlign(placeholder->GetAlign());
    control->SetParent(placeholder->GetParent());
    control->SetTabOrder(placeholder->GetTabOrder());
    // The placeholder is deleted here, so the caller must drop its own pointer to it, as the
    // constructor does.
    delete placeholder;
}

} // namespace

TxbBarCustomizingForm* GetCustomizingForm() { return GCustomizingForm; }

// ---- Construction --------------------------------------------------------------------------------------

TxbBarCustomizingForm::TxbBarCustomizingForm(bars::TxbBarManager* manager)
    : vcl::TForm(nullptr), FBarManager(manager) {
    // Loads the layout, which sets the component fields. Everything below relies on them.
    InitInheritedComponent(typeid(TxbBarCustomizingForm));
    // Registers for the manager's free notification, so Notification learns when the manager goes.
    manager->FreeNotification(this);
    // Only the font name and charset come from the manager, not its size.
    GetFont()->SetName(manager->GetFont()->GetName());
    GetFont()->SetCharset(manager->GetFont()->GetCharset());
    SetTexts();
    UpdateHelpButton();

    FBarsListBox = new TCheckListBox(this);
    FBarsListBox->SetBarManager(manager);
    ReplacePlaceholder(BarsListBoxPlace, FBarsListBox);
    BarsListBoxPlace = nullptr;
    FBarsListBox->OnClick = [this](vcl::TObject* s) { UpdateToolbarButtons(s); };
    {
        vcl::TBitmap probe;
        probe.GetCanvas()->SetFont(GetFont());
        // The height of "0" in the form font plus 2 pixels: a height of 13 gives 15-pixel lines.
        FBarsListBox->SetItemHeight(probe.GetCanvas()->TextHeight("0") + 2);
    }
    LabelToolbars->SetFocusControl(FBarsListBox);
    // Reset is hidden at design time and whenever the manager cannot reset.
    BBarReset->SetVisible(!manager->GetDesigning() && manager->CanReset());

    FCommandsListBox = new TCommandsListBox(this);
    FCommandsListBox->SetBarManager(manager);
    // A first colour only; UpdateStyle below sets the colour for the manager's style.
    FCommandsListBox->SetColor(vcl::clBtnFace);
    ReplacePlaceholder(LCommandsPlace, FCommandsListBox);
    LCommandsPlace = nullptr;
    FCommandsListBox->OnClick = [this](vcl::TObject* s) { LCommandsClick(s); };
    LabelCommands->SetFocusControl(FCommandsListBox);
    SetUpDesignMode();

    // The animations: five entries, whatever the layout lists.
    for (vcl::TComboBox* combo : {ComboBoxMenuAnimations, ComboBoxMenuAnimationsEx}) {
        combo->GetItems()->Clear();
        int32_t widest = 0;
        // The position of each entry is the menu-animation value. UpdateOptions uses the value as
        // the index, and ComboBoxMenuAnimationsClick turns the index back into the value.
        for (const char* entry : {"(None)", "Random", "Unfold", "Slide", "Fade"}) {
            const std::string text = GetLocalizedString(entry);
            combo->GetItems()->Add(text);
            widest = std::max(widest, TextWidthIn(GetFont(), text));
        }
        // Room for the arrow and margins: a widest text of 40 pixels makes a 94-pixel combo.
        combo->SetWidth(widest + 54);
    }
    // Each combo is pushed right so it starts at least 10 pixels after its label. A label at 8
    // with width 100 puts the combo at 118 or beyond.
    ComboBoxMenuAnimations->SetLeft(std::max(ComboBoxMenuAnimations->GetLeft(),
                                             LabelMenuAnimations->GetLeft() + LabelMenuAnimations->GetWidth() + 10));
    ComboBoxMenuAnimationsEx->SetLeft(
        std::max(ComboBoxMenuAnimationsEx->GetLeft(), Label1->GetLeft() + Label1->GetWidth() + 10));

    // The wheel reaches the focused control and then its parents up to the form.
    const vcl::TMouseWheelEvent wheel = [this](vcl::TObject*, vcl::TShiftState, int32_t delta, win::TPoint at,
                                               bool& handled) { handled = WheelOverList(delta, at); };
    // The form and each list share one handler. WheelOverList decides whether the list under the
    // pointer scrolls.
    OnMouseWheel = wheel;
    for (vcl::TControl* list : std::initializer_list<vcl::TControl*>{FBarsListBox, FCommandsListBox, LCategories})
        list->OnMouseWheel = wheel;

    // The last two pages exist only at design time.
    TabSheet4->SetTabVisible(manager->GetDesigning());
    TabSheet5->SetTabVisible(manager->GetDesigning());
    PageControl->SetActivePage(TabSheet1);
    // Categories must be filled before LCategoriesClick, which fills the commands of the first
    // category.
    FillBars();
    FillCategories();
    LCategoriesClick(this);
    UpdateStyle();
    UpdateOptions();
    RefillAllCommands();
    RefillGroups();
}

void TxbBarCustomizingForm::SetTexts() {
    SetCaption(GetLocalizedString("Customize"));
    TabSheet1->SetCaption(GetLocalizedString(" Toolbars "));
    TabSheet2->SetCaption(GetLocalizedString(" Commands "));
    TabSheet3->SetCaption(GetLocalizedString(" Options "));
    TabSheet4->SetCaption(GetLocalizedString(" All commands "));
    BClose->SetCaption(GetLocalizedString("Close"));
    // The button fits its caption in the manager's font, plus 49 pixels, and sits 6 pixels from
    // the bottom panel's right edge. A 30-pixel caption gives width 79, and on a 400-pixel panel a
    // left of 315.
    BClose->SetWidth(TextWidthIn(FBarManager->GetFont(), vcl::RemoveAccelChars(BClose->GetCaption())) + 49);
    BClose->SetLeft(PBottom->GetWidth() - 6 - BClose->GetWidth());
    LabelToolbars->SetCaption(GetLocalizedString("Toolb&ars:"));
    BBarNew->SetCaption(GetLocalizedString("&New..."));
    BBarRename->SetCaption(GetLocalizedString("R&ename..."));
    BBarDelete->SetCaption(GetLocalizedString("&Delete"));
    BBarReset->SetCaption(GetLocalizedString("&Reset..."));
    LabelCategories->SetCaption(GetLocalizedString("Cate&gories:"));
    LabelCommands->SetCaption(GetLocalizedString("Comman&ds:"));
    LabelDescription->SetCaption(GetLocalizedString("Description  "));
    // Only the set of option controls that UpdateOptions makes visible gets its texts.
    if (FBarManager->IsNonStandardStyle()) {
        Label3->SetCaption(GetLocalizedString("Personalized Menus and Toolbars  "));
        CBMenusShowRecentItemsFirst->SetCaption(GetLocalizedString("Me&nus show recently used commands first"));
        CBShowFullMenusAfterDelay->SetCaption(GetLocalizedString("Show f&ull menus after a short delay"));
        BResetUsageData->SetCaption(GetLocalizedString("&Reset my usage data"));
        // Fitted to the caption plus 17 pixels.
        BResetUsageData->SetWidth(TextWidthIn(GetFont(), vcl::RemoveAccelChars(BResetUsageData->GetCaption())) + 17);
        Label2->SetCaption(GetLocalizedString("Other  "));
        CBLargeIconsEx->SetCaption(GetLocalizedString("&Large icons"));
        CBHint1Ex->SetCaption(GetLocalizedString("Show Tool&Tips on toolbars"));
        CBHint2Ex->SetCaption(GetLocalizedString("Show s&hortcut keys in ToolTips"));
        Label1->SetCaption(GetLocalizedString("&Menu animations:"));
    } else {
        CBLargeIcons->SetCaption(GetLocalizedString("&Large icons"));
        CBHint1->SetCaption(GetLocalizedString("Show Tool&Tips on toolbars"));
        CBHint2->SetCaption(GetLocalizedString("Show s&hortcut keys in ToolTips"));
        LabelMenuAnimations->SetCaption(GetLocalizedString("&Menu animations:"));
    }
}

TxbBarCustomizingForm::~TxbBarCustomizingForm() {
    // A handler that freed the form finds it gone, and so do the handlers its going runs.
    ClearObjectLinks();
    if (GCustomizingForm == this)
        GCustomizingForm = nullptr;
    // The form's own manager goes before the window: the bars' hooks look at every manager's form.
    FreeOwnManager();
    // With the manager gone, manager is null and nothing below touches it.
    bars::TxbBarManager* manager = FManagerGone ? nullptr : FBarManager;
    // GClosing is set around SetCustomizing(false). If that leads back to
    // ShowCustomizingForm(manager, false), the call returns at once instead of freeing the form a
    // second time.
    if (!GClosing && manager) {
        vcl::TSetForScope<bool> closing(GClosing, true);
        if (!manager->IsDestroying())
            manager->SetCustomizing(false);
    }
    // The sub-menu editor closes with the form.
    if (TxbBarSubMenuEditor* editor = GetSubMenuEditor())
        editor->Free();
    // Runs even when FormClose did not, as when the form is freed through ShowCustomizingForm or
    // Notification.
    EnableManagerForms();
    if (!manager || manager->IsDestroying())
        return;
    // At design time the designer selects the manager again.
    if (vcl::IFormDesigner* designer = Designer())
        designer->SelectComponent(manager);
    if (manager->OnHideCustomizingForm)
        manager->OnHideCustomizingForm(manager);
}

// The window styles are set outright, replacing those the base class chose.
void TxbBarCustomizingForm::CreateParams(vcl::TCreateParams& params) {
    vcl::TForm::CreateParams(params);
    params.Style = 0x84C80000;
    params.ExStyle = 0x101;
    params.WindowClassStyle = 0x820;
    if (FManagerGone)
        return;
    // The form's window is owned by the manager's owner form when that form has a window.
    if (vcl::TCustomForm* owner = FBarManager->GetOwnerForm(); owner && owner->HandleAllocated())
        params.WndParent = owner->GetHandle();
}

// ---- Window --------------------------------------------------------------------------------------------

bool TxbBarCustomizingForm::WheelOverList(int32_t wheelDelta, win::TPoint screen) {
    // Takes the list under the pointer, not the focused control. A focused list is left to its
    // default wheel handling, so false is returned for it.
    auto* list = dynamic_cast<vcl::TCustomListBox*>(vcl::TWinControl::FindControl(win::WindowFromPoint(screen)));
    if (!list || list->Focused() || !list->HandleAllocated())
        return false;
    // A positive delta (wheel away from the user) scrolls up.
    const win::WPARAM code = wheelDelta > 0 ? win::SB_LINEUP : win::SB_LINEDOWN;
    // Without a Mouse object, 3 lines are used.
    int32_t lines = vcl::Mouse ? vcl::Mouse->GetWheelScrollLines() : 3;
    if (lines < 1) {
        // The page setting: a page of lines.
        const int32_t itemHeight = std::max(1, list->GetItemHeight());
        // A page is the client height divided by the item height, with at least 1 line. A
        // 150-pixel client and 15-pixel items give 10 lines.
        lines = std::max(1, list->GetClientHeight() / itemHeight);
    }
    // One WM_VSCROLL per line: a wheel setting of 3 sends three line-scroll messages.
    for (int32_t i = 0; i < lines; ++i)
        win::SendMessage(list->GetHandle(), win::WM_VSCROLL, code, 0);
    return true;
}

void TxbBarCustomizingForm::WndProc(vcl::TMessage& message) {
    switch (message.Msg) {
    case win::WM_ACTIVATE: {
        // With the manager gone, FBarManager is not touched and the message takes the default
        // path.
        if (FManagerGone)
            break;
        vcl::TCustomForm* owner = FBarManager->GetOwnerForm();
        const auto other = reinterpret_cast<win::HWND>(message.LParam);
        vcl::TForm::WndProc(message);
        // The owner form receives the same activation message, except when the other window in the
        // activation is the owner, which gets its own.
        if (owner && owner->HandleAllocated() && other != owner->GetHandle())
            win::SendMessage(owner->GetHandle(), win::WM_ACTIVATE, message.WParam, message.LParam);
        // On activation the current page is refreshed, since bars may have changed while the form
        // was inactive.
        if (win::LOWORD(message.WParam) != win::WA_INACTIVE && PageControl)
            PageControlChange(this);
        return;
    }
    case win::WM_DESTROY:
        vcl::TForm::WndProc(message);
        // GClosing or csDestroying means the form is being freed by this module, so only an
        // outside destruction reaches the branch.
        if (!GClosing && !(GetComponentState().Contains(vcl::csDestroying))) {
            // Destroyed from outside (the owner form going): customizing ends without freeing the form inside
            // its own window procedure; it is freed once the message has returned.
            vcl::TSetForScope<bool> closing(GClosing, true);
            // GClosing stops this call from freeing the form inside its own window procedure. The
            // form is freed later by FreePendingForm through WM_FREEFORM.
            FBarManager->SetCustomizing(false);
            if (GCustomizingForm == this)
                GCustomizingForm = nullptr;
            GPendingFree = this;
            win::PostMessage(GFormUtilityWindow, WM_FREEFORM, 0, 0);
        }
        return;
    default: break;
    }
    vcl::TForm::WndProc(message);
}

void TxbBarCustomizingForm::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    vcl::TForm::Notification(component, operation);
    // Only the first removal notice for the form's own manager is acted on.
    if (operation != vcl::opRemove || component != FBarManager || FManagerGone)
        return;
    // The manager is being freed (with its owner form, or alone by a designer): the form goes now, touching
    // it no more, also when it was waiting to be freed after its window was destroyed.
    FManagerGone = true;
    // A form waiting in GPendingFree is freed here instead, so FreePendingForm must not see it.
    if (GPendingFree == this)
        GPendingFree = nullptr;
    if (GCustomizingForm == this)
        GCustomizingForm = nullptr;
    // A form already being destroyed only records the loss: FManagerGone makes its destructor
    // leave the manager alone.
    if (GetComponentState().Contains(vcl::csDestroying))
        return;
    // GClosing keeps the destructor from calling back into the manager while it is being freed.
    vcl::TSetForScope<bool> closing(GClosing, true);
    delete this;
}

// The form follows its owner's showing and hiding. SW_SHOWNA shows it without taking activation.
void TxbBarCustomizingForm::FollowOwnerVisibility(const win::WINDOWPOS& windowPos) {
    if (windowPos.flags & win::SWP_SHOWWINDOW)
        win::ShowWindow(GetHandle(), win::SW_SHOWNA);
    else if (windowPos.flags & win::SWP_HIDEWINDOW)
        win::ShowWindow(GetHandle(), win::SW_HIDE);
}

void TxbBarCustomizingForm::FormClose(vcl::TObject*, vcl::TCloseAction& action) {
    EnableManagerForms();
    // The framework frees the form after closing, and its destructor then runs.
    action = vcl::caFree;
}

void TxbBarCustomizingForm::BCloseClick(vcl::TObject*) { Close(); }

// At design time help does nothing. Otherwise the manager's event runs, and then the help context
// is shown if it is not 0.
void TxbBarCustomizingForm::BHelpClick(vcl::TObject*) {
    if (FBarManager->GetDesigning())
        return;
    FBarManager->DoHelpButtonClick();
    if (FBarManager->GetHelpContext() != 0)
        vcl::Application->HelpContext(FBarManager->GetHelpContext());
}

// The toolbar buttons are refreshed on the first page. The other pages need a refresh only at
// design time.
void TxbBarCustomizingForm::PageControlChange(vcl::TObject*) {
    if (PageControl->GetActivePage() == TabSheet1)
        UpdateToolbarButtons(this);
    else if (FBarManager->GetDesigning())
        DesignPageChanged();
}

// ---- Toolbars page -------------------------------------------------------------------------------------

void TxbBarCustomizingForm::FillBars() {
    FBarsListBox->GetItems()->Clear();
    int32_t first = -1;
    bars::TxbBars* list = FBarManager->GetBars();
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        bars::TxbBar* bar = list->GetItem(i);
        // Hidden bars are listed only at design time.
        if (bar->GetHidden() && !FBarManager->GetDesigning())
            continue;
        const int32_t line = FBarsListBox->GetItems()->AddObject(bar->GetCaption(), bar);
        // The first visible bar is selected. With none visible the index stays -1, nothing is
        // selected and the buttons are disabled.
        if (first < 0 && bar->GetVisible())
            first = line;
    }
    FBarsListBox->SetItemIndex(first);
    UpdateToolbarButtons(this);
}

bars::TxbBar* TxbBarCustomizingForm::SelectedBar() { return FBarsListBox->GetBar(FBarsListBox->GetItemIndex()); }

void TxbBarCustomizingForm::UpdateToolbarButtons(vcl::TObject*) {
    // Without a selected line there is nothing to rename, delete or reset.
    bars::TxbBar* bar = SelectedBar();
    const bool designing = FBarManager->GetDesigning();
    // Rename is allowed at design time or when the bar is not loaded, and delete at design time or
    // when the bar can close.
    BBarRename->SetEnabled(bar && (designing || !bar->IsLoaded()));
    BBarDelete->SetEnabled(bar && (designing || bar->CanClose()));
    BBarReset->SetEnabled(bar && bar->CanReset());
}

void TxbBarCustomizingForm::BBarNewClick(vcl::TObject*) {
    // The suggested name is made unique among the bars, starting from the localized "Custom ".
    std::string name = FBarManager->GetBars()->MakeUniqueName(GetLocalizedString("Custom "));
    if (!ShowNameDialog(name, false, 0, nullptr, FBarManager))
        return;
    bars::TxbBar* bar = FBarManager->GetBars()->Add();
    bar->SetCaption(name);
    bar->SetDockingStyle(bars::dsNone);
    // The new bar floats 50 pixels left of the form. If that falls left of the monitor's work
    // area, it floats 10 pixels right of the form instead, with top held inside the work area.
    // With the form at left 30 and the work area at 0, 30 − 50 = −20, so left becomes 30 + width +
    // 10.
    win::TRect work{};
    GetMonitorWorkArea(win::TPoint{GetLeft(), GetTop()}, work);
    int32_t left = GetLeft() - 50;
    if (left < work.Left)
        left = GetLeft() + GetWidth() + 10;
    int32_t top = GetTop();
    if (top < work.Top)
        top = work.Top + 10;
    bar->SetFloatLeft(left);
    bar->SetFloatTop(top);
    bar->SetVisible(true);
    // The new bar's line is appended and selected.
    FBarsListBox->SetItemIndex(FBarsListBox->GetItems()->AddObject(bar->GetCaption(), bar));
    UpdateToolbarButtons(this);
}

void TxbBarCustomizingForm::BBarRenameClick(vcl::TObject*) {
    bars::TxbBar* bar = SelectedBar();
    if (!bar)
        return;
    std::string name = bar->GetCaption();
    if (!ShowNameDialog(name, false, 1, bar, FBarManager))
        return;
    // The index is read before SetCaption, which may report back and rewrite the line.
    const int32_t index = FBarsListBox->GetItemIndex();
    // The bar tells the form of its new caption (UpdateCustomizingFormBar).
    bar->SetCaption(name);
    // The line gets the caption the bar actually holds, which is compared rather than assumed to
    // be the typed name.
    if (FBarsListBox->GetItems()->Get(index) != bar->GetCaption())
        FBarsListBox->GetItems()->Put(index, bar->GetCaption());
    FBarsListBox->SetItemIndex(index);
}

void TxbBarCustomizingForm::BBarDeleteClick(vcl::TObject*) {
    const int32_t index = FBarsListBox->GetItemIndex();
    bars::TxbBar* bar = SelectedBar();
    if (!bar)
        return;
    const std::string question =
        LocalizedWithName(sxbBarDeleteToolbarQuestion, FBarsListBox->GetItems()->Get(index));
    if (vcl::Application->MessageBox(question, vcl::Application->GetTitle(), 49) != vcl::mrOk)
        return;
    // The line goes first, so if deleting the bar reports back through RemoveCustomizingFormBar,
    // it finds nothing. The selection stays at the same index or moves to the new last line:
    // deleting index 2 of 3 selects 1, and deleting the only line gives -1.
    FBarsListBox->GetItems()->Delete(index);
    FBarsListBox->SetItemIndex(std::min(index, FBarsListBox->GetCount() - 1));
    bar->SetIndex(FBarManager->GetBars()->GetCount() - 1);
    delete bar;
    UpdateToolbarButtons(this);
}

void TxbBarCustomizingForm::BBarResetClick(vcl::TObject*) {
    if (bars::TxbBar* bar = SelectedBar())
        bar->ConfirmReset();
}

// ---- Commands page -------------------------------------------------------------------------------------

void TxbBarCustomizingForm::FillCategories() {
    LCategories->GetItems()->Clear();
    vcl::TStrings* categories = FBarManager->GetCategories();
    // Hidden categories are listed only at design time. A line's index therefore need not equal
    // the category's index, and GetVisibleCategoryIndex maps between them.
    for (int32_t i = 0; i < categories->GetCount(); ++i)
        if (FBarManager->GetDesigning() || FBarManager->GetCategoryVisible(i))
            LCategories->GetItems()->Add(categories->Get(i));
    if (LCategories->GetCount() > 0)
        LCategories->SetItemIndex(0);
}

void TxbBarCustomizingForm::RefillCommands() {
    FCommandsListBox->GetItems()->Clear();
    const int32_t category = FBarManager->GetVisibleCategoryIndex(LCategories->GetItemIndex());
    std::vector<bars::TxbBarItem*> items;
    // With no category selected the index is negative and the command list stays empty.
    if (category >= 0)
        FBarManager->GetCategoryUserItems(category, items);
    for (bars::TxbBarItem* item : items)
        FCommandsListBox->GetItems()->AddObject(item->GetCaption(), item);
}

void TxbBarCustomizingForm::LCategoriesClick(vcl::TObject*) {
    if (FBarManager->GetDesigning())
        ReportSelection(nullptr);
    RefillCommands();
    DescriptionLabel->SetCaption("");
}

void TxbBarCustomizingForm::LCommandsClick(vcl::TObject*) {
    // Clears the manager's selected item control before showing the command's description.
    FBarManager->SetSelectedItemControl(nullptr);
    bars::TxbBarItem* item = FCommandsListBox->GetCommand(FCommandsListBox->GetItemIndex());
    if (FBarManager->GetDesigning())
        ReportSelection(item);
    DescriptionLabel->SetCaption(item ? item->GetDescription() : std::string());
    // The description is painted at once rather than on the next paint cycle.
    if (DescriptionLabel->GetParent() && DescriptionLabel->GetParent()->HandleAllocated())
        win::UpdateWindow(DescriptionLabel->GetParent()->GetHandle());
}

// ---- Style and options ---------------------------------------------------------------------------------

void TxbBarCustomizingForm::UpdateStyle() {
    BarManager1->SetStyle(FBarManager->GetStyle());
    BarManager1->SetLookAndFeel(FBarManager->GetLookAndFeel());
    // The flat style gets the window colour; other styles get button face.
    FCommandsListBox->SetColor(FBarManager->GetEffectiveStyle() == bars::bmsFlat ? vcl::clWindow : vcl::clBtnFace);
    FCommandsListBox->SetPainter(CustomizingFormPainterFor(FBarManager->GetPainterClass()));
}

void TxbBarCustomizingForm::UpdateHelpButton() {
    BHelp->GetGlyph()->Assign(FBarManager->GetHelpButtonGlyph());
    BHelp->SetVisible(FBarManager->GetShowHelpButton());
}

void TxbBarCustomizingForm::UpdateOptions() {
    // FRefreshing holds for the whole update, so the click handlers fired by SetChecked and
    // SetItemIndex do not write the values back to the manager.
    vcl::TSetForScope<bool> refreshing(FRefreshing, true);
    const bool enhanced = FBarManager->IsNonStandardStyle();
    EnhancedOptionsPanel->SetVisible(enhanced);
    StandardOptionsPanel->SetVisible(!enhanced);
    // Both sets of option controls are loaded, though only one panel is visible.
    CBMenusShowRecentItemsFirst->SetChecked(FBarManager->GetMenusShowRecentItemsFirst());
    CBShowFullMenusAfterDelay->SetChecked(FBarManager->GetShowFullMenusAfterDelay());
    // Showing full menus after a delay can be changed only while recent commands are shown first.
    CBShowFullMenusAfterDelay->SetEnabled(CBMenusShowRecentItemsFirst->GetChecked());
    CBLargeIcons->SetChecked(FBarManager->GetLargeIcons());
    CBLargeIconsEx->SetChecked(FBarManager->GetLargeIcons());
    CBHint1->SetChecked(FBarManager->GetShowHint());
    CBHint1Ex->SetChecked(FBarManager->GetShowHint());
    CBHint2->SetChecked(FBarManager->GetShowShortCutInHint());
    CBHint2Ex->SetChecked(FBarManager->GetShowShortCutInHint());
    // Showing shortcuts in tooltips can be changed only while tooltips are shown.
    CBHint2Ex->SetEnabled(CBHint1Ex->GetChecked());
    ComboBoxMenuAnimations->SetItemIndex(int32_t(FBarManager->GetMenuAnimations()));
    ComboBoxMenuAnimationsEx->SetItemIndex(int32_t(FBarManager->GetMenuAnimations()));
}

void TxbBarCustomizingForm::CBMenusShowRecentItemsFirstClick(vcl::TObject*) {
    CBShowFullMenusAfterDelay->SetEnabled(CBMenusShowRecentItemsFirst->GetChecked());
    // The enabled state follows even during a refresh; only the write to the manager is skipped.
    if (!FRefreshing)
        FBarManager->SetMenusShowRecentItemsFirst(CBMenusShowRecentItemsFirst->GetChecked());
}

void TxbBarCustomizingForm::CBShowFullMenusAfterDelayClick(vcl::TObject*) {
    if (!FRefreshing)
        FBarManager->SetShowFullMenusAfterDelay(CBShowFullMenusAfterDelay->GetChecked());
}

void TxbBarCustomizingForm::BResetUsageDataClick(vcl::TObject*) { FBarManager->ConfirmResetUsageData(); }

void TxbBarCustomizingForm::CBLargeIconsClick(vcl::TObject* sender) {
    // The handler reads the sender, so it serves either check box of a standard/enhanced pair.
    if (auto* box = dynamic_cast<vcl::TCheckBox*>(sender); box && !FRefreshing)
        FBarManager->SetLargeIcons(box->GetChecked());
}

void TxbBarCustomizingForm::CBHint1Click(vcl::TObject* sender) {
    if (auto* box = dynamic_cast<vcl::TCheckBox*>(sender); box && !FRefreshing)
        FBarManager->SetShowHint(box->GetChecked());
}

// Keeps the shortcut box's enabled state with the tooltip box, then stores the setting like
// CBHint1Click.
void TxbBarCustomizingForm::CBHint1ExClick(vcl::TObject* sender) {
    CBHint2Ex->SetEnabled(CBHint1Ex->GetChecked());
    CBHint1Click(sender);
}

void TxbBarCustomizingForm::CBHint2Click(vcl::TObject* sender) {
    if (auto* box = dynamic_cast<vcl::TCheckBox*>(sender); box && !FRefreshing)
        FBarManager->SetShowShortCutInHint(box->GetChecked());
}

void TxbBarCustomizingForm::ComboBoxMenuAnimationsClick(vcl::TObject* sender) {
    auto* combo = dynamic_cast<vcl::TComboBox*>(sender);
    // A combo with no selection (-1) changes nothing.
    if (!combo || FRefreshing || combo->GetItemIndex() < 0)
        return;
    FBarManager->SetMenuAnimations(bars::TxbBarMenuAnimations(combo->GetItemIndex()));
}

// ---- Module routines -----------------------------------------------------------------------------------

void ShowCustomizingForm(bars::TxbBarManager* manager, bool show) {
    if (!show) {
        // Hiding does nothing while a close is already running or when no form is open.
        if (GClosing || !GCustomizingForm)
            return;
        vcl::TSetForScope<bool> closing(GClosing, true);
        EnableManagerForms();
        TxbBarCustomizingForm* form = GCustomizingForm;
        // GCustomizingForm is cleared before the delete, and GClosing is set. The destructor
        // therefore neither finds itself registered nor ends customizing again.
        GCustomizingForm = nullptr;
        delete form;
        return;
    }
    // One form at a time. GShowing also blocks a show request made while this one is still
    // running.
    if (GCustomizingForm || GShowing || !manager)
        return;
    RegisterCustomizingFormClasses();
    vcl::TSetForScope<bool> showing(GShowing, true);
    if (manager->OnShowCustomizingForm)
        manager->OnShowCustomizingForm(manager);
    DisableManagerForms();
    // When the form cannot be made the forms are enabled again and the failure passes on.
    vcl::ScopeExit enableAgain([]() noexcept { EnableManagerForms(); });
    // At design time the manager's customizing flag is left unchanged.
    if (!manager->GetDesigning())
        manager->SetCustomizing(true);
    GCustomizingForm = new TxbBarCustomizingForm(manager);
    enableAgain.Dismiss();
    GCustomizingForm->Show();
}

void RefreshCustomizingFormStyle() {
    if (TxbBarCustomizingForm* form = GCustomizingForm) {
        form->RefillCommands();
        form->UpdateOptions();
        form->UpdateStyle();
    }
}

void UpdateCustomizingFormHelpButton() {
    if (GCustomizingForm)
        GCustomizingForm->UpdateHelpButton();
}

void RemoveCustomizingFormBar(bars::TxbBar* bar) {
    if (!GCustomizingForm)
        return;
    TCheckListBox* list = GCustomizingForm->GetBarsListBox();
    // A bar with no line (a hidden bar outside design time) is ignored.
    const int32_t index = list->GetItems()->IndexOfObject(bar);
    if (index >= 0)
        list->GetItems()->Delete(index);
}

void UpdateCustomizingFormBar(bars::TxbBar* bar) {
    if (!GCustomizingForm)
        return;
    TCheckListBox* list = GCustomizingForm->GetBarsListBox();
    const int32_t index = list->GetItems()->IndexOfObject(bar);
    if (index < 0)
        return;
    // The selection is read before the line is rewritten and set again after it.
    if (list->GetItems()->Get(index) != bar->GetCaption()) {
        const int32_t selected = list->GetItemIndex();
        list->GetItems()->Put(index, bar->GetCaption());
        list->SetItemIndex(selected);
    }
    GCustomizingForm->UpdateToolbarButtons(list);
    // Redraws the bar's line so its check reflects the bar's state.
    list->RepaintCheck(index);
}

void TxbBarCustomizingForm::RefreshCommands() {
    // FRefreshing stops a nested refresh started from LCommandsClick from running it again.
    if (FRefreshing)
        return;
    FCommandsListBox->Invalidate();
    vcl::TSetForScope<bool> refreshing(FRefreshing, true);
    LCommandsClick(this);
    UpdateCommandWidths();
}

void RefreshCustomizingFormCommands() {
    if (GCustomizingForm)
        GCustomizingForm->RefreshCommands();
}

void UpdateCustomizingFormCommandWidths() {
    if (GCustomizingForm)
        GCustomizingForm->UpdateCommandWidths();
}

void RefreshCustomizingFormItems() {
    TxbBarCustomizingForm* form = GCustomizingForm;
    if (!form)
        return;
    // While the form is deleting commands, the command list keeps its lines and the design page is
    // not refreshed. The full command list is refilled either way.
    const bool deleting = form->GetDeletingCommands();
    if (!deleting) {
        TCommandsListBox* list = form->GetCommandsListBox();
        const int32_t index = list->GetItemIndex();
        form->RefillCommands();
        // The selection keeps its index, limited to the last line: index 5 with 4 lines becomes 3.
        list->SetItemIndex(std::min(index, list->GetCount() - 1));
    }
    form->RefillAllCommands();
    if (!deleting && form->PageControl->GetActivePage() == form->TabSheet4)
        form->PageControlChange(form);
}

void UpdateCustomizingFormOptions() {
    if (GCustomizingForm)
        GCustomizingForm->UpdateOptions();
}

void RefreshCustomizingFormItemCategory(bars::TxbBarItem* item) {
    if (!GCustomizingForm || !item)
        return;
    TxbBarCustomizingForm* form = GCustomizingForm;
    bars::TxbBarManager* manager = form->GetBarManager();
    // Refills only when the item's category is the one shown.
    if (manager->GetVisibleCategoryIndex(form->LCategories->GetItemIndex()) == item->GetCategory())
        form->RefillCommands();
}

// ---- Registration --------------------------------------------------------------------------------------

void RegisterCustomizingFormClass() {
    using F = TxbBarCustomizingForm;
    // Registers each layout name with its member field or handler, so loading the layout sets the
    // fields and connects the events by name.
    vcl::DefineFormClass<F, vcl::TForm>()
        .Field("PBottom", &F::PBottom)
        .Field("PLeft", &F::PLeft)
        .Field("PRight", &F::PRight)
        .Field("PTop", &F::PTop)
        .Field("BHelp", &F::BHelp)
        .Field("BClose", &F::BClose)
        .Field("PageControl", &F::PageControl)
        .Field("TabSheet1", &F::TabSheet1)
        .Field("TabSheet2", &F::TabSheet2)
        .Field("TabSheet3", &F::TabSheet3)
        .Field("TabSheet4", &F::TabSheet4)
        .Field("TabSheet5", &F::TabSheet5)
        .Field("LabelToolbars", &F::LabelToolbars)
        .Field("LabelCategories", &F::LabelCategories)
        .Field("LabelCommands", &F::LabelCommands)
        .Field("LabelDescription", &F::LabelDescription)
        .Field("DescriptionLabel", &F::DescriptionLabel)
        .Field("LabelMenuAnimations", &F::LabelMenuAnimations)
        .Field("Label1", &F::Label1)
        .Field("Label2", &F::Label2)
        .Field("Label3", &F::Label3)
        .Field("BarsListBoxPlace", &F::BarsListBoxPlace)
        .Field("LCategories", &F::LCategories)
        .Field("LCommandsPlace", &F::LCommandsPlace)
        .Field("BBarNew", &F::BBarNew)
        .Field("BBarRename", &F::BBarRename)
        .Field("BBarDelete", &F::BBarDelete)
        .Field("BBarReset", &F::BBarReset)
        .Field("BResetUsageData", &F::BResetUsageData)
        .Field("PCommandsTop", &F::PCommandsTop)
        .Field("PCommandsClient", &F::PCommandsClient)
        .Field("PDescription", &F::PDescription)
        .Field("StandardOptionsPanel", &F::StandardOptionsPanel)
        .Field("EnhancedOptionsPanel", &F::EnhancedOptionsPanel)
        .Field("Bevel1", &F::Bevel1)
        .Field("Bevel2", &F::Bevel2)
        .Field("Bevel3", &F::Bevel3)
        .Field("CBLargeIcons", &F::CBLargeIcons)
        .Field("CBHint1", &F::CBHint1)
        .Field("CBHint2", &F::CBHint2)
        .Field("CBMenusShowRecentItemsFirst", &F::CBMenusShowRecentItemsFirst)
        .Field("CBShowFullMenusAfterDelay", &F::CBShowFullMenusAfterDelay)
        .Field("CBLargeIconsEx", &F::CBLargeIconsEx)
        .Field("CBHint1Ex", &F::CBHint1Ex)
        .Field("CBHint2Ex", &F::CBHint2Ex)
        .Field("ComboBoxMenuAnimations", &F::ComboBoxMenuAnimations)
        .Field("ComboBoxMenuAnimationsEx", &F::ComboBoxMenuAnimationsEx)
        .Method("FormClose", &F::FormClose)
        .Method("BCloseClick", &F::BCloseClick)
        .Method("BHelpClick", &F::BHelpClick)
        .Method("PageControlChange", &F::PageControlChange)
        .Method("BBarNewClick", &F::BBarNewClick)
        .Method("BBarRenameClick", &F::BBarRenameClick)
        .Method("BBarDeleteClick", &F::BBarDeleteClick)
        .Method("BBarResetClick", &F::BBarResetClick)
        .Method("LCategoriesClick", &F::LCategoriesClick)
        .Method("CBMenusShowRecentItemsFirstClick", &F::CBMenusShowRecentItemsFirstClick)
        .Method("CBShowFullMenusAfterDelayClick", &F::CBShowFullMenusAfterDelayClick)
        .Method("BResetUsageDataClick", &F::BResetUsageDataClick)
        .Method("CBLargeIconsClick", &F::CBLargeIconsClick)
        .Method("CBHint1Click", &F::CBHint1Click)
        .Method("CBHint1ExClick", &F::CBHint1ExClick)
        .Method("CBHint2Click", &F::CBHint2Click)
        .Method("ComboBoxMenuAnimationsClick", &F::ComboBoxMenuAnimationsClick);
    RegisterCustomizingFormDesignClass();
    // Made for a manager only, never by a reader.
    vcl::RegisterClass("TxbBarCustomizingForm", [](vcl::TComponent*) -> vcl::TPersistent* { return nullptr; },
                       typeid(F));
}

// The bar code reaches the form only through these functions, each of which does nothing or
// returns null when no form or editor is open.
void InstallCustomizingFormSeam() {
    bars::TxbCustomizingFormSeam seam;
    seam.CustomizingFormWindow = [](const bars::TxbBarManager* manager) -> win::HWND {
        TxbBarCustomizingForm* form = GCustomizingForm;
        // A window is returned only for the form of the asked manager, and only once it has a
        // handle.
        return form && form->GetBarManager() == manager && form->HandleAllocated() ? form->GetHandle() : nullptr;
    };
    seam.CustomizingFormExists = [] { return GCustomizingForm != nullptr; };
    seam.SubMenuEditorWindow = []() -> win::HWND {
        TxbBarSubMenuEditor* editor = GetSubMenuEditor();
        return editor && editor->HandleAllocated() ? editor->GetHandle() : nullptr;
    };
    seam.FreeSubMenuEditorMenu = [](bars::TCustomxbBarControl* window) {
        TxbBarSubMenuEditor* editor = GetSubMenuEditor();
        // True only when the window is the editor's own menu, which the editor then closes while
        // keeping its width.
        if (!editor || !window || editor->GetMenuWindow() != window)
            return false;
        editor->CloseMenu();
        return true;
    };
    seam.CustomizingChanged = [](bars::TxbBarManager* manager, bool customizing) {
        // At design time a change of the customizing state neither opens nor closes the form.
        if (!manager->GetDesigning())
            ShowCustomizingForm(manager, customizing);
    };
    seam.RefreshStyle = &RefreshCustomizingFormStyle;
    seam.UpdateHelpButton = &UpdateCustomizingFormHelpButton;
    seam.RefreshCommands = &RefreshCustomizingFormCommands;
    seam.UpdateCommandWidths = &UpdateCustomizingFormCommandWidths;
    seam.RefreshItems = &RefreshCustomizingFormItems;
    seam.UpdateOptions = &UpdateCustomizingFormOptions;
    seam.RemoveBar = &RemoveCustomizingFormBar;
    seam.UpdateBar = &UpdateCustomizingFormBar;
    seam.RefreshItemCategory = &RefreshCustomizingFormItemCategory;
    seam.SelectItem = &SelectCustomizingFormItem;
    seam.RefreshGroups = &RefreshCustomizingFormGroups;
    seam.DragOverCategories = &DragOverCustomizingFormCategories;
    seam.RefreshGroupItems = &RefreshCustomizingFormGroupItems;
    seam.FollowOwnerVisibility = [](const win::WINDOWPOS& pos) {
        if (GCustomizingForm && GCustomizingForm->HandleAllocated())
            GCustomizingForm->FollowOwnerVisibility(pos);
    };
    bars::SetCustomizingFormSeam(std::move(seam));
    // The utility window is made once. It frees the pending form on WM_FREEFORM and passes every
    // other message to the default window procedure.
    if (!GFormUtilityWindow)
        GFormUtilityWindow = vcl::AllocateHWnd([](vcl::TMessage& m) {
            if (m.Msg == WM_FREEFORM)
                FreePendingForm();
            else
                m.Result = win::DefWindowProc(GFormUtilityWindow, m.Msg, m.WParam, m.LParam);
        });
}

void RemoveCustomizingFormSeam() {
    if (GCustomizingForm)
        ShowCustomizingForm(GCustomizingForm->GetBarManager(), false);
    // Any form waiting for WM_FREEFORM is freed before the utility window goes, since the posted
    // message could then no longer be received.
    FreePendingForm();
    vcl::DeallocateHWnd(GFormUtilityWindow);
    GFormUtilityWindow = nullptr;
    // An empty seam, so the bar code no longer calls into this module.
    bars::SetCustomizingFormSeam({});
}

} // namespace customize
