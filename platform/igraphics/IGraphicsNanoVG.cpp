#include "platform/igraphics/IGraphicsNanoVG.h"

#include <glad/gl.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "platform/igraphics/GlyphAtlas.h"

namespace iplug::igraphics {

namespace {

// Interleaved for the fixed-function client arrays: position in window pixels (y down), texture
// coordinate, premultiplied colour.
struct Vertex {
  float x, y, u, v, r, g, b, a;
};

struct Point {
  float x, y;
};

struct Premul {
  float r, g, b, a;
  Premul Times(float k) const { return {r * k, g * k, b * k, a * k}; }
};

float Weight(const IBlend* blend) { return blend ? std::clamp(blend->mWeight, 0.0f, 1.0f) : 1.0f; }
EBlend Method(const IBlend* blend) { return blend ? blend->mMethod : EBlend::Default; }

Premul Premultiply(const IColor& c, float weight)
{
  const float a = std::clamp(static_cast<float>(c.A) / 255.0f, 0.0f, 1.0f) * weight;
  auto ch = [a](int v) { return std::clamp(static_cast<float>(v) / 255.0f, 0.0f, 1.0f) * a; };
  return {ch(c.R), ch(c.G), ch(c.B), a};
}

// Window pixels, x0 y0 inside, x1 y1 outside.
struct PixelRect {
  int x0, y0, x1, y1;
};

// A texture holding whole frames of one image stacked top down, each frame in a slot with a copy
// of its first row above it and of its last row below it, so that linear filtering never reaches
// into the neighbouring frame.
struct FramePage {
  GLuint tex = 0;
  int height = 0;        // texels
  bool nearest = false;  // the texture's filter now
};

// Levels of detail: level k holds the frames averaged over blocks of 2^k by 2^k pixels, so a
// double-resolution image drawn at scale 1 or 0.5 is sampled one texel a pixel instead of
// skipping pixels.
constexpr int kLevels = 3;

struct Level {
  bool built = false;
  bool unusable = false;  // a frame larger than the texture limit: not drawn
  int frameW = 0, frameH = 0;  // one frame, texels
  int framesPerPage = 0;
  std::vector<FramePage> pages;
};

struct ImageTextures {
  std::shared_ptr<const APIBitmap> image;  // keeps the cache key's image alive
  // One frame in image pixels: the image divided by the frame count. With a scale-1 frame size
  // truncated (a 215-pixel frame at scale 2 is 107 units), frame k still starts at its own row.
  int frameW = 0, frameH = 0;
  bool opaque = true;  // no pixel with alpha below 255
  Level levels[kLevels];
};

struct BakedSize {
  std::unique_ptr<GlyphAtlas> atlas;
  GLuint tex = 0;
};

struct Font {
  std::string id;
  FontFace face;
  std::list<BakedSize> sizes;  // most recently used first
};

// Atlases kept per font; the draw scale changes while the corner is dragged, and each pixel size
// is its own atlas.
constexpr std::size_t kAtlasesPerFont = 4;

constexpr float kHalfPi = 0.5f * std::numbers::pi_v<float>;

// The outline of a rounded rectangle (pixels) moved outwards by off (inwards when negative): the
// rectangle grown by off on every side, its corner radius r + off, sharp where that is negative.
// n + 1 points a corner, clockwise from the left end of the top-left arc, so outlines of one
// shape at different offsets pair up point by point.
void RoundRectOutline(std::vector<Point>& out, float x0, float y0, float x1, float y1, float r, float off, int n)
{
  out.clear();
  const float L = x0 - off, T = y0 - off, R = x1 + off, B = y1 + off;
  const float rr = std::max(0.0f, r + off);
  const float cx[4] = {L + rr, R - rr, R - rr, L + rr};
  const float cy[4] = {T + rr, T + rr, B - rr, B - rr};
  for (int c = 0; c < 4; ++c) {
    const float a0 = 2.0f * kHalfPi + static_cast<float>(c) * kHalfPi;
    for (int i = 0; i <= n; ++i) {
      const float a = a0 + kHalfPi * static_cast<float>(i) / static_cast<float>(n);
      out.push_back({cx[c] + rr * std::cos(a), cy[c] + rr * std::sin(a)});
    }
  }
}

}  // namespace

struct IGraphicsNanoVG::GL {
  bool ready = false;
  bool inFrame = false;
  int glMaxTexture = 0;
  int limit = 0;
  int uploads = 0;
  int bakes = 0;

