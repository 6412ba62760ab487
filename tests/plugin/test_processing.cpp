#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <thread>
#include <vector>

#include "QuovanProbe.h"

namespace {

constexpr double kFs = 48000.0;

void FillSine(std::vector<float>& v, double freq, double amplitude, int offset = 0)
{
  for (std::size_t i = 0; i < v.size(); ++i)
    v[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * freq * double(offset + int(i)) / kFs));
}

// Everything the processing advances, to show that a block left it alone.
std::vector<double> ComponentState(const QuovanProbe& p)
{
  std::vector<double> s;
  for (const biquad* b : {&p.mDetectorHighPass, &p.mDetectorMidPeak, &p.mDetectorHighShelf, &p.mOutputBlockerL,
                          &p.mOutputBlockerR}) {
    s.push_back(b->z1);
    s.push_back(b->z2);
  }
  for (const detectorFilter* f : {&p.mDetectorFilterL, &p.mDetectorFilterR}) {
    s.insert(s.end(), f->history.begin(), f->history.end());
    for (const auto& c : f->controlState) s.insert(s.end(), c.begin(), c.end());
  }
  for (const halfBandFir* f : {&p.mUpsamplerL, &p.mDownsamplerL, &p.mUpsamplerR, &p.mDownsamplerR}) {
    s.insert(s.end(), f->history.begin(), f->history.end());
    s.push_back(f->denormalGuard);
  }
  for (const delayLine* d : {&p.mDryDelayL, &p.mDryDelayR}) {
    s.push_back(d->writeIndex);
    s.push_back(d->output);
    s.insert(s.end(), d->buffer.begin(), d->buffer.begin() + kOversamplingLatency);
  }
  s.push_back(p.mCompressor.envelope);
  s.push_back(p.mCompressor.holdCounter);
  s.push_back(p.mMeterBallistics.state);
  s.push_back(p.mMeterLevel);
  return s;
}

bool AllFinite(const std::vector<double>& v)
{
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

}  // namespace

TEST(QuovanProcessing, FirstBlockRunsTheFullChainWithTheDefaults)
{
  auto p = MakeQuovan();
  HostBlock b(512);
  FillSine(b.inL, 440, 0.8);
  FillSine(b.inR, 660, 0.5);
  b.RenderStereo(*p);

  const compressor& c = p->mCompressor;
  EXPECT_EQ(c.thresholdDb, -11.875);
  EXPECT_EQ(c.kneeFraction, 0.2);
  EXPECT_EQ(c.ratio, 4.0);
  EXPECT_EQ(c.slope, 0.75);
  EXPECT_EQ(c.hardLimit, 0);
  EXPECT_EQ(c.holdSamples, 0);
  EXPECT_EQ(c.attackCoef, envFollower::timeCoef(50.0, kFs));
  EXPECT_EQ(c.releaseCoef, envFollower::timeCoef(400.0, kFs));
  EXPECT_EQ(p->GetLatency(), 0);
  // Fully wet, no oversampling: the output is the blocked, saturated input, not the input.
  EXPECT_EQ(p->mDryDelayL.writeIndex, 0);
  int differing = 0;
  for (int i = 0; i < 512; ++i) differing += b.outL[i] != b.inL[i];
  EXPECT_GT(differing, 500);
}

TEST(QuovanProcessing, FirstSampleAfterResetUsesTheResetSettingsTheSecondTheCurrentOnes)
{
  // A side-chain loud enough that the first envelope step (1 % of the way at 10 ms) lies above
  // both thresholds.
  auto p = MakeQuovan();
  p->SetParam(kSidechain, 1);
  HostBlock b(1);
  std::fill(b.sc.begin(), b.sc.end(), 500.0f);

  compressor afterReset;
  afterReset.setup(kPeakDetect, 10.0, 100.0, 0.0, kFs);
  afterReset.kneeFraction = 10;
  afterReset.ratio = 10;
  afterReset.kneeWidthDb = afterReset.gainReductionDb = afterReset.thresholdDb = 0;
  afterReset.kneeLowDb = afterReset.kneeHighDb = 0;
  afterReset.slope = 0.9;
  afterReset.hardLimit = 0;

  b.RenderStereo(*p, true);
  const double first = p->mGainReductionDb;
  EXPECT_LT(first, -1.0);
  EXPECT_EQ(first, afterReset.computeGainReduction(p->mDetectorMono));

  // The settings read in sample 1 govern sample 2.
  compressor current = afterReset;
  current.setAttackMs(50.0);
  current.setReleaseMs(400.0);
  current.setRatio(4.0);
  current.setThresholdDb(-11.875);
  current.setKneeFraction(0.2);
  current.setHardLimit(0);
  b.RenderStereo(*p, true);
  EXPECT_EQ(p->mGainReductionDb, current.computeGainReduction(p->mDetectorMono));
  EXPECT_NE(p->mGainReductionDb, first);
}

