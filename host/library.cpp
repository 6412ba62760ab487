/*
 * Loads a plug-in library by path, looks up its ACF exports, starts it with the host's services,
 * registers it and keeps its plug-in description, while HostServices collects the plug-in's
 * assertion and trace texts under one lock. The constructor runs load, export lookup, start-up,
 * registration and the description query in that order, and any throw after loading goes through
 * close(), which undoes only the steps already done. The free functions at the end turn
 * four-character codes and results into text for messages.
 */
#include "host/library.h"

#include <cstdio>
#include <system_error>

#include "host/cli.h"

#ifdef _WIN32
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

namespace qv {

// Only the unknown and host-services interfaces are answered, and each hand-out adds a reference;
// any other request leaves the out pointer null.
ACFRESULT HostServices::QueryInterface(const acfIID& iid, void** out) {
  if (!out) return ACF_E_POINTER;
  if (iid == IID_IACFUnknown || iid == IID_AAX_IACFHostServices) {
    *out = static_cast<AAX_IACFHostServices*>(this);
    AddRef();
    return ACF_OK;
  }
  *out = nullptr;
  return ACF_E_NOINTERFACE;
}

AAX_Result HostServices::HandleAssertFailure(const char* file, int32_t line, const char* condition) {
  std::lock_guard<std::mutex> hold(mLock);
  mAssertions.push_back(std::string(condition ? condition : "") + " (" + (file ? file : "?") + ":" +
                        std::to_string(line) + ")");
  return AAX_SUCCESS;
}

AAX_Result HostServices::Trace(int32_t, const char* message) {
  std::lock_guard<std::mutex> hold(mLock);
  mTraces.push_back(message ? message : "");
  return AAX_SUCCESS;
}

// A copy taken under the lock, so the caller can go through it while reports may still arrive.
std::vector<std::string> HostServices::assertions() const {
  std::lock_guard<std::mutex> hold(mLock);
  return mAssertions;
}

std::vector<std::string> HostServices::traces() const {
  std::lock_guard<std::mutex> hold(mLock);
  return mTraces;
}

namespace {

#ifdef _WIN32
// GetLastError is read before any other call can change it. With the allocate flag FormatMessageA
// allocates the text itself, which is why the pointer's address is passed and LocalFree is called.
// Trailing line breaks, spaces and full stops are cut so the message can end a sentence; if
// formatting fails, the numeric code is shown instead.
std::string lastSystemError() {
  const DWORD code = GetLastError();
  char* text = nullptr;
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length && text ? std::string(text, length) : "system error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                              message.back() == '.'))
    message.pop_back();
  return message;
}
#endif

// One line: the loader's messages may carry line breaks.
std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

// The error_code overloads keep filesystem failures from throwing; a path whose check fails counts
// as missing.
PluginLibrary::PluginLibrary(const std::filesystem::path& path) : mPath(path) {
  const std::string shown = pathToUtf8(path);
  std::error_code error;
  if (!std::filesystem::exists(path, error))
    throw HostError("cannot load the plug-in library " + shown + ": no such file");
  if (std::filesystem::is_directory(path, error))
    throw HostError("cannot load the plug-in library " + shown + ": it is a folder");

#ifdef _WIN32
  // An absolute path, so that the DLL's own dependencies are looked for beside it.
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // When the absolute path could not be formed, the path as given is used.
  HMODULE module = LoadLibraryExW((error ? path : absolute).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) throw HostError("cannot load the plug-in library " + shown + ": " + oneLine(lastSystemError()));
  mHandle = module;
#else
  // RTLD_NOW binds every symbol at load time, so a missing dependency fails here and not at a
  // later call; RTLD_LOCAL keeps the library's symbols out of global lookup.
  mHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!mHandle) {
    const char* reason = dlerror();
    throw HostError("cannot load the plug-in library " + shown + ": " + oneLine(reason ? reason : "unknown error"));
  }
#endif

