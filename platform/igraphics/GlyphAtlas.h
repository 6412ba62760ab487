#pragma once

// TrueType text for the drawing layer: a font's metrics for laying a line out, and its glyphs
// rasterised into a coverage atlas at one pixel size. Pure CPU work (stb_truetype); the drawing
// layer uploads the atlas as a texture.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace iplug::igraphics {

// One baked glyph: its quad relative to the pen on the baseline (pixels, y down) and its place in
// the atlas (texels). Whole numbers, so a glyph drawn at a whole pen position is texel-exact.
struct BakedGlyph {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int s0 = 0, t0 = 0, s1 = 0, t1 = 0;
};

// Glyphs of one font at one pixel size: printable ASCII and Latin-1 (U+0020..U+007E,
// U+00A0..U+00FF); anything else is laid out but not drawn.
struct GlyphAtlas {
  float pixelSize = 0.0f;
  int width = 0, height = 0;              // texels
  std::vector<std::uint8_t> coverage;     // width x height, one byte a texel, rows top down
  std::vector<BakedGlyph> glyphs;         // by Slot()

  // The glyph's index in glyphs, or -1 outside the baked ranges.
  static int Slot(char32_t cp);
  static constexpr int kNumSlots = 95 + 96;
  const BakedGlyph* Find(char32_t cp) const
  {
    const int slot = Slot(cp);
    return slot < 0 ? nullptr : &glyphs[static_cast<std::size_t>(slot)];
  }
};

// A font read with stb_truetype. Sizes are pixel heights from descender to ascender, as a
// text style's size is. The bytes stay the caller's and must outlive the face.
class FontFace {
public:
  FontFace();
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // False for bytes that are not a TrueType font.
  bool Init(const std::uint8_t* data, std::size_t size);

  float Ascender(float size) const;   // above the baseline, positive
  float Descender(float size) const;  // below the baseline, negative
  // The pen's move from cp to next (0 for none): advance plus kerning.
  float Advance(char32_t cp, char32_t next, float size) const;
  // The pen's travel over the whole line.
  float MeasureWidth(std::u32string_view str, float size) const;

  // Rasterises the baked ranges at pixelSize into an atlas of the smallest size tried that holds
  // them (power-of-two sides from 128 up to 4096). Null when they do not fit.
  std::unique_ptr<GlyphAtlas> Bake(float pixelSize) const;

private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};

// UTF-8 to code points; a malformed byte becomes U+FFFD.
std::u32string DecodeUTF8(std::string_view str);

}  // namespace iplug::igraphics
