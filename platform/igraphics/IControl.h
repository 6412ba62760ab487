#pragma once

// The toolkit's controls. Each takes platform-neutral mouse events in editor units (the context
// converts from window pixels) and draws through the context's drawing operations, so the same
// code runs in every window system, off-screen and in tests.

#include <functional>
#include <string>

#include "platform/igraphics/IGraphicsBitmap.h"
#include "platform/igraphics/IGraphicsStructs.h"
#include "platform/iplug/IPlugClock.h"

namespace iplug {
class IParam;
}

namespace iplug::igraphics {

class IGraphics;
class IControl;

inline constexpr int kNoParameter = -1;
inline constexpr int kNoTag = -1;

// Run after every change the user makes on a control (drag, wheel, click, typed entry).
using IActionFunction = std::function<void(IControl*)>;

// The toolkit's vertical value pop-up action: shows the shared pop-up with the control's
// parameter display text and label, anchored at the middle of the control's top edge.
extern const IActionFunction ShowBubbleVerticalActionFunc;

class IControl {
public:
  IControl(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction actionFunc = nullptr);
  virtual ~IControl() = default;
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  virtual void Draw(IGraphics& g) = 0;

  // Mouse events, coordinates in editor units.
  virtual void OnMouseDown(float x, float y, const IMouseMod& mod);
  virtual void OnMouseUp(float x, float y, const IMouseMod& mod);
  virtual void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  // By default opens the text entry for the bound parameter.
  virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  virtual void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
  virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
  virtual void OnMouseOut();
  // The text entry closed with text: a number, or one of the parameter's display texts.
  virtual void OnTextEntryCompletion(const char* str);
  virtual bool IsHit(float x, float y) const { return mTargetRECT.Contains(x, y); }
  // The context's draw scale changed.
  virtual void OnRescale() {}

  // The normalised value, 0..1.
  double GetValue() const { return mValue; }
  // Sets the value and marks the control for redrawing when it changed.
  virtual void SetValue(double normalized);
  // A value from the delegate (host, processing, opening): ignored while the mouse holds it.
  void SetValueFromDelegate(double normalized);
  // A value the user made: set, redrawn, sent to the delegate as a parameter change (the other
  // controls of the parameter follow at once), then the action runs.
  void SetValueFromUserInput(double normalized);

  int GetParamIdx() const { return mParamIdx; }
  // The bound parameter from the delegate, or null.
  const IParam* GetParam() const;

  const IRECT& GetRECT() const { return mRECT; }
  const IRECT& GetTargetRECT() const { return mTargetRECT; }
  void SetRECT(const IRECT& r) { mRECT = r; }
  void SetTargetRECT(const IRECT& r) { mTargetRECT = r; }
  void SetTargetAndDrawRECTs(const IRECT& r) { mRECT = mTargetRECT = r; }

  bool IsDirty() const { return mDirty; }
  // Marks the control for redrawing; with triggerAction the action runs too.
  void SetDirty(bool triggerAction = true);
  void SetClean() { mDirty = false; }

  void SetActionFunction(IActionFunction f) { mActionFunc = std::move(f); }
  const IActionFunction& GetActionFunction() const { return mActionFunc; }

  IGraphics* GetUI() const { return mGraphics; }
  void SetUI(IGraphics* g) { mGraphics = g; }
  int GetTag() const { return mTag; }
  const std::string& GetGroup() const { return mGroup; }
  void SetTagAndGroup(int tag, const char* group) { mTag = tag; mGroup = group ? group : ""; }

  bool GetMouseIsOver() const { return mMouseIsOver; }
  // The mouse is held down on this control.
  bool IsCaptured() const { return mCaptured; }
  void SetCaptured(bool c) { mCaptured = c; }
  // Never takes the mouse (the pop-up).
  bool GetIgnoreMouse() const { return mIgnoreMouse; }
  void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }

protected:
  IRECT mRECT;
  IRECT mTargetRECT;
  int mParamIdx;
  double mValue = 0.0;
  IActionFunction mActionFunc;
  IGraphics* mGraphics = nullptr;
  int mTag = kNoTag;
  std::string mGroup;
  bool mDirty = true;
  bool mMouseIsOver = false;
  bool mCaptured = false;
  bool mIgnoreMouse = false;
};

// The rectangle of a control at (x, y) showing one frame of bitmap: (x, y, x + W, y + H / N) for
// vertical frames, (x, y, x + W / N, y + H) for horizontal ones; empty (x, y, x, y) without frames.
IRECT BitmapControlRect(float x, float y, const IBitmap& bitmap);
// The frame, 1..N, for a normalised value: int(v (N - 1) + 0.5) + 1, clamped.
int FrameForValue(double normalized, int nFrames);

