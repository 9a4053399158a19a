// The bars beside the customizing windows: a quick customizing menu opened from a bar follows the bar's
// selection, and a press on an MDI child's bar reaches it while the customizing form has disabled the frame.
#include "../bars/BarWindowFixture.h"
#include "../bars/MdiTestSupport.h"
#include "CustomizeTestSupport.h"

#include "bars/xbBarButton.h"
#include "bars/xbBarSubMenu.h"
#include "customize/xbBarCustForm.h"
#include "customize/xbBarQuickControl.h"
#include "platform/vcl/Scope.h"
#include "platform/win/user/Messages.h"

using namespace bars;
using namespace barstest;

namespace {

class BarControlTest : public BarWindowFixture {};

TEST_F(BarControlTest, AnOpenQuickCustomizingMenuClosesWhenTheSelectionLeavesItsEntry) {
    auto* quick = new customize::TxbBarQuickSubItem(Form);
    quick->SetCaption("Q");
    quick->GetItemLinks()->Add()->SetItem(new TxbBarButton(Form));
    TxbBar* bar = MakeBarWith(quick);
    TCustomxbBarControl* window = bar->GetControl();
    TxbBarItemControl* opener = Control(bar, 1);
    window->EnterKeyboardMode(opener);
    bar->GetControl()->SetKeyboardOpened(true);
    opener->DropDown(true);
    TCustomxbBarControl* menu = opener->GetSubMenuWindow();
    const vcl::TAliveWatch menuAlive = WatchBarControl(menu);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->IsQuickCustomizingMenu());
    EXPECT_FALSE(window->IsQuickCustomizingMenu());
    // The selection leaves the entry without closing it (as the quick-customization window lets it) and comes
    // back in time: the menu stays.
    window->SetSelectedItemControl(Control(bar, 0));
    FClock.Advance(399);
    DrainMessages();
    window->SetSelectedItemControl(opener);
    FClock.Advance(400);
    DrainMessages();
    EXPECT_EQ(opener->GetSubMenuWindow(), menu);
    // It leaves for good: the menu closes 400 ms later.
    window->SetSelectedItemControl(Control(bar, 0));
    FClock.Advance(399);
    DrainMessages();
    EXPECT_TRUE(menuAlive.Alive());
    FClock.Advance(1);
    DrainMessages();
    EXPECT_FALSE(menuAlive.Alive());
    EXPECT_EQ(opener->GetSubMenuWindow(), nullptr);
    window->DeactivateAll();
}

TEST_F(MdiBarsTest, DuringCustomizingAPressOnAChildsBarInsideTheDisabledFrameReachesThatBar) {
    customize::InstallCustomizingFormSeam();
    TxbBarManager* childManager = GetBarManagerByForm(Children[1]);
    customize::ShowCustomizingForm(childManager, true);
    vcl::ScopeExit close([&]() noexcept { customize::ShowCustomizingForm(childManager, false); });
    DrainMessages();
    auto* form = customize::GetCustomizingForm();
    ASSERT_NE(form, nullptr);
    ASSERT_FALSE(win::IsWindowEnabled(Frame->GetHandle()));
    ASSERT_EQ(win::GetActiveWindow(), form->GetHandle());
    TxbBarItemLink* link = ChildBars[1]->GetItemLinks()->GetItem(0);
    ASSERT_NE(link->GetControl(), nullptr);
    const win::TRect r = link->GetControl()->GetWindow()->GetItemScreenRect(link->GetControl());
    const win::TPoint centre{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    // The disabled frame is the window under the point: the hooks find the child's bar inside it.
    ASSERT_EQ(win::WindowFromPoint(centre), Frame->GetHandle());
    FScreen.InjectMouse(win::MouseAction::Move, centre);
    FScreen.InjectMouse(win::MouseAction::LeftDown, centre);
    FScreen.InjectMouse(win::MouseAction::LeftUp, centre);
    DrainMessages();
    EXPECT_EQ(childManager->GetSelectedItemControl(), link->GetControl());
    EXPECT_EQ(win::GetActiveWindow(), form->GetHandle());
}

} // namespace
