/*
 * Makes the host's view of a loaded plug-in: the effect's components that can render, and one
 * running instance of the effect. HostController is what the instance is initialised against; it
 * reports the sample rate, stem formats and latency, and passes the editor's value requests
 * straight to the effect, telling a listener of each one that succeeds. PluginInstance creates the
 * effect through the library's registered procedure, lists, converts and sets its parameters, and
 * sends each block to the component's first render procedure. Every failing AAX result becomes a
 * HostError that carries the result's text.
 */
#include "host/instance.h"

// The create procedure's result type. The host converts it to the pure interface at once and never
// calls through it: its inline code belongs to the library's side.
#include "AAX_IEffectParameters.h"

#include <exception>

#include "host/cli.h"

namespace qv {

// Skips any component without a first render procedure; index keeps the component's position in
// the descriptor, not its position in the returned list.
std::vector<Component> components(const AAX_IEffectDescriptor& effect) {
  std::vector<Component> found;
  for (int32_t i = 0; i < effect.NumComponents(); ++i) {
    const AAX_IComponentDescriptor* descriptor = effect.Component(i);
    if (!descriptor || descriptor->NumProcessProcs() < 1 || !descriptor->ProcessProc(0)) continue;
    Component c;
    c.index = i;
    c.descriptor = descriptor;
    c.render = descriptor->ProcessProc(0);
    c.sideChain = descriptor->NumSideChainInputs() > 0;
    if (const AAX_IPropertyMap* properties = descriptor->ProcessProcProperties(0)) {
      AAX_CPropertyValue value = 0;
      // A stem format the property map does not give keeps the Component's default.
      if (properties->GetProperty(AAX_eProperty_InputStemFormat, &value)) c.input = AAX_EStemFormat(value);
      if (properties->GetProperty(AAX_eProperty_OutputStemFormat, &value)) c.output = AAX_EStemFormat(value);
    }
    found.push_back(c);
  }
  return found;
}

// Names the three common formats; any other shows its number and the channel count
// AAX_StemFormatChannelCount gives for it.
std::string stemFormatText(int32_t format) {
  switch (format) {
  case AAX_eStemFormat_Mono: return "mono (1)";
  case AAX_eStemFormat_Stereo: return "stereo (65538)";
  case AAX_eStemFormat_None: return "none (-6553600)";
  default:
    return std::to_string(format) + " (" + std::to_string(AAX_StemFormatChannelCount(format)) + " channels)";
  }
}

// Clears out first, so a failed query leaves null; a successful one adds a reference that the
// caller owns.
ACFRESULT HostController::QueryInterface(const acfIID& iid, void** out) {
  if (!out) return ACF_E_POINTER;
  *out = nullptr;
  if (iid == IID_IACFUnknown || iid == IID_AAX_IController) *out = static_cast<AAX_IController*>(this);
  else if (iid == IID_AAX_IAutomationDelegate) *out = static_cast<AAX_IAutomationDelegate*>(this);
  if (!*out) return ACF_E_NOINTERFACE;
  AddRef();
  return ACF_OK;
}

// Touch and release are accepted and ignored, since only value requests matter to this host.
AAX_Result HostController::TouchParameter(AAX_CParamID) { return AAX_SUCCESS; }

// Sets the value on the effect directly, and the listener hears only of values that were set;
// before setEffect, every request fails.
AAX_Result HostController::PostSetValueRequest(AAX_CParamID id, double normalized) {
  if (!mEffect) return AAX_ERROR_NULL_OBJECT;
  const AAX_Result set = mEffect->SetParameterNormalizedValue(id, normalized);
  if (set == AAX_SUCCESS && mListener) mListener(id, normalized);
  return set;
}

AAX_Result HostController::ReleaseParameter(AAX_CParamID) { return AAX_SUCCESS; }

AAX_Result HostController::GetSampleRate(double* sampleRate) {
  if (!sampleRate) return AAX_ERROR_NULL_OBJECT;
  *sampleRate = mSampleRate;
  return AAX_SUCCESS;
}

AAX_Result HostController::GetInputStemFormat(AAX_EStemFormat* format) {
  if (!format) return AAX_ERROR_NULL_OBJECT;
  *format = mInput;
  return AAX_SUCCESS;
}

AAX_Result HostController::GetOutputStemFormat(AAX_EStemFormat* format) {
  if (!format) return AAX_ERROR_NULL_OBJECT;
  *format = mOutput;
  return AAX_SUCCESS;
}

// The latency is atomic, so it can be set and read from different threads without a lock.
AAX_Result HostController::GetSignalLatency(int32_t* samples) QV_NONBLOCKING {
  if (!samples) return AAX_ERROR_NULL_OBJECT;
  *samples = mLatency.load(std::memory_order_relaxed);
  return AAX_SUCCESS;
}

AAX_Result HostController::SetSignalLatency(int32_t samples) QV_NONBLOCKING {
  mLatency.store(samples, std::memory_order_relaxed);
  return AAX_SUCCESS;
}

// The create procedure's exceptions are turned into HostError; the effect is handed to the
// controller before Initialize, so requests made during initialisation reach it.
PluginInstance::PluginInstance(const PluginLibrary& library, const Component& component, double sampleRate)
    : mComponent(component), mController(sampleRate, component.input, component.output) {
  auto create = reinterpret_cast<AAX_CEffectParametersCreateProc>(
      library.effect().FindProcPtr(AAX_eProcPtrID_Create_EffectParameters));
  if (!create) throw HostError("the plug-in registered no procedure that creates an instance");
  AAX_IACFEffectParameters_V4* effect = nullptr;
  try {
    effect = create();
  } catch (const std::exception& e) {
    throw HostError(std::string("the plug-in could not create an instance: ") + e.what());
  }
  if (!effect) throw HostError("the plug-in could not create an instance");
  effect->AddRef();
  mEffect = effect;
  mController.setEffect(effect);
  const AAX_Result initialized = mEffect->Initialize(static_cast<AAX_IController*>(&mController));
  if (initialized != AAX_SUCCESS) {
    // A constructor that throws runs no destructor, so the reference taken above is released here.
    mEffect->Release();
    mEffect = nullptr;
    throw HostError("the plug-in's instance failed to initialise with result " + resultText(initialized));
  }
  mInitialized = true;
}

// Uninitialize is called only when Initialize succeeded, and always before the last Release.
PluginInstance::~PluginInstance() {
  if (!mEffect) return;
  if (mInitialized) mEffect->Uninitialize();
  mEffect->Release();
}

namespace {

void check(AAX_Result result, const std::string& what) {
  if (result != AAX_SUCCESS) throw HostError(what + " failed with result " + resultText(result));
}

}  // namespace

// Any failing query throws, so the caller gets either every parameter or none; the range is the
// real value at normalized 0 and at normalized 1.
std::vector<HostParameter> PluginInstance::parameters() const {
  int32_t count = 0;
  check(mEffect->GetNumberOfParameters(&count), "asking the plug-in for its parameters");
  AAX_CString bypassID;
  const bool hasBypass = mEffect->GetMasterBypassParameter(&bypassID) == AAX_SUCCESS;

  std::vector<HostParameter> list;
  for (int32_t i = 0; i < count; ++i) {
    AAX_CString id, name, shown;
    check(mEffect->GetParameterIDFromIndex(i, &id), "asking for parameter " + std::to_string(i));
    HostParameter p;
    p.id = id.Text();
    const std::string what = "asking for parameter \"" + p.id + "\"";
    check(mEffect->GetParameterName(id.Get(), &name), what);
    p.name = name.Text();
    check(mEffect->GetParameterValueType(id.Get(), &p.valueType), what);
    check(mEffect->GetParameterNormalizedToReal(id.Get(), 0.0, &p.minimum), what);
    check(mEffect->GetParameterNormalizedToReal(id.Get(), 1.0, &p.maximum), what);
    check(mEffect->GetParameterDefaultNormalizedValue(id.Get(), &p.defaultNormalized), what);
    check(mEffect->GetParameterNormalizedToReal(id.Get(), p.defaultNormalized, &p.defaultValue), what);
    check(mEffect->GetParameterStringFromValue(id.Get(), p.defaultNormalized, &shown, 0), what);
    p.defaultText = shown.Text();
    // When the plug-in reports no master bypass, no parameter is marked.
    p.masterBypass = hasBypass && p.id == bypassID.Text();
    list.push_back(std::move(p));
  }
  return list;
}

double PluginInstance::realToNormalized(const std::string& id, double real) const {
  double normalized = 0;
  check(mEffect->GetParameterRealToNormalized(id.c_str(), real, &normalized),
        "converting the value of parameter \"" + id + "\"");
  return normalized;
}

void PluginInstance::setNormalized(const std::string& id, double normalized) {
  check(mEffect->SetParameterNormalizedValue(id.c_str(), normalized), "setting parameter \"" + id + "\"");
}

// The render context is built fresh for every call from this instance's effect and its component's
// channel counts.
void PluginInstance::render(const float* const* inputs, float* const* outputs, const float* sideChain,
                            int32_t frames) {
  const AAX_SRenderContext context{mEffect,  inputs,    mComponent.inputChannels(), outputs,
                                   mComponent.outputChannels(), sideChain, frames};
  mComponent.render(&context);
}

}  // namespace qv
