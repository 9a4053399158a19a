// Resetting bars to their design. The design is the owner form's own layout: the manager's part of it is cut
// out, wrapped into a form of its own and read into a fresh form, whose copy of the manager then serves as the
// model. The copy is read alone (no handler of the form is bound, references outside it stay unset), so
// nothing of the form runs or changes while it is made. A bar takes back its links (or, with UseFullReset,
// everything) from the copy's bar at its index; the usage reset takes every link's usage from the design.
#include "bars/xbBarManager.h"

#include "bars/xbBarItemLinks.h"
#include "bars/xbBarSubItem.h"
#include "bars/xbBars.h"
#include "lookandfeel/lkClasses.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/FormResources.h"
#include "platform/vcl/FormText.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/SysUtils.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace bars {

namespace {

bool& ReadingResetFormFlag() {
    static bool reading = false;
    return reading;
}

std::vector<std::string> ResetSplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The text of the form to read: the top-level form's size, then the manager's object as the layout holds it
// (its event bindings stay in: the reader binds none). The manager's line is looked for from the line after
// the form's own header on.
std::string ResetFormText(std::string_view layout, const std::string& managerName, const std::string& managerClass) {
    const std::vector<std::string> lines = ResetSplitLines(vcl::ObjectBinaryToText(vcl::ObjectTextToBinary(std::string(layout))));
    std::string text = "object TempForm: TxbBarTempForm\n";
    int copied = 0;
    for (size_t i = 1; i < lines.size() && copied < 2; ++i) {
        const std::string_view rest = lines[i].size() > 2 ? std::string_view(lines[i]).substr(2) : std::string_view();
        for (const char* size : {"Width =", "Height =", "ClientWidth =", "ClientHeight ="})
            if (rest.starts_with(size)) {
                text += lines[i] + "\n";
                ++copied;
                break;
            }
    }
    const std::string header = "object " + managerName + ": " + managerClass;
    for (size_t i = 1; i < lines.size(); ++i) {
        if (vcl::Trim(lines[i]) != header)
            continue;
        const std::string closing = lines[i].substr(0, lines[i].find('o')) + "end";
        for (size_t j = i; j < lines.size(); ++j) {
            text += lines[j] + "\n";
            if (lines[j] == closing)
                break;
        }
        break;
    }
    return text + "end\n";
}

void ResetSubItemLinks(TxbBarItemLinks* links, TxbBarManager* copy, std::vector<TxbBarItemLinks*>& done);

// A sub item takes the links of the copy's sub item of its name, with their usage, and so on below.
void ResetSubItem(TCustomxbBarSubItem* sub, TxbBarManager* copy, std::vector<TxbBarItemLinks*>& done) {
    TxbBarItemLinks* links = sub->GetItemLinks();
    if (!links || std::find(done.begin(), done.end(), links) != done.end())
        return;
    done.push_back(links);
    auto* model = dynamic_cast<TCustomxbBarSubItem*>(copy->FindItemByName(sub->GetName()));
    if (!model || !model->GetItemLinks())
        return;
    links->Assign(model->GetItemLinks());
    links->CopyUsageFrom(model->GetItemLinks());
    ResetSubItemLinks(links, copy, done);
}

void ResetSubItemLinks(TxbBarItemLinks* links, TxbBarManager* copy, std::vector<TxbBarItemLinks*>& done) {
    std::vector<TCustomxbBarSubItem*> subs;
    for (int32_t i = 0; i < links->GetCount(); ++i)
        if (auto* sub = dynamic_cast<TCustomxbBarSubItem*>(links->GetItem(i)->GetItem()))
            subs.push_back(sub);
    for (TCustomxbBarSubItem* sub : subs)
        ResetSubItem(sub, copy, done);
}

// The copy of a manager in its reset form.
TxbBarManager* ResetCopyOf(vcl::TForm* form, const TxbBarManager* manager) {
    return form ? dynamic_cast<TxbBarManager*>(form->FindComponent(manager->GetName())) : nullptr;
}

int32_t ResetAsk(const std::string& text, uint32_t buttons) {
    const std::string title = vcl::Application ? vcl::Application->GetTitle() : std::string();
    return vcl::MessageBox(text, title, buttons | vcl::MB_ICONWARNING);
}

} // namespace

bool IsReadingResetForm() { return ReadingResetFormFlag(); }

