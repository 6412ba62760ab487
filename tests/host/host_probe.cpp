// A plug-in library whose output the host tests can predict to the sample: a mono and a stereo
// component, each with a side-chain input, computing
//     out[c][i] = (gain * in[c][i] + side * sideChain[i]) delayed by "Delay" samples,
// and reporting that delay as its latency after every block.
//
// QV_HOST_PROBE_FAIL in the environment makes it fail on purpose: "describe" fails the
// registration, "create" makes the create procedure return nothing.

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "AAX_CEffectParameters.h"
#include "AAX_CParameter.h"
#include "AAX_Registration.h"

namespace {

// Reads the environment on every call, so only an exact match with `what` fails; an unset variable
// or any other value means no failure.
bool failing(const char* what) {
  const char* fail = std::getenv("QV_HOST_PROBE_FAIL");
  return fail && std::strcmp(fail, what) == 0;
}

// Each line holds kMaxDelay + 1 samples, so even the largest delay reads a sample written that
// many calls earlier rather than the slot being overwritten.
constexpr int kMaxDelay = 1000;

class HostProbe final : public AAX_CEffectParameters {
public:
  // Parameters are read once per block, so a change takes effect from the next block. A missing
  // input channel counts as silence, and so does an absent side chain.
  void Render(const AAX_SRenderContext& context) {
    const double gain = Real("1");
    const int delay = static_cast<int>(Real("2"));
    const double side = Real("3");
    for (int32_t c = 0; c < context.mNumOutputChannels; ++c) {
      Line& line = mLines[static_cast<std::size_t>(c)];
      const float* in = c < context.mNumInputChannels ? context.mInputs[c] : nullptr;
      for (int32_t i = 0; i < context.mNumSamples; ++i) {
        const double x = in ? in[i] : 0.0;
        const double s = context.mSideChain ? context.mSideChain[i] : 0.0;
        line.samples[line.write] = static_cast<float>(gain * x + side * s);
        // Writing before reading makes a delay of 0 return the current sample; with write 3 and
        // delay 5, (3 + 1001 - 5) % 1001 = 999, the slot written five calls earlier.
        context.mOutputs[c][i] = line.samples[(line.write + kMaxDelay + 1 - delay) % (kMaxDelay + 1)];
        line.write = (line.write + 1) % (kMaxDelay + 1);
      }
    }
    // The latency reported is the delay this block used.
    if (Controller()) Controller()->SetSignalLatency(delay);
  }

protected:
  // Clearing the lines makes a re-initialised instance start from silence; OR-ing keeps any
  // nonzero result code nonzero, though the combined value need not equal any one code.
  AAX_Result EffectInit() override {
    mLines = {};
    AAX_Result result = mParameterManager.AddParameter(std::make_unique<AAX_CParameter<double>>(
        "1", "Gain", 1.0, AAX_CLinearTaperDelegate<double>(0.0, 4.0), AAX_CNumberDisplayDelegate<double>(2, "x"),
        true));
    result |= mParameterManager.AddParameter(std::make_unique<AAX_CParameter<int32_t>>(
        "2", "Delay", 0, AAX_CLinearTaperDelegate<int32_t>(0, kMaxDelay),
        AAX_CNumberDisplayDelegate<int32_t>(0, " smp"), true));
    result |= mParameterManager.AddParameter(std::make_unique<AAX_CParameter<double>>(
        "3", "Side Mix", 0.0, AAX_CLinearTaperDelegate<double>(0.0, 1.0), AAX_CNumberDisplayDelegate<double>(2, ""),
        true));
    return result;
  }

private:
  // Converts through each parameter's taper into real units; an unknown identifier gives 0.0, and
  // the caller truncates Delay to an int.
  double Real(const char* id) const {
    const AAX_IParameter* p = mParameterManager.GetParameterByID(id);
    return p ? p->NormalizedToReal(p->GetNormalizedValue()) : 0.0;
  }

  struct Line {
    std::array<float, kMaxDelay + 1> samples{};
    int write = 0;
  };
  std::array<Line, 2> mLines{};
};

// The host passes the instance back through the context, so this cast recovers the object that
// CreateProbe made.
void RenderProbe(const AAX_SRenderContext* context) { static_cast<HostProbe*>(context->mEffect)->Render(*context); }

AAX_IEffectParameters* CreateProbe() { return failing("create") ? nullptr : new HostProbe; }

// Stops at the first missing descriptor or property map, and later steps are still attempted after
// a failing one; nativeID must have at least four characters.
AAX_Result DescribeComponent(AAX_IEffectDescriptor* effect, AAX_EStemFormat format, const char* nativeID) {
  AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
  if (!component) return AAX_ERROR_NULL_OBJECT;
  AAX_IPropertyMap* properties = component->NewPropertyMap();
  if (!properties) return AAX_ERROR_NULL_OBJECT;
  AAX_Result result = component->AddSideChainIn();
  result |= properties->AddProperty(AAX_eProperty_ManufacturerID, AAX_MakeFourCC('T', 'e', 's', 't'));
  result |= properties->AddProperty(AAX_eProperty_PlugInID_Native,
                                    AAX_MakeFourCC(nativeID[0], nativeID[1], nativeID[2], nativeID[3]));
  result |= properties->AddProperty(AAX_eProperty_InputStemFormat, format);
  result |= properties->AddProperty(AAX_eProperty_OutputStemFormat, format);
  result |= properties->AddProperty(AAX_eProperty_SupportsSideChainInput, 1);
  result |= component->AddProcessProc_Native(&RenderProbe, properties);
  result |= effect->AddComponent(component);
  return result;
}

}  // namespace

AAX_Result DescribeEffects(AAX_ICollection* collection) {
  if (failing("describe")) return AAX_ERROR_NULL_OBJECT;
  AAX_IEffectDescriptor* effect = collection->NewDescriptor();
  if (!effect) return AAX_ERROR_NULL_OBJECT;
  AAX_Result result = effect->AddName("Host Probe");
  result |= effect->AddCategory(AAX_ePlugInCategory_Dynamics);
  result |= DescribeComponent(effect, AAX_eStemFormat_Mono, "HPM1");
  result |= DescribeComponent(effect, AAX_eStemFormat_Stereo, "HPS2");
  result |= effect->AddProcPtr(reinterpret_cast<void*>(&CreateProbe), AAX_eProcPtrID_Create_EffectParameters);
  // Package details are added only when every description step succeeded.
  if (result != AAX_SUCCESS) return result;
  collection->AddPackageName("Host Probe");
  collection->SetManufacturerName("Tester");
  collection->SetPackageVersion(0x10203);
  return collection->AddEffect("com.test.aax.HostProbe", effect);
}
