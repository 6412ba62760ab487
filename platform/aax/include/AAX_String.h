#pragma once

// Texts handed from plug-in to host. The caller owns the string object and the plug-in fills it
// through Set, so the storage is always allocated by the module that frees it.

#include <cstdint>
#include <string>

class AAX_IString {
public:
    virtual uint32_t Length() const = 0;
    virtual const char* Get() const = 0;
    virtual void Set(const char* text) = 0;  // null sets the empty text

protected:
    ~AAX_IString() = default;
};

class AAX_CString final : public AAX_IString {
public:
    AAX_CString() = default;
    explicit AAX_CString(const char* text) { Set(text); }

    uint32_t Length() const override { return uint32_t(mText.size()); }
    const char* Get() const override { return mText.c_str(); }
    void Set(const char* text) override { mText = text ? text : ""; }

    const std::string& Text() const { return mText; }

private:
    std::string mText;
};
