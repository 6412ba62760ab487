// A host's view of a plug-in library: loaded by path, reached only through its exports and the
// interfaces they hand out.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "AAX_Exports.h"
#include "AAX_IEffectParameters.h"
#include "AAX_IPluginDescription.h"
#include "aax_test_host.h"
#include "tests/support/loaded_library.h"

namespace {

using qvtest::Library;

// The exact set of exported names. Because it is compared as a whole with Exports(), adding or
// removing any export fails the test until this set is updated.
const std::set<std::string> kExports = {"ACFCanUnloadNow",   "ACFGetClassFactory", "ACFGetSDKVersion", "ACFRegisterComponent",
                                        "ACFRegisterPlugin", "ACFShutdown",        "ACFStartup"};

// Checks the exports both ways: each expected name resolves, the table holds nothing more, and
// internal names, including a mangled C++ one, stay hidden.
TEST(AAXModule, ExportsTheSevenEntryPointsAndNothingElse)
{
    Library library(QV_AAX_TEST_MODULE);
    ASSERT_TRUE(library.Loaded());
    for (const std::string& name : kExports) EXPECT_NE(library.Find(name.c_str()), nullptr) << name;
    EXPECT_EQ(library.Exports(), kExports);
    for (const char* hidden : {"DescribeEffects", "AAXRegisterPlugin", "_ZN11CACFUnknown21GetActiveObjectCountEv"})
        EXPECT_EQ(library.Find(hidden), nullptr) << hidden;
}

// Follows a host's order of calls: startup, registration, description queries, instance creation
// and initialisation, a parameter round trip, one render, then release and shutdown. canUnload is
// checked at each stage.
TEST(AAXModule, AHostRegistersCreatesRendersAndUnloads)
{
    Library library(QV_AAX_TEST_MODULE);
    ASSERT_TRUE(library.Loaded());
    auto startup = library.Entry<ACFStartupProc>("ACFStartup");
    auto shutdown = library.Entry<ACFShutdownProc>("ACFShutdown");
    auto registerPlugin = library.Entry<ACFRegisterPluginProc>("ACFRegisterPlugin");
    auto canUnload = library.Entry<ACFCanUnloadNowProc>("ACFCanUnloadNow");
    ASSERT_TRUE(startup && shutdown && registerPlugin && canUnload);

    RecordingHostServices services;
    ASSERT_EQ(startup(&services), ACF_OK);
    // Nothing is held yet, so unloading is allowed.
    EXPECT_EQ(canUnload(nullptr), ACF_OK);

    IACFUnknown* definition = nullptr;
    ASSERT_EQ(registerPlugin(nullptr, &definition), AAX_SUCCESS);
    void* found = nullptr;
    ASSERT_EQ(definition->QueryInterface(IID_AAX_IPluginDescription, &found), ACF_OK);
    // The description is obtained before the definition is released, so it stays alive on its own
    // reference until it is released further down.
    definition->Release();
    auto* description = static_cast<AAX_IPluginDescription*>(found);
    ASSERT_EQ(description->NumEffects(), 1);
    EXPECT_STREQ(description->EffectID(0), "com.test.aax.Probe");
    const AAX_IEffectDescriptor* effect = description->Effect(0);
    EXPECT_STREQ(effect->Name(0), "Probe");
    ASSERT_EQ(effect->NumComponents(), 1);
    const AAX_IComponentDescriptor* component = effect->Component(0);
    AAX_CPropertyValue stem = 0;
    EXPECT_TRUE(component->ProcessProcProperties(0)->GetProperty(AAX_eProperty_InputStemFormat, &stem));
    EXPECT_EQ(stem, AAX_eStemFormat_Mono);
    const AAX_CProcessProc render = component->ProcessProc(0);
    // The create procedure is looked up by its identifier and cast to its signature. A missing one
    // is null and fails the ASSERT below.
    auto create = reinterpret_cast<AAX_CEffectParametersCreateProc>(
        effect->FindProcPtr(AAX_eProcPtrID_Create_EffectParameters));
    ASSERT_TRUE(render && create);

    AAX_IACFEffectParameters_V4* instance = create();
    ASSERT_NE(instance, nullptr);
    // The Release at the end must return 0, so create() hands the instance over without a
    // reference and this AddRef is the test's only one.
    instance->AddRef();
    TestController controller(48000.0, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono);
    ASSERT_EQ(instance->Initialize(&controller), AAX_SUCCESS);

    // Texts come back in the host's own string objects.
    AAX_CString id, name, shown;
    ASSERT_EQ(instance->GetParameterIDFromIndex(0, &id), AAX_SUCCESS);
    instance->GetParameterName(id.Get(), &name);
    EXPECT_STREQ(name.Get(), "Gain");
    double normalized = 0;
    // A real value of 0.5 is converted to normalized form and set. The display text "0.50x" then
    // shows that the value survived the round trip.
    ASSERT_EQ(instance->GetParameterRealToNormalized("1", 0.5, &normalized), AAX_SUCCESS);
    ASSERT_EQ(instance->SetParameterNormalizedValue("1", normalized), AAX_SUCCESS);
    instance->GetParameterStringFromValue("1", normalized, &shown, 0);
    EXPECT_STREQ(shown.Get(), "0.50x");

    float in[4] = {1.0f, -2.0f, 0.5f, 0.0f}, out[4] = {};
    const float* inputs[1] = {in};
    float* outputs[1] = {out};
    const AAX_SRenderContext context{instance, inputs, 1, outputs, 1, nullptr, 4};
    render(&context);
    // Each output is half its input: 1 gives 0.5, -2 gives -1 and 0.5 gives 0.25, which matches
    // the gain set above. The render also reports a latency of 4 to the controller.
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], -1.0f);
    EXPECT_EQ(out[2], 0.25f);
    EXPECT_EQ(controller.latency, 4);

    // Alive while the host holds the instance or the description.
    EXPECT_EQ(canUnload(nullptr), ACF_FALSE);
    // The instance's last release also frees its controller reference. The module still refuses to
    // unload while the description is held.
    EXPECT_EQ(instance->Release(), 0u);
    EXPECT_EQ(controller.refs, 0);
    EXPECT_EQ(canUnload(nullptr), ACF_FALSE);
    description->Release();
    EXPECT_EQ(canUnload(nullptr), ACF_OK);

    // Shutdown must release every host-services reference, and nothing may have been traced.
    EXPECT_EQ(shutdown(nullptr), ACF_OK);
    EXPECT_EQ(services.refs, 0);
    EXPECT_TRUE(services.traces.empty());
}

}  // namespace
