/*
 * Shared support for the custom Windows controls: a process-wide edit clipboard, one-time
 * registration of the control classes, and a base window procedure that turns raw messages into
 * virtual handler calls. AttachControlWindow binds a ControlWindow object to its HWND through a
 * window property. RunControlWindow forwards each message to that object and deletes it on
 * WM_NCDESTROY. The remaining helpers send WM_COMMAND and WM_NOTIFY to a notify target, and cover
 * painting, text measuring, scroll arithmetic and class registration.
 */
#include "platform/win/user/controls/ControlSupport.h"

#include "platform/win/user/Cursors.h"

#include <memory>
#include <mutex>

namespace win {

namespace {
// A function-local static is built on its first call, so SetEditClipboard and GetEditClipboard
// reach one instance whatever order global objects start in.
EditClipboard& ControlSupportClipboard() {
    static EditClipboard clipboard;
    return clipboard;
}
} // namespace

// Moves the new value into the shared object, so references already returned by GetEditClipboard
// see it.
void SetEditClipboard(EditClipboard clipboard) {
    ControlSupportClipboard() = std::move(clipboard);
}

// call_once runs the registrations at most once, even when several threads call this together;
// later calls return without registering again.
void InitCommonControls() {
    static std::once_flag once;
    std::call_once(once, [] {
        ctl::RegisterEditClass();
        ctl::RegisterListBoxClass();
        ctl::RegisterComboBoxClass();
        ctl::RegisterButtonClass();
        ctl::RegisterStaticClass();
        ctl::RegisterHeaderClass();
        ctl::RegisterListViewClass();
        ctl::RegisterStatusBarClass();
        ctl::RegisterProgressBarClass();
        ctl::RegisterTrackBarClass();
        ctl::RegisterUpDownClass();
        ctl::RegisterTabControlClass();
        ctl::RegisterMdiClientClass();
    });
}

namespace ctl {

const EditClipboard& GetEditClipboard() {
    return ControlSupportClipboard();
}

namespace {
// Name of the window property that holds the ControlWindow pointer for each control.
constexpr const char* ControlWindowProp = "LoomwickControlWindow";

// GET_X_LPARAM and GET_Y_LPARAM sign-extend, so a point left of or above the client area (seen
// while the mouse is captured) comes out negative.
TPoint ControlPoint(LPARAM lParam) {
    return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}
} // namespace

// make is called only when no object is bound yet; later calls return the pointer stored in the
// property until RunControlWindow removes it.
ControlWindow* AttachControlWindow(HWND hwnd, ControlWindow* (*make)(HWND hwnd)) {
    if (auto* control = reinterpret_cast<ControlWindow*>(GetProp(hwnd, ControlWindowProp)))
        return control;
    ControlWindow* control = make(hwnd);
    SetProp(hwnd, ControlWindowProp, reinterpret_cast<HANDLE>(control));
    return control;
}

LRESULT RunControlWindow(ControlWindow* control, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = control->Handle();
    if (msg != WM_NCDESTROY)
        return control->WindowProc(msg, wParam, lParam);
    // The window's last message: its handler still finds the object through the window (a list box tells
    // its owner of each item going), then the object goes with the window, even when the handler throws.
    std::unique_ptr<ControlWindow> owned(control);
    // Declared after owned, so it is destroyed first: the property is removed, then the object is
    // deleted, both after WindowProc returns or throws.
    struct Detach {
        HWND Wnd;
        ~Detach() { RemoveProp(Wnd, ControlWindowProp); }
    } detach{hwnd};
    return owned->WindowProc(msg, wParam, lParam);
}

// Handlers returning bool report whether they took the message: true replies 0, false falls back
// to DefWindowProc. Cases that break, such as WM_CREATE and WM_NCDESTROY, run their handler and
// then still get default processing.
LRESULT ControlWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto taken = [&](bool took) {
        return took ? LRESULT(0) : DefWindowProc(FWnd, msg, wParam, lParam);
    };
    switch (msg) {
    case WM_CREATE:
        OnCreate();
        break;
    case WM_SIZE:
        OnSize();
        break;
    case WM_ENABLE:
        OnEnable(wParam != 0);
        break;
    case WM_PAINT: {
        // A nonzero wParam is a device context supplied by the sender and is painted into
        // directly; otherwise PaintDC calls BeginPaint and EndPaint.
        PaintDC dc(FWnd, wParam);
        OnPaint(dc.Get());
        return 0;
    }
    case WM_ERASEBKGND:
        return OnEraseBackground(reinterpret_cast<HDC>(wParam));
    case WM_GETDLGCODE:
        return OnGetDlgCode();
    case WM_SETFOCUS:
        OnSetFocus();
        return 0;
    case WM_KILLFOCUS:
        OnKillFocus();
        return 0;
    case WM_SETFONT:
        OnSetFont(reinterpret_cast<HFONT>(wParam), lParam != 0);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(OnGetFont());
    case WM_KEYDOWN:
        return taken(OnKeyDown(wParam));
    case WM_CHAR:
        return taken(OnChar(wParam));
    case WM_LBUTTONDOWN:
        return taken(OnMouseDown(MouseButton::Left, wParam, ControlPoint(lParam)));
    case WM_RBUTTONDOWN:
        return taken(OnMouseDown(MouseButton::Right, wParam, ControlPoint(lParam)));
    case WM_MBUTTONDOWN:
        return taken(OnMouseDown(MouseButton::Middle, wParam, ControlPoint(lParam)));
    case WM_LBUTTONDBLCLK:
        return taken(OnDoubleClick(MouseButton::Left, wParam, ControlPoint(lParam)));
    case WM_RBUTTONDBLCLK:
        return taken(OnDoubleClick(MouseButton::Right, wParam, ControlPoint(lParam)));
    case WM_MBUTTONDBLCLK:
        return taken(OnDoubleClick(MouseButton::Middle, wParam, ControlPoint(lParam)));
    case WM_LBUTTONUP:
        return taken(OnMouseUp(MouseButton::Left, wParam, ControlPoint(lParam)));
    case WM_RBUTTONUP:
        return taken(OnMouseUp(MouseButton::Right, wParam, ControlPoint(lParam)));
    case WM_MBUTTONUP:
        return taken(OnMouseUp(MouseButton::Middle, wParam, ControlPoint(lParam)));
    case WM_MOUSEMOVE:
        return taken(OnMouseMove(wParam, ControlPoint(lParam)));
    case WM_CAPTURECHANGED:
        return taken(OnCaptureLost());
    case WM_MOUSEWHEEL:
        // The signed delta is taken from the high word; the full wParam is also passed so the
        // handler can read the key-state flags in the low word.
        return taken(OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam), wParam));
    case WM_VSCROLL:
    case WM_HSCROLL:
        return taken(OnScroll(msg == WM_VSCROLL, wParam));
    case WM_TIMER:
        return taken(OnTimer(UINT_PTR(wParam)));
    case WM_NCDESTROY:
        OnDestroy();
        break;
    default:
        // An empty optional means the control did not handle the message, so it goes to
        // DefWindowProc.
        if (std::optional<LRESULT> answer = OnMessage(msg, wParam, lParam))
            return *answer;
        break;
    }
    return DefWindowProc(FWnd, msg, wParam, lParam);
}

