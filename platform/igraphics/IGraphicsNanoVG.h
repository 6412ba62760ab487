#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/igraphics/IGraphics.h"

namespace iplug::igraphics {

// The drawing layer: the context's drawing operations on OpenGL 2.1 with the fixed-function
// pipeline, into whatever OpenGL context the platform layer made current. Film-strip frames are
// textured quads (premultiplied alpha, linear filtering); rectangles and rounded rectangles are
// triangles with a one-pixel anti-aliased fringe; text comes from stb_truetype glyph atlases.
// Until the platform hands it a live GL context it draws nothing, like the base; text is
// measured all the same.
class IGraphicsNanoVG : public IGraphics {
public:
  using GLProc = void (*)();
  using GLGetProcFunc = GLProc (*)(const char* name);

  IGraphicsNanoVG(IGEditorDelegate& dlg, int w, int h, int fps = 60, float scale = 1.0f);
  ~IGraphicsNanoVG() override;

  // The offset picks the frame (offset / frame size) and the place inside it; each frame is
  // drawn from its own pixels, also where its scale-1 size was truncated (a 215-pixel frame of a
  // double-resolution strip is 107 units, yet frame 61 starts at row 60 x 215).
  void DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int srcX, int srcY, const IBlend* blend = nullptr) override;
  void FillRect(const IColor& color, const IRECT& bounds, const IBlend* blend = nullptr) override;
  void FillRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius, const IBlend* blend = nullptr) override;
  // The outline lies inside bounds, so a one-unit line on whole units covers whole pixels and
  // nothing is drawn outside the rectangle being repainted.
  void DrawRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius, const IBlend* blend = nullptr,
                     float thickness = 1.0f) override;
  // One line; IText's angle is not applied.
  void DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend = nullptr) override;
  // Width: the pen's travel over str; height: the text size (descender to ascender). Editor units,
  // the same at every draw scale. A font not loaded gets the base's estimate.
  IRECT MeasureText(const IText& text, const char* str) const override;

  // --- state the platform and tests can look at

  bool HasGLContext() const;
  // Largest texture side the drawing layer uses: the GL limit, or less when lowered for tests.
  int MaxTextureSize() const;
  // Lowers the texture size limit (0: the GL limit alone); takes effect for images not yet uploaded.
  void SetTextureSizeLimit(int limit);
  // Textures of images alive in the GL context now, and image uploads since the context was made.
  int NImageTextures() const;
  int NImageUploads() const;
  // Glyph atlases baked since creation, across fonts and sizes.
  int NAtlasBakes() const;

protected:
  void BeginFrame() override;
  void PushClip(const IRECT& r) override;
  void PopClip() override;
  void EndFrame() override;
  bool LoadAPIFont(const char* fontID, const std::uint8_t* data, std::size_t size) override;

  // The platform made a GL context current: loads the GL functions through getProc and makes
  // the layer's own objects. False, and nothing is drawn, when GL 2.1 is not there.
  bool OnGLContextCreated(GLGetProcFunc getProc);
  // The platform is about to destroy the current GL context: frees the textures made in it.
  void OnGLContextDestroying();
  bool InFrame() const;

private:
  struct GL;
  std::unique_ptr<GL> mGL;
};

}  // namespace iplug::igraphics
