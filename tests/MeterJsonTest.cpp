/*
 * Unit tests for the remote layer's text encoding of meter readings and loudness history, and for
 * reading values out of raw HTTP request text. Each test builds its inputs, calls appendFixed,
 * snapshotJson, historyJson, parseHistorySecs or parseSetRequest, and compares the result with an
 * exact string or a substring. Most tests are table driven: a local Case struct lists inputs with
 * expected results, and each expectation streams the input so a failure names the case.
 */
#include "metering/LoudnessHistory.h"
#include "metering/MeterReadings.h"
#include "remote/MeterJson.h"
#include "remote/RequestParsing.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>

using namespace cvn::remote;

TEST (MeterJson, FixedDecimalsKeepTheSignAndIgnoreTheLocale)
{
    struct Case
    {
        double value;
        int decimals;
        const char* text;
    };
    // Rounding cases: 0.125 is exact in binary and comes out as 0.12, while 0.005 is stored
    // slightly above itself and comes out as 0.01. A float -18.37 widened to double is not exactly
    // -18.37 but must still print as -18.37.
    const Case cases[] = { { -100.0, 2, "-100.00" }, { 0.0, 2, "0.00" }, { -18.37, 2, "-18.37" }, { -0.001, 2, "-0.00" },
                           { -0.0, 2, "-0.00" }, { 0.005, 2, "0.01" }, { 0.125, 2, "0.12" }, { -23.0, 1, "-23.0" },
                           { 3.0, 3, "3.000" }, { (double) -18.37f, 2, "-18.37" } };
    // The German numeric locale uses a comma as the decimal separator, so any locale-dependent
    // formatting inside appendFixed would show up as a comma in the output.
    const char* previous = std::setlocale (LC_NUMERIC, "de_DE.UTF-8"); // may be missing: then nothing changes
    for (const auto& c : cases)
    {
        std::string out;
        appendFixed (out, c.value, c.decimals);
        EXPECT_EQ (out, c.text) << c.value;
    }
    std::setlocale (LC_NUMERIC, "C");
    juce::ignoreUnused (previous);
}

TEST (MeterJson, SnapshotKeysDecimalsAndClamps)
{
    // Inheriting both bases lets one object serve as both arguments to snapshotJson.
    struct Meter : cvn::master::MeterReadings, cvn::master::MeterSettings
    {
    } p;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    p.vuL = 30.0f;            // clamped to 24
    p.vuR = nan;              // -60
    p.rmsL = -3.0103f;
    p.rmsR = -200.0f;         // -100
    p.peakL = 1.0f;           // 0 dB
    p.peakR = 0.0000001f;     // at the floor: -100
    p.truePeakL = -0.001f;    // keeps its sign: -0.00
    p.truePeakR = std::numeric_limits<float>::infinity(); // -100
    p.truePeakMax = 75.0f;    // 60, twice
    p.momentary = -200.691f;
    p.shortTerm = -18.37f;
    p.integrated = -23.004f;
    p.rolling = -23.006f;
    p.lra = nan;              // 0
    p.lufsMaxM = -9.5f;
    p.lufsAutoReset = false;
    p.referenceLevel = -30.0f; // -24
    p.targetLUFS = 3.0f;       // 0

    // Key order is fixed, so the whole string is compared. Meter values get two decimals and ref
    // and target get one, and truePeakMax appears again as tpMax.
    EXPECT_EQ (snapshotJson (p, p).toStdString(),
               "{\"vuL\":24.00,\"vuR\":-60.00,\"rmsL\":-3.01,\"rmsR\":-100.00,\"peakL\":0.00,\"peakR\":-100.00,"
               "\"truePeakL\":-0.00,\"truePeakR\":-100.00,\"truePeakMax\":60.00,\"momentary\":-100.00,"
               "\"shortTerm\":-18.37,\"integrated\":-23.00,\"rolling\":-23.01,\"lra\":0.00,\"lufsMaxM\":-9.50,"
               "\"tpMax\":60.00,\"lufsAuto\":false,\"ref\":-24.0,\"target\":0.0}");

    // A negative LRA is reported as 0, the same as NaN. Only the changed fields are checked, as
    // substrings.
    p.lra = -1.0f;
    p.lufsAutoReset = true;
    p.referenceLevel = -18.0f;
    const auto json = snapshotJson (p, p).toStdString();
    EXPECT_NE (json.find ("\"lra\":0.00,"), std::string::npos);
    EXPECT_NE (json.find ("\"lufsAuto\":true,\"ref\":-18.0,"), std::string::npos);
}

