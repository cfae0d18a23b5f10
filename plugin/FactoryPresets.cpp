/*
 * Defines the factory preset table and the program calls that read it by index. Choosing a program
 * stores that row's reference level and loudness target into the processor's settings.
 */
#include "plugin/PluginProcessor.h"

// Each row sets reference level (dBFS that reads 0 VU) and loudness target
// (LUFS) at once. The numbers in a name are part of the name only.
const ZarnellProcessor::Preset ZarnellProcessor::kPresets[ZarnellProcessor::kNumPresets] = {
    { "Default", -10.0f, -23.0f },
    { "Streaming -14 LUFS", -8.0f, -14.0f },
    { "Streaming -16 LUFS", -8.0f, -16.0f },
    { "Apple Music -16", -8.0f, -16.0f },
    { "Spotify -14", -8.0f, -14.0f },
    { "YouTube -14", -8.0f, -14.0f },
    { "Tidal HiFi -14", -8.0f, -14.0f },
    { "Broadcast EBU -23", -18.0f, -23.0f },
    { "Broadcast ATSC -24", -20.0f, -24.0f },
    { "Film Mix -27", -18.0f, -27.0f },
    { "CD Mastering -9", -9.0f, -9.0f },
    { "CD Max -8", -8.0f, -8.0f },
    { "Vinyl Pre-Master", -12.0f, -14.0f },
    { "Podcast -16", -8.0f, -16.0f },
    { "Podcast -19", -14.0f, -19.0f },
    { "Club -6", -6.0f, -6.0f },
    { "Hip-Hop Loud -10", -8.0f, -10.0f },
    { "Trap Smash -8", -6.0f, -8.0f },
    { "Radio Ready -9", -8.0f, -9.0f },
    { "Studio Monitor -14", -14.0f, -14.0f },
    { "Reference -18", -18.0f, -18.0f },
    { "Reference -20", -20.0f, -20.0f },
    { "Audiophile -20", -20.0f, -20.0f },
    { "VU Standard -8", -8.0f, -14.0f },
    { "VU +4 dBu", -12.0f, -14.0f },
    { "VU -10 dBV", -4.0f, -12.0f },
    { "Live Mix -18", -18.0f, -18.0f },
    { "Game Audio -12", -12.0f, -12.0f },
    { "Dialogue -24", -20.0f, -24.0f },
    { "Post Production -24", -18.0f, -24.0f },
    { "Classical -23", -18.0f, -23.0f },
    { "Corvane Standard", -10.0f, -14.0f },
};

void ZarnellProcessor::setCurrentProgram (int index)
{
    // A negative or too large index (32 or more) leaves the current program and both settings
    // unchanged.
    if (index < 0 || index >= kNumPresets)
        return;

    // Later changes to either setting made elsewhere leave this index pointing at the preset.
    currentProgram = index;
    // The two stores are separate atomics, so another thread may briefly see the new reference
    // level with the old target.
    referenceLevel.store (kPresets[index].referenceLevel);
    targetLUFS.store (kPresets[index].targetLUFS);
}

const juce::String ZarnellProcessor::getProgramName (int index)
{
    // An invalid index gives an empty name.
    if (index < 0 || index >= kNumPresets)
        return {};
    return kPresets[index].name;
}
