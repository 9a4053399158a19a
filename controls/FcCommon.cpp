/*
 * Keeps the control set's process-wide state. One blinking list is made on demand; its timer flips
 * a shared on/off state and passes it to the listed controls. FreeBlinkingListIfEmpty deletes the
 * list once its count drops to zero. A start-up record is filled once by InitializeControls and
 * cleared by FinalizeControls; the accessors report it. The settings component only records
 * property changes and marks itself for reopening.
 */
#include "controls/FcCommon.h"

#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/IniFiles.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Scope.h"
#include "platform/win/ole/Com.h"
#include "platform/win/shell/Shell.h"

#include <algorithm>
#include <utility>

namespace controls {

namespace {

// Freed by FreeBlinkingListIfEmpty, never at the end of the process: its timer belongs to the window system.
TFcBlinkingControlsList* CommonBlinkingList = nullptr;

struct CommonStartup {
    bool Initialized = false;
    win::OSVERSIONINFO Os{};
    win::IMalloc* ShellMalloc = nullptr;
    uint64_t ComCtlVersion = 0;
};

// A function-local static is built on the first call, so the state exists before any caller reads
// it, whatever order globals start in.
CommonStartup& CommonState() {
    static CommonStartup state;
    return state;
}

} // namespace

// ---- TFcBlinkingControlsList ---------------------------------------------------------------------------

TFcBlinkingControlsList::TFcBlinkingControlsList() {
    // The timer is made without an owner and lives in FTimer, so it goes away together with the
    // list.
    FTimer = std::make_unique<vcl::TTimer>(nullptr);
    // Starts with the off interval while FBlinkState is 1. The first tick moves to state 0 and
    // keeps the off interval.
    FTimer->SetInterval(FIntervalOff);
    FTimer->SetOnTimer([this](vcl::TObject*) { Tick(); });
}

TFcBlinkingControlsList::~TFcBlinkingControlsList() {
    // Clearing the token first lets a Tick still inside a control's answer see that the list is
    // gone and return before it touches FTimer or FControls.
    FAlive.Clear();
    FTimer.reset();
}

// There is no duplicate check. A control added twice is listed twice, gets each message twice per
// tick, and needs two Removes to leave.
void TFcBlinkingControlsList::Add(vcl::TControl* control) { FControls.push_back(control); }

void TFcBlinkingControlsList::Remove(vcl::TControl* control) {
    auto it = std::find(FControls.begin(), FControls.end(), control);
    if (it != FControls.end())
        FControls.erase(it);
}

void TFcBlinkingControlsList::Tick() {
    // The interval set is how long the new state lasts: FIntervalOff for state 0, FIntervalOn for
    // state 1. With the defaults each lasts 500 ms.
    if (FBlinkState == 1) {
        FBlinkState = 0;
        FTimer->SetInterval(FIntervalOff);
    } else {
        FBlinkState = 1;
        FTimer->SetInterval(FIntervalOn);
    }
    const uint8_t state = FBlinkState;
    // The controls' answers may free controls, and with the last one the list: the tick walks a copy,
    // skips whatever left the list meanwhile, and stops when the list itself is gone.
    const vcl::TAliveWatch alive = FAlive.Watch();
    const std::vector<vcl::TControl*> snapshot = FControls;
    auto listed = [this](vcl::TControl* c) { return std::find(FControls.begin(), FControls.end(), c) != FControls.end(); };
    for (vcl::TControl* control : snapshot) {
        if (!listed(control))
            continue;
        // Controls are asked one at a time, and only an answer of exactly 1 gets the state
        // message.
        const win::LRESULT blinking = control->Perform(BlinkQueryMsg, 0, 0);
        if (!alive.Alive())
            return;
        // A control removed while it answered, or while another control answered, gets no state
        // message.
        if (blinking != 1 || !listed(control))
            continue;
        control->Perform(BlinkStateMsg, state, 0);
        if (!alive.Alive())
            return;
    }
}

TFcBlinkingControlsList* BlinkingControlsList() { return CommonBlinkingList; }

TFcBlinkingControlsList* NeedBlinkingControlsList() {
    // The list is made on the first request. Later calls return the same list until
    // FreeBlinkingListIfEmpty deletes it.
    if (!CommonBlinkingList)
        CommonBlinkingList = new TFcBlinkingControlsList;
    return CommonBlinkingList;
}

void FreeBlinkingListIfEmpty() {
    if (CommonBlinkingList && CommonBlinkingList->Count() == 0)
        delete std::exchange(CommonBlinkingList, nullptr);
}

// ---- TFcRegIniFile ---------------------------------------------------------------------------------------

TFcRegIniFile::TFcRegIniFile(vcl::TComponent* owner) : vcl::TComponent(owner) {}

TFcRegIniFile::~TFcRegIniFile() = default;

void TFcRegIniFile::SetPath(const std::string& value) {
    // Only a real change marks the storage for reopening; setting the same path again leaves
    // FRefresh as it was.
    if (vcl::SetIfChanged(FPath, value))
        FRefresh = true;
}

void TFcRegIniFile::SetPathType(TFcPathType value) {
    if (vcl::SetIfChanged(FPathType, value))
        FRefresh = true;
}

void TFcRegIniFile::SetRegKey(TFcRegKey value) {
    if (vcl::SetIfChanged(FRegKey, value))
        FRefresh = true;
}

void TFcRegIniFile::SetRegAccess(TFcRegAccess value) {
    if (vcl::SetIfChanged(FRegAccess, value))
        FRefresh = true;
}

// ---- Start-up ---------------------------------------------------------------------------------------------

bool GetFileVersion(const std::string& fileName, uint64_t& version) {
    // Zeroed first, so every false return leaves version at 0.
    version = 0;
    win::DWORD handle = 0;
    win::DWORD size = win::GetFileVersionInfoSize(fileName.c_str(), &handle);
    if (size == 0)
        return false;
    std::vector<uint8_t> block(size); // freed on every path
    if (!win::GetFileVersionInfo(fileName.c_str(), handle, size, block.data()))
        return false;
    void* value = nullptr;
    win::UINT length = 0;
    // The root query "\\" yields the fixed-size record. A missing or short record counts as
    // unreadable.
    if (!win::VerQueryValue(block.data(), "\\", &value, &length) || !value ||
        length < sizeof(win::VS_FIXEDFILEINFO))
        return false;
    const auto* info = static_cast<const win::VS_FIXEDFILEINFO*>(value);
    // Example: MS 0x00060000 and LS 0x00020001 give 0x0006000000020001.
    version = (uint64_t(info->dwFileVersionMS) << 32) | info->dwFileVersionLS;
    return true;
}

void InitializeControls() {
    CommonStartup& s = CommonState();
    // A second call does nothing until FinalizeControls clears the flag, so COM is initialised
    // once for each start-up and finish pair.
    if (s.Initialized)
        return;
    win::CoInitialize(nullptr);
    s.Os = win::OSVERSIONINFO{};
    // GetVersionEx reads the record's size field to know which layout to fill, so the size is set
    // after zeroing.
    s.Os.dwOSVersionInfoSize = sizeof(win::OSVERSIONINFO);
    win::GetVersionEx(&s.Os);
    win::SHGetMalloc(&s.ShellMalloc);
    // An unreadable version leaves 0, and ComCtlFileVersion reports that as is.
    if (!GetFileVersion("comctl32.dll", s.ComCtlVersion))
        s.ComCtlVersion = 0;
    s.Initialized = true;
}

void FinalizeControls() {
    CommonStartup& s = CommonState();
    if (!s.Initialized)
        return;
    // Theme and glyph resources are released while COM is still initialised. The allocator pointer
    // is nulled before Release, so a later call cannot release it again.
    FreeThemeServices();
    FreeStockGlyphs();
    ReleaseThemeLibraryCompletely();
    if (s.ShellMalloc)
        std::exchange(s.ShellMalloc, nullptr)->Release();
    win::CoUninitialize();
    s.Initialized = false;
}

bool ControlsInitialized() { return CommonState().Initialized; }

const win::OSVERSIONINFO& ControlsOsVersion() { return CommonState().Os; }

uint64_t ComCtlFileVersion() { return CommonState().ComCtlVersion; }

} // namespace controls
