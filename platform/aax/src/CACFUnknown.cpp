/*
 * Keeps a process-wide count of live CACFUnknown objects: each constructor adds one, each
 * destructor removes one.
 */
#include "CACFUnknown.h"

namespace {
std::atomic<int32_t> gActiveObjects{0};
}

CACFUnknown::CACFUnknown() { gActiveObjects.fetch_add(1, std::memory_order_relaxed); }

CACFUnknown::~CACFUnknown() { gActiveObjects.fetch_sub(1, std::memory_order_acq_rel); }

int32_t CACFUnknown::GetActiveObjectCount() { return gActiveObjects.load(std::memory_order_acquire); }
