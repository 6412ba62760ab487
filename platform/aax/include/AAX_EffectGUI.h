#pragma once

// An instance's editor object, made by the procedure registered under
// AAX_eProcPtrID_Create_EffectGUI. The host initialises it with the instance's effect-parameters
// object, then gives it a native parent window to open in and takes it away to close. As with
// the effect parameters, a host converts the create procedure's result to AAX_IACFEffectGUI* and
// calls only through that.

#include "AAX.h"
#include "AAX_IEffectParameters.h"
#include "ACF.h"
#include "CACFUnknown.h"

struct AAX_Size {
    float width;
    float height;
};

class AAX_IACFEffectGUI : public IACFUnknown {
public:
    // effect is the instance's create-procedure result. It is not referenced: the host keeps the
    // instance alive while its editor object is initialised.
    virtual AAX_Result Initialize(AAX_IACFEffectParameters_V4* effect) = 0;
    virtual AAX_Result Uninitialize() = 0;
    // nativeParent is an HWND on Windows and an X11 Window (cast) on Linux; null closes the view.
    virtual AAX_Result SetViewContainer(void* nativeParent) = 0;
    virtual AAX_Result GetViewSize(AAX_Size* size) = 0;

protected:
    ~AAX_IACFEffectGUI() = default;
};

inline constexpr acfIID IID_AAX_IACFEffectGUI = {0x6a1c0f3e, 0x52d4, 0x4b87, {0x9e, 0x10, 0x3c, 0x55, 0x0a, 0xd7, 0x21, 0x20}};

class AAX_IEffectGUI : public AAX_IACFEffectGUI, public CACFUnknown {
public:
    ACF_FORWARD_IACFUNKNOWN_TO_CACFUNKNOWN()

protected:
    ACFRESULT InternalQueryInterface(const acfIID& iid, void** outInterface) override
    {
        if (!outInterface) return ACF_E_POINTER;
        void* found = nullptr;
        if (iid == IID_IACFUnknown) found = static_cast<IACFUnknown*>(this);
        else if (iid == IID_AAX_IACFEffectGUI) found = static_cast<AAX_IACFEffectGUI*>(this);
        if (!found) return CACFUnknown::InternalQueryInterface(iid, outInterface);
        *outInterface = found;
        InternalAddRef();
        return ACF_OK;
    }
};

// Keeps the instance and the parent window and calls the hooks: CreateViewContents once at
// Initialize, CreateViewContainer when a parent arrives, DeleteViewContainer when it goes (also
// at Uninitialize).
class AAX_CEffectGUI : public AAX_IEffectGUI {
public:
    AAX_Result Initialize(AAX_IACFEffectParameters_V4* effect) override;
    AAX_Result Uninitialize() override;
    AAX_Result SetViewContainer(void* nativeParent) override;
    // 0 by 0 here.
    AAX_Result GetViewSize(AAX_Size* size) override;

protected:
    virtual void CreateViewContents() {}
    virtual void CreateViewContainer() {}
    virtual void DeleteViewContainer() {}

    AAX_IEffectParameters* GetEffectParameters() const { return static_cast<AAX_IEffectParameters*>(mEffect); }
    void* GetViewContainerPtr() const { return mViewContainer; }

private:
    AAX_IACFEffectParameters_V4* mEffect = nullptr;
    void* mViewContainer = nullptr;
};
