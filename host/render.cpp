// quovan render IN OUT: one audio file through one instance of the effect, block by block.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "host/audiofile.h"
#include "host/cli.h"
#include "host/commands.h"
#include "host/instance.h"
#include "host/library.h"
#include "host/settings.h"
#include "host/state.h"

#ifdef _WIN32
#  include <io.h>
#else
#  include <unistd.h>
#endif

namespace qv {
namespace {

constexpr int kDefaultBlock = 512;
constexpr int kMaxBlock = 1 << 20;
// Inputs longer than this get a progress bar, when standard error is a terminal.
constexpr double kProgressSeconds = 5.0;

int parseBlock(const std::string& text) {
  const std::optional<double> n = parseNumber(text);
  if (!n || *n != std::floor(*n) || *n < 1 || *n > kMaxBlock)
    throw UsageError("--block takes a whole number of samples from 1 to " + std::to_string(kMaxBlock) + ", not \"" +
                     text + "\"");
  return static_cast<int>(*n);
}

// Picks the component whose input has the file's channel count.
Component componentFor(const PluginLibrary& library, int channels, const std::string& shownInput) {
  const std::vector<Component> found = components(library.effect());
  std::string offered;
  for (const Component& c : found) {
    if (c.inputChannels() == channels) return c;
    offered += (offered.empty() ? "" : " or ") + std::to_string(c.inputChannels());
  }
  if (offered.empty()) throw HostError("the plug-in's effect has no component with a render procedure");
  throw HostError(shownInput + " has " + std::to_string(channels) + (channels == 1 ? " channel" : " channels") +
                  "; the plug-in takes " + offered + " (mono is 1, stereo 2)");
}

std::vector<float> readSideChain(const std::string& shown, const AudioInfo& main) {
  const PlanarAudio<float> side = readPlanar<float>(pathFromUtf8(shown));
  if (side.info.sampleRate != main.sampleRate)
    throw HostError("the side-chain " + shown + " runs at " + std::to_string(side.info.sampleRate) +
                    " Hz, the input at " + std::to_string(main.sampleRate) + " Hz");
  if (side.info.frames != main.frames)
    throw HostError("the side-chain " + shown + " is " + std::to_string(side.info.frames) +
                    " samples long, the input " + std::to_string(main.frames));
  // The host's side-chain is one channel: several are averaged.
  std::vector<float> mono(static_cast<std::size_t>(side.info.frames), 0.0f);
  for (std::size_t i = 0; i < mono.size(); ++i) {
    double sum = 0;
    for (const auto& channel : side.channel) sum += channel[i];
    mono[i] = static_cast<float>(sum / side.info.channels);
  }
  return mono;
}

// The largest drop of the output's level below the input's, over 10 ms windows of aligned input
// and output frames. The plug-in's own meter does not cross to the host, so this is measured from
// the signals; windows whose input is below -60 dBFS are left out, where the level of what is
// left is no longer the compressor's doing.
class GainReductionMeter {
public:
  GainReductionMeter(int sampleRate, int inChannels, int outChannels)
      : mWindow(std::max(1, sampleRate / 100)), mInChannels(inChannels), mOutChannels(outChannels) {}

  void add(const std::vector<std::vector<float>>& input, std::int64_t inFrame, const float* const* output,
           std::int64_t outIndex) {
    for (int c = 0; c < mInChannels; ++c) {
      const double x = input[c][inFrame];
      mInSquares += x * x;
    }
    for (int c = 0; c < mOutChannels; ++c) {
      const double y = output[c][outIndex];
      mOutSquares += y * y;
    }
    if (++mCount == mWindow) close();
  }

  // dB, 0 when the output never fell below the input.
  double largest() {
    close();
    return mLargest;
  }

private:
  void close() {
    if (mCount > 0) {
      const double in = mInSquares / (double(mCount) * mInChannels);
      const double out = mOutSquares / (double(mCount) * std::max(1, mOutChannels));
      constexpr double kFloor = 1e-6;  // -60 dBFS, as a mean square
      if (in >= kFloor) mLargest = std::max(mLargest, 10.0 * std::log10(in / std::max(out, 1e-30)));
    }
    mCount = 0;
    mInSquares = mOutSquares = 0;
  }

