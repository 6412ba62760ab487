// quovan state show FILE and quovan state save FILE: state chunks in files.

#include "host/state.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <optional>
#include <string>

#include "host/cli.h"
#include "host/commands.h"
#include "host/instance.h"
#include "host/library.h"
#include "host/settings.h"

namespace qv {

namespace {

// The chunk's layout: int32 editor width, int32 editor height, float32 editor scale, then one
// float64 per parameter slot, slot i being the host parameter with identifier i + 1. All values
// little-endian.
constexpr std::size_t kEditorBytes = 12;

// The n bytes are read last first, so the byte at pos ends up lowest: 01 00 00 00 with n = 4 gives
// 1. Nothing is bounds-checked; callers keep pos + n within the vector.
std::uint64_t littleEndian(const ChunkBytes& bytes, std::size_t pos, int n) {
  std::uint64_t bits = 0;
  for (int i = n - 1; i >= 0; --i) bits = (bits << 8) | bytes[pos + static_cast<std::size_t>(i)];
  return bits;
}

// The record points into bytes, which must outlive it. An empty vector gives a null pointer
// instead of data().
AAX_SPlugInChunk record(AAX_CTypeID id, const ChunkBytes& bytes) {
  return {id, static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(bytes.size()),
          const_cast<std::uint8_t*>(bytes.empty() ? nullptr : bytes.data())};
}

}  // namespace

// Only the chunk at index 0 is used. Saving, restoring and showing all ask here, so they all use
// the same identifier.
AAX_CTypeID stateChunkID(AAX_IACFEffectParameters_V4& effect) {
  int32_t count = 0;
  AAX_Result r = effect.GetNumberOfChunks(&count);
  if (r != AAX_SUCCESS) throw HostError("asking the plug-in for its state chunks failed with result " + resultText(r));
  if (count < 1) throw HostError("the plug-in keeps no state chunk");
  AAX_CTypeID id = 0;
  r = effect.GetChunkIDFromIndex(0, &id);
  if (r != AAX_SUCCESS) throw HostError("asking the plug-in for its state chunk failed with result " + resultText(r));
  return id;
}

ChunkBytes saveState(AAX_IACFEffectParameters_V4& effect) {
  const AAX_CTypeID id = stateChunkID(effect);
  uint32_t size = 0;
  AAX_Result r = effect.GetChunkSize(id, &size);
  if (r != AAX_SUCCESS) throw HostError("asking the plug-in for its state's size failed with result " + resultText(r));
  ChunkBytes bytes(size);
  AAX_SPlugInChunk chunk = record(id, bytes);
  // The size field is zeroed before the request. A plug-in that does not report how much it wrote
  // therefore yields empty bytes, not the whole buffer.
  chunk.fSize = 0;
  r = effect.GetChunk(id, &chunk);
  if (r != AAX_SUCCESS) throw HostError("asking the plug-in for its state failed with result " + resultText(r));
  // The reported size is capped at the buffer's size, so a plug-in that claims more than was asked
  // for cannot make the result grow.
  bytes.resize(std::min<std::size_t>(chunk.fSize, bytes.size()));
  return bytes;
}

void restoreState(AAX_IACFEffectParameters_V4& effect, const ChunkBytes& bytes, const std::string& shown) {
  const AAX_CTypeID id = stateChunkID(effect);
  const AAX_SPlugInChunk chunk = record(id, bytes);
  const AAX_Result r = effect.SetChunk(id, &chunk);
  if (r == AAX_SUCCESS) return;
  std::string why;
  uint32_t expected = 0;
  // The expected size is asked for only after a size refusal. If that request fails too, the
  // message carries no reason beyond the result code.
  if (r == AAX_ERROR_INCORRECT_CHUNK_SIZE && effect.GetChunkSize(id, &expected) == AAX_SUCCESS)
    why = ": it holds " + byteCountText(bytes.size()) + ", the plug-in's state " + byteCountText(expected);
  else if (r == AAX_ERROR_MALFORMED_CHUNK)
    why = ": the plug-in cannot take what it holds";
  throw HostError(shown + " is not a state chunk of the plug-in" + why + "; result " + resultText(r));
}

namespace {

// An instance of the first component at 48 kHz: what the state does not depend on.
struct FreshInstance {
  explicit FreshInstance(const std::optional<std::string>& chosen)
      : library(chosen ? pathFromUtf8(*chosen) : PluginLibrary::defaultPath()),
        instance(library, firstComponent(library), 48000.0) {}

  static Component firstComponent(const PluginLibrary& library) {
    const std::vector<Component> found = components(library.effect());
    if (found.empty()) throw HostError("the plug-in's effect has no component with a render procedure");
    return found.front();
  }

