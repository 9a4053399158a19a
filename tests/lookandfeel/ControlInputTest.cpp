// The custom control base's input with a test descendant: the module's cursors, the popup menu and the
// context-menu request, the cursor per point, font listeners, the mouse capture object, the control's own
// drag and drop, the class library's drag between two controls, and middle-button panning.
#include "LookAndFeelTestSupport.h"

#include "lookandfeel/lkControls.h"
#include "lookandfeel/lkLookAndFeels.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/Cursors.h"
#include "platform/win/user/Input.h"
#include "platform/win/user/Keys.h"
#include "platform/win/user/Messages.h"

#include <set>

using namespace lookandfeel;
using win::MouseAction;
using win::TPoint;
using win::TRect;

namespace {

// What the control's own drag and drop tells its object; points left of x 100 take a drop.
class TRecordingDragAndDrop : public TlkDragAndDropObject {
public:
    TRecordingDragAndDrop(TlkControl* control, std::vector<std::string>& log, bool immediate)
        : TlkDragAndDropObject(control), FLog(log), FImmediate(immediate) {}
    ~TRecordingDragAndDrop() override { FLog.push_back("freed"); }
    bool ImmediateStart() override { return FImmediate; }

protected:
    void BeginDragAndDrop() override {
        FLog.push_back("begin " + std::to_string(CurMousePos.X) + "," + std::to_string(CurMousePos.Y));
        TlkDragAndDropObject::BeginDragAndDrop();
    }
    void DragAndDrop(const vcl::TPoint& p, bool& accepted) override {
        accepted = p.X < 100;
        FLog.push_back("move " + std::to_string(p.X) + "," + std::to_string(p.Y));
        TlkDragAndDropObject::DragAndDrop(p, accepted);
    }
    void EndDragAndDrop(bool accepted) override {
        FLog.push_back(std::string("end ") + (accepted ? "accepted" : "refused") + (GetDirty() ? " dirty" : ""));
    }

private:
    std::vector<std::string>& FLog;
    bool FImmediate;
};

// Content of a size in pixels; its own drag and drop may begin in the left half; the cursor over the
// right half is the hand.
class TInputControl : public lftest::TContentControlBase {
public:
    using TContentControlBase::TContentControlBase;
    bool OwnDragAndDrop = false, Immediate = false, AcceptsDrags = true;
    std::vector<std::string> Log;

    void UseRecordingObject() {
        SetDragAndDropObjectClass([this](TlkControl* c) {
            return std::make_unique<TRecordingDragAndDrop>(c, Log, Immediate);
        });
    }
    vcl::TCursor GetCursor(int32_t x, int32_t y) override { return x >= GetWidth() / 2 ? vcl::crHandPoint : GetDefaultCursor(); }
    using TlkControl::GetCursor;

protected:
    bool StartDragAndDrop(const vcl::TPoint& p) override { return OwnDragAndDrop && p.X < GetWidth() / 2; }
    bool AcceptsDragObject(vcl::TDragObject*) override { return AcceptsDrags; }
    void AddChildComponent(TlkControlChildComponent* child) override {
        Log.push_back("add");
        TlkControl::AddChildComponent(child);
    }
    void RemoveChildComponent(TlkControlChildComponent* child) override {
        Log.push_back("remove");
        TlkControl::RemoveChildComponent(child);
    }
    bool HasDragImages() override { return DragImageSize.X > 0 || DragImageSize.Y > 0; }
    vcl::TPoint DragImagesSize() override { return DragImageSize; }
    void DrawDragImage(TlkCanvas* canvas, const TRect& r) override {
        canvas->GetBrush()->SetColor(vcl::clBlue);
        canvas->GetCanvas()->FillRect(r);
    }

public:
    vcl::TPoint DragImageSize{0, 0};
    using TlkControl::DoEndDrag;
};

// A popup-menu component of its own, with Ctrl+M as its one shortcut.
class TOwnPopupMenu : public vcl::TComponent, public IlkPopupMenu {
public:
    using vcl::TComponent::TComponent;
    bool IsShortCut(vcl::TMessage& m) override { return m.WParam == 'M' && IsCtrlPressed(); }
    void Popup(int32_t x, int32_t y) override { Shown.push_back({x, y}); }
    std::vector<TPoint> Shown;
};

class TCaptureObject : public vcl::TObject, public IlkMouseCaptureObject {
public:
    void DoCancelMode() override { ++Cancelled; }
    int Cancelled = 0;
};

class TFontListener : public IlkFontListener {
public:
    void FontChanged(vcl::TObject* sender, vcl::TFont* font) override { Heard.push_back({sender, font}); }
    std::vector<std::pair<vcl::TObject*, vcl::TFont*>> Heard;
};

class ControlInputTest : public lftest::FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        C = Make(20, 30, 200, 100);
    }
    TInputControl* Make(int x, int y, int w, int h) {
        auto* c = new TInputControl(FForm);
        c->SetParent(FForm);
        c->SetBounds(x, y, w, h);
        return c;
    }
    void Content(TInputControl* c, int w, int h) {
        c->ContentWidth = w;
        c->ContentHeight = h;
        c->UpdateScrollBars();
    }
    TPoint At(vcl::TControl* c, int x, int y) { return c->ClientToScreen({x, y}); }

    TInputControl* C = nullptr;
};

