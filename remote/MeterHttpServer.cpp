/*
 * Runs a small HTTP server on a juce::Thread. run claims a port, accepts connections and gives
 * each one its own std::thread. That thread reads one request head and routes it by path prefix.
 * It then either writes one complete response or keeps a server-sent event stream of meter
 * snapshots going. The conns list, guarded by connsMutex, pairs each connection thread with a done
 * flag; the accept loop reaps finished entries and the destructor joins the rest. Shutdown depends
 * on the destructor's order: stop flags first, then closing the listener, then joining. Settings
 * posted over HTTP are clamped and handed to the meter's commands.
 */
#include "remote/MeterHttpServer.h"
#include "remote/MeterJson.h"
#include "remote/RequestParsing.h"
#include "remote/WebPage.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace
{
/** Writes all bytes, treating the whole as one write. MSG_NOSIGNAL: a client
    that has gone away yields an error here, never SIGPIPE in the host. The
    socket's send time-out ends a write to a client that stopped reading. */
bool writeAll (juce::StreamingSocket& s, const char* data, size_t size)
{
    const int fd = s.getRawSocketHandle();
    if (fd < 0)
        return false;

    // send may take only part of the data, so the loop moves past what went out and sends the
    // rest, and retries when a signal interrupted it. Zero bytes or any other error, including the
    // send time-out, ends the write as failed.
    while (size > 0)
    {
        const auto sent = ::send (fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= (size_t) sent;
    }
    return true;
}

bool writeAll (juce::StreamingSocket& s, const std::string& text)
{
    return writeAll (s, text.data(), text.size());
}

bool startsWith (const std::string& text, const char* prefix)
{
    // rfind starting at position 0 can only match at the very start, so this is a prefix test.
    return text.rfind (prefix, 0) == 0;
}
} // namespace

MeterHttpServer::MeterHttpServer (cvn::remote::MeterSource source, int port)
    : juce::Thread ("MeterHttpServer"), meter (source), requestedPort (port)
{
}

MeterHttpServer::~MeterHttpServer()
{
    // Both flags are raised first so that run, handleClient and serveStream all see the stop
    // before the listener closes and the joins begin.
    stopping = true;
    signalThreadShouldExit();
    listener.close(); // unblocks a waiting accept
    stopThread (3000);

    // The list is swapped out under the lock and joined outside it, so the mutex is not held while
    // threads finish.
    std::vector<std::unique_ptr<Conn>> taken;
    {
        std::lock_guard<std::mutex> lock (connsMutex);
        taken.swap (conns);
    }
    // Connection loops notice `stopping` within one poll (at most 50 ms); a
    // blocked write gives up after the send time-out.
    for (auto& c : taken)
        if (c->thread.joinable())
            c->thread.join();

    // The registry entry is released only after the accept thread and every connection thread have
    // ended.
    registry.release();
}

int MeterHttpServer::getNumConnections()
{
    std::lock_guard<std::mutex> lock (connsMutex);
    return (int) conns.size();
}

bool MeterHttpServer::tryPort (int port)
{
    // Ports below 1024 are refused. A port counts as claimed only when both the listener and the
    // registry accept it; if the registry refuses, the listener is closed again so the next try
    // starts from a closed socket.
    if (port < 1024 || port > 65535)
        return false;
    if (! listener.createListener (port, "0.0.0.0"))
        return false;
    if (! registry.claim (port, "Zarnell"))
    {
        listener.close();
        return false;
    }
    return true;
}

void MeterHttpServer::run()
{
    // Example: if requestedPort 9880 is taken, the loop tries 9500, 9501 and so on. A
    // requestedPort inside 9500..9999 is skipped there because it already failed, and a stop
    // request ends the search early.
    int port = 0;
    if (tryPort (requestedPort))
        port = requestedPort;

    for (int p = 9500; port == 0 && p <= 9999 && ! threadShouldExit(); ++p)
        if (p != requestedPort && tryPort (p))
            port = p;

    // With no port found, run ends and getBoundPort keeps returning 0.
    if (port == 0)
        return;

    boundPort = port;

    while (! threadShouldExit())
    {
        // Closing the listener from the destructor makes this wait return null, which ends the
        // loop.
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
        if (client == nullptr)
            return;
        if (threadShouldExit())
            return;

        tuneSocket (*client);
        // Finished threads are reaped before the cap check so they no longer count toward
        // kMaxConnections.
        reapFinishedConns();

        // Beyond the cap a connection is closed at once without an answer.
        if (getNumConnections() >= kMaxConnections)
            continue;

        // The Conn exists before its thread so the lambda can hold a raw pointer to it. That
        // pointer stays valid because the Conn is owned here, and then by conns, until the thread
        // has been joined.
        auto conn = std::make_unique<Conn>();
        auto* record = conn.get();
        // The socket leaves its unique_ptr so the lambda can take it over; inside the thread a new
        // unique_ptr owns and deletes it.
        auto* socket = client.release();
        try
        {
            conn->thread = std::thread ([this, record, socket] {
                std::unique_ptr<juce::StreamingSocket> owned (socket);
                handleClient (*owned);
                owned->close();
                // done is set as the last step, after the socket is closed, so a reaped thread is
                // already finished and its join returns promptly.
                record->done = true;
            });
        }
        catch (...)
        {
            // No thread could be made: close this connection, keep accepting.
            delete socket;
            continue;
        }

        std::lock_guard<std::mutex> lock (connsMutex);
        conns.push_back (std::move (conn));
    }
}

void MeterHttpServer::reapFinishedConns()
{
    std::vector<std::unique_ptr<Conn>> finished;
    {
        std::lock_guard<std::mutex> lock (connsMutex);
        // Walking from the back lets erase remove an entry without shifting the entries not yet
        // visited.
        for (int i = (int) conns.size() - 1; i >= 0; --i)
        {
            if (conns[(size_t) i]->done.load())
            {
                finished.push_back (std::move (conns[(size_t) i]));
                conns.erase (conns.begin() + i);
            }
        }
    }

    // The joins run after the lock is released, so getNumConnections and the accept loop are not
    // held up by a thread that is still unwinding.
    for (auto& c : finished)
        if (c->thread.joinable())
            c->thread.join();
}

void MeterHttpServer::tuneSocket (juce::StreamingSocket& s)
{
    const int fd = s.getRawSocketHandle();
    if (fd < 0)
        return;

    const int one = 1;
    // TCP_NODELAY sends each small response or stream frame at once instead of holding it to merge
    // with later data.
    setsockopt (fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof (one));

    timeval timeout {};
    // Example: kSendTimeoutMs 2000 gives tv_sec 2 and tv_usec 0; a value of 2500 would give 2 and
    // 500000.
    timeout.tv_sec = kSendTimeoutMs / 1000;
    timeout.tv_usec = (kSendTimeoutMs % 1000) * 1000;
    setsockopt (fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof (timeout));
}

void MeterHttpServer::handleClient (juce::StreamingSocket& s)
{
    // Reads ask for at most 2047 minus what is already held, so the buffer never fills past 2047
    // bytes.
    char buffer[2048] = {};
    int received = 0;

    // Up to 30 waits of 20 ms give a client about 600 ms to send its request head; a wait that
    // finds no data uses up one of the 30.
    for (int poll = 0; poll < 30; ++poll)
    {
        if (shouldStop())
            break;
        if (s.waitUntilReady (true, 20) != 1)
            continue;

        const int n = s.read (buffer + received, 2047 - received, false);
        // A read of zero or less means the client closed or failed; whatever has arrived so far is
        // still routed.
        if (n <= 0)
            break;
        received += n;
        // Reading stops once the blank line ending the head arrives or 2047 bytes are held; a
        // longer head is answered from those first bytes.
        if (received > 2046 || std::string (buffer, (size_t) received).find ("\r\n\r\n") != std::string::npos)
            break;
    }

    // A client that sent nothing gets no answer at all.
    if (received == 0)
        return;

    routeRequest (s, std::string (buffer, (size_t) received));
}

void MeterHttpServer::routeRequest (juce::StreamingSocket& s, const std::string& request)
{
    // Prefixes are tested in order and the first match wins. /stream occupies this connection
    // thread for as long as the stream lasts.
    if (startsWith (request, "GET /stream"))
        serveStream (s);
    else if (startsWith (request, "GET /data"))
        sendHttpResponse (s, "application/json", buildJsonResponse());
    else if (startsWith (request, "GET /hist"))
        sendHttpResponse (s, "application/json", buildHistoryJson (cvn::remote::parseHistorySecs (request)));
    else if (startsWith (request, "GET /set?"))
    {
        // The answer is ok whether or not the name was recognised and the value applied.
        const auto set = cvn::remote::parseSetRequest (request);
        postSetting (set.name, set.value);
        sendHttpResponse (s, "text/plain", "ok");
    }
    else if (startsWith (request, "GET /reset"))
    {
        postReset();
        sendHttpResponse (s, "text/plain", "ok");
    }
    else if (startsWith (request, "GET /favicon"))
        writeAll (s, std::string ("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"));
    else if (startsWith (request, "GET /links"))
        sendHttpResponse (s, "application/json", cvn::remote::linksJson());
    else if (startsWith (request, "GET /m/") || startsWith (request, "GET / ") || startsWith (request, "GET / HTTP")
             || startsWith (request, "GET /index"))
        sendHttpResponse (s, "text/html; charset=utf-8", buildHtmlPage());
    else
        sendHttpResponse (s, "text/plain", "404 Not Found");
}

void MeterHttpServer::sendHttpResponse (juce::StreamingSocket& s, const juce::String& contentType, const juce::String& body)
{
    // Content-Length counts the UTF-8 bytes of the body, not its characters, so a page with
    // non-ASCII text still gets the right length. The result of the write is ignored, and the
    // connection closes afterwards either way.
    const auto utf8 = body.toStdString();
    std::string response = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType.toStdString()
                           + "\r\nCache-Control: no-store, no-cache, must-revalidate\r\nAccess-Control-Allow-Origin: *"
                             "\r\nConnection: close\r\nContent-Length: "
                           + std::to_string (utf8.size()) + "\r\n\r\n";
    response += utf8;
    writeAll (s, response);
}

void MeterHttpServer::serveStream (juce::StreamingSocket& s)
{
    // The head has no Content-Length and keeps the connection open. retry: 1000 asks an
    // EventSource client to reconnect after 1000 ms, and X-Accel-Buffering: no asks a proxy that
    // honours it not to buffer frames.
    static const std::string header =
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream; charset=utf-8\r\nCache-Control: no-cache, no-store\r\n"
        "Connection: keep-alive\r\nAccess-Control-Allow-Origin: *\r\nX-Accel-Buffering: no\r\n\r\nretry: 1000\n\n";
    if (! writeAll (s, header))
        return;

    constexpr double framePeriodMs = 1000.0 / 30.0;
    double deadline = juce::Time::getMillisecondCounterHiRes();
    if (threadShouldExit())
        return;

    for (;;)
    {
        if (stopping.load())
            return;
        // Each frame is one event: data: followed by the snapshot JSON and a blank line. A failed
        // write means the client went away or stopped reading.
        if (! writeAll (s, "data: " + buildJsonResponse().toStdString() + "\n\n"))
            return;

        // Deadlines advance from the previous deadline rather than from now, so write time does
        // not slow the rate. Example: a frame finishing 10 ms late gives lag 23 and a 23 ms sleep.
        // The sleep never exceeds 50 ms, so a stop is noticed soon.
        deadline += framePeriodMs;
        const double now = juce::Time::getMillisecondCounterHiRes();
        const auto lag = (int) (deadline - now);
        juce::Thread::sleep (std::clamp (lag, 1, 50));
        // After a stall the schedule restarts instead of catching up.
        if (lag <= 0)
            deadline = now + framePeriodMs;
        if (threadShouldExit())
            return;
    }
}

juce::String MeterHttpServer::buildJsonResponse() const
{
    return cvn::remote::snapshotJson (meter.readings, meter.settings);
}

juce::String MeterHttpServer::buildHistoryJson (int secs) const
{
    return cvn::remote::historyJson (meter.history, secs);
}

juce::String MeterHttpServer::buildHtmlPage()
{
    // The length is passed explicitly, so exactly kWebPageSize bytes of kWebPage are decoded as
    // UTF-8.
    return juce::String::fromUTF8 (cvn::remote::kWebPage, (int) cvn::remote::kWebPageSize);
}

void MeterHttpServer::postSetting (const std::string& name, double value)
{
    // A value that is not a number changes nothing.
    if (std::isnan (value))
        return;

    using Settings = cvn::master::MeterSettings;
    // Names other than ref and target are ignored. Values are clamped to the settings' ranges, so
    // ref=999 sends kReferenceMax and infinity clamps the same way. The NaN test matters because
    // std::clamp would pass a NaN through unchanged.
    if (name == "ref")
        meter.commands.setReferenceLevel ((float) std::clamp (value, (double) Settings::kReferenceMin, (double) Settings::kReferenceMax));
    else if (name == "target")
        meter.commands.setTargetLoudness ((float) std::clamp (value, (double) Settings::kTargetMin, (double) Settings::kTargetMax));
}

void MeterHttpServer::postReset()
{
    meter.commands.resetIntegratedLoudness();
}
