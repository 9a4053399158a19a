// Windows: classes, creation and destruction, relations, geometry, text and properties.
#include "platform/win/kernel/Kernel.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/WindowObject.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace win {

namespace user {

// Every part of the window system reads and changes the one State returned here: the handle table,
// the class list, the desktop, the capture and the recursive lock that guards them.
State& GetState() {
    static State* state = new State; // lives until the process ends: windows may outlive static objects
    return *state;
}

namespace {

// A handle's bits: the slot's index + 1 in the low bits (so that no handle is null or one of the small
// constants such as HWND_BOTTOM), the slot's generation above them.
constexpr int WindowSlotBits = 24;
// The low 24 bits carry index + 1, so the mask is 0xFFFFFF and at most 16777214 slots fit;
// everything above those bits carries the generation.
constexpr uint64_t WindowSlotMask = (uint64_t(1) << WindowSlotBits) - 1;
constexpr uint32_t WindowMaxGeneration = 0x7FFFFFFF; // keeps handles positive: never an HWND_TOPMOST (-1)

// Index 0 with generation 1 gives (1 << 24) | 1, that is 0x1000001; index 5 with generation 3
// gives 0x3000006. Since index + 1 is at least 1, no handle is null.
HWND MakeHandle(uint32_t index, uint32_t generation) {
    return reinterpret_cast<HWND>(uintptr_t((uint64_t(generation) << WindowSlotBits) | (uint64_t(index) + 1)));
}

} // namespace

// Takes a slot off the free list when there is one, oldest first: freed indexes go to the back and
// are taken from the front, so a freed slot waits as long as possible before it names a new
// window. Otherwise it appends a slot, and gives a null handle once the table holds as many slots
// as the index bits allow. Callers hold the state lock.
HWND WindowTable::Add(Window* w) {
    uint32_t index;
    if (!FFree.empty()) {
        index = FFree.front();
        FFree.pop_front();
    } else {
        if (FSlots.size() >= WindowSlotMask - 1)
            return nullptr; // sixteen million windows at once
        index = uint32_t(FSlots.size());
        FSlots.emplace_back();
    }
    Slot& slot = FSlots[index];
    // Bumping the generation before the handle is made means a handle given out earlier for this
    // slot no longer matches it in Find.
    ++slot.FGeneration;
    slot.FWindow = w;
    return MakeHandle(index, slot.FGeneration);
}

// Expects a handle that currently names a window, as FreeWindow passes after validating; only the
// index is decoded. A slot whose generation has reached WindowMaxGeneration is not put back on the
// free list, so it is retired and no generation passes that limit.
void WindowTable::Remove(HWND handle) {
    uint64_t bits = uint64_t(reinterpret_cast<uintptr_t>(handle));
    uint32_t index = uint32_t((bits & WindowSlotMask) - 1);
    Slot& slot = FSlots[index];
    slot.FWindow = nullptr;
    if (slot.FGeneration < WindowMaxGeneration)
        FFree.push_back(index);
}

// A handle resolves only when its index is inside the table, the slot holds a window and the
// generations match; the old handle of a freed or reused slot gives null.
Window* WindowTable::Find(HWND handle) const {
    uint64_t bits = uint64_t(reinterpret_cast<uintptr_t>(handle));
    uint64_t index = (bits & WindowSlotMask) - 1; // a null index wraps around: out of range
    uint64_t generation = bits >> WindowSlotBits;
    if (index >= FSlots.size())
        return nullptr;
    const Slot& slot = FSlots[index];
    return slot.FWindow && slot.FGeneration == generation ? slot.FWindow : nullptr;
}

// The check almost every entry point makes before touching a window: null gives null at once,
// anything else is looked up under the state lock, since windows of other threads change the
// table.
Window* Validate(HWND hwnd) {
    if (!hwnd)
        return nullptr;
    State& s = GetState();
    std::lock_guard<std::recursive_mutex> guard(s.FLock);
    return s.FWindows.Find(hwnd);
}

// A copy of the desktop's children's handles in z-order, topmost first, taken under the lock so
// the caller can walk it while windows come and go; empty before the desktop exists.
std::vector<HWND> TopLevelWindows() {
    State& s = GetState();
    std::lock_guard<std::recursive_mutex> guard(s.FLock);
    std::vector<HWND> tops;
    if (s.FDesktop) {
        tops.reserve(s.FDesktop->FChildren.size());
        for (Window* w : s.FDesktop->FChildren)
            tops.push_back(w->FHandle);
    }
    return tops;
}

// The recursive lock lets Validate take it again inside; an invalid handle gives thread 0.
DWORD ThreadOf(HWND hwnd) {
    State& s = GetState();
    std::lock_guard<std::recursive_mutex> guard(s.FLock);
    Window* w = Validate(hwnd);
    return w ? w->FThreadId : 0;
}

LRESULT Send(Window* w, UINT msg, WPARAM wParam, LPARAM lParam) { return SendMessage(H(w), msg, wParam, lParam); }

// Strict: the walk starts at hwnd's parent, so a window is not its own descendant, and the desktop
// is an ancestor of every window. A null hwnd gives false.
bool IsDescendant(Window* ancestor, Window* hwnd) {
    for (Window* w = hwnd ? hwnd->FParent : nullptr; w; w = w->FParent)
        if (w == ancestor)
            return true;
    return false;
}

// Screen position of the client area's top-left. FClient is kept in the parent's client
// coordinates, so each ancestor's client offset is added in turn, up to the desktop, whose client
// starts at 0,0. A child with FClient.Left 10 inside a top-level window whose FClient.Left is 108
// has its client at screen x 118.
TPoint ClientOrigin(Window* hwnd) {
    TPoint p{hwnd->FClient.Left, hwnd->FClient.Top};
    for (Window* w = hwnd->FParent; w; w = w->FParent) {
        p.X += w->FClient.Left;
        p.Y += w->FClient.Top;
    }
    return p;
}

// The same sum, but starting from the window rectangle: the screen position of the window's own
// top-left corner.
TPoint WindowOrigin(Window* hwnd) {
    TPoint p{hwnd->FRect.Left, hwnd->FRect.Top};
    for (Window* w = hwnd->FParent; w; w = w->FParent) {
        p.X += w->FClient.Left;
        p.Y += w->FClient.Top;
    }
    return p;
}

// Climbs until the parent is the desktop, giving the top-level window; the desktop itself and null
// come back unchanged.
Window* TopLevelOf(Window* hwnd) {
    Window* desktop = GetState().FDesktop;
    while (hwnd && hwnd->FParent && hwnd->FParent != desktop)
        hwnd = hwnd->FParent;
    return hwnd;
}

// True only when hwnd and every ancestor below the desktop carry WS_VISIBLE; the desktop's own
// flag is not read, so the desktop alone counts as visible, and null does not.
bool ReallyVisible(Window* hwnd) {
    Window* desktop = GetState().FDesktop;
    for (Window* w = hwnd; w && w != desktop; w = w->FParent)
        if (!w->IsVisibleFlag())
            return false;
    return hwnd != nullptr;
}

// A window counts as disabled when it or any parent up to and including its top-level window is
// disabled; the walk stops at the first window that is no child, so a disabled owner does not
// disable the windows it owns.
bool ReallyEnabled(Window* hwnd) {
    Window* desktop = GetState().FDesktop;
    for (Window* w = hwnd; w && w != desktop; w = w->FParent) {
        if (w->FStyle & WS_DISABLED)
            return false;
        if (!w->IsChild())
            break;
    }
    return hwnd != nullptr;
}

// Handle forms of the helpers above: a handle that names no window acts as null.
bool IsDescendant(HWND ancestor, HWND hwnd) {
    Window* a = Validate(ancestor);
    return a && IsDescendant(a, Validate(hwnd));
}

HWND TopLevelOf(HWND hwnd) { return H(TopLevelOf(Validate(hwnd))); }
bool ReallyVisible(HWND hwnd) { return ReallyVisible(Validate(hwnd)); }
bool ReallyEnabled(HWND hwnd) { return ReallyEnabled(Validate(hwnd)); }

namespace {

// Handles of a list of windows, for walks during which windows may go.
std::vector<HWND> Handles(const std::vector<Window*>& windows) {
    std::vector<HWND> handles;
    handles.reserve(windows.size());
    for (Window* w : windows)
        handles.push_back(w->FHandle);
    return handles;
}

// Class names are matched on this lowered key, so "Button" and "BUTTON" name one class; a null
// name gives the empty key.
std::string LowerName(const char* name) {
    std::string s(name ? name : "");
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

WindowClass* FindClass(const char* name) {
    State& s = GetState();
    std::string key = LowerName(name);
    for (auto& c : s.FClasses)
        if (c->FKey == key)
            return c.get();
    return nullptr;
}

// The desktop window is the parent of every top-level window; its client area is the virtual screen.
Window* EnsureDesktop() {
    State& s = GetState();
    if (s.FDesktop)
        return s.FDesktop;
    // Made on the first call that needs it (window creation, GetDesktopWindow, the enumerations),
    // sized to the screen metrics, and entered in the handle table like any other window.
    auto* desktop = new Window;
    desktop->FStyle = WS_VISIBLE | WS_CLIPCHILDREN;
    desktop->FText = "Desktop";
    TRect screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    desktop->FRect = screen;
    desktop->FClient = screen;
    desktop->FProc = DefWindowProc;
    std::lock_guard<std::recursive_mutex> guard(s.FLock);
    desktop->FHandle = s.FWindows.Add(desktop);
    s.FDesktop = desktop;
    return desktop;
}

// Sibling lists change under the state lock: the desktop's list is shared by the windows of every thread.
void Unlink(Window* hwnd) {
    std::lock_guard<std::recursive_mutex> guard(GetState().FLock);
    if (!hwnd->FParent)
        return;
    auto& siblings = hwnd->FParent->FChildren;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
}

bool IsTopmost(Window* hwnd) { return !hwnd->IsChild() && (hwnd->FExStyle & WS_EX_TOPMOST); }

// Puts hwnd into its parent's z-order after `after` (HWND_TOP: first of its band, HWND_BOTTOM: last).
// Topmost top-level windows stay before the others.
void LinkAfter(Window* hwnd, HWND after) {
    std::lock_guard<std::recursive_mutex> guard(GetState().FLock);
    auto& siblings = hwnd->FParent->FChildren;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
    auto bandBegin = siblings.begin();
    auto bandEnd = siblings.end();
    if (!hwnd->IsChild()) {
        // The topmost band runs from the start of a top-level list to the first window without
        // WS_EX_TOPMOST; a topmost window is placed only inside that band, any other top-level
        // window only after it. With siblings [T1, T2, N1, N2], a normal window put after HWND_TOP
        // lands between T2 and N1, and one put after T1 is clamped to that same place. A child
        // list is one band.
        auto firstNormal = std::find_if(siblings.begin(), siblings.end(), [](Window* w) { return !IsTopmost(w); });
        if (IsTopmost(hwnd))
            bandEnd = firstNormal;
        else
            bandBegin = firstNormal;
    }
    auto pos = bandBegin;
    if (after == HWND_BOTTOM)
        pos = bandEnd;
    else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
        auto it = std::find_if(siblings.begin(), siblings.end(), [after](Window* w) { return w->FHandle == after; });
        if (it != siblings.end())
            pos = std::clamp(it + 1, bandBegin, bandEnd);
    }
    siblings.insert(pos, hwnd);
}

// Owned windows stay above their owner: after moving a window to the top, bring its owned windows along.
void RaiseOwned(Window* owner) {
    std::lock_guard<std::recursive_mutex> guard(GetState().FLock);
    auto siblings = owner->FParent->FChildren; // copy: LinkAfter changes the list
    for (Window* w : siblings)
        if (w->FOwner == owner && w != owner) {
            LinkAfter(w, HWND_TOP);
            RaiseOwned(w);
        }
}

// Asks the window for its client rectangle inside a proposed window rectangle (parent coordinates).
TRect CalcClient(Window* hwnd, const TRect& windowRect, WINDOWPOS* pos) {
    NCCALCSIZE_PARAMS params;
    params.rgrc[0] = windowRect;
    params.rgrc[1] = hwnd->FRect;
    params.rgrc[2] = hwnd->FClient;
    params.lppos = pos;
    Send(hwnd, WM_NCCALCSIZE, pos ? TRUE : FALSE, reinterpret_cast<LPARAM>(&params));
    TRect c = params.rgrc[0];
    c.Right = std::max(c.Left, c.Right);
    c.Bottom = std::max(c.Top, c.Bottom);
    return c;
}

} // namespace

// Used where no move is under way (after WM_NCCREATE, after reparenting), so WM_NCCALCSIZE goes
// with wParam FALSE and the window's own rectangle.
void RecalcClient(Window* hwnd) { hwnd->FClient = CalcClient(hwnd, hwnd->FRect, nullptr); }

} // namespace user

