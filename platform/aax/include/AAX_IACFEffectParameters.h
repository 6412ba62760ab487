#pragma once

// What a host calls on an instance's effect-parameters object, in four revisions: lifecycle and
// host parameters; state chunks; the change count; the master bypass. Out-pointers must not be
// null (AAX_ERROR_NULL_OBJECT). Parameter calls with an unknown identifier give
// AAX_ERROR_INVALID_PARAMETER_ID.

#include <cstring>

#include "AAX.h"
#include "AAX_IParameter.h"
#include "AAX_String.h"
#include "ACF.h"

// The host's record for one chunk. The host owns the storage at fData.
struct AAX_SPlugInChunk {
    AAX_CTypeID fChunkID;
    uint32_t fSize;      // bytes in use at fData
    uint32_t fCapacity;  // bytes available at fData, for GetChunk
    uint8_t* fData;
};

// Fills a host record: identifier, size and bytes. AAX_ERROR_INCORRECT_CHUNK_SIZE, leaving the
// record alone, when the bytes do not fit.
inline AAX_Result AAX_FillChunk(AAX_SPlugInChunk* chunk, AAX_CTypeID id, const void* data, uint32_t size)
{
    if (!chunk || (size > 0 && (!data || !chunk->fData))) return AAX_ERROR_NULL_OBJECT;
    if (size > chunk->fCapacity) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    if (size > 0) std::memcpy(chunk->fData, data, size);
    chunk->fChunkID = id;
    chunk->fSize = size;
    return AAX_SUCCESS;
}

class AAX_IACFEffectParameters : public IACFUnknown {
public:
    // controller answers IID_AAX_IController; the instance keeps a reference until
    // Uninitialize or its end. Creates the host parameters.
    virtual AAX_Result Initialize(IACFUnknown* controller) = 0;
    // Drops the host parameters and the controller.
    virtual AAX_Result Uninitialize() = 0;

    virtual AAX_Result GetNumberOfParameters(int32_t* count) = 0;
    virtual AAX_Result GetParameterIDFromIndex(int32_t index, AAX_IString* id) = 0;
    virtual AAX_Result GetParameterIndex(AAX_CParamID id, int32_t* index) = 0;
    virtual AAX_Result GetParameterName(AAX_CParamID id, AAX_IString* name) = 0;
    virtual AAX_Result GetParameterValueType(AAX_CParamID id, AAX_EParameterValueType* type) = 0;
    virtual AAX_Result GetParameterType(AAX_CParamID id, AAX_EParameterType* type) = 0;
    virtual AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, int32_t* steps) = 0;
    virtual AAX_Result GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) = 0;
    virtual AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* normalized) = 0;
    virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* normalized) = 0;
    // The host's change: clamped to 0..1, then handed to the instance. A NaN or infinity gives
    // AAX_ERROR_INVALID_ARGUMENT and changes nothing.
    virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double normalized) = 0;
    // Conversions through the parameter's taper (real values in the parameter's own units).
    virtual AAX_Result GetParameterNormalizedToReal(AAX_CParamID id, double normalized, double* real) = 0;
    virtual AAX_Result GetParameterRealToNormalized(AAX_CParamID id, double real, double* normalized) = 0;
    // The host's display of the value at normalized, cut to maxLength characters when maxLength > 0.
    virtual AAX_Result GetParameterStringFromValue(AAX_CParamID id, double normalized, AAX_IString* text,
                                                   int32_t maxLength) = 0;

protected:
    ~AAX_IACFEffectParameters() = default;
};

class AAX_IACFEffectParameters_V2 : public AAX_IACFEffectParameters {
public:
    virtual AAX_Result GetNumberOfChunks(int32_t* count) = 0;
    // Unknown index: *id = 0 and AAX_ERROR_INVALID_CHUNK_INDEX.
    virtual AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) = 0;
    // Unknown identifier: *size = 0 and AAX_ERROR_INVALID_CHUNK_ID.
    virtual AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) = 0;
    // Fills chunk (see AAX_FillChunk). Unknown identifier: AAX_ERROR_INVALID_CHUNK_ID.
    virtual AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) = 0;
    // Restores from chunk's fSize bytes. Unknown identifier: AAX_ERROR_INVALID_CHUNK_ID.
    virtual AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) = 0;
    // Compares chunk (its fChunkID, fSize and fData) with the active state. A chunk of an
    // identifier the instance does not know compares equal.
    virtual AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual) = 0;

protected:
    ~AAX_IACFEffectParameters_V2() = default;
};

class AAX_IACFEffectParameters_V3 : public AAX_IACFEffectParameters_V2 {
public:
    // Grows whenever the instance's state changed on its own side (a restore, for example).
    virtual AAX_Result GetNumberOfChanges(int32_t* changes) = 0;

protected:
    ~AAX_IACFEffectParameters_V3() = default;
};

class AAX_IACFEffectParameters_V4 : public AAX_IACFEffectParameters_V3 {
public:
    // The identifier of the parameter that bypasses the whole effect.
    // AAX_ERROR_INVALID_PARAMETER_ID when the instance has none.
    virtual AAX_Result GetMasterBypassParameter(AAX_IString* id) = 0;

protected:
    ~AAX_IACFEffectParameters_V4() = default;
};

inline constexpr acfIID IID_AAX_IACFEffectParameters = {0x6a1c0f3e, 0x52d4, 0x4b87, {0x9e, 0x10, 0x3c, 0x55, 0x0a, 0xd7, 0x21, 0x10}};
inline constexpr acfIID IID_AAX_IACFEffectParameters_V2 = {0x6a1c0f3e, 0x52d4, 0x4b87, {0x9e, 0x10, 0x3c, 0x55, 0x0a, 0xd7, 0x21, 0x11}};
inline constexpr acfIID IID_AAX_IACFEffectParameters_V3 = {0x6a1c0f3e, 0x52d4, 0x4b87, {0x9e, 0x10, 0x3c, 0x55, 0x0a, 0xd7, 0x21, 0x12}};
inline constexpr acfIID IID_AAX_IACFEffectParameters_V4 = {0x6a1c0f3e, 0x52d4, 0x4b87, {0x9e, 0x10, 0x3c, 0x55, 0x0a, 0xd7, 0x21, 0x13}};
