// quovan: the command-line host of the Quovan plug-in library.

#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "host/audiofile.h"
#include "host/cli.h"
#include "host/commands.h"

namespace {

// The rates come from the host's own list, so the text cannot drift from what it accepts.
const std::string kRates =
    std::to_string(qv::kLowestSampleRate) + " to " + std::to_string(qv::kHighestSampleRate) + " Hz";

// Built during static initialisation from kRates, which is defined above it in this file and so is
// ready first.
const std::string kUsage =
    "usage: quovan COMMAND [ARGUMENTS]\n"
    "\n"
    "  quovan info\n"
    "      the plug-in's description and its host parameters\n"
    "  quovan render IN OUT [--set NAME=VALUE]... [--sidechain FILE] [--block N] [--raw]\n"
    "      compresses the audio file IN (mono or stereo, " + kRates + ") into OUT, 32-bit float\n"
    "      in the format of OUT's extension; OUT and --save-state can be neither a file it reads\n"
    "      nor each other\n"
    "      --set NAME=VALUE  a parameter by its name (\"Mid Gain\") or identifier (\"7\"), in its own\n"
    "                        units; see quovan info\n"
    "      --sidechain FILE  the side-chain input, as long as IN and at its rate (the plug-in\n"
    "                        listens to it with --set Sidechain=1)\n"
    "      --block N         samples per render call, 512 unless given\n"
    "      --raw             the output as the plug-in returns it, not moved back by its latency\n"
    "      --state FILE      starts from the plug-in state saved in FILE (before the --set values)\n"
    "      --save-state FILE saves the plug-in's state after rendering into FILE\n"
    "  quovan state show FILE\n"
    "      the editor size and scale and every parameter's value in a saved state\n"
    "  quovan state save FILE [--set NAME=VALUE]...\n"
    "      saves the state of a new instance, with those values, into FILE\n"
    "  quovan editor [--set NAME=VALUE]... [--state FILE] [--save-state FILE] [--input FILE]\n"
    "      opens the plug-in's editor in a window until it is closed, printing each change made\n"
    "      in it as NAME=VALUE; with --input the file (" + kRates + ") plays through the plug-in\n"
    "      in a loop, in real time (nothing is heard), and --save-state saves the state when the\n"
    "      window closes\n"
    "  quovan editor --png OUT.png [--scale S] [--set NAME=VALUE]... [--state FILE] [--input FILE]\n"
    "      draws the plug-in's editor off-screen at draw scale S (0.5 to 2.0, 1 unless given) into\n"
    "      OUT.png, int(1015 S) by int(229 S) pixels; with --input the file is played through the\n"
    "      plug-in first, so the meter shows where its end left it\n"
    "\n"
    "Every command takes --plugin PATH, the plug-in library to load (by default the one built\n"
    "beside this program).\n";

// A command name with its handler, which receives the arguments after the name and returns the
// exit code.
struct Command {
  const char* name;
  std::function<int(const std::vector<std::string>&)> run;
};

// Built on first use; the order here is also the order of the names in the unknown-command
// message.
const std::vector<Command>& commands() {
  static const std::vector<Command> list = {
      {"info", qv::runInfo},
      {"render", qv::runRender},
      {"state", qv::runState},
      {"editor", qv::runEditor},
  };
  return list;
}

// Standard output is flushed first so that anything already printed comes before the error on a
// shared terminal; the code is returned so callers can return fail(...).
int fail(int code, const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "quovan: %s\n", message.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = qv::utf8Arguments(argc, argv);
  if (args.empty()) {
    std::fputs(kUsage.c_str(), stderr);
    return qv::kExitUsage;
  }
  // The first argument is taken as the command name.
  const std::string& name = args.front();
  // Asked-for help goes to standard output with success, while a missing command prints usage to
  // standard error with the usage code.
  if (name == "--help" || name == "-h" || name == "help") {
    std::fputs(kUsage.c_str(), stdout);
    return qv::kExitOk;
  }
  try {
    for (const Command& command : commands())
      if (name == command.name) return command.run(std::vector<std::string>(args.begin() + 1, args.end()));
    std::string known;
    // Joins the names with ", ", for example "info, render, state, editor".
    for (const Command& command : commands()) known += std::string(known.empty() ? "" : ", ") + command.name;
    return fail(qv::kExitUsage, "unknown command \"" + name + "\"; the commands are " + known + " (quovan --help)");
  } catch (const qv::UsageError& e) {
    return fail(qv::kExitUsage, e.what());
  } catch (const qv::HostError& e) {
    return fail(qv::kExitFailure, e.what());
  } catch (const qv::AudioFileError& e) {
    return fail(qv::kExitFailure, e.what());
  } catch (const std::bad_alloc&) {
    return fail(qv::kExitFailure, "out of memory");
  } catch (const std::exception& e) {
    return fail(qv::kExitFailure, e.what());
  }
}
