// A validator's sweep of the plug-in library, driven only as a host drives it: loaded by path,
// registered, instances created and initialised at a rate, parameters set by identifier, audio
// rendered through the components' render procedures, state saved and restored as chunks.
// Everything random is seeded; renders are short.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "AAX_Exports.h"
#include "AAX_IACFEffectParameters.h"
#include "AAX_IEffectParameters.h"
#include "AAX_IPluginDescription.h"
#include "plugin/QuovanConfig.h"
#include "tests/platform/aax/aax_test_host.h"
#include "tests/support/loaded_library.h"

namespace {

using qvtest::Library;

// ---- The design's bound on the output -----------------------------------------------------------
//
// For input within +-1 the output is a mix of the dry input (within 1) and the wet signal, so it is
// within max(1, wet bound). The wet signal is the saturated input times a gain of at most 1 (the
// gain computer never adds gain), through the blocker and the output gain:
// - saturation p(u) = u + 0.01 (u^5 - u^4): within 1.02 for |u| <= 1 (at u = -1);
// - oversampled, the up-sampler's samples at the input's own instants are the input, and those
//   between reach 2 x the sum of the odd taps' magnitudes, 2.772548, for the worst signs, where p
//   is 5.001758. The down-sampler's output meets the former on its centre tap (0.5) and the latter
//   on its odd taps (1.386274 in magnitude): 0.5 x 1.02 + 1.386274 x 5.001758 = 7.443807 in all;
// - the blocker's impulse response sums in magnitude to 2.0 at the lowest rate and 2.949 at the
//   highest;
// - "Output" adds up to 36 dB.
constexpr double kSaturationPeak = 1.02;
constexpr double kOversampledWetPeak = 7.443807;
constexpr double kBlockerGain = 2.95;
constexpr double kMaxOutputDb = 36.0;

double OutputBound(bool oversampled, double outputDb)
{
  const double wet =
      std::pow(10.0, outputDb / 20.0) * kBlockerGain * (oversampled ? kOversampledWetPeak : kSaturationPeak);
  return std::max(1.0, wet) * (1.0 + 1e-6);  // and the float roundings on the way
}

// Where nothing is known about the settings: 1385.5.
const double kAnyOutputBound = OutputBound(true, kMaxOutputDb);

// ---- The host ---------------------------------------------------------------------------------

using Signal = std::vector<std::vector<float>>;  // channels of frames

double Rms(const std::vector<float>& v, std::size_t from)
{
  double sum = 0.0;
  for (std::size_t i = from; i < v.size(); ++i) sum += double(v[i]) * v[i];
  return std::sqrt(sum / double(v.size() - from));
}

// The library, loaded and registered once for the whole program, as a host keeps it.
class Host {
public:
  static Host& Get()
  {
    static Host host;
    return host;
  }

  bool Ready() const { return mCreate && mRender[0] && mRender[1]; }
  AAX_IACFEffectParameters_V4* Create() const { return mCreate(); }
  AAX_CProcessProc Render(int channels) const { return mRender[channels - 1]; }

private:
  Host() : mLibrary(QV_QUOVAN_LIBRARY)
  {
    if (!mLibrary.Loaded()) return;
    mLibrary.Entry<ACFStartupProc>("ACFStartup")(&mServices);
    IACFUnknown* definition = nullptr;
    if (mLibrary.Entry<ACFRegisterPluginProc>("ACFRegisterPlugin")(nullptr, &definition) != AAX_SUCCESS) return;
    void* found = nullptr;
    definition->QueryInterface(IID_AAX_IPluginDescription, &found);
    definition->Release();
    mDescription = static_cast<AAX_IPluginDescription*>(found);
    if (!mDescription || mDescription->NumEffects() < 1) return;
    const AAX_IEffectDescriptor& effect = *mDescription->Effect(0);
    mCreate =
        reinterpret_cast<AAX_CEffectParametersCreateProc>(effect.FindProcPtr(AAX_eProcPtrID_Create_EffectParameters));
    for (int i = 0; i < effect.NumComponents(); ++i) {
      AAX_CPropertyValue stem = 0;
      effect.Component(i)->ProcessProcProperties(0)->GetProperty(AAX_eProperty_InputStemFormat, &stem);
      if (stem == AAX_eStemFormat_Mono) mRender[0] = effect.Component(i)->ProcessProc(0);
      if (stem == AAX_eStemFormat_Stereo) mRender[1] = effect.Component(i)->ProcessProc(0);
    }
  }
  ~Host()
  {
    if (mDescription) mDescription->Release();
    if (mLibrary.Loaded()) mLibrary.Entry<ACFShutdownProc>("ACFShutdown")(nullptr);
  }

