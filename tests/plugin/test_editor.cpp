// The plug-in's editor as a host opens it: through the binding's editor object, off-screen, with the
// images and the font embedded in this test program as they are in the library.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AAX_EffectGUI.h"
#include "AAX_IACFEffectParameters.h"
#include "platform/igraphics/IGraphics.h"
#include "platform/iplug/AAX_CEffectGUI_IPLUG.h"
#include "platform/iplug/IPlugClock.h"
#include "plugin/Quovan.h"
#include "plugin/QuovanFactory.h"

#ifdef _WIN32
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

using namespace iplug::igraphics;
using namespace std::chrono_literals;

namespace {

// The host's side of one instance: its controller with automation, which records every gesture
// and answers a set request by setting the parameter, as a host does.
class AutomationController final : public AAX_IController, public AAX_IAutomationDelegate {
public:
  // The automation delegate is offered only while withAutomation is set, so a test can present a
  // host without automation.
  ACFRESULT QueryInterface(const acfIID& iid, void** out) override
  {
    if (!out) return ACF_E_POINTER;
    *out = nullptr;
    if (iid == IID_IACFUnknown || iid == IID_AAX_IController) *out = static_cast<AAX_IController*>(this);
    else if (iid == IID_AAX_IAutomationDelegate && withAutomation) *out = static_cast<AAX_IAutomationDelegate*>(this);
    if (!*out) return ACF_E_NOINTERFACE;
    return ACF_OK;
  }
  // Reference counts are fixed at 1 because the object is a member of EditorHost and is never
  // freed through Release.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }

  // Each query writes its answer and returns success through the comma operator; the host is a
  // fixed 48 kHz stereo host.
  AAX_Result GetSampleRate(double* rate) override { return *rate = 48000.0, AAX_SUCCESS; }
  AAX_Result GetInputStemFormat(AAX_EStemFormat* f) override { return *f = AAX_eStemFormat_Stereo, AAX_SUCCESS; }
  AAX_Result GetOutputStemFormat(AAX_EStemFormat* f) override { return *f = AAX_eStemFormat_Stereo, AAX_SUCCESS; }
  AAX_Result GetSignalLatency(int32_t* samples) QV_NONBLOCKING override { return *samples = 0, AAX_SUCCESS; }
  AAX_Result SetSignalLatency(int32_t) QV_NONBLOCKING override { return AAX_SUCCESS; }

  AAX_Result TouchParameter(AAX_CParamID id) override { return log.push_back(std::string("touch ") + id), AAX_SUCCESS; }
  // Logs the request and then applies it to the instance, as a host would. This requires effect to
  // be set before any gesture starts.
  AAX_Result PostSetValueRequest(AAX_CParamID id, double normalized) override
  {
    log.push_back(std::string("set ") + id);
    return effect->SetParameterNormalizedValue(id, normalized);
  }
  AAX_Result ReleaseParameter(AAX_CParamID id) override { return log.push_back(std::string("release ") + id), AAX_SUCCESS; }

  // Read by QueryInterface each time, so changing it affects later queries.
  bool withAutomation = true;
  AAX_IACFEffectParameters_V4* effect = nullptr;
  std::vector<std::string> log;
};

// An off-screen view container that records each size request and each press offered to the host.
class OffscreenContainer final : public AAX_IViewContainer {
public:
  int32_t GetType() override { return AAX_eViewContainer_Type_Offscreen; }
  void* GetPtr() override { return nullptr; }
  AAX_Result SetViewSize(const AAX_Size& size) override { return sizes.push_back(size), AAX_SUCCESS; }
  // Returning success means the host took the press; the editor then does nothing more with it.
  AAX_Result HandleParameterMouseDown(AAX_CParamID id, uint32_t modifiers) override
  {
    offers.push_back(std::string(id) + " " + std::to_string(modifiers));
    return takePresses ? AAX_SUCCESS : AAX_ERROR_UNKNOWN_EXCEPTION;
  }

