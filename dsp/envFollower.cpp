/*
 * Starts as a peak follower: 5 ms attack, 50 ms release, no hold, 44.1 kHz.
 */
#include "dsp/envFollower.h"

envFollower::envFollower()
{
    envFollower::setup(kPeakDetect, 5.0, 50.0, 0.0, 44100.0);
}

void envFollower::setup(std::int32_t mode, double attackMs, double releaseMs, double holdMs,
                        double rate) QV_NONBLOCKING
{
    detectMode = mode;
    sampleRate = rate;
    // Goes through the caches, so setters repeating these times skip pow.
    attackCoef = attackCache.coef(attackMs, rate);
    releaseCoef = releaseCache.coef(releaseMs, rate);
    envelope = 0.0;
    holdCounter = 0;
    holdSamples = holdLength(holdMs, rate);
}
