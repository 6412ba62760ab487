// quovan render with the probe plug-in, whose output is known to the sample: the gain-reduction
// figure across the latency, and the warnings that a render gives and goes on.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "quovan_run.h"

namespace quovantest {
namespace {

// Noise whose level steps between loud and quiet every 4800 frames, so a misaligned pairing of
// input and output frames reads as gain reduction.
qv::PlanarAudio<float> steps(int channels, int frames) {
  qv::PlanarAudio<float> a;
  a.info = {48000, channels, frames};
  a.channel.assign(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(frames)));
  unsigned seed = 12345;
  for (int i = 0; i < frames; ++i)
    for (auto& channel : a.channel) {
      seed = seed * 1664525u + 1013904223u;
      const float level = (i / 4800) % 2 ? 0.8f : 0.01f;
      channel[static_cast<std::size_t>(i)] = level * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
  return a;
}

class QuovanRender : public QuovanTest {
protected:
  Outcome probe(std::vector<std::string> args) const {
    args.insert(args.end(), {"--plugin", qv::pathToUtf8(besideTest(QV_HOST_PROBE))});
    return quovan(args);
  }
};

// The probe halves the signal and delays it by its latency: input and output frames paired
// across that latency read exactly 6.0 dB at every block size, compensated or raw.
TEST_F(QuovanRender, GainReductionPairsInputAndOutputAcrossTheLatency) {
  write("in.wav", steps(2, 48000));
  for (const char* delay : {"0", "37", "1000"})
    for (const char* block : {"7", "512", "100000"})
      for (bool raw : {false, true}) {
        SCOPED_TRACE(std::string("delay ") + delay + ", block " + block + (raw ? ", raw" : ""));
        std::vector<std::string> args = {"render", file("in.wav"), file("out.wav"), "--set", "Gain=0.5", "--set",
                                         std::string("Delay=") + delay, "--block", block};
        if (raw) args.push_back("--raw");
        const Outcome run = probe(args);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.out.find("largest gain reduction 6.0 dB\n"), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "");
      }
}

// Each surprise is one line of standard error; the render still writes its output and exits 0.
TEST_F(QuovanRender, WarnsOfWhatTheUserMayNotExpectAndGoesOn) {
  using namespace wavbytes;
  // The data chunk claims 1000 stereo frames; 100 follow.
  Bytes cut = riff({fmt(1, 2, 48000, 16)});
  const Bytes data = chunk("data", Bytes(400, 0x10), 4000);
  cut.insert(cut.end(), data.begin(), data.end());
  writeFile(dir / "cut.wav", cut);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  write("nan.wav", qv::PlanarAudio<float>{{48000, 1, 4}, {{nan, nan, nan, nan}}});
  write("some-inf.wav", qv::PlanarAudio<float>{{48000, 2, 3}, {{0.5f, inf, 0.25f}, {-0.5f, 0.25f, 0.0f}}});
  write("half.wav", qv::PlanarAudio<float>{{48000, 1, 3}, {{0.5f, -0.5f, 0.25f}}});

  struct Case {
    const char* name;
    std::vector<std::string> args;  // after IN and OUT
    const char* in;
    std::vector<std::string> warnings;  // "@" is IN, "#" is OUT
    std::string peaks;                  // as the summary gives them
  };
  const Case cases[] = {
      {"ordinary", {}, "half.wav", {}, "peak in -6.0 dBFS, peak out -6.0 dBFS"},
      {"input shorter than its header", {}, "cut.wav",
       {"@ is shorter than its header says; it holds 100 samples per channel"},
       "peak in -18.0 dBFS, peak out -18.0 dBFS"},
      {"all of the input NaN", {}, "nan.wav",
       {"@ holds 4 non-finite samples (NaN or infinity)", "# holds 4 non-finite samples (NaN or infinity)"},
       "peak in non-finite, peak out non-finite"},
      {"one infinite sample", {"--set", "Gain=0"}, "some-inf.wav",
       {"@ holds 1 non-finite sample (NaN or infinity)", "# holds 1 non-finite sample (NaN or infinity)"},
       "peak in non-finite, peak out non-finite"},
      {"output above full scale", {"--set", "Gain=4"}, "half.wav", {"# peaks at +6.0 dBFS, above full scale"},
       "peak in -6.0 dBFS, peak out 6.0 dBFS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"render", file(c.in), file("out.wav")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = probe(args);
    EXPECT_EQ(run.code, 0) << run.err;
    std::string expected;
    for (std::string w : c.warnings) {
      const char mark = w[0];
      w.replace(0, 1, file(mark == '@' ? c.in : "out.wav"));
      expected += "quovan: warning: " + w + "\n";
    }
    EXPECT_EQ(run.err, expected);
    EXPECT_NE(run.out.find(c.peaks), std::string::npos) << run.out;
    ASSERT_TRUE(fs::exists(dir / "out.wav"));
    EXPECT_EQ(read("out.wav").info.frames, read(c.in).info.frames);
    fs::remove(dir / "out.wav");
  }
}

}  // namespace
}  // namespace quovantest
