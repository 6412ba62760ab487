#pragma once

// One instance as a host holds it across its threads: made by the create callback, initialised
// through a controller of the host's own, played block by block through the render callback on an
// audio thread, and asked for its parameters and its state through the effect-parameters
// interface on the thread that made it (the host's UI thread, whose message loop runs the
// instance's timer).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "AAX_IACFEffectParameters.h"
#include "AAX_Render.h"
#include "platform/iplug/AAX_CIPlugParameters.h"
#include "platform/iplug/IPlugAAX_Describe.h"
#include "plugin/Quovan.h"
#include "plugin/QuovanFactory.h"
#include "tests/platform/aax/aax_test_host.h"

namespace qvthreads {

using Bytes = std::vector<std::uint8_t>;

constexpr AAX_CTypeID kChunkID = kProductID;

// An instance made and initialised on the calling thread, uninitialised and released at the end.
class HostInstance {
public:
  explicit HostInstance(double rate = 48000.0) : controller(rate, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo)
  {
    AAX_IEffectParameters* made = CreateParametersObject();
    if (!made) {
      ADD_FAILURE() << "the create callback made nothing";
      return;
    }
    plug = static_cast<Quovan*>(static_cast<iplug::IPlugAAX*>(static_cast<iplug::AAX_CIPlugParameters*>(made)));
    effect = made;
    effect->AddRef();
    EXPECT_EQ(effect->Initialize(&controller), AAX_SUCCESS);
  }
  ~HostInstance()
  {
    if (!effect) return;
    effect->Uninitialize();
    effect->Release();
  }
  HostInstance(const HostInstance&) = delete;
  HostInstance& operator=(const HostInstance&) = delete;

  void Set(const char* id, double normalized)
  {
    EXPECT_EQ(effect->SetParameterNormalizedValue(id, normalized), AAX_SUCCESS) << id;
  }
  double Get(const char* id) const
  {
    double n = -1.0;
    EXPECT_EQ(effect->GetParameterNormalizedValue(id, &n), AAX_SUCCESS) << id;
    return n;
  }

  // The host's save: the size, then the bytes.
  Bytes Save() const
  {
    uint32_t size = 0;
    EXPECT_EQ(effect->GetChunkSize(kChunkID, &size), AAX_SUCCESS);
    Bytes bytes(size);
    AAX_SPlugInChunk chunk{kChunkID, 0, size, bytes.data()};
    EXPECT_EQ(effect->GetChunk(kChunkID, &chunk), AAX_SUCCESS);
    bytes.resize(chunk.fSize);
    return bytes;
  }
  void Restore(Bytes bytes)
  {
    const AAX_SPlugInChunk chunk{kChunkID, static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(bytes.size()),
                                 bytes.data()};
    EXPECT_EQ(effect->SetChunk(kChunkID, &chunk), AAX_SUCCESS);
  }
  bool Matches(Bytes bytes) const
  {
    const AAX_SPlugInChunk chunk{kChunkID, static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(bytes.size()),
                                 bytes.data()};
    bool equal = false;
    EXPECT_EQ(effect->CompareActiveChunk(&chunk, &equal), AAX_SUCCESS);
    return equal;
  }
  int32_t Changes() const
  {
    int32_t n = -1;
    EXPECT_EQ(effect->GetNumberOfChanges(&n), AAX_SUCCESS);
    return n;
  }

  // Without the host's automation, so an editor gesture's set request is the host's own change of
  // the parameter, as a host answers it. Before the instance, which holds it while initialised.
  TestController controller;
  AAX_IACFEffectParameters_V4* effect = nullptr;
  Quovan* plug = nullptr;  // the same object, to look at what reached the framework
};

// What the audio thread plays: stereo blocks of a tone whose level steps up and down, so the
// compressor keeps working, with a side-chain of its own. One block is longer than the block size
// the instance starts with, so the render path grows it and resets the processing on the audio
// thread.
struct Program {
  std::vector<int> blockSizes;
  std::vector<float> left, right, sideChain;

  static Program Make(int nBlocks)
  {
    Program p;
    constexpr int kSizes[] = {512, 256, 64, 700, 512, 1, 333};
    for (int b = 0; b < nBlocks; ++b) p.blockSizes.push_back(kSizes[b % std::size(kSizes)]);
    int frames = 0;
    for (int n : p.blockSizes) frames += n;
    for (int i = 0; i < frames; ++i) {
      const double level = (i / 2400) % 3 == 0 ? 0.05 : 0.8;  // 50 ms steps at 48 kHz
      p.left.push_back(static_cast<float>(level * std::sin(0.0287 * i)));
      p.right.push_back(static_cast<float>(level * std::sin(0.0411 * i + 1.0)));
      p.sideChain.push_back(static_cast<float>(0.5 * std::sin(0.0093 * i)));
    }
    return p;
  }
};

// Every output sample of a performance, in order.
struct Take {
  std::vector<float> left, right;
};

// Plays the whole program through the render callback, block after block, as the audio thread does.
inline Take Play(HostInstance& host, const Program& program)
{
  Take take;
  take.left.resize(program.left.size());
  take.right.resize(program.right.size());
  std::size_t at = 0;
  for (int n : program.blockSizes) {
    const float* in[] = {program.left.data() + at, program.right.data() + at};
    float* out[] = {take.left.data() + at, take.right.data() + at};
    const AAX_SRenderContext context{host.effect, in, 2, out, 2, program.sideChain.data() + at, n};
    iplug::AAXRenderCallback(&context);
    at += static_cast<std::size_t>(n);
  }
  return take;
}

// Plays the program on an audio thread while the calling thread, the host's UI thread, does
// hostWork; both start together. Returns what the audio thread played.
template <typename Work>
Take PlayWhile(HostInstance& host, const Program& program, Work&& hostWork)
{
  std::latch start(2);
  Take take;
  std::thread audio([&] {
    start.arrive_and_wait();
    take = Play(host, program);
  });
  start.arrive_and_wait();
  hostWork();
  audio.join();
  return take;
}

// The host parameters of the declared slots, in slot order, and the framework's master bypass.
inline const std::vector<std::string>& HostParameterIDs()
{
  static const std::vector<std::string> ids = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
                                               "12", "13", "14", "15", "Master Bypass"};
  return ids;
}

// Pseudo-random values in 0..1 from a seed, the same on every run.
class Values {
public:
  explicit Values(std::uint32_t seed) : mState(seed) {}
  double Next()
  {
    mState = mState * 1664525u + 1013904223u;
    return static_cast<double>(mState >> 8) / static_cast<double>(1u << 24);
  }

private:
  std::uint32_t mState;
};

}  // namespace qvthreads
