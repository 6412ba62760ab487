#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "dsp/vuBallistics.h"

namespace {

// Equal to the last bit (so -0 differs from 0); any NaN matches any NaN, since the language leaves
// the sign and payload of a NaN result open.
bool sameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (std::isnan(a) && std::isnan(b));
}

// One step written out plainly, the exponential evaluated every time.
double plainStep(double state, double target, double fs)
{
    const double c = std::exp(-4.60517018599 / (0.3 * fs));
    const double m = std::fabs(target);
    const double a = state < m ? m * 1.0125 : m * 0.9875;
    return (state - a) * c + a;
}

// Number of the first call (counted from 1) at which the needle reaches `level` from the side it
// starts on, or 0.
int firstArrival(vuBallistics& v, double target, double level, double fs, int maxCalls)
{
    const bool rising = v.state < level;
    for (int n = 1; n <= maxCalls; ++n) {
        const double s = v.process(target, fs);
        if (rising ? s >= level : s <= level) return n;
    }
    return 0;
}

TEST(VuBallistics, StartsAtFullScaleAndFallsToOnePercentIn300Ms)
{
    for (double fs : {44100.0, 48000.0, 88200.0, 96000.0, 192000.0}) {
        vuBallistics v;
        EXPECT_EQ(v.state, 1.0);
        const int calls = static_cast<int>(0.3 * fs);
        for (int n = 0; n < calls; ++n) v.process(0.0, fs);
        EXPECT_NEAR(v.state, 0.01, 1e-12) << fs;
    }
}

TEST(VuBallistics, ArrivesAtTheTargetOnCall12625)
{
    struct {
        double start, target;
    } const cases[] = {{0.0, 0.5}, {0.0, -0.5}, {1.0, 0.5}, {1.0, -0.5}};
    for (const auto& c : cases) {
        vuBallistics v;
        v.state = c.start;
        EXPECT_EQ(firstArrival(v, c.target, 0.5, 44100.0, 20000), 12625) << c.start << " to " << c.target;
        if (c.start == 0.0) {
            for (int n = 0; n < 100000; ++n) {
                const double s = v.process(c.target, 44100.0);
                ASSERT_GE(s, 0.4999986) << n;
                ASSERT_LE(s, 0.5000014) << n;
            }
        }
    }
    // 0.3 x ln 81 / ln 100 seconds.
    EXPECT_EQ(static_cast<int>(std::ceil(0.3 * std::log(81.0) / std::log(100.0) * 44100.0)), 12625);
}

TEST(VuBallistics, StateEqualToTheTargetTakesTheFallingAim)
{
    vuBallistics v;
    v.state = 0.5;
    const double c = std::exp(-4.60517018599 / (0.3 * 48000.0));
    EXPECT_EQ(v.process(0.5, 48000.0), (0.5 - 0.5 * 0.9875) * c + 0.5 * 0.9875);
    EXPECT_LT(v.state, 0.5);
}

TEST(VuBallistics, SignOfTheTargetIsIgnored)
{
    vuBallistics pos, neg;
    for (int n = 0; n < 5000; ++n) {
        const double t = 0.3 + 0.2 * std::sin(0.01 * n);
        ASSERT_TRUE(sameBits(pos.process(t, 44100.0), neg.process(-t, 44100.0))) << n;
    }
}

// The coefficient is kept for the last rate; each step must still be the plain one, bit for bit,
// when the rate changes, changes back, or is 0, -0, negative or not a number.
TEST(VuBallistics, EveryRateStepsAsThePlainForm)
{
    const double rates[] = {0.0,     44100.0, 44100.0, 48000.0, 44100.0, -0.0,    -0.0, 0.0,
                            96000.0, -48000.0, 1.0,    std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(), 192000.0, 192000.0};
    vuBallistics v;
    double ref = 1.0;
    int n = 0;
    for (double fs : rates) {
        for (int k = 0; k < 50; ++k, ++n) {
            const double t = 0.5 + 0.4 * std::sin(0.37 * n);
            ref = plainStep(ref, t, fs);
            ASSERT_TRUE(sameBits(v.process(t, fs), ref)) << fs << ", step " << n;
            if (!std::isfinite(ref)) {
                ref = 0.25;  // start over from a finite needle
                v.state = 0.25;
            }
        }
    }
}

}  // namespace
