/*
 * Times one delayLine::process call per iteration, delayed by kOversamplingLatency, on a rising
 * ramp whose index wraps every 4096 samples.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "dsp/delayLine.h"

namespace {

void BM_delayLineProcess(benchmark::State& state)
{
    std::vector<double> x(4096);
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i) * 1e-4;
    auto d = std::make_unique<delayLine>();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(d->process(x[i++ & 4095], kOversamplingLatency));
}
BENCHMARK(BM_delayLineProcess);

}  // namespace

BENCHMARK_MAIN();
