/*
 * A list view that adds a drawn frame following focus and hover, keeps the last report column
 * filling the client width, and sorts by a clicked column with alternating direction. It
 * subclasses the list's header window by swapping in FcListViewHeaderProc's procedure. Window
 * properties record the previous procedure and the owning list view, and the static procedure
 * routes header messages to HeaderMessage only while the owner property is set. Dispatch routes
 * the list's notifications to ListNotify, and header notifications and header owner-draw requests
 * to their own handlers. Many handlers run the base Dispatch first and go on only while an
 * FAliveToken watch reports the control alive, since event handlers may destroy it. Context menus
 * are coordinated across right-click, WM_CONTEXTMENU and WM_RBUTTONUP through FRightClickOnItem
 * and FMenuShown.
 */
#include "controls/FcListView.h"

#include "controls/FcCommon.h"
#include "controls/FcThemeServices.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/gdi/DrawText.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/User.h"
#include "platform/win/user/WindowStyles.h"

#include <algorithm>
#include <unordered_map>

namespace controls {

namespace {

// The header window's properties while its procedure is ours: the list view, and the procedure it had.
constexpr const char* ListViewHeaderOwnerProp = "LoomwickFcListViewHeader";
// Its presence marks a header as already subclassed, and SubclassHeader refuses such a header. It
// stays while our procedure remains in the chain underneath another one.
constexpr const char* ListViewHeaderPrevProp = "LoomwickFcListViewHeaderPrev";

// Check boxes are state images 1 (clear) and 2 (checked).
constexpr win::UINT ListViewStateUnchecked = 0x1000;
// The state image index sits in bits 12 and up of the state, so index 1 gives 0x1000 and index 2
// gives 0x2000.
constexpr win::UINT ListViewStateChecked = 0x2000;

// Moves every edge inward by the given amount. For example, {0,0,100,20} shrunk by 2 gives
// {2,2,98,18}.
TRect ListViewShrunk(const TRect& r, int32_t by) { return {r.Left + by, r.Top + by, r.Right - by, r.Bottom - by}; }

// Integer division truncates, so {0,0,101,21} gives (50,10).
win::TPoint ListViewCentre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

// A column's text of an item: the caption for column 0, else the sub-item before it (empty when missing).
std::string ListViewColumnText(vcl::TListItem* item, int32_t column) {
    // Negative column numbers also give the caption.
    if (column <= 0)
        return item->GetCaption();
    vcl::TStrings* subItems = item->GetSubItems();
    // Column 3 reads sub-item 2. With only two sub-items, column 3 gives an empty string rather
    // than an out-of-range read.
    return column - 1 < subItems->GetCount() ? subItems->Get(column - 1) : std::string();
}

// A header section's text (up to 254 characters) and its justification (HDF_LEFT, HDF_RIGHT, HDF_CENTER).
std::string ListViewHeaderText(win::HWND header, int32_t column, int& justify) {
    // The buffer is zeroed, so the text is empty when the header returns none.
    char buffer[256] = {};
    win::HDITEM item;
    item.mask = win::HDI_FORMAT | win::HDI_TEXT;
    item.pszText = buffer;
    item.cchTextMax = 255; // up to 254 characters
    win::SendMessage(header, win::HDM_GETITEM, win::WPARAM(column), reinterpret_cast<win::LPARAM>(&item));
    // Only the justification bits are kept. HDF_LEFT is zero, so a section with no justification
    // flag reads as left.
    justify = item.fmt & win::HDF_JUSTIFYMASK;
    return buffer;
}

// A moved to end 5 pixels before right, its width kept.
TRect ListViewAtRightEnd(TRect a, int32_t right) {
    // For example, a={10,4,22,16} with right 100 has width 12 and becomes {83,4,95,16}.
    const int32_t w = a.Width();
    a.Right = right - 5;
    a.Left = a.Right - w;
    return a;
}

} // namespace

// The header's window procedure while subclassed. It reaches the list view only while the list view holds it;
// afterwards (the list view gone, someone else's procedure on top of ours) it hands every message on.
struct FcListViewHeaderProc {
    static win::LRESULT CALLBACK_Proc(win::HWND header, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
        auto prev = reinterpret_cast<win::WNDPROC>(win::GetProp(header, ListViewHeaderPrevProp));
        auto* view = reinterpret_cast<TFcCustomListView*>(win::GetProp(header, ListViewHeaderOwnerProp));
        // Without a stored previous procedure there is nothing to chain to, so the default
        // procedure answers.
        if (!prev)
            return win::DefWindowProc(header, msg, wParam, lParam);
        // The list view has let go, but our procedure is still in the chain. WM_NCDESTROY is the
        // window's last message, so the leftover property is removed there while the message is
        // still forwarded.
        if (!view) {
            if (msg == win::WM_NCDESTROY)
                win::RemoveProp(header, ListViewHeaderPrevProp);
            return win::CallWindowProc(prev, header, msg, wParam, lParam);
        }
        // Exceptions must not cross the window-procedure boundary. They are reported through the
        // application and the message answers 0.
        try {
            return view->HeaderMessage(msg, wParam, lParam);
        } catch (const std::exception& e) {
            vcl::Application->HandleException(view, e);
            return 0;
        }
    }
};

// ---- Construction and settings ------------------------------------------------------------------------

TFcCustomListView::TFcCustomListView(vcl::TComponent* owner)
    : vcl::TCustomListView(owner), TFcFramedControl(this), FHeaderCanvas(std::make_unique<vcl::TCanvas>()) {
    // The base colour at construction becomes the normal colour from which the state colours are
    // derived.
    FNormalColor = vcl::TCustomListView::GetColor();
}

// The token is cleared first, so watches held by calls still on the stack report the control dead.
// The header gets its procedure back before the frame controller is unlinked.
TFcCustomListView::~TFcCustomListView() {
    FAliveToken.Clear();
    RestoreHeader();
    UnlinkFrameController();
}

// WS_EX_CLIENTEDGE is set only in CreateParams, so showing or hiding the frame needs a new window.
// Without a handle, or while loading, the window will get the style when it is created.
void TFcCustomListView::FrameVisibleChanged() {
    // A frame controller's settings come all at once while it links: the frame is repainted instead.
    if (LinkingFrameController())
        InvalidateFrame();
    else if (HandleAllocated() && !Loading())
        RecreateWnd();
}

void TFcCustomListView::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    vcl::TCustomListView::Notification(component, operation);
    FrameControllerNotification(component, operation);
}

