/*
 * Ties one manager to one form and holds every part the bars share: items, groups, bars with their
 * docks, popup menus, the five image lists, the font, the look and feel and the size metrics. The
 * constructor refuses an owner that is not a form, or a form that already has a manager. Once
 * accepted, it registers the manager in the global list and builds its parts. Setters store a
 * value only when it changes, then restyle, rebuild the bar windows or notify the customizing form
 * through the seam callbacks. Modified records changes for the form designer, and Loaded settles
 * the pending streamed state before the user's stored layout and the dock layout are applied. The
 * destructor frees open menu windows while the manager is still whole, and only then its own
 * parts.
 */
#include "bars/xbBarManager.h"

#include "bars/xbBarButton.h"
#include "bars/xbBarCategories.h"
#include "bars/xbBarCommon.h"
#include "bars/xbBarControl.h"
#include "bars/xbBarHints.h"
#include "bars/xbBarHooks.h"
#include "bars/xbBarPopupMenu.h"
#include "bars/xbBarToolbar.h"
#include "bars/xbBarSubItem.h"
#include "bars/xbBars.h"
#include "bars/xbBarItem.h"
#include "bars/xbBarItemControl.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbDockControl.h"
#include "lookandfeel/lkClasses.h"
#include "lookandfeel/lkLookAndFeels.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StringList.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/Scope.h"
#include "platform/win/user/User.h"

#include <algorithm>

