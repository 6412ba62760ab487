/*
 * Starts with a zeroed window; the first input carries -1e-15.
 */
#include "dsp/halfBandFir.h"

halfBandFir::halfBandFir() : denormalGuard(1e-15), newest(0), wideInputs(0)
{
    clear();
}