using namespace user;

// ---- Classes -----------------------------------------------------------------------------------------

ATOM RegisterClassEx(const WNDCLASSEX& wc) {
    // An empty name, or one already registered in any letter case, is refused with 0; otherwise
    // the class gets the next atom from one counter shared by all classes.
    if (wc.lpszClassName.empty() || FindClass(wc.lpszClassName.c_str()))
        return 0;
    State& s = GetState();
    auto cls = std::make_unique<WindowClass>();
    cls->FAtom = s.FNextAtom++;
    cls->FName = wc.lpszClassName;
    cls->FKey = LowerName(wc.lpszClassName.c_str());
    cls->FStyle = wc.style;
    cls->FProc = wc.lpfnWndProc;
    cls->FInstance = wc.hInstance;
    cls->FIcon = wc.hIcon;
    cls->FCursor = wc.hCursor;
    cls->FBackground = wc.hbrBackground;
    cls->FIconSm = wc.hIconSm;
    ATOM atom = cls->FAtom;
    s.FClasses.push_back(std::move(cls));
    return atom;
}

ATOM RegisterClass(const WNDCLASS& wc) { return RegisterClassEx(wc); }

// The instance is not looked at. A system class cannot be unregistered, nor a class that any
// window in the handle table still uses; on success the class object is freed.
BOOL UnregisterClass(const char* className, HINSTANCE) {
    State& s = GetState();
    WindowClass* cls = FindClass(className);
    if (!cls || cls->FSystem)
        return FALSE;
    std::lock_guard<std::recursive_mutex> guard(s.FLock);
    bool inUse = false;
    s.FWindows.ForEach([&](Window* w) { inUse = inUse || w->FClass == cls; });
    if (inUse)
        return FALSE;
    s.FClasses.erase(std::remove_if(s.FClasses.begin(), s.FClasses.end(),
                                    [cls](const std::unique_ptr<WindowClass>& c) { return c.get() == cls; }),
                     s.FClasses.end());
    return TRUE;
}

