/*
 * A combo box with a frame, a read-only mode, completion as the user types in the edit field, and
 * an incremental search for the list-only styles, painted over the native control after each
 * WM_PAINT. Keys in the edit field pass through EditWndProc to EditKeyDown and EditChar, which
 * build FSearchText (the typed prefix) and hand it to AutoCompleteKey; a list-only box's
 * characters go from Dispatch to SearchChar and FindAndSelect, and a timer clears the prefix after
 * a pause. FSuppress keeps CBN_EDITCHANGE from completing text the control set itself. Every call
 * that can run a user handler is followed by a check of a FAliveToken watch, since the handler may
 * free the control.
 */
#include "controls/FcComboBox.h"

#include "controls/FcCommon.h"
#include "controls/FcThemeServices.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Scope.h"
#include "platform/win/kernel/Utf16.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/User.h"
#include "platform/win/user/WindowStyles.h"

#include <algorithm>

namespace controls {

namespace {

// True for a UTF-8 continuation byte (10xxxxxx), which never starts a character.
bool ComboContinuation(char c) { return (uint8_t(c) & 0xC0) == 0x80; }

// A byte offset moved back onto the start of the character it falls in, and into the text.
size_t ComboClamp(const std::string& s, int32_t pos) {
    // Out-of-range offsets become 0 or the size; the size itself is left alone. In "é" (two
    // bytes), pos 1 moves back to 0.
    size_t p = size_t(std::clamp<int32_t>(pos, 0, int32_t(s.size())));
    while (p > 0 && p < s.size() && ComboContinuation(s[p]))
        --p;
    return p;
}

// The start of the character before pos.
size_t ComboPrevChar(const std::string& s, size_t pos) {
    if (pos == 0)
        return 0;
    --pos;
    // In "aé" (bytes a, C3, A9), pos 3 steps to 2, a continuation byte, and then to 1.
    while (pos > 0 && ComboContinuation(s[pos]))
        --pos;
    return pos;
}

// The end of the character at pos.
size_t ComboNextChar(const std::string& s, size_t pos) {
    if (pos >= s.size())
        return s.size();
    ++pos;
    // In "aé", pos 1 moves past the continuation byte at 2 and returns 3.
    while (pos < s.size() && ComboContinuation(s[pos]))
        ++pos;
    return pos;
}

size_t ComboCharCount(const std::string& s) {
    // Counts the bytes that start a character: "aé" has three bytes and two characters.
    return size_t(std::count_if(s.begin(), s.end(), [](char c) { return !ComboContinuation(c); }));
}

// The byte offset where character n starts (the end when the text is shorter).
size_t ComboOffsetOfChar(const std::string& s, size_t n) {
    size_t pos = 0;
    // For "aé", n = 1 gives 1 and n = 5 gives 3, the size.
    for (size_t i = 0; i < n && pos < s.size(); ++i)
        pos = ComboNextChar(s, pos);
    return pos;
}

// Everything from the space upward except DEL, including values above 127.
bool ComboPrintable(uint32_t key) { return key >= 32 && key != 127; }

TRect ComboShrunk(const TRect& r, int32_t by) { return {r.Left + by, r.Top + by, r.Right - by, r.Bottom - by}; }

void ComboFill(vcl::TCanvas* c, const TRect& r, TColor color) {
    c->GetBrush()->SetStyle(vcl::bsSolid);
    c->GetBrush()->SetColor(color);
    c->FillRect(r);
}

vcl::TOwnerDrawState ComboDrawState(win::UINT bits) {
    // Translates the ODS_ bits of a DRAWITEMSTRUCT into the owner-draw state set; unknown bits are
    // dropped.
    vcl::TOwnerDrawState state;
    const std::pair<win::UINT, vcl::TOwnerDrawStateItem> map[] = {
        {win::ODS_SELECTED, vcl::odSelected}, {win::ODS_GRAYED, vcl::odGrayed},
        {win::ODS_DISABLED, vcl::odDisabled}, {win::ODS_CHECKED, vcl::odChecked},
        {win::ODS_FOCUS, vcl::odFocused},     {win::ODS_DEFAULT, vcl::odDefault},
        {win::ODS_COMBOBOXEDIT, vcl::odComboBoxEdit}};
    for (const auto& [bit, item] : map)
        if (bits & bit)
            state.Include(item);
    return state;
}

} // namespace

// ---- Construction and settings ------------------------------------------------------------------------

TFcCustomComboBox::TFcCustomComboBox(vcl::TComponent* owner)
    : vcl::TCustomComboBox(owner), TFcFramedControl(this), FSearchTimer(std::make_unique<vcl::TTimer>(nullptr)),
      FPaintCanvas(std::make_unique<vcl::TControlCanvas>()) {
    // The search timer starts off and is only started by RestartSearchTimer after a search
    // character.
    FSearchTimer->SetEnabled(false);
    FSearchTimer->SetInterval(ComboSearchResetMs);
    FSearchTimer->SetOnTimer([this](vcl::TObject*) { SearchTimerFired(); });
    FPaintCanvas->SetControl(this);
    // The colour the control shows while unfocused; StateColor derives the shown colour from it
    // and the focus.
    FNormalColor = vcl::TCustomComboBox::GetColor();
}

TFcCustomComboBox::~TFcCustomComboBox() {
    // The token is cleared first, so any watch held by a handler still running sees the control as
    // gone; the timer is then freed so it cannot fire into a half-destroyed object.
    FAliveToken.Clear();
    FSearchTimer.reset();
    UnlinkFrameController();
}

void TFcCustomComboBox::SetReadOnly(bool value) {
    // Nothing happens when the value is unchanged.
    if (!vcl::SetIfChanged(FReadOnly, value))
        return;
    // A box without an edit field (the list-only style) has no edit handle; CreateWnd repeats the
    // setting for a new window.
    if (HandleAllocated())
        if (win::HWND edit = GetEditHandle())
            win::SendMessage(edit, win::EM_SETREADONLY, value, 0);
    Invalidate();
}

void TFcCustomComboBox::SetDropDownWidth(int32_t value) { SetDroppedWidth(value); }

void TFcCustomComboBox::SetItemHeightValue(int32_t value) {
    const int32_t before = GetItemHeight();
    SetItemHeight(value);
    // Only the owner-draw styles get a new window, and only when a window exists and the height
    // really changed.
    if (before != GetItemHeight() && HandleAllocated() &&
        (GetStyle() == vcl::csOwnerDrawFixed || GetStyle() == vcl::csOwnerDrawVariable))
        RecreateWnd();
}

void TFcCustomComboBox::FrameVisibleChanged() {
    // The frame is drawn in place of the 3-D look.
    SetParentCtl3D(!FFrame.FrameVisible);
    SetCtl3D(!FFrame.FrameVisible);
    Invalidate();
}

void TFcCustomComboBox::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    vcl::TCustomComboBox::Notification(component, operation);
    FrameControllerNotification(component, operation);
}

