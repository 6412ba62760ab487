/*
 * Reads audio files, either whole into memory or block by block, and writes float audio files
 * through a temporary file that is renamed into place. On Linux both directions go through
 * libsndfile; on Windows reading goes through wav::Reader and writing through wav::FloatWriter.
 * AudioSource wraps one open file and serves readInterleaved, readPlanar and AudioFileReader.
 * AudioFileWriter::Impl holds the temporary file, its descriptor and a state that moves from open
 * to committed or failed. A writer is used as construct, write any number of times, then commit,
 * and every error is thrown as AudioFileError with the file's name in its message.
 */
#include "host/audiofile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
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

// Copies the path's UTF-8 bytes into a plain string, so messages carry the name as UTF-8 whatever
// the platform's native path type is.
std::string displayName(const fs::path& path) {
  std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

// Both helpers throw and never return, so callers can end functions that return a value with them,
// as outputFormat and createTemporary do.
[[noreturn]] void failRead(const fs::path& path, const std::string& reason) {
  throw AudioFileError("cannot read \"" + displayName(path) + "\": " + reason);
}
[[noreturn]] void failWrite(const fs::path& path, const std::string& reason) {
  throw AudioFileError("cannot write \"" + displayName(path) + "\": " + reason);
}

// Lowers ASCII letters only; other bytes, including those of multibyte UTF-8 characters, pass
// through unchanged, so ".WAV" becomes ".wav".
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return s;
}

// Reasons from the system or from libsndfile come with a trailing full stop or line break.
std::string oneLine(std::string s) {
  // Worked example: "No such file or directory.\n" loses its line break and full stop here and
  // below, then the next step lowers its first letter to give "no such file or directory".
  std::replace(s.begin(), s.end(), '\n', ' ');
  while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.pop_back();
  // "No such file or directory" reads as part of our sentence; "WAV ..." keeps its capitals.
  if (s.size() > 1 && s[0] >= 'A' && s[0] <= 'Z' && s[1] >= 'a' && s[1] <= 'z')
    s[0] = static_cast<char>(s[0] + 32);
  return s;
}

// Only a missing path or a folder gets its own wording here; errors from status are dropped, and
// any other problem is left for the open that follows to report.
void checkReadable(const fs::path& path) {
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) failRead(path, "no such file");
  if (status.type() == fs::file_type::directory) failRead(path, "is a directory");
}

// One row per extension the writer accepts; outputFormat matches a path against the extension
// column.
struct OutputFormat {
  std::string_view extension;
  int sndfileFormat;  // libsndfile's major | sub format, 0 where our own writer is used
  // Containers with 32-bit size fields, in bytes of sample data; 0 for no limit of ours.
  std::uint64_t maxDataBytes;
};

// 0xFFFFFFFF less 4096 is 4294963199 bytes; at 4 bytes per float sample in stereo, that allows
// 536870399 frames.
constexpr std::uint64_t k32BitLimit = 0xFFFFFFFFull - 4096;  // room for the headers

#ifdef _WIN32
// The Windows rows leave sndfileFormat unused, and a maxDataBytes of 0 means Impl::write makes no
// size check of its own.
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

// Compares the lowercased extension with each row, so "Take.AIFF" finds ".aiff". With no match,
// the message lists every extension of this platform, as in "unsupported file extension ".mp3"
// (choose .wav, .wave, ...)"; an empty extension reports "no file extension".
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

// Turns an errno value into the system's text, shaped by oneLine to fit inside our sentence.
std::string systemError(int error) { return oneLine(std::generic_category().message(error)); }

