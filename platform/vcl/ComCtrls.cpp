/*
 * Wraps five Windows common controls as class-library controls: the list view (with its columns
 * and items), the status bar (with its panels), the progress bar, the track bar and the up-down.
 * Each control keeps its properties in fields, so it can be set up before a window exists. Setters
 * that change a creation style call RecreateWnd; the others send a message when a handle exists,
 * and CreateWnd pushes the stored fields to a new window. The list view's window mirrors its item
 * collection row for row, and each native item's lParam points back at its TListItem.
 * Notifications arrive in each control's Dispatch as CN_ messages and become the class library's
 * events.
 */
#include "platform/vcl/ComCtrls.h"

#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Scope.h"
#include "platform/win/user/User.h"

#include <algorithm>
#include <cctype>

namespace vcl {

namespace {

// Check box states of list view items are state images 1 (clear) and 2 (checked).
constexpr win::UINT ComCtrlsUnchecked = win::INDEXTOSTATEIMAGEMASK(1);
constexpr win::UINT ComCtrlsChecked = win::INDEXTOSTATEIMAGEMASK(2);

// Only right and centre are mapped; left, and any other value, gives LVCFMT_LEFT.
int ComCtrlsFormat(TAlignment a) {
    return a == taRightJustify ? win::LVCFMT_RIGHT : a == taCenter ? win::LVCFMT_CENTER : win::LVCFMT_LEFT;
}

// Lets the C-style sort callback reach the std::function comparer and the caller's data.
// CustomSort passes a pointer to one of these in the sort message's WPARAM.
struct ComCtrlsSortContext {
    const TLVCompare* Compare;
    int32_t Data;
};

// LVM_SORTITEMS passes the two rows' lParam values, which InsertNative set to TListItem pointers.
// A negative result puts a first, zero means equal, and a positive result puts b first.
int ComCtrlsSortProc(win::LPARAM a, win::LPARAM b, win::LPARAM context) {
    auto* c = reinterpret_cast<ComCtrlsSortContext*>(context);
    return (*c->Compare)(reinterpret_cast<TListItem*>(a), reinterpret_cast<TListItem*>(b), c->Data);
}

// Case-insensitive, byte by byte. "abc" against "ABD" returns 'c' - 'd' = -1. When one string is a
// prefix of the other, the shorter sorts first: "ab" against "abc" returns 2 - 3 = -1.
int32_t ComCtrlsCompareText(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = std::tolower(uint8_t(a[i])), cb = std::tolower(uint8_t(b[i]));
        if (ca != cb)
            return ca - cb;
    }
    return int32_t(a.size()) - int32_t(b.size());
}

// Makes a wrapper's window with its font.
template <class F> void ComCtrlsCreateWnd(TWinControl* control, F&& baseCreateWnd) {
    RegisterButtonClass();
    baseCreateWnd();
    win::HWND h = control->GetHandle();
    // The font is sent only after the base CreateWnd, because the handle exists only then. An
    // lParam of 0 asks for no immediate redraw.
    win::SendMessage(h, win::WM_SETFONT, reinterpret_cast<win::WPARAM>(control->GetFont()->GetHandle()), 0);
}

} // namespace

// ---- TListColumn ---------------------------------------------------------------------------------------

TListColumn::TListColumn(TCollection* collection) : TCollectionItem(collection) {}

// A column finds its view through its collection. The result is null when the collection is not a
// TListColumns or has no owner view.
TCustomListView* TListColumn::ListView() const {
    auto* columns = dynamic_cast<TListColumns*>(GetCollection());
    return columns ? columns->GetOwnerView() : nullptr;
}

void TListColumn::SetCaption(const std::string& value) {
    if (SetIfChanged(FCaption, value))
        Changed(false);
}

// While the window exists, the width is read from it, so a column the user resized by dragging
// reports its real width; otherwise the stored FWidth is returned.
int32_t TListColumn::GetWidth() const {
    TCustomListView* view = ListView();
    if (view && view->HandleAllocated() && GetIndex() >= 0)
        return int32_t(
            win::SendMessage(view->GetHandle(), win::LVM_GETCOLUMNWIDTH, win::WPARAM(GetIndex()), 0));
    return FWidth;
}

// The value is not compared before storing. FWidth can equal the new value while the window's
// column, resized by dragging, does not, and Changed still sends the width to UpdateColumn.
void TListColumn::SetWidth(int32_t value) {
    FWidth = value;
    Changed(false);
}

void TListColumn::SetAlignment(TAlignment value) {
    if (SetIfChanged(FAlignment, value))
        Changed(false);
}

void TListColumn::SetImageIndex(int32_t value) {
    if (SetIfChanged(FImageIndex, value))
        Changed(false);
}

// The width is copied through GetWidth, so a source column whose window exists passes on its live
// width. A source of any other type goes to the base Assign.
void TListColumn::Assign(TPersistent* source) {
    auto* c = dynamic_cast<TListColumn*>(source);
    if (!c) {
        TCollectionItem::Assign(source);
        return;
    }
    FCaption = c->FCaption;
    FWidth = c->GetWidth();
    FAlignment = c->FAlignment;
    FImageIndex = c->FImageIndex;
    Changed(false);
}

TListColumns::TListColumns(TCustomListView* owner)
    : TCollection(CollectionItemClassOf<TListColumn>(), owner), FView(owner) {
    SetPropName("Columns");
}

// A null item means the whole collection changed, so every column is rebuilt; otherwise only that
// column's caption, width, alignment and image are resent. Without a view there is nothing to
// update.
void TListColumns::Update(TCollectionItem* item) {
    if (!FView)
        return;
    if (item)
        FView->UpdateColumn(item->GetIndex());
    else
        FView->UpdateColumns();
}

// ---- TListItem -----------------------------------------------------------------------------------------

TListItem::TListItem(TListItems* owner) : FOwner(owner), FSubItems(std::make_unique<TStringList>()) {
    // Any change to the sub-item list is written to the window's columns at once, through
    // PushSubItems.
    FSubItems->SetOnChange([this](TObject*) { PushSubItems(); });
}

TListItem::~TListItem() {
    // FSubItems outlives this destructor body, so its handler is cleared first; nothing the list
    // does while it is destroyed can reach this item.
    FSubItems->SetOnChange(nullptr);
}

// The item's collection's owner is the view. The result is null for an item with no collection.
TCustomListView* TListItem::GetListView() const {
    return FOwner ? FOwner->FOwner : nullptr;
}

// Returns -1 when the item belongs to no collection or is not found in it. IndexOf usually answers
// from the stored hint.
int32_t TListItem::GetIndex() const {
    return FOwner ? FOwner->IndexOf(this) : -1;
}

// With a window, the control's state under the mask must equal an exact value. For the check box,
// that value is state image 2, so image 1 (clear) or no image reads false. For a single bit such
// as LVIS_SELECTED, the result is true only when that bit is set. Without a window, FState gives
// the same answers.
bool TListItem::State(win::UINT mask) const {
    TCustomListView* view = GetListView();
    if (view && view->HandleAllocated() && GetIndex() >= 0)
        return win::SendMessage(view->GetHandle(), win::LVM_GETITEMSTATE, win::WPARAM(GetIndex()), mask) ==
               win::LRESULT(mask == win::LVIS_STATEIMAGEMASK ? ComCtrlsChecked : mask);
    if (mask == win::LVIS_STATEIMAGEMASK)
        return (FState & mask) == ComCtrlsChecked;
    return (FState & mask) != 0;
}

// With a window, only the control is changed and FState is left as it was; DestroyWnd copies the
// window's state back into FState. Without a window, only the masked bits change. For example, if
// FState holds LVIS_SELECTED | LVIS_FOCUSED, then SetState(LVIS_SELECTED, 0) leaves only
// LVIS_FOCUSED.
void TListItem::SetState(win::UINT mask, win::UINT value) {
    TCustomListView* view = GetListView();
    if (view && view->HandleAllocated() && GetIndex() >= 0) {
        win::LVITEM item;
        item.stateMask = mask;
        item.state = value;
        win::SendMessage(view->GetHandle(), win::LVM_SETITEMSTATE, win::WPARAM(GetIndex()),
                         reinterpret_cast<win::LPARAM>(&item));
        return;
    }
    FState = (FState & ~mask) | (value & mask);
}

bool TListItem::GetSelected() const {
    return State(win::LVIS_SELECTED);
}
void TListItem::SetSelected(bool value) {
    SetState(win::LVIS_SELECTED, value ? win::LVIS_SELECTED : 0);
}
bool TListItem::GetFocused() const {
    return State(win::LVIS_FOCUSED);
}
void TListItem::SetFocused(bool value) {
    SetState(win::LVIS_FOCUSED, value ? win::LVIS_FOCUSED : 0);
}
bool TListItem::GetChecked() const {
    return State(win::LVIS_STATEIMAGEMASK);
}
// Clearing writes state image 1 rather than zero, so the check box stays visible but empty.
void TListItem::SetChecked(bool value) {
    SetState(win::LVIS_STATEIMAGEMASK, value ? ComCtrlsChecked : ComCtrlsUnchecked);
}

