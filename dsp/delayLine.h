#pragma once

#include <array>
#include <cstdint>

#include "dsp/realtime.h"

// Samples a delayLine can hold (1 s at 44.1 kHz).
inline constexpr std::int32_t kDelayCapacity = 44100;
// Base-rate delay of one up- and one down-sampling halfBandFir in series (2 x 64 samples at the
// doubled rate): the dry-path delay and the latency reported while oversampling.
inline constexpr std::int32_t kOversamplingLatency = 64;

// Ring buffer that delays by a whole number of samples, given on every call.
class delayLine {
public:
    delayLine();

    // Stores x and returns the sample stored `length` calls before (0 until then).
    // Requires 1 <= length <= kDelayCapacity. A length at or below writeIndex wraps at once.
    double process(double x, std::int32_t length) QV_NONBLOCKING
    {
        if (writeIndex >= length) writeIndex = 0;
        output = buffer[writeIndex];
        buffer[writeIndex] = static_cast<double>(gain) * x;
        ++writeIndex;
        return output;
    }

    std::int32_t writeIndex;  // slot read and then overwritten by the next call
    double output;            // sample returned by the last call
    std::array<double, kDelayCapacity> buffer;
    float gain;               // applied on the way in; stays 1
};
