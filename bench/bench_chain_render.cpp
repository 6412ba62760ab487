// The whole chain through the render entry: stereo at 48 kHz in blocks of 512, with and without
// oversampling. Reported as ns per stereo frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "plugin/Quovan.h"

namespace {

void ChainRender(benchmark::State& state)
{
  const int oversampling = static_cast<int>(state.range(0));
  constexpr int kBlock = 512;
  constexpr int kBlocks = 94;  // about 1 s of audio, so the input is not one repeated block

  auto plug = std::make_unique<Quovan>(iplug::InstanceInfo{});
  plug->HostInitialize(48000.0);
  plug->GetParam(kOversampling)->Set(oversampling);
  plug->OnParamChange(kOversampling, iplug::kHost);
  plug->GetParam(kInput)->Set(-40.0);  // threshold -35 dB: the compressor works
  plug->OnParamChange(kInput, iplug::kHost);

  // Music-like material: two tones and some noise, with a slow swell.
  std::vector<float> left(kBlock * kBlocks), right(left.size());
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
  for (std::size_t i = 0; i < left.size(); ++i) {
    const double t = double(i) / 48000.0;
    const double swell = 0.5 + 0.45 * std::sin(2 * M_PI * 0.7 * t);
    left[i] = float(swell * std::sin(2 * M_PI * 110 * t) + noise(rng));
    right[i] = float(swell * std::sin(2 * M_PI * 165 * t) + noise(rng));
  }
  std::vector<float> outL(kBlock), outR(kBlock);
  float* outs[] = {outL.data(), outR.data()};

  int block = 0;
  for (auto _ : state) {
    const float* ins[] = {left.data() + block * kBlock, right.data() + block * kBlock};
    plug->RenderAudio(ins, 2, outs, 2, nullptr, kBlock);
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
    benchmark::ClobberMemory();
    block = (block + 1) % kBlocks;
  }
  // Seconds per frame; printed with an SI prefix (n).
  state.counters["ns_per_frame"] =
      benchmark::Counter(double(state.iterations()) * kBlock, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(ChainRender)->ArgName("oversampling")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
