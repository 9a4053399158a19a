// The toolbar window: construction, the window factory, docking and position bookkeeping, the end mark,
// double-click docking, fonts (rotated on vertical bars), the rebuild and painting, and the toolbar's part
// of the mouse. The layout is in bars/xbBarToolbarLayout.cpp, the frame in bars/xbBarToolbarFrame.cpp.
#include "bars/xbBarToolbar.h"

#include "bars/xbBarCommon.h"
#include "bars/xbBarDraw.h"
#include "bars/xbBarItem.h"
#include "bars/xbBarItemControl.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarMdi.h"
#include "bars/xbBarPainter.h"
#include "bars/xbBarShadow.h"
#include "bars/xbBarUtils.h"
#include "bars/xbBars.h"
#include "bars/xbDockControl.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Scope.h"
#include "platform/win/gdi/Fonts.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"
#include "platform/win/user/WindowStyles.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace bars {

// ---- TxbBarControl -------------------------------------------------------------------------------------------

namespace {
TxbBarControlFactory& Factory() {
    static TxbBarControlFactory factory;
    return factory;
}

// Windows whose handle was destroyed from outside (their form's or dock's window went) and whose bars were
// hidden meanwhile: a window cannot be freed inside its own teardown, so it waits here until the next bar
// window is made, or until its manager frees it.
std::vector<TxbBarControl*>& Orphans() {
    static std::vector<TxbBarControl*> orphans;
    return orphans;
}

void FreeOrphans() {
    std::vector<TxbBarControl*> orphans;
    orphans.swap(Orphans());
    for (TxbBarControl* window : orphans)
        delete window;
}

} // namespace

TxbBarControl* MakeToolbarWindow(TxbBar* bar) { return new TxbBarControl(bar); }

const TxbBarControlFactory& GetBarControlFactory() { return Factory(); }

void SetBarControlFactory(TxbBarControlFactory factory) { Factory() = std::move(factory); }

namespace {
TxbQuickControlSeam& QuickControlSeam() {
    static TxbQuickControlSeam seam;
    return seam;
}
} // namespace

TxbQuickControlSeam SetQuickControlSeam(TxbQuickControlSeam seam) { return std::exchange(QuickControlSeam(), std::move(seam)); }

const TxbQuickControlSeam& GetQuickControlSeam() { return QuickControlSeam(); }

void TxbBarControl::ReleaseBar() {
    if (FBar && FBar->GetItemLinks())
        FBar->GetItemLinks()->BarControlGone(this);
    FBar = nullptr;
}

TxbBarControl::TxbBarControl(TxbBar* bar) : TCustomxbBarControl(bar ? bar->GetBarManager() : nullptr), FBar(bar) {
    FreeOrphans();
    // Shown by the bar once it is placed.
    if (bar) {
        SetItemLinks(bar->GetItemLinks());
        SetText(bar->GetCaption());
    }
    // Size questions come before the window handle (and with it CalcMetrics).
    TakeMDIButtonSize();
}

TxbBarControl::~TxbBarControl() {
    FDestroying = true;
    ForgetMDIButtonWindow(this);
    std::erase(Orphans(), this);
    DeactivateAll();
    StopMarkTimer();
    // While the manager goes its bar collection frees the quick control's bar, and the window with it.
    if (!GetBarManager() || !GetBarManager()->IsDestroying())
        FreeQuickControl();
    // Out of the dock's rows, and the collection forgets its window.
    if (FDockControl) {
        TxbDockControl* dock = FDockControl;
        FDockControl = nullptr;
        dock->UndockBar(this, false);
    }
    if (FBar && FBar->GetItemLinks())
        FBar->GetItemLinks()->BarControlGone(this);
    // The item controls go while the window and its links still exist.
    if (HandleAllocated())
        DestroyHandle();
    if (FRotatedFont)
        win::DeleteObject(win::ToGdiObj(FRotatedFont));
}

int32_t TxbBarControl::GetSeparatorSize() {
    const TxbBarItemControlPainter* painter = GetPainter();
    return painter ? painter->GetToolbarSeparatorSize() : 6;
}

void TxbBarControl::FrameChanged() {
    if (HandleAllocated())
        win::SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0,
                          win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE |
                              win::SWP_FRAMECHANGED);
}

void TxbBarControl::SetDockingStyle(TxbBarDockingStyle value) {
    if (value == FDockingStyle)
        return;
    FTruncated = false;
    TCustomxbBarControl::SetDockingStyle(value);
    ApplyCanvasFont();
}

int32_t TxbBarControl::GetDockRowIndex() const {
    int32_t row = 0, col = 0;
    return FDockControl && FDockControl->FindWindow(this, row, col) ? row : 0;
}

int32_t TxbBarControl::GetDockColIndex() const {
    int32_t row = 0, col = 0;
    return FDockControl && FDockControl->FindWindow(this, row, col) ? col : 0;
}

void TxbBarControl::HideNotification() {
    StopMarkTimer();
    if (GetActive())
        DeactivateAll();
}

