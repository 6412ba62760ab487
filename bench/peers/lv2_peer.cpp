/*
 * Hosts LV2 plug-ins through lilv so they can be timed beside other contestants. Lv2Host loads
 * every installed plug-in description once, keeps a URI-to-number map, and builds the feature and
 * option lists it hands each instance. Load turns a PeerSpec into an Lv2Peer: it checks the
 * required features, gives every port a buffer owned by the peer, applies the settings, then
 * instantiates, connects and activates. Before each timed Process call, Prepare resets the peer's
 * atom buffers. The host must outlive its peers, since their features point back into it.
 */
#include "bench/peers/lv2_peer.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/parameters/parameters.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace qvpeers {

namespace {

// Size of each atom port's buffer, also given to plug-ins as the sequenceSize option; Load
// allocates it as 8192 / 8 = 1024 64-bit words.
constexpr std::uint32_t kSequenceCapacity = 8192;  // bytes per atom port

// C callbacks for the URID features: the handle is the Lv2Host set in its constructor, so each
// call lands in Map or Unmap under the host's lock.
LV2_URID MapUri(LV2_URID_Map_Handle handle, const char* uri) { return static_cast<Lv2Host*>(handle)->Map(uri); }
const char* UnmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID urid) { return static_cast<Lv2Host*>(handle)->Unmap(urid); }

}  // namespace

// A plug-in instance with every port connected to a buffer of its own for its whole life.
class Lv2Peer : public Contestant {
public:
  // Takes the host's URIDs so Prepare can stamp buffers without calling back into the map.
  Lv2Peer(int maxBlock, LV2_URID sequenceType, LV2_URID chunkType)
      : Contestant(maxBlock), mSequenceType(sequenceType), mChunkType(chunkType)
  {
  }
  ~Lv2Peer() override
  {
    // A peer dropped by a failed Load never got an instance; otherwise it is deactivated, if it
    // was activated, before being freed.
    if (!mInstance) return;
    if (mActive) lilv_instance_deactivate(mInstance);
    lilv_instance_free(mInstance);
  }

  // What a host does before each run: an empty event sequence in, a buffer's worth of room out.
  void Prepare(int /*frames*/) override
  {
    // A plug-in writes its output sequences during a run, so every atom buffer is reset before
    // each block rather than once.
    for (AtomBuffer& buffer : mAtoms) {
      auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(buffer.data.data());
      if (buffer.input) {
        // An empty sequence: the size covers only the body header (unit and pad), so no events
        // follow.
        seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
        seq->atom.type = mSequenceType;
        seq->body.unit = 0;
        seq->body.pad = 0;
      } else {
        // An output port gets a Chunk whose size is the free room, the whole buffer minus the atom
        // header: 8192 - 8 = 8184 bytes.
        seq->atom.size = kSequenceCapacity - sizeof(LV2_Atom);
        seq->atom.type = mChunkType;
      }
    }
  }

  // The connections made in Load stay for the peer's life, so nothing is passed per block.
  void Process(int frames) override { lilv_instance_run(mInstance, static_cast<std::uint32_t>(frames)); }

  // One atom port's storage; input tells Prepare whether to write an empty sequence or a
  // free-space chunk.
  struct AtomBuffer {
    std::vector<std::uint64_t> data;  // 8-byte aligned, as atoms must be
    bool input;
  };

  // Null until Load instantiates; mActive is set once it has also been activated.
  LilvInstance* mInstance = nullptr;
  bool mActive = false;
  std::vector<float> mControls;                  // one value per port, control ports only
  std::vector<AtomBuffer> mAtoms;
  std::vector<std::vector<float>> mScratch;      // outputs nobody reads, CV inputs
  std::vector<void*> mConnections;               // per port, what it is connected to

private:
  // Copies of the host's URIDs, used only by Prepare.
  LV2_URID mSequenceType, mChunkType;
};

