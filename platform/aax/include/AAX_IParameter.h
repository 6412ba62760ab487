#pragma once

// One host parameter as the host sees it: identifier, name, normalised value (0 to 1), the
// conversion to and from the real value, the number of steps and the display text.

#include "AAX.h"
#include "AAX_String.h"

enum AAX_EParameterType : int32_t {
    AAX_eParameterType_Continuous = 0,
    AAX_eParameterType_Discrete = 1,
};

// The type of the real value.
enum AAX_EParameterValueType : int32_t {
    AAX_eParameterValueType_Double = 0,
    AAX_eParameterValueType_Int32 = 1,
};

class AAX_IParameter {
public:
    virtual ~AAX_IParameter() = default;

    virtual AAX_CParamID Identifier() const = 0;
    virtual const char* Name() const = 0;
    virtual AAX_EParameterValueType GetValueType() const = 0;
    virtual AAX_EParameterType GetType() const = 0;
    virtual void SetType(AAX_EParameterType type) = 0;
    virtual int32_t GetNumberOfSteps() const = 0;
    virtual void SetNumberOfSteps(int32_t steps) = 0;
    virtual bool Automatable() const = 0;

    // One atomic value: safe to read on the audio thread while a host thread sets it.
    virtual double GetNormalizedValue() const QV_NONBLOCKING = 0;
    // The value the host sees, clamped to 0..1; a NaN is ignored. It does not call the instance
    // back: a plug-in uses it to tell the host of a change it made itself.
    virtual void SetNormalizedValue(double normalized) = 0;
    virtual double GetNormalizedDefaultValue() const = 0;

    // Through the parameter's taper, as doubles whatever the value type.
    virtual double NormalizedToReal(double normalized) const = 0;
    virtual double RealToNormalized(double real) const = 0;
    // The display text of the real value at normalized. False when there is none.
    virtual bool GetValueString(double normalized, AAX_IString* text) const = 0;
};
