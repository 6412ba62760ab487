#include "host/audiofile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include "host/wavfile.h"

#ifdef _WIN32
#  include <io.h>
#  include <process.h>
#  include <sys/stat.h>
#else
#  include <sndfile.h>
#  include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace qv {
namespace {

std::string displayName(const fs::path& path) {
  std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

[[noreturn]] void failRead(const fs::path& path, const std::string& reason) {
  throw AudioFileError("cannot read \"" + displayName(path) + "\": " + reason);
}
[[noreturn]] void failWrite(const fs::path& path, const std::string& reason) {
  throw AudioFileError("cannot write \"" + displayName(path) + "\": " + reason);
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return s;
}

// Reasons from the system or from libsndfile come with a trailing full stop or line break.
std::string oneLine(std::string s) {
  std::replace(s.begin(), s.end(), '\n', ' ');
  while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.pop_back();
  // "No such file or directory" reads as part of our sentence; "WAV ..." keeps its capitals.
  if (s.size() > 1 && s[0] >= 'A' && s[0] <= 'Z' && s[1] >= 'a' && s[1] <= 'z')
    s[0] = static_cast<char>(s[0] + 32);
  return s;
}

void checkReadable(const fs::path& path) {
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) failRead(path, "no such file");
  if (status.type() == fs::file_type::directory) failRead(path, "is a directory");
}

struct OutputFormat {
  std::string_view extension;
  int sndfileFormat;  // libsndfile's major | sub format, 0 where our own writer is used
  // Containers with 32-bit size fields, in bytes of sample data; 0 for no limit of ours.
  std::uint64_t maxDataBytes;
};

constexpr std::uint64_t k32BitLimit = 0xFFFFFFFFull - 4096;  // room for the headers

#ifdef _WIN32
constexpr OutputFormat kOutputFormats[] = {{".wav", 0, 0}, {".wave", 0, 0}};
#else
constexpr OutputFormat kOutputFormats[] = {
    {".wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, k32BitLimit},
    {".wave", SF_FORMAT_WAV | SF_FORMAT_FLOAT, k32BitLimit},
    {".aif", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, k32BitLimit},
    {".aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, k32BitLimit},
    {".aifc", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, k32BitLimit},
    {".caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, 0},
    {".w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, 0},
    {".rf64", SF_FORMAT_RF64 | SF_FORMAT_FLOAT, 0},
    {".au", SF_FORMAT_AU | SF_FORMAT_FLOAT, k32BitLimit},
    {".snd", SF_FORMAT_AU | SF_FORMAT_FLOAT, k32BitLimit},
    // FLAC stores integers only; 24 bits is the finest it has.
    {".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 0},
    {".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0},
    {".oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0},
};
#endif

const OutputFormat& outputFormat(const fs::path& path) {
  std::string ext = lower(displayName(path.extension()));
  for (const OutputFormat& f : kOutputFormats)
    if (f.extension == ext) return f;
  std::string choices;
  for (const OutputFormat& f : kOutputFormats)
    choices += (choices.empty() ? "" : ", ") + std::string(f.extension);
  failWrite(path,
            (ext.empty() ? std::string("no file extension") : "unsupported file extension \"" + ext + "\"") +
                " (choose " + choices + ")");
}

std::string systemError(int error) { return oneLine(std::generic_category().message(error)); }

// Creates a new, empty file beside the target that no one else has opened. Returns its descriptor.
int createTemporary(const fs::path& target, fs::path& temporary) {
  static std::atomic<unsigned> counter{0};
#ifdef _WIN32
  int pid = _getpid();
#else
  int pid = static_cast<int>(getpid());
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path name = ".";
    name += target.filename();
    name += "." + std::to_string(pid) + "." + std::to_string(counter++) + ".tmp";
    temporary = target.parent_path() / name;
#ifdef _WIN32
    int fd = _wopen(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
    if (fd >= 0) return fd;
    if (errno != EEXIST) failWrite(target, systemError(errno));
  }
  failWrite(target, "cannot create a temporary file beside it");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reading

template <AudioSample Sample>
InterleavedAudio<Sample> readInterleaved(const fs::path& path) {
  checkReadable(path);
  try {
#ifdef _WIN32
    std::FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) failRead(path, systemError(errno));
    struct Closer {
      std::FILE* f;
      ~Closer() { std::fclose(f); }
    } closer{file};
    try {
      return wav::read<Sample>(file);
    } catch (const AudioFileError& e) {
      failRead(path, e.what());
    }
#else
    SF_INFO sfInfo{};
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &sfInfo);
    if (!sf) failRead(path, oneLine(sf_strerror(nullptr)));
    struct Closer {
      SNDFILE* f;
      ~Closer() { sf_close(f); }
    } closer{sf};
    if (sfInfo.channels < 1) failRead(path, "no channels");
    if (sfInfo.samplerate < 1) failRead(path, "invalid sample rate");

    InterleavedAudio<Sample> audio;
    audio.info.sampleRate = sfInfo.samplerate;
    audio.info.channels = sfInfo.channels;
    // The header's frame count is only a hint, and a damaged one may claim more than the file holds;
    // no sample takes less than a byte, so the file's size caps the reservation.
    std::error_code ec;
    auto fileBytes = static_cast<sf_count_t>(fs::file_size(path, ec));
    if (!ec && sfInfo.frames > 0)
      audio.samples.reserve(
          static_cast<std::size_t>(std::min(fileBytes / sfInfo.channels, sfInfo.frames) * sfInfo.channels));
    constexpr sf_count_t kChunkFrames = 4096;
    std::vector<Sample> chunk(static_cast<std::size_t>(kChunkFrames * sfInfo.channels));
    for (;;) {
      sf_count_t got;
      if constexpr (std::same_as<Sample, float>) got = sf_readf_float(sf, chunk.data(), kChunkFrames);
      else got = sf_readf_double(sf, chunk.data(), kChunkFrames);
      if (got <= 0) break;
      audio.samples.insert(audio.samples.end(), chunk.begin(), chunk.begin() + got * sfInfo.channels);
      audio.info.frames += got;
    }
    if (sf_error(sf) != SF_ERR_NO_ERROR) failRead(path, oneLine(sf_strerror(sf)));
    return audio;
#endif
  } catch (const std::bad_alloc&) {
    failRead(path, "too large to hold in memory");
  }
}

template <AudioSample Sample>
PlanarAudio<Sample> readPlanar(const fs::path& path) {
  InterleavedAudio<Sample> in = readInterleaved<Sample>(path);
  try {
    PlanarAudio<Sample> out;
    out.info = in.info;
    const auto frames = static_cast<std::size_t>(in.info.frames);
    const auto channels = static_cast<std::size_t>(in.info.channels);
    out.channel.assign(channels, std::vector<Sample>(frames));
    for (std::size_t c = 0; c < channels; ++c)
      for (std::size_t i = 0; i < frames; ++i) out.channel[c][i] = in.samples[i * channels + c];
    return out;
  } catch (const std::bad_alloc&) {
    failRead(path, "too large to hold in memory");
  }
}

template InterleavedAudio<float> readInterleaved<float>(const fs::path&);
template InterleavedAudio<double> readInterleaved<double>(const fs::path&);
template PlanarAudio<float> readPlanar<float>(const fs::path&);
template PlanarAudio<double> readPlanar<double>(const fs::path&);

// ---------------------------------------------------------------------------------------------
// Writing

struct AudioFileWriter::Impl {
  fs::path target;
  fs::path temporary;
  const OutputFormat* format = nullptr;
  int channels = 0;
  int fd = -1;
  std::int64_t frames = 0;
  enum class State { kOpen, kCommitted, kFailed } state = State::kOpen;
  std::vector<float> interleaveBuffer;
#ifdef _WIN32
  std::FILE* file = nullptr;
  std::unique_ptr<wav::FloatWriter> wavWriter;
#else
  SNDFILE* sf = nullptr;
#endif

  // Closes whatever is open and removes the temporary file; never throws.
  void discard() noexcept {
#ifdef _WIN32
    wavWriter.reset();
    if (file) std::fclose(file);  // closes fd as well
    else if (fd >= 0) _close(fd);
    file = nullptr;
    fd = -1;
#else
    if (sf) sf_close(sf);
    sf = nullptr;
    if (fd >= 0) ::close(fd);
    fd = -1;
#endif
    if (!temporary.empty()) {
      std::error_code ec;
      fs::remove(temporary, ec);
      temporary.clear();
    }
  }

  void checkOpen() const {
    if (state == State::kFailed) failWrite(target, "an earlier step failed");
    if (state == State::kCommitted) failWrite(target, "the file is already complete");
  }

  // Runs one step; on any failure, leaves nothing behind and reports it as this file's error.
  template <class Step>
  void guarded(Step&& step) {
    checkOpen();
    try {
      step();
    } catch (const AudioFileError&) {
      state = State::kFailed;
      discard();
      throw;
    } catch (const std::bad_alloc&) {
      state = State::kFailed;
      discard();
      failWrite(target, "out of memory");
    }
  }

  void write(const float* samples, std::size_t count) {
    if (format->maxDataBytes && (frames + static_cast<std::int64_t>(count)) * channels * 4 >
                                    static_cast<std::int64_t>(format->maxDataBytes))
      failWrite(target, "too long for this file format (4 GiB)");
#ifdef _WIN32
    try {
      wavWriter->write(samples, count);
    } catch (const AudioFileError& e) {
      failWrite(target, e.what());
    }
#else
    sf_count_t n = static_cast<sf_count_t>(count);
    if (sf_writef_float(sf, samples, n) != n) failWrite(target, oneLine(sf_strerror(sf)));
#endif
    frames += static_cast<std::int64_t>(count);
  }
};

AudioFileWriter::AudioFileWriter(const fs::path& path, int sampleRate, int channels) : mImpl(new Impl) {
  Impl& m = *mImpl;
  m.target = path;
  m.channels = channels;
  m.format = &outputFormat(path);
  if (sampleRate < 1) failWrite(path, "invalid sample rate " + std::to_string(sampleRate));
  if (channels < 1) failWrite(path, "invalid channel count " + std::to_string(channels));
#ifndef _WIN32
  SF_INFO sfInfo{};
  sfInfo.samplerate = sampleRate;
  sfInfo.channels = channels;
  sfInfo.format = m.format->sndfileFormat;
  if (!sf_format_check(&sfInfo))
    failWrite(path, "this file format cannot hold " + std::to_string(channels) + " channels at " +
                        std::to_string(sampleRate) + " Hz");
#endif
  m.fd = createTemporary(path, m.temporary);
  m.guarded([&] {
#ifdef _WIN32
    m.file = _fdopen(m.fd, "wb");
    if (!m.file) failWrite(path, systemError(errno));
    try {
      m.wavWriter = std::make_unique<wav::FloatWriter>(m.file, sampleRate, channels);
    } catch (const AudioFileError& e) {
      failWrite(path, e.what());
    }
#else
    m.sf = sf_open_fd(m.fd, SFM_WRITE, &sfInfo, SF_FALSE);
    if (!m.sf) failWrite(path, oneLine(sf_strerror(nullptr)));
    // The PEAK chunk that libsndfile adds to float WAV and AIFF stays: it carries the time of writing,
    // so the bytes differ from run to run, but turning it off garbles short AIFF files in
    // libsndfile 1.2.0.

    // Integer formats (FLAC) clip beyond full scale instead of wrapping round.
    sf_command(m.sf, SFC_SET_CLIPPING, nullptr, SF_TRUE);
#endif
  });
}

AudioFileWriter::~AudioFileWriter() {
  if (mImpl->state != Impl::State::kCommitted) mImpl->discard();
}

void AudioFileWriter::writeInterleaved(const float* samples, std::size_t frames) {
  mImpl->guarded([&] { mImpl->write(samples, frames); });
}

void AudioFileWriter::writePlanar(const float* const* channel, std::size_t frames) {
  Impl& m = *mImpl;
  m.guarded([&] {
    constexpr std::size_t kChunkFrames = 4096;
    const auto channels = static_cast<std::size_t>(m.channels);
    m.interleaveBuffer.resize(kChunkFrames * channels);
    for (std::size_t done = 0; done < frames;) {
      std::size_t n = std::min(frames - done, kChunkFrames);
      for (std::size_t i = 0; i < n; ++i)
        for (std::size_t c = 0; c < channels; ++c)
          m.interleaveBuffer[i * channels + c] = channel[c][done + i];
      m.write(m.interleaveBuffer.data(), n);
      done += n;
    }
  });
}

void AudioFileWriter::commit() {
  Impl& m = *mImpl;
  m.guarded([&] {
#ifdef _WIN32
    try {
      m.wavWriter->finish();
    } catch (const AudioFileError& e) {
      failWrite(m.target, e.what());
    }
    m.wavWriter.reset();
    int closed = std::fclose(m.file);
    m.file = nullptr;
    m.fd = -1;
    if (closed != 0) failWrite(m.target, systemError(errno));
#else
    int error = sf_close(m.sf);
    m.sf = nullptr;
    if (error != SF_ERR_NO_ERROR) failWrite(m.target, oneLine(sf_error_number(error)));
    int closed = ::close(m.fd);
    m.fd = -1;
    if (closed != 0) failWrite(m.target, systemError(errno));
#endif
    std::error_code ec;
    fs::rename(m.temporary, m.target, ec);
    if (ec) failWrite(m.target, oneLine(ec.message()));
    m.temporary.clear();
    m.state = Impl::State::kCommitted;
  });
}

std::int64_t AudioFileWriter::framesWritten() const { return mImpl->frames; }

void writeAudioFile(const fs::path& path, const InterleavedAudio<float>& audio) {
  const AudioInfo& info = audio.info;
  if (info.frames < 0 || info.channels < 1 ||
      audio.samples.size() != static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels))
    failWrite(path, "the sample buffer does not match its frame and channel counts");
  AudioFileWriter writer(path, info.sampleRate, info.channels);
  writer.writeInterleaved(audio.samples.data(), static_cast<std::size_t>(info.frames));
  writer.commit();
}

void writeAudioFile(const fs::path& path, const PlanarAudio<float>& audio) {
  const AudioInfo& info = audio.info;
  bool matches = info.frames >= 0 && info.channels >= 1 &&
                 audio.channel.size() == static_cast<std::size_t>(info.channels);
  for (std::size_t c = 0; matches && c < audio.channel.size(); ++c)
    matches = audio.channel[c].size() == static_cast<std::size_t>(info.frames);
  if (!matches) failWrite(path, "the channel buffers do not match their frame and channel counts");
  std::vector<const float*> pointers;
  for (const auto& ch : audio.channel) pointers.push_back(ch.data());
  AudioFileWriter writer(path, info.sampleRate, info.channels);
  writer.writePlanar(pointers.data(), static_cast<std::size_t>(info.frames));
  writer.commit();
}

}  // namespace qv
