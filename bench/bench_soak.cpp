// Soak: an hour of synthetic stereo audio at 48 kHz through the render entry in blocks of 512,
// with seeded random automation of every parameter, and a side-chain. Every 5-minute segment plays
// the same material and the same automation into the one instance, which carries on without a
// reset, so the segments cost the same unless something builds up in it. Reports the time per
// block for each segment (mean, 10th percentile, median, 99th percentile, worst; the 10th
// percentile is the least moved by other work on the machine) and the first segment against the
// last, and checks every output sample. Exits 1 if any output sample is not a finite number, 2 on
// bad arguments.
//
//   bench_soak [--minutes N] [--seed S]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "plugin/Quovan.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kSegmentMinutes = 5;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Music-like material made as it plays, so memory stays flat: two swelling tones and noise, with a
// pause of 8 s in every minute (where subnormal numbers would slow a chain down) and a burst near
// full scale now and then.
class Material {
public:
  explicit Material(std::uint32_t seed) : mSeed(seed), mRng(seed) {}

  // From the beginning again.
  void Restart()
  {
    mRng.seed(mSeed);
    mFrame = 0;
  }

  void Fill(float* left, float* right, float* sideChain, int n)
  {
    for (int i = 0; i < n; ++i, ++mFrame) {
      const double t = double(mFrame) / kRate;
      const double inMinute = std::fmod(t, 60.0);
      if (inMinute >= 52.0) {
        left[i] = right[i] = sideChain[i] = 0.0f;
        continue;
      }
      const double swell = 0.5 + 0.45 * std::sin(kTwoPi * 0.13 * t);
      const double burst = std::fmod(t, 17.0) < 0.25 ? 1.0 / 0.55 : 1.0;
      const double n1 = Noise(), n2 = Noise();
      left[i] = float(std::clamp(0.55 * burst * (swell * std::sin(kTwoPi * 110.0 * t) + 0.2 * n1), -1.0, 1.0));
      right[i] = float(std::clamp(0.55 * burst * (swell * std::sin(kTwoPi * 164.8 * t) + 0.2 * n2), -1.0, 1.0));
      sideChain[i] = float(0.7 * std::sin(kTwoPi * 55.0 * t) * (std::fmod(t, 0.5) < 0.1 ? 1.0 : 0.1));
    }
  }

private:
  double Noise() { return std::uniform_real_distribution<double>(-1.0, 1.0)(mRng); }

  std::uint32_t mSeed;
  std::mt19937 mRng;
  std::int64_t mFrame = 0;
};

// A host's automation: now and then, one to three parameters to random values, the ends of their
// ranges more often than chance gives them. "Bypass" stays at processing most of the time.
class Automation {
public:
  explicit Automation(std::uint32_t seed) : mSeed(seed), mRng(seed) {}

  void Restart() { mRng.seed(mSeed); }

  void Step(Quovan& plug)
  {
    if (Uniform() >= 0.05) return;  // about every 200 ms
    static constexpr int kSlots[] = {kAttack, kRelease, kOutput, kInput, kHF, kHPF, kMidGain, kMidFrequency,
                                     kMix, kSlam, kRatio, kSidechain, kBypass, kOversampling};
    const int changes = 1 + int(Uniform() * 3.0);
    for (int c = 0; c < changes; ++c) {
      const int slot = kSlots[std::size_t(Uniform() * double(std::size(kSlots))) % std::size(kSlots)];
      double normalized = Uniform();
      if (normalized < 0.1) normalized = 0.0;
      else if (normalized > 0.9) normalized = 1.0;
      if (slot == kBypass && Uniform() < 0.8) normalized = 1.0;
      iplug::IParam& param = *plug.GetParam(slot);
      param.SetNormalized(normalized);
      plug.OnParamChange(slot, iplug::kHost);
    }
  }

private:
  double Uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(mRng); }

  std::uint32_t mSeed;
  std::mt19937 mRng;
};

struct SegmentTimes {
  double meanUs, p10Us, medianUs, p99Us, worstUs;
};

SegmentTimes Summarise(std::vector<double>& us)
{
  std::sort(us.begin(), us.end());
  double sum = 0.0;
  for (double x : us) sum += x;
  const auto at = [&](double q) { return us[std::min(us.size() - 1, std::size_t(q * double(us.size())))]; };
  return {sum / double(us.size()), at(0.1), at(0.5), at(0.99), us.back()};
}

