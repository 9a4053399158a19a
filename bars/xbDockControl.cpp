/*
 * Bar windows are kept in rows of columns: each TxbDockRow owns its TxbDockCol entries, and each
 * col holds one bar window and a stored place along the row. DockBar picks a row either from a
 * screen point (RowAtPoint, GetRowZone) or, when docking changes, from the bar's stored Row. It
 * then inserts a col, and UpdateLayout runs LayoutRows followed by SizeToRows. For each row,
 * TRowLayout collects the windows' limits, places them, and applies their bounds; SizeToRows then
 * makes the dock as thick as its rows. The background comes from the dock's own bitmap, the
 * manager's bar bitmap or the painter, in that order. TxbBarDockControl adds the placed dock's own
 * colour and border, a design-time minimum size, and the return of parked bars when its window is
 * made.
 */
#include "bars/xbDockControl.h"

#include "bars/xbBarControl.h"
#include "bars/xbBarDraw.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarPainter.h"
#include "bars/xbBarToolbar.h"
#include "bars/xbBars.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/gdi/Edges.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/kernel/Version.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/User.h"
#include "platform/win/user/UserTypes.h"
#include "platform/win/user/WindowStyles.h"

#include <algorithm>

namespace bars {

// ---- Rows and cols ------------------------------------------------------------------------------------------

void TxbDockCol::SavePosition() {
    // A col without a window keeps its previous StoredPos. TRowLayout reads StoredPos as the
    // window's wished place along the row.
    if (FToolbarWindow)
        StoredPos = {FToolbarWindow->GetLeft(), FToolbarWindow->GetTop()};
}

TxbDockCol* TxbDockRow::GetCol(int32_t index) const {
    // Any index outside 0..count-1 gives null rather than failing.
    return index >= 0 && index < GetColCount() ? FCols[size_t(index)].get() : nullptr;
}

TxbDockCol* TxbDockRow::InsertCol(int32_t index, TxbBarControl* window) {
    // A negative index inserts at the front and one past the end appends. For example, -3 becomes
    // 0, and 9 in a row of 2 becomes 2.
    index = std::clamp(index, 0, GetColCount());
    auto col = std::make_unique<TxbDockCol>(this, window);
    // The row owns the col through its unique_ptr. The raw pointer stays valid across later
    // inserts, because only the unique_ptrs move in the vector, until DeleteCol or the row's end.
    TxbDockCol* raw = col.get();
    FCols.insert(FCols.begin() + index, std::move(col));
    return raw;
}

void TxbDockRow::DeleteCol(int32_t index) {
    // An index out of range is ignored.
    if (index >= 0 && index < GetColCount())
        FCols.erase(FCols.begin() + index);
}

int32_t TxbDockRow::IndexOfWindow(const TxbBarControl* window) const {
    // The first matching col wins. A null window matches a col that has no window.
    for (int32_t i = 0; i < GetColCount(); ++i)
        if (FCols[size_t(i)]->FToolbarWindow == window)
            return i;
    return -1;
}

// ---- Construction -------------------------------------------------------------------------------------------

TxbDockControl::TxbDockControl(vcl::TComponent* owner)
    : vcl::TCustomControl(owner), FBackgroundBitmap(std::make_unique<vcl::TBitmap>()),
      FBackgroundCache(std::make_unique<vcl::TBitmap>()) {
    // Any change to the background picture invalidates the dock and repaints its bars.
    FBackgroundBitmap->OnChange = [this](vcl::TObject* sender) { BackgroundChanged(sender); };
    SetParentColor(true);
    // Only a form owner gives the dock a manager here. Otherwise the manager comes later through
    // SetBarManager.
    if (auto* form = dynamic_cast<vcl::TCustomForm*>(owner))
        SetBarManager(GetBarManagerByForm(form));
}

// This constructor makes an edge dock for one style, unowned and aligned to that edge of the
// manager's owner form.
TxbDockControl::TxbDockControl(TxbBarManager* manager, TxbBarDockingStyle style)
    : vcl::TCustomControl(nullptr), FBackgroundBitmap(std::make_unique<vcl::TBitmap>()),
      FBackgroundCache(std::make_unique<vcl::TBitmap>()) {
    // The style value is used as the index, so this table follows the style order dsNone, dsLeft,
    // dsTop, dsRight, dsBottom.
    static constexpr vcl::TAlign Aligns[] = {vcl::alNone, vcl::alLeft, vcl::alTop, vcl::alRight, vcl::alBottom};
    FBackgroundBitmap->OnChange = [this](vcl::TObject* sender) { BackgroundChanged(sender); };
    SetParentColor(true);
    // The edge this dock was made for. The system colour handling in WndProc tests it.
    FManagerDockStyle = style;
    // An edge dock starts without thickness: rows give it one.
    if (style == dsLeft || style == dsRight)
        SetWidth(0);
    else
        SetHeight(0);
    SetAlign(Aligns[style]);
    // Without an owner form the dock stays without a parent.
    if (manager && manager->GetOwnerForm())
        SetParent(manager->GetOwnerForm());
    SetBarManager(manager);
}

TxbDockControl::~TxbDockControl() {
    // The windows belong to their bars: they only forget this dock.
    for (auto& row : FRows)
        for (int32_t i = 0; i < row->GetColCount(); ++i)
            if (TxbBarControl* window = row->GetCol(i)->GetToolbarWindow())
                if (window->GetDockControl() == this)
                    window->SetDockControl(nullptr);
    // Frees every row and col. The window pointers in them are not owned.
    FRows.clear();
    if (FBarManager) {
        TxbBarManager* manager = FBarManager;
        // The member is cleared before the call, so anything that reaches this dock during
        // RemoveDockControl finds no manager.
        FBarManager = nullptr;
        manager->RemoveDockControl(this);
    }
    // The bitmap's change event must not reach a dock that is going.
    FBackgroundBitmap->OnChange = nullptr;
}

void TxbDockControl::SetBarManager(TxbBarManager* value) {
    // Setting the same manager again does nothing. Otherwise the old manager drops the dock before
    // the new one registers it.
    if (value == FBarManager)
        return;
    TxbBarManager* old = FBarManager;
    FBarManager = value;
    if (old)
        old->RemoveDockControl(this);
    if (FBarManager)
        FBarManager->AddDockControl(this);
    // At least the background cache is cleared, since the manager's backgrounds may differ.
    Changed();
}

void TxbDockControl::Changed() { ClearBackgroundCache(); }

// Without a manager there is no form.
vcl::TCustomForm* TxbDockControl::GetDockForm() { return FBarManager ? FBarManager->GetOwnerForm() : nullptr; }

void TxbDockControl::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    vcl::TCustomControl::Notification(component, operation);
    // The manager is going away, so the pointer is only dropped. RemoveDockControl is not called
    // on a component being removed.
    if (operation == vcl::opRemove && component == FBarManager)
        FBarManager = nullptr;
}

// The style is read from the alignment. alTop, alNone and any other alignment all count as dsTop,
// so a dsNone edge dock reads as dsTop.
TxbBarDockingStyle TxbDockControl::GetDockingStyle() const {
    switch (GetAlign()) {
    case vcl::alLeft: return dsLeft;
    case vcl::alRight: return dsRight;
    case vcl::alBottom: return dsBottom;
    default: return dsTop;
    }
}

bool TxbDockControl::IsVertical() const {
    const TxbBarDockingStyle style = GetDockingStyle();
    return style == dsLeft || style == dsRight;
}

void TxbDockControl::UpdateColor() {
    // The colour is set through the qualified base call, so a derived SetColor override does not
    // run for the manager's colour.
    if (!FBarManager || FBarManager->GetAutoDockColor())
        SetParentColor(true);
    else
        vcl::TCustomControl::SetColor(FBarManager->GetDockColor());
}

void TxbDockControl::UpdateBorder() { RefreshFrames(); }

// ---- Rows ---------------------------------------------------------------------------------------------------

