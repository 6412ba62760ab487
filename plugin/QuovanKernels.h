#pragma once

// Per-sample steps of the plug-in's chain, written for speed and giving the same bits as the
// components' own operations: they work on the components' public state, share vector lanes
// between the left and the right channel (each lane does exactly the scalar operations), choose
// without branches where the choice follows the signal, and leave out work whose result is known.

#include <bit>
#include <cmath>
#include <cstdint>
#include <emmintrin.h>
#include <limits>
#include <numbers>

#include "dsp/biquad.h"
#include "dsp/compressor.h"
#include "dsp/detectorFilter.h"
#include "dsp/halfBandFir.h"
#include "dsp/realtime.h"

namespace quovan {

inline bool SameBits(double a, double b) QV_NONBLOCKING
{
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// a where `condition` holds, else b, without a branch: attack or release, knee or not, needle
// rising or falling all follow the signal and would often be mispredicted.
inline double Select(bool condition, double a, double b) QV_NONBLOCKING
{
  const __m128d mask = _mm_castsi128_pd(_mm_set1_epi64x(-static_cast<long long>(condition)));
  return _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(mask, _mm_set_sd(a)), _mm_andnot_pd(mask, _mm_set_sd(b))));
}

inline __m128d Select(bool condition, __m128d a, __m128d b) QV_NONBLOCKING
{
  const __m128d mask = _mm_castsi128_pd(_mm_set1_epi64x(-static_cast<long long>(condition)));
  return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}

inline double Lane0(__m128d v) QV_NONBLOCKING { return _mm_cvtsd_f64(v); }
inline double Lane1(__m128d v) QV_NONBLOCKING { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }

// ---- Gain computer ----------------------------------------------------------------------------

// The envelope step of envFollower (kPeakDetect) on a compressor's fields. The envelope carries
// from sample to sample, so its choice stays in the vector unit.
inline double EnvelopeStep(compressor& c, double x) QV_NONBLOCKING
{
  const double r = std::fabs(x);
  const double e = c.envelope;
  const __m128d rise = _mm_cmpgt_sd(_mm_set_sd(r), _mm_set_sd(e));
  const bool holding = c.holdCounter < c.holdSamples;
  const double attack = (e - r) * c.attackCoef + r;
  const double release = (e - r) * c.releaseCoef + r;
  const __m128d otherwise = _mm_set_sd(Select(holding, e, release));
  c.envelope = _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(rise, _mm_set_sd(attack)), _mm_andnot_pd(rise, otherwise)));
  // 0 after a rise, one more while holding, else as it was.
  const std::int32_t rose = _mm_movemask_pd(rise) & 1;
  c.holdCounter = (c.holdCounter + static_cast<std::int32_t>(holding)) & (rose - 1);
  return c.envelope;
}

// The gain computer's threshold and knee as one sample sees them.
struct Knee {
  double thresholdDb, kneeWidthDb, kneeLowDb, kneeHighDb;
  static Knee Of(const compressor& c) QV_NONBLOCKING
  {
    return {c.thresholdDb, c.kneeWidthDb, c.kneeLowDb, c.kneeHighDb};
  }
};

// compressor::gainComputer: the soft knee, else the slope above the threshold, else 0.
inline double GainComputer(const Knee& c, double s, double l) QV_NONBLOCKING
{
  const bool inKnee = (c.kneeWidthDb > 0.0) & (c.kneeLowDb < l) & (l < c.kneeHighDb);
  const double k = (l - c.kneeLowDb) / c.kneeWidthDb * 0.5 * s;
  const double knee = (c.kneeLowDb - l) * k;
  const double g = (c.thresholdDb - l) * s;
  const bool above = (g < 0.0) & (l != -std::numeric_limits<double>::infinity());
  return Select(inKnee, knee, Select(above, g, 0.0));
}

// The gain computer's slope, 1 with the hard limit and else 1 - 1/ratio, kept for the last ratio.
struct SlopeCache {
  double ratio = 0.0;
  double slope = -std::numeric_limits<double>::infinity();  // 1 - 1/0
  double For(std::int32_t hardLimit, double r) QV_NONBLOCKING
  {
    if (hardLimit != 0) return 1.0;
    if (!SameBits(r, ratio)) {
      ratio = r;
      slope = 1.0 - 1.0 / r;
    }
    return slope;
  }
};

