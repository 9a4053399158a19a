/*
 * Implements a popup-menu component whose item links are tied to a bar manager and shown in a
 * sub-menu window that each Popup creates afresh. The constructor takes the manager of the owner
 * form, or else the first registered one. The menu's font copies the manager's until user code
 * changes it; from then on a GDI font handle is made from it. Popup creates the window and wires
 * its OnPopup and OnCloseUp, which keep a global count of open menus. Unless the menu is a
 * drop-down, Popup then waits in a message loop until the menu closes, while the link collection
 * maps controls and their parents to menus for context-menu and shortcut input.
 */
#include "bars/xbBarPopupMenu.h"

#include "bars/xbBarCommon.h"
#include "bars/xbBarControl.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarSubMenu.h"
#include "lookandfeel/lkClasses.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/GraphicsObjects.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/Scope.h"
#include "platform/win/gdi/Fonts.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Cursors.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"

namespace bars {

namespace {
// Counts menus whose window reported OnPopup and that have not yet closed or been destroyed;
// FIsOpen makes each menu count at most once.
int32_t GOpenPopupMenus = 0;

// Null when the manager list is missing or empty; otherwise the manager at index 0.
TxbBarManager* FirstManager() {
    TxbBarManagerList* list = BarManagerList();
    return list && list->GetCount() > 0 ? list->GetManager(0) : nullptr;
}
} // namespace

bool IsAnyPopupMenuOpen() { return GOpenPopupMenus > 0; }

// ---- TxbBarPopupMenu ----------------------------------------------------------------------------------------

TxbBarPopupMenu::TxbBarPopupMenu(vcl::TComponent* owner) : vcl::TComponent(owner) {
    TxbBarManager* manager = nullptr;
    if (auto* form = dynamic_cast<vcl::TCustomForm*>(owner))
        manager = GetBarManagerByForm(form);
    // The owner form's manager is preferred, and the first registered manager is the fallback;
    // with neither, construction throws before anything is allocated.
    if (!manager)
        manager = FirstManager();
    if (!manager)
        throw vcl::Exception(lookandfeel::GetLocalizedString(sxbBarNoManagers));
    FBackgroundBitmap = std::make_unique<vcl::TBitmap>();
    FFont = std::make_unique<vcl::TFont>();
    // The item links must exist before SetBarManager, which forwards the manager to them.
    FItemLinks = std::make_unique<TxbBarItemLinks>(manager, this);
    // Keeps the links in step with FUseRecentItems, which starts false.
    FItemLinks->SetUseRecentItems(false);
    SetBarManager(manager);
    // The manager's font is copied before OnChange is hooked, so this copy does not run
    // FontChanged and does not switch the menu to its own font.
    FFont->Assign(manager->GetFont());
    FFont->OnChange = [this](vcl::TObject*) { FontChanged(); };
}

// ClearObjectLinks comes first so that a Popup still waiting in its loop, or a handler's scope,
// sees the menu as gone before any member is freed.
TxbBarPopupMenu::~TxbBarPopupMenu() {
    // Code that ran one of the menu's handlers learns that the menu is gone.
    ClearObjectLinks();
    Destroying();
    // A menu destroyed while open leaves the open count here, because its window's handlers are
    // unhooked just below and can no longer do it.
    if (FIsOpen) {
        FIsOpen = false;
        --GOpenPopupMenus;
    }
    // The window's handlers capture this menu, so they are cleared; this must happen before
    // FItemLinks is reset, since GetControl reads it.
    if (TxbBarSubMenuControl* menu = GetControl()) {
        menu->OnCloseUp = nullptr;
        menu->OnPopup = nullptr;
    }
    FItemLinks.reset();
    // Unhooked first so that freeing the font cannot call FontChanged on a half-destroyed menu.
    FFont->OnChange = nullptr;
    FFont.reset();
    FreeFontHandle();
    if (FBarManager)
        FBarManager->RemovePopupMenu(this);
    FBarManager = nullptr;
    FBackgroundBitmap.reset();
}

void TxbBarPopupMenu::Loaded() {
    vcl::TComponent::Loaded();
    FItemLinks->ApplyLoadedState(true);
}

void TxbBarPopupMenu::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    vcl::TComponent::Notification(component, operation);
}

void TxbBarPopupMenu::SetBackgroundBitmap(vcl::TBitmap* value) { FBackgroundBitmap->Assign(value); }