namespace bars {

namespace {

// A null owner falls back to the application's main form when an application exists. Otherwise it
// stays null, and the constructor then refuses it because it is not a form.
vcl::TComponent* ResolveOwner(vcl::TComponent* owner) {
    if (!owner && vcl::Application)
        return vcl::Application->GetMainForm();
    return owner;
}

} // namespace

// ---- TxbBarBackgrounds ------------------------------------------------------------------------------------

TxbBarBackgrounds::TxbBarBackgrounds(TxbBarManager* manager)
    : FManager(manager), FBar(std::make_unique<vcl::TBitmap>()), FSubMenu(std::make_unique<vcl::TBitmap>()) {
    // Only the bar bitmap restyles the manager when it changes. The sub-menu bitmap has no
    // handler, so its changes restyle nothing.
    FBar->OnChange = [this](vcl::TObject*) { BarChanged(); };
}

// After this, changes the bar bitmap reports while its member is freed no longer call BarChanged
// on the object being destroyed.
TxbBarBackgrounds::~TxbBarBackgrounds() { FBar->OnChange = nullptr; }

vcl::TPersistent* TxbBarBackgrounds::GetOwner() { return FManager; }

// Another backgrounds object gives both bitmaps through the setters, so a changed bar bitmap still
// restyles; any other source goes to the base class.
void TxbBarBackgrounds::Assign(vcl::TPersistent* source) {
    if (auto* other = dynamic_cast<TxbBarBackgrounds*>(source)) {
        SetBar(other->GetBar());
        SetSubMenu(other->GetSubMenu());
        return;
    }
    vcl::TPersistent::Assign(source);
}

// The handler is detached during the copy, so Assign's own change reports do not restyle. There is
// one restyle afterwards, and only when either the old or the new bitmap has content. Assigning an
// empty bitmap over an empty one does nothing.
void TxbBarBackgrounds::SetBar(vcl::TBitmap* value) {
    const bool wasEmpty = FBar->GetEmpty();
    FBar->OnChange = nullptr;
    FBar->Assign(value);
    FBar->OnChange = [this](vcl::TObject*) { BarChanged(); };
    if (!wasEmpty || !FBar->GetEmpty())
        BarChanged();
}

// Copied without any restyle, since the sub-menu bitmap has no change handler.
void TxbBarBackgrounds::SetSubMenu(vcl::TBitmap* value) { FSubMenu->Assign(value); }

void TxbBarBackgrounds::BarChanged() {
    // Ignored without a manager and while the manager is being destroyed, when there is nothing
    // left worth restyling.
    if (FManager && !FManager->IsDestroying())
        FManager->ReapplyStyle();
}

// ---- The list of managers ---------------------------------------------------------------------------------

TxbBarManagerList::~TxbBarManagerList() {
    // Managers still listed go with the list, last first; each leaves the list as it goes.
    while (!FManagers.empty()) {
        // Popping before Free means the loop still advances, whatever the manager's own teardown
        // does to the list.
        TxbBarManager* manager = FManagers.back();
        FManagers.pop_back();
        manager->Free();
    }
}

// Walks in registration order and returns the first manager in customizing mode, or null when none
// is.
TxbBarManager* TxbBarManagerList::GetFirstCustomizingManager() const {
    for (TxbBarManager* m : FManagers)
        if (m->GetCustomizing())
            return m;
    return nullptr;
}

// ---- Construction and destruction ---------------------------------------------------------------------------

TxbBarManager::TxbBarManager(vcl::TComponent* owner) : vcl::TComponent(ResolveOwner(owner)) {
    // The flag stays true when either check below throws; it is cleared only once the owner is
    // accepted.
    FConstructionRefused = true;
    auto* form = dynamic_cast<vcl::TCustomForm*>(GetOwner());
    // A refused manager touches no list: the exception leaves only the component base to undo.
    if (!form)
        throw vcl::Exception(lookandfeel::GetLocalizedString(sxbBarManagerBadOwner));
    // The registered list is searched by owner form, so a second manager on the same form is
    // refused here.
    if (GetBarManagerByForm(form))
        throw vcl::Exception(lookandfeel::GetLocalizedString(sxbBarManagerMoreThanOne));
    FConstructionRefused = false;
    FOwnerForm = form;
    // Records whether this manager is being read as the reset copy of its form; Loaded uses the
    // same test to skip the user's layout.
    FResetCopy = IsReadingResetForm();
    // Registration happens only when the global list exists, and FRegistered decides whether the
    // destructor unregisters.
    if (BarManagerList()) {
        RegisterManager(this);
        FRegistered = true;
    }
    FPopupMenuLinks = std::make_unique<TxbBarPopupMenuLinks>(this);

    FBackgrounds = std::make_unique<TxbBarBackgrounds>(this);
    FThemeActive = lookandfeel::AreThemesAvailable(lookandfeel::XPBarStyleElements);
    FPainterClass = GetPainterClass();
    // Modified returns early until this is set, so setup calls made before this point record no
    // change.
    FConstructionDone = true;
    FDesigning = GetComponentState().Contains(vcl::csDesigning);

    FCategories = std::make_unique<TxbBarManagerCategories>(this);
    FBars = std::make_unique<TxbBars>(this);

    FFont = std::make_unique<vcl::TFont>();
    FFont->OnChange = [this](vcl::TObject* sender) { FontChanged(sender); };
    FHelpButtonGlyph = std::make_unique<vcl::TBitmap>();
    // Each change link passes itself to ImageListChanged, so the handler can tell which of the
    // five lists changed. The captured raw pointer stays valid because the unique_ptr owns the
    // link for the manager's lifetime.
    auto makeLink = [this]() {
        auto link = std::make_unique<vcl::TChangeLink>();
        vcl::TChangeLink* raw = link.get();
        link->OnChange = [this, raw](vcl::TObject*) { ImageListChanged(raw); };
        return link;
    };
    FImagesLink = makeLink();
    FLargeImagesLink = makeLink();
    FHotImagesLink = makeLink();
    FDisabledImagesLink = makeLink();
    FDisabledLargeImagesLink = makeLink();
    FThemeNotificator = std::make_unique<lookandfeel::TxbThemeChangedNotificator>();
    FThemeNotificator->OnThemeChanged = [this]() { ReapplyStyle(); };

    // The minimum count of a short menu is derived from the current percentage;
    // SetMostRecentItemsPercents recomputes it later.
    FRecentItemMinCount = CalcRecentItemMinCount(FMostRecentItemsPercents);
    UpdateSizeMetrics();
    // Held as a raw pointer and deleted explicitly in the destructor. Its change handler checks
    // IsDestroying, so teardown changes do not restyle.
    FLookAndFeel = new lookandfeel::TlkLookAndFeel(this);
    FLookAndFeel->OnChanged = [this](lookandfeel::TlkLookAndFeel*, lookandfeel::TlkLookAndFeelValues) {
        if (!IsDestroying())
            ReapplyStyle();
    };
    ReapplyStyle();
    // SetUseSystemFont acts only on a change, so the system font is taken here only when the flag
    // was false before this call.
    SetUseSystemFont(true);

    CreateBrushes();
    CreateThemeBrush();
    // Acquired once per manager; the flag lets the destructor release only what was acquired.
    lookandfeel::AcquireOffice11Colors();
    FOffice11ColorsAcquired = true;
}

void TxbBarManager::UpdateHint(bool show, const std::string& text) { UpdateBarHint(this, show, text); }

void TxbBarManager::SetSelectedItemControl(TxbBarItemControl* value) {
    TxbBarItemControl* old = FSelectedItemControl;
    if (value == old)
        return;
    // Only customizing mode treats a change of root window specially; otherwise the new control
    // simply replaces the old one.
    if (IsCustomizing() && old) {
        TCustomxbBarControl* oldRoot = old->GetWindow() ? old->GetWindow()->GetRootBarControl() : nullptr;
        TCustomxbBarControl* newRoot = value && value->GetWindow() ? value->GetWindow()->GetRootBarControl() : nullptr;
        // The selection went to another root window: the old one shows none any more (the old control stays
        // the selected one until that is done, so the nested call leaves this one alone).
        // The sub-menu editor's menu is not left open without the selection: it is freed, and the old control
        // with it.
        if (oldRoot && oldRoot != newRoot) {
            // These watches record whether the windows survive the nested calls below, which may
            // free the old root's menu and the controls in it.
            const vcl::TAliveWatch valueAlive = value && value->GetWindow() ? value->GetWindow()->AliveWatch()
                                                                           : vcl::TAliveWatch();
            const vcl::TAliveWatch oldAlive = oldRoot->AliveWatch();
            const TxbCustomizingFormSeam& seam = GetCustomizingFormSeam();
            // When the seam frees the sub-menu editor's menu, the selection goes with it.
            // Otherwise the old root is told to select nothing, which calls back here while
            // FSelectedItemControl is still the old control.
            if (!(seam.FreeSubMenuEditorMenu && seam.FreeSubMenuEditorMenu(oldRoot)))
                oldRoot->SetSelectedItemControl(nullptr);
            // A freed root took the old control with it, so the old control is not repainted
            // below.
            if (!oldAlive.Alive())
                old = nullptr;
            // A new control whose window was freed in the nested call is not selected.
            if (value && !valueAlive.Alive())
                value = nullptr;
        }
    }
    FSelectedItemControl = value;
    // Only a different, still-windowed old control is repainted to drop its highlight, and not
    // while a customize drag is in progress.
    if (old && old != value && old->GetWindow() && !FDraggingInCustomize)
        old->Repaint();
    // At design time the form designer selects the command the bars selected.
    if (FDesigning && value && value->GetItem())
        if (vcl::IFormDesigner* designer = FOwnerForm ? FOwnerForm->GetDesigner() : nullptr)
            designer->SelectComponent(value->GetItem());
    // Any non-null selection restarts the quick-control close timer when the seam provides one.
    if (value)
        if (const TxbQuickControlSeam& seam = GetQuickControlSeam(); seam.StartCloseTimer)
            seam.StartCloseTimer();
}

TxbBarManager::~TxbBarManager() {
    // Sets csDestroying, so Modified, BarChanged and the look-and-feel handler all become no-ops
    // during the teardown below.
    Destroying();
    BarHintManagerDestroying(this);
    // The popup menus of the manager go first, each leaving the list as it goes.
    while (!FPopupMenus.empty())
        FPopupMenus.back()->Free();
    // The popup-menu links go after the popup menus themselves.
    FPopupMenuLinks.reset();
    // Menu windows still open go while the manager is whole: their teardown asks it about customizing, its
    // painter and its selection, which the component base (freeing what the manager owns) could no longer answer.
    for (int32_t i = GetComponentCount() - 1; i >= 0; --i) {
        // Freeing one window may free others it owns, so the count can shrink by more than one;
        // indices past the end are skipped.
        if (i >= GetComponentCount())
            continue;
        auto* window = dynamic_cast<TCustomxbBarControl*>(GetComponent(i));
        // Toolbar windows are left here; they go with their bars when FBars is reset.
        if (window && !window->IsToolbar())
            window->Free();
    }
    // The look and feel is deleted before the brushes and fonts it might be asked about.
    delete FLookAndFeel;
    FLookAndFeel = nullptr;
    FThemeNotificator.reset();
    FCustomizing = false;
    ReleaseBrushes();
    ReleaseThemeBrush();
    if (FOffice11ColorsAcquired)
        lookandfeel::FreeOffice11Colors();
    FOffice11ColorsAcquired = false;
    // Passing null detaches each image list: its change link is unregistered and its free
    // notification removed.
    SetImageList(FImages, FImagesLink.get(), nullptr);
    SetImageList(FLargeImages, FLargeImagesLink.get(), nullptr);
    SetImageList(FHotImages, FHotImagesLink.get(), nullptr);
    SetImageList(FDisabledImages, FDisabledImagesLink.get(), nullptr);
    SetImageList(FDisabledLargeImages, FDisabledLargeImagesLink.get(), nullptr);
    if (FFontHandle)
        win::DeleteObject(FFontHandle);
    FFontHandle = nullptr;
    // Keeps font changes made while the members are freed from calling FontChanged.
    FFont->OnChange = nullptr;
    // Groups go last first; each leaves the list as it goes.
    while (!FGroups.empty()) {
        TxbBarGroup* group = FGroups.back();
        FGroups.pop_back();
        // Each group is detached from the manager before it is freed.
        group->SetBarManager(nullptr);
        group->Free();
    }
    // The bars (hiding their windows) and then their docks.
    FBars.reset();
    FDockControls.clear();
    // Items go last first, each out of the list before it is freed.
    while (!FItems.empty()) {
        TxbBarItem* item = FItems.back();
        FItems.pop_back();
        item->Free();
    }
    // Only a manager that was added to the global list is removed from it.
    if (FRegistered)
        UnregisterManager(this);
    // The categories are freed last, after the items that refer to them by index.
    FCategories.reset();
}

// ---- Streaming ----------------------------------------------------------------------------------------------

void TxbBarManager::Loaded() {
    vcl::TComponent::Loaded();
    // With redraw locked, none of the pending state is applied here.
    if (FRedrawLocked)
        return;
    // While the bars load, DoBarDockingStyleChange skips its event and Modified, so applying the
    // streamed docking below records no change.
    FBars->SetLoading(true);
    // This iterates over a copy, because applying a sub item's state may add or remove items in
    // FItems.
    for (TxbBarItem* item : std::vector<TxbBarItem*>(FItems)) {
        if (auto* sub = dynamic_cast<TCustomxbBarSubItem*>(item))
            sub->GetItemLinks()->ApplyLoadedState(true);
        item->ApplyPendingVisible();
    }
    // For each bar, the links are settled first, then the pending docking, then visibility, so a
    // bar is shown where it was docked.
    for (int32_t i = 0; i < FBars->GetCount(); ++i) {
        TxbBar* bar = FBars->GetItem(i);
        bar->SetLoaded();
        bar->GetItemLinks()->ApplyLoadedState(true);
        bar->ApplyPendingDocking();
        bar->ApplyPendingVisible();
    }
    FBars->SetLoading(false);
    // The user's layout replaces the design's at run time (a copy read for a reset stays as designed).
    if (!FDesigning && !IsReadingResetForm()) {
        if (FStoreInRegistry)
            LoadFromRegistry(FRegistryPath);
        if (FStoreInIniFile)
            LoadFromIniFile(FIniFileName);
    }
    // A category's pending visibility is applied once and then cleared; categories without one
    // keep their items as they are.
    for (int32_t i = 0; i < FCategories->GetCount(); ++i)
        if (TxbBarCategoryData* data = FCategories->GetData(i))
            if (data->HasPending) {
                data->HasPending = false;
                SetCategoryItemsVisible(i, data->PendingItemsVisible);
            }
    // Items still marked loading took the categories' values as pending ones.
    for (TxbBarItem* item : std::vector<TxbBarItem*>(FItems))
        item->ApplyPendingVisible();
    // Modified skips the form designer while FLayingOutDocks is true, so resizing docks during
    // layout does not mark the form changed.
    vcl::TSetForScope layingOut(FLayingOutDocks, true);
    for (TxbDockControl* dock : std::vector<TxbDockControl*>(FDockControls))
        dock->UpdateLayout();
}

void TxbBarManager::DefineProperties(vcl::TFiler* filer) {
    vcl::TComponent::DefineProperties(filer);
    // The thickness of the four edge docks: left and right widths, top and bottom heights.
    static constexpr TxbBarDockingStyle Order[] = {dsLeft, dsRight, dsTop, dsBottom};
    filer->DefineProperty(
        "DockControlHeights",
        [this](vcl::TReader* reader) {
            // Values are read in left, right, top, bottom order. A shorter list ends early: two
            // values set only the left and right widths.
            reader->ReadListBegin();
            for (TxbBarDockingStyle style : Order) {
                if (reader->EndOfList())
                    break;
                const int64_t value = reader->ReadInteger();
                TxbDockControl* dock = FBars->GetDockControl(style);
                // A size no window can have is refused like any other bad value.
                if (value < 0 || value > 0x7FFF)
                    throw vcl::EReadError("Invalid property value");
                // A value for a missing dock is still checked and consumed, so the values that
                // follow stay matched to their sides.
                if (!dock)
                    continue;
                if (style == dsLeft || style == dsRight)
                    dock->SetWidth(int32_t(value));
                else
                    dock->SetHeight(int32_t(value));
            }
            // Any values beyond the four are skipped so the list end can be read.
            while (!reader->EndOfList())
                reader->SkipValue();
            reader->ReadListEnd();
        },
        [this](vcl::TWriter* writer) {
            writer->WriteListBegin();
            for (TxbBarDockingStyle style : Order) {
                TxbDockControl* dock = FBars->GetDockControl(style);
                int32_t value = 0;
                if (dock)
                    value = style == dsLeft || style == dsRight ? dock->GetWidth() : dock->GetHeight();
                writer->WriteInteger(value);
            }
            writer->WriteListEnd();
        },
        true);
}

void TxbBarManager::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    vcl::TComponent::Notification(component, operation);
    // Only removals matter: a freed dock, popup-menu target or image list must not stay
    // referenced.
    if (operation != vcl::opRemove)
        return;
    if (auto* dock = dynamic_cast<TxbDockControl*>(component))
        RemoveDockControl(dock);
    if (FPopupMenuLinks)
        FPopupMenuLinks->ComponentRemoved(component);
    // The link is unregistered and the field cleared. No free notification is removed, because the
    // component is already going away.
    for (auto [field, link] : {std::pair{&FImages, FImagesLink.get()}, std::pair{&FLargeImages, FLargeImagesLink.get()},
                               std::pair{&FHotImages, FHotImagesLink.get()},
                               std::pair{&FDisabledImages, FDisabledImagesLink.get()},
                               std::pair{&FDisabledLargeImages, FDisabledLargeImagesLink.get()}})
        if (*field == component) {
            (*field)->UnRegisterChanges(link);
            *field = nullptr;
        }
}

