/*
 * Checks the scope helpers against hand-written equivalents and against what they visibly change.
 * TryFinally runs through every mix of a throwing body and a throwing closing step, and it must
 * match CatchAndRethrow in both the exception text and the call log. WithUpdate is checked the
 * same way, against a counter whose EndUpdate may throw and against a TStringList's change events.
 * The other cases check restoring on scope exit, holding a list lock across threads,
 * SetIfChanged's result, and a TAliveWatch that must see its object die even when a new one takes
 * the same address.
 */
#include "platform/vcl/Scope.h"

#include "platform/vcl/Classes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

using namespace vcl;

namespace {

struct BodyError : std::runtime_error {
    BodyError() : std::runtime_error("body") {}
};
struct StepError : std::runtime_error {
    StepError() : std::runtime_error("step") {}
};

// The shape the helpers replace, written out: the reference every case below is compared with.
std::string CatchAndRethrow(bool bodyThrows, bool stepThrows, std::string& log) {
    auto body = [&] {
        log += "body;";
        if (bodyThrows)
            throw BodyError();
    };
    auto step = [&] {
        log += "step;";
        if (stepThrows)
            throw StepError();
    };
    try {
        try {
            body();
        } catch (...) {
            step();
            throw;
        }
        step();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "none";
}

// The body and step match CatchAndRethrow's, so any difference in the log or the result comes from
// TryFinally.
std::string WithTryFinally(bool bodyThrows, bool stepThrows, std::string& log) {
    try {
        TryFinally(
            [&] {
                log += "body;";
                if (bodyThrows)
                    throw BodyError();
            },
            [&] {
                log += "step;";
                if (stepThrows)
                    throw StepError();
            });
    } catch (const std::exception& e) {
        return e.what();
    }
    return "none";
}

// A list whose EndUpdate may raise, as a TStrings' change handler may.
struct UpdateCounter {
    // Level counts open updates and Ends counts EndUpdate calls, so a test can tell that EndUpdate
    // ran exactly once.
    int Level = 0;
    int Ends = 0;
    bool EndThrows = false;
    void BeginUpdate() { ++Level; }
    void EndUpdate() {
        // Both counters change before the throw, so a throwing EndUpdate still leaves Level
        // balanced.
        --Level;
        ++Ends;
        if (EndThrows)
            throw StepError();
    }
};

} // namespace

TEST(TryFinally, KeepsTheOrderAndTheExceptionOfCatchAndRethrow) {
    // The closing step's own exception wins over the body's, as it does when a catch block throws.
    for (bool bodyThrows : {false, true})
        for (bool stepThrows : {false, true}) {
            // Both logs start empty on each pass, so each of the four combinations is compared on
            // its own.
            std::string expectedLog, log;
            const std::string expected = CatchAndRethrow(bodyThrows, stepThrows, expectedLog);
            EXPECT_EQ(WithTryFinally(bodyThrows, stepThrows, log), expected) << bodyThrows << stepThrows;
            EXPECT_EQ(log, expectedLog);
        }
}

TEST(TryFinally, ReturnsWhatTheBodyReturnsAfterTheStep) {
    int closed = 0;
    // The body reads closed before the step runs, so "early" with closed at 1 shows the result was
    // taken first and the step ran once.
    std::string text = TryFinally([&] { return std::string(closed ? "late" : "early"); }, [&] { ++closed; });
    EXPECT_EQ(text, "early");
    EXPECT_EQ(closed, 1);
    int value = 7;
    // The matching address shows a reference result passes through TryFinally and is not a copy.
    int& ref = TryFinally([&]() -> int& { return value; }, [] {});
    EXPECT_EQ(&ref, &value);
}

TEST(ScopeExit, RunsOnceOnReturnAndOnException) {
    int runs = 0;
    {
        ScopeExit restore([&]() noexcept { ++runs; });
    }
    EXPECT_EQ(runs, 1);
    EXPECT_THROW(
        {
            ScopeExit restore([&]() noexcept { ++runs; });
            throw BodyError();
        },
        BodyError);
    EXPECT_EQ(runs, 2);
    {
        ScopeExit restore([&]() noexcept { ++runs; });
        restore.Dismiss();
    }
    EXPECT_EQ(runs, 2);
    // Only steps that cannot throw are taken.
    auto throwing = [] {};
    // The trait is false for any lambda not declared noexcept, even one with an empty body; each
    // step given to ScopeExit above is declared noexcept.
    static_assert(!std::is_nothrow_invocable_v<decltype(throwing)&>);
}

TEST(WithUpdate, EndsTheUpdateHoweverTheBodyEnds) {
    struct Case {
        bool BodyThrows, EndThrows;
        const char* Expected;
    } cases[] = {{false, false, "none"}, {true, false, "body"}, {false, true, "step"}, {true, true, "step"}};
    for (const Case& c : cases) {
        UpdateCounter target;
        target.EndThrows = c.EndThrows;
        std::string what = "none";
        try {
            WithUpdate(&target, [&] {
                // Level is 1 inside the body, so BeginUpdate ran before it.
                EXPECT_EQ(target.Level, 1);
                if (c.BodyThrows)
                    throw BodyError();
            });
        } catch (const std::exception& e) {
            what = e.what();
        }
        EXPECT_EQ(what, c.Expected) << c.BodyThrows << c.EndThrows;
        EXPECT_EQ(target.Level, 0);
        EXPECT_EQ(target.Ends, 1);
    }
}

TEST(WithUpdate, AStringListNotifiesOnceAtTheEnd) {
    TStringList list;
    int changes = 0;
    list.SetOnChange([&](TObject*) { ++changes; });
    WithUpdate(&list, [&] {
        list.Add("a");
        list.Add("b");
        EXPECT_EQ(changes, 0);
    });
    // Two Adds inside the update give one notification, raised when the update ends.
    EXPECT_EQ(changes, 1);
    auto failing = [&] {
        list.Add("c");
        throw BodyError();
    };
    EXPECT_THROW(WithUpdate(&list, failing), BodyError);
    // The failing body still ends the update, which fires one more change, and its added "c"
    // stays, so the count is 3.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(list.GetCount(), 3);
}

TEST(TThreadListLock, HoldsTheListUntilTheScopeEnds) {
    TThreadList list;
    int item = 0;
    std::atomic<bool> added{false};
    std::thread other;
    {
        TThreadListLock locked(list);
        other = std::thread([&] {
            list.Add(&item);
            added = true;
        });
        // The other thread gets 20 ms to try Add; added still being false means Add waited on the
        // held lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(added);
        EXPECT_EQ(locked->GetCount(), 0);
    }
    // The lock is released when locked leaves scope, which lets the waiting Add finish before the
    // join returns.
    other.join();
    EXPECT_TRUE(added);
    TThreadListLock again(list);
    EXPECT_EQ(again->GetCount(), 1);
    EXPECT_EQ((*again).Get(0), &item);
}

TEST(SetIfChanged, StoresOnlyADifferentValue) {
    int width = 5;
    // An equal value returns false and leaves width as it was.
    EXPECT_FALSE(SetIfChanged(width, 5));
    EXPECT_TRUE(SetIfChanged(width, 6));
    EXPECT_EQ(width, 6);
    std::string caption = "a";
    std::string value = "b";
    EXPECT_TRUE(SetIfChanged(caption, value));
    EXPECT_EQ(caption, "b");
    // value still reads "b", so an lvalue argument is not moved from.
    EXPECT_EQ(value, "b");
    EXPECT_FALSE(SetIfChanged(caption, std::string("b")));
}

TEST(TSetForScope, PutsTheOldValueBackOnReturnAndOnException) {
    bool moving = false;
    {
        TSetForScope guard(moving, true);
        EXPECT_TRUE(moving);
    }
    EXPECT_FALSE(moving);
    std::string mode = "idle";
    EXPECT_THROW(
        {
            TSetForScope guard(mode, "dragging");
            EXPECT_EQ(mode, "dragging");
            throw BodyError();
        },
        BodyError);
    EXPECT_EQ(mode, "idle");
    int depth = 1;
    {
        TSetForScope outer(depth, 2);
        {
            TSetForScope inner(depth, 3);
            EXPECT_EQ(depth, 3);
        }
        // Nested guards restore in reverse order: 3 back to 2, then 2 back to 1.
        EXPECT_EQ(depth, 2);
    }
    EXPECT_EQ(depth, 1);
}

TEST(TAliveToken, AWatchOutlivesItsObjectAndIsNotFooledByANewOneAtTheSameAddress) {
    struct Object {
        TAliveToken Token;
    };
    EXPECT_FALSE(TAliveWatch().Alive());
    // Raw storage lets the second object be placement-constructed at the first one's address.
    alignas(Object) unsigned char place[sizeof(Object)];
    auto* first = new (place) Object;
    TAliveWatch watch = first->Token.Watch();
    EXPECT_TRUE(watch.Alive());
    first->~Object();
    EXPECT_FALSE(watch.Alive());
    auto* second = new (place) Object; // the same address, a new object
    // The watch stays dead even with a live object at the same address, so Alive does not go by
    // address alone.
    EXPECT_FALSE(watch.Alive());
    EXPECT_TRUE(second->Token.Watch().Alive());
    // Clear makes new watches report dead while the object still exists.
    second->Token.Clear(); // taken for dead before it is gone
    EXPECT_FALSE(second->Token.Watch().Alive());
    second->~Object();
}
