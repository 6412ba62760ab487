#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "platform/igraphics/IControl.h"
#include "platform/iplug/IPlugClock.h"
#include "tests/platform/igraphics/drawing_fixture.h"

// The toolkit drawing through the drawing layer, opened the way the framework opens it: images
// and the font found by name, the redraw clock's repaints, the pop-up, a resize.

namespace qvtest {
namespace {

using namespace std::chrono_literals;

// A PNG of solid frames, each w by h pixels, stacked top down.
std::vector<std::uint8_t> StripPng(int w, int h, const std::vector<RGBA>& frames)
{
  const auto image = SolidStrip(w, h, frames, 1);
  std::vector<std::uint8_t> png;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(ctx);
        out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &png, image->Width(), image->Height(), 4, image->Pixels(), image->Width() * 4);
  return png;
}

// Images at double resolution under the names the plug-in stores, and the font.
class Resources : public IResourceSource {
public:
  Resources()
  {
    Add("PNG", "\"DRAWBG@2X.PNG\"", StripPng(160, 80, {kGrey}));                // 80 x 40 units
    Add("PNG", "\"DRAWKNOB@2X.PNG\"", StripPng(20, 20, {kRed, kBlue}));         // 10 x 10 units, 2 frames
    std::ifstream f("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf", std::ios::binary);
    Add("TTF", "\"Roboto-Regular.ttf\"", std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {}));
  }
  void EnumNames(const char* type, const std::function<bool(const char*)>& visit) const override
  {
    for (const auto& [key, bytes] : mBytes)
      if (key.first == type && !visit(key.second.c_str())) return;
  }
  ResourceBytes Load(const char* type, const char* storedName) const override
  {
    auto it = mBytes.find({type, storedName});
    return it == mBytes.end() ? ResourceBytes{} : ResourceBytes{it->second.data(), it->second.size()};
  }
  bool HasFont() const { return mBytes.at({"TTF", "\"Roboto-Regular.ttf\""}).size() > 1000; }

private:
  void Add(const char* type, const char* name, std::vector<std::uint8_t> bytes) { mBytes[{type, name}] = std::move(bytes); }
  std::map<std::pair<std::string, std::string>, std::vector<std::uint8_t>> mBytes;
};

class EditorDrawing : public testing::Test {
protected:
  void SetUp() override
  {
    delegate.mMakeGraphicsFunc = [this]() -> IGraphics* {
      auto* g = new Canvas(delegate, 80, 40, 1.0f);
      g->SetResourceSource(&resources);
      return g;
    };
    delegate.mLayoutFunc = [this](IGraphics* g) {
      g->AttachBackground("DrawBG.png");
      g->AttachBubbleControl();
      g->LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
      knob = g->AttachControl(new IBitmapControl(5, 5, g->LoadBitmap("DrawKnob.png", 2)));
    };
    ASSERT_TRUE(delegate.OpenOffscreenWindow());
    ui = static_cast<Canvas*>(delegate.GetUI());
    ASSERT_TRUE(ui->HasGLContext());
  }
  void TearDown() override { delegate.CloseWindow(); }

  iplug::TestClock clock;
  Resources resources;
  BareDelegate delegate;
  Canvas* ui = nullptr;
  IControl* knob = nullptr;
};

TEST_F(EditorDrawing, FirstTickDrawsAllThenOnlyWhatChanged)
{
  EXPECT_EQ(ui->OnRedrawTick(), 1);
  Pixels p = ui->Read();
  ASSERT_EQ(p.w, 80);
  EXPECT_EQ(p.At(0, 0), kGrey);
  EXPECT_EQ(p.At(79, 39), kGrey);
  EXPECT_EQ(p.At(5, 5), kRed);
  EXPECT_EQ(p.At(14, 14), kRed);
  EXPECT_EQ(p.At(15, 15), kGrey);

  EXPECT_EQ(ui->OnRedrawTick(), 0) << "nothing changed";
  knob->SetValue(1.0);
  EXPECT_EQ(ui->OnRedrawTick(), 1);
  p = ui->Read();
  EXPECT_EQ(p.At(5, 5), kBlue);
  EXPECT_EQ(p.At(14, 14), kBlue);
  EXPECT_EQ(p.At(4, 4), kGrey);
  EXPECT_EQ(p.At(15, 15), kGrey);
}

// The pop-up is drawn over the knob with its text, and once it has faded out the repaint
// leaves nothing of it behind.
TEST_F(EditorDrawing, PopUpAppearsAndLeavesNoTrace)
{
  if (!resources.HasFont()) GTEST_SKIP() << "Roboto Regular is not installed";
  ui->OnRedrawTick();
  const Pixels before = ui->Read();
  IBubbleControl* bubble = ui->GetBubbleControl();
  bubble->ShowBubble(knob, "100 %");
  clock.Advance(300ms);
  ui->OnRedrawTick();
  const IRECT r = bubble->GetRECT();
  ASSERT_GE(r.W(), 50.0f);
  Pixels p = ui->Read();
  int light = 0, dark = 0;
  for (int y = static_cast<int>(r.T) + 2; y < static_cast<int>(r.B) - 2; ++y)
    for (int x = static_cast<int>(r.L) + 2; x < static_cast<int>(r.R) - 2; ++x) {
      if (x < 0 || y < 0 || x >= p.w || y >= p.h) continue;
      light += p.At(x, y).g > 220;
      dark += p.At(x, y).g < 100;
    }
  EXPECT_GT(light, 50) << "the white fill";
  EXPECT_GT(dark, 10) << "the text";

  clock.Advance(3s);
  ui->OnRedrawTick();
  EXPECT_FALSE(bubble->IsShown());
  EXPECT_EQ(ui->Read().data, before.data);
}

// After a resize the next tick repaints everything at the new size.
TEST_F(EditorDrawing, ResizeRepaintsAtTheNewScale)
{
  ui->OnRedrawTick();
  ui->Resize(80, 40, 2.0f);
  ui->OnRedrawTick();
  const Pixels p = ui->Read();
  ASSERT_EQ(p.w, 160);
  ASSERT_EQ(p.h, 80);
  EXPECT_EQ(p.At(159, 79), kGrey);
  EXPECT_EQ(p.At(10, 10), kRed);
  EXPECT_EQ(p.At(29, 29), kRed);
  EXPECT_EQ(p.At(30, 30), kGrey);
}

}  // namespace
}  // namespace qvtest
