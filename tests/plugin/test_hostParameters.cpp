// An instance as the host drives it: made by the create callback, initialised through its
// controller, its host parameters read and set through the pure interface, and its audio
// rendered through the component's render callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AAX_IACFEffectParameters.h"
#include "CACFUnknown.h"
#include "platform/iplug/IPlugAAX_Describe.h"
#include "plugin/Quovan.h"
#include "plugin/QuovanFactory.h"
#include "tests/platform/aax/aax_test_host.h"

namespace {

// One instance held by the host, initialised for a component at a rate.
class HostInstance {
public:
  // Leaves effect null and initResult at -1 when the create callback returns null. Otherwise
  // AddRef takes the host's reference, which is the only one (the lifetime test shows AddRef
  // returning 1 on a fresh instance).
  explicit HostInstance(double rate = 44100.0, AAX_EStemFormat stem = AAX_eStemFormat_Stereo)
      : controller(rate, stem, stem)
  {
    // made keeps the callback's own type for Plug, while effect is the same object reached through
    // the V4 interface the host calls.
    made = CreateParametersObject();
    if (!made) return;
    effect = made;
    effect->AddRef();
    // The result is kept, not asserted, so that tests can build instances at rejected rates and
    // check the code returned.
    initResult = effect->Initialize(&controller);
  }
  // Releases the single reference taken in the constructor, so the instance is destroyed here.
  // Uninitialize is not called first; the controller member is still alive because members outlive
  // the destructor body.
  ~HostInstance()
  {
    if (effect) effect->Release();
  }
  // A copy would release the same instance twice.
  HostInstance(const HostInstance&) = delete;
  HostInstance& operator=(const HostInstance&) = delete;

  // The plug-in behind the interface, to look at what reached the framework.
  Quovan& Plug() const { return *static_cast<Quovan*>(static_cast<iplug::AAX_CIPlugParameters*>(made)); }

  // If the conversion fails, the EXPECT records it and -1 comes back, which the setter then
  // receives as an out-of-range value.
  double Normalized(const char* id, double real) const
  {
    double n = -1.0;
    EXPECT_EQ(effect->GetParameterRealToNormalized(id, real, &n), AAX_SUCCESS) << id;
    return n;
  }
  // Converts a real value with the instance's own taper, then sets it normalised, as a host would;
  // for example Set("8", 2.7) for 2.7 kHz.
  AAX_Result Set(const char* id, double real) { return effect->SetParameterNormalizedValue(id, Normalized(id, real)); }

  // One block of n samples through the render callback, as the host calls it.
  void Render(std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out, const float* sideChain = nullptr)
  {
    // An empty channel vector becomes a null pointer, standing for an unconnected input or an
    // output not taken.
    std::vector<const float*> inputs;
    std::vector<float*> outputs;
    for (auto& c : in) inputs.push_back(c.empty() ? nullptr : c.data());
    for (auto& c : out) outputs.push_back(c.empty() ? nullptr : c.data());
    int32_t n = 0;
    // The block length is the longest input; every non-empty output must hold at least that many
    // samples. With every input empty, n is 0.
    for (auto& c : in) n = std::max(n, static_cast<int32_t>(c.size()));
    const AAX_SRenderContext context{effect,
                                     inputs.data(),
                                     static_cast<int32_t>(inputs.size()),
                                     outputs.data(),
                                     static_cast<int32_t>(outputs.size()),
                                     sideChain,
                                     n};
    iplug::AAXRenderCallback(&context);
  }

