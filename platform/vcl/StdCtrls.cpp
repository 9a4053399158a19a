/*
 * Wraps the native button, edit, memo, list box, combo box, check box and radio button windows as
 * class-library controls, and paints a group box and a label itself. Each wrapper turns its fields
 * into window styles in CreateParams and makes its window through StdCtrlsCreateWnd, which gives
 * it an id and the control's font. It then pushes in the state it kept while no window existed.
 * DestroyWnd reads that state back out of the window, so the RecreateWnd that most style setters
 * call keeps the text, items, selection and flags. Notifications come back as reflected CN_
 * messages and become Click, Change, Select and the other events in Dispatch, while CN_CTLCOLOR
 * messages are answered from the control's own colours. List items go through TWinItemStrings,
 * which talks to the window while it exists and to a private string list otherwise.
 */
#include "platform/vcl/StdCtrls.h"

#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Scope.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/gdi/DrawText.h"
#include "platform/win/gdi/Edges.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/kernel/Kernel.h"
#include "platform/win/user/User.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace vcl {

// ---- Shared by the control wrappers --------------------------------------------------------------------

namespace {

// Control ids start high so that they never meet the ids programs give their own windows.
int StdCtrlsNextId = 0x4000;

// The brush a control paints its background with, kept per colour.
win::HBRUSH StdCtrlsBrush(TColor color) {
    // One brush per distinct RGB, made on first use and kept in this function-local map. The
    // handle returned stays valid after the colour message has been answered, which the window
    // needs, since it paints with the brush after that.
    static std::map<win::COLORREF, win::HBRUSH> brushes;
    // Keyed by the resolved RGB rather than the TColor, so two colour values that resolve to the
    // same RGB share one brush.
    win::COLORREF rgb = win::COLORREF(ColorToRGB(color));
    auto it = brushes.find(rgb);
    // emplace(...).first is the iterator to the entry just made, so both paths end with it
    // pointing at the brush for rgb.
    if (it == brushes.end())
        it = brushes.emplace(rgb, win::CreateSolidBrush(rgb)).first;
    return it->second;
}

// Answers a reflected WM_CTLCOLOR...: the control's font colour and background.
void StdCtrlsColor(TControl* control, TMessage& m) {
    // In a WM_CTLCOLOR... message the child's device context arrives in WParam. Text and
    // background colours set on it apply to the text the child is about to draw.
    auto dc = reinterpret_cast<win::HDC>(m.WParam);
    win::SetTextColor(dc, win::COLORREF(ColorToRGB(control->GetFont()->GetColor())));
    win::SetBkColor(dc, win::COLORREF(ColorToRGB(control->GetColor())));
    // The message's answer is the brush that fills the child's background. It is taken from the
    // cache because it must outlive this call.
    m.Result = reinterpret_cast<win::LRESULT>(StdCtrlsBrush(control->GetColor()));
}

// Makes a wrapper's window with an id of its own and its font.
template <class F> void StdCtrlsCreateWnd(TWinControl* control, F&& baseCreateWnd) {
    // Runs before the window is made, so the common controls are set up and the edit clipboard
    // callbacks are in place before the first window of these classes exists.
    RegisterButtonClass();
    baseCreateWnd();
    win::HWND h = control->GetHandle();
    // An id the window already has is kept. Only a window with id 0 takes the next number: the
    // first such control gets 0x4000, the next 0x4001.
    if (win::GetWindowLong(h, win::GWL_ID) == 0)
        win::SetWindowLong(h, win::GWL_ID, StdCtrlsNextId++);
    // WM_SETFONT with an LPARAM of 0 sets the font without redrawing; the window is new and has
    // not been painted yet.
    win::SendMessage(h, win::WM_SETFONT, reinterpret_cast<win::WPARAM>(control->GetFont()->GetHandle()), 0);
}

TOwnerDrawState StdCtrlsDrawState(win::UINT itemState) {
    // Only the low 13 bits of the window's item state reach the set; any higher bits are dropped
    // before conversion.
    return TOwnerDrawState::FromBits(itemState & 0x1FFF);
}

// One owner-drawn item of a list or combo box: the canvas takes the item's DC with the control's font and
// colour (the highlight colours when selected), draw paints the item, and a focused item gets its focus
// rectangle. The canvas gives the DC back however draw ends.
template <typename F>
void StdCtrlsDrawOwnerItem(TCanvas* canvas, TFont* font, TColor color, const win::DRAWITEMSTRUCT* dis,
                           F&& draw) {
    // The state is worked out once, so the highlight choice, draw and the focus rectangle all go
    // by the same flags.
    TOwnerDrawState state = StdCtrlsDrawState(dis->itemState);
    TCanvasDCScope lent(canvas, dis->hDC);
    canvas->SetFont(font);
    // The control's colour is set first, and the selected branch below then overrides both brush
    // and font colour. An unselected item keeps the control's own colours.
    canvas->GetBrush()->SetColor(color);
    if (state.Contains(odSelected)) {
        canvas->GetBrush()->SetColor(clHighlight);
        canvas->GetFont()->SetColor(clHighlightText);
    }
    // draw receives the state, so a handler can paint selected, focused or disabled items its own
    // way.
    draw(state);
    // The focus rectangle is drawn after draw, so it lies on top of whatever draw painted rather
    // than under it.
    if (state.Contains(odFocused))
        canvas->DrawFocusRect(dis->rcItem);
}

// The clipboard of the edit controls is the class library's.
void StdCtrlsInstallClipboard() {
    // Both callbacks report success every time: the setter after handing the text to the clipboard
    // object, the getter after storing its text.
    win::SetEditClipboard({[](const std::string& text) {
                               Clipboard()->SetAsText(text);
                               return true;
                           },
                           [](std::string* text) {
                               *text = Clipboard()->GetAsText();
                               return true;
                           }});
}

// ---- Alt+letter: the control whose caption has the letter as its accelerator ----

// The accelerator of a caption reached by Alt+letter: true when it belongs to the control.
bool StdCtrlsIsMyAccel(TWinControl* control, const TMessage& m) {
    // A control that cannot take the focus never claims the letter, even when its caption marks
    // it.
    return control->CanFocus() && IsAccel(uint32_t(m.WParam), control->GetCaption());
}

} // namespace

// Called before each window of these classes is made, so setup happens however the first such
// control comes into being, whatever its class.
void RegisterButtonClass() {
    win::InitCommonControls();
    StdCtrlsInstallClipboard();
}

bool IsAccel(uint32_t ch, const std::string& caption) {
    // Zero, values beyond the Unicode range and the surrogate block are rejected up front. None of
    // them can be encoded as a UTF-8 character to compare against the caption.
    if (ch == 0 || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        return false;
    // The loop stops one byte short of the end, so a '&' as the last character marks nothing and
    // the answer is false.
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        // "&&" stands for a literal ampersand: both bytes are skipped. In "Save && &Quit" the pair
        // is passed over and Q is the mark.
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        // The marked character is a whole UTF-8 sequence.
        char32_t marked;
        size_t length;
        // length is the byte count of the UTF-8 sequence that starts right after the '&'. It is
        // the number of bytes compared below.
        SysDecodeUtf8(caption, i + 1, marked, length);
        std::string typed;
        SysEncodeUtf8(char32_t(ch), typed);
        // The answer comes from the first single '&' alone. The typed code point is encoded to
        // UTF-8 and compared without regard to case, so Alt+q matches "&Quit", while a later mark
        // in the same caption is never looked at.
        return AnsiSameText(caption.substr(i + 1, length), typed);
    }
    return false;
}

std::string RemoveAccelChars(const std::string& text, TAccelMarks marks) {
    std::string result;
    result.reserve(text.size());
    // removed records whether a mark has been dropped yet. With TAccelMarks::First every '&' after
    // that stays in the text; otherwise each mark goes.
    bool removed = false;
    for (size_t i = 0; i < text.size(); ++i) {
        // Worked example: "&File &Edit" becomes "File &Edit" with First and "File Edit" otherwise.
        // "a&&b" gives "a&b" either way, and a trailing '&' is kept because nothing follows it.
        if (text[i] == '&' && i + 1 < text.size() && !(removed && marks == TAccelMarks::First)) {
            // The mark goes; the character after it stays as written and is not looked at again.
            removed = true;
            ++i;
        }
        result += text[i];
    }
    return result;
}

// ---- TWinItemStrings -----------------------------------------------------------------------------------

struct TWinItemMessages {
    // The message numbers that differ between list boxes and combo boxes. A single TWinItemStrings
    // serves both kinds by choosing one of the two tables below.
    win::UINT Add, Insert, Delete, Reset, GetText, GetTextLen, GetCount, GetData, SetData;
};
constexpr TWinItemMessages ListBoxMessages{win::LB_ADDSTRING,    win::LB_INSERTSTRING, win::LB_DELETESTRING,
                                           win::LB_RESETCONTENT, win::LB_GETTEXT,      win::LB_GETTEXTLEN,
                                           win::LB_GETCOUNT,     win::LB_GETITEMDATA,  win::LB_SETITEMDATA};
constexpr TWinItemMessages ComboBoxMessages{win::CB_ADDSTRING,    win::CB_INSERTSTRING, win::CB_DELETESTRING,
                                            win::CB_RESETCONTENT, win::CB_GETLBTEXT,    win::CB_GETLBTEXTLEN,
                                            win::CB_GETCOUNT,     win::CB_GETITEMDATA,  win::CB_SETITEMDATA};

// The items of a list or combo window. While the window exists every call goes to it, and while it
// does not every call goes to FSaved. The two never hold items at the same time: SaveFromWindow
// fills FSaved as the window goes, and LoadIntoWindow moves the items back and empties it.
class TWinItemStrings : public TStrings {
public:
    TWinItemStrings(TWinControl* control, const TWinItemMessages& messages)
        : FControl(control), FMessages(messages), FSaved(std::make_unique<TStringList>()) {}

    // Live is checked on each call, so the same object follows the control through every destroy
    // and recreate of its window.
    bool Live() const { return FControl->HandleAllocated(); }
    win::LRESULT Send(win::UINT msg, win::WPARAM w = 0, win::LPARAM l = 0) const {
        // Through the control's own procedure, so that overrides of it see item changes.
        return FControl->Perform(msg, w, l);
    }

