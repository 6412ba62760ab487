#pragma once

// The host's side of one instance: what the host tells the instance about the configuration it
// runs in, and where the instance reports its latency. The host implements it and hands it to
// AAX_IACFEffectParameters::Initialize.

#include "AAX.h"
#include "ACF.h"

class AAX_IController : public IACFUnknown {
public:
    virtual AAX_Result GetSampleRate(double* sampleRate) = 0;
    // The stem formats of the component the instance runs in.
    virtual AAX_Result GetInputStemFormat(AAX_EStemFormat* format) = 0;
    virtual AAX_Result GetOutputStemFormat(AAX_EStemFormat* format) = 0;

    // Called from the audio thread, so an implementation must not block.
    virtual AAX_Result GetSignalLatency(int32_t* samples) QV_NONBLOCKING = 0;
    virtual AAX_Result SetSignalLatency(int32_t samples) QV_NONBLOCKING = 0;

protected:
    ~AAX_IController() = default;
};

inline constexpr acfIID IID_AAX_IController = {0x6a1c0f3e, 0x52d4, 0x4b87, {0x9e, 0x10, 0x3c, 0x55, 0x0a, 0xd7, 0x21, 0x04}};
