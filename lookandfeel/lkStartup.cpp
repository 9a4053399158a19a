/*
 * Runs the look-and-feel modules' start-ups in table order on the first InitializeLookAndFeel, and
 * their shut-downs in reverse order on the FinalizeLookAndFeel that balances it.
 * LookAndFeelUseCount, shared by the three functions, decides which call does the work.
 */
#include "lookandfeel/lkStartup.h"

#include "lookandfeel/lkClasses.h"
#include "lookandfeel/lkControls.h"
#include "lookandfeel/lkLookAndFeelPainters.h"
#include "lookandfeel/lkLookAndFeels.h"
#include "lookandfeel/xbOffice11.h"
#include "lookandfeel/xbThemeManager.h"
#include "lookandfeel/xbUxTheme.h"

#include <iterator>

namespace lookandfeel {

namespace {

struct TlkModuleSteps {
    void (*Init)();
    void (*Done)();
};

// In start-up order.
const TlkModuleSteps LookAndFeelModules[] = {
    {&InitClassesModule, &DoneClassesModule},
    {&InitUxThemeModule, &DoneUxThemeModule},
    {&InitThemeManagerModule, &DoneThemeManagerModule},
    {&InitOffice11Module, &DoneOffice11Module},
    {&InitLookAndFeelsModule, &DoneLookAndFeelsModule},
    {&InitLookAndFeelPaintersModule, &DoneLookAndFeelPaintersModule},
    {&InitControlsModule, &DoneControlsModule},
};

int LookAndFeelUseCount = 0;

} // namespace

void InitializeLookAndFeel() {
    if (LookAndFeelUseCount++ > 0)
        return;
    for (const TlkModuleSteps& module : LookAndFeelModules)
        module.Init();
}

void FinalizeLookAndFeel() {
    // A FinalizeLookAndFeel with the count already at zero is ignored, so the count never goes
    // negative. Only the call that brings the count to zero runs the Done steps.
    if (LookAndFeelUseCount == 0 || --LookAndFeelUseCount > 0)
        return;
    for (auto it = std::rbegin(LookAndFeelModules); it != std::rend(LookAndFeelModules); ++it)
        it->Done();
}

bool LookAndFeelInitialized() { return LookAndFeelUseCount > 0; }

} // namespace lookandfeel
