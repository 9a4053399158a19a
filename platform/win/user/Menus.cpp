// The system menu of a window, and the popup menus code builds to stand in for one.
#include "platform/win/user/Menus.h"

#include "platform/win/user/WindowObject.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace win {

// A menu is this object, and its HMENU handle is the object's address; entries keep their order,
// so a position is an index into FItems.
struct HMENU__ {
    struct Item {
        // The command an entry runs and is found by; sub-menu entries get UINT(-1).
        UINT FId = 0;
        std::string FText;
        UINT FState = 0; // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_DEFAULT
        bool FSeparator = false;
        HBITMAP FBitmap = nullptr;  // a bitmap entry's bitmap (it may have text as well)
        HMENU FSubMenu = nullptr;   // owned: freed with this menu
        HBITMAP FChecked = nullptr; // SetMenuItemBitmaps
        HBITMAP FUnchecked = nullptr;
    };
    std::vector<Item> FItems;
};

namespace {

// Every live menu, and each window's system menu. Windows of every thread come and go, so the maps change
// under their own lock (a leaf: nothing else is taken under it). A menu handle is checked against the map
// before use, so that a freed or made-up handle names nothing.
struct MenuRegistry {
    std::mutex FLock;
    // Owns every menu, keyed by its own address, so a lookup here tells a live handle from a freed
    // one.
    std::map<HMENU, std::unique_ptr<HMENU__>> FMenus;
    std::map<HWND, HMENU> FSystemMenus;
};

// Allocated once and never deleted, so the registry stays usable however static destruction is
// ordered.
MenuRegistry& Registry() {
    static auto* registry = new MenuRegistry;
    return *registry;
}

HMENU NewMenu() {
    auto menu = std::make_unique<HMENU__>();
    HMENU handle = menu.get();
    std::lock_guard<std::mutex> guard(Registry().FLock);
    Registry().FMenus.emplace(handle, std::move(menu));
    return handle;
}

bool Live(HMENU menu) {
    std::lock_guard<std::mutex> guard(Registry().FLock);
    return menu && Registry().FMenus.count(menu) != 0;
}

// Frees a menu and, first, the sub-menus it owns.
void FreeMenu(HMENU menu) {
    // A handle that was never made, or was already freed, is ignored, so freeing twice does
    // nothing.
    if (!Live(menu))
        return;
    // Sub-menus go first, each through its own Live check; the lock is not held during this
    // recursion, since Live takes and releases it each time.
    for (auto& item : menu->FItems)
        if (item.FSubMenu && item.FSubMenu != menu)
            FreeMenu(item.FSubMenu);
    // Declared before the guard, so the menu object is destroyed only after the lock is released.
    std::unique_ptr<HMENU__> gone;
    std::lock_guard<std::mutex> guard(Registry().FLock);
    auto it = Registry().FMenus.find(menu);
    if (it != Registry().FMenus.end()) {
        gone = std::move(it->second);
        Registry().FMenus.erase(it);
    }
}

UINT Grayed(bool enabled) { return enabled ? 0u : MF_GRAYED; }

// The enabled state of the standard entries, from the window's styles and state.
UINT StandardState(HWND hwnd, WPARAM command) {
    // For example, a maximized window with WS_MINIMIZEBOX gets Restore and Minimize enabled, and
    // Move, Size and Maximize grayed; any other command gets 0.
    DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
    bool zoomed = IsZoomed(hwnd), iconic = IsIconic(hwnd);
    switch (command) {
    case SC_RESTORE:
        return Grayed(zoomed || iconic);
    case SC_MOVE:
        return Grayed(!zoomed);
    case SC_SIZE:
        return Grayed(!zoomed && !iconic && (style & WS_THICKFRAME));
    case SC_MINIMIZE:
        return Grayed(!iconic && (style & WS_MINIMIZEBOX));
    case SC_MAXIMIZE:
        return Grayed(!zoomed && (style & WS_MAXIMIZEBOX));
    default:
        return 0;
    }
}

// Sub-menus appended to the old entries are freed before the entries are replaced, so a revert
// leaves none behind.
void FillStandard(HMENU__& m, HWND hwnd) {
    for (auto& item : m.FItems)
        if (item.FSubMenu)
            FreeMenu(item.FSubMenu);
    auto entry = [&](WPARAM command, const char* text, HBITMAP bitmap) {
        HMENU__::Item item;
        item.FId = UINT(command);
        item.FText = text;
        item.FState = StandardState(hwnd, command);
        item.FBitmap = bitmap;
        return item;
    };
    HMENU__::Item separator;
    separator.FSeparator = true;
    HMENU__::Item close = entry(SC_CLOSE, "&Close\tAlt+F4", HBMMENU_POPUP_CLOSE);
    // Close's computed state is replaced by MF_DEFAULT alone, so it is never grayed.
    close.FState = MF_DEFAULT;
    // The standard entries sit at positions 0 to 6, with the separator at 5 and Close at 6.
    m.FItems = {
        entry(SC_RESTORE, "&Restore", HBMMENU_POPUP_RESTORE),
        entry(SC_MOVE, "&Move", nullptr),
        entry(SC_SIZE, "&Size", nullptr),
        entry(SC_MINIMIZE, "Mi&nimize", HBMMENU_POPUP_MINIMIZE),
        entry(SC_MAXIMIZE, "Ma&ximize", HBMMENU_POPUP_MAXIMIZE),
        separator,
        close,
    };
}

// The window's system menu if it has one made, taken out of the map with `forget`.
HMENU SystemMenuOf(HWND hwnd, bool forget) {
    std::lock_guard<std::mutex> guard(Registry().FLock);
    auto it = Registry().FSystemMenus.find(hwnd);
    if (it == Registry().FSystemMenus.end())
        return nullptr;
    HMENU menu = it->second;
    if (forget)
        Registry().FSystemMenus.erase(it);
    return menu;
}

// By position, separators and sub-menu entries count; by command, they are skipped and the first
// entry with that id is returned.
HMENU__::Item* Find(HMENU menu, UINT item, bool byPosition) {
    if (!Live(menu))
        return nullptr;
    if (byPosition)
        return item < menu->FItems.size() ? &menu->FItems[item] : nullptr;
    for (auto& i : menu->FItems)
        if (!i.FSeparator && !i.FSubMenu && i.FId == item)
            return &i;
    return nullptr;
}

} // namespace

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    if (!IsWindow(hwnd))
        return nullptr;
    HMENU menu = SystemMenuOf(hwnd, false);
    // The menu lives until its window goes, which only the window's own thread does.
    bool fresh = !menu;
    if (fresh) {
        menu = NewMenu();
        std::lock_guard<std::mutex> guard(Registry().FLock);
        Registry().FSystemMenus[hwnd] = menu;
    }
    // With revert, the entries are rebuilt, dropping anything appended, and the call returns null
    // instead of the menu.
    if (fresh || revert) {
        FillStandard(*menu, hwnd);
        if (revert)
            return nullptr;
    }
    return menu;
}