  int mWindow;
  int mInChannels, mOutChannels;
  int mCount = 0;
  double mInSquares = 0, mOutSquares = 0;
  double mLargest = 0;
};

class ProgressBar {
public:
  explicit ProgressBar(bool shown) : mShown(shown) {}
  ~ProgressBar() { finish(); }

  void update(double fraction) {
    if (!mShown) return;
    const int percent = std::clamp(static_cast<int>(fraction * 100.0), 0, 100);
    if (percent == mPercent) return;
    mPercent = percent;
    constexpr int kWidth = 40;
    const int filled = percent * kWidth / 100;
    std::fprintf(stderr, "\rrendering [%s%s] %3d%%", std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, '.').c_str(), percent);
    std::fflush(stderr);
    mDrawn = true;
  }

  // Clears the bar, so the summary starts on a clean line.
  void finish() {
    if (!mDrawn) return;
    std::fprintf(stderr, "\r%s\r", std::string(60, ' ').c_str());
    std::fflush(stderr);
    mDrawn = false;
  }

private:
  bool mShown;
  bool mDrawn = false;
  int mPercent = -1;
};

bool stderrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}

std::string dbText(double linear, const char* unit) {
  if (!(linear > 0)) return std::string("-inf ") + unit;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", 20.0 * std::log10(linear), unit);
  return text;
}

}  // namespace

