// Shows a window with two owner-drawn scroll bars per look-and-feel painter (a horizontal one, 200 by 16,
// range 0 to 99 with a page of 10, and a vertical one, 16 by 120, range 0 to 100 without a page), in the
// order Standard, Flat, UltraFlat, Office11 and WinXP (the last through the visual styles), and below them a
// custom control with a border: a grid of 100 by 100 numbered cells (40 by 18 pixels) with its scroll bars.
// It prints:
//   bar NAME X,Y WxH      (each bar on the screen; NAME is the painter and "H" or "V": "UltraFlatH")
//   thumb NAME X,Y WxH    (its thumb on the screen)
//   grid X,Y WxH          (the grid control on the screen)
//   ready
// and afterwards, as they happen:
//   scroll NAME CODE POS  (the bar's OnScroll: the scroll code and the position it is about to take)
//   time MS               (after each scroll line: when it came, in milliseconds of the program's clock, so
//                         that a check judges a held arrow's repeats by the timers' own time)
//   change NAME POS       (the bar's OnChange)
//   cell ROW COLUMN       (the grid scrolled: the first cell it shows, counted from 0; a middle click on it
//                         pans it, the pointer's distance from the click setting direction and speed)
//   closed                (the window was closed, by Escape or the time limit; the program then ends)
// Options: --seconds N closes the window after N seconds. The colour scheme follows LOOMWICK_THEME as
// everywhere on the Qt screen. Used by tests/external/lookandfeel_demo.sh.
#include "lookandfeel/lkControls.h"
#include "lookandfeel/lkLookAndFeels.h"
#include "lookandfeel/lkScrollBar.h"
#include "platform/backend/qt/QtScreen.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Scope.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/user/Keys.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace resources {
void RegisterResources();
}

namespace {

using namespace lookandfeel;

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void SayRect(const std::string& what, vcl::TControl* control, const win::TRect& r) {
    const win::TPoint at = control->ClientToScreen({r.Left, r.Top});
    std::printf("%s %d,%d %dx%d\n", what.c_str(), at.X, at.Y, r.Width(), r.Height());
    std::fflush(stdout);
}

struct Style {
    const char* Name;
    TlkLookAndFeelKind Kind;
    bool Native;
};

const Style Styles[] = {{"Standard", lfStandard, false},
                        {"Flat", lfFlat, false},
                        {"UltraFlat", lfUltraFlat, false},
                        {"Office11", lfOffice11, false},
                        {"WinXP", lfStandard, true}};

// 100 by 100 numbered cells, scrolled by the pixel.
class TLfDemoGrid : public TlkControl {
public:
    static constexpr int32_t Cells = 100, CellWidth = 40, CellHeight = 18;
    using TlkControl::TlkControl;

protected:
    void InitScrollBarsParameters() override {
        const win::TRect c = GetClientBounds();
        SetScrollBarInfo(vcl::sbHorizontal, 0, Cells * CellWidth - 1, CellWidth, c.Width(), FLeft, true, true);
        SetScrollBarInfo(vcl::sbVertical, 0, Cells * CellHeight - 1, CellHeight, c.Height(), FTop, true, true);
    }
    bool CanHideScrollBar(vcl::TScrollBarKind) override { return true; }
    void Scroll(vcl::TScrollBarKind kind, vcl::TScrollCode code, int32_t& position) override {
        const bool h = kind == vcl::sbHorizontal;
        const win::TRect c = GetClientBounds();
        const int32_t line = h ? CellWidth : CellHeight, page = h ? c.Width() : c.Height();
        int32_t& offset = h ? FLeft : FTop;
        int32_t next = offset;
        switch (code) {
        case vcl::scLineUp: next -= line; break;
        case vcl::scLineDown: next += line; break;
        case vcl::scPageUp: next -= page; break;
        case vcl::scPageDown: next += page; break;
        case vcl::scTrack:
        case vcl::scPosition: next = position; break;
        default: return;
        }
        next = std::clamp(next, 0, std::max(0, Cells * line - page));
        if (!vcl::SetIfChanged(offset, next))
            return;
        Say("cell " + std::to_string(FTop / CellHeight) + " " + std::to_string(FLeft / CellWidth));
        UpdateScrollBars();
        Invalidate();
    }
    void DoPaint() override {
        vcl::TCanvas* canvas = GetCanvas();
        const win::TRect c = GetClientBounds();
        canvas->GetBrush()->SetColor(vcl::clWindow);
        canvas->FillRect(c);
        canvas->GetFont()->SetColor(vcl::clWindowText);
        for (int32_t row = FTop / CellHeight; row < Cells && row * CellHeight - FTop < c.Height(); ++row)
            for (int32_t col = FLeft / CellWidth; col < Cells && col * CellWidth - FLeft < c.Width(); ++col) {
                const int32_t x = c.Left + col * CellWidth - FLeft, y = c.Top + row * CellHeight - FTop;
                canvas->GetBrush()->SetColor(vcl::clBtnShadow);
                canvas->FrameRect({x, y, x + CellWidth + 1, y + CellHeight + 1});
                canvas->GetBrush()->SetStyle(vcl::bsClear);
                canvas->TextOut(x + 3, y + 2, std::to_string(row * Cells + col + 1));
                canvas->GetBrush()->SetStyle(vcl::bsSolid);
            }
    }

private:
    int32_t FLeft = 0, FTop = 0;
};

class TLfDemoForm : public vcl::TForm {
public:
    explicit TLfDemoForm(vcl::TComponent* owner) : vcl::TForm(owner) {
        SetCaption("Loomwick look and feel");
        SetBounds(40, 40, 5 * 230 + 20, 420);
        SetColor(vcl::clBtnFace);
        SetKeyPreview(true);
        OnKeyDown = [this](vcl::TObject*, uint16_t& key, vcl::TShiftState) {
            if (key == win::VK_ESCAPE)
                SetModalResult(2);
        };
        int x = 10;
        for (const Style& style : Styles) {
            AddBar(std::string(style.Name) + "H", style, vcl::sbHorizontal, x, 10, 200, 16)->SetScrollParams(0, 99, 0, 10, true);
            AddBar(std::string(style.Name) + "V", style, vcl::sbVertical, x, 40, 16, 120);
            x += 230;
        }
        FGrid = new TLfDemoGrid(this);
        FGrid->SetName("Grid");
        FGrid->SetParent(this);
        FGrid->SetBorderStyle(lkcbsSingle);
        FGrid->GetLookAndFeel()->SetKind(lfUltraFlat);
        FGrid->SetBounds(10, 180, 600, 190);
    }

