// The `quovan` program with the Quovan plug-in library built beside it, loaded by default: what
// the host receives from the description, and the compressor at work on mono and stereo files.

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "quovan_run.h"

namespace quovantest {
namespace {

// Every file in these tests is at this rate, and levels makes exactly kRate frames, so each file
// lasts one second and a time in seconds times kRate gives a frame index.
constexpr int kRate = 48000;

// 0.3 s of a quiet tone, 0.4 s of the same tone 30 dB louder, 0.3 s quiet again.
qv::PlanarAudio<float> levels(int channels) {
  qv::PlanarAudio<float> a;
  // The info holds rate, channel count and frame count, and every channel starts as kRate zeros
  // that the loop then overwrites.
  a.info = {kRate, channels, kRate};
  a.channel.assign(static_cast<std::size_t>(channels), std::vector<float>(kRate));
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < kRate; ++i) {
      // The int index is compared with doubles, so with 0.3 * 48000 = 14400 and 0.7 * 48000 =
      // 33600 frames 14400 to 33599 are loud, which is 0.4 s.
      const bool loud = i >= 0.3 * kRate && i < 0.7 * kRate;
      // The quiet amplitude is 0.7 * 10^(-1.5), about 0.0221, which is 30 dB below the loud 0.7.
      const double amplitude = loud ? 0.7 : 0.7 * std::pow(10.0, -30.0 / 20.0);
      // Channel c gets a tone at 220 + 110c Hz, so channel 0 is at 220 Hz and channel 1 at 330 Hz,
      // and the two channels never carry the same samples.
      a.channel[c][i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * (220.0 + 110.0 * c) * i / kRate));
    }
  return a;
}

// Gives the mean square between from and to seconds as power decibels: a 0.7 sine has mean square
// 0.245, about -6.1 dB. to must be later than from, and an all-zero window gives minus infinity.
double rmsDb(const std::vector<float>& x, double from, double to) {
  double sum = 0;
  const int first = static_cast<int>(from * kRate), last = static_cast<int>(to * kRate);
  // Squares are summed in double, so a window of 14400 samples does not lose the small ones to
  // float rounding.
  for (int i = first; i < last; ++i) sum += double(x[i]) * x[i];
  return 10.0 * std::log10(sum / (last - first));
}

// The figure after "largest gain reduction" in a summary line.
double gainReduction(const std::string& summary) {
  const std::string key = "largest gain reduction ";
  const std::size_t at = summary.find(key);
  // Gives -1 when the key is absent; otherwise std::stod reads the leading number after the key
  // and stops at the " dB" that follows it.
  return at == std::string::npos ? -1.0 : std::stod(summary.substr(at + key.size()));
}

// Runs of blanks as one.
std::string squeezed(const std::string& text) {
  std::string result;
  for (char c : text)
    if (!(c == ' ' && !result.empty() && result.back() == ' ')) result += c;
  return result;
}

class QuovanPlugin : public QuovanTest {};

