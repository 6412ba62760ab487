/*
 * Runs the editor's graphics context without any drawing layer: it owns the controls, turns
 * window-pixel input into editor units and routes it to the captured, hovered or topmost control,
 * and repaints only what changed on each redraw tick. OnRedrawTick gathers the rectangles of dirty
 * controls, the pop-up and the text entry, draws each one clipped in z-order between BeginFrame
 * and EndFrame, then clears the marks. The text entry state lives in the private Impl and is
 * either drawn here through TextEntryEditor or handed to the window's own field through the
 * platform open and close functions. Parameter gestures are bracketed for the host: they begin on
 * a press and end on the release, or when the window closes during a drag. Nothing is drawn until
 * OnViewInitialized has run the delegate's layout and set the context open.
 */
#include "platform/igraphics/IGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "platform/igraphics/IGraphicsTextEntry.h"
#include "platform/iplug/IPlugParameter.h"

namespace iplug::igraphics {

namespace {
// The text entry's box for a parameter without display texts, editor units.
constexpr float kEntryW = 40.0f;
constexpr float kEntryH = 16.0f;
// Text to the entry's left edge, editor units.
constexpr float kEntryPad = 2.0f;
// Fill drawn behind the selected characters of the drawn text entry.
const IColor kSelectionColor(255, 160, 200, 255);

// Keeps a scale usable: NaN or infinity gives the fallback, and anything else is clamped to
// kMinScale .. kMaxScale, so 3.0 becomes 2.0 and 0.1 becomes 0.5.
float SafeScale(float scale, float fallback)
{
  if (!std::isfinite(scale)) return fallback;
  return std::clamp(scale, IGraphics::kMinScale, IGraphics::kMaxScale);
}
}  // namespace

struct IGraphics::Impl {
  // The editor measures through this context's virtual MeasureText, so the drawing layer's version
  // is used. The lambda reads entryText at call time, so the style set by CreateTextEntry applies.
  explicit Impl(IGraphics& g) : editor([&g, this](const std::string& s) { return g.MeasureText(entryText, s.c_str()).W(); }) {}

  // The creation size, which Resize never changes.
  int baseW = 0, baseH = 0;
  EUIResizerMode resizerMode = EUIResizerMode::Scale;
  bool layoutOnResize = false;
  bool touchRegistered = false;
  // Everything is repainted as one rectangle on the next tick (after opening or a resize).
  bool fullRepaint = false;
  float lastX = 0.0f, lastY = 0.0f;  // the captured control's last pointer position, editor units
  // Built from mModule only when no resource source has been set; it is mutable because
  // GetResourceSource is const.
  mutable std::optional<ModuleResources> moduleResources;

  TextEntryEditor editor;
  // Stays true while the window's field shows the entry; platformEntry tells the two kinds apart.
  bool entryOpen = false;
  IControl* entryControl = nullptr;
  IText entryText = DEFAULT_TEXT;
  IRECT entryRect;
  IRECT entryDirty;   // what the entry changed since the last repaint
  IRECT bubbleDrawn;  // where the pop-up was last drawn, so a move or a hide repaints it

