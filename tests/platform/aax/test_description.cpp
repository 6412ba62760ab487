/*
 * Tests how AAX_VCollection records a plug-in's description and how registration hands it to the
 * host. DeclareSample declares a two-component effect through the collection interface, and
 * ExpectSample reads every declaration back through AAX_IPluginDescription; the description tests,
 * the injection table and the registration tests all use this pair. Each injection case pairs an
 * Operation with a counter of what the description holds and a single direct call, and checks that
 * a failing operation records nothing and returns its injected result. The Registration fixture
 * starts the library with RecordingHostServices and installs each test's DescribeEffects through
 * gDescribeEffects. It checks that shutdown leaves no reference or object alive.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "AAX_Exception.h"
#include "AAX_Exports.h"
#include "AAX_VCollection.h"
#include "CACFUnknown.h"
#include "aax_test_host.h"

namespace {

using Op = AAX_VCollection::Operation;

// These procedures are only stored and compared by address, never run.
void RenderNothing(const AAX_SRenderContext*) {}
AAX_IEffectParameters* CreateNoParameters() { return nullptr; }
AAX_IEffectGUI* CreateNoGUI() { return nullptr; }

// FourCC identifiers that both components use for the maker and product properties.
constexpr AAX_CTypeID kZelm = AAX_MakeFourCC('Z', 'e', 'l', 'm');
constexpr AAX_CTypeID kQVN1 = AAX_MakeFourCC('Q', 'V', 'N', '1');

// One row per component: the stem format for input and output, its two plug-in IDs, and whether it
// gets an extra mono output.
struct SampleComponent {
    AAX_EStemFormat stem;
    AAX_CTypeID native, audioSuite;
    bool auxOutput;
};
// A mono row without an extra output, then a stereo row with one. ExpectSample indexes this table
// by component position, so the row order must match the declaration order.
const SampleComponent kSampleComponents[] = {
    {AAX_eStemFormat_Mono, AAX_MakeFourCC('I', 'E', 'F', '1'), AAX_MakeFourCC('I', 'E', 'A', '1'), false},
    {AAX_eStemFormat_Stereo, AAX_MakeFourCC('I', 'E', 'F', '2'), AAX_MakeFourCC('I', 'E', 'A', '2'), true},
};

// Declares an effect the way a compressor's description does: a name, a category, a mono and a
// stereo component, both create procedures, the effect, the maker and the version. It carries on
// past failures and adds the effect only when everything before it worked.
AAX_Result DeclareSample(AAX_ICollection* collection)
{
    // Nothing can be declared without a descriptor, so this is the only early return. Later nulls
    // are folded into result and the declaration goes on.
    AAX_IEffectDescriptor* descriptor = collection->NewDescriptor();
    if (!descriptor) return AAX_ERROR_NULL_OBJECT;
    // result starts from the name and ORs in each later result, so it stays AAX_SUCCESS only when
    // every one of them is. The package name, maker and version calls are left out of it.
    AAX_Result result = descriptor->AddName("Quovan");
    collection->AddPackageName("Quovan");
    result |= descriptor->AddCategory(AAX_ePlugInCategory_Dynamics);
    for (const SampleComponent& c : kSampleComponents) {
        AAX_IComponentDescriptor* component = descriptor->NewComponentDescriptor();
        // A missing component marks the failure, but the remaining rows are still declared.
        if (!component) {
            result |= AAX_ERROR_NULL_OBJECT;
            continue;
        }
        result |= component->AddSideChainIn();
        if (c.auxOutput) result |= component->AddAuxOutputStem(AAX_eStemFormat_Mono, "Output 2");
        result |= component->AddMIDINode(AAX_eMIDINodeType_Transport, "Transport", 0xffff);
        AAX_IPropertyMap* map = component->NewPropertyMap();
        // A null map is counted as a failure, and the process procedure below is still offered
        // with that null map.
        if (!map) result |= AAX_ERROR_NULL_OBJECT;
        if (map) {
            // Ten properties, the count ExpectSample checks. The stem format and the integer flags
            // convert to AAX_CPropertyValue implicitly.
            const std::pair<AAX_EProperty, AAX_CPropertyValue> properties[] = {
                {AAX_eProperty_ManufacturerID, AAX_CPropertyValue(kZelm)},
                {AAX_eProperty_ProductID, AAX_CPropertyValue(kQVN1)},
                {AAX_eProperty_PlugInID_Native, AAX_CPropertyValue(c.native)},
                {AAX_eProperty_PlugInID_AudioSuite, AAX_CPropertyValue(c.audioSuite)},
                {AAX_eProperty_InputStemFormat, c.stem},
                {AAX_eProperty_OutputStemFormat, c.stem},
                {AAX_eProperty_CanBypass, 1},
                {AAX_eProperty_UsesTransport, 1},
                {AAX_eProperty_LatencyContribution, 0},
                {AAX_eProperty_SupportsSideChainInput, 1},
            };
            // Every add is checked. ExpectSample expects the map to keep this order, with
            // ManufacturerID first.
            for (const auto& [id, value] : properties) result |= map->AddProperty(id, value);
        }
        result |= component->AddProcessProc_Native(&RenderNothing, map);
        result |= descriptor->AddComponent(component);
    }
    result |= descriptor->AddProcPtr(reinterpret_cast<void*>(&CreateNoParameters),
                                     AAX_eProcPtrID_Create_EffectParameters);
    result |= descriptor->AddProcPtr(reinterpret_cast<void*>(&CreateNoGUI), AAX_eProcPtrID_Create_EffectGUI);
    // A failure anywhere above leaves the collection with a descriptor but no effect, as
    // AFailingNameStillDeclaresTheRest shows.
    if (result == AAX_SUCCESS) result = collection->AddEffect("com.Orvandel.aax.Quovan", descriptor);
    // These two calls run whatever happened above, and their results are discarded, so failures
    // here never reach the return value.
    collection->SetManufacturerName("Orvandel");
    collection->SetPackageVersion(0x60000);
    return result;
}

// The -1 start makes a missing property read back as a value no check expects, and the failed
// EXPECT names the id.
AAX_CPropertyValue Property(const AAX_IPropertyMap* map, AAX_EProperty id)
{
    AAX_CPropertyValue value = -1;
    EXPECT_TRUE(map->GetProperty(id, &value)) << "property " << id;
    return value;
}

// Everything DeclareSample declared, as a host reads it.
void ExpectSample(const AAX_IPluginDescription& d)
{
    ASSERT_EQ(d.NumPackageNames(), 1);
    EXPECT_STREQ(d.PackageName(0), "Quovan");
    EXPECT_STREQ(d.ManufacturerName(), "Orvandel");
    uint32_t version = 0;
    ASSERT_TRUE(d.GetPackageVersion(&version));
    EXPECT_EQ(version, 0x60000u);

    ASSERT_EQ(d.NumEffects(), 1);
    EXPECT_STREQ(d.EffectID(0), "com.Orvandel.aax.Quovan");
    const AAX_IEffectDescriptor* e = d.Effect(0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(d.NumDescriptors(), 1);
    // The added effect and the only descriptor are the same object, not a copy.
    EXPECT_EQ(d.Descriptor(0), e);
    ASSERT_EQ(e->NumNames(), 1);
    EXPECT_STREQ(e->Name(0), "Quovan");
    ASSERT_EQ(e->NumCategories(), 1);
    EXPECT_EQ(e->Category(0), 2u);

    ASSERT_EQ(e->NumProcPtrs(), 2);
    EXPECT_EQ(e->ProcPtrID(0), 0u);
    EXPECT_EQ(e->ProcPtrID(1), 1u);
    auto create = reinterpret_cast<AAX_CEffectParametersCreateProc>(e->FindProcPtr(AAX_eProcPtrID_Create_EffectParameters));
    EXPECT_EQ(create, &CreateNoParameters);
    EXPECT_EQ(reinterpret_cast<AAX_CEffectGUICreateProc>(e->FindProcPtr(AAX_eProcPtrID_Create_EffectGUI)), &CreateNoGUI);
    // An ID that was never added yields null rather than an error.
    EXPECT_EQ(e->FindProcPtr(7), nullptr);

    ASSERT_EQ(e->NumComponents(), 2);
    for (int32_t k = 0; k < 2; ++k) {
        SCOPED_TRACE("component " + std::to_string(k));
        const SampleComponent& expected = kSampleComponents[k];
        const AAX_IComponentDescriptor* c = e->Component(k);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->NumSideChainInputs(), 1);
        ASSERT_EQ(c->NumMIDINodes(), 1);
        AAX_EMIDINodeType type{};
        const char* name = nullptr;
        uint32_t mask = 0;
        ASSERT_TRUE(c->GetMIDINode(0, &type, &name, &mask));
        EXPECT_EQ(type, AAX_eMIDINodeType_Transport);
        EXPECT_STREQ(name, "Transport");
        EXPECT_EQ(mask, 0xffffu);
        // The ASSERT ends this component's checks when the count differs, so the index reads below
        // stay in range.
        ASSERT_EQ(c->NumAuxOutputStems(), expected.auxOutput ? 1 : 0);
        if (expected.auxOutput) {
            EXPECT_STREQ(c->AuxOutputStemName(0), "Output 2");
            EXPECT_EQ(c->AuxOutputStemFormat(0), AAX_eStemFormat_Mono);
        }
        ASSERT_EQ(c->NumProcessProcs(), 1);
        EXPECT_EQ(c->ProcessProc(0), &RenderNothing);
        const AAX_IPropertyMap* p = c->ProcessProcProperties(0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->NumProperties(), 10);
        EXPECT_EQ(AAX_CTypeID(Property(p, AAX_eProperty_ManufacturerID)), kZelm);
        EXPECT_EQ(AAX_CTypeID(Property(p, AAX_eProperty_ProductID)), kQVN1);
        EXPECT_EQ(AAX_CTypeID(Property(p, AAX_eProperty_PlugInID_Native)), expected.native);
        EXPECT_EQ(AAX_CTypeID(Property(p, AAX_eProperty_PlugInID_AudioSuite)), expected.audioSuite);
        EXPECT_EQ(Property(p, AAX_eProperty_InputStemFormat), expected.stem);
        EXPECT_EQ(Property(p, AAX_eProperty_OutputStemFormat), expected.stem);
        // These four check the flag properties by raw id. Each must read back the value
        // DeclareSample gave it.
        EXPECT_EQ(Property(p, AAX_EProperty(60)), 1);
        EXPECT_EQ(Property(p, AAX_EProperty(56)), 0);
        EXPECT_EQ(Property(p, AAX_EProperty(116)), 1);
        EXPECT_EQ(Property(p, AAX_EProperty(306)), 1);
        AAX_EProperty first{};
        AAX_CPropertyValue value = 0;
        ASSERT_TRUE(p->GetPropertyAt(0, &first, &value));
        EXPECT_EQ(first, AAX_eProperty_ManufacturerID);  // in the order added
    }
}

TEST(AAXDescription, RecordsEveryDeclaration)
{
    AAX_VCollection collection;
    EXPECT_EQ(DeclareSample(&collection), AAX_SUCCESS);
    ExpectSample(*collection.Description());
}

TEST(AAXDescription, ReadsNothingOutsideWhatWasDeclared)
{
    AAX_VCollection collection;
    // An empty collection: each getter returns null, zero or false for an out-of-range index
    // instead of failing.
    const AAX_IPluginDescription& d = *collection.Description();
    EXPECT_EQ(d.ManufacturerName(), nullptr);
    // Starting at 99 shows that a failed version read writes nothing.
    uint32_t version = 99;
    EXPECT_FALSE(d.GetPackageVersion(&version));
    EXPECT_EQ(version, 99u);
    EXPECT_EQ(d.PackageName(0), nullptr);
    EXPECT_EQ(d.Effect(-1), nullptr);
    EXPECT_EQ(d.EffectID(0), nullptr);

    AAX_IEffectDescriptor* e = collection.NewDescriptor();
    AAX_IComponentDescriptor* c = e->NewComponentDescriptor();
    AAX_IPropertyMap* p = c->NewPropertyMap();
    EXPECT_EQ(e->Name(0), nullptr);
    EXPECT_EQ(e->Category(0), 0u);
    EXPECT_EQ(e->Component(0), nullptr);
    EXPECT_EQ(e->ProcPtr(0), nullptr);
    EXPECT_EQ(c->AuxOutputStemName(0), nullptr);
    // A stem that was never declared reads as AAX_eStemFormat_None.
    EXPECT_EQ(c->AuxOutputStemFormat(0), AAX_eStemFormat_None);
    // Null out pointers are accepted when the index is out of range.
    EXPECT_FALSE(c->GetMIDINode(0, nullptr, nullptr, nullptr));
    EXPECT_EQ(c->ProcessProc(0), nullptr);
    EXPECT_FALSE(p->GetProperty(AAX_eProperty_CanBypass, nullptr));
    EXPECT_FALSE(p->GetPropertyAt(0, nullptr, nullptr));

    // A second add of a property replaces its value where it stands.
    p->AddProperty(AAX_eProperty_CanBypass, 1);
    p->AddProperty(AAX_eProperty_LatencyContribution, 5);
    p->AddProperty(AAX_eProperty_CanBypass, 0);
    ASSERT_EQ(p->NumProperties(), 2);
    AAX_EProperty id{};
    AAX_CPropertyValue value = -1;
    // Adding CanBypass, LatencyContribution and CanBypass again leaves two entries, with CanBypass
    // at position 0 holding 0.
    ASSERT_TRUE(p->GetPropertyAt(0, &id, &value));
    EXPECT_EQ(id, AAX_eProperty_CanBypass);
    EXPECT_EQ(value, 0);
}

// Objects that the collection did not make could die before the record that points at them.
TEST(AAXDescription, RefusesObjectsOfAnotherCollection)
{
    // Every object made by other must be refused by mine, nulls must be refused too, and no
    // refused call may record anything.
    AAX_VCollection mine, other;
    AAX_IEffectDescriptor* e = mine.NewDescriptor();
    AAX_IEffectDescriptor* foreignEffect = other.NewDescriptor();
    AAX_IComponentDescriptor* c = e->NewComponentDescriptor();
    AAX_IComponentDescriptor* foreignComponent = foreignEffect->NewComponentDescriptor();
    AAX_IPropertyMap* foreignMap = foreignComponent->NewPropertyMap();

    EXPECT_EQ(mine.AddEffect("x", foreignEffect), AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(mine.AddEffect("x", nullptr), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(mine.AddEffect(nullptr, e), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(e->AddComponent(foreignComponent), AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(e->AddComponent(nullptr), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(c->AddProcessProc_Native(&RenderNothing, foreignMap), AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(c->AddProcessProc_Native(nullptr, nullptr), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(e->AddProcPtr(nullptr, 0), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(e->AddName(nullptr), AAX_ERROR_NULL_OBJECT);
    // All counts stay at zero, so a refusal leaves no partial record behind.
    EXPECT_EQ(mine.Description()->NumEffects(), 0);
    EXPECT_EQ(e->NumComponents(), 0);
    EXPECT_EQ(c->NumProcessProcs(), 0);
    EXPECT_EQ(e->NumNames(), 0);
}

// Totals f over every descriptor the collection made, whether or not it was added as an effect.
int32_t SumOverDescriptors(const AAX_IPluginDescription& d, const std::function<int32_t(const AAX_IEffectDescriptor&)>& f)
{
    int32_t sum = 0;
    for (int32_t i = 0; i < d.NumDescriptors(); ++i) sum += f(*d.Descriptor(i));
    return sum;
}

// Nests the descriptor sum to total f over every component of every descriptor.
int32_t SumOverComponents(const AAX_IPluginDescription& d, const std::function<int32_t(const AAX_IComponentDescriptor&)>& f)
{
    return SumOverDescriptors(d, [&](const AAX_IEffectDescriptor& e) {
        int32_t sum = 0;
        for (int32_t i = 0; i < e.NumComponents(); ++i) sum += f(*e.Component(i));
        return sum;
    });
}

// Objects made before the failure is injected, for calling one operation by hand.
struct Made {
    // Held by reference, so the collection must outlive the Made.
    AAX_VCollection& collection;
    AAX_IEffectDescriptor* effect;
    AAX_IComponentDescriptor* component;
    AAX_IPropertyMap* map;
};

// Turns a New operation's pointer into a result, so every case shares one call signature.
AAX_Result NonNull(const void* p) { return p ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT; }

struct InjectionCase {
    Op op;
    const char* what;
    // How many declarations of that kind the description holds.
    std::function<int32_t(const AAX_IPluginDescription&)> recorded;
    // Calls the operation once; a New operation gives AAX_ERROR_NULL_OBJECT for null.
    std::function<AAX_Result(Made&)> call;
};

// One row per Operation, which the static_assert below enforces. Each counter must be positive for
// the normal sample and zero when its own operation fails.
const InjectionCase kInjectionCases[] = {
    {Op::NewDescriptor, "no descriptor",
     [](const AAX_IPluginDescription& d) { return d.NumDescriptors(); },
     [](Made& m) { return NonNull(m.collection.NewDescriptor()); }},
    {Op::AddName, "add name",
     [](const AAX_IPluginDescription& d) { return SumOverDescriptors(d, [](auto& e) { return e.NumNames(); }); },
     [](Made& m) { return m.effect->AddName("x"); }},
    {Op::AddPackageName, "add package name",
     [](const AAX_IPluginDescription& d) { return d.NumPackageNames(); },
     [](Made& m) { return m.collection.AddPackageName("x"); }},
    {Op::AddEffect, "add effect",
     [](const AAX_IPluginDescription& d) { return d.NumEffects(); },
     [](Made& m) { return m.collection.AddEffect("x", m.effect); }},
    {Op::SetManufacturerName, "set manufacturer name",
     [](const AAX_IPluginDescription& d) { return d.ManufacturerName() ? 1 : 0; },
     [](Made& m) { return m.collection.SetManufacturerName("x"); }},
    {Op::SetPackageVersion, "set package version",
     [](const AAX_IPluginDescription& d) { return d.GetPackageVersion(nullptr) ? 1 : 0; },
     [](Made& m) { return m.collection.SetPackageVersion(1); }},
    {Op::AddCategory, "add category",
     [](const AAX_IPluginDescription& d) { return SumOverDescriptors(d, [](auto& e) { return e.NumCategories(); }); },
     [](Made& m) { return m.effect->AddCategory(2); }},
    {Op::AddProcPtr, "add procedure",
     [](const AAX_IPluginDescription& d) { return SumOverDescriptors(d, [](auto& e) { return e.NumProcPtrs(); }); },
     [](Made& m) { return m.effect->AddProcPtr(reinterpret_cast<void*>(&CreateNoGUI), 1); }},
    {Op::NewComponentDescriptor, "new component",
     [](const AAX_IPluginDescription& d) { return SumOverDescriptors(d, [](auto& e) { return e.NumComponents(); }); },
     [](Made& m) { return NonNull(m.effect->NewComponentDescriptor()); }},
    {Op::AddComponent, "add component",
     [](const AAX_IPluginDescription& d) { return SumOverDescriptors(d, [](auto& e) { return e.NumComponents(); }); },
     [](Made& m) { return m.effect->AddComponent(m.component); }},
    {Op::NewPropertyMap, "new property map",
     [](const AAX_IPluginDescription& d) {
         // A component counts when its first process procedure has a map.
         return SumOverComponents(d, [](auto& c) { return c.ProcessProcProperties(0) ? 1 : 0; });
     },
     [](Made& m) { return NonNull(m.component->NewPropertyMap()); }},
    {Op::AddProperty, "add property",
     [](const AAX_IPluginDescription& d) {
         // Used only for the AddProperty row. There every component still gets its map, so
         // ProcessProcProperties(0) is non-null.
         return SumOverComponents(d, [](auto& c) { return c.ProcessProcProperties(0)->NumProperties(); });
     },
     [](Made& m) { return m.map->AddProperty(AAX_eProperty_CanBypass, 1); }},
    {Op::AddSideChainIn, "add side-chain input",
     [](const AAX_IPluginDescription& d) { return SumOverComponents(d, [](auto& c) { return c.NumSideChainInputs(); }); },
     [](Made& m) { return m.component->AddSideChainIn(); }},
    {Op::AddAuxOutputStem, "add extra output stem",
     [](const AAX_IPluginDescription& d) { return SumOverComponents(d, [](auto& c) { return c.NumAuxOutputStems(); }); },
     [](Made& m) { return m.component->AddAuxOutputStem(AAX_eStemFormat_Mono, "Output 2"); }},
    {Op::AddMIDINode, "add MIDI node",
     [](const AAX_IPluginDescription& d) { return SumOverComponents(d, [](auto& c) { return c.NumMIDINodes(); }); },
     [](Made& m) { return m.component->AddMIDINode(AAX_eMIDINodeType_Transport, "Transport", 0xffff); }},
    {Op::AddProcessProc_Native, "add processing procedure",
     [](const AAX_IPluginDescription& d) { return SumOverComponents(d, [](auto& c) { return c.NumProcessProcs(); }); },
     [](Made& m) { return m.component->AddProcessProc_Native(&RenderNothing, m.map); }},
};

// A result different from everything DeclareSample otherwise produces, so seeing it shows the
// injected value came through.
constexpr AAX_Result kInjected = -12345;

TEST(AAXDescription, InjectedFailuresRecordNothingAndReturnTheirResult)
{
    // Adding an Operation without adding a row stops the build here.
    static_assert(std::size(kInjectionCases) == size_t(Op::Count), "one case per operation");
    for (const InjectionCase& c : kInjectionCases) {
        SCOPED_TRACE(c.what);
        // The sample declaration, untouched and with the operation failing.
        AAX_VCollection normal;
        DeclareSample(&normal);
        // The baseline proves the counter can see the declaration, so the zero below means the
        // failure suppressed it.
        ASSERT_GT(c.recorded(*normal.Description()), 0);

        AAX_VCollection failing;
        failing.InjectFailure(c.op, kInjected);
        const AAX_Result result = DeclareSample(&failing);
        // Calls counts attempts even when they fail, which shows the sample reached the operation.
        EXPECT_GT(failing.Calls(c.op), 0);
        const AAX_IPluginDescription& d = *failing.Description();
        EXPECT_EQ(c.recorded(d), 0);
        // The sample looks at every result but those of the package name, maker and version, and
        // adds the effect only when none failed.
        const bool ignored = c.op == Op::AddPackageName || c.op == Op::SetManufacturerName ||
                             c.op == Op::SetPackageVersion;
        // With AddName failing, for example, result starts as kInjected and ORing in successes
        // leaves it kInjected. With SetPackageVersion failing, the return stays AAX_SUCCESS.
        EXPECT_EQ(result == AAX_SUCCESS, ignored);
        // The AddEffect row is skipped here because its own counter already checked the effect
        // count.
        if (c.op != Op::AddEffect) {
            EXPECT_EQ(d.NumEffects(), ignored ? 1 : 0);
        }

        // By hand: the injected result exactly, and the operation works again once cleared.
        AAX_VCollection byHand;
        AAX_IEffectDescriptor* effect = byHand.NewDescriptor();
        AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
        // The objects are made before the failure is injected, so the call under test is the only
        // one that fails.
        Made made{byHand, effect, component, component->NewPropertyMap()};
        byHand.InjectFailure(c.op, kInjected);
        const AAX_Result failed = c.call(made);
        // New operations return null, which NonNull maps to AAX_ERROR_NULL_OBJECT, so the injected
        // value itself shows only for the other operations.
        EXPECT_EQ(failed, c.op == Op::NewDescriptor || c.op == Op::NewComponentDescriptor ||
                                  c.op == Op::NewPropertyMap
                              ? AAX_ERROR_NULL_OBJECT
                              : kInjected);
        // Injecting AAX_SUCCESS clears the failure.
        byHand.InjectFailure(c.op, AAX_SUCCESS);
        EXPECT_EQ(c.call(made), AAX_SUCCESS);
    }
}

TEST(AAXDescription, NoDescriptorMeansNothingIsDeclared)
{
    AAX_VCollection collection;
    // DeclareSample returns at once, before the package name, effect, maker or version calls; the
    // zero Calls counts below confirm it.
    collection.InjectFailure(Op::NewDescriptor, AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(DeclareSample(&collection), AAX_ERROR_NULL_OBJECT);
    const AAX_IPluginDescription& d = *collection.Description();
    EXPECT_EQ(d.NumDescriptors(), 0);
    EXPECT_EQ(d.NumPackageNames(), 0);
    EXPECT_EQ(d.ManufacturerName(), nullptr);
    EXPECT_FALSE(d.GetPackageVersion(nullptr));
    for (Op op : {Op::AddPackageName, Op::AddEffect, Op::SetManufacturerName, Op::SetPackageVersion})
        EXPECT_EQ(collection.Calls(op), 0);
}

TEST(AAXDescription, AFailingNameStillDeclaresTheRest)
{
    AAX_VCollection collection;
    collection.InjectFailure(Op::AddName, kInjected);
    // result starts from the failed name, so the whole return is kInjected even though every other
    // declaration still runs.
    EXPECT_EQ(DeclareSample(&collection), kInjected);
    const AAX_IPluginDescription& d = *collection.Description();
    ASSERT_EQ(d.NumDescriptors(), 1);
    EXPECT_EQ(d.Descriptor(0)->NumNames(), 0);
    EXPECT_EQ(d.Descriptor(0)->NumComponents(), 2);
    EXPECT_EQ(d.Descriptor(0)->NumProcPtrs(), 2);
    EXPECT_EQ(d.NumEffects(), 0);
    EXPECT_STREQ(d.ManufacturerName(), "Orvandel");
    EXPECT_TRUE(d.GetPackageVersion(nullptr));
}

TEST(AAXDescription, AFailingPackageNameChangesNothingElse)
{
    AAX_VCollection collection;
    collection.InjectFailure(Op::AddPackageName, kInjected);
    EXPECT_EQ(DeclareSample(&collection), AAX_SUCCESS);  // the sample ignores that result
    const AAX_IPluginDescription& d = *collection.Description();
    EXPECT_EQ(d.NumPackageNames(), 0);
    EXPECT_EQ(d.NumEffects(), 1);
}

// Registration through the export, with the host's services capturing the traces.
class Registration : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts with no live object and with the host services installed.
        ASSERT_EQ(CACFUnknown::GetActiveObjectCount(), 0);
        ASSERT_EQ(ACFStartup(&services), ACF_OK);
    }
    void TearDown() override
    {
        // Shutdown must drop every reference the library took on services. Clearing the hook stops
        // a later test from calling a lambda whose by-reference captures have gone.
        ACFShutdown(nullptr);
        gDescribeEffects = nullptr;
        EXPECT_EQ(services.refs, 0);
        EXPECT_EQ(ACFCanUnloadNow(nullptr), ACF_OK) << "a description was left alive";
    }

    // Kept in the fixture, so it outlives every library call between SetUp and TearDown.
    RecordingHostServices services;
};

TEST_F(Registration, HandsTheDescriptionToTheHost)
{
    int calls = 0;
    // calls shows that registration runs DescribeEffects exactly once.
    gDescribeEffects = [&](AAX_ICollection* collection) {
        ++calls;
        return DeclareSample(collection);
    };
    IACFUnknown* definition = nullptr;
    ASSERT_EQ(ACFRegisterPlugin(nullptr, &definition), AAX_SUCCESS);
    EXPECT_EQ(calls, 1);
    ASSERT_NE(definition, nullptr);
    // A successful registration traces nothing.
    EXPECT_TRUE(services.traces.empty());
    EXPECT_EQ(ACFCanUnloadNow(nullptr), ACF_FALSE);  // the host still holds it

    void* found = nullptr;
    // The description is reached by querying the returned object. Releasing both references brings
    // the count to zero, so TearDown finds nothing alive.
    ASSERT_EQ(definition->QueryInterface(IID_AAX_IPluginDescription, &found), ACF_OK);
    auto* description = static_cast<AAX_IPluginDescription*>(found);
    ExpectSample(*description);
    description->Release();
    EXPECT_EQ(definition->Release(), 0u);
}

TEST_F(Registration, NeedsSomewhereToPutTheDescription)
{
    int calls = 0;
    gDescribeEffects = [&](AAX_ICollection*) { return ++calls, AAX_SUCCESS; };
    // With nowhere to store the result, registration fails before it runs the description.
    EXPECT_EQ(ACFRegisterPlugin(nullptr, nullptr), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(calls, 0);
}

// Each row gives a describe body, the result registration must return, and the one critical trace
// it must emit.
struct FailureCase {
    const char* what;
    std::function<AAX_Result(AAX_ICollection*)> describe;
    AAX_Result result;
    const char* trace;
};

// Named results trace their name and number. The OR of two codes is not a named result, so its
// trace shows only the number.
const FailureCase kFailureCases[] = {
    {"non-zero result", [](AAX_ICollection*) -> AAX_Result { return AAX_ERROR_NULL_OBJECT; },
     AAX_ERROR_NULL_OBJECT, "AAXRegisterPlugin exception caught: AAX_ERROR_NULL_OBJECT (-20004)"},
    {"combined result", [](AAX_ICollection*) -> AAX_Result { return AAX_ERROR_NULL_OBJECT | AAX_ERROR_INVALID_CHUNK_ID; },
     AAX_ERROR_NULL_OBJECT | AAX_ERROR_INVALID_CHUNK_ID, "AAXRegisterPlugin exception caught: AAX result -20003"},
    {"after declaring", [](AAX_ICollection* c) -> AAX_Result { return DeclareSample(c), AAX_ERROR_INVALID_CHUNK_INDEX; },
     AAX_ERROR_INVALID_CHUNK_INDEX, "AAXRegisterPlugin exception caught: AAX_ERROR_INVALID_CHUNK_INDEX (-20006)"},
    {"result error", [](AAX_ICollection*) -> AAX_Result { throw AAX::Exception::ResultError(AAX_ERROR_INVALID_CHUNK_ID); },
     AAX_ERROR_INVALID_CHUNK_ID, "AAXRegisterPlugin exception caught: AAX_ERROR_INVALID_CHUNK_ID (-20007)"},
    {"result error with context",
     [](AAX_ICollection*) -> AAX_Result { throw AAX::Exception::ResultError(-5, "describe 2-2"); }, -5,
     "AAXRegisterPlugin exception caught: AAX result -5: describe 2-2"},
    {"other SDK exception", [](AAX_ICollection*) -> AAX_Result { throw AAX::Exception::Any("odd state"); },
     AAX_ERROR_UNKNOWN_EXCEPTION, "AAXRegisterPlugin exception caught: odd state"},
    {"standard exception", [](AAX_ICollection*) -> AAX_Result { throw std::runtime_error("no channels"); },
     AAX_ERROR_UNKNOWN_EXCEPTION, "AAXRegisterPlugin exception caught: no channels"},
    {"exhausted memory", [](AAX_ICollection*) -> AAX_Result { throw std::bad_alloc(); },
     AAX_ERROR_UNKNOWN_EXCEPTION, "AAXRegisterPlugin exception caught: std::bad_alloc"},
    {"anything else", [](AAX_ICollection*) -> AAX_Result { throw 42; },
     AAX_ERROR_UNKNOWN_EXCEPTION, "AAXRegisterPlugin exception caught: unknown"},
};

TEST_F(Registration, EveryFailureIsTracedAndReturned)
{
    for (const FailureCase& c : kFailureCases) {
        SCOPED_TRACE(c.what);
        // services lasts across the loop, so its traces are cleared for each row.
        services.traces.clear();
        gDescribeEffects = c.describe;
        IACFUnknown* definition = &services;  // must be cleared
        EXPECT_EQ(ACFRegisterPlugin(nullptr, &definition), c.result);
        EXPECT_EQ(definition, nullptr);
        ASSERT_EQ(services.traces.size(), 1u);
        EXPECT_EQ(services.traces[0].message, c.trace);
        EXPECT_EQ(services.traces[0].priority, AAX_eTracePriority_Critical);
        // A failed registration must leave nothing alive, row after row.
        EXPECT_EQ(CACFUnknown::GetActiveObjectCount(), 0);
    }
}

TEST_F(Registration, FailsTheSameWithoutHostServices)
{
    // Shutting down early removes the host services, so the failure has nowhere to trace. The
    // result and the cleared out value stay the same, and TearDown still shuts down again
    // afterwards.
    ACFShutdown(nullptr);
    gDescribeEffects = [](AAX_ICollection*) -> AAX_Result { throw std::runtime_error("x"); };
    IACFUnknown* definition = nullptr;
    EXPECT_EQ(ACFRegisterPlugin(nullptr, &definition), AAX_ERROR_UNKNOWN_EXCEPTION);
    EXPECT_EQ(definition, nullptr);
    EXPECT_TRUE(services.traces.empty());
}

}  // namespace
