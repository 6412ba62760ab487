#pragma once

// A plug-in library as the host sees it: loaded by path, started with the host's services,
// registered, and reached only through its seven exports and the interfaces they hand out.

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "AAX_Exports.h"
#include "AAX_HostServices.h"
#include "AAX_IPluginDescription.h"

namespace qv {

// The host's assertion and trace facilities: it keeps what the plug-in reports, so that a failure
// can say why and a warning can be shown once the command is done.
class HostServices final : public AAX_IACFHostServices {
public:
  ACFRESULT QueryInterface(const acfIID& iid, void** out) override;
  // Lives as long as the library it serves; references are only counted.
  uint32_t AddRef() override { return ++mRefs; }
  uint32_t Release() override { return --mRefs; }

  AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* condition) override;
  AAX_Result Trace(int32_t priority, const char* message) override;

  std::vector<std::string> assertions() const;
  std::vector<std::string> traces() const;

private:
  std::atomic<uint32_t> mRefs{0};
  mutable std::mutex mLock;
  std::vector<std::string> mAssertions;  // "condition (file:line)"
  std::vector<std::string> mTraces;
};

// Loads the library, calls ACFStartup, registers it and keeps its description. The destructor
// releases the description, calls ACFShutdown and unloads the library once it reports that no
// object of it is alive. Instances made from the description must be gone before that.
class PluginLibrary {
public:
  // Throws HostError: the file is missing or not a loadable library, an export is missing, or
  // startup or registration fails.
  explicit PluginLibrary(const std::filesystem::path& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  const std::filesystem::path& path() const { return mPath; }
  const AAX_IPluginDescription& description() const { return *mDescription; }
  HostServices& services() { return mServices; }

  // The effect that the host runs: the first one registered.
  const AAX_IEffectDescriptor& effect() const;

  // The library built beside the program: the bundle's Windows DLL, or the Linux shared library.
  static std::filesystem::path defaultPath();

private:
  void* find(const char* name) const;
  void close();

  std::filesystem::path mPath;
  void* mHandle = nullptr;
  HostServices mServices;
  ACFShutdownProc mShutdown = nullptr;
  ACFCanUnloadNowProc mCanUnloadNow = nullptr;
  bool mStarted = false;
  AAX_IPluginDescription* mDescription = nullptr;
};

// "'QVN1'" for a printable code, else its hexadecimal value.
std::string fourCharCodeText(uint32_t code);
// A result for messages: "-20004 (AAX_ERROR_NULL_OBJECT)", or the number alone.
std::string resultText(int32_t result);

}  // namespace qv
