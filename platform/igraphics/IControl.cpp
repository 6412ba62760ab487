/*
 * Implements the base control's value flow and the toolkit's bitmap, knob, switch, corner-resizer
 * and value pop-up controls. Values arrive two ways: SetValueFromDelegate, skipped while the mouse
 * holds the control, and SetValueFromUserInput, which clamps through SetValue, sends the result to
 * the delegate, copies it to the other controls bound to the same parameter, then runs the action.
 * Typed text is parsed by ParseEntry, normalised and wrapped in its own begin/end host gesture, as
 * each knob wheel notch is. The pop-up is shown by ShowBubbleVerticalActionFunc, and its opacity
 * is worked out in Animate from the times it keeps in mShownAt, mChangedAt and mReleasedAt.
 */
#include "platform/igraphics/IControl.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/igraphics/IGraphics.h"
#include "platform/iplug/IPlugParameter.h"

namespace iplug::igraphics {

// --- IControl

IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction actionFunc)
    : mRECT(bounds), mTargetRECT(bounds), mParamIdx(paramIdx), mActionFunc(std::move(actionFunc))
{
}

void IControl::OnMouseDown(float, float, const IMouseMod&) {}
void IControl::OnMouseUp(float, float, const IMouseMod&) {}
void IControl::OnMouseDrag(float, float, float, float, const IMouseMod&) {}

void IControl::OnMouseDblClick(float, float, const IMouseMod&)
{
  // Opens the text entry only when attached to a context and bound to a parameter.
  if (mGraphics && mParamIdx != kNoParameter) mGraphics->PromptUserInput(*this);
}

void IControl::OnMouseWheel(float, float, const IMouseMod&, float) {}
void IControl::OnMouseOver(float, float, const IMouseMod&) { mMouseIsOver = true; }
void IControl::OnMouseOut() { mMouseIsOver = false; }

