// quovan editor: the plug-in's editor in a window of the host's own, as a DAW shows it, or with
// --png opened off-screen, drawn, and saved as a picture.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AAX_EffectGUI.h"
#include "host/audiofile.h"
#include "host/cli.h"
#include "host/commands.h"
#include "host/instance.h"
#include "host/library.h"
#include "host/settings.h"
#include "host/state.h"
#include "host/window.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include "stb_image_write.h"

namespace qv {
namespace {

constexpr float kMinScale = 0.5f;
constexpr float kMaxScale = 2.0f;
constexpr int kRenderBlock = 512;
constexpr double kDefaultSampleRate = 48000.0;
// Editor bytes at the start of the state chunk: int32 width, int32 height, float32 scale.
constexpr std::size_t kEditorBytes = 12;

float parseScale(const std::string& text) {
  const std::optional<double> s = parseNumber(text);
  if (!s || *s < kMinScale || *s > kMaxScale)
    throw UsageError("--scale takes a number from 0.5 to 2.0, not \"" + text + "\"");
  return static_cast<float>(*s);
}

// A container without a window: the editor draws into memory.
class OffscreenContainer final : public AAX_IViewContainer {
public:
  int32_t GetType() override { return AAX_eViewContainer_Type_Offscreen; }
  void* GetPtr() override { return nullptr; }
  AAX_Result SetViewSize(const AAX_Size&) override { return AAX_SUCCESS; }
  // This host takes no presses of its own.
  AAX_Result HandleParameterMouseDown(AAX_CParamID, uint32_t) override { return AAX_ERROR_UNKNOWN_EXCEPTION; }
};

// The host's own window as the container: it follows the editor's size.
class WindowContainer final : public AAX_IViewContainer {
public:
  explicit WindowContainer(HostWindow& window) : mWindow(window) {}
  int32_t GetType() override { return mWindow.containerType(); }
  void* GetPtr() override { return mWindow.handle(); }
  AAX_Result SetViewSize(const AAX_Size& size) override {
    mWindow.resize(static_cast<int>(size.width), static_cast<int>(size.height));
    return AAX_SUCCESS;
  }
  AAX_Result HandleParameterMouseDown(AAX_CParamID, uint32_t) override { return AAX_ERROR_UNKNOWN_EXCEPTION; }

private:
  HostWindow& mWindow;
};

// The instance's editor object, initialised, and open in a container while it lives.
class EditorObject {
public:
  EditorObject(const PluginLibrary& library, PluginInstance& instance) {
    auto create = reinterpret_cast<AAX_CEffectGUICreateProc>(
        library.effect().FindProcPtr(AAX_eProcPtrID_Create_EffectGUI));
    if (!create) throw HostError("the plug-in registered no procedure that creates its editor");
    AAX_IACFEffectGUI* gui = create();
    if (!gui) throw HostError("the plug-in could not create its editor");
    gui->AddRef();
    mGUI = gui;
    check(mGUI->Initialize(&instance.effect()), "initialising the plug-in's editor");
  }
  ~EditorObject() {
    close();
    if (mOffscreen) mOffscreen->Release();
    if (mGUI) {
      mGUI->Uninitialize();
      mGUI->Release();
    }
  }
  EditorObject(const EditorObject&) = delete;
  EditorObject& operator=(const EditorObject&) = delete;

  // container outlives the open editor.
  void open(AAX_IViewContainer& container) {
    check(mGUI->SetViewContainer(&container), "opening the plug-in's editor");
    mContainer = &container;
  }
  void close() {
    if (mContainer) mGUI->SetViewContainer(nullptr);
    mContainer = nullptr;
  }
  // The host's periodic call: the editor's timers, input and redraws.
  void wake() { mGUI->TimerWakeup(); }

  AAX_Size viewSize() {
    AAX_Size size{};
    check(mGUI->GetViewSize(&size), "asking the plug-in's editor for its size");
    return size;
  }

  // What an off-screen editor shows now: RGBA rows, top first.
  std::vector<std::uint8_t> draw(int& width, int& height) {
    if (!mOffscreen) {
      void* found = nullptr;
      if (mGUI->QueryInterface(IID_AAX_IACFEffectGUI_Offscreen, &found) != ACF_OK || !found)
        throw HostError("the plug-in's editor cannot draw off-screen");
      mOffscreen = static_cast<AAX_IACFEffectGUI_Offscreen*>(found);
    }
    const AAX_Size size = viewSize();
    width = static_cast<int>(size.width);
    height = static_cast<int>(size.height);
    if (width < 1 || height < 1) throw HostError("the plug-in's editor has no size");
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    const AAX_Result drawn = mOffscreen->DrawOffscreen(pixels.data(), width, height, width * 4);
    if (drawn == AAX_ERROR_NULL_OBJECT) throw HostError("the plug-in's editor draws nothing off-screen here");
    check(drawn, "drawing the plug-in's editor");
    return pixels;
  }

private:
  static void check(AAX_Result result, const std::string& what) {
    if (result != AAX_SUCCESS) throw HostError(what + " failed with result " + resultText(result));
  }

