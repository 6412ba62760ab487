/*
 * Exercises the value bubble that controls with the bubble action show when dragged, wheeled,
 * given typed input or clicked. The tests check its text against the parameter's display text, its
 * placement beside the caller, its minimum size, its fade timing against the stopped test clock,
 * its drawing, that it never takes the mouse, and the areas repainted when it moves or hides. Each
 * test opens the full editor layout in SetUp.
 */
#include "igraphics_fixture.h"

using namespace qvtest;

namespace {
// The point lies inside knob 1.
constexpr float kAttackX = 560, kAttackY = 60;  // knob 1, (557, 32, 567, 91)
constexpr float kOverX = 880, kOverY = 190;     // "Oversampling", (788, 182, 972, 201)
}  // namespace

class Bubble : public EditorTest {
protected:
  void SetUp() override
  {
    EditorTest::SetUp();
    Open();
  }
  // The bubble attached by the layout's AttachBubbleControl.
  IBubbleControl& B() const { return *ui->GetBubbleControl(); }
  // The opacity after a tick of the redraw clock at the test clock's time.
  float OpacityNow()
  {
    ui->OnRedrawTick();
    // -1 tells a hidden bubble apart from a shown one at opacity 0.
    return B().IsShown() ? B().GetOpacity() : -1.0f;
  }
  void Wheel(float x, float y) { ui->OnMouseWheel(Px(x), Px(y), IMouseMod(), 1.0f); }
};

TEST_F(Bubble, DraggingAttackShowsItsValueAndLabel)
{
  Press(kAttackX, kAttackY);
  // One unit up on knob 1's 236-unit sweep raises Attack from 500: (500 - 20) / 780 = 0.6154, plus
  // 1 / 236 gives 0.6196, and 20 + 0.6196 * 780 = 503.3, shown as 503.
  Move(kAttackX, kAttackY - 1);
  ASSERT_TRUE(B().IsShown());
  EXPECT_EQ(B().GetText(), "503 uS");
  Move(kAttackX, kAttackY);
  EXPECT_EQ(B().GetText(), "500 uS");
  EXPECT_EQ(B().GetCaller(), Control(1));
  Release(kAttackX, kAttackY);
}

// Knob 8 is Output, 0 to 36, so -0.01 shows as 0.0 dB. Switch 14 accepts its display text as well
// as a number.
TEST_F(Bubble, TypedValuesShowTheDisplayText)
{
  struct Case {
    int control;
    const char* typed;
    const char* shown;
  } cases[] = {
      {1, "500", "500 uS"},        {7, "-77", "-77.0 dB"},      {10, "4", "4 :1"},
      {9, "100", "100 %"},         {4, "0.5", "0.5 kHz"},       {8, "-0.01", "0.0 dB"},
      {14, "1", "Oversampling On"}, {14, "Oversampling Off", "Oversampling Off"},
  };
  for (const Case& c : cases) {
    ui->PromptUserInput(*Control(c.control));
    Type(c.typed);
    EXPECT_EQ(B().GetText(), c.shown) << c.typed;
    EXPECT_EQ(B().GetCaller(), Control(c.control));
  }
}

TEST_F(Bubble, OversamplingSwitchShowsItsState)
{
  // Each click toggles Oversampling, starting from 0.
  Click(kOverX, kOverY);
  ASSERT_TRUE(B().IsShown());
  EXPECT_EQ(B().GetText(), "Oversampling On");
  Click(kOverX, kOverY);
  EXPECT_EQ(B().GetText(), "Oversampling Off");
}

TEST_F(Bubble, NotShownForABarePressHostValuesOrControlsWithoutTheAction)
{
  // A press without movement, values set from the delegate, and clicks on controls without the
  // bubble action must all leave it hidden.
  Click(kAttackX, kAttackY);
  ui->SetControlValueFromDelegate(kAttack, 0.25);
  ui->SetControlValueFromDelegate(kOversampling, 1.0);
  const float points[][2] = {{380, 188}, {120, 25}, {640, 25}, {780, 100}, {800, 100}};  // IN, EXT, SLAM, face, needle
  for (const auto& p : points) Click(p[0], p[1]);
  // SLAM went from 0 to 1, proving the clicks reached the switches.
  EXPECT_EQ(Control(13)->GetValue(), 1.0) << "the clicks reached the switches";
  ui->OnRedrawTick();
  EXPECT_FALSE(B().IsShown());
}

