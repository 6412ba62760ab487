/*
 * The tests exercise the editor's graphics context: how its draw scale and window size are
 * derived, how mouse events are mapped and hit-tested, the corner resize handle, shared bitmap
 * decoding, dirty-rectangle repainting, and reopening and closing. Most tests use EditorTest:
 * Open() builds the editor into ui, dlg records host calls and window resizes, and Control(n)
 * picks a control by index. The bitmap cache is static and shared by every IGraphics, so tests
 * that depend on what is decoded clear it themselves.
 */
#include "igraphics_fixture.h"

using namespace qvtest;
using Call = TestDelegate::Call;

TEST(GraphicsSize, DrawScaleIsLimitedAndSetsTheWindowSize)
{
  TestDelegate dlg;
  struct Case {
    float scale, screen, drawScale;
    int w, h;
  } cases[] = {
      {1.0f, 1.0f, 1.0f, 1015, 229}, {3.0f, 1.0f, 2.0f, 2030, 458}, {0.1f, 1.0f, 0.5f, 507, 114},
      {2.0f, 1.5f, 2.0f, 3045, 687}, {1.0f, 2.0f, 1.0f, 2030, 458},
  };
  for (const Case& c : cases) {
    // The arguments are the base width and height, the frame rate of 60 that FPS() must report,
    // and the requested scale.
    IGraphics g(dlg, 1015, 229, 60, c.scale);
    g.SetScreenScale(c.screen);
    EXPECT_EQ(g.GetDrawScale(), c.drawScale);
    EXPECT_EQ(g.WindowWidth(), c.w) << c.scale << " " << c.screen;
    EXPECT_EQ(g.WindowHeight(), c.h) << c.scale << " " << c.screen;
    EXPECT_EQ(g.FPS(), 60);
  }
}

class Graphics : public EditorTest {};

// The cases show touch is registered only when the platform is ready and the layout also asks for
// it; either one alone leaves it off.
TEST_F(Graphics, OpeningRunsTheLayoutAndRegistersTouchWhereReady)
{
  struct Case {
    bool platformReady;
    bool enable;  // what the layout asks for, after the plug-in's own choice
    bool registered;
  } cases[] = {{false, false, false}, {true, true, true}, {true, false, false}, {false, true, false}};
  for (const Case& c : cases) {
    touchReady = c.platformReady;
    // The lambda captures c by reference, which holds only because Open() runs the layout within
    // the same loop iteration.
    layout = [&c](IGraphics* g) {
      LayoutTestEditor(g);
      g->EnableMultiTouch(c.enable);
    };
    Open();
    EXPECT_TRUE(ui->IsOpen());
    EXPECT_EQ(ui->NControls(), 16);
    EXPECT_EQ(ui->TouchRegistered(), c.registered);
    EXPECT_EQ(ui->fonts, std::vector<std::string>{"Roboto-Regular 64"});
    // Closing the window between cases makes the next Open() build the editor again rather than
    // reuse it.
    dlg.CloseWindow();
  }
}

TEST_F(Graphics, EventsArriveInWindowPixels)
{
  // Screen scale 1.5 times draw scale 2 makes each editor unit 3 window pixels (1015 × 3 = 3045),
  // so the event at 380·3, 188·3 must land on the switch at (380, 188) in editor units.
  screenScale = 1.5f;
  Open();
  ui->Resize(1015, 229, 2.0f);
  EXPECT_EQ(ui->WindowWidth(), 3045);
  ui->OnMouseDown(380 * 3, 188 * 3, IMouseMod(true));  // the IN switch at (357, 176, 403, 201)
  ui->OnMouseUp(380 * 3, 188 * 3, IMouseMod(true));
  EXPECT_EQ(Control(11)->GetValue(), 0.0);
  EXPECT_EQ(ui->GetMouseControl(380, 188), Control(11));
}

TEST_F(Graphics, HitTestingTakesTheCornerHandleFirstAndNeverTheBackgroundOrPopUp)
{
  Open();
  // This switch is attached after the corner handle and overlaps it. At (1010, 225) the handle
  // still wins, while (992, 207) lies just outside the handle's (995, 209, 1015, 229) and reaches
  // the switch.
  auto* overlapping = new IBSwitchControl(990, 205, ui->LoadBitmap("BY.png", 2), kSpare);
  ui->AttachControl(overlapping);
  EXPECT_EQ(ui->GetMouseControl(1010, 225), ui->GetCornerResizer());
  EXPECT_EQ(ui->GetMouseControl(992, 207), overlapping);
  EXPECT_EQ(ui->GetMouseControl(800, 100), Control(16)) << "the needle lies over the meter face";
  // At (780, 100) only the meter face covers the point. At (5, 5) only the background does, and
  // the background is never returned.
  EXPECT_EQ(ui->GetMouseControl(780, 100), Control(15));
  EXPECT_EQ(ui->GetMouseControl(5, 5), nullptr);
}

