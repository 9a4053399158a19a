/*
 * Implements a bar item: a component that joins a bar manager and holds a caption, glyph, enabled
 * state, shortcut, alignment and visibility, shown through links that may each own a control in a
 * bar window. A property change is pushed to the link controls, as a repaint, a per-control notice
 * or a rebuild of their windows, and most changes also reach the manager through ItemChanged. An
 * action link ties the item to an action: the link's setters pass a new action value on only while
 * the item's value still equals the action's. A click goes through the manager's DoClickItem, then
 * to OnClick or the action. A registration function lists the streamed properties together with
 * the rules for when each is stored.
 */
#include "bars/xbBarItem.h"
#include "bars/xbBarItemControl.h"

#include "bars/xbBarButton.h"
#include "bars/xbBarCommon.h"
#include "bars/xbBarControl.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarManager.h"
#include "lookandfeel/lkClasses.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/StringList.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/Scope.h"

#include <algorithm>

namespace bars {

// ---- TxbBarItemActionLink -----------------------------------------------------------------------------------

TxbBarItemActionLink::TxbBarItemActionLink(vcl::TObject* client) : vcl::TActionLink(client) {
    // FClient is the client seen as a bar item; every Is...Linked check below reads the item's
    // current value through it.
    AssignClient(client);
}

void TxbBarItemActionLink::AssignClient(vcl::TObject* client) { FClient = dynamic_cast<TxbBarItem*>(client); }

bool TxbBarItemActionLink::IsCaptionLinked() {
    // The item counts as linked only while its caption still equals the action's. A caption set
    // directly on the item breaks the link, and SetCaption then leaves it alone.
    return vcl::TActionLink::IsCaptionLinked() && FClient->GetCaption() == CustomAction()->GetCaption();
}

bool TxbBarItemActionLink::IsCheckedLinked() {
    // Only buttons have a check state.
    auto* button = dynamic_cast<TxbBarButton*>(FClient);
    return button && vcl::TActionLink::IsCheckedLinked() && button->GetDown() == CustomAction()->GetChecked();
}

void TxbBarItemActionLink::SetChecked(bool value) {
    // IsCheckedLinked is true only when FClient is a button, which the cast below relies on.
    if (IsCheckedLinked())
        static_cast<TxbBarButton*>(FClient)->SetDown(value);
}

bool TxbBarItemActionLink::IsEnabledLinked() {
    return vcl::TActionLink::IsEnabledLinked() && FClient->GetEnabled() == CustomAction()->GetEnabled();
}

bool TxbBarItemActionLink::IsHelpContextLinked() {
    return vcl::TActionLink::IsHelpContextLinked() && FClient->GetHelpContext() == CustomAction()->GetHelpContext();
}

bool TxbBarItemActionLink::IsHintLinked() {
    return vcl::TActionLink::IsHintLinked() && FClient->GetHint() == CustomAction()->GetHint();
}

bool TxbBarItemActionLink::IsImageIndexLinked() {
    return vcl::TActionLink::IsImageIndexLinked() && FClient->GetImageIndex() == CustomAction()->GetImageIndex();
}

bool TxbBarItemActionLink::IsShortCutLinked() {
    return vcl::TActionLink::IsShortCutLinked() && FClient->GetShortCut() == CustomAction()->GetShortCut();
}

bool TxbBarItemActionLink::IsVisibleLinked() {
    if (!vcl::TActionLink::IsVisibleLinked())
        return false;
    // While the item loads, SetVisible parks its value in the pending field, so the comparison
    // uses the value that will take effect.
    const TxbBarItemVisible own = FClient->IsLoading() ? FClient->GetPendingVisible() : FClient->GetVisible();
    return BooleanToItemVisible(CustomAction()->GetVisible()) == own;
}

bool TxbBarItemActionLink::IsOnExecuteLinked() {
    // OnExecute is linked while the item's OnClick is the same event as the action's OnExecute.
    return vcl::TActionLink::IsOnExecuteLinked() && vcl::SameEvent(FClient->OnClick, FAction->OnExecute);
}

void TxbBarItemActionLink::SetCaption(const std::string& value) {
    if (IsCaptionLinked())
        FClient->SetCaption(value);
}

void TxbBarItemActionLink::SetEnabled(bool value) {
    if (IsEnabledLinked())
        FClient->SetEnabled(value);
}

void TxbBarItemActionLink::SetHelpContext(vcl::THelpContext value) {
    if (IsHelpContextLinked())
        FClient->SetHelpContext(value);
}

void TxbBarItemActionLink::SetHint(const std::string& value) {
    if (IsHintLinked())
        FClient->SetHint(value);
}

void TxbBarItemActionLink::SetImageIndex(vcl::TImageIndex value) {
    if (IsImageIndexLinked())
        FClient->AssignImageIndex(value);
}

void TxbBarItemActionLink::SetShortCut(vcl::TShortCut value) {
    if (IsShortCutLinked())
        FClient->SetShortCut(value);
}

void TxbBarItemActionLink::SetVisible(bool value) {
    if (IsVisibleLinked())
        FClient->SetVisible(BooleanToItemVisible(value));
}

void TxbBarItemActionLink::SetOnExecute(const vcl::TNotifyEvent& value) {
    if (IsOnExecuteLinked())
        FClient->OnClick = value;
}

// ---- TxbBarItem ---------------------------------------------------------------------------------------------

TxbBarItem::TxbBarItem(vcl::TComponent* owner) : vcl::TComponent(owner) {
    // The manager comes from the owning form if it has one, else it is the first manager in the
    // global list; with neither, the item stays without a manager.
    TxbBarManager* manager = nullptr;
    if (auto* form = dynamic_cast<vcl::TCustomForm*>(owner))
        manager = GetBarManagerByForm(form);
    if (!manager)
        if (TxbBarManagerList* list = BarManagerList())
            manager = list->GetManager(0);
    FBarManager = manager;
    if (FBarManager)
        FBarManager->AddItem(this);
    FGlyph = std::make_unique<vcl::TBitmap>();
    // An in-place edit of the bitmap goes through OnChange to GlyphChanged, so the controls hear
    // of it as they do of SetGlyph.
    FGlyph->OnChange = [this](vcl::TObject*) { GlyphChanged(); };
}

void TxbBarItem::BeforeDestruction() {
    // OnDestroy fires here, before the destructor starts tearing down links and the manager entry,
    // so handlers still see a complete item.
    vcl::TComponent::BeforeDestruction();
    if (OnDestroy)
        OnDestroy(this);
}

TxbBarItem::~TxbBarItem() {
    Destroying();
    RemoveInternalItem(this);
    // Links go last first; each leaves the item's list as it goes.
    while (!FLinks.empty()) {
        // The link is popped before it is deleted and its FItem is cleared, so while it is deleted
        // it no longer points back at this item.
        TxbBarItemLink* link = FLinks.back();
        FLinks.pop_back();
        link->FItem = nullptr;
        delete link;
    }
    if (FBarManager) {
        FBarManager->RemoveItem(this);
        // An item with a category appears in the customizing form's item list, so that list is
        // refreshed.
        if (FCategory >= 0)
            NotifyCustomizingForm(GetCustomizingFormSeam().RefreshItems);
    }
    // The action is detached before the link is released, so the action stops seeing this item as
    // a client.
    if (FActionLink)
        FActionLink->SetAction(nullptr);
    FActionLink.reset();
    // The glyph's OnChange is cleared so that no later bitmap change calls GlyphChanged on an item
    // being destroyed.
    FGlyph->OnChange = nullptr;
    // A click in progress sees the item gone.
    ClearObjectLinks();
}

void TxbBarItem::SetBarManager(TxbBarManager* value) {
    if (value == FBarManager)
        return;
    if (FBarManager)
        FBarManager->RemoveItem(this);
    FBarManager = value;
    if (FBarManager)
        FBarManager->AddItem(this);
}

void TxbBarItem::Loaded() {
    vcl::TComponent::Loaded();
    // An action assigned during streaming is applied with checkDefaults true: values read from the
    // stream win over the action's, and only defaults are filled in.
    if (GetAction())
        ActionChange(GetAction(), true);
    if (OnAfterLoad)
        OnAfterLoad(this);
}

void TxbBarItem::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    vcl::TComponent::Notification(component, operation);
    // When the linked action is freed, the item drops it through SetAction(nullptr).
    if (operation == vcl::opRemove && component && component == GetAction())
        SetAction(nullptr);
}

