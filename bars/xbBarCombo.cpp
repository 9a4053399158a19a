/*
 * Combo items for bars. The base combo asks a handler for a drop-down window, places it next to
 * the active item inside the work area, shows it without activating it, and hides it on close-up.
 * The custom combo supplies its own list box as that window, fills it from the string list of
 * entries, and sizes it from measured rows and widths. It keeps the list's selection in step with
 * the active control's text through a case-insensitive prefix match. The list box has the
 * manager's form as parent only while it is open.
 */
#include "bars/xbBarCombo.h"

#include "bars/xbBarCommon.h"
#include "bars/xbBarControl.h"
#include "bars/xbBarItemLinks.h"
#include "bars/xbBarManager.h"
#include "bars/xbBarPainter.h"
#include "bars/xbBarToolbar.h"
#include "bars/xbBarUtils.h"
#include "lookandfeel/lkClasses.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/StringList.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/User.h"
#include "platform/win/user/WindowStyles.h"

#include <algorithm>

namespace bars {

namespace {

// The code points of a UTF-8 text (a stray byte counts as one).
std::u32string CodePoints(const std::string& text) {
    std::u32string out;
    // Decodes by the lead byte: "é" is C3 A9, so lead >> 5 is 6, length 2, c = 0xC3 & 0x1F = 3,
    // then (3 << 6) | 0x29 = 0xE9.
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Continuation bytes and leads from F8 up get length 1, so they pass through as single
        // values.
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        size_t n = 1;
        for (; n < length && i + n < text.size(); ++n) {
            const auto next = static_cast<unsigned char>(text[i + n]);
            if ((next & 0xC0) != 0x80)
                break;
            c = (c << 6) | (next & 0x3F);
        }
        // A cut or broken sequence yields its lead byte alone and advances one byte, so the next
        // byte is decoded afresh.
        out.push_back(n == length ? c : lead);
        i += n == length ? length : 1;
    }
    return out;
}

bool IsVerticalToolbar(TCustomxbBarControl* window) {
    // Only a vertical TxbBarControl counts; other windows are placed as horizontal.
    auto* toolbar = dynamic_cast<TxbBarControl*>(window);
    return toolbar && toolbar->IsVertical();
}

} // namespace

// ---- TCustomxbBarCombo --------------------------------------------------------------------------------------

TCustomxbBarCombo::TCustomxbBarCombo(vcl::TComponent* owner) : TxbBarEdit(owner) {}

bool TCustomxbBarCombo::CheckKeyForDropDownWindow(uint16_t key, vcl::TShiftState shift) {
    // Every key except Tab, Enter and Escape goes to the drop-down unless the handler changes
    // accept.
    bool accept = key != win::VK_TAB && key != win::VK_RETURN && key != win::VK_ESCAPE;
    if (OnCheckKeyForDropDownWindow)
        OnCheckKeyForDropDownWindow(this, key, shift, accept);
    return accept;
}

win::HWND TCustomxbBarCombo::GetDropDownWindow() {
    // Without a handler, or when the handler leaves it null, there is no drop-down and DropDown
    // stops.
    win::HWND window = nullptr;
    if (OnGetDropDownWindow)
        OnGetDropDownWindow(this, window);
    return window;
}

