/*
 * Parses the channel-I/O text into bus widths for each configuration. The widest width of each bus
 * across all configurations becomes the channel layout. One contiguous allocation is split into a
 * kMaxBlockSize scratch buffer per channel plus one shared silent buffer. UpdatePointer rebuilds
 * the pointer arrays that processing receives whenever a connection changes, so disconnected
 * inputs read silence. Only the constructor allocates; the later calls index buffers, fill them
 * and reassign pointers.
 */
#include "platform/iplug/IPlugProcessor.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

namespace iplug {

int IOConfig::NChannels(ERoute route) const
{
  int n = 0;
  for (int width : route == kInput ? inBuses : outBuses) n += width;
  return n;
}

namespace {

// One side of a configuration: bus widths separated by '.'; stops at the first other character.
bool ParseBuses(const char*& p, std::vector<int>& buses)
{
  for (;;) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    char* end = nullptr;
    const long width = std::strtol(p, &end, 10);
    // A width above 64 rejects the whole text. A leading sign fails the isdigit check before
    // strtol sees it.
    if (width > 64) return false;
    buses.push_back(static_cast<int>(width));
    p = end;
    // Any character other than '.' ends this side and stays at p for the caller to check.
    if (*p != '.') return true;
    ++p;
  }
}

}  // namespace

bool ParseChannelIOStr(const char* text, std::vector<IOConfig>& configs)
{
  configs.clear();
  if (!text) return false;
  const char* p = text;
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') break;
    IOConfig config;
    // For "2.2-2 " the inputs become {2, 2}, the '-' is consumed, the outputs become {2}, and the
    // trailing blank is accepted. Any other character after the outputs fails the whole text.
    if (!ParseBuses(p, config.inBuses) || *p++ != '-' || !ParseBuses(p, config.outBuses) ||
        (*p != '\0' && *p != ' ' && *p != '\t')) {
      configs.clear();
      return false;
    }
    configs.push_back(std::move(config));
  }
  return !configs.empty();
}

IPlugProcessor::IPlugProcessor(const Config& config) : mLatency(config.latency)
{
  // The result is not checked. A null or malformed text leaves no configurations and no channels,
  // so only the silent buffer is allocated.
  ParseChannelIOStr(config.channelIOStr, mIOConfigs);
  for (const IOConfig& io : mIOConfigs) {
    if (mInBusWidths.size() < io.inBuses.size()) mInBusWidths.resize(io.inBuses.size(), 0);
    if (mOutBusWidths.size() < io.outBuses.size()) mOutBusWidths.resize(io.outBuses.size(), 0);
    // With "1-1 1.1-1 2-2 2.2-2" the input widths become {2, 2}. Bus 0 is the largest of 1, 1, 2
    // and 2, and bus 1 is the larger of 1 and 2.
    for (std::size_t b = 0; b < io.inBuses.size(); ++b) mInBusWidths[b] = std::max(mInBusWidths[b], io.inBuses[b]);
    for (std::size_t b = 0; b < io.outBuses.size(); ++b) mOutBusWidths[b] = std::max(mOutBusWidths[b], io.outBuses[b]);
  }
  int nIn = 0, nOut = 0;
  for (int w : mInBusWidths) nIn += w;
  for (int w : mOutBusWidths) nOut += w;
  mInputs.resize(static_cast<std::size_t>(nIn));
  mOutputs.resize(static_cast<std::size_t>(nOut));

  // The extra buffer is the silent one. It is zeroed here, and nothing in this file writes to it
  // later.
  mScratch.assign(static_cast<std::size_t>(nIn + nOut + 1) * kMaxBlockSize, 0.0);
  sample* next = mScratch.data();
  // std::exchange gives each channel the current pointer and advances by kMaxBlockSize. The
  // buffers therefore run inputs then outputs, and mSilence takes the last slot.
  for (Channel& c : mInputs) c.scratch = std::exchange(next, next + kMaxBlockSize);
  for (Channel& c : mOutputs) c.scratch = std::exchange(next, next + kMaxBlockSize);
  mSilence = next;

  mInputPointers.resize(mInputs.size());
  mOutputPointers.resize(mOutputs.size());
  for (int ch = 0; ch < nIn; ++ch) UpdatePointer(kInput, ch);
  for (int ch = 0; ch < nOut; ++ch) UpdatePointer(kOutput, ch);
}

IPlugProcessor::~IPlugProcessor() = default;

int IPlugProcessor::MaxNChannelsForBus(ERoute route, int bus) const
{
  const std::vector<int>& widths = BusWidths(route);
  return bus >= 0 && bus < static_cast<int>(widths.size()) ? widths[static_cast<std::size_t>(bus)] : 0;
}

int IPlugProcessor::GetBusStart(ERoute route, int bus) const
{
  int start = 0;
  for (int b = 0; b < bus; ++b) start += MaxNChannelsForBus(route, b);
  return start;
}

bool IPlugProcessor::IsChannelConnected(ERoute route, int ch) const QV_NONBLOCKING
{
  const std::vector<Channel>& channels = Channels(route);
  return ch >= 0 && ch < static_cast<int>(channels.size()) && channels[static_cast<std::size_t>(ch)].connected;
}

int IPlugProcessor::NChannelsConnected(ERoute route) const QV_NONBLOCKING
{
  int n = 0;
  for (const Channel& c : Channels(route)) n += c.connected ? 1 : 0;
  return n;
}

void IPlugProcessor::SetChannelConnections(ERoute route, int idx, int n, bool connected) QV_NONBLOCKING
{
  // Indices outside the range are clipped. For example, idx -2 with n 4 on three channels touches
  // only channels 0 and 1.
  const int end = std::min(idx + n, MaxNChannels(route));
  for (int ch = std::max(idx, 0); ch < end; ++ch) {
    Channels(route)[static_cast<std::size_t>(ch)].connected = connected;
    UpdatePointer(route, ch);
  }
}

void IPlugProcessor::UpdatePointer(ERoute route, int ch) QV_NONBLOCKING
{
  const Channel& c = Channels(route)[static_cast<std::size_t>(ch)];
  if (route == kInput)
    mInputPointers[static_cast<std::size_t>(ch)] = c.connected ? c.scratch : mSilence;
  else
    mOutputPointers[static_cast<std::size_t>(ch)] = c.scratch;
}

bool IPlugProcessor::GrowBlockSize(int nFrames) QV_NONBLOCKING
{
  // The block size only grows. An equal or shorter block leaves the buffers untouched and returns
  // false.
  if (nFrames <= mBlockSize) return false;
  mBlockSize = nFrames;
  // Only the first BufferFrames samples are zeroed, at most kMaxBlockSize, because that is all
  // each buffer holds.
  const int frames = BufferFrames();
  for (Channel& c : mInputs) std::fill(c.scratch, c.scratch + frames, 0.0);
  for (Channel& c : mOutputs) std::fill(c.scratch, c.scratch + frames, 0.0);
  return true;
}

int IPlugProcessor::BufferFrames() const QV_NONBLOCKING { return std::min(mBlockSize, kMaxBlockSize); }

}  // namespace iplug