    void Report() {
        for (TlkScrollBar* bar : FBars) {
            SayRect("bar " + bar->GetName(), bar, {0, 0, bar->GetWidth(), bar->GetHeight()});
            SayRect("thumb " + bar->GetName(), bar, bar->GetThumbRect());
        }
        SayRect("grid", FGrid, {0, 0, FGrid->GetWidth(), FGrid->GetHeight()});
        Say("ready");
    }

private:
    TlkScrollBar* AddBar(const std::string& name, const Style& style, vcl::TScrollBarKind kind, int x, int y, int w,
                         int h) {
        auto* bar = new TlkScrollBar(this);
        bar->SetName(name);
        bar->SetParent(this);
        bar->SetKind(kind);
        bar->SetBounds(x, y, w, h);
        bar->GetLookAndFeel()->SetKind(style.Kind);
        bar->GetLookAndFeel()->SetNativeStyle(style.Native);
        bar->SetLargeChange(10);
        bar->OnScroll = [name](vcl::TObject*, vcl::TScrollCode code, int32_t& position) {
            Say("scroll " + name + " " + std::to_string(int(code)) + " " + std::to_string(position));
            Say("time " + std::to_string(win::timeGetTime()));
        };
        bar->OnChange = [name, bar](vcl::TObject*) { Say("change " + name + " " + std::to_string(bar->GetPosition())); };
        FBars.push_back(bar);
        return bar;
    }

    std::vector<TlkScrollBar*> FBars;
    TLfDemoGrid* FGrid = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    int seconds = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: lfdemo [--seconds N]\n");
            return 2;
        }
    }
    try {
        qtbackend::QtScreen screen(argc, argv);
        vcl::Application->Initialize();
        vcl::Application->SetTitle("Loomwick look and feel");
        // The painters' bitmaps before the look-and-feel starts.
        resources::RegisterResources();
        InitializeLookAndFeel();
        auto* form = new TLfDemoForm(vcl::Application);
        // The report follows the window's first showing; the time limit closes it.
        vcl::TTimer shown(nullptr);
        shown.SetInterval(100);
        shown.SetOnTimer([&](vcl::TObject*) {
            shown.SetEnabled(false);
            form->Report();
        });
        vcl::TTimer limit(nullptr);
        limit.SetEnabled(seconds > 0);
        limit.SetInterval(uint32_t(seconds > 0 ? seconds : 1) * 1000u);
        limit.SetOnTimer([&](vcl::TObject*) { form->SetModalResult(3); });
        form->ShowModal();
        Say("closed");
        delete form;
        FinalizeLookAndFeel();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lfdemo: %s\n", e.what());
        return 1;
    }
    return 0;
}
