#pragma once

// The plug-in's configuration constants: its configuration record and its effect description both
// read them, so the two cannot drift apart.

#include <cstdint>

#include "platform/iplug/IPlugConstants.h"

inline constexpr const char* kProductName = "Quovan";
inline constexpr const char* kManufacturerName = "Orvandel";
// Bus layouts, inputs-outputs with buses separated by "."; a second input bus is the side-chain.
inline constexpr const char* kChannelIOText = "1-1 1.1-1 1.2-1 1.2-2 2.1-1 2.1-2 2-2 2.2-2";
// Vendor and package version 6.0.0: major in bits 16-31, minor 8-15, bug-fix 0-7.
inline constexpr std::uint32_t kVersion = 0x60000;
inline constexpr std::uint32_t kProductID = iplug::FourCharCode("QVN1");
inline constexpr std::uint32_t kManufacturerID = iplug::FourCharCode("Zelm");

// Type identifiers; entry k belongs to the k-th described configuration.
inline constexpr int kNumTypeIDs = 2;
inline constexpr std::uint32_t kNativeIDs[kNumTypeIDs] = {iplug::FourCharCode("IEF1"), iplug::FourCharCode("IEF2")};
inline constexpr std::uint32_t kAudioSuiteIDs[kNumTypeIDs] = {iplug::FourCharCode("IEA1"),
                                                              iplug::FourCharCode("IEA2")};

// Editor size in pixels at scale 1, and the limits of a resize.
inline constexpr int kEditorWidth = 1015;
inline constexpr int kEditorHeight = 229;
inline constexpr int kEditorMinWidth = 507;
inline constexpr int kEditorMinHeight = 114;
inline constexpr int kEditorMaxWidth = 2030;
inline constexpr int kEditorMaxHeight = 458;

// Sample rates in Hz at which every fixed section of the chain is stable. The detector's 10 kHz
// shelf, and its mid peak at the top of "Mid Frequency", need 10 kHz below the Nyquist frequency:
// at 20000 Hz their poles reach the unit circle, below it they leave it (the 5 kHz output
// blockers follow below 10000 Hz). The top is the highest rate a studio host offers.
inline constexpr int kLowestSampleRate = 20001;
inline constexpr int kHighestSampleRate = 768000;
