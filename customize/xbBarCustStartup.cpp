// The customizing layer's start-up and shut-down: the bar library first, then the three installations run in
// order, undone in the reverse order by the last shut-down.
#include "customize/xbBarCustStartup.h"

#include "bars/xbBarCommon.h"
#include "customize/xbBarCustForm.h"
#include "customize/xbBarCustPopup.h"
#include "customize/xbBarQuickControl.h"

#include <iterator>

namespace customize {

namespace {

struct TxbCustomizingSteps {
    void (*Install)();
    void (*Remove)();
};

// In start-up order.
const TxbCustomizingSteps CustomizingSteps[] = {
    {&InstallCustomizingPopups, &RemoveCustomizingPopups},
    {&InstallCustomizingFormSeam, &RemoveCustomizingFormSeam},
    {&InstallQuickControl, &RemoveQuickControl},
};

int32_t CustomizingUseCount = 0;

} // namespace

void InitializeCustomizing() {
    if (CustomizingUseCount++ > 0)
        return;
    bars::InitBarCommonModule();
    for (const TxbCustomizingSteps& step : CustomizingSteps)
        step.Install();
}

void FinalizeCustomizing() {
    if (CustomizingUseCount == 0 || --CustomizingUseCount > 0)
        return;
    for (auto it = std::rbegin(CustomizingSteps); it != std::rend(CustomizingSteps); ++it)
        it->Remove();
    bars::DoneBarCommonModule();
}

bool CustomizingInitialized() { return CustomizingUseCount > 0; }

} // namespace customize