  // This frame's window size (pixels) and pixels per editor unit.
  int winW = 0, winH = 0;
  float scale = 1.0f;

  GLuint white = 0;
  std::map<std::tuple<const APIBitmap*, int, bool>, ImageTextures> images;
  std::vector<std::unique_ptr<Font>> fonts;
  // Texture names to delete once this context is current again.
  std::vector<GLuint> garbage;

  std::vector<Vertex> verts;
  GLuint batchTex = 0;
  EBlend batchBlend = EBlend::Default;
  // The batch texture's filter state, where it can change (image pages), and the one wanted.
  bool* batchFilter = nullptr;
  bool batchNearest = false;
  std::vector<PixelRect> clips;

  std::vector<Point> outline[4];

  int MaxTexture() const { return limit > 0 ? std::min(limit, glMaxTexture) : glMaxTexture; }

  void Use(GLuint tex, EBlend blend, bool* filter = nullptr, bool nearest = false)
  {
    if (!verts.empty() && (tex != batchTex || blend != batchBlend || filter != batchFilter || nearest != batchNearest))
      Flush();
    batchTex = tex;
    batchBlend = blend;
    batchFilter = filter;
    batchNearest = nearest;
  }

  void Flush()
  {
    if (verts.empty()) return;
    glBindTexture(GL_TEXTURE_2D, batchTex);
    if (batchFilter && *batchFilter != batchNearest) {
      const GLint f = batchNearest ? GL_NEAREST : GL_LINEAR;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
      *batchFilter = batchNearest;
    }
    // Colours are premultiplied: source-over is (1, 1 - source alpha).
    // Replacing needs no blending at all, which spares the rasteriser reading what is below.
    if (batchBlend == EBlend::Clobber) glDisable(GL_BLEND);
    else glEnable(GL_BLEND);
    switch (batchBlend) {
      case EBlend::Default: glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); break;
      case EBlend::Clobber: break;
      case EBlend::Add: glBlendFunc(GL_ONE, GL_ONE); break;
      case EBlend::Multiply: glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA); break;
    }
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glVertexPointer(2, GL_FLOAT, stride, &verts[0].x);
    glTexCoordPointer(2, GL_FLOAT, stride, &verts[0].u);
    glColorPointer(4, GL_FLOAT, stride, &verts[0].r);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
    verts.clear();
  }

  void Vert(float x, float y, float u, float v, const Premul& c) { verts.push_back({x, y, u, v, c.r, c.g, c.b, c.a}); }

  void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const Premul& c)
  {
    Vert(x0, y0, u0, v0, c);
    Vert(x1, y0, u1, v0, c);
    Vert(x1, y1, u1, v1, c);
    Vert(x0, y0, u0, v0, c);
    Vert(x1, y1, u1, v1, c);
    Vert(x0, y1, u0, v1, c);
  }

  // The band between two outlines of one shape, colour ca on a and cb on b; untextured.
  void Band(const std::vector<Point>& a, const Premul& ca, const std::vector<Point>& b, const Premul& cb)
  {
    const std::size_t n = a.size();
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = (i + 1) % n;
      Vert(a[i].x, a[i].y, 0.5f, 0.5f, ca);
      Vert(a[j].x, a[j].y, 0.5f, 0.5f, ca);
      Vert(b[j].x, b[j].y, 0.5f, 0.5f, cb);
      Vert(a[i].x, a[i].y, 0.5f, 0.5f, ca);
      Vert(b[j].x, b[j].y, 0.5f, 0.5f, cb);
      Vert(b[i].x, b[i].y, 0.5f, 0.5f, cb);
    }
  }

  // The inside of a convex outline.
  void Fan(const std::vector<Point>& a, const Premul& c)
  {
    for (std::size_t i = 1; i + 1 < a.size(); ++i) {
      Vert(a[0].x, a[0].y, 0.5f, 0.5f, c);
      Vert(a[i].x, a[i].y, 0.5f, 0.5f, c);
      Vert(a[i + 1].x, a[i + 1].y, 0.5f, 0.5f, c);
    }
  }

  void ApplyScissor()
  {
    const PixelRect r = clips.empty() ? PixelRect{0, 0, winW, winH} : clips.back();
    glScissor(r.x0, winH - r.y1, std::max(0, r.x1 - r.x0), std::max(0, r.y1 - r.y0));
  }

  GLuint MakeTexture(int w, int h, const std::uint8_t* rgba)
  {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return tex;
  }

  void DeleteTexture(GLuint& tex)
  {
    if (tex) garbage.push_back(tex);
    tex = 0;
  }

  void CollectGarbage()
  {
    if (garbage.empty()) return;
    glDeleteTextures(static_cast<GLsizei>(garbage.size()), garbage.data());
    garbage.clear();
  }

  ImageTextures& Textures(const IBitmap& bitmap)
  {
    const APIBitmap* image = bitmap.GetAPIBitmap();
    auto key = std::make_tuple(image, bitmap.N(), bitmap.GetFramesAreHorizontal());
    auto found = images.find(key);
    if (found != images.end()) return found->second;

    ImageTextures& t = images[key];
    t.image = bitmap.GetSharedAPIBitmap();
    const bool horizontal = bitmap.GetFramesAreHorizontal();
    t.frameW = horizontal ? image->Width() / bitmap.N() : image->Width();
    t.frameH = horizontal ? image->Height() : image->Height() / bitmap.N();
    const std::size_t n = static_cast<std::size_t>(image->Width()) * static_cast<std::size_t>(image->Height());
    for (std::size_t i = 0; i < n && t.opaque; ++i) t.opaque = image->Pixels()[i * 4 + 3] == 255;
    return t;
  }

  // Makes the textures of level k on first use.
  Level& LevelOf(ImageTextures& t, int nFrames, bool horizontal, int k)
  {
    Level& L = t.levels[k];
    if (L.built) return L;
    L.built = true;
    const int f = 1 << k;
    L.frameW = (t.frameW + f - 1) / f;
    L.frameH = (t.frameH + f - 1) / f;
    const int slotH = L.frameH + 2;
    const int maxT = MaxTexture();
    if (L.frameW <= 0 || L.frameH <= 0 || L.frameW > maxT || slotH > maxT) {
      L.unusable = true;
      return L;
    }
    L.framesPerPage = std::min(nFrames, maxT / slotH);
    const APIBitmap& image = *t.image;
    const std::size_t srcStride = static_cast<std::size_t>(image.Width()) * 4;
    const std::size_t rowBytes = static_cast<std::size_t>(L.frameW) * 4;
    std::vector<std::uint8_t> page;
    for (int first = 0; first < nFrames; first += L.framesPerPage) {
      const int count = std::min(L.framesPerPage, nFrames - first);
      const int pageH = count * slotH;
      page.resize(static_cast<std::size_t>(pageH) * rowBytes);
      for (int i = 0; i < count; ++i) {
        const int frame = first + i;
        const std::uint8_t* src = image.Pixels() + (horizontal ? static_cast<std::size_t>(frame) * static_cast<std::size_t>(t.frameW) * 4
                                                               : static_cast<std::size_t>(frame) * static_cast<std::size_t>(t.frameH) * srcStride);
        std::uint8_t* slot = page.data() + static_cast<std::size_t>(i * slotH) * rowBytes;
        for (int y = 0; y < L.frameH; ++y) {
          std::uint8_t* d = slot + static_cast<std::size_t>(y + 1) * rowBytes;
          for (int x = 0; x < L.frameW; ++x, d += 4) {
            // Straight alpha to premultiplied, averaged over the block (cut short at the frame's
            // edge), rounded.
            unsigned sum[4] = {0, 0, 0, 0}, nPixels = 0;
            for (int by = y * f; by < std::min((y + 1) * f, t.frameH); ++by) {
              const std::uint8_t* p = src + static_cast<std::size_t>(by) * srcStride + static_cast<std::size_t>(x * f) * 4;
              for (int bx = x * f; bx < std::min((x + 1) * f, t.frameW); ++bx, p += 4, ++nPixels) {
                const unsigned a = p[3];
                sum[0] += p[0] * a;
                sum[1] += p[1] * a;
                sum[2] += p[2] * a;
                sum[3] += a;
              }
            }
            const unsigned div = 255 * nPixels;
            for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>((sum[c] + div / 2) / div);
            d[3] = static_cast<std::uint8_t>((sum[3] + nPixels / 2) / nPixels);
          }
        }
        std::copy_n(slot + rowBytes, rowBytes, slot);
        std::copy_n(slot + static_cast<std::size_t>(L.frameH) * rowBytes, rowBytes,
                    slot + static_cast<std::size_t>(L.frameH + 1) * rowBytes);
      }
      L.pages.push_back({MakeTexture(L.frameW, pageH, page.data()), pageH});
    }
    ++uploads;
    return L;
  }

  BakedSize* Atlas(Font& font, float pixelSize)
  {
    for (auto it = font.sizes.begin(); it != font.sizes.end(); ++it) {
      if (std::fabs(it->atlas->pixelSize - pixelSize) < 1e-3f) {
        font.sizes.splice(font.sizes.begin(), font.sizes, it);
        break;
      }
    }
    if (font.sizes.empty() || std::fabs(font.sizes.front().atlas->pixelSize - pixelSize) >= 1e-3f) {
      std::unique_ptr<GlyphAtlas> atlas = font.face.Bake(pixelSize);
      if (!atlas) return nullptr;
      ++bakes;
      font.sizes.push_front({std::move(atlas), 0});
      while (font.sizes.size() > kAtlasesPerFont) {
        DeleteTexture(font.sizes.back().tex);
        font.sizes.pop_back();
      }
    }
    BakedSize& b = font.sizes.front();
    if (!b.tex) {
      // Coverage into all four channels: white, premultiplied, so the vertex colour tints it.
      const GlyphAtlas& a = *b.atlas;
      std::vector<std::uint8_t> rgba(a.coverage.size() * 4);
      for (std::size_t i = 0; i < a.coverage.size(); ++i) std::fill_n(rgba.begin() + static_cast<std::ptrdiff_t>(i * 4), 4, a.coverage[i]);
      b.tex = MakeTexture(a.width, a.height, rgba.data());
    }
    return &b;
  }

  void ForgetTextures(bool current)
  {
    for (auto& [key, t] : images)
      for (Level& L : t.levels)
        for (FramePage& p : L.pages) DeleteTexture(p.tex);
    images.clear();
    for (auto& f : fonts)
      for (BakedSize& b : f->sizes) DeleteTexture(b.tex);
    DeleteTexture(white);
    if (current) CollectGarbage();
    garbage.clear();
  }
};