void TxbBarItem::ReadState(vcl::TReader* reader) {
    vcl::TComponent::ReadState(reader);
}

vcl::TComponent* TxbBarItem::GetParentComponent() const {
    // Only items with a category (>= 0) name the manager as their parent component; an item with a
    // negative category has none.
    return FCategory >= 0 ? FBarManager : nullptr;
}

void TxbBarItem::SetParentComponent(vcl::TComponent* value) {
    // While loading, a parent component passed in is ignored.
    if (IsLoading())
        return;
    if (auto* manager = dynamic_cast<TxbBarManager*>(value)) {
        SetBarManager(manager);
        BarManagerChanged();
    }
}

// ---- Hooks --------------------------------------------------------------------------------------------------

void TxbBarItem::CaptionChanged() {
    // Links whose caption is user-defined (udCaption) keep their own text, so their controls are
    // not told of the change.
    for (TxbBarItemLink* link : FLinks)
        if (!link->GetUserDefine().Contains(udCaption) && link->GetControl())
            link->GetControl()->CaptionChanged();
    if (FBarManager)
        FBarManager->ItemChanged(this);
}

void TxbBarItem::EnabledChanged() {
    for (TxbBarItemLink* link : FLinks)
        if (link->GetControl())
            link->GetControl()->EnabledChanged();
}

