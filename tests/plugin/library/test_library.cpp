// The plug-in library as a host sees it: loaded from the bundle by path and reached only through
// its seven exports and the interfaces they hand out.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "AAX_EffectGUI.h"
#include "AAX_Exports.h"
#include "AAX_IACFEffectParameters.h"
#include "AAX_IPluginDescription.h"
#include "tests/platform/aax/aax_test_host.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <elf.h>
#endif

namespace {

const std::set<std::string> kEntryPoints = {"ACFCanUnloadNow",   "ACFGetClassFactory", "ACFGetSDKVersion",
                                            "ACFRegisterComponent", "ACFRegisterPlugin", "ACFShutdown",
                                            "ACFStartup"};

class Library {
public:
  explicit Library(std::string path) : mPath(std::move(path))
  {
#if defined(_WIN32)
    // The build tree's path, as Wine sees it.
    std::string windowsPath = mPath[0] == '/' ? "Z:" + mPath : mPath;
    for (char& c : windowsPath)
      if (c == '/') c = '\\';
    mHandle = LoadLibraryA(windowsPath.c_str());
#else
    mHandle = dlopen(mPath.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
  }
  ~Library()
  {
#if defined(_WIN32)
    if (mHandle) FreeLibrary(mHandle);
#else
    if (mHandle) dlclose(mHandle);
#endif
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool Loaded() const { return mHandle != nullptr; }
  void* Find(const char* name) const
  {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(mHandle, name));
#else
    return dlsym(mHandle, name);
#endif
  }
  template <typename F>
  F Entry(const char* name) const
  {
    return reinterpret_cast<F>(Find(name));
  }

  // Where the library lies in memory: its module handle on Windows, its load address elsewhere.
  void* Base() const
  {
#if defined(_WIN32)
    return reinterpret_cast<void*>(mHandle);
#else
    Dl_info info{};
    return dladdr(Find("ACFStartup"), &info) ? info.dli_fbase : nullptr;
#endif
  }

  // Every name the library exports.
  std::set<std::string> Exports() const
  {
    std::set<std::string> names;
#if defined(_WIN32)
    const auto* base = reinterpret_cast<const uint8_t*>(mHandle);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dir.Size == 0) return names;
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    const auto* nameTable = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) names.insert(reinterpret_cast<const char*>(base + nameTable[i]));
    if (exports->NumberOfFunctions != exports->NumberOfNames) names.insert("(export by number)");
#else
    std::ifstream file(mPath, std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (image.size() < sizeof(Elf64_Ehdr)) return names;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
    for (int s = 0; s < header->e_shnum; ++s) {
      if (sections[s].sh_type != SHT_DYNSYM) continue;
      const char* strings = image.data() + sections[sections[s].sh_link].sh_offset;
      const auto* symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[s].sh_offset);
      for (size_t i = 1; i < sections[s].sh_size / sizeof(Elf64_Sym); ++i) {
        const Elf64_Sym& sym = symbols[i];
        if (sym.st_shndx == SHN_UNDEF || ELF64_ST_BIND(sym.st_info) == STB_LOCAL ||
            ELF64_ST_VISIBILITY(sym.st_other) != STV_DEFAULT)
          continue;
        names.insert(strings + sym.st_name);
      }
    }
    // The linker's markers of the data segment carry no code.
    for (const char* marker : {"_edata", "_end", "__bss_start"}) names.erase(marker);
#endif
    return names;
  }

private:
  std::string mPath;
#if defined(_WIN32)
  HMODULE mHandle = nullptr;
#else
  void* mHandle = nullptr;
#endif
};

TEST(QuovanLibrary, ExportsTheSevenEntryPointsAndNothingElse)
{
  Library library(QV_QUOVAN_LIBRARY);
  ASSERT_TRUE(library.Loaded()) << QV_QUOVAN_LIBRARY;
  EXPECT_EQ(library.Exports(), kEntryPoints);
  for (const std::string& name : kEntryPoints) EXPECT_NE(library.Find(name.c_str()), nullptr) << name;
}

TEST(QuovanLibrary, ModuleEntryRecordsTheLibrarysHandleAtLoad)
{
  Library library(QV_QUOVAN_PROBE);
  ASSERT_TRUE(library.Loaded()) << QV_QUOVAN_PROBE;
  auto handle = library.Entry<void* (*)()>("QuovanProbeModuleHandle");
  ASSERT_NE(handle, nullptr);
  // Before anything was registered or made.
  const void* atLoad = handle();
  ASSERT_NE(atLoad, nullptr);
  EXPECT_EQ(atLoad, library.Base());

  IACFUnknown* definition = nullptr;
  ASSERT_EQ(library.Entry<ACFRegisterPluginProc>("ACFRegisterPlugin")(nullptr, &definition), AAX_SUCCESS);
  definition->Release();
  EXPECT_EQ(handle(), atLoad);
}

// The first effect's create procedures and the render procedure of its stereo component.
struct Procedures {
  AAX_CEffectParametersCreateProc createParameters = nullptr;
  AAX_CEffectGUICreateProc createGUI = nullptr;
  AAX_CProcessProc renderStereo = nullptr;
};

