#pragma once

// State chunks as bytes: built and read here, little-endian, rather than through the framework's
// byte block, so that tests of the block and of the chunk layout check it against an independent
// encoding.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/iplug/IByteChunk.h"

namespace qvtest {

using Bytes = std::vector<std::uint8_t>;

// The low n bytes of bits, least significant first.
inline void AppendLE(Bytes& out, std::uint64_t bits, int n)
{
  for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// The plug-in's chunk layout: int32 editor width, int32 editor height, float32 editor scale, then
// one float64 per value.
inline Bytes ChunkBytes(std::int32_t width, std::int32_t height, float scale, const std::vector<double>& values)
{
  Bytes out;
  AppendLE(out, static_cast<std::uint32_t>(width), 4);
  AppendLE(out, static_cast<std::uint32_t>(height), 4);
  AppendLE(out, std::bit_cast<std::uint32_t>(scale), 4);
  for (double v : values) AppendLE(out, std::bit_cast<std::uint64_t>(v), 8);
  return out;
}

inline double DoubleAt(const Bytes& b, std::size_t pos)
{
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | b[pos + static_cast<std::size_t>(i)];
  return std::bit_cast<double>(bits);
}
inline float FloatAt(const Bytes& b, std::size_t pos)
{
  std::uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | b[pos + static_cast<std::size_t>(i)];
  return std::bit_cast<float>(bits);
}

inline Bytes BytesOf(const iplug::IByteChunk& chunk) { return {chunk.GetData(), chunk.GetData() + chunk.Size()}; }

inline iplug::IByteChunk ChunkOf(const Bytes& bytes)
{
  iplug::IByteChunk chunk;
  chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
  return chunk;
}

}  // namespace qvtest
