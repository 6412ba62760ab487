/*
 * Recomputes the compressor chain sample by sample from the dsp components, so the plug-in's
 * output can be compared against it exactly. process() configures the filters for the current rate
 * and settings. For each sample it then runs detection (internal filters, or side-chain channels 2
 * and 3), the filtered mono detector path, the gain computer, optional 2x oversampled saturation,
 * the output band-pass, the dry/wet mix and the meter ballistics. reset() puts the compressor,
 * oversamplers and delay positions into their starting values and must run before the first block.
 * reportedLatency and handedNeedle track what would be reported to the host and the editor.
 */
#pragma once

#include <cmath>
#include <cstdint>

#include "dsp/biquad.h"
#include "dsp/compressor.h"
#include "dsp/delayLine.h"
#include "dsp/detectorFilter.h"
#include "dsp/halfBandFir.h"
#include "dsp/vuBallistics.h"

// The compressor chain written plainly, one component call per step and sample, with the settings
// as ordinary values: what the plug-in's processing must reproduce bit for bit.
struct ReferenceChain {
  // Settings in the plug-in's derived form.
  double attack = 500, releaseMs = 400, inputDb = -77, outputGain = 1, hfDb = 0, hpfHz = 20, midGainDb = 0,
         midFreqKhz = 0.5, mix = 1, ratio = 4, slamDivisor = 10;
  // bypass acts as a multiplier: 0 copies audio through and reports no latency, while 1 runs the
  // chain and reports latencySetting.
  int bypass = 1, oversampleFactor = 0, latencySetting = 0, sidechain = 0;

  double fs = 48000;
  int reportedLatency = 0;
  int connectedOutputs = 2;
  double handedNeedle = -1;  // the last value handed to the editor

  biquad highPass, midPeak, highShelf, blockerL, blockerR;
  halfBandFir upL, downL, upR, downR;
  compressor comp;
  vuBallistics needle;
  delayLine dryL, dryR;
  detectorFilter detL, detR;
  double meterLevel = 0, gainReductionDb = 1;

  static double finite(double x) { return std::isfinite(x) ? x : 0.0; }
  // A section's input or output, rounded as the section rounds it, with what does not fit a float
  // taken as 0.
  static float finiteFloat(double x)
  {
    // Narrowing a large finite double to float can yield infinity, which is also mapped to 0.
    const float f = static_cast<float>(x);
    return std::isfinite(f) ? f : 0.0f;
  }
  static double saturate(double u)
  {
    // Adds 0.01*(u^5 - u^4) to u. At u=1 the term vanishes; at u=2 it is 0.01*(32-16)=0.16, giving
    // 2.16.
    const double u4 = u * u * u * u;
    return (u4 * u - u4) * 0.01 + u;
  }

  void reset()
  {
    // The direct field writes after setup() fix the compressor's starting values whatever setup
    // chose.
    comp.setup(kPeakDetect, 10.0, 100.0, 0.0, fs);
    comp.hardLimit = 0;
    comp.kneeFraction = 10;
    comp.ratio = 10;
    comp.kneeWidthDb = 0;
    comp.gainReductionDb = 0;
    comp.thresholdDb = 0;
    comp.kneeLowDb = 0;
    comp.kneeHighDb = 0;
    comp.slope = 0.9;
    upL.clear();
    downL.clear();
    upR.clear();
    downR.clear();
    // Only each delay line's write index and last output are reset.
    dryL.writeIndex = dryR.writeIndex = 0;
    dryL.output = dryR.output = 0;
  }

