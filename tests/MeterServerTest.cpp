#include "HttpTestClient.h"
#include "MessagePump.h"
#include "ServedMeter.h"
#include "plugin/PluginProcessor.h"
#include "remote/MeterHttpServer.h"
#include "remote/MeterJson.h"
#include "remote/PortRegistry.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>

using namespace zarnell::test;
using Clock = std::chrono::steady_clock;

namespace
{
/** The ports the registry file records, by entry name. */
std::map<juce::String, int> registryPorts()
{
    std::map<juce::String, int> ports;
    const auto root = juce::JSON::parse (cvn::PortRegistry::regFile());
    if (auto* obj = root.getDynamicObject())
        for (const auto& entry : obj->getProperties())
            ports[entry.name.toString()] = (int) entry.value.getProperty ("port", 0);
    return ports;
}

juce::String ownKey() { return "Zarnell@" + juce::String ((int) getpid()); }

int portOf (const ZarnellProcessor& p) { return p.getServer() != nullptr ? p.getServer()->getBoundPort() : 0; }

double msSince (Clock::time_point t0) { return std::chrono::duration<double, std::milli> (Clock::now() - t0).count(); }


std::string statusAndType (const std::string& response)
{
    const auto end = response.find ("\r\nCache-Control");
    return response.substr (0, end);
}

const std::string kHeadPrefix = "HTTP/1.1 200 OK\r\nContent-Type: ";
} // namespace

TEST (MeterServer, RoutesByPrefixInOrder)
{
    ServedMeter p;
    const int port = p.port();
    ASSERT_GT (port, 0);

    struct Case
    {
        const char* request;
        const char* contentType; // nullptr: the exact body below with text/plain
        const char* bodyStart;
    };
    const Case cases[] = {
        { "GET /data HTTP/1.1\r\n\r\n", "application/json", "{\"vuL\":" },
        { "GET /data?x=1 HTTP/1.1\r\n\r\n", "application/json", "{\"vuL\":" },
        { "GET /database HTTP/1.1\r\n\r\n", "application/json", "{\"vuL\":" },
        { "GET /hist?secs=5 HTTP/1.1\r\n\r\n", "application/json", "{\"hz\":10,\"secs\":5," },
        { "GET /histogram HTTP/1.1\r\n\r\n", "application/json", "{\"hz\":10,\"secs\":120," },
        { "GET /set?p=zzz&v=1 HTTP/1.1\r\n\r\n", "text/plain", "ok" },
        { "GET /reset HTTP/1.1\r\n\r\n", "text/plain", "ok" },
        { "GET /links HTTP/1.1\r\n\r\n", "application/json", "[{\"name\":\"ALL\",\"path\":\"/m/all\"}," },
        { "GET / HTTP/1.1\r\n\r\n", "text/html; charset=utf-8", "<!DOCTYPE html>" },
        { "GET /index.html HTTP/1.1\r\n\r\n", "text/html; charset=utf-8", "<!DOCTYPE html>" },
        { "GET /m/anything/at/all HTTP/1.1\r\n\r\n", "text/html; charset=utf-8", "<!DOCTYPE html>" },
        { "GET /m/history HTTP/1.1\r\n\r\n", "text/html; charset=utf-8", "<!DOCTYPE html>" },
        { "GET /?x=1 HTTP/1.1\r\n\r\n", "text/plain", "404 Not Found" },
        { "POST /data HTTP/1.1\r\n\r\n", "text/plain", "404 Not Found" },
        { "HEAD / HTTP/1.1\r\n\r\n", "text/plain", "404 Not Found" },
        { "get /data HTTP/1.1\r\n\r\n", "text/plain", "404 Not Found" },
        { "GET /nothing HTTP/1.1\r\n\r\n", "text/plain", "404 Not Found" },
    };

    for (const auto& c : cases)
    {
        const auto response = fetch (port, c.request);
        EXPECT_EQ (statusAndType (response), kHeadPrefix + c.contentType) << c.request;
        EXPECT_TRUE (startsWith (bodyOf (response), c.bodyStart)) << c.request << " -> " << response.substr (0, 300);
    }

    // The stream prefix wins for /streamX too.
    RawClient stream (port);
    stream.send ("GET /streamX HTTP/1.1\r\n\r\n");
    EXPECT_TRUE (startsWith (stream.readFor (200), "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream;"));
}

