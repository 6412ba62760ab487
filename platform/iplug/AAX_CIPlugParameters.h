#pragma once

#include <string>
#include <vector>

#include "AAX_CEffectParameters.h"
#include "AAX_CParameter.h"
#include "platform/iplug/IByteChunk.h"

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

  // The host's chunk requests (AAX_CIPlugChunks.cpp): one chunk, identified by the plug-in's
  // unique ID, written and read by its WriteState and ReadState. A restore (SetChunk) takes only
  // a whole state of finite values: a chunk shorter than the editor state and every slot's
  // float64 gives AAX_ERROR_INCORRECT_CHUNK_SIZE, a NaN or infinity as the editor scale or a
  // value AAX_ERROR_MALFORMED_CHUNK, and either changes nothing. Comparing looks at the values
  // only; a chunk too short to hold them all is unequal.
  AAX_Result GetNumberOfChunks(int32_t* count) override;
  AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) override;
  AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) override;
  AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) override;
  AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;
  AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual) override;

protected:
  // The identifier of slot's host parameter ("1" for slot 0), or empty when it has none (before
  // host initialisation, and for undeclared slots).
  std::string HostParameterID(int slot) const;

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

  // Bytes of a whole state chunk: the editor state, then a float64 per slot.
  int StateChunkSize();
  // AAX_SUCCESS when chunk holds a whole state of finite values.
  AAX_Result CheckStateChunk(const IByteChunk& chunk);

  std::vector<int> mHostParamSlots;  // by host parameter index; -1 for the master bypass
};

}  // namespace iplug
