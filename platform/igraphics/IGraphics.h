#pragma once

// The GUI toolkit's graphics context: the editor's controls, its size and draw scale, the
// platform-neutral input that reaches the controls, the value pop-up and the text entry, the
// redraw clock, and the drawing operations that a drawing layer (IGraphicsNanoVG) implements.
// The base class draws nothing, so a context without a drawing surface still runs every
// behaviour; that is how the tests drive it.

#ifdef _WIN32
// The system header maps LoadBitmap and DrawText to its own A and W functions. Included here
// first and the two names given back, so that every file sees the same member names whether
// it includes the system header before this one or after.
#include <windows.h>
#undef LoadBitmap
#undef DrawText
#endif

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/igraphics/IControl.h"
#include "platform/igraphics/IGEditorDelegate.h"
#include "platform/igraphics/IGraphicsBitmap.h"
#include "platform/igraphics/IGraphicsResources.h"
#include "platform/igraphics/IGraphicsStructs.h"
#include "platform/iplug/IPlugClock.h"

namespace iplug::igraphics {

class IGraphics : public IEditorView {
public:
  static constexpr float kMinScale = 0.5f;
  static constexpr float kMaxScale = 2.0f;

  // w and h: the base size in editor units; fps: the redraw clock's rate; scale: the draw scale
  // at creation. The draw scale is limited to kMinScale .. kMaxScale.
  IGraphics(IGEditorDelegate& dlg, int w, int h, int fps = 60, float scale = 1.0f);
  ~IGraphics() override;
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  IGEditorDelegate* GetDelegate() const { return mDelegate; }

  // --- what the layout calls

  // The module whose resources the bitmaps and fonts come from (and whose window class the
  // window is registered under).
  void SetModuleHandle(void* module) { mModule = module; }
  void* GetModuleHandle() const { return mModule; }
  // Where resources are looked up: the module's by default; tests may set their own (not owned).
  void SetResourceSource(const IResourceSource* source) { mResourceSource = source; }
  const IResourceSource& GetResourceSource() const;

  // One handle per context; a second call replaces the first. Only the scale mode resizes: a
  // drag in the size mode changes nothing.
  void AttachCornerResizer(EUIResizerMode sizeMode = EUIResizerMode::Scale, bool layoutOnResize = false,
                           const IColor& color = IColor(10, 0, 0, 0), const IColor& mouseOverColor = COLOR_BLACK,
                           const IColor& dragColor = COLOR_BLACK, float size = 20.0f);
  // A one-frame bitmap control at (0, 0), beneath every other control, bound to no parameter.
  void AttachBackground(const char* fileName);
  void EnableMouseOver(bool enable) { mEnableMouseOver = enable; }
  bool MouseOverEnabled() const { return mEnableMouseOver; }
  void EnableMultiTouch(bool enable) { mEnableMultiTouch = enable; }
  bool MultiTouchEnabled() const { return mEnableMultiTouch; }
  // Whether the platform reports a ready touch digitizer (Windows: bit 0x40 of SM_DIGITIZER).
  virtual bool PlatformSupportsMultiTouch() const { return false; }
  void AttachBubbleControl(const IText& text = DEFAULT_TEXT);
  // Looks the font up among the resources (its file name the one candidate) and hands it to the
  // drawing layer under fontID. False when it is missing.
  bool LoadFont(const char* fontID, const char* fileName);
  // Looks the image up (targetScale 0: from the screen scale) and decodes it, once per file name
  // and scale for the whole process. A missing image gives a bitmap with 0 frames.
  IBitmap LoadBitmap(const char* fileName, int nStates = 1, bool framesAreHorizontal = false, int targetScale = 0);
  // Appends the control, drawn above those attached before it; the context owns it from now on.
  IControl* AttachControl(IControl* control, int ctrlTag = kNoTag, const char* group = "");
  // Decodes done by LoadBitmap in this process; and dropping every cached image (tests).
  static std::uint64_t NBitmapDecodes();
  static void ClearBitmapCache();

  // --- controls

