/*
 * Checks timer scheduling against a clock value supplied by the caller. ProcessTimers(now) fires
 * each timer on the calling thread whose interval has passed since its last firing, and a
 * destroyed timer stops firing. A loop on another thread leaves this thread's timers alone, and a
 * callback may destroy another timer during the same pass. While a TestClock exists, the
 * argument-less ProcessTimers reads that clock, which moves only when advanced.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/iplug/IPlugTimer.h"

using iplug::Timer;
using namespace std::chrono_literals;

TEST(Timer, FiresOnTheCreatingThreadOncePerInterval)
{
  const Timer::Clock::time_point start = Timer::Clock::now();
  int calls = 0;
  std::unique_ptr<Timer> t = Timer::Create([&](Timer&) { ++calls; }, 20);
  EXPECT_EQ(t->GetInterval(), 20u);

  // At the creation instant no interval has elapsed, so there is no call.
  Timer::ProcessTimers(start);
  EXPECT_EQ(calls, 0);
  // A full second later fires once, not once for each missed 20 ms.
  Timer::ProcessTimers(start + 1s);
  EXPECT_EQ(calls, 1);
  Timer::ProcessTimers(start + 1s + 10ms);  // within the interval of the last firing
  EXPECT_EQ(calls, 1);
  // Exactly 20 ms after the last firing is already due, so the interval check includes equality.
  Timer::ProcessTimers(start + 1s + 20ms);
  EXPECT_EQ(calls, 2);

  // Another thread's loop does not run this thread's timers.
  std::thread([&] { Timer::ProcessTimers(start + 10s); }).join();
  EXPECT_EQ(calls, 2);

  t.reset();
  Timer::ProcessTimers(start + 20s);
  EXPECT_EQ(calls, 2);
}

TEST(Timer, CallbackMayDestroyAnotherTimer)
{
  const Timer::Clock::time_point later = Timer::Clock::now() + 1s;
  std::unique_ptr<Timer> victim;
  int victimCalls = 0;
  std::unique_ptr<Timer> killer = Timer::Create([&](Timer&) { victim.reset(); }, 20);
  victim = Timer::Create([&](Timer&) { ++victimCalls; }, 20);
  Timer::ProcessTimers(later);
  // The killer's callback is expected to run before the victim's in this pass, and the destroyed
  // victim must then be skipped, not called.
  EXPECT_EQ(victim, nullptr);
  EXPECT_EQ(victimCalls, 0);
}

TEST(Timer, RunsOnTheTestClock)
{
  iplug::TestClock clock;
  int calls = 0;
  std::unique_ptr<Timer> t = Timer::Create([&](Timer&) { ++calls; }, 20);
  Timer::ProcessTimers();
  EXPECT_EQ(calls, 0) << "the clock stands still";
  // 19 ms is still short of the 20 ms interval.
  clock.Advance(19ms);
  Timer::ProcessTimers();
  EXPECT_EQ(calls, 0);
  clock.Advance(1ms);
  Timer::ProcessTimers();
  EXPECT_EQ(calls, 1);
}
