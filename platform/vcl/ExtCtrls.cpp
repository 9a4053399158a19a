/*
 * Implements the extended controls: a timer driven by the window system's timer callback, a panel
 * and a bevel that draw sunken or raised edges, a geometric shape, an image that places its
 * picture stretched, proportional or centred, a paint box that hands painting to its OnPaint
 * handler, and a scroll box. Timers share two function-local tables: one maps each running system
 * timer id to its TTimer for the callback, the other holds every existing TTimer so the callback
 * can tell whether a handler freed its own timer. The scroll box scrolls by moving its children
 * with SetBounds. Each TControlScrollBar keeps its position, range and margin and calls back into
 * its owner's UpdateScrollBars or ScrollTo when they change. UpdateScrollBars recomputes the
 * ranges from the children and pushes them to the window's own scroll bars.
 */
#include "platform/vcl/ExtCtrls.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Picture.h"
#include "platform/vcl/Scope.h"
#include "platform/win/gdi/DrawText.h"
#include "platform/win/gdi/Edges.h"
#include "platform/win/user/Backend.h"
#include "platform/win/user/ScrollBars.h"
#include "platform/win/user/User.h"

#include <algorithm>
#include <map>
#include <set>

namespace vcl {

namespace {

// Running timers by the window system's timer id.
std::map<uintptr_t, TTimer*>& ExtCtrlsTimers() {
    // Entries are added only by UpdateTimer after SetTimer succeeds and removed when that timer is
    // killed, so an id found here always belongs to a running timer.
    static std::map<uintptr_t, TTimer*> timers;
    return timers;
}

// Every timer that exists, running or not.
std::set<TTimer*>& ExtCtrlsLiveTimers() {
    // Filled by the constructor and emptied by the destructor, so membership tells whether a
    // pointer still names a live timer.
    static std::set<TTimer*> timers;
    return timers;
}

// SetTimer is called with no window, so the id alone finds the timer. An id missing from the table
// belongs to a timer killed after its tick was queued, and is ignored.
void ExtCtrlsTimerProc(win::HWND, win::UINT, uintptr_t id, win::DWORD) {
    auto it = ExtCtrlsTimers().find(id);
    if (it == ExtCtrlsTimers().end())
        return;
    // The handler may stop, restart or free the timer, which changes the table: the iterator is not kept.
    TTimer* timer = it->second;
    // StallError passes through untouched and EAbort is dropped silently. Any other std::exception
    // goes to the application's handler, or propagates when there is no Application.
    try {
        timer->Timer();
    } catch (const win::StallError&) {
        throw;
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        if (!Application)
            throw;
        // A timer freed by its handler is no longer the sender.
        Application->HandleException(ExtCtrlsLiveTimers().count(timer) ? timer : nullptr, e);
    }
}

} // namespace

TTimer::TTimer(TComponent* owner) : TComponent(owner) { ExtCtrlsLiveTimers().insert(this); }

// FEnabled is cleared first, so UpdateTimer only kills the system timer and never starts a new one
// for an object being destroyed.
TTimer::~TTimer() {
    ExtCtrlsLiveTimers().erase(this);
    FEnabled = false;
    UpdateTimer();
}

// Every call kills the current system timer before starting a new one, so any change restarts the
// count. With an interval of 1000 changed 600 ms after the last tick, the next tick comes 1000 ms
// after the change.
void TTimer::UpdateTimer() {
    if (FTimerId) {
        win::KillTimer(nullptr, FTimerId);
        ExtCtrlsTimers().erase(FTimerId);
        FTimerId = 0;
    }
    // An interval of 0 or a missing handler leaves FTimerId at 0, so such a timer holds no system
    // timer at all.
    if (FEnabled && FInterval != 0 && FOnTimer) {
        FTimerId = win::SetTimer(nullptr, 0, FInterval, ExtCtrlsTimerProc);
        // SetTimer returns 0 on failure. FTimerId then stays 0, so a later UpdateTimer has nothing
        // to kill.
        if (!FTimerId)
            throw EOutOfResources("Not enough timers available");
        ExtCtrlsTimers()[FTimerId] = this;
    }
}

void TTimer::SetEnabled(bool value) {
    if (SetIfChanged(FEnabled, value))
        UpdateTimer();
}

void TTimer::SetInterval(uint32_t value) {
    if (SetIfChanged(FInterval, value))
        UpdateTimer();
}

// No comparison is made, so assigning a handler, even the same one, always restarts the count.
void TTimer::SetOnTimer(TNotifyEvent value) {
    FOnTimer = std::move(value);
    UpdateTimer();
}

// Timer can also be called directly; it fires only while the timer is enabled and has a handler.
void TTimer::Timer() {
    if (FEnabled && FOnTimer) {
        // A copy: the handler may replace itself or free the timer.
        TNotifyEvent handler = FOnTimer;
        handler(this);
    }
}

// ---- TCustomPanel --------------------------------------------------------------------------------------

namespace {

// Draws a bevel of the cut's kind inside rect and shrinks rect by its width.
void ExtCtrlsBevel(win::HDC dc, TRect& rect, TBevelCut cut, int32_t width) {
    // bvNone neither draws nor shrinks the rectangle, matching AdjustClientRect, which adds no
    // inset for it.
    if (cut == bvNone)
        return;
    // Each pass draws a one-pixel edge and moves in one pixel, so width 2 on {0,0,100,40} draws
    // two nested edges and leaves {2,2,98,38}. bvSpace moves in without drawing and leaves a blank
    // strip.
    for (int32_t i = 0; i < width; ++i) {
        if (cut != bvSpace) {
            win::UINT edge = cut == bvLowered ? win::BDR_SUNKENOUTER : win::BDR_RAISEDINNER;
            TRect r = rect;
            win::DrawEdge(dc, &r, edge, win::BF_RECT);
        }
        rect = {rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1};
    }
}

} // namespace

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
    FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption,
                                  csOpaque,          csDoubleClicks, csReplicatable};
    FWidth = 185;
    FHeight = 41;
    FColor = clBtnFace;
}