  // All four exports are found before start-up is called, so a library that lacks one is never
  // started.
  try {
    auto startup = reinterpret_cast<ACFStartupProc>(find("ACFStartup"));
    mShutdown = reinterpret_cast<ACFShutdownProc>(find("ACFShutdown"));
    mCanUnloadNow = reinterpret_cast<ACFCanUnloadNowProc>(find("ACFCanUnloadNow"));
    auto registerPlugin = reinterpret_cast<ACFRegisterPluginProc>(find("ACFRegisterPlugin"));

    // mStarted is set only after start-up succeeds, so close() calls ACFShutdown only for a
    // started library.
    const ACFRESULT started = startup(&mServices);
    if (started != ACF_OK) throw HostError("the plug-in's start-up failed with result " + resultText(started));
    mStarted = true;

    IACFUnknown* definition = nullptr;
    const ACFRESULT registered = registerPlugin(&mServices, &definition);
    if (registered != AAX_SUCCESS || !definition) {
      if (definition) definition->Release();
      std::string message = "the plug-in's registration failed with result " + resultText(registered);
      const std::vector<std::string> traces = mServices.traces();
      // The plug-in's last trace often says why registration failed, so it is appended to the
      // message.
      if (!traces.empty()) message += ": " + oneLine(traces.back());
      throw HostError(message);
    }
    void* found = nullptr;
    const ACFRESULT queried = definition->QueryInterface(IID_AAX_IPluginDescription, &found);
    // The definition is released as soon as it has been queried; the description keeps the
    // reference that QueryInterface added.
    definition->Release();
    if (queried != ACF_OK || !found)
      throw HostError("the plug-in's registration handed back no description (result " + resultText(queried) + ")");
    mDescription = static_cast<AAX_IPluginDescription*>(found);
    // effect() reads effect 0, so at least one registered effect is required here.
    if (mDescription->NumEffects() < 1) throw HostError("the plug-in registered no effect");
  } catch (...) {
    // The rethrow keeps the original exception type for main's handlers.
    close();
    throw;
  }
}

PluginLibrary::~PluginLibrary() { close(); }

// Releases the description before ACFShutdown and asks whether unloading is allowed only after
// shutdown; every member is reset, so a second call does nothing. The handle is cleared even when
// the library stays loaded.
void PluginLibrary::close() {
  if (mDescription) mDescription->Release();
  mDescription = nullptr;
  if (mStarted && mShutdown) mShutdown(&mServices);
  mStarted = false;
  // A library that still has live objects (a reference some caller forgot) stays loaded: its code
  // would otherwise vanish under them.
  const bool canUnload = !mCanUnloadNow || mCanUnloadNow(nullptr) == ACF_OK;
  if (mHandle && canUnload) {
#ifdef _WIN32
    FreeLibrary(static_cast<HMODULE>(mHandle));
#else
    dlclose(mHandle);
#endif
  }
  mHandle = nullptr;
}

void* PluginLibrary::find(const char* name) const {
#ifdef _WIN32
  void* entry = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(mHandle), name));
#else
  void* entry = dlsym(mHandle, name);
#endif
  // The message names the missing export.
  if (!entry)
    throw HostError(pathToUtf8(mPath) + " is not an AAX plug-in library: it does not export " + std::string(name));
  return entry;
}

const AAX_IEffectDescriptor& PluginLibrary::effect() const {
  const AAX_IEffectDescriptor* effect = mDescription->Effect(0);
  if (!effect) throw HostError("the plug-in's description holds no effect descriptor");
  return *effect;
}

std::filesystem::path PluginLibrary::defaultPath() {
#ifdef _WIN32
  return programFolder() / "Quovan.aaxplugin" / "Contents" / "x64" / "Quovan.aaxplugin";
#else
  return programFolder() / "Quovan.aaxplugin" / "Contents" / "Linux" / "Quovan.so";
#endif
}

// Each of the four characters must be printable ASCII, 0x20 to 0x7e; otherwise the code is printed
// as eight hexadecimal digits, as 0x00000001.
std::string fourCharCodeText(uint32_t code) {
  char text[5];
  AAX_FourCCToText(code, text);
  bool printable = true;
  for (int i = 0; i < 4; ++i) printable = printable && text[i] >= 0x20 && text[i] < 0x7f;
  if (printable) return "'" + std::string(text) + "'";
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08x", static_cast<unsigned>(code));
  return hex;
}

std::string resultText(int32_t result) {
  const char* name = AAX_ResultName(result);
  // When AAX_ResultName knows no name, the number stands alone.
  return std::to_string(result) + (name ? " (" + std::string(name) + ")" : "");
}

}  // namespace qv
