/*
 * Builds the host's parameter list from the framework's slots and routes host changes back to
 * those slots. Host initialisation first makes one host parameter per declared slot, identified by
 * slot + 1, then the master bypass. It records the slot behind each host parameter index, and
 * SlotOf and UpdateParameterNormalizedValue read that table to translate host identifiers. Double
 * slots get a taper built from the slot's own normalisation; the other declared slots get an
 * integer linear taper over their range. Only after the parameters exist is the host's sample rate
 * read and the processing initialised.
 */
#include "platform/iplug/AAX_CIPlugParameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "platform/iplug/IPlugAAX.h"

namespace iplug {

namespace {

// The host's taper of a double slot is the slot's own normalisation, so host and framework agree
// on every value. The slot outlives the host parameter: the parameter manager belongs to the
// binding, which is destroyed before the framework's parameters.
class IParamTaperDelegate final : public AAX_ITaperDelegate<double> {
public:
  explicit IParamTaperDelegate(const IParam& param) : mParam(param) {}

  // A copy refers to the same slot, so every clone converts exactly as the original does.
  AAX_ITaperDelegate<double>* Clone() const override { return new IParamTaperDelegate(mParam); }
  double NormalizedToReal(double normalized) const override
  {
    // A NaN becomes 0 and an out-of-range value is clamped before conversion: 1.2 converts as 1.0,
    // the slot's maximum.
    return mParam.FromNormalized(std::isnan(normalized) ? 0.0 : std::clamp(normalized, 0.0, 1.0));
  }
  double RealToNormalized(double real) const override { return mParam.ToNormalized(real); }
  double ConstrainRealValue(double real) const override { return mParam.Constrain(real); }

private:
  const IParam& mParam;
};

std::unique_ptr<AAX_IParameter> MakeHostParameter(const std::string& id, const IParam& param)
{
  if (param.Type() == IParam::kTypeDouble)
    return std::make_unique<AAX_CParameter<double>>(id.c_str(), param.GetName(), param.GetDefault(),
                                                    IParamTaperDelegate(param),
                                                    AAX_CNumberDisplayDelegate<double>(2, param.GetLabel()), true);
  // A non-double slot's range is truncated to int32 and its default rounded: min 0.9, max 4.7 and
  // default 2.6 give a range of 0 to 4 with a default of 3.
  const auto lo = static_cast<int32_t>(param.GetMin());
  const auto hi = static_cast<int32_t>(param.GetMax());
  return std::make_unique<AAX_CParameter<int32_t>>(id.c_str(), param.GetName(),
                                                   static_cast<int32_t>(std::lround(param.GetDefault())),
                                                   AAX_CLinearTaperDelegate<int32_t>(lo, hi),
                                                   AAX_CNumberDisplayDelegate<int32_t>(0, param.GetLabel()), true);
}

}  // namespace

IPlugAAX& AAX_CIPlugParameters::Plug() { return static_cast<IPlugAAX&>(*this); }

std::string AAX_CIPlugParameters::HostParameterID(int slot) const
{
  std::string id = std::to_string(slot + 1);
  // An identifier is returned only when the manager holds it, so this is empty before
  // initialisation, for undeclared slots and for negative slots.
  return slot >= 0 && mParameterManager.GetParameterByID(id.c_str()) ? id : std::string();
}

AAX_Result AAX_CIPlugParameters::AddHostParameters()
{
  // Both are cleared together so that a repeated initialisation rebuilds the list; each entry is
  // pushed only after its AddParameter succeeds, in the order the parameters are added, which
  // SlotOf relies on when it reads the table by the manager's index.
  mParameterManager.RemoveAllParameters();
  mHostParamSlots.clear();
  IPlugAAX& plug = Plug();
  for (int slot = 0; slot < plug.NParams(); ++slot) {
    const IParam& param = *plug.GetParam(slot);
    // A skipped slot leaves a gap in the identifiers: with slots 0 and 2 declared, the host sees
    // "1" and "3".
    if (param.Type() == IParam::kTypeNone) continue;
    std::unique_ptr<AAX_IParameter> host = MakeHostParameter(std::to_string(slot + 1), param);
    host->SetNumberOfSteps(kNumSteps);
    if (const AAX_Result r = mParameterManager.AddParameter(std::move(host))) return r;
    mHostParamSlots.push_back(slot);
  }

  // A discrete 0..1 parameter with default 0; its slot entry is -1, so SlotOf never maps it to a
  // framework slot.
  auto bypass = std::make_unique<AAX_CParameter<int32_t>>(kMasterBypassID, kMasterBypassID, 0,
                                                          AAX_CLinearTaperDelegate<int32_t>(0, 1),
                                                          AAX_CNumberDisplayDelegate<int32_t>(0, ""), true);
  bypass->SetType(AAX_eParameterType_Discrete);
  bypass->SetNumberOfSteps(2);
  if (const AAX_Result r = mParameterManager.AddParameter(std::move(bypass))) return r;
  mHostParamSlots.push_back(-1);
  SetMasterBypassParameter(kMasterBypassID);
  // The framework bypass starts off, matching the host parameter's default of 0.
  plug.SetMasterBypass(false);
  return AAX_SUCCESS;
}

AAX_Result AAX_CIPlugParameters::EffectInit()
{
  // Nothing may leave towards the host as an exception; an allocation is all that can fail here.
  try {
    if (const AAX_Result r = AddHostParameters()) return r;
  } catch (const std::exception&) {
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }

  AAX_IController* controller = Controller();
  double sampleRate = 0.0;
  if (const AAX_Result r = controller->GetSampleRate(&sampleRate)) return r;
  // The processing divides by the rate.
  if (!std::isfinite(sampleRate) || sampleRate <= 0.0) return AAX_ERROR_INVALID_ARGUMENT;
  Plug().HostInitialize(sampleRate);
  controller->SetSignalLatency(Plug().GetLatency());
  return AAX_SUCCESS;
}

int AAX_CIPlugParameters::SlotOf(AAX_CParamID id) const
{
  // An unknown identifier gives a negative index, and so -1.
  const int32_t index = mParameterManager.GetParameterIndex(id);
  return index >= 0 && static_cast<std::size_t>(index) < mHostParamSlots.size()
             ? mHostParamSlots[static_cast<std::size_t>(index)]
             : -1;
}

AAX_Result AAX_CIPlugParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double normalized)
{
  const int slot = SlotOf(id);
  if (slot >= 0) {
    Plug().SetParameterValueFromHost(slot, normalized);
    return AAX_SUCCESS;
  }
  // The bypass has no slot and is recognised by its identifier: 0.5 or more turns bypass on, so
  // 0.5 and 1.0 bypass while 0.0 does not.
  if (id && std::strcmp(id, kMasterBypassID) == 0) {
    Plug().SetMasterBypass(normalized >= 0.5);
    return AAX_SUCCESS;
  }
  return AAX_ERROR_INVALID_PARAMETER_ID;
}

}  // namespace iplug
