/*
 * Tests for the compressor. They check the construction defaults, the gain computer's soft and
 * hard knee against hand-worked dB values, and the envelope timing against closed-form attack and
 * release curves. They also check which setters recompute and which skip unchanged input. The last
 * test runs a long randomized sequence against plainCompressor, a form that recomputes in every
 * setter, and requires the same bits. instantCompressor sets attack and release to 0 ms, so a
 * single sample sets the envelope and a level maps straight to a gain reduction. Several tests
 * rely on call order: setRatio alone leaves slope stale until computeGainReduction or setHardLimit
 * runs.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "dsp/compressor.h"

namespace {

// Equal to the last bit (so -0 differs from 0); any NaN matches any NaN, since the language leaves
// the sign and payload of a NaN result open.
bool sameBits(double a, double b)
{
    // bit_cast compares the raw 64-bit patterns; the isnan clause is needed because NaN never
    // compares equal to itself.
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (std::isnan(a) && std::isnan(b));
}

// Linear sample whose level is l dB.
double atLevel(double l) { return std::pow(10.0, l / 20.0); }

// A compressor whose envelope follows the rectified input at once, so a sample sets the level.
compressor instantCompressor(double thresholdDb, double kneeFraction, double ratio, std::int32_t hardLimit = 0)
{
    compressor c;
    // With 0 ms, the coefficient is pow(0.01, 1/0) = pow(0.01, inf) = 0, so envelope = (envelope -
    // r) * 0 + r = r on every sample; hold is 0 samples.
    c.setup(kPeakDetect, 0.0, 0.0, 0.0, 48000.0);
    c.setKneeFraction(kneeFraction);
    c.setThresholdDb(thresholdDb);
    c.setRatio(ratio);
    // Called after setRatio so that the slope it recomputes uses the new ratio.
    c.setHardLimit(hardLimit);
    return c;
}

TEST(Compressor, ConstructionDefaults)
{
    compressor c;
    EXPECT_EQ(c.sampleRate, 44100.0);
    // Defaults are 5 ms attack and 50 ms release at 44.1 kHz; slope 0.75 below is 1 - 1/4.
    EXPECT_EQ(c.attackCoef, std::pow(0.01, 1.0 / (5.0 * 44100.0 * 0.001)));
    EXPECT_EQ(c.releaseCoef, std::pow(0.01, 1.0 / (50.0 * 44100.0 * 0.001)));
    EXPECT_EQ(c.hardLimit, 0);
    EXPECT_EQ(c.ratio, 4.0);
    EXPECT_EQ(c.slope, 0.75);
    for (double v : {c.gainReductionDb, c.kneeFraction, c.thresholdDb, c.kneeWidthDb, c.kneeLowDb, c.kneeHighDb})
        EXPECT_EQ(v, 0.0);
}

TEST(Compressor, SilenceGivesNoGainReduction)
{
    compressor fresh;
    compressor reset;
    reset.setThresholdDb(-40.0);
    reset.process(0.8);
    // setup zeroes the envelope left by the 0.8 sample. Silence then keeps it at 0, because r = 0
    // is never above it and release moves it toward 0.
    reset.setup(kPeakDetect, 10.0, 100.0, 0.0, 48000.0);
    for (compressor* c : {&fresh, &reset}) {
        for (int i = 0; i < 100; ++i) {
            // The level of a zero envelope is -inf; with slope 0.75, (0 - -inf) * 0.75 = +inf,
            // which is not below 0, so the result is 0.
            EXPECT_EQ(c->computeGainReduction(0.0), 0.0);
            EXPECT_EQ(c->process(0.0), 0.0);
        }
        EXPECT_EQ(c->envelope, 0.0);
        EXPECT_EQ(compressor::levelDb(c->envelope), -std::numeric_limits<double>::infinity());
    }
    // Silence gives 0 also where the slope is negative (ratio below 1) or not a number.
    compressor c = instantCompressor(-20.0, 0.0, 0.5);
    // Slope is 1 - 1/0.5 = -1 here. The plain hard-knee formula would give (-20 - -inf) * -1 =
    // -inf, so the test requires silence to give 0 all the same.
    EXPECT_EQ(c.computeGainReduction(0.0), 0.0);
    c.setRatio(1.0);  // slope 0: inf x 0 is NaN
    // computeGainReduction refreshes the slope to 0 before evaluating.
    EXPECT_EQ(c.computeGainReduction(0.0), 0.0);
}

// Threshold -30 dB, knee fraction 0.2: knee 6 dB wide, from -33 to -27 dB.
struct LevelCase {
    double ratio, levelDb, grDb;
};
const LevelCase kWorkedExample[] = {
    {2.0, -40.0, 0.0}, {2.0, -33.0, 0.0}, {2.0, -31.5, -0.09375}, {2.0, -30.0, -0.375},
    {2.0, -27.0, -1.5}, {2.0, -20.0, -5.0}, {4.0, -20.0, -7.5},   {4.0, -30.0, -0.5625},
};

TEST(Compressor, WorkedExampleSoftKnee)
{
    compressor c = instantCompressor(-30.0, 0.2, 2.0);
    // Width = -threshold * fraction = 30 * 0.2; the edges lie half a width on each side of -30.
    EXPECT_EQ(c.kneeWidthDb, 6.0);
    EXPECT_EQ(c.kneeLowDb, -33.0);
    EXPECT_EQ(c.kneeHighDb, -27.0);
    EXPECT_EQ(c.slope, 0.5);
    for (const auto& k : kWorkedExample) {
        c.setRatio(k.ratio);
        // The tolerance absorbs the pow-then-log round trip through atLevel.
        EXPECT_NEAR(c.computeGainReduction(atLevel(k.levelDb)), k.grDb, 1e-9) << k.ratio << ", " << k.levelDb;
        // The stored reduction is the gain computer applied to the envelope's level, so
        // computeGainReduction is the follower step followed by gainComputer.
        EXPECT_EQ(c.gainReductionDb, c.gainComputer(c.slope, compressor::levelDb(c.envelope)));
        // With exact levels the curve meets the hard knee at both edges.
        EXPECT_EQ(c.gainComputer(c.slope, k.levelDb), k.grDb) << k.ratio << ", " << k.levelDb;
    }
}

TEST(Compressor, HardKneeWhereTheWidthIsNotPositive)
{
    // Width is -threshold * fraction, so a threshold of 0 or above, or a fraction of 0, gives a
    // width of 0 or less, and only the hard-knee branch applies.
    struct {
        double thresholdDb, kneeFraction, levelDb, grDb;
    } const cases[] = {
        {0.0, 0.2, 0.0, 0.0},      {0.0, 0.2, 1.0, -0.75},  {0.0, 0.2, -1.0, 0.0},
        {6.0, 0.2, 7.0, -0.75},    {6.0, 0.2, 5.0, 0.0},    // width -1.2: no knee
        {-30.0, 0.0, -29.0, -0.75}, {-30.0, 0.0, -31.0, 0.0},
    };
    for (const auto& k : cases) {
        compressor c = instantCompressor(k.thresholdDb, k.kneeFraction, 4.0);
        EXPECT_LE(c.kneeWidthDb, 0.0);
        // gainComputer takes the slope as an argument; 0.75 matches ratio 4.
        EXPECT_EQ(c.gainComputer(0.75, k.levelDb), k.grDb) << k.thresholdDb << ", " << k.levelDb;
        EXPECT_NEAR(c.computeGainReduction(atLevel(k.levelDb)), k.grDb, 1e-9);
    }
}

TEST(Compressor, HardLimitTakesEveryDbAboveTheThreshold)
{
    compressor c = instantCompressor(-20.0, 0.2, 4.0, 1);
    EXPECT_EQ(c.slope, 1.0);
    // The knee is 4 dB wide (-22 to -18), so -14 dB is on the hard line: (-20 + 14) * 1 = -6.
    EXPECT_NEAR(c.computeGainReduction(atLevel(-14.0)), -6.0, 1e-9);  // knee ends at -18 dB
    // process multiplies the input by exp(gr * 0.1151292546497), which is 10^(gr / 20).
    EXPECT_NEAR(c.process(atLevel(-14.0)), atLevel(-14.0) * std::exp(-6.0 * 0.1151292546497), 1e-15);
    // With slope 1, a -14 dB input comes out at exactly the -20 dB threshold.
    EXPECT_NEAR(c.process(atLevel(-14.0)), atLevel(-20.0), 1e-12);
}

TEST(Compressor, SameLevelInsideTheKneeGivesTheSameReduction)
{
    compressor c = instantCompressor(-30.0, 0.2, 3.0);
    const double x = atLevel(-29.0);
    const double first = c.computeGainReduction(x);
    EXPECT_LT(first, 0.0);
    EXPECT_EQ(c.computeGainReduction(x), first);
    // A repeated level leaves the instant envelope where it was, and the sign is dropped by
    // rectification.
    EXPECT_EQ(c.computeGainReduction(-x), first);
}

TEST(Compressor, SetRatioAloneReachesComputeGainReductionButNotProcess)
{
    compressor c = instantCompressor(-30.0, 0.0, 2.0);
    const double x = atLevel(-20.0);
    // Only ratio changes; slope stays 0.5 from setup.
    c.setRatio(4.0);
    EXPECT_EQ(c.slope, 0.5);
    // process does not refresh the slope: 10 dB over the threshold * 0.5 gives -5 dB.
    EXPECT_NEAR(c.process(x), x * std::exp(-5.0 * 0.1151292546497), 1e-15);  // still slope 0.5
    // Here the slope becomes 1 - 1/4, and 10 * 0.75 gives -7.5 dB.
    EXPECT_NEAR(c.computeGainReduction(x), -7.5, 1e-9);                     // slope refreshed
    EXPECT_EQ(c.slope, 0.75);
    EXPECT_NEAR(c.process(x), x * std::exp(-7.5 * 0.1151292546497), 1e-15);

    c.setRatio(2.0);
    c.setHardLimit(0);  // refreshes the slope as well
    EXPECT_EQ(c.slope, 0.5);
    EXPECT_NEAR(c.process(x), x * std::exp(-5.0 * 0.1151292546497), 1e-15);
    // process also stores the reduction it applied.
    EXPECT_NEAR(c.gainReductionDb, -5.0, 1e-9);
}

TEST(Compressor, ProcessOverridesTheFollowersProcess)
{
    compressor c = instantCompressor(-30.0, 0.0, 2.0);
    envFollower& f = c;
    const double x = -atLevel(-20.0);
    // The call through the base reference must reach compressor::process, so the result carries
    // the gain reduction.
    EXPECT_NEAR(f.process(x), x * std::exp(-5.0 * 0.1151292546497), 1e-15);
    // The envelope holds the rectified magnitude.
    EXPECT_EQ(c.envelope, -x);
}

TEST(Compressor, KneeFollowsThresholdAndFraction)
{
    compressor c;
    c.setThresholdDb(-60.0);  // fraction still 0
    EXPECT_EQ(c.kneeWidthDb, 0.0);
    c.setKneeFraction(0.2);
    EXPECT_EQ(c.kneeWidthDb, 12.0);
    EXPECT_EQ(c.kneeLowDb, -66.0);
    EXPECT_EQ(c.kneeHighDb, -54.0);
    c.setThresholdDb(-11.875);
    // Width = 11.875 * 0.2 = 2.375; low = -11.875 - 1.1875.
    EXPECT_EQ(c.kneeWidthDb, 2.375);
    EXPECT_EQ(c.kneeLowDb, -13.0625);
    EXPECT_EQ(c.kneeHighDb, -10.6875);

    // Unchanged values skip the work: knee fields written directly stay.
    c.kneeLowDb = 1.0;
    c.setThresholdDb(-11.875);
    c.setKneeFraction(0.2);
    EXPECT_EQ(c.kneeLowDb, 1.0);
    c.setKneeFraction(0.1);
    // The new fraction forces a recomputation: width 1.1875, half of it below the threshold.
    EXPECT_EQ(c.kneeLowDb, -11.875 - 1.1875 * 0.5);
}

TEST(Compressor, SetupKeepsTheGainComputerFields)
{
    compressor c = instantCompressor(-30.0, 0.2, 2.0, 1);
    c.computeGainReduction(0.5);
    const double gr = c.gainReductionDb;
    // setup resets the follower (envelope, coefficients, rate) but none of the gain-computer
    // fields.
    c.setup(kPeakDetect, 10.0, 100.0, 0.0, 96000.0);
    EXPECT_EQ(c.thresholdDb, -30.0);
    EXPECT_EQ(c.kneeFraction, 0.2);
    EXPECT_EQ(c.kneeWidthDb, 6.0);
    EXPECT_EQ(c.ratio, 2.0);
    EXPECT_EQ(c.slope, 1.0);
    EXPECT_EQ(c.hardLimit, 1);
    EXPECT_EQ(c.gainReductionDb, gr);
    EXPECT_EQ(c.envelope, 0.0);
}

// A burst of 0 dB into threshold -20 dB, ratio 4 (hard knee), attack 10 ms and release 100 ms at
// 48 kHz. The gain reduction at chosen milliseconds follows from the time constants.
TEST(Compressor, BurstFollowsTheTimeConstants)
{
    compressor c;
    c.setup(kPeakDetect, 10.0, 100.0, 0.0, 48000.0);
    c.setThresholdDb(-20.0);
    c.setRatio(4.0);
    // 4800 samples of full-scale input, then zeros.
    const int burst = 48000 / 10;  // 100 ms
    auto expectedGr = [](double envelope) {
        const double l = 20.0 * std::log10(envelope);
        return std::min(0.0, (-20.0 - l) * 0.75);
    };
    struct {
        int ms;
        bool on;
    } const checks[] = {{1, true}, {5, true}, {10, true}, {20, true}, {100, true},
                        {110, false}, {150, false}, {200, false}, {300, false}};
    int sample = 0;
    for (const auto& k : checks) {
        // 48 samples per millisecond at 48 kHz.
        const int until = k.ms * 48;
        double gr = 0.0;
        // sample is not reset between checks, so the checks read one continuous stream.
        for (; sample < until; ++sample) gr = c.computeGainReduction(sample < burst ? 1.0 : 0.0);
        double e;
        if (k.on) {
            // Attack from 0 toward 1: after n samples, 1 - 0.01^(n / 480). At 10 ms, n = 480 gives
            // 0.99.
            e = 1.0 - std::pow(0.01, until / 480.0);
        } else {
            const double top = 1.0 - std::pow(0.01, burst / 480.0);
            // Release from the level reached at the burst's end decays by 0.01 every 4800 samples.
            e = top * std::pow(0.01, (until - burst) / 4800.0);
        }
        EXPECT_NEAR(gr, expectedGr(e), 1e-9) << k.ms << " ms";
    }
    // 10 ms in: 99 % of the step, -0.0873 dB, so 14.93 dB of reduction; 200 ms in: released to
    // 1 % of 0 dB, -40 dB, below the threshold.
    EXPECT_LT(expectedGr(0.99), -14.93);
    EXPECT_EQ(expectedGr(0.01), 0.0);
}

// The compressor written out as plainly as possible: every setter recomputes.
struct plainCompressor {
    double attackCoef, releaseCoef, envelope, sampleRate;
    int holdCounter, holdSamples;
    double gainReductionDb, kneeFraction, ratio, thresholdDb, kneeWidthDb, kneeLowDb, kneeHighDb, slope;
    int hardLimit;

    // After t * fs / 1000 samples, 1% of a step remains; for example, 10 ms at 48 kHz gives
    // 0.01^(1/480).
    static double coef(double t, double fs) { return std::pow(0.01, 1.0 / (t * fs * 0.001)); }
    void setup(double a, double r, double h, double fs)
    {
        sampleRate = fs;
        attackCoef = coef(a, fs);
        releaseCoef = coef(r, fs);
        envelope = 0.0;
        holdCounter = 0;
        holdSamples = static_cast<int>(h / 1000.0 * fs);
    }
    double computeGainReduction(double x)
    {
        // Slope is refreshed here and in setHardLimit only; setRatio leaves it alone.
        slope = hardLimit != 0 ? 1.0 : 1.0 - 1.0 / ratio;
        const double r = std::fabs(x);
        // A rising input attacks and restarts the hold; otherwise the hold counts down before
        // release begins.
        if (r > envelope) {
            holdCounter = 0;
            envelope = (envelope - r) * attackCoef + r;
        } else if (holdCounter < holdSamples) {
            ++holdCounter;
        } else {
            envelope = (envelope - r) * releaseCoef + r;
        }
        // 8.685889638065037 is 20 / ln 10, so this is 20 log10 |envelope|; the compressor has to
        // use the same expression for the bits to match.
        const double l = std::log(std::fabs(envelope)) * 8.685889638065037;
        double gr;
        if (kneeWidthDb > 0 && kneeLowDb < l && l < kneeHighDb) {
            // At l = kneeHighDb this gives -width / 2 * slope, the same as the hard line at that
            // edge, so the curve is continuous there.
            gr = (kneeLowDb - l) * ((l - kneeLowDb) / kneeWidthDb * 0.5 * slope);
        } else {
            const double g = (thresholdDb - l) * slope;
            gr = g < 0 ? g : 0.0;
        }
        gainReductionDb = gr;
        return gr;
    }
    void knee()
    {
        // A negative threshold gives a positive width.
        kneeWidthDb = -thresholdDb * kneeFraction;
        kneeLowDb = thresholdDb - kneeWidthDb * 0.5;
        kneeHighDb = thresholdDb + kneeWidthDb * 0.5;
    }
    void setAttackMs(double t) { attackCoef = coef(t, sampleRate); }
    void setReleaseMs(double t) { releaseCoef = coef(t, sampleRate); }
    void setHoldMs(double h) { holdSamples = static_cast<int>(h / 1000.0 * sampleRate); }
    void setRatio(double r) { if (r != ratio) ratio = r; }
    void setThresholdDb(double t) { if (t != thresholdDb) { thresholdDb = t; knee(); } }
    void setKneeFraction(double f) { if (f != kneeFraction) { kneeFraction = f; knee(); } }
    void setHardLimit(int f) { hardLimit = f; slope = f != 0 ? 1.0 : 1.0 - 1.0 / ratio; }
};

// The plug-in's use: a reset writes the fields after setup, then every sample computes the gain
// reduction and passes the current settings through the seven setters. The settings change now
// and then, as knob moves do; the results must be those of the plain form, bit for bit.
TEST(Compressor, PlugInSequenceMatchesThePlainFormBitForBit)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    for (double fs : {44100.0, 48000.0, 96000.0}) {
        compressor c;
        // Value-initialised, so every field starts at 0.
        plainCompressor p{};
        c.setup(kPeakDetect, 10.0, 100.0, 0.0, fs);
        p.setup(10.0, 100.0, 0.0, fs);
        c.hardLimit = p.hardLimit = 0;
        // These direct writes stand in for a plug-in reset. Fraction 10 differs from the 0.2
        // passed later, so the first setKneeFraction recomputes the knee, and slope 0.9 is
        // replaced on the first computeGainReduction.
        c.kneeFraction = p.kneeFraction = 10.0;
        c.ratio = p.ratio = 10.0;
        c.kneeWidthDb = p.kneeWidthDb = 0.0;
        c.gainReductionDb = p.gainReductionDb = 0.0;
        c.thresholdDb = p.thresholdDb = 0.0;
        c.kneeLowDb = p.kneeLowDb = 0.0;
        c.kneeHighDb = p.kneeHighDb = 0.0;
        c.slope = p.slope = 0.9;

        double attack = 500.0, divisor = 10.0, release = 400.0, ratio = 4.0, threshold = -11.875;
        for (int i = 0; i < 200000; ++i) {
            // New threshold every 512 samples, in tenths of a dB between -60 and 0.
            if (i % 512 == 0) threshold = -std::floor(std::fabs(noise(rng)) * 600.0) / 10.0;
            if (i % 9973 == 0) attack = 20.0 + std::floor(std::fabs(noise(rng)) * 780.0);
            if (i % 7919 == 0) release = 50.0 + std::floor(std::fabs(noise(rng)) * 1050.0);
            // Switching the divisor yields both short and long attack times.
            if (i % 15013 == 0) divisor = divisor == 10.0 ? 100.0 : 10.0;
            if (i % 20011 == 0) ratio = 4.0 + std::floor(std::fabs(noise(rng)) * 16.0);
            // The level alternates every 3000 samples between loud and quiet, so both attack and
            // release are exercised.
            const double level = (i / 3000) % 2 ? 0.9 : 0.02;
            const double x = noise(rng) * level;
            // Each sample is computed before the setters run, the same order the plug-in uses.
            const double expected = p.computeGainReduction(x);
            ASSERT_TRUE(sameBits(c.computeGainReduction(x), expected)) << fs << " Hz, sample " << i;
            c.setAttackMs(attack / divisor);
            c.setReleaseMs(release);
            c.setHoldMs(0.0);
            c.setRatio(ratio);
            c.setThresholdDb(threshold);
            c.setKneeFraction(0.2);
            c.setHardLimit(0);
            p.setAttackMs(attack / divisor);
            p.setReleaseMs(release);
            p.setHoldMs(0.0);
            p.setRatio(ratio);
            p.setThresholdDb(threshold);
            p.setKneeFraction(0.2);
            p.setHardLimit(0);
            // The derived fields must also match after the setters, including the ones the
            // compressor's setters may skip.
            ASSERT_TRUE(sameBits(c.attackCoef, p.attackCoef) && sameBits(c.releaseCoef, p.releaseCoef)
                        && sameBits(c.slope, p.slope) && sameBits(c.kneeLowDb, p.kneeLowDb)
                        && sameBits(c.kneeHighDb, p.kneeHighDb) && c.holdSamples == p.holdSamples)
                << fs << " Hz, sample " << i;
        }
    }
}

}  // namespace
