#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dsp/realtime.h"
#include "platform/iplug/IGEditorDelegate.h"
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
