#pragma once

// The audio every contestant is timed on: stereo pink noise with tones under a slow swell, the
// same on every run and every machine.

#include <cstdint>
#include <vector>

namespace qvpeers {

struct Material {
  double sampleRate = 0.0;
  std::vector<float> left, right;

  std::size_t Frames() const { return left.size(); }
};

// seconds of material at sampleRate, scaled to an RMS of rmsDb dBFS over both channels.
Material MakeMaterial(double seconds, double sampleRate, double rmsDb, std::uint64_t seed);

// The same length of digital silence.
Material Silence(const Material& like);

// Level of a signal over both channels, in dBFS.
struct Level {
  double rmsDb;
  double peakDb;
};
Level Measure(const Material& material);

}  // namespace qvpeers
