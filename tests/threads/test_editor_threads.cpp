// The editor opened off-screen through the binding's editor object on the host's UI thread,
// woken on a clock the test moves, used and closed, while the audio thread plays and hands the
// needle's value over. The images and the font are embedded in this program as in the library.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "AAX_EffectGUI.h"
#include "platform/igraphics/IControl.h"
#include "platform/igraphics/IGraphics.h"
#include "platform/iplug/AAX_CEffectGUI_IPLUG.h"
#include "platform/iplug/IPlugClock.h"
#include "tests/threads/threads_host.h"

#include <dlfcn.h>

namespace {

using namespace qvthreads;
using namespace std::chrono_literals;
using iplug::igraphics::IControl;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IMouseMod;

constexpr int kKnobs = 10;      // controls 0 to 9
constexpr int kSwitches = 15;   // controls 10 to 14
constexpr int kNeedle = 15;

class OffscreenContainer final : public AAX_IViewContainer {
public:
  int32_t GetType() override { return AAX_eViewContainer_Type_Offscreen; }
  void* GetPtr() override { return nullptr; }
  AAX_Result SetViewSize(const AAX_Size&) override { return AAX_SUCCESS; }
  AAX_Result HandleParameterMouseDown(AAX_CParamID, uint32_t) override { return AAX_ERROR_UNKNOWN_EXCEPTION; }
};

// The instance's editor object as the host holds it, on the UI thread.
class Editor {
public:
  Editor(HostInstance& host, iplug::TestClock& clock) : mHost(host), mClock(clock)
  {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&CreateParametersObject), &info) != 0) gModuleHandle = info.dli_fbase;
    mGUI = iplug::AAX_CEffectGUI_IPLUG::Create();
    mGUI->AddRef();
    EXPECT_EQ(mGUI->Initialize(host.effect), AAX_SUCCESS);
  }
  ~Editor()
  {
    mGUI->Uninitialize();
    mGUI->Release();
  }
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  void Open() { EXPECT_EQ(mGUI->SetViewContainer(&mContainer), AAX_SUCCESS); }
  void Close() { EXPECT_EQ(mGUI->SetViewContainer(nullptr), AAX_SUCCESS); }
  // The host's wake-up once the framework's 20 ms have passed: timers, then the redraw.
  void Wake()
  {
    mClock.Advance(20ms);
    EXPECT_EQ(mGUI->TimerWakeup(), AAX_SUCCESS);
  }
  // What the host reads back of the editor.
  void Draw()
  {
    AAX_Size size{};
    ASSERT_EQ(mGUI->GetViewSize(&size), AAX_SUCCESS);
    const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    void* found = nullptr;
    ASSERT_EQ(mGUI->QueryInterface(IID_AAX_IACFEffectGUI_Offscreen, &found), ACF_OK);
    auto* offscreen = static_cast<AAX_IACFEffectGUI_Offscreen*>(found);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    EXPECT_EQ(offscreen->DrawOffscreen(pixels.data(), w, h, w * 4), AAX_SUCCESS);
    offscreen->Release();
  }

  // Once the next wake-up has emptied the queue: every control but the needle at its parameter.
  void ExpectControlsShowTheirParameters()
  {
    Wake();
    for (int i = 0; i < kSwitches; ++i) {
      IControl& c = Control(i);
      EXPECT_EQ(c.GetValue(), mHost.plug->GetParam(c.GetParamIdx())->GetNormalized()) << "control " << i;
    }
  }

  IGraphics& UI() { return *mHost.plug->GetUI(); }
  IControl& Control(int i) { return *UI().GetControl(i); }

  // The window's mouse input, at a point in editor units.
  void Drag(float x, float y, float dy)
  {
    const float s = UI().GetDrawScale();
    UI().OnMouseDown(x * s, y * s, IMouseMod(true));
    UI().OnMouseMove(x * s, (y + dy) * s, IMouseMod(true));
    UI().OnMouseUp(x * s, (y + dy) * s, IMouseMod(true));
  }
  void DragControl(int i, float dy)
  {
    const auto r = Control(i).GetRECT();
    Drag(r.MW(), r.MH(), dy);
  }

private:
  HostInstance& mHost;
  iplug::TestClock& mClock;
  OffscreenContainer mContainer;
  AAX_IEffectGUI* mGUI = nullptr;
};

void Prepare(HostInstance& host)
{
  host.Set("1", 0.25);   // "Attack"
  host.Set("4", 0.75);   // "Input"
  host.Set("9", 0.75);   // "Mix"
  host.Set("15", 1.0);   // "Oversampling"
}

