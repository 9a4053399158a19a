// The up-down control: two arrow buttons that step a position within a range, optionally showing it in
// a buddy window. The parent hears UDN_DELTAPOS (and may refuse the step), then WM_VSCROLL (WM_HSCROLL when
// horizontal) with SB_THUMBPOSITION.
#include "platform/win/gdi/Edges.h"
#include "platform/win/user/controls/ControlSupport.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace win::ctl {

namespace {

// The window property under which this control's UpDownState is kept; UpDownOf reads it and
// WM_NCDESTROY frees it through FreeState.
constexpr const char* UpDownProp = "LoomwickUpDown";
// On a buddy: its own procedure, and the up-down control whose arrow keys it passes on.
constexpr const char* UpDownBuddyProcProp = "LoomwickUpDownBuddyProc";
// A buddy has a single owner slot: hooking it from a second up-down control overwrites it, and
// UpDownUnhookBuddy removes it only while it still names the caller.
constexpr const char* UpDownBuddyOwnerProp = "LoomwickUpDownBuddyOwner";
// The one timer id used for auto-repeat; WM_LBUTTONDOWN arms it and WM_LBUTTONUP,
// WM_CAPTURECHANGED and WM_NCDESTROY kill it.
constexpr uintptr_t UpDownTimer = 1;
// Auto-repeat: the first step waits longer than the ones after it.
constexpr UINT UpDownFirstDelay = 400;
// Holding a button: one step at the press, the next after 400 ms, then one every 100 ms, because
// each WM_TIMER re-arms the timer with this shorter period.
constexpr UINT UpDownRepeat = 100;

// Per-window state. Low and High may come in either order, so every place that bounds Pos first
// takes min(Low, High) and max(Low, High).
struct UpDownState {
    int Low = 100; // the system's default range runs backwards (100 at the bottom, 0 at the top)
    int High = 0;
    // Kept within the range by every setter; it lags behind the buddy's text until UpDownReadBuddy
    // runs, which UpDownStep and UDM_GETPOS do first.
    int Pos = 0;
    // Cleared by the buddy's own WM_NCDESTROY handling in CALLBACK_UpDownBuddy, before the control
    // hears UDM_BUDDYDESTROYED.
    HWND Buddy = nullptr;
    int Pressed = 0; // +1 the up (right) button, -1 the down (left) one, 0 none
};

UpDownState* UpDownOf(HWND hwnd) {
    return State<UpDownState>(hwnd, UpDownProp);
}
bool UpDownHorz(HWND hwnd) {
    return (Style(hwnd) & UDS_HORZ) != 0;
}

// The up (or right) button's rectangle, and the down (or left) one.
TRect UpDownButton(HWND hwnd, int which) {
    TRect r;
    GetClientRect(hwnd, &r);
    if (UpDownHorz(hwnd)) {
        // Horizontal: the right half is up (+1). With a client width of 17, mid is 8, so the down
        // button spans 0..8 and the up button 8..17, taking the odd pixel.
        int mid = r.Left + r.Width() / 2;
        return which > 0 ? TRect{mid, r.Top, r.Right, r.Bottom} : TRect{r.Left, r.Top, mid, r.Bottom};
    }
    // Vertical: the top half is up, the bottom half down; an odd height gives the extra pixel to
    // the down button.
    int mid = r.Top + r.Height() / 2;
    return which > 0 ? TRect{r.Left, r.Top, r.Right, mid} : TRect{r.Left, mid, r.Right, r.Bottom};
}

// Writes Pos into the buddy as decimal text, only when there is a buddy and UDS_SETBUDDYINT is
// set.
void UpDownShowInBuddy(HWND hwnd) {
    UpDownState* s = UpDownOf(hwnd);
    if (s->Buddy && (Style(hwnd) & UDS_SETBUDDYINT)) {
        std::string text = std::to_string(s->Pos);
        // Groups digits in threes unless UDS_NOTHOUSANDS. For -1234567 the digits are "1234567" (7
        // of them); a comma goes before i = 1 and i = 4, where 7 - i is a multiple of 3, giving
        // "-1,234,567". Below 1000 the plain text is kept.
        if (!(Style(hwnd) & UDS_NOTHOUSANDS) && std::abs(s->Pos) >= 1000) {
            std::string digits = std::to_string(std::abs(s->Pos));
            std::string grouped;
            for (size_t i = 0; i < digits.size(); ++i) {
                if (i && (digits.size() - i) % 3 == 0)
                    grouped += ',';
                grouped += digits[i];
            }
            text = (s->Pos < 0 ? "-" : "") + grouped;
        }
        SetWindowText(s->Buddy, text.c_str());
    }
}

// Reads the position back from the buddy's text (the user may have typed there).
void UpDownReadBuddy(HWND hwnd) {
    UpDownState* s = UpDownOf(hwnd);
    if (!s->Buddy || !(Style(hwnd) & UDS_SETBUDDYINT))
        return;
    std::string text;
    // Commas are stripped so that the grouped text UpDownShowInBuddy writes parses back to the
    // same number.
    for (char c : GetWindowTextString(s->Buddy))
        if (c != ',')
            text += c;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // Only a parse that uses the whole text counts: an empty buddy or text such as "12a" leaves
    // Pos unchanged. A number outside the range is clamped, so "250" with a 0..100 range gives Pos
    // 100.
    if (end && end != text.c_str() && *end == 0) {
        int lo = std::min(s->Low, s->High), hi = std::max(s->Low, s->High);
        s->Pos = int(std::clamp<long>(v, lo, hi));
    }
}

// Refreshes Pos from the buddy, offers the step to the parent, then applies it with clamping or
// wrapping, updates the buddy and reports the new position.
void UpDownStep(HWND hwnd, int direction) {
    UpDownState* s = UpDownOf(hwnd);
    UpDownReadBuddy(hwnd);
    // "Up" moves towards High, whichever way the range runs.
    int delta = s->High >= s->Low ? direction : -direction;
    NMUPDOWN nm;
    nm.iPos = s->Pos;
    nm.iDelta = delta;
    // nm.iDelta is read again after the notification, so a parent that lets the step through can
    // also change its size.
    if (Notify(hwnd, UDN_DELTAPOS, &nm.hdr))
        return; // the parent refused
    int lo = std::min(s->Low, s->High), hi = std::max(s->Low, s->High);
    // Summing in 64 bits keeps a large delta from overflowing int. With range 0..10, Pos 9 and
    // delta 3, next is 12: UDS_WRAP jumps to the opposite end (0), otherwise it stops at 10;
    // wrapping does not carry the remainder.
    int64_t next = int64_t(s->Pos) + nm.iDelta;
    if (next > hi)
        next = (Style(hwnd) & UDS_WRAP) ? lo : hi;
    if (next < lo)
        next = (Style(hwnd) & UDS_WRAP) ? hi : lo;
    // A step that lands where it started (at a limit without UDS_WRAP) rewrites nothing and sends
    // no scroll message.
    if (int(next) == s->Pos)
        return;
    s->Pos = int(next);
    UpDownShowInBuddy(hwnd);
    // The new position travels in the high word of wParam, and the control's own handle in lParam.
    if (HWND parent = GetParent(hwnd))
        SendMessage(parent, UpDownHorz(hwnd) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, s->Pos),
                    reinterpret_cast<LPARAM>(hwnd));
}

