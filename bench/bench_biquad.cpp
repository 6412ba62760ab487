#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

#include "dsp/biquad.h"

namespace {

constexpr double kRate = 48000.0;

std::vector<float> noise() {
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> x(4096);
  for (float& v : x) v = d(rng);
  return x;
}

// One sample through one section, as the output blocker runs it. process has no branch, so the
// response type does not change the cost.
void BM_biquadProcess(benchmark::State& state) {
  const std::vector<float> x = noise();
  biquad f;
  f.configure(kBandPass, 5000.0 / kRate, 0.0005, 0.0);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(f.process(x[i++ & 4095]));
}
BENCHMARK(BM_biquadProcess);

// The detector equaliser at its default settings: three sections in series per sample.
void BM_biquadDetectorChain(benchmark::State& state) {
  const std::vector<float> x = noise();
  biquad highPass, midPeak, highShelf;
  highPass.configure(kHighPass, 20.0 / kRate, 0.707, 0.0);
  midPeak.configure(kPeak, 500.0 / kRate, 0.207, 0.0);
  highShelf.configure(kHighShelf, 10000.0 / kRate, 0.207, -6.0);
  std::size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(highShelf.process(midPeak.process(highPass.process(x[i++ & 4095]))));
}
BENCHMARK(BM_biquadDetectorChain);

// The per-block reconfiguration: one tangent and one power.
void BM_biquadConfigure(benchmark::State& state) {
  biquad f;
  double frequency = 10000.0 / kRate;
  for (auto _ : state) {
    f.configure(kHighShelf, frequency, 0.207, -6.0);
    benchmark::DoNotOptimize(f.a0);
    benchmark::DoNotOptimize(frequency);
  }
}
BENCHMARK(BM_biquadConfigure);

}  // namespace

BENCHMARK_MAIN();
