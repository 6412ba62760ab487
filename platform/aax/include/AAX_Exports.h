#pragma once

// The seven entry points a plug-in library exports, and their types for a host that looks them
// up by name (dlsym, GetProcAddress).
//
// ACF_EXPORT marks them for export: dllexport on Windows (a DLL with any dllexport exports only
// those), default visibility elsewhere. The rest of the plug-in library is meant to be compiled
// with hidden visibility (-fvisibility=hidden -fvisibility-inlines-hidden), so these seven are
// all it shows.

#include <cstdint>

#include "ACF.h"

#if defined(_WIN32)
#  define ACF_EXPORT __declspec(dllexport)
#else
#  define ACF_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

// Keeps host's AAX_IACFHostServices (if it has them) for assertions and traces. ACF_OK.
ACF_EXPORT ACFRESULT ACFStartup(IACFUnknown* host);
// Drops the host services. ACF_OK.
ACF_EXPORT ACFRESULT ACFShutdown(IACFUnknown* host);
// See AAXRegisterPlugin; *outDefinition answers IID_AAX_IPluginDescription.
ACF_EXPORT ACFRESULT ACFRegisterPlugin(IACFUnknown* host, IACFUnknown** outDefinition);
// An AAX plug-in registers no further components: *outDefinition null, ACF_E_NOTIMPL.
ACF_EXPORT ACFRESULT ACFRegisterComponent(IACFUnknown* host, uint32_t index, IACFUnknown** outDefinition);
// No class is made through a class factory: *outFactory null, ACF_E_CLASSNOTREG.
ACF_EXPORT ACFRESULT ACFGetClassFactory(IACFUnknown* host, const acfCLSID* clsid, const acfIID* iid,
                                        void** outFactory);
// ACF_OK when no object of the library is alive, else ACF_FALSE.
ACF_EXPORT ACFRESULT ACFCanUnloadNow(IACFUnknown* host);
// The library's interface revision, AAX_SDK_VERSION.
ACF_EXPORT ACFRESULT ACFGetSDKVersion(uint64_t* outVersion);

}  // extern "C"

// Major revision in the upper 32 bits, minor in the lower.
inline constexpr uint64_t AAX_SDK_VERSION = 0x0000000100000000ull;

using ACFStartupProc = ACFRESULT (*)(IACFUnknown*);
using ACFShutdownProc = ACFRESULT (*)(IACFUnknown*);
using ACFRegisterPluginProc = ACFRESULT (*)(IACFUnknown*, IACFUnknown**);
using ACFRegisterComponentProc = ACFRESULT (*)(IACFUnknown*, uint32_t, IACFUnknown**);
using ACFGetClassFactoryProc = ACFRESULT (*)(IACFUnknown*, const acfCLSID*, const acfIID*, void**);
using ACFCanUnloadNowProc = ACFRESULT (*)(IACFUnknown*);
using ACFGetSDKVersionProc = ACFRESULT (*)(uint64_t*);
