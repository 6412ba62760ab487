/*
 * Times halfBandFir::process on a slow sine, then on the same sine with a huge value every 64
 * samples, then beside a local copy of the filter that moves its whole history by one place on
 * each call. Comparing the runs shows what the filter's history handling and its window of values
 * cost.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "dsp/halfBandFir.h"

namespace {

std::vector<double> signal()
{
    std::vector<double> x(4096);
    for (size_t i = 0; i < x.size(); ++i) x[i] = 0.7 * std::sin(0.01 * static_cast<double>(i));
    return x;
}

void BM_halfBandFirProcess(benchmark::State& state)
{
    const std::vector<double> x = signal();
    halfBandFir f;
    size_t i = 0;
    // i++ & 4095 wraps the index, so the input repeats every 4096 calls.
    for (auto _ : state) benchmark::DoNotOptimize(f.process(x[i++ & 4095]));
}
BENCHMARK(BM_halfBandFirProcess);

// A window that always holds a huge value takes the sum over all 64 pairs.
void BM_halfBandFirProcessWideWindow(benchmark::State& state)
{
    std::vector<double> x = signal();
    for (size_t i = 0; i < x.size(); i += 64) x[i] = 1e308;
    halfBandFir f;
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(f.process(x[i++ & 4095]));
}
BENCHMARK(BM_halfBandFirProcessWideWindow);

// For comparison: the same filter with a history that moves by one place on every call.
struct shiftingFir {
    double guard = 1e-15;
    std::array<double, kFirTaps> history{};
    double process(double in)
    {
        const auto& h = halfBandFir::coefficients;
        // The guard changes sign on every call and is added to each sample as it enters the
        // history; only the current one is taken off the output.
        const double g = -guard;
        guard = g;
        // Moving every older sample up one place is the per-call cost this comparison measures.
        for (int k = kFirTaps - 1; k >= 1; --k) history[k] = history[k - 1];
        history[0] = in + g;
        double y = 0.0;
        // The taps are symmetric about index 64, so each pair sharing a coefficient is added
        // first: 64 multiplies cover 128 outer taps, then the centre adds half its sample.
        for (int d = 64; d >= 1; --d) y += h[64 - d] * (history[64 - d] + history[64 + d]);
        y += 0.5 * history[64];
        return y - g;
    }
};

void BM_halfBandFirShiftingHistory(benchmark::State& state)
{
    const std::vector<double> x = signal();
    shiftingFir f;
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(f.process(x[i++ & 4095]));
}
BENCHMARK(BM_halfBandFirShiftingHistory);

}  // namespace

BENCHMARK_MAIN();
