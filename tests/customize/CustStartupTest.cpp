// The customizing layer's start-up: it starts the bars beneath it and installs what they ask of it (the
// toolbar and customizing popups, the customizing form's seam, the quick customizing drop-down and its item
// classes), once however often it is called; the last shut-down takes all of it out and shuts the bars down.
#include "CustomizeTestSupport.h"

#include "bars/xbBarControl.h"
#include "bars/xbBarToolbar.h"
#include "customize/xbBarQuickControl.h"

using namespace bars;
using namespace barstest;

namespace {

class CustStartupTest : public BarsFixture {
protected:
    // What the bars find installed, each answered true when present: a routine swapped out is put back.
    static std::vector<bool> Installed() {
        TxbShowToolbarsPopupProc toolbars = SetShowToolbarsPopupProc(nullptr);
        SetShowToolbarsPopupProc(toolbars);
        TxbShowCustomizingPopupProc customizing = SetShowCustomizingPopupProc(nullptr);
        SetShowCustomizingPopupProc(customizing);
        return {bool(toolbars), bool(customizing), bool(GetCustomizingFormSeam().CustomizingFormExists),
                bool(GetQuickControlSeam().Open),
                FindItemControlClass(typeid(customize::TxbBarQuickSubItem)) != nullptr,
                FindItemControlClass(typeid(customize::TxbBarQuickCustItem)) != nullptr,
                FindItemControlClass(typeid(customize::TxbBarQuickCustExtButton)) != nullptr};
    }
};

TEST_F(CustStartupTest, StartsTheBarsInstallsOnceAndTheLastShutDownTakesEverythingOut) {
    while (customize::CustomizingInitialized())
        customize::FinalizeCustomizing();
    ASSERT_FALSE(BarCommonModuleInitialized());
    const std::vector<bool> none(7, false), all(7, true);
    EXPECT_EQ(Installed(), none);

    customize::InitializeCustomizing();
    EXPECT_TRUE(BarCommonModuleInitialized());
    EXPECT_EQ(Installed(), all);
    customize::InitializeCustomizing(); // counts only
    customize::FinalizeCustomizing();
    EXPECT_TRUE(customize::CustomizingInitialized());
    EXPECT_TRUE(BarCommonModuleInitialized());
    EXPECT_EQ(Installed(), all);

    customize::FinalizeCustomizing();
    EXPECT_FALSE(customize::CustomizingInitialized());
    EXPECT_FALSE(BarCommonModuleInitialized());
    EXPECT_EQ(Installed(), none);
}

// The bars started on their own (a program without the customizing windows) find nothing installed, and the
// customizing layer started later installs over them and leaves them running at its shut-down.
TEST_F(CustStartupTest, BarsStartedAloneFindNothingInstalledAndOutliveTheLayerAbove) {
    while (customize::CustomizingInitialized())
        customize::FinalizeCustomizing();
    InitBarCommonModule();
    EXPECT_EQ(Installed(), std::vector<bool>(7, false));
    customize::InitializeCustomizing();
    EXPECT_EQ(Installed(), std::vector<bool>(7, true));
    customize::FinalizeCustomizing();
    EXPECT_TRUE(BarCommonModuleInitialized());
    EXPECT_EQ(Installed(), std::vector<bool>(7, false));
    DoneBarCommonModule();
}

} // namespace
