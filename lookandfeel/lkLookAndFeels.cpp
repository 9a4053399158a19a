/*
 * Resolves each look-and-feel's Kind and NativeStyle from its own assigned values, else its
 * explicit master, else the process-wide root, and caches the result in FCurrentKind and
 * FCurrentNativeStyle. Changed refreshes that cache and calls MasterChanged on every listener;
 * followers answer by running their own Changed, so a change cascades down the chain. Controllers
 * may only listen to the root and are counted there, and the last one removed resets it. One
 * hidden window, shared by every palette notifier and kept alive while any exists, turns system
 * colour changes into NativeStyle changes. Objects made before InitLookAndFeelsModule creates the
 * root do not listen to it.
 */
#include "lookandfeel/lkLookAndFeels.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Controls.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"

#include <array>

namespace lookandfeel {

namespace {

// Set by InitLookAndFeelsModule, cleared by the root's destructor and by DoneLookAndFeelsModule.
TlkLookAndFeel* RootLookAndFeel = nullptr;
// Only the root's AddChangeListener raises it, so it counts controllers registered on the root.
int32_t ControllerCount = 0;
// Indexed by TlkLookAndFeelPainterKind, one slot for each of the five kinds; value-initialised to
// null until registered.
std::array<TlkLookAndFeelPainterClass, 5> LookAndFeelPainters{};

// A listener counts as a controller by the dynamic type of its ListenerObject, not by the
// interface pointer.
bool IsController(ILookAndFeelListener* listener) {
    return dynamic_cast<TlkLookAndFeelController*>(listener->ListenerObject()) != nullptr;
}

// The hidden window that turns system colour changes into notifications.
struct TlkSystemPaletteChangedListener {
    win::HWND Window = nullptr;
    TlkListenerList<TlkSystemPaletteChangedNotifier> Notifiers;
    TlkListenerList<TlkSystemPaletteChangedNotifier> PrimaryNotifiers;
};
// The holder is never destroyed: notifiers held by static objects (the painters' module keeps one) are freed
// at the program's exit, when it ends without the look-and-feel's shut-down (Qt ends it so when its display
// goes), in an order no file decides, and must find the listener as the last notifier left it.
std::unique_ptr<TlkSystemPaletteChangedListener>& PaletteListener() {
    static auto* listener = new std::unique_ptr<TlkSystemPaletteChangedListener>;
    return *listener;
}

void PaletteListenerProc(vcl::TMessage& message) {
    auto& listener = PaletteListener();
    // The handle is read before any notifier runs, because a handler may free the last notifier
    // and with it the listener.
    win::HWND window = listener ? listener->Window : nullptr;
    if (message.Msg == win::WM_SYSCOLORCHANGE && listener) {
        // Colours are recomputed before anyone is told, so handlers read the new Office-2003
        // colours.
        UpdateOffice11Colors();
        auto tell = [](TlkSystemPaletteChangedNotifier* n) { n->DoChanged(); };
        listener->PrimaryNotifiers.ForEach(tell, true);
        // Checked again because a primary notifier's handler may have freed the listener by
        // freeing the last notifier.
        if (listener)
            listener->Notifiers.ForEach(tell, true);
    }
    message.Result = win::DefWindowProc(window, message.Msg, message.WParam, message.LParam);
}

} // namespace

// The kind is not range-checked; it must be one of the five enumerators.
void RegisterLookAndFeelPainter(TlkLookAndFeelPainterKind kind, TlkLookAndFeelPainterClass painter) {
    LookAndFeelPainters[size_t(kind)] = painter;
}

TlkLookAndFeelPainterClass GetLookAndFeelPainter(TlkLookAndFeelPainterKind kind) {
    return LookAndFeelPainters[size_t(kind)];
}

TlkSystemPaletteChangedNotifier::TlkSystemPaletteChangedNotifier(bool primary) : FPrimary(primary) {
    auto& listener = PaletteListener();
    // The first notifier builds the shared listener, acquires the colour set and allocates the
    // window; later notifiers only join a list.
    if (!listener) {
        listener = std::make_unique<TlkSystemPaletteChangedListener>();
        AcquireOffice11Colors();
        listener->Window = vcl::AllocateHWnd(&PaletteListenerProc);
    }
    (primary ? listener->PrimaryNotifiers : listener->Notifiers).Add(this);
}

TlkSystemPaletteChangedNotifier::~TlkSystemPaletteChangedNotifier() {
    auto& listener = PaletteListener();
    if (!listener)
        return;
    (FPrimary ? listener->PrimaryNotifiers : listener->Notifiers).Remove(this);
    // With both lists empty, window, listener and colours are released, and the next notifier made
    // builds them again.
    if (listener->PrimaryNotifiers.Count() + listener->Notifiers.Count() == 0) {
        vcl::DeallocateHWnd(listener->Window);
        listener.reset();
        FreeOffice11Colors();
    }
}

void TlkSystemPaletteChangedNotifier::DoChanged() {
    if (OnSystemPaletteChanged)
        OnSystemPaletteChanged();
}

win::HWND SystemPaletteListenerWindow() {
    const auto& listener = PaletteListener();
    return listener ? listener->Window : nullptr;
}

TlkLookAndFeel::TlkLookAndFeel(vcl::TPersistent* owner) : TlkLookAndFeel(owner, false) {}

TlkLookAndFeel::TlkLookAndFeel(vcl::TPersistent* owner, bool root)
    : TlkInterfacedPersistent(owner), FIsRoot(root) {
    // Each look-and-feel owns a non-primary notifier, so a system colour change reaches it through
    // SystemPaletteChanged.
    FPaletteNotifier = std::make_unique<TlkSystemPaletteChangedNotifier>(false);
    FPaletteNotifier->OnSystemPaletteChanged = [this] { SystemPaletteChanged(); };
    // A non-root starts following the root. With no root yet the cache keeps lfUltraFlat and false
    // and nothing is registered.
    if (!root && RootLookAndFeel) {
        RootLookAndFeel->AddChangeListener(this);
        FCurrentKind = InternalGetKind();
        FCurrentNativeStyle = InternalGetNativeStyle();
    }
}

TlkLookAndFeel::~TlkLookAndFeel() {
    // Freed first, so no colour change arrives while the listeners below are being told.
    FPaletteNotifier.reset();
    // Followers answer MasterDestroying with SetMasterLookAndFeel(nullptr), which calls
    // RemoveChangeListener on this object. The flag makes that a no-op during the iteration, and
    // Clear empties the list afterwards.
    FDestroying = true;
    FListeners.ForEach([this](ILookAndFeelListener* listener) { listener->MasterDestroying(this); });
    FDestroying = false;
    FListeners.Clear();
    if (TlkLookAndFeel* master = EffectiveMaster())
        master->RemoveChangeListener(this);
    // Destroying the root also zeroes the controller count, since those controllers were
    // registered on it.
    if (FIsRoot && RootLookAndFeel == this) {
        RootLookAndFeel = nullptr;
        ControllerCount = 0;
    }
}

// The root follows nobody. Others follow their explicit master, or the root, which may be null.
TlkLookAndFeel* TlkLookAndFeel::EffectiveMaster() const {
    if (FIsRoot)
        return nullptr;
    return FMasterLookAndFeel ? FMasterLookAndFeel : RootLookAndFeel;
}

// Example: A has no assigned Kind and its master B has Kind lfFlat assigned, so A resolves to B's
// cached lfFlat. An unassigned root resolves to lfUltraFlat.
TlkLookAndFeelKind TlkLookAndFeel::InternalGetKind() {
    if (FAssignedValues.Contains(lfvKind))
        return FKind;
    if (FIsRoot)
        return lfUltraFlat;
    if (FMasterLookAndFeel)
        return FMasterLookAndFeel->GetKind();
    if (RootLookAndFeel)
        return RootLookAndFeel->GetKind();
    return lfUltraFlat;
}

bool TlkLookAndFeel::InternalGetNativeStyle() {
    if (FAssignedValues.Contains(lfvNativeStyle))
        return FNativeStyle;
    if (FIsRoot)
        return false;
    if (FMasterLookAndFeel)
        return FMasterLookAndFeel->GetNativeStyle();
    if (RootLookAndFeel)
        return RootLookAndFeel->GetNativeStyle();
    return false;
}

// A palette change is reported as a NativeStyle change, the value that selects the themed painter.
void TlkLookAndFeel::SystemPaletteChanged() { Changed({lfvNativeStyle}); }

void TlkLookAndFeel::Changed(TlkLookAndFeelValues values) {
    if (values.Empty() || FDestroying)
        return;
    // The cache is refreshed before listeners run, so a follower that reads this sender's GetKind
    // gets the new value.
    FCurrentKind = InternalGetKind();
    FCurrentNativeStyle = InternalGetNativeStyle();
    FListeners.ForEach([this, values](ILookAndFeelListener* listener) { listener->MasterChanged(this, values); });
    if (OnChanged)
        OnChanged(this, values);
}

// Reports only the values whose freshly resolved result differs from the saved cache. An empty set
// makes Changed return at once.
void TlkLookAndFeel::CheckStateChanges(const TSavedState& saved) {
    TlkLookAndFeelValues changed;
    if (InternalGetKind() != saved.Kind)
        changed.Include(lfvKind);
    if (InternalGetNativeStyle() != saved.NativeStyle)
        changed.Include(lfvNativeStyle);
    Changed(changed);
}

void TlkLookAndFeel::SetKind(TlkLookAndFeelKind value) {
    // Compared with the cache, not FKind: if lfFlat is inherited, SetKind(lfFlat) marks Kind
    // assigned but sends no notification.
    const TlkLookAndFeelKind before = FCurrentKind;
    FAssignedValues.Include(lfvKind);
    FKind = value;
    if (InternalGetKind() != before)
        Changed({lfvKind});
}

void TlkLookAndFeel::SetNativeStyle(bool value) {
    const bool before = FCurrentNativeStyle;
    FAssignedValues.Include(lfvNativeStyle);
    FNativeStyle = value;
    if (InternalGetNativeStyle() != before)
        Changed({lfvNativeStyle});
}

void TlkLookAndFeel::SetAssignedValues(TlkLookAndFeelValues value) {
    if (value == FAssignedValues)
        return;
    // Example: Kind was assigned lfFlat and the master is lfStandard. Clearing the set resolves to
    // lfStandard, so lfvKind is reported.
    const TSavedState saved{FCurrentKind, FCurrentNativeStyle};
    FAssignedValues = value;
    CheckStateChanges(saved);
}

void TlkLookAndFeel::Reset() { SetAssignedValues({}); }

bool TlkLookAndFeel::MasterChainReaches(TlkLookAndFeel* value) const {
    // Bounded by the number of objects on the chain: a chain that already holds a cycle ends the walk too.
    std::vector<const TlkLookAndFeel*> seen;
    // Walks explicit masters only; the root is followed implicitly and never appears on this
    // chain.
    for (const TlkLookAndFeel* m = value; m; m = m->FMasterLookAndFeel) {
        if (m == this)
            return true;
        if (std::find(seen.begin(), seen.end(), m) != seen.end())
            return false;
        seen.push_back(m);
    }
    return false;
}

// Moves this object's registration from the old effective master to the new one. A null value
// falls back to the root.
void TlkLookAndFeel::DoSetMasterLookAndFeel(TlkLookAndFeel* value) {
    if (TlkLookAndFeel* master = EffectiveMaster())
        master->RemoveChangeListener(this);
    FMasterLookAndFeel = value;
    if (TlkLookAndFeel* master = EffectiveMaster())
        master->AddChangeListener(this);
}

void TlkLookAndFeel::SetMasterLookAndFeel(TlkLookAndFeel* value) {
    // A master that follows this object, directly or through others, would make a loop of notifications.
    if (FIsRoot || value == this || value == EffectiveMaster() || MasterChainReaches(value))
        return;
    const TSavedState saved{FCurrentKind, FCurrentNativeStyle};
    DoSetMasterLookAndFeel(value);
    CheckStateChanges(saved);
}

void TlkLookAndFeel::Assign(vcl::TPersistent* source) {
    auto* other = dynamic_cast<TlkLookAndFeel*>(source);
    if (!other) {
        TlkInterfacedPersistent::Assign(source);
        return;
    }
    // One notification for everything the assignment changed.
    const TSavedState saved{FCurrentKind, FCurrentNativeStyle};
    // Raw values and the assigned set are copied together, so the resolved values change at most
    // once before CheckStateChanges compares them.
    FKind = other->FKind;
    FNativeStyle = other->FNativeStyle;
    FAssignedValues = other->FAssignedValues;
    TlkLookAndFeel* master = other->EffectiveMaster();
    // The other's effective master is taken under the same guards as SetMasterLookAndFeel.
    if (!FIsRoot && master != this && master != EffectiveMaster() && !MasterChainReaches(master))
        DoSetMasterLookAndFeel(master);
    CheckStateChanges(saved);
}

void TlkLookAndFeel::AddChangeListener(ILookAndFeelListener* listener) {
    if (!listener)
        return;
    const bool controller = IsController(listener);
    if (controller && !FIsRoot)
        return;
    // Add reports whether the listener was new, so a duplicate controller is not counted twice.
    if (FListeners.Add(listener) && controller)
        ++ControllerCount;
}

void TlkLookAndFeel::RemoveChangeListener(ILookAndFeelListener* listener) {
    if (!listener || FDestroying || !FListeners.Remove(listener))
        return;
    // When the last controller leaves the root, the root drops its assigned values, returns to
    // lfUltraFlat and false, and its followers are told.
    if (FIsRoot && IsController(listener) && ControllerCount > 0 && --ControllerCount == 0)
        Reset();
}

bool TlkLookAndFeel::HasChangeListener(ILookAndFeelListener* listener) const { return FListeners.Contains(listener); }

void TlkLookAndFeel::MasterChanged(TlkLookAndFeel* sender, TlkLookAndFeelValues values) {
    // Values this object assigned itself are unaffected. Example: master sends {Kind, NativeStyle}
    // while Kind is assigned here, so only NativeStyle is passed on.
    Changed(values - FAssignedValues);
}

void TlkLookAndFeel::MasterDestroying(TlkLookAndFeel* sender) { SetMasterLookAndFeel(nullptr); }

TlkLookAndFeelPainterClass TlkLookAndFeel::PainterOfKind() const {
    // lfUltraFlat and any other kind map to the UltraFlat painter.
    switch (GetKind()) {
    case lfFlat: return GetLookAndFeelPainter(lpkFlat);
    case lfStandard: return GetLookAndFeelPainter(lpkStandard);
    case lfOffice11: return GetLookAndFeelPainter(lpkOffice11);
    default: return GetLookAndFeelPainter(lpkUltraFlat);
    }
}

// The result is null if the painter module has not registered that kind yet.
TlkLookAndFeelPainterClass TlkLookAndFeel::Painter() {
    if (GetNativeStyle() && AreThemesAvailable(0))
        return GetLookAndFeelPainter(lpkWinXP);
    return PainterOfKind();
}

TlkLookAndFeelPainterClass TlkLookAndFeel::PainterForElement(TxbThemeElement element) {
    if (GetNativeStyle() && IsElementThemeAvailable(element))
        return GetLookAndFeelPainter(lpkWinXP);
    return PainterOfKind();
}

TlkLookAndFeel* CurrentRootLookAndFeel() { return RootLookAndFeel; }
int32_t LookAndFeelControllerCount() { return ControllerCount; }

TlkLookAndFeelController::TlkLookAndFeelController(vcl::TComponent* owner) : vcl::TComponent(owner) {
    // A controller joins only a root that already exists when it is constructed.
    if (RootLookAndFeel)
        RootLookAndFeel->AddChangeListener(this);
}

TlkLookAndFeelController::~TlkLookAndFeelController() {
    if (RootLookAndFeel)
        RootLookAndFeel->RemoveChangeListener(this);
}

TlkLookAndFeelKind TlkLookAndFeelController::GetKind() const {
    // With no root, the controller reports the same defaults an unassigned root would.
    return RootLookAndFeel ? RootLookAndFeel->GetKind() : lfUltraFlat;
}

void TlkLookAndFeelController::SetKind(TlkLookAndFeelKind value) {
    if (RootLookAndFeel)
        RootLookAndFeel->SetKind(value);
}

bool TlkLookAndFeelController::GetNativeStyle() const {
    return RootLookAndFeel ? RootLookAndFeel->GetNativeStyle() : false;
}

void TlkLookAndFeelController::SetNativeStyle(bool value) {
    if (RootLookAndFeel)
        RootLookAndFeel->SetNativeStyle(value);
}

void InitLookAndFeelsModule() {
    RegisterLookAndFeelsTables();
    // The root is made only once, though the tables are registered on every call.
    if (!RootLookAndFeel)
        RootLookAndFeel = new TlkLookAndFeel(nullptr, true);
}

void DoneLookAndFeelsModule() {
    delete RootLookAndFeel;
    RootLookAndFeel = nullptr;
}

} // namespace lookandfeel
