// One export beyond the seven: the module handle as the library's module entry recorded it.
#include "AAX_Exports.h"
#include "plugin/QuovanFactory.h"

extern "C" ACF_EXPORT void* QuovanProbeModuleHandle() { return reinterpret_cast<void*>(gModuleHandle); }
