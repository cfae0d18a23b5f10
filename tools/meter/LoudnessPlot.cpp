#include "LoudnessPlot.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zarnell::meter
{
namespace
{
// BS.1770: loudness = -0.691 + 10 log10 (weighted mean square).
double toEnergy (double lufs) { return std::pow (10.0, (lufs + 0.691) / 10.0); }
double toLufs (double energy) { return -0.691 + 10.0 * std::log10 (energy); }

std::optional<double> reading (float lufs) { return lufs > -100.0f ? std::optional<double> (lufs) : std::nullopt; }

constexpr double kStep = 0.1;

/** The gating blocks' energies in bins of 0.01 LU from the -70 LUFS gate up,
    so that the integrated loudness can be had at any moment of a long
    programme without sorting: the relative gate falls inside one bin, whose
    blocks count whole, an error of at most 0.01 LU in the gate. */
class RunningIntegrated
{
public:
    void add (double lufs)
    {
        if (! (lufs > kGate))
            return;
        const auto bin = (size_t) std::clamp ((int) ((lufs - kGate) / kBin), 0, kBins - 1);
        const double e = toEnergy (lufs);
        sums[bin] += e;
        counts[bin] += 1;
        total += e;
        count += 1;
    }

    std::optional<double> value() const
    {
        if (count == 0)
            return std::nullopt;
        const double relative = toLufs (total / count) - 10.0;
        const auto first = (size_t) std::clamp ((int) std::ceil ((relative - kGate) / kBin - 1e-9), 0, kBins - 1);
        double sum = 0.0, n = 0.0;
        for (size_t b = first; b < (size_t) kBins; ++b)
        {
            sum += sums[b];
            n += counts[b];
        }
        return n > 0 ? std::optional<double> (toLufs (sum / n)) : std::nullopt;
    }

private:
    static constexpr double kGate = -70.0, kBin = 0.01;
    static constexpr int kBins = 9000; // up to +20 LUFS
    std::array<double, kBins> sums {}, counts {};
    double total = 0.0, count = 0.0;
};
} // namespace

LoudnessPlot makeLoudnessPlot (const std::vector<float>& momentary, const std::vector<float>& shortTerm, double duration,
                               int columns)
{
    LoudnessPlot plot;
    plot.durationSeconds = duration;
    const size_t n = std::min (momentary.size(), shortTerm.size());
    columns = std::max (1, columns);

    // Cut the readings down to the plot's columns, keeping each column's loudest.
    const bool decimate = n > (size_t) columns && duration > 0.0;
    const double width = decimate ? duration / columns : kStep;
    auto decimated = [&] (const std::vector<float>& series, std::vector<LoudnessPlot::Point>& out)
    {
        if (! decimate)
        {
            for (size_t i = 0; i < n; ++i)
                out.push_back ({ (double) (i + 1) * kStep, reading (series[i]) });
            return;
        }
        for (size_t i = 0; i < n; ++i)
        {
            const double t = (double) (i + 1) * kStep;
            const auto column = std::min (columns - 1, (int) (t / width));
            const double middle = (column + 0.5) * width;
            if (out.empty() || out.back().seconds != middle)
                out.push_back ({ middle, std::nullopt });
            if (const auto v = reading (series[i]); v && (! out.back().value || *v > *out.back().value))
                out.back().value = v;
        }
    };
    decimated (momentary, plot.momentary);
    decimated (shortTerm, plot.shortTerm);

    // The running integrated loudness: a gating block every 100 ms, the
    // momentary (400 ms) reading, from the first full window at 0.4 s on.
    RunningIntegrated integrated;
    for (size_t i = 0; i < n; ++i)
    {
        if (i >= 3)
            integrated.add (momentary[i]);
        const double t = (double) (i + 1) * kStep;
        const bool lastOfColumn = ! decimate || i + 1 == n || (int) ((t + kStep) / width) != (int) (t / width);
        if (lastOfColumn)
            plot.integrated.push_back ({ decimate ? (std::min (columns - 1, (int) (t / width)) + 0.5) * width : t, integrated.value() });
    }

    // EBU Tech 3342, as the meter computes the LRA: short-term levels from 3 s
    // on, above -70 LUFS and above 20 LU under their mean, 10th and 95th
    // percentiles at indices floor (0.10 (k - 1)) and floor (0.95 (k - 1)).
    std::vector<double> levels;
    double sum = 0.0;
    for (size_t i = 29; i < n; ++i)
        if (shortTerm[i] > -70.0f)
        {
            levels.push_back (shortTerm[i]);
            sum += toEnergy (shortTerm[i]);
        }
    if (levels.size() >= 10)
    {
        const double relative = toLufs (sum / (double) levels.size()) - 20.0;
        levels.erase (std::remove_if (levels.begin(), levels.end(), [&] (double v) { return v <= relative; }), levels.end());
        std::sort (levels.begin(), levels.end());
        const auto k = (double) levels.size();
        if (levels.size() >= 10)
        {
            plot.rangeLow = levels[(size_t) std::floor (0.10 * (k - 1))];
            plot.rangeHigh = levels[(size_t) std::floor (0.95 * (k - 1))];
        }
    }

    return plot;
}
} // namespace zarnell::meter
