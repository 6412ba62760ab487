#pragma once

// One instance of the effect, made through the create procedure that the description registered,
// initialised for one component at one sample rate, and driven through the component's render
// procedure. Everything goes through AAX_IACFEffectParameters_V4, the pure interface.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "AAX_IACFEffectParameters.h"
#include "AAX_IAutomationDelegate.h"
#include "AAX_IController.h"
#include "AAX_Render.h"
#include "host/library.h"

namespace qv {

// One processing configuration of the effect, as the description declares it.
struct Component {
  int index = 0;  // in the effect descriptor, from 0
  const AAX_IComponentDescriptor* descriptor = nullptr;
  AAX_EStemFormat input = AAX_eStemFormat_None;
  AAX_EStemFormat output = AAX_eStemFormat_None;
  AAX_CProcessProc render = nullptr;
  bool sideChain = false;

  int inputChannels() const { return AAX_StemFormatChannelCount(input); }
  int outputChannels() const { return AAX_StemFormatChannelCount(output); }
};

// The components that have a native render procedure, in the description's order.
std::vector<Component> components(const AAX_IEffectDescriptor& effect);

// "mono (1)", "stereo (65538)", "none (-6553600)" or the plain value.
std::string stemFormatText(int32_t format);

// The host's side of one instance: the configuration it runs in, the latency it reports, and the
// automation through which its editor's changes come back to it as host changes.
class HostController final : public AAX_IController, public AAX_IAutomationDelegate {
public:
  // Called on the editor's thread after the host set a parameter at the editor's request.
  using ChangeListener = std::function<void(const char* id, double normalized)>;

  HostController(double sampleRate, AAX_EStemFormat input, AAX_EStemFormat output)
      : mSampleRate(sampleRate), mInput(input), mOutput(output) {}

  ACFRESULT QueryInterface(const acfIID& iid, void** out) override;
  // Owned by the PluginInstance that outlives every reference the instance holds.
  uint32_t AddRef() override { return ++mRefs; }
  uint32_t Release() override { return --mRefs; }

  AAX_Result GetSampleRate(double* sampleRate) override;
  AAX_Result GetInputStemFormat(AAX_EStemFormat* format) override;
  AAX_Result GetOutputStemFormat(AAX_EStemFormat* format) override;
  AAX_Result GetSignalLatency(int32_t* samples) QV_NONBLOCKING override;
  AAX_Result SetSignalLatency(int32_t samples) QV_NONBLOCKING override;

  // The editor's gestures: a set request sets the parameter on the instance, as the host's own
  // change, and tells the listener.
  AAX_Result TouchParameter(AAX_CParamID id) override;
  AAX_Result PostSetValueRequest(AAX_CParamID id, double normalized) override;
  AAX_Result ReleaseParameter(AAX_CParamID id) override;

  int32_t latency() const { return mLatency.load(std::memory_order_relaxed); }
  void setEffect(AAX_IACFEffectParameters_V4* effect) { mEffect = effect; }
  void setChangeListener(ChangeListener listener) { mListener = std::move(listener); }

private:
  double mSampleRate;
  AAX_EStemFormat mInput, mOutput;
  std::atomic<int32_t> mLatency{0};
  std::atomic<uint32_t> mRefs{0};
  AAX_IACFEffectParameters_V4* mEffect = nullptr;
  ChangeListener mListener;
};

// A host parameter as the host shows it. Real values are in the parameter's own units.
struct HostParameter {
  std::string id;
  std::string name;
  AAX_EParameterValueType valueType = AAX_eParameterValueType_Double;
  double minimum = 0;  // the real value at normalised 0
  double maximum = 0;  // the real value at normalised 1
  double defaultValue = 0;
  double defaultNormalized = 0;
  std::string defaultText;  // the host's display of the default
  bool masterBypass = false;
};

class PluginInstance {
public:
  // Creates the instance and initialises it. Throws HostError when the effect has no create
  // procedure, the procedure makes nothing, or initialisation fails.
  PluginInstance(const PluginLibrary& library, const Component& component, double sampleRate);
  // Uninitialises and releases the instance.
  ~PluginInstance();
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  const Component& component() const { return mComponent; }
  // The instance's effect-parameters interface, for requests the host makes directly.
  AAX_IACFEffectParameters_V4& effect() { return *mEffect; }

  // Every host parameter, in the instance's order. Throws HostError when a query fails.
  std::vector<HostParameter> parameters() const;
  // Through the parameter's taper; throws HostError on a failed call.
  double realToNormalized(const std::string& id, double real) const;
  void setNormalized(const std::string& id, double normalized);

  // One block through the component's render procedure; inputChannels() inputs and
  // outputChannels() outputs of frames samples each; sideChain may be null.
  void render(const float* const* inputs, float* const* outputs, const float* sideChain, int32_t frames);

  // What the instance last reported.
  int32_t latency() const { return mController.latency(); }

  // Told of every change the instance's editor makes, once the host has made it.
  void setEditorChangeListener(HostController::ChangeListener listener) {
    mController.setChangeListener(std::move(listener));
  }

private:
  Component mComponent;
  HostController mController;  // before mEffect: the instance holds a reference to it
  AAX_IACFEffectParameters_V4* mEffect = nullptr;
  bool mInitialized = false;
};

}  // namespace qv
