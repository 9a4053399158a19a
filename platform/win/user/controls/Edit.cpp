// The "EDIT" class: single-line and multi-line text entry with a caret, selection by mouse and keys,
// clipboard, one level of undo, read-only and password modes and a length limit. What an input method is
// composing shows at the caret, underlined, in place of the selection, without being part of the text.
//
// Positions are byte offsets into the UTF-8 text. A multi-line edit keeps its lines separated by "\n"
// and hands out its text with "\r\n" between lines; what it is given may use either.
#include "platform/win/user/Cursors.h"
#include "platform/win/user/Input.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/ScrollBars.h"
#include "platform/win/user/controls/ControlSupport.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace win::ctl {

namespace {

// The lines as laid out: where each starts and where its shown text ends. A hard line ends before its
// "\n"; a soft line (word wrap) ends before the spaces it broke at, and the next one starts after them.
struct EditLineTable {
    // Starts is kept in ascending order, so EditLineOf can binary-search it; Starts[i] and Ends[i]
    // describe the same line and the two vectors stay the same length. A default table is one
    // empty line at 0.
    std::vector<int> Starts{0};
    std::vector<int> Ends{0};
    // Indexing a table gives a line's start, so lines[i] reads as "where line i begins"; the end
    // comes from EditLineEnd.
    int operator[](size_t line) const { return Starts[line]; }
    size_t size() const { return Starts.size(); }
};

struct EditState {
    std::string Text;
    // Anchor may lie after Caret when the selection was made backwards; EditSelStart and
    // EditSelEnd order them. Both are byte offsets that EditSetSel keeps on character boundaries.
    int Anchor = 0; // where the selection started
    int Caret = 0;  // where it ends; the caret stands here
    // Compared against Text.size(), so the limit counts bytes, not characters.
    int Limit = EDIT_DEFAULT_LIMIT;
    // Zero shows the text as it is. Any other value masks every character, keeps the text off the
    // clipboard and turns word wrap off.
    char PasswordChar = 0;
    // Set by every replacement and undo; WM_SETTEXT and EM_SETMODIFY reset it.
    bool Modified = false;
    // A single snapshot of the text and selection before the last undoable change; EditUndo swaps
    // it with the current state.
    std::string UndoText;
    int UndoAnchor = 0;
    int UndoCaret = 0;
    bool CanUndo = false;
    // True after a typed change, so that the next keystroke joins the same undo step instead of
    // taking a new snapshot.
    bool LastWasTyping = false;
    HFONT Font = nullptr;
    // Pixels between the client edges and the text; they count only while HasRect is false.
    int LeftMargin = 1;
    int RightMargin = 1;
    // Set by EM_SETRECT with a rectangle. Rect then replaces the rectangle derived from the client
    // area and the margins.
    bool HasRect = false;
    TRect Rect;
    int ScrollX = 0; // pixels scrolled off on the left
    int TopLine = 0; // first visible line
    bool Focused = false;
    // A pixel offset from the line's start. -1 means "take it from the caret on the next Up or
    // Down"; every edit and every sideways move resets it.
    int DesiredX = -1; // the column Up and Down keep to
    // The last layout of the lines and what it was made from.
    EditLineTable Layout;
    // A full copy of the text the layout was made from; EditLinesOf compares it with Text on every
    // call.
    std::string LayoutText;
    int LayoutWidth = -1; // -1: no word wrap
    HFONT LayoutFont = nullptr;
    bool LayoutValid = false;
    // What an input method is composing here (GetComposition), and where its cursor stands in it.
    std::string Composition;
    // A byte offset inside Composition; the shown caret goes to the composition's start plus this
    // value.
    int CompositionCursor = 0;
    bool CompositionShown = false; // EditCompositionView holds it in the text
};

// One edit window: its text, selection, undo and layout (EditState), and its message handlers.
class EditWindow final : public CaptureTrackingWindow, public EditState {
public:
    // Only the handle is stored here; the fields keep their defaults until OnCreate reads the
    // creation text.
    explicit EditWindow(HWND hwnd) : CaptureTrackingWindow(hwnd) {}

protected:
    void OnCreate() override;
    void OnSize() override;
    void OnEnable(bool enabled) override;
    void OnPaint(HDC dc) override;
    LRESULT OnGetDlgCode() override;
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
    std::optional<LRESULT> OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
};

// The pointer converts because EditWindow derives from EditState. The first call on a window
// creates its object.
EditState* EditOf(HWND hwnd) {
    return ControlOf<EditWindow>(hwnd);
}
// The style is read on each call, so a later style change (EM_SETREADONLY, for one) takes effect
// at once.
bool EditMulti(HWND hwnd) {
    return (Style(hwnd) & ES_MULTILINE) != 0;
}
bool EditReadOnly(HWND hwnd) {
    return (Style(hwnd) & ES_READONLY) != 0;
}

int EditSelStart(const EditState* s) {
    return std::min(s->Anchor, s->Caret);
}
int EditSelEnd(const EditState* s) {
    return std::max(s->Anchor, s->Caret);
}

// A UTF-8 continuation byte has the bit pattern 10xxxxxx; every other byte starts a character.
bool EditIsCont(char c) {
    return (uint8_t(c) & 0xC0) == 0x80;
}
int EditPrev(const std::string& t, int pos) {
    if (pos <= 0)
        return 0;
    --pos;
    while (pos > 0 && EditIsCont(t[size_t(pos)]))
        --pos;
    return pos;
}
// Steps over the lead byte and its continuation bytes. At or past the end it answers the text
// length.
int EditNext(const std::string& t, int pos) {
    int n = int(t.size());
    if (pos >= n)
        return n;
    ++pos;
    while (pos < n && EditIsCont(t[size_t(pos)]))
        ++pos;
    return pos;
}
// Counts the lead bytes in [from, to), which gives the number of characters; a password edit shows
// this many mask characters.
int EditCharCount(const std::string& t, int from, int to) {
    int count = 0;
    for (int i = from; i < to; ++i)
        if (!EditIsCont(t[size_t(i)]))
            ++count;
    return count;
}
bool EditIsWordChar(char c) {
    // Every byte with the high bit set counts as a word character. Multi-byte characters therefore
    // join words, and a word scan never stops inside one.
    return std::isalnum(uint8_t(c)) || c == '_' || (uint8_t(c) & 0x80);
}

// What the edit stores: line breaks as "\n" (multi-line) or the text up to its first line break.
std::string EditNormalize(HWND hwnd, const std::string& in) {
    // Example: "a\r\nb" becomes "a\nb" in a multi-line edit and "a" in a single-line one. A lone
    // "\r" also becomes "\n".
    std::string out;
    out.reserve(in.size());
    bool multi = EditMulti(hwnd);
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '\r') {
            if (!multi)
                break;
            // The "\r" of a "\r\n" pair is dropped, and its "\n" is taken on the next pass.
            if (i + 1 < in.size() && in[i + 1] == '\n')
                continue;
            c = '\n';
        }
        if (c == '\n' && !multi)
            break;
        out += c;
    }
    DWORD style = Style(hwnd);
    // The case conversion applies std::toupper or std::tolower to each byte on its own.
    if (style & ES_UPPERCASE)
        std::transform(out.begin(), out.end(), out.begin(),
                       [](char ch) { return char(std::toupper(uint8_t(ch))); });
    else if (style & ES_LOWERCASE)
        std::transform(out.begin(), out.end(), out.begin(),
                       [](char ch) { return char(std::tolower(uint8_t(ch))); });
    return out;
}

