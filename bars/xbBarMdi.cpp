// MDI: the frame's manager merges the main menu bar of the active child's manager into its own main menu
// bar, and while the child is maximized shows its icon (its system menu) at the front of that bar and its
// minimize, restore and close buttons at the bar's end. The hooks keep the merging current and hand the
// child's keys to the frame's manager.
#include "bars/xbBarMdi.h"

#include "bars/xbBarButton.h"
#include "bars/xbBarCommon.h"
#include "bars/xbBarControl.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarPainter.h"
#include "bars/xbBarPopupMenu.h"
#include "bars/xbBarToolbar.h"
#include "bars/xbBars.h"
#include "lookandfeel/lkClasses.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Scope.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Menus.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/User.h"
#include "platform/win/user/WindowStyles.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace bars {

namespace {

// Yields null both when the handle is not a control of the class library and when that control is
// not a form, since the dynamic_cast fails on non-forms.
vcl::TCustomForm* FormOf(win::HWND hwnd) {
    return dynamic_cast<vcl::TCustomForm*>(vcl::TWinControl::FindControl(hwnd));
}

// A null form counts as not being an MDI child, so callers can pass the result of a failed lookup
// straight in.
bool IsMDIChildForm(const vcl::TCustomForm* form) { return form && form->GetFormStyle() == vcl::fsMDIChild; }

// The MDI frame form holding a child window (the child's parent is the client, whose parent is the frame).
vcl::TCustomForm* FrameOfChild(win::HWND child) {
    // A null child or a parent whose class name cannot be read gives null, so only windows whose
    // parent is the MDI client lead to a frame.
    win::HWND client = child ? win::GetParent(child) : nullptr;
    char name[256] = "";
    if (!client || !win::GetClassName(client, name, sizeof name))
        return nullptr;
    // The class name is compared in lower case, so "MDIClient" and "mdiclient" both match; any
    // other parent class means the window is not an MDI child and null is returned.
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower == "mdiclient" ? FormOf(win::GetParent(client)) : nullptr;
}

// A bitmap of the glyph a menu entry shows (a copy: the menu keeps its own).
std::unique_ptr<vcl::TBitmap> CopyOfBitmap(win::HBITMAP source) {
    // GetObject fills in the bitmap's size; an invalid handle or a zero or negative width or
    // height yields null, and the caller then shows no glyph.
    win::BITMAP info{};
    if (!source || !win::GetObject(win::ToGdiObj(source), sizeof info, &info) || info.bmWidth <= 0 ||
        info.bmHeight <= 0)
        return nullptr;
    auto bitmap = std::make_unique<vcl::TBitmap>();
    bitmap->SetSize(info.bmWidth, info.bmHeight);
    // The source is selected into a memory DC so BitBlt can read it, then the old object is
    // selected back before the DC is deleted, leaving the source handle unchanged for the menu
    // that owns it.
    win::HDC from = win::CreateCompatibleDC(nullptr);
    win::HGDIOBJ old = win::SelectObject(from, win::ToGdiObj(source));
    win::BitBlt(bitmap->GetCanvas()->GetHandle(), 0, 0, info.bmWidth, info.bmHeight, from, 0, 0, win::SRCCOPY);
    win::SelectObject(from, old);
    win::DeleteDC(from);
    return bitmap;
}

// The bitmaps the system draws for the window entries (8 close, 9 restore, 10 maximize, 11 minimize).
const char* SystemBitmapName(win::HBITMAP bitmap) {
    // The handle is compared as a plain integer, so only the four values named above map to a
    // resource name; a real bitmap handle falls through to null and BuildLinks copies its pixels
    // instead.
    switch (reinterpret_cast<uintptr_t>(bitmap)) {
    case 8: return "XBBARCLOSE";
    case 9: return "XBBARRESTORE";
    case 10: return "XBBARMAXIMIZE";
    case 11: return "XBBARMINIMIZE";
    default: return nullptr;
    }
}

// Makes the library's item for a menu entry: pooled, on the manager of the system-menu item.
template <class T> T* MakeEntryItem(TxbBarManager* manager) {
    // The item has no owner component; AddInternalItem puts it in the pool, and
    // FreeUnusedInternalItems frees it later once no link refers to it.
    auto* item = new T(nullptr);
    item->SetBarManager(manager);
    AddInternalItem(item);
    return item;
}

} // namespace

// ---- The system-menu item -------------------------------------------------------------------------------------

TSystemMenuSubItem::TSystemMenuSubItem(vcl::TComponent* owner) : TCustomxbBarSubItem(owner) {}

// The entries are rebuilt on every click so the popup reflects the child's system menu as it is
// now, including grayed and checked states changed since the last opening.
void TSystemMenuSubItem::ExecuteClick() {
    TxbBarItemLinks* links = GetItemLinks();
    if (links) {
        // The old entries go; their items leave the pool once no link holds them.
        while (links->GetCount() > 0)
            delete links->GetItem(links->GetCount() - 1);
        // Runs after all links are deleted, so every entry item made by the previous BuildLinks
        // can be freed at this point.
        FreeUnusedInternalItems();
        // If the child window is gone the links stay empty, and the base class opens an empty
        // popup.
        if (win::IsWindow(FChild))
            BuildLinks(win::GetSystemMenu(FChild, win::FALSE), links);
    }
    TCustomxbBarSubItem::ExecuteClick();
}

