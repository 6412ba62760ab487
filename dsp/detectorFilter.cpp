#include "dsp/detectorFilter.h"

#include <array>
#include <cstddef>

namespace {

constexpr int kPowers = 6;  // p^0 .. p^5

// Prototype denominator d(m, j): monomial m (1, s3, s3^2, s2, s2*s3, s2*s3^2) by power of p.
constexpr double kDenominator[detectorFilter::kFeedbackMonomials][kPowers] = {
    {1.9800486833307e-14, 1.80810237761262e-14, 8.46536337187037e-16, 7.93180872955293e-18,
     8.78318666705471e-21, 2.28139304701584e-24},
    {-1.79092681198507e-15, -1.60414454195004e-15, -4.83903085275556e-17, 2.89128836504038e-19,
     6.72568774912911e-22, 2.28139304701584e-25},
    {0.0, -1.57601559454686e-17, -1.42068098536868e-17, -5.07702668620608e-19, -7.43012556103548e-22,
     -2.18656867668347e-25},
    {4.47731702996255e-16, 4.34866026595172e-16, 4.26706837092244e-17, 1.08757722986638e-18,
     4.0544103345737e-21, 2.62544964130344e-24},
    {1.19130474372322e-30, 2.86548289917719e-18, 2.58687234633677e-18, 9.57755921861201e-20,
     2.80645509263828e-22, 2.62544964130344e-25},
    {0.0, 1.04834817447643e-32, -6.87715895801323e-21, -6.19440233250284e-21, -2.1715963793545e-22,
     -2.20212655946247e-25},
};

// Prototype numerator n(m, j) without its (1 - s4) factor: monomial m (1, s3, s2, s2*s3) by power
// of p; the p^0 and p^1 terms are 0 (a double zero at DC) and left out.
constexpr int kFirstForwardPower = 2;
constexpr double kNumerator[detectorFilter::kForwardMonomials][kPowers] = {
    {0.0, 0.0, 7.64033082180657e-15, 5.05613478219161e-16, 8.92085026754128e-20, 0.0},
    {0.0, 0.0, -7.23516176307441e-15, -4.77520676362908e-16, 7.58476477946615e-22, 5.00594475444762e-23},
    {0.0, 0.0, 1.8087904407686e-15, 1.25414294001131e-16, 3.98252244086665e-19, 0.0},
    {0.0, 0.0, 4.81274972951113e-30, 3.17641482147733e-31, 3.38605570511882e-21, 2.23479676537841e-22},
};

// E(i, j): p^j * (1 + z^-1)^5 expanded, with p = r (1 - z^-1) / (1 + z^-1), is
// r^j * sum over i of E(i, j) z^-i.
constexpr double kExpansion[detectorFilter::kTaps][kPowers] = {
    {1, 1, 1, 1, 1, 1},         {5, 3, 1, -1, -3, -5},   {10, 2, -2, -2, 2, 10},
    {10, -2, -2, 2, 2, -10},    {5, -3, 1, 1, -3, 5},    {1, -1, 1, -1, 1, -1},
};

template <std::size_t M>
struct productTable {
  double c[M][detectorFilter::kTaps][kPowers];
};

template <std::size_t M>
constexpr productTable<M> products(const double (&poly)[M][kPowers]) {
  productTable<M> t{};
  for (std::size_t m = 0; m < M; ++m)
    for (int i = 0; i < detectorFilter::kTaps; ++i)
      for (int j = 0; j < kPowers; ++j) t.c[m][i][j] = poly[m][j] * kExpansion[i][j];
  return t;
}

// d(m, j) * E(i, j) and n(m, j) * E(i, j), rounded once each.
constexpr auto kFeedbackProducts = products(kDenominator);
constexpr auto kForwardProducts = products(kNumerator);

// The sign of the exact sum of the values: they are accumulated as a nonoverlapping expansion
// (each step an error-free two-sum), whose largest nonzero component carries the sign.
template <std::size_t N>
int exactSumSign(const std::array<double, N>& values) QV_NONBLOCKING {
  std::array<double, N> e{};
  std::size_t count = 0;
  for (double v : values) {
    double q = v;
    for (std::size_t k = 0; k < count; ++k) {
      const double s = q + e[k];
      const double bv = s - q;
      e[k] = (q - (s - bv)) + (e[k] - bv);
      q = s;
    }
    e[count++] = q;
  }
  for (std::size_t k = count; k-- > 0;)
    if (e[k] != 0.0) return e[k] > 0.0 ? 1 : -1;
  return 0;
}

// Whether the recursion, with the plug-in's settled controls, keeps its slowest pole inside the
// unit circle. That pole sits at z = 1 - 2.3 / r (0.37 Hz), so close to 1 that above about
// 115 kHz a(1) = a_0 + ... + a_5, about 1e-15 of a_0 at 192 kHz, is no larger than the rounding
// of the coefficients; where the rounding leaves a(1) at 0 or below, that pole is at or beyond
// z = 1 and the history grows without bound (at 176.4 kHz by 23 dB per second). The other four
// poles are far enough inside for the rounding not to matter, so a(1) having a_0's sign is all
// it takes.
bool slowestPoleInside(const detectorFilter::ratePolynomials& c) QV_NONBLOCKING {
  const std::array<double, detectorFilter::kTaps> a =
      detectorFilter::feedbackAt(c, detectorFilter::kSettledS2, detectorFilter::kSettledS3);
  const int sign0 = a[0] > 0.0 ? 1 : a[0] < 0.0 ? -1 : 0;
  return sign0 != 0 && exactSumSign(a) == sign0;
}

}  // namespace