// The buddy's Up and Down keys step the up-down control (UDS_ARROWKEYS).
LRESULT CALLBACK_UpDownBuddy(HWND buddy, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto proc = reinterpret_cast<WNDPROC>(GetProp(buddy, UpDownBuddyProcProp));
    auto owner = reinterpret_cast<HWND>(GetProp(buddy, UpDownBuddyOwnerProp));
    if (!proc)
        return DefWindowProc(buddy, msg, wParam, lParam);
    // Arrow keys are taken only while the owner still exists and has UDS_ARROWKEYS; a handled key
    // returns 0 and never reaches the buddy's own procedure. Only the pair matching the owner's
    // orientation is taken, so a horizontal control leaves Up and Down to the buddy.
    if (msg == WM_KEYDOWN && owner && IsWindow(owner) && (Style(owner) & UDS_ARROWKEYS)) {
        bool horz = (Style(owner) & UDS_HORZ) != 0;
        int up = horz ? VK_RIGHT : VK_UP, down = horz ? VK_LEFT : VK_DOWN;
        if (wParam == WPARAM(up) || wParam == WPARAM(down)) {
            UpDownStep(owner, wParam == WPARAM(up) ? 1 : -1);
            return 0;
        }
    }
    // Both properties go before the message is passed on, so nothing reads them from a window
    // being destroyed.
    if (msg == WM_NCDESTROY) {
        RemoveProp(buddy, UpDownBuddyProcProp);
        RemoveProp(buddy, UpDownBuddyOwnerProp);
        // The up-down control forgets the window at once and hears of it later, when whoever made the
        // buddy may have made it again.
        if (owner && IsWindow(owner) && UpDownOf(owner)->Buddy == buddy) {
            UpDownOf(owner)->Buddy = nullptr;
            PostMessage(owner, UDM_BUDDYDESTROYED, reinterpret_cast<WPARAM>(buddy), 0);
        }
        // The saved procedure is put back only if this one is still installed, so a procedure
        // installed later on top of it is not cut out of the chain.
        if (GetWindowLong(buddy, GWL_WNDPROC) == reinterpret_cast<LONG_PTR>(&CALLBACK_UpDownBuddy))
            SetWindowLong(buddy, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    }
    return CallWindowProc(proc, buddy, msg, wParam, lParam);
}

// Subclasses a buddy once, using the saved-procedure property as the marker, so hooking the same
// window again never chains this procedure twice; the owner is updated each time.
void UpDownHookBuddy(HWND hwnd, HWND buddy) {
    if (!buddy || !IsWindow(buddy))
        return;
    if (!GetProp(buddy, UpDownBuddyProcProp)) {
        LONG_PTR previous =
            SetWindowLong(buddy, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CALLBACK_UpDownBuddy));
        SetProp(buddy, UpDownBuddyProcProp, reinterpret_cast<HANDLE>(previous));
    }
    SetProp(buddy, UpDownBuddyOwnerProp, reinterpret_cast<HANDLE>(hwnd));
}

