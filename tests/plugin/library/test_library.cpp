// The plug-in library as a host sees it: loaded from the bundle by path and reached only through
// its seven exports and the interfaces they hand out.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "AAX_EffectGUI.h"
#include "AAX_Exports.h"
#include "AAX_IACFEffectParameters.h"
#include "AAX_IPluginDescription.h"
#include "tests/platform/aax/aax_test_host.h"
#include "tests/support/loaded_library.h"

namespace {

using qvtest::Library;

// The complete set of exports; the test compares for equality, so an added or a missing export
// both fail.
const std::set<std::string> kEntryPoints = {"ACFCanUnloadNow",   "ACFGetClassFactory", "ACFGetSDKVersion",
                                            "ACFRegisterComponent", "ACFRegisterPlugin", "ACFShutdown",
                                            "ACFStartup"};

TEST(QuovanLibrary, ExportsTheSevenEntryPointsAndNothingElse)
{
  Library library(QV_QUOVAN_LIBRARY);
  ASSERT_TRUE(library.Loaded()) << QV_QUOVAN_LIBRARY;
  EXPECT_EQ(library.Exports(), kEntryPoints);
  // Each name must also resolve to an address, not just appear in the export list.
  for (const std::string& name : kEntryPoints) EXPECT_NE(library.Find(name.c_str()), nullptr) << name;
}

#if defined(_WIN32)
BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR names)
{
  // Resources identified by number are skipped; returning TRUE continues the enumeration.
  if (!IS_INTRESOURCE(name)) reinterpret_cast<std::set<std::string>*>(names)->insert(name);
  return TRUE;
}

// The editor's images and font are the DLL's own resources: quoted upper-case names, "PNG" and
// "TTF", language 2057, each the size of its file.
TEST(QuovanLibrary, CarriesTheEditorsResources)
{
  Library library(QV_QUOVAN_LIBRARY);
  ASSERT_TRUE(library.Loaded());
  const auto module = static_cast<HMODULE>(library.Base());
  const struct {
    const char* type;
    std::set<std::string> names;
  } kinds[] = {
      {"PNG", {"\"BG@2X.PNG\"", "\"SKNOB@2X.PNG\"", "\"BKNOB@2X.PNG\"", "\"BY@2X.PNG\"", "\"EXT@2X.PNG\"",
               "\"SLAM@2X.PNG\"", "\"OVER@2X.PNG\"", "\"VUBACK@2X.PNG\"", "\"NEEDLE@2X.PNG\""}},
      {"TTF", {"\"ROBOTO-REGULAR.TTF\""}},
  };
  for (const auto& kind : kinds) {
    std::set<std::string> names;
    EnumResourceNamesA(module, kind.type, CollectName, reinterpret_cast<LONG_PTR>(&names));
    EXPECT_EQ(names, kind.names) << kind.type;
    for (const std::string& name : names) {
      // The lookup is for that one language, so a resource stored under another language is not
      // found.
      HRSRC found = FindResourceExA(module, kind.type, name.c_str(), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK));
      ASSERT_NE(found, nullptr) << name;
      // The file's name: the stored one without its quotes and "@2X", e.g. BG.png.
      std::string file = name.substr(1, name.size() - 2);
      const std::size_t at = file.find("@2X");
      if (at != std::string::npos) file.erase(at, 3);
      const std::size_t dot = file.rfind('.');
      std::string ext = file.substr(dot);
      for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string stem = file.substr(0, dot);
      // The font's file name has mixed case, which the upper-cased resource name lost, so it is
      // given directly.
      if (kind.type == std::string("TTF")) stem = "Roboto-Regular";
      // The source tree's path, as Wine sees it.
      std::ifstream in("Z:" QV_RESOURCES_DIR "/" + stem + ext, std::ios::binary | std::ios::ate);
      ASSERT_TRUE(in) << stem + ext;
      // Because the file was opened at the end, tellg gives its size in bytes.
      EXPECT_EQ(static_cast<std::streamoff>(SizeofResource(module, found)), static_cast<std::streamoff>(in.tellg())) << name;
    }
  }
}
#endif

TEST(QuovanLibrary, ModuleEntryRecordsTheLibrarysHandleAtLoad)
{
  // This library carries the extra QuovanProbeModuleHandle export besides the seven.
  Library library(QV_QUOVAN_PROBE);
  ASSERT_TRUE(library.Loaded()) << QV_QUOVAN_PROBE;
  auto handle = library.Entry<void* (*)()>("QuovanProbeModuleHandle");
  ASSERT_NE(handle, nullptr);
  // Before anything was registered or made.
  const void* atLoad = handle();
  ASSERT_NE(atLoad, nullptr);
  // Base() is the load address, so the recorded handle must equal it.
  EXPECT_EQ(atLoad, library.Base());

  IACFUnknown* definition = nullptr;
  ASSERT_EQ(library.Entry<ACFRegisterPluginProc>("ACFRegisterPlugin")(nullptr, &definition), AAX_SUCCESS);
  definition->Release();
  // Registering must leave the recorded handle unchanged.
  EXPECT_EQ(handle(), atLoad);
}

