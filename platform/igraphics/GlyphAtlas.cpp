/*
 * Loads a TrueType font from memory with stb_truetype, answers its metrics and kerned widths at a
 * pixel size, and bakes the glyphs of two fixed code point ranges into a one-byte-per-pixel
 * coverage atlas. Slot numbers code points in the same order in which Bake lays out the packed
 * glyphs, so both follow kRanges and must agree with it. Init must succeed before the other
 * FontFace calls, and the font bytes are only pointed to, so they must outlive the face.
 * DecodeUTF8 turns text into the code points these calls take.
 */
#include "platform/igraphics/GlyphAtlas.h"

#include <cmath>

// Private to this file, so another part of the program may carry its own copy.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace iplug::igraphics {

namespace {

struct Range {
  char32_t first;
  int count;
};
// Printable ASCII and printable Latin-1, 95 + 96 = 191 slots, and Bake writes that many entries
// into a vector of kNumSlots.
constexpr Range kRanges[] = {{0x20, 95}, {0xA0, 96}};

}  // namespace

// Walks the ranges in order, adding each one's count to the base: U+00E9 misses the first range,
// so the base becomes 95, and 0xE9 - 0xA0 = 73 gives slot 168. Code points outside both ranges
// give -1.
int GlyphAtlas::Slot(char32_t cp)
{
  int base = 0;
  for (const Range& r : kRanges) {
    if (cp >= r.first && cp < r.first + static_cast<char32_t>(r.count)) return base + static_cast<int>(cp - r.first);
    base += r.count;
  }
  return -1;
}

struct FontFace::Impl {
  stbtt_fontinfo info{};
  const std::uint8_t* data = nullptr;
  int ascent = 0, descent = 0;  // font units

  float Scale(float size) const { return stbtt_ScaleForPixelHeight(&info, size); }
};

FontFace::FontFace() : mImpl(std::make_unique<Impl>()) {}
FontFace::~FontFace() = default;

bool FontFace::Init(const std::uint8_t* data, std::size_t size)
{
  // stb_truetype trusts its tables; this only turns away what is plainly not a font.
  if (!data || size < 12) return false;
  // Only the first face of a collection is used, and Bake looks up the same offset again.
  const int offset = stbtt_GetFontOffsetForIndex(data, 0);
  if (offset < 0 || static_cast<std::size_t>(offset) >= size) return false;
  if (!stbtt_InitFont(&mImpl->info, data, offset)) return false;
  int lineGap = 0;
  stbtt_GetFontVMetrics(&mImpl->info, &mImpl->ascent, &mImpl->descent, &lineGap);
  // A font with no height between ascent and descent would give sizes no meaning.
  if (mImpl->ascent - mImpl->descent <= 0) return false;
  mImpl->data = data;
  return true;
}

float FontFace::Ascender(float size) const { return static_cast<float>(mImpl->ascent) * mImpl->Scale(size); }

float FontFace::Descender(float size) const { return static_cast<float>(mImpl->descent) * mImpl->Scale(size); }

float FontFace::Advance(char32_t cp, char32_t next, float size) const
{
  const int glyph = stbtt_FindGlyphIndex(&mImpl->info, static_cast<int>(cp));
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&mImpl->info, glyph, &advance, &bearing);
  // Only a following character adds kerning, so the last character of a string keeps its plain
  // advance.
  if (next) advance += stbtt_GetGlyphKernAdvance(&mImpl->info, glyph, stbtt_FindGlyphIndex(&mImpl->info, static_cast<int>(next)));
  return static_cast<float>(advance) * mImpl->Scale(size);
}

float FontFace::MeasureWidth(std::u32string_view str, float size) const
{
  float w = 0.0f;
  for (std::size_t i = 0; i < str.size(); ++i) w += Advance(str[i], i + 1 < str.size() ? str[i + 1] : 0, size);
  return w;
}

