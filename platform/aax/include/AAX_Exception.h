#pragma once

// Exceptions of the AAX SDK library. They form their own family, apart from std::exception, so a
// catcher can tell the library's failures from the runtime's.

#include <string>

#include "AAX_Errors.h"

namespace AAX::Exception {

class Any {
public:
    explicit Any(std::string what) : mWhat(std::move(what)) {}
    virtual ~Any() = default;
    const char* What() const noexcept { return mWhat.c_str(); }

private:
    std::string mWhat;
};

// A call that failed with an AAX result. Its text names the result, for example
// "AAX_ERROR_NULL_OBJECT (-20004)", followed by ": context" when a context is given.
class ResultError : public Any {
public:
    explicit ResultError(AAX_Result result, const std::string& context = {})
        : Any(Describe(result, context)), mResult(result)
    {
    }
    AAX_Result Result() const noexcept { return mResult; }

    static std::string Describe(AAX_Result result, const std::string& context = {})
    {
        const char* name = AAX_ResultName(result);
        std::string text = name ? std::string(name) + " (" + std::to_string(result) + ")"
                                : "AAX result " + std::to_string(result);
        if (!context.empty()) text += ": " + context;
        return text;
    }

private:
    AAX_Result mResult;
};

}  // namespace AAX::Exception
