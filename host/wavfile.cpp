#include "host/wavfile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

namespace qv::wav {
namespace {

enum class Encoding { kUnsigned8, kSigned16, kSigned24, kSigned32, kFloat32, kFloat64 };

struct Format {
  Encoding encoding;
  int channels;
  int sampleRate;
  int bytesPerSample;
};

constexpr std::uint16_t kTagPcm = 0x0001;
constexpr std::uint16_t kTagFloat = 0x0003;
constexpr std::uint16_t kTagExtensible = 0xFFFE;

// Bytes 2 to 15 of every KSDATAFORMAT_SUBTYPE GUID; bytes 0 and 1 carry the format tag.
constexpr std::array<std::uint8_t, 14> kSubtypeTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

[[noreturn]] void fail(const std::string& reason) { throw AudioFileError(reason); }

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

// True when all n bytes were read; false at a clean or short end of file.
bool readBytes(std::FILE* file, void* to, std::size_t n) {
  std::size_t got = std::fread(to, 1, n, file);
  if (got != n && std::ferror(file)) fail("read error");
  return got == n;
}

Format parseFormat(const std::vector<std::uint8_t>& chunk) {
  if (chunk.size() < 16) fail("format chunk too short");
  std::uint16_t tag = le16(&chunk[0]);
  int channels = le16(&chunk[2]);
  std::uint32_t sampleRate = le32(&chunk[4]);
  int blockAlign = le16(&chunk[12]);
  int bits = le16(&chunk[14]);
  if (tag == kTagExtensible) {
    if (chunk.size() < 40 || le16(&chunk[16]) < 22) fail("extensible format chunk too short");
    tag = le16(&chunk[24]);
    if (!std::equal(kSubtypeTail.begin(), kSubtypeTail.end(), chunk.begin() + 26))
      fail("unsupported WAV sub-format");
  }
  if (channels < 1) fail("no channels");
  if (sampleRate < 1 || sampleRate > 0x7FFFFFFF) fail("invalid sample rate");

  Format format{};
  // For WAVE_FORMAT_EXTENSIBLE `bits` is the container size; samples are left-aligned in it, so
  // decoding by the container is right whatever the valid bits are.
  if (tag == kTagPcm && bits == 8) format.encoding = Encoding::kUnsigned8;
  else if (tag == kTagPcm && bits == 16) format.encoding = Encoding::kSigned16;
  else if (tag == kTagPcm && bits == 24) format.encoding = Encoding::kSigned24;
  else if (tag == kTagPcm && bits == 32) format.encoding = Encoding::kSigned32;
  else if (tag == kTagFloat && bits == 32) format.encoding = Encoding::kFloat32;
  else if (tag == kTagFloat && bits == 64) format.encoding = Encoding::kFloat64;
  else if (tag == kTagPcm || tag == kTagFloat)
    fail("unsupported " + std::string(tag == kTagPcm ? "PCM" : "float") + " sample size of " +
         std::to_string(bits) + " bits");
  else {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", tag);
    fail(std::string("unsupported WAV encoding (format tag ") + hex + ")");
  }
  format.channels = channels;
  format.sampleRate = static_cast<int>(sampleRate);
  format.bytesPerSample = bits / 8;
  if (blockAlign != channels * format.bytesPerSample) fail("inconsistent format chunk");
  return format;
}

template <class Sample>
void decode(Encoding encoding, int bytesPerSample, const std::uint8_t* p, std::size_t count, Sample* out) {
  for (std::size_t i = 0; i < count; ++i, p += bytesPerSample) {
    double v = 0;
    switch (encoding) {
      case Encoding::kUnsigned8: v = (p[0] - 128) / 128.0; break;
      case Encoding::kSigned16: v = static_cast<std::int16_t>(le16(p)) / 32768.0; break;
      case Encoding::kSigned24:
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 |
                                      static_cast<std::uint32_t>(p[1]) << 16 |
                                      static_cast<std::uint32_t>(p[2]) << 24) /
            2147483648.0;
        break;
      case Encoding::kSigned32: v = static_cast<std::int32_t>(le32(p)) / 2147483648.0; break;
      case Encoding::kFloat32: v = std::bit_cast<float>(le32(p)); break;
      case Encoding::kFloat64:
        v = std::bit_cast<double>(static_cast<std::uint64_t>(le32(p)) |
                                  static_cast<std::uint64_t>(le32(p + 4)) << 32);
        break;
    }
    out[i] = static_cast<Sample>(v);
  }
}

std::int64_t tell(std::FILE* file) {
#ifdef _WIN32
  return _ftelli64(file);
#else
  return ftello(file);
#endif
}

bool seekTo(std::FILE* file, std::int64_t at, int whence) {
#ifdef _WIN32
  return _fseeki64(file, at, whence) == 0;
#else
  return fseeko(file, static_cast<off_t>(at), whence) == 0;
#endif
}

void skipBytes(std::FILE* file, std::uint64_t n) {
  if (!seekTo(file, static_cast<std::int64_t>(n), SEEK_CUR)) fail("read error");
}

// Bytes from the current position to the end of the file; -1 where the stream cannot tell.
std::int64_t bytesToEnd(std::FILE* file) {
  std::int64_t here = tell(file);
  if (here < 0 || !seekTo(file, 0, SEEK_END)) return -1;
  std::int64_t end = tell(file);
  if (!seekTo(file, here, SEEK_SET)) fail("read error");
  return end < here ? -1 : end - here;
}

// Offsets in the header that finish() fills in.
constexpr long kRiffSizeAt = 4, kFactFramesAt = 46, kDataSizeAt = 54;
constexpr std::uint32_t kHeaderBytes = 58;

}  // namespace

