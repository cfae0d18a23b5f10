#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

int main (int argc, char** argv)
{
    // Every test runs against a private home and application-data folder, so
    // that the port registry and UI state files of the user are never touched.
    char dir[] = "/tmp/zarnell-test-home-XXXXXX";
    if (mkdtemp (dir) != nullptr)
    {
        setenv ("HOME", dir, 1);
        setenv ("XDG_CONFIG_HOME", (std::string (dir) + "/.config").c_str(), 1);
    }

    ::testing::InitGoogleTest (&argc, argv);
    // The processor runs a juce::Timer, so the tests need a message manager on
    // the main thread, as a host would provide.
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    juce::File (dir).deleteRecursively();
    return result;
}