// The instance is not looked at; with a null wc the call only tells whether the class exists.
BOOL GetClassInfoEx(HINSTANCE, const char* className, WNDCLASSEX* wc) {
    WindowClass* cls = FindClass(className);
    if (!cls)
        return FALSE;
    if (wc) {
        wc->style = cls->FStyle;
        wc->lpfnWndProc = cls->FProc;
        wc->hInstance = cls->FInstance;
        wc->hIcon = cls->FIcon;
        wc->hCursor = cls->FCursor;
        wc->hbrBackground = cls->FBackground;
        wc->lpszClassName = cls->FName;
        wc->hIconSm = cls->FIconSm;
    }
    return TRUE;
}

std::string GetClassNameString(HWND handle) {
    Window* hwnd = Validate(handle);
    return hwnd && hwnd->FClass ? hwnd->FClass->FName : std::string();
}

// Copies at most maxCount - 1 characters and ends the buffer with a terminator, returning the
// count copied: "Button" into a buffer of 4 gives "But" and 3. A null buffer or a count of 0 or
// less writes nothing and gives 0.
int GetClassName(HWND handle, char* buffer, int maxCount) {
    if (!buffer || maxCount <= 0)
        return 0;
    std::string name = GetClassNameString(handle);
    int n = std::min<int>(int(name.size()), maxCount - 1);
    std::memcpy(buffer, name.data(), size_t(n));
    buffer[n] = '\0';
    return n;
}

// Only GCL_STYLE is kept; any other index reads as 0.
DWORD GetClassLong(HWND handle, int index) {
    Window* hwnd = Validate(handle);
    if (!hwnd || !hwnd->FClass)
        return 0;
    return index == GCL_STYLE ? hwnd->FClass->FStyle : 0;
}

// Changes the style of the class itself, so every window of the class sees it. The old style comes
// back, and 0 for a bad handle or any index but GCL_STYLE.
DWORD SetClassLong(HWND handle, int index, LONG value) {
    Window* hwnd = Validate(handle);
    if (!hwnd || !hwnd->FClass || index != GCL_STYLE)
        return 0;
    DWORD old = hwnd->FClass->FStyle;
    hwnd->FClass->FStyle = DWORD(value);
    return old;
}

// The module name is not looked at: every call gives the same fixed non-null handle.
HINSTANCE GetModuleHandle(const char*) {
    static HINSTANCE__* module = reinterpret_cast<HINSTANCE__*>(0x400000);
    return module;
}

