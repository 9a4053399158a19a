// The user's drag of a bar by its grip or caption: a modal loop on the manager's capture window moves the
// bar window with the mouse, moves it inside its dock, docks it into the dock under the cursor or lets it
// float. A floating bar docks only once the mouse rested over a dock for the manager's WaitForDockingTime;
// Ctrl held keeps it floating.
#include "bars/xbBars.h"

#include "bars/xbBarItemLinks.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarSubMenu.h"
#include "bars/xbBarToolbar.h"
#include "bars/xbBarUtils.h"
#include "bars/xbDockControl.h"
#include "platform/vcl/Scope.h"
#include "platform/win/WinTypes.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"

namespace bars {

// The docking-wait timer: one per process, a thread timer working for the bars of one manager.
struct TBarDragTimer {
    static uintptr_t& Id() {
        static uintptr_t id = 0;
        return id;
    }
    static TxbBars*& Bars() {
        static TxbBars* bars = nullptr;
        return bars;
    }
    static void Kill() {
        if (Id())
            win::KillTimer(nullptr, Id());
        Id() = 0;
        Bars() = nullptr;
    }
    static void Start(TxbBars* bars, int32_t ms) {
        Kill();
        Bars() = bars;
        Id() = win::SetTimer(nullptr, 0, win::UINT(ms < 0 ? 0 : ms), &Tick);
    }
    // The mouse rested: the drag step runs again for the cursor, this time allowed to dock.
    static void Tick(win::HWND, win::UINT, uintptr_t, win::DWORD) {
        TxbBars* bars = Bars();
        Kill();
        if (!bars || !bars->FDragging || !bars->FDragWatch.Alive() || !bars->GetMovingBarControl())
            return;
        win::TPoint cursor{0, 0};
        win::GetScreenCursorPos(&cursor);
        const win::TPoint offset = bars->GetDragOffset();
        vcl::TSetForScope inTimer(bars->FInDockingTimer, true);
        bars->MoveBarTo(bars->GetMovingBarControl(), {cursor.X + offset.X, cursor.Y + offset.Y});
    }
};

namespace {

bool CtrlDown() { return win::GetKeyState(win::VK_CONTROL) < 0; }

// How often the drag looks at the pointer when no message comes.
constexpr win::UINT PointerPollMs = 50;

void PointerPoll(win::HWND, win::UINT, uintptr_t, win::DWORD) {}

// The pointer as the screen has it now. A busy desktop may deliver motion late, or lose the motion that came
// while a bar's new window was being made: the drag follows the pointer itself, not the motion messages.
win::TPoint PointerNow() {
    win::TPoint p{0, 0};
    win::GetScreenCursorPos(&p);
    return p;
}

TxbBarDockingStyle DragStyles[] = {dsLeft, dsRight, dsTop, dsBottom};

} // namespace

TxbBars::TDockTarget TxbBars::FindDockAt(TxbBar* bar, win::TPoint point) {
    if (FDragging && CtrlDown())
        return {};
    TxbBarManager* manager = FBarManager;
    if (!manager)
        return {};
    auto tryStyle = [&](TxbBarDockingStyle style, win::TPoint p) -> TxbDockControl* {
        for (int32_t i = 0; i < manager->GetDockControlCount(); ++i) {
            TxbDockControl* dock = manager->GetDockControl(i);
            if (!dock || dock->GetDockingStyle() != style || (!manager->GetDesigning() && !dock->CanFocus()))
                continue;
            if (!manager->CanDock(bar, style, dock) || !win::Contains(dock->GetDockingZone(), p))
                continue;
            // A dock covered at the point by another window of its parent's parent takes nothing there.
            vcl::TWinControl* parent = dock->GetParent();
            vcl::TWinControl* grandParent = parent ? parent->GetParent() : nullptr;
            if (grandParent && grandParent->HandleAllocated() && parent->HandleAllocated()) {
                const win::TPoint inGrandParent = grandParent->ScreenToClient(p);
                if (win::ChildWindowFromPoint(grandParent->GetHandle(), inGrandParent) != parent->GetHandle())
                    continue;
            }
            return dock;
        }
        return nullptr;
    };
    for (TxbBarDockingStyle style : DragStyles)
        if (TxbDockControl* dock = tryStyle(style, point))
            return {style, dock};
    if (FDragging) {
        const win::TPoint bare{point.X - FDragOffset.X, point.Y - FDragOffset.Y};
        for (TxbBarDockingStyle style : DragStyles)
            if (TxbDockControl* dock = tryStyle(style, bare))
                return {style, dock};
    }
    return {};
}

void TxbBars::MoveBarTo(TxbBarControl* window, win::TPoint point) {
    TxbBar* bar = window ? window->GetBar() : nullptr;
    if (!bar || !FBarManager)
        return;
    TDockTarget target = FindDockAt(bar, point);
    if (!FBarManager->CanDock(bar, target.Style, target.Dock))
        return;
    if (!FInDockingTimer && window->GetDockingStyle() == dsNone && target.Style != dsNone) {
        // A floating bar only passing over a dock stays floating.
        TBarDragTimer::Start(this, FBarManager->GetWaitForDockingTime());
        target = {};
    }
    if (target.Style == dsNone)
        point = {point.X - FDragOffset.X, point.Y - FDragOffset.Y};
    TxbDockControl* current = window->GetDockingStyle() == dsNone ? nullptr : window->GetDockControl();
    if (window->GetDockingStyle() == target.Style && current == target.Dock) {
        if (current) {
            current->MoveBar(window, point);
        } else if (window->HandleAllocated()) {
            const win::TPoint grab = window->GetDragCursorOffset(dsNone);
            win::SetWindowPos(window->GetHandle(), nullptr, point.X - grab.X, point.Y - grab.Y, 0, 0,
                              win::SWP_NOSIZE | win::SWP_NOACTIVATE | win::SWP_NOZORDER);
        }
        return;
    }
    if (window->HandleAllocated())
        win::SetWindowPos(window->GetHandle(), nullptr, 0, 0, 0, 0,
                          win::SWP_HIDEWINDOW | win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOZORDER |
                              win::SWP_NOACTIVATE);
    if (current) {
        UndockBar(window->GetDockingStyle(), current, window);
        // Out of the dock the bar shows all its links again.
        if (TxbBarItemLinks* links = bar->GetItemLinks(); links && links->GetRecentItemCount() != -1)
            links->SetRecentItemCount(-1);
    }
    window->BeginDockingChange();
    vcl::TryFinally(
        [&] {
            if (target.Style != dsNone) {
                window->DockTo(target.Style, target.Dock);
                DockBarAt(target.Style, target.Dock, point, window);
                return;
            }
            window->DockTo(dsNone, nullptr);
            const win::TSize size = window->CalcSizeByWidth(dsNone, bar->GetFloatClientWidth());
            const win::TPoint grab = window->GetDragCursorOffset(dsNone);
            window->SetBounds(point.X - grab.X, point.Y - grab.Y, size.cx + bar->GetNonClientWidth(dsNone),
                              size.cy + bar->GetNonClientHeight(dsNone));
        },
        [window] { window->EndDockingChange(); });
    window->HandleNeeded();
    win::ShowWindow(window->GetHandle(), win::SW_SHOWNA);
    window->Rebuild();
    // The bar follows its window (it keeps the window: the style and dock are already the window's).
    bar->SetDockingStyleAndControl(window->GetDockingStyle(), window->GetDockControl());
}

// The bar dragged from a dock keeps its row while the mouse stays in the row's zone: the offset across the
// dock from the cursor to the row, taken with the bar out of its row (it goes back to where it was).
void TxbBars::TakeDragOffset(TxbBarControl* window, TxbDockControl* dock, win::TPoint cursor) {
    TxbBar* bar = window->GetBar();
    const win::TPoint origin = dock->ClientToScreen(win::TPoint{bar->GetDockedLeft(), bar->GetDockedTop()});
    const TxbBarDockingStyle style = window->GetDockingStyle();
    window->BeginDockingChange();
    vcl::TryFinally(
        [&] {
            UndockBar(style, dock, window);
            win::TPoint rowPoint = cursor;
            dock->SnapPointToRow(bar->GetRow(), bar->GetOneOnRow(), rowPoint);
            if (dock->IsVertical())
                FDragOffset.X = rowPoint.X - cursor.X;
            else
                FDragOffset.Y = rowPoint.Y - cursor.Y;
            DockBarAt(style, dock, origin, window);
        },
        [window] { window->EndDockingChange(); });
}

void TxbBars::DragBar(TxbBarControl* window, win::TPoint cursor) {
    TxbBar* bar = window ? window->GetBar() : nullptr;
    if (!bar || !bar->CanMove() || !FBarManager || FDragging)
        return;
    TxbBarManager* manager = FBarManager;
    FDragWatch = window->AliveWatch();
    vcl::TSetForScope dragging(FDragging, true);
    FDragOffset = {0, 0};
    window->SetMoving(true);
    auto alive = [this, window] { return FDragWatch.Alive() && window->GetBar(); };
    win::HWND capture = nullptr;
    uintptr_t poll = 0;
    vcl::TryFinally(
        [&] {
            if (TxbDockControl* dock = window->GetDockingStyle() != dsNone ? window->GetDockControl() : nullptr)
                TakeDragOffset(window, dock, cursor);
            DispatchPaintMessages();
            capture = manager->GetCaptureWindow();
            if (!capture)
                return;
            win::SetCapture(capture);
            // The loop also turns, and reads the pointer, when no message comes.
            poll = win::SetTimer(nullptr, 0, PointerPollMs, &PointerPoll);
            // Nothing moves until the pointer leaves the point pressed.
            win::TPoint last = cursor;
            // Follows the pointer; once more after a move, since making the bar's window takes a while and
            // the pointer may have gone on meanwhile.
            auto follow = [&] {
                for (int turn = 0; turn < 2 && alive(); ++turn) {
                    const win::TPoint p = PointerNow();
                    if (!vcl::SetIfChanged(last, p))
                        return;
                    MoveBarTo(window, {p.X + FDragOffset.X, p.Y + FDragOffset.Y});
                }
            };
            while (win::GetCapture() == capture && alive()) {
                win::MSG msg{};
                if (!GetModalLoopMessage(msg))
                    break;
                const bool key = msg.message == win::WM_KEYDOWN || msg.message == win::WM_KEYUP;
                if (key && msg.wParam == win::VK_CONTROL) {
                    // Pressing or releasing Ctrl decides the target again at once.
                    last = {-1, -1};
                } else if (key) {
                    if (msg.wParam == win::VK_ESCAPE)
                        break;
                } else if (msg.message == win::WM_LBUTTONUP) {
                    break;
                } else if (msg.message != win::WM_MOUSEMOVE) {
                    win::TranslateMessage(&msg);
                    win::DispatchMessage(&msg);
                }
                if (win::GetCapture() == capture)
                    follow();
            }
        },
        [&] {
            TBarDragTimer::Kill();
            if (poll)
                win::KillTimer(nullptr, poll);
            if (capture && win::GetCapture() == capture)
                win::ReleaseCapture();
            if (alive()) {
                window->SetMoving(false);
                if (TxbDockControl* dock = window->GetDockingStyle() != dsNone ? window->GetDockControl() : nullptr)
                    dock->UpdateLayout();
            }
            FDragWatch = {};
        });
}

} // namespace bars