TEST_F(ControlInputTest, TheModuleRegistersItsFourteenCursors) {
    std::set<win::HCURSOR> seen;
    const win::HCURSOR arrow = vcl::Screen->GetCursors(9999); // an id nobody registered: the arrow
    for (vcl::TCursor id = crlkDragCopy; id <= crlkDrag; ++id) {
        const win::HCURSOR h = vcl::Screen->GetCursors(id);
        EXPECT_NE(h, nullptr) << id;
        EXPECT_NE(h, arrow) << id;
        seen.insert(h);
    }
    EXPECT_EQ(seen.size(), 14u);
}

TEST_F(ControlInputTest, ThePopupMenuIsAPopupMenuOrAnOwnMenuAndGoesWithIt) {
    auto* plain = new vcl::TComponent(FForm);
    auto* popup = new vcl::TPopupMenu(FForm);
    auto* own = new TOwnPopupMenu(FForm);
    C->SetPopupMenu(plain);
    EXPECT_EQ(C->GetPopupMenuComponent(), nullptr);
    C->SetPopupMenu(own);
    EXPECT_EQ(C->GetPopupMenuComponent(), own);
    EXPECT_EQ(C->GetPopupMenu(), nullptr); // not a TPopupMenu
    C->SetPopupMenu(popup);
    EXPECT_EQ(C->GetPopupMenu(), popup);
    delete popup;
    EXPECT_EQ(C->GetPopupMenuComponent(), nullptr);
}

TEST_F(ControlInputTest, AContextRequestFromTheKeysOrTheClientAreaOpensTheMenu) {
    auto* popup = new vcl::TPopupMenu(FForm);
    int popups = 0;
    popup->OnPopup = [&](vcl::TObject*) { ++popups; };
    C->SetPopupMenu(popup);
    Show();
    Content(C, 400, 300);
    const win::HWND h = C->GetHandle();
    // The menu key: at the control's corner.
    EXPECT_EQ(win::SendMessage(h, win::WM_CONTEXTMENU, win::WPARAM(h), win::MAKELPARAM(-1, -1)), 1);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(popup->GetPopupPoint(), At(C, 0, 0));
    EXPECT_EQ(popup->GetPopupComponent(), C);
    // A right click in the client area: at the pointer.
    const TPoint p = At(C, 30, 40);
    EXPECT_EQ(win::SendMessage(h, win::WM_CONTEXTMENU, win::WPARAM(h), win::MAKELPARAM(p.X, p.Y)), 1);
    EXPECT_EQ(popup->GetPopupPoint(), p);
    // Outside the client rect the request is not the control's.
    const TPoint outside = At(C, -5, 40);
    win::SendMessage(h, win::WM_CONTEXTMENU, win::WPARAM(h), win::MAKELPARAM(outside.X, outside.Y));
    EXPECT_EQ(popups, 2);
    // A handler that takes the request keeps the menu shut; so does a menu that does not pop up itself.
    C->OnContextPopup = [](vcl::TObject*, vcl::TPoint, bool& handled) { handled = true; };
    EXPECT_EQ(win::SendMessage(h, win::WM_CONTEXTMENU, win::WPARAM(h), win::MAKELPARAM(-1, -1)), 1);
    C->OnContextPopup = nullptr;
    popup->SetAutoPopup(false);
    win::SendMessage(h, win::WM_CONTEXTMENU, win::WPARAM(h), win::MAKELPARAM(-1, -1));
    EXPECT_EQ(popups, 2);
    EXPECT_FALSE(PopupMenuAt(C, nullptr, 0, 0));
    auto* own = new TOwnPopupMenu(FForm);
    EXPECT_TRUE(PopupMenuAt(C, own, 7, 8));
    EXPECT_EQ(own->Shown, (std::vector<TPoint>{{7, 8}}));
}

