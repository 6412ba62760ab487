#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "dsp/realtime.h"

// One-pole needle smoother: 99 % of the way to its aim in 0.3 s. It aims 1.25 % beyond the target
// in the direction of travel, so the needle actually arrives (after about 0.286 s).
class vuBallistics {
public:
    vuBallistics();

    // One step at sampleRate (Hz) towards |target|; returns the new position.
    double process(double target, double sampleRate) QV_NONBLOCKING
    {
        // The rate is nearly always the previous call's: the exponential is kept for it. Compared
        // bit for bit, so every rate (-0 and NaN included) gets exactly coefficient(rate).
        if (std::bit_cast<std::uint64_t>(sampleRate) != std::bit_cast<std::uint64_t>(coefRate)) {
            coefRate = sampleRate;
            coef = coefficient(sampleRate);
        }
        const double m = std::fabs(target);
        const double aim = state < m ? m * 1.0125 : m * 0.9875;
        state = (state - aim) * coef + aim;
        return state;
    }

    // exp(-ln 100 / (0.3 s * sampleRate))
    static double coefficient(double sampleRate) QV_NONBLOCKING
    {
        return std::exp(-4.60517018599 / (0.3 * sampleRate));
    }

    double state;  // needle position, 1 at construction; never reset

private:
    // coefficient(+0) is exactly 0, so the cache starts valid.
    double coefRate = 0.0;
    double coef = 0.0;
};