bool ParseCount(const char* text, long& out)
{
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v <= 0) return false;
  out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv)
{
  long minutes = 60, seed = 1;
  for (int a = 1; a < argc; ++a) {
    long* target = std::strcmp(argv[a], "--minutes") == 0 ? &minutes
                   : std::strcmp(argv[a], "--seed") == 0  ? &seed
                                                          : nullptr;
    if (!target || a + 1 >= argc || !ParseCount(argv[a + 1], *target)) {
      std::fprintf(stderr, "bench_soak: usage: bench_soak [--minutes N] [--seed S] (N and S whole numbers above 0)\n");
      return 2;
    }
    ++a;
  }

  auto plug = std::make_unique<Quovan>(iplug::InstanceInfo{});
  plug->HostInitialize(kRate);
  Material material{std::uint32_t(seed)};
  Automation automation{std::uint32_t(seed) + 1};

  const long blocksPerSegment = long(kSegmentMinutes * 60 * kRate) / kBlock;
  const long totalBlocks = long(double(minutes) * 60.0 * kRate) / kBlock;
  std::vector<float> inL(kBlock), inR(kBlock), sc(kBlock), outL(kBlock), outR(kBlock);
  const float* ins[] = {inL.data(), inR.data()};
  float* outs[] = {outL.data(), outR.data()};
  std::vector<double> times;
  times.reserve(std::size_t(blocksPerSegment));
  std::vector<SegmentTimes> segments;
  long nonFinite = 0, firstNonFinite = -1;

  std::printf("%ld min of 48 kHz stereo in blocks of %d, seed %ld; time per block in microseconds\n", minutes, kBlock,
              seed);
  std::printf("%-9s %9s %9s %9s %9s %9s %12s\n", "minutes", "mean", "p10", "median", "p99", "worst", "ns/frame");
  for (long block = 0; block < totalBlocks; ++block) {
    if (block % blocksPerSegment == 0) {
      material.Restart();
      automation.Restart();
    }
    automation.Step(*plug);
    material.Fill(inL.data(), inR.data(), sc.data(), kBlock);
    const auto start = std::chrono::steady_clock::now();
    plug->RenderAudio(ins, 2, outs, 2, sc.data(), kBlock);
    const auto stop = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::micro>(stop - start).count());
    for (int i = 0; i < kBlock; ++i)
      if (!std::isfinite(outL[std::size_t(i)]) || !std::isfinite(outR[std::size_t(i)])) {
        if (firstNonFinite < 0) firstNonFinite = block * kBlock + i;
        ++nonFinite;
      }

    if (long(times.size()) == blocksPerSegment || block + 1 == totalBlocks) {
      const SegmentTimes s = Summarise(times);
      const double from = double(segments.size() * kSegmentMinutes);
      std::printf("%3.0f-%-5.0f %9.2f %9.2f %9.2f %9.2f %9.1f %12.2f\n", from,
                  std::min(from + kSegmentMinutes, double(minutes)), s.meanUs, s.p10Us, s.medianUs, s.p99Us,
                  s.worstUs, s.meanUs * 1000.0 / kBlock);
      std::fflush(stdout);
      segments.push_back(s);
      times.clear();
    }
  }

  const SegmentTimes& first = segments.front();
  const SegmentTimes& last = segments.back();
  const auto change = [](double a, double b) { return 100.0 * (b / a - 1.0); };
  std::printf("first vs last segment: mean %.2f vs %.2f us (%+.1f %%), p10 %.2f vs %.2f us (%+.1f %%), "
              "median %.2f vs %.2f us (%+.1f %%)\n",
              first.meanUs, last.meanUs, change(first.meanUs, last.meanUs), first.p10Us, last.p10Us,
              change(first.p10Us, last.p10Us), first.medianUs, last.medianUs, change(first.medianUs, last.medianUs));
  if (nonFinite > 0) {
    std::printf("FAILED: output samples not finite: %ld, the first at frame %ld\n", nonFinite, firstNonFinite);
    return 1;
  }
  std::printf("every output sample finite\n");
  return 0;
}
