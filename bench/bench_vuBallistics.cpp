/*
 * Times vuBallistics::process on a target that drifts between 0.1 and 0.9, against an inline
 * smoother that recomputes its coefficient with std::exp on every call.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dsp/vuBallistics.h"

namespace {

std::vector<double> meterTargets()
{
    std::vector<double> t(4096);
    for (size_t i = 0; i < t.size(); ++i) t[i] = 0.5 + 0.4 * std::sin(0.002 * static_cast<double>(i));
    return t;
}

// As the plug-in calls it: once per base-rate sample, at the host's rate.
void BM_vuBallisticsProcess(benchmark::State& state)
{
    const std::vector<double> t = meterTargets();
    vuBallistics v;
    double fs = 48000.0;
    // Hiding fs from the optimiser keeps the rate from being folded in as a constant.
    benchmark::DoNotOptimize(fs);
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(v.process(t[i++ & 4095], fs));
}
BENCHMARK(BM_vuBallisticsProcess);

// For comparison: the exponential evaluated on every call.
void BM_vuBallisticsExpEveryCall(benchmark::State& state)
{
    const std::vector<double> t = meterTargets();
    double s = 1.0;
    double fs = 48000.0;
    size_t i = 0;
    for (auto _ : state) {
        // fs is hidden again on each pass, so the exponential cannot be hoisted out of the loop.
        benchmark::DoNotOptimize(fs);
        const double c = std::exp(-4.60517018599 / (0.3 * fs));
        const double m = std::fabs(t[i++ & 4095]);
        // Rising, the aim is 1.25 % above the target; falling, 1.25 % below; s then closes the gap
        // by the factor 1 - c.
        const double a = s < m ? m * 1.0125 : m * 0.9875;
        s = (s - a) * c + a;
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_vuBallisticsExpEveryCall);

}  // namespace

BENCHMARK_MAIN();