// The editor coming and going, drawing and being pushed a restored state changes nothing the
// audio thread plays; and the needle, after one more block, shows what it shows for the same
// playing without an editor until then.
TEST(EditorThreads, OpeningDrawingAndClosingLeaveTheOutputExact)
{
  iplug::TestClock clock;
  const Program program = Program::Make(240);
  const Program last = Program::Make(1);

  HostInstance host;
  Prepare(host);
  const Bytes state = host.Save();
  Editor editor(host, clock);
  const Take take = PlayWhile(host, program, [&] {
    for (int cycle = 0; cycle < 3; ++cycle) {
      editor.Open();
      for (int turn = 0; turn < 6; ++turn) {
        editor.Wake();
        if (turn == 2) editor.Draw();
        if (turn == 4) host.Restore(state);
      }
      editor.Close();
    }
    editor.Open();
  });
  Play(host, last);
  editor.Wake();
  const double needle = editor.Control(kNeedle).GetValue();

  HostInstance alone;
  Prepare(alone);
  const Take expected = Play(alone, program);
  Editor late(alone, clock);
  late.Open();
  Play(alone, last);
  late.Wake();

  EXPECT_TRUE(take.left == expected.left) << "left output changed";
  EXPECT_TRUE(take.right == expected.right) << "right output changed";
  EXPECT_GT(needle, 0.0) << "the tone is compressed";
  EXPECT_EQ(needle, late.Control(kNeedle).GetValue());
  late.Close();
  editor.Close();
}

// Knobs dragged, switches clicked, the host's own changes, restores that resize the open editor,
// closing and reopening, all while the audio plays: afterwards every control shows its
// parameter's value.
TEST(EditorThreads, GesturesHostChangesAndRestoresInTheOpenEditorDuringPlayback)
{
  iplug::TestClock clock;
  const std::vector<std::string>& ids = HostParameterIDs();
  HostInstance host;
  Editor editor(host, clock);
  Values values(4711);

  // States saved with the editor open at three scales.
  std::vector<Bytes> states;
  editor.Open();
  for (float scale : {1.0f, 1.5f, 0.75f}) {
    host.plug->ResizeEditor(kEditorWidth, kEditorHeight, scale);
    for (std::size_t i = 0; i + 1 < ids.size(); ++i) host.Set(ids[i].c_str(), values.Next());
    states.push_back(host.Save());
  }

  const Program program = Program::Make(400);
  PlayWhile(host, program, [&] {
    for (int turn = 0; turn < 120; ++turn) {
      const int control = turn % kSwitches;
      if (control < kKnobs) editor.DragControl(control, static_cast<float>(values.Next() * 120.0 - 60.0));
      else {
        const auto r = editor.Control(control).GetRECT();
        editor.Drag(r.MW(), r.MH(), 0.0f);
      }
      host.Set(ids[static_cast<std::size_t>(turn) % ids.size()].c_str(), values.Next());
      if (turn % 9 == 0) host.Restore(states[static_cast<std::size_t>(turn / 9) % states.size()]);
      editor.Wake();
      if (turn % 11 == 0) editor.Draw();
      if (turn == 60) {
        editor.Close();
        editor.Wake();
        editor.Open();
      }
    }
  });

  editor.ExpectControlsShowTheirParameters();
  editor.Close();
}

// A host change still waiting in the queue when a restore arrives must not reach the editor after
// the restored value, whether the editor is open at the restore or opens before the timer runs.
TEST(EditorThreads, AHostValueQueuedBeforeARestoreDoesNotOutliveIt)
{
  iplug::TestClock clock;
  for (bool openAtRestore : {true, false}) {
    SCOPED_TRACE(openAtRestore ? "open at the restore" : "opened after it");
    HostInstance host;
    const Bytes state = host.Save();  // "Bypass" 1
    Editor editor(host, clock);
    if (openAtRestore) editor.Open();
    host.Set("14", 0.0);  // waits for the 20 ms timer
    host.Restore(state);
    if (!openAtRestore) editor.Open();
    editor.Wake();
    EXPECT_EQ(host.plug->GetParam(kBypass)->Value(), 1.0);
    EXPECT_EQ(editor.Control(10).GetValue(), 1.0) << "IN";
    EXPECT_EQ(editor.Control(14).GetValue(), 1.0) << "meter face";
    editor.Close();
  }
}

// A host may automate from a thread of its own: those values reach the open editor only through
// the framework's queue, which the UI thread empties, while the audio plays and hands the needle
// over. Afterwards every control shows the value the automation left.
TEST(EditorThreads, HostAutomationFromAThreadOfItsOwnReachesTheOpenEditor)
{
  iplug::TestClock clock;
  const std::vector<std::string>& ids = HostParameterIDs();
  HostInstance host;
  Editor editor(host, clock);
  editor.Open();

  const Program program = Program::Make(300);
  PlayWhile(host, program, [&] {
    std::thread automation([&] {
      Values values(99);
      for (int i = 0; i < 600; ++i) host.Set(ids[static_cast<std::size_t>(i) % ids.size()].c_str(), values.Next());
    });
    for (int turn = 0; turn < 60; ++turn) {
      editor.Wake();
      if (turn % 15 == 0) editor.Draw();
      if (turn == 30) {
        editor.Close();
        editor.Open();
      }
    }
    automation.join();
  });

  editor.ExpectControlsShowTheirParameters();
  editor.Close();
}

}  // namespace
