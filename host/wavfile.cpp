#include "host/wavfile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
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
constexpr int kMaxChannels = 1024;

// Bytes 2 to 15 of the KSDATAFORMAT_SUBTYPE GUIDs we read; bytes 0 and 1 carry the format tag. The
// ambisonic (B-format) ones hold the same samples as the plain ones.
constexpr std::array<std::uint8_t, 14> kSubtypeTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr std::array<std::uint8_t, 14> kAmbisonicSubtypeTail = {0x00, 0x00, 0x21, 0x07, 0xD3, 0x11, 0x86,
                                                                0x44, 0xC8, 0xC1, 0xCA, 0x00, 0x00, 0x00};

[[noreturn]] void fail(const std::string& reason) { throw AudioFileError(reason); }

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
// In the file's byte order: RIFF is little-endian, RIFX big-endian.
std::uint16_t get16(const std::uint8_t* p, bool big) {
  return big ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : le16(p);
}
std::uint32_t get32(const std::uint8_t* p, bool big) {
  return big ? static_cast<std::uint32_t>(get16(p, true)) << 16 | get16(p + 2, true) : le32(p);
}
void put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

// The format chunk: its first 16 bytes, and 40 for WAVE_FORMAT_EXTENSIBLE. The block size and the
// byte rate are not used: the sample size and the channel count make the frame, and a damaged block
// size does not keep the file from being read.
Format parseFormat(const std::uint8_t* chunk, std::size_t size, bool big) {
  std::uint16_t tag = get16(chunk, big);
  int channels = get16(chunk + 2, big);
  std::uint32_t sampleRate = get32(chunk + 4, big);
  int bits = get16(chunk + 14, big);
  if (tag == kTagExtensible) {
    if (size < 40) fail("extensible format chunk too short");
    if (big) fail("unsupported WAV encoding (WAVE_FORMAT_EXTENSIBLE in a big-endian file)");
    tag = le16(chunk + 24);
    if (!std::equal(kSubtypeTail.begin(), kSubtypeTail.end(), chunk + 26) &&
        !std::equal(kAmbisonicSubtypeTail.begin(), kAmbisonicSubtypeTail.end(), chunk + 26))
      fail("unsupported WAV sub-format");
  }
  if (channels < 1) fail("no channels");
  if (channels > kMaxChannels)
    fail(std::to_string(channels) + " channels, more than the " + std::to_string(kMaxChannels) +
         " supported");
  if (sampleRate < 1) fail("the header gives a sample rate of 0");
  if (sampleRate > 0x7FFFFFFF)
    fail("the header gives a sample rate of " + std::to_string(sampleRate) + ", more than 2147483647");

  // Samples sit in whole bytes, left-aligned: 12 bits in 2, 20 in 3, so the container decides the
  // scale; 1 to 8 bits are unsigned bytes. For WAVE_FORMAT_EXTENSIBLE `bits` is the container size.
  const int bytes = (bits + 7) / 8;
  Format format{};
  if (tag == kTagPcm && bits > 0 && bytes <= 4)
    format.encoding = std::array{Encoding::kUnsigned8, Encoding::kSigned16, Encoding::kSigned24,
                                 Encoding::kSigned32}[bytes - 1];
  else if (tag == kTagFloat && bytes == 4) format.encoding = Encoding::kFloat32;
  else if (tag == kTagFloat && bytes == 8) format.encoding = Encoding::kFloat64;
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
  format.bytesPerSample = bytes;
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

// Bytes from the current position to the end of the file; -1 where the stream cannot tell.
std::int64_t bytesToEnd(std::FILE* file) {
  std::int64_t here = tell(file);
  if (here < 0 || !seekTo(file, 0, SEEK_END)) return -1;
  std::int64_t end = tell(file);
  if (!seekTo(file, here, SEEK_SET)) fail("read error");
  return end < here ? -1 : end - here;
}

// The file from the reader's start, with the position kept here so that chunks are skipped by
// seeking relative to it.
class Stream {
public:
  explicit Stream(std::FILE* file) : mFile(file), mSize(bytesToEnd(file)) {}

  bool sizeKnown() const { return mSize >= 0; }
  // True when the file goes on past `at`, or its size is unknown.
  bool before(std::uint64_t at) const { return mSize < 0 || at < static_cast<std::uint64_t>(mSize); }
  // Bytes that [at, at + n) holds before the end of the file, n where that is unknown.
  std::uint64_t held(std::uint64_t at, std::uint64_t n) const {
    if (mSize < 0) return n;
    auto size = static_cast<std::uint64_t>(mSize);
    return at >= size ? 0 : std::min(n, size - at);
  }

  std::uint64_t pos() const { return mPos; }

  std::size_t read(void* to, std::size_t n) {
    std::size_t got = std::fread(to, 1, n, mFile);
    if (got != n && std::ferror(mFile)) fail("read error");
    mPos += got;
    return got;
  }

  void seek(std::uint64_t at) {
    if (at == mPos) return;
    if (!seekTo(mFile, static_cast<std::int64_t>(at) - static_cast<std::int64_t>(mPos), SEEK_CUR))
      fail("read error");
    mPos = at;
  }

private:
  std::FILE* mFile;
  std::int64_t mSize;
  std::uint64_t mPos = 0;
};

struct Chunk {
  char id[5] = {};
  std::uint32_t size = 0;
  std::uint64_t body = 0;  // where the body starts
  bool cut = false;        // the file ends inside the chunk's header

  bool is(const char* name) const { return std::memcmp(id, name, 4) == 0; }
  // Where the next chunk starts: after the pad byte of an odd size. A "fact" chunk is taken to hold
  // its four bytes of frame count even when its size says less, as libsndfile takes it.
  std::uint64_t end() const {
    std::uint64_t bytes = is("fact") ? std::max<std::uint32_t>(size, 4) : size;
    return body + bytes + (size & 1);
  }
};

enum class Next { kChunk, kEnd, kNotAChunk };

// The chunk after `c`, read into `c`. The list ends where fewer than five bytes are left; after an
// odd-sized chunk other than the data, libsndfile counts its pad byte among them, and so do we. Size
// bytes that the end of the file cuts off count as zero. An ID that is not four printable characters
// means that what follows is not a chunk, and nothing after it is read as one.
Next nextChunk(Stream& in, bool big, Chunk& c) {
  const std::size_t needed = c.size & 1 && !c.is("data") ? 4 : 5;
  std::uint8_t h[8] = {};
  c.body = in.pos();
  std::size_t got = in.read(h, sizeof h);
  if (got < needed) return Next::kEnd;
  for (int i = 0; i < 4; ++i)
    if (h[i] < 0x20 || h[i] > 0x7E) return Next::kNotAChunk;
  std::memcpy(c.id, h, 4);
  c.size = get32(h + 4, big);
  c.body = in.pos();
  c.cut = got < sizeof h;
  return Next::kChunk;
}

// Checks that chunks other than the format and the data must pass wherever they are.
void checkChunk(const Chunk& c, const std::optional<Format>& format) {
  if (c.is("PEAK")) {
    if (!format) fail("PEAK chunk before the format chunk");
    // A version, a time stamp, then a value and a position for every channel.
    if (c.cut) fail("PEAK chunk cut short by the end of the file");
    if (c.size != 8u + 8u * static_cast<std::uint32_t>(format->channels))
      fail("damaged PEAK chunk (" + std::to_string(c.size) + " bytes for " +
           std::to_string(format->channels) + " channels)");
  }
}

// Offsets in the header that finish() fills in.
constexpr long kRiffSizeAt = 4, kFactFramesAt = 46, kDataSizeAt = 54;
constexpr std::uint32_t kHeaderBytes = 58;

}  // namespace

