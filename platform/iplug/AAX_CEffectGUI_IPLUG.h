#pragma once

#include "AAX_EffectGUI.h"

namespace iplug {

class IPlugAAX;

// The editor object that the host makes for an instance through the GUI factory. A view
// container opens the framework's editor in it (a native parent window, or off-screen), taking
// it away closes the editor; the host's timer wake-ups run the framework's timers and the
// editor's redraw clock. An off-screen editor's pixels are read back through
// AAX_IACFEffectGUI_Offscreen.
class AAX_CEffectGUI_IPLUG final : public AAX_CEffectGUI, public AAX_IACFEffectGUI_Offscreen {
public:
  // The GUI factory (an AAX_CEffectGUICreateProc): a new object with no reference yet.
  static AAX_IEffectGUI* Create();

  ACF_FORWARD_IACFUNKNOWN_TO_CACFUNKNOWN()

  // The open editor's window size, else the remembered size at the remembered scale, else the
  // plug-in's editor size at scale 1.
  AAX_Result GetViewSize(AAX_Size* size) override;
  AAX_Result TimerWakeup() override;
  AAX_Result DrawOffscreen(uint8_t* rgba, int32_t width, int32_t height, int32_t stride) override;

protected:
  ACFRESULT InternalQueryInterface(const acfIID& iid, void** outInterface) override;
  void CreateViewContainer() override;
  void DeleteViewContainer() override;

private:
  IPlugAAX* Plug() const;
};

}  // namespace iplug