// When FFullRepaint is false, the horizontal and vertical redraw class styles are cleared. When it
// is true, the mask is all ones and the inherited styles stay.
void TCustomPanel::CreateParams(TCreateParams& p) {
    TCustomControl::CreateParams(p);
    if (FBorderStyle == bsSingle)
        p.ExStyle |= win::WS_EX_CLIENTEDGE;
    // Resizing repaints the whole panel so that its bevel and caption stay right.
    p.WindowClassStyle &= ~win::UINT(FFullRepaint ? 0 : (win::CS_HREDRAW | win::CS_VREDRAW));
}

// The inset is the same amount Paint uses up, so aligned children sit inside the bevels. Border 2
// with both bevels raised at width 1 insets by 4, so a 185x41 panel leaves 177x33.
void TCustomPanel::AdjustClientRect(TRect& rect) {
    TCustomControl::AdjustClientRect(rect);
    int32_t inset = FBorderWidth;
    if (FBevelOuter != bvNone)
        inset += FBevelWidth;
    if (FBevelInner != bvNone)
        inset += FBevelWidth;
    rect = {rect.Left + inset, rect.Top + inset, rect.Right - inset, rect.Bottom - inset};
}

// Paint follows AdjustClientRect's order: fill, outer bevel, border gap, inner bevel. The caption
// is then drawn on one line, vertically centred in what remains.
void TCustomPanel::Paint() {
    TCanvas* c = GetCanvas();
    TRect r = GetClientRect();
    c->GetBrush()->SetColor(FColor);
    c->FillRect(r);
    win::HDC dc = c->GetHandle();
    ExtCtrlsBevel(dc, r, FBevelOuter, FBevelWidth);
    r = {r.Left + FBorderWidth, r.Top + FBorderWidth, r.Right - FBorderWidth, r.Bottom - FBorderWidth};
    ExtCtrlsBevel(dc, r, FBevelInner, FBevelWidth);
    std::string text = GetCaption();
    if (text.empty())
        return;
    // The font is given to the canvas and also selected into the raw DC, because DrawText below
    // works on the handle directly.
    c->SetFont(FFont.get());
    win::SelectObject(dc, FFont->GetHandle());
    win::SetBkMode(dc, win::TRANSPARENT);
    // A disabled panel draws its caption in clGrayText whatever its font colour.
    win::SetTextColor(dc, win::COLORREF(ColorToRGB(GetEnabled() ? FFont->GetColor() : TColor(clGrayText))));
    win::UINT align = FAlignment == taLeftJustify    ? win::DT_LEFT
                      : FAlignment == taRightJustify ? win::DT_RIGHT
                                                     : win::DT_CENTER;
    win::DrawText(dc, text.c_str(), -1, &r, align | win::DT_VCENTER | win::DT_SINGLELINE);
}

