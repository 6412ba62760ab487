// Long renders through the plug-in at high sample rates. The detector filter's slowest pole lies
// within about 1e-5 of z = 1 there, where the rounding of its coefficients decides whether it is
// inside the unit circle; a pole outside makes the detector grow without bound and the output fade
// away after a few seconds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "QuovanProbe.h"

namespace {

// Output level in dB of each whole second of a stereo render of uniform noise at -6 dBFS, at the
// default settings, in blocks of 512.
std::vector<double> LevelsBySecond(double rate, int seconds)
{
  auto p = MakeQuovan(rate);
  HostBlock b(512);
  std::uint32_t seed = 5;
  const auto noise = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(0.5 * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0));
  };
  const long perSecond = static_cast<long>(rate);
  std::vector<double> levels;
  double sumSquares = 0.0;
  long frame = 0;
  while (static_cast<int>(levels.size()) < seconds) {
    for (int i = 0; i < b.size(); ++i) {
      b.inL[static_cast<std::size_t>(i)] = noise();
      b.inR[static_cast<std::size_t>(i)] = noise();
    }
    b.RenderStereo(*p);
    for (int i = 0; i < b.size(); ++i) {
      const double l = b.outL[static_cast<std::size_t>(i)], r = b.outR[static_cast<std::size_t>(i)];
      sumSquares += l * l + r * r;
      if (++frame % perSecond == 0) {
        levels.push_back(10.0 * std::log10(sumSquares / (2.0 * static_cast<double>(perSecond))));
        sumSquares = 0.0;
      }
    }
  }
  return levels;
}

}  // namespace

TEST(QuovanHighSampleRates, NoiseKeepsItsLevelForTwentySeconds)
{
  // 176400 Hz, and the rate whose own coefficients put that pole furthest out (1 + 8.9e-5, where
  // the detector would grow by 144 dB a second), against 192000 Hz.
  const std::vector<double> reference = LevelsBySecond(192000.0, 20);
  for (double rate : {176400.0, 186621.0}) {
    SCOPED_TRACE(rate);
    const std::vector<double> levels = LevelsBySecond(rate, 20);
    // The second furthest from the first second's level, or from the same second at 192 kHz.
    int worst = 0;
    double worstDeviation = 0.0;
    for (int second = 0; second < 20; ++second) {
      const double level = levels[static_cast<std::size_t>(second)];
      const double deviation =
          std::fmax(std::fabs(level - levels[0]), std::fabs(level - reference[static_cast<std::size_t>(second)]));
      if (deviation > worstDeviation) {
        worstDeviation = deviation;
        worst = second;
      }
    }
    EXPECT_LT(worstDeviation, 1.0) << "second " << worst << ": " << levels[static_cast<std::size_t>(worst)]
                                   << " dB, first " << levels[0] << " dB, at 192 kHz "
                                   << reference[static_cast<std::size_t>(worst)] << " dB";
  }
}