TEST(QuovanProcessing, InputSetsTheThresholdAndTheKnee)
{
  const struct {
    double inputDb, threshold, kneeLow, kneeHigh;
  } cases[] = {{-96, 0, 0, 0}, {0, -60, -66, -54}, {-77, -11.875, -13.0625, -10.6875}, {-48, -30, -33, -27}};
  for (const auto& c : cases) {
    auto p = MakeQuovan();
    p->SetParam(kInput, c.inputDb);
    HostBlock b(2);
    b.RenderStereo(*p);
    EXPECT_EQ(p->mThresholdMap.value, c.inputDb);
    EXPECT_EQ(p->mThresholdMap.inMin, -96.0);
    EXPECT_EQ(p->mThresholdMap.outMax, -60.0);
    EXPECT_EQ(p->mThresholdMap.result, c.threshold);
    EXPECT_EQ(p->mCompressor.thresholdDb, c.threshold);
    EXPECT_DOUBLE_EQ(p->mCompressor.kneeLowDb, c.kneeLow);
    EXPECT_DOUBLE_EQ(p->mCompressor.kneeHighDb, c.kneeHigh);
    EXPECT_DOUBLE_EQ(p->mCompressor.kneeWidthDb, c.kneeHigh - c.kneeLow);
  }
}

TEST(QuovanProcessing, EqualiserSectionsFollowTheirSettingsEveryBlock)
{
  auto p = MakeQuovan(44100.0);
  HostBlock b(16);
  b.RenderStereo(*p);
  EXPECT_EQ(p->mDetectorHighShelf.gainDb, -6.0);  // "HF" 0
  p->SetParam(kHF, -12);
  p->SetParam(kHPF, 100);
  p->SetParam(kMidGain, 3);
  p->SetParam(kMidFrequency, 2.5);
  b.RenderStereo(*p);
  const struct {
    const biquad& section;
    int type;
    double frequency, q, gainDb;
  } sections[] = {
      {p->mDetectorHighPass, kHighPass, 100 / 44100.0, 0.707, 0},
      {p->mDetectorMidPeak, kPeak, 2.5 * 1000 / 44100.0, 0.207, 3},
      {p->mDetectorHighShelf, kHighShelf, 10000 / 44100.0, 0.207, 6},
      {p->mOutputBlockerL, kBandPass, 5000 / 44100.0, 0.0005, 0},
      {p->mOutputBlockerR, kBandPass, 5000 / 44100.0, 0.0005, 0},
  };
  for (const auto& s : sections) {
    EXPECT_EQ(s.section.filterType, s.type);
    EXPECT_EQ(s.section.frequency, s.frequency);
    EXPECT_EQ(s.section.q, s.q);
    EXPECT_EQ(s.section.gainDb, s.gainDb);
  }
}

TEST(QuovanProcessing, BypassAtBlockStartPassesInputAndFreezesEverything)
{
  auto p = MakeQuovan();
  p->editorOpen = true;
  p->SetParam(kOversampling, 1);
  HostBlock b(512);
  FillSine(b.inL, 300, 0.9);
  FillSine(b.inR, 500, 0.7);
  b.RenderStereo(*p);
  EXPECT_EQ(p->GetLatency(), 64);

  p->SetParam(kBypass, 0);
  const std::vector<double> before = ComponentState(*p);
  FillSine(b.inL, 1000, 0.9, 512);
  FillSine(b.inR, 2000, 0.7, 512);
  b.RenderStereo(*p);
  EXPECT_EQ(b.outL, b.inL);
  EXPECT_EQ(b.outR, b.inR);
  EXPECT_EQ(p->GetLatency(), 0);
  EXPECT_EQ(ComponentState(*p), before);
  const auto delivered = p->RunEditorTimer();
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0], std::make_pair(int(kMeter), 1.0));

  // Mono: the one connected output carries the input.
  HostBlock m(256);
  FillSine(m.inL, 100, 0.5);
  std::vector<float> guard = m.outR;
  m.RenderMono(*p);
  EXPECT_EQ(m.outL, m.inL);
  EXPECT_EQ(m.outR, guard);

  // Back to processing: the chain resumes from where it stopped, and the latency returns.
  p->SetParam(kBypass, 1);
  b.RenderStereo(*p);
  EXPECT_NE(ComponentState(*p), before);
  EXPECT_EQ(p->GetLatency(), 64);
}

