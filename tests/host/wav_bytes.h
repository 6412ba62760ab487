#pragma once

// Hand-made WAV files for the audio-file tests, and the cases that every reader must decode alike.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "host/audiofile.h"
#include "host/wavfile.h"

#ifdef _WIN32
#  include <process.h>
#else
#  include <unistd.h>
#endif

namespace wavbytes {

using Bytes = std::vector<std::uint8_t>;

inline void put(Bytes& b, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void put(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// A chunk with its header and, for an odd size, the pad byte.
inline Bytes chunk(const std::string& id, const Bytes& body, std::uint32_t claimedSize = 0) {
  Bytes b;
  put(b, id);
  put(b, claimedSize ? claimedSize : body.size(), 4);
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() % 2) b.push_back(0);
  return b;
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}
inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline Bytes le32(std::uint32_t v) {
  Bytes b;
  put(b, v, 4);
  return b;
}

// A chunk as a careless writer leaves it: no pad byte after an odd size.
inline Bytes unpadded(const std::string& id, const Bytes& body) {
  Bytes b = text(id);
  put(b, body.size(), 4);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// The 16 bytes that every format chunk starts with; the block size is the frame's whole bytes unless
// given.
inline Bytes fmtBody(std::uint16_t tag, int channels, std::uint32_t rate, int bits, int blockAlign = -1,
                     std::uint32_t byteRate = ~0u) {
  if (blockAlign < 0) blockAlign = channels * ((bits + 7) / 8);
  Bytes b;
  put(b, tag, 2);
  put(b, static_cast<std::uint64_t>(channels), 2);
  put(b, rate, 4);
  put(b, byteRate != ~0u ? byteRate : rate * static_cast<std::uint32_t>(blockAlign), 4);
  put(b, static_cast<std::uint64_t>(blockAlign), 2);
  put(b, static_cast<std::uint64_t>(bits), 2);
  return b;
}

// A format chunk; other tags than PCM get the two bytes of an empty extension.
inline Bytes fmt(std::uint16_t tag, int channels, std::uint32_t rate, int bits, int blockAlign = -1) {
  Bytes b = fmtBody(tag, channels, rate, bits, blockAlign < 0 ? channels * bits / 8 : blockAlign);
  if (tag != 1) put(b, 0, 2);
  return chunk("fmt ", b);
}

// Bytes 2 to 15 of the KSDATAFORMAT_SUBTYPE GUIDs, plain and ambisonic.
constexpr std::uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr std::uint8_t kAmbisonicGuidTail[14] = {0x00, 0x00, 0x21, 0x07, 0xD3, 0x11, 0x86,
                                                 0x44, 0xC8, 0xC1, 0xCA, 0x00, 0x00, 0x00};

// WAVE_FORMAT_EXTENSIBLE with the KSDATAFORMAT_SUBTYPE of `subTag` (1 PCM, 3 float).
struct Extensible {
  std::uint16_t subTag = 1;
  int channels = 2;
  std::uint32_t rate = 48000;
  int containerBits = 16;
  int validBits = 16;
  std::uint32_t mask = 3;  // speakers
  std::uint16_t cbSize = 22;
  const std::uint8_t* tail = kGuidTail;
  int flipTailByte = -1;  // a GUID one bit off
};

inline Bytes extensibleBody(const Extensible& x) {
  Bytes b = fmtBody(0xFFFE, x.channels, x.rate, x.containerBits);
  put(b, x.cbSize, 2);
  put(b, static_cast<std::uint64_t>(x.validBits), 2);
  put(b, x.mask, 4);
  put(b, x.subTag, 2);
  for (int i = 0; i < 14; ++i)
    b.push_back(static_cast<std::uint8_t>(x.tail[i] ^ (i == x.flipTailByte ? 1 : 0)));
  return b;
}
inline Bytes fmtx(const Extensible& x) { return chunk("fmt ", extensibleBody(x)); }

inline Bytes fmtExtensible(std::uint16_t subTag, int channels, std::uint32_t rate, int containerBits,
                           int validBits) {
  return fmtx({.subTag = subTag,
               .channels = channels,
               .rate = rate,
               .containerBits = containerBits,
               .validBits = validBits,
               .mask = channels == 2 ? 3u : 4u});
}

inline Bytes riff(std::initializer_list<Bytes> chunks) {
  Bytes body;
  put(body, "WAVE");
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b;
  put(b, "RIFF");
  put(b, body.size(), 4);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// RIFX: the RIFF layout with every number big-endian; `extension` follows the format chunk's first
// 16 bytes.
inline void putBig(Bytes& b, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline Bytes bigChunk(const std::string& id, const Bytes& body) {
  Bytes b = text(id);
  putBig(b, body.size(), 4);
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() % 2) b.push_back(0);
  return b;
}
inline Bytes rifx(std::uint16_t tag, int channels, int bits, const Bytes& samples,
                  const Bytes& extension = {}) {
  int bytes = (bits + 7) / 8;
  Bytes f;
  putBig(f, tag, 2);
  putBig(f, static_cast<std::uint64_t>(channels), 2);
  putBig(f, 44100, 4);
  putBig(f, 44100u * static_cast<std::uint32_t>(channels * bytes), 4);
  putBig(f, static_cast<std::uint64_t>(channels * bytes), 2);
  putBig(f, static_cast<std::uint64_t>(bits), 2);
  f.insert(f.end(), extension.begin(), extension.end());
  Bytes body = cat({text("WAVE"), bigChunk("fmt ", f), bigChunk("data", samples)});
  Bytes b = text("RIFX");
  putBig(b, body.size(), 4);
  return cat({b, body});
}

inline Bytes pcm(std::initializer_list<std::int64_t> samples, int bytes) {
  Bytes b;
  for (std::int64_t s : samples) put(b, static_cast<std::uint64_t>(bytes == 1 ? s + 128 : s), bytes);
  return b;
}
inline Bytes f32(std::initializer_list<float> samples) {
  Bytes b;
  for (float s : samples) put(b, std::bit_cast<std::uint32_t>(s), 4);
  return b;
}
inline Bytes f64(std::initializer_list<double> samples) {
  Bytes b;
  for (double s : samples) put(b, std::bit_cast<std::uint64_t>(s), 8);
  return b;
}

inline void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file through our own reader.
template <qv::AudioSample Sample>
qv::InterleavedAudio<Sample> readOwnWav(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.string().c_str(), "rb"), &std::fclose);
  if (!file) throw qv::AudioFileError("cannot open " + path.string());
  return qv::wav::read<Sample>(file.get());
}

// An empty folder of the test's own; the process id keeps apart runs of the same test in several
// build trees at once.
inline std::filesystem::path freshFolder(const std::string& name) {
#ifdef _WIN32
  int pid = _getpid();
#else
  int pid = static_cast<int>(getpid());
#endif
  std::string leaf = name + "-" + std::to_string(pid);
  for (char& c : leaf)
    if (c == '/') c = '-';
  std::filesystem::path dir = std::filesystem::temp_directory_path() / leaf;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// A WAV file and what it decodes to: interleaved samples, full scale +-1.
struct ReadCase {
  const char* name;
  Bytes file;
  qv::AudioInfo info;
  std::vector<double> samples;
};

inline std::vector<ReadCase> readCases() {
  constexpr double k15 = 32768.0, k23 = 8388608.0, k31 = 2147483648.0;
  return {
      {"pcm8",
       riff({fmt(1, 1, 8000, 8), chunk("data", pcm({-128, 127, 0, 1}, 1))}),
       {8000, 1, 4},
       {-1.0, 127 / 128.0, 0.0, 1 / 128.0}},
      {"pcm16",
       riff({fmt(1, 2, 44100, 16), chunk("data", pcm({-32768, 32767, 0, 1, -1, 12345}, 2))}),
       {44100, 2, 3},
       {-1.0, 32767 / k15, 0.0, 1 / k15, -1 / k15, 12345 / k15}},
      {"pcm24",
       riff({fmt(1, 2, 96000, 24), chunk("data", pcm({-8388608, 8388607, 1, -1}, 3))}),
       {96000, 2, 2},
       {-1.0, 8388607 / k23, 1 / k23, -1 / k23}},
      {"pcm32",
       riff({fmt(1, 1, 48000, 32), chunk("data", pcm({-2147483648LL, 2147483647LL, 256}, 4))}),
       {48000, 1, 3},
       {-1.0, 2147483647 / k31, 256 / k31}},
      // Float is read as stored, beyond full scale too.
      {"float32",
       riff({fmt(3, 2, 48000, 32), chunk("fact", pcm({2}, 4)),
             chunk("data", f32({1.5f, -0.25f, 1e-30f, -2.0f}))}),
       {48000, 2, 2},
       {1.5, -0.25, double(1e-30f), -2.0}},
      {"float64",
       riff({fmt(3, 1, 22050, 64), chunk("data", f64({0.125, -3.0}))}),
       {22050, 1, 2},
       {0.125, -3.0}},
      {"extensible pcm24",
       riff({fmtExtensible(1, 2, 48000, 24, 24), chunk("data", pcm({4194304, -4194304}, 3))}),
       {48000, 2, 1},
       {0.5, -0.5}},
      // 20 valid bits left-aligned in a 24-bit container read as 24-bit.
      {"extensible pcm20 in 24",
       riff({fmtExtensible(1, 1, 48000, 24, 20), chunk("data", pcm({16, -8388608}, 3))}),
       {48000, 1, 2},
       {16 / k23, -1.0}},
      {"extensible float",
       riff({fmtExtensible(3, 2, 44100, 32, 32), chunk("data", f32({0.75f, -1.25f, 0.0f, 1.0f}))}),
       {44100, 2, 2},
       {0.75, -1.25, 0.0, 1.0}},
      // Chunks other than format and data are skipped, odd-sized ones with their pad byte.
      {"other chunks",
       riff({chunk("JUNK", Bytes(5, 0xEE)), fmt(1, 1, 48000, 16), chunk("LIST", Bytes(3, 'x')),
             chunk("data", pcm({16384, -16384}, 2)), chunk("smpl", Bytes(4, 0))}),
       {48000, 1, 2},
       {0.5, -0.5}},
      {"no frames", riff({fmt(1, 2, 48000, 16), chunk("data", {})}), {48000, 2, 0}, {}},
  };
}

}  // namespace wavbytes
