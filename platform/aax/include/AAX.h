#pragma once

// Basic types of the AAX SDK library: results, identifiers, stem formats, categories and the
// procedure identifiers under which a description registers its factories.

#include <cstdint>

#include "AAX_Errors.h"

// The audio-path mark of this code base ([[clang::nonblocking]] under clang, empty else). The SDK
// headers carry their own copy so that a host can use them without the plug-in's headers; the
// definition is token for token the same, so either header may come first.
#ifndef QV_NONBLOCKING
#  if defined(__clang__) && defined(__has_cpp_attribute)
#    if __has_cpp_attribute(clang::nonblocking)
#      define QV_NONBLOCKING [[clang::nonblocking]]
#    endif
#  endif
#endif
#ifndef QV_NONBLOCKING
#  define QV_NONBLOCKING
#endif

// Four-character codes: manufacturer, product, type and chunk identifiers. The first character
// is the most significant byte, so 'IEF1' is 0x49454631.
using AAX_CTypeID = uint32_t;

// A host parameter's identifier, a text such as "7" or "Master Bypass".
using AAX_CParamID = const char*;

// The value of one description property. Codes and stem formats are stored as their 32-bit pattern.
using AAX_CPropertyValue = int32_t;

// Identifies a procedure registered on an effect descriptor.
using AAX_CProcPtrID = uint32_t;

constexpr AAX_CTypeID AAX_MakeFourCC(char a, char b, char c, char d)
{
    return (AAX_CTypeID(uint8_t(a)) << 24) | (AAX_CTypeID(uint8_t(b)) << 16) |
           (AAX_CTypeID(uint8_t(c)) << 8) | AAX_CTypeID(uint8_t(d));
}

// Writes the four characters of a code, most significant byte first, and a terminating zero.
inline void AAX_FourCCToText(AAX_CTypeID code, char (&text)[5])
{
    for (int i = 0; i < 4; ++i) text[i] = char((code >> (24 - 8 * i)) & 0xff);
    text[4] = '\0';
}

// Stem formats: the layout index in the upper 16 bits (signed), the channel count in the lower 16.
constexpr int32_t AAX_MakeStemFormat(int16_t layoutIndex, uint16_t channels)
{
    return int32_t((uint32_t(uint16_t(layoutIndex)) << 16) | channels);
}
constexpr int32_t AAX_StemFormatChannelCount(int32_t format) { return int32_t(uint32_t(format) & 0xffff); }
constexpr int32_t AAX_StemFormatLayoutIndex(int32_t format) { return int16_t(uint32_t(format) >> 16); }

enum AAX_EStemFormat : int32_t {
    AAX_eStemFormat_Mono = AAX_MakeStemFormat(0, 1),      // 1
    AAX_eStemFormat_Stereo = AAX_MakeStemFormat(1, 2),    // 0x10002
    AAX_eStemFormat_None = AAX_MakeStemFormat(-100, 0),   // -6553600: no format set
};

// Plug-in category bits of an effect.
enum AAX_EPlugInCategory : uint32_t {
    AAX_ePlugInCategory_Dynamics = 2,
};

// Procedures that an effect descriptor registers.
enum AAX_EProcPtrID : AAX_CProcPtrID {
    AAX_eProcPtrID_Create_EffectParameters = 0,  // AAX_CEffectParametersCreateProc
    AAX_eProcPtrID_Create_EffectGUI = 1,         // AAX_CEffectGUICreateProc
};

// MIDI nodes of a component. Transport is the node through which a host hands over its transport.
enum AAX_EMIDINodeType : int32_t {
    AAX_eMIDINodeType_LocalInput = 0,
    AAX_eMIDINodeType_LocalOutput = 1,
    AAX_eMIDINodeType_Global = 2,
    AAX_eMIDINodeType_Transport = 3,
};

// A view's size in pixels.
struct AAX_Size {
    float width;
    float height;
};

class AAX_IEffectParameters;
class AAX_IEffectGUI;

// Factories registered under AAX_eProcPtrID_Create_EffectParameters and _Create_EffectGUI. Each
// returns a new object with a reference count of 0 (the caller takes the first reference), or null.
using AAX_CEffectParametersCreateProc = AAX_IEffectParameters* (*)();
using AAX_CEffectGUICreateProc = AAX_IEffectGUI* (*)();
