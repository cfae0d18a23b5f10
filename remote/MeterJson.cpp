/*
 * Builds the JSON texts the meter server sends: a snapshot of current levels and settings, a
 * down-sampled window of the loudness history and a fixed list of view links. Every number goes
 * through sanitise, which replaces non-finite values with a fallback and clamps the rest. Numbers
 * are written in fixed notation with std::to_chars, so the output never contains NaN or infinity.
 * Keys are appended by hand into a std::string, and addKey decides where commas go.
 */
#include "remote/MeterJson.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace cvn::remote
{
void appendFixed (std::string& out, double value, int decimals)
{
    char buffer[64];
    // Fixed notation with a set number of decimals: -23.456 with 1 decimal gives -23.5. to_chars
    // ignores the locale, so the decimal mark is always a point.
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, decimals);
    out.append (buffer, result.ptr);
}

float sanitise (float value, float fallback, float lo, float hi) noexcept
{
    // Non-finite values take the fallback and the rest are clamped. For example, NaN gives the
    // fallback, and 75 with hi 60 gives 60.
    if (! std::isfinite (value))
        return fallback;
    return std::clamp (value, lo, hi);
}

namespace
{
void addKey (std::string& out, const char* key)
{
    // out starts as the opening brace, so a size of 1 means no key has been written yet and no
    // comma is needed; every later key gets a leading comma.
    out += out.size() > 1 ? ",\"" : "\"";
    out += key;
    out += "\":";
}

void addLevel (std::string& out, const char* key, float value, float fallback, float lo, float hi, int decimals = 2)
{
    addKey (out, key);
    appendFixed (out, (double) sanitise (value, fallback, lo, hi), decimals);
}

float peakToDb (float linear) noexcept
{
    // Values at or below 1e-7, and non-finite ones, map to -100 dB. Otherwise 0.5 becomes about
    // -6.02 dB and 1.0 becomes 0.
    if (! std::isfinite (linear) || linear <= 0.0000001f)
        return -100.0f;
    return 20.0f * std::log10 (linear);
}
} // namespace

juce::String snapshotJson (const cvn::master::MeterReadings& p, const cvn::master::MeterSettings& settings)
{
    std::string out;
    out.reserve (440);
    out += "{";
    addLevel (out, "vuL", p.vuL.load(), -60.0f, -60.0f, 24.0f);
    addLevel (out, "vuR", p.vuR.load(), -60.0f, -60.0f, 24.0f);
    addLevel (out, "rmsL", p.rmsL.load(), -100.0f, -100.0f, 60.0f);
    addLevel (out, "rmsR", p.rmsR.load(), -100.0f, -100.0f, 60.0f);
    addLevel (out, "peakL", peakToDb (p.peakL.load()), -100.0f, -100.0f, 60.0f);
    addLevel (out, "peakR", peakToDb (p.peakR.load()), -100.0f, -100.0f, 60.0f);
    addLevel (out, "truePeakL", p.truePeakL.load(), -100.0f, -100.0f, 60.0f);
    addLevel (out, "truePeakR", p.truePeakR.load(), -100.0f, -100.0f, 60.0f);
    // truePeakMax is loaded once and written under two keys, so both keys always carry the same
    // number.
    const float tpMax = p.truePeakMax.load();
    addLevel (out, "truePeakMax", tpMax, -100.0f, -100.0f, 60.0f);
    addLevel (out, "momentary", p.momentary.load(), -100.0f, -100.0f, 60.0f);
    addLevel (out, "shortTerm", p.shortTerm.load(), -100.0f, -100.0f, 60.0f);
    addLevel (out, "integrated", p.integrated.load(), -100.0f, -100.0f, 60.0f);
    addLevel (out, "rolling", p.rolling.load(), -100.0f, -100.0f, 60.0f);
    addLevel (out, "lra", p.lra.load(), 0.0f, 0.0f, 60.0f);
    addLevel (out, "lufsMaxM", p.lufsMaxM.load(), -100.0f, -100.0f, 60.0f);
    addLevel (out, "tpMax", tpMax, -100.0f, -100.0f, 60.0f);
    addKey (out, "lufsAuto");
    out += settings.lufsAutoReset.load() ? "true" : "false";
    using Settings = cvn::master::MeterSettings;
    // A non-finite setting falls back to its minimum; both settings are written with one decimal.
    addLevel (out, "ref", settings.referenceLevel.load(), Settings::kReferenceMin, Settings::kReferenceMin, Settings::kReferenceMax, 1);
    addLevel (out, "target", settings.targetLUFS.load(), Settings::kTargetMin, Settings::kTargetMin, Settings::kTargetMax, 1);
    out += "}";
    return juce::String (out);
}

