/*
 * Turns argv into Options in one pass and then checks the result as a whole. The loop classifies
 * each argument as a file name, the `--` marker or an option. For an option it splits any
 * `--name=value` form and dispatches through an if-chain, using local lambdas that take, parse and
 * range-check values. The first problem sets `error` and ends parsing with no result. After the
 * loop come the checks between options, and `--demo` is expanded into serve and loop last of all.
 * `usageText` builds the help text, including the factory presets read from the processor's table.
 */
#include "Options.h"

#include "plugin/PluginProcessor.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zarnell::meter
{
namespace
{
// Accepts only text that is wholly a finite number: "1.5x" fails because `end` stops at 'x', an
// overflow fails on errno, and "inf" or "nan" parse but fail `isfinite`.
bool parseNumber (const std::string& text, double& out)
{
    if (text.empty())
        return false;
    // strtod reports overflow only through errno, so it is cleared first to keep an earlier
    // failure from leaking in.
    errno = 0;
    char* end = nullptr;
    out = std::strtod (text.c_str(), &end);
    return errno == 0 && end != nullptr && *end == '\0' && std::isfinite (out);
}

std::string lower (std::string s)
{
    // The cast to unsigned char keeps bytes above 127 out of `tolower`'s undefined negative range.
    for (auto& c : s)
        c = (char) std::tolower ((unsigned char) c);
    return s;
}

/** The preset whose name matches, ignoring case; -1 if none. */
int findPreset (const std::string& name)
{
    // On names that match ignoring case, the first in the table wins.
    for (int i = 0; i < ZarnellProcessor::kNumPresets; ++i)
        if (lower (ZarnellProcessor::kPresets[i].name) == lower (name))
            return i;
    return -1;
}
} // namespace

std::optional<Options> parseOptions (int argc, const char* const* argv, std::string& error)
{
    Options o;
    bool toleranceGiven = false, maxTruePeakGiven = false, endOfOptions = false;

    // Starts at 1 to skip the program name; value-taking options may advance `i` past their value.
    for (int i = 1; i < argc; ++i)
    {
        std::string arg = argv[i];

        // -j N and -jN, as make has them.
        if (! endOfOptions && arg.rfind ("-j", 0) == 0 && arg.size() > 2)
            arg = "--jobs=" + arg.substr (2);
        else if (! endOfOptions && arg == "-j")
            arg = "--jobs";

        // Treated as a file: anything after `--`, a lone character, anything not starting with
        // '-', and "-" itself. "-x" falls through to the option chain and ends as an unknown
        // option.
        if (endOfOptions || arg.size() < 2 || arg[0] != '-' || arg == "-")
        {
            o.files.push_back (arg);
            continue;
        }

        if (arg == "--")
        {
            endOfOptions = true;
            continue;
        }

        // --name=value or --name value
        std::string value;
        bool hasInlineValue = false;
        // Only double-dash arguments are split at '=', so "-h=1" stays whole and is rejected as
        // unknown.
        if (const auto eq = arg.find ('='); arg.rfind ("--", 0) == 0 && eq != std::string::npos)
        {
            value = arg.substr (eq + 1);
            arg = arg.substr (0, eq);
            hasInlineValue = true;
        }

        // Without an inline value, the next argv entry is consumed whatever it looks like, so
        // "--target -14" takes "-14" as the value.
        auto takeValue = [&] (std::string& into) -> bool
        {
            if (hasInlineValue)
            {
                into = value;
                return true;
            }
            if (i + 1 >= argc)
            {
                error = arg + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };

        // Both bounds are inclusive, so "--tolerance 0" and "--tolerance 20" pass.
        auto takeNumber = [&] (double& into, double lo, double hi, const char* what) -> bool
        {
            std::string text;
            if (! takeValue (text))
                return false;
            if (! parseNumber (text, into) || into < lo || into > hi)
            {
                error = arg + ": " + what + ", not \"" + text + "\"";
                return false;
            }
            return true;
        };

        // The range check comes first, so the int cast only sees values within the bounds. "4.5"
        // is then refused as not whole.
        auto takeWholeNumber = [&] (int& into, double lo, double hi, const char* what, const char* units) -> bool
        {
            double number = 0.0;
            if (! takeNumber (number, lo, hi, what))
                return false;
            if (number != std::floor (number))
            {
                error = arg + ": a whole number of " + units;
                return false;
            }
            into = (int) number;
            return true;
        };

        // With an inline value ("--json=1") this records the error and returns false, so the chain
        // falls to the final else, which keeps that message instead of "unknown option".
        auto isFlag = [&] (const char* name)
        {
            if (arg != name)
                return false;
            if (hasInlineValue)
                error = arg + " takes no value";
            return ! hasInlineValue;
        };

        double number = 0.0;

        // The short "-h" is compared directly, since only the long form goes through the value
        // check.
        if (arg == "-h" || isFlag ("--help"))
            o.help = true;
        else if (isFlag ("--json"))
            o.json = true;
        else if (isFlag ("--csv"))
            o.csv = true;
        else if (isFlag ("--series"))
            o.series = true;
        else if (isFlag ("--serve"))
            o.serve = true;
        else if (isFlag ("--loop"))
            o.loop = true;
        else if (isFlag ("--demo"))
            o.demo = true;
        else if (isFlag ("--no-progress"))
            o.progress = false;
        else if (arg == "--block")
        {
            if (! takeWholeNumber (o.blockSize, 1, 65536, "a block size of 1 to 65536 samples", "samples"))
                return std::nullopt;
        }
        else if (arg == "--series-dt")
        {
            if (! takeNumber (o.seriesStep, 0.01, 60.0, "a step of 0.01 to 60 seconds"))
                return std::nullopt;
            // Tests that the step is a whole number of hundredths, within 1e-6 for binary
            // rounding: 0.25 gives 25 and passes, while 0.125 gives 12.5 and fails.
            if (std::abs (o.seriesStep * 100.0 - std::round (o.seriesStep * 100.0)) > 1e-6)
            {
                error = "--series-dt: a multiple of 0.01 seconds";
                return std::nullopt;
            }
            // Giving a step turns the series on, as the help text says.
            o.series = true;
        }
        else if (arg == "--jobs")
        {
            if (! takeWholeNumber (o.jobs, 1, 256, "a number of files at once, 1 to 256", "files"))
                return std::nullopt;
        }
        else if (arg == "--report" || arg == "--series-csv")
        {
            // A reference to whichever field the option names, so one block serves both options.
            auto& into = arg == "--report" ? o.reportPath : o.seriesCsvDir;
            if (! takeValue (into))
                return std::nullopt;
            // Rejects an empty value such as "--report=", which takeValue would otherwise accept.
            if (into.empty())
            {
                error = arg + " needs a " + (arg == "--report" ? "file" : "folder") + " name";
                return std::nullopt;
            }
        }
        else if (arg == "--target")
        {
            if (! takeNumber (number, -70.0, 0.0, "a loudness of -70 to 0 LUFS"))
                return std::nullopt;
            o.target = number;
        }
        else if (arg == "--preset")
        {
            std::string name;
            if (! takeValue (name))
                return std::nullopt;
            const int index = findPreset (name);
            if (index < 0)
            {
                error = "--preset: no preset named \"" + name + "\" (--help lists them)";
                return std::nullopt;
            }
            // The name stored is the table's spelling, not the user's. A later `--target` or
            // `--preset` overwrites the target, so the last one wins.
            o.presetName = ZarnellProcessor::kPresets[index].name;
            o.target = ZarnellProcessor::kPresets[index].targetLUFS;
        }
        else if (arg == "--tolerance")
        {
            if (! takeNumber (o.tolerance, 0.0, 20.0, "a tolerance of 0 to 20 LU"))
                return std::nullopt;
            toleranceGiven = true;
        }
        else if (arg == "--max-true-peak")
        {
            if (! takeNumber (o.maxTruePeak, -60.0, 20.0, "a true peak of -60 to 20 dBTP"))
                return std::nullopt;
            maxTruePeakGiven = true;
        }
        else
        {
            if (error.empty())
                error = "unknown option " + arg + " (--help lists them)";
            return std::nullopt;
        }

        // Stops on any error recorded while handling this argument, even if a branch went on.
        if (! error.empty())
            return std::nullopt;
    }

    // Help returns before the cross-checks, so "--help" alone is not refused for having no files.
    if (o.help)
        return o;

    // Checked in this order; only the first rule broken is reported.
    if ((toleranceGiven || maxTruePeakGiven) && ! o.target)
        error = "--tolerance and --max-true-peak need --target or --preset";
    else if (o.demo && ! o.files.empty())
        error = "--demo plays its own programme: no files with it";
    else if (! o.demo && o.files.empty())
        error = "no file given (zarnell-meter --help)";
    else if (o.loop && ! (o.serve || o.demo))
        error = "--loop is for --serve";
    else if ((o.serve || o.demo) && (o.series || o.csv || ! o.reportPath.empty() || ! o.seriesCsvDir.empty()))
        error = "--series, --csv, --report and --series-csv are for measuring files, not for --serve";
    else if (o.json && o.csv)
        error = "--json or --csv, not both";
    else if (o.csv && o.series)
        error = "--series goes with --json or the text report; --series-csv DIR writes the series as CSV";

    if (! error.empty())
        return std::nullopt;

    // Set only after the checks, so `--demo` passes the `--loop` rule and the serve-only rules are
    // checked against what was actually given.
    if (o.demo)
        o.serve = o.loop = true;

    return o;
}

std::string usageText()
{
    std::string text =
        "usage: zarnell-meter [options] FILE...\n"
        "       zarnell-meter --serve [--loop] FILE...\n"
        "       zarnell-meter --demo\n"
        "\n"
        "Measures audio files (WAV, AIFF, FLAC, Ogg Vorbis, MP3) with the Zarnell\n"
        "processor: integrated loudness, loudness range, maximum momentary and\n"
        "short-term loudness, final short-term loudness, true-peak and sample-peak\n"
        "maxima and PLR, over the whole file.\n"
        "\n"
        "  --json               one JSON object per file (one per line)\n"
        "  --csv                one CSV row per file, the JSON's keys as header\n"
        "  --report FILE.html   one HTML report of every file, with plots\n"
        "  --series-csv DIR     write DIR/NAME.csv (t,momentary,short_term) per file\n"
        "  -j N, --jobs N       measure N files at once, on N cores (default: one\n"
        "                       per core)\n"
        "  --series             add momentary and short-term readings every 0.1 s\n"
        "  --series-dt SECONDS  their step, a multiple of 0.01 (implies --series)\n"
        "  --block N            samples per processing block (default 512)\n"
        "  --target LUFS        pass when integrated is within the tolerance of it\n"
        "  --preset NAME        the target of a factory preset (names below)\n"
        "  --tolerance LU       either side of the target (default 1)\n"
        "  --max-true-peak DBTP highest true peak that passes (default -1)\n"
        "  --no-progress        no progress bar (it shows only on a terminal)\n"
        "  --serve              play the files in real time and serve the meter\n"
        "                       page; prints its address and a QR code\n"
        "  --loop               with --serve: play again from the start\n"
        "  --demo               serve a built-in programme, looping\n"
        "\n"
        "Exit status: 0 all measured (and passed), 1 a file failed its target,\n"
        "2 bad usage or a file that cannot be read.\n"
        "\n"
        "Presets (target LUFS):\n";

    // Targets are shown rounded to whole LUFS by `lround`, which rounds halves away from zero, so
    // -14.5 shows as -15.
    for (int i = 0; i < ZarnellProcessor::kNumPresets; ++i)
    {
        const auto& p = ZarnellProcessor::kPresets[i];
        text += "  \"" + std::string (p.name) + "\" (" + std::to_string ((int) std::lround (p.targetLUFS)) + ")\n";
    }

    return text;
}
} // namespace zarnell::meter