TEST_F(Bubble, AnchoredAboveTheControlOrBelowWhereAboveLeavesTheEditor)
{
  // Centred on knob 1 (557 to 567 gives 562), with its bottom on the knob's top edge.
  Wheel(kAttackX, kAttackY);
  const IRECT above = B().GetRECT();
  EXPECT_EQ(above.B, 32.0f);
  EXPECT_EQ(above.MW(), 562.0f);

  // Above this knob there is no room. It spans 300 to 310 and 5 to 64, so the bubble centres at
  // 305 and its top sits at 64.
  auto* top = new IBKnobControl(300, 5, ui->LoadBitmap("SKNOB.png", 61), kRelease);
  ui->AttachControl(top)->SetActionFunction(ShowBubbleVerticalActionFunc);
  Wheel(302, 30);
  const IRECT below = B().GetRECT();
  EXPECT_EQ(below.T, 64.0f) << "under the control's bottom edge";
  EXPECT_EQ(below.MW(), 305.0f);
}

// Text as short as "4 :1" still gets the 50 by 20 minimum.
TEST_F(Bubble, AtLeastFiftyByTwentyAndWideEnoughForItsText)
{
  ui->PromptUserInput(*Control(10));
  Type("4");  // "4 :1"
  EXPECT_EQ(B().GetRECT().W(), 50.0f);
  EXPECT_EQ(B().GetRECT().H(), 20.0f);
  Click(kOverX, kOverY);  // "Oversampling On"
  EXPECT_GT(B().GetRECT().W(), ui->MeasureText(B().GetTextStyle(), "Oversampling On").W());
  EXPECT_GE(B().GetRECT().H(), 20.0f);
}

// Fades in linearly over 200 ms to 0.95 (0.475 at 100 ms), holds until 1200 ms, fades out over the
// next 200 ms and hides at 1400 ms.
TEST_F(Bubble, FadesInStaysAndFadesOut)
{
  Wheel(kAttackX, kAttackY);
  EXPECT_FLOAT_EQ(OpacityNow(), 0.0f);
  Advance(100);
  EXPECT_FLOAT_EQ(OpacityNow(), 0.475f);
  Advance(100);
  EXPECT_FLOAT_EQ(OpacityNow(), 0.95f);
  Advance(999);  // 1199 ms
  EXPECT_FLOAT_EQ(OpacityNow(), 0.95f);
  Advance(101);  // 1300 ms
  EXPECT_FLOAT_EQ(OpacityNow(), 0.475f);
  Advance(100);
  EXPECT_EQ(OpacityNow(), -1.0f) << "hidden 1400 ms after it appeared";
}

// While the control is held the bubble stays at full opacity. The fade-out starts at the release.
TEST_F(Bubble, StaysWhileTheControlIsHeldThenFadesOut)
{
  Press(kAttackX, kAttackY);
  Move(kAttackX, kAttackY - 1);
  Advance(3000);
  EXPECT_FLOAT_EQ(OpacityNow(), 0.95f);
  Release(kAttackX, kAttackY - 1);
  EXPECT_FLOAT_EQ(OpacityNow(), 0.95f);
  Advance(100);
  EXPECT_FLOAT_EQ(OpacityNow(), 0.475f);
  Advance(100);
  EXPECT_EQ(OpacityNow(), -1.0f);
}

