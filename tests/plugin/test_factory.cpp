// The instance factory: constructions serialised by its lock, and a construction that fails at
// any allocation leaving nothing behind. A replaced global operator new numbers the allocations
// that each thread makes inside the factory, and can make a chosen one fail.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <new>
#include <thread>
#include <vector>

#include "AAX_IACFEffectParameters.h"
#include "CACFUnknown.h"
#include "platform/iplug/IPlugAAX_Describe.h"
#include "plugin/Quovan.h"
#include "plugin/QuovanFactory.h"
#include "tests/platform/aax/aax_test_host.h"

namespace {

// Allocations alive in the process: operator new minus operator delete.
std::atomic<long> gLive{0};

// Only the calling thread's allocations between Enter and Leave are numbered (from 1).
thread_local bool tInFactory = false;
thread_local long tNumber = 0;
std::atomic<long> gFailAt{0};  // 0: none fails
std::atomic<bool> gSlow{false};

// Which thread made each numbered allocation, in the order they happened.
constexpr int kMaxEvents = 8192;
std::atomic<int> gEvents{0};
std::thread::id gEventThread[kMaxEvents];

void Enter()
{
  tInFactory = true;
  tNumber = 0;
}
long Leave()
{
  tInFactory = false;
  return tNumber;
}

}  // namespace

#if defined(__GNUC__) && !defined(__clang__)
// GCC sees malloc in new and free in delete as a mismatch once both are inlined; they pair up.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// The standard library's other non-aligned forms (arrays, nothrow) come through this one.
void* operator new(std::size_t size)
{
  if (tInFactory) {
    const long number = ++tNumber;
    if (number == gFailAt.load()) throw std::bad_alloc();
    const int e = gEvents.fetch_add(1);
    if (e < kMaxEvents) gEventThread[e] = std::this_thread::get_id();
    // Long enough that another construction would run in between, were it not held back.
    if (gSlow.load()) std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  gLive.fetch_add(1);
  return p;
}
void operator delete(void* p) noexcept
{
  if (!p) return;
  gLive.fetch_sub(1);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// The instance a host would get, with its first reference.
AAX_IACFEffectParameters_V4* Create()
{
  Enter();
  AAX_IACFEffectParameters_V4* effect = CreateParametersObject();
  Leave();
  if (effect) effect->AddRef();
  return effect;
}

// Initialises an instance and renders one stereo block: the output is not the input.
bool Works(AAX_IACFEffectParameters_V4* effect)
{
  TestController controller(48000.0, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  if (effect->Initialize(&controller) != AAX_SUCCESS) return false;
  std::vector<float> l(256), r(256), outL(256), outR(256);
  for (int i = 0; i < 256; ++i) l[i] = r[i] = 0.8f * static_cast<float>(i % 50) / 50.0f;
  const float* in[] = {l.data(), r.data()};
  float* out[] = {outL.data(), outR.data()};
  const AAX_SRenderContext context{effect, in, 2, out, 2, nullptr, 256};
  iplug::AAXRenderCallback(&context);
  effect->Uninitialize();
  return outL != l;
}

TEST(InstanceFactory, TwoThreadsConstructOneAfterTheOther)
{
  AAX_IACFEffectParameters_V4* made[2] = {};
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  auto make = [&](int i) {
    ++ready;
    while (!go.load()) std::this_thread::yield();
    made[i] = Create();
  };
  gEvents.store(0);
  gSlow.store(true);
  std::thread a(make, 0), b(make, 1);
  while (ready.load() < 2) std::this_thread::yield();
  go.store(true);
  a.join();
  b.join();
  gSlow.store(false);

  // Each construction's allocations form one run: the second began after the first had ended.
  const int n = std::min(gEvents.load(), kMaxEvents);
  ASSERT_GT(n, 20);
  int switches = 0;
  for (int e = 1; e < n; ++e) switches += gEventThread[e] != gEventThread[e - 1] ? 1 : 0;
  EXPECT_EQ(switches, 1);

  ASSERT_TRUE(made[0] && made[1]);
  EXPECT_TRUE(Works(made[0]));
  EXPECT_TRUE(Works(made[1]));
  made[0]->Release();
  made[1]->Release();
}

TEST(InstanceFactory, AConstructionThatFailsAnywhereLeavesNothingBehind)
{
  // One construction first, so that what the process keeps for good (the timers' registry) exists.
  AAX_IACFEffectParameters_V4* first = Create();
  ASSERT_NE(first, nullptr);
  first->Release();

  Enter();
  delete CreatePluginInstance(iplug::InstanceInfo{});
  const long allocations = Leave();
  ASSERT_GT(allocations, 20);

  for (long k = 1; k <= allocations; ++k) {
    SCOPED_TRACE(k);
    const long live = gLive.load();
    const int32_t objects = CACFUnknown::GetActiveObjectCount();
    gFailAt.store(k);
    Enter();
    EXPECT_THROW(CreatePluginInstance(iplug::InstanceInfo{}), std::bad_alloc);
    Leave();
    // The create callback turns the failure into the null result the host knows.
    Enter();
    EXPECT_EQ(CreateParametersObject(), nullptr);
    Leave();
    gFailAt.store(0);
    EXPECT_EQ(gLive.load(), live);
    EXPECT_EQ(CACFUnknown::GetActiveObjectCount(), objects);
  }

  // The lock was left: another thread makes a working instance.
  auto next = std::async(std::launch::async, [] {
    AAX_IACFEffectParameters_V4* effect = Create();
    const bool works = effect && Works(effect);
    if (effect) effect->Release();
    return works;
  });
  ASSERT_EQ(next.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(next.get());
}

}  // namespace
