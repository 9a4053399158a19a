/*
 * The headless screen backend: it installs itself as the window system's screen, queues injected
 * input, replays scripted steps when a message loop waits, composes pixels from each window's
 * surface, counts presents per window and hands out queued dialog answers. The script, wake flag,
 * monitors, present counts and dialog answers are shared with other threads and guarded by FLock.
 * WaitForEvents consumes at most one thing per call: a pending wake, one script step, or a wait
 * that may end in StallError. Each scripted step and dialog answer runs after the lock is
 * released, because it may call back into methods that take FLock.
 */
#include "platform/backend/headless/HeadlessScreen.h"

#include "platform/win/gdi/Gdi.h"
#include "platform/win/kernel/Kernel.h"
#include "platform/win/user/User.h"

#include <algorithm>
#include <chrono>

namespace headless {

using namespace win;

// The previous backend is read before SetScreenBackend replaces it, so the destructor can put it
// back; nested screens must therefore be destroyed in reverse order of construction.
HeadlessScreen::HeadlessScreen(TRect bounds, TRect work) : FMonitors{{bounds, work, true}} {
    // Remember whoever was installed so nesting screens in a test restores it.
    FPrevious = InstalledScreenBackend();
    SetScreenBackend(this);
}

HeadlessScreen::~HeadlessScreen() {
    SetScreenBackend(FPrevious);
}

// An unsupported depth leaves FDepth unchanged, and the change is only announced while this screen
// is the installed one.
void HeadlessScreen::SetDepth(int bitsPerPixel) {
    if (!ScreenBitsPixelSupported(bitsPerPixel))
        return;
    FDepth = bitsPerPixel;
    if (InstalledScreenBackend() == this)
        win::ScreenDepthChanged();
}

void HeadlessScreen::SetMonitors(std::vector<MonitorDesc> monitors) {
    std::lock_guard<std::mutex> guard(FLock);
    FMonitors = std::move(monitors);
}

// Returns a copy taken under the lock, so callers get a snapshot that SetMonitors on another
// thread cannot change under them.
std::vector<MonitorDesc> HeadlessScreen::Monitors() {
    std::lock_guard<std::mutex> guard(FLock);
    return FMonitors;
}

void HeadlessScreen::InjectMouse(MouseAction action, TPoint screen, int wheelDelta) {
    QueueMouseInput(action, screen, wheelDelta);
}

void HeadlessScreen::InjectClick(TPoint screen) {
    QueueMouseInput(MouseAction::Move, screen);
    QueueMouseInput(MouseAction::LeftDown, screen);
    QueueMouseInput(MouseAction::LeftUp, screen);
}

void HeadlessScreen::InjectKey(int vk, bool down) {
    QueueKeyInput(vk, down);
}

void HeadlessScreen::InjectKeyPress(int vk) {
    QueueKeyInput(vk, true);
    QueueKeyInput(vk, false);
}

// VkKeyScan gives -1 for characters no key produces (they are skipped), the key in the low byte,
// and Shift (0x100) and Ctrl (0x200) flags. A character needing Shift becomes Shift down, key down
// carrying the character, key up, Shift up; modifiers are released in reverse order.
void HeadlessScreen::InjectText(const std::string& text) {
    for (char ch : text) {
        int16_t scan = VkKeyScan(ch);
        if (scan == -1)
            continue;
        int vk = scan & 0xFF;
        bool shift = scan & 0x100, ctrl = scan & 0x200;
        if (shift)
            QueueKeyInput(VK_SHIFT, true);
        if (ctrl)
            QueueKeyInput(VK_CONTROL, true);
        QueueKeyInput(vk, true, static_cast<unsigned char>(ch));
        QueueKeyInput(vk, false);
        if (ctrl)
            QueueKeyInput(VK_CONTROL, false);
        if (shift)
            QueueKeyInput(VK_SHIFT, false);
    }
}

void HeadlessScreen::Script(std::function<void()> step) {
    std::lock_guard<std::mutex> guard(FLock);
    FScript.push_back(std::move(step));
}

void HeadlessScreen::ScriptMouse(MouseAction action, TPoint screen, int wheelDelta) {
    Script([=] { QueueMouseInput(action, screen, wheelDelta); });
}

void HeadlessScreen::ScriptClick(TPoint screen) {
    // Captures this, so the screen must outlive every step still in the script.
    Script([this, screen] { InjectClick(screen); });
}

void HeadlessScreen::ScriptKeyPress(int vk) {
    Script([this, vk] { InjectKeyPress(vk); });
}

void HeadlessScreen::ScriptText(const std::string& text) {
    Script([this, text] { InjectText(text); });
}

void HeadlessScreen::ScriptAdvance(ManualClock& clock, uint64_t ms) {
    // The clock is captured by reference and must still exist when the step is replayed.
    Script([&clock, ms] { clock.Advance(ms); });
}

size_t HeadlessScreen::ScriptLeft() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FScript.size();
}

