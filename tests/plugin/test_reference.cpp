// The plug-in's processing against the plain chain, bit for bit, over long random runs: parameter
// changes between blocks, resets, mono and stereo, side-chain, oversampling switched on and off,
// silence, impulses, loud and non-finite samples, several sample rates.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "QuovanProbe.h"
#include "ReferenceChain.h"

namespace {

// The handler's derivation, applied to the reference from the value the plug-in stored.
void ApplyToReference(ReferenceChain& r, int idx, double v)
{
  switch (idx) {
    case kAttack: r.attack = v; break;
    case kRelease: r.releaseMs = v; break;
    case kOutput: r.outputGain = std::pow(10.0, v / 20.0); break;
    case kInput: r.inputDb = v; break;
    case kHF: r.hfDb = v; break;
    case kHPF: r.hpfHz = v; break;
    case kMidGain: r.midGainDb = v; break;
    case kMidFrequency: r.midFreqKhz = v; break;
    case kMix: r.mix = v / 100.0; break;
    case kSlam: r.slamDivisor = v == 0 ? 10.0 : 100.0; break;
    case kRatio: r.ratio = v; break;
    case kSidechain: r.sidechain = int(v); break;
    case kBypass: r.bypass = int(v); break;
    case kOversampling:
      r.oversampleFactor = v == 0 ? 0 : 2;
      r.latencySetting = v == 0 ? 0 : kOversamplingLatency;
      break;
    default: break;
  }
}

// The same bits; any two NaNs count as the same (compilers need not keep a NaN's sign or payload,
// and swap the operands of a product at will).
bool Same(double a, double b)
{
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (std::isnan(a) && std::isnan(b));
}

template <typename Array>
bool SameArray(const Array& a, const Array& b)
{
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!Same(a[i], b[i])) return false;
  return true;
}

struct Scenario {
  unsigned seed;
  double sampleRate;
  bool mono;
  bool wild;  // loud, non-finite and denormal-range samples
  // One sample beyond single precision: direct callers may pass any double. Oversampled, a sample
  // this large overflows the saturation and fills the down-sampler with infinities.
  double huge = 0.0;
  bool hugeOversampled = true;
};

class Runner {
public:
  explicit Runner(const Scenario& s) : mScenario(s), mRng(s.seed), mPlug(MakeQuovan(s.sampleRate))
  {
    mRef.fs = s.sampleRate;
    mRef.reset();
    if (s.mono) {
      mPlug->SetChannelConnections(iplug::kInput, 1, 1, false);
      mPlug->SetChannelConnections(iplug::kOutput, 1, 1, false);
      mRef.connectedOutputs = 1;
    }
  }

  void Run(int blocks)
  {
    for (int b = 0; b < blocks; ++b) {
      ChangeSomething();
      const int n = BlockSize();
      MakeInput(n);
      double* ins[] = {mIn[0].data(), mIn[1].data(), mIn[2].data(), mIn[3].data()};
      std::vector<double> outP[2], outR[2];
      for (int ch = 0; ch < 2; ++ch) {
        outP[ch].assign(std::size_t(n), -123.0);
        outR[ch].assign(std::size_t(n), -123.0);
      }
      double* pOuts[] = {outP[0].data(), outP[1].data()};
      double* rOuts[] = {outR[0].data(), outR[1].data()};
      mPlug->ProcessAudioBlock(ins, pOuts, n);
      mRef.process(ins, rOuts, n);
      for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
          ASSERT_TRUE(Same(outP[ch][std::size_t(i)], outR[ch][std::size_t(i)]))
              << "block " << b << " channel " << ch << " frame " << i << ": " << outP[ch][std::size_t(i)]
              << " vs " << outR[ch][std::size_t(i)];
      ASSERT_TRUE(Same(mPlug->mMeterLevel, mRef.meterLevel)) << "block " << b;
      ASSERT_EQ(mPlug->GetLatency(), mRef.reportedLatency) << "block " << b;
      mFrames += n;
    }
    CompareState();
  }