Lv2Host::Lv2Host(double sampleRate, int maxBlock)
    : mSampleRate(sampleRate), mMaxBlock(maxBlock), mWorld(lilv_world_new())
{
  // Reads every installed plug-in's description, so Load can find any of them by URI.
  lilv_world_load_all(mWorld);
  // Class nodes for the lilv_port_is_a and lilv_port_has_property tests in Load; freed in the
  // destructor.
  mNodes.audio = lilv_new_uri(mWorld, LV2_CORE__AudioPort);
  mNodes.control = lilv_new_uri(mWorld, LV2_CORE__ControlPort);
  mNodes.cv = lilv_new_uri(mWorld, LV2_CORE__CVPort);
  mNodes.atom = lilv_new_uri(mWorld, LV2_ATOM__AtomPort);
  mNodes.input = lilv_new_uri(mWorld, LV2_CORE__InputPort);
  mNodes.output = lilv_new_uri(mWorld, LV2_CORE__OutputPort);
  mNodes.optional = lilv_new_uri(mWorld, LV2_CORE__connectionOptional);

  // Mapped once, so LogV and Prepare compare and stamp plain numbers.
  mErrorType = Map(LV2_LOG__Error);
  mWarningType = Map(LV2_LOG__Warning);
  mSequenceType = Map(LV2_ATOM__Sequence);
  mChunkType = Map(LV2_ATOM__Chunk);

  // Each feature's handle is this host, which the static callbacks cast back.
  mMap = {this, MapUri};
  mUnmap = {this, UnmapUrid};
  mLog.handle = this;
  mLog.printf = Log;
  mLog.vprintf = LogV;

  // The option values live in members, so the pointers stored in mOptions stay valid for the
  // host's life.
  mRateOption = static_cast<float>(sampleRate);
  mMinBlockOption = 1;  // the material's last block may be short
  mMaxBlockOption = maxBlock;
  mSequenceSizeOption = kSequenceCapacity;
  const LV2_URID intType = Map(LV2_ATOM__Int), floatType = Map(LV2_ATOM__Float);
  // Every option has a 4-byte value: a 32-bit int, or the float rate under the Float type.
  auto option = [&](const char* key, LV2_URID type, const void* value) {
    mOptions.push_back({LV2_OPTIONS_INSTANCE, 0, Map(key), sizeof(std::int32_t), type, value});
  };
  option(LV2_PARAMETERS__sampleRate, floatType, &mRateOption);
  option(LV2_BUF_SIZE__minBlockLength, intType, &mMinBlockOption);
  option(LV2_BUF_SIZE__maxBlockLength, intType, &mMaxBlockOption);
  option(LV2_BUF_SIZE__nominalBlockLength, intType, &mMaxBlockOption);
  option(LV2_BUF_SIZE__sequenceSize, intType, &mSequenceSizeOption);
  // An all-zero entry ends the option array, as the options feature expects.
  mOptions.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});

  // mOptions is complete before its data() is taken and never grows afterwards; boundedBlockLength
  // carries no data.
  mFeatureStore = {{LV2_URID__map, &mMap},
                   {LV2_URID__unmap, &mUnmap},
                   {LV2_OPTIONS__options, mOptions.data()},
                   {LV2_BUF_SIZE__boundedBlockLength, nullptr},
                   {LV2_LOG__log, &mLog}};
  // Filled only after mFeatureStore is final, so these pointers stay valid; the null at the end
  // marks the end of the list for instantiation.
  for (const LV2_Feature& feature : mFeatureStore) mFeatures.push_back(&feature);
  mFeatures.push_back(nullptr);
}

Lv2Host::~Lv2Host()
{
  // The seven class nodes go first, then the world they were made in.
  for (LilvNode* node : {mNodes.audio, mNodes.control, mNodes.cv, mNodes.atom, mNodes.input, mNodes.output,
                         mNodes.optional})
    lilv_node_free(node);
  lilv_world_free(mWorld);
}

int Lv2Host::LogV(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list args)
{
  const auto* host = static_cast<Lv2Host*>(handle);
  // Dropped messages report 0 characters; the rest report vfprintf's count.
  if (type != host->mErrorType && type != host->mWarningType) return 0;
  return std::vfprintf(stderr, format, args);
}

int Lv2Host::Log(LV2_Log_Handle handle, LV2_URID type, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  // The variadic entry point packs its arguments and shares LogV's filter.
  const int n = LogV(handle, type, format, args);
  va_end(args);
  return n;
}

LV2_URID Lv2Host::Map(const char* uri)
{
  std::lock_guard<std::mutex> lock(mUridLock);
  // The proposed number is size + 1 and is kept only for a new URI: with 4 mapped, a new one gets
  // 5 and sits at mUris[4], while a repeat gets its old number. 0 is never handed out.
  auto [it, added] = mUrids.try_emplace(uri, static_cast<LV2_URID>(mUris.size() + 1));
  if (added) mUris.emplace_back(uri);
  return it->second;
}

const char* Lv2Host::Unmap(LV2_URID urid)
{
  std::lock_guard<std::mutex> lock(mUridLock);
  // 0 and numbers above the count give null.
  return urid >= 1 && urid <= mUris.size() ? mUris[urid - 1].c_str() : nullptr;
}

