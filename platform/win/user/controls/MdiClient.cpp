// MDI: the "MDICLIENT" window class that holds a frame's child windows, and the default procedures of the
// frame and of its children. The client keeps which child is active; its children's z-order is the order
// they were last active in (the active one on top). One child at most is maximized: it fills the client with
// its frame outside it, the child activated after it, or in its place, is maximized in its turn, and the
// frame's caption reads "Frame - [Child]" meanwhile. Minimized children are captions lined up along the
// client's bottom edge from the left, in the order they were minimized, in rows upwards when one row is full;
// they close ranks when one comes back and follow the bottom edge when the client is sized.
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/WindowObject.h"
#include "platform/win/user/controls/ControlSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace win {

namespace user {
TRect FrameInsets(DWORD style, DWORD exStyle);
}

namespace ctl {

namespace {

class MdiClientWindow : public ControlWindow {
public:
    using ControlWindow::ControlWindow;

    HWND Active() const { return IsWindow(FActive) ? FActive : nullptr; }
    // The visible children, topmost first, leaving out `except`.
    std::vector<HWND> VisibleChildren(HWND except = nullptr) const;
    bool Holds(HWND child) const { return child && GetParent(child) == FWnd; }
    void Activate(HWND child);
    void ChildLeaving(HWND child, bool destroyed);
    void ChildShown(HWND child);
    void ChildStateChanged(HWND child);
    void Next(HWND from, bool previous);
    // The minimized children in their cells along the bottom edge.
    void ArrangeIcons();
    // The frame's caption: its own title, with the maximized active child's in brackets after it.
    void RefreshFrameTitle();
    // A new title for the frame while its caption shows a child's too; false when it shows its own alone.
    bool SetFrameTitle(const char* title);

protected:
    void OnSize() override;
    LRESULT OnEraseBackground(HDC dc) override;
    std::optional<LRESULT> OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    // The child minimized in or out: it joins or leaves the line of icons.
    void FollowIconic(HWND child);