IGraphicsNanoVG::IGraphicsNanoVG(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
    : IGraphics(dlg, w, h, fps, scale), mGL(std::make_unique<GL>())
{
}

IGraphicsNanoVG::~IGraphicsNanoVG() = default;

bool IGraphicsNanoVG::HasGLContext() const { return mGL->ready; }
bool IGraphicsNanoVG::InFrame() const { return mGL->inFrame; }
int IGraphicsNanoVG::MaxTextureSize() const { return mGL->ready ? mGL->MaxTexture() : 0; }
void IGraphicsNanoVG::SetTextureSizeLimit(int limit) { mGL->limit = std::max(0, limit); }
int IGraphicsNanoVG::NImageTextures() const
{
  int n = 0;
  for (const auto& [key, t] : mGL->images)
    for (const Level& L : t.levels) n += static_cast<int>(L.pages.size());
  return n;
}
int IGraphicsNanoVG::NImageUploads() const { return mGL->uploads; }
int IGraphicsNanoVG::NAtlasBakes() const { return mGL->bakes; }

bool IGraphicsNanoVG::OnGLContextCreated(GLGetProcFunc getProc)
{
  GL& gl = *mGL;
  gl.ready = false;
  if (!getProc || !gladLoadGL(reinterpret_cast<GLADloadfunc>(getProc)) || !GLAD_GL_VERSION_2_1) return false;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &gl.glMaxTexture);
  if (gl.glMaxTexture <= 0) return false;
  const std::uint8_t white[4] = {255, 255, 255, 255};
  gl.white = gl.MakeTexture(1, 1, white);
  gl.uploads = 0;
  gl.ready = true;
  return true;
}