void TFcCustomListView::DefineProperties(vcl::TFiler* filer) {
    vcl::TCustomListView::DefineProperties(filer);
    DefineLegacyFrameReaders(filer);
}

// ---- Colours and the frame ------------------------------------------------------------------------------

void TFcCustomListView::SetColor(TColor value) {
    // While loading, the colour is applied as given, since focus state means nothing yet.
    // Otherwise the state colour is chosen from it.
    FNormalColor = value;
    if (Loading()) {
        ApplyColor(value);
        return;
    }
    UpdateColors();
}

void TFcCustomListView::ApplyColor(TColor value) {
    // FUpdatingColor is true only while the base SetColor runs and goes back to its old value
    // afterwards.
    vcl::TSetForScope updatingColor(FUpdatingColor, true);
    vcl::TCustomListView::SetColor(value);
}

// The applied colour comes from the focus flag and the stored normal colour, never from the colour
// currently shown.
void TFcCustomListView::UpdateColors() { ApplyColor(StateColor(FFocused, FNormalColor)); }

// The frame counts as hot only with hot tracking on and with either focus or the mouse over it.
bool TFcCustomListView::IsHot() const { return FFrame.FrameHotTrack && (FFocused || FMouseOver); }

// isOver selects the hover flag; otherwise the focus flag is set. The frame depends on state only
// with hot tracking on, so it is repainted only then, while colours are always refreshed.
void TFcCustomListView::UpdateFrameState(bool isOver, bool value) {
    if (isOver)
        FMouseOver = value;
    else
        FFocused = value;
    if (FFrame.FrameHotTrack)
        InvalidateFrame();
    UpdateColors();
}

void TFcCustomListView::InvalidateFrame() {
    // RDW_FRAME with RDW_UPDATENOW repaints the non-client area at once, so WM_NCPAINT and then
    // PaintFrame run before this returns.
    if (HandleAllocated() && FFrame.FrameVisible)
        win::RedrawWindow(GetHandle(), nullptr, nullptr, win::RDW_FRAME | win::RDW_INVALIDATE | win::RDW_UPDATENOW);
}

void TFcCustomListView::PaintFrame() {
    // With themes the frame is left to the theme. The window DC covers the non-client area, so the
    // frame can be drawn over the border.
    if (!FFrame.FrameVisible || UseThemes() || !HandleAllocated())
        return;
    win::HDC dc = win::GetWindowDC(GetHandle());
    if (!dc)
        return;
    vcl::TCanvas canvas;
    canvas.SetHandle(dc);
    const bool hot = IsHot();
    // Hot state picks both the hot style and the hot colour.
    PaintControlFrame(&canvas, GetWidth(), GetHeight(), hot ? FFrame.FrameHotStyle : FFrame.FrameStyle, GetColor(),
                      hot ? FFrame.FrameHotColor : FFrame.FrameColor, FFrame.FrameSides, false);
    // The canvas lets go of the DC before the DC is released, so it never keeps a released handle.
    canvas.SetHandle(nullptr);
    win::ReleaseDC(GetHandle(), dc);
}

void TFcCustomListView::DoEnter() {
    // The base handler runs first, then focus state is set, which refreshes colours and frame.
    vcl::TCustomListView::DoEnter();
    UpdateFrameState(false, true);
}

void TFcCustomListView::DoExit() {
    vcl::TCustomListView::DoExit();
    UpdateFrameState(false, false);
}

void TFcCustomListView::MouseEnter() {
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TFcCustomListView::MouseLeave() {
    if (OnMouseLeave)
        OnMouseLeave(this);
}

// ---- Window ---------------------------------------------------------------------------------------------

void TFcCustomListView::CreateParams(vcl::TCreateParams& params) {
    vcl::TCustomListView::CreateParams(params);
    // The frame is drawn over the standard border's two pixels.
    if (FFrame.FrameVisible)
        params.ExStyle |= win::WS_EX_CLIENTEDGE;
}

void TFcCustomListView::CreateWnd() {
    vcl::TCustomListView::CreateWnd();
    // Posted rather than sent, so header formats are applied later from the message queue, after
    // creation has returned.
    win::PostMessage(GetHandle(), ListViewHeaderFormatsMsg, 0, 0);
    // While loading, subclassing waits for Loaded.
    if (!Loading())
        SubclassHeader(reinterpret_cast<win::HWND>(win::SendMessage(GetHandle(), win::LVM_GETHEADER, 0, 0)));
}

void TFcCustomListView::DestroyWnd() {
    // The header gets its old procedure back while it still exists, before the base destroys the
    // window with its header.
    RestoreHeader();
    vcl::TCustomListView::DestroyWnd();
}

void TFcCustomListView::SetParent(vcl::TWinControl* value) {
    // Reparenting can recreate the window, so the old header is released first and the current one
    // is subclassed afterwards.
    RestoreHeader();
    vcl::TCustomListView::SetParent(value);
    if (HandleAllocated() && !Loading())
        SubclassHeader(reinterpret_cast<win::HWND>(win::SendMessage(GetHandle(), win::LVM_GETHEADER, 0, 0)));
}

// Loaded finishes what was skipped while loading. It applies the state colour, clears the focus
// and hover flags, fits the last column with the scroll-bar allowance, and subclasses the header
// that CreateWnd left alone.
void TFcCustomListView::Loaded() {
    vcl::TCustomListView::Loaded();
    UpdateColors();
    FFocused = false;
    FMouseOver = false;
    FillLastColumnWithin(true);
    if (HandleAllocated())
        SubclassHeader(reinterpret_cast<win::HWND>(win::SendMessage(GetHandle(), win::LVM_GETHEADER, 0, 0)));
}

void TFcCustomListView::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    // Compared before the base call, because afterwards the getters return the new values.
    const bool changed = left != GetLeft() || top != GetTop() || width != GetWidth() || height != GetHeight();
    vcl::TCustomListView::SetBounds(left, top, width, height);
    if (changed && FFillLastColumn)
        FillLastColumn();
}

