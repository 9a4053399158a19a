#include "platform/backend/qt/QtPlaceKeeper.h"

#include <utility>

namespace qtbackend {

using win::TRect;

QtPlaceKeeper::Step QtPlaceKeeper::ProgramHolds(const TRect& r) {
    if (std::exchange(FProgram, r) == r)
        return {};
    if (FWant ? r == *FWant : r == FShown)
        return {};
    if (FRefused && r == *FRefused)
        return {};
    FWant = r;
    FAsks = 0;
    return {r, std::nullopt};
}

QtPlaceKeeper::Step QtPlaceKeeper::DesktopShows(const TRect& r, bool managed, const TRect& program) {
    if (r != FShown)
        FRefused.reset();
    FShown = r;
    if (FWant) {
        // Anything but the rectangle asked for is the manager's doing, and so is a window it has yet to show
        // (it may still place it as it maps it): Quiet decides what to do about it.
        if (r == *FWant && managed)
            Agree();
        return {};
    }
    if (r == program)
        return {};
    return {std::nullopt, r};
}

QtPlaceKeeper::Step QtPlaceKeeper::Quiet(const TRect& truth, bool managed, const TRect& program) {
    if (truth != FShown)
        FRefused.reset();
    FShown = truth;
    if (!FWant)
        return truth == program ? Step{} : Step{std::nullopt, truth};
    // A window no manager has shown yet is where the program made it, and no answer: the manager may still
    // place it elsewhere as it maps it.
    if (!managed)
        return {};
    if (truth == *FWant) {
        Agree();
        return {};
    }
    if (FAsks < MaxAsks) {
        ++FAsks;
        return {*FWant, std::nullopt};
    }
    FRefused = FWant;
    Agree();
    return truth == program ? Step{} : Step{std::nullopt, truth};
}

void QtPlaceKeeper::DesktopTakesOver() {
    Agree();
    FRefused.reset();
}

} // namespace qtbackend