void TCustomxbBarCombo::DropDown(int32_t x, int32_t y) {
    // OnDropDown may free the combo, so the scope is checked before going on.
    lookandfeel::TlkObjectLinkScope self(this);
    if (OnDropDown)
        OnDropDown(this);
    if (!self.Alive())
        return;
    const win::HWND dropDown = GetDropDownWindow();
    if (!dropDown)
        return;
    // The window is prepared before its rectangle is read, so the placement uses the prepared
    // size.
    PrepareDropDownWindow();
    win::TRect bounds{};
    win::GetWindowRect(dropDown, &bounds);
    const int32_t width = bounds.Right - bounds.Left, height = bounds.Bottom - bounds.Top;
    TxbBarItemLink* link = GetActiveLink();
    TxbBarItemControl* control = link ? link->GetControl() : nullptr;
    TCustomxbBarControl* window = control ? control->GetWindow() : nullptr;
    // With no active control the item rectangle is empty, so w and h are 0.
    const win::TRect item = window ? window->GetItemRect(control) : win::TRect{};
    const int32_t w = item.Right - item.Left, h = item.Bottom - item.Top;
    const win::TRect work = GetWorkAreaAtPoint({x, y});
    // Beside the item: with work 0..1000, x 900, width 200 and w 100, the right leaves 100 against
    // 800 on the left, so x becomes 600.
    if (window && (window->IsMenu() || IsVerticalToolbar(window))) {
        // Beside the item: to its left when the right has less room.
        if (x + width > work.Right && work.Right - x < x - w - work.Left)
            x = x - width - w;
        if (y + height > work.Bottom)
            y = work.Bottom - height;
    } else {
        // Below the item, pushed in from the right edge; above it when there is more room there.
        if (x + width > work.Right)
            x = work.Right - width;
        // Flipping above moves up by the item's height plus the window's height.
        if (y + height > work.Bottom && work.Bottom - y < y - h - work.Top)
            y = y - (h + height);
    }
    // The final clamp keeps the top-left corner on the work area, even for a window larger than
    // it.
    x = std::max(x, work.Left);
    y = std::max(y, work.Top);
    // The first call only moves; the second shows the window and refreshes its frame. Both keep
    // the size, and neither activates the window.
    win::SetWindowPos(dropDown, nullptr, x, y, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    win::SetWindowPos(dropDown, nullptr, 0, 0, 0, 0,
                      win::SWP_SHOWWINDOW | win::SWP_FRAMECHANGED | win::SWP_NOACTIVATE | win::SWP_NOMOVE |
                          win::SWP_NOSIZE);
    AfterDropDown();
}

void TCustomxbBarCombo::CloseUp() {
    // The window is hidden before OnCloseUp runs.
    if (const win::HWND dropDown = GetDropDownWindow())
        win::ShowWindow(dropDown, win::SW_HIDE);
    if (OnCloseUp)
        OnCloseUp(this);
}

// ---- TxbBarCustomCombo --------------------------------------------------------------------------------------

TxbBarCustomCombo::TxbBarCustomCombo(vcl::TComponent* owner)
    : TCustomxbBarCombo(owner), FItems(std::make_unique<vcl::TStringList>()) {
    FItems->SetOnChange([this](vcl::TObject*) { ItemsChanged(); });
    FListBox = new TxbBarDropDownListBox(this);
    FListBox->SetCombo(this);
    // While its list is open the owner form is its parent, which frees it when the form goes first.
    FListBox->FreeNotification(this);
    // The list box draws and measures its rows through the combo, so OnDrawItem and OnMeasureItem
    // apply inside the open list too.
    FListBox->OnDrawEntry = [this](int32_t index, const win::TRect& rect, vcl::TOwnerDrawState state) {
        DrawItem(index, rect, state);
    };
    FListBox->OnMeasureEntry = [this](int32_t index, int32_t& height) { MeasureItemHeight(index, height); };
}

TxbBarCustomCombo::~TxbBarCustomCombo() {
    // The list box goes before the entries; FListBox is already null if the form freed it.
    delete FListBox;
    FListBox = nullptr;
    FItems->SetOnChange(nullptr);
    FItems.reset();
}

void TxbBarCustomCombo::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    TCustomxbBarCombo::Notification(component, operation);
    // Forgets the list box once it is freed elsewhere, so no later call uses a dead pointer.
    if (operation == vcl::opRemove && component == FListBox)
        FListBox = nullptr;
}

vcl::TStrings* TxbBarCustomCombo::GetItems() const { return FItems.get(); }

void TxbBarCustomCombo::SetItems(vcl::TStrings* value) { FItems->Assign(value); }

std::string TxbBarCustomCombo::GetEntry(int32_t index) const {
    return index >= 0 && index < FItems->GetCount() ? FItems->Get(index) : std::string();
}

void TxbBarCustomCombo::ItemsChanged() {
    // Keeps the index inside the entries: index 4 with the entries cut to 3 becomes -1; otherwise
    // the controls only update.
    if (FItemIndex > FItems->GetCount() - 1)
        SetItemIndex(-1);
    else
        UpdateControls();
}

