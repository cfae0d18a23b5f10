#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace zarnell::test
{
/** A raw TCP client on 127.0.0.1, so that tests see the exact bytes the server writes. */
class RawClient
{
public:
    explicit RawClient (int port, int receiveBuffer = 0)
    {
        fd = ::socket (AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0)
            setsockopt (fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof (receiveBuffer));
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons ((uint16_t) port);
        addr.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        connected = ::connect (fd, (sockaddr*) &addr, sizeof (addr)) == 0;
    }

    ~RawClient() { close(); }

    void close()
    {
        if (fd >= 0)
            ::close (fd);
        fd = -1;
    }

    bool send (const std::string& bytes) { return ::send (fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == (ssize_t) bytes.size(); }

    /** Reads until the server closes or `timeoutMs` passes without data; returns what arrived. */
    std::string readAll (int timeoutMs = 3000, size_t limit = 1 << 24)
    {
        return read ([timeoutMs] { return timeoutMs; }, limit);
    }

    /** Reads for `ms` milliseconds whatever arrives. */
    std::string readFor (int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
        return read ([end] {
            return (int) std::max<long long> (0, std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now()).count());
        }, 1 << 24, true);
    }

    int fd = -1;
    bool connected = false;
    bool closedByPeer = false;

private:
    /** Receives until the peer closes, `limit` bytes arrived, or a wait of
        `nextWaitMs()` passes without data (with `untilDeadline`, until the
        wait it gives has shrunk to zero). */
    template <typename NextWait>
    std::string read (NextWait nextWaitMs, size_t limit, bool untilDeadline = false)
    {
        std::string out;
        char buffer[65536];
        while (out.size() < limit)
        {
            const int wait = nextWaitMs();
            if (untilDeadline && wait <= 0)
                break;
            pollfd p { fd, POLLIN, 0 };
            if (::poll (&p, 1, wait) <= 0)
            {
                if (untilDeadline)
                    continue;
                break;
            }
            const auto n = ::recv (fd, buffer, sizeof (buffer), 0);
            if (n <= 0)
            {
                closedByPeer = true;
                break;
            }
            out.append (buffer, (size_t) n);
        }
        return out;
    }
};

/** One request, the whole answer. */
inline std::string fetch (int port, const std::string& request, int timeoutMs = 3000)
{
    RawClient c (port);
    if (! c.connected || ! c.send (request))
        return {};
    return c.readAll (timeoutMs);
}

inline bool startsWith (const std::string& text, const std::string& prefix)
{
    return text.compare (0, prefix.size(), prefix) == 0;
}

inline std::string bodyOf (const std::string& response)
{
    const auto at = response.find ("\r\n\r\n");
    return at == std::string::npos ? std::string() : response.substr (at + 4);
}

inline int countThreads()
{
    int n = 0;
    if (auto* dir = ::opendir ("/proc/self/task"))
    {
        while (auto* e = ::readdir (dir))
            if (e->d_name[0] != '.')
                ++n;
        ::closedir (dir);
    }
    return n;
}
} // namespace zarnell::test