    HWND FActive = nullptr;
    std::vector<HWND> FIcons;
    // The frame's own title while its caption shows a maximized child's too.
    std::string FFrameTitle;
    bool FTitleComposed = false;
};

// The client object of an MDI client window, or null for any other window.
MdiClientWindow* ClientOf(HWND client) {
    user::Window* w = user::Validate(client);
    return w && user::IsMdiClient(w) ? ControlOf<MdiClientWindow>(client) : nullptr;
}

// The client object of an MDI child's client, or null when the window is no MDI child.
MdiClientWindow* ClientOfChild(HWND child) {
    user::Window* w = user::Validate(child);
    return w && user::IsMdiChild(w) ? ClientOf(H(w->FParent)) : nullptr;
}

std::vector<HWND> MdiClientWindow::VisibleChildren(HWND except) const {
    std::vector<HWND> children;
    for (HWND c = GetWindow(FWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (c != except && (GetWindowLong(c, GWL_STYLE) & WS_VISIBLE))
            children.push_back(c);
    return children;
}

void MdiClientWindow::Activate(HWND child) {
    HWND old = Active();
    if ((child && !Holds(child)) || child == old)
        return;
    FActive = child;
    // A maximized child hands its state on: the new one is maximized (which restores the old one).
    if (child && old && IsZoomed(old) && !IsZoomed(child))
        ShowWindow(child, SW_MAXIMIZE);
    if (child && IsWindow(child))
        SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (HWND w : {old, child})
        if (w && IsWindow(w))
            RedrawWindow(w, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    if (old && IsWindow(old))
        SendMessage(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    if (!child || !IsWindow(child) || FActive != child)
        return;
    SendMessage(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    if (IsWindow(child) && FActive == child)
        SendMessage(child, WM_CHILDACTIVATE, 0, 0);
    // The keyboard follows when the frame has it.
    HWND focus = GetFocus();
    if (IsWindow(child) && FActive == child && GetActiveWindow() == GetAncestor(FWnd, GA_ROOT) && focus != child &&
        !IsChild(child, focus))
        SetFocus(child);
}

void MdiClientWindow::ChildLeaving(HWND child, bool destroyed) {
    if (std::erase(FIcons, child))
        ArrangeIcons();
    if (child != Active()) {
        RefreshFrameTitle();
        return;
    }
    std::vector<HWND> rest = VisibleChildren(child);
    if (!rest.empty()) {
        Activate(rest.front());
        RefreshFrameTitle();
        return;
    }
    FActive = nullptr;
    RefreshFrameTitle();
    if (!destroyed)
        SendMessage(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
}

void MdiClientWindow::ChildShown(HWND child) {
    HWND active = Active();
    if (active && active != child && IsZoomed(active) && !IsZoomed(child))
        ShowWindow(child, SW_MAXIMIZE); // activates it (ChildStateChanged)
    else
        Activate(child);
}

void MdiClientWindow::ChildStateChanged(HWND child) {
    FollowIconic(child);
    if (!IsZoomed(child)) {
        RefreshFrameTitle();
        // The active child was resized: it hears so, as a child moved or sized does.
        if (child == Active())
            SendMessage(child, WM_CHILDACTIVATE, 0, 0);
        return;
    }
    // Only one child is maximized: the others are restored, the hidden ones without being shown.
    for (HWND c = GetWindow(FWnd, GW_CHILD); c;) {
        HWND next = GetWindow(c, GW_HWNDNEXT);
        user::Window* w = user::Validate(c);
        if (c != child && w && (w->FStyle & WS_MAXIMIZE)) {
            if (w->IsVisibleFlag()) {
                ShowWindow(c, SW_RESTORE);
            } else {
                w->FStyle &= ~WS_MAXIMIZE;
                TRect r = w->FRestored;
                SetWindowPos(c, nullptr, r.Left, r.Top, r.Width(), r.Height(),
                             SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
                user::RefreshSystemMenu(c);
            }
        }
        c = next;
    }
    if (!IsWindowVisible(child))
        return;
    if (child != Active())
        Activate(child);
    else
        SendMessage(child, WM_CHILDACTIVATE, 0, 0);
    RefreshFrameTitle();
}

void MdiClientWindow::FollowIconic(HWND child) {
    const bool listed = std::find(FIcons.begin(), FIcons.end(), child) != FIcons.end();
    if (IsIconic(child) && !listed)
        FIcons.push_back(child);
    else if (!IsIconic(child) && listed)
        std::erase(FIcons, child);
    // Placed again also when nothing changed: a minimized child shown again takes its cell.
    ArrangeIcons();
}

void MdiClientWindow::ArrangeIcons() {
    std::erase_if(FIcons, [](HWND icon) { return !IsWindow(icon) || !IsIconic(icon); });
    TRect client;
    GetClientRect(FWnd, &client);
    const int cellWidth = std::max(1, GetSystemMetrics(SM_CXMINSPACING));
    const int cellHeight = std::max(1, GetSystemMetrics(SM_CYMINSPACING));
    const int perRow = std::max(1, client.Width() / cellWidth);
    const int width = GetSystemMetrics(SM_CXMINIMIZED), height = GetSystemMetrics(SM_CYMINIMIZED);
    for (size_t i = 0; i < FIcons.size(); ++i) {
        const int column = int(i) % perRow, row = int(i) / perRow;
        const TPoint cell{column * cellWidth, client.Height() - (row + 1) * cellHeight};
        TRect now;
        GetWindowRect(FIcons[i], &now);
        TPoint at{now.Left, now.Top};
        ScreenToClient(FWnd, &at);
        if (at.X != cell.X || at.Y != cell.Y || now.Width() != width || now.Height() != height)
            SetWindowPos(FIcons[i], nullptr, cell.X, cell.Y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void MdiClientWindow::RefreshFrameTitle() {
    HWND frame = GetParent(FWnd);
    if (!frame)
        return;
    HWND active = Active();
    const bool zoomed = active && IsZoomed(active) && IsWindowVisible(active);
    if (!zoomed && !FTitleComposed)
        return;
    if (!FTitleComposed) {
        FFrameTitle = GetWindowTextString(frame);
        FTitleComposed = true;
    }
    std::string title = FFrameTitle;
    if (zoomed) {
        if (std::string child = GetWindowTextString(active); !child.empty())
            title += " - [" + child + "]";
    } else {
        FTitleComposed = false;
    }
    // Past the frame's own procedure, which takes a title given to it as its own.
    if (GetWindowTextString(frame) != title)
        DefWindowProc(frame, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title.c_str()));
}

bool MdiClientWindow::SetFrameTitle(const char* title) {
    if (!FTitleComposed)
        return false;
    FFrameTitle = title ? title : "";
    RefreshFrameTitle();
    return true;
}

void MdiClientWindow::Next(HWND from, bool previous) {
    std::vector<HWND> children = VisibleChildren();
    if (children.size() < 2)
        return;
    HWND current = from && Holds(from) ? from : Active();
    if (!previous) {
        // The active child goes to the back, so that repeated steps visit every child.
        Activate(children[1]);
        if (current && IsWindow(current))
            SetWindowPos(current, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else {
        Activate(children.back());
    }
}

void MdiClientWindow::OnSize() {
    if (HWND active = Active(); active && IsZoomed(active)) {
        TRect r = user::MdiMaximizedRect(user::Validate(active));
        SetWindowPos(active, nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ArrangeIcons();
}

LRESULT MdiClientWindow::OnEraseBackground(HDC dc) {
    TRect r;
    GetClientRect(FWnd, &r);
    FillSys(dc, r, COLOR_APPWORKSPACE);
    return 1;
}

std::optional<LRESULT> MdiClientWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND child = reinterpret_cast<HWND>(wParam);
    switch (msg) {
    case WM_MDIACTIVATE:
        if (Holds(child))
            Activate(child);
        return 0;
    case WM_MDIGETACTIVE: {
        HWND active = Active();
        if (lParam)
            *reinterpret_cast<BOOL*>(lParam) = active && IsZoomed(active) ? TRUE : FALSE;
        return reinterpret_cast<LRESULT>(active);
    }
    case WM_MDIMAXIMIZE:
        if (Holds(child))
            ShowWindow(child, SW_MAXIMIZE);
        return 0;
    case WM_MDIRESTORE:
        if (Holds(child))
            ShowWindow(child, SW_RESTORE);
        return 0;
    case WM_MDIDESTROY:
        if (Holds(child))
            DestroyWindow(child);
        return 0;
    case WM_MDINEXT:
        if (!child || Holds(child))
            Next(child, lParam != 0);
        return 0;
    case WM_SETFOCUS:
        if (HWND active = Active())
            SetFocus(active);
        return 0;
    default:
        return std::nullopt;
    }
}

// Ctrl+F4 and Ctrl+F6 (with Shift, backwards): the command for an MDI child, or 0.
WPARAM MdiKeyCommand(UINT msg, WPARAM key) {
    if ((msg != WM_KEYDOWN && msg != WM_SYSKEYDOWN) || !KeyDown(VK_CONTROL) || KeyDown(VK_MENU))
        return 0;
    if (key == WPARAM(VK_F4))
        return SC_CLOSE;
    if (key == WPARAM(VK_F6))
        return KeyDown(VK_SHIFT) ? SC_PREVWINDOW : SC_NEXTWINDOW;
    return 0;
}

} // namespace

void RegisterMdiClientClass() {
    RegisterControlClass("MDICLIENT", ControlProc<MdiClientWindow>, 0, nullptr, COLOR_APPWORKSPACE);
}

} // namespace ctl

namespace user {

bool IsMdiClient(const Window* w) { return w && w->FClass && w->FClass->FKey == "mdiclient"; }

bool IsMdiChild(const Window* w) {
    return w && w->IsChild() && (w->FExStyle & WS_EX_MDICHILD) && IsMdiClient(w->FParent);
}

TRect MdiMaximizedRect(const Window* child) {
    TRect r{0, 0, 0, 0};
    if (!child || !child->FParent)
        return r;
    TRect inset = FrameInsets(child->FStyle & ~(WS_VSCROLL | WS_HSCROLL), child->FExStyle);
    r = {-inset.Left, -inset.Top, child->FParent->FClient.Width() + inset.Right,
         child->FParent->FClient.Height() + inset.Bottom};
    return r;
}

bool MdiChildLooksActive(const Window* child) {
    auto* client = IsMdiChild(child) ? ctl::ClientOf(H(child->FParent)) : nullptr;
    return client && client->Active() == H(child) && CurrentThreadInput().FActive == H(TopLevelOf(child->FParent));
}

void MdiChildShownOrHidden(HWND child, bool shown) {
    if (auto* client = ctl::ClientOfChild(child)) {
        if (shown)
            client->ChildShown(child);
        else
            client->ChildLeaving(child, false);
    }
}

void MdiChildStateChanged(HWND child) {
    if (auto* client = ctl::ClientOfChild(child))
        client->ChildStateChanged(child);
}

void MdiChildDestroying(HWND child) {
    if (auto* client = ctl::ClientOfChild(child))
        client->ChildLeaving(child, true);
}

void MdiActivateFromClick(HWND target) {
    for (Window* w = Validate(target); w && w->IsChild(); w = w->FParent)
        if (IsMdiChild(w)) {
            if (auto* client = ctl::ClientOf(H(w->FParent)); client && client->Active() != H(w))
                client->Activate(H(w));
            return;
        }
}

} // namespace user

LRESULT DefFrameProc(HWND hwnd, HWND mdiClient, UINT msg, WPARAM wParam, LPARAM lParam) {
    ctl::MdiClientWindow* client = IsChild(hwnd, mdiClient) ? ctl::ClientOf(mdiClient) : nullptr;
    if (!client)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_SIZE:
        // The client fills the frame's client area.
        MoveWindow(mdiClient, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_SETFOCUS:
        SetFocus(client->Active() ? client->Active() : mdiClient);
        return 0;
    case WM_SETTEXT:
        if (client->SetFrameTitle(reinterpret_cast<const char*>(lParam)))
            return TRUE;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_NCACTIVATE:
        if (HWND active = client->Active())
            RedrawWindow(active, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_NEXTWINDOW || (wParam & 0xFFF0) == SC_PREVWINDOW) {
            client->Next(nullptr, (wParam & 0xFFF0) == SC_PREVWINDOW);
            return 0;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (WPARAM command = ctl::MdiKeyCommand(msg, wParam); command && client->Active()) {
            SendMessage(client->Active(), WM_SYSCOMMAND, command, 0);
            return 0;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

LRESULT DefMDIChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ctl::MdiClientWindow* client = ctl::ClientOfChild(hwnd);
    if (!client)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    HWND clientWindow = GetParent(hwnd);
    switch (msg) {
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_MAXIMIZE:
            SendMessage(clientWindow, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(hwnd), 0);
            return 0;
        case SC_RESTORE:
            SendMessage(clientWindow, WM_MDIRESTORE, reinterpret_cast<WPARAM>(hwnd), 0);
            return 0;
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
            SendMessage(clientWindow, WM_MDINEXT, reinterpret_cast<WPARAM>(hwnd),
                        (wParam & 0xFFF0) == SC_PREVWINDOW ? 1 : 0);
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
        }
    case WM_CHILDACTIVATE:
        client->Activate(hwnd);
        return 0;
    case WM_SETTEXT: {
        // The frame's caption shows a maximized child's title.
        const LRESULT result = DefWindowProc(hwnd, msg, wParam, lParam);
        client->RefreshFrameTitle();
        return result;
    }
    case WM_SETFOCUS:
        client->Activate(hwnd);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (WPARAM command = ctl::MdiKeyCommand(msg, wParam)) {
            SendMessage(hwnd, WM_SYSCOMMAND, command, 0);
            return 0;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_NCLBUTTONDBLCLK:
        // The system-menu icon closes the child, as it does a top-level window.
        if (wParam == WPARAM(HTSYSMENU)) {
            SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
            return 0;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

BOOL TranslateMDISysAccel(HWND mdiClient, const MSG* msg) {
    ctl::MdiClientWindow* client = ctl::ClientOf(mdiClient);
    if (!client || !msg)
        return FALSE;
    WPARAM command = ctl::MdiKeyCommand(msg->message, msg->wParam);
    HWND active = client->Active();
    if (!command || !active || !IsWindowEnabled(active))
        return FALSE;
    SendMessage(active, WM_SYSCOMMAND, command, 0);
    return TRUE;
}

} // namespace win
