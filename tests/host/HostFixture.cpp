#include "HostFixture.h"

namespace zarnell::hosttest
{
namespace
{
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
        manager->addFormat (new juce::VST3PluginFormat());
    }
    return *manager;
}
} // namespace

juce::String& bundlePath()
{
    static juce::String path;
    return path;
}

void releaseHosting()
{
    formatManagerHolder().reset();
}

juce::OwnedArray<juce::PluginDescription> HostTest::scanBundle()
{
    juce::OwnedArray<juce::PluginDescription> types;
    if (auto* format = formatManager().getFormat (0))
        format->findAllTypesForFile (types, bundlePath());
    return types;
}

std::unique_ptr<juce::AudioPluginInstance> HostTest::createInstance()
{
    auto types = scanBundle();
    if (types.size() != 1)
    {
        ADD_FAILURE() << "scanning " << bundlePath() << " found " << types.size() << " plug-in types, expected 1";
        return nullptr;
    }

    juce::String error;
    auto instance = formatManager().createPluginInstance (*types[0], 48000.0, 512, error);
    if (instance == nullptr)
        ADD_FAILURE() << "the host could not create an instance: " << error;
    return instance;
}

juce::String HostTest::saveState (juce::AudioPluginInstance& instance, HostState& out)
{
    juce::MemoryBlock hostBlob;
    instance.getStateInformation (hostBlob);
    return unwrapHostState (hostBlob, out);
}

::testing::AssertionResult HostTest::readSettings (juce::AudioPluginInstance& instance, Settings& out)
{
    HostState state;
    if (auto why = saveState (instance, state); why.isNotEmpty())
        return ::testing::AssertionFailure() << "saved state framing: " << why;
    if (auto why = decodeSettings (state.pluginBytes, out); why.isNotEmpty())
        return ::testing::AssertionFailure() << "saved tree: " << why;
    return ::testing::AssertionSuccess();
}

void HostTest::loadProcessorBytes (juce::AudioPluginInstance& instance, const juce::MemoryBlock& bytes)
{
    HostState frame;
    if (auto why = saveState (instance, frame); why.isNotEmpty())
    {
        ADD_FAILURE() << "cannot frame a state: " << why;
        return;
    }
    const auto hostBlob = wrapForHost (frame, bytes.getData(), bytes.getSize());
    instance.setStateInformation (hostBlob.getData(), (int) hostBlob.getSize());
}
} // namespace zarnell::hosttest
