// The MDI tests' fixture: an MDI frame with a manager and a main menu bar of "&File" (its "&Open" on Ctrl+O) and
// "&Help", and two children "One" and "Two", each with a manager and a main menu bar of "&Image" and a hidden
// "&Tools".
#pragma once

#include "BarsTestSupport.h"

#include "bars/xbBarButton.h"
#include "bars/xbBarMdi.h"
#include "bars/xbBarSubItem.h"
#include "platform/vcl/Application.h"
#include "platform/win/user/controls/CommCtrl.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace barstest {

using namespace bars;

// A child form that records the system commands it receives.
class TChildForm : public vcl::TForm {
public:
    using vcl::TForm::TForm;
    void Dispatch(vcl::TMessage& m) override {
        if (m.Msg == win::WM_SYSCOMMAND)
            Commands.push_back(m.WParam & 0xFFF0);
        vcl::TForm::Dispatch(m);
    }
    std::vector<win::WPARAM> Commands;
};

class MdiBarsTest : public BarsFixture {
protected:
    void SetUp() override {
        BarsFixture::SetUp();
        win::InitCommonControls();
        vcl::Application->ResetForTesting();
        vcl::Application->CreateForm(Frame);
        Frame->SetFormStyle(vcl::fsMDIForm);
        Frame->SetBounds(0, 0, 700, 500);
        FrameManager = new TxbBarManager(Frame);
        FrameManager->SetStyle(bmsStandard);
        FrameBar = MakeMainBar(FrameManager, Frame, {"&File", "&Help"});
        Open = new TxbBarButton(Frame);
        Open->SetCaption("&Open");
        Open->SetShortCut(vcl::ShortCut('O', vcl::TShiftState{vcl::ssCtrl}));
        Open->OnClick = [this](vcl::TObject*) { Clicks.push_back("Open"); };
        dynamic_cast<TxbBarSubItem*>(FrameBar->GetItemLinks()->GetItem(0)->GetItem())->GetItemLinks()->Add()->SetItem(Open);
        Frame->Show();
        for (const char* name : {"One", "Two"}) {
            auto* child = new TChildForm(vcl::Application);
            child->SetName(name);
            child->SetFormStyle(vcl::fsMDIChild);
            child->SetBounds(10, 10, 300, 200);
            auto* manager = new TxbBarManager(child);
            manager->SetStyle(bmsStandard);
            ChildBars.push_back(MakeMainBar(manager, child, {"&Image", "&Tools"}));
            // A hidden entry stays behind when the menus merge.
            ChildBars.back()->GetItemLinks()->GetItem(1)->SetVisible(false);
            child->Show();
            Children.push_back(child);
        }
        DrainMessages();
    }
    void TearDown() override {
        while (GetActiveBarControl())
            GetActiveBarControl()->DeactivateAll();
        for (TChildForm* child : Children)
            if (Alive(child))
                delete child;
        delete Frame;
        vcl::Application->ResetForTesting();
        BarsFixture::TearDown();
    }

    // A visible main menu bar docked at the top with one sub item per caption.
    TxbBar* MakeMainBar(TxbBarManager* manager, vcl::TForm* form, std::initializer_list<const char*> captions) {
        TxbBar* bar = manager->GetBars()->Add();
        bar->SetIsMainMenu(true);
        manager->SetMainMenuBar(bar);
        bar->SetDockingStyle(dsTop);
        for (const char* caption : captions) {
            auto* sub = new TxbBarSubItem(form);
            sub->SetCaption(caption);
            bar->GetItemLinks()->Add()->SetItem(sub);
        }
        bar->SetVisible(true);
        return bar;
    }
    bool Alive(TChildForm* child) {
        for (int32_t i = 0; i < vcl::Screen->GetFormCount(); ++i)
            if (vcl::Screen->GetForm(i) == child)
                return true;
        return false;
    }
    // The captions of the frame's main menu bar, "[icon]" for the system-menu item.
    std::string FrameCaptions() {
        std::string captions;
        TxbBarItemLinks* links = FrameBar->GetItemLinks();
        for (int32_t i = 0; i < links->GetCount(); ++i) {
            TxbBarItem* item = links->GetItem(i)->GetItem();
            captions += (captions.empty() ? "" : " ") +
                        (dynamic_cast<TSystemMenuSubItem*>(item) ? std::string("[icon]") : item->GetCaption());
        }
        return captions;
    }
    TSystemMenuSubItem* Icon() {
        TxbBarItemLinks* links = FrameBar->GetItemLinks();
        return links->GetCount() ? dynamic_cast<TSystemMenuSubItem*>(links->GetItem(0)->GetItem()) : nullptr;
    }
    TxbBarControl* FrameWindow() { return FrameBar->GetControl(); }
    void Click(TxbBarControl* window, const win::TRect& r) {
        const win::LPARAM at = win::MAKELPARAM((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        win::SendMessage(window->GetHandle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, at);
        win::SendMessage(window->GetHandle(), win::WM_LBUTTONUP, 0, at);
    }

    vcl::TForm* Frame = nullptr;
    TxbBarManager* FrameManager = nullptr;
    TxbBar* FrameBar = nullptr;
    TxbBarButton* Open = nullptr;
    std::vector<TChildForm*> Children;
    std::vector<TxbBar*> ChildBars;
    std::vector<std::string> Clicks;
};

} // namespace barstest
