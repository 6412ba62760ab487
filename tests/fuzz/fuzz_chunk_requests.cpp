// The host's chunk requests with bytes of any kind, through the effect-parameters interface as a
// host makes them.
//
// Input: one byte of flags, then the chunk. Flag 1 opens an editor first, flag 2 asks under another
// chunk identifier, flag 4 renders a block with the restored settings (8: with the side-chain). A
// restore takes only a whole chunk of finite values and leaves everything else as it was; what it
// takes, it keeps within each parameter's range, writes back as the same chunk and compares equal
// to; and the audio stays finite.
//
// Making an instance costs far more than the requests (its buffers are large), so one instance
// serves every input, brought back to a new instance's state by a restore first; everything the
// requests look at is then as in a new instance. A render needs an instance of its own, whose
// filters have heard nothing before.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "AAX_IACFEffectParameters.h"
#include "tests/platform/aax/aax_test_host.h"
#include "plugin/Quovan.h"
#include "tests/support/fake_editor_view.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr AAX_CTypeID kChunkID = AAX_MakeFourCC('Q', 'V', 'N', '1');
constexpr AAX_CTypeID kOtherID = AAX_MakeFourCC('Q', 'V', 'N', '2');
constexpr std::size_t kChunkSize = 140;
constexpr std::size_t kEditorBytes = 12;

void check(bool ok, const char* what)
{
  if (ok) return;
  std::fprintf(stderr, "chunk requests: %s\n", what);
  std::abort();
}

template <typename T>
T At(const Bytes& b, std::size_t pos)
{
  T v;
  std::memcpy(&v, b.data() + pos, sizeof v);
  return v;
}