void TxbBarControl::SetMoving(bool value) {
    if (value == FMoving)
        return;
    BeginDockingChange();
    vcl::TryFinally(
        [&] {
            FMoving = value;
            if (TxbBars* bars = FBar ? FBar->GetBars() : nullptr)
                bars->SetMovingBarControl(value ? this : nullptr);
            // The drag cursor shows everywhere while the bar is dragged.
            if (!vcl::Screen)
                return;
            if (value) {
                FCursorBeforeDrag = vcl::Screen->GetCursor();
                vcl::Screen->SetCursor(vcl::crSizeAll);
            } else {
                vcl::Screen->SetCursor(FCursorBeforeDrag);
            }
        },
        [this] { EndDockingChange(); });
    // The place the drag ended in is the bar's.
    if (!value)
        StorePosition();
    if (HandleAllocated())
        win::SendMessage(GetHandle(), win::WM_SIZE, 0, win::MAKELPARAM(GetClientWidth(), GetClientHeight()));
    Rebuild();
    UpdateAlphaBlend();
}

void TxbBarControl::UpdateAlphaBlend() {
    if (!HandleAllocated() || !FBar)
        return;
    // Only a floating window can be see-through; a docked one stays opaque, dragged or not.
    const bool translucent = FDockingStyle == dsNone && !IsQuickControl();
    SetWindowAlphaBlend(GetHandle(), translucent ? FBar->GetAlphaBlendValue() : 255);
}

void TxbBarControl::UpdateFrame() {
    UpdateDoubleBuffered();
    FrameChanged();
    Rebuild();
}

void TxbBarControl::RefreshLook() {
    const vcl::TAliveWatch me = AliveWatch();
    TxbBarManager* manager = GetBarManager();
    vcl::TControlStyle style = GetControlStyle();
    if (manager && (manager->IsNonStandardStyle() || manager->IsCustomizing()))
        style.Include(vcl::csOpaque);
    else
        style.Exclude(vcl::csOpaque);
    SetControlStyle(style);
    ClearBackgroundCache();
    CalcMetrics();
    if (FDockingStyle != dsNone || !HandleAllocated()) {
        UpdateFrame();
        return;
    }
    // A floating window takes the frame of the new look with a new window, where it was.
    BeginDockingChange();
    vcl::TryFinally([this] { RecreateWnd(); }, [this] { EndDockingChange(); });
    UpdateFrame();
    if (GetShadow() && me.Alive())
        GetShadow()->RebuildParts();
}

// ---- Keyboard mode ---------------------------------------------------------------------------------------------

void TxbBarControl::SetActive(bool value) {
    const vcl::TAliveWatch me = AliveWatch();
    if (!value)
        FKeyboardOpened = false;
    if (!value && GetSelectedControl() && GetSelectedControl()->GetDroppedDown()) {
        GetSelectedControl()->CloseUp(true);
        if (!me.Alive())
            return;
    }
    TCustomxbBarControl::SetActive(value);
    if (!value && me.Alive())
        LeaveKeyboardMode();
}

void TxbBarControl::SelectItemControl(TxbBarItemControl* control) {
    const vcl::TAliveWatch me = AliveWatch();
    TxbBarItemControl* old = GetSelectedControl();
    TCustomxbBarControl::SelectItemControl(control);
    if (!me.Alive())
        return;
    // Moving along a bar whose menu was open opens the next entry's menu.
    TxbBarItemControl* selected = GetSelectedControl();
    if (selected && selected != old && !selected->GetDroppedDown() && !IsCustomizing() && FKeyboardOpened &&
        selected->OpensSubMenu())
        selected->Enter(false);
}

void TxbBarControl::DeactivateAll() {
    const vcl::TAliveWatch me = AliveWatch();
    LeaveKeyboardMode();
    if (me.Alive())
        TCustomxbBarControl::DeactivateAll();
}

void TxbBarControl::WMKeyDown(vcl::TMessage& message) {
    const vcl::TAliveWatch me = AliveWatch();
    if (!GetActiveBarControl()) {
        TCustomxbBarControl::WndProc(message);
        return;
    }
    uint16_t key = uint16_t(message.WParam);
    if (PassKeyToSelected(key)) {
        message.WParam = key;
        return;
    }
    TCustomxbBarControl::WndProc(message);
    if (!me.Alive())
        return;
    key = uint16_t(message.WParam);
    TxbBarItemControl* selected = GetSelectedControl();
    switch (key) {
    case win::VK_ESCAPE:
        message.WParam = 0;
        DeactivateAll();
        break;
    case win::VK_RETURN:
        if (selected && selected->OpensSubMenu() && selected->GetEnabled())
            FKeyboardOpened = true;
        if (selected)
            selected->Activate(false);
        break;
    case win::VK_UP:
    case win::VK_DOWN:
        // Opens the selected sub item's menu.
        if (selected && selected->OpensSubMenu()) {
            if (selected->GetEnabled())
                FKeyboardOpened = true;
            selected->Activate(false);
        }
        break;
    default: break;
    }
}

// ---- Docking ---------------------------------------------------------------------------------------------------

void TxbBarControl::DockTo(TxbBarDockingStyle style, TxbDockControl* dock) {
    if (!FBar || GetComponentState().Contains(vcl::csDestroying))
        return;
    BeginDockingChange();
    vcl::TryFinally(
        [&] {
            if (HandleAllocated())
                DestroyHandle();
            if (FDockControl && FDockControl != dock) {
                TxbDockControl* old = FDockControl;
                FDockControl = nullptr;
                old->UndockBar(this, true);
            }
            SetDockingStyle(style);
            SetDockControl(dock);
            if (style == dsNone)
                SetParent(nullptr);
        },
        [this] { EndDockingChange(); });
    FrameChanged();
}