    // Reads an item's text. With no window it comes from the saved list; otherwise the length is
    // asked first and the text read into a buffer of that size.
    std::string Get(int32_t index) const override {
        if (!Live())
            return FSaved->Get(index);
        // A negative length is the window's answer for an index outside the list.
        win::LRESULT len = Send(FMessages.GetTextLen, win::WPARAM(index));
        if (len < 0)
            Error("List index out of bounds (%d)", index);
        // One byte more than the length for the terminating zero the window writes; the string is
        // then cut back to len.
        std::string text(size_t(len) + 1, '\0');
        Send(FMessages.GetText, win::WPARAM(index), reinterpret_cast<win::LPARAM>(text.data()));
        text.resize(size_t(len));
        return text;
    }
    int32_t GetCount() const override {
        return Live() ? int32_t(Send(FMessages.GetCount)) : FSaved->GetCount();
    }
    TObject* GetObject(int32_t index) const override {
        if (!Live())
            return FSaved->GetObject(index);
        win::LRESULT data = Send(FMessages.GetData, win::WPARAM(index));
        // An item's data may legitimately be -1, the same value the window returns for a bad
        // index. The bounds are therefore checked only when -1 comes back, so a stored -1 is
        // returned while a bad index raises.
        if (data == -1 && (index < 0 || index >= GetCount()))
            Error("List index out of bounds (%d)", index);
        return reinterpret_cast<TObject*>(data);
    }
    void PutObject(int32_t index, TObject* obj) override {
        if (!Live()) {
            FSaved->PutObject(index, obj);
            return;
        }
        // A negative answer from the set-data message means the index was out of range.
        if (Send(FMessages.SetData, win::WPARAM(index), reinterpret_cast<win::LPARAM>(obj)) < 0)
            Error("List index out of bounds (%d)", index);
    }
    int32_t Add(const std::string& s) override {
        if (!Live())
            return FSaved->Add(s);
        win::LRESULT r = Send(FMessages.Add, 0, reinterpret_cast<win::LPARAM>(s.c_str()));
        // A negative answer means the window did not add the item, which is reported as a lack of
        // resources rather than an index error.
        if (r < 0)
            throw EOutOfResources("Failed to add the item");
        // The index is where the window placed the item. In a sorted window that is its sorted
        // position, not necessarily the end.
        return int32_t(r);
    }
    int32_t AddObject(const std::string& s, TObject* obj) override {
        // The object is attached at the index Add returned, so in a sorted list it lands on the
        // item just added.
        int32_t i = Add(s);
        PutObject(i, obj);
        return i;
    }
    void Insert(int32_t index, const std::string& s) override {
        if (!Live()) {
            FSaved->Insert(index, s);
            return;
        }
        // The range is checked here because the window's insert message takes -1 to mean append.
        // Without this check, -1 would add at the end instead of raising. index == GetCount() is
        // allowed and appends.
        if (index < 0 || index > GetCount())
            Error("List index out of bounds (%d)", index);
        if (Send(FMessages.Insert, win::WPARAM(index), reinterpret_cast<win::LPARAM>(s.c_str())) < 0)
            throw EOutOfResources("Failed to insert the item");
    }
    void InsertObject(int32_t index, const std::string& s, TObject* obj) override {
        // The insert message puts the item at exactly index, even in a sorted window, so the
        // object can be attached at that same index.
        Insert(index, s);
        PutObject(index, obj);
    }
    void Delete(int32_t index) override {
        if (!Live()) {
            FSaved->Delete(index);
            return;
        }
        if (Send(FMessages.Delete, win::WPARAM(index)) < 0)
            Error("List index out of bounds (%d)", index);
    }
    void Clear() override {
        if (!Live()) {
            FSaved->Clear();
            return;
        }
        Send(FMessages.Reset);
    }
    void Put(int32_t index, const std::string& s) override {
        // There is no replace message. The item's object is read first, because Delete loses it,
        // and then the new text goes back in at the same index with that object. A bad index
        // raises in GetObject before anything changes.
        TObject* obj = GetObject(index);
        Delete(index);
        InsertObject(index, s, obj);
    }
    int32_t IndexOf(const std::string& s) const override {
        // A linear search, with each step reading an item's text from the window. CompareStrings
        // decides equality, so the list's own comparison rule applies.
        for (int32_t i = 0; i < GetCount(); ++i)
            if (CompareStrings(Get(i), s) == 0)
                return i;
        return -1;
    }
    // Only the saved list is told. The window sorts by its style bit, which the control sets when
    // it recreates the window.
    void SetSorted(bool value) { FSaved->SetSorted(value); }

    // The window's items move to the saved list when it goes, and back when it comes.
    void SaveFromWindow() {
        // Cleared first, so saving twice does not double the items. This must run while the window
        // still exists, because Get and GetObject read from it.
        FSaved->Clear();
        int32_t n = int32_t(Send(FMessages.GetCount));
        for (int32_t i = 0; i < n; ++i)
            FSaved->AddObject(Get(i), GetObject(i));
    }
    // Items are added rather than inserted, so a window with the sort style orders them itself.
    void LoadIntoWindow() {
        // Send directly: the items are the saved ones, whatever the window had.
        for (int32_t i = 0; i < FSaved->GetCount(); ++i) {
            win::LRESULT at = Send(FMessages.Add, 0, reinterpret_cast<win::LPARAM>(FSaved->Get(i).c_str()));
            // An item the window refused to add gets no object and is dropped from the list.
            if (at >= 0)
                Send(FMessages.SetData, win::WPARAM(at), reinterpret_cast<win::LPARAM>(FSaved->GetObject(i)));
        }
        // Emptied because the window now holds the items, and a later SaveFromWindow starts from
        // an empty list.
        FSaved->Clear();
    }

protected:
    // Called when an update begins and when it ends. While updating, the window stops redrawing,
    // so a run of item changes does not repaint after each one.
    void SetUpdateState(bool updating) override {
        if (Live()) {
            win::SendMessage(FControl->GetHandle(), win::WM_SETREDRAW, updating ? 0 : 1, 0);
            // Turning redraw back on does not repaint by itself, so the control is invalidated to
            // show the changed items.
            if (!updating)
                FControl->Invalidate();
        }
    }

private:
    TWinControl* FControl;
    TWinItemMessages FMessages;
    std::unique_ptr<TStringList> FSaved;
};

// ---- TButton -------------------------------------------------------------------------------------------

TButton::TButton(TComponent* owner) : TWinControl(owner) {
    // The standard button size, reached by keyboard as a tab stop.
    FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
    FWidth = 75;
    FHeight = 25;
    FTabStop = true;
}

win::DWORD TButton::ButtonStyle() const {
    // The same style choice serves the window's creation and SetDefault, so the window and
    // FDefault always agree on the heavier default frame.
    return FDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::CreateParams(TCreateParams& p) {
    RegisterButtonClass();
    TWinControl::CreateParams(p);
    p.SuperClassName = win::WC_BUTTON;
    // The button style bits are added to those the base CreateParams set.
    p.Style |= ButtonStyle();
}

void TButton::CreateWnd() {
    StdCtrlsCreateWnd(this, [this] { TWinControl::CreateWnd(); });
}

void TButton::SetDefault(bool value) {
    if (!SetIfChanged(FDefault, value))
        return;
    // BM_SETSTYLE with an LPARAM of TRUE redraws the button at once in its new frame.
    if (HandleAllocated())
        win::SendMessage(FHandle, BM_SETSTYLE, ButtonStyle(), win::TRUE);
}

void TButton::Click() {
    // A button with a modal result passes it to its parent form before the base Click runs. A
    // button outside any form sets nothing.
    if (FModalResult != mrNone)
        if (TCustomForm* form = GetParentForm(this))
            form->SetModalResult(FModalResult);
    TWinControl::Click();
}

void TButton::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CN_COMMAND:
        // The notification code is in the high word of WParam. Only a click notification becomes
        // Click, and every other command from the button is swallowed here.
        if (win::HIWORD(m.WParam) == BN_CLICKED)
            Click();
        return;
    case CM_DIALOGKEY: {
        // Enter clicks the focused button, or the default one when no button has the focus; Escape clicks
        // the cancel button.
        auto key = int(m.WParam);
        // A disabled or hidden button leaves the key alone; m.Result stays as it was, so the key
        // is not taken.
        if (!IsEnabledChain() || !Showing())
            return;
        TWinControl* focused = FindControl(win::GetFocus());
        // When another button has the focus, Enter belongs to that button and not to the default
        // one. With the focus in an edit, the default button clicks; with the focus on a cancel
        // button, the default button does not.
        bool focusOnButton = dynamic_cast<TButton*>(focused) != nullptr;
        if ((key == win::VK_RETURN && (focused == this || (FDefault && !focusOnButton))) ||
            (key == win::VK_ESCAPE && FCancel)) {
            Click();
            // A non-zero result tells the sender that the key was used.
            m.Result = 1;
        }
        return;
    }
    case CM_DIALOGCHAR:
        if (StdCtrlsIsMyAccel(this, m)) {
            Click();
            m.Result = 1;
        }
        return;
    // The button's text and background colours come from the control and not from the window's
    // defaults.
    case CN_CTLCOLORBTN:
    case CN_CTLCOLORSTATIC:
        StdCtrlsColor(this, m);
        return;
    default:
        TWinControl::Dispatch(m);
    }
}

// ---- TCustomEdit ---------------------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
    // Edit controls take clicks, set their text from the caption, and start with the window
    // background colour.
    FControlStyle = TControlStyle{csClickEvents, csSetCaption, csDoubleClicks};
    FWidth = 121;
    FHeight = 21;
    FTabStop = true;
    FColor = clWindow;
}

void TCustomEdit::CreateParams(TCreateParams& p) {
    RegisterButtonClass();
    TWinControl::CreateParams(p);
    p.SuperClassName = win::WC_EDIT;
    // Auto scrolling lets text longer than the box scroll into view instead of stopping at its
    // edge.
    p.Style |= win::ES_AUTOHSCROLL | win::ES_AUTOVSCROLL;
    if (FReadOnly)
        p.Style |= win::ES_READONLY;
    // Without ES_NOHIDESEL the window hides the selection while it has no focus; HideSelection off
    // keeps it visible.
    if (!FHideSelection)
        p.Style |= win::ES_NOHIDESEL;
    if (FCharCase == ecUpperCase)
        p.Style |= win::ES_UPPERCASE;
    else if (FCharCase == ecLowerCase)
        p.Style |= win::ES_LOWERCASE;
    // A single border is drawn as the sunken client edge.
    if (FBorderStyle == bsSingle)
        p.ExStyle |= win::WS_EX_CLIENTEDGE;
}

