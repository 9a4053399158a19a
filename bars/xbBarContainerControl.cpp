// The control of list and container items: on toolbars a sub-item control whose menu shows the generated
// entries (a menu that undoes the expansion when it closes); in menus, where the entries usually replace it,
// it shows only while customizing, as a plain row with its caption in parentheses.
#include "bars/xbBarContainer.h"

#include "bars/xbBarControl.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarToolbar.h"

namespace bars {

std::string TxbBarContainerItemControl::GetCaption() {
    std::string caption = TxbBarSubItemControl::GetCaption();
    TCustomxbBarContainerItem* item = GetContainer();
    const bool toolbar = WindowAlive() && dynamic_cast<TxbBarControl*>(GetWindow());
    if (!toolbar && item && item->HidesOwnLink())
        caption = "(" + caption + ")";
    return caption;
}

bool TxbBarContainerItemControl::OpensSubMenu() {
    TxbBarManager* manager = GetBarManager();
    return !(manager && manager->IsCustomizing());
}

void TxbBarContainerItemControl::Draw(const win::TRect& rect, TxbPaintType paintType) {
    if (paintType != ptMenu) {
        TxbBarSubItemControl::Draw(rect, paintType);
        return;
    }
    if (rect.Left == rect.Right)
        return;
    // A plain row: no sub-menu arrow, no selection highlight.
    TxbItemDrawStates states;
    if (GetEnabled())
        states.Include(idsEnabled);
    states.Include(idsInMenu);
    DrawMenuItem(states, rect);
}

TxbBarSubMenuControl* TxbBarContainerItemControl::CreateSubMenuWindow() {
    TCustomxbBarContainerItem* item = GetContainer();
    TxbBarManager* manager = GetBarManager();
    if (!item || !manager || manager->IsCustomizing() || !item->GetItemLinks())
        return nullptr;
    if (TxbBarSubMenuControl* existing = GetSubMenuControl())
        return existing;
    auto* menu = new TContainerItemSubMenuControl(manager, item);
    menu->SetItemLinks(item->GetItemLinks());
    item->GetItemLinks()->SetMenuWindow(menu);
    item->Expand(item->GetItemLinks(), 0, GetLink(), true);
    return menu;
}

// ---- TContainerItemSubMenuControl ---------------------------------------------------------------------------

TContainerItemSubMenuControl::TContainerItemSubMenuControl(TxbBarManager* owner, TCustomxbBarContainerItem* item)
    : TxbBarSubMenuControl(owner), FContainerItem(item) {}

TContainerItemSubMenuControl::~TContainerItemSubMenuControl() {
    TCustomxbBarContainerItem* item = FContainerItem;
    DestroyHandle();
    if (item)
        item->RequestCleanup();
}

void TContainerItemSubMenuControl::DoCloseUp() {
    if (FContainerItem && FContainerItem->GetItemLinks())
        FContainerItem->Collapse(FContainerItem->GetItemLinks(), 0);
    TxbBarSubMenuControl::DoCloseUp();
}

} // namespace bars
