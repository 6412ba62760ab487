#pragma once

// The effect-parameters interface with its reference counting: what an instance's create
// procedure returns. AddRef, Release and QueryInterface forward to the CACFUnknown base, which
// deletes the object when the last reference goes.
//
// This class is the plug-in's side. A host converts what the create procedure returns to
// AAX_IACFEffectParameters_V4* at once and calls only through that pure interface; calls through
// this class would compile the library's code into the host.

#include "AAX_IACFEffectParameters.h"
#include "CACFUnknown.h"

class AAX_IEffectParameters : public AAX_IACFEffectParameters_V4, public CACFUnknown {
public:
    ACF_FORWARD_IACFUNKNOWN_TO_CACFUNKNOWN()

protected:
    // IACFUnknown and the four revisions of AAX_IACFEffectParameters.
    ACFRESULT InternalQueryInterface(const acfIID& iid, void** outInterface) override
    {
        if (!outInterface) return ACF_E_POINTER;
        void* found = nullptr;
        if (iid == IID_IACFUnknown) found = static_cast<IACFUnknown*>(this);
        else if (iid == IID_AAX_IACFEffectParameters) found = static_cast<AAX_IACFEffectParameters*>(this);
        else if (iid == IID_AAX_IACFEffectParameters_V2) found = static_cast<AAX_IACFEffectParameters_V2*>(this);
        else if (iid == IID_AAX_IACFEffectParameters_V3) found = static_cast<AAX_IACFEffectParameters_V3*>(this);
        else if (iid == IID_AAX_IACFEffectParameters_V4) found = static_cast<AAX_IACFEffectParameters_V4*>(this);
        if (!found) return CACFUnknown::InternalQueryInterface(iid, outInterface);
        *outInterface = found;
        InternalAddRef();
        return ACF_OK;
    }
};
