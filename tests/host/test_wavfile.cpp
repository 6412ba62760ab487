// Our own WAV reader and float writer, which the Windows host uses in place of libsndfile. Built and
// run everywhere; on Linux the files it writes and reads are also held against libsndfile.

#include "host/wavfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "wav_bytes.h"

namespace fs = std::filesystem;
using namespace wavbytes;

namespace {

// Gives each test an empty folder of its own and two helpers around it: readBytes puts bytes on
// disk and decodes them with the project's own reader, and writeOwn writes floats with FloatWriter
// and hands back the file's bytes.
class WavFileTest : public ::testing::Test {
protected:
  // The folder is named after the running test, and freshFolder adds the process id and turns any
  // '/' into '-', so tests and parallel runs do not share a path; it also clears whatever an
  // earlier run left there.
  void SetUp() override {
    dir = freshFolder(std::string("qv-wavfile-") +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  // TearDown runs even after a failed assertion, so the folder and every file written in it go
  // away whatever the outcome.
  void TearDown() override { fs::remove_all(dir); }

  // Every call writes to the same in.wav, replacing the previous file; the reader's
  // AudioFileError, or the 'cannot open' one from readOwnWav, passes straight to the caller, which
  // RejectsWhatItCannotRead relies on.
  template <class Sample>
  qv::InterleavedAudio<Sample> readBytes(const Bytes& bytes) {
    fs::path path = dir / "in.wav";
    writeFile(path, bytes);
    return readOwnWav<Sample>(path);
  }

  // Writes interleaved float frames with FloatWriter, in two calls.
  Bytes writeOwn(const fs::path& path, int sampleRate, int channels, const std::vector<float>& samples) {
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    // EXPECT rather than ASSERT: gtest's ASSERT macros return void and cannot be used in a
    // function that returns Bytes.
    EXPECT_NE(f, nullptr);
    qv::wav::FloatWriter writer(f, sampleRate, channels);
    // The frames are split at a third so the writer must carry its count and position across
    // calls: 6 samples in 2 channels give 3 frames, 1 in the first call and 2 in the second; 3000
    // samples in 3 channels give 333 and 667.
    std::size_t frames = samples.size() / channels, first = frames / 3;
    writer.write(samples.data(), first);
    writer.write(samples.data() + first * channels, frames - first);
    // frames() is checked before finish, so it must already hold the sum of both calls.
    EXPECT_EQ(writer.frames(), static_cast<std::int64_t>(frames));
    // finish comes before fclose so that whatever it writes is on disk when readFile reads the
    // bytes back.
    writer.finish();
    std::fclose(f);
    return readFile(path);
  }

  fs::path dir;
};

// Each ReadCase is decoded twice; the float read must equal the double expectation rounded to
// float, with no tolerance either way, and the header fields are checked on the double read only.
TEST_F(WavFileTest, ReadsEveryEncoding) {
  for (const ReadCase& c : readCases()) {
    SCOPED_TRACE(c.name);
    auto d = readBytes<double>(c.file);
    EXPECT_EQ(d.info.sampleRate, c.info.sampleRate);
    EXPECT_EQ(d.info.channels, c.info.channels);
    EXPECT_EQ(d.info.frames, c.info.frames);
    EXPECT_EQ(d.samples, c.samples);
    auto f = readBytes<float>(c.file);
    EXPECT_EQ(f.samples, std::vector<float>(c.samples.begin(), c.samples.end()));
  }
}

// Block by block, in every block size, the reader yields what one whole read does; a header that
// claims more than the file holds is told apart.
TEST_F(WavFileTest, ReaderInBlocksMatchesTheWholeRead) {
  // The shared cases plus one whose header claims more than the file holds.
  std::vector<ReadCase> cases = readCases();
  Bytes cut = riff({fmt(1, 2, 48000, 16)});
  Bytes data = chunk("data", pcm({16384, -16384, 8192, -8192, 4096}, 2), 400);
  // Five 16-bit samples are 10 bytes, but the chunk claims 400, that is 100 stereo frames of 4
  // bytes; appending all but the last byte leaves 9 sample bytes, 2 whole frames and part of a
  // third, while the RIFF size counts only the format chunk.
  cut.insert(cut.end(), data.begin(), data.end() - 1);
  // The reader is expected to report the 2 frames it can read, not the claimed 100, and to set
  // truncated.
  cases.push_back({"claims 100 frames, holds 2.5", cut, {48000, 2, 2, true}, {0.5, -0.5, 0.25, -0.25}});
  fs::path path = dir / "in.wav";
  for (const ReadCase& c : cases) {
    writeFile(path, c.file);
    // Blocks of 1 to 3 frames end reads at every position inside a file; 1000 exceeds every case,
    // so the whole file comes in one call.
    for (std::size_t block : {1, 2, 3, 1000}) {
      SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(block));
      std::FILE* f = std::fopen(path.string().c_str(), "rb");
      ASSERT_NE(f, nullptr);
      qv::wav::Reader reader(f);
      EXPECT_EQ(reader.info().sampleRate, c.info.sampleRate);
      EXPECT_EQ(reader.info().channels, c.info.channels);
      EXPECT_EQ(reader.info().frames, c.info.frames);
      EXPECT_EQ(reader.info().truncated, c.info.truncated);
      // The buffer starts at -99.0, a value no case decodes to, so any frame the reader counts
      // without writing shows up in got.
      std::vector<double> got, buffer(block * c.info.channels, -99.0);
      std::size_t n;
      while ((n = reader.read(buffer.data(), block)) > 0) {
        EXPECT_LE(n, block);
        // Only n frames are copied, n * channels samples, since a short last read leaves the rest
        // of the buffer stale.
        got.insert(got.end(), buffer.begin(), buffer.begin() + n * c.info.channels);
      }
      // Once the end is reached, a further read must return 0 again.
      EXPECT_EQ(reader.read(buffer.data(), block), 0u);
      std::fclose(f);
      EXPECT_EQ(got, c.samples);
      // Reading to the end must leave the frame count given up front unchanged.
      EXPECT_EQ(reader.info().frames, c.info.frames);
    }
    // The whole-file read must agree on truncated for the same bytes.
    auto whole = readBytes<double>(c.file);
    EXPECT_EQ(whole.info.truncated, c.info.truncated) << c.name;
  }
}

// The reasons, one line each, for files that the corpus shows refused.
TEST_F(WavFileTest, RejectsWhatItCannotRead) {
  Bytes f16 = fmt(1, 2, 48000, 16);
  Bytes data = chunk("data", pcm({1, 2}, 2));
  // A mono fmt chunk is 24 bytes after the 12-byte RIFF header; dropping 6 leaves 30 bytes, the
  // chunk header and 10 of its 16 body bytes, while the RIFF size still claims the full 28.
  Bytes truncatedFmt = riff({fmt(1, 1, 48000, 16)});
  truncatedFmt.resize(truncatedFmt.size() - 6);
  Bytes rf64 = riff({f16, data});
  // Only the first four bytes change, so the rest is an ordinary RIFF file.
  std::memcpy(rf64.data(), "RF64", 4);
  Bytes extension = extensibleBody({});
  // Bytes 16 onward of the extensible body are its extension: cbSize, valid bits, mask, sub-format
  // tag and 14 GUID bytes, 24 in all, appended after rifx's big-endian first 16.
  Bytes rifxExtensible = rifx(0xFFFE, 2, 16, pcm({1, 2}, 2), Bytes(extension.begin() + 16, extension.end()));
  Bytes shortExtensible = chunk("fmt ", fmtBody(0xFFFE, 1, 48000, 16));  // 16 bytes instead of 40
  struct Case {
    const char* name;
    Bytes file;
    const char* reason;
  };
  // For 'byte 48': 12 bytes of RIFF header and 24 of fmt put JUNK at 36; its 3-byte body should be
  // padded to 4, so the next chunk is sought at 36 + 8 + 4 = 48, but without the pad the data ID
  // starts at 47. The PEAK case gives 16 bytes where 2 channels need 8 + 8 * 2 = 24.
  std::vector<Case> cases = {
      {"empty", {}, "not a WAV file"},
      {"text", Bytes(40, 'a'), "not a WAV file"},
      {"RF64", rf64, "RF64 files are not supported, only WAV"},
      {"no chunks", riff({}), "no format chunk"},
      {"no data", riff({f16}), "no data chunk"},
      {"data first", riff({data, f16}), "no format chunk before the data chunk"},
      {"two formats", riff({f16, f16, data}), "more than one format chunk"},
      {"two data chunks", riff({f16, data, data}), "a second data chunk runs to the end of the file"},
      {"format cut short", truncatedFmt, "file ends inside the format chunk"},
      {"format too short", riff({chunk("fmt ", Bytes(14, 1)), data}), "format chunk too short"},
      {"no chunk where one should start", riff({f16, unpadded("JUNK", text("abc")), data}),
       "damaged header: no chunk at byte 48"},
      {"PEAK for one channel of two", riff({f16, chunk("PEAK", Bytes(16, 0)), data}),
       "damaged PEAK chunk (16 bytes for 2 channels)"},
      {"PEAK first", riff({chunk("PEAK", Bytes(24, 0)), f16, data}), "PEAK chunk before the format chunk"},
      {"adpcm", riff({fmt(2, 1, 48000, 4, 1), data}), "unsupported WAV encoding (format tag 0x0002)"},
      {"40-bit pcm", riff({fmt(1, 1, 48000, 40), data}), "unsupported PCM sample size of 40 bits"},
      {"16-bit float", riff({fmt(3, 1, 48000, 16), data}), "unsupported float sample size of 16 bits"},
      {"no channels", riff({fmt(1, 0, 48000, 16), data}), "no channels"},
      {"1025 channels", riff({fmt(1, 1025, 48000, 16), data}), "1025 channels, more than the 1024 supported"},
      {"no sample rate", riff({fmt(1, 1, 0, 16), data}), "the header gives a sample rate of 0"},
      {"negative sample rate", riff({fmt(1, 1, 0x80000000u, 16), data}),
       "the header gives a sample rate of 2147483648, more than 2147483647"},
      {"extensible sub-format", riff({fmtx({.flipTailByte = 0}), data}), "unsupported WAV sub-format"},
      {"extensible too short", riff({shortExtensible, data}), "extensible format chunk too short"},
      {"big-endian extensible", rifxExtensible,
       "unsupported WAV encoding (WAVE_FORMAT_EXTENSIBLE in a big-endian file)"},
  };
  // Any exception other than AudioFileError escapes the loop and fails the test; a read that
  // returns is a failure, and the message must match exactly.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      readBytes<float>(c.file);
      ADD_FAILURE() << "read succeeded";
    } catch (const qv::AudioFileError& e) {
      EXPECT_STREQ(e.what(), c.reason);
    }
  }
}