  PlatformTextEntryOpen platformOpen;
  PlatformTextEntryClose platformClose;
  bool platformEntry = false;  // the open entry is the window's field
};

IGraphics::IGraphics(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
    : mImpl(std::make_unique<Impl>(*this)), mDelegate(&dlg), mWidth(w), mHeight(h), mFPS(fps),
      mDrawScale(SafeScale(scale, 1.0f))
{
  mImpl->baseW = w;
  mImpl->baseH = h;
}

IGraphics::~IGraphics() = default;

const IResourceSource& IGraphics::GetResourceSource() const
{
  // A source set from outside wins; otherwise a module source for mModule is emplaced on each call
  // and returned.
  if (mResourceSource) return *mResourceSource;
  mImpl->moduleResources.emplace(mModule);
  return *mImpl->moduleResources;
}

int IGraphics::BaseWidth() const { return mImpl->baseW; }
int IGraphics::BaseHeight() const { return mImpl->baseH; }
EUIResizerMode IGraphics::GetResizerMode() const { return mImpl->resizerMode; }
bool IGraphics::TouchRegistered() const { return mImpl->touchRegistered; }

// --- attaching

void IGraphics::AttachCornerResizer(EUIResizerMode sizeMode, bool layoutOnResize, const IColor& color,
                                    const IColor& mouseOverColor, const IColor& dragColor, float size)
{
  // The old handle is destroyed by the assignment below, so hover and capture must stop pointing
  // at it first.
  if (mMouseOver == mCornerResizer.get()) mMouseOver = nullptr;
  if (mCaptured == mCornerResizer.get()) mCaptured = nullptr;
  mImpl->resizerMode = sizeMode;
  mImpl->layoutOnResize = layoutOnResize;
  mCornerResizer = std::make_unique<ICornerResizerControl>(
      IRECT(0.0f, 0.0f, static_cast<float>(mWidth), static_cast<float>(mHeight)), size, color, mouseOverColor,
      dragColor);
  mCornerResizer->SetUI(this);
  mCornerResizer->OnRescale();
}

void IGraphics::AttachBackground(const char* fileName)
{
  // Loaded as one frame in a vertical strip, at the scale derived from the screen scale because
  // targetScale is left at 0.
  const IBitmap bitmap = LoadBitmap(fileName, 1, false);
  mBackground = std::make_unique<IBitmapControl>(0.0f, 0.0f, bitmap, kNoParameter);
  mBackground->SetUI(this);
  mBackground->SetIgnoreMouse(true);
}

void IGraphics::AttachBubbleControl(const IText& text)
{
  mBubble = std::make_unique<IBubbleControl>(text);
  mBubble->SetUI(this);
  // The new pop-up has not been drawn anywhere yet, so its first repaint has no old place to
  // erase.
  mImpl->bubbleDrawn = IRECT();
}

IControl* IGraphics::AttachControl(IControl* control, int ctrlTag, const char* group)
{
  // A null control is ignored and nothing is taken over.
  if (!control) return nullptr;
  control->SetUI(this);
  control->SetTagAndGroup(ctrlTag, group);
  // Marked so that the next tick repaints it.
  control->SetDirty(false);
  mControls.emplace_back(control);
  return control;
}

// --- controls

void IGraphics::ForControlWithParam(int paramIdx, const std::function<void(IControl&)>& func) const
{
  // Returning early keeps controls without a parameter from matching kNoParameter.
  if (paramIdx == kNoParameter) return;
  for (const auto& control : mControls)
    if (control->GetParamIdx() == paramIdx) func(*control);
}

void IGraphics::SetControlValueFromDelegate(int paramIdx, double normalized)
{
  ForControlWithParam(paramIdx, [normalized](IControl& c) { c.SetValueFromDelegate(normalized); });
}

void IGraphics::SetAllControlsDirty()
{
  if (mBackground) mBackground->SetDirty(false);
  for (const auto& control : mControls) control->SetDirty(false);
  if (mCornerResizer) mCornerResizer->SetDirty(false);
  // A hidden pop-up stays clean, so its rectangle is not repainted.
  if (mBubble && mBubble->IsShown()) mBubble->SetDirty(false);
}

// --- size and scale

void IGraphics::SetScreenScale(float scale)
{
  // The negated comparison also catches NaN, so zero, negative, NaN and infinite scales all become
  // 1.
  if (!(scale > 0.0f) || !std::isfinite(scale)) scale = 1.0f;
  // An unchanged scale causes no platform resize and no repaint.
  if (scale == mScreenScale) return;
  mScreenScale = scale;
  PlatformResize();
  SetAllControlsDirty();
  mImpl->fullRepaint = true;
}

// In pixels, 400 units at draw scale 1.5 and screen scale 2 give 1200. The cast truncates, so 333
// units at 0.5 and 1 give 166.
int IGraphics::WindowWidth() const { return static_cast<int>(static_cast<float>(mWidth) * mDrawScale * mScreenScale); }
int IGraphics::WindowHeight() const { return static_cast<int>(static_cast<float>(mHeight) * mDrawScale * mScreenScale); }

void IGraphics::Resize(int w, int h, float scale)
{
  // An unusable scale keeps the current draw scale instead of falling back to 1; sizes below 1
  // become 1.
  scale = SafeScale(scale, mDrawScale);
  w = std::max(w, 1);
  h = std::max(h, 1);
  // Unchanged values return before the delegate is told, so a resize to the current size does not
  // notify the delegate again.
  if (w == mWidth && h == mHeight && scale == mDrawScale) return;
  mWidth = w;
  mHeight = h;
  mDrawScale = scale;
  if (mBackground) mBackground->OnRescale();
  for (const auto& control : mControls) control->OnRescale();
  if (mCornerResizer) mCornerResizer->OnRescale();
  // The controls are rescaled first, so the platform and the delegate act on the finished layout.
  // The delegate gets window pixels, not editor units.
  PlatformResize();
  if (mDelegate) mDelegate->EditorResizeFromUI(WindowWidth(), WindowHeight());
  SetAllControlsDirty();
  mImpl->fullRepaint = true;
}

// --- input

IControl* IGraphics::GetMouseControl(float x, float y) const
{
  // The corner handle is tested before any control, so it can still be grabbed where controls
  // overlap it. The controls are then walked from the last attached, which is drawn on top,
  // downwards.
  if (mCornerResizer && !mCornerResizer->GetIgnoreMouse() && mCornerResizer->IsHit(x, y)) return mCornerResizer.get();
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it)
    if (!(*it)->GetIgnoreMouse() && (*it)->IsHit(x, y)) return it->get();
  return nullptr;
}

void IGraphics::UpdateHover(float x, float y, const IMouseMod& mod)
{
  IControl* control = GetMouseControl(x, y);
  // Only a change of control sends OnMouseOut to the old one; the current control gets OnMouseOver
  // on every call.
  if (control != mMouseOver) {
    if (mMouseOver) mMouseOver->OnMouseOut();
    mMouseOver = control;
  }
  if (control) control->OnMouseOver(x, y, mod);
}

void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  // Window pixels become editor units: at draw scale 1.5 and screen scale 2, pixel 300 is unit
  // 100.
  x *= UnitsPerPixel();
  y *= UnitsPerPixel();
  if (mImpl->entryOpen) {
    // Inside the entry: move the caret. Outside: the entry takes what was typed, and that is all
    // the press does.
    if (!mImpl->platformEntry && mImpl->entryRect.Contains(x, y)) {
      // The caret position is measured from where the text starts, which is the entry's left edge
      // plus kEntryPad.
      mImpl->editor.Click(x - mImpl->entryRect.L - kEntryPad);
      mImpl->entryDirty = mImpl->entryDirty.Union(mImpl->entryRect);
    } else {
      CommitTextEntry();
    }
    return;
  }
  if (mCaptured) return;  // another button while one is held

