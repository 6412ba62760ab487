#pragma once

// Host services: the host's assertion and trace facilities. The host hands an object that
// implements AAX_IACFHostServices to ACFStartup; the library keeps it until ACFShutdown and routes
// AAX_ASSERT and AAX_TRACE to it. Without host services, reports and traces go nowhere.

#include "AAX.h"
#include "ACF.h"

enum AAX_ETracePriority : int32_t {
    AAX_eTracePriority_Critical = 0,  // failures the host should record
    AAX_eTracePriority_Normal = 1,
};

// Implemented by the host. Both calls may come from any host thread that calls into the plug-in
// (never from the audio thread).
class AAX_IACFHostServices : public IACFUnknown {
public:
    // condition is the text of the failed condition, for example "err == AAX_SUCCESS".
    virtual AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* condition) = 0;
    // message is complete: formatting happened on the library side.
    virtual AAX_Result Trace(int32_t priority, const char* message) = 0;

protected:
    ~AAX_IACFHostServices() = default;
};

inline constexpr acfIID IID_AAX_IACFHostServices = {0x6a1c0f3e, 0x52d4, 0x4b87, {0x9e, 0x10, 0x3c, 0x55, 0x0a, 0xd7, 0x21, 0x02}};

// The library's side. Thread-safe: a report that races with Set either reaches the old services
// or the new ones, never a released object.
class AAX_CHostServices {
public:
    // Keeps the host services that host implements (a reference is held) in place of any earlier
    // ones. Null, or an object without AAX_IACFHostServices, leaves the library without services.
    static void Set(IACFUnknown* host);
    static bool IsSet();

    static void HandleAssertFailure(const char* file, int32_t line, const char* condition);

    // printf-style; the message is cut at 1023 characters.
#if defined(__GNUC__) && !defined(_WIN32)
    __attribute__((format(printf, 2, 3)))
#endif
    static void Trace(int32_t priority, const char* format, ...);
};

// Reports a false condition to the host with its text; does not stop the caller, in any build.
#define AAX_ASSERT(condition)                                                        \
    do {                                                                             \
        if (!(condition)) AAX_CHostServices::HandleAssertFailure(__FILE__, __LINE__, #condition); \
    } while (0)

#define AAX_TRACE(priority, ...) AAX_CHostServices::Trace((priority), __VA_ARGS__)
