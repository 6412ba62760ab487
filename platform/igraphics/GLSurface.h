#pragma once

// Where the drawing layer's OpenGL context draws: an off-screen buffer in memory, or the editor's
// window (Win32 + WGL, X11 + GLX), which also brings the window system's input to the context.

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

  // A window's: its native handle (an HWND, or an X11 Window cast), null off-screen.
  virtual void* NativeWindow() const { return nullptr; }
  // A window's: the screen scale it shows at (1 where the system says nothing else).
  virtual float ScreenScale() const { return 1.0f; }
  // A window's: the cursor over it; hidden hides it until shown again.
  virtual void SetCursor(ECursor, bool /*hidden*/) {}
  // A window's: registers it for touch input (after the layout, when the editor asks for it).
  virtual void RegisterTouch() {}
};

class IGraphicsWin;

// An OSMesa context drawing into memory, width by height pixels; null where there is none (Windows).
std::unique_ptr<GLSurface> CreateOffscreenSurface(int width, int height);

// The editor's window: a child of the native parent (an HWND on Windows, an X11 Window on Linux),
// width by height pixels, with an OpenGL context current once made. The window system's mouse,
// wheel, key and size events reach owner's input calls, and its redraw clock calls owner's
// OnRedrawTick; both on the thread that made it. Null when no window could be made.
std::unique_ptr<GLSurface> CreateWindowSurface(IGraphicsWin& owner, void* parent, int width, int height);

}  // namespace iplug::igraphics