// Walks the menu by position and recurses into submenus, so each nested system menu becomes a
// nested sub item.
void TSystemMenuSubItem::BuildLinks(win::HMENU menu, TxbBarItemLinks* links) {
    const int32_t count = win::GetMenuItemCount(menu);
    bool beginGroup = false;
    // Separators make no link; they only set beginGroup on the next entry. For Restore, Move,
    // separator, Close, the Close link begins a group. Two separators in a row give a single group
    // start, and a trailing separator is dropped.
    for (int32_t i = 0; i < count; ++i) {
        char text[1024] = "";
        win::MENUITEMINFOA info;
        info.cbSize = HasNewMenuItemInfo ? 48 : 44;
        info.fMask = 31;
        info.dwTypeData = text;
        info.cch = sizeof text;
        // An entry whose info cannot be read is skipped, and beginGroup stays set for the next
        // readable entry.
        if (!win::GetMenuItemInfoA(menu, win::UINT(i), win::TRUE, &info))
            continue;
        if (info.fType & win::MFT_SEPARATOR) {
            beginGroup = true;
            continue;
        }
        win::HBITMAP itemBitmap = nullptr;
        std::string caption;
        // For a bitmap entry dwTypeData carries the bitmap handle instead of text, so the caption
        // is read separately with GetMenuStringA.
        if (info.fType & win::MFT_BITMAP) {
            itemBitmap = reinterpret_cast<win::HBITMAP>(info.dwTypeData);
            char menuText[1024] = "";
            win::GetMenuStringA(menu, win::UINT(i), menuText, sizeof menuText, win::MF_BYPOSITION);
            caption = menuText;
        } else {
            caption = text;
        }
        std::string shortCutText;
        // Text after the first tab is the shortcut: "Close\tCtrl+F4" becomes the caption "Close"
        // and the shortcut text "Ctrl+F4". Without a tab the shortcut text stays empty.
        if (size_t tab = caption.find('\t'); tab != std::string::npos) {
            shortCutText = caption.substr(tab + 1);
            caption.resize(tab);
        }
        TxbBarItem* item = nullptr;
        // An entry with a submenu becomes an internal sub item, and its links are filled by a
        // recursive call.
        if (info.hSubMenu) {
            auto* sub = MakeEntryItem<TxbBarSubItem>(GetBarManager());
            sub->SetInternal(true);
            BuildLinks(info.hSubMenu, sub->GetItemLinks());
            item = sub;
        } else {
            auto* button = MakeEntryItem<TxbBarButton>(GetBarManager());
            // A checked entry becomes a checked button shown pressed.
            if (info.fState & win::MFS_CHECKED) {
                button->SetButtonStyle(bsChecked);
                button->SetDown(true);
            }
            // The command identifier is stored in Tag, and the click handler reads it back from
            // there to send as the WM_SYSCOMMAND value.
            button->SetTag(intptr_t(info.wID));
            // The handler captures the window handle and the button, not this item, and checks
            // IsWindow at click time, so a child destroyed since the menu was built receives
            // nothing.
            const win::HWND child = FChild;
            button->OnClick = [child, button](vcl::TObject*) {
                if (win::IsWindow(child))
                    win::SendMessage(child, win::WM_SYSCOMMAND, win::WPARAM(button->GetTag()), 0);
            };
            item = button;
        }
        item->SetCaption(caption);
        // Either the grayed or the disabled state disables the item.
        item->SetEnabled((info.fState & (win::MFS_GRAYED | win::MFS_DISABLED)) == 0);
        std::unique_ptr<vcl::TBitmap> glyph;
        // Glyph order: a system window-button resource first, then the entry's check-mark bitmap
        // for its current state, then the entry's own bitmap.
        if (const char* name = SystemBitmapName(itemBitmap)) {
            glyph = std::make_unique<vcl::TBitmap>();
            glyph->LoadFromResourceName(name);
        } else if (win::HBITMAP mark = (info.fState & win::MFS_CHECKED) ? info.hbmpChecked : info.hbmpUnchecked) {
            glyph = CopyOfBitmap(mark);
        } else if (itemBitmap) {
            glyph = CopyOfBitmap(itemBitmap);
        }
        // The local bitmap is freed when this loop pass ends, once SetGlyph has been given it.
        if (glyph)
            item->SetGlyph(glyph.get());
        item->SetShortCut(vcl::TextToShortCut(shortCutText));
        TxbBarItemLink* link = links->Add();
        link->SetItem(item);
        // The flag is cleared after use, so only the first entry after a separator begins a group.
        link->SetBeginGroup(beginGroup);
        beginGroup = false;
    }
}

// While the manager is customizing, the icon cannot be selected; otherwise the base class decides.
bool TSystemMenuSubItemControl::IsSelectable() {
    TxbBarManager* manager = GetBarManager();
    return !(manager && manager->IsCustomizing()) && TxbBarSubItemControl::IsSelectable();
}

// The control is sized to the system's small-icon metrics in both directions.
int32_t TSystemMenuSubItemControl::CalcHeight() { return win::GetSystemMetrics(win::SM_CYSMICON); }
int32_t TSystemMenuSubItemControl::CalcWidth() { return win::GetSystemMetrics(win::SM_CXSMICON); }