TxbDockRow* TxbDockControl::GetRow(int32_t index) const {
    // Any index outside 0..count-1 gives null.
    return index >= 0 && index < GetRowCount() ? FRows[size_t(index)].get() : nullptr;
}

// row and col are written only on a hit and stay untouched when false is returned.
bool TxbDockControl::FindWindow(const TxbBarControl* window, int32_t& row, int32_t& col) const {
    for (int32_t r = 0; r < GetRowCount(); ++r) {
        const int32_t c = FRows[size_t(r)]->IndexOfWindow(window);
        if (c >= 0) {
            row = r;
            col = c;
            return true;
        }
    }
    return false;
}

bool TxbDockControl::ManagerRestoring() const { return FBarManager && FBarManager->IsRestoringBars(); }

// "Across" is the thickness direction of the rows: width in a vertical dock, height in a
// horizontal one. "Along" is the other direction.
int32_t TxbDockControl::ClientAcross() { return IsVertical() ? GetClientWidth() : GetClientHeight(); }

int32_t TxbDockControl::ClientAlong() { return IsVertical() ? GetClientHeight() : GetClientWidth(); }

// The thickest window sets the row's thickness. A row with no windows counts 0.
int32_t TxbDockControl::RowThickness(const TxbDockRow* row) const {
    int32_t thickness = 0;
    for (int32_t i = 0; i < row->GetColCount(); ++i)
        if (TxbBarControl* w = row->GetCol(i)->GetToolbarWindow())
            thickness = std::max(thickness, IsVertical() ? w->GetWidth() : w->GetHeight());
    return thickness;
}

int32_t TxbDockControl::GetRowsSize() {
    int32_t size = 0;
    for (auto& row : FRows)
        size += RowThickness(row.get());
    return size;
}

// The 2 pixels are the one-pixel sunken border on each side, matching the InflateRect(-1, -1) in
// WM_NCCALCSIZE. They are added only when rows exist. For example, rows of 26 and 22 with a sunken
// border give 50.
int32_t TxbDockControl::GetDockSize() {
    const int32_t size = GetRowsSize();
    return size + (GetRowCount() > 0 && GetSunkenBorder() ? 2 : 0);
}

win::TRect TxbDockControl::GetRowRect(int32_t index) {
    if (index < 0 || index >= GetRowCount())
        return {};
    int32_t start = 0, end = 0;
    const TxbBars* bars = FBarManager ? FBarManager->GetBars() : nullptr;
    const TxbBarDockingStyle style = GetDockingStyle();
    // For example, take a bottom dock 80 across during a drag, with rows of 20, 24 and 22. Row 1
    // ends at 80 - 22 = 58 and starts at 34. Without a drag it spans 20..44.
    if (bars && bars->GetMovingBarControl() && (style == dsRight || style == dsBottom)) {
        // While a bar is dragged, far-side rows are stacked from the far edge.
        end = ClientAcross();
        for (int32_t i = GetRowCount() - 1; i > index; --i)
            end -= RowThickness(FRows[size_t(i)].get());
        start = end - RowThickness(FRows[size_t(index)].get());
    } else {
        for (int32_t i = 0; i < index; ++i)
            start += RowThickness(FRows[size_t(i)].get());
        end = start + RowThickness(FRows[size_t(index)].get());
    }
    // The rect runs across the whole client along the row.
    if (IsVertical())
        return {start, 0, end, GetClientHeight()};
    return {0, start, GetClientWidth(), end};
}

// For n from -1 (before the first row) to the row count (after the last), this gives the across
// span of one part of that row's zone. Part 0 maps to joining row n, part 1 to a new row after n,
// and part 2 to joining row n + 1, as RowAtPoint reads them.
void TxbDockControl::GetRowZone(int32_t n, int32_t part, int32_t& start, int32_t& end) {
    const int32_t zone = FBarManager && FBarManager->GetBars() ? FBarManager->GetBars()->GetZoneSize() : 23;
    const TxbBarDockingStyle style = GetDockingStyle();
    const bool nearSide = style == dsLeft || style == dsTop;
    const int32_t across = ClientAcross();
    const int32_t rows = GetRowsSize();
    // The zone before the first row lies zone pixels outside the rows' near edge. For a far-side
    // dock that edge is across - rows.
    if (n < 0) {
        start = nearSide ? -zone : across - rows - zone;
        end = start + zone;
    } else if (n >= GetRowCount()) {
        start = nearSide ? rows : across;
        end = start + zone;
    } else {
        const win::TRect r = GetRowRect(n);
        start = IsVertical() ? r.Left : r.Top;
        end = IsVertical() ? r.Right : r.Bottom;
    }
    // The margin comes from the zone size, not the row's thickness. Part 1 is a band
    // DockNewRowBand thick placed margin in from the zone's near or far edge. Parts 0 and 2 take
    // what lies before and after it.
    const int32_t margin = (zone - DockNewRowBand) / 2;
    const int32_t band = nearSide ? start + margin : end - margin - DockNewRowBand;
    if (part == 0) {
        end = band;
    } else if (part == 1) {
        start = band;
        end = band + DockNewRowBand;
    } else {
        start = band + DockNewRowBand;
    }
}

void TxbDockControl::RowAtPoint(win::TPoint point, int32_t& row, bool& newRow) {
    // With no rows there is only one choice: a new row 0.
    if (GetRowCount() == 0) {
        row = 0;
        newRow = true;
        return;
    }
    const win::TPoint p = ScreenToClient(point);
    const int32_t c = IsVertical() ? p.X : p.Y;
    bool found = false;
    // Zones are tried from n = -1 upward, part by part, and the first span holding the coordinate
    // wins.
    for (int32_t n = -1; n <= GetRowCount() && !found; ++n)
        for (int32_t part = 0; part < 3 && !found; ++part) {
            int32_t start = 0, end = 0;
            GetRowZone(n, part, start, end);
            if (start <= c && c < end) {
                row = part == 0 ? n : n + 1;
                newRow = part == 1;
                found = true;
            }
        }
    // No hit, or part 0 of the zone before the first row (row -1), falls back to a new row. That
    // row is at the front if the coordinate lies within the rows' size, else at the end.
    if (!found || row < 0) {
        newRow = true;
        row = c < GetRowsSize() ? 0 : GetRowCount();
    }
    // A row index at or past the count can only be a new row.
    if (row >= GetRowCount())
        newRow = true;
}

int32_t TxbDockControl::ColIndexAt(int32_t row, win::TPoint point) {
    TxbDockRow* r = GetRow(row);
    // A missing or empty row takes the window at index 0.
    if (!r || r->GetColCount() == 0)
        return 0;
    win::TPoint p = ScreenToClient(point);
    const TxbBars* bars = FBarManager ? FBarManager->GetBars() : nullptr;
    // While the user drags a bar whose docking is not changing, the dragged window's cursor offset
    // is taken off the point. The window's leading edge is then compared, not the cursor.
    if (TxbBarControl* moving = bars ? bars->GetMovingBarControl() : nullptr; moving && !moving->IsDockingChanging()) {
        const win::TPoint offset = moving->GetDragCursorOffset(GetDockingStyle());
        if (IsVertical())
            p.Y -= offset.Y;
        else
            p.X -= offset.X;
    }
    const int32_t along = IsVertical() ? p.Y : p.X;
    for (int32_t i = 0; i < r->GetColCount(); ++i) {
        TxbBarControl* w = r->GetCol(i)->GetToolbarWindow();
        TxbBar* bar = w ? w->GetBar() : nullptr;
        const int32_t docked = bar ? (IsVertical() ? bar->GetDockedTop() : bar->GetDockedLeft()) : 0;
        // The comparison uses each bar's DockedLeft/DockedTop, not the window's current bounds.
        // The window goes in before the first bar docked at or after the point, or after all of
        // them.
        if (docked >= along)
            return i;
    }
    return r->GetColCount();
}

