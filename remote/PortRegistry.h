#pragma once

#include <juce_core/juce_core.h>

namespace cvn
{
/** One plug-in instance's claim on a TCP port, recorded in a JSON file shared
    by every instance on the machine.

    The file "controller_ports.json" in the folder "CVN" of the user's
    application-data folder maps "<plugin name>@<pid>" to the port that process
    holds. Before a server keeps a port it claims it here: a port that a live
    entry already holds is refused, and entries whose process has gone are
    cleaned out on the way. Within one process the work is serialised by a
    re-entrant critical section, between processes by the named lock
    "CVNPortRegistry" (critical section first, named lock second).

    Every failure is silent: a lock that cannot be had, an unreadable file or a
    failed write all leave the caller with a working answer. */
class PortRegistry final
{
public:
    /** The answer of kill(pid, sig): 0, or -1 with errno set. */
    using LivenessQuery = int (*) (int pid, int sig);

    PortRegistry() = default;

    /** Thread that destroys the owner (the message thread): releases this
        instance's entry, if it still holds one. */
    ~PortRegistry();

    /** Any thread: the registry file's path; creates its folder if missing. */
    static juce::File regFile();

    /** Any thread: the parsed root object of `f`; an object without properties
        when the file is missing, does not parse or holds no object at its root. */
    static juce::var load (const juce::File& f);

    /** Any thread: replaces `f` with `root` as one line of JSON, without a
        byte-order mark or a final line break. A failed write is ignored. */
    static void save (const juce::File& f, const juce::var& root);

    /** Any thread: the process-wide critical section that serialises all
        registry work in this process. Re-entrant. */
    static juce::CriticalSection& mutex();

    /** Server thread: asks to keep `port` for `pluginName`. Returns false when a
        live entry (of any plug-in name, this process included) holds the port;
        stale entries are removed from the file in either case. When the named
        lock cannot be had within 3000 ms the port is granted without an entry. */
    bool claim (int port, const juce::String& pluginName);

    /** Thread that destroys the server (the message thread): removes this
        instance's entry. When the named lock cannot be had within 1500 ms the
        entry stays and a later call tries again. */
    void release();

    /** Any thread: the port and plug-in name of the last granted claim
        (0 and empty before any). */
    int getPort() const;
    juce::String getPluginName() const;

    /** Tests only: replaces the process-liveness query (normally ::kill) so a
        test can stand in for a process owned by another user. nullptr restores
        the real query. */
    static void setLivenessQueryForTesting (LivenessQuery query) noexcept;

private:
    juce::String key;
    juce::String pluginName;
    int port = 0;

    JUCE_DECLARE_NON_COPYABLE (PortRegistry)
};
} // namespace cvn
