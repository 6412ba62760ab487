/*
 * Owns the instance's parameters in the order they were added and finds them by position or by
 * identifier. An identifier maps to its index through a linear strcmp search, and both lookups end
 * in the range-checked GetParameter, so a miss yields null.
 */
#include "AAX_CParameterManager.h"

#include <cstring>

AAX_Result AAX_CParameterManager::AddParameter(std::unique_ptr<AAX_IParameter> parameter)
{
    if (!parameter) return AAX_ERROR_NULL_OBJECT;
    // A duplicate identifier is refused, and because the pointer was taken by value, that
    // parameter is destroyed on return.
    if (GetParameterIndex(parameter->Identifier()) >= 0) return AAX_ERROR_INVALID_PARAMETER_ID;
    mParameters.push_back(std::move(parameter));
    return AAX_SUCCESS;
}

void AAX_CParameterManager::RemoveAllParameters() { mParameters.clear(); }

AAX_IParameter* AAX_CParameterManager::GetParameter(int32_t index) const
{
    if (index < 0 || size_t(index) >= mParameters.size()) return nullptr;
    return mParameters[size_t(index)].get();
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID id) const
{
    return GetParameter(GetParameterIndex(id));
}

int32_t AAX_CParameterManager::GetParameterIndex(AAX_CParamID id) const
{
    if (!id) return -1;
    for (size_t i = 0; i < mParameters.size(); ++i)
        if (std::strcmp(mParameters[i]->Identifier(), id) == 0) return int32_t(i);
    return -1;
}
