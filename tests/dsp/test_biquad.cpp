#include "dsp/biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace {

struct coefficients {
  double a0, a1, a2, b1, b2;
};

void expectCoefficients(const biquad& f, const coefficients& c, double tolerance) {
  EXPECT_NEAR(f.a0, c.a0, tolerance);
  EXPECT_NEAR(f.a1, c.a1, tolerance);
  EXPECT_NEAR(f.a2, c.a2, tolerance);
  EXPECT_NEAR(f.b1, c.b1, tolerance);
  EXPECT_NEAR(f.b2, c.b2, tolerance);
}

void expectSameCoefficients(const biquad& f, const biquad& g) {
  EXPECT_EQ(f.a0, g.a0);
  EXPECT_EQ(f.a1, g.a1);
  EXPECT_EQ(f.a2, g.a2);
  EXPECT_EQ(f.b1, g.b1);
  EXPECT_EQ(f.b2, g.b2);
}

// Magnitude response in dB at a frequency normalised to the sample rate, from the coefficients.
double responseDb(const biquad& f, double frequency) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * frequency);
  const std::complex<double> z2 = z1 * z1;
  const std::complex<double> h = (f.a0 + f.a1 * z1 + f.a2 * z2) / (1.0 + f.b1 * z1 + f.b2 * z2);
  return 20.0 * std::log10(std::abs(h));
}

std::vector<float> noise(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> v(n);
  for (float& x : v) x = d(rng);
  return v;
}

}  // namespace

TEST(Biquad, DefaultSectionPassesItsInputRoundedToFloat) {
  biquad f;
  EXPECT_EQ(f.filterType, kLowPass);
  EXPECT_EQ(f.frequency, 0.5);
  EXPECT_EQ(f.q, 0.707);
  EXPECT_EQ(f.gainDb, 0.0);
  for (double x : {0.1, -0.3, 1.0 / 3.0, 1e-30, -12345.678, 0.0}) {
    SCOPED_TRACE(x);
    const double y = f.process(static_cast<float>(x));
    EXPECT_EQ(y, static_cast<double>(static_cast<float>(x)));
  }
  EXPECT_NE(static_cast<double>(f.process(0.1f)), 0.1);  // the float nearest 0.1, not the double
  EXPECT_EQ(f.z1, 0.0);
  EXPECT_EQ(f.z2, 0.0);
}