std::unique_ptr<Contestant> Lv2Host::Load(const PeerSpec& spec, std::string& error)
{
  LilvNode* uri = lilv_new_uri(mWorld, spec.uri.c_str());
  const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(mWorld), uri);
  // The temporary node is freed once the lookup is done; the plugin itself belongs to the world.
  lilv_node_free(uri);
  if (!plugin) {
    error = "not installed (no LV2 plug-in " + spec.uri + ")";
    return nullptr;
  }

  // Properties a plug-in may list among its features, which ask nothing of the host.
  static const char* const kNoNeed[] = {LV2_CORE__hardRTCapable, LV2_CORE__isLive, LV2_CORE__inPlaceBroken};
  // A required feature passes if this host gives it or it is in kNoNeed; all missing ones are
  // gathered, comma separated, before refusing.
  LilvNodes* required = lilv_plugin_get_required_features(plugin);
  std::string missing;
  LILV_FOREACH (nodes, i, required) {
    const char* feature = lilv_node_as_uri(lilv_nodes_get(required, i));
    bool given = false;
    for (const LV2_Feature& f : mFeatureStore) given = given || std::strcmp(f.URI, feature) == 0;
    for (const char* p : kNoNeed) given = given || std::strcmp(p, feature) == 0;
    if (!given) missing += (missing.empty() ? "" : ", ") + std::string(feature);
  }
  lilv_nodes_free(required);
  if (!missing.empty()) {
    error = "needs what this host does not give: " + missing;
    return nullptr;
  }

  auto peer = std::make_unique<Lv2Peer>(mMaxBlock, mSequenceType, mChunkType);
  const std::uint32_t nPorts = lilv_plugin_get_num_ports(plugin);
  std::vector<float> mins(nPorts), maxs(nPorts), defaults(nPorts);
  // A port with no range or default gets NaN, which the control default below checks.
  lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), defaults.data());
  // Sized once before any pointer is taken into it, so the control connections stay valid.
  peer->mControls.assign(nPorts, 0.0f);
  peer->mConnections.assign(nPorts, nullptr);
  // Each scratch buffer is maxBlock zeros; emplace_back may move the outer vector, but a moved
  // inner vector keeps its data, so earlier pointers stay good.
  auto scratch = [&]() -> float* { return peer->mScratch.emplace_back(mMaxBlock, 0.0f).data(); };

  // Main inputs and outputs are the first two audio ports of each direction; further audio inputs
  // (side-chains) get the main signal, left then right.
  float* const audioIns[] = {peer->inL.data(), peer->inR.data()};
  float* const audioOuts[] = {peer->outL.data(), peer->outR.data()};
  int nAudioIn = 0, nAudioOut = 0;
  for (std::uint32_t p = 0; p < nPorts; ++p) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
    const bool input = lilv_port_is_a(plugin, port, mNodes.input);
    const bool output = lilv_port_is_a(plugin, port, mNodes.output);
    const char* symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
    if (lilv_port_is_a(plugin, port, mNodes.audio) && (input || output)) {
      // Inputs alternate left and right: four audio inputs get inL, inR, inL, inR. Outputs after
      // the second go to scratch.
      if (input) peer->mConnections[p] = audioIns[nAudioIn++ % 2];
      else peer->mConnections[p] = nAudioOut < 2 ? audioOuts[nAudioOut++] : scratch();
    } else if (lilv_port_is_a(plugin, port, mNodes.control) && (input || output)) {
      // A control input without a default starts at its minimum, or at 0 without one.
      const float value = !std::isnan(defaults[p]) ? defaults[p] : !std::isnan(mins[p]) ? mins[p] : 0.0f;
      // Control outputs start at 0; what the plug-in writes there is never read.
      peer->mControls[p] = input ? value : 0.0f;
      peer->mConnections[p] = &peer->mControls[p];
    } else if (lilv_port_is_a(plugin, port, mNodes.atom) && (input || output)) {
      // kSequenceCapacity bytes as zeroed 64-bit words; the input flag selects what Prepare
      // writes.
      auto& buffer = peer->mAtoms.emplace_back();
      buffer.data.assign(kSequenceCapacity / sizeof(std::uint64_t), 0);
      buffer.input = input;
      peer->mConnections[p] = buffer.data.data();
    } else if (lilv_port_is_a(plugin, port, mNodes.cv) && (input || output)) {
      // CV ports, input or output, each get a scratch buffer of zeros.
      peer->mConnections[p] = scratch();
    } else if (!lilv_port_has_property(plugin, port, mNodes.optional)) {
      error = std::string("port \"") + symbol + "\" is of a kind this host does not connect";
      return nullptr;
    }
  }
  // A mono plug-in, with 1 audio input and 1 output, is refused here.
  if (nAudioIn < 2 || nAudioOut < 2) {
    error = "not a stereo processor (" + std::to_string(nAudioIn) + " audio inputs, " + std::to_string(nAudioOut) +
            " outputs)";
    return nullptr;
  }

  // Each setting must name a control input; it overrides the default chosen above, and of two
  // settings for one symbol the later wins.
  for (const auto& [symbolText, value] : spec.settings) {
    LilvNode* symbol = lilv_new_string(mWorld, symbolText.c_str());
    const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, symbol);
    lilv_node_free(symbol);
    if (!port || !lilv_port_is_a(plugin, port, mNodes.control) || !lilv_port_is_a(plugin, port, mNodes.input)) {
      error = "has no control input \"" + symbolText + "\"";
      return nullptr;
    }
    peer->mControls[lilv_port_get_index(plugin, port)] = value;
  }

  // The sample rate matches the option already in mOptions.
  peer->mInstance = lilv_plugin_instantiate(plugin, mSampleRate, mFeatures.data());
  if (!peer->mInstance) {
    error = "does not instantiate";
    return nullptr;
  }
  // Each port gets its buffer once, for the peer's whole life, including nulls for unconnected
  // optional ports.
  for (std::uint32_t p = 0; p < nPorts; ++p) lilv_instance_connect_port(peer->mInstance, p, peer->mConnections[p]);
  lilv_instance_activate(peer->mInstance);
  // Tells the destructor to deactivate before freeing.
  peer->mActive = true;
  return peer;
}

}  // namespace qvpeers