int GetMenuItemCount(HMENU menu) { return Live(menu) ? int(menu->FItems.size()) : -1; }

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* info) {
    auto* i = Find(menu, item, byPosition);
    if (!i || !info)
        return FALSE;
    // MF_GRAYED and MF_DISABLED both map to MFS_GRAYED, which has the same value as MFS_DISABLED,
    // so the two cannot be told apart here.
    if (info->fMask & MIIM_STATE)
        info->fState = ((i->FState & (MF_GRAYED | MF_DISABLED)) ? MFS_GRAYED : 0) |
                       ((i->FState & MF_CHECKED) ? MFS_CHECKED : 0) | ((i->FState & MF_DEFAULT) ? MFS_DEFAULT : 0);
    if (info->fMask & MIIM_ID)
        info->wID = i->FId;
    if (info->fMask & MIIM_SUBMENU)
        info->hSubMenu = i->FSubMenu;
    if (info->fMask & MIIM_CHECKMARKS) {
        info->hbmpChecked = i->FChecked;
        info->hbmpUnchecked = i->FUnchecked;
    }
    if (info->fMask & MIIM_TYPE) {
        // Separators are checked first, then bitmaps, so a bitmap entry that also has text still
        // answers MFT_BITMAP.
        if (i->FSeparator) {
            info->fType = MFT_SEPARATOR;
            info->cch = 0;
        } else if (i->FBitmap) {
            info->fType = MFT_BITMAP;
            info->dwTypeData = reinterpret_cast<char*>(i->FBitmap);
            info->cch = 0;
        } else {
            info->fType = MFT_STRING;
            // Text is cut to cch - 1 chars and terminated, and cch then holds the count copied:
            // "&Close\tAlt+F4" (13 chars) with cch 8 copies "&Close\t" and sets cch to 7.
            if (info->dwTypeData && info->cch > 0) {
                size_t n = std::min<size_t>(i->FText.size(), info->cch - 1);
                std::memcpy(info->dwTypeData, i->FText.data(), n);
                info->dwTypeData[n] = '\0';
                info->cch = UINT(n);
            } else {
                info->cch = UINT(i->FText.size());
            }
        }
    }
    return TRUE;
}

