// The list view in report style: rows of items with sub-items under a header of columns, single or
// multiple selection, check boxes, small images, custom drawing and the notifications of each change.
#include "platform/win/gdi/DrawText.h"
#include "platform/win/gdi/Edges.h"
#include "platform/win/kernel/SetIfChanged.h"
#include "platform/win/user/ScrollBars.h"
#include "platform/win/user/controls/ControlSupport.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace win::ctl {

namespace {

// The state image of a check box: 1 unchecked, 2 checked.
constexpr UINT ListViewUnchecked = INDEXTOSTATEIMAGEMASK(1);
constexpr UINT ListViewChecked = INDEXTOSTATEIMAGEMASK(2);
// Side in pixels of the drawn check box; InitItemHeight keeps rows at least two pixels taller than
// it, so with check boxes on a row is never under 15 pixels.
constexpr int ListViewCheckSize = 13;
constexpr int ListViewCheckBox = 16; // the room a check box takes
// Pixels kept clear on each side of cell text: LVDrawText shrinks a cell by this on the left and
// the right, and label widths add twice this to the measured text.
constexpr int ListViewTextMargin = 4;

// One column as set through LVCOLUMN. Width is 50 when LVCF_WIDTH is absent, and SubItem defaults
// to the column's insertion index; Image is only stored and handed back by LVM_GETCOLUMN.
struct LVColumn {
    std::string Text;
    int Width = 50;
    int Format = LVCFMT_LEFT;
    int SubItem = 0;
    int Image = -1;
};

// One item. Texts starts with one empty string, so Texts[0], the label, always exists; sub-item
// texts are added on demand by SetItem and read as empty where missing. State holds the LVIS_ bits
// together with the state image index in LVIS_STATEIMAGEMASK, and Indent counts steps of 16
// pixels.
struct LVRow {
    std::vector<std::string> Texts = std::vector<std::string>(1);
    int Image = -1;
    LPARAM Param = 0;
    UINT State = 0;
    int Indent = 0;
};

// One list view window: its columns, rows and view state, and its message handlers.
class ListViewWindow final : public ControlWindow {
public:
    explicit ListViewWindow(HWND hwnd) : ControlWindow(hwnd) {}

protected:
    void OnCreate() override;
    void OnSize() override;
    void OnPaint(HDC dc) override;
    void OnSetFocus() override;
    void OnKillFocus() override;
    void OnSetFont(HFONT font, bool redraw) override;
    HFONT OnGetFont() override;
    bool OnKeyDown(WPARAM key) override;
    bool OnMouseDown(MouseButton button, WPARAM keys, TPoint p) override;
    bool OnDoubleClick(MouseButton button, WPARAM keys, TPoint p) override;
    bool OnScroll(bool vertical, WPARAM request) override;
    bool OnMouseWheel(int delta, WPARAM keys) override;
    bool OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    std::optional<LRESULT> OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void FocusChanged(bool focused);
    bool Valid(int i) const;
    COLORREF Bk() const;
    COLORREF TextColor() const;
    int HeaderHeight();
    TRect RowsRect();
    int PerPage();
    int TotalWidth() const;
    int ColumnLeft(int column) const;
    TRect RowRect(int index);
    TRect StateRect(int index);
    TRect IconRect(int index);
    TRect LabelRect(int index, bool toText);
    TRect SubItemRect(int index, int column);
    void InvalidateRow(int index);
    void UpdateScrollBars();
    void LayoutHeader();
    void SetTop(int top);
    void SetScrollX(int x);
    void EnsureVisible(int index);
    bool ChangeState(int index, UINT state, UINT mask);
    void SelectOnly(int index);
    void SelectRange(int a, int b, bool keepOthers);
    int FocusedItem() const;
    void ToggleCheck(int index);
    int HitTest(TPoint p, UINT* flags, int* subItem);
    LRESULT NotifyClick(UINT code, int index, int subItem, TPoint p);
    void EndLabelEdit(bool keep);
    HWND EditLabel(int index);
    void MouseDown(WPARAM keys, TPoint p, bool right);
    void Key(WPARAM key);
    LRESULT CustomDraw(DWORD stage, HDC dc, const TRect& rc, int item, UINT itemState, COLORREF* text,
                       COLORREF* textBk);
    void PaintRow(HDC dc, int index, bool notifyItems);
    void Paint(HDC dc);
    void InitItemHeight();
    void SyncHeaderItem(int column, bool insert);
    int AutoWidth(int column, bool useHeader);
    void SetColumnWidth(int column, int width);
    int InsertItem(const LVITEM* item);
    BOOL DeleteItem(int index);
    BOOL DeleteAll();
    BOOL GetItem(LVITEM* item);
    BOOL SetItem(const LVITEM* item);
    LRESULT GetNextItem(int start, UINT flags);
    LRESULT HeaderNotify(NMHDR* hdr);
    // The list view's own messages that take more than a line.
    LRESULT GetItemText(WPARAM wParam, LPARAM lParam);
    LRESULT SetItemText(WPARAM wParam, LPARAM lParam);
    LRESULT SetItemState(WPARAM wParam, LPARAM lParam);
    LRESULT GetItemRect(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT SubItemHitTest(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Scroll(WPARAM wParam, LPARAM lParam);
    LRESULT SortItems(WPARAM wParam, LPARAM lParam);
    LRESULT InsertColumn(WPARAM wParam, LPARAM lParam);
    LRESULT DeleteColumn(WPARAM wParam, LPARAM lParam);
    LRESULT GetColumn(WPARAM wParam, LPARAM lParam);
    LRESULT SetColumn(WPARAM wParam, LPARAM lParam);
    LRESULT SetImageList(WPARAM wParam, LPARAM lParam);
    LRESULT SetExtendedStyle(WPARAM wParam, LPARAM lParam);

    // Stays null under LVS_NOCOLUMNHEADER; every use of it checks for that first.
    HWND FHeader = nullptr;
    // Kept in the same order as the header's items, so a column index here is also the header item
    // index.
    std::vector<LVColumn> FColumns;
    std::vector<LVRow> FRows;
    // Index of the first visible row, kept by SetTop within 0 to the row count minus PerPage.
    int FTop = 0;
    // Pixels scrolled to the right; every column's x position is shifted left by this, and the
    // header is given the same offset.
    int FScrollX = 0;
    // Set again by InitItemHeight whenever the font, the small image list or the check boxes
    // change.
    int FItemHeight = 17;
    // CLR_DEFAULT means the system window colour; CLR_NONE makes Paint leave the background
    // unfilled.
    COLORREF FBkColor = CLR_DEFAULT;
    COLORREF FTextColor = CLR_DEFAULT;
    // With CLR_DEFAULT or CLR_NONE an unselected label gets no fill of its own.
    COLORREF FTextBkColor = CLR_DEFAULT;
    DWORD FExStyle = 0;
    // Indexed by LVSIL_ values 0 to 2; only the small list changes the row layout.
    HIMAGELIST FImages[3] = {nullptr, nullptr, nullptr};
    HFONT FFont = nullptr;
    // Chooses between the highlight colours and the button-face colours used when the control
    // lacks focus.
    bool FFocused = false;
    // Row from which shift selections extend, or -1; insertions, deletions and sorting keep it in
    // step with the rows.
    int FAnchor = -1;
    bool FDeleting = false;
    HWND FLabelEdit = nullptr; // the in-place edit of a label
    int FLabelItem = -1;       // whose label it edits
    int FPendingLabel = -1;    // a click on a focused item: its label edit starts unless a double click comes
};

// Window property under which the label edit keeps its previous window procedure, so the subclass
// procedure can call it and restore it.
constexpr const char* ListViewLabelEditProcProp = "LoomwickListViewLabelEditProc";
// Posted by the label edit to its list view: end the edit (wParam: keep the text).
constexpr UINT ListViewEndLabelMessage = 0x0400 + 0x7F4;
// Identifies the label-edit timer among this window's timers; OnTimer ignores every other id.
constexpr UINT_PTR ListViewLabelTimer = 0x4C42;

bool ListViewWindow::Valid(int i) const {
    // Also false for -1, so callers can pass "no item" straight in.
    return i >= 0 && i < int(FRows.size());
}

COLORREF ListViewWindow::Bk() const {
    return FBkColor == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : FBkColor;
}
COLORREF ListViewWindow::TextColor() const {
    return FTextColor == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : FTextColor;
}

int ListViewWindow::HeaderHeight() {
    // The header's own window height, or zero with no header or a hidden one, which puts the rows
    // at the client top.
    if (!FHeader || !IsWindowVisible(FHeader))
        return 0;
    TRect r;
    GetWindowRect(FHeader, &r);
    return r.Height();
}

// The rows area of the client rectangle.
TRect ListViewWindow::RowsRect() {
    // Starts below the header so rows scrolled above FTop fall outside it and Paint can clip them
    // away.
    TRect r;
    GetClientRect(FWnd, &r);
    r.Top += HeaderHeight();
    return r;
}

int ListViewWindow::PerPage() {
    TRect r = RowsRect();
    // Counts only whole rows and never less than one. Example: a 100-pixel rows area with 17-pixel
    // items gives 5, the sixth row being only partly shown.
    return std::max(1, int(r.Height()) / std::max(1, FItemHeight));
}

int ListViewWindow::TotalWidth() const {
    // Zero with no columns, which leaves the horizontal scroll range empty.
    int w = 0;
    for (const LVColumn& c : FColumns)
        w += c.Width;
    return w;
}

int ListViewWindow::ColumnLeft(int column) const {
    // Client x of a column's left edge. Example: widths 50 and 80 with FScrollX 20 put column 2 at
    // -20 + 130 = 110.
    int x = -FScrollX;
    for (int i = 0; i < column; ++i)
        x += FColumns[size_t(i)].Width;
    return x;
}

TRect ListViewWindow::RowRect(int index) {
    TRect rows = RowsRect();
    // Rows above FTop get negative offsets and so lie above the rows area. Example: header 20,
    // height 17, FTop 3, index 5 gives y = 20 + 2 * 17 = 54.
    int y = rows.Top + (index - FTop) * FItemHeight;
    // At least the client width plus the scroll offset, so a row reaches the right client edge
    // even when the columns are narrower.
    int width = std::max(TotalWidth(), int(rows.Width()) + FScrollX);
    return {-FScrollX, y, -FScrollX + width, y + FItemHeight};
}

// Parts of the first column: state image (check box), small image, then the label.
TRect ListViewWindow::StateRect(int index) {
    TRect row = RowRect(index);
    // Indent pushes the check box, icon and label right by 16 pixels per step.
    int left = ColumnLeft(0) + FRows[size_t(index)].Indent * 16;
    // With check boxes off this has zero width, so the icon starts at the column's left edge.
    int w = (FExStyle & LVS_EX_CHECKBOXES) ? ListViewCheckBox : 0;
    return {left, row.Top, left + w, row.Bottom};
}

TRect ListViewWindow::IconRect(int index) {
    TRect st = StateRect(index);
    // Zero width without a small image list, even for rows that carry an image index; otherwise
    // the icon width plus 2 pixels.
    int w = 0;
    if (FImages[LVSIL_SMALL]) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(FImages[LVSIL_SMALL], &cx, &cy);
        w = cx + 2;
    }
    return {st.Right, st.Top, st.Right + w, st.Bottom};
}

TRect ListViewWindow::LabelRect(int index, bool toText) {
    TRect icon = IconRect(index);
    // Reaches to column 0's right edge, or 100 pixels past the icon when there are no columns.
    int colRight = FColumns.empty() ? icon.Right + 100 : ColumnLeft(0) + FColumns[0].Width;
    // The max keeps the width from going negative when indent, box and icon run past the column's
    // right edge.
    TRect label{icon.Right, icon.Top, std::max(int(icon.Right), colRight), icon.Bottom};
    if (toText) {
        // Measures the label with the control's font on a window DC, so the result matches what
        // PaintRow draws. Example: text 60 pixels wide gives 60 + 8 = 68, clipped to the column.
        HDC dc = GetDC(FWnd);
        HGDIOBJ old = SelectObject(dc, ControlFont(FFont));
        int w = TextWidth(dc, FRows[size_t(index)].Texts[0]) + 2 * ListViewTextMargin;
        SelectObject(dc, old);
        ReleaseDC(FWnd, dc);
        label.Right = std::min(int(label.Right), int(label.Left) + w);
    }
    return label;
}

TRect ListViewWindow::SubItemRect(int index, int column) {
    TRect row = RowRect(index);
    // Column 0 or any index outside the columns yields the whole row from column 0's left edge;
    // PaintRow trims column 0 back to that column's width itself.
    if (column <= 0 || column >= int(FColumns.size()))
        return {ColumnLeft(0), row.Top, row.Right, row.Bottom};
    int left = ColumnLeft(column);
    return {left, row.Top, left + FColumns[size_t(column)].Width, row.Bottom};
}

void ListViewWindow::InvalidateRow(int index) {
    if (!Valid(index))
        return;
    TRect r = RowRect(index);
    TRect client;
    GetClientRect(FWnd, &client);
    // Widened to the whole client width so the full-row fill and the focus rectangle beyond the
    // columns are repainted as well.
    r.Left = client.Left;
    r.Right = client.Right;
    InvalidateRect(FWnd, &r, TRUE);
}

void ListViewWindow::UpdateScrollBars() {
    // Under LVS_NOSCROLL the bars are left as they are.
    if (Style(FWnd) & LVS_NOSCROLL)
        return;
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // The vertical bar counts rows and the horizontal one pixels; with no rows the range collapses
    // to 0..0.
    si.nMax = std::max(0, int(FRows.size()) - 1);
    si.nPage = UINT(PerPage());
    si.nPos = FTop;
    SetScrollInfo(FWnd, SB_VERT, &si, TRUE);
    TRect r = RowsRect();
    si.nMax = std::max(0, TotalWidth() - 1);
    // One page is the visible width, never less than 1 pixel.
    si.nPage = UINT(std::max(1, int(r.Width())));
    si.nPos = FScrollX;
    SetScrollInfo(FWnd, SB_HORZ, &si, TRUE);
}

void ListViewWindow::LayoutHeader() {
    if (!FHeader)
        return;
    TRect r;
    GetClientRect(FWnd, &r);
    WINDOWPOS pos;
    HDLAYOUT layout;
    layout.prc = &r;
    layout.pwpos = &pos;
    // HDM_LAYOUT fills pos with the header's place and height inside the client rectangle; the
    // header is then moved there.
    SendMessage(FHeader, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
    SetWindowPos(FHeader, nullptr, pos.x, pos.y, pos.cx, pos.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // Hands the header the current horizontal offset, as SetScrollX does on every change, so a
    // relayout keeps header sections over their columns.
    SendMessage(FHeader, HeaderScrollMessage, WPARAM(FScrollX), 0);
}

void ListViewWindow::SetTop(int top) {
    // Example: 30 rows at 10 per page allow tops 0 to 20; with fewer rows than a page the only top
    // is 0.
    int maxTop = std::max(0, int(FRows.size()) - PerPage());
    top = std::clamp(top, 0, maxTop);
    // Nothing is repainted when SetIfChanged reports no change, which makes repeated reclamping in
    // OnSize and DeleteItem cheap.
    if (!SetIfChanged(FTop, top))
        return;
    InvalidateRect(FWnd, nullptr, TRUE);
    UpdateScrollBars();
}

void ListViewWindow::SetScrollX(int x) {
    TRect r = RowsRect();
    // Example: columns 500 wide in a 300-pixel client allow offsets 0 to 200; columns narrower
    // than the client allow only 0.
    x = std::clamp(x, 0, std::max(0, TotalWidth() - int(r.Width())));
    if (!SetIfChanged(FScrollX, x))
        return;
    InvalidateRect(FWnd, nullptr, TRUE);
    if (FHeader)
        SendMessage(FHeader, HeaderScrollMessage, WPARAM(x), 0);
    UpdateScrollBars();
}

void ListViewWindow::EnsureVisible(int index) {
    if (!Valid(index))
        return;
    // A row above the page becomes the top row; a row below it becomes the bottom row. Example:
    // FTop 0, 10 per page, index 15 gives SetTop(6).
    if (index < FTop)
        SetTop(index);
    else if (index >= FTop + PerPage())
        SetTop(index - PerPage() + 1);
}

// Changes an item's state through LVN_ITEMCHANGING (which may refuse) and LVN_ITEMCHANGED.
bool ListViewWindow::ChangeState(int index, UINT state, UINT mask) {
    if (!Valid(index))
        return false;
    LVRow& row = FRows[size_t(index)];
    // Only bits in mask change. Example: State LVIS_SELECTED | LVIS_FOCUSED with state 0 and mask
    // LVIS_SELECTED leaves LVIS_FOCUSED.
    UINT next = (row.State & ~mask) | (state & mask);
    if (next == row.State)
        return true;
    NMLISTVIEW nm;
    nm.iItem = index;
    nm.uChanged = LVIF_STATE;
    nm.uOldState = row.State;
    nm.uNewState = next;
    nm.lParam = row.Param;
    if (Notify(FWnd, LVN_ITEMCHANGING, &nm.hdr))
        return false;
    // The owner may have deleted rows while handling the notification, so the index is checked
    // again.
    if (!Valid(index))
        return false;
    // One item has the focus.
    if ((next & LVIS_FOCUSED) && !(FRows[size_t(index)].State & LVIS_FOCUSED))
        for (int i = 0; i < int(FRows.size()); ++i)
            if (i != index && (FRows[size_t(i)].State & LVIS_FOCUSED))
                ChangeState(i, 0, LVIS_FOCUSED);
    // Clearing the focus elsewhere sends more notifications, which may delete rows again.
    if (!Valid(index))
        return false;
    FRows[size_t(index)].State = next;
    // Repainted before LVN_ITEMCHANGED so a handler that redraws or reads the row sees the new
    // state.
    InvalidateRow(index);
    nm.uOldState = row.State == next ? nm.uOldState : nm.uOldState;
    Notify(FWnd, LVN_ITEMCHANGED, &nm.hdr);
    return true;
}

void ListViewWindow::SelectOnly(int index) {
    // Deselects every other row first, each with its own notifications, and then selects and
    // focuses the target; -1 only clears the selection and leaves the focus where it is.
    for (int i = 0; i < int(FRows.size()); ++i)
        if (i != index && (FRows[size_t(i)].State & LVIS_SELECTED))
            ChangeState(i, 0, LVIS_SELECTED);
    if (Valid(index))
        ChangeState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void ListViewWindow::SelectRange(int a, int b, bool keepOthers) {
    // Inclusive in either order. With keepOthers the rows outside the range keep their selection,
    // as for a shift click with control held.
    int lo = std::min(a, b), hi = std::max(a, b);
    for (int i = 0; i < int(FRows.size()); ++i) {
        bool in = i >= lo && i <= hi;
        if (in)
            ChangeState(i, LVIS_SELECTED, LVIS_SELECTED);
        else if (!keepOthers)
            ChangeState(i, 0, LVIS_SELECTED);
    }
}

int ListViewWindow::FocusedItem() const {
    // First row with LVIS_FOCUSED, or -1 when no row has it.
    for (int i = 0; i < int(FRows.size()); ++i)
        if (FRows[size_t(i)].State & LVIS_FOCUSED)
            return i;
    return -1;
}

void ListViewWindow::ToggleCheck(int index) {
    if (!Valid(index))
        return;
    // Any state image other than checked, including none, becomes checked; checked becomes
    // unchecked.
    UINT image = FRows[size_t(index)].State & LVIS_STATEIMAGEMASK;
    ChangeState(index, image == ListViewChecked ? ListViewUnchecked : ListViewChecked, LVIS_STATEIMAGEMASK);
}

// Hit test of a client point.
int ListViewWindow::HitTest(TPoint p, UINT* flags, int* subItem) {
    // Returns the row and fills flags; subItem, when given, gets the column under x. Example:
    // header 20, height 17, FTop 2, y 60 gives row 2 + 40 / 17 = 4.
    TRect rows = RowsRect();
    *flags = LVHT_NOWHERE;
    // Stays 0 when x lies outside every column.
    if (subItem)
        *subItem = 0;
    if (p.Y < rows.Top) {
        *flags = LVHT_ABOVE;
        return -1;
    }
    int index = FTop + (p.Y - rows.Top) / std::max(1, FItemHeight);
    // Points past the last row report LVHT_BELOW even when the rows area continues below it.
    if (index >= int(FRows.size())) {
        *flags = LVHT_BELOW;
        return -1;
    }
    if (subItem) {
        for (int c = 0; c < int(FColumns.size()); ++c) {
            int left = ColumnLeft(c);
            // Columns do not overlap, so at most one of them matches.
            if (p.X >= left && p.X < left + FColumns[size_t(c)].Width)
                *subItem = c;
        }
    }
    TRect st = StateRect(index), icon = IconRect(index);
    // Without full-row select only the text itself counts as the label, so a click in the empty
    // part of column 0 misses.
    TRect label = LabelRect(index, !(FExStyle & LVS_EX_FULLROWSELECT));
    // Checked in this order, so the zero-width state or icon rect of a list without check boxes or
    // images never matches.
    if (p.X >= st.Left && p.X < st.Right)
        *flags = LVHT_ONITEMSTATEICON;
    else if (p.X >= icon.Left && p.X < icon.Right)
        *flags = LVHT_ONITEMICON;
    else if (p.X >= label.Left && p.X < label.Right)
        *flags = LVHT_ONITEMLABEL;
    else if ((FExStyle & LVS_EX_FULLROWSELECT) && p.X >= ColumnLeft(0) && p.X < ColumnLeft(0) + TotalWidth())
        *flags = LVHT_ONITEMLABEL;
    else {
        *flags = LVHT_NOWHERE;
        // With a subItem pointer the row is still returned beside its parts, so LVM_SUBITEMHITTEST
        // reports a row; callers test the flags for LVHT_ONITEM.
        return subItem ? index : -1;
    }
    return index;
}

LRESULT ListViewWindow::NotifyClick(UINT code, int index, int subItem, TPoint p) {
    NMITEMACTIVATE nm;
    nm.iItem = index;
    nm.iSubItem = subItem;
    nm.ptAction = p;
    // A click off any item carries iItem -1 and lParam 0.
    nm.lParam = Valid(index) ? FRows[size_t(index)].Param : 0;
    return Notify(FWnd, code, &nm.hdr);
}

// The label edit ends: its text goes to LVN_ENDLABELEDIT (null when cancelled), and a non-zero answer
// makes it the item's caption.
void ListViewWindow::EndLabelEdit(bool keep) {
    const HWND hwnd = FWnd; // a notification may destroy the window, and this object with it
    // The fields are cleared before the edit is destroyed, so the end message its WM_KILLFOCUS
    // posts no longer matches FLabelEdit and is ignored.
    HWND edit = FLabelEdit;
    if (!edit)
        return;
    int index = FLabelItem;
    FLabelEdit = nullptr;
    FLabelItem = -1;
    // Read before DestroyWindow, which takes the text with it.
    std::string text = GetWindowTextString(edit);
    bool hadFocus = GetFocus() == edit;
    DestroyWindow(edit);
    // Focus goes back to the list view only when the edit held it, so a click elsewhere that ended
    // the edit keeps its target.
    if (hadFocus)
        SetFocus(hwnd);
    if (!Valid(index))
        return;
    NMLVDISPINFO di;
    di.item.mask = LVIF_TEXT | LVIF_PARAM;
    di.item.iItem = index;
    di.item.pszText = keep ? text.data() : nullptr;
    di.item.lParam = FRows[size_t(index)].Param;
    // The text becomes the caption only when kept, answered with non-zero, and the window and row
    // still exist; SetItem also repaints the row.
    if (Notify(hwnd, LVN_ENDLABELEDIT, &di.hdr) && keep && IsWindow(hwnd) && Valid(index)) {
        LVITEM item;
        item.mask = LVIF_TEXT;
        item.iItem = index;
        item.pszText = text.data();
        SetItem(&item);
    }
}

// The label edit: Enter keeps the text, Escape drops it, and so does losing the focus (keeping it). The
// list view ends the edit from its own queue, never inside the edit's own messages.
LRESULT CALLBACK_ListViewLabelEdit(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Without the stored procedure there is nothing to chain to, so messages fall to
    // DefWindowProc.
    auto proc = reinterpret_cast<WNDPROC>(GetProp(edit, ListViewLabelEditProcProp));
    if (!proc)
        return DefWindowProc(edit, msg, wParam, lParam);
    HWND lv = GetParent(edit);
    switch (msg) {
    case WM_GETDLGCODE:
        // DLGC_WANTALLKEYS keeps a dialog from taking Enter and Escape as its default and cancel
        // buttons.
        return CallWindowProc(proc, edit, msg, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (wParam == WPARAM(VK_RETURN) || wParam == WPARAM(VK_ESCAPE)) {
            // wParam is 1 only for Enter; the edit handle lets the list view drop messages posted
            // by an edit that has already been replaced.
            PostMessage(lv, ListViewEndLabelMessage, wParam == WPARAM(VK_RETURN),
                        reinterpret_cast<LPARAM>(edit));
            return 0;
        }
        break;
    case WM_CHAR:
        // The matching characters are swallowed so the edit neither inserts nor beeps at them.
        if (wParam == '\r' || wParam == 27)
            return 0;
        break;
    case WM_KILLFOCUS:
        // Posted with keep set, so leaving the edit saves the text.
        PostMessage(lv, ListViewEndLabelMessage, TRUE, reinterpret_cast<LPARAM>(edit));
        break;
    case WM_NCDESTROY:
        // Restores the previous procedure and removes the property once the edit is going away, so
        // no later message reaches this one.
        RemoveProp(edit, ListViewLabelEditProcProp);
        SetWindowLong(edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
        break;
    default:
        break;
    }
    return CallWindowProc(proc, edit, msg, wParam, lParam);
}

// Starts editing an item's label unless LVN_BEGINLABELEDIT refuses; -1 ends an edit in progress.
HWND ListViewWindow::EditLabel(int index) {
    const HWND hwnd = FWnd; // a notification may destroy the window, and this object with it
    // Any edit already running ends with its text kept, and a pending click edit is cancelled.
    EndLabelEdit(true);
    FPendingLabel = -1;
    KillTimer(hwnd, ListViewLabelTimer);
    // Ending the previous edit sends LVN_ENDLABELEDIT, which may destroy the window or delete the
    // row.
    if (!IsWindow(hwnd) || !Valid(index))
        return nullptr;
    if (GetFocus() != hwnd)
        SetFocus(hwnd);
    // Scrolled into view before LabelRect is taken, so the edit is placed on screen.
    EnsureVisible(index);
    std::string caption = FRows[size_t(index)].Texts[0];
    NMLVDISPINFO di;
    di.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    di.item.iItem = index;
    di.item.pszText = caption.data();
    di.item.state = FRows[size_t(index)].State;
    di.item.lParam = FRows[size_t(index)].Param;
    // A non-zero answer to LVN_BEGINLABELEDIT refuses the edit.
    if (Notify(hwnd, LVN_BEGINLABELEDIT, &di.hdr) || !IsWindow(hwnd) || !Valid(index))
        return nullptr;
    TRect r = LabelRect(index, false);
    HWND edit = CreateWindowEx(0, WC_EDIT, caption.c_str(),
                               WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.Left, r.Top,
                               std::max(40, int(r.Width())), r.Height(), hwnd, nullptr, nullptr, nullptr);
    if (!edit)
        return nullptr;
    SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(ControlFont(FFont)), 0);
    // The font is sent before subclassing, and the old procedure is stored right after, before any
    // message can reach the new one.
    LONG_PTR old = SetWindowLong(edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CALLBACK_ListViewLabelEdit));
    SetProp(edit, ListViewLabelEditProcProp, reinterpret_cast<HANDLE>(old));
    FLabelEdit = edit;
    FLabelItem = index;
    // Selects all of the text so typing replaces it.
    SendMessage(edit, EM_SETSEL, 0, -1);
    SetFocus(edit);
    return edit;
}

void ListViewWindow::MouseDown(WPARAM keys, TPoint p, bool right) {
    const HWND hwnd = FWnd; // a notification may destroy the window, and this object with it
    // Read before taking focus, so a click that only focuses the control never arms a label edit.
    bool hadFocus = GetFocus() == hwnd;
    if (!hadFocus)
        SetFocus(hwnd);
    UINT flags;
    int sub = 0;
    int index = HitTest(p, &flags, &sub);
    // Clicks beside an item's parts count as clicks on no item.
    if (!(flags & LVHT_ONITEM))
        index = -1;
    bool ctrl = (keys & MK_CONTROL) != 0, shift = (keys & MK_SHIFT) != 0;
    // A second plain click on the label of the focused, selected item edits the label, once no double
    // click followed.
    const UINT selectedFocused = LVIS_SELECTED | LVIS_FOCUSED;
    // The state is read before this click changes the selection. A label-edit flag implies a real
    // row, so index is valid here. The timer lets OnDoubleClick cancel the edit.
    if ((Style(hwnd) & LVS_EDITLABELS) && !right && !ctrl && !shift && hadFocus &&
        (flags & LVHT_ONITEMLABEL) && (FRows[size_t(index)].State & selectedFocused) == selectedFocused) {
        FPendingLabel = index;
        SetTimer(hwnd, ListViewLabelTimer, GetDoubleClickTime(), nullptr);
    }
    bool single = (Style(hwnd) & LVS_SINGLESEL) != 0;
    if (index < 0) {
        // Empty space clears the selection, except with control held or on a right click.
        if (!ctrl && !right)
            SelectOnly(-1);
    } else if ((flags & LVHT_ONITEMSTATEICON) && (FExStyle & LVS_EX_CHECKBOXES) && !right) {
        // A left click on the check box toggles it and leaves the selection alone.
        ToggleCheck(index);
    } else if (right) {
        // A right click keeps a selection it lands in.
        if (!(FRows[size_t(index)].State & LVIS_SELECTED))
            SelectOnly(index);
        else
            ChangeState(index, LVIS_FOCUSED, LVIS_FOCUSED);
    } else if (single || (!ctrl && !shift)) {
        // Also with LVS_SINGLESEL, where modifier keys are ignored.
        SelectOnly(index);
        FAnchor = index;
    } else if (shift) {
        // Extends from the anchor, or from this row with no anchor; control keeps the selection
        // outside the range. The anchor stays put for further shift clicks.
        SelectRange(FAnchor < 0 ? index : FAnchor, index, ctrl);
        ChangeState(index, LVIS_FOCUSED, LVIS_FOCUSED);
    } else {
        bool selected = (FRows[size_t(index)].State & LVIS_SELECTED) != 0;
        // Control toggles this row's selection, moves the focus to it and makes it the anchor.
        ChangeState(index, (selected ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        FAnchor = index;
    }
    // Selection notifications may have destroyed the window.
    if (IsWindow(hwnd))
        NotifyClick(right ? NM_RCLICK : NM_CLICK, index, sub, p);
}

void ListViewWindow::Key(WPARAM key) {
    const HWND hwnd = FWnd; // a notification may destroy the window, and this object with it
    NMLVKEYDOWN nm;
    nm.wVKey = WORD(key);
    // LVN_KEYDOWN goes out for every key, including those the list ignores below.
    Notify(hwnd, LVN_KEYDOWN, &nm.hdr);
    if (!IsWindow(hwnd) || FRows.empty())
        return;
    int focus = FocusedItem();
    int count = int(FRows.size());
    int to;
    switch (int(key)) {
    case VK_UP:
        // With no focused row, up and down both go to row 0.
        to = focus < 0 ? 0 : focus - 1;
        break;
    case VK_DOWN:
        to = focus < 0 ? 0 : focus + 1;
        break;
    case VK_PRIOR:
        // Page keys move by whole pages. Example: focus 5, 10 per page, 12 rows, page down gives
        // 15, clamped to 11.
        to = focus - PerPage();
        break;
    case VK_NEXT:
        to = focus + PerPage();
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = count - 1;
        break;
    case VK_SPACE:
        if (focus < 0)
            return;
        // With check boxes space toggles the focused box; otherwise control toggles selection in a
        // multiple-selection list, and a plain space selects.
        if (FExStyle & LVS_EX_CHECKBOXES)
            ToggleCheck(focus);
        else if (KeyDown(VK_CONTROL) && !(Style(hwnd) & LVS_SINGLESEL))
            ChangeState(focus, (FRows[size_t(focus)].State & LVIS_SELECTED) ? 0 : LVIS_SELECTED,
                        LVIS_SELECTED);
        else
            ChangeState(focus, LVIS_SELECTED, LVIS_SELECTED);
        return;
    case VK_RETURN: {
        NMHDR hdr;
        Notify(hwnd, NM_RETURN, &hdr);
        return;
    }
    default:
        return;
    }
    to = std::clamp(to, 0, count - 1);
    bool single = (Style(hwnd) & LVS_SINGLESEL) != 0;
    if (KeyDown(VK_SHIFT) && !single) {
        // The anchor is set once, from the focus before the move, so repeated shift moves grow one
        // range.
        if (FAnchor < 0)
            FAnchor = focus < 0 ? to : focus;
        SelectRange(FAnchor, to, false);
        ChangeState(to, LVIS_FOCUSED, LVIS_FOCUSED);
    } else if (KeyDown(VK_CONTROL) && !single) {
        // Control moves only the focus and leaves the selection as it was.
        ChangeState(to, LVIS_FOCUSED, LVIS_FOCUSED);
    } else {
        SelectOnly(to);
        FAnchor = to;
    }
    EnsureVisible(to);
}

LRESULT ListViewWindow::CustomDraw(DWORD stage, HDC dc, const TRect& rc, int item, UINT itemState, COLORREF* text,
                             COLORREF* textBk) {
    NMLVCUSTOMDRAW cd;
    cd.nmcd.dwDrawStage = stage;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = rc;
    // -1 for whole-control stages is sent as item 0.
    cd.nmcd.dwItemSpec = DWORD_PTR(std::max(item, 0));
    cd.nmcd.uItemState = itemState;
    cd.nmcd.lItemlParam = Valid(item) ? FRows[size_t(item)].Param : 0;
    // Colours go to the owner and come back, so the owner can change them for this row.
    cd.clrText = text ? *text : 0;
    cd.clrTextBk = textBk ? *textBk : 0;
    LRESULT r = Notify(FWnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
    if (text)
        *text = cd.clrText;
    if (textBk)
        *textBk = cd.clrTextBk;
    return r;
}

void LVDrawText(HDC dc, const std::string& text, TRect r, int format) {
    // Text is drawn inside the margins; a cell 8 pixels wide or less draws nothing.
    r.Left += ListViewTextMargin;
    r.Right -= ListViewTextMargin;
    if (r.Right <= r.Left)
        return;
    // LVCFMT and DT alignment take only the justify bits; anything else is drawn left.
    UINT align = (format & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? DT_RIGHT
                 : (format & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                                  : DT_LEFT;
    // Single line, centred vertically, ampersands shown as written, and an ellipsis where it does
    // not fit.
    DrawText(dc, text.c_str(), int(text.size()), &r,
             align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void ListViewWindow::PaintRow(HDC dc, int index, bool notifyItems) {
    const HWND hwnd = FWnd; // a notification may destroy the window, and this object with it
    const LVRow& row = FRows[size_t(index)];
    TRect rowRect = RowRect(index);
    // The highlight shows only while focused or under LVS_SHOWSELALWAYS; unfocused it uses the
    // button-face colours.
    bool selected = (row.State & LVIS_SELECTED) && (FFocused || (Style(hwnd) & LVS_SHOWSELALWAYS));
    COLORREF selBack = FFocused ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE);
    COLORREF selText = FFocused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_BTNTEXT);
    COLORREF text = TextColor();
    COLORREF textBk = FTextBkColor == CLR_DEFAULT ? Bk() : FTextBkColor;
    // The owner sees the stored selection even when it is not drawn, and focus only while the
    // control has it.
    UINT cdState = ((row.State & LVIS_SELECTED) ? CDIS_SELECTED : 0) |
                   ((row.State & LVIS_FOCUSED) && FFocused ? CDIS_FOCUS : 0);
    LRESULT cd = CDRF_DODEFAULT;
    HGDIOBJ customFont = nullptr;
    if (notifyItems) {
        // The DC is saved so anything the owner selects is undone, but a font it announces with
        // CDRF_NEWFONT is picked up before the restore and selected again below.
        int saved = SaveDC(dc);
        cd = CustomDraw(CDDS_ITEMPREPAINT, dc, rowRect, index, cdState, &text, &textBk);
        if (!IsWindow(hwnd) || !Valid(index)) {
            RestoreDC(dc, saved);
            return;
        }
        if (cd & CDRF_NEWFONT)
            customFont = GetCurrentObject(dc, OBJ_FONT);
        RestoreDC(dc, saved);
        // CDRF_SKIPDEFAULT skips the row's drawing and its post-paint stage.
        if (cd & CDRF_SKIPDEFAULT)
            return;
    }
    HGDIOBJ oldFont = customFont ? SelectObject(dc, customFont) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    bool fullRow = (FExStyle & LVS_EX_FULLROWSELECT) != 0;
    // At least one pass, so rows are drawn even before any column exists.
    for (int c = 0; c < std::max(1, int(FColumns.size())); ++c) {
        TRect cell = SubItemRect(index, c);
        if (c == 0 && !FColumns.empty())
            cell.Right = ColumnLeft(0) + FColumns[0].Width;
        // Sub-items never set read as empty.
        const std::string& str = c < int(row.Texts.size()) ? row.Texts[size_t(c)] : std::string();
        int format = c < int(FColumns.size()) ? FColumns[size_t(c)].Format : LVCFMT_LEFT;
        if (c == 0) {
            if (FExStyle & LVS_EX_CHECKBOXES) {
                TRect st = StateRect(index);
                int top = st.Top + (st.Height() - ListViewCheckSize) / 2;
                // Centred vertically in the row, 2 pixels in from the state rect's left edge.
                TRect box{st.Left + 2, top, st.Left + 2 + ListViewCheckSize, top + ListViewCheckSize};
                bool checked = (row.State & LVIS_STATEIMAGEMASK) == ListViewChecked;
                DrawFrameControl(dc, &box, DFC_BUTTON,
                                 DFCS_BUTTONCHECK | DFCS_FLAT | (checked ? DFCS_CHECKED : 0));
            }
            TRect icon = IconRect(index);
            if (FImages[LVSIL_SMALL] && row.Image >= 0) {
                int cx = 0, cy = 0;
                ImageList_GetIconSize(FImages[LVSIL_SMALL], &cx, &cy);
                // Centred vertically; a selected row's icon is blended.
                ImageList_Draw(FImages[LVSIL_SMALL], row.Image, dc, icon.Left,
                               icon.Top + (icon.Height() - cy) / 2,
                               ILD_TRANSPARENT | (selected ? ILD_BLEND50 : 0));
            }
            TRect label = LabelRect(index, !fullRow);
            // The label never runs past column 0, whatever its text width.
            label.Right = std::min(label.Right, cell.Right);
            if (selected) {
                Fill(dc,
                     fullRow ? TRect{label.Left, rowRect.Top, ColumnLeft(0) + TotalWidth(), rowRect.Bottom}
                             : label,
                     selBack);
            } else if (FTextBkColor != CLR_DEFAULT && FTextBkColor != CLR_NONE) {
                Fill(dc, label, textBk);
            }
            SetTextColor(dc, selected ? selText : text);
            // Text is drawn to the end of column 0 even when the label rect was trimmed to the
            // text.
            TRect textRect{label.Left, cell.Top, cell.Right, cell.Bottom};
            LVDrawText(dc, str, textRect, format);
            if ((row.State & LVIS_FOCUSED) && FFocused) {
                TRect fr = fullRow
                               ? TRect{label.Left, rowRect.Top, ColumnLeft(0) + TotalWidth(), rowRect.Bottom}
                               : label;
                DrawFocusRect(dc, &fr);
            }
        } else {
            // Sub-items take the highlight text colour only under full-row select, where their
            // background is filled.
            SetTextColor(dc, selected && fullRow ? selText : text);
            LVDrawText(dc, str, cell, format);
        }
    }
    if (oldFont)
        SelectObject(dc, oldFont);
    // The post-paint stage uses the same rectangle and state the pre-paint stage saw.
    if (notifyItems && (cd & CDRF_NOTIFYPOSTPAINT))
        CustomDraw(CDDS_ITEMPOSTPAINT, dc, rowRect, index, cdState, nullptr, nullptr);
}

void ListViewWindow::Paint(HDC dc) {
    const HWND hwnd = FWnd; // a notification may destroy the window, and this object with it
    TRect client;
    GetClientRect(hwnd, &client);
    TRect rows = RowsRect();
    // The background is filled before the pre-paint stage, so the owner can draw over it.
    if (FBkColor != CLR_NONE)
        Fill(dc, client, Bk());
    HGDIOBJ old = SelectObject(dc, ControlFont(FFont));
    LRESULT pre = CustomDraw(CDDS_PREPAINT, dc, client, -1, 0, nullptr, nullptr);
    if (!IsWindow(hwnd))
        return;
    if (!(pre & CDRF_SKIPDEFAULT)) {
        // Clipped to the rows area so no row paints over the header.
        IntersectClipRect(dc, rows.Left, rows.Top, rows.Right, rows.Bottom);
        for (int i = FTop; i < int(FRows.size()); ++i) {
            TRect r = RowRect(i);
            // Stops at the first row starting past the bottom; the last drawn row may be partly
            // cut off.
            if (r.Top >= rows.Bottom)
                break;
            PaintRow(dc, i, (pre & CDRF_NOTIFYITEMDRAW) != 0);
            // Item notifications may destroy the window; painting stops at once then.
            if (!IsWindow(hwnd))
                return;
        }
        if (FExStyle & LVS_EX_GRIDLINES) {
            HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
            HGDIOBJ op = SelectObject(dc, pen);
            // Horizontal lines run on each row's bottom pixel through the whole rows area, below
            // the last item too.
            for (int y = rows.Top + FItemHeight - 1; y < rows.Bottom; y += FItemHeight) {
                MoveToEx(dc, rows.Left, y, nullptr);
                LineTo(dc, rows.Right, y);
            }
            int x = -FScrollX;
            for (const LVColumn& c : FColumns) {
                x += c.Width;
                // One vertical line on the last pixel of each column, shifted by the scroll
                // offset.
                MoveToEx(dc, x - 1, rows.Top, nullptr);
                LineTo(dc, x - 1, rows.Bottom);
            }
            SelectObject(dc, op);
            DeleteObject(pen);
        }
    }
    if (pre & CDRF_NOTIFYPOSTPAINT)
        CustomDraw(CDDS_POSTPAINT, dc, client, -1, 0, nullptr, nullptr);
    SelectObject(dc, old);
}

void ListViewWindow::InitItemHeight() {
    HDC dc = GetDC(FWnd);
    HGDIOBJ old = SelectObject(dc, ControlFont(FFont));
    // Example: a font line height of 13 gives 17 pixels before the image and check box limits.
    int h = LineHeight(dc) + 4;
    SelectObject(dc, old);
    ReleaseDC(FWnd, dc);
    if (FImages[LVSIL_SMALL]) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(FImages[LVSIL_SMALL], &cx, &cy);
        // Rows are at least one pixel taller than the small icons.
        h = std::max(h, cy + 1);
    }
    if (FExStyle & LVS_EX_CHECKBOXES)
        h = std::max(h, ListViewCheckSize + 2);
    FItemHeight = h;
}

void ListViewWindow::SyncHeaderItem(int column, bool insert) {
    if (!FHeader)
        return;
    const LVColumn& c = FColumns[size_t(column)];
    HDITEM hdi;
    hdi.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
    hdi.cxy = c.Width;
    std::string text = c.Text;
    // Copied because pszText needs a modifiable buffer.
    hdi.pszText = text.data();
    // LVCFMT and HDF justify values share their bits, so the column's alignment copies across as
    // is.
    hdi.fmt = HDF_STRING | (c.Format & LVCFMT_JUSTIFYMASK);
    if (insert) {
        SendMessage(FHeader, HDM_INSERTITEM, WPARAM(column), reinterpret_cast<LPARAM>(&hdi));
        return;
    }
    // Keep the flags the header's owner may have set (owner draw, sort arrows).
    HDITEM current;
    current.mask = HDI_FORMAT;
    // The current format is read so that only the justify bits are replaced and the rest is kept.
    SendMessage(FHeader, HDM_GETITEM, WPARAM(column), reinterpret_cast<LPARAM>(&current));
    hdi.fmt = (current.fmt & ~HDF_JUSTIFYMASK) | (c.Format & LVCFMT_JUSTIFYMASK);
    SendMessage(FHeader, HDM_SETITEM, WPARAM(column), reinterpret_cast<LPARAM>(&hdi));
}

int ListViewWindow::AutoWidth(int column, bool useHeader) {
    HDC dc = GetDC(FWnd);
    HGDIOBJ old = SelectObject(dc, ControlFont(FFont));
    // With the header the caption's width plus margins and 8 more pixels is the minimum; without
    // it an empty list gives 0.
    int w = useHeader ? TextWidth(dc, FColumns[size_t(column)].Text) + 2 * ListViewTextMargin + 8 : 0;
    for (size_t i = 0; i < FRows.size(); ++i) {
        const LVRow& row = FRows[i];
        int extra = 0;
        if (column == 0) {
            TRect st = StateRect(int(i)), icon = IconRect(int(i));
            // Column 0 adds the span of indent, check box and icon before the label.
            extra = icon.Right - st.Left;
        }
        // Rows without a text for this column are skipped.
        if (size_t(column) < row.Texts.size())
            w = std::max(w, TextWidth(dc, row.Texts[size_t(column)]) + 2 * ListViewTextMargin + extra);
    }
    SelectObject(dc, old);
    ReleaseDC(FWnd, dc);
    return w;
}

void ListViewWindow::SetColumnWidth(int column, int width) {
    // LVSCW_AUTOSIZE measures rows only; LVSCW_AUTOSIZE_USEHEADER includes the caption.
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER)
        width = AutoWidth(column, width == LVSCW_AUTOSIZE_USEHEADER);
    // Any other negative width becomes 0.
    FColumns[size_t(column)].Width = std::max(0, width);
    SyncHeaderItem(column, false);
    InvalidateRect(FWnd, nullptr, TRUE);
    UpdateScrollBars();
}

int ListViewWindow::InsertItem(const LVITEM* item) {
    const HWND hwnd = FWnd; // a notification may destroy the window, and this object with it
    // Only sub-item 0 can create a row.
    if (!item || item->iSubItem != 0)
        return -1;
    LVRow row;
    if (item->mask & LVIF_TEXT)
        row.Texts[0] = item->pszText ? item->pszText : "";
    if (item->mask & LVIF_IMAGE)
        row.Image = item->iImage;
    if (item->mask & LVIF_PARAM)
        row.Param = item->lParam;
    if (item->mask & LVIF_INDENT)
        row.Indent = item->iIndent;
    if (item->mask & LVIF_STATE)
        row.State = item->state & item->stateMask & ~UINT(LVIS_FOCUSED | LVIS_SELECTED);
    if ((FExStyle & LVS_EX_CHECKBOXES) && !(row.State & LVIS_STATEIMAGEMASK))
        row.State |= ListViewUnchecked;
    int count = int(FRows.size());
    // Out-of-range positions clamp, so -1 or a large index appends.
    int index = std::clamp(item->iItem, 0, count);
    DWORD style = Style(hwnd);
    if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        bool asc = (style & LVS_SORTASCENDING) != 0;
        // Sorted styles ignore iItem and insert before the first row whose label sorts after the
        // new one; equal labels go after existing ones. Example ascending: "apple", "Banana",
        // "cherry" with "banana" inserts at 2.
        index = 0;
        while (index < count) {
            int cmp = 0;
            const std::string& a = FRows[size_t(index)].Texts[0];
            const std::string& b = row.Texts[0];
            for (size_t k = 0; k < std::min(a.size(), b.size()) && !cmp; ++k)
                cmp = std::tolower(uint8_t(a[k])) - std::tolower(uint8_t(b[k]));
            if (!cmp)
                cmp = int(a.size()) - int(b.size());
            if (asc ? cmp > 0 : cmp < 0)
                break;
            ++index;
        }
    }
    FRows.insert(FRows.begin() + index, row);
    // The anchor keeps pointing to the same row.
    if (FAnchor >= index)
        ++FAnchor;
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateScrollBars();
    NMLISTVIEW nm;
    nm.iItem = index;
    nm.lParam = row.Param;
    Notify(hwnd, LVN_INSERTITEM, &nm.hdr);
    // Selected or focused state given at insertion goes through the change notifications.
    if ((item->mask & LVIF_STATE) && (item->state & item->stateMask & (LVIS_FOCUSED | LVIS_SELECTED)) &&
        IsWindow(hwnd))
        ChangeState(index, item->state, item->stateMask & (LVIS_FOCUSED | LVIS_SELECTED));
    return index;
}

// The owner hears of the deletion while the row still exists and may still read it.
BOOL ListViewWindow::DeleteItem(int index) {
    const HWND hwnd = FWnd; // a notification may destroy the window, and this object with it
    if (!Valid(index))
        return FALSE;
    // Cancelled, not kept, since the row under the edit may vanish.
    EndLabelEdit(false); // its item may move or go
    NMLISTVIEW nm;
    nm.iItem = index;
    nm.lParam = FRows[size_t(index)].Param;
    Notify(hwnd, LVN_DELETEITEM, &nm.hdr);
    if (!IsWindow(hwnd) || !Valid(index))
        return FALSE;
    FRows.erase(FRows.begin() + index);
    // Deleting the anchor row leaves no anchor; later rows move up one.
    if (FAnchor == index)
        FAnchor = -1;
    else if (FAnchor > index)
        --FAnchor;
    // Reclamps the top now that there may be fewer rows than the page needs.
    SetTop(FTop);
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateScrollBars();
    return TRUE;
}

BOOL ListViewWindow::DeleteAll() {
    const HWND hwnd = FWnd; // a notification may destroy the window, and this object with it
    EndLabelEdit(false);
    if (FRows.empty())
        return TRUE;
    NMLISTVIEW nm;
    nm.iItem = -1;
    // An answer of TRUE means the owner needs no LVN_DELETEITEM per item.
    bool quiet = Notify(hwnd, LVN_DELETEALLITEMS, &nm.hdr) != 0;
    if (!IsWindow(hwnd))
        return FALSE;
    if (!quiet)
        for (int i = int(FRows.size()) - 1; i >= 0; --i) {
            NMLISTVIEW each;
            each.iItem = i;
            each.lParam = FRows[size_t(i)].Param;
            Notify(hwnd, LVN_DELETEITEM, &each.hdr);
            if (!IsWindow(hwnd))
                return FALSE;
        }
    FRows.clear();
    // The vertical position resets; the horizontal one is kept, since the columns stay.
    FTop = 0;
    FAnchor = -1;
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateScrollBars();
    return TRUE;
}

void LVCopyText(const std::string& text, char* out, int size) {
    if (!out || size <= 0)
        return;
    // Truncates to size - 1 bytes and always terminates. Example: "Hello" with size 4 gives "Hel".
    size_t n = std::min(text.size(), size_t(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

BOOL ListViewWindow::GetItem(LVITEM* item) {
    if (!item || !Valid(item->iItem))
        return FALSE;
    const LVRow& row = FRows[size_t(item->iItem)];
    if (item->mask & LVIF_TEXT) {
        // A negative or unset sub-item index reads as empty text.
        std::string text = size_t(item->iSubItem) < row.Texts.size() && item->iSubItem >= 0
                               ? row.Texts[size_t(item->iSubItem)]
                               : std::string();
        LVCopyText(text, item->pszText, item->cchTextMax);
    }
    if (item->mask & LVIF_IMAGE)
        item->iImage = row.Image;
    if (item->mask & LVIF_PARAM)
        item->lParam = row.Param;
    if (item->mask & LVIF_STATE)
        item->state = row.State & item->stateMask;
    if (item->mask & LVIF_INDENT)
        item->iIndent = row.Indent;
    return TRUE;
}

BOOL ListViewWindow::SetItem(const LVITEM* item) {
    if (!item || !Valid(item->iItem) || item->iSubItem < 0)
        return FALSE;
    LVRow& row = FRows[size_t(item->iItem)];
    if (item->mask & LVIF_TEXT) {
        // Sub-item texts grow as needed; a row may hold texts for more columns than exist.
        if (size_t(item->iSubItem) >= row.Texts.size())
            row.Texts.resize(size_t(item->iSubItem) + 1);
        row.Texts[size_t(item->iSubItem)] = item->pszText ? item->pszText : "";
    }
    // Image, lParam and indent belong to the item, so they change only through sub-item 0.
    if (item->iSubItem == 0) {
        if (item->mask & LVIF_IMAGE)
            row.Image = item->iImage;
        if (item->mask & LVIF_PARAM)
            row.Param = item->lParam;
        if (item->mask & LVIF_INDENT)
            row.Indent = item->iIndent;
    }
    InvalidateRow(item->iItem);
    // State is applied last, through ChangeState, so a refusal by the owner returns FALSE after
    // the other fields have changed.
    if ((item->mask & LVIF_STATE) && item->iSubItem == 0)
        return ChangeState(item->iItem, item->state, item->stateMask) ? TRUE : FALSE;
    return TRUE;
}

LRESULT ListViewWindow::GetNextItem(int start, UINT flags) {
    int count = int(FRows.size());
    // Flags naming neither selected nor focused match every row.
    auto matches = [&](int i) {
        UINT st = FRows[size_t(i)].State;
        if ((flags & LVNI_SELECTED) && !(st & LVIS_SELECTED))
            return false;
        if ((flags & LVNI_FOCUSED) && !(st & LVIS_FOCUSED))
            return false;
        return true;
    };
    if (flags & LVNI_ABOVE) {
        // LVNI_ABOVE searches backwards from the row before start.
        for (int i = start - 1; i >= 0; --i)
            if (matches(i))
                return i;
        return -1;
    }
    // Every other direction searches forwards; start -1 begins at row 0. Example: rows 3 and 7
    // selected, LVNI_SELECTED from -1 gives 3, from 3 gives 7.
    for (int i = start < 0 ? 0 : start + 1; i < count; ++i)
        if (matches(i))
            return i;
    return -1;
}

// Every header notification goes on to the list view's parent; width changes update the columns.
LRESULT ListViewWindow::HeaderNotify(NMHDR* hdr) {
    const HWND hwnd = FWnd; // a notification may destroy the window, and this object with it
    auto* nm = reinterpret_cast<NMHEADER*>(hdr);
    HWND parent = GetParent(hwnd);
    // Column clicks become LVN_COLUMNCLICK with the header index in iSubItem and are not forwarded
    // as header notifications.
    if (hdr->code == HDN_ITEMCLICK) {
        NMLISTVIEW lv;
        lv.iItem = -1;
        lv.iSubItem = nm->iItem;
        Notify(hwnd, LVN_COLUMNCLICK, &lv.hdr);
        return 0;
    }
    LRESULT answer =
        parent ? SendMessage(parent, WM_NOTIFY, WPARAM(hdr->idFrom), reinterpret_cast<LPARAM>(hdr)) : 0;
    if (!IsWindow(hwnd))
        return answer;
    // Widths are taken from the header after the parent has seen the change.
    if (hdr->code == HDN_ITEMCHANGED && nm->pitem && (nm->pitem->mask & HDI_WIDTH) && nm->iItem >= 0 &&
        nm->iItem < int(FColumns.size())) {
        FColumns[size_t(nm->iItem)].Width = nm->pitem->cxy;
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateScrollBars();
    } else if (hdr->code == HDN_DIVIDERDBLCLICK && !answer && nm->iItem >= 0 &&
               nm->iItem < int(FColumns.size())) {
        // A divider double click fits the column to its rows unless the parent answered non-zero.
        SetColumnWidth(nm->iItem, LVSCW_AUTOSIZE);
    }
    return answer;
}

// ---- Messages -------------------------------------------------------------------------------------------

void ListViewWindow::OnCreate() {
    // The item height is set first, from the default font, before any row is laid out.
    InitItemHeight();
    if (!(Style(FWnd) & LVS_NOCOLUMNHEADER))
        FHeader = CreateWindowEx(0, WC_HEADER, "",
                                 WS_CHILD | WS_VISIBLE | HDS_HORZ |
                                     ((Style(FWnd) & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS),
                                 0, 0, 0, 0, FWnd, nullptr, nullptr, nullptr);
    // The header is created with zero size and placed here.
    LayoutHeader();
    UpdateScrollBars();
}

void ListViewWindow::OnSize() {
    LayoutHeader();
    // A new size changes the page, so both positions are clamped again.
    SetTop(FTop);
    SetScrollX(FScrollX);
    UpdateScrollBars();
    InvalidateRect(FWnd, nullptr, TRUE);
}

void ListViewWindow::OnPaint(HDC dc) {
    Paint(dc);
}

void ListViewWindow::OnSetFocus() {
    FocusChanged(true);
}

void ListViewWindow::OnKillFocus() {
    FocusChanged(false);
}

void ListViewWindow::FocusChanged(bool focused) {
    FFocused = focused;
    // The whole control is repainted because selection and focus colours depend on focus.
    InvalidateRect(FWnd, nullptr, TRUE);
    NMHDR hdr;
    Notify(FWnd, focused ? NM_SETFOCUS : NM_KILLFOCUS, &hdr);
}

void ListViewWindow::OnSetFont(HFONT font, bool redraw) {
    FFont = font;
    // The header uses the same font, and its height may change with it, so it is laid out after
    // the item height.
    if (FHeader)
        SendMessage(FHeader, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
    InitItemHeight();
    LayoutHeader();
    UpdateScrollBars();
    if (redraw)
        InvalidateRect(FWnd, nullptr, TRUE);
}

HFONT ListViewWindow::OnGetFont() {
    return FFont;
}

bool ListViewWindow::OnMouseDown(MouseButton button, WPARAM keys, TPoint p) {
    // Middle clicks go unhandled.
    if (button == MouseButton::Middle)
        return false;
    MouseDown(keys, p, button == MouseButton::Right);
    return true;
}

bool ListViewWindow::OnDoubleClick(MouseButton button, WPARAM keys, TPoint p) {
    if (button == MouseButton::Middle)
        return false;
    // A double click cancels the pending label edit from its first click.
    FPendingLabel = -1;
    KillTimer(FWnd, ListViewLabelTimer);
    UINT flags;
    int sub = 0;
    int index = HitTest(p, &flags, &sub);
    if (!(flags & LVHT_ONITEM))
        index = -1;
    // The first click already toggled the box and this message arrives in place of the second
    // button-down, so each click of a double click toggles it once.
    if ((flags & LVHT_ONITEMSTATEICON) && (FExStyle & LVS_EX_CHECKBOXES) && button == MouseButton::Left)
        ToggleCheck(index);
    NotifyClick(button == MouseButton::Left ? NM_DBLCLK : NM_RDBLCLK, index, sub, p);
    return true;
}

bool ListViewWindow::OnKeyDown(WPARAM key) {
    Key(key);
    return true;
}

bool ListViewWindow::OnScroll(bool vertical, WPARAM request) {
    // Vertical scrolling counts rows, one per line; horizontal counts pixels, 8 per line and one
    // visible width per page.
    int page = vertical ? PerPage() : int(RowsRect().Width());
    int line = vertical ? 1 : 8;
    int value = vertical ? FTop : FScrollX;
    // The bound passed is large, leaving the limits to SetTop and SetScrollX; a request it rejects
    // leaves both positions alone.
    if (!ScrollRequestTarget(request, value, line, page, 1 << 30, &value))
        return true;
    if (vertical)
        SetTop(value);
    else
        SetScrollX(value);
    return true;
}

bool ListViewWindow::OnMouseWheel(int delta, WPARAM keys) {
    // Three rows per notch; integer division drops partial deltas. Example: delta 120 moves up 3,
    // delta 60 moves nothing.
    SetTop(FTop - 3 * (delta / WHEEL_DELTA));
    return true;
}

bool ListViewWindow::OnTimer(UINT_PTR id) {
    if (id != ListViewLabelTimer)
        return false;
    // No double click came: the click on the focused item starts its label edit.
    KillTimer(FWnd, ListViewLabelTimer);
    int index = FPendingLabel;
    FPendingLabel = -1;
    // The edit starts only if the control still has focus after the wait.
    if (index >= 0 && GetFocus() == FWnd)
        EditLabel(index);
    return true;
}

void ListViewWindow::OnDestroy() {
    // A pending label edit cannot fire after destruction.
    KillTimer(FWnd, ListViewLabelTimer);
}

std::optional<LRESULT> ListViewWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        // Notifications from any child other than the header are answered with 0.
        if (hdr && hdr->hwndFrom == FHeader)
            return HeaderNotify(hdr);
        return 0;
    }
    case WM_DRAWITEM: {
        // The header's owner-drawn sections are drawn by the list view's parent.
        if (HWND parent = GetParent(FWnd))
            return SendMessage(parent, msg, wParam, lParam);
        return 0;
    }
    case WM_SETREDRAW:
        DefWindowProc(FWnd, msg, wParam, lParam);
        // Rows added or removed while drawing was off may have shown or hidden a scroll bar, whose frame
        // change could not be drawn then: the bars follow the rows now and the whole window is drawn again.
        if (wParam) {
            UpdateScrollBars();
            RedrawWindow(FWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN);
        }
        return 0;
    case LVM_GETITEMCOUNT:
        return LRESULT(FRows.size());
    case LVM_INSERTITEM:
        return InsertItem(reinterpret_cast<const LVITEM*>(lParam));
    case LVM_DELETEITEM:
        return DeleteItem(int(wParam));
    case LVM_DELETEALLITEMS:
        return DeleteAll();
    case LVM_GETITEM:
        return GetItem(reinterpret_cast<LVITEM*>(lParam));
    case LVM_SETITEM:
        return SetItem(reinterpret_cast<const LVITEM*>(lParam));
    case LVM_GETITEMTEXT:
        return GetItemText(wParam, lParam);
    case LVM_SETITEMTEXT:
        return SetItemText(wParam, lParam);
    case LVM_GETITEMSTATE: {
        // Only the bits in lParam are returned; an invalid row gives 0.
        return Valid(int(wParam)) ? LRESULT(FRows[wParam].State & UINT(lParam)) : 0;
    }
    case LVM_SETITEMSTATE:
        return SetItemState(wParam, lParam);
    case LVM_GETNEXTITEM:
        return GetNextItem(int(intptr_t(wParam)), UINT(lParam));
    case LVM_GETSELECTEDCOUNT: {
        return std::count_if(FRows.begin(), FRows.end(),
                             [](const LVRow& r) { return r.State & LVIS_SELECTED; });
    }
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT:
        return GetItemRect(msg, wParam, lParam);
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST:
        return SubItemHitTest(msg, wParam, lParam);
    case LVM_ENSUREVISIBLE:
        EnsureVisible(int(wParam));
        return TRUE;
    case LVM_SCROLL:
        return Scroll(wParam, lParam);
    case LVM_GETTOPINDEX:
        return FTop;
    case LVM_GETCOUNTPERPAGE:
        return PerPage();
    case LVM_REDRAWITEMS:
        // Invalid indexes in the range are skipped by InvalidateRow.
        for (int i = int(wParam); i <= int(lParam); ++i)
            InvalidateRow(i);
        return TRUE;
    case LVM_UPDATE:
        InvalidateRow(int(wParam));
        UpdateWindow(FWnd);
        return TRUE;
    case LVM_SORTITEMS:
        return SortItems(wParam, lParam);
    case LVM_INSERTCOLUMN:
        return InsertColumn(wParam, lParam);
    case LVM_DELETECOLUMN:
        return DeleteColumn(wParam, lParam);
    case LVM_GETCOLUMN:
        return GetColumn(wParam, lParam);
    case LVM_SETCOLUMN:
        return SetColumn(wParam, lParam);
    case LVM_GETCOLUMNWIDTH: {
        int index = int(wParam);
        return index >= 0 && index < int(FColumns.size()) ? FColumns[size_t(index)].Width : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
        int index = int(wParam);
        if (index < 0 || index >= int(FColumns.size()))
            return FALSE;
        // The low word is read as signed so the negative autosize values arrive intact.
        SetColumnWidth(index, int(int16_t(LOWORD(WPARAM(lParam)))));
        return TRUE;
    }
    case LVM_GETHEADER:
        return reinterpret_cast<LRESULT>(FHeader);
    case LVM_GETBKCOLOR:
        // Default reports the system colour; CLR_NONE is returned as stored.
        return FBkColor == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : FBkColor;
    case LVM_SETBKCOLOR:
        FBkColor = COLORREF(lParam);
        InvalidateRect(FWnd, nullptr, TRUE);
        return TRUE;
    case LVM_GETTEXTCOLOR:
        return TextColor();
    case LVM_SETTEXTCOLOR:
        FTextColor = COLORREF(lParam);
        InvalidateRect(FWnd, nullptr, TRUE);
        return TRUE;
    case LVM_GETTEXTBKCOLOR:
        // Returned as stored, CLR_DEFAULT and CLR_NONE included.
        return FTextBkColor;
    case LVM_SETTEXTBKCOLOR:
        FTextBkColor = COLORREF(lParam);
        InvalidateRect(FWnd, nullptr, TRUE);
        return TRUE;
    case LVM_SETIMAGELIST:
        return SetImageList(wParam, lParam);
    case LVM_GETIMAGELIST:
        // LVSIL_ values run from 0 to LVSIL_STATE, the array's size.
        return wParam <= LVSIL_STATE ? reinterpret_cast<LRESULT>(FImages[wParam]) : 0;
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
        return SetExtendedStyle(wParam, lParam);
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return LRESULT(FExStyle);
    case LVM_EDITLABEL:
        return reinterpret_cast<LRESULT>(EditLabel(int(intptr_t(wParam))));
    case LVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(FLabelEdit);
    case ListViewEndLabelMessage:
        // Stale posts from an edit already ended or replaced are dropped.
        if (reinterpret_cast<HWND>(lParam) == FLabelEdit)
            EndLabelEdit(wParam != 0);
        return 0;
    default:
        return std::nullopt;
    }
}

LRESULT ListViewWindow::GetItemText(WPARAM wParam, LPARAM lParam) {
    auto* item = reinterpret_cast<LVITEM*>(lParam);
    // The row comes from wParam, not from the structure.
    if (!item || !Valid(int(wParam)))
        return 0;
    const LVRow& row = FRows[wParam];
    std::string text = item->iSubItem >= 0 && size_t(item->iSubItem) < row.Texts.size()
                           ? row.Texts[size_t(item->iSubItem)]
                           : std::string();
    LVCopyText(text, item->pszText, item->cchTextMax);
    // Returns the count of characters copied, without the terminator. Example: "Report" into 4
    // characters gives "Rep" and 3.
    return LRESULT(std::min(text.size(), size_t(std::max(0, item->cchTextMax - 1))));
}

LRESULT ListViewWindow::SetItemText(WPARAM wParam, LPARAM lParam) {
    auto* item = reinterpret_cast<const LVITEM*>(lParam);
    if (!item)
        return FALSE;
    // Only the text is set: the caller's mask is replaced, while iSubItem and pszText are taken
    // from its structure.
    LVITEM copy = *item;
    copy.iItem = int(wParam);
    copy.mask = LVIF_TEXT;
    return SetItem(&copy);
}

LRESULT ListViewWindow::SetItemState(WPARAM wParam, LPARAM lParam) {
    auto* item = reinterpret_cast<const LVITEM*>(lParam);
    if (!item)
        return FALSE;
    int index = int(intptr_t(wParam));
    if (index == -1) {
        // -1 applies to every row, each with its own notifications, and returns TRUE even if the
        // owner refuses some.
        for (int i = 0; i < int(FRows.size()); ++i)
            ChangeState(i, item->state, item->stateMask);
        return TRUE;
    }
    return ChangeState(index, item->state, item->stateMask) ? TRUE : FALSE;
}

LRESULT ListViewWindow::GetItemRect(UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* r = reinterpret_cast<TRect*>(lParam);
    int index = int(wParam);
    if (!r || !Valid(index))
        return FALSE;
    // The caller's rectangle carries the inputs: Left holds the LVIR code, and Top holds the
    // sub-item for LVM_GETSUBITEMRECT.
    int code = r->Left;
    int sub = msg == LVM_GETSUBITEMRECT ? r->Top : 0;
    // A sub-item above 0 returns its cell whatever the code.
    if (sub > 0) {
        *r = SubItemRect(index, sub);
        return TRUE;
    }
    switch (code) {
    case LVIR_ICON:
        *r = IconRect(index);
        break;
    case LVIR_LABEL:
        *r = LabelRect(index, false);
        break;
    case LVIR_SELECTBOUNDS: {
        TRect a = IconRect(index), b = LabelRect(index, false);
        *r = {a.Left, a.Top, b.Right, b.Bottom};
        break;
    }
    default:
        *r = RowRect(index);
        break;
    }
    return TRUE;
}

LRESULT ListViewWindow::SubItemHitTest(UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
    if (!info)
        return -1;
    int sub = 0;
    info->iItem = HitTest(info->pt, &info->flags, msg == LVM_SUBITEMHITTEST ? &sub : nullptr);
    if (msg == LVM_SUBITEMHITTEST)
        info->iSubItem = sub;
    // LVM_HITTEST reports -1 beside the item's parts; LVM_SUBITEMHITTEST keeps the row.
    if (!(info->flags & LVHT_ONITEM) && msg == LVM_HITTEST)
        info->iItem = -1;
    return info->iItem;
}

LRESULT ListViewWindow::Scroll(WPARAM wParam, LPARAM lParam) {
    // dy in pixels, rounded to whole rows.
    int rows = int(lParam) / std::max(1, FItemHeight);
    // Rounded away from zero. Example: 20 pixels with 17-pixel rows gives 2; -5 gives -1.
    if (int(lParam) % std::max(1, FItemHeight))
        rows += int(lParam) > 0 ? 1 : -1;
    SetTop(FTop + rows);
    // wParam is the horizontal change in pixels.
    SetScrollX(FScrollX + int(intptr_t(wParam)));
    return TRUE;
}

LRESULT ListViewWindow::SortItems(WPARAM wParam, LPARAM lParam) {
    auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
    if (!compare)
        return FALSE;
    LPARAM sortParam = LPARAM(wParam);
    // Stable, so rows the callback calls equal keep their order; selection and focus move with
    // their rows.
    std::stable_sort(FRows.begin(), FRows.end(), [&](const LVRow& a, const LVRow& b) {
        return compare(a.Param, b.Param, sortParam) < 0;
    });
    // The anchor index would point to another row after sorting.
    FAnchor = -1;
    InvalidateRect(FWnd, nullptr, TRUE);
    return TRUE;
}

LRESULT ListViewWindow::InsertColumn(WPARAM wParam, LPARAM lParam) {
    auto* col = reinterpret_cast<const LVCOLUMN*>(lParam);
    if (!col)
        return -1;
    LVColumn c;
    if (col->mask & LVCF_TEXT)
        c.Text = col->pszText ? col->pszText : "";
    if (col->mask & LVCF_WIDTH)
        c.Width = std::max(0, col->cx);
    if (col->mask & LVCF_FMT)
        c.Format = col->fmt;
    if (col->mask & LVCF_IMAGE)
        c.Image = col->iImage;
    // Positions clamp, so a large index appends.
    int index = std::clamp(int(wParam), 0, int(FColumns.size()));
    c.SubItem = (col->mask & LVCF_SUBITEM) ? col->iSubItem : index;
    // The first column is always left-aligned.
    if (index == 0)
        c.Format &= ~LVCFMT_JUSTIFYMASK;
    FColumns.insert(FColumns.begin() + index, c);
    // Existing sub-item texts shift right with their columns; inserting at 0 shifts nothing, so
    // labels stay in column 0.
    for (LVRow& row : FRows)
        if (size_t(index) < row.Texts.size() && index > 0)
            row.Texts.insert(row.Texts.begin() + index, std::string());
    SyncHeaderItem(index, true);
    InvalidateRect(FWnd, nullptr, TRUE);
    UpdateScrollBars();
    return index;
}

LRESULT ListViewWindow::DeleteColumn(WPARAM wParam, LPARAM lParam) {
    int index = int(wParam);
    if (index < 0 || index >= int(FColumns.size()))
        return FALSE;
    FColumns.erase(FColumns.begin() + index);
    // Removing column 0 keeps the labels, which stay the first text.
    for (LVRow& row : FRows)
        if (index > 0 && size_t(index) < row.Texts.size())
            row.Texts.erase(row.Texts.begin() + index);
    if (FHeader)
        SendMessage(FHeader, HDM_DELETEITEM, WPARAM(index), 0);
    InvalidateRect(FWnd, nullptr, TRUE);
    UpdateScrollBars();
    return TRUE;
}

LRESULT ListViewWindow::GetColumn(WPARAM wParam, LPARAM lParam) {
    auto* col = reinterpret_cast<LVCOLUMN*>(lParam);
    int index = int(wParam);
    if (!col || index < 0 || index >= int(FColumns.size()))
        return FALSE;
    const LVColumn& c = FColumns[size_t(index)];
    if (col->mask & LVCF_TEXT)
        LVCopyText(c.Text, col->pszText, col->cchTextMax);
    if (col->mask & LVCF_WIDTH)
        col->cx = c.Width;
    if (col->mask & LVCF_FMT)
        col->fmt = c.Format;
    if (col->mask & LVCF_SUBITEM)
        col->iSubItem = c.SubItem;
    if (col->mask & LVCF_IMAGE)
        col->iImage = c.Image;
    if (col->mask & LVCF_ORDER)
        col->iOrder = index;
    return TRUE;
}

LRESULT ListViewWindow::SetColumn(WPARAM wParam, LPARAM lParam) {
    auto* col = reinterpret_cast<const LVCOLUMN*>(lParam);
    int index = int(wParam);
    if (!col || index < 0 || index >= int(FColumns.size()))
        return FALSE;
    LVColumn& c = FColumns[size_t(index)];
    if (col->mask & LVCF_TEXT)
        c.Text = col->pszText ? col->pszText : "";
    if (col->mask & LVCF_WIDTH)
        c.Width = std::max(0, col->cx);
    if (col->mask & LVCF_FMT)
        c.Format = index == 0 ? (col->fmt & ~LVCFMT_JUSTIFYMASK) : col->fmt;
    if (col->mask & LVCF_IMAGE)
        c.Image = col->iImage;
    if (col->mask & LVCF_SUBITEM)
        c.SubItem = col->iSubItem;
    SyncHeaderItem(index, false);
    InvalidateRect(FWnd, nullptr, TRUE);
    UpdateScrollBars();
    return TRUE;
}

LRESULT ListViewWindow::SetImageList(WPARAM wParam, LPARAM lParam) {
    if (wParam > LVSIL_STATE)
        return 0;
    // Indexes past LVSIL_STATE are rejected with 0; otherwise the previous list is returned.
    HIMAGELIST old = FImages[wParam];
    FImages[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
    InitItemHeight();
    InvalidateRect(FWnd, nullptr, TRUE);
    return reinterpret_cast<LRESULT>(old);
}

LRESULT ListViewWindow::SetExtendedStyle(WPARAM wParam, LPARAM lParam) {
    DWORD old = FExStyle;
    // wParam 0 means every bit. Example: mask LVS_EX_CHECKBOXES with lParam 0 turns check boxes
    // off and leaves the other styles.
    DWORD mask = wParam ? DWORD(wParam) : 0xFFFFFFFF;
    FExStyle = (FExStyle & ~mask) | (DWORD(lParam) & mask);
    // Turning check boxes on gives unchecked boxes to rows without a state image.
    if ((FExStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
        for (LVRow& row : FRows)
            if (!(row.State & LVIS_STATEIMAGEMASK))
                row.State |= ListViewUnchecked;
    InitItemHeight();
    InvalidateRect(FWnd, nullptr, TRUE);
    return LRESULT(old);
}

} // namespace

void RegisterListViewClass() {
    // CS_DBLCLKS makes double-click messages arrive, which OnDoubleClick and the label-edit timer
    // depend on.
    RegisterControlClass(WC_LISTVIEW, WithContextMenu<ControlProc<ListViewWindow>>, CS_DBLCLKS);
}

} // namespace win::ctl
