// The customizing drag: while the manager is customizing, a command dragged from the customizing form's list,
// or a link dragged off a bar, goes where the mouse releases it. A modal loop on the manager's capture window
// follows the mouse: the bar window under the cursor (one of this manager that may take the item) is the
// target, its control at the cursor and the side of it the insertion point; an inverted mark shows where the
// drop would go, and the cursor says whether it moves, copies (Ctrl) or drops nothing. Entering and leaving
// customizing mode (SetCustomizing) rebuilds the open bar windows for the mode.
#include "bars/xbBarManager.h"

#include "bars/xbBarCommon.h"
#include "bars/xbBarControl.h"
#include "bars/xbBarItemControl.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarPopupMenu.h"
#include "bars/xbBarSubItem.h"
#include "bars/xbBarSubMenu.h"
#include "bars/xbBarToolbar.h"
#include "bars/xbBarUtils.h"
#include "bars/xbBars.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Scope.h"
#include "platform/win/WinTypes.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"

#include <cstdlib>
#include <vector>

namespace bars {

namespace {

// The shown link before or after link in its collection (null at the ends).
TxbBarItemLink* CustDragShownNeighbour(TxbBarItemLink* link, int32_t step) {
    TxbBarItemLinks* links = link ? link->GetLinks() : nullptr;
    const int32_t index = link ? link->GetShownIndex() : -1;
    return links && index >= 0 ? links->GetShownItem(index + step) : nullptr;
}

bool CustDragCtrlDown() { return win::GetKeyState(win::VK_CONTROL) < 0; }

// Over a toolbar's free part (after its last button, or a row it has no button in) a drop goes after the last
// button it shows: that button's control, or null elsewhere.
TxbBarItemControl* FreePartTarget(TCustomxbBarControl* window, const win::TPoint& client) {
    TxbBarItemLinks* links = window->GetItemLinks();
    if (!window->IsToolbar() || window->IsQuickControl() || !links || !win::Contains(window->GetClientRect(), client))
        return nullptr;
    for (int32_t i = links->GetShownItemCount() - 1; i >= 0; --i) {
        TxbBarItemControl* control = links->GetShownItem(i)->GetControl();
        if (control && control->BelongsToManager() && !window->GetItemRect(control).IsEmpty())
            return control;
    }
    return nullptr;
}

// The drag loop's state: the target window and control, the side of the control, the mark, and what the
// mouse and the Ctrl key did.
class TCustomizingDrag {
public:
    TCustomizingDrag(TxbBarManager* manager, TxbBarItem* item, TxbBarItemLink* link)
        : FManager(manager), FItem(item), FLink(link) {}

    void Run();

private:
    TCustomxbBarControl* FindTarget(win::TPoint screen);
    void MouseMoved(win::TPoint screen, bool ctrlChanged);
    bool OverCategories(win::TPoint screen);
    void DrawMark();
    void EraseMark();
    void SetCursor(vcl::TCursor cursor) {
        if (vcl::Screen)
            vcl::Screen->SetCursor(cursor);
    }
    bool TargetAlive() const { return FTarget && FTargetWatch.Alive(); }
    void Drop(win::TPoint screen);
    void DropOnItself(win::TPoint screen);
    win::TRect LinkScreenRect() const;

