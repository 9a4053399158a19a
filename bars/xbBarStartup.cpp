// The bar library's start-up and shut-down: the registries' steps, the drawing constants, the drag cursors
// and the property tables of every bar class, run in order by the start-up and undone in the reverse order
// by the last shut-down.
#include "bars/xbBarButton.h"
#include "bars/xbBarCategories.h"
#include "bars/xbBarCombo.h"
#include "bars/xbBarCommon.h"
#include "bars/xbBarContainer.h"
#include "bars/xbBarEdit.h"
#include "bars/xbBarItem.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarMdi.h"
#include "bars/xbBarPopupMenu.h"
#include "bars/xbBarSubItem.h"
#include "bars/xbBarUtils.h"
#include "bars/xbBars.h"
#include "bars/xbDockControl.h"
#include "platform/vcl/StringList.h"
#include "platform/vcl/TypInfo.h"

#include <iterator>

namespace bars {

namespace {

void InitDrawingConstants() {
    RefreshDeviceConsts();
    RefreshDitherBrush();
}

void RegisterBarTables() {
    RegisterBarManagerTables();
    RegisterBarItemTables();
    RegisterItemLinkTables();
    vcl::LinkPropertyTable(typeid(TxbBarItemLinks), typeid(vcl::TCollection));
    vcl::LinkPropertyTable(typeid(TxbBars), typeid(vcl::TCollection));
    vcl::LinkPropertyTable(typeid(TxbBarManagerCategories), typeid(vcl::TStringList));
    RegisterBarsTables();
    RegisterBarGroupTables();
    RegisterDockControlTables();
    RegisterBarButtonTables();
    RegisterBarEditTables();
    RegisterBarComboTables();
    RegisterBarSubItemTables();
    RegisterSystemMenuItemKind();
    RegisterBarContainerTables();
    RegisterBarPopupMenuTables();
}

struct TxbModuleSteps {
    void (*Init)();
    void (*Done)(); // null: nothing to undo
};

// In start-up order.
const TxbModuleSteps BarModules[] = {
    {&InitSystemEntryPoints, &DoneSystemEntryPoints},
    {&InitManagerList, &DoneManagerList},
    {&InitDrawingConstants, &DeleteDitherBrush},
    {&InitItemRegistry, &DoneItemRegistry},
    {&LoadDragCursors, &FreeDragCursors},
    {&RegisterBarTables, nullptr},
};

int32_t BarsUseCount = 0;

} // namespace

void InitBarCommonModule() {
    if (BarsUseCount++ > 0)
        return;
    for (const TxbModuleSteps& module : BarModules)
        module.Init();
}

void DoneBarCommonModule() {
    if (BarsUseCount == 0 || --BarsUseCount > 0)
        return;
    for (auto it = std::rbegin(BarModules); it != std::rend(BarModules); ++it)
        if (it->Done)
            it->Done();
}

bool BarCommonModuleInitialized() { return BarsUseCount > 0; }

} // namespace bars
