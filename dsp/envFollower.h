#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "dsp/realtime.h"

// Detection modes. Peak detection (rectify to the magnitude) is the only one.
inline constexpr std::int32_t kPeakDetect = 0;

// Peak envelope follower with attack, release and hold. Times in ms, rate in Hz.
// The fields are public: an owner may write them directly between calls.
class envFollower {
public:
    envFollower();
    ~envFollower() = default;

    // Re-initialises the follower: coefficients and hold length for the rate, envelope and hold
    // counter cleared. The owner may call it from the audio thread.
    virtual void setup(std::int32_t detectMode, double attackMs, double releaseMs, double holdMs,
                       double sampleRate) QV_NONBLOCKING;
    // Returns the envelope after one step on x.
    virtual double process(double x) QV_NONBLOCKING { return step(x); }

    // The owner calls these on every sample, mostly with unchanged times, so the coefficient of
    // the last time is kept and the power is evaluated only when the time or the rate changes.
    void setAttackMs(double attackMs) QV_NONBLOCKING { attackCoef = attackCache.coef(attackMs, sampleRate); }
    void setReleaseMs(double releaseMs) QV_NONBLOCKING { releaseCoef = releaseCache.coef(releaseMs, sampleRate); }
    void setHoldMs(double holdMs) QV_NONBLOCKING { holdSamples = holdLength(holdMs, sampleRate); }

    // 0.01^(1 / (timeMs * sampleRate / 1000)): 99 % of a step after timeMs; 0 ms gives 0.
    static double timeCoef(double timeMs, double sampleRate) QV_NONBLOCKING
    {
        return std::pow(0.01, 1.0 / (timeMs * sampleRate * 0.001));
    }
    static std::int32_t holdLength(double holdMs, double sampleRate) QV_NONBLOCKING
    {
        return static_cast<std::int32_t>(holdMs / 1000.0 * sampleRate);
    }

    double attackCoef;
    double releaseCoef;
    double envelope;       // linear, >= 0
    double sampleRate;     // Hz
    std::int32_t holdCounter;  // 0 .. holdSamples
    std::int32_t holdSamples;
    std::int32_t detectMode;

protected:
    // One step of the envelope on the detector sample x; returns the new envelope.
    double step(double x) QV_NONBLOCKING
    {
        // Every mode rectifies: only kPeakDetect is defined.
        const double r = std::fabs(x);
        if (r > envelope) {
            holdCounter = 0;
            envelope = (envelope - r) * attackCoef + r;
        } else if (holdCounter < holdSamples) {
            ++holdCounter;
        } else {
            envelope = (envelope - r) * releaseCoef + r;
        }
        return envelope;
    }

private:
    // The coefficient of the last (time, rate) pair seen. The inputs are compared bit for bit, so
    // -0 and +0 (coefficients inf and 0) stay apart and the result is always that of timeCoef.
    struct coefCache {
        double timeMs = 0.0;
        double rate = 0.0;
        double value = 0.0;
        double coef(double t, double fs) QV_NONBLOCKING
        {
            if (std::bit_cast<std::uint64_t>(t) != std::bit_cast<std::uint64_t>(timeMs)
                || std::bit_cast<std::uint64_t>(fs) != std::bit_cast<std::uint64_t>(rate)) {
                timeMs = t;
                rate = fs;
                value = timeCoef(t, fs);
            }
            return value;
        }
    };
    coefCache attackCache;
    coefCache releaseCache;
};
