#pragma once

#include <atomic>
#include <cstdint>

#include "dsp/biquad.h"
#include "dsp/compressor.h"
#include "dsp/delayLine.h"
#include "dsp/detectorFilter.h"
#include "dsp/halfBandFir.h"
#include "dsp/realtime.h"
#include "dsp/vuBallistics.h"
#include "platform/igraphics/IGEditorDelegate.h"
#include "platform/iplug/IPlugAAX.h"
#include "plugin/QuovanConfig.h"

// Parameter slots. kMeter carries the needle to the editor and kSpare is unused: neither is
// declared, so neither has a host parameter, but both are saved with the others.
enum ParamId : int {
  kAttack = 0,
  kRelease,
  kOutput,
  kInput,
  kHF,
  kHPF,
  kMidGain,
  kMidFrequency,
  kMix,
  kSlam,
  kMeter,
  kRatio,
  kSidechain,
  kBypass,
  kOversampling,
  kSpare,
  kParamCount
};

// result = outMin + (value - inMin) / (inMax - inMin) * (outMax - outMin)
struct linearMap {
  double value;
  double inMin;
  double inMax;
  double outMin;
  double outMax;
  double result;
};

// The compressor plug-in. Settings that parameter changes write on host or editor threads and the
// audio thread reads are single atomic values, loaded and stored with relaxed order: no reader
// relies on two of them changing together.
class Quovan : public iplug::IPlugAAX {
public:
  explicit Quovan(const iplug::InstanceInfo& info);
  ~Quovan() override;
  Quovan(const Quovan&) = delete;
  Quovan& operator=(const Quovan&) = delete;

  // Derives the cached setting of a slot from its stored value. Host, editor and restore threads.
  void ApplyParamChange(int paramIdx) override;
  // inputs: 0 left, 1 right, 2 and 3 side-chain; outputs: 0 left, 1 right (always writable).
  void ProcessAudioBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) QV_NONBLOCKING override;
  // Envelope and gain computer, half-band filters and dry delay positions back to a known state.
  void ResetProcessing() QV_NONBLOCKING override;

  // The state chunk, 140 bytes little-endian: int32 editor width, int32 editor height, float32
  // editor scale, then the stored value of every slot in index order as a float64. Writing
  // always succeeds; reading returns the position after the last value, or -1 when the data ran
  // out.
  bool WriteState(iplug::IByteChunk& chunk) const override;
  int ReadState(const iplug::IByteChunk& chunk, int startPos) override;

  // The editor's graphics context, made each time the host opens the editor; the framework owns it.
  iplug::igraphics::IGraphics* CreateEditorGraphics();
  // Attaches the controls to a new context.
  static void LayoutEditor(iplug::igraphics::IGraphics* pGraphics);

protected:
  // u + 0.01 (u^5 - u^4): the mild saturation of the wet path; per lane for a vector.
  template <typename T>
  static T Saturate(T u) QV_NONBLOCKING
  {
    const T u4 = u * u * u * u;
    const T u5 = u4 * u;
    return (u5 - u4) * T(0.01) + u;
  }

  biquad mDetectorHighPass;
  biquad mDetectorMidPeak;
  biquad mDetectorHighShelf;
  biquad mOutputBlockerL;
  biquad mOutputBlockerR;
  double mDetectorInL = 0.0;
  double mDetectorInR = 0.0;
  double mDetectorMono = 0.0;
  halfBandFir mUpsamplerL;
  halfBandFir mDownsamplerL;
  halfBandFir mUpsamplerR;
  halfBandFir mDownsamplerR;
  compressor mCompressor;
  vuBallistics mMeterBallistics;
  double mMeterLevel = 0.0;  // needle value of the last processed sample, 0..1
  double mGain = 0.0;        // linear gain of the current sample
  // Cached settings, starting at what ApplyParamChange derives from the defaults.
  std::atomic<double> mAttack{500.0};       // "Attack"; ms = mAttack / mSlamDivisor
  std::atomic<double> mReleaseMs{400.0};
  std::atomic<double> mInputDb{-77.0};
  std::atomic<double> mOutputGain{1.0};     // linear
  std::atomic<double> mHfDb{0.0};
  std::atomic<double> mHpfHz{20.0};
  std::atomic<double> mMidGainDb{0.0};
  std::atomic<double> mMidFreqKhz{0.5};
  std::atomic<double> mMix{1.0};            // wet fraction 0..1
  std::atomic<double> mRatio{4.0};
  std::atomic<std::int32_t> mBypass{1};     // 1 processing, 0 pass-through
  std::atomic<std::int32_t> mOversampleFactor{0};  // 0 or 2
  std::atomic<double> mSlamDivisor{10.0};   // 10, or 100 with "SLAM"
  double mGainReductionDb = 1.0;
  linearMap mThresholdMap{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  double mOsWorkL = 0.0;
  double mOsWorkR = 0.0;
  double mDecimatedL = 0.0;
  double mDecimatedR = 0.0;
  double mInputL = 0.0;
  double mInputR = 0.0;
  double mDryL = 0.0;
  double mDryR = 0.0;
  double mWetL = 0.0;
  double mWetR = 0.0;
  double mMixedL = 0.0;
  double mMixedR = 0.0;
  double mCompressedL = 0.0;
  double mCompressedR = 0.0;
  std::atomic<std::int32_t> mLatency{0};    // reported while processing: 0, or kOversamplingLatency
  double mMeterTarget = 0.0;
  delayLine mDryDelayL;
  delayLine mDryDelayR;
  detectorFilter mDetectorFilterL;
  detectorFilter mDetectorFilterR;
};
