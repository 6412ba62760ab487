// The `quovan` program against a probe library whose output is known to the sample: how it reads
// the description back, sets parameters, cuts the input into blocks, compensates the latency and
// feeds the side-chain.

#include <cmath>
#include <string>
#include <vector>

#include "quovan_run.h"

namespace quovantest {
namespace {

// The fixture appends a --plugin argument to every run, so each call loads the probe library and
// not the default one.
class QuovanProbe : public QuovanTest {
protected:
  Outcome probe(std::vector<std::string> args) const {
    args.push_back("--plugin");
    // The probe library's path comes from besideTest(QV_HOST_PROBE) and is passed as UTF-8.
    args.push_back(qv::pathToUtf8(besideTest(QV_HOST_PROBE)));
    return quovan(args);
  }
};

// Values that differ in every sample and channel, within full scale.
qv::PlanarAudio<float> signal(int channels, int frames, int rate = 48000, unsigned seed = 1) {
  qv::PlanarAudio<float> a;
  a.info = {rate, channels, frames};
  a.channel.resize(static_cast<std::size_t>(channels));
  // The generator state carries on from one channel to the next, so the channels get different
  // noise as well as different sine rates.
  unsigned state = seed;
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < frames; ++i) {
      // The unsigned arithmetic wraps modulo 2^32, and dividing by 2^32 gives a value in [0, 1).
      // The noise term is therefore within ±0.2, and every sample stays below 0.7 in magnitude.
      state = state * 1664525u + 1013904223u;
      a.channel[c].push_back(static_cast<float>(0.5 * std::sin(0.01 * i * (c + 1)) + 0.4 * (state / 4294967296.0 - 0.5)));
    }
  return a;
}

TEST_F(QuovanProbe, InfoShowsTheDescriptionAndTheParametersAsReceived) {
  const Outcome run = probe({"info"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const char* line : {
           "package names: \"Host Probe\"\n",
           "manufacturer: \"Tester\"\n",
           "package version: 0x10203 (66051)\n",
           "effect com.test.aax.HostProbe\n",
           "  names: \"Host Probe\"\n",
           "  category: 0x2 (dynamics)\n",
           "  procedure 0: creates the effect parameters\n",
           "  component 1 of 2\n",
           "  component 2 of 2\n",
           "    side-chain inputs: 1\n",
           "      property 11 manufacturer code: 'Test'\n",
           "      property 13 native type identifier: 'HPM1'\n",
           "      property 13 native type identifier: 'HPS2'\n",
           "      property 51 input stem format: mono (1)\n",
           "      property 52 output stem format: stereo (65538)\n",
           "      property 116 side-chain input: 1\n",
           "parameters: 3\n",
           "  ID  name        range      default  shown\n",
           "  1   \"Gain\"      0 to 4     1        1.00x\n",
           "  2   \"Delay\"     0 to 1000  0        0 smp\n",
           "  3   \"Side Mix\"  0 to 1     0        0.00\n",
       })
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "in\n" << run.out;
  // Mono is described first.
  EXPECT_LT(run.out.find("'HPM1'"), run.out.find("'HPS2'"));
}

struct RenderCase {
  const char* name;
  int channels;
  int frames;
  // Values other than 0 are passed as --block.
  int block;  // 0: the default
  // Becomes the "Delay" setting; the summary must report the same number as the latency.
  int delay;
  bool raw;
  bool sideChain;
};

TEST_F(QuovanProbe, RendersEveryBlockAndLinesTheOutputUpUnlessRaw) {
  // The cases cover the default block, blocks of 7, 64 and 100, a block longer than the file,
  // files shorter than the latency, and an empty file.
  const RenderCase cases[] = {
      {"mono, default block", 1, 1500, 0, 0, false, false},
      {"mono, latency compensated", 1, 1500, 64, 37, false, false},
      {"mono, raw", 1, 1500, 64, 37, true, false},
      {"stereo, latency compensated, side-chain", 2, 1000, 100, 37, false, true},
      {"stereo, raw, side-chain, odd block", 2, 1000, 7, 37, true, true},
      {"stereo, block longer than the file", 2, 700, 100000, 250, false, false},
      {"stereo, file shorter than the latency", 2, 10, 0, 37, false, true},
      {"mono, file shorter than the latency, raw", 1, 10, 0, 37, true, false},
      {"stereo, empty file", 2, 0, 0, 37, false, false},
  };
  for (const RenderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const qv::PlanarAudio<float> in = signal(c.channels, c.frames);
    // The key uses seed 7, so it differs from the input, but it is written and passed only when
    // sideChain is set.
    const qv::PlanarAudio<float> side = signal(1, c.frames, 48000, 7);
    write("in.wav", in);
    // With Gain 0.5 and Side Mix 0.25, each output sample must be 0.5 times the input plus, when a
    // key is given, 0.25 times the key.
    std::vector<std::string> args = {"render", file("in.wav"), file("out.wav"), "--set", "Gain=0.5",
                                     "--set",  "Delay=" + std::to_string(c.delay), "--set", "Side Mix=0.25"};
    if (c.block) args.insert(args.end(), {"--block", std::to_string(c.block)});
    if (c.raw) args.push_back("--raw");
    if (c.sideChain) {
      write("side.wav", side);
      args.insert(args.end(), {"--sidechain", file("side.wav")});
    }
    const Outcome run = probe(args);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(oneLine(run.out)) << run.out;
    const std::string latency =
        "latency " + std::to_string(c.delay) + " samples " + (c.raw ? "(not compensated)" : "(compensated)");
    // An empty file makes no render call, so nothing is reported.
    if (c.frames > 0) {
      EXPECT_NE(run.out.find(latency), std::string::npos) << run.out;
    }

    const qv::PlanarAudio<float> out = read("out.wav");
    ASSERT_EQ(out.info.channels, c.channels);
    EXPECT_EQ(out.info.sampleRate, 48000);
    ASSERT_EQ(out.info.frames, c.frames);
    for (int ch = 0; ch < c.channels; ++ch) {
      int wrong = 0;
      for (int i = 0; i < c.frames; ++i) {
        // In a raw render, frame i carries input frame i - delay, and frames before that are zero.
        // With delay 37, output frame 37 comes from input frame 0; a 10-frame raw file with that
        // delay is all zeros.
        const int from = c.raw ? i - c.delay : i;
        const float expected =
            from < 0 ? 0.0f
                     : static_cast<float>(0.5 * in.channel[ch][from] + (c.sideChain ? 0.25 * side.channel[0][from] : 0.0));
        // The comparison is exact. Only the first three mismatches in each channel are reported,
        // but wrong counts all of them.
        if (out.channel[ch][i] != expected && wrong++ < 3)
          ADD_FAILURE() << "channel " << ch << " frame " << i << ": " << out.channel[ch][i] << ", not " << expected;
      }
      EXPECT_EQ(wrong, 0) << "channel " << ch;
    }
    // Removing the output means the next case cannot pass by reading a file left over from this
    // one.
    std::filesystem::remove(dir / "out.wav");
  }
}

TEST_F(QuovanProbe, SetsAParameterByIdentifierByNameOrByNameInAnyCase) {
  const qv::PlanarAudio<float> in = signal(1, 300);
  write("in.wav", in);
  // Sets Gain by identifier, by name in any case, with the --set=VALUE form, with "+2.0" and
  // "0.2e1". In the last entry a later --set of the same parameter replaces the earlier one.
  for (const std::vector<std::string>& set : std::vector<std::vector<std::string>>{
           {"--set", "1=2"}, {"--set", "Gain=2"}, {"--set", "gAIN=2"}, {"--set=Gain=2"}, {"--set", "Gain=+2.0"},
           {"--set", "Gain=0.2e1"}, {"--set", "Gain=3", "--set", "Gain=2"}}) {
    SCOPED_TRACE(set.back());
    std::vector<std::string> args = {"render", file("in.wav"), file("out.wav")};
    args.insert(args.end(), set.begin(), set.end());
    const Outcome run = probe(args);
    ASSERT_EQ(run.code, 0) << run.err;
    const qv::PlanarAudio<float> out = read("out.wav");
    ASSERT_EQ(out.info.frames, 300);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(out.channel[0][i], static_cast<float>(2.0 * in.channel[0][i])) << i;
  }
}

TEST_F(QuovanProbe, SummaryGivesDurationRateChannelsLatencyPeaksAndGainReduction) {
  qv::PlanarAudio<float> in;
  in.info = {44100, 2, 22050};
  in.channel.assign(2, std::vector<float>(22050));
  // i % 2 picks the channel and i % 4 picks the sign: channel 0 has +0.5 at frames 0, 4, ... and
  // -0.5 at 2, 6, ..., channel 1 the same at 1, 5, ... and 3, 7, ..., and every other frame is
  // zero.
  for (int i = 0; i < 22050; ++i) in.channel[i % 2][i] = (i % 4 < 2 ? 0.5f : -0.5f);
  write("in.wav", in);
  const Outcome run = probe({"render", file("in.wav"), file("out.wav"), "--set", "Gain=0.25"});
  ASSERT_EQ(run.code, 0) << run.err;
  // 22050 / 44100 is 0.500 s. A peak of 0.5 is -6.0 dBFS, and after Gain 0.25 it is 0.125, -18.1
  // dBFS. The reported gain reduction equals that factor, 20 log10(0.25) ≈ -12.0 dB.
  EXPECT_EQ(run.out, file("out.wav") +
                         ": 0.500 s, 44100 Hz, 2 channels, latency 0 samples (compensated), peak in -6.0 dBFS, "
                         "peak out -18.1 dBFS, largest gain reduction 12.0 dB\n");
}

}  // namespace
}  // namespace quovantest