  int NControls() const { return static_cast<int>(mControls.size()); }
  IControl* GetControl(int idx) const { return mControls[static_cast<std::size_t>(idx)].get(); }
  IControl* GetBackgroundControl() const { return mBackground.get(); }
  ICornerResizerControl* GetCornerResizer() const { return mCornerResizer.get(); }
  IBubbleControl* GetBubbleControl() const { return mBubble.get(); }
  // Every ordinary control bound to paramIdx, in attach order.
  void ForControlWithParam(int paramIdx, const std::function<void(IControl&)>& func) const;
  // Sets every control bound to paramIdx from the delegate (one held by the mouse ignores it).
  void SetControlValueFromDelegate(int paramIdx, double normalized);
  void SetAllControlsDirty();

  // --- size and scale

  int Width() const override { return mWidth; }    // editor units
  int Height() const override { return mHeight; }  // editor units
  float GetDrawScale() const override { return mDrawScale; }
  float GetScreenScale() const { return mScreenScale; }
  void SetScreenScale(float scale);
  // The window's size in pixels: int(size draw-scale screen-scale).
  int WindowWidth() const;
  int WindowHeight() const;
  int FPS() const { return mFPS; }
  // The size the context was made with, which a double-click on the corner handle returns to.
  int BaseWidth() const;
  int BaseHeight() const;
  EUIResizerMode GetResizerMode() const;
  // Touch input was registered when the view opened (multi-touch enabled and supported).
  bool TouchRegistered() const;
  // New base size and draw scale (the draw scale limited to kMinScale .. kMaxScale); the controls
  // are redrawn at the new scale and the delegate is told, so the host can follow.
  void Resize(int w, int h, float scale) override;

  // --- input, in window pixels

  void OnMouseDown(float x, float y, const IMouseMod& mod);
  void OnMouseUp(float x, float y, const IMouseMod& mod);
  // A move: a drag of the captured control while a button is held, else hover.
  void OnMouseMove(float x, float y, const IMouseMod& mod);
  void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  // d in notches, positive upwards.
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
  void OnMouseOut();
  // Keys reach the open text entry; false when nothing took the key.
  bool OnKeyDown(const IKeyPress& key);

  // The control under a point in editor units (the corner handle first, then the ordinary
  // controls from the top down; the background and the pop-up never): null for none.
  IControl* GetMouseControl(float x, float y) const;
  IControl* GetCapturedControl() const { return mCaptured; }

  // --- cursor and menus

  ECursor GetCursor() const { return mCursor; }
  bool IsCursorHidden() const { return mCursorHidden; }
  virtual void SetMouseCursor(ECursor cursor) { mCursor = cursor; }
  virtual void HideMouseCursor(bool hide) { mCursorHidden = hide; }
  // The control's context menu, which is empty here: nothing is shown. Counted for tests.
  void CreatePopupMenu(IControl& control);
  int NPopupMenusRequested() const { return mPopupMenus; }

  // --- text entry

  // Opens the entry over bounds (editor units) for control with str selected.
  void CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str);
  // Opens the entry for the control's parameter: over the control for a parameter with display
  // texts, else 40 by 16 units centred on the control, holding the parameter's display text.
  void PromptUserInput(IControl& control);
  bool TextEntryIsOpen() const;
  IRECT GetTextEntryRect() const;
  std::string GetTextEntryString() const;
  IControl* GetTextEntryControl() const;
  // Return: the control gets the text; Escape: closed, nothing changes.
  void CommitTextEntry();
  void CancelTextEntry();

  // A window's own edit field in place of the drawn entry. open(bounds in editor units, style,
  // text to show selected) returns true when the field is up; close() takes it down when the
  // toolkit ends the entry itself (another entry, a commit, closing) and returns its text. With
  // the field up the entry is open as ever, but the context draws nothing of it and takes no
  // keys. Null functions: the drawn entry.
  using PlatformTextEntryOpen = std::function<bool(const IRECT& bounds, const IText& text, const char* str)>;
  using PlatformTextEntryClose = std::function<std::string()>;
  void SetPlatformTextEntry(PlatformTextEntryOpen open, PlatformTextEntryClose close);
  // The window's field ended the entry: str the text for the control, null when cancelled.
  void EndPlatformTextEntry(const char* str);
  bool PlatformTextEntryIsOpen() const;

  // --- redraw clock

