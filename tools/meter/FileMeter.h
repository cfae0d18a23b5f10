#pragma once

#include "Options.h"
#include "Programme.h"
#include "metering/MeteringChain.h"

#include <functional>
#include <string>
#include <vector>

namespace zarnell::meter
{
/** A file's figures as the metering chain gave them, and its series if asked for. */
struct Measurement
{
    cvn::master::MeteringChain::Figures readings {};
    std::vector<float> momentary, shortTerm;

    /** Set before measuring, if wanted: called on the measuring thread with
        each chunk of audio once it is measured (channels in the engine's
        order), for progress and for anything else that wants to see the audio
        go by without reading the file twice. */
    std::function<void (const juce::AudioBuffer<float>& audio, int numSamples)> onChunk;
};

/** Runs the programme through a metering chain of its own (the plug-in's),
    configured for the whole programme, in blocks of options.blockSize, as fast
    as the machine allows: a second thread decodes ahead, and each channel's
    true peak has a thread of its own. Several programmes may be measured at
    once on different threads. False with a one-line reason on a read error. */
bool measureProgramme (Programme& programme, const Options& options, Measurement& out, std::string& error);
} // namespace zarnell::meter
