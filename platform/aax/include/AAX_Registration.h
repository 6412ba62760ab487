#pragma once

// The registration entry and the plug-in's description function that it calls.

#include "AAX.h"
#include "AAX_ICollection.h"
#include "ACF.h"

// Defined by the plug-in: declares its effects on collection and returns an AAX result.
AAX_Result DescribeEffects(AAX_ICollection* collection);

// What ACFRegisterPlugin runs. Makes a collection, calls DescribeEffects once and, on success,
// hands the filled description to *outDefinition (one reference, for the host: it answers
// IID_AAX_IPluginDescription) and returns AAX_SUCCESS. On failure *outDefinition is null and the
// result is DescribeEffects's non-zero result, the result of a raised AAX::Exception::ResultError,
// or AAX_ERROR_UNKNOWN_EXCEPTION for any other exception; every failure is traced through the
// host services as "AAXRegisterPlugin exception caught: %s" with its text, or
// "AAXRegisterPlugin exception caught: unknown".
AAX_Result AAXRegisterPlugin(IACFUnknown* host, IACFUnknown** outDefinition);
