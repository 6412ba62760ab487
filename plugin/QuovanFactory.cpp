#include "plugin/QuovanFactory.h"

#include <mutex>

#include "plugin/Quovan.h"

#if defined(_WIN32)
HINSTANCE gModuleHandle = nullptr;
#else
void* gModuleHandle = nullptr;
#endif

namespace {

// The process-wide lock that serialises constructions: a critical section on Windows, a standard
// mutex elsewhere.
class InstanceLock {
public:
#if defined(_WIN32)
  InstanceLock() { InitializeCriticalSection(&mSection); }
  ~InstanceLock() { DeleteCriticalSection(&mSection); }
  void lock() { EnterCriticalSection(&mSection); }
  void unlock() { LeaveCriticalSection(&mSection); }
#else
  InstanceLock() = default;
  void lock() { mMutex.lock(); }
  void unlock() { mMutex.unlock(); }
#endif
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

private:
#if defined(_WIN32)
  CRITICAL_SECTION mSection;
#else
  std::mutex mMutex;
#endif
};

}  // namespace

Quovan* CreatePluginInstance(const iplug::InstanceInfo& info)
{
  // Made by the first call, not at load, so a library that makes no instance never makes it; its
  // destructor runs with the library's other static destructors at unload.
  static InstanceLock sInstanceLock;
  // A constructor that throws has its memory freed by the new-expression, then the guard leaves
  // the lock as the failure passes on.
  std::lock_guard<InstanceLock> hold(sInstanceLock);
  return new Quovan(info);
}

AAX_IEffectParameters* CreateParametersObject()
{
  try {
    return static_cast<iplug::AAX_CIPlugParameters*>(CreatePluginInstance(iplug::InstanceInfo{}));
  } catch (...) {
    // An exception must not cross into the host.
    return nullptr;
  }
}