// A null manager is accepted only while the menu is being destroyed; at any other time it is
// ignored, so a live menu keeps a manager. Otherwise the menu's registration moves from the old
// manager to the new one.
void TxbBarPopupMenu::SetBarManager(TxbBarManager* value) {
    if (value == FBarManager)
        return;
    if (!value && !GetComponentState().Contains(vcl::csDestroying))
        return;
    if (FBarManager)
        FBarManager->RemovePopupMenu(this);
    FBarManager = value;
    if (FBarManager)
        FBarManager->AddPopupMenu(this);
    FItemLinks->SetBarManager(value);
}

void TxbBarPopupMenu::SetFont(vcl::TFont* value) { FFont->Assign(value); }

void TxbBarPopupMenu::SetItemLinks(TxbBarItemLinks* value) { FItemLinks->Assign(value); }

// FSettingFont is set by the menu's own font assignments, so only outside changes reach the code
// below.
void TxbBarPopupMenu::FontChanged() {
    // A change made by the user's code makes the menu use its own font.
    if (FSettingFont)
        return;
    FSettingFont = true;
    FUseOwnFont = true;
    MakeFontHandle();
    FSettingFont = false;
}

// Copies the LOGFONT of the TFont's handle into a separate HFONT owned by the menu; FreeFontHandle
// deletes it.
void TxbBarPopupMenu::MakeFontHandle() {
    FreeFontHandle();
    win::LOGFONT lf{};
    win::GetObject(FFont->GetHandle(), sizeof(lf), &lf);
    FFontHandle = win::CreateFontIndirect(&lf);
}

void TxbBarPopupMenu::FreeFontHandle() {
    if (FFontHandle)
        win::DeleteObject(FFontHandle);
    FFontHandle = nullptr;
}

// Turning the own font off re-copies the manager's font; FSettingFont stays set during that copy
// so FontChanged does not turn UseOwnFont back on.
void TxbBarPopupMenu::SetUseOwnFont(bool value) {
    FSettingFont = true;
    FUseOwnFont = value;
    if (value) {
        MakeFontHandle();
    } else {
        if (FBarManager)
            FFont->Assign(FBarManager->GetFont());
        FreeFontHandle();
    }
    FSettingFont = false;
}

void TxbBarPopupMenu::ManagerFontChanged() {
    if (FUseOwnFont || !FBarManager)
        return;
    // The flag is saved and restored rather than cleared, so a call nested inside another font
    // update keeps the guard up.
    const bool was = FSettingFont;
    FSettingFont = true;
    FFont->Assign(FBarManager->GetFont());
    FSettingFont = was;
}

void TxbBarPopupMenu::SetUseRecentItems(bool value) {
    FUseRecentItems = value;
    FItemLinks->SetUseRecentItems(value);
}

TxbBarSubMenuControl* TxbBarPopupMenu::GetControl() const {
    return FItemLinks ? dynamic_cast<TxbBarSubMenuControl*>(FItemLinks->GetMenuWindow()) : nullptr;
}

void TxbBarPopupMenu::SetDropDown(bool value, TCustomxbBarControl* parent) {
    FIsDropDown = value;
    // When value is false the parent is dropped; the watch lets GetDropDownParent return null once
    // the parent control is gone.
    FDropDownParent = value ? parent : nullptr;
    FDropDownParentWatch = WatchBarControl(FDropDownParent);
}

bool TxbBarPopupMenu::ExecuteShortCut(vcl::TShortCut shortCut) { return FItemLinks->ExecuteShortCut(shortCut); }

bool TxbBarPopupMenu::IsShortCut(win::WPARAM charCode, win::LPARAM keyData) {
    if (charCode == 0)
        return false;
    // Builds a VCL shortcut: the key code in the low word, plus 0x2000 for Shift, 0x4000 for Ctrl
    // and 0x8000 for Alt. Alt is read from bit 29 of the key data. For example, Ctrl+S (0x53)
    // gives 0x4053.
    vcl::TShortCut shortCut = vcl::TShortCut(charCode & 0xFFFF);
    if (win::GetKeyState(win::VK_SHIFT) < 0)
        shortCut += 0x2000;
    if (win::GetKeyState(win::VK_CONTROL) < 0)
        shortCut += 0x4000;
    if (keyData & 0x20000000)
        shortCut += 0x8000;
    return ExecuteShortCut(shortCut);
}