  AAX_IACFEffectGUI* mGUI = nullptr;
  AAX_IACFEffectGUI_Offscreen* mOffscreen = nullptr;
  AAX_IViewContainer* mContainer = nullptr;
};

// The whole file through the instance, as a host plays it; the output is not kept.
void renderThrough(PluginInstance& instance, const PlanarAudio<float>& input) {
  const int inChannels = instance.component().inputChannels();
  const int outChannels = instance.component().outputChannels();
  std::vector<std::vector<float>> out(static_cast<std::size_t>(outChannels), std::vector<float>(kRenderBlock));
  std::vector<float*> outPointers;
  for (auto& b : out) outPointers.push_back(b.data());
  std::vector<const float*> inPointers(static_cast<std::size_t>(inChannels));
  for (std::int64_t done = 0; done < input.info.frames; done += kRenderBlock) {
    const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(kRenderBlock, input.info.frames - done));
    for (int c = 0; c < inChannels; ++c) inPointers[c] = input.channel[c].data() + done;
    instance.render(inPointers.data(), outPointers.data(), nullptr, count);
  }
}

// Makes the editor open at the given draw scale: the state's editor bytes, which an editor opens
// at, say so. The size stays the one the state holds, or the editor's own at scale 1.
void setEditorScale(PluginInstance& instance, EditorObject& editor, float scale) {
  ChunkBytes state = saveState(instance.effect());
  if (state.size() < kEditorBytes) throw HostError("the plug-in's state chunk is not laid out as this host reads it");
  std::int32_t width = 0, height = 0;
  std::memcpy(&width, state.data(), 4);
  std::memcpy(&height, state.data() + 4, 4);
  if (width == 0 || height == 0) {
    // Nothing remembered: the editor would open at its own size, at scale 1.
    const AAX_Size size = editor.viewSize();
    width = static_cast<std::int32_t>(size.width);
    height = static_cast<std::int32_t>(size.height);
  }
  std::memcpy(state.data(), &width, 4);
  std::memcpy(state.data() + 4, &height, 4);
  std::memcpy(state.data() + 8, &scale, 4);
  restoreState(instance.effect(), state, "the editor's size and scale");
}

}  // namespace

// Set by SIGINT and SIGTERM: the window closes as if the user had closed it.
volatile std::sig_atomic_t gStop = 0;
extern "C" void onStopSignal(int) { gStop = 1; }

// Plays the file through the instance over and over, as a DAW's transport does, each block when
// its time comes, so the editor shows the processing live; nothing is played out loud.
class Playback {
public:
  Playback(PluginInstance& instance, const PlanarAudio<float>& input)
      : mThread([this, &instance, &input] { run(instance, input); }) {}
  ~Playback() {
    mStop = true;
    mThread.join();
  }
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

private:
  void run(PluginInstance& instance, const PlanarAudio<float>& input) {
    const int inChannels = instance.component().inputChannels();
    const int outChannels = instance.component().outputChannels();
    std::vector<std::vector<float>> in(static_cast<std::size_t>(inChannels), std::vector<float>(kRenderBlock));
    std::vector<std::vector<float>> out(static_cast<std::size_t>(outChannels), std::vector<float>(kRenderBlock));
    std::vector<const float*> inPointers;
    std::vector<float*> outPointers;
    for (auto& b : in) inPointers.push_back(b.data());
    for (auto& b : out) outPointers.push_back(b.data());
    const auto blockTime = std::chrono::duration<double>(double(kRenderBlock) / input.info.sampleRate);
    auto due = std::chrono::steady_clock::now();
    std::int64_t position = 0;
    while (!mStop) {
      for (int i = 0; i < kRenderBlock; ++i) {
        for (int c = 0; c < inChannels; ++c) in[c][i] = input.channel[c][static_cast<std::size_t>(position)];
        if (++position == input.info.frames) position = 0;
      }
      instance.render(inPointers.data(), outPointers.data(), nullptr, kRenderBlock);
      due += std::chrono::duration_cast<std::chrono::steady_clock::duration>(blockTime);
      std::this_thread::sleep_until(due);
    }
  }

  std::atomic<bool> mStop{false};
  std::thread mThread;
};

