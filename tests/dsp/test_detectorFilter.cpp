#include "dsp/detectorFilter.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

namespace {

// The controls the plug-in passes on every call.
constexpr double kP1 = 0.55, kP2 = 1.0, kP3 = 0.5, kP4 = 0.25;

double tickPlugin(detectorFilter& f, double x) { return f.tick(x, kP1, kP2, kP3, kP4); }

// Settles the smoothed controls on silence: they stop changing after about 4600 calls.
detectorFilter settledFilter(double rate) {
  detectorFilter f;
  f.setSampleRate(rate);
  for (int i = 0; i < 5000; ++i) tickPlugin(f, 0.0);
  return f;
}

// Steady-state gain of a sine through a settled filter, from the sine and cosine projections
// over one second (whole periods for integer frequencies). The slowest pole (0.37 Hz) has died
// away after a few seconds.
double settledGainDb(double rate, double hz) {
  detectorFilter f = settledFilter(rate);
  const int settle = static_cast<int>(rate * 3);
  const int measure = static_cast<int>(rate);
  double sinSum = 0.0, cosSum = 0.0;
  for (int n = 0; n < settle + measure; ++n) {
    const double phase = 2.0 * std::numbers::pi * hz * n / rate;
    const double y = tickPlugin(f, std::sin(phase));
    if (n >= settle) {
      sinSum += y * std::sin(phase);
      cosSum += y * std::cos(phase);
    }
  }
  return 20.0 * std::log10(2.0 / measure * std::hypot(sinSum, cosSum));
}

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

}  // namespace

TEST(DetectorFilter, RateIsTruncatedClampedAndSquaredInSinglePrecision) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double rate, r, evaluated, g;
  };
  const Case cases[] = {
      // 44100^2 as a float is 1944809984; the exact square would give 194481000.
      {44100.0, 44100.0, 44100.0, 194480998.4},
      {44100.9, 44100.0, 44100.0, 194480998.4},
      {48000.0, 48000.0, 48000.0, 230400000.0},
      {96000.0, 96000.0, 96000.0, 921600000.0},
      {0.0, 1.0, 1.0, 0.1},
      {0.5, 1.0, 1.0, 0.1},
      {-48000.0, 1.0, 1.0, 0.1},
      {250000.0, 192000.0, 192000.0, 3686400000.0},
      // Beyond the int range, and not a number at all: still clamped, never converted.
      {1e12, 192000.0, 192000.0, 3686400000.0},
      {inf, 192000.0, 192000.0, 3686400000.0},
      {-inf, 1.0, 1.0, 0.1},
      {nan, 1.0, 1.0, 0.1},
      // Its own coefficients would put the slowest pole outside the unit circle: it runs as at
      // 176399 Hz, g included (176399^2 as a float is 31116607488).
      {176400.0, 176400.0, 176399.0, 3111660748.8},
      {176400.7, 176400.0, 176399.0, 3111660748.8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    detectorFilter f;
    f.setSampleRate(c.rate);
    EXPECT_EQ(f.clampedRate, c.r);
    EXPECT_EQ(f.evaluatedRate, c.evaluated);
    EXPECT_DOUBLE_EQ(f.outputScale, c.g);
  }
}