void TxbBarManager::ReadState(vcl::TReader* reader) {
    vcl::TComponent::ReadState(reader);
    // Counts every ReadState call made on this manager.
    ++FReadStateCount;
}

void TxbBarManager::SetName(const std::string& value) {
    const std::string oldName = GetName();
    vcl::TComponent::SetName(value);
    // Renaming applies only at design time, to a real change from a non-empty name.
    if (!FDesigning || oldName == GetName() || oldName.empty())
        return;
    for (TxbBarItem* item : std::vector<TxbBarItem*>(FItems)) {
        const std::string& name = item->GetName();
        // Only items owned by the manager's owner whose names start with the old name, ignoring
        // case, and are longer than it are renamed. For example, renaming "xbBarManager1" to
        // "Bars" turns "xbBarManager1Button3" into "BarsButton3".
        if (item->GetOwner() != GetOwner() || name.size() <= oldName.size() ||
            !vcl::SameText(name.substr(0, oldName.size()), oldName))
            continue;
        try {
            item->SetName(GetName() + name.substr(oldName.size()));
        } catch (const vcl::EComponentError&) {
            // A name that another component holds: the item keeps its own.
        }
    }
}

void TxbBarManager::GetChildren(const vcl::TGetChildProc& proc, vcl::TComponent* root) {
    // Over a copy: writing a child may make items (the writer's fresh objects for its defaults), which join
    // the list.
    for (TxbBarItem* item : std::vector<TxbBarItem*>(FItems))
        if (item->GetOwner() == root && item->GetCategory() >= 0)
            proc(item);
    for (TxbBarGroup* group : std::vector<TxbBarGroup*>(FGroups))
        if (group->GetOwner() == root)
            proc(group);
}