// a / b, kept for the last pair.
struct QuotientCache {
  double a = 0.0, b = 1.0, quotient = 0.0;
  double For(double x, double y) QV_NONBLOCKING
  {
    if (!SameBits(x, a) || !SameBits(y, b)) {
      a = x;
      b = y;
      quotient = x / y;
    }
    return quotient;
  }
};

// An envelope below which the gain computer can only give 0 dB (with a positive slope): its level
// lies below the threshold and below the knee. The bound sits 1e-9 (relative) under the exact one,
// far more than the rounding of the logarithm and of the bound itself. Below it neither the level
// (a logarithm) nor the gain (an exponential of 0, which is 1) needs computing.
struct SilenceBound {
  double thresholdDb = 1.0, kneeLowDb = 1.0, kneeWidthDb = 1.0;  // no threshold lies above 0 dB
  double bound = 0.0;
  double For(const Knee& c) QV_NONBLOCKING
  {
    if (!SameBits(c.thresholdDb, thresholdDb) || !SameBits(c.kneeLowDb, kneeLowDb) ||
        !SameBits(c.kneeWidthDb, kneeWidthDb)) {
      thresholdDb = c.thresholdDb;
      kneeLowDb = c.kneeLowDb;
      kneeWidthDb = c.kneeWidthDb;
      const double lowestDb = c.kneeWidthDb > 0.0 ? std::fmin(c.kneeLowDb, c.thresholdDb) : c.thresholdDb;
      bound = std::isfinite(lowestDb) ? std::exp(lowestDb / 8.685889638065037) * (1.0 - 1e-9) : 0.0;
    }
    return bound;
  }
};

// vuBallistics::process with the coefficient of the block's rate.
inline double NeedleStep(double state, double target, double coef) QV_NONBLOCKING
{
  const double m = std::fabs(target);
  const double aim = Select(state < m, m * 1.0125, m * 0.9875);
  return (state - aim) * coef + aim;
}

// ---- Stereo sections --------------------------------------------------------------------------

// Each lane rounded to single precision, as a biquad section takes its input, and 0 where the
// rounded value is not finite (NaN, or too large for a float): a section fed an infinity keeps
// NaN in its state for good.
inline __m128d FiniteSingleOrZero(__m128d v) QV_NONBLOCKING
{
  const __m128d x = _mm_cvtps_pd(_mm_cvtpd_ps(v));
  // x - x is 0 for every finite x, NaN for an infinity or a NaN.
  const __m128d finite = _mm_cmpeq_pd(_mm_sub_pd(x, x), _mm_setzero_pd());
  return _mm_and_pd(finite, x);
}

// The same for one value that a section has rounded already, or is about to take.
inline float FiniteSingleOrZero(float x) QV_NONBLOCKING { return std::isfinite(x) ? x : 0.0f; }

// Two biquad sections, left in lane 0 and right in lane 1, each with its own coefficients.
struct StereoBiquad {
  __m128d a0, a1, a2, b1, b2, z1, z2;

  static __m128d Pair(double l, double r) QV_NONBLOCKING { return _mm_set_pd(r, l); }
  void Load(const biquad& l, const biquad& r) QV_NONBLOCKING
  {
    a0 = Pair(l.a0, r.a0);
    a1 = Pair(l.a1, r.a1);
    a2 = Pair(l.a2, r.a2);
    b1 = Pair(l.b1, r.b1);
    b2 = Pair(l.b2, r.b2);
    z1 = Pair(l.z1, r.z1);
    z2 = Pair(l.z2, r.z2);
  }
  void Store(biquad& l, biquad& r) const QV_NONBLOCKING
  {
    l.z1 = Lane0(z1);
    r.z1 = Lane1(z1);
    l.z2 = Lane0(z2);
    r.z2 = Lane1(z2);
  }
  // biquad::process of each lane, the single-precision conversions included.
  __m128d Process(__m128d in) QV_NONBLOCKING
  {
    const __m128d x = _mm_cvtps_pd(_mm_cvtpd_ps(in));
    const __m128d out = _mm_add_pd(_mm_mul_pd(x, a0), z1);
    z1 = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(x, a1), z2), _mm_mul_pd(out, b1));
    z2 = _mm_sub_pd(_mm_mul_pd(x, a2), _mm_mul_pd(out, b2));
    return _mm_cvtps_pd(_mm_cvtpd_ps(out));
  }
};