// FCaption is stored first and the window is told only when a handle and a row exist. Sub-item 0
// is the caption. The text is copied because pszText needs a writable buffer.
void TListItem::SetCaption(const std::string& value) {
    if (!SetIfChanged(FCaption, value))
        return;
    TCustomListView* view = GetListView();
    if (view && view->HandleAllocated() && GetIndex() >= 0) {
        win::LVITEM item;
        item.iSubItem = 0;
        std::string text = value;
        item.pszText = text.data();
        win::SendMessage(view->GetHandle(), win::LVM_SETITEMTEXT, win::WPARAM(GetIndex()),
                         reinterpret_cast<win::LPARAM>(&item));
    }
}

// The image is stored, and with a window it is set on the item's row through LVM_SETITEM with only
// LVIF_IMAGE in the mask.
void TListItem::SetImageIndex(int32_t value) {
    if (!SetIfChanged(FImageIndex, value))
        return;
    TCustomListView* view = GetListView();
    if (view && view->HandleAllocated() && GetIndex() >= 0) {
        win::LVITEM item;
        item.mask = win::LVIF_IMAGE;
        item.iItem = GetIndex();
        item.iImage = value;
        win::SendMessage(view->GetHandle(), win::LVM_SETITEM, 0, reinterpret_cast<win::LPARAM>(&item));
    }
}

// Writes every sub-item column, including the blank ones. With 4 columns and 1 sub-item, it makes
// max(3, 1) = 3 passes: column 1 gets the sub-item, and columns 2 and 3 get "". This clears text
// left over from a longer list. If there are more sub-items than columns, all of them are still
// sent.
void TListItem::PushSubItems() {
    TCustomListView* view = GetListView();
    if (!view || !view->HandleAllocated() || GetIndex() < 0)
        return;
    int32_t columns = std::max(view->GetColumns()->GetCount() - 1, FSubItems->GetCount());
    for (int32_t i = 0; i < columns; ++i) {
        std::string text = i < FSubItems->GetCount() ? FSubItems->Get(i) : std::string();
        win::LVITEM item;
        item.iSubItem = i + 1;
        item.pszText = text.data();
        win::SendMessage(view->GetHandle(), win::LVM_SETITEMTEXT, win::WPARAM(GetIndex()),
                         reinterpret_cast<win::LPARAM>(&item));
    }
}

// LVM_GETITEMRECT reads the wanted portion (an LVIR_ code) from the rectangle's left field on
// input and overwrites the whole rectangle on output. With no view or no row, an all-zero
// rectangle is returned.
TRect TListItem::DisplayRect(TDisplayCode code) const {
    TCustomListView* view = GetListView();
    TRect r{0, 0, 0, 0};
    if (!view || GetIndex() < 0)
        return r;
    r.Left = code == drIcon           ? win::LVIR_ICON
             : code == drLabel        ? win::LVIR_LABEL
             : code == drSelectBounds ? win::LVIR_SELECTBOUNDS
                                      : win::LVIR_BOUNDS;
    win::SendMessage(view->GetHandle(), win::LVM_GETITEMRECT, win::WPARAM(GetIndex()),
                     reinterpret_cast<win::LPARAM>(&r));
    return r;
}

// partialOk goes through as the message's lParam; when it is true, a partly visible row is left
// where it is.
void TListItem::MakeVisible(bool partialOk) {
    TCustomListView* view = GetListView();
    if (view && view->HandleAllocated() && GetIndex() >= 0)
        win::SendMessage(view->GetHandle(), win::LVM_ENSUREVISIBLE, win::WPARAM(GetIndex()), partialOk);
}

// The message returns the edit control's handle, so a nonzero result means editing started.
bool TListItem::EditCaption() {
    TCustomListView* view = GetListView();
    if (!view || GetIndex() < 0)
        return false;
    return win::SendMessage(view->GetHandle(), win::LVM_EDITLABEL, win::WPARAM(GetIndex()), 0) != 0;
}

void TListItem::Update() {
    TCustomListView* view = GetListView();
    if (view && view->HandleAllocated() && GetIndex() >= 0)
        win::SendMessage(view->GetHandle(), win::LVM_UPDATE, win::WPARAM(GetIndex()), 0);
}

// TListItems::Delete and Clear set FDeleting before raising OnDeletion. A handler that calls
// Delete on the item being removed therefore does nothing, and the item is not removed twice.
void TListItem::Delete() {
    if (FOwner && !FDeleting)
        FOwner->Delete(GetIndex());
}

// Caption and image go through their setters, so a live window is updated. The check box,
// selection and focus states are not copied. Assigning the sub-items fires the list's change
// handler, which pushes them to the window.
void TListItem::Assign(TPersistent* source) {
    auto* item = dynamic_cast<TListItem*>(source);
    if (!item) {
        TPersistent::Assign(source);
        return;
    }
    SetCaption(item->FCaption);
    SetImageIndex(item->FImageIndex);
    FData = item->FData;
    FSubItems->Assign(item->FSubItems.get());
}

// ---- TListItems ----------------------------------------------------------------------------------------

TListItems::~TListItems() {
    // The collection owns its items through raw pointers. They are freed here without OnDeletion
    // and without window messages.
    for (TListItem* item : FItems)
        delete item;
}

// Throws EListError for any index outside 0 to count - 1. Callers that may pass -1, such as
// ItemOfNative, check the range first.
TListItem* TListItems::GetItem(int32_t index) const {
    if (index < 0 || index >= GetCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FItems[size_t(index)];
}

// An item's place is asked for at every change made to it (its caption, each of its column texts, its
// state), so a search of the whole list each time made filling a long list quadratic. Each item keeps the
// place it last had; a search is needed only when the list changed in a way nobody renumbered.
int32_t TListItems::IndexOf(const TListItem* item) const {
    if (!item)
        return -1;
    // For example, an item with a hint of 3 that is still at slot 3 is answered without a search.
    // Insert, Delete and the sorts renumber the items they shift. Any other mismatch falls back to
    // a linear search, and the position found is stored as the new hint.
    const int32_t hint = item->FIndexHint;
    if (hint >= 0 && hint < GetCount() && FItems[size_t(hint)] == item)
        return hint;
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it == FItems.end())
        return -1;
    item->FIndexHint = int32_t(it - FItems.begin());
    return item->FIndexHint;
}

// Refreshes the stored places from index to the end of the list; a negative index starts at 0.
void TListItems::Renumber(int32_t index) const {
    for (size_t i = size_t(std::max(index, 0)); i < FItems.size(); ++i)
        FItems[i]->FIndexHint = int32_t(i);
}

// Precondition: the item is already in FItems at this index, because PushSubItems finds its row
// through GetIndex. The lParam points back at the item; CustomSort reads it back from each row
// after the window sorts. Without a window nothing is sent, and CreateWnd inserts the rows later.
void TListItems::InsertNative(TListItem* item, int32_t index) {
    TCustomListView* view = FOwner;
    if (!view->HandleAllocated())
        return;
    win::LVITEM lv;
    lv.mask = win::LVIF_TEXT | win::LVIF_IMAGE | win::LVIF_PARAM | win::LVIF_STATE;
    lv.iItem = index;
    std::string text = item->FCaption;
    lv.pszText = text.data();
    lv.iImage = item->FImageIndex;
    lv.lParam = reinterpret_cast<win::LPARAM>(item);
    lv.stateMask = win::LVIS_STATEIMAGEMASK | win::LVIS_SELECTED | win::LVIS_FOCUSED;
    lv.state = item->FState;
    // When check boxes are on and no state image is stored, the row is given the clear box, so it
    // never shows without one.
    if (view->FCheckboxes && !(lv.state & win::LVIS_STATEIMAGEMASK))
        lv.state |= ComCtrlsUnchecked;
    win::SendMessage(view->GetHandle(), win::LVM_INSERTITEM, 0, reinterpret_cast<win::LPARAM>(&lv));
    item->PushSubItems();
}

