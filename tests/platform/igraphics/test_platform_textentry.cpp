// The text entry when a window puts its own edit field in place of the drawn one: what the toolkit
// hands the field, who ends the entry, and that nothing of the drawn entry remains.

#include "igraphics_fixture.h"

using namespace qvtest;

namespace {

// A field that records what it was given and what it was asked.
struct FakeField {
  bool accept = true;
  int opens = 0, closes = 0;
  IRECT bounds;
  std::string shown;
  std::string typed;  // what close() hands back
};

class PlatformTextEntry : public EditorTest {
protected:
  void SetUp() override
  {
    EditorTest::SetUp();
    Open();
    ui->SetPlatformTextEntry(
        [this](const IRECT& bounds, const IText&, const char* str) {
          ++field.opens;
          field.bounds = bounds;
          field.shown = str;
          return field.accept;
        },
        [this]() {
          ++field.closes;
          return field.typed;
        });
  }
  void DoubleClickMix()
  {
    const IRECT& r = Control(9)->GetRECT();
    ui->OnMouseDblClick(Px(r.MW()), Px(r.MH()), IMouseMod(true));
  }
  bool EntryDrawn()
  {
    ui->DrawAll();
    for (const auto& d : ui->drawn)
      if (d.what == "fillrect" && d.rect == ui->GetTextEntryRect()) return true;
    return false;
  }

  FakeField field;
};

TEST_F(PlatformTextEntry, TheFieldGetsTheBoxAndTextAndTheToolkitDrawsNoneOfIt)
{
  DoubleClickMix();
  ASSERT_EQ(field.opens, 1);
  EXPECT_TRUE(ui->TextEntryIsOpen());
  EXPECT_TRUE(ui->PlatformTextEntryIsOpen());
  EXPECT_EQ(field.bounds, Control(9)->GetRECT().Centred(40, 16));
  EXPECT_EQ(field.shown, "100");
  EXPECT_FALSE(EntryDrawn());
  // Keys belong to the field now.
  EXPECT_FALSE(Key(kVK_RETURN));
  EXPECT_TRUE(ui->TextEntryIsOpen());
}

TEST_F(PlatformTextEntry, TheFieldEndsItWithTextOrACancel)
{
  struct Case {
    const char* str;  // null: cancelled
    double mix;
  } cases[] = {{"40", 40}, {nullptr, 40}, {"not a number", 40}, {"250", 100}};
  for (const Case& c : cases) {
    DoubleClickMix();
    ui->EndPlatformTextEntry(c.str);
    EXPECT_FALSE(ui->TextEntryIsOpen());
    EXPECT_EQ(dlg.Param(kMix).Value(), c.mix) << (c.str ? c.str : "cancel");
  }
  EXPECT_EQ(field.closes, 0) << "a field that ends the entry is not asked to close";
  // Once ended, a late call from the field changes nothing.
  ui->EndPlatformTextEntry("10");
  EXPECT_EQ(dlg.Param(kMix).Value(), 100.0);
}

TEST_F(PlatformTextEntry, TheToolkitTakesTheFieldDownWhenItEndsTheEntry)
{
  // A press outside commits what the field holds.
  DoubleClickMix();
  field.typed = "25";
  Click(300, 200);
  EXPECT_EQ(field.closes, 1);
  EXPECT_EQ(dlg.Param(kMix).Value(), 25.0);

  // Another entry, and closing the editor, take it down without committing.
  DoubleClickMix();
  field.typed = "60";
  ui->PromptUserInput(*Control(1));
  EXPECT_EQ(field.closes, 2);
  EXPECT_EQ(field.opens, 3);
  EXPECT_EQ(field.shown, "500");
  ui->CloseWindow();
  EXPECT_EQ(field.closes, 3);
  EXPECT_EQ(dlg.Param(kMix).Value(), 25.0);
  EXPECT_EQ(dlg.Param(kAttack).Value(), 500.0);
}

TEST_F(PlatformTextEntry, WithoutAFieldTheDrawnEntryIsUsed)
{
  field.accept = false;
  DoubleClickMix();
  EXPECT_EQ(field.opens, 1);
  EXPECT_FALSE(ui->PlatformTextEntryIsOpen());
  EXPECT_TRUE(EntryDrawn());
  Type("70");
  EXPECT_EQ(dlg.Param(kMix).Value(), 70.0);

  // The window going away with its field up closes the entry without asking it.
  field.accept = true;
  DoubleClickMix();
  ui->SetPlatformTextEntry(nullptr, nullptr);
  EXPECT_FALSE(ui->TextEntryIsOpen());
  EXPECT_EQ(field.closes, 0);
  DoubleClickMix();
  EXPECT_TRUE(EntryDrawn());
}

}  // namespace
