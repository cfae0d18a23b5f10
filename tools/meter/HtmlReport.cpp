/*
 * Builds one self-contained HTML page for a batch of measured files: a header counting measured,
 * failing and unreadable entries, a summary table, then a section for each readable entry. Each
 * section holds the entry's figures, its verdict, an inline SVG plot of loudness over time and a
 * legend. The table kFigures drives the figure columns of both tables through pointers to
 * FileReport members, so the two stay in step. Entries are numbered by position from 1, and that
 * number ties each summary link to its section's id and keeps each plot's clip path id unique
 * within the page. Every piece of text from a file, an error or a preset goes through escape().
 */
#include "HtmlReport.h"

#include "remote/MeterJson.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zarnell::meter
{
namespace
{
// The plot's frame in SVG user units: the curves' area, with room for the
// level labels on the left, the time labels below and the true-peak marks
// above, so that no label is drawn over a curve.
constexpr double kWidth = 960, kHeight = 340;
// The curves' area runs from kLeft to kRight across and from kTop down to kBottom; the margins
// outside it hold the labels and the true-peak marks, and plotSvg's x() and y() map seconds and
// levels onto it.
constexpr double kLeft = 60, kRight = kLeft + kPlotColumns, kTop = 28, kBottom = 300;
// Nine grid lines result: from the top level down to 48 LU below it, one every 6 LU, both ends
// included.
constexpr double kLevelStep = 6.0, kLevelSpan = 48.0; // LU per grid line, LU shown

std::string fixed (double value, int decimals)
{
    std::string s;
    cvn::remote::appendFixed (s, value, decimals);
    return s;
}

// Replaces the five characters that are special in HTML text and in attribute values quoted either
// way, so file names and error text can go in both places.
std::string escape (const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

/** m:ss, or h:mm:ss for a programme of an hour or more; tenths when asked. */
std::string clock (double seconds, bool hours, bool tenths = false)
{
    // Rounds before splitting into fields so that a carry reaches the minutes: 59.96 s with tenths
    // becomes 60.0 and reads 1:00.0; 83.27 s reads 1:23.3, and 3725 s with hours reads 1:02:05.
    const double rounded = tenths ? std::round (seconds * 10.0) / 10.0 : std::round (seconds);
    const auto whole = (int64_t) std::floor (rounded);
    char text[48];
    if (hours)
        std::snprintf (text, sizeof (text), "%d:%02d:%02d", (int) (whole / 3600), (int) (whole / 60 % 60), (int) (whole % 60));
    else
        std::snprintf (text, sizeof (text), "%d:%02d", (int) (whole / 60), (int) (whole % 60));
    std::string s = text;
    if (tenths)
        s += "." + std::to_string ((int) std::lround ((rounded - (double) whole) * 10.0) % 10);
    return s;
}

/** A figure's table cell: one decimal to read, the JSON's two in data-value. */
std::string figureCell (const std::optional<double>& value, bool withSign = false)
{
    // An absent figure becomes an en dash in a cell of class none.
    if (! value)
        return "<td class=\"none\">&#8211;</td>";
    std::string shown = fixed (*value, 1);
    // The plus goes on only when the formatted text has no minus, so the sign shown always agrees
    // with the digits shown.
    if (withSign && shown[0] != '-')
        shown = "+" + shown;
    return "<td data-value=\"" + fixed (*value, 2) + "\">" + shown + "</td>";
}

struct FigureColumn
{
    // Also the class of the column's header cell.
    const char* key;     // as in the JSON
    const char* title;
    const char* unit;
    // The FileReport member read through r.*(f.value) for each row.
    std::optional<double> FileReport::*value;
    bool withSign;
};

// The order here is the column order in both the summary and each file's table; a new row adds a
// column to both, and the unreadable row's colspan of size plus two still covers the duration,
// figures and result.
const FigureColumn kFigures[] = {
    { "integrated", "Integrated", "LUFS", &FileReport::integrated, false },
    { "lra", "LRA", "LU", &FileReport::lra, false },
    { "momentary_max", "Max momentary", "LUFS", &FileReport::momentaryMax, false },
    { "short_term_max", "Max short-term", "LUFS", &FileReport::shortTermMax, false },
    { "true_peak_max", "True peak max", "dBTP", &FileReport::truePeakMax, true },
    { "sample_peak_max", "Sample peak", "dBFS", &FileReport::samplePeakMax, true },
    { "plr", "PLR", "LU", &FileReport::plr, false },
};

// Without a pass value there is no verdict to give and the cell holds a dash; otherwise it reads
// PASS or FAIL with a matching class.
std::string verdictCell (const FileReport& r)
{
    if (! r.pass)
        return "<td class=\"verdict\">&#8211;</td>";
    return std::string ("<td class=\"verdict ") + (*r.pass ? "pass\">PASS" : "fail\">FAIL") + "</td>";
}

std::string summary (const std::vector<ReportEntry>& entries)
{
    std::string out = "<section class=\"summary\">\n<h2>Summary</h2>\n<table id=\"summary\">\n<thead><tr><th>File</th><th>Duration</th>";
    for (const auto& f : kFigures)
        out += std::string ("<th class=\"") + f.key + "\">" + f.title + " <span class=\"unit\">" + f.unit + "</span></th>";
    out += "<th>Result</th></tr></thead>\n<tbody>\n";

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& e = entries[i];
        // An unreadable entry gets one row with its reason and no link, since formatHtmlReport
        // writes no section for it.
        if (! e.error.empty())
        {
            out += "<tr class=\"unreadable\"><td class=\"file\">" + escape (e.file) + "</td><td colspan=\""
                   + std::to_string (std::size (kFigures) + 2) + "\" class=\"reason\">cannot be read: " + escape (e.error)
                   + "</td></tr>\n";
            continue;
        }

        const auto& r = e.figures;
        // The anchor uses i + 1, the same number formatHtmlReport gives fileSection, so the link
        // reaches that file's section.
        out += "<tr><td class=\"file\"><a href=\"#file-" + std::to_string (i + 1) + "\">" + escape (e.file) + "</a></td><td>"
               + clock (r.durationSeconds, r.durationSeconds >= 3600.0, true) + "</td>";
        for (const auto& f : kFigures)
            out += figureCell (r.*(f.value), f.withSign);
        out += verdictCell (r) + "</tr>\n";
    }

    return out + "</tbody>\n</table>\n</section>\n";
}

/** Grid and label spacing for the time axis: about eight labels. */
double timeStep (double duration)
{
    // Returns the first step that splits the duration into nine intervals or fewer: 200 s gives 30
    // s, with lines from 0 to 180 s; anything over 108 hours falls through to a day.
    static const double steps[] = { 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200 };
    for (const double s : steps)
        if (duration / s <= 9.0)
            return s;
    return 86400.0;
}

/** The SVG plot of one file's loudness over time. */
std::string plotSvg (const ReportEntry& e, const Options& options, size_t number)
{
    const auto& p = e.plot;
    const auto& r = e.figures;
    // A floor of 0.1 s keeps x() from dividing by zero for an empty programme.
    const double duration = std::max (p.durationSeconds, 0.1);
    const bool hours = duration >= 3600.0;

    // The level range: the loudest reading (or the target's band) near the top.
    double loudest = -60.0;
    for (const auto& v : { r.momentaryMax, r.shortTermMax })
        if (v)
            loudest = std::max (loudest, *v);
    if (options.target)
        loudest = std::max (loudest, *options.target + options.tolerance);
    // The top is the first multiple of 6 LU at least 1 LU above the loudest level, capped at +12:
    // a loudest of -8.3 gives -6 and a bottom of -54; with no reading and no target, -60 gives -54
    // and a bottom of -102.
    const double top = std::min (12.0, kLevelStep * std::ceil ((loudest + 1.0) / kLevelStep));
    const double bottom = top - kLevelSpan;

    auto x = [&] (double seconds) { return kLeft + (kRight - kLeft) * seconds / duration; };
    // Levels are clamped into the shown range, so quieter readings lie along the bottom edge
    // instead of leaving the frame; y grows downward, so louder levels get smaller values.
    auto y = [&] (double lufs) { return kTop + (kBottom - kTop) * (top - std::clamp (lufs, bottom, top)) / (top - bottom); };
    auto num = [] (double v) { return fixed (v, 2); };

    // Unique per file, so each plot's clip path can be told apart from the others on the same
    // page.
    const auto id = std::to_string (number);
    std::string out = "<svg class=\"plot\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + num (kWidth) + " " + num (kHeight)
                      + "\" width=\"" + num (kWidth) + "\" height=\"" + num (kHeight) + "\" role=\"img\" aria-label=\"Loudness over time of "
                      + escape (e.file) + "\">\n";
    out += "<defs><clipPath id=\"area-" + id + "\"><rect x=\"" + num (kLeft) + "\" y=\"" + num (kTop) + "\" width=\""
           + num (kRight - kLeft) + "\" height=\"" + num (kBottom - kTop) + "\"/></clipPath></defs>\n";
    out += "<rect class=\"area\" x=\"" + num (kLeft) + "\" y=\"" + num (kTop) + "\" width=\"" + num (kRight - kLeft) + "\" height=\""
           + num (kBottom - kTop) + "\"/>\n";

    // Level grid and labels (LUFS), left of the area.
    out += "<g class=\"levels\">\n";
    // The small allowance keeps the bottom line from being dropped by rounding in the repeated
    // subtraction.
    for (double level = top; level >= bottom - 1e-9; level -= kLevelStep)
    {
        out += "<line class=\"grid\" x1=\"" + num (kLeft) + "\" x2=\"" + num (kRight) + "\" y1=\"" + num (y (level)) + "\" y2=\""
               + num (y (level)) + "\"/>";
        out += "<text class=\"tick level\" x=\"" + num (kLeft - 6) + "\" y=\"" + num (y (level)) + "\">" + fixed (level, 0) + "</text>\n";
    }
    out += "<text class=\"axis-title\" x=\"" + num (kLeft - 6) + "\" y=\"" + num (kTop - 12) + "\">LUFS</text>\n</g>\n";

    // Time grid and labels, below the area.
    const double step = timeStep (duration);
    out += "<g class=\"times\">\n";
    // Lines fall at whole steps from 0 up to the end, the end included when it is a whole step; a
    // 0.1 s programme gets only the 0:00 line.
    for (double t = 0.0; t <= duration + 1e-9; t += step)
    {
        out += "<line class=\"grid\" x1=\"" + num (x (t)) + "\" x2=\"" + num (x (t)) + "\" y1=\"" + num (kTop) + "\" y2=\"" + num (kBottom)
               + "\"/>";
        out += "<text class=\"tick time\" x=\"" + num (x (t)) + "\" y=\"" + num (kBottom + 18) + "\">" + clock (t, hours) + "</text>\n";
    }
    out += "</g>\n";

    // The LRA band, the target band and the curves below are clipped to this file's area
    // rectangle.
    out += "<g clip-path=\"url(#area-" + id + ")\">\n";

    // The LRA band, and the target with its tolerance.
    if (p.rangeLow && p.rangeHigh)
        out += "<rect class=\"lra\" x=\"" + num (kLeft) + "\" width=\"" + num (kRight - kLeft) + "\" y=\"" + num (y (*p.rangeHigh))
               + "\" height=\"" + num (y (*p.rangeLow) - y (*p.rangeHigh)) + "\" data-low=\"" + fixed (*p.rangeLow, 2)
               + "\" data-high=\"" + fixed (*p.rangeHigh, 2) + "\"><title>LRA " + fixed (*p.rangeLow, 1) + " to "
               + fixed (*p.rangeHigh, 1) + " LUFS</title></rect>\n";
    // The tolerance band spans from target plus to target minus the tolerance: a target of -23
    // with 1 LU gives a band from -22 down to -24. Since y grows downward, y(t - tol) minus y(t +
    // tol) is the positive height.
    if (options.target)
    {
        const double t = *options.target, tol = options.tolerance;
        out += "<rect class=\"tolerance\" x=\"" + num (kLeft) + "\" width=\"" + num (kRight - kLeft) + "\" y=\"" + num (y (t + tol))
               + "\" height=\"" + num (y (t - tol) - y (t + tol)) + "\"/>\n";
        out += "<line class=\"target\" x1=\"" + num (kLeft) + "\" x2=\"" + num (kRight) + "\" y1=\"" + num (y (t)) + "\" y2=\""
               + num (y (t)) + "\"><title>target " + fixed (t, 1) + " LUFS</title></line>\n";
    }

    // The curves: one polyline per stretch of readings; silence leaves a gap.
    auto curve = [&] (const std::vector<LoudnessPlot::Point>& points, const char* name)
    {
        // Holds the x,y pairs of the polyline being built. A point without a value closes it, so
        // silence breaks the curve into separate polylines instead of a line drawn across the gap.
        std::string pts;
        auto flush = [&]
        {
            if (! pts.empty())
                out += std::string ("<polyline class=\"") + name + "\" points=\"" + pts + "\"/>\n";
            pts.clear();
        };
        for (const auto& point : points)
        {
            if (! point.value)
            {
                flush();
                continue;
            }
            // Pairs are separated by spaces, as SVG polyline points expect.
            if (! pts.empty())
                pts += ' ';
            pts += num (x (point.seconds)) + "," + num (y (*point.value));
        }
        flush();
    };
    curve (p.momentary, "momentary");
    curve (p.shortTerm, "short-term");
    curve (p.integrated, "integrated");
    out += "</g>\n";

    // True peaks, above the area where they happen.
    if (! p.truePeaks.marks.empty())
    {
        // Each mark is a triangle 10 units wide pointing down, from kTop - 9 to its tip at kTop -
        // 1, just above the area and outside the clipped group, so it stays visible.
        out += "<g class=\"true-peaks\">\n";
        for (const auto& m : p.truePeaks.marks)
        {
            const double mx = x (m.seconds);
            out += "<path class=\"true-peak\" data-seconds=\"" + fixed (m.seconds, 3) + "\" data-dbtp=\"" + fixed (m.dbtp, 2) + "\" d=\"M"
                   + num (mx - 5) + "," + num (kTop - 9) + " L" + num (mx + 5) + "," + num (kTop - 9) + " L" + num (mx) + ","
                   + num (kTop - 1) + " Z\"><title>true peak " + (m.dbtp >= 0 ? "+" : "") + fixed (m.dbtp, 1) + " dBTP at "
                   + clock (m.seconds, hours, true) + "</title></path>\n";
        }
        out += "</g>\n";
    }

    return out + "</svg>\n";
}

std::string fileSection (const ReportEntry& e, const Options& options, size_t number)
{
    const auto& r = e.figures;
    // The id file-N matches the summary's link for this entry.
    std::string out = "<section class=\"file\" id=\"file-" + std::to_string (number) + "\">\n<h2>" + escape (e.file) + "</h2>\n";
    // The sample rate is rounded to whole hertz, and channel is pluralised except for one.
    out += "<p class=\"format\">" + clock (r.durationSeconds, r.durationSeconds >= 3600.0, true) + ", "
           + std::to_string ((int) std::lround (r.sampleRate)) + " Hz, " + std::to_string (r.channels) + " channel"
           + (r.channels == 1 ? "" : "s") + " (" + escape (r.layout) + ")</p>\n";

    out += "<table class=\"figures\">\n<thead><tr>";
    for (const auto& f : kFigures)
        out += std::string ("<th class=\"") + f.key + "\">" + f.title + " <span class=\"unit\">" + f.unit + "</span></th>";
    out += "</tr></thead>\n<tbody><tr>";
    for (const auto& f : kFigures)
        out += figureCell (r.*(f.value), f.withSign);
    out += "</tr></tbody>\n</table>\n";

    // Only when the report holds a pass value; the sentence is the report's own verdict text,
    // escaped.
    if (r.pass)
        out += std::string ("<p class=\"verdict ") + (*r.pass ? "pass" : "fail") + "\">" + escape (r.verdict) + "</p>\n";

    out += plotSvg (e, options, number);

    // The legend, and where the true peak went high, in words.
    const auto& tp = e.plot.truePeaks;
    // Each legend item is a coloured key span carrying the curve's class, followed by its label.
    auto item = [] (const char* key, const std::string& label)
    {
        return std::string ("<span class=\"item\"><span class=\"key ") + key + "\"></span>" + label + "</span> ";
    };
    out += "<p class=\"legend\">" + item ("momentary", "momentary") + item ("short-term", "short-term")
           + item ("integrated", "integrated (running)");
    // The LRA key appears only with a low range bound, the target key only with a target, and the
    // true-peak key only when marks exist, worded by whether a threshold is set.
    if (e.plot.rangeLow)
        out += item ("lra", "LRA band (10th to 95th percentile of short-term)");
    if (options.target)
        out += item ("target", "target &#177;" + fixed (options.tolerance, 1) + " LU");
    if (! tp.marks.empty())
        out += item ("true-peak", tp.threshold ? "true peak over " + fixed (*tp.threshold, 1) + " dBTP" : std::string ("loudest true peaks"));
    out += "</p>\n";

    // Example: 40 overs, capped, with 20 marks and a threshold of -1 reads "40+ places (100 ms
    // each) over -1.0 dBTP, the loudest 20 marked"; with none it reads "never over -1.0 dBTP".
    if (tp.threshold)
    {
        std::string where;
        if (tp.overCount == 0)
            where = "never over " + fixed (*tp.threshold, 1) + " dBTP";
        else
            where = std::to_string (tp.overCount) + (tp.capped ? "+" : "") + " place" + (tp.overCount == 1 ? "" : "s")
                    + " (100 ms each) over " + fixed (*tp.threshold, 1) + " dBTP"
                    + (tp.capped ? ", the loudest " + std::to_string (tp.marks.size()) + " marked" : "");
        out += "<p class=\"overs\">True peak: " + where + "</p>\n";
    }

    return out + "</section>\n";
}

// Embedded in the page so that it needs no other file. Its selectors follow the classes written
// above, and the legend's key colours match the plot's stroke and fill colours.
const char* const kStyle = R"(
body { font: 14px/1.4 system-ui, sans-serif; color: #1c2430; background: #fff; margin: 24px; max-width: 1000px; }
h1 { font-size: 22px; margin: 0 0 4px; }
h2 { font-size: 17px; margin: 28px 0 4px; overflow-wrap: anywhere; }
table { border-collapse: collapse; margin: 8px 0; }
th, td { padding: 3px 8px; text-align: right; border-bottom: 1px solid #dde2ea; white-space: nowrap; }
th { font-weight: 600; font-size: 12px; color: #4a5566; vertical-align: bottom; white-space: normal; }
td.file, th:first-child { text-align: left; white-space: normal; overflow-wrap: anywhere; min-width: 9em; }
td.reason { text-align: left; color: #a0301d; }
.unit { font-weight: normal; color: #7a8494; }
td[data-value], td.none { font-variant-numeric: tabular-nums; }
.verdict.pass { color: #176b2c; font-weight: 600; }
.verdict.fail { color: #b3261e; font-weight: 600; }
p.format, p.legend, p.overs { color: #4a5566; margin: 4px 0; }
svg.plot { display: block; width: 100%; max-width: 960px; height: auto; margin-top: 8px; }
svg .area { fill: #f7f9fc; stroke: #c5ccd8; }
svg .grid { stroke: #e3e7ee; stroke-width: 1; }
svg text { font: 12px system-ui, sans-serif; fill: #4a5566; }
svg .tick.level { text-anchor: end; dominant-baseline: middle; }
svg .axis-title { text-anchor: end; }
svg .tick.time { text-anchor: middle; }
svg .lra, .key.lra { fill: #8d99ad; fill-opacity: 0.22; background: rgba(141,153,173,0.35); }
svg .tolerance { fill: #2e9e4f; fill-opacity: 0.13; }
svg .target { stroke: #2e9e4f; stroke-width: 1.5; }
svg polyline { fill: none; stroke-linejoin: round; }
svg .momentary { stroke: #7fb2e5; stroke-width: 1; }
svg .short-term { stroke: #1f5fa8; stroke-width: 1.8; }
svg .integrated { stroke: #e07b00; stroke-width: 1.8; stroke-dasharray: 6 3; }
svg .true-peak { fill: #d62d20; }
.legend .item { white-space: nowrap; margin-right: 6px; }
.key { display: inline-block; width: 18px; height: 10px; margin: 0 4px 0 10px; vertical-align: middle; }
.key.momentary { background: #7fb2e5; } .key.short-term { background: #1f5fa8; } .key.integrated { background: #e07b00; }
.key.target { background: rgba(46,158,79,0.45); } .key.true-peak { background: #d62d20; }
)";
} // namespace

std::string formatHtmlReport (const std::vector<ReportEntry>& entries, const Options& options)
{
    // measured counts every readable entry, failed only those whose pass is present and false, and
    // unreadable those with an error, so measured plus unreadable equals the entry count.
    size_t measured = 0, failed = 0, unreadable = 0;
    for (const auto& e : entries)
    {
        if (! e.error.empty())
            ++unreadable;
        else if (++measured; e.figures.pass && ! *e.figures.pass)
            ++failed;
    }

    std::string out = "<!DOCTYPE html>\n<html lang=\"en\" xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n<meta charset=\"utf-8\"/>\n"
                      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n<title>Zarnell loudness report</title>\n<style>";
    out += kStyle;
    out += "</style>\n</head>\n<body>\n<header>\n<h1>Zarnell loudness report</h1>\n<p class=\"about\">";
    out += std::to_string (entries.size()) + " file" + (entries.size() == 1 ? "" : "s") + ": " + std::to_string (measured) + " measured";
    // The target clause, with the true-peak limit and any preset name, appears only when a target
    // is set, so failed is reported only then.
    if (options.target)
        out += ", " + std::to_string (failed) + " failing the target of " + fixed (*options.target, 1) + " LUFS &#177;"
               + fixed (options.tolerance, 1) + " LU, true peak &#8804; " + fixed (options.maxTruePeak, 1) + " dBTP"
               + (options.presetName.empty() ? "" : " (" + escape (options.presetName) + ")");
    if (unreadable > 0)
        out += ", " + std::to_string (unreadable) + " that cannot be read";
    // ZARNELL_METER_VERSION is joined by string literal concatenation, so it has to expand to a
    // string literal.
    out += ". Measured with zarnell-meter " ZARNELL_METER_VERSION " (ITU-R BS.1770-4, EBU R128; LRA after EBU Tech 3342).</p>\n</header>\n";

    out += summary (entries);
    // Sections are numbered by position, not by how many were written, so after an unreadable
    // entry the numbers skip one and still match the summary links.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].error.empty())
            out += fileSection (entries[i], options, i + 1);

    return out + "</body>\n</html>\n";
}
} // namespace zarnell::meter