// Works on bitmap entries too, giving the text that GetMenuItemInfoA leaves out.
int GetMenuStringA(HMENU menu, UINT item, char* buffer, int maxCount, UINT flags) {
    auto* i = Find(menu, item, flags & MF_BYPOSITION);
    if (!i)
        return 0;
    // With no buffer or no room, the full text length is returned and nothing is written.
    if (!buffer || maxCount <= 0)
        return int(i->FText.size());
    // One char is kept for the terminator: maxCount 4 on "&Move" copies "&Mo" and returns 3.
    int n = std::min<int>(int(i->FText.size()), maxCount - 1);
    std::memcpy(buffer, i->FText.data(), size_t(n));
    buffer[n] = '\0';
    return n;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    auto* i = Find(menu, item, flags & MF_BYPOSITION);
    if (!i)
        return UINT(-1);
    UINT state = i->FState | (i->FSeparator ? MF_SEPARATOR : 0) | (i->FBitmap ? MF_BITMAP : 0);
    // A sub-menu's entry tells its item count in the high byte, as the platform's does.
    if (i->FSubMenu)
        state = (state & 0xFF) | MF_POPUP | (UINT(std::min<size_t>(i->FSubMenu->FItems.size(), 255)) << 8);
    // For example, a checked sub-menu entry holding 3 items gives (0x08 & 0xFF) | 0x10 | (3 << 8)
    // = 0x318; the mask drops MF_DEFAULT, and the count stops at 255.
    return state;
}

// The third argument is ignored; the first entry with MF_DEFAULT wins, and the result is UINT(-1)
// when none has it or the menu is not live.
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT) {
    if (!Live(menu))
        return UINT(-1);
    for (size_t p = 0; p < menu->FItems.size(); ++p)
        if (menu->FItems[p].FState & MF_DEFAULT)
            return byPosition ? UINT(p) : menu->FItems[p].FId;
    return UINT(-1);
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
    if (!Live(menu))
        return FALSE;
    // The target is looked up before any default is cleared, so a failed lookup leaves the menu
    // unchanged.
    HMENU__::Item* target = item == UINT(-1) ? nullptr : Find(menu, item, byPosition != 0);
    if (item != UINT(-1) && !target)
        return FALSE;
    for (auto& i : menu->FItems)
        i.FState &= ~MF_DEFAULT;
    if (target)
        target->FState |= MF_DEFAULT;
    return TRUE;
}

