// The audio path allocates, locks and waits for nothing. Under the real-time sanitizer every
// function marked QV_NONBLOCKING is checked as it runs (and the build rejects a marked function
// that calls an unmarked one); elsewhere a replaced global operator new counts the allocations
// made while blocks are rendered.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "QuovanProbe.h"

#if defined(QV_RTSAN)

namespace {
int* volatile gSink = nullptr;
}  // namespace

#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wfunction-effects"
// A marked function that allocates: the sanitizer must stop the program here.
static void AllocateOnTheAudioPath() QV_NONBLOCKING { gSink = new int(7); }
#pragma clang diagnostic pop

TEST(RealtimeSafetyDeathTest, SanitizerStopsAnAllocationInAMarkedFunction)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(AllocateOnTheAudioPath(), "RealtimeSanitizer");
}

namespace {
struct AllocationCounter {
  void Start() {}
  long Stop() { return 0; }  // the sanitizer reports instead
};
}  // namespace

#else

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

struct AllocationCounter {
  void Start()
  {
    gAllocations.store(0);
    gCounting.store(true);
  }
  long Stop()
  {
    gCounting.store(false);
    return gAllocations.load();
  }
};
}  // namespace

#if defined(__GNUC__) && !defined(__clang__)
// GCC sees malloc in new and free in delete as a mismatch once both are inlined; they pair up.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// The standard library's other non-aligned forms (arrays, nothrow) come through this one.
void* operator new(std::size_t size)
{
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

TEST(RealtimeSafety, CounterSeesAnAllocation)
{
  AllocationCounter counter;
  counter.Start();
  auto* p = new std::vector<int>(100);
  const long n = counter.Stop();
  delete p;
  EXPECT_GE(n, 2);
}

#endif

namespace {

struct Configuration {
  bool stereo;
  int oversampling;
  int sidechain;
  bool hostSideChain;
  int bypass;
  bool masterBypass;
};

std::vector<Configuration> EveryConfiguration()
{
  std::vector<Configuration> all;
  for (bool stereo : {false, true})
    for (int oversampling : {0, 1})
      for (int sidechain : {0, 1})
        for (bool hostSideChain : {false, true})
          for (int bypass : {1, 0})
            for (bool masterBypass : {false, true})
              all.push_back({stereo, oversampling, sidechain, hostSideChain, bypass, masterBypass});
  return all;
}

void Fill(HostBlock& b)
{
  for (int i = 0; i < b.size(); ++i) {
    b.inL[i] = 0.9f * std::sin(0.031f * i);
    b.inR[i] = 0.7f * std::sin(0.017f * i);
    b.sc[i] = 0.8f * std::sin(0.005f * i);
  }
}

}  // namespace

TEST(RealtimeSafety, RenderingAllocatesNothingInAnyConfiguration)
{
  auto p = MakeQuovan();
  HostBlock block(512);
  Fill(block);
  AllocationCounter counter;
  for (const Configuration& c : EveryConfiguration()) {
    SCOPED_TRACE(testing::Message() << "stereo " << c.stereo << " oversampling " << c.oversampling << " sidechain "
                                    << c.sidechain << " host side-chain " << c.hostSideChain << " bypass " << c.bypass
                                    << " master bypass " << c.masterBypass);
    p->SetParam(kOversampling, c.oversampling);
    p->SetParam(kSidechain, c.sidechain);
    p->SetParam(kBypass, c.bypass);
    p->SetMasterBypass(c.masterBypass);
    counter.Start();
    for (int i = 0; i < 3; ++i) {
      if (c.stereo)
        block.RenderStereo(*p, c.hostSideChain);
      else
        block.RenderMono(*p, c.hostSideChain);
    }
    EXPECT_EQ(counter.Stop(), 0);
  }
}

TEST(RealtimeSafety, GrowingTheBlockSizeAllocatesNothing)
{
  auto p = MakeQuovan();
  p->SetParam(kOversampling, 1);
  std::vector<HostBlock> blocks;
  for (int n : {0, 512, 513, 1024, 4096, 16384, 20000, 16384, 100}) blocks.emplace_back(n);
  for (HostBlock& b : blocks) Fill(b);
  AllocationCounter counter;
  counter.Start();
  for (HostBlock& b : blocks) b.RenderStereo(*p, true);
  p->SetMasterBypass(true);
  for (HostBlock& b : blocks) b.RenderStereo(*p, true);
  EXPECT_EQ(counter.Stop(), 0);
  EXPECT_EQ(p->GetBlockSize(), 20000);
  EXPECT_EQ(p->resets, 6);  // host initialisation, 513, 1024, 4096, 16384, 20000
}