void TxbBarControl::ToggleDocking() {
    TxbBar* bar = FBar;
    TxbBarManager* manager = GetBarManager();
    if (!bar || !manager)
        return;
    if (FDockingStyle != dsNone) {
        if (!manager->CanDock(bar, dsNone, nullptr))
            return;
        // Hiding the bar frees this window: only locals from here on.
        bar->SetVisible(false);
        bar->SetDockingStyle(dsNone);
        bar->SetVisible(true);
        return;
    }
    TxbDockControl* dock = bar->GetDockedDockControl();
    const TxbBarDockingStyle style = dock ? dock->GetDockingStyle() : bar->GetDockedDockingStyle();
    if (style == dsNone || !manager->CanDock(bar, style, dock))
        return;
    const bool remembered = dock || bar->GetHasDockedPosition();
    TxbDockControl* site = dock ? dock : (bar->GetBars() ? bar->GetBars()->GetDockControl(style) : nullptr);
    bar->SetVisible(false);
    if (!remembered) {
        // Its own row below the others.
        bar->SetOneOnRow(true);
        bar->SetRow(site ? site->GetRowCount() : 0);
    }
    if (dock)
        bar->SetDockControl(dock);
    else
        bar->SetDockingStyle(style);
    bar->SetVisible(true);
}

void TxbBarControl::StorePosition() {
    TxbBarManager* manager = FBar ? FBar->GetBarManager() : nullptr;
    if (!FBar || !FBar->GetVisible() || FMoving || !manager || manager->IsDestroying())
        return;
    if (FDockingStyle == dsNone) {
        FBar->SetFloatLeft(GetLeft());
        FBar->SetFloatTop(GetTop());
        FBar->SetFloatClientWidth(GetClientWidth());
        FBar->SetFloatClientHeight(GetClientHeight());
        return;
    }
    if (manager->IsLoading() || manager->GetLayingOutDocks())
        return;
    FBar->SetDockedDockingStyle(FDockingStyle);
    FBar->SetDockedDockControl(FDockControl && !FDockControl->IsManagerDock() ? FDockControl : nullptr);
    FBar->SetHasDockedPosition(true);
    int32_t row = 0, col = 0;
    if (FDockControl && FDockControl->FindWindow(this, row, col)) {
        FBar->SetRow(row);
        FBar->SetOneOnRow(FDockControl->GetRow(row)->GetColCount() == 1);
    }
    FBar->SetDockedLeft(GetLeft());
    FBar->SetDockedTop(GetTop());
}

// ---- End mark --------------------------------------------------------------------------------------------------

bool TxbBarControl::PointOnMark(const win::TPoint& p) {
    if (!HasMark())
        return false;
    const win::TRect r = GetMarkRect();
    return win::Contains(r, p);
}

void TxbBarControl::ToggleMark() {
    const TxbBarItemControlPainter* painter = GetPainter();
    if (painter && painter->SupportsQuickCustomizing() && HasMark())
        SetMarkState(GetMarkState() == 2 ? 1 : 2);
}

void TxbBarControl::SetMarkState(int32_t state) {
    if (IsCustomizing() || state == GetMarkState())
        return;
    TCustomxbBarControl::SetMarkState(state);
    StopMarkTimer();
    TxbBarManager* manager = GetBarManager();
    const vcl::TAliveWatch me = AliveWatch();
    FreeQuickControl();
    if (!me.Alive())
        return;
    if (state == 2 && QuickControlSeam().Open) {
        TCustomxbBarControl* quick = QuickControlSeam().Open(this);
        if (!me.Alive())
            return;
        FQuickControl = quick;
        FQuickWatch = WatchBarControl(quick);
        if (quick)
            PlayMenuSound(0);
    }
    if (state == 1) {
        if (FDockingStyle == dsNone && HandleAllocated())
            FMarkTimer = win::SetTimer(GetHandle(), 1, 50, &TxbBarControl::CALLBACK_MarkTimer);
        if (manager)
            manager->UpdateHint(true, "More Buttons");
    } else if (state == 0 && !GetSelectedControl() && manager) {
        manager->UpdateHint(false);
    }
    if (!HandleAllocated())
        return;
    if (const TxbBarItemControlPainter* painter = GetPainter()) {
        // A docked bar invalidates its mark (and its frame, where the mark reaches into it); a floating one
        // repaints its frame, where the mark sits.
        if (FDockingStyle != dsNone) {
            const win::TRect mark = painter->CalcMarkRect(MakePaintBar(painter));
            win::InvalidateRect(GetHandle(), &mark, win::FALSE);
        }
        if (FDockingStyle == dsNone || painter->MarkReachesFrame())
            win::SendMessage(GetHandle(), win::WM_NCPAINT, 1, 0);
    } else if (FDockingStyle == dsNone) {
        win::SendMessage(GetHandle(), win::WM_NCPAINT, 1, 0);
    } else {
        const win::TRect r = GetMarkRect();
        win::InvalidateRect(GetHandle(), &r, win::FALSE);
    }
}

void TxbBarControl::FreeQuickControl() {
    TCustomxbBarControl* quick = GetQuickControl();
    FQuickControl = nullptr;
    FQuickWatch = {};
    if (quick)
        quick->Free();
}

void TxbBarControl::StopMarkTimer() {
    if (FMarkTimer && HandleAllocated())
        win::KillTimer(GetHandle(), FMarkTimer);
    FMarkTimer = 0;
}

