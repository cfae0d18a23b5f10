#pragma once

#include "Options.h"

namespace zarnell::meter
{
/** Measures options.files, options.jobs of them at once (0: one per core),
    each through a measurement of its own, and writes what was asked for:
    the text, JSON or CSV report on stdout in the order the files were given
    (the same bytes whatever the number of jobs), the series CSV files and
    the HTML report. Returns the exit status: 0, 1 when a file failed its
    target, 2 when a file could not be read or an output not written. */
int measureFiles (const Options& options);
} // namespace zarnell::meter