  IControl* control = GetMouseControl(x, y);
  if (!control) return;
  const int paramIdx = control->GetParamIdx();
  // A right press without the left button only asks for the menu of a bound control and never
  // captures.
  if (mod.R && !mod.L) {
    if (paramIdx != kNoParameter) CreatePopupMenu(*control);
    return;
  }
  if (paramIdx != kNoParameter && mDelegate) {
    // When the host takes the press, the control is not captured and no gesture begins.
    if (mDelegate->EditorParamMouseDownToHost(paramIdx, mod.KeyMask())) return;
    // The gesture begins before the control sees the press; OnMouseUp or CloseWindow ends it.
    mDelegate->BeginInformHostOfParamChangeFromUI(paramIdx);
  }
  mCaptured = control;
  control->SetCaptured(true);
  // The press position is the reference for the first drag delta.
  mImpl->lastX = x;
  mImpl->lastY = y;
  control->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  x *= UnitsPerPixel();
  y *= UnitsPerPixel();
  // A release with no captured control is ignored, for example after the host took the press.
  if (!mCaptured) return;
  IControl* control = mCaptured;
  // The pop-up learns the release time while its control still counts as held.
  if (mBubble) mBubble->Animate(Clock::now());
  control->OnMouseUp(x, y, mod);
  control->SetCaptured(false);
  mCaptured = nullptr;
  const int paramIdx = control->GetParamIdx();
  // The host is told the gesture ended only after the control has been released.
  if (paramIdx != kNoParameter && mDelegate) mDelegate->EndInformHostOfParamChangeFromUI(paramIdx);
  // Hover is worked out again because the pointer may have been released over another control.
  if (mEnableMouseOver) UpdateHover(x, y, mod);
}