TEST_F(ControlInputTest, ShortcutsOfItsOwnOrAParentControlsMenuComeFirst) {
    auto* parent = new TInputControl(FForm);
    parent->SetParent(FForm);
    parent->SetBounds(0, 0, 300, 200);
    C->SetParent(parent);
    auto* own = new TOwnPopupMenu(FForm);
    parent->SetPopupMenu(own);
    Show();
    vcl::TMessage m{vcl::CN_KEYDOWN, 'M', 0, 0};
    EXPECT_FALSE(IsPopupMenuShortCut(own, m)); // Ctrl is up
    EXPECT_EQ(C->Perform(vcl::CN_KEYDOWN, 'M', 0), 0);
    FScreen.InjectKey(win::VK_CONTROL, true);
    Pump();
    EXPECT_TRUE(IsPopupMenuShortCut(own, m));
    EXPECT_EQ(C->Perform(vcl::CN_KEYDOWN, 'M', 0), 1);
    FScreen.InjectKey(win::VK_CONTROL, false);
    Pump();
    // A TPopupMenu answers only while a window takes its messages; nothing answers for no menu.
    auto* popup = new vcl::TPopupMenu(FForm);
    EXPECT_FALSE(IsPopupMenuShortCut(popup, m));
    EXPECT_FALSE(IsPopupMenuShortCut(nullptr, m));
}

class TChild : public TlkControlChildComponent {
public:
    using TlkControlChildComponent::TlkControlChildComponent;
    void Initialize() override { Initialized = true; }
    bool Initialized = false;
};

TEST_F(ControlInputTest, AChildComponentBelongsToItsControlAndLeavesIt) {
    TChild* child = CreateChildComponent<TChild>(C, true);
    EXPECT_TRUE(child->Initialized);
    EXPECT_EQ(child->GetOwner(), FForm);
    EXPECT_EQ(child->GetControl(), C);
    EXPECT_TRUE(child->HasParent());
    EXPECT_EQ(child->GetParentComponent(), C);
    auto* other = Make(250, 30, 100, 100);
    child->SetParentComponent(other); // as a layout reader sets it
    EXPECT_EQ(child->GetControl(), other);
    EXPECT_EQ(other->Log, (std::vector<std::string>{"add"}));
    delete child;
    EXPECT_EQ(other->Log, (std::vector<std::string>{"add", "remove"}));
    TChild* loose = CreateChildComponent<TChild>(nullptr, true);
    EXPECT_EQ(loose->GetOwner(), nullptr);
    EXPECT_FALSE(loose->HasParent());
    delete loose;
}

TEST_F(ControlInputTest, DragImagesArePaintedOnceWhenTheControlHasThemAndGoWithTheDrag) {
    EXPECT_EQ(C->GetDragImages(), nullptr);
    C->DragImageSize = {16, 8};
    vcl::TDragImageList* images = C->GetDragImages();
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->GetCount(), 1);
    EXPECT_EQ(images->GetWidth(), 16);
    EXPECT_EQ(images->GetHeight(), 8);
    EXPECT_EQ(C->GetDragImages(), images);
    C->DoEndDrag(nullptr, 0, 0);
    // A control with drag images shows the drag's image over itself.
    EXPECT_FALSE(C->GetControlStyle().Contains(vcl::csDisplayDragImage)); // its window came before
    auto* d = new TInputControl(FForm);
    d->DragImageSize = {16, 8};
    d->SetParent(FForm);
    Show();
    EXPECT_TRUE(d->GetControlStyle().Contains(vcl::csDisplayDragImage));
}

