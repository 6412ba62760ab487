#include "plugin/QuovanDescription.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "AAX_HostServices.h"
#include "AAX_Registration.h"
#include "platform/iplug/AAX_CEffectGUI_IPLUG.h"
#include "plugin/QuovanConfig.h"
#include "plugin/QuovanFactory.h"

using iplug::AAX_SIPlugSetupInfo;
using iplug::IOConfig;

namespace {

constexpr const char* kMIDINodeName = "Quovan Midi";

// "com.<manufacturer without spaces>.aax.<product>".
std::string EffectID()
{
  std::string maker(kManufacturerName);
  std::erase(maker, ' ');
  return "com." + maker + ".aax." + kProductName;
}

}  // namespace

void DescribeChannelConfig(const IOConfig& config, AAX_CTypeID nativeID, AAX_CTypeID audioSuiteID,
                           AAX_SIPlugSetupInfo& setupInfo)
{
  setupInfo.mInputStemFormat = iplug::AAXStemFormat(config, iplug::kInput, 0);
  setupInfo.mOutputStemFormat = iplug::AAXStemFormat(config, iplug::kOutput, 0);

  // Output buses 2, 3, ... (1-based) become the extra output stems; more than the record holds
  // are left out.
  const int nOutputBuses = static_cast<int>(config.outBuses.size());
  setupInfo.mNumAuxOutputStems = std::clamp(nOutputBuses - 1, 0, iplug::kMaxAuxOutputStems);
  for (int k = 0; k < setupInfo.mNumAuxOutputStems; ++k) {
    setupInfo.mAuxOutputStemFormats[k] = iplug::AAXStemFormat(config, iplug::kOutput, k + 1);
    std::snprintf(setupInfo.mAuxOutputStemNames[k], sizeof setupInfo.mAuxOutputStemNames[k], "Output %i", k + 2);
  }

  setupInfo.mManufacturerID = kManufacturerID;
  setupInfo.mProductID = kProductID;
  setupInfo.mPluginID = nativeID;
  setupInfo.mAudiosuiteID = audioSuiteID;

  setupInfo.mCanBypass = true;
  setupInfo.mNeedsInputMIDI = false;
  setupInfo.mInputMIDINodeName = kMIDINodeName;
  setupInfo.mInputMIDIChannelMask = 1;
  setupInfo.mNeedsOutputMIDI = false;
  setupInfo.mOutputMIDINodeName = kMIDINodeName;
  setupInfo.mOutputMIDIChannelMask = 1;
  setupInfo.mNeedsTransport = true;
  setupInfo.mLatency = 0;
}

// Results of the declaring steps are merged into err by bitwise OR, so one failure does not stop
// the later steps; the effect is added only while err is still AAX_SUCCESS. A failure raised by
// the framework's describe leaves at once.
AAX_Result DescribeEffectsWith(AAX_ICollection* collection, const char* nameText, const char* channelIOText)
{
  AAX_IEffectDescriptor* descriptor = collection ? collection->NewDescriptor() : nullptr;
  if (!descriptor) return AAX_ERROR_NULL_OBJECT;
  AAX_Result err = AAX_SUCCESS;

  // Names end at each "\n"; an empty piece ends the list.
  std::string_view rest = nameText ? nameText : "";
  for (;;) {
    const std::size_t end = rest.find('\n');
    const std::string piece(rest.substr(0, end));
    if (piece.empty()) break;
    err |= descriptor->AddName(piece.c_str());
    collection->AddPackageName(piece.c_str());
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }

  err |= descriptor->AddCategory(AAX_ePlugInCategory_Dynamics);

  std::vector<IOConfig> configs;
  // With a second input bus anywhere, it is the side-chain: only the configurations with the main
  // bus alone are described, each with a side-chain input.
  const bool sideChainMode = iplug::AAXParseChannelIO(channelIOText, configs) >= 2;
  int k = 0;
  for (const IOConfig& config : configs) {
    if (sideChainMode && config.inBuses.size() != 1) continue;
    // Only as many configurations as there are type identifiers can be told apart by the host.
    if (k == kNumTypeIDs) break;
    AAX_SIPlugSetupInfo setupInfo;
    DescribeChannelConfig(config, kNativeIDs[k], kAudioSuiteIDs[k], setupInfo);
    setupInfo.mWantsSideChain = sideChainMode;
    err |= iplug::AAXDescribeComponent(*descriptor, setupInfo);
    AAX_ASSERT(err == AAX_SUCCESS);
    ++k;
  }

  err |= descriptor->AddProcPtr(reinterpret_cast<void*>(&CreateParametersObject),
                                AAX_eProcPtrID_Create_EffectParameters);
  err |= descriptor->AddProcPtr(reinterpret_cast<void*>(&iplug::AAX_CEffectGUI_IPLUG::Create),
                                AAX_eProcPtrID_Create_EffectGUI);

  if (err == AAX_SUCCESS) err = collection->AddEffect(EffectID().c_str(), descriptor);
  AAX_ASSERT(err == AAX_SUCCESS);

  collection->SetManufacturerName(kManufacturerName);
  collection->SetPackageVersion(kVersion);
  return err;
}

AAX_Result DescribeEffects(AAX_ICollection* collection)
{
  return DescribeEffectsWith(collection, kProductName, kChannelIOText);
}
