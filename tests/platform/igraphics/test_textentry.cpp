/*
 * Tests the editor's in-window text entry, which a double-click opens over or around a control and
 * which writes typed text back to the control's parameter. The fixture opens the editor before
 * each test, and `DoubleClick` sends a press, a double-click and a release in the order a real
 * double-click arrives. Each case then checks the entry's box, its string, the stored value and
 * the delegate's recorded calls.
 */
#include "igraphics_fixture.h"

using namespace qvtest;
using Call = TestDelegate::Call;

class TextEntry : public EditorTest {
protected:
  void SetUp() override
  {
    EditorTest::SetUp();
    Open();
    // Opening the editor records calls of its own, so they are cleared and each test counts only
    // what it causes.
    dlg.calls.clear();
  }
  void DoubleClick(int control)
  {
    const IRECT& r = Control(control)->GetRECT();
    // The first press reaches the control as an ordinary click before the double-click does, which
    // is why switch 14 shows "On" in the first test.
    Click(r.MW(), r.MH());
    ui->OnMouseDblClick(Px(r.MW()), Px(r.MH()), IMouseMod(true));
    Release(r.MW(), r.MH());
  }
};

TEST_F(TextEntry, DoubleClickOpensItOverTheControlOrInABoxCentredOnIt)
{
  // Knobs get a 40 by 16 box centred on the control: for Attack, (557+567)/2 = 562 gives 542..582,
  // and (32+91)/2 = 61.5 gives 53.5..69.5. Control 14 gets its own rect instead.
  struct Case {
    int control;
    IRECT rect;
    const char* text;
  } cases[] = {
      {1, IRECT(542, 53.5f, 582, 69.5f), "500"},                    // Attack knob (557, 32, 567, 91)
      {7, IRECT(244, 83, 284, 99), "-77.0"},                        // Input knob (259, 41, 269, 141)
      // A parameter with display texts; the double-click's first press has switched it on.
      {14, IRECT(788, 182, 972, 201), "Oversampling On"},
      {16, IRECT(782, 95.5f, 822, 111.5f), "0"},                    // needle (797, 50, 807, 157)
  };
  for (const Case& c : cases) {
    DoubleClick(c.control);
    ASSERT_TRUE(ui->TextEntryIsOpen()) << c.control;
    EXPECT_EQ(ui->GetTextEntryControl(), Control(c.control));
    EXPECT_EQ(ui->GetTextEntryRect(), c.rect) << c.control;
    EXPECT_EQ(ui->GetTextEntryString(), c.text);
    Key(kVK_ESCAPE);
    EXPECT_FALSE(ui->TextEntryIsOpen());
  }
}

TEST_F(TextEntry, TypedValuesAreConstrainedAndSentAsOneGesture)
{
  struct Case {
    int control;
    int slot;
    const char* typed;
    double value;  // stored afterwards, in the parameter's units
  } cases[] = {
      {1, kAttack, "700", 700},         {1, kAttack, "5000", 800},     {1, kAttack, "-5", 20},
      {1, kAttack, " 250 uS ", 250},    {1, kAttack, "123.4", 123.4},  {7, kInput, "-48.25", -48.25},
      {14, kOversampling, "Oversampling On", 1}, {14, kOversampling, "oversampling off", 0},
      {14, kOversampling, "1", 1},      {14, kOversampling, "0.4", 0}, {11, kBypass, "0", 0},
  };
  for (const Case& c : cases) {
    dlg.calls.clear();
    DoubleClick(c.control);
    // This second clear drops what the double-click's press sent, so only the commit's calls are
    // counted.
    dlg.calls.clear();
    Type(c.typed);
    EXPECT_FALSE(ui->TextEntryIsOpen());
    EXPECT_NEAR(dlg.Param(c.slot).Value(), c.value, 1e-9) << c.typed;
    EXPECT_DOUBLE_EQ(Control(c.control)->GetValue(), dlg.Param(c.slot).ToNormalized(c.value)) << c.typed;
    // A commit sends Begin, Send and End: one gesture, as for a drag.
    ASSERT_EQ(dlg.calls.size(), 3u) << c.typed;
    EXPECT_EQ(dlg.calls[0].kind, Call::Begin);
    EXPECT_EQ(dlg.calls[1].kind, Call::Send);
    EXPECT_EQ(dlg.calls[2].kind, Call::End);
  }
  EXPECT_EQ(Control(15)->GetValue(), 0.0) << "the meter face follows a typed Bypass";
}

TEST_F(TextEntry, TextThatIsNoValueChangesNothing)
{
  // None of these parses, including the empty string, so Attack keeps its 500 and the delegate
  // hears nothing.
  for (const char* typed : {"abc", "", "12abc", "500 ms", "Oversampling"}) {
    DoubleClick(1);
    dlg.calls.clear();
    Key(kVK_BACK);  // clears the selected text
    Type(typed);
    EXPECT_FALSE(ui->TextEntryIsOpen());
    EXPECT_EQ(dlg.Param(kAttack).Value(), 500.0) << typed;
    EXPECT_TRUE(dlg.calls.empty()) << typed;
  }
}

