#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "dsp/halfBandFir.h"

namespace {

// Equal to the last bit (so -0 differs from 0); any NaN matches any NaN, since the language leaves
// the sign and payload of a NaN result open.
bool sameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (std::isnan(a) && std::isnan(b));
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const auto& h = halfBandFir::coefficients;

// The filter written out plainly: a history that shifts by one place on every call.
struct shiftingFir {
    double guard = 1e-15;
    std::array<double, kFirTaps> history{};
    double process(double x)
    {
        const double g = -guard;
        guard = g;
        for (int k = kFirTaps - 1; k >= 1; --k) history[k] = history[k - 1];
        history[0] = x + g;
        double y = 0.0;
        for (int d = 64; d >= 1; --d) y += h[64 - d] * (history[64 - d] + history[64 + d]);
        y += 0.5 * history[64];
        return y - g;
    }
    void clear() { history.fill(0.0); }
};

TEST(HalfBandFir, TapsAreSymmetricHalfBand)
{
    EXPECT_EQ(h[64], 0.5);
    double sum = 0.0, odd = 0.0;
    for (int d = 1; d <= 64; ++d) {
        EXPECT_EQ(h[64 - d], h[64 + d]) << d;
        if (d % 2 == 0) {
            EXPECT_EQ(h[64 + d], 0.0) << d;
        } else {
            EXPECT_NE(h[64 + d], 0.0) << d;
            EXPECT_EQ(h[64 + d] > 0.0, d % 4 == 1) << d;  // signs alternate, positive at d = 1
            odd += h[64 + d];
        }
    }
    for (double t : h) sum += t;
    EXPECT_NEAR(sum, 0.999994, 1e-12);
    EXPECT_NEAR(odd, 0.249997, 1e-12);
    EXPECT_EQ(h[65], 0.317956);
    EXPECT_EQ(h[1], -0.000005);
}

TEST(HalfBandFir, FirstCallReturnsTheGuardForAnyFiniteInput)
{
    for (double x : {0.0, 1.0, -3.5, 1e-300, 1e300, -1e308}) {
        halfBandFir f;
        EXPECT_EQ(f.process(x), 1e-15) << x;
        EXPECT_EQ(f.denormalGuard, -1e-15);
    }
}

TEST(HalfBandFir, ImpulseResponseIsTheTaps)
{
    halfBandFir f;
    for (int k = 0; k < kFirTaps; ++k) EXPECT_NEAR(f.process(k == 0 ? 1.0 : 0.0), h[k], 2e-15) << k;
    halfBandFir g;
    for (int k = 0; k < 64; ++k) g.process(k == 0 ? 1.0 : 0.0);
    EXPECT_NEAR(g.process(0.0), 0.5, 2e-15);  // the 65th output
}

// With zero input the history holds only +-1e-15, so the output is the guard through the
// filter's Nyquist gain (6e-6), alternating in sign, never exactly zero.
TEST(HalfBandFir, SilenceAlternatesAtTheGuardsLevel)
{
    halfBandFir f;
    f.process(1.0);
    double previous = 0.0;
    for (int k = 1; k < 1000; ++k) {
        const double y = f.process(0.0);
        ASSERT_NE(y, 0.0) << k;
        if (k >= kFirTaps) {
            EXPECT_NEAR(std::fabs(y), (1.0 - 6e-6) * 1e-15, 1e-21) << k;
            EXPECT_LT(y * previous, 0.0) << k;
        }
        previous = y;
    }
}

TEST(HalfBandFir, ConstantOneSettlesAtTheDcGain)
{
    halfBandFir f;
    for (int k = 1; k <= 2000; ++k) {
        const double y = f.process(1.0);
        if (k >= kFirTaps) {
            ASSERT_NEAR(y, 0.999994, 2e-15) << k;
        }
    }
}

// A clear in the middle of a run: the next output is exactly -g of that call, and the guard
// carries on alternating from where it was.
TEST(HalfBandFir, ClearKeepsTheGuardsAlternation)
{
    for (int calls : {1, 2, 5, 64, 129, 130, 1000}) {
        halfBandFir f;
        for (int k = 0; k < calls; ++k) f.process(0.3 * k);
        const double guardBefore = f.denormalGuard;
        f.clear();
        EXPECT_EQ(f.denormalGuard, guardBefore);
        const double g = -guardBefore;  // the guard of the next call
        EXPECT_EQ(f.process(0.7), -g) << calls;
        EXPECT_EQ(f.denormalGuard, g);
    }
}

TEST(HalfBandFir, NonFiniteInputSpoilsExactly129Outputs)
{
    for (double bad : {kNaN, kInf, -kInf}) {
        for (int before : {0, 1, 64, 128, 300}) {
            halfBandFir f;
            for (int k = 0; k < before; ++k) f.process(std::sin(0.1 * k));
            for (int k = 0; k < kFirTaps; ++k)
                ASSERT_FALSE(std::isfinite(f.process(k == 0 ? bad : 0.25))) << bad << ", " << before << ", " << k;
            EXPECT_TRUE(std::isfinite(f.process(0.25))) << bad << ", " << before;
        }
    }
}

// Finite values whose pair sum overflows meet the zero taps too: the product is NaN, as in the
// shifting form, and not a skipped zero.
TEST(HalfBandFir, OverflowingPairOnAZeroTapReachesTheOutput)
{
    for (double big : {1.7e308, 0x1p1023, -DBL_MAX}) {
        halfBandFir f;
        f.process(big);
        for (int k = 0; k < 127; ++k) f.process(0.0);
        EXPECT_TRUE(std::isnan(f.process(big))) << big;  // the pair on the zero end taps
        EXPECT_TRUE(std::isfinite(f.process(0.0))) << big;
    }
}

// Against the shifting form, bit for bit: noise with loud and quiet stretches, huge values on
// both sides of the width at which a pair can overflow, non-finite values and clears, over many
// turns of the ring.
TEST(HalfBandFir, MatchesTheShiftingFormBitForBit)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    halfBandFir f;
    shiftingFir ref;
    for (int k = 0; k < 50000; ++k) {
        double x = noise(rng) * ((k / 700) % 3 == 0 ? 1e-3 : 1.0);
        if (k % 4000 == 17) x = kNaN;
        if (k % 5000 == 33) x = (k % 10000 == 33) ? kInf : -kInf;
        if (k % 3000 == 1000) x = 1.7e308;
        if (k % 3000 == 1001) x = -1.7e308;
        if (k % 9000 == 4321) x = 5e-324;
        if (k % 2000 >= 1500 && k % 2000 < 1540) x = (k % 3 ? 1.0 : -1.0) * 0x1.fffffffffffffp1022;  // widest not overflowing
        if (k % 7000 == 2500) x = 0x1p1023;
        if (k % 6007 == 6006) {
            f.clear();
            ref.clear();
        }
        const double a = f.process(x);
        const double b = ref.process(x);
        ASSERT_TRUE(sameBits(a, b)) << "call " << k << ": " << a << " vs " << b;
    }
}

TEST(HalfBandFir, CopiesRunOnIndependently)
{
    halfBandFir a;
    for (int k = 0; k < 200; ++k) a.process(std::cos(0.05 * k));
    halfBandFir b = a;
    shiftingFir ref;
    for (int k = 0; k < 200; ++k) ref.process(std::cos(0.05 * k));
    for (int k = 0; k < 300; ++k) {
        const double x = std::sin(0.3 * k);
        const double y = ref.process(x);
        ASSERT_TRUE(sameBits(a.process(x), y));
        ASSERT_TRUE(sameBits(b.process(x), y));
    }
}

}  // namespace