void detectorFilter::setSampleRate(double rate) QV_NONBLOCKING {
  // Clamp before truncating: a rate outside the int range must not reach the conversion.
  double r = 1.0;
  if (rate >= 192000.0) {
    r = 192000.0;
  } else if (rate >= 1.0) {
    r = static_cast<double>(static_cast<std::int32_t>(rate));
  }
  if (r == clampedRate) return;
  clampedRate = r;
  combinedValid = false;

  // At the rates where rounding puts the slowest pole on or outside the unit circle (about one
  // integer rate in five between 115602 and 192000 Hz, 176400 among them, none below), the
  // filter runs as at the nearest rate where it does not, at most 6 Hz away. Its response then
  // strays from the 44.1 kHz one no more than at the rates kept (up to 0.6 dB at 20 Hz, 0.02 dB
  // from 50 Hz up; below, rounding shapes it at every rate this high). Every other rate keeps its
  // own coefficients. The judgement is on the settled controls: while they are still moving, in
  // the first 4600 ticks of the filter's life, the same rounding leaves that pole a hair outside
  // now and then at many rates, 192 kHz among them, which over so short a time grows nothing by
  // more than a quarter.
  const ratePolynomials own = ratePolynomialsAt(r);
  if (!slowestPoleInside(own)) {
    constexpr int kFurthest = 16;  // no rate needs more than 6
    for (int k = 1; k <= kFurthest; ++k) {
      const double candidates[2] = {r - k, r + k};
      for (const double candidate : candidates) {
        if (candidate < 1.0 || candidate > 192000.0) continue;
        const ratePolynomials c = ratePolynomialsAt(candidate);
        if (slowestPoleInside(c)) {
          use(candidate, c);
          return;
        }
      }
    }
  }
  use(r, own);
}

detectorFilter::ratePolynomials detectorFilter::ratePolynomialsAt(double r) QV_NONBLOCKING {
  ratePolynomials p;
  for (int m = 0; m < kFeedbackMonomials; ++m) {
    for (int i = 0; i < kTaps; ++i) {
      const double* c = kFeedbackProducts.c[m][i];
      double v = c[kPowers - 1];
      for (int j = kPowers - 2; j >= 0; --j) v = v * r + c[j];
      p.feedback[m][i] = v;
    }
  }
  for (int m = 0; m < kForwardMonomials; ++m) {
    for (int i = 0; i < kTaps; ++i) {
      const double* c = kForwardProducts.c[m][i];
      double v = c[kPowers - 1];
      for (int j = kPowers - 2; j >= kFirstForwardPower; --j) v = v * r + c[j];
      p.forward[m][i] = v;
    }
  }
  return p;
}

void detectorFilter::use(double r, const ratePolynomials& c) QV_NONBLOCKING {
  evaluatedRate = r;
  // 44100^2 is not a float: this gives 1944809984, not 1944810000.
  const float rf = static_cast<float>(r);
  const float square = rf * rf;
  outputScale = 0.1 * static_cast<double>(square);
  coefficients = c;
}

void detectorFilter::clear() QV_NONBLOCKING {
  controlState = {};
  history = {};
}
