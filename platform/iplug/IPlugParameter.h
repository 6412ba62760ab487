#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dsp/realtime.h"

namespace iplug {

// One parameter slot: its declaration and its current value, in the parameter's own units.
// The value is one atomic double, so any thread may read it while another sets it.
class IParam {
public:
  enum EParamType { kTypeNone, kTypeInt, kTypeDouble };
  enum EFlags { kFlagsNone = 0, kFlagStepped = 1 << 0 };
  static constexpr int kUnitCustom = 21;
  static constexpr int kMaxTextLength = 31;  // names, labels, groups and display texts
  static constexpr int kMaxDisplayPrecision = 6;

  // Maps between the real value and the normalised 0..1 value the host and the controls use.
  struct Shape {
    virtual ~Shape() = default;
    virtual std::unique_ptr<Shape> Clone() const = 0;
    // Prepares the shape for the parameter's range.
    virtual void Init(const IParam& param) = 0;
    virtual double NormalizedToValue(double normalized, const IParam& param) const QV_NONBLOCKING = 0;
    virtual double ValueToNormalized(double value, const IParam& param) const QV_NONBLOCKING = 0;
  };

  struct ShapeLinear final : Shape {
    std::unique_ptr<Shape> Clone() const override { return std::make_unique<ShapeLinear>(*this); }
    void Init(const IParam&) override {}
    double NormalizedToValue(double normalized, const IParam& param) const QV_NONBLOCKING override
    {
      return param.GetMin() + normalized * (param.GetMax() - param.GetMin());
    }
    double ValueToNormalized(double value, const IParam& param) const QV_NONBLOCKING override
    {
      return (value - param.GetMin()) / (param.GetMax() - param.GetMin());
    }
  };

  // Writes the text of a value; replaces the number formatting when set.
  using DisplayFunc = std::function<void(double value, std::string& display)>;

  // The unset state: no kind, value 0, range 0..1, step 1, default 0, no flags, empty texts.
  IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label = "", int flags = kFlagsNone, const char* group = "",
                  const Shape& shape = ShapeLinear(), int unit = kUnitCustom,
                  DisplayFunc displayFunc = nullptr);
  // Whole numbers from minVal to maxVal: the double declaration with step 1, stepped.
  void InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label = "",
               int flags = kFlagsNone, const char* group = "");
  // Adds a text shown instead of the number when the value equals `value` exactly.
  void SetDisplayText(double value, const char* text);

  // Stepped slots round value / step to the nearest whole number, halves away from zero; then
  // every slot clamps to [min, max].
  double Constrain(double value) const QV_NONBLOCKING
  {
    if (mFlags & kFlagStepped) value = std::round(value / mStep) * mStep;
    return std::clamp(value, mMin, mMax);
  }
  // The normalised value of `value`, in 0..1.
  double ToNormalized(double value) const QV_NONBLOCKING
  {
    return std::clamp(mShape->ValueToNormalized(Constrain(value), *this), 0.0, 1.0);
  }
  // The real value of a normalised one, constrained.
  double FromNormalized(double normalized) const QV_NONBLOCKING
  {
    return Constrain(mShape->NormalizedToValue(normalized, *this));
  }

  void Set(double value) QV_NONBLOCKING { mValue.store(Constrain(value), std::memory_order_relaxed); }
  void SetNormalized(double normalized) QV_NONBLOCKING { Set(FromNormalized(normalized)); }
  void SetToDefault() QV_NONBLOCKING { Set(mDefault); }

  double Value() const QV_NONBLOCKING { return mValue.load(std::memory_order_relaxed); }
  // Truncated toward zero.
  int Int() const QV_NONBLOCKING { return static_cast<int>(Value()); }
  bool Bool() const QV_NONBLOCKING { return Value() >= 0.5; }
  double GetNormalized() const QV_NONBLOCKING { return ToNormalized(Value()); }

  // The text shown for `value`: a display text equal to it, unchanged and without label; else the
  // number with the slot's decimals (minus zero as 0), then a blank and the label if there is one.
  void GetDisplay(double value, std::string& display, bool withLabel = true) const;
  void GetDisplay(std::string& display, bool withLabel = true) const { GetDisplay(Value(), display, withLabel); }
  std::string GetDisplay(bool withLabel = true) const;

  EParamType Type() const { return mType; }
  const char* GetName() const { return mName; }
  const char* GetLabel() const { return mLabel; }
  const char* GetGroup() const { return mGroup; }
  double GetMin() const QV_NONBLOCKING { return mMin; }
  double GetMax() const QV_NONBLOCKING { return mMax; }
  double GetRange() const QV_NONBLOCKING { return mMax - mMin; }
  double GetStep() const QV_NONBLOCKING { return mStep; }
  double GetDefault(bool normalized = false) const { return normalized ? ToNormalized(mDefault) : mDefault; }
  int GetDisplayPrecision() const { return mDisplayPrecision; }
  int GetFlags() const { return mFlags; }
  bool GetStepped() const { return (mFlags & kFlagStepped) != 0; }
  int GetUnit() const { return mUnit; }
  const Shape& GetShape() const { return *mShape; }
  bool HasDisplayFunc() const { return static_cast<bool>(mDisplayFunction); }

  int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
  // The display text whose value equals `value` exactly, or null.
  const char* GetDisplayText(double value) const;
  const char* GetDisplayTextAtIdx(int idx, double* pValue = nullptr) const;

private:
  struct DisplayText {
    double value;
    char text[kMaxTextLength + 1];
  };

  EParamType mType = kTypeNone;
  char mName[kMaxTextLength + 1] = {};
  char mLabel[kMaxTextLength + 1] = {};
  char mGroup[kMaxTextLength + 1] = {};
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  double mDefault = 0.0;
  std::atomic<double> mValue{0.0};
  int mDisplayPrecision = 0;
  int mFlags = kFlagsNone;
  int mUnit = kUnitCustom;
  std::unique_ptr<Shape> mShape;
  DisplayFunc mDisplayFunction;
  std::vector<DisplayText> mDisplayTexts;

  static_assert(std::atomic<double>::is_always_lock_free, "a parameter value must cross threads without a lock");
};

}  // namespace iplug
