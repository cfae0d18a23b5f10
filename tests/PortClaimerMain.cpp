// A second process for the server tests: constructs a processor (which starts
// its meter service), prints "PORT <n>" and keeps serving until stdin closes.
#include "plugin/PluginProcessor.h"
#include "remote/MeterHttpServer.h"

#include <cstdio>
#include <unistd.h>
#include <iostream>
#include <string>

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    {
        ZarnellProcessor processor;
        std::printf ("PORT %d PID %d\n", processor.getServer() != nullptr ? processor.getServer()->getBoundPort() : 0, (int) getpid());
        std::fflush (stdout);
        std::string line;
        std::getline (std::cin, line);
    }
    return 0;
}
