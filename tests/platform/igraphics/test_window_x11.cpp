// The editor in a real X11 window on a private Xvfb server: the child window, input from outside
// the program (xdotool), what the window shows (read back from the server), cursors, two editors
// at once, and teardown, also of a parent that is already gone.

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "platform/igraphics/GLSurface.h"
#include "platform/igraphics/IGraphicsWin.h"
#include "platform/iplug/IPlugTimer.h"
#include "tests/platform/igraphics/drawing_fixture.h"
#include "tests/platform/igraphics/igraphics_fixture.h"
#include "tests/support/xvfb_server.h"

// Last: Xlib's macros (Bool, Status, None) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qvtest {
namespace {

using namespace std::chrono_literals;

const auto* const gServer = testing::AddGlobalTestEnvironment(new qvtest::XvfbServer);

// The test's own errors (a window asked about after it is gone) are counted, not fatal.
int gXErrors = 0;
int CountError(Display*, XErrorEvent*) { return ++gXErrors, 0; }

std::vector<std::uint8_t> StripPng(int w, int h, const std::vector<RGBA>& frames)
{
  const auto image = SolidStrip(w, h, frames, 1);
  std::vector<std::uint8_t> png;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(context);
        out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &png, image->Width(), image->Height(), 4, image->Pixels(), image->Width() * 4);
  return png;
}

// The knob's 61 frames run from blue to red, so each value has a colour of its own.
RGBA KnobFrame(int frame) { return {(frame - 1) * 4, 0, 255 - (frame - 1) * 4, 255}; }
const RGBA kPanel{40, 40, 40, 255}, kSwitchOff{128, 128, 128, 255}, kSwitchOn{0, 0, 255, 255};

FakeResources& WindowResources()
{
  static FakeResources* resources = [] {
    auto* r = new FakeResources;
    r->Add("PNG", "\"BG@2X.PNG\"", StripPng(2030, 458, {kPanel}));
    std::vector<RGBA> knob;
    for (int f = 1; f <= 61; ++f) knob.push_back(KnobFrame(f));
    r->Add("PNG", "\"KNOB@2X.PNG\"", StripPng(118, 118, knob));
    r->Add("PNG", "\"SWITCH@2X.PNG\"", StripPng(92, 50, {kSwitchOff, kSwitchOn}));
    return r;
  }();
  return *resources;
}

// Editor units at scale 1: the "Attack" knob (100, 50, 159, 109) and the "SLAM" switch
// (300, 100, 346, 125) over the panel, with the corner handle and the pop-up.
constexpr float kKnobX = 129.5f, kKnobY = 79.5f, kSwitchX = 323.0f, kSwitchY = 112.0f;

void LayoutWindowEditor(IGraphics* g)
{
  g->AttachCornerResizer(EUIResizerMode::Scale, false, IColor(10, 0, 0, 0), COLOR_BLACK, COLOR_BLACK, 20.0f);
  g->AttachBackground("BG.png");
  g->EnableMouseOver(true);
  g->AttachBubbleControl(DEFAULT_TEXT);
  g->AttachControl(new IBKnobControl(100, 50, g->LoadBitmap("KNOB.png", 61), kAttack, EDirection::Vertical, 4.0))
      ->SetActionFunction(ShowBubbleVerticalActionFunc);
  g->AttachControl(new IBSwitchControl(300, 100, g->LoadBitmap("SWITCH.png", 2), kSlam));
}

// The frame a knob shows for a normalised value.
int FrameFor(double v) { return std::clamp(static_cast<int>(v * 60.0 + 0.5) + 1, 1, 61); }

// One editor as the framework opens it in a native parent.
struct Editor {
  TestDelegate dlg;
  Window window = 0;

  explicit Editor(Window parent)
  {
    dlg.mMakeGraphicsFunc = [this]() -> IGraphics* {
      auto* g = new IGraphicsWin(dlg, 1015, 229, 60, 1.0f);
      g->SetResourceSource(&WindowResources());
      return g;
    };
    dlg.mLayoutFunc = LayoutWindowEditor;
    window = static_cast<Window>(reinterpret_cast<std::uintptr_t>(dlg.OpenWindow(reinterpret_cast<void*>(parent))));
  }
  ~Editor() { dlg.CloseWindow(); }
  IGraphics& UI() const { return *dlg.GetUI(); }
  // Window pixels for editor units.
  int Px(float units) const { return static_cast<int>(units * UI().GetDrawScale() * UI().GetScreenScale()); }
};