TEST(DetectorFilter, ImpulseResponseOfAFreshInstance) {
  struct Case {
    double rate;
    double y[4];
  };
  const Case cases[] = {
      {48000.0, {5.433020469e-4, 2.093606095e-3, 3.268428344e-3, 4.453200433e-3}},
      {44100.0, {5.89514663e-4, 2.286988889e-3, 3.574811162e-3, 4.867116934e-3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    detectorFilter f;
    f.setSampleRate(c.rate);
    for (int n = 0; n < 4; ++n) {
      const double y = tickPlugin(f, n == 0 ? 1.0 : 0.0);
      EXPECT_NEAR(y, c.y[n], 1e-12) << "sample " << n;
      if (n == 0) {
        EXPECT_EQ(f.history[1], 2.0 * (1.0 - 1e-15));  // w0, already shifted into w1
      }
    }
  }
}

TEST(DetectorFilter, SilenceSettlesOnTheOffsets) {
  // The -2e-15 input offset times the recursion's large DC gain; the value depends on the
  // last bits of the coefficients, so 1 % is what the arithmetic supports.
  struct Case {
    double rate, history;
  };
  const Case cases[] = {{44100.0, -0.002835}, {48000.0, -0.004312}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    detectorFilter f;
    f.setSampleRate(c.rate);
    double lowest = 1.0, highest = -1.0, y = 0.0;
    const int n = static_cast<int>(c.rate * 20);
    for (int i = 0; i < n; ++i) {
      y = tickPlugin(f, 0.0);
      lowest = std::fmin(lowest, y);
      highest = std::fmax(highest, y);
    }
    EXPECT_GT(lowest, -3.5e-16);
    EXPECT_LT(highest, 1.15e-15);
    EXPECT_NEAR(y, 1e-15, 1e-17);
    for (double w : f.history) EXPECT_NEAR(w, c.history, 0.01 * std::fabs(c.history));
  }
}

TEST(DetectorFilter, SettledResponseAtTheControlsOfThePlugin) {
  // dB at 44.1 kHz and at 48 kHz. From 5 Hz up the two rates agree within 0.01 dB; at 1 Hz the
  // gain rests on the last bits of the coefficients and 0.3 dB is the honest margin.
  struct Case {
    double hz, db441, db48, tolerance;
  };
  const Case cases[] = {
      {1.0, -29.3, -28.9, 0.3},      {5.0, -12.87, -12.87, 0.01},  {10.0, -5.64, -5.64, 0.01},
      {20.0, -0.05, -0.05, 0.01},    {50.0, 3.52, 3.52, 0.01},     {100.0, 4.15, 4.15, 0.01},
      {106.0, 4.154, 4.154, 0.002},  {200.0, 3.75, 3.75, 0.01},    {500.0, 1.32, 1.32, 0.01},
      {1000.0, -1.42, -1.42, 0.01},  {2000.0, -3.27, -3.263, 0.01}, {5000.0, -4.08, -4.08, 0.01},
      {10000.0, -4.22, -4.214, 0.01}, {20000.0, -4.25, -4.25, 0.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    EXPECT_NEAR(settledGainDb(44100.0, c.hz), c.db441, c.tolerance);
    EXPECT_NEAR(settledGainDb(48000.0, c.hz), c.db48, c.tolerance);
  }
}

TEST(DetectorFilter, ControlsApproachTheirTaperedTargets) {
  detectorFilter f;
  f.setSampleRate(48000.0);
  // s2 aims at 1 and moves 0.7 % of the remaining way per call: 99 % at call 656, 99.9 % at 984.
  for (int call = 1; call <= 984; ++call) {
    tickPlugin(f, 0.0);
    const double s2 = f.controlState[1][0];
    if (call == 655) {
      EXPECT_LT(s2, 0.99);
    }
    if (call == 656) {
      EXPECT_GE(s2, 0.99);
    }
    if (call == 983) {
      EXPECT_LT(s2, 0.999);
    }
    if (call == 984) {
      EXPECT_GE(s2, 0.999);
    }
  }
  for (int call = 985; call <= 5000; ++call) tickPlugin(f, 0.0);
  const auto settled = f.controlState;
  EXPECT_EQ(settled[1][0], 0.9999999999999921);  // each product and sum rounded on its own
  EXPECT_NEAR(settled[0][0], 0.426736, 1e-6);    // T(0.55)
  EXPECT_NEAR(settled[2][0], 0.377541, 1e-6);    // T(0.5)
  // setSampleRate judges the coefficients at exactly these values.
  EXPECT_EQ(settled[1][0], detectorFilter::kSettledS2);
  EXPECT_EQ(settled[2][0], detectorFilter::kSettledS3);
  EXPECT_NEAR(settled[3][0], 0.650068, 1e-6);    // T(0.75)
  for (const auto& s : settled) EXPECT_EQ(s[0], s[1]);
  for (int call = 0; call < 1000; ++call) tickPlugin(f, 0.0);
  EXPECT_EQ(f.controlState, settled);
}

TEST(DetectorFilter, SetSampleRateTouchesOnlyTheRateFields) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  detectorFilter f;
  f.setSampleRate(44100.0);
  for (int i = 0; i < 300; ++i) tickPlugin(f, noise(rng));
  const auto controls = f.controlState;
  const auto history = f.history;
  f.setSampleRate(96000.0);
  EXPECT_EQ(f.clampedRate, 96000.0);
  EXPECT_EQ(f.controlState, controls);
  EXPECT_EQ(f.history, history);

  // A new rate applies from the next call, on the kept history: the same as a filter that was
  // at 96 kHz with this state all along.
  detectorFilter g;
  g.setSampleRate(96000.0);
  g.controlState = controls;
  g.history = history;
  for (int i = 0; i < 100; ++i) {
    const double x = noise(rng);
    ASSERT_EQ(bits(tickPlugin(f, x)), bits(tickPlugin(g, x))) << "call " << i;
  }
}

TEST(DetectorFilter, SameRateBeforeEveryCallChangesNothing) {
  for (double rate : {48000.0, 176400.0}) {
    SCOPED_TRACE(rate);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    detectorFilter once, everyCall;
    once.setSampleRate(rate);
    everyCall.setSampleRate(rate);
    for (int i = 0; i < 8000; ++i) {
      const double x = noise(rng);
      everyCall.setSampleRate(rate);
      ASSERT_EQ(bits(tickPlugin(once, x)), bits(tickPlugin(everyCall, x))) << "call " << i;
    }
  }
}

TEST(DetectorFilter, ClearRestartsLikeAFreshInstance) {
  detectorFilter used;
  used.setSampleRate(48000.0);
  for (int i = 0; i < 2000; ++i) tickPlugin(used, std::sin(0.01 * i));
  used.clear();
  detectorFilter fresh;
  fresh.setSampleRate(48000.0);
  for (int i = 0; i < 2000; ++i) {
    const double x = i == 0 ? 1.0 : 0.0;
    ASSERT_EQ(bits(tickPlugin(used, x)), bits(tickPlugin(fresh, x))) << "call " << i;
  }
}

TEST(DetectorFilter, StaysStableOnLoudNoiseAtEveryRate) {
  // Poles close to z = 1 make the history large (up to ~2e13 at 192 kHz) while the output stays
  // at about 0.37 rms for uniform noise in -1..1.
  for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
    SCOPED_TRACE(rate);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    detectorFilter f;
    f.setSampleRate(rate);
    double sumSquares = 0.0;
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
      const double y = tickPlugin(f, noise(rng));
      ASSERT_TRUE(std::isfinite(y)) << "call " << i;
      sumSquares += y * y;
    }
    EXPECT_NEAR(std::sqrt(sumSquares / n), 0.37, 0.05);
  }
}

