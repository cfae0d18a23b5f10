#pragma once

#include <string>

namespace zarnell::meter
{
/** The text as a QR code (error correction MEDIUM) drawn with half-block
    characters, two module rows per line, with a quiet zone around it. With
    `ansiColours` the modules are painted black on white whatever the
    terminal's colours; without, light modules are drawn as blocks, which
    scans on the usual dark terminal. Empty if the text is too long. */
std::string renderQr (const std::string& text, bool ansiColours);
} // namespace zarnell::meter
