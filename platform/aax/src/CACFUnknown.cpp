#include "CACFUnknown.h"

namespace {
std::atomic<int32_t> gActiveObjects{0};
}

CACFUnknown::CACFUnknown() { gActiveObjects.fetch_add(1, std::memory_order_relaxed); }

CACFUnknown::~CACFUnknown() { gActiveObjects.fetch_sub(1, std::memory_order_acq_rel); }

int32_t CACFUnknown::GetActiveObjectCount() { return gActiveObjects.load(std::memory_order_acquire); }

ACFRESULT CACFUnknown::InternalQueryInterface(const acfIID&, void** outInterface)
{
    if (!outInterface) return ACF_E_POINTER;
    *outInterface = nullptr;
    return ACF_E_NOINTERFACE;
}

uint32_t CACFUnknown::InternalAddRef() { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t CACFUnknown::InternalRelease()
{
    const uint32_t count = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) {
        FinalRelease();
        delete this;
    }
    return count;
}