void IGraphicsNanoVG::OnGLContextDestroying()
{
  GL& gl = *mGL;
  if (gl.ready) gl.ForgetTextures(true);
  gl.ready = false;
  gl.inFrame = false;
  gl.verts.clear();
  gl.clips.clear();
}

void IGraphicsNanoVG::BeginFrame()
{
  GL& gl = *mGL;
  gl.inFrame = gl.ready;
  if (!gl.ready) return;
  gl.winW = WindowWidth();
  gl.winH = WindowHeight();
  gl.scale = GetDrawScale() * GetScreenScale();
  gl.verts.clear();
  gl.clips.clear();
  gl.CollectGarbage();

  glViewport(0, 0, gl.winW, gl.winH);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, gl.winW, gl.winH, 0.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_SCISSOR_TEST);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  gl.ApplyScissor();
  gl.Use(gl.white, EBlend::Default);
}

void IGraphicsNanoVG::EndFrame()
{
  GL& gl = *mGL;
  if (!gl.inFrame) return;
  gl.Flush();
  gl.clips.clear();
  gl.inFrame = false;
}

void IGraphicsNanoVG::PushClip(const IRECT& r)
{
  GL& gl = *mGL;
  if (!gl.inFrame) return;
  gl.Flush();
  // Partly covered pixels belong to the clip: the repaint of a rectangle redraws whatever
  // crosses it. The small margin keeps float noise in the scale from taking a neighbour's column.
  const float s = gl.scale;
  auto lo = [](float v) { return static_cast<int>(std::floor(v + 1e-3f)); };
  auto hi = [](float v) { return static_cast<int>(std::ceil(v - 1e-3f)); };
  PixelRect p{lo(r.L * s), lo(r.T * s), hi(r.R * s), hi(r.B * s)};
  const PixelRect outer = gl.clips.empty() ? PixelRect{0, 0, gl.winW, gl.winH} : gl.clips.back();
  p = {std::max(p.x0, outer.x0), std::max(p.y0, outer.y0), std::min(p.x1, outer.x1), std::min(p.y1, outer.y1)};
  p.x1 = std::max(p.x1, p.x0);
  p.y1 = std::max(p.y1, p.y0);
  gl.clips.push_back(p);
  gl.ApplyScissor();
}