TEST(Biquad, CoefficientsAtAQuarterOfTheRateAndQHalf) {
  // frequency 0.25 gives K = tan(pi/4) = 1 up to the rounding of the tangent.
  struct Case {
    std::int32_t type;
    double gainDb;
    coefficients c;
  };
  const Case cases[] = {
      {kLowPass, 0.0, {0.25, 0.5, 0.25, 0.0, 0.0}},
      {kHighPass, 0.0, {0.25, -0.5, 0.25, 0.0, 0.0}},
      {kBandPass, 0.0, {0.5, 0.0, -0.5, 0.0, 0.0}},
      {kNotch, 0.0, {0.5, 0.0, 0.5, 0.0, 0.0}},
      {kPeak, 20.0, {5.5, 0.0, -4.5, 0.0, 0.0}},
      {kLowShelf, 20.0, {7.75, 4.5, -2.25, 0.0, 0.0}},
      {kHighShelf, 20.0, {7.75, -4.5, -2.25, 0.0, 0.0}},
      {kPeak, -20.0, {2.0 / 11, 0.0, 0.0, 0.0, -9.0 / 11}},
      {kLowShelf, -20.0, {4.0 / 31, 0.0, 0.0, 18.0 / 31, -9.0 / 31}},
      {kHighShelf, -20.0, {4.0 / 31, 0.0, 0.0, -18.0 / 31, -9.0 / 31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << ", " << c.gainDb << " dB");
    const biquad f(c.type, 0.25, 0.5, c.gainDb);
    expectCoefficients(f, c.c, 1e-14);
    EXPECT_EQ(f.z1, 0.0);
    EXPECT_EQ(f.z2, 0.0);
  }
}

TEST(Biquad, ResponseOfEachType) {
  // Away from K = 1, where K and K^2 can no longer stand in for each other.
  struct Case {
    std::int32_t type;
    double frequency, q, gainDb;
    double at, db, tolerance;
  };
  const double nyquist = 0.5 - 1e-9;
  const double qCorner = 20.0 * std::log10(0.707);  // low- and high-pass at the corner: |H| = q
  const Case cases[] = {
      {kLowPass, 0.1, 0.707, 0.0, 0.1, qCorner, 1e-9},
      {kLowPass, 0.1, 0.707, 0.0, 0.0, 0.0, 1e-9},
      {kHighPass, 0.02, 0.707, 0.0, 0.02, qCorner, 1e-9},
      {kHighPass, 0.02, 0.707, 0.0, nyquist, 0.0, 1e-9},
      {kBandPass, 0.1042, 0.0005, 0.0, 0.1042, 0.0, 1e-9},  // peak gain 1 at the centre
      {kBandPass, 0.3, 2.0, 0.0, 0.3, 0.0, 1e-9},
      {kPeak, 0.05, 0.207, 9.0, 0.05, 9.0, 1e-9},
      {kPeak, 0.05, 0.207, -9.0, 0.05, -9.0, 1e-9},
      {kPeak, 0.05, 0.207, 9.0, 0.0, 0.0, 1e-9},
      {kLowShelf, 0.01, 0.707, 6.0, 0.0, 6.0, 1e-9},
      {kLowShelf, 0.01, 0.707, 6.0, nyquist, 0.0, 1e-9},
      {kLowShelf, 0.01, 0.707, -6.0, 0.0, -6.0, 1e-9},
      {kHighShelf, 0.1, 0.707, 12.0, nyquist, 12.0, 1e-6},
      {kHighShelf, 0.1, 0.707, 12.0, 0.1, 13.1, 0.05},  // the q damping overshoots the corner
      {kHighShelf, 0.1, 0.707, 12.0, 0.0, 0.0, 1e-9},
      {kHighShelf, 10000.0 / 48000, 0.207, -12.0, nyquist, -12.0, 1e-6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << c.at);
    const biquad f(c.type, c.frequency, c.q, c.gainDb);
    EXPECT_NEAR(responseDb(f, c.at), c.db, c.tolerance);
  }
  const biquad notch(kNotch, 0.1, 0.707, 0.0);
  EXPECT_LT(responseDb(notch, 0.1), -200.0);
  EXPECT_NEAR(responseDb(notch, 0.0), 0.0, 1e-9);
}

TEST(Biquad, ZeroGainIsFlat) {
  for (std::int32_t type : {kPeak, kLowShelf, kHighShelf}) {
    for (double frequency : {0.001, 0.0457, 0.25, 0.4}) {
      for (double q : {0.207, 0.707, 3.0}) {
        SCOPED_TRACE(testing::Message() << "type " << type << " f " << frequency << " q " << q);
        const biquad f(type, frequency, q, 0.0);
        EXPECT_EQ(f.a1, f.b1);
        EXPECT_EQ(f.a2, f.b2);
        EXPECT_LE(std::fabs(f.a0 - 1.0), 0x1p-52);  // x * (1 / x): one unit in the last place
      }
    }
  }
}

TEST(Biquad, CutUndoesBoost) {
  const std::vector<float> in = noise(4000, 5);
  for (std::int32_t type : {kPeak, kLowShelf, kHighShelf}) {
    for (double gain : {3.0, 12.0, 24.0}) {
      SCOPED_TRACE(testing::Message() << "type " << type << ", " << gain << " dB");
      biquad boost(type, 0.03, 0.707, gain), cut(type, 0.03, 0.707, -gain);
      double worst = 0.0;
      for (float x : in) worst = std::fmax(worst, std::fabs(cut.process(boost.process(x)) - x));
      EXPECT_LT(worst, 1e-5);
    }
  }
}

TEST(Biquad, ReconfiguringKeepsTheState) {
  using change = std::function<void(biquad&)>;
  struct Case {
    const char* name;
    change apply;
    biquad expected;  // a fresh section designed with the same four values
  };
  const Case cases[] = {
      {"configure", [](biquad& f) { f.configure(kPeak, 0.1, 0.3, -4.0); }, biquad(kPeak, 0.1, 0.3, -4.0)},
      {"setFrequency", [](biquad& f) { f.setFrequency(0.2); }, biquad(kHighShelf, 0.2, 0.707, 6.0)},
      {"setQFactor", [](biquad& f) { f.setQFactor(2.0); }, biquad(kHighShelf, 0.05, 2.0, 6.0)},
      {"setGainDb", [](biquad& f) { f.setGainDb(-6.0); }, biquad(kHighShelf, 0.05, 0.707, -6.0)},
      {"setFilterType", [](biquad& f) { f.setFilterType(kLowPass); }, biquad(kLowPass, 0.05, 0.707, 6.0)},
  };
  const std::vector<float> in = noise(64, 9);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    biquad f(kHighShelf, 0.05, 0.707, 6.0);
    for (float x : in) f.process(x);
    const double z1 = f.z1, z2 = f.z2;
    ASSERT_NE(z1, 0.0);
    c.apply(f);
    EXPECT_EQ(f.z1, z1);
    EXPECT_EQ(f.z2, z2);
    expectSameCoefficients(f, c.expected);
    EXPECT_EQ(f.filterType, c.expected.filterType);
    EXPECT_EQ(f.frequency, c.expected.frequency);
    EXPECT_EQ(f.q, c.expected.q);
    EXPECT_EQ(f.gainDb, c.expected.gainDb);
    // The next step runs the new coefficients on the old state.
    EXPECT_EQ(f.process(0.5f), static_cast<float>(0.5 * f.a0 + z1));
  }
}