// Capture keeps mouse messages coming while the pointer is outside the window; Tracking records
// that this object asked for it.
void CaptureTrackingWindow::BeginTracking() {
    Tracking = true;
    SetCapture(FWnd);
}

// Tracking is cleared before ReleaseCapture because releasing sends WM_CAPTURECHANGED, which calls
// OnCaptureLost and EndTracking again; the cleared flag makes that second call do nothing.
void CaptureTrackingWindow::EndTracking() {
    if (Tracking) {
        Tracking = false;
        if (GetCapture() == FWnd)
            ReleaseCapture();
    }
}

// Only a left release ends tracking; other buttons return false and reach DefWindowProc.
bool CaptureTrackingWindow::OnMouseUp(MouseButton button, WPARAM, TPoint) {
    if (button != MouseButton::Left)
        return false;
    EndTracking();
    return true;
}

// Capture taken by another window also ends tracking, so the control does not stay in a drag.
bool CaptureTrackingWindow::OnCaptureLost() {
    EndTracking();
    return true;
}

HWND NotifyTarget(HWND hwnd) {
    // A control built into another (a combo box's list) talks to the one it belongs to.
    if (HANDLE target = GetProp(hwnd, NotifyTargetProp))
        return reinterpret_cast<HWND>(target);
    // Without a parent the owner is used; the result can still be null, and callers check it.
    HWND parent = GetParent(hwnd);
    if (!parent)
        parent = GetWindow(hwnd, GW_OWNER);
    return parent;
}