void TxbBarItem::GlyphChanged() {
    for (TxbBarItemLink* link : FLinks)
        if (!link->GetUserDefine().Contains(udGlyph) && link->GetControl())
            link->GetControl()->GlyphChanged();
    if (FBarManager)
        FBarManager->ItemChanged(this);
}

void TxbBarItem::SetImageIndex(int32_t value) {
    // GlyphChanged runs only when the index really changes.
    if (vcl::SetIfChanged(FImageIndex, value))
        GlyphChanged();
}

void TxbBarItem::ShortCutChanged() {
    for (TxbBarItemLink* link : FLinks)
        if (link->GetControl())
            link->GetControl()->ShortCutChanged();
    if (FBarManager)
        FBarManager->ItemChanged(this);
}

namespace {

// The control the keys move on in a window of the active chain: it keeps its state while its item changes.
bool IsSelectedInMenuMode(TxbBarItemControl* control) {
    // The window watch is checked before GetWindow, so a control whose window is gone counts as
    // not selected.
    TCustomxbBarControl* window = control->GetWindowWatch().Alive() ? control->GetWindow() : nullptr;
    return window && window->GetActive() && window->GetSelectedControl() == control;
}

// The living windows showing the item's links, each once (a window showing two links rebuilds once), less
// those whose only control of the item is skip's.
std::vector<std::pair<TCustomxbBarControl*, vcl::TAliveWatch>>
LinkWindows(const std::vector<TxbBarItemLink*>& links, bool (*skip)(TxbBarItemControl*)) {
    // Each window is paired with an alive watch taken at gathering time, so callers can tell
    // whether an earlier rebuild freed it.
    std::vector<std::pair<TCustomxbBarControl*, vcl::TAliveWatch>> windows;
    for (TxbBarItemLink* link : links) {
        TxbBarItemControl* control = link->GetControl();
        if (!control || !control->GetWindowWatch().Alive() || (skip && skip(control)))
            continue;
        TCustomxbBarControl* window = control->GetWindow();
        if (std::none_of(windows.begin(), windows.end(), [window](const auto& w) { return w.first == window; }))
            windows.emplace_back(window, window->AliveWatch());
    }
    return windows;
}

} // namespace

