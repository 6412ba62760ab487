/*
 * Real-valued host parameters keep their value only as a normalised double in 0..1, stored
 * atomically, and convert it through a taper delegate to the real value and through a display
 * delegate to text. Each parameter clones both delegates at construction and owns the copies, so
 * the caller's delegate objects may be temporaries. The default is constrained and normalised once
 * and never changes. SetValue and SetNormalizedValue both end in the same clamped atomic store,
 * and every getter converts from that stored value.
 */
#pragma once

// Host parameters of a real-valued type: AAX_CParameter<double> and AAX_CParameter<int32_t>, with
// the taper that maps the normalised value to the real one and the display that writes it.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>

#include "AAX_IParameter.h"

// Each implementation must return a heap copy from Clone, since the parameter takes ownership of
// it in a unique_ptr.
template <typename T>
class AAX_ITaperDelegate {
public:
    virtual ~AAX_ITaperDelegate() = default;
    virtual AAX_ITaperDelegate* Clone() const = 0;
    virtual T NormalizedToReal(double normalized) const = 0;
    virtual double RealToNormalized(T real) const = 0;
    virtual T ConstrainRealValue(T real) const = 0;
};

// Straight line from minimum (normalised 0) to maximum (normalised 1). An integer value rounds to
// the nearest whole number, halves away from zero.
template <typename T>
class AAX_CLinearTaperDelegate final : public AAX_ITaperDelegate<T> {
public:
    AAX_CLinearTaperDelegate(T minimum, T maximum) : mMinimum(minimum), mMaximum(maximum) {}

    AAX_ITaperDelegate<T>* Clone() const override { return new AAX_CLinearTaperDelegate(*this); }
    T NormalizedToReal(double normalized) const override
    {
        // NaN reads as the minimum. Example: minimum 0, maximum 10, integer type, normalised 0.25
        // gives 2.5, which lround turns into 3.
        const double n = std::isnan(normalized) ? 0.0 : std::clamp(normalized, 0.0, 1.0);
        const double real = double(mMinimum) + n * (double(mMaximum) - double(mMinimum));
        if constexpr (std::is_integral_v<T>) return ConstrainRealValue(T(std::lround(real)));
        else return ConstrainRealValue(T(real));
    }
    double RealToNormalized(T real) const override
    {
        const double span = double(mMaximum) - double(mMinimum);
        // A taper whose minimum equals its maximum has no span, so every value normalises to 0
        // instead of dividing by zero.
        if (span == 0.0) return 0.0;
        // Reversed bounds also work: minimum 20, maximum 10, real 18 gives (18 - 20) / -10 = 0.2.
        return std::clamp((double(ConstrainRealValue(real)) - double(mMinimum)) / span, 0.0, 1.0);
    }
    T ConstrainRealValue(T real) const override
    {
        // The bounds are ordered with min and max so that clamp gets a valid range when minimum
        // exceeds maximum.
        return std::clamp(real, std::min(mMinimum, mMaximum), std::max(mMinimum, mMaximum));
    }

private:
    T mMinimum, mMaximum;
};

template <typename T>
class AAX_IDisplayDelegate {
public:
    virtual ~AAX_IDisplayDelegate() = default;
    virtual AAX_IDisplayDelegate* Clone() const = 0;
    virtual bool ValueToString(T value, AAX_IString* text) const = 0;
};

// The number followed directly by the unit: precision 2 and "uS" write 500 as "500.00uS"; an
// integer is written whole.
template <typename T>
class AAX_CNumberDisplayDelegate final : public AAX_IDisplayDelegate<T> {
public:
    explicit AAX_CNumberDisplayDelegate(int32_t precision = 2, const char* unit = "")
        : mPrecision(precision), mUnit(unit ? unit : "")
    {
    }

    AAX_IDisplayDelegate<T>* Clone() const override { return new AAX_CNumberDisplayDelegate(*this); }
    bool ValueToString(T value, AAX_IString* text) const override
    {
        if (!text) return false;
        // snprintf cuts any text longer than 127 characters, so a long unit may be truncated.
        char buffer[128];
        if constexpr (std::is_integral_v<T>)
            std::snprintf(buffer, sizeof buffer, "%ld%s", long(value), mUnit.c_str());
        else
            std::snprintf(buffer, sizeof buffer, "%.*f%s", int(mPrecision), double(value), mUnit.c_str());
        text->Set(buffer);
        return true;
    }

private:
    int32_t mPrecision;
    std::string mUnit;
};