void TxbDockControl::SnapPointToRow(int32_t row, bool newRow, win::TPoint& point) {
    // A new row at the end is treated as joining row count, using the zones after the last row.
    if (newRow && row == GetRowCount())
        newRow = false;
    int32_t start = 0, end = 0;
    if (newRow) {
        // A new row's point goes to the middle of the new-row band after row - 1.
        GetRowZone(row - 1, 1, start, end);
    } else {
        int32_t s1 = 0, e1 = 0, s2 = 0, e2 = 0;
        GetRowZone(row - 1, 2, s1, e1);
        GetRowZone(row, 0, s2, e2);
        // The first piece is shortened to the length of the second.
        if (e1 - s1 > e2 - s2)
            s1 = e1 - (e2 - s2);
        // When the two pieces meet and are shortened to equal length, their middle is the
        // boundary, which lies in part 0 of row. For example, 30..50 and 50..56 give 44..56, with
        // middle 50.
        start = s1;
        end = e2;
    }
    win::TPoint p = ScreenToClient(point);
    (IsVertical() ? p.X : p.Y) = (start + end) / 2;
    point = ClientToScreen(p);
}

// The zone is the dock's bounds grown by the zone size. A horizontal dock grows on all four sides,
// a vertical one only across (left and right).
win::TRect TxbDockControl::GetDockingZone() {
    const int32_t zone = FBarManager && FBarManager->GetBars() ? FBarManager->GetBars()->GetZoneSize() : 23;
    win::TRect r = GetBoundsRect();
    r.Left -= zone;
    r.Right += zone;
    if (!IsVertical()) {
        r.Top -= zone;
        r.Bottom += zone;
    }
    // The bounds are parent-relative, so they are turned into screen terms through the parent.
    // Without a parent they are returned as they are.
    if (vcl::TWinControl* parent = GetParent()) {
        const win::TPoint topLeft = parent->ClientToScreen({r.Left, r.Top});
        const win::TPoint bottomRight = parent->ClientToScreen({r.Right, r.Bottom});
        return {topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y};
    }
    return r;
}

// ---- Docking ------------------------------------------------------------------------------------------------

void TxbDockControl::DockBar(TxbBarControl* window, win::TPoint point, bool update) {
    if (!FBarManager)
        return;
    TxbBar* bar = window ? window->GetBar() : nullptr;
    // A null window counts as changing, so a null window never reaches the point-based code in
    // RowAtPoint or WishedPosition.
    const bool changing = !window || window->IsDockingChanging();
    int32_t row = 0;
    bool newRow = false;
    if (changing) {
        // When docking changes, the bar's stored Row and OneOnRow choose the row instead of the
        // point.
        row = bar ? bar->GetRow() : 0;
        newRow = bar && bar->GetOneOnRow();
    } else {
        RowAtPoint(point, row, newRow);
    }
    if (bar && bar->GetWholeRow())
        newRow = true;
    // Padding rows are used only while the manager restores bars through a docking change.
    const bool restoring = ManagerRestoring() && changing;
    const int32_t wanted = row;
    if (restoring && row >= GetRowCount()) {
        // Bars restored in any order keep their rows; a stored row far beyond the rows appends no more empty
        // rows than there are bars, and the bar takes the last of them.
        const int64_t wanted = int64_t(row) - GetRowCount() + 1;
        const int64_t limit = std::max<int64_t>(FBarManager->GetBars()->GetCount(), 1);
        for (int64_t i = 0; i < std::min(wanted, limit); ++i)
            FRows.push_back(std::make_unique<TxbDockRow>(this));
        row = GetRowCount() - 1;
    } else {
        // A new row may go at count (appended), while joining is capped at the last row. With no
        // rows and no new row, -1 becomes 0, and the test below then makes it a new row.
        row = std::min(row, newRow ? GetRowCount() : GetRowCount() - 1);
        row = std::max(row, 0);
    }
    // Until a bar has been docked here, LayoutRows and SizeToRows do nothing.
    FRowsMade = true;
    if (row >= GetRowCount())
        newRow = true;
    else if (!newRow && RowHasWholeRowBar(row))
        newRow = true;
    TxbDockCol* col = nullptr;
    if (newRow) {
        TxbDockRow* target = nullptr;
        // An empty row left by the restore padding is reused instead of inserting another.
        if (restoring && row < GetRowCount() && GetRow(row)->GetColCount() == 0)
            target = GetRow(row);
        else {
            // A bar given a row beyond the last one that cannot share the last row goes below it, not above:
            // the rows its bars were given keep their order.
            if (changing && wanted > row && row < GetRowCount())
                ++row;
            FRows.insert(FRows.begin() + row, std::make_unique<TxbDockRow>(this));
            target = GetRow(row);
        }
        col = target->InsertCol(target->GetColCount(), window);
    } else {
        TxbDockRow* target = GetRow(row);
        col = target->InsertCol(ColIndexAt(row, point), window);
    }
    // The wished place is stored before layout, so TRowLayout starts from it.
    const win::TPoint p = WishedPosition(window, point, changing);
    col->StoredPos = p;
    if (window) {
        // The window learns its dock and moves under this dock's window.
        window->SetDockControl(this);
        if (window->GetParent() != this)
            window->SetParent(this);
    }
    // Without update only the rows change. The caller runs the layout itself.
    if (!update)
        return;
    // A window the user is moving is left where the drag puts it.
    if (window && !window->GetMoving())
        window->SetBounds(p.X, p.Y, window->GetWidth(), window->GetHeight());
    UpdateLayout();
    // After the layout the col records where the window really went. While restoring or loading,
    // the wished place stays stored instead.
    if (!ManagerRestoring() && !FBarManager->IsLoading())
        col->SavePosition();
}

bool TxbDockControl::RowHasWholeRowBar(int32_t row) {
    // Callers pass an existing row. DockBar calls it only for row < count, since GetRow would give
    // null otherwise.
    TxbDockRow* r = GetRow(row);
    for (int32_t i = 0; i < r->GetColCount(); ++i) {
        TxbBarControl* other = r->GetCol(i)->GetToolbarWindow();
        if (other && other->GetBar() && other->GetBar()->GetWholeRow())
            return true;
    }
    return false;
}

// Where the window wants to be along the row, in client terms: the screen point less the drag offsets of a
// window dragged here (a bar docked by a change of docking keeps its point).
win::TPoint TxbDockControl::WishedPosition(TxbBarControl* window, win::TPoint point, bool changing) {
    // window is used only when not changing. DockBar keeps that true for a null window.
    win::TPoint p = point;
    if (!changing) {
        const TxbBars* bars = FBarManager->GetBars();
        if (bars && bars->GetMovingBarControl()) {
            p.X -= bars->GetDragOffset().X;
            p.Y -= bars->GetDragOffset().Y;
        }
        const win::TPoint offset = window->GetDragCursorOffset(GetDockingStyle());
        p.X -= offset.X;
        p.Y -= offset.Y;
    }
    // Only the place along the row is kept at 0 or more. The across coordinate is set later by the
    // row layout.
    p = ScreenToClient(p);
    if (IsVertical())
        p.Y = std::max(p.Y, 0);
    else
        p.X = std::max(p.X, 0);
    return p;
}

void TxbDockControl::UndockBar(TxbBarControl* window, bool update) {
    int32_t row = 0, col = 0;
    // A window not docked here is ignored.
    if (!FindWindow(window, row, col))
        return;
    TxbDockRow* r = GetRow(row);
    r->DeleteCol(col);
    if (r->GetColCount() == 0)
        FRows.erase(FRows.begin() + row);
    if (update)
        UpdateLayout();
}

void TxbDockControl::MoveBar(TxbBarControl* window, win::TPoint point) {
    // Undocking without layout and docking with it gives one layout pass for the move.
    UndockBar(window, false);
    DockBar(window, point, true);
    // What lies under each bar changed, so with a background the cache is dropped and the bars
    // repaint.
    if (HasBackground()) {
        ClearBackgroundCache();
        RepaintBars();
    }
}

