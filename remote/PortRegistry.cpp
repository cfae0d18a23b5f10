#include "remote/PortRegistry.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <limits>
#include <sys/types.h>
#include <unistd.h>

namespace cvn
{
namespace
{
constexpr const char* kLockName = "CVNPortRegistry";
constexpr int kClaimLockWaitMs = 3000;
constexpr int kReleaseLockWaitMs = 1500;

int realKill (int pid, int sig)
{
    return ::kill ((pid_t) pid, sig);
}

std::atomic<PortRegistry::LivenessQuery> livenessQuery { &realKill };

// A pid below 1 would make kill() address a process group (or every process),
// and one beyond the range of process ids would be cut down to some unrelated
// pid, so neither can be anyone's live claim. A process that exists but belongs
// to another user answers EPERM: it is alive, its claim stands.
bool isStale (juce::int64 pid)
{
    if (pid < 1 || pid > std::numeric_limits<int>::max())
        return true;

    errno = 0;
    if (livenessQuery.load() ((int) pid, 0) == 0)
        return false;

    return errno != EPERM;
}
} // namespace

PortRegistry::~PortRegistry()
{
    release();
}

juce::File PortRegistry::regFile()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                      .getChildFile ("CVN");
    folder.createDirectory(); // a failure surfaces as a failed write, which is ignored
    return folder.getChildFile ("controller_ports.json");
}

juce::var PortRegistry::load (const juce::File& f)
{
    const juce::ScopedLock sl (mutex());

    auto parsed = juce::JSON::parse (f.loadFileAsString());

    if (parsed.getDynamicObject() != nullptr)
        return parsed;

    // Missing, empty, malformed or not an object: start from an empty registry,
    // which the next save writes over the bad file.
    return juce::var (new juce::DynamicObject());
}

void PortRegistry::save (const juce::File& f, const juce::var& root)
{
    const juce::ScopedLock sl (mutex());

    // One line, so the "\r\n" line endings never appear; no final line break.
    f.replaceWithText (juce::JSON::toString (root, true, 15), false, false, "\r\n");
}

juce::CriticalSection& PortRegistry::mutex()
{
    static juce::CriticalSection section;
    return section;
}

bool PortRegistry::claim (int portToClaim, const juce::String& nameOfPlugin)
{
    const juce::ScopedLock sl (mutex());

    juce::InterProcessLock lock (kLockName);

    if (! lock.enter (kClaimLockWaitMs))
    {
        // Another process is stuck inside the registry. The listener is already
        // bound, so the port is ours anyway; keep it without recording it.
        port = portToClaim;
        pluginName = nameOfPlugin;
        return true;
    }

    const auto file = regFile();
    auto root = load (file);
    auto* entries = root.getDynamicObject();

    juce::Array<juce::Identifier> staleNames;
    bool taken = false;

    for (const auto& entry : entries->getProperties())
    {
        const auto pid = (juce::int64) entry.value.getProperty ("pid", 0);
        const auto entryPort = (juce::int64) entry.value.getProperty ("port", 0);

        if (isStale (pid))
            staleNames.add (entry.name);
        else if (entryPort == portToClaim)
            taken = true;
    }

    for (const auto& name : staleNames)
        entries->removeProperty (name);

    if (taken)
    {
        save (file, root);
        lock.exit();
        return false;
    }

    const auto pid = (int) ::getpid();
    key = nameOfPlugin + "@" + juce::String (pid);

    auto* entry = new juce::DynamicObject();
    entry->setProperty ("plugin", nameOfPlugin);
    entry->setProperty ("port", portToClaim);
    entry->setProperty ("pid", pid);
    entry->setProperty ("since", juce::Time::getCurrentTime().toISO8601 (true));
    entries->setProperty (key, juce::var (entry));

    save (file, root);
    lock.exit();

    port = portToClaim;
    pluginName = nameOfPlugin;
    return true;
}

void PortRegistry::release()
{
    const juce::ScopedLock sl (mutex());

    if (key.isEmpty())
        return;

    juce::InterProcessLock lock (kLockName);

    // Without the lock the entry stays; a later release (the destructor's, at
    // the latest) tries again.
    if (! lock.enter (kReleaseLockWaitMs))
        return;

    const auto file = regFile();
    auto root = load (file);

    if (auto* entries = root.getDynamicObject())
    {
        entries->removeProperty (key);
        save (file, root);
    }

    lock.exit();
    key = {};
}

int PortRegistry::getPort() const
{
    const juce::ScopedLock sl (mutex());
    return port;
}

juce::String PortRegistry::getPluginName() const
{
    const juce::ScopedLock sl (mutex());
    return pluginName;
}

void PortRegistry::setLivenessQueryForTesting (LivenessQuery query) noexcept
{
    livenessQuery.store (query != nullptr ? query : &realKill);
}
} // namespace cvn