  long Frames() const { return mFrames; }
  void Set(int idx, double v)
  {
    mPlug->SetParam(idx, v);
    ApplyToReference(mRef, idx, mPlug->GetParam(idx)->Value());
  }

private:
  void ChangeSomething()
  {
    // The large sample must meet the half-band filters, so those runs keep their settings.
    if (mScenario.huge != 0.0) return;
    std::uniform_real_distribution<double> u(0.0, 1.0);
    if (u(mRng) < 0.02) {
      mPlug->ResetProcessing();
      mRef.reset();
    }
    const int changes = u(mRng) < 0.3 ? 1 + int(u(mRng) * 3) : 0;
    for (int c = 0; c < changes; ++c) {
      static const int kSlots[] = {kAttack, kRelease, kOutput, kInput, kHF, kHPF, kMidGain, kMidFrequency,
                                   kMix, kSlam, kRatio, kSidechain, kBypass, kOversampling};
      const int idx = kSlots[int(u(mRng) * 14) % 14];
      const iplug::IParam& param = *mPlug->GetParam(idx);
      double v = param.GetMin() + u(mRng) * (param.GetMax() - param.GetMin());
      const double pick = u(mRng);
      if (pick < 0.15) v = param.GetMin();
      else if (pick < 0.3) v = param.GetMax();
      else if (pick < 0.4) v = param.GetDefault();
      // "Bypass" 0 freezes everything: keep it rarer than the rest.
      if (idx == kBypass && v < 0.5 && u(mRng) < 0.5) v = 1;
      mPlug->SetParam(idx, v);
      ApplyToReference(mRef, idx, param.Value());
    }
  }

  int BlockSize()
  {
    static const int kSizes[] = {512, 512, 512, 256, 100, 64, 63, 1, 0, 1024, 2000, 7};
    std::uniform_int_distribution<int> pick(0, int(std::size(kSizes)) - 1);
    return kSizes[pick(mRng)];
  }

  void MakeInput(int n)
  {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, 0.3);
    const int kind = int(u(mRng) * 6);
    const double level = u(mRng) < 0.3 ? 0.05 : 0.95;
    for (auto& ch : mIn) ch.assign(std::size_t(n), 0.0);
    for (int i = 0; i < n; ++i, ++mT) {
      double l = 0, r = 0, s = 0;
      switch (kind) {
        case 0: break;  // silence
        case 1:
          l = level * std::sin(0.05 * mT);
          r = level * std::sin(0.031 * mT);
          s = std::sin(0.002 * mT);
          break;
        default:
          l = level * noise(mRng);
          r = level * noise(mRng);
          s = noise(mRng);
          break;
      }
      if (kind == 5 && i % 97 == 0) l = r = 1.0;  // impulses
      if (mScenario.wild) {
        const double w = u(mRng);
        if (w < 0.002) l = std::numeric_limits<double>::quiet_NaN();
        else if (w < 0.003) r = std::numeric_limits<double>::infinity();
        else if (w < 0.004) s = -std::numeric_limits<double>::infinity();
        else if (w < 0.01) l *= 1e4;
        else if (w < 0.02) r = 1e-310;
      }
      // Host samples are single precision.
      mIn[0][std::size_t(i)] = float(l);
      mIn[1][std::size_t(i)] = mScenario.mono ? 0.0 : float(r);
      mIn[2][std::size_t(i)] = float(s);
      mIn[3][std::size_t(i)] = mScenario.mono ? float(0.5 * s) : 0.0;
      if (mScenario.huge != 0.0 && mT == 3000) mIn[0][std::size_t(i)] = mScenario.huge;
    }
  }

  void CompareState()
  {
    const QuovanProbe& p = *mPlug;
    const ReferenceChain& r = mRef;
    auto sameBiquad = [](const biquad& a, const biquad& b) { return Same(a.z1, b.z1) && Same(a.z2, b.z2); };
    EXPECT_TRUE(sameBiquad(p.mDetectorHighPass, r.highPass));
    EXPECT_TRUE(sameBiquad(p.mDetectorMidPeak, r.midPeak));
    EXPECT_TRUE(sameBiquad(p.mDetectorHighShelf, r.highShelf));
    EXPECT_TRUE(sameBiquad(p.mOutputBlockerL, r.blockerL));
    EXPECT_TRUE(sameBiquad(p.mOutputBlockerR, r.blockerR));
    EXPECT_TRUE(SameArray(p.mDetectorFilterL.history, r.detL.history));
    EXPECT_TRUE(SameArray(p.mDetectorFilterR.history, r.detR.history));
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_TRUE(SameArray(p.mDetectorFilterL.controlState[k], r.detL.controlState[k]));
      EXPECT_TRUE(SameArray(p.mDetectorFilterR.controlState[k], r.detR.controlState[k]));
    }
    EXPECT_TRUE(Same(p.mCompressor.envelope, r.comp.envelope));
    EXPECT_TRUE(Same(p.mCompressor.attackCoef, r.comp.attackCoef));
    EXPECT_TRUE(Same(p.mCompressor.slope, r.comp.slope));
    EXPECT_TRUE(Same(p.mCompressor.kneeLowDb, r.comp.kneeLowDb));
    EXPECT_TRUE(Same(p.mGainReductionDb, r.gainReductionDb));
    EXPECT_TRUE(Same(p.mMeterBallistics.state, r.needle.state));
    for (auto [a, b] : {std::pair{&p.mUpsamplerL, &r.upL}, std::pair{&p.mDownsamplerL, &r.downL},
                        std::pair{&p.mUpsamplerR, &r.upR}, std::pair{&p.mDownsamplerR, &r.downR}}) {
      EXPECT_TRUE(SameArray(a->history, b->history));
      EXPECT_EQ(a->newest, b->newest);
      EXPECT_EQ(a->denormalGuard, b->denormalGuard);
      EXPECT_EQ(a->wideInputs, b->wideInputs);
    }
    EXPECT_EQ(p.mDryDelayL.writeIndex, r.dryL.writeIndex);
    EXPECT_TRUE(SameArray(p.mDryDelayR.buffer, r.dryR.buffer));
  }

  Scenario mScenario;
  std::mt19937 mRng;
  std::unique_ptr<QuovanProbe> mPlug;
  ReferenceChain mRef;
  std::vector<double> mIn[4];
  long mT = 0;
  long mFrames = 0;
};

}  // namespace

