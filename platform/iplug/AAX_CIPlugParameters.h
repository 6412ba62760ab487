#pragma once

#include <vector>

#include "AAX_CEffectParameters.h"
#include "AAX_CParameter.h"

namespace iplug {

class IPlugAAX;

// The binding's effect-parameters side, what the AAX host holds of an instance: the host
// parameters made from the plug-in's declared slots plus the framework's master bypass, the
// host's changes into the parameter store, and host initialisation. Reference counting is the
// AAX_IEffectParameters forwarding to CACFUnknown; this class adds no destructor entry of its own.
//
// Only IPlugAAX derives from it (the constructor is private), so every object of it is the
// third base of an IPlugAAX and reaches the framework through Plug().
class AAX_CIPlugParameters : public AAX_CEffectParameters {
public:
  // Identifier and name of the framework's own host parameter that bypasses the whole effect.
  static constexpr AAX_CParamID kMasterBypassID = "Master Bypass";
  // Every host parameter of a declared slot has this many steps.
  static constexpr int32_t kNumSteps = 128;

protected:
  // Host initialisation: makes the host parameters (one per declared slot, identified by slot + 1
  // in decimal, then "Master Bypass"), names the master bypass, stores the host's sample rate and
  // resets the processing. The host's current latency is reported again, as a new controller
  // starts from 0.
  AAX_Result EffectInit() override;
  // A host change to the stored normalised value of host parameter id: into the framework's
  // parameter store (converted, constrained, then the change notification), or the master bypass.
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double normalized) override;

private:
  friend class IPlugAAX;
  AAX_CIPlugParameters() = default;

  IPlugAAX& Plug();
  AAX_Result AddHostParameters();
  // The slot behind host parameter id; -1 for the master bypass and unknown identifiers.
  int SlotOf(AAX_CParamID id) const;

  std::vector<int> mHostParamSlots;  // by host parameter index; -1 for the master bypass
};

}  // namespace iplug