// The left and right detectorFilter ticked together with the plug-in's control values. Both are
// always ticked in step, so they share their smoothed controls and their rate: one set of
// coefficients serves both lanes.
class StereoDetector {
public:
  static constexpr double kP1 = 0.55, kP2 = 1.0, kP3 = 0.5, kP4 = 0.25;

  // What carries from tick to tick, kept apart from the coefficients so that a loop can hold it in
  // registers: the history's newest value goes straight into the next feedback sum.
  struct State {
    double s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0;  // the smoothed controls of the last tick
    __m128d w1{}, w2{}, w3{}, w4{}, w5{};          // history, newest first; detectorFilter's w0 is w1
    bool ticked = false;
  };

  // Takes the filters' state; false (and nothing taken) when their controls or rates differ.
  bool Load(const detectorFilter& l, const detectorFilter& r, State& state) QV_NONBLOCKING
  {
    if (l.controlState != r.controlState || !SameBits(l.clampedRate, r.clampedRate) ||
        !SameBits(l.outputScale, r.outputScale) || l.coefficients.feedback != r.coefficients.feedback ||
        l.coefficients.forward != r.coefficients.forward)
      return false;
    state.s1 = l.controlState[0][1];
    state.s2 = l.controlState[1][1];
    state.s3 = l.controlState[2][1];
    state.s4 = l.controlState[3][1];
    auto pair = [&](std::size_t t) QV_NONBLOCKING { return _mm_set_pd(r.history[t], l.history[t]); };
    state.w1 = pair(1);
    state.w2 = pair(2);
    state.w3 = pair(3);
    state.w4 = pair(4);
    state.w5 = pair(5);
    state.ticked = false;
    mPolynomials = &l.coefficients;
    mOutputScale = _mm_set1_pd(l.outputScale);
    // detectorFilter's tapers (e^v - 1) (1 - 0.993) / (e - 1) of the constant controls.
    mTaper1 = (std::exp(kP1) - 1.0) * kTaperScale;
    mTaper3 = (std::exp(kP3) - 1.0) * kTaperScale;
    mTaper4 = (std::exp(1.0 - kP4) - 1.0) * kTaperScale;
    mCombined = false;
    return true;
  }

  static void Store(const State& state, detectorFilter& l, detectorFilter& r) QV_NONBLOCKING
  {
    if (!state.ticked) return;
    const double s[4] = {state.s1, state.s2, state.s3, state.s4};
    for (std::size_t k = 0; k < 4; ++k) l.controlState[k] = r.controlState[k] = {s[k], s[k]};
    const __m128d w[detectorFilter::kTaps] = {state.w1, state.w1, state.w2, state.w3, state.w4, state.w5};
    for (std::size_t t = 0; t < detectorFilter::kTaps; ++t) {
      l.history[t] = Lane0(w[t]);
      r.history[t] = Lane1(w[t]);
    }
  }

