/*
 * Editor base: Initialize stores the effect pointer and builds the view contents, SetViewContainer
 * replaces any current container, and Uninitialize detaches the container before it drops the
 * effect.
 */
#include "AAX_EffectGUI.h"

AAX_Result AAX_CEffectGUI::Initialize(AAX_IACFEffectParameters_V4* effect)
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

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container)
{
    // An existing container is always torn down first, so passing null only detaches, and
    // GetViewSize below always reports 0 by 0.
    if (mViewContainer) {
        DeleteViewContainer();
        mViewContainer = nullptr;
    }
    if (container) {
        mViewContainer = container;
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
