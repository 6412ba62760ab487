#pragma once

// What a host hands an instance's editor object to open in: a native parent window, or, in this
// host, no window at all (the editor then draws into memory and the host reads the pixels back
// through AAX_IACFEffectGUI_Offscreen). The host owns the container and keeps it alive until it
// sets another one or none.

#include "AAX.h"

enum AAX_EViewContainer_Type : int32_t {
    AAX_eViewContainer_Type_NULL = 0,
    AAX_eViewContainer_Type_HWND = 2,          // GetPtr: the parent HWND (Windows)
    AAX_eViewContainer_Type_XWindow = 100,     // GetPtr: the parent X11 Window, cast (Linux)
    AAX_eViewContainer_Type_Offscreen = 101,   // GetPtr: null; the editor draws into memory
};

// Modifier keys as the host reports them and the editor passes them on.
enum AAX_EModifiers : uint32_t {
    AAX_eModifiers_None = 0,
    AAX_eModifiers_Shift = 1,
    AAX_eModifiers_Control = 2,
    AAX_eModifiers_Alt = 4,
};

class AAX_IViewContainer {
public:
    virtual int32_t GetType() = 0;
    virtual void* GetPtr() = 0;
    // The editor asks for a new size of its view, in pixels: the host's window follows.
    virtual AAX_Result SetViewSize(const AAX_Size& size) = 0;
    // A press on an editor control of host parameter id, with the modifier keys, is offered to
    // the host first: AAX_SUCCESS when the host handled it (and the editor does nothing more).
    virtual AAX_Result HandleParameterMouseDown(AAX_CParamID id, uint32_t modifiers) = 0;

protected:
    ~AAX_IViewContainer() = default;
};
