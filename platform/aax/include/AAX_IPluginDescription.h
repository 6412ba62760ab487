#pragma once

// What a registration declared, as the host receives it: ACFRegisterPlugin's out-argument answers
// QueryInterface for IID_AAX_IPluginDescription. Every text and descriptor it hands out stays
// valid until the host releases its last reference.

#include "AAX.h"
#include "AAX_IEffectDescriptor.h"
#include "ACF.h"

class AAX_IPluginDescription : public IACFUnknown {
public:
    virtual int32_t NumPackageNames() const = 0;
    virtual const char* PackageName(int32_t index) const = 0;  // null outside the range
    // Null while no manufacturer name was set.
    virtual const char* ManufacturerName() const = 0;
    // False while no package version was set; version may be null to ask only that.
    virtual bool GetPackageVersion(uint32_t* version) const = 0;

    // The effects added to the collection, in order.
    virtual int32_t NumEffects() const = 0;
    virtual const char* EffectID(int32_t index) const = 0;
    virtual const AAX_IEffectDescriptor* Effect(int32_t index) const = 0;

    // Every descriptor the collection made, whether added as an effect or not, in order.
    virtual int32_t NumDescriptors() const = 0;
    virtual const AAX_IEffectDescriptor* Descriptor(int32_t index) const = 0;

protected:
    ~AAX_IPluginDescription() = default;
};

inline constexpr acfIID IID_AAX_IPluginDescription = {0x6a1c0f3e, 0x52d4, 0x4b87, {0x9e, 0x10, 0x3c, 0x55, 0x0a, 0xd7, 0x21, 0x03}};