void TCustomEdit::CreateWnd() {
    StdCtrlsCreateWnd(this, [this] { TWinControl::CreateWnd(); });
    // A limit of 0, the default of FMaxLength, lifts the window's text limit to its maximum.
    win::SendMessage(FHandle, win::EM_LIMITTEXT, win::WPARAM(FMaxLength), 0);
    // 0 means no password character and is not sent. The char goes through uint8_t so one above
    // 127 is not widened to a negative number.
    if (FPasswordChar)
        win::SendMessage(FHandle, win::EM_SETPASSWORDCHAR, uint8_t(FPasswordChar), 0);
    // The selection is given as start and end: a saved start of 3 with length 2 selects positions
    // 3 to 5.
    win::SendMessage(FHandle, win::EM_SETSEL, win::WPARAM(FSavedSelStart), FSavedSelStart + FSavedSelLength);
    // The modified flag saved by DestroyWnd goes back in, so a recreated window reports the same
    // state as the old one.
    win::SendMessage(FHandle, win::EM_SETMODIFY, FModified, 0);
}

void TCustomEdit::DestroyWnd() {
    // Read before the base DestroyWnd, while the window still answers. These fields carry the
    // state into the next CreateWnd.
    if (FHandle) {
        FSavedSelStart = GetSelStart();
        FSavedSelLength = GetSelLength();
        FModified = GetModified();
    }
    TWinControl::DestroyWnd();
}

void TCustomEdit::SetMaxLength(int32_t value) {
    if (value == FMaxLength)
        return;
    // A negative value is stored as 0, which CreateWnd and the message below take as no limit.
    FMaxLength = std::max(0, value);
    if (HandleAllocated())
        win::SendMessage(FHandle, win::EM_LIMITTEXT, win::WPARAM(FMaxLength), 0);
}

void TCustomEdit::SetReadOnly(bool value) {
    if (!SetIfChanged(FReadOnly, value))
        return;
    if (HandleAllocated())
        win::SendMessage(FHandle, win::EM_SETREADONLY, value, 0);
}

void TCustomEdit::SetPasswordChar(char value) {
    if (!SetIfChanged(FPasswordChar, value))
        return;
    if (HandleAllocated()) {
        // The window does not repaint existing text on its own when the mask changes, hence the
        // Invalidate.
        win::SendMessage(FHandle, win::EM_SETPASSWORDCHAR, uint8_t(value), 0);
        Invalidate();
    }
}

void TCustomEdit::SetCharCase(TEditCharCase value) {
    if (!SetIfChanged(FCharCase, value))
        return;
    // The case styles act only on text typed into a new window, so the window is recreated; the
    // existing text is converted below. ecNormal leaves the text as it is.
    if (HandleAllocated())
        RecreateWnd();
    // The text follows the new case at once.
    std::string text = GetText();
    if (value == ecUpperCase)
        text = UpperCase(text);
    else if (value == ecLowerCase)
        text = LowerCase(text);
    SetText(text);
}

void TCustomEdit::SetHideSelection(bool value) {
    // Selection hiding is a creation style, so a change takes effect only in a new window.
    if (SetIfChanged(FHideSelection, value))
        RecreateWnd();
}

void TCustomEdit::SetBorderStyle(TBorderStyle value) {
    if (SetIfChanged(FBorderStyle, value))
        RecreateWnd();
}

bool TCustomEdit::GetModified() const {
    // The window's own flag while it exists, since typing changes it there; otherwise the value
    // kept in FModified.
    return FHandle ? win::SendMessage(FHandle, win::EM_GETMODIFY, 0, 0) != 0 : FModified;
}

void TCustomEdit::SetModified(bool value) {
    // FModified is set even with a window, so the value survives a window that does not exist yet.
    FModified = value;
    if (FHandle)
        win::SendMessage(FHandle, win::EM_SETMODIFY, value, 0);
}

int32_t TCustomEdit::GetSelStart() {
    // With no window the saved start is returned; SetSelStart and SetSelLength keep it current.
    if (!HandleAllocated())
        return FSavedSelStart;
    win::DWORD a = 0, b = 0;
    // EM_GETSEL writes the selection's start and end into the two DWORDs.
    win::SendMessage(FHandle, win::EM_GETSEL, reinterpret_cast<win::WPARAM>(&a),
                     reinterpret_cast<win::LPARAM>(&b));
    return int32_t(a);
}

int32_t TCustomEdit::GetSelLength() {
    if (!HandleAllocated())
        return FSavedSelLength;
    win::DWORD a = 0, b = 0;
    win::SendMessage(FHandle, win::EM_GETSEL, reinterpret_cast<win::WPARAM>(&a),
                     reinterpret_cast<win::LPARAM>(&b));
    // Length is end minus start: a selection from 4 to 7 gives 3.
    return int32_t(b - a);
}

void TCustomEdit::SetSelStart(int32_t value) {
    // Moving the start collapses the selection to a caret: both saved fields and the window get an
    // empty selection at value.
    FSavedSelStart = value;
    FSavedSelLength = 0;
    if (HandleAllocated())
        win::SendMessage(FHandle, win::EM_SETSEL, win::WPARAM(value), value);
}

void TCustomEdit::SetSelLength(int32_t value) {
    // The current start is read first, so the selection keeps its start and only its end moves.
    // Start 4 with value 3 selects 4 to 7.
    int32_t start = GetSelStart();
    FSavedSelLength = value;
    if (HandleAllocated())
        win::SendMessage(FHandle, win::EM_SETSEL, win::WPARAM(start), start + value);
}

std::string TCustomEdit::GetSelText() {
    // With no window the kept FText is used, so the selected text can be read before the window
    // exists.
    std::string text = HandleAllocated() ? win::GetWindowTextString(FHandle) : FText;
    // The window hands out "\r\n" line breaks while positions count one byte for each.
    std::string flat;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            flat += text[i];
    // Start and length are clamped to the flattened text, so an out-of-range selection gives a
    // shorter or empty string rather than an exception. For "abc" with start 2 and length 5 the
    // result is "c".
    int32_t start = std::clamp(GetSelStart(), 0, int32_t(flat.size()));
    int32_t len = std::clamp(GetSelLength(), 0, int32_t(flat.size()) - start);
    return flat.substr(size_t(start), size_t(len));
}

void TCustomEdit::SetSelText(const std::string& value) {
    // Replacing text needs the window, so one is made if missing, and the selection it starts with
    // is the one saved.
    HandleNeeded();
    win::SendMessage(FHandle, win::EM_REPLACESEL, 0, reinterpret_cast<win::LPARAM>(value.c_str()));
}

void TCustomEdit::SelectAll() {
    // EM_SETSEL from 0 to -1 selects all of the window's text.
    if (HandleAllocated())
        win::SendMessage(FHandle, win::EM_SETSEL, 0, -1);
}

void TCustomEdit::ClearSelection() {
    // WM_CLEAR deletes the selected text. Like the calls below it, it does nothing while the
    // control has no window.
    if (HandleAllocated())
        win::SendMessage(FHandle, win::WM_CLEAR, 0, 0);
}

void TCustomEdit::CopyToClipboard() {
    if (HandleAllocated())
        win::SendMessage(FHandle, win::WM_COPY, 0, 0);
}

void TCustomEdit::CutToClipboard() {
    if (HandleAllocated())
        win::SendMessage(FHandle, win::WM_CUT, 0, 0);
}

void TCustomEdit::PasteFromClipboard() {
    if (HandleAllocated())
        win::SendMessage(FHandle, win::WM_PASTE, 0, 0);
}

void TCustomEdit::Undo() {
    if (HandleAllocated())
        win::SendMessage(FHandle, win::WM_UNDO, 0, 0);
}

bool TCustomEdit::CanUndo() {
    // Without a window there is nothing to undo.
    return HandleAllocated() && win::SendMessage(FHandle, win::EM_CANUNDO, 0, 0) != 0;
}

void TCustomEdit::ClearUndo() {
    if (HandleAllocated())
        win::SendMessage(FHandle, win::EM_EMPTYUNDOBUFFER, 0, 0);
}

void TCustomEdit::Change() {
    if (OnChange)
        OnChange(this);
}

void TCustomEdit::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CN_COMMAND:
        // FText is brought up to date before Change, so an OnChange handler reads the new text.
        // While the control is being loaded the text changes but no event fires.
        if (win::HIWORD(m.WParam) == win::EN_CHANGE) {
            // The text the user typed is the control's text.
            FText = win::GetWindowTextString(FHandle);
            if (!GetComponentState().Contains(csLoading))
                Change();
        }
        return;
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORSTATIC:
        StdCtrlsColor(this, m);
        return;
    case win::WM_LBUTTONDOWN:
        // True only while the base handles a click that moves the focus here. The WM_SETFOCUS this
        // click causes arrives within that call and sees the flag; it is reset afterwards.
        FMouseFocus = win::GetFocus() != FHandle;
        TWinControl::Dispatch(m);
        FMouseFocus = false;
        return;
    case win::WM_SETFOCUS:
        // The base handles the focus first. The mouse-button test uses the high bit of the key
        // state, which is set while the button is down.
        TWinControl::Dispatch(m);
        // Entering by keyboard selects everything; a click places the caret where it lands.
        if (FAutoSelect && !FMouseFocus && !(win::GetKeyState(win::VK_LBUTTON) & 0x8000) &&
            HandleAllocated() && !(win::GetWindowLong(FHandle, win::GWL_STYLE) & win::ES_MULTILINE))
            SelectAll();
        return;
    default:
        TWinControl::Dispatch(m);
    }
}

// ---- TMemo ---------------------------------------------------------------------------------------------

TMemo::TMemo(TComponent* owner) : TCustomEdit(owner), FLines(std::make_unique<TStringList>()) {
    // A memo is larger than an edit and does not select everything when entered.
    FWidth = 185;
    FHeight = 89;
    FAutoSelect = false;
    // A change to the lines writes them to the window, joined with "\r\n": lines "a" and "b"
    // become "a\r\nb". FSyncing keeps the text change that follows from rebuilding the lines it
    // came from.
    FLines->SetOnChange([this](TObject*) {
        if (FSyncing)
            return;
        FSyncing = true;
        // The flag is cleared even if SetText throws, so later changes to the lines are not
        // ignored.
        ScopeExit synced([this]() noexcept { FSyncing = false; });
        std::string text;
        for (int32_t i = 0; i < FLines->GetCount(); ++i) {
            if (i)
                text += "\r\n";
            text += FLines->Get(i);
        }
        SetText(text);
    });
}