void TxbBarItem::UpdateControls() {
    // Every control of the item is repainted except one selected in an active window, which keeps
    // its painted state while the keys move on it.
    for (TxbBarItemLink* link : FLinks)
        if (link->GetControl() && !IsSelectedInMenuMode(link->GetControl()))
            link->GetControl()->Repaint();
}

// A window is rebuilt only when it holds a control of the item other than the selected control of
// an active window. This keeps keyboard navigation in place.
void TxbBarItem::LayoutChanged() {
    // A rebuild makes the windows' controls again: the windows are gathered first and each checked alive.
    for (auto& [window, alive] : LinkWindows(FLinks, IsSelectedInMenuMode))
        if (alive.Alive())
            window->Rebuild();
}

void TxbBarItem::VisibleChanged() {
    if (IsDesigning())
        return;
    // The loop runs over a copy of FLinks, so it is unaffected if the calls below add or remove
    // links.
    for (TxbBarItemLink* link : std::vector<TxbBarItemLink*>(FLinks)) {
        if (TxbBarItemLinks* links = link->GetLinks())
            links->RebuildLists();
        // A link whose item becomes available is marked used and gets a control if it lacks one.
        // Otherwise the link is marked unused, its control is told of the change first, and the
        // control is then destroyed.
        if (IsAvailable()) {
            link->MarkUsed(false);
            if (!link->GetControl())
                link->CreateControl();
            if (link->GetControl())
                link->GetControl()->VisibleChanged();
        } else {
            link->MarkUnused();
            if (link->GetControl()) {
                link->GetControl()->VisibleChanged();
                link->DestroyControl();
            }
        }
    }
}

vcl::TCustomImageList* TxbBarItem::GetImages() const { return FBarManager ? FBarManager->GetImages() : nullptr; }

// ---- Queries ------------------------------------------------------------------------------------------------

bool TxbBarItem::IsAvailable() const {
    // For example, ivAlways with no content is available only while customizing; ivInCustomizing
    // is available only while customizing; ivNever is never available.
    const bool customizing = FBarManager && FBarManager->IsCustomizing();
    switch (FVisible) {
    case ivAlways: return HasContent() || customizing;
    case ivInCustomizing: return customizing;
    default: return false;
    }
}

TxbBarItemLink* TxbBarItem::GetLink(int32_t index) const {
    // An index outside 0..count-1 yields nullptr rather than failing.
    return index >= 0 && index < GetLinkCount() ? FLinks[size_t(index)] : nullptr;
}

int32_t TxbBarItem::GetManagerIndex() const { return FBarManager ? FBarManager->IndexOfItem(this) : -1; }

const TxbBarItemControlPainter* TxbBarItem::GetPainter() const {
    return FBarManager ? FBarManager->GetPainter() : nullptr;
}

bool TxbBarItem::HasValidImage() const {
    vcl::TCustomImageList* images = GetImages();
    // The index must fall inside the manager's image list; an item without a manager or image list
    // never has a valid image.
    return images && GetImageIndex() >= 0 && GetImageIndex() < images->GetCount();
}

bool TxbBarItem::HasItemControls() const {
    return std::any_of(FLinks.begin(), FLinks.end(), [](TxbBarItemLink* l) { return l->GetControl() != nullptr; });
}

// For example, "Save As..." becomes "Save As", and "a...b..." becomes "ab...", since only the
// first "..." is erased. The trailing '&' is dropped only when accelerator removal left the
// caption unchanged.
std::string TxbBarItem::PlainCaption(const std::string& caption) {
    std::string result = vcl::RemoveAccelChars(caption, vcl::TAccelMarks::First);
    // A lone "&" at the end marks nothing, and the caption's drawing does not show it: the hint leaves it out.
    if (result == caption && !result.empty() && result.back() == '&')
        result.pop_back();
    const size_t dots = result.find("...");
    if (dots != std::string::npos)
        result.erase(dots, 3);
    return result;
}

void TxbBarItem::AddLink(TxbBarItemLink* link) {
    // A link added twice is kept once.
    if (std::find(FLinks.begin(), FLinks.end(), link) == FLinks.end())
        FLinks.push_back(link);
}

