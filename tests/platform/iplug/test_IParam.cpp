/*
 * Exercises IParam, the parameter record, from its unset state through InitDouble and InitInt. The
 * tests cover how the step sets the display precision and how Constrain rounds and clamps. They
 * also cover linear normalisation against min and max, how a value becomes text with its label,
 * and exact-value display texts. Each test builds a fresh IParam and declares it before reading it
 * back, so no state is shared between tests. String fields are read back through GetName,
 * GetLabel, GetGroup and GetDisplayText, which all cut their text to 31 characters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/iplug/IPlugParameter.h"

using iplug::IParam;

TEST(IParam, StartsUnset)
{
  IParam p;
  EXPECT_EQ(p.Type(), IParam::kTypeNone);
  // An undeclared parameter has range 0..1 with step 1 and default 0, so every getter below has a
  // defined value before any Init call.
  EXPECT_EQ(p.Value(), 0.0);
  EXPECT_EQ(p.GetMin(), 0.0);
  EXPECT_EQ(p.GetMax(), 1.0);
  EXPECT_EQ(p.GetStep(), 1.0);
  EXPECT_EQ(p.GetDefault(), 0.0);
  EXPECT_EQ(p.GetDisplayPrecision(), 0);
  EXPECT_EQ(p.GetFlags(), IParam::kFlagsNone);
  EXPECT_STREQ(p.GetName(), "");
  EXPECT_STREQ(p.GetLabel(), "");
  EXPECT_STREQ(p.GetGroup(), "");
  // An unset parameter reports unit 21, while InitDouble below reports kUnitCustom.
  EXPECT_EQ(p.GetUnit(), 21);
  EXPECT_EQ(p.NDisplayTexts(), 0);
  // Not stepped: any value in 0..1 is kept.
  p.Set(0.3);
  EXPECT_EQ(p.Value(), 0.3);
}

TEST(IParam, DoubleDeclaration)
{
  IParam p;
  // The default of -77 lies inside -96..0 and is kept as the value. Step 0.1 gives one decimal.
  // The kFlagStepped flag is not passed, so the parameter is not stepped.
  p.InitDouble("Input", -77.0, -96.0, 0.0, 0.1, "dB");
  EXPECT_EQ(p.Type(), IParam::kTypeDouble);
  EXPECT_STREQ(p.GetName(), "Input");
  EXPECT_STREQ(p.GetLabel(), "dB");
  EXPECT_EQ(p.Value(), -77.0);
  EXPECT_EQ(p.GetDisplayPrecision(), 1);
  EXPECT_FALSE(p.GetStepped());
  EXPECT_EQ(p.GetUnit(), IParam::kUnitCustom);

  // A maximum below minimum + step becomes minimum + step; the default is constrained.
  IParam q;
  // Here min 2 is above max 1, so the maximum becomes 2 + 0.5 = 2.5, and the default of 9 is
  // clamped down to that 2.5.
  q.InitDouble("q", 9.0, 2.0, 1.0, 0.5);
  EXPECT_EQ(q.GetMax(), 2.5);
  EXPECT_EQ(q.Value(), 2.5);
}

TEST(IParam, DecimalsFollowTheStep)
{
  const struct {
    double step;
    int decimals;
  } cases[] = {{1.0, 0}, {5.0, 0}, {0.1, 1}, {0.5, 1}, {0.25, 2}, {0.001, 3}, {1e-9, 6}};
  for (const auto& c : cases) {
    IParam p;
    p.InitDouble("p", 0.0, 0.0, 100.0, c.step);
    EXPECT_EQ(p.GetDisplayPrecision(), c.decimals) << "step " << c.step;
  }
}

TEST(IParam, IntegerDeclarationIsSteppedAndKeepsAnEarlierKind)
{
  IParam p;
  // InitInt marks the parameter stepped with step 1; default 1 in range 0..1 is stored as-is.
  p.InitInt("Bypass", 1, 0, 1, "", IParam::kFlagsNone, "");
  EXPECT_EQ(p.Type(), IParam::kTypeInt);
  EXPECT_TRUE(p.GetStepped());
  EXPECT_EQ(p.GetStep(), 1.0);
  EXPECT_EQ(p.Value(), 1.0);
  // The kind given first stays.
  p.InitDouble("again", 0.0, 0.0, 1.0, 0.1);
  EXPECT_EQ(p.Type(), IParam::kTypeInt);
}

TEST(IParam, ConstrainRoundsHalvesAwayFromZeroThenClamps)
{
  IParam stepped;
  stepped.InitInt("i", 0, -3, 3);
  const struct {
    double in, out;
  } steppedCases[] = {{0.5, 1.0},  {-0.5, -1.0}, {1.5, 2.0}, {2.5, 3.0}, {-2.5, -3.0}, {0.49, 0.0},
                      {0.6, 1.0},  {3.7, 3.0},   {-9.0, -3.0}, {1.0, 1.0}};
  for (const auto& c : steppedCases) EXPECT_EQ(stepped.Constrain(c.in), c.out) << c.in;

  IParam coarse;
  // With step 2, 3.0 is exactly half-way between 2 and 4 and rounds away from zero to 4. 2.9 is
  // 1.45 steps and rounds to one step, 2.0.
  coarse.InitDouble("c", 0.0, 0.0, 10.0, 2.0, "", IParam::kFlagStepped);
  EXPECT_EQ(coarse.Constrain(3.0), 4.0);
  EXPECT_EQ(coarse.Constrain(2.9), 2.0);

  IParam smooth;
  // Without the stepped flag, Constrain only clamps to 4..20; 4.5 passes through unrounded.
  smooth.InitDouble("Ratio", 4.0, 4.0, 20.0, 1.0);
  EXPECT_EQ(smooth.Constrain(4.5), 4.5);
  EXPECT_EQ(smooth.Constrain(123.4), 20.0);
  EXPECT_EQ(smooth.Constrain(-1.0), 4.0);
}

TEST(IParam, NormalisesLinearly)
{
  IParam p;
  // The range 50..1100 is 1050 wide, so 575 normalises to (575 - 50) / 1050 = 0.5 and the default
  // 400 to 350 / 1050.
  p.InitDouble("Release", 400.0, 50.0, 1100.0, 1.0, "ms");
  EXPECT_EQ(p.ToNormalized(50.0), 0.0);
  EXPECT_EQ(p.ToNormalized(1100.0), 1.0);
  EXPECT_DOUBLE_EQ(p.ToNormalized(575.0), 0.5);
  EXPECT_EQ(p.ToNormalized(5000.0), 1.0);  // constrained before normalising
  EXPECT_EQ(p.ToNormalized(-5.0), 0.0);
  EXPECT_DOUBLE_EQ(p.FromNormalized(0.5), 575.0);
  EXPECT_EQ(p.FromNormalized(2.0), 1100.0);  // constrained after
  EXPECT_DOUBLE_EQ(p.GetDefault(true), 350.0 / 1050.0);

  IParam i;
  i.InitInt("SLAM", 0, 0, 1);
  // FromNormalized maps 0.6 to 0.6 on the 0..1 range, then the integer step rounds it to 1; 0.4
  // rounds to 0. SetNormalized stores the same rounded value.
  EXPECT_EQ(i.FromNormalized(0.6), 1.0);
  EXPECT_EQ(i.FromNormalized(0.4), 0.0);
  i.SetNormalized(0.6);
  EXPECT_EQ(i.Value(), 1.0);
}

TEST(IParam, DisplayedText)
{
  const struct {
    const char* label;
    double step;
    double value;
    const char* text;
  } cases[] = {
      {"uS", 1.0, 500.0, "500 uS"},  {"dB", 0.1, -77.0, "-77.0 dB"}, {":1", 1.0, 4.0, "4 :1"},
      {"%", 1.0, 100.0, "100 %"},    {"dB", 0.1, 0.0, "0.0 dB"},     {"kHz", 0.1, 0.5, "0.5 kHz"},
      {"", 1.0, 1.0, "1"},           {"uS", 1.0, 123.4, "123 uS"},   {"uS", 1.0, 122.5, "123 uS"},
      {"dB", 1.0, -0.0, "0 dB"},     {"dB", 1.0, -0.4, "0 dB"},      {"dB", 0.1, -0.04, "0.0 dB"},
      {"dB", 0.1, -0.06, "-0.1 dB"}, {"Hz", 1.0, -3.5, "-4 Hz"},
  };
  for (const auto& c : cases) {
    IParam p;
    // The range -1000..1000 contains every case value, so the text depends only on the step and
    // the label.
    p.InitDouble("p", 0.0, -1000.0, 1000.0, c.step, c.label);
    std::string text;
    p.GetDisplay(c.value, text);
    EXPECT_EQ(text, c.text) << c.value << " " << c.label;
  }
}

TEST(IParam, DisplayTextsReplaceTheNumberAndTheLabel)
{
  IParam p;
  p.InitInt("Oversampling", 0, 0, 1, "x");
  p.SetDisplayText(0.0, "Oversampling Off");
  p.SetDisplayText(1.0, "Oversampling On");
  EXPECT_EQ(p.NDisplayTexts(), 2);
  // GetDisplay with no argument formats the stored value, here the default 0, which has a display
  // text.
  EXPECT_EQ(p.GetDisplay(), "Oversampling Off");
  p.Set(1.0);
  EXPECT_EQ(p.GetDisplay(), "Oversampling On");
  double value = -1.0;
  // GetDisplayTextAtIdx returns the second entry's text and writes that entry's value, 1.0,
  // through the pointer.
  EXPECT_STREQ(p.GetDisplayTextAtIdx(1, &value), "Oversampling On");
  EXPECT_EQ(value, 1.0);
  // Only an exact match.
  std::string text;
  p.GetDisplay(0.5, text);
  // The value 0.5 has no display text, so it falls back to the number and label; with 0 decimals
  // it rounds away from zero to "1 x".
  EXPECT_EQ(text, "1 x");
}

TEST(IParam, TextsKeepAtMost31Characters)
{
  const std::string longText(40, 'n');
  IParam p;
  // All four strings are 40 characters long; the name, label and group each come back cut to their
  // first 31.
  p.InitDouble(longText.c_str(), 0.0, 0.0, 1.0, 1.0, longText.c_str(), 0, longText.c_str());
  p.SetDisplayText(0.0, longText.c_str());
  EXPECT_EQ(std::string(p.GetName()), longText.substr(0, 31));
  EXPECT_EQ(std::string(p.GetLabel()), longText.substr(0, 31));
  EXPECT_EQ(std::string(p.GetGroup()), longText.substr(0, 31));
  EXPECT_EQ(std::string(p.GetDisplayText(0.0)), longText.substr(0, 31));
}
