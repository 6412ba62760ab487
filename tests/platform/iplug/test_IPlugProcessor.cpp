/*
 * Checks the channel-I/O string parser and the processor base built from its result.
 * ParseChannelIOStr turns space-separated in-out pairs into IOConfig entries, where each side is a
 * dot-separated list of per-bus channel counts. The processor derives its bus layout, connection
 * flags and scratch buffers from those entries. A small subclass exposes the protected buffer
 * accessors, so the tests can write into scratch memory and compare the pointers the processor
 * hands out. The cases cover the default 512-frame block at 48 kHz, disconnected inputs sharing
 * one silent buffer, and growth only for longer blocks, capped at kMaxBlockSize.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/iplug/IPlugProcessor.h"

using namespace iplug;

TEST(ChannelIO, ParsesConfigurationsAndBuses)
{
  std::vector<IOConfig> configs;
  // Eight pairs; "1.2-1" means two input buses of one and two channels and one output bus of one
  // channel, as config 2 below confirms.
  ASSERT_TRUE(ParseChannelIOStr("1-1 1.1-1 1.2-1 1.2-2 2.1-1 2.1-2 2-2 2.2-2", configs));
  ASSERT_EQ(configs.size(), 8u);
  EXPECT_EQ(configs[0].inBuses, std::vector<int>{1});
  EXPECT_EQ(configs[0].outBuses, std::vector<int>{1});
  EXPECT_EQ(configs[2].inBuses, (std::vector<int>{1, 2}));
  EXPECT_EQ(configs[2].outBuses, std::vector<int>{1});
  // Config 7, "2.2-2", sums its two input buses to 2+2=4 channels and has one output bus of 2.
  EXPECT_EQ(configs[7].NChannels(kInput), 4);
  EXPECT_EQ(configs[7].NChannels(kOutput), 2);
}

TEST(ChannelIO, RejectsMalformedTexts)
{
  // Each text breaks the grammar once: empty or blank, a side missing, a trailing token that is
  // not a pair, an empty bus count, three sides, letters, or the wrong separator.
  for (const char* text : {"", "   ", "1", "1-", "-1", "1-1 x", "1.-1", "1-1-1", "a-b", "1_1"}) {
    std::vector<IOConfig> configs;
    EXPECT_FALSE(ParseChannelIOStr(text, configs)) << '"' << text << '"';
    // A failed parse leaves the vector empty, not holding the configs read before the bad token.
    EXPECT_TRUE(configs.empty());
  }
}

namespace {

struct Processor : IPlugProcessor {
  explicit Processor(const Config& config) : IPlugProcessor(config) {}
  // Renders nothing, since these tests look only at layout and buffers.
  void ProcessAudioBlock(sample**, sample**, int) QV_NONBLOCKING override {}
  using IPlugProcessor::BufferFrames;
  using IPlugProcessor::GrowBlockSize;
  using IPlugProcessor::InputPointers;
  using IPlugProcessor::OutputPointers;
  using IPlugProcessor::ScratchBuffer;
};

// Defaults to the parser test's eight-config string, so the layout test can check the maxima
// against known per-bus widths.
Config MakeConfig(const char* io = "1-1 1.1-1 1.2-1 1.2-2 2.1-1 2.1-2 2-2 2.2-2", int latency = 0)
{
  Config c;
  c.channelIOStr = io;
  c.latency = latency;
  return c;
}

}  // namespace

TEST(IPlugProcessor, LayoutIsTheWidestConfigurationBusByBus)
{
  Processor p(MakeConfig());
  // The maximum is taken bus by bus across all configs and then summed. Input bus 0 reaches 2
  // (from "2.1", "2-2" and "2.2") and bus 1 reaches 2 (from "1.2" and "2.2"), giving 4. Outputs
  // have a single bus whose widest is 2.
  EXPECT_EQ(p.MaxNChannels(kInput), 4);
  EXPECT_EQ(p.MaxNChannels(kOutput), 2);
  EXPECT_EQ(p.MaxNBuses(kInput), 2);
  EXPECT_EQ(p.MaxNChannelsForBus(kInput, 0), 2);
  EXPECT_EQ(p.MaxNChannelsForBus(kInput, 1), 2);
  // Bus 1 starts after bus 0's widest width: channel 2 here, but 1 when bus 0 never exceeds one
  // channel.
  EXPECT_EQ(p.GetBusStart(kInput, 1), 2);
  // A new processor counts every channel of the layout as connected.
  EXPECT_EQ(p.NInChansConnected(), 4);
  EXPECT_EQ(p.NOutChansConnected(), 2);

  Processor narrow(MakeConfig("1-1 1.1-1"));
  EXPECT_EQ(narrow.MaxNChannels(kInput), 2);
  EXPECT_EQ(narrow.GetBusStart(kInput, 1), 1);
}

TEST(IPlugProcessor, StartsWithZeroedBuffersOf512AtDefaultRateAndConfiguredLatency)
{
  // The latency of 7 comes from the config and stays until SetLatency replaces it.
  Processor p(MakeConfig("2-2", 7));
  EXPECT_EQ(p.GetBlockSize(), 512);
  EXPECT_EQ(p.BufferFrames(), 512);
  EXPECT_EQ(p.GetSampleRate(), 48000.0);
  EXPECT_EQ(p.GetLatency(), 7);
  for (int ch = 0; ch < 2; ++ch)
    for (int i = 0; i < 512; ++i) {
      EXPECT_EQ(p.InputPointers()[ch][i], 0.0);
      EXPECT_EQ(p.OutputPointers()[ch][i], 0.0);
    }
  p.SetLatency(64);
  EXPECT_EQ(p.GetLatency(), 64);
  p.SetSampleRate(44100.0);
  EXPECT_EQ(p.GetSampleRate(), 44100.0);
}

TEST(IPlugProcessor, UnconnectedInputsReadTheSilentBuffer)
{
  Processor p(MakeConfig());
  // Marks input channel 1's own scratch buffer so it can be told apart from the silent buffer.
  p.ScratchBuffer(kInput, 1)[0] = 5.0;
  // Disconnects input channels 1 to 3, which leaves only channel 0 connected.
  p.SetChannelConnections(kInput, 1, 3, false);
  EXPECT_EQ(p.NInChansConnected(), 1);
  EXPECT_TRUE(p.IsChannelConnected(kInput, 0));
  EXPECT_FALSE(p.IsChannelConnected(kInput, 3));
  // An index past the four channels reads as not connected rather than failing.
  EXPECT_FALSE(p.IsChannelConnected(kInput, 9));
  EXPECT_EQ(p.InputPointers()[1][0], 0.0);
  // All disconnected inputs share one silent buffer, so channels 1 and 3 get the same pointer.
  EXPECT_EQ(p.InputPointers()[1], p.InputPointers()[3]);
  p.SetChannelConnections(kInput, 1, 1, true);
  // Reconnecting restores the channel's own buffer with its earlier contents intact.
  EXPECT_EQ(p.InputPointers()[1][0], 5.0);
  // Outputs always have buffers of their own.
  p.SetChannelConnections(kOutput, 1, 1, false);
  EXPECT_EQ(p.NOutChansConnected(), 1);
  EXPECT_NE(p.OutputPointers()[1], p.OutputPointers()[0]);
}

TEST(IPlugProcessor, GrowsOnlyForLongerBlocksAndZeroes)
{
  Processor p(MakeConfig());
  p.ScratchBuffer(kInput, 0)[3] = 1.0;
  p.ScratchBuffer(kOutput, 1)[511] = 1.0;
  // A block no longer than the current 512 returns false and leaves the buffers untouched.
  EXPECT_FALSE(p.GrowBlockSize(512));
  EXPECT_FALSE(p.GrowBlockSize(100));
  EXPECT_EQ(p.ScratchBuffer(kInput, 0)[3], 1.0);
  // Growing zeroes every scratch buffer, inputs and outputs alike, as the two checks below show.
  EXPECT_TRUE(p.GrowBlockSize(513));
  EXPECT_EQ(p.GetBlockSize(), 513);
  EXPECT_EQ(p.ScratchBuffer(kInput, 0)[3], 0.0);
  EXPECT_EQ(p.ScratchBuffer(kOutput, 1)[511], 0.0);
  // Past the capacity the block size follows the host, the buffers stop at the capacity.
  EXPECT_TRUE(p.GrowBlockSize(50000));
  EXPECT_EQ(p.GetBlockSize(), 50000);
  EXPECT_EQ(p.BufferFrames(), IPlugProcessor::kMaxBlockSize);
}