namespace {

// The one-sample step written out plainly: every exponential evaluated and every coefficient
// combined on every call. It works on the filter's public state, so the rate polynomials are
// the filter's own and only tick's caching differs.
double plainTick(detectorFilter& f, double x, double p1, double p2, double p3, double p4) {
  const double K = 0.004073836948085289;
  const double c = 0.007000000000000006;
  auto& st = f.controlState;
  const double s1 = (std::exp(p1) - 1.0) * K + 0.993 * st[0][1];
  const double s2 = p2 * c + 0.993 * st[1][1];
  const double s3 = (std::exp(p3) - 1.0) * K + 0.993 * st[2][1];
  const double s4 = (std::exp(1.0 - p4) - 1.0) * K + 0.993 * st[3][1];
  st[0] = {s1, s1};
  st[1] = {s2, s2};
  st[2] = {s3, s3};
  st[3] = {s4, s4};
  const auto& A = f.coefficients.feedback;
  const auto& B = f.coefficients.forward;
  double a[6], b[6];
  for (int i = 0; i < 6; ++i) {
    a[i] = A[0][i] + s3 * A[1][i] + s3 * s3 * A[2][i] + s2 * A[3][i] + s2 * s3 * A[4][i] +
           s2 * (s3 * s3) * A[5][i];
    b[i] = (1.0 - s4) * (B[0][i] + s3 * B[1][i] + s2 * B[2][i] + s2 * s3 * B[3][i]);
  }
  auto& w = f.history;
  w[0] = 2.0 * (x - 1e-15) - (a[1] * w[1] + a[2] * w[2] + a[3] * w[3] + a[4] * w[4] + a[5] * w[5]) / a[0];
  const double y =
      ((b[0] * w[0] + b[1] * w[1] + b[2] * w[2] + b[3] * w[3] + b[4] * w[4] + b[5] * w[5]) * s1 / a[0]) *
          f.outputScale +
      1e-15;
  for (int i = 5; i > 0; --i) w[i] = w[i - 1];
  return y;
}

}  // namespace

