#pragma once

#include <cstdint>
#include <memory>

#include "platform/igraphics/IGraphicsNanoVG.h"

namespace iplug::igraphics {

class GLSurface;

// The platform's graphics context: the drawing layer on a GL surface that this class makes and
// keeps current. Off-screen it is an OSMesa buffer in memory (Linux); without one (Windows for
// now) the editor opens and runs but draws nothing. Windows in a native parent come next,
// as another kind of surface; until then OpenWindow is the base's.
class IGraphicsWin : public IGraphicsNanoVG {
public:
  IGraphicsWin(IGEditorDelegate& dlg, int w, int h, int fps, float scale);
  ~IGraphicsWin() override;

  bool PlatformSupportsMultiTouch() const override;

  bool OpenOffscreen() override;
  void CloseWindow() override;
  bool ReadPixels(std::uint8_t* rgba) const override;

protected:
  void BeginFrame() override;
  void EndFrame() override;
  void PlatformResize() override;

private:
  // Frees what the drawing layer made in the surface's context, then the surface.
  void ReleaseSurface();

  std::unique_ptr<GLSurface> mSurface;
};

}  // namespace iplug::igraphics