// The first effect's create procedures and the render procedure of its stereo component.
struct Procedures {
  AAX_CEffectParametersCreateProc createParameters = nullptr;
  AAX_CEffectGUICreateProc createGUI = nullptr;
  AAX_CProcessProc renderStereo = nullptr;
};

// Returns null procedures when there is no effect. renderStereo stays null if no component takes
// stereo input, and if several do, the last one wins.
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
    // Only the first process-proc property set of each component is inspected.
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
  // The recording host services collect traces, assertions and a reference count, all checked
  // after shutdown.
  ASSERT_EQ(startup(&services), ACF_OK);
  IACFUnknown* definition = nullptr;
  ASSERT_EQ(registerPlugin(nullptr, &definition), AAX_SUCCESS);
  void* found = nullptr;
  ASSERT_EQ(definition->QueryInterface(IID_AAX_IPluginDescription, &found), ACF_OK);
  // A successful QueryInterface holds its own reference, so description stays valid after the
  // registration reference is dropped.
  definition->Release();
  auto* description = static_cast<AAX_IPluginDescription*>(found);
  ASSERT_EQ(description->NumEffects(), 1);
  EXPECT_STREQ(description->EffectID(0), "com.Orvandel.aax.Quovan");
  const Procedures procs = Find(*description);
  ASSERT_TRUE(procs.createParameters && procs.createGUI && procs.renderStereo);

  // An instance and its editor object: the library cannot unload while either lives.
  AAX_IACFEffectParameters_V4* effect = procs.createParameters();
  ASSERT_NE(effect, nullptr);
  // After this single AddRef, the one Release at the end must bring the count to 0, so nothing
  // else may hold the object.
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
  // Parameter "7" is set through its real value: 3.0 is converted to normalized, stored, read back
  // and formatted as "3.00dB".
  ASSERT_EQ(effect->GetParameterRealToNormalized("7", 3.0, &normalized), AAX_SUCCESS);
  ASSERT_EQ(effect->SetParameterNormalizedValue("7", normalized), AAX_SUCCESS);
  AAX_CString shown;
  effect->GetParameterNormalizedValue("7", &normalized);
  effect->GetParameterStringFromValue("7", normalized, &shown, 0);
  EXPECT_STREQ(shown.Get(), "3.00dB");
  // Parameter "15" is set to the real value 1.0 the same way.
  ASSERT_EQ(effect->GetParameterRealToNormalized("15", 1.0, &normalized), AAX_SUCCESS);
  ASSERT_EQ(effect->SetParameterNormalizedValue("15", normalized), AAX_SUCCESS);

  std::vector<float> l(512), r(512), outL(512), outR(512);
  for (int i = 0; i < 512; ++i) {
    l[i] = 0.9f * std::sin(0.05f * float(i));
    r[i] = 0.6f * std::sin(0.03f * float(i));
  }
  const float* in[] = {l.data(), r.data()};
  float* out[] = {outL.data(), outR.data()};
  // No side-chain buffer, and 512 frames per channel.
  const AAX_SRenderContext context{effect, in, 2, out, 2, nullptr, 512};
  procs.renderStereo(&context);
  // Rendering reports the instance's latency, 64, back through the controller.
  EXPECT_EQ(controller.latency, 64);
  // The output differs from the input yet is not silent, so the chain ran.
  EXPECT_NE(outL, l);
  EXPECT_NE(outL, std::vector<float>(512, 0.0f));

  // Unload is refused while the editor object, the instance or the description is alive; only
  // after the description's release does it return ACF_OK.
  EXPECT_EQ(canUnload(nullptr), ACF_FALSE);
  gui->Uninitialize();
  EXPECT_EQ(gui->Release(), 0u);
  EXPECT_EQ(canUnload(nullptr), ACF_FALSE);
  effect->Uninitialize();
  EXPECT_EQ(effect->Release(), 0u);
  // Releasing the instance also gave back every reference it took on the controller.
  EXPECT_EQ(controller.refs, 0);
  EXPECT_EQ(canUnload(nullptr), ACF_FALSE);  // the description is still held
  description->Release();
  EXPECT_EQ(canUnload(nullptr), ACF_OK);

  EXPECT_EQ(shutdown(nullptr), ACF_OK);
  // Shutdown released every reference to the host services, and nothing was traced or asserted
  // during the run.
  EXPECT_EQ(services.refs, 0);
  EXPECT_TRUE(services.traces.empty());
  EXPECT_TRUE(services.assertions.empty());
}

}  // namespace
