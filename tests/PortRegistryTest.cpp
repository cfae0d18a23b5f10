/*
 * Tests PortRegistry's JSON file of claimed ports, whose entries are keyed plugin@pid. Claims drop
 * entries with a missing, non-positive or ended pid, while a live entry refuses its port under any
 * plugin name. An unusable or missing file reads as empty, and a named lock held by another
 * process makes claims and releases wait and then skip the file. Each test points HOME and
 * XDG_CONFIG_HOME at a fresh temporary folder before asking for regFile. Helpers fork children to
 * get a reaped pid or to hold the lock, and a replaceable liveness query makes one pid answer
 * EPERM.
 */
#include "remote/PortRegistry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using cvn::PortRegistry;

namespace
{
juce::String pidText (pid_t pid)
{
    return juce::String ((int) pid);
}

// The key this process gets, for example "Zarnell@1234" when its pid is 1234.
juce::String ownKey (const juce::String& pluginName)
{
    return pluginName + "@" + pidText (::getpid());
}

// The pid of a process that has ended and been reaped.
pid_t endedProcessId()
{
    // The child exits at once, and waitpid reaps it, so the returned pid names no running process.
    const pid_t child = ::fork();

    if (child == 0)
        ::_exit (0);

    int status = 0;
    ::waitpid (child, &status, 0);
    return child;
}

// Builds one object member without surrounding braces, so callers wrap one or more of them, joined
// by ", ", in {}.
juce::String entryJson (const juce::String& key, const juce::String& plugin, int port, pid_t pid)
{
    return "\"" + key + "\": {\"plugin\": \"" + plugin + "\", \"port\": " + juce::String (port)
         + ", \"pid\": " + pidText (pid) + ", \"since\": \"2024-01-01T00:00:00.000Z\"}";
}

// Stands in for a process owned by another user: kill() answers EPERM for it.
int foreignPid = 0;

// Installed through setLivenessQueryForTesting: foreignPid gets -1 with EPERM, and every other pid
// goes to the real kill.
int killAnsweringPermissionDenied (int pid, int sig)
{
    if (pid == foreignPid)
    {
        errno = EPERM;
        return -1;
    }

    return ::kill ((pid_t) pid, sig);
}

/** Another process holding the named lock. POSIX record locks belong to the
    whole process, so a lock taken by another thread of this process would not
    exclude anything: a forked child takes it instead, on the file where JUCE
    keeps its named locks on Linux. The child uses only async-signal-safe calls. */
class ForeignLockHolder final
{
public:
    ~ForeignLockHolder() { stop(); }

    // Returns true only after the child reports that it holds the write lock. The ready pipe
    // carries that one byte, and the hold pipe keeps the child blocked until the parent closes its
    // end.
    bool start()
    {
        const juce::File varTmp ("/var/tmp");
        const auto path = (varTmp.isDirectory() ? varTmp : juce::File ("/tmp"))
                              .getChildFile ("CVNPortRegistry").getFullPathName().toStdString();
        int ready[2], hold[2];

        if (::pipe (ready) != 0 || ::pipe (hold) != 0)
            return false;

        child = ::fork();

        if (child == 0)
        {
            ::close (ready[0]);
            ::close (hold[1]);
            // F_SETLKW blocks until granted, and the zeroed l_start and l_len cover the whole
            // file.
            const int fd = ::open (path.c_str(), O_RDWR | O_CREAT, 0666);
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            char locked = (fd >= 0 && ::fcntl (fd, F_SETLKW, &fl) == 0) ? 1 : 0;
            [[maybe_unused]] auto written = ::write (ready[1], &locked, 1);
            char c;
            [[maybe_unused]] auto got = ::read (hold[0], &c, 1); // until the parent closes its end
            ::_exit (0);
        }

        ::close (ready[1]);
        ::close (hold[0]);
        holdFd = hold[1];
        char locked = 0;
        // A child that dies before writing makes read return 0, so start fails instead of hanging.
        const bool ok = ::read (ready[0], &locked, 1) == 1 && locked == 1;
        ::close (ready[0]);
        return child > 0 && ok;
    }