// ---- Click dispatch -----------------------------------------------------------------------------------------

void TxbBarManager::DoClickItem(TxbBarItem* item) {
    if (OnClickItem)
        OnClickItem(this, item);
}

// ---- Lists --------------------------------------------------------------------------------------------------

TxbBarItem* TxbBarManager::GetItem(int32_t index) const {
    // An index out of range gives null, not an error.
    return index >= 0 && index < GetItemCount() ? FItems[size_t(index)] : nullptr;
}

void TxbBarManager::AddItem(TxbBarItem* item) {
    // Null items and items already listed are ignored, so each item is listed at most once.
    if (item && IndexOfItem(item) < 0)
        FItems.push_back(item);
}

void TxbBarManager::RemoveItem(TxbBarItem* item) {
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it != FItems.end())
        FItems.erase(it);
}

int32_t TxbBarManager::IndexOfItem(const TxbBarItem* item) const {
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : int32_t(it - FItems.begin());
}

void TxbBarManager::MoveItem(int32_t curIndex, int32_t newIndex) {
    // An index out of range does nothing; moving from 0 to 2 in [A,B,C] gives [B,C,A].
    if (curIndex < 0 || curIndex >= GetItemCount() || newIndex < 0 || newIndex >= GetItemCount())
        return;
    TxbBarItem* item = FItems[size_t(curIndex)];
    FItems.erase(FItems.begin() + curIndex);
    FItems.insert(FItems.begin() + newIndex, item);
    Modified();
}

void TxbBarManager::ExchangeItems(int32_t a, int32_t b) {
    if (a < 0 || a >= GetItemCount() || b < 0 || b >= GetItemCount())
        return;
    std::swap(FItems[size_t(a)], FItems[size_t(b)]);
    Modified();
}

// The first item whose name matches, ignoring case; null when none does.
TxbBarItem* TxbBarManager::FindItemByName(const std::string& name) const {
    for (TxbBarItem* item : FItems)
        if (vcl::SameText(item->GetName(), name))
            return item;
    return nullptr;
}

vcl::TComponent* TxbBarManager::FindDockControlByPath(const std::string& path) const {
    vcl::TComponent* component = nullptr;
    std::string rest = path;
    const size_t dot = path.find('.');
    // Without a dot, the whole path names a component of the owner form. With a dot, the first
    // part names a global component and the rest is walked inside it. For example,
    // "Form2.Panel1.Dock1" finds Form2, then Panel1 in it, then Dock1 in Panel1.
    if (dot == std::string::npos) {
        component = FOwnerForm;
    } else {
        component = vcl::FindGlobalComponent(path.substr(0, dot));
        rest = path.substr(dot + 1);
    }
    // Walk the nested names; every step must name an owned component.
    size_t start = 0;
    while (component && start <= rest.size()) {
        const size_t next = rest.find('.', start);
        const std::string name = rest.substr(start, next == std::string::npos ? std::string::npos : next - start);
        component = component->FindComponent(name);
        // The last name has been looked up, so the walk stops; a failed lookup ends it through the
        // null component.
        if (next == std::string::npos)
            break;
        start = next + 1;
    }
    // A path may name any component; only a placed dock answers.
    return dynamic_cast<TxbBarDockControl*>(component);
}

void TxbBarManager::GetCategoryItems(int32_t category, std::vector<TxbBarItem*>& list) const {
    list.clear();
    // An out-of-range category leaves the list empty.
    if (category < 0 || category >= FCategories->GetCount())
        return;
    for (TxbBarItem* item : FItems)
        if (item->GetCategory() == category)
            list.push_back(item);
}

void TxbBarManager::GetCategoryUserItems(int32_t category, std::vector<TxbBarItem*>& list) const {
    GetCategoryItems(category, list);
    // At design time every item of the category is listed. At run time, items never visible or
    // hidden from customizing are removed.
    if (FDesigning)
        return;
    std::erase_if(list, [](TxbBarItem* item) {
        return item->GetVisible() == ivNever || item->IsHiddenFromCustomizing();
    });
}

vcl::TStrings* TxbBarManager::GetCategories() const { return FCategories.get(); }

// ---- Bars and docks ---------------------------------------------------------------------------------------

void TxbBarManager::SetBars(TxbBars* value) { FBars->Assign(value); }

// Unlike FindItemByName, captions are compared exactly, case included.
TxbBar* TxbBarManager::FindBarByCaption(const std::string& caption) const {
    for (int32_t i = 0; i < FBars->GetCount(); ++i)
        if (FBars->GetItem(i)->GetCaption() == caption)
            return FBars->GetItem(i);
    return nullptr;
}