TMemo::~TMemo() {
    // The handler captures this. It is removed before the members are torn down, so nothing done
    // to the lines from here on calls back into a memo being destroyed.
    FLines->SetOnChange(nullptr);
}

TStrings* TMemo::GetLines() const {
    return FLines.get();
}

void TMemo::SetLines(TStrings* value) {
    // The memo keeps its own list and copies value's lines into it, so value stays the caller's.
    FLines->Assign(value);
}

void TMemo::CreateParams(TCreateParams& p) {
    TCustomEdit::CreateParams(p);
    // Multi-line is always set: it is what makes the edit a memo.
    p.Style |= win::ES_MULTILINE;
    if (FWantReturns)
        p.Style |= win::ES_WANTRETURN;
    // A multi-line edit without ES_AUTOHSCROLL wraps at its right edge. Wrapping therefore applies
    // only when no horizontal scroll bar is asked for, so WordWrap with ssBoth still scrolls
    // sideways.
    if (FWordWrap && FScrollBars != ssHorizontal && FScrollBars != ssBoth)
        p.Style &= ~win::DWORD(win::ES_AUTOHSCROLL);
    if (FScrollBars == ssVertical || FScrollBars == ssBoth)
        p.Style |= win::WS_VSCROLL;
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
        p.Style |= win::WS_HSCROLL;
    // Alignment is a creation style, which is why SetAlignment recreates the window.
    if (FAlignment == taRightJustify)
        p.Style |= win::ES_RIGHT;
    else if (FAlignment == taCenter)
        p.Style |= win::ES_CENTER;
}

void TMemo::SetScrollBars(TScrollStyle value) {
    if (SetIfChanged(FScrollBars, value))
        RecreateWnd();
}

void TMemo::SetWordWrap(bool value) {
    if (SetIfChanged(FWordWrap, value))
        RecreateWnd();
}

void TMemo::SetWantReturns(bool value) {
    if (SetIfChanged(FWantReturns, value))
        RecreateWnd();
}

void TMemo::SetAlignment(TAlignment value) {
    if (SetIfChanged(FAlignment, value))
        RecreateWnd();
}

void TMemo::Change() {
    // Typing changed the text, so the lines are rebuilt from it. The flag keeps the lines' own
    // change handler from writing the same text back into the window.
    if (!FSyncing) {
        FSyncing = true;
        FLines->SetText(FText);
        FSyncing = false;
    }
    TCustomEdit::Change();
}

void TMemo::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CM_TEXTCHANGED:
        // Text set by code: the lines follow.
        if (!FSyncing) {
            FSyncing = true;
            FLines->SetText(FText);
            FSyncing = false;
        }
        TCustomEdit::Dispatch(m);
        return;
    case win::WM_KEYDOWN:
        // Tab moves the focus unless the memo wants tabs; Enter is the memo's when it wants returns.
        if (m.WParam == win::WPARAM(win::VK_TAB) && !FWantTabs) {
            uint16_t key = win::VK_TAB;
            if (DoKeyDown(key, KeyboardShiftState()))
                return;
            if (TCustomForm* form = ParentForm())
                form->Perform(CM_DIALOGKEY, win::VK_TAB, 0);
            return;
        }
        TCustomEdit::Dispatch(m);
        return;
    case win::WM_CHAR:
        // The character messages for unwanted Tab and Enter are dropped, so neither character
        // enters the text.
        if (m.WParam == '\t' && !FWantTabs)
            return;
        if (m.WParam == '\r' && !FWantReturns)
            return;
        TCustomEdit::Dispatch(m);
        return;
    default:
        TCustomEdit::Dispatch(m);
    }
}

// ---- TCustomListBox ------------------------------------------------------------------------------------

// ---- TCustomListControl --------------------------------------------------------------------------------

TCustomListControl::TCustomListControl(TComponent* owner, bool combo)
    : TWinControl(owner),
      FItems(std::make_unique<TWinItemStrings>(this, combo ? ComboBoxMessages : ListBoxMessages)),
      FCanvas(std::make_unique<TControlCanvas>()) {
    // The canvas paints owner-drawn items for this control.
    FCanvas->SetControl(this);
    FTabStop = true;
    FColor = clWindow;
}

// Defined here, where TWinItemStrings is a complete type, so the unique_ptr holding it can be
// destroyed.
TCustomListControl::~TCustomListControl() = default;

TStrings* TCustomListControl::GetItems() const {
    return FItems.get();
}

void TCustomListControl::SetItems(TStrings* value) {
    // The items are copied in; value stays the caller's.
    FItems->Assign(value);
}

int32_t TCustomListControl::GetCount() const {
    return FItems->GetCount();
}

void TCustomListControl::SetSorted(bool value) {
    if (!SetIfChanged(FSorted, value))
        return;
    // The saved list is sorted too. The recreate then saves the window's items into it, now in
    // order, and loads them into a window with the sort style.
    FItems->SetSorted(value);
    RecreateWnd();
}

void TCustomListControl::DrawItem(int32_t index, const TRect& rect, TOwnerDrawState) {
    // The default drawing fills the item and writes its text 2 pixels in. An index of -1, such as
    // an empty combo edit field, or one past the items, only gets the fill.
    FCanvas->FillRect(rect);
    if (index >= 0 && index < GetCount())
        FCanvas->TextOut(rect.Left + 2, rect.Top, FItems->Get(index));
}

bool TCustomListControl::OwnerDrawMessage(TMessage& m) {
    if (m.Msg == CN_DRAWITEM) {
        auto* dis = reinterpret_cast<win::DRAWITEMSTRUCT*>(m.LParam);
        // The control's colour is the background; the helper swaps in the highlight colours for a
        // selected item.
        StdCtrlsDrawOwnerItem(FCanvas.get(), FFont.get(), FColor, dis, [&](TOwnerDrawState state) {
            DrawItem(int32_t(dis->itemID), dis->rcItem, state);
        });
        m.Result = 1;
        return true;
    }
    if (m.Msg == CN_MEASUREITEM) {
        // Item -1 is a combo box's edit field: it keeps the fixed height.
        auto* mis = reinterpret_cast<win::MEASUREITEMSTRUCT*>(m.LParam);
        int32_t height = FItemHeight;
        // Only controls with variable item heights ask MeasureItem, and they start from
        // FItemHeight.
        if (VariableItemHeight() && int32_t(mis->itemID) >= 0)
            MeasureItem(int32_t(mis->itemID), height);
        // At least 1 pixel, so a handler that sets 0 or a negative height still gives the window a
        // usable item.
        mis->itemHeight = win::UINT(std::max(1, height));
        m.Result = 1;
        return true;
    }
    // False tells the caller to pass the message on to its usual handling.
    return false;
}

// ---- TCustomListBox ------------------------------------------------------------------------------------

TCustomListBox::TCustomListBox(TComponent* owner) : TCustomListControl(owner, false) {
    // Clicks come from the list's selection notifications, not from the mouse.
    FControlStyle = TControlStyle{csSetCaption, csDoubleClicks, csOpaque};
    // The list box's default size.
    FWidth = 121;
    FHeight = 97;
}

void TCustomListBox::CreateParams(TCreateParams& p) {
    RegisterButtonClass();
    TWinControl::CreateParams(p);
    p.SuperClassName = win::WC_LISTBOX;
    // LBS_NOTIFY makes the window send the selection and double-click notifications that Dispatch
    // turns into events. LBS_NOINTEGRALHEIGHT keeps the height the control was given instead of
    // rounding it to whole items.
    p.Style |= win::LBS_NOTIFY | win::WS_VSCROLL | win::WS_HSCROLL | win::LBS_NOINTEGRALHEIGHT;
    if (FSorted)
        p.Style |= win::LBS_SORT;
    if (FMultiSelect)
        p.Style |= FExtendedSelect ? win::LBS_EXTENDEDSEL : win::LBS_MULTIPLESEL;
    if (FStyle == lbOwnerDrawFixed)
        p.Style |= win::LBS_OWNERDRAWFIXED | win::LBS_HASSTRINGS;
    else if (FStyle == lbOwnerDrawVariable)
        p.Style |= win::LBS_OWNERDRAWVARIABLE | win::LBS_HASSTRINGS;
    if (FBorderStyle == bsSingle)
        p.ExStyle |= win::WS_EX_CLIENTEDGE;
    if (FTabWidth != 0)
        p.Style |= win::LBS_USETABSTOPS;
}

void TCustomListBox::CreateWnd() {
    StdCtrlsCreateWnd(this, [this] { TWinControl::CreateWnd(); });
    // Only the fixed owner-drawn style takes one height for all items; the variable style asks per
    // item through CN_MEASUREITEM.
    if (FStyle != lbStandard && FStyle != lbOwnerDrawVariable)
        win::SendMessage(FHandle, win::LB_SETITEMHEIGHT, 0, FItemHeight);
    if (FTabWidth != 0)
        win::SendMessage(FHandle, win::LB_SETTABSTOPS, 1, reinterpret_cast<win::LPARAM>(&FTabWidth));
    // Items go in before the selection and top index are restored, since both refer to item
    // positions.
    FItems->LoadIntoWindow();
    if (FMultiSelect) {
        // FSavedSelection was filled in the same DestroyWnd that saved the items, so its positions
        // match the items just loaded.
        for (size_t i = 0; i < FSavedSelection.size(); ++i)
            if (FSavedSelection[i])
                win::SendMessage(FHandle, win::LB_SETSEL, 1, win::LPARAM(i));
    } else if (FSavedIndex >= 0) {
        win::SendMessage(FHandle, win::LB_SETCURSEL, win::WPARAM(FSavedIndex), 0);
    }
    win::SendMessage(FHandle, win::LB_SETTOPINDEX, win::WPARAM(FSavedTop), 0);
    // Cleared so that a later CreateWnd does not apply a selection from an older window.
    FSavedSelection.clear();
}

void TCustomListBox::DestroyWnd() {
    if (FHandle) {
        // The index, top and selection are all read before SaveFromWindow and the base DestroyWnd,
        // while the window still answers.
        FSavedIndex = GetItemIndex();
        FSavedTop = GetTopIndex();
        FSavedSelection.clear();
        if (FMultiSelect)
            for (int32_t i = 0; i < GetCount(); ++i)
                FSavedSelection.push_back(GetSelected(i));
        FItems->SaveFromWindow();
    }
    TWinControl::DestroyWnd();
}

int32_t TCustomListBox::GetItemIndex() {
    if (!HandleAllocated())
        return FSavedIndex;
    if (FMultiSelect)
        return int32_t(win::SendMessage(FHandle, win::LB_GETCARETINDEX, 0, 0));
    return int32_t(win::SendMessage(FHandle, win::LB_GETCURSEL, 0, 0));
}