void TxbBarControl::CALLBACK_MarkTimer(win::HWND hwnd, win::UINT, uintptr_t id, win::DWORD) {
    auto* window = dynamic_cast<TxbBarControl*>(vcl::TWinControl::FindControl(hwnd));
    if (!window) {
        win::KillTimer(hwnd, id);
        return;
    }
    win::TPoint cursor{0, 0};
    win::GetCursorPos(&cursor);
    const win::TRect mark = window->GetMarkScreenRect();
    const bool onMark = win::Contains(mark, cursor);
    if (win::IsWindowVisible(hwnd) && onMark)
        return;
    win::KillTimer(hwnd, id);
    window->FMarkTimer = 0;
    if (window->GetMarkState() == 1)
        window->SetMarkState(0);
}

// ---- Fonts -----------------------------------------------------------------------------------------------------

win::HFONT TxbBarControl::GetFont() {
    if (FBar && FBar->GetUseOwnFont() && FBar->GetFontHandle())
        return FBar->GetFontHandle();
    return TCustomxbBarControl::GetFont();
}

void TxbBarControl::UpdateFont() { ApplyCanvasFont(); }

void TxbBarControl::ApplyCanvasFont() {
    if (FCreatingFont || !GetCanvas())
        return;
    FCreatingFont = true;
    win::LOGFONT lf{};
    const win::HFONT font = GetFont();
    if (font && win::GetObject(win::ToGdiObj(font), sizeof lf, &lf) > 0) {
        if (IsVertical() && FBar && FBar->GetRotateWhenVertical()) {
            lf.lfEscapement = -900;
            lf.lfOrientation = -900;
            lf.lfOutPrecision = 7; // true-type fonts only: raster fonts do not turn
        }
        GetCanvas()->GetFont()->SetHandle(win::CreateFontIndirect(&lf));
    }
    FCreatingFont = false;
}

// ---- Rebuild and painting --------------------------------------------------------------------------------------

void TxbBarControl::Rebuild() {
    TxbBarManager* manager = GetBarManager();
    if (IsDestroyingControls() || !HandleAllocated() || (manager && manager->GetDockUpdateLocked()))
        return;
    // While customizing, the item selected in this bar stays selected in its new control.
    TxbBarItemControl* selected = manager && IsCustomizing() ? manager->GetSelectedItemControl() : nullptr;
    TxbBarItemLink* selectedLink = OwnsItemControl(selected) ? selected->GetLink() : nullptr;
    DestroyItemControls();
    if (selectedLink)
        manager->SetSelectedItemControl(nullptr);
    CreateItemControls();
    if (FDockingStyle != dsNone) {
        if (FDockControl)
            FDockControl->UpdateLayout();
    } else if (FBar) {
        const win::TSize size = CalcSizeByWidth(dsNone, GetClientWidth());
        SetBounds(GetLeft(), GetTop(), size.cx + FBar->GetNonClientWidth(dsNone),
                  size.cy + FBar->GetNonClientHeight(dsNone));
    }
    ArrangeItemLinks();
    if (selectedLink && selectedLink->GetControl() && OwnsItemControl(selectedLink->GetControl()))
        SelectItemControl(selectedLink->GetControl());
    Invalidate();
    // The frame shows the same background as the client area.
    if (HasOwnBackground())
        win::SendMessage(GetHandle(), win::WM_NCPAINT, 1, 0);
}

void TxbBarControl::RepaintItemControl(TxbBarItemControl* control) {
    TCustomxbBarControl::RepaintItemControl(control);
    TxbBarManager* manager = GetBarManager();
    if (!control || !HandleAllocated() || (manager && manager->GetDockUpdateLocked()))
        return;
    win::TRect r;
    GetItemDrawRect(control, r);
    win::InvalidateRect(GetHandle(), &r, win::FALSE);
    if (!GetPaintingItem())
        win::UpdateWindow(GetHandle());
}

void TxbBarControl::DrawBackground(win::HDC dc, const win::TRect& rect, bool withOrigin, int32_t color,
                                   win::HBRUSH brush) {
    if (GetPainter()) {
        TCustomxbBarControl::DrawBackground(dc, rect, withOrigin, color, brush);
        return;
    }
    const vcl::TColor own = FBar ? FBar->GetColor() : vcl::clDefault;
    const vcl::TColor colour = own == vcl::clDefault ? vcl::clBtnFace : own;
    win::HBRUSH solid = win::CreateSolidBrush(win::COLORREF(vcl::ColorToRGB(colour)));
    win::FillRect(dc, &rect, solid);
    win::DeleteObject(win::ToGdiObj(solid));
}

void TxbBarControl::FillOwnPaintWindow(TxbPaintWindow& w) {
    w.Toolbar = true;
    w.Vertical = IsVertical();
    if (const TxbBar* bar = GetBar()) {
        w.Rotated = w.Vertical && bar->GetRotateWhenVertical();
        // A rotated bar writes with its canvas's font, which it turned by 270 degrees: the bar's own font
        // would lay the captions across the columns.
        if (w.Rotated && GetCanvas())
            w.Font = GetCanvas()->GetFont()->GetHandle();
        w.MainMenu = bar->GetIsMainMenu();
        w.StatusBar = bar->IsStatusBar();
        w.Bordered = bar->GetBorderStyle() == bbsSingle;
    }
    // The dock's background at the bar's place, so that a dock bitmap continues under the bar.
    if (TxbDockControl* dock = GetDockControl()) {
        w.DockUnder = dock->MakePaintDockUnder();
        w.DockUnder.Offset = {GetLeft(), GetTop()};
    }
}

