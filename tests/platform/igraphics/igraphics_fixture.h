#pragma once

// What the toolkit's tests share: a delegate with the plug-in's parameter slots that records what
// the toolkit tells it, a resource source that serves small generated PNG images, a context that
// records what it draws, and the plug-in's editor layout built from them.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/igraphics/IControl.h"
#include "platform/igraphics/IGraphics.h"
#include "platform/iplug/IPlugClock.h"
#include "platform/iplug/IPlugParameter.h"

namespace qvtest {

using namespace iplug::igraphics;
using iplug::IParam;

enum Slot {
  kAttack = 0, kRelease, kOutput, kInput, kHF, kHPF, kMidGain, kMidFrequency, kMix, kSlam, kMeter, kRatio,
  kSidechain, kBypass, kOversampling, kSpare, kNSlots
};

// The parameter store as the editor sees it, and a log of the delegate calls the toolkit makes.
class TestDelegate : public IGEditorDelegate {
public:
  struct Call {
    enum Kind { Begin, Send, End, MouseDown } kind;
    int paramIdx;
    double value;  // the normalised value sent, or the key mask offered
  };

  TestDelegate()
  {
    mParams[kAttack].InitDouble("Attack", 500, 20, 800, 1, "uS");
    mParams[kRelease].InitDouble("Release", 400, 50, 1100, 1, "ms");
    mParams[kOutput].InitDouble("Output", 0, 0, 36, 0.1, "dB");
    mParams[kInput].InitDouble("Input", -77, -96, 0, 0.1, "dB");
    mParams[kMix].InitDouble("Mix", 100, 0, 100, 1, "%");
    mParams[kHF].InitDouble("HF", 0, -12, 0, 1, "dB");
    mParams[kHPF].InitDouble("HPF", 20, 20, 500, 1, "Hz");
    mParams[kMidGain].InitDouble("Mid Gain", 0, -6, 6, 1, "dB");
    mParams[kMidFrequency].InitDouble("Mid Frequency", 0.5, 0.5, 10, 0.1, "kHz");
    mParams[kRatio].InitDouble("Ratio", 4, 4, 20, 1, ":1");
    mParams[kBypass].InitInt("Bypass", 1, 0, 1);
    mParams[kSidechain].InitInt("Sidechain", 0, 0, 1);
    mParams[kSlam].InitInt("SLAM", 0, 0, 1);
    mParams[kOversampling].InitInt("Oversampling", 0, 0, 1);
    mParams[kOversampling].SetDisplayText(0, "Oversampling Off");
    mParams[kOversampling].SetDisplayText(1, "Oversampling On");
    SetEditorSize(1015, 229);
    SetEditorSizeLimits(507, 2030, 114, 458);
  }

  int NParamsForUI() const override { return kNSlots; }
  IParam* GetParamForUI(int idx) const override
  {
    return idx >= 0 && idx < kNSlots ? const_cast<IParam*>(&mParams[static_cast<std::size_t>(idx)]) : nullptr;
  }
  IParam& Param(int idx) { return mParams[static_cast<std::size_t>(idx)]; }

  void BeginInformHostOfParamChangeFromUI(int idx) override { calls.push_back({Call::Begin, idx, 0.0}); }
  void SendParameterValueFromUI(int idx, double normalized) override
  {
    calls.push_back({Call::Send, idx, normalized});
    Param(idx).SetNormalized(normalized);
  }
  void EndInformHostOfParamChangeFromUI(int idx) override { calls.push_back({Call::End, idx, 0.0}); }
  bool EditorParamMouseDownToHost(int idx, std::uint32_t mask) override
  {
    calls.push_back({Call::MouseDown, idx, static_cast<double>(mask)});
    return hostTakesPresses;
  }
  void EditorResizeFromUI(int w, int h) override { resizes.emplace_back(w, h); }

  int Count(Call::Kind kind) const
  {
    int n = 0;
    for (const Call& c : calls) n += c.kind == kind;
    return n;
  }

  bool hostTakesPresses = false;
  std::vector<Call> calls;
  std::vector<std::pair<int, int>> resizes;

private:
  std::array<IParam, kNSlots> mParams;
};

// A PNG of w by h pixels in one grey.
std::vector<std::uint8_t> MakePng(int w, int h);

// Resources stored the way the plug-in stores them: the name upper-cased with "@2X" before the
// extension, in double quotes.
class FakeResources : public IResourceSource {
public:
  void Add(const char* type, const std::string& storedName, std::vector<std::uint8_t> bytes)
  {
    mNames[type].push_back(storedName);
    mBytes[{type, storedName}] = std::move(bytes);
  }
  void Remove(const std::string& storedName)
  {
    for (auto& [type, names] : mNames) std::erase(names, storedName);
  }
  void EnumNames(const char* type, const std::function<bool(const char*)>& visit) const override
  {
    auto it = mNames.find(type);
    if (it == mNames.end()) return;
    for (const std::string& name : it->second)
      if (!visit(name.c_str())) return;
  }
  ResourceBytes Load(const char* type, const char* storedName) const override
  {
    auto it = mBytes.find({type, storedName});
    if (it == mBytes.end()) return {};
    return {it->second.data(), it->second.size()};
  }

private:
  std::map<std::string, std::vector<std::string>> mNames;
  std::map<std::pair<std::string, std::string>, std::vector<std::uint8_t>> mBytes;
};

// The editor's nine images at double resolution. The film strips are 20 pixels wide (10 units)
// to keep them small; their frame heights are the real ones, which the knob's drag depends on.
FakeResources& EditorResources();

// A context that records its drawing.
class RecordingGraphics : public IGraphics {
public:
  struct Drawn {
    std::string what;  // "bitmap NAME", "fillrect", "fillround", "drawround", "text"
    IRECT rect;
    float weight = 1.0f;
    IColor color;
    float radius = 0.0f;
    int srcY = 0;
  };

