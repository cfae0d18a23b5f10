#pragma once

#include "metering/MeterReadings.h"

#include <juce_data_structures/juce_data_structures.h>

namespace cvn
{
/** The six settings as they are saved with the host's project. */
struct SavedSettings
{
    float referenceLevel = cvn::master::MeterSettings::kReferenceDefault;
    float targetLUFS = cvn::master::MeterSettings::kTargetDefault;
    float vuSpeedMs = cvn::master::MeterSettings::kVuSpeedMsDefault;
    int meterFace = (int) cvn::master::VuMode::traditional;
    int vuSpeed = (int) cvn::master::VuMode::md;
    bool lufsAutoReset = true;
};

/** Builds the value tree "Zarnell" with the six properties in their saved order. */
juce::ValueTree makeStateTree (const SavedSettings& settings);

/** Writes the tree in JUCE's binary form, replacing the block's content. */
void writeState (const SavedSettings& settings, juce::MemoryBlock& dest);

/** Reads saved bytes. Returns false, leaving `out` alone, for anything that is
    not a well-formed value tree or that holds none of the six properties (a
    damaged or foreign blob must not reset the user's settings). Otherwise the
    present properties are applied and the missing ones take their defaults;
    the tree's type name plays no part and no range is limited. */
bool readState (const void* data, int sizeInBytes, SavedSettings& out);
} // namespace cvn
