/*
 * Builds the plug-in's name strings, version, IDs and feature flags from a Config. It creates one
 * parameter slot per configured parameter and one preset name per preset. Parameters are written
 * and read as a sequence of float64 values in index order. UnserializeParams stores every value
 * before it calls OnParamChange for any slot, so a handler sees the fully restored set.
 */
#include "platform/iplug/IPlugPluginBase.h"

namespace iplug {

namespace {
// Config's text fields may be null; they become empty strings, so the c_str getters return a
// string rather than null.
std::string TextOrEmpty(const char* text) { return text ? text : ""; }
}  // namespace

IPluginBase::IPluginBase(const Config& config)
    : mPluginName(TextOrEmpty(config.pluginName)),
      mProductName(TextOrEmpty(config.productName)),
      mMfrName(TextOrEmpty(config.mfrName)),
      mBundleID(TextOrEmpty(config.bundleID)),
      mVersion(config.vendorVersion),
      mUniqueID(config.uniqueID),
      mMfrID(config.mfrID),
      mPlugType(config.plugType),
      mDoesMIDIIn(config.plugDoesMidiIn),
      mDoesMIDIOut(config.plugDoesMidiOut),
      mDoesMPE(config.plugDoesMPE),
      mStateChunks(config.plugDoesChunks),
      mHasUI(config.plugHasUI),
      mHostResize(config.plugHostResize)
{
  mParams.reserve(static_cast<std::size_t>(config.nParams));
  for (int i = 0; i < config.nParams; ++i) mParams.push_back(std::make_unique<IParam>());
  mPresetNames.assign(static_cast<std::size_t>(config.nPresets), "empty");
  SetEditorSize(config.plugWidth, config.plugHeight);
  SetEditorSizeLimits(config.plugMinWidth, config.plugMaxWidth, config.plugMinHeight, config.plugMaxHeight);
}

IPluginBase::~IPluginBase() = default;

const char* IPluginBase::GetPresetName(int idx) const
{
  if (idx < 0 || idx >= NPresets()) return "";
  return mPresetNames[static_cast<std::size_t>(idx)].c_str();
}

bool IPluginBase::SerializeParams(IByteChunk& chunk) const
{
  for (int i = 0; i < NParams(); ++i) {
    const double value = GetParam(i)->Value();
    const int before = chunk.Size();
    // Put counts as failed when the chunk size does not change. Values already appended stay in
    // the chunk.
    if (chunk.Put(&value) == before) return false;
  }
  return true;
}

int IPluginBase::UnserializeParams(const IByteChunk& chunk, int startPos)
{
  int pos = startPos;
  // A negative position from Get ends the loop, so later slots keep their current values. The slot
  // being read when the data runs out is still Set with the 0.0 it started with.
  for (int i = 0; i < NParams() && pos >= 0; ++i) {
    double value = 0.0;
    pos = chunk.Get(&value, pos);
    GetParam(i)->Set(value);
  }
  // Only now, so that every handler call sees the whole restored state.
  for (int i = 0; i < NParams(); ++i) OnParamChange(i, kPresetRecall, -1);
  return pos;
}

}  // namespace iplug
