#pragma once

// The render call: how a host hands one block of audio to an instance through the native
// processing procedure of the instance's component.

#include <cstdint>

class AAX_IACFEffectParameters_V4;

// One block for one instance. Buffers are single-precision, non-interleaved, mNumSamples long.
// Channel counts follow the component's stem formats. An input entry may be null (that channel
// is not connected: silence), and so may an output entry (the host does not take that channel).
struct AAX_SRenderContext {
    // The instance: its create procedure's result, converted. A plug-in static_casts it back
    // to its own class.
    AAX_IACFEffectParameters_V4* mEffect;
    const float* const* mInputs;
    int32_t mNumInputChannels;
    float* const* mOutputs;
    int32_t mNumOutputChannels;
    const float* mSideChain;  // the host's side-chain channel, or null when none is connected
    int32_t mNumSamples;
};

// Runs on the host's audio thread.
using AAX_CProcessProc = void (*)(const AAX_SRenderContext* context);
