/*
 * Chooses the host a phone on the LAN should use to reach the server, and builds the server's URL.
 * findLanHost gives the address that routeProbeAddress gets from the kernel, plus every interface
 * address, to chooseLanHost, which filters both with isAcceptableLanAddress. makeServerAddress
 * then joins the host and the port.
 */
#include "remote/ServerAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cvn
{
namespace
{
// Any routable address outside the local network selects the default route;
// a public DNS resolver's is used. Nothing is ever sent to it.
constexpr const char* kProbeTarget = "8.8.8.8";
// The port only completes the socket address; connect on a datagram socket sends no packet.
constexpr int kProbePort = 53;
} // namespace

bool isAcceptableLanAddress (const juce::String& address)
{
    return address.isNotEmpty()
        && address != "127.0.0.1"
        && ! address.startsWith ("169.254.")
        && ! address.startsWith ("10.7.0.");
}

juce::String routeProbeAddress()
{
    // Connecting a UDP socket makes the kernel choose the route and the local address, which
    // getsockname then reads back.
    const int fd = ::socket (AF_INET, SOCK_DGRAM, 0);

    if (fd < 0)
        return {};

    juce::String result;

    sockaddr_in target {};
    target.sin_family = AF_INET;
    target.sin_port = htons ((uint16_t) kProbePort);

    // Both steps must succeed, or the result stays empty. The descriptor is closed below either
    // way.
    if (::inet_pton (AF_INET, kProbeTarget, &target.sin_addr) == 1
        && ::connect (fd, reinterpret_cast<const sockaddr*> (&target), sizeof (target)) == 0)
    {
        sockaddr_in local {};
        socklen_t length = sizeof (local);
        char text[INET_ADDRSTRLEN] = {};

        if (::getsockname (fd, reinterpret_cast<sockaddr*> (&local), &length) == 0
            && ::inet_ntop (AF_INET, &local.sin_addr, text, sizeof (text)) != nullptr)
            result = juce::String (text);
    }

    ::close (fd);
    return result;
}

juce::String chooseLanHost (const juce::String& probeResult,
                            const juce::Array<juce::IPAddress>& addresses)
{
    if (isAcceptableLanAddress (probeResult))
        return probeResult;

    juce::String firstAcceptable;

    for (const auto& address : addresses)
    {
        const auto text = address.toString();

        if (! isAcceptableLanAddress (text))
            continue;

        // Home and studio networks are nearly always 192.168.x.x, the likeliest
        // to be shared with the phone.
        if (text.startsWith ("192.168."))
            return text;

        if (firstAcceptable.isEmpty())
            firstAcceptable = text;
    }

    return firstAcceptable.isNotEmpty() ? firstAcceptable : juce::String ("localhost");
}

juce::String findLanHost()
{
    return chooseLanHost (routeProbeAddress(), juce::IPAddress::getAllAddresses (false));
}

juce::String makeServerAddress (const juce::String& host, int port)
{
    return "http://" + host + ":" + juce::String (port);
}
} // namespace cvn
