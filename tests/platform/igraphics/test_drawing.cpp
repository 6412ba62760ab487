#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/platform/igraphics/drawing_fixture.h"

namespace qvtest {
namespace {

// Within region (editor units; all of the window when empty), every pixel whose centre lies
// inside r has colour in and every other one out, s pixels a unit. A centre right on an edge of r
// may go either way (GL's tie rule, seen through the flipped y axis). Returns the number of wrong
// pixels, reporting the first few.
int CountWrong(const Pixels& p, const IRECT& r, float s, const RGBA& in, const RGBA& out, const IRECT& region = IRECT())
{
  int wrong = 0;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const float ux = (static_cast<float>(x) + 0.5f) / s, uy = (static_cast<float>(y) + 0.5f) / s;
      if (!region.Empty() && !region.Contains(ux, uy)) continue;
      auto on = [](float v, float e) { return std::fabs(v - e) < 1e-4f; };
      if (on(ux, r.L) || on(ux, r.R) || on(uy, r.T) || on(uy, r.B)) continue;
      const RGBA want = r.Contains(ux, uy) ? in : out;
      if (p.At(x, y) != want && ++wrong <= 3)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << p.At(x, y) << ", wanted " << want;
    }
  return wrong;
}

// --- film-strip frames

struct FrameCase {
  int imageScale;
  float drawScale;
};

class StripFrames : public DrawingTest, public testing::WithParamInterface<FrameCase> {};

// A two-frame strip of red over blue: each frame lands on exactly its rectangle and shows only
// its own colour, up to its edge rows, whether the image is magnified, minified or neither.
TEST_P(StripFrames, EachFrameShowsOnlyItsColourOnItsRectangle)
{
  const auto [imageScale, drawScale] = GetParam();
  Canvas& g = Open(24, 12, drawScale);
  // Frames 6 by 4 units.
  IBitmap strip(SolidStrip(6 * imageScale, 4 * imageScale, {kRed, kBlue}, imageScale), 2, false, "STRIP.png");
  ASSERT_EQ(strip.FrameHeight(), 4);
  const IRECT second(3, 4, 9, 8), first(13, 3, 19, 7);
  Frame(kBlack, [&] {
    g.DrawBitmap(strip, second, 0, strip.FrameHeight());
    g.DrawBitmap(strip, first, 0, 0);
  });
  const Pixels p = g.Read();
  EXPECT_EQ(CountWrong(p, second, drawScale, kBlue, kBlack, IRECT(0, 0, 12, 12)), 0) << "frame 2";
  EXPECT_EQ(CountWrong(p, first, drawScale, kRed, kBlack, IRECT(12, 0, 24, 12)), 0) << "frame 1";
}

INSTANTIATE_TEST_SUITE_P(Scales, StripFrames,
                         testing::Values(FrameCase{1, 1.0f}, FrameCase{1, 2.0f}, FrameCase{2, 1.0f}, FrameCase{2, 2.0f},
                                         FrameCase{2, 1.5f}, FrameCase{2, 0.5f}, FrameCase{1, 1.3f}),
                         [](const auto& info) {
                           return "image" + std::to_string(info.param.imageScale) + "_draw" +
                                  std::to_string(static_cast<int>(info.param.drawScale * 10));
                         });

// Frames side by side are cut the same way.
TEST_F(DrawingTest, HorizontalFramesAreCutSideBySide)
{
  Canvas& g = Open(16, 8, 1.5f);
  IBitmap strip(SolidStrip(8, 8, {kRed, kGreen, kBlue}, 2, true), 3, true, "H.png");
  ASSERT_EQ(strip.FrameWidth(), 4);
  const IRECT dest(5, 2, 9, 6);
  Frame(kBlack, [&] { g.DrawBitmap(strip, dest, 2 * strip.FrameWidth(), 0); });
  EXPECT_EQ(CountWrong(g.Read(), dest, 1.5f, kBlue, kBlack), 0);
}

// A rectangle taller than one frame takes each frame from its own slot: two frames stacked.
TEST_F(DrawingTest, SourceAcrossFramesDrawsEachFrameInTurn)
{
  Canvas& g = Open(8, 12, 1.5f);
  IBitmap strip(SolidStrip(8, 8, {kRed, kGreen, kBlue}, 2), 3, false, "V.png");
  Frame(kBlack, [&] { g.DrawBitmap(strip, IRECT(2, 2, 6, 10), 0, 4); });
  const Pixels p = g.Read();
  EXPECT_EQ(CountWrong(p, IRECT(2, 2, 6, 6), 1.5f, kGreen, kBlack, IRECT(0, 0, 8, 6)), 0) << "upper half, frame 2";
  EXPECT_EQ(CountWrong(p, IRECT(2, 6, 6, 10), 1.5f, kBlue, kBlack, IRECT(0, 6, 8, 12)), 0) << "lower half, frame 3";
}

// Frames whose pixel height is odd at double resolution: 5 pixels, so 2 units after truncation.
// The offset of frame 3 (4 units) still shows frame 3, from its own rows, at either scale.
TEST_F(DrawingTest, FrameOfTruncatedHeightIsTakenFromItsOwnRows)
{
  IBitmap strip(SolidStrip(4, 5, {kRed, kGreen, kBlue}, 2), 3, false, "ODD.png");
  ASSERT_EQ(strip.FrameHeight(), 2);
  for (float scale : {2.0f, 1.0f}) {
    SCOPED_TRACE(scale);
    Canvas& g = Open(4, 4, scale);
    Frame(kBlack, [&] { g.DrawBitmap(strip, IRECT(1, 1, 3, 3), 0, 2 * strip.FrameHeight()); });
    EXPECT_EQ(CountWrong(g.Read(), IRECT(1, 1, 3, 3), scale, kBlue, kBlack), 0);
  }
}

// Straight alpha is blended as such: half-transparent red over white is pink, not a clipped
// sum; the blend weight fades an opaque image.
TEST_F(DrawingTest, BitmapAlphaAndOpacityBlendOverWhatIsBelow)
{
  Canvas& g = Open(4, 2);
  IBitmap half(SolidStrip(1, 1, {{255, 0, 0, 128}}, 1), 1, false, "A.png");
  IBitmap blue(SolidStrip(1, 1, {kBlue}, 1), 1, false, "B.png");
  const IBlend faded{EBlend::Default, 0.5f};
  Frame(kWhite, [&] {
    g.DrawBitmap(half, IRECT(0, 0, 1, 1), 0, 0);
    g.DrawBitmap(blue, IRECT(1, 0, 2, 1), 0, 0, &faded);
  });
  const Pixels p = g.Read();
  EXPECT_TRUE(Near(p.At(0, 0), RGBA{255, 127, 127, 255}, 1)) << p.At(0, 0);
  EXPECT_TRUE(Near(p.At(1, 0), RGBA{127, 127, 255, 255}, 1)) << p.At(1, 0);
}

// A double-resolution image at draw scale 2 lands texel for texel; at draw scale 1 it is filtered,
// not point-sampled, and a one-pixel checkerboard becomes an even grey.
TEST_F(DrawingTest, DoubleResolutionImageIsExactAtTwoAndSmoothedAtOne)
{
  Canvas& g = Open(4, 4, 2.0f);
  std::vector<std::uint8_t> px(8 * 8 * 4);
  auto white = [](int x, int y) { return (x + y) % 2 != 0; };
  for (int i = 0; i < 64; ++i) {
    const std::uint8_t v = white(i % 8, i / 8) ? 255 : 0;
    px[static_cast<std::size_t>(i) * 4 + 0] = px[static_cast<std::size_t>(i) * 4 + 1] = px[static_cast<std::size_t>(i) * 4 + 2] = v;
    px[static_cast<std::size_t>(i) * 4 + 3] = 255;
  }
  IBitmap checker(std::make_shared<const APIBitmap>(8, 8, 2, std::move(px)), 1, false, "C.png");
  Frame(kGrey, [&] { g.DrawBitmap(checker, IRECT(0, 0, 4, 4), 0, 0); });
  Pixels p = g.Read();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(p.At(x, y), white(x, y) ? kWhite : kBlack) << x << ", " << y;

  g.Resize(4, 4, 1.0f);
  Frame(kBlack, [&] { g.DrawBitmap(checker, IRECT(0, 0, 4, 4), 0, 0); });
  p = g.Read();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_TRUE(Near(p.At(x, y), kGrey, 2)) << x << ", " << y << ": " << p.At(x, y);
}

// At draw scale 0.5 a double-resolution image is averaged over its 4 by 4 blocks, not sampled
// at their middles: columns white, black, black, white make an even grey.
TEST_F(DrawingTest, QuarterSizeAveragesWholeBlocks)
{
  Canvas& g = Open(8, 2, 0.5f);
  std::vector<std::uint8_t> px(16 * 4 * 4);
  for (int i = 0; i < 64; ++i) {
    const int x = i % 16;
    const std::uint8_t v = (x % 4 == 0 || x % 4 == 3) ? 255 : 0;
    px[static_cast<std::size_t>(i) * 4 + 0] = px[static_cast<std::size_t>(i) * 4 + 1] = px[static_cast<std::size_t>(i) * 4 + 2] = v;
    px[static_cast<std::size_t>(i) * 4 + 3] = 255;
  }
  IBitmap stripes(std::make_shared<const APIBitmap>(16, 4, 2, std::move(px)), 1, false, "STRIPES.png");
  Frame(kRed, [&] { g.DrawBitmap(stripes, IRECT(0, 0, 8, 2), 0, 0); });
  const Pixels p = g.Read();
  for (int x = 0; x < 4; ++x) EXPECT_TRUE(Near(p.At(x, 0), kGrey, 2)) << x << ": " << p.At(x, 0);
}

// --- textures

// A strip taller than the texture limit is split into textures of whole frames; every frame
// still shows its own colour.
TEST_F(DrawingTest, StripTallerThanTheTextureLimitIsSplitByFrames)
{
  Canvas& g = Open(4, 4);
  g.SetTextureSizeLimit(20);  // 3 slots of 4 + 2 rows a texture
  const std::vector<RGBA> colours = {kRed, kGreen, kBlue, kWhite, {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
  IBitmap strip(SolidStrip(4, 4, colours, 1), 7, false, "TALL.png");
  for (int k = 0; k < 7; ++k) {
    Frame(kBlack, [&] { g.DrawBitmap(strip, IRECT(0, 0, 4, 4), 0, 4 * k); });
    EXPECT_EQ(CountWrong(g.Read(), IRECT(0, 0, 4, 4), 1.0f, colours[static_cast<std::size_t>(k)], kBlack), 0) << "frame " << k + 1;
  }
  EXPECT_EQ(g.NImageTextures(), 3);
  EXPECT_EQ(g.NImageUploads(), 1);

  // A frame that does not fit one texture is not drawn at all.
  IBitmap huge(SolidStrip(4, 40, {kRed}, 1), 1, false, "HUGE.png");
  Frame(kBlack, [&] { g.DrawBitmap(huge, IRECT(0, 0, 4, 4), 0, 0); });
  EXPECT_EQ(CountWrong(g.Read(), IRECT(), 1.0f, kBlack, kBlack), 0);
}

// One upload per image per context, however many controls draw it and however often; each
// context has its own; closing frees them.
TEST_F(DrawingTest, ImageIsUploadedOncePerContext)
{
  Canvas& g = Open(8, 4);
  auto image = SolidStrip(4, 4, {kRed, kBlue}, 1);
  IBitmap a(image, 2, false, "K.png"), b(image, 2, false, "K.png");
  for (int i = 0; i < 3; ++i)
    Frame(kBlack, [&] {
      g.DrawBitmap(a, IRECT(0, 0, 4, 4), 0, 0);
      g.DrawBitmap(b, IRECT(4, 0, 8, 4), 0, 4);
    });
  EXPECT_EQ(g.NImageUploads(), 1);
  EXPECT_EQ(g.NImageTextures(), 1);

  Canvas other(delegate, 8, 4, 1.0f);
  ASSERT_TRUE(other.OpenOffscreen());
  other.BeginFrame();
  other.DrawBitmap(a, IRECT(0, 0, 4, 4), 0, 0);
  other.EndFrame();
  EXPECT_EQ(other.NImageUploads(), 1);
  EXPECT_EQ(CountWrong(other.Read(), IRECT(0, 0, 4, 4), 1.0f, kRed, {0, 0, 0, 0}), 0);

  g.CloseWindow();
  EXPECT_EQ(g.NImageTextures(), 0);
  EXPECT_FALSE(g.HasGLContext());
}

// --- rectangles and rounded rectangles

class RoundRect : public DrawingTest, public testing::WithParamInterface<float> {};

// The pop-up's look: white fill, a black outline one unit wide just inside its rectangle, corners
// of radius 5 left transparent, nothing outside the rectangle.
TEST_P(RoundRect, FillAndOutlineColours)
{
  const float s = GetParam();
  Canvas& g = Open(40, 30, s);
  const IRECT r(5, 5, 35, 25);
  Frame(kGrey, [&] {
    g.FillRoundRect(COLOR_WHITE, r, 5.0f);
    g.DrawRoundRect(COLOR_BLACK, r, 5.0f);
  });
  const Pixels p = g.Read();
  auto at = [&](float x, float y) { return p.At(static_cast<int>(x * s), static_cast<int>(y * s)); };
  EXPECT_EQ(at(20, 15), kWhite) << "inside";
  EXPECT_EQ(at(20, 6.2f), kWhite) << "just inside the outline";
  for (auto [x, y] : {std::pair{20.0f, 5.5f}, {20.0f, 24.5f}, {5.5f, 15.0f}, {34.5f, 15.0f}})
    EXPECT_EQ(at(x, y), kBlack) << "outline at " << x << ", " << y;
  for (auto [x, y] : {std::pair{4.5f, 15.0f}, {20.0f, 4.5f}, {35.5f, 15.0f}, {20.0f, 25.5f}, {5.0f, 5.0f}, {34.5f, 24.5f}})
    EXPECT_EQ(at(x, y), kGrey) << "outside or cut corner at " << x << ", " << y;
  // The outline follows the corner: on the diagonal it is dark, between light and dark.
  const RGBA corner = at(5.0f + 5.0f * (1.0f - std::sqrt(0.5f)) + 0.3f, 5.0f + 5.0f * (1.0f - std::sqrt(0.5f)) + 0.3f);
  EXPECT_LT(corner.r, 128) << corner;
}

INSTANTIATE_TEST_SUITE_P(Scales, RoundRect, testing::Values(1.0f, 2.0f, 1.5f),
                         [](const auto& info) { return "draw" + std::to_string(static_cast<int>(info.param * 10)); });

// The pop-up fades with the blend weight; a colour's own alpha counts as well.
TEST_F(DrawingTest, FillOpacityIsColourAlphaTimesBlendWeight)
{
  Canvas& g = Open(30, 10);
  const IBlend half{EBlend::Default, 0.5f};
  Frame(kBlack, [&] {
    g.FillRoundRect(COLOR_WHITE, IRECT(0, 0, 10, 10), 5.0f, &half);
    g.FillRect(IColor(128, 255, 255, 255), IRECT(10, 0, 20, 10));
    g.FillRect(IColor(128, 255, 255, 255), IRECT(20, 0, 30, 10), &half);
  });
  const Pixels p = g.Read();
  EXPECT_TRUE(Near(p.At(5, 5), RGBA{128, 128, 128, 255}, 1)) << p.At(5, 5);
  EXPECT_TRUE(Near(p.At(15, 5), RGBA{128, 128, 128, 255}, 1)) << p.At(15, 5);
  EXPECT_TRUE(Near(p.At(25, 5), RGBA{64, 64, 64, 255}, 1)) << p.At(25, 5);
}

// A rectangle on whole pixels covers exactly them; off whole pixels its edge pixels are covered
// in part.
TEST_F(DrawingTest, FilledRectangleEdges)
{
  Canvas& g = Open(10, 4);
  Frame(kBlack, [&] {
    g.FillRect(COLOR_WHITE, IRECT(2, 0, 4, 2));
    g.FillRect(COLOR_WHITE, IRECT(6.5f, 2, 8, 4));
  });
  const Pixels p = g.Read();
  for (int x = 0; x < 10; ++x) EXPECT_EQ(p.At(x, 0), (x == 2 || x == 3) ? kWhite : kBlack) << x;
  EXPECT_TRUE(Near(p.At(6, 3), kGrey, 2)) << p.At(6, 3);
  EXPECT_EQ(p.At(7, 3), kWhite);
  EXPECT_EQ(p.At(8, 3), kBlack);
}

// --- clipping

TEST_F(DrawingTest, ClipsLimitDrawingAndNest)
{
  Canvas& g = Open(20, 20);
  const IRECT all(0, 0, 20, 20);
  Frame(kBlack, [&] {
    g.PushClip(IRECT(5, 5, 15, 15));
    g.FillRect(COLOR_WHITE, all);
    g.PushClip(IRECT(10, 0, 20, 20));  // only its overlap with the outer clip
    g.FillRect(Colour(kBlue), all);
    g.PopClip();
    g.FillRect(Colour(kRed), IRECT(0, 0, 7, 7));
    g.PopClip();
    g.FillRect(Colour(kGreen), IRECT(0, 19, 20, 20));  // no clip left
  });
  const Pixels p = g.Read();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      RGBA want = kBlack;
      if (y == 19) want = kGreen;
      else if (x >= 5 && x < 7 && y >= 5 && y < 7) want = kRed;
      else if (x >= 10 && x < 15 && y >= 5 && y < 15) want = kBlue;
      else if (x >= 5 && x < 15 && y >= 5 && y < 15) want = kWhite;
      ASSERT_EQ(p.At(x, y), want) << x << ", " << y;
    }
}

// Off whole pixels the clip takes in the pixels it covers in part, so a repainted rectangle
// leaves no stale edge behind.
TEST_F(DrawingTest, ClipTakesInPartlyCoveredPixels)
{
  Canvas& g = Open(10, 10, 1.5f);
  Frame(kBlack, [&] {
    g.PushClip(IRECT(5, 5, 7, 7));  // pixels 7.5 to 10.5
    g.FillRect(COLOR_WHITE, IRECT(0, 0, 10, 10));
    g.PopClip();
  });
  const Pixels p = g.Read();
  for (int x = 5; x < 13; ++x) EXPECT_EQ(p.At(x, 9), (x >= 7 && x <= 10) ? kWhite : kBlack) << x;
}

// --- the surface

TEST_F(DrawingTest, ReadPixelsGivesTheTopRowFirst)
{
  Canvas& g = Open(6, 4);
  Frame(kBlue, [&] { g.FillRect(Colour(kRed), IRECT(0, 0, 6, 1)); });
  const Pixels p = g.Read();
  EXPECT_EQ(p.At(0, 0), kRed);
  EXPECT_EQ(p.At(5, 0), kRed);
  EXPECT_EQ(p.At(0, 1), kBlue);
  EXPECT_EQ(p.At(5, 3), kBlue);
}

// A resize reallocates the buffer at the new window size; drawing reaches its far corner.
TEST_F(DrawingTest, ResizeReallocatesTheSurface)
{
  Canvas& g = Open(10, 5);
  Frame(kRed, [] {});
  g.Resize(15, 8, 2.0f);
  ASSERT_EQ(g.WindowWidth(), 30);
  ASSERT_EQ(g.WindowHeight(), 16);
  Pixels p = g.Read();
  EXPECT_EQ(p.At(29, 15), (RGBA{0, 0, 0, 0})) << "a new buffer, not drawn yet";
  Frame(kGreen, [&] { g.FillRect(Colour(kBlue), IRECT(14, 7, 15, 8)); });
  p = g.Read();
  EXPECT_EQ(p.At(0, 0), kGreen);
  EXPECT_EQ(p.At(27, 13), kGreen);
  EXPECT_EQ(p.At(28, 14), kBlue);
  EXPECT_EQ(p.At(29, 15), kBlue);
}

// Editors share the thread: each frame draws into its own editor's buffer.
TEST_F(DrawingTest, TwoEditorsOnOneThreadKeepTheirOwnPixels)
{
  Canvas& a = Open(4, 4);
  Canvas b(delegate, 4, 4, 1.0f);
  ASSERT_TRUE(b.OpenOffscreen());
  Frame(kRed, [] {});
  b.BeginFrame();
  b.FillRect(Colour(kBlue), IRECT(0, 0, 4, 4));
  b.EndFrame();
  a.BeginFrame();
  a.FillRect(Colour(kGreen), IRECT(0, 0, 1, 1));
  a.EndFrame();
  EXPECT_EQ(a.Read().At(0, 0), kGreen);
  EXPECT_EQ(a.Read().At(3, 3), kRed);
  EXPECT_EQ(b.Read().At(0, 0), kBlue);
  EXPECT_EQ(b.Read().At(3, 3), kBlue);
}

// Before opening there is no GL: drawing does nothing and nothing can be read.
TEST_F(DrawingTest, WithoutASurfaceNothingIsDrawn)
{
  Canvas g(delegate, 4, 4, 1.0f);
  EXPECT_FALSE(g.HasGLContext());
  IBitmap strip(SolidStrip(4, 4, {kRed}, 1), 1, false, "S.png");
  g.BeginFrame();
  g.FillRect(COLOR_WHITE, IRECT(0, 0, 4, 4));
  g.DrawBitmap(strip, IRECT(0, 0, 4, 4), 0, 0);
  g.PushClip(IRECT(0, 0, 2, 2));
  g.PopClip();
  g.EndFrame();
  std::vector<std::uint8_t> px(64);
  EXPECT_FALSE(g.ReadPixels(px.data()));
  EXPECT_EQ(g.NImageUploads(), 0);
}

}  // namespace
}  // namespace qvtest
