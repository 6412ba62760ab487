/*
 * Switches Clock::now() between the steady clock and a tick count held in two process-wide
 * atomics. TestClock stores the ticks before raising the flag, both with release order, so a
 * reader whose acquire load sees the flag also sees those ticks.
 */
#include "platform/iplug/IPlugClock.h"

#include <atomic>

namespace iplug {

namespace {
std::atomic<bool> gManual{false};
std::atomic<Clock::rep> gManualTicks{0};
}  // namespace

Clock::time_point Clock::now()
{
  if (gManual.load(std::memory_order_acquire)) return time_point(duration(gManualTicks.load(std::memory_order_acquire)));
  return time_point(std::chrono::steady_clock::now().time_since_epoch());
}

TestClock::TestClock()
{
  gManualTicks.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_release);
  gManual.store(true, std::memory_order_release);
}

TestClock::~TestClock() { gManual.store(false, std::memory_order_release); }

void TestClock::Set(Clock::time_point t) { gManualTicks.store(t.time_since_epoch().count(), std::memory_order_release); }

void TestClock::Advance(Clock::duration d) { gManualTicks.fetch_add(d.count(), std::memory_order_acq_rel); }

}  // namespace iplug