std::string EditExternal(HWND hwnd, const std::string& text) {
    // A single-line text holds no line breaks after EditNormalize, so it goes out unchanged.
    if (!EditMulti(hwnd))
        return text;
    std::string out;
    // Reserves room for roughly one extra "\r" per 16 bytes; the string still grows as needed.
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Hard lines only (always at least one line).
EditLineTable EditHardLines(const std::string& text) {
    // Only Ends is cleared: Starts keeps its first 0. "ab\ncd" gives Starts {0, 3} and Ends {2,
    // 5}. A trailing "\n" leaves an empty last line that starts at the text's length.
    EditLineTable t;
    t.Ends.clear();
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            t.Ends.push_back(int(i));
            t.Starts.push_back(int(i + 1));
        }
    t.Ends.push_back(int(text.size()));
    return t;
}
int EditLineOf(const EditLineTable& lines, int pos) {
    auto it = std::upper_bound(lines.Starts.begin(), lines.Starts.end(), pos);
    return std::max(0, int(it - lines.Starts.begin()) - 1);
}
int EditLineEnd(const EditLineTable& lines, int line) {
    return lines.Ends[size_t(line)];
}

// The text as shown: password characters in place of the characters.
std::string EditShown(const EditState* s, int from, int to) {
    // A password edit shows one mask character per character, so widths must always be measured on
    // this shown string and never on the stored bytes.
    if (!s->PasswordChar)
        return s->Text.substr(size_t(from), size_t(to - from));
    return std::string(size_t(EditCharCount(s->Text, from, to)), s->PasswordChar);
}

// The rectangle the text is laid out and clipped in. A rectangle from EM_SETRECT is used as given;
// otherwise it is the client area less the margins, and a single-line edit starts one pixel lower.
TRect EditFormatRect(HWND hwnd) {
    EditState* s = EditOf(hwnd);
    if (s->HasRect)
        return s->Rect;
    TRect r;
    GetClientRect(hwnd, &r);
    return {r.Left + s->LeftMargin, r.Top + (EditMulti(hwnd) ? 0 : 1), r.Right - s->RightMargin, r.Bottom};
}

// Measures with the edit's font on a DC of the window.
class EditDC {
public:
    // Selects the edit's font (or the default GUI font) into a window DC for measuring. The
    // destructor puts the old font back before releasing the DC. Painting uses the paint DC
    // instead.
    explicit EditDC(HWND hwnd) : FWnd(hwnd), FDc(GetDC(hwnd)) {
        FOld = SelectObject(FDc, ControlFont(EditOf(hwnd)->Font));
    }
    ~EditDC() {
        SelectObject(FDc, FOld);
        ReleaseDC(FWnd, FDc);
    }
    EditDC(const EditDC&) = delete;
    EditDC& operator=(const EditDC&) = delete;
    HDC Get() const { return FDc; }

private:
    HWND FWnd;
    HDC FDc;
    HGDIOBJ FOld;
};

// Pixel offset of pos from its line's start, and the line's shown width.
int EditXOf(HDC dc, const EditState* s, int lineStart, int pos) {
    // Measures the shown text from the line's start up to pos, so each call costs time in
    // proportion to that stretch.
    return TextWidth(dc, EditShown(s, lineStart, pos));
}

// A multi-line edit without horizontal scrolling breaks its lines at the right edge of its format
// rectangle (a password edit shows one line and never wraps).
bool EditWraps(HWND hwnd) {
    DWORD style = Style(hwnd);
    // ES_AUTOHSCROLL or WS_HSCROLL asks for sideways scrolling instead of wrapping.
    return (style & ES_MULTILINE) && !(style & (ES_AUTOHSCROLL | WS_HSCROLL)) && !EditOf(hwnd)->PasswordChar;
}

// Breaks the hard line [from, to) into lines no wider than width: after the last space that fits (the
// spaces stay at the end of the line they follow), or inside a word longer than the whole width, never
// leaving a line without at least one character.
void EditWrapLine(HDC dc, const std::string& text, int from, int to, int width, EditLineTable& out) {
    // At least one element, so data() is valid for an empty line.
    std::vector<int> dx(size_t(std::max(1, to - from)));
    SIZE total{};
    // The extents are read by byte offset. A password edit never wraps, so measuring the raw text
    // here matches what is shown.
    GetTextExtentExPoint(dc, text.data() + from, to - from, 0, nullptr, dx.data(), &total);
    // extent(pos) is the width of the bytes from `from` up to pos.
    auto extent = [&](int pos) { return pos <= from ? 0 : dx[size_t(pos - from - 1)]; };
    int pos = from;
    // Loops while the rest of the hard line is wider than the width. Inside the loop fit stays
    // below `to`, because not everything fits, so text[fit] is a real byte of the line.
    while (extent(to) - extent(pos) > width) {
        // The longest run of whole characters that fits.
        int fit = pos;
        while (fit < to) {
            int next = EditNext(text, fit);
            if (next > to || extent(next) - extent(pos) > width)
                break;
            fit = next;
        }
        // Example: for "hello world" with room for 8 bytes, fit stops at 8 ('r'). The search back
        // finds the space at 5, so the line is "hello" [0, 5) and the next line starts at 6.
        int lineEnd = fit, nextStart = fit;
        if (text[size_t(fit)] == ' ') {
            // The break falls on spaces: they hang at the end of this line.
            while (nextStart < to && text[size_t(nextStart)] == ' ')
                ++nextStart;
        } else {
            // Looks for the last space after pos. If there is none, a word wider than the whole
            // width is broken at fit.
            int space = fit - 1;
            while (space > pos && text[size_t(space)] != ' ')
                --space;
            if (space > pos) {
                nextStart = space + 1;
                lineEnd = space;
            } else if (fit == pos) {
                // Not one character fits: the line takes a single character anyway, so the loop
                // always moves on.
                lineEnd = nextStart = EditNext(text, pos);
            }
        }
        // The spaces stay in the text but are left out of the line's shown end.
        while (lineEnd > pos && text[size_t(lineEnd - 1)] == ' ')
            --lineEnd;
        // When only spaces are left after the break, no empty line is started: they stay on this
        // line, which then ends at `to`.
        if (nextStart >= to) {
            pos = nextStart;
            break;
        }
        // Each soft break closes this line and opens the next one. The caller pushed the hard
        // line's start and the final push closes the last piece, so Starts and Ends stay paired.
        out.Ends.push_back(lineEnd);
        out.Starts.push_back(nextStart);
        pos = nextStart;
    }
    out.Ends.push_back(to);
}

