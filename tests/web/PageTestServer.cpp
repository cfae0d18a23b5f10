// zarnell_page_server: one real ZarnellProcessor with its meter server, fed
// music-like stereo audio in real time, for the browser tests of the served
// page. Prints "PORT <n>" once the server listens; quits cleanly when its
// standard input closes or on SIGTERM / SIGINT.
//
// The processor runs as in a host: the JUCE message loop on the main thread
// (its 10 Hz history timer, posted setting changes), an "audio thread" calling
// processBlock with 512-sample blocks paced by the clock.

#include "plugin/PluginProcessor.h"
#include "remote/MeterHttpServer.h"
#include "tests/TestSignals.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <poll.h>
#include <unistd.h>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlock = 512;

volatile std::sig_atomic_t signalled = 0;
std::atomic<bool> quitRequested { false };

void onSignal (int) { signalled = 1; }

/** Waits for end of file on standard input, or for the quit flag. */
void watchStdin()
{
    char buffer[256];
    while (! quitRequested.load())
    {
        pollfd p { STDIN_FILENO, POLLIN, 0 };
        const int r = ::poll (&p, 1, 100);
        if (r < 0)
            continue;
        if (r > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0)
        {
            if ((p.revents & POLLNVAL) != 0 || ::read (STDIN_FILENO, buffer, sizeof (buffer)) <= 0)
                break;
        }
    }
    quitRequested.store (true);
}

/** Plays the signal into the processor at the real-time rate. After a stall
    it carries on from now rather than racing to catch up. */
void playAudio (ZarnellProcessor& processor)
{
    using Clock = std::chrono::steady_clock;
    const auto blockTime = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (kBlock / kSampleRate));

    zarnell::test::MusicLike signal (kSampleRate);
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    int64_t position = 0;
    auto next = Clock::now();

    while (! quitRequested.load())
    {
        for (int c = 0; c < 2; ++c)
        {
            auto* d = buffer.getWritePointer (c);
            for (int i = 0; i < kBlock; ++i)
                d[i] = signal (c, position + i);
        }
        processor.processBlock (buffer, midi);
        position += kBlock;

        next += blockTime;
        const auto now = Clock::now();
        if (now - next > std::chrono::seconds (1))
            next = now;
        std::this_thread::sleep_until (next);
    }
}

/** Ends the message loop from the message thread once a quit was asked for. */
struct QuitWatcher final : juce::Timer
{
    void timerCallback() override
    {
        if (signalled != 0)
            quitRequested.store (true);
        if (quitRequested.load())
        {
            stopTimer();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        }
    }
};
} // namespace

int main()
{
    // The server records its port in a registry under the application-data
    // folder: point that at a private folder, never the user's own.
    char home[] = "/tmp/zarnell-page-server-XXXXXX";
    if (::mkdtemp (home) == nullptr)
    {
        std::fprintf (stderr, "zarnell_page_server: cannot create a temporary home\n");
        return 1;
    }
    ::setenv ("HOME", home, 1);
    ::setenv ("XDG_CONFIG_HOME", (std::string (home) + "/.config").c_str(), 1);

    std::signal (SIGTERM, onSignal);
    std::signal (SIGINT, onSignal);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        auto processor = std::make_unique<ZarnellProcessor>();
        processor->prepareToPlay (kSampleRate, kBlock);

        auto* server = processor->getServer();
        if (server == nullptr || server->getBoundPort() <= 0)
        {
            std::fprintf (stderr, "zarnell_page_server: the meter server did not start listening\n");
            result = 1;
        }
        else
        {
            std::printf ("PORT %d\n", processor->getServerPort());
            std::fflush (stdout);

            std::thread audio ([&processor] { playAudio (*processor); });
            std::thread input (watchStdin);

            QuitWatcher watcher;
            watcher.startTimer (50);
            juce::MessageManager::getInstance()->runDispatchLoop();
            watcher.stopTimer();

            quitRequested.store (true);
            audio.join();
            input.join();
        }
        // The processor (and with it the server) goes while the message
        // manager still exists.
        processor.reset();
    }

    juce::File (home).deleteRecursively();
    return result;
}
