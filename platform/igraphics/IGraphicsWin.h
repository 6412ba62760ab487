#pragma once

#include <cstdint>
#include <memory>

#include "platform/igraphics/IGraphicsNanoVG.h"

namespace iplug::igraphics {

class GLSurface;

// The platform's graphics context: the drawing layer on a GL surface that this class makes and
// keeps current: the editor's child window in a native parent, or off-screen an OSMesa buffer in
// memory (Linux); without one (off-screen on Windows) the editor opens and runs but draws nothing.
class IGraphicsWin : public IGraphicsNanoVG {
public:
  IGraphicsWin(IGEditorDelegate& dlg, int w, int h, int fps, float scale);
  ~IGraphicsWin() override;

  bool PlatformSupportsMultiTouch() const override;

  // Makes the editor's child window in the native parent, with its GL context, takes the
  // window's screen scale and lays the editor out. Returns the window, or null.
  void* OpenWindow(void* pParent) override;
  bool OpenOffscreen() override;
  void CloseWindow() override;
  bool ReadPixels(std::uint8_t* rgba) const override;

  void SetMouseCursor(ECursor cursor) override;
  void HideMouseCursor(bool hide) override;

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