TEST_F(Graphics, CornerHandleKeepsItsPixelSize)
{
  Open();
  struct Case {
    float scale;
    IRECT rect;
  } cases[] = {{1.0f, IRECT(995, 209, 1015, 229)}, {2.0f, IRECT(1005, 219, 1015, 229)},
               {0.5f, IRECT(975, 189, 1015, 229)}};
  // The handle keeps 20 window pixels a side, so in editor units it is 20 at scale 1, 10 at scale
  // 2 and 40 at scale 0.5, always anchored at the bottom-right corner.
  for (const Case& c : cases) {
    ui->Resize(1015, 229, c.scale);
    EXPECT_EQ(ui->GetCornerResizer()->GetRECT(), c.rect) << c.scale;
  }
}

TEST_F(Graphics, CornerHandleCursorAndColours)
{
  Open();
  const ICornerResizerControl& handle = *ui->GetCornerResizer();
  EXPECT_EQ(handle.GetCurrentColor(), IColor(10, 0, 0, 0));
  // Hovering over the handle switches to the diagonal resize cursor and brightens it, and moving
  // away restores both. A press brightens it again and marks it dirty so it is repainted.
  ui->OnMouseMove(1005, 219, IMouseMod());
  EXPECT_EQ(ui->GetCursor(), ECursor::SIZENWSE);
  EXPECT_EQ(handle.GetCurrentColor(), IColor(255, 0, 0, 0));
  ui->OnMouseMove(500, 100, IMouseMod());
  EXPECT_EQ(ui->GetCursor(), ECursor::ARROW);
  EXPECT_EQ(handle.GetCurrentColor(), IColor(10, 0, 0, 0));
  ui->OnMouseDown(1005, 219, IMouseMod(true));
  EXPECT_EQ(handle.GetCurrentColor(), IColor(255, 0, 0, 0));
  EXPECT_TRUE(handle.IsDirty());
}

TEST_F(Graphics, CornerHandleDragScalesBetweenHalfAndTwice)
{
  Open();
  const IMouseMod left(true);
  // The press point (1005, 219) is the reference: each move sets the scale to the smaller of
  // x/1005 and y/219, held within 0.5 to 2. For example, 3000/1005 ≈ 2.99 and 1000/219 ≈ 4.57 give
  // 2.0, and 1015 × 1.25 = 1268.75 gives a width of 1268.
  ui->OnMouseDown(1005, 219, left);
  struct Step {
    float x, y;  // window pixels
    float scale;
    int w, h;
  } steps[] = {
      {1005 * 1.5f, 219 * 1.25f, 1.25f, 1268, 286},  // the smaller of the two ratios
      {3000, 1000, 2.0f, 2030, 458},
      {10, 10, 0.5f, 507, 114},
      {1005, 219, 1.0f, 1015, 229},
  };
  for (const Step& s : steps) {
    ui->OnMouseMove(s.x, s.y, left);
    EXPECT_FLOAT_EQ(ui->GetDrawScale(), s.scale) << s.x;
    EXPECT_EQ(ui->WindowWidth(), s.w);
    EXPECT_EQ(ui->WindowHeight(), s.h);
    // Every step must have pushed a host resize, and its last entry must match the new window
    // size.
    ASSERT_FALSE(dlg.resizes.empty());
    EXPECT_EQ(dlg.resizes.back(), std::make_pair(s.w, s.h)) << "the host's window follows";
  }
  ui->OnMouseUp(1005, 219, left);
  EXPECT_EQ(ui->Width(), 1015) << "scaling leaves the base size alone";
  EXPECT_TRUE(dlg.calls.empty()) << "the handle is bound to no parameter";
}

TEST_F(Graphics, DoubleClickOnTheCornerHandleReturnsToTheBaseSize)
{
  Open();
  // Resize also changes the base size to 1200×300, so the double-click below must restore both the
  // 1015×229 size and scale 1. The handle's centre is converted to window pixels by the factor
  // 1.5.
  ui->Resize(1200, 300, 1.5f);
  const IRECT handle = ui->GetCornerResizer()->GetRECT();
  const float px = handle.MW() * 1.5f, py = handle.MH() * 1.5f;
  ui->OnMouseDown(px, py, IMouseMod(true));
  ui->OnMouseUp(px, py, IMouseMod(true));
  ui->OnMouseDblClick(px, py, IMouseMod(true));
  EXPECT_EQ(ui->GetDrawScale(), 1.0f);
  EXPECT_EQ(ui->Width(), 1015);
  EXPECT_EQ(ui->Height(), 229);
  EXPECT_EQ(dlg.resizes.back(), std::make_pair(1015, 229));
  EXPECT_EQ(ui->GetCornerResizer()->GetRECT(), IRECT(995, 209, 1015, 229));
}

