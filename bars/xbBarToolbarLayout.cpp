// How a toolbar window sizes itself and places its links: the measures of each item, the single row of a
// docked bar, the wrapped rows of a floating or multi-line bar (breaking at group boundaries where it can),
// the end mark, the size questions of the dock layout and the sizing loop, and the group separators.
#include "bars/xbBarToolbar.h"

#include "bars/xbBarItem.h"
#include "bars/xbBarItemControl.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarPainter.h"
#include "bars/xbBars.h"
#include "bars/xbDockControl.h"
#include "platform/win/kernel/MulDiv.h"

#include <algorithm>
#include <vector>

namespace bars {

namespace {

bool IsVerticalStyle(TxbBarDockingStyle style) { return style == dsLeft || style == dsRight; }

// The link's control, made when the window has none yet (size questions come before the window handle).
TxbBarItemControl* EnsureControl(TxbBarItemLink* link) {
    // Returns whatever GetControl gives after the attempt to create one; every caller skips a link
    // whose control is still null.
    if (!link->GetControl())
        link->CreateControl();
    return link->GetControl();
}

// Keeps the links' recent-item count for a scope and puts it back at its end.
class TRecentCountKeeper {
public:
    // Captures the count when constructed. MinLength and MaxLength set the count to -1 or 1 while
    // they measure, and the destructor restores it, so a size question leaves the shown links as
    // it found them.
    explicit TRecentCountKeeper(TxbBarItemLinks* links) : FLinks(links), FCount(links->GetRecentItemCount()) {}
    ~TRecentCountKeeper() {
        if (FLinks->GetRecentItemCount() != FCount)
            FLinks->SetRecentItemCount(FCount);
    }
    TRecentCountKeeper(const TRecentCountKeeper&) = delete;
    TRecentCountKeeper& operator=(const TRecentCountKeeper&) = delete;

private:
    TxbBarItemLinks* FLinks;
    int32_t FCount;
};

// Calls the setter only when the count actually changes.
void SetRecentCount(TxbBarItemLinks* links, int32_t count) {
    if (links->GetRecentItemCount() != count)
        links->SetRecentItemCount(count);
}

// The rectangle of an item length long and thickness thick that starts at along: in a multi-row window in
// the row cross from the top (from the right of a vertical one), else centred across the bar.
win::TRect ItemRectAt(int32_t along, int32_t length, int32_t thickness, int32_t cross, bool multi, bool vertical,
                      int32_t clientWidth, int32_t barThickness) {
    // For a horizontal multi-row window with along 10, length 20, thickness 22 and cross 30, the
    // result is {10, 30, 30, 52}. In a vertical one with clientWidth 100 and cross 0, the first
    // column is {78, along, 100, along + length}, so columns fill from the right edge. A single
    // row of bar thickness 26 puts a 22-thick item at offset 2.
    if (multi && !vertical)
        return {along, cross, along + length, cross + thickness};
    if (multi)
        return {clientWidth - cross - thickness, along, clientWidth - cross, along + length};
    const int32_t centred = (barThickness - thickness) / 2;
    if (vertical)
        return {centred, along, centred + thickness, along + length};
    return {along, centred, along + length, centred + thickness};
}

} // namespace

// ---- Measures --------------------------------------------------------------------------------------------------

bool TxbBarControl::IsLastLink(TxbBarItemControl* control) {
    // False when there are no links, no control or no visible items. Otherwise it compares the
    // control's link with the last visible item.
    TxbBarItemLinks* links = GetItemLinks();
    if (!links || !control || links->GetVisibleItemCount() == 0)
        return false;
    return links->GetVisibleItem(links->GetVisibleItemCount() - 1) == control->GetLink();
}

TxbBarItemAlign TxbBarControl::EffectiveAlign(TxbBarItemControl* control) {
    // Only the last visible link keeps its own alignment. Every other link is laid out as left
    // aligned, so a centred, right or client alignment takes effect only at the bar's end.
    return IsLastLink(control) ? control->GetAlign() : iaLeft;
}

// A client-aligned last link replaces its extent along the row with its client-align size. In a
// vertical bar that is the client-align width when the bar rotates, else the client-align height.
// Vertical bars build the pair height first and horizontal bars width first, so the first value
// always runs along the row.
TxbBarControl::TItemMeasure TxbBarControl::MeasureItem(TxbBarItemControl* control, bool vertical) {
    const bool client = EffectiveAlign(control) == iaClient;
    int32_t rowHeight = control->GetHeight();
    int32_t rowWidth = control->GetWidth();
    if (client && vertical)
        rowHeight = FBar && FBar->GetRotateWhenVertical() ? control->GetClientAlignWidth()
                                                           : control->GetClientAlignHeight();
    if (client && !vertical)
        rowWidth = control->GetClientAlignWidth();
    return vertical ? TItemMeasure{rowHeight, rowWidth} : TItemMeasure{rowWidth, rowHeight};
}

bool TxbBarControl::HasMark() { return HasMarkFor(FDockingStyle); }

// The style argument is not used. The mark shows only when the bar's ShowMark is on and either
// FTruncated is set (ArrangeFor sets it) or the painter supports quick customizing and the bar
// allows it.
bool TxbBarControl::HasMarkFor(TxbBarDockingStyle) {
    if (!FBar || !FBar->GetShowMark())
        return false;
    const TxbBarItemControlPainter* painter = GetPainter();
    return FTruncated || (painter && painter->SupportsQuickCustomizing() && FBar->GetAllowQuickCustomizing());
}

bool TxbBarControl::AllowsMultipleRows() { return MultiRowFor(FDockingStyle); }

// A floating bar (dsNone) always wraps; a docked bar wraps only when its MultiLine is on.
bool TxbBarControl::MultiRowFor(TxbBarDockingStyle style) {
    return style == dsNone || (FBar && FBar->GetMultiLine());
}

// ---- Layout ----------------------------------------------------------------------------------------------------

void TxbBarControl::ArrangeItemLinks() {
    // Arranges for the current docking style at the window's present client size.
    const win::TRect client = GetClientRect();
    ArrangeFor(FDockingStyle, client.Right - client.Left, client.Bottom - client.Top);
}

// Links with an empty rect were not placed and are skipped. Horizontally, a 22-high item in a
// 30-thick row moves down by 4. Vertically, with Right 100, thickness 30 and width 22, the
// column's left edge is 70 and the item becomes 74..96.
void TxbBarControl::CenterRow(int32_t first, int32_t last, int32_t thickness, bool vertical) {
    TxbBarItemLinks* links = GetItemLinks();
    for (int32_t i = first; i <= last; ++i) {
        TxbBarItemLink* link = links->GetShownItem(i);
        win::TRect& r = link->ItemRect;
        if (r.Right <= r.Left && r.Bottom <= r.Top)
            continue;
        if (vertical) {
            // Columns grow leftwards from the right edge: the column's left edge lies thickness left of the
            // item's right edge, which sits on the column's right edge.
            const int32_t width = r.Right - r.Left;
            const int32_t columnLeft = r.Right - thickness;
            r.Left = columnLeft + (thickness - width) / 2;
            r.Right = r.Left + width;
        } else {
            const int32_t shift = (thickness - (r.Bottom - r.Top)) / 2;
            r.Top += shift;
            r.Bottom += shift;
        }
        // Overwrites the running value that ArrangeFor stored, so each placed link in the row gets
        // the row's final thickness.
        link->RowThickness = thickness;
    }
}

// An item aligned other than left: centred or moved to the row's end, or (client) stretched to it.
void TxbBarControl::AlignInRow(TxbBarItemControl* control, TxbBarItemAlign align, win::TRect& r, int32_t available,
                               bool multi, bool vertical) {
    // References into r, so the shift or stretch below edits the rectangle in place.
    int32_t& start = vertical ? r.Top : r.Left;
    int32_t& end = vertical ? r.Bottom : r.Right;
    // In wrapped rows the caption buttons keep their room at the row's end while the link still fits
    // before them.
    int32_t limit = available;
    // With available 400, a caption-button area of 50 and an item ending at 320, the limit becomes
    // 350 and a right-aligned item moves by 30. An item that would overlap the area leaves the
    // limit at available.
    if (multi && MDIAreaLength(vertical) > 0 && end + MDIAreaLength(vertical) <= available)
        limit -= MDIAreaLength(vertical);
    if (align == iaCenter || align == iaRight) {
        const int32_t shift = align == iaCenter ? (limit - end) / 2 : limit - end;
        start += shift;
        end += shift;
    } else {
        // Any alignment other than centre or right, client in practice, is stretched to the limit
        // but never made shorter than its client-align width.
        end = std::max(limit, start + control->GetClientAlignWidth());
    }
}

void TxbBarControl::ArrangeFor(TxbBarDockingStyle style, int32_t clientWidth, int32_t clientHeight) {
    TxbBarItemLinks* links = GetItemLinks();
    if (!links)
        return;
    for (int32_t i = 0; i < links->GetCount(); ++i) {
        // All links are reset, not only the shown ones, so links left unplaced keep empty rects.
        // CenterRow and PlaceSeparators read an empty rect as "not placed".
        links->GetItem(i)->ItemRect = {};
        links->GetItem(i)->RowThickness = 0;
    }
    const bool vertical = IsVerticalStyle(style);
    const bool multi = MultiRowFor(style);
    const bool docked = style != dsNone;
    const bool mark = HasMarkFor(style);
    const int32_t clientLength = vertical ? clientHeight : clientWidth;
    const int32_t barThickness = vertical ? clientWidth : clientHeight;
    int32_t available = clientLength;
    // A single row reserves room for the mark whenever the mark is shown; wrapped rows reserve it
    // only when docked.
    if (multi ? docked && mark : mark)
        available -= ToolbarMarkSize;
    // Only a single row reserves the caption-button area up front. Wrapped rows make room for it
    // per item in AlignInRow.
    if (!multi)
        available -= MDIAreaLength(vertical);

    // position is the offset along the current row, cross is the offset of the current row,
    // rowFirst is the shown index that opened the row, and lastPlaced is the latest placed index.
    int32_t position = 0, cross = 0, rowThickness = 0, rowFirst = 0;
    int32_t lastPlaced = -1;
    const int32_t count = links->GetShownItemCount();
    for (int32_t i = 0; i < count; ++i) {
        TxbBarItemLink* link = links->GetShownItem(i);
        TxbBarItemControl* control = EnsureControl(link);
        if (!control)
            continue;
        control->SetEndsRow(false);
        const TItemMeasure m = MeasureItem(control, vertical);
        // A group-begin link gets a separator only when the row already holds a link, so no row
        // starts with a gap.
        const bool rowHasLinks = lastPlaced >= rowFirst && lastPlaced >= 0;
        int32_t separator = link->GetBeginGroup() && rowHasLinks ? GetSeparatorSize() : 0;
        // A row breaks when the item would overflow after something is already placed, or, in a
        // wrapped bar, when CalcWrappedSize marked the control to start a row.
        const bool breakRow = rowHasLinks && ((position > 0 && position + separator + m.Length > available) ||
                                              (multi && control->GetStartsRow()));
        if (breakRow) {
            // A single row stops placing here. The remaining links keep empty rects.
            if (!multi)
                break;
            links->GetShownItem(lastPlaced)->GetControl()->SetEndsRow(true);
            CenterRow(rowFirst, lastPlaced, rowThickness, vertical);
            // The breaking link's separator becomes the gap between rows and is then dropped from
            // the link itself. A 22-thick row with a 6-pixel separator puts the next row 28
            // further across.
            cross += rowThickness + separator;
            position = 0;
            separator = 0;
            rowThickness = 0;
            rowFirst = i;
        }
        win::TRect r = ItemRectAt(position + separator, m.Length, m.Thickness, cross, multi, vertical, clientWidth,
                                  barThickness);
        const TxbBarItemAlign align = EffectiveAlign(control);
        // Only the last visible link can reach this branch. position jumps to available, so any
        // later link would break the row. A following shown link means links are cut off, which
        // sets FTruncated.
        if (align != iaLeft) {
            AlignInRow(control, align, r, available, multi, vertical);
            position = available;
            if (i != count - 1)
                FTruncated = true;
        } else {
            position += separator + m.Length;
        }
        link->ItemRect = r;
        // This stores the row's thickness before this link. CenterRow later overwrites it for
        // wrapped rows; a single row keeps it as stored.
        link->RowThickness = rowThickness;
        rowThickness = std::max(rowThickness, m.Thickness);
        lastPlaced = i;
    }
    // The final row is closed the same way. A single row is not centred because ItemRectAt already
    // centred each item across the bar.
    if (lastPlaced >= 0) {
        links->GetShownItem(lastPlaced)->GetControl()->SetEndsRow(true);
        if (multi)
            CenterRow(rowFirst, lastPlaced, rowThickness, vertical);
    }
    // Separators come last because they depend on the final rects and row thicknesses.
    PlaceSeparators(style, clientWidth, clientHeight);
}

void TxbBarControl::GetItemDrawRect(TxbBarItemControl* control, win::TRect& rect) {
    GetItemDrawRect(control, IsVertical(), rect);
}

// The item rect is widened across to its row's thickness and stays centred on the item. A 22-high
// item in a 30-thick row gets Top moved up by 4 and Bottom set to Top + 30.
void TxbBarControl::GetItemDrawRect(TxbBarItemControl* control, bool vertical, win::TRect& rect) {
    rect = GetItemRect(control);
    if (!control || !control->GetLink())
        return;
    const int32_t thickness = control->GetLink()->RowThickness;
    if (vertical) {
        const int32_t own = rect.Right - rect.Left;
        if (thickness > own) {
            rect.Left -= (thickness - own) / 2;
            rect.Right = rect.Left + thickness;
        }
    } else {
        const int32_t own = rect.Bottom - rect.Top;
        if (thickness > own) {
            rect.Top -= (thickness - own) / 2;
            rect.Bottom = rect.Top + thickness;
        }
    }
}

void TxbBarControl::PlaceSeparators(TxbBarDockingStyle style, int32_t clientWidth, int32_t clientHeight) {
    TxbBarItemLinks* links = GetItemLinks();
    const bool vertical = IsVerticalStyle(style);
    // The mark's room is left free only on docked bars, matching ArrangeFor.
    const int32_t markRoom = style != dsNone && HasMarkFor(style) ? ToolbarMarkSize : 0;
    const int32_t size = GetSeparatorSize();
    for (int32_t i = 0; i < links->GetShownItemCount(); ++i) {
        TxbBarItemLink* link = links->GetShownItem(i);
        TxbBarItemControl* control = link->GetControl();
        if (!control)
            continue;
        const win::TRect& own = link->ItemRect;
        // A link that begins no group, or was not placed, gets an empty separator rect, which
        // clears any earlier one.
        if (!link->GetBeginGroup() || (own.Right <= own.Left && own.Bottom <= own.Top)) {
            control->SetSeparatorRect({});
            continue;
        }
        win::TRect r;
        GetItemDrawRect(control, vertical, r);
        win::TRect separator;
        // A horizontal link that opens a lower row gets a full-width line above it. A vertical
        // link below the top gets a line above it. Any other horizontal link gets a bar to its
        // left. A vertical link at the top of a column gets a full-height bar to its right, which
        // is the gap toward the previous column.
        if (!vertical && r.Left == 0 && r.Top > 0)
            separator = {0, r.Top - size, clientWidth - markRoom, r.Top};
        else if (vertical && r.Top > 0)
            separator = {r.Left, r.Top - size, r.Right, r.Top};
        else if (!vertical)
            separator = {r.Left - size, r.Top, r.Left, r.Bottom};
        else
            separator = {r.Right, 0, r.Right + size, clientHeight - markRoom};
        control->SetSeparatorRect(separator);
    }
}

// ---- Wrapping --------------------------------------------------------------------------------------------------

void TxbBarControl::CalcWrappedSize(TxbBarDockingStyle style, bool countMark, int32_t maxLength, win::TSize& size) {
    TxbBarItemLinks* links = GetItemLinks();
    if (!links)
        return;
    const bool vertical = IsVerticalStyle(style);
    int32_t& sizeLength = vertical ? size.cy : size.cx;
    int32_t& sizeThickness = vertical ? size.cx : size.cy;
    // The row limit is never less than the length the size already has. The mark's room comes off
    // only when countMark is set.
    int32_t limit = std::max(maxLength, sizeLength);
    if (countMark && HasMarkFor(style))
        limit -= ToolbarMarkSize;

    const int32_t count = links->GetShownItemCount();
    // widest is the longest finished row, finished is the thickness of finished rows plus the gaps
    // between them, and cleanBreak records whether the last break fell at a group start.
    int32_t rowLength = 0, rowThickness = 0, widest = 0, finished = 0;
    // The last link of this row that begins a group, and the row as it was before it.
    int32_t groupStart = -1, lengthBeforeGroup = 0, thicknessBeforeGroup = 0;
    // backtracking is set while the loop revisits a group's first link after walking back.
    bool backtracking = false, cleanBreak = true, rowEmpty = true;
    for (int32_t i = 0; i < count; ++i) {
        TxbBarItemLink* link = links->GetShownItem(i);
        TxbBarItemControl* control = EnsureControl(link);
        if (!control)
            continue;
        const TItemMeasure m = MeasureItem(control, vertical);
        const bool beginsGroup = link->GetBeginGroup();
        const int32_t separator = beginsGroup && !rowEmpty ? GetSeparatorSize() : 0;
        // A break also happens on a revisited group start (backtracking), and at the next group
        // start after a break that split a group.
        const bool breakHere =
            !rowEmpty && (rowLength + separator + m.Length > limit || backtracking || (beginsGroup && !cleanBreak));
        if (breakHere) {
            // A link that begins a group is its own group start: the break before it is already clean.
            if (groupStart >= 0 && groupStart < i && !backtracking && !beginsGroup) {
                // The whole group moves to the next row: walk back to its first link and break there.
                for (int32_t j = groupStart; j < i; ++j)
                    if (TxbBarItemControl* c = links->GetShownItem(j)->GetControl())
                        c->SetStartsRow(false);
                rowLength = lengthBeforeGroup;
                rowThickness = thicknessBeforeGroup;
                i = groupStart - 1;
                groupStart = -1;
                backtracking = true;
                continue;
            }
            // A break at a group start is clean; one inside a group makes the next group start a new row.
            cleanBreak = beginsGroup;
            backtracking = false;
            widest = std::max(widest, rowLength);
            // The separator of the link that breaks becomes the gap between rows, which matches
            // the cross step in ArrangeFor.
            finished += rowThickness + separator;
            control->SetStartsRow(true);
            rowLength = m.Length;
            rowThickness = m.Thickness;
            groupStart = -1;
            continue;
        }
        // Clears a StartsRow flag left over from an earlier pass at another length.
        control->SetStartsRow(false);
        // Only a group start that is not first in its row is remembered as a place to break.
        if (beginsGroup && !rowEmpty) {
            groupStart = i;
            lengthBeforeGroup = rowLength;
            thicknessBeforeGroup = rowThickness;
        }
        rowLength += separator + m.Length;
        rowThickness = std::max(rowThickness, m.Thickness);
        rowEmpty = false;
    }
    // With no shown links the given thickness is kept.
    if (count > 0)
        sizeThickness = finished + rowThickness;
    // The caption buttons join the last row when they fit there, else they take a row of their own.
    if (const int32_t mdiArea = MDIAreaLength(vertical); mdiArea > 0) {
        if (rowLength + mdiArea <= limit)
            rowLength += mdiArea;
        else
            sizeThickness += vertical ? FMDIButtonWidth : FMDIButtonHeight;
    }
    widest = std::max(widest, rowLength);
    // The length grows to the widest row but never shrinks below the size passed in.
    sizeLength = std::max(sizeLength, widest);
}

// ---- Size questions --------------------------------------------------------------------------------------------

int32_t TxbBarControl::MinLength(TxbBarDockingStyle style, bool alongHeight) {
    TxbBarItemLinks* links = GetItemLinks();
    TxbBarManager* manager = GetBarManager();
    const bool vertical = IsVerticalStyle(style);
    const bool alongRow = alongHeight == vertical;
    // The size of an empty bar is one manager button, or 0 without a manager.
    const int32_t empty = manager ? (alongHeight ? manager->GetButtonHeight() : manager->GetButtonWidth()) : 0;
    int32_t result = 0;
    if (!links)
        return empty;
    // Across the rows, or for any wrapping bar, the minimum is the largest single item, because a
    // wrapped bar can hold one item per row.
    if (!alongRow || MultiRowFor(style)) {
        // The widest item across the rows.
        TRecentCountKeeper keep(links);
        SetRecentCount(links, -1);
        if (links->GetVisibleItemCount() == 0)
            result = empty;
        for (int32_t i = 0; i < links->GetVisibleItemCount(); ++i)
            if (TxbBarItemControl* control = EnsureControl(links->GetVisibleItem(i))) {
                const TItemMeasure m = MeasureItem(control, vertical);
                result = std::max(result, alongRow ? m.Length : m.Thickness);
            }
    } else {
        // The row shrinks to the most recently used link.
        TRecentCountKeeper keep(links);
        // Along a single row the bar can shrink to one recent link, so only the first shown link
        // is measured.
        SetRecentCount(links, 1);
        TxbBarItemLink* first = links->GetShownItem(0);
        TxbBarItemControl* control = first ? EnsureControl(first) : nullptr;
        result = control ? MeasureItem(control, vertical).Length : empty;
    }
    if (style != dsNone && alongRow && HasMarkFor(style))
        result += ToolbarMarkSize;
    // The caption buttons of a main menu bar stay beside the row.
    if (alongRow && !MultiRowFor(style))
        result += MDIAreaLength(vertical);
    // int32_t(alongRow) is 0 or 1, so only the length along the row is kept at least as long as
    // the caption-button area.
    return std::max(result, MDIAreaLength(vertical) * int32_t(alongRow));
}

int32_t TxbBarControl::MaxLength(TxbBarDockingStyle style, bool alongHeight) {
    TxbBarItemLinks* links = GetItemLinks();
    const bool vertical = IsVerticalStyle(style);
    const bool alongRow = alongHeight == vertical;
    const int32_t minimum = MinLength(style, alongHeight);
    if (!links)
        return minimum;
    int32_t result = 0;
    TRecentCountKeeper keep(links);
    // All visible links are measured, whatever the recent count was.
    SetRecentCount(links, -1);
    for (int32_t i = 0; i < links->GetVisibleItemCount(); ++i) {
        TxbBarItemLink* link = links->GetVisibleItem(i);
        TxbBarItemControl* control = EnsureControl(link);
        if (!control)
            continue;
        const TItemMeasure m = MeasureItem(control, vertical);
        const int32_t extent = alongRow ? m.Length : m.Thickness;
        // Along the row, or across a wrapping bar, the items are laid end to end. Each link that
        // begins a group adds a separator, the first link too. Across a single row only the
        // thickest item counts.
        if (alongRow || MultiRowFor(style))
            result += (link->GetBeginGroup() ? GetSeparatorSize() : 0) + extent;
        else
            result = std::max(result, extent);
    }
    // This reduces to a docked bar, asked along its row, with the mark shown.
    if ((alongRow || MultiRowFor(style)) && style != dsNone && alongRow && HasMarkFor(style))
        result += ToolbarMarkSize;
    if (alongRow)
        result += MDIAreaLength(vertical);
    // The maximum never falls below the minimum.
    return std::max(minimum, result);
}

int32_t TxbBarControl::GetMinWidth(TxbBarDockingStyle style) { return MinLength(style, false); }
int32_t TxbBarControl::GetMinHeight(TxbBarDockingStyle style) { return MinLength(style, true); }
int32_t TxbBarControl::GetMaxWidth(TxbBarDockingStyle style) { return MaxLength(style, false); }
int32_t TxbBarControl::GetMaxHeight(TxbBarDockingStyle style) { return MaxLength(style, true); }

win::TSize TxbBarControl::CalcSizeByWidth(TxbBarDockingStyle style, int32_t width) {
    return CalcSizeByLength(style, width, true);
}

win::TSize TxbBarControl::CalcSizeByHeight(TxbBarDockingStyle style, int32_t height) {
    return CalcSizeByLength(style, height, false);
}

// The size of a multi-row window asked across its rows (a width of a vertical bar, a height of a horizontal
// one): start from one long row and shorten it while the other side stays within the asked length and the
// row length still changes.
win::TSize TxbBarControl::CalcSizeAcrossRows(TxbBarDockingStyle style, int32_t length, bool byWidth) {
    // Start from the single longest row, whose across size is the smallest.
    const int32_t longest = byWidth ? GetMaxHeight(style) : GetMaxWidth(style);
    win::TSize size = CalcSizeByLength(style, longest, !byWidth);
    for (;;) {
        const int32_t current = byWidth ? size.cy : size.cx;
        // Each pass asks for one pixel less along the row. It stops once the rows would reach the
        // asked across length, or when the bar cannot get shorter, that is, when the next length
        // comes back equal to the current one.
        if (current <= 1)
            break;
        const win::TSize next = CalcSizeByLength(style, current - 1, !byWidth);
        const int32_t nextAcross = byWidth ? next.cx : next.cy;
        const int32_t nextLength = byWidth ? next.cy : next.cx;
        if (nextAcross >= length || nextLength == current)
            break;
        size = next;
    }
    // The wrapping flags belong to the size chosen.
    CalcSizeByLength(style, byWidth ? size.cy : size.cx, !byWidth);
    return size;
}

// The length of the shown links in one row, separators included, and their thickness.
int32_t TxbBarControl::MeasureRow(bool vertical, int32_t& thickness) {
    TxbBarItemLinks* links = GetItemLinks();
    int32_t row = 0;
    thickness = 0;
    for (int32_t i = 0; i < links->GetShownItemCount(); ++i) {
        TxbBarItemLink* link = links->GetShownItem(i);
        TxbBarItemControl* control = EnsureControl(link);
        if (!control)
            continue;
        const TItemMeasure m = MeasureItem(control, vertical);
        // Every link that begins a group adds a separator, the first link too.
        row += (link->GetBeginGroup() ? GetSeparatorSize() : 0) + m.Length;
        thickness = std::max(thickness, m.Thickness);
    }
    return row;
}

// As many of the most recently used links as fit in room; all of them when every one does.
void TxbBarControl::ShowRecentItemsWithin(int32_t room, bool vertical) {
    TxbBarItemLinks* links = GetItemLinks();
    // At least one recent link stays shown even when it alone exceeds the room. With room 100 and
    // rows of 60 for two links and 110 for three, two are shown.
    int32_t fitting = 1;
    const int32_t visible = links->GetVisibleItemCount();
    for (int32_t n = 2; n <= visible; ++n) {
        SetRecentCount(links, n);
        int32_t thickness = 0;
        if (MeasureRow(vertical, thickness) > room)
            break;
        fitting = n;
    }
    // -1 stands for "all links" when every visible one fits.
    SetRecentCount(links, fitting >= visible ? -1 : fitting);
}

win::TSize TxbBarControl::CalcSizeByLength(TxbBarDockingStyle style, int32_t length, bool byWidth) {
    TxbBarItemLinks* links = GetItemLinks();
    if (!links)
        return {0, 0};
    // Starts with all visible links shown. Only the single-row branch below may reduce them again.
    SetRecentCount(links, -1);
    const bool vertical = IsVerticalStyle(style);
    // The question is asked along the rows (a width of a horizontal bar) or across them.
    const bool alongRow = byWidth != vertical;
    // The minimum sizes are the starting point, which the branches below replace or grow.
    win::TSize size{GetMinWidth(style), GetMinHeight(style)};
    if (MultiRowFor(style)) {
        if (alongRow) {
            // The mark's room is counted only when docked, matching ArrangeFor.
            CalcWrappedSize(style, style != dsNone, length, size);
        } else {
            size = CalcSizeAcrossRows(style, length, byWidth);
        }
        // The links are arranged at the answered size, so the rects and wrap flags match it.
        ArrangeFor(style, size.cx, size.cy);
        return size;
    }
    if (!alongRow) {
        // A single row asked across: its thickness by its full length.
        if (byWidth)
            size.cy = GetMaxHeight(style);
        else
            size.cx = GetMaxWidth(style);
        ArrangeFor(style, size.cx, size.cy);
        return size;
    }
    const bool mark = HasMarkFor(style);
    int32_t& sizeLength = byWidth ? size.cx : size.cy;
    int32_t& sizeThickness = byWidth ? size.cy : size.cx;
    const int32_t mdiArea = MDIAreaLength(vertical);
    // The room left for links is the asked length, or the minimum when that is longer, less the
    // mark and the caption buttons.
    const int32_t room = std::max(length, sizeLength) - (mark ? ToolbarMarkSize : 0) - mdiArea;
    TxbBarManager* manager = GetBarManager();
    // The recent-item shrinking is skipped while designing, so every link stays visible.
    if (links->UsesRecentItems() && !(manager && manager->GetDesigning()))
        ShowRecentItemsWithin(room, vertical);
    int32_t thickness = 0;
    const int32_t row = MeasureRow(vertical, thickness);
    // The returned length is what the row really needs, which can differ from the asked length.
    sizeLength = row + (mark ? ToolbarMarkSize : 0) + mdiArea;
    if (links->GetShownItemCount() > 0)
        sizeThickness = thickness;
    if (mdiArea > 0)
        sizeThickness = std::max(sizeThickness, vertical ? FMDIButtonWidth : FMDIButtonHeight);
    ArrangeFor(style, size.cx, size.cy);
    return size;
}

win::TSize TxbBarControl::CalcSizeForStyle(TxbBarDockingStyle style) {
    TxbBarItemLinks* links = GetItemLinks();
    if (!FBar || !links)
        return {0, 0};
    // The CalcSize calls below change the recent count; it is restored before returning.
    const int32_t recentCount = links->GetRecentItemCount();
    win::TSize size{0, 0};
    const int32_t ncWidth = FBar->GetNonClientWidth(style);
    const int32_t ncHeight = FBar->GetNonClientHeight(style);
    // The bar's own dock control is used when its style matches, else the bars' dock control for
    // that style.
    TxbDockControl* dock = FDockControl && FDockControl->GetDockingStyle() == style
                               ? FDockControl
                               : (FBar->GetBars() ? FBar->GetBars()->GetDockControl(style) : nullptr);
    const win::TRect dockClient = dock ? dock->GetClientRect() : win::TRect{};
    // A whole-row bar takes the dock's full client length. Its non-client part is subtracted
    // before the question, and the full length is the answer.
    const bool wholeRow = FBar->GetWholeRow() && dock;
    if (style == dsNone) {
        size = CalcSizeByWidth(style, FBar->GetFloatClientWidth());
        size.cx += ncWidth;
        size.cy += ncHeight;
    } else if (IsVerticalStyle(style)) {
        const int32_t height = wholeRow ? dockClient.Bottom - dockClient.Top - ncHeight : GetMaxHeight(style);
        size = CalcSizeByHeight(style, height);
        size.cx += ncWidth;
        size.cy = wholeRow ? dockClient.Bottom - dockClient.Top : size.cy + ncHeight;
    } else {
        const int32_t width = wholeRow ? dockClient.Right - dockClient.Left - ncWidth : GetMaxWidth(style);
        size = CalcSizeByWidth(style, width);
        size.cx = wholeRow ? dockClient.Right - dockClient.Left : size.cx + ncWidth;
        size.cy += ncHeight;
    }
    SetRecentCount(links, recentCount);
    // The calls above arranged the links for the asked style, so they are arranged again for the
    // current one.
    ArrangeItemLinks();
    return size;
}

win::TPoint TxbBarControl::GetDragCursorOffset(TxbBarDockingStyle style) {
    TxbBars* bars = FBar ? FBar->GetBars() : nullptr;
    // While this bar is being dragged in the style the drag started in, the press offset is used
    // unchanged.
    if (bars && bars->GetMovingBarControl() == this && style == FDragStartStyle)
        return FDragPressOffset;
    const win::TSize size = CalcSizeForStyle(style);
    // The press offset is scaled to the new size. A press at X 30 on a 120-wide bar becomes 15 on
    // a 60-wide one. An axis with zero pressed size gives 0.
    auto scale = [](int32_t value, int32_t numerator, int32_t denominator) {
        return denominator > 0 ? win::MulDiv(value, numerator, denominator) : 0;
    };
    return {scale(size.cx, FDragPressOffset.X, FDragPressSize.cx),
            scale(size.cy, FDragPressOffset.Y, FDragPressSize.cy)};
}

} // namespace bars