class WindowTest : public testing::Test {
protected:
  void SetUp() override
  {
    mPrevious = XSetErrorHandler(&CountError);
    dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
  }
  void TearDown() override
  {
    editors.clear();
    if (dpy) XCloseDisplay(dpy);
    XSetErrorHandler(mPrevious);
  }

  // A top-level window of the host's kind at (x, y); the server has no window manager, so it
  // stays where it is put.
  Window Parent(int x, int y, int w = 1280, int h = 390)
  {
    Window p = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                                   0, 0, 0);
    XMapWindow(dpy, p);
    XSync(dpy, False);
    return p;
  }

  Editor& Open(Window parent)
  {
    editors.push_back(std::make_unique<Editor>(parent));
    EXPECT_NE(editors.back()->window, 0u);
    return *editors.back();
  }

  // Runs the UI thread's loop until pred holds; false after 5 s without it.
  template <class Pred>
  bool PumpUntil(Pred pred)
  {
    const auto end = std::chrono::steady_clock::now() + 5s;
    for (;;) {
      iplug::Timer::ProcessTimers();
      if (pred()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(2ms);
    }
  }

  static void Xdotool(const std::string& args)
  {
    ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args;
  }
  static std::string Win(const Editor& e) { return std::to_string(e.window); }

  // What the server shows at a pixel of the window.
  RGBA PixelAt(Window w, int x, int y)
  {
    XImage* image = XGetImage(dpy, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return {};
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff), 255};
  }
  bool Shows(const Editor& e, float x, float y, const RGBA& c)
  {
    return PumpUntil([&] { return Near(PixelAt(e.window, e.Px(x), e.Px(y)), c, 3); });
  }

  bool Exists(Window w)
  {
    XWindowAttributes attrs;
    gXErrors = 0;
    const Status ok = XGetWindowAttributes(dpy, w, &attrs);
    XSync(dpy, False);
    return ok != 0 && gXErrors == 0;
  }
  std::pair<int, int> Size(Window w)
  {
    XWindowAttributes attrs{};
    XGetWindowAttributes(dpy, w, &attrs);
    return {attrs.width, attrs.height};
  }

  Display* dpy = nullptr;
  std::vector<std::unique_ptr<Editor>> editors;
  int (*mPrevious)(Display*, XErrorEvent*) = nullptr;
};

TEST_F(WindowTest, OpensAChildOfTheParentAtTheWindowSizeAndDrawsTheEditor)
{
  const Window parent = Parent(0, 0);
  Editor& e = Open(parent);
  Window root, parentOf, *children = nullptr;
  unsigned n = 0;
  ASSERT_TRUE(XQueryTree(dpy, e.window, &root, &parentOf, &children, &n));
  if (children) XFree(children);
  EXPECT_EQ(parentOf, parent);
  EXPECT_EQ(Size(e.window), std::make_pair(1015, 229));
  // Attack at 500 of 20..800.
  EXPECT_TRUE(Shows(e, kKnobX, kKnobY, KnobFrame(FrameFor(480.0 / 780.0))));
  EXPECT_TRUE(Shows(e, kSwitchX, kSwitchY, kSwitchOff));
  EXPECT_TRUE(Shows(e, 500, 200, kPanel));
  // The context reads back what the window shows.
  std::vector<std::uint8_t> rgba(1015u * 229u * 4u);
  ASSERT_TRUE(e.UI().ReadPixels(rgba.data()));
  const Pixels read{1015, 229, rgba};
  EXPECT_TRUE(Near(read.At(130, 80), KnobFrame(FrameFor(480.0 / 780.0)), 3)) << read.At(130, 80);
  EXPECT_TRUE(Near(read.At(323, 112), kSwitchOff, 3)) << read.At(323, 112);
}