// Even a 50 ms press keeps it at full opacity until 1200 ms after it appeared.
TEST_F(Bubble, AQuickReleaseStillShowsItTwelveHundredMilliseconds)
{
  Press(kOverX, kOverY);
  Advance(50);
  Release(kOverX, kOverY);
  Advance(1149);  // 1199 ms
  EXPECT_FLOAT_EQ(OpacityNow(), 0.95f);
  Advance(101);
  EXPECT_FLOAT_EQ(OpacityNow(), 0.475f);
}

// A change at 0.475 during the fade-out turns it back to fading in from there. 50 ms at 0.95 / 200
// per ms adds 0.2375, giving 0.7125.
TEST_F(Bubble, ANewChangeWhileFadingOutFadesBackIn)
{
  Wheel(kAttackX, kAttackY);
  Advance(1300);
  EXPECT_FLOAT_EQ(OpacityNow(), 0.475f);
  Wheel(kAttackX, kAttackY);
  EXPECT_FLOAT_EQ(OpacityNow(), 0.475f);
  Advance(50);
  EXPECT_FLOAT_EQ(OpacityNow(), 0.7125f);
  Advance(1000);
  EXPECT_FLOAT_EQ(OpacityNow(), 0.95f) << "the new change stays its full second";
}

// One wheel notch adds 0.01 to 0.6154, giving 0.6254, and 20 + 0.6254 * 780 = 507.8, shown as 508.
// After 100 ms the fill and text draw at weight 0.475.
TEST_F(Bubble, DrawsWhiteWithABlackOutlineAtItsOpacity)
{
  Wheel(kAttackX, kAttackY);
  Advance(100);
  ui->OnRedrawTick();
  const RecordingGraphics::Drawn* fill = nullptr;
  const RecordingGraphics::Drawn* outline = nullptr;
  const RecordingGraphics::Drawn* text = nullptr;
  for (const auto& d : ui->drawn) {
    if (d.what == "fillround") fill = &d;
    if (d.what == "drawround") outline = &d;
    if (d.what == "text 508 uS") text = &d;
  }
  ASSERT_TRUE(fill && outline && text);
  EXPECT_EQ(fill->color, COLOR_WHITE);
  EXPECT_EQ(outline->color, COLOR_BLACK);
  EXPECT_EQ(fill->radius, 5.0f);
  EXPECT_EQ(outline->radius, 5.0f);
  EXPECT_FLOAT_EQ(fill->weight, 0.475f);
  EXPECT_FLOAT_EQ(text->weight, 0.475f);
  EXPECT_EQ(fill->rect, B().GetRECT());
  ASSERT_EQ(ui->texts.size(), 1u);
  EXPECT_STREQ(ui->texts[0].mFont, "Roboto-Regular");
  EXPECT_EQ(ui->texts[0].mSize, 14.0f);
}

// Hit-testing at the bubble's centre finds no control.
TEST_F(Bubble, NeverTakesTheMouse)
{
  Wheel(kAttackX, kAttackY);
  const IRECT r = B().GetRECT();
  EXPECT_EQ(ui->GetMouseControl(r.MW(), r.MH()), nullptr);
}

// Moving the bubble from knob 1 to knob 2 must repaint both rectangles. Hiding it must repaint the
// rectangle it last had.
TEST_F(Bubble, MovingOrHidingRepaintsWhereItWas)
{
  Wheel(kAttackX, kAttackY);
  Advance(200);
  ui->OnRedrawTick();
  const IRECT first = B().GetRECT();
  Wheel(kOverX, kOverY);  // the Oversampling switch has no wheel: nothing moves
  ui->PromptUserInput(*Control(2));
  Type("400");
  ui->OnRedrawTick();
  const auto& rects = ui->GetLastRepaintedRects();
  EXPECT_NE(std::find(rects.begin(), rects.end(), first), rects.end()) << "the old place";
  EXPECT_NE(std::find(rects.begin(), rects.end(), B().GetRECT()), rects.end()) << "the new place";

  Advance(1400);
  ui->OnRedrawTick();
  EXPECT_FALSE(B().IsShown());
  EXPECT_NE(std::find(rects.begin(), rects.end(), B().GetRECT()), rects.end()) << "hidden: where it was";
}
