#pragma once

// The base of an instance's effect-parameters object: host parameters kept in a parameter manager,
// the host's controller, and chunk requests that know no chunk. A plug-in framework derives from
// it, creates its host parameters in EffectInit, takes the host's changes in
// UpdateParameterNormalizedValue and overrides the chunk requests for its own state.

#include <atomic>
#include <string>

#include "AAX_CParameterManager.h"
#include "AAX_IAutomationDelegate.h"
#include "AAX_IController.h"
#include "AAX_IEffectParameters.h"

class AAX_CEffectParameters : public AAX_IEffectParameters {
public:
    AAX_CEffectParameters() = default;
    ~AAX_CEffectParameters() override;

    // Keeps the controller (it must answer IID_AAX_IController, else AAX_ERROR_NULL_OBJECT) and
    // the host's automation where the controller answers IID_AAX_IAutomationDelegate, then
    // returns what EffectInit returns.
    AAX_Result Initialize(IACFUnknown* controller) override;
    AAX_Result Uninitialize() override;

    AAX_Result GetNumberOfParameters(int32_t* count) override;
    AAX_Result GetParameterIDFromIndex(int32_t index, AAX_IString* id) override;
    AAX_Result GetParameterIndex(AAX_CParamID id, int32_t* index) override;
    AAX_Result GetParameterName(AAX_CParamID id, AAX_IString* name) override;
    AAX_Result GetParameterValueType(AAX_CParamID id, AAX_EParameterValueType* type) override;
    AAX_Result GetParameterType(AAX_CParamID id, AAX_EParameterType* type) override;
    AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, int32_t* steps) override;
    AAX_Result GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) override;
    AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* normalized) override;
    AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* normalized) override;
    // Stores the value in the host parameter, then calls UpdateParameterNormalizedValue with the
    // stored (clamped) value and returns its result.
    AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double normalized) override;
    AAX_Result GetParameterNormalizedToReal(AAX_CParamID id, double normalized, double* real) override;
    AAX_Result GetParameterRealToNormalized(AAX_CParamID id, double real, double* normalized) override;
    AAX_Result GetParameterStringFromValue(AAX_CParamID id, double normalized, AAX_IString* text,
                                           int32_t maxLength) override;

    // No chunks: 0 chunks, every index and identifier unknown, every comparison equal.
    AAX_Result GetNumberOfChunks(int32_t* count) override;
    AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) override;
    AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) override;
    AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) override;
    AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;
    AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual) override;

    // mNumPlugInChanges.
    AAX_Result GetNumberOfChanges(int32_t* changes) override;

    AAX_Result GetMasterBypassParameter(AAX_IString* id) override;

protected:
    // Called by Initialize once the controller is kept; creates the host parameters.
    virtual AAX_Result EffectInit() { return AAX_SUCCESS; }
    // The host changed parameter id; normalized is the value now stored. Does nothing here.
    virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double normalized);

    // Null before Initialize and after Uninitialize.
    AAX_IController* Controller() const { return mController; }

    // An editor gesture on host parameter id, told to the host's automation: touch, set requests,
    // release. A set request goes to the host, which sets the parameter; without the host's
    // automation the value is set here as the host would. Unknown id:
    // AAX_ERROR_INVALID_PARAMETER_ID.
    AAX_Result TouchParameter(AAX_CParamID id);
    AAX_Result PostSetParameterRequest(AAX_CParamID id, double normalized);
    AAX_Result ReleaseParameter(AAX_CParamID id);
    // Names the master-bypass parameter; null or empty: none.
    void SetMasterBypassParameter(AAX_CParamID id) { mMasterBypassID = id ? id : ""; }

    AAX_CParameterManager mParameterManager;
    std::atomic<int32_t> mNumPlugInChanges{0};

private:
    void ReleaseController();

    AAX_IController* mController = nullptr;  // one reference held
    AAX_IAutomationDelegate* mAutomation = nullptr;  // one reference held, or null
    std::string mMasterBypassID;
};
