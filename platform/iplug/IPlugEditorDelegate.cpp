/*
 * Defaults of IEditorDelegate: a change notification passes only the index to ApplyParamChange,
 * which, like OnEditorValue, does nothing here. The editor size and its limits are stored as
 * given, and neither is clamped to the other.
 */
#include "platform/iplug/IPlugEditorDelegate.h"

#include <algorithm>

namespace iplug {

void IEditorDelegate::OnParamChange(int paramIdx, EParamSource, int) { ApplyParamChange(paramIdx); }

void IEditorDelegate::ApplyParamChange(int) {}

void IEditorDelegate::OnEditorValue(int, double) {}

void IEditorDelegate::SetEditorSize(int width, int height)
{
  mEditorWidth = width;
  mEditorHeight = height;
}

void IEditorDelegate::SetEditorSizeLimits(int widthA, int widthB, int heightA, int heightB)
{
  mMinWidth = std::min(widthA, widthB);
  mMaxWidth = std::max(widthA, widthB);
  mMinHeight = std::min(heightA, heightB);
  mMaxHeight = std::max(heightA, heightB);
}

}  // namespace iplug
