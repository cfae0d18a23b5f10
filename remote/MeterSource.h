#pragma once

#include "metering/LoudnessHistory.h"
#include "metering/MeterReadings.h"

namespace cvn::remote
{
/** What the meter service may ask of the meter it serves: the three changes
    the web page can make. Each may be called from any thread (the server
    calls them on its connection threads) and takes effect on the message
    thread; values arrive already clamped to their ranges. */
class MeterCommands
{
public:
    virtual ~MeterCommands() = default;

    /** Any thread; takes effect on the message thread: the level that reads 0 VU (dBFS). */
    virtual void setReferenceLevel (float dbfs) = 0;
    /** Any thread; takes effect on the message thread: the loudness target (LUFS). */
    virtual void setTargetLoudness (float lufs) = 0;
    /** Any thread; takes effect on the message thread: restarts the integrated measurement. */
    virtual void resetIntegratedLoudness() = 0;
};

/** The meter as the service sees it: its readings, settings and history to
    read (lock-free, from any thread), and the commands it may send. Every
    part must outlive the service. */
struct MeterSource
{
    const cvn::master::MeterReadings& readings;
    const cvn::master::MeterSettings& settings;
    const cvn::master::LoudnessHistory& history;
    MeterCommands& commands;
};
} // namespace cvn::remote
