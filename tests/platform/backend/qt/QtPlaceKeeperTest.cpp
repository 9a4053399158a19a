// The rule by which the program and the desktop come to hold one rectangle for a window, fed the orders in
// which window managers were seen to report (each of which once left the two apart, or took the manager's
// doing for the user's).
#include "platform/backend/qt/QtPlaceKeeper.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

using qtbackend::QtPlaceKeeper;
using win::TRect;

namespace win {
void PrintTo(const TRect& r, std::ostream* os) {
    *os << r.Left << "," << r.Top << " " << r.Width() << "x" << r.Height();
}
} // namespace win

namespace {

constexpr TRect Made{0, 0, 784, 520};         // the main window at its layout's size, shown at 0,0
constexpr TRect Stored{700, 520, 1260, 980};  // put back where it was closed, near the right and bottom edges
constexpr TRect Placed{1, 20, 785, 540};      // fluxbox's place for a window shown at 0,0
constexpr TRect Lower{700, 535, 1260, 995};   // jwm's answer to the stored place: 15 pixels lower
constexpr TRect Users{300, 200, 1000, 700};   // where the user then moves and sizes it
constexpr TRect TooSmall{300, 200, 900, 620}; // a size below the window's least (600 x 441)
constexpr TRect Least{300, 200, 900, 641};
constexpr TRect Tall{700, 20, 1260, 1000}; // the user's size spanning the work area down
constexpr TRect Zoomed{0, 20, 1280, 1000}; // maximised

// One thing that happens: the program holds a rectangle, or maximises the window (Aside), the desktop reports
// one, or it has been quiet and the X server is asked (Managed: whether the window manager has shown the
// window by then). Ask and Follow
// are the steps expected; Held, that the window system does not follow yet (a size spanning the work area
// waits until the desktop is quiet).
struct Event {
    enum Kind { Program, Aside, Shows, Quiet } What;
    TRect R;
    bool Managed = true;
    std::optional<TRect> Ask = std::nullopt;
    std::optional<TRect> Follow = std::nullopt;
    bool Held = false;
};

struct Case {
    const char* What;
    std::vector<Event> Events;
    // What the program holds at the end; the desktop shows it.
    TRect Ends;
};

TEST(QtPlaceKeeper, TheProgramAndTheDesktopEndWithOneRectangle) {
    using E = Event;
    const Case cases[] = {
        {"fluxbox places the window, then carries out the program's request",
         {{E::Program, Stored, true, Stored}, {E::Shows, Placed}, {E::Shows, Stored}, {E::Quiet, Stored}},
         Stored},
        {"a busy manager reports the first place and size after the request",
         {{E::Program, Stored, true, Stored},
          {E::Shows, Made},
          {E::Quiet, Made, true, Stored},
          {E::Shows, Stored}},
         Stored},
        // Qt tells the window the size it asked for as it first shows it, and fluxbox configures the window
        // it has not taken on yet as asked, then places it as it maps it: neither is the desktop's answer.
        {"the place asked for, before the manager shows the window, is no answer yet",
         {{E::Program, Stored, true, Stored},
          {E::Shows, Stored, false},
          {E::Shows, Placed},
          {E::Quiet, Placed, true, Stored},
          {E::Shows, Stored}},
         Stored},
        {"fluxbox drops the request it took before it managed the window: asked again",
         {{E::Program, Stored, true, Stored},
          {E::Shows, Placed},
          {E::Quiet, Placed, true, Stored},
          {E::Quiet, Placed, true, Stored},
          {E::Shows, Stored},
          {E::Quiet, Stored}},
         Stored},
        {"a manager stopped before it mapped the window is waited for, however long",
         {{E::Program, Stored, true, Stored},
          {E::Quiet, Made, false},
          {E::Quiet, Made, false},
          {E::Quiet, Made, false},
          {E::Quiet, Made, false},
          {E::Quiet, Made, false},
          {E::Shows, Stored}},
         Stored},
        {"a window not shown yet is no answer, though the server has it where the program asked",
         {{E::Program, Stored, true, Stored},
          {E::Quiet, Stored, false},
          {E::Shows, Placed},
          {E::Quiet, Placed, true, Stored},
          {E::Shows, Stored}},
         Stored},
        {"jwm shows every request 15 pixels lower: asked three times, then its place is taken",
         {{E::Program, Stored, true, Stored},
          {E::Shows, Lower},
          {E::Quiet, Lower, true, Stored},
          {E::Quiet, Lower, true, Stored},
          {E::Quiet, Lower, true, Stored},
          {E::Quiet, Lower, true, std::nullopt, Lower},
          {E::Program, Lower},
          {E::Quiet, Lower}},
         Lower},
        {"a window the program did not move on is asked for again where the manager placed it elsewhere",
         {{E::Shows, Placed}, {E::Quiet, Placed, true, Made}, {E::Quiet, Made}},
         Made},
        {"once the desktop showed the program's rectangle, the user's move and size are followed",
         {{E::Program, Stored, true, Stored},
          {E::Shows, Stored},
          {E::Shows, Users, true, std::nullopt, Users},
          {E::Program, Users},
          {E::Quiet, Users}},
         Users},
        {"a request the manager carries out after the user's move shows: the window follows",
         {{E::Program, Stored, true, Stored},
          {E::Shows, Stored},
          {E::Shows, Users, true, std::nullopt, Users},
          {E::Program, Users},
          {E::Quiet, Stored, true, std::nullopt, Stored},
          {E::Program, Stored}},
         Stored},
        // The window system says again that the program's rectangle is what it was (a dialog opened over the
        // window) while the desktop's new size waits: no request of the program's, which would undo the
        // user's size.
        {"the program's rectangle unchanged while the window system waits to follow the user's size",
         {{E::Program, Stored, true, Stored},
          {E::Shows, Stored},
          {E::Shows, Tall, true, std::nullopt, Tall, true},
          {E::Program, Stored},
          {E::Quiet, Tall, true, std::nullopt, Tall},
          {E::Program, Tall}},
         Tall},
        // Restored, the window system puts back the rectangle it had before the maximise: the desktop is
        // asked for it, whatever it restores the window to itself.
        {"the window system maximises and restores the window",
         {{E::Program, Stored, true, Stored},
          {E::Shows, Stored},
          {E::Aside, Zoomed},
          {E::Shows, Zoomed},
          {E::Program, Stored, true, Stored},
          {E::Shows, Placed},
          {E::Quiet, Stored}},
         Stored},
        // Without its least size, a manager lets the user drag the window smaller than the window system
        // keeps it; the program asks for its own size, and after three times stops asking rather than
        // answering the desktop for ever.
        {"a size the program refuses and the manager keeps: asked three times, then left",
         {{E::Program, Stored, true, Stored},
          {E::Shows, Stored},
          {E::Shows, TooSmall, true, std::nullopt, TooSmall},
          {E::Program, Least, true, Least},
          {E::Quiet, TooSmall, true, Least},
          {E::Quiet, TooSmall, true, Least},
          {E::Quiet, TooSmall, true, Least},
          {E::Quiet, TooSmall, true, std::nullopt, TooSmall},
          {E::Program, Least},
          {E::Shows, Users, true, std::nullopt, Users},
          {E::Program, Users}},
         Users},
        // The program maximises and restores the window before the desktop shows anything of it: its
        // rectangle is the one given up on, and the desktop still shows the size it kept then. Asked again,
        // the manager would refuse it three times more.
        {"the rectangle given up on, held again after a maximise, is not asked for again",
         {{E::Program, Stored, true, Stored},
          {E::Shows, Stored},
          {E::Shows, TooSmall, true, std::nullopt, TooSmall},
          {E::Program, Least, true, Least},
          {E::Quiet, TooSmall, true, Least},
          {E::Quiet, TooSmall, true, Least},
          {E::Quiet, TooSmall, true, Least},
          {E::Quiet, TooSmall, true, std::nullopt, TooSmall},
          {E::Program, Least},
          {E::Aside, Zoomed},
          {E::Program, Least},
          {E::Quiet, TooSmall, true, std::nullopt, TooSmall},
          {E::Program, Least},
          {E::Shows, Users, true, std::nullopt, Users},
          {E::Program, Users}},
         Users},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QtPlaceKeeper keeper(Made);
        TRect program = Made;
        int i = 0;
        for (const Event& e : c.Events) {
            SCOPED_TRACE(testing::Message() << "event " << i++);
            QtPlaceKeeper::Step step;
            switch (e.What) {
            case Event::Program:
                program = e.R;
                step = keeper.ProgramHolds(e.R);
                break;
            case Event::Aside:
                program = e.R;
                keeper.ProgramSetsAside();
                break;
            case Event::Shows:
                step = keeper.DesktopShows(e.R, e.Managed, program);
                break;
            case Event::Quiet:
                step = keeper.Quiet(e.R, e.Managed, program);
                break;
            }
            EXPECT_EQ(step.Ask, e.Ask);
            EXPECT_EQ(step.Follow, e.Follow);
            if (step.Follow && !e.Held)
                program = *step.Follow;
        }
        EXPECT_TRUE(keeper.Agreed());
        EXPECT_EQ(program, c.Ends);
        EXPECT_EQ(keeper.Shown(), c.Ends);
    }
}

// Each time the program asks again it waits twice as long for the desktop to be quiet; once agreed, the
// quiet time is the first again.
TEST(QtPlaceKeeper, TheQuietTimeGrowsWithEachAsk) {
    QtPlaceKeeper keeper(Made);
    keeper.ProgramHolds(Stored);
    std::vector<int> waits{keeper.QuietFor()};
    for (int i = 0; i < QtPlaceKeeper::MaxAsks; ++i) {
        ASSERT_EQ(keeper.Quiet(Placed, true, Stored).Ask, Stored);
        waits.push_back(keeper.QuietFor());
    }
    EXPECT_EQ(waits, (std::vector<int>{150, 300, 600, 1200}));
    keeper.DesktopShows(Stored, true, Stored);
    EXPECT_TRUE(keeper.Agreed());
    EXPECT_EQ(keeper.QuietFor(), 150);
}

// The desktop maximises or minimises the window: the program's last request is none to insist on.
TEST(QtPlaceKeeper, TheDesktopsStateEndsTheRequest) {
    QtPlaceKeeper keeper(Made);
    keeper.ProgramHolds(Stored);
    keeper.DesktopTakesOver();
    EXPECT_TRUE(keeper.Agreed());
    const TRect full{0, 19, 1280, 1001};
    EXPECT_EQ(keeper.DesktopShows(full, true, Stored).Follow, full);
}

} // namespace
