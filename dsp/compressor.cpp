/*
 * Sets the compressor's starting state: ratio 4:1, threshold 0 dB, no knee.
 */
#include "dsp/compressor.h"

compressor::compressor()
    : gainReductionDb(0.0),
      kneeFraction(0.0),
      ratio(4.0),
      thresholdDb(0.0),
      kneeWidthDb(0.0),
      kneeLowDb(0.0),
      kneeHighDb(0.0),
      slope(1.0 - 1.0 / 4.0),
      hardLimit(0)
{
}