TEST(DetectorFilter, CachingGivesExactlyThePlainResult) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  detectorFilter cached, plain;

  double p[4] = {kP1, kP2, kP3, kP4};
  int call = 0;
  auto run = [&](int count, auto&& changeControls) {
    for (int i = 0; i < count && !HasFatalFailure(); ++i, ++call) {
      changeControls(i);
      const double x = noise(rng);
      const double yc = cached.tick(x, p[0], p[1], p[2], p[3]);
      const double yp = plainTick(plain, x, p[0], p[1], p[2], p[3]);
      ASSERT_EQ(bits(yc), bits(yp)) << "call " << call;
      ASSERT_EQ(cached.controlState, plain.controlState) << "call " << call;
      ASSERT_EQ(cached.history, plain.history) << "call " << call;
    }
  };
  auto setRate = [&](double rate) {
    cached.setSampleRate(rate);
    plain.setSampleRate(rate);
  };
  auto constant = [](int) {};

  setRate(48000.0);
  run(6000, constant);  // controls settle: both caches hit from here on
  run(20, [&](int) {    // every control new on every call
    for (double& v : p) v = unit(rng);
  });
  run(3000, [&](int i) {  // one control at a time, held for a while
    if (i % 37 == 0) p[(i / 37) % 4] = unit(rng);
  });
  run(6000, constant);  // settle on the new values
  setRate(44100.0);     // settled controls, new rate: the combination must follow the rate
  run(200, constant);
  run(200, [&](int) { setRate(44100.0); });
  run(200, [&](int i) {  // +0 and -0 give the same taper but different bits
    p[0] = (i % 2) ? 0.0 : -0.0;
    p[3] = (i % 3) ? 1.0 : 1.0 - 0x1p-53;
  });
  setRate(192000.0);
  p[0] = kP1;
  p[1] = kP2;
  p[2] = kP3;
  p[3] = kP4;
  run(6000, constant);
  cached.clear();
  plain.clear();
  run(100, constant);
}

namespace {

// Where the recursion's poles lie for feedback coefficients a_0..a_5, judged independently of the
// filter's own check. z = (1 + w) / (1 - w) takes the inside of the unit circle to Re(w) < 0, and
// a_0 + a_1 z^-1 + ... + a_5 z^-5 times (1 + w)^5 to H(w) = sum over i of a_i (1 - w)^i (1 + w)^(5-i).
// Its coefficients are summed exactly: each a_i times an integer of at most 10, and the a_i within
// 2^19 of each other at every rate, fit the 113 bits of __float128. Rounded once to double, they
// leave the roots of H well conditioned (they are the prototype's poles over the rate, far apart),
// which those of a(z), all crowding towards z = 1, are not.
bool polesInside(const std::array<double, detectorFilter::kTaps>& a, double rate) {
  constexpr int kN = detectorFilter::kTaps - 1;
  __float128 h[kN + 1] = {};
  for (int i = 0; i <= kN; ++i) {
    // (1 - w)^i (1 + w)^(5-i), by multiplying out one factor at a time
    int f[kN + 1] = {1};
    for (int k = 0; k < kN; ++k) {
      const int sign = k < i ? -1 : 1;
      for (int j = kN; j > 0; --j) f[j] += sign * f[j - 1];
    }
    for (int j = 0; j <= kN; ++j) h[j] += static_cast<__float128>(a[i]) * f[j];
  }
  if (h[0] == 0) return false;  // a(1) = 0: a pole exactly at z = 1

  // In v = rate * w the roots are about the same at every rate (from -1.2 to -1400).
  std::complex<double> c[kN + 1];
  __float128 power = 1;
  for (int j = 0; j <= kN; ++j, power *= rate) c[j] = static_cast<double>(h[j] / power);
  const auto value = [&](std::complex<double> v) {
    std::complex<double> p = c[kN], d = 0.0;
    for (int j = kN - 1; j >= 0; --j) {
      d = d * v + p;
      p = p * v + c[j];
    }
    return std::pair{p, d};
  };
  // Aberth's iteration from points spread around a circle of the roots' mean size.
  std::complex<double> v[kN];
  const double size = std::pow(std::abs(c[0] / c[kN]), 1.0 / kN);
  for (int k = 0; k < kN; ++k) v[k] = std::polar(size, 0.4 + 2.0 * std::numbers::pi * k / kN);
  bool converged = false;
  for (int iteration = 0; iteration < 500 && !converged; ++iteration) {
    converged = true;
    for (int k = 0; k < kN; ++k) {
      const auto [p, d] = value(v[k]);
      if (p == 0.0) continue;
      std::complex<double> repulsion = 0.0;
      for (int j = 0; j < kN; ++j)
        if (j != k) repulsion += 1.0 / (v[k] - v[j]);
      const std::complex<double> ratio = p / d;
      const std::complex<double> step = ratio / (1.0 - ratio * repulsion);
      v[k] -= step;
      if (std::abs(step) > 1e-14 * std::abs(v[k])) converged = false;
    }
  }
  EXPECT_TRUE(converged) << "at " << rate << " Hz";

  // |z|^2 = 1 + 4 Re(w) / |1 - w|^2: a radius below 1 is a root left of the imaginary axis.
  for (const std::complex<double>& root : v)
    if (!(root.real() < 0.0)) return false;
  return true;
}

}  // namespace