  Library mLibrary;
  RecordingHostServices mServices;
  AAX_IPluginDescription* mDescription = nullptr;
  AAX_CEffectParametersCreateProc mCreate = nullptr;
  AAX_CProcessProc mRender[2] = {nullptr, nullptr};
};

// One instance in a mono or stereo configuration, at a rate.
class Instance {
public:
  Instance(double rate, int channels)
      : mChannels(channels),
        mController(rate, channels == 1 ? AAX_eStemFormat_Mono : AAX_eStemFormat_Stereo,
                    channels == 1 ? AAX_eStemFormat_Mono : AAX_eStemFormat_Stereo),
        mEffect(Host::Get().Create())
  {
    mEffect->AddRef();
    mInitialized = mEffect->Initialize(&mController) == AAX_SUCCESS;
    int32_t count = 0;
    mEffect->GetNumberOfParameters(&count);
    for (int32_t i = 0; i < count; ++i) {
      AAX_CString id, name;
      mEffect->GetParameterIDFromIndex(i, &id);
      mEffect->GetParameterName(id.Get(), &name);
      mIds.push_back(id.Text());
      mIdByName[name.Text()] = id.Text();
    }
    AAX_CString bypass;
    mEffect->GetMasterBypassParameter(&bypass);
    mMasterBypass = bypass.Text();
  }
  ~Instance()
  {
    mEffect->Uninitialize();
    mEffect->Release();
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  bool Initialized() const { return mInitialized; }
  // Every host parameter's identifier, the master bypass included.
  const std::vector<std::string>& Ids() const { return mIds; }
  const std::string& MasterBypass() const { return mMasterBypass; }
  std::string Id(const std::string& name) const
  {
    auto it = mIdByName.find(name);
    return it == mIdByName.end() ? std::string() : it->second;
  }

  void SetNormalized(const std::string& id, double normalized)
  {
    EXPECT_EQ(mEffect->SetParameterNormalizedValue(id.c_str(), normalized), AAX_SUCCESS) << id;
  }
  // In the parameter's own units, as a host's automation lane shows them.
  void Set(const std::string& name, double real)
  {
    const std::string id = Id(name);
    double normalized = 0.0;
    ASSERT_EQ(mEffect->GetParameterRealToNormalized(id.c_str(), real, &normalized), AAX_SUCCESS) << name;
    SetNormalized(id, normalized);
  }
  double Normalized(const std::string& id) const
  {
    double normalized = -1.0;
    mEffect->GetParameterNormalizedValue(id.c_str(), &normalized);
    return normalized;
  }
  // The value in the parameter's own units (a switch's 0 or 1), as the host converts it.
  double Real(const std::string& id) const
  {
    double real = -1.0;
    mEffect->GetParameterNormalizedToReal(id.c_str(), Normalized(id), &real);
    return real;
  }
  int Latency() const { return mController.latency.load(); }

  // Renders frames [from, from + n) of in into out (both sized alike); sc is the side-chain or empty.
  void Render(const Signal& in, const std::vector<float>& sc, Signal& out, std::size_t from, int n)
  {
    const float* ins[2];
    float* outs[2];
    for (int ch = 0; ch < mChannels; ++ch) {
      ins[ch] = in[std::size_t(ch)].data() + from;
      outs[ch] = out[std::size_t(ch)].data() + from;
    }
    const AAX_SRenderContext context{mEffect, ins, mChannels, outs, mChannels, sc.empty() ? nullptr : sc.data() + from,
                                     n};
    Host::Get().Render(mChannels)(&context);
  }
  // The whole of in, cut into blocks of the given sizes (the last one repeated while frames remain).
  Signal RenderInBlocks(const Signal& in, const std::vector<float>& sc, const std::vector<int>& sizes)
  {
    Signal out(in.size(), std::vector<float>(in[0].size(), 0.0f));
    std::size_t at = 0;
    for (std::size_t k = 0; at < in[0].size(); ++k) {
      const int n = std::min<int>(sizes[std::min(k, sizes.size() - 1)], int(in[0].size() - at));
      Render(in, sc, out, at, n);
      at += std::size_t(n);
    }
    return out;
  }

  std::vector<uint8_t> Chunk()
  {
    uint32_t size = 0;
    EXPECT_EQ(mEffect->GetChunkSize(kProductID, &size), AAX_SUCCESS);
    std::vector<uint8_t> bytes(size);
    AAX_SPlugInChunk chunk{0, 0, size, bytes.data()};
    EXPECT_EQ(mEffect->GetChunk(kProductID, &chunk), AAX_SUCCESS);
    bytes.resize(chunk.fSize);
    return bytes;
  }
  void Restore(std::vector<uint8_t> bytes)
  {
    const AAX_SPlugInChunk chunk{kProductID, uint32_t(bytes.size()), uint32_t(bytes.size()), bytes.data()};
    EXPECT_EQ(mEffect->SetChunk(kProductID, &chunk), AAX_SUCCESS);
  }
  bool MatchesChunk(std::vector<uint8_t> bytes)
  {
    const AAX_SPlugInChunk chunk{kProductID, uint32_t(bytes.size()), uint32_t(bytes.size()), bytes.data()};
    bool equal = false;
    EXPECT_EQ(mEffect->CompareActiveChunk(&chunk, &equal), AAX_SUCCESS);
    return equal;
  }

private:
  int mChannels;
  TestController mController;
  AAX_IACFEffectParameters_V4* mEffect;
  bool mInitialized = false;
  std::vector<std::string> mIds;
  std::map<std::string, std::string> mIdByName;
  std::string mMasterBypass;
};

// The first frame (and channel) whose sample is not finite or lies beyond bound, or -1.
long FirstUnsound(const Signal& out, double bound)
{
  for (std::size_t i = 0; i < out[0].size(); ++i)
    for (const auto& ch : out)
      if (!(std::fabs(ch[i]) <= bound)) return long(i);
  return -1;
}

Signal Noise(int channels, std::size_t frames, double amplitude, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(float(-amplitude), float(amplitude));
  Signal s(std::size_t(channels), std::vector<float>(frames, 0.0f));
  for (auto& ch : s)
    for (float& x : ch) x = u(rng);
  return s;
}

Signal Sine(int channels, std::size_t frames, double hz, double rate, double amplitude)
{
  Signal s(std::size_t(channels), std::vector<float>(frames, 0.0f));
  for (std::size_t i = 0; i < frames; ++i)
    for (auto& ch : s) ch[i] = float(amplitude * std::sin(2.0 * std::numbers::pi * hz * double(i) / rate));
  return s;
}

// A host's change list: at frame `at`, parameter `id` to `normalized`.
struct Change {
  std::size_t at;
  std::string id;
  double normalized;
};

// The first block of a render is kFirstBlock frames long (see RenderWithChanges).
constexpr std::size_t kFirstBlock = 16384;

std::vector<Change> RandomChanges(const std::vector<std::string>& ids, std::size_t frames, int count, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> where(kFirstBlock, frames - 1);
  std::uniform_int_distribution<std::size_t> which(0, ids.size() - 1);
  std::uniform_real_distribution<double> value(0.0, 1.0);
  std::vector<Change> changes;
  for (int k = 0; k < count; ++k) {
    double v = value(rng);
    if (v < 0.1) v = 0.0;  // the ends of the range, more often than chance gives them
    else if (v > 0.9) v = 1.0;
    changes.push_back({where(rng), ids[which(rng)], v});
  }
  std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.at < b.at; });
  return changes;
}