  // Defaults to declining presses, so editor gestures go ahead.
  bool takePresses = false;
  std::vector<std::string> offers;
  std::vector<AAX_Size> sizes;
};

// This program, which embeds the resources as the library does.
void* TestModuleHandle()
{
#ifdef _WIN32
  // The handle of the running executable, which is where the test's resources are embedded.
  return GetModuleHandleW(nullptr);
#else
  Dl_info info{};
  // dladdr on one of this program's own functions gives the base address of the image holding it,
  // or null if the lookup fails.
  return dladdr(reinterpret_cast<void*>(&TestModuleHandle), &info) != 0 ? info.dli_fbase : nullptr;
#endif
}

// One instance made, initialised and driven as a host does, and its editor object.
class EditorHost {
public:
  explicit EditorHost(bool withResources = true)
  {
    // Set before the instance is created, so the editor looks its images and font up in this
    // program. Passing false leaves them missing.
    gModuleHandle = withResources ? static_cast<decltype(gModuleHandle)>(TestModuleHandle()) : nullptr;
    AAX_IEffectParameters* made = CreateParametersObject();
    // Casts down the inheritance chain one step at a time to reach the Quovan object behind the
    // parameters interface.
    plug = static_cast<Quovan*>(static_cast<iplug::IPlugAAX*>(static_cast<iplug::AAX_CIPlugParameters*>(made)));
    effect = made;
    // This reference and the editor's one below are each given up once in the destructor.
    effect->AddRef();
    // Wired before Initialize so that any set request the instance makes reaches a live effect.
    controller.effect = effect;
    EXPECT_EQ(effect->Initialize(static_cast<AAX_IController*>(&controller)), AAX_SUCCESS);
    gui = iplug::AAX_CEffectGUI_IPLUG::Create();
    gui->AddRef();
    EXPECT_EQ(gui->Initialize(effect), AAX_SUCCESS);
  }
  ~EditorHost()
  {
    // The editor goes before the instance it was initialised with; a null pointer marks a member a
    // test has already released.
    if (gui) {
      gui->Uninitialize();
      gui->Release();
    }
    if (effect) {
      effect->Uninitialize();
      effect->Release();
    }
  }
  EditorHost(const EditorHost&) = delete;
  EditorHost& operator=(const EditorHost&) = delete;

  // Opening gives the editor the off-screen container, and closing hands it null.
  void Open() { ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS); }
  void Close() { ASSERT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS); }
  IGraphics& UI() { return *plug->GetUI(); }
  IControl& Control(int i) { return *UI().GetControl(i); }

  // A host wake-up once the framework's 20 ms have passed.
  void Wake()
  {
    // The clock moves first so the wake-up finds the 20 ms elapsed and delivers the queued values.
    clock.Advance(20ms);
    gui->TimerWakeup();
  }

  void SetHost(const char* id, double normalized) { ASSERT_EQ(effect->SetParameterNormalizedValue(id, normalized), AAX_SUCCESS); }

  // One stereo block of a constant level.
  void Process(float level, int frames = 512)
  {
    // Both inputs carry the same constant level, and the outputs are discarded.
    std::vector<float> l(static_cast<std::size_t>(frames), level), r = l, outL(l.size()), outR(l.size());
    const float* in[] = {l.data(), r.data()};
    float* out[] = {outL.data(), outR.data()};
    plug->RenderAudio(in, 2, out, 2, nullptr, frames);
  }

  // Mouse input at a point in editor units, as the window reports it in pixels.
  void Press(float x, float y, IMouseMod mod = IMouseMod(true))
  {
    // Editor units are multiplied by the draw scale: at scale 1.5, (586, 60) arrives as (879, 90).
    const float s = UI().GetDrawScale();
    UI().OnMouseDown(x * s, y * s, mod);
  }
  void Release(float x, float y, IMouseMod mod = IMouseMod(true))
  {
    const float s = UI().GetDrawScale();
    UI().OnMouseUp(x * s, y * s, mod);
  }
  void Drag(float x, float y, float dy, IMouseMod mod = IMouseMod(true))
  {
    // Presses at the start point, moves once by dy, and releases at the end point, all with the
    // same modifiers.
    Press(x, y, mod);
    const float s = UI().GetDrawScale();
    UI().OnMouseMove(x * s, (y + dy) * s, mod);
    Release(x, y + dy, mod);
  }
  void Click(float x, float y)
  {
    Press(x, y);
    Release(x, y);
  }

  iplug::TestClock clock;
  AutomationController controller;
  OffscreenContainer container;
  Quovan* plug = nullptr;
  AAX_IACFEffectParameters_V4* effect = nullptr;
  AAX_IEffectGUI* gui = nullptr;
};

