// The binding's half of the effect description: channel-I/O parsing, stem formats, the setup
// record's defaults and the component that the per-configuration describe makes from a record.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "AAX_Exception.h"
#include "AAX_VCollection.h"
#include "platform/iplug/IPlugAAX_Describe.h"

using namespace iplug;
using Op = AAX_VCollection::Operation;

namespace {

struct ParseCase {
  const char* text;
  std::vector<std::pair<std::vector<int>, std::vector<int>>> configs;
  int maxInputBuses;
};

TEST(AAXParseChannelIO, ConfigurationsBusesAndTheLargestInputBusCount)
{
  const ParseCase cases[] = {
      {"1-1 1.1-1 1.2-1 1.2-2 2.1-1 2.1-2 2-2 2.2-2",
       {{{1}, {1}}, {{1, 1}, {1}}, {{1, 2}, {1}}, {{1, 2}, {2}}, {{2, 1}, {1}}, {{2, 1}, {2}}, {{2}, {2}}, {{2, 2}, {2}}},
       2},
      {"1-1 2-2", {{{1}, {1}}, {{2}, {2}}}, 1},
      {"2-2.1", {{{2}, {2, 1}}}, 1},
      // A bus of 0 channels is left out: an instrument's "0-2" has no input bus at all.
      {"0-2 0.1-2", {{{}, {2}}, {{1}, {2}}}, 1},
      {"", {}, 0},
      {"1-", {}, 0},
      {"x-1", {}, 0},
  };
  for (const ParseCase& c : cases) {
    std::vector<IOConfig> configs;
    EXPECT_EQ(AAXParseChannelIO(c.text, configs), c.maxInputBuses) << c.text;
    ASSERT_EQ(configs.size(), c.configs.size()) << c.text;
    for (std::size_t i = 0; i < configs.size(); ++i) {
      EXPECT_EQ(configs[i].inBuses, c.configs[i].first) << c.text << " #" << i;
      EXPECT_EQ(configs[i].outBuses, c.configs[i].second) << c.text << " #" << i;
    }
  }
}

TEST(AAXStemFormat, FromTheBusChannelCount)
{
  const IOConfig config{{1, 2, 3}, {2}};
  EXPECT_EQ(AAXStemFormat(config, kInput, 0), 1);
  EXPECT_EQ(AAXStemFormat(config, kInput, 1), 65538);
  EXPECT_EQ(AAXStemFormat(config, kInput, 2), AAX_eStemFormat_None);
  EXPECT_EQ(AAXStemFormat(config, kInput, 3), AAX_eStemFormat_None);
  EXPECT_EQ(AAXStemFormat(config, kInput, -1), AAX_eStemFormat_None);
  EXPECT_EQ(AAXStemFormat(config, kOutput, 0), AAX_eStemFormat_Stereo);
  EXPECT_EQ(AAXStemFormat(config, kOutput, 1), AAX_eStemFormat_None);
  EXPECT_EQ(int32_t(AAX_eStemFormat_None), -6553600);
}

TEST(AAXSetupInfo, DefaultState)
{
  const AAX_SIPlugSetupInfo s;
  EXPECT_EQ(s.mInputStemFormat, AAX_eStemFormat_Mono);
  EXPECT_EQ(s.mOutputStemFormat, AAX_eStemFormat_Mono);
  EXPECT_EQ(s.mNumAuxOutputStems, 0);
  for (int i = 0; i < kMaxAuxOutputStems; ++i) {
    EXPECT_STREQ(s.mAuxOutputStemNames[i], "");
    EXPECT_EQ(s.mAuxOutputStemFormats[i], AAX_eStemFormat_Mono);
  }
  for (AAX_CTypeID id : {s.mManufacturerID, s.mProductID, s.mPluginID, s.mAudiosuiteID}) EXPECT_EQ(id, 0x6e6f6e65u);
  EXPECT_TRUE(s.mCanBypass);
  EXPECT_FALSE(s.mNeedsInputMIDI);
  EXPECT_STREQ(s.mInputMIDINodeName, "InputMIDI");
  EXPECT_EQ(s.mInputMIDIChannelMask, 0xffffu);
  EXPECT_FALSE(s.mNeedsOutputMIDI);
  EXPECT_STREQ(s.mOutputMIDINodeName, "OutputMIDI");
  EXPECT_EQ(s.mOutputMIDIChannelMask, 0xffffu);
  EXPECT_FALSE(s.mNeedsGlobalMIDI);
  EXPECT_STREQ(s.mGlobalMIDINodeName, "GlobalMIDI");
  EXPECT_FALSE(s.mNeedsTransport);
  EXPECT_EQ(s.mLatency, 0);
  EXPECT_FALSE(s.mWantsSideChain);
}

std::vector<std::pair<AAX_EProperty, AAX_CPropertyValue>> Properties(const AAX_IPropertyMap& map)
{
  std::vector<std::pair<AAX_EProperty, AAX_CPropertyValue>> all;
  for (int32_t i = 0; i < map.NumProperties(); ++i) {
    AAX_EProperty id{};
    AAX_CPropertyValue value = 0;
    map.GetPropertyAt(i, &id, &value);
    all.emplace_back(id, value);
  }
  return all;
}

const AAX_IComponentDescriptor& OnlyComponent(const AAX_VCollection& collection)
{
  const AAX_IEffectDescriptor* effect = collection.Description()->Descriptor(0);
  EXPECT_EQ(effect->NumComponents(), 1);
  return *effect->Component(0);
}

TEST(AAXDescribeComponent, DefaultRecordSendsNoAudioSuiteIdSideChainOrTransport)
{
  AAX_VCollection collection;
  AAX_IEffectDescriptor* effect = collection.NewDescriptor();
  EXPECT_EQ(AAXDescribeComponent(*effect, AAX_SIPlugSetupInfo{}), AAX_SUCCESS);

  const AAX_IComponentDescriptor& c = OnlyComponent(collection);
  EXPECT_EQ(c.NumSideChainInputs(), 0);
  EXPECT_EQ(c.NumAuxOutputStems(), 0);
  EXPECT_EQ(c.NumMIDINodes(), 0);
  ASSERT_EQ(c.NumProcessProcs(), 1);
  EXPECT_EQ(c.ProcessProc(0), static_cast<AAX_CProcessProc>(&AAXRenderCallback));
  const AAX_CPropertyValue none = 0x6e6f6e65;
  const std::vector<std::pair<AAX_EProperty, AAX_CPropertyValue>> expected = {
      {AAX_eProperty_ManufacturerID, none},
      {AAX_eProperty_ProductID, none},
      {AAX_eProperty_PlugInID_Native, none},
      {AAX_eProperty_InputStemFormat, AAX_eStemFormat_Mono},
      {AAX_eProperty_OutputStemFormat, AAX_eStemFormat_Mono},
      {AAX_eProperty_LatencyContribution, 0},
      {AAX_eProperty_CanBypass, 1},
  };
  EXPECT_EQ(Properties(*c.ProcessProcProperties(0)), expected);
}

TEST(AAXDescribeComponent, FilledRecord)
{
  AAX_SIPlugSetupInfo s;
  s.mInputStemFormat = AAX_eStemFormat_Stereo;
  s.mOutputStemFormat = AAX_eStemFormat_Stereo;
  s.mNumAuxOutputStems = 2;
  std::snprintf(s.mAuxOutputStemNames[0], sizeof s.mAuxOutputStemNames[0], "Output 2");
  std::snprintf(s.mAuxOutputStemNames[1], sizeof s.mAuxOutputStemNames[1], "Output 3");
  s.mAuxOutputStemFormats[1] = AAX_eStemFormat_Stereo;
  s.mManufacturerID = AAX_MakeFourCC('Z', 'e', 'l', 'm');
  s.mProductID = AAX_MakeFourCC('Q', 'V', 'N', '1');
  s.mPluginID = AAX_MakeFourCC('I', 'E', 'F', '2');
  s.mAudiosuiteID = AAX_MakeFourCC('I', 'E', 'A', '2');
  s.mCanBypass = false;
  s.mNeedsInputMIDI = true;
  s.mInputMIDINodeName = "In";
  s.mInputMIDIChannelMask = 1;
  s.mNeedsTransport = true;
  s.mLatency = 64;
  s.mWantsSideChain = true;

  AAX_VCollection collection;
  AAX_IEffectDescriptor* effect = collection.NewDescriptor();
  EXPECT_EQ(AAXDescribeComponent(*effect, s), AAX_SUCCESS);

  const AAX_IComponentDescriptor& c = OnlyComponent(collection);
  EXPECT_EQ(c.NumSideChainInputs(), 1);
  ASSERT_EQ(c.NumAuxOutputStems(), 2);
  EXPECT_STREQ(c.AuxOutputStemName(0), "Output 2");
  EXPECT_EQ(c.AuxOutputStemFormat(0), AAX_eStemFormat_Mono);
  EXPECT_STREQ(c.AuxOutputStemName(1), "Output 3");
  EXPECT_EQ(c.AuxOutputStemFormat(1), AAX_eStemFormat_Stereo);
  ASSERT_EQ(c.NumMIDINodes(), 2);
  AAX_EMIDINodeType type{};
  const char* name = nullptr;
  uint32_t mask = 0;
  ASSERT_TRUE(c.GetMIDINode(0, &type, &name, &mask));
  EXPECT_EQ(type, AAX_eMIDINodeType_LocalInput);
  EXPECT_STREQ(name, "In");
  EXPECT_EQ(mask, 1u);
  ASSERT_TRUE(c.GetMIDINode(1, &type, &name, &mask));
  EXPECT_EQ(type, AAX_eMIDINodeType_Transport);
  EXPECT_STREQ(name, "Transport");
  EXPECT_EQ(mask, 0xffffu);

  const std::vector<std::pair<AAX_EProperty, AAX_CPropertyValue>> expected = {
      {AAX_eProperty_ManufacturerID, 0x5a656c6d},
      {AAX_eProperty_ProductID, 0x51564e31},
      {AAX_eProperty_PlugInID_Native, 0x49454632},
      {AAX_eProperty_PlugInID_AudioSuite, 0x49454132},
      {AAX_eProperty_InputStemFormat, 65538},
      {AAX_eProperty_OutputStemFormat, 65538},
      {AAX_eProperty_LatencyContribution, 64},
      {AAX_eProperty_CanBypass, 0},
      {AAX_eProperty_SupportsSideChainInput, 1},
      {AAX_eProperty_UsesTransport, 1},
  };
  EXPECT_EQ(Properties(*c.ProcessProcProperties(0)), expected);
}

TEST(AAXDescribeComponent, AFailingCallRaisesItsResultAndAddsNoComponent)
{
  const std::pair<Op, AAX_Result> cases[] = {
      {Op::NewComponentDescriptor, AAX_ERROR_NULL_OBJECT},  // a New operation fails as null
      {Op::AddSideChainIn, -20100},
      {Op::AddMIDINode, -20101},
      {Op::NewPropertyMap, AAX_ERROR_NULL_OBJECT},
      {Op::AddProperty, -20102},
      {Op::AddProcessProc_Native, -20103},
      {Op::AddComponent, -20004},
  };
  for (const auto& [op, result] : cases) {
    AAX_VCollection collection;
    AAX_IEffectDescriptor* effect = collection.NewDescriptor();
    collection.InjectFailure(op, op == Op::NewComponentDescriptor || op == Op::NewPropertyMap ? -1 : result);
    AAX_SIPlugSetupInfo s;
    s.mWantsSideChain = true;
    s.mNeedsTransport = true;
    try {
      AAXDescribeComponent(*effect, s);
      ADD_FAILURE() << "no failure raised for operation " << int(op);
    } catch (const AAX::Exception::ResultError& e) {
      EXPECT_EQ(e.Result(), result) << int(op);
    }
    EXPECT_EQ(collection.Description()->Descriptor(0)->NumComponents(), 0) << int(op);
  }
}

}  // namespace