// ---- Creation and destruction ---------------------------------------------------------------------------

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                    int width, int height, HWND parentHandle, HMENU menu, HINSTANCE instance, void* param) {
    State& s = GetState();
    // The desktop is made first so that a top-level window has a parent to join.
    Window* desktop = EnsureDesktop();
    WindowClass* cls = FindClass(className);
    if (!cls)
        return nullptr;
    // A parent handle that is given but names no window fails, as does WS_CHILD without a parent.
    Window* parent = Validate(parentHandle);
    if (parentHandle && !parent)
        return nullptr;
    if ((style & WS_CHILD) && !parent)
        return nullptr;

    auto* hwnd = new Window;
    hwnd->FClass = cls;
    hwnd->FProc = cls->FProc ? cls->FProc : DefWindowProc;
    // WS_VISIBLE is held back so the window stays hidden through its creation messages; ShowWindow
    // at the end shows it.
    hwnd->FStyle = style & ~WS_VISIBLE;
    hwnd->FExStyle = exStyle;
    hwnd->FThreadId = GetCurrentThreadId();
    hwnd->FInstance = instance;
    if (style & WS_CHILD) {
        hwnd->FParent = parent;
        // For a child the menu argument is its control id, which WM_PARENTNOTIFY and GWL_ID
        // report.
        hwnd->FId = reinterpret_cast<LONG_PTR>(menu);
        // Every child of an MDI client is an MDI child.
        if (IsMdiClient(parent))
            hwnd->FExStyle |= WS_EX_MDICHILD;
    } else {
        hwnd->FParent = desktop;
        // A top-level window created with a parent is owned by that parent's top-level window;
        // without one it has no owner.
        hwnd->FOwner = parent ? TopLevelOf(parent) : nullptr;
        // Top-level windows always have a caption's border when they have a caption.
        if ((style & (WS_POPUP | WS_CHILD)) == 0)
            hwnd->FStyle |= WS_CAPTION | WS_CLIPSIBLINGS;
    }
    // Only x is tested: with CW_USEDEFAULT there, y becomes 0 whatever it was. CW_USEDEFAULT as
    // the width gives 400 by 300, whatever height says.
    const bool defaultPlace = x == CW_USEDEFAULT;
    if (defaultPlace) {
        x = 0;
        y = 0;
    }
    if (width == CW_USEDEFAULT) {
        width = 400;
        height = 300;
    }
    // An owned window that leaves its place to the system (a dialog) is centred on its owner, within the
    // work area of the owner's monitor.
    if (defaultPlace && !(style & WS_CHILD) && hwnd->FOwner) {
        // With an owner at {100, 100, 900, 700}, a 400 by 300 window and a work area of {0, 0,
        // 1920, 1040}: x = max(0, min(100 + 200, 1520)) = 300 and y = max(0, min(100 + 150, 740))
        // = 250. The min keeps the right and bottom edges inside the work area; the max, applied
        // last, keeps the left and top inside even for a window larger than it.
        const TRect owner = hwnd->FOwner->FRect;
        MONITORINFO mi;
        if (GetMonitorInfo(MonitorFromRect(&owner, MONITOR_DEFAULTTONEAREST), &mi)) {
            const TRect& work = mi.rcWork;
            x = std::max(int(work.Left),
                         std::min(owner.Left + (owner.Width() - width) / 2, work.Right - width));
            y = std::max(int(work.Top),
                         std::min(owner.Top + (owner.Height() - height) / 2, work.Bottom - height));
        }
    }
    // Negative sizes become empty. The client area equals the window rectangle until RecalcClient
    // asks the procedure after WM_NCCREATE.
    hwnd->FRect = {x, y, x + std::max(0, width), y + std::max(0, height)};
    hwnd->FClient = hwnd->FRect;
    hwnd->FRestored = hwnd->FRect;
    HWND handle;
    {
        std::lock_guard<std::recursive_mutex> guard(s.FLock);
        handle = s.FWindows.Add(hwnd);
    }
    // Null when the handle table is full; the object is freed, as no handle names it.
    if (!handle) {
        delete hwnd;
        return nullptr;
    }
    hwnd->FHandle = handle;
    AcceptWindowMessages(hwnd);
    // New children go to the bottom of their siblings' z-order, new top-level windows to the top.
    LinkAfter(hwnd, hwnd->IsChild() ? HWND_BOTTOM : HWND_TOP);

    // Carries the placement after CW_USEDEFAULT and centring, the caller's parent handle as given,
    // and the style with WS_VISIBLE still in it.
    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parentHandle;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.style = LONG(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    // A top-level window is asked its least and largest sizes before anything else, as on the system the
    // window procedures were written for; the answer sizes nothing here.
    if (!hwnd->IsChild())
        GetMinMaxInfo(handle);
    // Any procedure called from here on may destroy the window, so the handle is checked again
    // after each step and creation returns null without touching the freed object.
    if (!Validate(handle))
        return nullptr;
    // WM_NCCREATE answered with 0, or WM_CREATE with -1, ends creation: the window is destroyed
    // and null returned.
    if (!Send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (!Validate(handle))
        return nullptr;
    // The client area is asked for only once WM_NCCREATE has reached the procedure.
    RecalcClient(hwnd);
    if (Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (!Validate(handle))
        return nullptr;
    // WM_SIZE gives the client size, WM_MOVE the client's top-left in the parent's client
    // coordinates.
    Send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(hwnd->FClient.Width(), hwnd->FClient.Height()));
    if (!Validate(handle))
        return nullptr;
    Send(hwnd, WM_MOVE, 0, MAKELPARAM(hwnd->FClient.Left, hwnd->FClient.Top));
    if (!Validate(handle))
        return nullptr;
    // WM_PARENTNOTIFY goes to the parent, then on up while the window just added is itself a child
    // without WS_EX_NOPARENTNOTIFY; the first top-level window reached is the last told. All
    // handles are collected before any is sent, nearest first.
    if (hwnd->IsChild() && !(exStyle & WS_EX_NOPARENTNOTIFY)) {
        std::vector<HWND> ancestors;
        for (Window* p = hwnd->FParent; p && p != desktop; p = p->FParent) {
            ancestors.push_back(p->FHandle);
            if (!p->IsChild() || (p->FExStyle & WS_EX_NOPARENTNOTIFY))
                break;
        }
        for (HWND p : ancestors)
            Send(p, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, int(hwnd->FId)), reinterpret_cast<LPARAM>(handle));
    }
    if (!Validate(handle))
        return nullptr;
    if (!hwnd->IsChild())
        ScreenBackendNotify(hwnd);
    // Children and WS_EX_NOACTIVATE windows are shown without activation; other top-level windows
    // are activated.
    if (style & WS_VISIBLE)
        ShowWindow(handle, (exStyle & WS_EX_NOACTIVATE) || hwnd->IsChild() ? SW_SHOWNA : SW_SHOW);
    return Validate(handle) ? handle : nullptr;
}

namespace {

std::mutex& DestroyListenerLock() {
    static std::mutex lock;
    return lock;
}

std::vector<void (*)(HWND)>& DestroyListeners() {
    static std::vector<void (*)(HWND)> listeners;
    return listeners;
}

// The list is copied under its lock and the listeners run after it is released, so a listener
// added meanwhile is first called at the next window's end.
void TellDestroyListeners(Window* hwnd) {
    std::vector<void (*)(HWND)> listeners;
    {
        std::lock_guard<std::mutex> guard(DestroyListenerLock());
        listeners = DestroyListeners();
    }
    for (auto* listener : listeners)
        listener(hwnd->FHandle);
}

// Marks each window as being destroyed and sends WM_DESTROY parent first, then down the tree child
// by child. Children are read after the parent's WM_DESTROY, so those its handler adds or destroys
// are taken as they then stand. The mark makes DestroyWindow refuse each of them from here on.
void SendDestroy(HWND handle) {
    Window* hwnd = Validate(handle);
    if (!hwnd)
        return;
    hwnd->FDestroying = true;
    Send(hwnd, WM_DESTROY);
    if (Window* w = Validate(handle))
        for (HWND child : Handles(w->FChildren))
            SendDestroy(child);
}

// Works bottom up: every child is freed, with its WM_NCDESTROY, before the parent gets its own.
// Then the listeners and OnWindowDestroyed run while the handle still names the window, it leaves
// its parent's list and the handle table, windows it still owns lose their owner, and the object
// is deleted; no pointer to it may be kept past this.
void FreeWindow(HWND handle) {
    Window* hwnd = Validate(handle);
    if (!hwnd)
        return;
    for (HWND child : Handles(hwnd->FChildren))
        FreeWindow(child);
    if (!Validate(handle))
        return;
    Send(hwnd, WM_NCDESTROY);
    if (!Validate(handle))
        return;
    TellDestroyListeners(hwnd);
    if (!Validate(handle))
        return;
    OnWindowDestroyed(hwnd);
    State& s = GetState();
    Unlink(hwnd);
    {
        std::lock_guard<std::recursive_mutex> guard(s.FLock);
        s.FWindows.Remove(handle);
        // Owned windows that DestroyWindow could not destroy, those of another thread, still point
        // here; they are left unowned.
        s.FWindows.ForEach([hwnd](Window* w) {
            if (w->FOwner == hwnd)
                w->FOwner = nullptr;
        });
    }
    // The backend hears of a top-level window's end once the handle no longer names a window.
    if (!hwnd->IsChild())
        ScreenBackendNotify(hwnd);
    delete hwnd;
}

} // namespace

// A null listener and one already added are ignored.
void AddWindowDestroyListener(void (*listener)(HWND hwnd)) {
    if (!listener)
        return;
    std::lock_guard<std::mutex> guard(DestroyListenerLock());
    auto& listeners = DestroyListeners();
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

// Refused for a bad handle, the desktop, a window already being destroyed and a window of another
// thread. The order: owned windows go first through their own DestroyWindow, then the direct
// parent alone hears WM_PARENTNOTIFY, the window is hidden through SetWindowPos so focus, geometry
// listeners and the backend follow, MDI state and focus are dropped, and only then do WM_DESTROY
// and WM_NCDESTROY go down the tree. TRUE comes back even if a procedure destroys the window on
// the way.
BOOL DestroyWindow(HWND handle) {
    Window* hwnd = Validate(handle);
    State& s = GetState();
    if (!hwnd || hwnd == s.FDesktop || hwnd->FDestroying)
        return FALSE;
    if (hwnd->FThreadId != GetCurrentThreadId())
        return FALSE; // only the thread that made a window destroys it
    // Set before the owned windows go, so a procedure of theirs that calls DestroyWindow on this
    // window is refused.
    hwnd->FDestroying = true;
    // Windows it owns go first.
    std::vector<HWND> owned;
    {
        std::lock_guard<std::recursive_mutex> guard(s.FLock);
        s.FWindows.ForEach([&](Window* w) {
            if (w->FOwner == hwnd)
                owned.push_back(w->FHandle);
        });
    }
    for (HWND w : owned)
        DestroyWindow(w);
    if (!Validate(handle))
        return TRUE;
    if (hwnd->IsChild() && !(hwnd->FExStyle & WS_EX_NOPARENTNOTIFY) && hwnd->FParent)
        Send(hwnd->FParent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, int(hwnd->FId)), reinterpret_cast<LPARAM>(handle));
    if (Validate(handle) && hwnd->IsVisibleFlag())
        SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!Validate(handle))
        return TRUE;
    MdiChildDestroying(handle);
    if (!Validate(handle))
        return TRUE;
    LoseFocusOf(handle);
    SendDestroy(handle);
    FreeWindow(handle);
    return TRUE;
}

// The desktop is found by Validate, yet is not reported as a window.
BOOL IsWindow(HWND handle) {
    Window* hwnd = Validate(handle);
    return hwnd && hwnd != GetState().FDesktop ? TRUE : FALSE;
}