std::unique_ptr<GlyphAtlas> FontFace::Bake(float pixelSize) const
{
  // A NaN size fails the first test along with zero and negative sizes.
  if (!(pixelSize > 0.0f) || pixelSize > 1024.0f) return nullptr;
  std::vector<stbtt_packedchar> packed(GlyphAtlas::kNumSlots);
  stbtt_pack_range ranges[std::size(kRanges)];
  int base = 0;
  for (std::size_t i = 0; i < std::size(kRanges); ++i) {
    ranges[i] = {};
    ranges[i].font_size = pixelSize;
    ranges[i].first_unicode_codepoint_in_range = static_cast<int>(kRanges[i].first);
    ranges[i].num_chars = kRanges[i].count;
    // Each range writes into the shared vector at its base, which is the numbering that Slot
    // computes.
    ranges[i].chardata_for_range = packed.data() + base;
    base += kRanges[i].count;
  }

  auto atlas = std::make_unique<GlyphAtlas>();
  atlas->pixelSize = pixelSize;
  // Wider first, then taller, so the atlas stays about square.
  for (int w = 128, h = 128; w <= 4096 && h <= 4096; (w == h ? w : h) *= 2) {
    atlas->coverage.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    stbtt_pack_context pc;
    // A stride of 0 means rows of exactly w bytes, with a padding of 1 pixel between glyphs.
    if (!stbtt_PackBegin(&pc, atlas->coverage.data(), w, h, 0, 1, nullptr)) return nullptr;
    // No oversampling: glyph boxes land on whole pixels and the text stays crisp.
    stbtt_PackSetOversampling(&pc, 1, 1);
    const int ok = stbtt_PackFontRanges(&pc, mImpl->data, stbtt_GetFontOffsetForIndex(mImpl->data, 0), ranges,
                                        static_cast<int>(std::size(kRanges)));
    stbtt_PackEnd(&pc);
    if (ok) {
      atlas->width = w;
      atlas->height = h;
      atlas->glyphs.resize(GlyphAtlas::kNumSlots);
      for (int i = 0; i < GlyphAtlas::kNumSlots; ++i) {
        const stbtt_packedchar& p = packed[static_cast<std::size_t>(i)];
        BakedGlyph& g = atlas->glyphs[static_cast<std::size_t>(i)];
        g.s0 = p.x0;
        g.t0 = p.y0;
        g.s1 = p.x1;
        g.t1 = p.y1;
        // Offsets are rounded to whole pixels, and x1 and y1 come from the box size, so each quad
        // covers its texels one to one.
        g.x0 = static_cast<int>(std::lround(p.xoff));
        g.y0 = static_cast<int>(std::lround(p.yoff));
        g.x1 = g.x0 + (g.s1 - g.s0);
        g.y1 = g.y0 + (g.t1 - g.t0);
      }
      return atlas;
    }
  }
  return nullptr;
}

std::u32string DecodeUTF8(std::string_view str)
{
  std::u32string out;
  out.reserve(str.size());
  std::size_t i = 0;
  while (i < str.size()) {
    const auto c = static_cast<unsigned char>(str[i]);
    // The lead byte sets the continuation count: 110xxxxx one, 1110xxxx two, 11110xxx three, and
    // any other byte is bad.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1Fu) : extra == 2 ? (c & 0x0Fu) : (c & 0x07u);
    bool bad = extra < 0 || i + static_cast<std::size_t>(extra) >= str.size();
    for (int k = 1; !bad && k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(str[i + static_cast<std::size_t>(k)]);
      if ((cc & 0xC0u) != 0x80u) bad = true;
      else cp = (cp << 6) | (cc & 0x3Fu);
    }
    // Overlong forms, surrogates and values above U+10FFFF are bad: C0 80 decodes to 0 with one
    // continuation, so it is rejected.
    if (!bad && (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || (extra == 1 && cp < 0x80) ||
                 (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000)))
      bad = true;
    // Skipping a single byte resynchronises: E2 82 'A' gives U+FFFD, U+FFFD and 'A'.
    if (bad) {
      out.push_back(0xFFFD);
      ++i;
    } else {
      out.push_back(cp);
      i += static_cast<std::size_t>(extra) + 1;
    }
  }
  return out;
}

}  // namespace iplug::igraphics