// The expected control: its parameter, its rectangle, its image's frame count, and whether it
// carries a pop-up action.
struct Placement {
  int param;
  IRECT rect;
  int frames;
  bool popup;
};

// In attach order, the background, the corner handle and the pop-up apart.
const Placement kLayout[] = {
    {kAttack, {557, 32, 616, 91}, 61, true},       {kRelease, {663, 32, 722, 91}, 61, true},
    {kMidGain, {139, 128, 198, 187}, 61, true},    {kMidFrequency, {33, 128, 92, 187}, 61, true},
    {kHF, {139, 32, 198, 91}, 61, true},           {kHPF, {34, 32, 93, 91}, 61, true},
    {kInput, {259, 41, 359, 141}, 61, true},       {kOutput, {400, 41, 500, 141}, 61, true},
    {kMix, {663, 128, 722, 187}, 61, true},        {kRatio, {557, 128, 616, 187}, 61, true},
    {kBypass, {357, 176, 403, 201}, 2, false},     {kSidechain, {96, 14, 142, 39}, 2, false},
    {kSlam, {619, 14, 665, 39}, 2, false},         {kOversampling, {788, 182, 972, 201}, 2, true},
    {kBypass, {762, 38, 1000, 171}, 2, false},     {kMeter, {797, 50, 962, 157}, 61, false},
};
// Indices into kLayout and into the editor's controls. The IN button and the meter face both carry
// kBypass.
constexpr int kInButton = 10;
constexpr int kMeterFace = 14;
constexpr int kNeedle = 15;

// Only valid for controls that are bitmap controls, which all sixteen are.
int FrameOf(IControl& c) { return static_cast<IBitmapControl&>(c).GetFrame(); }

TEST(EditorLayout, EveryControlAtItsPlaceWithItsImage)
{
  EditorHost host;
  host.Open();
  IGraphics& ui = host.UI();
  EXPECT_EQ(ui.Width(), 1015);
  EXPECT_EQ(ui.Height(), 229);
  EXPECT_EQ(ui.FPS(), 60);
  EXPECT_EQ(ui.GetDrawScale(), 1.0f);
  ASSERT_NE(ui.GetBackgroundControl(), nullptr);
  EXPECT_EQ(ui.GetBackgroundControl()->GetRECT(), IRECT(0, 0, 1015, 229));
  ASSERT_NE(ui.GetCornerResizer(), nullptr);
  // The corner handle is a 20 by 20 square in the window's bottom-right corner.
  EXPECT_EQ(ui.GetCornerResizer()->GetRECT(), IRECT(995, 209, 1015, 229));
  ASSERT_NE(ui.GetBubbleControl(), nullptr);
  EXPECT_FALSE(ui.GetBubbleControl()->IsShown());
  EXPECT_TRUE(ui.MouseOverEnabled());
  EXPECT_FALSE(ui.MultiTouchEnabled()) << "no touch digitizer here";

  ASSERT_EQ(ui.NControls(), 16);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE("control " + std::to_string(i));
    IControl& c = host.Control(i);
    const Placement& p = kLayout[i];
    EXPECT_EQ(c.GetParamIdx(), p.param);
    EXPECT_EQ(c.GetRECT(), p.rect);
    // A control has an action function exactly where the pop-up is expected.
    EXPECT_EQ(static_cast<bool>(c.GetActionFunction()), p.popup);
    auto* bitmap = dynamic_cast<IBitmapControl*>(&c);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetBitmap().N(), p.frames);
    const bool knob = dynamic_cast<IBKnobControl*>(&c) != nullptr;
    const bool toggle = dynamic_cast<IBSwitchControl*>(&c) != nullptr;
    // The first ten controls are knobs, the next five are switches, and the last one, the needle,
    // is neither.
    EXPECT_EQ(knob, i < 10);
    EXPECT_EQ(toggle, i >= 10 && i < 15);
  }
  // The strips keep their own frame heights: the needle's 107 of 6557 units, the face's 133.
  EXPECT_EQ(static_cast<IBitmapControl&>(host.Control(kNeedle)).GetBitmap().FrameHeight(), 107);
  EXPECT_EQ(static_cast<IBitmapControl&>(host.Control(kMeterFace)).GetBitmap().FrameHeight(), 133);
}