// An index equal to the count is allowed and appends. For example, Insert(2) on a list of 2 items
// gives a third item at index 2.
TListItem* TListItems::Insert(int32_t index) {
    if (index < 0 || index > GetCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    auto* item = new TListItem(this);
    FItems.insert(FItems.begin() + index, item);
    // Every item from index on moved up by one, so their stored places are refreshed before
    // InsertNative asks for them.
    Renumber(index);
    InsertNative(item, index);
    return item;
}

TListItem* TListItems::Add() {
    return Insert(GetCount());
}

// GetItem throws for a bad index before any handler runs. OnDeletion sees the item while it is
// still in the list.
void TListItems::Delete(int32_t index) {
    TListItem* item = GetItem(index);
    item->FDeleting = true;
    FOwner->Delete(item);
    index = IndexOf(item); // a handler may have moved things
    if (index < 0)
        return;
    // The object leaves the list before its window row is removed, so both use the same index
    // found after the handler ran.
    FItems.erase(FItems.begin() + index);
    Renumber(index);
    if (FOwner->HandleAllocated())
        win::SendMessage(FOwner->GetHandle(), win::LVM_DELETEITEM, win::WPARAM(index), 0);
    delete item;
}

// Every item is told of its deletion first, then the list is emptied and the window's rows are
// dropped in one message, and only then are the objects freed. Handlers can therefore still read
// any item. BeginUpdate keeps the window from redrawing during all of this.
void TListItems::Clear() {
    BeginUpdate();
    std::vector<TListItem*> items = FItems;
    for (TListItem* item : items) {
        item->FDeleting = true;
        FOwner->Delete(item);
    }
    FItems.clear();
    if (FOwner->HandleAllocated())
        win::SendMessage(FOwner->GetHandle(), win::LVM_DELETEALLITEMS, 0, 0);
    for (TListItem* item : items)
        delete item;
    EndUpdate();
}

// Calls nest. Only the first BeginUpdate turns redrawing off, and only the matching last EndUpdate
// turns it back on and repaints.
void TListItems::BeginUpdate() {
    if (FUpdateCount++ == 0 && FOwner->HandleAllocated())
        win::SendMessage(FOwner->GetHandle(), win::WM_SETREDRAW, 0, 0);
}

// An EndUpdate without a matching BeginUpdate leaves the count at 0 and does nothing.
void TListItems::EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FOwner->HandleAllocated()) {
        win::SendMessage(FOwner->GetHandle(), win::WM_SETREDRAW, 1, 0);
        FOwner->Invalidate();
    }
}

void TListItems::Assign(TPersistent* source) {
    auto* items = dynamic_cast<TListItems*>(source);
    if (!items) {
        TPersistent::Assign(source);
        return;
    }
    BeginUpdate();
    // Clear's own BeginUpdate and EndUpdate nest inside this pair, so the window redraws only
    // once, at the end, after all items are copied.
    Clear();
    for (TListItem* item : items->FItems)
        Add()->Assign(item);
    EndUpdate();
}

// ---- TCustomListView -----------------------------------------------------------------------------------

TCustomListView::TCustomListView(TComponent* owner)
    : TWinControl(owner), FColumns(std::make_unique<TListColumns>(this)),
      FItems(std::make_unique<TListItems>(this)), FCanvas(std::make_unique<TControlCanvas>()),
      FImageLink(std::make_unique<TChangeLink>()) {
    FCanvas->SetControl(this);
    FControlStyle.Exclude(csCaptureMouse);
    FControlStyle.Include(csDisplayDragImage);
    FControlStyle.Include(csReflector);
    // A change to the image list in use repaints the view.
    FImageLink->OnChange = [this](TObject*) { Invalidate(); };
    FWidth = 250;
    FHeight = 150;
    FTabStop = true;
    FColor = clWindow;
}

TCustomListView::~TCustomListView() {
    if (FSmallImages)
        FSmallImages->UnRegisterChanges(FImageLink.get());
    // The items go without telling anyone: the control is gone.
    FItems.reset();
}

// The styles table is indexed by FViewStyle's enumeration value, so its order must match that
// enumeration. LVS_SHAREIMAGELISTS keeps the control from destroying the image lists it is given,
// since they belong to TCustomImageList objects.
void TCustomListView::CreateParams(TCreateParams& p) {
    RegisterButtonClass();
    TWinControl::CreateParams(p);
    p.SuperClassName = win::WC_LISTVIEW;
    static const win::DWORD styles[] = {win::LVS_ICON, win::LVS_SMALLICON, win::LVS_LIST, win::LVS_REPORT};
    p.Style |= styles[FViewStyle] | win::LVS_SHAREIMAGELISTS;
    if (!FMultiSelect)
        p.Style |= win::LVS_SINGLESEL;
    if (!FHideSelection)
        p.Style |= win::LVS_SHOWSELALWAYS;
    if (!FShowColumnHeaders)
        p.Style |= win::LVS_NOCOLUMNHEADER;
    if (!FColumnClick)
        p.Style |= win::LVS_NOSORTHEADER;
    // Label editing is enabled only for a view that is not read-only; CanEdit checks FReadOnly
    // again when an edit begins.
    if (!FReadOnly)
        p.Style |= win::LVS_EDITLABELS;
    p.ExStyle |= win::WS_EX_CLIENTEDGE;
}

void TCustomListView::SetReadOnly(bool value) {
    if (SetIfChanged(FReadOnly, value))
        RecreateWnd();
}

// True only while the window exists and has an edit control open for a label.
bool TCustomListView::IsEditing() {
    return HandleAllocated() && win::SendMessage(FHandle, win::LVM_GETEDITCONTROL, 0, 0) != 0;
}

// The mask limits the change to check boxes, full-row select and grid lines; any other extended
// style the window has is left alone.
void TCustomListView::ApplyExtendedStyle() {
    if (!HandleAllocated())
        return;
    win::DWORD ex = (FCheckboxes ? win::LVS_EX_CHECKBOXES : 0) |
                    (FRowSelect ? win::LVS_EX_FULLROWSELECT : 0) | (FGridLines ? win::LVS_EX_GRIDLINES : 0);
    win::SendMessage(FHandle, win::LVM_SETEXTENDEDLISTVIEWSTYLE,
                     win::LVS_EX_CHECKBOXES | win::LVS_EX_FULLROWSELECT | win::LVS_EX_GRIDLINES, ex);
}

// FRecreating stays true while the stored rows are inserted, so the state changes they carry raise
// no OnChanging, OnChange or OnSelectItem. Columns are made before the rows so each row's sub-item
// text has columns to go to.
void TCustomListView::CreateWnd() {
    FRecreating = true;
    ComCtrlsCreateWnd(this, [this] { TWinControl::CreateWnd(); });
    win::SendMessage(FHandle, win::LVM_SETBKCOLOR, 0, win::LPARAM(ColorToRGB(FColor)));
    win::SendMessage(FHandle, win::LVM_SETTEXTBKCOLOR, 0, win::LPARAM(ColorToRGB(FColor)));
    win::SendMessage(FHandle, win::LVM_SETTEXTCOLOR, 0, win::LPARAM(ColorToRGB(FFont->GetColor())));
    ApplyExtendedStyle();
    if (FSmallImages)
        win::SendMessage(FHandle, win::LVM_SETIMAGELIST, win::LVSIL_SMALL,
                         reinterpret_cast<win::LPARAM>(FSmallImages->GetHandle()));
    UpdateColumns();
    for (int32_t i = 0; i < FItems->GetCount(); ++i)
        FItems->InsertNative(FItems->GetItem(i), i);
    FRecreating = false;
}

// Runs before the window is destroyed, because both widths and states can be read only from the
// live control. CreateWnd later restores them through UpdateColumns and InsertNative.
void TCustomListView::DestroyWnd() {
    if (FHandle) {
        // The window's states and column widths stay with the objects.
        for (int32_t i = 0; i < FColumns->GetCount(); ++i)
            Column(i)->FWidth = Column(i)->GetWidth();
        for (int32_t i = 0; i < FItems->GetCount(); ++i)
            FItems->GetItem(i)->FState = win::UINT(
                win::SendMessage(FHandle, win::LVM_GETITEMSTATE, win::WPARAM(i),
                                 win::LVIS_SELECTED | win::LVIS_FOCUSED | win::LVIS_STATEIMAGEMASK));
    }
    TWinControl::DestroyWnd();
}

// Unlike UpdateColumns, this also sets the column's image when its image index is 0 or more.
void TCustomListView::UpdateColumn(int32_t index) {
    if (!HandleAllocated() || index < 0 || index >= FColumns->GetCount())
        return;
    TListColumn* c = Column(index);
    win::LVCOLUMN lc;
    lc.mask = win::LVCF_TEXT | win::LVCF_WIDTH | win::LVCF_FMT;
    std::string text = c->FCaption;
    lc.pszText = text.data();
    lc.cx = c->FWidth;
    lc.fmt = ComCtrlsFormat(c->FAlignment);
    if (c->FImageIndex >= 0) {
        lc.mask |= win::LVCF_IMAGE;
        lc.iImage = c->FImageIndex;
        lc.fmt |= win::LVCFMT_IMAGE;
    }
    win::SendMessage(FHandle, win::LVM_SETCOLUMN, win::WPARAM(index), reinterpret_cast<win::LPARAM>(&lc));
}

