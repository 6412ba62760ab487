// quovan render with the plug-in itself at the edges of what the host lets it do: the lowest and
// highest sample rates, a detector switched to a side-chain that is not there, and a saved state
// that cannot be written.

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugin/QuovanConfig.h"
#include "quovan_run.h"

namespace quovantest {
namespace {

// The host offers the plug-in exactly the rates at which the plug-in says it works.
static_assert(qv::kLowestSampleRate == ::kLowestSampleRate);
static_assert(qv::kHighestSampleRate == ::kHighestSampleRate);

enum class Kind { kSine, kNoise, kImpulses };

// Half a second of stereo: a 100 Hz sine at -6 dBFS, noise at -6 dBFS, or full-scale impulses.
qv::PlanarAudio<float> signal(Kind kind, int rate) {
  const int frames = rate / 2;
  qv::PlanarAudio<float> a;
  a.info = {rate, 2, frames};
  a.channel.assign(2, std::vector<float>(static_cast<std::size_t>(frames)));
  unsigned seed = 7;
  for (int i = 0; i < frames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
    const double x = kind == Kind::kSine    ? 0.5 * std::sin(2 * std::numbers::pi * 100.0 * i / rate)
                     : kind == Kind::kNoise ? 0.5 * noise
                                            : (i % (rate / 8) == 0 ? 1.0 : 0.0);
    a.channel[0][static_cast<std::size_t>(i)] = a.channel[1][static_cast<std::size_t>(i)] = static_cast<float>(x);
  }
  return a;
}

float peak(const qv::PlanarAudio<float>& a) {
  float p = 0;
  for (const auto& channel : a.channel)
    for (float x : channel) p = std::isfinite(x) ? std::max(p, std::fabs(x)) : INFINITY;
  return p;
}

class QuovanLimits : public QuovanTest {};

// Every fixed filter section is stable at both ends of the range. At the extremes of the settings
// that move the detector's sections, sine, noise and impulses come out finite, within what the
// chain can give (its saturation's most, about 3 times the input, times "Output"), and compressed
// as at 48 kHz, give or take 12 dB of the largest gain reduction. Below the range a sine at
// -6 dBFS comes out at +132 dBFS at 8 kHz, and at 19999 Hz noise at the default settings is
// compressed by 43 dB instead of none.
TEST_F(QuovanLimits, RendersAtTheLowestAndHighestRatesStayBoundedAndCompressAsUsual) {
  struct Extreme {
    std::vector<std::string> sets;
    double outputDb;
  };
  const Extreme extremes[] = {
      {{}, 0},
      {{"HF=-12", "Mid Frequency=10", "Mid Gain=6", "HPF=500"}, 0},
      {{"HF=0", "Mid Frequency=10", "Mid Gain=-6", "Input=0", "Ratio=20", "Oversampling=1"}, 0},
      {{"Input=-96", "Mid Frequency=0.5", "HPF=20", "Output=36", "Oversampling=1", "SLAM=1"}, 36},
  };
  struct Rendered {
    float peakIn, peakOut;
    double reductionDb;
  };
  const auto render = [&](Kind kind, int rate, const Extreme& e) {
    const qv::PlanarAudio<float> in = signal(kind, rate);
    write("in.wav", in);
    std::vector<std::string> args = {"render", file("in.wav"), file("out.wav")};
    for (const std::string& s : e.sets) args.insert(args.end(), {"--set", s});
    const Outcome run = quovan(args);
    EXPECT_EQ(run.code, 0) << run.err;
    const std::size_t at = run.out.find("largest gain reduction ");
    return Rendered{peak(in), peak(read("out.wav")),
                    at == std::string::npos ? NAN : std::atof(run.out.c_str() + at + 23)};
  };
  for (Kind kind : {Kind::kSine, Kind::kNoise, Kind::kImpulses})
    for (const Extreme& e : extremes) {
      const Rendered usual = render(kind, 48000, e);
      for (int rate : {qv::kLowestSampleRate, qv::kHighestSampleRate}) {
        SCOPED_TRACE(std::to_string(rate) + " Hz, signal " + std::to_string(static_cast<int>(kind)) + ", " +
                     std::to_string(e.sets.size()) + " settings");
        const Rendered r = render(kind, rate, e);
        EXPECT_LE(r.peakOut, 4.0 * std::pow(10.0, e.outputDb / 20) * r.peakIn);
        EXPECT_NEAR(r.reductionDb, usual.reductionDb, 12.0);
      }
    }
}

TEST_F(QuovanLimits, SidechainOnWithoutASideChainFileIsWarnedOf) {
  write("in.wav", signal(Kind::kSine, 48000));
  write("side.wav", signal(Kind::kNoise, 48000));
  ASSERT_EQ(quovan({"state", "save", file("on.qvs"), "--set", "Sidechain=1"}).code, 0);
  const std::string warning =
      "quovan: warning: Sidechain is on but no --sidechain file is given: the detector hears silence and nothing "
      "is compressed\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool warned;
  };
  const Case cases[] = {
      {"switched on", {"--set", "Sidechain=1"}, true},
      {"switched on by a saved state", {"--state", file("on.qvs")}, true},
      {"with its file", {"--set", "Sidechain=1", "--sidechain", file("side.wav")}, false},
      {"switched off again", {"--state", file("on.qvs"), "--set", "Sidechain=0"}, false},
      {"left off", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"render", file("in.wav"), file("out.wav")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = quovan(args);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, c.warned ? warning : "");
    EXPECT_TRUE(fs::exists(dir / "out.wav"));
  }
}

// Neither target is written unless both can be: a --save-state that cannot be written is found
// before the render, and OUT stays as it was.
TEST_F(QuovanLimits, ASavedStateThatCannotBeWrittenLeavesTheOutputUnwritten) {
  write("in.wav", signal(Kind::kSine, 48000));
  fs::create_directory(dir / "folder");
  for (const std::string& target : {file("nowhere/saved.qvs"), file("folder")})
    for (bool earlier : {false, true}) {
      SCOPED_TRACE(target + (earlier ? ", over an earlier output" : ""));
      if (earlier) wavbytes::writeFile(dir / "out.wav", wavbytes::Bytes{'o', 'l', 'd'});
      const std::set<std::string> before = listing();
      const Outcome run = quovan({"render", file("in.wav"), file("out.wav"), "--save-state", target});
      EXPECT_EQ(run.code, 1);
      EXPECT_TRUE(oneLine(run.err)) << run.err;
      EXPECT_EQ(run.err.rfind("quovan: cannot write " + target + ": ", 0), 0u) << run.err;
      EXPECT_EQ(listing(), before);
      if (earlier) {
        EXPECT_EQ(wavbytes::readFile(dir / "out.wav"), (wavbytes::Bytes{'o', 'l', 'd'}));
      }
    }
}

}  // namespace
}  // namespace quovantest
