// A small plug-in library built the way the real one is: the library's objects, the exports, and
// one effect. Its one component scales its mono input by the "Gain" parameter and reports the
// block length as its latency, so a host can see each call arrive.

#include <memory>

#include "AAX_CEffectParameters.h"
#include "AAX_CParameter.h"
#include "AAX_Registration.h"

namespace {

class ProbeEffect final : public AAX_CEffectParameters {
public:
    void Render(const AAX_SRenderContext& context)
    {
        const AAX_IParameter* gain = mParameterManager.GetParameterByID("1");
        const double g = gain ? gain->NormalizedToReal(gain->GetNormalizedValue()) : 0.0;
        for (int32_t i = 0; i < context.mNumSamples; ++i)
            context.mOutputs[0][i] = context.mInputs[0] ? float(context.mInputs[0][i] * g) : 0.0f;
        if (Controller()) Controller()->SetSignalLatency(context.mNumSamples);
    }

protected:
    AAX_Result EffectInit() override
    {
        return mParameterManager.AddParameter(std::make_unique<AAX_CParameter<double>>(
            "1", "Gain", 1.0, AAX_CLinearTaperDelegate<double>(0.0, 2.0), AAX_CNumberDisplayDelegate<double>(2, "x"),
            true));
    }
};

void RenderProbe(const AAX_SRenderContext* context)
{
    static_cast<ProbeEffect*>(context->mEffect)->Render(*context);
}

AAX_IEffectParameters* CreateProbe() { return new ProbeEffect; }

}  // namespace

AAX_Result DescribeEffects(AAX_ICollection* collection)
{
    AAX_IEffectDescriptor* descriptor = collection->NewDescriptor();
    if (!descriptor) return AAX_ERROR_NULL_OBJECT;
    AAX_Result result = descriptor->AddName("Probe");
    AAX_IComponentDescriptor* component = descriptor->NewComponentDescriptor();
    if (!component) return AAX_ERROR_NULL_OBJECT;
    AAX_IPropertyMap* properties = component->NewPropertyMap();
    if (!properties) return AAX_ERROR_NULL_OBJECT;
    result |= properties->AddProperty(AAX_eProperty_InputStemFormat, AAX_eStemFormat_Mono);
    result |= properties->AddProperty(AAX_eProperty_OutputStemFormat, AAX_eStemFormat_Mono);
    result |= component->AddProcessProc_Native(&RenderProbe, properties);
    result |= descriptor->AddComponent(component);
    result |= descriptor->AddProcPtr(reinterpret_cast<void*>(&CreateProbe), AAX_eProcPtrID_Create_EffectParameters);
    if (result == AAX_SUCCESS) result = collection->AddEffect("com.test.aax.Probe", descriptor);
    return result;
}