void IGraphics::OnMouseMove(float x, float y, const IMouseMod& mod)
{
  x *= UnitsPerPixel();
  y *= UnitsPerPixel();
  if (mCaptured) {
    // Deltas are in editor units and measured from the last move, or from the press.
    const float dX = x - mImpl->lastX;
    const float dY = y - mImpl->lastY;
    mImpl->lastX = x;
    mImpl->lastY = y;
    mCaptured->OnMouseDrag(x, y, dX, dY, mod);
    return;
  }
  if (mEnableMouseOver) UpdateHover(x, y, mod);
}

void IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  x *= UnitsPerPixel();
  y *= UnitsPerPixel();
  if (mImpl->entryOpen) {
    if (!mImpl->platformEntry && mImpl->entryRect.Contains(x, y)) {
      // A double-click inside the drawn entry selects its whole text.
      mImpl->editor.SelectAll();
      mImpl->entryDirty = mImpl->entryDirty.Union(mImpl->entryRect);
    } else {
      CommitTextEntry();
    }
    return;
  }
  if (mCaptured) return;
  if (IControl* control = GetMouseControl(x, y)) control->OnMouseDblClick(x, y, mod);
}

void IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
  x *= UnitsPerPixel();
  y *= UnitsPerPixel();
  // The wheel does nothing while an entry is open or a control is held.
  if (mImpl->entryOpen || mCaptured) return;
  if (IControl* control = GetMouseControl(x, y)) control->OnMouseWheel(x, y, mod, d);
}

void IGraphics::OnMouseOut()
{
  if (mMouseOver) mMouseOver->OnMouseOut();
  mMouseOver = nullptr;
}

bool IGraphics::OnKeyDown(const IKeyPress& key)
{
  // While the window's field is up, returning false leaves the keys to it.
  if (!mImpl->entryOpen || mImpl->platformEntry) return false;
  int vk = key.VK;
  if (vk == kVK_NONE) {
    // Some platforms deliver the editing keys as characters.
    switch (key.codepoint) {
      case U'\r': case U'\n': vk = kVK_RETURN; break;
      case 0x1B: vk = kVK_ESCAPE; break;
      case 0x08: vk = kVK_BACK; break;
      case 0x7F: vk = kVK_DELETE; break;
      default: break;
    }
  }
  TextEntryEditor& ed = mImpl->editor;
  switch (vk) {
    // Commit and cancel mark the entry area themselves, so these cases return before the union
    // below.
    case kVK_RETURN: case kVK_TAB: CommitTextEntry(); return true;
    case kVK_ESCAPE: CancelTextEntry(); return true;
    // Holding Shift extends the selection for caret moves.
    case kVK_LEFT: ed.PressKey(TextEntryEditor::Key::Left, key.S); break;
    case kVK_RIGHT: ed.PressKey(TextEntryEditor::Key::Right, key.S); break;
    case kVK_HOME: ed.PressKey(TextEntryEditor::Key::Home, key.S); break;
    case kVK_END: ed.PressKey(TextEntryEditor::Key::End, key.S); break;
    case kVK_BACK: ed.PressKey(TextEntryEditor::Key::Backspace, false); break;
    case kVK_DELETE: ed.PressKey(TextEntryEditor::Key::Delete, false); break;
    case kVK_NONE:
      // Ctrl+A selects everything. Only printable ASCII typed without Ctrl or Alt is inserted;
      // other characters are dropped.
      if (key.C && (key.codepoint == U'a' || key.codepoint == U'A'))
        ed.SelectAll();
      else if (key.codepoint >= 32 && key.codepoint < 127 && !key.C && !key.A)
        ed.Type(static_cast<char>(key.codepoint));
      break;
    default: break;
  }
  // Every key that reaches this point is consumed and the entry is repainted, even a key that
  // changed nothing.
  mImpl->entryDirty = mImpl->entryDirty.Union(mImpl->entryRect);
  return true;
}

