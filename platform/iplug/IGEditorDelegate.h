#pragma once

#include <functional>

#include "platform/iplug/IPlugEditorDelegate.h"

namespace iplug::igraphics {

class IGraphics;  // the GUI toolkit's graphics context

// Editor delegate of a plug-in whose editor is drawn by the GUI toolkit: it holds the two
// functions that make the editor, and the graphics context while the editor is open.
class IGEditorDelegate : public IEditorDelegate {
public:
  // Makes the editor's graphics context when the host opens the editor; null makes no editor.
  using MakeGraphicsFunc = std::function<IGraphics*()>;
  // Attaches the controls to a context just made.
  using LayoutFunc = std::function<void(IGraphics*)>;

  IGEditorDelegate() = default;

  IGraphics* GetUI() const { return mGraphics; }
  bool EditorIsOpen() const override { return mGraphics != nullptr; }

  MakeGraphicsFunc mMakeGraphicsFunc;
  LayoutFunc mLayoutFunc;

protected:
  // Owned by the toolkit side once an editor is open; null while none is.
  IGraphics* mGraphics = nullptr;
};

}  // namespace iplug::igraphics
