#include "plugin/Quovan.h"

// The editor is made by the GUI toolkit, which this build does not have yet: no graphics context
// is made, so the framework opens no editor.
iplug::igraphics::IGraphics* Quovan::CreateEditorGraphics() { return nullptr; }

void Quovan::LayoutEditor(iplug::igraphics::IGraphics*) {}
