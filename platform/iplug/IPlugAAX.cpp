/*
 * Adapts the host's audio calls and the editor's messages to the framework. RenderAudio marks
 * which channels the host connects and splits the host block into pieces no longer than the
 * framework's buffer. For each piece it copies float input into scratch buffers, runs either the
 * bypass delay or the processing, and copies the results back as float. Editor gestures and values
 * are translated from slot indices to host identifiers and are dropped for slots without one. A
 * latency change goes to the processor, the bypass delay and the host controller together.
 */
#include "platform/iplug/IPlugAAX.h"

#include <algorithm>
#include <string>

namespace iplug {

IPlugAAX::IPlugAAX(const InstanceInfo&, const Config& config)
    : IPlugAPIBase(config),
      IPlugProcessor(config),
      mMainInputs(MaxNChannelsForBus(kInput, 0)),
      mSideChainStart(GetBusStart(kInput, 1)),
      mSideChainWidth(MaxNChannelsForBus(kInput, 1)),
      mLatencyDelay(MaxNChannels(kOutput), kMaxLatency)
{
  // The bypass delay starts at the configured latency, so bypassed audio is delayed by as much as
  // processed audio.
  mLatencyDelay.SetDelay(config.latency);
}

IPlugAAX::~IPlugAAX() = default;

void IPlugAAX::HostInitialize(double sampleRate)
{
  SetSampleRate(sampleRate);
  ResetProcessing();
}

void IPlugAAX::SetLatency(int samples) QV_NONBLOCKING
{
  IPlugProcessor::SetLatency(samples);
  // The delay follows every latency change, so bypassed audio stays delayed by the number of
  // samples the host is told of.
  mLatencyDelay.SetDelay(samples);
  if (AAX_IController* controller = Controller()) controller->SetSignalLatency(samples);
}

void IPlugAAX::RenderAudio(const float* const* inputs, int nInputs, float* const* outputs, int nOutputs,
                           const float* sideChain, int nFrames) QV_NONBLOCKING
{
  // Host channel counts are clamped to the framework's: 4 inputs to a 2-channel main bus give 2,
  // and a negative count gives 0.
  const int nIn = std::clamp(nInputs, 0, mMainInputs);
  const int nOut = std::clamp(nOutputs, 0, MaxNChannels(kOutput));
  const bool hasSideChain = sideChain != nullptr && mSideChainWidth > 0;
  // A null entry is a channel the host does not connect (input) or does not take (output).
  for (int ch = 0; ch < nIn; ++ch) SetChannelConnections(kInput, ch, 1, inputs[ch] != nullptr);
  SetChannelConnections(kInput, nIn, mMainInputs - nIn, false);
  // Only the side chain's first channel can be connected; the rest of that bus is marked off.
  SetChannelConnections(kInput, mSideChainStart, 1, hasSideChain);
  SetChannelConnections(kInput, mSideChainStart + 1, mSideChainWidth - 1, false);
  SetChannelConnections(kOutput, 0, nOut, true);
  SetChannelConnections(kOutput, nOut, MaxNChannels(kOutput) - nOut, false);

  if (GrowBlockSize(nFrames)) ResetProcessing();

  sample** in = InputPointers();
  sample** out = OutputPointers();
  const bool bypassed = GetMasterBypass();
  // With no frames, unbypassed processing is still called once with the count, and nothing is
  // copied.
  if (nFrames <= 0) {
    if (!bypassed) ProcessAudioBlock(in, out, nFrames);
    return;
  }

  const int chunk = BufferFrames();
  // For example, a buffer of 512 frames and a host block of 1200 give pieces of 512, 512 and 176
  // frames.
  for (int offset = 0; offset < nFrames; offset += chunk) {
    const int n = std::min(chunk, nFrames - offset);
    for (int ch = 0; ch < nIn; ++ch) {
      if (!inputs[ch]) continue;
      const float* src = inputs[ch] + offset;
      sample* dst = ScratchBuffer(kInput, ch);
      for (int i = 0; i < n; ++i) dst[i] = src[i];
    }
    if (hasSideChain) {
      const float* src = sideChain + offset;
      sample* dst = ScratchBuffer(kInput, mSideChainStart);
      for (int i = 0; i < n; ++i) dst[i] = src[i];
    }

    // Main input channel ch feeds output ch's bypass delay.
    const int nDelayed = std::min(nOut, mMainInputs);
    if (bypassed) {
      mLatencyDelay.Process(in, out, nDelayed, n);
      // Outputs without a matching main input get silence: with 4 outputs and 2 main inputs,
      // outputs 2 and 3 are zeroed.
      for (int ch = nDelayed; ch < nOut; ++ch) std::fill(out[ch], out[ch] + n, 0.0);
    } else {
      // Kept running, so a bypass that starts later continues the delayed signal seamlessly.
      mLatencyDelay.Process(in, nullptr, nDelayed, n);
      ProcessAudioBlock(in, out, n);
    }

    for (int ch = 0; ch < nOut; ++ch) {
      // A null output is one the host does not take, so it is not written.
      if (!outputs[ch]) continue;
      const sample* src = out[ch];
      float* dst = outputs[ch] + offset;
      for (int i = 0; i < n; ++i) dst[i] = static_cast<float>(src[i]);
    }
  }
}

void IPlugAAX::BeginInformHostOfParamChangeFromUI(int paramIdx)
{
  const std::string id = HostParameterID(paramIdx);
  // A touch or release is sent only for slots that have a host parameter.
  if (!id.empty()) TouchParameter(id.c_str());
}

void IPlugAAX::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  IPlugAPIBase::SendParameterValueFromUI(paramIdx, normalizedValue);
  const std::string id = HostParameterID(paramIdx);
  // The host gets the slot's normalised value as it stands after the base call, not the raw
  // argument.
  if (!id.empty()) PostSetParameterRequest(id.c_str(), GetParam(paramIdx)->GetNormalized());
}

void IPlugAAX::EndInformHostOfParamChangeFromUI(int paramIdx)
{
  const std::string id = HostParameterID(paramIdx);
  if (!id.empty()) ReleaseParameter(id.c_str());
}

bool IPlugAAX::EditorParamMouseDownToHost(int paramIdx, std::uint32_t keyMask)
{
  const std::string id = HostParameterID(paramIdx);
  // True only when a container exists, the slot has a host identifier and the host handles the
  // mouse-down with success.
  return mViewContainer && !id.empty() && mViewContainer->HandleParameterMouseDown(id.c_str(), keyMask) == AAX_SUCCESS;
}

void IPlugAAX::EditorResizeFromUI(int width, int height)
{
  // Without a container the resize request is dropped.
  if (mViewContainer) mViewContainer->SetViewSize(AAX_Size{static_cast<float>(width), static_cast<float>(height)});
}

}  // namespace iplug