// Returns the entry's previous MF_GRAYED and MF_DISABLED bits, 0 when it was enabled, or -1 for no
// such entry.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    auto* i = Find(menu, item, enable & MF_BYPOSITION);
    if (!i)
        return BOOL(-1);
    UINT old = i->FState & (MF_GRAYED | MF_DISABLED);
    // Only the gray and disabled bits are replaced: enable MF_BYPOSITION | MF_GRAYED (0x401)
    // stores 0x1 and keeps MF_CHECKED and MF_DEFAULT.
    i->FState = (i->FState & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return BOOL(old);
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
    auto* i = Find(menu, item, check & MF_BYPOSITION);
    if (!i)
        return DWORD(-1);
    DWORD old = i->FState & MF_CHECKED;
    // Only MF_CHECKED changes; MF_BYPOSITION in check selects the lookup and is not stored.
    i->FState = (i->FState & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

BOOL SetMenuItemBitmaps(HMENU menu, UINT item, UINT flags, HBITMAP unchecked, HBITMAP checked) {
    auto* i = Find(menu, item, flags & MF_BYPOSITION);
    if (!i)
        return FALSE;
    i->FUnchecked = unchecked;
    i->FChecked = checked;
    return TRUE;
}

HMENU CreatePopupMenu() { return NewMenu(); }

BOOL DestroyMenu(HMENU menu) {
    if (!Live(menu))
        return FALSE;
    {
        // A system menu goes with its window only.
        std::lock_guard<std::mutex> guard(Registry().FLock);
        for (auto& [window, system] : Registry().FSystemMenus)
            if (system == menu)
                return FALSE;
    }
    FreeMenu(menu);
    return TRUE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, const char* item) {
    if (!Live(menu))
        return FALSE;
    HMENU__::Item entry;
    // Of the caller's flags, only these three state bits are kept; MF_DEFAULT passed here is
    // dropped.
    entry.FState = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    if (flags & MF_SEPARATOR) {
        entry.FSeparator = true;
        entry.FState = 0;
    } else {
        if (flags & MF_POPUP) {
            HMENU sub = reinterpret_cast<HMENU>(idOrSubMenu);
            // A menu may not hold itself, nor a menu that is gone.
            if (sub == menu || !Live(sub))
                return FALSE;
            // From here, the sub-menu is freed together with this menu by FreeMenu.
            entry.FSubMenu = sub;
            // UINT(-1) keeps by-command lookups away from this entry, which Find skips in any
            // case.
            entry.FId = UINT(-1);
        } else {
            entry.FId = UINT(idOrSubMenu);
        }
        // The item pointer is taken as the bitmap handle, so a bitmap entry appended here has no
        // text.
        if (flags & MF_BITMAP)
            entry.FBitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(item));
        else if (item)
            entry.FText = item;
    }
    menu->FItems.push_back(std::move(entry));
    return TRUE;
}

namespace user {

// The entry is taken out of the map first; only then are the menu and its sub-menus freed.
void ForgetSystemMenu(HWND hwnd) {
    if (HMENU menu = SystemMenuOf(hwnd, true))
        FreeMenu(menu);
}

void RefreshSystemMenu(HWND hwnd) {
    HMENU menu = SystemMenuOf(hwnd, false);
    if (!menu)
        return;
    // Only the five standard command entries are recomputed; Close, appended entries, and the
    // MF_CHECKED and MF_DEFAULT bits keep their state.
    for (auto& item : menu->FItems)
        if (!item.FSeparator && !item.FSubMenu &&
            (item.FId == SC_RESTORE || item.FId == SC_MOVE || item.FId == SC_SIZE || item.FId == SC_MINIMIZE ||
             item.FId == SC_MAXIMIZE))
            item.FState = (item.FState & ~(MF_GRAYED | MF_DISABLED)) | StandardState(hwnd, item.FId);
}

} // namespace user

} // namespace win
