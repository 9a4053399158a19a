#include "platform/vcl/Dialogs.h"

#include "platform/backend/headless/HeadlessScreen.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/win/gdi/DrawText.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/kernel/Kernel.h"
#include "platform/win/user/Input.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/User.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace vcl;

namespace {

class DialogsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        win::ResetInputState();
        FScreen.SetStallGraceMs(0);
        Application->ResetForTesting();
        Application->SetTitle("Quorvane Loomwick");
    }
    void TearDown() override {
        while (Screen->GetFormCount() > 0)
            Screen->GetForm(0)->Free();
        win::MSG m;
        while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) {
        }
        Application->ResetForTesting();
        Application->SetTitle("");
        win::ResetInputState();
    }
    // Reads the box shown now, then clicks one of its buttons with the mouse.
    void ScriptReadAndClick(TMessageBoxView* seen, const std::string& button) {
        FScreen.Script([this, seen, button] {
            ASSERT_TRUE(FindMessageBox(seen));
            FScreen.InjectClick(MessageBoxButtonCenter(button));
        });
    }
    win::ManualClock FClock{100000};
    win::ScopedClock FClockScope{FClock};
    headless::HeadlessScreen FScreen;
};

TEST_F(DialogsFixture, TheScriptReadsCaptionTextAndButtonsAndClicksOne) {
    struct Case {
        uint32_t Flags;
        std::vector<std::string> Buttons;
        std::string Default;
        std::string Click;
        int32_t Result;
    } cases[] = {
        {MB_OK, {"OK"}, "OK", "OK", IDOK},
        {MB_OKCANCEL | MB_ICONEXCLAMATION, {"OK", "Cancel"}, "OK", "Cancel", IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, {"Yes", "No"}, "Yes", "Yes", IDYES},
        {MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, {"Yes", "No"}, "No", "No", IDNO},
        {MB_YESNOCANCEL | MB_ICONQUESTION, {"Yes", "No", "Cancel"}, "Yes", "No", IDNO},
    };
    for (const auto& c : cases) {
        TMessageBoxView seen;
        ScriptReadAndClick(&seen, c.Click);
        EXPECT_EQ(MessageBox("Delete all frames?", "Confirm", c.Flags), c.Result) << c.Flags;
        EXPECT_EQ(seen.Caption, "Confirm");
        EXPECT_EQ(seen.Text, "Delete all frames?");
        EXPECT_EQ(seen.Buttons, c.Buttons);
        EXPECT_EQ(seen.DefaultButton, c.Default);
        EXPECT_EQ(seen.Icon, c.Flags & 0xF0);
    }
    EXPECT_FALSE(FindMessageBox(nullptr));
    EXPECT_EQ(Screen->GetFormCount(), 0); // each box freed itself
}