void TCustomListView::UpdateColumns() {
    if (!HandleAllocated())
        return;
    // Rebuilt from the collection: remove what the window has, then insert every column.
    while (win::SendMessage(FHandle, win::LVM_DELETECOLUMN, 0, 0)) {
    }
    for (int32_t i = 0; i < FColumns->GetCount(); ++i) {
        TListColumn* c = Column(i);
        win::LVCOLUMN lc;
        lc.mask = win::LVCF_TEXT | win::LVCF_WIDTH | win::LVCF_FMT;
        std::string text = c->FCaption;
        lc.pszText = text.data();
        lc.cx = c->FWidth;
        lc.fmt = ComCtrlsFormat(c->FAlignment);
        win::SendMessage(FHandle, win::LVM_INSERTCOLUMN, win::WPARAM(i), reinterpret_cast<win::LPARAM>(&lc));
    }
    // Deleting the window's columns also drops every row's sub-item text, so it is written again.
    for (int32_t i = 0; i < FItems->GetCount(); ++i)
        FItems->GetItem(i)->PushSubItems();
}

// View style, multi-select, hide selection, column headers and column click are creation styles,
// so each change rebuilds the window; DestroyWnd and CreateWnd carry the columns and items across.
void TCustomListView::SetViewStyle(TViewStyle value) {
    if (SetIfChanged(FViewStyle, value))
        RecreateWnd();
}

void TCustomListView::SetMultiSelect(bool value) {
    if (SetIfChanged(FMultiSelect, value))
        RecreateWnd();
}

// Row select, check boxes and grid lines are extended styles, so they are changed on the live
// window without recreating it.
void TCustomListView::SetRowSelect(bool value) {
    if (SetIfChanged(FRowSelect, value))
        ApplyExtendedStyle();
}

void TCustomListView::SetCheckboxes(bool value) {
    if (SetIfChanged(FCheckboxes, value))
        ApplyExtendedStyle();
}

void TCustomListView::SetGridLines(bool value) {
    if (SetIfChanged(FGridLines, value))
        ApplyExtendedStyle();
}

void TCustomListView::SetHideSelection(bool value) {
    if (SetIfChanged(FHideSelection, value))
        RecreateWnd();
}

void TCustomListView::SetShowColumnHeaders(bool value) {
    if (SetIfChanged(FShowColumnHeaders, value))
        RecreateWnd();
}

void TCustomListView::SetColumnClick(bool value) {
    if (SetIfChanged(FColumnClick, value))
        RecreateWnd();
}

// The old list stops notifying this view and the new one starts. FreeNotification lets
// Notification clear the pointer when the list is destroyed. The window gets the new list, or
// none.
void TCustomListView::SetSmallImages(TCustomImageList* value) {
    if (value == FSmallImages)
        return;
    if (FSmallImages) {
        FSmallImages->UnRegisterChanges(FImageLink.get());
        FSmallImages->RemoveFreeNotification(this);
    }
    FSmallImages = value;
    if (value) {
        value->RegisterChanges(FImageLink.get());
        value->FreeNotification(this);
    }
    if (HandleAllocated())
        win::SendMessage(FHandle, win::LVM_SETIMAGELIST, win::LVSIL_SMALL,
                         reinterpret_cast<win::LPARAM>(value ? value->GetHandle() : nullptr));
}

// Clears the image list when it is destroyed, so the view never keeps a pointer to a freed list.
void TCustomListView::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation == opRemove && component == FSmallImages) {
        FSmallImages = nullptr;
        if (HandleAllocated())
            win::SendMessage(FHandle, win::LVM_SETIMAGELIST, win::LVSIL_SMALL, 0);
    }
}

// A window row and an FItems index are the same number, because FItems is kept in the window's row
// order (CustomSort copies the order back). Any row outside the list, including -1, gives null.
TListItem* TCustomListView::ItemOfNative(int32_t index) const {
    return index >= 0 && index < FItems->GetCount() ? FItems->GetItem(index) : nullptr;
}

// Without a window, the control's search is emulated: it starts at the row after from, or before
// it when LVNI_ABOVE is set, and returns the first row that has every state asked for. For
// example, from 2 with LVNI_SELECTED, when rows 3 and 5 are selected, it returns 3. From -1
// upward, nothing is found and -1 is returned.
int32_t TCustomListView::NextRow(int32_t from, win::UINT flags) const {
    if (HandleAllocated())
        return int32_t(win::SendMessage(FHandle, win::LVM_GETNEXTITEM, win::WPARAM(from), win::LPARAM(flags)));
    const bool up = flags & win::LVNI_ABOVE;
    for (int32_t i = up ? from - 1 : from + 1; i >= 0 && i < FItems->GetCount(); i += up ? -1 : 1) {
        const TListItem* item = FItems->GetItem(i);
        if ((flags & win::LVNI_SELECTED) && !item->GetSelected())
            continue;
        if ((flags & win::LVNI_FOCUSED) && !item->GetFocused())
            continue;
        return i;
    }
    return -1;
}

// Returns the first selected row's item, or null when nothing is selected.
TListItem* TCustomListView::GetSelected() const {
    return ItemOfNative(NextRow(-1, win::LVNI_SELECTED));
}

void TCustomListView::SetSelected(TListItem* value) {
    // Only the selected rows are visited; a handler of the change may delete items, so each is found by its
    // row again.
    for (int32_t i = NextRow(-1, win::LVNI_SELECTED); i >= 0; i = NextRow(i, win::LVNI_SELECTED))
        if (TListItem* item = ItemOfNative(i); item && item != value)
            item->SetSelected(false);
    if (value) {
        value->SetSelected(true);
        value->SetFocused(true);
    }
}

TListItem* TCustomListView::GetItemFocused() const {
    return ItemOfNative(NextRow(-1, win::LVNI_FOCUSED));
}

// A null value clears the focus from whichever item has it.
void TCustomListView::SetItemFocused(TListItem* value) {
    if (value)
        value->SetFocused(true);
    else if (TListItem* f = GetItemFocused())
        f->SetFocused(false);
}

// Without a window, the selected items are counted one by one from their stored states.
int32_t TCustomListView::GetSelCount() const {
    if (HandleAllocated())
        return int32_t(win::SendMessage(FHandle, win::LVM_GETSELECTEDCOUNT, 0, 0));
    int32_t n = 0;
    for (int32_t i = 0; i < FItems->GetCount(); ++i)
        n += FItems->GetItem(i)->GetSelected() ? 1 : 0;
    return n;
}

// Without a window, the first item is taken as the top one; an empty list gives null.
TListItem* TCustomListView::GetTopItem() {
    if (!HandleAllocated())
        return ItemOfNative(0);
    return ItemOfNative(int32_t(win::SendMessage(FHandle, win::LVM_GETTOPINDEX, 0, 0)));
}

// Unlike most getters here, this one creates the window when needed, since only the control can
// measure the rows.
int32_t TCustomListView::GetVisibleRowCount() {
    HandleNeeded();
    return int32_t(win::SendMessage(FHandle, win::LVM_GETCOUNTPERPAGE, 0, 0));
}

// Below, right and all search forward with LVNI_ALL; only above and left search backward. When
// both states are asked for, a row must have both. A null start searches from before the first
// row.
TListItem* TCustomListView::GetNextItem(TListItem* start, TSearchDirection direction, TItemStates states) {
    win::UINT flags = direction == sdAbove || direction == sdLeft ? win::LVNI_ABOVE : win::LVNI_ALL;
    if (states.Contains(isSelected))
        flags |= win::LVNI_SELECTED;
    if (states.Contains(isFocused))
        flags |= win::LVNI_FOCUSED;
    return ItemOfNative(NextRow(start ? start->GetIndex() : -1, flags));
}

// Creates the window if needed. A point that hits no row gives iItem -1, and so null.
TListItem* TCustomListView::GetItemAt(int32_t x, int32_t y) {
    HandleNeeded();
    win::LVHITTESTINFO info;
    info.pt = {x, y};
    win::SendMessage(FHandle, win::LVM_HITTEST, 0, reinterpret_cast<win::LPARAM>(&info));
    return ItemOfNative(info.iItem);
}

// Each flag the control reports maps to one hit test. htAbove is taken from a negative y rather
// than from the control's flags.
THitTests TCustomListView::GetHitTestInfoAt(int32_t x, int32_t y) {
    HandleNeeded();
    win::LVHITTESTINFO info;
    info.pt = {x, y};
    win::SendMessage(FHandle, win::LVM_HITTEST, 0, reinterpret_cast<win::LPARAM>(&info));
    THitTests r;
    if (info.flags & win::LVHT_NOWHERE)
        r.Include(htNowhere);
    if (info.flags & win::LVHT_ONITEMICON)
        r.Include(htOnIcon);
    if (info.flags & win::LVHT_ONITEMLABEL)
        r.Include(htOnLabel);
    if (info.flags & win::LVHT_ONITEMSTATEICON)
        r.Include(htOnStateIcon);
    if (info.flags & win::LVHT_ONITEM)
        r.Include(htOnItem);
    if (y < 0)
        r.Include(htAbove);
    if (info.flags & win::LVHT_BELOW)
        r.Include(htBelow);
    return r;
}

