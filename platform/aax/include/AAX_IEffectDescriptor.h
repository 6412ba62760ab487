#pragma once

// One effect: its names, categories, components and the procedures through which a host creates
// an instance's objects. The plug-in declares; a host reads back through the const operations.

#include "AAX.h"
#include "AAX_IComponentDescriptor.h"

class AAX_IEffectDescriptor {
public:
    virtual AAX_Result AddName(const char* name) = 0;  // copied
    virtual AAX_Result AddCategory(uint32_t categoryBits) = 0;
    // A new component descriptor owned by the collection; null when none can be made.
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
    // Adds a component that a descriptor of this collection made.
    virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
    // proc is a function such as an AAX_CEffectParametersCreateProc, cast to void*.
    virtual AAX_Result AddProcPtr(void* proc, AAX_CProcPtrID id) = 0;

    virtual int32_t NumNames() const = 0;
    virtual const char* Name(int32_t index) const = 0;  // null outside the range
    virtual int32_t NumCategories() const = 0;
    virtual uint32_t Category(int32_t index) const = 0;  // 0 outside the range
    virtual int32_t NumComponents() const = 0;
    virtual const AAX_IComponentDescriptor* Component(int32_t index) const = 0;
    virtual int32_t NumProcPtrs() const = 0;
    virtual void* ProcPtr(int32_t index) const = 0;
    virtual AAX_CProcPtrID ProcPtrID(int32_t index) const = 0;
    // The procedure last added under id, or null.
    virtual void* FindProcPtr(AAX_CProcPtrID id) const = 0;

protected:
    virtual ~AAX_IEffectDescriptor() = default;
};
