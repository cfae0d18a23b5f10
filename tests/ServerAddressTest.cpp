/*
 * Checks the LAN-address helpers against tables of inputs: which addresses count as acceptable,
 * which host is chosen from a route probe and the interface list, how host and port become a URL,
 * and that the live probe and lookup on the test machine give well-formed results.
 */
#include "remote/ServerAddress.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
// Builds the interface list that chooseLanHost takes, one juce::IPAddress per text, kept in the
// order given.
juce::Array<juce::IPAddress> addressesOf (std::initializer_list<const char*> texts)
{
    juce::Array<juce::IPAddress> result;
    for (auto* text : texts)
        result.add (juce::IPAddress (text));
    return result;
}
} // namespace

TEST (ServerAddress, AcceptableAddresses)
{
    const struct
    {
        const char* address;
        bool acceptable;
    } cases[] = {
        { "", false },
        { "127.0.0.1", false },
        { "169.254.1.2", false },
        { "10.7.0.3", false },
        { "10.7.1.3", true },
        { "10.0.0.5", true },
        { "172.16.4.2", true },
        { "192.168.1.20", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (cvn::isAcceptableLanAddress (c.address), c.acceptable) << c.address;
}

TEST (ServerAddress, ChoiceOfHost)
{
    const struct
    {
        const char* probe;
        juce::Array<juce::IPAddress> addresses;
        // An acceptable probe wins even over a 192.168 address; otherwise the expectations rank
        // 192.168 above 172.16 above 10, take the first address of a rank, and fall back to
        // localhost when nothing is acceptable, an empty list included.
        const char* expected;
    } cases[] = {
        { "10.0.0.5", addressesOf ({ "192.168.1.2", "10.0.0.5" }), "10.0.0.5" },
        { "10.7.0.3", addressesOf ({ "10.7.0.3", "172.16.0.4", "192.168.1.2", "192.168.1.3" }), "192.168.1.2" },
        { "169.254.1.2", addressesOf ({ "127.0.0.1", "169.254.1.2", "172.16.0.4", "10.1.2.3" }), "172.16.0.4" },
        { "127.0.0.1", addressesOf ({ "127.0.0.1", "10.1.2.3", "192.168.0.9" }), "192.168.0.9" },
        { "", addressesOf ({ "10.7.0.9", "192.168.5.5" }), "192.168.5.5" },
        { "", addressesOf ({ "127.0.0.1", "10.7.0.9", "169.254.9.9" }), "localhost" },
        { "", {}, "localhost" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (cvn::chooseLanHost (c.probe, c.addresses), juce::String (c.expected))
            << "probe \"" << c.probe << "\"";
}

TEST (ServerAddress, MakeServerAddress)
{
    EXPECT_EQ (cvn::makeServerAddress ("localhost", 9500), "http://localhost:9500");
    EXPECT_EQ (cvn::makeServerAddress ("192.168.1.2", 9880), "http://192.168.1.2:9880");
}

TEST (ServerAddress, RealProbeAndHostOnThisMachine)
{
    // The machine's network is unknown: the probe may fail (empty) or find a route.
    const auto probe = cvn::routeProbeAddress().toStdString();
    // Only the shape of four dot-separated groups of one to three digits is checked, not that each
    // group is at most 255.
    const std::regex dottedQuad ("\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}");
    EXPECT_TRUE (probe.empty() || std::regex_match (probe, dottedQuad)) << probe;

    const auto host = cvn::findLanHost();
    EXPECT_TRUE (host == "localhost" || cvn::isAcceptableLanAddress (host)) << host;
}
