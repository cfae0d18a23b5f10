// zarnell-meter: the Zarnell processor, the same code the plug-in runs, over
// audio files. Measures them as fast as the machine allows and reports the
// loudness and peak figures of the whole file, or plays them in real time with
// the meter page served for phones and browsers.

#include "FileMeter.h"
#include "Options.h"
#include "Report.h"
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

    bool unreadable = false, failed = false;

    for (const auto& path : options->files)
    {
        auto programme = openAudioFile (path, error);
        Measurement measurement;

        if (programme == nullptr || ! measureProgramme (*programme, *options, measurement, error))
        {
            std::fprintf (stderr, "zarnell-meter: %s: %s\n", path.c_str(), error.c_str());
            std::fflush (stderr);
            unreadable = true;
            continue;
        }

        const auto report = makeReport (*programme, measurement, *options);
        const auto text = options->json ? formatJson (report) + "\n" : formatText (report) + (&path != &options->files.back() ? "\n" : "");
        std::fputs (text.c_str(), stdout);
        std::fflush (stdout);
        failed = failed || (report.pass && ! *report.pass);
    }

    return unreadable ? 2 : failed ? 1 : 0;
}
