#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dsp/realtime.h"
#include "platform/iplug/IByteChunk.h"
#include "platform/igraphics/IGEditorDelegate.h"
#include "platform/iplug/IPlugConfig.h"
#include "platform/iplug/IPlugParameter.h"

namespace iplug {

// The plug-in's identity and its parameter slots, independent of any plug-in API.
class IPluginBase : public igraphics::IGEditorDelegate {
public:
  // Creates config.nParams unset slots and config.nPresets preset slots named "empty".
  explicit IPluginBase(const Config& config);
  ~IPluginBase() override;

  int NParams() const QV_NONBLOCKING { return static_cast<int>(mParams.size()); }
  // idx must lie in 0 .. NParams() - 1.
  IParam* GetParam(int idx) QV_NONBLOCKING { return mParams[static_cast<std::size_t>(idx)].get(); }
  const IParam* GetParam(int idx) const QV_NONBLOCKING { return mParams[static_cast<std::size_t>(idx)].get(); }

  int NParamsForUI() const override { return NParams(); }
  IParam* GetParamForUI(int idx) const override
  {
    return idx >= 0 && idx < NParams() ? mParams[static_cast<std::size_t>(idx)].get() : nullptr;
  }

  const char* GetPluginName() const { return mPluginName.c_str(); }
  const char* GetProductName() const { return mProductName.c_str(); }
  const char* GetMfrName() const { return mMfrName.c_str(); }
  const char* GetBundleID() const { return mBundleID.c_str(); }
  int GetPluginVersion() const { return mVersion; }
  int GetMajorVersion() const { return (mVersion >> 16) & 0xFFFF; }
  int GetMinorVersion() const { return (mVersion >> 8) & 0xFF; }
  int GetBugfixVersion() const { return mVersion & 0xFF; }
  std::uint32_t GetUniqueID() const { return mUniqueID; }
  std::uint32_t GetMfrID() const { return mMfrID; }
  int GetPlugType() const { return mPlugType; }
  bool DoesMIDIIn() const { return mDoesMIDIIn; }
  bool DoesMIDIOut() const { return mDoesMIDIOut; }
  bool DoesMPE() const { return mDoesMPE; }
  bool DoesStateChunks() const { return mStateChunks; }
  bool HasUI() const { return mHasUI; }
  bool GetHostResizeEnabled() const { return mHostResize; }

  int NPresets() const { return static_cast<int>(mPresetNames.size()); }
  const char* GetPresetName(int idx) const;

  // The state writer and reader behind the host's chunk requests; by default the parameters
  // alone. WriteState appends to chunk and returns whether it wrote everything. ReadState reads
  // from startPos and returns the position after the last value read, or -1 when the data ran
  // out.
  virtual bool WriteState(IByteChunk& chunk) const { return SerializeParams(chunk); }
  virtual int ReadState(const IByteChunk& chunk, int startPos) { return UnserializeParams(chunk, startPos); }

  // Appends every slot's stored value, in index order, as a float64; stops at the first that
  // does not fit. Returns whether all were appended.
  bool SerializeParams(IByteChunk& chunk) const;
  // Reads one float64 per slot from startPos and stores it constrained (stepped slots rounded,
  // halves away from zero, then clamped to the range). The slot at which the data runs out gets
  // its constrained 0.0 and the later slots keep their values. Then, with every value stored,
  // runs the change notification for each slot in index order (source kPresetRecall), also when
  // nothing was read. Returns the position after the last value, or -1.
  int UnserializeParams(const IByteChunk& chunk, int startPos);

private:
  std::vector<std::unique_ptr<IParam>> mParams;
  std::vector<std::string> mPresetNames;
  std::string mPluginName;
  std::string mProductName;
  std::string mMfrName;
  std::string mBundleID;
  int mVersion;
  std::uint32_t mUniqueID;
  std::uint32_t mMfrID;
  int mPlugType;
  bool mDoesMIDIIn;
  bool mDoesMIDIOut;
  bool mDoesMPE;
  bool mStateChunks;
  bool mHasUI;
  bool mHostResize;
};

}  // namespace iplug
