#include <gtest/gtest.h>

#include <memory>

#include "dsp/delayLine.h"

namespace {

// Inputs that identify their call: call n stores n + 1.
double input(int n) { return n + 1.0; }

// A delayLine is 350 kB: keep it off the stack.
std::unique_ptr<delayLine> freshLine() { return std::make_unique<delayLine>(); }

TEST(DelayLine, Construction)
{
    auto d = freshLine();
    EXPECT_EQ(d->writeIndex, 0);
    EXPECT_EQ(d->output, 0.0);
    EXPECT_EQ(d->gain, 1.0f);
    for (double v : d->buffer) ASSERT_EQ(v, 0.0);
}

TEST(DelayLine, ConstantLengthIsAPureDelay)
{
    for (int length : {1, 2, 63, kOversamplingLatency, 1000, kDelayCapacity}) {
        auto d = freshLine();
        for (int n = 0; n < 3 * length + 5; ++n) {
            const double expected = n < length ? 0.0 : input(n - length);
            ASSERT_EQ(d->process(input(n), length), expected) << "length " << length << ", call " << n;
            ASSERT_EQ(d->output, expected);
            ASSERT_GE(d->writeIndex, 1);
            ASSERT_LE(d->writeIndex, length);
        }
    }
}

TEST(DelayLine, StoresTheSampleExactly)
{
    auto d = freshLine();
    d->process(0.1, 1);
    EXPECT_EQ(d->process(0.0, 1), 0.1);  // the double, not the float nearest 0.1
}

// A length at or below writeIndex wraps to slot 0 at once and returns what slot 0 holds.
TEST(DelayLine, ShorterLengthWrapsAtOnce)
{
    struct {
        int length, calls, shorter;
    } const cases[] = {{64, 10, 10}, {64, 10, 4}, {64, 63, 1}, {64, 64, 32}, {100, 50, 49}};
    for (const auto& c : cases) {
        auto d = freshLine();
        for (int n = 0; n < c.calls; ++n) d->process(input(n), c.length);
        ASSERT_LE(c.shorter, d->writeIndex);
        EXPECT_EQ(d->process(-1.0, c.shorter), input(0)) << c.length << ", " << c.calls;
        EXPECT_EQ(d->writeIndex, 1);
        // From there it delays by the new length, reading what the slots still hold.
        for (int k = 1; k < c.shorter; ++k) EXPECT_EQ(d->process(-1.0, c.shorter), input(k));
        EXPECT_EQ(d->process(-2.0, c.shorter), -1.0);
    }
}

// A longer length carries on past the old end, through slots that still hold zeros.
TEST(DelayLine, LongerLengthReadsOnThroughUnusedSlots)
{
    auto d = freshLine();
    for (int n = 0; n < 10; ++n) d->process(input(n), 4);  // writeIndex 2, slots hold 9, 10, 7, 8
    for (int k = 0; k < 2; ++k) EXPECT_EQ(d->process(0.0, 6), input(6 + k));
    EXPECT_EQ(d->process(0.0, 6), 0.0);
    EXPECT_EQ(d->process(0.0, 6), 0.0);
    EXPECT_EQ(d->process(0.0, 6), input(8));
}

// The owner's reset rewinds writeIndex and output but keeps the buffer, which then replays.
TEST(DelayLine, RewindReplaysTheBuffer)
{
    auto d = freshLine();
    for (int n = 0; n < 100; ++n) d->process(input(n), kOversamplingLatency);
    d->writeIndex = 0;
    d->output = 0.0;
    // Slot s holds the last input stored there: call 64 + s for s < 36, call s otherwise.
    for (int s = 0; s < kOversamplingLatency; ++s)
        EXPECT_EQ(d->process(0.0, kOversamplingLatency), input(s < 36 ? 64 + s : s)) << s;
    EXPECT_EQ(d->process(0.0, kOversamplingLatency), 0.0);
}

}  // namespace
