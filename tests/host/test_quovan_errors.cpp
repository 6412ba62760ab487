// Every way a `quovan` command can be asked something it cannot do: one line on standard error
// that says what is wrong, exit code 2 for the command line and 1 for files and the plug-in, and
// nothing left behind where the output would have gone.

#include <string>
#include <vector>

#include "quovan_run.h"

namespace quovantest {
namespace {

qv::PlanarAudio<float> tone(int channels, int frames, int rate) {
  qv::PlanarAudio<float> a;
  a.info = {rate, channels, frames};
  a.channel.assign(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(frames)));
  for (auto& channel : a.channel)
    for (int i = 0; i < frames; ++i) channel[i] = 0.25f * static_cast<float>((i % 16) - 8) / 8.0f;
  return a;
}

class QuovanErrors : public QuovanTest {
protected:
  void SetUp() override {
    QuovanTest::SetUp();
    // Each file carries one flaw that a case needs: 3 channels, a side-chain at 44100 Hz, 99
    // frames, or a rate just outside the accepted range.
    write("in.wav", tone(2, 100, 48000));
    write("three.wav", tone(3, 100, 48000));
    write("side44.wav", tone(1, 100, 44100));
    write("short.wav", tone(1, 99, 48000));
    write("low.wav", tone(2, 100, qv::kLowestSampleRate - 1));
    write("high.wav", tone(2, 100, qv::kHighestSampleRate + 1));
    write("side-low.wav", tone(1, 100, qv::kLowestSampleRate - 1));
    using namespace wavbytes;
    // These headers are built from raw bytes. The writer refuses a rate of 0, as
    // FailedWritesLeaveNothingBehind shows.
    writeFile(dir / "ghz.wav", riff({fmt(1, 2, 2000000000, 16), chunk("data", pcm({1, 2, 3, 4}, 2))}));
    writeFile(dir / "rate0.wav", riff({fmt(1, 2, 0, 16), chunk("data", pcm({1, 2, 3, 4}, 2))}));
    // 200 bytes of 'x' make neither an audio file nor a loadable library.
    wavbytes::writeFile(dir / "text.wav", wavbytes::Bytes(200, 'x'));
    wavbytes::writeFile(dir / "library.txt", wavbytes::Bytes(200, 'x'));
  }
};

struct ErrorCase {
  const char* name;
  // The expected message may also hold "@name". It is expanded to the same path, so the comparison
  // uses full paths.
  std::vector<std::string> args;  // "@name" stands for a file in the test's folder, "@probe" for the probe
  int code;
  std::string message;  // what standard error holds, after "quovan: "
  const char* fail = nullptr;  // what the probe is told to fail
};

// For each case, the "@" names are expanded, and the probe library is added as --plugin unless the
// case names one. The probe may be told through the environment to fail at one step. Then quovan
// runs, and its code, empty standard output and standard error are checked.
TEST_F(QuovanErrors, EachBadRequestFailsWithOneLineItsCodeAndNoOutput) {
  const std::string in = "@in.wav", out = "@out.wav";
  const std::string rates =
      std::to_string(qv::kLowestSampleRate) + " to " + std::to_string(qv::kHighestSampleRate) + " Hz";
  const ErrorCase cases[] = {
      {"no command", {}, 2, ""},
      {"unknown command", {"transmogrify"}, 2, "unknown command \"transmogrify\"; the commands are info, render"},
      {"info with an argument", {"info", "extra", "--plugin", "@probe"}, 2,
       "info takes no arguments, but was given \"extra\""},
      {"render without files", {"render", "--plugin", "@probe"}, 2,
       "render needs an input file IN and an output file OUT"},
      {"render with a third file", {"render", in, out, "@more.wav"}, 2, "render takes IN and OUT only, but was also"},
      {"unknown option", {"render", in, out, "--loud"}, 2, "unknown option --loud"},
      {"option without its value", {"render", in, out, "--block"}, 2, "--block needs a value"},
      {"flag with a value", {"render", in, out, "--raw=yes"}, 2, "--raw takes no value"},
      {"block of 0", {"render", in, out, "--block", "0"}, 2,
       "--block takes a whole number of samples from 1 to 1048576, not \"0\""},
      {"block not whole", {"render", in, out, "--block", "12.5"}, 2, "--block takes a whole number"},
      {"block not a number", {"render", in, out, "--block", "many"}, 2, "--block takes a whole number"},
      {"set without a value", {"render", in, out, "--set", "Gain"}, 2, "--set takes NAME=VALUE, not \"Gain\""},
      {"set of an unknown parameter", {"render", in, out, "--set", "Loudness=3"}, 2,
       "--set Loudness=3: the plug-in has no parameter \"Loudness\"; its parameters are \"Gain\" (1), "
       "\"Delay\" (2), \"Side Mix\" (3)"},
      {"set to a word", {"render", in, out, "--set", "Gain=loud"}, 2,
       "--set Gain=loud: \"loud\" is not a number; Gain takes a number from 0 to 4"},
      {"set to nothing", {"render", in, out, "--set", "Gain="}, 2, "--set Gain=: \"\" is not a number"},
      {"set to infinity", {"render", in, out, "--set", "Gain=inf"}, 2, "\"inf\" is not a number"},
      {"set out of range", {"render", in, out, "--set", "Delay=2000"}, 2,
       "--set Delay=2000: out of range; Delay takes a whole number from 0 to 1000"},
      {"missing input", {"render", "@missing.wav", out}, 1, "@missing.wav"},
      {"input that is no audio file", {"render", "@text.wav", out}, 1, "@text.wav"},
      {"three channels", {"render", "@three.wav", out}, 1,
       "@three.wav has 3 channels; the plug-in takes 1 or 2 (mono is 1, stereo 2)"},
      {"side-chain at another rate", {"render", in, out, "--sidechain", "@side44.wav"}, 1,
       "the side-chain @side44.wav runs at 44100 Hz, the input at 48000 Hz"},
      {"side-chain of another length", {"render", in, out, "--sidechain", "@short.wav"}, 1,
       "the side-chain @short.wav is 99 samples long, the input 100"},
      {"missing side-chain", {"render", in, out, "--sidechain", "@missing.wav"}, 1, "@missing.wav"},
      {"input below the lowest rate", {"render", "@low.wav", out}, 1,
       "@low.wav has a sample rate of " + std::to_string(qv::kLowestSampleRate - 1) + " Hz; the plug-in takes " +
           rates},
      {"input above the highest rate", {"render", "@high.wav", out}, 1,
       "@high.wav has a sample rate of " + std::to_string(qv::kHighestSampleRate + 1) + " Hz"},
      {"input claiming 2 GHz", {"render", "@ghz.wav", out}, 1, "@ghz.wav has a sample rate of 2000000000 Hz"},
      {"input whose header gives no rate", {"render", "@rate0.wav", out}, 1,
       "cannot read \"@rate0.wav\": the header gives a sample rate of 0"},
      {"side-chain below the lowest rate", {"render", in, out, "--sidechain", "@side-low.wav"}, 1,
       "the side-chain @side-low.wav has a sample rate of " + std::to_string(qv::kLowestSampleRate - 1) + " Hz"},
      {"editor input below the lowest rate", {"editor", "--input", "@low.wav", "--png", "@e.png"}, 1,
       "@low.wav has a sample rate of " + std::to_string(qv::kLowestSampleRate - 1) + " Hz; the plug-in takes " +
           rates},
      {"output of an unknown format", {"render", in, "@out.xyz"}, 1, "@out.xyz"},
      {"output in a missing folder", {"render", in, "@nowhere/out.wav"}, 1, "@nowhere"},
      {"missing library", {"info", "--plugin", "@missing.so"}, 1,
       "cannot load the plug-in library @missing.so: no such file"},
      {"library that is not one", {"info", "--plugin", "@library.txt"}, 1,
       "cannot load the plug-in library @library.txt: "},
      {"failing registration", {"info"}, 1,
       "the plug-in's registration failed with result -20004 (AAX_ERROR_NULL_OBJECT): AAXRegisterPlugin "
       "exception caught: ",
       "describe"},
      {"failing instance", {"render", in, out}, 1, "the plug-in could not create an instance", "create"},
  };
  const std::set<std::string> before = listing();
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto expand = [&](const std::string& text) {
      // Only text that begins with '@' changes. "@nowhere/out.wav" becomes the path of
      // nowhere/out.wav inside the test's folder.
      if (text.empty() || text[0] != '@') return text;
      return text == "@probe" ? qv::pathToUtf8(besideTest(QV_HOST_PROBE)) : file(text.substr(1));
    };
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(expand(a));
    bool hasPlugin = false;
    for (const std::string& a : args) hasPlugin = hasPlugin || a == "--plugin";
    // The probe goes straight after the command word, before any files. It is skipped for an empty
    // command line, which must print the usage, and for the unknown command.
    if (!args.empty() && !hasPlugin && args[0] != "transmogrify")
      args.insert(args.begin() + 1, {"--plugin", qv::pathToUtf8(besideTest(QV_HOST_PROBE))});

    // The variable is set before quovan starts so that the child inherits it. It is cleared when
    // failing goes out of scope at the end of this case, so the next case runs without it.
    std::optional<ScopedEnvironment> failing;
    if (c.fail) failing.emplace("QV_HOST_PROBE_FAIL", c.fail);
    const Outcome run = quovan(args);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_EQ(run.out, "");
    if (c.args.empty()) {
      // With no arguments, only the usage text is checked, since it can span several lines.
      EXPECT_NE(run.err.find("usage: quovan"), std::string::npos) << run.err;
    } else {
      EXPECT_TRUE(oneLine(run.err)) << run.err;
      // File names in the expected message stand for their full paths.
      std::string message = c.message;
      // A name ends at a space, a colon or a quote, so in "cannot read "@rate0.wav": ..." the name
      // is @rate0.wav. The search resumes after the inserted path, so an '@' inside it is not
      // expanded again.
      for (std::size_t at = message.find('@'); at != std::string::npos; at = message.find('@', at)) {
        std::size_t end = at + 1;
        while (end < message.size() && message[end] != ' ' && message[end] != ':' && message[end] != '"') ++end;
        const std::string path = expand(message.substr(at, end - at));
        message.replace(at, end - at, path);
        at += path.size();
      }
      EXPECT_EQ(run.err.rfind("quovan: ", 0), 0u) << run.err;
      EXPECT_NE(run.err.find(message), std::string::npos) << "expected \"" << message << "\" in\n" << run.err;
    }
    // No case may leave output, a partial file or a temporary file behind.
    EXPECT_EQ(listing(), before);
  }
}