// A double click on the icon first closes every open bar control, then sends the child's default
// system command.
void TSystemMenuSubItemControl::DblClick() {
    auto* item = dynamic_cast<TSystemMenuSubItem*>(GetItem());
    const win::HWND child = item ? item->GetChild() : nullptr;
    // The loop repeats while a bar control is active; the break stops it when DeactivateAll leaves
    // the same control active, which would otherwise loop forever.
    for (TCustomxbBarControl* head = GetActiveBarControl(); head; head = GetActiveBarControl()) {
        head->DeactivateAll();
        if (GetActiveBarControl() == head)
            break;
    }
    if (!win::IsWindow(child))
        return;
    // A menu without a default entry has no command to send.
    const win::UINT command = win::GetMenuDefaultItem(win::GetSystemMenu(child, win::FALSE), win::FALSE, 0);
    if (command != win::UINT(-1))
        win::SendMessage(child, win::WM_SYSCOMMAND, command, 0);
}

// The background is painted first, so a missing child or icon still leaves a plain button-face
// area.
void TSystemMenuSubItemControl::Draw(const win::TRect& rect, TxbPaintType) {
    TCustomxbBarControl* window = WindowAlive() ? GetWindow() : nullptr;
    win::HDC dc = GetDC();
    if (!window || !dc)
        return;
    window->DrawBackground(dc, rect, true, int32_t(vcl::clBtnFace), window->GetBackgroundBrush());
    auto* item = dynamic_cast<TSystemMenuSubItem*>(GetItem());
    const win::HWND child = item ? item->GetChild() : nullptr;
    if (!win::IsWindow(child))
        return;
    // The small icon is tried first, then the big one; drawing a copy and destroying only that
    // copy leaves the child's own icon handle untouched.
    auto icon = reinterpret_cast<win::HICON>(win::SendMessage(child, win::WM_GETICON, win::ICON_SMALL, 0));
    if (!icon)
        icon = reinterpret_cast<win::HICON>(win::SendMessage(child, win::WM_GETICON, win::ICON_BIG, 0));
    if (!icon)
        return;
    win::HICON copy = win::CopyIcon(icon);
    if (!copy)
        return;
    win::DrawIconEx(dc, rect.Left, rect.Top, copy, 16, 16, 0, nullptr, win::DI_NORMAL);
    win::DestroyIcon(copy);
}

bool IsSystemMenuItemControl(const TxbBarItemControl* control) {
    return dynamic_cast<const TSystemMenuSubItemControl*>(control) != nullptr;
}

void RegisterSystemMenuItemKind() {
    // Registers the item class together with its control class under the given name.
    RegisterItemClass<TSystemMenuSubItem, TSystemMenuSubItemControl>("TSystemMenuSubItem", false);
}

// ---- Merging ------------------------------------------------------------------------------------------------------

win::HWND TxbBarManager::GetActiveMDIChildHandle(bool* zoomed) const {
    // Cleared first so that on every early return the caller sees false.
    if (zoomed)
        *zoomed = false;
    // A form without an MDI client handle has no active child, and null is returned.
    win::HWND client = FOwnerForm ? FOwnerForm->GetClientHandle() : nullptr;
    if (!client)
        return nullptr;
    win::BOOL maximized = win::FALSE;
    // WM_MDIGETACTIVE returns the active child and writes its maximized state through the lParam
    // pointer.
    auto child = reinterpret_cast<win::HWND>(
        win::SendMessage(client, win::WM_MDIGETACTIVE, 0, reinterpret_cast<win::LPARAM>(&maximized)));
    if (zoomed)
        *zoomed = child && maximized;
    return child;
}

// Compares the current active child and its zoom state with those remembered from the last call.
// The same child with a changed zoom state is merged or unmerged again; a different child causes
// the old one to be unmerged and the new one merged.
void TxbBarManager::UpdateMDIMerge() {
    bool zoomed = false;
    const win::HWND child = GetActiveMDIChildHandle(&zoomed);
    const bool wasZoomed = FLastMDIChildZoomed;
    FLastMDIChildZoomed = zoomed;
    TxbBar* mainBar = FMainMenuBar;
    // The redraw lock is restored when the function returns, but only if the manager still has its
    // bars and the same main bar, because merging or its handler may have replaced them.
    const bool wasLocked = mainBar && mainBar->GetRedrawLocked();
    vcl::ScopeExit restore([&]() noexcept {
        if (mainBar && FBars && FMainMenuBar == mainBar)
            mainBar->SetRedrawLocked(wasLocked);
    });
    if (child == FLastActiveMDIChild) {
        // When FAlwaysMerge is set, the menu items stay merged, and only the icon is added or
        // removed as the zoom state changes.
        if (zoomed != wasZoomed)
            MergeChild(child, zoomed, FAlwaysMerge, false);
    } else {
        // keepLocked leaves the main bar locked between removing the old child's items and adding
        // the new ones, so the bar is not repainted in the state in between; the scope exit then
        // restores the lock.
        MergeChild(FLastActiveMDIChild, false, false, true);
        // The icon is added only if the new child is maximized, because MergeChild checks IsZoomed
        // itself.
        MergeChild(child, true, false, false);
    }
    // A zoom change switches the button area between three buttons and one or none, so the bar
    // window must lay out its links again.
    if (zoomed != wasZoomed && FMainMenuBar)
        if (TxbBarControl* window = FMainMenuBar->GetControl())
            window->Rebuild();
    FLastActiveMDIChild = child;
}

