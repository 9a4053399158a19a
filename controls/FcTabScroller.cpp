// The tab control's two small children: the pair of scroll arrows and the close box.
#include "controls/FcTabs.h"

#include "controls/FcThemeServices.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Scope.h"
#include "platform/win/gdi/Edges.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/User.h"

namespace controls {

namespace {

// Draws only the outline. The clear brush keeps Rectangle from filling over the arrow already
// painted inside r. The brush is set back to solid afterwards, so later fills on the same canvas
// are not left hollow.
void OutlineRect(vcl::TCanvas* c, const TRect& r, TColor color) {
    c->GetBrush()->SetStyle(vcl::bsClear);
    c->GetPen()->SetStyle(vcl::psSolid);
    c->GetPen()->SetColor(color);
    c->Rectangle(r);
    c->GetBrush()->SetStyle(vcl::bsSolid);
}

// Theme part id passed with teWindow when the close box is painted with themes; Paint pairs it
// with the states 1, 3 and 4.
constexpr int32_t SmallCloseButtonPart = 19;

} // namespace

// ---- Scroller ------------------------------------------------------------------------------------------

TFcTabScroller::TFcTabScroller(vcl::TComponent* owner) : vcl::TCustomControl(owner) {
    // Default size. With horizontal orientation each arrow gets about half of the 33 pixels (16
    // and 17 in the themed branch of Paint).
    SetBounds(0, 0, 33, 17);
}

void TFcTabScroller::SetFrameColor(TColor value) {
    // SetIfChanged is true only for a new value, so setting the same colour causes no repaint.
    if (vcl::SetIfChanged(FFrameColor, value))
        Invalidate();
}

void TFcTabScroller::SetOrientation(TOrientation value) {
    if (vcl::SetIfChanged(FOrientation, value))
        Invalidate();
}

// Fires OnDownLeftClick only when a handler is assigned.
void TFcTabScroller::DownLeftClick() {
    if (OnDownLeftClick)
        OnDownLeftClick(this);
}

void TFcTabScroller::UpRightClick() {
    if (OnUpRightClick)
        OnUpRightClick(this);
}

// Decides which half a point is in. Horizontal: the middle column belongs to the right half (w=33:
// x>=16). Vertical: the middle row belongs to the upper half (h=17: y<=8).
bool TFcTabScroller::InUpRightHalf(int32_t x, int32_t y) const {
    if (FOrientation == orHorizontal)
        return x >= GetWidth() / 2;
    return y <= GetHeight() / 2;
}

// The half is fixed at press time and stays the pressed half for the whole drag. Capturing the
// mouse makes MouseMove and MouseUp keep arriving when the pointer leaves the control.
void TFcTabScroller::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    vcl::TCustomControl::MouseDown(button, shift, x, y);
    FPressedUpRight = InUpRightHalf(x, y);
    FPressing = true;
    FPressedOver = true;
    Invalidate();
    if (HandleAllocated())
        win::SetCapture(GetHandle());
}

// Does nothing unless a press began here.
void TFcTabScroller::MouseMove(vcl::TShiftState shift, int32_t x, int32_t y) {
    vcl::TCustomControl::MouseMove(shift, x, y);
    if (!FPressing)
        return;
    const bool inside = win::Contains(TRect{0, 0, GetWidth(), GetHeight()}, win::TPoint{x, y});
    // The arrow looks pressed only while the pointer is inside and over the same half that was
    // pressed; moving to the other half releases the look, not the choice.
    const bool over = inside && InUpRightHalf(x, y) == FPressedUpRight;
    if (vcl::SetIfChanged(FPressedOver, over))
        Invalidate();
}

// Capture is released first. A click fires only when the button comes up over the half that was
// pressed; releasing anywhere else only ends the press. Invalidate runs after the click handler
// has scrolled, so the repaint shows the new enabled states.
void TFcTabScroller::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    win::ReleaseCapture();
    FPressing = false;
    if (FPressedOver) {
        FPressedOver = false;
        if (FPressedUpRight)
            UpRightClick();
        else
            DownLeftClick();
        Invalidate();
    }
    vcl::TCustomControl::MouseUp(button, shift, x, y);
}

