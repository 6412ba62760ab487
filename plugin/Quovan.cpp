#include "plugin/Quovan.h"

#include <cmath>

using iplug::IParam;
using iplug::sample;

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// 10^(dB / 20) as exp(dB * ln(10) / 20).
constexpr double kDbToGainExp = 0.1151292546497;

// Control values of the detector filters.
constexpr double kDetectorP1 = 0.55;
constexpr double kDetectorP2 = 1.0;
constexpr double kDetectorP3 = 0.5;
constexpr double kDetectorP4 = 0.25;

iplug::Config MakeConfig()
{
  return iplug::Config{
      .nParams = kParamCount,
      .nPresets = 1,
      .channelIOStr = "1-1 1.1-1 1.2-1 1.2-2 2.1-1 2.1-2 2-2 2.2-2",
      .pluginName = "Quovan",
      .productName = "Quovan",
      .mfrName = "Orvandel",
      .vendorVersion = 0x60000,
      .uniqueID = iplug::FourCharCode("QVN1"),
      .mfrID = iplug::FourCharCode("Zelm"),
      .latency = 0,
      .plugDoesMidiIn = false,
      .plugDoesMidiOut = false,
      .plugDoesMPE = false,
      .plugDoesChunks = true,
      .plugType = 0,
      .plugHasUI = true,
      .plugWidth = kEditorWidth,
      .plugHeight = kEditorHeight,
      .plugMinWidth = kEditorMinWidth,
      .plugMaxWidth = kEditorMaxWidth,
      .plugMinHeight = kEditorMinHeight,
      .plugMaxHeight = kEditorMaxHeight,
      .plugHostResize = false,
      .bundleID = "",
  };
}

// A host may hand over NaN or infinity; in a recursive filter or the envelope one such sample
// would stay for the life of the instance.
double FiniteOrZero(double x) QV_NONBLOCKING { return std::isfinite(x) ? x : 0.0; }

}  // namespace

Quovan::Quovan(const iplug::InstanceInfo& info) : iplug::IPlugAAX(info, MakeConfig())
{
  const IParam::ShapeLinear linear;
  auto declareDouble = [&](int idx, const char* name, double defaultVal, double minVal, double maxVal, double step,
                           const char* label) {
    GetParam(idx)->InitDouble(name, defaultVal, minVal, maxVal, step, label, IParam::kFlagsNone, "", linear,
                              IParam::kUnitCustom, nullptr);
  };
  auto declareInt = [&](int idx, const char* name, int defaultVal) {
    GetParam(idx)->InitInt(name, defaultVal, 0, 1, "", IParam::kFlagsNone, "");
  };

  declareDouble(kAttack, "Attack", 500.0, 20.0, 800.0, 1.0, "uS");
  declareDouble(kRelease, "Release", 400.0, 50.0, 1100.0, 1.0, "ms");
  declareDouble(kOutput, "Output", 0.0, 0.0, 36.0, 0.1, "dB");
  declareDouble(kInput, "Input", -77.0, -96.0, 0.0, 0.1, "dB");
  declareDouble(kMix, "Mix", 100.0, 0.0, 100.0, 1.0, "%");
  declareDouble(kHF, "HF", 0.0, -12.0, 0.0, 1.0, "dB");
  declareDouble(kHPF, "HPF", 20.0, 20.0, 500.0, 1.0, "Hz");
  declareDouble(kMidGain, "Mid Gain", 0.0, -6.0, 6.0, 1.0, "dB");
  declareDouble(kMidFrequency, "Mid Frequency", 0.5, 0.5, 10.0, 0.1, "kHz");
  declareDouble(kRatio, "Ratio", 4.0, 4.0, 20.0, 1.0, ":1");
  declareInt(kBypass, "Bypass", 1);
  declareInt(kSidechain, "Sidechain", 0);
  declareInt(kSlam, "SLAM", 0);
  declareInt(kOversampling, "Oversampling", 0);

  GetParam(kOversampling)->SetDisplayText(0.0, "Oversampling Off");
  GetParam(kOversampling)->SetDisplayText(1.0, "Oversampling On");

  mMakeGraphicsFunc = [this]() { return CreateEditorGraphics(); };
  mLayoutFunc = [](iplug::igraphics::IGraphics* pGraphics) { LayoutEditor(pGraphics); };
}

Quovan::~Quovan() = default;

