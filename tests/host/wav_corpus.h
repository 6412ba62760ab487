/*
 * Lists hand-built WAV files, each paired with the verdict of the platform library and, where the
 * project's own reader judges otherwise, that reader's verdict and the reason. cases() assembles
 * every file from the wavbytes builders plus the small helpers in build, and records each verdict
 * through ok() or kRefused. An accepted verdict is compared through checksum(), which folds all
 * decoded samples, as double, into one 64-bit value, so a case needs no sample list. Case.library
 * holds the library's verdict; difference and ours are set together, and only in the last group of
 * cases.
 */
#pragma once

// Odd WAV files and how the Linux host's library judges each: refused, or accepted with its rate,
// channels, frames and a checksum of the samples read as double. Our own reader, which the Windows
// host uses, must judge them alike; where it cannot, the case says so and why. The verdicts come from
// running libsndfile (1.2.0) on each file, and the native test holds it to them.

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "wav_bytes.h"

namespace wavcorpus {

using wavbytes::Bytes;

// One accepted file: what a reader reports for it and the checksum of its samples.
struct Accepted {
  int sampleRate;
  int channels;
  // Whole frames actually decoded, fewer than the header claims when the file is cut short, as in
  // the truncated cases.
  std::int64_t frames;
  std::uint64_t checksum;  // of the samples as double, see checksum()
  bool truncated = false;  // our reader's flag: the header claims more than the file holds
};

// One file of the corpus and the verdicts it must get.
struct Case {
  const char* name;
  Bytes file;
  std::optional<Accepted> library;  // nullopt: refused
  // Where our reader judges otherwise: its verdict, and why it differs.
  const char* difference = nullptr;
  // Stays nullopt when difference is null; alongside a difference, nullopt here means our reader
  // refuses the file.
  std::optional<Accepted> ours = std::nullopt;
};

// FNV-1a over the bits of every sample, so that equal checksums mean equal samples bit for bit.
inline std::uint64_t checksum(const double* samples, std::size_t count) {
  // Starts at the 64-bit FNV offset basis, so zero samples give 0xCBF29CE484222325, the checksum
  // every zero-frame case below carries.
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (std::size_t i = 0; i < count; ++i) {
    // The bits, not the value, are hashed: 0.0 and -0.0 hash apart, and a reader that rounds one
    // sample differently changes the sum.
    std::uint64_t bits = std::bit_cast<std::uint64_t>(samples[i]);
    for (int b = 0; b < 8; ++b) {
      // Each of the 8 bytes, lowest first, is xored in and then multiplied by the 64-bit FNV
      // prime.
      h ^= (bits >> (8 * b)) & 0xFF;
      h *= 0x100000001B3ull;
    }
  }
  return h;
}

namespace build {

using wavbytes::put;

using wavbytes::cat;
using wavbytes::Extensible;
using wavbytes::extensibleBody;
using wavbytes::fmtBody;
using wavbytes::fmtx;
using wavbytes::le32;
using wavbytes::rifx;
using wavbytes::text;
using wavbytes::unpadded;

// Takes its own copy and keeps the first n bytes; used below only with n smaller than the size, to
// cut a file or chunk body short.
inline Bytes cut(Bytes b, std::size_t n) {
  b.resize(n);
  return b;
}

// PEAK body: version and time stamp, 4 bytes each, then for every channel a 0.5f peak and a 4-byte
// position of 0, so 8 + 8 * channels bytes, 24 for stereo. Passing a count other than the format's
// channels builds the mismatched sizes that the corpus expects refused.
inline Bytes peak(int channels) {
  Bytes b;
  put(b, 1, 4);  // version
  put(b, 0, 4);  // time stamp
  for (int c = 0; c < channels; ++c) {
    put(b, std::bit_cast<std::uint32_t>(0.5f), 4);
    put(b, 0, 4);
  }
  return wavbytes::chunk("PEAK", b);
}

// Samples that tell byte order, sign and scale apart: every byte differs.
inline Bytes ramp(std::size_t n) {
  Bytes b;
  // Byte i is (i * 37 + 11) mod 256: 11, 48, 85, 122 and on; 37 is odd, so the first 256 bytes are
  // all distinct.
  for (std::size_t i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  return b;
}

}  // namespace build

// Shorthand for an accepted verdict; truncated defaults to false, as in Accepted.
inline Accepted ok(int rate, int channels, std::int64_t frames, std::uint64_t sum, bool truncated = false) {
  return {rate, channels, frames, sum, truncated};
}
// Marks a refused verdict in the table.
inline const std::optional<Accepted> kRefused = std::nullopt;

inline std::vector<Case> cases() {
  using namespace build;
  using wavbytes::chunk;
  using wavbytes::fmt;
  using wavbytes::pcm;
  using wavbytes::riff;

  // The baseline pieces: 16-bit stereo PCM at 48000 Hz, whose 12 data bytes make 3 frames.
  const Bytes f16 = fmt(1, 2, 48000, 16);
  const Bytes s16 = pcm({16384, -16384, 8192, -8192, 4096, -4096}, 2);  // 3 stereo frames
  // The baseline data chunk, reused by most cases so that their accepted checksums match one
  // another.
  const Bytes d16 = chunk("data", s16);
  // Other values in the same layout, so a case can show which of two data chunks was read.
  const Bytes t16 = pcm({1000, 2000, 3000, 4000, 5000, 6000}, 2);
  const Bytes fFloat = fmt(3, 2, 48000, 32);
  // Four floats, 2 stereo frames of 8 bytes.
  const Bytes dFloat = chunk("data", wavbytes::f32({0.5f, -0.5f, 0.25f, -1.5f}));
  // 48 bytes divide evenly into containers of 1, 2, 3, 4 and 8 bytes: mono gives 48, 24, 16, 12
  // and 6 frames, as the sample-size cases show; stereo halves them, and 6 channels of 16 bits
  // give 4.
  const Bytes r48 = ramp(48);
  const Bytes dRamp = chunk("data", r48);
  const Bytes extension = [] {  // what WAVE_FORMAT_EXTENSIBLE adds to the first 16 bytes
    Bytes x = extensibleBody({});
    return Bytes(x.begin() + 16, x.end());
  }();
  // A mono 44100 Hz file of the ramp under a given format tag and bit size, so only the sample
  // encoding varies between cases.
  auto mono = [&](std::uint16_t tag, int bits) { return riff({fmt(tag, 1, 44100, bits), dRamp}); };
  // The same with a hand-made fmt body, for format chunks of unusual lengths.
  auto monoBody = [&](Bytes body) { return riff({chunk("fmt ", body), dRamp}); };
  // The baseline f16 and d16 file with extra chunks before the format and after the data; an
  // accepted case here must match the plain file's 48000 Hz, 2 channels, 3 frames and checksum.
  auto with = [&](std::initializer_list<Bytes> before, std::initializer_list<Bytes> after = {}) {
    Bytes b = cat(before);
    Bytes a = cat(after);
    return riff({b, f16, d16, a});
  };

  // What FloatWriter writes: fmt of 18 bytes, fact, data; the header is 58 bytes.
  Bytes header58 =
      riff({chunk("fmt ", cat({fmtBody(3, 2, 48000, 32), Bytes{0, 0}})), chunk("fact", le32(2)), dFloat});

  // A second, empty data chunk after the first; the library's verdict is 0 frames, so the later
  // chunk counts.
  Bytes twoDataEmpty = riff({f16, d16, chunk("data", {})});
  // After a complete file, a data ID and one byte of its size: the second chunk header stops after
  // 5 of its 8 bytes, outside the RIFF size.
  Bytes secondDataCut = cat({riff({f16, d16}), text("data"), Bytes{5}});

  // Worked counts: 'pcm 20 bits in 24' uses 3-byte containers, so the ramp's 48 bytes give 16
  // frames and the same checksum as 24 bits. A data chunk claiming 7 bytes of 4-byte frames yields
  // 1 frame, claiming 8 yields 2. header58 plus 16 float bytes is 74 bytes; cut at 62 it holds 4
  // data bytes, under one 8-byte frame, so 0 frames; cut at 70 it holds 12, so 1 frame, flagged
  // truncated.
  return {
      // Sample sizes: the container is the bits rounded up to whole bytes.
      {"pcm 1 bit, read as unsigned bytes", mono(1, 1), ok(44100, 1, 48, 0x5D77C1E8EB960A79ull)},
      {"pcm 4 bits", mono(1, 4), ok(44100, 1, 48, 0x5D77C1E8EB960A79ull)},
      {"pcm 8 bits", mono(1, 8), ok(44100, 1, 48, 0x5D77C1E8EB960A79ull)},
      {"pcm 12 bits in 16", mono(1, 12), ok(44100, 1, 24, 0x3D58F90D8DA25CE7ull)},
      {"pcm 20 bits in 24", mono(1, 20), ok(44100, 1, 16, 0xA5098DCF6A46E29Dull)},
      {"pcm 24 bits", mono(1, 24), ok(44100, 1, 16, 0xA5098DCF6A46E29Dull)},
      {"pcm 28 bits in 32", mono(1, 28), ok(44100, 1, 12, 0x1E94C8473DF22C7Aull)},
      {"pcm 0 bits", mono(1, 0), kRefused},
      {"pcm 33 bits", mono(1, 33), kRefused},
      {"pcm 64 bits", mono(1, 64), kRefused},
      {"float 16 bits", mono(3, 16), kRefused},
      {"float 24 bits", mono(3, 24), kRefused},
      {"float 25 bits, read as 32", mono(3, 25), ok(44100, 1, 12, 0xC7D2E91BCA516C5Bull)},
      {"float 57 bits, read as 64", mono(3, 57), ok(44100, 1, 6, 0x8F30FFE401E7CB75ull)},
      {"float 64 bits", mono(3, 64), ok(44100, 1, 6, 0x8F30FFE401E7CB75ull)},
      {"float 65 bits", mono(3, 65), kRefused},

      // The block size and byte rate are not trusted.
      {"block align 0", riff({fmt(1, 2, 48000, 16, 0), d16}), ok(48000, 2, 3, 0x01F711D71F687C85ull)},
      {"block align 3", riff({fmt(1, 2, 48000, 16, 3), d16}), ok(48000, 2, 3, 0x01F711D71F687C85ull)},
      {"block align 100", riff({fmt(1, 2, 48000, 16, 100), d16}), ok(48000, 2, 3, 0x01F711D71F687C85ull)},
      {"byte rate 0", riff({chunk("fmt ", fmtBody(1, 2, 48000, 16, -1, 0)), d16}),
       ok(48000, 2, 3, 0x01F711D71F687C85ull)},

      {"sample rate 0", riff({fmt(1, 2, 0, 16), d16}), kRefused},
      {"sample rate 1", riff({fmt(1, 2, 1, 16), d16}), ok(1, 2, 3, 0x01F711D71F687C85ull)},
      {"sample rate 2 GHz", riff({fmt(1, 2, 2000000000, 16), d16}),
       ok(2000000000, 2, 3, 0x01F711D71F687C85ull)},
      {"sample rate 2^31 - 1", riff({fmt(1, 2, 0x7FFFFFFF, 16), d16}),
       ok(2147483647, 2, 3, 0x01F711D71F687C85ull)},
      {"sample rate 2^31", riff({fmt(1, 2, 0x80000000u, 16), d16}), kRefused},
      {"sample rate 2^32 - 1", riff({fmt(1, 2, 0xFFFFFFFFu, 16), d16}), kRefused},
      {"no channels", riff({fmt(1, 0, 48000, 16), d16}), kRefused},
      {"1024 channels", riff({fmt(1, 1024, 48000, 16), chunk("data", ramp(1024 * 2 * 2))}),
       ok(48000, 1024, 2, 0x2125F6C36DBB3A65ull)},
      {"1025 channels", riff({fmt(1, 1025, 48000, 16), chunk("data", ramp(1025 * 2 * 2))}), kRefused},
      {"65535 channels", riff({fmt(1, 65535, 48000, 16), d16}), kRefused},

      // WAVE_FORMAT_EXTENSIBLE: the container and the GUID decide; valid bits, mask and cbSize do not.
      {"extensible pcm 20 valid in 24", riff({fmtx({.containerBits = 24, .validBits = 20}), dRamp}),
       ok(48000, 2, 8, 0xA5098DCF6A46E29Dull)},
      {"extensible pcm 12 in a 12-bit container", riff({fmtx({.containerBits = 12, .validBits = 12}), dRamp}),
       ok(48000, 2, 12, 0x3D58F90D8DA25CE7ull)},
      {"extensible pcm 8", riff({fmtx({.containerBits = 8, .validBits = 8}), dRamp}),
       ok(48000, 2, 24, 0x5D77C1E8EB960A79ull)},
      {"extensible pcm 32 valid 24", riff({fmtx({.containerBits = 32, .validBits = 24}), dRamp}),
       ok(48000, 2, 6, 0x1E94C8473DF22C7Aull)},
      {"extensible valid bits 0", riff({fmtx({.containerBits = 24, .validBits = 0}), dRamp}),
       ok(48000, 2, 8, 0xA5098DCF6A46E29Dull)},
      {"extensible valid bits above the container",
       riff({fmtx({.containerBits = 24, .validBits = 32}), dRamp}), ok(48000, 2, 8, 0xA5098DCF6A46E29Dull)},
      {"extensible container 0", riff({fmtx({.containerBits = 0, .validBits = 0}), dRamp}), kRefused},
      {"extensible container 40", riff({fmtx({.containerBits = 40, .validBits = 40}), dRamp}), kRefused},
      {"extensible float 32 valid 24",
       riff({fmtx({.subTag = 3, .containerBits = 32, .validBits = 24}), dRamp}),
       ok(48000, 2, 6, 0xC7D2E91BCA516C5Bull)},
      {"extensible float 64", riff({fmtx({.subTag = 3, .containerBits = 64, .validBits = 64}), dRamp}),
       ok(48000, 2, 3, 0x8F30FFE401E7CB75ull)},
      {"extensible float 24", riff({fmtx({.subTag = 3, .containerBits = 24, .validBits = 24}), dRamp}),
       kRefused},
      {"extensible mask 0", riff({fmtx({.mask = 0}), dRamp}), ok(48000, 2, 12, 0x3D58F90D8DA25CE7ull)},
      {"extensible mask all bits", riff({fmtx({.mask = 0xFFFFFFFF}), dRamp}),
       ok(48000, 2, 12, 0x3D58F90D8DA25CE7ull)},
      {"extensible mask of 2 for 6 channels", riff({fmtx({.channels = 6, .mask = 3}), dRamp}),
       ok(48000, 6, 4, 0x3D58F90D8DA25CE7ull)},
      {"extensible cbSize 0", riff({fmtx({.cbSize = 0}), dRamp}), ok(48000, 2, 12, 0x3D58F90D8DA25CE7ull)},
      {"extensible ambisonic pcm", riff({fmtx({.channels = 4, .tail = wavbytes::kAmbisonicGuidTail}), dRamp}),
       ok(48000, 4, 6, 0x3D58F90D8DA25CE7ull)},
      {"extensible ambisonic float",
       riff({fmtx({.subTag = 3,
                   .channels = 4,
                   .containerBits = 32,
                   .validBits = 32,
                   .tail = wavbytes::kAmbisonicGuidTail}),
             dRamp}),
       ok(48000, 4, 3, 0xC7D2E91BCA516C5Bull)},
      {"extensible GUID one bit off", riff({fmtx({.flipTailByte = 13}), dRamp}), kRefused},
      {"extensible sub-format 0", riff({fmtx({.subTag = 0}), dRamp}), kRefused},
      {"extensible sub-format 0x0101", riff({fmtx({.subTag = 0x0101}), dRamp}), kRefused},
      {"extensible chunk of 39 bytes", riff({chunk("fmt ", cut(extensibleBody({}), 39)), dRamp}), kRefused},
      {"extensible chunk of 50 bytes", riff({chunk("fmt ", cat({extensibleBody({}), Bytes(10, 0)})), dRamp}),
       ok(48000, 2, 12, 0x3D58F90D8DA25CE7ull)},
      {"extensible rate 0", riff({fmtx({.rate = 0}), dRamp}), kRefused},
      {"extensible no channels", riff({fmtx({.channels = 0}), dRamp}), kRefused},
      {"extensible 2000 channels", riff({fmtx({.channels = 2000}), dRamp}), kRefused},

      // The format chunk itself.
      {"format chunk of 14 bytes", monoBody(cut(fmtBody(1, 1, 44100, 16), 14)), kRefused},
      {"format chunk of 18 bytes", monoBody(cat({fmtBody(1, 1, 44100, 16), Bytes{0, 0}})),
       ok(44100, 1, 24, 0x3D58F90D8DA25CE7ull)},
      {"format chunk of 17 bytes and its pad", monoBody(cat({fmtBody(1, 1, 44100, 16), Bytes{0}})),
       ok(44100, 1, 24, 0x3D58F90D8DA25CE7ull)},
      {"format chunk of 17 bytes without its pad",
       riff({unpadded("fmt ", cat({fmtBody(1, 1, 44100, 16), Bytes{0}})), dRamp}), kRefused},
      {"format chunk of 10000 bytes", monoBody(cat({fmtBody(1, 1, 44100, 16), Bytes(9984, 0)})),
       ok(44100, 1, 24, 0x3D58F90D8DA25CE7ull)},
      {"format chunk claims more than it has", riff({chunk("fmt ", fmtBody(1, 2, 48000, 16), 24), d16}),
       kRefused},
      {"format tag 0", riff({fmt(0, 2, 48000, 16), d16}), kRefused},
      {"no format chunk", riff({d16}), kRefused},
      {"data before the format chunk", riff({d16, f16}), kRefused},
      {"two format chunks", riff({f16, f16, d16}), kRefused},
      {"a format chunk after the data is ignored", riff({f16, d16, fmt(1, 1, 8000, 8)}),
       ok(48000, 2, 3, 0x01F711D71F687C85ull)},
      {"no data chunk", riff({f16}), kRefused},
      {"no chunks", riff({}), kRefused},

      // The data chunk's size against the file's.
      {"data claims more than the file holds", riff({f16, chunk("data", s16, 400)}),
       ok(48000, 2, 3, 0x01F711D71F687C85ull, true)},
      {"data claims 4 GiB", riff({f16, chunk("data", s16, 0xFFFFFFFFu)}),
       ok(48000, 2, 3, 0x01F711D71F687C85ull, true)},
      {"data claims less than follows", riff({f16, chunk("data", s16, 8)}),
       ok(48000, 2, 2, 0x2CF78611179ADB65ull)},
      {"data claims part of a frame more", riff({f16, chunk("data", s16, 7)}),
       ok(48000, 2, 1, 0x271C67D4E51B43C5ull)},
      {"data claims 0 but samples follow", riff({f16, cat({text("data"), le32(0), s16})}),
       ok(48000, 2, 0, 0xCBF29CE484222325ull)},
      {"data of odd size and its pad, then a chunk",
       riff({f16, chunk("data", cut(s16, 11)), chunk("LIST", text("INFO"))}),
       ok(48000, 2, 2, 0x2CF78611179ADB65ull)},
      {"data of odd size without its pad, then a chunk",
       riff({f16, unpadded("data", cut(s16, 11)), chunk("LIST", text("INFO"))}),
       ok(48000, 2, 2, 0x2CF78611179ADB65ull)},
      // A later data chunk takes the place of the first, unless its samples run to the end of the file.
      {"data, then a second data chunk", riff({f16, d16, chunk("data", t16), chunk("LIST", text("abcd"))}),
       ok(48000, 2, 3, 0xCE0F6687CC4C46B5ull)},
      {"data, then a second data chunk claiming less", riff({f16, d16, chunk("data", t16, 4)}),
       ok(48000, 2, 1, 0x9A53F6B9B8F04381ull)},
      {"data, then a second data chunk and a byte", cat({riff({f16, d16, chunk("data", t16)}), Bytes{0}}),
       ok(48000, 2, 3, 0xCE0F6687CC4C46B5ull)},
      {"data, then a second data chunk to the end", riff({f16, d16, chunk("LIST", text("abcd")), d16}),
       kRefused},
      {"data, then a second data chunk claiming more", riff({f16, d16, chunk("data", t16, 100)}), kRefused},
      {"data, then an empty data chunk", twoDataEmpty, ok(48000, 2, 0, 0xCBF29CE484222325ull)},
      {"data, then a data chunk cut in its header", secondDataCut,
       ok(48000, 2, 0, 0xCBF29CE484222325ull, true)},
      {"data of odd size, then a data ID alone",
       cat({riff({f16, chunk("data", cut(s16, 11))}), text("data")}), ok(48000, 2, 2, 0x2CF78611179ADB65ull)},
      {"data, an odd chunk, then a data ID alone",
       cat({riff({f16, d16, chunk("JUNK", text("abc"))}), text("data")}),
       ok(48000, 2, 0, 0xCBF29CE484222325ull, true)},
      {"a format chunk after the data ends the chunks",
       riff({f16, d16, fmt(1, 1, 8000, 8), chunk("data", t16), chunk("LIST", text("abcd"))}),
       ok(48000, 2, 3, 0x01F711D71F687C85ull)},
      {"bytes after the last chunk", cat({riff({f16, d16}), Bytes{1, 2, 3}}),
       ok(48000, 2, 3, 0x01F711D71F687C85ull)},

      // The header cut short at each place that matters.
      {"cut inside RIFF", cut(header58, 11), kRefused},
      {"cut after WAVE", cut(header58, 12), kRefused},
      {"cut inside the format chunk's header", cut(header58, 17), kRefused},
      {"cut inside the format chunk", cut(header58, 30), kRefused},
      {"cut after the format chunk", cut(header58, 38), kRefused},
      {"cut inside the fact chunk", cut(header58, 48), kRefused},
      {"cut after the data ID", cut(header58, 54), kRefused},
      {"cut after the data ID, after an odd chunk's pad",
       cat({riff({f16, chunk("JUNK", text("abc"))}), text("data")}),
       ok(48000, 2, 0, 0xCBF29CE484222325ull, true)},
      {"cut after the data size's first byte", cut(header58, 55),
       ok(48000, 2, 0, 0xCBF29CE484222325ull, true)},
      {"cut at 57 bytes", cut(header58, 57), ok(48000, 2, 0, 0xCBF29CE484222325ull, true)},
      {"header only", cut(header58, 58), ok(48000, 2, 0, 0xCBF29CE484222325ull, true)},
      {"cut inside the first frame", cut(header58, 62), ok(48000, 2, 0, 0xCBF29CE484222325ull, true)},
      {"cut inside the second frame", cut(header58, 70), ok(48000, 2, 1, 0x271C67D4E51B43C5ull, true)},
      {"whole float file", header58, ok(48000, 2, 2, 0x2C70061117281B4Dull)},

      // The RIFF header.
      {"RIFF size 0",
       [&] {
         // Zeroing bytes 4 to 7 sets the RIFF size to 0; the file is still accepted with all 3
         // frames, so that size does not limit which chunks are read.
         Bytes b = riff({f16, d16});
         b[4] = b[5] = b[6] = b[7] = 0;
         return b;
       }(),
       ok(48000, 2, 3, 0x01F711D71F687C85ull)},
      {"RIFF size too large",
       [&] {
         // Byte 7 is the size field's top byte; 0x7F there makes the RIFF size far larger than the
         // file, and the verdict is unchanged.
         Bytes b = riff({f16, d16});
         b[7] = 0x7F;
         return b;
       }(),
       ok(48000, 2, 3, 0x01F711D71F687C85ull)},
      {"not WAVE",
       [&] {
         // Bytes 8 to 11 hold the form type; anything other than WAVE is refused.
         Bytes b = riff({f16, d16});
         std::memcpy(&b[8], "AVI ", 4);
         return b;
       }(),
       kRefused},
      {"riff in lower case",
       [&] {
         // The RIFF ID is matched by case: 'riff' is refused.
         Bytes b = riff({f16, d16});
         std::memcpy(&b[0], "riff", 4);
         return b;
       }(),
       kRefused},
      {"RIFX pcm 8", rifx(1, 1, 8, r48), ok(44100, 1, 48, 0x5D77C1E8EB960A79ull)},
      {"RIFX pcm 16", rifx(1, 2, 16, r48), ok(44100, 2, 12, 0x2B1007E2AC6B1069ull)},
      {"RIFX pcm 12 in 16", rifx(1, 1, 12, r48), ok(44100, 1, 24, 0x2B1007E2AC6B1069ull)},
      {"RIFX pcm 24", rifx(1, 2, 24, r48), ok(44100, 2, 8, 0xC93E6F79AE82E40Bull)},
      {"RIFX pcm 32", rifx(1, 1, 32, r48), ok(44100, 1, 12, 0x8FB8EBBFDC8CBBF5ull)},
      {"RIFX float 32", rifx(3, 2, 32, r48), ok(44100, 2, 6, 0xF9C950CA64570643ull)},
      {"RIFX float 64", rifx(3, 1, 64, r48), ok(44100, 1, 6, 0x2721654D48F40CF5ull)},
      {"RIFX extensible", rifx(0xFFFE, 2, 16, r48, extension), kRefused},

      // Other chunks, before and after the data.
      {"fact, LIST and JUNK around the format",
       with({chunk("fact", le32(1)), chunk("LIST", text("INFOIART")), chunk("JUNK", Bytes(5, 0))},
            {chunk("LIST", text("adtl"))}),
       ok(48000, 2, 3, 0x01F711D71F687C85ull)},
      {"fact with a wrong frame count", riff({fFloat, chunk("fact", le32(999)), dFloat}),
       ok(48000, 2, 2, 0x2C70061117281B4Dull)},
      {"fact of 0 bytes", with({chunk("fact", {})}), kRefused},
      {"fact of 2 bytes", with({chunk("fact", Bytes{1, 0})}), kRefused},
      {"fact of 0 bytes, read as 4", with({unpadded("fact", {}), Bytes(4, 0)}),
       ok(48000, 2, 3, 0x01F711D71F687C85ull)},
      {"fact of 3 bytes, read as 4 and a pad", with({chunk("fact", Bytes{1, 0, 0}), Bytes(1, 0)}),
       ok(48000, 2, 3, 0x01F711D71F687C85ull)},
      {"fact of 0 bytes after the data", with({}, {chunk("fact", {}), chunk("data", {})}),
       ok(48000, 2, 3, 0x01F711D71F687C85ull)},
      {"odd chunk with its pad", with({chunk("JUNK", text("abc"))}), ok(48000, 2, 3, 0x01F711D71F687C85ull)},
      {"odd chunk without its pad", with({unpadded("JUNK", text("abc"))}), kRefused},
      {"chunk that runs past the end", riff({f16, chunk("LIST", text("abcd"), 0x7FFFFFF0)}), kRefused},
      {"chunk that runs past the end after the data",
       with({}, {chunk("LIST", text("abcd"), 0x7FFFFFF0), d16}), ok(48000, 2, 3, 0x01F711D71F687C85ull)},
      {"chunk IDs of lower case, digits and spaces",
       with({chunk("list", text("ab")), chunk("a1 ~", text("ab")), chunk("    ", {})}),
       ok(48000, 2, 3, 0x01F711D71F687C85ull)},
      {"chunk ID with a control character",
       with({chunk("ab\x01"
                   "c",
                   text("abcd"))}),
       kRefused},
      {"chunk ID with a byte above 0x7E", with({chunk("abc\x7F", text("abcd"))}), kRefused},
      {"chunk ID with a control character after the data",
       with({}, {chunk("\x01"
                       "abc",
                       text("abcd")),
                 d16}),
       ok(48000, 2, 3, 0x01F711D71F687C85ull)},
      {"PEAK", riff({fFloat, peak(2), dFloat}), ok(48000, 2, 2, 0x2C70061117281B4Dull)},
      {"PEAK in a PCM file", riff({f16, peak(2), d16}), ok(48000, 2, 3, 0x01F711D71F687C85ull)},
      {"PEAK after the data", riff({fFloat, dFloat, peak(2)}), ok(48000, 2, 2, 0x2C70061117281B4Dull)},
      {"PEAK for too few channels", riff({fFloat, peak(1), dFloat}), kRefused},
      {"PEAK for too many channels", riff({fFloat, peak(3), dFloat}), kRefused},
      {"PEAK before the format chunk", riff({peak(2), fFloat, dFloat}), kRefused},
      {"damaged PEAK after the data", riff({fFloat, dFloat, chunk("PEAK", text("ab"))}), kRefused},
      {"PEAK cut in its header after the data", cat({riff({fFloat, dFloat}), text("PEAK"), Bytes{24, 0, 0}}),
       kRefused},

      // What our reader does not read, and why.
      {"A-law", riff({fmt(6, 1, 8000, 8), dRamp}), ok(8000, 1, 48, 0x2AE3591F8F725138ull),
       "A-law is not read here: the host reads PCM and float", kRefused},
      {"mu-law", riff({fmt(7, 1, 8000, 8), dRamp}), ok(8000, 1, 48, 0xD271EDD9B01CDBE2ull),
       "mu-law is not read here: the host reads PCM and float", kRefused},
      {"IMA ADPCM",
       riff({chunk("fmt ", cat({fmtBody(0x11, 1, 8000, 4, 256, 4055), Bytes{2, 0, 0xF9, 0x01}})),
             chunk("data", ramp(512))}),
       ok(8000, 1, 1010, 0x4F05DE33FEE8D63Dull), "ADPCM is not read here: the host reads PCM and float",
       kRefused},
      {"RF64",
       [&] {
         // The RF64 ID on an otherwise ordinary RIFF body: the library reads it as the baseline
         // file, while our reader refuses it.
         Bytes b = riff({f16, d16});
         std::memcpy(&b[0], "RF64", 4);
         return b;
       }(),
       ok(48000, 2, 3, 0x01F711D71F687C85ull),
       "RF64 is a format of its own, which the Windows host neither writes nor reads", kRefused},
      {"LIST INFO of 10 bytes", with({chunk("LIST", cat({text("INFOINAM"), Bytes{4, 0}}))}), kRefused,
       "the library takes an INFO list of 9 to 11 bytes to hold 12; we skip a chunk by its size",
       ok(48000, 2, 3, 0x01F711D71F687C85ull)},
      {"cue of one point in 4 bytes", riff({f16, chunk("cue ", le32(1)), d16}), kRefused,
       "the library refuses a cue chunk of 3 to 12 bytes after the format; we skip it by its size",
       ok(48000, 2, 3, 0x01F711D71F687C85ull)},
      {"smpl of 2 bytes", with({chunk("smpl", Bytes{1, 0})}), kRefused,
       "the library takes a smpl chunk to hold at least 36 bytes; we skip a chunk by its size",
       ok(48000, 2, 3, 0x01F711D71F687C85ull)},
  };
}

}  // namespace wavcorpus