TEST_F(Graphics, AMissingImageGivesEmptyControlsAndTheEditorStillOpens)
{
  // The bitmap cache is shared by every IGraphics, so it is cleared first to make the partial
  // resources be consulted, and cleared again at the end so the empty bitmaps do not reach later
  // tests.
  IGraphics::ClearBitmapCache();
  FakeResources partial = EditorResources();
  partial.Remove("\"SKNOB@2X.PNG\"");
  partial.Remove("\"BG@2X.PNG\"");
  resources = &partial;
  Open();
  ASSERT_TRUE(ui->IsOpen());
  auto* knob = static_cast<IBitmapControl*>(Control(1));
  // With its image missing, the small knob gets a bitmap of 0 frames, and its rectangle collapses
  // to zero size at its top-left (557, 32).
  EXPECT_EQ(knob->GetBitmap().N(), 0);
  EXPECT_EQ(knob->GetRECT(), IRECT(557, 32, 557, 32));
  EXPECT_EQ(knob->GetFrame(), 0);
  EXPECT_EQ(ui->GetBackgroundControl()->GetRECT(), IRECT(0, 0, 0, 0));

  ui->SetControlValueFromDelegate(kAttack, 1.0);
  EXPECT_EQ(ui->OnRedrawTick(), 0) << "an empty rectangle is not repainted";
  ui->DrawAll();
  const std::vector<std::string> drawn = ui->DrawnBitmaps();
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "SKNOB.png"), 0);
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "BKNOB.png"), 2);
  // A full draw normally yields 17 bitmaps. Here it yields 17 − 1 background − 8 small knobs = 8,
  // all from the other images.
  EXPECT_EQ(drawn.size(), 8u);

  // A click on the empty knob reaches no parameter, so no host call is recorded.
  Click(560, 60);
  EXPECT_TRUE(dlg.calls.empty());
  dlg.CloseWindow();
  IGraphics::ClearBitmapCache();
}

TEST_F(Graphics, EachImageIsDecodedOnceForAllControlsAndContexts)
{
  IGraphics::ClearBitmapCache();
  const std::uint64_t before = IGraphics::NBitmapDecodes();
  Open();
  // The eight small knobs (controls 1–6, 9 and 10) share one decoded image. It is the
  // 7198-pixel-tall scale-2 strip, which measures 3599 in editor units.
  EXPECT_EQ(IGraphics::NBitmapDecodes() - before, 9u) << "nine images, eight small knobs among them";
  const APIBitmap* small = static_cast<IBitmapControl*>(Control(1))->GetBitmap().GetAPIBitmap();
  for (int n : {2, 3, 4, 5, 6, 9, 10})
    EXPECT_EQ(static_cast<IBitmapControl*>(Control(n))->GetBitmap().GetAPIBitmap(), small) << n;
  EXPECT_EQ(small->Scale(), 2);
  EXPECT_EQ(static_cast<IBitmapControl*>(Control(1))->GetBitmap().H(), 3599);

  // Another context, and one at screen scale 2 that asks for the double-resolution image at once.
  TestDelegate other;
  // A second context at screen scale 2 targets scale 2 directly and still gets the cached object.
  // Closing and reopening decodes nothing more, because the cache outlives the editor.
  RecordingGraphics second(other, 1015, 229, 60, 1.0f);
  second.SetResourceSource(&EditorResources());
  second.SetScreenScale(2.0f);
  const IBitmap knob = second.LoadBitmap("SKNOB.png", 61);
  EXPECT_EQ(knob.GetAPIBitmap(), small);
  dlg.CloseWindow();
  Open();
  EXPECT_EQ(IGraphics::NBitmapDecodes() - before, 9u);
}

