#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/igraphics/IControl.h"
#include "platform/igraphics/IGraphicsWin.h"
#include "platform/iplug/IPlugClock.h"

// The editor drawn off screen (OSMesa, llvmpipe): a full repaint, and ticks of the redraw clock
// with nothing changed, one knob turned, or the needle moved. The images are the embedded
// artwork when this program carries the resource table, else synthetic ones of the same sizes.

using namespace iplug::igraphics;

namespace {

struct Placement {
  const char* image;
  int frames;
  int w, h;  // the double-resolution image's pixels
  float x, y;
  bool knob;
};

// The plug-in's layout, in attach order.
constexpr Placement kControls[] = {
    {"SKNOB.png", 61, 118, 7198, 557, 32, true},   {"SKNOB.png", 61, 118, 7198, 663, 32, true},
    {"SKNOB.png", 61, 118, 7198, 139, 128, true},  {"SKNOB.png", 61, 118, 7198, 33, 128, true},
    {"SKNOB.png", 61, 118, 7198, 139, 32, true},   {"SKNOB.png", 61, 118, 7198, 34, 32, true},
    {"BKNOB.png", 61, 200, 12200, 259, 41, true},  {"BKNOB.png", 61, 200, 12200, 400, 41, true},
    {"SKNOB.png", 61, 118, 7198, 663, 128, true},  {"SKNOB.png", 61, 118, 7198, 557, 128, true},
    {"BY.png", 2, 92, 100, 357, 176, false},       {"EXT.png", 2, 92, 100, 96, 14, false},
    {"SLAM.png", 2, 92, 100, 619, 14, false},      {"OVER.png", 2, 368, 76, 788, 182, false},
    {"VUBACK.png", 2, 476, 534, 762, 38, false},   {"NEEDLE.png", 61, 330, 13115, 797, 50, false},
};
constexpr int kNeedle = 15;

// The handle of the module this code is in, as the resource lookup expects it.
void* OwnModule()
{
  Dl_info info{};
  return dladdr(reinterpret_cast<void*>(&OwnModule), &info) ? info.dli_fbase : nullptr;
}

// A strip with some structure and soft alpha, like rendered artwork; the content does not change
// what drawing costs.
std::shared_ptr<const APIBitmap> Synthetic(int w, int h)
{
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
      p[0] = static_cast<std::uint8_t>(x * 7 + y);
      p[1] = static_cast<std::uint8_t>(y * 3);
      p[2] = static_cast<std::uint8_t>(x ^ y);
      p[3] = static_cast<std::uint8_t>(((x + y) & 31) == 0 ? 128 : 255);
    }
  return std::make_shared<const APIBitmap>(w, h, 2, std::move(px));
}

const std::vector<std::uint8_t>& SystemFont()
{
  static const std::vector<std::uint8_t> bytes = [] {
    std::ifstream f("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf", std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
  }();
  return bytes;
}

class BenchGraphics : public IGraphicsWin {
public:
  using IGraphicsWin::IGraphicsWin;
  using IGraphicsWin::LoadAPIFont;
};

struct Editor {
  explicit Editor(float scale)
  {
    dlg.mMakeGraphicsFunc = [this, scale]() -> IGraphics* {
      auto* g = new BenchGraphics(dlg, 1015, 229, 60, scale);
      g->SetModuleHandle(OwnModule());
      return g;
    };
    dlg.mLayoutFunc = [this](IGraphics* g) { Layout(*static_cast<BenchGraphics*>(g)); };
    dlg.OpenOffscreenWindow();
    ui = static_cast<BenchGraphics*>(dlg.GetUI());
  }

  void Layout(BenchGraphics& g)
  {
    g.AttachCornerResizer();
    const bool embedded = g.LoadBitmap("BG.png").IsValid();
    if (embedded) {
      g.AttachBackground("BG.png");
    } else {
      // The background as the first ordinary control: the same pixels to draw.
      g.AttachControl(new IBitmapControl(0, 0, IBitmap(Synthetic(2030, 459), 1, false, "BG.png")));
    }
    g.EnableMouseOver(true);
    g.AttachBubbleControl();
    if (!g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf"))
      g.LoadAPIFont("Roboto-Regular", SystemFont().data(), SystemFont().size());
    std::vector<std::pair<std::string, std::shared_ptr<const APIBitmap>>> made;
    for (const Placement& c : kControls) {
      IBitmap bitmap;
      if (embedded) {
        bitmap = g.LoadBitmap(c.image, c.frames);
      } else {
        std::shared_ptr<const APIBitmap> image;
        for (const auto& [name, img] : made)
          if (name == c.image) image = img;
        if (!image) made.emplace_back(c.image, image = Synthetic(c.w, c.h));
        bitmap = IBitmap(image, c.frames, false, c.image);
      }
      IControl* control = c.knob ? new IBKnobControl(c.x, c.y, bitmap, kNoParameter) : new IBitmapControl(c.x, c.y, bitmap);
      controls.push_back(g.AttachControl(control));
    }
    artwork = embedded ? "embedded artwork" : "synthetic images";
  }

  iplug::TestClock clock;  // stands still: no fade moves on by itself
  IGEditorDelegate dlg;
  BenchGraphics* ui = nullptr;
  std::vector<IControl*> controls;
  const char* artwork = "";
};

void Label(benchmark::State& state, const Editor& e)
{
  state.SetLabel(std::string(e.artwork) + ", " + std::to_string(e.ui->WindowWidth()) + "x" +
                 std::to_string(e.ui->WindowHeight()) + " px");
}

float ScaleArg(const benchmark::State& state) { return static_cast<float>(state.range(0)) / 10.0f; }

// Everything: background, 16 controls, the corner handle. Textures are uploaded in the first
// repaint, outside the timing.
void BM_EditorFullRedraw(benchmark::State& state)
{
  Editor e(ScaleArg(state));
  if (!e.ui || !e.ui->HasGLContext()) {
    state.SkipWithError("no off-screen GL");
    return;
  }
  e.ui->DrawAll();
  for (auto _ : state) e.ui->DrawAll();
  Label(state, e);
}

// A tick of the redraw clock with nothing marked as changed: the cost of an idle open editor.
void BM_EditorIdleTick(benchmark::State& state)
{
  Editor e(ScaleArg(state));
  if (!e.ui || !e.ui->HasGLContext()) {
    state.SkipWithError("no off-screen GL");
    return;
  }
  e.ui->OnRedrawTick();
  for (auto _ : state) benchmark::DoNotOptimize(e.ui->OnRedrawTick());
  Label(state, e);
}

// One control moved between ticks, so only its rectangle is repainted: a small knob (one 59-unit
// square), or the needle as the meter moves while audio plays (its rectangle over the meter face).
void BM_EditorControlTick(benchmark::State& state, int control)
{
  Editor e(ScaleArg(state));
  if (!e.ui || !e.ui->HasGLContext()) {
    state.SkipWithError("no off-screen GL");
    return;
  }
  e.ui->OnRedrawTick();
  double v = 0.0;
  for (auto _ : state) {
    v = v >= 1.0 ? 0.0 : v + 1.0 / 60.0;
    e.controls[control]->SetValue(v);
    benchmark::DoNotOptimize(e.ui->OnRedrawTick());
  }
  Label(state, e);
}

BENCHMARK(BM_EditorFullRedraw)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EditorIdleTick)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_EditorControlTick, knob, 0)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_EditorControlTick, needle, kNeedle)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
