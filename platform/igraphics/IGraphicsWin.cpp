#include "platform/igraphics/IGraphicsWin.h"

#include "platform/igraphics/GLSurface.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace iplug::igraphics {

#ifdef _WIN32
// No off-screen GL here yet: the editor opens without drawing.
std::unique_ptr<GLSurface> CreateOffscreenSurface(int, int) { return nullptr; }
#endif

IGraphicsWin::IGraphicsWin(IGEditorDelegate& dlg, int w, int h, int fps, float scale) : IGraphicsNanoVG(dlg, w, h, fps, scale) {}

IGraphicsWin::~IGraphicsWin() { ReleaseSurface(); }

bool IGraphicsWin::PlatformSupportsMultiTouch() const
{
#ifdef _WIN32
  // Bit 0x40 of the digitizer metric: an input digitizer is ready.
  return (GetSystemMetrics(SM_DIGITIZER) & 0x40) != 0;
#else
  return false;
#endif
}

void* IGraphicsWin::OpenWindow(void* pParent)
{
  if (!pParent || mSurface) return nullptr;
  mSurface = CreateWindowSurface(*this, pParent, WindowWidth(), WindowHeight());
  if (!mSurface) return nullptr;
  if (!(mSurface->MakeCurrent() && OnGLContextCreated(mSurface->GetProcLoader()))) {
    ReleaseSurface();
    return nullptr;
  }
  SetScreenScale(mSurface->ScreenScale());
  // The base lays the editor out and marks every control for redrawing.
  IGraphicsNanoVG::OpenWindow(pParent);
  if (TouchRegistered()) mSurface->RegisterTouch();
  return mSurface->NativeWindow();
}

bool IGraphicsWin::OpenOffscreen()
{
  if (!mSurface) {
    mSurface = CreateOffscreenSurface(WindowWidth(), WindowHeight());
    // A surface whose GL is not usable is no surface: the editor still opens, drawing nothing.
    if (mSurface && !(mSurface->MakeCurrent() && OnGLContextCreated(mSurface->GetProcLoader()))) ReleaseSurface();
  }
  // The base lays the editor out and marks every control for redrawing.
  return IGraphicsNanoVG::OpenOffscreen();
}

void IGraphicsWin::CloseWindow()
{
  ReleaseSurface();
  IGraphicsNanoVG::CloseWindow();
}

void IGraphicsWin::ReleaseSurface()
{
  if (!mSurface) return;
  if (mSurface->MakeCurrent()) OnGLContextDestroying();
  mSurface.reset();
}

bool IGraphicsWin::ReadPixels(std::uint8_t* rgba) const
{
  if (!mSurface || !HasGLContext()) return IGraphicsNanoVG::ReadPixels(rgba);
  if (mSurface->Width() != WindowWidth() || mSurface->Height() != WindowHeight()) return false;
  return mSurface->ReadPixels(rgba);
}

void IGraphicsWin::BeginFrame()
{
  if (mSurface) {
    bool current = mSurface->MakeCurrent();
    // A size change the surface has not followed yet.
    if (current && (mSurface->Width() != WindowWidth() || mSurface->Height() != WindowHeight()))
      current = mSurface->Resize(WindowWidth(), WindowHeight());
    if (!current) return;
  }
  IGraphicsNanoVG::BeginFrame();
}

void IGraphicsWin::EndFrame()
{
  const bool drew = InFrame();
  IGraphicsNanoVG::EndFrame();
  if (mSurface && drew) mSurface->Present();
}

void IGraphicsWin::SetMouseCursor(ECursor cursor)
{
  IGraphicsNanoVG::SetMouseCursor(cursor);
  if (mSurface) mSurface->SetCursor(GetCursor(), IsCursorHidden());
}

void IGraphicsWin::HideMouseCursor(bool hide)
{
  IGraphicsNanoVG::HideMouseCursor(hide);
  if (mSurface) mSurface->SetCursor(GetCursor(), IsCursorHidden());
}

void IGraphicsWin::PlatformResize()
{
  if (mSurface && mSurface->MakeCurrent()) mSurface->Resize(WindowWidth(), WindowHeight());
}

}  // namespace iplug::igraphics