// ---- Procedures --------------------------------------------------------------------------------------

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A null procedure answers 0.
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// GWL_HWNDPARENT gives a child's parent and a top-level window's owner. The styles pass through
// int32_t, so a style with its high bit set reads as a negative value, as a LONG would. Unknown
// indexes give 0.
LONG_PTR GetWindowLong(HWND handle, int index) {
    Window* hwnd = Validate(handle);
    if (!hwnd)
        return 0;
    switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(hwnd->FProc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(hwnd->FInstance);
    case GWL_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(H(hwnd->IsChild() ? hwnd->FParent : hwnd->FOwner));
    case GWL_ID: return hwnd->FId;
    case GWL_STYLE: return LONG_PTR(int32_t(hwnd->FStyle));
    case GWL_EXSTYLE: return LONG_PTR(int32_t(hwnd->FExStyle));
    case GWL_USERDATA: return hwnd->FUserData;
    default: return 0;
    }
}

// The old value is read through GetWindowLong first and returned; an index not handled here
// changes nothing and gives 0.
LONG_PTR SetWindowLong(HWND handle, int index, LONG_PTR value) {
    Window* hwnd = Validate(handle);
    if (!hwnd)
        return 0;
    LONG_PTR old = GetWindowLong(handle, index);
    switch (index) {
    case GWL_WNDPROC: hwnd->FProc = reinterpret_cast<WNDPROC>(value); break;
    case GWL_HINSTANCE: hwnd->FInstance = reinterpret_cast<HINSTANCE>(value); break;
    // Only a top-level window's owner changes this way; a handle naming no window leaves it
    // unowned, and for a child nothing changes.
    case GWL_HWNDPARENT:
        if (!hwnd->IsChild())
            hwnd->FOwner = Validate(reinterpret_cast<HWND>(value));
        break;
    case GWL_ID: hwnd->FId = value; break;
    case GWL_USERDATA: hwnd->FUserData = value; break;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        // The procedure sees the old and new style in WM_STYLECHANGING and may change styleNew;
        // what it leaves is what is kept.
        struct {
            DWORD styleOld, styleNew;
        } change{DWORD(old), DWORD(value)};
        Send(hwnd, WM_STYLECHANGING, WPARAM(index), reinterpret_cast<LPARAM>(&change));
        if (!Validate(handle))
            return old;
        if (index == GWL_STYLE)
            // Visibility changes through ShowWindow, not through the style.
            hwnd->FStyle = (change.styleNew & ~WS_VISIBLE) | (hwnd->FStyle & WS_VISIBLE);
        else
            hwnd->FExStyle = change.styleNew;
        Send(hwnd, WM_STYLECHANGED, WPARAM(index), reinterpret_cast<LPARAM>(&change));
        if (!Validate(handle))
            return old;
        // Only when WS_DISABLED was just turned on: the window gives up the focus as
        // EnableWindow(FALSE) makes it.
        if (index == GWL_STYLE && (DWORD(old) ^ hwnd->FStyle) & WS_DISABLED && (hwnd->FStyle & WS_DISABLED))
            LoseFocusOf(handle);
        break;
    }
    default: return 0;
    }
    return old;
}

// ---- Relations ---------------------------------------------------------------------------------------

HWND GetDesktopWindow() { return EnsureDesktop()->FHandle; }

// A child gives its parent, a WS_POPUP top-level window its owner, any other top-level window null
// even when owned.
HWND GetParent(HWND handle) {
    Window* hwnd = Validate(handle);
    if (!hwnd)
        return nullptr;
    if (hwnd->IsChild())
        return H(hwnd->FParent);
    return (hwnd->FStyle & WS_POPUP) ? H(hwnd->FOwner) : nullptr;
}

// A null new parent means the desktop. A window cannot become a child of itself or of its own
// descendants. A visible window is hidden for the move and shown again without activation; hiding
// runs procedures, so both windows are looked up again before going on. The old parent comes back,
// or null when it was the desktop.
HWND SetParent(HWND childHandle, HWND newParentHandle) {
    Window* child = Validate(childHandle);
    State& s = GetState();
    if (!child || child == s.FDesktop)
        return nullptr;
    Window* newParent = newParentHandle ? Validate(newParentHandle) : EnsureDesktop();
    if (!newParent || newParent == child || IsDescendant(child, newParent))
        return nullptr;
    HWND newParentKept = newParent->FHandle;
    bool visible = child->IsVisibleFlag();
    if (visible)
        ShowWindow(childHandle, SW_HIDE);
    child = Validate(childHandle);
    newParent = Validate(newParentKept);
    if (!child || !newParent)
        return nullptr;
    Window* old = child->FParent;
    // The window keeps its place on the screen: its screen origin is turned into the new parent's
    // client coordinates. A window at screen (300, 200) going into a parent whose client starts at
    // (100, 50) gets FRect at (200, 150). The desktop's client starts at 0,0, so no change is
    // needed there.
    TPoint origin = WindowOrigin(child);
    Unlink(child);
    child->FParent = newParent;
    if (newParent == s.FDesktop) {
        // Made top-level: keep its place on the screen.
        child->FStyle &= ~WS_CHILD;
        child->FStyle |= WS_POPUP;
    } else {
        TPoint base = ClientOrigin(newParent);
        origin.X -= base.X;
        origin.Y -= base.Y;
        // Only a move out of the desktop turns a popup into a child and drops its owner; between
        // two other parents the style is kept.
        if (old == s.FDesktop) {
            child->FStyle &= ~WS_POPUP;
            child->FStyle |= WS_CHILD;
            child->FOwner = nullptr;
        }
    }
    int w = child->FRect.Width(), h = child->FRect.Height();
    child->FRect = {origin.X, origin.Y, origin.X + w, origin.Y + h};
    LinkAfter(child, HWND_TOP);
    HWND oldHandle = old == s.FDesktop ? nullptr : H(old);
    RecalcClient(child);
    if (visible && Validate(childHandle))
        ShowWindow(childHandle, SW_SHOWNA);
    return oldHandle;
}

// GA_PARENT gives the desktop for a top-level window; GA_ROOTOWNER climbs to the top-level window,
// then follows owners to the end of the chain. The desktop and bad handles give null.
HWND GetAncestor(HWND handle, UINT flags) {
    Window* hwnd = Validate(handle);
    State& s = GetState();
    if (!hwnd || hwnd == s.FDesktop)
        return nullptr;
    switch (flags) {
    case GA_PARENT: return H(hwnd->FParent);
    case GA_ROOT: return H(TopLevelOf(hwnd));
    case GA_ROOTOWNER: {
        Window* w = TopLevelOf(hwnd);
        while (w->FOwner)
            w = w->FOwner;
        return H(w);
    }
    default: return nullptr;
    }
}

// The sibling commands walk the parent's list in z-order, topmost first: GW_HWNDNEXT goes lower,
// GW_HWNDPREV higher, null past either end. The desktop has no siblings.
HWND GetWindow(HWND handle, UINT cmd) {
    Window* hwnd = Validate(handle);
    if (!hwnd)
        return nullptr;
    if (cmd == GW_CHILD)
        return hwnd->FChildren.empty() ? nullptr : H(hwnd->FChildren.front());
    if (cmd == GW_OWNER)
        return H(hwnd->FOwner);
    if (!hwnd->FParent)
        return nullptr;
    const auto& siblings = hwnd->FParent->FChildren;
    auto it = std::find(siblings.begin(), siblings.end(), hwnd);
    switch (cmd) {
    case GW_HWNDFIRST: return H(siblings.front());
    case GW_HWNDLAST: return H(siblings.back());
    case GW_HWNDNEXT: return it + 1 != siblings.end() ? H(*(it + 1)) : nullptr;
    case GW_HWNDPREV: return it != siblings.begin() ? H(*(it - 1)) : nullptr;
    default: return nullptr;
    }
}

