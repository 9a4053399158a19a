/*
 * Keeps a bar manager's categories as a string list in which each entry may hold a data record
 * (its own visibility and its items' visibility) created on first need. Insert, Delete, Exchange
 * and Move renumber the items' category indexes so that each item stays with its category. The
 * manager's category getters and setters read and write those records, and setting a category's
 * item visibility also hides or reshows bars that this leaves empty. Groups gather items and
 * nested groups, refuse loops, pass Enabled and Visible down to members, and store members by
 * name, resolving the names when loading ends.
 */
#include "bars/xbBarCategories.h"

#include "bars/xbBarItemLinks.h"
#include "bars/xbBarManager.h"
#include "bars/xbBars.h"
#include "lookandfeel/lkClasses.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/Scope.h"

#include <algorithm>

namespace bars {

namespace {

// Every item of the manager whose category is from gets to.
void Recategorize(TxbBarManager* manager, int32_t from, int32_t to) {
    for (int32_t i = 0; i < manager->GetItemCount(); ++i)
        if (TxbBarItem* item = manager->GetItem(i); item->GetCategory() == from)
            item->SetCategoryIndex(to);
}

} // namespace

// ---- TxbBarManagerCategories --------------------------------------------------------------------------------

TxbBarManagerCategories::TxbBarManagerCategories(TxbBarManager* manager) : FManager(manager) {
    // A new list gets one default category only outside loading; while loading, the streamed
    // strings fill it.
    if (!manager->IsLoading())
        Add(lookandfeel::GetLocalizedString(sxbBarDefaultCategory));
    // Any change to the list marks the manager modified; FManager is tested because it may be null
    // here.
    SetOnChange([this](vcl::TObject*) {
        if (FManager)
            FManager->Modified();
    });
}

TxbBarManagerCategories::~TxbBarManagerCategories() {
    // The handler goes first so that freeing the records during destruction cannot call back into
    // the manager.
    SetOnChange(nullptr);
    for (int32_t i = 0; i < GetCount(); ++i)
        FreeData(i);
}

// The slot is cleared after the delete, so a later GetData returns null and NeedData makes a fresh
// record.
void TxbBarManagerCategories::FreeData(int32_t index) {
    delete GetObject(index);
    vcl::TStringList::PutObject(index, nullptr);
}

// Null for an out-of-range index or for a category that never needed a record; the manager's
// getters read null as the defaults: visible, with items always visible.
TxbBarCategoryData* TxbBarManagerCategories::GetData(int32_t index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    return static_cast<TxbBarCategoryData*>(GetObject(index));
}

// Like GetData, but creates a default record on first use, so only an out-of-range index yields
// null.
TxbBarCategoryData* TxbBarManagerCategories::NeedData(int32_t index) {
    if (index < 0 || index >= GetCount())
        return nullptr;
    if (!GetData(index))
        vcl::TStringList::PutObject(index, new TxbBarCategoryData);
    return GetData(index);
}

// Each record is deleted here because the base only empties the strings.
void TxbBarManagerCategories::Clear() {
    for (int32_t i = 0; i < GetCount(); ++i)
        FreeData(i);
    vcl::TStringList::Clear();
}

// Before the string goes in at index, items of categories index and later move up by one. The walk
// runs from the end so that no shift lands on a category not yet moved: with 3 categories and an
// insert at 1, items of 2 go to 3, then items of 1 go to 2. An append (index equal to the count)
// needs no shift, and during Move the items are already renumbered.
void TxbBarManagerCategories::Insert(int32_t index, const std::string& s) {
    if (!FMoving && index >= 0 && index < GetCount())
        for (int32_t i = GetCount() - 1; i >= index; --i)
            Recategorize(FManager, i, i + 1);
    vcl::TStringList::Insert(index, s);
}

void TxbBarManagerCategories::Delete(int32_t index) {
    // During Move the items are already renumbered, so only the string goes.
    if (FMoving) {
        vcl::TStringList::Delete(index);
        return;
    }
    // An out-of-range index goes straight to the base without touching any item.
    if (index < 0 || index >= GetCount()) {
        vcl::TStringList::Delete(index);
        return;
    }
    // The category's items go with it; later categories move up one.
    std::vector<TxbBarItem*> items;
    // Items are gathered before any is freed, so freeing does not disturb the walk over the
    // manager's items.
    FManager->GetCategoryItems(index, items);
    for (TxbBarItem* item : items)
        item->Free();
    // Ascending order, so each target has just been emptied: deleting 1 of 4 sends items of 2 to
    // 1, then items of 3 to 2.
    for (int32_t i = index + 1; i < GetCount(); ++i)
        Recategorize(FManager, i, i - 1);
    FreeData(index);
    vcl::TStringList::Delete(index);
    // The list never stays empty: deleting the last category brings back the default one.
    if (GetCount() == 0)
        Add(lookandfeel::GetLocalizedString(sxbBarDefaultCategory));
}

void TxbBarManagerCategories::Exchange(int32_t index1, int32_t index2) {
    if (index1 >= 0 && index1 < GetCount() && index2 >= 0 && index2 < GetCount() && index1 != index2) {
        // Both categories are gathered before either is changed, so the second gather does not
        // pick up items that were just moved. Invalid or equal indexes skip the item swap but
        // still reach the base.
        std::vector<TxbBarItem*> a, b;
        FManager->GetCategoryItems(index1, a);
        FManager->GetCategoryItems(index2, b);
        for (TxbBarItem* item : a)
            item->SetCategoryIndex(index2);
        for (TxbBarItem* item : b)
            item->SetCategoryIndex(index1);
    }
    vcl::TStringList::Exchange(index1, index2);
}

void TxbBarManagerCategories::Move(int32_t curIndex, int32_t newIndex) {
    if (curIndex < 0 || curIndex >= GetCount() || newIndex < 0 || newIndex >= GetCount() || curIndex == newIndex)
        return;
    // Items of curIndex are parked at a negative index no category uses, the categories in between
    // shift one step toward curIndex, and the parked items then land on newIndex. Moving 1 to 3
    // gives: 1 parked, 2 to 1, 3 to 2, parked to 3.
    constexpr int32_t Parked = -1000;
    Recategorize(FManager, curIndex, Parked);
    if (curIndex < newIndex)
        for (int32_t i = curIndex + 1; i <= newIndex; ++i)
            Recategorize(FManager, i, i - 1);
    else
        for (int32_t i = curIndex - 1; i >= newIndex; --i)
            Recategorize(FManager, i, i + 1);
    Recategorize(FManager, Parked, newIndex);
    // FMoving makes Insert and Delete leave items alone while the base moves the string.
    vcl::TSetForScope moving(FMoving, true);
    vcl::TStringList::Move(curIndex, newIndex);
}

void TxbBarManagerCategories::SetItemsCategory(int32_t from, int32_t to) {
    // to is only checked for being non-negative, not against the count.
    if (from < 0 || from >= GetCount() || to < 0)
        return;
    Recategorize(FManager, from, to);
}

// Besides the strings, two lists are streamed in category order: each category's item visibility
// as an integer, then its own visibility as a boolean. Both are written only when there are
// categories.
void TxbBarManagerCategories::DefineProperties(vcl::TFiler* filer) {
    vcl::TStringList::DefineProperties(filer);
    filer->DefineProperty(
        "ItemsVisibles",
        [this](vcl::TReader* reader) {
            vcl::WithUpdate(this, [&] {
                reader->ReadListBegin();
                // The i-th value goes to the i-th category. Values past the count are dropped by
                // the setters' range checks, and while loading the item-visibility setter only
                // records the value as pending.
                for (int32_t i = 0; !reader->EndOfList(); ++i) {
                    const int64_t value = reader->ReadInteger();
                    // An entry outside the three values leaves the category as it was.
                    if (value >= ivNever && value <= ivAlways)
                        FManager->SetCategoryItemsVisible(i, TxbBarItemVisible(value));
                }
                reader->ReadListEnd();
            });
        },
        [this](vcl::TWriter* writer) {
            writer->WriteListBegin();
            for (int32_t i = 0; i < GetCount(); ++i)
                writer->WriteInteger(FManager->GetCategoryItemsVisible(i));
            writer->WriteListEnd();
        },
        GetCount() > 0);
    filer->DefineProperty(
        "Visibles",
        [this](vcl::TReader* reader) {
            vcl::WithUpdate(this, [&] {
                reader->ReadListBegin();
                // An out-of-range index or an unchanged value is ignored by SetCategoryVisible.
                for (int32_t i = 0; !reader->EndOfList(); ++i)
                    FManager->SetCategoryVisible(i, reader->ReadBoolean());
                reader->ReadListEnd();
            });
        },
        [this](vcl::TWriter* writer) {
            writer->WriteListBegin();
            for (int32_t i = 0; i < GetCount(); ++i)
                writer->WriteBoolean(FManager->GetCategoryVisible(i));
            writer->WriteListEnd();
        },
        GetCount() > 0);
}

// ---- The manager's category operations ----------------------------------------------------------------------

TxbBarItemVisible TxbBarManager::GetCategoryItemsVisible(int32_t index) const {
    // An index out of range reads as never; a category with no record reads as always.
    if (index < 0 || index >= FCategories->GetCount())
        return ivNever;
    const TxbBarCategoryData* data = FCategories->GetData(index);
    return data ? data->ItemsVisible : ivAlways;
}

bool TxbBarManager::GetCategoryVisible(int32_t index) const {
    // An index out of range reads as hidden; a category with no record reads as visible.
    if (index < 0 || index >= FCategories->GetCount())
        return false;
    const TxbBarCategoryData* data = FCategories->GetData(index);
    return !data || data->Visible;
}

void TxbBarManager::SetCategoryVisible(int32_t index, bool value) {
    // An unchanged value returns early, so a record is only created when a category leaves the
    // default.
    if (index < 0 || index >= FCategories->GetCount() || GetCategoryVisible(index) == value)
        return;
    FCategories->NeedData(index)->Visible = value;
    Modified();
}

void TxbBarManager::SetCategoryItemsVisible(int32_t index, TxbBarItemVisible value) {
    // NeedData does the range check and creates the record if needed.
    TxbBarCategoryData* data = FCategories->NeedData(index);
    if (!data)
        return;
    if (IsLoading()) {
        // While loading, the value is only kept as pending; items and bars are left as they are.
        data->PendingItemsVisible = value;
        data->HasPending = true;
        return;
    }
    // old picks out the items that still follow the category's setting.
    const TxbBarItemVisible old = data->ItemsVisible;
    data->ItemsVisible = value;
    // Bars are auto-hidden only at run time and only with FAutoHideEmptyBars set.
    const bool autoHide = !FDesigning && FAutoHideEmptyBars;
    // Bars that have no link to show before the change are left alone by it.
    std::vector<TxbBar*> emptyBefore;
    if (autoHide)
        for (int32_t i = 0; i < FBars->GetCount(); ++i)
            if (FBars->GetItem(i)->GetItemLinks()->GetAvailableItemCount() == 0)
                emptyBefore.push_back(FBars->GetItem(i));
    {
        TxbBarRedrawLock lock(this);
        std::vector<TxbBarItem*> items;
        GetCategoryItems(index, items);
        if (value == ivAlways)
            std::reverse(items.begin(), items.end());
        for (TxbBarItem* item : items)
            if (item->GetVisible() == old)
                item->SetVisible(value);
        if (autoHide) {
            for (int32_t i = 0; i < FBars->GetCount(); ++i) {
                TxbBar* bar = FBars->GetItem(i);
                const bool empty = bar->GetItemLinks()->GetAvailableItemCount() == 0;
                // Going to never hides bars that this change left empty and marks them. Going to
                // always reshows only the bars so marked that now have links. No other value
                // changes any bar.
                if (value == ivNever && empty &&
                    std::find(emptyBefore.begin(), emptyBefore.end(), bar) == emptyBefore.end()) {
                    bar->SetVisible(false);
                    bar->SetHiddenBecauseEmpty(true);
                } else if (value == ivAlways && !empty && bar->GetHiddenBecauseEmpty()) {
                    bar->SetVisible(true);
                    bar->SetHiddenBecauseEmpty(false);
                }
            }
        }
    }
    // Modified is called only when the category's own value changed.
    if (value != old)
        Modified();
}

// Maps the n-th visible category to its list index. For visible, hidden, visible, n = 1 gives 2. A
// negative or too large n gives -1. At design time every category counts as visible.
int32_t TxbBarManager::GetVisibleCategoryIndex(int32_t n) const {
    if (FDesigning)
        return n >= 0 && n < FCategories->GetCount() ? n : -1;
    for (int32_t i = 0; i < FCategories->GetCount(); ++i)
        if (GetCategoryVisible(i) && n-- == 0)
            return i;
    return -1;
}

// ---- TxbBarGroup ----------------------------------------------------------------------------------------------

TxbBarGroup::TxbBarGroup(vcl::TComponent* owner) : vcl::TComponent(owner) {
    // A group created on a form attaches to that form's bar manager.
    if (auto* form = dynamic_cast<vcl::TCustomForm*>(owner))
        SetBarManager(GetBarManagerByForm(form));
}

TxbBarGroup::~TxbBarGroup() {
    // Marked destroying first, so Notification skips the customizing-form refresh during teardown.
    Destroying();
    SetBarManager(nullptr);
    // The free notifications asked for in Add are withdrawn, so members no longer report to this
    // group.
    for (vcl::TComponent* member : FMembers)
        member->RemoveFreeNotification(this);
    FMembers.clear();
}

// The group leaves the old manager's list before joining the new one, and the customizing form
// refreshes its groups.
void TxbBarGroup::SetBarManager(TxbBarManager* value) {
    if (value == FBarManager)
        return;
    if (FBarManager)
        FBarManager->RemoveGroup(this);
    FBarManager = value;
    if (FBarManager)
        FBarManager->AddGroup(this);
    NotifyCustomizingForm(GetCustomizingFormSeam().RefreshGroups);
}

vcl::TComponent* TxbBarGroup::GetParentComponent() const { return FBarManager; }

void TxbBarGroup::SetParentComponent(vcl::TComponent* value) {
    // A parent that is not a bar manager is ignored.
    if (auto* manager = dynamic_cast<TxbBarManager*>(value))
        SetBarManager(manager);
}

vcl::TComponent* TxbBarGroup::GetItem(int32_t index) const {
    return index >= 0 && index < GetCount() ? FMembers[size_t(index)] : nullptr;
}

int32_t TxbBarGroup::IndexOf(const vcl::TComponent* component) const {
    auto it = std::find(FMembers.begin(), FMembers.end(), component);
    return it == FMembers.end() ? -1 : int32_t(it - FMembers.begin());
}

bool TxbBarGroup::Contains(const TxbBarGroup* group) const {
    // Groups cannot hold each other (Add refuses it), so the walk ends; a depth bound keeps it sure.
    std::vector<const TxbBarGroup*> pending{this};
    // Depth-first over nested groups. The search starts at this group itself, so it is true when
    // group is this.
    for (size_t seen = 0; !pending.empty() && seen < 100000; ++seen) {
        const TxbBarGroup* g = pending.back();
        pending.pop_back();
        if (g == group)
            return true;
        for (vcl::TComponent* m : g->FMembers)
            if (auto* nested = dynamic_cast<TxbBarGroup*>(m))
                pending.push_back(nested);
    }
    return false;
}

void TxbBarGroup::Add(vcl::TComponent* component) {
    // Null and duplicate components are ignored, as is anything that is neither an item nor a
    // group.
    if (!component || IndexOf(component) >= 0)
        return;
    auto* group = dynamic_cast<TxbBarGroup*>(component);
    if (!group && !dynamic_cast<TxbBarItem*>(component))
        return;
    // This group, or a group that holds this one, would contain itself.
    if (group && group->Contains(this))
        throw vcl::Exception(lookandfeel::GetLocalizedString(sxbBarRecursiveGroups));
    // The free notification lets Notification drop the member when it is freed.
    FMembers.push_back(component);
    component->FreeNotification(this);
}

void TxbBarGroup::Remove(vcl::TComponent* component) {
    const int32_t index = IndexOf(component);
    if (index < 0)
        return;
    FMembers.erase(FMembers.begin() + index);
}

void TxbBarGroup::Move(int32_t curIndex, int32_t newIndex) {
    if (curIndex < 0 || curIndex >= GetCount() || newIndex < 0 || newIndex >= GetCount())
        return;
    vcl::TComponent* member = FMembers[size_t(curIndex)];
    // The insert uses the index into the shortened list: with A B C, moving 0 to 2 gives B C A.
    FMembers.erase(FMembers.begin() + curIndex);
    FMembers.insert(FMembers.begin() + newIndex, member);
}

int32_t TxbBarGroup::GetIndex() const { return FBarManager ? FBarManager->IndexOfGroup(this) : -1; }

void TxbBarGroup::SetIndex(int32_t value) {
    // The manager reorders its groups and so sets the new index.
    if (FBarManager)
        FBarManager->MoveGroup(GetIndex(), value);
}

void TxbBarGroup::SetEnabled(bool value) {
    // Members are set through their own setters, and nested groups recurse. The walk runs over a
    // copy, so changes to FMembers during the calls do not disturb it. The redraw lock is taken
    // only when attached, not loading and not destroying.
    FEnabled = value;
    std::unique_ptr<TxbBarRedrawLock> lock;
    if (FBarManager && !IsLoading() && !IsDestroying())
        lock = std::make_unique<TxbBarRedrawLock>(FBarManager);
    for (vcl::TComponent* member : std::vector<vcl::TComponent*>(FMembers)) {
        if (auto* item = dynamic_cast<TxbBarItem*>(member))
            item->SetEnabled(value);
        else if (auto* group = dynamic_cast<TxbBarGroup*>(member))
            group->SetEnabled(value);
    }
}

void TxbBarGroup::SetVisible(TxbBarItemVisible value) {
    // The same walk as SetEnabled, with a copy of FMembers and the same redraw lock, for
    // visibility.
    FVisible = value;
    std::unique_ptr<TxbBarRedrawLock> lock;
    if (FBarManager && !IsLoading() && !IsDestroying())
        lock = std::make_unique<TxbBarRedrawLock>(FBarManager);
    for (vcl::TComponent* member : std::vector<vcl::TComponent*>(FMembers)) {
        if (auto* item = dynamic_cast<TxbBarItem*>(member))
            item->SetVisible(value);
        else if (auto* group = dynamic_cast<TxbBarGroup*>(member))
            group->SetVisible(value);
    }
}

void TxbBarGroup::Loaded() {
    vcl::TComponent::Loaded();
    // Stored names are resolved on the manager's owner form, or on the group's owner when it has
    // no manager.
    vcl::TComponent* form = FBarManager ? static_cast<vcl::TComponent*>(FBarManager->GetOwnerForm()) : GetOwner();
    // Names that are no longer on the form are dropped.
    for (const std::string& name : FPendingNames)
        if (vcl::TComponent* member = form ? form->FindComponent(name) : nullptr) {
            try {
                Add(member);
            } catch (const vcl::Exception&) {
                // A stored loop of groups keeps the groups apart.
            }
        }
    // Names are used once; later loads read a new list.
    FPendingNames.clear();
}

void TxbBarGroup::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    vcl::TComponent::Notification(component, operation);
    // Only the removal of one of this group's own members matters here.
    if (operation != vcl::opRemove || component == this || IndexOf(component) < 0)
        return;
    Remove(component);
    // The customizing form shows no member that is gone.
    if (!IsDestroying())
        NotifyCustomizingForm(GetCustomizingFormSeam().RefreshGroupItems);
}

