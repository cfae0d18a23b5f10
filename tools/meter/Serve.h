#pragma once

#include "Options.h"

namespace zarnell::meter
{
/** --serve and --demo: plays the files (or the built-in programme) in real
    time through a ZarnellProcessor whose meter server is running, prints the
    page's address and a QR code of it, and runs until the programme ends (or,
    with --loop, until SIGINT or SIGTERM). Returns the exit status. Needs the
    JUCE message manager on the calling thread. */
int serve (const Options& options);
} // namespace zarnell::meter