void IGraphicsNanoVG::PopClip()
{
  GL& gl = *mGL;
  if (!gl.inFrame || gl.clips.empty()) return;
  gl.Flush();
  gl.clips.pop_back();
  gl.ApplyScissor();
}

void IGraphicsNanoVG::DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int srcX, int srcY, const IBlend* blend)
{
  GL& gl = *mGL;
  if (!gl.inFrame || !bitmap.IsValid() || dest.Empty()) return;
  ImageTextures& t = gl.Textures(bitmap);
  const bool horizontal = bitmap.GetFramesAreHorizontal();
  const float sc = static_cast<float>(t.image->Scale());
  const float s = gl.scale;

  // The coarsest level that still has a texel for every window pixel.
  int k = 0;
  while (k + 1 < kLevels && sc / static_cast<float>(1 << (k + 1)) >= s - 1e-6f) ++k;
  Level& L = gl.LevelOf(t, bitmap.N(), horizontal, k);
  if (L.unusable) return;
  const float density = sc / static_cast<float>(1 << k);  // texels a unit

  const float weight = Weight(blend);
  const Premul c = Premul{1.0f, 1.0f, 1.0f, 1.0f}.Times(weight);
  // An opaque image at full weight covers what is below: the background, most of the time.
  EBlend method = Method(blend);
  if (t.opaque && weight >= 1.0f && method == EBlend::Default) method = EBlend::Clobber;
  // Texels one to one on window pixels, on whole pixels: every sample falls on a texel's centre,
  // and nearest filtering gives the same pixels as linear for much less work.
  auto whole = [](float v) { return std::fabs(v - std::round(v)) < 1e-3f; };
  const bool oneToOne = std::fabs(density - s) < 1e-6f && whole(dest.L * s) && whole(dest.T * s);

  // The source in units, along the strip and across it. Frame j takes the units from j step to
  // (j + 1) step along the strip, from its own first pixel row (column) on.
  const float step = static_cast<float>(horizontal ? bitmap.FrameWidth() : bitmap.FrameHeight());
  const float a0 = static_cast<float>(horizontal ? srcX : srcY), a1 = a0 + (horizontal ? dest.W() : dest.H());
  const float c0 = static_cast<float>(horizontal ? srcY : srcX), c1 = c0 + (horizontal ? dest.H() : dest.W());
  const float across = static_cast<float>(horizontal ? t.frameH : t.frameW) / sc;
  const float lc0 = std::max(c0, 0.0f), lc1 = std::min(c1, across);
  if (!(lc1 > lc0) || !(step > 0.0f)) return;
  const int first = std::max(0, static_cast<int>(std::floor(a0 / step)));
  const int last = std::min(bitmap.N() - 1, static_cast<int>(std::ceil(a1 / step)) - 1);
  for (int j = first; j <= last; ++j) {
    const float base = static_cast<float>(j) * step;
    const float la0 = std::max(a0 - base, 0.0f), la1 = std::min(a1 - base, step);
    if (!(la1 > la0)) continue;
    FramePage& page = L.pages[static_cast<std::size_t>(j / L.framesPerPage)];
    const float slotTop = static_cast<float>((j % L.framesPerPage) * (L.frameH + 2) + 1);
    const float pw = static_cast<float>(L.frameW), ph = static_cast<float>(page.height);
    // Window pixels of the piece, and its place in the frame (units) as x and y of the slot.
    const float along0 = base + la0 - a0, along1 = base + la1 - a0;
    const float x0 = dest.L + (horizontal ? along0 : lc0 - c0), x1 = dest.L + (horizontal ? along1 : lc1 - c0);
    const float y0 = dest.T + (horizontal ? lc0 - c0 : along0), y1 = dest.T + (horizontal ? lc1 - c0 : along1);
    const float fx0 = horizontal ? la0 : lc0, fx1 = horizontal ? la1 : lc1;
    const float fy0 = horizontal ? lc0 : la0, fy1 = horizontal ? lc1 : la1;
    gl.Use(page.tex, method, &page.nearest, oneToOne);
    gl.Quad(x0 * s, y0 * s, x1 * s, y1 * s, fx0 * density / pw, (slotTop + fy0 * density) / ph, fx1 * density / pw,
            (slotTop + fy1 * density) / ph, c);
  }
}

