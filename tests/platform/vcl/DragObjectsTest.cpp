// Drag and drop between controls and dock drags, driven by the mouse and keys as a person would.
#include "VclControlsSupport.h"

#include "platform/vcl/Bitmap.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win/user/Cursors.h"
#include "platform/win/user/controls/CommCtrl.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vcl;
using vcltest::TPlainGraphic;

namespace {

// A panel that shows drag images of its own.
class TImagePanel : public TPanel {
public:
    explicit TImagePanel(TComponent* owner) : TPanel(owner) {}
    // Left null, the panel offers no drag images. The panel never frees the list, so each test
    // owns and frees the one it sets.
    TDragImageList* Images = nullptr;
    // The drag asks the control for its images through this override, so whatever list a test puts
    // in Images is the one shown while dragging.
    TDragImageList* GetDragImages() override { return Images; }
};

// A drag object of the test's own, handed in by OnStartDrag.
class TRecordingDragObject : public TDragObject {
public:
    // While this is null, Finished writes nothing.
    std::vector<std::string>* Log = nullptr;
    // Writes "finished", then "target" or "none", then " accepted" only when accepted is true, as
    // in "finished target accepted". The drop point is ignored.
    void Finished(TObject* target, int32_t, int32_t, bool accepted) override {
        if (Log)
            Log->push_back(std::string("finished ") + (target ? "target" : "none") + (accepted ? " accepted" : ""));
    }
};

// Gives "none" for null and "object" for anything that is not a component, so a drag without a
// target still logs a readable word.
std::string Name(TObject* o) {
    auto* c = dynamic_cast<TComponent*>(o);
    return !o ? "none" : c ? c->GetName() : "object";
}

// Builds a form holding an automatic-drag source panel with the crCross cursor, a panel that
// accepts drags and one that refuses. Every drag event is logged as a string in Log, so each test
// compares the whole sequence.
class DragObjectsTest : public vcltest::VclControlsTest {
protected:
    void SetUp() override {
        VclControlsTest::SetUp();
        Form = MakeForm({100, 100, 600, 400});
        Source = MakePanel("Source", {10, 10, 90, 50});
        // With dmAutomatic, a press followed by a move past the threshold starts the drag, and no
        // code calls BeginDrag.
        Source->SetDragMode(dmAutomatic);
        // The first test expects this cursor on the press and again once the drag is over.
        Source->SetCursor(crCross);
        Accepting = MakePanel("Accepting", {200, 10, 300, 110});
        Refusing = MakePanel("Refusing", {200, 150, 300, 250});
        Listen(Accepting, true);
        Listen(Refusing, false);
        // The drag object is left as it is, so the library's own drag object is used.
        Source->OnStartDrag = [this](TObject*, TDragObject*&) { Log.push_back("start"); };
        // Logs lines such as "end Accepting 12,11", or "end none 0,0" when the drag found no
        // target.
        Source->OnEndDrag = [this](TObject*, TObject* target, int32_t x, int32_t y) {
            Log.push_back("end " + Name(target) + " " + std::to_string(x) + "," + std::to_string(y));
        };
        // Runs pending messages once everything is built, before any test injects input.
        Pump();
    }
    // T defaults to TPanel and the parent defaults to the form. The form owns every panel made
    // here and frees it along with itself. Bounds are left, top, right, bottom, so {10, 10, 90,
    // 50} is 80 by 40.
    template <class T = TPanel> T* MakePanel(const std::string& name, TRect bounds, TWinControl* parent = nullptr) {
        auto* p = new T(Form);
        p->SetName(name);
        p->SetBoundsRect(bounds);
        p->SetParent(parent ? parent : Form);
        return p;
    }
    void Listen(TControl* c, bool accept) {
        // Logs each visit and answers with the fixed accept, so a refusing control still gets
        // enter, move and leave.
        c->OnDragOver = [this, accept](TObject* sender, TObject* source, int32_t x, int32_t y, TDragState state,
                                       bool& accepted) {
            // Indexed by the state's value, so this table must keep TDragState's order: enter,
            // leave, move.
            static const char* states[] = {"enter", "leave", "move"};
            Log.push_back("over " + Name(sender) + " " + states[state] + " " + std::to_string(x) + "," +
                          std::to_string(y) + " from " + Name(source));
            accepted = accept;
        };
        c->OnDragDrop = [this](TObject* sender, TObject* source, int32_t x, int32_t y) {
            Log.push_back("drop " + Name(sender) + " " + std::to_string(x) + "," + std::to_string(y) + " from " +
                          Name(source));
        };
    }
    // Injected mouse events take screen points, so tests give positions in a control's client
    // coordinates and convert them here.
    TPoint At(TControl* c, int x, int y) { return c->ClientToScreen({x, y}); }
    // Pumps after each event so the handlers have run before the test looks at the log.
    void Mouse(win::MouseAction a, TPoint p) {
        FScreen.InjectMouse(a, p);
        Pump();
    }
    // Presses on the source and moves past the threshold onto a point of a control.
    void StartOver(TControl* c, int x, int y) {
        // A press at (20, 20) and a move to (40, 20) cover 20 pixels, past the 5-pixel threshold,
        // so the drag starts on the second step.
        Mouse(win::MouseAction::LeftDown, At(Source, 20, 20));
        Mouse(win::MouseAction::Move, At(Source, 40, 20));
        Mouse(win::MouseAction::Move, At(c, x, y));
    }
    // A null instance loads a system cursor, which the drag's cursors are compared against.
    win::HCURSOR Standard(int id) { return win::LoadCursor(nullptr, id); }
    // Nothing of a drag is left: no drag, no capture, no drag image, the cursor from before the drag.
    void ExpectRestored(win::HCURSOR before) {
        EXPECT_EQ(CurrentDragObject(), nullptr);
        EXPECT_FALSE(Source && Source->Dragging());
        EXPECT_EQ(win::GetCapture(), nullptr);
        EXPECT_FALSE(win::ImageList_DragShowing());
        EXPECT_EQ(win::GetCursor(), before);
    }
    TForm* Form = nullptr;
    TPanel* Source = nullptr;
    TPanel* Accepting = nullptr;
    TPanel* Refusing = nullptr;
    std::vector<std::string> Log;
};

TEST_F(DragObjectsTest, PastTheThresholdTheDragVisitsEachControlAndDropsOnOneThatAccepts) {
    Mouse(win::MouseAction::LeftDown, At(Source, 20, 20));
    // Taken after the press, so this is the source's own cursor, the one ExpectRestored wants back
    // at the end.
    win::HCURSOR before = win::GetCursor();
    EXPECT_EQ(before, Standard(win::IDC_CROSS)); // the source's own cursor, shown by the press
    Mouse(win::MouseAction::Move, At(Source, 24, 23)); // within the threshold of 5 pixels
    // Nothing is logged yet, because neither the press nor the short move begins a drag.
    EXPECT_TRUE(Log.empty());
    EXPECT_FALSE(Source->Dragging());

    Mouse(win::MouseAction::Move, At(Source, 30, 20)); // over the source, which takes no drags
    // Ten pixels to the right crosses the threshold, so OnStartDrag runs during this move.
    EXPECT_EQ(Log, std::vector<std::string>{"start"});
    EXPECT_TRUE(Source->Dragging());
    ASSERT_NE(CurrentDragObject(), nullptr);
    // The source has no OnDragOver, so nothing under the pointer accepts and the refusing cursor
    // shows.
    EXPECT_EQ(win::GetCursor(), Standard(win::IDC_NO));

    // The first move onto a control is its enter and the second its move, and both are refused.
    Mouse(win::MouseAction::Move, At(Refusing, 5, 6));
    Mouse(win::MouseAction::Move, At(Refusing, 7, 6));
    EXPECT_EQ(win::GetCursor(), Standard(win::IDC_NO));
    // Leaving Refusing logs its leave before Accepting's enter.
    Mouse(win::MouseAction::Move, At(Accepting, 10, 11));
    // With no drag cursor set on the source, an accepting target shows the screen's crDrag cursor.
    EXPECT_EQ(win::GetCursor(), Screen->GetCursors(crDrag));
    EXPECT_NE(win::GetCursor(), Standard(win::IDC_NO));
    Source->SetDragCursor(crHandPoint); // the control's drag cursor shows over accepting controls
    Mouse(win::MouseAction::Move, At(Accepting, 12, 11));
    EXPECT_EQ(win::GetCursor(), Standard(win::IDC_HAND));

    // The release reaches Accepting as one more move at the same point before the drop, which is
    // why the log holds "move 12,11" twice.
    Mouse(win::MouseAction::LeftUp, At(Accepting, 12, 11));
    // The leave is given in Refusing's client coordinates for the point where Accepting was
    // entered. Both panels start at x 200, so x stays 10. Their tops are 10 and 150, so y is 11 +
    // 10 - 150 = -129.
    EXPECT_EQ(Log, (std::vector<std::string>{
                       "start",
                       "over Refusing enter 5,6 from Source",
                       "over Refusing move 7,6 from Source",
                       "over Refusing leave 10,-129 from Source",
                       "over Accepting enter 10,11 from Source",
                       "over Accepting move 12,11 from Source",
                       "over Accepting move 12,11 from Source",
                       "drop Accepting 12,11 from Source",
                       "end Accepting 12,11",
                   }));
    ExpectRestored(before);

    // The mouse is the control's own again.
    Log.clear();
    // Once the drop is done, mouse moves over Accepting log nothing, so no drag state is left to
    // route them.
    Mouse(win::MouseAction::Move, At(Accepting, 30, 30));
    EXPECT_TRUE(Log.empty());
}

TEST_F(DragObjectsTest, AReleaseOverNothingThatAcceptsEndsWithoutTargetAndAClickStaysAClick) {
    // The drag ends over Refusing, which never accepts.
    StartOver(Refusing, 5, 5);
    Mouse(win::MouseAction::LeftUp, At(Refusing, 5, 5));
    ASSERT_FALSE(Log.empty());
    // With no target, OnEndDrag gets a null target and the point 0,0.
    EXPECT_EQ(Log.back(), "end none 0,0");
    // rfind from position 0 tests for a prefix, so this counts the log lines that begin with
    // "drop".
    EXPECT_EQ(std::count_if(Log.begin(), Log.end(), [](auto& s) { return s.rfind("drop", 0) == 0; }), 0);

    // Press and release without moving: no drag, the control's click.
    Log.clear();
    int clicks = 0;
    Source->OnClick = [&](TObject*) { ++clicks; };
    Mouse(win::MouseAction::LeftDown, At(Source, 20, 20));
    Mouse(win::MouseAction::LeftUp, At(Source, 20, 20));
    // A press and release at the same point never cross the threshold, so OnStartDrag does not
    // run.
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(clicks, 1);
    // The capture taken by the press is given back on release.
    EXPECT_EQ(win::GetCapture(), nullptr);

    // A drag started in code at once, without the threshold.
    FScreen.InjectMouse(win::MouseAction::Move, At(Source, 5, 5));
    Pump();
    // Passing true begins the drag at once, and OnStartDrag runs inside the call.
    Source->BeginDrag(true);
    EXPECT_TRUE(Source->Dragging());
    EXPECT_EQ(Log, std::vector<std::string>{"start"});
    // Ending with false drops on nothing, so OnEndDrag sees no target and the point 0,0.
    Source->EndDrag(false);
    EXPECT_EQ(Log.back(), "end none 0,0");
    EXPECT_EQ(win::GetCapture(), nullptr);
}

TEST_F(DragObjectsTest, AGraphicControlIsDraggedFromItsParentsWindow) {
    // A graphic control has no window of its own; its 80 by 30 bounds lie on the form.
    auto* label = new TPlainGraphic(Form);
    label->SetName("Label");
    label->SetBounds(10, 60, 80, 30);
    label->SetDragMode(dmAutomatic);
    label->SetParent(Form);
    label->OnEndDrag = [this](TObject*, TObject* target, int32_t x, int32_t y) {
        Log.push_back("end " + Name(target) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    Pump();
    // The 20-pixel move that follows starts the drag.
    Mouse(win::MouseAction::LeftDown, At(label, 5, 5));
    Mouse(win::MouseAction::Move, At(label, 25, 5));
    EXPECT_TRUE(label->Dragging());
    Mouse(win::MouseAction::Move, At(Accepting, 3, 4));
    Mouse(win::MouseAction::LeftUp, At(Accepting, 3, 4));
    // There is no "start" because only Source logs OnStartDrag. As with panels, the release adds a
    // move at the drop point before the drop.
    EXPECT_EQ(Log, (std::vector<std::string>{"over Accepting enter 3,4 from Label",
                                             "over Accepting move 3,4 from Label", "drop Accepting 3,4 from Label",
                                             "end Accepting 3,4"}));
    EXPECT_EQ(win::GetCapture(), nullptr);
    // The parent no longer routes the mouse to the label as if its button were still down.
    int moves = 0;
    label->OnMouseMove = [&](TObject*, TShiftState, int32_t, int32_t) { ++moves; };
    Mouse(win::MouseAction::Move, At(Accepting, 20, 20));
    EXPECT_EQ(moves, 0);
}

TEST_F(DragObjectsTest, EscapeCancelModeAndLostCaptureEndTheDragWithNoTargetAndTheOldCursor) {
    // Each case cancels a running drag in its own way: an Escape key press, WM_CANCELMODE sent to
    // the window holding the capture, the form taking the capture away from the drag, or
    // CancelDrag. The loop runs the same drag for each case and expects the same log.
    struct Case {
        const char* name;
        std::function<void()> cancel;
    } cases[] = {
        {"Escape", [this] { FScreen.InjectKeyPress(win::VK_ESCAPE); }},
        {"WM_CANCELMODE", [] { win::SendMessage(win::GetCapture(), win::WM_CANCELMODE, 0, 0); }},
        {"lost capture", [this] { win::SetCapture(Form->GetHandle()); }},
        {"CancelDrag", [] { CancelDrag(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Log.clear();
        Mouse(win::MouseAction::LeftDown, At(Source, 20, 20));
        // Taken after the press, so this is the cursor the cancel must bring back.
        win::HCURSOR before = win::GetCursor();
        Mouse(win::MouseAction::Move, At(Source, 40, 20));
        Mouse(win::MouseAction::Move, At(Accepting, 5, 5));
        ASSERT_TRUE(Source->Dragging());
        k.cancel();
        // Runs whatever the cancel posted before the log is checked.
        Pump();
        // In the lost-capture case the form still holds the capture the case gave it. Releasing it
        // lets ExpectRestored and the next round start with no capture.
        win::ReleaseCapture();
        // The target is left at the last point, 5,5, and the drag then ends with no target at 0,0.
        EXPECT_EQ(Log, (std::vector<std::string>{"start", "over Accepting enter 5,5 from Source",
                                                 "over Accepting leave 5,5 from Source", "end none 0,0"}));
        ExpectRestored(before);
        Mouse(win::MouseAction::LeftUp, At(Accepting, 5, 5));
        EXPECT_EQ(Log.size(), 4u); // the release is nobody's drop
    }
}

TEST_F(DragObjectsTest, FindDragTargetTakesTheDeepestControlAndDisabledOnesOnlyWhenAsked) {
    // The form is 300 high; raising it lets the box, which spans 260 to 360, lie inside it.
    Form->SetHeight(500);
    // The box is 200 by 100, and the children below are placed in its client coordinates.
    TPanel* box = MakePanel("Box", {10, 260, 210, 360});
    auto* enabled = new TPlainGraphic(Form);
    enabled->SetName("Enabled");
    enabled->SetBounds(10, 10, 40, 40);
    enabled->SetParent(box);
    auto* disabled = new TPlainGraphic(Form);
    disabled->SetName("Disabled");
    disabled->SetBounds(60, 10, 40, 40);
    disabled->SetEnabled(false);
    disabled->SetParent(box);
    // This control is hidden and unnamed: a point on it must find the box even when disabled
    // controls are allowed.
    auto* hidden = new TPlainGraphic(Form);
    hidden->SetBounds(110, 10, 40, 40);
    hidden->SetVisible(false);
    hidden->SetParent(box);
    // A windowed child lies above a graphic one added after it.
    TPanel* over = MakePanel("Over", {150, 60, 190, 90}, box);
    // Under spans 140 to 200 by 50 to 100, so it wholly covers Over's 150 to 190 by 60 to 90.
    auto* under = new TPlainGraphic(Form);
    under->SetName("Under");
    under->SetBounds(140, 50, 60, 50);
    under->SetParent(box);
    Pump();
    // Each case gives a screen point, whether disabled controls count, and the expected control.
    // (70, 20) lands on Disabled and finds Box unless disabled controls are allowed. (160, 70)
    // lies on both Over and Under and finds Over, while (145, 55) lies only on Under. (400, 200)
    // on the form's bare face finds the form. Screen point (5, 5) lies outside the form, which
    // starts at 100,100, and finds nothing.
    struct Case {
        TPoint at;
        bool allowDisabled;
        TControl* expected;
    } cases[] = {
        {box->ClientToScreen({20, 20}), false, enabled},
        {box->ClientToScreen({70, 20}), false, box},
        {box->ClientToScreen({70, 20}), true, disabled},
        {box->ClientToScreen({120, 20}), true, box},
        {box->ClientToScreen({160, 70}), false, over},
        {box->ClientToScreen({145, 55}), false, under},
        {Form->ClientToScreen({400, 200}), false, Form},
        {{5, 5}, false, nullptr},
    };
    // On failure, the message shows which point went wrong.
    for (const Case& k : cases)
        EXPECT_EQ(FindDragTarget(k.at, k.allowDisabled), k.expected) << k.at.X << "," << k.at.Y;
}

TEST_F(DragObjectsTest, DragImagesFollowThePointerHideOnRequestAndGoWithTheDrag) {
    auto* source = MakePanel<TImagePanel>("Imaged", {10, 60, 90, 100});
    source->SetDragMode(dmAutomatic);
    // Owned by this test rather than by any component, and holding 16 by 16 images.
    auto images = std::make_unique<TDragImageList>(nullptr, 16, 16);
    TBitmap strip;
    strip.SetWidth(16);
    strip.SetHeight(16);
    // Adds one 16 by 16 image at index 0, with fuchsia as its transparent color.
    images->AddMasked(&strip, clFuchsia);
    // Index 0 exists, so the drag image is set with hotspot 3,4. Index 1 does not exist and is
    // refused.
    EXPECT_TRUE(images->SetDragImage(0, 3, 4));
    EXPECT_FALSE(images->SetDragImage(1, 0, 0));
    source->Images = images.get();
    Pump();
    // A single move from the press point onto Accepting both crosses the threshold and enters the
    // target.
    Mouse(win::MouseAction::LeftDown, At(source, 20, 20));
    Mouse(win::MouseAction::Move, At(Accepting, 5, 5));
    ASSERT_TRUE(source->Dragging());
    EXPECT_TRUE(images->GetDragging());
    EXPECT_TRUE(win::ImageList_DragShowing());
    TPoint pos;
    win::ImageList_GetDragImage(&pos, nullptr);
    // The image is placed at the pointer's screen point.
    EXPECT_EQ(pos, At(Accepting, 5, 5));
    // Hiding and showing go through the drag object while the drag is still running.
    CurrentDragObject()->HideDragImage();
    EXPECT_FALSE(win::ImageList_DragShowing());
    CurrentDragObject()->ShowDragImage();
    EXPECT_TRUE(win::ImageList_DragShowing());
    Mouse(win::MouseAction::LeftUp, At(Accepting, 5, 5));
    // The release ends the image list's drag and removes the image from the screen.
    EXPECT_FALSE(images->GetDragging());
    EXPECT_FALSE(win::ImageList_DragShowing());
}

// Fault: a handler frees the dragged control, the target, the drag object or the images in the middle of
// the drag. The drag ends quietly and gives back cursor, capture and image on every path.
TEST_F(DragObjectsTest, AHandlerMayFreeWhatTheDragHoldsAndTheDragEndsQuietly) {
    // Names what a handler frees, in OnDragOver or in OnDragDrop. Images are freed only in
    // OnDragOver.
    enum What { FreeSource, FreeTarget, FreeObject, FreeImages };
    struct Case {
        const char* name;
        What what;
        bool inDrop; // in OnDragDrop, else in OnDragOver
    } cases[] = {
        {"source in OnDragOver", FreeSource, false}, {"target in OnDragOver", FreeTarget, false},
        {"object in OnDragOver", FreeObject, false}, {"images in OnDragOver", FreeImages, false},
        {"source in OnDragDrop", FreeSource, true},  {"target in OnDragDrop", FreeTarget, true},
        {"object in OnDragDrop", FreeObject, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Log.clear();
        // Made anew each round under the same name; the end of the round frees whatever the case
        // left.
        auto* source = MakePanel<TImagePanel>("Dragged", {10, 60, 90, 100});
        source->SetDragMode(dmAutomatic);
        // Owned by the form, so the form still frees it if the round's cleanup misses it.
        auto* images = new TDragImageList(Form, 16, 16);
        TBitmap strip;
        strip.SetWidth(16);
        strip.SetHeight(16);
        images->AddMasked(&strip, clFuchsia);
        source->Images = images;
        TPanel* target = MakePanel("Target", {320, 10, 420, 110});
        // Holds the test's drag object only in the FreeObject case. OnStartDrag hands the library
        // a plain pointer, and resetting this deletes the object in the middle of the drag.
        std::unique_ptr<TRecordingDragObject> own;
        if (k.what == FreeObject) {
            own = std::make_unique<TRecordingDragObject>();
            own->Log = &Log;
            source->OnStartDrag = [&](TObject*, TDragObject*& object) { object = own.get(); };
        }
        source->OnEndDrag = [this](TObject*, TObject* t, int32_t, int32_t) { Log.push_back("end " + Name(t)); };
        // Each branch nulls the pointer it freed, so the cleanup at the end of the round skips it
        // and nothing is freed twice.
        auto free = [&] {
            switch (k.what) {
            case FreeSource:
                if (source)
                    source->Free();
                source = nullptr;
                break;
            case FreeTarget:
                if (target)
                    target->Free();
                target = nullptr;
                break;
            case FreeObject:
                own.reset();
                break;
            case FreeImages:
                if (images)
                    images->Free();
                images = nullptr;
                break;
            }
        };
        // Accepts on every call; with inDrop false, the first visit already frees.
        target->OnDragOver = [&](TObject*, TObject*, int32_t, int32_t, TDragState, bool& accept) {
            accept = true;
            if (!k.inDrop)
                free();
        };
        target->OnDragDrop = [&](TObject*, TObject*, int32_t, int32_t) {
            Log.push_back("drop");
            if (k.inDrop)
                free();
        };
        Pump();
        Mouse(win::MouseAction::LeftDown, At(source, 20, 20));
        win::HCURSOR before = win::GetCursor();
        // Taken before the drag starts, since the target may be freed while it runs.
        TPoint onTarget = At(target, 10, 10);
        Mouse(win::MouseAction::Move, At(source, 40, 20));
        Mouse(win::MouseAction::Move, onTarget);
        // A second move after the first visit runs the handlers again with the freed part already
        // gone.
        Mouse(win::MouseAction::Move, {onTarget.X + 2, onTarget.Y});
        Mouse(win::MouseAction::LeftUp, {onTarget.X + 2, onTarget.Y});
        EXPECT_EQ(CurrentDragObject(), nullptr);
        EXPECT_EQ(win::GetCapture(), nullptr);
        EXPECT_FALSE(win::ImageList_DragShowing());
        EXPECT_EQ(win::GetCursor(), before);
        if (k.what == FreeImages) { // the drag itself goes on without its images
            // There is no "start" here, because this source logs nothing in OnStartDrag.
            EXPECT_EQ(Log, (std::vector<std::string>{"drop", "end Target"}));
        }
        if (k.what == FreeTarget && k.inDrop) {
            // A target freed in its own OnDragDrop leaves OnEndDrag with no target.
            EXPECT_EQ(Log, (std::vector<std::string>{"drop", "end none"}));
        }
        // Frees whatever is left, so the next round can reuse the names.
        if (source)
            source->Free();
        if (target)
            target->Free();
        if (images)
            images->Free();
    }
}

TEST_F(DragObjectsTest, ADockDragDocksIntoASiteFloatsOutsideOneAndAsksTheSiteItLeaves) {
    // A dock site takes controls dragged with dkDock.
    TPanel* site = MakePanel("Site", {320, 10, 480, 250});
    site->SetDockSite(true);
    TPanel* tool = MakePanel("Tool", {10, 150, 110, 210});
    // With dkDock, the automatic drag is a dock drag, so OnStartDock and OnEndDock run instead of
    // the plain drag events.
    tool->SetDragKind(dkDock);
    tool->SetDragMode(dmAutomatic);
    tool->OnStartDock = [this](TObject*, TDragDockObject*&) { Log.push_back("startdock"); };
    tool->OnEndDock = [this](TObject*, TObject* target, int32_t, int32_t) { Log.push_back("enddock " + Name(target)); };
    TRect seen;
    // Logs each visit, keeps the last dock rectangle offered and always accepts.
    site->OnDockOver = [&](TObject*, TDragDockObject* source, int32_t x, int32_t y, TDragState state, bool& accept) {
        static const char* states[] = {"enter", "leave", "move"};
        Log.push_back(std::string("dockover ") + states[state] + " " + std::to_string(x) + "," + std::to_string(y));
        seen = source->GetDockRect();
        accept = true;
    };
    site->OnDockDrop = [this](TObject*, TDragDockObject*, int32_t, int32_t) { Log.push_back("dockdrop"); };
    // Starts false, so OnUnDock refuses the first drag out of the site.
    bool allowUndock = false;
    site->OnUnDock = [&](TObject*, TControl* client, TWinControl* newTarget, bool& allow) {
        Log.push_back("undock " + Name(client) + " to " + Name(newTarget));
        allow = allowUndock;
    };
    Pump();

    Mouse(win::MouseAction::LeftDown, At(tool, 10, 10));
    Mouse(win::MouseAction::Move, At(tool, 30, 10));
    // The 20-pixel move starts the dock drag.
    EXPECT_EQ(Log, std::vector<std::string>{"startdock"});
    Mouse(win::MouseAction::Move, At(site, 50, 60));
    // The dock rectangle is the site's client area, on the screen.
    TPoint siteOrigin = site->ClientToScreen({0, 0});
    EXPECT_EQ(seen, (TRect{siteOrigin.X, siteOrigin.Y, siteOrigin.X + site->GetClientWidth(),
                           siteOrigin.Y + site->GetClientHeight()}));
    Mouse(win::MouseAction::LeftUp, At(site, 50, 60));
    EXPECT_EQ(tool->GetHostDockSite(), site);
    EXPECT_EQ(tool->GetParent(), site);
    // OnEndDock runs before OnDockDrop, and the release adds a move at 50,60 just as it does in
    // plain drags.
    EXPECT_EQ(Log, (std::vector<std::string>{"startdock", "dockover enter 50,60", "dockover move 50,60",
                                             "enddock Site", "dockdrop"}));

    // Out of the site onto the form's face: the site keeps it while OnUnDock refuses...
    Log.clear();
    // The grab point is now where the tool sits inside the site.
    TPoint grab = At(tool, 10, 10);
    TPoint outside = Form->ClientToScreen({100, 200});
    // The leave is given in the site's client coordinates. The outside point is form point 100,200
    // and the site starts at 320,10, so the leave is at 100 - 320 = -220 and 200 - 10 = 190. The
    // undock names no new target, since nothing accepts over the form's face.
    const std::vector<std::string> leaving{"startdock", "dockover enter 40,160", "dockover leave -220,190",
                                           "undock Tool to none", "enddock none"};
    Mouse(win::MouseAction::LeftDown, grab);
    Mouse(win::MouseAction::Move, {grab.X + 20, grab.Y});
    Mouse(win::MouseAction::Move, outside);
    Mouse(win::MouseAction::LeftUp, outside);
    // OnUnDock refused, so the tool stays docked in the site.
    EXPECT_EQ(tool->GetHostDockSite(), site);
    EXPECT_EQ(Log, leaving);

    // ... and lets it float once it allows: the control's size where it was held.
    Log.clear();
    allowUndock = true;
    // The tool's size before the drag, which the floating tool keeps.
    TRect held = tool->GetBoundsRect();
    grab = At(tool, 10, 10);
    Mouse(win::MouseAction::LeftDown, grab);
    Mouse(win::MouseAction::Move, {grab.X + 20, grab.Y});
    Mouse(win::MouseAction::Move, outside);
    Mouse(win::MouseAction::LeftUp, outside);
    EXPECT_EQ(tool->GetHostDockSite(), nullptr);
    EXPECT_EQ(tool->GetParent(), nullptr);
    // The floating tool's corner sits 10,10 up and to the left of the release point, the offset at
    // which it was grabbed, and it keeps its old width and height.
    EXPECT_EQ(tool->GetBoundsRect(),
              (TRect{outside.X - 10, outside.Y - 10, outside.X - 10 + held.Width(), outside.Y - 10 + held.Height()}));
    // OnUnDock is asked in the same way as before; only its answer changed.
    EXPECT_EQ(Log, leaving);
    EXPECT_EQ(win::GetCapture(), nullptr);
}

TEST_F(DragObjectsTest, OverADockedControlTheDockRectangleIsTheHalfTowardsThePointerAndTheDockManagerPlacesIt) {
    TPanel* site = MakePanel("Site", {320, 10, 480, 250});
    site->SetDockSite(true);
    site->SetUseDockManager(true); // not aligned to a side: zones one above the other, grabbers on top
    // First and Second start as plain panels and are turned into dock clients below.
    TPanel* first = MakePanel("First", {10, 150, 110, 210});
    TPanel* second = MakePanel("Second", {120, 150, 190, 210});
    for (TPanel* p : {first, second}) {
        p->SetDragKind(dkDock);
        p->SetDragMode(dmAutomatic);
    }
    // Docks First in code, so the site already holds one zone before the drag.
    ASSERT_TRUE(first->ManualDock(site));
    TRect zone = first->GetBoundsRect(); // the whole site below the grabber
    TRect seen;
    // Over First, the dragged control is to go on First's top side.
    site->OnDockOver = [&](TObject*, TDragDockObject* source, int32_t, int32_t, TDragState, bool& accept) {
        seen = source->GetDockRect();
        EXPECT_EQ(source->GetDropOnControl(), first);
        EXPECT_EQ(source->GetDropAlign(), alTop);
        accept = true;
    };
    Pump();
    Mouse(win::MouseAction::LeftDown, At(second, 10, 10));
    Mouse(win::MouseAction::Move, At(second, 30, 10));
    // Ten pixels below the zone's top, so the point lies in the zone's upper half.
    TPoint upper = site->ClientToScreen({zone.Left + 20, zone.Top + 10});
    Mouse(win::MouseAction::Move, upper);
    TPoint tl = site->ClientToScreen({zone.Left, zone.Top});
    // The offered rectangle is the upper half of the zone on the screen: the same left, top and
    // width, with half the height, rounded down by integer division.
    EXPECT_EQ(seen, (TRect{tl.X, tl.Y, tl.X + zone.Width(), tl.Y + zone.Height() / 2}));
    Mouse(win::MouseAction::LeftUp, upper);
    EXPECT_EQ(second->GetHostDockSite(), site);
    // Both clients now share the site.
    EXPECT_EQ(site->GetDockClientCount(), 2);
    EXPECT_LT(second->GetTop(), first->GetTop()); // inserted before the control it was dropped on
}

} // namespace