void TxbBarItem::RemoveLink(TxbBarItemLink* link) {
    auto it = std::find(FLinks.begin(), FLinks.end(), link);
    if (it != FLinks.end())
        FLinks.erase(it);
}

// Unlike LayoutChanged, this rebuilds every living window, including the one holding the selected
// control.
void TxbBarItem::RebuildLinkWindows() {
    for (auto& [window, alive] : LinkWindows(FLinks, nullptr))
        if (alive.Alive())
            window->Rebuild();
}

// ---- Properties ---------------------------------------------------------------------------------------------

bool TxbBarItem::GetEnabled() const {
    // While the manager customizes outside design time, an item with a category reports enabled
    // whatever FEnabled holds; the stored-property rule reads this same getter.
    if (FBarManager && FBarManager->GetCustomizing() && !FBarManager->GetDesigning() && FCategory >= 0)
        return true;
    return FEnabled;
}

void TxbBarItem::SetEnabled(bool value) {
    // While loading, only the field changes; controls hear of it later.
    if (!vcl::SetIfChanged(FEnabled, value))
        return;
    if (!IsLoading())
        EnabledChanged();
}

void TxbBarItem::SetCaption(const std::string& value) {
    if (value == FCaption)
        return;
    // The hint follows the caption only when it is empty or its short part (before '|') equals the
    // plain caption. That test runs before FCaption changes, and never while an action is applied,
    // because the action sets the hint itself.
    bool hintFollows = false;
    if (!FApplyingAction && HintFollowsCaption()) {
        const size_t bar = FHint.find('|');
        const std::string shortHint = FHint.substr(0, bar);
        hintFollows = FHint.empty() || shortHint == GetPlainCaption();
    }
    FCaption = value;
    if (IsLoading())
        return;
    if (hintFollows) {
        const size_t bar = FHint.find('|');
        // The long part is kept. For example, "Open|Opens a file" becomes the new plain caption
        // followed by "|Opens a file", and a hint without '|' is replaced whole.
        FHint = bar == std::string::npos ? GetPlainCaption() : GetPlainCaption() + FHint.substr(bar);
    }
    CaptionChanged();
}

void TxbBarItem::SetCategory(int32_t value) {
    // While loading, the value is stored unchecked. Afterwards a value outside the manager's
    // categories, or any value on an item without a manager, is ignored without notice.
    if (IsLoading()) {
        FCategory = value;
        return;
    }
    if (!FBarManager || value < 0 || value >= FBarManager->GetCategories()->GetCount())
        return;
    FCategory = value;
    // At design time the customizing form selects the item; otherwise it only refreshes the item's
    // category.
    if (IsDesigning() && !IsDestroying())
        NotifyCustomizingForm(GetCustomizingFormSeam().SelectItem, this, true);
    else
        NotifyCustomizingForm(GetCustomizingFormSeam().RefreshItemCategory, this);
    FBarManager->Modified();
}

void TxbBarItem::SetAlign(TxbBarItemAlign value) {
    if (!vcl::SetIfChanged(FAlign, value))
        return;
    if (!IsLoading())
        RebuildLinkWindows();
}

void TxbBarItem::SetDescription(const std::string& value) {
    if (vcl::SetIfChanged(FDescription, value) && FBarManager)
        FBarManager->ItemChanged(this);
}

void TxbBarItem::SetName(const std::string& value) {
    // The name shows in the customizing form, so its command widths and group items are refreshed.
    vcl::TComponent::SetName(value);
    NotifyCustomizingForm(GetCustomizingFormSeam().UpdateCommandWidths);
    NotifyCustomizingForm(GetCustomizingFormSeam().RefreshGroupItems);
}

void TxbBarItem::SetGlyph(vcl::TBitmap* value) { FGlyph->Assign(value); }

void TxbBarItem::SetShortCut(vcl::TShortCut value) {
    if (!vcl::SetIfChanged(FShortCut, value))
        return;
    if (!IsLoading())
        ShortCutChanged();
}