template <typename T>
class AAX_CParameter final : public AAX_IParameter {
    static_assert(std::is_same_v<T, double> || std::is_same_v<T, int32_t>,
                  "host parameters are double or int32_t");

public:
    // Starts at defaultValue (constrained), continuous, with 128 steps.
    AAX_CParameter(AAX_CParamID identifier, const char* name, T defaultValue,
                   const AAX_ITaperDelegate<T>& taper, const AAX_IDisplayDelegate<T>& display,
                   bool automatable)
        : mIdentifier(identifier ? identifier : ""), mName(name ? name : ""), mTaper(taper.Clone()),
          mDisplay(display.Clone()), mAutomatable(automatable),
          mNormalizedDefault(mTaper->RealToNormalized(mTaper->ConstrainRealValue(defaultValue))),
          mNormalized(mNormalizedDefault)
    {
    }

    // An integer parameter round-trips through a double, so the taper's rounding decides which
    // whole number comes back.
    T GetValue() const { return mTaper->NormalizedToReal(GetNormalizedValue()); }
    // The taper constrains the real value first, so an out-of-range value is stored as 0 or 1.
    void SetValue(T real) { SetNormalizedValue(mTaper->RealToNormalized(real)); }
    T GetDefaultValue() const { return mTaper->NormalizedToReal(mNormalizedDefault); }
    const AAX_ITaperDelegate<T>& Taper() const { return *mTaper; }
    const AAX_IDisplayDelegate<T>& Display() const { return *mDisplay; }

    AAX_CParamID Identifier() const override { return mIdentifier.c_str(); }
    const char* Name() const override { return mName.c_str(); }
    AAX_EParameterValueType GetValueType() const override
    {
        return std::is_same_v<T, double> ? AAX_eParameterValueType_Double : AAX_eParameterValueType_Int32;
    }
    AAX_EParameterType GetType() const override { return mType; }
    void SetType(AAX_EParameterType type) override { mType = type; }
    int32_t GetNumberOfSteps() const override { return mSteps; }
    void SetNumberOfSteps(int32_t steps) override { mSteps = steps; }
    bool Automatable() const override { return mAutomatable; }

    double GetNormalizedValue() const QV_NONBLOCKING override
    {
        // The relaxed load gives no ordering with the parameter's other fields, which are not
        // atomic.
        return mNormalized.load(std::memory_order_relaxed);
    }
    void SetNormalizedValue(double normalized) override
    {
        // NaN is dropped, and the previous value stays.
        if (std::isnan(normalized)) return;
        mNormalized.store(std::clamp(normalized, 0.0, 1.0), std::memory_order_relaxed);
    }
    double GetNormalizedDefaultValue() const override { return mNormalizedDefault; }

    double NormalizedToReal(double normalized) const override
    {
        return double(mTaper->NormalizedToReal(normalized));
    }
    double RealToNormalized(double real) const override
    {
        if constexpr (std::is_integral_v<T>) {
            // Into the type's range first: converting an out-of-range double is undefined.
            if (std::isnan(real)) real = 0.0;
            // Example: 3e10 is clamped to 2147483647 before the cast to int32_t, and the taper
            // then constrains it further.
            real = std::clamp(std::round(real), double(std::numeric_limits<T>::min()),
                              double(std::numeric_limits<T>::max()));
        }
        return mTaper->RealToNormalized(T(real));
    }
    bool GetValueString(double normalized, AAX_IString* text) const override
    {
        return mDisplay->ValueToString(mTaper->NormalizedToReal(normalized), text);
    }

private:
    std::string mIdentifier;
    std::string mName;
    std::unique_ptr<AAX_ITaperDelegate<T>> mTaper;
    std::unique_ptr<AAX_IDisplayDelegate<T>> mDisplay;
    bool mAutomatable;
    // Type and step count are plain fields, written without synchronisation, unlike mNormalized.
    AAX_EParameterType mType = AAX_eParameterType_Continuous;
    int32_t mSteps = 128;
    double mNormalizedDefault;
    // This is the only member read and written atomically, so it is the only one meant to be used
    // from several threads at once.
    std::atomic<double> mNormalized;
};