TEST(EditorLayout, OpensWithEveryControlAtItsParameterAndTheNeedleAtRest)
{
  EditorHost host;
  host.SetHost("1", 0.25);   // "Attack"
  host.SetHost("14", 0.0);   // "Bypass" off
  host.SetHost("15", 1.0);   // "Oversampling" on
  host.Process(0.9f);        // a meter value waits for an editor
  host.Open();
  // Values the host set before the editor existed are read when it opens.
  EXPECT_DOUBLE_EQ(host.Control(0).GetValue(), 0.25);
  EXPECT_EQ(host.Control(kInButton).GetValue(), 0.0);
  EXPECT_EQ(host.Control(kMeterFace).GetValue(), 0.0);
  EXPECT_EQ(host.Control(13).GetValue(), 1.0);
  EXPECT_EQ(FrameOf(host.Control(kNeedle)), 1) << "until the next block after the editor opens";
  // With value 1 on its two-frame strip, the oversampling switch shows frame 2.
  EXPECT_EQ(FrameOf(host.Control(13)), 2);
}

TEST(EditorGestures, AKnobDragReachesTheHostAsATouchedGesture)
{
  EditorHost host;
  host.Open();
  // "Attack" from its default up by a quarter of a sweep: 59 units of the 236 a sweep takes.
  const double before = host.Control(0).GetValue();
  host.Drag(586, 60, -59);
  const double after = host.plug->GetParam(kAttack)->GetNormalized();
  // A quarter of a sweep moves the normalised value by 0.25, and the control shows the parameter's
  // value.
  EXPECT_NEAR(after, before + 0.25, 1e-9);
  EXPECT_NEAR(host.Control(0).GetValue(), after, 1e-12);
  // The host sees touch first, a set request next, and release last; any further sets may come in
  // between.
  ASSERT_GE(host.controller.log.size(), 3u);
  EXPECT_EQ(host.controller.log.front(), "touch 1");
  EXPECT_EQ(host.controller.log[1], "set 1");
  EXPECT_EQ(host.controller.log.back(), "release 1");
  // Before the drag, the press is offered to the host with no modifiers, and the host declines it.
  EXPECT_EQ(host.container.offers.front(), "1 0");
  EXPECT_TRUE(host.UI().GetBubbleControl()->IsShown());
}

TEST(EditorGestures, APressTheHostTakesDoesNothingMore)
{
  EditorHost host;
  host.container.takePresses = true;
  host.Open();
  const double before = host.plug->GetParam(kAttack)->Value();
  host.Drag(586, 60, -59, IMouseMod(true, false, true));
  // After the host takes the press, the drag changes nothing, logs no gesture, and is offered only
  // once.
  EXPECT_EQ(host.plug->GetParam(kAttack)->Value(), before);
  EXPECT_TRUE(host.controller.log.empty());
  ASSERT_EQ(host.container.offers.size(), 1u);
  EXPECT_EQ(host.container.offers[0], "1 1") << "the identifier and Shift";
}