void TxbBarControl::FillPaintBackground(TxbPaintWindow& w) {
    TCustomxbBarControl::FillPaintBackground(w);
    TxbPaintBackground& b = w.Background;
    vcl::TBitmap* bitmap = FBar ? FBar->GetBackgroundBitmap() : nullptr;
    if (bitmap && !bitmap->GetEmpty()) {
        b.Kind = pbTiled;
        b.Bitmap = bitmap;
        return;
    }
    TxbBarManager* manager = GetBarManager();
    vcl::TBitmap* managerBitmap = manager && manager->GetBackgrounds() ? manager->GetBackgrounds()->GetBar() : nullptr;
    if (FBar && FBar->IsStatusBar() && GetPainter() && HandleAllocated() &&
        !(managerBitmap && !managerBitmap->GetEmpty())) {
        // The painter draws the status background for the whole window (a themed one is one picture across
        // frame and client area).
        win::TRect window{};
        win::GetWindowRect(GetHandle(), &window);
        b.Kind = pbStatusBar;
        b.WindowSize = {window.Right - window.Left, window.Bottom - window.Top};
        return;
    }
    const vcl::TColor own = FBar ? FBar->GetColor() : vcl::clDefault;
    if (own != vcl::clDefault || !GetPainter()) {
        b.Kind = pbSolid;
        b.Color = win::COLORREF(vcl::ColorToRGB(own == vcl::clDefault ? vcl::clBtnFace : own));
    }
}

TxbPaintBar TxbBarControl::MakePaintBar(const TxbBarItemControlPainter* painter) {
    TxbPaintBar bar;
    bar.Window = MakePaintWindow(painter);
    bar.DockingStyle = int32_t(GetDockingStyle());
    const win::TRect client = GetClientRect();
    bar.ClientWidth = RectWidth(client);
    bar.ClientHeight = RectHeight(client);
    bar.Truncated = GetTruncated();
    bar.MarkState = GetMarkState();
    bar.CloseButtonState = GetCloseButtonState();
    // The caption in client coordinates (the window paints it in window coordinates).
    bar.CaptionRect = GetCaptionRect();
    if (HandleAllocated()) {
        win::TRect screen{};
        win::GetWindowRect(GetHandle(), &screen);
        win::TPoint origin{0, 0};
        win::ClientToScreen(GetHandle(), &origin);
        win::OffsetRect(&bar.CaptionRect, screen.Left - origin.X, screen.Top - origin.Y);
    }
    if (const TxbBar* b = GetBar()) {
        bar.HasBar = true;
        bar.CanMove = b->CanMove();
        bar.HasBorder = b->GetBorderStyle() == bbsSingle;
        bar.MainMenu = b->GetIsMainMenu();
        bar.Caption = b->GetCaption();
        bar.ShowsCloseButton = b->GetAllowClose() && !b->GetIsMainMenu() && GetHasCaption();
    }
    bar.HasMark = HasMark();
    bar.ShowsMark = bar.DockingStyle == 0 && bar.HasMark;
    if (const TxbBarManager* manager = GetBarManager()) {
        bar.Active = manager->GetFormActive();
        bar.UseSystemFont = manager->GetUseSystemFont();
    }
    return bar;
}

bool TxbBarControl::HasBackgroundBitmap() {
    if (TCustomxbBarControl::HasBackgroundBitmap())
        return true;
    TxbBarManager* manager = GetBarManager();
    vcl::TBitmap* own = FBar ? FBar->GetBackgroundBitmap() : nullptr;
    vcl::TBitmap* shared = manager && manager->GetBackgrounds() ? manager->GetBackgrounds()->GetBar() : nullptr;
    return (own && !own->GetEmpty()) || (shared && !shared->GetEmpty());
}

bool TxbBarControl::HasOwnBackground() {
    return (FBar && FBar->GetColor() != vcl::clDefault) || HasBackgroundBitmap() ||
           TCustomxbBarControl::HasOwnBackground();
}

void TxbBarControl::UpdateCaption() {
    if (!FBar)
        return;
    SetText(FBar->GetCaption());
    if (HandleAllocated())
        win::SendMessage(GetHandle(), win::WM_NCPAINT, 1, 0);
}

void TxbBarControl::Paint() {
    TxbBarManager* manager = GetBarManager();
    vcl::TCustomForm* form = manager ? manager->GetOwnerForm() : nullptr;
    const TxbBarItemControlPainter* painter = GetPainter();
    if ((form && !form->GetVisible()) || IsDestroyingControls() || !painter)
        return;
    ArrangeItemLinks();
    // The window and its item controls read one record of the window for the whole paint.
    const TPaintRecordScope keep(this);
    win::HDC dc = GetCanvas()->GetHandle();
    win::HBRUSH brush = GetBackgroundBrush();
    const win::TRect client = GetClientRect();
    win::HRGN rest = win::CreateRectRgn(client.Left, client.Top, client.Right, client.Bottom);
    auto exclude = [&](const win::TRect& r) {
        win::HRGN part = win::CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
        win::CombineRgn(rest, rest, part, win::RGN_DIFF);
        win::DeleteObject(win::ToGdiObj(part));
    };
    TxbBarItemLinks* links = GetItemLinks();
    const TxbPaintType type = IsVertical() && FBar && FBar->GetRotateWhenVertical() ? ptVertical : ptToolbar;
    for (int32_t i = 0; links && i < links->GetShownItemCount(); ++i) {
        TxbBarItemLink* link = links->GetShownItem(i);
        TxbBarItemControl* control = link->GetControl();
        if (!control || link->ItemRect.Right <= link->ItemRect.Left)
            continue;
        win::TRect r;
        GetItemDrawRect(control, r);
        const int saved = win::SaveDC(dc);
        win::IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
        control->Draw(r, type);
        win::RestoreDC(dc, saved);
        exclude(r);
        const win::TRect separator = control->GetSeparatorRect();
        if (!separator.IsEmpty()) {
            // A separator above its link runs across the bar; one beside it runs along its row.
            painter->DrawToolbarSeparator(MakePaintWindow(painter), dc, separator.Bottom <= r.Top,
                                          brush, separator);
            exclude(separator);
        }
    }
    PaintMDIButtons(dc, exclude);
    if (FDockingStyle != dsNone && HasMark()) {
        const win::TRect mark = GetMarkRect();
        painter->DrawMark(MakePaintBar(painter), dc, brush, mark);
        exclude(mark);
    }
    win::SelectClipRgn(dc, rest);
    DrawBackground(dc, client, true, int32_t(vcl::clBtnFace), brush);
    win::SelectClipRgn(dc, nullptr);
    win::DeleteObject(win::ToGdiObj(rest));
}

