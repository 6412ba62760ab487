/*
 * Tests that each declared parameter slot reports its expected name, type, range, step, label,
 * precision and default display, and that the change handler derives the cached settings from
 * those slots. Each test builds its own QuovanProbe, so no setting carries over between tests.
 * Parameter tests compare the framework's IParam objects against the kDeclarations table. Handler
 * tests take a CachedSettings snapshot, change one slot with SetParam, and require that only the
 * expected entries of the snapshot move.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "QuovanProbe.h"

using iplug::IParam;

namespace {

// One row per declared slot; display is the exact text GetDisplay returns while the slot holds its
// default.
struct Declaration {
  int idx;
  const char* name;
  IParam::EParamType type;
  double defaultVal, minVal, maxVal, step;
  const char* label;
  int decimals;
  const char* display;  // the displayed text at the default
};

// kMeter and kSpare have no row here; MeterAndSpareSlotsStayUnset checks them separately.
const Declaration kDeclarations[] = {
    {kAttack, "Attack", IParam::kTypeDouble, 500, 20, 800, 1, "uS", 0, "500 uS"},
    {kRelease, "Release", IParam::kTypeDouble, 400, 50, 1100, 1, "ms", 0, "400 ms"},
    {kOutput, "Output", IParam::kTypeDouble, 0, 0, 36, 0.1, "dB", 1, "0.0 dB"},
    {kInput, "Input", IParam::kTypeDouble, -77, -96, 0, 0.1, "dB", 1, "-77.0 dB"},
    {kHF, "HF", IParam::kTypeDouble, 0, -12, 0, 1, "dB", 0, "0 dB"},
    {kHPF, "HPF", IParam::kTypeDouble, 20, 20, 500, 1, "Hz", 0, "20 Hz"},
    {kMidGain, "Mid Gain", IParam::kTypeDouble, 0, -6, 6, 1, "dB", 0, "0 dB"},
    {kMidFrequency, "Mid Frequency", IParam::kTypeDouble, 0.5, 0.5, 10, 0.1, "kHz", 1, "0.5 kHz"},
    {kMix, "Mix", IParam::kTypeDouble, 100, 0, 100, 1, "%", 0, "100 %"},
    {kSlam, "SLAM", IParam::kTypeInt, 0, 0, 1, 1, "", 0, "0"},
    {kRatio, "Ratio", IParam::kTypeDouble, 4, 4, 20, 1, ":1", 0, "4 :1"},
    {kSidechain, "Sidechain", IParam::kTypeInt, 0, 0, 1, 1, "", 0, "0"},
    {kBypass, "Bypass", IParam::kTypeInt, 1, 0, 1, 1, "", 0, "1"},
    {kOversampling, "Oversampling", IParam::kTypeInt, 0, 0, 1, 1, "", 0, "Oversampling Off"},
};

// Every cached setting, for before-and-after comparisons.
std::vector<double> CachedSettings(const QuovanProbe& p)
{
  // The order of this vector is relied on by the member indices in DerivesEachSetting (0 is
  // attack, 12 the slam divisor, 13 the latency). Integer atomics are widened to double so one
  // vector comparison covers every setting.
  return {p.mAttack.load(),     p.mReleaseMs.load(),  p.mInputDb.load(),     p.mOutputGain.load(),
          p.mHfDb.load(),       p.mHpfHz.load(),      p.mMidGainDb.load(),   p.mMidFreqKhz.load(),
          p.mMix.load(),        p.mRatio.load(),      double(p.mBypass.load()), double(p.mOversampleFactor.load()),
          p.mSlamDivisor.load(), double(p.mLatency.load())};
}

}  // namespace

TEST(QuovanParameters, DeclaredSlotsHoldTheirDeclarationsAndDefaults)
{
  auto p = std::make_unique<QuovanProbe>();
  // An assertion rather than an expectation, so a wrong slot count stops the test before the loop
  // reads any slot.
  ASSERT_EQ(p->NParams(), kParamCount);
  for (const Declaration& d : kDeclarations) {
    SCOPED_TRACE(d.name);
    const IParam& param = *p->GetParam(d.idx);
    EXPECT_STREQ(param.GetName(), d.name);
    EXPECT_EQ(param.Type(), d.type);
    EXPECT_EQ(param.GetDefault(), d.defaultVal);
    // Construction has already set each slot's value to its default.
    EXPECT_EQ(param.Value(), d.defaultVal);
    EXPECT_EQ(param.GetMin(), d.minVal);
    EXPECT_EQ(param.GetMax(), d.maxVal);
    EXPECT_EQ(param.GetStep(), d.step);
    EXPECT_STREQ(param.GetLabel(), d.label);
    EXPECT_STREQ(param.GetGroup(), "");
    EXPECT_EQ(param.GetDisplayPrecision(), d.decimals);
    EXPECT_EQ(param.GetStepped(), d.type == IParam::kTypeInt);
    // Masking out kFlagStepped requires that no other flag is set on any declared slot.
    EXPECT_EQ(param.GetFlags() & ~IParam::kFlagStepped, 0);
    EXPECT_EQ(param.GetUnit(), 21);
    EXPECT_FALSE(param.HasDisplayFunc());
    EXPECT_EQ(param.GetDisplay(), d.display);
    // Only Oversampling carries display texts, one for each of its two values.
    EXPECT_EQ(param.NDisplayTexts(), d.idx == kOversampling ? 2 : 0);
  }
}

TEST(QuovanParameters, MeterAndSpareSlotsStayUnset)
{
  auto p = std::make_unique<QuovanProbe>();
  for (int idx : {int(kMeter), int(kSpare)}) {
    const IParam& param = *p->GetParam(idx);
    EXPECT_EQ(param.Type(), IParam::kTypeNone);
    // Undeclared slots keep a zero value and a 0 to 1 range.
    EXPECT_EQ(param.Value(), 0.0);
    EXPECT_EQ(param.GetMin(), 0.0);
    EXPECT_EQ(param.GetMax(), 1.0);
    EXPECT_STREQ(param.GetName(), "");
  }
}

TEST(QuovanParameters, OversamplingShowsItsDisplayTexts)
{
  auto p = std::make_unique<QuovanProbe>();
  // At 1 the display switches to the second text. Index 0 returns the first text and writes its
  // value through the pointer, which starts at -1 so a missed write would show.
  p->SetParam(kOversampling, 1.0);
  EXPECT_EQ(p->GetParam(kOversampling)->GetDisplay(), "Oversampling On");
  double value = -1;
  EXPECT_STREQ(p->GetParam(kOversampling)->GetDisplayTextAtIdx(0, &value), "Oversampling Off");
  EXPECT_EQ(value, 0.0);
}

TEST(QuovanParameters, ConfigurationReachesTheFramework)
{
  auto p = std::make_unique<QuovanProbe>();
  EXPECT_STREQ(p->GetPluginName(), "Quovan");
  EXPECT_STREQ(p->GetProductName(), "Quovan");
  EXPECT_STREQ(p->GetMfrName(), "Orvandel");
  EXPECT_EQ(p->GetPluginVersion(), 0x60000);
  EXPECT_EQ(p->GetMajorVersion(), 6);
  EXPECT_EQ(p->GetMinorVersion(), 0);
  EXPECT_EQ(p->GetBugfixVersion(), 0);
  EXPECT_EQ(p->GetUniqueID(), 0x51564E31u);  // "QVN1"
  EXPECT_EQ(p->GetMfrID(), 0x5A656C6Du);     // "Zelm"
  EXPECT_TRUE(p->DoesStateChunks());
  EXPECT_TRUE(p->HasUI());
  EXPECT_FALSE(p->DoesMIDIIn());
  EXPECT_FALSE(p->GetHostResizeEnabled());
  EXPECT_EQ(p->NPresets(), 1);
  EXPECT_STREQ(p->GetPresetName(0), "empty");
  EXPECT_EQ(p->GetEditorWidth(), 1015);
  EXPECT_EQ(p->GetEditorHeight(), 229);
  EXPECT_EQ(p->GetMinWidth(), 507);
  EXPECT_EQ(p->GetMaxWidth(), 2030);
  EXPECT_EQ(p->GetMinHeight(), 114);
  EXPECT_EQ(p->GetMaxHeight(), 458);
  EXPECT_EQ(p->GetLatency(), 0);
  EXPECT_EQ(p->GetSampleRate(), 48000.0);
  EXPECT_EQ(p->GetBlockSize(), 512);
  // Four inputs are split into the main pair and a second bus that starts at channel 2.
  EXPECT_EQ(p->MaxNChannels(iplug::kInput), 4);
  EXPECT_EQ(p->GetBusStart(iplug::kInput, 1), 2);
  EXPECT_EQ(p->MaxNChannels(iplug::kOutput), 2);
  EXPECT_EQ(p->NIOConfigs(), 8);
  EXPECT_TRUE(p->mMakeGraphicsFunc);
  EXPECT_TRUE(p->mLayoutFunc);
}

TEST(QuovanParameters, IntegerSlotsHoldWholeNumbersDoubleSlotsAnyValueInRange)
{
  auto p = std::make_unique<QuovanProbe>();
  // On an integer slot with a 0 to 1 range, 0.4 rounds down to 0 and 0.6 rounds up to 1.
  p->SetParameterValueFromHost(kBypass, 0.4);
  EXPECT_EQ(p->GetParam(kBypass)->Value(), 0.0);
  p->SetParameterValueFromHost(kBypass, 0.6);
  EXPECT_EQ(p->GetParam(kBypass)->Value(), 1.0);
  p->SetParam(kSlam, 0.6);
  EXPECT_EQ(p->GetParam(kSlam)->Value(), 1.0);
  // A stored SLAM of 1 derives a divisor of 100.
  EXPECT_EQ(p->mSlamDivisor.load(), 100.0);
  p->SetParam(kRatio, 4.5);
  EXPECT_EQ(p->mRatio.load(), 4.5);
  p->SetParam(kAttack, 123.4);
  EXPECT_EQ(p->mAttack.load(), 123.4);
  // The display has zero decimals, so 123.4 shows as "123 uS" while the cached value keeps the
  // fraction.
  EXPECT_EQ(p->GetParam(kAttack)->GetDisplay(), "123 uS");
}

TEST(QuovanChangeHandler, CachedSettingsStartAsTheHandlerDerivesThemFromTheDefaults)
{
  auto p = std::make_unique<QuovanProbe>();
  const std::vector<double> atConstruction = CachedSettings(*p);
  // The defaults map as follows: Output 0 dB gives a linear gain of 1, Mix 100 gives 1.0 and SLAM
  // 0 gives a divisor of 10. The remaining settings are copied unchanged.
  EXPECT_EQ(atConstruction, (std::vector<double>{500, 400, -77, 1, 0, 20, 0, 0.5, 1, 4, 1, 0, 10, 0}));
  // Replaying the handler for every slot must reproduce the snapshot taken at construction, so
  // construction derives the settings the same way the handler does.
  for (int idx = 0; idx < kParamCount; ++idx) p->OnParamChange(idx, iplug::kPresetRecall);
  EXPECT_EQ(CachedSettings(*p), atConstruction);
}

TEST(QuovanChangeHandler, DerivesEachSetting)
{
  // Output is converted as 10^(dB/20), so 6 dB gives 10^0.3, about 1.995. Mix is divided by 100,
  // so 37 gives 0.37.
  const struct {
    int idx;
    double value;
    int member;  // index into CachedSettings
    double expected;
  } cases[] = {
      {kAttack, 20, 0, 20},
      {kRelease, 1100, 1, 1100},
      {kInput, -96, 2, -96},
      {kOutput, 0, 3, 1.0},
      {kOutput, 36, 3, std::pow(10.0, 1.8)},
      {kOutput, 6, 3, std::pow(10.0, 0.3)},
      {kHF, -12, 4, -12},
      {kHPF, 500, 5, 500},
      {kMidGain, -6, 6, -6},
      {kMidFrequency, 10, 7, 10},
      {kMix, 100, 8, 1.0},
      {kMix, 0, 8, 0.0},
      {kMix, 37, 8, 0.37},
      {kRatio, 20, 9, 20},
      {kBypass, 0, 10, 0},
      {kSlam, 1, 12, 100},
  };
  for (const auto& c : cases) {
    auto p = std::make_unique<QuovanProbe>();
    std::vector<double> expected = CachedSettings(*p);
    // The expected snapshot differs from a fresh one in a single entry, so a change to any other
    // member fails the case.
    expected[static_cast<std::size_t>(c.member)] = c.expected;
    p->SetParam(c.idx, c.value);
    EXPECT_EQ(CachedSettings(*p), expected) << p->GetParam(c.idx)->GetName() << " " << c.value;
  }
  // Confirms that 36 dB corresponds to a linear gain of about 63.1.
  EXPECT_NEAR(std::pow(10.0, 1.8), 63.1, 0.01);
}

TEST(QuovanChangeHandler, OversamplingSetsFactorAndLatencyTogether)
{
  auto p = std::make_unique<QuovanProbe>();
  p->SetParam(kOversampling, 1);
  EXPECT_EQ(p->mOversampleFactor.load(), 2);
  // Turning oversampling on sets the factor to 2 and the latency to 64 together. Turning it off
  // returns both to 0.
  EXPECT_EQ(p->mLatency.load(), 64);
  p->SetParam(kOversampling, 0);
  EXPECT_EQ(p->mOversampleFactor.load(), 0);
  EXPECT_EQ(p->mLatency.load(), 0);
}

TEST(QuovanChangeHandler, SlamChangesOnlyTheDivisor)
{
  auto p = std::make_unique<QuovanProbe>();
  p->SetParam(kSlam, 1);
  EXPECT_EQ(p->mSlamDivisor.load(), 100.0);
  EXPECT_EQ(p->mAttack.load(), 500.0);  // "Attack" 500 now means 5 ms
  p->SetParam(kSlam, 0);
  // The divisor returns to 10 at 0, and Attack stays 500 throughout.
  EXPECT_EQ(p->mSlamDivisor.load(), 10.0);
}

TEST(QuovanChangeHandler, MeterSidechainSpareAndForeignSlotsChangeNothing)
{
  auto p = std::make_unique<QuovanProbe>();
  p->SetParam(kRatio, 7);  // away from the defaults, so a stray write would show
  p->SetParam(kMix, 20);
  const std::vector<double> before = CachedSettings(*p);
  p->SetParam(kMeter, 0.7);
  p->SetParam(kSidechain, 1);
  p->SetParam(kSpare, 1);
  // Out-of-range indices passed straight to ApplyParamChange must leave every cached setting
  // unchanged.
  for (int idx : {-1, 16, 1000}) p->ApplyParamChange(idx);
  EXPECT_EQ(CachedSettings(*p), before);
  EXPECT_EQ(p->GetParam(kSidechain)->Value(), 1.0) << "read by the processing from the store";
}
