// Menu animations: unfold and slide are drawn on the GUI thread, one step per 16 ms timer tick, from an
// image of the fully painted menu taken when the window is made; the system's fade goes through
// AnimateWindow. One menu animates at a time: a new animation first finishes the running one, and input
// reaching the animated menu finishes it at once (WaitForAnimation).
#include "bars/xbBarSubMenu.h"

#include "bars/xbBarCommon.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarUtils.h"
#include "lookandfeel/lkClasses.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/Scope.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"

#include <algorithm>

namespace bars {

namespace {

// The state of the one running animation; PrepareMenuAnimation resets all of it before filling it
// in, and FinishAnimation clears Menu, Timer and the image.
struct TMenuAnimation {
    TxbBarSubMenuControl* Menu = nullptr;
    // Taken with Menu: the menu may be freed while it animates.
    vcl::TAliveWatch MenuWatch;
    // The id SetTimer returns for a timer with no window; 0 means no timer is running.
    uintptr_t Timer = 0;
    // Where the window stands when the animation is prepared; each step is placed relative to it,
    // and FinishAnimation puts the window back there at full size.
    int32_t FinalLeft = 0, FinalTop = 0;
    int32_t Width = 0, Height = 0;         // the client size W and H
    int32_t NcWidth = 0, NcHeight = 0;     // window size less client size
    // Which edge stays fixed: with FromRight the right edge stays at FinalLeft + Width, with
    // FromBottom the bottom edge stays at FinalTop + Height.
    bool FromRight = false, FromBottom = false;
    TxbBarMenuAnimations Kind = maNone;
    // For unfold, Offset is H - W and the smaller side gives T; for slide, T is H and Offset is 0.
    int32_t Offset = 0, Total = 0, Step = 8; // D, T and S
    int32_t Steps = 0, Done = 0;
    win::HDC MemDC = nullptr;
    win::HBITMAP Bitmap = nullptr;
    win::HGDIOBJ OldBitmap = nullptr;
};

TMenuAnimation GAnimation;

void FinishAnimation();

// Draws step k: the window grows from the edge it opens from, and shows the part of the image that slides
// out of that edge.
void DrawStep(int32_t k) {
    TMenuAnimation& a = GAnimation;
    TxbBarSubMenuControl* menu = a.Menu;
    if (!menu || !menu->HandleAllocated())
        return;
    int32_t w = a.Width, h = a.Height;
    if (a.Kind == maUnfold) {
        // Wider than tall, so Offset is negative and the width leads by -Offset. Example W=100,
        // H=60: Offset -40, T=60, S=8, 7 steps; step 1 is 48 by 8, step 7 is 96 by 56.
        if (a.Offset < 0) {
            h = k * a.Step;
            w = k * a.Step - a.Offset;
        } else {
            w = k * a.Step;
            h = a.Offset + k * a.Step;
        }
    } else {
        // Slide only grows the height; w keeps the full width.
        h = k * a.Step;
    }
    // Clamped because the width or height that leads by Offset can pass the full size before the
    // last step.
    w = std::min(w, a.Width);
    h = std::min(h, a.Height);
    const int32_t left = a.FromRight ? a.FinalLeft + a.Width - w : a.FinalLeft;
    const int32_t top = a.FromBottom ? a.FinalTop + a.Height - h : a.FinalTop;
    win::SetWindowPos(menu->GetHandle(), nullptr, left, top, w + a.NcWidth, h + a.NcHeight,
                      win::SWP_SHOWWINDOW | win::SWP_NOACTIVATE | win::SWP_NOZORDER);
    // A window anchored at the top shows the bottom h rows of the image, so the contents seem to
    // come out of the top edge; one anchored at the bottom shows the top rows.
    const int32_t srcY = a.FromBottom ? 0 : a.Height - h;
    const int32_t srcX = (!a.FromBottom && a.FromRight) ? a.Width - w : 0;
    win::HDC dc = win::GetDC(menu->GetHandle());
    win::HPALETTE oldPalette = nullptr;
    // The menu's palette is selected and realized before the copy, and the old one is put back
    // afterwards.
    if (menu->GetRarelyUsedPalette()) {
        oldPalette = win::SelectPalette(dc, menu->GetRarelyUsedPalette(), false);
        win::RealizePalette(dc);
    }
    win::BitBlt(dc, 0, 0, w, h, a.MemDC, srcX, srcY, win::SRCCOPY);
    if (oldPalette)
        win::SelectPalette(dc, oldPalette, false);
    win::ReleaseDC(menu->GetHandle(), dc);
}

void AnimationTimerProc(win::HWND, win::UINT, uintptr_t, win::DWORD) {
    TMenuAnimation& a = GAnimation;
    // The menu was freed, so only the timer and the image are released; FinishAnimation does not
    // touch the menu then.
    if (!a.MenuWatch) {
        FinishAnimation();
        return;
    }
    // Tick n draws step n, and the tick that reaches Steps also finishes. With Steps=7, tick 7
    // draws step 7 and then FinishAnimation shows the full size.
    ++a.Done;
    if (a.Done <= a.Steps)
        DrawStep(a.Done);
    if (a.Done >= a.Steps)
        FinishAnimation();
}

void FinishAnimation() {
    TMenuAnimation& a = GAnimation;
    if (a.Timer)
        win::KillTimer(nullptr, a.Timer);
    a.Timer = 0;
    if (a.MemDC) {
        win::SelectObject(a.MemDC, a.OldBitmap);
        win::DeleteObject(a.Bitmap);
        win::DeleteDC(a.MemDC);
    }
    a.MemDC = nullptr;
    a.Bitmap = nullptr;
    a.OldBitmap = nullptr;
    TxbBarSubMenuControl* menu = a.Menu;
    // Menu is cleared before any call on the menu, so GetAnimatedMenu returns null during those
    // calls and a nested WaitForAnimation does nothing.
    const vcl::TAliveWatch menuAlive = std::move(a.MenuWatch);
    a.Menu = nullptr;
    a.MenuWatch = {};
    if (!menuAlive)
        return;
    menu->SetAnimate(false);
    if (menu->IsDestroyingControls() || !menu->HandleAllocated())
        return;
    // The last drawn step can be smaller than the client area because Steps = T / S drops the
    // remainder; this restores the full size and repaints the frame and the contents.
    win::SetWindowPos(menu->GetHandle(), nullptr, a.FinalLeft, a.FinalTop, a.Width + a.NcWidth, a.Height + a.NcHeight,
                      win::SWP_SHOWWINDOW | win::SWP_FRAMECHANGED | win::SWP_NOACTIVATE | win::SWP_NOZORDER);
    win::RedrawWindow(menu->GetHandle(), nullptr, nullptr,
                      win::RDW_INVALIDATE | win::RDW_FRAME | win::RDW_UPDATENOW | win::RDW_ALLCHILDREN);
}

} // namespace

TxbBarSubMenuControl* GetAnimatedMenu() { return GAnimation.Menu; }

// Acts only for the menu that is animating now; the pending paint messages are then dispatched so
// the menu appears complete at once.
void WaitForAnimation(TxbBarSubMenuControl* menu) {
    if (!menu || menu != GAnimation.Menu)
        return;
    FinishAnimation();
    DispatchPaintMessages();
}

void PrepareMenuAnimation(TxbBarSubMenuControl* menu) {
    if (!menu || !menu->HandleAllocated())
        return;
    // One menu animates at a time.
    if (GAnimation.Menu)
        WaitForAnimation(GAnimation.Menu);
    TMenuAnimation& a = GAnimation;
    a = TMenuAnimation{};
    win::TRect window{}, client{};
    win::GetWindowRect(menu->GetHandle(), &window);
    win::GetClientRect(menu->GetHandle(), &client);
    a.FinalLeft = window.Left;
    a.FinalTop = window.Top;
    a.Width = client.Width();
    a.Height = client.Height();
    a.NcWidth = window.Width() - a.Width;
    a.NcHeight = window.Height() - a.Height;
    // A menu whose direction and flipped flag agree is anchored on its right or bottom edge.
    const bool prefersRight = menu->GetHorizontalDirection(), prefersDown = menu->GetVerticalDirection();
    a.FromRight = prefersRight == menu->GetFlippedHorizontally();
    a.FromBottom = prefersDown == menu->GetFlippedVertically();
    a.Kind = menu->GetAnimationKind();
    if (a.Kind == maUnfold) {
        // Example unfold, W=120, H=200: Offset 80, T=120, S=8, 15 steps. Example slide, H=200:
        // S=17, 11 steps.
        a.Offset = a.Height - a.Width;
        a.Total = a.Offset <= 0 ? a.Height : a.Width;
        a.Step = 8;
    } else {
        a.Offset = 0;
        a.Total = a.Height;
        a.Step = 17;
    }
    a.Steps = a.Total / a.Step;

    // The whole menu is painted once into the image the steps copy from.
    win::HDC screen = win::GetDC(nullptr);
    a.MemDC = win::CreateCompatibleDC(screen);
    // At least 1 by 1, so an empty client area still gets a bitmap.
    a.Bitmap = win::CreateCompatibleBitmap(screen, std::max(a.Width, 1), std::max(a.Height, 1));
    win::ReleaseDC(nullptr, screen);
    a.OldBitmap = win::SelectObject(a.MemDC, a.Bitmap);
    menu->SetAnimate(false);
    // The image is painted with the animate flag off, and the flag is set again afterwards.
    menu->PaintTo(a.MemDC);
    menu->SetAnimate(true);
    a.Menu = menu;
    a.MenuWatch = menu->AliveWatch();
    // Example: a slide menu 16 pixels high gives 16 / 17 = 0 steps, so it is shown at full size at
    // once with no timer.
    if (a.Steps <= 0) {
        // Smaller than one step: shown at once.
        FinishAnimation();
        return;
    }
    a.Timer = win::SetTimer(nullptr, 0, MenuAnimationTick, AnimationTimerProc);
}

void ShowSubMenu(TxbBarSubMenuControl* menu) {
    if (!menu)
        return;
    // DoPopup may free the menu, so the watch is checked after it and again after the window is
    // made.
    const vcl::TAliveWatch menuAlive = menu->AliveWatch();
    menu->DoPopup();
    if (!menuAlive)
        return;
    TxbBarManager* manager = menu->GetBarManager();
    TCustomxbBarControl* root = menu->GetRootBarControl();
    // A menu whose root is a toolbar uses that toolbar's manager to choose the animation kind.
    if (root && root->IsToolbar() && root->GetBarManager())
        manager = root->GetBarManager();
    TxbBarMenuAnimations kind = manager ? manager->GetMenuAnimations() : maNone;
    if (kind == maRandom) {
        const int32_t draw = vcl::Random(100);
        // A random draw from 0 to 99: up to 32 gives unfold, 33 to 65 gives slide, 66 and above
        // gives fade.
        kind = draw < 33 ? maUnfold : draw < 66 ? maSlide : maFade;
    }
    menu->SetAnimationKind(kind);
    const bool hasLinks = menu->GetItemLinks() && menu->GetItemLinks()->GetVisibleItemCount() > 0;
    const bool customizing = menu->GetBarManager() && menu->GetBarManager()->IsCustomizing();
    // Only unfold and slide use the timer, and only for a menu with visible entries while not
    // customizing; fade never does.
    if (!(menu->GetAnimate() && kind != maNone && kind != maFade && hasLinks && !customizing))
        menu->SetAnimate(false);
    menu->HandleNeeded();
    if (!menuAlive || !menu->HandleAllocated())
        return;
    // Fade is handed to the system and the function returns; paints already queued are dispatched
    // first.
    if (kind == maFade && AnimateWindowProc && !IsWin9x) {
        DispatchPaintMessages();
        if (menuAlive && menu->HandleAllocated())
            win::AnimateWindow(menu->GetHandle(), 150, win::AW_BLEND);
        return;
    }
    win::UINT flags = win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE;
    // A menu whose stepped animation has started is shown by the timer steps, so it is not shown
    // here.
    if (!(menu->GetAnimate() && GetAnimatedMenu() == menu))
        flags |= win::SWP_SHOWWINDOW;
    win::SetWindowPos(menu->GetHandle(), nullptr, 0, 0, 0, 0, flags);
    DispatchPaintMessages();
}

} // namespace bars