TEST_F(ControlInputTest, TheCursorFollowsThePointAndTheDefaultFollowsSetCursor) {
    Show();
    EXPECT_EQ(C->GetDefaultCursor(), vcl::crDefault);
    FScreen.InjectMouse(MouseAction::Move, At(C, 150, 20));
    Pump();
    EXPECT_EQ(C->vcl::TControl::GetCursor(), vcl::crHandPoint);
    EXPECT_EQ(C->GetDefaultCursor(), vcl::crDefault);
    FScreen.InjectMouse(MouseAction::Move, At(C, 20, 20));
    Pump();
    EXPECT_EQ(C->vcl::TControl::GetCursor(), vcl::crDefault);
    C->SetCursor(vcl::crCross);
    EXPECT_EQ(C->GetDefaultCursor(), vcl::crCross);
    FScreen.InjectMouse(MouseAction::Move, At(C, 21, 20));
    Pump();
    EXPECT_EQ(C->vcl::TControl::GetCursor(), vcl::crCross);
}

TEST_F(ControlInputTest, FontListenersHearOfTheFontUntilTheyLeave) {
    TFontListener a, b;
    C->AddFontListener(&a);
    C->AddFontListener(&b);
    C->GetFont()->SetSize(14);
    ASSERT_EQ(a.Heard.size(), 1u);
    EXPECT_EQ(a.Heard[0].first, C);
    EXPECT_EQ(a.Heard[0].second, C->GetFont());
    C->RemoveFontListener(&a);
    C->GetFont()->SetSize(15);
    EXPECT_EQ(a.Heard.size(), 1u);
    EXPECT_EQ(b.Heard.size(), 2u);
}

TEST_F(ControlInputTest, TheCaptureObjectHoldsTheCaptureAndHearsWhenReplaced) {
    Show();
    TCaptureObject first, second;
    C->SetMouseCaptureObject(&first);
    EXPECT_EQ(win::GetCapture(), C->GetHandle());
    C->SetMouseCaptureObject(&second);
    EXPECT_EQ(first.Cancelled, 1);
    EXPECT_EQ(win::GetCapture(), C->GetHandle());
    C->SetMouseCaptureObject(nullptr);
    EXPECT_EQ(second.Cancelled, 1);
    EXPECT_NE(win::GetCapture(), C->GetHandle());
    // Ending it while the control's own drag and drop is starting cancels that.
    C->OwnDragAndDrop = true;
    C->UseRecordingObject();
    FScreen.InjectMouse(MouseAction::Move, At(C, 20, 20));
    FScreen.InjectMouse(MouseAction::LeftDown, At(C, 20, 20));
    Pump();
    ASSERT_EQ(C->GetDragAndDropState(), ddsStarting);
    C->SetMouseCaptureObject(&first);
    C->SetMouseCaptureObject(nullptr);
    EXPECT_EQ(C->GetDragAndDropState(), ddsNone);
    EXPECT_EQ(C->Log, (std::vector<std::string>{"freed"}));
    FScreen.InjectMouse(MouseAction::LeftUp, At(C, 20, 20));
    Pump();
}

TEST_F(ControlInputTest, TheOwnDragAndDropBeginsPastTheThresholdAndEndsOnReleaseOrEscape) {
    C->OwnDragAndDrop = true;
    C->UseRecordingObject();
    Show();
    vcl::Screen->SetCursor(vcl::crHourGlass);
    auto press = [&](int x, int y) {
        FClock.Advance(1000); // not a double click
        FScreen.InjectMouse(MouseAction::Move, At(C, x, y));
        FScreen.InjectMouse(MouseAction::LeftDown, At(C, x, y));
        Pump();
    };
    auto move = [&](int x, int y) {
        FScreen.InjectMouse(MouseAction::Move, At(C, x, y));
        Pump();
    };
    // A click begins nothing and ends nothing.
    press(20, 20);
    EXPECT_EQ(C->GetDragAndDropState(), ddsStarting);
    move(24, 16);
    EXPECT_EQ(C->GetDragAndDropState(), ddsStarting);
    FScreen.InjectMouse(MouseAction::LeftUp, At(C, 24, 16));
    Pump();
    EXPECT_EQ(C->GetDragAndDropState(), ddsNone);
    EXPECT_EQ(C->Log, (std::vector<std::string>{"freed"}));
    C->Log.clear();
    // Past the threshold it begins; the release ends it accepted.
    press(20, 20);
    move(25, 20);
    EXPECT_EQ(C->GetDragAndDropState(), ddsInProcess);
    EXPECT_EQ(win::GetCapture(), C->GetHandle());
    move(60, 30);
    EXPECT_EQ(vcl::Screen->GetCursor(), vcl::crDrag);
    move(150, 30);
    EXPECT_EQ(vcl::Screen->GetCursor(), vcl::crNoDrop);
    FScreen.InjectMouse(MouseAction::LeftUp, At(C, 150, 30));
    Pump();
    EXPECT_EQ(C->Log, (std::vector<std::string>{"begin 25,20", "move 25,20", "move 60,30", "move 150,30",
                                                "end accepted dirty", "freed"}));
    EXPECT_EQ(C->GetDragAndDropState(), ddsNone);
    EXPECT_NE(win::GetCapture(), C->GetHandle());
    EXPECT_EQ(vcl::Screen->GetCursor(), vcl::crHourGlass);
    C->Log.clear();
    // Escape ends it refused, the cursor back to the one before.
    C->Immediate = true;
    press(30, 30);
    EXPECT_EQ(C->GetDragAndDropState(), ddsInProcess);
    move(40, 30);
    FScreen.InjectKeyPress(win::VK_ESCAPE);
    Pump();
    EXPECT_EQ(C->Log, (std::vector<std::string>{"begin 30,30", "move 40,30", "end refused dirty", "freed"}));
    EXPECT_EQ(vcl::Screen->GetCursor(), vcl::crHourGlass);
    FScreen.InjectMouse(MouseAction::LeftUp, At(C, 40, 30));
    Pump();
    // A press where it may not begin ends nothing that is not there.
    C->Log.clear();
    press(150, 30);
    EXPECT_EQ(C->GetDragAndDropState(), ddsNone);
    FScreen.InjectMouse(MouseAction::LeftUp, At(C, 150, 30));
    Pump();
    vcl::Screen->SetCursor(vcl::crDefault);
}