TEST_F(WindowTest, OpensAtTheRememberedScale)
{
  const Window parent = Parent(0, 0);
  Editor e0(parent);
  e0.dlg.CloseWindow();
  // What the framework remembers from a closing or a restored state.
  iplug::IByteChunk chunk;
  const std::int32_t w = 1015, h = 229;
  const float scale = 1.5f;
  chunk.Put(&w);
  chunk.Put(&h);
  chunk.Put(&scale);
  ASSERT_GT(e0.dlg.UnserializeEditorState(chunk, 0), 0);
  e0.window = static_cast<Window>(reinterpret_cast<std::uintptr_t>(e0.dlg.OpenWindow(reinterpret_cast<void*>(parent))));
  ASSERT_NE(e0.window, 0u);
  EXPECT_EQ(Size(e0.window), std::make_pair(1522, 343));
  EXPECT_TRUE(Shows(e0, kKnobX, kKnobY, KnobFrame(FrameFor(480.0 / 780.0))));
}

TEST_F(WindowTest, KnobDragFromOutsideTurnsTheKnobWithTheCursorHiddenWhileHeld)
{
  Editor& e = Open(Parent(0, 0));
  ASSERT_TRUE(Shows(e, kKnobX, kKnobY, KnobFrame(FrameFor(480.0 / 780.0))));
  Xdotool("mousemove --window " + Win(e) + " 130 80 mousedown 1");
  ASSERT_TRUE(PumpUntil([&] { return e.UI().GetCapturedControl() != nullptr; }));
  EXPECT_TRUE(e.UI().IsCursorHidden());
  // 40 pixels up on a 59-unit knob at gearing 4.
  Xdotool("mousemove --window " + Win(e) + " 130 40 mouseup 1");
  ASSERT_TRUE(PumpUntil([&] { return e.UI().GetCapturedControl() == nullptr; }));
  EXPECT_FALSE(e.UI().IsCursorHidden());
  const double v = 480.0 / 780.0 + 40.0 / 236.0;
  EXPECT_NEAR(e.dlg.Param(kAttack).Value(), 20.0 + 780.0 * v, 1.0);
  EXPECT_TRUE(Shows(e, kKnobX, kKnobY, KnobFrame(FrameFor(v))));
  EXPECT_EQ(e.dlg.Count(TestDelegate::Call::Begin), 1);
  EXPECT_EQ(e.dlg.Count(TestDelegate::Call::End), 1);
}

TEST_F(WindowTest, WheelAndRightButtonReachTheKnob)
{
  Editor& e = Open(Parent(0, 0));
  ASSERT_TRUE(Shows(e, kKnobX, kKnobY, KnobFrame(FrameFor(480.0 / 780.0))));
  // Button 4: one notch up, 0.01.
  Xdotool("mousemove --window " + Win(e) + " 130 80 click 4");
  ASSERT_TRUE(PumpUntil([&] { return e.dlg.Param(kAttack).Value() > 500.0; }));
  EXPECT_NEAR(e.dlg.Param(kAttack).GetNormalized(), 480.0 / 780.0 + 0.01, 0.002);
  Xdotool("click 5 click 5");
  ASSERT_TRUE(PumpUntil([&] { return e.dlg.Param(kAttack).Value() < 500.0; }));
  // The right button opens the (empty) context menu and changes nothing.
  const double before = e.dlg.Param(kAttack).Value();
  Xdotool("click 3");
  ASSERT_TRUE(PumpUntil([&] { return e.UI().NPopupMenusRequested() == 1; }));
  EXPECT_EQ(e.dlg.Param(kAttack).Value(), before);
}

TEST_F(WindowTest, SwitchClickTogglesAndShows)
{
  Editor& e = Open(Parent(0, 0));
  ASSERT_TRUE(Shows(e, kSwitchX, kSwitchY, kSwitchOff));
  Xdotool("mousemove --window " + Win(e) + " 323 112 click 1");
  ASSERT_TRUE(PumpUntil([&] { return e.dlg.Param(kSlam).Value() == 1.0; }));
  EXPECT_TRUE(Shows(e, kSwitchX, kSwitchY, kSwitchOn));
  // Outside the switch nothing else moved.
  EXPECT_TRUE(Shows(e, kKnobX, kKnobY, KnobFrame(FrameFor(480.0 / 780.0))));
  // Slower than a double-click: a second toggle, not a text entry.
  std::this_thread::sleep_for(500ms);
  Xdotool("click 1");
  ASSERT_TRUE(PumpUntil([&] { return e.dlg.Param(kSlam).Value() == 0.0; }));
  EXPECT_FALSE(e.UI().TextEntryIsOpen());
  EXPECT_TRUE(Shows(e, kSwitchX, kSwitchY, kSwitchOff));
}