void TCustomListBox::SetItemIndex(int32_t value) {
    if (!HandleAllocated()) {
        // With no window the value is kept for CreateWnd to select.
        FSavedIndex = value;
        return;
    }
    if (GetItemIndex() == value)
        return;
    if (FMultiSelect)
        win::SendMessage(FHandle, win::LB_SETCARETINDEX, win::WPARAM(value), 0);
    else
        win::SendMessage(FHandle, win::LB_SETCURSEL, win::WPARAM(intptr_t(value)), 0);
}

int32_t TCustomListBox::GetTopIndex() {
    return HandleAllocated() ? int32_t(win::SendMessage(FHandle, win::LB_GETTOPINDEX, 0, 0)) : FSavedTop;
}

void TCustomListBox::SetTopIndex(int32_t value) {
    // Stored as well, so the value survives a window that does not exist yet or is recreated.
    FSavedTop = value;
    if (HandleAllocated())
        win::SendMessage(FHandle, win::LB_SETTOPINDEX, win::WPARAM(value), 0);
}

void TCustomListBox::SetMultiSelect(bool value) {
    if (SetIfChanged(FMultiSelect, value))
        RecreateWnd();
}

void TCustomListBox::SetExtendedSelect(bool value) {
    if (SetIfChanged(FExtendedSelect, value))
        RecreateWnd();
}

bool TCustomListBox::GetSelected(int32_t index) {
    // HandleNeeded makes the window if needed, since only the window knows the selection.
    HandleNeeded();
    win::LRESULT r = win::SendMessage(FHandle, win::LB_GETSEL, win::WPARAM(index), 0);
    // A negative answer means the index is outside the list.
    if (r < 0)
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return r != 0;
}

void TCustomListBox::SetSelected(int32_t index, bool value) {
    HandleNeeded();
    if (FMultiSelect) {
        // The message takes the new state in WPARAM and the index in LPARAM; an index of -1
        // applies to all items.
        if (win::SendMessage(FHandle, win::LB_SETSEL, value, index) < 0)
            throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    } else if (value) {
        SetItemIndex(index);
    } else if (GetItemIndex() == index) {
        SetItemIndex(-1);
    }
}

int32_t TCustomListBox::GetSelCount() {
    // -1 tells a single-selection list, or one without a window, from a multi-select list with
    // nothing selected.
    if (!HandleAllocated() || !FMultiSelect)
        return -1;
    return int32_t(win::SendMessage(FHandle, win::LB_GETSELCOUNT, 0, 0));
}

void TCustomListBox::SetStyle(TListBoxStyle value) {
    if (SetIfChanged(FStyle, value))
        RecreateWnd();
}

int32_t TCustomListBox::GetItemHeight() {
    // The standard style follows the font, so the window is asked; owner-drawn styles report the
    // height the control set.
    if (HandleAllocated() && FStyle == lbStandard)
        return int32_t(win::SendMessage(FHandle, win::LB_GETITEMHEIGHT, 0, 0));
    return FItemHeight;
}

void TCustomListBox::SetItemHeight(int32_t value) {
    // Zero or negative heights are ignored.
    if (value <= 0 || value == FItemHeight)
        return;
    FItemHeight = value;
    // Only the fixed owner-drawn style takes the height directly; the variable style passes it to
    // MeasureItem as the starting value.
    if (HandleAllocated() && FStyle == lbOwnerDrawFixed)
        win::SendMessage(FHandle, win::LB_SETITEMHEIGHT, 0, value);
}

void TCustomListBox::SetBorderStyle(TBorderStyle value) {
    if (SetIfChanged(FBorderStyle, value))
        RecreateWnd();
}

void TCustomListBox::SetTabWidth(int32_t value) {
    // A negative width is stored as 0, which leaves the tab-stop style out in CreateParams.
    if (SetIfChanged(FTabWidth, std::max(value, 0)))
        RecreateWnd();
}

TRect TCustomListBox::ItemRect(int32_t index) {
    HandleNeeded();
    TRect r{0, 0, 0, 0};
    // The rectangle is in client coordinates; if the window does not fill it, the zeros are
    // returned.
    win::SendMessage(FHandle, win::LB_GETITEMRECT, win::WPARAM(index), reinterpret_cast<win::LPARAM>(&r));
    return r;
}

int32_t TCustomListBox::ItemAtPos(TPoint pos, bool existing) {
    HandleNeeded();
    int32_t count = GetCount();
    // With no items there is nothing to hit: -1 when only an existing item counts, otherwise
    // position 0, where a new item would go.
    if (count == 0)
        return existing ? -1 : 0;
    win::LRESULT r = win::SendMessage(FHandle, win::LB_ITEMFROMPOINT, 0, win::MAKELPARAM(pos.X, pos.Y));
    // The answer packs the nearest item's index in the low word and, in the high word, whether the
    // point lies outside the client area.
    int32_t index = win::LOWORD(win::WPARAM(r));
    bool outside = win::HIWORD(win::WPARAM(r)) != 0;
    if (!outside)
        return index;
    if (existing)
        return -1;
    // Below the last item: one past the end.
    TRect last = ItemRect(count - 1);
    // Past the last item the answer is one beyond the end. With 5 items, a point below the last
    // gives 5, while a point outside at the side gives the nearest index.
    return pos.Y >= last.Bottom ? count : index;
}

void TCustomListBox::Clear() {
    // Cleared through the item strings, so it works with or without a window.
    FItems->Clear();
}

void TCustomListBox::SelectAll() {
    // Index -1 selects every item; a single-selection list is left alone.
    if (FMultiSelect && HandleAllocated())
        win::SendMessage(FHandle, win::LB_SETSEL, 1, -1);
}

void TCustomListBox::DrawItem(int32_t index, const TRect& rect, TOwnerDrawState state) {
    // A handler replaces the default drawing entirely.
    if (OnDrawItem)
        OnDrawItem(this, index, rect, state);
    else
        TCustomListControl::DrawItem(index, rect, state);
}

void TCustomListBox::MeasureItem(int32_t index, int32_t& height) {
    // Without a handler the height stays at the value the caller passed in.
    if (OnMeasureItem)
        OnMeasureItem(this, index, height);
}

void TCustomListBox::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CN_COMMAND:
        switch (win::HIWORD(m.WParam)) {
        case win::LBN_SELCHANGE:
            Click();
            break;
        case win::LBN_DBLCLK:
            DblClick();
            break;
        default:
            break;
        }
        return;
    case CN_CTLCOLORLISTBOX:
        StdCtrlsColor(this, m);
        return;
    default:
        // Owner-draw messages are handled here; every other message goes to the base.
        if (!OwnerDrawMessage(m))
            TWinControl::Dispatch(m);
    }
}

// ---- TCustomComboBox -----------------------------------------------------------------------------------

TCustomComboBox::TCustomComboBox(TComponent* owner) : TCustomListControl(owner, true) {
    // A combo box keeps a fixed height set by its window.
    FControlStyle = TControlStyle{csSetCaption, csDoubleClicks, csFixedHeight, csReflector};
    FWidth = 145;
    FHeight = 21;
}

void TCustomComboBox::CreateParams(TCreateParams& p) {
    RegisterButtonClass();
    TWinControl::CreateParams(p);
    p.SuperClassName = win::WC_COMBOBOX;
    // CBS_AUTOHSCROLL lets the edit field scroll text longer than the box.
    p.Style |= win::WS_VSCROLL | win::CBS_AUTOHSCROLL;
    switch (FStyle) {
    case csDropDown:
        p.Style |= win::CBS_DROPDOWN;
        break;
    case csSimple:
        p.Style |= win::CBS_SIMPLE;
        break;
    case csDropDownList:
        p.Style |= win::CBS_DROPDOWNLIST;
        break;
    case csOwnerDrawFixed:
        // The owner-drawn styles are drop-down lists: they have no edit field, so their text
        // always comes from the selected item.
        p.Style |= win::CBS_DROPDOWNLIST | win::CBS_OWNERDRAWFIXED | win::CBS_HASSTRINGS;
        break;
    case csOwnerDrawVariable:
        p.Style |= win::CBS_DROPDOWNLIST | win::CBS_OWNERDRAWVARIABLE | win::CBS_HASSTRINGS;
        break;
    }
    if (FSorted)
        p.Style |= win::CBS_SORT;
    // Unlike the edit's setter, changing the case only recreates the window and does not convert
    // the existing text.
    if (FCharCase == ecUpperCase)
        p.Style |= win::CBS_UPPERCASE;
    else if (FCharCase == ecLowerCase)
        p.Style |= win::CBS_LOWERCASE;
}

namespace {

// The edit field's original window procedure is stored under this property name. Its presence also
// marks the field as hooked.
constexpr const char* StdCtrlsComboEditProcProp = "LoomwickVclComboEditProc";

} // namespace

win::LRESULT TCustomComboBox::CALLBACK_EditWndProc(win::HWND edit, win::UINT msg, win::WPARAM wParam,
                                                   win::LPARAM lParam) {
    // Each message to the edit field comes here first; the original procedure comes from the
    // property.
    auto proc = reinterpret_cast<win::WNDPROC>(win::GetProp(edit, StdCtrlsComboEditProcProp));
    if (!proc)
        return win::DefWindowProc(edit, msg, wParam, lParam);
    // WM_NCDESTROY is the window's last message. The property is removed and the original
    // procedure put back before the message goes on, so nothing stays attached to the destroyed
    // window.
    if (msg == win::WM_NCDESTROY) {
        win::RemoveProp(edit, StdCtrlsComboEditProcProp);
        win::SetWindowLong(edit, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(proc));
        return win::CallWindowProc(proc, edit, msg, wParam, lParam);
    }
    // The combo box is found from the field's parent window. A parent that is not a wrapped combo
    // box, or one whose window is gone, gets the original behaviour untouched.
    auto* combo = dynamic_cast<TCustomComboBox*>(FindControl(win::GetParent(edit)));
    if (!combo || !combo->HandleAllocated())
        return win::CallWindowProc(proc, edit, msg, wParam, lParam);
    TMessage m{msg, wParam, lParam, 0};
    // The message is wrapped in a TMessage and sent through the combo box's own message path, so
    // Dispatch and any override see it. The result EditWndProc leaves in m.Result goes back to the
    // window.
    CALLBACK_WndProc(combo->FHandle, CM_COMBOEDITMESSAGE, 0, reinterpret_cast<win::LPARAM>(&m));
    return m.Result;
}

