/*
 * Gives tests the host's side of the ACF/AAX boundary. RecordingHostServices answers queries for
 * the host-services interface and keeps every assertion and trace the library reports.
 * PlainHostUnknown answers only the base interface. TestController reports a fixed sample rate and
 * stem formats, and it keeps whatever latency the library sets. Their reference counts are plain
 * counters that never delete anything, so a test can check that a count is back at zero after
 * shutdown. The two recorded vectors share one mutex between the reporting calls and
 * TraceMessages.
 */
#pragma once

// Host-side test doubles: host services that record what the library reports, and a controller
// that answers for one instance. Both live on the stack and only count their references.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "AAX_HostServices.h"
#include "AAX_ICollection.h"
#include "AAX_IController.h"

class RecordingHostServices final : public AAX_IACFHostServices {
public:
    struct Assertion {
        std::string file;
        int32_t line;
        std::string condition;
    };
    struct TraceLine {
        int32_t priority;
        std::string message;
    };

    // Both accepted IDs give the same pointer. A success adds a reference that the caller must
    // release, and an unknown ID nulls out so that the caller never keeps a stale pointer.
    ACFRESULT QueryInterface(const acfIID& iid, void** out) override
    {
        if (!out) return ACF_E_POINTER;
        if (iid == IID_IACFUnknown || iid == IID_AAX_IACFHostServices) {
            *out = static_cast<AAX_IACFHostServices*>(this);
            AddRef();
            return ACF_OK;
        }
        *out = nullptr;
        return ACF_E_NOINTERFACE;
    }
    uint32_t AddRef() override { return uint32_t(++refs); }
    // Reaching zero deletes nothing, because the object lives on a test's stack; TearDown compares
    // refs with zero to prove the library released everything it took.
    uint32_t Release() override { return uint32_t(--refs); }

    AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* condition) override
    {
        // The lock lets library threads report while a test reads the vectors.
        std::lock_guard<std::mutex> hold(lock);
        assertions.push_back({file, line, condition});
        return AAX_SUCCESS;
    }
    AAX_Result Trace(int32_t priority, const char* message) override
    {
        std::lock_guard<std::mutex> hold(lock);
        traces.push_back({priority, message});
        return AAX_SUCCESS;
    }

    // Copies the messages under the lock, so the caller gets a snapshot that later traces cannot
    // change.
    std::vector<std::string> TraceMessages()
    {
        std::lock_guard<std::mutex> hold(lock);
        std::vector<std::string> messages;
        for (const auto& t : traces) messages.push_back(t.message);
        return messages;
    }

    std::atomic<int> refs{0};
    std::mutex lock;
    std::vector<Assertion> assertions;
    std::vector<TraceLine> traces;
};

// A host object that offers no services.
class PlainHostUnknown final : public IACFUnknown {
public:
    ACFRESULT QueryInterface(const acfIID& iid, void** out) override
    {
        if (!out) return ACF_E_POINTER;
        *out = nullptr;
        // Only the base interface resolves. Any other ID fails, host services included, so a
        // library asking this object for services gets nothing.
        if (!(iid == IID_IACFUnknown)) return ACF_E_NOINTERFACE;
        *out = this;
        AddRef();
        return ACF_OK;
    }
    uint32_t AddRef() override { return uint32_t(++refs); }
    uint32_t Release() override { return uint32_t(--refs); }

    std::atomic<int> refs{0};
};

class TestController final : public AAX_IController {
public:
    TestController(double rate, AAX_EStemFormat in, AAX_EStemFormat out) : sampleRate(rate), input(in), output(out) {}

    ACFRESULT QueryInterface(const acfIID& iid, void** out) override
    {
        if (!out) return ACF_E_POINTER;
        if (iid == IID_IACFUnknown || iid == IID_AAX_IController) {
            *out = static_cast<AAX_IController*>(this);
            AddRef();
            return ACF_OK;
        }
        *out = nullptr;
        return ACF_E_NOINTERFACE;
    }
    uint32_t AddRef() override { return uint32_t(++refs); }
    uint32_t Release() override { return uint32_t(--refs); }

    // Each getter writes through the comma expression and then returns AAX_SUCCESS. The caller
    // must pass a valid pointer.
    AAX_Result GetSampleRate(double* rate) override { return *rate = sampleRate, AAX_SUCCESS; }
    AAX_Result GetInputStemFormat(AAX_EStemFormat* format) override { return *format = input, AAX_SUCCESS; }
    AAX_Result GetOutputStemFormat(AAX_EStemFormat* format) override { return *format = output, AAX_SUCCESS; }
    // Relaxed ordering is enough because latency is a single value and no other data is published
    // with it. The render path may set it while a test reads it.
    AAX_Result GetSignalLatency(int32_t* samples) QV_NONBLOCKING override
    {
        *samples = latency.load(std::memory_order_relaxed);
        return AAX_SUCCESS;
    }
    AAX_Result SetSignalLatency(int32_t samples) QV_NONBLOCKING override
    {
        latency.store(samples, std::memory_order_relaxed);
        return AAX_SUCCESS;
    }

    double sampleRate;
    AAX_EStemFormat input, output;
    // Reads zero until the library first calls SetSignalLatency.
    std::atomic<int32_t> latency{0};
    std::atomic<int> refs{0};
};

// What the test program's DescribeEffects does; set by each test that registers.
extern std::function<AAX_Result(AAX_ICollection*)> gDescribeEffects;
