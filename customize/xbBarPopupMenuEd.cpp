// The design-time sub-menu editor: a caption bar with the sub-menu's links open as a menu just below it, where
// customizing drags add, move and remove entries. One editor exists at most; it is as wide as the menu, cannot
// be resized, and the menu follows it when it moves.
#include "customize/xbBarCustDialogs.h"

#include "bars/xbBarItemLinks.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarSubItem.h"
#include "bars/xbBarSubMenu.h"
#include "customize/xbBarCustForm.h"
#include "lookandfeel/lkClasses.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"

namespace customize {

using namespace lookandfeel;

namespace {

// The one editor: created by ShowSubMenuEditor and cleared by its destructor.
TxbBarSubMenuEditor* GSubMenuEditor = nullptr;

// Null when there are no links or when their owner is not a component, in which case no free
// notification is watched.
vcl::TComponent* LinksOwnerComponent(bars::TxbBarItemLinks* links) {
    return links ? dynamic_cast<vcl::TComponent*>(links->GetLinksOwner()) : nullptr;
}

} // namespace

TxbBarSubMenuEditor* GetSubMenuEditor() { return GSubMenuEditor; }

TxbBarSubMenuEditor::TxbBarSubMenuEditor(vcl::TComponent* owner) : vcl::TForm(owner) {
    InitInheritedComponent(typeid(TxbBarSubMenuEditor));
}

// Closes the menu while FItemLinks still leads to it, then drops the owner's notification so a
// later removal cannot reach a freed editor.
TxbBarSubMenuEditor::~TxbBarSubMenuEditor() {
    CloseMenu();
    WatchLinksOwner(false);
    FItemLinks = nullptr;
    if (GSubMenuEditor == this)
        GSubMenuEditor = nullptr;
}

// Places the editor in the same owner window as the customizing form when that form has a handle.
void TxbBarSubMenuEditor::CreateParams(vcl::TCreateParams& params) {
    vcl::TForm::CreateParams(params);
    params.Style = 0x84C80000;
    params.ExStyle = 0x101;
    params.WindowClassStyle = 0x820;
    // Beside the customizing form: owned by the window that owns it.
    if (TxbBarCustomizingForm* form = GetCustomizingForm(); form && form->HandleAllocated())
        if (win::HWND parent = win::GetParent(form->GetHandle()))
            params.WndParent = parent;
}

// Always unregisters the previous owner first, so switching links never leaves a stale
// notification behind.
void TxbBarSubMenuEditor::WatchLinksOwner(bool watch) {
    if (FLinksOwner)
        FLinksOwner->RemoveFreeNotification(this);
    // The owner is kept apart from the links: a deleted owner frees its links before it tells the editor.
    FLinksOwner = watch ? LinksOwnerComponent(FItemLinks) : nullptr;
    if (FLinksOwner)
        FLinksOwner->FreeNotification(this);
}

// Null links free the editor, which is how ShowSubMenuEditor(nullptr) closes it; the same links
// are a no-op; otherwise the old links' menu is closed before switching.
void TxbBarSubMenuEditor::SetItemLinks(bars::TxbBarItemLinks* value) {
    if (!value) {
        Free();
        return;
    }
    if (value == FItemLinks)
        return;
    CloseMenu();
    WatchLinksOwner(false);
    FItemLinks = value;
    WatchLinksOwner(true);
}

// Only the removal of the watched owner matters; the editor then forgets the already freed links
// and frees itself.
void TxbBarSubMenuEditor::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    vcl::TForm::Notification(component, operation);
    if (operation != vcl::opRemove || !component || component != FLinksOwner)
        return;
    FLinksOwner = nullptr;
    // The links go with their owner, and their menu window with them.
    FItemLinks = nullptr;
    Free();
}

bars::TxbBarSubMenuControl* TxbBarSubMenuEditor::GetMenuWindow() const {
    return FItemLinks ? dynamic_cast<bars::TxbBarSubMenuControl*>(FItemLinks->GetMenuWindow()) : nullptr;
}

// Needs both a manager and a window handle. During a customizing drag it does not open when the
// dragged item cannot be linked into these links. When no menu exists, it creates one at the
// editor's bottom-left and registers it on the links. It then reads the menu back from the links
// instead of trusting the local pointer. Finally it makes the editor as wide as the menu.
void TxbBarSubMenuEditor::ShowMenu() {
    bars::TxbBarManager* manager = FItemLinks ? FItemLinks->GetBarManager() : nullptr;
    if (!manager || !HandleAllocated())
        return;
    if (manager->IsDraggingInCustomize() && manager->GetDragItem() &&
        !bars::CanLinkItemTo(FItemLinks->GetLinksOwner(), manager->GetDragItem()))
        return;
    bars::TxbBarSubMenuControl* menu = GetMenuWindow();
    if (!menu) {
        menu = new bars::TxbBarSubMenuControl(manager);
        menu->SetItemLinks(FItemLinks);
        FItemLinks->SetMenuWindow(menu);
        win::TRect frame;
        win::GetWindowRect(GetHandle(), &frame);
        menu->SetRequestedPosition(frame.Left, frame.Bottom);
        bars::ShowSubMenu(menu);
        menu = GetMenuWindow();
    }
    if (menu && menu->HandleAllocated()) {
        win::TRect rect;
        win::GetWindowRect(menu->GetHandle(), &rect);
        FMenuWidth = rect.Right - rect.Left;
        SetWidth(FMenuWidth);
    }
}