// ---- Last column, sorting, wheel ------------------------------------------------------------------------

void TFcCustomListView::SetFillLastColumn(bool value) {
    // Fitting happens only on a change to true. Turning the option off leaves the current width.
    if (vcl::SetIfChanged(FFillLastColumn, value) && value)
        FillLastColumn();
}

// The last column gets the client width minus all other columns' widths, less a scroll bar's width
// when an allowance is asked for, there are no items, or the control is loading. For example, with
// client 400, scroll bar 17 and columns 100 and 150 before the last, the allowance gives
// 400-17-250 = 133. When the others already fill the room nothing changes, and a gap of 4 or less
// sets 5.
void TFcCustomListView::FillLastColumnWithin(bool scrollBarAllowance) {
    vcl::TListColumns* columns = GetColumns();
    if (!FFillLastColumn || GetViewStyle() != vcl::vsReport || GetComponentState().Contains(vcl::csDestroying) ||
        columns->GetCount() == 0)
        return;
    int32_t sum = 0;
    for (int32_t i = 0; i + 1 < columns->GetCount(); ++i)
        sum += columns->GetItem(i)->GetWidth();
    int32_t available = GetClientWidth();
    if (scrollBarAllowance || GetItems()->GetCount() == 0 || Loading())
        available -= win::GetSystemMetrics(win::SM_CXVSCROLL);
    if (sum >= available)
        return;
    const int32_t difference = available - sum;
    // The width is set inside an update of the items.
    vcl::WithUpdate(GetItems(), [&] {
        columns->GetItem(columns->GetCount() - 1)->SetWidth(difference <= 4 ? 5 : difference);
    });
}

// Each item's text for the column is lower-cased once into a map keyed by the item. The comparator
// puts empty texts after the others and orders the rest by byte comparison. Descending negates
// every result, so empty texts come first then. For example, "b", "", "a" sort to a, b, ""
// ascending and to "", b, a descending. The column number is passed to CustomSort, but the
// comparator does not use it.
void TFcCustomListView::SortByColumn(int32_t column, bool descending) {
    // The keys are folded once: a sort of n rows compares n log n times.
    std::unordered_map<vcl::TListItem*, std::string> keys;
    keys.reserve(size_t(GetItems()->GetCount()));
    for (int32_t i = 0; i < GetItems()->GetCount(); ++i) {
        vcl::TListItem* item = GetItems()->GetItem(i);
        keys.emplace(item, vcl::AnsiLowerCase(ListViewColumnText(item, column)));
    }
    CustomSort(
        [&keys, descending](vcl::TListItem* a, vcl::TListItem* b, int32_t) {
            const std::string& ka = keys[a];
            const std::string& kb = keys[b];
            int32_t r;
            if (ka.empty() != kb.empty())
                r = ka.empty() ? 1 : -1; // empty texts after the others
            else
                r = ka.compare(kb) < 0 ? -1 : ka.compare(kb) > 0 ? 1 : 0;
            return descending ? -r : r;
        },
        column);
}

// The first click on a column sorts ascending and remembers that column. A second click on the
// same column sorts descending and forgets it, so a third click ascends again. A click on another
// column always starts ascending.
void TFcCustomListView::ColClick(vcl::TListColumn* column) {
    if (FAlphaSortAll && column) {
        const vcl::TAliveWatch alive = FAliveToken.Watch();
        const int32_t index = column->GetIndex();
        FSortColumn = index;
        if (index == FLastAscendingColumn) {
            FSortDirection = 1;
            FLastAscendingColumn = -1;
        } else {
            FSortDirection = 0;
            FLastAscendingColumn = index;
        }
        SortByColumn(index, FSortDirection == 1);
        // The sort can run outside code that destroys the control. In that case the base ColClick
        // is skipped as well.
        if (!alive.Alive())
            return;
        // Header formats are reapplied only when the common-controls version is at least this
        // value. The header is repainted either way.
        if (vcl::GetComCtlVersion() >= 0x00060000)
            UpdateHeaderFormats();
        if (FHeader)
            win::InvalidateRect(FHeader, nullptr, win::FALSE);
    }
    // Reached also when alphabetical sorting is off or there is no column.
    vcl::TCustomListView::ColClick(column);
}

bool TFcCustomListView::DoMouseWheelDown(vcl::TShiftState, win::TPoint) {
    // Down is a positive direction. Returning true marks the wheel message as handled.
    WheelScroll(1);
    return true;
}

bool TFcCustomListView::DoMouseWheelUp(vcl::TShiftState, win::TPoint) {
    WheelScroll(-1);
    return true;
}

