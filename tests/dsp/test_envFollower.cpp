#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "dsp/envFollower.h"

namespace {

// Equal to the last bit (so -0 differs from 0); any NaN matches any NaN, since the language leaves
// the sign and payload of a NaN result open.
bool sameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (std::isnan(a) && std::isnan(b));
}

// The coefficient written out plainly, as a reference for the cached setters.
double plainCoef(double ms, double fs) { return std::pow(0.01, 1.0 / (ms * fs * 0.001)); }

envFollower makeFollower(double attackMs, double releaseMs, double holdMs, double fs)
{
    envFollower f;
    f.setup(kPeakDetect, attackMs, releaseMs, holdMs, fs);
    return f;
}

TEST(EnvFollower, ConstructionIsSetupWithFiveAndFiftyMsAt44100)
{
    envFollower f;
    EXPECT_EQ(f.detectMode, kPeakDetect);
    EXPECT_EQ(f.sampleRate, 44100.0);
    EXPECT_EQ(f.attackCoef, plainCoef(5.0, 44100.0));
    EXPECT_EQ(f.releaseCoef, plainCoef(50.0, 44100.0));
    EXPECT_EQ(f.envelope, 0.0);
    EXPECT_EQ(f.holdCounter, 0);
    EXPECT_EQ(f.holdSamples, 0);
}

// After a step the envelope has covered 1 - 0.01^(n / N) of it, N = time x rate / 1000 samples.
struct StepCase {
    double timeMs, fs;
    int samples;
};

TEST(EnvFollower, AttackCoversTheStepAtTheTimeConstant)
{
    const StepCase cases[] = {
        {10.0, 44100.0, 441},  {10.0, 44100.0, 220},  {10.0, 48000.0, 240},
        {10.0, 48000.0, 480},  {10.0, 48000.0, 960},  {50.0, 96000.0, 4800},
        {0.2, 192000.0, 38},
    };
    for (const auto& c : cases) {
        envFollower f = makeFollower(c.timeMs, 1000.0, 0.0, c.fs);
        for (int i = 0; i < c.samples; ++i) f.process(1.0);
        const double expected = 1.0 - std::pow(0.01, c.samples / (c.timeMs * c.fs / 1000.0));
        EXPECT_NEAR(f.envelope, expected, 1e-12) << c.timeMs << " ms at " << c.fs << ", " << c.samples;
    }
    envFollower f = makeFollower(10.0, 1000.0, 0.0, 44100.0);
    for (int i = 0; i < 441; ++i) f.process(1.0);
    EXPECT_NEAR(f.envelope, 0.99, 1e-12);
}

TEST(EnvFollower, ReleaseFallsToOnePercentAtTheTimeConstant)
{
    const StepCase cases[] = {{100.0, 48000.0, 4800}, {100.0, 48000.0, 2400}, {400.0, 44100.0, 17640}};
    for (const auto& c : cases) {
        envFollower f = makeFollower(0.0, c.timeMs, 0.0, c.fs);
        f.process(1.0);  // attack 0: the envelope takes the sample at once
        ASSERT_EQ(f.envelope, 1.0);
        for (int i = 0; i < c.samples; ++i) f.process(0.0);
        const double expected = std::pow(0.01, c.samples / (c.timeMs * c.fs / 1000.0));
        EXPECT_NEAR(f.envelope, expected, 1e-12) << c.timeMs << " ms, " << c.samples;
    }
}

TEST(EnvFollower, ZeroTimesFollowTheRectifiedInputAtOnce)
{
    envFollower f = makeFollower(0.0, 0.0, 0.0, 48000.0);
    EXPECT_EQ(f.attackCoef, 0.0);
    EXPECT_EQ(f.releaseCoef, 0.0);
    for (double x : {0.25, -0.75, 0.5, 0.0, -1e-300, 3.0})
        EXPECT_EQ(f.process(x), std::fabs(x));
}

TEST(EnvFollower, NegativeSamplesMoveTheEnvelopeAsTheirMagnitudes)
{
    envFollower pos = makeFollower(3.0, 30.0, 0.0, 44100.0);
    envFollower neg = pos;
    for (int i = 0; i < 2000; ++i) {
        const double x = (i / 300) % 2 ? 0.5 : 0.05 * (i % 7);
        EXPECT_TRUE(sameBits(pos.process(x), neg.process(-x))) << i;
    }
}

TEST(EnvFollower, HoldFreezesForHoldSamplesThenReleases)
{
    // 1 ms hold at 3000 Hz: 3 samples.
    envFollower f = makeFollower(0.0, 1.0, 1.0, 3000.0);
    ASSERT_EQ(f.holdSamples, 3);
    f.process(1.0);
    const double held[] = {0.2, 0.2, 0.2};
    for (double x : held) EXPECT_EQ(f.process(x), 1.0);
    EXPECT_EQ(f.holdCounter, 3);
    const double released = f.process(0.2);  // the fourth sample after the rise releases
    EXPECT_LT(released, 1.0);
    EXPECT_EQ(released, (1.0 - 0.2) * f.releaseCoef + 0.2);
    EXPECT_LT(f.process(0.2), released);  // and so does every further one

    // A new rise restarts the count.
    f.process(0.9);
    EXPECT_EQ(f.holdCounter, 0);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(f.process(0.0), 0.9);
        EXPECT_EQ(f.holdCounter, i);
    }
    EXPECT_LT(f.process(0.0), 0.9);
}

