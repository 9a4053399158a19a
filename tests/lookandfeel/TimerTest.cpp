// The light timer: when it runs, the period it keeps across changes, and ticks that find their timer gone.
#include "LookAndFeelTestSupport.h"

#include "lookandfeel/lkControls.h"
#include "platform/win/user/Messages.h"

using namespace lookandfeel;

namespace {

class TimerTest : public lftest::LookAndFeelFixture {
protected:
    void SetUp() override { StartWith(nullptr); }
    // Moves the clock on in steps of 10 ms, dispatching after each, and answers the times of the ticks.
    std::vector<uint64_t> Run(uint64_t ms) {
        Ticks.clear();
        for (uint64_t t = 0; t < ms; t += 10) {
            FClock.Advance(10);
            lftest::DrainMessages();
        }
        return Ticks;
    }
    vcl::TNotifyEvent Recorder() {
        return [this](vcl::TObject*) { Ticks.push_back(FClock.Now()); };
    }
    std::vector<uint64_t> Ticks;
};

TEST_F(TimerTest, RunsOnlyWithAHandlerAndStartsItsPeriodAtEachChange) {
    TlkTimer timer(nullptr);
    EXPECT_TRUE(timer.GetEnabled());
    EXPECT_EQ(timer.GetInterval(), 1000u);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(LookAndFeelTimerWindow(), nullptr); // nothing asked for a window timer yet
    EXPECT_TRUE(Run(2000).empty());

    const uint64_t start = FClock.Now();
    timer.SetOnTimer(Recorder());
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(Run(2000), (std::vector<uint64_t>{start + 1000, start + 2000}));

    // 0 keeps the period and does not restart it: the next tick comes 1000 ms after the last.
    Run(500);
    timer.SetInterval(0);
    EXPECT_EQ(timer.GetInterval(), 1000u);
    EXPECT_EQ(Run(500), (std::vector<uint64_t>{start + 3000}));

    // Disabled nothing ticks; enabled again the period counts from the enabling.
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_TRUE(Run(1500).empty());
    const uint64_t enabled = FClock.Now();
    timer.SetEnabled(true);
    EXPECT_EQ(Run(1000), (std::vector<uint64_t>{enabled + 1000}));

    // A new interval restarts at once with the new period.
    Run(300);
    const uint64_t changed = FClock.Now();
    timer.SetInterval(60);
    EXPECT_EQ(Run(130), (std::vector<uint64_t>{changed + 60, changed + 120}));

    timer.SetOnTimer(nullptr);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_TRUE(Run(200).empty());
}

TEST_F(TimerTest, TimersShareOneWindowAndTickApart) {
    std::vector<std::string> log;
    TlkTimer a(nullptr), b(nullptr);
    a.SetInterval(30);
    b.SetInterval(50);
    a.SetOnTimer([&](vcl::TObject* s) { log.push_back(s == &a ? "a" : "?"); });
    b.SetOnTimer([&](vcl::TObject* s) { log.push_back(s == &b ? "b" : "?"); });
    EXPECT_NE(a.GetEventID(), b.GetEventID());
    EXPECT_NE(LookAndFeelTimerWindow(), nullptr);
    Run(100);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a", "a", "b"}));
}

TEST_F(TimerTest, ATickQueuedForAStoppedOrFreedTimerIsIgnored) {
    int ticks = 0;
    auto timer = std::make_unique<TlkTimer>(nullptr);
    timer->SetOnTimer([&](vcl::TObject*) { ++ticks; });
    const uintptr_t id = timer->GetEventID();
    win::HWND window = LookAndFeelTimerWindow();
    win::PostMessage(window, win::WM_TIMER, id, 0);
    lftest::DrainMessages();
    EXPECT_EQ(ticks, 1); // a running timer's tick, however it came

    timer->SetEnabled(false);
    win::PostMessage(window, win::WM_TIMER, id, 0);
    lftest::DrainMessages();
    EXPECT_EQ(ticks, 1);

    timer->SetEnabled(true);
    win::PostMessage(window, win::WM_TIMER, id, 0);
    timer.reset();
    lftest::DrainMessages(); // under the address sanitizer a call into the freed timer would stop here
    EXPECT_EQ(ticks, 1);
}

TEST_F(TimerTest, AHandlerMayFreeItsTimerAndTheShutDownStopsEveryTimer) {
    auto timer = std::make_unique<TlkTimer>(nullptr);
    timer->SetInterval(10);
    int ticks = 0;
    timer->SetOnTimer([&](vcl::TObject*) {
        ++ticks;
        timer.reset();
    });
    Run(50);
    EXPECT_EQ(ticks, 1);

    TlkTimer kept(nullptr);
    kept.SetInterval(10);
    kept.SetOnTimer([&](vcl::TObject*) { ++ticks; });
    FinalizeLookAndFeel();
    EXPECT_EQ(LookAndFeelTimerWindow(), nullptr);
    EXPECT_FALSE(kept.IsRunning());
    Run(50);
    EXPECT_EQ(ticks, 1);
}

} // namespace
