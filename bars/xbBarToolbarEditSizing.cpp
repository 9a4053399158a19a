// Sizing an edit item while customizing: the strips at the edges of the selected edit item show the sizing
// cursor, a press there captures the mouse, and dragging shows the new width as a frame inverted on the screen
// until the button goes up and the width is stored in the item's link.
#include "bars/xbBarToolbar.h"

#include "bars/xbBarCommon.h"
#include "bars/xbBarEdit.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarUtils.h"
#include "bars/xbBars.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Scope.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Cursors.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"
#include "platform/win/user/WindowStyles.h"

namespace bars {

namespace {

// How far in from each end of the item the sizing cursor shows.
constexpr int32_t EditSizingStrip = 7;
// The thickness of the feedback frame.
constexpr int32_t EditSizingFrame = 2;

win::TPoint CursorClientPoint(vcl::TWinControl* window) {
    win::TPoint p{0, 0};
    win::GetCursorPos(&p);
    win::ScreenToClient(window->GetHandle(), &p);
    return p;
}

} // namespace

TxbBarEditControl* TxbBarControl::GetEditSizingControl() {
    if (!IsCustomizing() || IsVertical())
        return nullptr;
    auto* control = dynamic_cast<TxbBarEditControl*>(GetSelectedControl());
    return control && OwnsItemControl(control) && control->GetLink() ? control : nullptr;
}

void TxbBarControl::WMSetCursor(vcl::TMessage& message) {
    // A captured mouse keeps the edge of a sizing in progress; a child window's cursor is the child's.
    if (win::GetCapture() || !HandleAllocated() || reinterpret_cast<win::HWND>(message.WParam) != GetHandle()) {
        TCustomxbBarControl::WndProc(message);
        return;
    }
    FEditSizing = false;
    if (TxbBarEditControl* control = GetEditSizingControl()) {
        const win::TPoint p = CursorClientPoint(this);
        const win::TRect r = GetItemRect(control);
        if (p.Y >= r.Top && p.Y < r.Bottom) {
            FEditSizingSide = p.X >= r.Left + EditSizingStrip;
            FEditSizing = (p.X >= r.Left && !FEditSizingSide) || (p.X >= r.Right - EditSizingStrip && p.X < r.Right);
        }
    }
    if (FEditSizing) {
        win::SetCursor(vcl::CursorHandle(crxbBarEditSizing));
        message.Result = 1;
        return;
    }
    // Outside a bar drag, a movable bar shows the move cursor over its grip and the arrow over its items; the
    // frame of a floating bar keeps its sizing cursors.
    const win::TPoint p = CursorClientPoint(this);
    const bool grip = FBar && FBar->CanMove() && win::Contains(GetNCExcludeRect(), p);
    const bool screenCursor = vcl::Screen && vcl::Screen->GetCursor() != vcl::crDefault;
    if (FMoving || screenCursor || (!grip && win::LOWORD(win::WPARAM(message.LParam)) != win::HTCLIENT)) {
        TCustomxbBarControl::WndProc(message);
        return;
    }
    win::SetCursor(vcl::CursorHandle(grip ? vcl::crSizeAll : vcl::crDefault));
    message.Result = 1;
}

int32_t TxbBarControl::EditSizingWidthAt(TxbBarEditControl* control, const win::TPoint& p) {
    const win::TRect r = GetItemRect(control);
    int32_t width = (FEditSizingSide ? p.X - r.Left : r.Right - p.X) - control->GetCaptionWidth();
    CheckMinEditWidth(width);
    return width;
}

void TxbBarControl::InvertEditSizingFrame(TxbBarEditControl* control) {
    win::TRect r = GetItemScreenRect(control);
    const int32_t length = control->GetCaptionWidth() + FEditSizingWidth;
    if (FEditSizingSide)
        r.Right = r.Left + length;
    else
        r.Left = r.Right - length;
    // The screen of this window system shows the windows' own surfaces: the frame is inverted on the whole
    // top-level window holding the bar, over its child windows, so that it may reach beyond the bar.
    const win::HWND root = win::GetAncestor(GetHandle(), win::GA_ROOT);
    win::TRect origin{};
    if (!root || !win::GetWindowRect(root, &origin))
        return;
    win::HDC dc = win::GetDCEx(root, nullptr, win::DCX_WINDOW | win::DCX_CACHE);
    if (!dc)
        return;
    const int32_t x = r.Left - origin.Left, y = r.Top - origin.Top;
    const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top, f = EditSizingFrame;
    win::PatBlt(dc, x, y, w, f, win::DSTINVERT);
    win::PatBlt(dc, x, y + h - f, w, f, win::DSTINVERT);
    win::PatBlt(dc, x, y + f, f, h - 2 * f, win::DSTINVERT);
    win::PatBlt(dc, x + w - f, y + f, f, h - 2 * f, win::DSTINVERT);
    win::ReleaseDC(root, dc);
}

void TxbBarControl::TrackEditSizing(const win::TPoint& p) {
    TxbBarEditControl* control = GetEditSizingControl();
    if (!control)
        return;
    const int32_t width = EditSizingWidthAt(control, p);
    if (width == FEditSizingWidth)
        return;
    // The previous frame goes; before the first one the item is drawn afresh, so that the frame is inverted
    // over what the item shows now.
    if (FEditSizingWidth >= 0)
        InvertEditSizingFrame(control);
    else
        RepaintItemControl(control);
    FEditSizingWidth = width;
    InvertEditSizingFrame(control);
}

void TxbBarControl::EndEditSizing(bool apply) {
    if (!FEditSizing)
        return;
    const vcl::TAliveWatch me = AliveWatch();
    FEditSizing = false;
    const int32_t width = FEditSizingWidth;
    TxbBarEditControl* control = GetEditSizingControl();
    if (control && width >= 0)
        InvertEditSizingFrame(control);
    FEditSizingWidth = -1;
    // Releasing the capture comes back here through WM_CAPTURECHANGED, which finds the sizing over.
    if (HandleAllocated() && win::GetCapture() == GetHandle())
        win::ReleaseCapture();
    if (!me.Alive() || !control || control != GetEditSizingControl())
        return;
    TxbBarItemLink* link = control->GetLink();
    if (apply && width >= 0 && width != link->GetWidth())
        link->SetUserWidth(width);
    else
        RepaintItemControl(control);
}

} // namespace bars