void IGraphicsNanoVG::FillRect(const IColor& color, const IRECT& bounds, const IBlend* blend)
{
  FillRoundRect(color, bounds, 0.0f, blend);
}

void IGraphicsNanoVG::FillRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius, const IBlend* blend)
{
  GL& gl = *mGL;
  if (!gl.inFrame || bounds.Empty()) return;
  const float s = gl.scale;
  const float x0 = bounds.L * s, y0 = bounds.T * s, x1 = bounds.R * s, y1 = bounds.B * s;
  const float half = 0.5f * std::min(x1 - x0, y1 - y0);
  const float r = std::clamp(cornerRadius * s, 0.0f, half);
  const int n = std::clamp(static_cast<int>(std::ceil(r / 2.0f)) + 1, 1, 32);
  const Premul c = Premultiply(color, Weight(blend));
  if (c.a <= 0.0f && Method(blend) != EBlend::Clobber) return;

  // Full cover half a pixel inside the edge, none half a pixel outside: at pixel centres that is
  // the pixel's coverage for a straight edge. A sliver under a pixel wide is covered in part.
  const float inset = std::min(0.5f, half);
  const Premul inner = c.Times(std::min(1.0f, 2.0f * half));
  gl.Use(gl.white, Method(blend));
  RoundRectOutline(gl.outline[0], x0, y0, x1, y1, r, -inset, n);
  RoundRectOutline(gl.outline[1], x0, y0, x1, y1, r, 0.5f, n);
  gl.Fan(gl.outline[0], inner);
  gl.Band(gl.outline[0], inner, gl.outline[1], c.Times(0.0f));
}