void TCustomComboBox::EditWndProc(TMessage& m) {
    switch (m.Msg) {
    case win::WM_SETFOCUS:
        // The combo box is entered when the focus comes from outside it (its own window hands the focus
        // straight on to the edit field and tells nothing).
        DefaultEditHandler(m);
        // FEditFocused makes entering report once: focus moving between the combo window and its
        // field does not raise OnEnter again.
        if (!FEditFocused) {
            FEditFocused = true;
            // The form is told which control now has the focus, as for any control entered.
            if (TCustomForm* form = ParentForm())
                form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<win::LPARAM>(this));
            DoEnter();
        }
        return;
    case win::WM_KILLFOCUS: {
        DefaultEditHandler(m);
        auto to = reinterpret_cast<win::HWND>(m.WParam);
        // Leaving is reported only when the focus goes outside the combo box: to no window, or to
        // one that is neither the combo nor a child of it.
        if (FEditFocused && (!to || (to != FHandle && win::GetParent(to) != FHandle))) {
            FEditFocused = false;
            DoExit();
        }
        return;
    }
    case win::WM_KEYDOWN:
    case win::WM_SYSKEYDOWN: {
        // Tab, Enter and Escape the edit hands on to the combo box's own window, whose key events see them.
        uint16_t key = uint16_t(m.WParam);
        if (key == win::VK_TAB || key == win::VK_RETURN || key == win::VK_ESCAPE)
            break;
        // A key-down handler may take the key or change it. If it takes it, the field never sees
        // it; the form's shortcuts get the next chance, and otherwise the possibly changed key
        // goes on.
        if (DoKeyDown(key, KeyboardShiftState()))
            return;
        if (TCustomForm* form = ParentForm(); form && form->IsShortCut(key, KeyboardShiftState()))
            return;
        m.WParam = key;
        break;
    }
    case win::WM_CHAR: {
        if (m.WParam >= 0x80)
            break; // a code point the key events' character cannot hold goes on unchanged
        char key = char(m.WParam);
        // A key-press handler may swallow the character or replace it. The replacement goes back
        // through uint8_t so a char above 127 is not widened to a negative value.
        if (DoKeyPress(key))
            return;
        m.WParam = win::WPARAM(uint8_t(key));
        break;
    }
    case win::WM_KEYUP:
    case win::WM_SYSKEYUP: {
        uint16_t key = uint16_t(m.WParam);
        // Key-up gets the same chance to take or change the key before the field sees it.
        if (DoKeyUp(key, KeyboardShiftState()))
            return;
        m.WParam = key;
        break;
    }
    default:
        break;
    }
    // Every message not taken above reaches the field's original procedure, with any key a handler
    // changed.
    DefaultEditHandler(m);
}

void TCustomComboBox::DefaultEditHandler(TMessage& m) {
    win::HWND edit = GetEditHandle();
    // No edit field, or a field not yet hooked, gives a result of 0 without calling anything.
    auto proc =
        edit ? reinterpret_cast<win::WNDPROC>(win::GetProp(edit, StdCtrlsComboEditProcProp)) : nullptr;
    m.Result = proc ? win::CallWindowProc(proc, edit, m.Msg, m.WParam, m.LParam) : 0;
}

void TCustomComboBox::CreateWnd() {
    // The text is copied first, to be written into the new window below for the styles with an
    // edit field.
    std::string text = FText;
    StdCtrlsCreateWnd(this, [this] { TWinControl::CreateWnd(); });
    // Hooked only once. Hooking an already hooked field would store this procedure as the
    // original, and every message would then call back into itself.
    if (win::HWND edit = GetEditHandle(); edit && !win::GetProp(edit, StdCtrlsComboEditProcProp)) {
        win::LONG_PTR old = win::SetWindowLong(edit, win::GWL_WNDPROC,
                                               reinterpret_cast<win::LONG_PTR>(&CALLBACK_EditWndProc));
        win::SetProp(edit, StdCtrlsComboEditProcProp, reinterpret_cast<win::HANDLE>(old));
    }
    // Items go in before the selection is restored, since the index refers to them.
    FItems->LoadIntoWindow();
    // CB_SETMINVISIBLE sets how many rows the drop-down shows.
    win::SendMessage(FHandle, win::CB_SETMINVISIBLE, win::WPARAM(FDropDownCount), 0);
    if (FDroppedWidth > 0)
        win::SendMessage(FHandle, win::CB_SETDROPPEDWIDTH, win::WPARAM(FDroppedWidth), 0);
    if (FMaxLength > 0)
        win::SendMessage(FHandle, win::CB_LIMITTEXT, win::WPARAM(FMaxLength), 0);
    if (FStyle == csOwnerDrawFixed)
        win::SendMessage(FHandle, win::CB_SETITEMHEIGHT, 0, FItemHeight);
    if (FSavedIndex >= 0)
        win::SendMessage(FHandle, win::CB_SETCURSEL, win::WPARAM(FSavedIndex), 0);
    // Drop-down lists show only the selected item, so only the editable styles take back the saved
    // text.
    if (FStyle == csDropDown || FStyle == csSimple)
        win::SetWindowText(FHandle, text.c_str());
    // FText is set to what the window shows now, whichever way it got there.
    FText = win::GetWindowTextString(FHandle);
}

void TCustomComboBox::DestroyWnd() {
    if (FHandle) {
        FSavedIndex = GetItemIndex();
        // The drop-down width is read back, so a width the window chose itself also survives the
        // recreate.
        FDroppedWidth = int32_t(win::SendMessage(FHandle, win::CB_GETDROPPEDWIDTH, 0, 0));
        FItems->SaveFromWindow();
    }
    TWinControl::DestroyWnd();
    // Reset after the window goes, so the new field's first WM_SETFOCUS reports entering.
    FEditFocused = false;
}

int32_t TCustomComboBox::GetItemIndex() {
    return HandleAllocated() ? int32_t(win::SendMessage(FHandle, win::CB_GETCURSEL, 0, 0)) : FSavedIndex;
}

void TCustomComboBox::Loaded() {
    TCustomListControl::Loaded();
    // The index given while loading is applied once the items have been read. The flag is cleared
    // first, so the call below takes the normal path.
    if (FLoadedIndexSet) {
        FLoadedIndexSet = false;
        SetItemIndex(FLoadedIndex);
    }
}

void TCustomComboBox::SetItemIndex(int32_t value) {
    // A layout may give the index before the items: it is kept until the whole control is read.
    if (GetComponentState().Contains(csLoading)) {
        FLoadedIndex = value;
        FLoadedIndexSet = true;
        return;
    }
    if (!HandleAllocated()) {
        FSavedIndex = value;
        // With no window the index is kept, and the text becomes that item's text, or empty for -1
        // or an index past the items. With items "a" and "b", value 1 gives "b".
        FText = value >= 0 && value < GetCount() ? FItems->Get(value) : std::string();
        return;
    }
    if (GetItemIndex() == value)
        return;
    win::SendMessage(FHandle, win::CB_SETCURSEL, win::WPARAM(intptr_t(value)), 0);
    // Selecting by message sends no selection-change notification, so the text is read back here
    // rather than in Dispatch.
    FText = win::GetWindowTextString(FHandle);
}

void TCustomComboBox::SetStyle(TComboBoxStyle value) {
    if (SetIfChanged(FStyle, value))
        RecreateWnd();
}

void TCustomComboBox::SetMaxLength(int32_t value) {
    if (value == FMaxLength)
        return;
    FMaxLength = std::max(0, value);
    if (HandleAllocated())
        win::SendMessage(FHandle, win::CB_LIMITTEXT, win::WPARAM(FMaxLength), 0);
}

void TCustomComboBox::SetCharCase(TEditCharCase value) {
    if (SetIfChanged(FCharCase, value))
        RecreateWnd();
}

void TCustomComboBox::SetDropDownCount(int32_t value) {
    // Fewer than one visible row is ignored.
    if (value < 1 || value == FDropDownCount)
        return;
    FDropDownCount = value;
    if (HandleAllocated())
        win::SendMessage(FHandle, win::CB_SETMINVISIBLE, win::WPARAM(value), 0);
}

int32_t TCustomComboBox::GetItemHeight() {
    // Standard styles follow the font, so the window is asked; owner-drawn ones report the height
    // the control set.
    if (HandleAllocated() && FStyle != csOwnerDrawFixed && FStyle != csOwnerDrawVariable)
        return int32_t(win::SendMessage(FHandle, win::CB_GETITEMHEIGHT, 0, 0));
    return FItemHeight;
}

void TCustomComboBox::SetItemHeight(int32_t value) {
    if (value <= 0 || value == FItemHeight)
        return;
    FItemHeight = value;
    // Only the fixed owner-drawn style takes the height directly; the variable one passes it to
    // MeasureItem.
    if (HandleAllocated() && FStyle == csOwnerDrawFixed)
        win::SendMessage(FHandle, win::CB_SETITEMHEIGHT, 0, value);
}