// Adds or removes the icon item at the front of the main bar, then copies the child's main menu
// links in or deletes them. systemMenuOnly stops after the icon step, and keepLocked leaves the
// bar's redraw lock on after unmerging.
void TxbBarManager::MergeChild(win::HWND child, bool merge, bool systemMenuOnly, bool keepLocked) {
    TxbBar* mainBar = FMainMenuBar;
    // Only a child window this program's class library made is merged.
    if (!mainBar || !child || !win::IsWindow(child) || !vcl::TWinControl::FindControl(child))
        return;
    TxbBarItemLinks* links = mainBar->GetItemLinks();
    // The icon of a maximized child at the front.
    if (merge && win::IsZoomed(child)) {
        // The icon is added only when the child has a system menu and the first link is not
        // already a system-menu item, so repeated calls never add a second icon.
        if (win::GetSystemMenu(child, win::FALSE) &&
            !(links->GetCount() > 0 && dynamic_cast<TSystemMenuSubItem*>(links->GetItem(0)->GetItem()))) {
            mainBar->SetRedrawLocked(true);
            // Items no longer held by any link are freed before the new icon item joins the pool.
            FreeUnusedInternalItems();
            auto* item = new TSystemMenuSubItem(nullptr);
            item->SetBarManager(this);
            AddInternalItem(item);
            item->SetChild(child);
            TxbBarItemLink* link = links->Add();
            link->SetItem(item);
            // Links->Add appends, so the new link is moved to index 0 to put the icon at the
            // front.
            link->SetIndex(0);
        }
    } else if (!merge && links->GetCount() > 0 && dynamic_cast<TSystemMenuSubItem*>(links->GetItem(0)->GetItem())) {
        mainBar->SetRedrawLocked(true);
        delete links->GetItem(0);
        FreeUnusedInternalItems();
    }
    if (systemMenuOnly)
        return;
    vcl::TCustomForm* childForm = FormOf(child);
    TxbBarManager* childManager = childForm ? GetBarManagerByForm(childForm) : nullptr;
    TxbBar* childBar = childManager ? childManager->GetMainMenuBar() : nullptr;
    if (!childBar)
        return;
    // Hiding or showing the child's bar leaves the child window where it is.
    auto keepingBounds = [&](const std::function<void()>& change) {
        const vcl::TRect bounds = childForm->GetBoundsRect();
        change();
        // SetBounds runs only when the change actually moved or resized the child.
        if (childForm->GetBoundsRect() != bounds)
            childForm->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    };
    if (merge) {
        // Without FAlwaysMerge only a maximized child's menu is merged into the frame's menu.
        if (!FAlwaysMerge && !win::IsZoomed(child))
            return;
        // The child bar's visibility is remembered so unmerging can show the bar again only if it
        // was shown before.
        FMergedMenuVisible = childBar->GetVisible();
        // A handler set on OnMenuMerge replaces the default copying entirely.
        if (OnMenuMerge) {
            OnMenuMerge(this, childManager, true);
        } else {
            const bool locked = mainBar->GetRedrawLocked();
            mainBar->SetRedrawLocked(true);
            TxbBarItemLinks* childLinks = childBar->GetItemLinks();
            // Only visible child links are copied. The copies still refer to items of the child's
            // manager, which is how unmerging finds them.
            for (int32_t i = 0; i < childLinks->GetCount(); ++i)
                if (TxbBarItemLink* source = childLinks->GetItem(i); source->GetVisible())
                    links->Add()->Assign(source);
            mainBar->SetRedrawLocked(locked);
        }
        // While merged, the child's own main menu bar is hidden.
        keepingBounds([&] { childBar->SetVisible(false); });
        return;
    }
    const bool locked = mainBar->GetRedrawLocked();
    mainBar->SetRedrawLocked(true);
    // Walks backwards so that deleting a link does not shift the links not yet visited.
    for (int32_t i = links->GetCount() - 1; i >= 0; --i) {
        TxbBarItemLink* link = links->GetItem(i);
        // Merged links are recognized as visible links whose items belong to the child's manager.
        if (link->GetVisible() && link->GetItem() && link->GetItem()->GetBarManager() == childManager)
            delete link;
    }
    // With keepLocked the bar stays locked; the caller's own cleanup restores the lock.
    if (!keepLocked)
        mainBar->SetRedrawLocked(locked);
    if (OnMenuMerge)
        OnMenuMerge(this, childManager, false);
    // The child's bar is shown again only when merging is not permanent, the bar is currently
    // hidden, and it was visible when merged.
    if (!FAlwaysMerge && !childBar->GetVisible() && FMergedMenuVisible)
        keepingBounds([&] { childBar->SetVisible(true); });
}

void TxbBarManager::DoCloseButtonClick() {
    // Without a handler, clicking the close button does nothing.
    if (OnCloseButtonClick)
        OnCloseButtonClick(this);
}