// In a single-selection view this does nothing.
void TCustomListView::SelectAll() {
    if (!FMultiSelect)
        return;
    for (int32_t i = 0; i < FItems->GetCount(); ++i)
        FItems->GetItem(i)->SetSelected(true);
}

void TCustomListView::ClearSelection() {
    for (int32_t i = 0; i < FItems->GetCount(); ++i)
        if (FItems->GetItem(i)->GetSelected())
            FItems->GetItem(i)->SetSelected(false);
}

// The default comparer uses OnCompare when it is set, and otherwise compares the captions ignoring
// case. r starts at 0, so a handler that leaves it unset reports the two items as equal. Without a
// window, std::stable_sort keeps equal items in their old order, and the stored places are
// refreshed.
bool TCustomListView::CustomSort(TLVCompare compare, int32_t data) {
    if (!compare)
        compare = [this](TListItem* a, TListItem* b, int32_t d) {
            int32_t r = 0;
            if (OnCompare)
                OnCompare(this, a, b, d, r);
            else
                r = ComCtrlsCompareText(a->GetCaption(), b->GetCaption());
            return r;
        };
    if (!HandleAllocated()) {
        std::stable_sort(FItems->FItems.begin(), FItems->FItems.end(),
                         [&](TListItem* a, TListItem* b) { return compare(a, b, data) < 0; });
        FItems->Renumber(0);
        return true;
    }
    // The context lives on the stack. That is enough because SendMessage returns only after the
    // window has sorted, and the callback runs inside it.
    ComCtrlsSortContext context{&compare, data};
    win::SendMessage(FHandle, win::LVM_SORTITEMS, reinterpret_cast<win::WPARAM>(&context),
                     reinterpret_cast<win::LPARAM>(&ComCtrlsSortProc));
    // The objects follow the window's new order.
    for (int32_t i = 0; i < FItems->GetCount(); ++i) {
        win::LVITEM item;
        item.mask = win::LVIF_PARAM;
        item.iItem = i;
        win::SendMessage(FHandle, win::LVM_GETITEM, 0, reinterpret_cast<win::LPARAM>(&item));
        FItems->FItems[size_t(i)] = reinterpret_cast<TListItem*>(item.lParam);
    }
    FItems->Renumber(0);
    return true;
}

bool TCustomListView::AlphaSort() {
    return CustomSort(nullptr, 0);
}

// dx goes through intptr_t so a negative value keeps its sign in the WPARAM.
void TCustomListView::Scroll(int32_t dx, int32_t dy) {
    if (HandleAllocated())
        win::SendMessage(FHandle, win::LVM_SCROLL, win::WPARAM(intptr_t(dx)), dy);
}

void TCustomListView::UpdateItems(int32_t first, int32_t last) {
    if (HandleAllocated())
        win::SendMessage(FHandle, win::LVM_REDRAWITEMS, win::WPARAM(first), last);
}

void TCustomListView::ColClick(TListColumn* column) {
    if (OnColumnClick)
        OnColumnClick(this, column);
}

// Editing is allowed by default unless the view is read-only; OnEditing can change the answer
// either way.
bool TCustomListView::CanEdit(TListItem* item) {
    bool allow = !FReadOnly;
    if (OnEditing)
        OnEditing(this, item, allow);
    return allow;
}

// OnEdited receives the caption by reference, so whatever the handler leaves in it becomes the
// caption.
void TCustomListView::Edit(TListItem* item, std::string& caption) {
    if (OnEdited)
        OnEdited(this, item, caption);
    item->SetCaption(caption);
}

void TCustomListView::Change(TListItem* item, TItemChange change) {
    if (OnChange)
        OnChange(this, item, change);
}

// While the view is being destroyed, OnDeletion is not raised.
void TCustomListView::Delete(TListItem* item) {
    if (OnDeletion && !GetComponentState().Contains(csDestroying))
        OnDeletion(this, item);
}

// Starts as true, so with no handler the control draws the row itself.
bool TCustomListView::CustomDrawItem(TListItem* item, TCustomDrawState state) {
    bool defaultDraw = true;
    if (OnCustomDrawItem)
        OnCustomDrawItem(this, item, state, defaultDraw);
    return defaultDraw;
}

win::LRESULT TCustomListView::HandleNotify(win::NMHDR* hdr) {
    switch (hdr->code) {
    case win::LVN_ITEMCHANGING: {
        auto* nm = reinterpret_cast<win::NMLISTVIEW*>(hdr);
        TListItem* item = ItemOfNative(nm->iItem);
        // Changes made while CreateWnd reinserts rows, changes to text or image rather than state,
        // and rows that match no item are let through without asking.
        if (!item || FRecreating || !(nm->uChanged & win::LVIF_STATE) || !OnChanging)
            return 0;
        bool allow = true;
        OnChanging(this, item, ctState, allow);
        // A nonzero result forbids the change.
        return allow ? 0 : 1;
    }
    case win::LVN_ITEMCHANGED: {
        auto* nm = reinterpret_cast<win::NMLISTVIEW*>(hdr);
        TListItem* item = ItemOfNative(nm->iItem);
        if (!item || FRecreating || !(nm->uChanged & win::LVIF_STATE))
            return 0;
        Change(item, ctState);
        // The XOR shows whether the selection bit changed. For example, an old state with
        // LVIS_SELECTED and a new state without it gives a set bit, so OnSelectItem is raised with
        // false. A change in focus alone raises only OnChange.
        if ((nm->uOldState ^ nm->uNewState) & win::LVIS_SELECTED)
            if (OnSelectItem)
                OnSelectItem(this, item, (nm->uNewState & win::LVIS_SELECTED) != 0);
        return 0;
    }
    case win::LVN_COLUMNCLICK: {
        auto* nm = reinterpret_cast<win::NMLISTVIEW*>(hdr);
        // iSubItem is the clicked column's index; a click on a column the collection does not have
        // is ignored.
        if (FColumnClick && nm->iSubItem >= 0 && nm->iSubItem < FColumns->GetCount())
            ColClick(Column(nm->iSubItem));
        return 0;
    }
    case win::LVN_BEGINLABELEDIT: {
        TListItem* item = ItemOfNative(reinterpret_cast<win::NMLVDISPINFO*>(hdr)->item.iItem);
        // A nonzero result cancels the edit, both for a row with no item and when CanEdit refuses.
        return item && CanEdit(item) ? 0 : 1;
    }
    case win::LVN_ENDLABELEDIT: {
        // The item takes the caption itself, so that OnEdited may change it first.
        auto* di = reinterpret_cast<win::NMLVDISPINFO*>(hdr);
        TListItem* item = ItemOfNative(di->item.iItem);
        if (item && di->item.pszText) {
            std::string caption = di->item.pszText;
            Edit(item, caption);
        }
        // Zero keeps the control from storing the edited text itself; Edit has already set the
        // caption through SetCaption. A null pszText means the edit was cancelled, so the caption
        // is left as it was.
        return 0;
    }
    case win::LVN_DELETEALLITEMS:
        return 1; // the items were told one by one already
    case win::NM_CUSTOMDRAW: {
        auto* cd = reinterpret_cast<win::NMLVCUSTOMDRAW*>(hdr);
        // With no handler, item notifications are never requested and the control draws everything
        // itself.
        if (!OnCustomDrawItem)
            return win::CDRF_DODEFAULT;
        if (cd->nmcd.dwDrawStage == win::CDDS_PREPAINT)
            return win::CDRF_NOTIFYITEMDRAW;
        if (cd->nmcd.dwDrawStage != win::CDDS_ITEMPREPAINT)
            return win::CDRF_DODEFAULT;
        TListItem* item = ItemOfNative(int32_t(cd->nmcd.dwItemSpec));
        if (!item)
            return win::CDRF_DODEFAULT;
        TCustomDrawState state;
        if (cd->nmcd.uItemState & win::CDIS_SELECTED)
            state.Include(cdsSelected);
        if (cd->nmcd.uItemState & win::CDIS_FOCUS)
            state.Include(cdsFocused);
        // The canvas draws on the control's device context for this paint only. It starts with the
        // view's font and colour, so a handler that changes nothing gets the normal look.
        TCanvasDCScope lent(FCanvas.get(), cd->nmcd.hdc);
        FCanvas->SetFont(FFont.get());
        FCanvas->GetBrush()->SetColor(FColor);
        bool defaultDraw = CustomDrawItem(item, state);
        // What the handler set on the canvas draws the row.
        cd->clrText = win::COLORREF(ColorToRGB(FCanvas->GetFont()->GetColor()));
        cd->clrTextBk = win::COLORREF(ColorToRGB(FCanvas->GetBrush()->GetColor()));
        win::SelectObject(cd->nmcd.hdc, FCanvas->GetFont()->GetHandle());
        // CDRF_NEWFONT makes the control use the font selected above. CDRF_SKIPDEFAULT leaves the
        // row as the handler drew it.
        return defaultDraw ? win::CDRF_NEWFONT : win::CDRF_SKIPDEFAULT;
    }
    default:
        return 0;
    }
}