void IGraphicsNanoVG::DrawRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius, const IBlend* blend,
                                    float thickness)
{
  GL& gl = *mGL;
  if (!gl.inFrame || bounds.Empty() || !(thickness > 0.0f)) return;
  const float s = gl.scale;
  const float x0 = bounds.L * s, y0 = bounds.T * s, x1 = bounds.R * s, y1 = bounds.B * s;
  const float half = 0.5f * std::min(x1 - x0, y1 - y0);
  const float r = std::clamp(cornerRadius * s, 0.0f, half);
  const int n = std::clamp(static_cast<int>(std::ceil(r / 2.0f)) + 1, 1, 32);
  const Premul c = Premultiply(color, Weight(blend));
  if (c.a <= 0.0f && Method(blend) != EBlend::Clobber) return;
  const Premul none = c.Times(0.0f);
  gl.Use(gl.white, Method(blend));

  // Inward offsets past the middle would turn the outline inside out.
  auto in = [half](float d) { return -std::min(d, half); };
  const float t = std::min(thickness * s, half);
  auto& o = gl.outline;
  if (t >= 1.0f) {
    // Fringe, solid band, fringe.
    RoundRectOutline(o[0], x0, y0, x1, y1, r, 0.5f, n);
    RoundRectOutline(o[1], x0, y0, x1, y1, r, in(0.5f), n);
    RoundRectOutline(o[2], x0, y0, x1, y1, r, in(t - 0.5f), n);
    RoundRectOutline(o[3], x0, y0, x1, y1, r, in(t + 0.5f), n);
    gl.Band(o[0], none, o[1], c);
    if (t > 1.0f) gl.Band(o[1], c, o[2], c);
    gl.Band(o[2], c, o[3], none);
  } else {
    // Thinner than a pixel: a one-pixel ridge that peaks at the line's share of a pixel.
    RoundRectOutline(o[0], x0, y0, x1, y1, r, 0.5f - 0.5f * t, n);
    RoundRectOutline(o[1], x0, y0, x1, y1, r, in(0.5f * t), n);
    RoundRectOutline(o[2], x0, y0, x1, y1, r, in(0.5f * t + 0.5f), n);
    gl.Band(o[0], none, o[1], c.Times(t));
    gl.Band(o[1], c.Times(t), o[2], none);
  }
}

