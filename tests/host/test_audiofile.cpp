// The host's audio-file layer through its public interface: libsndfile underneath on Linux, our own
// WAV code on Windows; the same expectations hold for both.

#include "host/audiofile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>

#include "wav_bytes.h"

namespace fs = std::filesystem;
using namespace wavbytes;

namespace {

// Each test gets a folder built from "qv-audiofile-" and the test's name, and TearDown deletes it
// with everything in it, so one test's files never show up in another test's listing.
class AudioFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = freshFolder(std::string("qv-audiofile-") +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { fs::remove_all(dir); }

  // The names directly inside dir, one level deep. Tests compare this set before and after a write
  // to prove that no temporary or partial file was left. Going through u8string keeps a name such
  // as "Pegel-äß.wav" as UTF-8 bytes on every platform, which path::string() does not do on
  // Windows.
  std::set<std::string> listing() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
      std::u8string n = e.path().filename().u8string();
      names.insert(std::string(n.begin(), n.end()));
    }
    return names;
  }

  fs::path dir;
};

// A test signal with values beyond full scale and values far below one step of 24-bit audio.
qv::PlanarAudio<float> testSignal(int sampleRate, int channels, int frames) {
  // The amplitude of 1.7 puts samples beyond ±1.0, which a float format must keep unclipped. The
  // 1e-9*i ramp adds detail far below a 24-bit step of 1/8388608 (about 1.19e-7), so only an exact
  // float path keeps it. Channel c runs at frequency 0.01*(c+1), so the channels differ and
  // swapped channels would be caught.
  qv::PlanarAudio<float> a;
  a.info = {sampleRate, channels, frames};
  a.channel.resize(static_cast<std::size_t>(channels));
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < frames; ++i)
      a.channel[c].push_back(static_cast<float>(1.7 * std::sin(0.01 * i * (c + 1)) + 1e-9 * i));
  return a;
}

// rfind(start, 0) only tries a match at position 0, so it returns 0 exactly when message begins
// with start. The message must also contain no line break at all.
void expectOneLine(const qv::AudioFileError& e, const std::string& start) {
  std::string message = e.what();
  EXPECT_EQ(message.rfind(start, 0), 0u) << message;
  EXPECT_EQ(message.find('\n'), std::string::npos) << message;
}

TEST_F(AudioFileTest, ReadsEveryWavEncodingToTheSameValues) {
  for (const ReadCase& c : readCases()) {
    SCOPED_TRACE(c.name);
    fs::path path = dir / "in.wav";
    writeFile(path, c.file);

    auto d = qv::readInterleaved<double>(path);
    EXPECT_EQ(d.info.sampleRate, c.info.sampleRate);
    EXPECT_EQ(d.info.channels, c.info.channels);
    EXPECT_EQ(d.info.frames, c.info.frames);
    EXPECT_EQ(d.samples, c.samples);

    auto f = qv::readInterleaved<float>(path);
    std::vector<float> expected(c.samples.begin(), c.samples.end());
    EXPECT_EQ(f.samples, expected);

    auto p = qv::readPlanar<float>(path);
    ASSERT_EQ(p.channel.size(), static_cast<std::size_t>(c.info.channels));
    for (int ch = 0; ch < c.info.channels; ++ch) {
      ASSERT_EQ(p.channel[ch].size(), static_cast<std::size_t>(c.info.frames));
      for (std::int64_t i = 0; i < c.info.frames; ++i)
        EXPECT_EQ(p.channel[ch][i], expected[i * c.info.channels + ch]) << "channel " << ch << " frame " << i;
    }
  }
}

TEST_F(AudioFileTest, ReadsTheWholeFramesOfAnUnfinishedRecording) {
  // The data chunk claims 100 stereo frames; 2.5 follow.
  Bytes data = pcm({16384, -16384, 8192, -8192, 4096}, 2);
  Bytes file = riff({fmt(1, 2, 48000, 16)});
  Bytes c = chunk("data", data, 400);
  file.insert(file.end(), c.begin(), c.end() - 1);  // without the pad byte: the file just stops
  fs::path path = dir / "short.wav";
  writeFile(path, file);
  auto a = qv::readInterleaved<double>(path);
  // The half frame at the end is dropped, so the result is 2 frames of 4 samples, not 3 frames.
  EXPECT_EQ(a.info.frames, 2);
  EXPECT_EQ(a.samples, (std::vector<double>{0.5, -0.5, 0.25, -0.25}));
}