void TCustomListView::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CN_NOTIFY:
        // Notifications for the list view come here as CN_NOTIFY, and HandleNotify's result is
        // returned to the control.
        m.Result = HandleNotify(reinterpret_cast<win::NMHDR*>(m.LParam));
        return;
    case CM_COLORCHANGED:
        // Background colours are sent before the base class handles the change.
        if (HandleAllocated()) {
            win::SendMessage(FHandle, win::LVM_SETBKCOLOR, 0, win::LPARAM(ColorToRGB(FColor)));
            win::SendMessage(FHandle, win::LVM_SETTEXTBKCOLOR, 0, win::LPARAM(ColorToRGB(FColor)));
        }
        TWinControl::Dispatch(m);
        return;
    case CM_FONTCHANGED:
        // The base class handles the font change first, then the text colour is taken from the
        // font.
        TWinControl::Dispatch(m);
        if (HandleAllocated())
            win::SendMessage(FHandle, win::LVM_SETTEXTCOLOR, 0, win::LPARAM(ColorToRGB(FFont->GetColor())));
        return;
    default:
        TWinControl::Dispatch(m);
    }
}

// ---- TStatusBar ----------------------------------------------------------------------------------------

TStatusPanel::TStatusPanel(TCollection* collection) : TCollectionItem(collection) {}

void TStatusPanel::SetText(const std::string& value) {
    if (SetIfChanged(FText, value))
        Changed(false);
}

// A width moves the edges of every later part, which only UpdatePanels recomputes, so this setter
// passes true; the other setters pass false and concern one part.
void TStatusPanel::SetWidth(int32_t value) {
    if (SetIfChanged(FWidth, value))
        Changed(true);
}

void TStatusPanel::SetStyle(TStatusPanelStyle value) {
    if (SetIfChanged(FStyle, value))
        Changed(false);
}

void TStatusPanel::SetAlignment(TAlignment value) {
    if (SetIfChanged(FAlignment, value))
        Changed(false);
}

void TStatusPanel::SetBevel(TStatusPanelBevel value) {
    if (SetIfChanged(FBevel, value))
        Changed(false);
}

// Every field is copied directly and reported as one change of the whole collection; a source of
// another type goes to the base Assign.
void TStatusPanel::Assign(TPersistent* source) {
    auto* p = dynamic_cast<TStatusPanel*>(source);
    if (!p) {
        TCollectionItem::Assign(source);
        return;
    }
    FText = p->FText;
    FWidth = p->FWidth;
    FStyle = p->FStyle;
    FAlignment = p->FAlignment;
    FBevel = p->FBevel;
    Changed(true);
}

TStatusPanels::TStatusPanels(TStatusBar* owner)
    : TCollection(CollectionItemClassOf<TStatusPanel>(), owner), FBar(owner) {
    SetPropName("Panels");
}

// A null item rebuilds all parts; otherwise only that panel's text and style are resent. Unlike
// the column collection, FBar is used without a null check.
void TStatusPanels::Update(TCollectionItem* item) {
    if (item)
        FBar->UpdatePanel(item->GetIndex());
    else
        FBar->UpdatePanels();
}

TStatusBar::TStatusBar(TComponent* owner)
    : TWinControl(owner), FPanels(std::make_unique<TStatusPanels>(this)),
      FCanvas(std::make_unique<TControlCanvas>()) {
    FCanvas->SetControl(this);
    // Replaces the whole style set instead of adding to the inherited one.
    FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque, csAcceptsControls};
    FColor = clBtnFace;
    FHeight = 19;
    FAlign = alBottom;
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::CreateParams(TCreateParams& p) {
    RegisterButtonClass();
    TWinControl::CreateParams(p);
    p.SuperClassName = win::STATUSCLASSNAME;
    // The class library places the bar itself.
    p.Style |= win::CCS_NOPARENTALIGN | win::CCS_NORESIZE;
    if (FSizeGrip)
        p.Style |= win::SBARS_SIZEGRIP;
}

// A new window has one empty part, so the parts and their texts are set up at once.
void TStatusBar::CreateWnd() {
    ComCtrlsCreateWnd(this, [this] { TWinControl::CreateWnd(); });
    UpdatePanels();
}

// Index -1, or any index while the simple panel shows, only resends the simple text, and only in
// simple mode. An index outside the panels otherwise does nothing.
void TStatusBar::UpdatePanel(int32_t index) {
    if (!HandleAllocated())
        return;
    if (FSimplePanel || index < 0 || index >= FPanels->GetCount()) {
        if (FSimplePanel)
            win::SendMessage(FHandle, win::SB_SETTEXT, win::SB_SIMPLEID,
                             reinterpret_cast<win::LPARAM>(FSimpleText.c_str()));
        return;
    }
    TStatusPanel* panel = FPanels->GetItem(index);
    // The panel's index sits in the low bits of WPARAM with the drawing flags ORed in. A lowered
    // bevel gets neither flag and keeps the default sunken border.
    win::WPARAM flags = win::WPARAM(index);
    if (panel->GetBevel() == pbNone)
        flags |= win::SBT_NOBORDERS;
    else if (panel->GetBevel() == pbRaised)
        flags |= win::SBT_POPOUT;
    // An owner-drawn panel gets no text. The bar asks for its drawing later through CN_DRAWITEM,
    // which Dispatch handles.
    if (panel->GetStyle() == psOwnerDraw) {
        win::SendMessage(FHandle, win::SB_SETTEXT, flags | win::SBT_OWNERDRAW,
                         reinterpret_cast<win::LPARAM>(panel));
        return;
    }
    // A tab before the text centres it, two put it on the right.
    std::string text = panel->GetAlignment() == taCenter         ? "\t" + panel->GetText()
                       : panel->GetAlignment() == taRightJustify ? "\t\t" + panel->GetText()
                                                                 : panel->GetText();
    win::SendMessage(FHandle, win::SB_SETTEXT, flags, reinterpret_cast<win::LPARAM>(text.c_str()));
}

// SB_SETPARTS takes the right edge of each part, and -1 means up to the bar's right edge. For
// example, widths 50, 80 and 100 give 50, 130 and -1; the last panel's width is not used. With no
// panels there is still one part, whose text is cleared unless the simple panel shows.
void TStatusBar::UpdatePanels() {
    if (!HandleAllocated())
        return;
    int32_t count = FPanels->GetCount();
    std::vector<int> rights(size_t(std::max(1, count)), -1);
    int edge = 0;
    for (int32_t i = 0; i + 1 < count; ++i) {
        edge += FPanels->GetItem(i)->GetWidth();
        rights[size_t(i)] = edge;
    }
    win::SendMessage(FHandle, win::SB_SETPARTS, win::WPARAM(rights.size()),
                     reinterpret_cast<win::LPARAM>(rights.data()));
    win::SendMessage(FHandle, win::SB_SIMPLE, FSimplePanel, 0);
    if (count == 0 && !FSimplePanel)
        win::SendMessage(FHandle, win::SB_SETTEXT, 0, reinterpret_cast<win::LPARAM>(""));
    for (int32_t i = 0; i < count; ++i)
        UpdatePanel(i);
    UpdatePanel(-1);
}

// Switching between simple and panel mode redoes the parts and every text.
void TStatusBar::SetSimplePanel(bool value) {
    if (SetIfChanged(FSimplePanel, value))
        UpdatePanels();
}

void TStatusBar::SetSimpleText(const std::string& value) {
    if (SetIfChanged(FSimpleText, value))
        UpdatePanel(-1);
}

void TStatusBar::SetSizeGrip(bool value) {
    if (SetIfChanged(FSizeGrip, value))
        RecreateWnd();
}

// Without OnDrawPanel, the panel is filled with the canvas brush, which Dispatch set to clBtnFace.
void TStatusBar::DrawPanel(TStatusPanel* panel, const TRect& rect) {
    if (OnDrawPanel)
        OnDrawPanel(this, panel, rect);
    else
        FCanvas->FillRect(rect);
}

