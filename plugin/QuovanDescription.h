#pragma once

// The plug-in's AAX effect description. DescribeEffects itself, which the SDK library's
// registration entry calls, is declared in AAX_Registration.h.

#include "AAX.h"
#include "AAX_ICollection.h"
#include "platform/iplug/IPlugAAX_Describe.h"
#include "platform/iplug/IPlugProcessor.h"

// Fills a setup record in its default state for one configuration: stem formats of its first
// input and output bus, one extra output stem per further output bus ("Output 2", ...), the
// manufacturer and product codes and the two type identifiers given, bypass allowed, no MIDI,
// the transport node, latency 0.
void DescribeChannelConfig(const iplug::IOConfig& config, AAX_CTypeID nativeID, AAX_CTypeID audioSuiteID,
                           iplug::AAX_SIPlugSetupInfo& setupInfo);

// What DescribeEffects does, with the name text (names separated by "\n") and the channel-I/O
// text as arguments; DescribeEffects passes the plug-in's own.
AAX_Result DescribeEffectsWith(AAX_ICollection* collection, const char* nameText, const char* channelIOText);
