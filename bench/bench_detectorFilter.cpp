#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

#include "dsp/detectorFilter.h"

namespace {

constexpr double kRate = 48000.0;
// The controls the plug-in passes on every call.
constexpr double kP1 = 0.55, kP2 = 1.0, kP3 = 0.5, kP4 = 0.25;

std::vector<double> noise() {
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  std::vector<double> x(4096);
  for (double& v : x) v = d(rng);
  return x;
}

// The plug-in's steady state: constant controls, smoothed values settled, so no exponential and
// no recombination of the coefficients.
void BM_detectorFilterTick(benchmark::State& state) {
  const std::vector<double> x = noise();
  detectorFilter f;
  f.setSampleRate(kRate);
  for (int i = 0; i < 5000; ++i) f.tick(0.0, kP1, kP2, kP3, kP4);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(f.tick(x[i++ & 4095], kP1, kP2, kP3, kP4));
}
BENCHMARK(BM_detectorFilterTick);

// The first few thousand calls after construction: the controls are still moving, so every call
// recombines the coefficients (the tapers stay cached). clear() restarts the smoothing every
// 4096 calls.
void BM_detectorFilterTickSettling(benchmark::State& state) {
  const std::vector<double> x = noise();
  detectorFilter f;
  f.setSampleRate(kRate);
  std::size_t i = 0;
  for (auto _ : state) {
    if ((i & 4095) == 0) f.clear();
    benchmark::DoNotOptimize(f.tick(x[i++ & 4095], kP1, kP2, kP3, kP4));
  }
}
BENCHMARK(BM_detectorFilterTickSettling);

// The per-block call with the host's rate.
void BM_detectorFilterSetSampleRate(benchmark::State& state) {
  detectorFilter f;
  double rate = kRate;
  for (auto _ : state) {
    f.setSampleRate(rate);
    benchmark::DoNotOptimize(f.coefficients);
    benchmark::DoNotOptimize(rate);
  }
}
BENCHMARK(BM_detectorFilterSetSampleRate);

// A change of rate, between the host's and another: 176400 Hz is one of the rates whose own
// coefficients would leave the filter unstable, so it searches for its neighbour; 190538 Hz has the
// longest search.
void BM_detectorFilterChangeSampleRate(benchmark::State& state) {
  detectorFilter f;
  const double other = static_cast<double>(state.range(0));
  bool toOther = true;
  for (auto _ : state) {
    f.setSampleRate(toOther ? other : kRate);
    toOther = !toOther;
    benchmark::DoNotOptimize(f.coefficients);
  }
}
BENCHMARK(BM_detectorFilterChangeSampleRate)->Arg(44100)->Arg(96000)->Arg(176400)->Arg(190538);

}  // namespace

BENCHMARK_MAIN();