// Creates a new, empty file beside the target that no one else has opened. Returns its descriptor.
int createTemporary(const fs::path& target, fs::path& temporary) {
  // Shared by all writers in the process, so two writers in one process draw different numbers;
  // the process id keeps names apart between processes.
  static std::atomic<unsigned> counter{0};
#ifdef _WIN32
  int pid = _getpid();
#else
  int pid = static_cast<int>(getpid());
#endif
  // O_EXCL makes the open fail with EEXIST when a file of that name already exists. That case
  // moves on to the next counter value, up to 100 tries, while any other error is reported at
  // once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The name starts with a dot and sits in the target's own folder, so commit renames within one
    // folder: "out.wav" becomes ".out.wav.1234.0.tmp" for pid 1234 and counter 0.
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

namespace {

#ifndef _WIN32
// libsndfile tells what it noticed in a header only in its log, as lines like
// "data : 80000 (should be 53304)": a size the header gives beside the one the file has room for.
bool logSaysShorter(const std::string& log) {
  // For "data : 80000 (should be 53304)", at is the space before the bracket and start is the
  // space after the colon. claimed reads 80000, and there reads 53304 from 12 characters on, past
  // " (should be ". Since 80000 > 53304, the header claims more than the file holds.
  for (std::size_t at = log.find(" (should be "); at != std::string::npos; at = log.find(" (should be ", at + 1)) {
    const std::size_t start = log.find_last_of(": ", at - 1);
    if (start == std::string::npos) continue;
    const long long claimed = std::atoll(log.c_str() + start + 1);
    const long long there = std::atoll(log.c_str() + at + 12);
    if (claimed > there) return true;
  }
  // When the log shows no shorter size, the phrase "ended unexpectedly" is the other sign of a cut
  // file.
  return log.find("ended unexpectedly") != std::string::npos;
}

// The value after the last "name :" in the log, if any.
std::optional<long long> logValue(const std::string& log, const std::string& name) {
  std::optional<long long> value;
  // Each match must be followed, after any spaces, by a colon, and matches without one are
  // skipped. Later matches overwrite earlier ones, so " Channels : 0" yields 0.
  for (std::size_t at = log.find(name); at != std::string::npos; at = log.find(name, at + 1)) {
    std::size_t colon = log.find_first_not_of(' ', at + name.size());
    if (colon == std::string::npos || log[colon] != ':') continue;
    value = std::atoll(log.c_str() + colon + 1);
  }
  return value;
}

// Fills a zeroed 16384-byte buffer with libsndfile's log and trims it at the first NUL.
std::string logText(SNDFILE* sf) {
  std::string log(16384, '\0');
  sf_command(sf, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
  log.resize(std::strlen(log.c_str()));
  return log;
}

// libsndfile refuses a header that gives no channels or no sample rate as an incomplete SF_INFO;
// the log of the failed open has the values the header gave.
std::string openFailure() {
  const std::string reason = oneLine(sf_strerror(nullptr));
  const std::string log = logText(nullptr);
  if (const auto channels = logValue(log, " Channels"); channels && *channels < 1) return "no channels";
  // A negative rate is shown as its value plus 2^32, the unsigned reading of the same 32 bits: -1
  // shows as 4294967295, which is above the int limit 2147483647.
  if (const auto rate = logValue(log, " Sample rate"); rate && *rate < 1)
    return *rate == 0 ? "the header gives a sample rate of 0"
                      : "the header gives a sample rate of " + std::to_string(*rate + 4294967296LL) +
                            ", more than 2147483647";
  // Any other failure keeps libsndfile's own reason.
  return reason;
}
#endif

// An open file read from its first frame on, in whole frames.
class AudioSource {
public:
  // checkReadable runs first, so a missing file or a folder gets its plain message before any
  // library reports on it.
  explicit AudioSource(const fs::path& path) : mPath(path) {
    checkReadable(path);
#ifdef _WIN32
    mFile = _wfopen(path.c_str(), L"rb");
    if (!mFile) failRead(path, systemError(errno));
    try {
      // If wav::Reader throws while parsing the header, the FILE is closed here, because the
      // destructor does not run for a constructor that fails; the message is then rethrown with
      // the path named.
      mWav.emplace(mFile);
    } catch (const AudioFileError& e) {
      std::fclose(mFile);
      failRead(path, e.what());
    }
    mInfo = mWav->info();
#else
    open();
    // SF_COUNT_MAX marks an unknown length. The first pass only counts, since read() leaves frames
    // alone while it is SF_COUNT_MAX. The second open() restarts the position and mRead at zero,
    // and frames is then set to the count.
    if (mInfo.frames == SF_COUNT_MAX) {
      // A stream that does not say its length (an Ogg file cut short): counted, then read again.
      std::int64_t frames = 0;
      std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames * mInfo.channels));
      while (const std::size_t got = read(chunk.data(), kChunkFrames)) frames += static_cast<std::int64_t>(got);
      sf_close(mSndfile);
      open();
      mInfo.frames = frames;
    }
#endif
  }
  // The Windows reader is destroyed before the FILE it reads from is closed.
  ~AudioSource() {
#ifdef _WIN32
    mWav.reset();
    std::fclose(mFile);
#else
    sf_close(mSndfile);
#endif
  }
  AudioSource(const AudioSource&) = delete;
  AudioSource& operator=(const AudioSource&) = delete;

  // Holds the truncation found so far; frames and truncated can still change after a read.
  const AudioInfo& info() const { return mInfo; }

  // Up to `frames` frames, interleaved; fewer only at the end of the file. A file that ends before
  // the frames it was found to hold (it shrank while being read) ends there, marked truncated.
  template <AudioSample Sample>
  std::size_t read(Sample* interleaved, std::size_t frames) {
#ifdef _WIN32
    try {
      const std::size_t got = mWav->read<Sample>(interleaved, frames);
      mInfo = mWav->info();
      return got;
    } catch (const AudioFileError& e) {
      failRead(mPath, e.what());
    }
#else
    const auto want = static_cast<sf_count_t>(frames);
    sf_count_t got;
    // if constexpr picks the libsndfile call for the sample type at compile time.
    if constexpr (std::same_as<Sample, float>) got = sf_readf_float(mSndfile, interleaved, want);
    else got = sf_readf_double(mSndfile, interleaved, want);
    // An error reported by sf_error throws. Otherwise got is clamped at zero before it is added,
    // so mRead never goes backward.
    if (sf_error(mSndfile) != SF_ERR_NO_ERROR) failRead(mPath, oneLine(sf_strerror(mSndfile)));
    got = std::max<sf_count_t>(got, 0);
    mRead += got;
    // A short read before the expected count means the file shrank. If a 1000-frame header yields
    // 600 frames for a 4096-frame request, frames becomes 600 and truncated is set. A short read
    // that ends exactly at frames is the normal end, and an unknown length is never marked.
    if (got < want && mRead < mInfo.frames && mInfo.frames != SF_COUNT_MAX) {
      mInfo.frames = mRead;
      mInfo.truncated = true;
    }
    return static_cast<std::size_t>(got);
#endif
  }

  // Frames per block in the counting pass, readInterleaved and AudioFileReader, all of which size
  // their buffers from it.
  static constexpr std::size_t kChunkFrames = 4096;

private:
#ifndef _WIN32
  // Called by the constructor and again after the counting pass. It opens by path and sets every
  // field of mInfo anew, including truncated from the header log.
  void open() {
    SF_INFO sfInfo{};
    mSndfile = sf_open(mPath.c_str(), SFM_READ, &sfInfo);
    if (!mSndfile) failRead(mPath, openFailure());
    // A header with no channels or no rate can still open; it is refused here, and the handle is
    // closed first because the throw skips the destructor.
    if (sfInfo.channels < 1 || sfInfo.samplerate < 1) {
      sf_close(mSndfile);
      failRead(mPath, sfInfo.channels < 1 ? "no channels" : "the header gives a sample rate of 0");
    }
    mInfo.sampleRate = sfInfo.samplerate;
    mInfo.channels = sfInfo.channels;
    mInfo.frames = sfInfo.frames;
    mInfo.truncated = logSaysShorter(logText(mSndfile));
    mRead = 0;
  }
#endif

  fs::path mPath;
  AudioInfo mInfo;
#ifdef _WIN32
  std::FILE* mFile = nullptr;
  std::optional<wav::Reader> mWav;
#else
  SNDFILE* mSndfile = nullptr;
  // Frames returned since the last open(); read compares it with mInfo.frames to find truncation.
  sf_count_t mRead = 0;
#endif
};

}  // namespace

