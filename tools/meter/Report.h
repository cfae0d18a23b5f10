#pragma once

#include "FileMeter.h"
#include "Options.h"
#include "Programme.h"

#include <optional>
#include <string>
#include <vector>

namespace zarnell::meter
{
/** One file's report: the figures in dB units, each absent where there is no
    reading (digital silence, or nothing above the gates), and the verdict when
    a target was given. */
struct FileReport
{
    std::string file, layout;
    double durationSeconds = 0.0, sampleRate = 0.0;
    int channels = 0;

    std::optional<double> integrated, lra, momentaryMax, shortTermMax, shortTerm, truePeakMax, samplePeakMax, plr;

    std::optional<bool> pass;
    std::string verdict; // why it passed or failed, for the text report

    bool hasSeries = false;
    double seriesStep = 0.0;
    std::vector<std::optional<double>> momentarySeries, shortTermSeries;
};

FileReport makeReport (const Programme& programme, const Measurement& measurement, const Options& options);

/** The human-readable report, several lines ending in a newline. */
std::string formatText (const FileReport& report);

/** One JSON object on one line (no newline). */
std::string formatJson (const FileReport& report);

/** The CSV header line, the JSON's keys in the JSON's order ("pass" last, with
    a target), and one file's row; both end in CRLF, as RFC 4180 has it. Empty
    cells where the JSON has null. */
std::string formatCsvHeader (bool withVerdict);
std::string formatCsvRow (const FileReport& report, bool withVerdict);

/** A series as CSV: "t,momentary,short_term" and a row every `step` seconds
    (point i at (i + 1) x step, the end of its window); empty cells where
    there is no reading. */
std::string formatSeriesCsv (double step, const std::vector<float>& momentary, const std::vector<float>& shortTerm);
} // namespace zarnell::meter