void Quovan::ApplyParamChange(int paramIdx)
{
  // "Sidechain" is read from the parameter store by the processing; kMeter and kSpare feed nothing.
  if (paramIdx < 0 || paramIdx > kOversampling || paramIdx == kMeter || paramIdx == kSidechain) return;
  const double v = GetParam(paramIdx)->Value();
  switch (paramIdx) {
    case kAttack: mAttack.store(v, kRelaxed); break;
    case kRelease: mReleaseMs.store(v, kRelaxed); break;
    case kOutput: mOutputGain.store(std::pow(10.0, v / 20.0), kRelaxed); break;
    case kInput: mInputDb.store(v, kRelaxed); break;
    case kHF: mHfDb.store(v, kRelaxed); break;
    case kHPF: mHpfHz.store(v, kRelaxed); break;
    case kMidGain: mMidGainDb.store(v, kRelaxed); break;
    case kMidFrequency: mMidFreqKhz.store(v, kRelaxed); break;
    case kMix: mMix.store(v / 100.0, kRelaxed); break;
    case kRatio: mRatio.store(v, kRelaxed); break;
    case kSlam: {
      const int n = static_cast<int>(v);
      if (n == 0) mSlamDivisor.store(10.0, kRelaxed);
      else if (n == 1) mSlamDivisor.store(100.0, kRelaxed);
      break;
    }
    case kBypass: {
      const int n = static_cast<int>(v);
      if (n == 0 || n == 1) mBypass.store(n, kRelaxed);
      break;
    }
    case kOversampling: {
      // The factor first: the processing reads it every sample, the latency only at block end.
      const int n = static_cast<int>(v);
      if (n == 0) {
        mOversampleFactor.store(0, kRelaxed);
        mLatency.store(0, kRelaxed);
      } else if (n == 1) {
        mOversampleFactor.store(2, kRelaxed);
        mLatency.store(kOversamplingLatency, kRelaxed);
      }
      break;
    }
    default: break;
  }
}