Reader::Reader(std::FILE* file) : mFile(file) {
  Stream in(file);
  std::uint8_t riff[12];
  if (in.read(riff, sizeof riff) != sizeof riff || std::memcmp(riff + 8, "WAVE", 4) != 0)
    fail("not a WAV file");
  if (std::memcmp(riff, "RF64", 4) == 0) fail("RF64 files are not supported, only WAV");
  if (std::memcmp(riff, "RIFX", 4) == 0) mBigEndian = true;
  else if (std::memcmp(riff, "RIFF", 4) != 0) fail("not a WAV file");
  // The RIFF size is not checked: writers that stop early leave it wrong, and the chunks say more.

  std::optional<Format> format;
  Chunk c;
  bool haveData = false;
  for (;;) {
    Next next = nextChunk(in, mBigEndian, c);
    if (next == Next::kEnd) break;
    if (next == Next::kNotAChunk)
      fail("damaged header: no chunk at byte " + std::to_string(c.body));
    if (c.is("fmt ")) {
      if (format) fail("more than one format chunk");
      if (c.size < 16) fail("format chunk too short");
      std::uint8_t body[40];
      std::size_t want = std::min<std::size_t>(c.size, sizeof body);
      if (in.read(body, want) != want) fail("file ends inside the format chunk");
      format = parseFormat(body, want, mBigEndian);
    } else if (c.is("data")) {
      if (!format) fail("no format chunk before the data chunk");
      haveData = true;
      break;
    } else {
      checkChunk(c, format);
    }
    in.seek(c.end());
  }
  if (!haveData) fail(format ? "no data chunk" : "no format chunk");

  mEncoding = static_cast<int>(format->encoding);
  mBytesPerSample = format->bytesPerSample;
  mInfo.sampleRate = format->sampleRate;
  mInfo.channels = format->channels;
  const std::uint64_t frameBytes = static_cast<std::uint64_t>(format->channels) * format->bytesPerSample;
  std::uint64_t dataAt = 0;
  auto takeSamples = [&](const Chunk& data) {
    const std::uint64_t held = in.held(data.body, data.size);
    dataAt = data.body;
    mInfo.truncated = data.cut || held < data.size;
    mInfo.frames = static_cast<std::int64_t>(held / frameBytes);
  };
  takeSamples(c);

  // The chunks after a complete data chunk are read as well, and judged as libsndfile judges them,
  // so that the Linux host and this one accept the same files: a later data chunk takes the place of
  // the earlier one, but one with samples in it that runs to the end of the file is refused; the walk
  // ends quietly at another format chunk or where the chunks stop making sense.
  if (!mInfo.truncated && in.sizeKnown()) {
    in.seek(c.end());
    while (nextChunk(in, mBigEndian, c) == Next::kChunk && !c.is("fmt ")) {
      if (c.is("data")) {
        if (in.held(c.body, c.size) > 0 && !in.before(c.body + c.size))
          fail("a second data chunk runs to the end of the file");
        takeSamples(c);
      } else {
        checkChunk(c, format);
      }
      in.seek(c.end());
    }
  }
  in.seek(dataAt);
  mFramesLeft = mInfo.frames;
  // About 64 KiB per read, in whole frames.
  mBuffer.resize(std::max<std::size_t>(1, 65536 / frameBytes) * frameBytes);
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
    if (mBigEndian && mBytesPerSample > 1)
      for (std::uint8_t* p = mBuffer.data(); p < mBuffer.data() + whole * frameBytes; p += mBytesPerSample)
        std::reverse(p, p + mBytesPerSample);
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
  // Read in blocks of about 64 Ki samples, the result grown as they arrive: a damaged header cannot
  // make it reserve more than the file holds.
  const auto blockFrames = static_cast<std::size_t>(std::clamp<std::int64_t>(
      audio.info.frames, 1, static_cast<std::int64_t>(std::max<std::size_t>(1, 65536 / channels))));
  std::vector<Sample> block(blockFrames * channels);
  while (std::size_t got = reader.read(block.data(), blockFrames))
    audio.samples.insert(audio.samples.end(), block.begin(), block.begin() + got * channels);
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
