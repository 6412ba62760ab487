/*
 * Computes biquad coefficients from the stored type, normalised frequency, q and gain, and lets
 * each design value be changed on its own. Every setter stores its value, then redoes the whole
 * design through updateCoefficients and leaves z1 and z2 alone, so the new response takes over
 * from the next sample.
 */
#include "dsp/biquad.h"

#include <cmath>

// The state is cleared after the design; updateCoefficients never reads it.
biquad::biquad(std::int32_t type, double freq, double quality, double gain)
    : filterType(type), frequency(freq), q(quality), gainDb(gain) {
  updateCoefficients();
  z1 = 0.0;
  z2 = 0.0;
}

void biquad::updateCoefficients() QV_NONBLOCKING {
  constexpr double kPi = 3.141592653589793;
  const double v = std::pow(10.0, std::fabs(gainDb) / 20.0);  // >= 1 for boost and cut alike
  // Prewarped tangent: at frequency 0.25, a quarter of the sample rate, k = 1, so kk = 1 and kq =
  // 1 / q.
  const double k = std::tan(kPi * frequency);
  const double kk = k * k;
  const double kq = k / q;
  const double vkq = v * k / q;
  const bool boost = gainDb >= 0.0;  // 0 dB takes the boost form: flat, a0 = 1
  double n = 0.0;

  switch (filterType) {
    case kLowPass:
      // Dividing by the denominator's constant term is what lets the leading 1 go unstored.
      n = 1.0 / (1.0 + kq + kk);
      a0 = kk * n;
      a1 = 2.0 * a0;
      a2 = a0;
      b1 = 2.0 * (kk - 1.0) * n;
      b2 = (1.0 - kq + kk) * n;
      break;
    case kHighPass:
      n = 1.0 / (1.0 + kq + kk);
      a0 = n;
      a1 = -2.0 * a0;
      a2 = a0;
      b1 = 2.0 * (kk - 1.0) * n;
      b2 = (1.0 - kq + kk) * n;
      break;
    case kBandPass:
      n = 1.0 / (1.0 + kq + kk);
      a0 = kq * n;
      a1 = 0.0;
      a2 = -a0;
      b1 = 2.0 * (kk - 1.0) * n;
      b2 = (1.0 - kq + kk) * n;
      break;
    case kNotch:
      n = 1.0 / (1.0 + kq + kk);
      a0 = (1.0 + kk) * n;
      a1 = 2.0 * (kk - 1.0) * n;
      a2 = a0;
      b1 = a1;
      b2 = (1.0 - kq + kk) * n;
      break;
    case kPeak:
      // Boost scales the numerator's damping by v, and cut scales the denominator's instead, so
      // the centre gain is v or 1 / v. At 0 dB, v = 1 and either form is flat.
      if (boost) {
        n = 1.0 / (1.0 + kq + kk);
        a0 = (1.0 + vkq + kk) * n;
        a1 = 2.0 * (kk - 1.0) * n;
        a2 = (1.0 - vkq + kk) * n;
        b1 = a1;
        b2 = (1.0 - kq + kk) * n;
      } else {
        n = 1.0 / (1.0 + vkq + kk);
        a0 = (1.0 + kq + kk) * n;
        a1 = 2.0 * (kk - 1.0) * n;
        a2 = (1.0 - kq + kk) * n;
        b1 = a1;
        b2 = (1.0 - vkq + kk) * n;
      }
      break;
    case kLowShelf:
      // Damping from q (k/q and v*k/q), not the textbook sqrt(2) and sqrt(2v): with q 0.707
      // the shelf overshoots its corner.
      if (boost) {
        n = 1.0 / (1.0 + kq + kk);
        a0 = (1.0 + vkq + v * kk) * n;
        a1 = 2.0 * (v * kk - 1.0) * n;
        a2 = (1.0 - vkq + v * kk) * n;
        b1 = 2.0 * (kk - 1.0) * n;
        b2 = (1.0 - kq + kk) * n;
      } else {
        // Each cut form swaps the boost's numerator and denominator, so a cut of g dB exactly
        // inverts a boost of g dB.
        n = 1.0 / (1.0 + vkq + v * kk);
        a0 = (1.0 + kq + kk) * n;
        a1 = 2.0 * (kk - 1.0) * n;
        a2 = (1.0 - kq + kk) * n;
        b1 = 2.0 * (v * kk - 1.0) * n;
        b2 = (1.0 - vkq + v * kk) * n;
      }
      break;
    case kHighShelf:
      if (boost) {
        n = 1.0 / (1.0 + kq + kk);
        a0 = (v + vkq + kk) * n;
        a1 = 2.0 * (kk - v) * n;
        a2 = (v - vkq + kk) * n;
        b1 = 2.0 * (kk - 1.0) * n;
        b2 = (1.0 - kq + kk) * n;
      } else {
        n = 1.0 / (v + vkq + kk);
        a0 = (1.0 + kq + kk) * n;
        a1 = 2.0 * (kk - 1.0) * n;
        a2 = (1.0 - kq + kk) * n;
        b1 = 2.0 * (kk - v) * n;
        b2 = (v - vkq + kk) * n;
      }
      break;
    default:
      break;  // unknown type: keep the coefficients in force
  }
}

// All four values are set before a single redesign, where the four setters would redesign four
// times.
void biquad::configure(std::int32_t type, double freq, double quality, double gain) QV_NONBLOCKING {
  filterType = type;
  frequency = freq;
  q = quality;
  gainDb = gain;
  updateCoefficients();
}

void biquad::setFrequency(double freq) QV_NONBLOCKING {
  frequency = freq;
  updateCoefficients();
}

void biquad::setQFactor(double quality) QV_NONBLOCKING {
  q = quality;
  updateCoefficients();
}

void biquad::setGainDb(double gain) QV_NONBLOCKING {
  gainDb = gain;
  updateCoefficients();
}

void biquad::setFilterType(std::int32_t type) QV_NONBLOCKING {
  filterType = type;
  updateCoefficients();
}
