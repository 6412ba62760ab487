#include "dsp/halfBandFir.h"

halfBandFir::halfBandFir() : denormalGuard(1e-15), newest(0)
{
    clear();
}
