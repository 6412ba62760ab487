// quovan render IN OUT: one audio file through one instance of the effect, block by block, read
// from the input file and written to the output file as it goes, so that its memory stays the same
// whatever the file's length.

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

// The side-chain file, read block by block beside the input. The host's side-chain is one
// channel: several are averaged.
class SideChainInput {
public:
  SideChainInput(const std::string& shown, const AudioInfo& main, std::size_t block)
      : mShown(shown), mReader(pathFromUtf8(shown)) {
    const AudioInfo& side = mReader.info();
    checkSampleRate("the side-chain " + shown, side.sampleRate);
    if (side.sampleRate != main.sampleRate)
      throw HostError("the side-chain " + shown + " runs at " + std::to_string(side.sampleRate) + " Hz, the input at " +
                      std::to_string(main.sampleRate) + " Hz");
    if (side.frames != main.frames)
      throw HostError("the side-chain " + shown + " is " + std::to_string(side.frames) + " samples long, the input " +
                      std::to_string(main.frames));
    mChannels.assign(static_cast<std::size_t>(side.channels), std::vector<float>(block));
    for (auto& channel : mChannels) mPointers.push_back(channel.data());
  }

  const std::string& shown() const { return mShown; }
  const AudioInfo& info() const { return mReader.info(); }

  // The next `frames` frames (at most a block) into mono; silence where the file has ended.
  void read(float* mono, std::size_t frames) {
    const std::size_t got = mReader.readPlanar(mPointers.data(), frames);
    for (std::size_t i = 0; i < got; ++i) {
      double sum = 0;
      for (const auto& channel : mChannels) sum += channel[i];
      mono[i] = static_cast<float>(sum / info().channels);
    }
    std::fill(mono + got, mono + frames, 0.0f);
  }

private:
  std::string mShown;
  AudioFileReader mReader;
  std::vector<std::vector<float>> mChannels;
  std::vector<float*> mPointers;
};

// The input frames that the meter has yet to pair with output frames. The output of stream frame s
// belongs with the input of frame s - latency, so the last block and the latency's worth of frames
// before it are all that is kept.
class InputWindow {
public:
  InputWindow(int channels, std::size_t capacity) : mChannels(static_cast<std::size_t>(channels)) { resize(capacity); }

  // Room for `capacity` frames, keeping those held.
  void resize(std::size_t capacity) {
    std::vector<float> samples(capacity * mChannels);
    const std::int64_t kept = std::min<std::int64_t>(mEnd, static_cast<std::int64_t>(std::min(capacity, mCapacity)));
    for (std::int64_t f = mEnd - kept; f < mEnd; ++f)
      std::copy_n(frame(f), mChannels, &samples[static_cast<std::size_t>(f % static_cast<std::int64_t>(capacity)) * mChannels]);
    mSamples = std::move(samples);
    mCapacity = capacity;
  }

  // The next frames of the input, one buffer per channel.
  void push(const std::vector<std::vector<float>>& block, std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i, ++mEnd)
      for (std::size_t c = 0; c < mChannels; ++c) mSamples[slot(mEnd) + c] = block[c][i];
  }

  // Input frame `index`, one of the last `capacity` pushed: its channels side by side.
  const float* frame(std::int64_t index) const { return &mSamples[slot(index)]; }

private:
  std::size_t slot(std::int64_t index) const {
    return static_cast<std::size_t>(index % static_cast<std::int64_t>(mCapacity)) * mChannels;
  }

  std::size_t mChannels;
  std::size_t mCapacity = 0;
  std::int64_t mEnd = 0;  // frames pushed
  std::vector<float> mSamples;
};

// The largest drop of the output's level below the input's, over 10 ms windows of aligned input
// and output frames. The plug-in's own meter does not cross to the host, so this is measured from
// the signals; windows whose input is below -60 dBFS are left out, where the level of what is
// left is no longer the compressor's doing.
class GainReductionMeter {
public:
  GainReductionMeter(int sampleRate, int inChannels, int outChannels)
      : mWindow(std::max(1, sampleRate / 100)), mInChannels(inChannels), mOutChannels(outChannels) {}

