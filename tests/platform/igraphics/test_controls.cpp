/*
 * Checks film-strip frame selection and control rectangles, then drives the opened editor layout
 * through the fixture's mouse, wheel and key helpers. The tests cover knob drag and wheel steps
 * with their modifiers, switches stepping and the shared bypass pair, delegate values ignored
 * while a control is held, presses offered to the host with a modifier mask, Begin, Send and End
 * bracketing, right-click menus and hover.
 */
#include <cmath>
#include <limits>

#include "igraphics_fixture.h"

using namespace qvtest;
using Call = TestDelegate::Call;

// Points inside the layout's controls, editor units.
constexpr float kAttackX = 560, kAttackY = 60;  // knob 1, (557, 32, 567, 91)
// This point lies inside knob 7.
constexpr float kInputX = 262, kInputY = 90;    // knob 7, (259, 41, 269, 141)
constexpr float kInX = 380, kInY = 188;         // IN switch, (357, 176, 403, 201)
constexpr float kFaceX = 780, kFaceY = 100;     // meter face outside the needle, (762, 38, 1000, 171)
constexpr float kNeedleX = 800, kNeedleY = 100; // needle, (797, 50, 807, 157)

// The frame is 1-based: int(value * (frames - 1) + 0.5) + 1, clamped to the strip. For example,
// 0.5 of 61 gives int(30.5) + 1 = 31. NaN gives 1 and a strip of 0 frames gives 0.
TEST(FilmStrip, FrameForValue)
{
  struct Case {
    double value;
    int frames;
    int frame;
  } cases[] = {
      {0.0, 61, 1}, {0.5, 61, 31}, {1.0, 61, 61}, {0.99, 61, 60},  // int(59.4 + 0.5) + 1
      {-0.5, 61, 1}, {1.5, 61, 61}, {std::numeric_limits<double>::quiet_NaN(), 61, 1},
      {0.49, 2, 1}, {0.5, 2, 2}, {1.0, 1, 1}, {0.5, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FrameForValue(c.value, c.frames), c.frame) << c.value << " of " << c.frames;
}

TEST(FilmStrip, ControlRectangleDividesTheHeightByTheFrameCount)
{
  // 330 by 13115 pixels at scale 2 is 165 by 6557 units. Split into 61 frames, that is 107 units
  // high; split sideways into 5 frames, 33 wide.
  auto image = std::make_shared<const APIBitmap>(330, 13115, 2, std::vector<std::uint8_t>());
  const IBitmap needle(image, 61, false, "NEEDLE.png");  // 165 by 6557 at scale 1
  EXPECT_EQ(BitmapControlRect(797, 50, needle), IRECT(797, 50, 962, 157)) << "6557 / 61 is 107";
  const IBitmap sideways(image, 5, true, "x");
  EXPECT_EQ(BitmapControlRect(10, 20, sideways), IRECT(10, 20, 10 + 33, 20 + 6557));
  // A default bitmap has no frames, so its rectangle collapses to the given point.
  const IBitmap missing;
  EXPECT_EQ(missing.N(), 0);
  EXPECT_EQ(BitmapControlRect(557, 32, missing), IRECT(557, 32, 557, 32));
  EXPECT_EQ(missing.FrameHeight(), 0);
}

class Controls : public EditorTest {
protected:
  void SetUp() override
  {
    EditorTest::SetUp();
    Open();
    dlg.calls.clear();
  }
};

// OVER is 368 by 76 pixels, or 184 by 38 units; in 2 frames that is 184 by 19. VUBACK gives 238 by
// 267, halved to 133.
TEST_F(Controls, LayoutRectanglesFollowTheFilmStrips)
{
  ASSERT_EQ(ui->NControls(), 16);
  EXPECT_EQ(Control(1)->GetRECT(), IRECT(557, 32, 567, 91));
  EXPECT_EQ(Control(7)->GetRECT(), IRECT(259, 41, 269, 141));
  EXPECT_EQ(Control(14)->GetRECT(), IRECT(788, 182, 972, 201));
  EXPECT_EQ(Control(15)->GetRECT(), IRECT(762, 38, 1000, 171));
  EXPECT_EQ(Control(16)->GetRECT(), IRECT(797, 50, 807, 157));
  EXPECT_EQ(ui->GetBackgroundControl()->GetRECT(), IRECT(0, 0, 1015, 229));
}

// A full sweep is 4 frame heights: 4 * 59 = 236 units for knob 1 and 4 * 100 = 400 for knob 7.
// Shift (the third flag) and the fourth flag both need ten times as far. Knob 7 dragged 236 of 400
// reaches 0.59.
TEST_F(Controls, KnobDragSweeps)
{
  struct Case {
    int knob;
    float x, y;
    IMouseMod mod;
    double start;
    float dy;  // downwards positive
    double end;
  } cases[] = {
      {1, kAttackX, kAttackY, IMouseMod(true), 0.0, -236, 1.0},
      {1, kAttackX, kAttackY, IMouseMod(true), 0.0, -118, 0.5},
      {1, kAttackX, kAttackY, IMouseMod(true), 1.0, 236, 0.0},
      {1, kAttackX, kAttackY, IMouseMod(true, false, true), 0.0, -2360, 1.0},
      {1, kAttackX, kAttackY, IMouseMod(true, false, true), 0.0, -236, 0.1},
      {1, kAttackX, kAttackY, IMouseMod(true, false, false, true), 0.0, -2360, 1.0},
      {7, kInputX, kInputY, IMouseMod(true), 0.0, -400, 1.0},
      {7, kInputX, kInputY, IMouseMod(true), 0.0, -200, 0.5},
      {7, kInputX, kInputY, IMouseMod(true), 0.0, -236, 0.59},
  };
  for (const Case& c : cases) {
    IControl* knob = Control(c.knob);
    ui->SetControlValueFromDelegate(knob->GetParamIdx(), c.start);
    dlg.calls.clear();
    DragBy(c.x, c.y, c.dy, c.mod);
    Release(c.x, c.y + c.dy, c.mod);
    EXPECT_DOUBLE_EQ(knob->GetValue(), c.end) << "knob " << c.knob << " dragged " << c.dy;
    // One change sent for every movement, and the last is where the drag ended.
    EXPECT_EQ(dlg.Count(Call::Send), static_cast<int>(std::abs(c.dy)));
    ASSERT_GE(dlg.calls.size(), 2u);
    // The last call is End, so the one before it is the final Send.
    EXPECT_DOUBLE_EQ(dlg.calls[dlg.calls.size() - 2].value, c.end);
  }
  EXPECT_EQ(dlg.Param(kInput).Value(), -96 + 0.59 * 96);
}

// 236 units reach exactly 1.0, frame 61 and Attack 800.
TEST_F(Controls, KnobDragReachesTheEndExactlyAndTurnsBackAtOnce)
{
  IControl* knob = Control(1);
  ui->SetControlValueFromDelegate(kAttack, 0.0);
  DragBy(kAttackX, kAttackY, -236);
  EXPECT_EQ(knob->GetValue(), 1.0);
  EXPECT_EQ(static_cast<IBitmapControl*>(knob)->GetFrame(), 61);
  EXPECT_EQ(dlg.Param(kAttack).Value(), 800.0);

  // Past the top and back: the way back counts from where the value stopped.
  for (int i = 1; i <= 64; ++i) Move(kAttackX, kAttackY - 236 - static_cast<float>(i));
  EXPECT_EQ(knob->GetValue(), 1.0);
  // The 64 units past the top are not banked, so 59 units back give 1 - 59 / 236 = 0.75.
  for (int i = 1; i <= 59; ++i) Move(kAttackX, kAttackY - 300 + static_cast<float>(i));
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.75);
  Release(kAttackX, kAttackY - 241);
}