void TxbDockControl::SavePositions() {
    for (auto& row : FRows)
        for (int32_t i = 0; i < row->GetColCount(); ++i)
            row->GetCol(i)->SavePosition();
}

// ---- Layout -------------------------------------------------------------------------------------------------

void TxbDockControl::UpdateLayout() {
    // Layout is skipped while there is no manager, the manager is being destroyed, dock updates
    // are locked, or the owner form is being destroyed.
    if (!FBarManager || FBarManager->IsDestroying() || FBarManager->GetDockUpdateLocked())
        return;
    vcl::TCustomForm* form = FBarManager->GetOwnerForm();
    if (form && form->GetComponentState().Contains(vcl::csDestroying))
        return;
    // Rows are laid out before the dock is sized, because SizeToRows measures the window sizes
    // LayoutRows sets.
    LayoutRows();
    SizeToRows();
}

namespace {

// One window of a row while it is laid out, in row terms (along, across).
struct TRowEntry {
    // MinLen and MaxLen are lengths along the row including the frame. NcAlong and NcAcross are
    // the frame sizes. Left and Length are the place along the row, and Thickness is across.
    TxbBarControl* Window = nullptr;
    TxbBar* Bar = nullptr;
    TxbDockCol* Col = nullptr;
    int32_t MinLen = 0, MaxLen = 0;
    int32_t NcAlong = 0, NcAcross = 0;
    int32_t Left = 0, Length = 0, Thickness = 0;
    bool Truncated = false;
};

// The layout of one row: the windows' lengths along the row, their places and the row's thickness.
class TRowLayout {
public:
    // length is the dock's client length along the row. quickCustomizing is whether the painter
    // supports quick customizing.
    TRowLayout(TxbBarDockingStyle style, bool vertical, int32_t length, bool quickCustomizing)
        : FStyle(style), FVertical(vertical), FLength(length), FQuickCustomizing(quickCustomizing) {}

    // The row's windows with their limits, each window's truncation and recent items reset.
    bool Collect(TxbDockRow* row) {
        // Entries follow col order. Cols without a window get no entry and no bounds.
        for (int32_t i = 0; i < row->GetColCount(); ++i) {
            TRowEntry e;
            e.Col = row->GetCol(i);
            e.Window = e.Col->GetToolbarWindow();
            if (!e.Window)
                continue;
            e.Bar = e.Window->GetBar();
            // Truncation and the recent item count are reset before the window's sizes are read
            // below.
            e.Window->SetTruncated(false);
            if (e.Bar)
                e.Bar->GetItemLinks()->SetRecentItemCount(-1);
            e.NcAlong = e.Bar ? (FVertical ? e.Bar->GetNonClientHeight(FStyle) : e.Bar->GetNonClientWidth(FStyle)) : 0;
            e.NcAcross = e.Bar ? (FVertical ? e.Bar->GetNonClientWidth(FStyle) : e.Bar->GetNonClientHeight(FStyle)) : 0;
            e.MinLen = (FVertical ? e.Window->GetMinHeight(FStyle) : e.Window->GetMinWidth(FStyle)) + e.NcAlong;
            e.MaxLen = (FVertical ? e.Window->GetMaxHeight(FStyle) : e.Window->GetMaxWidth(FStyle)) + e.NcAlong;
            // Room for the end mark of a window that can shrink.
            if (!e.Window->HasMark() && e.MinLen != e.MaxLen)
                e.MinLen += DockEndMarkSize;
            FEntries.push_back(e);
        }
        // A row with no windows is left as it is by LayoutRow.
        return !FEntries.empty();
    }

    // Lengths and places: a whole-row window alone, a row that does not fit squeezed, else each at its wish;
    // then the windows that take the rest of the space.
    void Place(const TxbBars* bars) {
        // The sum is taken in 64 bits so many large lengths cannot overflow it. For example, a 300
        // row with maxima 120 + 150 + 90 = 360 is squeezed.
        int64_t sumMax = 0;
        for (const TRowEntry& e : FEntries)
            sumMax += e.MaxLen;
        // Only the first entry's WholeRow is tested. DockBar keeps a whole-row bar alone in its
        // row.
        if (FEntries[0].Bar && FEntries[0].Bar->GetWholeRow())
            PlaceWholeRow();
        else if (FLength < sumMax)
            Squeeze(bars);
        else
            PlaceAtWishes();
        // Rest-space windows stretch after every kind of placement.
        StretchRestSpace();
    }

    // The windows get their bounds in the row whose top (left of a vertical dock) is top.
    void Apply(int32_t top) {
        int32_t thickness = 0;
        // Every window in the row takes the thickest entry's thickness across.
        for (const TRowEntry& e : FEntries)
            thickness = std::max(thickness, e.Thickness);
        for (int32_t i = 0; i < int32_t(FEntries.size()); ++i) {
            TRowEntry& e = FEntries[size_t(i)];
            // A truncated last window reaches the row's end, but never goes below its minimum.
            if (e.Truncated && i == int32_t(FEntries.size()) - 1)
                e.Length = std::max(FLength - e.Left, e.MinLen);
            e.Window->SetTruncated(e.Truncated);
            const win::TRect r = FVertical ? win::TRect{top, e.Left, top + thickness, e.Left + e.Length}
                                           : win::TRect{e.Left, top, e.Left + e.Length, top + thickness};
            // Bounds are set only when they differ. The links are arranged every time.
            if (r != e.Window->GetBoundsRect())
                e.Window->SetBounds(r.Left, r.Top, r.Width(), r.Height());
            e.Window->ArrangeItemLinks();
        }
    }

private:
    int32_t SizeFor(const TRowEntry& e, int32_t len) const {
        // For example, len 200 with NcAlong 4 gives content 196. A truncated window also loses
        // DockEndMarkSize unless the painter supports quick customizing.
        int32_t content = len - e.NcAlong;
        if (e.Truncated && !FQuickCustomizing)
            content -= DockEndMarkSize;
        const win::TSize size =
            FVertical ? e.Window->CalcSizeByHeight(FStyle, content) : e.Window->CalcSizeByWidth(FStyle, content);
        return (FVertical ? size.cx : size.cy) + e.NcAcross;
    }

    int32_t FullThickness(const TRowEntry& e, int32_t len) const {
        // A window that can wrap into several rows gets a thickness that depends on its length.
        // Others take their maximum across.
        if (e.Window->AllowsMultipleRows())
            return SizeFor(e, len);
        return (FVertical ? e.Window->GetMaxWidth(FStyle) : e.Window->GetMaxHeight(FStyle)) + e.NcAcross;
    }

    // A reference into the col's StoredPos, so writes through it change the stored place. Squeeze
    // uses this next to a moving window.
    int32_t& StoredAlong(const TRowEntry& e) const { return FVertical ? e.Col->StoredPos.Y : e.Col->StoredPos.X; }

    // The sums of the smallest and largest lengths of the windows before index.
    void LengthsBefore(int32_t index, int32_t& sMin, int32_t& sMax) const {
        sMin = sMax = 0;
        for (int32_t j = 0; j < index; ++j) {
            sMin += FEntries[size_t(j)].MinLen;
            sMax += FEntries[size_t(j)].MaxLen;
        }
    }

    // The whole-row window takes the full row, or its minimum if larger, at 0. Entries after it
    // are dropped and get no bounds in this pass.
    void PlaceWholeRow() {
        TRowEntry& e = FEntries[0];
        e.Left = 0;
        e.Length = std::max(FLength, e.MinLen);
        // Only a bar that is not multi-line counts as truncated when shorter than its maximum.
        e.Truncated = !e.Bar->GetMultiLine() && e.Length < e.MaxLen;
        e.Thickness = SizeFor(e, e.Length);
        FEntries.resize(1);
    }