TEST(Biquad, UnknownTypeKeepsTheCoefficientsInForce) {
  for (std::int32_t type : {7, -1, 100}) {
    SCOPED_TRACE(type);
    biquad f(kPeak, 0.1, 0.5, 6.0);
    const biquad before = f;
    f.setFilterType(type);
    expectSameCoefficients(f, before);
    f.configure(type, 0.3, 2.0, -12.0);
    expectSameCoefficients(f, before);
    EXPECT_EQ(f.filterType, type);
    EXPECT_EQ(f.frequency, 0.3);
  }
}

namespace {

// The plug-in's wet path in miniature: shaped input, one section per channel, gain and mix, with
// every stage's value kept in a member and the two channels' steps side by side. That is the
// shape in which GCC's SLP vectorizer pairs the channels and loses the rounding.
struct stereoStage {
  biquad left{kBandPass, 5000.0 / 48000, 0.0005, 0.0};
  biquad right{kBandPass, 5000.0 / 48000, 0.0005, 0.0};
  double shapedL = 0.0, shapedR = 0.0, wetL = 0.0, wetR = 0.0, mixedL = 0.0, mixedR = 0.0;
  double gain = 1.0;
  double mix = 1.0;

  [[gnu::noinline]] void run(const double* inL, const double* inR, double* outL, double* outR, int n) {
    for (int i = 0; i < n; ++i) {
      const double xl = inL[i], xr = inR[i];
      shapedL = xl * 0.5 + xl * xl * 0.01;
      shapedR = xr * 0.5 + xr * xr * 0.01;
      wetL = left.process(static_cast<float>(shapedL)) * gain;
      wetR = right.process(static_cast<float>(shapedR)) * gain;
      mixedL = (1.0 - mix) * xl + mix * wetL;
      mixedR = (1.0 - mix) * xr + mix * wetR;
      outL[i] = mixedL;
      outR[i] = mixedR;
    }
  }
};

}  // namespace

// GCC 12 at -O2 with its SLP vectorizer drops the float rounding when two sections run side by
// side, and the outputs drift by about 1e-7. Whatever the compiler, every output is a float.
TEST(Biquad, OutputIsAlwaysAFloat) {
  const int n = 4096;
  std::vector<double> inL(n), inR(n), outL(n), outR(n);
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  for (int i = 0; i < n; ++i) {
    inL[i] = d(rng);
    inR[i] = d(rng);
  }
  stereoStage stage;  // gain 1 and mix 1: the outputs are the sections' own
  stage.run(inL.data(), inR.data(), outL.data(), outR.data(), n);
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(outL[i], static_cast<double>(static_cast<float>(outL[i]))) << "left, sample " << i;
    ASSERT_EQ(outR[i], static_cast<double>(static_cast<float>(outR[i]))) << "right, sample " << i;
  }

  // Three sections in series, as the detector equaliser runs them.
  biquad high(kHighPass, 20.0 / 48000, 0.707, 0.0), peak(kPeak, 0.02, 0.207, 6.0),
      shelf(kHighShelf, 10000.0 / 48000, 0.207, -6.0);
  for (int i = 0; i < n; ++i) {
    const double y = shelf.process(peak.process(high.process(static_cast<float>((inL[i] + inR[i]) * 0.5))));
    ASSERT_EQ(y, static_cast<double>(static_cast<float>(y))) << "chain, sample " << i;
  }
}
