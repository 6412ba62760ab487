/*
 * Checks the state chunk: its 140 bytes (a 12-byte editor header of width, height and scale, then
 * sixteen 8-byte values), the write-and-read round trip, how values are constrained on restore,
 * and how short or long chunks are handled. Chunks are built and compared through the independent
 * little-endian encoder in chunk_bytes.h, never through the framework's own reader.
 * RecordingQuovan logs each change-handler call with the stored values it saw, which shows that a
 * restore stores every slot before any handler runs. FakeView stands in for an open editor, so
 * remembered sizes and scales and the resizes a restore asks for can be checked.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "QuovanProbe.h"
#include "platform/iplug/IByteChunk.h"
#include "tests/support/chunk_bytes.h"
#include "tests/support/fake_editor_view.h"

using iplug::IByteChunk;

namespace {

using qvtest::Bytes;
using qvtest::ChunkBytes;
using qvtest::ChunkOf;
using qvtest::FakeView;

// One value per slot, in index order; with the 12-byte header they make the 140-byte chunk (12 +
// 16 × 8).
const std::vector<double> kDefaults = {500, 400, 0, -77, 0, 20, 0, 0.5, 100, 0, 0, 4, 0, 1, 0, 0};

// The EXPECT flags a failed write, but the bytes are still returned, so the caller's comparison
// also runs.
Bytes Written(const Quovan& p)
{
  IByteChunk chunk;
  EXPECT_TRUE(p.WriteState(chunk));
  return qvtest::BytesOf(chunk);
}

// The stored value of each slot, in index order, so two instances compare with a single vector
// equality.
std::vector<double> Stored(const Quovan& p)
{
  std::vector<double> v;
  for (int i = 0; i < kParamCount; ++i) v.push_back(p.GetParam(i)->Value());
  return v;
}

// Records each run of the change handler with the stored state it saw.
struct RecordingQuovan : QuovanProbe {
  // The snapshot is taken before the base handler runs, so it shows exactly the stored state the
  // handler starts from.
  void ApplyParamChange(int idx) override
  {
    handled.push_back(idx);
    seen.push_back(Stored(*this));
    QuovanProbe::ApplyParamChange(idx);
  }
  std::vector<int> handled;
  std::vector<std::vector<double>> seen;
};

TEST(StateChunk, NewInstanceWritesZeroEditorValuesAndTheDefaults)
{
  auto p = MakeQuovan();
  const Bytes bytes = Written(*p);
  // No editor has ever been attached, so the header's width, height and scale are all zero.
  EXPECT_EQ(bytes.size(), 140u);
  EXPECT_EQ(bytes, ChunkBytes(0, 0, 0.0f, kDefaults));
}

TEST(StateChunk, OpenEditorWritesItsSizeAndScale)
{
  auto p = MakeQuovan();
  FakeView view;
  p->AttachEditorView(&view);
  const Bytes bytes = Written(*p);
  ASSERT_EQ(bytes.size(), 140u);
  // With a view attached, the header is taken from the view rather than left as zeros.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12),
            (Bytes{0xF7, 0x03, 0x00, 0x00, 0xE5, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F}));
  // The scale is changed on the view after attaching, so the next write must read the view as it
  // is now, not as it was at attach.
  view.scale = 1.5f;
  EXPECT_EQ(Written(*p), ChunkBytes(kEditorWidth, kEditorHeight, 1.5f, kDefaults));
}

TEST(StateChunk, WrittenThenReadRestoresEverySlotExactly)
{
  auto a = MakeQuovan();
  // Values off every step, and the two undeclared slots inside their 0..1 range.
  const std::vector<double> values = {123.456, 777.7, 35.99, -0.3, -11.5, 499.25, 5.875, 9.99,
                                      0.125, 1, 0.625, 19.75, 1, 0, 1, 0.0625};
  // Set stores each value as given, with no stepping, which the next assertion checks before
  // anything is written.
  for (int i = 0; i < kParamCount; ++i) a->GetParam(i)->Set(values[static_cast<std::size_t>(i)]);
  ASSERT_EQ(Stored(*a), values);
  const Bytes bytes = Written(*a);

  auto b = MakeQuovan();
  // The return value is the number of bytes consumed: the whole chunk.
  EXPECT_EQ(b->ReadState(ChunkOf(bytes), 0), 140);
  EXPECT_EQ(Stored(*b), values);
  // Writing the restored instance gives the same bytes, so nothing is lost in the round trip.
  EXPECT_EQ(Written(*b), bytes);
  // The cached settings follow.
  EXPECT_EQ(b->mAttack.load(), 123.456);
  // A restore recomputes the cached gain from decibels, as the change handler does: 10^(dB/20).
  EXPECT_EQ(b->mOutputGain.load(), std::pow(10.0, 35.99 / 20.0));
  // A Slam of 1 selects the divisor 100, and an Oversampling of 1 selects factor 2 and the
  // oversampling latency.
  EXPECT_EQ(b->mSlamDivisor.load(), 100.0);
  EXPECT_EQ(b->mOversampleFactor.load(), 2);
  EXPECT_EQ(b->mLatency.load(), kOversamplingLatency);
}

TEST(StateChunk, ValuesAreConstrainedAsTheyAreRestored)
{
  struct Case {
    const char* what;
    int slot;
    double inChunk;
    double restored;
  };
  // Out-of-range values are clamped to the slot's range, and the switches round at a half (0.6 and
  // 0.5 give 1, 0.4 gives 0). Mid Frequency keeps 0.55, so a restore does not snap it to a step.
  const Case cases[] = {
      {"Ratio above its range", kRatio, 100.0, 20.0},
      {"Bypass between steps", kBypass, 0.6, 1.0},
      {"Bypass below a half", kBypass, 0.4, 0.0},
      {"Oversampling at a half", kOversampling, 0.5, 1.0},
      {"Mid Frequency off its step", kMidFrequency, 0.55, 0.55},
      {"Attack below its range", kAttack, 0.0, 20.0},
      {"Input below its range", kInput, -1000.0, -96.0},
      {"Meter above 1", kMeter, 3.0, 1.0},
      {"Spare below 0", kSpare, -0.5, 0.0},
  };
  for (const Case& c : cases) {
    auto p = MakeQuovan();
    std::vector<double> values = kDefaults;
    values[static_cast<std::size_t>(c.slot)] = c.inChunk;
    // A chunk whose values are out of range is still read in full and reports all 140 bytes.
    EXPECT_EQ(p->ReadState(ChunkOf(ChunkBytes(0, 0, 0.0f, values)), 0), 140) << c.what;
    std::vector<double> expected = kDefaults;
    expected[static_cast<std::size_t>(c.slot)] = c.restored;
    EXPECT_EQ(Stored(*p), expected) << c.what;
  }
}

TEST(StateChunk, RestoreRunsTheHandlerForEverySlotInOrderAfterAllValuesAreStored)
{
  auto p = std::make_unique<RecordingQuovan>();
  std::vector<double> values = kDefaults;
  values[kAttack] = 300;
  values[kRatio] = 10;
  values[kSpare] = 0.5;
  // Every value here lies within its range, so the stored state should equal the chunk exactly.
  p->ReadState(ChunkOf(ChunkBytes(0, 0, 0.0f, values)), 0);
  std::vector<int> order;
  for (int i = 0; i < kParamCount; ++i) order.push_back(i);
  // The handler runs once for each slot, from 0 up, and each recorded snapshot must already hold
  // all restored values.
  EXPECT_EQ(p->handled, order);
  for (const auto& state : p->seen) EXPECT_EQ(state, values);
  EXPECT_EQ(p->mRatio.load(), 10.0);
}

TEST(StateChunk, ShortChunksRestoreWhatTheyHoldAndTheNextSlotGetsItsConstrainedZero)
{
  const Bytes whole = ChunkBytes(kEditorWidth, kEditorHeight, 1.0f, {300, 500, 6, -20, -3, 100, 2, 5, 50, 1, 0, 8, 1, 0, 1, 0});
  {
    // 12 bytes: no value, so "Attack" takes its constrained 0.0 and the rest keep theirs.
    auto p = std::make_unique<RecordingQuovan>();
    // A short chunk returns -1, but the handler still runs for all sixteen slots. Attack's 0.0 is
    // clamped up to 20.
    EXPECT_EQ(p->ReadState(ChunkOf(Bytes(whole.begin(), whole.begin() + 12)), 0), -1);
    std::vector<double> expected = kDefaults;
    expected[kAttack] = 20;
    EXPECT_EQ(Stored(*p), expected);
    EXPECT_EQ(p->handled.size(), 16u);
    EXPECT_EQ(p->GetRememberedWidth(), kEditorWidth);
    EXPECT_EQ(p->GetRememberedScale(), 1.0f);
  }
  {
    // 8 bytes: no value at all, a width and a height but no scale.
    auto p = std::make_unique<RecordingQuovan>();
    // Unlike the 12-byte case, Attack keeps its default here, because reading stops at the missing
    // scale.
    EXPECT_EQ(p->ReadState(ChunkOf(Bytes(whole.begin(), whole.begin() + 8)), 0), -1);
    EXPECT_EQ(Stored(*p), kDefaults);
    EXPECT_EQ(p->handled.size(), 16u);
    EXPECT_EQ(p->GetRememberedWidth(), kEditorWidth);
    EXPECT_EQ(p->GetRememberedHeight(), kEditorHeight);
    EXPECT_EQ(p->GetRememberedScale(), 0.0f);
  }
  {
    // Cut inside "Output": "Attack" and "Release" restored, "Output" 0.0, the rest kept.
    auto p = std::make_unique<RecordingQuovan>();
    // 33 bytes: the 12-byte header, 16 bytes for Attack and Release, then 5 of Output's 8 bytes.
    // Output's 0.0 equals its default, so only two slots differ.
    EXPECT_EQ(p->ReadState(ChunkOf(Bytes(whole.begin(), whole.begin() + 12 + 8 * 2 + 5)), 0), -1);
    std::vector<double> expected = kDefaults;
    expected[kAttack] = 300;
    expected[kRelease] = 500;
    EXPECT_EQ(Stored(*p), expected);
  }
  {
    // Extra bytes are ignored.
    auto p = std::make_unique<RecordingQuovan>();
    Bytes longer = whole;
    longer.insert(longer.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Nine bytes past the end: the read still reports 140, and a rewrite gives back the original
    // chunk.
    EXPECT_EQ(p->ReadState(ChunkOf(longer), 0), 140);
    EXPECT_EQ(Written(*p), whole);
  }
}

TEST(StateChunk, RememberedEditorValues)
{
  // The chunk of a new instance, whose header is all zeros.
  const Bytes fresh = Written(*MakeQuovan());
  const Bytes atOneAndAHalf = ChunkBytes(kEditorWidth, kEditorHeight, 1.5f, kDefaults);

  // A new instance's chunk into an open editor leaves it alone.
  {
    auto p = MakeQuovan();
    FakeView view;
    view.scale = 1.25f;
    p->AttachEditorView(&view);
    // A zero header asks the open view for no resize and leaves its scale as it was.
    p->ReadState(ChunkOf(fresh), 0);
    EXPECT_EQ(view.resizes, 0);
    EXPECT_EQ(view.scale, 1.25f);
  }
  // With no editor open it leaves zeros remembered: the next editor keeps its default size.
  {
    auto p = MakeQuovan();
    FakeView first;
    first.scale = 1.25f;
    p->AttachEditorView(&first);
    p->DetachEditorView();
    // The restore's zeros replace the 1.25 remembered from the first view.
    p->ReadState(ChunkOf(fresh), 0);
    FakeView next;
    p->AttachEditorView(&next);
    EXPECT_EQ(next.resizes, 0);
    EXPECT_EQ(next.width, kEditorWidth);
    EXPECT_EQ(next.height, kEditorHeight);
    EXPECT_EQ(next.scale, 1.0f);
  }
  // A chunk at scale 1.5 reopens the editor at 1.5, open at the restore or opened later.
  {
    auto p = MakeQuovan();
    FakeView view;
    p->AttachEditorView(&view);
    // The restore resizes the open view once, and the 1.5 is also remembered for the view attached
    // later.
    p->ReadState(ChunkOf(atOneAndAHalf), 0);
    EXPECT_EQ(view.resizes, 1);
    EXPECT_EQ(view.scale, 1.5f);
    EXPECT_EQ(view.width, kEditorWidth);
    p->DetachEditorView();
    FakeView again;
    p->AttachEditorView(&again);
    EXPECT_EQ(again.scale, 1.5f);
  }
  {
    auto p = MakeQuovan();
    // With no editor open, the restored header is remembered: it is written back unchanged and
    // applied by one resize when a view attaches.
    p->ReadState(ChunkOf(atOneAndAHalf), 0);
    EXPECT_EQ(Written(*p), atOneAndAHalf);
    FakeView later;
    p->AttachEditorView(&later);
    EXPECT_EQ(later.resizes, 1);
    EXPECT_EQ(later.scale, 1.5f);
    EXPECT_EQ(later.width, kEditorWidth);
    EXPECT_EQ(later.height, kEditorHeight);
  }
}

}  // namespace