// Each format is written once and read whole, then read again through AudioFileReader in blocks.
// The blocks must join up to the whole read exactly. 10007 frames is a prime, so every block size
// above 1 ends on a partial block, for example 4096, 4096, 1815.
TEST_F(AudioFileTest, BlockByBlockReadsGiveTheWholeFile) {
  std::vector<const char*> names = {"in.wav"};
#ifndef _WIN32
  // These formats are only written off Windows. FailedWritesLeaveNothingBehind expects .flac and
  // .aiff to be refused there.
  names.insert(names.end(), {"in.aiff", "in.flac", "in.ogg"});
#endif
  const auto signal = testSignal(48000, 2, 10007);
  for (const char* name : names) {
    qv::writeAudioFile(dir / name, signal);
    const auto whole = qv::readPlanar<float>(dir / name);
    // One frame, a prime, the reader's own chunk and one past it, more than the file.
    for (std::size_t block : {1u, 7u, 4096u, 4097u, 20000u}) {
      SCOPED_TRACE(std::string(name) + ", blocks of " + std::to_string(block));
      qv::AudioFileReader reader(dir / name);
      EXPECT_EQ(reader.info().frames, whole.info.frames);
      EXPECT_EQ(reader.info().sampleRate, 48000);
      EXPECT_FALSE(reader.info().truncated);
      std::vector<std::vector<float>> got(2);
      std::vector<float> left(block), right(block);
      float* const pointers[] = {left.data(), right.data()};
      // The loop stops at the first read shorter than the block, which marks the end of the file.
      // With block 20000 the first read returns 10007 and ends the loop. A read that exactly fills
      // the block keeps it going.
      for (;;) {
        const std::size_t n = reader.readPlanar(pointers, block);
        // Only the first n values of each buffer are new. The rest still hold the previous block's
        // samples.
        got[0].insert(got[0].end(), left.begin(), left.begin() + static_cast<std::ptrdiff_t>(n));
        got[1].insert(got[1].end(), right.begin(), right.begin() + static_cast<std::ptrdiff_t>(n));
        if (n < block) break;
      }
      // Once the end has been reached, a further read must return 0, without repeating data or
      // throwing.
      EXPECT_EQ(reader.readPlanar(pointers, block), 0u);
      EXPECT_EQ(got, whole.channel);
    }
  }
}

// A file cut short after it was written: the reader gives the whole frames that are left and says
// that the header promised more.
TEST_F(AudioFileTest, AFileShorterThanItsHeaderSaysIsMarkedTruncated) {
  std::vector<const char*> names = {"in.wav"};
#ifndef _WIN32
  // Vorbis as well: a stream cut short does not say how long it is.
  names.insert(names.end(), {"in.aiff", "in.w64", "in.rf64", "in.au", "in.ogg"});
#endif
  // Long enough for the cut to fall in the audio of a Vorbis stream, not in its headers.
  const auto signal = testSignal(48000, 2, 48000);
  // Each file is written complete and checked as not truncated. It is then cut to two thirds of
  // its bytes and reopened. The reader must flag it as truncated and report fewer than 48000
  // frames, and the whole-file read must agree on the frame count.
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const fs::path path = dir / name;
    qv::writeAudioFile(path, signal);
    EXPECT_FALSE(qv::AudioFileReader(path).info().truncated);
    const Bytes bytes = readFile(path);
    // The cut rounds down: a 300001-byte file keeps its first 200000 bytes.
    writeFile(path, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * 2 / 3)));
    qv::AudioFileReader reader(path);
    EXPECT_TRUE(reader.info().truncated);
    EXPECT_LT(reader.info().frames, 48000);
    const auto whole = qv::readInterleaved<float>(path);
    EXPECT_TRUE(whole.info.truncated);
    EXPECT_EQ(whole.info.frames, reader.info().frames);
  }
}