TEST_F(ControlInputTest, TheBaseObjectTakesNoDrop) {
    C->OwnDragAndDrop = true;
    Show();
    FScreen.InjectMouse(MouseAction::Move, At(C, 20, 20));
    FScreen.InjectMouse(MouseAction::LeftDown, At(C, 20, 20));
    FScreen.InjectMouse(MouseAction::Move, At(C, 40, 20));
    Pump();
    ASSERT_EQ(C->GetDragAndDropState(), ddsInProcess);
    EXPECT_EQ(vcl::Screen->GetCursor(), vcl::crNoDrop);
    EXPECT_EQ(C->GetDragAndDropObject()->CurMousePos, (vcl::TPoint{40, 20}));
    FScreen.InjectMouse(MouseAction::LeftUp, At(C, 40, 20));
    Pump();
    EXPECT_EQ(vcl::Screen->GetCursor(), vcl::crDefault);
}

TEST_F(ControlInputTest, TheDragObjectShowsTheCopyCursorWithCtrl) {
    Show();
    auto* object = new TlkDragControlObject(C);
    EXPECT_EQ(object->GetDragCursor(true, 0, 0), vcl::crDrag);
    EXPECT_EQ(object->GetDragCursor(false, 0, 0), vcl::crNoDrop);
    FScreen.InjectKey(win::VK_CONTROL, true);
    Pump();
    EXPECT_EQ(object->GetDragCursor(true, 0, 0), crlkDragCopy);
    EXPECT_EQ(object->GetDragCursor(false, 0, 0), vcl::crNoDrop);
    FScreen.InjectKey(win::VK_CONTROL, false);
    Pump();
    object->Finished(nullptr, 0, 0, false); // frees itself (ASan)
}