TEST_F(DialogsFixture, EnterEscapeAndTheCloseButtonAnswerAsTheButtonSetAllows) {
    struct Case {
        uint32_t Flags;
        int Key; // 0: the frame's close button
        int32_t Result;
    } cases[] = {
        {MB_OK, win::VK_ESCAPE, IDOK},
        {MB_OK, win::VK_RETURN, IDOK},
        {MB_OKCANCEL, win::VK_ESCAPE, IDCANCEL},
        {MB_OKCANCEL, 0, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON2, win::VK_RETURN, IDNO},
        {MB_YESNOCANCEL, win::VK_ESCAPE, IDCANCEL},
        {MB_OK, 0, IDOK},
        // The word answers take their first letter.
        {MB_YESNOCANCEL, 'N', IDNO},
        {MB_YESNOCANCEL, 'Y', IDYES},
        {MB_YESNO | MB_DEFBUTTON2, 'Y', IDYES},
        {MB_ABORTRETRYIGNORE, 'R', IDRETRY},
        {MB_ABORTRETRYIGNORE, 'I', IDIGNORE},
    };
    for (const auto& c : cases) {
        if (c.Key)
            FScreen.ScriptKeyPress(c.Key);
        else
            FScreen.Script([] {
                TMessageBoxView v;
                ASSERT_TRUE(FindMessageBox(&v));
                win::PostMessage(v.Window, win::WM_CLOSE, 0, 0);
            });
        EXPECT_EQ(MessageBox("Text", "Caption", c.Flags), c.Result) << c.Flags << " key " << c.Key;
    }
    // Yes/No has no cancel: Escape and the close button leave the box up until a button is chosen.
    FScreen.ScriptKeyPress(win::VK_ESCAPE);
    FScreen.Script([] {
        TMessageBoxView v;
        ASSERT_TRUE(FindMessageBox(&v));
        win::PostMessage(v.Window, win::WM_CLOSE, 0, 0);
    });
    FScreen.Script([] { ASSERT_TRUE(FindMessageBox(nullptr)); });
    FScreen.ScriptKeyPress('C'); // no answer's letter: nothing
    FScreen.Script([this] { FScreen.InjectClick(MessageBoxButtonCenter("Yes")); });
    EXPECT_EQ(MessageBox("Really?", "Confirm", MB_YESNO), IDYES);
    EXPECT_EQ(FScreen.ScriptLeft(), 0u);
}

// The answers' letters are keys, as under US whatever the layout types there: under a Russian one the key of N
// types en, and is No; Alt with it answers nothing, as under US.
TEST_F(DialogsFixture, TheAnswersLettersAreTheirKeysUnderARussianLayout) {
    auto type = [](bool alt, int vk, uint32_t typed) {
        if (alt)
            win::QueueKeyInput(win::VK_MENU, true, win::NoCharacter);
        win::QueueKeyInput(vk, true, typed);
        win::QueueKeyInput(vk, false, win::NoCharacter);
        if (alt)
            win::QueueKeyInput(win::VK_MENU, false, win::NoCharacter);
    };
    FScreen.Script([&] { type(true, 'N', 0x442); });
    FScreen.Script([] { ASSERT_TRUE(FindMessageBox(nullptr)); });
    FScreen.Script([&] { type(false, 'N', 0x442); });
    EXPECT_EQ(MessageBox("Save the changes?", "Confirm", MB_YESNOCANCEL), IDNO);
    FScreen.Script([&] { type(false, 'Y', 0x43D); });
    EXPECT_EQ(MessageBox("Save the changes?", "Confirm", MB_YESNOCANCEL), IDYES);
    EXPECT_EQ(FScreen.ScriptLeft(), 0u);
}