TEST_F(AudioFileTest, AHeaderWithoutARateOrChannelsSaysSo) {
  struct Case {
    const char* name;
    Bytes file;
    const char* reason;
  };
  // From the case names, fmt's second argument is the channel count and its third the sample rate.
  // Each file sets one of them to 0, and opening must fail with "cannot read "<path>": " followed
  // by the reason, all on one line.
  for (const Case& c : {Case{"rate 0", riff({fmt(1, 1, 0, 16), chunk("data", pcm({1, 2}, 2))}),
                             "the header gives a sample rate of 0"},
                        Case{"no channels", riff({fmt(1, 0, 48000, 16), chunk("data", pcm({1, 2}, 2))}),
                             "no channels"}}) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir / "in.wav";
    writeFile(path, c.file);
    try {
      qv::AudioFileReader reader(path);
      // This is only reached if the constructor returned. The reader is then destroyed as the try
      // block ends.
      ADD_FAILURE() << "opened";
    } catch (const qv::AudioFileError& e) {
      expectOneLine(e, "cannot read \"" + path.string() + "\": " + c.reason);
    }
  }
}

// A directory already standing at the output path must make the constructor throw. The listing
// afterwards must hold only that directory, with no temporary file beside it.
TEST_F(AudioFileTest, AFolderInTheOutputsPlaceIsRefusedBeforeAnythingIsWritten) {
  fs::create_directory(dir / "taken.wav");
  EXPECT_THROW(qv::AudioFileWriter(dir / "taken.wav", 48000, 2), qv::AudioFileError);
  EXPECT_EQ(listing(), std::set<std::string>{"taken.wav"});
}

struct RoundTrip {
  int sampleRate;
  int channels;
  int frames;
};

// Every float format that this platform writes keeps the samples bit for bit.
TEST_F(AudioFileTest, FloatFormatsRoundTripExactly) {
  // These names cover an upper-case extension, the ".wave" spelling and non-ASCII characters, all
  // written as UTF-8 through char8_t. Each is expected to be accepted and to round-trip.
  std::vector<std::u8string> names = {u8"out.wav", u8"OUT.WAV", u8"out.wave", u8"Pegel-\u00e4\u00df.wav"};
#ifndef _WIN32
  for (const char8_t* n : {u8"out.aif", u8"out.aiff", u8"out.aifc", u8"out.caf", u8"out.w64", u8"out.rf64",
                           u8"out.au", u8"out.snd"})
    names.push_back(n);
#endif
  for (const std::u8string& name : names) {
    // Short files as well: a header that is rewritten at the end must still fit them.
    for (RoundTrip rt : {RoundTrip{44100, 1, 5003}, RoundTrip{48000, 2, 5003}, RoundTrip{96000, 6, 5003},
                         RoundTrip{48000, 2, 0}, RoundTrip{48000, 2, 1}, RoundTrip{8000, 1, 2}}) {
      SCOPED_TRACE(std::string(name.begin(), name.end()) + " " + std::to_string(rt.channels) + " channels, " +
                   std::to_string(rt.frames) + " frames");
      fs::path path = dir / name;
      auto in = testSignal(rt.sampleRate, rt.channels, rt.frames);
      qv::writeAudioFile(path, in);
      // Only the output may be present. Each case removes its file at the end, so the count stays
      // at 1 for every name.
      EXPECT_EQ(listing().size(), 1u);

      auto planar = qv::readPlanar<float>(path);
      EXPECT_EQ(planar.info.sampleRate, rt.sampleRate);
      EXPECT_EQ(planar.info.channels, rt.channels);
      EXPECT_EQ(planar.info.frames, rt.frames);
      EXPECT_EQ(planar.channel, in.channel);

      auto interleaved = qv::readInterleaved<double>(path);
      // For example, 5003 frames of 6 channels is 30018 interleaved samples. A double read must
      // widen each float exactly.
      ASSERT_EQ(interleaved.samples.size(), static_cast<std::size_t>(rt.frames * rt.channels));
      for (std::size_t i = 0; i < interleaved.samples.size(); ++i)
        ASSERT_EQ(interleaved.samples[i], in.channel[i % rt.channels][i / rt.channels]) << i;
      fs::remove(path);
    }
  }
}

