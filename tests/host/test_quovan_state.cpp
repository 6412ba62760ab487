// The `quovan` program saving and restoring the plug-in's state chunk: render --state and
// --save-state, state show and state save, state files and bare chunks, and files that are neither.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "quovan_run.h"

namespace quovantest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Sixteen slot values as a fresh instance holds them, in slot order; the tests below read index 0
// as Attack, 1 as Release, 3 as Input, 7 as Mid Frequency, 11 as Ratio and 13 as Bypass, while
// slots 10 and 15 have no host parameter.
const std::vector<double> kDefaults = {500, 400, 0, -77, 0, 20, 0, 0.5, 100, 0, 0, 4, 0, 1, 0, 0};

// Builds a state chunk: editor width and height as 32-bit integers, the scale's float bits, then
// each value's double bits, all little-endian; with the sixteen values that is 4 + 4 + 4 + 16 × 8
// = 140 bytes, the size every test expects.
Bytes chunk(std::int32_t width, std::int32_t height, float scale, const std::vector<double>& values) {
  Bytes out;
  // Writes the low n bytes of bits, least significant first, so the encoding is little-endian
  // whatever the machine's own byte order.
  const auto put = [&](std::uint64_t bits, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  };
  // Going through uint32_t keeps the 32-bit pattern of a negative width, and put writes only those
  // four bytes.
  put(static_cast<std::uint32_t>(width), 4);
  put(static_cast<std::uint32_t>(height), 4);
  // bit_cast keeps the exact bits, so the NaN and infinity cases further down reach the file
  // unchanged.
  put(std::bit_cast<std::uint32_t>(scale), 4);
  for (double v : values) put(std::bit_cast<std::uint64_t>(v), 8);
  return out;
}

// A state file's header, encoded here on its own: "QVSTATE" and a zero byte, the manufacturer and
// product codes and the chunk identifier as text, and the chunk's size, little-endian.
Bytes header(const char* manufacturer, const char* product, const char* id, std::uint32_t size) {
  // Eight bytes of magic, then 4 + 4 + 4 bytes of codes and 4 of size: 24 bytes in all, the header
  // length the tests check.
  Bytes out = {'Q', 'V', 'S', 'T', 'A', 'T', 'E', 0};
  // Exactly four characters are taken from each code, so every code passed here must have at least
  // four.
  for (const char* code : {manufacturer, product, id}) out.insert(out.end(), code, code + 4);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
  return out;
}

// Takes a by value and appends b, so cases can be written as header + chunk without touching
// either operand.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A header with the codes the plug-in declares and the chunk's own size; a 140-byte chunk gives a
// 164-byte file.
Bytes stateFile(const Bytes& chunk) {
  return header("Zelm", "QVN1", "QVN1", static_cast<std::uint32_t>(chunk.size())) + chunk;
}

// Bursts of a tone at three levels, so that the compressor has work to do.
qv::PlanarAudio<float> bursts(int channels, int frames) {
  qv::PlanarAudio<float> a;
  a.info = {48000, channels, frames};
  a.channel.resize(static_cast<std::size_t>(channels));
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < frames; ++i) {
      // The level changes every 4000 frames, cycling 0.05, 0.9, 0.3; over 24000 frames each level
      // comes twice.
      const double level = (i / 4000) % 3 == 0 ? 0.05 : (i / 4000) % 3 == 1 ? 0.9 : 0.3;
      // Adding c to the phase makes the channels differ, so a channel mix-up would show in the
      // comparisons.
      a.channel[c].push_back(static_cast<float>(level * std::sin(0.05 * i + c)));
    }
  return a;
}