void TFcCustomComboBox::DefineProperties(vcl::TFiler* filer) {
    vcl::TCustomComboBox::DefineProperties(filer);
    DefineLegacyFrameReaders(filer);
}

void TFcCustomComboBox::Loaded() {
    vcl::TCustomComboBox::Loaded();
    // After streaming, the stored colour is applied through the focus rule and the hover and focus
    // flags start cleared.
    UpdateColors();
    FFocused = false;
    FMouseOver = false;
}

void TFcCustomComboBox::CreateWnd() {
    vcl::TCustomComboBox::CreateWnd();
    if (FReadOnly)
        if (win::HWND edit = GetEditHandle())
            win::SendMessage(edit, win::EM_SETREADONLY, 1, 0);
}

// ---- Colours and frame state ----------------------------------------------------------------------------

void TFcCustomComboBox::SetColor(TColor value) {
    FNormalColor = value;
    // While loading, the colour is set directly; otherwise it goes through UpdateColors so a
    // focused box keeps its focus colour.
    if (Loading())
        ApplyColor(value);
    else
        UpdateColors();
}

void TFcCustomComboBox::ApplyColor(TColor value) { vcl::TCustomComboBox::SetColor(value); }

void TFcCustomComboBox::UpdateColors() { ApplyColor(StateColor(FFocused, FNormalColor)); }

void TFcCustomComboBox::UpdateFrameState(bool isOver, bool value) {
    // isOver picks which flag the value updates: the mouse-over flag or the focus flag.
    if (isOver)
        FMouseOver = value;
    else
        FFocused = value;
    // Only flat buttons or a hot-tracked frame look different when hot, and an open list is left
    // undisturbed.
    if ((FFrame.FlatButtons || FFrame.FrameHotTrack) && HandleAllocated() && !GetDroppedDown()) {
        TRect r{0, 0, GetWidth(), GetHeight()};
        // Without frame hot tracking only the button strip is redrawn: for width 120 and a
        // scroll-bar width of 17, from x = 101 to the right edge.
        if (!FFrame.FrameHotTrack)
            r.Left = r.Right - win::GetSystemMetrics(win::SM_CXVSCROLL) - 2;
        // RDW_UPDATENOW paints at once, so PaintOver runs before the next message.
        win::RedrawWindow(GetHandle(), &r, nullptr, win::RDW_INVALIDATE | win::RDW_UPDATENOW | win::RDW_NOERASE);
    }
    UpdateColors();
}

void TFcCustomComboBox::DoEnter() {
    vcl::TCustomComboBox::DoEnter();
    UpdateFrameState(false, true);
}

void TFcCustomComboBox::DoExit() {
    // The inherited DoExit runs OnExit, which may free the control, hence the watch.
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    vcl::TCustomComboBox::DoExit();
    if (!alive.Alive())
        return;
    FSearchText.clear();
    FSearchTimer->SetEnabled(false);
    // Leaving a drop-down box whose non-empty text matches no item in full raises OnNotInList.
    if (GetStyle() == vcl::csDropDown && HandleAllocated()) {
        const std::string text = win::GetWindowTextString(GetHandle());
        if (!text.empty() && IndexOfItem(text) < 0)
            DoNotInList();
        if (!alive.Alive())
            return;
    }
    UpdateFrameState(false, false);
}