// The lines as the edit lays them out now (made again only when the text, font or width changed).
EditLineTable EditLinesOf(HWND hwnd) {
    EditState* s = EditOf(hwnd);
    // The width is clamped to at least 1, so a zero-width rectangle still lays out a character per
    // line; -1 means no wrapping.
    int width = EditWraps(hwnd) ? std::max(1, int(EditFormatRect(hwnd).Width())) : -1;
    // The layout is reused only when the text, font and wrap width are all unchanged. A change to
    // any of them, a password toggle included (it changes the width), lays the lines out again.
    if (s->LayoutValid && s->LayoutWidth == width && s->LayoutFont == s->Font && s->LayoutText == s->Text)
        return s->Layout;
    EditLineTable lines = EditHardLines(s->Text);
    if (width > 0) {
        EditDC dc(hwnd);
        EditLineTable wrapped;
        // Both vectors start as {0} and are cleared here; each hard line's start is pushed before
        // EditWrapLine adds its pieces.
        wrapped.Starts.clear();
        wrapped.Ends.clear();
        for (size_t i = 0; i < lines.size(); ++i) {
            wrapped.Starts.push_back(lines.Starts[i]);
            EditWrapLine(dc.Get(), s->Text, lines.Starts[i], lines.Ends[i], width, wrapped);
        }
        lines = std::move(wrapped);
    }
    s->Layout = lines;
    s->LayoutText = s->Text;
    s->LayoutWidth = width;
    s->LayoutFont = s->Font;
    s->LayoutValid = true;
    return lines;
}

// Horizontal offset of a line's text inside the format rectangle (centred or right-aligned lines).
int EditAlignOffset(HWND hwnd, HDC dc, const EditState* s, int lineStart, int lineEnd, const TRect& fr) {
    // Example: a 100-pixel rectangle and a 40-pixel line give 60 for ES_RIGHT and 30 for centred.
    // A line as wide as the rectangle, or wider, stays at the left.
    DWORD align = Style(hwnd) & (ES_CENTER | ES_RIGHT);
    if (!align)
        return 0;
    int w = EditXOf(dc, s, lineStart, lineEnd);
    int room = fr.Width() - w;
    if (room <= 0)
        return 0;
    return align == ES_RIGHT ? room : room / 2;
}

// Finds the character boundary nearest to x, which is relative to the line's start, by walking the
// line one character at a time.
int EditCharFromX(HDC dc, const EditState* s, int lineStart, int lineEnd, int x) {
    int best = lineStart;
    int prevX = 0;
    for (int pos = lineStart; pos < lineEnd;) {
        int next = EditNext(s->Text, pos);
        int nx = EditXOf(dc, s, lineStart, next);
        // The midpoint of each character is rounded up. For a character from 10 to 17 pixels it is
        // 14: x below 14 lands before the character, and 14 or more lands after it.
        if (x < (prevX + nx) / 2 + ((prevX + nx) % 2))
            return pos;
        best = next;
        prevX = nx;
        pos = next;
    }
    // An x past the last character gives lineEnd, so hung spaces cannot be reached by pointing.
    return best;
}

int EditVisibleLines(HWND hwnd, HDC dc) {
    TRect fr = EditFormatRect(hwnd);
    // Only whole lines count, and the result is at least 1 even when the rectangle is shorter than
    // a line.
    return std::max(1, fr.Height() / LineHeight(dc));
}

void EditUpdateScrollBars(HWND hwnd) {
    // Single-line edits have no scroll bars to keep.
    if (!EditMulti(hwnd))
        return;
    EditState* s = EditOf(hwnd);
    DWORD style = Style(hwnd);
    EditDC dc(hwnd);
    EditLineTable lines = EditLinesOf(hwnd);
    if (style & WS_VSCROLL) {
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        si.nMin = 0;
        // The range runs from the first line to the last, and the page is the number of visible
        // lines, so TopLine can reach the last line.
        si.nMax = int(lines.size()) - 1;
        si.nPage = UINT(EditVisibleLines(hwnd, dc.Get()));
        si.nPos = s->TopLine;
        SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
    }
    if (style & WS_HSCROLL) {
        // The horizontal range is the widest shown line in pixels, which means measuring every
        // line on each update.
        int widest = 0;
        for (size_t i = 0; i < lines.size(); ++i)
            widest = std::max(widest, EditXOf(dc.Get(), s, lines[i], EditLineEnd(lines, int(i))));
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        si.nMin = 0;
        si.nMax = widest;
        si.nPage = UINT(std::max(1, int(EditFormatRect(hwnd).Width())));
        si.nPos = s->ScrollX;
        SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
    }
}

// While it lives, the edit's text is the text as shown: the composition in place of the selection, the caret
// at the composition's cursor. Painting and placing the caret and the view see it so; the text itself never
// holds the composition.
class EditCompositionView {
public:
    // Lasts only for a scope. A view made while another is already showing the composition does
    // nothing, and its destructor restores nothing. Example: text "abcd" with the caret at 2,
    // composition "xy" and cursor 1 give "abxycd" with the caret at 3 and Start() 2.
    explicit EditCompositionView(EditState* s) : FState(s) {
        if (s->Composition.empty() || s->CompositionShown)
            return;
        FText = s->Text;
        FAnchor = s->Anchor;
        FCaret = s->Caret;
        const int a = EditSelStart(s), b = EditSelEnd(s);
        s->Text = FText.substr(0, size_t(a)) + s->Composition + FText.substr(size_t(b));
        s->Anchor = s->Caret = a + s->CompositionCursor;
        s->CompositionShown = true;
        FStart = a;
        FActive = true;
    }
    // Puts back the saved text and selection, so any change made to Text while the view lived is
    // discarded.
    ~EditCompositionView() {
        if (!FActive)
            return;
        FState->Text = std::move(FText);
        FState->Anchor = FAnchor;
        FState->Caret = FCaret;
        FState->CompositionShown = false;
    }
    EditCompositionView(const EditCompositionView&) = delete;
    EditCompositionView& operator=(const EditCompositionView&) = delete;
    // Where the composition stands in the text as shown; -1 when this view shows none.
    int Start() const { return FActive ? FStart : -1; }

private:
    EditState* FState;
    std::string FText;
    int FAnchor = 0, FCaret = 0, FStart = 0;
    bool FActive = false;
};

// A caret exists only between OnSetFocus and OnKillFocus, so there is nothing to place without the
// focus.
void EditPlaceCaret(HWND hwnd) {
    EditState* s = EditOf(hwnd);
    if (!s->Focused)
        return;
    EditCompositionView view(s);
    EditDC dc(hwnd);
    EditLineTable lines = EditLinesOf(hwnd);
    int line = EditLineOf(lines, s->Caret);
    TRect fr = EditFormatRect(hwnd);
    int start = lines[size_t(line)];
    int x = fr.Left - s->ScrollX + EditAlignOffset(hwnd, dc.Get(), s, start, EditLineEnd(lines, line), fr) +
            EditXOf(dc.Get(), s, start, s->Caret);
    // Spaces hung after a soft break would put the caret past the right edge, so it stays just
    // inside.
    if (EditWraps(hwnd))
        x = std::min(x, int(fr.Right) - 1); // after the spaces a line broke at
    // Lines above TopLine give a negative y, which places the caret out of view.
    int y = fr.Top + (line - s->TopLine) * LineHeight(dc.Get());
    SetCaretPos(x, y);
}