// After the frame has taken the new colours, its children's managers take them.
void TxbBarManager::PassSysColorChangeToMDIChildren() {
    vcl::TCustomForm* form = FOwnerForm;
    // Only an MDI frame passes the change on; a child manager equal to this one is skipped so the
    // frame does not handle the message twice.
    if (!form || form->GetFormStyle() != vcl::fsMDIForm)
        return;
    for (int32_t i = 0; i < form->GetMDIChildCount(); ++i)
        if (TxbBarManager* child = GetBarManagerByForm(form->GetMDIChildren(i)); child && child != this)
            child->HandleOwnerFormMessage(win::WM_SYSCOLORCHANGE, 0, 0);
}

bool TxbBarManager::HandleMDIOwnerFormMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    vcl::TCustomForm* form = FOwnerForm;
    switch (message) {
    // In an MDI child, lParam is the window being activated, so the child counts as active exactly
    // when that window is its own handle.
    case win::WM_MDIACTIVATE:
        if (!IsMDIChildForm(form) || !form->HandleAllocated())
            return false;
        FFormActive = reinterpret_cast<win::HWND>(lParam) == form->GetHandle();
        HandleActivation(FFormActive, false, nullptr);
        // Returns true when WM_MDIACTIVATE was handled for a child form with a handle; every other
        // case returns false so the caller goes on with its own handling.
        return true;
    default:
        return false;
    }
}

// ---- The hooks' part ---------------------------------------------------------------------------------------------

vcl::TCustomForm* MDIKeyForm(vcl::TCustomForm* form) {
    // For an MDI frame, keys go to the active child form when there is one; any other form handles
    // its own keys.
    if (form && form->GetFormStyle() == vcl::fsMDIForm)
        if (vcl::TCustomForm* child = form->GetActiveMDIChild())
            return child;
    return form;
}

TxbBarManager* MDIFrameManager(vcl::TCustomForm* form) {
    // For a child form, the application's main form is taken as the frame, and its manager is
    // returned; other forms get null.
    if (!IsMDIChildForm(form) || !vcl::Application)
        return nullptr;
    vcl::TCustomForm* mainForm = vcl::Application->GetMainForm();
    return mainForm ? GetBarManagerByForm(mainForm) : nullptr;
}

void MDIHookBeforeNext(win::HWND target, win::UINT message, win::WPARAM wParam, win::LPARAM) {
    vcl::TCustomForm* mainForm = vcl::Application ? vcl::Application->GetMainForm() : nullptr;
    // Acts only on WM_ACTIVATE sent to the application's main form when that form is an MDI frame
    // and no popup menu is open.
    if (!mainForm || mainForm->GetFormStyle() != vcl::fsMDIForm || !mainForm->HandleAllocated() ||
        target != mainForm->GetHandle() || IsAnyPopupMenuOpen() || message != win::WM_ACTIVATE)
        return;
    // On deactivation every child form's manager is told it is inactive; on activation only the
    // manager of the active child is told.
    const bool active = win::LOWORD(wParam) != win::WA_INACTIVE;
    vcl::TCustomForm* activeChild = mainForm->GetActiveMDIChild();
    TxbBarManagerList* list = BarManagerList();
    for (int32_t i = 0; list && i < list->GetCount(); ++i) {
        TxbBarManager* manager = list->GetManager(i);
        vcl::TCustomForm* owner = manager ? manager->GetOwnerForm() : nullptr;
        if (!IsMDIChildForm(owner) || (active && owner != activeChild))
            continue;
        manager->HandleActivation(active, false, nullptr);
    }
}

void MDIHookAfterNext(win::HWND target, win::UINT message) {
    // Only destruction and activation messages can change which child is active or maximized, so
    // only they cause the merge to be updated.
    if (message != win::WM_DESTROY && message != win::WM_CHILDACTIVATE && message != win::WM_MDIACTIVATE)
        return;
    // The target is treated as a possible MDI child; any window not inside an MDI client has no
    // frame, and nothing happens.
    vcl::TCustomForm* frame = FrameOfChild(target);
    if (TxbBarManager* manager = frame ? GetBarManagerByForm(frame) : nullptr)
        manager->UpdateMDIMerge();
}

// While the customizing form is open for a manager owned by an MDI child, mouse messages aimed at
// the frame over that child's area are redirected to the child. Returns true only after message
// and info are rewritten.
bool MDIRedirectCustomizingMouse(win::WPARAM& message, win::MOUSEHOOKSTRUCT* info) {
    const TxbCustomizingFormSeam& seam = GetCustomizingFormSeam();
    TxbBarManagerList* list = BarManagerList();
    TxbBarManager* manager = list ? list->GetFirstCustomizingManager() : nullptr;
    // The seam's function pointer is checked before being called, since it may be unset.
    if (!info || !manager || !seam.CustomizingFormExists || !seam.CustomizingFormExists())
        return false;
    vcl::TCustomForm* child = manager->GetOwnerForm();
    if (!IsMDIChildForm(child) || manager->GetDesigning() || !child->HandleAllocated())
        return false;
    vcl::TCustomForm* frame = FrameOfChild(child->GetHandle());
    if (!frame || !frame->HandleAllocated() || info->hwnd != frame->GetHandle())
        return false;
    win::HWND client = frame->GetClientHandle();
    win::TPoint p = info->pt;
    win::ScreenToClient(client, &p);
    // Redirects only when the point, in client coordinates, lies on the customized child's own
    // window, not on another child.
    if (win::ChildWindowFromPoint(client, p) != child->GetHandle())
        return false;
    if (message >= win::WM_MOUSEMOVE && message <= win::WM_MBUTTONDBLCLK)
        message -= 352;
    // The hit-test code is set to HTERROR along with the new target window.
    info->hwnd = child->GetHandle();
    info->wHitTestCode = win::UINT(win::HTERROR);
    return true;
}