// Half the sweep gives 0.5. Then 236 shifted units add 236 / 2360 = 0.1, giving 0.6.
TEST_F(Controls, ShiftPartWayThroughADragSlowsItFromThere)
{
  IControl* knob = Control(1);
  ui->SetControlValueFromDelegate(kAttack, 0.0);
  DragBy(kAttackX, kAttackY, -118);
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.5);
  const IMouseMod shift(true, false, true);
  for (int i = 1; i <= 236; ++i) Move(kAttackX, kAttackY - 118 - static_cast<float>(i), shift);
  EXPECT_NEAR(knob->GetValue(), 0.6, 1e-12);
  Release(kAttackX, kAttackY - 354, shift);
}

TEST_F(Controls, KnobHidesTheCursorWhileHeldAndAPressAloneChangesNothing)
{
  IControl* knob = Control(1);
  const double before = knob->GetValue();
  Press(kAttackX, kAttackY);
  EXPECT_TRUE(ui->IsCursorHidden());
  EXPECT_TRUE(knob->IsCaptured());
  Release(kAttackX, kAttackY);
  EXPECT_FALSE(ui->IsCursorHidden());
  EXPECT_FALSE(knob->IsCaptured());
  EXPECT_EQ(knob->GetValue(), before);
  EXPECT_EQ(dlg.Count(Call::Send), 0);
}