// Bar names are also compared exactly, case included.
TxbBar* TxbBarManager::FindBarByName(const std::string& name) const {
    for (int32_t i = 0; i < FBars->GetCount(); ++i)
        if (FBars->GetItem(i)->GetName() == name)
            return FBars->GetItem(i);
    return nullptr;
}

std::vector<TxbBar*> TxbBarManager::TakePendingBars(const std::function<bool(TxbBar*)>& take) {
    std::vector<TxbBar*> taken;
    std::vector<TxbBar*> kept;
    for (TxbBar* bar : FPendingBars)
        (take(bar) ? taken : kept).push_back(bar);
    FPendingBars.swap(kept);
    return taken;
}

TxbDockControl* TxbBarManager::GetDockControl(int32_t index) const {
    return index >= 0 && index < GetDockControlCount() ? FDockControls[size_t(index)] : nullptr;
}

void TxbBarManager::AddDockControl(TxbDockControl* dock) {
    // Null and already-listed docks are ignored. The free notification makes the dock's removal
    // reach Notification, which calls RemoveDockControl.
    if (!dock || std::find(FDockControls.begin(), FDockControls.end(), dock) != FDockControls.end())
        return;
    FDockControls.push_back(dock);
    dock->FreeNotification(this);
}

void TxbBarManager::RemoveDockControl(TxbDockControl* dock) {
    auto it = std::find(FDockControls.begin(), FDockControls.end(), dock);
    if (it == FDockControls.end())
        return;
    if (FBars) {
        for (int32_t i = 0; i < FBars->GetCount(); ++i) {
            TxbBar* bar = FBars->GetItem(i);
            // Taken before the bar's dock fields are cleared below, since afterwards the bar may
            // no longer report this dock.
            const bool shownThere = bar->GetControl() && bar->GetDockSite() == dock;
            if (bar->GetDockedDockControl() == dock)
                bar->SetDockedDockControl(nullptr);
            if (shownThere) {
                // A bar shown in the dock is hidden; while the form goes only its window goes.
                if (IsDestroying() || (FOwnerForm && FOwnerForm->GetComponentState().Contains(vcl::csDestroying)))
                    bar->GetItemLinks()->DestroyBarControl();
                else
                    bar->SetVisible(false);
            }
            if (bar->GetDockControl() == dock)
                bar->SetDockControl(nullptr);
        }
        // Lets the bars collection drop its own references to the dock as well.
        FBars->ClearDockControl(dock);
    }
    // Searched again, because the calls on the bars above can change the list, so the earlier
    // iterator may no longer be valid.
    FDockControls.erase(std::find(FDockControls.begin(), FDockControls.end(), dock));
    dock->RemoveFreeNotification(this);
    // A dock that stays alive goes back to its parent's colour, having left the manager's
    // colouring.
    if (!dock->GetComponentState().Contains(vcl::csDestroying))
        dock->SetParentColor(true);
}

namespace {
TxbCustomizingFormSeam& CustomizingFormSeam() {
    // A function-local static, so the seam exists on first use, whichever caller comes first.
    static TxbCustomizingFormSeam seam;
    return seam;
}
} // namespace

// Replaces every callback at once; callbacks left empty in the new seam are skipped by their
// callers.
void SetCustomizingFormSeam(TxbCustomizingFormSeam seam) { CustomizingFormSeam() = std::move(seam); }

const TxbCustomizingFormSeam& GetCustomizingFormSeam() { return CustomizingFormSeam(); }

win::HWND CustomizingFormWindowOf(const TxbBarManager* manager) {
    const TxbCustomizingFormSeam& seam = CustomizingFormSeam();
    // Null when no callback is installed.
    return seam.CustomizingFormWindow ? seam.CustomizingFormWindow(manager) : nullptr;
}

win::HWND TxbBarManager::GetCaptureWindow() const {
    // In order of preference: the customizing form's window while customizing, then the
    // application window when visible, then the owner form's handle if allocated. Otherwise the
    // result is null.
    if (IsCustomizing() && CustomizingFormSeam().CustomizingFormWindow)
        if (win::HWND form = CustomizingFormSeam().CustomizingFormWindow(this))
            return form;
    if (vcl::Application) {
        win::HWND application = vcl::Application->GetHandle();
        if (application && win::IsWindowVisible(application))
            return application;
    }
    return FOwnerForm && FOwnerForm->HandleAllocated() ? FOwnerForm->GetHandle() : nullptr;
}

bool TxbBarManager::CanDock(TxbBar* bar, TxbBarDockingStyle style, TxbDockControl* dockControl) {
    bool result = true;
    // The bar's own exclusions win first. Without a dock control, or for the manager's own docks,
    // the manager's exclusions decide; any other dock decides for itself. OnDocking then sees the
    // result and may change it.
    if (bar && bar->GetNotDocking().Contains(style))
        result = false;
    else if (!dockControl || dockControl->IsManagerDock())
        result = !FNotDocking.Contains(style);
    else
        result = dockControl->CanDockBar(bar);
    if (OnDocking)
        OnDocking(bar, style, dockControl, result);
    return result;
}

void TxbBarManager::DoBarDockingStyleChange(TxbBar* bar) {
    // Docking changes applied while bars load are neither reported nor recorded as modifications.
    if (FBars && FBars->GetLoading())
        return;
    if (OnBarDockingStyleChange)
        OnBarDockingStyleChange(this, bar);
    Modified();
}

void TxbBarManager::DoBarClose(TxbBar* bar) {
    if (OnBarClose)
        OnBarClose(this, bar);
}

void TxbBarManager::DoBarBeforeReset(TxbBar* bar) {
    if (OnBarBeforeReset)
        OnBarBeforeReset(this, bar);
}

void TxbBarManager::DoBarAfterReset(TxbBar* bar) {
    if (OnBarAfterReset)
        OnBarAfterReset(this, bar);
}

void TxbBarManager::DoShowToolbarsPopup(TxbBarItemLinks* links) {
    if (OnShowToolbarsPopup)
        OnShowToolbarsPopup(this, links);
}

int32_t TxbBarManager::GetBarGripSize(const TxbBar* bar) const {
    // Only a movable bar gets the manager's grip size; other bars use the painter's fixed size.
    return bar && bar->CanMove() ? FGripSize : FPainterClass->GetFixedBarGripSize();
}