Procedures Find(const AAX_IPluginDescription& description)
{
  Procedures p;
  if (description.NumEffects() < 1) return p;
  const AAX_IEffectDescriptor& effect = *description.Effect(0);
  p.createParameters =
      reinterpret_cast<AAX_CEffectParametersCreateProc>(effect.FindProcPtr(AAX_eProcPtrID_Create_EffectParameters));
  p.createGUI = reinterpret_cast<AAX_CEffectGUICreateProc>(effect.FindProcPtr(AAX_eProcPtrID_Create_EffectGUI));
  for (int i = 0; i < effect.NumComponents(); ++i) {
    AAX_CPropertyValue stem = 0;
    effect.Component(i)->ProcessProcProperties(0)->GetProperty(AAX_eProperty_InputStemFormat, &stem);
    if (stem == AAX_eStemFormat_Stereo) p.renderStereo = effect.Component(i)->ProcessProc(0);
  }
  return p;
}

TEST(QuovanLibrary, AHostRegistersCreatesRendersAndUnloads)
{
  Library library(QV_QUOVAN_LIBRARY);
  ASSERT_TRUE(library.Loaded());
  auto startup = library.Entry<ACFStartupProc>("ACFStartup");
  auto shutdown = library.Entry<ACFShutdownProc>("ACFShutdown");
  auto registerPlugin = library.Entry<ACFRegisterPluginProc>("ACFRegisterPlugin");
  auto canUnload = library.Entry<ACFCanUnloadNowProc>("ACFCanUnloadNow");

  RecordingHostServices services;
  ASSERT_EQ(startup(&services), ACF_OK);
  IACFUnknown* definition = nullptr;
  ASSERT_EQ(registerPlugin(nullptr, &definition), AAX_SUCCESS);
  void* found = nullptr;
  ASSERT_EQ(definition->QueryInterface(IID_AAX_IPluginDescription, &found), ACF_OK);
  definition->Release();
  auto* description = static_cast<AAX_IPluginDescription*>(found);
  ASSERT_EQ(description->NumEffects(), 1);
  EXPECT_STREQ(description->EffectID(0), "com.Orvandel.aax.Quovan");
  const Procedures procs = Find(*description);
  ASSERT_TRUE(procs.createParameters && procs.createGUI && procs.renderStereo);

  // An instance and its editor object: the library cannot unload while either lives.
  AAX_IACFEffectParameters_V4* effect = procs.createParameters();
  ASSERT_NE(effect, nullptr);
  effect->AddRef();
  AAX_IACFEffectGUI* gui = procs.createGUI();
  ASSERT_NE(gui, nullptr);
  gui->AddRef();
  TestController controller(44100.0, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  ASSERT_EQ(effect->Initialize(&controller), AAX_SUCCESS);
  EXPECT_EQ(gui->Initialize(effect), AAX_SUCCESS);
  EXPECT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);

  // Parameters by identifier, in the units the host shows.
  double normalized = 0.0;
  ASSERT_EQ(effect->GetParameterRealToNormalized("7", 3.0, &normalized), AAX_SUCCESS);
  ASSERT_EQ(effect->SetParameterNormalizedValue("7", normalized), AAX_SUCCESS);
  AAX_CString shown;
  effect->GetParameterNormalizedValue("7", &normalized);
  effect->GetParameterStringFromValue("7", normalized, &shown, 0);
  EXPECT_STREQ(shown.Get(), "3.00dB");
  ASSERT_EQ(effect->GetParameterRealToNormalized("15", 1.0, &normalized), AAX_SUCCESS);
  ASSERT_EQ(effect->SetParameterNormalizedValue("15", normalized), AAX_SUCCESS);

  std::vector<float> l(512), r(512), outL(512), outR(512);
  for (int i = 0; i < 512; ++i) {
    l[i] = 0.9f * std::sin(0.05f * float(i));
    r[i] = 0.6f * std::sin(0.03f * float(i));
  }
  const float* in[] = {l.data(), r.data()};
  float* out[] = {outL.data(), outR.data()};
  const AAX_SRenderContext context{effect, in, 2, out, 2, nullptr, 512};
  procs.renderStereo(&context);
  EXPECT_EQ(controller.latency, 64);
  EXPECT_NE(outL, l);
  EXPECT_NE(outL, std::vector<float>(512, 0.0f));

  EXPECT_EQ(canUnload(nullptr), ACF_FALSE);
  gui->Uninitialize();
  EXPECT_EQ(gui->Release(), 0u);
  EXPECT_EQ(canUnload(nullptr), ACF_FALSE);
  effect->Uninitialize();
  EXPECT_EQ(effect->Release(), 0u);
  EXPECT_EQ(controller.refs, 0);
  EXPECT_EQ(canUnload(nullptr), ACF_FALSE);  // the description is still held
  description->Release();
  EXPECT_EQ(canUnload(nullptr), ACF_OK);

  EXPECT_EQ(shutdown(nullptr), ACF_OK);
  EXPECT_EQ(services.refs, 0);
  EXPECT_TRUE(services.traces.empty());
  EXPECT_TRUE(services.assertions.empty());
}

}  // namespace
