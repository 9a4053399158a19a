// The window items' fixture: a shown, active form whose docked toolbar holds a button, a window item (an edit
// or a combo) and another button, on real toolbar windows of the Standard painter; input goes through the
// headless screen's queue and is pumped as a program's message loop does (so the bar hooks see every key).
#pragma once

#include "PaintTestSupport.h"
#include "ToolbarTestSupport.h"

#include "bars/xbBarCombo.h"
#include "bars/xbBarDraw.h"
#include "bars/xbBarEdit.h"
#include "bars/xbBarHooks.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"
#include "platform/win/user/controls/CommCtrl.h"

#include <string>
#include <utility>
#include <vector>

namespace barstest {

// The queue as a program's message loop runs it: key-downs become characters.
inline void Pump() {
    win::MSG m;
    while (win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE)) {
        win::TranslateMessage(&m);
        win::DispatchMessage(&m);
    }
}

class WindowItemFixture : public ToolbarFixture {
protected:
    void SetUp() override {
        ToolbarFixture::SetUp();
        vcl::Application->OnException = [this](vcl::TObject*, const std::exception& e) { Errors.push_back(e.what()); };
        Form->SetBounds(50, 50, 640, 480);
    }
    void TearDown() override {
        while (bars::GetActiveBarControl())
            bars::GetActiveBarControl()->DeactivateAll();
        ToolbarFixture::TearDown();
    }
    // Shows the form with a docked toolbar of "&Go", item and "&After".
    void ShowBarWith(bars::TxbBarEdit* item, const std::string& text) {
        Edit = item;
        Bar = Manager->GetBars()->Add();
        Bar->SetDockingStyle(bars::dsTop);
        auto* button = new bars::TxbBarButton(Form);
        button->SetCaption("&Go");
        Bar->GetItemLinks()->Add()->SetItem(button);
        Edit->SetCaption("&Name");
        Edit->SetText(text);
        Edit->OnChange = [this](vcl::TObject*) { Changes.push_back(Edit->GetText()); };
        Edit->OnCurChange = [this](vcl::TObject*) { ++CurChanges; };
        Bar->GetItemLinks()->Add()->SetItem(Edit);
        auto* after = new bars::TxbBarButton(Form);
        after->SetCaption("&After");
        Bar->GetItemLinks()->Add()->SetItem(after);
        Bar->SetVisible(true);
        Form->Show();
        win::SetForegroundWindow(Form->GetHandle());
        win::SetActiveWindow(Form->GetHandle());
        win::SetFocus(Form->GetHandle());
        Pump();
        Bar->GetControl()->HandleNeeded();
        Pump();
    }
    bars::TxbBarEditControl* EditControl() {
        return dynamic_cast<bars::TxbBarEditControl*>(Bar->GetItemLinks()->GetItem(1)->GetControl());
    }
    win::TRect EditScreenRect() { return Bar->GetControl()->GetItemScreenRect(EditControl()); }
    // Where the control draws on the screen: over its row's whole thickness, centred on its own rectangle.
    win::TRect EditDrawScreenRect() {
        win::TRect r = EditScreenRect();
        const int32_t thickness = Bar->GetItemLinks()->GetItem(1)->RowThickness;
        if (thickness > r.Bottom - r.Top) {
            r.Top -= (thickness - (r.Bottom - r.Top)) / 2;
            r.Bottom = r.Top + thickness;
        }
        return r;
    }
    void ClickAt(win::TPoint p) {
        FScreen.InjectMouse(win::MouseAction::Move, p);
        FScreen.InjectMouse(win::MouseAction::LeftDown, p);
        FScreen.InjectMouse(win::MouseAction::LeftUp, p);
        Pump();
    }
    void ClickIntoEdit() {
        const win::TRect r = EditScreenRect();
        ClickAt({r.Left + 10, (r.Top + r.Bottom) / 2});
    }
    void Key(int vk, bool down) {
        FScreen.InjectKey(vk, down);
        Pump();
    }
    void Press(int vk) {
        Key(vk, true);
        Key(vk, false);
    }
    void Chord(int modifier, int vk) {
        Key(modifier, true);
        Press(vk);
        Key(modifier, false);
    }
    void Type(const std::string& text) {
        FScreen.InjectText(text);
        Pump();
    }
    std::string WindowText() { return EditControl()->GetText(); }
    // Repaints the bar's window onto the screen.
    void Repaint() {
        Pump();
        win::UpdateWindow(Bar->GetControl()->GetHandle());
        Pump();
    }

    bars::TxbBar* Bar = nullptr;
    bars::TxbBarEdit* Edit = nullptr;
    std::vector<std::string> Changes;
    int CurChanges = 0;
    std::vector<std::string> Errors;
};

} // namespace barstest
