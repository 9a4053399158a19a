// One top-level window's rectangle (its client area on the screen) as the program and the desktop each hold
// it, and what to do while the two differ. The program's rectangle is the window system's; the desktop's is
// what the X server shows.
//
// A window manager answers in its own order and time: it places a new window as it maps it, reports a size
// asked for earlier after the program has asked for another, drops a request it took before it managed the
// window, or changes one (to keep the frame on the screen). None of that is the user's act, and no report is
// taken for one by the order it came in. The rule is one: until the desktop has shown the window at the
// rectangle the program asked for last, any other rectangle it shows is the manager's. Once the desktop has
// been quiet for a while the program asks again, a few times at most, and then takes the desktop's rectangle
// as the window's. After that, a rectangle the desktop shows is the user's act (or the manager's, when it
// maximises the window), and the window system follows it. Whichever way it ends, the program and the
// desktop hold one rectangle.
#pragma once

#include "platform/win/WinTypes.h"

#include <optional>

namespace qtbackend {

class QtPlaceKeeper {
public:
    // What to do next; either may be missing.
    struct Step {
        // Ask the desktop for this rectangle.
        std::optional<win::TRect> Ask;
        // The window system takes this rectangle as the window's (the desktop shows it).
        std::optional<win::TRect> Follow;
        bool operator==(const Step&) const = default;
    };
    // How many times the program asks again for one rectangle before it takes the desktop's.
    static constexpr int MaxAsks = 3;
    // How long the desktop is to be quiet, after its last report or the program's last request, before the
    // two are compared (Quiet); doubled after each time the program asked again.
    static constexpr int QuietMs = 150;

    // The window is made on the display at `made`, the program's rectangle, which the desktop is yet to show
    // (a window manager places it as it maps it).
    explicit QtPlaceKeeper(const win::TRect& made) : FWant(made), FShown(made), FProgram(made) {}

    // The program holds r now (it moved or sized the window, restored it, or took the desktop's rectangle).
    // The desktop is asked for it when the program changed its rectangle, unless it was asked for it already,
    // or shows it and was asked for nothing else. The window system's word that the rectangle is unchanged
    // asks for nothing: the desktop may have changed it meanwhile (the user), which the window system is yet
    // to follow. A rectangle the program gave up asking for is not asked for again until the desktop shows
    // another one.
    Step ProgramHolds(const win::TRect& r);

    // The desktop reports that it shows r (a batch of moves and resizes, taken together; `managed` as for
    // Quiet); the program holds `program`.
    Step DesktopShows(const win::TRect& r, bool managed, const win::TRect& program);

    // The desktop has been quiet for QuietFor() milliseconds: `truth` is where it shows the window now,
    // `managed` whether the window manager has shown it yet (a manager that has not mapped the window has
    // answered nothing, not even where it has the window made at the program's rectangle, and is waited for),
    // and the program holds `program`.
    Step Quiet(const win::TRect& truth, bool managed, const win::TRect& program);

    // The window system maximised or minimised the window: the rectangle the program holds next (its own
    // again, on a restore) is a change.
    void ProgramSetsAside() { FProgram.reset(); }

    // The desktop took the window's rectangle into its own hands (it maximised or minimised the window):
    // the program's last request is none to insist on.
    void DesktopTakesOver();

    // The quiet time before the next comparison.
    int QuietFor() const { return QuietMs << FAsks; }
    // Whether the desktop has shown the rectangle the program asked for last.
    bool Agreed() const { return !FWant.has_value(); }
    // The rectangle the desktop showed last, as far as the program knows.
    const win::TRect& Shown() const { return FShown; }
    // The rectangle the window is to have: the one asked for, else the one shown.
    const win::TRect& Target() const { return FWant ? *FWant : FShown; }

private:
    void Agree() {
        FWant.reset();
        FAsks = 0;
    }

    std::optional<win::TRect> FWant;
    int FAsks = 0;
    win::TRect FShown;
    // The rectangle the program held last (none while maximised or minimised).
    std::optional<win::TRect> FProgram;
    // The rectangle given up on, while the desktop still shows what it showed then.
    std::optional<win::TRect> FRefused;
};

} // namespace qtbackend
