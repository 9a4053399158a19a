// The "LISTBOX" class: a scrolling list of strings (or owner-drawn items) with single, multiple or
// extended selection, item data, sorting and a horizontal extent.
#include "platform/win/gdi/DrawText.h"
#include "platform/win/kernel/MulDiv.h"
#include "platform/win/kernel/SetIfChanged.h"
#include "platform/win/user/ScrollBars.h"
#include "platform/win/user/controls/ControlSupport.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace win::ctl {

namespace {

// One list box window: its items and selection (ListBoxState), and its message handlers. A combo box's
// drop-down list is one too.
class ListBoxWindow final : public CaptureTrackingWindow, public ListBoxState {
public:
    explicit ListBoxWindow(HWND hwnd) : CaptureTrackingWindow(hwnd) {}

protected:
    void OnCreate() override;
    void OnSize() override;
    void OnEnable(bool enabled) override;
    void OnPaint(HDC dc) override;
    void OnSetFocus() override;
    void OnKillFocus() override;
    void OnSetFont(HFONT font, bool redraw) override;
    HFONT OnGetFont() override;
    bool OnKeyDown(WPARAM key) override;
    bool OnChar(WPARAM ch) override;
    bool OnMouseDown(MouseButton button, WPARAM keys, TPoint p) override;
    bool OnDoubleClick(MouseButton button, WPARAM keys, TPoint p) override;
    bool OnMouseMove(WPARAM keys, TPoint p) override;
    bool OnScroll(bool vertical, WPARAM request) override;
    bool OnMouseWheel(int delta, WPARAM keys) override;
    void OnDestroy() override;
    std::optional<LRESULT> OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
};

// The list's state, found as the ListBoxWindow behind the handle; every helper below reads and
// writes the list through this rather than through the window object.
ListBoxState* ListOf(HWND hwnd) {
    return ControlOf<ListBoxWindow>(hwnd);
}

bool ListOwnerDraw(HWND hwnd) {
    return (Style(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}
// Owner-drawn lists without LBS_HASSTRINGS keep no text: the value passed when an item is added
// goes into Data instead, and lookups and searches compare Data.
bool ListHasStrings(HWND hwnd) {
    return !ListOwnerDraw(hwnd) || (Style(hwnd) & LBS_HASSTRINGS);
}
// Either multi-selection style switches the list from the single Cur index to each item's Selected
// flag.
bool ListMulti(HWND hwnd) {
    return (Style(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}
// The comparison is unsigned, so a negative index cast to WPARAM becomes huge and fails as well.
bool ListValid(const ListBoxState* s, WPARAM i) {
    return i < s->Items.size();
}

// Byte-wise case-insensitive comparison; bytes go through uint8_t so high characters don't reach
// tolower as negative values. Only the sign matters: when one string is a prefix of the other, the
// shorter sorts first ("ab" against "abc" gives -1).
int ListCompareNoCase(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = std::tolower(uint8_t(a[i])), cb = std::tolower(uint8_t(b[i]));
        if (ca != cb)
            return ca - cb;
    }
    return int(a.size()) - int(b.size());
}

// The owner's answer to WM_MEASUREITEM for one item (or for all, with a fixed height).
int ListMeasure(HWND hwnd, int index, UINT_PTR data) {
    // itemHeight is seeded with the current ItemHeight, so when there is no notify target or the
    // owner leaves it alone, the default height comes back. The result is at least 1 so later
    // divisions by a height never see zero.
    MEASUREITEMSTRUCT mis;
    mis.CtlType = ODT_LISTBOX;
    mis.CtlID = UINT(ControlId(hwnd));
    mis.itemID = UINT(index);
    mis.itemHeight = UINT(ListOf(hwnd)->ItemHeight);
    mis.itemData = data;
    if (HWND target = NotifyTarget(hwnd))
        SendMessage(target, WM_MEASUREITEM, WPARAM(mis.CtlID), reinterpret_cast<LPARAM>(&mis));
    return std::max(1, int(mis.itemHeight));
}

// Per-item heights apply only with LBS_OWNERDRAWVARIABLE and an index in range; every other case,
// out-of-range indices included, gets the shared ItemHeight.
int ListItemHeight(HWND hwnd, int index) {
    ListBoxState* s = ListOf(hwnd);
    if ((Style(hwnd) & LBS_OWNERDRAWVARIABLE) && index >= 0 && index < int(s->Items.size()))
        return s->Items[size_t(index)].Height;
    return s->ItemHeight;
}

// Items whose whole height fits from Top on.
int ListVisibleCount(HWND hwnd) {
    // Counts items from Top until the next would cross the client bottom. If none fits (the first
    // item is taller than the client, or the list is empty), the client height divided by
    // ItemHeight is used instead: 100 pixels at 16 per item gives 6. The result is never below 1,
    // so page sizes are never zero.
    ListBoxState* s = ListOf(hwnd);
    TRect r;
    GetClientRect(hwnd, &r);
    int y = 0, count = 0;
    for (int i = s->Top; i < int(s->Items.size()); ++i) {
        y += ListItemHeight(hwnd, i);
        if (y > r.Height())
            break;
        ++count;
    }
    if (count == 0 && s->ItemHeight > 0)
        count = std::max(1, int(r.Height()) / s->ItemHeight);
    return std::max(1, count);
}

void ListUpdateScrollBars(HWND hwnd) {
    ListBoxState* s = ListOf(hwnd);
    // ScrollBars holds the bars asked for at creation, so they stay in effect even when the
    // window's own WS_VSCROLL or WS_HSCROLL bits are off.
    const DWORD style = Style(hwnd) | s->ScrollBars;
    if (style & WS_VSCROLL) {
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | ((style & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0);
        si.nMin = 0;
        // The vertical bar counts in items: range 0..count-1, page equal to the visible count,
        // position equal to Top.
        si.nMax = std::max(0, int(s->Items.size()) - 1);
        si.nPage = UINT(ListVisibleCount(hwnd));
        si.nPos = s->Top;
        SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
    }
    if (style & WS_HSCROLL) {
        TRect r;
        GetClientRect(hwnd, &r);
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | ((style & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0);
        si.nMin = 0;
        // The horizontal bar counts in pixels, with a range only when the extent is wider than the
        // client: an extent of 500 in a 200-pixel client gives range 0..499 with page 200, so the
        // position can reach 300.
        si.nMax = s->HorzExtent > r.Width() ? s->HorzExtent - 1 : 0;
        si.nPage = UINT(std::max(1, int(r.Width())));
        si.nPos = s->ScrollX;
        SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
    }
}

void ListSetTop(HWND hwnd, int top) {
    // Clamps a requested top so the last page is full; this is also how other code re-validates
    // Top after deleting items or resizing.
    ListBoxState* s = ListOf(hwnd);
    int count = int(s->Items.size());
    TRect client;
    GetClientRect(hwnd, &client);
    // The last full page: as many items as the client area holds, whatever the top is now.
    int maxTop = std::max(0, count - std::max(1, int(client.Height()) / std::max(1, s->ItemHeight)));
    // With variable heights recompute the last full page from the end.
    if (Style(hwnd) & LBS_OWNERDRAWVARIABLE) {
        TRect r;
        GetClientRect(hwnd, &r);
        int y = 0;
        // Walks back from the end, adding item heights while they still fit, so maxTop is the
        // first item of the tallest run that ends at the last item.
        maxTop = count;
        while (maxTop > 0 && y + ListItemHeight(hwnd, maxTop - 1) <= r.Height())
            y += ListItemHeight(hwnd, --maxTop);
    }
    top = std::clamp(top, 0, std::max(0, maxTop));
    // When SetIfChanged reports no change, nothing is redrawn and the scroll bars are not updated
    // either; callers whose page size may have changed update the bars themselves.
    if (!SetIfChanged(s->Top, top))
        return;
    InvalidateRect(hwnd, nullptr, TRUE);
    ListUpdateScrollBars(hwnd);
}

// Scrolls as little as possible: an item above Top becomes the top, an item below the last visible
// one becomes the last visible one, and an item already in view leaves Top alone; a negative or
// out-of-range index does nothing.
void ListEnsureVisible(HWND hwnd, int index) {
    ListBoxState* s = ListOf(hwnd);
    if (index < 0 || index >= int(s->Items.size()))
        return;
    if (index < s->Top) {
        ListSetTop(hwnd, index);
        return;
    }
    int visible = ListVisibleCount(hwnd);
    if (index >= s->Top + visible) {
        if (Style(hwnd) & LBS_OWNERDRAWVARIABLE) {
            TRect r;
            GetClientRect(hwnd, &r);
            int top = index, y = ListItemHeight(hwnd, index);
            while (top > 0 && y + ListItemHeight(hwnd, top - 1) <= r.Height())
                y += ListItemHeight(hwnd, --top);
            ListSetTop(hwnd, top);
        } else {
            // With Top 0, 6 visible and index 10, the new top is 5, showing items 5 to 10.
            ListSetTop(hwnd, index - visible + 1);
        }
    }
}

// The rectangle's y is measured from Top, so items above Top get negative coordinates. It spans
// the wider of the client width and HorzExtent, shifted left by ScrollX.
TRect ListItemRect(HWND hwnd, int index) {
    ListBoxState* s = ListOf(hwnd);
    TRect r;
    GetClientRect(hwnd, &r);
    int y = 0;
    if (index >= s->Top)
        for (int i = s->Top; i < index; ++i)
            y += ListItemHeight(hwnd, i);
    else
        for (int i = index; i < s->Top; ++i)
            y -= ListItemHeight(hwnd, i);
    return {r.Left - s->ScrollX, y, std::max(int(r.Right), s->HorzExtent) - s->ScrollX,
            y + ListItemHeight(hwnd, index)};
}

// The item under a client point; outside the items: -1.
int ListItemAt(HWND hwnd, TPoint p, bool clampToLast) {
    // With clampToLast, a point above the client answers the item just above Top (or item 0), and
    // a point below the items answers the last item; this lets a drag past either edge pick an
    // item and scroll to it. The loop does not stop at the client bottom, so a point below the
    // client can still hit a real item.
    ListBoxState* s = ListOf(hwnd);
    if (p.Y < 0)
        return clampToLast && !s->Items.empty() ? std::max(0, s->Top - 1) : -1;
    int y = 0;
    for (int i = s->Top; i < int(s->Items.size()); ++i) {
        int h = ListItemHeight(hwnd, i);
        if (p.Y < y + h)
            return i;
        y += h;
    }
    return clampToLast && !s->Items.empty() ? int(s->Items.size()) - 1 : -1;
}

void ListInvalidateItem(HWND hwnd, int index) {
    // Negative indices mean "none", so callers may pass Cur or Caret unchecked.
    if (index < 0)
        return;
    TRect r = ListItemRect(hwnd, index);
    InvalidateRect(hwnd, &r, TRUE);
}

void ListNotify(HWND hwnd, WORD code) {
    // Every notification goes through here, so a list without LBS_NOTIFY sends none of them,
    // LBN_SELCHANGE included.
    if (Style(hwnd) & LBS_NOTIFY)
        NotifyCommand(hwnd, code);
}

void ListSetCaret(HWND hwnd, int index) {
    ListBoxState* s = ListOf(hwnd);
    if (index == s->Caret)
        return;
    // The old and the new caret items are both redrawn so the focus rectangle moves.
    ListInvalidateItem(hwnd, s->Caret);
    s->Caret = index;
    ListInvalidateItem(hwnd, index);
}

// Single selection: select index (-1: none); returns whether it changed.
bool ListSelectSingle(HWND hwnd, int index) {
    // Passing -1 clears the selection; ListEnsureVisible ignores -1. The caret and scrolling are
    // updated even when the selection did not change. Only the return value decides whether
    // callers send LBN_SELCHANGE.
    ListBoxState* s = ListOf(hwnd);
    bool changed = index != s->Cur;
    if (changed) {
        ListInvalidateItem(hwnd, s->Cur);
        s->Cur = index;
        ListInvalidateItem(hwnd, index);
    }
    ListSetCaret(hwnd, index);
    ListEnsureVisible(hwnd, index);
    return changed;
}

bool ListSetSelected(HWND hwnd, int index, bool selected) {
    ListBoxState* s = ListOf(hwnd);
    // Returns true only when the flag really flips, so callers can sum changes into a single
    // LBN_SELCHANGE.
    if (!ListValid(s, WPARAM(index)) || s->Items[size_t(index)].Selected == selected)
        return false;
    s->Items[size_t(index)].Selected = selected;
    ListInvalidateItem(hwnd, index);
    return true;
}

// Extended selection: exactly the range a..b selected.
bool ListSelectRange(HWND hwnd, int a, int b) {
    // Every item outside the range is cleared, so the range replaces the whole selection; a and b
    // may come in either order. Each call touches every item.
    ListBoxState* s = ListOf(hwnd);
    bool changed = false;
    int lo = std::min(a, b), hi = std::max(a, b);
    for (int i = 0; i < int(s->Items.size()); ++i)
        changed |= ListSetSelected(hwnd, i, i >= lo && i <= hi);
    return changed;
}

int ListInsert(HWND hwnd, int index, LPARAM lParam) {
    // lParam is a text pointer for string lists (null gives an empty string) and the item's data
    // otherwise.
    ListBoxState* s = ListOf(hwnd);
    ListBoxItem item;
    if (ListHasStrings(hwnd))
        item.Text = lParam ? reinterpret_cast<const char*>(lParam) : "";
    else
        item.Data = lParam;
    int count = int(s->Items.size());
    // An index out of range, such as the -1 of LB_ADDSTRING, appends.
    if (index < 0 || index > count)
        index = count;
    // In a sorted string list the requested index is ignored. The new item goes after every item
    // that compares less or equal, so equal strings keep the order they were added in.
    if ((Style(hwnd) & LBS_SORT) && ListHasStrings(hwnd)) {
        index = 0;
        while (index < count && ListCompareNoCase(s->Items[size_t(index)].Text, item.Text) <= 0)
            ++index;
    }
    if (Style(hwnd) & LBS_OWNERDRAWVARIABLE) {
        // Measured at the final index, with the item's data, or 0 for string lists.
        item.Height = ListMeasure(hwnd, index, UINT_PTR(ListHasStrings(hwnd) ? 0 : lParam));
    }
    s->Items.insert(s->Items.begin() + index, item);
    // Indices at or after the insertion point move down by one so they keep naming the same items;
    // -1 stays -1 because the index is never negative here.
    if (s->Cur >= index)
        ++s->Cur;
    if (s->Caret >= index && s->Caret >= 0 && count > 0)
        ++s->Caret;
    if (s->Anchor >= index)
        ++s->Anchor;
    // LBS_NOREDRAW only suppresses the repaint; the scroll bars are still updated.
    if (!(Style(hwnd) & LBS_NOREDRAW))
        InvalidateRect(hwnd, nullptr, TRUE);
    ListUpdateScrollBars(hwnd);
    return index;
}

void ListSendDelete(HWND hwnd, int index) {
    // The owner hears of every owner-drawn item going, but of a plain item only when it carries
    // nonzero Data. The index must be valid.
    ListBoxState* s = ListOf(hwnd);
    if (!ListOwnerDraw(hwnd) && s->Items[size_t(index)].Data == 0)
        return;
    DELETEITEMSTRUCT dis;
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = UINT(ControlId(hwnd));
    dis.itemID = UINT(index);
    dis.hwndItem = hwnd;
    dis.itemData = UINT_PTR(s->Items[size_t(index)].Data);
    if (HWND target = NotifyTarget(hwnd))
        SendMessage(target, WM_DELETEITEM, WPARAM(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
}

// The owner is told before the item is erased, so it still sees the item's data and index. A
// stored index naming the removed item becomes -1, and later ones move up by one. ListSetTop then
// re-clamps Top against the shorter list. Returns the number of items left.
LRESULT ListDelete(HWND hwnd, WPARAM index) {
    ListBoxState* s = ListOf(hwnd);
    if (!ListValid(s, index))
        return LB_ERR;
    int i = int(index);
    ListSendDelete(hwnd, i);
    s->Items.erase(s->Items.begin() + i);
    auto shift = [i](int& v) {
        if (v == i)
            v = -1;
        else if (v > i)
            --v;
    };
    shift(s->Cur);
    shift(s->Caret);
    shift(s->Anchor);
    ListSetTop(hwnd, s->Top);
    InvalidateRect(hwnd, nullptr, TRUE);
    ListUpdateScrollBars(hwnd);
    return LRESULT(s->Items.size());
}

void ListReset(HWND hwnd) {
    // Deletions are reported from the last item back, as OnDestroy does.
    ListBoxState* s = ListOf(hwnd);
    for (int i = int(s->Items.size()) - 1; i >= 0; --i)
        ListSendDelete(hwnd, i);
    s->Items.clear();
    s->Cur = s->Caret = s->Anchor = -1;
    s->Top = 0;
    s->ScrollX = 0;
    InvalidateRect(hwnd, nullptr, TRUE);
    ListUpdateScrollBars(hwnd);
}

LRESULT ListFind(HWND hwnd, WPARAM startAfter, LPARAM text, bool exact) {
    // Searches start after startAfter and wrap around. With 5 items and startAfter 3 the order is
    // 4, 0, 1, 2, 3. A negative or out-of-range startAfter starts at item 0.
    ListBoxState* s = ListOf(hwnd);
    int count = int(s->Items.size());
    if (count == 0)
        return LB_ERR;
    int start = (int(intptr_t(startAfter)) < 0 || int(startAfter) >= count) ? -1 : int(startAfter);
    for (int k = 1; k <= count; ++k) {
        int i = (start + k) % count;
        const ListBoxItem& item = s->Items[size_t(i)];
        // Lists without strings match Data against lParam exactly.
        if (!ListHasStrings(hwnd)) {
            if (item.Data == text)
                return i;
            continue;
        }
        std::string want = text ? reinterpret_cast<const char*>(text) : "";
        // The prefix match is case-insensitive; an empty or null text matches the first item
        // checked.
        if (exact ? ListCompareNoCase(item.Text, want) == 0
                  : (item.Text.size() >= want.size() &&
                     ListCompareNoCase(item.Text.substr(0, want.size()), want) == 0))
            return i;
    }
    return LB_ERR;
}

// The next tab stop after x pixels from the text's start.
int ListNextTabStop(const ListBoxState* s, int x, int charWidth) {
    // Tab stops are in dialog units, where 4 units are one average character width; each converted
    // stop is at least 1 pixel. With no stops, the spacing defaults to 32 units, which is 64
    // pixels at a character width of 8.
    auto px = [charWidth](int du) { return std::max(1, MulDiv(du, charWidth, 4)); };
    int last = 0, gap = px(32);
    for (size_t i = 0; i < s->TabStops.size(); ++i) {
        const int stop = px(s->TabStops[i]);
        if (stop > x)
            return stop;
        gap = std::max(1, s->TabStops.size() == 1 ? stop : stop - last);
        last = stop;
    }
    // Past the last stop, stops repeat at the last interval, or at the only stop's own distance
    // when there is one. With a character width of 8 and stops {16, 40}, the stops are at 32 and
    // 80 pixels. For x = 100 the gap is 48, giving 80 + (20/48 + 1) * 48 = 128.
    return last + ((x - last) / gap + 1) * gap;
}

// A line with tabs: each piece drawn where the tab before it leads.
void ListDrawTabbedText(HWND hwnd, HDC dc, const std::string& text, const TRect& box, UINT format) {
    // Each piece is drawn from box.Left plus the current x to the right edge. A piece starting
    // past the edge is skipped, but it is still measured so later stops stay right.
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    const int charWidth = std::max<int>(1, tm.tmAveCharWidth);
    int x = 0;
    size_t from = 0;
    for (;;) {
        const size_t tab = std::min(text.find('\t', from), text.size());
        TRect piece{box.Left + x, box.Top, box.Right, box.Bottom};
        if (piece.Left < piece.Right)
            DrawText(dc, text.c_str() + from, int(tab - from), &piece, format);
        if (tab == text.size())
            return;
        SIZE size{};
        GetTextExtentPoint32(dc, text.c_str() + from, int(tab - from), &size);
        x = ListNextTabStop(ListOf(hwnd), x + size.cx, charWidth);
        from = tab + 1;
    }
}

// Owner-drawn items are left entirely to the owner through WM_DRAWITEM, always with
// ODA_DRAWENTIRE. Plain items are painted here over the background ListPaint already filled.
void ListDrawItem(HWND hwnd, HDC dc, int index, const TRect& r) {
    ListBoxState* s = ListOf(hwnd);
    const ListBoxItem& item = s->Items[size_t(index)];
    // Multi-selection lists read the item's flag; single lists compare with Cur. The focus state
    // needs both window focus and the caret on this item.
    bool selected = ListMulti(hwnd) ? item.Selected : index == s->Cur;
    bool focus = s->Focused && index == s->Caret;
    if (ListOwnerDraw(hwnd)) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_LISTBOX;
        dis.CtlID = UINT(ControlId(hwnd));
        dis.itemID = UINT(index);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) |
                        (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
        dis.hwndItem = hwnd;
        dis.hDC = dc;
        dis.rcItem = r;
        dis.itemData = UINT_PTR(item.Data);
        if (HWND target = NotifyTarget(hwnd))
            SendMessage(target, WM_DRAWITEM, WPARAM(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
        return;
    }
    if (selected) {
        FillSys(dc, r, COLOR_HIGHLIGHT);
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    }
    SetBkMode(dc, TRANSPARENT);
    // The text sits 2 pixels in from the item's left; DT_NOPREFIX keeps '&' literal.
    TRect tr{r.Left + 2, r.Top, r.Right, r.Bottom};
    const UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    if (Style(hwnd) & LBS_USETABSTOPS)
        ListDrawTabbedText(hwnd, dc, item.Text, tr, format);
    else
        DrawText(dc, item.Text.c_str(), int(item.Text.size()), &tr, format);
    if (focus) {
        TRect fr = r;
        DrawFocusRect(dc, &fr);
    }
}

void ListPaint(HWND hwnd, HDC dc) {
    ListBoxState* s = ListOf(hwnd);
    TRect client;
    GetClientRect(hwnd, &client);
    // The background brush comes from ParentColorBrush for WM_CTLCOLORLISTBOX, with COLOR_WINDOW
    // also passed.
    HBRUSH brush = ParentColorBrush(hwnd, WM_CTLCOLORLISTBOX, dc, COLOR_WINDOW);
    FillRect(dc, &client, brush);
    HGDIOBJ old = SelectObject(dc, ControlFont(s->Font));
    for (int i = s->Top; i < int(s->Items.size()); ++i) {
        TRect r = ListItemRect(hwnd, i);
        // Drawing stops at the first item starting below the client.
        if (r.Top >= client.Bottom)
            break;
        ListDrawItem(hwnd, dc, i, r);
    }
    // An empty focused list still shows where the focus is.
    if (s->Items.empty() && s->Focused) {
        TRect fr{client.Left, client.Top, client.Right, client.Top + s->ItemHeight};
        DrawFocusRect(dc, &fr);
    }
    SelectObject(dc, old);
}

// A click or a drag over index with the given modifier keys.
void ListMouseSelect(HWND hwnd, int index, bool shift, bool ctrl, bool down) {
    // down is true for a button press and false while dragging. A negative index, meaning no item
    // under the point, does nothing.
    ListBoxState* s = ListOf(hwnd);
    if (index < 0)
        return;
    DWORD style = Style(hwnd);
    bool changed = false;
    // LBS_NOSEL only moves the caret and sends no selection notification.
    if (style & LBS_NOSEL) {
        ListSetCaret(hwnd, index);
        return;
    }
    if (style & LBS_EXTENDEDSEL) {
        // A press without Shift sets the anchor. A Ctrl press enters add mode, whose value is the
        // opposite of the clicked item's state, and dragging then applies that same value to each
        // item passed over. Shift keeps the old anchor, so with anchor 2, a Shift-click on 5
        // selects exactly 2 to 5.
        if (down && !shift) {
            s->Anchor = index;
            s->AddMode = ctrl;
            s->AddValue = ctrl ? !s->Items[size_t(index)].Selected : true;
        }
        if (s->AddMode) {
            changed = ListSetSelected(hwnd, index, s->AddValue);
        } else {
            changed = ListSelectRange(hwnd, s->Anchor < 0 ? index : s->Anchor, index);
        }
        ListSetCaret(hwnd, index);
        ListEnsureVisible(hwnd, index);
    } else if (style & LBS_MULTIPLESEL) {
        // Multiple selection toggles only on the press; ListMouseSelect is not reached while
        // dragging in this style.
        if (down)
            changed = ListSetSelected(hwnd, index, !s->Items[size_t(index)].Selected);
        ListSetCaret(hwnd, index);
    } else {
        changed = ListSelectSingle(hwnd, index);
    }
    if (changed)
        ListNotify(hwnd, LBN_SELCHANGE);
}

void ListKey(HWND hwnd, int key) {
    ListBoxState* s = ListOf(hwnd);
    int count = int(s->Items.size());
    if (count == 0)
        return;
    // Movement starts from the caret in multi-selection lists and from Cur otherwise, falling back
    // to the caret and then to item 0.
    int from = ListMulti(hwnd) ? s->Caret : s->Cur;
    if (from < 0)
        from = s->Caret >= 0 ? s->Caret : 0;
    // A page keeps one item of overlap: 6 visible items page by 5.
    int page = std::max(1, ListVisibleCount(hwnd) - 1);
    int to;
    switch (key) {
    case VK_UP:
        to = from - 1;
        break;
    case VK_DOWN:
        // With nothing current yet, Down lands on item 0 rather than item 1.
        to = (ListMulti(hwnd) ? s->Caret : s->Cur) < 0 ? 0 : from + 1;
        break;
    case VK_PRIOR:
        to = from - page;
        break;
    case VK_NEXT:
        to = from + page;
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = count - 1;
        break;
    case VK_SPACE:
        // Space toggles the caret item only in LBS_MULTIPLESEL lists; in every other style it does
        // nothing.
        if (Style(hwnd) & LBS_MULTIPLESEL) {
            int c = std::max(0, s->Caret);
            if (ListSetSelected(hwnd, c, !s->Items[size_t(c)].Selected))
                ListNotify(hwnd, LBN_SELCHANGE);
        }
        return;
    default:
        return;
    }
    to = std::clamp(to, 0, count - 1);
    DWORD style = Style(hwnd);
    // In LBS_MULTIPLESEL lists keys move only the caret; Space above is what selects.
    if (style & LBS_MULTIPLESEL) {
        ListSetCaret(hwnd, to);
        ListEnsureVisible(hwnd, to);
        return;
    }
    if (style & LBS_EXTENDEDSEL) {
        // Without Shift the anchor follows the caret, so the range is just the new item; with
        // Shift the range grows from the kept anchor. Keys always leave add mode.
        bool shift = KeyDown(VK_SHIFT);
        if (!shift)
            s->Anchor = to;
        s->AddMode = false;
        bool changed = ListSelectRange(hwnd, s->Anchor < 0 ? to : s->Anchor, to);
        ListSetCaret(hwnd, to);
        ListEnsureVisible(hwnd, to);
        if (changed)
            ListNotify(hwnd, LBN_SELCHANGE);
        return;
    }
    if (ListSelectSingle(hwnd, to))
        ListNotify(hwnd, LBN_SELCHANGE);
}

// Typing a character selects the next item starting with it.
void ListCharSearch(HWND hwnd, WPARAM ch) {
    // Each search is a prefix search for the single typed character, starting after the current
    // item and wrapping, so repeated presses cycle through the items that begin with it.
    // Characters below 32 and lists without strings are ignored.
    ListBoxState* s = ListOf(hwnd);
    if (!ListHasStrings(hwnd) || ch < 32)
        return;
    char text[2] = {char(ch), 0};
    LRESULT found = ListFind(hwnd, WPARAM(intptr_t(ListMulti(hwnd) ? s->Caret : s->Cur)),
                             reinterpret_cast<LPARAM>(text), false);
    if (found == LB_ERR)
        return;
    if (ListMulti(hwnd)) {
        ListSetCaret(hwnd, int(found));
        ListEnsureVisible(hwnd, int(found));
    } else if (ListSelectSingle(hwnd, int(found))) {
        ListNotify(hwnd, LBN_SELCHANGE);
    }
}

void ListScroll(HWND hwnd, bool vertical, WPARAM request) {
    ListBoxState* s = ListOf(hwnd);
    if (vertical) {
        int top = s->Top;
        // Vertical scrolling counts in items: a line is 1 and a page is the visible count. When
        // ScrollRequestTarget returns true, its result still goes through ListSetTop's clamp.
        if (ScrollRequestTarget(request, top, 1, ListVisibleCount(hwnd), int(s->Items.size()), &top))
            ListSetTop(hwnd, top);
        return;
    }
    TRect r;
    GetClientRect(hwnd, &r);
    int x = s->ScrollX;
    // Horizontal scrolling counts in pixels: a line is 8 and a page is the client width. The
    // position is clamped so the extent's right end can reach the client's right edge and go no
    // further.
    if (!ScrollRequestTarget(request, x, 8, int(r.Width()), s->HorzExtent, &x))
        return;
    x = std::clamp(x, 0, std::max(0, s->HorzExtent - int(r.Width())));
    if (x != s->ScrollX) {
        s->ScrollX = x;
        InvalidateRect(hwnd, nullptr, TRUE);
        ListUpdateScrollBars(hwnd);
    }
}

void ListInitHeight(HWND hwnd) {
    ListBoxState* s = ListOf(hwnd);
    // The shared height starts as the line height of the control's font. A fixed owner-drawn list
    // then asks its owner once, and ListMeasure seeds that request with this font height, so the
    // order matters.
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, ControlFont(s->Font));
    s->ItemHeight = LineHeight(dc);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    if (Style(hwnd) & LBS_OWNERDRAWFIXED)
        s->ItemHeight = ListMeasure(hwnd, 0, 0);
}

// ---- Messages -------------------------------------------------------------------------------------------

void ListBoxWindow::OnCreate() {
    // The creation scroll bars are recorded before anything else, and the height is set before the
    // bars, whose page size depends on it.
    ScrollBars = Style(FWnd) & (WS_VSCROLL | WS_HSCROLL);
    ListInitHeight(FWnd);
    ListUpdateScrollBars(FWnd);
}

void ListBoxWindow::OnSize() {
    // A new size changes the last full page, so Top is re-clamped. The bars are updated separately
    // because ListSetTop skips them when Top stays the same.
    ListSetTop(FWnd, Top);
    ListUpdateScrollBars(FWnd);
}

void ListBoxWindow::OnEnable(bool enabled) {
    // Text colors and ODS_DISABLED depend on the enabled state, so everything is redrawn.
    InvalidateRect(FWnd, nullptr, TRUE);
}

void ListBoxWindow::OnPaint(HDC dc) {
    ListPaint(FWnd, dc);
}

void ListBoxWindow::OnSetFocus() {
    Focused = true;
    // Only the caret item is redrawn, or item 0 when there is no caret; for an empty list that is
    // where ListPaint draws its focus rectangle.
    ListInvalidateItem(FWnd, std::max(0, Caret));
    ListNotify(FWnd, LBN_SETFOCUS);
}

void ListBoxWindow::OnKillFocus() {
    Focused = false;
    InvalidateRect(FWnd, nullptr, TRUE);
    ListNotify(FWnd, LBN_KILLFOCUS);
}

void ListBoxWindow::OnSetFont(HFONT font, bool redraw) {
    // The height is recomputed from the new font; per-item heights of variable owner-drawn lists
    // stay as they were.
    Font = font;
    ListInitHeight(FWnd);
    ListUpdateScrollBars(FWnd);
    if (redraw)
        InvalidateRect(FWnd, nullptr, TRUE);
}

HFONT ListBoxWindow::OnGetFont() {
    return Font;
}

bool ListBoxWindow::OnKeyDown(WPARAM key) {
    // Returns true for every key, including the ones ListKey ignores.
    ListKey(FWnd, int(key));
    return true;
}

bool ListBoxWindow::OnChar(WPARAM ch) {
    ListCharSearch(FWnd, ch);
    return true;
}

bool ListBoxWindow::OnMouseDown(MouseButton button, WPARAM keys, TPoint p) {
    if (button != MouseButton::Left)
        return false;
    // The owner may destroy the list in its answer to the focus or the selection changing, and this
    // object goes with the window: only the handle is looked at after each notification.
    const HWND hwnd = FWnd;
    if (GetFocus() != hwnd) {
        SetFocus(hwnd);
        if (!IsWindow(hwnd))
            return true;
    }
    // A click below the last item gives -1, which ListMouseSelect ignores, so the selection stays.
    int index = ListItemAt(hwnd, p, false);
    ListMouseSelect(hwnd, index, (keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0, true);
    if (IsWindow(hwnd))
        BeginTracking();
    return true;
}

bool ListBoxWindow::OnDoubleClick(MouseButton button, WPARAM keys, TPoint p) {
    if (button != MouseButton::Left)
        return false;
    // Double-clicks report LBN_DBLCLK only over an item, and only with LBS_NOTIFY.
    if (ListItemAt(FWnd, p, false) >= 0)
        ListNotify(FWnd, LBN_DBLCLK);
    return true;
}

bool ListBoxWindow::OnMouseMove(WPARAM keys, TPoint p) {
    // Dragging moves the selection, except where each click toggles an item.
    if (Tracking && (keys & MK_LBUTTON) && !(Style(FWnd) & LBS_MULTIPLESEL))
        ListMouseSelect(FWnd, ListItemAt(FWnd, p, true), true, false, false);
    return true;
}

bool ListBoxWindow::OnScroll(bool vertical, WPARAM request) {
    ListScroll(FWnd, vertical, request);
    return true;
}

bool ListBoxWindow::OnMouseWheel(int delta, WPARAM keys) {
    // Three items per wheel notch. The division is integral, so a delta smaller than one notch
    // scrolls nothing, and a positive delta moves Top up.
    ListSetTop(FWnd, Top - 3 * (delta / WHEEL_DELTA));
    return true;
}

void ListBoxWindow::OnDestroy() {
    // The owner of owner-drawn items hears of each one going.
    for (int i = int(Items.size()) - 1; i >= 0; --i)
        ListSendDelete(FWnd, i);
}

std::optional<LRESULT> ListBoxWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case LB_ADDSTRING:
        return ListInsert(FWnd, -1, lParam);
    case LB_INSERTSTRING:
        return ListInsert(FWnd, int(intptr_t(wParam)), lParam);
    case LB_DELETESTRING:
        return ListDelete(FWnd, wParam);
    case LB_RESETCONTENT:
        ListReset(FWnd);
        return 0;
    case LB_GETCOUNT:
        return LRESULT(Items.size());
    // The caller's buffer receives the text with its terminating zero, that is size + 1 bytes; the
    // return value excludes the terminator. Lists without strings copy the Data value instead.
    case LB_GETTEXT: {
        if (!ListValid(this, wParam) || !lParam)
            return LB_ERR;
        const ListBoxItem& item = Items[wParam];
        if (!ListHasStrings(FWnd)) {
            std::memcpy(reinterpret_cast<void*>(lParam), &item.Data, sizeof(item.Data));
            return sizeof(item.Data);
        }
        std::memcpy(reinterpret_cast<char*>(lParam), item.Text.c_str(), item.Text.size() + 1);
        return LRESULT(item.Text.size());
    }
    case LB_GETTEXTLEN: {
        if (!ListValid(this, wParam))
            return LB_ERR;
        // For lists without strings the length is the size of the stored data value.
        return ListHasStrings(FWnd) ? LRESULT(Items[wParam].Text.size()) : LRESULT(sizeof(LPARAM));
    }
    case LB_GETITEMDATA: {
        return ListValid(this, wParam) ? Items[wParam].Data : LB_ERR;
    }
    case LB_SETITEMDATA: {
        if (!ListValid(this, wParam))
            return LB_ERR;
        Items[wParam].Data = lParam;
        return LB_OKAY;
    }
    case LB_SETCURSEL: {
        // Only for single-selection lists. -1 clears and succeeds; any other out-of-range index
        // also clears, but fails. No LBN_SELCHANGE is sent.
        if (ListMulti(FWnd))
            return LB_ERR;
        int index = int(intptr_t(wParam));
        if (index < 0 || index >= int(Items.size())) {
            ListSelectSingle(FWnd, -1);
            return index == -1 ? LB_OKAY : LB_ERR;
        }
        ListSelectSingle(FWnd, index);
        return index;
    }
    case LB_GETCURSEL: {
        // Multi-selection lists answer with the caret index.
        return ListMulti(FWnd) ? Caret : Cur;
    }
    case LB_SETSEL: {
        // lParam -1: every item.
        if (!ListMulti(FWnd))
            return LB_ERR;
        int index = int(lParam);
        if (index == -1) {
            for (int i = 0; i < int(Items.size()); ++i)
                ListSetSelected(FWnd, i, wParam != 0);
            return LB_OKAY;
        }
        if (!ListValid(this, WPARAM(index)))
            return LB_ERR;
        ListSetSelected(FWnd, index, wParam != 0);
        return LB_OKAY;
    }
    case LB_GETSEL: {
        if (!ListValid(this, wParam))
            return LB_ERR;
        // Single lists answer whether the item is Cur.
        return ListMulti(FWnd) ? Items[wParam].Selected : int(wParam) == Cur;
    }
    case LB_GETSELCOUNT: {
        if (!ListMulti(FWnd))
            return LB_ERR;
        return std::count_if(Items.begin(), Items.end(), [](const ListBoxItem& i) { return i.Selected; });
    }
    case LB_GETSELITEMS: {
        if (!ListMulti(FWnd))
            return LB_ERR;
        // wParam is the capacity of the output array. With a null array, indices are only counted,
        // up to that capacity.
        auto* out = reinterpret_cast<int*>(lParam);
        int n = 0;
        for (int i = 0; i < int(Items.size()) && n < int(wParam); ++i)
            if (Items[size_t(i)].Selected) {
                if (out)
                    out[n] = i;
                ++n;
            }
        return n;
    }
    case LB_GETTOPINDEX:
        return Top;
    case LB_SETTOPINDEX:
        // Index 0 is accepted for an empty list; ListSetTop may still lower the top to the last
        // full page.
        if (!ListValid(ListOf(FWnd), wParam) && wParam != 0)
            return LB_ERR;
        ListSetTop(FWnd, int(wParam));
        return LB_OKAY;
    case LB_GETCARETINDEX:
        return Caret;
    case LB_SETCARETINDEX:
        if (!ListValid(ListOf(FWnd), wParam))
            return LB_ERR;
        ListSetCaret(FWnd, int(wParam));
        ListEnsureVisible(FWnd, int(wParam));
        return LB_OKAY;
    case LB_GETANCHORINDEX:
        return Anchor;
    case LB_SETANCHORINDEX:
        // The anchor is stored without a range check.
        Anchor = int(wParam);
        return LB_OKAY;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return ListFind(FWnd, wParam, lParam, msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        LRESULT found = ListFind(FWnd, wParam, lParam, false);
        // Multi-selection lists only get the found index back; nothing is selected.
        if (found != LB_ERR && !ListMulti(FWnd))
            ListSelectSingle(FWnd, int(found));
        return found;
    }
    case LB_SETTABSTOPS: {
        const int count = int(intptr_t(wParam));
        // A count of 0 clears the stops, which brings back the default spacing.
        if (count < 0 || (count > 0 && !lParam))
            return FALSE;
        const auto* stops = reinterpret_cast<const int32_t*>(lParam);
        TabStops.assign(stops, stops + count);
        InvalidateRect(FWnd, nullptr, TRUE);
        return TRUE;
    }
    case LB_GETHORIZONTALEXTENT:
        return HorzExtent;
    case LB_SETHORIZONTALEXTENT: {
        HorzExtent = int(wParam);
        TRect r;
        GetClientRect(FWnd, &r);
        // A smaller extent may leave ScrollX past the new limit, so it is re-clamped before the
        // bar is updated.
        ScrollX = std::clamp(ScrollX, 0, std::max(0, HorzExtent - int(r.Width())));
        ListUpdateScrollBars(FWnd);
        InvalidateRect(FWnd, nullptr, TRUE);
        return 0;
    }
    case LB_GETITEMRECT: {
        // An empty list still answers for index 0, with a rectangle of the shared item height.
        if ((!ListValid(this, wParam) && !(wParam == 0 && Items.empty())) || !lParam)
            return LB_ERR;
        *reinterpret_cast<TRect*>(lParam) = ListItemRect(FWnd, int(wParam));
        return LB_OKAY;
    }
    case LB_GETITEMHEIGHT:
        return ListItemHeight(FWnd, int(wParam));
    case LB_SETITEMHEIGHT: {
        // The height is the low word of lParam, clamped to 1..255. It sets one item's height in
        // variable owner-drawn lists and the shared height otherwise.
        int h = std::clamp(int(LOWORD(WPARAM(lParam))), 1, 255);
        if (Style(FWnd) & LBS_OWNERDRAWVARIABLE) {
            if (!ListValid(this, wParam))
                return LB_ERR;
            Items[wParam].Height = h;
        } else {
            ItemHeight = h;
        }
        InvalidateRect(FWnd, nullptr, TRUE);
        ListUpdateScrollBars(FWnd);
        return LB_OKAY;
    }
    case LB_ITEMFROMPOINT: {
        // Low word: the nearest item; high word: 1 when the point is outside the client area.
        TPoint p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        TRect r;
        GetClientRect(FWnd, &r);
        int index = ListItemAt(FWnd, p, true);
        // A point inside the client but below the last item also counts as outside; max(0) turns
        // the -1 of an empty list into 0.
        bool outside = !win::Contains(r, p) || ListItemAt(FWnd, p, false) < 0;
        return MAKELRESULT(std::max(0, index), outside ? 1 : 0);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

ListBoxState* ListBoxStateOf(HWND hwnd) {
    // Gives other code access to a list's state by its handle.
    return ListOf(hwnd);
}

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return ControlProc<ListBoxWindow>(hwnd, msg, wParam, lParam);
}

void RegisterListBoxClass() {
    // CS_DBLCLKS lets the window receive the double-click messages that OnDoubleClick handles.
    RegisterControlClass(WC_LISTBOX, WithContextMenu<ListBoxProc>, CS_DBLCLKS);
}

} // namespace win::ctl
