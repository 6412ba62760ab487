#pragma once

#include <algorithm>
#include <vector>

#include "dsp/realtime.h"
#include "platform/iplug/IPlugConstants.h"

namespace iplug {

// Delays a few channels by the plug-in's reported latency, for the master-bypass path: while the
// host bypasses the plug-in, its output is the input delayed as the processing would delay it.
// The storage is reserved at construction; changing the delay never allocates.
class LatencyDelay {
public:
  LatencyDelay(int nChans, int capacity)
      : mChans(nChans), mCapacity(capacity), mBuffer(static_cast<std::size_t>(nChans) * capacity, 0.0)
  {
  }

  // Delay in samples, limited to 0 .. capacity; the line restarts from silence.
  void SetDelay(int samples) QV_NONBLOCKING
  {
    mDelay = std::clamp(samples, 0, mCapacity);
    mPos = 0;
    std::fill(mBuffer.begin(), mBuffer.end(), 0.0);
  }
  int GetDelay() const QV_NONBLOCKING { return mDelay; }
  int GetCapacity() const { return mCapacity; }

  // Takes nFrames of channels 0 .. nChans - 1 from in; writes them delayed to out, or only feeds
  // the line when out is null. out may be in.
  void Process(sample* const* in, sample* const* out, int nChans, int nFrames) QV_NONBLOCKING
  {
    nChans = std::min(nChans, mChans);
    if (mDelay == 0) {
      if (out)
        for (int ch = 0; ch < nChans; ++ch)
          if (out[ch] != in[ch]) std::copy(in[ch], in[ch] + nFrames, out[ch]);
      return;
    }
    int pos = mPos;
    for (int ch = 0; ch < nChans; ++ch) {
      sample* line = mBuffer.data() + static_cast<std::size_t>(ch) * mCapacity;
      pos = mPos;
      for (int i = 0; i < nFrames; ++i) {
        const sample x = in[ch][i];
        if (out) out[ch][i] = line[pos];
        line[pos] = x;
        if (++pos == mDelay) pos = 0;
      }
    }
    if (nChans > 0) mPos = pos;
  }

private:
  int mChans;
  int mCapacity;
  int mDelay = 0;
  int mPos = 0;
  std::vector<sample> mBuffer;
};

}  // namespace iplug
