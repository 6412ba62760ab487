/*
 * Tests the shared reference-counting base and the library's exported entry points. Probe joins a
 * small interface to CACFUnknown and logs its final release and its destruction, so each test sees
 * when and in what order the object ends. The live-object count and ACFCanUnloadNow are checked
 * against each step. The first test asserts that no object is alive when it starts.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "AAX_Exports.h"
#include "CACFUnknown.h"

namespace {

class ITestThing : public IACFUnknown {
public:
    virtual int Value() = 0;

protected:
    // The destructor is protected, so nobody can delete through this interface; an object ends
    // only through Release.
    ~ITestThing() = default;
};

constexpr acfIID IID_ITestThing = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};

// Writes into log what happens at its end, in order.
class Probe final : public ITestThing, public CACFUnknown {
public:
    explicit Probe(std::vector<std::string>* log) : mLog(log) {}
    ~Probe() override { mLog->push_back("destroyed"); }

    // The three IACFUnknown calls go to the CACFUnknown base. The tests below show its count
    // ending in FinalRelease and then the destructor.
    ACF_FORWARD_IACFUNKNOWN_TO_CACFUNKNOWN()
    int Value() override { return 7; }
    uint32_t References() const { return GetRefCount(); }

protected:
    // The base ID and ITestThing both give the same pointer and add a reference. Anything else, a
    // null out included, goes to the base, which the second test shows returning ACF_E_NOINTERFACE
    // with out cleared, or ACF_E_POINTER.
    ACFRESULT InternalQueryInterface(const acfIID& iid, void** out) override
    {
        if (out && (iid == IID_IACFUnknown || iid == IID_ITestThing)) {
            *out = static_cast<ITestThing*>(this);
            InternalAddRef();
            return ACF_OK;
        }
        return CACFUnknown::InternalQueryInterface(iid, out);
    }
    // The log order checked below shows this runs before the destructor.
    void FinalRelease() override { mLog->push_back("final release"); }

private:
    std::vector<std::string>* mLog;
};

TEST(ACFComponent, LastReleaseDestroysAndTheLiveCountFollows)
{
    const int32_t before = CACFUnknown::GetActiveObjectCount();
    ASSERT_EQ(before, 0) << "another test left an object alive";
    std::vector<std::string> log;
    auto* probe = new Probe(&log);
    EXPECT_EQ(probe->References(), 0u);  // the creator hands it out unreferenced
    EXPECT_EQ(CACFUnknown::GetActiveObjectCount(), 1);
    // One live object is enough to keep the library from unloading.
    EXPECT_EQ(ACFCanUnloadNow(nullptr), ACF_FALSE);

    EXPECT_EQ(probe->AddRef(), 1u);
    EXPECT_EQ(probe->AddRef(), 2u);
    EXPECT_EQ(probe->Release(), 1u);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(ACFCanUnloadNow(nullptr), ACF_FALSE);

    // The last release calls FinalRelease, then deletes, and the live count drops back.
    EXPECT_EQ(probe->Release(), 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"final release", "destroyed"}));
    EXPECT_EQ(CACFUnknown::GetActiveObjectCount(), 0);
    EXPECT_EQ(ACFCanUnloadNow(nullptr), ACF_OK);
}

TEST(ACFComponent, QueryInterfaceAddsAReference)
{
    std::vector<std::string> log;
    auto* probe = new Probe(&log);
    probe->AddRef();

    void* found = nullptr;
    ASSERT_EQ(probe->QueryInterface(IID_ITestThing, &found), ACF_OK);
    EXPECT_EQ(static_cast<ITestThing*>(found)->Value(), 7);
    EXPECT_EQ(probe->References(), 2u);
    ASSERT_EQ(probe->QueryInterface(IID_IACFUnknown, &found), ACF_OK);
    EXPECT_EQ(probe->References(), 3u);

    // The non-null preset shows that a failed query clears out.
    found = probe;
    const acfIID other = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 9}};
    EXPECT_EQ(probe->QueryInterface(other, &found), ACF_E_NOINTERFACE);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(probe->QueryInterface(IID_ITestThing, nullptr), ACF_E_POINTER);
    EXPECT_EQ(probe->References(), 3u);

    // Three references are held: the explicit AddRef and one from each successful query. Releasing
    // all three ends the object, which writes two log entries.
    for (int i = 0; i < 3; ++i) probe->Release();
    EXPECT_EQ(log.size(), 2u);
}

// Host threads take and drop references at once; the object must end exactly once, at the end.
TEST(ACFComponent, ReferencesFromManyThreads)
{
    std::vector<std::string> log;
    auto* probe = new Probe(&log);
    probe->AddRef();
    std::vector<std::thread> threads;
    // 8 threads each run 20000 AddRef/Release pairs. The reference taken above keeps the count at
    // one or more the whole time, so no pair may trigger destruction.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([probe] {
            for (int i = 0; i < 20000; ++i) {
                probe->AddRef();
                probe->Release();
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(probe->References(), 1u);
    probe->Release();
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(CACFUnknown::GetActiveObjectCount(), 0);
}

TEST(ACFExports, VersionFactoryAndComponents)
{
    uint64_t version = 0;
    EXPECT_EQ(ACFGetSDKVersion(&version), ACF_OK);
    EXPECT_EQ(version, AAX_SDK_VERSION);
    EXPECT_EQ(ACFGetSDKVersion(nullptr), ACF_E_POINTER);

    // Non-null presets show that each failing export clears its out parameter.
    void* factory = &version;
    EXPECT_EQ(ACFGetClassFactory(nullptr, &IID_ITestThing, &IID_IACFUnknown, &factory), ACF_E_CLASSNOTREG);
    EXPECT_EQ(factory, nullptr);
    EXPECT_EQ(ACFGetClassFactory(nullptr, &IID_ITestThing, &IID_IACFUnknown, nullptr), ACF_E_POINTER);

    IACFUnknown* definition = reinterpret_cast<IACFUnknown*>(&version);
    // Component registration reports ACF_E_NOTIMPL and still clears the out value.
    EXPECT_EQ(ACFRegisterComponent(nullptr, 0, &definition), ACF_E_NOTIMPL);
    EXPECT_EQ(definition, nullptr);
    EXPECT_EQ(ACFRegisterComponent(nullptr, 0, nullptr), ACF_E_POINTER);
}

}  // namespace
