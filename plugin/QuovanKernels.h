#pragma once

// Per-sample steps of the plug-in's chain, written for speed and giving the same bits as the
// components' own operations: they work on the components' public state, share vector lanes
// between the left and the right channel (each lane does exactly the scalar operations), choose
// without branches where the choice follows the signal, and leave out work whose result is known.

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <emmintrin.h>
#include <limits>
#include <numbers>
#include <xsimd/xsimd.hpp>

#include "dsp/biquad.h"
#include "dsp/compressor.h"
#include "dsp/detectorFilter.h"
#include "dsp/detectorStep.h"
#include "dsp/halfBandFir.h"
#include "dsp/realtime.h"

namespace quovan {

// The left and the right channel's values side by side, left in lane 0. Always two lanes of SSE2,
// whatever else the target offers.
using Stereo = xsimd::batch<double, xsimd::sse2>;

// Each lane rounded to single precision and back, as a biquad section rounds its input and output.
// xsimd converts only between batches of one width, and two floats are half a vector.
inline Stereo RoundToSingle(Stereo v) QV_NONBLOCKING { return _mm_cvtps_pd(_mm_cvtpd_ps(v)); }

inline bool SameBits(double a, double b) QV_NONBLOCKING
{
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// a where `condition` holds, else b, without a branch: attack or release, knee or not, needle
// rising or falling all follow the signal and would often be mispredicted. A single value takes
// the first lane.
inline Stereo Select(bool condition, Stereo a, Stereo b) QV_NONBLOCKING
{
  return xsimd::select(Stereo::batch_bool_type(condition), a, b);
}

inline double Select(bool condition, double a, double b) QV_NONBLOCKING
{
  return Select(condition, Stereo(a), Stereo(b)).get(0);
}

// ---- Gain computer ----------------------------------------------------------------------------

// The envelope step of envFollower (kPeakDetect) on a compressor's fields. The envelope carries
// from sample to sample, so its choice stays in the vector unit.
inline double EnvelopeStep(compressor& c, double x) QV_NONBLOCKING
{
  const double r = std::fabs(x);
  const double e = c.envelope;
  const auto rise = Stereo(r) > Stereo(e);
  const bool holding = c.holdCounter < c.holdSamples;
  const double attack = (e - r) * c.attackCoef + r;
  const double release = (e - r) * c.releaseCoef + r;
  c.envelope = xsimd::select(rise, Stereo(attack), Stereo(Select(holding, e, release))).get(0);
  // 0 after a rise, one more while holding, else as it was.
  const std::int32_t rose = xsimd::any(rise);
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
inline Stereo FiniteSingleOrZero(Stereo v) QV_NONBLOCKING
{
  const Stereo x = RoundToSingle(v);
  // x - x is 0 for every finite x, NaN for an infinity or a NaN.
  return xsimd::select(x - x == Stereo(0.0), x, Stereo(0.0));
}

// The same for one value that a section has rounded already, or is about to take.
inline float FiniteSingleOrZero(float x) QV_NONBLOCKING { return std::isfinite(x) ? x : 0.0f; }

// Two biquad sections, left in lane 0 and right in lane 1, each with its own coefficients.
struct StereoBiquad {
  Stereo a0, a1, a2, b1, b2, z1, z2;

  void Load(const biquad& l, const biquad& r) QV_NONBLOCKING
  {
    a0 = {l.a0, r.a0};
    a1 = {l.a1, r.a1};
    a2 = {l.a2, r.a2};
    b1 = {l.b1, r.b1};
    b2 = {l.b2, r.b2};
    z1 = {l.z1, r.z1};
    z2 = {l.z2, r.z2};
  }
  void Store(biquad& l, biquad& r) const QV_NONBLOCKING
  {
    l.z1 = z1.get(0);
    r.z1 = z1.get(1);
    l.z2 = z2.get(0);
    r.z2 = z2.get(1);
  }
  // biquad::process of each lane, the single-precision conversions included.
  Stereo Process(Stereo in) QV_NONBLOCKING
  {
    return RoundToSingle(biquad::step(RoundToSingle(in), a0, a1, a2, b1, b2, z1, z2));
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
    // history, newest first; detectorFilter's w0 is w1
    Stereo w1 = Stereo(0.0), w2 = Stereo(0.0), w3 = Stereo(0.0), w4 = Stereo(0.0), w5 = Stereo(0.0);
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
    auto pair = [&](std::size_t t) QV_NONBLOCKING { return Stereo{l.history[t], r.history[t]}; };
    state.w1 = pair(1);
    state.w2 = pair(2);
    state.w3 = pair(3);
    state.w4 = pair(4);
    state.w5 = pair(5);
    state.ticked = false;
    mPolynomials = &l.coefficients;
    mOutputScale = Stereo(l.outputScale);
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
    const Stereo w[detectorFilter::kTaps] = {state.w1, state.w1, state.w2, state.w3, state.w4, state.w5};
    for (std::size_t t = 0; t < detectorFilter::kTaps; ++t) {
      l.history[t] = w[t].get(0);
      r.history[t] = w[t].get(1);
    }
  }

  // detectorFilter::tick of each lane.
  Stereo Tick(State& st, Stereo x) QV_NONBLOCKING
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

    return detectorStep(mA, mB, st.w1, st.w2, st.w3, st.w4, st.w5, x, Stereo(s1), mOutputScale, Stereo(kOffset));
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
      mA[i] = Stereo(A[0][i] + s3 * A[1][i] + s3s3 * A[2][i] + s2 * A[3][i] + s2s3 * A[4][i] + s2s3s3 * A[5][i]);
      mB[i] = Stereo(forwardGain * (B[0][i] + s3 * B[1][i] + s2 * B[2][i] + s2s3 * B[3][i]));
    }
    mKey[0] = s2;
    mKey[1] = s3;
    mKey[2] = s4;
    mCombined = true;
  }

  Stereo mA[detectorFilter::kTaps] = {};
  Stereo mB[detectorFilter::kTaps] = {};
  Stereo mOutputScale = Stereo(0.0);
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
  void Up(halfBandFir& upL, halfBandFir& upR, const Stereo* x, const bool* oversampled, int n, Stereo* u0,
          Stereo* u1) QV_NONBLOCKING
  {
    for (int j = 0; j < n; ++j) {
      if (!oversampled[j]) continue;
      if (!mStereo) {
        u0[j] = {UpInput(upL, x[j].get(0), 0), UpInput(upR, x[j].get(1), 1)};
        u1[j] = {upL.process(0.0), upR.process(0.0)};
        continue;
      }
      if (mFilled && Narrow(upL, upR, x[j])) {
        PushBoth(upL, upR, mUp, x[j]);
        u0[j] = halfBandFir::output(Stereo{mStuffedSum[0], mStuffedSum[1]}, mUp.Tap(kCentre),
                                    Stereo(upL.denormalGuard));
      } else {
        u0[j] = Call(upL, upR, mUp, x[j]);
      }
      u1[j] = Call(upL, upR, mUp, Stereo(0.0));
    }
  }

  // The down-samplers over the same piece: shape(2 u, j) is the saturation and gain of sample j at
  // the doubled rate. decimated receives pass 0's outputs; work is left at the last pass 1 input.
  template <typename Shape>
  void Down(halfBandFir& downL, halfBandFir& downR, const Stereo* u0, const Stereo* u1, const bool* oversampled,
            int n, Shape shape, Stereo* decimated, Stereo& work) QV_NONBLOCKING
  {
    for (int j = 0; j < n; ++j) {
      if (!oversampled[j]) continue;
      const Stereo y0 = shape(Stereo(2.0) * u0[j], j);
      work = shape(Stereo(2.0) * u1[j], j);
      if (!mStereo) {
        decimated[j] = {downL.process(y0.get(0)), downR.process(y0.get(1))};
        downL.push(work.get(0));
        downR.push(work.get(1));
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
      for (int k = 0; k < kFirTaps; ++k) mSlots[k] = mSlots[k + kFirTaps] = Stereo{wl[k], wr[k]};
    }
    void Push(Stereo v) QV_NONBLOCKING
    {
      mNewest = mNewest == 0 ? kFirTaps - 1 : mNewest - 1;
      mSlots[mNewest] = v;
      mSlots[mNewest + kFirTaps] = v;
    }
    Stereo Tap(int k) const QV_NONBLOCKING { return mSlots[mNewest + k]; }
    // halfBandFir::process without the zero taps, per lane.
    Stereo Output(double guard) const QV_NONBLOCKING
    {
      return halfBandFir::output(halfBandFir::oddTapsSum(&mSlots[mNewest]), Tap(kCentre), Stereo(guard));
    }

  private:
    Stereo mSlots[2 * kFirTaps];
    int mNewest = 0;
  };

  static bool InStep(const halfBandFir& l, const halfBandFir& r) QV_NONBLOCKING
  {
    return l.newest == r.newest && SameBits(l.denormalGuard, r.denormalGuard);
  }

  // Whether halfBandFir would leave out the zero taps after taking x: no wide value in either window
  // now (so none leaves) and none coming in.
  static bool Narrow(const halfBandFir& l, const halfBandFir& r, Stereo x) QV_NONBLOCKING
  {
    const double g = -l.denormalGuard;
    return l.wideInputs == 0 && r.wideInputs == 0 && !halfBandFir::isWide(x.get(0) + g) &&
           !halfBandFir::isWide(x.get(1) + g);
  }

  static void PushBoth(halfBandFir& l, halfBandFir& r, Window& window, Stereo x) QV_NONBLOCKING
  {
    l.push(x.get(0));
    r.push(x.get(1));
    window.Push(x + Stereo(l.denormalGuard));
  }

  // halfBandFir::process on both channels.
  // Inlined in each loop, as its calls are the loops' whole work.
  [[gnu::always_inline]] static Stereo Call(halfBandFir& l, halfBandFir& r, Window& window, Stereo x) QV_NONBLOCKING
  {
    if (Narrow(l, r, x)) {
      PushBoth(l, r, window, x);
      return window.Output(l.denormalGuard);
    }
    const Stereo y{l.process(x.get(0)), r.process(x.get(1))};
    window.Push(x + Stereo(l.denormalGuard));
    return y;
  }

  // The up-sampler's pass 0 of one channel, when the channels are out of step.
  double UpInput(halfBandFir& f, double x, int channel) QV_NONBLOCKING
  {
    if (!mFilled || f.wideInputs != 0 || halfBandFir::isWide(x - f.denormalGuard)) return f.process(x);
    const double* w = f.push(x);
    return halfBandFir::output(mStuffedSum[channel], w[kCentre], f.denormalGuard);
  }

  // After a pass 1 the stuffed values sit at the even places of the window (the newest included);
  // the next pass 0 moves them to the odd distances from the centre, where the nonzero taps are.
  static bool Stuffed(const halfBandFir& f, double& sum) QV_NONBLOCKING
  {
    const double s = 0.0 + f.denormalGuard;
    const double* w = &f.history[static_cast<std::size_t>(f.newest)];
    for (int k = 0; k < kFirTaps - 1; k += 2)
      if (!SameBits(w[k], s)) return false;
    // halfBandFir's sum over the odd distances of these values.
    std::array<double, kFirTaps> stuffed;
    stuffed.fill(s);
    sum = halfBandFir::oddTapsSum(stuffed.data());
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