bool TCustomComboBox::GetDroppedDown() {
    return HandleAllocated() && win::SendMessage(FHandle, win::CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void TCustomComboBox::SetDroppedDown(bool value) {
    HandleNeeded();
    // Makes the window if needed and shows or hides the list.
    win::SendMessage(FHandle, win::CB_SHOWDROPDOWN, value, 0);
}

int32_t TCustomComboBox::GetDroppedWidth() {
    return HandleAllocated() ? int32_t(win::SendMessage(FHandle, win::CB_GETDROPPEDWIDTH, 0, 0))
                             : FDroppedWidth;
}

void TCustomComboBox::SetDroppedWidth(int32_t value) {
    FDroppedWidth = value;
    if (HandleAllocated())
        win::SendMessage(FHandle, win::CB_SETDROPPEDWIDTH, win::WPARAM(value), 0);
}

int32_t TCustomComboBox::GetSelStart() {
    // With no window the selection is reported as empty at 0; it is not kept across a recreate.
    if (!HandleAllocated())
        return 0;
    win::DWORD a = 0, b = 0;
    win::SendMessage(FHandle, win::CB_GETEDITSEL, reinterpret_cast<win::WPARAM>(&a),
                     reinterpret_cast<win::LPARAM>(&b));
    return int32_t(a);
}

int32_t TCustomComboBox::GetSelLength() {
    if (!HandleAllocated())
        return 0;
    win::DWORD a = 0, b = 0;
    win::SendMessage(FHandle, win::CB_GETEDITSEL, reinterpret_cast<win::WPARAM>(&a),
                     reinterpret_cast<win::LPARAM>(&b));
    return int32_t(b - a);
}

void TCustomComboBox::SetSelStart(int32_t value) {
    // Start and end both go into LPARAM, as its low and high words; the same value for both leaves
    // a caret.
    if (HandleAllocated())
        win::SendMessage(FHandle, win::CB_SETEDITSEL, 0, win::MAKELPARAM(value, value));
}

void TCustomComboBox::SetSelLength(int32_t value) {
    if (HandleAllocated()) {
        int32_t start = GetSelStart();
        // The current start is kept and only the end moves, as in the edit's SetSelLength.
        win::SendMessage(FHandle, win::CB_SETEDITSEL, 0, win::MAKELPARAM(start, start + value));
    }
}

win::HWND TCustomComboBox::GetEditHandle() {
    HandleNeeded();
    // The edit field is found among the children by its control id. The drop-down list styles have
    // none and give nullptr.
    win::HWND child = win::GetWindow(FHandle, win::GW_CHILD);
    for (; child; child = win::GetWindow(child, win::GW_HWNDNEXT))
        if (win::GetWindowLong(child, win::GWL_ID) == win::COMBO_EDIT_ID)
            return child;
    return nullptr;
}

win::HWND TCustomComboBox::GetListHandle() {
    HandleNeeded();
    // The drop-down list is the popup owned by the combo box that talks to it.
    std::pair<win::HWND, win::HWND> search{FHandle, nullptr};
    win::EnumWindows(
        [](win::HWND w, win::LPARAM p) -> win::BOOL {
            auto* s = reinterpret_cast<std::pair<win::HWND, win::HWND>*>(p);
            if (win::GetProp(w, "LoomwickNotifyTarget") == reinterpret_cast<win::HANDLE>(s->first)) {
                s->second = w;
                return win::FALSE;
            }
            return win::TRUE;
        },
        reinterpret_cast<win::LPARAM>(&search));
    // Without such a popup, a child with the list id is returned instead, or nullptr when there is
    // neither.
    if (!search.second)
        for (win::HWND child = win::GetWindow(FHandle, win::GW_CHILD); child;
             child = win::GetWindow(child, win::GW_HWNDNEXT))
            if (win::GetWindowLong(child, win::GWL_ID) == win::COMBO_LIST_ID)
                return child;
    return search.second;
}

void TCustomComboBox::Clear() {
    FItems->Clear();
    // The text is cleared too, since an editable combo box can show text that is not among the
    // items.
    SetText("");
}

void TCustomComboBox::Change() {
    if (OnChange)
        OnChange(this);
}

void TCustomComboBox::Select() {
    // With no OnSelect handler, a selection fires OnChange instead.
    if (OnSelect)
        OnSelect(this);
    else
        Change();
}

void TCustomComboBox::DropDown() {
    if (OnDropDown)
        OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
    if (OnCloseUp)
        OnCloseUp(this);
}

void TCustomComboBox::DrawItem(int32_t index, const TRect& rect, TOwnerDrawState state) {
    if (OnDrawItem)
        OnDrawItem(this, index, rect, state);
    else
        TCustomListControl::DrawItem(index, rect, state);
}

void TCustomComboBox::MeasureItem(int32_t index, int32_t& height) {
    if (OnMeasureItem)
        OnMeasureItem(this, index, height);
}

void TCustomComboBox::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CN_COMMAND:
        switch (win::HIWORD(m.WParam)) {
        case win::CBN_EDITCHANGE:
            // The text is read before Change, so the handler sees what was typed.
            FText = win::GetWindowTextString(FHandle);
            Change();
            break;
        case win::CBN_SELCHANGE:
            FText = win::GetWindowTextString(FHandle);
            // Click runs before Select, and both see the new text.
            Click();
            Select();
            break;
        case win::CBN_DROPDOWN:
            DropDown();
            break;
        case win::CBN_CLOSEUP:
            CloseUp();
            break;
        default:
            break;
        }
        return;
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORLISTBOX:
    case CN_CTLCOLORSTATIC:
        StdCtrlsColor(this, m);
        return;
    case CM_TEXTCHANGED:
        TWinControl::Dispatch(m);
        if (HandleAllocated())
            FText = win::GetWindowTextString(FHandle);
        return;
    case win::WM_CHAR:
        // A printable character drops the list down before the window handles it, when
        // AutoDropDown is on.
        if (FAutoDropDown && !GetDroppedDown() && m.WParam >= 32)
            SetDroppedDown(true);
        TWinControl::Dispatch(m);
        return;
    case CM_COMBOEDITMESSAGE:
        // LParam points at the TMessage built in CALLBACK_EditWndProc, and the result is written
        // into it there.
        EditWndProc(*reinterpret_cast<TMessage*>(m.LParam));
        return;
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS:
        // With an edit field the focus passes through the combo box's window to the field, which reports
        // entering and leaving.
        if (GetEditHandle()) {
            // DefaultHandler is used rather than the base Dispatch, so the combo window's own
            // focus changes raise no enter or exit events.
            DefaultHandler(m);
            return;
        }
        TWinControl::Dispatch(m);
        return;
    default:
        if (!OwnerDrawMessage(m))
            TWinControl::Dispatch(m);
    }
}

// ---- Check box and radio button ------------------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) {
    // Check boxes and radio buttons take their text from the caption.
    FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
    FTabStop = true;
}

void TButtonControl::CreateWnd() {
    StdCtrlsCreateWnd(this, [this] { TWinControl::CreateWnd(); });
}

void TButtonControl::ButtonParams(TCreateParams& p, win::DWORD kind) {
    RegisterButtonClass();
    // Shared by check box and radio button; kind gives the button type.
    TWinControl::CreateParams(p);
    p.SuperClassName = win::WC_BUTTON;
    p.Style |= kind;
    // BS_LEFTTEXT puts the text on the left of the box when the alignment is taLeftJustify.
    if (FAlignment == taLeftJustify)
        p.Style |= win::BS_LEFTTEXT;
    if (FWordWrap)
        p.Style |= win::BS_MULTILINE;
}

void TButtonControl::SetAlignment(TAlignment value) {
    if (SetIfChanged(FAlignment, value))
        RecreateWnd();
}

void TButtonControl::SetWordWrap(bool value) {
    if (SetIfChanged(FWordWrap, value))
        RecreateWnd();
}

void TButtonControl::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CN_CTLCOLORBTN:
    case CN_CTLCOLORSTATIC:
        StdCtrlsColor(this, m);
        return;
    case CM_DIALOGCHAR:
        if (StdCtrlsIsMyAccel(this, m)) {
            // The control takes the focus first and is clicked only if the focus actually arrived.
            // BM_CLICK makes the window report a click, which Dispatch turns into a toggle or a
            // check.
            SetFocus();
            if (Focused())
                win::SendMessage(FHandle, BM_CLICK, 0, 0);
            // The letter counts as taken even when the focus did not arrive.
            m.Result = 1;
        }
        return;
    default:
        TWinControl::Dispatch(m);
    }
}

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TButtonControl(owner) {
    // The check box's default size.
    FWidth = 97;
    FHeight = 17;
}

void TCustomCheckBox::CreateParams(TCreateParams& p) {
    // The class library toggles the state itself.
    ButtonParams(p, win::BS_3STATE);
}

void TCustomCheckBox::CreateWnd() {
    TButtonControl::CreateWnd();
    // The state kept in FState goes into the new window.
    win::SendMessage(FHandle, BM_SETCHECK, win::WPARAM(FState), 0);
}

void TCustomCheckBox::SetState(TCheckBoxState value) {
    if (!SetIfChanged(FState, value))
        return;
    if (HandleAllocated())
        win::SendMessage(FHandle, BM_SETCHECK, win::WPARAM(value), 0);
    // Every change of state, from code or from a click, fires Click, except while loading or while
    // clicks are disabled.
    if (!FClicksDisabled && !GetComponentState().Contains(csLoading))
        Click();
}

void TCustomCheckBox::Toggle() {
    // Each toggle moves one step: unchecked goes to grayed when AllowGrayed is on and to checked
    // otherwise, checked goes to unchecked, grayed goes to checked.
    switch (FState) {
    case cbUnchecked:
        SetState(FAllowGrayed ? cbGrayed : cbChecked);
        break;
    case cbChecked:
        SetState(cbUnchecked);
        break;
    case cbGrayed:
        SetState(cbChecked);
        break;
    }
}

void TCustomCheckBox::Dispatch(TMessage& m) {
    if (m.Msg == CN_COMMAND) {
        // The three-state style does not change its own mark, so each click runs Toggle, which
        // sets the state on the window.
        if (win::HIWORD(m.WParam) == BN_CLICKED)
            Toggle();
        return;
    }
    TButtonControl::Dispatch(m);
}

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
    FWidth = 113;
    FHeight = 17;
}

void TRadioButton::CreateParams(TCreateParams& p) {
    // A plain radio-button style does not check itself; SetChecked sets the mark and unchecks the
    // siblings.
    ButtonParams(p, win::BS_RADIOBUTTON);
}

void TRadioButton::CreateWnd() {
    TButtonControl::CreateWnd();
    win::SendMessage(FHandle, BM_SETCHECK, FChecked, 0);
}

void TRadioButton::SetChecked(bool value) {
    if (!SetIfChanged(FChecked, value))
        return;
    // Only the checked radio button is a tab stop, so Tab enters a group at its checked button.
    SetTabStop(value);
    if (HandleAllocated())
        win::SendMessage(FHandle, BM_SETCHECK, value, 0);
    if (!value)
        return;
    // Checking unchecks every other radio button with the same parent. The recursion ends there,
    // since unchecking returns above before reaching this loop.
    if (FParent)
        for (int32_t i = 0; i < FParent->GetControlCount(); ++i)
            if (auto* other = dynamic_cast<TRadioButton*>(FParent->GetControl(i)); other && other != this)
                other->SetChecked(false);
    // Click fires only for the button becoming checked, after its siblings are already unchecked.
    if (!FClicksDisabled && !GetComponentState().Contains(csLoading))
        Click();
}