// ---- Messages --------------------------------------------------------------------------------------------------

bool TxbBarControl::PressItemControl(const win::TPoint& p) {
    const vcl::TAliveWatch me = AliveWatch();
    TxbBarManager* manager = GetBarManager();
    const bool designing = manager && manager->GetDesigning();
    TxbBarItemControl* control = GetItemControlAtPos(p);
    if (control && !designing && !(control->GetEnabled() && control->IsUsable()))
        control = nullptr;
    if (!control) {
        SetActive(false);
        return me.Alive();
    }
    if (IsCustomizing()) {
        if (!GetActive())
            EnterKeyboardMode(control);
        return me.Alive();
    }
    TxbBarItemControl* selected = GetSelectedControl();
    const bool editing = control == selected && control->GetHasWindow() && control->IsEditing();
    if (GetActive() && (control != selected || (control->GetHasWindow() && !editing))) {
        // Another control of the active bar: a menu open from the old one does not follow the press.
        FKeyboardOpened = false;
        SelectItemControl(control);
        if (!me.Alive())
            return false;
    }
    if (editing) {
        // Clicks beside the edit part of the item being edited still reach its edit window.
        if (!win::Contains(control->GetEditRect(), p))
            control->PassMouseMessage(win::WM_LBUTTONDOWN, win::MK_LBUTTON, p);
        return false;
    }
    // A second press on the entry whose menu is open leaves menu mode, closing the menu; only the Standard
    // family does so for a sub item, the others keep its menu open (the entry's own click handling decides).
    const bool keepsMenu = control->OpensSubMenu() && control->GetDroppedDown() && control->GetSubMenuWindow() &&
                           manager && manager->GetEffectiveStyle() != bmsStandard;
    if (!GetActive())
        EnterKeyboardMode(control);
    else if (!control->IsButtonControl() && FKeyboardOpened && !keepsMenu)
        LeaveKeyboardMode();
    if (!me.Alive())
        return false;
    if (GetActive() && !control->GetHasWindow())
        FKeyboardOpened = true;
    return true;
}

void TxbBarControl::WMLButtonDown(vcl::TMessage& message) {
    const vcl::TAliveWatch me = AliveWatch();
    if (GetSkipNextButtonUp()) {
        TCustomxbBarControl::WndProc(message);
        return;
    }
    const win::TPoint p{win::GET_X_LPARAM(message.LParam), win::GET_Y_LPARAM(message.LParam)};
    TxbBarManager* manager = GetBarManager();
    const int32_t hit = FHitTestCode;
    // A click into a floating bar activates its form (a form whose floating bars hide while it is inactive
    // is left to its own activation).
    if (FDockingStyle == dsNone && manager && !manager->GetHideFloatingBarsWhenInactive())
        if (vcl::TCustomForm* form = manager->GetOwnerForm(); form && form->HandleAllocated())
            win::SetActiveWindow(form->GetHandle());
    if (!me.Alive() || !PressItemControl(p))
        return;
    // A press on an edge of the selected edit item sizes it; nothing else follows.
    if (FEditSizing) {
        FEditSizingWidth = -1;
        win::SetCapture(GetHandle());
        return;
    }
    TCustomxbBarControl::WndProc(message);
    if (!me.Alive() || IsCustomizing())
        return;
    // A press on a caption button of the main menu bar is the button's (an open menu has closed by now).
    if (MDIButtonMessage(message) || !me.Alive())
        return;
    if (hit == ToolbarHitMove) {
        // The drag starts where the button went down: by the time a busy program takes the press, the cursor
        // (GetCursorPos) may be far on, and the bar would keep that distance from the pointer all the drag.
        win::TPoint cursor = p;
        if (HandleAllocated())
            win::ClientToScreen(GetHandle(), &cursor);
        win::TRect window{};
        win::GetWindowRect(GetHandle(), &window);
        FDragPressOffset = {cursor.X - window.Left, cursor.Y - window.Top};
        FDragPressSize = {window.Right - window.Left, window.Bottom - window.Top};
        FDragStartStyle = FDockingStyle;
        if (TxbBars* bars = FBar ? FBar->GetBars() : nullptr)
            bars->DragBar(this, cursor);
        return;
    }
    if (PointOnMark(p)) {
        ToggleMark();
        return;
    }
    if (!win::Contains(GetClientRect(), p) && hit != ToolbarHitNone && hit != ToolbarHitClient && manager)
        win::SendMessage(GetHandle(), win::WM_NCLBUTTONDOWN, win::WPARAM(hit), message.LParam);
}