// The order is fixed: a pending Wake ends the wait without consuming a step, then one script step
// is taken, and only with an empty script does the call block.
void HeadlessScreen::WaitForEvents(DWORD timeoutMs, const std::string& waiter) {
    std::function<void()> step;
    {
        std::unique_lock<std::mutex> lock(FLock);
        if (FWoken) {
            FWoken = false;
            return;
        }
        if (!FScript.empty()) {
            step = std::move(FScript.front());
            FScript.pop_front();
        } else {
            // With a ManualClock time never moves on its own, so waiting out the timeout would not
            // bring the timer; such waits are treated like INFINITE ones.
            bool manual = dynamic_cast<ManualClock*>(&GetClock()) != nullptr;
            if (timeoutMs != INFINITE && !manual) {
                // Real time passes on the system clock: the timer the loop waits for will come.
                FCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return FWoken; });
                FWoken = false;
                return;
            }
            // Only the grace period is given for another thread to call Wake; with the default 200
            // ms, a modal loop waiting on an empty script fails after about 200 ms.
            if (!FCv.wait_for(lock, std::chrono::milliseconds(FGraceMs), [this] { return FWoken; }))
                throw StallError(waiter +
                                 " waits for input, and the headless screen has nothing left to replay");
            FWoken = false;
            return;
        }
    }
    // Runs outside the lock because steps such as ScriptClick's call back into methods that lock
    // FLock, which would deadlock on a non-recursive mutex.
    step();
}

// The image lives on the root window's surface, so x and y (relative to hwnd's window rectangle)
// are shifted by hwnd's offset from the root: a child at (110, 220) under a root at (100, 200)
// turns x = 5 into 15. Pixels are 4 bytes in blue, green, red order.
COLORREF HeadlessScreen::WindowPixel(HWND hwnd, int x, int y) const {
    HWND top = GetAncestor(hwnd, GA_ROOT);
    WindowSurface surface;
    if (!top || !GetWindowSurface(top, &surface))
        return CLR_INVALID;
    TRect tr, wr;
    GetWindowRect(top, &tr);
    GetWindowRect(hwnd, &wr);
    x += wr.Left - tr.Left;
    y += wr.Top - tr.Top;
    if (x < 0 || y < 0 || x >= surface.Width || y >= surface.Height)
        return CLR_INVALID;
    const uint8_t* p = surface.Bits + int64_t(y) * surface.Stride + x * 4;
    return RGB(p[2], p[1], p[0]);
}

COLORREF HeadlessScreen::ScreenPixel(int x, int y) const {
    std::vector<COLORREF> pixel;
    // A 1x1 area always yields exactly one pixel.
    ComposeScreen(TRect{x, y, x + 1, y + 1}, &pixel);
    return pixel[0];
}

void HeadlessScreen::ComposeScreen(const TRect& area, std::vector<COLORREF>* pixels) const {
    // A reversed area clamps to zero size and yields no pixels.
    const int width = std::max(0, area.Width()), height = std::max(0, area.Height());
    // Colour sums per pixel (red, green, blue), over the desktop's colour; rounded once all windows are in.
    const COLORREF desktop = GetSysColor(COLOR_BACKGROUND);
    std::vector<double> sums(size_t(width) * height * 3);
    for (size_t i = 0; i < sums.size(); i += 3) {
        sums[i] = GetRValue(desktop);
        sums[i + 1] = GetGValue(desktop);
        sums[i + 2] = GetBValue(desktop);
    }
    std::vector<HWND> tops;
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&tops));
    // EnumWindows lists the topmost first: compose from the bottom up.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        HWND w = *it;
        WindowSurface surface;
        TRect wr;
        if (!IsWindowVisible(w) || !GetWindowRect(w, &wr) || !GetWindowSurface(w, &surface))
            continue;
        // The part of the area this window's surface covers.
        const int left = std::max(area.Left, wr.Left), right = std::min(area.Right, wr.Left + surface.Width);
        const int top = std::max(area.Top, wr.Top), bottom = std::min(area.Bottom, wr.Top + surface.Height);
        const double constant = surface.Alpha / 255.0;
        for (int y = top; y < bottom; ++y) {
            const int wy = y - wr.Top;
            const uint8_t* row = surface.Bits + int64_t(wy) * surface.Stride;
            double* sum = sums.data() + (size_t(y - area.Top) * width + (left - area.Left)) * 3;
            for (int x = left; x < right; ++x, sum += 3) {
                const int wx = x - wr.Left;
                // The region is tested in surface coordinates; pixels outside it leave what is
                // below.
                if (surface.Region && !PtInRegion(surface.Region, wx, wy))
                    continue;
                const uint8_t* p = row + wx * 4;
                // Premultiplied colour over what is below, or the window's constant alpha alone.
                const double a = surface.PerPixelAlpha ? p[3] / 255.0 * constant : constant;
                // Surface colours are taken as premultiplied: with constant alpha 128 (0.502) and
                // no per-pixel alpha, red 200 over red 100 gives 200 * 0.502 + 100 * 0.498 =
                // 150.2.
                sum[0] = p[2] * constant + sum[0] * (1 - a);
                sum[1] = p[1] * constant + sum[1] * (1 - a);
                sum[2] = p[0] * constant + sum[2] * (1 - a);
            }
        }
    }
    // Rounds to nearest and keeps the result within 0 to 255.
    auto clamp = [](double v) { return uint8_t(std::min(255.0, std::max(0.0, v + 0.5))); };
    pixels->resize(size_t(width) * height);
    for (size_t i = 0; i < pixels->size(); ++i)
        (*pixels)[i] = RGB(clamp(sums[3 * i]), clamp(sums[3 * i + 1]), clamp(sums[3 * i + 2]));
}

