#include "TerminalQr.h"

#include <qrcodegen.hpp>

#include <optional>
#include <stdexcept>

namespace zarnell::meter
{
std::string renderQr (const std::string& text, bool ansiColours)
{
    std::optional<qrcodegen::QrCode> code;
    try
    {
        code.emplace (qrcodegen::QrCode::encodeText (text.c_str(), qrcodegen::QrCode::Ecc::MEDIUM));
    }
    catch (const std::exception&)
    {
        return {}; // too long for any QR version
    }

    // Two modules of quiet zone: phones read that reliably, and it keeps the
    // code small enough for an 80 x 24 terminal.
    constexpr int quiet = 2;
    const int size = code->getSize();
    auto dark = [&] (int x, int y) { return x >= 0 && y >= 0 && x < size && y < size && code->getModule (x, y); };

    std::string out;
    for (int y = -quiet; y < size + quiet; y += 2)
    {
        for (int x = -quiet; x < size + quiet; ++x)
        {
            const bool top = dark (x, y), bottom = y + 1 < size + quiet && dark (x, y + 1);

            if (ansiColours)
            {
                // Upper half block: foreground paints the top module, background the bottom.
                out += top ? "\033[30m" : "\033[97m";
                out += bottom ? "\033[40m" : "\033[107m";
                out += "\u2580";
            }
            else
            {
                out += ! top && ! bottom ? "\u2588" : ! top ? "\u2580" : ! bottom ? "\u2584" : " ";
            }
        }
        out += ansiColours ? "\033[0m\n" : "\n";
    }
    return out;
}
} // namespace zarnell::meter
