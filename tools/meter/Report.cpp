/*
 * Turns one programme's measurement into a FileReport and renders it as a text block, a one-line
 * JSON object, a CSV header and row, or a series CSV. makeReport must run first: it turns the
 * engine's float readings into optionals, absent below the floors, and derives PLR and the
 * pass/fail verdict. The formatters then read only the FileReport. levelsOf gives the JSON and the
 * CSV one shared key order, so their columns line up.
 */
#include "Report.h"

#include "remote/MeterJson.h"

#include <cmath>
#include <cstdio>

namespace zarnell::meter
{
namespace
{
// -100 is the system's floor and "no reading" value of every LUFS, dBTP and
// dBFS reading (silence itself reads -200.691 LUFS and -180 dB in the engines);
// integrated loudness exists only once something passed the -70 LUFS gate.
std::optional<double> reading (float db)
{
    return db > -100.0f ? std::optional<double> (db) : std::nullopt;
}

std::optional<double> gatedReading (float lufs)
{
    return lufs > -70.0f ? std::optional<double> (lufs) : std::nullopt;
}

// Rounds half away from zero at the given decimals, e.g. roundTo(-23.046, 2) scales to -2304.6,
// rounds to -2305 and returns -23.05.
double roundTo (double value, int decimals)
{
    const double scale = std::pow (10.0, decimals);
    return std::round (value * scale) / scale;
}

std::string fixed (double value, int decimals)
{
    std::string s;
    cvn::remote::appendFixed (s, value, decimals);
    return s;
}

// Adds a plus sign to non-negative numbers only, e.g. 0.3 gives "+0.3", while -1.2 keeps its own
// minus.
std::string signedFixed (double value, int decimals)
{
    const auto s = fixed (value, decimals);
    return s[0] == '-' ? s : "+" + s;
}

// Escapes only the quote, the backslash and control bytes below 0x20, so bytes from 0x80 up, such
// as UTF-8 in file names, pass through unchanged.
void appendJsonString (std::string& out, const std::string& text)
{
    out += '"';
    for (const char c : text)
    {
        const auto u = (unsigned char) c;
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (u < 0x20)
        {
            char escaped[8];
            std::snprintf (escaped, sizeof (escaped), "\\u%04x", u);
            out += escaped;
        }
        else
        {
            out += c;
        }
    }
    out += '"';
}

// An absent reading becomes JSON null rather than a number.
void appendJsonNumber (std::string& out, const std::optional<double>& value, int decimals = 2)
{
    if (value)
        cvn::remote::appendFixed (out, *value, decimals);
    else
        out += "null";
}

/** The figures with their JSON keys, in the JSON's order. */
std::vector<std::pair<const char*, const std::optional<double>*>> levelsOf (const FileReport& r)
{
    // This one list fixes the key order for both formatJson and the CSV header and rows, so adding
    // a figure here adds it to all three.
    return { { "integrated", &r.integrated },       { "lra", &r.lra },
             { "momentary_max", &r.momentaryMax },  { "short_term_max", &r.shortTermMax },
             { "short_term", &r.shortTerm },        { "true_peak_max", &r.truePeakMax },
             { "sample_peak_max", &r.samplePeakMax }, { "plr", &r.plr } };
}

std::string csvField (const std::string& text)
{
    // Quotes a field only when it holds a comma, a quote, CR or LF, doubling inner quotes, e.g.
    // a"b,c becomes "a""b,c".
    if (text.find_first_of (",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (const char c : text)
        out += c == '"' ? std::string ("\"\"") : std::string (1, c);
    return out + "\"";
}

std::string duration (double seconds)
{
    // Whole minutes, then seconds padded to five characters, e.g. 125.456 s gives 2 and 5.456,
    // printed as "2:05.46".
    const auto minutes = (int) (seconds / 60.0);
    const double rest = seconds - 60.0 * minutes;
    char text[32];
    std::snprintf (text, sizeof (text), "%d:%05.2f", minutes, rest);
    return text;
}
} // namespace

FileReport makeReport (const Programme& programme, const Measurement& m, const Options& options)
{
    FileReport r;
    r.file = programme.name;
    r.layout = programme.layout;
    r.sampleRate = programme.sampleRate;
    // The channel count stored in the file, not the delivered count, so a quad file reports 4 even
    // though it is metered with an added silent centre.
    r.channels = programme.fileChannels;
    // The duration comes from the samples the meter consumed, not from programme.length, which can
    // be an estimate.
    r.durationSeconds = (double) m.readings.samplesPerChannel / programme.sampleRate;

    const auto& x = m.readings;
    r.integrated = gatedReading (x.integrated);
    // LRA is reported only when integrated loudness passed the gate.
    r.lra = r.integrated ? std::optional<double> (x.lra) : std::nullopt;
    r.momentaryMax = reading (x.momentaryMax);
    r.shortTermMax = reading (x.shortTermMax);
    r.shortTerm = reading (x.shortTerm);
    r.truePeakMax = reading (x.truePeakMax);
    r.samplePeakMax = reading (x.samplePeakMax);
    // PLR is true peak minus integrated, e.g. -1.0 dBTP and -23.0 LUFS give 22.0 LU.
    if (r.truePeakMax && r.integrated)
        r.plr = *r.truePeakMax - *r.integrated;

    if (options.target)
    {
        // Judge the figures as they are reported (two decimals), so that the
        // verdict never contradicts the numbers printed beside it.
        const double target = *options.target;
        const std::string goal = "target " + fixed (target, 1) + " LUFS +/-" + fixed (options.tolerance, 1)
                                 + " LU, true peak <= " + fixed (options.maxTruePeak, 1) + " dBTP"
                                 + (options.presetName.empty() ? "" : " (\"" + options.presetName + "\")");
        std::string why;

        if (! r.integrated)
            why = "no integrated loudness (silent)";
        else if (std::abs (roundTo (*r.integrated, 2) - target) > options.tolerance + 1e-9)
            why = "integrated " + fixed (*r.integrated, 1) + " LUFS is " + fixed (std::abs (*r.integrated - target), 1) + " LU "
                  + (*r.integrated > target ? "above" : "below") + " the target";

        // The true peak is judged on its own as well, so both reasons can appear, joined by "; ".
        if (r.truePeakMax && roundTo (*r.truePeakMax, 2) > options.maxTruePeak + 1e-9)
            why += (why.empty() ? "" : "; ") + std::string ("true peak ") + signedFixed (*r.truePeakMax, 1) + " dBTP is over "
                   + fixed (options.maxTruePeak, 1);

        r.pass = why.empty();
        r.verdict = (why.empty() ? "PASS: " + goal : "FAIL: " + why + " (" + goal + ")");
    }

    if (options.series)
    {
        r.hasSeries = true;
        r.seriesStep = options.seriesStep;
        // One entry per meter value, keeping gaps as absent values so that the indices stay
        // aligned with time.
        for (const float v : m.momentary)
            r.momentarySeries.push_back (reading (v));
        for (const float v : m.shortTerm)
            r.shortTermSeries.push_back (reading (v));
    }

    return r;
}

std::string formatText (const FileReport& r)
{
    // The label is padded to 22 columns and the number right-aligned in 8, so labels must stay
    // under 22 characters.
    auto line = [] (const char* label, const std::optional<double>& value, const char* unit, bool withSign = false)
    {
        std::string text = "  ";
        text += label;
        text.append (22 - std::string (label).size(), ' ');
        std::string number = value ? (withSign ? signedFixed (*value, 1) : fixed (*value, 1)) : "--";
        text.append (number.size() < 8 ? 8 - number.size() : 0, ' ');
        return text + number + " " + unit + "\n";
    };

    std::string text = r.file + ": " + duration (r.durationSeconds) + ", " + std::to_string ((int) std::lround (r.sampleRate))
                       + " Hz, " + r.layout + "\n";
    text += line ("Integrated loudness", r.integrated, "LUFS");
    text += line ("Loudness range", r.lra, "LU");
    text += line ("Momentary max", r.momentaryMax, "LUFS");
    text += line ("Short-term max", r.shortTermMax, "LUFS");
    text += line ("Short-term (final)", r.shortTerm, "LUFS");
    text += line ("True peak max", r.truePeakMax, "dBTP", true);
    text += line ("Sample peak max", r.samplePeakMax, "dBFS", true);
    text += line ("PLR", r.plr, "LU");

    // The verdict line appears only when a target set pass.
    if (r.pass)
        text += "  " + r.verdict + "\n";

    if (r.hasSeries)
    {
        // Row i is stamped (i + 1) x step, the end of its window, e.g. a step of 0.10 puts the
        // first row at 0.10.
        text += "  Series, every " + fixed (r.seriesStep, 2) + " s (time = end of window):\n         t        M        S\n";
        for (size_t i = 0; i < r.momentarySeries.size(); ++i)
        {
            auto cell = [] (const std::optional<double>& v) { return v ? fixed (*v, 1) : std::string ("--"); };
            char row[96];
            std::snprintf (row, sizeof (row), "  %8s %8s %8s\n", fixed ((double) (i + 1) * r.seriesStep, 2).c_str(),
                           cell (r.momentarySeries[i]).c_str(), cell (r.shortTermSeries[i]).c_str());
            text += row;
        }
    }

    return text;
}

std::string formatJson (const FileReport& r)
{
    std::string out = "{\"file\":";
    appendJsonString (out, r.file);
    out += ",\"duration_s\":";
    cvn::remote::appendFixed (out, r.durationSeconds, 3);
    // Rounded to a whole number, so 44100.0 prints as 44100.
    out += ",\"sample_rate\":" + std::to_string ((int64_t) std::llround (r.sampleRate));
    out += ",\"channels\":" + std::to_string (r.channels);

    for (const auto& [key, value] : levelsOf (r))
    {
        out += ",\"";
        out += key;
        out += "\":";
        appendJsonNumber (out, *value);
    }

    // The "pass" key appears only when a target was given.
    if (r.pass)
        out += std::string (",\"pass\":") + (*r.pass ? "true" : "false");

    if (r.hasSeries)
    {
        // t0 equals dt because the first point ends one step into the programme.
        out += ",\"series\":{\"dt\":";
        cvn::remote::appendFixed (out, r.seriesStep, 2);
        out += ",\"t0\":";
        cvn::remote::appendFixed (out, r.seriesStep, 2);
        for (const auto& [key, series] : { std::pair { "M", &r.momentarySeries }, std::pair { "S", &r.shortTermSeries } })
        {
            out += ",\"";
            out += key;
            out += "\":[";
            for (size_t i = 0; i < series->size(); ++i)
            {
                if (i > 0)
                    out += ',';
                appendJsonNumber (out, (*series)[i]);
            }
            out += ']';
        }
        out += '}';
    }

    return out + "}";
}

std::string formatCsvHeader (bool withVerdict)
{
    std::string out = "file,duration_s,sample_rate,channels";
    // Only the keys are used here, so a default report serves.
    for (const auto& [key, value] : levelsOf (FileReport {}))
        out += std::string (",") + key;
    return out + (withVerdict ? ",pass" : "") + "\r\n";
}

std::string formatCsvRow (const FileReport& r, bool withVerdict)
{
    std::string out = csvField (r.file) + ",";
    cvn::remote::appendFixed (out, r.durationSeconds, 3);
    out += "," + std::to_string ((int64_t) std::llround (r.sampleRate)) + "," + std::to_string (r.channels);
    for (const auto& [key, value] : levelsOf (r))
    {
        out += ',';
        // An absent figure leaves an empty cell, matching the JSON's null.
        if (*value)
            cvn::remote::appendFixed (out, **value, 2);
    }
    if (withVerdict)
        out += r.pass ? (*r.pass ? ",true" : ",false") : ",";
    return out + "\r\n";
}

std::string formatSeriesCsv (double step, const std::vector<float>& momentary, const std::vector<float>& shortTerm)
{
    std::string out = "t,momentary,short_term\r\n";
    // Reserves about 22 bytes per row as an estimate; the string still grows if rows run longer.
    out.reserve (out.size() + momentary.size() * 22);
    // Rows stop at the shorter of the two series.
    for (size_t i = 0; i < std::min (momentary.size(), shortTerm.size()); ++i)
    {
        cvn::remote::appendFixed (out, (double) (i + 1) * step, 2);
        for (const float v : { momentary[i], shortTerm[i] })
        {
            out += ',';
            // Values at or below the -100 floor leave an empty cell, as in formatCsvRow.
            if (const auto level = reading (v))
                cvn::remote::appendFixed (out, *level, 2);
        }
        out += "\r\n";
    }
    return out;
}
} // namespace zarnell::meter
