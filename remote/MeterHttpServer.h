#pragma once

#include "remote/MeterSource.h"
#include "remote/PortRegistry.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/** The instance's meter service: claims a port (its wish, then 9500..9999),
    listens on all IPv4 interfaces and gives every connection a thread of its
    own, which answers one request or keeps an event stream going.

    Threads: created and destroyed on the message thread; `run` is the server
    thread (claim and accept); each connection runs on its own std::thread and
    reads the meter's atomics and history without locks. Setting changes and
    resets go to the meter's commands, which carry them to the message thread. */
class MeterHttpServer final : public juce::Thread
{
public:
    /** The port every instance asks for first; the rest take one of 9500 .. 9999. */
    static constexpr int kPreferredPort = 9880;
    /** At most this many connection threads at once: a flood of idle clients
        must not pile up threads in the host. */
    static constexpr int kMaxConnections = 64;
    /** A client that stops reading cannot hold a write (and shutdown) longer. */
    static constexpr int kSendTimeoutMs = 2000;

    /** Message thread. Starts nothing. */
    MeterHttpServer (cvn::remote::MeterSource meter, int port);
    /** Message thread: stops accepting, ends every connection and stream, joins
        all threads and releases the registry entry. */
    ~MeterHttpServer() override;

    void run() override;

    /** Any thread: 0 until a port is claimed and listening. */
    int getBoundPort() const noexcept { return boundPort.load(); }
    /** Any thread: connection threads not yet reaped. */
    int getNumConnections();

    /** Sets TCP_NODELAY and a send time-out on an accepted socket. */
    static void tuneSocket (juce::StreamingSocket& s);

    /** Connection thread: reads one request and answers it. */
    void handleClient (juce::StreamingSocket& s);
    /** Connection thread: about 30 snapshots a second until the client goes or the server stops. */
    void serveStream (juce::StreamingSocket& s);
    /** Any thread: one complete 200 response in one write. */
    static void sendHttpResponse (juce::StreamingSocket& s, const juce::String& contentType, const juce::String& body);

    juce::String buildJsonResponse() const;
    juce::String buildHistoryJson (int secs) const;
    static juce::String buildHtmlPage();

    /** Answers a request text as the connection thread would, writing to `s`. */
    void routeRequest (juce::StreamingSocket& s, const std::string& request);

private:
    struct Conn
    {
        std::thread thread;
        std::atomic<bool> done { false };
    };

    bool tryPort (int port);
    void reapFinishedConns();
    bool shouldStop() const noexcept { return stopping.load() || threadShouldExit(); }
    void postSetting (const std::string& name, double value);
    void postReset();

    const cvn::remote::MeterSource meter;
    const int requestedPort;
    std::atomic<int> boundPort { 0 };
    std::atomic<bool> stopping { false };
    cvn::PortRegistry registry;
    juce::StreamingSocket listener;
    std::vector<std::unique_ptr<Conn>> conns;
    std::mutex connsMutex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterHttpServer)
};