TEST(DetectorFilter, EveryRateRunsWithItsPolesInsideTheUnitCircle) {
  // Every rate the filter can take (higher ones are clamped to 192000), with the shape controls
  // settled where the plug-in's take them. At many rates above 115 kHz the rate polynomials,
  // rounded to doubles, put the slowest pole (0.37 Hz, within 1e-5 of z = 1) at or outside the
  // unit circle; such a rate must run as at the nearest rate whose own coefficients keep every
  // pole inside (the lower of two equally near), and every other rate as at itself.
  const detectorFilter settled = settledFilter(48000.0);
  const double s2 = settled.controlState[1][0];
  const double s3 = settled.controlState[2][0];
  constexpr int kTop = 192000;
  std::vector<char> ownInside(kTop + 1, 0);
  for (int r = 1; r <= kTop; ++r)
    ownInside[r] = polesInside(detectorFilter::feedbackAt(detectorFilter::ratePolynomialsAt(r), s2, s3), r);

  detectorFilter f = settled;
  for (int r = 1; r <= kTop && !HasFailure(); ++r) {
    int nearest = r;
    for (int k = 1; !ownInside[nearest] && k <= 16; ++k) {
      if (r - k >= 1 && ownInside[r - k]) nearest = r - k;
      else if (r + k <= kTop && ownInside[r + k]) nearest = r + k;
    }
    EXPECT_TRUE(ownInside[nearest]) << "no rate near " << r << " Hz keeps its poles inside";
    EXPECT_LE(std::abs(nearest - r), 6) << "at " << r << " Hz";

    // The rate fields tick combines from are those of the nearest rate, whose poles are inside.
    f.setSampleRate(r);
    EXPECT_EQ(f.clampedRate, r);
    EXPECT_EQ(f.evaluatedRate, nearest) << "at " << r << " Hz";
    EXPECT_EQ(f.outputScale, 0.1 * static_cast<double>(static_cast<float>(nearest) * static_cast<float>(nearest)));
    const detectorFilter::ratePolynomials expected = detectorFilter::ratePolynomialsAt(nearest);
    EXPECT_TRUE(f.coefficients.feedback == expected.feedback && f.coefficients.forward == expected.forward)
        << "at " << r << " Hz";
  }
}

TEST(DetectorFilter, UsualRatesKeepTheirCoefficientsBitForBit) {
  // Digests of the bits of outputScale and every rate polynomial, as they have always been at
  // these rates: the renders at them are compared exactly, so not one bit may move.
  struct Case {
    double rate;
    std::uint64_t digest;
  };
  const Case cases[] = {
      {44100.0, 0x00ba92c848673f69}, {48000.0, 0xaef895b6b7c72156}, {88200.0, 0x6ca69eb97c3fa662},
      {96000.0, 0x0c3283047585a107}, {192000.0, 0xa3b84c13f426312a},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    detectorFilter f;
    f.setSampleRate(c.rate);
    std::uint64_t digest = 1469598103934665603ull;  // FNV-1a, byte by byte from the lowest
    const auto mix = [&](double v) {
      const std::uint64_t b = bits(v);
      for (int k = 0; k < 8; ++k) digest = (digest ^ ((b >> (8 * k)) & 0xff)) * 1099511628211ull;
    };
    mix(f.outputScale);
    for (const auto& row : f.coefficients.feedback)
      for (double v : row) mix(v);
    for (const auto& row : f.coefficients.forward)
      for (double v : row) mix(v);
    EXPECT_EQ(digest, c.digest);
    EXPECT_EQ(f.evaluatedRate, c.rate);
  }
}
