/*
 * Draws one shared progress line on stderr for a batch of files, fed from any thread through
 * update() and finished(). Each of those takes the mutex before it touches the per-file fractions
 * and redraws. The line shows the mean of those fractions, so every file weighs the same. draw()
 * and clear() expect the lock to be held already. withLineCleared() and the destructor erase the
 * line so that other output starts on a clean line.
 */
#include "BatchProgress.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace zarnell::meter
{
BatchProgress::BatchProgress (const std::vector<std::string>& names, bool wanted)
    : fractions (names.size(), 0.0), enabled (wanted && ! names.empty() && isatty (STDERR_FILENO) != 0)
{
    label = names.size() == 1 ? names.front() : std::to_string (names.size()) + " files";

    // Keep the line inside 80 columns: show the end of a long file name.
    if (label.size() > 32)
        label = "..." + label.substr (label.size() - 29);
}

BatchProgress::~BatchProgress()
{
    std::lock_guard<std::mutex> guard (lock);
    clear();
}

void BatchProgress::update (size_t index, int64_t done, int64_t length)
{
    if (! enabled || index >= fractions.size() || length <= 0)
        return;

    std::lock_guard<std::mutex> guard (lock);
    fractions[index] = std::clamp ((double) done / (double) length, 0.0, 1.0);
    draw();
}

void BatchProgress::finished (size_t index)
{
    if (! enabled || index >= fractions.size())
        return;

    std::lock_guard<std::mutex> guard (lock);
    fractions[index] = 1.0;
    ++filesDone;
    draw();
}

void BatchProgress::withLineCleared (const std::function<void()>& print)
{
    std::lock_guard<std::mutex> guard (lock);
    clear();
    print();
}

void BatchProgress::draw()
{
    const auto now = std::chrono::steady_clock::now();
    // Nothing is drawn for the first half second after construction, and after that at most ten
    // redraws a second.
    if (now - started < std::chrono::milliseconds (500) || now - lastDrawn < std::chrono::milliseconds (100))
        return;

    lastDrawn = now;
    shown = true;

    double sum = 0.0;
    for (const double f : fractions)
        sum += f;
    // Example: fractions 1.0, 0.5 and 0.0 give 0.5, so 15 of the 30 marks and 50%.
    const double fraction = sum / (double) fractions.size();

    constexpr int width = 30;
    std::string bar (width, ' ');
    std::fill_n (bar.begin(), (int) (fraction * width), '#');

    std::string counts;
    if (fractions.size() > 1)
        counts = " " + std::to_string (filesDone) + "/" + std::to_string (fractions.size());

    std::fprintf (stderr, "\r\033[K%s [%s] %3d%%%s", label.c_str(), bar.c_str(), (int) (fraction * 100.0), counts.c_str());
    std::fflush (stderr);
}

void BatchProgress::clear()
{
    if (! shown)
        return;
    std::fprintf (stderr, "\r\033[K");
    std::fflush (stderr);
    shown = false;
    lastDrawn = {}; // draw again at the next report of progress
}
} // namespace zarnell::meter