// Bevels change the client inset, so children are realigned as well as repainted.
void TCustomPanel::SetBevelOuter(TBevelCut value) {
    if (!SetIfChanged(FBevelOuter, value))
        return;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut value) {
    if (!SetIfChanged(FBevelInner, value))
        return;
    Realign();
    Invalidate();
}

// Widths below 1 are ignored, so a bevel that is shown is always at least one pixel wide.
void TCustomPanel::SetBevelWidth(int32_t value) {
    if (value == FBevelWidth || value < 1)
        return;
    FBevelWidth = value;
    Realign();
    Invalidate();
}

// A border width of 0 is allowed; negative widths are ignored.
void TCustomPanel::SetBorderWidth(int32_t value) {
    if (value == FBorderWidth || value < 0)
        return;
    FBorderWidth = value;
    Realign();
    Invalidate();
}

// The border is the WS_EX_CLIENTEDGE window style set in CreateParams, so it only takes effect on
// a new window.
void TCustomPanel::SetBorderStyle(TBorderStyle value) {
    if (SetIfChanged(FBorderStyle, value))
        RecreateWnd();
}

void TCustomPanel::SetAlignment(TAlignment value) {
    if (SetIfChanged(FAlignment, value))
        Invalidate();
}

// Caption, font and colour are all drawn by Paint, so the base handling runs first and the panel
// is then repainted.
void TCustomPanel::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
    case CM_COLORCHANGED:
        TCustomControl::Dispatch(m);
        Invalidate();
        return;
    default:
        TCustomControl::Dispatch(m);
    }
}

// ---- TBevel --------------------------------------------------------------------------------------------

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) {
    FControlStyle.Include(csReplicatable);
    FWidth = 50;
    FHeight = 50;
}

void TBevel::SetShape(TBevelShape value) {
    if (SetIfChanged(FShape, value))
        Invalidate();
}

void TBevel::SetStyle(TBevelStyle value) {
    if (SetIfChanged(FStyle, value))
        Invalidate();
}

// Edges are drawn in the control's own rectangle from 0,0. Each line shape uses a two-pixel strip
// along its side. The bottom and right lines draw the strip's top or left edge, so they look like
// the top and left lines moved over. bsSpacer draws nothing.
void TBevel::Paint() {
    win::HDC dc = GetCanvas()->GetHandle();
    TRect r{0, 0, FWidth, FHeight};
    bool lowered = FStyle == bsLowered;
    switch (FShape) {
    case bsBox:
        win::DrawEdge(dc, &r, lowered ? win::BDR_SUNKENOUTER : win::BDR_RAISEDINNER, win::BF_RECT);
        break;
    case bsFrame:
        win::DrawEdge(dc, &r, lowered ? win::EDGE_ETCHED : win::EDGE_BUMP, win::BF_RECT);
        break;
    case bsTopLine:
        r.Bottom = r.Top + 2;
        win::DrawEdge(dc, &r, lowered ? win::EDGE_ETCHED : win::EDGE_BUMP, win::BF_TOP);
        break;
    case bsBottomLine:
        r.Top = r.Bottom - 2;
        win::DrawEdge(dc, &r, lowered ? win::EDGE_ETCHED : win::EDGE_BUMP, win::BF_TOP);
        break;
    case bsLeftLine:
        r.Right = r.Left + 2;
        win::DrawEdge(dc, &r, lowered ? win::EDGE_ETCHED : win::EDGE_BUMP, win::BF_LEFT);
        break;
    case bsRightLine:
        r.Left = r.Right - 2;
        win::DrawEdge(dc, &r, lowered ? win::EDGE_ETCHED : win::EDGE_BUMP, win::BF_LEFT);
        break;
    case bsSpacer:
        break;
    }
}