TEST_F(TextEntry, EscapeCancelsAndAClickOutsideCommits)
{
  DoubleClick(1);
  // Typed without committing, so Escape has an edit to throw away.
  Type("700", false);
  Key(kVK_ESCAPE);
  EXPECT_FALSE(ui->TextEntryIsOpen());
  EXPECT_EQ(dlg.Param(kAttack).Value(), 500.0);

  DoubleClick(1);
  Type("700", false);
  Click(560, 60);  // inside the entry: it stays open
  EXPECT_TRUE(ui->TextEntryIsOpen());
  Click(380, 188);  // on the IN switch, outside the entry: commits, and that is all
  EXPECT_FALSE(ui->TextEntryIsOpen());
  EXPECT_EQ(dlg.Param(kAttack).Value(), 700.0);
  // Still 1: the outside press only closed the entry and did not reach the switch.
  EXPECT_EQ(Control(11)->GetValue(), 1.0);
}

TEST_F(TextEntry, EditingKeys)
{
  DoubleClick(1);  // "500", all selected
  struct Step {
    int vk;
    char c;
    bool shift;
    const char* text;
  } steps[] = {
      {kVK_END, 0, false, "500"},  {kVK_BACK, 0, false, "50"},   {kVK_HOME, 0, false, "50"},
      {kVK_DELETE, 0, false, "0"}, {kVK_NONE, '1', false, "10"}, {kVK_RIGHT, 0, false, "10"},
      {kVK_NONE, '5', false, "105"}, {kVK_LEFT, 0, true, "105"}, {kVK_NONE, '9', false, "109"},
      {kVK_HOME, 0, true, "109"},  {kVK_NONE, '2', false, "2"},
  };
  // Trace: End drops the selection; Back leaves "50"; Home and Delete leave "0"; '1' inserts at
  // the start; Right then '5' gives "105"; Shift+Left selects the '5' and '9' replaces it;
  // Shift+Home selects everything and '2' replaces it.
  for (const Step& s : steps) {
    IKeyPress key;
    key.VK = s.vk;
    key.codepoint = static_cast<char32_t>(s.c);
    key.S = s.shift;
    EXPECT_TRUE(ui->OnKeyDown(key));
    EXPECT_EQ(ui->GetTextEntryString(), s.text);
  }
  IKeyPress selectAll;
  selectAll.codepoint = U'a';
  selectAll.C = true;
  ui->OnKeyDown(selectAll);
  Type("42");
  EXPECT_EQ(dlg.Param(kAttack).Value(), 42.0);
}

// With no entry open, OnKeyDown reports the key as not handled.
TEST_F(TextEntry, KeysGoNowhereWithoutAnEntry) { EXPECT_FALSE(Key(kVK_RETURN)); }

TEST_F(TextEntry, DoubleClickDoesNotResetToTheDefault)
{
  ui->SetControlValueFromDelegate(kAttack, 0.9);
  DoubleClick(1);
  EXPECT_EQ(Control(1)->GetValue(), 0.9);
  std::string shown;
  // The entry shows the display string of the current value, 0.9, not of the default.
  dlg.Param(kAttack).GetDisplay(dlg.Param(kAttack).FromNormalized(0.9), shown, false);
  EXPECT_EQ(ui->GetTextEntryString(), shown);
}

TEST_F(TextEntry, TheNeedleTakesATypedValueIntoItsSlot)
{
  DoubleClick(16);
  ASSERT_TRUE(ui->TextEntryIsOpen());
  Type("0.37");
  auto* needle = static_cast<IBitmapControl*>(Control(16));
  EXPECT_DOUBLE_EQ(needle->GetValue(), 0.37);
  EXPECT_EQ(needle->GetFrame(), 23);  // int(0.37 x 60 + 0.5) + 1
  EXPECT_DOUBLE_EQ(dlg.Param(kMeter).Value(), 0.37);
  DoubleClick(16);
  Type("7");
  EXPECT_EQ(dlg.Param(kMeter).Value(), 1.0) << "clamped to 0..1";
  // The next block's value moves it again.
  ui->SetControlValueFromDelegate(kMeter, 0.5);
  // int(0.5 x 60 + 0.5) + 1 = 31.
  EXPECT_EQ(needle->GetFrame(), 31);
}

TEST_F(TextEntry, DrawnOverTheEditorWhileOpen)
{
  DoubleClick(1);
  ui->OnRedrawTick();
  const IRECT entry = ui->GetTextEntryRect();
  // `rects` is a reference, so the check after the second tick sees that tick's repainted rects.
  const auto& rects = ui->GetLastRepaintedRects();
  EXPECT_NE(std::find(rects.begin(), rects.end(), entry), rects.end());
  bool box = false, text = false;
  for (const auto& d : ui->drawn) {
    box |= d.what == "fillrect" && d.rect == entry && d.color == COLOR_WHITE;
    text |= d.what == "text 500";
  }
  EXPECT_TRUE(box);
  EXPECT_TRUE(text);
  EXPECT_EQ(ui->drawn.back().what, "text 500") << "drawn last, over everything";

  Key(kVK_ESCAPE);
  ui->OnRedrawTick();
  EXPECT_NE(std::find(rects.begin(), rects.end(), entry), rects.end()) << "closing repaints where it was";
}