// --- cursor and menus

void IGraphics::CreatePopupMenu(IControl&) { ++mPopupMenus; }

// --- text entry

void IGraphics::CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str)
{
  // An entry that is already open is cancelled, so its control gets no completion.
  if (mImpl->entryOpen) CancelTextEntry();
  mImpl->entryControl = &control;
  mImpl->entryText = text;
  mImpl->entryRect = bounds;
  mImpl->editor.Reset(str ? str : "");
  mImpl->entryOpen = true;
  // The window's field is used only when an open function exists and reports success; otherwise
  // the drawn entry's area is marked for repaint.
  mImpl->platformEntry = mImpl->platformOpen && mImpl->platformOpen(bounds, text, str ? str : "");
  if (!mImpl->platformEntry) mImpl->entryDirty = mImpl->entryDirty.Union(bounds);
}

void IGraphics::PromptUserInput(IControl& control)
{
  const IParam* param = control.GetParam();
  if (!param) return;
  // A parameter with display texts gets the whole control; any other gets a 40 by 16 box centred
  // on the control.
  const IRECT bounds = param->NDisplayTexts() > 0 ? control.GetRECT() : control.GetRECT().Centred(kEntryW, kEntryH);
  std::string display;
  // The control's normalised value is converted back to the parameter's value to get its display
  // text.
  param->GetDisplay(param->FromNormalized(control.GetValue()), display, false);
  CreateTextEntry(control, DEFAULT_TEXT, bounds, display.c_str());
}

bool IGraphics::TextEntryIsOpen() const { return mImpl->entryOpen; }
IRECT IGraphics::GetTextEntryRect() const { return mImpl->entryOpen ? mImpl->entryRect : IRECT(); }
std::string IGraphics::GetTextEntryString() const { return mImpl->entryOpen ? mImpl->editor.Text() : std::string(); }
IControl* IGraphics::GetTextEntryControl() const { return mImpl->entryOpen ? mImpl->entryControl : nullptr; }

void IGraphics::CommitTextEntry()
{
  if (!mImpl->entryOpen) return;
  // The control and the text are taken before CancelTextEntry clears the entry state.
  IControl* control = mImpl->entryControl;
  std::string str;
  if (mImpl->platformEntry) {
    // Cleared first, so that CancelTextEntry does not call platformClose a second time.
    mImpl->platformEntry = false;
    if (mImpl->platformClose) str = mImpl->platformClose();
  } else {
    str = mImpl->editor.Text();
  }
  CancelTextEntry();
  // The completion comes after the entry has closed, so the control can open a new entry from it.
  if (control) control->OnTextEntryCompletion(str.c_str());
}

void IGraphics::CancelTextEntry()
{
  if (!mImpl->entryOpen) return;
  if (mImpl->platformEntry) {
    mImpl->platformEntry = false;
    if (mImpl->platformClose) mImpl->platformClose();
  } else {
    // Marks the drawn entry's area so the next tick erases it.
    mImpl->entryDirty = mImpl->entryDirty.Union(mImpl->entryRect);
  }
  mImpl->entryOpen = false;
  mImpl->entryControl = nullptr;
}

void IGraphics::SetPlatformTextEntry(PlatformTextEntryOpen open, PlatformTextEntryClose close)
{
  // A field of the old window is gone with it: the entry is simply closed.
  if (mImpl->platformEntry) {
    mImpl->platformEntry = false;
    CancelTextEntry();
  }
  // The new functions take effect from the next CreateTextEntry.
  mImpl->platformOpen = std::move(open);
  mImpl->platformClose = std::move(close);
}

void IGraphics::EndPlatformTextEntry(const char* str)
{
  if (!mImpl->entryOpen || !mImpl->platformEntry) return;
  // The field is closing itself: it is not asked to close again.
  mImpl->platformEntry = false;
  IControl* control = mImpl->entryControl;
  const std::string text = str ? str : "";
  CancelTextEntry();
  // A null str means the field was cancelled, so only a non-null text reaches the control.
  if (str && control) control->OnTextEntryCompletion(text.c_str());
}