// Scrolls so that the caret is in view.
void EditScrollToCaret(HWND hwnd) {
    EditState* s = EditOf(hwnd);
    EditCompositionView view(s);
    EditDC dc(hwnd);
    EditLineTable lines = EditLinesOf(hwnd);
    int line = EditLineOf(lines, s->Caret);
    TRect fr = EditFormatRect(hwnd);
    int x = EditXOf(dc.Get(), s, lines[size_t(line)], s->Caret);
    int width = std::max(1, int(fr.Width()));
    int oldX = s->ScrollX, oldTop = s->TopLine;
    // The view jumps a quarter of its width past the caret. With a width of 200, ScrollX 0 and the
    // caret at 230, ScrollX becomes 230 - 200 + 50 = 80. Going back to x 30 gives max(0, 30 - 50)
    // = 0.
    if (x < s->ScrollX)
        s->ScrollX = std::max(0, x - width / 4);
    else if (x >= s->ScrollX + width)
        s->ScrollX = x - width + width / 4;
    if (EditWraps(hwnd))
        s->ScrollX = 0; // wrapped lines never need sideways scrolling
    if (!EditMulti(hwnd) && s->ScrollX > 0) {
        // Do not leave empty room on the right when the text fits.
        int total = EditXOf(dc.Get(), s, 0, int(s->Text.size()));
        // Example: 250 pixels of text in a 200-pixel view cap ScrollX at 51, so at most one spare
        // pixel is left past the text's end.
        s->ScrollX = std::max(0, std::min(s->ScrollX, total - width + 1));
        if (x < s->ScrollX)
            s->ScrollX = x;
    }
    if (EditMulti(hwnd)) {
        int visible = EditVisibleLines(hwnd, dc.Get());
        if (line < s->TopLine)
            s->TopLine = line;
        else if (line >= s->TopLine + visible)
            s->TopLine = line - visible + 1;
    }
    // Repaints and updates the bars only when the view moved; the caret is placed again in every
    // case.
    if (oldX != s->ScrollX || oldTop != s->TopLine) {
        InvalidateRect(hwnd, nullptr, TRUE);
        EditUpdateScrollBars(hwnd);
    }
    EditPlaceCaret(hwnd);
}

void EditSetSel(HWND hwnd, int anchor, int caret) {
    EditState* s = EditOf(hwnd);
    int n = int(s->Text.size());
    // Both ends are clamped to the text and then moved back to the lead byte of their character.
    anchor = std::clamp(anchor, 0, n);
    caret = std::clamp(caret, 0, n);
    // Never inside a character.
    while (anchor > 0 && anchor < n && EditIsCont(s->Text[size_t(anchor)]))
        --anchor;
    while (caret > 0 && caret < n && EditIsCont(s->Text[size_t(caret)]))
        --caret;
    // An unchanged selection returns without scrolling, so callers that need the caret in view
    // call EditScrollToCaret themselves.
    if (anchor == s->Anchor && caret == s->Caret)
        return;
    s->Anchor = anchor;
    s->Caret = caret;
    InvalidateRect(hwnd, nullptr, TRUE);
    EditScrollToCaret(hwnd);
}

void EditStoreWindowText(HWND hwnd) {
    std::string ext = EditExternal(hwnd, EditOf(hwnd)->Text);
    // Keeps the window's own text equal to the external form. WM_GETTEXT is not handled here, so
    // DefWindowProc answers it from this copy.
    DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(ext.c_str()));
}

void EditChanged(HWND hwnd) {
    // The window text, the repaint, the scroll ranges and the caret's view are brought up to date
    // before EN_UPDATE and then EN_CHANGE reach the parent, so the parent already sees the new
    // state.
    EditStoreWindowText(hwnd);
    InvalidateRect(hwnd, nullptr, TRUE);
    EditUpdateScrollBars(hwnd);
    EditScrollToCaret(hwnd);
    NotifyCommand(hwnd, EN_UPDATE);
    NotifyCommand(hwnd, EN_CHANGE);
}

void EditSaveUndo(EditState* s, bool typing) {
    // Only the first keystroke of a run of typing takes a snapshot. Any edit that is not typing
    // always takes one, and moving the caret clears LastWasTyping, so typing after a move starts a
    // new undo step.
    if (typing && s->LastWasTyping && s->CanUndo)
        return; // a run of typing undoes as one
    s->UndoText = s->Text;
    s->UndoAnchor = s->Anchor;
    s->UndoCaret = s->Caret;
    s->CanUndo = true;
    s->LastWasTyping = typing;
}

// Replaces the selection with text (cut to the limit); returns false when nothing could change.
bool EditReplaceSel(HWND hwnd, const std::string& raw, bool undoable, bool typing) {
    EditState* s = EditOf(hwnd);
    std::string text = EditNormalize(hwnd, raw);
    // ES_NUMBER keeps only the ASCII digits and beeps when anything was dropped.
    if (Style(hwnd) & ES_NUMBER) {
        std::string digits;
        for (char c : text)
            if (std::isdigit(uint8_t(c)))
                digits += c;
        if (digits.size() != text.size())
            MessageBeep(0);
        text = digits;
    }
    int start = EditSelStart(s), end = EditSelEnd(s);
    // The limit less the bytes that stay outside the selection, worked out in 64 bits. It is
    // negative when the text is already over a lowered limit, and then nothing is inserted.
    int64_t room = int64_t(s->Limit) - (int64_t(s->Text.size()) - (end - start));
    bool cut = false;
    if (int64_t(text.size()) > room) {
        int keep = int(std::max<int64_t>(0, room));
        while (keep > 0 && keep < int(text.size()) && EditIsCont(text[size_t(keep)]))
            --keep;
        text.resize(size_t(keep));
        cut = true;
    }
    // Nothing was selected and nothing is left to insert, so the text stays as it is; EN_MAXTEXT
    // still tells the parent that the limit stopped the insertion.
    if (start == end && text.empty()) {
        if (cut)
            NotifyCommand(hwnd, EN_MAXTEXT);
        return false;
    }
    if (undoable)
        EditSaveUndo(s, typing);
    s->Text.replace(size_t(start), size_t(end - start), text);
    // The caret goes after the inserted text with nothing selected.
    s->Anchor = s->Caret = start + int(text.size());
    s->Modified = true;
    s->DesiredX = -1;
    EditChanged(hwnd);
    if (cut)
        NotifyCommand(hwnd, EN_MAXTEXT);
    return true;
}

void EditCopy(HWND hwnd) {
    EditState* s = EditOf(hwnd);
    // Passwords never leave the control.
    if (s->PasswordChar || EditSelStart(s) == EditSelEnd(s))
        return;
    const EditClipboard& cb = GetEditClipboard();
    // The clipboard hooks may be empty, and then nothing is copied. The copy goes out in the
    // external form with "\r\n" line breaks.
    if (cb.SetText)
        cb.SetText(EditExternal(
            hwnd, s->Text.substr(size_t(EditSelStart(s)), size_t(EditSelEnd(s) - EditSelStart(s)))));
}

void EditCut(HWND hwnd) {
    EditState* s = EditOf(hwnd);
    if (EditReadOnly(hwnd) || s->PasswordChar || EditSelStart(s) == EditSelEnd(s))
        return;
    EditCopy(hwnd);
    // The deletion is undoable but is not typing, so it always takes its own undo snapshot.
    EditReplaceSel(hwnd, "", true, false);
}

void EditPaste(HWND hwnd) {
    if (EditReadOnly(hwnd))
        return;
    const EditClipboard& cb = GetEditClipboard();
    std::string text;
    // The pasted text still goes through normalising, ES_NUMBER filtering and the length limit in
    // EditReplaceSel.
    if (cb.GetText && cb.GetText(&text))
        EditReplaceSel(hwnd, text, true, false);
}

void EditClear(HWND hwnd) {
    if (!EditReadOnly(hwnd))
        EditReplaceSel(hwnd, "", true, false);
}

