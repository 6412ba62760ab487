#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "dsp/detectorStep.h"
#include "dsp/realtime.h"

// Fixed fifth-order filter that shapes the compressor's detector signal: a continuous-time
// prototype whose coefficients depend on four smoothed controls, taken to the sample domain by
// the bilinear transform without prewarping. Every discrete coefficient is then a polynomial in
// the sample rate; setSampleRate evaluates those once, tick combines them with the controls.
//
// The recursion is numerically delicate (poles close to z = 1, history values up to ~1e13 at
// 192 kHz), so everything is double precision and the order of operations in tick is fixed.
class detectorFilter {
public:
  static constexpr int kTaps = 6;               // order 5: w0..w5, a0..a5, b0..b5
  static constexpr int kFeedbackMonomials = 6;  // 1, s3, s3^2, s2, s2*s3, s2*s3^2
  static constexpr int kForwardMonomials = 4;   // 1, s3, s2, s2*s3

  // The rate polynomials evaluated at clampedRate, by monomial and delay.
  struct ratePolynomials {
    // A(m, i): sum over j = 0..5 of d(m, j) * E(i, j) * r^j
    std::array<std::array<double, kTaps>, kFeedbackMonomials> feedback{};
    // B(m, i): sum over j = 2..5 of n(m, j) * E(i, j) * r^(j-2); the r^2 left over is in outputScale
    std::array<std::array<double, kTaps>, kForwardMonomials> forward{};
  };

  // Controls and history start at 0; the rate fields stay 0 until setSampleRate.
  detectorFilter() = default;

  // rate in Hz, truncated to an integer and clamped to 1..192000 (NaN gives 1). Touches only the
  // rate fields: the history and the smoothed controls carry on at the new rate. The work happens
  // only when the rate changes.
  void setSampleRate(double rate) QV_NONBLOCKING;

  // The rate polynomials evaluated at r, by Horner's rule from the highest power down.
  static ratePolynomials ratePolynomialsAt(double r) QV_NONBLOCKING;

  // a_0..a_5 from the rate polynomials and the smoothed shape controls s2 and s3, as tick forms them.
  static std::array<double, kTaps> feedbackAt(const ratePolynomials& c, double s2, double s3) QV_NONBLOCKING {
    const double s3s3 = s3 * s3;
    const double s2s3 = s2 * s3;
    const double s2s3s3 = s2 * s3s3;
    const auto& A = c.feedback;
    std::array<double, kTaps> a;
    for (int i = 0; i < kTaps; ++i)
      a[i] = A[0][i] + s3 * A[1][i] + s3s3 * A[2][i] + s2 * A[3][i] + s2s3 * A[4][i] + s2s3s3 * A[5][i];
    return a;
  }

  // s2 and s3 once settled on the plug-in's controls, bit for bit as tick's smoothing leaves them.
  static constexpr double kSettledS2 = 0x1.fffffffffffb9p-1;  // 0.9999999999999921, not 1
  static constexpr double kSettledS3 = 0x1.829a056597892p-2;  // T(0.5) = 0.377541...

  // One sample. p1 and p4 set the output gain, p2 and p3 the shape; the plug-in passes
  // 0.55, 1.0, 0.5 and 0.25. Each smoothed control moves 0.7 % of the way to its target per call.
  double tick(double x, double p1, double p2, double p3, double p4) QV_NONBLOCKING {
    constexpr double kPole = 0.993;
    constexpr double kStep = 1.0 - kPole;
    constexpr double kTaperScale = kStep / (std::numbers::e - 1.0);  // T(v) = (e^v - 1) / (e - 1)
    constexpr double kOffset = 1e-15;

    const double s1 = taper1.term(p1, kTaperScale) + kPole * controlState[0][1];
    const double s2 = p2 * kStep + kPole * controlState[1][1];
    const double s3 = taper3.term(p3, kTaperScale) + kPole * controlState[2][1];
    const double s4 = taper4.term(1.0 - p4, kTaperScale) + kPole * controlState[3][1];
    controlState[0] = {s1, s1};
    controlState[1] = {s2, s2};
    controlState[2] = {s3, s3};
    controlState[3] = {s4, s4};

    // Settled controls stop changing after a few thousand calls; so does this.
    const std::uint64_t key2 = std::bit_cast<std::uint64_t>(s2);
    const std::uint64_t key3 = std::bit_cast<std::uint64_t>(s3);
    const std::uint64_t key4 = std::bit_cast<std::uint64_t>(s4);
    if (!combinedValid || key2 != combinedKey[0] || key3 != combinedKey[1] || key4 != combinedKey[2]) {
      combine(s2, s3, s4);
      combinedKey = {key2, key3, key4};
      combinedValid = true;
    }

    std::array<double, kTaps>& w = history;
    const double y =
        detectorStep(combinedA.data(), combinedB.data(), w[1], w[2], w[3], w[4], w[5], x, s1, outputScale, kOffset);
    w[0] = w[1];  // this sample's w0, which the history keeps as well
    return y;
  }

  // Back to the state of construction: controls and history 0. The rate fields stay.
  void clear() QV_NONBLOCKING;

  double clampedRate = 0.0;    // r, Hz, an integer in 1..192000 once set
  double evaluatedRate = 0.0;  // Hz, the rate coefficients and outputScale come from: r, or a few Hz off
  double outputScale = 0.0;    // g = 0.1 * evaluatedRate^2, the square formed in single precision
  // s1..s4, each as {this sample, previous sample}; equal after every tick
  std::array<std::array<double, 2>, 4> controlState{};
  std::array<double, kTaps> history{};  // w0 (this sample) .. w5
  ratePolynomials coefficients;

private:
  // (e^v - 1) * scale for the last argument seen, so a constant control costs no exp.
  struct taperCache {
    std::uint64_t lastArgument = 0;  // bits of v; 0.0 gives term 0 exactly, hence the start
    double lastTerm = 0.0;
    double term(double v, double scale) QV_NONBLOCKING {
      const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
      if (bits != lastArgument) {
        lastArgument = bits;
        lastTerm = (std::exp(v) - 1.0) * scale;
      }
      return lastTerm;
    }
  };

  // a_i and b_i of this sample from the smoothed controls and the rate polynomials.
  void combine(double s2, double s3, double s4) QV_NONBLOCKING {
    combinedA = feedbackAt(coefficients, s2, s3);
    const double s2s3 = s2 * s3;
    const auto& B = coefficients.forward;
    const double forwardGain = 1.0 - s4;
    for (int i = 0; i < kTaps; ++i)
      combinedB[i] = forwardGain * (B[0][i] + s3 * B[1][i] + s2 * B[2][i] + s2s3 * B[3][i]);
  }

  // The rate fields for running as at rate r, whose rate polynomials are c.
  void use(double r, const ratePolynomials& c) QV_NONBLOCKING;

  taperCache taper1, taper3, taper4;
  // Valid while the rate and the bits of s2, s3 and s4 are those they were combined from.
  bool combinedValid = false;
  std::array<std::uint64_t, 3> combinedKey{};
  std::array<double, kTaps> combinedA{};
  std::array<double, kTaps> combinedB{};
};