TEST_F(ControlInputTest, ADragBetweenTwoControlsRunsStartOverDropEndAndEscapeCancels) {
    auto* target = Make(250, 30, 100, 100);
    C->SetDragMode(vcl::dmAutomatic);
    std::vector<std::string> log;
    C->OnStartDrag = [&](vcl::TObject*, vcl::TDragObject*&) { log.push_back("start"); };
    target->OnDragOver = [&](vcl::TObject*, vcl::TObject* source, int, int, vcl::TDragState state, bool& accept) {
        accept = source == C;
        if (state != vcl::dsDragLeave) {
            log.push_back("over");
            EXPECT_NE(dynamic_cast<TlkDragControlObject*>(CurrentDragObject()), nullptr);
        }
    };
    target->OnDragDrop = [&](vcl::TObject*, vcl::TObject*, int, int) { log.push_back("drop"); };
    C->OnEndDrag = [&](vcl::TObject*, vcl::TObject* to, int, int) {
        log.push_back(to == target ? "end on target" : "end on nothing");
    };
    Show();
    auto begin = [&] {
        FClock.Advance(1000); // not a double click
        FScreen.InjectMouse(MouseAction::Move, At(C, 20, 20));
        FScreen.InjectMouse(MouseAction::LeftDown, At(C, 20, 20));
        // The press waits for the pointer to leave the threshold square (a click would give no drag).
        FScreen.ScriptMouse(MouseAction::Move, At(C, 30, 20));
        Pump();
        FScreen.InjectMouse(MouseAction::Move, At(target, 20, 20));
        Pump();
        FScreen.InjectMouse(MouseAction::Move, At(target, 30, 20));
        Pump();
    };
    begin();
    EXPECT_TRUE(C->Dragging());
    FScreen.InjectMouse(MouseAction::LeftUp, At(target, 30, 20));
    Pump();
    // The release point is a last move over the target.
    EXPECT_EQ(log, (std::vector<std::string>{"start", "over", "over", "over", "drop", "end on target"}));
    EXPECT_EQ(CurrentDragObject(), nullptr);
    log.clear();
    begin();
    FScreen.InjectKeyPress(win::VK_ESCAPE);
    Pump();
    EXPECT_EQ(log, (std::vector<std::string>{"start", "over", "over", "end on nothing"}));
    EXPECT_FALSE(C->Dragging());
    EXPECT_EQ(CurrentDragObject(), nullptr);
    // A drag object the control does not accept cancels the drag as it starts (ASan: the object is freed).
    log.clear();
    C->AcceptsDrags = false;
    begin();
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    EXPECT_FALSE(C->Dragging());
    EXPECT_EQ(vcl::CurrentDragObject(), nullptr);
    FScreen.InjectMouse(MouseAction::LeftUp, At(target, 30, 20));
    Pump();
    C->AcceptsDrags = true;
    // A click gives no drag at all.
    log.clear();
    FClock.Advance(1000);
    FScreen.InjectMouse(MouseAction::LeftDown, At(C, 20, 20));
    FScreen.ScriptMouse(MouseAction::LeftUp, At(C, 20, 20));
    Pump();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(C->Dragging());
}

TEST_F(ControlInputTest, AControlFreedWhileWaitingForTheDragStartsNone) {
    C->SetDragMode(vcl::dmAutomatic);
    bool started = false;
    C->OnStartDrag = [&](vcl::TObject*, vcl::TDragObject*&) { started = true; };
    Show();
    FScreen.InjectMouse(MouseAction::Move, At(C, 20, 20));
    FScreen.InjectMouse(MouseAction::LeftDown, At(C, 20, 20));
    FScreen.Script([&] {
        delete C; // a handler frees the control; the message after it ends the wait
        win::PostMessage(FForm->GetHandle(), win::WM_NULL, 0, 0);
    });
    Pump();
    C = nullptr;
    EXPECT_FALSE(started);
    EXPECT_EQ(vcl::CurrentDragObject(), nullptr);
    EXPECT_EQ(win::GetCapture(), nullptr);
}

// ---- Panning ---------------------------------------------------------------------------------------------