// Each test renders from the same stereo, 24000-frame in.wav that SetUp writes.
class QuovanState : public QuovanTest {
protected:
  void SetUp() override {
    QuovanTest::SetUp();
    write("in.wav", bursts(2, 24000));
  }
  void writeBytes(const std::string& name, const Bytes& bytes) const {
    // Binary mode, so the bytes land in the file exactly as given.
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  Bytes readBytes(const std::string& name) const {
    const std::string text = readText(dir / name);
    return Bytes(text.begin(), text.end());
  }
  bool sameAudio(const std::string& a, const std::string& b) const {
    const qv::PlanarAudio<float> x = read(a), y = read(b);
    // Compares frame count, channel count and every sample exactly, not within a tolerance.
    return x.info.frames == y.info.frames && x.info.channels == y.info.channels && x.channel == y.channel;
  }
};

TEST_F(QuovanState, SaveStateThenStateReproducesTheRender) {
  // The whole round trip runs with oversampling off and on.
  for (const char* oversampling : {"0", "1"}) {
    const std::vector<std::string> settings = {"--set", "Ratio=10", "--set", "Input=-30", "--set", "SLAM=1",
                                               "--set", "Mid Gain=3.5", "--set", std::string("Oversampling=") + oversampling};
    // The first render applies the settings and writes the state it ended with.
    std::vector<std::string> first = {"render", file("in.wav"), file("first.wav"), "--save-state", file("saved.qvs")};
    first.insert(first.end(), settings.begin(), settings.end());
    const Outcome saved = quovan(first);
    ASSERT_EQ(saved.code, 0) << saved.err;
    const Bytes written = readBytes("saved.qvs");
    // 24 bytes of header and the 140-byte chunk.
    ASSERT_EQ(written.size(), 24u + 140u);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 24), header("Zelm", "QVN1", "QVN1", 140));
    // The chunk alone, as the host wrote its files before they had a header, restores the same.
    writeBytes("bare.qvs", Bytes(written.begin() + 24, written.end()));

    // Both the headed file and the bare chunk must restore the render and save back byte for byte.
    for (const char* name : {"saved.qvs", "bare.qvs"}) {
      const Outcome restored = quovan({"render", file("in.wav"), file("second.wav"), "--state", file(name),
                                       "--save-state", file("again.qvs")});
      ASSERT_EQ(restored.code, 0) << restored.err;
      EXPECT_TRUE(sameAudio("first.wav", "second.wav")) << name << ", Oversampling " << oversampling;
      // Saved again, either comes back as the file the first render wrote.
      EXPECT_EQ(readBytes("again.qvs"), written) << name;
    }

    // The defaults sound different: the state did the work.
    ASSERT_EQ(quovan({"render", file("in.wav"), file("plain.wav")}).code, 0);
    // Without this, a --state that did nothing would still pass the equality checks above.
    EXPECT_FALSE(sameAudio("first.wav", "plain.wav"));
  }
}

TEST_F(QuovanState, SetValuesApplyOnTopOfTheRestoredState) {
  // Ratio and Mix go into the state file; the render below overrides only Mix.
  ASSERT_EQ(quovan({"state", "save", file("s.qvs"), "--set", "Ratio=12", "--set", "Mix=80"}).code, 0);
  const Outcome both = quovan({"render", file("in.wav"), file("both.wav"), "--state", file("s.qvs"), "--set", "Mix=30"});
  ASSERT_EQ(both.code, 0) << both.err;
  ASSERT_EQ(quovan({"render", file("in.wav"), file("direct.wav"), "--set", "Ratio=12", "--set", "Mix=30"}).code, 0);
  // Equal output shows Ratio came from the file and Mix=30 from --set, the command line winning
  // over the restored value.
  EXPECT_TRUE(sameAudio("both.wav", "direct.wav"));
}