namespace {

Font* FindFont(const std::vector<std::unique_ptr<Font>>& fonts, const char* id)
{
  for (const auto& f : fonts)
    if (f->id == id) return f.get();
  return nullptr;
}

}  // namespace

bool IGraphicsNanoVG::LoadAPIFont(const char* fontID, const std::uint8_t* data, std::size_t size)
{
  if (!fontID) return false;
  auto font = std::make_unique<Font>();
  font->id = fontID;
  if (!font->face.Init(data, size)) return false;
  auto& fonts = mGL->fonts;
  for (auto& f : fonts) {
    if (f->id == fontID) {
      for (BakedSize& b : f->sizes) mGL->DeleteTexture(b.tex);
      f = std::move(font);
      return true;
    }
  }
  fonts.push_back(std::move(font));
  return true;
}

IRECT IGraphicsNanoVG::MeasureText(const IText& text, const char* str) const
{
  const Font* font = FindFont(mGL->fonts, text.mFont);
  // Without the font, the toolkit's own estimate.
  if (!font) return IGraphics::MeasureText(text, str);
  const float size = std::max(0.0f, text.mSize);
  if (!str || size <= 0.0f) return IRECT(0.0f, 0.0f, 0.0f, size);
  return IRECT(0.0f, 0.0f, font->face.MeasureWidth(DecodeUTF8(str), size), size);
}

void IGraphicsNanoVG::DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend)
{
  GL& gl = *mGL;
  if (!gl.inFrame || !str || !*str || !(text.mSize > 0.0f)) return;
  Font* font = FindFont(gl.fonts, text.mFont);
  if (!font) return;
  const float s = gl.scale;
  BakedSize* baked = gl.Atlas(*font, text.mSize * s);
  if (!baked) return;
  const GlyphAtlas& atlas = *baked->atlas;
  const FontFace& face = font->face;
  const std::u32string cps = DecodeUTF8(str);
  const float size = text.mSize;

  // Layout in editor units.
  const float width = face.MeasureWidth(cps, size);
  const float ascender = face.Ascender(size), descender = face.Descender(size);
  float x = bounds.L;
  if (text.mAlign == EAlign::Center) x = bounds.MW() - 0.5f * width;
  else if (text.mAlign == EAlign::Far) x = bounds.R - width;
  float baseline = bounds.MH() + 0.5f * (ascender + descender);
  if (text.mVAlign == EVAlign::Top) baseline = bounds.T + ascender;
  else if (text.mVAlign == EVAlign::Bottom) baseline = bounds.B + descender;

  const Premul c = Premultiply(text.mFGColor, Weight(blend));
  if (c.a <= 0.0f) return;
  gl.Use(baked->tex, Method(blend));
  // Glyphs land on whole pixels, texel for texel.
  const float base = std::round(baseline * s);
  const float iw = 1.0f / static_cast<float>(atlas.width), ih = 1.0f / static_cast<float>(atlas.height);
  float pen = x * s;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const char32_t cp = cps[i];
    if (const BakedGlyph* g = atlas.Find(cp); g && g->x1 > g->x0 && g->y1 > g->y0) {
      const float gx = std::round(pen);
      gl.Quad(gx + static_cast<float>(g->x0), base + static_cast<float>(g->y0), gx + static_cast<float>(g->x1),
              base + static_cast<float>(g->y1), static_cast<float>(g->s0) * iw, static_cast<float>(g->t0) * ih,
              static_cast<float>(g->s1) * iw, static_cast<float>(g->t1) * ih, c);
    }
    pen += face.Advance(cp, i + 1 < cps.size() ? cps[i + 1] : 0, size) * s;
  }
}

}  // namespace iplug::igraphics