TEST(QuovanProcessing, BypassSwitchedOffDuringABlockTakesEffectAtTheNextSample)
{
  // One long block processed directly; another thread switches "Bypass" off while it runs.
  const int n = 1 << 20;
  std::vector<double> inL(n), inR(n), outL(n, std::numeric_limits<double>::quiet_NaN()), outR(n);
  for (int i = 0; i < n; ++i) {
    inL[i] = 0.9 * std::sin(0.01 * i);
    inR[i] = 0.8 * std::sin(0.013 * i);
  }
  std::vector<double> silence(n, 0.0), refL(n), refR(n);
  double* ins[] = {inL.data(), inR.data(), silence.data(), silence.data()};

  auto reference = MakeQuovan();
  double* refOuts[] = {refL.data(), refR.data()};
  reference->ProcessAudioBlock(ins, refOuts, n);

  auto p = MakeQuovan();
  double* outs[] = {outL.data(), outR.data()};
  std::atomic<bool> done{false};
  std::thread host([&] {
    // Once the block is well under way.
    std::atomic_ref<double> probe(outL[n / 16]);
    while (std::isnan(probe.load(std::memory_order_relaxed)) && !done.load()) {
    }
    p->SetParameterValueFromHost(kBypass, 0.0);
  });
  p->ProcessAudioBlock(ins, outs, n);
  done = true;
  host.join();

  int k = 0;
  while (k < n && outL[k] == refL[k] && outR[k] == refR[k]) ++k;
  ASSERT_GT(k, n / 16);
  ASSERT_LT(k, n) << "the switch came after the block; nothing to check";
  for (int i = k; i < n; ++i) {
    ASSERT_EQ(outL[i], inL[i]) << i;
    ASSERT_EQ(outR[i], inR[i]) << i;
  }
  EXPECT_EQ(p->mMeterTarget, 0.0);
  // The chain kept running to the end of the block.
  EXPECT_EQ(p->mDetectorFilterL.history, reference->mDetectorFilterL.history);
  EXPECT_EQ(p->mCompressor.envelope, reference->mCompressor.envelope);

  // The next block takes the pass-through branch.
  const std::vector<double> before = ComponentState(*p);
  p->ProcessAudioBlock(ins, outs, 512);
  EXPECT_EQ(ComponentState(*p), before);
}

TEST(QuovanProcessing, OversamplingDelaysDryAndWetBy64AndReportsIt)
{
  auto p = MakeQuovan();
  p->SetParam(kOversampling, 1);
  p->SetParam(kMix, 0);
  HostBlock b(512);
  FillSine(b.inL, 440, 0.5);
  FillSine(b.inR, 1234, 0.5);
  b.RenderStereo(*p);
  EXPECT_EQ(p->GetLatency(), 64);
  for (int i = 0; i < 512; ++i) {
    ASSERT_EQ(b.outL[i], i < 64 ? 0.0f : b.inL[i - 64]) << i;
    ASSERT_EQ(b.outR[i], i < 64 ? 0.0f : b.inR[i - 64]) << i;
  }

  // Fully wet, a small impulse (no gain reduction) comes out centred 64 samples late.
  auto wet = MakeQuovan();
  wet->SetParam(kOversampling, 1);
  HostBlock impulse(512);
  impulse.inL[0] = impulse.inR[0] = 0.01f;
  impulse.RenderStereo(*wet);
  int peak = 0;
  for (int i = 0; i < 512; ++i)
    if (std::fabs(impulse.outL[i]) > std::fabs(impulse.outL[peak])) peak = i;
  EXPECT_EQ(peak, 64);
  EXPECT_NEAR(impulse.outL[64], 0.01f * 0.5f * 2.0f, 2e-4);  // centre tap 0.5 twice, times 2
}

