/*
 * A fixed table of 32 factory programs, in the plug-in's program order, each row giving the name a
 * host lists and the reference level and loudness target that the saved state should hold once
 * that program is selected. Tests count programs or presets against kNumFactoryPrograms, index
 * rows by program number, and look rows up by name, so names must stay unique.
 */
#pragma once

// The plug-in's 32 factory programs as a user sees them: name, and the
// reference level and loudness target that selecting one applies.

#include <iterator>

namespace zarnell::hosttest
{
struct FactoryProgram
{
    const char* name;
    double referenceLevel;
    double targetLUFS;
};

// Several rows share values (for example -8 and -14), so tests tell programs apart only by name.
inline const FactoryProgram kFactoryPrograms[] = {
    { "Default", -10, -23 },
    { "Streaming -14 LUFS", -8, -14 },
    { "Streaming -16 LUFS", -8, -16 },
    { "Apple Music -16", -8, -16 },
    { "Spotify -14", -8, -14 },
    { "YouTube -14", -8, -14 },
    { "Tidal HiFi -14", -8, -14 },
    { "Broadcast EBU -23", -18, -23 },
    { "Broadcast ATSC -24", -20, -24 },
    { "Film Mix -27", -18, -27 },
    { "CD Mastering -9", -9, -9 },
    { "CD Max -8", -8, -8 },
    { "Vinyl Pre-Master", -12, -14 },
    { "Podcast -16", -8, -16 },
    { "Podcast -19", -14, -19 },
    { "Club -6", -6, -6 },
    { "Hip-Hop Loud -10", -8, -10 },
    { "Trap Smash -8", -6, -8 },
    { "Radio Ready -9", -8, -9 },
    { "Studio Monitor -14", -14, -14 },
    { "Reference -18", -18, -18 },
    { "Reference -20", -20, -20 },
    { "Audiophile -20", -20, -20 },
    { "VU Standard -8", -8, -14 },
    { "VU +4 dBu", -12, -14 },
    { "VU -10 dBV", -4, -12 },
    { "Live Mix -18", -18, -18 },
    { "Game Audio -12", -12, -12 },
    { "Dialogue -24", -20, -24 },
    { "Post Production -24", -18, -24 },
    { "Classical -23", -18, -23 },
    { "Corvane Standard", -10, -14 },
};
// Derived from the table, so adding or removing a row changes every count the tests expect.
inline constexpr int kNumFactoryPrograms = (int) std::size (kFactoryPrograms);
} // namespace zarnell::hosttest