TEST_F(QuovanPlugin, InfoShowsTheTwoComponentsAndTheFifteenHostParameters) {
  const Outcome run = quovan({"info"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string& out = run.out;
  // Each line is looked for anywhere in the output, so their order and any lines in between do not
  // matter; the closing newline keeps "parameters: 15" from matching a longer count.
  for (const char* line : {
           "package names: \"Quovan\"\n",
           "manufacturer: \"Orvandel\"\n",
           "package version: 0x60000 (393216)\n",
           "effect com.Orvandel.aax.Quovan\n",
           "  names: \"Quovan\"\n",
           "  category: 0x2 (dynamics)\n",
           "  procedure 0: creates the effect parameters\n",
           "  procedure 1: creates the GUI\n",
           "parameters: 15\n",
       })
    EXPECT_NE(out.find(line), std::string::npos) << line << "in\n" << out;

  // Each component's block, mono first.
  const std::size_t mono = out.find("  component 1 of 2\n"), stereo = out.find("  component 2 of 2\n");
  // The parameter list comes after the stereo block, so the assertion that mono < stereo < end
  // keeps both substr lengths below positive.
  const std::size_t end = out.find("parameters: ");
  ASSERT_TRUE(mono != std::string::npos && stereo != std::string::npos && mono < stereo && stereo < end) << out;
  const struct {
    std::string block;
    const char* native;
    const char* audioSuite;
    const char* stem;
  } components[] = {{out.substr(mono, stereo - mono), "'IEF1'", "'IEA1'", "mono (1)"},
                    {out.substr(stereo, end - stereo), "'IEF2'", "'IEA2'", "stereo (65538)"}};
  for (const auto& c : components) {
    SCOPED_TRACE(c.native);
    for (const std::string& line : {
             std::string("    side-chain inputs: 1\n"),
             std::string("    transport node \"Transport\", channel mask 0xffff\n"),
             std::string("      property 11 manufacturer code: 'Zelm'\n"),
             std::string("      property 12 product code: 'QVN1'\n"),
             "      property 13 native type identifier: " + std::string(c.native) + "\n",
             "      property 14 AudioSuite type identifier: " + std::string(c.audioSuite) + "\n",
             "      property 51 input stem format: " + std::string(c.stem) + "\n",
             "      property 52 output stem format: " + std::string(c.stem) + "\n",
             std::string("      property 56 latency: 0 samples\n"),
             std::string("      property 60 can bypass: 1\n"),
             std::string("      property 116 side-chain input: 1\n"),
             std::string("      property 306 uses transport: 1\n"),
         })
      EXPECT_NE(c.block.find(line), std::string::npos) << line << "in\n" << c.block;
    // Neither component's block may mention MIDI at all.
    EXPECT_EQ(c.block.find("MIDI"), std::string::npos) << c.block;
  }

  // Identifier, name, range, default and the host's display of it.
  const char* parameters[][5] = {
      {"1", "\"Attack\"", "20 to 800", "500", "500.00uS"},      {"2", "\"Release\"", "50 to 1100", "400", "400.00ms"},
      {"3", "\"Output\"", "0 to 36", "0", "0.00dB"},            {"4", "\"Input\"", "-96 to 0", "-77", "-77.00dB"},
      {"5", "\"HF\"", "-12 to 0", "0", "0.00dB"},               {"6", "\"HPF\"", "20 to 500", "20", "20.00Hz"},
      {"7", "\"Mid Gain\"", "-6 to 6", "0", "0.00dB"},          {"8", "\"Mid Frequency\"", "0.5 to 10", "0.5", "0.50kHz"},
      {"9", "\"Mix\"", "0 to 100", "100", "100.00%"},           {"10", "\"SLAM\"", "0 to 1", "0", "0"},
      {"12", "\"Ratio\"", "4 to 20", "4", "4.00:1"},            {"13", "\"Sidechain\"", "0 to 1", "0", "0"},
      {"14", "\"Bypass\"", "0 to 1", "1", "1"},                 {"15", "\"Oversampling\"", "0 to 1", "0", "0"},
      {"Master Bypass", "\"Master Bypass\"", "0 to 1", "0", "0  (master bypass)"},
  };
  // The search moves forward from the parameter list one row at a time, so the rows must appear in
  // this order; the blank after the identifier keeps "1" from matching the row for 10.
  std::size_t at = end;
  for (const auto& p : parameters) {
    SCOPED_TRACE(p[1]);
    const std::size_t lineStart = out.find("\n  " + std::string(p[0]) + " ", at);
    ASSERT_NE(lineStart, std::string::npos) << out;
    const std::size_t lineEnd = out.find('\n', lineStart + 1);
    // The columns are as wide as their longest entry: compare the words.
    EXPECT_EQ(squeezed(out.substr(lineStart + 3, lineEnd - lineStart - 3)),
              squeezed(std::string(p[0]) + " " + p[1] + " " + p[2] + " " + p[3] + " " + p[4]));
    at = lineEnd;
  }
  // The identifiers go from 1 to 15 and skip 11, so neither 11 nor 16 may have a row.
  EXPECT_EQ(out.find("\n  11 "), std::string::npos);
  EXPECT_EQ(out.find("\n  16 "), std::string::npos);
}

TEST_F(QuovanPlugin, CompressesTheLoudPartOfMonoAndStereoFiles) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    const qv::PlanarAudio<float> in = levels(channels);
    write("in.wav", in);
    // With these settings the checks below need the quiet tone to pass unchanged and the loud part
    // to come out more than 10 dB lower.
    const Outcome run = quovan({"render", file("in.wav"), file("out.wav"), "--set", "Input=-50", "--set", "Ratio=10"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(oneLine(run.out)) << run.out;
    // 48000 frames at 48000 Hz is reported as 1.000 s, and mono uses the singular "1 channel,".
    EXPECT_NE(run.out.find(std::string(": 1.000 s, 48000 Hz, ") + (channels == 1 ? "1 channel," : "2 channels,")),
              std::string::npos)
        << run.out;
    EXPECT_GT(gainReduction(run.out), 10.0) << run.out;
    const qv::PlanarAudio<float> out = read("out.wav");
    ASSERT_EQ(out.info.channels, channels);
    // The render keeps the file's length and channel count.
    ASSERT_EQ(out.info.frames, kRate);
    for (int c = 0; c < channels; ++c) {
      // The loud part, once the attack has acted, comes out well below the input.
      EXPECT_LT(rmsDb(out.channel[c], 0.4, 0.7), rmsDb(in.channel[c], 0.4, 0.7) - 10.0) << c;
      // The quiet start, below the threshold, passes at its own level.
      EXPECT_NEAR(rmsDb(out.channel[c], 0.1, 0.3), rmsDb(in.channel[c], 0.1, 0.3), 1.0) << c;
    }
  }
}

TEST_F(QuovanPlugin, RawOutputIsTheCompensatedOneLateByTheReportedLatency) {
  write("in.wav", levels(2));
  for (const char* oversampling : {"0", "1"}) {
    SCOPED_TRACE(oversampling);
    // With Oversampling on, the summary must report 64 samples of latency; with it off, 0.
    const int latency = oversampling[0] == '1' ? 64 : 0;
    const std::vector<std::string> set = {"--set", std::string("Oversampling=") + oversampling, "--set", "Input=-50"};
    std::vector<std::string> compensated = {"render", file("in.wav"), file("lined-up.wav")};
    compensated.insert(compensated.end(), set.begin(), set.end());
    // The raw render also uses 100-frame blocks instead of the default, so it checks that the
    // block size does not change the samples.
    std::vector<std::string> raw = {"render", file("in.wav"), file("raw.wav"), "--raw", "--block", "100"};
    raw.insert(raw.end(), set.begin(), set.end());
    const Outcome a = quovan(compensated), b = quovan(raw);
    ASSERT_EQ(a.code, 0) << a.err;
    ASSERT_EQ(b.code, 0) << b.err;
    EXPECT_NE(a.out.find("latency " + std::to_string(latency) + " samples (compensated)"), std::string::npos) << a.out;
    EXPECT_NE(b.out.find("latency " + std::to_string(latency) + " samples (not compensated)"), std::string::npos)
        << b.out;
    const qv::PlanarAudio<float> linedUp = read("lined-up.wav"), late = read("raw.wav");
    ASSERT_EQ(linedUp.info.frames, kRate);
    ASSERT_EQ(late.info.frames, kRate);
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i + latency < kRate; ++i)
        ASSERT_NEAR(late.channel[c][i + latency], linedUp.channel[c][i], 1e-7) << "channel " << c << " frame " << i;
  }
}

TEST_F(QuovanPlugin, TheSideChainDrivesTheDetectorWithSidechainOn) {
  // A quiet programme and a loud key: only the key can pull the gain down.
  qv::PlanarAudio<float> quiet = levels(2);
  // Scaling by 0.03 (about -30.5 dB) brings the programme's loud part down to roughly the level of
  // its quiet parts.
  for (auto& channel : quiet.channel)
    for (float& x : channel) x *= 0.03f;
  write("in.wav", quiet);
  write("key.wav", levels(1));
  // The silent key is built from levels(1) so that it has the same rate and length as the loud
  // key; then it is zeroed.
  qv::PlanarAudio<float> silence = levels(1);
  for (float& x : silence.channel[0]) x = 0;
  write("silence.wav", silence);

  const struct {
    const char* name;
    std::vector<std::string> extra;
    bool reduces;
  } cases[] = {
      {"loud key, Sidechain on", {"--sidechain", "@key.wav", "--set", "Sidechain=1"}, true},
      {"silent key, Sidechain on", {"--sidechain", "@silence.wav", "--set", "Sidechain=1"}, false},
      {"loud key, Sidechain off", {"--sidechain", "@key.wav"}, false},
      {"no key, Sidechain on", {"--set", "Sidechain=1"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"render", file("in.wav"), file("out.wav"), "--set", "Input=-50"};
    // An argument that starts with '@' is replaced by file() of the rest, so "@key.wav" becomes
    // file("key.wav"); all other arguments pass unchanged.
    for (const std::string& e : c.extra) args.push_back(e[0] == '@' ? file(e.substr(1)) : e);
    const Outcome run = quovan(args);
    ASSERT_EQ(run.code, 0) << run.err;
    // The -1 that gainReduction gives for a missing figure counts as below 1 dB here.
    if (c.reduces) EXPECT_GT(gainReduction(run.out), 10.0) << run.out;
    else EXPECT_LT(gainReduction(run.out), 1.0) << run.out;
  }
}

TEST_F(QuovanPlugin, BadSettingsNameTheChoices) {
  write("in.wav", levels(1));
  const struct {
    const char* set;
    const char* message;
  } cases[] = {
      {"Threshold=3",
       "quovan: --set Threshold=3: the plug-in has no parameter \"Threshold\"; its parameters are \"Attack\" (1), "
       "\"Release\" (2), \"Output\" (3), \"Input\" (4), \"HF\" (5), \"HPF\" (6), \"Mid Gain\" (7), "
       "\"Mid Frequency\" (8), \"Mix\" (9), \"SLAM\" (10), \"Ratio\" (12), \"Sidechain\" (13), \"Bypass\" (14), "
       "\"Oversampling\" (15), \"Master Bypass\"\n"},
      {"Ratio=hard", "quovan: --set Ratio=hard: \"hard\" is not a number; Ratio takes a number from 4 to 20\n"},
      {"15=2", "quovan: --set 15=2: out of range; Oversampling takes a whole number from 0 to 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    const Outcome run = quovan({"render", file("in.wav"), file("out.wav"), "--set", c.set});
    // A rejected setting ends with exit code 2.
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, c.message);
    // A rejected setting must leave no output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
  }
}

}  // namespace
}  // namespace quovantest