void TFcCustomListView::WheelScroll(int32_t direction) {
    // The count starts at 3 and keeps that value when the system call does not write it.
    win::UINT lines = 3;
    win::SystemParametersInfo(win::SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // For example, 3 lines in report view scroll 3*16 = 48 pixels, and in icon view 96.
    const int32_t step = GetViewStyle() == vcl::vsIcon ? 32 : 16;
    Scroll(0, direction * int32_t(lines) * step);
}

// ---- Check boxes, editing -------------------------------------------------------------------------------

bool TFcCustomListView::DoCheckStateChanging(vcl::TListItem* item, bool toBeChecked) {
    // A change is allowed unless the handler clears allow.
    bool allow = true;
    if (OnCheckStateChanging)
        OnCheckStateChanging(this, item, toBeChecked, allow);
    return allow;
}

void TFcCustomListView::DoCheckStateChange(vcl::TListItem* item) {
    if (OnCheckStateChange)
        OnCheckStateChange(this, item);
}

bool TFcCustomListView::CanEdit(vcl::TListItem* item) {
    // In report view with row select and without FEditOnRowClick, editing starts only when the
    // cursor, read now, is over the item's label. Otherwise the base decides.
    if (GetViewStyle() == vcl::vsReport && GetRowSelect() && !FEditOnRowClick) {
        win::TPoint cursor{};
        win::GetCursorPos(&cursor);
        const win::TPoint p = ScreenToClient(cursor);
        const TRect label = item->DisplayRect(vcl::drLabel);
        if (!win::Contains(label, p))
            return false;
    }
    return vcl::TCustomListView::CanEdit(item);
}

// ---- Context menus ----------------------------------------------------------------------------------------

void TFcCustomListView::RightClick() {
    win::TPoint cursor{};
    win::GetCursorPos(&cursor);
    const win::TPoint p = ScreenToClient(cursor);
    // Whether the right-click hit an item is recorded before the menu is shown, and
    // ShowContextMenuAt reads it.
    FRightClickOnItem = GetItemAt(p.X, p.Y) != nullptr;
    ShowContextMenuAt(p);
}

// The hit flag is consumed first, so later keyboard requests never reuse it. Without a focused
// item, the control's menu shows at pos. A focused item that is selected anchors the item menu at
// its icon's centre. Otherwise the first selected item's icon centre is used. With no selection,
// the control menu shows at the client origin.
void TFcCustomListView::ShowContextMenuAt(win::TPoint pos) {
    if (FRightClickOnItem) {
        FRightClickOnItem = false;
        ShowItemContextMenu(pos);
        return;
    }
    vcl::TListItem* focused = GetItemFocused();
    if (!focused) {
        ShowControlMenu(pos);
        return;
    }
    if (focused->GetSelected())
        ShowItemContextMenu(ListViewCentre(focused->DisplayRect(vcl::drIcon)));
    else if (vcl::TListItem* selected = GetSelected())
        ShowItemContextMenu(ListViewCentre(selected->DisplayRect(vcl::drIcon)));
    else
        ShowControlMenu({0, 0});
}

void TFcCustomListView::ShowControlMenu(win::TPoint pos) {
    // Set even when there is no popup menu, so the release and WM_CONTEXTMENU handlers treat the
    // menu as shown.
    FMenuShown = true;
    vcl::TPopupMenu* menu = GetPopupMenu();
    if (!menu)
        return;
    menu->SetPopupComponent(this);
    const win::TPoint screen = ClientToScreen(pos);
    menu->Popup(screen.X, screen.Y);
}

void TFcCustomListView::DoItemContextMenu(vcl::TListItem* item, win::TPoint& pos, vcl::TPopupMenu*& menu) {
    // The handler may change the position and the menu, and a null menu shows nothing.
    if (OnItemContextMenu)
        OnItemContextMenu(this, item, pos, menu);
}

void TFcCustomListView::ShowItemContextMenu(win::TPoint pos) {
    vcl::TPopupMenu* menu = GetPopupMenu();
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    DoItemContextMenu(GetItemFocused(), pos, menu);
    // The handler may destroy the control, so nothing touches members after that.
    if (!alive.Alive())
        return;
    FMenuShown = true;
    if (!menu)
        return;
    menu->SetPopupComponent(this);
    const win::TPoint screen = ClientToScreen(pos);
    menu->Popup(screen.X, screen.Y);
}

void TFcCustomListView::KeyDown(uint16_t& key, vcl::TShiftState shift) {
    // The menu key without Shift, or Shift+F10, opens the context menu as ShowContextMenuAt
    // chooses.
    const bool apps = key == win::VK_APPS && !shift.Contains(vcl::ssShift);
    const bool shiftF10 = key == win::VK_F10 && shift.Contains(vcl::ssShift);
    if (apps || shiftF10) {
        key = 0; // the window's own context-menu request would show the menu a second time
        ShowContextMenuAt({0, 0});
        return;
    }
    vcl::TCustomListView::KeyDown(key, shift);
}

// ---- Header ----------------------------------------------------------------------------------------------

void TFcCustomListView::SubclassHeader(win::HWND header) {
    // The call is skipped for a null or non-window header, for the header already held, and for
    // one whose previous-procedure property still exists. Any other header held before is released
    // first.
    if (!header || header == FHeader || !win::IsWindow(header) || win::GetProp(header, ListViewHeaderPrevProp))
        return;
    RestoreHeader();
    // SetWindowLong returns the procedure it replaced, and every message is later chained to it.
    auto prev = reinterpret_cast<win::WNDPROC>(win::SetWindowLong(
        header, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(&FcListViewHeaderProc::CALLBACK_Proc)));
    win::SetProp(header, ListViewHeaderPrevProp, reinterpret_cast<win::HANDLE>(prev));
    win::SetProp(header, ListViewHeaderOwnerProp, reinterpret_cast<win::HANDLE>(this));
    FHeader = header;
    FHeaderPrevProc = prev;
}

// Fields are cleared before anything else, so re-entered code sees no header. Removing the owner
// property makes CALLBACK_Proc pass everything on from now. The old procedure is put back only
// when ours is still on top. Otherwise the previous-procedure property stays, so the passthrough
// keeps working until WM_NCDESTROY removes it.
void TFcCustomListView::RestoreHeader() {
    win::HWND header = FHeader;
    win::WNDPROC prev = FHeaderPrevProc;
    FHeader = nullptr;
    FHeaderPrevProc = nullptr;
    FHotSection = -1;
    FHeaderPressed = false;
    if (!header || !win::IsWindow(header))
        return;
    win::RemoveProp(header, ListViewHeaderOwnerProp);
    // When a procedure was put on top of ours, ours stays in the chain and passes everything on.
    if (win::GetWindowLong(header, win::GWL_WNDPROC) ==
        reinterpret_cast<win::LONG_PTR>(&FcListViewHeaderProc::CALLBACK_Proc)) {
        win::SetWindowLong(header, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(prev));
        win::RemoveProp(header, ListViewHeaderPrevProp);
    }
}

win::LRESULT TFcCustomListView::HeaderMessage(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    // Copied first, because WM_NCDESTROY's RestoreHeader clears the fields while the message must
    // still reach the previous procedure.
    win::HWND header = FHeader;
    win::WNDPROC prev = FHeaderPrevProc;
    switch (msg) {
    case win::WM_NCDESTROY:
        RestoreHeader();
        return win::CallWindowProc(prev, header, msg, wParam, lParam);
    case win::WM_NCHITTEST:
        // In design mode the header lets hit tests through to the window below, so clicks reach
        // the list view.
        if (Designing())
            return win::HTTRANSPARENT;
        break;
    case win::WM_MOUSEMOVE:
        // Hot tracking happens only when themed and with no mouse button held. A point outside
        // every section gives -1.
        if (GetThemeServices()->ThemesEnabled() &&
            !(wParam & (win::MK_LBUTTON | win::MK_RBUTTON | win::MK_MBUTTON))) {
            win::HDHITTESTINFO info;
            info.pt = {win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
            win::SendMessage(header, win::HDM_HITTEST, 0, reinterpret_cast<win::LPARAM>(&info));
            SetHotSection((info.flags & win::HHT_ONHEADER) ? info.iItem : -1);
        }
        break;
    case win::WM_LBUTTONDOWN:
        // The pressed flag picks the pressed theme detail for the hot section when painting.
        FHeaderPressed = true;
        break;
    case win::WM_LBUTTONUP:
        FHeaderPressed = false;
        break;
    default:
        break;
    }
    return win::CallWindowProc(prev, header, msg, wParam, lParam);
}

void TFcCustomListView::SetHotSection(int32_t section) {
    // SetIfChanged returns true only on a real change, so equal values cause no repaint. FALSE
    // keeps the background from being erased first.
    if (vcl::SetIfChanged(FHotSection, section) && FHeader)
        win::InvalidateRect(FHeader, nullptr, win::FALSE);
}

void TFcCustomListView::SetHeaderDefaultDrawing(bool value) {
    if (vcl::SetIfChanged(FHeaderDefaultDrawing, value) && FHeader)
        win::InvalidateRect(FHeader, nullptr, win::FALSE);
}

void TFcCustomListView::SetHeaderSortDisplayMode(TFcLVHeaderSortDisplayMode value) {
    // Owner-drawn header sections need common controls 4.70.
    const uint32_t majorMinor = uint32_t(ComCtlFileVersion() >> 32);
    FHeaderSortDisplayMode = majorMinor > 4u * 65536u + 69u ? value : hsdmNone;
    UpdateHeaderFormats();
    if (FHeader)
        win::InvalidateRect(FHeader, nullptr, win::FALSE);
}

void TFcCustomListView::UpdateHeaderFormats() {
    // FHeaderUpdating guards against re-entry. HDM_SETITEM can raise HDN_ITEMCHANGED, whose
    // handler calls this again.
    if (!HandleAllocated() || GetViewStyle() != vcl::vsReport || FHeaderUpdating > 0)
        return;
    auto header = reinterpret_cast<win::HWND>(win::SendMessage(GetHandle(), win::LVM_GETHEADER, 0, 0));
    if (!header)
        return;
    ++FHeaderUpdating;
    vcl::ScopeExit done([this]() noexcept { --FHeaderUpdating; });
    const int32_t count = int32_t(win::SendMessage(header, win::HDM_GETITEMCOUNT, 0, 0));
    // Each section keeps its justification. With a sort display mode it becomes owner-drawn.
    // Otherwise it shows its string, plus an image when its column has an image index and small
    // images exist.
    for (int32_t i = count - 1; i >= 0; --i) {
        win::HDITEM item;
        item.mask = win::HDI_FORMAT;
        win::SendMessage(header, win::HDM_GETITEM, win::WPARAM(i), reinterpret_cast<win::LPARAM>(&item));
        int format = item.fmt & win::HDF_JUSTIFYMASK;
        if (FHeaderSortDisplayMode != hsdmNone) {
            format |= win::HDF_OWNERDRAW;
        } else {
            format |= win::HDF_STRING;
            if (i < GetColumns()->GetCount() && Column(i)->GetImageIndex() != -1 && GetSmallImages())
                format |= win::HDF_IMAGE;
        }
        item.fmt = format;
        win::SendMessage(header, win::HDM_SETITEM, win::WPARAM(i), reinterpret_cast<win::LPARAM>(&item));
    }
    // TRUE erases the background, so sections switched between owner-drawn and standard repaint
    // completely.
    win::InvalidateRect(header, nullptr, win::TRUE);
}

// The size comes from the rectangle's vertical middle. For example, r={4,0,100,20} gives s=9 and
// the rectangle {4,4,14,13}.
TRect TFcCustomListView::SortArrowRect(const TRect& r) {
    const int32_t s = (r.Top + r.Bottom) / 2 - 1;
    TRect a;
    a.Left = r.Left;
    a.Right = r.Left + s + 1;
    a.Top = (r.Top + r.Bottom - s) / 2 - 1;
    a.Bottom = a.Top + s;
    return a;
}

void TFcCustomListView::DrawSortArrow(vcl::TCanvas* canvas, const TRect& a, int32_t column) {
    // The header is asked for anew rather than taken from FHeader, so this also works when the
    // header is not subclassed.
    auto header = reinterpret_cast<win::HWND>(win::SendMessage(GetHandle(), win::LVM_GETHEADER, 0, 0));
    TRect section{0, 0, 0, 0};
    win::SendMessage(header, win::HDM_GETITEMRECT, win::WPARAM(column), reinterpret_cast<win::LPARAM>(&section));
    // The arrow is drawn only in the sort column, and only when twice its width is less than the
    // section's width.
    if (column != FSortColumn || 2 * a.Width() >= section.Width())
        return;
    const int32_t h = a.Height() * 3 / 4;
    if (h <= 0)
        return;
    // The triangle is three quarters of the box's height. For a={4,4,14,13}, h=6 and the apex is
    // at x=9. Ascending gives (9,7),(4,12),(14,12), pointing up. Descending flips it to point
    // down.
    const int32_t apexX = a.Left + (2 * h - 1) / 2;
    std::vector<win::TPoint> points;
    if (FSortDirection == 0)
        points = {{apexX, a.Bottom - h}, {a.Left, a.Bottom - 1}, {a.Left + 2 * h - 2, a.Bottom - 1}};
    else
        points = {{apexX, a.Bottom - 1}, {a.Left, a.Bottom - h}, {a.Left + 2 * h - 2, a.Bottom - h}};
    canvas->GetPen()->SetColor(vcl::clBtnShadow);
    canvas->GetPen()->SetStyle(vcl::psSolid);
    canvas->GetBrush()->SetStyle(vcl::bsSolid);
    canvas->GetBrush()->SetColor(vcl::clBtnShadow);
    canvas->Polygon(points);
}

// A header section's background: the button face unthemed, else (with default drawing only) the themed
// header item of its state; t becomes the room inside the edges. False when the default drawing is off.
bool TFcCustomListView::PaintHeaderBackground(vcl::TCanvas* canvas, win::HDC dc, int32_t column,
                                              const TRect& section, TRect& t) {
    TThemeServices* themes = GetThemeServices();
    const bool themed = themes->ThemesEnabled();
    if (!themed) {
        canvas->GetBrush()->SetStyle(vcl::bsSolid);
        canvas->GetBrush()->SetColor(vcl::clBtnFace);
        canvas->FillRect(section);
        t = ListViewShrunk(section, 2);
    }
    if (!FHeaderDefaultDrawing)
        return false;
    if (themed) {
        const bool hot = column == FHotSection;
        // Pressed applies only to the hot section. A pressed button elsewhere still paints the
        // section as normal.
        const int detail = hot ? (FHeaderPressed ? thHeaderItemPressed : thHeaderItemHot) : thHeaderItemNormal;
        themes->PaintElement(dc, themes->DetailsForHeader(detail), section);
        t = ListViewShrunk(section, 2);
    }
    return true;
}

// A header section's caption in r: the column's image first, then the text justified and cut with an ellipsis;
// gives r less the image's room.
TRect TFcCustomListView::DrawHeaderCaption(vcl::TCanvas* canvas, win::HDC dc, int32_t column, TRect r,
                                           const std::string& text, int justify, bool themed) {
    vcl::TCustomImageList* images = GetSmallImages();
    // Sections without a matching column draw no image.
    const int32_t image = column < GetColumns()->GetCount() ? Column(column)->GetImageIndex() : -1;
    if (image != -1 && images) {
        images->Draw(canvas, r.Left, r.Top, image);
        // The text room starts 4 pixels after the image.
        r.Left += images->GetWidth() + 4;
    }
    win::SelectObject(dc, win::ToGdiObj(canvas->GetFont()->GetHandle()));
    win::SetTextColor(dc, win::COLORREF(vcl::ColorToRGB(vcl::clBtnText)));
    // Themed text is drawn transparent over the theme. Unthemed text gets an opaque button-face
    // background.
    if (themed) {
        win::SetBkMode(dc, win::TRANSPARENT);
    } else {
        win::SetBkMode(dc, win::OPAQUE);
        win::SetBkColor(dc, win::COLORREF(vcl::ColorToRGB(vcl::clBtnFace)));
    }
    const win::UINT align = justify == win::HDF_RIGHT    ? win::DT_RIGHT
                            : justify == win::HDF_CENTER ? win::DT_CENTER
                                                         : win::DT_LEFT;
    win::DrawText(dc, text.c_str(), -1, &r,
                  align | win::DT_SINGLELINE | win::DT_END_ELLIPSIS | win::DT_VCENTER | win::DT_NOPREFIX);
    return r;
}

void TFcCustomListView::DrawHeaderSection(const win::DRAWITEMSTRUCT& dis) {
    const int32_t column = int32_t(dis.itemID);
    const TRect section = dis.rcItem;
    win::HDC dc = dis.hDC;
    // The DC is saved and restored by scope, so the clip region and selected objects set here do
    // not leak into the header's other drawing.
    const int saved = win::SaveDC(dc);
    vcl::ScopeExit restored([dc, saved]() noexcept { win::RestoreDC(dc, saved); });
    vcl::TCanvasDCScope lent(FHeaderCanvas.get(), dc);
    vcl::TCanvas* canvas = FHeaderCanvas.get();
    canvas->SetFont(GetFont());
    const bool themed = GetThemeServices()->ThemesEnabled();
    TRect t = section;
    // With default drawing off, the section gets only the unthemed face, or nothing when themed.
    if (!PaintHeaderBackground(canvas, dc, column, section, t))
        return;
    t.Left += 4;
    t.Right -= 4;
    // The clip keeps the arrow and the text inside their own section.
    win::IntersectClipRect(dc, section.Left, section.Top, section.Right, section.Bottom);

    int justify = 0;
    const std::string text = ListViewHeaderText(dis.hwndItem, column, justify);
    const bool sorted = column == FSortColumn;

    auto drawCaption = [&](const TRect& r) { return DrawHeaderCaption(canvas, dc, column, r, text, justify, themed); };

    switch (FHeaderSortDisplayMode) {
    case hsdmLeftAlign:
        // The arrow is drawn at the left only for the sorted column in a section wider than 15
        // pixels, and the text starts 5 pixels after it.
        if (sorted && section.Width() > 15) {
            const TRect a = SortArrowRect(t);
            DrawSortArrow(canvas, a, column);
            t.Left = a.Right + 5;
        }
        break;
    case hsdmRightAlign: {
        // Every section places the arrow rectangle, but DrawSortArrow skips the ones that are not
        // sorted, and the text is narrowed only for the sorted one.
        const TRect a = ListViewAtRightEnd(SortArrowRect(t), t.Right);
        DrawSortArrow(canvas, a, column);
        if (sorted)
            t.Right = a.Left - 5;
        break;
    }
    case hsdmRightOfText:
        // Left-justified text is drawn first, and the arrow follows 5 pixels after the text's end.
        // The text width is capped to the room left after the image. Returning here keeps the
        // caption from being drawn twice.
        if (justify == win::HDF_LEFT) {
            const TRect r = drawCaption(t);
            const int32_t textWidth = std::min(canvas->TextWidth(text), std::max(0, r.Width()));
            TRect a = SortArrowRect(t);
            const int32_t w = a.Width();
            a.Left = r.Left + textWidth + 5;
            a.Right = a.Left + w;
            DrawSortArrow(canvas, a, column);
            return;
        }
        if (sorted) {
            // The arrow is as high as the text.
            TRect textHigh = t;
            // "Wg" stands in for empty text, so the arrow still gets a line's height.
            textHigh.Bottom = t.Top + canvas->TextHeight(text.empty() ? std::string("Wg") : text);
            const TRect a = ListViewAtRightEnd(SortArrowRect(textHigh), t.Right);
            DrawSortArrow(canvas, a, column);
            if (justify == win::HDF_RIGHT) {
                t.Right = a.Left - 5;
            } else {
                // Centred text is narrowed equally on both sides, so its centre does not move.
                t.Left += a.Width() + 5;
                t.Right -= a.Width() + 5;
            }
        }
        break;
    case hsdmNone:
        break;
    }
    drawCaption(t);
}

// ---- Messages --------------------------------------------------------------------------------------------

bool TFcCustomListView::ListNotify(vcl::TMessage& m) {
    // Returns true when the notification is fully handled here, so Dispatch skips the base.
    auto* hdr = reinterpret_cast<win::NMHDR*>(m.LParam);
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    switch (hdr->code) {
    case win::LVN_ITEMCHANGING:
    case win::LVN_ITEMCHANGED: {
        // The base handles the notification first, and only check-box changes continue afterwards.
        vcl::TCustomListView::Dispatch(m);
        if (!alive.Alive())
            return true;
        auto* nm = reinterpret_cast<win::NMLISTVIEW*>(hdr);
        // A change continues only when the check-box state image differs between old and new
        // state. This is skipped while the window is being recreated.
        if (!GetCheckboxes() || FRecreating || !(nm->uChanged & win::LVIF_STATE) ||
            !((nm->uOldState ^ nm->uNewState) & win::LVIS_STATEIMAGEMASK))
            return true;
        const win::UINT image = nm->uNewState & win::LVIS_STATEIMAGEMASK;
        if (image != ListViewStateChecked && image != ListViewStateUnchecked)
            return true;
        vcl::TListItem* item = ItemOfNative(nm->iItem);
        if (!item)
            return true;
        if (hdr->code == win::LVN_ITEMCHANGING) {
            // A veto is asked for only when nothing has vetoed yet, and a result of 1 vetoes the
            // change.
            if (m.Result == 0 && !DoCheckStateChanging(item, image == ListViewStateChecked))
                m.Result = 1;
        } else {
            DoCheckStateChange(item);
        }
        return true;
    }
    case win::NM_RCLICK:
        // RightClick runs first, so the hit flag and FMenuShown are set before the base handles
        // the click.
        RightClick();
        if (!alive.Alive())
            return true;
        vcl::TCustomListView::Dispatch(m);
        return true;
    case win::NM_CUSTOMDRAW: {
        // When enabled, or in design, the base handles custom drawing unchanged.
        if (GetEnabled() || Designing())
            return false;
        // Disabled: every row is drawn on the disabled colour.
        auto* cd = reinterpret_cast<win::NMLVCUSTOMDRAW*>(hdr);
        vcl::TCustomListView::Dispatch(m);
        if (cd->nmcd.dwDrawStage == win::CDDS_PREPAINT) {
            // Asking for per-item notifications at prepaint makes the item-prepaint stage arrive,
            // where each row's text background gets the disabled colour.
            m.Result |= win::CDRF_NOTIFYITEMDRAW;
        } else if (cd->nmcd.dwDrawStage == win::CDDS_ITEMPREPAINT) {
            cd->clrTextBk = win::COLORREF(vcl::ColorToRGB(FFrame.DisabledColor));
        }
        return true;
    }
    default:
        return false;
    }
}

void TFcCustomListView::HandleHeaderNotify(vcl::TMessage& m) {
    auto* hdr = reinterpret_cast<win::NMHDR*>(m.LParam);
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    // The base handles every header notification first.
    vcl::TCustomListView::Dispatch(m);
    if (!alive.Alive())
        return;
    switch (hdr->code) {
    case win::HDN_ENDTRACK:
    case win::HDN_DIVIDERDBLCLICK:
        // After a resize or a divider double-click, the last column is fitted again. Formats are
        // reapplied after the end of tracking and after item changes, and at the beginning of
        // tracking.
        FillLastColumn();
        if (hdr->code == win::HDN_ENDTRACK)
            UpdateHeaderFormats();
        break;
    case win::HDN_ITEMCHANGED:
    case win::HDN_BEGINTRACK:
        UpdateHeaderFormats();
        break;
    default:
        break;
    }
}

bool TFcCustomListView::IsHeaderWindow(win::HWND window) {
    // Compared with the list's current header rather than FHeader, so a header not yet subclassed
    // is still recognised.
    return HandleAllocated() &&
           window == reinterpret_cast<win::HWND>(win::SendMessage(GetHandle(), win::LVM_GETHEADER, 0, 0));
}

void TFcCustomListView::Dispatch(vcl::TMessage& m) {
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    switch (m.Msg) {
    case vcl::CN_NOTIFY:
        if (!ListNotify(m))
            vcl::TCustomListView::Dispatch(m);
        return;
    case win::WM_NOTIFY: {
        auto* hdr = reinterpret_cast<win::NMHDR*>(m.LParam);
        if (hdr && IsHeaderWindow(hdr->hwndFrom))
            HandleHeaderNotify(m);
        else
            vcl::TCustomListView::Dispatch(m);
        return;
    }
    case win::WM_DRAWITEM: {
        auto* dis = reinterpret_cast<win::DRAWITEMSTRUCT*>(m.LParam);
        // Only header sections are drawn here, and a result of 1 tells the sender the item was
        // drawn.
        if (dis && dis->CtlType == win::ODT_HEADER && IsHeaderWindow(dis->hwndItem)) {
            DrawHeaderSection(*dis);
            m.Result = 1;
            return;
        }
        vcl::TCustomListView::Dispatch(m);
        return;
    }
    case win::WM_PARENTNOTIFY:
        vcl::TCustomListView::Dispatch(m);
        // A header created after the list, for example when the view changes, is subclassed as it
        // appears.
        if (alive.Alive() && win::LOWORD(m.WParam) == win::WM_CREATE && !Loading()) {
            auto child = reinterpret_cast<win::HWND>(m.LParam);
            if (win::GetClassNameString(child) == win::WC_HEADER)
                SubclassHeader(child);
        }
        return;
    case ListViewHeaderFormatsMsg:
        UpdateHeaderFormats();
        return;
    // Column changes can reset a section's format, so formats are reapplied afterwards.
    case win::LVM_INSERTCOLUMN:
    case win::LVM_SETCOLUMN:
        vcl::TCustomListView::Dispatch(m);
        if (alive.Alive())
            UpdateHeaderFormats();
        return;
    case win::WM_NCPAINT:
        // The base paints the non-client area first, and the frame is drawn over it.
        vcl::TCustomListView::Dispatch(m);
        if (alive.Alive())
            PaintFrame();
        return;
    case win::WM_CONTEXTMENU: ItemsContextMenu(m); return;
    case win::WM_RBUTTONUP: WMRButtonUp(m); return;
    case vcl::CM_MOUSEENTER:
        vcl::TCustomListView::Dispatch(m);
        if (!alive.Alive())
            return;
        // The user's event runs before the frame state changes, and the state is skipped when the
        // event destroyed the control.
        MouseEnter();
        if (alive.Alive())
            UpdateFrameState(true, true);
        return;
    case vcl::CM_MOUSELEAVE: CMMouseLeave(m); return;
    case vcl::CM_ENABLEDCHANGED:
        vcl::TCustomListView::Dispatch(m);
        if (alive.Alive())
            UpdateColors();
        return;
    case vcl::CM_COLORCHANGED:
        vcl::TCustomListView::Dispatch(m);
        // PaintFrame fills with the current colour, so the frame is repainted.
        if (alive.Alive())
            InvalidateFrame();
        return;
    case vcl::CM_SYSCOLORCHANGE: CMSysColorChange(m); return;
    default:
        vcl::TCustomListView::Dispatch(m);
    }
}

// The context menu of the selected items, at the focused item for the keyboard's menu key.
void TFcCustomListView::ItemsContextMenu(vcl::TMessage& m) {
    // Nothing is shown in design mode, when the press already showed a menu, or without a
    // selection and a focused item.
    if (Designing() || FMenuShown || GetSelCount() == 0 || !GetItemFocused())
        return;
    // (-1,-1) is the keyboard's request, which ShowContextMenuAt anchors at an item. Otherwise the
    // screen position is turned into a client one.
    if (m.LParam == win::MAKELPARAM(-1, -1))
        ShowContextMenuAt({0, 0});
    else
        ShowItemContextMenu(ScreenToClient({win::GET_X_LPARAM(m.LParam), win::GET_Y_LPARAM(m.LParam)}));
}

void TFcCustomListView::WMRButtonUp(vcl::TMessage& m) {
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    if (!FMenuShown) {
        vcl::TCustomListView::Dispatch(m);
        return;
    }
    // The menu was shown on the press: the release must not show it again.
    vcl::TPopupMenu* menu = GetPopupMenu();
    SetPopupMenu(nullptr);
    vcl::TCustomListView::Dispatch(m);
    if (!alive.Alive())
        return;
    SetPopupMenu(menu);
    FMenuShown = false;
}

void TFcCustomListView::CMMouseLeave(vcl::TMessage& m) {
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    vcl::TCustomListView::Dispatch(m);
    if (!alive.Alive())
        return;
    // Leaving the control clears the header's hot section, since the header's hot state is
    // followed only through its mouse moves.
    if (FHotSection != -1 && GetThemeServices()->ThemesEnabled() && GetViewStyle() == vcl::vsReport)
        SetHotSection(-1);
    MouseLeave();
    if (alive.Alive())
        UpdateFrameState(true, false);
}

// A system colour as the background: the list's own background colours follow it.
void TFcCustomListView::CMSysColorChange(vcl::TMessage& m) {
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    vcl::TCustomListView::Dispatch(m);
    // A set high bit marks a system colour. Its resolved RGB is sent again as both the list's
    // background and its text background.
    if (alive.Alive() && HandleAllocated() && (GetColor() & 0x80000000) != 0) {
        const auto rgb = win::LPARAM(vcl::ColorToRGB(GetColor()));
        win::SendMessage(GetHandle(), win::LVM_SETBKCOLOR, 0, rgb);
        win::SendMessage(GetHandle(), win::LVM_SETTEXTBKCOLOR, 0, rgb);
    }
}

void TFcCustomListView::MouseMove(vcl::TShiftState shift, int32_t x, int32_t y) {
    vcl::TCustomListView::MouseMove(shift, x, y);
    // Moving over the list body clears the header's hot section, because the header gets no leave
    // notice of its own.
    if (FHotSection != -1 && GetThemeServices()->ThemesEnabled() && GetViewStyle() == vcl::vsReport)
        SetHotSection(-1);
}

} // namespace controls
