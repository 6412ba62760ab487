#pragma once

// One processor under the timer: it reads a block from its input buffers and writes its output
// buffers, and nothing but Process is timed.

#include <vector>

namespace qvpeers {

class Contestant {
public:
  explicit Contestant(int maxBlock) : inL(maxBlock), inR(maxBlock), outL(maxBlock), outR(maxBlock) {}
  virtual ~Contestant() = default;
  Contestant(const Contestant&) = delete;
  Contestant& operator=(const Contestant&) = delete;

  // Before each block, untimed: whatever a host does around the processing call.
  virtual void Prepare(int /*frames*/) {}
  // The processing call itself.
  virtual void Process(int frames) = 0;

  std::vector<float> inL, inR, outL, outR;
};

}  // namespace qvpeers
