/*
 * Measures a list of audio files on worker threads and prints each result in the order the files
 * were given. The Batch constructor picks one series step that serves both the HTML report and the
 * user's series output. Workers take file indexes from an atomic counter, measure them and store
 * each Outcome under the mutex, while run waits on the condition variable for each index in turn
 * and prints it. Once the workers are joined, the optional report is written from the collected
 * entries. The exit code is 2 for anything unreadable or unwritable, 1 for a failed pass check and
 * 0 otherwise.
 */
#include "Batch.h"

#include "BatchProgress.h"
#include "FileMeter.h"
#include "HtmlReport.h"
#include "LoudnessPlot.h"
#include "Report.h"
#include "TruePeakMarks.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <numeric>
#include <thread>

namespace zarnell::meter
{
namespace
{
/** Every `k`-th point of a series recorded every 10 ms x g: the series that a
    step of k times as long would have recorded (point i at (i + 1) x step). */
std::vector<float> everyNth (const std::vector<float>& series, int k)
{
    // A step of 1 or less returns a copy of the series unthinned.
    if (k <= 1)
        return series;
    std::vector<float> out;
    out.reserve (series.size() / (size_t) k);
    // Starts at k - 1, so each kept point closes a longer step: k = 3 over seven points keeps
    // indexes 2 and 5.
    for (size_t i = (size_t) k - 1; i < series.size(); i += (size_t) k)
        out.push_back (series[i]);
    return out;
}

/** The CSV file for each file's series: DIR/NAME.csv, NAME the file's name
    without its extension, made unique in the order the files were given. */
std::vector<std::string> seriesCsvPaths (const Options& options)
{
    std::vector<std::string> paths;
    if (options.seriesCsvDir.empty())
        return paths;

    // A relative folder is resolved against the current working directory.
    const auto dir = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (options.seriesCsvDir));
    std::map<juce::String, int> seen;
    for (const auto& f : options.files)
    {
        const auto stem = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (f)).getFileNameWithoutExtension();
        // Names are counted case-insensitively but written as given: a.wav then A.flac give a.csv
        // and A-2.csv.
        const int n = ++seen[stem.toLowerCase()];
        paths.push_back (dir.getChildFile (stem + (n > 1 ? "-" + juce::String (n) : juce::String()) + ".csv").getFullPathName().toStdString());
    }
    return paths;
}

struct Outcome
{
    ReportEntry entry;
    std::string writeError; // the series CSV could not be written
    bool ready = false;
};

class Batch final
{
public:
    explicit Batch (const Options& o) : options (o), measuring (o), outcomes (o.files.size()), progress (o.files, o.progress)
    {
        // One measurement serves every output: its series step is the longest
        // that both the report's 100 ms and the asked-for step are multiples of.
        const bool wantSeries = options.series || ! options.reportPath.empty() || ! options.seriesCsvDir.empty();
        // The step in units of 10 ms: 0.25 s gives 25.
        const int userSteps = (int) std::lround (options.seriesStep * 100.0);
        const bool userSeries = options.series || ! options.seriesCsvDir.empty();
        // Example: a user step of 25 with a report gives gcd (25, 10) = 5, a 50 ms measurement,
        // then every 2nd point for the report and every 5th for the user.
        const int steps = options.reportPath.empty() ? userSteps : userSeries ? std::gcd (userSteps, 10) : 10;
        measuring.series = wantSeries;
        measuring.seriesStep = steps / 100.0;
        stepsToReport = 10 / steps;
        stepsToUser = userSteps / steps;
        csvPaths = seriesCsvPaths (options);
    }