// AudioFileError from AudioSource passes through unchanged; only an allocation failure becomes a
// read error naming the file.
template <AudioSample Sample>
InterleavedAudio<Sample> readInterleaved(const fs::path& path) {
  try {
    AudioSource source(path);
    const AudioInfo& info = source.info();
    const auto channels = static_cast<std::size_t>(info.channels);
    InterleavedAudio<Sample> audio;
    // A damaged header may claim more frames than the file holds; no sample takes less than a
    // byte, so the file's size caps the reservation.
    std::error_code ec;
    // If a header claims 10^12 stereo frames in a 1000000-byte file, the reservation is
    // min(500000, 10^12) frames, or 1000000 samples. An error from file_size skips the
    // reservation, and the vector grows as reading goes on.
    const auto fileBytes = static_cast<std::int64_t>(fs::file_size(path, ec));
    if (!ec && info.frames > 0)
      audio.samples.reserve(static_cast<std::size_t>(std::min<std::int64_t>(fileBytes / info.channels, info.frames)) *
                            channels);
    std::vector<Sample> chunk(AudioSource::kChunkFrames * channels);
    while (const std::size_t got = source.read(chunk.data(), AudioSource::kChunkFrames))
      audio.samples.insert(audio.samples.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got * channels));
    audio.info = info;
    // frames is recounted from what was read, so it agrees with samples even when the header was
    // wrong.
    audio.info.frames = static_cast<std::int64_t>(audio.samples.size() / channels);
    return audio;
  } catch (const std::bad_alloc&) {
    failRead(path, "too large to hold in memory");
  }
}

