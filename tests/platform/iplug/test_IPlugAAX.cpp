/*
 * Drives an IPlugAAX subclass through its host-facing entry points and checks what reaches the
 * plug-in's processing and editor callbacks. TestPlug declares two of its three parameters and
 * records, for each block, the frame count, input pointers and summed input magnitudes, plus the
 * block count at each reset. Its output 0 is input 0 plus twice input 2 and its output 1 is input
 * 1 plus 10, so the host's buffers show which input fed which output. The render tests cover
 * stereo, in-place, mono, side-chain, growing block sizes, zero frames and the master bypass
 * delay. The parameter tests turn the timer loop, since values reach OnEditorValue only when
 * timers run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "platform/iplug/IPlugAAX.h"

using namespace iplug;
using namespace std::chrono_literals;

namespace {

// Records what the framework hands over; writes input + 10 * channel to each output so the test
// can see which input reached which output.
struct TestPlug : IPlugAAX {
  // Only parameters 0 and 1 are declared; slot 2 keeps IParam's unset range 0..1 and value 0,
  // which the editor hand-off tests rely on.
  explicit TestPlug(int latency = 0) : IPlugAAX(InstanceInfo{}, MakeConfig(latency))
  {
    GetParam(0)->InitDouble("Gain", 0.0, -10.0, 10.0, 0.1, "dB");
    GetParam(1)->InitInt("Switch", 0, 0, 1);
  }

  static Config MakeConfig(int latency)
  {
    Config c;
    c.nParams = 3;
    c.nPresets = 1;
    // The widest configuration, 2.2-2, has four input channels, which is why ProcessAudioBlock
    // reads input pointers 0 to 3.
    c.channelIOStr = "1-1 1.1-1 2-2 2.2-2";
    c.latency = latency;
    return c;
  }

  void ProcessAudioBlock(sample** inputs, sample** outputs, int nFrames) QV_NONBLOCKING override
  {
    ++blocks;
    lastFrames = nFrames;
    // The pointers are kept so a test could tell which buffers were handed over, not only what
    // they held.
    for (int ch = 0; ch < 4; ++ch) seen[ch] = inputs[ch];
    for (int i = 0; i < nFrames; ++i) {
      // Sums of absolute values catch any nonzero sample in a channel that should be silent, even
      // if its samples cancel out.
      for (int ch = 0; ch < 4; ++ch) inputSum[ch] += std::fabs(inputs[ch][i]);
      // Output 0 adds twice input 2, so a side-chain signal is visible in the left output; output
      // 1 adds 10 to show that it passed through the processing.
      outputs[0][i] = inputs[0][i] + 2.0 * inputs[2][i];
      outputs[1][i] = inputs[1][i] + 10.0;
    }
  }
  void ResetProcessing() QV_NONBLOCKING override
  {
    // Records the number of blocks processed before each reset. Only the first 16 are stored, but
    // nResets keeps counting.
    if (nResets < kMaxResets) resetAt[nResets] = blocks;
    ++nResets;
  }
  // Returns the stored reset positions, at most kMaxResets of them, in the order the resets
  // happened.
  std::vector<int> resets() const { return {resetAt, resetAt + std::min(nResets, kMaxResets)}; }

  void ApplyParamChange(int idx) override { changes.push_back(idx); }
  bool EditorIsOpen() const override { return editorOpen; }
  void OnEditorValue(int idx, double value) override { editorValues.emplace_back(idx, value); }

  int blocks = 0;
  int lastFrames = -1;
  sample* seen[4] = {};
  double inputSum[4] = {};
  static constexpr int kMaxResets = 16;
  int resetAt[kMaxResets] = {};  // blocks processed before each reset
  int nResets = 0;
  std::vector<int> changes;
  bool editorOpen = false;
  std::vector<std::pair<int, double>> editorValues;
};

std::vector<float> Ramp(int n, float start = 1.0f)
{
  std::vector<float> v(static_cast<std::size_t>(n));
  // Steps of 0.25 from a whole-number start stay exactly representable in float (40000 frames
  // reach 10000.75), so exact EXPECT_EQ comparisons survive the float to double to float round
  // trip.
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = start + 0.25f * static_cast<float>(i);
  return v;
}

// One turn of the message loop, each an hour after the last, so every timer is due.
void RunTimers()
{
  // The time is static, so it keeps increasing across calls and tests; each call jumps one more
  // hour ahead.
  static Timer::Clock::time_point t = Timer::Clock::now();
  t += 1h;
  Timer::ProcessTimers(t);
}

}  // namespace

TEST(IPlugAAXRender, StereoBlockRoundTripsThroughDoubleScratch)
{
  auto p = std::make_unique<TestPlug>();
  const int n = 300;
  std::vector<float> l = Ramp(n), r = Ramp(n, -7.0f), outL(n), outR(n);
  const float* in[] = {l.data(), r.data()};
  float* out[] = {outL.data(), outR.data()};
  // No side-chain pointer is passed, so inputs 2 and 3 must read silence and the left output
  // equals the left input.
  p->RenderAudio(in, 2, out, 2, nullptr, n);
  EXPECT_EQ(p->blocks, 1);
  EXPECT_EQ(p->lastFrames, n);
  EXPECT_EQ(p->NInChansConnected(), 2);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(outL[i], l[i]);
    EXPECT_EQ(outR[i], r[i] + 10.0f);
  }
  EXPECT_EQ(p->inputSum[2], 0.0);
  EXPECT_EQ(p->inputSum[3], 0.0);
}

TEST(IPlugAAXRender, InPlaceBuffers)
{
  auto p = std::make_unique<TestPlug>();
  std::vector<float> l = Ramp(64), r = Ramp(64, 3.0f);
  const std::vector<float> l0 = l, r0 = r;
  float* io[] = {l.data(), r.data()};
  // The same arrays serve as input and output, yet the result matches the out-of-place case, so
  // all input is read before any output is written.
  p->RenderAudio(io, 2, io, 2, nullptr, 64);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(l[i], l0[i]);
    EXPECT_EQ(r[i], r0[i] + 10.0f);
  }
}

TEST(IPlugAAXRender, MonoGetsSilentSecondInputAndScratchSecondOutput)
{
  auto p = std::make_unique<TestPlug>();
  // A stereo block first leaves data in the right input's scratch buffer.
  std::vector<float> l = Ramp(64), r = Ramp(64), outL(64), outR(64);
  const float* in2[] = {l.data(), r.data()};
  float* out2[] = {outL.data(), outR.data()};
  p->RenderAudio(in2, 2, out2, 2, nullptr, 64);

  // monoOut has 65 frames preset to -1 while only 64 are rendered; the extra frame detects writes
  // past the host's buffer.
  std::vector<float> mono = Ramp(64, 2.0f), monoOut(65, -1.0f);
  const float* in1[] = {mono.data()};
  float* out1[] = {monoOut.data()};
  // Clearing the sum means any data left in the right input's scratch buffer by the stereo block
  // would show up here.
  p->inputSum[1] = 0.0;
  p->RenderAudio(in1, 1, out1, 1, nullptr, 64);
  EXPECT_EQ(p->NInChansConnected(), 1);
  EXPECT_EQ(p->NOutChansConnected(), 1);
  EXPECT_EQ(p->inputSum[1], 0.0);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(monoOut[i], mono[i]);
  EXPECT_EQ(monoOut[64], -1.0f);  // nothing written past the host's buffer
}

TEST(IPlugAAXRender, HostSideChainIsInputTwoAndInputThreeStaysSilent)
{
  auto p = std::make_unique<TestPlug>();
  std::vector<float> l(32, 0.0f), r(32, 0.0f), sc = Ramp(32), outL(32), outR(32);
  const float* in[] = {l.data(), r.data()};
  float* out[] = {outL.data(), outR.data()};
  // With left and right silent, outL is exactly 2 * sc, which proves the side-chain arrived as
  // input 2.
  p->RenderAudio(in, 2, out, 2, sc.data(), 32);
  EXPECT_TRUE(p->IsChannelConnected(kInput, 2));
  EXPECT_FALSE(p->IsChannelConnected(kInput, 3));
  EXPECT_EQ(p->inputSum[3], 0.0);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(outL[i], 2.0f * sc[i]);

  // Without the host's side-chain the channel reads silence again.
  p->RenderAudio(in, 2, out, 2, nullptr, 32);
  EXPECT_FALSE(p->IsChannelConnected(kInput, 2));
  for (int i = 0; i < 32; ++i) EXPECT_EQ(outL[i], 0.0f);
}

TEST(IPlugAAXRender, ResetsBeforeEachBlockLongerThanTheBlockSize)
{
  auto p = std::make_unique<TestPlug>();
  // Each render checks that every frame of outL equals its input, so splitting a block into pieces
  // neither drops nor shifts samples.
  auto render = [&](int n) {
    std::vector<float> l = Ramp(n), r = Ramp(n), outL(static_cast<std::size_t>(n)), outR(static_cast<std::size_t>(n));
    const float* in[] = {l.data(), r.data()};
    float* out[] = {outL.data(), outR.data()};
    p->RenderAudio(in, 2, out, 2, nullptr, n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(outL[i], l[i]) << "frame " << i << " of " << n;
  };
  render(512);
  render(100);
  // Blocks of 512 and 100 cause no reset, so the initial block size holds at least 512 frames.
  EXPECT_TRUE(p->resets().empty());
  render(513);
  // The 513-frame block is the third one, so the reset comes after 2 blocks and the block size
  // grows to 513.
  EXPECT_EQ(p->resets(), std::vector<int>{2});
  EXPECT_EQ(p->GetBlockSize(), 513);
  render(513);
  render(4096);
  // The second 513-frame block fits, while 4096 triggers another reset after blocks 1 to 4.
  EXPECT_EQ(p->resets(), (std::vector<int>{2, 4}));

  // Longer than the buffers: one reset, then pieces of the buffer size.
  const int blocksBefore = p->blocks;
  render(40000);
  EXPECT_EQ(p->resets().size(), 3u);
  EXPECT_EQ(p->blocks - blocksBefore, 3);
  // Three pieces, two of kMaxBlockSize frames and the remainder, come from one reset; a second
  // 40000-frame block then needs no reset.
  EXPECT_EQ(p->lastFrames, 40000 - 2 * IPlugProcessor::kMaxBlockSize);
  render(40000);
  EXPECT_EQ(p->resets().size(), 3u);
}

TEST(IPlugAAXRender, ZeroFramesStillReachTheProcessing)
{
  auto p = std::make_unique<TestPlug>();
  const float* in[] = {nullptr, nullptr};
  float* out[] = {nullptr, nullptr};
  // Null buffers are acceptable with 0 frames; the processing is still called once, with nFrames
  // 0.
  p->RenderAudio(in, 2, out, 2, nullptr, 0);
  EXPECT_EQ(p->blocks, 1);
  EXPECT_EQ(p->lastFrames, 0);
}

TEST(IPlugAAXRender, MasterBypassDelaysInputByTheLatency)
{
  for (int latency : {0, 1, 64, 700}) {
    auto p = std::make_unique<TestPlug>(latency);
    const int n = 512;
    // The delay line runs while processing too, so a bypass continues the delayed signal.
    std::vector<float> a = Ramp(n), b = Ramp(n, 1000.0f), outL(n), outR(n);
    const float* in[] = {a.data(), a.data()};
    float* out[] = {outL.data(), outR.data()};
    // A normal block first feeds a into the delay line, so the bypassed block continues from a's
    // tail rather than from silence.
    p->RenderAudio(in, 2, out, 2, nullptr, n);

    p->SetMasterBypass(true);
    const int blocks = p->blocks;
    std::vector<float> all = a;
    all.insert(all.end(), b.begin(), b.end());
    const float* inB[] = {b.data(), b.data()};
    p->RenderAudio(inB, 2, out, 2, nullptr, n);
    EXPECT_EQ(p->blocks, blocks) << "the processing is not called";
    for (int i = 0; i < n; ++i) {
      // Each output frame i is the concatenated input delayed by the latency: for latency 64,
      // frame 0 is all[448] = a[448]. For latency 700, src = 512 - 700 is negative at frame 0, so
      // that frame reads 0.
      const int src = n + i - latency;
      const float expected = src >= 0 ? all[static_cast<std::size_t>(src)] : 0.0f;
      ASSERT_EQ(outL[i], expected) << "latency " << latency << " frame " << i;
      ASSERT_EQ(outR[i], expected);
    }
  }
}

TEST(IPlugAAXRender, LatencySetterRestartsTheBypassDelay)
{
  auto p = std::make_unique<TestPlug>();
  p->SetMasterBypass(true);
  // Latency is set while bypassed and before any block, so the delay line starts empty: the first
  // 3 frames are 0, then a follows three frames late.
  p->SetLatency(3);
  EXPECT_EQ(p->GetLatency(), 3);
  std::vector<float> a = Ramp(8), outL(8), outR(8);
  const float* in[] = {a.data(), a.data()};
  float* out[] = {outL.data(), outR.data()};
  p->RenderAudio(in, 2, out, 2, nullptr, 8);
  EXPECT_EQ(outL[0], 0.0f);
  EXPECT_EQ(outL[2], 0.0f);
  EXPECT_EQ(outL[3], a[0]);
  EXPECT_EQ(outL[7], a[4]);
}

TEST(IPlugAAX, HostInitialisationStoresTheRateAndResets)
{
  auto p = std::make_unique<TestPlug>();
  p->HostInitialize(96000.0);
  EXPECT_EQ(p->GetSampleRate(), 96000.0);
  // The reset comes before any block, at count 0.
  EXPECT_EQ(p->resets(), std::vector<int>{0});
}

TEST(IPlugAPIBase, HostChangeStoresConstrainedValueThenNotifies)
{
  auto p = std::make_unique<TestPlug>();
  p->editorOpen = true;
  // Parameter 1 is integer 0..1, so normalised 0.6 rounds to 1. Parameter 0 spans -10..10, so 0.75
  // becomes -10 + 0.75 * 20 = 5.
  p->SetParameterValueFromHost(1, 0.6);
  EXPECT_EQ(p->GetParam(1)->Value(), 1.0);
  p->SetParameterValueFromHost(0, 0.75);
  EXPECT_DOUBLE_EQ(p->GetParam(0)->Value(), 5.0);
  // ApplyParamChange runs at once, in call order.
  EXPECT_EQ(p->changes, (std::vector<int>{1, 0}));
  RunTimers();
  ASSERT_EQ(p->editorValues.size(), 2u);
  // Editor values arrive only on the timer, ordered by index rather than by call, and in
  // normalised form (0.75, not 5).
  EXPECT_EQ(p->editorValues[0], std::make_pair(0, 0.75));
  EXPECT_EQ(p->editorValues[1], std::make_pair(1, 1.0));
}

TEST(IPlugAPIBase, EditorHandOffDeliversTheLatestValueOnTheTimer)
{
  iplug::TestClock clock;  // stands still, so the timer made with the plug-in is not due yet
  auto p = std::make_unique<TestPlug>();
  p->editorOpen = true;
  // Repeated sends to one slot keep only the latest value.
  p->SendParameterValueFromAPI(2, 0.25, false);
  p->SendParameterValueFromAPI(2, 0.5, false);  // the latest wins
  // Parameter 0 spans -10..10, so 2.5 becomes (2.5 + 10) / 20 = 0.625.
  p->SendParameterValueFromAPI(0, 2.5, false);  // normalised by the slot's range
  p->SendParameterValueFromAPI(99, 1.0, false);  // no such slot: ignored
  EXPECT_TRUE(p->editorValues.empty()) << "only the timer passes values on";
  clock.Advance(19ms);
  Timer::ProcessTimers();
  // The plug-in's timer runs every 20 ms, so 19 ms on the standing test clock does not make it
  // fire.
  EXPECT_TRUE(p->editorValues.empty()) << "the 20 ms have not passed";
  RunTimers();
  ASSERT_EQ(p->editorValues.size(), 2u);
  EXPECT_EQ(p->editorValues[0], std::make_pair(0, 0.625));
  EXPECT_EQ(p->editorValues[1], std::make_pair(2, 0.5));
  EXPECT_EQ(p->GetParam(2)->Value(), 0.0) << "the stored value is not touched";

  // Clamped to the slot's range; nothing again until a new value.
  p->SendParameterValueFromAPI(2, 3.0, false);
  RunTimers();
  RunTimers();
  ASSERT_EQ(p->editorValues.size(), 3u);
  EXPECT_EQ(p->editorValues[2], std::make_pair(2, 1.0));
}

TEST(IPlugAPIBase, EditorHandOffHasNoEffectWithoutAnEditor)
{
  auto p = std::make_unique<TestPlug>();
  p->SendParameterValueFromAPI(2, 0.5, false);
  RunTimers();
  p->editorOpen = true;
  // A value sent while the editor was closed is dropped at the first tick, not kept until the
  // editor opens.
  RunTimers();
  EXPECT_TRUE(p->editorValues.empty());
  EXPECT_EQ(p->GetParam(2)->Value(), 0.0);
}