void TxbBarControl::WMLButtonDblClk(vcl::TMessage& message) {
    const win::TPoint p{win::GET_X_LPARAM(message.LParam), win::GET_Y_LPARAM(message.LParam)};
    const int32_t hit = FHitTestCode;
    if (PointOnMark(p))
        ToggleMark();
    TxbBarManager* manager = GetBarManager();
    if (hit == ToolbarHitMove && manager && !manager->GetDesigning()) {
        // Docking changes free this window: nothing may follow.
        ToggleDocking();
        return;
    }
    TCustomxbBarControl::WndProc(message);
}

void TxbBarControl::WMMouseMove(vcl::TMessage& message) {
    const vcl::TAliveWatch me = AliveWatch();
    const win::TPoint p{win::GET_X_LPARAM(message.LParam), win::GET_Y_LPARAM(message.LParam)};
    if (FEditSizing && HandleAllocated() && win::GetCapture() == GetHandle()) {
        TrackEditSizing(p);
        return;
    }
    const TxbBarItemControlPainter* painter = GetPainter();
    bool offMark = false;
    if (!GetActiveBarControl() && painter && painter->SupportsQuickCustomizing() && HasMark() &&
        GetMarkState() != 2) {
        if (PointOnMark(p))
            SetMarkState(1);
        else
            offMark = GetMarkState() == 1;
    }
    if (FDockingStyle == dsNone && FBar && FBar->CanClose() && painter && painter->HotTracksMark()) {
        const win::TRect close = GetCloseButtonRect();
        const bool onClose = win::Contains(close, p);
        if (onClose != (FCloseButtonState == 1))
            SetCloseButtonState(onClose ? 1 : 0);
    }
    TCustomxbBarControl::WndProc(message);
    if (offMark && me.Alive())
        SetMarkState(0);
}

void TxbBarControl::WndProc(vcl::TMessage& message) {
    const vcl::TAliveWatch me = AliveWatch();
    if (DropsMouseMessage(message.Msg))
        return;
    // The caption buttons follow the mouse before anything else; a press reaches them after the items' own
    // handling (WMLButtonDown), a release after the edit sizing.
    if (message.Msg == win::WM_MOUSEMOVE || message.Msg == win::WM_CANCELMODE)
        if (MDIButtonMessage(message) || !me.Alive())
            return;
    switch (message.Msg) {
    case win::WM_NCCALCSIZE: WMNCCalcSize(message); return;
    case win::WM_NCHITTEST: WMNCHitTest(message); return;
    case win::WM_NCPAINT: WMNCPaint(message); return;
    case win::WM_SIZING: WMSizing(message); return;
    case win::WM_GETMINMAXINFO: WMGetMinMaxInfo(message); return;
    case win::WM_WINDOWPOSCHANGING: WMWindowPosChanging(message); return;
    case win::WM_GETDLGCODE:
        message.Result = 7; // arrows, tab and every key
        return;
    case win::WM_NCLBUTTONDOWN:
        if (message.WParam == win::WPARAM(win::HTCLOSE)) {
            RunCloseButton();
            return;
        }
        break;
    case win::WM_LBUTTONDOWN: WMLButtonDown(message); return;
    case win::WM_LBUTTONDBLCLK: WMLButtonDblClk(message); return;
    case win::WM_MOUSEMOVE: WMMouseMove(message); return;
    case win::WM_LBUTTONUP: WMLButtonUp(message); return;
    case win::WM_CAPTURECHANGED: WMCaptureChanged(message); return;
    case win::WM_SETCURSOR: WMSetCursor(message); return;
    case win::WM_RBUTTONDOWN: WMRButtonDown(message); return;
    case win::WM_KEYDOWN: WMKeyDown(message); return;
    case win::WM_MOUSEACTIVATE: WMMouseActivate(message); return;
    case win::WM_MOUSELEAVE: WMMouseLeave(message); return;
    case win::WM_WINDOWPOSCHANGED: WMWindowPosChanged(message); return;
    case win::WM_SIZE:
        if (GetComponentState().Contains(vcl::csDestroying))
            return;
        break;
    case vcl::CM_FONTCHANGED: CMFontChanged(message); return;
    case vcl::CM_VISIBLECHANGED: CMVisibleChanged(message); return;
    case win::WM_DESTROY: WMDestroy(message); return;
    default: break;
    }
    TCustomxbBarControl::WndProc(message);
}

void TxbBarControl::WMLButtonUp(vcl::TMessage& message) {
    const vcl::TAliveWatch me = AliveWatch();
    EndEditSizing(true);
    if (me.Alive())
        MDIButtonMessage(message);
    if (me.Alive())
        TCustomxbBarControl::WndProc(message);
}

void TxbBarControl::WMCaptureChanged(vcl::TMessage& message) {
    const vcl::TAliveWatch me = AliveWatch();
    TCustomxbBarControl::WndProc(message);
    if (me.Alive())
        EndEditSizing(false);
}

