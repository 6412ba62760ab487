// Instances made at once on several host threads, and an instance whose last reference goes on
// another thread than the one whose message loop runs its timer.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "CACFUnknown.h"
#include "platform/iplug/IPlugTimer.h"
#include "tests/threads/threads_host.h"

namespace {

using namespace qvthreads;
using namespace std::chrono_literals;

TEST(LifetimeThreads, InstancesMadeOnSeveralThreadsAtOnceEachPlayAlike)
{
  constexpr int kThreads = 4;
  const int32_t objectsBefore = CACFUnknown::GetActiveObjectCount();
  const Program program = Program::Make(24);
  std::vector<Take> takes(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      HostInstance host;
      host.Set("15", 1.0);  // "Oversampling"
      takes[static_cast<std::size_t>(i)] = Play(host, program);
    });
  for (std::thread& t : threads) t.join();
  for (int i = 1; i < kThreads; ++i) {
    EXPECT_TRUE(takes[static_cast<std::size_t>(i)].left == takes[0].left) << "instance " << i;
    EXPECT_TRUE(takes[static_cast<std::size_t>(i)].right == takes[0].right) << "instance " << i;
  }
  EXPECT_EQ(CACFUnknown::GetActiveObjectCount(), objectsBefore) << "every instance is gone";
}

// The host's UI thread made the instance and keeps running its message loop, which fires the
// instance's 20 ms timer, while another thread releases the last reference.
TEST(LifetimeThreads, TheLastReleaseOnAnotherThreadWhileTheTimerRuns)
{
  for (int round = 0; round < 20; ++round) {
    auto host = std::make_unique<HostInstance>();
    Play(*host, Program::Make(2));  // a meter value waits for the timer
    std::latch go(1);
    std::atomic<bool> gone{false};
    std::thread releaser([&] {
      go.wait();
      host.reset();
      gone.store(true, std::memory_order_release);
    });
    iplug::Clock::time_point t = iplug::Clock::now();
    go.count_down();
    for (int turn = 0; turn < 200 || !gone.load(std::memory_order_acquire); ++turn) {
      t += 20ms;
      iplug::Timer::ProcessTimers(t);
    }
    releaser.join();
  }
}

}  // namespace