void TxbBarManager::DoShowCustomizingPopup(TxbBarItemLinks* links) {
    if (OnShowCustomizingPopup)
        OnShowCustomizingPopup(this, links);
}

void TxbBarManager::DeactivateBarControls() {
    // Only an active bar control that is still alive is deactivated.
    if (TCustomxbBarControl* active = GetLiveActiveBarControl())
        active->DeactivateAll();
}

void TxbBarManager::AddCustomizeCommand(TxbBarItemLinks* links, bool beginGroup, TxbBarButton* (*itemClass)()) {
    if (!links)
        return;
    // itemClass is an optional factory; without one, a plain button is made.
    TxbBarButton* button = itemClass ? itemClass() : new TxbBarButton(nullptr);
    button->SetBarManager(this);
    AddInternalItem(button);
    button->SetCaption(lookandfeel::GetLocalizedString(sxbBarCustomize));
    button->SetTag(1000);
    // Enabled while no customizing form exists; the form enters customizing mode when it comes.
    const TxbCustomizingFormSeam& seam = GetCustomizingFormSeam();
    // Enabled only while no customizing form exists; an absent callback counts as none existing.
    button->SetEnabled(!(seam.CustomizingFormExists && seam.CustomizingFormExists()));
    button->OnClick = [this](vcl::TObject*) { SetCustomizing(true); };
    TxbBarItemLink* link = links->Add();
    link->SetItem(button);
    link->SetBeginGroup(beginGroup);
}

void TxbBarManager::FillToolbarsPopup(TxbBarItemLinks* links) {
    if (!links)
        return;
    // The buttons live in the pool of internal items; each click toggles its bar.
    for (int32_t i = 0; i < FBars->GetCount(); ++i) {
        TxbBar* bar = FBars->GetItem(i);
        // Bars that cannot close, hidden bars and the main menu get no toggle.
        if (!bar->CanClose() || bar->GetHidden() || bar->GetIsMainMenu())
            continue;
        auto* button = new TxbBarButton(nullptr);
        button->SetBarManager(this);
        AddInternalItem(button);
        button->SetCaption(bar->GetCaption());
        button->SetButtonStyle(bsChecked);
        // The tag and the click both use the bar's index. The click checks the index against the
        // current count, so a popup that outlives a removed bar does nothing.
        button->SetTag(i);
        button->SetDown(bar->GetVisible());
        button->OnClick = [this, i](vcl::TObject*) {
            if (FBars && i < FBars->GetCount())
                FBars->GetItem(i)->SetVisible(!FBars->GetItem(i)->GetVisible());
        };
        links->Add()->SetItem(button);
    }
    // The customize command follows the bar toggles with a group break when customizing is
    // allowed; OnShowToolbarsPopup then sees the full list.
    if (FCanCustomize)
        AddCustomizeCommand(links, true);
    DoShowToolbarsPopup(links);
}

// ---- Groups -------------------------------------------------------------------------------------------------

TxbBarGroup* TxbBarManager::GetGroup(int32_t index) const {
    return index >= 0 && index < GetGroupCount() ? FGroups[size_t(index)] : nullptr;
}

void TxbBarManager::AddGroup(TxbBarGroup* group) {
    // Null and already-listed groups are ignored.
    if (group && IndexOfGroup(group) < 0)
        FGroups.push_back(group);
}

void TxbBarManager::RemoveGroup(TxbBarGroup* group) { std::erase(FGroups, group); }

int32_t TxbBarManager::IndexOfGroup(const TxbBarGroup* group) const {
    auto it = std::find(FGroups.begin(), FGroups.end(), group);
    return it == FGroups.end() ? -1 : int32_t(it - FGroups.begin());
}

void TxbBarManager::MoveGroup(int32_t curIndex, int32_t newIndex) {
    if (curIndex < 0 || curIndex >= GetGroupCount() || newIndex < 0 || newIndex >= GetGroupCount())
        return;
    TxbBarGroup* group = FGroups[size_t(curIndex)];
    FGroups.erase(FGroups.begin() + curIndex);
    FGroups.insert(FGroups.begin() + newIndex, group);
    Modified();
}

TxbBarGroup* TxbBarManager::CreateGroup() {
    // Owned by the owner form, not by the manager, and listed through SetBarManager.
    auto* group = new TxbBarGroup(FOwnerForm);
    group->SetBarManager(this);
    return group;
}

void TxbBarManager::SetCategories(vcl::TStrings* value) { FCategories->Assign(value); }

// ---- State --------------------------------------------------------------------------------------------------

bool TxbBarManager::IsDestroying() const { return GetComponentState().Contains(vcl::csDestroying); }

bool TxbBarManager::IsLoading() const { return GetComponentState().Contains(vcl::csLoading); }

bool TxbBarManager::AnyImageListLoading() const {
    for (vcl::TCustomImageList* list : {FImages, FLargeImages, FHotImages, FDisabledImages, FDisabledLargeImages})
        if (list && list->GetComponentState().Contains(vcl::csLoading))
            return true;
    return false;
}

void TxbBarManager::Modified() {
    // Nothing is recorded while loading, while destroying or before construction is done.
    if (IsLoading() || IsDestroying() || !FConstructionDone)
        return;
    FChanged = true;
    // FChanged is set even at run time. The designer hears of changes only at design time, and not
    // while docks are laid out or any image list is still loading.
    if (!FDesigning || FLayingOutDocks || AnyImageListLoading())
        return;
    if (vcl::IFormDesigner* designer = FOwnerForm ? FOwnerForm->GetDesigner() : nullptr)
        designer->Modified();
}

void TxbBarManager::RefreshCustomizingCommands(TxbBarItem* item) {
    // Only at design time, while customizing, for items with a category, does the customizing form
    // refresh its command list.
    if (!FDesigning || !IsCustomizing() || IsLoading() || IsDestroying() || !item || item->GetCategory() < 0)
        return;
    NotifyCustomizingForm(GetCustomizingFormSeam().RefreshCommands);
}

int32_t TxbBarManager::CalcRecentItemMinCount(int32_t percents) {
    // At 100 percent there is no minimum. Otherwise, for example, 80 percent leaves rest 20, and
    // n*20/100 first exceeds 0 at n=5. Negative values count as 0, giving rest 100 and n=1; 99
    // gives rest 1 and n=100.
    if (percents >= 100)
        return 0;
    const int32_t rest = 100 - std::max(percents, 0);
    // The least n with n * rest div 100 above 0: rest is at least 1, so n stays within 100.
    for (int32_t n = 1;; ++n)
        if (n * rest / 100 > 0)
            return n;
}