namespace {

// A null string gives an empty string. Leading and then trailing whitespace is stripped, with
// bytes passed as unsigned char so isspace stays defined for bytes above 127.
std::string Trimmed(const char* str)
{
  std::string s = str ? str : "";
  const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  return s;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
  // Sizes are compared first so std::equal never reads past the end of b. Folding is per byte with
  // tolower, so only single-byte letters match across case.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// A typed value: one of the parameter's display texts, or a number, optionally followed by
// the parameter's label ("500 uS"). False for anything else.
bool ParseEntry(const IParam& param, const char* str, double& value)
{
  const std::string s = Trimmed(str);
  // Display texts are tried before number parsing, so " off " matches a display text "Off" and
  // yields that entry's stored value. A display text that looks like a number also wins over
  // parsing it.
  for (int i = 0; i < param.NDisplayTexts(); ++i) {
    double v = 0.0;
    const char* text = param.GetDisplayTextAtIdx(i, &v);
    if (text && EqualNoCase(s, Trimmed(text))) {
      value = v;
      return true;
    }
  }
  // Whitespace-only input that matched no display text is rejected before strtod.
  if (s.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // Rejects text where strtod consumed nothing, and also inf or nan.
  if (end == s.c_str() || !std::isfinite(v)) return false;
  const std::string rest = Trimmed(end);
  // Trailing text is allowed only if it equals the label, ignoring case and surrounding spaces.
  // With label "uS", "500 uS" gives 500, while "500 ms" fails.
  if (!rest.empty() && !EqualNoCase(rest, Trimmed(param.GetLabel()))) return false;
  value = v;
  return true;
}

}  // namespace

void IControl::OnTextEntryCompletion(const char* str)
{
  const IParam* param = GetParam();
  double value = 0.0;
  // Unparsable text, or no bound parameter, leaves the value alone and tells the host nothing.
  if (!param || !ParseEntry(*param, str, value)) return;
  IEditorDelegate* dlg = mGraphics ? mGraphics->GetDelegate() : nullptr;
  // A typed value is a gesture of its own for the host's automation.
  if (dlg) dlg->BeginInformHostOfParamChangeFromUI(mParamIdx);
  // The typed value is in the parameter's own units. ToNormalized maps it to 0..1 before SetValue
  // clamps it.
  SetValueFromUserInput(param->ToNormalized(value));
  if (dlg) dlg->EndInformHostOfParamChangeFromUI(mParamIdx);
}

void IControl::SetValue(double normalized)
{
  // Comparisons with NaN are false, so both -0.2 and NaN become 0 here. The next line turns 1.5
  // into 1.
  if (!(normalized >= 0.0)) normalized = 0.0;  // NaN too
  normalized = std::min(normalized, 1.0);
  // An unchanged value asks for no redraw. SetDirty(false) keeps the action from running here,
  // since SetValueFromUserInput runs it once itself.
  if (normalized == mValue) return;
  mValue = normalized;
  SetDirty(false);
}

void IControl::SetValueFromDelegate(double normalized)
{
  // While the mouse holds the control, host or processing values are dropped so they don't fight
  // the drag.
  if (mCaptured) return;
  SetValue(normalized);
}

void IControl::SetValueFromUserInput(double normalized)
{
  SetValue(normalized);
  if (mGraphics && mParamIdx != kNoParameter) {
    // The clamped mValue is sent, not the raw argument. The other controls get plain SetValue, so
    // they don't send again and their actions don't run.
    if (IEditorDelegate* dlg = mGraphics->GetDelegate()) dlg->SendParameterValueFromUI(mParamIdx, mValue);
    mGraphics->ForControlWithParam(mParamIdx, [this](IControl& other) {
      if (&other != this) other.SetValue(mValue);
    });
  }
  // The action runs even without a parameter or a context.
  if (mActionFunc) mActionFunc(this);
}

const IParam* IControl::GetParam() const
{
  // kNoParameter (negative) and indices past the delegate's count give null instead of indexing
  // out of range.
  if (!mGraphics || mParamIdx < 0) return nullptr;
  const IEditorDelegate* dlg = mGraphics->GetDelegate();
  if (!dlg || mParamIdx >= dlg->NParamsForUI()) return nullptr;
  return dlg->GetParamForUI(mParamIdx);
}

void IControl::SetDirty(bool triggerAction)
{
  mDirty = true;
  if (triggerAction && mActionFunc) mActionFunc(this);
}

const IActionFunction ShowBubbleVerticalActionFunc = [](IControl* caller) {
  // Does nothing without a caller, a context, a bound parameter or a pop-up control. The text
  // comes from the parameter's display of the real value, via FromNormalized.
  if (!caller) return;
  IGraphics* ui = caller->GetUI();
  const IParam* param = caller->GetParam();
  if (!ui || !param || !ui->GetBubbleControl()) return;
  std::string display;
  param->GetDisplay(param->FromNormalized(caller->GetValue()), display, true);
  ui->GetBubbleControl()->ShowBubble(caller, display.c_str());
};

// --- bitmaps

IRECT BitmapControlRect(float x, float y, const IBitmap& bitmap)
{
  const int n = bitmap.N();
  // Without frames the rectangle is empty, which avoids dividing by zero. With 20 vertical frames,
  // a 64x1280 strip gives a 64x64 rectangle.
  if (n <= 0) return {x, y, x, y};
  if (bitmap.GetFramesAreHorizontal())
    return {x, y, x + static_cast<float>(bitmap.W() / n), y + static_cast<float>(bitmap.H())};
  return {x, y, x + static_cast<float>(bitmap.W()), y + static_cast<float>(bitmap.H() / n)};
}

int FrameForValue(double normalized, int nFrames)
{
  // Values round to the nearest frame. With 10 frames, 0.5 gives int(0.5*9+0.5)+1 = 6, 0 gives 1
  // and 1 gives 10.
  if (nFrames <= 0) return 0;
  if (!(normalized >= 0.0)) normalized = 0.0;
  normalized = std::min(normalized, 1.0);
  const int frame = static_cast<int>(normalized * (nFrames - 1) + 0.5) + 1;
  return std::clamp(frame, 1, nFrames);
}

IBitmapControl::IBitmapControl(float x, float y, const IBitmap& bitmap, int paramIdx, EBlend blend)
    : IControl(BitmapControlRect(x, y, bitmap), paramIdx), mBitmap(bitmap), mBlend{blend, 1.0f}
{
}

int IBitmapControl::GetFrame() const { return FrameForValue(mValue, mBitmap.N()); }

void IBitmapControl::Draw(IGraphics& g)
{
  // An invalid bitmap draws nothing.
  if (!mBitmap.IsValid()) return;
  const int frame = GetFrame();
  const int fw = mBitmap.FrameWidth();
  const int fh = mBitmap.FrameHeight();
  const IRECT dest = mRECT.Centred(static_cast<float>(fw), static_cast<float>(fh));
  const bool horizontal = mBitmap.GetFramesAreHorizontal();
  // Frames are 1-based, so frame 3 of a horizontal strip with 64-texel frames starts at source x
  // 128.
  g.DrawBitmap(mBitmap, dest, horizontal ? (frame - 1) * fw : 0, horizontal ? 0 : (frame - 1) * fh, &mBlend);
}

// --- knob

IBKnobControl::IBKnobControl(float x, float y, const IBitmap& bitmap, int paramIdx, EDirection direction,
                             double gearing)
    : IBitmapControl(x, y, bitmap, paramIdx), mDirection(direction), mGearing(gearing)
{
}

void IBKnobControl::OnMouseDown(float x, float y, const IMouseMod&)
{
  // Clearing mDragGearing makes the first drag move with a nonzero gearing rebase from where that
  // move started.
  mMouseDownValue = mValue;
  mDragBaseValue = mValue;
  mDragBasePos = mDirection == EDirection::Vertical ? y : x;
  mDragGearing = 0.0;
  if (mGraphics) mGraphics->HideMouseCursor(true);
}

void IBKnobControl::OnMouseUp(float, float, const IMouseMod&)
{
  if (mGraphics) mGraphics->HideMouseCursor(false);
}

void IBKnobControl::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  const bool vertical = mDirection == EDirection::Vertical;
  const float pos = vertical ? y : x;
  const float delta = vertical ? dY : dX;
  // Motion only across the knob's axis, such as a sideways move on a vertical knob, is ignored.
  if (delta == 0.0f) return;
  // Shift or Ctrl makes the same pointer travel move the value a tenth as far.
  const double gearing = mGearing * ((mod.S || mod.C) ? 10.0 : 1.0);
  if (gearing != mDragGearing) {
    // Count from where the pointer was before this move, at the new gearing.
    mDragBaseValue = mValue;
    // pos - delta is the pointer's previous position, so this move itself already counts at the
    // new gearing.
    mDragBasePos = pos - delta;
    mDragGearing = gearing;
  }
  // Upwards (dY < 0 over a negative top - bottom) raises; rightwards raises.
  const double span = vertical ? (mRECT.T - mRECT.B) : (mRECT.R - mRECT.L);
  // A zero-size rectangle would divide by zero.
  if (span == 0.0) return;
  // Example: a vertical knob with T=0 and B=100 has span -100, and gearing 4 gives a divisor of
  // -400. Dragging up 400 units (pos - base = -400) adds exactly 1.0.
  double v = mDragBaseValue + static_cast<double>(pos - mDragBasePos) / (span * gearing);
  if (v <= 0.0 || v >= 1.0) {
    // At an end: further movement back counts from here, not from past the end.
    v = std::clamp(v, 0.0, 1.0);
    mDragBaseValue = v;
    mDragBasePos = pos;
  }
  SetValueFromUserInput(v);
}

void IBKnobControl::OnMouseWheel(float, float, const IMouseMod& mod, float d)
{
  // d is the wheel delta: d=2 at a step of 0.01 adds 0.02.
  const double step = (mod.S || mod.C) ? 0.001 : 0.01;
  // The host is told only when the control is bound to a parameter in a context.
  IEditorDelegate* dlg = (mGraphics && mParamIdx != kNoParameter) ? mGraphics->GetDelegate() : nullptr;
  // Each notch is a gesture of its own for the host's automation.
  if (dlg) dlg->BeginInformHostOfParamChangeFromUI(mParamIdx);
  SetValueFromUserInput(std::clamp(mValue + step * d, 0.0, 1.0));
  if (dlg) dlg->EndInformHostOfParamChangeFromUI(mParamIdx);
}

// --- switch

IBSwitchControl::IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx)
    : IBitmapControl(x, y, bitmap, paramIdx)
{
}