// Shows the bitmap frame that matches the value, centred in its rectangle.
class IBitmapControl : public IControl {
public:
  IBitmapControl(float x, float y, const IBitmap& bitmap, int paramIdx = kNoParameter, EBlend blend = EBlend::Default);
  void Draw(IGraphics& g) override;
  const IBitmap& GetBitmap() const { return mBitmap; }
  // The frame shown now, 1..N (0 without frames).
  int GetFrame() const;

protected:
  IBitmap mBitmap;
  IBlend mBlend;
};

// A film-strip knob: a vertical drag of dY editor units (down positive) adds
// dY / ((top - bottom) gearing) to the value, gearing x10 with Shift or Ctrl; the wheel moves it
// by 0.01 a notch (0.001 with Shift or Ctrl). The cursor hides while it is held.
class IBKnobControl : public IBitmapControl {
public:
  IBKnobControl(float x, float y, const IBitmap& bitmap, int paramIdx, EDirection direction = EDirection::Vertical,
                double gearing = 4.0);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;

private:
  EDirection mDirection;
  double mGearing;
  double mMouseDownValue = 0.0;
  // The value and pointer position a drag counts from, so a drag of exactly a full sweep lands
  // exactly on the end; re-based when the gearing changes or the value meets 0 or 1.
  double mDragBaseValue = 0.0;
  float mDragBasePos = 0.0f;
  double mDragGearing = 0.0;
};

// A press adds 1 / (N - 1) to the value, back to 0 past 1.001.
class IBSwitchControl : public IBitmapControl {
public:
  IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx = kNoParameter);
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
};

// The handle in the bottom-right corner, 20 window pixels square at any draw scale. Dragging it
// sets the draw scale to s0 min(x / x0, y / y0) in window pixels; a double-click returns the
// editor to its base size at scale 1. Held by the context apart from the ordinary controls.
class ICornerResizerControl : public IControl {
public:
  ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color, const IColor& mouseOverColor,
                        const IColor& dragColor);
  void Draw(IGraphics& g) override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnRescale() override;
  // The colour it shows now: at rest, under the mouse, or while dragging.
  const IColor& GetCurrentColor() const;

private:
  float mSize;
  IColor mColor, mMouseOverColor, mDragColor;
  bool mDragging = false;
  float mPressScale = 1.0f;
  float mPressX = 0.0f, mPressY = 0.0f;  // window pixels
};

// The value pop-up: one per context, hidden until an action shows it, never takes the mouse.
// Fades in over 200 ms to 0.95, stays at least 1000 ms and while its control is held, then fades
// out over 200 ms. At least 50 by 20 units; above the control's top edge, or below the control
// where it would leave the top of the editor.
class IBubbleControl : public IControl {
public:
  static constexpr double kFadeMs = 200.0;
  static constexpr double kShowMs = 1000.0;
  static constexpr float kMaxOpacity = 0.95f;
  static constexpr float kMinWidth = 50.0f;
  static constexpr float kMinHeight = 20.0f;

  explicit IBubbleControl(const IText& text = DEFAULT_TEXT, const IColor& fillColor = COLOR_WHITE,
                          const IColor& strokeColor = COLOR_BLACK, float roundness = 5.0f);
  void Draw(IGraphics& g) override;

  // Shows str for the control, anchored at the middle of its top edge.
  void ShowBubble(IControl* caller, const char* str);
  // Moves the animation on to the clock's time; marks itself dirty while it changes.
  void Animate(Clock::time_point now);

  bool IsShown() const { return mShown; }
  float GetOpacity() const { return mOpacity; }
  const std::string& GetText() const { return mStr; }
  const IText& GetTextStyle() const { return mText; }
  const IColor& GetFillColor() const { return mFillColor; }
  const IColor& GetStrokeColor() const { return mStrokeColor; }
  float GetRoundness() const { return mRoundness; }
  IControl* GetCaller() const { return mCaller; }

private:
  // The opacity of the fade-in at now.
  float FadeInOpacity(Clock::time_point now) const;

  IText mText;
  IColor mFillColor, mStrokeColor;
  float mRoundness;
  std::string mStr;
  IControl* mCaller = nullptr;
  bool mShown = false;
  float mOpacity = 0.0f;
  Clock::time_point mShownAt{};    // where the fade-in counts from
  Clock::time_point mChangedAt{};  // the last ShowBubble
  Clock::time_point mReleasedAt{}; // the last time its control was seen held
  bool mWasHeld = false;
};

}  // namespace iplug::igraphics