juce::String historyJson (const cvn::master::LoudnessHistory& history, int secs)
{
    using cvn::master::LoudnessHistory;
    // Any secs below 2, including 0 and negatives, becomes 1, and larger requests are capped at
    // kSeconds.
    secs = secs < 2 ? 1 : std::min (secs, LoudnessHistory::kSeconds);

    const int64_t available = std::min<int64_t> (history.count(), LoudnessHistory::kCapacity);
    // The history holds 10 entries a second. wanted counts entries and is limited to both what has
    // been written and what the ring can hold.
    const int64_t wanted = std::min<int64_t> ((int64_t) secs * 10, available);
    int64_t step = 1, n = wanted;
    // More than 600 entries are merged into buckets of step entries so that at most 600 points go
    // out. Example: 3000 wanted gives step 5 and n 600; 601 gives step 2 and n 301.
    if (wanted > 600)
    {
        step = (wanted + 599) / 600;
        n = (wanted + step - 1) / step;
    }

    std::string m, s, i, tp;
    for (auto* a : { &m, &s, &i, &tp })
    {
        a->reserve ((size_t) (n * 8 + 16));
        *a += "[";
    }

    auto maxOf = [] (float current, float v) { return v > current ? v : current; }; // NaN never wins

    for (int64_t b = 0; b < n; ++b)
    {
        // Momentary, short-term and true peak keep the bucket's maximum, while integrated keeps
        // its last value. A bucket whose values are all NaN reports -100 for the three maxima.
        float bm = -100.0f, bs = -100.0f, btp = -100.0f, bi = -100.0f;
        const int64_t last = std::min ((b + 1) * step, wanted);
        for (int64_t k = b * step; k < last; ++k)
        {
            // A fresh count for every sample: an entry appended meanwhile shifts
            // the rest of the window by one entry, never reads a torn value.
            const int64_t count = history.count();
            // Index k counts forward from the oldest wanted entry, which is wanted entries back
            // from count. The double modulo keeps the slot in 0..kCapacity-1 even when count -
            // wanted + k is negative.
            const auto slot = (int) (((count - wanted + k) % LoudnessHistory::kCapacity + LoudnessHistory::kCapacity)
                                     % LoudnessHistory::kCapacity);
            const auto e = history.slot (slot);
            bm = maxOf (bm, e.momentary);
            bs = maxOf (bs, e.shortTerm);
            btp = maxOf (btp, e.truePeakMax);
            bi = e.integrated;
        }

        const char* sep = b == 0 ? "" : ",";
        const std::pair<std::string*, float> series[] = { { &m, bm }, { &s, bs }, { &i, bi }, { &tp, btp } };
        for (const auto& [a, v] : series)
        {
            *a += sep;
            appendFixed (*a, (double) sanitise (v, -100.0f, -100.0f, 60.0f), 1);
        }
    }

    std::string out;
    out.reserve ((size_t) (n * 34 + 128));
    out += "{\"hz\":10,\"secs\":" + std::to_string (secs) + ",\"dt\":";
    // dt is the time between points in seconds: step 5 at 10 Hz gives 0.500.
    appendFixed (out, (double) step / 10.0, 3);
    out += ",\"n\":" + std::to_string (n) + ",\"cap\":" + std::to_string (LoudnessHistory::kSeconds);
    // Each series was opened with a bracket when it was reserved and is closed here.
    out += ",\"m\":" + m + "]";
    out += ",\"s\":" + s + "]";
    out += ",\"i\":" + i + "]";
    out += ",\"tp\":" + tp + "]";
    out += "}";
    return juce::String (out);
}

juce::String linksJson()
{
    return "[{\"name\":\"ALL\",\"path\":\"/m/all\"},{\"name\":\"VU\",\"path\":\"/m/vu\"},"
           "{\"name\":\"VU L\",\"path\":\"/m/vul\"},{\"name\":\"VU R\",\"path\":\"/m/vur\"},"
           "{\"name\":\"LUFS\",\"path\":\"/m/lufs\"},{\"name\":\"HISTORY\",\"path\":\"/m/history\"},"
           "{\"name\":\"RMS\",\"path\":\"/m/rms\"},{\"name\":\"PEAK\",\"path\":\"/m/peak\"}]";
}
} // namespace cvn::remote
