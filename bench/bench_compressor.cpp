#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "dsp/compressor.h"

namespace {

std::vector<double> detectorSignal()
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<double> x(4096);
    for (size_t i = 0; i < x.size(); ++i) x[i] = noise(rng) * (i & 1024 ? 0.8 : 0.01);
    return x;
}

compressor resetCompressor()
{
    compressor c;
    c.setup(kPeakDetect, 10.0, 100.0, 0.0, 48000.0);
    c.kneeFraction = 10.0;
    c.ratio = 10.0;
    c.slope = 0.9;
    return c;
}

// One sample of the plug-in's detector path: the gain reduction, then the seven setters with the
// settings of the sample (default knobs: attack 500 / 10, release 400 ms, ratio 4, input -77 dB).
void BM_compressorSample(benchmark::State& state)
{
    const std::vector<double> x = detectorSignal();
    compressor c = resetCompressor();
    double attack = 500.0, divisor = 10.0, release = 400.0, ratio = 4.0, threshold = -11.875;
    benchmark::DoNotOptimize(attack);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.computeGainReduction(x[i++ & 4095]));
        c.setAttackMs(attack / divisor);
        c.setReleaseMs(release);
        c.setHoldMs(0.0);
        c.setRatio(ratio);
        c.setThresholdDb(threshold);
        c.setKneeFraction(0.2);
        c.setHardLimit(0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_compressorSample);

// The same while the attack knob moves on every sample: the power is evaluated every time.
void BM_compressorSampleAttackMoving(benchmark::State& state)
{
    const std::vector<double> x = detectorSignal();
    compressor c = resetCompressor();
    size_t i = 0;
    for (auto _ : state) {
        const size_t n = i++ & 4095;
        benchmark::DoNotOptimize(c.computeGainReduction(x[n]));
        c.setAttackMs((20.0 + static_cast<double>(n) * 0.1) / 10.0);
        c.setReleaseMs(400.0);
        c.setHoldMs(0.0);
        c.setRatio(4.0);
        c.setThresholdDb(-11.875);
        c.setKneeFraction(0.2);
        c.setHardLimit(0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_compressorSampleAttackMoving);

}  // namespace

BENCHMARK_MAIN();
