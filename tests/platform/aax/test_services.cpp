/*
 * Checks that the host services handed to ACFStartup receive failed AAX_ASSERT conditions and
 * formatted AAX_TRACE messages until ACFShutdown releases them, after which reports are dropped.
 * RecordingHostServices records its reference count, assertions and traces, while CheckedServices
 * counts any report that arrives once its count has fallen to zero. The tests cover a host without
 * services, a second startup replacing the first, long traces being cut, and reports from other
 * threads racing against startup and shutdown.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "AAX_Exports.h"
#include "AAX_HostServices.h"
#include "aax_test_host.h"

namespace {

// Gives err a non-success code, so that err == AAX_SUCCESS is false at run time and the first
// assertion below reports.
AAX_Result Failing() { return AAX_ERROR_NULL_OBJECT; }

TEST(AAXHostServices, KeptFromStartupToShutdown)
{
    RecordingHostServices services;
    ASSERT_EQ(ACFStartup(&services), ACF_OK);
    EXPECT_EQ(services.refs, 1);
    EXPECT_TRUE(AAX_CHostServices::IsSet());

    const AAX_Result err = Failing();
    // Taken one line above the assertion, so it equals the line the macro reports for itself.
    const int line = __LINE__ + 1;
    AAX_ASSERT(err == AAX_SUCCESS);
    AAX_ASSERT(err != AAX_SUCCESS);  // holds: no report
    AAX_TRACE(AAX_eTracePriority_Normal, "value %d of %s", 3, "four");

    // Only the failing condition is recorded. The trace arrives printf-formatted: "value %d of %s"
    // with 3 and "four" gives "value 3 of four".
    ASSERT_EQ(services.assertions.size(), 1u);
    EXPECT_EQ(services.assertions[0].condition, "err == AAX_SUCCESS");
    EXPECT_EQ(services.assertions[0].line, line);
    EXPECT_NE(services.assertions[0].file.find("test_services.cpp"), std::string::npos);
    ASSERT_EQ(services.traces.size(), 1u);
    EXPECT_EQ(services.traces[0].message, "value 3 of four");
    EXPECT_EQ(services.traces[0].priority, AAX_eTracePriority_Normal);

    // Shutdown must drop the reference taken at startup, clear the held services and leave later
    // reports unrecorded.
    ASSERT_EQ(ACFShutdown(&services), ACF_OK);
    EXPECT_EQ(services.refs, 0);
    EXPECT_FALSE(AAX_CHostServices::IsSet());
    AAX_ASSERT(err == AAX_SUCCESS);
    AAX_TRACE(AAX_eTracePriority_Critical, "lost");
    EXPECT_EQ(services.assertions.size(), 1u);
    EXPECT_EQ(services.traces.size(), 1u);
}

TEST(AAXHostServices, AHostWithoutServicesGetsNoReports)
{
    PlainHostUnknown host;
    // Both a host that does not answer for host services and a null host must start and shut down
    // cleanly, with no services set.
    for (IACFUnknown* h : {static_cast<IACFUnknown*>(&host), static_cast<IACFUnknown*>(nullptr)}) {
        EXPECT_EQ(ACFStartup(h), ACF_OK);
        EXPECT_FALSE(AAX_CHostServices::IsSet());
        AAX_ASSERT(1 == 2);  // goes nowhere, and does not stop the caller
        AAX_TRACE(AAX_eTracePriority_Critical, "nowhere");
        EXPECT_EQ(ACFShutdown(h), ACF_OK);
    }
    // Whatever reference startup took on the plain host has been given back.
    EXPECT_EQ(host.refs, 0);
}

TEST(AAXHostServices, ASecondStartupReplacesTheFirst)
{
    RecordingHostServices first, second;
    ACFStartup(&first);
    // The second startup releases the first services, so first.refs falls back to 0 while only the
    // second holds a reference.
    ACFStartup(&second);
    EXPECT_EQ(first.refs, 0);
    EXPECT_EQ(second.refs, 1);
    AAX_TRACE(AAX_eTracePriority_Normal, "to the second");
    EXPECT_TRUE(first.traces.empty());
    EXPECT_EQ(second.traces.size(), 1u);
    // Shutdown releases the held services even when passed nullptr.
    ACFShutdown(nullptr);
    EXPECT_EQ(second.refs, 0);
}

TEST(AAXHostServices, LongTracesAreCut)
{
    RecordingHostServices services;
    ACFStartup(&services);
    const std::string longText(5000, 'x');
    AAX_TRACE(AAX_eTracePriority_Normal, "%s", longText.c_str());
    ACFShutdown(nullptr);
    ASSERT_EQ(services.traces.size(), 1u);
    // A 5000-character message arrives cut to its first 1023 characters.
    EXPECT_EQ(services.traces[0].message, std::string(1023, 'x'));
}

// Services that must never be called once the library has let go of them.
class CheckedServices final : public AAX_IACFHostServices {
public:
    // Answers only for the host-services interface; for any other IID it nulls *out and fails. A
    // match adds a reference, which the library's later Release balances.
    ACFRESULT QueryInterface(const acfIID& iid, void** out) override
    {
        if (!(iid == IID_AAX_IACFHostServices)) return *out = nullptr, ACF_E_NOINTERFACE;
        *out = this;
        AddRef();
        return ACF_OK;
    }
    uint32_t AddRef() override { return uint32_t(++refs); }
    uint32_t Release() override { return uint32_t(--refs); }
    AAX_Result HandleAssertFailure(const char*, int32_t, const char*) override { return Use(); }
    AAX_Result Trace(int32_t, const char*) override { return Use(); }

    // Counts every report, and separately counts those arriving while no reference is held.
    AAX_Result Use()
    {
        if (refs.load() <= 0) callsWhileReleased.fetch_add(1);
        reports.fetch_add(1);
        return AAX_SUCCESS;
    }

    // Atomic because the reporter threads call Use while the main thread's startups and shutdowns
    // change refs.
    std::atomic<int> refs{0}, reports{0}, callsWhileReleased{0};
};

// Four threads report nonstop while the main thread runs 2000 startup and shutdown cycles. Any
// report that reaches the services after the library released them raises callsWhileReleased.
TEST(AAXHostServices, ReportsRacingWithShutdownNeverReachReleasedServices)
{
    CheckedServices services;
    std::atomic<bool> stop{false};
    std::vector<std::thread> reporters;
    for (int t = 0; t < 4; ++t)
        reporters.emplace_back([&] {
            while (!stop.load()) {
                // stop is false while the loop runs, so every pass fails this assertion and sends
                // a report.
                AAX_ASSERT(stop.load());
                AAX_TRACE(AAX_eTracePriority_Normal, "tick");
            }
        });
    for (int i = 0; i < 2000; ++i) {
        ACFStartup(&services);
        ACFShutdown(nullptr);
    }
    stop = true;
    for (auto& t : reporters) t.join();
    EXPECT_EQ(services.refs, 0);
    EXPECT_EQ(services.callsWhileReleased, 0);
}

}  // namespace