Reader::Reader(std::FILE* file) : mFile(file) {
  std::uint8_t riff[12];
  if (!readBytes(file, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0)
    fail("not a WAV file");

  std::vector<std::uint8_t> formatChunk;
  for (;;) {
    std::uint8_t header[8];
    if (!readBytes(file, header, sizeof header))
      fail(formatChunk.empty() ? "no format chunk" : "no data chunk");
    std::uint32_t size = le32(header + 4);
    if (std::memcmp(header, "fmt ", 4) == 0) {
      if (size > 4096) fail("format chunk too long");
      formatChunk.resize(size);
      if (!readBytes(file, formatChunk.data(), size)) fail("file ends inside the format chunk");
      if (size % 2) skipBytes(file, 1);
    } else if (std::memcmp(header, "data", 4) == 0) {
      if (formatChunk.empty()) fail("data chunk before the format chunk");
      Format format = parseFormat(formatChunk);
      std::size_t frameBytes = static_cast<std::size_t>(format.channels) * format.bytesPerSample;
      mEncoding = static_cast<int>(format.encoding);
      mBytesPerSample = format.bytesPerSample;
      mInfo.sampleRate = format.sampleRate;
      mInfo.channels = format.channels;
      std::int64_t claimed = size / frameBytes;
      std::int64_t present = bytesToEnd(file);
      if (present >= 0 && present < static_cast<std::int64_t>(size)) {
        mInfo.truncated = true;
        mInfo.frames = std::min<std::int64_t>(claimed, present / static_cast<std::int64_t>(frameBytes));
      } else {
        mInfo.frames = claimed;
      }
      mFramesLeft = mInfo.frames;
      // About 64 KiB per read, in whole frames.
      mBuffer.resize(std::max<std::size_t>(1, 65536 / frameBytes) * frameBytes);
      return;
    } else {
      skipBytes(file, size + (size % 2));
    }
  }
}

template <AudioSample Sample>
std::size_t Reader::read(Sample* interleaved, std::size_t frames) {
  const std::size_t frameBytes = static_cast<std::size_t>(mInfo.channels) * mBytesPerSample;
  const std::size_t bufferFrames = mBuffer.size() / frameBytes;
  std::size_t done = 0;
  while (done < frames && mFramesLeft > 0) {
    std::size_t want = std::min({frames - done, bufferFrames, static_cast<std::size_t>(mFramesLeft)});
    std::size_t got = std::fread(mBuffer.data(), 1, want * frameBytes, mFile);
    if (got < want * frameBytes && std::ferror(mFile)) fail("read error");
    std::size_t whole = got / frameBytes;
    decode(static_cast<Encoding>(mEncoding), mBytesPerSample, mBuffer.data(), whole * mInfo.channels,
           interleaved + done * mInfo.channels);
    done += whole;
    mFramesLeft -= static_cast<std::int64_t>(whole);
    if (whole < want) {
      // The file is shorter than it was when the header was read, or than a stream could tell.
      mInfo.frames -= mFramesLeft;
      mInfo.truncated = true;
      mFramesLeft = 0;
    }
  }
  return done;
}

template std::size_t Reader::read<float>(float*, std::size_t);
template std::size_t Reader::read<double>(double*, std::size_t);

template <AudioSample Sample>
InterleavedAudio<Sample> read(std::FILE* file) {
  Reader reader(file);
  InterleavedAudio<Sample> audio;
  audio.info = reader.info();
  const auto channels = static_cast<std::size_t>(audio.info.channels);
  constexpr std::size_t kBlockFrames = 16384;
  // Grown as frames arrive: a damaged header cannot make it reserve more than the file holds.
  std::size_t got;
  do {
    std::size_t at = audio.samples.size();
    audio.samples.resize(at + kBlockFrames * channels);
    got = reader.read(audio.samples.data() + at, kBlockFrames);
    audio.samples.resize(at + got * channels);
  } while (got > 0);
  audio.info = reader.info();
  return audio;
}

template InterleavedAudio<float> read<float>(std::FILE*);
template InterleavedAudio<double> read<double>(std::FILE*);

FloatWriter::FloatWriter(std::FILE* file, int sampleRate, int channels)
    : mFile(file), mSampleRate(sampleRate), mChannels(channels) {
  if (sampleRate < 1) fail("invalid sample rate");
  // The format chunk holds the block size in 16 bits and the byte rate in 32 bits.
  if (channels < 1 || channels * 4 > 0xFFFF) fail("a WAV file holds 1 to 16383 channels");
  if (static_cast<std::uint64_t>(sampleRate) * channels * 4 > 0xFFFFFFFFu)
    fail("sample rate too high for a WAV file");
  mMaxFrames = (0xFFFFFFFFu - kHeaderBytes + 8) / (4u * static_cast<std::uint32_t>(channels));
  writeHeader();
}

void FloatWriter::writeHeader() {
  std::uint32_t dataBytes = static_cast<std::uint32_t>(mFrames) * 4u * static_cast<std::uint32_t>(mChannels);
  std::uint8_t h[kHeaderBytes] = {};
  std::memcpy(h, "RIFF", 4);
  put32(h + kRiffSizeAt, kHeaderBytes - 8 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 18);
  put16(h + 20, kTagFloat);
  put16(h + 22, static_cast<std::uint32_t>(mChannels));
  put32(h + 24, static_cast<std::uint32_t>(mSampleRate));
  put32(h + 28, static_cast<std::uint32_t>(mSampleRate) * 4u * static_cast<std::uint32_t>(mChannels));
  put16(h + 32, 4u * static_cast<std::uint32_t>(mChannels));
  put16(h + 34, 32);
  put16(h + 36, 0);  // no extension bytes
  std::memcpy(h + 38, "fact", 4);
  put32(h + 42, 4);
  put32(h + kFactFramesAt, static_cast<std::uint32_t>(mFrames));
  std::memcpy(h + 50, "data", 4);
  put32(h + kDataSizeAt, dataBytes);
  if (std::fwrite(h, 1, sizeof h, mFile) != sizeof h) fail("write error");
}

void FloatWriter::write(const float* interleaved, std::size_t frames) {
  if (static_cast<std::uint64_t>(frames) > static_cast<std::uint64_t>(mMaxFrames - mFrames))
    fail("too long for a WAV file (4 GiB)");
  std::uint8_t buffer[4096];
  std::size_t samples = frames * static_cast<std::size_t>(mChannels);
  for (std::size_t done = 0; done < samples;) {
    std::size_t n = std::min(samples - done, sizeof buffer / 4);
    for (std::size_t i = 0; i < n; ++i)
      put32(buffer + 4 * i, std::bit_cast<std::uint32_t>(interleaved[done + i]));
    if (std::fwrite(buffer, 4, n, mFile) != n) fail("write error");
    done += n;
  }
  mFrames += static_cast<std::int64_t>(frames);
}

void FloatWriter::finish() {
  if (std::fflush(mFile) != 0 || std::fseek(mFile, 0, SEEK_SET) != 0) fail("write error");
  writeHeader();
  if (std::fflush(mFile) != 0) fail("write error");
}

}  // namespace qv::wav