  // One tick at the clock's time: moves the pop-up's animation on and repaints the controls
  // marked as changed, and only those. Returns the number of rectangles repainted.
  int OnRedrawTick();
  // Repaints everything (after opening, a resize, or for a snapshot).
  void DrawAll();
  // The rectangles (editor units) of the last repaint, and repaints since creation.
  const std::vector<IRECT>& GetLastRepaintedRects() const { return mLastRepainted; }
  std::uint64_t NRepaintedRects() const { return mRepaintedRects; }

  // --- opening and closing (the framework calls these)

  // Opens a window in the native parent, lays the editor out and marks every control for
  // redrawing. Returns the window, or null.
  virtual void* OpenWindow(void* pParent);
  // Opens the editor without a window, drawing into memory where the platform can. True when
  // it opened (also when nothing can be drawn there).
  virtual bool OpenOffscreen();
  virtual void CloseWindow();
  bool IsOpen() const { return mOpen; }
  // Reads what the editor last drew: WindowWidth() by WindowHeight() RGBA pixels, rows top to
  // bottom. False where nothing is drawn.
  virtual bool ReadPixels(std::uint8_t* rgba) const;

  // --- drawing operations, in editor units; the base draws nothing

  // One frame of a bitmap: the part of the image that starts at (srcX, srcY) in scale-1 units
  // (a film strip's frame by its vertical offset) drawn into dest.
  virtual void DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int srcX, int srcY, const IBlend* blend = nullptr);
  virtual void FillRect(const IColor& color, const IRECT& bounds, const IBlend* blend = nullptr);
  virtual void FillRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius, const IBlend* blend = nullptr);
  virtual void DrawRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius, const IBlend* blend = nullptr,
                             float thickness = 1.0f);
  virtual void DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend = nullptr);
  // The size str takes in text's style, as a rectangle at (0, 0).
  virtual IRECT MeasureText(const IText& text, const char* str) const;

protected:
  // The drawing layer: begin a frame of the window's pixels, limit drawing to a rectangle
  // (editor units), end the frame. The base does nothing.
  virtual void BeginFrame() {}
  virtual void PushClip(const IRECT&) {}
  virtual void PopClip() {}
  virtual void EndFrame() {}
  // The drawing layer takes a font's bytes (kept alive by the context) under fontID.
  virtual bool LoadAPIFont(const char* fontID, const std::uint8_t* data, std::size_t size);
  // After the platform made its window or surface: takes the screen scale, runs the delegate's
  // layout, registers touch where enabled and ready, marks every control dirty.
  void OnViewInitialized();
  // The window's pixel size changed; the platform follows it.
  virtual void PlatformResize() {}

private:
  struct Impl;
  // The rectangles to repaint now: each dirty control's once, the pop-up's old and new place,
  // the text entry's; clears nothing.
  std::vector<IRECT> CollectDirtyRects();
  // Draws, clipped to r, everything that intersects it in z-order.
  void DrawRect(const IRECT& r);
  void ClearDirty();
  void UpdateHover(float x, float y, const IMouseMod& mod);
  float UnitsPerPixel() const { return 1.0f / (mDrawScale * mScreenScale); }

  std::unique_ptr<Impl> mImpl;

  IGEditorDelegate* mDelegate;
  void* mModule = nullptr;
  const IResourceSource* mResourceSource = nullptr;
  int mWidth, mHeight, mFPS;
  float mDrawScale;
  float mScreenScale = 1.0f;
  bool mEnableMouseOver = false;
  bool mEnableMultiTouch = false;
  bool mOpen = false;
  std::vector<std::unique_ptr<IControl>> mControls;
  std::unique_ptr<IControl> mBackground;
  std::unique_ptr<ICornerResizerControl> mCornerResizer;
  std::unique_ptr<IBubbleControl> mBubble;
  IControl* mCaptured = nullptr;
  IControl* mMouseOver = nullptr;
  ECursor mCursor = ECursor::ARROW;
  bool mCursorHidden = false;
  int mPopupMenus = 0;
  std::vector<IRECT> mLastRepainted;
  std::uint64_t mRepaintedRects = 0;
};

}  // namespace iplug::igraphics