  // detectorFilter::tick of each lane.
  __m128d Tick(State& st, __m128d x) QV_NONBLOCKING
  {
    const double s1 = mTaper1 + kPole * st.s1;
    const double s2 = kP2 * kStep + kPole * st.s2;
    const double s3 = mTaper3 + kPole * st.s3;
    const double s4 = mTaper4 + kPole * st.s4;
    st.s1 = s1;
    st.s2 = s2;
    st.s3 = s3;
    st.s4 = s4;
    st.ticked = true;
    if (!mCombined || !SameBits(s2, mKey[0]) || !SameBits(s3, mKey[1]) || !SameBits(s4, mKey[2])) Combine(s2, s3, s4);

    const __m128d feedback =
        _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(mA[1], st.w1), _mm_mul_pd(mA[2], st.w2)),
                                         _mm_mul_pd(mA[3], st.w3)),
                              _mm_mul_pd(mA[4], st.w4)),
                   _mm_mul_pd(mA[5], st.w5));
    const __m128d w0 =
        _mm_sub_pd(_mm_mul_pd(_mm_set1_pd(2.0), _mm_sub_pd(x, _mm_set1_pd(kOffset))), _mm_div_pd(feedback, mA[0]));
    const __m128d forward = _mm_add_pd(
        _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(mB[0], w0), _mm_mul_pd(mB[1], st.w1)),
                                         _mm_mul_pd(mB[2], st.w2)),
                              _mm_mul_pd(mB[3], st.w3)),
                   _mm_mul_pd(mB[4], st.w4)),
        _mm_mul_pd(mB[5], st.w5));
    const __m128d y = _mm_add_pd(
        _mm_mul_pd(_mm_div_pd(_mm_mul_pd(forward, _mm_set1_pd(s1)), mA[0]), mOutputScale), _mm_set1_pd(kOffset));
    st.w5 = st.w4;
    st.w4 = st.w3;
    st.w3 = st.w2;
    st.w2 = st.w1;
    st.w1 = w0;
    return y;
  }

private:
  static constexpr double kPole = 0.993;
  static constexpr double kStep = 1.0 - kPole;
  static constexpr double kTaperScale = kStep / (std::numbers::e - 1.0);
  static constexpr double kOffset = 1e-15;

  // a_i and b_i from the smoothed controls, grouped as detectorFilter groups them.
  void Combine(double s2, double s3, double s4) QV_NONBLOCKING
  {
    const double s3s3 = s3 * s3;
    const double s2s3 = s2 * s3;
    const double s2s3s3 = s2 * s3s3;
    const auto& A = mPolynomials->feedback;
    const auto& B = mPolynomials->forward;
    const double forwardGain = 1.0 - s4;
    for (std::size_t i = 0; i < detectorFilter::kTaps; ++i) {
      mA[i] = _mm_set1_pd(A[0][i] + s3 * A[1][i] + s3s3 * A[2][i] + s2 * A[3][i] + s2s3 * A[4][i] + s2s3s3 * A[5][i]);
      mB[i] = _mm_set1_pd(forwardGain * (B[0][i] + s3 * B[1][i] + s2 * B[2][i] + s2s3 * B[3][i]));
    }
    mKey[0] = s2;
    mKey[1] = s3;
    mKey[2] = s4;
    mCombined = true;
  }

  __m128d mA[detectorFilter::kTaps] = {};
  __m128d mB[detectorFilter::kTaps] = {};
  __m128d mOutputScale = {};
  const detectorFilter::ratePolynomials* mPolynomials = nullptr;
  double mTaper1 = 0.0, mTaper3 = 0.0, mTaper4 = 0.0;
  double mKey[3] = {};
  bool mCombined = false;
};

// ---- Oversampling -----------------------------------------------------------------------------

// The four half-band filters of the 2x oversampling, run by their polyphase structure and with
// the left and right channels side by side.
//
// Each oversampled sample makes four calls per channel. Two need no convolution: the
// down-sampler's pass 1, whose output is dropped, and, once its window is filled, the
// up-sampler's pass 0, whose nonzero taps then meet only the stuffed zeros (each 0 + the same
// guard), so that its sum is a constant. For the other two a copy of the two windows side by
// side (left in lane 0), made at the block's first oversampled sample, lets one vector sum serve
// both channels. The filters themselves are updated exactly as halfBandFir::process updates them
// and stay the state that lasts; a wide value in a window (halfBandFir then sums all 64 pairs), or
// channels out of step, hand the calls to halfBandFir::process.
class Oversampler {
public:
  // Once per block, at its first oversampled sample.
  void Prepare(const halfBandFir& upL, const halfBandFir& upR, const halfBandFir& downL,
               const halfBandFir& downR) QV_NONBLOCKING
  {
    if (mPrepared) return;
    mPrepared = true;
    mFilled = Stuffed(upL, mStuffedSum[0]) && Stuffed(upR, mStuffedSum[1]);
    mStereo = InStep(upL, upR) && InStep(downL, downR);
    if (mStereo) {
      mUp.Load(upL, upR);
      mDown.Load(downL, downR);
    }
  }

