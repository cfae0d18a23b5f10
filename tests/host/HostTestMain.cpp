// A small JUCE application that hosts the built VST3 bundle and runs the host
// checks with GoogleTest on its message thread, as a DAW's main thread would
// call the plug-in. Being a real application (rather than a bare main) lets
// later checks open the plug-in's editor in the same process.
//
// Usage: zarnell_host_test --bundle=<path to Zarnell.vst3> [gtest flags]

#include "HostFixture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <string>
#include <vector>

namespace
{
class HostTestApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "ZarnellHostTest"; }
    const juce::String getApplicationVersion() override { return "1.4.2"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        setApplicationReturnValue (run());
        zarnell::hosttest::releaseHosting();
        quit();
    }

    void shutdown() override {}
    void systemRequestedQuit() override { quit(); }
    void anotherInstanceStarted (const juce::String&) override {}

private:
    int run()
    {
        std::vector<std::string> args { "zarnell_host_test" };
        for (auto& a : getCommandLineParameterArray())
            args.push_back (a.toStdString());

        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);
        int argc = (int) args.size();

        ::testing::InitGoogleTest (&argc, argv.data());

        for (int i = 1; i < argc; ++i)
        {
            const juce::String arg (argv[(size_t) i]);
            if (arg.startsWith ("--bundle="))
                zarnell::hosttest::bundlePath() = arg.fromFirstOccurrenceOf ("=", false, false);
        }

        const auto& bundle = zarnell::hosttest::bundlePath();
        if (bundle.isEmpty() || ! juce::File (bundle).exists())
        {
            std::cerr << "usage: zarnell_host_test --bundle=<path to Zarnell.vst3> [gtest flags]\n"
                      << "no bundle at \"" << bundle << "\"\n";
            return 2;
        }

        return RUN_ALL_TESTS();
    }
};
} // namespace

START_JUCE_APPLICATION (HostTestApplication)
