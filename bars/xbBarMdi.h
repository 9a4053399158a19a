// MDI: the item that shows a maximized MDI child's system menu at the front of its frame's main menu bar, and
// what the input hooks ask of MDI frames and children. The merging itself is the manager's (UpdateMDIMerge,
// MergeChild in bars/xbBarMdi.cpp); the main menu bar's caption buttons are the toolbar window's.
#pragma once

#include "bars/xbBarSubItem.h"
#include "bars/xbBarSubMenu.h"
#include "platform/win/user/UserTypes.h"

namespace vcl {
class TCustomForm;
}

namespace bars {

class TxbBarControl;
class TxbBarManager;

// The system menu of an MDI child as a sub item: its links are built again from the child's system menu
// each time it opens. Made in code only, kept in the pool of internal items, never streamed.
class TSystemMenuSubItem : public TCustomxbBarSubItem {
public:
    explicit TSystemMenuSubItem(vcl::TComponent* owner);
    win::HWND GetChild() const { return FChild; }
    void SetChild(win::HWND value) { FChild = value; }
    // Rebuilds the links from the child's system menu, then runs the click chain.
    void ExecuteClick() override;
    // The links of menu's entries, appended to links (groups, states, sub-menus, glyphs and shortcut texts).
    void BuildLinks(win::HMENU menu, TxbBarItemLinks* links);

private:
    win::HWND FChild = nullptr;
};

// The icon of the child: not customizable, selectable only outside customizing, a small-icon square; a
// double click closes the menus and sends the system menu's default command to the child.
class TSystemMenuSubItemControl : public TxbBarSubItemControl {
public:
    using TxbBarSubItemControl::TxbBarSubItemControl;
    bool BelongsToManager() override { return false; }
    bool IsSelectable() override;
    bool UsesFlatSelection() override { return false; }
    int32_t CalcHeight() override;
    int32_t CalcWidth() override;
    bool OpensSubMenu() override { return false; }
    bool WantsDblClick() override { return true; }
    void DblClick() override;
    void Draw(const win::TRect& rect, TxbPaintType paintType) override;
};

// Whether control shows an MDI child's system menu.
bool IsSystemMenuItemControl(const TxbBarItemControl* control);
// Registers the system-menu item's kind (hidden from users).
void RegisterSystemMenuItemKind();

// ---- What the input hooks ask
// The form keys go to for the active form: an MDI frame's active child, else the form itself.
vcl::TCustomForm* MDIKeyForm(vcl::TCustomForm* form);
// The frame's manager for an MDI child form (the key manager of a child), null for other forms.
TxbBarManager* MDIFrameManager(vcl::TCustomForm* form);
// The call-window-procedure hook's MDI steps: before the next hook (the main frame's activation reaches its
// children's managers) and after it (the merging follows the children's activation and end).
void MDIHookBeforeNext(win::HWND target, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
void MDIHookAfterNext(win::HWND target, win::UINT message);
// The mouse hook's first step: while a customizing form serves an MDI child, the child's bars take the
// mouse inside the frame. False when nothing changed.
bool MDIRedirectCustomizingMouse(win::WPARAM& message, win::MOUSEHOOKSTRUCT* info);
// A toolbar window going away stops pressing or hovering its caption buttons.
void ForgetMDIButtonWindow(TxbBarControl* window);
// HandleActivation's MDI rule: the active bar window belongs to an MDI child of this frame's manager and
// its selected control is no focused window item.
bool MDIChildBarWindowShouldClose(TxbBarManager* frameManager);
// A caption button of the main menu bar is inactive while the system menu of the window it commands (a
// maximized MDI child, else the form) has its command disabled; kind 0 minimize, 1 restore, 2 close.
bool IsMenuBarCaptionButtonInactive(const TxbBarManager* manager, int32_t kind);

} // namespace bars