void TFcCustomComboBox::MouseEnter() {
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TFcCustomComboBox::MouseLeave() {
    if (OnMouseLeave)
        OnMouseLeave(this);
}

// ---- Finding and completing -----------------------------------------------------------------------------

int32_t TFcCustomComboBox::FindItem(const std::string& s) {
    // HandleNeeded creates the window if needed, since the search is done by the native control.
    HandleNeeded();
    // CB_FINDSTRING with -1 searches the whole list for the first item that begins with s; CB_ERR
    // (negative) becomes -1.
    const auto found = win::SendMessage(GetHandle(), win::CB_FINDSTRING, win::WPARAM(-1),
                                        reinterpret_cast<win::LPARAM>(s.c_str()));
    return found < 0 ? -1 : int32_t(found);
}

int32_t TFcCustomComboBox::IndexOfItem(const std::string& s) {
    HandleNeeded();
    // Like FindItem, but the item must match the whole text.
    const auto found = win::SendMessage(GetHandle(), win::CB_FINDSTRINGEXACT, win::WPARAM(-1),
                                        reinterpret_cast<win::LPARAM>(s.c_str()));
    return found < 0 ? -1 : int32_t(found);
}

void TFcCustomComboBox::ChangeText(const std::string& s) {
    // Skipped when both the stored text and, if a window exists, the window text already equal s.
    if (GetText() == s && (!HandleAllocated() || win::GetWindowTextString(GetHandle()) == s))
        return;
    // FSuppress is true while the text is set, so CompleteEditChange ignores a CBN_EDITCHANGE that
    // arrives in that time; the old value returns afterwards.
    vcl::TSetForScope suppressed(FSuppress, true);
    SetText(s);
}

void TFcCustomComboBox::InvalidKeyBeep() {
    if (FBeepOnInvalidKey)
        win::MessageBeep(0);
}

bool TFcCustomComboBox::KeyPressEvent(uint32_t& key) {
    // The event's character holds ASCII only; other characters pass it by unchanged.
    if (key >= 0x80)
        return true;
    char c = char(key);
    // DoKeyPress runs OnKeyPress, which may change or zero the character.
    const bool eaten = DoKeyPress(c);
    key = uint8_t(c);
    // True when the key should still be processed: not eaten and not zeroed by the handler.
    return !eaten && key != 0;
}

void TFcCustomComboBox::EditSel(int32_t& start, int32_t& end) {
    win::DWORD a = 0, b = 0;
    win::SendMessage(GetHandle(), win::CB_GETEDITSEL, reinterpret_cast<win::WPARAM>(&a),
                     reinterpret_cast<win::LPARAM>(&b));
    // The two ends are ordered, so start never exceeds end.
    start = int32_t(std::min(a, b));
    end = int32_t(std::max(a, b));
}

void TFcCustomComboBox::SetEditSel(int32_t start, int32_t end) {
    win::SendMessage(GetHandle(), win::CB_SETEDITSEL, 0, win::MAKELPARAM(start, end));
}

bool TFcCustomComboBox::AutoCompleteKey(const std::string& s, uint32_t key) {
    // No item begins with s: nothing changes and the caller decides what to do with the key.
    const int32_t i = FindItem(s);
    if (i < 0)
        return false;
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    const std::string item = GetItems()->Get(i);
    // With FKeepSearchCase, typing "ap" against "Apple" shows "apple": s plus the item's text from
    // character 2 on.
    if (FKeepSearchCase) {
        // The typed part keeps the user's letter case.
        ChangeText(s + item.substr(ComboOffsetOfChar(item, ComboCharCount(s))));
    } else {
        // Otherwise the item is selected and its own text shown.
        SetItemIndex(i);
        if (win::GetWindowTextString(GetHandle()) != item)
            ChangeText(item);
    }
    // Click, Change and the optional key event each may free the control; a freed control still
    // reports the key handled.
    Click();
    if (!alive.Alive())
        return true;
    Change();
    if (!alive.Alive())
        return true;
    if (key != 0) {
        KeyPressEvent(key);
        if (!alive.Alive())
            return true;
    }
    const std::string text = win::GetWindowTextString(GetHandle());
    // The completed tail is selected, so the next character typed replaces it: "ap" completed to
    // "Apple" selects bytes 2 to 5.
    SetEditSel(int32_t(ComboOffsetOfChar(text, ComboCharCount(s))), int32_t(text.size()));
    DoMatch();
    return true;
}

void TFcCustomComboBox::FindAndSelect(const std::string& s, uint32_t key) {
    const int32_t i = FindItem(s);
    // No match: the search text is not changed.
    if (i < 0) {
        InvalidKeyBeep();
        return;
    }
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    // The prefix is stored only once it matched an item.
    SetItemIndex(i);
    FSearchText = s;
    Click();
    if (!alive.Alive())
        return;
    Change();
    if (alive.Alive() && key != 0)
        KeyPressEvent(key);
}

void TFcCustomComboBox::DoMatch() {
    if (OnMatch)
        OnMatch(this);
}

void TFcCustomComboBox::DoNotInList() {
    if (OnNotInList)
        OnNotInList(this);
}

void TFcCustomComboBox::DoSelEndOk() {
    if (OnSelEndOk)
        OnSelEndOk(this);
}

void TFcCustomComboBox::DoSelEndCancel() {
    if (OnSelEndCancel)
        OnSelEndCancel(this);
}

void TFcCustomComboBox::DoDeleteItem(void* data) {
    if (OnDeleteItem)
        OnDeleteItem(this, data);
}

// ---- The edit field ---------------------------------------------------------------------------------------

void TFcCustomComboBox::EditWndProc(vcl::TMessage& m) {
    // At design time the edit field behaves natively.
    if (Designing()) {
        vcl::TCustomComboBox::EditWndProc(m);
        return;
    }
    switch (m.Msg) {
    case win::WM_KEYDOWN:
        if (EditKeyDown(m))
            return;
        break;
    case win::WM_SYSKEYDOWN:
        // Marks the character that follows an Alt key, which EditChar then lets through once.
        FSysKey = true;
        // A read-only box swallows every system key except F4.
        if (FReadOnly && m.WParam != win::WPARAM(win::VK_F4))
            return;
        break;
    case win::WM_CHAR:
        if (EditChar(m))
            return;
        break;
    case win::WM_LBUTTONDOWN:
        // After a click the whole current text becomes the search prefix, so typing continues from
        // it.
        if (FAutoComplete && GetStyle() == vcl::csDropDown)
            FSearchText = win::GetWindowTextString(GetHandle());
        break;
    case win::WM_PASTE:
    case win::WM_CUT:
        // Cutting and pasting are refused without FAllowEdit; otherwise the native edit runs first
        // and the new text is completed.
        if (!FAllowEdit)
            return;
        vcl::TCustomComboBox::EditWndProc(m);
        CompleteAfterPaste();
        return;
    default:
        break;
    }
    vcl::TCustomComboBox::EditWndProc(m);
}

bool TFcCustomComboBox::EditKeyDown(vcl::TMessage& m) {
    // A plain key-down ends the Alt sequence flagged by WM_SYSKEYDOWN.
    FSysKey = false;
    if (!FAutoComplete)
        return false;
    const auto key = int(m.WParam);
    const bool shift = win::GetKeyState(win::VK_SHIFT) < 0;
    switch (key) {
    // Moving through the list resets the prefix and suppresses completion of the edit change the
    // move causes; a read-only box swallows these keys.
    case win::VK_PRIOR:
    case win::VK_NEXT:
    case win::VK_UP:
    case win::VK_DOWN:
        FSuppress = true;
        FSearchText.clear();
        return FReadOnly;
    case win::VK_END:
    case win::VK_HOME:
    case win::VK_LEFT:
    case win::VK_RIGHT:
        // Caret keys take the whole text as the new prefix.
        FSearchText = win::GetWindowTextString(GetHandle());
        return false;
    case win::VK_INSERT:
        // Without FAllowEdit every Insert is swallowed; Shift+Insert pastes here and then
        // completes the pasted text.
        if (!FAllowEdit)
            return true;
        if (shift) {
            const vcl::TAliveWatch alive = FAliveToken.Watch();
            vcl::TCustomComboBox::EditWndProc(m);
            if (alive.Alive())
                CompleteAfterPaste();
            return true;
        }
        return false;
    case win::VK_DELETE: {
        const std::string text = win::GetWindowTextString(GetHandle());
        int32_t start = 0, end = 0;
        EditSel(start, end);
        const size_t from = ComboClamp(text, start);
        size_t to = ComboClamp(text, end);
        // Without FAllowEdit, Delete is allowed only when the selection covers the whole text.
        if (!FAllowEdit && !(from == 0 && to >= text.size()))
            return true;
        // In "abc" with the caret at 1, from and to are both 1; to becomes 2 and the prefix "ac".
        // The native edit then performs the delete.
        if (to <= from)
            to = ComboNextChar(text, from); // at least one whole character
        FSearchText = text;
        FSearchText.erase(from, to - from);
        return false;
    }
    case win::VK_F4:
        return FReadOnly;
    default:
        return false;
    }
}

bool TFcCustomComboBox::EditChar(vcl::TMessage& m) {
    auto key = uint32_t(m.WParam);
    // The character produced with Alt passes through once.
    if (FSysKey) {
        FSysKey = false;
        return false;
    }
    if (FReadOnly)
        return key != 3; // Ctrl+C still copies
    if (!FAutoComplete)
        return false;
    // FInKey stops the search timer from clearing the prefix in the middle of a key; the scope
    // exit resets it only if the control still exists.
    FInKey = true;
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    vcl::ScopeExit done([this, alive]() noexcept {
        if (alive.Alive())
            FInKey = false;
    });
    switch (key) {
    case 8:
        return EditBackspace(m);
    case 13:
        // Enter with the list open ends the selection; FEnter makes CompleteEditChange skip the
        // edit change that follows. The key then goes on to the native edit.
        if (GetDroppedDown())
            DoSelEndOk();
        if (alive.Alive())
            FEnter = true;
        return false;
    // Codes 22 and 24, Ctrl+V and Ctrl+X: blocked without FAllowEdit, else performed here and
    // completed.
    case 22:
    case 24:
        if (!FAllowEdit)
            return true;
        vcl::TCustomComboBox::EditWndProc(m);
        if (alive.Alive())
            CompleteAfterPaste();
        return true;
    case 27: {
        // Escape with the list closed clears the selection; with the list open the key is passed
        // on so the native control closes the list.
        const bool dropped = GetDroppedDown();
        if (!dropped)
            SetItemIndex(-1);
        FSearchText.clear();
        Click();
        if (!alive.Alive())
            return true;
        Change();
        if (!alive.Alive())
            return true;
        uint32_t esc = 27;
        KeyPressEvent(esc);
        return !dropped;
    }
    default:
        if (ComboPrintable(key))
            return EditPrintable(m, key);
        return false;
    }
}

bool TFcCustomComboBox::EditBackspace(vcl::TMessage& m) {
    std::string s = FSearchText;
    // An empty prefix beeps; the native backspace runs only when editing is allowed.
    if (s.empty()) {
        InvalidKeyBeep();
        return !FAllowEdit;
    }
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    int32_t start = 0, end = 0;
    EditSel(start, end);
    const size_t caret = ComboClamp(s, start);
    const size_t selEnd = ComboClamp(s, end);
    // A caret at or past the prefix's end drops the last character: after "ap" was completed to
    // "Apple" (selection 2 to 5), the prefix becomes "a" and completion then shows "Apple" with 1
    // to 5 selected.
    if (size_t(start) >= s.size()) {
        s.erase(ComboPrevChar(s, s.size())); // the last whole character
    } else if (end > start && FAllowEdit) {
        s.erase(caret, std::max(selEnd, caret) - caret);
        SetEditSel(int32_t(caret), int32_t(caret));
        win::SendMessage(GetHandle(), win::CB_SETCURSEL, win::WPARAM(-1), 0);
    } else if (FAllowEdit && caret > 0) {
        const size_t prev = ComboPrevChar(s, caret);
        s.erase(prev, caret - prev);
    }
    Change();
    if (!alive.Alive())
        return true;
    // A prefix emptied this way clears the selection (and, when the case is kept, the text) and
    // fires Click, Change and the key event for backspace.
    if (s.empty()) {
        SetItemIndex(-1);
        if (FKeepSearchCase)
            ChangeText("");
        FSearchText.clear();
        Click();
        if (!alive.Alive())
            return true;
        Change();
        if (!alive.Alive())
            return true;
        uint32_t backspace = 8;
        KeyPressEvent(backspace);
        return true;
    }
    FSearchText = s;
    // The shortened prefix is completed if an item begins with it; otherwise the native backspace
    // runs only when editing is allowed.
    if (AutoCompleteKey(s, 0))
        return true;
    if (!FAllowEdit)
        return true;
    (void)m;
    return false;
}

bool TFcCustomComboBox::EditPrintable(vcl::TMessage& m, uint32_t key) {
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    // OnKeyPress runs first; a key it eats or zeroes goes no further.
    if (!KeyPressEvent(key))
        return true;
    if (!alive.Alive())
        return true;
    m.WParam = win::WPARAM(key);
    // The handler may change the character; a non-printable replacement goes to the native edit as
    // it is.
    if (!ComboPrintable(key)) {
        DefaultEditHandler(m);
        return true;
    }
    const std::string before = FSearchText;
    std::string s = FSearchText;
    int32_t start = 0, end = 0;
    EditSel(start, end);
    const size_t caret = ComboClamp(s, start);
    // The prospective prefix: a selection inside the prefix is removed, then the character is
    // inserted at the caret. With prefix "ap" and "Apple" selected from 2, typing "p" gives "app".
    if (end > start && caret < s.size())
        s.erase(caret, ComboClamp(s, end) - caret);
    std::string typed;
    win::AppendUtf8(typed, char32_t(key));
    s.insert(std::min(caret, s.size()), typed);
    const std::string textBefore = win::GetWindowTextString(GetHandle());
    FSearchText = s;
    // Key 0, since OnKeyPress already ran for this character.
    if (AutoCompleteKey(s, 0))
        return true;
    if (!alive.Alive())
        return true;
    if (FAllowEdit) {
        // No item begins so: the character goes in as typed, over what was selected.
        ChangeText(textBefore);
        SetEditSel(start, end);
        DefaultEditHandler(m);
        return true;
    }
    InvalidKeyBeep();
    // Without FAllowEdit an unmatched character is refused and the prefix reverts.
    FSearchText = before;
    return true;
}

void TFcCustomComboBox::CompleteAfterPaste() {
    FSearchText = win::GetWindowTextString(GetHandle());
    AutoCompleteKey(FSearchText, 0);
}

// ---- A list-only box's search -----------------------------------------------------------------------------

bool TFcCustomComboBox::SearchChar(uint32_t key) {
    // A read-only list-only box swallows backspace, Escape and printable characters without
    // searching.
    if (FReadOnly)
        return key == 8 || key == 27 || ComboPrintable(key);
    FInKey = true;
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    vcl::ScopeExit done([this, alive]() noexcept {
        if (alive.Alive())
            FInKey = false;
    });
    if (key == 8) {
        // An empty prefix beeps and searches for the empty text.
        if (FSearchText.empty()) {
            InvalidKeyBeep();
            FindAndSelect("", 8);
            return true;
        }
        std::string s = FSearchText;
        // Backspace drops the prefix's last character; when FindAndSelect finds nothing it leaves
        // FSearchText as it was, so the shorter text is stored here.
        s.erase(ComboPrevChar(s, s.size()));
        if (!s.empty()) {
            FindAndSelect(s, 8);
            if (alive.Alive() && FSearchText != s && FindItem(s) < 0)
                FSearchText = s; // the shorter text stands, whether or not it matched
            return true;
        }
        // A prefix emptied by backspace selects the first item, if any, and fires Click, Change
        // and the key event.
        if (GetCount() > 0)
            SetItemIndex(0);
        Click();
        if (!alive.Alive())
            return true;
        Change();
        if (!alive.Alive())
            return true;
        uint32_t backspace = 8;
        KeyPressEvent(backspace);
        if (alive.Alive())
            FSearchText.clear();
        return true;
    }
    if (key == 27) {
        // KeyDown set FEscClosedList when this Escape closed an open list; then only the flag is
        // reset. Otherwise the first item is selected.
        if (FEscClosedList) {
            FEscClosedList = false;
        } else if (GetCount() > 0) {
            SetItemIndex(0);
            Click();
            if (!alive.Alive())
                return true;
            Change();
            if (!alive.Alive())
                return true;
        }
        FSearchText.clear();
        // Escape goes on to the inherited handling.
        return false;
    }
    if (!ComboPrintable(key))
        return false;
    std::string s = FSearchText;
    // Printable characters extend the prefix and restart the pause after which the timer clears
    // it.
    win::AppendUtf8(s, char32_t(key));
    FindAndSelect(s, key);
    if (alive.Alive())
        RestartSearchTimer();
    return true;
}

void TFcCustomComboBox::RestartSearchTimer() {
    // Turning the timer off and on restarts its interval.
    FSearchTimer->SetEnabled(false);
    FSearchTimer->SetEnabled(true);
}

void TFcCustomComboBox::SearchTimerFired() {
    // Inside a key the timer stays enabled, so a later tick clears the prefix.
    if (FInKey)
        return;
    FSearchTimer->SetEnabled(false);
    FSearchText.clear();
}

// ---- Keys and the wheel ------------------------------------------------------------------------------------

void TFcCustomComboBox::KeyDown(uint16_t& key, vcl::TShiftState shift) {
    // Records whether the list is open before the inherited handling closes it; SearchChar reads
    // the flag for the Escape character that follows.
    if (key == win::VK_ESCAPE) {
        FEscClosedList = GetDroppedDown();
        FSearchText.clear();
    } else if (key >= win::VK_PRIOR && key <= win::VK_DOWN) {
        FSearchText.clear();
    }
    vcl::TCustomComboBox::KeyDown(key, shift);
}

void TFcCustomComboBox::KeyPress(char& key) {
    // With TabOnEnter, Enter with the list closed is dropped and a Tab key-down is posted in its
    // place.
    if (FTabOnEnter && key == '\r' && !GetDroppedDown()) {
        key = 0;
        win::PostMessage(GetHandle(), win::WM_KEYDOWN, win::WPARAM(win::VK_TAB), 0);
        return;
    }
    if (GetStyle() == vcl::csDropDown && ComboPrintable(uint8_t(key)) && GetMaxLength() > 0 &&
        HandleAllocated()) {
        int32_t start = 0, end = 0;
        EditSel(start, end);
        // A drop-down box already holding MaxLength characters refuses a new one unless a
        // selection is to be replaced.
        if (int32_t(ComboCharCount(win::GetWindowTextString(GetHandle()))) >= GetMaxLength() && start == end) {
            InvalidKeyBeep();
            key = 0;
            return;
        }
    }
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    vcl::TCustomComboBox::KeyPress(key);
    // With AutoDropDown, Tab closes the list and any other surviving character except backspace
    // and Escape opens it.
    if (!alive.Alive() || !GetAutoDropDown() || key == 0)
        return;
    if (key == '\t') {
        if (GetDroppedDown())
            SetDroppedDown(false);
    } else if (key != '\b' && key != 27 && !GetDroppedDown()) {
        SetDroppedDown(true);
    }
}

bool TFcCustomComboBox::DoMouseWheel(vcl::TShiftState shift, int32_t wheelDelta, win::TPoint mousePos) {
    // The wheel is reported handled in every case.
    vcl::TCustomComboBox::DoMouseWheel(shift, wheelDelta, mousePos);
    return true;
}

bool TFcCustomComboBox::DoMouseWheelDown(vcl::TShiftState, win::TPoint) {
    if (GetDroppedDown()) {
        // With the list open the wheel scrolls it by the system's wheel lines (3 if the query does
        // not set them) instead of changing the selection.
        win::UINT lines = 3;
        win::SystemParametersInfo(win::SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        const auto top = int32_t(win::SendMessage(GetHandle(), win::CB_GETTOPINDEX, 0, 0));
        win::SendMessage(GetHandle(), win::CB_SETTOPINDEX, win::WPARAM(top + int32_t(lines)), 0);
        return true;
    }
    const int32_t index = GetItemIndex();
    // With the list closed: the next item, the first when none is selected; the last item stays
    // put.
    WheelSelect(index < 0 ? 0 : std::min(index + 1, GetCount() - 1));
    return true;
}

bool TFcCustomComboBox::DoMouseWheelUp(vcl::TShiftState, win::TPoint) {
    if (GetDroppedDown()) {
        win::UINT lines = 3;
        win::SystemParametersInfo(win::SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        const auto top = int32_t(win::SendMessage(GetHandle(), win::CB_GETTOPINDEX, 0, 0));
        win::SendMessage(GetHandle(), win::CB_SETTOPINDEX, win::WPARAM(std::max(0, top - int32_t(lines))), 0);
        return true;
    }
    const int32_t index = GetItemIndex();
    // The previous item, never below the first; with no selection, the first.
    WheelSelect(index < 0 ? 0 : std::max(index - 1, 0));
    return true;
}

void TFcCustomComboBox::WheelSelect(int32_t index) {
    // Click and Change only for a real move; an empty list has nothing to select.
    if (GetCount() == 0 || index == GetItemIndex())
        return;
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    SetItemIndex(index);
    Click();
    if (alive.Alive())
        Change();
}

void TFcCustomComboBox::CloseUp() {
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    // Repainted after the list closes, since the flat button's look depends on the open state.
    vcl::TCustomComboBox::CloseUp();
    if (alive.Alive())
        Invalidate();
}

// ---- Painting ----------------------------------------------------------------------------------------------

TRect TFcCustomComboBox::ButtonRect() const {
    // The inset is 1 with visual styles, else 2. Unthemed, width 120 and a scroll-bar width of 17
    // give x 101 to 118; right-to-left puts the button at the left edge.
    const int32_t b = GetThemeServices()->ThemesEnabled() ? 1 : 2;
    const int32_t w = win::GetSystemMetrics(win::SM_CXVSCROLL);
    const int32_t width = GetWidth(), height = GetHeight();
    if (const_cast<TFcCustomComboBox*>(this)->UseRightToLeftAlignment())
        return {b, b, b + w, height - b};
    return {width - w - b, b, width - b, height - b};
}

// The drop-down button over the native one: the field's colour when read-only, else a flat button (its
// arrow, or the hot or pressed look).
void TFcCustomComboBox::PaintButtonOver(vcl::TCanvas* c, win::HDC dc, const TRect& button, bool themed) {
    TThemeServices* themes = GetThemeServices();
    const TColor color = GetColor();
    const bool dropped = GetDroppedDown();
    // Read-only hides the arrow under the field's colour.
    if (FReadOnly) {
        ComboFill(c, button, color);
    } else if (FFrame.FlatButtons) {
        // Not hot: a flat arrow on the field's colour. Hot and themed: the theme's hot button, or
        // its pressed one while the list is open.
        if (!IsHot()) {
            ComboFill(c, button, color);
            PaintDropDownArrow(c, button, themed, false, GetEnabled());
        } else if (themed) {
            themes->PaintElement(dc, themes->DetailsForComboBox(dropped ? tcDropDownButtonPressed : tcDropDownButtonHot),
                                 button);
        } else {
            // Unthemed and hot: on the button face, a one-pixel bevel sunk while the list is open
            // and raised otherwise; on any other colour, a border in that colour.
            if (FFrame.FlatButtonColor == vcl::clBtnFace) {
                ComboFill(c, button, FFrame.FlatButtonColor);
                PaintBevel(c, button, dropped ? vcl::clBtnShadow : vcl::clBtnHighlight,
                           dropped ? vcl::clBtnHighlight : vcl::clBtnShadow, 1);
            } else {
                ComboFill(c, button, FFrame.FlatButtonColor);
                PaintColorStyleBorder(c, button, FFrame.FlatButtonColor, dropped ? fsStatus : fsPopup);
            }
            PaintDropDownArrow(c, button, false, dropped, GetEnabled());
        }
    }
}

// The frame in its style, hot while the mouse is over the control when it tracks.
void TFcCustomComboBox::PaintFrameOver(vcl::TCanvas* c, const TRect& client, TColor color) {
    const bool hot = FFrame.FrameHotTrack && IsHot();
    const TFrameStyle style = hot ? FFrame.FrameHotStyle : FFrame.FrameStyle;
    const TColor frameColor = hot ? FFrame.FrameHotColor : FFrame.FrameColor;
    // The flat styles draw in the frame colour; other styles use the standard border on the window
    // colour and the coloured variant on any other.
    if (style == fsFlat)
        PaintSides(c, client, frameColor, frameColor, FFrame.FrameSides);
    else if (style == fsFlatBold)
        PaintBevel(c, client, frameColor, frameColor, 2, FFrame.FrameSides);
    else if (color == vcl::clWindow)
        PaintStyleBorderSides(c, client, style, FFrame.FrameSides);
    else
        PaintColorStyleBorderSides(c, client, color, style, FFrame.FrameSides);
}

void TFcCustomComboBox::PaintOver() {
    if (!HandleAllocated())
        return;
    win::HDC dc = win::GetDC(GetHandle());
    if (!dc)
        return;
    // The canvas borrows the window's DC; its handle is detached before the DC is released.
    vcl::TCanvas canvasObject;
    canvasObject.SetHandle(dc);
    vcl::TCanvas* c = &canvasObject;
    const bool themed = GetThemeServices()->ThemesEnabled();
    const bool rightToLeft = UseRightToLeftAlignment();
    const TColor color = GetColor();
    const TRect client{0, 0, GetWidth(), GetHeight()};
    const TRect button = ButtonRect();
    // The frame is drawn only when visible and the box does not take the visual style's look.
    const bool framed = FFrame.FrameVisible && !UseThemes();
    // Paints a two-pixel ring just inside the field part (the button excluded) in the field's
    // colour; a white field needs none.
    auto themedGap = [&] {
        if (color == vcl::clWhite)
            return;
        TRect gap = client;
        if (rightToLeft)
            gap.Left = button.Right;
        else
            gap.Right = button.Left;
        PaintBevel(c, ComboShrunk(gap, 1), color, color, 2);
    };
    if (framed) {
        if (themed) {
            if (color != vcl::clWhite)
                PaintBevel(c, client, color, color, 1);
            themedGap();
        } else {
            // Unthemed: two pixels in the field's colour over the native 3-D edge, before the
            // frame is drawn.
            PaintBevel(c, client, color, color, 2); // wipes the 3-D border
        }
    } else if (themed) {
        themedGap();
    }
    if (themed) {
        // With visual styles, the strip beside the button (3 pixels before it, 2 after it
        // right-to-left) is filled with the field's colour.
        if (rightToLeft)
            ComboFill(c, {button.Right, button.Top, button.Right + 2, button.Bottom}, color);
        else
            ComboFill(c, {button.Left - 3, button.Top, button.Left, button.Bottom}, color);
    }
    PaintButtonOver(c, dc, button, themed);
    // The frame goes on last, over the button and the bevels.
    if (framed)
        PaintFrameOver(c, client, color);
    canvasObject.SetHandle(nullptr);
    win::ReleaseDC(GetHandle(), dc);
}

void TFcCustomComboBox::DrawOwnerItem(const win::DRAWITEMSTRUCT& dis) {
    const vcl::TOwnerDrawState state = ComboDrawState(dis.itemState);
    vcl::TCanvas* canvas = GetCanvas();
    // The canvas draws on the item's DC for the length of the scope.
    vcl::TCanvasDCScope lent(canvas, dis.hDC);
    canvas->SetFont(GetFont());
    canvas->GetBrush()->SetStyle(vcl::bsSolid);
    canvas->GetBrush()->SetColor(GetColor());
    const auto index = int32_t(dis.itemID);
    const bool valid = index >= 0 && index < GetCount();
    // A selected item is drawn in the highlight colours and always gets the focus border, even
    // with no valid index.
    if (state.Contains(vcl::odSelected)) {
        canvas->GetBrush()->SetColor(vcl::clHighlight);
        canvas->GetFont()->SetColor(vcl::clHighlightText);
        if (valid)
            DrawItem(index, dis.rcItem, state);
        PaintFocusBorder(canvas, dis.rcItem);
    } else if (valid) {
        DrawItem(index, dis.rcItem, state);
    } else {
        // An invalid index such as -1 (no item) only fills the rectangle with the background.
        canvas->FillRect(dis.rcItem);
    }
}

// ---- Messages ----------------------------------------------------------------------------------------------

// The notifications of the combo box: the completion of an edit change, the end of a selection.
void TFcCustomComboBox::CNCommand(vcl::TMessage& m) {
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    switch (win::HIWORD(m.WParam)) {
    case win::CBN_EDITCHANGE:
        // Completion follows only typing in a closed drop-down box with AutoComplete, and not
        // while FSuppress is set.
        if (!Designing() && !FSuppress && !GetDroppedDown() && GetStyle() == vcl::csDropDown && FAutoComplete)
            CompleteEditChange();
        // FSuppress is cleared after every edit change, so it holds back only one notification.
        FSuppress = false;
        break;
    case win::CBN_SELENDOK:
        // The edit change that follows choosing from the list is not completed.
        FSuppress = true;
        DoSelEndOk();
        break;
    case win::CBN_SELENDCANCEL:
        DoSelEndCancel();
        break;
    default:
        break;
    }
    // The inherited handler runs only if a handler did not free the control.
    if (alive.Alive())
        vcl::TCustomComboBox::Dispatch(m);
}

// A change the keys did not complete (a paste, a character taken as typed): the first item that starts with
// the text is selected, the completed part of its text marked.
void TFcCustomComboBox::CompleteEditChange() {
    // The edit change after Enter is skipped once.
    if (FEnter) {
        FEnter = false;
        return;
    }
    const std::string text = win::GetWindowTextString(GetHandle());
    FSearchText = text;
    const int32_t i = text.empty() ? -1 : FindItem(text);
    // Text "ap" and item "Apple": CB_SETCURSEL shows "Apple" and bytes 2 to 5 are selected. No
    // Click or Change is fired here.
    if (i >= 0) {
        win::SendMessage(GetHandle(), win::CB_SETCURSEL, win::WPARAM(i), 0);
        const std::string shown = win::GetWindowTextString(GetHandle());
        SetEditSel(int32_t(ComboOffsetOfChar(shown, ComboCharCount(text))), int32_t(shown.size()));
    }
}

void TFcCustomComboBox::Dispatch(vcl::TMessage& m) {
    const vcl::TAliveWatch alive = FAliveToken.Watch();
    switch (m.Msg) {
    case win::WM_CHAR:
        // In a list-only box SearchChar handles the character; one it declines goes to the
        // inherited handler.
        if (ListOnly() && !Designing() && SearchChar(uint32_t(m.WParam)))
            return;
        vcl::TCustomComboBox::Dispatch(m);
        return;
    case win::WM_PAINT:
        // The native control paints first; PaintOver then draws the frame and flat button over it.
        vcl::TCustomComboBox::Dispatch(m);
        if (alive.Alive())
            PaintOver();
        return;
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
        // A read-only box ignores clicks, so its list cannot open with the mouse.
        if (FReadOnly)
            return;
        vcl::TCustomComboBox::Dispatch(m);
        return;
    case vcl::CN_COMMAND: CNCommand(m); return;
    case vcl::CN_DRAWITEM:
        DrawOwnerItem(*reinterpret_cast<win::DRAWITEMSTRUCT*>(m.LParam));
        m.Result = 1;
        return;
    case vcl::CN_DELETEITEM: {
        auto* dis = reinterpret_cast<win::DELETEITEMSTRUCT*>(m.LParam);
        // OnDeleteItem runs only for items that carry data.
        if (dis && dis->itemData)
            DoDeleteItem(reinterpret_cast<void*>(dis->itemData));
        if (alive.Alive())
            vcl::TCustomComboBox::Dispatch(m);
        return;
    }
    case vcl::CM_MOUSEENTER:
    case vcl::CM_MOUSELEAVE: {
        // The inherited handler runs first, then the events, then the hot look.
        vcl::TCustomComboBox::Dispatch(m);
        if (!alive.Alive())
            return;
        const bool enter = m.Msg == vcl::CM_MOUSEENTER;
        if (enter)
            MouseEnter();
        else
            MouseLeave();
        if (alive.Alive())
            UpdateFrameState(true, enter);
        return;
    }
    case vcl::CM_ENABLEDCHANGED:
        vcl::TCustomComboBox::Dispatch(m);
        // The shown colour is recomputed when the enabled state changes.
        if (alive.Alive())
            UpdateColors();
        return;
    default:
        vcl::TCustomComboBox::Dispatch(m);
    }
}

} // namespace controls