    // The row does not fit: from the last window to the first, each as near its wish as the room allows.
    void Squeeze(const TxbBars* bars) {
        // right is the free end, moving toward 0 as windows are placed from the last to the first.
        int32_t right = FLength;
        for (int32_t i = int32_t(FEntries.size()) - 1; i >= 0; --i) {
            TRowEntry& e = FEntries[size_t(i)];
            int32_t sMin = 0, sMax = 0;
            LengthsBefore(i, sMin, sMax);
            // The wish is kept between the sums of the minimum and maximum lengths of the windows
            // before this one, leaving them room.
            int32_t wish = std::clamp(StoredAlong(e), sMin, std::max(sMin, sMax));
            // The window after a moving one keeps clear of the moving one's full length.
            if (i > 0 && bars && FEntries[size_t(i - 1)].Window == bars->GetMovingBarControl()) {
                const TRowEntry& prev = FEntries[size_t(i - 1)];
                int32_t prevMin = 0, prevMax = 0;
                LengthsBefore(i - 1, prevMin, prevMax);
                const int32_t prevEnd = std::max(StoredAlong(prev), prevMin) + prev.MaxLen;
                // When the stored place lies past the moving window's end at full length, both the
                // wish and the stored place are pulled back to that end.
                if (prevEnd < wish) {
                    StoredAlong(e) = prevEnd;
                    wish = prevEnd;
                }
            }
            const int32_t room = right - wish;
            // For example, take a row of 300 with A (min 40, max 120, stored 0), B (50, 150, 120)
            // and C (30, 90, 270). C: wish 270, room 30 < 90, so length 30, truncated, left 270.
            // B: room 150, so full length at 120. A: full length at 0.
            if (room < e.MaxLen) {
                e.Length = std::max(e.MinLen, room);
                // Only a bar that is not multi-line and can shrink counts as truncated.
                e.Truncated = !(e.Bar && e.Bar->GetMultiLine()) && e.MinLen != e.MaxLen;
                e.Thickness = SizeFor(e, e.Length);
            } else {
                e.Length = e.MaxLen;
                e.Thickness = FullThickness(e, e.Length);
            }
            // The first window stretches to fill any room left before the others, starting at 0.
            if (i == 0 && e.Length < right) {
                e.Length = right;
                if (!e.Truncated)
                    e.Thickness = FullThickness(e, e.Length);
            }
            // The left edge is kept within the room the earlier windows need.
            e.Left = std::clamp(right - e.Length, sMin, std::max(sMin, sMax));
            right -= e.Length;
        }
    }

    // The row fits: each window at its wish, pushed back from the free end and from those before it.
    void PlaceAtWishes() {
        // For example, a 300 row with A (max 100, stored 0) and B (max 80, stored 250). B would
        // pass the end, so it goes to 220. It is kept at or after A's 100, and A stays at 0.
        int32_t right = FLength;
        for (int32_t i = int32_t(FEntries.size()) - 1; i >= 0; --i) {
            TRowEntry& e = FEntries[size_t(i)];
            e.Length = e.MaxLen;
            e.Thickness = FullThickness(e, e.Length);
            const int32_t stored = StoredAlong(e);
            e.Left = stored + e.Length > right ? right - e.Length : stored;
            int32_t before = 0, beforeMin = 0;
            // The second output is the sum of the earlier windows' maximum lengths, so each window
            // leaves the earlier ones their full length.
            LengthsBefore(i, beforeMin, before);
            e.Left = std::max(e.Left, before);
            right = e.Left;
        }
    }

    // Windows that take the rest of the space stretch between their neighbours.
    void StretchRestSpace() {
        for (int32_t i = 0; i < int32_t(FEntries.size()); ++i) {
            TRowEntry& e = FEntries[size_t(i)];
            if (!e.Bar || !e.Bar->GetUseRestSpace())
                continue;
            // Each rest-space window runs from the end of the entry before it, already final since
            // entries are taken in order, to the next entry's left or the row's end. It never goes
            // below its minimum.
            e.Left = i == 0 ? 0 : FEntries[size_t(i - 1)].Left + FEntries[size_t(i - 1)].Length;
            const int32_t end = i + 1 < int32_t(FEntries.size()) ? FEntries[size_t(i + 1)].Left : FLength;
            e.Length = std::max(end - e.Left, e.MinLen);
        }
    }

    const TxbBarDockingStyle FStyle;
    const bool FVertical;
    const int32_t FLength;
    const bool FQuickCustomizing;
    std::vector<TRowEntry> FEntries;
};

} // namespace

void TxbDockControl::LayoutRow(TxbDockRow* row, int32_t rowIndex) {
    // The row is laid out along the dock's client length in the dock's style.
    TRowLayout layout(GetDockingStyle(), IsVertical(), ClientAlong(),
                      FBarManager->GetPainter()->SupportsQuickCustomizing());
    if (!layout.Collect(row))
        return;
    // The row's rect is taken before placement. Its across start becomes the top (or left) of
    // every window in the row.
    const win::TRect rowRect = GetRowRect(rowIndex);
    layout.Place(FBarManager->GetBars());
    layout.Apply(IsVertical() ? rowRect.Left : rowRect.Top);
}

void TxbDockControl::LayoutRows() {
    // Nothing is laid out before the first docking, without a manager, or while the manager
    // restores bars.
    if (!FRowsMade || !FBarManager || ManagerRestoring())
        return;
    vcl::TCustomForm* form = FBarManager->GetOwnerForm();
    if (form && form->GetComponentState().Contains(vcl::csDestroying))
        return;
    // This runs only at run time on an existing window, with position, size, z-order and
    // activation all left unchanged.
    if (!FBarManager->GetDesigning() && HandleAllocated())
        win::SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0,
                          win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    // The dock's own alignment is held while the windows move. TryFinally turns it back on even if
    // a layout throws.
    DisableAlign();
    vcl::TryFinally(
        [this] {
            for (int32_t i = 0; i < GetRowCount(); ++i)
                if (FRows[size_t(i)]->GetColCount() > 0)
                    LayoutRow(FRows[size_t(i)].get(), i);
        },
        [this] { EnableAlign(); });
    Invalidate();
}

void TxbDockControl::SizeToRows() {
    if (!FRowsMade)
        return;
    const int32_t size = GetDockSize();
    const TxbBarDockingStyle style = GetDockingStyle();
    const bool vertical = IsVertical();
    const int32_t old = vertical ? GetWidth() : GetHeight();
    // A dock that already has the rows' thickness is not touched.
    if (size == old)
        return;
    // A far-side dock moves its near edge, so its far edge stays where it is.
    const int32_t diff = size - old;
    auto resize = [&] {
        // For example, a bottom dock at top 400 and height 30 growing to 56 has diff 26. It moves
        // to top 374 with height 56, so its bottom stays at 430.
        if (vertical)
            SetBounds(style == dsRight ? GetLeft() - diff : GetLeft(), GetTop(), size, GetHeight());
        else
            SetBounds(GetLeft(), style == dsBottom ? GetTop() - diff : GetTop(), GetWidth(), size);
    };
    vcl::TWinControl* parent = GetParent();
    if (!parent) {
        resize();
        return;
    }
    // The parent's alignment is held during the resize, so the siblings are realigned once when it
    // is enabled again.
    parent->DisableAlign();
    vcl::TryFinally(resize, [parent] { parent->EnableAlign(); });
}

void TxbDockControl::RefreshFrames() {
    if (HandleAllocated()) {
        // SWP_FRAMECHANGED makes the window recompute its frame through WM_NCCALCSIZE, which adds
        // or removes the sunken border. Each docked window then redoes its own frame.
        win::SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0,
                          win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE |
                              win::SWP_FRAMECHANGED);
        for (auto& row : FRows)
            for (int32_t i = 0; i < row->GetColCount(); ++i)
                if (TxbBarControl* w = row->GetCol(i)->GetToolbarWindow())
                    w->FrameChanged();
    }
    // The layout runs even when there is no window handle yet.
    UpdateLayout();
}

bool TxbDockControl::HasOwnBackground() const { return FBackgroundBitmap && !FBackgroundBitmap->GetEmpty(); }