TEST(EditorGestures, TheBypassPairFollowsEitherSwitchAndTheHost)
{
  EditorHost host;
  host.Open();
  // The instance starts with Bypass at 1.0.
  ASSERT_EQ(host.plug->GetParam(kBypass)->Value(), 1.0);
  host.Click(380, 188);  // IN
  EXPECT_EQ(host.plug->GetParam(kBypass)->Value(), 0.0);
  EXPECT_EQ(FrameOf(host.Control(kInButton)), 1);
  // Both controls of kBypass change together when either one is clicked.
  EXPECT_EQ(FrameOf(host.Control(kMeterFace)), 1);
  host.Click(770, 160);  // the meter face, outside the needle
  EXPECT_EQ(host.plug->GetParam(kBypass)->Value(), 1.0);
  EXPECT_EQ(FrameOf(host.Control(kInButton)), 2);
  // (880, 100) falls inside both the needle's and the face's rectangles. The needle takes the
  // click, so Bypass stays as it is.
  host.Click(880, 100);  // inside the needle's rectangle
  EXPECT_EQ(host.plug->GetParam(kBypass)->Value(), 1.0);
  EXPECT_FALSE(host.UI().GetBubbleControl()->IsShown()) << "none of these shows the pop-up";

  host.SetHost("14", 0.0);
  // A host change reaches the controls only through Wake.
  EXPECT_EQ(FrameOf(host.Control(kMeterFace)), 2) << "host values wait for the 20 ms queue";
  host.Wake();
  EXPECT_EQ(FrameOf(host.Control(kInButton)), 1);
  EXPECT_EQ(FrameOf(host.Control(kMeterFace)), 1);
}

TEST(EditorValues, TheNeedleFollowsTheProcessingOnTheUIThread)
{
  EditorHost host;
  host.Open();
  host.Process(0.9f, 4800);  // well above the threshold: gain reduction
  // After processing, the needle stays at its resting frame until a wake-up.
  EXPECT_EQ(FrameOf(host.Control(kNeedle)), 1) << "the audio thread never touches the controls";
  host.Wake();
  const double level = host.plug->GetParam(kMeter)->Value();
  // The meter's level reaches the needle without being written into the parameter.
  EXPECT_EQ(level, 0.0) << "the stored value of the meter slot does not change";
  const double shown = host.Control(kNeedle).GetValue();
  EXPECT_GT(shown, 0.0);
  // The frame is derived from the shown value across the 61-frame strip.
  EXPECT_EQ(FrameOf(host.Control(kNeedle)), FrameForValue(shown, 61));

  host.SetHost("14", 0.0);  // pass-through hands over 1.0
  host.Wake();
  host.Process(0.1f);
  host.Wake();
  // With Bypass off, the meter hands over 1.0, which puts the needle on its last frame, 61.
  EXPECT_EQ(FrameOf(host.Control(kNeedle)), 61);
}

TEST(EditorValues, AHostValueIsIgnoredByTheControlTheMouseHolds)
{
  EditorHost host;
  host.Open();
  host.Press(586, 60);
  host.SetHost("1", 1.0);
  host.Wake();
  // While the mouse holds the knob, a queued host value is not applied to it.
  EXPECT_NE(host.Control(0).GetValue(), 1.0);
  host.Release(586, 60);
  // The value is sent again after release, because the one sent earlier was not applied.
  host.SetHost("1", 1.0);
  host.Wake();
  EXPECT_EQ(host.Control(0).GetValue(), 1.0);
}

