#pragma once

#include <juce_core/juce_core.h>

namespace cvn
{
/** Any thread: true for an address a phone on the LAN may use to reach this
    machine: not empty, not "127.0.0.1", not link-local ("169.254.") and not in
    "10.7.0.", a VPN tunnel range that a phone on the LAN cannot reach. */
bool isAcceptableLanAddress (const juce::String& address);

/** Any thread: the local IPv4 address of the default route, in dotted decimal,
    found by connecting a datagram socket to a public address (no packet is
    sent). Empty when any step fails, e.g. on a machine without a network. */
juce::String routeProbeAddress();

/** Any thread: the host to offer, given the route probe's answer and the
    machine's IPv4 addresses in enumeration order. The probe wins when it is
    acceptable; otherwise the first acceptable "192.168." address, else the
    first acceptable address, else "localhost". */
juce::String chooseLanHost (const juce::String& probeResult,
                            const juce::Array<juce::IPAddress>& addresses);

/** Any thread (the message thread in practice): the machine's best LAN IPv4
    host, probed afresh on every call so it follows network changes. */
juce::String findLanHost();

/** Any thread: "http://" + host + ":" + port, without a trailing slash. */
juce::String makeServerAddress (const juce::String& host, int port);
} // namespace cvn