// Renders in with the changes made between blocks at their frames; blocks end at every change and
// wherever `cut` says. An instance grows its buffers, and resets, at a block longer than any before:
// the first block is the longest, kFirstBlock frames with no change in it, so that no reset falls
// inside the render.
Signal RenderWithChanges(Instance& plug, const Signal& in, const std::vector<float>& sc,
                         const std::vector<Change>& changes, std::mt19937* cut)
{
  const std::size_t frames = in[0].size();
  Signal out(in.size(), std::vector<float>(frames, 0.0f));
  std::size_t at = 0, next = 0;
  while (at < frames) {
    while (next < changes.size() && changes[next].at <= at) {
      plug.SetNormalized(changes[next].id, changes[next].normalized);
      ++next;
    }
    std::size_t end = std::min(frames, at + kFirstBlock);
    if (next < changes.size()) end = std::min(end, changes[next].at);
    if (cut && at > 0) {
      std::uniform_int_distribution<std::size_t> size(1, 700);
      end = std::min(end, at + size(*cut));
    }
    plug.Render(in, sc, out, at, int(end - at));
    at = end;
  }
  return out;
}

class QuovanValidator : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Host::Get().Ready()) << QV_QUOVAN_LIBRARY; }
};

// ---- Sample rates -----------------------------------------------------------------------------