TEST_F(Graphics, OnlyChangedControlsAreRepainted)
{
  Open();  // its first tick repainted everything
  EXPECT_EQ(ui->GetLastRepaintedRects(), std::vector<IRECT>{IRECT(0, 0, 1015, 229)});
  const int frames = ui->frames;
  const std::uint64_t total = ui->NRepaintedRects();

  EXPECT_EQ(ui->OnRedrawTick(), 0);
  EXPECT_EQ(ui->frames, frames) << "an idle tick draws nothing";

  ui->SetControlValueFromDelegate(kAttack, 1.0);
  const IRECT knob = Control(1)->GetRECT();
  // Only the attack knob is dirty: its rectangle is clipped and repainted as background, then
  // knob. Value 1.0 selects the last of 61 frames, zero-based index 60; each frame is 3599/61 = 59
  // units tall, so the source offset is 60 × 59.
  EXPECT_EQ(ui->OnRedrawTick(), 1);
  EXPECT_EQ(ui->GetLastRepaintedRects(), std::vector<IRECT>{knob});
  EXPECT_EQ(ui->clips, std::vector<IRECT>{knob});
  EXPECT_EQ(ui->DrawnBitmaps(), (std::vector<std::string>{"BG.png", "SKNOB.png"}));
  EXPECT_EQ(ui->drawn[1].srcY, 60 * 59) << "frame 61 by its offset in the strip";
  EXPECT_EQ(ui->drawn[1].rect, knob);
  EXPECT_EQ(ui->OnRedrawTick(), 0);

  ui->SetControlValueFromDelegate(kBypass, 0.0);
  // Bypass dirties the IN switch and the meter face, giving two rectangles. The needle is drawn in
  // the second rectangle because it overlaps the face.
  EXPECT_EQ(ui->OnRedrawTick(), 2);
  EXPECT_EQ(ui->GetLastRepaintedRects(), (std::vector<IRECT>{Control(11)->GetRECT(), Control(15)->GetRECT()}));
  EXPECT_EQ(ui->DrawnBitmaps(),
            (std::vector<std::string>{"BG.png", "BY.png", "BG.png", "VUBACK.png", "NEEDLE.png"}))
      << "in z-order, the needle over the meter face";

  ui->DrawAll();
  EXPECT_EQ(ui->GetLastRepaintedRects(), std::vector<IRECT>{IRECT(0, 0, 1015, 229)});
  const std::vector<std::string> all = ui->DrawnBitmaps();
  ASSERT_EQ(all.size(), 17u);
  EXPECT_EQ(all.front(), "BG.png");
  EXPECT_EQ(all.back(), "NEEDLE.png");
  EXPECT_EQ(ui->drawn.back().what, "fillrect") << "the corner handle above the controls";
  // The count of repainted rectangles since the opening grew by 1 (attack) + 2 (bypass) + 1
  // (DrawAll) = 4.
  EXPECT_EQ(ui->NRepaintedRects(), total + 4);
}

TEST_F(Graphics, AResizeRepaintsEverythingOnce)
{
  Open();
  ui->Resize(1015, 229, 1.5f);
  EXPECT_EQ(ui->OnRedrawTick(), 1);
  EXPECT_EQ(ui->OnRedrawTick(), 0);
}

TEST_F(Graphics, ReopeningRebuildsTheControlsAtTheRememberedScale)
{
  Open();
  ui->Resize(1015, 229, 1.5f);
  ui->SetControlValueFromDelegate(kMeter, 0.8);
  dlg.CloseWindow();
  EXPECT_EQ(dlg.GetUI(), nullptr);

  // The parameter changes while the editor is closed, so the reopened switch reflects it. The
  // meter's 0.8 was only held by the old controls and is not kept.
  dlg.Param(kBypass).Set(0);
  Open();
  EXPECT_EQ(ui->GetDrawScale(), 1.5f);
  EXPECT_EQ(ui->NControls(), 16);
  EXPECT_EQ(Control(11)->GetValue(), 0.0);
  EXPECT_EQ(Control(15)->GetValue(), 0.0);
  EXPECT_EQ(static_cast<IBitmapControl*>(Control(16))->GetFrame(), 1) << "the needle's slot holds 0";
}

TEST_F(Graphics, FontsComeFromTheResources)
{
  Open();
  // The file name matches the stored font without regard to case. The unknown font fails and is
  // not added, so only the layout's font and this one are recorded.
  EXPECT_TRUE(ui->LoadFont("Roboto-Regular", "roboto-regular.TTF"));
  EXPECT_FALSE(ui->LoadFont("Other", "Other.ttf"));
  EXPECT_EQ(ui->fonts.size(), 2u);
}

TEST_F(Graphics, ClosingEndsAGestureInProgress)
{
  Open();
  // Pressing on the attack knob starts a gesture (Begin) and hides the cursor. Closing must send
  // End, show the cursor again and release the capture.
  ui->OnMouseDown(560, 60, IMouseMod(true));
  ASSERT_TRUE(ui->IsCursorHidden());
  ui->CloseWindow();
  EXPECT_FALSE(ui->IsOpen());
  EXPECT_FALSE(ui->IsCursorHidden());
  EXPECT_EQ(ui->GetCapturedControl(), nullptr);
  EXPECT_EQ(dlg.Count(Call::Begin), 1);
  EXPECT_EQ(dlg.Count(Call::End), 1);
}
