// The fixture of the look-and-feel tests: a headless screen, a manual clock, a recording theme engine with
// the classes a test names, and the modules started and stopped around each test.
#pragma once

#include "lookandfeel/lkControls.h"
#include "lookandfeel/lkGraphics.h"
#include "lookandfeel/lkStartup.h"
#include "platform/backend/headless/HeadlessScreen.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/kernel/Modules.h"
#include "platform/win/kernel/Version.h"
#include "platform/win/theme/RecordingThemeEngine.h"
#include "platform/win/theme/ThemeEngine.h"
#include "platform/win/user/Input.h"
#include "platform/win/user/Metrics.h"
#include "platform/win/user/User.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lftest {

// A colour from its red, green and blue.
constexpr vcl::TColor Rgb(int r, int g, int b) {
    return r | (g << 8) | (b << 16);
}

// The classic system colours the painters draw with.
constexpr vcl::TColor Face = Rgb(212, 208, 200), Shadow = Rgb(128, 128, 128), White = Rgb(255, 255, 255),
                      DkShadow = Rgb(64, 64, 64), Light = Rgb(212, 208, 200), Black = Rgb(0, 0, 0),
                      Highlight = Rgb(10, 36, 106);

// The colour a sheet starts in.
constexpr vcl::TColor Paper = Rgb(1, 2, 3);

struct Sheet {
    Sheet(int w, int h) : Width(w), Height(h) {
        Bitmap.SetPixelFormat(vcl::pf32bit);
        Bitmap.SetSize(w, h);
        Bitmap.GetCanvas()->GetBrush()->SetColor(Paper);
        Bitmap.GetCanvas()->FillRect({0, 0, w, h});
    }
    vcl::TColor Pixel(int x, int y) { return vcl::TColor(win::GetPixel(Bitmap.GetCanvas()->GetHandle(), x, y)); }
    // The rectangle around every pixel of the colour, or that the test accepts (empty when none).
    win::TRect Bounds(vcl::TColor color) {
        return Bounds([color](vcl::TColor c) { return c == color; });
    }
    win::TRect Bounds(const std::function<bool(vcl::TColor)>& accept) {
        win::TRect r{Width, Height, 0, 0};
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                if (accept(Pixel(x, y)))
                    r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1), std::max(r.Bottom, y + 1)};
        return r;
    }
    int Count(vcl::TColor color) {
        int n = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                n += Pixel(x, y) == color;
        return n;
    }
    int Width, Height;
    vcl::TBitmap Bitmap;
};

// A sheet with a painter canvas on it.
struct PaintSheet : Sheet {
    PaintSheet(int w, int h) : Sheet(w, h), Canvas(Bitmap.GetCanvas()) {}
    lookandfeel::TlkCanvas Canvas;
};

inline const std::vector<std::string>& AllThemeClasses() {
    static const std::vector<std::string> names = {
        "Button", "Clock", "ComboBox", "Edit", "ExplorerBar", "Header", "ListView", "Menu",
        "Page", "Progress", "Rebar", "ScrollBar", "Spin", "StartPanel", "Status", "Tab",
        "TaskBand", "TaskBar", "ToolBar", "ToolTip", "TrackBar", "TrayNotify", "TreeView", "Window"};
    return names;
}

// Drains the calling thread's queue.
inline void DrainMessages() {
    win::MSG m;
    while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE))
        win::DispatchMessage(&m);
}

class LookAndFeelFixture : public ::testing::Test {
protected:
    // A recording engine that knows every class but those left out, installed before the modules start.
    std::shared_ptr<win::RecordingThemeEngine> MakeEngine(const std::vector<std::string>& without = {}) {
        auto engine = std::make_shared<win::RecordingThemeEngine>();
        for (const std::string& name : AllThemeClasses())
            if (std::find(without.begin(), without.end(), name) == without.end())
                engine->AddClass(name);
        return engine;
    }
    void StartWith(std::shared_ptr<win::IThemeEngine> engine) {
        win::SetThemeEngine(std::move(engine));
        lookandfeel::InitializeLookAndFeel();
    }
    void Restart() {
        while (lookandfeel::LookAndFeelInitialized())
            lookandfeel::FinalizeLookAndFeel();
        lookandfeel::InitializeLookAndFeel();
    }
    void TearDown() override {
        while (lookandfeel::LookAndFeelInitialized())
            lookandfeel::FinalizeLookAndFeel();
        win::SetThemeEngine(nullptr);
        win::ResetModuleSwitches();
        win::ResetOsVersion();
        win::ResetSysColors();
        vcl::Application->OnException = nullptr;
        DrainMessages();
    }

    win::ManualClock FClock{100000};
    win::ScopedClock FClockScope{FClock};
    headless::HeadlessScreen FScreen;
};

// Controls on a form of the headless screen (400 by 300 at 100, 100; shown by Show), the modules started
// without visual styles; forms, input state and metric changes go when the test ends.
class FormFixture : public LookAndFeelFixture {
protected:
    void SetUp() override {
        StartWith(nullptr);
        FScreen.SetStallGraceMs(0);
        vcl::Application->ResetForTesting();
        win::ResetInputState();
        FForm = new vcl::TForm(nullptr);
        FForm->SetBounds(100, 100, 400, 300);
    }
    void TearDown() override {
        while (vcl::Screen->GetFormCount() > 0)
            vcl::Screen->GetForm(0)->Free();
        vcl::Application->ResetForTesting();
        win::ResetInputState();
        win::ResetSystemMetricOverrides();
        LookAndFeelFixture::TearDown();
    }
    void Show() {
        FForm->Show();
        Pump();
    }
    void Pump() { vcl::Application->ProcessMessages(); }
    // A pixel of the screen at a control's client point.
    vcl::TColor ScreenPixel(vcl::TControl* control, int x, int y) {
        const win::TPoint at = control->ClientToScreen({x, y});
        return vcl::TColor(FScreen.ScreenPixel(at.X, at.Y));
    }

    vcl::TForm* FForm = nullptr;
};

// A custom control over content of a size in pixels (scrolled a pixel a line, either bar free to hide), its
// client area painted red; each scroll is noted as "H" or "V" and the scroll code, then OnScrolled runs (it
// may free the control).
class TContentControlBase : public lookandfeel::TlkControl {
public:
    using TlkControl::TlkControl;
    int ContentWidth = 0, ContentHeight = 0;
    std::vector<std::string> Scrolls;
    std::function<void()> OnScrolled;

protected:
    void InitScrollBarsParameters() override {
        const win::TRect c = GetClientBounds();
        SetScrollBarInfo(vcl::sbHorizontal, 0, ContentWidth - 1, 1, c.Width(), 0, true, true);
        SetScrollBarInfo(vcl::sbVertical, 0, ContentHeight - 1, 1, c.Height(), 0, true, true);
    }
    bool CanHideScrollBar(vcl::TScrollBarKind) override { return true; }
    void Scroll(vcl::TScrollBarKind kind, vcl::TScrollCode code, int32_t&) override {
        Scrolls.push_back(std::string(kind == vcl::sbHorizontal ? "H" : "V") + std::to_string(int(code)));
        if (OnScrolled)
            OnScrolled();
    }
    void DoPaint() override {
        GetCanvas()->GetBrush()->SetColor(vcl::clRed);
        GetCanvas()->FillRect({0, 0, GetWidth(), GetHeight()});
    }
};

} // namespace lftest
