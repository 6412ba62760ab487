#pragma once

// The effect-parameters interface with its reference counting: what an instance's create
// procedure returns. AddRef, Release and QueryInterface forward to the CACFUnknown base, which
// deletes the object when the last reference goes.

#include "AAX_IACFEffectParameters.h"
#include "CACFUnknown.h"

class AAX_IEffectParameters : public AAX_IACFEffectParameters_V4, public CACFUnknown {
public:
    ACF_FORWARD_IACFUNKNOWN_TO_CACFUNKNOWN()

protected:
    // IACFUnknown and the four revisions of AAX_IACFEffectParameters.
    ACFRESULT InternalQueryInterface(const acfIID& iid, void** outInterface) override;
};