bool EditUndo(HWND hwnd) {
    EditState* s = EditOf(hwnd);
    if (!s->CanUndo || EditReadOnly(hwnd))
        return false;
    // Undoing twice redoes, as the system's edits do.
    std::swap(s->Text, s->UndoText);
    int a = s->UndoAnchor, c = s->UndoCaret;
    s->UndoAnchor = s->Anchor;
    s->UndoCaret = s->Caret;
    // The saved positions are clamped to the restored text's length.
    s->Anchor = std::min(a, int(s->Text.size()));
    s->Caret = std::min(c, int(s->Text.size()));
    s->LastWasTyping = false;
    s->Modified = true;
    EditChanged(hwnd);
    return true;
}

int EditWordLeft(const std::string& t, int pos) {
    // Skips the separators before pos and then the word, landing on the word's start: from the end
    // of "foo  bar" it gives 5.
    while (pos > 0 && !EditIsWordChar(t[size_t(pos - 1)]))
        --pos;
    while (pos > 0 && EditIsWordChar(t[size_t(pos - 1)]))
        --pos;
    return pos;
}
// Skips the rest of the word and then the separators after it, stopping before a "\n": from 0 in
// "foo bar" it gives 4.
int EditWordRight(const std::string& t, int pos) {
    int n = int(t.size());
    while (pos < n && EditIsWordChar(t[size_t(pos)]))
        ++pos;
    while (pos < n && !EditIsWordChar(t[size_t(pos)]) && t[size_t(pos)] != '\n')
        ++pos;
    return pos;
}

// The character position nearest a client point.
int EditPosFromPoint(HWND hwnd, TPoint p) {
    EditState* s = EditOf(hwnd);
    EditDC dc(hwnd);
    EditLineTable lines = EditLinesOf(hwnd);
    TRect fr = EditFormatRect(hwnd);
    int line = 0;
    if (EditMulti(hwnd)) {
        int y = p.Y - fr.Top;
        line = s->TopLine + (y < 0 ? -1 : y / LineHeight(dc.Get()));
        line = std::clamp(line, 0, int(lines.size()) - 1);
    }
    int start = lines[size_t(line)];
    int end = EditLineEnd(lines, line);
    // Turns the client x into pixels from the line's start by undoing the rectangle's left edge,
    // the scroll offset and the alignment.
    int x = p.X - fr.Left + s->ScrollX - EditAlignOffset(hwnd, dc.Get(), s, start, end, fr);
    return EditCharFromX(dc.Get(), s, start, end, x);
}

// Up and Down: the same column on the line above or below.
int EditVertical(HWND hwnd, int delta) {
    EditState* s = EditOf(hwnd);
    EditDC dc(hwnd);
    EditLineTable lines = EditLinesOf(hwnd);
    int line = EditLineOf(lines, s->Caret);
    // DesiredX survives consecutive Up and Down presses, so the column comes back after passing
    // through a short line.
    if (s->DesiredX < 0)
        s->DesiredX = EditXOf(dc.Get(), s, lines[size_t(line)], s->Caret);
    int target = std::clamp(line + delta, 0, int(lines.size()) - 1);
    // At the first or last line the move goes to that line's start or end instead.
    if (target == line)
        return delta < 0 ? lines[size_t(line)] : EditLineEnd(lines, line);
    return EditCharFromX(dc.Get(), s, lines[size_t(target)], EditLineEnd(lines, target), s->DesiredX);
}

bool EditKeyDown(HWND hwnd, int key) {
    EditState* s = EditOf(hwnd);
    bool shift = KeyDown(VK_SHIFT), ctrl = KeyDown(VK_CONTROL);
    bool multi = EditMulti(hwnd);
    EditLineTable lines = EditLinesOf(hwnd);
    int line = EditLineOf(lines, s->Caret);
    int to = -1;
    bool vertical = false;
    switch (key) {
    case VK_LEFT:
        // Without Shift, Left and Right first collapse a selection to its near end instead of
        // moving.
        if (!shift && EditSelStart(s) != EditSelEnd(s))
            to = EditSelStart(s);
        else
            to = ctrl ? EditWordLeft(s->Text, s->Caret) : EditPrev(s->Text, s->Caret);
        break;
    case VK_RIGHT:
        if (!shift && EditSelStart(s) != EditSelEnd(s))
            to = EditSelEnd(s);
        else
            to = ctrl ? EditWordRight(s->Text, s->Caret) : EditNext(s->Text, s->Caret);
        break;
    case VK_HOME:
        // Home and End move within the line, or to the text's ends with Ctrl or in a single-line
        // edit.
        to = (ctrl || !multi) ? 0 : lines[size_t(line)];
        break;
    case VK_END:
        to = (ctrl || !multi) ? int(s->Text.size()) : EditLineEnd(lines, line);
        break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
        // A single-line edit does not take these keys, so they go on to DefWindowProc.
        if (!multi)
            return false;
        int page = 1;
        if (key == VK_PRIOR || key == VK_NEXT) {
            EditDC dc(hwnd);
            page = EditVisibleLines(hwnd, dc.Get());
        }
        to = EditVertical(hwnd, (key == VK_UP || key == VK_PRIOR) ? -page : page);
        vertical = true;
        break;
    }
    case VK_DELETE:
        // Shift+Delete cuts. Plain Delete with nothing selected first extends the selection by a
        // character (or, with Ctrl, to the next word) and then deletes it.
        if (shift)
            EditCut(hwnd);
        else if (!EditReadOnly(hwnd)) {
            if (EditSelStart(s) == EditSelEnd(s))
                s->Caret = ctrl ? EditWordRight(s->Text, s->Caret) : EditNext(s->Text, s->Caret);
            EditReplaceSel(hwnd, "", true, false);
        }
        return true;
    case VK_INSERT:
        // Ctrl+Insert copies and Shift+Insert pastes; Insert alone is taken and does nothing.
        if (ctrl)
            EditCopy(hwnd);
        else if (shift)
            EditPaste(hwnd);
        return true;
    default:
        return false;
    }
    if (!vertical)
        s->DesiredX = -1;
    s->LastWasTyping = false;
    // Shift keeps the anchor and so extends the selection. The scroll after it brings the caret
    // into view even when EditSetSel found nothing to change.
    EditSetSel(hwnd, shift ? s->Anchor : to, to);
    EditScrollToCaret(hwnd);
    return true;
}

