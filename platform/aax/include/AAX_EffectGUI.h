#pragma once

// An instance's editor object, made by the procedure registered under
// AAX_eProcPtrID_Create_EffectGUI. The host initialises it with the instance's effect-parameters
// object, then gives it a view container to open in and takes it away to close, and calls
// TimerWakeup periodically on its UI thread while the editor is open. As with the effect
// parameters, a host converts the create procedure's result to AAX_IACFEffectGUI* and calls only
// through that.

#include "AAX.h"
#include "AAX_IEffectParameters.h"
#include "ACF.h"
#include "AAX_IViewContainer.h"
#include "CACFUnknown.h"

class AAX_IACFEffectGUI : public IACFUnknown {
public:
    // effect is the instance's create-procedure result. It is not referenced: the host keeps the
    // instance alive while its editor object is initialised.
    virtual AAX_Result Initialize(AAX_IACFEffectParameters_V4* effect) = 0;
    virtual AAX_Result Uninitialize() = 0;
    // Opens the editor in container (kept by the host until the next call); null closes it.
    virtual AAX_Result SetViewContainer(AAX_IViewContainer* container) = 0;
    // The editor's size in pixels: the open view's, else the size it will open at.
    virtual AAX_Result GetViewSize(AAX_Size* size) = 0;
    // The host's periodic call on its UI thread: the editor's timers and redraws run in it.
    virtual AAX_Result TimerWakeup() = 0;

protected:
    ~AAX_IACFEffectGUI() = default;
};

inline constexpr acfIID IID_AAX_IACFEffectGUI = {0x6a1c0f3e, 0x52d4, 0x4b87, {0x9e, 0x10, 0x3c, 0x55, 0x0a, 0xd7, 0x21, 0x20}};

// An editor opened in an off-screen container, as the GUI object answers it through
// QueryInterface: what it draws, read back by the host.
class AAX_IACFEffectGUI_Offscreen : public IACFUnknown {
public:
    // Draws the whole editor as it stands once every value handed to it has reached its
    // controls, and copies the pixels into rgba: width by height (GetViewSize), 4 bytes a pixel
    // (red, green, blue, alpha), rows top first and stride bytes apart. AAX_ERROR_NULL_OBJECT
    // without an open off-screen view; AAX_ERROR_INVALID_ARGUMENT when the size does not match.
    virtual AAX_Result DrawOffscreen(uint8_t* rgba, int32_t width, int32_t height, int32_t stride) = 0;

protected:
    ~AAX_IACFEffectGUI_Offscreen() = default;
};

inline constexpr acfIID IID_AAX_IACFEffectGUI_Offscreen = {0x6a1c0f3e, 0x52d4, 0x4b87, {0x9e, 0x10, 0x3c, 0x55, 0x0a, 0xd7, 0x21, 0x21}};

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

// Keeps the instance and the view container and calls the hooks: CreateViewContents once at
// Initialize, CreateViewContainer when a container arrives, DeleteViewContainer when it goes
// (also at Uninitialize).
class AAX_CEffectGUI : public AAX_IEffectGUI {
public:
    AAX_Result Initialize(AAX_IACFEffectParameters_V4* effect) override;
    AAX_Result Uninitialize() override;
    AAX_Result SetViewContainer(AAX_IViewContainer* container) override;
    // 0 by 0 here.
    AAX_Result GetViewSize(AAX_Size* size) override;
    // Nothing here.
    AAX_Result TimerWakeup() override { return AAX_SUCCESS; }

protected:
    virtual void CreateViewContents() {}
    virtual void CreateViewContainer() {}
    virtual void DeleteViewContainer() {}

    AAX_IEffectParameters* GetEffectParameters() const { return static_cast<AAX_IEffectParameters*>(mEffect); }
    AAX_IViewContainer* GetViewContainer() const { return mViewContainer; }

private:
    AAX_IACFEffectParameters_V4* mEffect = nullptr;
    AAX_IViewContainer* mViewContainer = nullptr;
};
