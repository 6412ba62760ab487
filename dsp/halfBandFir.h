#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "dsp/realtime.h"

// Taps of the half-band filter, and the length of its input history.
inline constexpr int kFirTaps = 129;

// Linear-phase half-band low-pass of the 2x oversampling (129 taps, group delay 64 samples of the
// rate it runs at). One sample per call. An alternating +-1e-15 offset goes in with each input and
// comes off the output, so a silent history never decays into subnormals.
class halfBandFir {
public:
    static constexpr int kCentre = (kFirTaps - 1) / 2;  // 64

    halfBandFir();

    double process(double x) QV_NONBLOCKING
    {
        const double* w = push(x);
        const double g = denormalGuard;
        if (wideInputs == 0) return output(oddTapsSum(w), w[kCentre], g);

        // A wide or non-finite input must reach the output through every position of the window,
        // zero taps included, so then all 64 pairs are summed.
        double y = 0.0;
#pragma GCC unroll 64
        for (int d = kCentre; d >= 1; --d)
            y += coefficients[kCentre - d] * (w[kCentre - d] + w[kCentre + d]);
        return output(y, w[kCentre], g);
    }

    // The first half of process: the guard flips and x goes in with it. Returns the window, the
    // newest input first.
    const double* push(double x) QV_NONBLOCKING
    {
        const double g = -denormalGuard;
        denormalGuard = g;

        // The history is kept twice over, so the 129 newest inputs are always contiguous from
        // history[newest] (newest first) and each call writes two slots instead of moving 128.
        // The slot written is the one that held the input leaving the window.
        newest = newest == 0 ? kFirTaps - 1 : newest - 1;
        const double v = x + g;
        wideInputs += isWide(v) - isWide(history[newest]);
        history[newest] = v;
        history[newest + kFirTaps] = v;
        return &history[newest];
    }

    // The rest of process, written for any sample type T: a double, or the windows of filters side
    // by side (a vector, one filter in each lane).
    //
    // One running sum over a window w, outermost pair first, of the pairs at the nonzero taps off
    // the centre. While no pair can overflow, the pairs on the zero taps add exact zeros, which
    // change no bit of the result, and are left out.
    template <typename T>
    static T oddTapsSum(const T* w) QV_NONBLOCKING
    {
        T y(0.0);
#pragma GCC unroll 32
        for (int d = kCentre - 1; d >= 1; d -= 2)
            y += T(coefficients[kCentre - d]) * (w[kCentre - d] + w[kCentre + d]);
        return y;
    }

    // The output from the pairs' sum, the centre value and the guard that went in with the input.
    template <typename T>
    static T output(T pairs, const T& centre, const T& guard) QV_NONBLOCKING
    {
        pairs += T(0.5) * centre;
        return pairs - guard;
    }

    // A value that is not finite, or so large (2^1023 or more) that a pair holding it may
    // overflow to infinity: while one is in the window, process sums every pair.
    static int isWide(double v) QV_NONBLOCKING { return !(std::fabs(v) < 0x1p1023); }

    // Zeroes the history; the guard keeps its sign, so its alternation carries on.
    void clear() QV_NONBLOCKING
    {
        history.fill(0.0);
        wideInputs = 0;
    }

    // h[64 - d] = h[64 + d]; 0.5 at the centre, zero at every even distance d.
    static constexpr std::array<double, kFirTaps> coefficients = {
        0.0, -0.000005, 0.0, 0.000012, 0.0, -0.000025, 0.0, 0.000045,
        0.0, -0.000075, 0.0, 0.000118, 0.0, -0.00018, 0.0, 0.000264,
        0.0, -0.000377, 0.0, 0.000524, 0.0, -0.000713, 0.0, 0.000954,
        0.0, -0.001255, 0.0, 0.001627, 0.0, -0.002082, 0.0, 0.002635,
        0.0, -0.003301, 0.0, 0.004099, 0.0, -0.005051, 0.0, 0.006187,
        0.0, -0.007542, 0.0, 0.009163, 0.0, -0.011119, 0.0, 0.013505,
        0.0, -0.01647, 0.0, 0.020254, 0.0, -0.025272, 0.0, 0.032309,
        0.0, -0.043056, 0.0, 0.061915, 0.0, -0.105047, 0.0, 0.317956,
        0.5, 0.317956, 0.0, -0.105047, 0.0, 0.061915, 0.0, -0.043056,
        0.0, 0.032309, 0.0, -0.025272, 0.0, 0.020254, 0.0, -0.01647,
        0.0, 0.013505, 0.0, -0.011119, 0.0, 0.009163, 0.0, -0.007542,
        0.0, 0.006187, 0.0, -0.005051, 0.0, 0.004099, 0.0, -0.003301,
        0.0, 0.002635, 0.0, -0.002082, 0.0, 0.001627, 0.0, -0.001255,
        0.0, 0.000954, 0.0, -0.000713, 0.0, 0.000524, 0.0, -0.000377,
        0.0, 0.000264, 0.0, -0.00018, 0.0, 0.000118, 0.0, -0.000075,
        0.0, 0.000045, 0.0, -0.000025, 0.0, 0.000012, 0.0, -0.000005,
        0.0,
    };

    double denormalGuard;  // +-1e-15, sign flips on every call
    // Two copies of the last kFirTaps inputs (each with its guard added); see process.
    std::array<double, 2 * kFirTaps> history;
    std::int32_t newest;      // 0 .. kFirTaps-1: slot of the newest input
    std::int32_t wideInputs;  // wide values in the window (see isWide); follows history
};