// This decides double buffering and whether moves and resizes repaint the bars. It is true for the
// dock's own picture, a themed painter, or the manager's bar picture.
bool TxbDockControl::HasBackground() const {
    if (HasOwnBackground())
        return true;
    if (!FBarManager)
        return false;
    const TxbBarItemControlPainter* painter = FBarManager->GetPainter();
    vcl::TBitmap* bar = FBarManager->GetBackgrounds() ? FBarManager->GetBackgrounds()->GetBar() : nullptr;
    return (painter && painter->HasThemedBackground()) || (bar && !bar->GetEmpty());
}

void TxbDockControl::SetBackgroundBitmap(vcl::TBitmap* value) {
    // The notice is sent once afterward, unless the picture was empty before and is still empty.
    const bool wasEmpty = FBackgroundBitmap->GetEmpty();
    // The change event stays quiet while the picture is copied: the dock hears of it once.
    {
        // OnChange is restored when the scope ends.
        vcl::TSetForScope quiet(FBackgroundBitmap->OnChange, nullptr);
        FBackgroundBitmap->Assign(value);
    }
    if (!wasEmpty || !FBackgroundBitmap->GetEmpty())
        BackgroundChanged(FBackgroundBitmap.get());
}

void TxbDockControl::BackgroundChanged(vcl::TObject*) {
    Invalidate();
    // Double buffering follows whether any background is present.
    UpdateDoubleBuffered();
    RepaintBars();
}

// The cache is dropped by sizing it to 0 × 0. Changed and WM_SIZE call this.
void TxbDockControl::ClearBackgroundCache() { FBackgroundCache->SetSize(0, 0); }

void TxbDockControl::RepaintBars() {
    for (auto& row : FRows)
        for (int32_t i = 0; i < row->GetColCount(); ++i) {
            TxbBarControl* w = row->GetCol(i)->GetToolbarWindow();
            if (!w)
                continue;
            // The bar keeps a copy of what lies under it: that copy is stale now.
            w->ClearBackgroundCache();
            // RDW_UPDATENOW paints at once, and RDW_ALLCHILDREN includes the bar's child windows.
            if (w->HandleAllocated())
                win::RedrawWindow(w->GetHandle(), nullptr, nullptr,
                                  win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_UPDATENOW |
                                      win::RDW_ALLCHILDREN);
        }
}

void TxbDockControl::UpdateDoubleBuffered() { SetDoubleBuffered(HasBackground()); }

// The placed dock overrides this with its own setting.
bool TxbDockControl::GetSunkenBorder() const { return FBarManager && FBarManager->GetSunkenBorder(); }

void TxbDockControl::DrawBackground(win::HDC dc, const win::TRect& rect, vcl::TColor color, win::HBRUSH brush,
                                    const win::TRect& offsetRect) {
    // The same order as MakePaintDockUnder: the own picture (also used when there is no manager),
    // then the manager's bar picture, then the painter.
    if (HasOwnBackground() || !FBarManager) {
        FillRectOrTileBitmap(dc, rect, offsetRect, FBackgroundBitmap.get(), color, brush);
        return;
    }
    vcl::TBitmap* bar = FBarManager->GetBackgrounds() ? FBarManager->GetBackgrounds()->GetBar() : nullptr;
    if (bar && !bar->GetEmpty()) {
        FillRectOrTileBitmap(dc, rect, offsetRect, bar, color, brush);
        return;
    }
    win::TRect client = GetClientRect();
    // The painter is not asked to paint an empty client.
    if (!client.IsEmpty() && FBarManager->GetPainter())
        FBarManager->GetPainter()->DrawDockBackground(MakePaintDock(), dc, color, brush, rect, offsetRect);
}

TxbPaintDockUnder TxbDockControl::MakePaintDockUnder() {
    // As DrawBackground paints it: the own bitmap, the manager's bar bitmap, or the painter's dock background.
    TxbPaintDockUnder under;
    // Present is always set. When the client is empty or there is no painter, the record carries
    // no bitmap, dock or painter.
    under.Present = true;
    if (HasOwnBackground() || !FBarManager) {
        under.Tiled = true;
        under.Bitmap = FBackgroundBitmap.get();
        return under;
    }
    vcl::TBitmap* bar = FBarManager->GetBackgrounds() ? FBarManager->GetBackgrounds()->GetBar() : nullptr;
    if (bar && !bar->GetEmpty()) {
        under.Tiled = true;
        under.Bitmap = bar;
        return under;
    }
    if (!GetClientRect().IsEmpty() && FBarManager->GetPainter()) {
        // This points at the dock's own paint record, which the next MakePaintDock call fills
        // again.
        under.Dock = &MakePaintDock();
        under.Painter = FBarManager->GetPainter();
    }
    return under;
}

const TxbPaintDock& TxbDockControl::MakePaintDock() {
    // A single member record is refilled on every call. A reference held from an earlier call sees
    // the new content.
    TxbPaintDock& d = FPaintRecord;
    d.Source = this;
    d.DockingStyle = int32_t(GetDockingStyle());
    d.Align = int32_t(GetAlign());
    d.ClientRect = GetClientRect();
    d.BackgroundCache = GetBackgroundCache();
    d.Rows.clear();
    for (int32_t i = 0; i < GetRowCount(); ++i) {
        // The row's leading bar: its first visible one, else its first.
        TxbDockRow* row = GetRow(i);
        TxbBarControl* leading = nullptr;
        for (int32_t c = 0; row && c < row->GetColCount() && !leading; ++c)
            if (row->GetCol(c)->GetToolbarWindow() && row->GetCol(c)->GetToolbarWindow()->GetVisible())
                leading = row->GetCol(c)->GetToolbarWindow();
        if (!leading && row && row->GetColCount() > 0)
            leading = row->GetCol(0)->GetToolbarWindow();
        TxbBar* bar = leading ? leading->GetBar() : nullptr;
        // Each row gives its rect and whether its leading bar has a border and is not a status
        // bar.
        d.Rows.push_back({GetRowRect(i), bar && bar->GetBorderStyle() != bbsNone && !bar->IsStatusBar()});
    }
    return d;
}

void TxbDockControl::InitiateAction() {
    vcl::TCustomControl::InitiateAction();
    // Nothing is done without a manager or while the dock is being destroyed.
    if (!FBarManager || GetComponentState().Contains(vcl::csDestroying))
        return;
    // An action's update handler may show, hide or free bars: the list is read again at every step.
    TxbBars* bars = FBarManager->GetBars();
    for (int32_t i = 0; bars && i < bars->GetCount(); ++i) {
        TxbBar* bar = bars->GetItem(i);
        if (bar->GetVisible() && bar->GetItemLinks())
            bar->GetItemLinks()->UpdateItemActions();
    }
}

void TxbDockControl::CreateParams(vcl::TCreateParams& params) {
    vcl::TCustomControl::CreateParams(params);
    // Only WS_VISIBLE is kept from the inherited style. The dock is a clipping child window with
    // no extended style and only the double-click class style.
    params.Style = (params.Style & win::WS_VISIBLE) | win::WS_CHILD | win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN;
    params.ExStyle = 0;
    params.WindowClassStyle = win::CS_DBLCLKS;
}

void TxbDockControl::AlignControls(vcl::TControl* control, vcl::TRect& rect) {
    // Nothing is aligned while the dock's window handle is being destroyed.
    if (FDestroyingHandle)
        return;
    vcl::TCustomControl::AlignControls(control, rect);
    // The rows are laid out again after every alignment, except while the manager loads.
    if (FBarManager && !FBarManager->IsLoading())
        UpdateLayout();
}