// One notch is 0.01, or 0.001 with shift or the fourth flag, clamped to 0 and 1. Each wheel event
// is bracketed by Begin and End around one Send.
TEST_F(Controls, WheelNotches)
{
  struct Case {
    IMouseMod mod;
    float notches;
    double start, end;
  } cases[] = {
      {IMouseMod(), 1, 0.5, 0.51},
      {IMouseMod(), -3, 0.5, 0.47},
      {IMouseMod(false, false, true), 1, 0.5, 0.501},
      {IMouseMod(false, false, false, true), -2, 0.5, 0.498},
      {IMouseMod(), -3, 0.01, 0.0},
      {IMouseMod(), 1, 0.995, 1.0},
  };
  IControl* knob = Control(1);
  for (const Case& c : cases) {
    ui->SetControlValueFromDelegate(kAttack, c.start);
    dlg.calls.clear();
    ui->OnMouseWheel(Px(kAttackX), Px(kAttackY), c.mod, c.notches);
    EXPECT_NEAR(knob->GetValue(), c.end, 1e-12) << c.start << " + " << c.notches;
    ASSERT_EQ(dlg.calls.size(), 3u);
    EXPECT_EQ(dlg.calls[0].kind, Call::Begin);
    EXPECT_EQ(dlg.calls[1].kind, Call::Send);
    EXPECT_EQ(dlg.calls[2].kind, Call::End);
  }
}

// The IN switch and the meter face share kBypass. The needle lies in front of the face and takes
// presses inside its own rectangle.
TEST_F(Controls, BypassPairFollowsEitherSwitch)
{
  IControl* in = Control(11);
  IControl* face = Control(15);
  IControl* needle = Control(16);
  ASSERT_EQ(in->GetValue(), 1.0);  // "Bypass" 1: processing, lit
  ASSERT_EQ(face->GetValue(), 1.0);

  Press(kInX, kInY);
  EXPECT_EQ(in->GetValue(), 0.0);
  EXPECT_EQ(face->GetValue(), 0.0) << "the meter face follows at once";
  Release(kInX, kInY);
  EXPECT_EQ(dlg.Param(kBypass).Value(), 0.0);

  Click(kFaceX, kFaceY);
  EXPECT_EQ(in->GetValue(), 1.0);
  EXPECT_EQ(face->GetValue(), 1.0);
  EXPECT_EQ(dlg.Param(kBypass).Value(), 1.0);
  EXPECT_EQ(dlg.Count(Call::Send), 2);

  // Inside the needle's rectangle the needle takes the press, and it does nothing.
  dlg.calls.clear();
  Click(kNeedleX, kNeedleY);
  EXPECT_EQ(in->GetValue(), 1.0);
  EXPECT_EQ(face->GetValue(), 1.0);
  EXPECT_EQ(needle->GetValue(), 0.0);
  EXPECT_EQ(dlg.Count(Call::Send), 0);

  // From the host both move.
  ui->SetControlValueFromDelegate(kBypass, 0.0);
  EXPECT_EQ(in->GetValue(), 0.0);
  EXPECT_EQ(face->GetValue(), 0.0);
  // Bypass 0 shows frame 1 of the face.
  EXPECT_EQ(static_cast<IBitmapControl*>(face)->GetFrame(), 1);
}

TEST_F(Controls, SwitchStepsThroughItsFramesAndWrapsToZero)
{
  // BY's 50 units split into 3 frames is 16 units each, so (12, 205) lies inside.
  auto* sw = new IBSwitchControl(10, 200, ui->LoadBitmap("BY.png", 3), kSpare);  // 16-unit frames
  ui->AttachControl(sw);
  // With 3 frames each click steps by 1 / (3 - 1) = 0.5, wrapping from 1.0 to 0.0.
  const double expected[] = {0.5, 1.0, 0.0, 0.5};
  for (double v : expected) {
    Click(12, 205);
    EXPECT_DOUBLE_EQ(sw->GetValue(), v);
  }
}

