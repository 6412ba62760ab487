#pragma once

#include <chrono>
#include <cstdint>

namespace iplug {

// The one clock that the framework's timers and the GUI toolkit (redraws, the pop-up's fades and
// how long it stays) read. It runs as the steady clock until a test takes it over with a
// TestClock; then it stands still and moves only when the test moves it. A std-style clock, so
// it works with std::chrono arithmetic.
class Clock {
public:
  using duration = std::chrono::steady_clock::duration;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<Clock, duration>;
  static constexpr bool is_steady = true;

  static time_point now();
};

// While one lives, Clock::now() returns the time it holds: at first the real time at its
// construction, then only what Set and Advance make it. At most one lives at a time; its
// destructor gives the clock back to the steady clock. Any thread may read the clock.
class TestClock {
public:
  TestClock();
  ~TestClock();
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;

  void Set(Clock::time_point t);
  void Advance(Clock::duration d);
  Clock::time_point Now() const { return Clock::now(); }
};

}  // namespace iplug