  void process(double* const* in, double* const* out, int n)
  {
    detL.setSampleRate(fs);
    detR.setSampleRate(fs);
    // Maps inputDb linearly from -96..0 onto 0..-60 dB; the default -77 gives 19/96*-60 = -11.875.
    const double threshold = 0.0 + (inputDb - -96.0) / (0.0 - -96.0) * (-60.0 - 0.0);
    // Frequencies are given as fractions of fs and reconfigured every block, so a rate or setting
    // change takes effect at the next block.
    highPass.configure(kHighPass, hpfHz / fs, 0.707, 0);
    midPeak.configure(kPeak, midFreqKhz * 1000 / fs, 0.207, midGainDb);
    highShelf.configure(kHighShelf, 10000 / fs, 0.207, -hfDb - 6);
    blockerL.configure(kBandPass, 5000 / fs, 0.0005, 0);
    blockerR.configure(kBandPass, 5000 / fs, 0.0005, 0);
    if (bypass == 0) {
      for (int i = 0; i < n; ++i)
        for (int ch = 0; ch < connectedOutputs; ++ch) out[ch][i] = in[ch][i];
      // In bypass, only the connected outputs are copied, the reported latency drops to 0 and the
      // editor is handed 1.0.
      if (reportedLatency != 0) reportedLatency = 0;
      handedNeedle = 1.0;
      return;
    }
    for (int i = 0; i < n; ++i) {
      // Non-finite inputs become 0 on the wet and detector paths, while the dry path below uses
      // the raw input.
      const double inL = finite(in[0][i]), inR = finite(in[1][i]);
      double detInL, detInR;
      if (sidechain == 0) {
        detInL = detL.tick(inL, 0.55, 1.0, 0.5, 0.25);
        detInR = detR.tick(inR, 0.55, 1.0, 0.5, 0.25);
      } else {
        detInL = finite(in[2][i]);
        detInR = finite(in[3][i]);
      }
      // Each filter stage's input and output pass through float rounding.
      const float m = finiteFloat((detInL + detInR) * 0.5);
      const double mono =
          finiteFloat(highShelf.process(finiteFloat(midPeak.process(finiteFloat(highPass.process(m))))));
      // Gain reduction is computed before the settings below are applied. Each sample therefore
      // uses the attack, release, ratio and threshold set on the previous sample, and the first
      // sample uses reset()'s values.
      gainReductionDb = comp.computeGainReduction(mono);
      comp.setAttackMs(attack / slamDivisor);
      comp.setReleaseMs(releaseMs);
      comp.setHoldMs(0);
      comp.setRatio(ratio);
      comp.setThresholdDb(threshold);
      comp.setKneeFraction(0.2);
      comp.setHardLimit(0);
      const double gain = std::exp(gainReductionDb * 0.1151292546497);
      double compressedL, compressedR;
      if (oversampleFactor == 2) {
        // In the 2x path, each input sample is followed by a zero sample through the upsampler,
        // scaled by 2. Both samples are saturated, scaled by the gain and fed to the downsampler,
        // but only the first downsampler output is kept.
        const double uL = 2.0 * upL.process(inL), uR = 2.0 * upR.process(inR);
        const double dL = downL.process(saturate(uL) * gain), dR = downR.process(saturate(uR) * gain);
        const double zL = 2.0 * upL.process(0.0), zR = 2.0 * upR.process(0.0);
        downL.process(saturate(zL) * gain);
        downR.process(saturate(zR) * gain);
        compressedL = dL;
        compressedR = dR;
      } else {
        compressedL = saturate(inL) * gain;
        compressedR = saturate(inR) * gain;
      }
      const double wetL = blockerL.process(finiteFloat(compressedL)) * outputGain;
      const double wetR = blockerR.process(finiteFloat(compressedR)) * outputGain;
      double dryValL = in[0][i], dryValR = in[1][i];
      if (oversampleFactor == 2) {
        // With oversampling, the dry signal is delayed by kOversamplingLatency samples.
        dryValL = dryL.process(in[0][i], kOversamplingLatency);
        dryValR = dryR.process(in[1][i], kOversamplingLatency);
      }
      const double mixedL = (1 - mix) * dryValL + mix * wetL;
      const double mixedR = (1 - mix) * dryValR + mix * wetR;
      double target;
      if (bypass == 0) {
        out[0][i] = in[0][i];
        out[1][i] = in[1][i];
        target = 0;
      } else {
        out[0][i] = mixedL;
        out[1][i] = mixedR;
        // The meter target is 1 minus the same linear gain applied above.
        target = 1.0 - std::exp(gainReductionDb * 0.1151292546497);
      }
      meterLevel = needle.process(target, fs);
    }
    handedNeedle = meterLevel;
    // With bypass at 1 this equals latencySetting; the host is told only when the value changes.
    const int latency = latencySetting * bypass;
    if (latency != reportedLatency) reportedLatency = latency;
  }
};
