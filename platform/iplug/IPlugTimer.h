#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "platform/iplug/IPlugClock.h"

namespace iplug {

// A repeating timer that fires on the message loop of the thread that created it, as a window
// timer does: nothing fires until that thread runs its loop, so a timer created in a constructor
// cannot fire before the constructor returns. The thread's loop calls ProcessTimers.
class Timer {
public:
  using ITimerFunction = std::function<void(Timer&)>;
  using Clock = iplug::Clock;

  static std::unique_ptr<Timer> Create(ITimerFunction func, std::uint32_t intervalMs);
  // Stops the timer; waits while another thread is running the callbacks.
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  std::uint32_t GetInterval() const { return mIntervalMs; }

  // One turn of the calling thread's message loop: fires, once each, the timers created on this
  // thread whose interval has passed since they last fired (or were created). A callback may
  // create or destroy timers. Returns the number fired.
  static int ProcessTimers(Clock::time_point now = Clock::now());

private:
  Timer(ITimerFunction func, std::uint32_t intervalMs);

  ITimerFunction mFunction;
  std::uint32_t mIntervalMs;
  Clock::time_point mDue;
  std::thread::id mThread;
};

}  // namespace iplug