// Returns true when the frame is an MDI frame and the active bar control belongs to an MDI child's
// manager, unless the selected control's own window has the focus.
bool MDIChildBarWindowShouldClose(TxbBarManager* frameManager) {
    vcl::TCustomForm* frame = frameManager ? frameManager->GetOwnerForm() : nullptr;
    TCustomxbBarControl* active = GetActiveBarControl();
    if (!frame || frame->GetFormStyle() != vcl::fsMDIForm || !active)
        return false;
    TxbBarManager* manager = active->GetBarManager();
    if (!manager || !IsMDIChildForm(manager->GetOwnerForm()))
        return false;
    TxbBarItemControl* selected = active->GetSelectedControl();
    // A selected item whose child window has the keyboard focus keeps the bar control open.
    const bool focusedWindowItem =
        selected && selected->GetHasWindow() && selected->GetChildWindow() && win::GetFocus() == selected->GetChildWindow();
    return !focusedWindowItem;
}

// ---- The main menu bar's caption buttons ------------------------------------------------------------------------

namespace {

// One toolbar at a time presses or hovers its buttons.
struct TMDIButtonState {
    // The toolbar that owns the state below; null means no toolbar is pressing or hovering a
    // button.
    TxbBarControl* Window = nullptr;
    // True from a button-down on an enabled button until release or cancel, while the mouse is
    // captured.
    bool Pressing = false;
    // While pressing, whether the cursor is still over the pressed button.
    bool Hot = false;
    // Index of the pressed button, or -1; HotIndex is the hovered button when not pressing, or -1.
    int32_t Pressed = -1;
    int32_t HotIndex = -1;
};
TMDIButtonState GMDIButtons;

// Indexed like the buttons: 0 minimize, 1 restore, 2 close.
constexpr win::WPARAM MDIButtonCommands[3] = {win::SC_MINIMIZE, win::SC_RESTORE, win::SC_CLOSE};

} // namespace

void TxbBarControl::TakeMDIButtonSize() {
    // Taken from the system's menu-bar button size, trimmed by a fixed amount in each direction.
    FMDIButtonWidth = win::GetSystemMetrics(win::SM_CXMENUSIZE) - 2;
    FMDIButtonHeight = win::GetSystemMetrics(win::SM_CYMENUSIZE) - 4;
}

void TxbBarControl::CalcMetrics() {
    TCustomxbBarControl::CalcMetrics();
    // Taken again on each metrics recalculation, so changes in the system sizes reach the buttons.
    TakeMDIButtonSize();
}

// A maximized active child with WS_SYSMENU and a system menu gives three buttons; otherwise a main
// menu bar shows one close button if the manager asks for it. Any other bar has none.
int32_t TxbBarControl::GetMDIButtonCount() {
    TxbBarManager* manager = GetBarManager();
    if (!FBar || !manager || !FBar->GetIsMainMenu())
        return 0;
    bool zoomed = false;
    const win::HWND child = manager->GetActiveMDIChildHandle(&zoomed);
    if (zoomed && (win::GetWindowLong(child, win::GWL_STYLE) & win::WS_SYSMENU) &&
        win::GetSystemMenu(child, win::FALSE))
        return 3;
    return manager->GetShowCloseButton() ? 1 : 0;
}

int32_t TxbBarControl::MDIAreaLength(bool vertical) {
    const int32_t count = GetMDIButtonCount();
    const int32_t step = vertical ? FMDIButtonHeight : FMDIButtonWidth;
    // Three buttons include a 2-pixel gap before close: with a width of 16 the area is 50; a
    // single button takes 16.
    return count == 3 ? 3 * step + 2 : count == 1 ? step : 0;
}

win::TRect TxbBarControl::GetMDIButtonRect(int32_t index) {
    const int32_t count = GetMDIButtonCount();
    // With a single button only index 2, the close button, has a rectangle; all other cases give
    // an empty one.
    if (count == 0 || index < 0 || index > 2 || (count == 1 && index != 2))
        return {};
    const bool vertical = IsVertical();
    const win::TRect client = GetClientRect();
    const int32_t w = FMDIButtonWidth, h = FMDIButtonHeight;
    const int32_t along = vertical ? h : w, across = vertical ? w : h;
    int32_t rowEnd = vertical ? client.Height() : client.Width();
    // A docked bar with a mark loses the mark's length at the end of the row.
    if (FDockingStyle != dsNone && HasMark())
        rowEnd -= ToolbarMarkSize;
    // The buttons end at the row end. For a client width of 400, width 16, three buttons: first is
    // 350, so the buttons start at 350, 366 and 384 (after the gap), and the last ends at 400.
    const int32_t first = count == 1 ? rowEnd - along : rowEnd - (3 * along + 2);
    int32_t start = count == 1 ? first : first + index * along;
    if (count == 3 && index == 2)
        start += 2;
    const int32_t thickness = vertical ? client.Width() : client.Height();
    // On a bar that can wrap into several rows the cross position follows the rows; otherwise the
    // buttons are centred in the bar's thickness.
    const int32_t cross = AllowsMultipleRows() ? MDIButtonCrossOffset(first) : (thickness - across) / 2;
    return vertical ? win::TRect{cross, start, cross + w, start + h} : win::TRect{start, cross, start + w, cross + h};
}

