// `quovan editor --png`: the plug-in's editor opened off-screen through the library's exports and
// saved as a picture, and the requests it refuses.

#include <cmath>
#include <string>
#include <vector>

#include "quovan_run.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include "stb_image.h"

namespace quovantest {
namespace {

// A decoded image, 4 bytes per pixel, row by row. rgba stays empty when decoding fails.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};

Picture load(const fs::path& path) {
  Picture p;
  int channels = 0;
  const std::string bytes = readText(path);
  // stb_image is asked for 4 channels whatever the PNG holds. A missing or undecodable file leaves
  // rgba empty, which the tests catch.
  unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                static_cast<int>(bytes.size()), &p.width, &p.height, &channels, 4);
  if (pixels) p.rgba.assign(pixels, pixels + static_cast<std::size_t>(p.width) * p.height * 4);
  stbi_image_free(pixels);
  return p;
}

// Loud bursts to the end, so the compressor is still reducing the gain when the file stops.
qv::PlanarAudio<float> loud(int frames) {
  qv::PlanarAudio<float> a;
  a.info = {48000, 2, frames};
  // A 0.9 sine on both channels with a period of 2π/0.05, about 126 samples, running to the last
  // frame.
  a.channel.assign(2, std::vector<float>(static_cast<std::size_t>(frames)));
  for (auto& channel : a.channel)
    for (int i = 0; i < frames; ++i) channel[i] = static_cast<float>(0.9 * std::sin(0.05 * i));
  return a;
}

// Pixels that differ inside a rectangle of editor units at scale 1.
int differing(const Picture& a, const Picture& b, int l, int t, int r, int bottom) {
  // A pixel counts once if any of R, G or B differs, and alpha is ignored. Both pictures must be
  // at least r wide and bottom tall, or the indexing runs past them.
  int n = 0;
  for (int y = t; y < bottom; ++y)
    for (int x = l; x < r; ++x)
      for (int c = 0; c < 3; ++c)
        if (a.rgba[(static_cast<std::size_t>(y) * a.width + x) * 4 + c] != b.rgba[(static_cast<std::size_t>(y) * b.width + x) * 4 + c]) {
          ++n;
          break;
        }
  return n;
}

using QuovanEditor = QuovanTest;

#ifndef _WIN32
TEST_F(QuovanEditor, DrawsThePanelAtItsScale) {
  // Scale 2 doubles the size at scale 1. Scale 0.75 gives 761.25 by 171.75, and the expected 761
  // by 171 shows the sizes are rounded down.
  for (const auto& [scale, width, height] : {std::tuple{"1", 1015, 229}, {"2", 2030, 458}, {"0.75", 761, 171}}) {
    SCOPED_TRACE(scale);
    const Outcome o = quovan({"editor", "--png", file("e.png"), "--scale", scale});
    ASSERT_EQ(o.code, 0) << o.err;
    const Picture p = load(dir / "e.png");
    EXPECT_EQ(p.width, width);
    EXPECT_EQ(p.height, height);
    ASSERT_FALSE(p.rgba.empty());
    // Every fourth byte, starting at index 3, is alpha, and it must be 255: the picture is fully
    // opaque.
    for (std::size_t i = 3; i < p.rgba.size(); i += 4) ASSERT_EQ(p.rgba[i], 255);
  }
}

TEST_F(QuovanEditor, ShowsTheSettingsAndWhereTheInputLeftTheNeedle) {
  write("loud.wav", loud(48000));
  ASSERT_EQ(quovan({"editor", "--png", file("rest.png")}).code, 0);
  // Compared with the default picture, the Input knob's area and the needle's area must change.
  // The Output knob's area must stay identical, so the difference is not a redraw of the whole
  // panel.
  const Outcome o = quovan({"editor", "--png", file("set.png"), "--set", "Input=-20",
                            "--input", file("loud.wav")});
  ASSERT_EQ(o.code, 0) << o.err;
  const Picture rest = load(dir / "rest.png"), set = load(dir / "set.png");
  EXPECT_GT(differing(rest, set, 259, 41, 359, 141), 0) << "the Input knob";
  EXPECT_GT(differing(rest, set, 797, 50, 962, 157), 0) << "the needle";
  EXPECT_EQ(differing(rest, set, 400, 41, 500, 141), 0) << "the Output knob";
}
#endif

// Each request must fail with its code, a one-line error holding its message, and no e.png. Code 2
// is for the command line and code 1 for a file that cannot be read.
TEST_F(QuovanEditor, RefusesBadRequestsAndWritesNothing) {
  write("in.wav", loud(100));
  const struct {
    std::vector<std::string> args;
    int code;
    std::string message;
  } cases[] = {
      {{"editor", "--scale", "2"}, 2, "--scale goes with --png"},
      {{"editor", "--png", file("e.png"), "--save-state", file("s.qvs")}, 2, "--save-state goes with the editor's window"},
      {{"editor", "--png", file("e.png"), "--scale", "big"}, 2, "--scale takes a number from 0.5 to 2.0, not \"big\""},
      {{"editor", "--png", file("e.png"), "--scale", "2.5"}, 2, "--scale takes a number from 0.5 to 2.0, not \"2.5\""},
      {{"editor", "--png", file("e.png"), "--scale", "0.4"}, 2, "--scale takes a number from 0.5 to 2.0"},
      {{"editor", "--png", file("e.png"), "--set", "Loudness=3"}, 2, "no parameter"},
      {{"editor", "--png", file("e.png"), "--state", file("missing.qvs")}, 1, "cannot read"},
      {{"editor", "--png", file("e.png"), "--input", file("missing.wav")}, 1, "missing.wav"},
      {{"editor", file("e.png")}, 2, "editor takes no file of its own"},
  };
  for (const auto& c : cases) {
    const Outcome o = quovan(c.args);
    EXPECT_EQ(o.code, c.code) << c.message;
    EXPECT_TRUE(oneLine(o.err)) << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(dir / "e.png")) << c.message;
  }
}

}  // namespace
}  // namespace quovantest