void TxbBarGroup::SetName(const std::string& value) {
    vcl::TComponent::SetName(value);
    // The customizing form lists groups by name.
    NotifyCustomizingForm(GetCustomizingFormSeam().RefreshGroups);
}

void TxbBarGroup::DefineProperties(vcl::TFiler* filer) {
    vcl::TComponent::DefineProperties(filer);
    // Members are stored by name; the read side only collects the names, and Loaded turns them
    // into members.
    filer->DefineProperty(
        "Items",
        [this](vcl::TReader* reader) {
            FPendingNames.clear();
            reader->ReadListBegin();
            while (!reader->EndOfList())
                FPendingNames.push_back(reader->ReadString());
            reader->ReadListEnd();
        },
        [this](vcl::TWriter* writer) {
            writer->WriteListBegin();
            for (vcl::TComponent* member : FMembers)
                writer->WriteString(member->GetName());
            writer->WriteListEnd();
        },
        !FMembers.empty());
}

void RegisterBarGroupTables() {
    using T = TxbBarGroup;
    // Enabled true and Visible ivAlways are the default values, so they are not stored.
    vcl::DefineClassProperties<T, vcl::TComponent>()
        .Property("Enabled", &T::GetEnabled, &T::SetEnabled)
        .Default(true)
        .Property("Visible", &T::GetVisible, &T::SetVisible)
        .Default(ivAlways);
    vcl::RegisterClass(
        "TxbBarGroup", [](vcl::TComponent* owner) -> vcl::TPersistent* { return new T(owner); }, typeid(T));
}

} // namespace bars