// ---- TShape --------------------------------------------------------------------------------------------

TShape::TShape(TComponent* owner)
    : TGraphicControl(owner), FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TPen>()) {
    FControlStyle.Include(csReplicatable);
    FWidth = 65;
    FHeight = 65;
    // Any change to the pen or brush repaints the shape.
    FBrush->OnChange = [this](TObject*) { Invalidate(); };
    FPen->OnChange = [this](TObject*) { Invalidate(); };
}

// The handlers capture this. They are cleared before the members are destroyed, so no change made
// then reaches a control that is going away.
TShape::~TShape() {
    FBrush->OnChange = nullptr;
    FPen->OnChange = nullptr;
}

void TShape::SetShape(TShapeType value) {
    if (SetIfChanged(FShape, value))
        Invalidate();
}

void TShape::Paint() {
    TCanvas* c = GetCanvas();
    c->SetPen(FPen.get());
    c->SetBrush(FBrush.get());
    // The pen's width stays inside the control.
    int32_t pw = FPen->GetWidth();
    // The pen is centred on the outline, so the figure is inset by half the pen's width. In a
    // 65x65 control, pen 1 gives Rectangle(0,0,65,65), and pen 4 gives x=2, w=62, so 2..64. A pen
    // of width 0 gives w=64.
    int32_t x = pw / 2, y = pw / 2;
    int32_t w = FWidth - pw + 1, h = FHeight - pw + 1;
    if (pw == 0) {
        --w;
        --h;
    }
    // Square shapes take the shorter side and centre along the longer one: w=100 and h=40 give
    // side 40 and x moved right by 30.
    if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
        int32_t side = std::min(w, h);
        x += (w - side) / 2;
        y += (h - side) / 2;
        w = h = side;
    }
    switch (FShape) {
    case stRectangle:
    case stSquare:
        c->Rectangle(x, y, x + w, y + h);
        break;
    case stRoundRect:
    case stRoundSquare:
        // The corner ellipse is a quarter of the shorter side.
        c->RoundRect(x, y, x + w, y + h, std::min(w, h) / 4, std::min(w, h) / 4);
        break;
    case stEllipse:
    case stCircle:
        c->Ellipse(x, y, x + w, y + h);
        break;
    }
}

// ---- TImage --------------------------------------------------------------------------------------------

TImage::TImage(TComponent* owner) : TGraphicControl(owner), FPicture(std::make_unique<TPicture>()) {
    FControlStyle.Include(csReplicatable);
    FWidth = 105;
    FHeight = 105;
    // Every change to the picture, including one made through its canvas, goes through
    // PictureChanged.
    FPicture->OnChange = [this](TObject* sender) { PictureChanged(sender); };
}

TImage::~TImage() {
    FPicture->OnChange = nullptr;
}

// The image keeps its own picture and takes value's contents through Assign; the pointer passed in
// is not stored.
void TImage::SetPicture(TPicture* value) {
    FPicture->Assign(value);
}

TRect TImage::DestRect() const {
    int32_t w = FPicture->GetWidth(), h = FPicture->GetHeight();
    int32_t cw = FWidth, ch = FHeight;
    // Stretch always fills the control. Proportional on its own only shrinks a picture that is
    // larger than the control. A 200x100 picture in 105x105 with Proportional compares 105*100
    // with 105*200, takes the else branch, and gets h=52 and w=105. The products are 64-bit so
    // that large sizes cannot overflow.
    if (FStretch || (FProportional && (w > cw || h > ch))) {
        if (FProportional && w > 0 && h > 0) {
            // Fit inside, keeping the aspect ratio.
            if (int64_t(cw) * h > int64_t(ch) * w) {
                w = int32_t(int64_t(ch) * w / h);
                h = ch;
            } else {
                h = int32_t(int64_t(cw) * h / w);
                w = cw;
            }
        } else {
            // A zero-sized picture, or Stretch without Proportional, fills the whole control and
            // ignores the aspect ratio.
            w = cw;
            h = ch;
        }
    }
    int32_t x = 0, y = 0;
    // Centring the 105x52 example gives y=26. A picture larger than an unstretched control gets
    // negative offsets, so it is clipped on every side.
    if (FCenter) {
        x = (cw - w) / 2;
        y = (ch - h) / 2;
    }
    return {x, y, x + w, y + h};
}