// While a control is captured, delegate values are not applied to it. After the release they are.
TEST_F(Controls, AHeldControlIgnoresValuesFromTheDelegate)
{
  IControl* knob = Control(1);
  ui->SetControlValueFromDelegate(kAttack, 0.3);
  Press(kAttackX, kAttackY);
  ui->SetControlValueFromDelegate(kAttack, 0.8);
  EXPECT_EQ(knob->GetValue(), 0.3);
  Release(kAttackX, kAttackY);
  ui->SetControlValueFromDelegate(kAttack, 0.8);
  EXPECT_EQ(knob->GetValue(), 0.8);
}

// The third, fourth and fifth modifier flags map to mask bits 1, 2 and 4, and they combine: 1 + 4
// = 5.
TEST_F(Controls, PressIsOfferedToTheHostWithTheModifierKeys)
{
  struct Case {
    IMouseMod mod;
    double mask;
  } cases[] = {
      {IMouseMod(true), 0}, {IMouseMod(true, false, true), 1}, {IMouseMod(true, false, false, true), 2},
      {IMouseMod(true, false, false, false, true), 4}, {IMouseMod(true, false, true, false, true), 5},
  };
  for (const Case& c : cases) {
    dlg.calls.clear();
    Click(kInputX, kInputY, c.mod);
    ASSERT_FALSE(dlg.calls.empty());
    EXPECT_EQ(dlg.calls[0].kind, Call::MouseDown);
    EXPECT_EQ(dlg.calls[0].paramIdx, kInput);
    EXPECT_EQ(dlg.calls[0].value, c.mask);
  }
}

// When the host accepts a press, the control records only the MouseDown offer. It changes nothing,
// captures nothing and leaves the cursor shown.
TEST_F(Controls, APressTheHostTakesDoesNothingMore)
{
  dlg.hostTakesPresses = true;
  IControl* knob = Control(1);
  const double before = knob->GetValue();
  DragBy(kAttackX, kAttackY, -50);
  Release(kAttackX, kAttackY - 50);
  Click(kInX, kInY);
  ASSERT_EQ(dlg.calls.size(), 2u);
  EXPECT_EQ(dlg.calls[0].kind, Call::MouseDown);
  EXPECT_EQ(dlg.calls[1].kind, Call::MouseDown);
  EXPECT_EQ(knob->GetValue(), before);
  EXPECT_EQ(Control(11)->GetValue(), 1.0);
  EXPECT_FALSE(ui->IsCursorHidden());
  EXPECT_EQ(ui->GetCapturedControl(), nullptr);
}

// The press offers MouseDown first, and the drag's changes sit between one Begin and one End.
TEST_F(Controls, PressAndReleaseBracketTheChanges)
{
  DragBy(kAttackX, kAttackY, -3);
  Release(kAttackX, kAttackY - 3);
  ASSERT_EQ(dlg.calls.size(), 6u);
  const Call::Kind order[] = {Call::MouseDown, Call::Begin, Call::Send, Call::Send, Call::Send, Call::End};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(dlg.calls[i].kind, order[i]) << i;
    EXPECT_EQ(dlg.calls[i].paramIdx, kAttack) << i;
  }
}

// A right-click on a control requests a menu but sends no change. The background requests none.
TEST_F(Controls, RightClickAsksForTheEmptyMenuAndChangesNothing)
{
  const IMouseMod right(false, true);
  Click(kInX, kInY, right);
  DragBy(kAttackX, kAttackY, -20, right);
  Release(kAttackX, kAttackY - 20, right);
  EXPECT_EQ(ui->NPopupMenusRequested(), 2);
  EXPECT_TRUE(dlg.calls.empty());
  EXPECT_EQ(Control(11)->GetValue(), 1.0);
  Click(5, 5, right);  // the background
  EXPECT_EQ(ui->NPopupMenusRequested(), 2);
}

// Hover follows the mouse, and stops reaching controls once hover is disabled.
TEST_F(Controls, HoverReachesTheControlUnderTheMouse)
{
  IControl* knob = Control(1);
  ui->OnMouseMove(Px(kAttackX), Px(kAttackY), IMouseMod());
  EXPECT_TRUE(knob->GetMouseIsOver());
  ui->OnMouseMove(Px(5), Px(5), IMouseMod());
  EXPECT_FALSE(knob->GetMouseIsOver());

  ui->EnableMouseOver(false);
  ui->OnMouseMove(Px(kAttackX), Px(kAttackY), IMouseMod());
  EXPECT_FALSE(knob->GetMouseIsOver());
}