void TxbDockControl::WindowPosChanged(const vcl::TMessage& message) {
    const auto* pos = reinterpret_cast<const win::WINDOWPOS*>(message.LParam);
    // A position change that neither moves nor resizes the dock does nothing.
    if (!FBarManager || (pos && (pos->flags & win::SWP_NOSIZE) && (pos->flags & win::SWP_NOMOVE)))
        return;
    if (GetDockingStyle() == dsBottom) {
        // A status bar at the bottom keeps its size grip in the form's corner.
        const bool locked = FBarManager->GetDockUpdateLocked();
        // While the lock is on, UpdateLayout returns at once, so the frame changes below lay
        // nothing out. ScopeExit restores the previous lock value.
        FBarManager->SetDockUpdateLocked(true);
        vcl::ScopeExit unlock([this, locked]() noexcept { FBarManager->SetDockUpdateLocked(locked); });
        for (auto& row : FRows)
            for (int32_t i = 0; i < row->GetColCount(); ++i) {
                TxbBarControl* w = row->GetCol(i)->GetToolbarWindow();
                if (w && w->GetBar() && w->GetBar()->IsStatusBar())
                    w->FrameChanged();
            }
    }
    // A moved or resized dock with a background repaints its bars over their new underlay.
    if (HasBackground())
        RepaintBars();
}