void TImage::Paint() {
    TGraphic* g = FPicture->GetGraphic();
    if (!g || g->GetEmpty())
        return;
    // While FDrawing is set, GetCanvas returns the control's own canvas and PictureChanged does
    // not invalidate. ScopeExit clears the flag even if drawing throws.
    FDrawing = true;
    ScopeExit drawn([this]() noexcept { FDrawing = false; });
    // A shrunk picture shows the colours of the pixels it keeps: the DC's default mode would AND the pixels
    // a screen pixel covers, which darkens a picture (and thin light lines vanish).
    win::HDC dc = GetCanvas()->GetHandle();
    // SetStretchBltMode returns 0 on failure, and then there is no old mode to restore.
    const int oldMode = win::SetStretchBltMode(dc, win::COLORONCOLOR);
    ScopeExit restore([dc, oldMode]() noexcept {
        if (oldMode)
            win::SetStretchBltMode(dc, oldMode);
    });
    GetCanvas()->StretchDraw(DestRect(), g);
}

// Transparent is pushed only to graphics that are not bitmaps. AutoSize resizes the control to a
// non-empty picture. csOpaque is set only when an opaque picture covers exactly the control's
// rectangle.
void TImage::PictureChanged(TObject*) {
    TGraphic* g = FPicture->GetGraphic();
    if (g && FTransparent != g->GetTransparent() && !dynamic_cast<TBitmap*>(g))
        g->SetTransparent(FTransparent);
    if (FAutoSize && g && FPicture->GetWidth() > 0 && FPicture->GetHeight() > 0)
        SetBounds(FLeft, FTop, FPicture->GetWidth(), FPicture->GetHeight());
    // Opaque pictures that fill the control need no background behind them.
    if (g && !g->GetTransparent() && DestRect() == TRect{0, 0, FWidth, FHeight})
        FControlStyle.Include(csOpaque);
    else
        FControlStyle.Exclude(csOpaque);
    // A graphic that changes while it is being drawn (an animation's next frame) repaints later.
    if (!FDrawing)
        Invalidate();
}

// Each layout flag recomputes through PictureChanged, so opacity and size follow the new placement
// and the control repaints.
void TImage::SetCenter(bool value) {
    if (SetIfChanged(FCenter, value))
        PictureChanged(this);
}

void TImage::SetStretch(bool value) {
    if (SetIfChanged(FStretch, value))
        PictureChanged(this);
}

void TImage::SetProportional(bool value) {
    if (SetIfChanged(FProportional, value))
        PictureChanged(this);
}

// Unlike PictureChanged, this passes the flag to any graphic, bitmaps included.
void TImage::SetTransparent(bool value) {
    if (!SetIfChanged(FTransparent, value))
        return;
    if (TGraphic* g = FPicture->GetGraphic())
        g->SetTransparent(value);
    PictureChanged(this);
}

void TImage::SetAutoSize(bool value) {
    if (SetIfChanged(FAutoSize, value))
        PictureChanged(this);
}

// During Paint the control's own canvas is used. Otherwise the canvas returned belongs to the
// picture's bitmap. A picture with no graphic asks for a bitmap and sizes it to the control, and
// any other kind of graphic throws.
TCanvas* TImage::GetCanvas() {
    // Drawing on an image draws on its picture's bitmap; an empty picture gets one of the control's size.
    if (FDrawing)
        return TGraphicControl::GetCanvas();
    TGraphic* g = FPicture->GetGraphic();
    if (!g) {
        TBitmap* bmp = FPicture->GetBitmap();
        bmp->SetSize(FWidth, FHeight);
        return bmp->GetCanvas();
    }
    if (auto* bmp = dynamic_cast<TBitmap*>(g))
        return bmp->GetCanvas();
    throw EInvalidOperation("Can only modify an image if it contains a bitmap");
}