TEST(EditorValues, ATypedNeedleValueIsClampedAndStoredUntilTheNextBlock)
{
  EditorHost host;
  host.Open();
  const float s = host.UI().GetDrawScale();
  // A double-click on the needle opens text entry over its value.
  host.UI().OnMouseDblClick(880 * s, 100 * s, IMouseMod(true));
  ASSERT_TRUE(host.UI().TextEntryIsOpen());
  EXPECT_EQ(host.UI().GetTextEntryRect(), IRECT(859.5f, 95.5f, 899.5f, 111.5f));
  // Eight backspaces clear the shown text before "7" is typed.
  for (char ch : std::string("\b\b\b\b\b\b\b\b7"))
    host.UI().OnKeyDown(ch == '\b' ? IKeyPress{kVK_BACK} : IKeyPress{kVK_NONE, static_cast<char32_t>(ch)});
  host.UI().OnKeyDown(IKeyPress{kVK_RETURN});
  EXPECT_EQ(host.plug->GetParam(kMeter)->Value(), 1.0) << "7 is clamped to 0..1";
  EXPECT_EQ(FrameOf(host.Control(kNeedle)), 61);
  host.Process(0.0f);
  host.Wake();
  // After the next block, the processing replaces the typed value.
  EXPECT_LT(FrameOf(host.Control(kNeedle)), 61) << "the next block sets the needle again";
}

TEST(EditorLifecycle, ReopeningRestoresSizeScaleAndValues)
{
  EditorHost host;
  host.Open();
  host.plug->ResizeEditor(1015, 229, 1.5f);
  host.SetHost("4", 0.75);  // "Input"
  host.Process(0.9f, 4800);
  host.Wake();
  host.Close();
  // Closing discards the editor itself but keeps its scale.
  EXPECT_EQ(host.plug->GetUI(), nullptr);
  EXPECT_EQ(host.plug->GetRememberedScale(), 1.5f);
  AAX_Size size{};
  ASSERT_EQ(host.gui->GetViewSize(&size), AAX_SUCCESS);
  // 1015 × 1.5 = 1522.5 and 229 × 1.5 = 343.5; the reported size drops the fractions.
  EXPECT_EQ(size.width, 1522.0f);
  EXPECT_EQ(size.height, 343.0f);

  host.Open();
  EXPECT_EQ(host.UI().GetDrawScale(), 1.5f);
  EXPECT_EQ(host.UI().WindowWidth(), 1522);
  EXPECT_EQ(host.UI().NControls(), 16);
  // Control 6 is the Input knob, and it reopens at the host's 0.75.
  EXPECT_DOUBLE_EQ(host.Control(6).GetValue(), 0.75);
  // The needle reopens at rest, even though a meter value was delivered before closing.
  EXPECT_EQ(FrameOf(host.Control(kNeedle)), 1);
}

TEST(EditorLifecycle, ReleasingTheInstanceWithTheEditorOpenClosesIt)
{
  auto host = std::make_unique<EditorHost>();
  host->Open();
  host->Drag(586, 60, -20);
  // The instance goes first, its editor still open; the editor object then has nothing to close.
  host->effect->Uninitialize();
  host->effect->Release();
  // The pointers are cleared so that the EditorHost destructor does not release either object a
  // second time.
  host->effect = nullptr;
  host->gui->Release();
  host->gui = nullptr;
  host.reset();  // the address sanitizer reports what is left behind
  SUCCEED();
}

TEST(EditorLifecycle, AMissingImageStillOpensTheEditor)
{
  // The cache is cleared so bitmaps decoded by earlier tests cannot stand in for the missing
  // resources.
  IGraphics::ClearBitmapCache();  // decoded by earlier tests, from the resources this one has not
  EditorHost host(false);
  host.Open();
  ASSERT_EQ(host.UI().NControls(), 16);
  for (int i = 0; i < 16; ++i) {
    // Each missing image has no frames, and its control has an empty rectangle.
    EXPECT_EQ(static_cast<IBitmapControl&>(host.Control(i)).GetBitmap().N(), 0);
    EXPECT_TRUE(host.Control(i).GetRECT().Empty());
  }
  // A click, a full draw and a wake-up must all run on the image-less editor.
  host.Click(586, 60);
  host.UI().DrawAll();
  host.Wake();
}

