// The image-tag dialog: the tag it builds from the typed attributes (quotes escaped, everything else as
// typed) and the file name (a URL of that file, escaped as an attribute value), what the memo shows from
// the start, and Copy with a full and an empty memo, driven through the main window's Tools command on the
// headless screen.
#include "EditorTestUtil.h"
#include "ExportTestUtil.h"

#include "app/HtmlCodeForm.h"
#include "controls/FcButton.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <string>
#include <vector>

using apptest::EditorTest;
using exporttest::FindForm;

namespace {

// One row of the tag table: the attribute strings given to HtmlImageTag and the tag it must
// return, with What naming the row when it fails.
struct TagCase {
    const char* What;
    const char *File, *Hint, *Border, *Link;
    const char* Tag;
};

// Rows trace the rules: an empty hint or border leaves out alt or border, a link wraps the img in
// an anchor, a quote becomes &quot; in every value, and the file name is percent-encoded and then
// escaped, so "%" gives "%25", "#?:\" give "%23%3F%3A%5C", "&" gives "&amp;" and "'" gives
// "&#39;", while spaces stay.
const TagCase TagCases[] = {
    {"every attribute", "anim.gif", "Logo", "0", "", R"(<img src="anim.gif" height="60" width="120" alt="Logo" border="0">)"},
    {"no hint, no border", "anim.gif", "", "", "", R"(<img src="anim.gif" height="60" width="120">)"},
    {"a link wraps the tag", "anim.gif", "", "2", "https://example.com/?a=1&b=2",
     R"(<a href="https://example.com/?a=1&b=2"><img src="anim.gif" height="60" width="120" border="2"></a>)"},
    {"quotes in every value", R"(a"b.gif)", R"(Say "hi")", R"(1" onload="x)", R"(x" y=")",
     R"(<a href="x&quot; y=&quot;"><img src="a&quot;b.gif" height="60" width="120" alt="Say &quot;hi&quot;")"
     R"( border="1&quot; onload=&quot;x"></a>)"},
    {"entities and markup stay as typed", "", "&lt;b&gt; & 'x' <i>", "", "",
     R"(<img src="" height="60" width="120" alt="&lt;b&gt; & 'x' <i>">)"},
    {"a file name is a URL of that file", R"(50% a&copy=1 <x> 'q' #2?:\.gif)", "", "", "",
     R"(<img src="50%25 a&amp;copy=1 &lt;x&gt; &#39;q&#39; %232%3F%3A%5C.gif" height="60" width="120">)"},
};

// Each row is built at width 120 and height 60, which is why every expected tag carries
// height="60" width="120".
TEST(HtmlImageTag, BuildsTheTagFromTheTypedAttributes) {
    for (const TagCase& c : TagCases)
        EXPECT_EQ(app::HtmlImageTag(c.File, 120, 60, c.Hint, c.Border, c.Link), c.Tag) << c.What;
}

// The fixture adds a Click that goes through the headless screen, so the button's own click
// handling runs.
class HtmlCode : public EditorTest {
protected:
    void Click(vcl::TControl* control) { exporttest::ClickControl(FScreen, control); }
};

// The GIF is 120 by 60 so that the memo's sizes match the table's. The script is queued before the
// command because it runs while the modal dialog is open.
TEST_F(HtmlCode, TheMemoFollowsTheEditsFromTheStart) {
    apptest::GifSpec spec = apptest::ThreeFrames();
    spec.Width = 120;
    spec.Height = 60;
    FScreen.AnswerFiles({WriteGif("anim.gif", spec)});
    Form->DispatchCommand(app::ecOpen);
    ASSERT_EQ(Rows(), 3);
    std::vector<std::string> memo;
    FScreen.Script([&] {
        auto* dialog = FindForm<app::TfrmGifHTMLCode>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetCaption(), "HTML Code");
        EXPECT_EQ(dialog->txtFileName->GetText(), "anim.gif");
        // The first entry is read before any edit: the dialog starts with border "0" and no hint.
        memo.push_back(dialog->txtHTML->GetText());
        dialog->txtHint->SetText("Logo");
        memo.push_back(dialog->txtHTML->GetText());
        // Clearing the border drops the border attribute altogether.
        dialog->txtBorder->SetText("");
        memo.push_back(dialog->txtHTML->GetText());
        dialog->txtLink->SetText("index.html");
        memo.push_back(dialog->txtHTML->GetText());
        Click(dialog->btnCancel);
    });
    Form->DispatchCommand(app::ecHtmlCode);
    // Cancel ends the modal loop, so the dialog is gone once the command returns.
    EXPECT_EQ(FindForm<app::TfrmGifHTMLCode>(), nullptr);
    EXPECT_EQ(memo, (std::vector<std::string>{
                        R"(<img src="anim.gif" height="60" width="120" border="0">)",
                        R"(<img src="anim.gif" height="60" width="120" alt="Logo" border="0">)",
                        R"(<img src="anim.gif" height="60" width="120" alt="Logo">)",
                        R"(<a href="index.html"><img src="anim.gif" height="60" width="120" alt="Logo"></a>)",
                    }));
}

// Three scripted steps run in turn at the app's waits: Copy and its box, which AnswerWith answers;
// then a second Copy with an emptied memo; then a check that no box came and the clipboard was not
// touched.
TEST_F(HtmlCode, CopyPutsTheMemoOnTheClipboardAndAnEmptyMemoNothing) {
    const std::string tag = R"(<img src="anim.gif" height="60" width="120" alt="Logo" border="0">)";
    bool boxAfterEmptyCopy = true;
    std::string clipboardAfterEmptyCopy;
    FScreen.Script([&] {
        auto* dialog = FindForm<app::TfrmGifHTMLCode>();
        ASSERT_NE(dialog, nullptr);
        dialog->txtHint->SetText("Logo");
        Click(dialog->btnCopy);
    });
    AnswerWith("OK");
    FScreen.Script([&] {
        auto* dialog = FindForm<app::TfrmGifHTMLCode>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(vcl::Clipboard()->GetAsText(), tag);
        // Seeding "before" lets an empty Copy that leaves the clipboard alone be told apart from
        // one that writes an empty string.
        vcl::Clipboard()->SetAsText("before");
        dialog->txtHTML->SetText("");
        Click(dialog->btnCopy);
    });
    FScreen.Script([&] {
        vcl::TMessageBoxView view;
        boxAfterEmptyCopy = vcl::FindMessageBox(&view);
        clipboardAfterEmptyCopy = vcl::Clipboard()->GetAsText();
        auto* dialog = FindForm<app::TfrmGifHTMLCode>();
        ASSERT_NE(dialog, nullptr);
        Click(dialog->btnCancel);
    });
    // The dialog is opened directly with a file name and sizes, so no document needs to be open.
    app::ShowHtmlCode("anim.gif", 120, 60);
    // FBoxes has exactly one entry: only the first Copy showed a box.
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_EQ(FBoxes[0].Text, "HTML Code successfully copied to clipboard.");
    EXPECT_EQ(FBoxes[0].Icon, uint32_t(vcl::MB_ICONINFORMATION));
    EXPECT_FALSE(boxAfterEmptyCopy);
    EXPECT_EQ(clipboardAfterEmptyCopy, "before");
}

// Escape counts as closing if the form is gone or its modal result is set.
TEST_F(HtmlCode, EscapeClosesTheDialogAfterCopy) {
    bool closed = false;
    FScreen.Script([&] {
        auto* dialog = FindForm<app::TfrmGifHTMLCode>();
        ASSERT_NE(dialog, nullptr);
        Click(dialog->btnCopy);
    });
    AnswerWith("OK");
    FScreen.Script([&] {
        ASSERT_NE(FindForm<app::TfrmGifHTMLCode>(), nullptr);
        FScreen.InjectKeyPress(win::VK_ESCAPE);
        vcl::Application->ProcessMessages();
        closed = FindForm<app::TfrmGifHTMLCode>() == nullptr ||
                 FindForm<app::TfrmGifHTMLCode>()->GetModalResult() != vcl::mrNone;
        // If Escape did not close the dialog, Cancel is clicked so that ShowHtmlCode returns and
        // the test can fail instead of hanging.
        if (!closed)
            Click(FindForm<app::TfrmGifHTMLCode>()->btnCancel);
    });
    app::ShowHtmlCode("anim.gif", 120, 60);
    EXPECT_TRUE(closed);
}

} // namespace
