// The host's own WAV reader with bytes of any kind, through a memory stream. Whatever the bytes,
// it either refuses them with AudioFileError or gives audio as its contract describes; read
// whole and read block by block, it gives the same samples.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "host/audiofile.h"
#include "host/wavfile.h"

namespace {

void check(bool ok, const char* what)
{
  if (ok) return;
  std::fprintf(stderr, "wav reader: %s\n", what);
  std::abort();
}

struct Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, Closer>;


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  // A stream over a copy of its own (fmemopen wants a buffer even for an empty one).
  std::vector<std::uint8_t> bytes(data, data + size);
  bytes.reserve(1);
  const auto open = [&] { return File(fmemopen(bytes.data(), size, "rb")); };

  qv::InterleavedAudio<float> whole;
  bool read = false;
  {
    File f = open();
    check(f != nullptr, "no memory stream");
    try {
      whole = qv::wav::read<float>(f.get());
      read = true;
    } catch (const qv::AudioFileError&) {
    }
  }
  if (read) {
    check(whole.info.sampleRate >= 1 && whole.info.channels >= 1 && whole.info.frames >= 0, "bad audio info");
    check(whole.samples.size() == static_cast<std::size_t>(whole.info.frames) * static_cast<std::size_t>(whole.info.channels),
          "the samples are not frames times channels");
  }

  // Block by block, in blocks of a size the input picks.
  File f = open();
  check(f != nullptr, "no memory stream");
  try {
    qv::wav::Reader reader(f.get());
    check(read, "the block reader took what the whole reader refused");
    check(reader.info().sampleRate == whole.info.sampleRate && reader.info().channels == whole.info.channels &&
              reader.info().frames == whole.info.frames,
          "the two readers see different audio");
    const std::size_t block = 1 + (size > 0 ? data[size - 1] % 61 : 0);
    std::vector<float> buffer(block * static_cast<std::size_t>(reader.info().channels));
    std::size_t done = 0;
    for (std::size_t n; (n = reader.read(buffer.data(), block)) > 0; done += n) {
      check(n <= block, "a block came back larger than asked");
      const std::size_t count = n * static_cast<std::size_t>(reader.info().channels);
      check((done + n) * static_cast<std::size_t>(reader.info().channels) <= whole.samples.size(),
            "the block reader gave more frames than the whole one");
      check(std::memcmp(buffer.data(), whole.samples.data() + done * static_cast<std::size_t>(reader.info().channels),
                        count * sizeof(float)) == 0,
            "the block reader gave other samples");
    }
    check(done == static_cast<std::size_t>(whole.info.frames), "the block reader gave fewer frames");
  } catch (const qv::AudioFileError&) {
    check(!read, "the block reader refused what the whole reader took");
  }
  return 0;
}