// A right click ends the keyboard mode and, outside customizing, opens the list of the manager's bars.
void TxbBarControl::WMRButtonDown(vcl::TMessage& message) {
    const vcl::TAliveWatch me = AliveWatch();
    if (HandleAllocated() && win::GetCapture() == GetHandle())
        win::ReleaseCapture();
    const bool customizing = IsCustomizing();
    if (customizing)
        LeaveKeyboardMode();
    if (!me.Alive())
        return;
    TCustomxbBarControl::WndProc(message);
    if (me.Alive() && !customizing && GetBarManager()) {
        win::TPoint cursor{0, 0};
        win::GetCursorPos(&cursor);
        ShowToolbarsPopup(this, GetBarManager(), cursor);
    }
}

void TxbBarControl::WMMouseActivate(vcl::TMessage& message) {
    TCustomxbBarControl::WndProc(message);
    // An inactive floating bar comes to the top without taking the activation.
    if (FDockingStyle == dsNone && !GetActive() && HandleAllocated())
        win::SetWindowPos(GetHandle(), win::HWND_TOP, 0, 0, 0, 0,
                          win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
}

void TxbBarControl::WMMouseLeave(vcl::TMessage& message) {
    const vcl::TAliveWatch me = AliveWatch();
    TCustomxbBarControl::WndProc(message);
    if (me.Alive()) {
        if (GetMarkState() == 1)
            SetMarkState(0);
        SetCloseButtonState(0);
    }
    if (me.Alive())
        MDIButtonMessage(message);
}

// The bar learns where its window went and stores it; the open quick-customization window follows the mark.
void TxbBarControl::WMWindowPosChanged(vcl::TMessage& message) {
    const vcl::TAliveWatch me = AliveWatch();
    TCustomxbBarControl::WndProc(message);
    if (me.Alive() && !IsDockingChanging() && FBar &&
        !GetComponentState().Contains(vcl::csDestroying)) {
        FBar->SetDockingStyleAndControl(FDockingStyle, FDockControl);
        if (me.Alive())
            StorePosition();
    }
    // The open quick-customization window stays joined to the mark where it went.
    const auto* pos = reinterpret_cast<const win::WINDOWPOS*>(message.LParam);
    const bool placed = pos && (pos->flags & (win::SWP_NOMOVE | win::SWP_NOSIZE)) != (win::SWP_NOMOVE | win::SWP_NOSIZE);
    if (TCustomxbBarControl* quick = me.Alive() && placed ? GetQuickControl() : nullptr) {
        quick->SetOwnerRect(GetMarkScreenRect());
        quick->UpdateShadow(true);
        if (auto* window = dynamic_cast<TxbBarControl*>(quick))
            window->FrameChanged();
    }
}

void TxbBarControl::CMFontChanged(vcl::TMessage& message) {
    const vcl::TAliveWatch me = AliveWatch();
    TCustomxbBarControl::WndProc(message);
    ApplyCanvasFont();
    CalcMetrics();
    // Items are measured with the new font: the window lays them out again (a docking change rebuilds
    // the window itself).
    if (!IsDockingChanging()) {
        SelectItemControlByMouse(nullptr);
        if (me.Alive())
            Rebuild();
    }
}

void TxbBarControl::CMVisibleChanged(vcl::TMessage& message) {
    TCustomxbBarControl::WndProc(message);
    // A floating window has no parent to make its handle for it.
    if (GetVisible() && !GetParent() && FDockingStyle == dsNone) {
        HandleNeeded();
        win::ShowWindow(GetHandle(), win::SW_SHOWNA);
    }
}

void TxbBarControl::DestroyWnd() {
    vcl::TSetForScope destroying(FDestroyingWnd, true);
    TCustomxbBarControl::DestroyWnd();
}

void TxbBarControl::WMDestroy(vcl::TMessage& message) {
    // The docks wait while the window goes: nothing is laid out or repainted for a window on its way out.
    TxbBarManager* lockedManager = GetBarManager();
    const bool wasLocked = lockedManager && lockedManager->GetDockUpdateLocked();
    if (lockedManager)
        lockedManager->SetDockUpdateLocked(true);
    vcl::ScopeExit unlock([lockedManager, wasLocked]() noexcept {
        if (lockedManager)
            lockedManager->SetDockUpdateLocked(wasLocked);
    });
    StopMarkTimer();
    TCustomxbBarControl::WndProc(message);
    // Only a window the window system destroys (a floating bar whose form's window went) is of interest: the
    // window's own changes of handle (docking, a new look, a re-made dock, its destruction) and a drag keep
    // the bar as it is.
    TxbBar* bar = FBar;
    TxbBarManager* manager = GetBarManager();
    vcl::TCustomForm* form = manager ? manager->GetOwnerForm() : nullptr;
    if (!bar || FDestroyingWnd || FDestroying || FMoving || IsDockingChanging() || IsQuickControl() ||
        GetComponentState().Contains(vcl::csDestroying) || !manager || manager->IsDestroying() || !form ||
        form->GetComponentState().Contains(vcl::csDestroying))
        return;
    // The bar is shown again when the form has a window again. Hiding it would free this window in the middle
    // of its own teardown, so the window leaves its bar first and is freed later.
    manager->AddPendingBar(bar);
    if (FDockControl) {
        TxbDockControl* dock = FDockControl;
        FDockControl = nullptr;
        dock->UndockBar(this, false);
    }
    DetachFromManager();
    if (bar->GetItemLinks())
        bar->GetItemLinks()->BarControlGone(this);
    FBar = nullptr;
    SetVisible(false);
    Orphans().push_back(this);
    bar->SetVisible(false);
}

} // namespace bars
