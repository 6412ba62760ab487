#pragma once

#include <cstdint>

namespace iplug {

// What an API binding knows about the instance it creates. The AAX binding passes nothing.
struct InstanceInfo {};

// The plug-in's configuration, handed to the base constructor, which copies it.
// The fields are in the record's order, so a designated initialiser lists them as declared.
struct Config {
  int nParams = 0;
  int nPresets = 0;
  const char* channelIOStr = "";  // e.g. "1-1 2-2 2.2-2": inputs-outputs, buses separated by '.'
  const char* pluginName = "";
  const char* productName = "";
  const char* mfrName = "";
  int vendorVersion = 0;          // 0xMMMMmmbb: major in bits 16-31, minor 8-15, bug-fix 0-7
  std::uint32_t uniqueID = 0;     // four-character code
  std::uint32_t mfrID = 0;        // four-character code
  int latency = 0;                // samples
  bool plugDoesMidiIn = false;
  bool plugDoesMidiOut = false;
  bool plugDoesMPE = false;
  bool plugDoesChunks = false;
  int plugType = 0;
  bool plugHasUI = false;
  int plugWidth = 0;              // editor size at scale 1, pixels
  int plugHeight = 0;
  int plugMinWidth = 0;           // the smaller and the larger of each pair become the limits
  int plugMaxWidth = 0;
  int plugMinHeight = 0;
  int plugMaxHeight = 0;
  bool plugHostResize = false;
  const char* bundleID = "";
};

}  // namespace iplug
