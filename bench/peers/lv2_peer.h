#pragma once

// A small LV2 host: finds a plug-in by URI, connects its ports, and runs it as a contestant.

#include <lilv/lilv.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/peers/contestant.h"

namespace qvpeers {

struct PeerSpec {
  std::string name;
  std::string uri;
  // Control inputs set by symbol; every other control input stays at its default.
  std::vector<std::pair<std::string, float>> settings;
};

class Lv2Host {
public:
  Lv2Host(double sampleRate, int maxBlock);
  ~Lv2Host();
  Lv2Host(const Lv2Host&) = delete;
  Lv2Host& operator=(const Lv2Host&) = delete;

  // The plug-in, instantiated, connected and activated; null with the reason in error when it is
  // not installed, needs what this host does not give, or does not instantiate.
  std::unique_ptr<Contestant> Load(const PeerSpec& spec, std::string& error);

  LV2_URID Map(const char* uri);
  const char* Unmap(LV2_URID urid);

private:
  // Errors and warnings reach the terminal; notes and traces do not.
  static int LogV(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list args);
  static int Log(LV2_Log_Handle handle, LV2_URID type, const char* format, ...);

  double mSampleRate;
  int mMaxBlock;
  LilvWorld* mWorld;

  struct Nodes {
    LilvNode* audio;
    LilvNode* control;
    LilvNode* cv;
    LilvNode* atom;
    LilvNode* input;
    LilvNode* output;
    LilvNode* optional;
  } mNodes{};

  std::mutex mUridLock;  // plug-ins may map from threads of their own
  std::unordered_map<std::string, LV2_URID> mUrids;
  std::vector<std::string> mUris;  // index urid - 1

  LV2_URID_Map mMap{};
  LV2_URID_Unmap mUnmap{};
  LV2_Log_Log mLog{};
  float mRateOption;
  std::int32_t mMinBlockOption, mMaxBlockOption, mSequenceSizeOption;
  std::vector<LV2_Options_Option> mOptions;
  std::vector<LV2_Feature> mFeatureStore;
  std::vector<const LV2_Feature*> mFeatures;  // null-terminated
  LV2_URID mErrorType, mWarningType, mSequenceType, mChunkType;
};

}  // namespace qvpeers
