#pragma once

#include <cstdint>

namespace iplug {

// Sample type of the processing buffers.
using sample = double;

// Direction of a channel or bus.
enum ERoute { kInput = 0, kOutput = 1 };

// Where a parameter change comes from.
enum EParamSource { kReset, kHost, kPresetRecall, kUI };

// Four-character code with the first character in the most significant byte: "QVN1" -> 0x51564E31.
constexpr std::uint32_t FourCharCode(const char (&code)[5])
{
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

}  // namespace iplug