// Fails when no pointer is set or the out pointer is null.
bool HeadlessScreen::PointerPosition(TPoint* point) {
    if (!FPointer || !point)
        return false;
    *point = *FPointer;
    return true;
}

// The dirty rectangle is ignored; only a count per window is kept, and entries are reset by
// TakePresentCount rather than removed.
void HeadlessScreen::Present(HWND hwnd, const TRect&) {
    std::lock_guard<std::mutex> guard(FLock);
    for (auto& [w, n] : FPresents)
        if (w == hwnd) {
            ++n;
            return;
        }
    FPresents.emplace_back(hwnd, 1);
}

int HeadlessScreen::TakePresentCount(HWND top) {
    std::lock_guard<std::mutex> guard(FLock);
    for (auto& [w, n] : FPresents)
        if (w == top) {
            int count = n;
            n = 0;
            return count;
        }
    return 0;
}

// The flag stays set until a WaitForEvents consumes it, so a Wake before the wait begins still
// ends that wait.
void HeadlessScreen::Wake() {
    std::lock_guard<std::mutex> guard(FLock);
    FWoken = true;
    FCv.notify_all();
}

void HeadlessScreen::AnswerFileDialog(FileAnswer answer) {
    std::lock_guard<std::mutex> guard(FLock);
    FFileAnswers.push_back(std::move(answer));
}

void HeadlessScreen::AnswerColorDialog(ColorAnswer answer) {
    std::lock_guard<std::mutex> guard(FLock);
    FColorAnswers.push_back(std::move(answer));
}

// Only Files is written; the result's other fields keep what the caller put there.
void HeadlessScreen::AnswerFiles(std::vector<std::string> files) {
    AnswerFileDialog([files](const FileDialogRequest&, FileDialogResult* result) {
        result->Files = files;
        return true;
    });
}

void HeadlessScreen::AnswerColor(COLORREF color) {
    AnswerColorDialog([color](const ColorDialogRequest&, ColorDialogResult* result) {
        result->Color = color;
        return true;
    });
}

void HeadlessScreen::CancelFileDialog() {
    AnswerFileDialog([](const FileDialogRequest&, FileDialogResult*) { return false; });
}

void HeadlessScreen::CancelColorDialog() {
    AnswerColorDialog([](const ColorDialogRequest&, ColorDialogResult*) { return false; });
}

// The request is recorded before the answer check, so even a dialog that throws StallError appears
// in FileDialogRequests. Answers are used in the order they were queued and run outside the lock.
bool HeadlessScreen::FileDialog(const FileDialogRequest& request, FileDialogResult* result) {
    FileAnswer answer;
    {
        std::lock_guard<std::mutex> guard(FLock);
        FFileRequests.push_back(request);
        if (FFileAnswers.empty())
            throw StallError(WaitScope::Current() + " waits for an answer, but the script has none");
        answer = std::move(FFileAnswers.front());
        FFileAnswers.pop_front();
    }
    return answer(request, result);
}

// Works as FileDialog does, with the colour answers and requests.
bool HeadlessScreen::ColorDialog(const ColorDialogRequest& request, ColorDialogResult* result) {
    ColorAnswer answer;
    {
        std::lock_guard<std::mutex> guard(FLock);
        FColorRequests.push_back(request);
        if (FColorAnswers.empty())
            throw StallError(WaitScope::Current() + " waits for an answer, but the script has none");
        answer = std::move(FColorAnswers.front());
        FColorAnswers.pop_front();
    }
    return answer(request, result);
}

} // namespace headless
