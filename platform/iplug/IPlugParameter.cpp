/*
 * Fills in and formats IParam slots. InitDouble copies the texts into fixed buffers, widens the
 * range to at least one step, stores the default and derives the shown decimals from the step. It
 * installs the shape last, so the shape is prepared for the final range. InitInt does the same
 * with step 1 and the stepped flag. GetDisplay prefers an exact display text, then the display
 * function, then the formatted number.
 */
#include "platform/iplug/IPlugParameter.h"

#include <cstdio>
#include <cstring>

namespace iplug {

namespace {

// Copies at most IParam::kMaxTextLength characters and terminates.
template <std::size_t N>
void CopyText(char (&dst)[N], const char* src)
{
  // The buffer must hold kMaxTextLength characters plus the terminator; longer text is cut, and a
  // null source gives an empty string.
  static_assert(N == IParam::kMaxTextLength + 1);
  std::size_t n = 0;
  if (src)
    while (n < N - 1 && src[n] != '\0') {
      dst[n] = src[n];
      ++n;
    }
  dst[n] = '\0';
}

// Decimals in which a step is whole: 0 for whole steps, 1 for 0.1, at most 6.
int DecimalsOf(double step)
{
  int decimals = 0;
  // A step of 0.25 becomes 2.5 and then 25, giving 2 decimals; a step that never becomes whole
  // stops at kMaxDisplayPrecision.
  while (decimals < IParam::kMaxDisplayPrecision && step != std::floor(step)) {
    step *= 10.0;
    ++decimals;
  }
  return decimals;
}

}  // namespace

IParam::IParam() : mShape(std::make_unique<ShapeLinear>()) { mShape->Init(*this); }

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                        const char* label, int flags, const char* group, const Shape& shape, int unit,
                        DisplayFunc displayFunc)
{
  // The type is set only while unset, so the kTypeInt that InitInt sets survives its call into
  // InitDouble.
  if (mType == kTypeNone) mType = kTypeDouble;
  CopyText(mName, name);
  CopyText(mLabel, label);
  CopyText(mGroup, group);
  mMin = minVal;
  // With min 0, max 0 and step 1, max becomes 1, which leaves ShapeLinear a nonzero range to
  // divide by.
  mMax = std::max(maxVal, minVal + step);
  mStep = step;
  mDefault = defaultVal;
  mFlags = flags;
  mUnit = unit;
  mDisplayFunction = std::move(displayFunc);
  Set(defaultVal);
  mDisplayPrecision = DecimalsOf(step);
  mShape = shape.Clone();
  mShape->Init(*this);
}

void IParam::InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label, int flags,
                     const char* group)
{
  if (mType == kTypeNone) mType = kTypeInt;
  InitDouble(name, defaultVal, minVal, maxVal, 1.0, label, flags | kFlagStepped, group, ShapeLinear(),
             kUnitCustom, nullptr);
}

void IParam::SetDisplayText(double value, const char* text)
{
  DisplayText entry{value, {}};
  CopyText(entry.text, text);
  mDisplayTexts.push_back(entry);
}

const char* IParam::GetDisplayText(double value) const
{
  for (const DisplayText& entry : mDisplayTexts)
    if (entry.value == value) return entry.text;
  return nullptr;
}

const char* IParam::GetDisplayTextAtIdx(int idx, double* pValue) const
{
  if (idx < 0 || idx >= NDisplayTexts()) return nullptr;
  if (pValue) *pValue = mDisplayTexts[idx].value;
  return mDisplayTexts[idx].text;
}

void IParam::GetDisplay(double value, std::string& display, bool withLabel) const
{
  if (const char* text = GetDisplayText(value)) {
    display = text;
    return;
  }
  if (mDisplayFunction) {
    mDisplayFunction(value, display);
  } else {
    char buf[64];
    // Precision 0 rounds first, so -0.4 becomes -0.0 and prints as "-0" for the sign removal
    // below.
    if (mDisplayPrecision == 0)
      std::snprintf(buf, sizeof buf, "%.0f", std::round(value));
    else
      std::snprintf(buf, sizeof buf, "%.*f", mDisplayPrecision, value);
    // A value that rounds to zero from below prints as "-0" or "-0.0": show it without the sign.
    if (buf[0] == '-' && std::strspn(buf + 1, "0.") == std::strlen(buf + 1)) std::memmove(buf, buf + 1, std::strlen(buf));
    display = buf;
  }
  if (withLabel && mLabel[0] != '\0') {
    display += ' ';
    display += mLabel;
  }
}

std::string IParam::GetDisplay(bool withLabel) const
{
  std::string display;
  GetDisplay(Value(), display, withLabel);
  return display;
}

}  // namespace iplug
