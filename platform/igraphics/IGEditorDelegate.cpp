/*
 * Owns the editor's graphics context: creates it through mMakeGraphicsFunc when needed, opens it
 * in a window or off-screen, and deletes it on close or destruction. While a view is attached,
 * size and draw scale go straight to it. Detaching remembers them, and the next attach reapplies
 * them. SerializeEditorState and UnserializeEditorState store the same width, height and scale.
 * Parameter values reach the controls only while a context exists.
 */
#include "platform/igraphics/IGEditorDelegate.h"

#include <algorithm>
#include <cstdint>

#include "platform/igraphics/IGraphics.h"
#include "platform/iplug/IPlugParameter.h"

namespace iplug::igraphics {

IGEditorDelegate::~IGEditorDelegate()
{
  // An editor still open when the instance goes is closed with it.
  CloseWindow();
}

bool IGEditorDelegate::OpenEditor(const std::function<bool(IGraphics&)>& open)
{
  // An existing context is reused.
  if (!mGraphics) {
    if (!mMakeGraphicsFunc) return false;
    mGraphics = mMakeGraphicsFunc();
    if (!mGraphics) return false;
  }
  // Attaching before opening applies a remembered size first. On failure the view is cleared
  // directly rather than through DetachEditorView, so the remembered size survives.
  AttachEditorView(mGraphics);
  if (!open(*mGraphics)) {
    mView = nullptr;
    delete mGraphics;
    mGraphics = nullptr;
    return false;
  }
  // Last, so every control starts at its parameter's current value (the needle's slot holds 0).
  for (int i = 0; i < NParamsForUI(); ++i)
    if (const IParam* param = GetParamForUI(i)) mGraphics->SetControlValueFromDelegate(i, param->GetNormalized());
  return true;
}

void* IGEditorDelegate::OpenWindow(void* pParent)
{
  void* window = nullptr;
  // The lambda records the window. The result is null if creation or opening failed.
  OpenEditor([&](IGraphics& g) { return (window = g.OpenWindow(pParent)) != nullptr; });
  return window;
}

bool IGEditorDelegate::OpenOffscreenWindow()
{
  return OpenEditor([](IGraphics& g) { return g.OpenOffscreen(); });
}

void IGEditorDelegate::CloseWindow()
{
  if (!mGraphics) return;
  // Detaching remembers the size for the next open. mGraphics is cleared before CloseWindow, so
  // anything reached during closing finds no open editor.
  if (mView == mGraphics) DetachEditorView();
  IGraphics* graphics = mGraphics;
  mGraphics = nullptr;
  graphics->CloseWindow();
  delete graphics;
}

void IGEditorDelegate::LayoutUI(IGraphics* pGraphics)
{
  if (mLayoutFunc) mLayoutFunc(pGraphics);
}

void IGEditorDelegate::OnEditorValue(int paramIdx, double normalizedValue)
{
  if (mGraphics) mGraphics->SetControlValueFromDelegate(paramIdx, normalizedValue);
}

void IGEditorDelegate::AttachEditorView(IEditorView* view)
{
  mView = view;
  // Any zero in the remembered size or scale means nothing is remembered, so no resize happens.
  if (mView && mRememberedWidth != 0 && mRememberedHeight != 0 && mRememberedScale != 0.0f)
    ResizeEditor(mRememberedWidth, mRememberedHeight, mRememberedScale);
}

void IGEditorDelegate::DetachEditorView()
{
  if (!mView) return;
  mRememberedWidth = mView->Width();
  mRememberedHeight = mView->Height();
  mRememberedScale = mView->GetDrawScale();
  mView = nullptr;
}

void IGEditorDelegate::ResizeEditor(int width, int height, float scale)
{
  if (!mView) return;
  // Width, height and scale are each clamped to the delegate's limits.
  mView->Resize(std::clamp(width, GetMinWidth(), GetMaxWidth()), std::clamp(height, GetMinHeight(), GetMaxHeight()),
                std::clamp(scale, kMinDrawScale, kMaxDrawScale));
}

bool IGEditorDelegate::SerializeEditorState(IByteChunk& chunk) const
{
  // Reads from the view when attached, else the remembered values. Returns true when bytes were
  // appended.
  const std::int32_t width = mView ? mView->Width() : mRememberedWidth;
  const std::int32_t height = mView ? mView->Height() : mRememberedHeight;
  const float scale = mView ? mView->GetDrawScale() : mRememberedScale;
  const int start = chunk.Size();
  chunk.Put(&width);
  chunk.Put(&height);
  chunk.Put(&scale);
  return chunk.Size() > start;
}

int IGEditorDelegate::UnserializeEditorState(const IByteChunk& chunk, int startPos)
{
  std::int32_t width = 0;
  std::int32_t height = 0;
  float scale = 0.0f;
  // Get leaves a value at 0 and returns -1 once the data has run out, so every later read fails too.
  int pos = chunk.Get(&width, startPos);
  pos = chunk.Get(&height, pos);
  pos = chunk.Get(&scale, pos);

  // Without a view the values are remembered as read, and zeros left by short data make the next
  // attach skip resizing. With a view, only a complete nonzero state resizes it.
  if (!mView) {
    mRememberedWidth = width;
    mRememberedHeight = height;
    mRememberedScale = scale;
  } else if (width != 0 && height != 0 && scale != 0.0f) {
    ResizeEditor(width, height, scale);
  }
  return pos;
}

}  // namespace iplug::igraphics