TEST(EnvFollower, SampleEqualToTheEnvelopeIsNoRise)
{
    envFollower f = makeFollower(0.0, 1.0, 1.0, 3000.0);
    f.process(0.5);
    f.process(0.1);
    ASSERT_EQ(f.holdCounter, 1);
    EXPECT_EQ(f.process(0.5), 0.5);  // equal: the hold counter advances instead of restarting
    EXPECT_EQ(f.holdCounter, 2);
    f.process(0.5);
    EXPECT_EQ(f.holdCounter, 3);
    EXPECT_EQ(f.process(-0.5), 0.5);  // hold over: releases towards itself, unchanged
    EXPECT_EQ(f.holdCounter, 3);
}

TEST(EnvFollower, SetupRecomputesForTheNewRateAndClears)
{
    envFollower f = makeFollower(10.0, 100.0, 2.0, 44100.0);
    EXPECT_EQ(f.holdSamples, 88);  // 88.2 truncated
    f.process(1.0);
    f.process(0.0);
    f.setup(kPeakDetect, 10.0, 100.0, 2.0, 96000.0);
    EXPECT_EQ(f.sampleRate, 96000.0);
    EXPECT_EQ(f.attackCoef, plainCoef(10.0, 96000.0));
    EXPECT_EQ(f.releaseCoef, plainCoef(100.0, 96000.0));
    EXPECT_EQ(f.holdSamples, 192);
    EXPECT_EQ(f.envelope, 0.0);
    EXPECT_EQ(f.holdCounter, 0);
}

TEST(EnvFollower, TimeSettersLeaveTheEnvelopeAndHoldCounter)
{
    envFollower f = makeFollower(0.0, 50.0, 1.0, 3000.0);
    f.process(0.7);
    f.process(0.1);
    f.setAttackMs(3.0);
    f.setReleaseMs(7.0);
    f.setHoldMs(0.0);
    EXPECT_EQ(f.envelope, 0.7);
    EXPECT_EQ(f.holdCounter, 1);
    EXPECT_EQ(f.attackCoef, plainCoef(3.0, 3000.0));
    EXPECT_EQ(f.releaseCoef, plainCoef(7.0, 3000.0));
    EXPECT_EQ(f.holdSamples, 0);
}

// The setters keep the coefficient of the last time; every call must still give exactly the
// plain formula, whatever happened in between.
TEST(EnvFollower, TimeSettersGiveThePlainCoefficientOnEveryCall)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double times[] = {50.0, 50.0, 5.0, 50.0, 0.0, 0.0, -0.0, -0.0, 0.0, 1e-300,
                            inf,  inf,  nan, nan,  50.0, 4.9999999999999991, 5.0, 5.0};
    envFollower f = makeFollower(5.0, 50.0, 0.0, 48000.0);
    for (double t : times) {
        f.setAttackMs(t);
        f.setReleaseMs(t);
        EXPECT_TRUE(sameBits(f.attackCoef, plainCoef(t, 48000.0))) << t;
        EXPECT_TRUE(sameBits(f.releaseCoef, plainCoef(t, 48000.0))) << t;
    }
    EXPECT_EQ(plainCoef(-0.0, 48000.0), inf);  // -0 is kept apart from 0 (coefficient 0)
}

TEST(EnvFollower, TimeSettersOverrideDirectWritesWithTheSameTime)
{
    envFollower f = makeFollower(10.0, 100.0, 0.0, 48000.0);
    f.setAttackMs(10.0);
    f.setReleaseMs(100.0);
    f.attackCoef = 0.5;
    f.releaseCoef = 0.25;
    f.setAttackMs(10.0);
    f.setReleaseMs(100.0);
    EXPECT_EQ(f.attackCoef, plainCoef(10.0, 48000.0));
    EXPECT_EQ(f.releaseCoef, plainCoef(100.0, 48000.0));

    // A rate written directly counts as a change too.
    f.sampleRate = 44100.0;
    f.setAttackMs(10.0);
    f.setReleaseMs(100.0);
    f.setHoldMs(10.0);
    EXPECT_EQ(f.attackCoef, plainCoef(10.0, 44100.0));
    EXPECT_EQ(f.releaseCoef, plainCoef(100.0, 44100.0));
    EXPECT_EQ(f.holdSamples, 441);

    // setup computes for its own rate even right after a setter cached another.
    f.setup(kPeakDetect, 10.0, 100.0, 0.0, 48000.0);
    EXPECT_EQ(f.attackCoef, plainCoef(10.0, 48000.0));
    EXPECT_EQ(f.releaseCoef, plainCoef(100.0, 48000.0));
}

TEST(EnvFollower, HoldLengthTruncatesTowardZero)
{
    struct {
        double ms, fs;
        std::int32_t samples;
    } const cases[] = {{0.0, 44100.0, 0}, {1.0, 44100.0, 44}, {2.5, 48000.0, 120},
                       {0.0229, 44100.0, 1}, {0.0226, 44100.0, 0}, {1000.0, 192000.0, 192000}};
    envFollower f;
    for (const auto& c : cases) {
        f.setup(kPeakDetect, 5.0, 50.0, c.ms, c.fs);
        EXPECT_EQ(f.holdSamples, c.samples) << c.ms << " ms at " << c.fs;
        f.setHoldMs(c.ms);
        EXPECT_EQ(f.holdSamples, c.samples) << c.ms << " ms at " << c.fs;
    }
}

}  // namespace