  // Declared first, so it is constructed before the constructor body passes its address to
  // Initialize.
  TestController controller;
  AAX_IEffectParameters* made = nullptr;
  AAX_IACFEffectParameters_V4* effect = nullptr;  // what the host calls through
  AAX_Result initResult = -1;
};

// Samples amplitude * sin(step * i); step 0.05 gives a period of about 126 samples.
std::vector<float> Sine(int n, float amplitude, float step)
{
  std::vector<float> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = amplitude * std::sin(step * static_cast<float>(i));
  return v;
}

// The expected description of one host parameter: real default and range, and the display text at
// the default.
struct HostParameter {
  const char* id;
  const char* name;
  AAX_EParameterValueType type;
  double defaultValue, minimum, maximum;
  const char* shownAtDefault;
};

// Rows are in host index order, which the test relies on by indexing with i. Id 11 is skipped and
// Master Bypass comes last.
const HostParameter kHostParameters[] = {
    {"1", "Attack", AAX_eParameterValueType_Double, 500, 20, 800, "500.00uS"},
    {"2", "Release", AAX_eParameterValueType_Double, 400, 50, 1100, "400.00ms"},
    {"3", "Output", AAX_eParameterValueType_Double, 0, 0, 36, "0.00dB"},
    {"4", "Input", AAX_eParameterValueType_Double, -77, -96, 0, "-77.00dB"},
    {"5", "HF", AAX_eParameterValueType_Double, 0, -12, 0, "0.00dB"},
    {"6", "HPF", AAX_eParameterValueType_Double, 20, 20, 500, "20.00Hz"},
    {"7", "Mid Gain", AAX_eParameterValueType_Double, 0, -6, 6, "0.00dB"},
    {"8", "Mid Frequency", AAX_eParameterValueType_Double, 0.5, 0.5, 10, "0.50kHz"},
    {"9", "Mix", AAX_eParameterValueType_Double, 100, 0, 100, "100.00%"},
    {"10", "SLAM", AAX_eParameterValueType_Int32, 0, 0, 1, "0"},
    {"12", "Ratio", AAX_eParameterValueType_Double, 4, 4, 20, "4.00:1"},
    {"13", "Sidechain", AAX_eParameterValueType_Int32, 0, 0, 1, "0"},
    {"14", "Bypass", AAX_eParameterValueType_Int32, 1, 0, 1, "1"},
    {"15", "Oversampling", AAX_eParameterValueType_Int32, 0, 0, 1, "0"},
    {"Master Bypass", "Master Bypass", AAX_eParameterValueType_Int32, 0, 0, 1, "0"},
};

TEST(HostParameters, IdentifiersNamesRangesDefaultsAndDisplays)
{
  HostInstance host;
  ASSERT_EQ(host.initResult, AAX_SUCCESS);
  AAX_IACFEffectParameters_V4& e = *host.effect;
  int32_t count = 0;
  ASSERT_EQ(e.GetNumberOfParameters(&count), AAX_SUCCESS);
  ASSERT_EQ(count, 15);
  for (int32_t i = 0; i < count; ++i) {
    // Each row must sit at the index the instance reports for that parameter.
    const HostParameter& p = kHostParameters[i];
    SCOPED_TRACE(p.id);
    AAX_CString id, name, shown;
    ASSERT_EQ(e.GetParameterIDFromIndex(i, &id), AAX_SUCCESS);
    EXPECT_STREQ(id.Get(), p.id);
    e.GetParameterName(p.id, &name);
    EXPECT_STREQ(name.Get(), p.name);
    AAX_EParameterValueType valueType{};
    e.GetParameterValueType(p.id, &valueType);
    EXPECT_EQ(valueType, p.type);

    // Only the last index, Master Bypass, is discrete with 2 steps; the plug-in's own parameters
    // report 128 continuous steps.
    const bool masterBypass = i == count - 1;
    int32_t steps = 0;
    AAX_EParameterType type{};
    bool automatable = false;
    e.GetParameterNumberOfSteps(p.id, &steps);
    e.GetParameterType(p.id, &type);
    e.GetParameterIsAutomatable(p.id, &automatable);
    EXPECT_EQ(steps, masterBypass ? 2 : 128);
    EXPECT_EQ(type, masterBypass ? AAX_eParameterType_Discrete : AAX_eParameterType_Continuous);
    EXPECT_TRUE(automatable);

    double defaultNormalized = -1.0, current = -1.0, real = 0.0;
    e.GetParameterDefaultNormalizedValue(p.id, &defaultNormalized);
    e.GetParameterNormalizedValue(p.id, &current);
    // A freshly initialised instance holds each default exactly, so an exact comparison is used.
    EXPECT_EQ(current, defaultNormalized);
    e.GetParameterNormalizedToReal(p.id, defaultNormalized, &real);
    EXPECT_DOUBLE_EQ(real, p.defaultValue);
    e.GetParameterNormalizedToReal(p.id, 0.0, &real);
    EXPECT_DOUBLE_EQ(real, p.minimum);
    e.GetParameterNormalizedToReal(p.id, 1.0, &real);
    EXPECT_DOUBLE_EQ(real, p.maximum);
    e.GetParameterStringFromValue(p.id, defaultNormalized, &shown, 0);
    EXPECT_STREQ(shown.Get(), p.shownAtDefault);
  }
  AAX_CString bypass;
  ASSERT_EQ(e.GetMasterBypassParameter(&bypass), AAX_SUCCESS);
  EXPECT_STREQ(bypass.Get(), "Master Bypass");
  // The two slots the plug-in does not declare have no host parameter.
  int32_t index = 0;
  // "0" is not a slot either, because ids start at "1".
  for (const char* id : {"11", "16", "0"}) EXPECT_EQ(e.GetParameterIndex(id, &index), AAX_ERROR_INVALID_PARAMETER_ID) << id;
}

// The host's real-to-normalised conversion and display must agree with the framework's IParam,
// including non-linear tapers, for integer and double slots alike.
TEST(HostParameters, TaperAndDisplayFollowTheFrameworksParameters)
{
  HostInstance host;
  ASSERT_EQ(host.initResult, AAX_SUCCESS);
  AAX_CString shown;
  host.effect->GetParameterStringFromValue("1", host.Normalized("1", 123.4), &shown, 0);
  EXPECT_STREQ(shown.Get(), "123.40uS");
  host.effect->GetParameterStringFromValue("15", 1.0, &shown, 0);
  EXPECT_STREQ(shown.Get(), "1");
  const struct {
    const char* id;
    int slot;
    double real;
  } cases[] = {{"1", kAttack, 123.4}, {"4", kInput, -12.3}, {"8", kMidFrequency, 2.7}, {"12", kRatio, 4.5}, {"14", kBypass, 0.0}};
  for (const auto& c : cases) {
    // slot is the framework's parameter index, while c.id is the host's id for the same parameter.
    const iplug::IParam& param = *host.Plug().GetParam(c.slot);
    EXPECT_DOUBLE_EQ(host.Normalized(c.id, c.real), param.ToNormalized(c.real)) << c.id;
  }
}

TEST(HostParameters, AHostChangeReachesTheParameterStoreConstrained)
{
  HostInstance host;
  ASSERT_EQ(host.initResult, AAX_SUCCESS);
  Quovan& plug = host.Plug();
  AAX_IACFEffectParameters_V4& e = *host.effect;

  ASSERT_EQ(host.Set("8", 2.7), AAX_SUCCESS);
  // The tolerance allows for the round trip from real to normalised and back.
  EXPECT_NEAR(plug.GetParam(kMidFrequency)->Value(), 2.7, 1e-12);
  ASSERT_EQ(host.Set("12", 4.5), AAX_SUCCESS);
  EXPECT_NEAR(plug.GetParam(kRatio)->Value(), 4.5, 1e-12);
  // Integer slots hold whole numbers only.
  ASSERT_EQ(e.SetParameterNormalizedValue("14", 0.3), AAX_SUCCESS);
  // 0.3 rounds down to 0 and 0.6 rounds up to 1 on this 0..1 integer range.
  EXPECT_EQ(plug.GetParam(kBypass)->Value(), 0.0);
  ASSERT_EQ(e.SetParameterNormalizedValue("14", 0.6), AAX_SUCCESS);
  EXPECT_EQ(plug.GetParam(kBypass)->Value(), 1.0);
  // Out-of-range normalised values are clamped.
  ASSERT_EQ(e.SetParameterNormalizedValue("2", 7.0), AAX_SUCCESS);
  // 7.0 is clamped to 1.0, which is Release's maximum of 1100 ms.
  EXPECT_EQ(plug.GetParam(kRelease)->Value(), 1100.0);

  EXPECT_EQ(e.SetParameterNormalizedValue("11", 0.5), AAX_ERROR_INVALID_PARAMETER_ID);
  // NaN is refused outright, and Output keeps its default of 0.
  EXPECT_EQ(e.SetParameterNormalizedValue("3", std::numeric_limits<double>::quiet_NaN()), AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(plug.GetParam(kOutput)->Value(), 0.0);

  ASSERT_EQ(e.SetParameterNormalizedValue("Master Bypass", 1.0), AAX_SUCCESS);
  EXPECT_TRUE(plug.GetMasterBypass());
  ASSERT_EQ(e.SetParameterNormalizedValue("Master Bypass", 0.4), AAX_SUCCESS);
  // 0.4 reads as off, so the switch point lies between 0.4 and 1.0.
  EXPECT_FALSE(plug.GetMasterBypass());
}

TEST(HostParameters, HostChangesReachTheProcessing)
{
  HostInstance host;
  ASSERT_EQ(host.initResult, AAX_SUCCESS);
  const int n = 256;
  std::vector<std::vector<float>> in = {Sine(n, 0.9f, 0.05f), Sine(n, 0.5f, 0.02f)};
  std::vector<std::vector<float>> out = {std::vector<float>(n), std::vector<float>(n)};

  host.Render(in, out);
  // At the defaults the processing changes the signal.
  EXPECT_NE(out[0], in[0]);
  // "Bypass" at 0 through the host: the change handler ran, so the block passes through unchanged.
  ASSERT_EQ(host.Set("14", 0.0), AAX_SUCCESS);
  host.Render(in, out);
  EXPECT_EQ(out, in);

  // "Oversampling" on: the processing's latency reaches the host's controller at the block's end.
  ASSERT_EQ(host.Set("14", 1.0), AAX_SUCCESS);
  // Bypass is set back to 1 first, since 1 is the setting under which the block is processed.
  ASSERT_EQ(host.Set("15", 1.0), AAX_SUCCESS);
  host.Render(in, out);
  // With oversampling the processing reports 64 samples of latency; turning it off reports 0
  // again.
  EXPECT_EQ(host.controller.latency, 64);
  ASSERT_EQ(host.Set("15", 0.0), AAX_SUCCESS);
  host.Render(in, out);
  EXPECT_EQ(host.controller.latency, 0);
}

TEST(HostParameters, InitialisationStoresTheHostsRateAndRejectsNone)
{
  HostInstance host(96000.0);
  ASSERT_EQ(host.initResult, AAX_SUCCESS);
  EXPECT_EQ(host.Plug().GetSampleRate(), 96000.0);

  // Zero, negative and infinite rates each return invalid argument. These instances are then only
  // released, never uninitialised.
  for (double rate : {0.0, -44100.0, std::numeric_limits<double>::infinity()}) {
    HostInstance bad(rate);
    EXPECT_EQ(bad.initResult, AAX_ERROR_INVALID_ARGUMENT) << rate;
  }

  // A second initialisation makes the host parameters afresh.
  ASSERT_EQ(host.effect->Uninitialize(), AAX_SUCCESS);
  int32_t count = -1;
  host.effect->GetNumberOfParameters(&count);
  // Uninitialize removes every host parameter, so the count drops to 0.
  EXPECT_EQ(count, 0);
  // A mono controller at a new rate shows that the second initialisation takes both from the new
  // controller.
  TestController other(48000.0, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono);
  ASSERT_EQ(host.effect->Initialize(&other), AAX_SUCCESS);
  host.effect->GetNumberOfParameters(&count);
  EXPECT_EQ(count, 15);
  EXPECT_EQ(host.Plug().GetSampleRate(), 48000.0);
  // Uninitialised before the destructor's Release, while other is still in scope.
  host.effect->Uninitialize();
}

TEST(RenderCallback, MasterBypassPassesTheInputThrough)
{
  HostInstance host;
  ASSERT_EQ(host.initResult, AAX_SUCCESS);
  ASSERT_EQ(host.effect->SetParameterNormalizedValue("Master Bypass", 1.0), AAX_SUCCESS);
  std::vector<std::vector<float>> in = {Sine(300, 0.9f, 0.05f), Sine(300, 0.5f, 0.02f)};
  std::vector<std::vector<float>> out = {std::vector<float>(300), std::vector<float>(300)};
  host.Render(in, out);
  // Under master bypass the output equals the input sample for sample.
  EXPECT_EQ(out, in);
}

TEST(RenderCallback, NullEntriesAreSilenceOrNotTaken)
{
  HostInstance host;
  ASSERT_EQ(host.initResult, AAX_SUCCESS);
  ASSERT_EQ(host.Set("14", 0.0), AAX_SUCCESS);  // pass-through, so each output shows its input

  // Left input not connected, right output not taken.
  std::vector<std::vector<float>> in = {{}, Sine(64, 0.5f, 0.1f)};
  // The left output is prefilled with 5.0 so that all zeros prove the missing left input was read
  // as silence; the empty right output becomes a null pointer.
  std::vector<std::vector<float>> out = {std::vector<float>(64, 5.0f), {}};
  host.Render(in, out);
  EXPECT_EQ(out[0], std::vector<float>(64, 0.0f));

  // Neither a missing context nor a missing instance reaches anything.
  iplug::AAXRenderCallback(nullptr);
  // A context whose instance is null; the callback must return without touching the null buffers.
  const AAX_SRenderContext empty{nullptr, nullptr, 0, nullptr, 0, nullptr, 64};
  iplug::AAXRenderCallback(&empty);
}

TEST(InstanceLifetime, TheLastReleaseDestroysTheInstance)
{
  const int32_t before = CACFUnknown::GetActiveObjectCount();
  AAX_IEffectParameters* made = CreateParametersObject();
  ASSERT_NE(made, nullptr);
  // Creation alone adds one live CACFUnknown object.
  EXPECT_EQ(CACFUnknown::GetActiveObjectCount(), before + 1);
  AAX_IACFEffectParameters_V4* effect = made;
  // The instance starts with no references, so the first AddRef returns 1.
  EXPECT_EQ(effect->AddRef(), 1u);
  void* v2 = nullptr;
  ASSERT_EQ(effect->QueryInterface(IID_AAX_IACFEffectParameters_V2, &v2), ACF_OK);
  // QueryInterface added a reference, and releasing it through the V2 interface brings the count
  // back to 1.
  EXPECT_EQ(static_cast<AAX_IACFEffectParameters_V2*>(v2)->Release(), 1u);
  TestController controller(44100.0, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  ASSERT_EQ(effect->Initialize(&controller), AAX_SUCCESS);
  // Initialize holds one reference on the controller, which the final Release gives back.
  EXPECT_EQ(controller.refs, 1);
  EXPECT_EQ(effect->Release(), 0u);
  EXPECT_EQ(CACFUnknown::GetActiveObjectCount(), before);
  EXPECT_EQ(controller.refs, 0);
}

}  // namespace
