#pragma once

#include "AAX_EffectGUI.h"

namespace iplug {

// The editor object that the host makes for an instance through the GUI factory. The editor's
// window comes with the GUI toolkit; until then a view container opens nothing.
class AAX_CEffectGUI_IPLUG final : public AAX_CEffectGUI {
public:
  // The GUI factory (an AAX_CEffectGUICreateProc): a new object with no reference yet.
  static AAX_IEffectGUI* Create();
};

}  // namespace iplug
