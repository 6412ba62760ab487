/*
 * Holds the host's services interface in one process-wide pointer guarded by a mutex, so that
 * trace and assert reports can come from any thread. Set swaps the pointer. Each report first
 * takes its own reference through Acquire, uses it outside the lock and then releases it.
 */
#include "AAX_HostServices.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::mutex gServicesLock;
AAX_IACFHostServices* gServices = nullptr;  // one reference held while set

// The current services with a reference for the caller, so that a report never runs into a
// release by a concurrent Set; null without services.
AAX_IACFHostServices* Acquire()
{
    std::lock_guard<std::mutex> lock(gServicesLock);
    if (gServices) gServices->AddRef();
    return gServices;
}

}  // namespace

void AAX_CHostServices::Set(IACFUnknown* host)
{
    AAX_IACFHostServices* services = nullptr;
    if (host) {
        void* found = nullptr;
        // A host that does not answer the query leaves services null, so Set then clears whatever
        // was held.
        if (host->QueryInterface(IID_AAX_IACFHostServices, &found) == ACF_OK)
            services = static_cast<AAX_IACFHostServices*>(found);
    }
    AAX_IACFHostServices* previous;
    {
        std::lock_guard<std::mutex> lock(gServicesLock);
        previous = gServices;
        gServices = services;
    }
    // The old reference is released after the lock is dropped, so the host's Release never runs
    // with the mutex held.
    if (previous) previous->Release();
}

bool AAX_CHostServices::IsSet()
{
    std::lock_guard<std::mutex> lock(gServicesLock);
    return gServices != nullptr;
}

void AAX_CHostServices::HandleAssertFailure(const char* file, int32_t line, const char* condition)
{
    if (AAX_IACFHostServices* services = Acquire()) {
        services->HandleAssertFailure(file ? file : "", line, condition ? condition : "");
        services->Release();
    }
}

void AAX_CHostServices::Trace(int32_t priority, const char* format, ...)
{
    if (!format) return;
    AAX_IACFHostServices* services = Acquire();
    if (!services) return;
    // Longer messages are cut by vsnprintf to 1023 characters plus the terminator.
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    services->Trace(priority, message);
    services->Release();
}