// Finds where the buttons sit across the bar, given the along position where they begin.
int32_t TxbBarControl::MDIButtonCrossOffset(int32_t along) {
    const bool vertical = IsVertical();
    const win::TRect client = GetClientRect();
    const int32_t thickness = vertical ? client.Width() : client.Height();
    const int32_t across = vertical ? FMDIButtonWidth : FMDIButtonHeight;
    const int32_t centred = (thickness - across) / 2;
    // The last link placed ends the last row (the leftmost column of a vertical window).
    TxbBarItemLinks* links = GetItemLinks();
    TxbBarItemLink* last = nullptr;
    // Searches backwards from the last shown link for one with a control and a non-empty
    // rectangle.
    for (int32_t i = links ? links->GetShownItemCount() - 1 : -1; i >= 0 && !last; --i) {
        TxbBarItemLink* link = links->GetShownItem(i);
        const win::TRect& r = link->ItemRect;
        if (link->GetControl() && (r.Right > r.Left || r.Bottom > r.Top))
            last = link;
    }
    if (!last)
        return centred;
    win::TRect row;
    GetItemDrawRect(last->GetControl(), vertical, row);
    const int32_t rowStart = vertical ? row.Left : row.Top;
    const int32_t rowThickness = vertical ? row.Width() : row.Height();
    // The buttons share the last row when its links end before them.
    if ((vertical ? last->ItemRect.Bottom : last->ItemRect.Right) <= along)
        return rowStart + (rowThickness - across) / 2;
    // Otherwise they take the row of their own the wrapping added after the last one (columns run leftwards).
    const int32_t own = vertical ? rowStart - across : rowStart + rowThickness;
    // If that extra row would lie outside the window, the buttons fall back to being centred.
    if (own >= 0 && own + across <= thickness)
        return own;
    return centred;
}

int32_t TxbBarControl::GetMDIButtonAt(const win::TPoint& p) {
    // Tries the buttons in order and returns the first whose rectangle holds the point, or -1 if
    // none does.
    for (int32_t i = 0; i < 3; ++i)
        if (win::Contains(GetMDIButtonRect(i), p))
            return i;
    return -1;
}

bool TxbBarControl::IsMDIButtonEnabled(int32_t index, bool pressing) {
    const int32_t count = GetMDIButtonCount();
    if (count == 0 || index < 0 || index > 2)
        return false;
    // Restore and a lone close button are always enabled; minimize and close follow the child's
    // system menu.
    if (index == 1 || count == 1)
        return true;
    TxbBarManager* manager = GetBarManager();
    const win::HWND child = manager ? manager->GetActiveMDIChildHandle() : nullptr;
    const win::UINT state = win::GetMenuState(win::GetSystemMenu(child, win::FALSE), win::UINT(MDIButtonCommands[index]),
                                             win::MF_BYCOMMAND);
    // Pressing needs the command neither grayed nor disabled, while hovering only needs it not
    // grayed. A command missing from the menu gives -1 and counts as disabled.
    const win::UINT mask = pressing ? win::MF_GRAYED | win::MF_DISABLED : win::MF_GRAYED;
    return state != win::UINT(-1) && (state & mask) == 0;
}

bool IsMenuBarCaptionButtonInactive(const TxbBarManager* manager, int32_t kind) {
    vcl::TCustomForm* form = manager ? manager->GetOwnerForm() : nullptr;
    bool zoomed = false;
    const win::HWND child = manager ? manager->GetActiveMDIChildHandle(&zoomed) : nullptr;
    // The system menu of the maximized child is used when there is one, otherwise the manager's
    // own form; with no window or no menu the button is treated as active.
    const win::HWND target = zoomed ? child : form && form->HandleAllocated() ? form->GetHandle() : nullptr;
    if (!target)
        return false;
    win::HMENU menu = win::GetSystemMenu(target, win::FALSE);
    if (!menu)
        return false;
    const win::UINT command = win::UINT(kind == 0   ? win::SC_MINIMIZE
                                        : kind == 1 ? win::SC_RESTORE
                                                    : win::SC_CLOSE);
    const win::UINT state = win::GetMenuState(menu, command, win::MF_BYCOMMAND);
    return state != win::UINT(-1) && (state & (win::MF_GRAYED | win::MF_DISABLED)) != 0;
}