TEST(QuovanReference, ProcessingMatchesThePlainChainBitForBit)
{
  const Scenario scenarios[] = {
      {1, 48000, false, false}, {2, 44100, false, false}, {3, 96000, false, true}, {4, 48000, true, false},
      {5, 192000, false, false}, {6, 22050, true, true},  {7, 48000, false, true}, {8, 44100, true, false},
      {9, 48000, false, false, 1e70}, {10, 48000, false, false, 1e300},
      // Within a float, but the saturation takes it beyond one before the blockers.
      {11, 48000, false, false, 3e38}, {12, 48000, true, false, 1e10, false},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(testing::Message() << "seed " << s.seed << " rate " << s.sampleRate << " mono " << s.mono
                                    << " wild " << s.wild << " huge " << s.huge);
    Runner runner(s);
    if (s.huge != 0.0 && s.hugeOversampled) {
      // Oversampling from the start, so the large sample meets the half-band filters.
      runner.Set(kOversampling, 1);
    }
    runner.Run(400);
    if (HasFatalFailure()) return;
  }
}

TEST(QuovanReference, RenderEntryMatchesThePlainChain)
{
  // Through the host's float buffers: widened, processed, narrowed.
  auto p = MakeQuovan(48000);
  ReferenceChain r;
  r.reset();
  p->SetParam(kOversampling, 1);
  ApplyToReference(r, kOversampling, 1);
  p->SetParam(kInput, -50);
  ApplyToReference(r, kInput, -50);
  std::mt19937 rng(11);
  std::normal_distribution<float> noise(0.0f, 0.4f);
  for (int b = 0; b < 50; ++b) {
    HostBlock block(480);
    for (int i = 0; i < 480; ++i) {
      block.inL[i] = noise(rng);
      block.inR[i] = noise(rng);
    }
    block.RenderStereo(*p);
    std::vector<double> inL(block.inL.begin(), block.inL.end()), inR(block.inR.begin(), block.inR.end());
    std::vector<double> zero(480, 0.0), outL(480), outR(480);
    double* ins[] = {inL.data(), inR.data(), zero.data(), zero.data()};
    double* outs[] = {outL.data(), outR.data()};
    r.process(ins, outs, 480);
    for (int i = 0; i < 480; ++i) {
      ASSERT_EQ(block.outL[i], float(outL[i])) << b << " " << i;
      ASSERT_EQ(block.outR[i], float(outR[i])) << b << " " << i;
    }
  }
}
