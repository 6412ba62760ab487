#pragma once

// Property identifiers of a component's property map. Each property holds one 32-bit value.

#include <cstdint>

enum AAX_EProperty : int32_t {
    AAX_eProperty_ManufacturerID = 11,          // four-character code
    AAX_eProperty_ProductID = 12,               // four-character code
    AAX_eProperty_PlugInID_Native = 13,         // four-character type identifier
    AAX_eProperty_PlugInID_AudioSuite = 14,     // four-character type identifier
    AAX_eProperty_InputStemFormat = 51,         // AAX_EStemFormat
    AAX_eProperty_OutputStemFormat = 52,        // AAX_EStemFormat
    AAX_eProperty_LatencyContribution = 56,     // samples
    AAX_eProperty_CanBypass = 60,               // 0 or 1
    AAX_eProperty_SupportsSideChainInput = 116, // 0 or 1
    AAX_eProperty_UsesTransport = 306,          // 0 or 1
};
