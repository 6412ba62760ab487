#pragma once

#include <atomic>
#include <vector>

#include "dsp/realtime.h"
#include "platform/iplug/IPlugConfig.h"
#include "platform/iplug/IPlugConstants.h"

namespace iplug {

// One configuration of a channel-I/O text: the channel count of each input and output bus.
// "1.2-2" is one input bus of 1 channel and a second (side-chain) bus of 2, and one output bus of 2.
struct IOConfig {
  std::vector<int> inBuses;
  std::vector<int> outBuses;
  int NChannels(ERoute route) const;
};

// Parses a channel-I/O text ("1-1 1.1-1 2-2 ..."): configurations separated by blanks, each
// inputs-outputs, the buses of a side separated by '.'. Returns false (and no configurations) when
// the text is malformed.
bool ParseChannelIOStr(const char* text, std::vector<IOConfig>& configs);

// The processing side of a plug-in: the channel layout, double-precision scratch buffers, the
// sample rate, the block size and the latency.
//
// The channel layout is the widest of the channel-I/O configurations, bus by bus: input channels
// are numbered bus after bus, so with "1-1 1.1-1 2-2 2.2-2" channels 0 and 1 are the main pair and 2
// and 3 the side-chain pair. All channels are connected at first.
class IPlugProcessor {
public:
  static constexpr int kDefaultBlockSize = 512;
  // Capacity of the scratch buffers, reserved at construction so that growing the block size up
  // to it allocates nothing; a longer host block is processed in pieces of this size.
  static constexpr int kMaxBlockSize = 16384;
  static constexpr double kDefaultSampleRate = 48000.0;

  explicit IPlugProcessor(const Config& config);
  virtual ~IPlugProcessor();
  IPlugProcessor(const IPlugProcessor&) = delete;
  IPlugProcessor& operator=(const IPlugProcessor&) = delete;

  // One block: MaxNChannels(kInput) input and MaxNChannels(kOutput) output buffers of nFrames
  // samples. Unconnected inputs are silent buffers that must not be written; unconnected outputs
  // are scratch buffers that the host never sees.
  virtual void ProcessAudioBlock(sample** inputs, sample** outputs, int nFrames) QV_NONBLOCKING = 0;
  // Called before the first block and before a block longer than the current block size.
  virtual void ResetProcessing() QV_NONBLOCKING {}

  double GetSampleRate() const QV_NONBLOCKING { return mSampleRate; }
  void SetSampleRate(double sampleRate) { mSampleRate = sampleRate; }
  // The longest block seen so far (at least kDefaultBlockSize).
  int GetBlockSize() const QV_NONBLOCKING { return mBlockSize; }

  int GetLatency() const QV_NONBLOCKING { return mLatency.load(std::memory_order_relaxed); }
  // Reports a new latency in samples. Bindings extend it (host report, bypass delay).
  virtual void SetLatency(int samples) QV_NONBLOCKING { mLatency.store(samples, std::memory_order_relaxed); }

  int NIOConfigs() const { return static_cast<int>(mIOConfigs.size()); }
  const IOConfig& GetIOConfig(int idx) const { return mIOConfigs[static_cast<std::size_t>(idx)]; }
  int MaxNChannels(ERoute route) const QV_NONBLOCKING { return static_cast<int>(Channels(route).size()); }
  int MaxNBuses(ERoute route) const { return static_cast<int>(BusWidths(route).size()); }
  // Widest channel count of bus `bus`, and the number of its first channel.
  int MaxNChannelsForBus(ERoute route, int bus) const;
  int GetBusStart(ERoute route, int bus) const;

  bool IsChannelConnected(ERoute route, int ch) const QV_NONBLOCKING;
  int NChannelsConnected(ERoute route) const QV_NONBLOCKING;
  int NInChansConnected() const QV_NONBLOCKING { return NChannelsConnected(kInput); }
  int NOutChansConnected() const QV_NONBLOCKING { return NChannelsConnected(kOutput); }
  // Connects or disconnects channels idx .. idx + n - 1 (those that exist).
  void SetChannelConnections(ERoute route, int idx, int n, bool connected) QV_NONBLOCKING;

protected:
  // For the API binding's render path. Grows the block size to nFrames when it is longer, zeroing
  // the scratch buffers; returns whether it grew, in which case the binding resets the processing.
  // Never allocates.
  bool GrowBlockSize(int nFrames) QV_NONBLOCKING;
  // Samples each scratch buffer holds now: the block size, at most kMaxBlockSize.
  int BufferFrames() const QV_NONBLOCKING;
  // The scratch buffer of a channel, whether connected or not.
  sample* ScratchBuffer(ERoute route, int ch) QV_NONBLOCKING { return Channels(route)[static_cast<std::size_t>(ch)].scratch; }
  // What ProcessAudioBlock receives: connected inputs' scratch buffers, the silent buffer in place
  // of unconnected ones, and every output's scratch buffer.
  sample** InputPointers() QV_NONBLOCKING { return mInputPointers.data(); }
  sample** OutputPointers() QV_NONBLOCKING { return mOutputPointers.data(); }

private:
  struct Channel {
    bool connected = true;
    sample* scratch = nullptr;
  };

  std::vector<Channel>& Channels(ERoute route) QV_NONBLOCKING { return route == kInput ? mInputs : mOutputs; }
  const std::vector<Channel>& Channels(ERoute route) const QV_NONBLOCKING { return route == kInput ? mInputs : mOutputs; }
  const std::vector<int>& BusWidths(ERoute route) const { return route == kInput ? mInBusWidths : mOutBusWidths; }
  void UpdatePointer(ERoute route, int ch) QV_NONBLOCKING;

  std::vector<IOConfig> mIOConfigs;
  std::vector<int> mInBusWidths;
  std::vector<int> mOutBusWidths;
  std::vector<Channel> mInputs;
  std::vector<Channel> mOutputs;
  std::vector<sample> mScratch;  // every channel's buffer, then the silent one, kMaxBlockSize each
  sample* mSilence = nullptr;
  std::vector<sample*> mInputPointers;
  std::vector<sample*> mOutputPointers;
  double mSampleRate = kDefaultSampleRate;
  int mBlockSize = kDefaultBlockSize;
  std::atomic<int> mLatency;
};

}  // namespace iplug