TEST(QuovanProcessing, WithoutOversamplingNothingIsDelayedOrTouched)
{
  auto p = MakeQuovan();
  p->SetParam(kMix, 0);
  HostBlock b(512);
  FillSine(b.inL, 440, 0.5);
  FillSine(b.inR, 1234, 0.5);
  b.RenderStereo(*p);
  EXPECT_EQ(b.outL, b.inL);
  EXPECT_EQ(b.outR, b.inR);
  EXPECT_EQ(p->GetLatency(), 0);
  for (const halfBandFir* f : {&p->mUpsamplerL, &p->mDownsamplerL, &p->mUpsamplerR, &p->mDownsamplerR}) {
    EXPECT_EQ(f->denormalGuard, 1e-15);
    for (double h : f->history) ASSERT_EQ(h, 0.0);
  }
  EXPECT_EQ(p->mDryDelayL.writeIndex, 0);
  EXPECT_EQ(p->mDryDelayR.writeIndex, 0);
}

TEST(QuovanProcessing, MonoRunsTheRightDetectorOnSilence)
{
  auto mono = MakeQuovan();
  auto stereo = MakeQuovan();
  for (int block = 0; block < 4; ++block) {
    HostBlock m(512), s(512);
    FillSine(m.inL, 150, 0.9, block * 512);
    s.inL = m.inL;
    const std::vector<float> guard = m.outR;
    m.RenderMono(*mono);
    s.RenderStereo(*stereo);
    ASSERT_EQ(m.outL, s.outL);
    ASSERT_EQ(m.outR, guard) << "the second output never reaches a mono host";
  }
  EXPECT_EQ(mono->mDetectorFilterR.history, stereo->mDetectorFilterR.history);
  // The detector carries half the left filter's output: m = (L + 0) / 2.
  EXPECT_LT(mono->mGainReductionDb, 0.0);
}

TEST(QuovanProcessing, SidechainFeedsTheDetectorAndRestsTheDetectorFilters)
{
  auto p = MakeQuovan();
  HostBlock b(512);
  FillSine(b.inL, 200, 0.05);
  FillSine(b.inR, 200, 0.05);
  b.RenderStereo(*p);
  EXPECT_EQ(p->mGainReductionDb, 0.0) << "a quiet input is not compressed";

  p->SetParam(kSidechain, 1);
  p->SetParam(kInput, 0);
  const auto historyL = p->mDetectorFilterL.history;
  const auto historyR = p->mDetectorFilterR.history;
  FillSine(b.sc, 200, 0.9, 512);
  b.RenderStereo(*p, true);
  EXPECT_EQ(p->mDetectorInL, double(b.sc.back()));
  EXPECT_EQ(p->mDetectorInR, 0.0);
  EXPECT_EQ(p->mDetectorFilterL.history, historyL);
  EXPECT_EQ(p->mDetectorFilterR.history, historyR);
  EXPECT_LT(p->mGainReductionDb, -3.0) << "the side-chain drives the compressor";

  // Side-chain on without a host side-chain: a silent detector, the envelope decays, no reduction.
  int block = 0;
  do b.RenderStereo(*p, false);
  while (++block < 200 && p->mGainReductionDb != 0.0);
  EXPECT_EQ(p->mGainReductionDb, 0.0);
  EXPECT_EQ(p->mDetectorInL, 0.0);
}

TEST(QuovanProcessing, ZeroFrameBlockHandsTheNeedleAgainAndChecksTheLatency)
{
  auto p = MakeQuovan();
  p->editorOpen = true;
  HostBlock b(512);
  FillSine(b.inL, 100, 0.9);
  b.RenderStereo(*p);
  const auto first = p->RunEditorTimer();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].second, p->mMeterLevel);

  p->SetParam(kOversampling, 1);
  const std::vector<double> before = ComponentState(*p);
  HostBlock empty(0);
  empty.RenderStereo(*p);
  EXPECT_EQ(ComponentState(*p), before);
  EXPECT_EQ(p->GetLatency(), 64);
  const auto again = p->RunEditorTimer();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0], first[0]);
}

