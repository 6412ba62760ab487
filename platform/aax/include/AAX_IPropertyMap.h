#pragma once

// A set of numbered 32-bit properties that a description attaches to a processing procedure.
// The plug-in adds properties; a host reads them back through the const operations.

#include "AAX.h"
#include "AAX_Properties.h"

class AAX_IPropertyMap {
public:
    // Sets the property; a second add of the same identifier replaces its value in place.
    virtual AAX_Result AddProperty(AAX_EProperty id, AAX_CPropertyValue value) = 0;

    // False, leaving value alone, when the property is not set.
    virtual bool GetProperty(AAX_EProperty id, AAX_CPropertyValue* value) const = 0;
    // Properties in the order they were first added.
    virtual int32_t NumProperties() const = 0;
    virtual bool GetPropertyAt(int32_t index, AAX_EProperty* id, AAX_CPropertyValue* value) const = 0;

protected:
    virtual ~AAX_IPropertyMap() = default;
};