void TxbDockControl::WndProc(vcl::TMessage& message) {
    switch (message.Msg) {
    case win::WM_ERASEBKGND: {
        win::TRect client = GetClientRect();
        // The whole client is painted here, and the result of 1 reports the background as erased.
        DrawBackground(reinterpret_cast<win::HDC>(message.WParam), client, GetColor(), nullptr, client);
        message.Result = 1;
        return;
    }
    case win::WM_NCCALCSIZE:
        vcl::TCustomControl::WndProc(message);
        // After the default calculation, the client shrinks by one pixel on each side for the
        // sunken border. This matches the 2 pixels GetDockSize adds.
        if (GetSunkenBorder() && message.LParam) {
            auto* params = reinterpret_cast<win::NCCALCSIZE_PARAMS*>(message.LParam);
            win::InflateRect(&params->rgrc[0], -1, -1);
        }
        return;
    case win::WM_NCPAINT:
        vcl::TCustomControl::WndProc(message);
        if (GetSunkenBorder()) {
            win::HDC dc = win::GetWindowDC(GetHandle());
            win::TRect r;
            win::GetWindowRect(GetHandle(), &r);
            // The edge is drawn in window-relative coordinates, matching the window DC.
            win::TRect local{0, 0, r.Right - r.Left, r.Bottom - r.Top};
            win::DrawEdge(dc, &local, win::BDR_SUNKENOUTER, win::BF_RECT);
            win::ReleaseDC(GetHandle(), dc);
        }
        return;
    case win::WM_SIZE:
        // The cached background no longer fits the new size. The message then goes on to the
        // default handling.
        ClearBackgroundCache();
        break;
    case win::WM_WINDOWPOSCHANGED:
        vcl::TCustomControl::WndProc(message);
        WindowPosChanged(message);
        return;
    case win::WM_MOUSEACTIVATE:
        vcl::TCustomControl::WndProc(message);
        if (FBarManager && !GetComponentState().Contains(vcl::csDesigning)) {
            // At run time a click on the dock does not activate it, but the dock's form is brought
            // to the top of the z-order.
            message.Result = win::MA_NOACTIVATE;
            vcl::TCustomForm* form = GetDockForm();
            if (form && form->HandleAllocated())
                win::SetWindowPos(form->GetHandle(), win::HWND_TOP, 0, 0, 0, 0,
                                  win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
        }
        return;
    case win::WM_RBUTTONDOWN: {
        vcl::TCustomControl::WndProc(message);
        if (FBarManager && !FBarManager->IsCustomizing()) {
            // The click point is client-relative in LParam and becomes a screen point for the
            // popup. The popup is not shown while customizing.
            const win::TPoint at = ClientToScreen({win::GET_X_LPARAM(message.LParam), win::GET_Y_LPARAM(message.LParam)});
            ShowToolbarsPopup(this, FBarManager, at);
        }
        return;
    }
    case win::WM_LBUTTONDBLCLK:
        if (FBarManager && FBarManager->GetCanCustomize()) {
            // The double click is consumed only when it starts customizing. Otherwise it goes to
            // the default handling.
            FBarManager->SetCustomizing(true);
            return;
        }
        break;
    case win::WM_CREATE:
        vcl::TCustomControl::WndProc(message);
        // The window is made first, then the dock reacts in WindowCreated.
        WindowCreated();
        return;
    case vcl::CM_SYSCOLORCHANGE:
        vcl::TCustomControl::WndProc(message);
        // Systems of the Windows 95 family tell only the child windows: the left edge dock passes it on.
        if (FBarManager && FManagerDockStyle == dsLeft &&
            win::CurrentOsVersion().Platform == win::VER_PLATFORM_WIN32_WINDOWS)
            FBarManager->HandleOwnerFormMessage(win::WM_SYSCOLORCHANGE, 0, 0);
        return;
    default:
        break;
    }
    vcl::TCustomControl::WndProc(message);
}

// ---- The placed dock ----------------------------------------------------------------------------------------

TxbBarDockControl::TxbBarDockControl(vcl::TComponent* owner) : TxbDockControl(owner) { SetAlign(vcl::alTop); }

bool TxbBarDockControl::CanDockBar(TxbBar* bar) {
    if (!TxbDockControl::CanDockBar(bar))
        return false;
    TxbBarControl* window = bar ? bar->GetControl() : nullptr;
    // A bar cannot dock into a dock whose window lies inside the bar's own window.
    if (window && window->HandleAllocated() && HandleAllocated() && win::IsChild(window->GetHandle(), GetHandle()))
        return false;
    return true;
}

bool TxbBarDockControl::IsLoadingOrRestoring() const {
    return GetComponentState().Contains(vcl::csLoading) || (GetBarManager() && GetBarManager()->IsRestoringBars());
}

int32_t TxbBarDockControl::DesignMinimumSize() const {
    // At design time an empty dock stays 3 pixels across unless zero size is allowed. At run time
    // the minimum is 0.
    return GetComponentState().Contains(vcl::csDesigning) && !FAllowZeroSizeInDesignTime ? 3 : 0;
}

int32_t TxbBarDockControl::GetRowsSize() {
    // While bars are read or restored the rows are not complete yet: the dock keeps its size.
    if (IsLoadingOrRestoring())
        return ClientAcross();
    const int32_t size = TxbDockControl::GetRowsSize();
    // An empty dock reports the design minimum instead of 0.
    return size == 0 ? DesignMinimumSize() : size;
}

void TxbBarDockControl::SetAllowZeroSizeInDesignTime(bool value) {
    // An unchanged value does nothing.
    if (!vcl::SetIfChanged(FAllowZeroSizeInDesignTime, value))
        return;
    // A fresh WM_SIZE reruns the minimum-size check in WndProc.
    if (HandleAllocated())
        win::SendMessage(GetHandle(), win::WM_SIZE, 0, 0);
}

void TxbBarDockControl::Changed() {
    TxbDockControl::Changed();
    // A dock being destroyed takes neither colour nor frames.
    if (GetComponentState().Contains(vcl::csDestroying))
        return;
    UpdateColor();
    RefreshFrames();
}

void TxbBarDockControl::UpdateColor() {
    // A dock with its own colour ignores the manager's colour.
    if (FUseOwnColor)
        return;
    TxbDockControl::UpdateColor();
}

bool TxbBarDockControl::GetSunkenBorder() const {
    // With no own setting, the manager's border applies.
    return FUseOwnSunkenBorder ? FSunkenBorder : TxbDockControl::GetSunkenBorder();
}

vcl::TCustomForm* TxbBarDockControl::GetDockForm() {
    // The form holding the dock comes first, then the manager's owner form.
    if (vcl::TCustomForm* form = vcl::GetParentForm(this))
        return form;
    return TxbDockControl::GetDockForm();
}

void TxbBarDockControl::SetDockAlign(TxbBarDockAlign value) {
    if (value == GetDockAlign())
        return;
    // Indexed by TxbBarDockAlign, so dalNone gives the windows dsTop.
    static constexpr TxbBarDockingStyle Styles[] = {dsTop, dsTop, dsBottom, dsLeft, dsRight};
    // The windows are gathered first, before the style changes move anything.
    std::vector<TxbBarControl*> windows;
    for (int32_t r = 0; r < GetRowCount(); ++r)
        for (int32_t i = 0; i < GetRow(r)->GetColCount(); ++i)
            if (TxbBarControl* w = GetRow(r)->GetCol(i)->GetToolbarWindow())
                windows.push_back(w);
    TxbBarManager* manager = GetBarManager();
    const bool locked = manager && manager->GetDockUpdateLocked();
    // The lock keeps each style change and the realignment from laying out the dock in between.
    // ScopeExit restores the previous value.
    if (manager)
        manager->SetDockUpdateLocked(true);
    {
        vcl::ScopeExit unlock([manager, locked]() noexcept {
            if (manager)
                manager->SetDockUpdateLocked(locked);
        });
        for (TxbBarControl* w : windows)
            w->SetDockingStyle(Styles[value]);
        // The align value is cast straight to TAlign, so dalNone..dalRight line up with VCL's
        // alNone, alTop, alBottom, alLeft, alRight.
        SetAlign(vcl::TAlign(value));
    }
    // The windows rebuild only after the lock is lifted, so their layout runs for the new
    // alignment.
    for (TxbBarControl* w : windows)
        w->Rebuild();
    if (vcl::TWinControl* parent = GetParent())
        parent->Invalidate();
}

void TxbBarDockControl::SetColor(vcl::TColor value) {
    const vcl::TColor old = GetColor();
    const bool oldParent = GetParentColor();
    vcl::TCustomControl::SetColor(value);
    // A real change of the colour or of parent colour outside loading and restoring marks the
    // colour as the dock's own. From then on, UpdateColor ignores the manager.
    if ((old != GetColor() || oldParent != GetParentColor()) && !IsLoadingOrRestoring())
        FUseOwnColor = true;
}

void TxbBarDockControl::SetParentColor(bool value) {
    const bool old = GetParentColor();
    vcl::TCustomControl::SetParentColor(value);
    if (old != GetParentColor() && !IsLoadingOrRestoring())
        FUseOwnColor = true;
}

void TxbBarDockControl::SetUseOwnColor(bool value) {
    if (!vcl::SetIfChanged(FUseOwnColor, value))
        return;
    // Turning the own colour off falls back to the manager's colour at once.
    if (!value)
        UpdateColor();
}

void TxbBarDockControl::SetSunkenBorder(bool value) {
    // The comparison uses the effective border, and any set value makes the border the dock's own.
    if (value == GetSunkenBorder())
        return;
    FSunkenBorder = value;
    FUseOwnSunkenBorder = true;
    RefreshFrames();
}

void TxbBarDockControl::SetUseOwnSunkenBorder(bool value) {
    if (value == FUseOwnSunkenBorder)
        return;
    const bool before = GetSunkenBorder();
    // Turning the own border on freezes the current effective value, so nothing changes on screen.
    if (value)
        FSunkenBorder = before;
    FUseOwnSunkenBorder = value;
    // Turning it off refreshes the frames only when the manager's border differs.
    if (!value && GetSunkenBorder() != before)
        RefreshFrames();
}

void TxbBarDockControl::CreateParams(vcl::TCreateParams& params) {
    TxbDockControl::CreateParams(params);
    if (GetComponentState().Contains(vcl::csDesigning))
        params.WindowClassStyle |= win::CS_HREDRAW | win::CS_VREDRAW;
}

void TxbBarDockControl::WndProc(vcl::TMessage& message) {
    TxbDockControl::WndProc(message);
    // Without bars the dock keeps the design minimum across (a line a designer can still catch).
    if (message.Msg != win::WM_SIZE || FSizing || !HandleAllocated() || IsLoadingOrRestoring() || GetRowCount() > 0)
        return;
    // The control's own size follows the window only after this message: ask the window.
    win::HWND handle = GetHandle();
    win::TRect window{}, client{};
    win::GetWindowRect(handle, &window);
    win::GetClientRect(handle, &client);
    const bool vertical = IsVertical();
    const int32_t frame = vertical ? window.Width() - client.Width() : window.Height() - client.Height();
    // For example, a horizontal dock at design time with a 2-pixel frame is kept 5 pixels high.
    const int32_t wanted = DesignMinimumSize() + std::max(frame, 0);
    if ((vertical ? window.Width() : window.Height()) == wanted)
        return;
    // FSizing stops the WM_SIZE that SetWindowPos sends from running this check again.
    FSizing = true;
    win::SetWindowPos(handle, nullptr, 0, 0, vertical ? wanted : window.Width(), vertical ? window.Height() : wanted,
                      win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    FSizing = false;
}

void TxbBarDockControl::Paint() {
    TxbDockControl::Paint();
    // The dotted outline is drawn only at design time, so a designer can see the dock.
    if (!GetComponentState().Contains(vcl::csDesigning))
        return;
    vcl::TCanvas* canvas = GetCanvas();
    canvas->GetPen()->SetStyle(vcl::psDot);
    canvas->GetBrush()->SetStyle(vcl::bsClear);
    const win::TRect r = GetClientRect();
    canvas->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
}

void TxbBarDockControl::WindowCreated() {
    TxbBarManager* manager = GetBarManager();
    if (!manager)
        return;
    // The bars parked while this dock's window was made again come back, the last parked first.
    const std::vector<TxbBar*> parked = manager->TakePendingBars([this](TxbBar* bar) {
        return bar->GetDockedDockControl() == this && bar->GetDockedDockingStyle() != dsNone;
    });
    for (auto it = parked.rbegin(); it != parked.rend(); ++it)
        (*it)->SetVisible(true);
}

void RegisterDockControlTables() {
    // The names follow the order of the TxbBarDockAlign values.
    vcl::RegisterEnumNames<TxbBarDockAlign>({"dalNone", "dalTop", "dalBottom", "dalLeft", "dalRight"});
    vcl::DefineClassProperties<TxbDockControl, vcl::TCustomControl>().Property(
        "AllowDocking", &TxbDockControl::GetAllowDocking, &TxbDockControl::SetAllowDocking);
    using T = TxbBarDockControl;
    // The colour and the border are stored only while they are the dock's own.
    auto ownColor = [](T* dock) { return dock->GetUseOwnColor() && !dock->GetParentColor(); };
    // The default dalTop matches the alTop the placed dock's constructor sets.
    vcl::DefineClassProperties<T, TxbDockControl>()
        .Property("Align", &T::GetDockAlign, &T::SetDockAlign)
        .Default(dalTop)
        .Property("AllowZeroSizeInDesignTime", &T::GetAllowZeroSizeInDesignTime, &T::SetAllowZeroSizeInDesignTime)
        .Property("BarManager", &T::GetBarManager, &T::SetBarManager)
        .Property("Color", &T::GetColor, &T::SetColor, vcl::ColorIdents())
        .Stored(ownColor)
        .Property("ParentColor", &T::GetParentColor, &T::SetParentColor)
        .Stored(ownColor)
        .Property("SunkenBorder", &T::GetSunkenBorder, &T::SetSunkenBorder)
        .Stored(&T::GetUseOwnSunkenBorder)
        .Property("UseOwnColor", &T::GetUseOwnColor, &T::SetUseOwnColor)
        .Property("UseOwnSunkenBorder", &T::GetUseOwnSunkenBorder, &T::SetUseOwnSunkenBorder)
        .Property("BackgroundBitmap", &T::GetBackgroundBitmap, &T::SetBackgroundBitmap);
    // The class is registered by name with a factory that makes a placed dock owned by the given
    // component.
    vcl::RegisterClass(
        "TxbBarDockControl", [](vcl::TComponent* owner) -> vcl::TPersistent* { return new TxbBarDockControl(owner); },
        typeid(TxbBarDockControl));
}

} // namespace bars