// itemID is the panel's index. For an index with no panel, the message is left with no result. The
// canvas is bound to the bar's DC only inside the inner block, and 1 tells the bar the panel was
// drawn.
void TStatusBar::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CN_DRAWITEM: {
        auto* dis = reinterpret_cast<win::DRAWITEMSTRUCT*>(m.LParam);
        int32_t index = int32_t(dis->itemID);
        if (index < 0 || index >= FPanels->GetCount())
            return;
        {
            TCanvasDCScope lent(FCanvas.get(), dis->hDC);
            FCanvas->SetFont(FFont.get());
            FCanvas->GetBrush()->SetColor(clBtnFace);
            DrawPanel(FPanels->GetItem(index), dis->rcItem);
        }
        m.Result = 1;
        return;
    }
    default:
        TWinControl::Dispatch(m);
    }
}

// ---- TProgressBar --------------------------------------------------------------------------------------

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) {
    FWidth = 150;
    FHeight = 16;
}

void TProgressBar::CreateParams(TCreateParams& p) {
    RegisterButtonClass();
    TWinControl::CreateParams(p);
    p.SuperClassName = win::PROGRESS_CLASS;
    if (FSmooth)
        p.Style |= win::PBS_SMOOTH;
    if (FOrientation == pbVertical)
        p.Style |= win::PBS_VERTICAL;
}

// The range is set before the position so that the new window does not clip the position to its
// default range.
void TProgressBar::CreateWnd() {
    ComCtrlsCreateWnd(this, [this] { TWinControl::CreateWnd(); });
    win::SendMessage(FHandle, win::PBM_SETRANGE32, win::WPARAM(FMin), FMax);
    win::SendMessage(FHandle, win::PBM_SETSTEP, win::WPARAM(FStep), 0);
    win::SendMessage(FHandle, win::PBM_SETPOS, win::WPARAM(FPosition), 0);
}

void TProgressBar::SetMin(int32_t value) {
    if (!SetIfChanged(FMin, value))
        return;
    if (HandleAllocated())
        win::SendMessage(FHandle, win::PBM_SETRANGE32, win::WPARAM(FMin), FMax);
}

void TProgressBar::SetMax(int32_t value) {
    if (!SetIfChanged(FMax, value))
        return;
    if (HandleAllocated())
        win::SendMessage(FHandle, win::PBM_SETRANGE32, win::WPARAM(FMin), FMax);
}

int32_t TProgressBar::GetPosition() const {
    return HandleAllocated() ? int32_t(win::SendMessage(FHandle, win::PBM_GETPOS, 0, 0)) : FPosition;
}

// Clamped to the range in either order. With Min 100 and Max 0, SetPosition(150) stores 100.
void TProgressBar::SetPosition(int32_t value) {
    FPosition = std::clamp(value, std::min(FMin, FMax), std::max(FMin, FMax));
    if (HandleAllocated())
        win::SendMessage(FHandle, win::PBM_SETPOS, win::WPARAM(value), 0);
}

void TProgressBar::SetStep(int32_t value) {
    if (!SetIfChanged(FStep, value))
        return;
    if (HandleAllocated())
        win::SendMessage(FHandle, win::PBM_SETSTEP, win::WPARAM(value), 0);
}

void TProgressBar::SetSmooth(bool value) {
    if (SetIfChanged(FSmooth, value))
        RecreateWnd();
}

void TProgressBar::SetOrientation(TProgressBarOrientation value) {
    if (SetIfChanged(FOrientation, value))
        RecreateWnd();
}

// With a window, the control advances and wraps, and FPosition is read back. Without one, the same
// wrap is emulated. For example, with range 0 to 100, position 95 and step 10, next is 105, which
// wraps to 0 + 5 = 5. The 64-bit sum keeps large steps from overflowing.
void TProgressBar::StepIt() {
    if (HandleAllocated()) {
        win::SendMessage(FHandle, win::PBM_STEPIT, 0, 0);
        FPosition = GetPosition();
        return;
    }
    int64_t next = int64_t(FPosition) + FStep;
    if (next > FMax)
        next = FMin + (next - FMax);
    FPosition = int32_t(std::clamp<int64_t>(next, FMin, FMax));
}

// The sum is done in 64 bits and clamped to int32 before SetPosition clamps it to the range. For
// example, position 90 plus 20 in a range of 0 to 100 gives 110, stored as 100.
void TProgressBar::StepBy(int32_t delta) {
    SetPosition(int32_t(std::clamp<int64_t>(int64_t(GetPosition()) + delta, INT32_MIN, INT32_MAX)));
}

void TProgressBar::Dispatch(TMessage& m) {
    TWinControl::Dispatch(m);
}

// ---- TTrackBar -----------------------------------------------------------------------------------------

TTrackBar::TTrackBar(TComponent* owner) : TWinControl(owner) {
    FWidth = 150;
    FHeight = 45;
    FTabStop = true;
}

// TBS_FIXEDLENGTH is always set, because the control honours TBM_SETTHUMBLENGTH only with that
// style, and CreateWnd sends the thumb length.
void TTrackBar::CreateParams(TCreateParams& p) {
    RegisterButtonClass();
    TWinControl::CreateParams(p);
    p.SuperClassName = win::TRACKBAR_CLASS;
    if (FOrientation == trVertical)
        p.Style |= win::TBS_VERT;
    if (FTickStyle == tsAuto)
        p.Style |= win::TBS_AUTOTICKS;
    else if (FTickStyle == tsNone)
        p.Style |= win::TBS_NOTICKS;
    p.Style |= win::TBS_FIXEDLENGTH;
}

void TTrackBar::CreateWnd() {
    ComCtrlsCreateWnd(this, [this] { TWinControl::CreateWnd(); });
    win::SendMessage(FHandle, win::TBM_SETRANGEMIN, 0, FMin);
    win::SendMessage(FHandle, win::TBM_SETRANGEMAX, 0, FMax);
    win::SendMessage(FHandle, win::TBM_SETTICFREQ, win::WPARAM(FFrequency), 0);
    win::SendMessage(FHandle, win::TBM_SETPAGESIZE, 0, FPageSize);
    win::SendMessage(FHandle, win::TBM_SETLINESIZE, 0, FLineSize);
    win::SendMessage(FHandle, win::TBM_SETTHUMBLENGTH, win::WPARAM(FThumbLength), 0);
    // A WPARAM of 1 redraws the thumb at the new position; the range setters below pass 1 for the
    // same reason.
    win::SendMessage(FHandle, win::TBM_SETPOS, 1, FPosition);
}

void TTrackBar::SetMin(int32_t value) {
    if (!SetIfChanged(FMin, value))
        return;
    // Raising the minimum pulls the stored position up with it. For example, position 2 with a new
    // minimum of 5 becomes 5.
    FPosition = std::max(FPosition, FMin);
    if (HandleAllocated())
        win::SendMessage(FHandle, win::TBM_SETRANGEMIN, 1, value);
}

void TTrackBar::SetMax(int32_t value) {
    if (!SetIfChanged(FMax, value))
        return;
    // Lowering the maximum pulls the stored position down, but never below the minimum.
    FPosition = std::min(FPosition, std::max(FMin, FMax));
    if (HandleAllocated())
        win::SendMessage(FHandle, win::TBM_SETRANGEMAX, 1, value);
}

int32_t TTrackBar::GetPosition() const {
    return HandleAllocated() ? int32_t(win::SendMessage(FHandle, win::TBM_GETPOS, 0, 0)) : FPosition;
}

void TTrackBar::SetPosition(int32_t value) {
    // When the maximum is below the minimum, the range collapses to the minimum. For example, with
    // Min 10 and Max 5, any value gives 10.
    FPosition = std::clamp(value, FMin, std::max(FMin, FMax));
    if (HandleAllocated())
        win::SendMessage(FHandle, win::TBM_SETPOS, 1, FPosition);
}

void TTrackBar::SetFrequency(int32_t value) {
    if (!SetIfChanged(FFrequency, value))
        return;
    if (HandleAllocated())
        win::SendMessage(FHandle, win::TBM_SETTICFREQ, win::WPARAM(value), 0);
}

// Page and line sizes are stored and sent without comparing them first.
void TTrackBar::SetPageSize(int32_t value) {
    FPageSize = value;
    if (HandleAllocated())
        win::SendMessage(FHandle, win::TBM_SETPAGESIZE, 0, value);
}

void TTrackBar::SetLineSize(int32_t value) {
    FLineSize = value;
    if (HandleAllocated())
        win::SendMessage(FHandle, win::TBM_SETLINESIZE, 0, value);
}

void TTrackBar::SetThumbLength(int32_t value) {
    if (!SetIfChanged(FThumbLength, value))
        return;
    if (HandleAllocated())
        win::SendMessage(FHandle, win::TBM_SETTHUMBLENGTH, win::WPARAM(value), 0);
}

void TTrackBar::SetOrientation(TTrackBarOrientation value) {
    if (!SetIfChanged(FOrientation, value))
        return;
    // The control turns on the spot: width and height swap.
    if (!GetComponentState().Contains(csLoading))
        SetBounds(FLeft, FTop, FHeight, FWidth);
    RecreateWnd();
}