class PanningTest : public ControlInputTest {
protected:
    // Where Pan presses: the scripted steps (queued before) may use it.
    void Aim(TInputControl* c) { Centre = At(c, c->GetWidth() / 2 - 8, c->GetHeight() / 2 - 8); }
    // Presses the middle button at Centre; the steps scripted before run while it pans. Sent straight to
    // the control, the press returns with what the panning left in the queue (a quit) there.
    void Pan(TInputControl* c, bool sent = false) {
        FClock.Advance(1000); // not a double click
        FScreen.InjectMouse(MouseAction::Move, Centre);
        Pump();
        Regions = win::GdiObjectCount(win::GdiKind::gkRegion);
        if (sent) {
            Pump();
            const TPoint p = c->ScreenToClient(Centre);
            c->Perform(win::WM_MBUTTONDOWN, win::MK_MBUTTON, win::MAKELPARAM(p.X, p.Y));
            return;
        }
        FScreen.InjectMouse(MouseAction::MiddleDown, Centre);
        Pump();
    }
    // A step that notes the anchor window under the start point, its cursor and whether the control pans.
    void ScriptLook(TInputControl* c) {
        FScreen.Script([this, c] {
            Anchor = FindAnchor();
            AnchorRegions = win::GdiObjectCount(win::GdiKind::gkRegion) - Regions;
            Cursor = win::GetCursor();
            WasPanning = c->IsPanning();
        });
    }
    // The shown top-level STATIC window (the anchor lets the mouse through to what lies below).
    static win::HWND FindAnchor() {
        win::HWND found = nullptr;
        win::EnumWindows(
            [](win::HWND h, win::LPARAM out) -> win::BOOL {
                if (win::IsWindowVisible(h) && win::GetClassNameString(h) == "STATIC")
                    *reinterpret_cast<win::HWND*>(out) = h;
                return true;
            },
            win::LPARAM(&found));
        return found;
    }
    void ScriptTicks(int n) {
        for (int i = 0; i < n; ++i)
            FScreen.ScriptAdvance(FClock, 20);
    }
    // Nothing of the panning stays: its window, the timer on the control's window, the region, the capture.
    void ExpectNothingLeft(TInputControl* c) {
        EXPECT_NE(Anchor, nullptr);
        EXPECT_FALSE(win::IsWindow(Anchor));
        EXPECT_EQ(AnchorRegions, 1);
        EXPECT_EQ(FScreen.ScriptLeft(), 0u);
        if (!c) {
            // The control went with its own regions.
            EXPECT_LE(win::GdiObjectCount(win::GdiKind::gkRegion), Regions);
            return;
        }
        EXPECT_EQ(win::GdiObjectCount(win::GdiKind::gkRegion), Regions);
        EXPECT_NE(win::GetCapture(), c->GetHandle());
        EXPECT_FALSE(win::KillTimer(c->GetHandle(), 0x4C4B));
        EXPECT_FALSE(c->IsPanning());
    }
    win::HCURSOR CursorOf(vcl::TCursor id) { return vcl::Screen->GetCursors(id); }

    TPoint Centre;
    win::HWND Anchor = nullptr;
    int Regions = 0, AnchorRegions = 0; // before the panning; the panning's own
    win::HCURSOR Cursor = nullptr;
    bool WasPanning = false;
};

TEST_F(PanningTest, DirectionSpeedAndCursorFollowThePointer) {
    Show();
    Content(C, 1000, 1000);
    // The anchor is 27 pixels: the zone reaches 13 each way. Speed (distance - 13) / 5 + 1 scrolls every
    // 13 - speed ticks of 20 ms; 66 ticks give 66 / (13 - speed) lines.
    struct Case {
        int Dx, Dy;
        vcl::TCursor Cursor;
        std::string Line;
        int Lines;
    };
    const Case cases[] = {
        {0, 0, crlkFullScroll, "", 0},     {12, -13, crlkFullScroll, "", 0}, {0, 14, crlkDownScroll, "V1", 5},
        {0, -20, crlkUpScroll, "V0", 6},    {43, 10, crlkRightScroll, "H1", 11}, {-30, 29, crlkLeftScroll, "H0", 7},
        {20, 20, crlkDownScroll, "V1", 6}, {0, 400, crlkDownScroll, "V1", 66},
    };
    Aim(C);
    for (const Case& c : cases) {
        C->Scrolls.clear();
        FScreen.ScriptMouse(MouseAction::Move, {Centre.X + c.Dx, Centre.Y + c.Dy});
        ScriptTicks(66);
        ScriptLook(C);
        FScreen.ScriptKeyPress(win::VK_ESCAPE);
        Pan(C);
        EXPECT_EQ(Cursor, CursorOf(c.Cursor)) << c.Dx << "," << c.Dy;
        EXPECT_TRUE(WasPanning);
        EXPECT_EQ(C->Scrolls, std::vector<std::string>(size_t(c.Lines), c.Line)) << c.Dx << "," << c.Dy;
        ExpectNothingLeft(C);
    }
}