// The editor in a window of the host's own until the user closes it; each change it makes is
// printed as NAME=VALUE in the parameter's own units.
int showEditor(const PluginLibrary& library, PluginInstance& instance, const std::optional<PlanarAudio<float>>& input,
               const std::optional<std::string>& saveStateFile) {
  const std::vector<HostParameter> parameters = instance.parameters();
  instance.setEditorChangeListener([&](const char* id, double normalized) {
    for (const HostParameter& p : parameters) {
      if (p.id != id) continue;
      double real = 0;
      if (instance.effect().GetParameterNormalizedToReal(id, normalized, &real) != AAX_SUCCESS) return;
      std::printf("%s=%s\n", p.name.c_str(), formatNumber(real).c_str());
      std::fflush(stdout);
    }
  });

  // Before the window shows, so that a stop that comes as soon as it is there still closes it.
  std::signal(SIGINT, onStopSignal);
  std::signal(SIGTERM, onStopSignal);
  {
    EditorObject editor(library, instance);
    const AAX_Size size = editor.viewSize();
    HostWindow window("Quovan", static_cast<int>(size.width), static_cast<int>(size.height));
    WindowContainer container(window);
    editor.open(container);
    std::optional<Playback> playback;
    if (input) playback.emplace(instance, *input);
    // About as often as a DAW wakes its plug-ins' editors.
    constexpr int kWakeMs = 10;
    while (!gStop && window.pump(kWakeMs)) editor.wake();
    editor.close();
  }
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  instance.setEditorChangeListener(nullptr);
  if (saveStateFile) {
    writeStateFile(*saveStateFile, saveState(instance.effect()));
    std::printf("%s: state saved\n", saveStateFile->c_str());
    std::fflush(stdout);
  }
  return kExitOk;
}

int runEditor(const std::vector<std::string>& args) {
  const Arguments arguments(args, {{kPluginOption, true},
                                   {"--png", true},
                                   {"--scale", true},
                                   {"--set", true},
                                   {"--state", true},
                                   {"--save-state", true},
                                   {"--input", true}});
  if (!arguments.positional().empty())
    throw UsageError("editor takes no file of its own, but was given \"" + arguments.positional()[0] + "\"");
  const std::optional<std::string> png = arguments.last("--png");
  if (!png && arguments.has("--scale")) throw UsageError("--scale goes with --png; the window opens at the editor's size");
  if (png && arguments.has("--save-state")) throw UsageError("--save-state goes with the editor's window, not --png");
  const float scale = arguments.has("--scale") ? parseScale(*arguments.last("--scale")) : 1.0f;
  std::vector<Setting> settings;
  for (const std::string& s : arguments.all("--set")) settings.push_back(parseSetting(s));
  const std::optional<std::string> chosen = arguments.last(kPluginOption);
  const std::optional<std::string> stateFile = arguments.last("--state");
  const std::optional<std::string> inputFile = arguments.last("--input");
  const std::optional<std::string> saveStateFile = arguments.last("--save-state");

  // What the editor writes may not replace what it reads.
  std::vector<NamedFile> targets;
  if (png) targets.push_back({"the picture", *png});
  if (saveStateFile) targets.push_back({"--save-state", *saveStateFile});
  std::vector<NamedFile> sources;
  if (inputFile) sources.push_back({"--input", *inputFile});
  if (stateFile) sources.push_back({"--state", *stateFile});
  checkDistinctFiles(targets, sources);

  const ChunkBytes savedState = stateFile ? readStateFile(*stateFile) : ChunkBytes();

  PluginLibrary library(chosen ? pathFromUtf8(*chosen) : PluginLibrary::defaultPath());
  std::optional<PlanarAudio<float>> input;
  if (inputFile) {
    input = readPlanar<float>(pathFromUtf8(*inputFile));
    checkSampleRate(*inputFile, input->info.sampleRate);
  }
  const std::vector<Component> found = components(library.effect());
  const Component* component = nullptr;
  const int channels = input ? input->info.channels : 2;
  for (const Component& c : found)
    if (c.inputChannels() == channels) component = &c;
  if (!component)
    throw HostError((inputFile ? *inputFile : std::string("stereo")) + ": the plug-in has no component for " +
                    std::to_string(channels) + (channels == 1 ? " channel" : " channels"));

  PluginInstance instance(library, *component, input ? double(input->info.sampleRate) : kDefaultSampleRate);
  if (stateFile) restoreState(instance.effect(), savedState, *stateFile);
  applySettings(instance, settings);
  if (!png) return showEditor(library, instance, input, saveStateFile);

  EditorObject editor(library, instance);
  setEditorScale(instance, editor, scale);
  OffscreenContainer offscreen;
  editor.open(offscreen);
  // Played after the editor opened, so the needle shows where the end of the file left it.
  if (input) renderThrough(instance, *input);
  int width = 0, height = 0;
  const std::vector<std::uint8_t> pixels = editor.draw(width, height);

  std::vector<std::uint8_t> encoded;
  const int ok = stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(context);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
      },
      &encoded, width, height, 4, pixels.data(), width * 4);
  if (!ok) throw HostError("cannot encode " + *png + " as PNG");
  writeWholeFile(*png, encoded);
  std::printf("%s: %d x %d pixels, editor at scale %g\n", png->c_str(), width, height, double(scale));
  std::fflush(stdout);
  return kExitOk;
}

}  // namespace qv