// Records the menu's width before freeing it, so the editor's size limits keep that width after
// the menu is gone.
void TxbBarSubMenuEditor::CloseMenu() {
    if (bars::TxbBarSubMenuControl* menu = GetMenuWindow()) {
        if (menu->HandleAllocated()) {
            win::TRect rect;
            win::GetWindowRect(menu->GetHandle(), &rect);
            FMenuWidth = rect.Right - rect.Left;
        }
        menu->FreeMenu();
    }
}

// Keeps the menu under the editor's bottom-left corner without changing its size, z-order or
// activation.
void TxbBarSubMenuEditor::FollowWithMenu() {
    bars::TxbBarSubMenuControl* menu = GetMenuWindow();
    if (!menu || !menu->HandleAllocated() || !HandleAllocated())
        return;
    win::TRect frame;
    win::GetWindowRect(GetHandle(), &frame);
    win::SetWindowPos(menu->GetHandle(), nullptr, frame.Left, frame.Bottom, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

void TxbBarSubMenuEditor::WndProc(vcl::TMessage& message) {
    switch (message.Msg) {
    case vcl::CM_ACTIVATE:
        vcl::TForm::WndProc(message);
        ShowMenu();
        return;
    // Equal minimum and maximum track sizes make the editor impossible to resize; its width
    // follows the menu's, falling back to the current width while no width is known.
    case win::WM_GETMINMAXINFO: {
        vcl::TForm::WndProc(message);
        if (bars::TxbBarSubMenuControl* menu = GetMenuWindow(); menu && menu->HandleAllocated()) {
            win::TRect rect;
            win::GetWindowRect(menu->GetHandle(), &rect);
            FMenuWidth = rect.Right - rect.Left;
        }
        auto* info = reinterpret_cast<win::MINMAXINFO*>(message.LParam);
        const int32_t width = FMenuWidth > 0 ? FMenuWidth : GetWidth();
        info->ptMinTrackSize = {width, GetHeight()};
        info->ptMaxTrackSize = info->ptMinTrackSize;
        return;
    }
    case win::WM_MOVE:
        vcl::TForm::WndProc(message);
        FollowWithMenu();
        return;
    // A click on the close button closes the menu; any other non-client click, such as on the
    // caption, reopens it before the default handling.
    case win::WM_NCLBUTTONDOWN:
        if (message.WParam == win::WPARAM(win::HTCLOSE))
            CloseMenu();
        else
            ShowMenu();
        vcl::TForm::WndProc(message);
        return;
    default:
        vcl::TForm::WndProc(message);
    }
}

// Closing frees the form, and its destructor clears the global editor.
void TxbBarSubMenuEditor::FormClose(vcl::TObject*, vcl::TCloseAction& action) { action = vcl::caFree; }

// Null links close any open editor. Otherwise it turns customizing on, shows the customizing
// form's second page when customizing is active, and creates the editor only once.
void ShowSubMenuEditor(bars::TxbBarItemLinks* itemLinks) {
    if (!itemLinks) {
        if (GSubMenuEditor)
            GSubMenuEditor->SetItemLinks(nullptr);
        return;
    }
    if (bars::TxbBarManager* manager = itemLinks->GetBarManager()) {
        manager->SetCustomizing(true);
        if (TxbBarCustomizingForm* form = GetCustomizingForm(); form && manager->IsCustomizing())
            form->PageControl->SetActivePage(form->TabSheet2);
    }
    if (!GSubMenuEditor) {
        RegisterCustomizingFormClasses();
        GSubMenuEditor = new TxbBarSubMenuEditor(nullptr);
        TakeCustomizingFormFont(GSubMenuEditor);
        GSubMenuEditor->SetCaption(GetLocalizedString("Trellisade SubMenu Editor"));
    }
    // A client height of 0 leaves only the caption bar, with the menu appearing just below it.
    GSubMenuEditor->SetClientHeight(0);
    GSubMenuEditor->SetItemLinks(itemLinks);
    // Pending messages may free the editor, for instance when the links' owner is removed, hence
    // the check of the global again before Show.
    vcl::Application->ProcessMessages();
    if (GSubMenuEditor)
        GSubMenuEditor->Show();
}

// Called from inside RegisterCustomizingFormClasses' once-only block; only the close handler needs
// binding.
void RegisterSubMenuEditorClass() {
    using F = TxbBarSubMenuEditor;
    vcl::DefineFormClass<F, vcl::TForm>().Method("FormClose", &F::FormClose);
    vcl::RegisterClass<F>("TxbBarSubMenuEditor");
}

} // namespace customize
