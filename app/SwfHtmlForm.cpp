// The HTML dialog of the Flash export.
#include "app/SwfHtmlForm.h"

#include "app/GifRoutines.h"
#include "app/ShellUtils.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"

#include <iterator>

namespace app {

// Spliced unescaped into FlashHtml's lines inside double-quoted attributes, so none of the three
// may hold a double quote.
const char* const FlashMakerAddress = "https://www.example.com/loomwick/";
const char* const FlashPlayerHost = "https://download.example.com";
const char* const FlashPluginHost = "https://www.example.org";

std::string FlashHtml(int32_t width, int32_t height, const std::string& fileName, bool loop) {
    // The name is percent-encoded first and escaped as an attribute value second, so the URL
    // encoding never touches the references the escaping adds. For example, "a#b.swf" becomes
    // "a%23b.swf" in both the movie PARAM and the EMBED src.
    const std::string w = std::to_string(width), h = std::to_string(height),
                      name = HtmlAttributeValue(FileNameUrl(fileName));
    const std::string lines[] = {
        std::string("<!-- Made with Quorvane Loomwick, ") + FlashMakerAddress + " -->",
        "",
        "<OBJECT classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\"",
        std::string("  codebase=\"") + FlashPlayerHost + "/flash2/cabs/swflash.cab#version=4,0,0,0\"",
        "  ID=Untitled WIDTH=" + w + " HEIGHT=" + h + ">",
        "<PARAM NAME=movie VALUE=\"" + name + "\">",
        "<PARAM NAME=quality VALUE=high>",
        // The OBJECT and the EMBED say the same about looping.
        std::string("<PARAM NAME=loop VALUE=") + (loop ? "true" : "false") + ">",
        "<EMBED src=\"" + name + "\" loop=" + (loop ? "true" : "false") + " quality=high",
        "  WIDTH=" + w + " HEIGHT=" + h + " TYPE=\"application/x-shockwave-flash\"",
        std::string("  PLUGINSPAGE=\"") + FlashPluginHost +
            "/shockwave/download/index.cgi?P1_Prod_Version=ShockwaveFlash\">",
        "</EMBED>",
        "</OBJECT>",
    };
    // The thirteen entries are joined by CR LF between them, giving twelve separators and none
    // after the last. The empty entry yields a blank line after the comment.
    std::string html;
    for (size_t i = 0; i < std::size(lines); ++i)
        html += (i ? "\r\n" : "") + lines[i];
    return html;
}

// Loads the layout for this class. The component fields are filled by the names
// RegisterSwfHtmlFormClass gives them.
TSWFHTMLFrm::TSWFHTMLFrm(vcl::TComponent* owner) : vcl::TForm(owner) {
    InitInheritedComponent(typeid(TSWFHTMLFrm));
}

void TSWFHTMLFrm::BitBtn1Click(vcl::TObject*) {
    // Takes the memo's current text, so edits the user made in the dialog are copied too.
    vcl::Clipboard()->SetAsText(mmoFlash->GetText());
    vcl::ShowMessage("Copied HTML to the clipboard.");
}

void ShowFlashHtml(int32_t width, int32_t height, const std::string& fileName, bool loop) {
    THourglass hourglass;
    // The form has no owner, so only the finally part frees it, even when filling or showing
    // throws.
    auto* form = new TSWFHTMLFrm(nullptr);
    vcl::TryFinally(
        [&] {
            form->mmoFlash->SetText(FlashHtml(width, height, fileName, loop));
            form->ShowModal();
        },
        [&] { form->Free(); });
}

void RegisterSwfHtmlFormClass() {
    // These names must match the component and handler names in the form's layout. Renaming either
    // side leaves the field unset or the click unbound.
    vcl::DefineFormClass<TSWFHTMLFrm, vcl::TForm>()
        .Field("Label1", &TSWFHTMLFrm::Label1)
        .Field("mmoFlash", &TSWFHTMLFrm::mmoFlash)
        .Field("Button1", &TSWFHTMLFrm::Button1)
        .Field("BitBtn1", &TSWFHTMLFrm::BitBtn1)
        .Method("BitBtn1Click", &TSWFHTMLFrm::BitBtn1Click);
    vcl::RegisterClass<TSWFHTMLFrm>("TSWFHTMLFrm");
}

} // namespace app
