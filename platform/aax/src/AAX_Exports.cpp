/*
 * Exported entry points of the module. Startup and shutdown set and clear the host services, and
 * registration passes to AAXRegisterPlugin. The component and class-factory entries offer nothing
 * and null their out-pointer.
 */
#include "AAX_Exports.h"

#include "AAX_HostServices.h"
#include "AAX_Registration.h"
#include "CACFUnknown.h"

ACFRESULT ACFStartup(IACFUnknown* host)
{
    AAX_CHostServices::Set(host);
    return ACF_OK;
}

ACFRESULT ACFShutdown(IACFUnknown*)
{
    AAX_CHostServices::Set(nullptr);
    return ACF_OK;
}

ACFRESULT ACFRegisterPlugin(IACFUnknown* host, IACFUnknown** outDefinition)
{
    return AAXRegisterPlugin(host, outDefinition);
}

ACFRESULT ACFRegisterComponent(IACFUnknown*, uint32_t, IACFUnknown** outDefinition)
{
    if (!outDefinition) return ACF_E_POINTER;
    *outDefinition = nullptr;
    return ACF_E_NOTIMPL;
}

ACFRESULT ACFGetClassFactory(IACFUnknown*, const acfCLSID*, const acfIID*, void** outFactory)
{
    if (!outFactory) return ACF_E_POINTER;
    *outFactory = nullptr;
    return ACF_E_CLASSNOTREG;
}

ACFRESULT ACFCanUnloadNow(IACFUnknown*)
{
    // Returns ACF_FALSE, meaning "not now", while any object derived from CACFUnknown in this
    // module has not yet been destroyed.
    return CACFUnknown::GetActiveObjectCount() == 0 ? ACF_OK : ACF_FALSE;
}

ACFRESULT ACFGetSDKVersion(uint64_t* outVersion)
{
    if (!outVersion) return ACF_E_POINTER;
    *outVersion = AAX_SDK_VERSION;
    return ACF_OK;
}