void TxbBarItem::SetVisible(TxbBarItemVisible value) {
    // While loading, the value waits in FPendingVisible until ApplyPendingVisible.
    if (IsLoading()) {
        FPendingVisible = value;
        return;
    }
    if (!vcl::SetIfChanged(FVisible, value))
        return;
    // Keeping the pending value equal makes a later ApplyPendingVisible do nothing.
    FPendingVisible = value;
    VisibleChanged();
}

void TxbBarItem::ApplyPendingVisible() {
    if (vcl::SetIfChanged(FVisible, FPendingVisible))
        VisibleChanged();
}

// ---- Actions ------------------------------------------------------------------------------------------------

vcl::TBasicAction* TxbBarItem::GetAction() const { return FActionLink ? FActionLink->GetAction() : nullptr; }

void TxbBarItem::SetAction(vcl::TBasicAction* value) {
    if (value == GetAction())
        return;
    if (!value) {
        // A null action drops the link and returns without touching the item's current properties.
        FActionLink.reset();
        return;
    }
    if (!FActionLink)
        FActionLink = std::make_unique<TxbBarItemActionLink>(this);
    // The action is set before OnChange is wired and ActionChange runs. An action that is itself
    // still loading fills in defaults only.
    FActionLink->SetAction(value);
    FActionLink->OnChange = [this](vcl::TObject* sender) { ActionChanged(sender); };
    ActionChange(value, value->GetComponentState().Contains(vcl::csLoading));
    // FreeNotification makes Notification clear the action when it is freed.
    value->FreeNotification(this);
}

void TxbBarItem::ActionChanged(vcl::TObject* sender) {
    if (sender && sender == GetAction())
        ActionChange(sender, false);
}

void TxbBarItem::ActionChange(vcl::TObject* sender, bool checkDefaults) {
    auto* action = dynamic_cast<vcl::TCustomAction*>(sender);
    if (!action)
        return;
    // With checkDefaults, only fields still at their defaults take the action's value. For
    // example, an item caption "Print" is kept, while an empty caption takes the action's.
    if (!checkDefaults || FCaption.empty()) {
        // FApplyingAction stays true only around this SetCaption, so the hint-follows-caption rule
        // does not fire; the hint is applied on its own below.
        vcl::TSetForScope applying(FApplyingAction, true);
        SetCaption(action->GetCaption());
    }
    if (!checkDefaults || FEnabled)
        SetEnabled(action->GetEnabled());
    if (!checkDefaults || FHelpContext == 0)
        SetHelpContext(action->GetHelpContext());
    if (!checkDefaults || FHint.empty())
        SetHint(action->GetHint());
    if (!checkDefaults || GetImageIndex() == -1)
        AssignImageIndex(action->GetImageIndex());
    if (!checkDefaults || FShortCut == 0)
        SetShortCut(action->GetShortCut());
    if (!checkDefaults || FVisible == ivAlways)
        SetVisible(BooleanToItemVisible(action->GetVisible()));
    if (!checkDefaults || !OnClick)
        OnClick = action->OnExecute;
}

void TxbBarItem::AssignTo(vcl::TPersistent* dest) {
    if (auto* action = dynamic_cast<vcl::TCustomAction*>(dest)) {
        action->SetCaption(FCaption);
        action->SetEnabled(FEnabled);
        action->SetHelpContext(FHelpContext);
        action->SetHint(FHint);
        action->SetImageIndex(GetImageIndex());
        action->SetShortCut(FShortCut);
        // ivInCustomizing has no true/false counterpart, so the action's Visible is left as it is.
        if (FVisible != ivInCustomizing)
            action->SetVisible(FVisible == ivAlways);
        action->SetOnExecute(OnClick);
        return;
    }
    vcl::TComponent::AssignTo(dest);
}

// ---- The click chain ----------------------------------------------------------------------------------------

void TxbBarItem::Click() {
    if (CanClick())
        ExecuteClick();
}

