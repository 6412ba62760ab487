#pragma once

// The description collection that the registration entry hands to DescribeEffects: the package
// and the effects it holds.

#include "AAX.h"
#include "AAX_IEffectDescriptor.h"

class AAX_ICollection {
public:
    // A new effect descriptor that the collection owns, or null.
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    // Adds a descriptor that this collection made, under its effect identifier (copied).
    virtual AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) = 0;
    virtual AAX_Result SetManufacturerName(const char* name) = 0;
    virtual AAX_Result AddPackageName(const char* name) = 0;
    virtual AAX_Result SetPackageVersion(uint32_t version) = 0;

protected:
    virtual ~AAX_ICollection() = default;
};