  // input: one frame, its channels side by side; output[c][outIndex] the frame it became.
  void add(const float* input, const float* const* output, std::int64_t outIndex) {
    for (int c = 0; c < mInChannels; ++c) {
      const double x = input[c];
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

// What the user may not expect, on a line of its own; the render goes on.
void warn(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "quovan: warning: %s\n", message.c_str());
  std::fflush(stderr);
}

void warnIfShort(const std::string& shown, const AudioInfo& info) {
  warn(shown + " is shorter than its header says; it holds " + std::to_string(info.frames) + " samples per channel");
}

// Whether the instance listens to its side-chain: the plug-in's "Sidechain" switch, where it has one.
bool listensToSideChain(PluginInstance& instance) {
  for (const HostParameter& p : instance.parameters()) {
    if (p.name != "Sidechain") continue;
    double normalized = 0, real = 0;
    return instance.effect().GetParameterNormalizedValue(p.id.c_str(), &normalized) == AAX_SUCCESS &&
           instance.effect().GetParameterNormalizedToReal(p.id.c_str(), normalized, &real) == AAX_SUCCESS &&
           real != 0;
  }
  return false;
}

// The largest magnitude of the samples and how many are NaN or infinite.
struct Peak {
  float largest = 0;
  std::int64_t nonFinite = 0;

  void add(const float* samples, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
      largest = std::max(largest, std::fabs(samples[i]));
      nonFinite += !std::isfinite(samples[i]);
    }
  }
  std::string text() const { return nonFinite > 0 ? "non-finite" : dbText(largest, "dBFS"); }
};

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

  // Nothing written may replace what is read, nor the other file written.
  std::vector<NamedFile> targets{{"the output", shownOut}};
  if (saveStateFile) targets.push_back({"--save-state", *saveStateFile});
  std::vector<NamedFile> sources{{"the input", shownIn}};
  if (sideChainFile) sources.push_back({"the side-chain", *sideChainFile});
  if (stateFile) sources.push_back({"--state", *stateFile});
  checkDistinctFiles(targets, sources);

  const ChunkBytes savedState = stateFile ? readStateFile(*stateFile) : ChunkBytes();

  PluginLibrary library(chosen ? pathFromUtf8(*chosen) : PluginLibrary::defaultPath());

  AudioFileReader input(pathFromUtf8(shownIn));
  // Its frames and truncated flag change should the file turn out shorter while it is read.
  const AudioInfo& info = input.info();
  checkSampleRate(shownIn, info.sampleRate);
  const Component component = componentFor(library, info.channels, shownIn);
  const auto n = static_cast<std::size_t>(block);
  std::optional<SideChainInput> sideChain;
  if (sideChainFile) {
    if (!component.sideChain)
      throw HostError("the plug-in's " + std::to_string(info.channels) + "-channel component takes no side-chain");
    sideChain.emplace(*sideChainFile, info, n);
  }

  PluginInstance instance(library, component, static_cast<double>(info.sampleRate));
  // A saved state first, so that --set changes it.
  if (stateFile) restoreState(instance.effect(), savedState, *stateFile);
  applySettings(instance, settings);

  const int inChannels = component.inputChannels();
  const int outChannels = component.outputChannels();
  if (outChannels < 1) throw HostError("the plug-in's component has no output stem format");
  // Both targets are made before rendering, so one that cannot be written fails first.
  AudioFileWriter writer(pathFromUtf8(shownOut), info.sampleRate, outChannels);
  std::optional<PendingFile> stateOut;
  if (saveStateFile) stateOut.emplace(*saveStateFile);

  if (!sideChain && listensToSideChain(instance))
    warn("Sidechain is on but no --sidechain file is given: the detector hears silence and nothing is compressed");
  const bool shortAtStart = info.truncated;
  if (info.truncated) warnIfShort(shownIn, info);
  const bool sideShortAtStart = sideChain && sideChain->info().truncated;
  if (sideShortAtStart) warnIfShort("the side-chain " + sideChain->shown(), sideChain->info());

  // Staging buffers: a block may run past the input's end into silence.
  std::vector<std::vector<float>> in(static_cast<std::size_t>(inChannels), std::vector<float>(n));
  std::vector<std::vector<float>> out(static_cast<std::size_t>(outChannels), std::vector<float>(n));
  std::vector<float> side(sideChain ? n : 0);
  std::vector<float*> inPointers;
  std::vector<float*> outPointers;
  for (auto& b : in) inPointers.push_back(b.data());
  for (auto& b : out) outPointers.push_back(b.data());
  std::vector<const float*> writePointers(outPointers.size());

  Peak peakIn, peakOut;
  GainReductionMeter meter(info.sampleRate, inChannels, outChannels);
  InputWindow window(inChannels, n);
  ProgressBar progress(stderrIsTerminal() && info.frames > kProgressSeconds * info.sampleRate);

