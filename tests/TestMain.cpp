#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The processor runs a juce::Timer, so the tests need a message manager on
// the main thread, as a host would provide.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