void TTrackBar::SetTickStyle(TTickStyle value) {
    if (SetIfChanged(FTickStyle, value))
        RecreateWnd();
}

void TTrackBar::Changed() {
    if (OnChange)
        OnChange(this);
}

void TTrackBar::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CN_HSCROLL:
    case CN_VSCROLL: {
        // Every scroll report rereads the position, but OnChange is raised only when the value
        // differs from the last one stored.
        if (SetIfChanged(FPosition, GetPosition()))
            Changed();
        return;
    }
    default:
        TWinControl::Dispatch(m);
    }
}

// ---- TUpDown -------------------------------------------------------------------------------------------

TUpDown::TUpDown(TComponent* owner) : TWinControl(owner) {
    // Excluding mouse capture leaves the control's own button handling alone.
    FControlStyle.Exclude(csCaptureMouse);
    FWidth = 16;
    FHeight = 24;
}

// Stops the associate from notifying an up-down that no longer exists.
TUpDown::~TUpDown() {
    if (FAssociate)
        FAssociate->RemoveFreeNotification(this);
}

void TUpDown::CreateParams(TCreateParams& p) {
    RegisterButtonClass();
    TWinControl::CreateParams(p);
    p.SuperClassName = win::UPDOWN_CLASS;
    // UDS_SETBUDDYINT makes the control write its position as text into the attached associate.
    p.Style |= win::UDS_SETBUDDYINT;
    p.Style |= FAlignButton == udRight ? win::UDS_ALIGNRIGHT : win::UDS_ALIGNLEFT;
    if (FWrap)
        p.Style |= win::UDS_WRAP;
    if (FArrowKeys)
        p.Style |= win::UDS_ARROWKEYS;
    if (!FThousands)
        p.Style |= win::UDS_NOTHOUSANDS;
    if (FOrientation == udHorizontal)
        p.Style |= win::UDS_HORZ;
}

void TUpDown::CreateWnd() {
    ComCtrlsCreateWnd(this, [this] { TWinControl::CreateWnd(); });
    win::SendMessage(FHandle, win::UDM_SETRANGE32, win::WPARAM(FMin), FMax);
    win::SendMessage(FHandle, win::UDM_SETPOS32, 0, FPosition);
    // Attaching is done only when the associate has the same parent, since the bounds below are
    // worked out in that parent's client coordinates.
    if (FAssociate && FAssociate->GetParent() == FParent) {
        // Attaching makes the associate give up the up-down's room. When it stands beside the up-down
        // already (a layout saved after attaching), it gets that room back first, so that every new
        // window and every load of the layout leaves both where they were.
        TRect a = FAssociate->GetBoundsRect();
        // For example, with the button on the right and the associate at Left 10, Width 100 beside
        // an up-down at Left 110, Width 16, the associate is first widened to 116. Attaching then
        // takes those 16 pixels back.
        if (a.Top == FTop && FAlignButton == udRight && a.Right == FLeft)
            FAssociate->SetBounds(a.Left, a.Top, a.Width() + FWidth, a.Height());
        else if (a.Top == FTop && FAlignButton == udLeft && a.Left == FLeft + FWidth)
            FAssociate->SetBounds(FLeft, a.Top, a.Width() + FWidth, a.Height());
        win::SendMessage(FHandle, win::UDM_SETBUDDY, reinterpret_cast<win::WPARAM>(FAssociate->GetHandle()),
                         0);
        // The window system moved both controls: the class library takes their new bounds.
        TRect r;
        win::GetWindowRect(FHandle, &r);
        TPoint tl = FParent->ScreenToClient({r.Left, r.Top});
        // The up-down's own fields take its new bounds without moving its window again, while the
        // associate is moved through SetBounds.
        UpdateBoundsFields(tl.X, tl.Y, r.Width(), r.Height());
        win::GetWindowRect(FAssociate->GetHandle(), &r);
        tl = FParent->ScreenToClient({r.Left, r.Top});
        FAssociate->SetBounds(tl.X, tl.Y, r.Width(), r.Height());
    }
}

// A change while the window exists rebuilds it, and CreateWnd attaches the new associate.
void TUpDown::SetAssociate(TWinControl* value) {
    if (value == FAssociate)
        return;
    if (FAssociate)
        FAssociate->RemoveFreeNotification(this);
    FAssociate = value;
    if (value)
        value->FreeNotification(this);
    if (HandleAllocated()) {
        RecreateWnd();
    }
}

void TUpDown::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation == opRemove && component == FAssociate) {
        FAssociate = nullptr;
        // A destroyed associate is detached from the window, unless the up-down itself is being
        // destroyed.
        if (HandleAllocated() && !GetComponentState().Contains(csDestroying))
            win::SendMessage(FHandle, win::UDM_SETBUDDY, 0, 0);
    }
}

void TUpDown::SetMin(int32_t value) {
    if (!SetIfChanged(FMin, value))
        return;
    if (HandleAllocated())
        win::SendMessage(FHandle, win::UDM_SETRANGE32, win::WPARAM(FMin), FMax);
}

void TUpDown::SetMax(int32_t value) {
    if (!SetIfChanged(FMax, value))
        return;
    if (HandleAllocated())
        win::SendMessage(FHandle, win::UDM_SETRANGE32, win::WPARAM(FMin), FMax);
}

// Not const: reading the position from the window also refreshes FPosition, which the scroll
// handling in Dispatch relies on.
int32_t TUpDown::GetPosition() {
    if (HandleAllocated())
        FPosition = int32_t(win::SendMessage(FHandle, win::UDM_GETPOS32, 0, 0));
    return FPosition;
}

// Clamped to the range in either order before it is stored and sent.
void TUpDown::SetPosition(int32_t value) {
    FPosition = std::clamp(value, std::min(FMin, FMax), std::max(FMin, FMax));
    if (HandleAllocated())
        win::SendMessage(FHandle, win::UDM_SETPOS32, 0, FPosition);
}

void TUpDown::SetWrap(bool value) {
    if (SetIfChanged(FWrap, value))
        RecreateWnd();
}

void TUpDown::SetThousands(bool value) {
    if (SetIfChanged(FThousands, value))
        RecreateWnd();
}

void TUpDown::SetArrowKeys(bool value) {
    if (SetIfChanged(FArrowKeys, value))
        RecreateWnd();
}

void TUpDown::SetAlignButton(TUDAlignButton value) {
    if (SetIfChanged(FAlignButton, value))
        RecreateWnd();
}

void TUpDown::SetOrientation(TUDOrientation value) {
    if (SetIfChanged(FOrientation, value))
        RecreateWnd();
}

void TUpDown::Click(TUDBtnType button) {
    if (OnClick)
        OnClick(this, button);
}

bool TUpDown::CanChange() {
    bool allow = true;
    if (OnChanging)
        OnChanging(this, allow);
    return allow;
}

void TUpDown::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CN_NOTIFY: {
        auto* hdr = reinterpret_cast<win::NMHDR*>(m.LParam);
        if (hdr->code == win::UDN_DELTAPOS) {
            auto* nm = reinterpret_cast<win::NMUPDOWN*>(hdr);
            // Each arrow click moves by FIncrement steps. With an increment of 5, a delta of 1
            // becomes 5. A nonzero result cancels the move when OnChanging refuses it.
            nm->iDelta *= FIncrement;
            m.Result = CanChange() ? 0 : 1;
        }
        return;
    }
    case win::UDM_BUDDYDESTROYED:
        // The associate made a new window of its own: hand it over, keeping both controls where they are
        // (they made room for each other already).
        if (FAssociate && FAssociate->GetParent() == FParent && HandleAllocated()) {
            // Both rectangles are saved before attaching, because attaching would take the
            // up-down's room from the associate a second time. They are restored afterwards.
            TRect assocBounds = FAssociate->GetBoundsRect(), mine = GetBoundsRect();
            win::SendMessage(FHandle, win::UDM_SETBUDDY,
                             reinterpret_cast<win::WPARAM>(FAssociate->GetHandle()), 0);
            FAssociate->SetBoundsRect(assocBounds);
            SetBoundsRect(mine);
        }
        return;
    case CN_HSCROLL:
    case CN_VSCROLL:
        // The up-down reports each finished move with SB_THUMBPOSITION; other scroll codes are
        // ignored.
        if (win::LOWORD(m.WParam) == win::SB_THUMBPOSITION) {
            // FPosition still holds the value last read. GetPosition replaces it, so the
            // comparison gives the direction of this move.
            int32_t old = FPosition;
            int32_t pos = GetPosition();
            if (pos != old)
                Click(pos > old ? btNext : btPrev);
        }
        return;
    default:
        TWinControl::Dispatch(m);
    }
}

} // namespace vcl
