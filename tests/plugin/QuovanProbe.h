#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "plugin/Quovan.h"

// The plug-in with its members in view and a stand-in editor that records what reaches it.
class QuovanProbe : public Quovan {
public:
  QuovanProbe() : Quovan(iplug::InstanceInfo{}) {}

  using Quovan::mAttack;
  using Quovan::mBypass;
  using Quovan::mCompressedL;
  using Quovan::mCompressor;
  using Quovan::mDetectorFilterL;
  using Quovan::mDetectorFilterR;
  using Quovan::mDetectorHighPass;
  using Quovan::mDetectorHighShelf;
  using Quovan::mDetectorInL;
  using Quovan::mDetectorInR;
  using Quovan::mDetectorMidPeak;
  using Quovan::mDetectorMono;
  using Quovan::mDownsamplerL;
  using Quovan::mDownsamplerR;
  using Quovan::mDryDelayL;
  using Quovan::mDryDelayR;
  using Quovan::mGain;
  using Quovan::mGainReductionDb;
  using Quovan::mHfDb;
  using Quovan::mHpfHz;
  using Quovan::mInputDb;
  using Quovan::mLatency;
  using Quovan::mMeterBallistics;
  using Quovan::mMeterLevel;
  using Quovan::mMeterTarget;
  using Quovan::mMidFreqKhz;
  using Quovan::mMidGainDb;
  using Quovan::mMix;
  using Quovan::mOutputBlockerL;
  using Quovan::mOutputBlockerR;
  using Quovan::mOutputGain;
  using Quovan::mOversampleFactor;
  using Quovan::mRatio;
  using Quovan::mReleaseMs;
  using Quovan::mSlamDivisor;
  using Quovan::mThresholdMap;
  using Quovan::mUpsamplerL;
  using Quovan::mUpsamplerR;

  bool EditorIsOpen() const override { return editorOpen; }
  void OnEditorValue(int idx, double value) override { editorValues.emplace_back(idx, value); }
  void ResetProcessing() QV_NONBLOCKING override
  {
    ++resets;
    Quovan::ResetProcessing();
  }

  // What the framework does for a change: store the value, then notify.
  void SetParam(int idx, double value)
  {
    GetParam(idx)->Set(value);
    OnParamChange(idx, iplug::kHost);
  }

  // One turn of the editor thread's message loop, long enough after the last that the 20 ms timer
  // is due; returns what reached the editor.
  std::vector<std::pair<int, double>> RunEditorTimer()
  {
    static iplug::Clock::time_point t = iplug::Clock::now();
    t += std::chrono::hours(1);
    editorValues.clear();
    iplug::Timer::ProcessTimers(t);
    return editorValues;
  }

  bool editorOpen = false;
  std::vector<std::pair<int, double>> editorValues;
  int resets = 0;
};

// A host initialised instance; the object is large, so it lives on the heap.
inline std::unique_ptr<QuovanProbe> MakeQuovan(double sampleRate = 48000.0)
{
  auto p = std::make_unique<QuovanProbe>();
  p->HostInitialize(sampleRate);
  return p;
}

// The host's buffers for one block.
struct HostBlock {
  explicit HostBlock(int n)
      : inL(static_cast<std::size_t>(n), 0.0f), inR(inL), sc(inL), outL(inL), outR(inL)
  {
  }
  int size() const { return static_cast<int>(inL.size()); }

  void RenderStereo(Quovan& p, bool withSideChain = false)
  {
    const float* in[] = {inL.data(), inR.data()};
    float* out[] = {outL.data(), outR.data()};
    p.RenderAudio(in, 2, out, 2, withSideChain ? sc.data() : nullptr, size());
  }
  void RenderMono(Quovan& p, bool withSideChain = false)
  {
    const float* in[] = {inL.data()};
    float* out[] = {outL.data()};
    p.RenderAudio(in, 1, out, 1, withSideChain ? sc.data() : nullptr, size());
  }

  std::vector<float> inL, inR, sc, outL, outR;
};