void TxbBarItem::ExecuteClick() {
    // A disabled item does nothing. An exception from the handlers goes to the application's
    // handler, or is dropped when there is no application, and is never passed on to the caller.
    if (!GetEnabled())
        return;
    try {
        // The manager's handler may free the item: DoClick runs only while the item lives.
        lookandfeel::TlkObjectLinkScope self(this);
        if (FBarManager)
            FBarManager->DoClickItem(this);
        if (self.Alive())
            DoClick();
    } catch (const std::exception& e) {
        if (vcl::Application)
            vcl::Application->HandleException(nullptr, e);
    }
}

void TxbBarItem::DoClick() {
    vcl::TBasicAction* action = GetAction();
    // OnClick runs when it differs from the action's OnExecute. When it is the copy ActionChange
    // made, the action is executed through the link instead, except at design time.
    if (OnClick && (!action || !vcl::SameEvent(action->OnExecute, OnClick))) {
        OnClick(this);
        return;
    }
    if (action && !IsDesigning() && FActionLink)
        FActionLink->Execute(this);
}

// ---- The pool of internal items ---------------------------------------------------------------------------


void FreeUnusedInternalItems() {
    std::vector<TxbBarItem*>* pool = InternalItemPool();
    if (!pool)
        return;
    // Last first; an item freed leaves the pool itself.
    for (size_t i = pool->size(); i-- > 0;) {
        // Freeing an item can shrink the pool by more than one entry, so indices past its new end
        // are skipped.
        if (i >= pool->size())
            continue;
        TxbBarItem* item = (*pool)[i];
        // Only items no link refers to are freed.
        if (item->GetLinkCount() == 0)
            item->Free();
    }
}

// ---- Property table -----------------------------------------------------------------------------------------

bool TxbBarItem::IsStoredByAction(bool (TxbBarItemActionLink::*linked)()) const {
    // A property is stored when there is no action link or the property is not linked; a linked
    // value is left to the action to supply.
    return !FActionLink || !(FActionLink.get()->*linked)();
}

void RegisterBarItemTables() {
    vcl::RegisterEnumNames<TxbBarItemAlign>({"iaLeft", "iaCenter", "iaRight", "iaClient"});
    vcl::RegisterEnumNames<TxbBarItemVisible>({"ivNever", "ivInCustomizing", "ivAlways"});
    using T = TxbBarItem;
    using L = TxbBarItemActionLink;
    // Each Stored rule applies to the property before it. Align is stored only when it is not
    // iaLeft, Enabled only when it is false, and HelpContext only when it is non-zero; Action,
    // Category and Description have no rule.
    vcl::DefineClassProperties<T, vcl::TComponent>()
        .Property("Action", &T::GetAction, &T::SetAction)
        .Property("Align", &T::GetAlign, &T::SetAlign)
        .Stored([](T* i) { return i->GetAlign() != iaLeft; })
        .Property("Caption", [](T* i) { return i->GetCaption(); }, &T::SetCaption)
        .Stored([](T* i) { return i->IsStoredByAction(&L::IsCaptionLinked); })
        .Property("Category", &T::GetCategory, &T::SetCategory)
        .Property("Description", [](T* i) { return i->GetDescription(); }, &T::SetDescription)
        .Property("Enabled", &T::GetEnabled, &T::SetEnabled)
        .Stored([](T* i) { return !i->GetEnabled() && i->IsStoredByAction(&L::IsEnabledLinked); })
        .Property("HelpContext", &T::GetHelpContext, &T::SetHelpContext)
        .Stored([](T* i) { return i->GetHelpContext() != 0 && i->IsStoredByAction(&L::IsHelpContextLinked); })
        .Property("Hint", [](T* i) { return i->GetHint(); }, &T::SetHint)
        .Stored([](T* i) { return i->IsStoredByAction(&L::IsHintLinked); })
        .Property("Visible", &T::GetVisible, &T::SetVisible)
        .Stored([](T* i) { return i->IsStoredByAction(&L::IsVisibleLinked); })
        .Event("OnDestroy", &T::OnDestroy);
}

} // namespace bars