// ---- TPaintBox -----------------------------------------------------------------------------------------

TPaintBox::TPaintBox(TComponent* owner) : TGraphicControl(owner) {
    FControlStyle.Include(csReplicatable);
    FWidth = 105;
    FHeight = 105;
}

// The base canvas is named explicitly because TPaintBox draws on the control, not on a picture.
// Font and brush colour are set before OnPaint, so the handler starts from the box's own settings.
void TPaintBox::Paint() {
    TCanvas* c = TGraphicControl::GetCanvas();
    c->SetFont(FFont.get());
    c->GetBrush()->SetColor(FColor);
    if (OnPaint)
        OnPaint(this);
}

// ---- TScrollBox ----------------------------------------------------------------------------------------

void TControlScrollBar::SetPosition(int32_t value) {
    // Setting the position goes through the owner, which clamps it to the scrollable range and
    // moves the children.
    FOwner->ScrollTo(this, value);
}

// Negative ranges are ignored. A range of 0 lets UpdateScrollBars compute the range from the
// children when AutoScroll is on.
void TControlScrollBar::SetRange(int32_t value) {
    if (value == FRange || value < 0)
        return;
    FRange = value;
    FOwner->UpdateScrollBars();
}

void TControlScrollBar::SetMargin(int32_t value) {
    if (value == FMargin || value < 0)
        return;
    FMargin = value;
    FOwner->UpdateScrollBars();
}

void TControlScrollBar::SetVisible(bool value) {
    if (SetIfChanged(FVisible, value))
        FOwner->UpdateScrollBars();
}

// A bar counts as visible only when it is wanted, the window exists, and the window style
// currently shows that bar.
bool TControlScrollBar::IsScrollBarVisible() const {
    if (!FVisible || !FOwner->HandleAllocated())
        return false;
    win::DWORD style = win::DWORD(win::GetWindowLong(FOwner->GetHandle(), win::GWL_STYLE));
    return (style & (FKind == sbHorizontal ? win::WS_HSCROLL : win::WS_VSCROLL)) != 0;
}

TScrollBox::TScrollBox(TComponent* owner)
    : TWinControl(owner), FHorz(std::make_unique<TControlScrollBar>(this, sbHorizontal)),
      FVert(std::make_unique<TControlScrollBar>(this, sbVertical)) {
    FControlStyle =
        TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    FWidth = 185;
    FHeight = 41;
    FColor = clBtnFace;
    FTabStop = false;
}

TScrollBox::~TScrollBox() = default;

void TScrollBox::CreateParams(TCreateParams& p) {
    TWinControl::CreateParams(p);
    if (FBorderStyle == bsSingle)
        p.ExStyle |= win::WS_EX_CLIENTEDGE;
}

// UpdateScrollBars does nothing without a handle, so the bars are set up as soon as the window
// exists.
void TScrollBox::CreateWnd() {
    TWinControl::CreateWnd();
    UpdateScrollBars();
}

void TScrollBox::SetAutoScroll(bool value) {
    if (SetIfChanged(FAutoScroll, value))
        UpdateScrollBars();
}

void TScrollBox::SetBorderStyle(TBorderStyle value) {
    if (SetIfChanged(FBorderStyle, value))
        RecreateWnd();
}

