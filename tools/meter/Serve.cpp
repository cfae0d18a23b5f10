#include "Serve.h"

#include "DemoProgramme.h"
#include "Programme.h"
#include "TerminalQr.h"
#include "plugin/PluginProcessor.h"
#include "remote/MeterHttpServer.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace zarnell::meter
{
namespace
{
std::atomic<bool> interrupted { false };

extern "C" void onStopSignal (int)
{
    interrupted.store (true); // lock-free: safe in a signal handler
}

void installStopHandlers()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset (&action.sa_mask);
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
}

/** Feeds the programmes to the processor's meters at their own pace, like a
    host's audio thread: one block, then wait until the audio clock has caught
    up. The meters are set up afresh only when the format changes, so a loop
    runs on seamlessly. */
void play (cvn::master::MeteringChain& chain, std::vector<std::unique_ptr<Programme>>& programmes, const Options& options,
           const std::atomic<bool>& stop)
{
    const int block = options.blockSize;
    juce::AudioBuffer<float> audio;
    double preparedRate = 0.0;
    int preparedChannels = 0;

    do
    {
        for (auto& p : programmes)
        {
            if (p->sampleRate != preparedRate || p->channels != preparedChannels)
            {
                cvn::master::MeteringChain::Configuration config;
                config.numChannels = p->channels;
                config.lfeChannel = p->lfeChannel;
                config.wholeProgramme = ! options.loop; // a loop never ends: keep the live meter's hour
                config.expectedSamples = options.loop ? 0 : p->length;
                config.tenMillisecondSteps = true;
                chain.configure (config);
                chain.prepare (p->sampleRate, block);
                preparedRate = p->sampleRate;
                preparedChannels = p->channels;
                audio.setSize (p->channels, block);
            }

            const auto started = std::chrono::steady_clock::now();
            for (int64_t done = 0; done < p->length && ! stop.load();)
            {
                const int n = (int) std::min<int64_t> (block, p->length - done);
                if (! p->read (audio, done, n))
                    break;

                const juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), p->channels, n);
                chain.process (view);
                done += n;

                std::this_thread::sleep_until (started + std::chrono::duration<double> ((double) done / p->sampleRate));
            }

            if (stop.load())
                return;
        }
    } while (options.loop);
}
} // namespace

int serve (const Options& options)
{
    std::vector<std::unique_ptr<Programme>> programmes;
    bool unreadable = false;

    if (options.demo)
    {
        constexpr double rate = 48000.0;
        programmes.push_back (makeMemoryProgramme ("demo", synthesiseDemo (rate), rate));
    }

    for (const auto& path : options.files)
    {
        std::string error;
        if (auto p = openAudioFile (path, error))
            programmes.push_back (std::move (p));
        else
        {
            std::fprintf (stderr, "zarnell-meter: %s: %s\n", path.c_str(), error.c_str());
            unreadable = true;
        }
    }

    if (programmes.empty())
        return 2;

    installStopHandlers();
    int status = unreadable ? 2 : 0;

    {
        ZarnellProcessor processor; // starts the meter server, as in a host
        if (options.demo)
            processor.referenceLevel.store (kDemoReferenceDbfs); // the page may still change it

        if (processor.getServer() == nullptr || processor.getServer()->getBoundPort() <= 0)
        {
            std::fprintf (stderr, "zarnell-meter: cannot serve the meters: no free port (9880, 9500 .. 9999)\n");
            return 2;
        }

        const auto address = (processor.getServerAddress() + "/m/all").toStdString();
        std::printf ("Zarnell meters: %s\n\n%s\n", address.c_str(), renderQr (address, isatty (STDOUT_FILENO) != 0).c_str());
        std::printf ("Playing %s%s in real time. Ctrl-C stops.\n", options.demo ? "the demo programme" : "the file(s)",
                     options.loop ? " in a loop" : "");
        std::fflush (stdout);

        std::atomic<bool> stop { false }, finished { false };
        std::thread player ([&]
        {
            play (processor.getMeteringChain(), programmes, options, stop);
            finished.store (true);
        });

        // The message thread: the processor's history timer and the settings
        // that the page sends arrive here.
        auto* messages = juce::MessageManager::getInstance();
        while (! interrupted.load() && ! finished.load())
            messages->runDispatchLoopUntil (50);

        stop.store (true);
        player.join();
    } // the processor goes: its server closes and releases the port

    std::fprintf (stderr, "%s\n", interrupted.load() ? "Stopped." : "Finished.");
    return status;
}
} // namespace zarnell::meter