// A file the render writes is never one it reads, nor the other one it writes, however its path is
// spelt or linked: the output would take the input's place.
TEST_F(QuovanErrors, NoFileWrittenIsAFileReadOrTheOtherWritten) {
  write("side.wav", tone(1, 100, 48000));
  wavbytes::writeFile(dir / "state.qvs", wavbytes::Bytes(24, 'x'));
  fs::create_directory(dir / "sub");
  const std::string in = file("in.wav");
  // spelt reaches in.wav through "sub/../.", so a plain comparison of strings would miss the
  // match. newSpelt names new.wav, which does not exist yet, so its identity must come from the
  // path alone.
  const std::string spelt = qv::pathToUtf8(dir / "sub" / ".." / "." / "in.wav");
  const std::string newSpelt = qv::pathToUtf8(dir / "sub" / ".." / "new.wav");
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string says;
  };
  std::vector<Case> cases = {
      {"OUT is IN", {"render", in, in}, "the output " + in + " is the same file as the input " + in},
      {"OUT is IN, spelt otherwise", {"render", in, spelt}, "the output " + spelt + " is the same file as the input " + in},
      {"OUT is the side-chain", {"render", in, file("side.wav"), "--sidechain", file("side.wav")},
       "the output " + file("side.wav") + " is the same file as the side-chain " + file("side.wav")},
      {"OUT is --state", {"render", in, file("state.qvs"), "--state", file("state.qvs")},
       "the output " + file("state.qvs") + " is the same file as --state " + file("state.qvs")},
      {"--save-state is IN", {"render", in, file("out.wav"), "--save-state", spelt},
       "--save-state " + spelt + " is the same file as the input " + in},
      {"--save-state is the side-chain",
       {"render", in, file("out.wav"), "--sidechain", file("side.wav"), "--save-state", file("side.wav")},
       "--save-state " + file("side.wav") + " is the same file as the side-chain"},
      {"--save-state is --state",
       {"render", in, file("out.wav"), "--state", file("state.qvs"), "--save-state", file("state.qvs")},
       "--save-state " + file("state.qvs") + " is the same file as --state"},
      {"the editor's --save-state is its --input", {"editor", "--input", in, "--save-state", spelt},
       "--save-state " + spelt + " is the same file as --input " + in},
      {"the editor's picture is its --state", {"editor", "--png", file("state.qvs"), "--state", file("state.qvs")},
       "the picture " + file("state.qvs") + " is the same file as --state " + file("state.qvs")},
      {"--save-state is OUT, neither there yet", {"render", in, file("new.wav"), "--save-state", newSpelt},
       "--save-state " + newSpelt + " is the same file as the output " + file("new.wav")},
  };
  // Links where the system lets the test make them (Windows may refuse symbolic links).
  std::error_code ec;
  // The error_code overloads report failure instead of throwing. The link cases are added only
  // when the link was made.
  fs::create_symlink(dir / "in.wav", dir / "symbolic.wav", ec);
  if (!ec)
    cases.push_back({"OUT is a symbolic link to IN", {"render", in, file("symbolic.wav")},
                     "the output " + file("symbolic.wav") + " is the same file as the input " + in});
  fs::create_hard_link(dir / "in.wav", dir / "hard.wav", ec);
  if (!ec)
    cases.push_back({"OUT is a hard link to IN", {"render", in, file("hard.wav")},
                     "the output " + file("hard.wav") + " is the same file as the input " + in});
  // The 10 fixed cases plus at least one link make 11.
  EXPECT_GE(cases.size(), 11u) << "no link could be made";

  const wavbytes::Bytes input = wavbytes::readFile(dir / "in.wav");
  const std::set<std::string> before = listing();
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The probe is appended after the other arguments, so every render and editor run loads it.
    c.args.insert(c.args.end(), {"--plugin", qv::pathToUtf8(besideTest(QV_HOST_PROBE))});
    const Outcome run = quovan(c.args);
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_TRUE(oneLine(run.err)) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(listing(), before);
    // The input's bytes must be untouched in every case.
    EXPECT_EQ(wavbytes::readFile(dir / "in.wav"), input);
  }
}

TEST_F(QuovanErrors, AFailedRenderLeavesAnEarlierOutputAsItWas) {
  wavbytes::writeFile(dir / "out.wav", wavbytes::Bytes{'o', 'l', 'd'});
  // Gain takes 0 to 4, so 9 is a command-line error. The run exits with 2, and the old out.wav
  // must keep its three bytes.
  const Outcome run = quovan({"render", file("in.wav"), file("out.wav"), "--set", "Gain=9", "--plugin",
                          qv::pathToUtf8(besideTest(QV_HOST_PROBE))});
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(wavbytes::readFile(dir / "out.wav"), (wavbytes::Bytes{'o', 'l', 'd'}));
}

}  // namespace
}  // namespace quovantest