void IBSwitchControl::OnMouseDown(float, float, const IMouseMod&)
{
  const int n = mBitmap.N();
  // With 3 frames the step is 0.5, so presses go 0 → 0.5 → 1 → 0. The 1.001 tolerance keeps a sum
  // that lands just over 1 (three steps of 1/3) at the top frame, and min clamps it. With one
  // frame or none the value toggles between 0 and 1.
  const double step = n > 1 ? 1.0 / (n - 1) : 1.0;
  double v = mValue + step;
  if (v > 1.001) v = 0.0;
  SetValueFromUserInput(std::min(v, 1.0));
}

// --- corner resizer

ICornerResizerControl::ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color,
                                             const IColor& mouseOverColor, const IColor& dragColor)
    : IControl(IRECT(graphicsBounds.R - size, graphicsBounds.B - size, graphicsBounds.R, graphicsBounds.B)),
      mSize(size), mColor(color), mMouseOverColor(mouseOverColor), mDragColor(dragColor)
{
}

void ICornerResizerControl::OnRescale()
{
  if (!mGraphics) return;
  const float w = static_cast<float>(mGraphics->Width());
  const float h = static_cast<float>(mGraphics->Height());
  // The same number of pixels at every draw scale.
  const float side = mSize / mGraphics->GetDrawScale();
  // Placed at the editor's bottom-right in editor units: a size of 20 at draw scale 2 gives a
  // square 10 units on a side.
  SetTargetAndDrawRECTs(IRECT(w - side, h - side, w, h));
  SetDirty(false);
}

