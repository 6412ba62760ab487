/*
 * The needle starts at 1 and moves from there to targets.
 */
#include "dsp/vuBallistics.h"

vuBallistics::vuBallistics() : state(1.0) {}