TEST (MeterJson, HistoryWindowsOnAFullStore)
{
    struct Case
    {
        int secs;
        int64_t step, n;
        const char* dt;
    };
    // 18000 entries at 10 Hz make 1800 seconds, which matches the cap.
    auto full = std::make_unique<cvn::master::LoudnessHistory>();
    for (int k = 0; k < 18000; ++k)
        full->append (-30.0f, -31.0f, -32.0f, -1.0f);

    // For example, 61 seconds are 610 entries, so the step is 2 and n is 305. 1800 seconds with
    // step 30 give n 600 and dt 3.000. 5000 seconds are capped at 1800, and 0 seconds become 1
    // second, which is 10 entries.
    for (const auto& c : { Case { 1800, 30, 600, "3.000" }, Case { 120, 2, 600, "0.200" }, Case { 60, 1, 600, "0.100" },
                           Case { 61, 2, 305, "0.200" }, Case { 5000, 30, 600, "3.000" }, Case { 0, 1, 10, "0.100" } })
    {
        const auto json = historyJson (*full, c.secs).toStdString();
        // Seconds below 2 are shown as 1, and anything above the 1800-second cap is shown as 1800.
        const int shownSecs = c.secs < 2 ? 1 : std::min (c.secs, 1800);
        const std::string head = "{\"hz\":10,\"secs\":" + std::to_string (shownSecs) + ",\"dt\":" + c.dt
                                 + ",\"n\":" + std::to_string (c.n) + ",\"cap\":1800,\"m\":[";
        EXPECT_EQ (json.substr (0, head.size()), head) << c.secs;
        // n values per series
        const auto m = json.substr (head.size(), json.find (']') - head.size());
        // Counting commas plus one only gives the count for a non-empty array, and every case here
        // has at least 10 values.
        EXPECT_EQ ((int64_t) std::count (m.begin(), m.end(), ',') + 1, c.n) << c.secs;
    }
}

TEST (MeterJson, HistoryBucketsTakeMaximaAndTheNewestIntegrated)
{
    auto h = std::make_unique<cvn::master::LoudnessHistory>();
    // An empty store reports n 0 with four empty arrays.
    EXPECT_EQ (historyJson (*h, 120).toStdString(),
               "{\"hz\":10,\"secs\":120,\"dt\":0.100,\"n\":0,\"cap\":1800,\"m\":[],\"s\":[],\"i\":[],\"tp\":[]}");

    // 50 entries are fewer than the bucket limit, so the step is 1. Momentary rises by 0.5 from
    // -40 to -15.5, and the last true peak of 75 is clamped to 60.
    for (int k = 0; k < 50; ++k)
        h->append (-40.0f + (float) k * 0.5f, -100.0f, (float) -k, k == 49 ? 75.0f : -3.0f);
    const auto json = historyJson (*h, 120).toStdString();
    // rfind at position 0 checks that the output starts with this prefix.
    EXPECT_EQ (json.rfind ("{\"hz\":10,\"secs\":120,\"dt\":0.100,\"n\":50,\"cap\":1800,", 0), 0u);
    EXPECT_NE (json.find ("\"m\":[-40.0,-39.5,"), std::string::npos);
    EXPECT_NE (json.find (",-15.5],\"s\":[-100.0,"), std::string::npos);
    EXPECT_NE (json.find (",-49.0],\"tp\":[-3.0,"), std::string::npos);
    EXPECT_NE (json.find (",60.0]}"), std::string::npos);

    // Buckets of three entries (secs 1800 over 1800 entries -> step 3).
    auto b = std::make_unique<cvn::master::LoudnessHistory>();
    for (int k = 0; k < 1800; ++k)
        b->append ((float) (k % 3) * -10.0f - 5.0f, (float) (k % 3) * 10.0f - 50.0f, (float) k * 0.1f - 50.0f, -100.0f);
    const auto bj = historyJson (*b, 180).toStdString();
    EXPECT_NE (bj.find ("\"dt\":0.300,\"n\":600,"), std::string::npos);
    EXPECT_NE (bj.find ("\"m\":[-5.0,-5.0,"), std::string::npos);     // max of -5, -15, -25
    EXPECT_NE (bj.find ("\"s\":[-30.0,-30.0,"), std::string::npos);   // max of -50, -40, -30
    // Integrated is k*0.1-50, so entries 2 and 5 give -49.8 and -49.5.
    EXPECT_NE (bj.find ("\"i\":[-49.8,-49.5,"), std::string::npos);   // newest of each bucket: entries 2, 5
}