TEST_F(AudioFileTest, BlockWritesMatchOneWholeWrite) {
  auto in = testSignal(48000, 2, 10000);
  qv::writeAudioFile(dir / "whole.wav", in);

  qv::InterleavedAudio<float> interleaved;
  interleaved.info = in.info;
  for (int i = 0; i < 10000; ++i)
    for (int c = 0; c < 2; ++c) interleaved.samples.push_back(in.channel[c][i]);

  qv::AudioFileWriter writer(dir / "blocks.wav", 48000, 2);
  std::size_t done = 0;
  // Odd block sizes go through writePlanar and even ones through writeInterleaved, so the 0-frame
  // block tests an empty interleaved write. The blocks add up to 7609 frames, so the final call
  // writes the remaining 2391.
  for (std::size_t block : {0, 1, 511, 4097, 3000}) {
    if (block % 2) {
      const float* ptrs[2] = {in.channel[0].data() + done, in.channel[1].data() + done};
      writer.writePlanar(ptrs, block);
    } else {
      // The offset is 2 * done because interleaved stereo holds two floats per frame.
      writer.writeInterleaved(interleaved.samples.data() + 2 * done, block);
    }
    done += block;
  }
  writer.writeInterleaved(interleaved.samples.data() + 2 * done, 10000 - done);
  EXPECT_EQ(writer.framesWritten(), 10000);
  // Before commit, nothing may exist under the final name.
  EXPECT_FALSE(fs::exists(dir / "blocks.wav"));
  writer.commit();

  auto whole = qv::readInterleaved<float>(dir / "whole.wav");
  EXPECT_EQ(whole.samples, interleaved.samples);
  EXPECT_EQ(qv::readInterleaved<float>(dir / "blocks.wav").samples, whole.samples);
  // The InterleavedAudio overload of writeAudioFile must produce the same samples as the planar
  // one.
  qv::writeAudioFile(dir / "interleaved.wav", interleaved);
  EXPECT_EQ(qv::readInterleaved<float>(dir / "interleaved.wav").samples, whole.samples);
}

