/*
 * Turns a channel-I/O text and a filled AAX_SIPlugSetupInfo into AAX component descriptions, and
 * routes each host render call to its instance. The text becomes IOConfig records, and
 * AAXStemFormat maps their bus channel counts to stem formats. AAXDescribeComponent builds one
 * component from a record, throwing AAX::Exception::ResultError at the first failed host call, and
 * registers AAXRenderCallback, which forwards each block to IPlugAAX::RenderAudio.
 */
#include "platform/iplug/IPlugAAX_Describe.h"

#include <algorithm>

#include "AAX_Exception.h"
#include "platform/iplug/IPlugAAX.h"

namespace iplug {

AAX_SIPlugSetupInfo::AAX_SIPlugSetupInfo()
{
  // All kMaxAuxOutputStems entries get an empty name and the mono format, so entries past
  // mNumAuxOutputStems still hold defined values.
  for (int i = 0; i < kMaxAuxOutputStems; ++i) {
    mAuxOutputStemNames[i][0] = '\0';
    mAuxOutputStemFormats[i] = AAX_eStemFormat_Mono;
  }
}

int AAXParseChannelIO(const char* text, std::vector<IOConfig>& configs)
{
  if (!ParseChannelIOStr(text, configs)) return 0;
  int maxInputBuses = 0;
  for (IOConfig& config : configs) {
    // Buses of 0 channels are dropped, so inputs "1.0" keep {1}, and the returned count counts
    // only buses that carry channels.
    std::erase(config.inBuses, 0);
    std::erase(config.outBuses, 0);
    maxInputBuses = std::max(maxInputBuses, static_cast<int>(config.inBuses.size()));
  }
  return maxInputBuses;
}

AAX_EStemFormat AAXStemFormat(const IOConfig& config, ERoute route, int bus)
{
  const std::vector<int>& buses = route == kInput ? config.inBuses : config.outBuses;
  // A negative index, or one past the configuration's buses, gives None instead of reading outside
  // the vector.
  if (bus < 0 || bus >= static_cast<int>(buses.size())) return AAX_eStemFormat_None;
  switch (buses[static_cast<std::size_t>(bus)]) {
    case 1: return AAX_eStemFormat_Mono;
    case 2: return AAX_eStemFormat_Stereo;
    default: return AAX_eStemFormat_None;
  }
}

namespace {

void Check(AAX_Result result, const char* call)
{
  // Each failure becomes an exception named after its call, so the describe body runs straight
  // through and reaches its return only when every call succeeded.
  if (result != AAX_SUCCESS) throw AAX::Exception::ResultError(result, call);
}

template <typename T>
T* CheckMade(T* made, const char* call)
{
  // A factory that returns null has no result code, so AAX_ERROR_NULL_OBJECT is reported in its
  // place.
  if (!made) throw AAX::Exception::ResultError(AAX_ERROR_NULL_OBJECT, call);
  return made;
}

}  // namespace

AAX_Result AAXDescribeComponent(AAX_IEffectDescriptor& effect, const AAX_SIPlugSetupInfo& setupInfo)
{
  AAX_IComponentDescriptor* component = CheckMade(effect.NewComponentDescriptor(), "NewComponentDescriptor");

  if (setupInfo.mWantsSideChain) Check(component->AddSideChainIn(), "AddSideChainIn");
  // Holds the count to the arrays' size: -3 gives 0 and 40 gives kMaxAuxOutputStems.
  const int nAux = std::clamp(setupInfo.mNumAuxOutputStems, 0, kMaxAuxOutputStems);
  for (int i = 0; i < nAux; ++i)
    Check(component->AddAuxOutputStem(setupInfo.mAuxOutputStemFormats[i], setupInfo.mAuxOutputStemNames[i]),
          "AddAuxOutputStem");

  if (setupInfo.mNeedsInputMIDI)
    Check(component->AddMIDINode(AAX_eMIDINodeType_LocalInput, setupInfo.mInputMIDINodeName,
                                 setupInfo.mInputMIDIChannelMask),
          "AddMIDINode");
  if (setupInfo.mNeedsOutputMIDI)
    Check(component->AddMIDINode(AAX_eMIDINodeType_LocalOutput, setupInfo.mOutputMIDINodeName,
                                 setupInfo.mOutputMIDIChannelMask),
          "AddMIDINode");
  if (setupInfo.mNeedsGlobalMIDI)
    Check(component->AddMIDINode(AAX_eMIDINodeType_Global, setupInfo.mGlobalMIDINodeName,
                                 setupInfo.mGlobalMIDIEventMask),
          "AddMIDINode");
  if (setupInfo.mNeedsTransport)
    Check(component->AddMIDINode(AAX_eMIDINodeType_Transport, "Transport", 0xffff), "AddMIDINode");

  AAX_IPropertyMap* properties = CheckMade(component->NewPropertyMap(), "NewPropertyMap");
  auto add = [properties](AAX_EProperty id, AAX_CPropertyValue value) {
    Check(properties->AddProperty(id, value), "AddProperty");
  };
  add(AAX_eProperty_ManufacturerID, static_cast<AAX_CPropertyValue>(setupInfo.mManufacturerID));
  add(AAX_eProperty_ProductID, static_cast<AAX_CPropertyValue>(setupInfo.mProductID));
  add(AAX_eProperty_PlugInID_Native, static_cast<AAX_CPropertyValue>(setupInfo.mPluginID));
  if (setupInfo.mAudiosuiteID != kAAXTypeIDNone)
    add(AAX_eProperty_PlugInID_AudioSuite, static_cast<AAX_CPropertyValue>(setupInfo.mAudiosuiteID));
  add(AAX_eProperty_InputStemFormat, setupInfo.mInputStemFormat);
  add(AAX_eProperty_OutputStemFormat, setupInfo.mOutputStemFormat);
  add(AAX_eProperty_LatencyContribution, setupInfo.mLatency);
  add(AAX_eProperty_CanBypass, setupInfo.mCanBypass ? 1 : 0);
  if (setupInfo.mWantsSideChain) add(AAX_eProperty_SupportsSideChainInput, 1);
  if (setupInfo.mNeedsTransport) add(AAX_eProperty_UsesTransport, 1);

  // The procedure and its property map are attached before the component goes to the effect, which
  // therefore receives it complete.
  Check(component->AddProcessProc_Native(&AAXRenderCallback, properties), "AddProcessProc_Native");
  Check(effect.AddComponent(component), "AddComponent");
  return AAX_SUCCESS;
}

void AAXRenderCallback(const AAX_SRenderContext* context) QV_NONBLOCKING
{
  if (!context || !context->mEffect) return;
  // Every effect this binding describes is an IPlugAAX, reached through its third base.
  auto* plug = static_cast<IPlugAAX*>(static_cast<AAX_CIPlugParameters*>(context->mEffect));
  // A null channel array goes with a count of 0, so RenderAudio is never told of channels it
  // cannot reach.
  const int nInputs = context->mInputs ? context->mNumInputChannels : 0;
  const int nOutputs = context->mOutputs ? context->mNumOutputChannels : 0;
  plug->RenderAudio(context->mInputs, nInputs, context->mOutputs, nOutputs, context->mSideChain,
                    context->mNumSamples);
}

}  // namespace iplug