void Quovan::ProcessAudioBlock(sample** inputs, sample** outputs, int nFrames) QV_NONBLOCKING
{
  const double fs = GetSampleRate();

  mDetectorFilterL.setSampleRate(fs);
  mDetectorFilterR.setSampleRate(fs);

  // "Input" -96..0 dB sets the threshold 0..-60 dB for the whole block.
  mThresholdMap = linearMap{mInputDb.load(kRelaxed), -96.0, 0.0, 0.0, -60.0, 0.0};
  mThresholdMap.result = mThresholdMap.outMin + (mThresholdMap.value - mThresholdMap.inMin) /
                                                    (mThresholdMap.inMax - mThresholdMap.inMin) *
                                                    (mThresholdMap.outMax - mThresholdMap.outMin);
  const double thresholdDb = mThresholdMap.result;

  mDetectorHighPass.configure(kHighPass, mHpfHz.load(kRelaxed) / fs, 0.707, 0.0);
  mDetectorMidPeak.configure(kPeak, mMidFreqKhz.load(kRelaxed) * 1000.0 / fs, 0.207, mMidGainDb.load(kRelaxed));
  mDetectorHighShelf.configure(kHighShelf, 10000.0 / fs, 0.207, -mHfDb.load(kRelaxed) - 6.0);
  mOutputBlockerL.configure(kBandPass, 5000.0 / fs, 0.0005, 0.0);
  mOutputBlockerR.configure(kBandPass, 5000.0 / fs, 0.0005, 0.0);

  if (mBypass.load(kRelaxed) == 0) {
    // Pass-through: nothing advances, the input goes out undelayed and the needle rests at 1.
    const int nOut = NOutChansConnected();
    for (int i = 0; i < nFrames; ++i)
      for (int ch = 0; ch < nOut; ++ch) outputs[ch][i] = inputs[ch][i];
    if (GetLatency() != 0) SetLatency(0);
    SendParameterValueFromAPI(kMeter, 1.0, false);
    return;
  }

  const IParam& sidechain = *GetParam(kSidechain);
  for (int i = 0; i < nFrames; ++i) {
    // The detector and wet paths take a non-finite sample as silence; the dry path as it is.
    mInputL = FiniteOrZero(inputs[0][i]);
    mInputR = FiniteOrZero(inputs[1][i]);

    if (static_cast<int>(sidechain.Value()) == 0) {
      mDetectorInL = mDetectorFilterL.tick(mInputL, kDetectorP1, kDetectorP2, kDetectorP3, kDetectorP4);
      mDetectorInR = mDetectorFilterR.tick(mInputR, kDetectorP1, kDetectorP2, kDetectorP3, kDetectorP4);
    } else {
      mDetectorInL = FiniteOrZero(inputs[2][i]);
      mDetectorInR = FiniteOrZero(inputs[3][i]);
    }

    const float mono = static_cast<float>((mDetectorInL + mDetectorInR) * 0.5);
    mDetectorMono = mDetectorHighShelf.process(mDetectorMidPeak.process(mDetectorHighPass.process(mono)));

    mGainReductionDb = mCompressor.computeGainReduction(mDetectorMono);

    // Read now, used from the next sample on.
    mCompressor.setAttackMs(mAttack.load(kRelaxed) / mSlamDivisor.load(kRelaxed));
    mCompressor.setReleaseMs(mReleaseMs.load(kRelaxed));
    mCompressor.setHoldMs(0.0);
    mCompressor.setRatio(mRatio.load(kRelaxed));
    mCompressor.setThresholdDb(thresholdDb);
    mCompressor.setKneeFraction(0.2);
    mCompressor.setHardLimit(0);

    mGain = std::exp(mGainReductionDb * kDbToGainExp);

    const int factor = mOversampleFactor.load(kRelaxed);
    if (factor == 2) {
      // Pass 0 takes the input, pass 1 a stuffed zero; only pass 0's decimated output is kept.
      mOsWorkL = 2.0 * mUpsamplerL.process(mInputL);
      mOsWorkR = 2.0 * mUpsamplerR.process(mInputR);
      mOsWorkL = Saturate(mOsWorkL) * mGain;
      mOsWorkR = Saturate(mOsWorkR) * mGain;
      mDecimatedL = mDownsamplerL.process(mOsWorkL);
      mDecimatedR = mDownsamplerR.process(mOsWorkR);

      mOsWorkL = 2.0 * mUpsamplerL.process(0.0);
      mOsWorkR = 2.0 * mUpsamplerR.process(0.0);
      mOsWorkL = Saturate(mOsWorkL) * mGain;
      mOsWorkR = Saturate(mOsWorkR) * mGain;
      mDownsamplerL.process(mOsWorkL);
      mDownsamplerR.process(mOsWorkR);

      mCompressedL = mDecimatedL;
      mCompressedR = mDecimatedR;
    } else {
      mCompressedL = Saturate(mInputL) * mGain;
      mCompressedR = Saturate(mInputR) * mGain;
    }

    const double outputGain = mOutputGain.load(kRelaxed);
    mWetL = mOutputBlockerL.process(static_cast<float>(mCompressedL)) * outputGain;
    mWetR = mOutputBlockerR.process(static_cast<float>(mCompressedR)) * outputGain;

    if (factor == 2) {
      mDryL = mDryDelayL.process(inputs[0][i], kOversamplingLatency);
      mDryR = mDryDelayR.process(inputs[1][i], kOversamplingLatency);
    } else {
      mDryL = inputs[0][i];
      mDryR = inputs[1][i];
    }

    const double mix = mMix.load(kRelaxed);
    mMixedL = (1.0 - mix) * mDryL + mix * mWetL;
    mMixedR = (1.0 - mix) * mDryR + mix * mWetR;

    const int bypass = mBypass.load(kRelaxed);
    if (bypass == 0) {
      outputs[0][i] = inputs[0][i];
      outputs[1][i] = inputs[1][i];
      mMeterTarget = 0.0;
    } else {
      outputs[0][i] = mMixedL;
      outputs[1][i] = mMixedR;
      mMeterTarget = 1.0 - mGain;  // the fraction of the gain taken away
    }
    mMeterLevel = mMeterBallistics.process(mMeterTarget, fs);
  }

  SendParameterValueFromAPI(kMeter, mMeterLevel, false);
  const int latency = mLatency.load(kRelaxed) * mBypass.load(kRelaxed);
  if (latency != GetLatency()) SetLatency(latency);
}

void Quovan::ResetProcessing() QV_NONBLOCKING
{
  mCompressor.setup(kPeakDetect, 10.0, 100.0, 0.0, GetSampleRate());
  mCompressor.hardLimit = 0;
  mCompressor.kneeFraction = 10.0;
  mCompressor.ratio = 10.0;
  mCompressor.kneeWidthDb = 0.0;
  mCompressor.gainReductionDb = 0.0;
  mCompressor.thresholdDb = 0.0;
  mCompressor.kneeLowDb = 0.0;
  mCompressor.kneeHighDb = 0.0;
  mCompressor.slope = 0.9;

  mUpsamplerL.clear();
  mDownsamplerL.clear();
  mUpsamplerR.clear();
  mDownsamplerR.clear();

  // The buffers keep their samples: after a reset the dry path first replays what they hold.
  mDryDelayL.writeIndex = 0;
  mDryDelayL.output = 0.0;
  mDryDelayR.writeIndex = 0;
  mDryDelayR.output = 0.0;
}