vcl::TForm* TxbBarManager::BuildResetForm() {
    if (!FOwnerForm)
        return nullptr;
    const std::string_view layout = vcl::FindFormResource(FOwnerForm->ClassName());
    if (layout.empty())
        return nullptr;
    const vcl::TCursor cursor = vcl::Screen ? vcl::Screen->GetCursor() : vcl::crDefault;
    if (vcl::Screen)
        vcl::Screen->SetCursor(vcl::crHourGlass);
    vcl::ScopeExit restoreCursor([cursor]() noexcept {
        if (vcl::Screen)
            vcl::Screen->SetCursor(cursor);
    });
    const std::string binary = vcl::ObjectTextToBinary(ResetFormText(layout, GetName(), ClassName()));
    vcl::TReadOnlyMemoryStream stream(binary.data(), static_cast<int64_t>(binary.size()));
    // The manager's class stays registered: it is registered once at start-up for every read.
    vcl::TObjectPtr<vcl::TForm> form(new vcl::TForm(nullptr));
    {
        vcl::TSetForScope reading(ReadingResetFormFlag(), true);
        vcl::TReader reader(&stream);
        reader.SetReadAlone(true);
        reader.ReadRootComponent(form.get());
        // A bar's placed dock is the form's, outside the text: the copy's bar keeps its name.
        for (const vcl::TReader::TUnsetReference& unset : reader.GetUnsetReferences())
            if (auto* bar = dynamic_cast<TxbBar*>(unset.Instance))
                bar->SetDesignDockName(unset.Property, unset.Name);
    }
    if (TxbBarManager* copy = ResetCopyOf(form.get(), this)) {
        copy->SetStoreInIniFile(false);
        copy->SetStoreInRegistry(false);
    }
    return form.release();
}

void TxbBarManager::ResetUsageData() {
    TxbBarRedrawLock lock(this);
    vcl::TObjectPtr<vcl::TForm> form(BuildResetForm());
    TxbBarManager* copy = ResetCopyOf(form.get(), this);
    if (!copy)
        return;
    for (TxbBarItem* item : std::vector<TxbBarItem*>(FItems)) {
        auto* sub = dynamic_cast<TCustomxbBarSubItem*>(item);
        auto* model = sub ? dynamic_cast<TCustomxbBarSubItem*>(form->FindComponent(sub->GetName())) : nullptr;
        if (model && sub->GetItemLinks() && model->GetItemLinks())
            sub->GetItemLinks()->CopyUsageFrom(model->GetItemLinks());
    }
    for (int32_t i = 0; i < std::min(FBars->GetCount(), copy->GetBars()->GetCount()); ++i)
        FBars->GetItem(i)->GetItemLinks()->CopyUsageFrom(copy->GetBars()->GetItem(i)->GetItemLinks());
}

void TxbBarManager::ConfirmResetUsageData() {
    if (ResetAsk(lookandfeel::GetLocalizedString(sxbBarResetUsageQuestion), vcl::MB_YESNO | vcl::MB_DEFBUTTON2) ==
        vcl::IDYES)
        ResetUsageData();
}

void TxbBar::Reset() {
    TxbBarManager* manager = GetBarManager();
    if (!manager)
        return;
    vcl::TObjectPtr<vcl::TForm> form(manager->BuildResetForm());
    TxbBarManager* copy = ResetCopyOf(form.get(), manager);
    if (!copy || GetIndex() >= copy->GetBars()->GetCount())
        return;
    TxbBar* model = copy->GetBars()->GetItem(GetIndex());
    manager->DoBarBeforeReset(this);
    std::vector<TxbBarItemLinks*> done;
    if (manager->GetUseFullReset()) {
        TxbBarRedrawLock lock(manager);
        const bool visible = GetVisible();
        SetVisible(false);
        vcl::TryFinally(
            [&] {
                manager->SetResetting(true);
                vcl::ScopeExit resetting([manager]() noexcept { manager->SetResetting(false); });
                Assign(model);
                FItemLinks->CopyUsageFrom(model->GetItemLinks());
                ResetSubItemLinks(FItemLinks.get(), copy, done);
            },
            [&] { SetVisible(visible); });
    } else {
        vcl::TSetForScope locked(FRedrawLocked, true);
        manager->SetResetting(true);
        vcl::ScopeExit resetting([manager]() noexcept { manager->SetResetting(false); });
        FItemLinks->Assign(model->GetItemLinks());
        FItemLinks->CopyUsageFrom(model->GetItemLinks());
        ResetSubItemLinks(FItemLinks.get(), copy, done);
    }
    // The links came back without laying the bar out: its window shows them now, its dock fits it.
    Rebuild();
    manager->DoBarAfterReset(this);
}

void TxbBar::ConfirmReset() {
    const std::string text = vcl::Format(lookandfeel::GetLocalizedString(sxbBarResetToolbarQuestion), FCaption);
    if (ResetAsk(text, vcl::MB_OKCANCEL) == vcl::IDOK)
        Reset();
}

void TxbBar::ResetToolbarClick(vcl::TObject*) { ConfirmReset(); }

} // namespace bars