const IColor& ICornerResizerControl::GetCurrentColor() const
{
  // The drag colour takes precedence over the hover colour.
  if (mDragging) return mDragColor;
  return mMouseIsOver ? mMouseOverColor : mColor;
}

void ICornerResizerControl::Draw(IGraphics& g) { g.FillRect(GetCurrentColor(), mRECT); }

void ICornerResizerControl::OnMouseDown(float x, float y, const IMouseMod&)
{
  if (!mGraphics) return;
  // The press is stored in window pixels (draw scale times screen scale), together with the scale
  // at the press. Later ratios then compare pixels and are unaffected by the rescaling the drag
  // itself causes.
  const float pixels = mGraphics->GetDrawScale() * mGraphics->GetScreenScale();
  mDragging = true;
  mPressScale = mGraphics->GetDrawScale();
  mPressX = x * pixels;
  mPressY = y * pixels;
  SetDirty(false);
}

void ICornerResizerControl::OnMouseUp(float, float, const IMouseMod&)
{
  mDragging = false;
  SetDirty(false);
}

void ICornerResizerControl::OnMouseDrag(float x, float y, float, float, const IMouseMod&)
{
  // A press at zero or negative pixels would make the ratios divide by zero or flip sign. Scaling
  // happens only in the Scale resizer mode.
  if (!mGraphics || !mDragging || mPressX <= 0.0f || mPressY <= 0.0f) return;
  if (mGraphics->GetResizerMode() != EUIResizerMode::Scale) return;
  // Window pixels now, at the scale the context has at this moment.
  const float pixels = mGraphics->GetDrawScale() * mGraphics->GetScreenScale();
  // Example: a press at (400, 300) pixels at scale 1, dragged to (600, 390), gives ratios 1.5 and
  // 1.3, so the scale becomes 1.3 before clamping. Width and height are passed through unchanged.
  const float scale = mPressScale * std::min(x * pixels / mPressX, y * pixels / mPressY);
  mGraphics->Resize(mGraphics->Width(), mGraphics->Height(),
                    std::clamp(scale, IGraphics::kMinScale, IGraphics::kMaxScale));
}

void ICornerResizerControl::OnMouseDblClick(float, float, const IMouseMod&)
{
  if (mGraphics) mGraphics->Resize(mGraphics->BaseWidth(), mGraphics->BaseHeight(), 1.0f);
}

void ICornerResizerControl::OnMouseOver(float, float, const IMouseMod&)
{
  // Redraws only when the hover state changes. The cursor is set on every call.
  if (!mMouseIsOver) SetDirty(false);
  mMouseIsOver = true;
  if (mGraphics) mGraphics->SetMouseCursor(ECursor::SIZENWSE);
}

void ICornerResizerControl::OnMouseOut()
{
  if (mMouseIsOver) SetDirty(false);
  mMouseIsOver = false;
  if (mGraphics) mGraphics->SetMouseCursor(ECursor::ARROW);
}

// --- value pop-up

IBubbleControl::IBubbleControl(const IText& text, const IColor& fillColor, const IColor& strokeColor, float roundness)
    : IControl(IRECT()), mText(text), mFillColor(fillColor), mStrokeColor(strokeColor), mRoundness(roundness)
{
  // The pop-up never takes the mouse. It starts clean, so it asks for no redraw until first shown.
  mIgnoreMouse = true;
  mDirty = false;
}

namespace {
using Ms = std::chrono::duration<double, std::milli>;
constexpr float kPadX = 6.0f;  // text to outline, editor units
constexpr float kPadY = 3.0f;
}  // namespace

float IBubbleControl::FadeInOpacity(Clock::time_point now) const
{
  // Example: 100 ms after mShownAt, t is 0.5, giving an opacity of 0.475.
  const double t = Ms(now - mShownAt).count() / kFadeMs;
  return kMaxOpacity * static_cast<float>(std::clamp(t, 0.0, 1.0));
}

