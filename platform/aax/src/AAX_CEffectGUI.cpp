#include "AAX_EffectGUI.h"

ACFRESULT AAX_IEffectGUI::InternalQueryInterface(const acfIID& iid, void** outInterface)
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

AAX_Result AAX_CEffectGUI::Initialize(AAX_IEffectParameters* effect)
{
    if (!effect) return AAX_ERROR_NULL_OBJECT;
    mEffect = effect;
    CreateViewContents();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize()
{
    SetViewContainer(nullptr);
    mEffect = nullptr;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(void* nativeParent)
{
    if (mViewContainer) {
        DeleteViewContainer();
        mViewContainer = nullptr;
    }
    if (nativeParent) {
        mViewContainer = nativeParent;
        CreateViewContainer();
    }
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::GetViewSize(AAX_Size* size)
{
    if (!size) return AAX_ERROR_NULL_OBJECT;
    *size = {0.0f, 0.0f};
    return AAX_SUCCESS;
}
