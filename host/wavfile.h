#pragma once

// Our own WAV reader and 32-bit float WAV writer: the host's only audio-file code on Windows, where
// libsndfile is not available. It is built on every platform so that the native tests can hold it
// against libsndfile. Errors throw AudioFileError with the reason alone; callers add the file name.

#include <cstdint>
#include <cstdio>
#include <vector>

#include "host/audiofile.h"

namespace qv::wav {

// Reads a RIFF (or big-endian RIFX) WAVE stream from the file's current position: PCM in containers
// of 1 to 4 bytes (12 bits read as 16, 20 as 24; 8 bits and fewer unsigned), IEEE float of 32 or 64
// bits, either as a plain format chunk or as WAVE_FORMAT_EXTENSIBLE, 1 to 1024 channels at any rate
// from 1 Hz. It accepts and refuses the files that libsndfile, the Linux host's reader, accepts and
// refuses, and reads the same frames from them; tests/host/wav_corpus.h shows the odd cases. A data
// chunk that claims more than the file holds (an unfinished recording) yields the whole frames that
// are there.
template <AudioSample Sample>
InterleavedAudio<Sample> read(std::FILE* file);

// The same, block by block: the constructor reads and checks the header up to the data, then read()
// decodes whole frames from where the last call stopped. info().frames is what the file holds;
// info().truncated tells that the data chunk claimed more. The caller owns and closes the file.
class Reader {
public:
  explicit Reader(std::FILE* file);
  const AudioInfo& info() const { return mInfo; }
  // Up to `frames` frames, interleaved; returns how many were read, 0 at the end.
  template <AudioSample Sample>
  std::size_t read(Sample* interleaved, std::size_t frames);

private:
  std::FILE* mFile;
  AudioInfo mInfo;
  std::int64_t mFramesLeft = 0;
  int mEncoding = 0;        // how a sample is stored, the reader's own code
  int mBytesPerSample = 0;
  bool mBigEndian = false;  // RIFX
  std::vector<std::uint8_t> mBuffer;  // raw bytes of whole frames, about 64 KiB
};

// Writes a 32-bit float WAV (format tag 3, with a "fact" chunk) from the file's start. The header's
// sizes are filled in by finish(); the caller owns and closes the file.
class FloatWriter {
public:
  FloatWriter(std::FILE* file, int sampleRate, int channels);
  void write(const float* interleaved, std::size_t frames);
  void finish();
  std::int64_t frames() const { return mFrames; }

private:
  void writeHeader();

  std::FILE* mFile;
  int mSampleRate;
  int mChannels;
  std::int64_t mFrames = 0;
  std::int64_t mMaxFrames;
};

}  // namespace qv::wav
