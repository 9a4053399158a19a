// The dialog that picks the items and groups to add to a command group: the other groups under a header,
// then each category's items under its name; entries already in the group are greyed and may still be chosen.
#include "customize/xbBarCustDialogs.h"

#include "bars/xbBarCategories.h"
#include "bars/xbBarItem.h"
#include "bars/xbBarManager.h"
#include "lookandfeel/lkClasses.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/StringList.h"
#include "platform/win/user/Messages.h"

namespace customize {

using namespace lookandfeel;

namespace {

// A line is a header when its first character is '~'. Fill puts this mark in front of the groups
// header and each category name, and the draw handler strips it. An empty line is never a header.
bool IsHeader(const std::string& line) { return !line.empty() && line[0] == '~'; }

} // namespace

TfrmAddGroupItems::TfrmAddGroupItems(vcl::TComponent* owner) : vcl::TForm(owner) {
    // The layout must be loaded before HookList runs, because HookList dereferences lbGroupItems,
    // which the layout sets.
    InitInheritedComponent(typeid(TfrmAddGroupItems));
    HookList();
}

TfrmAddGroupItems::~TfrmAddGroupItems() {
    // Puts back the window procedure saved by HookList, so the list never calls the lambda that
    // captured this after the form is gone. The check covers a list the layout never set.
    if (lbGroupItems)
        lbGroupItems->SetWindowProc(FPrevListProc);
}

void TfrmAddGroupItems::HookList() {
    // The lines and the area below them are drawn whole: no background erase first.
    FPrevListProc = lbGroupItems->GetWindowProc();
    // The replacement captures this, which is why the destructor must restore FPrevListProc.
    lbGroupItems->SetWindowProc([this](vcl::TMessage& m) {
        if (m.Msg == win::WM_ERASEBKGND) {
            // A non-zero result reports the background as erased, so it is not painted over before
            // the owner-drawn lines. The draw handler paints the space below the last line itself.
            m.Result = 1;
            return;
        }
        FPrevListProc(m);
    });
}

// The list holds two kinds of line. Header lines carry no object. Entry lines carry the group or
// item they name, and AddGroupItems collects only those objects.
void TfrmAddGroupItems::Fill() {
    vcl::TStrings* lines = lbGroupItems->GetItems();
    lines->Clear();
    bars::TxbBarManager* manager = Group->GetBarManager();
    if (!manager)
        return;
    // The group section is shown only when the manager has more than one group. Group itself is
    // left out of it, so the dialog cannot add the group to itself.
    if (manager->GetGroupCount() > 1) {
        lines->Add("~" + GetLocalizedString("< Groups >"));
        for (int32_t i = 0; i < manager->GetGroupCount(); ++i)
            if (bars::TxbBarGroup* g = manager->GetGroup(i); g != Group)
                lines->AddObject(g->GetName(), g);
    }
    vcl::TStrings* categories = manager->GetCategories();
    for (int32_t c = 0; c < categories->GetCount(); ++c) {
        std::vector<bars::TxbBarItem*> items;
        manager->GetCategoryUserItems(c, items);
        // A category with no user items gets no header line.
        if (items.empty())
            continue;
        lines->Add("~" + categories->Get(c));
        for (bars::TxbBarItem* item : items)
            lines->AddObject(item->GetCaption(), item);
    }
}

void TfrmAddGroupItems::lbGroupItemsMeasureItem(vcl::TWinControl*, int32_t, int32_t& height) {
    // Each line is the height of "Qq" plus 2 pixels: a text height of 13 gives 15-pixel lines.
    height = lbGroupItems->GetCanvas()->TextHeight("Qq") + 2;
}

void TfrmAddGroupItems::lbGroupItemsDrawItem(vcl::TWinControl*, int32_t index, const win::TRect& rect,
                                             vcl::TOwnerDrawState state) {
    vcl::TCanvas* canvas = lbGroupItems->GetCanvas();
    const std::string line = lbGroupItems->GetItems()->Get(index);
    if (IsHeader(line)) {
        canvas->GetBrush()->SetColor(vcl::clBtnFace);
        canvas->GetFont()->SetColor(vcl::clBtnText);
        // The header is drawn from its second character, which drops the '~', 2 pixels in, on the
        // button-face colour.
        canvas->TextRect(rect, rect.Left + 2, rect.Top + 1, line.substr(1));
    } else {
        vcl::TComponent* entry = dynamic_cast<vcl::TComponent*>(lbGroupItems->GetItems()->GetObject(index));
        const bool selected = state.Contains(vcl::odSelected);
        // An entry already in Group is greyed (button-face text on the window colour). While it is
        // selected, the canvas keeps the selection colours.
        if (entry && Group->IndexOf(entry) >= 0 && !selected) {
            canvas->GetBrush()->SetColor(vcl::clWindow);
            canvas->GetFont()->SetColor(vcl::clBtnFace);
        }
        auto* item = dynamic_cast<bars::TxbBarItem*>(entry);
        if (!item) {
            // A group entry fills the whole line, indented by three spaces.
            canvas->TextRect(rect, rect.Left, rect.Top + 1, "   " + line);
        } else {
            // An item's line is split at the middle: the caption on the left, the item's name on
            // the right, and a one-pixel divider between. With Left 0 and Right 200, middle is
            // 100: the caption is drawn in 0–100, the divider at 100, and the name from 101 to
            // 200.
            const int32_t middle = (rect.Left + rect.Right) / 2;
            canvas->TextRect({rect.Left, rect.Top, middle, rect.Bottom}, rect.Left, rect.Top + 1, "   " + line);
            // The divider uses a colour that contrasts with the background. The brush is then
            // restored, so the name half shares the caption half's background.
            const vcl::TColor brush = canvas->GetBrush()->GetColor();
            canvas->GetBrush()->SetColor(selected ? vcl::clHighlightText : vcl::clWindowText);
            canvas->FillRect({middle, rect.Top, middle + 1, rect.Bottom});
            canvas->GetBrush()->SetColor(brush);
            canvas->TextRect({middle + 1, rect.Top, rect.Right, rect.Bottom}, middle + 1, rect.Top + 1,
                             "   " + item->GetName());
        }
    }
    // After the last line, the rest of the client area is filled with button face, since the
    // background erase is suppressed.
    if (index == lbGroupItems->GetCount() - 1) {
        const win::TRect client = lbGroupItems->GetClientRect();
        canvas->GetBrush()->SetColor(vcl::clBtnFace);
        canvas->FillRect({client.Left, rect.Bottom, client.Right, client.Bottom});
    }
}

bool AddGroupItems(bars::TxbBarGroup* group, std::vector<vcl::TComponent*>& result) {
    RegisterCustomizingFormClasses();
    // The dialog has no owner; the finally step frees it whether ShowModal returns or throws.
    auto* dialog = new TfrmAddGroupItems(nullptr);
    bool ok = false;
    vcl::TryFinally(
        [&] {
            TakeCustomizingFormFont(dialog);
            // Group must be set before Fill and before the list first draws, since both read it.
            dialog->Group = group;
            dialog->SetCaption(GetLocalizedString("Add Group Items"));
            dialog->btnOk->SetCaption(GetLocalizedString("OK"));
            dialog->btnCancel->SetCaption(GetLocalizedString("Cancel"));
            dialog->Fill();
            // Cancel leaves result untouched and returns false.
            if (dialog->ShowModal() != vcl::mrOk)
                return;
            // OK returns true even when nothing is selected. Entries are appended to result, which
            // is not cleared first.
            ok = true;
            vcl::TListBox* list = dialog->lbGroupItems;
            // Chosen entries are taken in list order: groups first, then items category by
            // category.
            for (int32_t i = 0; i < list->GetCount(); ++i)
                if (list->GetSelected(i))
                    // A header line carries no object and adds nothing.
                    if (auto* entry = dynamic_cast<vcl::TComponent*>(list->GetItems()->GetObject(i)))
                        result.push_back(entry);
        },
        [&] { dialog->Free(); });
    return ok;
}

} // namespace customize