// Six floats in 2 channels are 3 frames and 24 data bytes; the header is 12 bytes of RIFF, 26 of
// fmt with its 18-byte body, 12 of fact and 8 of data header, 58 in all.
TEST_F(WavFileTest, WritesAFloatHeaderWithItsSizes) {
  std::vector<float> samples = {0.5f, -0.5f, 1.25f, -2.0f, 0.0f, 1e-20f};
  Bytes b = writeOwn(dir / "out.wav", 44100, 2, samples);
  ASSERT_EQ(b.size(), 58u + 24u);
  // Little-endian readers over the written bytes.
  auto u16 = [&](std::size_t at) { return b[at] | b[at + 1] << 8; };
  auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16; };
  auto id = [&](std::size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); };
  EXPECT_EQ(id(0), "RIFF");
  EXPECT_EQ(u32(4), b.size() - 8);
  EXPECT_EQ(id(8), "WAVE");
  EXPECT_EQ(id(12), "fmt ");
  // 18 is the 16 common bytes plus a 2-byte cbSize, which must be 0 at byte 36.
  EXPECT_EQ(u32(16), 18u);
  EXPECT_EQ(u16(20), 3);  // IEEE float
  EXPECT_EQ(u16(22), 2);  // channels
  EXPECT_EQ(u32(24), 44100u);
  // Byte rate is rate times bytes per frame: 44100 * 2 channels * 4 bytes.
  EXPECT_EQ(u32(28), 44100u * 8);
  EXPECT_EQ(u16(32), 8);  // bytes per frame
  EXPECT_EQ(u16(34), 32);
  EXPECT_EQ(u16(36), 0);
  EXPECT_EQ(id(38), "fact");
  // fact's ID is at 38 and its size at 42; its frame count at 46 must be 3.
  EXPECT_EQ(u32(46), 3u);  // frames
  EXPECT_EQ(id(50), "data");
  EXPECT_EQ(u32(54), 24u);
  float second;
  // The first sample sits at bytes 58 to 61, so 62 starts the second.
  std::uint32_t bits = u32(62);
  std::memcpy(&second, &bits, 4);
  EXPECT_EQ(second, -0.5f);

  auto back = readBytes<float>(b);
  EXPECT_EQ(back.info.frames, 3);
  // The values include 1.25, -2.0 and 1e-20f, outside full scale or tiny, and all must come back
  // bit for bit.
  EXPECT_EQ(back.samples, samples);
}

