#pragma once

// The binding's half of an AAX effect description: the channel configurations of a channel-I/O
// text, the setup record of one configuration, and the operation that turns a record into a
// component of the effect with the binding's render callback.

#include <cstdint>
#include <vector>

#include "AAX.h"
#include "AAX_IEffectDescriptor.h"
#include "AAX_Render.h"
#include "dsp/realtime.h"
#include "platform/iplug/IPlugConstants.h"
#include "platform/iplug/IPlugProcessor.h"

namespace iplug {

inline constexpr int kMaxAuxOutputStems = 32;
inline constexpr int kMaxAuxOutputStemNameLength = 32;
// The four-character code of an identifier that is not set.
inline constexpr AAX_CTypeID kAAXTypeIDNone = AAX_MakeFourCC('n', 'o', 'n', 'e');

// What one component declares. A new record is in the default state; the plug-in's description
// fills it for a configuration and the describe operation below reads it.
struct AAX_SIPlugSetupInfo {
  AAX_SIPlugSetupInfo();

  AAX_EStemFormat mInputStemFormat = AAX_eStemFormat_Mono;
  AAX_EStemFormat mOutputStemFormat = AAX_eStemFormat_Mono;
  // Extra output stems beyond the main output, 0 .. kMaxAuxOutputStems.
  int mNumAuxOutputStems = 0;
  char mAuxOutputStemNames[kMaxAuxOutputStems][kMaxAuxOutputStemNameLength + 1];
  AAX_EStemFormat mAuxOutputStemFormats[kMaxAuxOutputStems];
  AAX_CTypeID mManufacturerID = kAAXTypeIDNone;
  AAX_CTypeID mProductID = kAAXTypeIDNone;
  AAX_CTypeID mPluginID = kAAXTypeIDNone;      // native type identifier
  AAX_CTypeID mAudiosuiteID = kAAXTypeIDNone;  // AudioSuite type identifier; not sent while none
  bool mCanBypass = true;
  bool mNeedsInputMIDI = false;
  const char* mInputMIDINodeName = "InputMIDI";
  uint32_t mInputMIDIChannelMask = 0xffff;
  bool mNeedsOutputMIDI = false;
  const char* mOutputMIDINodeName = "OutputMIDI";
  uint32_t mOutputMIDIChannelMask = 0xffff;
  bool mNeedsGlobalMIDI = false;
  const char* mGlobalMIDINodeName = "GlobalMIDI";
  uint32_t mGlobalMIDIEventMask = 0xffff;
  bool mNeedsTransport = false;  // a "Transport" node, mask 0xffff
  int mLatency = 0;              // samples, as declared; the run-time latency is reported apart
  bool mWantsSideChain = false;
};

// The configurations of a channel-I/O text ("1-1 1.2-2 ..."), in text order, each bus with its
// channel count; a bus of 0 channels is left out. Returns the largest number of input buses of
// any configuration. A malformed text gives no configurations and 0.
int AAXParseChannelIO(const char* text, std::vector<IOConfig>& configs);

// The stem format of a bus from its channel count: mono for 1, stereo for 2. None for other
// counts and for a bus the configuration does not have.
AAX_EStemFormat AAXStemFormat(const IOConfig& config, ERoute route, int bus);

// Makes a component for setupInfo on effect: side-chain input, extra output stems, MIDI and
// transport nodes, and the binding's render callback with a property map of the codes, stem
// formats and flags (ids 11, 12, 13, 14, 51, 52, 56, 60, 116, 306). Returns AAX_SUCCESS; a
// call that fails raises AAX::Exception::ResultError with its result instead.
AAX_Result AAXDescribeComponent(AAX_IEffectDescriptor& effect, const AAX_SIPlugSetupInfo& setupInfo);

// The native processing procedure of every component: one host block into the instance's
// IPlugAAX::RenderAudio. Audio thread.
void AAXRenderCallback(const AAX_SRenderContext* context) QV_NONBLOCKING;

}  // namespace iplug