TEST(QuovanProcessing, LongerBlockResetsFirstAndTheDryDelayRestartsAtItsFirstSlot)
{
  auto p = MakeQuovan();
  EXPECT_EQ(p->resets, 1);  // host initialisation
  p->SetParam(kOversampling, 1);
  p->SetParam(kMix, 0);
  HostBlock a(100);
  for (int i = 0; i < 100; ++i) a.inL[i] = a.inR[i] = float(i + 1);
  a.RenderStereo(*p);
  a.RenderStereo(*p);  // not longer: no reset
  EXPECT_EQ(p->resets, 1);
  EXPECT_EQ(p->mDryDelayL.writeIndex, 8);  // 200 samples through a 64-slot ring

  HostBlock b(1024);
  for (int i = 0; i < 1024; ++i) b.inL[i] = b.inR[i] = float(1000 + i);
  b.RenderStereo(*p);
  EXPECT_EQ(p->resets, 2);
  // Slot s last held sample 192 + s (s < 8) or 128 + s of the 200, which is 93 + s or 29 + s; without
  // the restart the first output would come from slot 8.
  EXPECT_EQ(b.outL[0], 93.0f);
  EXPECT_EQ(b.outL[7], 100.0f);
  EXPECT_EQ(b.outL[8], 37.0f);
  EXPECT_EQ(b.outL[63], 92.0f);
  EXPECT_EQ(b.outL[64], 1000.0f);

  b.RenderStereo(*p);
  EXPECT_EQ(p->resets, 2);
}

TEST(QuovanProcessing, NeedleIsHandedOverAtTheEndOfEachBlockAndStartsAtFullDeflection)
{
  auto p = MakeQuovan();
  p->editorOpen = true;
  HostBlock b(480);  // 10 ms
  b.RenderStereo(*p);
  EXPECT_LT(p->mMeterLevel, 1.0);
  EXPECT_GT(p->mMeterLevel, 0.8);
  EXPECT_EQ(p->mMeterTarget, 0.0) << "no reduction, no deflection";
  auto delivered = p->RunEditorTimer();
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0], std::make_pair(int(kMeter), p->mMeterLevel));
  EXPECT_EQ(p->GetParam(kMeter)->Value(), 0.0) << "the stored value does not change";

  // From 1.0 to 1 % in 0.3 s of silence.
  for (int i = 1; i < 30; ++i) b.RenderStereo(*p);
  EXPECT_NEAR(p->mMeterLevel, 0.01, 1e-9);

  // With gain reduction the target is the fraction of gain taken away.
  FillSine(b.inL, 100, 0.99);
  b.inR = b.inL;
  p->SetParam(kInput, 0);
  b.RenderStereo(*p);
  EXPECT_LT(p->mGainReductionDb, -10.0);
  EXPECT_DOUBLE_EQ(p->mMeterTarget, 1.0 - std::exp(p->mGainReductionDb * 0.1151292546497));
  EXPECT_EQ(p->mGain, std::exp(p->mGainReductionDb * 0.1151292546497));
}

TEST(QuovanProcessing, NonFiniteInputSampleLeavesTheChainWithinTheFirLength)
{
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  for (int oversampling : {0, 1})
    for (bool sidechain : {false, true})
      for (float value : bad) {
        SCOPED_TRACE(testing::Message() << "oversampling " << oversampling << " sidechain " << sidechain << " value "
                                        << value);
        auto p = MakeQuovan();
        p->SetParam(kOversampling, oversampling);
        p->SetParam(kSidechain, sidechain);
        p->SetParam(kMix, 60);
        const int badAt = 100;
        for (int block = 0; block < 8; ++block) {
          HostBlock b(512);
          FillSine(b.inL, 220, 0.9, block * 512);
          FillSine(b.inR, 330, 0.9, block * 512);
          FillSine(b.sc, 110, 0.9, block * 512);
          if (block == 0) (sidechain ? b.sc : b.inL)[badAt] = value;
          b.RenderStereo(*p, sidechain);
          for (int i = 0; i < 512; ++i) {
            const int t = block * 512 + i;
            const bool dryCarriesIt = !sidechain && t == badAt + (oversampling ? 64 : 0);
            if (t >= badAt + kFirTaps || (t < badAt)) {
              ASSERT_TRUE(std::isfinite(b.outL[i]) && std::isfinite(b.outR[i])) << "frame " << t;
            } else if (dryCarriesIt) {
              // The dry path is mixed in as it comes.
              EXPECT_FALSE(std::isfinite(b.outL[i]));
            }
          }
        }
        EXPECT_TRUE(AllFinite(ComponentState(*p)));
        EXPECT_TRUE(std::isfinite(p->mDetectorMono));
      }
}