// A null handle asks for the topmost top-level window.
HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd ? hwnd : EnsureDesktop()->FHandle, GW_CHILD); }

// The walk goes up only through child windows: a control inside a dialog's child window is a child
// of the dialog, but a top-level window is no child of the desktop or of its owner.
BOOL IsChild(HWND parentHandle, HWND handle) {
    Window* parent = Validate(parentHandle);
    Window* hwnd = Validate(handle);
    if (!parent || !hwnd)
        return FALSE;
    for (Window* w = hwnd; w && w->IsChild(); w = w->FParent)
        if (w->FParent == parent)
            return TRUE;
    return FALSE;
}

// Visits the top-level windows of every thread, hidden ones too, in z-order from a snapshot;
// windows gone since are skipped, and FALSE from the callback stops the walk and gives FALSE.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    for (HWND w : Handles(EnsureDesktop()->FChildren))
        if (Validate(w) && !proc(w, lParam))
            return FALSE;
    return TRUE;
}

namespace {
// Depth first: each child, then all its descendants, before its next sibling. The handle is
// checked again after the callback, which may have destroyed it.
bool EnumChildren(Window* parent, WNDENUMPROC proc, LPARAM lParam) {
    for (HWND handle : Handles(parent->FChildren)) {
        if (!Validate(handle))
            continue;
        if (!proc(handle, lParam))
            return false;
        if (Window* w = Validate(handle); w && !EnumChildren(w, proc, lParam))
            return false;
    }
    return true;
}
} // namespace

// A null parent walks every window under the desktop.
BOOL EnumChildWindows(HWND parentHandle, WNDENUMPROC proc, LPARAM lParam) {
    Window* parent = parentHandle ? Validate(parentHandle) : EnsureDesktop();
    if (!parent)
        return FALSE;
    return EnumChildren(parent, proc, lParam) ? TRUE : FALSE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
    for (HWND handle : Handles(EnsureDesktop()->FChildren))
        if (Window* w = Validate(handle); w && w->FThreadId == threadId && !proc(handle, lParam))
            return FALSE;
    return TRUE;
}

// Every window belongs to this process; a bad handle gives 0 for both thread and process.
DWORD GetWindowThreadProcessId(HWND handle, DWORD* processId) {
    Window* hwnd = Validate(handle);
    if (processId)
        *processId = hwnd ? GetCurrentProcessId() : 0;
    return hwnd ? hwnd->FThreadId : 0;
}

// ---- Geometry ----------------------------------------------------------------------------------------

BOOL GetWindowRect(HWND handle, TRect* rect) {
    // Screen coordinates, whereas FRect is kept in the parent's client coordinates.
    Window* hwnd = Validate(handle);
    if (!hwnd || !rect)
        return FALSE;
    TPoint o = WindowOrigin(hwnd);
    *rect = {o.X, o.Y, o.X + hwnd->FRect.Width(), o.Y + hwnd->FRect.Height()};
    return TRUE;
}

// The client rectangle always starts at 0,0; only the size comes from FClient.
BOOL GetClientRect(HWND handle, TRect* rect) {
    Window* hwnd = Validate(handle);
    if (!hwnd || !rect)
        return FALSE;
    *rect = {0, 0, hwnd->FClient.Width(), hwnd->FClient.Height()};
    return TRUE;
}

BOOL ClientToScreen(HWND handle, TPoint* point) {
    Window* hwnd = Validate(handle);
    if (!hwnd || !point)
        return FALSE;
    TPoint o = ClientOrigin(hwnd);
    point->X += o.X;
    point->Y += o.Y;
    return TRUE;
}

BOOL ScreenToClient(HWND handle, TPoint* point) {
    Window* hwnd = Validate(handle);
    if (!hwnd || !point)
        return FALSE;
    TPoint o = ClientOrigin(hwnd);
    point->X -= o.X;
    point->Y -= o.Y;
    return TRUE;
}

// A null or bad handle stands for the screen, origin 0,0. Every point moves by the difference of
// the two client origins, which also comes back packed, dx in the low word and dy in the high.
// Mapping from a child whose client is at screen (118, 140) to the screen adds 118 and 140.
int MapWindowPoints(HWND fromHandle, HWND toHandle, TPoint* points, UINT count) {
    Window* from = Validate(fromHandle);
    Window* to = Validate(toHandle);
    TPoint a = from ? ClientOrigin(from) : TPoint{};
    TPoint b = to ? ClientOrigin(to) : TPoint{};
    int dx = a.X - b.X, dy = a.Y - b.Y;
    for (UINT i = 0; i < count; ++i) {
        points[i].X += dx;
        points[i].Y += dy;
    }
    return MAKELPARAM(dx, dy);
}

// x and y are in the parent's client coordinates, like FRect. The desktop cannot be moved.
BOOL SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window* hwnd = Validate(handle);
    State& s = GetState();
    if (!hwnd || hwnd == s.FDesktop)
        return FALSE;
    WINDOWPOS pos;
    pos.hwnd = handle;
    pos.hwndInsertAfter = insertAfter;
    pos.x = x;
    pos.y = y;
    pos.cx = cx;
    pos.cy = cy;
    pos.flags = flags;
    // SWP_NOMOVE and SWP_NOSIZE are filled with the current values, so WM_WINDOWPOSCHANGING shows
    // the procedure the real rectangle; it may change any field of pos, and what it leaves is
    // applied.
    if (flags & SWP_NOMOVE) {
        pos.x = hwnd->FRect.Left;
        pos.y = hwnd->FRect.Top;
    }
    if (flags & SWP_NOSIZE) {
        pos.cx = hwnd->FRect.Width();
        pos.cy = hwnd->FRect.Height();
    }
    // Decided from the flags as passed and the current state, so SWP_SHOWWINDOW on a window
    // already visible shows nothing anew.
    bool show = (flags & SWP_SHOWWINDOW) && !hwnd->IsVisibleFlag();
    bool hide = (flags & SWP_HIDEWINDOW) && hwnd->IsVisibleFlag();
    if (!(flags & SWP_NOSENDCHANGING))
        Send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    if (!Validate(handle))
        return FALSE;
    // Sizes the procedure left negative become empty.
    pos.cx = std::max(0, pos.cx);
    pos.cy = std::max(0, pos.cy);
    TRect oldRect = hwnd->FRect;
    TRect newRect{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
    bool moved = newRect.Left != oldRect.Left || newRect.Top != oldRect.Top;
    bool sized = newRect.Width() != oldRect.Width() || newRect.Height() != oldRect.Height();
    // Taken before FRect changes, for OnWindowGeometryChanged.
    TRect oldScreen;
    GetWindowRect(handle, &oldScreen);

    hwnd->FRect = newRect;
    // The procedure is asked for the client area only when the rectangle changed or
    // SWP_FRAMECHANGED asks for it.
    if (sized || moved || (pos.flags & SWP_FRAMECHANGED))
        hwnd->FClient = CalcClient(hwnd, newRect, &pos);
    if (!(pos.flags & SWP_NOZORDER)) {
        // The topmost flag is set before LinkAfter, which picks the band from it.
        if (pos.hwndInsertAfter == HWND_TOPMOST)
            hwnd->FExStyle |= WS_EX_TOPMOST;
        else if (pos.hwndInsertAfter == HWND_NOTOPMOST)
            hwnd->FExStyle &= ~WS_EX_TOPMOST;
        HWND after = pos.hwndInsertAfter;
        // A window to insert after that is gone or not a sibling counts as HWND_TOP.
        if (after != HWND_TOP && after != HWND_BOTTOM && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
            Window* afterWindow = Validate(after);
            if (!afterWindow || afterWindow->FParent != hwnd->FParent)
                after = HWND_TOP;
        }
        LinkAfter(hwnd, after);
        if (!hwnd->IsChild() && after != HWND_BOTTOM)
            RaiseOwned(hwnd);
    } else if (show && !hwnd->IsChild() && !(pos.flags & SWP_NOACTIVATE)) {
        LinkAfter(hwnd, HWND_TOP);
    }
    if (show)
        hwnd->FStyle |= WS_VISIBLE;
    if (hide)
        hwnd->FStyle &= ~WS_VISIBLE;

    // Focus leaves the hidden window before WM_WINDOWPOSCHANGED; the call gives TRUE even if the
    // window is destroyed on the way.
    if (hide) {
        LoseFocusOf(handle);
        if (!Validate(handle))
            return TRUE;
    }
    OnWindowGeometryChanged(hwnd, oldScreen, show || hide);
    Send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    if (!Validate(handle))
        return TRUE;
    if ((show || hide) && IsMdiChild(hwnd)) {
        MdiChildShownOrHidden(handle, show);
        if (!Validate(handle))
            return TRUE;
    }
    // Only a newly shown top-level window is activated, and not under SWP_NOACTIVATE or
    // WS_EX_NOACTIVATE.
    if (show && !hwnd->IsChild() && !(pos.flags & SWP_NOACTIVATE) && !(hwnd->FExStyle & WS_EX_NOACTIVATE))
        ActivateWindow(handle, false);
    if (!hwnd->IsChild())
        ScreenBackendNotify(hwnd);
    return TRUE;
}

