// A small JUCE application that hosts a built plug-in bundle (VST3 or LV2) and
// runs the host checks with GoogleTest on its message thread, as a DAW's main
// thread would call the plug-in. Being a real application (rather than a bare
// main) lets later checks open the plug-in's editor in the same process.
//
// Usage: zarnell_host_test --format=vst3 --bundle=<path to Zarnell.vst3> [gtest flags]
//        zarnell_host_test --format=lv2 --bundle=<path to Zarnell.lv2> --uri=<plug-in URI> [gtest flags]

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

        auto& t = zarnell::hosttest::target();
        juce::String format = "vst3";
        for (int i = 1; i < argc; ++i)
        {
            const juce::String arg (argv[(size_t) i]);
            const auto value = arg.fromFirstOccurrenceOf ("=", false, false);
            if (arg.startsWith ("--bundle="))
                t.bundle = value;
            else if (arg.startsWith ("--format="))
                format = value;
            else if (arg.startsWith ("--uri="))
                t.uri = value;
        }

        const auto usage = [] (const juce::String& why)
        {
            std::cerr << "usage: zarnell_host_test --format=vst3 --bundle=<path to Zarnell.vst3> [gtest flags]\n"
                      << "       zarnell_host_test --format=lv2 --bundle=<path to Zarnell.lv2> --uri=<plug-in URI> [gtest flags]\n"
                      << why << "\n";
            return 2;
        };

        if (format != "vst3" && format != "lv2")
            return usage ("unknown format \"" + format + "\"");
        t.format = format == "vst3" ? zarnell::hosttest::HostFormat::vst3 : zarnell::hosttest::HostFormat::lv2;

        if (t.bundle.isEmpty() || ! juce::File (t.bundle).isDirectory())
            return usage ("no bundle at \"" + t.bundle + "\"");
        if (t.format == zarnell::hosttest::HostFormat::lv2 && t.uri.isEmpty())
            return usage ("an LV2 plug-in needs its URI");

        return RUN_ALL_TESTS();
    }
};
} // namespace

START_JUCE_APPLICATION (HostTestApplication)
