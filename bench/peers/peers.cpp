// Times the plug-in beside open LV2 compressors and limiters on the same material, in one process
// pinned to one core. Every contestant processes the whole material once a round, in turn, and
// only its processing calls are timed; the table gives the median of the rounds in ns per stereo
// frame, each against the plug-in with oversampling off.
//
//   qv_peers [--block FRAMES] [--cpu N]

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/peers/contestant.h"
#include "bench/peers/lv2_peer.h"
#include "bench/peers/material.h"
#include "plugin/Quovan.h"

namespace {

using namespace qvpeers;

constexpr double kSampleRate = 48000.0;
constexpr double kSeconds = 60.0;
constexpr double kRmsDb = -14.0;  // loud enough that every compressor here acts at its defaults
constexpr std::uint64_t kSeed = 0x51a7e5eedull;
constexpr int kRounds = 5;
constexpr double kWarmUpSeconds = 2.0;
constexpr int kMaxBlock = 8192;

// The plug-in through its render entry, as a host drives it: "Input" at -40, so the compressor
// works on this material.
class QuovanContestant : public Contestant {
public:
  QuovanContestant(int maxBlock, bool oversampling)
      : Contestant(maxBlock), mPlug(std::make_unique<Quovan>(iplug::InstanceInfo{}))
  {
    mPlug->HostInitialize(kSampleRate);
    mPlug->GetParam(kOversampling)->Set(oversampling ? 1 : 0);
    mPlug->OnParamChange(kOversampling, iplug::kHost);
    mPlug->GetParam(kInput)->Set(-40.0);
    mPlug->OnParamChange(kInput, iplug::kHost);
  }

  void Process(int frames) override
  {
    const float* ins[] = {inL.data(), inR.data()};
    float* outs[] = {outL.data(), outR.data()};
    mPlug->RenderAudio(ins, 2, outs, 2, nullptr, frames);
  }

private:
  std::unique_ptr<Quovan> mPlug;
};

struct Entry {
  Entry(std::string name_, std::unique_ptr<Contestant> contestant_, const Material* source_)
      : name(std::move(name_)), contestant(std::move(contestant_)), source(source_)
  {
  }

  std::string name;
  std::unique_ptr<Contestant> contestant;
  const Material* source;
  std::vector<double> nsPerFrame;  // one a round
  double levelChangeDb = 0.0;      // output RMS against input RMS, last pass
  bool finite = true;              // every output sample of the last pass
};

// One pass over the first frames of the entry's material in blocks; returns the time spent in the
// processing calls, in ns per frame.
double Pass(Entry& entry, int block, std::size_t frames)
{
  Contestant& c = *entry.contestant;
  const Material& m = *entry.source;
  frames = std::min(frames, m.Frames());
  std::chrono::steady_clock::duration busy{};
  double inSquares = 0.0, outSquares = 0.0;
  for (std::size_t offset = 0; offset < frames; offset += block) {
    const int n = static_cast<int>(std::min<std::size_t>(block, frames - offset));
    std::copy_n(m.left.data() + offset, n, c.inL.data());
    std::copy_n(m.right.data() + offset, n, c.inR.data());
    c.Prepare(n);
    const auto start = std::chrono::steady_clock::now();
    c.Process(n);
    busy += std::chrono::steady_clock::now() - start;
    for (int i = 0; i < n; ++i) {
      inSquares += double(c.inL[i]) * c.inL[i] + double(c.inR[i]) * c.inR[i];
      outSquares += double(c.outL[i]) * c.outL[i] + double(c.outR[i]) * c.outR[i];
    }
  }
  entry.finite = std::isfinite(outSquares);
  entry.levelChangeDb = inSquares > 0.0 && outSquares > 0.0 ? 10.0 * std::log10(outSquares / inSquares) : 0.0;
  return std::chrono::duration<double, std::nano>(busy).count() / double(frames);
}

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

std::string LoadAverage()
{
  std::ifstream file("/proc/loadavg");
  std::string oneMinute;
  return file >> oneMinute ? oneMinute : "unknown";
}

// Pins this thread, and every thread it starts from now on, to one CPU: the requested one, or the
// last this process may use. Returns the CPU, or -1 with the reason in error.
int PinToOneCpu(int requested, std::string& error)
{
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
    error = std::string("cannot read the CPUs this process may use: ") + std::strerror(errno);
    return -1;
  }
  int cpu = requested;
  if (cpu < 0)
    for (int i = 0; i < CPU_SETSIZE; ++i)
      if (CPU_ISSET(i, &allowed)) cpu = i;
  if (cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &allowed)) {
    error = "CPU " + std::to_string(requested) + " is not one this process may use";
    return -1;
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  if (sched_setaffinity(0, sizeof one, &one) != 0) {
    error = "cannot pin to CPU " + std::to_string(cpu) + ": " + std::strerror(errno);
    return -1;
  }
  return cpu;
}

bool ParseInt(std::string_view text, int lo, int hi, int& value)
{
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= lo && value <= hi;
}

