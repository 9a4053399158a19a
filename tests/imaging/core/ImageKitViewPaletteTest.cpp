// The palette messages: a form passes them to its controls, and the single-image view answers that it
// realised its palette and repaints when there is no main form to realise it on.
#include "imaging/core/ImageKitView.h"

#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"
#include "tests/imaging/core/IKViewFixture.h"

namespace {

class ImageKitViewPaletteTest : public iktest::ViewFixture {};

TEST_F(ImageKitViewPaletteTest, TheFormAsksItsControls) {
    ASSERT_EQ(vcl::Application->GetMainForm(), nullptr);
    Pump();
    win::RECT dirty{};
    ASSERT_FALSE(win::GetUpdateRect(View->GetHandle(), &dirty, win::FALSE));
    EXPECT_EQ(Form->Perform(win::WM_QUERYNEWPALETTE, 0, 0), 1);
    EXPECT_TRUE(win::GetUpdateRect(View->GetHandle(), &dirty, win::FALSE));

    // A form without a control that realises a palette answers 0; the window that changed the palette is
    // not told again.
    auto* other = new vcl::TForm(nullptr);
    EXPECT_EQ(other->Perform(win::WM_QUERYNEWPALETTE, 0, 0), 0);
    Pump();
    Form->Perform(win::WM_PALETTECHANGED, win::WPARAM(Form->GetHandle()), 0);
    EXPECT_FALSE(win::GetUpdateRect(View->GetHandle(), &dirty, win::FALSE));
    Form->Perform(win::WM_PALETTECHANGED, win::WPARAM(other->GetHandle()), 0);
    EXPECT_TRUE(win::GetUpdateRect(View->GetHandle(), &dirty, win::FALSE));
    other->Free();
}

} // namespace