TEST (RequestParsing, HistorySecs)
{
    struct Case
    {
        const char* request;
        int secs;
    };
    // With no query the default is 120. Non-numeric text gives 0, trailing text after the digits
    // is ignored, secs= is found in a header too, overflow saturates at INT_MAX, and a negative
    // value gives 0.
    const Case cases[] = {
        { "GET /hist HTTP/1.1\r\n\r\n", 120 },
        { "GET /hist?secs=300 HTTP/1.1\r\n\r\n", 300 },
        { "GET /hist?secs=abc HTTP/1.1\r\n\r\n", 0 },
        { "GET /hist?a=1&secs=45x HTTP/1.1\r\n\r\n", 45 },
        { "GET /hist HTTP/1.1\r\nX-Window: secs=61\r\n\r\n", 61 },
        { "GET /hist?secs=999999999999999999999999999999 HTTP/1.1\r\n\r\n", INT_MAX },
        { "GET /hist?secs=-5 HTTP/1.1\r\n\r\n", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (parseHistorySecs (c.request), c.secs) << c.request;
}

TEST (RequestParsing, SetQuery)
{
    struct Case
    {
        const char* request;
        const char* name;
        double value;
    };
    // The last p and v pair wins, and the name keeps its case. A missing or non-numeric v gives 0,
    // a leading number before a unit is kept, -1e999 overflows to -infinity, and percent escapes
    // are not decoded.
    const Case cases[] = {
        { "GET /set?p=ref&v=-18 HTTP/1.1", "ref", -18.0 },
        { "GET /set?v=-12.5&p=target HTTP/1.1", "target", -12.5 },
        { "GET /set?p=ref HTTP/1.1", "ref", 0.0 },
        { "GET /set?p=REF&v=-3 HTTP/1.1", "REF", -3.0 },
        { "GET /set?p=ref&v=-3&p=target&v=-9 HTTP/1.1", "target", -9.0 },
        { "GET /set?p=ref&v=abc HTTP/1.1", "ref", 0.0 },
        { "GET /set?p=ref&v=+6dB HTTP/1.1", "ref", 6.0 },
        { "GET /set?p=ref&v=1e3 HTTP/1.1", "ref", 1000.0 },
        { "GET /set?p=ref&v=-1e999 HTTP/1.1", "ref", -HUGE_VAL },
        { "GET /set?p=ref&v=%2D5 HTTP/1.1", "ref", 0.0 },
        { "GET /set?", "", 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto set = parseSetRequest (c.request);
        EXPECT_EQ (set.name, c.name) << c.request;
        EXPECT_EQ (set.value, c.value) << c.request;
    }
    // NaN is checked on its own because NaN never compares equal, not even to itself.
    EXPECT_TRUE (std::isnan (parseSetRequest ("GET /set?p=ref&v=nan HTTP/1.1").value));
}
