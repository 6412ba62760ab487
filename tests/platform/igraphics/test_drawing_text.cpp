#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/igraphics/GlyphAtlas.h"
#include "tests/platform/igraphics/drawing_fixture.h"

namespace qvtest {
namespace {

// The editor's font as the system installs it.
const std::vector<std::uint8_t>& Roboto()
{
  static const std::vector<std::uint8_t> bytes = [] {
    std::ifstream f("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf", std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
  }();
  return bytes;
}

// The box of pixels darker than mid-grey (on a white background); empty when there are none.
struct Ink {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // x1, y1 outside
  int count = 0;
  bool Empty() const { return count == 0; }
};

Ink FindInk(const Pixels& p, int threshold = 128)
{
  Ink ink;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x)
      if (p.At(x, y).g < threshold) {
        ink.x0 = std::min(ink.x0, x);
        ink.y0 = std::min(ink.y0, y);
        ink.x1 = std::max(ink.x1, x + 1);
        ink.y1 = std::max(ink.y1, y + 1);
        ++ink.count;
      }
  return ink;
}

class TextTest : public DrawingTest {
protected:
  void SetUp() override
  {
    if (Roboto().empty()) GTEST_SKIP() << "Roboto Regular is not installed";
  }

  Canvas& OpenWithFont(int w, int h, float scale = 1.0f)
  {
    Canvas& g = Open(w, h, scale);
    EXPECT_TRUE(g.LoadAPIFont("Roboto-Regular", Roboto().data(), Roboto().size()));
    return g;
  }

