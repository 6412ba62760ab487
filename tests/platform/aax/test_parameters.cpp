/*
 * Unit tests for the parameter class, the parameter manager, the effect-parameters base, the chunk
 * helper and the effect GUI base, run directly in the test process with no module loaded. Two
 * factories build a continuous double parameter and integer switch parameters. TestEffect adds
 * three of these in EffectInit and records every normalized update the base passes to it. The
 * EffectHost fixture creates and initialises one TestEffect per test against a TestController. In
 * TearDown it checks that the instance was destroyed, that the controller reference was released
 * and that no CACFUnknown object remains. TestGUI logs its view-container callbacks so their order
 * can be checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AAX_CEffectParameters.h"
#include "AAX_CParameter.h"
#include "AAX_EffectGUI.h"
#include "aax_test_host.h"

namespace {

// Real range 20..800 with default 500, shown with two decimals and the suffix "uS". The default
// normalizes to (500 - 20) / (800 - 20) = 480/780, about 0.615, which is the value the tests below
// expect.
std::unique_ptr<AAX_IParameter> AttackParameter()
{
    return std::make_unique<AAX_CParameter<double>>("1", "Attack", 500.0, AAX_CLinearTaperDelegate<double>(20, 800),
                                                    AAX_CNumberDisplayDelegate<double>(2, "uS"), true);
}

// Integer range 0..1 shown with no decimals, so 0.5 normalized maps to 0 + 0.5 * 1 = 0.5, which
// rounds to 1 as the bypass cases expect.
std::unique_ptr<AAX_IParameter> SwitchParameter(AAX_CParamID id, const char* name, int32_t def)
{
    return std::make_unique<AAX_CParameter<int32_t>>(id, name, def, AAX_CLinearTaperDelegate<int32_t>(0, 1),
                                                     AAX_CNumberDisplayDelegate<int32_t>(0), true);
}

TEST(AAXParameter, TaperAndDisplay)
{
    const auto attack = AttackParameter();
    const auto bypass = SwitchParameter("14", "Bypass", 1);
    // Each row gives a normalized input, the real value it must map to and the text it must
    // display. The rows cover both ends of the range, the default, both clamped sides and the
    // integer rounding boundary.
    struct {
        const AAX_IParameter* parameter;
        double normalized, real;
        const char* shown;
    } const cases[] = {
        {attack.get(), 0.0, 20.0, "20.00uS"},
        {attack.get(), 1.0, 800.0, "800.00uS"},
        {attack.get(), 480.0 / 780.0, 500.0, "500.00uS"},
        {attack.get(), -0.5, 20.0, "20.00uS"},  // outside 0..1: clamped
        {attack.get(), 2.0, 800.0, "800.00uS"},
        {bypass.get(), 0.4, 0.0, "0"},
        {bypass.get(), 0.5, 1.0, "1"},  // halves away from zero
        {bypass.get(), 0.6, 1.0, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.parameter->Name()) + " at " + std::to_string(c.normalized));
        EXPECT_DOUBLE_EQ(c.parameter->NormalizedToReal(c.normalized), c.real);
        AAX_CString text;
        ASSERT_TRUE(c.parameter->GetValueString(c.normalized, &text));
        EXPECT_STREQ(text.Get(), c.shown);
    }
    // The inverse direction also clamps: 1e9 lies far above 800 and gives 1.0.
    EXPECT_DOUBLE_EQ(attack->RealToNormalized(500.0), 480.0 / 780.0);
    EXPECT_EQ(attack->RealToNormalized(1e9), 1.0);
    // Far outside an integer's range, and not a number: no undefined conversion.
    EXPECT_EQ(bypass->RealToNormalized(1e12), 1.0);
    // The integer parameter must clamp values beyond the int32 range before converting them, and
    // it maps NaN to the low end.
    EXPECT_EQ(bypass->RealToNormalized(-1e12), 0.0);
    EXPECT_EQ(bypass->RealToNormalized(std::nan("")), 0.0);
}

TEST(AAXParameter, StartsAtItsDefaultAndKeepsValuesInRange)
{
    auto attack = AttackParameter();
    EXPECT_STREQ(attack->Identifier(), "1");
    EXPECT_EQ(attack->GetValueType(), AAX_eParameterValueType_Double);
    EXPECT_EQ(attack->GetType(), AAX_eParameterType_Continuous);
    // The continuous attack parameter reports 128 steps.
    EXPECT_EQ(attack->GetNumberOfSteps(), 128);
    EXPECT_TRUE(attack->Automatable());
    EXPECT_DOUBLE_EQ(attack->GetNormalizedDefaultValue(), 480.0 / 780.0);
    EXPECT_EQ(attack->GetNormalizedValue(), attack->GetNormalizedDefaultValue());

    // 1.7 clamps to 1.0. The following NaN is ignored and leaves that 1.0 in place. -3.0 then
    // clamps to 0.0.
    attack->SetNormalizedValue(1.7);
    EXPECT_EQ(attack->GetNormalizedValue(), 1.0);
    attack->SetNormalizedValue(std::nan(""));
    EXPECT_EQ(attack->GetNormalizedValue(), 1.0);
    attack->SetNormalizedValue(-3.0);
    EXPECT_EQ(attack->GetNormalizedValue(), 0.0);

    // The default of 40 lies outside 4..20, so the constructor stores 20.
    AAX_CParameter<int32_t> ratio("12", "Ratio", 40, AAX_CLinearTaperDelegate<int32_t>(4, 20),
                                  AAX_CNumberDisplayDelegate<int32_t>(0, ":1"), false);
    EXPECT_EQ(ratio.GetDefaultValue(), 20);  // the default is constrained too
    ratio.SetValue(7);
    EXPECT_EQ(ratio.GetValue(), 7);
    AAX_CString text;
    // 7 normalizes to (7 - 4) / 16 and converts back to exactly 7 for display, followed by the
    // suffix ":1".
    ratio.GetValueString(ratio.GetNormalizedValue(), &text);
    EXPECT_STREQ(text.Get(), "7:1");
    EXPECT_EQ(ratio.GetValueType(), AAX_eParameterValueType_Int32);
}

// The second parameter has the same identifier "1" and is refused, as is a null parameter, so the
// count stays 1. Unknown or null identifiers look up as -1, and an index past the end gives
// nullptr.
TEST(AAXParameterManager, IdentifiersAreUnique)
{
    AAX_CParameterManager manager;
    EXPECT_EQ(manager.AddParameter(AttackParameter()), AAX_SUCCESS);
    EXPECT_EQ(manager.AddParameter(AttackParameter()), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(manager.AddParameter(nullptr), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(manager.NumParameters(), 1);
    EXPECT_EQ(manager.GetParameterIndex("1"), 0);
    EXPECT_EQ(manager.GetParameterIndex("2"), -1);
    EXPECT_EQ(manager.GetParameterIndex(nullptr), -1);
    EXPECT_EQ(manager.GetParameter(1), nullptr);
}

// An effect as a framework would build it on the base: host parameters at initialisation, the
// host's changes recorded.
class TestEffect final : public AAX_CEffectParameters {
public:
    // The optional flag is set in the destructor, so a test can see when the last Release really
    // deleted the instance.
    explicit TestEffect(bool* destroyed = nullptr) : mDestroyed(destroyed) {}
    ~TestEffect() override
    {
        if (mDestroyed) *mDestroyed = true;
    }

    // These record what the controller reported while EffectInit ran.
    double initRate = 0;
    AAX_EStemFormat initInput = AAX_eStemFormat_None;
    // One entry per call the base makes to UpdateParameterNormalizedValue, holding the identifier
    // and the already clamped normalized value.
    std::vector<std::pair<std::string, double>> updates;
    // Returned from UpdateParameterNormalizedValue. The SetParameterNormalizedValue test shows the
    // base passes it back to the host unchanged.
    AAX_Result updateResult = AAX_SUCCESS;

    // Bumps the base's change counter directly, the same counter that GetNumberOfChanges reports.
    void CountAChange() { ++mNumPlugInChanges; }

protected:
    // Controller() is already usable here, so this runs inside Initialize after the controller is
    // accepted. The three parameters are added in order and get indices 0, 1 and 2. The master
    // bypass is named by identifier only after its parameter exists.
    AAX_Result EffectInit() override
    {
        Controller()->GetSampleRate(&initRate);
        Controller()->GetInputStemFormat(&initInput);
        mParameterManager.AddParameter(AttackParameter());
        mParameterManager.AddParameter(SwitchParameter("14", "Bypass", 1));
        mParameterManager.AddParameter(SwitchParameter("Master Bypass", "Master Bypass", 0));
        SetMasterBypassParameter("Master Bypass");
        return AAX_SUCCESS;
    }
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double normalized) override
    {
        updates.emplace_back(id, normalized);
        return updateResult;
    }

private:
    bool* mDestroyed;
};

// Gives each test an initialised TestEffect that holds one reference owned by the test, plus a
// stereo controller at 44100.
class EffectHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        effect = new TestEffect(&destroyed);
        // The fixture owns this single reference. Initialize then takes one on the controller, so
        // controller.refs becomes 1.
        effect->AddRef();
        ASSERT_EQ(effect->Initialize(&controller), AAX_SUCCESS);
    }
    void TearDown() override
    {
        // Skips the Release if a test has already destroyed the instance, because the pointer
        // would then be dangling.
        if (!destroyed) effect->Release();
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(controller.refs, 0);
        // Confirms that no CACFUnknown-derived object leaked, across the effect and anything it
        // created.
        EXPECT_EQ(CACFUnknown::GetActiveObjectCount(), 0);
    }

    TestController controller{44100.0, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo};
    TestEffect* effect = nullptr;
    bool destroyed = false;
};

TEST_F(EffectHost, InitialisationKeepsTheControllerAndCreatesTheParameters)
{
    EXPECT_EQ(effect->initRate, 44100.0);
    EXPECT_EQ(effect->initInput, AAX_eStemFormat_Stereo);
    EXPECT_EQ(controller.refs, 1);
    int32_t count = 0;
    ASSERT_EQ(effect->GetNumberOfParameters(&count), AAX_SUCCESS);
    EXPECT_EQ(count, 3);

    const char* ids[] = {"1", "14", "Master Bypass"};
    // The identifier-to-index and index-to-identifier mappings must agree and must follow the
    // order in which EffectInit added the parameters.
    for (int32_t i = 0; i < 3; ++i) {
        AAX_CString id;
        ASSERT_EQ(effect->GetParameterIDFromIndex(i, &id), AAX_SUCCESS);
        EXPECT_STREQ(id.Get(), ids[i]);
        int32_t index = -1;
        EXPECT_EQ(effect->GetParameterIndex(ids[i], &index), AAX_SUCCESS);
        EXPECT_EQ(index, i);
    }
    AAX_CString id;
    // Both ends outside 0..2 are rejected the same way.
    EXPECT_EQ(effect->GetParameterIDFromIndex(3, &id), AAX_ERROR_INVALID_PARAMETER_INDEX);
    EXPECT_EQ(effect->GetParameterIDFromIndex(-1, &id), AAX_ERROR_INVALID_PARAMETER_INDEX);
    ASSERT_EQ(effect->GetMasterBypassParameter(&id), AAX_SUCCESS);
    EXPECT_STREQ(id.Get(), "Master Bypass");

    // Uninitialising drops both, and the instance can be initialised again.
    EXPECT_EQ(effect->Uninitialize(), AAX_SUCCESS);
    // The controller reference and the three parameters are gone, and a second Initialize runs
    // EffectInit again and adds the same three parameters.
    EXPECT_EQ(controller.refs, 0);
    effect->GetNumberOfParameters(&count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(effect->Initialize(&controller), AAX_SUCCESS);
    effect->GetNumberOfParameters(&count);
    EXPECT_EQ(count, 3);
}

TEST_F(EffectHost, TheHostReadsEachParameter)
{
    AAX_CString name;
    ASSERT_EQ(effect->GetParameterName("1", &name), AAX_SUCCESS);
    EXPECT_STREQ(name.Get(), "Attack");
    AAX_EParameterValueType valueType{};
    effect->GetParameterValueType("14", &valueType);
    EXPECT_EQ(valueType, AAX_eParameterValueType_Int32);
    AAX_EParameterType type{};
    effect->GetParameterType("1", &type);
    EXPECT_EQ(type, AAX_eParameterType_Continuous);
    int32_t steps = 0;
    effect->GetParameterNumberOfSteps("1", &steps);
    EXPECT_EQ(steps, 128);
    bool automatable = false;
    effect->GetParameterIsAutomatable("14", &automatable);
    EXPECT_TRUE(automatable);
    // Starting at -1 makes a getter that silently wrote nothing fail the checks that follow.
    double value = -1;
    effect->GetParameterDefaultNormalizedValue("14", &value);
    // The bypass default of 1 over the range 0..1 normalizes to exactly 1.0.
    EXPECT_EQ(value, 1.0);
    effect->GetParameterNormalizedValue("1", &value);
    EXPECT_DOUBLE_EQ(value, 480.0 / 780.0);
    effect->GetParameterNormalizedToReal("1", 1.0, &value);
    EXPECT_EQ(value, 800.0);
    effect->GetParameterRealToNormalized("1", 20.0, &value);
    EXPECT_EQ(value, 0.0);

    AAX_CString text;
    // A limit of 32 leaves the text whole, a limit of 4 cuts it to its first four characters, and
    // 0 means no limit.
    ASSERT_EQ(effect->GetParameterStringFromValue("1", 480.0 / 780.0, &text, 32), AAX_SUCCESS);
    EXPECT_STREQ(text.Get(), "500.00uS");
    effect->GetParameterStringFromValue("1", 480.0 / 780.0, &text, 4);
    EXPECT_STREQ(text.Get(), "500.");
    effect->GetParameterStringFromValue("1", 480.0 / 780.0, &text, 0);
    EXPECT_STREQ(text.Get(), "500.00uS");
}

TEST_F(EffectHost, UnknownIdentifiersAndBadArguments)
{
    AAX_CString text;
    double value = 0;
    int32_t number = 0;
    bool flag = false;
    // Unknown and null identifiers, null outputs and non-finite numbers each return their own
    // error code. None of these calls reaches UpdateParameterNormalizedValue.
    EXPECT_EQ(effect->GetParameterName("11", &text), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(effect->GetParameterName(nullptr, &text), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(effect->GetParameterNormalizedValue("0", &value), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(effect->GetParameterNumberOfSteps("0", &number), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(effect->GetParameterIsAutomatable("0", &flag), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(effect->GetParameterIndex("0", &number), AAX_ERROR_INVALID_PARAMETER_ID);
    // A failed index lookup still writes -1 to the output.
    EXPECT_EQ(number, -1);
    EXPECT_EQ(effect->SetParameterNormalizedValue("0", 0.5), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(effect->GetParameterName("1", nullptr), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(effect->GetNumberOfParameters(nullptr), AAX_ERROR_NULL_OBJECT);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(effect->GetParameterRealToNormalized("1", inf, &value), AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(effect->GetParameterNormalizedToReal("1", std::nan(""), &value), AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(effect->GetParameterStringFromValue("1", inf, &text, 0), AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_TRUE(effect->updates.empty());
}

TEST_F(EffectHost, TheHostsChangesReachTheInstanceClamped)
{
    struct {
        AAX_CParamID id;
        double sent, stored;
    } const cases[] = {{"1", 0.25, 0.25}, {"1", 1.7, 1.0}, {"14", -0.2, 0.0}, {"Master Bypass", 1.0, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        effect->updates.clear();
        ASSERT_EQ(effect->SetParameterNormalizedValue(c.id, c.sent), AAX_SUCCESS);
        ASSERT_EQ(effect->updates.size(), 1u);
        EXPECT_EQ(effect->updates[0].first, c.id);
        EXPECT_EQ(effect->updates[0].second, c.stored);
        double value = -1;
        effect->GetParameterNormalizedValue(c.id, &value);
        EXPECT_EQ(value, c.stored);
    }

    // Not a number: refused before anything changes.
    effect->updates.clear();
    EXPECT_EQ(effect->SetParameterNormalizedValue("1", std::nan("")), AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_TRUE(effect->updates.empty());
    // The instance's own answer is the host's.
    effect->updateResult = AAX_ERROR_NULL_OBJECT;
    EXPECT_EQ(effect->SetParameterNormalizedValue("1", 0.5), AAX_ERROR_NULL_OBJECT);
}

TEST_F(EffectHost, ChunksUntilTheFrameworkKnowsOne)
{
    int32_t count = -1;
    // With no chunks defined the count is 0. Every index and identifier then fails, and each
    // out-value is reset to 0 instead of keeping the 7 it held.
    EXPECT_EQ(effect->GetNumberOfChunks(&count), AAX_SUCCESS);
    EXPECT_EQ(count, 0);
    AAX_CTypeID id = 7;
    EXPECT_EQ(effect->GetChunkIDFromIndex(0, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
    EXPECT_EQ(id, 0u);
    uint32_t size = 7;
    const AAX_CTypeID code = AAX_MakeFourCC('Q', 'V', 'N', '1');
    EXPECT_EQ(effect->GetChunkSize(code, &size), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(size, 0u);
    uint8_t storage[16] = {};
    AAX_SPlugInChunk chunk{code, 0, sizeof storage, storage};
    EXPECT_EQ(effect->GetChunk(code, &chunk), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(effect->SetChunk(code, &chunk), AAX_ERROR_INVALID_CHUNK_ID);
    bool equal = false;
    // With no chunks there is nothing to differ, so any chunk compares equal. Only a null chunk is
    // an error.
    EXPECT_EQ(effect->CompareActiveChunk(&chunk, &equal), AAX_SUCCESS);
    EXPECT_TRUE(equal);
    EXPECT_EQ(effect->CompareActiveChunk(nullptr, &equal), AAX_ERROR_NULL_OBJECT);

    int32_t changes = -1;
    // The change counter starts at 0 and is changed only by CountAChange.
    effect->GetNumberOfChanges(&changes);
    EXPECT_EQ(changes, 0);
    effect->CountAChange();
    effect->GetNumberOfChanges(&changes);
    EXPECT_EQ(changes, 1);
}

TEST(AAXChunk, FillingAHostRecord)
{
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    uint8_t storage[5] = {};
    // The record's capacity of 4 is smaller than the 5 bytes to be copied.
    AAX_SPlugInChunk chunk{0, 0, 4, storage};
    EXPECT_EQ(AAX_FillChunk(&chunk, 9, bytes, 5), AAX_ERROR_INCORRECT_CHUNK_SIZE);
    // A failed fill reports size 0 and leaves storage untouched. Once the capacity is raised to 5,
    // the fill copies all bytes and sets the identifier and size.
    EXPECT_EQ(chunk.fSize, 0u);
    EXPECT_EQ(storage[0], 0);
    chunk.fCapacity = 5;
    ASSERT_EQ(AAX_FillChunk(&chunk, 9, bytes, 5), AAX_SUCCESS);
    EXPECT_EQ(chunk.fChunkID, 9u);
    EXPECT_EQ(chunk.fSize, 5u);
    EXPECT_EQ(storage[4], 5);
    EXPECT_EQ(AAX_FillChunk(nullptr, 9, bytes, 5), AAX_ERROR_NULL_OBJECT);
}

// Runs outside the fixture so each reference step can be checked by hand.
TEST(AAXEffectParameters, TheInstanceLivesByItsReferences)
{
    bool destroyed = false;
    TestController controller(48000.0, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono);
    AAX_IEffectParameters* effect = new TestEffect(&destroyed);
    // The new object is counted as active before any AddRef.
    EXPECT_EQ(CACFUnknown::GetActiveObjectCount(), 1);
    effect->AddRef();

    // Both a null controller and an unknown that lacks the controller interface are refused with
    // the same code, leaving the instance uninitialised.
    EXPECT_EQ(effect->Initialize(nullptr), AAX_ERROR_NULL_OBJECT);
    PlainHostUnknown notAController;
    EXPECT_EQ(effect->Initialize(&notAController), AAX_ERROR_NULL_OBJECT);
    ASSERT_EQ(effect->Initialize(&controller), AAX_SUCCESS);

    const acfIID revisions[] = {IID_IACFUnknown, IID_AAX_IACFEffectParameters, IID_AAX_IACFEffectParameters_V2,
                                IID_AAX_IACFEffectParameters_V3, IID_AAX_IACFEffectParameters_V4};
    for (const acfIID& iid : revisions) {
        void* found = nullptr;
        // Each successful QueryInterface adds a reference. Releasing it right away therefore
        // returns 1, the test's own reference.
        ASSERT_EQ(effect->QueryInterface(iid, &found), ACF_OK);
        // Every revision is the same object: releasing through it releases the instance's count.
        EXPECT_EQ(static_cast<IACFUnknown*>(found)->Release(), 1u);
    }
    void* found = nullptr;
    // The effect does not answer for the controller's interface.
    EXPECT_EQ(effect->QueryInterface(IID_AAX_IController, &found), ACF_E_NOINTERFACE);

    // Released without Uninitialize: the controller is let go all the same.
    EXPECT_EQ(effect->Release(), 0u);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(controller.refs, 0);
    EXPECT_EQ(CACFUnknown::GetActiveObjectCount(), 0);
}

// A container that only knows its number.
struct NumberedContainer final : AAX_IViewContainer {
    // The number is what TestGUI writes into its log, so each open and close can be matched to its
    // container.
    explicit NumberedContainer(int n) : number(n) {}
    int32_t GetType() override { return AAX_eViewContainer_Type_Offscreen; }
    void* GetPtr() override { return nullptr; }
    AAX_Result SetViewSize(const AAX_Size&) override { return AAX_SUCCESS; }
    // A mouse-down always reports an error. No test here sends one.
    AAX_Result HandleParameterMouseDown(AAX_CParamID, uint32_t) override { return AAX_ERROR_UNKNOWN_EXCEPTION; }
    int number;
};

// Records each view callback the base makes, tagging container calls with the number of the
// container that is current at the time.
class TestGUI final : public AAX_CEffectGUI {
public:
    std::vector<std::string> calls;

protected:
    void CreateViewContents() override { calls.push_back("contents"); }
    void CreateViewContainer() override { calls.push_back("open " + Number()); }
    void DeleteViewContainer() override { calls.push_back("close " + Number()); }

private:
    // Casts the current container without checking it. It relies on the base making these calls
    // only while a NumberedContainer is set, which the expected log in the GUI test confirms.
    std::string Number() const { return std::to_string(static_cast<NumberedContainer*>(GetViewContainer())->number); }
};

TEST(AAXEffectGUI, OpensAndClosesInItsContainer)
{
    TestEffect effect;
    auto* gui = new TestGUI;
    gui->AddRef();
    // A null effect is refused. The later Initialize is given the stack TestEffect.
    EXPECT_EQ(gui->Initialize(nullptr), AAX_ERROR_NULL_OBJECT);
    ASSERT_EQ(gui->Initialize(&effect), AAX_SUCCESS);
    NumberedContainer one(1), two(2), three(3);
    gui->SetViewContainer(&one);
    gui->SetViewContainer(&two);
    gui->SetViewContainer(nullptr);
    gui->SetViewContainer(&three);
    gui->Uninitialize();
    // "contents" comes once, before the first open. Setting a new container closes the previous
    // one first, setting nullptr only closes, and Uninitialize closes the last one.
    EXPECT_EQ(gui->calls, (std::vector<std::string>{"contents", "open 1", "close 1", "open 2", "close 2", "open 3",
                                                    "close 3"}));
    AAX_Size size{1, 1};
    // The call succeeds and overwrites the given width of 1 with 0.
    EXPECT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
    EXPECT_EQ(size.width, 0.0f);

    void* found = nullptr;
    // The GUI answers for its own interface. Releasing that reference leaves only the test's
    // reference, so the final Release returns 0.
    ASSERT_EQ(gui->QueryInterface(IID_AAX_IACFEffectGUI, &found), ACF_OK);
    static_cast<IACFUnknown*>(found)->Release();
    EXPECT_EQ(gui->Release(), 0u);
}

}  // namespace
