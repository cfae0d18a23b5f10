#pragma once

#include "LoudnessPlot.h"
#include "Options.h"
#include "Report.h"

#include <string>
#include <vector>

namespace zarnell::meter
{
/** One file of the HTML report: its figures and plot, or why it has none. */
struct ReportEntry
{
    std::string file;
    std::string error; // empty when the file was measured
    FileReport figures;
    LoudnessPlot plot;
};

/** The plot's width in columns (SVG user units): the resolution its curves
    are cut down to. */
constexpr int kPlotColumns = 860;

/** The whole report: one self-contained page (inline CSS and SVG, no script,
    nothing fetched) that is also well-formed XML, opening with a summary
    table of every file and then a section per file with its figures and its
    loudness over time. */
std::string formatHtmlReport (const std::vector<ReportEntry>& entries, const Options& options);
} // namespace zarnell::meter