// One instance as a host holds it: referenced, initialised, asked through the pure interface.
struct Instance {
  Instance() : plug(new Quovan(iplug::InstanceInfo{})), effect(plug)
  {
    effect->AddRef();
    check(effect->Initialize(&controller) == AAX_SUCCESS, "initialising failed");
  }
  ~Instance()
  {
    effect->Uninitialize();
    effect->Release();
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  Bytes Get()
  {
    uint32_t size = 0;
    check(effect->GetChunkSize(kChunkID, &size) == AAX_SUCCESS, "no chunk size");
    check(size == kChunkSize, "the chunk's size changed");
    Bytes data(size);
    AAX_SPlugInChunk chunk{0, 0, size, data.data()};
    check(effect->GetChunk(kChunkID, &chunk) == AAX_SUCCESS, "no chunk");
    check(chunk.fSize == size && chunk.fChunkID == kChunkID, "the chunk is not the size it was said to be");
    return data;
  }
  // The host's copy, which the instance must not keep.
  AAX_Result Set(const Bytes& bytes, AAX_CTypeID id)
  {
    Bytes copy = bytes;
    const AAX_SPlugInChunk chunk{id, static_cast<uint32_t>(copy.size()), static_cast<uint32_t>(copy.size()),
                                 copy.empty() ? nullptr : copy.data()};
    return effect->SetChunk(id, &chunk);
  }
  bool Equal(const Bytes& bytes, AAX_CTypeID id)
  {
    Bytes copy = bytes;
    const AAX_SPlugInChunk chunk{id, static_cast<uint32_t>(copy.size()), static_cast<uint32_t>(copy.size()),
                                 copy.empty() ? nullptr : copy.data()};
    bool equal = false;
    check(effect->CompareActiveChunk(&chunk, &equal) == AAX_SUCCESS, "comparing failed");
    return equal;
  }
  int32_t Changes()
  {
    int32_t n = -1;
    check(effect->GetNumberOfChanges(&n) == AAX_SUCCESS, "no change count");
    return n;
  }

  TestController controller{48000.0, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo};
  qvtest::FakeView view;
  Quovan* plug;
  AAX_IACFEffectParameters_V4* effect;
};

bool AllFinite(const Bytes& chunk)
{
  if (!std::isfinite(At<float>(chunk, kEditorBytes - 4))) return false;
  for (std::size_t pos = kEditorBytes; pos + 8 <= kChunkSize; pos += 8)
    if (!std::isfinite(At<double>(chunk, pos))) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  const bool editorOpen = flags & 1;
  const AAX_CTypeID id = flags & 2 ? kOtherID : kChunkID;
  const bool render = flags & 4;
  const Bytes chunk(data + 1, data + size);

  static Instance inst;
  static const Bytes fresh = inst.Get();
  if (inst.plug->GetEditorView()) inst.plug->DetachEditorView();
  check(inst.Set(fresh, kChunkID) == AAX_SUCCESS, "a new instance's chunk was refused");
  check(inst.Get() == fresh, "a new instance's chunk did not restore as one");
  inst.view = qvtest::FakeView{};
  if (editorOpen) inst.plug->AttachEditorView(&inst.view);
  // Whatever the bytes, comparing answers.
  inst.Equal(chunk, id);

  const Bytes before = inst.Get();
  const int32_t changes = inst.Changes();
  const qvtest::FakeView viewBefore = inst.view;
  const AAX_Result r = inst.Set(chunk, id);

  const bool refused = id != kChunkID || chunk.size() < kChunkSize || !AllFinite(chunk);
  if (refused) {
    if (id != kChunkID) check(r == AAX_ERROR_INVALID_CHUNK_ID, "another identifier was not refused as such");
    else if (chunk.size() < kChunkSize) check(r == AAX_ERROR_INCORRECT_CHUNK_SIZE, "a short chunk was not refused");
    else check(r == AAX_ERROR_MALFORMED_CHUNK, "a chunk with a NaN or an infinity was not refused");
    check(inst.Get() == before, "a refused chunk changed the state");
    check(inst.Changes() == changes, "a refused chunk counted as a change");
    check(inst.view.resizes == viewBefore.resizes, "a refused chunk resized the editor");
    return 0;
  }

  check(r == AAX_SUCCESS, "a whole chunk of finite values was refused");
  check(inst.Changes() == changes + 1, "a restore did not count as a change");
  const Bytes after = inst.Get();
  for (int i = 0; i < kParamCount; ++i) {
    const iplug::IParam& p = *inst.plug->GetParam(i);
    const double v = At<double>(after, kEditorBytes + 8 * static_cast<std::size_t>(i));
    check(p.Value() == v, "the chunk does not hold the stored value");
    check(v >= p.GetMin() && v <= p.GetMax(), "a restored value is outside its parameter's range");
    if (p.Type() == iplug::IParam::kTypeInt) check(v == std::round(v), "an integer parameter restored a fraction");
  }
  if (!editorOpen) {
    check(std::memcmp(after.data(), chunk.data(), kEditorBytes) == 0, "the editor values were not remembered as read");
  } else {
    const int w = At<std::int32_t>(chunk, 0), h = At<std::int32_t>(chunk, 4);
    const float s = At<float>(chunk, 8);
    if (w != 0 && h != 0 && s != 0.0f) {
      check(inst.view.width >= kEditorMinWidth && inst.view.width <= kEditorMaxWidth, "editor width out of limits");
      check(inst.view.height >= kEditorMinHeight && inst.view.height <= kEditorMaxHeight, "editor height out of limits");
      check(inst.view.scale >= 0.5f && inst.view.scale <= 2.0f, "editor scale out of limits");
    } else {
      check(inst.view.resizes == viewBefore.resizes, "an editor was resized to a zero");
    }
  }
  check(inst.Equal(after, kChunkID), "the written chunk does not compare equal");
  // Restoring what was written changes nothing: a restored value is already its own constraint.
  check(inst.Set(after, kChunkID) == AAX_SUCCESS, "the written chunk was refused");
  check(inst.Get() == after, "restoring the written chunk changed it");

  if (render) {
    Instance player;
    check(player.Set(chunk, kChunkID) == AAX_SUCCESS, "a second instance refused the chunk");
    // A block of a loud tone, so that every part of the chain has work.
    constexpr int kFrames = 96;
    float inL[kFrames], inR[kFrames], sc[kFrames], outL[kFrames], outR[kFrames];
    for (int i = 0; i < kFrames; ++i) {
      inL[i] = static_cast<float>(0.9 * std::sin(0.3 * i));
      inR[i] = static_cast<float>(-0.7 * std::sin(0.11 * i));
      sc[i] = static_cast<float>(0.5 * std::sin(0.05 * i));
    }
    const float* in[] = {inL, inR};
    float* out[] = {outL, outR};
    player.plug->RenderAudio(in, 2, out, 2, flags & 8 ? sc : nullptr, kFrames);
    for (int i = 0; i < kFrames; ++i)
      check(std::isfinite(outL[i]) && std::isfinite(outR[i]), "the output is not finite");
  }
  return 0;
}