  // The plug-in hears the input followed by silence. Without --raw it runs until the output's
  // last frame has come out of its latency, and the first `latency` frames are dropped; the
  // latency is the one reported after the first block.
  std::int64_t frames = info.frames;
  std::int64_t latency = 0;
  std::int64_t rendered = 0;  // frames handed to the plug-in
  std::int64_t written = 0;   // frames of OUT
  while (written < frames) {
    const std::int64_t streamEnd = rendered == 0 || raw ? frames : frames + latency;
    const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(block, streamEnd - rendered));
    std::int64_t fromInput = std::clamp<std::int64_t>(frames - rendered, 0, count);
    if (fromInput > 0) {
      const auto got = static_cast<std::int64_t>(input.readPlanar(inPointers.data(), static_cast<std::size_t>(fromInput)));
      if (got < fromInput) {
        // The file ended early: the input is what it held.
        fromInput = got;
        frames = rendered + got;
      }
    }
    for (int c = 0; c < inChannels; ++c) {
      peakIn.add(in[c].data(), fromInput);
      std::fill(in[c].data() + fromInput, in[c].data() + count, 0.0f);
    }
    if (sideChain) {
      sideChain->read(side.data(), static_cast<std::size_t>(fromInput));
      std::fill(side.data() + fromInput, side.data() + count, 0.0f);
    }
    window.push(in, static_cast<std::size_t>(fromInput));
    instance.render(inPointers.data(), outPointers.data(), sideChain ? side.data() : nullptr, count);
    if (rendered == 0) {
      latency = std::max<std::int32_t>(0, instance.latency());
      window.resize(n + static_cast<std::size_t>(latency));
    }

    // Frames of this block that belong to OUT: stream frame s is OUT frame s - shift.
    const std::int64_t shift = raw ? 0 : latency;
    const std::int64_t first = std::clamp<std::int64_t>(written + shift - rendered, 0, count);
    const std::int64_t last = std::clamp<std::int64_t>(frames + shift - rendered, 0, count);
    if (last > first) {
      for (int c = 0; c < outChannels; ++c) {
        writePointers[c] = out[c].data() + first;
        peakOut.add(out[c].data() + first, last - first);
      }
      for (std::int64_t i = first; i < last; ++i) {
        const std::int64_t outFrame = rendered + i - shift;
        const std::int64_t inFrame = raw ? outFrame - latency : outFrame;
        if (inFrame >= 0 && inFrame < frames) meter.add(window.frame(inFrame), outPointers.data(), i);
      }
      writer.writePlanar(writePointers.data(), static_cast<std::size_t>(last - first));
      written += last - first;
    }
    rendered += count;
    progress.update(double(written) / double(frames));
  }
  // The state is written before OUT is committed and put in place after it, so a failure of
  // either leaves both targets as they were.
  if (stateOut) stateOut->write(stateFileBytes(saveState(instance.effect())));
  writer.commit();
  if (stateOut) stateOut->commit();
  progress.finish();

  if (info.truncated && !shortAtStart) warnIfShort(shownIn, info);
  if (sideChain && sideChain->info().truncated && !sideShortAtStart)
    warnIfShort("the side-chain " + sideChain->shown(), sideChain->info());
  const auto nonFinite = [](const std::string& shown, std::int64_t count) {
    warn(shown + " holds " + std::to_string(count) + (count == 1 ? " non-finite sample" : " non-finite samples") +
         " (NaN or infinity)");
  };
  if (peakIn.nonFinite > 0) nonFinite(shownIn, peakIn.nonFinite);
  if (peakOut.nonFinite > 0) nonFinite(shownOut, peakOut.nonFinite);
  else if (peakOut.largest > 1.0f) {
    char level[32];
    std::snprintf(level, sizeof level, "%+.1f dBFS", 20.0 * std::log10(peakOut.largest));
    warn(shownOut + " peaks at " + level + ", above full scale");
  }

  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f s", double(frames) / info.sampleRate);
  char reduction[32];
  std::snprintf(reduction, sizeof reduction, "%.1f dB", meter.largest());
  std::printf("%s: %s, %d Hz, %d %s, latency %lld samples %s, peak in %s, peak out %s, largest gain reduction %s\n",
              shownOut.c_str(), seconds, info.sampleRate, outChannels, outChannels == 1 ? "channel" : "channels",
              static_cast<long long>(latency), raw ? "(not compensated)" : "(compensated)", peakIn.text().c_str(),
              peakOut.text().c_str(), reduction);
  std::fflush(stdout);
  return kExitOk;
}

}  // namespace qv