  static IText Style(float size, EAlign align = EAlign::Center, EVAlign valign = EVAlign::Middle, IColor colour = COLOR_BLACK)
  {
    IText t;
    t.mSize = size;
    t.mAlign = align;
    t.mVAlign = valign;
    t.mFGColor = colour;
    return t;
  }
};

// The pop-up's text: dark pixels, all of them inside the bounds it was laid out in.
TEST_F(TextTest, DrawsDarkPixelsInsideItsBounds)
{
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    Canvas& g = OpenWithFont(200, 40, scale);
    const IText style = Style(14.0f);
    const IRECT m = g.MeasureText(style, "Oversampling On");
    const IRECT bounds = IRECT(100, 20, 100, 20).Centred(m.W(), m.H());
    Frame(kWhite, [&] { g.DrawText(style, "Oversampling On", bounds); });
    const Ink ink = FindInk(g.Read());
    ASSERT_FALSE(ink.Empty());
    EXPECT_GT(ink.count, 60 * scale * scale);
    // A pixel of slack for anti-aliasing round the glyphs' outlines.
    EXPECT_GE(ink.x0, bounds.L * scale - 1);
    EXPECT_LE(ink.x1, bounds.R * scale + 1);
    EXPECT_GE(ink.y0, bounds.T * scale - 1);
    EXPECT_LE(ink.y1, bounds.B * scale + 1);
    // It spans most of the measured width.
    EXPECT_GT(ink.x1 - ink.x0, 0.9f * m.W() * scale);
  }
}

TEST_F(TextTest, MeasureGrowsWithTheStringAndTheSizeNotTheDrawScale)
{
  Canvas& g = OpenWithFont(100, 40);
  const IText style = Style(14.0f);
  float last = 0.0f;
  for (const char* s : {"", "1", "10", "100", "100 %", "-77.0 dB"}) {
    const IRECT m = g.MeasureText(style, s);
    EXPECT_EQ(m.L, 0.0f);
    EXPECT_EQ(m.T, 0.0f);
    EXPECT_EQ(m.H(), 14.0f) << s;
    EXPECT_GE(m.W(), last) << s;
    if (*s) {
      EXPECT_GT(m.W(), last) << s;
    }
    last = m.W();
  }
  EXPECT_NEAR(g.MeasureText(Style(28.0f), "500 uS").W(), 2.0f * g.MeasureText(style, "500 uS").W(), 1e-3f);
  const float atOne = g.MeasureText(style, "Oversampling Off").W();
  g.Resize(100, 40, 2.0f);
  EXPECT_EQ(g.MeasureText(style, "Oversampling Off").W(), atOne);
}

struct AlignCase {
  EAlign align;
  EVAlign valign;
  const char* name;
};

class TextAlign : public TextTest, public testing::WithParamInterface<AlignCase> {};

// "H" in a box much larger than the text: the ink sits at the side and the edge asked for.
TEST_P(TextAlign, InkFollowsAlignment)
{
  const auto [align, valign, name] = GetParam();
  Canvas& g = OpenWithFont(120, 60);
  const IRECT box(10, 10, 110, 50);
  Frame(kWhite, [&] { g.DrawText(Style(20.0f, align, valign), "H", box); });
  const Ink ink = FindInk(g.Read());
  ASSERT_FALSE(ink.Empty());
  const float midX = 0.5f * static_cast<float>(ink.x0 + ink.x1), midY = 0.5f * static_cast<float>(ink.y0 + ink.y1);
  switch (align) {
    case EAlign::Near: EXPECT_NEAR(ink.x0, box.L, 3); break;
    case EAlign::Center: EXPECT_NEAR(midX, box.MW(), 2); break;
    case EAlign::Far: EXPECT_NEAR(ink.x1, box.R, 3); break;
  }
  // Size 20 from descender to ascender: a capital's top lies about 4 px under the ascender, its
  // foot about 4 px over the descender.
  switch (valign) {
    case EVAlign::Top: EXPECT_NEAR(ink.y0, box.T + 4, 2); break;
    case EVAlign::Middle: EXPECT_NEAR(midY, box.MH(), 3); break;
    case EVAlign::Bottom: EXPECT_NEAR(ink.y1, box.B - 4, 2); break;
  }
}

INSTANTIATE_TEST_SUITE_P(All, TextAlign,
                         testing::Values(AlignCase{EAlign::Near, EVAlign::Top, "NearTop"},
                                         AlignCase{EAlign::Center, EVAlign::Middle, "CenterMiddle"},
                                         AlignCase{EAlign::Far, EVAlign::Bottom, "FarBottom"},
                                         AlignCase{EAlign::Near, EVAlign::Bottom, "NearBottom"},
                                         AlignCase{EAlign::Far, EVAlign::Top, "FarTop"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The text's colour, its alpha and the blend weight all reach the pixels.
TEST_F(TextTest, ColourAndOpacity)
{
  Canvas& g = OpenWithFont(120, 30);
  const IBlend half{EBlend::Default, 0.5f};
  Frame(kWhite, [&] {
    g.DrawText(Style(20.0f, EAlign::Center, EVAlign::Middle, IColor(255, 255, 0, 0)), "HHH", IRECT(0, 0, 60, 30));
    g.DrawText(Style(20.0f), "HHH", IRECT(60, 0, 120, 30), &half);
  });
  const Pixels p = g.Read();
  int darkest = 255, darkestFaded = 255;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const RGBA c = p.At(x, y);
      if (x < 60) {
        EXPECT_EQ(c.r, 255) << "red text on white keeps the red channel";
        EXPECT_EQ(c.g, c.b);
        darkest = std::min(darkest, c.g);
      } else {
        darkestFaded = std::min(darkestFaded, c.r);
      }
    }
  EXPECT_LT(darkest, 30);
  EXPECT_NEAR(darkestFaded, 128, 16) << "half opacity: no darker than mid-grey";
}

// One atlas per pixel size (text size x draw scale): a second draw at the same size bakes
// nothing, a new size bakes anew, and size 7 at draw scale 2 is the 14-pixel atlas again.
TEST_F(TextTest, AtlasIsBakedPerPixelSize)
{
  Canvas& g = OpenWithFont(60, 20);
  for (int i = 0; i < 2; ++i) Frame(kWhite, [&] { g.DrawText(Style(14.0f), "500 uS", IRECT(0, 0, 60, 20)); });
  EXPECT_EQ(g.NAtlasBakes(), 1);
  Frame(kWhite, [&] { g.DrawText(Style(7.0f), "500 uS", IRECT(0, 0, 60, 20)); });
  EXPECT_EQ(g.NAtlasBakes(), 2);
  g.Resize(60, 20, 2.0f);
  Frame(kWhite, [&] { g.DrawText(Style(7.0f), "500 uS", IRECT(0, 0, 60, 20)); });
  EXPECT_EQ(g.NAtlasBakes(), 2);
  Frame(kWhite, [&] { g.DrawText(Style(14.0f), "500 uS", IRECT(0, 0, 60, 20)); });
  EXPECT_EQ(g.NAtlasBakes(), 3);
}

// A style naming a font that was not loaded draws nothing; bytes that are not a font are refused.
TEST_F(TextTest, UnknownFontAndBadBytes)
{
  Canvas& g = OpenWithFont(60, 20);
  IText other = Style(14.0f);
  std::strcpy(other.mFont, "Roboto-Bold");
  Frame(kWhite, [&] { g.DrawText(other, "500 uS", IRECT(0, 0, 60, 20)); });
  EXPECT_TRUE(FindInk(g.Read()).Empty());
  const std::vector<std::uint8_t> junk(64, 0x5A);
  EXPECT_FALSE(g.LoadAPIFont("Junk", junk.data(), junk.size()));
  EXPECT_FALSE(g.LoadAPIFont("Junk", nullptr, 0));
}

// Measuring needs no GL: it works before the editor is open.
TEST_F(TextTest, MeasuresWithoutASurface)
{
  Canvas g(delegate, 60, 20, 1.0f);
  ASSERT_TRUE(g.LoadAPIFont("Roboto-Regular", Roboto().data(), Roboto().size()));
  EXPECT_GT(g.MeasureText(Style(14.0f), "100 %").W(), 20.0f);
}

TEST(GlyphAtlas, DecodesUTF8)
{
  struct Case {
    std::string in;
    std::u32string out;
  };
  const Case cases[] = {
      {"500 uS", U"500 uS"},
      {"\xC2\xB5s", U"\u00B5s"},               // two bytes
      {"\xE2\x82\xAC", U"\u20AC"},             // three
      {"\xF0\x9F\x8E\x9B", U"\U0001F39B"},     // four
      {"a\x80z", U"a\uFFFDz"},                 // a lone continuation byte
      {"\xC2", U"\uFFFD"},                     // cut short
      {"\xC0\xAF", U"\uFFFD\uFFFD"},           // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"}, // a surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUTF8(c.in), c.out) << c.in;
}

TEST(GlyphAtlas, BakesEveryPrintableCharacter)
{
  if (Roboto().empty()) GTEST_SKIP();
  FontFace face;
  ASSERT_TRUE(face.Init(Roboto().data(), Roboto().size()));
  for (float px : {7.0f, 14.0f, 28.0f, 56.0f}) {
    const auto atlas = face.Bake(px);
    ASSERT_NE(atlas, nullptr) << px;
    for (char32_t cp = 0x21; cp < 0x7F; ++cp) {
      const BakedGlyph* g = atlas->Find(cp);
      ASSERT_NE(g, nullptr);
      EXPECT_GT(g->x1, g->x0) << px << " " << static_cast<char>(cp);
      EXPECT_LE(g->s1, atlas->width);
      EXPECT_LE(g->t1, atlas->height);
    }
    EXPECT_EQ(atlas->Find(U'\u00B5') != nullptr, true);
    EXPECT_EQ(atlas->Find(U'\u20AC'), nullptr);
  }
}

}  // namespace
}  // namespace qvtest