TEST_F(AudioFileTest, UnreadableFilesAreOneLineErrors) {
  fs::create_directory(dir / "folder.wav");
  writeFile(dir / "empty.wav", {});
  writeFile(dir / "text.wav", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'});
  // A RIFF header cut off after 10 bytes, partway through the form tag.
  writeFile(dir / "header.wav", Bytes{'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'A'});
  writeFile(dir / "nodata.wav", riff({fmt(1, 2, 48000, 16)}));
  struct Case {
    const char* file;
    const char* reason;  // part of the message, where the platforms agree on it
  };
  // An empty reason checks nothing extra, because find("") always returns 0. Those cases rely on
  // the prefix and length checks below.
  for (Case c :
       {Case{"missing.wav", "no such file"}, Case{"folder.wav", "is a directory"}, Case{"empty.wav", ""},
        Case{"text.wav", ""}, Case{"header.wav", ""}, Case{"nodata.wav", ""}}) {
    SCOPED_TRACE(c.file);
    fs::path path = dir / c.file;
    std::string start = "cannot read \"" + path.string() + "\": ";
    try {
      qv::readInterleaved<float>(path);
      ADD_FAILURE() << "read succeeded";
    } catch (const qv::AudioFileError& e) {
      expectOneLine(e, start);
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
      // Some reason text must follow the prefix, even where the platforms' wording differs.
      EXPECT_GT(std::string(e.what()).size(), start.size());
    }
    EXPECT_THROW(qv::readPlanar<double>(path), qv::AudioFileError);
  }
}

// A failed write leaves the folder as it was: no output, no temporary file.
TEST_F(AudioFileTest, FailedWritesLeaveNothingBehind) {
  // The file inside the directory proves that a failed write neither deletes nor replaces what is
  // already there.
  fs::create_directory(dir / "taken.wav");
  writeFile(dir / "taken.wav" / "keep", {1, 2, 3});
  auto good = testSignal(48000, 2, 100);
  // shortChannel has 99 frames in channel 1 while info says 100. tooFew claims 3 channels but
  // holds only 2 vectors. Both must be refused with "do not match".
  auto shortChannel = good;
  shortChannel.channel[1].pop_back();
  auto tooFew = good;
  tooFew.info.channels = 3;
  struct Case {
    const char* name;
    fs::path path;
    qv::PlanarAudio<float> audio;
    const char* reason;
  };
  std::vector<Case> cases = {
      {"unknown extension", dir / "out.xyz", good, "unsupported file extension \".xyz\""},
      {"unwritten format", dir / "out.mp3", good, "unsupported file extension \".mp3\""},
      {"no extension", dir / "out", good, "no file extension"},
      {"missing folder", dir / "missing" / "out.wav", good, ""},
      {"target is a folder", dir / "taken.wav", good, "is a directory"},
      {"zero sample rate", dir / "out.wav", qv::PlanarAudio<float>{{0, 2, 0}, {{}, {}}},
       "invalid sample rate 0"},
      {"zero channels", dir / "out.wav", qv::PlanarAudio<float>{{48000, 0, 0}, {}}, ""},
      {"channel lengths differ", dir / "out.wav", shortChannel, "do not match"},
      {"channel count differs", dir / "out.wav", tooFew, "do not match"},
#ifdef _WIN32
      {"flac on Windows", dir / "out.flac", good, "unsupported file extension \".flac\""},
      {"aiff on Windows", dir / "out.aiff", good, "unsupported file extension \".aiff\""},
#endif
  };
  // The listing is taken once, before any case runs. Every failed write must leave it unchanged.
  const std::set<std::string> before = listing();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      qv::writeAudioFile(c.path, c.audio);
      ADD_FAILURE() << "write succeeded";
    } catch (const qv::AudioFileError& e) {
      expectOneLine(e, "cannot write \"" + c.path.string() + "\": ");
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    EXPECT_EQ(listing(), before);
  }
  EXPECT_EQ(readFile(dir / "taken.wav" / "keep"), (Bytes{1, 2, 3}));
}

TEST_F(AudioFileTest, UnknownExtensionErrorNamesTheChoices) {
  try {
    qv::AudioFileWriter writer(dir / "out.xyz", 48000, 2);
    ADD_FAILURE() << "writer opened";
  } catch (const qv::AudioFileError& e) {
    // Only the start of the list of choices is checked.
    EXPECT_NE(std::string(e.what()).find("(choose .wav, .wave"), std::string::npos) << e.what();
  }
}

TEST_F(AudioFileTest, AbandonedWriterLeavesTheOldFileAlone) {
  fs::path path = dir / "out.wav";
  writeFile(path, {9, 8, 7});
  auto in = testSignal(48000, 2, 2000);
  const float* ptrs[2] = {in.channel[0].data(), in.channel[1].data()};
  {
    qv::AudioFileWriter writer(path, 48000, 2);
    writer.writePlanar(ptrs, 2000);
    EXPECT_EQ(listing().size(), 2u);  // the old file and the temporary one
  }
  EXPECT_EQ(listing(), std::set<std::string>{"out.wav"});
  EXPECT_EQ(readFile(path), (Bytes{9, 8, 7}));

  // A committed write replaces it.
  qv::AudioFileWriter writer(path, 48000, 2);
  writer.writePlanar(ptrs, 2000);
  writer.commit();
  EXPECT_EQ(listing(), std::set<std::string>{"out.wav"});
  EXPECT_EQ(qv::readPlanar<float>(path).channel, in.channel);
}

// Commit fails because a directory took the output's name after the writer opened. That directory
// and its content must survive, and the temporary file must be gone. From then on the writer
// refuses every write and commit with "an earlier step failed".
TEST_F(AudioFileTest, WriterThatFailedAtCommitRefusesMore) {
  fs::path path = dir / "out.wav";
  qv::AudioFileWriter writer(path, 48000, 1);
  float x[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  writer.writeInterleaved(x, 4);
  fs::create_directory(path);  // something else took the name meanwhile
  writeFile(path / "keep", {1});
  EXPECT_THROW(writer.commit(), qv::AudioFileError);
  EXPECT_EQ(listing(), std::set<std::string>{"out.wav"});
  EXPECT_TRUE(fs::is_directory(path));
  try {
    writer.writeInterleaved(x, 4);
    ADD_FAILURE() << "write after failure succeeded";
  } catch (const qv::AudioFileError& e) {
    expectOneLine(e, "cannot write \"" + path.string() + "\": an earlier step failed");
  }
  EXPECT_THROW(writer.commit(), qv::AudioFileError);
}

// Committing with no frames written still gives a readable file of 0 frames and 1 channel. After
// that, further writes and a second commit throw.
TEST_F(AudioFileTest, CommittedWriterRefusesMore) {
  qv::AudioFileWriter writer(dir / "out.wav", 48000, 1);
  writer.commit();
  float x = 0;
  EXPECT_THROW(writer.writeInterleaved(&x, 1), qv::AudioFileError);
  EXPECT_THROW(writer.commit(), qv::AudioFileError);
  auto a = qv::readInterleaved<float>(dir / "out.wav");
  EXPECT_EQ(a.info.frames, 0);
  EXPECT_EQ(a.info.channels, 1);
}

#ifndef _WIN32
// FLAC holds integers: 24-bit steps, clipped at full scale.
TEST_F(AudioFileTest, FlacKeeps24BitsAndClips) {
  // 1.5 and -1.5 are beyond full scale and must clip. 1e-9 is below one step and may round to 0
  // within the tolerance.
  qv::PlanarAudio<float> in{{44100, 1, 7}, {{0.5f, -0.25f, 1e-3f, 1.5f, -1.5f, 1e-9f, -0.999f}}};
  qv::writeAudioFile(dir / "out.flac", in);
  auto out = qv::readPlanar<double>(dir / "out.flac");
  ASSERT_EQ(out.info.frames, 7);
  EXPECT_EQ(out.info.sampleRate, 44100);
  // One step of 24-bit audio: 1/2^23.
  const double step = 1.0 / 8388608;
  for (int i : {0, 1, 2, 5, 6}) EXPECT_NEAR(out.channel[0][i], in.channel[0][i], step) << i;
  // The positive side clips only to within one step of 1.0, because the largest 24-bit code is one
  // step below full scale. The negative side reaches -1.0 exactly.
  EXPECT_NEAR(out.channel[0][3], 1.0, step);
  EXPECT_EQ(out.channel[0][4], -1.0);
}

// Vorbis is lossy: the length and the level survive, the samples do not.
TEST_F(AudioFileTest, OggVorbisKeepsLengthAndLevel) {
  // Samples cannot be compared after lossy coding, so each channel's energy (its sum of squares)
  // must stay within ±0.5 dB. For example, an energy ratio of 1.122 is about 0.5 dB.
  const int frames = 48000;
  qv::PlanarAudio<float> in{{48000, 2, frames}, {{}, {}}};
  for (int i = 0; i < frames; ++i) {
    // The channels use different tones at levels 0.5 and 0.1, about 14 dB apart, so swapped
    // channels would fail the check.
    in.channel[0].push_back(static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * i / 48000.0)));
    in.channel[1].push_back(static_cast<float>(0.1 * std::sin(2 * std::numbers::pi * 1000 * i / 48000.0)));
  }
  qv::writeAudioFile(dir / "out.ogg", in);
  auto out = qv::readPlanar<float>(dir / "out.ogg");
  EXPECT_EQ(out.info.frames, frames);
  ASSERT_EQ(out.info.channels, 2);
  for (int c = 0; c < 2; ++c) {
    double sumIn = 0, sumOut = 0;
    for (std::size_t i = 0; i < out.channel[c].size(); ++i) {
      sumIn += double(in.channel[c][i]) * in.channel[c][i];
      sumOut += double(out.channel[c][i]) * out.channel[c][i];
    }
    EXPECT_NEAR(10 * std::log10(sumOut / sumIn), 0.0, 0.5) << "channel " << c;
  }
}
#endif

}  // namespace
