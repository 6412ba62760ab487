#pragma once

#include "dsp/realtime.h"

// The recursion of one detectorFilter tick, for any sample type T: a double, or filters side by
// side (a vector, one filter in each lane, all with the same coefficients). a and b are the six
// combined feedback and forward coefficients, w1..w5 the history, newest first (w1 is the last
// tick's w0); they move on by one. s1 is the smoothed output control, scale the rate's output
// scale and offset the constant that goes off the input and back on the output. The order of
// every operation is detectorFilter's: the recursion is delicate, and the results are exact.
template <typename T>
T detectorStep(const T* a, const T* b, T& w1, T& w2, T& w3, T& w4, T& w5, const T& x, const T& s1, const T& scale,
               const T& offset) QV_NONBLOCKING
{
  const T w0 = T(2.0) * (x - offset) - (a[1] * w1 + a[2] * w2 + a[3] * w3 + a[4] * w4 + a[5] * w5) / a[0];
  const T y = ((b[0] * w0 + b[1] * w1 + b[2] * w2 + b[3] * w3 + b[4] * w4 + b[5] * w5) * s1 / a[0]) * scale + offset;
  w5 = w4;
  w4 = w3;
  w3 = w2;
  w2 = w1;
  w1 = w0;
  return y;
}
