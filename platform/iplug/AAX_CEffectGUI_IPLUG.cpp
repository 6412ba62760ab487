#include "platform/iplug/AAX_CEffectGUI_IPLUG.h"

namespace iplug {

AAX_IEffectGUI* AAX_CEffectGUI_IPLUG::Create() { return new AAX_CEffectGUI_IPLUG; }

}  // namespace iplug