// FUpdating blocks re-entry. Showing or hiding a bar changes the client area and can send WM_SIZE,
// which Dispatch answers by calling this again.
void TScrollBox::UpdateScrollBars() {
    if (!HandleAllocated() || FUpdating)
        return;
    FUpdating = true;
    // The extent of the children, in unscrolled coordinates, plus the margins.
    int32_t right = 0, bottom = 0;
    for (int32_t i = 0; i < GetControlCount(); ++i) {
        TControl* c = GetControl(i);
        if (!c->GetVisible())
            continue;
        // Scrolled children have been moved back by the position, so adding it gives their
        // unscrolled extent. A child at left -50, width 200, with horizontal position 80 reaches
        // 230.
        right = std::max(right, c->GetLeft() + c->GetWidth() + FHorz->FPosition);
        bottom = std::max(bottom, c->GetTop() + c->GetHeight() + FVert->FPosition);
    }
    // An explicit Range wins. With AutoScroll off and Range 0, the computed range is 0 and the bar
    // stays hidden.
    FHorz->FCalcRange = FHorz->FRange > 0 || !FAutoScroll ? FHorz->FRange : right + FHorz->FMargin;
    FVert->FCalcRange = FVert->FRange > 0 || !FAutoScroll ? FVert->FRange : bottom + FVert->FMargin;
    // Two passes: one bar appearing can make the other needed.
    for (int pass = 0; pass < 2; ++pass)
        for (TControlScrollBar* bar : {FHorz.get(), FVert.get()}) {
            TRect client;
            win::GetClientRect(FHandle, &client);
            int32_t page = bar->FKind == sbHorizontal ? client.Width() : client.Height();
            win::SCROLLINFO si;
            si.fMask = win::SIF_RANGE | win::SIF_PAGE | win::SIF_POS;
            si.nMin = 0;
            // With range 500 and a page of 300, nMax is 499 and the furthest position is 200. A
            // range that fits in the page gives nMax 0, and the window system hides the bar.
            si.nMax = bar->FVisible && bar->FCalcRange > page ? bar->FCalcRange - 1 : 0;
            si.nPage = win::UINT(std::max(1, page));
            int32_t maxPos = std::max(0, bar->FCalcRange - page);
            si.nPos = std::clamp(bar->FPosition, 0, bar->FVisible ? maxPos : 0);
            win::SetScrollInfo(FHandle, bar->FKind == sbHorizontal ? win::SB_HORZ : win::SB_VERT, &si,
                               win::TRUE);
            // When the clamp moved the position, because the content shrank or the page grew, the
            // children are shifted back by the difference. FUpdating is lowered during ScrollBy so
            // the update calls it causes are not skipped.
            if (si.nPos != bar->FPosition) {
                int32_t delta = bar->FPosition - si.nPos;
                bar->FPosition = si.nPos;
                FUpdating = false;
                ScrollBy(bar->FKind == sbHorizontal ? delta : 0, bar->FKind == sbVertical ? delta : 0);
                FUpdating = true;
            }
        }
    FUpdating = false;
}

// Every child moves, hidden ones included, between DisableAlign and EnableAlign, so alignment is
// suspended while they move. The box is then repainted.
void TScrollBox::ScrollBy(int32_t dx, int32_t dy) {
    if (dx == 0 && dy == 0)
        return;
    DisableAlign();
    for (int32_t i = 0; i < GetControlCount(); ++i) {
        TControl* c = GetControl(i);
        c->SetBounds(c->GetLeft() + dx, c->GetTop() + dy, c->GetWidth(), c->GetHeight());
    }
    EnableAlign();
    Invalidate();
}

void TScrollBox::ScrollTo(TControlScrollBar* bar, int32_t position) {
    TRect client = GetClientRect();
    int32_t page = bar->FKind == sbHorizontal ? client.Width() : client.Height();
    // Range 500, page 300 and a request for 250 clamp to 200. From position 0 the delta is -200,
    // so the children move up by 200.
    position = std::clamp(position, 0, std::max(0, bar->FCalcRange - page));
    if (position == bar->FPosition)
        return;
    int32_t delta = bar->FPosition - position;
    bar->FPosition = position;
    ScrollBy(bar->FKind == sbHorizontal ? delta : 0, bar->FKind == sbVertical ? delta : 0);
    if (HandleAllocated())
        win::SetScrollPos(FHandle, bar->FKind == sbHorizontal ? win::SB_HORZ : win::SB_VERT, position,
                          win::TRUE);
}

