// The platform's menus, as far as the system menu of a window goes; the program's own menus are its
// command bars.
#pragma once

#include "platform/win/WinTypes.h"

namespace win {

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_DEFAULT = 0x1000;

constexpr UINT MIIM_STATE = 0x0001;
constexpr UINT MIIM_ID = 0x0002;
constexpr UINT MIIM_SUBMENU = 0x0004;
constexpr UINT MIIM_CHECKMARKS = 0x0008;
constexpr UINT MIIM_TYPE = 0x0010;
constexpr UINT MFT_STRING = 0x0000;
constexpr UINT MFT_BITMAP = 0x0004;
constexpr UINT MFT_SEPARATOR = 0x0800;
constexpr UINT MFS_GRAYED = 0x0003;
constexpr UINT MFS_DISABLED = MFS_GRAYED;
constexpr UINT MFS_CHECKED = 0x0008;
constexpr UINT MFS_DEFAULT = 0x1000;

// The menu bitmaps the system draws itself: a bitmap entry names one of them by these small values instead
// of a bitmap handle.
inline HBITMAP const HBMMENU_POPUP_CLOSE = reinterpret_cast<HBITMAP>(8);
inline HBITMAP const HBMMENU_POPUP_RESTORE = reinterpret_cast<HBITMAP>(9);
inline HBITMAP const HBMMENU_POPUP_MAXIMIZE = reinterpret_cast<HBITMAP>(10);
inline HBITMAP const HBMMENU_POPUP_MINIMIZE = reinterpret_cast<HBITMAP>(11);

// With MIIM_TYPE, a bitmap entry answers MFT_BITMAP and puts its bitmap in dwTypeData (in place of the text
// buffer's address, which the caller keeps): its text, if any, comes from GetMenuStringA.
struct MENUITEMINFOA {
    UINT cbSize = 48;
    UINT fMask = 0;
    UINT fType = 0;
    UINT fState = 0;
    UINT wID = 0;
    HMENU hSubMenu = nullptr;
    HBITMAP hbmpChecked = nullptr;
    HBITMAP hbmpUnchecked = nullptr;
    uintptr_t dwItemData = 0;
    char* dwTypeData = nullptr;
    UINT cch = 0;
};

// The window's system menu: Restore, Move, Size, Minimize, Maximize, a separator and Close, enabled as the
// window's styles and state allow (and again whenever the window is maximized, minimized or restored).
// Restore, Minimize, Maximize and Close are bitmap entries with text (the HBMMENU_POPUP_ bitmaps). `revert`
// puts back the standard menu.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
int GetMenuItemCount(HMENU menu);
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* info);
int GetMenuStringA(HMENU menu, UINT item, char* buffer, int maxCount, UINT flags);
// The item's MF_ state bits, or (UINT)-1 for no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags);
// Makes the entry the menu's default (its text bold, its command what a double click runs); (UINT)-1 for none.
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
// The previous MF_CHECKED state, or (DWORD)-1 for no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
// The bitmaps an entry shows for its unchecked and checked states (not owned by the menu).
BOOL SetMenuItemBitmaps(HMENU menu, UINT item, UINT flags, HBITMAP unchecked, HBITMAP checked);
// An empty menu, freed by DestroyMenu (with the sub-menus appended to it) or with a window's system menu
// it was appended to.
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
// Appends an entry: MF_SEPARATOR; MF_POPUP with the sub-menu in `idOrSubMenu` (the menu takes it over);
// MF_BITMAP with the bitmap in place of the text; else text, where a tab starts the shortcut text. MF_GRAYED,
// MF_DISABLED and MF_CHECKED give the state.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, const char* item);

} // namespace win
