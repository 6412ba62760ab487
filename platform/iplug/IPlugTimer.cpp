#include "platform/iplug/IPlugTimer.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

namespace iplug {

namespace {

// Live timers of the process. The lock is held while callbacks run, so a timer destroyed on
// another thread waits for its callback to finish; it is recursive so that a callback may create
// or destroy timers on its own thread.
struct Registry {
  std::recursive_mutex mutex;
  std::vector<Timer*> timers;
};

Registry& GetRegistry()
{
  static Registry registry;
  return registry;
}

}  // namespace

std::unique_ptr<Timer> Timer::Create(ITimerFunction func, std::uint32_t intervalMs)
{
  std::unique_ptr<Timer> timer(new Timer(std::move(func), intervalMs));
  Registry& registry = GetRegistry();
  std::lock_guard<std::recursive_mutex> lock(registry.mutex);
  registry.timers.push_back(timer.get());
  return timer;
}

Timer::Timer(ITimerFunction func, std::uint32_t intervalMs)
    : mFunction(std::move(func)),
      mIntervalMs(intervalMs),
      mDue(Clock::now() + std::chrono::milliseconds(intervalMs)),
      mThread(std::this_thread::get_id())
{
}

Timer::~Timer()
{
  Registry& registry = GetRegistry();
  std::lock_guard<std::recursive_mutex> lock(registry.mutex);
  registry.timers.erase(std::remove(registry.timers.begin(), registry.timers.end(), this), registry.timers.end());
}

int Timer::ProcessTimers(Clock::time_point now)
{
  Registry& registry = GetRegistry();
  std::lock_guard<std::recursive_mutex> lock(registry.mutex);
  const std::thread::id self = std::this_thread::get_id();
  int fired = 0;
  // By index, and each timer stamped before its callback: a callback that removes timers makes
  // this turn skip at most one of them, which then fires on the next turn.
  for (std::size_t i = 0; i < registry.timers.size(); ++i) {
    Timer* timer = registry.timers[i];
    if (timer->mThread != self || now < timer->mDue) continue;
    timer->mDue = now + std::chrono::milliseconds(timer->mIntervalMs);
    ++fired;
    if (timer->mFunction) timer->mFunction(*timer);
  }
  return fired;
}

}  // namespace iplug
