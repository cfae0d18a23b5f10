#include "editor/UiStateFile.h"

#include <cstdlib>

namespace cvn::legacy
{
namespace
{
bool inRange (int v) noexcept
{
    return v >= kMinHistorySecs && v <= kMaxHistorySecs;
}
} // namespace

juce::File uiStateFile()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("CVN");
    folder.createDirectory();
    return folder.getChildFile ("Zarnell.ui");
}

int loadHistorySecs()
{
    // An empty or malformed override reads as 0 and is turned away by the
    // range check, so it falls back to the file rather than to the default.
    if (const char* env = std::getenv ("CVN_HISTORY_SECS"))
    {
        const int v = juce::String (env).getIntValue();
        if (inRange (v))
            return v;
    }

    const auto file = uiStateFile();
    if (file.existsAsFile())
    {
        const int v = file.loadFileAsString().trim().getIntValue();
        return inRange (v) ? v : kDefaultHistorySecs;
    }

    return kDefaultHistorySecs;
}

void saveHistorySecs (int seconds)
{
    uiStateFile().replaceWithText (juce::String (seconds), false, false, "\r\n");
}
} // namespace cvn::legacy
