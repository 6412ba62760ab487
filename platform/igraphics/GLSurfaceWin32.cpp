#include "platform/igraphics/GLSurface.h"

namespace iplug::igraphics {

// No window here yet.
std::unique_ptr<GLSurface> CreateWindowSurface(IGraphicsWin&, void*, int, int) { return nullptr; }

}  // namespace iplug::igraphics