    TxbBarManager* FManager;
    TxbBarItem* FItem;
    TxbBarItemLink* FLink;
    win::TPoint FGrab{0, 0};
    TCustomxbBarControl* FTarget = nullptr;
    vcl::TAliveWatch FTargetWatch;
    TxbBarItemControl* FTargetControl = nullptr;
    bool FBefore = false, FVertical = false, FInSeparator = false;
    // The target control stands for the free part of its toolbar after it.
    bool FFreePart = false;
    bool FMarkDrawn = false;
    TxbBarItemControl* FMarkControl = nullptr;
    vcl::TAliveWatch FMarkWatch;
    bool FMarkBefore = false, FMarkVertical = false;
    bool FMoved = false, FDropped = false, FCtrl = false;
    // At design time a command over the customizing form's category list, and the category under it.
    bool FOverCategories = false;
    int32_t FCategory = -1;
};

win::TRect TCustomizingDrag::LinkScreenRect() const {
    TxbBarItemControl* control = FLink ? FLink->GetControl() : nullptr;
    TCustomxbBarControl* window = control ? control->GetWindow() : nullptr;
    if (!window || !window->HandleAllocated())
        return {};
    return window->GetItemScreenRect(control);
}

TCustomxbBarControl* TCustomizingDrag::FindTarget(win::TPoint screen) {
    const win::HWND under = DeepestWindowFromPoint(screen);
    const TxbCustomizingFormSeam& formSeam = GetCustomizingFormSeam();
    if (win::HWND editor = formSeam.SubMenuEditorWindow ? formSeam.SubMenuEditorWindow() : nullptr;
        editor && under && (under == editor || win::IsChild(editor, under))) {
        win::SendMessage(editor, vcl::CM_ACTIVATE, 0, 0);
        return nullptr;
    }
    auto* window = dynamic_cast<TCustomxbBarControl*>(GetControlOfWindow(under));
    if (window && window->GetBarManager() != FManager)
        return nullptr;
    if (!window) {
        // Over no bar window itself (a child window of an item, say), outside the customizing form: the first
        // bar whose window has the mouse.
        const TxbCustomizingFormSeam& seam = GetCustomizingFormSeam();
        win::HWND form = seam.CustomizingFormWindow ? seam.CustomizingFormWindow(FManager) : nullptr;
        win::TRect formRect{};
        if (form)
            win::GetWindowRect(form, &formRect);
        if (!form || !win::Contains(formRect, screen))
            for (int32_t i = 0; i < FManager->GetBars()->GetCount() && !window; ++i)
                if (TxbBarControl* bar = FManager->GetBars()->GetItem(i)->GetControl(); bar && bar->IsMouseOver())
                    window = bar;
    }
    // A window whose links may not hold the item (a sub item's own menu) takes no drop.
    if (window && (!window->GetItemLinks() || !CanLinkItemTo(window->GetItemLinks()->GetLinksOwner(), FItem)))
        return nullptr;
    return window;
}

void TCustomizingDrag::DrawMark() {
    if (!FTargetControl || !IsUsefulDropPosition(FLink, FTargetControl, FBefore, FCtrl))
        return;
    FMarkControl = FTargetControl;
    FMarkWatch = FTarget->AliveWatch();
    FMarkBefore = FBefore;
    FMarkVertical = FVertical;
    DrawInsertionMark(FMarkControl, FMarkBefore, FMarkVertical);
    FMarkDrawn = true;
}

void TCustomizingDrag::EraseMark() {
    if (!FMarkDrawn)
        return;
    FMarkDrawn = false;
    if (FMarkWatch.Alive() && FMarkControl->GetLink())
        DrawInsertionMark(FMarkControl, FMarkBefore, FMarkVertical);
}

bool TCustomizingDrag::OverCategories(win::TPoint screen) {
    const TxbCustomizingFormSeam& seam = GetCustomizingFormSeam();
    if (FLink || !FManager->GetDesigning() || !seam.DragOverCategories)
        return false;
    FCategory = seam.DragOverCategories(FManager, screen, FItem->GetCategory());
    FOverCategories = FCategory != -2;
    if (!FOverCategories)
        return false;
    // No bar takes the command meanwhile.
    EraseMark();
    FTarget = nullptr;
    FTargetControl = nullptr;
    SetCursor(FCategory >= 0 ? crxbBarDrag : crxbBarDragNoDrop);
    return true;
}

void TCustomizingDrag::MouseMoved(win::TPoint screen, bool ctrlChanged) {
    FMoved = true;
    if (OverCategories(screen))
        return;
    TCustomxbBarControl* window = FindTarget(screen);
    TxbBarItemControl* control = nullptr;
    bool inSeparator = false, vertical = false, before = false, freePart = false;
    win::TPoint client = screen;
    if (window && window->HandleAllocated()) {
        client = window->ScreenToClient(screen);
        control = window->GetDropTarget(client, inSeparator, vertical, before);
        if (!control && (control = FreePartTarget(window, client))) {
            before = false;
            freePart = true;
        }
    }
    if (!window || (!control && window->GetItemLinks()->GetShownItemCount() > 0))
        SetCursor(crxbBarDragNoDrop);
    else
        SetCursor(!FCtrl && FLink ? crxbBarDrag : crxbBarDragCopy);
    if (!window) {
        EraseMark();
        FTarget = nullptr;
        FTargetControl = nullptr;
        return;
    }
    const bool changed = window != FTarget || control != FTargetControl || before != FBefore ||
                         vertical != FVertical || inSeparator != FInSeparator || ctrlChanged;
    const bool newControl = control != FTargetControl;
    FTarget = window;
    FTargetWatch = window->AliveWatch();
    FFreePart = freePart;
    if (changed) {
        EraseMark();
        FTargetControl = control;
        FBefore = before;
        FVertical = vertical;
        FInSeparator = inSeparator;
        if (control && newControl) {
            window->SelectItemControlByMouse(control);
            if (!TargetAlive()) {
                FTarget = nullptr;
                FTargetControl = nullptr;
                return;
            }
            if (window->HandleAllocated())
                win::UpdateWindow(window->GetHandle());
        }
        DrawMark();
    }
    // Menus open their sub-menus and scroll while a drag passes over them.
    if (window->IsMenu() && window->HandleAllocated())
        win::SendMessage(window->GetHandle(), win::WM_MOUSEMOVE, 0, win::MAKELPARAM(client.X, client.Y));
}

void TCustomizingDrag::Run() {
    if (FLink) {
        win::TPoint cursor{0, 0};
        win::GetCursorPos(&cursor);
        const win::TRect r = LinkScreenRect();
        FGrab = {cursor.X - r.Left, cursor.Y - r.Top};
    }
    const vcl::TCursor cursorBefore = vcl::Screen ? vcl::Screen->GetCursor() : vcl::crDefault;
    FCtrl = CustDragCtrlDown();
    win::HWND capture = FManager->GetCaptureWindow();
    FManager->SetDragCandidates(FItem, FLink);
    win::TPoint last{0, 0};
    {
        FManager->SetDraggingInCustomize(true);
        // However the loop ends: the mark goes, the capture is released, the cursor comes back.
        vcl::ScopeExit cleanup([&]() noexcept {
            EraseMark();
            if (capture && win::GetCapture() == capture)
                win::ReleaseCapture();
            SetCursor(cursorBefore);
            FManager->SetDraggingInCustomize(false);
        });
        if (capture)
            win::SetCapture(capture);
        while (capture && win::GetCapture() == capture) {
            win::MSG msg{};
            if (!GetModalLoopMessage(msg))
                break;
            const bool key = msg.message == win::WM_KEYDOWN || msg.message == win::WM_KEYUP;
            if (key && msg.wParam == win::VK_CONTROL) {
                FCtrl = msg.message == win::WM_KEYDOWN;
                win::GetCursorPos(&last);
                MouseMoved(last, true);
            } else if (key) {
                if (msg.wParam == win::VK_ESCAPE)
                    break;
            } else if (msg.message == win::WM_LBUTTONUP) {
                win::GetCursorPos(&last);
                FDropped = true;
                break;
            } else if (msg.message == win::WM_MOUSEMOVE) {
                last = {win::GET_X_LPARAM(msg.lParam), win::GET_Y_LPARAM(msg.lParam)};
                if (msg.hwnd)
                    win::ClientToScreen(msg.hwnd, &last);
                MouseMoved(last, false);
            } else {
                win::TranslateMessage(&msg);
                win::DispatchMessage(&msg);
            }
        }
    }
    if (FMoved && FDropped)
        Drop(last);
    TxbBarItemControl* control = FLink ? FLink->GetControl() : nullptr;
    FManager->SetDragCandidates(nullptr, nullptr);
    if (control)
        control->Repaint();
}

void TCustomizingDrag::DropOnItself(win::TPoint screen) {
    const win::TRect r = LinkScreenRect();
    TxbBarItemControl* control = FLink->GetControl();
    TCustomxbBarControl* window = control->GetWindow();
    const bool alongY = FVertical;
    const int32_t moved = alongY ? (screen.Y - r.Top) - FGrab.Y : (screen.X - r.Left) - FGrab.X;
    if (std::abs(moved) <= 3)
        return;
    // Moved towards the end: the link starts a group; towards the start: it does not.
    const bool wanted = moved > 0;
    if (FLink->GetBeginGroup() == wanted) {
        window->SelectItemControl(control);
        return;
    }
    FLink->SetBeginGroup(!FLink->GetStoredBeginGroup());
    FManager->Modified();
    if (TargetAlive())
        FTarget->Rebuild();
}

void TCustomizingDrag::Drop(win::TPoint screen) {
    if (FOverCategories) {
        // Dropped on another category: the command moves there.
        if (FCategory >= 0 && FCategory != FItem->GetCategory())
            FItem->SetCategory(FCategory);
        return;
    }
    if (!TargetAlive()) {
        FTarget = nullptr;
        FTargetControl = nullptr;
    }
    if (!FTarget) {
        // Dragged off every bar: the link goes, unless Ctrl copies it (to nowhere).
        if (FLink && !FCtrl) {
            delete FLink;
            FLink = nullptr;
            FManager->Modified();
        }
        FManager->SetSelectedItemControl(nullptr);
        return;
    }
    if (FLink && !FCtrl && FTargetControl && FTargetControl->GetLink() == FLink && !FFreePart) {
        DropOnItself(screen);
        return;
    }
    TxbBarItemLinks* links = FTarget->GetItemLinks();
    win::TRect client = FTarget->GetClientRect();
    const bool intoEmpty = !FTargetControl && links->GetShownItemCount() == 0 &&
                           win::Contains(client, FTarget->ScreenToClient(screen));
    if (!(FTargetControl || intoEmpty) ||
        (FTargetControl && !IsUsefulDropPosition(FLink, FTargetControl, FBefore, FCtrl))) {
        FManager->SetSelectedItemControl(nullptr);
        return;
    }
    TxbBarItemLink* added = links->Add();
    if (FLink) {
        added->Assign(FLink);
        added->SetBeginGroup(false);
    } else {
        added->SetItem(FItem);
    }
    added->MoveToRecentFront(true);
    if (FTargetControl) {
        TxbBarItemLink* at = FTargetControl->GetLink();
        added->SetIndex(FBefore ? at->GetIndex() : at->GetIndex() + 1);
        if (FInSeparator) {
            added->SetBeginGroup(true);
            at->SetBeginGroup(false);
        }
    }
    if (FLink && !FCtrl) {
        delete FLink;
        FLink = nullptr;
    }
    FManager->Modified();
    if (!TargetAlive())
        return;
    FTarget->Rebuild();
    if (TargetAlive() && added->GetControl())
        FTarget->SelectItemControl(added->GetControl());
}

} // namespace

void DrawInsertionMark(TxbBarItemControl* control, bool before, bool vertical) {
    TCustomxbBarControl* window = control ? control->GetWindow() : nullptr;
    if (!window || !window->HandleAllocated())
        return;
    if (!before)
        if (TxbBarItemLink* next = CustDragShownNeighbour(control->GetLink(), 1);
            next && next->GetControl() && !next->GetBeginGroup()) {
            control = next->GetControl();
            before = true;
        }
    win::TRect r{};
    window->GetItemDrawRect(control, r);
    win::HDC dc = win::GetDC(window->GetHandle());
    const int previous = win::SetROP2(dc, win::R2_NOT);
    // Six lines side by side: the outer two span the edge, the next two are a pixel shorter at each end, the
    // middle two two pixels.
    static constexpr int32_t Shortening[6] = {0, 1, 2, 2, 1, 0};
    for (int32_t i = 0; i < 6; ++i) {
        const int32_t cut = Shortening[i];
        if (!vertical) {
            const int32_t x = (before ? r.Left : r.Right - 6) + i;
            win::MoveToEx(dc, x, r.Top + cut, nullptr);
            win::LineTo(dc, x, r.Bottom - cut);
        } else {
            const int32_t y = (before ? r.Top : r.Bottom - 6) + i;
            win::MoveToEx(dc, r.Left + cut, y, nullptr);
            win::LineTo(dc, r.Right - cut, y);
        }
    }
    win::SetROP2(dc, previous ? previous : win::R2_COPYPEN);
    win::ReleaseDC(window->GetHandle(), dc);
}

bool IsUsefulDropPosition(TxbBarItemLink* dragged, TxbBarItemControl* target, bool before, bool ctrl) {
    if (!target)
        return false;
    if (!dragged || ctrl)
        return true;
    TxbBarItemLink* at = target->GetLink();
    if (at == dragged)
        return false;
    if (at->GetLinks() != dragged->GetLinks())
        return true;
    // Right after the link before it, or right before the link after it, is where the link stands already.
    if (at == CustDragShownNeighbour(dragged, -1) && !before && !dragged->GetBeginGroup())
        return false;
    if (at == CustDragShownNeighbour(dragged, 1) && before && !at->GetBeginGroup())
        return false;
    return true;
}

void TxbBarManager::RunCustomizingDrag(TxbBarItem* item, TxbBarItemLink* link) {
    if (!item || FDraggingInCustomize)
        return;
    TCustomizingDrag(this, item, link).Run();
}

void TxbBarManager::SetCustomizing(bool value) {
    if (value == FCustomizing)
        return;
    const TxbCustomizingFormSeam& seam = GetCustomizingFormSeam();
    if (value && seam.CustomizingFormExists && seam.CustomizingFormExists())
        return;
    if (TCustomxbBarControl* active = GetActiveBarControl(); active && active->GetBarManager() == this)
        active->DeactivateAll();
    std::vector<TxbBarControl*> windows;
    for (int32_t i = 0; i < FBars->GetCount(); ++i)
        if (TxbBarControl* window = FBars->GetItem(i)->GetControl())
            windows.push_back(window);
    for (TxbBarControl* window : windows)
        window->DestroyItemControls();
    FCustomizing = value;
    for (int32_t i = 0; i < FBars->GetCount(); ++i)
        FBars->GetItem(i)->GetItemLinks()->RebuildLists();
    for (TxbBarControl* window : windows)
        window->CreateItemControls();
    for (TxbBarItem* item : std::vector<TxbBarItem*>(FItems))
        if (auto* sub = dynamic_cast<TCustomxbBarSubItem*>(item); sub && sub->GetItemLinks())
            sub->GetItemLinks()->RebuildLists();
    for (TxbBarPopupMenu* menu : std::vector<TxbBarPopupMenu*>(FPopupMenus))
        if (menu->GetItemLinks())
            menu->GetItemLinks()->RebuildLists();
    // At run time the customizing form opens with the mode and goes with it.
    NotifyCustomizingForm(seam.CustomizingChanged, this, value);
    for (TxbBarControl* window : windows)
        window->Rebuild();
}

} // namespace bars