// Draws each button that has a rectangle and passes that rectangle to exclude, so the caller can
// keep the area out of later painting.
void TxbBarControl::PaintMDIButtons(win::HDC dc, const std::function<void(const win::TRect&)>& exclude) {
    const TxbBarItemControlPainter* painter = GetPainter();
    if (!painter || GetMDIButtonCount() == 0)
        return;
    const bool mine = GMDIButtons.Window == this;
    for (int32_t i = 0; i < 3; ++i) {
        const win::TRect r = GetMDIButtonRect(i);
        if (r.IsEmpty())
            continue;
        // While pressing, only the pressed button looks hot, and only while the cursor is over it;
        // otherwise the hovered index decides.
        const bool hot = mine && (GMDIButtons.Pressing ? GMDIButtons.Pressed == i && GMDIButtons.Hot
                                                       : GMDIButtons.HotIndex == i);
        const bool pressed = mine && GMDIButtons.Pressing && GMDIButtons.Pressed == i;
        const TxbBarManager* manager = GetBarManager();
        // Only the close button can be drawn flat, and only when the manager both shows it and
        // asks for a flat one.
        const bool flat = i == 2 && manager && manager->GetFlatCloseButton() && manager->GetShowCloseButton();
        painter->DrawMenuBarCaptionButton(MakePaintWindow(painter), i, r, dc, hot, pressed,
                                          IsMenuBarCaptionButtonInactive(manager, i), flat);
        exclude(r);
    }
}

// Returns true when the message was used by the buttons and needs no further handling.
bool TxbBarControl::MDIButtonMessage(vcl::TMessage& message) {
    auto repaint = [this] {
        if (HandleAllocated())
            win::InvalidateRect(GetHandle(), nullptr, win::FALSE);
    };
    auto clear = [&] {
        GMDIButtons = {};
        repaint();
    };
    const win::TPoint p{win::GET_X_LPARAM(message.LParam), win::GET_Y_LPARAM(message.LParam)};
    switch (message.Msg) {
    case win::WM_LBUTTONDOWN: {
        if (IsCustomizing())
            return false;
        const int32_t index = GetMDIButtonAt(p);
        if (index < 0 || !IsMDIButtonEnabled(index, true))
            return false;
        // Fields in order: window, pressing, hot, pressed and hovered index. Capture keeps the
        // button-up coming to this window even outside it.
        GMDIButtons = {this, true, true, index, index};
        repaint();
        win::SetCapture(GetHandle());
        return true;
    }
    case win::WM_MOUSEMOVE: {
        // While pressing, moves only toggle whether the pressed button looks hot; the message is
        // consumed.
        if (GMDIButtons.Window == this && GMDIButtons.Pressing) {
            const bool over = GetMDIButtonAt(p) == GMDIButtons.Pressed;
            if (over != GMDIButtons.Hot) {
                GMDIButtons.Hot = over;
                repaint();
            }
            return true;
        }
        int32_t index = GetMDIButtonAt(p);
        // A disabled button gets no hover.
        if (index >= 0 && !IsMDIButtonEnabled(index, false))
            index = -1;
        // The state changes only when the cursor is over an enabled button or this window held the
        // hover; leaving gives a null window. TrackMouseLeave asks for WM_MOUSELEAVE so the hover
        // clears when the cursor leaves.
        if (index >= 0 || GMDIButtons.Window == this) {
            if (GMDIButtons.Window != this || GMDIButtons.HotIndex != index) {
                GMDIButtons = {index >= 0 ? this : nullptr, false, false, -1, index};
                repaint();
                if (index >= 0)
                    TrackMouseLeave(true);
            }
        }
        // Moves that are not part of a press return false, so the bar's own mouse handling still
        // runs.
        return false;
    }
    case win::WM_LBUTTONUP: {
        if (GMDIButtons.Window != this || !GMDIButtons.Pressing)
            return false;
        // The index and button count are read before clear wipes the shared state.
        const int32_t index = GMDIButtons.Pressed;
        const bool over = GetMDIButtonAt(p) == index;
        const int32_t count = GetMDIButtonCount();
        if (win::GetCapture() == GetHandle())
            win::ReleaseCapture();
        clear();
        TxbBarManager* manager = GetBarManager();
        // Releasing away from the pressed button cancels the click, but the message still counts
        // as handled.
        if (!over || !manager)
            return true;
        // With three buttons the child gets the matching system command; a lone close button calls
        // the manager's close handler.
        if (count == 3) {
            if (win::HWND child = manager->GetActiveMDIChildHandle())
                win::SendMessage(child, win::WM_SYSCOMMAND, MDIButtonCommands[index], 0);
        } else if (count == 1) {
            manager->DoCloseButtonClick();
        }
        return true;
    }
    case win::WM_CANCELMODE:
    case win::WM_MOUSELEAVE:
        // WM_CANCELMODE always ends the state; WM_MOUSELEAVE only clears hover, because during a
        // press capture keeps the state alive.
        if (GMDIButtons.Window == this && (message.Msg == win::WM_CANCELMODE || !GMDIButtons.Pressing)) {
            if (GMDIButtons.Pressing && win::GetCapture() == GetHandle())
                win::ReleaseCapture();
            clear();
        }
        return false;
    default:
        return false;
    }
}

void ForgetMDIButtonWindow(TxbBarControl* window) {
    // Clears the shared state only when it belongs to the given window, so GMDIButtons no longer
    // refers to it afterwards.
    if (GMDIButtons.Window == window)
        GMDIButtons = {};
}

} // namespace bars
