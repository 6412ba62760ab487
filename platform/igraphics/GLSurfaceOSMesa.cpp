// The off-screen surface on Linux: Mesa's OSMesa renders into a buffer of our own.

#include "platform/igraphics/GLSurface.h"

// glad first: it stands in for GL/gl.h, which osmesa.h would otherwise pull in.
#include <glad/gl.h>
#include <GL/osmesa.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace iplug::igraphics {

namespace {

IGraphicsNanoVG::GLProc GetProc(const char* name) { return OSMesaGetProcAddress(name); }

class OSMesaSurface final : public GLSurface {
public:
  explicit OSMesaSurface(OSMesaContext ctx) : mCtx(ctx) {}
  ~OSMesaSurface() override { OSMesaDestroyContext(mCtx); }

  bool Allocate(int width, int height)
  {
    mW = std::max(1, width);
    mH = std::max(1, height);
    // Starts transparent black, like a window nothing has been drawn in yet.
    mPixels.assign(static_cast<std::size_t>(mW) * static_cast<std::size_t>(mH) * 4, 0);
    return MakeCurrent();
  }

  bool MakeCurrent() override { return OSMesaMakeCurrent(mCtx, mPixels.data(), GL_UNSIGNED_BYTE, mW, mH) == GL_TRUE; }

  bool Resize(int width, int height) override
  {
    // Nothing may still be drawing into the old buffer.
    if (glad_glFinish) glFinish();
    return Allocate(width, height);
  }

  void Present() override
  {
    if (glad_glFinish) glFinish();
  }

  bool ReadPixels(std::uint8_t* rgba) const override
  {
    // GL's rows run bottom up.
    const std::size_t row = static_cast<std::size_t>(mW) * 4;
    for (int y = 0; y < mH; ++y)
      std::memcpy(rgba + static_cast<std::size_t>(y) * row, mPixels.data() + static_cast<std::size_t>(mH - 1 - y) * row, row);
    return true;
  }

  int Width() const override { return mW; }
  int Height() const override { return mH; }
  IGraphicsNanoVG::GLGetProcFunc GetProcLoader() const override { return &GetProc; }

private:
  OSMesaContext mCtx;
  std::vector<std::uint8_t> mPixels;
  int mW = 0, mH = 0;
};

}  // namespace

std::unique_ptr<GLSurface> CreateOffscreenSurface(int width, int height)
{
  // RGBA, 8 bits a channel, no depth, stencil or accumulation buffer: the drawing is 2D.
  const int attribs[] = {OSMESA_FORMAT, OSMESA_RGBA, OSMESA_DEPTH_BITS, 0, OSMESA_STENCIL_BITS, 0,
                         OSMESA_ACCUM_BITS, 0, OSMESA_PROFILE, OSMESA_COMPAT_PROFILE,
                         OSMESA_CONTEXT_MAJOR_VERSION, 2, OSMESA_CONTEXT_MINOR_VERSION, 1, 0};
  OSMesaContext ctx = OSMesaCreateContextAttribs(attribs, nullptr);
  if (!ctx) ctx = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
  if (!ctx) return nullptr;
  auto surface = std::make_unique<OSMesaSurface>(ctx);
  if (!surface->Allocate(width, height)) return nullptr;
  return surface;
}

}  // namespace iplug::igraphics