bool IGraphics::PlatformTextEntryIsOpen() const { return mImpl->entryOpen && mImpl->platformEntry; }

// --- redraw clock

std::vector<IRECT> IGraphics::CollectDirtyRects()
{
  const IRECT editor(0.0f, 0.0f, static_cast<float>(mWidth), static_cast<float>(mHeight));
  std::vector<IRECT> rects;
  const auto add = [&](const IRECT& r) {
    // Each rectangle is clipped to the editor, and empty results and exact duplicates are dropped;
    // overlapping rectangles are not merged. A control at (390, 0, 420, 20) in a 400-wide editor
    // repaints (390, 0, 400, 20).
    const IRECT inside = r.Intersect(editor);
    if (!inside.Empty() && std::find(rects.begin(), rects.end(), inside) == rects.end()) rects.push_back(inside);
  };
  if (mBackground && mBackground->IsDirty()) add(mBackground->GetRECT());
  for (const auto& control : mControls)
    if (control->IsDirty()) add(control->GetRECT());
  if (mCornerResizer && mCornerResizer->IsDirty()) add(mCornerResizer->GetRECT());
  if (mBubble && mBubble->IsDirty()) {
    // The pop-up's old place is repainted even when it is now hidden, so the old image is erased.
    add(mImpl->bubbleDrawn);
    if (mBubble->IsShown()) add(mBubble->GetRECT());
  }
  // An empty entryDirty clips to empty and adds nothing.
  add(mImpl->entryDirty);
  return rects;
}

void IGraphics::DrawRect(const IRECT& r)
{
  // The drawing order sets the z-order: background, controls in attach order, corner handle,
  // pop-up, and the drawn entry on top.
  PushClip(r);
  if (mBackground && mBackground->GetRECT().Intersects(r)) mBackground->Draw(*this);
  for (const auto& control : mControls)
    if (control->GetRECT().Intersects(r)) control->Draw(*this);
  if (mCornerResizer && mCornerResizer->GetRECT().Intersects(r)) mCornerResizer->Draw(*this);
  if (mBubble && mBubble->IsShown() && mBubble->GetRECT().Intersects(r)) mBubble->Draw(*this);
  if (mImpl->entryOpen && !mImpl->platformEntry && mImpl->entryRect.Intersects(r)) {
    const Impl& e = *mImpl;
    FillRect(e.entryText.mTEBGColor, e.entryRect);
    IText style = e.entryText;
    style.mFGColor = style.mTEFGColor;
    style.mAlign = EAlign::Near;
    const std::string& str = e.editor.Text();
    const float left = e.entryRect.L + kEntryPad;
    // Gives the x of the boundary before character i: the text start plus the measured width of
    // the first i characters.
    const auto xAt = [&](int i) {
      return left + MeasureText(style, str.substr(0, static_cast<std::size_t>(i)).c_str()).W();
    };
    // A non-empty selection is filled; otherwise a caret one unit wide is drawn at the cursor.
    if (e.editor.SelectionEnd() > e.editor.SelectionStart())
      FillRect(kSelectionColor, IRECT(xAt(e.editor.SelectionStart()), e.entryRect.T + 1.0f,
                                      xAt(e.editor.SelectionEnd()), e.entryRect.B - 1.0f));
    else
      FillRect(style.mTEFGColor, IRECT(xAt(e.editor.Cursor()), e.entryRect.T + 2.0f, xAt(e.editor.Cursor()) + 1.0f,
                                       e.entryRect.B - 2.0f));
    DrawText(style, str.c_str(), IRECT(left, e.entryRect.T, e.entryRect.R - kEntryPad, e.entryRect.B));
  }
  PopClip();
}

void IGraphics::ClearDirty()
{
  if (mBackground) mBackground->SetClean();
  for (const auto& control : mControls) control->SetClean();
  if (mCornerResizer) mCornerResizer->SetClean();
  if (mBubble) {
    mBubble->SetClean();
    // Remembers where the pop-up is shown, or an empty rectangle when hidden, so a later move or
    // hide repaints that spot.
    mImpl->bubbleDrawn = mBubble->IsShown() ? mBubble->GetRECT() : IRECT();
  }
  mImpl->entryDirty = IRECT();
  mImpl->fullRepaint = false;
}