// The box first brings its ranges up to date and then scrolls just far enough to show the control,
// plus the margin. With a client width of 300, a control at x=280 and width 50 with margin 0
// scrolls right by 30.
void TScrollBox::ScrollInView(TControl* control) {
    if (!control || !ContainsControl(control))
        return;
    UpdateScrollBars();
    TRect client = GetClientRect();
    // The control's rectangle relative to this box.
    TPoint origin = ScreenToClient(control->ClientToScreen({0, 0}));
    if (origin.X < 0)
        ScrollTo(FHorz.get(), FHorz->FPosition + origin.X - FHorz->FMargin);
    else if (origin.X + control->GetWidth() > client.Right)
        ScrollTo(FHorz.get(),
                 FHorz->FPosition + origin.X + control->GetWidth() - client.Right + FHorz->FMargin);
    if (origin.Y < 0)
        ScrollTo(FVert.get(), FVert->FPosition + origin.Y - FVert->FMargin);
    else if (origin.Y + control->GetHeight() > client.Bottom)
        ScrollTo(FVert.get(),
                 FVert->FPosition + origin.Y + control->GetHeight() - client.Bottom + FVert->FMargin);
}

void TScrollBox::AlignControls(TControl* control, TRect& rect) {
    TWinControl::AlignControls(control, rect);
    UpdateScrollBars();
}

// The position is computed without bounds and ScrollTo clamps it. SB_BOTTOM asks for the whole
// range and is clamped to the last page. Codes not listed, such as SB_ENDSCROLL, do nothing.
void TScrollBox::OnScroll(TControlScrollBar* bar, win::WORD code, int32_t thumb) {
    UpdateScrollBars();
    TRect client = GetClientRect();
    int32_t page = bar->FKind == sbHorizontal ? client.Width() : client.Height();
    int32_t pos = bar->FPosition;
    switch (code) {
    case win::SB_LINEUP:
        pos -= bar->FIncrement;
        break;
    case win::SB_LINEDOWN:
        pos += bar->FIncrement;
        break;
    case win::SB_PAGEUP:
        pos -= page;
        break;
    case win::SB_PAGEDOWN:
        pos += page;
        break;
    case win::SB_THUMBTRACK:
    case win::SB_THUMBPOSITION:
        pos = thumb;
        break;
    case win::SB_TOP:
        pos = 0;
        break;
    case win::SB_BOTTOM:
        pos = bar->FCalcRange;
        break;
    default:
        return;
    }
    ScrollTo(bar, pos);
}

void TScrollBox::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case win::WM_HSCROLL:
    case win::WM_VSCROLL:
        // An lParam of 0 means the message comes from the window's own scroll bars, not from a
        // scroll bar control.
        if (m.LParam == 0) {
            TControlScrollBar* bar = m.Msg == win::WM_HSCROLL ? FHorz.get() : FVert.get();
            int32_t thumb = win::HIWORD(m.WParam);
            // The position in wParam is only 16 bits wide, so while the thumb is being dragged the
            // full 32-bit track position is read instead.
            if (win::LOWORD(m.WParam) == win::SB_THUMBTRACK ||
                win::LOWORD(m.WParam) == win::SB_THUMBPOSITION) {
                win::SCROLLINFO si;
                si.fMask = win::SIF_TRACKPOS;
                if (win::GetScrollInfo(FHandle, m.Msg == win::WM_HSCROLL ? win::SB_HORZ : win::SB_VERT, &si))
                    thumb = si.nTrackPos;
            }
            OnScroll(bar, win::LOWORD(m.WParam), thumb);
            return;
        }
        TWinControl::Dispatch(m);
        return;
    case win::WM_MOUSEWHEEL: {
        // Each notch of WHEEL_DELTA scrolls three increments, upwards for a positive delta.
        // Integer division drops a delta smaller than one notch.
        int steps = win::GET_WHEEL_DELTA_WPARAM(m.WParam) / win::WHEEL_DELTA;
        ScrollTo(FVert.get(), FVert->FPosition - steps * FVert->FIncrement * 3);
        m.Result = 1;
        return;
    }
    // A resize changes the page, and added or removed children change the extent, so the ranges
    // are recomputed after the base handling.
    case win::WM_SIZE:
    case CM_CONTROLLISTCHANGE:
        TWinControl::Dispatch(m);
        UpdateScrollBars();
        return;
    case win::WM_PAINT:
        // Children moved by code do not tell their parent: the ranges are brought up to date before
        // each paint.
        UpdateScrollBars();
        TWinControl::Dispatch(m);
        return;
    default:
        TWinControl::Dispatch(m);
    }
}

} // namespace vcl