int runRender(const std::vector<std::string>& args) {
  const Arguments arguments(args, {{kPluginOption, true},
                                   {"--set", true},
                                   {"--sidechain", true},
                                   {"--block", true},
                                   {"--raw", false},
                                   {"--state", true},
                                   {"--save-state", true}});
  if (arguments.positional().size() < 2) throw UsageError("render needs an input file IN and an output file OUT");
  if (arguments.positional().size() > 2)
    throw UsageError("render takes IN and OUT only, but was also given \"" + arguments.positional()[2] + "\"");
  const std::string shownIn = arguments.positional()[0];
  const std::string shownOut = arguments.positional()[1];
  const int block = arguments.has("--block") ? parseBlock(*arguments.last("--block")) : kDefaultBlock;
  const bool raw = arguments.has("--raw");
  std::vector<Setting> settings;
  for (const std::string& s : arguments.all("--set")) settings.push_back(parseSetting(s));
  const std::optional<std::string> sideChainFile = arguments.last("--sidechain");
  const std::optional<std::string> chosen = arguments.last(kPluginOption);
  const std::optional<std::string> stateFile = arguments.last("--state");
  const std::optional<std::string> saveStateFile = arguments.last("--save-state");
  const ChunkBytes savedState = stateFile ? readStateFile(*stateFile) : ChunkBytes();

  PluginLibrary library(chosen ? pathFromUtf8(*chosen) : PluginLibrary::defaultPath());

  const PlanarAudio<float> input = readPlanar<float>(pathFromUtf8(shownIn));
  const AudioInfo& info = input.info;
  const Component component = componentFor(library, info.channels, shownIn);
  std::vector<float> sideChain;
  if (sideChainFile) {
    if (!component.sideChain)
      throw HostError("the plug-in's " + std::to_string(info.channels) + "-channel component takes no side-chain");
    sideChain = readSideChain(*sideChainFile, info);
  }

  PluginInstance instance(library, component, static_cast<double>(info.sampleRate));
  // A saved state first, so that --set changes it.
  if (stateFile) restoreState(instance.effect(), savedState, *stateFile);
  applySettings(instance, settings);

  const int inChannels = component.inputChannels();
  const int outChannels = component.outputChannels();
  if (outChannels < 1) throw HostError("the plug-in's component has no output stem format");
  AudioFileWriter writer(pathFromUtf8(shownOut), info.sampleRate, outChannels);

  // Staging buffers: a block may run past the input's end into silence.
  const auto n = static_cast<std::size_t>(block);
  std::vector<std::vector<float>> in(static_cast<std::size_t>(inChannels), std::vector<float>(n));
  std::vector<std::vector<float>> out(static_cast<std::size_t>(outChannels), std::vector<float>(n));
  std::vector<float> side(sideChainFile ? n : 0);
  std::vector<const float*> inPointers;
  std::vector<float*> outPointers;
  for (auto& b : in) inPointers.push_back(b.data());
  for (auto& b : out) outPointers.push_back(b.data());
  std::vector<const float*> writePointers(outPointers.size());

  float peakIn = 0, peakOut = 0;
  for (const auto& channel : input.channel)
    for (float x : channel) peakIn = std::max(peakIn, std::fabs(x));
  GainReductionMeter meter(info.sampleRate, inChannels, outChannels);
  ProgressBar progress(stderrIsTerminal() && info.frames > kProgressSeconds * info.sampleRate);

  // The plug-in hears the input followed by silence. Without --raw it runs until the output's
  // last frame has come out of its latency, and the first `latency` frames are dropped; the
  // latency is the one reported after the first block.
  const std::int64_t frames = info.frames;
  std::int64_t latency = 0;
  std::int64_t rendered = 0;  // frames handed to the plug-in
  std::int64_t written = 0;   // frames of OUT
  while (written < frames) {
    const std::int64_t streamEnd = rendered == 0 || raw ? frames : frames + latency;
    const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(block, streamEnd - rendered));
    const std::int64_t fromInput = std::clamp<std::int64_t>(frames - rendered, 0, count);
    for (int c = 0; c < inChannels; ++c) {
      std::copy_n(input.channel[c].data() + rendered, fromInput, in[c].data());
      std::fill(in[c].data() + fromInput, in[c].data() + count, 0.0f);
    }
    if (sideChainFile) {
      std::copy_n(sideChain.data() + rendered, fromInput, side.data());
      std::fill(side.data() + fromInput, side.data() + count, 0.0f);
    }
    instance.render(inPointers.data(), outPointers.data(), sideChainFile ? side.data() : nullptr, count);
    if (rendered == 0) latency = std::max<std::int32_t>(0, instance.latency());

    // Frames of this block that belong to OUT: stream frame s is OUT frame s - shift.
    const std::int64_t shift = raw ? 0 : latency;
    const std::int64_t first = std::clamp<std::int64_t>(written + shift - rendered, 0, count);
    const std::int64_t last = std::clamp<std::int64_t>(frames + shift - rendered, 0, count);
    if (last > first) {
      for (int c = 0; c < outChannels; ++c) {
        writePointers[c] = out[c].data() + first;
        for (std::int64_t i = first; i < last; ++i) peakOut = std::max(peakOut, std::fabs(out[c][i]));
      }
      for (std::int64_t i = first; i < last; ++i) {
        const std::int64_t outFrame = rendered + i - shift;
        const std::int64_t inFrame = raw ? outFrame - latency : outFrame;
        if (inFrame >= 0 && inFrame < frames) meter.add(input.channel, inFrame, outPointers.data(), i);
      }
      writer.writePlanar(writePointers.data(), static_cast<std::size_t>(last - first));
      written += last - first;
    }
    rendered += count;
    progress.update(double(written) / double(frames));
  }
  const ChunkBytes finalState = saveStateFile ? saveState(instance.effect()) : ChunkBytes();
  writer.commit();
  if (saveStateFile) writeStateFile(*saveStateFile, finalState);
  progress.finish();

  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f s", double(frames) / info.sampleRate);
  char reduction[32];
  std::snprintf(reduction, sizeof reduction, "%.1f dB", meter.largest());
  std::printf("%s: %s, %d Hz, %d %s, latency %lld samples %s, peak in %s, peak out %s, largest gain reduction %s\n",
              shownOut.c_str(), seconds, info.sampleRate, outChannels, outChannels == 1 ? "channel" : "channels",
              static_cast<long long>(latency), raw ? "(not compensated)" : "(compensated)",
              dbText(peakIn, "dBFS").c_str(), dbText(peakOut, "dBFS").c_str(), reduction);
  std::fflush(stdout);
  return kExitOk;
}

}  // namespace qv
