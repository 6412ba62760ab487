#pragma once

// The host's automation, as an instance reaches it through its controller (QueryInterface with
// IID_AAX_IAutomationDelegate): an editor gesture on a host parameter is a touch, set requests
// and a release. The host answers a set request by setting the parameter on the instance
// (AAX_IACFEffectParameters::SetParameterNormalizedValue), as for any change of its own.

#include "AAX.h"
#include "ACF.h"

class AAX_IAutomationDelegate : public IACFUnknown {
public:
    virtual AAX_Result TouchParameter(AAX_CParamID id) = 0;
    virtual AAX_Result PostSetValueRequest(AAX_CParamID id, double normalized) = 0;
    virtual AAX_Result ReleaseParameter(AAX_CParamID id) = 0;

protected:
    ~AAX_IAutomationDelegate() = default;
};

inline constexpr acfIID IID_AAX_IAutomationDelegate = {0x6a1c0f3e, 0x52d4, 0x4b87, {0x9e, 0x10, 0x3c, 0x55, 0x0a, 0xd7, 0x21, 0x05}};