// repaint FALSE adds SWP_NOREDRAW; z-order and activation are left alone.
BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(handle, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Returns whether the window was visible before. Top-level windows are activated unless the
// command says otherwise; children are not.
BOOL ShowWindow(HWND handle, int cmdShow) {
    Window* hwnd = Validate(handle);
    if (!hwnd)
        return FALSE;
    BOOL wasVisible = hwnd->IsVisibleFlag() ? TRUE : FALSE;
    UINT flags = SWP_NOSIZE | SWP_NOMOVE;
    bool activate = !hwnd->IsChild();
    switch (cmdShow) {
    case SW_HIDE:
        // Hiding a hidden window sends nothing and gives FALSE.
        if (!wasVisible)
            return FALSE;
        Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPos(handle, nullptr, 0, 0, 0, 0, flags | SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOACTIVATE);
        // When the hidden window was this thread's active window, activation passes to its owner
        // if that is visible and of this thread, else to the topmost visible top-level window of
        // this thread that is neither WS_EX_NOACTIVATE nor a topmost tool window; with none,
        // ActivateWindow gets null.
        if (Validate(handle) && !hwnd->IsChild() && CurrentThreadInput().FActive == handle) {
            // Give the activation to the owner or the next visible top-level window of this thread (a
            // thread activates only its own windows).
            HWND next = hwnd->FOwner && ReallyVisible(hwnd->FOwner) ? hwnd->FOwner->FHandle : nullptr;
            if (next && ThreadOf(next) != GetCurrentThreadId())
                next = nullptr;
            if (!next)
                for (HWND top : TopLevelWindows()) {
                    Window* w = top != handle && ThreadOf(top) == GetCurrentThreadId() ? Validate(top) : nullptr;
                    if (w && w->IsVisibleFlag() && !(w->FExStyle & WS_EX_NOACTIVATE) &&
                        !(w->FExStyle & WS_EX_TOPMOST && w->FExStyle & WS_EX_TOOLWINDOW)) {
                        next = top;
                        break;
                    }
                }
            ActivateWindow(next, false);
        }
        return wasVisible;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
    case SW_SHOWMINNOACTIVE:
        activate = false;
        [[fallthrough]];
    default:
        break;
    }
    // The normal rectangle is saved only when the window leaves its normal state, so going from
    // minimised to maximised keeps it: a window at {50, 50, 450, 350} maximised and then restored
    // comes back to {50, 50, 450, 350}. A minimised window keeps its normal rectangle on the
    // screen and is not activated.
    if (cmdShow == SW_MAXIMIZE || cmdShow == SW_MINIMIZE || cmdShow == SW_RESTORE ||
        cmdShow == SW_SHOWMINIMIZED || cmdShow == SW_SHOWMINNOACTIVE) {
        bool wasZoomed = hwnd->FStyle & WS_MAXIMIZE, wasIconic = hwnd->FStyle & WS_MINIMIZE;
        if (!wasZoomed && !wasIconic)
            hwnd->FRestored = hwnd->FRect;
        TRect target = hwnd->FRestored;
        WPARAM sizeKind = SIZE_RESTORED;
        hwnd->FStyle &= ~(WS_MAXIMIZE | WS_MINIMIZE);
        // An MDI child is maximised to MdiMaximizedRect; any other window to the work area of the
        // monitor nearest its centre.
        if (cmdShow == SW_MAXIMIZE && IsMdiChild(hwnd)) {
            target = MdiMaximizedRect(hwnd);
            hwnd->FStyle |= WS_MAXIMIZE;
            sizeKind = SIZE_MAXIMIZED;
        } else if (cmdShow == SW_MAXIMIZE) {
            MONITORINFO mi;
            TPoint centre{(hwnd->FRect.Left + hwnd->FRect.Right) / 2, (hwnd->FRect.Top + hwnd->FRect.Bottom) / 2};
            GetMonitorInfo(MonitorFromPoint(centre, MONITOR_DEFAULTTONEAREST), &mi);
            target = mi.rcWork;
            hwnd->FStyle |= WS_MAXIMIZE;
            sizeKind = SIZE_MAXIMIZED;
        } else if (cmdShow != SW_RESTORE) {
            hwnd->FStyle |= WS_MINIMIZE;
            sizeKind = SIZE_MINIMIZED;
            activate = false;
        }
        // WM_SHOWWINDOW only when the window was hidden; WM_SIZE follows the move with the size
        // kind and the new client size.
        if (!wasVisible)
            Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
        SetWindowPos(handle, HWND_TOP, target.Left, target.Top, target.Width(), target.Height(),
                     SWP_SHOWWINDOW | SWP_FRAMECHANGED | (activate ? 0 : SWP_NOACTIVATE));
        if (Validate(handle))
            Send(hwnd, WM_SIZE, sizeKind, MAKELPARAM(hwnd->FClient.Width(), hwnd->FClient.Height()));
        if (Validate(handle))
            RefreshSystemMenu(handle);
        if (Validate(handle) && IsMdiChild(hwnd))
            MdiChildStateChanged(handle);
        return wasVisible;
    }
    // Already visible under a plain show command: nothing moves, but a top-level window may still
    // be activated.
    if (wasVisible) {
        if (activate && !(hwnd->FExStyle & WS_EX_NOACTIVATE))
            SetActiveWindow(handle);
        return TRUE;
    }
    Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
    if (!Validate(handle))
        return FALSE;
    // A child keeps its place in the z-order when shown; a top-level window goes to the top.
    // FALSE, as it was hidden.
    SetWindowPos(handle, HWND_TOP, 0, 0, 0, 0,
                 flags | SWP_SHOWWINDOW | (activate ? 0 : SWP_NOACTIVATE) | (hwnd->IsChild() ? SWP_NOZORDER : 0));
    return FALSE;
}

// Visible only when every ancestor below the desktop is visible too.
BOOL IsWindowVisible(HWND handle) {
    Window* hwnd = Validate(handle);
    return hwnd && ReallyVisible(hwnd) ? TRUE : FALSE;
}

// Reads only the window's own WS_DISABLED, not its parents'.
BOOL IsWindowEnabled(HWND handle) {
    Window* hwnd = Validate(handle);
    return hwnd && !(hwnd->FStyle & WS_DISABLED) ? TRUE : FALSE;
}

// Returns whether the window was disabled before; when the state would not change nothing is sent.
// Disabling drops the focus from it and releases the capture held by it or a descendant; WM_ENABLE
// follows either change.
BOOL EnableWindow(HWND handle, BOOL enable) {
    Window* hwnd = Validate(handle);
    if (!hwnd)
        return FALSE;
    BOOL wasDisabled = (hwnd->FStyle & WS_DISABLED) ? TRUE : FALSE;
    if (bool(enable) == !wasDisabled)
        return wasDisabled;
    if (enable)
        hwnd->FStyle &= ~WS_DISABLED;
    else {
        hwnd->FStyle |= WS_DISABLED;
        LoseFocusOf(handle);
        if (GetState().FCapture && (GetState().FCapture == handle || IsDescendant(handle, GetState().FCapture)))
            ReleaseCapture();
    }
    Send(hwnd, WM_ENABLE, enable, 0);
    return wasDisabled;
}

BOOL IsIconic(HWND handle) {
    Window* hwnd = Validate(handle);
    return hwnd && (hwnd->FStyle & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND handle) {
    Window* hwnd = Validate(handle);
    return hwnd && (hwnd->FStyle & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL BringWindowToTop(HWND handle) { return SetWindowPos(handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// Fills only flags, showCmd and rcNormalPosition; length and the minimised and maximised positions
// stay as given. rcNormalPosition is in the parent's client coordinates, and is the saved normal
// rectangle while minimised or maximised.
BOOL GetWindowPlacement(HWND handle, WINDOWPLACEMENT* placement) {
    Window* hwnd = Validate(handle);
    if (!hwnd || !placement)
        return FALSE;
    placement->flags = 0;
    placement->showCmd = IsZoomed(handle)   ? SW_SHOWMAXIMIZED
                         : IsIconic(handle) ? SW_SHOWMINIMIZED
                         : ReallyVisible(hwnd) ? SW_SHOWNORMAL
                                               : SW_HIDE;
    placement->rcNormalPosition = (hwnd->FStyle & (WS_MAXIMIZE | WS_MINIMIZE)) ? hwnd->FRestored : hwnd->FRect;
    return TRUE;
}

// While minimised or maximised only the saved normal rectangle changes, for the next restore;
// otherwise the window moves now. A showCmd of SW_HIDE leaves visibility as it is.
BOOL SetWindowPlacement(HWND handle, const WINDOWPLACEMENT* placement) {
    Window* hwnd = Validate(handle);
    if (!hwnd || !placement)
        return FALSE;
    const TRect& r = placement->rcNormalPosition;
    if (hwnd->FStyle & (WS_MAXIMIZE | WS_MINIMIZE))
        hwnd->FRestored = r;
    else
        SetWindowPos(handle, nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    if (placement->showCmd != SW_HIDE)
        ShowWindow(handle, int(placement->showCmd));
    return TRUE;
}

// ---- Text and properties -----------------------------------------------------------------------------

BOOL SetWindowText(HWND handle, const char* text) {
    // The text goes through WM_SETTEXT, so the procedure decides what is stored; null sends the
    // empty string, and the result is whether the procedure answered nonzero.
    return Validate(handle) && Send(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

// The count is the procedure's answer to WM_GETTEXT.
int GetWindowText(HWND handle, char* buffer, int maxCount) {
    if (!buffer || maxCount <= 0 || !Validate(handle))
        return 0;
    return int(Send(handle, WM_GETTEXT, WPARAM(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND handle) { return Validate(handle) ? int(Send(handle, WM_GETTEXTLENGTH)) : 0; }

// Asks for the length, reads into a buffer one longer for the terminator, then trims to what was
// copied, so text that shrank between the two messages comes back shorter and text that grew is
// cut to the first length.
std::string GetWindowTextString(HWND handle) {
    int n = GetWindowTextLength(handle);
    std::string text(size_t(n) + 1, '\0');
    n = GetWindowText(handle, text.data(), n + 1);
    text.resize(size_t(std::max(0, n)));
    return text;
}

namespace {
// Names match when equal in length and each pair of characters is equal or differs only in ASCII
// letter case: "Foo" matches "FOO", but '@' and '`', which also differ only in bit 0x20, do not
// match.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x != y && ((x | 0x20) != (y | 0x20) || (x | 0x20) < 'a' || (x | 0x20) > 'z'))
            return false;
    }
    return true;
}

auto FindProp(Window* hwnd, std::string_view name) {
    return std::find_if(hwnd->FProps.begin(), hwnd->FProps.end(),
                        [name](const auto& prop) { return SameName(prop.first, name); });
}
} // namespace

// Names match without regard to letter case; setting an existing name replaces its value and keeps
// the spelling first used.
BOOL SetProp(HWND handle, const char* name, HANDLE data) {
    Window* hwnd = Validate(handle);
    if (!hwnd || !name)
        return FALSE;
    auto it = FindProp(hwnd, name);
    if (it == hwnd->FProps.end())
        hwnd->FProps.emplace_back(name, data);
    else
        it->second = data;
    return TRUE;
}

HANDLE GetProp(HWND handle, const char* name) {
    Window* hwnd = Validate(handle);
    if (!hwnd || !name)
        return nullptr;
    auto it = FindProp(hwnd, name);
    return it == hwnd->FProps.end() ? nullptr : it->second;
}

HANDLE RemoveProp(HWND handle, const char* name) {
    Window* hwnd = Validate(handle);
    if (!hwnd || !name)
        return nullptr;
    auto it = FindProp(hwnd, name);
    if (it == hwnd->FProps.end())
        return nullptr;
    HANDLE data = it->second;
    hwnd->FProps.erase(it);
    return data;
}

// ---- Hit testing -------------------------------------------------------------------------------------

HWND ChildWindowFromPointEx(HWND parentHandle, TPoint point, UINT flags) {
    Window* parent = Validate(parentHandle);
    if (!parent)
        return nullptr;
    TRect client{0, 0, parent->FClient.Width(), parent->FClient.Height()};
    if (parent != GetState().FDesktop && !win::Contains(client, point))
        return nullptr;
    for (Window* child : parent->FChildren) {
        if ((flags & CWP_SKIPINVISIBLE) && !child->IsVisibleFlag())
            continue;
        if ((flags & CWP_SKIPDISABLED) && (child->FStyle & WS_DISABLED))
            continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (child->FExStyle & WS_EX_TRANSPARENT))
            continue;
        if (win::Contains(child->FRect, point))
            return child->FHandle;
    }
    return parentHandle;
}

HWND ChildWindowFromPoint(HWND parent, TPoint point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }

} // namespace win