TEST_F(WindowTest, DoubleClickOpensTheEntryAndTypedTextSetsTheValue)
{
  Editor& e = Open(Parent(0, 0));
  ASSERT_TRUE(Shows(e, kKnobX, kKnobY, KnobFrame(FrameFor(480.0 / 780.0))));
  Xdotool("mousemove --window " + Win(e) + " 130 80 click --repeat 2 --delay 60 1");
  ASSERT_TRUE(PumpUntil([&] { return e.UI().TextEntryIsOpen(); }));
  EXPECT_EQ(e.UI().GetTextEntryControl(), e.UI().GetControl(0));
  // A double-click does not reset the value.
  EXPECT_EQ(e.dlg.Param(kAttack).Value(), 500.0);
  // The press gave this window the keyboard.
  Xdotool("type 110");
  ASSERT_TRUE(PumpUntil([&] { return e.UI().GetTextEntryString() == "110"; }));
  // type takes every word after it as text.
  Xdotool("key BackSpace");
  Xdotool("type 0");
  Xdotool("key Return");
  ASSERT_TRUE(PumpUntil([&] { return !e.UI().TextEntryIsOpen(); }));
  EXPECT_EQ(e.dlg.Param(kAttack).Value(), 110.0);
  EXPECT_TRUE(Shows(e, kKnobX, kKnobY, KnobFrame(FrameFor(90.0 / 780.0))));
}

TEST_F(WindowTest, EscapeClosesTheEntryWithoutAChange)
{
  Editor& e = Open(Parent(0, 0));
  ASSERT_TRUE(PumpUntil([&] { return e.UI().NRepaintedRects() > 0; }));
  Xdotool("mousemove --window " + Win(e) + " 130 80 click --repeat 2 --delay 60 1");
  ASSERT_TRUE(PumpUntil([&] { return e.UI().TextEntryIsOpen(); }));
  Xdotool("type 42");
  Xdotool("key Escape");
  ASSERT_TRUE(PumpUntil([&] { return !e.UI().TextEntryIsOpen(); }));
  EXPECT_EQ(e.dlg.Param(kAttack).Value(), 500.0);
}

TEST_F(WindowTest, CornerHandleShowsTheResizeCursorAndItsDragResizesTheWindow)
{
  Editor& e = Open(Parent(0, 0));
  ASSERT_TRUE(Shows(e, kKnobX, kKnobY, KnobFrame(FrameFor(480.0 / 780.0))));
  Xdotool("mousemove --window " + Win(e) + " 1005 219");
  ASSERT_TRUE(PumpUntil([&] { return e.UI().GetCursor() == ECursor::SIZENWSE; }));
  // Away from it, the arrow again.
  Xdotool("mousemove --window " + Win(e) + " 500 200");
  ASSERT_TRUE(PumpUntil([&] { return e.UI().GetCursor() == ECursor::ARROW; }));

  // Outwards by a factor min(1206 / 1005, 300 / 219) = 1.2.
  Xdotool("mousemove --window " + Win(e) + " 1005 219 mousedown 1 mousemove --window " + Win(e) + " 1206 300 mouseup 1");
  ASSERT_TRUE(PumpUntil([&] { return e.UI().GetCapturedControl() == nullptr && e.UI().GetDrawScale() > 1.0f; }));
  EXPECT_NEAR(e.UI().GetDrawScale(), 1.2f, 1e-4f);
  ASSERT_TRUE(PumpUntil([&] { return Size(e.window) == std::make_pair(e.UI().WindowWidth(), e.UI().WindowHeight()); }));
  EXPECT_EQ(e.UI().WindowWidth(), 1218);
  // Redrawn whole at the new scale: the knob where it now is, the panel out to the new corner.
  EXPECT_TRUE(Shows(e, kKnobX, kKnobY, KnobFrame(FrameFor(480.0 / 780.0))));
  EXPECT_TRUE(Shows(e, 900, 150, kPanel));
  EXPECT_TRUE(Shows(e, kSwitchX, kSwitchY, kSwitchOff));

  // A double-click on the handle: back to 1015 by 229.
  Xdotool("mousemove --window " + Win(e) + " " + std::to_string(e.UI().WindowWidth() - 5) + " " +
          std::to_string(e.UI().WindowHeight() - 5) + " click --repeat 2 --delay 60 1");
  ASSERT_TRUE(PumpUntil([&] { return Size(e.window) == std::make_pair(1015, 229); }));
  EXPECT_EQ(e.UI().GetDrawScale(), 1.0f);
}

