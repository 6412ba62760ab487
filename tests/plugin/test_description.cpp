// The plug-in's effect description, read back from the collection the way a host receives it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "AAX_Exception.h"
#include "AAX_Registration.h"
#include "AAX_VCollection.h"
#include "platform/iplug/AAX_CEffectGUI_IPLUG.h"
#include "plugin/Quovan.h"
#include "plugin/QuovanDescription.h"
#include "plugin/QuovanFactory.h"
#include "tests/platform/aax/aax_test_host.h"

using Op = AAX_VCollection::Operation;
using Properties = std::vector<std::pair<AAX_EProperty, AAX_CPropertyValue>>;

namespace {

// Packs four characters with AAX_MakeFourCC, first character first; the array size of five counts
// the terminator, so only literals of exactly four characters compile.
constexpr AAX_CPropertyValue Code(const char (&c)[5]) { return AAX_CPropertyValue(AAX_MakeFourCC(c[0], c[1], c[2], c[3])); }

// Reads the properties of the component's first process procedure in stored order, so comparing
// the result with a vector also checks the order. A component without that map yields an empty
// list.
Properties PropertiesOf(const AAX_IComponentDescriptor& component)
{
  Properties all;
  const AAX_IPropertyMap* map = component.ProcessProcProperties(0);
  if (!map) return all;
  for (int32_t i = 0; i < map->NumProperties(); ++i) {
    AAX_EProperty id{};
    AAX_CPropertyValue value = 0;
    map->GetPropertyAt(i, &id, &value);
    all.emplace_back(id, value);
  }
  return all;
}

// Copies the effect's names in order, for comparison as one vector.
std::vector<std::string> Names(const AAX_IEffectDescriptor& effect)
{
  std::vector<std::string> names;
  for (int32_t i = 0; i < effect.NumNames(); ++i) names.emplace_back(effect.Name(i));
  return names;
}

// Copies the package names in order, like Names.
std::vector<std::string> PackageNames(const AAX_IPluginDescription& description)
{
  std::vector<std::string> names;
  for (int32_t i = 0; i < description.NumPackageNames(); ++i) names.emplace_back(description.PackageName(i));
  return names;
}

// Host services that record the assertions the description reports, for one test.
class DescriptionTest : public ::testing::Test {
protected:
  // Routes the description's reported assertions to this fixture's recorder for the length of one
  // test.
  void SetUp() override { AAX_CHostServices::Set(&services); }
  // Unhooks the recorder, because it is a fixture member and is destroyed with the fixture.
  void TearDown() override { AAX_CHostServices::Set(nullptr); }

  // Only the condition text of each recorded assertion is kept, so tests compare plain strings.
  std::vector<std::string> Assertions()
  {
    std::vector<std::string> conditions;
    for (const auto& a : services.assertions) conditions.push_back(a.condition);
    return conditions;
  }

