// The recursions the plug-in's block cannot overlap from one sample to the next: the stereo
// detector filter's step and the envelope's step, each run alone over a piece of 256 samples as
// the block runs them. Reported as ns per sample (a stereo pair for the detector): the least time
// per sample that the pass standing on each one can take.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "dsp/compressor.h"
#include "dsp/detectorFilter.h"
#include "plugin/QuovanKernels.h"

namespace {

constexpr int kPiece = 256;

std::vector<double> Noise(std::size_t n, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> noise(-0.5, 0.5);
  std::vector<double> v(n);
  for (double& x : v) x = noise(rng);
  return v;
}

void DetectorRecursion(benchmark::State& state)
{
  detectorFilter l, r;
  l.setSampleRate(48000.0);
  r.setSampleRate(48000.0);
  quovan::StereoDetector detectors;
  quovan::StereoDetector::State st;
  detectors.Load(l, r, st);
  const std::vector<double> left = Noise(kPiece, 1), right = Noise(kPiece, 2);
  for (auto _ : state) {
    quovan::Stereo sum(0.0);
    for (int j = 0; j < kPiece; ++j) sum += detectors.Tick(st, quovan::Stereo{left[j], right[j]});
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns_per_sample"] =
      benchmark::Counter(double(state.iterations()) * kPiece, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void EnvelopeRecursion(benchmark::State& state)
{
  compressor comp;
  comp.setup(kPeakDetect, 0.05, 400.0, 0.0, 48000.0);
  const std::vector<double> mono = Noise(kPiece, 3);
  double level[kPiece];
  for (auto _ : state) {
    for (int j = 0; j < kPiece; ++j) level[j] = quovan::EnvelopeStep(comp, mono[j]);
    benchmark::DoNotOptimize(level);
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_sample"] =
      benchmark::Counter(double(state.iterations()) * kPiece, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(DetectorRecursion);
BENCHMARK(EnvelopeRecursion);

BENCHMARK_MAIN();