void TxbBarPopupMenu::DoPaintBar(vcl::TCanvas* canvas, const win::TRect& r) {
    if (OnPaintBar)
        OnPaintBar(this, canvas, r);
}

void TxbBarPopupMenu::Changed() {
    // Only design-time changes that happen outside loading and destruction reach the manager.
    if (!GetComponentState().Contains(vcl::csDesigning) || GetComponentState().Contains(vcl::csLoading) ||
        GetComponentState().Contains(vcl::csDestroying))
        return;
    if (FBarManager)
        FBarManager->Modified();
}

void TxbBarPopupMenu::Popup(int32_t x, int32_t y) {
    // An existing menu window means the menu is already open; without a manager, nothing can be
    // built.
    if (GetControl() || !FBarManager)
        return;
    vcl::TCustomForm* form = dynamic_cast<vcl::TCustomForm*>(GetOwner());
    if (!form)
        form = FBarManager->GetOwnerForm();
    // Ends the form's modes and any mouse capture, so a drag or tracking control stops before the
    // menu takes input.
    if (form)
        form->SendCancelMode(nullptr);
    if (win::HWND capture = win::GetCapture()) {
        win::SendMessage(capture, vcl::CM_CANCELMODE, 0, 0);
        win::ReleaseCapture();
    }

    // Tracks whether a handler or the loop destroys the menu; once it is dead, no member may be
    // touched.
    lookandfeel::TlkObjectLinkScope self(this);
    auto* menu = new TxbBarSubMenuControl(FBarManager);
    menu->SetItemLinks(FItemLinks.get());
    // GetControl finds the window through the links, so from here on the menu counts as shown.
    FItemLinks->SetMenuWindow(menu);
    menu->SetRequestedPosition(x, y);
    if (FExcludeRect)
        menu->SetOwnerRect(*FExcludeRect);
    if (FIsDropDown && FDropDownParentWatch.Alive())
        menu->SetParentBarControl(FDropDownParent);
    menu->SetOwnerSize(FOwnerWidth, FOwnerHeight);
    // Only menus opened by the mouse animate; FByMouse is true unless PopupEx set it otherwise.
    menu->SetAnimate(FByMouse);
    if (auto* ownerControl = dynamic_cast<vcl::TWinControl*>(GetOwner()); ownerControl && ownerControl->HandleAllocated())
        menu->SetParentHandle(ownerControl->GetHandle());
    menu->OnPopup = [this](vcl::TObject*) {
        if (!FIsOpen) {
            FIsOpen = true;
            ++GOpenPopupMenus;
        }
        if (OnPopup)
            OnPopup(this);
    };
    menu->OnCloseUp = [this](vcl::TObject*) {
        if (FIsOpen) {
            FIsOpen = false;
            --GOpenPopupMenus;
        }
        // A loop waiting for input wakes up and sees the menu closed.
        if (FInLoop)
            win::PostMessage(nullptr, win::WM_NULL, 0, 0);
        if (OnCloseUp)
            OnCloseUp(this);
    };
    // A drop-down returns at once and is closed by its bar's menu chain; a context menu waits
    // below.
    ShowSubMenu(menu);
    if (!self.Alive() || FIsDropDown)
        return;

    // The caller waits here until the menu closes; commands posted meanwhile are dropped.
    FInLoop = true;
    while (self.Alive() && FIsOpen) {
        win::MSG msg{};
        // A false result ends the wait even if the menu is still open.
        if (!GetModalLoopMessage(msg))
            break;
        // A message taken after the menu closed is posted back so the outer loop handles it; only
        // the thread-level WM_NULL wake-up from OnCloseUp is dropped.
        if (!self.Alive() || !FIsOpen) {
            // The menu closed while the loop waited: the message is not ours (the wake-up call aside).
            if (!(msg.message == win::WM_NULL && !msg.hwnd))
                win::PostMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
            break;
        }
        if (msg.message == win::WM_COMMAND)
            continue;
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
    // FInLoop is reset only on a live menu, because a destroyed one's members are gone.
    if (self.Alive())
        FInLoop = false;
}

// Stores the extra parameters for Popup to read. They are put back to their defaults when Popup
// returns, unless the menu was destroyed. excludeRect is held only as a pointer, so it must
// outlive the call.
void TxbBarPopupMenu::PopupEx(int32_t x, int32_t y, int32_t ownerWidth, int32_t ownerHeight, bool byMouse,
                              const win::TRect* excludeRect) {
    FExcludeRect = excludeRect;
    FOwnerWidth = ownerWidth;
    FOwnerHeight = ownerHeight;
    FByMouse = byMouse;
    lookandfeel::TlkObjectLinkScope self(this);
    vcl::ScopeExit reset([&]() noexcept {
        if (!self.Alive())
            return;
        FExcludeRect = nullptr;
        FOwnerWidth = FOwnerHeight = 0;
        FByMouse = true;
    });
    Popup(x, y);
}

void TxbBarPopupMenu::PopupAtCursor() {
    win::TPoint p{};
    // GetCursorPos gives screen coordinates, as Popup expects.
    win::GetCursorPos(&p);
    Popup(p.X, p.Y);
}

// ---- TxbBarPopupMenuLink ------------------------------------------------------------------------------------

TxbBarPopupMenuLink::TxbBarPopupMenuLink(vcl::TCollection* collection) : vcl::TCollectionItem(collection) {}

TxbBarManager* TxbBarPopupMenuLink::GetBarManager() const {
    auto* links = dynamic_cast<TxbBarPopupMenuLinks*>(GetCollection());
    return links ? links->GetBarManager() : nullptr;
}

// A control whose parent form has a different manager, or none, is stored as null.
// FreeNotification makes the manager hear when the control is freed.
void TxbBarPopupMenuLink::SetControl(vcl::TWinControl* value) {
    if (value == FControl)
        return;
    TxbBarManager* manager = GetBarManager();
    // Only a control of the manager's own form.
    if (value) {
        vcl::TCustomForm* form = vcl::GetParentForm(value);
        if (!form || !manager || GetBarManagerByForm(form) != manager)
            value = nullptr;
    }
    FControl = value;
    if (value && manager)
        value->FreeNotification(manager);
}

void TxbBarPopupMenuLink::SetPopupMenu(TxbBarPopupMenu* value) {
    // Nothing happens when the value is unchanged.
    if (!vcl::SetIfChanged(FPopupMenu, value))
        return;
    if (value)
        if (TxbBarManager* manager = GetBarManager())
            value->FreeNotification(manager);
}

// Control and menu are found by name among the components of this manager's owner. A link copied
// from another form therefore binds to the same-named components here, and names with no match
// give null.
void TxbBarPopupMenuLink::Assign(vcl::TPersistent* source) {
    auto* other = dynamic_cast<TxbBarPopupMenuLink*>(source);
    if (!other) {
        vcl::TCollectionItem::Assign(source);
        return;
    }
    TxbBarManager* manager = GetBarManager();
    vcl::TComponent* root = manager ? manager->GetOwner() : nullptr;
    auto find = [root](vcl::TComponent* c) -> vcl::TComponent* {
        return c && root ? root->FindComponent(c->GetName()) : nullptr;
    };
    SetControl(dynamic_cast<vcl::TWinControl*>(find(other->FControl)));
    SetPopupMenu(dynamic_cast<TxbBarPopupMenu*>(find(other->FPopupMenu)));
    FProcessChildren = other->FProcessChildren;
}

// ---- TxbBarPopupMenuLinks -----------------------------------------------------------------------------------

TxbBarPopupMenuLinks::TxbBarPopupMenuLinks(TxbBarManager* manager)
    : vcl::TCollection(vcl::CollectionItemClassOf<TxbBarPopupMenuLink>(), manager), FBarManager(manager) {}

vcl::TPersistent* TxbBarPopupMenuLinks::GetOwner() { return FBarManager; }

// The control's own links come first, in collection order, and each ancestor's links with
// ProcessChildren follow, nearest first. For an edit on a panel on a form, the order is the edit's
// links, then the panel's, then the form's.
std::vector<TxbBarPopupMenuLink*> TxbBarPopupMenuLinks::Candidates(vcl::TWinControl* control) const {
    std::vector<TxbBarPopupMenuLink*> result;
    if (!control)
        return result;
    for (int32_t i = 0; i < GetCount(); ++i)
        if (GetItem(i)->FControl == control)
            result.push_back(GetItem(i));
    for (vcl::TWinControl* parent = control->GetParent(); parent; parent = parent->GetParent())
        for (int32_t i = 0; i < GetCount(); ++i)
            if (GetItem(i)->FProcessChildren && GetItem(i)->FControl == parent)
                result.push_back(GetItem(i));
    return result;
}

// OnAction may veto a link or allow one without a menu; its x and y are -1 because nothing is
// placed. The first menu that runs the shortcut ends the search.
bool TxbBarPopupMenuLinks::ExecuteShortCut(vcl::TWinControl* control, vcl::TShortCut shortCut) {
    for (TxbBarPopupMenuLink* link : Candidates(control)) {
        bool answer = link->FPopupMenu != nullptr;
        if (link->OnAction) {
            int32_t x = -1, y = -1;
            link->OnAction(link, x, y, false, answer);
        }
        if (answer && link->FPopupMenu && link->FPopupMenu->ExecuteShortCut(shortCut))
            return true;
    }
    return false;
}

bool TxbBarPopupMenuLinks::PopupForControl(vcl::TWinControl* control, win::HWND window, win::TPoint point) {
    if (!FBarManager || FBarManager->GetDesigning() || !control || !window)
        return false;
    for (TxbBarPopupMenuLink* link : Candidates(control)) {
        win::MSG pending{};
        // Drains queued WM_CONTEXTMENU messages for the window, so the same request cannot open a
        // second menu.
        while (win::PeekMessage(&pending, window, win::WM_CONTEXTMENU, win::WM_CONTEXTMENU, win::PM_REMOVE)) {
        }
        // A point of (-1, -1) from the keyboard is detected by X alone.
        const bool byMouse = point.X != -1;
        // The position in the window's client coordinates.
        win::TPoint pos{0, 0};
        if (!byMouse) {
            // From the keyboard, the menu opens at the caret if the window owns it, and otherwise
            // at the window's client origin.
            if (win::GetCaretWindow() == window)
                win::GetCaretPos(&pos);
        } else {
            pos = point;
            win::ScreenToClient(window, &pos);
        }
        bool allow = link->FPopupMenu != nullptr;
        // OnAction sees and moves the point in the control's client coordinates, so the point is
        // converted there and back through screen coordinates.
        if (link->OnAction) {
            win::TPoint screen = pos;
            win::ClientToScreen(window, &screen);
            win::TPoint local = control->ScreenToClient(screen);
            int32_t x = local.X, y = local.Y;
            link->OnAction(link, x, y, byMouse, allow);
            screen = control->ClientToScreen(win::TPoint{x, y});
            pos = screen;
            win::ScreenToClient(window, &pos);
        }
        if (!allow)
            continue;
        // A link that allows the popup but has no menu swallows the request and stops the search.
        if (!link->FPopupMenu)
            return true;
        if (win::IsWindowEnabled(window))
            win::SetFocus(window);
        // PopupEx takes screen coordinates.
        win::ClientToScreen(window, &pos);
        link->FPopupMenu->PopupEx(pos.X, pos.Y, 0, 0, byMouse, nullptr);
        return true;
    }
    return false;
}

// Clears the fields directly rather than through the setters, so no notification is registered
// again for a component being freed.
void TxbBarPopupMenuLinks::ComponentRemoved(vcl::TComponent* component) {
    for (int32_t i = 0; i < GetCount(); ++i) {
        TxbBarPopupMenuLink* link = GetItem(i);
        if (link->FControl == component)
            link->FControl = nullptr;
        if (link->FPopupMenu == component)
            link->FPopupMenu = nullptr;
    }
}

// Makes the menu creatable by class name and exposes these properties and events for streaming.
void RegisterBarPopupMenuTables() {
    vcl::RegisterClass<TxbBarPopupMenu>("TxbBarPopupMenu");
    vcl::DefineClassProperties<TxbBarPopupMenu, vcl::TComponent>()
        .Property("BarSize", &TxbBarPopupMenu::GetBarSize, &TxbBarPopupMenu::SetBarSize)
        .Property("UseOwnFont", &TxbBarPopupMenu::GetUseOwnFont, &TxbBarPopupMenu::SetUseOwnFont)
        .Property("UseRecentItems", &TxbBarPopupMenu::GetUseRecentItems, &TxbBarPopupMenu::SetUseRecentItems)
        .Property("ItemLinks", &TxbBarPopupMenu::GetItemLinks, &TxbBarPopupMenu::SetItemLinks)
        .Event("OnCloseUp", &TxbBarPopupMenu::OnCloseUp)
        .Event("OnPopup", &TxbBarPopupMenu::OnPopup);
}

} // namespace bars
