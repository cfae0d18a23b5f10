// zarnell-meter: the Zarnell processor, the same code the plug-in runs, over
// audio files. Measures them as fast as the machine allows, several at once,
// and reports the loudness and peak figures of each whole file (as text, JSON,
// CSV or an HTML report with plots), or plays them in real time with
// the meter page served for phones and browsers.

#include "Batch.h"
#include "Options.h"
#include "Serve.h"

#include <juce_events/juce_events.h>

#include <cstdio>

using namespace zarnell::meter;

int main (int argc, char** argv)
{
    std::string error;
    const auto options = parseOptions (argc, argv, error);

    if (! options)
    {
        std::fprintf (stderr, "zarnell-meter: %s\n", error.c_str());
        return 2;
    }

    if (options->help)
    {
        std::fputs (usageText().c_str(), stdout);
        return 0;
    }

    // The processor runs a timer, and the server posts to the message thread.
    juce::ScopedJuceInitialiser_GUI juce;

    if (options->serve)
        return serve (*options);

    return measureFiles (*options);
}