    int run()
    {
        if (! csvPaths.empty())
        {
            const auto dir = juce::File (juce::String (csvPaths.front())).getParentDirectory();
            if (! dir.createDirectory())
            {
                std::fprintf (stderr, "zarnell-meter: --series-csv: cannot make the folder %s\n", dir.getFullPathName().toRawUTF8());
                return 2;
            }
        }

        // hardware_concurrency may report 0, so at least one core is assumed.
        const auto cores = (int) std::max (1u, std::thread::hardware_concurrency());
        // -j N is the number of cores the run may keep busy, as with make:
        // that many files at once, each measured on one thread (and its
        // reader). Only cores left over (fewer files than -j, or a lone file
        // by default) take the true-peak upsampling to threads of their own;
        // the figures are the same either way.
        const int budget = options.jobs > 0 ? options.jobs : cores;
        // No more workers than files. Example: -j 8 with three files starts three workers and lets
        // the spare cores take the true-peak threads.
        const int jobs = std::clamp (budget, 1, (int) options.files.size());
        measuring.truePeakThreads = budget > jobs;

        std::vector<std::thread> workers;
        for (int j = 0; j < jobs; ++j)
            workers.emplace_back ([this] { work(); });

        // The header goes out before any row, since rows are printed only from this thread.
        if (options.csv)
            print (stdout, formatCsvHeader (options.target.has_value()));

        bool unreadable = false, failed = false;
        for (size_t i = 0; i < outcomes.size(); ++i)
        {
            {
                std::unique_lock<std::mutex> guard (lock);
                // Waiting for index i in order keeps the output in the order given, whichever
                // worker finishes first.
                finished.wait (guard, [&] { return outcomes[i].ready; });
            }

            const auto& e = outcomes[i].entry;
            if (! e.error.empty())
            {
                print (stderr, "zarnell-meter: " + e.file + ": " + e.error + "\n");
                unreadable = true;
                // An unreadable file gets only its error on stderr and no result on stdout.
                continue;
            }
            if (! outcomes[i].writeError.empty())
            {
                print (stderr, "zarnell-meter: " + outcomes[i].writeError + "\n");
                unreadable = true;
            }

            const auto& r = e.figures;
            if (options.json)
                print (stdout, formatJson (r) + "\n");
            else if (options.csv)
                print (stdout, formatCsvRow (r, options.target.has_value()));
            else
                print (stdout, formatText (r) + (i + 1 < outcomes.size() ? "\n" : ""));
            // A file counts as failed only when it has a pass verdict and that verdict is false.
            failed = failed || (r.pass && ! *r.pass);
        }

        // Every outcome is ready by now, so the joins return once the workers see the counter past
        // the end.
        for (auto& w : workers)
            w.join();

        // The report comes after the joins because writeReport moves entries out of outcomes.
        if (! options.reportPath.empty() && ! writeReport())
            unreadable = true;

        return unreadable ? 2 : failed ? 1 : 0;
    }

private:
    void work()
    {
        for (;;)
        {
            // fetch_add gives each index to exactly one worker.
            const auto i = next.fetch_add (1);
            if (i >= outcomes.size())
                return;

            Outcome outcome;
            measure (i, outcome);
            progress.finished (i);

            {
                std::lock_guard<std::mutex> guard (lock);
                // The outcome is stored and marked ready under the lock, so run never reads a
                // half-written entry.
                outcomes[i] = std::move (outcome);
                outcomes[i].ready = true;
            }
            finished.notify_all();
        }
    }

    void measure (size_t index, Outcome& outcome)
    {
        auto& e = outcome.entry;
        e.file = options.files[index];

        // A failed open leaves e.error set, and run prints that instead of figures.
        auto programme = openAudioFile (e.file, e.error);
        if (programme == nullptr)
            return;

        const bool report = ! options.reportPath.empty();
        std::optional<PeakTimeline> peaks;
        if (report)
            peaks.emplace (programme->sampleRate, programme->channels);

        Measurement m;
        int64_t done = 0;
        // Called per chunk read: feeds the report's peak timeline and the progress display.
        m.onChunk = [&] (const juce::AudioBuffer<float>& audio, int numSamples)
        {
            if (peaks)
                peaks->add (audio, numSamples);
            done += numSamples;
            progress.update (index, done, programme->length);
        };

        if (! measureProgramme (*programme, measuring, m, e.error))
            return;

        const double seconds = (double) m.readings.samplesPerChannel / programme->sampleRate;
        if (report)
        {
            // The report's 100 ms series is taken before the user's thinning below, which
            // overwrites m.momentary and m.shortTerm.
            e.plot = makeLoudnessPlot (everyNth (m.momentary, stepsToReport), everyNth (m.shortTerm, stepsToReport), seconds, kPlotColumns);
            // The true-peak threshold is passed only when a target is set.
            const std::optional<double> threshold = options.target ? std::optional<double> (options.maxTruePeak) : std::nullopt;
            e.plot.truePeaks = findTruePeakMarks (*programme, *peaks, threshold, m.readings.truePeakMax);
        }

        m.momentary = everyNth (m.momentary, stepsToUser);
        m.shortTerm = everyNth (m.shortTerm, stepsToUser);

        if (! csvPaths.empty())
        {
            const auto file = juce::File (juce::String (csvPaths[index]));
            // A failed CSV write is recorded but does not stop the figures, which run still
            // prints.
            if (! file.replaceWithText (formatSeriesCsv (options.seriesStep, m.momentary, m.shortTerm), false, false, nullptr))
                outcome.writeError = "--series-csv: cannot write " + csvPaths[index];
        }

        e.figures = makeReport (*programme, m, options);
    }

    bool writeReport()
    {
        std::vector<ReportEntry> entries;
        entries.reserve (outcomes.size());
        // Moving the entries empties the outcomes, so this runs only once, after everything is
        // printed.
        for (auto& o : outcomes)
            entries.push_back (std::move (o.entry));

        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (options.reportPath));
        if (file.replaceWithText (formatHtmlReport (entries, options), false, false, nullptr))
            return true;

        print (stderr, "zarnell-meter: --report: cannot write " + options.reportPath + "\n");
        return false;
    }

    // The progress line is cleared around each write, so printed text never mixes with it.
    void print (std::FILE* stream, const std::string& text)
    {
        progress.withLineCleared ([&]
        {
            std::fputs (text.c_str(), stream);
            std::fflush (stream);
        });
    }

    const Options& options;
    // A copy of the options with the series settings worked out in the constructor; this copy is
    // what the measurement uses.
    Options measuring;
    int stepsToReport = 1, stepsToUser = 1;
    std::vector<std::string> csvPaths;

    // One per file, indexed as options.files, written by workers and read by run under the lock.
    std::vector<Outcome> outcomes;
    std::atomic<size_t> next { 0 };
    std::mutex lock;
    std::condition_variable finished;
    BatchProgress progress;
};
} // namespace

int measureFiles (const Options& options)
{
    return Batch (options).run();
}
} // namespace zarnell::meter
