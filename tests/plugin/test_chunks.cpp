/*
 * Exercises the plug-in's saved-state chunk through the host's pure interface: chunk count and
 * identifier, size, serialisation, restore and comparison, fed null pointers, foreign identifiers,
 * short, non-finite, over-long and random bytes. Each test builds an Instance, which wraps a
 * RecordingQuovan as a host would: made, referenced and initialised against a TestController, and
 * released in its destructor. RecordingQuovan logs every parameter index the change handler sees,
 * so a test can check the order in which a restore reaches it. Snapshot gathers every value a
 * refused restore must leave untouched, and Acceptable independently decides from the raw bytes
 * whether a restore must succeed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "AAX_IACFEffectParameters.h"
#include "AAX_IController.h"
#include "QuovanProbe.h"
#include "tests/platform/aax/aax_test_host.h"
#include "tests/support/chunk_bytes.h"
#include "tests/support/fake_editor_view.h"

namespace {

using qvtest::Bytes;
using qvtest::ChunkBytes;
using qvtest::DoubleAt;
using qvtest::FakeView;
using qvtest::FloatAt;

// The one identifier the plug-in answers to; every other identifier is refused by size, get and
// set, and compares as equal.
constexpr AAX_CTypeID kChunkID = AAX_MakeFourCC('Q', 'V', 'N', '1');
// The layout Acceptable reads: a float scale at offset 8, then 16 doubles from offset 12, so 12 +
// 16 x 8 = 140 bytes.
constexpr int kChunkSize = 140;
// The stored values of a fresh instance, one per slot in index order; ChunkBytes(0, 0, 0.0f,
// kDefaults) is what a new instance serialises.
const std::vector<double> kDefaults = {500, 400, 0, -77, 0, 20, 0, 0.5, 100, 0, 0, 4, 0, 1, 0, 0};

struct RecordingQuovan : QuovanProbe {
  // Records the index before forwarding, so `handled` shows each slot the handler saw, in order,
  // even if the base call fails.
  void ApplyParamChange(int idx) override
  {
    handled.push_back(idx);
    QuovanProbe::ApplyParamChange(idx);
  }
  std::vector<int> handled;
};

// One instance as a host holds it: made, referenced and initialised; every request goes through
// the host's pure interface.
class Instance {
public:
  // `effect` is the same object seen through the host interface; AddRef here balances the Release
  // in the destructor.
  Instance() : plug(new RecordingQuovan), effect(plug)
  {
    effect->AddRef();
    EXPECT_EQ(effect->Initialize(&controller), AAX_SUCCESS);
  }
  // The body runs before the members are destroyed, so `controller` and `view` are still alive
  // when the plug-in uninitialises and is released.
  ~Instance()
  {
    effect->Uninitialize();
    effect->Release();
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Attaches the fake view and marks the editor open; restores then resize and rescale the view
  // and push values to it instead of only remembering them.
  void OpenEditor()
  {
    plug->AttachEditorView(&view);
    plug->editorOpen = true;
  }

  Bytes Get()
  {
    uint32_t size = 0;
    EXPECT_EQ(effect->GetChunkSize(kChunkID, &size), AAX_SUCCESS);
    // Offers 16 bytes more than asked for, filled with 0xAA, so the checks below prove the plug-in
    // reports the real size rather than the room it was given.
    Bytes data(size + 16, 0xAA);
    AAX_SPlugInChunk chunk{0, 0, static_cast<uint32_t>(data.size()), data.data()};
    EXPECT_EQ(effect->GetChunk(kChunkID, &chunk), AAX_SUCCESS);
    // Both the identifier and the size start at 0 in the record, so these checks pass only if
    // GetChunk writes them.
    EXPECT_EQ(chunk.fChunkID, kChunkID);
    EXPECT_EQ(chunk.fSize, size);
    data.resize(chunk.fSize);
    return data;
  }
  AAX_Result Set(const Bytes& bytes, AAX_CTypeID id = kChunkID)
  {
    Bytes copy = bytes;  // the host's storage, which the instance must not keep
    // An empty chunk is handed over with a null data pointer, the case the null-pointer test
    // expects to be refused.
    AAX_SPlugInChunk chunk{id, static_cast<uint32_t>(copy.size()), static_cast<uint32_t>(copy.size()),
                           copy.empty() ? nullptr : copy.data()};
    return effect->SetChunk(id, &chunk);
  }
  bool Equal(const Bytes& bytes, AAX_CTypeID id = kChunkID)
  {
    Bytes copy = bytes;
    AAX_SPlugInChunk chunk{id, static_cast<uint32_t>(copy.size()), static_cast<uint32_t>(copy.size()),
                           copy.empty() ? nullptr : copy.data()};
    bool equal = false;
    EXPECT_EQ(effect->CompareActiveChunk(&chunk, &equal), AAX_SUCCESS);
    return equal;
  }
  int32_t Changes()
  {
    int32_t n = -1;
    EXPECT_EQ(effect->GetNumberOfChanges(&n), AAX_SUCCESS);
    return n;
  }
  // Host identifiers are the slot index plus one, in decimal, so slot 0 is "1".
  double HostValue(int slot)
  {
    double v = -1.0;
    EXPECT_EQ(effect->GetParameterNormalizedValue(std::to_string(slot + 1).c_str(), &v), AAX_SUCCESS);
    return v;
  }
  std::vector<double> Stored() const
  {
    std::vector<double> v;
    for (int i = 0; i < kParamCount; ++i) v.push_back(plug->GetParam(i)->Value());
    return v;
  }

  // Everything a refused restore must leave as it was.
  struct Snapshot {
    // `host` holds one entry per slot other than kMeter and kSpare, in index order.
    std::vector<double> stored, host;
    int width, height;
    float scale;
    int viewWidth, viewHeight, viewResizes;
    float viewScale;
    int32_t changes;
    std::size_t handled, editorValues;
    Bytes chunk;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot Take()
  {
    // Get() is called last; it runs its own EXPECT checks on the chunk request before the snapshot
    // returns.
    Snapshot s{Stored(), {}, plug->GetRememberedWidth(), plug->GetRememberedHeight(), plug->GetRememberedScale(),
               view.width, view.height, view.resizes, view.scale, Changes(), plug->handled.size(),
               plug->editorValues.size(), Get()};
    // The meter and spare slots are never queried on the host side here, just as the restore test
    // skips them.
    for (int i = 0; i < kParamCount; ++i)
      if (i != kMeter && i != kSpare) s.host.push_back(HostValue(i));
    return s;
  }

  TestController controller{48000.0, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo};  // before the plug-in, which holds a reference to it until Uninitialize
  FakeView view;
  RecordingQuovan* plug;
  AAX_IACFEffectParameters_V4* effect;
};

TEST(ChunkRequests, OneChunkAtIndexZero)
{
  Instance inst;
  int32_t count = -1;
  EXPECT_EQ(inst.effect->GetNumberOfChunks(&count), AAX_SUCCESS);
  EXPECT_EQ(count, 1);
  AAX_CTypeID id = 1;
  EXPECT_EQ(inst.effect->GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
  // This is kChunkID written out as a number, so it holds only if AAX_MakeFourCC packs 'Q' into
  // the high byte.
  EXPECT_EQ(id, 0x51564E31u);
  for (int32_t index : {1, 2, -1, INT32_MAX, INT32_MIN}) {
    // Preset to 1 so the check below proves a refused index writes 0.
    id = 1;
    EXPECT_EQ(inst.effect->GetChunkIDFromIndex(index, &id), AAX_ERROR_INVALID_CHUNK_INDEX) << index;
    EXPECT_EQ(id, 0u) << index;
  }
}

TEST(ChunkRequests, SizeAndDataOfANewInstance)
{
  Instance inst;
  uint32_t size = 0;
  EXPECT_EQ(inst.effect->GetChunkSize(kChunkID, &size), AAX_SUCCESS);
  EXPECT_EQ(size, 140u);
  // With no editor ever opened, the width, height and scale serialise as 0, 0 and 0.0f.
  EXPECT_EQ(inst.Get(), ChunkBytes(0, 0, 0.0f, kDefaults));

  // Every request serialises anew.
  inst.plug->GetParam(kOutput)->Set(12.0);
  inst.OpenEditor();
  EXPECT_EQ(inst.effect->GetChunkSize(kChunkID, &size), AAX_SUCCESS);
  EXPECT_EQ(size, 140u);
  std::vector<double> values = kDefaults;
  values[kOutput] = 12.0;
  // Opening the editor makes the serialised width, height and scale kEditorWidth, kEditorHeight
  // and 1.0f.
  EXPECT_EQ(inst.Get(), ChunkBytes(kEditorWidth, kEditorHeight, 1.0f, values));

  // A host record with too little room is left alone.
  Bytes small(139, 0);
  // Offers 139 bytes of room against the 140 needed; the identifier 7 and size 3 must come back as
  // they went in.
  AAX_SPlugInChunk record{7, 3, 139, small.data()};
  EXPECT_EQ(inst.effect->GetChunk(kChunkID, &record), AAX_ERROR_INCORRECT_CHUNK_SIZE);
  EXPECT_EQ(record.fChunkID, 7u);
  EXPECT_EQ(record.fSize, 3u);
}

TEST(ChunkRequests, OtherIdentifiers)
{
  Instance inst;
  const Bytes valid = ChunkBytes(600, 200, 1.5f, {300, 500, 6, -20, -3, 100, 2, 5, 50, 1, 0.5, 8, 1, 0, 1, 0.5});
  const Instance::Snapshot before = inst.Take();
  for (AAX_CTypeID id : {AAX_CTypeID{0}, AAX_MakeFourCC('Q', 'V', 'N', '2'), AAX_MakeFourCC('Z', 'e', 'l', 'm'),
                         AAX_MakeFourCC('1', 'N', 'V', 'Q')}) {
    uint32_t size = 99;
    EXPECT_EQ(inst.effect->GetChunkSize(id, &size), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(size, 0u);
    Bytes data(200, 0xAA);
    AAX_SPlugInChunk record{7, 0, 200, data.data()};
    EXPECT_EQ(inst.effect->GetChunk(id, &record), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(record.fChunkID, 7u);
    EXPECT_EQ(inst.Set(valid, id), AAX_ERROR_INVALID_CHUNK_ID);
    // Under a foreign identifier, comparison reports equal even for 3 bytes, and nothing in the
    // snapshot changes.
    EXPECT_TRUE(inst.Equal(Bytes{1, 2, 3}, id));
    EXPECT_TRUE(inst.Equal(valid, id));
  }
  EXPECT_TRUE(inst.Take() == before);
}

TEST(ChunkRequests, NullPointers)
{
  Instance inst;
  bool equal = false;
  AAX_SPlugInChunk chunk{kChunkID, 140, 140, nullptr};
  EXPECT_EQ(inst.effect->GetNumberOfChunks(nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(inst.effect->GetChunkIDFromIndex(0, nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(inst.effect->GetChunkSize(kChunkID, nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(inst.effect->GetChunk(kChunkID, nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(inst.effect->SetChunk(kChunkID, nullptr), AAX_ERROR_NULL_OBJECT);
  // A record with a non-null pointer but null data is refused like a null record.
  EXPECT_EQ(inst.effect->SetChunk(kChunkID, &chunk), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(inst.effect->CompareActiveChunk(nullptr, &equal), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(inst.effect->CompareActiveChunk(&chunk, nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(inst.effect->CompareActiveChunk(&chunk, &equal), AAX_ERROR_NULL_OBJECT);
}

TEST(ChunkRequests, RestoreStoresValuesThenTellsTheHandlerTheHostAndTheEditor)
{
  const std::vector<double> values = {300, 500, 6, -20, -3, 100, 2, 5, 50, 1, 0.25, 8, 1, 0, 1, 0.5};
  for (bool editorOpen : {false, true}) {
    Instance inst;
    if (editorOpen) inst.OpenEditor();
    const int32_t changes = inst.Changes();
    inst.plug->handled.clear();
    inst.plug->editorValues.clear();

    EXPECT_EQ(inst.Set(ChunkBytes(kEditorWidth, kEditorHeight, 1.5f, values)), AAX_SUCCESS);
    EXPECT_EQ(inst.Stored(), values);
    // One restore adds exactly one change, not one per slot.
    EXPECT_EQ(inst.Changes(), changes + 1);
    std::vector<int> order;
    for (int i = 0; i < kParamCount; ++i) order.push_back(i);
    // The handler sees every slot once, 0 to kParamCount - 1, and only after all values are
    // stored, so the stored values already match `values` when it runs.
    EXPECT_EQ(inst.plug->handled, order);

    for (int i = 0; i < kParamCount; ++i) {
      if (i == kMeter || i == kSpare) continue;
      EXPECT_DOUBLE_EQ(inst.HostValue(i), inst.plug->GetParam(i)->GetNormalized()) << "slot " << i;
    }
    // 300 ms maps to 280 / 780, about 0.359, which fits a linear Attack range from 20 to 800.
    EXPECT_DOUBLE_EQ(inst.HostValue(kAttack), (300.0 - 20.0) / 780.0);
    EXPECT_EQ(inst.HostValue(kBypass), 0.0);

    if (editorOpen) {
      // Every slot, the needle's included, in index order and normalised.
      ASSERT_EQ(inst.plug->editorValues.size(), 16u);
      for (int i = 0; i < kParamCount; ++i) {
        EXPECT_EQ(inst.plug->editorValues[static_cast<std::size_t>(i)].first, i);
        EXPECT_DOUBLE_EQ(inst.plug->editorValues[static_cast<std::size_t>(i)].second,
                         inst.plug->GetParam(i)->GetNormalized());
      }
      // The meter slot is pushed to the editor with the restored 0.25, although the host is never
      // asked for it.
      EXPECT_EQ(inst.plug->editorValues[kMeter].second, 0.25);
      EXPECT_EQ(inst.view.scale, 1.5f);
      // With a view open, the restored scale goes to the view and the remembered scale keeps its
      // 0; with none open it is remembered instead.
      EXPECT_EQ(inst.plug->GetRememberedScale(), 0.0f);
    } else {
      EXPECT_TRUE(inst.plug->editorValues.empty());
      EXPECT_EQ(inst.plug->GetRememberedScale(), 1.5f);
    }
  }
}

TEST(ChunkRequests, SavedThenRestoredInAnotherInstanceComparesEqual)
{
  Instance a;
  const std::vector<double> values = {123.456, 777.7, 35.99, -0.3, -11.5, 499.25, 5.875, 9.99,
                                      0.125, 1, 0.625, 19.75, 1, 0, 1, 0.0625};
  for (int i = 0; i < kParamCount; ++i) a.plug->GetParam(i)->Set(values[static_cast<std::size_t>(i)]);
  const Bytes saved = a.Get();
  EXPECT_TRUE(a.Equal(saved));

  Instance b;
  // A fresh instance holds the defaults, so it must differ from the saved values before the
  // restore.
  EXPECT_FALSE(b.Equal(saved));
  EXPECT_EQ(b.Set(saved), AAX_SUCCESS);
  EXPECT_EQ(b.Stored(), values);
  EXPECT_TRUE(b.Equal(saved));
  EXPECT_EQ(b.Get(), saved);
}

TEST(ChunkRequests, CompareLooksAtTheValuesOnly)
{
  Instance inst;
  inst.OpenEditor();
  const Bytes saved = inst.Get();
  EXPECT_TRUE(inst.Equal(saved));

  // The view's scale is part of the serialised bytes but not of the comparison.
  inst.view.scale = 1.75f;  // the corner handle changes the scale only
  EXPECT_TRUE(inst.Equal(saved));

  inst.plug->SetParam(kOutput, 0.1);
  EXPECT_FALSE(inst.Equal(saved));
  inst.plug->SetParam(kOutput, 0.0);
  EXPECT_TRUE(inst.Equal(saved));

  // Within a float32 step of 0.00001 is equal; a larger change is not.
  std::vector<double> values = kDefaults;
  values[kInput] = -77.0 + 4e-6;
  // The width, height and scale here (1, 2, 3.0f) differ from the instance's, showing again that
  // only the 16 values are compared.
  EXPECT_TRUE(inst.Equal(ChunkBytes(1, 2, 3.0f, values)));
  values[kInput] = -77.0 + 2e-5;
  EXPECT_FALSE(inst.Equal(ChunkBytes(1, 2, 3.0f, values)));
  values = kDefaults;
  // A NaN never equals the stored value, even in the spare slot.
  values[kSpare] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(inst.Equal(ChunkBytes(1, 2, 3.0f, values)));

  // Extra bytes do not matter; a chunk without every value never equals the state.
  Bytes longer = saved;
  longer.push_back(0);
  EXPECT_TRUE(inst.Equal(longer));
  // 0, 8 and 12 bytes end before or at the start of the values, and 139 stops one byte short of
  // the last double.
  for (std::size_t n : {0, 8, 12, 139})
    EXPECT_FALSE(inst.Equal(Bytes(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(n)))) << n;
}

TEST(ChunkRequests, RestoreConstrainsAndIgnoresExtraBytes)
{
  Instance inst;
  std::vector<double> values = kDefaults;
  values[kRatio] = 100;
  // The bypass switch rounds 0.6 up to its end at 1.
  values[kBypass] = 0.6;
  values[kMidFrequency] = 0.55;
  // -3 lies below Oversampling's range and is constrained to 0; 100 for Ratio is constrained to
  // 20, which is its top, so its host value is 1.0.
  values[kOversampling] = -3;
  Bytes chunk = ChunkBytes(0, 0, 0.0f, values);
  chunk.insert(chunk.end(), 50, 0xFF);  // NaN bit patterns after the state are never read
  EXPECT_EQ(inst.Set(chunk), AAX_SUCCESS);
  EXPECT_EQ(inst.plug->GetParam(kRatio)->Value(), 20.0);
  EXPECT_EQ(inst.plug->GetParam(kBypass)->Value(), 1.0);
  EXPECT_EQ(inst.plug->GetParam(kMidFrequency)->Value(), 0.55);
  EXPECT_EQ(inst.plug->GetParam(kOversampling)->Value(), 0.0);
  EXPECT_EQ(inst.HostValue(kRatio), 1.0);
}

// A restore that is refused changes nothing: no value, no remembered or open editor size, no host
// or editor value, no change count, no handler run.
TEST(ChunkRequests, ShortAndNonFiniteChunksAreRefused)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> values = {300, 500, 6, -20, -3, 100, 2, 5, 50, 1, 0.5, 8, 1, 0, 1, 0.5};
  const Bytes valid = ChunkBytes(600, 200, 1.5f, values);

  struct Case {
    const char* what;
    Bytes chunk;
    AAX_Result expected;
  };
  std::vector<Case> cases;
  // Lengths that end inside the header (0 to 11), at the first value (12, 13, 20) and inside the
  // last value (139), all below 140.
  for (std::size_t n : {0, 1, 8, 11, 12, 13, 20, 100, 139})
    cases.push_back({"short", Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(n)),
                     AAX_ERROR_INCORRECT_CHUNK_SIZE});
  // The bad value goes into the first slot, the last, and the two slots the host never sees, so no
  // slot is skipped by the finiteness check.
  for (int slot : {kAttack, kMeter, kOversampling, kSpare})
    for (double bad : {nan, inf, -inf, -nan}) {
      std::vector<double> v = values;
      v[static_cast<std::size_t>(slot)] = bad;
      cases.push_back({"non-finite value", ChunkBytes(600, 200, 1.5f, v), AAX_ERROR_MALFORMED_CHUNK});
    }
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()})
    cases.push_back({"non-finite scale", ChunkBytes(600, 200, bad, values), AAX_ERROR_MALFORMED_CHUNK});

  for (bool editorOpen : {false, true}) {
    for (const Case& c : cases) {
      Instance inst;
      if (editorOpen) inst.OpenEditor();
      // Moves Ratio off the 8 in `values`, so a restore applied even in part would show in the
      // snapshot.
      inst.plug->SetParam(kRatio, 6.0);
      const Instance::Snapshot before = inst.Take();
      EXPECT_EQ(inst.Set(c.chunk), c.expected) << c.what << ", " << c.chunk.size() << " bytes";
      EXPECT_TRUE(inst.Take() == before) << c.what << ", " << c.chunk.size() << " bytes";
    }
  }
}

// The host's bytes as a decoder that trusts nothing: whether a restore must be accepted.
bool Acceptable(const Bytes& b)
{
  // Width and height are never checked: any 32-bit values are accepted and must then be
  // constrained by the plug-in.
  if (b.size() < static_cast<std::size_t>(kChunkSize)) return false;
  // The scale is a float at offset 8, read right after the two header fields.
  if (!std::isfinite(FloatAt(b, 8))) return false;
  for (std::size_t i = 0; i < 16; ++i)
    if (!std::isfinite(DoubleAt(b, 12 + 8 * i))) return false;
  return true;
}

TEST(ChunkRequests, RandomAndDamagedChunksNeverCorruptTheState)
{
  // A fixed seed makes every round repeat exactly from run to run.
  std::mt19937 rng(20240611);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const Bytes valid = ChunkBytes(kEditorWidth, kEditorHeight, 1.0f, {300, 500, 6, -20, -3, 100, 2, 5, 50, 1, 0.5, 8, 1, 0, 1, 0.5});

  Instance inst;
  int accepted = 0, refused = 0;
  for (int round = 0; round < 3000; ++round) {
    // Halfway through the view opens, so the accepted restores exercise both the remembered path
    // and the open-view path.
    if (round == 1500) inst.OpenEditor();
    Bytes b;
    switch (uniform(0, 3)) {
      case 0:  // random bytes of a random length
        b.resize(static_cast<std::size_t>(uniform(0, 200)));
        for (auto& x : b) x = static_cast<std::uint8_t>(uniform(0, 255));
        break;
      case 1:  // a valid chunk cut short
        b.assign(valid.begin(), valid.begin() + uniform(0, kChunkSize - 1));
        break;
      case 2: {  // a valid chunk with a few bytes changed, perhaps longer
        b = valid;
        for (int k = uniform(1, 6); k > 0; --k) b[static_cast<std::size_t>(uniform(0, kChunkSize - 1))] = static_cast<std::uint8_t>(uniform(0, 255));
        // Pads to 140 to 180 bytes with 0xFF; damage falls only within the first 140 bytes, and
        // the padding after them is never read.
        b.resize(static_cast<std::size_t>(uniform(kChunkSize, 180)), 0xFF);
        break;
      }
      default: {  // random doubles over a wide range, now and then an extreme one
        std::vector<double> v(16);
        for (auto& x : v) {
          const int kind = uniform(0, 9);
          x = kind == 0   ? std::numeric_limits<double>::max()
              : kind == 1 ? -std::numeric_limits<double>::denorm_min()
              : kind == 2 ? std::numeric_limits<double>::quiet_NaN()
                          : std::uniform_real_distribution<double>(-2000.0, 2000.0)(rng);
        }
        // Widths and heights run far outside the editor's limits, and scales run from -4.0 to 4.0
        // in steps of 0.1, to test the clamping checked below.
        b = ChunkBytes(uniform(-5000, 5000), uniform(-5000, 5000), static_cast<float>(uniform(-40, 40)) / 10.0f, v);
        break;
      }
    }

    const Instance::Snapshot before = inst.Take();
    const AAX_Result r = inst.Set(b);
    // Acceptable is the oracle: it decides from the bytes alone, never from the plug-in's answer,
    // whether the restore must succeed.
    if (Acceptable(b)) {
      ++accepted;
      ASSERT_EQ(r, AAX_SUCCESS) << "round " << round;
      EXPECT_EQ(inst.Changes(), before.changes + 1);
      for (int i = 0; i < kParamCount; ++i) {
        const iplug::IParam& p = *inst.plug->GetParam(i);
        ASSERT_TRUE(p.Value() >= p.GetMin() && p.Value() <= p.GetMax()) << "round " << round << " slot " << i;
        // Each stored value must be exactly the slot's own Constrain of the double in the chunk,
        // so restore neither rounds nor reorders it.
        EXPECT_EQ(p.Value(), p.Constrain(DoubleAt(b, 12 + 8 * static_cast<std::size_t>(i))));
      }
      if (inst.plug->GetEditorView()) {
        EXPECT_TRUE(inst.view.width >= kEditorMinWidth && inst.view.width <= kEditorMaxWidth);
        EXPECT_TRUE(inst.view.height >= kEditorMinHeight && inst.view.height <= kEditorMaxHeight);
        // Only with a view attached are the view's size and scale checked against the editor's
        // limits and the range 0.5 to 2.0.
        EXPECT_TRUE(inst.view.scale >= 0.5f && inst.view.scale <= 2.0f);
      }
    } else {
      ++refused;
      ASSERT_NE(r, AAX_SUCCESS) << "round " << round;
      ASSERT_TRUE(inst.Take() == before) << "round " << round;
    }
  }
  // Both counts must pass 300, so neither branch of the check can go untested under this seed.
  EXPECT_GT(accepted, 300);
  EXPECT_GT(refused, 300);
}

}  // namespace
