#pragma once

#include "metering/LoudnessHistory.h"
#include "metering/MeterReadings.h"
#include "remote/MeterHttpServer.h"

#include <atomic>
#include <memory>
#include <thread>

namespace zarnell::test
{
/** A meter service over plain readings, settings and history, as the routes
    see any meter: no processor, no audio. Its commands apply at once and
    count themselves, so a test can see what the service asked for. */
struct ServedMeter final : cvn::master::MeterReadings,
                           cvn::master::MeterSettings,
                           cvn::remote::MeterCommands
{
    explicit ServedMeter (int port = MeterHttpServer::kPreferredPort)
        : server (cvn::remote::MeterSource { *this, *this, history, *this }, port)
    {
        server.startThread (juce::Thread::Priority::low);
        for (int i = 0; i < 400 && server.getBoundPort() == 0; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    ~ServedMeter() override { server.signalThreadShouldExit(); }

    int port() const noexcept { return server.getBoundPort(); }

    void setReferenceLevel (float dbfs) override { referenceLevel.store (dbfs); }
    void setTargetLoudness (float lufs) override { targetLUFS.store (lufs); }
    void resetIntegratedLoudness() override { ++resets; }

    cvn::master::LoudnessHistory history;
    std::atomic<int> resets { 0 };
    MeterHttpServer server;
};
} // namespace zarnell::test
