// The editor's Win32 window with its WGL context, opened the way the framework opens it in a host's
// top-level window, driven by the window messages a user's input makes. Runs under Wine on an
// Xvfb display of its own (cmake/with-xvfb).

#include <windows.h>

#include <stb_image_write.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "igraphics_fixture.h"
#include "platform/igraphics/IGraphicsWin.h"

namespace {

using namespace qvtest;

constexpr wchar_t kEditorClass[] = L"QuovanEditor";

bool EditorClassRegistered()
{
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  return GetClassInfoExW(GetModuleHandleW(nullptr), kEditorClass, &wc) != FALSE;
}

// A strip whose frames are greys from dark to light, so a change of frame shows in the pixels.
std::vector<std::uint8_t> StripPng(int w, int h, int frames)
{
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 255);
  for (int y = 0; y < h; ++y) {
    const int frame = y / (h / frames);
    const auto grey = static_cast<std::uint8_t>(40 + 180 * std::min(frame, frames - 1) / std::max(1, frames - 1));
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
      p[0] = p[1] = p[2] = grey;
    }
  }
  std::vector<std::uint8_t> png;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(context);
        out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &png, w, h, 4, pixels.data(), w * 4);
  return png;
}

// The editor's images at their real sizes except the knob and needle strips' widths.
const FakeResources& WindowResources()
{
  static const FakeResources* resources = [] {
    auto* r = new FakeResources;
    r->Add("PNG", "\"BG@2X.PNG\"", StripPng(2030, 459, 1));
    r->Add("PNG", "\"SKNOB@2X.PNG\"", StripPng(20, 7198, 61));
    r->Add("PNG", "\"BKNOB@2X.PNG\"", StripPng(20, 12200, 61));
    for (const char* name : {"\"BY@2X.PNG\"", "\"EXT@2X.PNG\"", "\"SLAM@2X.PNG\""}) r->Add("PNG", name, StripPng(92, 100, 2));
    r->Add("PNG", "\"OVER@2X.PNG\"", StripPng(368, 76, 2));
    r->Add("PNG", "\"VUBACK@2X.PNG\"", StripPng(476, 534, 2));
    r->Add("PNG", "\"NEEDLE@2X.PNG\"", StripPng(20, 13115, 61));
    return r;
  }();
  return *resources;
}

// Dispatches what is queued until done() holds, waiting at most about rounds x 10 ms.
bool PumpUntil(const std::function<bool()>& done, int rounds = 500)
{
  for (int i = 0; i < rounds; ++i) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return done();
}
void Pump() { PumpUntil([] { return false; }, 3); }

LRESULT CALLBACK HostProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  return DefWindowProcW(wnd, msg, wParam, lParam);
}