TEST_F(DialogsFixture, MessageDlgAndShowMessageTakeTheirCaptionsFromTheKindAndTheTitle) {
    TMessageBoxView seen;
    ScriptReadAndClick(&seen, "No");
    EXPECT_EQ(MessageDlg("Save changes?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel}, 0), mrNo);
    EXPECT_EQ(seen.Caption, "Confirm");
    EXPECT_EQ(seen.Buttons, (std::vector<std::string>{"Yes", "No", "Cancel"}));
    EXPECT_EQ(seen.Icon, MB_ICONQUESTION);

    ScriptReadAndClick(&seen, "OK");
    ShowMessage("Done");
    EXPECT_EQ(seen.Caption, "Quorvane Loomwick");
    EXPECT_EQ(seen.Icon, 0u);

    ScriptReadAndClick(&seen, "OK");
    EXPECT_EQ(MessageBox("File not found", "", MB_OK | MB_ICONSTOP), IDOK);
    EXPECT_EQ(seen.Caption, "Quorvane Loomwick"); // a plain box takes the title
    ASSERT_FALSE(FScreen.Beeps().empty());
    EXPECT_EQ(FScreen.Beeps().back(), MB_ICONSTOP);

    // A long text wraps: the box stays narrower than the screen and shows all of it.
    std::string longText(600, 'w');
    for (size_t i = 7; i < longText.size(); i += 8)
        longText[i] = ' ';
    FScreen.Script([&] {
        TMessageBoxView v;
        ASSERT_TRUE(FindMessageBox(&v));
        TRect r;
        win::GetWindowRect(v.Window, &r);
        EXPECT_LE(r.Width(), 1024 * 5 / 8 + 8); // five eighths of the work area and the frame
        EXPECT_EQ(v.Text, longText);
        FScreen.InjectKeyPress(win::VK_RETURN);
    });
    MessageBox(longText, "Long", MB_OK);
}

TEST_F(DialogsFixture, AnOwnedBoxStaysAboveItsOwnerAndShowsEveryLineOfItsText) {
    auto* owner = new TForm(nullptr);
    owner->Show();
    std::string text = "The following file could not be found:\r\n\r\n/tmp/missing.gif";
    FScreen.Script([&] {
        TMessageBoxView v;
        ASSERT_TRUE(FindMessageBox(&v));
        EXPECT_EQ(win::GetWindow(v.Window, win::GW_OWNER), owner->GetHandle());
        EXPECT_EQ(v.Text, text);
        TRect r;
        win::GetWindowRect(v.Window, &r);
        EXPECT_GT(r.Height(), 100); // three lines of text above the button row
        FScreen.InjectKeyPress(win::VK_RETURN);
    });
    EXPECT_EQ(MessageBox(owner->GetHandle(), text, "File Not Found", MB_OK | MB_ICONERROR), IDOK);
}

// The columns of a line of text that hold ink, drawn in bold 8-point Tahoma (a caption's font) on white.
int32_t CaptionInkWidth(const std::string& text) {
    TBitmap page;
    page.SetPixelFormat(pf24bit);
    page.SetWidth(2000);
    page.SetHeight(40);
    page.GetCanvas()->GetBrush()->SetColor(TColor(0xFFFFFF));
    page.GetCanvas()->FillRect(TRect{0, 0, 2000, 40});
    page.GetCanvas()->GetFont()->SetName("Tahoma");
    page.GetCanvas()->GetFont()->SetSize(8);
    page.GetCanvas()->GetFont()->SetStyle(TFontStyles{fsBold});
    page.GetCanvas()->TextOut(0, 10, text);
    int32_t right = 0;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = right; x < 2000; ++x)
            if ((ColorToRGB(page.GetCanvas()->GetPixel(x, y)) & 0xFF) < 128)
                right = x + 1;
    return right;
}

// A box is wide enough for its title beside a caption's icon and three buttons (a desktop's window manager
// may add minimise and maximise to close): a one-word text under the program's title no longer leaves it to
// be shortened. A title longer than a box may be wide is left to the caption.
TEST_F(DialogsFixture, ABoxIsWideEnoughForItsTitle) {
    Application->SetTitle("Quorvane Loomwick Version 7.5");
    const int32_t beside = win::GetSystemMetrics(win::SM_CXSMICON) + 3 * win::GetSystemMetrics(win::SM_CXSIZE);
    auto boxWidth = [this](const std::function<void()>& show) {
        int32_t width = 0;
        FScreen.Script([&] {
            TMessageBoxView v;
            ASSERT_TRUE(FindMessageBox(&v));
            TRect r;
            win::GetClientRect(v.Window, &r);
            width = r.Width();
            FScreen.InjectKeyPress(win::VK_RETURN);
        });
        show();
        return width;
    };
    EXPECT_GE(boxWidth([] { ShowMessage("Done"); }), CaptionInkWidth("Quorvane Loomwick Version 7.5") + beside);
    EXPECT_GE(boxWidth([] { MessageBox("Gone.", "Can't Delete Frame", MB_OK | MB_ICONEXCLAMATION); }),
              CaptionInkWidth("Can't Delete Frame") + beside);
    const std::string endless(300, 'M');
    EXPECT_LE(boxWidth([&] { MessageBox("Gone.", endless, MB_OK); }), 1024 * 5 / 8);
}

// The pixel rows of a picture that hold ink (a pixel darker than mid-grey), counted from its top.
template <typename Pixel> std::vector<int32_t> InkRows(int32_t width, int32_t height, Pixel pixel) {
    std::vector<int32_t> rows;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const win::COLORREF c = pixel(x, y);
            if ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 3 * 128) {
                rows.push_back(y);
                break;
            }
        }
    return rows;
}

