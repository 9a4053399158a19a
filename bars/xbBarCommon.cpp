/*
 * Keeps the bar library's process-wide state in file-local globals: a registry of item kinds with
 * their control factories, the manager list, the pool of internally made items, the bound optional
 * USER32 functions, the system flags and the loaded drag cursors. Each piece is created by an Init
 * step and torn down by the matching Done step. Lookups on a registry that does not exist yet
 * return zero, null or void instead of failing. The item registry is a vector searched in
 * registration order, so the first record of a class wins, and registering also registers the
 * class for streaming under its name.
 */
#include "bars/xbBarCommon.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Icon.h"
#include "platform/vcl/Resources.h"
#include "platform/win/kernel/Version.h"
#include "platform/win/user/Cursors.h"

#include <algorithm>
#include <memory>

namespace bars {

// These stay null until BindUser32 finds them, so callers must test them before calling.
TTrackMouseEventProc TrackMouseEventProc = nullptr;
win::FARPROC UpdateLayeredWindowProc = nullptr;
win::FARPROC AnimateWindowProc = nullptr;
win::FARPROC SetLayeredWindowAttributesProc = nullptr;
// All stay false until ReadOsFlags succeeds; a failing version query leaves them false.
bool IsWin9x = false, IsWin95 = false, HasNewMenuItemInfo = false;

namespace {

win::HMODULE GUser32 = nullptr;
// Also created by the first registration, so kinds registered before InitItemRegistry are kept.
std::unique_ptr<std::vector<TRegItemRecord>> GItemRegistry;
TxbBarManagerList* GManagerList = nullptr;
// Null outside InitManagerList..DoneManagerList; adding or removing items then does nothing.
std::unique_ptr<std::vector<TxbBarItem*>> GInternalItems;

struct TCursorResource {
    const char* Name;
    int32_t Id;
};
// Indexes match GCursors: the handle loaded for entry i is kept in GCursors[i].
constexpr TCursorResource DragCursors[] = {{"XBBARDRAGCURSOR", crxbBarDrag},
                                           {"XBBARDRAGCOPYCURSOR", crxbBarDragCopy},
                                           {"XBBARDRAGNODROPCURSOR", crxbBarDragNoDrop},
                                           {"XBBAREDITSIZINGCURSOR", crxbBarEditSizing}};
win::HCURSOR GCursors[4] = {};

void ReadOsFlags() {
    win::OSVERSIONINFOA info;
    info.dwOSVersionInfoSize = 148;
    if (!win::GetVersionExA(&info))
        return;
    IsWin9x = info.dwPlatformId == win::VER_PLATFORM_WIN32_WINDOWS;
    IsWin95 = IsWin9x && info.dwMinorVersion == 0;
    // Set for a 9x platform id with a minor version other than 0, or an NT platform id with major
    // version exactly 5.
    HasNewMenuItemInfo = (IsWin9x && info.dwMinorVersion != 0) ||
                         (info.dwPlatformId == win::VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 5);
}

void BindUser32() {
    // Loading takes a module reference that DoneSystemEntryPoints releases; any function not found
    // leaves its pointer null.
    GUser32 = win::LoadLibraryA("USER32");
    if (!GUser32)
        return;
    TrackMouseEventProc = reinterpret_cast<TTrackMouseEventProc>(win::GetProcAddress(GUser32, "TrackMouseEvent"));
    UpdateLayeredWindowProc = win::GetProcAddress(GUser32, "UpdateLayeredWindow");
    AnimateWindowProc = win::GetProcAddress(GUser32, "AnimateWindow");
    SetLayeredWindowAttributesProc = win::GetProcAddress(GUser32, "SetLayeredWindowAttributes");
}

} // namespace

void RegisterItemClass(const std::string& name, std::type_index itemClass, vcl::TPersistentFactory create,
                       TxbBarItemControlFactory controlClass, bool visible) {
    if (!GItemRegistry)
        GItemRegistry = std::make_unique<std::vector<TRegItemRecord>>();
    // Duplicates are not checked: registering a class twice adds a second record, and lookups find
    // the first.
    GItemRegistry->push_back({itemClass, name, controlClass, visible});
    vcl::RegisterClass(name, std::move(create), itemClass);
}

void UnregisterItemClass(std::type_index itemClass) {
    if (!GItemRegistry)
        return;
    auto it = std::find_if(GItemRegistry->begin(), GItemRegistry->end(),
                           [&](const TRegItemRecord& r) { return r.ItemClass == itemClass; });
    if (it == GItemRegistry->end())
        return;
    // The name is copied before erase, since erase invalidates the record it comes from.
    std::string name = it->ItemClassName;
    GItemRegistry->erase(it);
    vcl::UnRegisterClass(name);
}

int32_t GetItemClassRecordCount() { return GItemRegistry ? int32_t(GItemRegistry->size()) : 0; }

int32_t GetUserItemClassCount() {
    if (!GItemRegistry)
        return 0;
    return int32_t(std::count_if(GItemRegistry->begin(), GItemRegistry->end(),
                                 [](const TRegItemRecord& r) { return r.Visible; }));
}

std::type_index GetUserItemClass(int32_t index) {
    // Counts down over visible records only; e.g. with A visible, B hidden, C visible, index 1
    // returns C. A negative or too large index returns typeid(void).
    if (GItemRegistry && index >= 0)
        for (const TRegItemRecord& r : *GItemRegistry)
            if (r.Visible && index-- == 0)
                return r.ItemClass;
    return typeid(void);
}

// Exact type match only, with no fallback to a base class.
TxbBarItemControlFactory FindItemControlClass(std::type_index itemClass) {
    if (GItemRegistry)
        for (const TRegItemRecord& r : *GItemRegistry)
            if (r.ItemClass == itemClass)
                return r.ItemControlClass;
    return nullptr;
}

TxbBarManager* TxbBarManagerList::GetManager(int32_t index) const {
    // With 2 managers, index 2 or -1 gives null.
    return index >= 0 && index < GetCount() ? FManagers[size_t(index)] : nullptr;
}

void TxbBarManagerList::Remove(TxbBarManager* manager) {
    auto it = std::find(FManagers.begin(), FManagers.end(), manager);
    if (it != FManagers.end())
        FManagers.erase(it);
}

int32_t TxbBarManagerList::IndexOf(const TxbBarManager* manager) const {
    auto it = std::find(FManagers.begin(), FManagers.end(), manager);
    return it == FManagers.end() ? -1 : int32_t(it - FManagers.begin());
}

TxbBarManagerList* BarManagerList() { return GManagerList; }

void AddInternalItem(TxbBarItem* item) {
    // Items added before InitManagerList or after DoneManagerList are not recorded.
    if (GInternalItems)
        GInternalItems->push_back(item);
}

void RemoveInternalItem(TxbBarItem* item) {
    if (!GInternalItems)
        return;
    auto it = std::find(GInternalItems->begin(), GInternalItems->end(), item);
    if (it != GInternalItems->end())
        GInternalItems->erase(it);
}

int32_t InternalItemCount() { return GInternalItems ? int32_t(GInternalItems->size()) : 0; }

std::vector<TxbBarItem*>* InternalItemPool() { return GInternalItems.get(); }

// ---- Start-up steps ------------------------------------------------------------------------------------------

void InitSystemEntryPoints() {
    ReadOsFlags();
    BindUser32();
}

void DoneSystemEntryPoints() {
    if (GUser32)
        win::FreeLibrary(GUser32);
    // Cleared after freeing so a second call frees nothing; the entry points are nulled because
    // they pointed into the freed module.
    GUser32 = nullptr;
    TrackMouseEventProc = nullptr;
    UpdateLayeredWindowProc = AnimateWindowProc = SetLayeredWindowAttributesProc = nullptr;
}

void InitManagerList() {
    GInternalItems = std::make_unique<std::vector<TxbBarItem*>>();
    GManagerList = new TxbBarManagerList;
}

void DoneManagerList() {
    TxbBarManagerList* list = GManagerList;
    // The global is cleared before deleting, so code run during the list's destruction finds no
    // list.
    GManagerList = nullptr;
    delete list;
    // The internal-item pool goes only after the managers are freed.
    GInternalItems.reset();
}

void InitItemRegistry() {
    if (!GItemRegistry)
        GItemRegistry = std::make_unique<std::vector<TRegItemRecord>>();
}

void DoneItemRegistry() {
    // Kinds still registered (by libraries that did not unregister theirs) go last first.
    if (GItemRegistry)
        while (!GItemRegistry->empty())
            UnregisterItemClass(GItemRegistry->back().ItemClass);
    GItemRegistry.reset();
}

void LoadDragCursors() {
    for (size_t i = 0; i < std::size(DragCursors); ++i) {
        // Cursors missing from the resources are skipped and keep a null slot, which
        // FreeDragCursors skips as well.
        if (!vcl::ResourceExists(vcl::rtCursorResource, DragCursors[i].Name))
            continue;
        GCursors[i] = vcl::LoadCursorResource(DragCursors[i].Name);
        // Without a Screen the cursor is loaded but not installed.
        if (vcl::Screen)
            vcl::Screen->SetCursors(DragCursors[i].Id, GCursors[i]);
    }
}

void FreeDragCursors() {
    for (size_t i = 0; i < std::size(DragCursors); ++i) {
        if (!GCursors[i])
            continue;
        // The screen entry is cleared only while it still holds this handle, so a cursor installed
        // under the same id by other code stays.
        if (vcl::Screen && vcl::Screen->GetCursors(DragCursors[i].Id) == GCursors[i])
            vcl::Screen->SetCursors(DragCursors[i].Id, nullptr);
        win::DestroyCursor(GCursors[i]);
        GCursors[i] = nullptr;
    }
}

} // namespace bars
