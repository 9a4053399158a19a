// The customizing layer's tests run on the bars' fixtures with the layer started above the bars: its popups
// and quick customizing drop-down installed (the customizing form stays out until a test installs it).
#pragma once

#include "../bars/BarsTestSupport.h"
#include "customize/xbBarCustStartup.h"

namespace custtest {

inline const bool CustomizingFixtures = [] {
    barstest::FixtureStartup = {&customize::InitializeCustomizing, &customize::FinalizeCustomizing,
                                &customize::CustomizingInitialized};
    return true;
}();

} // namespace custtest
