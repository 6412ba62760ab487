#pragma once

#include <cstdint>

#include "dsp/realtime.h"

// Response types of a biquad section, in index order.
enum biquadType : std::int32_t {
  kLowPass = 0,
  kHighPass = 1,
  kBandPass = 2,
  kNotch = 3,
  kPeak = 4,
  kLowShelf = 5,
  kHighShelf = 6,
};

// Second-order IIR section, designed by the bilinear transform with prewarping and run in
// transposed direct form II:
//   y[n] = a0 x[n] + a1 x[n-1] + a2 x[n-2] - b1 y[n-1] - b2 y[n-2]
// (a is the numerator here, b the denominator, whose leading 1 is not stored).
// Stable for 0 < frequency < 0.5 and q > 0; nothing is validated.
class biquad {
public:
  // Passes its input through (rounded to float) until configured.
  biquad() = default;
  // Stores the design values, computes the coefficients and starts from a cleared state.
  biquad(std::int32_t filterType, double frequency, double q, double gainDb);
  ~biquad() = default;

  // Recomputes a0..b2 from filterType, frequency, q and gainDb. A filterType outside
  // kLowPass..kHighShelf leaves the coefficients as they are. Never touches z1 and z2, so a
  // running section carries on from its state.
  void updateCoefficients() QV_NONBLOCKING;
  void configure(std::int32_t filterType, double frequency, double q, double gainDb) QV_NONBLOCKING;
  void setFrequency(double frequency) QV_NONBLOCKING;
  void setQFactor(double q) QV_NONBLOCKING;
  void setGainDb(double gainDb) QV_NONBLOCKING;
  void setFilterType(std::int32_t filterType) QV_NONBLOCKING;

  // One step. The arithmetic and the state are double precision; only the result is rounded.
  float process(float in) QV_NONBLOCKING {
    return static_cast<float>(step<double>(in, a0, a1, a2, b1, b2, z1, z2));
  }

  // The recursion of one step on a value of type T: a double, or a vector of sections side by side,
  // each lane with its own coefficients and state. x is the input as a section takes it (a float's
  // value); the output comes before its rounding.
  template <typename T>
  static T step(const T& x, const T& a0, const T& a1, const T& a2, const T& b1, const T& b2, T& z1,
                T& z2) QV_NONBLOCKING {
    const T out = x * a0 + z1;
    z1 = (x * a1 + z2) - out * b1;
    z2 = x * a2 - out * b2;
    return out;
  }

  std::int32_t filterType = kLowPass;  // a biquadType value
  double a0 = 1.0;                     // feed-forward, x[n]
  double a1 = 0.0;                     // feed-forward, x[n-1]
  double a2 = 0.0;                     // feed-forward, x[n-2]
  double b1 = 0.0;                     // feedback, y[n-1], subtracted
  double b2 = 0.0;                     // feedback, y[n-2], subtracted
  double frequency = 0.5;              // corner or centre / sample rate; 0.5 is Nyquist
  double q = 0.707;
  double gainDb = 0.0;                 // kPeak, kLowShelf and kHighShelf only
  double z1 = 0.0;
  double z2 = 0.0;
};
