#include "bench/peers/material.h"

#include <algorithm>
#include <cmath>

namespace qvpeers {

namespace {

// xorshift64*: a generator whose every output is fixed by the seed, unlike the standard library's
// distributions, which differ between implementations.
class Noise {
public:
  explicit Noise(std::uint64_t seed) : mState(seed ? seed : 0x9e3779b97f4a7c15ull) {}
  // Uniform in [-1, 1).
  double Next()
  {
    mState ^= mState >> 12;
    mState ^= mState << 25;
    mState ^= mState >> 27;
    const std::uint64_t bits = (mState * 0x2545f4914f6cdd1dull) >> 11;  // 53 bits
    return double(bits) * 0x1.0p-52 - 1.0;
  }

private:
  std::uint64_t mState;
};

// White noise through a sum of one-pole lowpasses that falls 3 dB an octave, within about 0.05 dB
// above 10 Hz.
class PinkFilter {
public:
  double Process(double white)
  {
    b[0] = 0.99886 * b[0] + white * 0.0555179;
    b[1] = 0.99332 * b[1] + white * 0.0750759;
    b[2] = 0.96900 * b[2] + white * 0.1538520;
    b[3] = 0.86650 * b[3] + white * 0.3104856;
    b[4] = 0.55000 * b[4] + white * 0.5329522;
    b[5] = -0.7616 * b[5] - white * 0.0168980;
    const double pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362;
    b[6] = white * 0.115926;
    return pink;
  }

private:
  double b[7] = {};
};

}  // namespace

Material MakeMaterial(double seconds, double sampleRate, double rmsDb, std::uint64_t seed)
{
  const auto frames = static_cast<std::size_t>(std::llround(seconds * sampleRate));
  Material m;
  m.sampleRate = sampleRate;
  m.left.resize(frames);
  m.right.resize(frames);

  Noise noise(seed);
  PinkFilter pinkL, pinkR;
  // A bass, a mid and a high tone on each side, a little apart between the sides, under a swell of
  // about 12 dB every 4 s so the compressors keep moving.
  constexpr double kTonesL[] = {55.0, 440.0, 3520.0};
  constexpr double kTonesR[] = {82.5, 660.0, 5280.0};
  constexpr double kToneGain[] = {0.5, 0.3, 0.12};
  constexpr double kTwoPi = 6.283185307179586;
  std::vector<double> l(frames), r(frames);
  double sumSquares = 0.0;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = double(i) / sampleRate;
    const double swell = 0.625 + 0.375 * std::sin(kTwoPi * 0.25 * t);
    double a = 0.25 * pinkL.Process(noise.Next());
    double b = 0.25 * pinkR.Process(noise.Next());
    for (int k = 0; k < 3; ++k) {
      a += kToneGain[k] * std::sin(kTwoPi * kTonesL[k] * t);
      b += kToneGain[k] * std::sin(kTwoPi * kTonesR[k] * t);
    }
    l[i] = swell * a;
    r[i] = swell * b;
    sumSquares += l[i] * l[i] + r[i] * r[i];
  }
  const double rms = std::sqrt(sumSquares / (2.0 * double(std::max<std::size_t>(frames, 1))));
  const double scale = rms > 0.0 ? std::pow(10.0, rmsDb / 20.0) / rms : 0.0;
  for (std::size_t i = 0; i < frames; ++i) {
    m.left[i] = float(l[i] * scale);
    m.right[i] = float(r[i] * scale);
  }
  return m;
}

Material Silence(const Material& like)
{
  Material m;
  m.sampleRate = like.sampleRate;
  m.left.assign(like.Frames(), 0.0f);
  m.right.assign(like.Frames(), 0.0f);
  return m;
}

Level Measure(const Material& material)
{
  double sumSquares = 0.0, peak = 0.0;
  for (const auto* channel : {&material.left, &material.right})
    for (float x : *channel) {
      sumSquares += double(x) * x;
      peak = std::max(peak, double(std::fabs(x)));
    }
  const double n = 2.0 * double(material.Frames());
  const double rms = n > 0 ? std::sqrt(sumSquares / n) : 0.0;
  return {20.0 * std::log10(rms), 20.0 * std::log10(peak)};
}

}  // namespace qvpeers