  // The up-samplers over a piece of n samples, for the samples whose oversample flag is set: x the
  // input pairs; u0 and u1 receive the outputs of pass 0 (input) and pass 1 (stuffed zero). They
  // do not depend on the gain, so this runs ahead of it.
  void Up(halfBandFir& upL, halfBandFir& upR, const __m128d* x, const bool* oversampled, int n, __m128d* u0,
          __m128d* u1) QV_NONBLOCKING
  {
    for (int j = 0; j < n; ++j) {
      if (!oversampled[j]) continue;
      if (!mStereo) {
        u0[j] = _mm_set_pd(UpInput(upR, Lane1(x[j]), 1), UpInput(upL, Lane0(x[j]), 0));
        u1[j] = _mm_set_pd(upR.process(0.0), upL.process(0.0));
        continue;
      }
      if (mFilled && Narrow(upL, upR, x[j])) {
        PushBoth(upL, upR, mUp, x[j]);
        u0[j] = _mm_sub_pd(_mm_add_pd(_mm_set_pd(mStuffedSum[1], mStuffedSum[0]),
                                      _mm_mul_pd(_mm_set1_pd(0.5), mUp.Tap(kCentre))),
                           _mm_set1_pd(upL.denormalGuard));
      } else {
        u0[j] = Call(upL, upR, mUp, x[j]);
      }
      u1[j] = Call(upL, upR, mUp, _mm_setzero_pd());
    }
  }

  // The down-samplers over the same piece: shape(2 u, j) is the saturation and gain of sample j at
  // the doubled rate. decimated receives pass 0's outputs; work is left at the last pass 1 input.
  template <typename Shape>
  void Down(halfBandFir& downL, halfBandFir& downR, const __m128d* u0, const __m128d* u1, const bool* oversampled,
            int n, Shape shape, __m128d* decimated, __m128d& work) QV_NONBLOCKING
  {
    for (int j = 0; j < n; ++j) {
      if (!oversampled[j]) continue;
      const __m128d y0 = shape(_mm_mul_pd(_mm_set1_pd(2.0), u0[j]), j);
      work = shape(_mm_mul_pd(_mm_set1_pd(2.0), u1[j]), j);
      if (!mStereo) {
        decimated[j] = _mm_set_pd(downR.process(Lane1(y0)), downL.process(Lane0(y0)));
        Push(downL, Lane0(work));
        Push(downR, Lane1(work));
        continue;
      }
      decimated[j] = Call(downL, downR, mDown, y0);
      PushBoth(downL, downR, mDown, work);
    }
  }

private:
  static constexpr int kCentre = halfBandFir::kCentre;

  // Two windows side by side, kept twice over like halfBandFir's, newest first.
  class Window {
  public:
    void Load(const halfBandFir& l, const halfBandFir& r) QV_NONBLOCKING
    {
      const double* wl = &l.history[static_cast<std::size_t>(l.newest)];
      const double* wr = &r.history[static_cast<std::size_t>(r.newest)];
      mNewest = 0;
      for (int k = 0; k < kFirTaps; ++k) mSlots[k] = mSlots[k + kFirTaps] = _mm_set_pd(wr[k], wl[k]);
    }
    void Push(__m128d v) QV_NONBLOCKING
    {
      mNewest = mNewest == 0 ? kFirTaps - 1 : mNewest - 1;
      mSlots[mNewest] = v;
      mSlots[mNewest + kFirTaps] = v;
    }
    __m128d Tap(int k) const QV_NONBLOCKING { return mSlots[mNewest + k]; }
    // halfBandFir::process's sum without the zero taps, then its centre tap and guard, per lane.
    __m128d Output(double guard) const QV_NONBLOCKING
    {
      const __m128d* w = &mSlots[mNewest];
      __m128d y = _mm_setzero_pd();
#pragma GCC unroll 32
      for (int d = kCentre - 1; d >= 1; d -= 2)
        y = _mm_add_pd(y, _mm_mul_pd(_mm_set1_pd(halfBandFir::coefficients[static_cast<std::size_t>(kCentre - d)]),
                                     _mm_add_pd(w[kCentre - d], w[kCentre + d])));
      y = _mm_add_pd(y, _mm_mul_pd(_mm_set1_pd(0.5), w[kCentre]));
      return _mm_sub_pd(y, _mm_set1_pd(guard));
    }