TEST_F(QuovanValidator, EveryRateFromTheLowestToTheHighestPassesQuietSoundAndCompressesLoudSound)
{
  const double rates[] = {kLowestSampleRate, 44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000, 705600,
                          kHighestSampleRate};
  for (double rate : rates)
    for (int channels : {1, 2})
      for (int oversampling : {0, 1}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz, " << channels << " channels, oversampling " << oversampling);
        const std::size_t frames = std::size_t(rate * 0.1);
        // Below the default threshold the chain changes a 1 kHz tone by no more than its mild
        // saturation; well above a -60 dB threshold at 20:1 it takes most of the tone away.
        const struct {
          double amplitude, inputDb, ratio, minDb, maxDb;
        } levels[] = {{0.05, -77, 4, -0.01, 0.01}, {0.5, 0, 20, -55, -35}};
        for (const auto& level : levels) {
          Instance plug(rate, channels);
          ASSERT_TRUE(plug.Initialized());
          plug.Set("Oversampling", oversampling);
          plug.Set("Input", level.inputDb);
          plug.Set("Ratio", level.ratio);
          const Signal in = Sine(channels, frames, 1000.0, rate, level.amplitude);
          const Signal out = plug.RenderInBlocks(in, {}, {512});
          EXPECT_EQ(FirstUnsound(out, OutputBound(oversampling, 0)), -1);
          EXPECT_EQ(plug.Latency(), oversampling ? 64 : 0);
          // The second half: past the attack, the oversampling delay and the blocker's settling.
          const double gainDb = 20.0 * std::log10(Rms(out[0], frames / 2) / Rms(in[0], frames / 2));
          EXPECT_GE(gainDb, level.minDb) << "amplitude " << level.amplitude;
          EXPECT_LE(gainDb, level.maxDb) << "amplitude " << level.amplitude;
        }
      }
}

// ---- Block sizes ------------------------------------------------------------------------------