  // library must stay declared before instance. Members are built in declaration order, and the
  // instance is built from the library.
  PluginLibrary library;
  PluginInstance instance;
};

int showState(const std::string& shown, const std::optional<std::string>& chosen) {
  const ChunkBytes stored = readStateFile(shown);
  FreshInstance fresh(chosen);
  AAX_IACFEffectParameters_V4& effect = fresh.instance.effect();
  // The plug-in decides whether the bytes are its state, and what each value restores as: a fresh
  // instance takes them, and its state read back is what a restore applies.
  restoreState(effect, stored, shown);
  const ChunkBytes applied = saveState(effect);
  const AAX_CTypeID id = stateChunkID(effect);
  // The stored bytes are read at the same offsets as the applied ones, so they must be at least as
  // long. For example, a 140-byte chunk gives (140 - 12) / 8 = 16 slots, and any bytes left over
  // after whole slots are not shown.
  if (applied.size() < kEditorBytes || stored.size() < applied.size())
    throw HostError("the plug-in's state chunk is not laid out as this host reads it");
  const std::size_t slots = (applied.size() - kEditorBytes) / 8;

  const std::vector<HostParameter> parameters = fresh.instance.parameters();
  std::printf("%s: state chunk %s, %s\n", shown.c_str(), fourCharCodeText(id).c_str(),
              byteCountText(stored.size()).c_str());
  // A value the restore changes is shown as restored, with what the file holds beside it.
  const auto show = [](const std::string& name, double restored, double held) {
    std::string line = name + ": " + formatNumber(restored);
    // A NaN on either side never compares equal, so it is always shown with the stored value
    // beside it.
    if (!(restored == held)) line += " (stored " + formatNumber(held) + ")";
    std::printf("%s\n", line.c_str());
  };
  const auto int32At = [](const ChunkBytes& b, std::size_t pos) {
    // The cast to int32_t brings back the sign: the bytes FF FF FF FF read as -1, not 4294967295.
    return static_cast<double>(static_cast<int32_t>(littleEndian(b, pos, 4)));
  };
  const auto float32At = [](const ChunkBytes& b, std::size_t pos) {
    return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(littleEndian(b, pos, 4))));
  };
  show("editor width", int32At(applied, 0), int32At(stored, 0));
  show("editor height", int32At(applied, 4), int32At(stored, 4));
  show("editor scale", float32At(applied, 8), float32At(stored, 8));
  for (std::size_t i = 0; i < slots; ++i) {
    const std::size_t pos = kEditorBytes + 8 * i;
    std::string name = "slot " + std::to_string(i) + " (no host parameter)";
    for (const HostParameter& p : parameters)
      if (p.id == std::to_string(i + 1)) name = p.name;
    show(name, std::bit_cast<double>(littleEndian(applied, pos, 8)), std::bit_cast<double>(littleEndian(stored, pos, 8)));
  }
  std::fflush(stdout);
  return kExitOk;
}

int saveFreshState(const std::string& shown, const std::vector<Setting>& settings,
                   const std::optional<std::string>& chosen) {
  FreshInstance fresh(chosen);
  // The settings go into the fresh instance before its state is saved. Any rejected setting throws
  // before a file is written.
  applySettings(fresh.instance, settings);
  writeStateFile(shown, saveState(fresh.instance.effect()));
  std::printf("%s: state saved\n", shown.c_str());
  std::fflush(stdout);
  return kExitOk;
}

}  // namespace

int runState(const std::vector<std::string>& args) {
  // Both options take a value. For the plug-in option only the last occurrence counts, while every
  // --set is kept.
  const Arguments arguments(args, {{kPluginOption, true}, {"--set", true}});
  const std::vector<std::string>& positional = arguments.positional();
  if (positional.empty()) throw UsageError("state needs \"show FILE\" or \"save FILE\"");
  const std::string& action = positional.front();
  if (action != "show" && action != "save")
    throw UsageError("state does not know \"" + action + "\"; it takes \"show FILE\" or \"save FILE\"");
  if (positional.size() < 2) throw UsageError("state " + action + " needs a FILE");
  if (positional.size() > 2)
    throw UsageError("state " + action + " takes one FILE, but was also given \"" + positional[2] + "\"");
  const std::optional<std::string> chosen = arguments.last(kPluginOption);
  if (action == "show") {
    if (arguments.has("--set")) throw UsageError("state show takes no --set; it shows the file as it is");
    return showState(positional[1], chosen);
  }
  std::vector<Setting> settings;
  // Every --set is parsed before the library is loaded, so a malformed one fails without loading a
  // plug-in.
  for (const std::string& s : arguments.all("--set")) settings.push_back(parseSetting(s));
  return saveFreshState(positional[1], settings, chosen);
}

}  // namespace qv