void IBubbleControl::ShowBubble(IControl* caller, const char* str)
{
  if (!caller) return;
  const Clock::time_point now = Clock::now();
  // While fading out at 0.475, mShownAt moves back 100 ms. FadeInOpacity(now) then returns 0.475,
  // and the fade-in continues from there.
  if (!mShown) {
    mShownAt = now;
    mOpacity = 0.0f;
  } else if (mOpacity < FadeInOpacity(now)) {
    // Shown again while fading out: fade back in from where the fade-out got to.
    mShownAt = now - std::chrono::duration_cast<Clock::duration>(Ms(kFadeMs * mOpacity / kMaxOpacity));
  }
  mShown = true;
  mCaller = caller;
  mChangedAt = now;
  // If the control is held when shown, its release time starts now. Animate keeps refreshing it
  // while the control stays held.
  mWasHeld = caller->IsCaptured();
  if (mWasHeld) mReleasedAt = now;
  mStr = str ? str : "";

  // Without a context the pop-up stays at its minimum size at the origin.
  IRECT r(0.0f, 0.0f, kMinWidth, kMinHeight);
  if (mGraphics) {
    const IRECT text = mGraphics->MeasureText(mText, mStr.c_str());
    const float w = std::max(kMinWidth, text.W() + 2.0f * kPadX);
    const float h = std::max(kMinHeight, text.H() + 2.0f * kPadY);
    const IRECT& c = caller->GetRECT();
    float left = c.MW() - 0.5f * w;
    // Kept inside the editor sideways, where it fits.
    const float editorW = static_cast<float>(mGraphics->Width());
    if (left + w > editorW) left = editorW - w;
    // The left clamp comes last, so a pop-up wider than the editor sticks to the left edge.
    left = std::max(left, 0.0f);
    // Example: a caller with T=10 and a height of 20 would put the top at -10, so the pop-up goes
    // below the caller's bottom edge.
    const float top = (c.T - h < 0.0f) ? c.B : c.T - h;
    r = IRECT(left, top, left + w, top + h);
  }
  SetTargetAndDrawRECTs(r);
  SetDirty(false);
}

void IBubbleControl::Animate(Clock::time_point now)
{
  if (!mShown) return;
  const float before = mOpacity;
  if (mCaller && mCaller->IsCaptured()) {
    mWasHeld = true;
    mReleasedAt = now;
  }
  // Fade-out starts at the latest of three times: fade-in plus 1000 ms, 1000 ms after the last
  // change, and the last time the control was seen held. Shown at 0 and changed at 900, it fades
  // from 1900 to 2100 ms.
  Clock::time_point fadeOutAt = std::max(mShownAt + std::chrono::duration_cast<Clock::duration>(Ms(kFadeMs + kShowMs)),
                                         mChangedAt + std::chrono::duration_cast<Clock::duration>(Ms(kShowMs)));
  if (mWasHeld) fadeOutAt = std::max(fadeOutAt, mReleasedAt);

  // While the control is held, the pop-up stays at its fade-in opacity.
  if (now < fadeOutAt || (mCaller && mCaller->IsCaptured())) {
    mOpacity = FadeInOpacity(now);
  } else {
    const double t = Ms(now - fadeOutAt).count() / kFadeMs;
    // Fully faded: hides, forgets the caller and marks dirty so the area redraws empty.
    if (t >= 1.0) {
      mShown = false;
      mOpacity = 0.0f;
      mCaller = nullptr;
      mWasHeld = false;
      SetDirty(false);
      return;
    }
    // Fades linearly from whatever opacity the fade-in had reached at fadeOutAt.
    mOpacity = FadeInOpacity(fadeOutAt) * static_cast<float>(1.0 - t);
  }
  // A pop-up resting at full opacity asks for no redraw on each tick.
  if (mOpacity != before) SetDirty(false);
}

void IBubbleControl::Draw(IGraphics& g)
{
  // The fill, outline and text all share one opacity.
  if (!mShown || mOpacity <= 0.0f) return;
  const IBlend blend{EBlend::Default, mOpacity};
  g.FillRoundRect(mFillColor, mRECT, mRoundness, &blend);
  g.DrawRoundRect(mStrokeColor, mRECT, mRoundness, &blend);
  g.DrawText(mText, mStr.c_str(), mRECT, &blend);
}

}  // namespace iplug::igraphics