int IGraphics::OnRedrawTick()
{
  // The pop-up animates even while the editor is closed; only the drawing needs the editor open.
  if (mBubble) mBubble->Animate(Clock::now());
  mLastRepainted.clear();
  if (!mOpen) return 0;
  // A pending full repaint takes the place of the dirty rectangles; DrawAll clears the marks and
  // counts a single rectangle.
  if (mImpl->fullRepaint) {
    DrawAll();
    return static_cast<int>(mLastRepainted.size());
  }
  std::vector<IRECT> rects = CollectDirtyRects();
  // With nothing dirty no frame is begun, but the marks are still cleared and 0 is returned.
  if (!rects.empty()) {
    BeginFrame();
    for (const IRECT& r : rects) DrawRect(r);
    EndFrame();
  }
  ClearDirty();
  mRepaintedRects += rects.size();
  mLastRepainted = std::move(rects);
  return static_cast<int>(mLastRepainted.size());
}

void IGraphics::DrawAll()
{
  mLastRepainted.clear();
  if (!mOpen) return;
  const IRECT all(0.0f, 0.0f, static_cast<float>(mWidth), static_cast<float>(mHeight));
  BeginFrame();
  DrawRect(all);
  EndFrame();
  ClearDirty();
  mLastRepainted.push_back(all);
  ++mRepaintedRects;
}

// --- opening and closing

void IGraphics::OnViewInitialized()
{
  // The layout runs first, so the controls it attaches are among those marked dirty; mOpen is set
  // last.
  if (mDelegate) mDelegate->LayoutUI(this);
  // Touch counts as registered only when it is enabled and the platform reports support.
  mImpl->touchRegistered = mEnableMultiTouch && PlatformSupportsMultiTouch();
  SetAllControlsDirty();
  mImpl->fullRepaint = true;
  mOpen = true;
}

void* IGraphics::OpenWindow(void* pParent)
{
  OnViewInitialized();
  // The base has no window of its own and returns the parent.
  return pParent;
}

bool IGraphics::OpenOffscreen()
{
  OnViewInitialized();
  return true;
}

void IGraphics::CloseWindow()
{
  // An open entry is cancelled, so its control gets no completion.
  CancelTextEntry();
  if (mCaptured) {
    // A gesture the window's end cut short is ended for the host too.
    IControl* control = mCaptured;
    control->SetCaptured(false);
    mCaptured = nullptr;
    if (control->GetParamIdx() != kNoParameter && mDelegate)
      mDelegate->EndInformHostOfParamChangeFromUI(control->GetParamIdx());
  }
  // A hidden cursor is shown again before the window goes.
  if (mCursorHidden) HideMouseCursor(false);
  // Once the context is closed, ticks and DrawAll draw nothing.
  mOpen = false;
}

bool IGraphics::ReadPixels(std::uint8_t*) const { return false; }

// --- drawing: the base draws nothing

void IGraphics::DrawBitmap(const IBitmap&, const IRECT&, int, int, const IBlend*) {}
void IGraphics::FillRect(const IColor&, const IRECT&, const IBlend*) {}
void IGraphics::FillRoundRect(const IColor&, const IRECT&, float, const IBlend*) {}
void IGraphics::DrawRoundRect(const IColor&, const IRECT&, float, const IBlend*, float) {}
void IGraphics::DrawText(const IText&, const char*, const IRECT&, const IBlend*) {}

IRECT IGraphics::MeasureText(const IText& text, const char* str) const
{
  // Without a font: half the size a character, one size high.
  const float n = str ? static_cast<float>(std::strlen(str)) : 0.0f;
  // For example, size 12 and "abc" give 18 by 12; a null string is 0 wide.
  return IRECT(0.0f, 0.0f, 0.5f * text.mSize * n, text.mSize);
}

// The base accepts every font without keeping its bytes.
bool IGraphics::LoadAPIFont(const char*, const std::uint8_t*, std::size_t) { return true; }

}  // namespace iplug::igraphics
