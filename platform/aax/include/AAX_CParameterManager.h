#pragma once

// The host parameters of one instance, in the order they were added. It owns them.

#include <memory>
#include <vector>

#include "AAX_IParameter.h"

class AAX_CParameterManager {
public:
    AAX_CParameterManager() = default;
    AAX_CParameterManager(const AAX_CParameterManager&) = delete;
    AAX_CParameterManager& operator=(const AAX_CParameterManager&) = delete;

    // AAX_ERROR_NULL_OBJECT for no parameter, AAX_ERROR_INVALID_PARAMETER_ID when the identifier
    // is taken (the parameter is then dropped).
    AAX_Result AddParameter(std::unique_ptr<AAX_IParameter> parameter);
    void RemoveAllParameters();

    int32_t NumParameters() const { return int32_t(mParameters.size()); }
    AAX_IParameter* GetParameter(int32_t index) const;        // null outside the range
    AAX_IParameter* GetParameterByID(AAX_CParamID id) const;  // null when unknown
    int32_t GetParameterIndex(AAX_CParamID id) const;         // -1 when unknown

private:
    std::vector<std::unique_ptr<AAX_IParameter>> mParameters;
};