constexpr const char* kUsage =
    "usage: qv_peers [--block FRAMES] [--cpu N]\n"
    "  --block FRAMES  frames per processing call, 1 to 8192 (default 256)\n"
    "  --cpu N         the CPU to run on (default: the last this process may use)\n";

}  // namespace

int main(int argc, char** argv)
{
  int block = 256, requestedCpu = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    const bool hasValue = i + 1 < argc;
    if (arg == "--block") {
      if (!hasValue || !ParseInt(argv[++i], 1, kMaxBlock, block)) {
        std::fprintf(stderr, "qv_peers: --block takes a whole number of frames from 1 to %d\n", kMaxBlock);
        return 2;
      }
    } else if (arg == "--cpu") {
      if (!hasValue || !ParseInt(argv[++i], 0, CPU_SETSIZE - 1, requestedCpu)) {
        std::fprintf(stderr, "qv_peers: --cpu takes a CPU number\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "qv_peers: unknown argument %s (see --help)\n", argv[i]);
      return 2;
    }
  }

  std::string error;
  const int cpu = PinToOneCpu(requestedCpu, error);
  if (cpu < 0) {
    std::fprintf(stderr, "qv_peers: %s\n", error.c_str());
    return 1;
  }

  const Material material = MakeMaterial(kSeconds, kSampleRate, kRmsDb, kSeed);
  const Material silence = Silence(material);
  const Level level = Measure(material);
  std::printf("material: %.0f s of stereo pink noise and tones at %.0f kHz, RMS %.1f dBFS, peak %.1f dBFS\n",
              kSeconds, kSampleRate / 1000.0, level.rmsDb, level.peakDb);
  std::printf("%d-frame blocks, %d rounds, on CPU %d; load average %s at the start\n", block, kRounds, cpu,
              LoadAverage().c_str());

  Lv2Host host(kSampleRate, block);  // outlives the instances it made
  std::vector<Entry> entries;
  entries.emplace_back("Quovan, oversampling off", std::make_unique<QuovanContestant>(block, false), &material);
  entries.emplace_back("Quovan, oversampling on", std::make_unique<QuovanContestant>(block, true), &material);

  const PeerSpec peers[] = {
      {"x42 darc (stereo)", "http://gareus.org/oss/lv2/darc#stereo", {}},
      {"Calf Compressor", "http://calf.sourceforge.net/plugins/Compressor", {}},
      {"LSP Compressor Stereo", "http://lsp-plug.in/plugins/lv2/compressor_stereo", {}},
      {"Calf Sidechain Compressor", "http://calf.sourceforge.net/plugins/SidechainCompressor", {}},
      {"ZamCompX2", "urn:zamaudio:ZamCompX2", {}},
      {"Calf Limiter, 2x oversampling", "http://calf.sourceforge.net/plugins/Limiter", {{"oversampling", 2.0f}}},
      // 11 is "Full x2(2L)": the whole limiter at twice the rate.
      {"LSP Limiter Stereo, full 2x oversampling", "http://lsp-plug.in/plugins/lv2/limiter_stereo", {{"ovs", 11.0f}}},
      {"x42 dpl, true peak", "http://gareus.org/oss/lv2/dpl#stereo", {{"truepeak", 1.0f}}},
  };
  for (const PeerSpec& spec : peers) {
    std::string why;
    auto peer = host.Load(spec, why);
    if (!peer) {
      std::printf("skipped: %s: %s\n", spec.name.c_str(), why.c_str());
      continue;
    }
    entries.emplace_back(spec.name, std::move(peer), &material);
  }
  entries.emplace_back("Quovan, digital silence", std::make_unique<QuovanContestant>(block, false), &silence);
  std::fflush(stdout);

  const auto warmUp = static_cast<std::size_t>(kWarmUpSeconds * kSampleRate);
  for (Entry& e : entries) Pass(e, block, warmUp);
  // Each round starts one contestant further on, so none always follows the same one.
  for (int round = 0; round < kRounds; ++round)
    for (std::size_t k = 0; k < entries.size(); ++k) {
      Entry& e = entries[(k + round) % entries.size()];
      e.nsPerFrame.push_back(Pass(e, block, material.Frames()));
    }

  const double reference = Median(entries.front().nsPerFrame);
  std::printf("\n%-42s %10s %10s %8s %12s\n", "contestant", "ns/frame", "x Quovan", "spread", "level change");
  for (const Entry& e : entries) {
    const double median = Median(e.nsPerFrame);
    const auto [lo, hi] = std::minmax_element(e.nsPerFrame.begin(), e.nsPerFrame.end());
    char change[32];
    if (!e.finite) std::snprintf(change, sizeof change, "non-finite");
    else if (e.source == &silence) std::snprintf(change, sizeof change, "silent in");
    else std::snprintf(change, sizeof change, "%+.1f dB", e.levelChangeDb);
    std::printf("%-42s %10.2f %10.2f %7.1f%% %12s\n", e.name.c_str(), median, median / reference,
                100.0 * (*hi - *lo) / median, change);
  }
  std::printf("\nspread: slowest round against fastest, as a share of the median; level change: output RMS "
              "against input RMS\nload average %s at the end\n",
              LoadAverage().c_str());
  return 0;
}