TEST(QuovanProcessing, HugeFiniteInputSampleLeavesNoNonFiniteOutputBehind)
{
  // A float holds samples far beyond full scale; through the saturation (u^5) such a sample
  // leaves single precision on its way into the blockers. From the large sample's own frame on,
  // every output sample is finite: the wet path carries silence where it overflowed, the dry path
  // the sample itself, which a float holds. (Found over this table; with "Output" at +36 dB the
  // blockers' ringing after such a sample can still exceed a float for a few hundred frames,
  // and recovers as any ringing does.)
  constexpr int kFramesUntilFinite = 0;
  constexpr int kBlocks = 8;
  for (int oversampling : {0, 1})
    for (bool mono : {false, true})
      for (double mix : {100.0, 60.0})
        for (float value : {1e10f, 1e30f, 3e38f, -3e38f})
          for (int hugeAt : {0, 511, 700}) {  // the first frame after the reset, a block's last, any
            SCOPED_TRACE(testing::Message() << "oversampling " << oversampling << " mono " << mono << " mix " << mix
                                            << " value " << value << " at " << hugeAt);
            auto p = MakeQuovan();
            p->SetParam(kOversampling, oversampling);
            p->SetParam(kMix, mix);
            for (int block = 0; block < kBlocks; ++block) {
              HostBlock b(512);
              FillSine(b.inL, 220, 0.5, block * 512);
              FillSine(b.inR, 330, 0.5, block * 512);
              if (hugeAt / 512 == block) b.inL[std::size_t(hugeAt % 512)] = value;
              if (mono) {
                b.RenderMono(*p);
              } else {
                b.RenderStereo(*p);
              }
              for (int i = 0; i < 512; ++i) {
                const int t = block * 512 + i;
                if (t < hugeAt + kFramesUntilFinite) continue;
                ASSERT_TRUE(std::isfinite(b.outL[std::size_t(i)]) && (mono || std::isfinite(b.outR[std::size_t(i)])))
                    << "frame " << t;
              }
            }
            EXPECT_TRUE(AllFinite(ComponentState(*p)));
          }
}

TEST(QuovanProcessing, HugeDetectorSignalLeavesTheCompressorWorking)
{
  // With the equaliser's boosts, a detector signal near the top of the float range leaves single
  // precision in a section. The envelope then rises very high and releases from there; it must
  // come back to the signal's level rather than stay NaN (and the compression off) for good.
  // Through the detector filters, whose long tail keeps such an input far above full scale for
  // many seconds, it must at least stay a number that compresses.
  const struct {
    const char* what;
    bool sidechain;
    bool alternating;  // full scale of the float range with the sign flipping, else one sample
  } cases[] = {
      {"side-chain sample", true, false},
      {"side-chain square", true, true},
      {"input sample", false, false},
      {"input square", false, true},
  };
  constexpr int kBlock = 1024;
  constexpr int kBlocks = 300;  // 6.4 s: the envelope releases from 1e34 at the shortest "Release"
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<QuovanProbe> plugs[] = {MakeQuovan(), MakeQuovan()};  // [1] never sees the huge signal
    for (auto& p : plugs) {
      p->SetParam(kSidechain, c.sidechain);
      p->SetParam(kMidGain, 6);
      p->SetParam(kHF, -12);  // +6 dB at 10 kHz
      p->SetParam(kRelease, 50);
    }
    for (int block = 0; block < kBlocks; ++block)
      for (int k = 0; k < 2; ++k) {
        HostBlock b(kBlock);
        FillSine(b.inL, 220, 0.9, block * kBlock);
        FillSine(b.inR, 330, 0.9, block * kBlock);
        FillSine(b.sc, 110, 0.9, block * kBlock);
        if (k == 0 && block == 1)
          for (int i = 100; i < 104; ++i) {
            const float v = c.alternating ? (i % 2 ? 3.4e38f : -3.4e38f) : (i == 100 ? 3e38f : 0.5f);
            if (c.sidechain) {
              b.sc[std::size_t(i)] = v;
            } else {
              b.inL[std::size_t(i)] = b.inR[std::size_t(i)] = v;
            }
          }
        b.RenderStereo(*plugs[k], c.sidechain);
      }
    EXPECT_TRUE(std::isfinite(plugs[0]->mCompressor.envelope));
    EXPECT_LT(plugs[0]->mGainReductionDb, -1.0);
    EXPECT_LT(plugs[1]->mGainReductionDb, -1.0);
    if (c.sidechain) {
      EXPECT_NEAR(plugs[0]->mGainReductionDb, plugs[1]->mGainReductionDb, 0.5);
    }
  }
}