TEST_F(DialogsFixture, ALongMessageOfTwoParagraphsShowsEveryLineInsideTheBox) {
    // Two paragraphs that wrap, the second ending in a path longer than any line.
    const std::string text =
        "Error saving file! Unable to save the animation you were working on to the folder you chose, because "
        "the disk is full or the folder may not be written to by you; nothing of the old file was changed and "
        "the animation is still open in the editor, so that it can be saved somewhere else.\r\n\r\n"
        "/home/someone/Pictures/animations/of/a/very/deeply/nested/folder/with/a/long/name/"
        "that/runs/past/the/width/of/any/one/line/of/the/box/last.gif";
    TMessageBoxView v;
    std::vector<int32_t> shown;
    TRect label{}, box{}, button{};
    FScreen.Script([&] {
        ASSERT_TRUE(FindMessageBox(&v));
        ASSERT_NE(v.TextWindow, nullptr);
        win::GetWindowRect(v.TextWindow, &label);
        win::GetWindowRect(v.Window, &box);
        win::GetWindowRect(v.ButtonWindows[0], &button);
        // The text's ink as the box shows it, from the top of the text window down to the buttons.
        shown = InkRows(label.Width(), button.Top - label.Top,
                        [&](int32_t x, int32_t y) { return FScreen.WindowPixel(v.TextWindow, x, y); });
        FScreen.InjectKeyPress(win::VK_RETURN);
    });
    EXPECT_EQ(MessageBox(text, "Loomwick", MB_OK | MB_ICONEXCLAMATION), IDOK);
    ASSERT_EQ(v.Text, text);

    // The same text drawn in the box's font (8-point Tahoma) at the text window's width on a page of
    // unlimited height: every one of its ink rows must be in the box, none cut off at its bottom.
    TBitmap page;
    page.SetPixelFormat(pf24bit);
    page.SetWidth(label.Width());
    page.SetHeight(2000);
    page.GetCanvas()->GetBrush()->SetColor(TColor(0xFFFFFF));
    page.GetCanvas()->FillRect(TRect{0, 0, label.Width(), 2000});
    TFont font;
    font.SetName("Tahoma");
    font.SetSize(8);
    win::HDC dc = page.GetCanvas()->GetHandle();
    win::HGDIOBJ old = win::SelectObject(dc, font.GetHandle());
    win::SetBkMode(dc, win::TRANSPARENT);
    TRect all{0, 0, label.Width(), 2000};
    win::DrawText(dc, text.c_str(), -1, &all, win::DT_WORDBREAK | win::DT_EDITCONTROL | win::DT_NOPREFIX);
    win::SelectObject(dc, old);
    const std::vector<int32_t> drawn = InkRows(label.Width(), 2000, [&](int32_t x, int32_t y) {
        return win::COLORREF(ColorToRGB(page.GetCanvas()->GetPixel(x, y)));
    });
    ASSERT_FALSE(drawn.empty());
    ASSERT_GT(drawn.back(), 4 * 12) << "the paragraphs wrap to more than four lines";
    EXPECT_EQ(shown, drawn) << "the box shows " << shown.size() << " rows of ink of " << drawn.size();
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(label.Top + shown.back(), label.Bottom);
    EXPECT_LT(label.Bottom, button.Top);
    // The box grew to fit the text, up to five eighths of the work area's width and its frame.
    EXPECT_LE(box.Width(), 1024 * 5 / 8 + 8);
    EXPECT_GT(label.Width(), 420);
}

} // namespace