TEST_F(PanningTest, AControlWithOneBarScrollsOnlyAlongIt) {
    Show();
    Content(C, 1000, 50); // the horizontal bar alone
    ASSERT_FALSE(C->GetVScrollBar()->GetVisible());
    Aim(C);
    FScreen.ScriptMouse(MouseAction::Move, {Centre.X + 2, Centre.Y + 300}); // far down: still in the zone
    ScriptTicks(30);
    ScriptLook(C);
    FScreen.ScriptMouse(MouseAction::Move, {Centre.X - 40, Centre.Y + 300});
    ScriptTicks(12);
    FScreen.ScriptKeyPress(win::VK_ESCAPE);
    Pan(C);
    EXPECT_EQ(Cursor, CursorOf(crlkHorScroll));
    EXPECT_EQ(C->Scrolls, (std::vector<std::string>{"H0", "H0"})); // speed 6: every 7 ticks
    ExpectNothingLeft(C);
    // The vertical bar alone: the vertical cursor in the zone.
    Content(C, 50, 1000);
    Aim(C);
    ScriptLook(C);
    FScreen.ScriptKeyPress(win::VK_ESCAPE);
    Pan(C);
    EXPECT_EQ(Cursor, CursorOf(crlkVerScroll));
    // No bar: no panning.
    Content(C, 50, 50);
    Aim(C);
    Pan(C);
    EXPECT_FALSE(C->IsPanning());
    EXPECT_EQ(win::GetCapture(), nullptr);
}

TEST_F(PanningTest, ItEndsOnEscapeAButtonTheCaptureAQuitOrTheControlGone) {
    Show();
    Content(C, 1000, 1000);
    auto* other = Make(250, 30, 100, 100);
    Aim(C);
    struct Case {
        const char* Name;
        std::function<void()> End;
    };
    const Case cases[] = {
        {"escape", [&] { FScreen.ScriptKeyPress(win::VK_ESCAPE); }},
        {"right button", [&] { FScreen.ScriptMouse(MouseAction::RightDown, Centre); }},
        {"middle release after leaving the zone",
         [&] {
             FScreen.ScriptMouse(MouseAction::Move, {Centre.X, Centre.Y + 40});
             FScreen.ScriptMouse(MouseAction::Move, Centre);
             FScreen.ScriptMouse(MouseAction::MiddleUp, Centre);
         }},
        {"capture lost", [&] { FScreen.Script([&] { win::SetCapture(other->GetHandle()); }); }},
        {"quit", [&] { FScreen.Script([] { win::PostQuitMessage(3); }); }},
    };
    for (const Case& c : cases) {
        const bool quit = std::string(c.Name) == "quit";
        // The release of the middle button inside the zone does not end it.
        FScreen.ScriptMouse(MouseAction::MiddleUp, Centre);
        ScriptLook(C);
        c.End();
        Pan(C, quit);
        EXPECT_TRUE(WasPanning) << c.Name;
        // A quit is posted again for the loop that runs the program.
        win::MSG m;
        EXPECT_EQ(win::PeekMessage(&m, nullptr, win::WM_QUIT, win::WM_QUIT, win::PM_REMOVE) != 0, quit) << c.Name;
        ExpectNothingLeft(C);
        win::ReleaseCapture();
    }
    // A scroll that frees the control ends the panning too (ASan).
    C->OnScrolled = [&] { delete C; };
    ScriptLook(C);
    FScreen.ScriptMouse(MouseAction::Move, {Centre.X, Centre.Y + 100}); // a line every tick
    ScriptTicks(1);
    Pan(C);
    C = nullptr;
    ExpectNothingLeft(nullptr);
}

// The anchor shows the picture of the directions, framed in the window-text colour inside a round window.
TEST_F(PanningTest, TheAnchorShowsItsPictureInARoundFrame) {
    Show();
    Content(C, 1000, 1000);
    vcl::TColor middle = 0, frame = 0, corner = 0, top = 0;
    Aim(C);
    FScreen.Script([&] {
        const win::HWND anchor = FindAnchor();
        TRect r;
        win::GetWindowRect(anchor, &r);
        middle = vcl::TColor(FScreen.ScreenPixel(r.Left + 13, r.Top + 13));
        top = vcl::TColor(FScreen.ScreenPixel(r.Left + 13, r.Top + 1));  // the arrow's tip, 12 up
        frame = vcl::TColor(FScreen.ScreenPixel(r.Left + 13, r.Top));    // the ellipse's top
        corner = vcl::TColor(FScreen.ScreenPixel(r.Left, r.Top));       // outside the ellipse: the control
    });
    FScreen.ScriptKeyPress(win::VK_ESCAPE);
    Pan(C);
    EXPECT_EQ(middle, lftest::Black);                  // the dot
    EXPECT_EQ(top, lftest::Black);                     // the up arrow's tip
    EXPECT_EQ(frame, vcl::TColor(win::GetSysColor(win::COLOR_WINDOWTEXT)));
    EXPECT_EQ(corner, vcl::clRed); // outside the ellipse: the control's content
}

} // namespace