TEST_F(QuovanValidator, AnyBlockSizesGiveTheBitsOfBlocksOf512)
{
  constexpr std::size_t kFrames = 40000;
  for (int channels : {1, 2}) {
    SCOPED_TRACE(testing::Message() << channels << " channels");
    auto setUp = [&](Instance& plug) {
      // Compressing hard, oversampled and partly dry: every path carries state across blocks.
      plug.Set("Input", -30);
      plug.Set("Attack", 20);
      plug.Set("Release", 50);
      plug.Set("Mix", 70);
      plug.Set("Oversampling", 1);
    };
    Signal in = Noise(channels, kFrames, 0.5, 3);
    const Signal tone = Sine(channels, kFrames, 80.0, 48000, 0.4);
    for (std::size_t c = 0; c < in.size(); ++c)
      for (std::size_t i = 0; i < kFrames; ++i) in[c][i] += tone[c][i];
    Instance reference(48000, channels);
    setUp(reference);
    const Signal expected = reference.RenderInBlocks(in, {}, {512});

    // A size larger than any before grows the buffers and resets the instance: harmless as the
    // first block, before anything ran. So a changing sequence starts at its largest size.
    std::mt19937 rng(5);
    std::vector<int> changing = {16384};
    std::uniform_real_distribution<double> logSize(0.0, std::log(16384.0));
    for (int k = 0; k < 200; ++k) changing.push_back(int(std::exp(logSize(rng))));  // 1 to 16384

    const std::vector<std::vector<int>> sequences = {{1}, {2}, {3}, {63}, {64}, {100}, {511}, {513}, {1024},
                                                     {4096}, {16384}, changing};
    for (const auto& sizes : sequences) {
      SCOPED_TRACE(testing::Message() << "blocks of " << sizes[0] << (sizes.size() > 1 ? " and changing" : ""));
      Instance plug(48000, channels);
      setUp(plug);
      const Signal out = plug.RenderInBlocks(in, {}, sizes);
      for (int c = 0; c < channels; ++c) {
        const auto mismatch = std::mismatch(out[std::size_t(c)].begin(), out[std::size_t(c)].end(),
                                            expected[std::size_t(c)].begin());
        EXPECT_TRUE(mismatch.first == out[std::size_t(c)].end())
            << "channel " << c << " frame " << (mismatch.first - out[std::size_t(c)].begin());
      }
    }
  }
}

// ---- Automation -------------------------------------------------------------------------------

TEST_F(QuovanValidator, ChangesAtRandomPointsGiveSoundOutputWhereverTheBlocksEnd)
{
  // Every host parameter, the master bypass included, changed 300 times in 2 s; the same changes
  // rendered in blocks that end only where a change falls, and in blocks cut at random between.
  constexpr std::size_t kFrames = 96000;
  for (int channels : {1, 2}) {
    SCOPED_TRACE(testing::Message() << channels << " channels");
    const Signal in = Noise(channels, kFrames, 1.0, 17);
    const std::vector<float> sc = Noise(1, kFrames, 1.0, 18)[0];
    Instance a(48000, channels), b(48000, channels);
    const std::vector<Change> changes = RandomChanges(a.Ids(), kFrames, 300, 19);
    const Signal whole = RenderWithChanges(a, in, sc, changes, nullptr);
    std::mt19937 cut(20);
    const Signal cutUp = RenderWithChanges(b, in, sc, changes, &cut);

    EXPECT_EQ(FirstUnsound(whole, kAnyOutputBound), -1);
    EXPECT_TRUE(whole == cutUp);
    for (const std::string& id : a.Ids()) EXPECT_EQ(a.Normalized(id), b.Normalized(id)) << id;
    // The last value set to each parameter is the one it has, constrained as its own (a switch
    // rounds to one of its two ends).
    std::map<std::string, double> last;
    for (const Change& c : changes) last[c.id] = c.normalized;
    for (const auto& [id, normalized] : last) {
      const double held = a.Normalized(id);
      EXPECT_TRUE(held == normalized || held == std::round(normalized)) << id << " " << normalized << " " << held;
    }
  }
}

// ---- State ------------------------------------------------------------------------------------

