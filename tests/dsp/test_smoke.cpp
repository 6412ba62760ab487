/*
 * Checks that a function marked QV_NONBLOCKING compiles, links and runs.
 */
#include <gtest/gtest.h>
#include "dsp/realtime.h"
static int twice(int x) QV_NONBLOCKING { return 2 * x; }
TEST(Build, Runs) { EXPECT_EQ(twice(2), 4); }