#ifndef _WIN32
// What the editor draws, read back as a host does.
std::vector<std::uint8_t> Snapshot(EditorHost& host, int& w, int& h)
{
  AAX_Size size{};
  EXPECT_EQ(host.gui->GetViewSize(&size), AAX_SUCCESS);
  w = static_cast<int>(size.width);
  h = static_cast<int>(size.height);
  void* found = nullptr;
  // The off-screen drawing interface is taken from the editor object and released after one draw.
  EXPECT_EQ(host.gui->QueryInterface(IID_AAX_IACFEffectGUI_Offscreen, &found), ACF_OK);
  auto* offscreen = static_cast<AAX_IACFEffectGUI_Offscreen*>(found);
  // Four bytes per pixel, with rows packed at w × 4 bytes.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
  EXPECT_EQ(offscreen->DrawOffscreen(pixels.data(), w, h, w * 4), AAX_SUCCESS);
  offscreen->Release();
  return pixels;
}

// Pixels that differ between two snapshots, as a bounding rectangle in pixels; empty when none.
IRECT Changed(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int w, int h)
{
  IRECT r;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
      // Only the first three bytes of each pixel are compared; the fourth is skipped.
      if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2])
        r = r.Union(IRECT(float(x), float(y), float(x + 1), float(y + 1)));
    }
  return r;
}

bool Inside(const IRECT& inner, const IRECT& outer)
{
  // Edges may coincide with each other.
  return inner.L >= outer.L && inner.T >= outer.T && inner.R <= outer.R && inner.B <= outer.B;
}

TEST(EditorSnapshot, TheBackgroundFillsTheWindowAtEveryScale)
{
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    EditorHost host;
    host.Open();
    host.plug->ResizeEditor(1015, 229, scale);
    int w = 0, h = 0;
    const std::vector<std::uint8_t> pixels = Snapshot(host, w, h);
    // At scale 2, the window is 2030 by 458 pixels.
    EXPECT_EQ(w, static_cast<int>(1015 * scale));
    EXPECT_EQ(h, static_cast<int>(229 * scale));
    // Every fourth byte, starting at index 3, must be 255 for each pixel.
    for (std::size_t i = 3; i < pixels.size(); i += 4) ASSERT_EQ(pixels[i], 255) << "pixel " << i / 4;
  }
}

TEST(EditorSnapshot, AValueChangeRedrawsOnlyItsControl)
{
  EditorHost host;
  host.Open();
  int w = 0, h = 0;
  const std::vector<std::uint8_t> before = Snapshot(host, w, h);
  host.SetHost("4", 1.0);  // "Input" at its maximum
  const std::vector<std::uint8_t> knob = Snapshot(host, w, h);
  const IRECT input = Changed(before, knob, w, h);
  EXPECT_FALSE(input.Empty());
  // The change from the Input knob stays within that knob's rectangle.
  EXPECT_TRUE(Inside(input, kLayout[6].rect)) << input.L << "," << input.T << "," << input.R << "," << input.B;

  host.SetHost("14", 0.0);  // "Bypass" off: the button and the face go dark
  const std::vector<std::uint8_t> bypassed = Snapshot(host, w, h);
  const IRECT pair = Changed(knob, bypassed, w, h);
  // Turning Bypass off changes pixels only within the button and the meter face, and within each
  // of them.
  EXPECT_TRUE(Inside(pair, kLayout[kInButton].rect.Union(kLayout[kMeterFace].rect)));
  EXPECT_FALSE(Changed(knob, bypassed, w, h).Intersect(kLayout[kInButton].rect).Empty());
  EXPECT_FALSE(Changed(knob, bypassed, w, h).Intersect(kLayout[kMeterFace].rect).Empty());
}
#endif

}  // namespace