HWND MakeHostWindow()
{
  static const ATOM atom = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuovanTestHost";
    return RegisterClassExW(&wc);
  }();
  if (!atom) return nullptr;
  return CreateWindowExW(0, L"QuovanTestHost", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1200,
                         600, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// One instance's editor in a host window of its own.
class Editor {
public:
  Editor()
  {
    host = MakeHostWindow();
    dlg.mMakeGraphicsFunc = [this]() -> IGraphics* {
      auto* g = new IGraphicsWin(dlg, 1015, 229, 60, 1.0f);
      g->SetResourceSource(&WindowResources());
      g->SetModuleHandle(GetModuleHandleW(nullptr));
      return g;
    };
    dlg.mLayoutFunc = LayoutTestEditor;
  }
  ~Editor()
  {
    dlg.CloseWindow();
    if (host) DestroyWindow(host);
  }

  bool Open()
  {
    child = static_cast<HWND>(dlg.OpenWindow(host));
    ui = static_cast<IGraphicsWin*>(dlg.GetUI());
    // The first repaint, from WM_PAINT or the timer.
    return child && ui && PumpUntil([this] { return ui->NRepaintedRects() > 0; });
  }
  void Close()
  {
    dlg.CloseWindow();
    child = nullptr;
    ui = nullptr;
  }

  LPARAM At(float x, float y) const
  {
    const float s = ui->GetDrawScale() * ui->GetScreenScale();
    return MAKELPARAM(static_cast<int>(x * s), static_cast<int>(y * s));
  }
  void Send(UINT msg, WPARAM keys, float x, float y) const { SendMessageW(child, msg, keys, At(x, y)); }
  void Click(float x, float y) const
  {
    Send(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    Send(WM_LBUTTONUP, 0, x, y);
  }
  // What the window shows at a point in editor units; r g b a, or empty when it cannot be read.
  std::vector<int> Pixel(float x, float y) const
  {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(ui->WindowWidth()) * static_cast<std::size_t>(ui->WindowHeight()) * 4);
    if (!ui->ReadPixels(rgba.data())) return {};
    const float s = ui->GetDrawScale() * ui->GetScreenScale();
    const std::size_t i = (static_cast<std::size_t>(y * s) * static_cast<std::size_t>(ui->WindowWidth()) + static_cast<std::size_t>(x * s)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
  // The cursor the window sets as the pointer comes over its client area.
  HCURSOR CursorShown() const
  {
    SendMessageW(child, WM_SETCURSOR, reinterpret_cast<WPARAM>(child), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
  }
  HWND Edit() const { return FindWindowExW(child, nullptr, L"Edit", nullptr); }
  // Waits until the ended edit field is destroyed.
  bool EditGone() const
  {
    return PumpUntil([this] { return Edit() == nullptr; }, 100);
  }
  double Value(int slot) { return dlg.Param(slot).Value(); }

  TestDelegate dlg;
  HWND host = nullptr;
  HWND child = nullptr;
  IGraphicsWin* ui = nullptr;
};

// Centres of controls, editor units (the test strips are 10 units wide).
constexpr float kAttackX = 562, kAttackY = 61;   // small knob, 59 high
constexpr float kMixX = 668, kMixY = 157;        // small knob
constexpr float kSlamX = 642, kSlamY = 26;       // switch
constexpr float kBgX = 300, kBgY = 200;          // only the background

TEST(Win32Window, ItsClassIsRegisteredWhileAnEditorIsOpen)
{
  ASSERT_FALSE(EditorClassRegistered());
  {
    Editor a, b;
    ASSERT_TRUE(a.Open());
    EXPECT_TRUE(EditorClassRegistered());
    ASSERT_TRUE(b.Open());
    a.Close();
    EXPECT_TRUE(EditorClassRegistered()) << "b's window is still open";
    b.Close();
    EXPECT_FALSE(EditorClassRegistered());
  }
  // And again after the last one closed.
  Editor c;
  ASSERT_TRUE(c.Open());
  EXPECT_TRUE(EditorClassRegistered());
  c.Close();
  EXPECT_FALSE(EditorClassRegistered());
}

TEST(Win32Window, NoParentOrADeadOneOpensNothing)
{
  Editor e;
  EXPECT_EQ(e.dlg.OpenWindow(nullptr), nullptr);
  HWND dead = MakeHostWindow();
  DestroyWindow(dead);
  EXPECT_EQ(e.dlg.OpenWindow(dead), nullptr);
  EXPECT_EQ(e.dlg.GetUI(), nullptr);
  EXPECT_FALSE(EditorClassRegistered());
  // The same delegate opens fine afterwards.
  EXPECT_TRUE(e.Open());
}

TEST(Win32Window, IsAChildOfTheHostsWindowAtTheEditorsPixelSizeAndFollowsTheScale)
{
  Editor e;
  ASSERT_TRUE(e.Open());
  EXPECT_EQ(GetParent(e.child), e.host);
  EXPECT_TRUE(GetWindowLongW(e.child, GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(IsWindowVisible(e.child));
  const float S = e.ui->GetScreenScale();
  EXPECT_GT(S, 0.0f);
  struct Case {
    float scale;
  } cases[] = {{1.0f}, {2.0f}, {0.5f}, {1.25f}};
  for (const Case& c : cases) {
    e.ui->Resize(1015, 229, c.scale);
    Pump();
    RECT r{};
    GetClientRect(e.child, &r);
    EXPECT_EQ(r.right, static_cast<int>(1015 * c.scale * S)) << c.scale;
    EXPECT_EQ(r.bottom, static_cast<int>(229 * c.scale * S)) << c.scale;
    EXPECT_EQ(r.right, e.ui->WindowWidth());
    EXPECT_EQ(r.bottom, e.ui->WindowHeight());
  }
}

TEST(Win32Window, MouseMessagesDragAKnobAndClickASwitch)
{
  Editor e;
  ASSERT_TRUE(e.Open());
  const double attack = e.dlg.Param(kAttack).GetNormalized();
  e.Send(WM_LBUTTONDOWN, MK_LBUTTON, kAttackX, kAttackY);
  EXPECT_EQ(GetCapture(), e.child);
  EXPECT_EQ(e.CursorShown(), nullptr) << "the cursor is hidden while a knob is dragged";
  // Up by 59 units: a quarter of a sweep.
  for (int dy = 1; dy <= 59; ++dy) e.Send(WM_MOUSEMOVE, MK_LBUTTON, kAttackX, kAttackY - static_cast<float>(dy));
  e.Send(WM_LBUTTONUP, 0, kAttackX, kAttackY - 59);
  EXPECT_NEAR(e.dlg.Param(kAttack).GetNormalized(), std::min(1.0, attack + 0.25), 0.02);
  EXPECT_NE(GetCapture(), e.child);
  EXPECT_EQ(e.CursorShown(), LoadCursorA(nullptr, IDC_ARROW));

  // Shift makes it ten times finer.
  const double before = e.dlg.Param(kAttack).GetNormalized();
  e.Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, kAttackX, kAttackY);
  for (int dy = 1; dy <= 59; ++dy) e.Send(WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, kAttackX, kAttackY + static_cast<float>(dy));
  e.Send(WM_LBUTTONUP, MK_SHIFT, kAttackX, kAttackY + 59);
  EXPECT_NEAR(e.dlg.Param(kAttack).GetNormalized(), before - 0.025, 0.005);

  EXPECT_EQ(e.Value(kSlam), 0.0);
  e.Click(kSlamX, kSlamY);
  EXPECT_EQ(e.Value(kSlam), 1.0);
  e.Click(kSlamX, kSlamY);
  EXPECT_EQ(e.Value(kSlam), 0.0);
}

TEST(Win32Window, TheWheelMovesTheKnobUnderThePointer)
{
  Editor e;
  ASSERT_TRUE(e.Open());
  const double mix = e.dlg.Param(kMix).GetNormalized();
  // The wheel's position comes in screen coordinates.
  POINT p{static_cast<int>(kMixX * e.ui->GetScreenScale()), static_cast<int>(kMixY * e.ui->GetScreenScale())};
  ClientToScreen(e.child, &p);
  SendMessageW(e.child, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-2 * WHEEL_DELTA)), MAKELPARAM(p.x, p.y));
  EXPECT_NEAR(e.dlg.Param(kMix).GetNormalized(), mix - 0.02, 1e-9);
}

TEST(Win32Window, TheCornerHandleShowsTheDiagonalResizeCursor)
{
  Editor e;
  ASSERT_TRUE(e.Open());
  e.Send(WM_MOUSEMOVE, 0, 1005, 219);
  EXPECT_EQ(e.ui->GetCursor(), ECursor::SIZENWSE);
  EXPECT_EQ(e.CursorShown(), LoadCursorA(nullptr, IDC_SIZENWSE));
  e.Send(WM_MOUSEMOVE, 0, kBgX, kBgY);
  EXPECT_EQ(e.CursorShown(), LoadCursorA(nullptr, IDC_ARROW));
}

TEST(Win32Window, TheTextEntryIsARealEditFieldOverTheControl)
{
  Editor e;
  ASSERT_TRUE(e.Open());
  e.Send(WM_LBUTTONDBLCLK, MK_LBUTTON, kMixX, kMixY);
  e.Send(WM_LBUTTONUP, 0, kMixX, kMixY);
  HWND edit = e.Edit();
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(e.ui->PlatformTextEntryIsOpen());
  EXPECT_TRUE(IsWindowVisible(edit));
  EXPECT_EQ(GetFocus(), edit);
  // 40 by 16 units centred on the control, in pixels.
  const IRECT box = e.ui->GetTextEntryRect();
  RECT r{};
  GetWindowRect(edit, &r);
  MapWindowPoints(nullptr, e.child, reinterpret_cast<POINT*>(&r), 2);
  const float s = e.ui->GetDrawScale() * e.ui->GetScreenScale();
  EXPECT_NEAR(r.left, box.L * s, 1.0);
  EXPECT_NEAR(r.top, box.T * s, 1.0);
  EXPECT_NEAR(r.right - r.left, box.W() * s, 1.0);
  EXPECT_NEAR(r.bottom - r.top, box.H() * s, 1.0);
  wchar_t shown[32] = {};
  GetWindowTextW(edit, shown, 32);
  EXPECT_STREQ(shown, L"100");
  // All selected: typing replaces it; Return commits.
  for (wchar_t c : std::wstring(L"42")) SendMessageW(edit, WM_CHAR, c, 0);
  SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(e.Value(kMix), 42.0);
  EXPECT_FALSE(e.ui->TextEntryIsOpen());
  EXPECT_TRUE(e.EditGone());

  // Escape cancels.
  e.Send(WM_LBUTTONDBLCLK, MK_LBUTTON, kMixX, kMixY);
  ASSERT_NE(edit = e.Edit(), nullptr);
  SendMessageW(edit, WM_CHAR, L'7', 0);
  SendMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(e.Value(kMix), 42.0);
  EXPECT_FALSE(e.ui->TextEntryIsOpen());
  EXPECT_TRUE(e.EditGone());

  // A press elsewhere takes the focus away: that commits, and the press does nothing more.
  e.Send(WM_LBUTTONDBLCLK, MK_LBUTTON, kMixX, kMixY);
  ASSERT_NE(edit = e.Edit(), nullptr);
  for (wchar_t c : std::wstring(L"30")) SendMessageW(edit, WM_CHAR, c, 0);
  e.Click(kSlamX, kSlamY);
  EXPECT_EQ(e.Value(kMix), 30.0);
  EXPECT_EQ(e.Value(kSlam), 0.0);
  EXPECT_TRUE(e.EditGone());

  // Closing the editor with the field up commits nothing.
  e.Send(WM_LBUTTONDBLCLK, MK_LBUTTON, kMixX, kMixY);
  ASSERT_NE(edit = e.Edit(), nullptr);
  SendMessageW(edit, WM_CHAR, L'5', 0);
  e.Close();
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(e.Value(kMix), 30.0);
}

TEST(Win32Window, TheRedrawTimerRepaintsAChangedControlAndThePixelsShowIt)
{
  Editor e;
  ASSERT_TRUE(e.Open());
  const std::vector<int> off = e.Pixel(kSlamX, kSlamY);
  const std::uint64_t repainted = e.ui->NRepaintedRects();
  e.Click(kSlamX, kSlamY);
  ASSERT_EQ(e.Value(kSlam), 1.0);
  // No one calls OnRedrawTick here: the window's timer does.
  EXPECT_TRUE(PumpUntil([&] { return e.ui->NRepaintedRects() > repainted; }));
  const std::vector<int> on = e.Pixel(kSlamX, kSlamY);
  if (off.empty() || on.empty()) GTEST_SKIP() << "this GL cannot read the window back";
  // The switch's frame 2 is lighter than frame 1; the background beside it did not change.
  EXPECT_GT(on[0], off[0] + 100);
  EXPECT_NEAR(e.Pixel(kBgX, kBgY)[0], 40, 2);
}

TEST(Win32Window, TwoEditorsAtOnceAndClosingOneLeavesTheOtherWorking)
{
  Editor a, b;
  ASSERT_TRUE(a.Open());
  ASSERT_TRUE(b.Open());
  EXPECT_NE(a.child, b.child);
  a.Click(kSlamX, kSlamY);
  EXPECT_EQ(a.Value(kSlam), 1.0);
  EXPECT_EQ(b.Value(kSlam), 0.0);
  a.Close();
  EXPECT_FALSE(IsWindow(a.child));
  const std::uint64_t repainted = b.ui->NRepaintedRects();
  b.Click(kSlamX, kSlamY);
  EXPECT_EQ(b.Value(kSlam), 1.0);
  EXPECT_TRUE(PumpUntil([&] { return b.ui->NRepaintedRects() > repainted; }));
  const std::vector<int> px = b.Pixel(kSlamX, kSlamY);
  if (!px.empty()) {
    EXPECT_GT(px[0], 200);
  }
  // A's delegate opens again beside b.
  ASSERT_TRUE(a.Open());
  EXPECT_EQ(a.Value(kSlam), 1.0);
}

TEST(Win32Window, TheHostDestroyingItsWindowFirstLeavesNothingBehind)
{
  {
    Editor e;
    ASSERT_TRUE(e.Open());
    HWND child = e.child;
    DestroyWindow(e.host);
    e.host = nullptr;
    EXPECT_FALSE(IsWindow(child));
    Pump();
    e.Close();  // the instance is released after its window is gone
  }
  EXPECT_FALSE(EditorClassRegistered());
}

}  // namespace
