/*
 * Scanning and instantiation go through one lazily built format manager, which holds JUCE's VST3
 * or LV2 format according to target() and lasts until releaseHosting() drops it. Saved states pass
 * through unwrapHostState and wrapForHost for the same format, so tests can read the processor's
 * own bytes and swap in new ones. Listening ports are found by joining this process's socket
 * inodes from /proc/self/fd with the LISTEN rows of /proc/net/tcp and tcp6. target() must be
 * filled before the first call that needs the manager, because the format is chosen only once.
 */
#include "HostFixture.h"

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace zarnell::hosttest
{
namespace
{
// The holder is separate so that releaseHosting() can reset the same static that formatManager()
// fills; the next call after a reset builds a fresh manager.
std::unique_ptr<juce::AudioPluginFormatManager>& formatManagerHolder()
{
    static std::unique_ptr<juce::AudioPluginFormatManager> manager;
    return manager;
}

juce::AudioPluginFormatManager& formatManager()
{
    auto& manager = formatManagerHolder();
    if (manager == nullptr)
    {
        manager = std::make_unique<juce::AudioPluginFormatManager>();
        // The format is read only here, when the manager is built; changing target().format later
        // has no effect until releaseHosting().
        if (target().format == HostFormat::vst3)
        {
            manager->addFormat (new juce::VST3PluginFormat());
        }
        else
        {
            auto* lv2 = new juce::LV2PluginFormat();
            manager->addFormat (lv2);
            // An LV2 host finds plug-ins by URI among the bundles on its search
            // path; the path here is only the folder that holds the built bundle.
            lv2->searchPathsForPlugins (juce::FileSearchPath (juce::File (target().bundle).getParentDirectory().getFullPathName()),
                                        false, false);
        }
    }
    return *manager;
}

/** The socket inodes among this process's open file descriptors. */
std::set<std::string> socketInodesOfThisProcess()
{
    std::set<std::string> inodes;
    // If /proc/self/fd cannot be opened, the set stays empty and no port will match.
    if (auto* dir = ::opendir ("/proc/self/fd"))
    {
        while (auto* e = ::readdir (dir))
        {
            char link[256] = {};
            const auto path = std::string ("/proc/self/fd/") + e->d_name;
            // readlink neither NUL-terminates nor succeeds on entries such as "." and "..", where
            // it returns -1, so the length is clamped to 0 and one byte of the buffer is kept
            // spare.
            const auto n = ::readlink (path.c_str(), link, sizeof (link) - 1);
            const std::string text (link, n > 0 ? (size_t) n : 0);
            // A link such as "socket:[12345]" yields "12345": substr drops the 8-character prefix
            // and the closing bracket, leaving the decimal form used in the inode column of
            // /proc/net/tcp.
            if (text.rfind ("socket:[", 0) == 0)
                inodes.insert (text.substr (8, text.size() - 9));
        }
        ::closedir (dir);
    }
    return inodes;
}
} // namespace

Target& target()
{
    static Target t;
    return t;
}

juce::String formatName()
{
    return target().format == HostFormat::vst3 ? "VST3" : "LV2";
}

void releaseHosting()
{
    formatManagerHolder().reset();
}

juce::OwnedArray<juce::PluginDescription> HostTest::scanBundle()
{
    juce::OwnedArray<juce::PluginDescription> types;
    // Index 0 is the only format added. VST3 is scanned by bundle path, LV2 by URI.
    if (auto* format = formatManager().getFormat (0))
        format->findAllTypesForFile (types, target().format == HostFormat::vst3 ? target().bundle : target().uri);
    return types;
}

std::unique_ptr<juce::AudioPluginInstance> HostTest::createInstance()
{
    auto types = scanBundle();
    // Exactly one type is required; zero or several fail the test, and no instance is made.
    if (types.size() != 1)
    {
        ADD_FAILURE() << "scanning " << target().bundle << " found " << types.size() << " plug-in types, expected 1";
        return nullptr;
    }

    juce::String error;
    // 48 kHz and 512 samples are only the starting rate and block size; tests call prepareToPlay
    // with their own.
    auto instance = formatManager().createPluginInstance (*types[0], 48000.0, 512, error);
    if (instance == nullptr)
        ADD_FAILURE() << "the host could not create an instance: " << error;
    return instance;
}

int HostTest::programIndexNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    // Returns the first match, so a duplicated name resolves to its lowest index.
    for (int i = 0; i < instance.getNumPrograms(); ++i)
        if (instance.getProgramName (i) == name)
            return i;
    return -1;
}

juce::String HostTest::saveState (juce::AudioPluginInstance& instance, HostState& out)
{
    juce::MemoryBlock hostBlob;
    instance.getStateInformation (hostBlob);
    return unwrapHostState (target().format, hostBlob, out);
}

::testing::AssertionResult HostTest::readSettings (juce::AudioPluginInstance& instance, Settings& out)
{
    HostState state;
    // The two prefixes tell whether the host framing or the plug-in's own tree failed to decode.
    if (auto why = saveState (instance, state); why.isNotEmpty())
        return ::testing::AssertionFailure() << "saved state framing: " << why;
    if (auto why = decodeSettings (state.pluginBytes, out); why.isNotEmpty())
        return ::testing::AssertionFailure() << "saved tree: " << why;
    return ::testing::AssertionSuccess();
}

void HostTest::loadProcessorBytes (juce::AudioPluginInstance& instance, const juce::MemoryBlock& bytes)
{
    HostState frame;
    // The instance's current state serves as the frame, so only the processor bytes differ from
    // what the host would send; if framing fails, nothing is loaded.
    if (auto why = saveState (instance, frame); why.isNotEmpty())
    {
        ADD_FAILURE() << "cannot frame a state: " << why;
        return;
    }
    const auto hostBlob = wrapForHost (frame, bytes.getData(), bytes.getSize());
    instance.setStateInformation (hostBlob.getData(), (int) hostBlob.getSize());
}

std::set<int> HostTest::listeningPortsOfThisProcess()
{
    // Inodes are taken before the tables are read, so a socket opened in between is not counted.
    const auto mine = socketInodesOfThisProcess();
    std::set<int> ports;

    // /proc/net/tcp{,6}: "sl local_address rem_address st ... inode", the local
    // address as hex "ADDR:PORT", state 0A for LISTEN.
    for (const char* table : { "/proc/net/tcp", "/proc/net/tcp6" })
    {
        std::ifstream in (table);
        std::string line;
        std::getline (in, line); // header
        while (std::getline (in, line))
        {
            std::istringstream fields (line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            // Lines with fewer than ten fields are skipped.
            if (! (fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
                continue;
            // Listening sockets of other processes appear in the same tables; only inodes owned
            // here count.
            if (state != "0A" || mine.count (inode) == 0)
                continue;
            const auto colon = local.rfind (':');
            if (colon != std::string::npos)
                ports.insert ((int) std::stoul (local.substr (colon + 1), nullptr, 16));
        }
    }
    return ports;
}
} // namespace zarnell::hosttest