// One file is opened for every case; each constructor call must throw AudioFileError with exactly
// the expected message.
TEST_F(WavFileTest, RefusesFormatsAWavFileCannotHold) {
  std::FILE* f = std::fopen((dir / "out.wav").string().c_str(), "wb");
  ASSERT_NE(f, nullptr);
  struct Case {
    int sampleRate, channels;
    const char* reason;
  };
  // 16384 channels is refused while the message names 16383 as the top; for 2147483647 Hz in 2
  // channels the byte rate, rate times 8 as in the test above, would exceed a 32-bit field.
  for (Case c : {Case{0, 2, "invalid sample rate"}, Case{48000, 0, "a WAV file holds 1 to 16383 channels"},
                 Case{48000, 16384, "a WAV file holds 1 to 16383 channels"},
                 Case{0x7FFFFFFF, 2, "sample rate too high for a WAV file"}}) {
    try {
      qv::wav::FloatWriter writer(f, c.sampleRate, c.channels);
      ADD_FAILURE() << c.sampleRate << " Hz, " << c.channels << " channels accepted";
    } catch (const qv::AudioFileError& e) {
      EXPECT_STREQ(e.what(), c.reason);
    }
  }
  std::fclose(f);
}

// On Linux the public reader and writer are libsndfile: each side must read what the other wrote.
TEST_F(WavFileTest, AgreesWithThePlatformReaderAndWriter) {
  std::vector<float> samples;
  // Values run from -1.5 to about 1.6 in a 97-step cycle, beyond full scale, so any clipping or
  // rescaling shows; 3000 samples in 3 channels are 1000 frames.
  for (int i = 0; i < 3000; ++i) samples.push_back(static_cast<float>((i % 97) / 31.0 - 1.5));

  writeOwn(dir / "own.wav", 48000, 3, samples);
  // Our writer's file, read back by the platform reader.
  auto platform = qv::readInterleaved<float>(dir / "own.wav");
  EXPECT_EQ(platform.info.sampleRate, 48000);
  EXPECT_EQ(platform.info.channels, 3);
  EXPECT_EQ(platform.samples, samples);

  // The info braces are rate, channels and frames: 96000 Hz, 3 channels, 1000 frames; the platform
  // writer's file then goes through our reader.
  qv::writeAudioFile(dir / "platform.wav", qv::InterleavedAudio<float>{{96000, 3, 1000}, samples});
  auto own = readBytes<float>(readFile(dir / "platform.wav"));
  EXPECT_EQ(own.info.sampleRate, 96000);
  EXPECT_EQ(own.info.channels, 3);
  EXPECT_EQ(own.samples, samples);
}

}  // namespace