// ---- Settings -----------------------------------------------------------------------------------------------

void TxbBarManager::SetAutoDockColor(bool value) {
    if (vcl::SetIfChanged(FAutoDockColor, value))
        UpdateDockColors();
}

void TxbBarManager::RebuildBarWindows() {
    // Skipped while loading or destroying; Loaded and construction settle the windows instead.
    if (!FBars || IsLoading() || IsDestroying())
        return;
    for (int32_t i = 0; i < FBars->GetCount(); ++i)
        FBars->GetItem(i)->RebuildWindow();
}

void TxbBarManager::SetMakeDisabledImagesFaded(bool value) {
    if (vcl::SetIfChanged(FMakeDisabledImagesFaded, value))
        RebuildBarWindows();
}

void TxbBarManager::SetImageListBkColor(vcl::TColor value) {
    if (!vcl::SetIfChanged(FImageListBkColor, value))
        return;
    // Only bars that have a window are repainted.
    if (FBars)
        for (int32_t i = 0; i < FBars->GetCount(); ++i)
            if (TxbBarControl* control = FBars->GetItem(i)->GetControl())
                control->Invalidate();
}

void TxbBarManager::SetFlatCloseButton(bool value) {
    if (vcl::SetIfChanged(FFlatCloseButton, value))
        RebuildMainMenuBar();
}

void TxbBarManager::SetShowCloseButton(bool value) {
    if (vcl::SetIfChanged(FShowCloseButton, value))
        RebuildMainMenuBar();
}

void TxbBarManager::RebuildMainMenuBar() {
    if (!FMainMenuBar)
        return;
    // The rebuild makes the window's controls again: the selection must not outlive its control.
    TxbBarControl* window = FMainMenuBar->GetControl();
    // The window watch is checked before GetWindow is read, so a control whose window was freed is
    // never asked for it.
    if (window && FSelectedItemControl && FSelectedItemControl->GetWindowWatch().Alive() &&
        FSelectedItemControl->GetWindow() == window)
        SetSelectedItemControl(nullptr);
    FMainMenuBar->RebuildWindow();
}

void TxbBarManager::SetHideFloatingBarsWhenInactive(bool value) {
    if (!vcl::SetIfChanged(FHideFloatingBarsWhenInactive, value) || IsLoading() || IsDestroying())
        return;
    // Shown while the form is active or they no longer hide, hidden otherwise.
    HandleActivation(FFormActive || !value, false, nullptr);
}

void TxbBarManager::UpdateDockColors() {
    for (TxbDockControl* dock : FDockControls)
        dock->UpdateColor();
}

void TxbBarManager::SetAutoHideEmptyBars(bool value) {
    if (!vcl::SetIfChanged(FAutoHideEmptyBars, value))
        return;
    // Turning this off unhides every bar hidden for being empty. Turning it on changes no bar
    // here.
    if (!value && FBars)
        for (int32_t i = 0; i < FBars->GetCount(); ++i)
            FBars->GetItem(i)->SetHiddenBecauseEmpty(false);
}

void TxbBarManager::SetSunkenBorder(bool value) {
    if (!vcl::SetIfChanged(FSunkenBorder, value))
        return;
    for (TxbDockControl* dock : std::vector<TxbDockControl*>(FDockControls))
        dock->UpdateBorder();
}

void TxbBarManager::SetBackgrounds(TxbBarBackgrounds* value) { FBackgrounds->Assign(value); }

void TxbBarManager::SetButtonArrowWidth(int32_t value) {
    // Widths below 2 and unchanged widths are ignored. The normal arrow width also updates the
    // size metrics; the large one only rebuilds the windows.
    if (value == FButtonArrowWidth || value < 2)
        return;
    FButtonArrowWidth = value;
    UpdateSizeMetrics();
    RebuildBarWindows();
}

vcl::TColor TxbBarManager::GetDockColor() const {
    // With the automatic colour on, the form's colour is returned and the stored FDockColor is
    // ignored.
    if (FAutoDockColor && FOwnerForm)
        return FOwnerForm->GetColor();
    return FDockColor;
}

void TxbBarManager::SetDockColor(vcl::TColor value) {
    // Writing the colour turns the automatic one off even when the stored value is the same.
    if (value == FDockColor && !FAutoDockColor)
        return;
    FDockColor = value;
    FAutoDockColor = false;
    UpdateDockColors();
}

void TxbBarManager::SetFont(vcl::TFont* value) { FFont->Assign(value); }

void TxbBarManager::SetHelpButtonGlyph(vcl::TBitmap* value) {
    FHelpButtonGlyph->Assign(value);
    // Called on every assignment, even of the same bitmap.
    NotifyCustomizingForm(GetCustomizingFormSeam().UpdateHelpButton);
}

void TxbBarManager::SetShowHelpButton(bool value) {
    if (vcl::SetIfChanged(FShowHelpButton, value))
        NotifyCustomizingForm(GetCustomizingFormSeam().UpdateHelpButton);
}

void TxbBarManager::DoHelpButtonClick() {
    if (OnHelpButtonClick)
        OnHelpButtonClick(this);
}

void TxbBarManager::SetImageList(vcl::TCustomImageList*& field, vcl::TChangeLink* link,
                                 vcl::TCustomImageList* value) {
    // Detaches the old list, removing its change link and free notification, and attaches the new
    // one the same way. Null on either side skips that half.
    if (field == value)
        return;
    if (field) {
        if (link)
            field->UnRegisterChanges(link);
        field->RemoveFreeNotification(this);
    }
    field = value;
    if (field) {
        if (link)
            field->RegisterChanges(link);
        field->FreeNotification(this);
    }
}

void TxbBarManager::SetImages(vcl::TCustomImageList* value) {
    if (value == FImages)
        return;
    SetImageList(FImages, FImagesLink.get(), value);
    // ImageListChanged gets this list's link, so it can tell which list changed.
    ImageListChanged(FImagesLink.get());
}

void TxbBarManager::SetLargeImages(vcl::TCustomImageList* value) {
    if (value == FLargeImages)
        return;
    SetImageList(FLargeImages, FLargeImagesLink.get(), value);
    // The size metrics are updated before the change is reported, so the rebuild uses the new
    // large image size.
    UpdateSizeMetrics();
    ImageListChanged(FLargeImagesLink.get());
}

