#pragma once

// Reference counting for the library's objects. A class that implements an IACFUnknown-derived
// interface also derives from CACFUnknown and forwards the three IACFUnknown operations to the
// Internal ones here. Every CACFUnknown alive in the process is counted; ACFCanUnloadNow reports
// whether that count is 0.

#include <atomic>

#include "ACF.h"

class CACFUnknown {
public:
    CACFUnknown();
    CACFUnknown(const CACFUnknown&) = delete;
    CACFUnknown& operator=(const CACFUnknown&) = delete;
    virtual ~CACFUnknown();

    // Objects of this module that have been constructed and not yet destroyed.
    static int32_t GetActiveObjectCount();

protected:
    // Returns ACF_E_NOINTERFACE. A derived class answers for its interfaces (and for
    // IID_IACFUnknown), adds a reference to what it returns, and defers to its base otherwise.
    virtual ACFRESULT InternalQueryInterface(const acfIID& /*iid*/, void** outInterface)
    {
        if (!outInterface) return ACF_E_POINTER;
        *outInterface = nullptr;
        return ACF_E_NOINTERFACE;
    }

    // Both return the new count. The count starts at 0; when a release brings it back to 0,
    // FinalRelease runs and then the object deletes itself, through its virtual destructor.
    uint32_t InternalAddRef() { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t InternalRelease()
    {
        const uint32_t count = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0) {
            FinalRelease();
            delete this;
        }
        return count;
    }

    // Last chance to let go of what the object holds, while it is still whole.
    virtual void FinalRelease() {}

    uint32_t GetRefCount() const { return mRefCount.load(std::memory_order_acquire); }

private:
    std::atomic<uint32_t> mRefCount{0};
};

// For a class Derived that implements IACFUnknown-derived interfaces and derives from CACFUnknown:
// the three IACFUnknown operations, forwarded.
#define ACF_FORWARD_IACFUNKNOWN_TO_CACFUNKNOWN()                                        \
    ACFRESULT QueryInterface(const acfIID& iid, void** outInterface) override            \
    {                                                                                    \
        return InternalQueryInterface(iid, outInterface);                               \
    }                                                                                    \
    uint32_t AddRef() override { return InternalAddRef(); }                              \
    uint32_t Release() override { return InternalRelease(); }