template <AudioSample Sample>
PlanarAudio<Sample> readPlanar(const fs::path& path) {
  // Reads everything interleaved, then splits it, so both copies are held until the split ends;
  // the read reports its own errors.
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

// Only float and double are instantiated, which matches the AudioSample concept.
template InterleavedAudio<float> readInterleaved<float>(const fs::path&);
template InterleavedAudio<double> readInterleaved<double>(const fs::path&);
template PlanarAudio<float> readPlanar<float>(const fs::path&);
template PlanarAudio<double> readPlanar<double>(const fs::path&);

// source is declared before interleaved, so it is built first and the buffer can be sized from its
// channel count; swapping the two members would call info() on an unopened source.
struct AudioFileReader::Impl {
  explicit Impl(const fs::path& path)
      : source(path), interleaved(AudioSource::kChunkFrames * static_cast<std::size_t>(source.info().channels)) {}
  AudioSource source;
  std::vector<float> interleaved;
};

AudioFileReader::AudioFileReader(const fs::path& path) : mImpl(std::make_unique<Impl>(path)) {}
AudioFileReader::~AudioFileReader() = default;

const AudioInfo& AudioFileReader::info() const { return mImpl->source.info(); }

// Reads blocks of at most kChunkFrames and scatters each into the caller's buffers at offset done;
// a block shorter than asked is the end of the file and stops the loop. channel must hold
// info().channels pointers, each with room for frames values.
std::size_t AudioFileReader::readPlanar(float* const* channel, std::size_t frames) {
  Impl& m = *mImpl;
  const auto channels = static_cast<std::size_t>(m.source.info().channels);
  std::size_t done = 0;
  while (done < frames) {
    const std::size_t want = std::min(frames - done, AudioSource::kChunkFrames);
    const std::size_t got = m.source.read(m.interleaved.data(), want);
    for (std::size_t i = 0; i < got; ++i)
      for (std::size_t c = 0; c < channels; ++c) channel[c][done + i] = m.interleaved[i * channels + c];
    done += got;
    if (got < want) break;
  }
  return done;
}

// ---------------------------------------------------------------------------------------------
// Writing

struct AudioFileWriter::Impl {
  fs::path target;
  fs::path temporary;
  const OutputFormat* format = nullptr;
  int channels = 0;
  int fd = -1;
  std::int64_t frames = 0;
  // kOpen allows writes and commit; kCommitted and kFailed make every later guarded step throw
  // through checkOpen.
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
    // checkOpen throws before the try, so a call after commit or after a failure leaves the state
    // and files as they are. Exceptions of other types pass through without discard; the
    // destructor then removes the temporary file because the state is not kCommitted.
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
    // Checks the data size before writing: 4 bytes per sample, times channels, times all frames so
    // far plus this call. For stereo WAV, a write that would pass 536870399 frames in total fails
    // before any of its samples are written.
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
    // A partial write counts as a failure.
    if (sf_writef_float(sf, samples, n) != n) failWrite(target, oneLine(sf_strerror(sf)));
#endif
    // frames advances only after the samples were accepted, so framesWritten counts what reached
    // the writer.
    frames += static_cast<std::int64_t>(count);
  }
};