  using IGraphics::IGraphics;

  void DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int, int srcY, const IBlend* blend) override
  {
    drawn.push_back({"bitmap " + bitmap.GetResourceName(), dest, blend ? blend->mWeight : 1.0f, {}, 0.0f, srcY});
  }
  void FillRect(const IColor& color, const IRECT& r, const IBlend* blend) override
  {
    drawn.push_back({"fillrect", r, blend ? blend->mWeight : 1.0f, color});
  }
  void FillRoundRect(const IColor& color, const IRECT& r, float radius, const IBlend* blend) override
  {
    drawn.push_back({"fillround", r, blend ? blend->mWeight : 1.0f, color, radius});
  }
  void DrawRoundRect(const IColor& color, const IRECT& r, float radius, const IBlend* blend, float) override
  {
    drawn.push_back({"drawround", r, blend ? blend->mWeight : 1.0f, color, radius});
  }
  void DrawText(const IText& text, const char* str, const IRECT& r, const IBlend* blend) override
  {
    drawn.push_back({std::string("text ") + str, r, blend ? blend->mWeight : 1.0f, text.mFGColor});
    texts.push_back(text);
  }
  bool PlatformSupportsMultiTouch() const override { return touchReady; }

  std::vector<std::string> DrawnBitmaps() const
  {
    std::vector<std::string> names;
    for (const Drawn& d : drawn)
      if (d.what.rfind("bitmap ", 0) == 0) names.push_back(d.what.substr(7));
    return names;
  }

  int frames = 0;
  std::vector<std::string> fonts;
  std::vector<IRECT> clips;
  std::vector<Drawn> drawn;
  std::vector<IText> texts;
  bool touchReady = false;

protected:
  void BeginFrame() override
  {
    ++frames;
    drawn.clear();
    clips.clear();
    texts.clear();
  }
  void PushClip(const IRECT& r) override { clips.push_back(r); }
  bool LoadAPIFont(const char* fontID, const std::uint8_t* data, std::size_t size) override
  {
    fonts.push_back(std::string(fontID) + " " + std::to_string(size) + (data ? "" : " null"));
    return true;
  }
};

// The plug-in's editor layout on the test images: corner handle, background, hover, pop-up,
// font, ten knobs, five switches and the needle, attached in the plug-in's order.
void LayoutTestEditor(IGraphics* g);

// The index of the control attached n-th (1 to 16) in the layout: 1-10 knobs, 11 IN, 12 EXT,
// 13 SLAM, 14 Oversampling, 15 meter face, 16 needle.
inline int ControlIdx(int n) { return n - 1; }

// An editor opened the way the framework opens it, with a test clock that stands still.
class EditorTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    dlg.mMakeGraphicsFunc = [this]() -> IGraphics* {
      auto* g = new RecordingGraphics(dlg, 1015, 229, 60, 1.0f);
      g->SetResourceSource(resources ? resources : &EditorResources());
      g->SetScreenScale(screenScale);
      g->touchReady = touchReady;
      return g;
    };
    dlg.mLayoutFunc = [this](IGraphics* g) { (layout ? layout : LayoutTestEditor)(g); };
  }

  void TearDown() override { dlg.CloseWindow(); }

  void Open()
  {
    ASSERT_TRUE(dlg.OpenOffscreenWindow());
    ui = static_cast<RecordingGraphics*>(dlg.GetUI());
    ui->OnRedrawTick();
  }

  IControl* Control(int n) const { return ui->GetControl(ControlIdx(n)); }

  // Window pixels for a point in editor units at the current scales.
  float Px(float units) const { return units * ui->GetDrawScale() * ui->GetScreenScale(); }
  void Press(float x, float y, IMouseMod mod = IMouseMod(true)) { ui->OnMouseDown(Px(x), Px(y), mod); }
  void Move(float x, float y, IMouseMod mod = IMouseMod(true)) { ui->OnMouseMove(Px(x), Px(y), mod); }
  void Release(float x, float y, IMouseMod mod = IMouseMod(true)) { ui->OnMouseUp(Px(x), Px(y), mod); }
  void Click(float x, float y, IMouseMod mod = IMouseMod(true))
  {
    Press(x, y, mod);
    Release(x, y, mod);
  }
  // A vertical drag of dy units from (x, y) in steps of at most one unit, still held at the end.
  void DragBy(float x, float y, float dy, IMouseMod mod = IMouseMod(true))
  {
    Press(x, y, mod);
    const int steps = static_cast<int>(std::abs(dy));
    for (int i = 1; i <= steps; ++i) Move(x, y + dy * static_cast<float>(i) / static_cast<float>(steps), mod);
  }
  // Types str into the open text entry, then Return.
  void Type(const std::string& str, bool commit = true)
  {
    for (char c : str) {
      IKeyPress key;
      key.codepoint = static_cast<char32_t>(c);
      ui->OnKeyDown(key);
    }
    if (commit) Key(kVK_RETURN);
  }
  bool Key(int vk, bool shift = false)
  {
    IKeyPress key;
    key.VK = vk;
    key.S = shift;
    return ui->OnKeyDown(key);
  }
  void Advance(double ms)
  {
    clock.Advance(std::chrono::duration_cast<iplug::Clock::duration>(std::chrono::duration<double, std::milli>(ms)));
  }

  iplug::TestClock clock;
  TestDelegate dlg;
  RecordingGraphics* ui = nullptr;
  bool touchReady = false;
  float screenScale = 1.0f;
  const IResourceSource* resources = nullptr;  // EditorResources() when null
  std::function<void(IGraphics*)> layout;
};

}  // namespace qvtest