void TFcTabScroller::Paint() {
    vcl::TCanvas* c = GetCanvas();
    const int32_t w = GetWidth(), h = GetHeight();
    // Which arrow can scroll: back is impossible at the first tab, forward once the last tab is shown.
    bool upRightEnabled = true, downLeftEnabled = true;
    // Without a tab control both arrows stay enabled.
    if (FTabControl) {
        const bool backPossible = FTabControl->GetFirstShownTab() > 0;
        const int32_t last = FTabControl->LastVisibleTab();
        // Forward is possible while the last visible tab is not fully shown. When there are no
        // visible tabs (last = -1), forward is disabled.
        const bool forwardPossible = last >= 0 && !FTabControl->TabShown(last);
        const bool upForward = FTabControl->UpRightScrollsForward();
        // Maps the two directions onto the two arrows, because which arrow means forward depends
        // on the side and the sequence.
        upRightEnabled = upForward ? forwardPossible : backPossible;
        downLeftEnabled = upForward ? backPossible : forwardPossible;
    }
    const bool upPressed = FPressedOver && FPressedUpRight, downPressed = FPressedOver && !FPressedUpRight;
    TThemeServices* themes = GetThemeServices();
    if (themes->ThemesEnabled()) {
        // Offset added to a normal theme detail: disabled (3) wins over pressed (2); otherwise
        // normal (0).
        auto state = [](bool enabled, bool pressed) { return !enabled ? 3 : pressed ? 2 : 0; };
        const win::HDC dc = c->GetHandle();
        if (FOrientation == orVertical) {
            // The halves do not overlap here. With h=17, up covers rows 0..8 (9 rows) and down
            // covers rows 9..16 (8 rows).
            themes->PaintElement(dc, themes->DetailsForSpin(tsDownNormal + state(downLeftEnabled, downPressed)),
                                 {0, h - h / 2, w, h});
            themes->PaintElement(dc, themes->DetailsForSpin(tsUpNormal + state(upRightEnabled, upPressed)),
                                 {0, 0, w, h - h / 2});
        } else {
            themes->PaintElement(dc,
                                 themes->DetailsForSpin(tsDownHorzNormal + state(downLeftEnabled, downPressed)),
                                 {0, 0, w / 2, h});
            themes->PaintElement(dc, themes->DetailsForSpin(tsUpHorzNormal + state(upRightEnabled, upPressed)),
                                 {w / 2, 0, w, h});
        }
        return;
    }
    // The two halves share their middle line.
    TRect down, up;
    // The classic rectangles overlap by one pixel. With w=33, down is 0..17 and up is 16..33, so
    // both outlines draw column 16 as one shared line.
    if (FOrientation == orVertical) {
        down = {0, h - (h / 2 + 1), w, h};
        up = {0, 0, w, h / 2 + 1};
    } else {
        down = {0, 0, w / 2 + 1, h};
        up = {w - (w / 2 + 1), 0, w, h};
    }
    const bool vert = FOrientation == orVertical;
    // Each arrow is painted before its outline so the frame stays on top.
    PaintDirectionArrow(c, down, false, vert ? adDown : adLeft, downPressed, downLeftEnabled);
    OutlineRect(c, down, FFrameColor);
    PaintDirectionArrow(c, up, false, vert ? adUp : adRight, upPressed, upRightEnabled);
    OutlineRect(c, up, FFrameColor);
}

// ---- Close box -----------------------------------------------------------------------------------------

TFcTabCloseButton::TFcTabCloseButton(vcl::TComponent* owner) : vcl::TCustomControl(owner) {
    // Default square size of the close box.
    SetBounds(0, 0, 15, 15);
}

void TFcTabCloseButton::SetFrameColor(TColor value) {
    if (vcl::SetIfChanged(FFrameColor, value))
        Invalidate();
}

void TFcTabCloseButton::CloseClick() {
    if (OnClose)
        OnClose(this);
}

// Any button press shows the pressed look and captures the mouse until MouseUp.
void TFcTabCloseButton::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    vcl::TCustomControl::MouseDown(button, shift, x, y);
    FPressing = true;
    FPressedOver = true;
    Invalidate();
    if (HandleAllocated())
        win::SetCapture(GetHandle());
}

void TFcTabCloseButton::MouseMove(vcl::TShiftState shift, int32_t x, int32_t y) {
    vcl::TCustomControl::MouseMove(shift, x, y);
    if (!FPressing)
        return;
    // The pressed look follows whether the pointer is still inside the box.
    const bool over = win::Contains(TRect{0, 0, GetWidth(), GetHeight()}, win::TPoint{x, y});
    if (vcl::SetIfChanged(FPressedOver, over))
        Invalidate();
}

void TFcTabCloseButton::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int32_t x, int32_t y) {
    win::ReleaseCapture();
    FPressing = false;
    // Captured before clearing, because the clear would lose whether this release counts as a
    // click.
    const bool click = FPressedOver;
    FPressedOver = false;
    if (click)
        Invalidate();
    vcl::TCustomControl::MouseUp(button, shift, x, y);
    // Last: the click may free the active page, the tab control and this button with it.
    if (click)
        CloseClick();
}

void TFcTabCloseButton::Paint() {
    vcl::TCanvas* c = GetCanvas();
    TRect r{0, 0, GetWidth(), GetHeight()};
    // The box is drawn inactive without a tab control or without a selected tab.
    const bool active = FTabControl && FTabControl->GetTabIndex() >= 0;
    TThemeServices* themes = GetThemeServices();
    if (themes->ThemesEnabled()) {
        // Theme state 4 when inactive, 3 while pressed over, 1 otherwise.
        const int32_t state = !active ? 4 : FPressedOver ? 3 : 1;
        themes->PaintElement(c->GetHandle(), {teWindow, SmallCloseButtonPart, state}, r);
        return;
    }
    win::RECT rr{r.Left, r.Top, r.Right, r.Bottom};
    // Without themes, the system caption close glyph is drawn flat, with the pushed and inactive
    // flags, and framed in FFrameColor.
    win::DrawFrameControl(c->GetHandle(), &rr, win::DFC_CAPTION,
                          win::DFCS_CAPTIONCLOSE | win::DFCS_FLAT | (FPressedOver ? win::DFCS_PUSHED : 0) |
                              (active ? 0 : win::DFCS_INACTIVE));
    OutlineRect(c, r, FFrameColor);
}

} // namespace controls