// state save starts from a fresh instance, so the file must equal the defaults with only the three
// set values changed and the editor fields at zero.
TEST_F(QuovanState, StateSaveWritesAFreshInstanceAndShowListsItByName) {
  const Outcome saved = quovan({"state", "save", file("s.qvs"), "--set", "Ratio=10", "--set", "Mid Frequency=0.55",
                                "--set", "bypass=0"});
  ASSERT_EQ(saved.code, 0) << saved.err;
  std::vector<double> values = kDefaults;
  // Index 11 is Ratio, 7 Mid Frequency and 13 Bypass.
  values[11] = 10;
  values[7] = 0.55;
  values[13] = 0;
  EXPECT_EQ(readBytes("s.qvs"), stateFile(chunk(0, 0, 0.0f, values)));
  // The header's codes are the ones the plug-in declares.
  const Outcome info = quovan({"info"});
  ASSERT_EQ(info.code, 0) << info.err;
  EXPECT_NE(info.out.find("manufacturer code: 'Zelm'\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("product code: 'QVN1'\n"), std::string::npos) << info.out;

  // Editor fields that state save would not write, to check that show prints them as stored.
  writeBytes("open.qvs", stateFile(chunk(1015, 229, 1.5f, values)));
  const Outcome shown = quovan({"state", "show", file("open.qvs")});
  ASSERT_EQ(shown.code, 0) << shown.err;
  EXPECT_EQ(shown.err, "");
  for (const char* line : {"editor width: 1015\n", "editor height: 229\n", "editor scale: 1.5\n", "Attack: 500\n",
                           "Input: -77\n", "Mid Frequency: 0.55\n", "Ratio: 10\n", "Bypass: 0\n",
                           "Oversampling: 0\n"})
    EXPECT_NE(shown.out.find(line), std::string::npos) << line << "in\n" << shown.out;
  // One line per slot after the three editor lines, the two undeclared slots included.
  EXPECT_EQ(std::count(shown.out.begin(), shown.out.end(), '\n'), 1 + 3 + 16) << shown.out;
  // The two slots without a host parameter are named by number.
  EXPECT_NE(shown.out.find("slot 10"), std::string::npos);
  EXPECT_NE(shown.out.find("slot 15"), std::string::npos);
}

TEST_F(QuovanState, ShowGivesTheValuesARestoreAppliesAndWhatTheFileHeld) {
  std::vector<double> values = kDefaults;
  values[0] = 1e308;  // Attack, up to 800
  values[7] = 0.55;   // Mid Frequency: not stepped, so kept
  values[10] = 5;     // the meter's slot, 0 to 1
  values[11] = 100;   // Ratio, up to 20
  values[13] = 0.6;   // Bypass, a switch
  values[15] = -0.0;  // the spare slot: -0 is 0, nothing to mark
  // Out-of-range values are written as raw bits, so show must report both what a restore applies
  // and what was stored.
  writeBytes("s.qvs", stateFile(chunk(600, 200, 0.75f, values)));
  const Outcome shown = quovan({"state", "show", file("s.qvs")});
  ASSERT_EQ(shown.code, 0) << shown.err;
  for (const char* line : {"editor width: 600\n", "editor height: 200\n", "editor scale: 0.75\n",
                           "Attack: 800 (stored 1e+308)\n", "Mid Frequency: 0.55\n",
                           "slot 10 (no host parameter): 1 (stored 5)\n", "Ratio: 20 (stored 100)\n",
                           "Bypass: 1 (stored 0.6)\n", "slot 15 (no host parameter): 0\n", "Release: 400\n"})
    EXPECT_NE(shown.out.find(line), std::string::npos) << line << "in\n" << shown.out;
  EXPECT_EQ(std::count(shown.out.begin(), shown.out.end(), '('), 4 + 2) << shown.out;  // 4 marks, 2 slot names
}

TEST_F(QuovanState, AFileThatIsNotAStateIsRefusedAndNothingIsWritten) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> withNan = kDefaults;
  withNan[2] = nan;
  std::vector<double> withInf = kDefaults;
  withInf[15] = std::numeric_limits<double>::infinity();
  const Bytes whole = chunk(1015, 229, 1.0f, kDefaults);
  // One byte short of a whole chunk.
  const Bytes cut(whole.begin(), whole.begin() + 139);
  // A valid state file, 164 bytes, whose prefixes and extensions make several cases below.
  const Bytes head = stateFile(whole);
  const std::string readme =
      "# Quovan\n\nA dynamics-compressor audio plug-in: a Windows x86-64 AAX plug-in library, also built natively "
      "for Linux, where the command-line host `quovan` runs it.\n\n## Commands\n\n- `./run` builds and runs it.\n";
  Bytes random(1000);
  // A fixed seed keeps the random file the same on every run.
  std::mt19937 generator(7);
  for (std::uint8_t& b : random) b = static_cast<std::uint8_t>(generator());
  write("small.wav", bursts(1, 40));  // small enough to be read, large enough to be a chunk
  // Keeps this case from being a 140-byte file, which would be a bare chunk of the expected size.
  ASSERT_GT(readBytes("small.wav").size(), 140u);

  struct Case {
    const char* name;
    std::optional<Bytes> bytes;  // none for a file written above
    const char* says;
  };
  // The first column is both the file's name and a text the error must contain; the last is the
  // reason the error must give.
  const Case cases[] = {
      {"in.wav", std::nullopt, "more than 65536 bytes"},
      {"small.wav", std::nullopt, "no state header"},
      {"README.md", Bytes(readme.begin(), readme.end()), "no state header"},
      {"random.bin", random, "no state header"},
      {"empty.qvs", Bytes{}, "140 bytes, not 0"},
      {"short.qvs", cut, "140 bytes, not 139"},
      {"long.qvs", whole + Bytes{0}, "140 bytes, not 141"},
      {"header-5.qvs", Bytes(head.begin(), head.begin() + 5), "its header stops after 5 bytes of 24"},
      {"header-23.qvs", Bytes(head.begin(), head.begin() + 23), "its header stops after 23 bytes of 24"},
      {"maker.qvs", header("Test", "QVN1", "QVN1", 140) + whole, "manufacturer 'Test', product 'QVN1'"},
      {"product.qvs", header("Zelm", "QVN2", "QVN1", 140) + whole, "manufacturer 'Zelm', product 'QVN2'"},
      {"chunk-id.qvs", header("Zelm", "QVN1", "QVN2", 140) + whole, "a chunk 'QVN2'"},
      {"size-139.qvs", header("Zelm", "QVN1", "QVN1", 139) + cut, "a state chunk of 139 bytes"},
      {"size-0.qvs", header("Zelm", "QVN1", "QVN1", 0), "a state chunk of 0 bytes"},
      {"cut-chunk.qvs", header("Zelm", "QVN1", "QVN1", 140) + cut, "its chunk stops after 139 bytes of 140"},
      {"extra.qvs", head + Bytes{0, 0}, "followed by 2 bytes"},
      {"nan.qvs", stateFile(chunk(1015, 229, 1.0f, withNan)), "AAX_ERROR_MALFORMED_CHUNK"},
      {"inf.qvs", stateFile(chunk(1015, 229, 1.0f, withInf)), "AAX_ERROR_MALFORMED_CHUNK"},
      {"scale.qvs", stateFile(chunk(1015, 229, std::numeric_limits<float>::infinity(), kDefaults)),
       "AAX_ERROR_MALFORMED_CHUNK"},
      {"nan-bare.qvs", chunk(1015, 229, 1.0f, withNan), "AAX_ERROR_MALFORMED_CHUNK"},
  };
  // Files with no bytes here, in.wav and small.wav, already exist.
  for (const Case& c : cases)
    if (c.bytes) writeBytes(c.name, *c.bytes);
  // Taken after all inputs exist, so any later change means a refused run wrote or removed
  // something.
  const std::set<std::string> before = listing();

  for (const Case& c : cases) {
    // Each file is tried both as a render's --state and by state show; both must refuse it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"render", file("in.wav"), file("out.wav"), "--state", file(c.name),
                                   "--save-state", file("after.qvs")},
          std::vector<std::string>{"state", "show", file(c.name)}}) {
      const Outcome run = quovan(args);
      // Exit code 1 marks a bad file, as distinct from 2 for a command-line mistake.
      EXPECT_EQ(run.code, 1) << c.name << ": " << run.err;
      EXPECT_TRUE(oneLine(run.err)) << run.err;
      EXPECT_NE(run.err.find(c.name), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
      // Neither out.wav nor after.qvs may appear, even though the render names both.
      EXPECT_EQ(listing(), before) << c.name;
    }
  }

  // A file that does not exist and a directory in place of a file.
  for (const std::string& missing : {file("missing.qvs"), qv::pathToUtf8(dir)}) {
    const Outcome run = quovan({"render", file("in.wav"), file("out.wav"), "--state", missing});
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_TRUE(oneLine(run.err)) << run.err;
    EXPECT_EQ(listing(), before);
  }
}

TEST_F(QuovanState, CommandLineMistakes) {
  // A missing or unknown subcommand, a missing or extra file, --set with show, a Ratio above its
  // range and an unknown parameter.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"state"},
                                               {"state", "print", file("s.qvs")},
                                               {"state", "show"},
                                               {"state", "save", file("a.qvs"), file("b.qvs")},
                                               {"state", "show", file("s.qvs"), "--set", "Ratio=5"},
                                               {"state", "save", file("s.qvs"), "--set", "Ratio=100"},
                                               {"state", "save", file("s.qvs"), "--set", "Loudness=1"}}) {
    const std::set<std::string> before = listing();
    const Outcome run = quovan(args);
    // Exit code 2, where a refused state file gives 1.
    EXPECT_EQ(run.code, 2) << args.back() << ": " << run.err;
    EXPECT_TRUE(oneLine(run.err)) << run.err;
    EXPECT_EQ(listing(), before);
  }
}

}  // namespace
}  // namespace quovantest