TEST_F(WindowTest, TwoEditorsAtOnceAndClosingOneLeavesTheOtherWorking)
{
  Editor& a = Open(Parent(0, 0));
  Editor& b = Open(Parent(0, 400));
  ASSERT_TRUE(Shows(a, kSwitchX, kSwitchY, kSwitchOff));
  ASSERT_TRUE(Shows(b, kSwitchX, kSwitchY, kSwitchOff));
  Xdotool("mousemove --window " + Win(b) + " 323 112 click 1");
  ASSERT_TRUE(PumpUntil([&] { return b.dlg.Param(kSlam).Value() == 1.0; }));
  EXPECT_TRUE(Shows(b, kSwitchX, kSwitchY, kSwitchOn));
  EXPECT_EQ(a.dlg.Param(kSlam).Value(), 0.0);
  EXPECT_TRUE(Shows(a, kSwitchX, kSwitchY, kSwitchOff));

  const Window gone = a.window;
  a.dlg.CloseWindow();
  EXPECT_FALSE(Exists(gone));
  // b draws on: a drag on its knob shows the new frame.
  Xdotool("mousemove --window " + Win(b) + " 130 80 mousedown 1 mousemove --window " + Win(b) + " 130 40 mouseup 1");
  ASSERT_TRUE(PumpUntil([&] { return b.dlg.Param(kAttack).Value() > 600.0; }));
  EXPECT_TRUE(Shows(b, kKnobX, kKnobY, KnobFrame(FrameFor(b.dlg.Param(kAttack).GetNormalized()))));
}

TEST_F(WindowTest, ExposedAfterBeingCoveredRepaintsEverything)
{
  Editor& e = Open(Parent(0, 0));
  ASSERT_TRUE(Shows(e, kSwitchX, kSwitchY, kSwitchOff));
  // Another client's window over the editor, then gone: the server kept nothing underneath.
  const Window cover = Parent(0, 0, 600, 300);
  const std::uint64_t before = e.UI().NRepaintedRects();
  XDestroyWindow(dpy, cover);
  XSync(dpy, False);
  ASSERT_TRUE(PumpUntil([&] { return e.UI().NRepaintedRects() > before; }));
  EXPECT_TRUE(Shows(e, kSwitchX, kSwitchY, kSwitchOff));
  EXPECT_TRUE(Shows(e, kKnobX, kKnobY, KnobFrame(FrameFor(480.0 / 780.0))));
}

TEST_F(WindowTest, AParentThatDoesNotExistOpensNoEditorAndKillsNothing)
{
  Editor bad(static_cast<Window>(0x3fffff01));
  EXPECT_EQ(bad.window, 0u);
  // The next editor opens as usual, and the test's own error handler is back.
  Editor& e = Open(Parent(0, 0));
  EXPECT_TRUE(Shows(e, kSwitchX, kSwitchY, kSwitchOff));
  EXPECT_FALSE(Exists(static_cast<Window>(0x3fffff01)));
}

TEST_F(WindowTest, AParentDestroyedBeforeTheEditorClosesTearsDownQuietly)
{
  for (const bool pumpFirst : {false, true}) {
    SCOPED_TRACE(pumpFirst ? "the editor saw its window go" : "closed at once");
    const Window parent = Parent(0, 0);
    Editor& e = Open(parent);
    ASSERT_TRUE(Shows(e, kSwitchX, kSwitchY, kSwitchOff));
    XDestroyWindow(dpy, parent);
    XSync(dpy, False);
    if (pumpFirst)
      for (int i = 0; i < 10; ++i) {
        iplug::Timer::ProcessTimers();
        std::this_thread::sleep_for(20ms);
      }
    editors.clear();
  }
  // Still alive and able to open another.
  Editor& e = Open(Parent(0, 0));
  EXPECT_TRUE(Shows(e, kSwitchX, kSwitchY, kSwitchOff));
}

}  // namespace
}  // namespace qvtest
