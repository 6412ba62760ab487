/*
 * Implements the host's effect-parameters calls on top of a parameter manager. Each query checks
 * its out-pointer, looks the parameter up by identifier and forwards to the AAX_IParameter.
 * Initialize must come first: it takes the host controller and, when offered, an automation
 * delegate, each with the reference QueryInterface added. ReleaseController gives those references
 * back on Uninitialize or destruction. Edits the plug-in starts go through the delegate when there
 * is one, and the chunk calls report that no chunks exist.
 */
#include "AAX_CEffectParameters.h"

#include <cmath>
#include <string>

// Gives back the controller and delegate references still held by an instance destroyed without
// Uninitialize.
AAX_CEffectParameters::~AAX_CEffectParameters() { ReleaseController(); }

// Releases the delegate, then the controller, and nulls both, so a second call or a later
// Initialize finds nothing to release twice.
void AAX_CEffectParameters::ReleaseController()
{
    if (mAutomation) mAutomation->Release();
    mAutomation = nullptr;
    if (mController) mController->Release();
    mController = nullptr;
}

AAX_Result AAX_CEffectParameters::Initialize(IACFUnknown* controller)
{
    if (!controller) return AAX_ERROR_NULL_OBJECT;
    void* found = nullptr;
    if (controller->QueryInterface(IID_AAX_IController, &found) != ACF_OK || !found)
        return AAX_ERROR_NULL_OBJECT;
    // Old references go only after the new controller was obtained, so a repeated Initialize with
    // the same host object keeps it alive throughout. A failed query returns above and leaves the
    // earlier references in place.
    ReleaseController();
    mController = static_cast<AAX_IController*>(found);
    void* automation = nullptr;
    // The delegate is optional. Without it, mAutomation stays null because ReleaseController
    // cleared it, and the touch, set and release calls fall back to local handling.
    if (controller->QueryInterface(IID_AAX_IAutomationDelegate, &automation) == ACF_OK && automation)
        mAutomation = static_cast<AAX_IAutomationDelegate*>(automation);
    // EffectInit's result becomes Initialize's result, and the controller is kept even when that
    // result is a failure.
    return EffectInit();
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID id)
{
    // Unknown identifiers are rejected before the delegate is asked. Without a delegate, touch and
    // release are no-ops that succeed.
    if (!mParameterManager.GetParameterByID(id)) return AAX_ERROR_INVALID_PARAMETER_ID;
    return mAutomation ? mAutomation->TouchParameter(id) : AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::PostSetParameterRequest(AAX_CParamID id, double normalized)
{
    if (!mParameterManager.GetParameterByID(id)) return AAX_ERROR_INVALID_PARAMETER_ID;
    // Without a delegate, the request is applied at once through SetParameterNormalizedValue, so
    // the value still changes.
    return mAutomation ? mAutomation->PostSetValueRequest(id, normalized) : SetParameterNormalizedValue(id, normalized);
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID id)
{
    if (!mParameterManager.GetParameterByID(id)) return AAX_ERROR_INVALID_PARAMETER_ID;
    return mAutomation ? mAutomation->ReleaseParameter(id) : AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::Uninitialize()
{
    // Parameters are destroyed before the controller goes, and any AAX_IParameter pointer obtained
    // earlier is invalid afterwards.
    mParameterManager.RemoveAllParameters();
    ReleaseController();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(int32_t* count)
{
    if (!count) return AAX_ERROR_NULL_OBJECT;
    *count = mParameterManager.NumParameters();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(int32_t index, AAX_IString* id)
{
    if (!id) return AAX_ERROR_NULL_OBJECT;
    const AAX_IParameter* parameter = mParameterManager.GetParameter(index);
    // An index outside 0..count-1 makes the manager return null, which leads to this error.
    if (!parameter) return AAX_ERROR_INVALID_PARAMETER_INDEX;
    id->Set(parameter->Identifier());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIndex(AAX_CParamID id, int32_t* index)
{
    if (!index) return AAX_ERROR_NULL_OBJECT;
    *index = mParameterManager.GetParameterIndex(id);
    return *index < 0 ? AAX_ERROR_INVALID_PARAMETER_ID : AAX_SUCCESS;
}

// Looks up parameter id for a query whose out-pointer is out.
#define AAX_FIND_PARAMETER(parameter, id, out)                                     \
    if (!(out)) return AAX_ERROR_NULL_OBJECT;                                      \
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);            \
    if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID

AAX_Result AAX_CEffectParameters::GetParameterName(AAX_CParamID id, AAX_IString* name)
{
    AAX_FIND_PARAMETER(parameter, id, name);
    name->Set(parameter->Name());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterValueType(AAX_CParamID id, AAX_EParameterValueType* type)
{
    AAX_FIND_PARAMETER(parameter, id, type);
    *type = parameter->GetValueType();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterType(AAX_CParamID id, AAX_EParameterType* type)
{
    AAX_FIND_PARAMETER(parameter, id, type);
    *type = parameter->GetType();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNumberOfSteps(AAX_CParamID id, int32_t* steps)
{
    AAX_FIND_PARAMETER(parameter, id, steps);
    *steps = parameter->GetNumberOfSteps();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIsAutomatable(AAX_CParamID id, bool* automatable)
{
    AAX_FIND_PARAMETER(parameter, id, automatable);
    *automatable = parameter->Automatable();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterDefaultNormalizedValue(AAX_CParamID id, double* normalized)
{
    AAX_FIND_PARAMETER(parameter, id, normalized);
    *normalized = parameter->GetNormalizedDefaultValue();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID id, double* normalized)
{
    AAX_FIND_PARAMETER(parameter, id, normalized);
    *normalized = parameter->GetNormalizedValue();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID id, double normalized)
{
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
    if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
    // NaN and infinities are refused here, before the parameter clamps what it stores.
    if (!std::isfinite(normalized)) return AAX_ERROR_INVALID_ARGUMENT;
    parameter->SetNormalizedValue(normalized);
    // The update receives the stored value, not the request: setting 1.7 stores 1.0, and
    // UpdateParameterNormalizedValue sees 1.0.
    return UpdateParameterNormalizedValue(parameter->Identifier(), parameter->GetNormalizedValue());
}

// Called by SetParameterNormalizedValue after each accepted change; here it does nothing and
// succeeds.
AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID, double) { return AAX_SUCCESS; }

AAX_Result AAX_CEffectParameters::GetParameterNormalizedToReal(AAX_CParamID id, double normalized, double* real)
{
    AAX_FIND_PARAMETER(parameter, id, real);
    // The checks run in order: null out-pointer, then unknown identifier, then non-finite input.
    if (!std::isfinite(normalized)) return AAX_ERROR_INVALID_ARGUMENT;
    *real = parameter->NormalizedToReal(normalized);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterRealToNormalized(AAX_CParamID id, double real, double* normalized)
{
    AAX_FIND_PARAMETER(parameter, id, normalized);
    if (!std::isfinite(real)) return AAX_ERROR_INVALID_ARGUMENT;
    *normalized = parameter->RealToNormalized(real);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterStringFromValue(AAX_CParamID id, double normalized,
                                                              AAX_IString* text, int32_t maxLength)
{
    AAX_FIND_PARAMETER(parameter, id, text);
    if (!std::isfinite(normalized)) return AAX_ERROR_INVALID_ARGUMENT;
    AAX_CString value;
    // A parameter without display text yields an empty text and still returns AAX_SUCCESS.
    if (!parameter->GetValueString(normalized, &value)) value.Set("");
    std::string shown = value.Text();
    // A positive maxLength cuts the text to that many chars, so "12.5 dB" with 4 becomes "12.5"; 0
    // or less leaves the text whole.
    if (maxLength > 0 && shown.size() > size_t(maxLength)) shown.resize(size_t(maxLength));
    text->Set(shown.c_str());
    return AAX_SUCCESS;
}

#undef AAX_FIND_PARAMETER

// There are no chunks: the count is 0, and each chunk lookup below fails with a chunk error after
// zeroing its out-value.
AAX_Result AAX_CEffectParameters::GetNumberOfChunks(int32_t* count)
{
    if (!count) return AAX_ERROR_NULL_OBJECT;
    *count = 0;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t, AAX_CTypeID* id)
{
    if (!id) return AAX_ERROR_NULL_OBJECT;
    *id = 0;
    return AAX_ERROR_INVALID_CHUNK_INDEX;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID, uint32_t* size)
{
    if (!size) return AAX_ERROR_NULL_OBJECT;
    *size = 0;
    return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID, AAX_SPlugInChunk* chunk)
{
    return chunk ? AAX_ERROR_INVALID_CHUNK_ID : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID, const AAX_SPlugInChunk* chunk)
{
    return chunk ? AAX_ERROR_INVALID_CHUNK_ID : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_CEffectParameters::CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual)
{
    if (!chunk || !isEqual) return AAX_ERROR_NULL_OBJECT;
    *isEqual = true;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChanges(int32_t* changes)
{
    if (!changes) return AAX_ERROR_NULL_OBJECT;
    *changes = mNumPlugInChanges.load(std::memory_order_relaxed);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetMasterBypassParameter(AAX_IString* id)
{
    if (!id) return AAX_ERROR_NULL_OBJECT;
    // An empty identifier means the instance named no bypass parameter.
    if (mMasterBypassID.empty()) return AAX_ERROR_INVALID_PARAMETER_ID;
    id->Set(mMasterBypassID.c_str());
    return AAX_SUCCESS;
}
