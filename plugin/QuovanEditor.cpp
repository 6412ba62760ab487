/*
 * Builds the plug-in's editor: a graphics context at the configured size, then a layout pass that
 * adds a scaling corner resizer, the background, a value bubble and a font, and attaches one
 * bitmap control per kControls entry. Each entry gives its image and frame count, its position at
 * scale 1 and the parameter slot it shows. Knobs and the oversampling switch show the value bubble
 * when they act. The needle is bound to kMeter, which has no host parameter, so it only displays
 * the value the processor stores there.
 */
#include <memory>

#include "platform/igraphics/IControl.h"
#include "platform/igraphics/IGraphicsWin.h"
#include "plugin/Quovan.h"
#include "plugin/QuovanFactory.h"

using namespace iplug::igraphics;

namespace {

constexpr int kEditorFPS = 60;

enum class ControlKind { Knob, Switch, Needle };

struct ControlPlacement {
  ControlKind kind;
  const char* image;
  // Frames stacked in the image: a knob or the needle shows one of 61 by its slot's value, a
  // switch one of 2.
  int frames;
  float x, y;
  int param;
  // Whether the control's action shows the bubble control attached in LayoutEditor.
  bool popup;
};

// In attach order: each is drawn above those before it, so the needle lies over the meter face.
constexpr ControlPlacement kControls[] = {
    {ControlKind::Knob, "SKNOB.png", 61, 557, 32, kAttack, true},
    {ControlKind::Knob, "SKNOB.png", 61, 663, 32, kRelease, true},
    {ControlKind::Knob, "SKNOB.png", 61, 139, 128, kMidGain, true},
    {ControlKind::Knob, "SKNOB.png", 61, 33, 128, kMidFrequency, true},
    {ControlKind::Knob, "SKNOB.png", 61, 139, 32, kHF, true},
    {ControlKind::Knob, "SKNOB.png", 61, 34, 32, kHPF, true},
    {ControlKind::Knob, "BKNOB.png", 61, 259, 41, kInput, true},
    {ControlKind::Knob, "BKNOB.png", 61, 400, 41, kOutput, true},
    {ControlKind::Knob, "SKNOB.png", 61, 663, 128, kMix, true},
    {ControlKind::Knob, "SKNOB.png", 61, 557, 128, kRatio, true},
    {ControlKind::Switch, "BY.png", 2, 357, 176, kBypass, false},
    {ControlKind::Switch, "EXT.png", 2, 96, 14, kSidechain, false},
    {ControlKind::Switch, "SLAM.png", 2, 619, 14, kSlam, false},
    {ControlKind::Switch, "OVER.png", 2, 788, 182, kOversampling, true},
    {ControlKind::Switch, "VUBACK.png", 2, 762, 38, kBypass, false},
    {ControlKind::Needle, "NEEDLE.png", 61, 797, 50, kMeter, false},
};

}  // namespace

IGraphics* Quovan::CreateEditorGraphics()
{
  auto* graphics = new IGraphicsWin(*this, kEditorWidth, kEditorHeight, kEditorFPS, 1.0f);
  // Without the handle, which the module entry sets at load, the context cannot find the embedded
  // images and font.
  graphics->SetModuleHandle(gModuleHandle);
  return graphics;
}

void Quovan::LayoutEditor(IGraphics* pGraphics)
{
  // Dragging the corner scales the whole editor rather than laying it out again.
  pGraphics->AttachCornerResizer(EUIResizerMode::Scale, false, IColor(10, 0, 0, 0), IColor(255, 0, 0, 0),
                                 IColor(255, 0, 0, 0), 20.0f);
  pGraphics->AttachBackground("BG.png");
  pGraphics->EnableMouseOver(true);
  pGraphics->EnableMultiTouch(pGraphics->PlatformSupportsMultiTouch());
  pGraphics->AttachBubbleControl(DEFAULT_TEXT);
  pGraphics->LoadFont("Roboto-Regular", "Roboto-Regular.ttf");

  for (const ControlPlacement& c : kControls) {
    const IBitmap bitmap = pGraphics->LoadBitmap(c.image, c.frames, false, 0);
    // Held until attached, so a control is freed if attaching fails.
    std::unique_ptr<IControl> control;
    switch (c.kind) {
    case ControlKind::Knob:
      control = std::make_unique<IBKnobControl>(c.x, c.y, bitmap, c.param, EDirection::Vertical, 4.0);
      break;
    case ControlKind::Switch: control = std::make_unique<IBSwitchControl>(c.x, c.y, bitmap, c.param); break;
    case ControlKind::Needle: control = std::make_unique<IBitmapControl>(c.x, c.y, bitmap, c.param, EBlend::Default); break;
    }
    IControl* attached = pGraphics->AttachControl(control.get(), kNoTag, "");
    // Once AttachControl has returned, the graphics context holds the control, so releasing it
    // keeps unique_ptr from deleting it.
    control.release();
    if (c.popup) attached->SetActionFunction(ShowBubbleVerticalActionFunc);
  }
}
