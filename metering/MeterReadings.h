#pragma once

#include <atomic>

namespace cvn::master
{
/** The published readings: what the displays, the web page and the JSON
    routes show. Every field is a single lock-free atomic, so a reader may see
    values of two consecutive blocks mixed, never a torn value. The names are
    those of the JSON snapshot.

    Writers: the metering chain on the audio thread (or on the thread that
    feeds a file), and MeteringChain::showReset, which any thread may call to
    show the floors of a restarted measurement at once. */
struct MeterReadings
{
    std::atomic<float> peakL { 0.0f }, peakR { 0.0f }; // linear block peaks of the front pair
    std::atomic<float> vuL { -60.0f }, vuR { -60.0f };
    std::atomic<float> rmsL { -100.0f }, rmsR { -100.0f }, rmsCombined { -100.0f };
    std::atomic<float> samplePeakHold { -100.0f };
    std::atomic<float> momentary { -100.0f }, shortTerm { -100.0f };
    // `rolling` always equals `integrated`: older pages and scripts read it.
    std::atomic<float> integrated { -100.0f }, rolling { -100.0f };
    std::atomic<float> lra { 0.0f };
    // `truePeakL` and `truePeakR` are both the block's true peak over every
    // channel, kept under both names for older pages and scripts.
    std::atomic<float> truePeakL { -100.0f }, truePeakR { -100.0f }, truePeakMax { -100.0f };
    std::atomic<float> lufsMaxM { -100.0f };
    std::atomic<bool> transportPlaying { false };
};

/** The two VU styles, "TRADITIONAL" and "MD": of the face (`meterFace`) and of
    the needle's ballistics (`vuSpeed`). Stored as ints, in the settings and in
    saved state; any value other than 1 means "MD". */
enum class VuMode : int
{
    md = 0,
    traditional = 1
};

inline bool isTraditional (int storedMode) noexcept { return storedMode == (int) VuMode::traditional; }

/** The user's settings: written by the message thread (editor, presets, saved
    state, the server's posted commands), read by the audio thread every block. */
struct MeterSettings
{
    /** The level (dBFS) that reads 0 VU. */
    static constexpr float kReferenceMin = -24.0f, kReferenceMax = 0.0f, kReferenceDefault = -10.0f;
    /** The loudness target (LUFS). */
    static constexpr float kTargetMin = -36.0f, kTargetMax = 0.0f, kTargetDefault = -23.0f;
    /** The VU needle's speed (ms); 150 is neutral. */
    static constexpr float kVuSpeedMsDefault = 150.0f;

    std::atomic<float> referenceLevel { kReferenceDefault };
    std::atomic<float> vuSpeedMs { kVuSpeedMsDefault };
    std::atomic<float> targetLUFS { kTargetDefault };
    std::atomic<int> meterFace { (int) VuMode::traditional };
    std::atomic<int> vuSpeed { (int) VuMode::md };
    std::atomic<bool> lufsAutoReset { true };
};
} // namespace cvn::master
