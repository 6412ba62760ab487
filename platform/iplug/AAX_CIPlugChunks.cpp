// The host's chunk requests: the plug-in's one state chunk, identified by its product code and
// written and read by the plug-in's state writer and reader. Every request serialises anew.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "platform/iplug/AAX_CIPlugParameters.h"
#include "platform/iplug/IPlugAAX.h"

namespace iplug {

namespace {

// Slot i's float64 follows the editor state; the float32 scale is its last four bytes.
constexpr int kScalePos = igraphics::IGEditorDelegate::kEditorStateSize - 4;
int ParamPos(int slot) { return igraphics::IGEditorDelegate::kEditorStateSize + 8 * slot; }

}  // namespace

int AAX_CIPlugParameters::StateChunkSize() { return ParamPos(Plug().NParams()); }

AAX_Result AAX_CIPlugParameters::GetNumberOfChunks(int32_t* count)
{
  if (!count) return AAX_ERROR_NULL_OBJECT;
  *count = 1;
  return AAX_SUCCESS;
}

AAX_Result AAX_CIPlugParameters::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id)
{
  if (!id) return AAX_ERROR_NULL_OBJECT;
  if (index != 0) {
    *id = 0;
    return AAX_ERROR_INVALID_CHUNK_INDEX;
  }
  *id = Plug().GetUniqueID();
  return AAX_SUCCESS;
}

AAX_Result AAX_CIPlugParameters::GetChunkSize(AAX_CTypeID id, uint32_t* size)
{
  if (!size) return AAX_ERROR_NULL_OBJECT;
  *size = 0;
  if (id != Plug().GetUniqueID()) return AAX_ERROR_INVALID_CHUNK_ID;
  try {
    IByteChunk chunk;
    Plug().WriteState(chunk);
    *size = static_cast<uint32_t>(chunk.Size());
  } catch (const std::exception&) {
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
  return AAX_SUCCESS;
}

AAX_Result AAX_CIPlugParameters::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk)
{
  if (!chunk) return AAX_ERROR_NULL_OBJECT;
  if (id != Plug().GetUniqueID()) return AAX_ERROR_INVALID_CHUNK_ID;
  try {
    IByteChunk state;
    Plug().WriteState(state);
    return AAX_FillChunk(chunk, id, state.GetData(), static_cast<uint32_t>(state.Size()));
  } catch (const std::exception&) {
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
}

AAX_Result AAX_CIPlugParameters::CheckStateChunk(const IByteChunk& chunk)
{
  // A short chunk would leave a slot at its constrained 0.0 and the rest of the state as it was;
  // a NaN or an infinity would stay in the processing or the editor. Neither is restored.
  if (chunk.Size() < StateChunkSize()) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
  float scale = 0.0f;
  chunk.Get(&scale, kScalePos);
  if (!std::isfinite(scale)) return AAX_ERROR_MALFORMED_CHUNK;
  for (int i = 0; i < Plug().NParams(); ++i) {
    double value = 0.0;
    chunk.Get(&value, ParamPos(i));
    if (!std::isfinite(value)) return AAX_ERROR_MALFORMED_CHUNK;
  }
  return AAX_SUCCESS;
}

AAX_Result AAX_CIPlugParameters::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk)
{
  if (!chunk) return AAX_ERROR_NULL_OBJECT;
  if (id != Plug().GetUniqueID()) return AAX_ERROR_INVALID_CHUNK_ID;
  if (chunk->fSize > 0 && !chunk->fData) return AAX_ERROR_NULL_OBJECT;
  try {
    IPlugAAX& plug = Plug();
    // Bytes after the state are ignored, so they are not copied.
    IByteChunk state;
    state.PutBytes(chunk->fData, static_cast<int>(std::min<uint32_t>(chunk->fSize, static_cast<uint32_t>(StateChunkSize()))));
    if (const AAX_Result r = CheckStateChunk(state)) return r;

    plug.ReadState(state, 0);

    // Tell the host and an open editor of every restored value.
    for (int i = 0; i < plug.NParams(); ++i) {
      if (AAX_IParameter* host = mParameterManager.GetParameterByID(std::to_string(i + 1).c_str()))
        host->SetNormalizedValue(plug.GetParam(i)->GetNormalized());
    }
    if (plug.EditorIsOpen())
      for (int i = 0; i < plug.NParams(); ++i) plug.OnEditorValue(i, plug.GetParam(i)->GetNormalized());
    // A value handed over before the restore and not yet delivered would reach the editor after
    // it, now or once it opens, and show what the slot no longer holds: the restored one replaces it.
    for (int i = 0; i < plug.NParams(); ++i) plug.SendParameterValueFromAPI(i, plug.GetParam(i)->Value(), false);

    mNumPlugInChanges.fetch_add(1, std::memory_order_relaxed);
  } catch (const std::exception&) {
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
  return AAX_SUCCESS;
}

AAX_Result AAX_CIPlugParameters::CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual)
{
  if (!chunk || !isEqual) return AAX_ERROR_NULL_OBJECT;
  if (chunk->fChunkID != Plug().GetUniqueID()) {
    *isEqual = true;
    return AAX_SUCCESS;
  }
  if (chunk->fSize > 0 && !chunk->fData) return AAX_ERROR_NULL_OBJECT;
  *isEqual = false;
  // A chunk without every value cannot match the state.
  if (chunk->fSize < static_cast<uint32_t>(StateChunkSize())) return AAX_SUCCESS;
  try {
    IByteChunk active;
    Plug().WriteState(active);
    IByteChunk other;
    other.PutBytes(chunk->fData, StateChunkSize());
    if (active.Size() < StateChunkSize() || other.Size() < StateChunkSize()) return AAX_SUCCESS;
    // Only the values: the editor's size and scale are not part of what a host compares.
    for (int i = 0; i < Plug().NParams(); ++i) {
      double a = 0.0, b = 0.0;
      active.Get(&a, ParamPos(i));
      other.Get(&b, ParamPos(i));
      const float difference = static_cast<float>(a) - static_cast<float>(b);
      if (!(static_cast<double>(std::fabs(difference)) < 0.00001)) return AAX_SUCCESS;
    }
  } catch (const std::exception&) {
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
  *isEqual = true;
  return AAX_SUCCESS;
}

}  // namespace iplug
