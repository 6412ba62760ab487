/*
 * Builds what the editor tests share: small grey PNG images encoded in memory, a single resource
 * source that serves them under the plug-in's stored names, and the plug-in's editor layout built
 * from a table. The images' frame heights match the real film strips, so controls built on them
 * get the real rectangles and drag lengths.
 */
#include "igraphics_fixture.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace qvtest {

std::vector<std::uint8_t> MakePng(int w, int h)
{
  // Every byte is 128, so each pixel is mid grey with alpha 128.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 128);
  std::vector<std::uint8_t> png;
  // The writer callback appends each encoded chunk to png. Rows are w * 4 bytes apart.
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(context);
        out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &png, w, h, 4, pixels.data(), w * 4);
  return png;
}

FakeResources& EditorResources()
{
  // Built once on first call and never freed, so every test shares the same source.
  static FakeResources* resources = [] {
    auto* r = new FakeResources;
    r->Add("PNG", "\"BG@2X.PNG\"", MakePng(2030, 459));
    // 7198 / 61 gives 118-pixel frames, 59 units at double resolution. BKNOB gives 12200 / 61 =
    // 200 pixels, or 100 units.
    r->Add("PNG", "\"SKNOB@2X.PNG\"", MakePng(20, 7198));
    r->Add("PNG", "\"BKNOB@2X.PNG\"", MakePng(20, 12200));
    r->Add("PNG", "\"BY@2X.PNG\"", MakePng(92, 100));
    r->Add("PNG", "\"EXT@2X.PNG\"", MakePng(92, 100));
    r->Add("PNG", "\"SLAM@2X.PNG\"", MakePng(92, 100));
    r->Add("PNG", "\"OVER@2X.PNG\"", MakePng(368, 76));
    r->Add("PNG", "\"VUBACK@2X.PNG\"", MakePng(476, 534));
    r->Add("PNG", "\"NEEDLE@2X.PNG\"", MakePng(20, 13115));
    // Not a font, but bytes enough for the lookup; the base context does not parse them.
    r->Add("TTF", "\"ROBOTO-REGULAR.TTF\"", std::vector<std::uint8_t>(64, 1));
    return r;
  }();
  return *resources;
}

void LayoutTestEditor(IGraphics* g)
{
  // The corner handle scales the editor rather than relaying it out.
  g->AttachCornerResizer(EUIResizerMode::Scale, false, IColor(10, 0, 0, 0), IColor(255, 0, 0, 0),
                         IColor(255, 0, 0, 0), 20.0f);
  g->AttachBackground("BG.png");
  g->EnableMouseOver(true);
  g->EnableMultiTouch(g->PlatformSupportsMultiTouch());
  g->AttachBubbleControl(DEFAULT_TEXT);
  g->LoadFont("Roboto-Regular", "Roboto-Regular.ttf");

  struct Row {
    char kind;  // k knob, s switch, b bitmap
    const char* image;
    int frames;
    float x, y;
    int slot;
    bool popup;
  };
  // The IN switch (BY) and the meter face (VUBACK) are both bound to kBypass, so either one drives
  // the same parameter.
  static const Row rows[] = {
      {'k', "SKNOB.png", 61, 557, 32, kAttack, true},       {'k', "SKNOB.png", 61, 663, 32, kRelease, true},
      {'k', "SKNOB.png", 61, 139, 128, kMidGain, true},     {'k', "SKNOB.png", 61, 33, 128, kMidFrequency, true},
      {'k', "SKNOB.png", 61, 139, 32, kHF, true},           {'k', "SKNOB.png", 61, 34, 32, kHPF, true},
      {'k', "BKNOB.png", 61, 259, 41, kInput, true},        {'k', "BKNOB.png", 61, 400, 41, kOutput, true},
      {'k', "SKNOB.png", 61, 663, 128, kMix, true},         {'k', "SKNOB.png", 61, 557, 128, kRatio, true},
      {'s', "BY.png", 2, 357, 176, kBypass, false},         {'s', "EXT.png", 2, 96, 14, kSidechain, false},
      {'s', "SLAM.png", 2, 619, 14, kSlam, false},          {'s', "OVER.png", 2, 788, 182, kOversampling, true},
      {'s', "VUBACK.png", 2, 762, 38, kBypass, false},      {'b', "NEEDLE.png", 61, 797, 50, kMeter, false},
  };
  // Controls are attached in table order after the pop-up, which is what makes ControlIdx(n)
  // address the n-th row. Rows marked popup get the bubble action, and the others get none.
  for (const Row& row : rows) {
    const IBitmap bitmap = g->LoadBitmap(row.image, row.frames, false, 0);
    IControl* control = nullptr;
    if (row.kind == 'k')
      control = new IBKnobControl(row.x, row.y, bitmap, row.slot, EDirection::Vertical, 4.0);
    else if (row.kind == 's')
      control = new IBSwitchControl(row.x, row.y, bitmap, row.slot);
    else
      control = new IBitmapControl(row.x, row.y, bitmap, row.slot, EBlend::Default);
    g->AttachControl(control, kNoTag, "")->SetActionFunction(row.popup ? ShowBubbleVerticalActionFunc : nullptr);
  }
}

}  // namespace qvtest