TEST (MeterServer, ExactFraming)
{
    ServedMeter p;
    const int port = p.port();

    const std::string links = cvn::remote::linksJson().toStdString();
    EXPECT_EQ (fetch (port, "GET /links HTTP/1.1\r\n\r\n"),
               "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nCache-Control: no-store, no-cache, must-revalidate\r\n"
               "Access-Control-Allow-Origin: *\r\nConnection: close\r\nContent-Length: "
                   + std::to_string (links.size()) + "\r\n\r\n" + links);
    EXPECT_EQ (links, "[{\"name\":\"ALL\",\"path\":\"/m/all\"},{\"name\":\"VU\",\"path\":\"/m/vu\"},{\"name\":\"VU L\",\"path\":\"/m/vul\"},"
                      "{\"name\":\"VU R\",\"path\":\"/m/vur\"},{\"name\":\"LUFS\",\"path\":\"/m/lufs\"},"
                      "{\"name\":\"HISTORY\",\"path\":\"/m/history\"},{\"name\":\"RMS\",\"path\":\"/m/rms\"},"
                      "{\"name\":\"PEAK\",\"path\":\"/m/peak\"}]");

    const auto favicon = fetch (port, "GET /favicon.ico HTTP/1.1\r\n\r\n");
    EXPECT_EQ (favicon, "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    EXPECT_EQ (favicon.size(), 46u);

    EXPECT_EQ (bodyOf (fetch (port, "GET /data HTTP/1.1\r\n\r\n")), cvn::remote::snapshotJson (p, p).toStdString());

    // Content-Length counts UTF-8 bytes, not characters.
    juce::StreamingSocket listener;
    ASSERT_TRUE (listener.createListener (0, "127.0.0.1"));
    RawClient client (listener.getBoundPort());
    std::unique_ptr<juce::StreamingSocket> accepted (listener.waitForNextConnection());
    ASSERT_NE (accepted, nullptr);
    MeterHttpServer::sendHttpResponse (*accepted, "text/plain", juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9 \xe2\x82\xac"));
    accepted->close();
    const auto response = client.readAll();
    EXPECT_NE (response.find ("Content-Length: 9\r\n\r\n\xc3\xa9t\xc3\xa9 \xe2\x82\xac"), std::string::npos) << response;
}

TEST (MeterServer, EventStreamHeaderAndFrames)
{
    ServedMeter p;
    RawClient c (p.port());
    ASSERT_TRUE (c.send ("GET /stream HTTP/1.1\r\n\r\n"));

    const std::string header = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream; charset=utf-8\r\nCache-Control: no-cache, no-store\r\n"
                               "Connection: keep-alive\r\nAccess-Control-Allow-Origin: *\r\nX-Accel-Buffering: no\r\n\r\nretry: 1000\n\n";
    ASSERT_EQ (header.size(), 194u);

    // Frames "data: {snapshot}\n\n" follow, each a whole snapshot; how many a
    // second is measured by the server benchmark, not here.
    std::string bytes;
    for (const auto t0 = Clock::now(); msSince (t0) < 10000.0 && std::count (bytes.begin(), bytes.end(), '}') < 3;)
        bytes += c.readFor (100);
    ASSERT_EQ (bytes.substr (0, 194), header);
    int frames = 0;
    for (size_t at = 194; (at = bytes.find ("data: {\"vuL\":", at)) != std::string::npos; ++at)
    {
        if (bytes.find ("}\n\n", at) != std::string::npos)
            ++frames;
    }
    EXPECT_GE (frames, 2);
}

TEST (MeterServer, ClosedStreamEndsItsThread)
{
    ServedMeter p;
    const int port = p.port();
    {
        RawClient c (port);
        c.send ("GET /stream HTTP/1.1\r\n\r\n");
        c.readFor (150);
    } // the client goes away
    // Within a few frame periods the next write fails and the thread ends; the
    // next accept reaps it. Polled, as a slow (sanitized) build takes longer.
    const auto t0 = Clock::now();
    do
    {
        pumpMessages (100);
        fetch (port, "GET /data HTTP/1.1\r\n\r\n");
    } while (p.server.getNumConnections() > 1 && msSince (t0) < 5000.0);
    EXPECT_LE (p.server.getNumConnections(), 1);
}

TEST (MeterServer, SetAndResetArePostedToTheMessageThread)
{
    ZarnellProcessor p;
    const int port = portOf (p);

    struct Case
    {
        const char* query;
        float ref, target;
    };
    const Case cases[] = {
        { "p=ref&v=-18", -18.0f, -23.0f },
        { "p=ref", 0.0f, -23.0f },                // no value reads 0
        { "p=ref&v=-30", -24.0f, -23.0f },        // clamped
        { "v=-12&p=ref", -12.0f, -23.0f },        // value first
        { "p=REF&v=-5", -12.0f, -23.0f },         // upper case: nothing
        { "p=target&v=-40", -12.0f, -36.0f },
        { "p=target&v=5", -12.0f, 0.0f },
        { "p=target&v=nan", -12.0f, 0.0f },       // not a number: nothing
        { "p=ref&v=-inf", -24.0f, 0.0f },
        { "p=gain&v=-3", -24.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        const auto response = fetch (port, std::string ("GET /set?") + c.query + " HTTP/1.1\r\n\r\n");
        EXPECT_EQ (bodyOf (response), "ok") << c.query;
        drainPostedMessages();
        EXPECT_EQ (p.referenceLevel.load(), c.ref) << c.query;
        EXPECT_EQ (p.targetLUFS.load(), c.target) << c.query;
    }

    p.integrated = -20.0f;
    p.lra = 5.0f;
    EXPECT_EQ (bodyOf (fetch (port, "GET /reset HTTP/1.1\r\n\r\n")), "ok");
    EXPECT_EQ (p.integrated.load(), -20.0f); // not yet: the reset runs on the message thread
    drainPostedMessages();
    EXPECT_EQ (p.integrated.load(), -100.0f);
    EXPECT_EQ (p.rolling.load(), -100.0f);
    EXPECT_EQ (p.lra.load(), 0.0f);
}

TEST (MeterServer, ChangesPostedAfterTheProcessorIsGoneDoNothing)
{
    auto p = std::make_unique<ZarnellProcessor>();
    const int port = portOf (*p);
    EXPECT_EQ (bodyOf (fetch (port, "GET /set?p=ref&v=-3 HTTP/1.1\r\n\r\n")), "ok");
    EXPECT_EQ (bodyOf (fetch (port, "GET /reset HTTP/1.1\r\n\r\n")), "ok");
    p.reset(); // both calls are still queued
    // They run against a processor that no longer exists: nothing happens
    // (a fault here is a crash, or a sanitizer report).
    EXPECT_TRUE (drainPostedMessages());
}

TEST (MeterServer, RequestReading)
{
    ServedMeter p;
    const int port = p.port();

    // Split over several TCP segments: collected until the blank line arrives.
    {
        RawClient c (port);
        for (const char* part : { "GET /da", "ta HTTP/1.1\r\n", "Host: x\r\n", "\r\n" })
        {
            c.send (part);
            // A pause between the parts is what makes them separate segments
            // that the server reads one by one; nothing to wait for instead.
            std::this_thread::sleep_for (std::chrono::milliseconds (60));
        }
        EXPECT_TRUE (startsWith (bodyOf (c.readAll()), "{\"vuL\":"));
    }

    // A silent client gets no answer and is closed after about 600 ms.
    {
        RawClient c (port);
        const auto t0 = Clock::now();
        EXPECT_EQ (c.readAll (10000), "");
        EXPECT_TRUE (c.closedByPeer);
        EXPECT_GT (msSince (t0), 400.0);
        EXPECT_LT (msSince (t0), 6000.0);   // loose: a loaded machine runs late
    }

    // Routed on its first 2047 bytes even without a blank line.
    {
        RawClient c (port);
        c.send ("GET /links HTTP/1.1\r\nX-Pad: " + std::string (3000, 'a'));
        EXPECT_TRUE (startsWith (bodyOf (c.readAll()), "[{\"name\":"));
    }
}

TEST (MeterServer, PortChoice)
{
    auto first = std::make_unique<ZarnellProcessor>();
    const int firstPort = portOf (*first);
    ASSERT_GT (firstPort, 0);

    // The second instance is refused the first one's port and scans 9500 upwards, never port + 1.
    ZarnellProcessor second;
    EXPECT_NE (portOf (second), firstPort);
    EXPECT_GE (portOf (second), 9500);
    EXPECT_LE (portOf (second), 9999);
    EXPECT_EQ (second.getServerPort(), portOf (second));
    EXPECT_TRUE (second.getServerAddress().endsWith (":" + juce::String (portOf (second))));

    // One process shares one entry name: the later claim replaced the earlier one.
    EXPECT_EQ (registryPorts()[ownKey()], portOf (second));

    // A wish outside 1024..65535 is skipped; the scan still runs.
    for (const int wish : { 80, 70000 })
    {
        ServedMeter served (wish);
        EXPECT_GE (served.port(), 9500) << wish;
    }

    // Shutdown removes the entry (the first release of the shared name already did).
    first.reset();
    second.stopHttpServer();
    EXPECT_EQ (second.getServerPort(), MeterHttpServer::kPreferredPort);
    EXPECT_EQ (registryPorts().count (ownKey()), 0u);
}

TEST (MeterServer, AnotherProcessGetsAnotherPort)
{
    ZarnellProcessor p;
    const auto claimer = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("zarnell_port_claimer");
    ASSERT_TRUE (claimer.existsAsFile());

    const auto report = juce::File::createTempFile ("claimer");
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { claimer.getFullPathName(), report.getFullPathName() }, 0));
    juce::String out;
    for (int i = 0; i < 500 && out.isEmpty(); ++i)
    {
        juce::Thread::sleep (10);
        out = report.loadFileAsString();
    }
    const int childPort = out.fromFirstOccurrenceOf ("PORT ", false, false).getIntValue();
    EXPECT_GE (childPort, 9500) << out;
    EXPECT_NE (childPort, portOf (p));
    const auto childKey = "Zarnell@" + out.fromFirstOccurrenceOf ("PID ", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();
    EXPECT_EQ (registryPorts()[childKey], childPort) << cvn::PortRegistry::regFile().loadFileAsString();
    EXPECT_EQ (registryPorts()[ownKey()], portOf (p));

    // Killed, it cannot release its entry; the next claim anywhere finds it stale.
    child.kill();
    ASSERT_TRUE (child.waitForProcessToFinish (5000)); // reaped: its pid is no longer alive
    ZarnellProcessor next;
    EXPECT_EQ (registryPorts().count (childKey), 0u);
}

TEST (MeterServer, NoFreePortLeavesTheInstanceWorkingWithoutAServer)
{
    // Take every port the server may use.
    std::vector<std::unique_ptr<juce::StreamingSocket>> taken;
    for (int port : { 9880 })
        taken.push_back (std::make_unique<juce::StreamingSocket>()), taken.back()->createListener (port, "0.0.0.0");
    for (int port = 9500; port <= 9999; ++port)
        taken.push_back (std::make_unique<juce::StreamingSocket>()), taken.back()->createListener (port, "0.0.0.0");

    const auto t0 = Clock::now();
    ZarnellProcessor p;
    const double constructionMs = msSince (t0);
    EXPECT_EQ (portOf (p), 0);
    EXPECT_EQ (p.getServerPort(), 9880);
    EXPECT_GT (constructionMs, 400.0);
    EXPECT_LT (constructionMs, 3000.0);

    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> b (2, 512);
    b.clear();
    juce::MidiBuffer midi;
    p.processBlock (b, midi);
    EXPECT_EQ (p.peakL.load(), 0.0f);
}

TEST (MeterServer, DestructionEndsOpenStreamsAndJoinsEveryThread)
{
    const int threadsBefore = countThreads();
    auto p = std::make_unique<ServedMeter>();
    const int port = p->port();

    std::vector<std::unique_ptr<RawClient>> streams;
    for (int i = 0; i < 5; ++i)
    {
        streams.push_back (std::make_unique<RawClient> (port));
        streams.back()->send ("GET /stream HTTP/1.1\r\n\r\n");
    }
    for (auto& s : streams)
        s->readFor (100);
    EXPECT_GE (countThreads(), threadsBefore + 5);

    const auto t0 = Clock::now();
    p.reset();
    EXPECT_LT (msSince (t0), 2000.0); // streams notice the stop within a frame period
    for (auto& s : streams)
    {
        s->readAll (2000);
        EXPECT_TRUE (s->closedByPeer);
    }
    EXPECT_EQ (countThreads(), threadsBefore);
}

TEST (MeterServer, StalledReaderCannotHoldAWriteLongerThanTheSendTimeOut)
{
    juce::StreamingSocket listener;
    ASSERT_TRUE (listener.createListener (0, "127.0.0.1"));
    RawClient client (listener.getBoundPort(), 4096); // never reads
    std::unique_ptr<juce::StreamingSocket> accepted (listener.waitForNextConnection());
    ASSERT_NE (accepted, nullptr);
    MeterHttpServer::tuneSocket (*accepted);

    const auto t0 = Clock::now();
    MeterHttpServer::sendHttpResponse (*accepted, "text/plain", juce::String::repeatedString ("x", 64 << 20));
    const double ms = msSince (t0);
    EXPECT_GT (ms, 1000.0);
    EXPECT_LT (ms, 10000.0);
}

TEST (MeterServer, IdleFloodIsCappedAndTheServerRecovers)
{
    rlimit limit {};
    getrlimit (RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t> (limit.rlim_max, 8192);
    setrlimit (RLIMIT_NOFILE, &limit);

    ServedMeter p;
    const int port = p.port();
    const int threadsBefore = countThreads();

    std::vector<std::unique_ptr<RawClient>> flood;
    int maxThreads = 0;
    for (int i = 0; i < 1000; ++i)
    {
        flood.push_back (std::make_unique<RawClient> (port));
        if (i % 50 == 0)
            maxThreads = std::max (maxThreads, countThreads());
    }
    juce::Thread::sleep (100);
    maxThreads = std::max (maxThreads, countThreads());
    EXPECT_LE (maxThreads, threadsBefore + MeterHttpServer::kMaxConnections + 2);

    flood.clear();
    const auto t0 = Clock::now();
    std::string answer;
    // Answered again as soon as the flood's connections are gone (within a
    // few seconds even on a loaded machine).
    while (msSince (t0) < 10000.0 && answer.empty())
        answer = bodyOf (fetch (port, "GET /data HTTP/1.1\r\n\r\n", 1000));
    EXPECT_TRUE (startsWith (answer, "{\"vuL\":"));
    EXPECT_LT (msSince (t0), 5000.0);
}