    // Closing the hold end gives the child end-of-file, so it exits and its lock goes with it.
    // waitpid makes sure the lock is gone before returning, and resetting both fields makes a
    // second call, such as the destructor's, do nothing.
    void stop()
    {
        if (holdFd >= 0)
            ::close (holdFd);

        if (child > 0)
        {
            int status = 0;
            ::waitpid (child, &status, 0);
        }

        holdFd = -1;
        child = -1;
    }

private:
    pid_t child = -1;
    int holdFd = -1;
};

double millisecondsSince (double start)
{
    return juce::Time::getMillisecondCounterHiRes() - start;
}
} // namespace

/** Each test gets its own home and application-data folder, so the registry
    file is its own and no processor elsewhere in the run shares it. */
class PortRegistryTest : public ::testing::Test
{
protected:
    // HOME and XDG_CONFIG_HOME are set before regFile is asked for, so the path resolves inside
    // the fresh folder.
    void SetUp() override
    {
        savedHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        savedConfig = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("zarnell-registry-test", {}, false);
        ASSERT_TRUE (home.createDirectory());
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        file = PortRegistry::regFile();
    }

    void TearDown() override
    {
        // Cleared here too, so a test that fails midway cannot leave the EPERM query in place for
        // later tests.
        PortRegistry::setLivenessQueryForTesting (nullptr);
        ::setenv ("HOME", savedHome.toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", savedConfig.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    void writeFile (const juce::String& text) const
    {
        ASSERT_TRUE (file.replaceWithText (text));
    }

    juce::NamedValueSet entries() const
    {
        // Relies on load giving an object even for a missing or unusable file, as
        // UnusableFileIsTreatedAsEmptyAndOverwritten checks.
        return PortRegistry::load (file).getDynamicObject()->getProperties();
    }

    bool hasEntry (const juce::String& key) const
    {
        return entries().contains (key);
    }

    int portOf (const juce::String& key) const
    {
        // A missing key yields a void var, so the result is 0.
        return entries()[juce::Identifier (key)].getProperty ("port", 0);
    }

    juce::String savedHome, savedConfig;
    juce::File home, file;
};

TEST_F (PortRegistryTest, FileLivesInTheApplicationDataFolder)
{
    EXPECT_EQ (file, home.getChildFile (".config/CVN/controller_ports.json"));
    EXPECT_TRUE (file.getParentDirectory().isDirectory());
}

TEST_F (PortRegistryTest, EntriesWithoutALivePidAreRemovedByAnyClaim)
{
    struct Case
    {
        const char* key;
        const char* value;
    };

    // The pid-0 entry holds the very port claimed: a stale entry blocks nothing.
    const Case stale[] = {
        { "NoPid@11", "{\"plugin\": \"NoPid\", \"port\": 9600}" },
        { "ZeroPid@0", "{\"plugin\": \"ZeroPid\", \"port\": 9650, \"pid\": 0}" },
        { "NegativePid@-4", "{\"plugin\": \"NegativePid\", \"port\": 9602, \"pid\": -4}" },
        { "Number@12", "42" },
        { "Text@13", "\"9603\"" },
        { "List@14", "[9604, 1]" },
    };

    // The parent process stays alive through the test and has a different pid, so its entry looks
    // like another live process.
    const auto liveKey = "OtherMeter@" + pidText (::getppid());
    juce::String text ("{");
    for (const auto& c : stale)
        text << "\"" << c.key << "\": " << c.value << ", ";
    writeFile (text + entryJson (liveKey, "OtherMeter", 9605, ::getppid()) + "}");

    PortRegistry registry;
    EXPECT_TRUE (registry.claim (9650, "Zarnell"));

    for (const auto& c : stale)
        EXPECT_FALSE (hasEntry (c.key)) << c.key;
    EXPECT_TRUE (hasEntry (liveKey));
    EXPECT_EQ (portOf (ownKey ("Zarnell")), 9650);
}

TEST_F (PortRegistryTest, EntryOfAnEndedProcessIsRemovedAndFreesItsPort)
{
    const auto dead = endedProcessId();
    const auto deadKey = "Zarnell@" + pidText (dead);
    writeFile ("{" + entryJson (deadKey, "Zarnell", 9660, dead) + "}");

    PortRegistry registry;
    EXPECT_TRUE (registry.claim (9660, "Zarnell"));
    EXPECT_FALSE (hasEntry (deadKey));
    EXPECT_EQ (portOf (ownKey ("Zarnell")), 9660);
}

TEST_F (PortRegistryTest, LiveEntryBlocksItsPortUnderAnyName)
{
    struct Case
    {
        pid_t pid;
        const char* plugin;
    };

    // Even an entry under this process's own key, when the registry did not write it, refuses the
    // claim. The file is then left with that one entry and the registry holds port 0.
    for (const auto& c : { Case { ::getpid(), "Zarnell" }, Case { ::getppid(), "OtherMeter" } })
    {
        SCOPED_TRACE (c.plugin);
        const auto key = c.plugin + juce::String ("@") + pidText (c.pid);
        writeFile ("{" + entryJson (key, c.plugin, 9670, c.pid) + "}");

        PortRegistry registry;
        EXPECT_FALSE (registry.claim (9670, "Zarnell"));
        EXPECT_EQ (registry.getPort(), 0);
        EXPECT_EQ (entries().size(), 1);
        EXPECT_EQ (portOf (key), 9670);
    }
}

TEST_F (PortRegistryTest, ProcessOfAnotherUserCountsAsAlive)
{
    // An ended process, so that only the stand-in's EPERM can keep it alive.
    foreignPid = (int) endedProcessId();
    const auto key = "Zarnell@" + pidText (foreignPid);
    writeFile ("{" + entryJson (key, "Zarnell", 9680, foreignPid) + "}");

    // With EPERM the ended pid counts as alive, so the claim is refused and the entry kept. Once
    // the real kill is back, the same claim removes the entry and succeeds.
    PortRegistry::setLivenessQueryForTesting (&killAnsweringPermissionDenied);
    PortRegistry registry;
    EXPECT_FALSE (registry.claim (9680, "Zarnell"));
    EXPECT_TRUE (hasEntry (key));

    PortRegistry::setLivenessQueryForTesting (nullptr);
    EXPECT_TRUE (registry.claim (9680, "Zarnell"));
    EXPECT_FALSE (hasEntry (key));
}

TEST_F (PortRegistryTest, RefusedClaimStillRemovesStaleEntries)
{
    const auto liveKey = "OtherMeter@" + pidText (::getppid());
    // The pid-0 entry is removed even though the claim on the live entry's port fails.
    writeFile ("{" + entryJson (liveKey, "OtherMeter", 9690, ::getppid()) + ", "
               + entryJson ("Gone@0", "Gone", 9691, 0) + "}");

    PortRegistry registry;
    EXPECT_FALSE (registry.claim (9690, "Zarnell"));
    EXPECT_FALSE (hasEntry ("Gone@0"));
    EXPECT_EQ (portOf (liveKey), 9690);
}

TEST_F (PortRegistryTest, TwoRegistriesInOneProcessShareOneKey)
{
    for (const bool firstReleasesFirst : { true, false })
    {
        SCOPED_TRACE (firstReleasesFirst ? "first releases first" : "second releases first");
        // Both use the key Zarnell@pid, so the second claim overwrites the port with 9701.
        // Releasing either one removes the shared entry.
        PortRegistry first, second;
        ASSERT_TRUE (first.claim (9700, "Zarnell"));
        ASSERT_TRUE (second.claim (9701, "Zarnell"));
        EXPECT_EQ (entries().size(), 1);
        EXPECT_EQ (portOf (ownKey ("Zarnell")), 9701);

        (firstReleasesFirst ? first : second).release();
        EXPECT_EQ (entries().size(), 0);
    }
}

TEST_F (PortRegistryTest, UnusableFileIsTreatedAsEmptyAndOverwritten)
{
    // The cases are an array root, text that is not JSON, an empty file, truncated JSON, and, for
    // nullptr, no file at all.
    const char* const contents[] = { "[1, 2, 3]", "plain text", "", "{\"open\": ", nullptr };

    for (const char* content : contents)
    {
        SCOPED_TRACE (content != nullptr ? content : "(missing)");
        if (content != nullptr)
            writeFile (content);
        else
            ASSERT_TRUE (file.deleteFile());

        EXPECT_EQ (entries().size(), 0);

        PortRegistry registry;
        EXPECT_TRUE (registry.claim (9710, "Zarnell"));
        const auto root = juce::JSON::parse (file.loadFileAsString());
        ASSERT_NE (root.getDynamicObject(), nullptr);
        // After the claim, only this process's entry is in the object; nothing of the old contents
        // is kept.
        EXPECT_EQ (root.getDynamicObject()->getProperties().size(), 1);
        EXPECT_EQ (portOf (ownKey ("Zarnell")), 9710);
    }
}

TEST_F (PortRegistryTest, FileFormat)
{
    PortRegistry registry;
    ASSERT_TRUE (registry.claim (9880, "Zarnell"));

    // One line, no byte-order mark, no final line break, fixed property order,
    // "since" as local ISO 8601 time with milliseconds and UTC offset.
    const auto pid = pidText (::getpid()).toStdString();
    const std::regex expected ("\\{\"Zarnell@" + pid + "\": ?\\{\"plugin\": ?\"Zarnell\", ?\"port\": ?9880, ?\"pid\": ?"
                               + pid + ", ?\"since\": ?\"\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}(Z|[+-]\\d{2}:\\d{2})\"\\}\\}");

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString().toStdString();
    // regex_match must cover the whole text, so a trailing line break or any extra member fails.
    EXPECT_TRUE (std::regex_match (text, expected)) << text;
    EXPECT_EQ (registry.getPort(), 9880);
    EXPECT_EQ (registry.getPluginName(), "Zarnell");
}

TEST_F (PortRegistryTest, ReleaseAndDestructorRemoveOnlyTheOwnEntry)
{
    const auto liveKey = "OtherMeter@" + pidText (::getppid());

    for (const bool byDestructor : { false, true })
    {
        SCOPED_TRACE (byDestructor ? "destructor" : "release");
        writeFile ("{" + entryJson (liveKey, "OtherMeter", 9730, ::getppid()) + "}");
        {
            PortRegistry registry;
            ASSERT_TRUE (registry.claim (9731, "Zarnell"));
            ASSERT_TRUE (hasEntry (ownKey ("Zarnell")));

            if (! byDestructor)
            {
                registry.release();
                EXPECT_FALSE (hasEntry (ownKey ("Zarnell")));
            }
        }
        EXPECT_FALSE (hasEntry (ownKey ("Zarnell")));
        EXPECT_TRUE (hasEntry (liveKey));
    }
}

// Waits out both lock time-outs (about 4.5 s in all).
TEST_F (PortRegistryTest, NamedLockHeldByAnotherProcess)
{
    PortRegistry first;
    ASSERT_TRUE (first.claim (9740, "Zarnell"));
    const auto before = file.loadFileAsString();

    ForeignLockHolder holder;
    ASSERT_TRUE (holder.start());

    // The claim is granted after the wait, without touching the file.
    PortRegistry second;
    auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (second.claim (9741, "OtherMeter"));
    // The claim waits out its lock time-out, is granted anyway, and leaves the file byte for byte
    // as it was.
    EXPECT_GE (millisecondsSince (start), 2500.0);
    EXPECT_EQ (second.getPort(), 9741);
    EXPECT_EQ (file.loadFileAsString(), before);

    // The release gives up after its wait and keeps the entry for a later try.
    start = juce::Time::getMillisecondCounterHiRes();
    first.release();
    // The release also waits, gives up, and keeps the entry, so a later release can still remove
    // it.
    EXPECT_GE (millisecondsSince (start), 1200.0);
    EXPECT_EQ (file.loadFileAsString(), before);

    holder.stop();
    // With the lock free, this second release removes the entry that the first release kept.
    first.release();
    EXPECT_FALSE (hasEntry (ownKey ("Zarnell")));
}
