/*
 * Tests byte-chunk serialization and the plug-in base's saved state. IByteChunk appends fixed-size
 * values little-endian and reads them back by position, returning the next position or -1. The
 * editor state is width, height and scale, and the parameter block is one float64 per slot in
 * index order. StatePlug declares three slots and records every change notification together with
 * each slot's value at that moment, so a test can check that unserializing stores all values
 * before it notifies. The editor tests attach and detach a fake view to observe remembered sizes,
 * resizes and clamping to the configured limits.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "platform/iplug/IByteChunk.h"
#include "platform/igraphics/IGEditorDelegate.h"
#include "platform/iplug/IPlugPluginBase.h"
#include "tests/support/chunk_bytes.h"
#include "tests/support/fake_editor_view.h"

using namespace iplug;

namespace {

using qvtest::BytesOf;
using qvtest::ChunkOf;
using qvtest::FakeView;

// Three slots: a double, an integer and an undeclared one. Each change notification records the
// slot, its source and every slot's stored value at that moment.
struct StatePlug : IPluginBase {
  // Slot 2 is never initialised; the tests treat it as a plain 0..1 value.
  StatePlug() : IPluginBase(MakeConfig())
  {
    GetParam(0)->InitDouble("Gain", 0.0, -10.0, 10.0, 0.1, "dB");
    GetParam(1)->InitInt("Switch", 1, 0, 1);
  }
  // The limits are half and double the default size (1015/2 rounds down to 507, 229/2 to 114), and
  // the clamping cases rely on these bounds.
  static Config MakeConfig()
  {
    Config c;
    c.nParams = 3;
    c.plugWidth = 1015;
    c.plugHeight = 229;
    c.plugMinWidth = 507;
    c.plugMaxWidth = 2030;
    c.plugMinHeight = 114;
    c.plugMaxHeight = 458;
    return c;
  }
  void OnParamChange(int idx, EParamSource source, int sampleOffset) override
  {
    // The snapshot is taken before forwarding, so it shows what was stored when the notification
    // arrived.
    calls.push_back({idx, source, sampleOffset, {GetParam(0)->Value(), GetParam(1)->Value(), GetParam(2)->Value()}});
    IPluginBase::OnParamChange(idx, source, sampleOffset);
  }
  struct Call {
    int idx;
    EParamSource source;
    int sampleOffset;
    std::vector<double> values;
  };
  std::vector<Call> calls;
};

// Builds a parameter block by appending each value as an 8-byte double, in order.
IByteChunk Doubles(const std::vector<double>& values)
{
  IByteChunk chunk;
  for (double v : values) chunk.Put(&v);
  return chunk;
}

TEST(IByteChunk, StoresValuesLittleEndianAndReadsThemBack)
{
  IByteChunk chunk;
  const std::int32_t width = 1015;
  const std::int32_t negative = -2;
  const float scale = 1.0f;
  const double value = -77.0;
  // Put returns the chunk's new size, so the running totals 4, 8, 12 and 20 confirm the sizes of
  // int32, int32, float and double.
  EXPECT_EQ(chunk.Put(&width), 4);
  EXPECT_EQ(chunk.Put(&negative), 8);
  EXPECT_EQ(chunk.Put(&scale), 12);
  EXPECT_EQ(chunk.Put(&value), 20);
  // A fixed byte sequence pins the stored layout whatever the host's byte order.
  const std::vector<std::uint8_t> expected = {0xF7, 0x03, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
                                              0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x53, 0xC0};
  EXPECT_EQ(BytesOf(chunk), expected);

  std::int32_t w = 0, n = 0;
  float s = 0.0f;
  double v = 0.0;
  // Each Get returns the position just past the value it read, so chaining the returns walks the
  // chunk.
  int pos = chunk.Get(&w, 0);
  pos = chunk.Get(&n, pos);
  pos = chunk.Get(&s, pos);
  pos = chunk.Get(&v, pos);
  EXPECT_EQ(pos, 20);
  EXPECT_EQ(w, 1015);
  EXPECT_EQ(n, -2);
  EXPECT_EQ(s, 1.0f);
  EXPECT_EQ(v, -77.0);
}

TEST(IByteChunk, ReadPastTheDataOrFromANegativePositionFailsAndLeavesTheValue)
{
  const IByteChunk chunk = ChunkOf({1, 2, 3, 4, 5, 6, 7});
  struct Case {
    int pos;
    int expected;
  };
  // A 4-byte read fits at positions 0..3 of the 7-byte chunk and fails from position 4 on.
  // Negative positions, INT_MAX and INT_MIN must fail the same way.
  for (const Case& c : {Case{0, 4}, Case{3, 7}, Case{4, -1}, Case{7, -1}, Case{8, -1}, Case{-1, -1}, Case{INT_MAX, -1},
                        Case{INT_MIN, -1}}) {
    std::int32_t value = 42;
    EXPECT_EQ(chunk.Get(&value, c.pos), c.expected) << c.pos;
    if (c.expected < 0) {
      // A failed read leaves the destination as it was.
      EXPECT_EQ(value, 42) << c.pos;
    }
  }
  std::uint8_t byte = 0;
  // Reading exactly all seven bytes succeeds, but a negative position fails even for zero bytes.
  EXPECT_EQ(chunk.GetBytes(&byte, 0, 7), 7);
  EXPECT_EQ(chunk.GetBytes(&byte, -1, 0), -1);
}

TEST(EditorState, NewDelegateWritesZerosAndAnOpenEditorItsOwnValues)
{
  StatePlug plug;
  IByteChunk chunk;
  // With no editor ever opened, the delegate writes three zero fields, 12 bytes in all.
  EXPECT_TRUE(plug.SerializeEditorState(chunk));
  EXPECT_EQ(BytesOf(chunk), std::vector<std::uint8_t>(12, 0));

  FakeView view;
  plug.AttachEditorView(&view);
  EXPECT_EQ(view.resizes, 0);  // nothing remembered yet
  EXPECT_TRUE(plug.EditorIsOpen());
  chunk.Clear();
  plug.SerializeEditorState(chunk);
  // With an editor open, the chunk takes the view's current width, height and scale instead of
  // zeros.
  EXPECT_EQ(BytesOf(chunk), (std::vector<std::uint8_t>{0xF7, 0x03, 0, 0, 0xE5, 0, 0, 0, 0, 0, 0x80, 0x3F}));
}

TEST(EditorState, ClosingRemembersAndTheNextEditorOpensAtTheRememberedValues)
{
  StatePlug plug;
  FakeView first;
  plug.AttachEditorView(&first);
  // Changing the scale after attaching shows that detaching reads the view's values at that
  // moment.
  first.scale = 1.5f;
  plug.DetachEditorView();
  EXPECT_FALSE(plug.EditorIsOpen());
  EXPECT_EQ(plug.GetRememberedWidth(), 1015);
  EXPECT_EQ(plug.GetRememberedHeight(), 229);
  EXPECT_EQ(plug.GetRememberedScale(), 1.5f);

  IByteChunk chunk;
  plug.SerializeEditorState(chunk);
  float scale = 0.0f;
  // The scale follows the two 4-byte integers, so it starts at position 8.
  EXPECT_EQ(chunk.Get(&scale, 8), 12);
  EXPECT_EQ(scale, 1.5f);

  FakeView second;
  plug.AttachEditorView(&second);
  // The next editor gets the remembered values applied with exactly one resize.
  EXPECT_EQ(second.resizes, 1);
  EXPECT_EQ(second.scale, 1.5f);
}

TEST(EditorState, ReadingWithNoEditorRemembersTheValuesZerosIncluded)
{
  struct Case {
    std::vector<std::uint8_t> bytes;
    int startPos;
    int expectedPos;
    int width;
    int height;
    float scale;
  };
  const std::vector<std::uint8_t> whole = {0xF7, 0x03, 0, 0, 0xE5, 0, 0, 0, 0, 0, 0xC0, 0x3F};
  std::vector<std::uint8_t> shifted = {9, 9, 9};
  shifted.insert(shifted.end(), whole.begin(), whole.end());
  // Fields are read one by one. A chunk cut short keeps the fields read before the cut, sets the
  // rest to 0 (not the earlier 600x200 at 0.75) and returns -1. A start of 3 skips the three
  // leading bytes and ends at 15.
  const Case cases[] = {
      {whole, 0, 12, 1015, 229, 1.5f},
      {shifted, 3, 15, 1015, 229, 1.5f},
      {std::vector<std::uint8_t>(12, 0), 0, 12, 0, 0, 0.0f},
      {{whole.begin(), whole.begin() + 8}, 0, -1, 1015, 229, 0.0f},  // the scale is missing
      {{whole.begin(), whole.begin() + 6}, 0, -1, 1015, 0, 0.0f},
      {{}, 0, -1, 0, 0, 0.0f},
      {whole, -1, -1, 0, 0, 0.0f},
  };
  for (const Case& c : cases) {
    StatePlug plug;
    FakeView earlier;  // leaves remembered values that the read must replace
    earlier.width = 600;
    earlier.height = 200;
    earlier.scale = 0.75f;
    plug.AttachEditorView(&earlier);
    plug.DetachEditorView();

    EXPECT_EQ(plug.UnserializeEditorState(ChunkOf(c.bytes), c.startPos), c.expectedPos);
    EXPECT_EQ(plug.GetRememberedWidth(), c.width);
    EXPECT_EQ(plug.GetRememberedHeight(), c.height);
    EXPECT_EQ(plug.GetRememberedScale(), c.scale);
  }
}

TEST(EditorState, ReadingWithAnOpenEditorResizesItWithinTheLimitsWhenAllValuesAreNonZero)
{
  struct Case {
    std::int32_t width, height;
    float scale;
    bool resized;
    int expectedWidth, expectedHeight;
    float expectedScale;
  };
  // When every field is non-zero, the values are clamped before the resize: width to 507..2030,
  // height to 114..458 and scale to 0.5..2. Any zero field skips the resize and leaves the view at
  // its default 1015x229 at scale 1.
  const Case cases[] = {
      {1015, 229, 1.5f, true, 1015, 229, 1.5f},
      {100, 50, 0.1f, true, 507, 114, 0.5f},
      {5000, 5000, 9.0f, true, 2030, 458, 2.0f},
      {-3, -3, -1.0f, true, 507, 114, 0.5f},
      {0, 0, 0.0f, false, 1015, 229, 1.0f},
      {1015, 229, 0.0f, false, 1015, 229, 1.0f},
      {0, 229, 1.5f, false, 1015, 229, 1.0f},
  };
  for (const Case& c : cases) {
    StatePlug plug;
    FakeView view;
    plug.AttachEditorView(&view);
    IByteChunk chunk;
    chunk.Put(&c.width);
    chunk.Put(&c.height);
    chunk.Put(&c.scale);
    // The read consumes all 12 bytes whether or not it resizes.
    EXPECT_EQ(plug.UnserializeEditorState(chunk, 0), 12);
    EXPECT_EQ(view.resizes, c.resized ? 1 : 0) << c.width << " " << c.height << " " << c.scale;
    EXPECT_EQ(view.width, c.expectedWidth);
    EXPECT_EQ(view.height, c.expectedHeight);
    EXPECT_EQ(view.scale, c.expectedScale);
    // With an editor open nothing is remembered.
    EXPECT_EQ(plug.GetRememberedWidth(), 0);
    EXPECT_EQ(plug.GetRememberedScale(), 0.0f);
  }
}

TEST(EditorState, ResizeWithNoEditorOpenDoesNothing)
{
  StatePlug plug;
  // With no view attached, the resize is dropped and nothing is remembered for the next editor.
  plug.ResizeEditor(1015, 229, 1.5f);
  EXPECT_EQ(plug.GetRememberedScale(), 0.0f);
}

TEST(SerializeParams, AppendsEveryStoredValueAsAFloat64InIndexOrder)
{
  StatePlug plug;
  plug.GetParam(0)->Set(-2.5);
  IByteChunk chunk;
  // Three slots of 8 bytes each make 24 bytes; slot 1 still holds its initial 1 and slot 2 holds
  // 0.
  EXPECT_TRUE(plug.SerializeParams(chunk));
  ASSERT_EQ(chunk.Size(), 24);
  std::vector<double> values(3);
  int pos = 0;
  for (double& v : values) pos = chunk.Get(&v, pos);
  EXPECT_EQ(values, (std::vector<double>{-2.5, 1.0, 0.0}));
}

TEST(UnserializeParams, StoresConstrainedValues)
{
  struct Case {
    std::vector<double> in;
    std::vector<double> stored;
  };
  // The double slot is clamped to -10..10 and the undeclared slot to 0..1. The integer slot is
  // rounded before clamping, so 1.5 becomes 2 and then 1.
  const Case cases[] = {
      {{1.23, 0.0, 0.25}, {1.23, 0.0, 0.25}},     // a double slot is not stepped
      {{-99.0, 0.6, 7.0}, {-10.0, 1.0, 1.0}},     // clamped, rounded, the undeclared slot to 0..1
      {{99.0, 0.5, -1.0}, {10.0, 1.0, 0.0}},      // a half rounds away from zero
      {{0.0, 0.49, 0.5}, {0.0, 0.0, 0.5}},
      {{0.0, 1.5, 0.0}, {0.0, 1.0, 0.0}},         // 2, clamped
  };
  for (const Case& c : cases) {
    StatePlug plug;
    // A full block returns the position after the third double, which is 24.
    EXPECT_EQ(plug.UnserializeParams(Doubles(c.in), 0), 24);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(plug.GetParam(i)->Value(), c.stored[i]) << "slot " << i << " from " << c.in[i];
  }
}

TEST(UnserializeParams, TheSlotWhereTheDataRunsOutGetsItsConstrainedZeroAndLaterSlotsKeepTheirs)
{
  struct Case {
    int bytes;
    std::vector<double> stored;
  };
  // Before: slot 0 at 5, slot 1 at 0, slot 2 at 0.75; the chunk holds 2, 1, 0.25.
  for (const Case& c : {Case{24, {2.0, 1.0, 0.25}}, Case{23, {2.0, 1.0, 0.0}}, Case{16, {2.0, 1.0, 0.0}},
                        Case{8, {2.0, 0.0, 0.75}}, Case{7, {0.0, 0.0, 0.75}}, Case{0, {0.0, 0.0, 0.75}}}) {
    StatePlug plug;
    plug.GetParam(0)->Set(5.0);
    plug.GetParam(1)->Set(0.0);
    plug.GetParam(2)->Set(0.75);
    IByteChunk whole = Doubles({2.0, 1.0, 0.25});
    // Copies only the first c.bytes bytes, giving a truncated block.
    const IByteChunk chunk = ChunkOf({whole.GetData(), whole.GetData() + c.bytes});
    // Any cut short of 24 bytes returns -1. With 8 bytes, slot 0 gets 2, slot 1 (whose double is
    // cut) gets its constrained 0, and slot 2 stays at 0.75. With 7 bytes, slot 0 itself drops
    // from 5 to 0.
    EXPECT_EQ(plug.UnserializeParams(chunk, 0), c.bytes == 24 ? 24 : -1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(plug.GetParam(i)->Value(), c.stored[i]) << c.bytes << " bytes, slot " << i;
  }
}

TEST(UnserializeParams, NotifiesEverySlotInOrderAfterAllValuesAreStored)
{
  for (int bytes : {24, 0}) {
    StatePlug plug;
    IByteChunk whole = Doubles({3.0, 0.0, 1.0});
    const IByteChunk chunk = ChunkOf({whole.GetData(), whole.GetData() + bytes});
    // The empty case starts at -1, so nothing is read at all, yet all three notifications still
    // arrive.
    plug.UnserializeParams(chunk, bytes == 0 ? -1 : 0);
    ASSERT_EQ(plug.calls.size(), 3u);
    const std::vector<double> state = {plug.GetParam(0)->Value(), plug.GetParam(1)->Value(), plug.GetParam(2)->Value()};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(plug.calls[i].idx, i);
      EXPECT_EQ(plug.calls[i].source, kPresetRecall);
      EXPECT_EQ(plug.calls[i].sampleOffset, -1);
      // Every notification sees the final state, so no slot is notified before all slots are
      // stored.
      EXPECT_EQ(plug.calls[i].values, state) << "call " << i;
    }
    if (bytes == 24) {
      EXPECT_EQ(state, (std::vector<double>{3.0, 0.0, 1.0}));
    }
  }
}

}  // namespace
