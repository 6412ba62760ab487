#pragma once

// How instances come into being, and the module handle of the library.

#include "AAX_IEffectParameters.h"
#include "platform/iplug/IPlugConfig.h"

#if defined(_WIN32)
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  include <windows.h>
#endif

class Quovan;

// The library's module handle, null until the module entry has run at load; the editor's
// graphics context finds the embedded resources through it. On Linux it is the library's load
// address, which is what a module-instance handle is on Windows.
#if defined(_WIN32)
extern HINSTANCE gModuleHandle;
#else
extern void* gModuleHandle;
#endif

// The effect-parameters create callback (an AAX_CEffectParametersCreateProc): a new instance,
// with no reference yet, as the host's effect-parameters interface. Null when the instance
// could not be made, since the host's create interface knows no other failure.
AAX_IEffectParameters* CreateParametersObject();

// Allocates and constructs one Quovan under the process-wide lock, which serialises
// constructions. A failure during construction is passed on once the memory is freed and the
// lock left.
Quovan* CreatePluginInstance(const iplug::InstanceInfo& info);