  private:
    __m128d mSlots[2 * kFirTaps];
    int mNewest = 0;
  };

  // As halfBandFir counts the values that make it sum all 64 pairs.
  static int IsWide(double v) QV_NONBLOCKING { return !(std::fabs(v) < 0x1p1023); }

  static bool InStep(const halfBandFir& l, const halfBandFir& r) QV_NONBLOCKING
  {
    return l.newest == r.newest && SameBits(l.denormalGuard, r.denormalGuard);
  }

  // Whether halfBandFir would leave out the zero taps after taking x: no wide value in either window
  // now (so none leaves) and none coming in.
  static bool Narrow(const halfBandFir& l, const halfBandFir& r, __m128d x) QV_NONBLOCKING
  {
    const double g = -l.denormalGuard;
    return l.wideInputs == 0 && r.wideInputs == 0 && !IsWide(Lane0(x) + g) && !IsWide(Lane1(x) + g);
  }

  // halfBandFir::process up to its convolution: the guard flips, x goes in; returns the window.
  static const double* Push(halfBandFir& f, double x) QV_NONBLOCKING
  {
    const double g = -f.denormalGuard;
    f.denormalGuard = g;
    f.newest = f.newest == 0 ? kFirTaps - 1 : f.newest - 1;
    const std::size_t slot = static_cast<std::size_t>(f.newest);
    const double v = x + g;
    f.wideInputs += IsWide(v) - IsWide(f.history[slot]);
    f.history[slot] = v;
    f.history[slot + kFirTaps] = v;
    return &f.history[slot];
  }

  static void PushBoth(halfBandFir& l, halfBandFir& r, Window& window, __m128d x) QV_NONBLOCKING
  {
    Push(l, Lane0(x));
    Push(r, Lane1(x));
    window.Push(_mm_add_pd(x, _mm_set1_pd(l.denormalGuard)));
  }

  // halfBandFir::process on both channels.
  static __m128d Call(halfBandFir& l, halfBandFir& r, Window& window, __m128d x) QV_NONBLOCKING
  {
    if (Narrow(l, r, x)) {
      PushBoth(l, r, window, x);
      return window.Output(l.denormalGuard);
    }
    const __m128d y = _mm_set_pd(r.process(Lane1(x)), l.process(Lane0(x)));
    window.Push(_mm_add_pd(x, _mm_set1_pd(l.denormalGuard)));
    return y;
  }

  // The up-sampler's pass 0 of one channel, when the channels are out of step.
  double UpInput(halfBandFir& f, double x, int channel) QV_NONBLOCKING
  {
    if (!mFilled || f.wideInputs != 0 || IsWide(x - f.denormalGuard)) return f.process(x);
    const double* w = Push(f, x);
    return (mStuffedSum[channel] + 0.5 * w[kCentre]) - f.denormalGuard;
  }

  // After a pass 1 the stuffed values sit at the even places of the window (the newest included);
  // the next pass 0 moves them to the odd distances from the centre, where the nonzero taps are.
  static bool Stuffed(const halfBandFir& f, double& sum) QV_NONBLOCKING
  {
    const double s = 0.0 + f.denormalGuard;
    const double* w = &f.history[static_cast<std::size_t>(f.newest)];
    for (int k = 0; k < kFirTaps - 1; k += 2)
      if (!SameBits(w[k], s)) return false;
    // halfBandFir's sum over the odd distances, outermost first, of these values.
    double y = 0.0;
    for (int d = kCentre - 1; d >= 1; d -= 2)
      y += halfBandFir::coefficients[static_cast<std::size_t>(kCentre - d)] * (s + s);
    sum = y;
    return true;
  }

  bool mPrepared = false;
  bool mFilled = false;
  bool mStereo = false;
  double mStuffedSum[2] = {0.0, 0.0};
  Window mUp;
  Window mDown;
};

}  // namespace quovan
