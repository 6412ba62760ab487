/*
 * Connects the host's editor object to the framework instance behind its effect parameters. A view
 * container from the host opens the editor in a native parent window or off-screen, and removing
 * the container closes the editor. Size queries report the open editor's window, else a remembered
 * or default size. Timer wake-ups drive the framework's timers and the editor's redraw clock.
 * Off-screen, the host pulls frames: pending values are delivered, everything is drawn, and the
 * pixels are read back and copied row by row into the host's strided buffer.
 */
#include "platform/iplug/AAX_CEffectGUI_IPLUG.h"

#include <cstring>
#include <vector>

#include "platform/igraphics/IGraphics.h"
#include "platform/iplug/IPlugAAX.h"
#include "platform/iplug/IPlugTimer.h"

namespace iplug {

AAX_IEffectGUI* AAX_CEffectGUI_IPLUG::Create() { return new AAX_CEffectGUI_IPLUG; }

// A null effect-parameters pointer stays null through both static casts, so callers test the
// result before use.
IPlugAAX* AAX_CEffectGUI_IPLUG::Plug() const
{
  // Every effect-parameters object of this framework is the third base of an IPlugAAX.
  return static_cast<IPlugAAX*>(static_cast<AAX_CIPlugParameters*>(GetEffectParameters()));
}

ACFRESULT AAX_CEffectGUI_IPLUG::InternalQueryInterface(const acfIID& iid, void** outInterface)
{
  // Only the off-screen interface is answered here, with the reference that a successful query
  // owes its caller; every other interface goes to the base.
  if (outInterface && iid == IID_AAX_IACFEffectGUI_Offscreen) {
    *outInterface = static_cast<AAX_IACFEffectGUI_Offscreen*>(this);
    InternalAddRef();
    return ACF_OK;
  }
  return AAX_CEffectGUI::InternalQueryInterface(iid, outInterface);
}

void AAX_CEffectGUI_IPLUG::CreateViewContainer()
{
  IPlugAAX* plug = Plug();
  AAX_IViewContainer* container = GetViewContainer();
  if (!plug || !container) return;
  // The container is stored before opening and cleared again when nothing opened, so the plug
  // never keeps a container without an editor.
  plug->SetViewContainer(container);
  bool opened = false;
  switch (container->GetType()) {
  case AAX_eViewContainer_Type_HWND:
  case AAX_eViewContainer_Type_XWindow:
    // A native container needs a non-null parent, and a null window from OpenWindow counts as
    // failure; other container types leave opened false.
    opened = container->GetPtr() && plug->OpenWindow(container->GetPtr()) != nullptr;
    break;
  case AAX_eViewContainer_Type_Offscreen: opened = plug->OpenOffscreenWindow(); break;
  default: break;
  }
  if (!opened) plug->SetViewContainer(nullptr);
}

void AAX_CEffectGUI_IPLUG::DeleteViewContainer()
{
  if (IPlugAAX* plug = Plug()) {
    plug->CloseWindow();
    plug->SetViewContainer(nullptr);
  }
}

AAX_Result AAX_CEffectGUI_IPLUG::GetViewSize(AAX_Size* size)
{
  if (!size) return AAX_ERROR_NULL_OBJECT;
  IPlugAAX* plug = Plug();
  if (!plug) return AAX_CEffectGUI::GetViewSize(size);
  if (const igraphics::IGraphics* g = plug->GetUI()) {
    *size = {static_cast<float>(g->WindowWidth()), static_cast<float>(g->WindowHeight())};
    return AAX_SUCCESS;
  }
  // The remembered size is used only when width, height and scale are all non-zero. For example, a
  // remembered 333 x 300 at scale 1.5 gives 499 x 450, because each product is truncated to an
  // int.
  const bool remembered =
      plug->GetRememberedWidth() != 0 && plug->GetRememberedHeight() != 0 && plug->GetRememberedScale() != 0.0f;
  const int w = remembered ? plug->GetRememberedWidth() : plug->GetEditorWidth();
  const int h = remembered ? plug->GetRememberedHeight() : plug->GetEditorHeight();
  const float scale = remembered ? plug->GetRememberedScale() : 1.0f;
  *size = {static_cast<float>(static_cast<int>(static_cast<float>(w) * scale)),
           static_cast<float>(static_cast<int>(static_cast<float>(h) * scale))};
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::TimerWakeup()
{
  // Timers run on every wake-up, even with no editor; the redraw tick needs an open UI.
  Timer::ProcessTimers();
  if (IPlugAAX* plug = Plug())
    if (igraphics::IGraphics* g = plug->GetUI()) g->OnRedrawTick();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::DrawOffscreen(uint8_t* rgba, int32_t width, int32_t height, int32_t stride)
{
  IPlugAAX* plug = Plug();
  igraphics::IGraphics* g = plug ? plug->GetUI() : nullptr;
  AAX_IViewContainer* container = GetViewContainer();
  if (!g || !container || container->GetType() != AAX_eViewContainer_Type_Offscreen || !rgba)
    return AAX_ERROR_NULL_OBJECT;
  // The frame size must equal the editor's window, and each host row must hold at least 4 bytes
  // per pixel: width 200 needs a stride of at least 800.
  if (width != g->WindowWidth() || height != g->WindowHeight() || stride < 4 * width) return AAX_ERROR_INVALID_ARGUMENT;
  // Values waiting for the editor are delivered first, so this frame shows them.
  plug->DeliverEditorValues();
  g->DrawAll();
  // The read-back buffer is tightly packed at width * 4 bytes per row; the loop re-spaces it to
  // the host's stride and leaves any row padding untouched.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  if (!g->ReadPixels(pixels.data())) return AAX_ERROR_NULL_OBJECT;
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride),
                pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4,
                static_cast<std::size_t>(width) * 4);
  return AAX_SUCCESS;
}

}  // namespace iplug
