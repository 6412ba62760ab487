#pragma once

// One processing configuration of an effect (a component): its side-chain input, extra output
// stems, MIDI nodes and its processing procedures, each with the property map that carries the
// configuration's codes, stem formats and flags. The plug-in declares; a host reads back through
// the const operations. Everything a descriptor hands out belongs to its collection.

#include "AAX.h"
#include "AAX_IPropertyMap.h"
#include "AAX_Render.h"

class AAX_IComponentDescriptor {
public:
    // A new, empty property map for AddProcessProc_Native; null when none can be made.
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;

    virtual AAX_Result AddSideChainIn() = 0;
    // An extra output stem beyond the main output (name copied).
    virtual AAX_Result AddAuxOutputStem(AAX_EStemFormat format, const char* name) = 0;
    virtual AAX_Result AddMIDINode(AAX_EMIDINodeType type, const char* name, uint32_t channelMask) = 0;
    // The native processing procedure with its properties (a map of this collection, or null).
    virtual AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties) = 0;

    virtual int32_t NumSideChainInputs() const = 0;
    virtual int32_t NumAuxOutputStems() const = 0;
    virtual const char* AuxOutputStemName(int32_t index) const = 0;           // null outside the range
    virtual AAX_EStemFormat AuxOutputStemFormat(int32_t index) const = 0;     // None outside the range
    virtual int32_t NumMIDINodes() const = 0;
    virtual bool GetMIDINode(int32_t index, AAX_EMIDINodeType* type, const char** name,
                             uint32_t* channelMask) const = 0;
    virtual int32_t NumProcessProcs() const = 0;
    virtual AAX_CProcessProc ProcessProc(int32_t index) const = 0;            // null outside the range
    virtual const AAX_IPropertyMap* ProcessProcProperties(int32_t index) const = 0;

protected:
    virtual ~AAX_IComponentDescriptor() = default;
};
