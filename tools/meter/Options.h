#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zarnell::meter
{
/** The command line, parsed. */
struct Options
{
    std::vector<std::string> files;
    int blockSize = 512;
    bool json = false;
    bool csv = false;                   // one CSV row per file, the JSON's keys
    bool series = false;
    double seriesStep = 0.1; // seconds, a multiple of 0.01
    std::string reportPath;             // --report: one HTML file for the whole run
    std::string seriesCsvDir;           // --series-csv: t,momentary,short_term per file
    int jobs = 0;                       // files measured at once; 0: one per core
    // Not an option: each channel's true peak on a thread of its own (one file
    // at a time), or in-line (several files at once already fill the cores).
    bool truePeakThreads = true;

    // Pass or fail: present when a target is given.
    std::optional<double> target;       // LUFS
    std::string presetName;             // the preset that set the target, if any
    double tolerance = 1.0;             // LU either side of the target
    double maxTruePeak = -1.0;          // dBTP

    bool serve = false;
    bool loop = false;
    bool demo = false;
    bool progress = true;               // on stderr, when it is a terminal
    bool help = false;
};

/** Parses argv. On bad usage returns nothing and sets `error` to a one-line reason. */
std::optional<Options> parseOptions (int argc, const char* const* argv, std::string& error);

/** The --help text. */
std::string usageText();
} // namespace zarnell::meter
