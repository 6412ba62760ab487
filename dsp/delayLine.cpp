/*
 * Starts the delay line silent, writing from slot 0 at unity gain.
 */
#include "dsp/delayLine.h"

delayLine::delayLine() : writeIndex(0), output(0.0), buffer{}, gain(1.0f) {}