void EditChar(HWND hwnd, WPARAM ch) {
    EditState* s = EditOf(hwnd);
    switch (ch) {
    // These control characters come from Ctrl+letter. Selecting all and copying work in a
    // read-only edit; paste, cut and undo check for read-only themselves.
    case 1: // Ctrl+A
        EditSetSel(hwnd, 0, int(s->Text.size()));
        return;
    case 3: // Ctrl+C
        EditCopy(hwnd);
        return;
    case 22: // Ctrl+V
        EditPaste(hwnd);
        return;
    case 24: // Ctrl+X
        EditCut(hwnd);
        return;
    case 26: // Ctrl+Z
        EditUndo(hwnd);
        return;
    case 8: // Backspace
        if (EditReadOnly(hwnd))
            return;
        if (EditSelStart(s) == EditSelEnd(s))
            s->Anchor = KeyDown(VK_CONTROL) ? EditWordLeft(s->Text, s->Caret) : EditPrev(s->Text, s->Caret);
        EditReplaceSel(hwnd, "", true, true);
        return;
    default:
        break;
    }
    if (EditReadOnly(hwnd))
        return;
    // Enter inserts a stored "\n" only in a multi-line edit; a single-line edit drops it, as it
    // drops Tab.
    if (ch == '\r' || ch == '\n') {
        if (EditMulti(hwnd))
            EditReplaceSel(hwnd, "\n", true, true);
        return;
    }
    if (ch == '\t') {
        if (EditMulti(hwnd))
            EditReplaceSel(hwnd, "\t", true, true);
        return;
    }
    // Other control characters and DEL are never inserted.
    if (ch < 32 || ch == 127)
        return;
    // The character as UTF-8.
    std::string text;
    uint32_t cp = uint32_t(ch);
    if (cp < 0x80)
        text += char(cp);
    else if (cp < 0x800) {
        // Example: U+00E9 encodes as 0xC0 | (0xE9 >> 6) = 0xC3 followed by 0x80 | (0xE9 & 0x3F) =
        // 0xA9.
        text += char(0xC0 | (cp >> 6));
        text += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        text += char(0xE0 | (cp >> 12));
        text += char(0x80 | ((cp >> 6) & 0x3F));
        text += char(0x80 | (cp & 0x3F));
    } else {
        text += char(0xF0 | (cp >> 18));
        text += char(0x80 | ((cp >> 12) & 0x3F));
        text += char(0x80 | ((cp >> 6) & 0x3F));
        text += char(0x80 | (cp & 0x3F));
    }
    EditReplaceSel(hwnd, text, true, true);
}

void EditPaint(HWND hwnd, HDC dc) {
    EditState* s = EditOf(hwnd);
    // The view makes the paint show the composition in place of the selection.
    EditCompositionView view(s);
    TRect client;
    GetClientRect(hwnd, &client);
    bool grey = EditReadOnly(hwnd) || !IsWindowEnabled(hwnd);
    // A read-only or disabled edit asks its parent as a static would, and the default is the
    // button face colour.
    HBRUSH brush = ParentColorBrush(hwnd, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, dc,
                                    grey ? COLOR_BTNFACE : COLOR_WINDOW);
    // A disabled edit that is not read-only always gets the button-face brush, whatever brush the
    // parent returned; colours the parent set on the DC still apply.
    if (grey && !EditReadOnly(hwnd))
        brush = GetSysColorBrush(COLOR_BTNFACE);
    FillRect(dc, &client, brush);
    // The text colour is read after the parent had its chance to set it; a disabled edit uses the
    // grey text colour instead.
    COLORREF textColor = IsWindowEnabled(hwnd) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    HGDIOBJ old = SelectObject(dc, ControlFont(s->Font));
    TRect fr = EditFormatRect(hwnd);
    int lh = LineHeight(dc);
    EditLineTable lines = EditLinesOf(hwnd);
    int selStart = EditSelStart(s), selEnd = EditSelEnd(s);
    // The selection shows only with the focus, unless ES_NOHIDESEL keeps it visible.
    bool showSel = s->Focused || (Style(hwnd) & ES_NOHIDESEL);
    SetBkMode(dc, TRANSPARENT);
    for (int line = s->TopLine; line < int(lines.size()); ++line) {
        int y = fr.Top + (line - s->TopLine) * lh;
        if (y >= fr.Bottom)
            break;
        int start = lines[size_t(line)];
        int end = EditLineEnd(lines, line);
        int x0 = fr.Left - s->ScrollX + EditAlignOffset(hwnd, dc, s, start, end, fr);
        std::string shown = EditShown(s, start, end);
        SetTextColor(dc, textColor);
        // The whole line is drawn in the normal colours first. The selected part is then drawn
        // again over it, opaque in the highlight colours and clipped to its own rectangle.
        ExtTextOut(dc, x0, y, ETO_CLIPPED, &fr, shown.c_str(), UINT(shown.size()), nullptr);
        int a = std::max(selStart, start), b = std::min(selEnd, end);
        if (showSel && a < b) {
            int xa = x0 + EditXOf(dc, s, start, a), xb = x0 + EditXOf(dc, s, start, b);
            TRect sel{std::max(xa, int(fr.Left)), y, std::min(xb, int(fr.Right)),
                      std::min(y + lh, int(fr.Bottom))};
            std::string part = EditShown(s, a, b);
            SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            ExtTextOut(dc, xa, y, ETO_OPAQUE | ETO_CLIPPED, &sel, part.c_str(), UINT(part.size()), nullptr);
        }
        // A selected line break shows as a little highlighted room after the line.
        if (showSel && selStart <= end && selEnd > end && end < int(s->Text.size())) {
            int xe = x0 + EditXOf(dc, s, start, end);
            TRect nl{xe, y, xe + 4, y + lh};
            FillSys(dc, nl, COLOR_HIGHLIGHT);
        }
        // The composition is underlined in the text's colour, below the baseline.
        const int cs = std::max(view.Start(), start);
        const int ce = std::min(view.Start() + int(s->Composition.size()), end);
        if (view.Start() >= 0 && cs < ce) {
            TEXTMETRIC tm{};
            GetTextMetrics(dc, &tm);
            // One pixel below the baseline, but kept inside the line's height.
            const int under = y + std::min(int(tm.tmAscent) + 1, lh - 1);
            TRect line{std::max(x0 + EditXOf(dc, s, start, cs), int(fr.Left)), under,
                       std::min(x0 + EditXOf(dc, s, start, ce), int(fr.Right)), under + 1};
            if (line.Top < fr.Bottom) {
                // A brush made for this one underline and deleted at once.
                HBRUSH pen = CreateSolidBrush(textColor);
                FillRect(dc, &line, pen);
                DeleteObject(pen);
            }
        }
    }
    SelectObject(dc, old);
}

// ---- Messages -------------------------------------------------------------------------------------------

void EditWindow::OnCreate() {
    // The text the window was created with is stored in normalised form and then written back, so
    // the window text is in the external form from the start.
    Text = EditNormalize(FWnd, GetWindowTextString(FWnd));
    if (Style(FWnd) & ES_PASSWORD)
        PasswordChar = '*';
    EditStoreWindowText(FWnd);
    EditUpdateScrollBars(FWnd);
}

void EditWindow::OnSize() {
    // A new width can wrap the lines differently, so the scroll ranges are updated before the
    // caret is scrolled into view.
    EditUpdateScrollBars(FWnd);
    EditScrollToCaret(FWnd);
}

void EditWindow::OnEnable(bool enabled) {
    // Only the look changes: the background and text colours depend on the enabled state.
    InvalidateRect(FWnd, nullptr, TRUE);
}

void EditWindow::OnPaint(HDC dc) {
    EditPaint(FWnd, dc);
}

LRESULT EditWindow::OnGetDlgCode() {
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    // With ES_WANTRETURN a multi-line edit asks a dialog for every key, so Enter inserts a line
    // instead of going to the dialog.
    if (EditMulti(FWnd) && (Style(FWnd) & ES_WANTRETURN))
        code |= DLGC_WANTALLKEYS;
    return code;
}

