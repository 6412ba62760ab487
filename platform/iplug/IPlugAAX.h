#pragma once

#include <atomic>
#include <cstdint>

#include "dsp/realtime.h"
#include "AAX_IViewContainer.h"
#include "platform/iplug/AAX_CIPlugParameters.h"
#include "platform/iplug/IPlugAPIBase.h"
#include "platform/iplug/IPlugConfig.h"
#include "platform/iplug/IPlugLatencyDelay.h"
#include "platform/iplug/IPlugProcessor.h"

namespace iplug {

// The AAX plug-in base: the framework core plus the AAX side of processing.
class IPlugAAX : public IPlugAPIBase, public IPlugProcessor, public AAX_CIPlugParameters {
public:
  // Longest latency the master-bypass delay can follow, in samples.
  static constexpr int kMaxLatency = 16384;

  IPlugAAX(const InstanceInfo& info, const Config& config);
  ~IPlugAAX() override;

  // Host initialisation, before the first block: stores the host's sample rate and resets the
  // processing.
  void HostInitialize(double sampleRate);

  // The framework's own "Master Bypass": while on, a block's output is its input delayed by the
  // reported latency and the plug-in's processing is not called.
  void SetMasterBypass(bool bypassed) QV_NONBLOCKING { mMasterBypass.store(bypassed, std::memory_order_relaxed); }
  bool GetMasterBypass() const QV_NONBLOCKING { return mMasterBypass.load(std::memory_order_relaxed); }

  // Also resizes the master-bypass delay line (which restarts from silence) and reports the new
  // signal latency to the host's controller, once the host has initialised the instance.
  void SetLatency(int samples) QV_NONBLOCKING override;

  // One host block on the audio thread. inputs holds the host's nInputs main input channels,
  // outputs its nOutputs output channels (mono 1 and 1, stereo 2 and 2), sideChain the host's
  // side-chain channel or null, each of nFrames samples; outputs may alias inputs, and a null
  // entry is a channel the host does not connect (silence) or does not take.
  // The samples are widened to the scratch buffers, the host's side-chain becoming the first
  // channel of the side-chain bus (input 2) and every other unconnected input silent; outputs the
  // host does not take are scratch buffers. A block longer than the block size first grows it and
  // resets the processing. Never allocates, locks or waits.
  void RenderAudio(const float* const* inputs, int nInputs, float* const* outputs, int nOutputs,
                   const float* sideChain, int nFrames) QV_NONBLOCKING;

  // Editor gestures on a slot with a host parameter reach the host's automation: touch, set
  // requests (which the host answers by setting the parameter, as a host change) and release.
  // The value itself is stored at once, before the host's echo.
  void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
  void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
  void EndInformHostOfParamChangeFromUI(int paramIdx) override;
  bool EditorParamMouseDownToHost(int paramIdx, std::uint32_t keyMask) override;
  void EditorResizeFromUI(int width, int height) override;

  // The container the host opened the editor in, or null; set by the binding's editor object.
  void SetViewContainer(AAX_IViewContainer* container) { mViewContainer = container; }

protected:
  // The host's last release, on whichever thread makes it: the timer stops while the instance is
  // still whole, as a turn of the message loop that made it may run at the same time, and its
  // callback must not meet the instance half taken apart.
  void FinalRelease() override { StopTimer(); }

private:
  int mMainInputs;      // channels of the main input bus
  int mSideChainStart;  // first channel of the side-chain bus
  int mSideChainWidth;
  LatencyDelay mLatencyDelay;
  std::atomic<bool> mMasterBypass{false};
  AAX_IViewContainer* mViewContainer = nullptr;
};

}  // namespace iplug
