#pragma once

// The drawing layer on an off-screen surface: a context whose frame calls are reachable, so a
// test draws exactly what it wants between BeginFrame and EndFrame and reads the pixels back.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/igraphics/IGraphicsWin.h"

namespace qvtest {

using namespace iplug::igraphics;

struct RGBA {
  int r = 0, g = 0, b = 0, a = 0;
  bool operator==(const RGBA&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const RGBA& c)
{
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

inline bool Near(const RGBA& x, const RGBA& y, int tol)
{
  return std::abs(x.r - y.r) <= tol && std::abs(x.g - y.g) <= tol && std::abs(x.b - y.b) <= tol && std::abs(x.a - y.a) <= tol;
}

struct Pixels {
  int w = 0, h = 0;
  std::vector<std::uint8_t> data;
  RGBA At(int x, int y) const
  {
    const std::uint8_t* p = &data[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// An editor with no layout of its own.
struct BareDelegate : IGEditorDelegate {};

class Canvas : public IGraphicsWin {
public:
  Canvas(IGEditorDelegate& dlg, int w, int h, float scale) : IGraphicsWin(dlg, w, h, 60, scale) {}
  using IGraphicsWin::BeginFrame;
  using IGraphicsWin::EndFrame;
  using IGraphicsWin::LoadAPIFont;
  using IGraphicsWin::PopClip;
  using IGraphicsWin::PushClip;

  Pixels Read() const
  {
    Pixels p{WindowWidth(), WindowHeight(), {}};
    p.data.assign(static_cast<std::size_t>(p.w) * static_cast<std::size_t>(p.h) * 4, 0);
    EXPECT_TRUE(ReadPixels(p.data.data()));
    return p;
  }
};

inline IColor Colour(const RGBA& c) { return IColor(c.a, c.r, c.g, c.b); }

// A film strip of solid frames, each w by h pixels, stacked top down (side by side when
// horizontal), straight alpha.
inline std::shared_ptr<const APIBitmap> SolidStrip(int w, int h, const std::vector<RGBA>& frames, int scale,
                                                   bool horizontal = false)
{
  const int n = static_cast<int>(frames.size());
  const int W = horizontal ? w * n : w, H = horizontal ? h : h * n;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(W) * static_cast<std::size_t>(H) * 4);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const RGBA& c = frames[static_cast<std::size_t>(horizontal ? x / w : y / h)];
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x)) * 4];
      p[0] = static_cast<std::uint8_t>(c.r);
      p[1] = static_cast<std::uint8_t>(c.g);
      p[2] = static_cast<std::uint8_t>(c.b);
      p[3] = static_cast<std::uint8_t>(c.a);
    }
  return std::make_shared<const APIBitmap>(W, H, scale, std::move(px));
}

inline const RGBA kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255}, kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255},
    kGreen{0, 255, 0, 255}, kGrey{128, 128, 128, 255};

class DrawingTest : public testing::Test {
protected:
  // An editor of w by h units at the draw scale, open off screen with a GL context.
  Canvas& Open(int w, int h, float scale = 1.0f)
  {
    canvas = std::make_unique<Canvas>(delegate, w, h, scale);
    EXPECT_TRUE(canvas->OpenOffscreen());
    EXPECT_TRUE(canvas->HasGLContext());
    return *canvas;
  }

  // One frame: the whole editor filled with background, then draw.
  template <class F>
  void Frame(const RGBA& background, F&& draw)
  {
    canvas->BeginFrame();
    canvas->FillRect(Colour(background), IRECT(0, 0, static_cast<float>(canvas->Width()), static_cast<float>(canvas->Height())),
                     &kClobber);
    draw();
    canvas->EndFrame();
  }

  static constexpr IBlend kClobber{EBlend::Clobber, 1.0f};
  BareDelegate delegate;
  std::unique_ptr<Canvas> canvas;
};

}  // namespace qvtest
