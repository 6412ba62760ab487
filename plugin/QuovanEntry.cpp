// The module entry of the loadable library: records the library's module handle at load. Only
// the library itself is built from this file.

#include "plugin/QuovanFactory.h"

#if defined(_WIN32)

// Called by the runtime's DLL start-up for every reason (process and thread attach and detach),
// after the runtime's own initialisation and the dynamic initialisers at process attach. Every
// call passes the same handle; loading never fails on its account.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD /*reason*/, LPVOID /*reserved*/)
{
  gModuleHandle = instance;
  return TRUE;
}

#else

#  include <dlfcn.h>

namespace {

// Runs once when the library is loaded, before the loader returns it to the host.
__attribute__((constructor)) void RecordModuleHandle()
{
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&RecordModuleHandle), &info) != 0) gModuleHandle = info.dli_fbase;
}

}  // namespace

#endif