TEST_F(QuovanValidator, StateSavedMidRenderRestoresEveryValueAndTheSameSound)
{
  constexpr std::size_t kFrames = 48000;
  for (unsigned seed : {31u, 32u, 33u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const Signal in = Noise(2, kFrames, 0.8, seed);
    const std::vector<float> sc = Noise(1, kFrames, 0.8, seed + 100)[0];
    Instance saved(48000, 2);
    // The master bypass belongs to the host, not to the instance's state.
    std::vector<std::string> ids = saved.Ids();
    std::erase(ids, saved.MasterBypass());
    // Saved halfway through, between two blocks, with the audio still running.
    RenderWithChanges(saved, in, sc, RandomChanges(ids, kFrames, 40, seed), nullptr);
    const std::vector<uint8_t> chunk = saved.Chunk();
    EXPECT_EQ(chunk.size(), 140u);
    RenderWithChanges(saved, in, sc, {}, nullptr);

    Instance restored(48000, 2), byHand(48000, 2);
    restored.Restore(chunk);
    for (const std::string& id : ids) {
      EXPECT_EQ(restored.Real(id), saved.Real(id)) << id;
      byHand.SetNormalized(id, saved.Normalized(id));
    }
    EXPECT_TRUE(restored.MatchesChunk(chunk));
    EXPECT_TRUE(byHand.MatchesChunk(chunk));
    EXPECT_EQ(restored.Chunk(), chunk);
    EXPECT_TRUE(restored.RenderInBlocks(in, sc, {512}) == byHand.RenderInBlocks(in, sc, {512}));
  }
}

// ---- Bounded output ---------------------------------------------------------------------------

TEST_F(QuovanValidator, InputWithinFullScaleGivesOutputWithinTheDesignsBound)
{
  constexpr std::size_t kFrames = 8192;
  // The half-band up-sampler's worst input: full scale with the signs of its odd taps, so that the
  // interpolated samples reach their largest.
  // Those taps alternate in sign, one input apart, except across the centre: the signal alternates
  // and turns over every 32 samples.
  std::vector<float> worstForUpsampler(kFrames);
  for (std::size_t i = 0; i < kFrames; ++i) worstForUpsampler[i] = ((i % 2) ^ ((i / 32) % 2)) ? -1.0f : 1.0f;
  const struct {
    const char* name;
    std::vector<float> samples;
  } signals[] = {
      {"noise", Noise(1, kFrames, 1.0, 41)[0]},
      {"square", [] {
         std::vector<float> v(kFrames);
         for (std::size_t i = 0; i < kFrames; ++i) v[i] = (i / 480) % 2 ? -1.0f : 1.0f;
         return v;
       }()},
      {"impulses", [] {
         std::vector<float> v(kFrames, 0.0f);
         for (std::size_t i = 0; i < kFrames; i += 1000) v[i] = (i / 1000) % 2 ? -1.0f : 1.0f;
         return v;
       }()},
      {"DC", std::vector<float>(kFrames, 1.0f)},
      {"negative DC", std::vector<float>(kFrames, -1.0f)},
      {"up-sampler's worst", worstForUpsampler},
  };

  // Parameter extremes: each parameter at one end of its range, in seeded combinations, and all at
  // their lowest and all at their highest.
  const std::vector<std::string> names = {"Attack", "Release", "Output", "Input", "HF", "HPF", "Mid Gain",
                                          "Mid Frequency", "Mix", "SLAM", "Ratio", "Sidechain", "Oversampling"};
  std::vector<std::vector<int>> corners = {std::vector<int>(names.size(), 0), std::vector<int>(names.size(), 1)};
  std::mt19937 rng(43);
  for (int k = 0; k < 10; ++k) {
    std::vector<int> corner;
    for (std::size_t p = 0; p < names.size(); ++p) corner.push_back(int(rng() & 1));
    corners.push_back(corner);
  }

  double largest = 0.0;
  for (double rate : {double(kLowestSampleRate), 48000.0, double(kHighestSampleRate)})
    for (const auto& corner : corners)
      for (const auto& signal : signals) {
        Instance plug(rate, 2);
        for (std::size_t p = 0; p < names.size(); ++p) plug.SetNormalized(plug.Id(names[p]), corner[p]);
        const bool oversampled = corner.back() == 1;
        const double outputDb = corner[2] == 1 ? kMaxOutputDb : 0.0;
        const Signal in = {signal.samples, signal.samples};
        const Signal out = plug.RenderInBlocks(in, signal.samples, {512});
        const long at = FirstUnsound(out, OutputBound(oversampled, outputDb));
        std::string settings;
        for (int end : corner) settings += char('0' + end);
        EXPECT_EQ(at, -1) << signal.name << " at " << rate << " Hz, ends " << settings << ": "
                          << (at < 0 ? 0.0f : out[0][std::size_t(at)]);
        for (const auto& ch : out)
          for (float x : ch) largest = std::max(largest, double(std::fabs(x)));
      }
  RecordProperty("largest_output", testing::PrintToString(largest));
}

}  // namespace