// The low word carries the sender's control id and the high word the code; nothing is sent when
// there is no target.
void NotifyCommand(HWND hwnd, WORD code, HWND to) {
    HWND target = to ? to : NotifyTarget(hwnd);
    if (target)
        SendMessage(target, WM_COMMAND, MAKEWPARAM(ControlId(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

// Fills the common header so callers set only their own fields; returns 0 when there is no target.
LRESULT Notify(HWND hwnd, UINT code, NMHDR* hdr) {
    hdr->hwndFrom = hwnd;
    hdr->idFrom = UINT_PTR(ControlId(hwnd));
    hdr->code = code;
    HWND target = NotifyTarget(hwnd);
    if (!target)
        return 0;
    return SendMessage(target, WM_NOTIFY, WPARAM(hdr->idFrom), reinterpret_cast<LPARAM>(hdr));
}

// A null font means the stock default GUI font.
HFONT ControlFont(HFONT font) {
    return font ? font : AsFont(GetStockObject(DEFAULT_GUI_FONT));
}

int LineHeight(HDC dc) {
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // When the metrics give no positive height, 13 is used.
    return tm.tmHeight > 0 ? int(tm.tmHeight) : 13;
}

// A count of zero or less returns 0 without calling GDI.
int TextWidth(HDC dc, const char* text, int count) {
    if (count <= 0)
        return 0;
    SIZE s{};
    GetTextExtentPoint32(dc, text, count, &s);
    return int(s.cx);
}

int TextWidth(HDC dc, const std::string& text) {
    return TextWidth(dc, text.data(), int(text.size()));
}

// Sets default text and background colours, then forwards msg with the DC in wParam and the
// control in lParam. A nonzero reply is the parent's brush; zero selects the system brush for
// defaultColor.
HBRUSH ParentColorBrush(HWND hwnd, UINT msg, HDC dc, int defaultColor) {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(defaultColor));
    HWND parent = NotifyTarget(hwnd);
    LRESULT r =
        parent ? SendMessage(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)) : 0;
    if (r)
        return reinterpret_cast<HBRUSH>(r);
    return GetSysColorBrush(defaultColor);
}

// The temporary brush is deleted after use; FillSys uses a system colour brush, which is not
// deleted.
void Fill(HDC dc, const TRect& r, COLORREF color) {
    HBRUSH b = CreateSolidBrush(color);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

void FillSys(HDC dc, const TRect& r, int sysColor) {
    FillRect(dc, &r, GetSysColorBrush(sysColor));
}

// FOwn is true only when wParam is 0, and only then are BeginPaint and EndPaint called; a supplied
// DC is left to its sender.
PaintDC::PaintDC(HWND hwnd, WPARAM wParam)
    : FWnd(hwnd), FDc(reinterpret_cast<HDC>(wParam)), FOwn(wParam == 0) {
    if (FOwn)
        FDc = BeginPaint(hwnd, &FPs);
}

PaintDC::~PaintDC() {
    if (FOwn)
        EndPaint(FWnd, &FPs);
}

// The high bit of GetKeyState is set while the key is down.
bool KeyDown(int vk) {
    return (GetKeyState(vk) & 0x8000) != 0;
}

// The target is not clamped; for example value 40, page 10 and SB_PAGEDOWN give 50 even when last
// is 45. Thumb positions come from the 16-bit high word. Unknown codes return false and leave
// target untouched.
bool ScrollRequestTarget(WPARAM request, int value, int line, int page, int last, int* target) {
    // The left and right codes are the up and down ones.
    switch (LOWORD(request)) {
    case SB_LINEUP:
        *target = value - line;
        return true;
    case SB_LINEDOWN:
        *target = value + line;
        return true;
    case SB_PAGEUP:
        *target = value - page;
        return true;
    case SB_PAGEDOWN:
        *target = value + page;
        return true;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        *target = int(HIWORD(request));
        return true;
    case SB_TOP:
        *target = 0;
        return true;
    case SB_BOTTOM:
        *target = last;
        return true;
    default:
        return false;
    }
}

// GetClassInfoEx with a null instance also finds classes already registered, which returns early.
// CS_GLOBALCLASS lets any module create the class, and adding 1 to a system colour index is the
// Win32 way to name it as the class background.
void RegisterControlClass(const char* name, WNDPROC proc, UINT style, HCURSOR cursor, int backgroundColor) {
    WNDCLASSEX existing;
    if (GetClassInfoEx(nullptr, name, &existing))
        return;
    WNDCLASSEX wc;
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    wc.hCursor = cursor ? cursor : LoadCursor(nullptr, IDC_ARROW);
    if (backgroundColor >= 0)
        wc.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(backgroundColor + 1));
    RegisterClassEx(wc);
}

} // namespace ctl
} // namespace win
