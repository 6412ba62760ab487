#pragma once

#include <functional>

#include "platform/iplug/IByteChunk.h"
#include "platform/iplug/IPlugEditorDelegate.h"

namespace iplug::igraphics {

class IGraphics;  // the GUI toolkit's graphics context

// What the delegate needs of an open editor: its size in pixels at draw scale 1, its draw scale,
// and a resize. The toolkit's graphics context provides it while the editor is open.
class IEditorView {
public:
  virtual ~IEditorView() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual float GetDrawScale() const = 0;
  // Values already kept within the delegate's limits.
  virtual void Resize(int width, int height, float scale) = 0;
};

// Editor delegate of a plug-in whose editor is drawn by the GUI toolkit: it holds the two
// functions that make the editor, the graphics context while the editor is open, and the editor
// size and scale that the next editor opens at.
class IGEditorDelegate : public IEditorDelegate {
public:
  // Makes the editor's graphics context when the host opens the editor; null makes no editor.
  using MakeGraphicsFunc = std::function<IGraphics*()>;
  // Attaches the controls to a context just made.
  using LayoutFunc = std::function<void(IGraphics*)>;

  // Limits of the draw scale.
  static constexpr float kMinDrawScale = 0.5f;
  static constexpr float kMaxDrawScale = 2.0f;
  // Bytes of the editor state in a chunk: int32 width, int32 height, float32 scale.
  static constexpr int kEditorStateSize = 12;

  IGEditorDelegate() = default;

  ~IGEditorDelegate() override;

  IGraphics* GetUI() const { return mGraphics; }
  bool EditorIsOpen() const override { return mGraphics != nullptr || mView != nullptr; }

  // The host opens the editor in a native parent window (UI thread): makes the graphics context
  // when there is none, resizes it to the remembered size and scale when all are non-zero, opens
  // the window (the toolkit runs the layout), then hands every parameter's stored value,
  // normalised, to the controls. Returns the window, or null when no editor opened.
  void* OpenWindow(void* pParent);
  // The same without a window: the editor draws into memory where the platform can.
  bool OpenOffscreenWindow();
  // The host closes the editor: its width, height and draw scale are remembered, the window
  // closed and the graphics context destroyed with its controls. Nothing happens when none is open.
  void CloseWindow();
  // The toolkit's call, once its window exists: runs the layout function on the new context.
  void LayoutUI(IGraphics* pGraphics);
  // Values handed to an open editor reach the controls bound to paramIdx.
  void OnEditorValue(int paramIdx, double normalizedValue) override;

  // The host opened the editor and view is its new graphics context (not owned). When the
  // remembered width, height and scale are all non-zero, the view is resized to them.
  void AttachEditorView(IEditorView* view);
  // The editor is closing: its width, height and draw scale are remembered and the view dropped.
  void DetachEditorView();
  IEditorView* GetEditorView() const { return mView; }
  // Resizes an open editor, width and height kept within the size limits and the scale within
  // kMinDrawScale .. kMaxDrawScale; without an open editor nothing happens.
  void ResizeEditor(int width, int height, float scale);

  // What the next editor opens at: 0, 0 and 0.0 until an editor closes or a state is restored.
  int GetRememberedWidth() const { return mRememberedWidth; }
  int GetRememberedHeight() const { return mRememberedHeight; }
  float GetRememberedScale() const { return mRememberedScale; }

  // The editor-state writer: appends the open editor's width, height and draw scale, or the
  // remembered values while none is open. Returns whether the block grew.
  bool SerializeEditorState(IByteChunk& chunk) const;
  // The editor-state reader: reads width, height and scale at startPos, each value that cannot
  // be read being 0. With no editor open the three are remembered as read; with one open it is
  // resized to them when all are non-zero. Returns startPos + kEditorStateSize, or -1 when the
  // data ran out.
  int UnserializeEditorState(const IByteChunk& chunk, int startPos);

  MakeGraphicsFunc mMakeGraphicsFunc;
  LayoutFunc mLayoutFunc;

protected:
  // Owned by the toolkit side once an editor is open; null while none is.
  IGraphics* mGraphics = nullptr;

private:
  // Makes the context, opens it with open, hands the values over; undoes everything on failure.
  bool OpenEditor(const std::function<bool(IGraphics&)>& open);

  IEditorView* mView = nullptr;
  int mRememberedWidth = 0;
  int mRememberedHeight = 0;
  float mRememberedScale = 0.0f;
};

}  // namespace iplug::igraphics
