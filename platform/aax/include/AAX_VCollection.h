#pragma once

// The library's description collection. The registration entry makes one for each registration;
// tests make their own to call DescribeEffects directly, read back what it declared, and make
// chosen operations fail.

#include "AAX_ICollection.h"
#include "AAX_IPluginDescription.h"

class AAX_CPluginDescription;

class AAX_VCollection final : public AAX_ICollection {
public:
    // Every declaring operation of the collection and of the descriptors and maps it makes.
    enum class Operation : int32_t {
        NewDescriptor,
        AddEffect,
        SetManufacturerName,
        AddPackageName,
        SetPackageVersion,
        AddName,
        AddCategory,
        NewComponentDescriptor,
        AddComponent,
        AddProcPtr,
        NewPropertyMap,
        AddProperty,
        AddSideChainIn,
        AddAuxOutputStem,
        AddMIDINode,
        AddProcessProc_Native,
        Count
    };

    AAX_VCollection();
    ~AAX_VCollection() override;
    AAX_VCollection(const AAX_VCollection&) = delete;
    AAX_VCollection& operator=(const AAX_VCollection&) = delete;

    AAX_IEffectDescriptor* NewDescriptor() override;
    AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) override;
    AAX_Result SetManufacturerName(const char* name) override;
    AAX_Result AddPackageName(const char* name) override;
    AAX_Result SetPackageVersion(uint32_t version) override;

    // What has been declared so far; owned by the collection.
    const AAX_IPluginDescription* Description() const;
    // The description with a reference added for the caller, who releases it; it outlives the
    // collection.
    IACFUnknown* AcquireDescription();

    // From now on op records nothing and returns result (a New operation returns null).
    // AAX_SUCCESS makes op work again.
    void InjectFailure(Operation op, AAX_Result result);
    // How often op was called, failed calls included.
    int32_t Calls(Operation op) const;

private:
    AAX_CPluginDescription* mDescription;  // one reference held
};