void TxbBarManager::SetHotImages(vcl::TCustomImageList* value) {
    if (value == FHotImages)
        return;
    SetImageList(FHotImages, FHotImagesLink.get(), value);
    ImageListChanged(FHotImagesLink.get());
}

void TxbBarManager::SetDisabledImages(vcl::TCustomImageList* value) {
    if (value == FDisabledImages)
        return;
    SetImageList(FDisabledImages, FDisabledImagesLink.get(), value);
    ImageListChanged(FDisabledImagesLink.get());
}

void TxbBarManager::SetDisabledLargeImages(vcl::TCustomImageList* value) {
    if (value == FDisabledLargeImages)
        return;
    SetImageList(FDisabledLargeImages, FDisabledLargeImagesLink.get(), value);
    ImageListChanged(FDisabledLargeImagesLink.get());
}

void TxbBarManager::SetLargeButtonArrowWidth(int32_t value) {
    if (value == FLargeButtonArrowWidth || value < 2)
        return;
    FLargeButtonArrowWidth = value;
    RebuildBarWindows();
}

void TxbBarManager::SetLargeIcons(bool value) {
    if (!vcl::SetIfChanged(FLargeIcons, value))
        return;
    UpdateSizeMetrics();
    Modified();
    NotifyCustomizingForm(GetCustomizingFormSeam().UpdateOptions);
    RebuildBarWindows();
}

void TxbBarManager::SetLookAndFeel(lookandfeel::TlkLookAndFeel* value) { FLookAndFeel->Assign(value); }

void TxbBarManager::SetMenuAnimations(TxbBarMenuAnimations value) {
    if (!vcl::SetIfChanged(FMenuAnimations, value))
        return;
    Modified();
    NotifyCustomizingForm(GetCustomizingFormSeam().UpdateOptions);
}

void TxbBarManager::SetMenusShowRecentItemsFirst(bool value) {
    if (!vcl::SetIfChanged(FMenusShowRecentItemsFirst, value))
        return;
    Modified();
    NotifyCustomizingForm(GetCustomizingFormSeam().UpdateOptions);
}

void TxbBarManager::SetMostRecentItemsPercents(uint8_t value) {
    // Values over 100 are clamped to 100, and the short-menu minimum is recomputed. Modified is
    // not called here.
    FMostRecentItemsPercents = std::min<uint8_t>(value, 100);
    FRecentItemMinCount = CalcRecentItemMinCount(FMostRecentItemsPercents);
}

void TxbBarManager::SetNotDocking(TxbBarDockingStyles value) {
    if (vcl::SetIfChanged(FNotDocking, value))
        ReapplyStyle();
}

void TxbBarManager::SetScaled(bool value) {
    if (!vcl::SetIfChanged(FScaled, value))
        return;
    // Turning scaling on takes the system font even while the system font flag is off.
    if (FScaled && !FUseSystemFont)
        TakeSystemFont();
}

void TxbBarManager::SetShowFullMenusAfterDelay(bool value) {
    if (!vcl::SetIfChanged(FShowFullMenusAfterDelay, value))
        return;
    Modified();
    NotifyCustomizingForm(GetCustomizingFormSeam().UpdateOptions);
}

void TxbBarManager::SetShowHint(bool value) {
    if (!vcl::SetIfChanged(FShowHint, value))
        return;
    Modified();
    NotifyCustomizingForm(GetCustomizingFormSeam().UpdateOptions);
}

void TxbBarManager::SetShowShortCutInHint(bool value) {
    if (!vcl::SetIfChanged(FShowShortCutInHint, value))
        return;
    Modified();
    NotifyCustomizingForm(GetCustomizingFormSeam().UpdateOptions);
}

void TxbBarManager::SetStyle(TxbBarManagerStyle value) {
    if (vcl::SetIfChanged(FStyle, value))
        ReapplyStyle();
}

void TxbBarManager::SetUseLargeImagesForLargeIcons(bool value) {
    if (!vcl::SetIfChanged(FUseLargeImagesForLargeIcons, value))
        return;
    UpdateSizeMetrics();
    Modified();
    NotifyCustomizingForm(GetCustomizingFormSeam().UpdateOptions);
    RebuildBarWindows();
}

void TxbBarManager::SetUseSystemFont(bool value) {
    if (!vcl::SetIfChanged(FUseSystemFont, value))
        return;
    if (FUseSystemFont)
        TakeSystemFont();
}

void TxbBarManager::SetWaitForDockingTime(int32_t value) {
    // Negative times are ignored and the old value kept.
    if (value >= 0)
        FWaitForDockingTime = value;
}

// ---- Popup menus --------------------------------------------------------------------------------------------

TxbBarPopupMenu* TxbBarManager::GetPopupMenu(int32_t index) const {
    return index >= 0 && index < int32_t(FPopupMenus.size()) ? FPopupMenus[size_t(index)] : nullptr;
}

void TxbBarManager::AddPopupMenu(TxbBarPopupMenu* menu) {
    // Null and already-listed popup menus are ignored.
    if (menu && std::find(FPopupMenus.begin(), FPopupMenus.end(), menu) == FPopupMenus.end())
        FPopupMenus.push_back(menu);
}

void TxbBarManager::RemovePopupMenu(TxbBarPopupMenu* menu) { std::erase(FPopupMenus, menu); }

// ---- Free functions -----------------------------------------------------------------------------------------

TxbBarManager* GetBarManagerByForm(const vcl::TCustomForm* form) {
    // The first registered manager whose owner form matches, or null when there is no list or no
    // match.
    if (TxbBarManagerList* list = BarManagerList())
        for (int32_t i = 0; i < list->GetCount(); ++i)
            if (list->GetManager(i)->GetOwnerForm() == form)
                return list->GetManager(i);
    return nullptr;
}

void NotifyManagerModified(TxbBarManager* manager) {
    if (manager)
        manager->Modified();
}

std::string MakeUniqueItemName(const TxbBarManager* manager, const std::string& itemClassName) {
    // The first character of the class name is dropped and numbers are tried from 1 upwards. For
    // example, "TxbBarButton" gives "xbBarButton1", or "xbBarButton2" when that name is taken. An
    // empty class name gives "1", and without a manager the first number is always used.
    const std::string base = itemClassName.empty() ? std::string() : itemClassName.substr(1);
    for (int32_t n = 1;; ++n) {
        std::string name = base + std::to_string(n);
        if (!manager || !manager->FindItemByName(name))
            return name;
    }
}

} // namespace bars
