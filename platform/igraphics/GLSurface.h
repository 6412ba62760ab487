#pragma once

// Where the drawing layer's OpenGL context draws: an off-screen buffer in memory now; the
// editor's window (Win32 + WGL, X11 + GLX) is another kind of surface behind the same calls.

#include <cstdint>
#include <memory>

#include "platform/igraphics/IGraphicsNanoVG.h"

namespace iplug::igraphics {

class GLSurface {
public:
  virtual ~GLSurface() = default;

  // Makes the surface's context current on this thread (several editors may share a thread).
  virtual bool MakeCurrent() = 0;
  // New size in pixels, at least 1 by 1; what was drawn is lost. The context must be current.
  virtual bool Resize(int width, int height) = 0;
  // The frame is complete: shown on screen, or finished in memory.
  virtual void Present() = 0;
  // The last frame, Width() by Height() RGBA pixels, top row first; false where the surface
  // cannot be read back.
  virtual bool ReadPixels(std::uint8_t* rgba) const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Where the GL functions of this context are found.
  virtual IGraphicsNanoVG::GLGetProcFunc GetProcLoader() const = 0;
};

// An OSMesa context drawing into memory, width by height pixels; null where there is none (Windows).
std::unique_ptr<GLSurface> CreateOffscreenSurface(int width, int height);

}  // namespace iplug::igraphics