bool TxbBarCustomCombo::CheckKeyForDropDownWindow(uint16_t key, vcl::TShiftState shift) {
    // Only Page Up, Page Down and the arrow keys, with no shift keys held, go to the list; the
    // base's handler is not consulted.
    const bool listKey = key == win::VK_PRIOR || key == win::VK_NEXT || key == win::VK_UP || key == win::VK_DOWN;
    return listKey && shift.Empty();
}

win::HWND TxbBarCustomCombo::GetDropDownWindow() {
    // A handler's window wins; otherwise the list box counts only while it has a parent, which
    // means it is open.
    win::HWND window = TCustomxbBarCombo::GetDropDownWindow();
    if (!window && FListBox && FListBox->GetParent())
        window = FListBox->GetHandle();
    return window;
}

void TxbBarCustomCombo::PrepareDropDownWindow() {
    FListBox->GetItems()->Assign(FItems.get());
    const int32_t width = GetDropDownListWidth();
    // Height is 4 plus the rows shown, at most FDropDownCount: 20 entries, a count of 8 and
    // 16-pixel rows give 4 + 128 = 132.
    int32_t height = 4;
    const int32_t rows = std::min(FItems->GetCount(), FDropDownCount);
    for (int32_t i = 0; i < rows; ++i) {
        int32_t rowHeight = 0;
        MeasureItemHeight(i, rowHeight);
        height += rowHeight;
    }
    win::SetWindowPos(FListBox->GetHandle(), nullptr, 0, 0, width, height,
                      win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

int32_t TxbBarCustomCombo::GetDropDownListWidth() {
    // A scroll bar is counted only when there are more entries than FDropDownCount rows.
    const bool scrolls = FItems->GetCount() > FDropDownCount;
    const int32_t scrollBar = scrolls ? win::GetSystemMetrics(win::SM_CXVSCROLL) : 0;
    int32_t width = FDropDownWidth;
    // A set FDropDownWidth is used as it is. Otherwise width starts at the item's width less its
    // caption and 4 and less the scroll bar, then widens to the widest entry. Item 150, caption
    // 50, scroll bar 17 and widest entry 120 give 120 + 4 + 17 = 141.
    if (width < 1) {
        if (TxbBarItemLink* link = GetActiveLink()) {
            auto* control = dynamic_cast<TxbBarEditControl*>(link->GetControl());
            TCustomxbBarControl* window = control ? control->GetWindow() : nullptr;
            if (window) {
                const win::TRect r = window->GetItemRect(control);
                width = (r.Right - r.Left) - control->GetCaptionWidth() - 4;
            }
        }
        width -= scrollBar;
        for (int32_t i = 0; i < FItems->GetCount(); ++i) {
            int32_t entry = 0;
            MeasureItemWidth(i, entry);
            width = std::max(width, entry);
        }
    }
    return width + 4 + scrollBar;
}

// During DrawValue this is the control's canvas; otherwise the list box's.
vcl::TCanvas* TxbBarCustomCombo::GetCanvas() { return FCurrentCanvas ? FCurrentCanvas : FListBox->GetCanvas(); }

void TxbBarCustomCombo::MeasureItemHeight(int32_t index, int32_t& height) {
    // FItemHeight wins when positive; otherwise the row is one line of text high. OnMeasureItem
    // may then change either.
    height = FItemHeight > 0 ? FItemHeight : GetCanvas()->TextHeight("Qq");
    if (OnMeasureItem)
        OnMeasureItem(this, index, height);
}

void TxbBarCustomCombo::MeasureItemWidth(int32_t index, int32_t& width) {
    // The width is the text plus 2 pixels.
    width = GetCanvas()->TextWidth(GetEntry(index)) + 2;
}

void TxbBarCustomCombo::DrawItem(int32_t index, const win::TRect& rect, vcl::TOwnerDrawState state) {
    // A handler replaces the painter's drawing, but the focus rectangle is drawn either way.
    if (OnDrawItem) {
        OnDrawItem(this, index, rect, state);
    } else if (const TxbBarItemControlPainter* painter = GetPainter()) {
        // The entry in the canvas colours: the brush behind, the font's colour for the text.
        vcl::TCanvas* canvas = GetCanvas();
        const win::HDC dc = canvas->GetHandle();
        win::SetBkColor(dc, win::COLORREF(vcl::ColorToRGB(canvas->GetBrush()->GetColor())));
        win::SetTextColor(dc, win::COLORREF(vcl::ColorToRGB(canvas->GetFont()->GetColor())));
        // Index -1 draws the combo's Text instead of an entry.
        painter->DrawComboListItem(dc, rect, index < 0 ? GetText() : GetEntry(index), FValueDrawing);
    }
    if (state.Contains(vcl::odFocused))
        win::DrawFocusRect(GetCanvas()->GetHandle(), &rect);
}

void TxbBarCustomCombo::DrawValue(TxbBarItemControl* control, vcl::TCanvas* canvas, TxbBarItemLink* link,
                                  const win::TRect& rect) {
    // Both settings hold only for this call, so the list box's own drawing is unaffected
    // afterwards.
    vcl::TSetForScope current(FCurrentCanvas, canvas);
    vcl::TSetForScope drawing(FValueDrawing, true);
    auto* combo = dynamic_cast<TxbBarComboControl*>(control);
    // The focused link's control may hold an index not yet passed to the combo, so its own index
    // is drawn; other links show FItemIndex.
    int32_t index = combo && link && link == GetFocusedLink() ? combo->GetItemIndex() : FItemIndex;
    // An index past the entries (a handler shrank them) draws the text.
    if (index >= FItems->GetCount())
        index = -1;
    DrawItem(index, rect, {});
}

void TxbBarCustomCombo::SetText(const std::string& value) {
    // When the chosen entry already has this text, the index is kept, so among duplicates the
    // chosen one stays; otherwise it is the first match, or -1.
    if (FItemIndex == -1 || GetEntry(FItemIndex) != value)
        FItemIndex = FItems->IndexOf(value);
    TCustomxbBarCombo::SetText(value);
}

void TxbBarCustomCombo::SetItemIndex(int32_t value) {
    if (value == FItemIndex)
        return;
    // Any index outside the entries becomes -1, whose text is empty.
    FItemIndex = value < 0 || value > FItems->GetCount() - 1 ? -1 : value;
    const std::string text = GetEntry(FItemIndex);
    // Choosing an entry whose text equals Text still fires OnChange.
    if (GetText() != text)
        SetText(text);
    else
        ChangeBetweenRepaints();
}

void TxbBarCustomCombo::SetSorted(bool value) {
    if (!vcl::SetIfChanged(FSorted, value))
        return;
    FItems->SetSorted(value);
    // Sorting reorders the entries, so the index is looked up again from the text.
    FItemIndex = FItems->IndexOf(GetText());
}

void TxbBarCustomCombo::DropDown(int32_t x, int32_t y) {
    vcl::TCustomForm* form = GetBarManager() ? GetBarManager()->GetOwnerForm() : nullptr;
    // The list box gets its parent before the base DropDown, because GetDropDownWindow only offers
    // a parented list box.
    if (FListBox)
        FListBox->SetParent(form);
    lookandfeel::TlkObjectLinkScope self(this);
    // The base DropDown runs handlers that may free the combo, so SyncListBox runs only when the
    // scope is still alive.
    TCustomxbBarCombo::DropDown(x, y);
    if (self.Alive())
        SyncListBox();
}

void TxbBarCustomCombo::CloseUp() {
    lookandfeel::TlkObjectLinkScope self(this);
    TCustomxbBarCombo::CloseUp();
    // The parent is dropped after the window is hidden and OnCloseUp has run, unless the handler
    // freed the combo.
    if (self.Alive() && FListBox)
        FListBox->SetParent(nullptr);
}

void TxbBarCustomCombo::AfterDropDown() {
    // A drop-down opened by a mouse press follows the held button into the list.
    if (!FListBox)
        return;
    const bool held = IsPrimaryButtonDown();
    if (held && FListBox->HandleAllocated())
        win::SetCapture(FListBox->GetHandle());
    FListBox->SetTrackingFromCombo(held);
}

void TxbBarCustomCombo::DoCurChange() {
    // The base change handling may free the combo, so the list is synced only when the scope is
    // still alive.
    lookandfeel::TlkObjectLinkScope self(this);
    TCustomxbBarCombo::DoCurChange();
    if (self.Alive())
        SyncListBox();
}

TxbBarComboControl* TxbBarCustomCombo::GetActiveComboControl() const {
    TxbBarItemLink* link = GetActiveLink();
    return link ? dynamic_cast<TxbBarComboControl*>(link->GetControl()) : nullptr;
}

// Case-insensitive, by code points. Returns the first entry that starts with the whole text, or
// else the first entry with the longest shared prefix. For "Apple" and "Apricot", "apz" gives 0,
// and empty text gives -1.
int32_t TxbBarCustomCombo::FindItemByPrefix(const std::string& text) const {
    const std::u32string wanted = CodePoints(vcl::AnsiUpperCase(text));
    size_t matched = 0;
    int32_t result = -1;
    for (int32_t i = 0; i < FItems->GetCount(); ++i) {
        const std::u32string entry = CodePoints(vcl::AnsiUpperCase(FItems->Get(i)));
        // An entry that is shorter than the best match or does not share it is skipped, so result
        // moves only to a strictly longer match.
        if (entry.size() < matched || entry.compare(0, matched, wanted, 0, matched) != 0)
            continue;
        for (size_t k = matched; k < entry.size() && k < wanted.size() && entry[k] == wanted[k]; ++k) {
            matched = k + 1;
            result = i;
        }
        if (!wanted.empty() && matched == wanted.size())
            return i;
    }
    return result;
}

void TxbBarCustomCombo::SyncListBox() {
    // Without an active combo control nothing is synced.
    TxbBarComboControl* control = GetActiveComboControl();
    if (!control)
        return;
    const std::string text = control->GetText();
    int32_t index = control->GetItemIndex();
    // An index past the entries (a handler shrank them) counts as none.
    if (index < 0 || index >= FItems->GetCount() || FItems->Get(index) != text)
        index = FindItemByPrefix(text);
    // The control takes the index even when the list is closed.
    control->AssignItemIndex(index);
    if (!IsDroppedDown() || !FListBox || !FListBox->HandleAllocated())
        return;
    // A case-insensitive exact match is selected. Otherwise the list shows no selection and
    // scrolls to the nearest prefix match, or to the top when there is none.
    if (index >= 0 && vcl::AnsiCompareText(FItems->Get(index), text) == 0) {
        FListBox->SetItemIndex(index);
    } else {
        FListBox->SetItemIndex(-1);
        FListBox->SetTopIndex(std::max(index, 0));
    }
}

// ---- Property tables ----------------------------------------------------------------------------------------

void RegisterBarComboTables() {
    using C = TCustomxbBarCombo;
    // Registers the published properties, their defaults and the events of the three combo
    // classes, and pairs each item class with its control class.
    vcl::DefineClassProperties<C, TxbBarEdit>()
        .Property("ShowEditor", &C::GetShowEditor, &C::SetShowEditor)
        .Default(true)
        .Event("OnCheckKeyForDropDownWindow", &C::OnCheckKeyForDropDownWindow)
        .Event("OnCloseUp", &C::OnCloseUp)
        .Event("OnDropDown", &C::OnDropDown)
        .Event("OnGetDropDownWindow", &C::OnGetDropDownWindow);
    RegisterItemClass<C, TCustomxbBarComboControl>("TCustomxbBarCombo", true);
    using U = TxbBarCustomCombo;
    vcl::DefineClassProperties<U, C>()
        .Property("DropDownCount", &U::GetDropDownCount, &U::SetDropDownCount)
        .Default(8)
        .Property("DropDownWidth", &U::GetDropDownWidth, &U::SetDropDownWidth)
        .Default(0)
        .Event("OnDrawItem", &U::OnDrawItem)
        .Event("OnMeasureItem", &U::OnMeasureItem);
    using T = TxbBarCombo;
    vcl::DefineClassProperties<T, U>()
        .Property("ItemHeight", &T::GetItemHeight, &T::SetItemHeight)
        .Default(0)
        .Property("Items", &T::GetItems, &T::SetItems)
        .Property("Sorted", &T::GetSorted, &T::SetSorted)
        .Default(false)
        .Property("ItemIndex", &T::GetItemIndex, &T::SetItemIndex);
    RegisterItemClass<T, TxbBarComboControl>("TxbBarCombo", true);
}

} // namespace bars
