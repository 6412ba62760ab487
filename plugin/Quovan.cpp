#include "plugin/Quovan.h"

#include <algorithm>
#include <cmath>

#include "plugin/QuovanKernels.h"

using iplug::IParam;
using iplug::sample;
using quovan::Stereo;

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
      .channelIOStr = kChannelIOText,
      .pluginName = kProductName,
      .productName = kProductName,
      .mfrName = kManufacturerName,
      .vendorVersion = kVersion,
      .uniqueID = kProductID,
      .mfrID = kManufacturerID,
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
  const sample* inL = inputs[0];
  const sample* inR = inputs[1];
  const sample* scL = inputs[2];
  const sample* scR = inputs[3];
  sample* outL = outputs[0];
  sample* outR = outputs[1];

  // Working copies of the small components: their state stays in registers through the loops, out
  // of reach of the output stores, and goes back after them.
  biquad highPass = mDetectorHighPass;
  biquad midPeak = mDetectorMidPeak;
  biquad highShelf = mDetectorHighShelf;
  quovan::StereoBiquad blockers;
  blockers.Load(mOutputBlockerL, mOutputBlockerR);
  compressor comp = mCompressor;
  double needle = mMeterBallistics.state;
  const double needleCoef = vuBallistics::coefficient(fs);
  quovan::StereoDetector detectors;
  quovan::StereoDetector::State detectorState;
  const bool stereoDetectors = detectors.Load(mDetectorFilterL, mDetectorFilterR, detectorState);

  // The values of the current sample, as the last sample leaves them; pairs hold left in lane 0.
  double inputL = mInputL, inputR = mInputR;
  double detectorInL = mDetectorInL, detectorInR = mDetectorInR, detectorMono = mDetectorMono;
  double gainReductionDb = mGainReductionDb, gain = mGain;
  double osWorkL = mOsWorkL, osWorkR = mOsWorkR, decimatedL = mDecimatedL, decimatedR = mDecimatedR;
  Stereo compressed{mCompressedL, mCompressedR};
  Stereo wet{mWetL, mWetR};
  Stereo dry{mDryL, mDryR};
  Stereo mixed{mMixedL, mMixedR};
  double meterTarget = mMeterTarget;

  quovan::SlopeCache slope;
  quovan::SilenceBound silenceFirst, silenceRest;
  quovan::QuotientCache attackMs;
  quovan::Oversampler oversampler;

  // The chain runs in passes over pieces of the block: detector, gain computer, up-sampling,
  // down-sampling, output. Each pass carries only its own short recurrences, so the processor
  // overlaps many samples of it. Every setting is still read once for each sample, in the pass that
  // uses it.
  constexpr int kPiece = 256;
  double monoPiece[kPiece];
  double gainPiece[kPiece];
  double slopePiece[kPiece];
  double levelPiece[kPiece];  // the envelope, then its level in dB
  bool silentPiece[kPiece];
  bool oversampledPiece[kPiece];
  Stereo inputPiece[kPiece];
  Stereo up0Piece[kPiece];
  Stereo up1Piece[kPiece];
  Stereo decimatedPiece[kPiece];
  for (int start = 0; start < nFrames; start += kPiece) {
    const int n = std::min(kPiece, nFrames - start);

    bool anyOversampled = false;
    for (int j = 0; j < n; ++j) {
      const int i = start + j;
      // The detector and wet paths take a non-finite sample as silence; the dry path as it is.
      inputL = FiniteOrZero(inL[i]);
      inputR = FiniteOrZero(inR[i]);
      inputPiece[j] = {inputL, inputR};
      // The oversampling flag is read once for each sample, here, and serves the sample's wet and
      // dry paths.
      oversampledPiece[j] = mOversampleFactor.load(kRelaxed) == 2;
      anyOversampled = anyOversampled || oversampledPiece[j];
      if (static_cast<int>(sidechain.Value()) == 0) {
        if (stereoDetectors) {
          const Stereo detected = detectors.Tick(detectorState, inputPiece[j]);
          detectorInL = detected.get(0);
          detectorInR = detected.get(1);
        } else {
          detectorInL = mDetectorFilterL.tick(inputL, kDetectorP1, kDetectorP2, kDetectorP3, kDetectorP4);
          detectorInR = mDetectorFilterR.tick(inputR, kDetectorP1, kDetectorP2, kDetectorP3, kDetectorP4);
        }
      } else {
        detectorInL = FiniteOrZero(scL[i]);
        detectorInR = FiniteOrZero(scR[i]);
      }
      monoPiece[j] = quovan::FiniteSingleOrZero(static_cast<float>((detectorInL + detectorInR) * 0.5));
    }

    // The equaliser of the mono detector signal, in its own pass: the detector filters' recursion
    // is long, the sections' short. A huge detector signal (a side-chain near the top of the
    // float range, boosted) can leave single precision in a section; what is not finite goes on
    // as silence, for one infinity would stay as NaN in the next section or the envelope.
    for (int j = 0; j < n; ++j) {
      const float hp = quovan::FiniteSingleOrZero(highPass.process(static_cast<float>(monoPiece[j])));
      const float mp = quovan::FiniteSingleOrZero(midPeak.process(hp));
      detectorMono = quovan::FiniteSingleOrZero(highShelf.process(mp));
      monoPiece[j] = detectorMono;
    }

    // compressor::computeGainReduction in three passes: the envelope (with the settings, read now
    // and used from the next sample on) carries the only recursion; the level and the gain are a
    // logarithm and an exponential of each sample's own values, so the passes after it run their
    // calls side by side instead of one after the other.
    // The threshold and knee seen by the piece's first sample are those it starts with; its
    // settings then leave those that every later sample sees, as each sample sets the same
    // threshold and knee fraction again.
    const quovan::Knee kneeFirst = quovan::Knee::Of(comp);
    for (int j = 0; j < n; ++j) {
      const double s = slope.For(comp.hardLimit, comp.ratio);
      comp.slope = s;
      slopePiece[j] = s;
      levelPiece[j] = quovan::EnvelopeStep(comp, monoPiece[j]);

      comp.setAttackMs(attackMs.For(mAttack.load(kRelaxed), mSlamDivisor.load(kRelaxed)));
      comp.setReleaseMs(mReleaseMs.load(kRelaxed));
      comp.setHoldMs(0.0);
      comp.setRatio(mRatio.load(kRelaxed));
      comp.setThresholdDb(thresholdDb);
      comp.setKneeFraction(0.2);
      comp.hardLimit = 0;  // compressor::setHardLimit(0)
      comp.slope = slope.For(0, comp.ratio);
    }
    const quovan::Knee kneeRest = quovan::Knee::Of(comp);

    // The level, skipped where it can only give no reduction (a positive slope and an envelope
    // below the threshold and the knee).
    const double boundFirst = silenceFirst.For(kneeFirst);
    const double boundRest = silenceRest.For(kneeRest);
    for (int j = 0; j < n; ++j) {
      const double envelope = levelPiece[j];
      const bool silent = slopePiece[j] > 0.0 && envelope < (j == 0 ? boundFirst : boundRest);
      silentPiece[j] = silent;
      if (!silent) levelPiece[j] = compressor::levelDb(envelope);
    }

    // exp(0) is exactly 1: no reduction needs no exponential.
    for (int j = 0; j < n; ++j) {
      gainReductionDb =
          silentPiece[j] ? 0.0 : quovan::GainComputer(j == 0 ? kneeFirst : kneeRest, slopePiece[j], levelPiece[j]);
      gainPiece[j] = gainReductionDb == 0.0 ? 1.0 : std::exp(gainReductionDb * kDbToGainExp);
    }
    if (n > 0) {
      comp.gainReductionDb = gainReductionDb;
      gain = gainPiece[n - 1];
    }

    if (anyOversampled) {
      oversampler.Prepare(mUpsamplerL, mUpsamplerR, mDownsamplerL, mDownsamplerR);
      // Pass 0 takes the input, pass 1 a stuffed zero; only pass 0's decimated output is kept.
      oversampler.Up(mUpsamplerL, mUpsamplerR, inputPiece, oversampledPiece, n, up0Piece, up1Piece);
      Stereo work{osWorkL, osWorkR};
      oversampler.Down(
          mDownsamplerL, mDownsamplerR, up0Piece, up1Piece, oversampledPiece, n,
          [&gainPiece](Stereo u, int j) QV_NONBLOCKING { return Saturate(u) * Stereo(gainPiece[j]); }, decimatedPiece,
          work);
      osWorkL = work.get(0);
      osWorkR = work.get(1);
    }

    for (int j = 0; j < n; ++j) {
      const int i = start + j;
      const double g = gainPiece[j];
      const Stereo input{inL[i], inR[i]};
      if (oversampledPiece[j]) {
        compressed = decimatedPiece[j];
        decimatedL = compressed.get(0);
        decimatedR = compressed.get(1);
        dry = {mDryDelayL.process(inL[i], kOversamplingLatency), mDryDelayR.process(inR[i], kOversamplingLatency)};
      } else {
        compressed = Saturate(inputPiece[j]) * Stereo(g);
        dry = input;
      }

      // A wet value beyond single precision (a huge input sample through the saturation) enters
      // the blockers as silence, as a non-finite input sample enters the chain.
      wet = blockers.Process(quovan::FiniteSingleOrZero(compressed)) * Stereo(mOutputGain.load(kRelaxed));

      const double mix = mMix.load(kRelaxed);
      mixed = Stereo(1.0 - mix) * dry + Stereo(mix) * wet;

      const bool bypassed = mBypass.load(kRelaxed) == 0;
      const Stereo out = quovan::Select(bypassed, input, mixed);
      outL[i] = out.get(0);
      outR[i] = out.get(1);
      // The needle aims at the fraction of the gain taken away.
      meterTarget = quovan::Select(bypassed, 0.0, 1.0 - g);
      needle = quovan::NeedleStep(needle, meterTarget, needleCoef);
    }
  }

  mDetectorHighPass = highPass;
  mDetectorMidPeak = midPeak;
  mDetectorHighShelf = highShelf;
  blockers.Store(mOutputBlockerL, mOutputBlockerR);
  mCompressor = comp;
  mMeterBallistics.state = needle;
  if (stereoDetectors) quovan::StereoDetector::Store(detectorState, mDetectorFilterL, mDetectorFilterR);
  mInputL = inputL;
  mInputR = inputR;
  mDetectorInL = detectorInL;
  mDetectorInR = detectorInR;
  mDetectorMono = detectorMono;
  mGainReductionDb = gainReductionDb;
  mGain = gain;
  mOsWorkL = osWorkL;
  mOsWorkR = osWorkR;
  mDecimatedL = decimatedL;
  mDecimatedR = decimatedR;
  mCompressedL = compressed.get(0);
  mCompressedR = compressed.get(1);
  mWetL = wet.get(0);
  mWetR = wet.get(1);
  mDryL = dry.get(0);
  mDryR = dry.get(1);
  mMixedL = mixed.get(0);
  mMixedR = mixed.get(1);
  mMeterTarget = meterTarget;
  if (nFrames > 0) mMeterLevel = needle;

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