// Checks that need no file run before createTemporary, so an unknown extension, a bad rate or
// channel count, a folder at the target, or a combination the format cannot store fails with no
// file created. From createTemporary on, each failure goes through guarded and removes the
// temporary file.
AudioFileWriter::AudioFileWriter(const fs::path& path, int sampleRate, int channels) : mImpl(new Impl) {
  Impl& m = *mImpl;
  m.target = path;
  m.channels = channels;
  m.format = &outputFormat(path);
  if (sampleRate < 1) failWrite(path, "invalid sample rate " + std::to_string(sampleRate));
  if (channels < 1) failWrite(path, "invalid channel count " + std::to_string(channels));
  // Found now, not when the finished file would be renamed onto it.
  if (std::error_code ec; fs::is_directory(path, ec)) failWrite(path, "is a directory");
#ifndef _WIN32
  SF_INFO sfInfo{};
  sfInfo.samplerate = sampleRate;
  sfInfo.channels = channels;
  sfInfo.format = m.format->sndfileFormat;
  // sf_format_check tests format, rate and channel count together.
  if (!sf_format_check(&sfInfo))
    failWrite(path, "this file format cannot hold " + std::to_string(channels) + " channels at " +
                        std::to_string(sampleRate) + " Hz");
#endif
  m.fd = createTemporary(path, m.temporary);
  m.guarded([&] {
#ifdef _WIN32
    // _fdopen hands fd to the FILE, after which fclose closes both; discard relies on that.
    m.file = _fdopen(m.fd, "wb");
    if (!m.file) failWrite(path, systemError(errno));
    try {
      m.wavWriter = std::make_unique<wav::FloatWriter>(m.file, sampleRate, channels);
    } catch (const AudioFileError& e) {
      failWrite(path, e.what());
    }
#else
    // SF_FALSE stops sf_close from closing fd, so commit closes the descriptor separately and
    // discard closes it on failure.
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

// An uncommitted writer, whether failed or simply dropped, removes its temporary file.
AudioFileWriter::~AudioFileWriter() {
  if (mImpl->state != Impl::State::kCommitted) mImpl->discard();
}

void AudioFileWriter::writeInterleaved(const float* samples, std::size_t frames) {
  mImpl->guarded([&] { mImpl->write(samples, frames); });
}

// Interleaves at most 4096 frames at a time into interleaveBuffer, which keeps its size between
// calls, and hands each block to write. A size limit reached partway fails the whole writer,
// discarding the blocks already written.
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

// Both closes come before the rename, so the file is complete when it appears at the target, and a
// failed close stops the rename. Clearing temporary and setting kCommitted leave the renamed file
// in place for the destructor.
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
    // sf_close finishes the file through libsndfile; the descriptor stays open because of
    // close_desc false and is closed next.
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

// The shape is checked before the writer is built, so a mismatch creates no file: 2 channels of
// 100 frames need exactly 200 samples.
void writeAudioFile(const fs::path& path, const InterleavedAudio<float>& audio) {
  const AudioInfo& info = audio.info;
  if (info.frames < 0 || info.channels < 1 ||
      audio.samples.size() != static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels))
    failWrite(path, "the sample buffer does not match its frame and channel counts");
  AudioFileWriter writer(path, info.sampleRate, info.channels);
  writer.writeInterleaved(audio.samples.data(), static_cast<std::size_t>(info.frames));
  writer.commit();
}

// There must be info.channels vectors, each exactly info.frames long; pointers then exposes their
// data in channel order for writePlanar.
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
