#pragma once

#include "TruePeakMarks.h"

#include <optional>
#include <vector>

namespace zarnell::meter
{
/** What the report draws for one file, in LUFS against seconds: the curves
    cut down to one point per column of the plot, each keeping the loudest
    reading of its column (as the history graph does, so that a short burst
    never disappears), the running integrated loudness and the LRA band. */
struct LoudnessPlot
{
    double durationSeconds = 0.0;

    struct Point
    {
        double seconds;                // the reading's time, or the middle of its column
        std::optional<double> value;   // none: no reading (silence)
    };
    std::vector<Point> momentary, shortTerm, integrated;

    /** The LRA band: the 10th and 95th percentiles of the gated short-term levels. */
    std::optional<double> rangeLow, rangeHigh;

    TruePeakMarks truePeaks;
};

/** Makes the plot from momentary and short-term readings every 100 ms (point
    i at (i + 1) x 0.1 s; -100 and below: no reading), for `columns` columns
    over `durationSeconds`. */
LoudnessPlot makeLoudnessPlot (const std::vector<float>& momentary, const std::vector<float>& shortTerm, double durationSeconds,
                               int columns);
} // namespace zarnell::meter