void EditWindow::OnSetFocus() {
    Focused = true;
    EditDC dc(FWnd);
    // The caret is one pixel wide and a line tall, and it must exist before EditPlaceCaret can
    // move it.
    CreateCaret(FWnd, nullptr, 1, LineHeight(dc.Get()));
    EditPlaceCaret(FWnd);
    ShowCaret(FWnd);
    InvalidateRect(FWnd, nullptr, TRUE);
    NotifyCommand(FWnd, EN_SETFOCUS);
}

void EditWindow::OnKillFocus() {
    Focused = false;
    Tracking = false;
    DestroyCaret();
    // A repaint hides the selection unless ES_NOHIDESEL is set.
    InvalidateRect(FWnd, nullptr, TRUE);
    NotifyCommand(FWnd, EN_KILLFOCUS);
}

void EditWindow::OnSetFont(HFONT font, bool redraw) {
    // A new font changes the layout's cache key, so the next EditLinesOf lays the lines out again.
    Font = font;
    if (redraw)
        InvalidateRect(FWnd, nullptr, TRUE);
    EditPlaceCaret(FWnd);
}

HFONT EditWindow::OnGetFont() {
    return Font;
}

bool EditWindow::OnKeyDown(WPARAM key) {
    return EditKeyDown(FWnd, int(key));
}

bool EditWindow::OnChar(WPARAM ch) {
    EditChar(FWnd, ch);
    // Every character counts as taken, so none goes on to DefWindowProc.
    return true;
}

bool EditWindow::OnMouseDown(MouseButton button, WPARAM keys, TPoint p) {
    if (button != MouseButton::Left)
        return false;
    // A click moves the caret: what was being composed at it is typed there first.
    CompleteComposition(FWnd);
    if (GetFocus() != FWnd)
        SetFocus(FWnd);
    int pos = EditPosFromPoint(FWnd, p);
    DesiredX = -1;
    LastWasTyping = false;
    // Shift+click extends the selection from the existing anchor. BeginTracking then takes the
    // capture, so the drag goes on outside the window.
    EditSetSel(FWnd, (keys & MK_SHIFT) ? Anchor : pos, pos);
    BeginTracking();
    return true;
}

bool EditWindow::OnDoubleClick(MouseButton button, WPARAM keys, TPoint p) {
    if (button != MouseButton::Left)
        return false;
    // Selects the word under the pointer.
    int pos = EditPosFromPoint(FWnd, p);
    // The selection grows both ways over word characters. Between two separators it stays empty at
    // pos.
    int a = pos, b = pos;
    while (a > 0 && EditIsWordChar(Text[size_t(a - 1)]))
        --a;
    while (b < int(Text.size()) && EditIsWordChar(Text[size_t(b)]))
        ++b;
    EditSetSel(FWnd, a, b);
    return true;
}

bool EditWindow::OnMouseMove(WPARAM keys, TPoint p) {
    // The drag extends the selection only while tracking with the left button down.
    if (Tracking && (keys & MK_LBUTTON))
        EditSetSel(FWnd, Anchor, EditPosFromPoint(FWnd, p));
    return true;
}

bool EditWindow::OnScroll(bool vertical, WPARAM request) {
    EditDC dc(FWnd);
    // Vertical scrolling counts lines, with a page of visible lines. Horizontal scrolling counts
    // pixels, with steps of 8 and a page of the rectangle's width.
    int page = vertical ? EditVisibleLines(FWnd, dc.Get()) : std::max(1, int(EditFormatRect(FWnd).Width()));
    int line = vertical ? 1 : 8;
    int& value = vertical ? TopLine : ScrollX;
    int maxValue = vertical ? int(EditLinesOf(FWnd).size()) - 1 : 1 << 20;
    // A request that moves nothing is still taken, but nothing is repainted.
    if (!ScrollRequestTarget(request, value, line, page, maxValue, &value))
        return true;
    value = std::clamp(value, 0, std::max(0, maxValue));
    InvalidateRect(FWnd, nullptr, TRUE);
    EditUpdateScrollBars(FWnd);
    EditPlaceCaret(FWnd);
    return true;
}

bool EditWindow::OnMouseWheel(int delta, WPARAM keys) {
    if (!EditMulti(FWnd))
        return false;
    // Each full WHEEL_DELTA notch scrolls three lines, and turning the wheel away from the user
    // scrolls up. A delta of 120 gives -3, and 60 gives 0 because the division truncates.
    SendMessage(FWnd, EM_LINESCROLL, 0, -3 * (delta / WHEEL_DELTA));
    return true;
}

