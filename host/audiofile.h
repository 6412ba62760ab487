#pragma once

// Audio files for the host: reading any supported file into float or double buffers, and writing
// 32-bit float output in the format that the output's extension names.
//
// Linux reads and writes through libsndfile. Windows has no libsndfile here: it reads WAV (PCM of any
// bit count in 1 to 4 bytes, 32/64-bit float, plain, WAVE_FORMAT_EXTENSIBLE or big-endian RIFX),
// taking and refusing what libsndfile takes and refuses, and writes 32-bit float WAV with our own code.
//
// Every failure throws AudioFileError with a one-line message that names the file. Output never
// appears half written: it goes to a temporary file beside the target, which is renamed onto the
// target only when complete and removed on any failure.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

namespace qv {

class AudioFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct AudioInfo {
  int sampleRate = 0;       // Hz, at least 1
  int channels = 0;         // at least 1
  std::int64_t frames = 0;  // samples per channel, may be 0
  bool truncated = false;   // the header promised more frames than the file holds
};

template <class Sample>
concept AudioSample = std::same_as<Sample, float> || std::same_as<Sample, double>;

// Frame after frame: samples[frame * channels + channel]. Full scale is -1 to +1; integer files are
// scaled by 2^(bits-1), float files are read as stored (values beyond full scale are kept).
template <AudioSample Sample>
struct InterleavedAudio {
  AudioInfo info;
  std::vector<Sample> samples;
};

// One buffer per channel: channel[c][frame], each info.frames long.
template <AudioSample Sample>
struct PlanarAudio {
  AudioInfo info;
  std::vector<std::vector<Sample>> channel;
};

// The file's format comes from its contents, not from its name.
template <AudioSample Sample>
InterleavedAudio<Sample> readInterleaved(const std::filesystem::path& path);
template <AudioSample Sample>
PlanarAudio<Sample> readPlanar(const std::filesystem::path& path);

// Reads a file block by block, in memory that does not grow with its length. info() is known once
// the reader is made; its frames are the whole frames the file holds. Should the file end sooner
// while it is read (it shrank since it was opened), reading ends there and info() says so: frames
// becomes what was read, and truncated is set.
class AudioFileReader {
public:
  explicit AudioFileReader(const std::filesystem::path& path);
  ~AudioFileReader();
  AudioFileReader(const AudioFileReader&) = delete;
  AudioFileReader& operator=(const AudioFileReader&) = delete;

  const AudioInfo& info() const;
  // Up to `frames` frames into channel[c][0..frames), one pointer per channel; returns how many were
  // read, fewer than asked only at the end of the file.
  std::size_t readPlanar(float* const* channel, std::size_t frames);

private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};

// Writes 32-bit float samples block by block. Nothing exists at the target until commit() succeeds;
// a writer destroyed without commit(), or after any error, removes its temporary file.
//
// Extensions (case-insensitive) and what they hold:
//   Linux:   .wav .wave  WAV, 32-bit float       .aif .aiff .aifc  AIFF-C, 32-bit float
//            .caf        CAF, 32-bit float       .w64  Wave64, 32-bit float
//            .rf64       RF64, 32-bit float      .au .snd  AU, 32-bit float
//            .flac       FLAC, 24-bit integer: the format holds no float, so this is the finest it
//                        offers; samples beyond full scale are clipped
//            .ogg .oga   Ogg Vorbis, lossy, at the encoder's default quality
//   Windows: .wav .wave  WAV, 32-bit float
// Any other extension, or none, is an error raised before any file is created.
class AudioFileWriter {
public:
  AudioFileWriter(const std::filesystem::path& path, int sampleRate, int channels);
  ~AudioFileWriter();
  AudioFileWriter(const AudioFileWriter&) = delete;
  AudioFileWriter& operator=(const AudioFileWriter&) = delete;

  // samples[frame * channels + channel]
  void writeInterleaved(const float* samples, std::size_t frames);
  // channel[c][frame], one pointer per channel
  void writePlanar(const float* const* channel, std::size_t frames);
  // Completes the file and renames it onto the target, replacing an existing file.
  void commit();

  std::int64_t framesWritten() const;

private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};

// Whole-buffer writes through AudioFileWriter. The buffers must match their info: samples.size() is
// frames * channels, or there are channels buffers of frames samples each.
void writeAudioFile(const std::filesystem::path& path, const InterleavedAudio<float>& audio);
void writeAudioFile(const std::filesystem::path& path, const PlanarAudio<float>& audio);

}  // namespace qv