  RecordingHostServices services;
  AAX_VCollection collection;
};

// What one component must declare: its stem on both sides and its Native and AudioSuite type
// identifiers.
struct ExpectedComponent {
  AAX_EStemFormat stem;
  AAX_CPropertyValue native;
  AAX_CPropertyValue audioSuite;
};

TEST_F(DescriptionTest, OneEffectWithAMonoAndAStereoComponent)
{
  // Describes into the fixture's empty collection and then reads back what a host would see.
  ASSERT_EQ(DescribeEffects(&collection), AAX_SUCCESS);
  const AAX_IPluginDescription& d = *collection.Description();
  ASSERT_EQ(d.NumEffects(), 1);
  EXPECT_STREQ(d.EffectID(0), "com.Orvandel.aax.Quovan");
  EXPECT_EQ(PackageNames(d), std::vector<std::string>{"Quovan"});
  ASSERT_NE(d.ManufacturerName(), nullptr);
  EXPECT_STREQ(d.ManufacturerName(), "Orvandel");
  uint32_t version = 0;
  EXPECT_TRUE(d.GetPackageVersion(&version));
  EXPECT_EQ(version, 393216u);

  const AAX_IEffectDescriptor& effect = *d.Effect(0);
  EXPECT_EQ(Names(effect), std::vector<std::string>{"Quovan"});
  ASSERT_EQ(effect.NumCategories(), 1);
  EXPECT_EQ(effect.Category(0), 2u);
  EXPECT_EQ(effect.NumProcPtrs(), 2);
  // Both creation procedures are compared by address, so they must be the exact functions
  // registered.
  EXPECT_EQ(effect.FindProcPtr(AAX_eProcPtrID_Create_EffectParameters), reinterpret_cast<void*>(&CreateParametersObject));
  EXPECT_EQ(effect.FindProcPtr(AAX_eProcPtrID_Create_EffectGUI),
            reinterpret_cast<void*>(&iplug::AAX_CEffectGUI_IPLUG::Create));

  // Components are expected in configuration order, mono before stereo, each with its own pair of
  // type identifiers.
  const ExpectedComponent expected[] = {{AAX_eStemFormat_Mono, Code("IEF1"), Code("IEA1")},
                                        {AAX_eStemFormat_Stereo, Code("IEF2"), Code("IEA2")}};
  ASSERT_EQ(effect.NumComponents(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const AAX_IComponentDescriptor& c = *effect.Component(i);
    // Every component declares one side-chain input, and no auxiliary output stems.
    EXPECT_EQ(c.NumSideChainInputs(), 1);
    EXPECT_EQ(c.NumAuxOutputStems(), 0);
    ASSERT_EQ(c.NumMIDINodes(), 1);
    AAX_EMIDINodeType type{};
    const char* name = nullptr;
    uint32_t mask = 0;
    c.GetMIDINode(0, &type, &name, &mask);
    EXPECT_EQ(type, AAX_eMIDINodeType_Transport);
    EXPECT_STREQ(name, "Transport");
    EXPECT_EQ(mask, 0xffffu);
    ASSERT_EQ(c.NumProcessProcs(), 1);
    EXPECT_EQ(c.ProcessProc(0), static_cast<AAX_CProcessProc>(&iplug::AAXRenderCallback));
    // The full, ordered property list. Latency zero, bypass, side-chain and transport are declared
    // the same way for both components.
    const Properties properties = {
        {AAX_eProperty_ManufacturerID, Code("Zelm")},
        {AAX_eProperty_ProductID, Code("QVN1")},
        {AAX_eProperty_PlugInID_Native, expected[i].native},
        {AAX_eProperty_PlugInID_AudioSuite, expected[i].audioSuite},
        {AAX_eProperty_InputStemFormat, expected[i].stem},
        {AAX_eProperty_OutputStemFormat, expected[i].stem},
        {AAX_eProperty_LatencyContribution, 0},
        {AAX_eProperty_CanBypass, 1},
        {AAX_eProperty_SupportsSideChainInput, 1},
        {AAX_eProperty_UsesTransport, 1},
    };
    EXPECT_EQ(PropertiesOf(c), properties);
  }
  // Pins the byte order that Code relies on: 'I' (0x49) lands in the most significant byte.
  EXPECT_EQ(Code("IEF1"), 0x49454631);
  // A clean description reports no failed assertions.
  EXPECT_TRUE(Assertions().empty());
}

TEST_F(DescriptionTest, AgreesWithThePluginsConfiguration)
{
  ASSERT_EQ(DescribeEffects(&collection), AAX_SUCCESS);
  const AAX_IPluginDescription& d = *collection.Description();
  const AAX_IEffectDescriptor& effect = *d.Effect(0);
  // A plug-in instance is built only to read its configuration, so the description and the
  // instance cannot drift apart.
  auto plug = std::make_unique<Quovan>(iplug::InstanceInfo{});

  EXPECT_EQ(effect.Name(0), std::string(plug->GetProductName()));
  EXPECT_EQ(d.ManufacturerName(), std::string(plug->GetMfrName()));
  uint32_t version = 0;
  d.GetPackageVersion(&version);
  EXPECT_EQ(version, uint32_t(plug->GetPluginVersion()));
  // The configurations with the main input bus alone are the described ones, in order.
  std::vector<AAX_EStemFormat> stems;
  for (int i = 0; i < plug->NIOConfigs(); ++i)
    if (plug->GetIOConfig(i).inBuses.size() == 1)
      stems.push_back(iplug::AAXStemFormat(plug->GetIOConfig(i), iplug::kOutput, 0));
  // The component count must equal the number of filtered configurations, so each component's stem
  // can be matched by index below.
  ASSERT_EQ(stems.size(), size_t(effect.NumComponents()));
  for (int i = 0; i < effect.NumComponents(); ++i) {
    const AAX_IPropertyMap& map = *effect.Component(i)->ProcessProcProperties(0);
    AAX_CPropertyValue v = 0;
    map.GetProperty(AAX_eProperty_ManufacturerID, &v);
    EXPECT_EQ(uint32_t(v), plug->GetMfrID());
    map.GetProperty(AAX_eProperty_ProductID, &v);
    EXPECT_EQ(uint32_t(v), plug->GetUniqueID());
    map.GetProperty(AAX_eProperty_OutputStemFormat, &v);
    // The output stem is derived from bus 0 of the matching configuration, the same way
    // iplug::AAXStemFormat computes it.
    EXPECT_EQ(v, stems[size_t(i)]);
  }
}

TEST_F(DescriptionTest, ACollectionWithoutDescriptorGetsNothing)
{
  // Makes the collection's descriptor creation fail, so nothing after it can be declared.
  collection.InjectFailure(Op::NewDescriptor, -1);
  EXPECT_EQ(DescribeEffects(&collection), -20004);
  // None of the later declaring calls is made once the descriptor is missing.
  for (Op op : {Op::AddPackageName, Op::AddEffect, Op::SetManufacturerName, Op::SetPackageVersion, Op::AddName})
    EXPECT_EQ(collection.Calls(op), 0) << int(op);
  // A null collection gives the same result code as a failed descriptor.
  EXPECT_EQ(DescribeEffects(nullptr), -20004);
}

struct FailingStep {
  Op op;
  int assertions;  // "err == AAX_SUCCESS" reports: after each later configuration, then once at the end
};

TEST_F(DescriptionTest, AFailingStepLeavesTheEffectOutAndTheRestDeclared)
{
  // Each step is failed on its own. A failing name or category reports three assertions, while a
  // failing procedure pointer or effect reports one.
  const FailingStep steps[] = {{Op::AddName, 3}, {Op::AddCategory, 3}, {Op::AddProcPtr, 1}, {Op::AddEffect, 1}};
  for (const FailingStep& step : steps) {
    SCOPED_TRACE(int(step.op));
    // The fixture's recorder is shared by the loop, so it is emptied before each step; the
    // collection is made fresh each time.
    services.assertions.clear();
    AAX_VCollection c;
    c.InjectFailure(step.op, AAX_ERROR_INVALID_ARGUMENT);
    const AAX_Result result = DescribeEffects(&c);
    EXPECT_NE(result, AAX_SUCCESS);
    // Only a failing AddEffect is required to pass its own error through unchanged.
    if (step.op == Op::AddEffect) {
      EXPECT_EQ(result, AAX_ERROR_INVALID_ARGUMENT);
    }
    const AAX_IPluginDescription& d = *c.Description();
    EXPECT_EQ(d.NumEffects(), 0);
    // The descriptor is still built with both components even though it never becomes an effect.
    ASSERT_EQ(d.NumDescriptors(), 1);
    EXPECT_EQ(d.Descriptor(0)->NumComponents(), 2);
    // Both procedure pointers are still attempted when the first one fails.
    EXPECT_EQ(c.Calls(Op::AddProcPtr), 2);
    EXPECT_STREQ(d.ManufacturerName(), "Orvandel");
    // The package version is still set, and the query accepts a null output.
    EXPECT_TRUE(d.GetPackageVersion(nullptr));
    EXPECT_EQ(Assertions(), std::vector<std::string>(size_t(step.assertions), "err == AAX_SUCCESS"));
  }
}

TEST_F(DescriptionTest, AFailingAddPackageNameChangesNothing)
{
  collection.InjectFailure(Op::AddPackageName, AAX_ERROR_INVALID_ARGUMENT);
  // A failing package name is ignored: the result stays a success, and no assertion is reported.
  EXPECT_EQ(DescribeEffects(&collection), AAX_SUCCESS);
  const AAX_IPluginDescription& d = *collection.Description();
  EXPECT_EQ(collection.Calls(Op::AddPackageName), 1);
  EXPECT_EQ(d.NumPackageNames(), 0);
  ASSERT_EQ(d.NumEffects(), 1);
  EXPECT_EQ(Names(*d.Effect(0)), std::vector<std::string>{"Quovan"});
  EXPECT_EQ(d.Effect(0)->NumComponents(), 2);
  EXPECT_TRUE(Assertions().empty());
}

TEST_F(DescriptionTest, AFailureInsideAComponentLeavesAtOnce)
{
  // A failure at the first side-chain input is raised as an exception rather than returned.
  collection.InjectFailure(Op::AddSideChainIn, AAX_ERROR_INVALID_ARGUMENT);
  try {
    DescribeEffects(&collection);
    ADD_FAILURE() << "no failure raised";
  } catch (const AAX::Exception::ResultError& e) {
    EXPECT_EQ(e.Result(), AAX_ERROR_INVALID_ARGUMENT);
  }
  // Only one side-chain call is made, so the first component is abandoned at once.
  EXPECT_EQ(collection.Calls(Op::AddSideChainIn), 1);
  // Nothing after the component, from procedure pointers to the package version, is declared.
  for (Op op : {Op::AddProcPtr, Op::AddEffect, Op::SetManufacturerName, Op::SetPackageVersion})
    EXPECT_EQ(collection.Calls(op), 0) << int(op);
}

TEST_F(DescriptionTest, NameTextSplitsAtEachNewline)
{
  // An empty line ends the list: "Quovan\n\nQV" keeps only "Quovan", and a leading newline or
  // empty text gives no names at all.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"Quovan", {"Quovan"}},
      {"Quovan\nQV", {"Quovan", "QV"}},
      {"Quovan\n\nQV", {"Quovan"}},
      {"Quovan\n", {"Quovan"}},
      {"\nQuovan", {}},
      {"", {}},
  };
  for (const auto& [text, names] : cases) {
    SCOPED_TRACE(text);
    AAX_VCollection c;
    EXPECT_EQ(DescribeEffectsWith(&c, text, "1-1"), AAX_SUCCESS);
    EXPECT_EQ(Names(*c.Description()->Descriptor(0)), names);
    // The package names follow the same split as the effect names.
    EXPECT_EQ(PackageNames(*c.Description()), names);
  }
}

// Native identifier and side-chain of each component described from a channel-I/O text.
std::vector<std::pair<AAX_CPropertyValue, int>> ComponentsOf(const char* channelIO)
{
  AAX_VCollection c;
  // Each call describes into its own collection, with the name text "Q" and the given channel-I/O
  // text.
  EXPECT_EQ(DescribeEffectsWith(&c, "Q", channelIO), AAX_SUCCESS);
  std::vector<std::pair<AAX_CPropertyValue, int>> out;
  const AAX_IEffectDescriptor& effect = *c.Description()->Descriptor(0);
  for (int i = 0; i < effect.NumComponents(); ++i) {
    AAX_CPropertyValue native = 0, stem = 0;
    const AAX_IPropertyMap& map = *effect.Component(i)->ProcessProcProperties(0);
    map.GetProperty(AAX_eProperty_PlugInID_Native, &native);
    map.GetProperty(AAX_eProperty_InputStemFormat, &stem);
    // GetProperty's return value serves as the side-chain flag, and it is checked against the
    // component's declared side-chain inputs.
    const bool sideChain = map.GetProperty(AAX_eProperty_SupportsSideChainInput, nullptr);
    EXPECT_EQ(sideChain, effect.Component(i)->NumSideChainInputs() == 1);
    // The stem is multiplied by ten so the last digit carries the side-chain flag: 655381 is the
    // same stem as 655380 with a side-chain.
    out.emplace_back(native, stem * 10 + (sideChain ? 1 : 0));
  }
  return out;
}

TEST_F(DescriptionTest, WhichConfigurationsBecomeComponents)
{
  using C = std::vector<std::pair<AAX_CPropertyValue, int>>;
  // Only two type identifiers exist, which bounds how many components can be described.
  const AAX_CPropertyValue ief1 = Code("IEF1"), ief2 = Code("IEF2");
  // Without a second input bus anywhere: every configuration, no side-chain.
  EXPECT_EQ(ComponentsOf("1-1 2-2"), (C{{ief1, 10}, {ief2, 655380}}));
  // With one: only those with the main bus alone, each with a side-chain, counted from 0.
  EXPECT_EQ(ComponentsOf("1.1-1 2-2"), (C{{ief1, 655381}}));
  // No more components than type identifiers.
  EXPECT_EQ(ComponentsOf("1-1 2-2 1-2"), (C{{ief1, 10}, {ief2, 655380}}));
}

TEST(DescribeChannelConfig, ASecondOutputBusIsAnExtraStem)
{
  iplug::AAX_SIPlugSetupInfo s;
  // The first output bus is the main stem, and the second, a mono bus, becomes auxiliary stem
  // "Output 2".
  DescribeChannelConfig(iplug::IOConfig{{2}, {2, 1}}, Code("IEF2"), Code("IEA2"), s);
  EXPECT_EQ(s.mInputStemFormat, AAX_eStemFormat_Stereo);
  EXPECT_EQ(s.mOutputStemFormat, AAX_eStemFormat_Stereo);
  ASSERT_EQ(s.mNumAuxOutputStems, 1);
  EXPECT_STREQ(s.mAuxOutputStemNames[0], "Output 2");
  EXPECT_EQ(s.mAuxOutputStemFormats[0], AAX_eStemFormat_Mono);
  EXPECT_EQ(s.mManufacturerID, uint32_t(Code("Zelm")));
  EXPECT_EQ(s.mProductID, uint32_t(Code("QVN1")));
  EXPECT_EQ(s.mPluginID, uint32_t(Code("IEF2")));
  EXPECT_EQ(s.mAudiosuiteID, uint32_t(Code("IEA2")));
  EXPECT_TRUE(s.mCanBypass);
  EXPECT_FALSE(s.mNeedsInputMIDI);
  EXPECT_FALSE(s.mNeedsOutputMIDI);
  EXPECT_STREQ(s.mInputMIDINodeName, "Quovan Midi");
  EXPECT_STREQ(s.mOutputMIDINodeName, "Quovan Midi");
  EXPECT_EQ(s.mInputMIDIChannelMask, 1u);
  EXPECT_EQ(s.mOutputMIDIChannelMask, 1u);
  EXPECT_TRUE(s.mNeedsTransport);
  EXPECT_EQ(s.mLatency, 0);
  EXPECT_FALSE(s.mWantsSideChain);

  // Through the whole description, it reaches the host as the component's extra stem.
  AAX_VCollection c;
  // In "2-2.2" the second output bus is stereo, so the extra stem the host sees is stereo.
  EXPECT_EQ(DescribeEffectsWith(&c, "Q", "2-2.2"), AAX_SUCCESS);
  const AAX_IComponentDescriptor& component = *c.Description()->Effect(0)->Component(0);
  ASSERT_EQ(component.NumAuxOutputStems(), 1);
  EXPECT_STREQ(component.AuxOutputStemName(0), "Output 2");
  EXPECT_EQ(component.AuxOutputStemFormat(0), AAX_eStemFormat_Stereo);
}

TEST_F(DescriptionTest, RegistrationHandsTheDescriptionToTheHost)
{
  IACFUnknown* definition = nullptr;
  // Registration with no host context still returns a definition object.
  ASSERT_EQ(AAXRegisterPlugin(nullptr, &definition), AAX_SUCCESS);
  void* found = nullptr;
  ASSERT_EQ(definition->QueryInterface(IID_AAX_IPluginDescription, &found), ACF_OK);
  // The definition is released once its description interface has been taken, and that interface
  // is released separately at the end.
  definition->Release();
  auto* d = static_cast<AAX_IPluginDescription*>(found);
  EXPECT_EQ(d->NumEffects(), 1);
  EXPECT_EQ(d->Effect(0)->NumComponents(), 2);
  d->Release();
  // Registration must leave no trace messages on the host services.
  EXPECT_TRUE(services.traces.empty());
}

}  // namespace
