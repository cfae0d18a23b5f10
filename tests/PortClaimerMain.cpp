// A second process for the server tests: constructs a processor (which starts
// its meter service), writes "PORT <n> PID <pid>" to the file named by its
// argument and keeps serving until it is killed, its parent goes away, or a
// minute passes.
#include "plugin/PluginProcessor.h"
#include "remote/MeterHttpServer.h"

#include <chrono>
#include <thread>
#include <unistd.h>

int main (int argc, char** argv)
{
    if (argc < 2)
        return 2;

    juce::ScopedJuceInitialiser_GUI juce;
    const auto parent = getppid();
    {
        ZarnellProcessor processor;
        const int port = processor.getServer() != nullptr ? processor.getServer()->getBoundPort() : 0;
        const juce::File report (juce::String::fromUTF8 (argv[1]));
        report.getSiblingFile ("claimer.tmp").replaceWithText ("PORT " + juce::String (port) + " PID " + juce::String ((int) getpid()));
        report.getSiblingFile ("claimer.tmp").moveFileTo (report);
        for (int i = 0; i < 1200 && getppid() == parent; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    return 0;
}