void TRadioButton::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CN_COMMAND:
        if (win::HIWORD(m.WParam) == BN_CLICKED)
            SetChecked(true);
        return;
    case win::WM_KEYDOWN: {
        // Arrow keys move to the next radio button of the parent and check it.
        auto key = int(m.WParam);
        // The group is every focusable radio button of the parent, sorted by tab order;
        // stable_sort keeps the parent's order for equal tab orders.
        if (FParent &&
            (key == win::VK_UP || key == win::VK_DOWN || key == win::VK_LEFT || key == win::VK_RIGHT)) {
            bool forward = key == win::VK_DOWN || key == win::VK_RIGHT;
            std::vector<TRadioButton*> group;
            for (int32_t i = 0; i < FParent->GetControlCount(); ++i)
                if (auto* r = dynamic_cast<TRadioButton*>(FParent->GetControl(i)); r && r->CanFocus())
                    group.push_back(r);
            std::stable_sort(group.begin(), group.end(), [](TRadioButton* a, TRadioButton* b) {
                return a->GetTabOrder() < b->GetTabOrder();
            });
            auto it = std::find(group.begin(), group.end(), this);
            // A button alone in its group, or one that cannot take the focus, leaves the arrow
            // keys to the base.
            if (group.size() > 1 && it != group.end()) {
                size_t at = size_t(it - group.begin());
                // The step wraps around: with three buttons, Down on the last goes to the first
                // and Up on the first goes to the last.
                size_t next = forward ? (at + 1) % group.size() : (at + group.size() - 1) % group.size();
                group[next]->SetFocus();
                group[next]->SetChecked(true);
                return;
            }
        }
        TButtonControl::Dispatch(m);
        return;
    }
    default:
        TButtonControl::Dispatch(m);
    }
}

// ---- TCustomGroupBox -----------------------------------------------------------------------------------

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner) {
    // The group box accepts child controls and paints itself.
    FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents,
                                  csSetCaption,      csDoubleClicks, csReplicatable};
    FWidth = 185;
    FHeight = 105;
    FColor = clBtnFace;
    // It takes its parent's colour by default.
    FParentColor = true;
}

void TCustomGroupBox::AdjustClientRect(TRect& rect) {
    // The children's area starts one text line down and is 2 pixels in on the other sides, inside
    // the frame.
    TWinControl::AdjustClientRect(rect);
    // The caption's line and the frame.
    FCanvas->SetFont(FFont.get());
    // The height of "0" in the control's font stands for the height of one line of text.
    int32_t h = FCanvas->TextHeight("0");
    rect = {rect.Left + 2, rect.Top + h, rect.Right - 2, rect.Bottom - 2};
}

void TCustomGroupBox::Paint() {
    TCanvas* c = FCanvas.get();
    c->SetFont(FFont.get());
    c->GetBrush()->SetColor(FColor);
    TRect client = GetClientRect();
    c->FillRect(client);
    int32_t h = c->TextHeight("0");
    // The frame starts half a line down, so its top edge runs through the middle of the caption.
    TRect frame{0, h / 2, client.Right, client.Bottom};
    win::DrawEdge(c->GetHandle(), &frame, win::EDGE_ETCHED, win::BF_RECT);
    std::string text = GetCaption();
    if (text.empty())
        return;
    TRect calc{0, 0, 0, 0};
    win::DrawText(c->GetHandle(), text.c_str(), -1, &calc, win::DT_SINGLELINE | win::DT_CALCRECT);
    // A strip from x 8, the caption's width plus 2, is filled with the background to erase the
    // frame line behind the text.
    TRect tr{8, 0, 8 + calc.Width() + 2, h};
    c->FillRect(tr);
    win::SetBkMode(c->GetHandle(), win::TRANSPARENT);
    win::SetTextColor(c->GetHandle(),
                      win::COLORREF(ColorToRGB(GetEnabled() ? FFont->GetColor() : TColor(clGrayText))));
    // The text starts 1 pixel inside the cleared strip.
    TRect t{9, 0, tr.Right, h};
    win::DrawText(c->GetHandle(), text.c_str(), -1, &t, win::DT_SINGLELINE | win::DT_LEFT | win::DT_TOP);
}

void TCustomGroupBox::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CM_DIALOGCHAR:
        // Its accelerator focuses the first control inside it.
        if (IsAccel(uint32_t(m.WParam), GetCaption()) && CanFocus()) {
            // The accelerator moves the focus to the first control inside the box.
            SelectFirst();
            m.Result = 1;
        }
        return;
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        // A new caption or font changes the caption line's height, so the box repaints and
        // realigns its children to the changed client area.
        TCustomControl::Dispatch(m);
        Invalidate();
        Realign();
        return;
    default:
        TCustomControl::Dispatch(m);
    }
}

// ---- TCustomLabel --------------------------------------------------------------------------------------

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
    // A label is painted by its parent and takes clicks.
    FControlStyle =
        TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csReplicatable, csDoubleClicks};
    FWidth = 65;
    FHeight = 17;
    FColor = clBtnFace;
    // It takes its parent's colour by default.
    FParentColor = true;
}

void TCustomLabel::DoDrawText(TRect& rect, win::UINT flags) {
    std::string text = GetLabelText();
    // A caption of just "&" with accelerators shown would also measure as nothing, so it is
    // measured as a space too.
    if ((flags & win::DT_CALCRECT) && (text.empty() || (FShowAccelChar && text == "&")))
        text = " "; // an empty label keeps the height of a line
    if (!FShowAccelChar)
        flags |= win::DT_NOPREFIX;
    win::HDC dc = FCanvas->GetHandle();
    FCanvas->SetFont(FFont.get());
    // The font is selected into the DC directly, so DrawText uses it.
    win::SelectObject(dc, FFont->GetHandle());
    win::SetBkMode(dc, win::TRANSPARENT);
    // A disabled label draws a copy in the highlight colour 1 pixel down and right, then the text
    // itself in the shadow colour. Measuring skips this, since it draws nothing.
    if (!GetEnabled() && !(flags & win::DT_CALCRECT)) {
        TRect shifted{rect.Left + 1, rect.Top + 1, rect.Right + 1, rect.Bottom + 1};
        win::SetTextColor(dc, win::GetSysColor(win::COLOR_BTNHIGHLIGHT));
        win::DrawText(dc, text.c_str(), -1, &shifted, flags);
        win::SetTextColor(dc, win::GetSysColor(win::COLOR_BTNSHADOW));
    } else {
        win::SetTextColor(dc, win::COLORREF(ColorToRGB(FFont->GetColor())));
    }
    win::DrawText(dc, text.c_str(), -1, &rect, flags);
}

void TCustomLabel::Paint() {
    TRect r = GetClientRect();
    if (!FTransparent) {
        FCanvas->GetBrush()->SetColor(FColor);
        FCanvas->FillRect(r);
    }
    win::UINT flags = win::DT_EXPANDTABS | (FWordWrap ? win::DT_WORDBREAK : 0);
    flags |= FAlignment == taRightJustify ? win::DT_RIGHT
             : FAlignment == taCenter     ? win::DT_CENTER
                                          : win::DT_LEFT;
    if (FLayout != tlTop) {
        // Measure, then move the text down.
        TRect calc = r;
        DoDrawText(calc, flags | win::DT_CALCRECT);
        // With a client height of 40 and text 16 high, bottom layout moves the text down 24 and
        // centre layout 12.
        int32_t offset = FLayout == tlBottom ? r.Height() - calc.Height() : (r.Height() - calc.Height()) / 2;
        r.Top += offset;
    }
    // The same flags measure and draw, so the offset matches what is drawn.
    DoDrawText(r, flags);
}

void TCustomLabel::Loaded() {
    TGraphicControl::Loaded();
    // AdjustBounds does nothing while loading, so it runs once here after the layout is read.
    AdjustBounds();
}

void TCustomLabel::AdjustBounds() {
    // Measured on the screen's DC: the parent's window need not exist yet (a form read from its layout).
    if (!FAutoSize || GetComponentState().Contains(csLoading) || !FParent)
        return;
    win::HDC dc = win::GetDC(nullptr);
    if (!dc)
        return;
    FCanvas->SetHandle(dc);
    // With word wrap the width stays and only the height is measured; otherwise the width starts
    // at 0 and grows to fit the text.
    TRect r{0, 0, FWordWrap ? FWidth : 0, 0};
    DoDrawText(r, win::DT_EXPANDTABS | win::DT_CALCRECT | (FWordWrap ? win::DT_WORDBREAK : 0));
    // The canvas lets go of the screen DC before it is released, so the canvas never keeps a DC
    // that is no longer valid.
    FCanvas->SetHandle(nullptr);
    win::ReleaseDC(nullptr, dc);
    int32_t left = FLeft;
    // Right-aligned labels keep their right edge, centred ones their middle.
    if (FAlignment == taRightJustify)
        left = FLeft + FWidth - r.Width();
    else if (FAlignment == taCenter)
        left = FLeft + (FWidth - r.Width()) / 2;
    SetBounds(left, FTop, r.Width(), r.Height());
}

void TCustomLabel::SetAlignment(TAlignment value) {
    if (SetIfChanged(FAlignment, value))
        Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout value) {
    if (SetIfChanged(FLayout, value))
        Invalidate();
}

void TCustomLabel::SetWordWrap(bool value) {
    if (!SetIfChanged(FWordWrap, value))
        return;
    // The new wrap setting can change the label's size, so it is measured again before repainting.
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool value) {
    if (!SetIfChanged(FShowAccelChar, value))
        return;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetTransparent(bool value) {
    if (!SetIfChanged(FTransparent, value))
        return;
    if (value)
        FControlStyle.Exclude(csOpaque);
    else
        FControlStyle.Include(csOpaque);
    Invalidate();
}

void TCustomLabel::SetAutoSize(bool value) {
    if (SetIfChanged(FAutoSize, value))
        AdjustBounds();
}

void TCustomLabel::SetFocusControl(TWinControl* value) {
    if (value == FFocusControl)
        return;
    // A free notification is kept only on the current target. Notification then clears the pointer
    // if that control is freed.
    if (FFocusControl)
        FFocusControl->RemoveFreeNotification(this);
    FFocusControl = value;
    if (value)
        value->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    // A freed focus control is forgotten, so the accelerator below never reaches a freed control.
    if (operation == opRemove && component == FFocusControl)
        FFocusControl = nullptr;
}

void TCustomLabel::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        TGraphicControl::Dispatch(m);
        // A new text or font changes the label's measured size before it repaints.
        AdjustBounds();
        Invalidate();
        return;
    case CM_DIALOGCHAR:
        // The label's accelerator focuses the control it names.
        if (FFocusControl && GetEnabled() && FShowAccelChar && IsAccel(uint32_t(m.WParam), GetCaption()) &&
            FFocusControl->CanFocus()) {
            FFocusControl->SetFocus();
            m.Result = 1;
        }
        return;
    default:
        TGraphicControl::Dispatch(m);
    }
}

} // namespace vcl