// Removes only the owner property and leaves the subclass in place. With no owner,
// CALLBACK_UpDownBuddy passes keys through and still restores the original procedure at
// WM_NCDESTROY.
void UpDownUnhookBuddy(HWND hwnd, HWND buddy) {
    if (buddy && IsWindow(buddy) && GetProp(buddy, UpDownBuddyOwnerProp) == reinterpret_cast<HANDLE>(hwnd))
        RemoveProp(buddy, UpDownBuddyOwnerProp);
}

// Puts the control beside its buddy, which gives up the room.
void UpDownAlign(HWND hwnd) {
    UpDownState* s = UpDownOf(hwnd);
    DWORD style = Style(hwnd);
    // Needs an alignment style and a shared parent, because the buddy's position is converted into
    // that parent's client coordinates and both windows are placed there.
    if (!s->Buddy || !(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) || GetParent(s->Buddy) != GetParent(hwnd))
        return;
    TRect br, mine;
    GetWindowRect(s->Buddy, &br);
    GetWindowRect(hwnd, &mine);
    HWND parent = GetParent(hwnd);
    TPoint tl{br.Left, br.Top};
    if (parent)
        ScreenToClient(parent, &tl);
    // The control keeps its current width, or 16 when it has none yet.
    int w = mine.Width() > 0 ? mine.Width() : 16;
    // A buddy 100 wide beside a 16-wide control shrinks to 84. With UDS_ALIGNRIGHT the control
    // sits at x + 84; otherwise the control takes x and the buddy moves to x + 16. Both take the
    // buddy's height, and a buddy narrower than the control gets width 0.
    int bw = std::max(0, br.Width() - w);
    if (style & UDS_ALIGNRIGHT) {
        SetWindowPos(s->Buddy, nullptr, tl.X, tl.Y, bw, br.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(hwnd, nullptr, tl.X + bw, tl.Y, w, br.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        SetWindowPos(hwnd, nullptr, tl.X, tl.Y, w, br.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(s->Buddy, nullptr, tl.X + w, tl.Y, bw, br.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Draws both halves as scroll-arrow frame controls; the half in Pressed is drawn pushed, and a
// disabled window draws both inactive.
void UpDownPaint(HWND hwnd, HDC dc) {
    UpDownState* s = UpDownOf(hwnd);
    bool enabled = IsWindowEnabled(hwnd);
    for (int which : {1, -1}) {
        TRect b = UpDownButton(hwnd, which);
        UINT kind = UpDownHorz(hwnd) ? (which > 0 ? DFCS_SCROLLRIGHT : DFCS_SCROLLLEFT)
                                     : (which > 0 ? DFCS_SCROLLUP : DFCS_SCROLLDOWN);
        DrawFrameControl(dc, &b, DFC_SCROLL,
                         kind | (s->Pressed == which ? DFCS_PUSHED : 0) | (enabled ? 0 : DFCS_INACTIVE));
    }
}

LRESULT UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        // GW_HWNDPREV gives the window just before this one in Z order. It goes through
        // UDM_SETBUDDY so that hooking, alignment and the buddy's text all apply.
        if (Style(hwnd) & UDS_AUTOBUDDY) {
            HWND prev = GetWindow(hwnd, GW_HWNDPREV);
            if (prev)
                SendMessage(hwnd, UDM_SETBUDDY, reinterpret_cast<WPARAM>(prev), 0);
        }
        break;
    case WM_PAINT: {
        PaintDC dc(hwnd, wParam);
        UpDownPaint(hwnd, dc.Get());
        return 0;
    }
    case WM_ERASEBKGND:
        // The background is never erased because WM_PAINT covers the whole client area with the
        // two button halves, which avoids flicker.
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        TPoint p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        TRect up = UpDownButton(hwnd, 1);
        // Any point outside the up half counts as down. A double-click is handled like a press, so
        // fast clicks still each step.
        int which = win::Contains(up, p) ? 1 : -1;
        UpDownState* s = UpDownOf(hwnd);
        s->Pressed = which;
        // Capture makes the button-up arrive even when released outside the control; the timer is
        // armed only after the immediate first step.
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
        UpDownStep(hwnd, which);
        SetTimer(hwnd, UpDownTimer, UpDownFirstDelay, nullptr);
        return 0;
    }
    case WM_TIMER:
        if (wParam == UpDownTimer) {
            UpDownState* s = UpDownOf(hwnd);
            if (s->Pressed) {
                SetTimer(hwnd, UpDownTimer, UpDownRepeat, nullptr);
                UpDownStep(hwnd, s->Pressed);
            } else {
                // A tick with no button held kills the timer.
                KillTimer(hwnd, UpDownTimer);
            }
            return 0;
        }
        break;
    case WM_LBUTTONUP:
    // Losing capture ends a press like a button-up. Pressed is cleared before ReleaseCapture, so
    // the WM_CAPTURECHANGED that release triggers finds nothing pressed and SB_ENDSCROLL goes out
    // once.
    case WM_CAPTURECHANGED: {
        UpDownState* s = UpDownOf(hwnd);
        if (s->Pressed) {
            s->Pressed = 0;
            KillTimer(hwnd, UpDownTimer);
            if (GetCapture() == hwnd)
                ReleaseCapture();
            InvalidateRect(hwnd, nullptr, FALSE);
            if (HWND parent = GetParent(hwnd))
                SendMessage(parent, UpDownHorz(hwnd) ? WM_HSCROLL : WM_VSCROLL,
                            MAKEWPARAM(SB_ENDSCROLL, s->Pos), reinterpret_cast<LPARAM>(hwnd));
        }
        return 0;
    }
    case WM_KEYDOWN:
        // On the control itself both axes' keys work whatever UDS_HORZ says, unlike the buddy's
        // filtered pair.
        if (Style(hwnd) & UDS_ARROWKEYS) {
            if (wParam == WPARAM(VK_UP) || wParam == WPARAM(VK_RIGHT)) {
                UpDownStep(hwnd, 1);
                return 0;
            }
            if (wParam == WPARAM(VK_DOWN) || wParam == WPARAM(VK_LEFT)) {
                UpDownStep(hwnd, -1);
                return 0;
            }
        }
        break;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        break;
    case UDM_SETRANGE:
    case UDM_SETRANGE32: {
        UpDownState* s = UpDownOf(hwnd);
        if (msg == UDM_SETRANGE) {
            // The 16-bit form packs High in the low word and Low in the high word, each
            // sign-extended: MAKELPARAM(100, 0) gives High 100, Low 0. Pos is clamped to the new
            // range, but the buddy's text is not rewritten here.
            s->High = int16_t(LOWORD(WPARAM(lParam)));
            s->Low = int16_t(HIWORD(WPARAM(lParam)));
        } else {
            s->Low = int(wParam);
            s->High = int(lParam);
        }
        int lo = std::min(s->Low, s->High), hi = std::max(s->Low, s->High);
        s->Pos = std::clamp(s->Pos, lo, hi);
        return 0;
    }
    case UDM_GETRANGE: {
        UpDownState* s = UpDownOf(hwnd);
        // Packs the range the same way UDM_SETRANGE reads it, as 16-bit halves.
        return MAKELRESULT(s->High, s->Low);
    }
    case UDM_GETRANGE32: {
        UpDownState* s = UpDownOf(hwnd);
        // Either pointer may be null; only the non-null ones are filled.
        if (wParam)
            *reinterpret_cast<int*>(wParam) = s->Low;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = s->High;
        return 0;
    }
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        UpDownState* s = UpDownOf(hwnd);
        int old = s->Pos;
        int lo = std::min(s->Low, s->High), hi = std::max(s->Low, s->High);
        // Returns the previous Pos. The 16-bit form sign-extends the low word of lParam; the
        // parent gets no notification, only the buddy's text changes.
        s->Pos = std::clamp(msg == UDM_SETPOS ? int(int16_t(LOWORD(WPARAM(lParam)))) : int(lParam), lo, hi);
        UpDownShowInBuddy(hwnd);
        return old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32:
        // The buddy is read first so that text the user typed counts. UDM_GETPOS puts Pos in the
        // low word with a zero high word.
        UpDownReadBuddy(hwnd);
        return msg == UDM_GETPOS ? MAKELRESULT(UpDownOf(hwnd)->Pos, 0) : UpDownOf(hwnd)->Pos;
    case UDM_SETBUDDY: {
        UpDownState* s = UpDownOf(hwnd);
        HWND old = s->Buddy;
        // The old buddy is released before the new one is hooked, then the control aligns itself
        // to it and writes Pos into it. A null wParam just drops the buddy; the old one is
        // returned.
        UpDownUnhookBuddy(hwnd, old);
        s->Buddy = reinterpret_cast<HWND>(wParam);
        UpDownHookBuddy(hwnd, s->Buddy);
        UpDownAlign(hwnd);
        UpDownShowInBuddy(hwnd);
        return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(UpDownOf(hwnd)->Buddy);
    case WM_NCDESTROY:
        // Releases the buddy's owner slot, stops auto-repeat and frees the state, then still falls
        // through to DefWindowProc.
        UpDownUnhookBuddy(hwnd, UpDownOf(hwnd)->Buddy);
        KillTimer(hwnd, UpDownTimer);
        FreeState<UpDownState>(hwnd, UpDownProp);
        break;
    default:
        break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace

void RegisterUpDownClass() {
    // CS_HREDRAW | CS_VREDRAW repaint the whole window on resize, since both button halves depend
    // on the client size.
    RegisterControlClass(UPDOWN_CLASS, WithContextMenu<UpDownProc>, CS_HREDRAW | CS_VREDRAW);
}

} // namespace win::ctl
