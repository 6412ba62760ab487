// The corpus of odd WAV files, judged by our own reader on every platform and, on Linux, by
// libsndfile: each must give the verdict, the frames and the samples that the table records.

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "host/wavfile.h"
#include "wav_corpus.h"

#ifndef _WIN32
#  include <sndfile.h>
#endif

namespace fs = std::filesystem;
using namespace wavcorpus;

namespace {

class WavCorpusTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Each test gets its own folder, named after it, which TearDown removes.
    dir = wavbytes::freshFolder(std::string("qv-wav-corpus-") +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    path = dir / "case.wav";
  }
  void TearDown() override { fs::remove_all(dir); }

  template <class Sample>
  std::optional<qv::InterleavedAudio<Sample>> readOurs(std::string* reason = nullptr) {
    try {
      return wavbytes::readOwnWav<Sample>(path);
    } catch (const qv::AudioFileError& e) {
      if (reason) *reason = e.what();
      return std::nullopt;
    }
  }

  fs::path dir, path;
};

// Fails at once if the table says refused; otherwise checks the format, the frame count, that
// samples hold frames × channels values, and their checksum.
void expectVerdict(const std::optional<Accepted>& expected, int sampleRate, int channels, std::int64_t frames,
                   const std::vector<double>& samples) {
  ASSERT_TRUE(expected) << "accepted, but the table says refused";
  EXPECT_EQ(sampleRate, expected->sampleRate);
  EXPECT_EQ(channels, expected->channels);
  EXPECT_EQ(frames, expected->frames);
  EXPECT_EQ(samples.size(), static_cast<std::size_t>(frames * channels));
  EXPECT_EQ(checksum(samples.data(), samples.size()), expected->checksum) << "samples differ";
}

TEST_F(WavCorpusTest, OurReaderJudgesEveryFileAsTheTableSays) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // A case marked as a difference must be accepted by exactly one of the two readers.
    if (c.difference) {
      EXPECT_NE(c.ours.has_value(), c.library.has_value()) << "not a difference";
    }
    // Our reader is held to our own column only where the table records a difference, and
    // otherwise to libsndfile's.
    const std::optional<Accepted>& expected = c.difference ? c.ours : c.library;
    wavbytes::writeFile(path, c.file);
    std::string reason;
    auto audio = readOurs<double>(&reason);
    if (!audio) {
      EXPECT_FALSE(expected) << "refused: " << reason;
      continue;
    }
    expectVerdict(expected, audio->info.sampleRate, audio->info.channels, audio->info.frames, audio->samples);
    // The truncated flag is compared only where the file is accepted.
    if (expected) {
      EXPECT_EQ(audio->info.truncated, expected->truncated);
    }
  }
}

#ifndef _WIN32
// The table is what libsndfile makes of each file; where it changes, so must our reader.
TEST_F(WavCorpusTest, LibsndfileJudgesEveryFileAsTheTableSays) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    wavbytes::writeFile(path, c.file);
    SF_INFO info{};
    SNDFILE* sf = sf_open(path.string().c_str(), SFM_READ, &info);
    if (!sf) {
      EXPECT_FALSE(c.library) << "refused: " << sf_strerror(nullptr);
      continue;
    }
    // Room for 1000 frames of interleaved samples.
    std::vector<double> samples, block(static_cast<std::size_t>(1000 * info.channels));
    std::vector<float> floats, floatBlock(block.size());
    sf_count_t got;
    while ((got = sf_readf_double(sf, block.data(), 1000)) > 0)
      samples.insert(samples.end(), block.begin(), block.begin() + got * info.channels);
    EXPECT_EQ(sf_error(sf), SF_ERR_NO_ERROR);
    // Back to the start, so the same frames are read a second time as float.
    sf_seek(sf, 0, SEEK_SET);
    while ((got = sf_readf_float(sf, floatBlock.data(), 1000)) > 0)
      floats.insert(floats.end(), floatBlock.begin(), floatBlock.begin() + got * info.channels);
    sf_close(sf);
    // libsndfile is always judged by the library column, differences included.
    expectVerdict(c.library, info.samplerate, info.channels, info.frames, samples);

    // Read as float, the two readers round alike (bit for bit: the odd files hold NaNs too).
    if (c.difference) continue;
    auto ours = readOurs<float>();
    ASSERT_TRUE(ours);
    ASSERT_EQ(ours->samples.size(), floats.size());
    for (std::size_t i = 0; i < floats.size(); ++i)
      ASSERT_EQ(std::bit_cast<std::uint32_t>(ours->samples[i]), std::bit_cast<std::uint32_t>(floats[i])) << i;
  }
}
#endif

}  // namespace