std::optional<LRESULT> EditWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SETTEXT: {
        // A null text clears the edit; the text is then cut to the byte limit.
        Text = EditNormalize(FWnd, lParam ? reinterpret_cast<const char*>(lParam) : "");
        if (int(Text.size()) > Limit)
            Text.resize(size_t(Limit));
        // A new text also resets the selection, the scrolling and the undo, and clears Modified.
        // EditChanged still sends EN_UPDATE and EN_CHANGE.
        Anchor = Caret = 0;
        ScrollX = 0;
        TopLine = 0;
        CanUndo = false;
        Modified = false;
        DesiredX = -1;
        EditChanged(FWnd);
        return TRUE;
    }
    // Answered here and not passed to DefWindowProc.
    case WM_IME_STARTCOMPOSITION:
        return 0;
    case WM_IME_COMPOSITION:
        // A read-only edit takes no typing, composed or not.
        if (EditReadOnly(FWnd) || !GetComposition(FWnd, &Composition, &CompositionCursor))
            Composition.clear();
        InvalidateRect(FWnd, nullptr, TRUE);
        // Scrolling works on the text as shown, so the composition's cursor comes into view.
        EditScrollToCaret(FWnd);
        return 0;
    case WM_IME_ENDCOMPOSITION:
        Composition.clear();
        InvalidateRect(FWnd, nullptr, TRUE);
        EditScrollToCaret(FWnd);
        return 0;
    case WM_SETCURSOR:
        // The I-beam is shown only over the client area; other hit tests go to DefWindowProc.
        if (LOWORD(WPARAM(lParam)) == HTCLIENT) {
            SetCursor(LoadCursor(nullptr, IDC_IBEAM));
            return TRUE;
        }
        return std::nullopt;
    case WM_CUT:
        EditCut(FWnd);
        return 0;
    case WM_COPY:
        EditCopy(FWnd);
        return 0;
    case WM_PASTE:
        EditPaste(FWnd);
        return 0;
    case WM_CLEAR:
        EditClear(FWnd);
        return 0;
    case WM_UNDO:
    case EM_UNDO:
        // EditUndo's result becomes 1 or 0.
        return EditUndo(FWnd);
    case EM_CANUNDO:
        return CanUndo;
    case EM_EMPTYUNDOBUFFER:
        CanUndo = false;
        return 0;
    case EM_GETSEL: {
        // The pointers get the full offsets, while the result packs each one clamped to 0xFFFF: an
        // offset of 70000 arrives exactly through the pointer but as 0xFFFF in the result.
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = DWORD(EditSelStart(this));
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = DWORD(EditSelEnd(this));
        return MAKELRESULT(std::min(EditSelStart(this), 0xFFFF), std::min(EditSelEnd(this), 0xFFFF));
    }
    case EM_SETSEL: {
        // (0, -1) selects everything; a start of -1 removes the selection.
        int n = int(Text.size());
        // A start after the end is kept as given: the anchor goes to a and the caret to b, so the
        // caret lands at the earlier position.
        int a = int(intptr_t(wParam)), b = int(lParam);
        if (a == -1) {
            EditSetSel(FWnd, Caret, Caret);
            return 0;
        }
        // A negative or too large end means the end of the text, so (0, -1) selects everything.
        if (b < 0 || b > n)
            b = n;
        a = std::clamp(a, 0, n);
        EditSetSel(FWnd, a, b);
        return 0;
    }
    case EM_REPLACESEL:
        // A nonzero wParam makes the replacement undoable. It never counts as typing.
        EditReplaceSel(FWnd, lParam ? reinterpret_cast<const char*>(lParam) : "", wParam != 0, false);
        return 0;
    case EM_LIMITTEXT: {
        // Zero restores the default, and larger values are capped at it. Text already longer than
        // the new limit is left as it is.
        Limit = wParam == 0 ? EDIT_DEFAULT_LIMIT : int(std::min<WPARAM>(wParam, EDIT_DEFAULT_LIMIT));
        return 0;
    }
    case EM_GETLIMITTEXT:
        return Limit;
    case EM_SETREADONLY: {
        auto style = GetWindowLong(FWnd, GWL_STYLE);
        // Only the style bit changes; the read-only checks and the grey paint read it from the
        // style.
        SetWindowLong(FWnd, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~LONG_PTR(ES_READONLY)));
        InvalidateRect(FWnd, nullptr, TRUE);
        return TRUE;
    }
    case EM_SETPASSWORDCHAR:
        // Zero shows the text plainly again. The wrap decision depends on this value, and the
        // layout is rebuilt because its width key changes with it.
        PasswordChar = char(wParam);
        InvalidateRect(FWnd, nullptr, TRUE);
        return 0;
    case EM_GETPASSWORDCHAR:
        return uint8_t(PasswordChar);
    case EM_GETMODIFY:
        return Modified;
    case EM_SETMODIFY:
        Modified = wParam != 0;
        return 0;
    case EM_SETMARGINS: {
        if (wParam & EC_LEFTMARGIN)
            LeftMargin = (LOWORD(WPARAM(lParam)) == EC_USEFONTINFO) ? 1 : int(LOWORD(WPARAM(lParam)));
        if (wParam & EC_RIGHTMARGIN)
            RightMargin = (HIWORD(WPARAM(lParam)) == EC_USEFONTINFO) ? 1 : int(HIWORD(WPARAM(lParam)));
        InvalidateRect(FWnd, nullptr, TRUE);
        EditPlaceCaret(FWnd);
        return 0;
    }
    case EM_GETMARGINS: {
        return MAKELRESULT(LeftMargin, RightMargin);
    }
    case EM_SETRECT:
    case EM_SETRECTNP: {
        // A null rectangle goes back to the one derived from the client area. EM_SETRECTNP does
        // the same without a repaint.
        HasRect = lParam != 0;
        if (lParam)
            Rect = *reinterpret_cast<const TRect*>(lParam);
        if (msg == EM_SETRECT)
            InvalidateRect(FWnd, nullptr, TRUE);
        EditPlaceCaret(FWnd);
        return 0;
    }
    case EM_GETRECT:
        if (lParam)
            *reinterpret_cast<TRect*>(lParam) = EditFormatRect(FWnd);
        return 0;
    case EM_GETLINECOUNT:
        return LRESULT(EditLinesOf(FWnd).size());
    case EM_LINEINDEX: {
        EditLineTable lines = EditLinesOf(FWnd);
        // A negative line means the caret's line, and a line past the last gives -1.
        int line = int(intptr_t(wParam)) < 0 ? EditLineOf(lines, Caret) : int(wParam);
        return line < int(lines.size()) ? lines[size_t(line)] : -1;
    }
    case EM_LINEFROMCHAR: {
        int pos = int(intptr_t(wParam)) < 0 ? Caret : int(wParam);
        return EditLineOf(EditLinesOf(FWnd), std::min(pos, int(Text.size())));
    }
    case EM_LINELENGTH: {
        EditLineTable lines = EditLinesOf(FWnd);
        int pos = std::min(int(wParam), int(Text.size()));
        int line = EditLineOf(lines, pos);
        return EditLineEnd(lines, line) - lines[size_t(line)];
    }
    case EM_GETLINE: {
        // The buffer's first WORD gives its size; the line is not terminated.
        EditLineTable lines = EditLinesOf(FWnd);
        if (wParam >= lines.size() || !lParam)
            return 0;
        auto* buffer = reinterpret_cast<char*>(lParam);
        WORD size = 0;
        // The size WORD is copied out byte by byte, since the buffer may not be aligned for a
        // WORD. The line's bytes then overwrite it.
        std::copy(buffer, buffer + sizeof(WORD), reinterpret_cast<char*>(&size));
        int start = lines[wParam];
        // Copies at most the buffer's size; the result is the number of bytes copied, which is 0
        // for a size of 0.
        int len = std::min<int>(EditLineEnd(lines, int(wParam)) - start, size);
        std::copy(Text.begin() + start, Text.begin() + start + len, buffer);
        return len;
    }
    case EM_GETFIRSTVISIBLELINE:
        return EditMulti(FWnd) ? TopLine : 0;
    case EM_LINESCROLL: {
        int lines = int(EditLinesOf(FWnd).size());
        // lParam scrolls by lines, clamped to the text. wParam scrolls by characters, counted as 8
        // pixels each and kept from going below 0.
        TopLine = std::clamp(TopLine + int(lParam), 0, std::max(0, lines - 1));
        ScrollX = std::max(0, ScrollX + int(intptr_t(wParam)) * 8);
        InvalidateRect(FWnd, nullptr, TRUE);
        EditUpdateScrollBars(FWnd);
        EditPlaceCaret(FWnd);
        return TRUE;
    }
    case EM_SCROLLCARET:
        EditScrollToCaret(FWnd);
        return TRUE;
    case EM_POSFROMCHAR: {
        int pos = std::min(int(wParam), int(Text.size()));
        EditDC dc(FWnd);
        EditLineTable lines = EditLinesOf(FWnd);
        int line = EditLineOf(lines, pos);
        TRect fr = EditFormatRect(FWnd);
        int start = lines[size_t(line)];
        // The same position EditPlaceCaret works out, without the clamp at the right edge. Each
        // coordinate is packed into 16 bits.
        int x = fr.Left - ScrollX +
                EditAlignOffset(FWnd, dc.Get(), this, start, EditLineEnd(lines, line), fr) +
                EditXOf(dc.Get(), this, start, pos);
        int y = fr.Top + (line - TopLine) * LineHeight(dc.Get());
        return MAKELRESULT(x, y);
    }
    case EM_CHARFROMPOS: {
        TPoint p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int pos = EditPosFromPoint(FWnd, p);
        // The nearest character position and its line, each packed into 16 bits.
        return MAKELRESULT(pos, EditLineOf(EditLinesOf(FWnd), pos));
    }
    default:
        return std::nullopt;
    }
}

} // namespace

void RegisterEditClass() {
    // CS_DBLCLKS makes double clicks arrive as OnDoubleClick. WithContextMenu handles the
    // context-menu input before EditWindow sees a message.
    RegisterControlClass(WC_EDIT, WithContextMenu<ControlProc<EditWindow>>, CS_DBLCLKS,
                         LoadCursor(nullptr, IDC_IBEAM));
}

} // namespace win::ctl
