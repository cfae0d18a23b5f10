#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zarnell::meter
{
/** One progress line on stderr for a whole batch, only when stderr is a
    terminal and the batch takes long enough for one to help. Each file counts
    as an equal share of the batch (a file's length is known only once it is
    opened, and opening them all up front would hold every file open).

    Threads: any; the line is drawn by whichever thread reports progress. */
class BatchProgress final
{
public:
    /** `names` are the files in the order given; one file is shown by name. */
    BatchProgress (const std::vector<std::string>& names, bool wanted);
    ~BatchProgress();

    /** Any thread: `done` of `length` samples of file `index` are measured. */
    void update (size_t index, int64_t done, int64_t length);

    /** Any thread: file `index` is finished, measured or not. */
    void finished (size_t index);

    /** Any thread: runs `print` with the progress line cleared, so that a
        report written to the same terminal never lands in the middle of it. */
    void withLineCleared (const std::function<void()>& print);

private:
    void draw();   // with the lock held
    void clear();  // with the lock held

    std::mutex lock;
    std::string label;
    std::vector<double> fractions;
    size_t filesDone = 0;
    bool enabled, shown = false;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now(), lastDrawn {};
};
} // namespace zarnell::meter
