#pragma once

// An open editor as the toolkit's graphics context presents it to the delegate: by default a
// window of the plug-in's editor size, 1015 x 229 pixels, at scale 1. Counts the resizes asked of it.

#include "platform/igraphics/IGEditorDelegate.h"

namespace qvtest {

struct FakeView : iplug::igraphics::IEditorView {
  int Width() const override { return width; }
  int Height() const override { return height; }
  float GetDrawScale() const override { return scale; }
  void Resize(int w, int h, float s) override
  {
    width = w;
    height = h;
    scale = s;
    ++resizes;
  }
  int width = 1015;
  int height = 229;
  float scale = 1.0f;
  int resizes = 0;
};

}  // namespace qvtest
