#pragma once

// The component model: interface identifiers, results and IACFUnknown, the interface every
// object that crosses between host and plug-in implements.

#include <cstdint>
#include <cstring>

// A 128-bit interface or class identifier.
struct acfIID {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];

    friend bool operator==(const acfIID& a, const acfIID& b)
    {
        return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
               std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
    }
};
using acfCLSID = acfIID;

// Results of the component model and the exported entry points. AAX results share this type.
using ACFRESULT = int32_t;

enum ACFEResult : int32_t {
    ACF_OK = 0,
    ACF_FALSE = 1,              // success with a negative answer ("cannot unload now")
    ACF_E_NOTIMPL = -1001,      // the entry point offers nothing of that kind
    ACF_E_NOINTERFACE = -1002,  // the object does not implement the interface asked for
    ACF_E_POINTER = -1003,      // a required out-pointer was null
    ACF_E_CLASSNOTREG = -1004,  // no class with that identifier
};

// Reference counting and interface lookup. An object lives while it has references and deletes
// itself when the last one is released; nobody deletes it directly. QueryInterface adds a
// reference to what it returns.
class IACFUnknown {
public:
    virtual ACFRESULT QueryInterface(const acfIID& iid, void** outInterface) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IACFUnknown() = default;
};

inline constexpr acfIID IID_IACFUnknown = {0x6a1c0f3e, 0x52d4, 0x4b87, {0x9e, 0x10, 0x3c, 0x55, 0x0a, 0xd7, 0x21, 0x01}};
